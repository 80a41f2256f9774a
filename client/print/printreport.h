// The client's one way to print: PrintReport loads the print library VendrelPrint from
// the program folder and runs Print1 with the session's connection, the company texts,
// the bill footers, the preview setting and the operator. It answers what became of
// the job: a missing library, a missing template, a failed data request or a failed
// print is shown to the operator and never answered as printed.
//
// What the client knows about the logged-in account set (company record, settings read
// at login, the connection, the operator's work region) reaches this module through
// printHost(), which the main window fills after every login and reconnect.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace vendrel::net {
class SocketConnection;
}

namespace vendrel::client {

struct PrintCompany {
    QString name; // username of the company record: start of every report title
    QString phone;
    QString fax;
    QString address;
    QString zip;
    QString linkman;
};

// The values of the last login or change of account set.
struct PrintTexts {
    PrintCompany company;
    QString saleRemark;
    QString installRemark;
    QString repairRemark;
    bool preview = false; // account-set setting printview
};

struct PrintHost {
    // The session's open connection (kept alive for the length of the call); null when
    // there is none.
    std::function<std::shared_ptr<net::SocketConnection>()> connection;
    // The company record and the settings read at login. Unset: all empty, no preview.
    std::function<PrintTexts()> texts;
    // The operator's work province and city (ids of city.db); unset: none.
    std::function<std::pair<qint64, qint64>()> workRegion;
    // Where the library lives and where print.mdb, Print/ and Print_bak/ are; empty:
    // the program folder (both are the program folder in the client).
    QString libraryFolder;
    QString dataFolder;
    // Tools and tests: preview and print write this file (.pdf, .png, .jpg) instead.
    QString outputFile;
};

// The process-wide host; main thread only.
PrintHost &printHost();
// The folders actually used (the host's, or the program folder).
QString printLibraryFolder();
QString printDataFolder();

enum class PrintResult {
    Done,           // previewed, printed, written or designed
    Cancelled,      // the operator cancelled the print dialog (nothing is shown)
    LibraryMissing, // VendrelPrint could not be loaded
    EntryMissing,   // the library has no Print1
    Failed,         // the library's status says why (libraryStatus, message)
};

struct PrintOutcome {
    PrintResult result = PrintResult::Failed;
    int libraryStatus = -1; // VendrelPrintStatus when the library ran, else -1
    QString message;        // what the operator was shown ("" for Done and Cancelled)
    bool done() const { return result == PrintResult::Done; }
};

// mode 0 previews or prints (by the preview setting), 1 opens the designer. billId 0
// when the text carries the selection. Runs on the main thread and returns when the
// preview, print or designer is finished. Every failure is shown ("提示") before it
// returns; the caller decides what the outcome means to it.
PrintOutcome PrintReport(int mode, int billId, const QString &text, int reportNo, QWidget *parent = nullptr);

// The text shown when the library cannot be loaded or has no Print1.
inline const QString kPrintLibraryFailedText = QStringLiteral("调用打印文件失败！");

} // namespace vendrel::client
