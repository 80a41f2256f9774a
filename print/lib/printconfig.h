// Print definitions: the table PrintConfig of print.mdb (an SQLite file beside the
// client program) and the template folders Print (working copies) and Print_bak
// (delivered copies). Used by the print library and by the client's print-definition
// dialogs; it needs no report engine.
#pragma once

#include <QString>
#include <QVector>
#include <memory>
#include <optional>

namespace vendrel::db {
class Connection;
}

namespace vendrel::print {

struct PrintDefinition {
    int recId = 0;        // the report number
    QString defaultName;  // the delivered title
    QString mydefineName; // the user's own title, appended to the company name
    QString printFile;    // template file inside the folder Print
    int flag1 = 0;        // print kind: element 0 of every print-data request
    int flag2 = 0;        // element 1 of every print-data request
    int qty = 1;          // number of data sets, 1 to 5
    bool operator==(const PrintDefinition &) const = default;
};

// The rows delivered with the program (one per report number in use).
const QVector<PrintDefinition> &deliveredDefinitions();

QString configFilePath(const QString &folder);              // folder/print.mdb
QString templateFilePath(const QString &folder, const QString &printFile); // folder/Print/file
QString backupFilePath(const QString &folder, const QString &printFile);   // folder/Print_bak/file
// Whether a definition's template file name names a file of the folders Print and
// Print_bak themselves: not empty, no folder part ("/", "\\", a drive's ":"), not "." or
// "..", no control character. A name that leads elsewhere (a print.mdb damaged or copied
// from another program) is neither read, designed nor restored: the designer would save,
// and a restore write, outside the program's folders.
bool isTemplateFileName(const QString &printFile);

class PrintConfigStore {
public:
    // Opens folder/print.mdb. A missing file is created with the delivered rows; rows
    // delivered since the file was made are added (the user's titles stay as they are).
    // A file that cannot be written is opened to be read as it is (setTitle then fails).
    // Nothing, with the reason, when the file cannot be opened or is damaged.
    static std::unique_ptr<PrintConfigStore> open(const QString &folder, QString *err);
    ~PrintConfigStore();

    // The definition of a report number; nothing (err empty) when there is no such row,
    // nothing with err set when the file cannot be read.
    std::optional<PrintDefinition> definition(int recId, QString *err);
    // Rows with from <= RecID < to, in RecID order.
    QVector<PrintDefinition> definitions(int from, int to, QString *err);
    bool setTitle(int recId, const QString &title, QString *err);

private:
    PrintConfigStore() = default;
    std::unique_ptr<db::Connection> m_db;
};

enum class RestoreResult { Restored, NoBackup, Failed };
// Puts the delivered template back: the copy from Print_bak is written to a temporary
// file beside the working one and renamed into place, so the working template is never
// deleted first and a failed copy leaves it as it was.
RestoreResult restoreDefaultTemplate(const QString &folder, const QString &printFile, QString *err);

// Copies every delivered template of Print_bak that Print lacks (first start).
int installMissingTemplates(const QString &folder);

} // namespace vendrel::print
