#include "client/print/printreport.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/messages.h"
#include "print/lib/vendrelprint.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <map>
#include <memory>

namespace vendrel::client {

namespace {

// The library is loaded once per folder and stays loaded until the client ends: the
// report windows it made may still be cleaned up by the event loop after Print1.
struct LoadedLibrary {
    std::unique_ptr<QLibrary> lib;
    VendrelPrint1Fn print1 = nullptr;
    VendrelPrintLastErrorFn lastError = nullptr;
    VendrelPrintSetQuietFn setQuiet = nullptr;
    VendrelPrintSetFolderFn setFolder = nullptr;
    VendrelPrintSetOutputFn setOutput = nullptr;
    VendrelPrintSetClockFn setClock = nullptr;
};

// Owned here, so that nothing is left unfreed at the end; a QLibrary deleted leaves its
// library loaded.
std::map<QString, std::unique_ptr<LoadedLibrary>> &libraries()
{
    static std::map<QString, std::unique_ptr<LoadedLibrary>> l;
    return l;
}

QString folderOr(const QString &folder)
{
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

// The library by its full path inside the folder: never through the system's search
// path, so a library of the same name elsewhere is never picked up.
LoadedLibrary *loadLibrary(const QString &folder, QString *why)
{
    const QString path = QDir(folder).absoluteFilePath(QString::fromLatin1(VENDREL_PRINT_LIBRARY));
    if (const auto known = libraries().find(path); known != libraries().end())
        return known->second.get();
    auto l = std::make_unique<LoadedLibrary>();
    l->lib = std::make_unique<QLibrary>(path);
    if (!l->lib->load()) {
        *why = l->lib->errorString();
        return nullptr;
    }
    l->print1 = reinterpret_cast<VendrelPrint1Fn>(l->lib->resolve(VENDREL_PRINT_ENTRY));
    l->lastError = reinterpret_cast<VendrelPrintLastErrorFn>(l->lib->resolve("PrintLastError"));
    l->setQuiet = reinterpret_cast<VendrelPrintSetQuietFn>(l->lib->resolve("PrintSetQuiet"));
    l->setFolder = reinterpret_cast<VendrelPrintSetFolderFn>(l->lib->resolve("PrintSetFolder"));
    l->setOutput = reinterpret_cast<VendrelPrintSetOutputFn>(l->lib->resolve("PrintSetOutput"));
    l->setClock = reinterpret_cast<VendrelPrintSetClockFn>(l->lib->resolve("PrintSetClock"));
    LoadedLibrary *raw = l.get();
    libraries().emplace(path, std::move(l));
    return raw;
}

// The library reads a report's print date and time from the workstation's clock, as
// every other date the client fills in by itself.
int64_t workstationMsecs() { return workstationNow().toMSecsSinceEpoch(); }

QString lastErrorOf(const LoadedLibrary &l)
{
    if (!l.lastError)
        return {};
    QByteArray buf(1024, '\0');
    const int n = l.lastError(buf.data(), int(buf.size()));
    if (n >= buf.size()) {
        buf.resize(n + 1);
        l.lastError(buf.data(), int(buf.size()));
    }
    return QString::fromUtf8(buf.constData());
}

// What the operator reads when the library gave no text of its own.
QString statusText(int status)
{
    switch (status) {
    case VP_NO_CONFIG:
        return QStringLiteral("打印失败：无法打开打印配置文件！");
    case VP_NO_DEFINITION:
        return QStringLiteral("打印失败：没有此报表的打印配置！");
    case VP_NO_TEMPLATE:
        return QStringLiteral("报表文件不存在或丢失！");
    case VP_BAD_TEMPLATE:
        return QStringLiteral("打印失败：报表文件无法读取！");
    case VP_DATA_FAILED:
        return QStringLiteral("打印失败：未能取得打印数据！");
    case VP_PRINT_FAILED:
        return QStringLiteral("打印失败：打印机或输出文件出错！");
    case VP_BAD_ARGUMENT:
        return QStringLiteral("打印失败：没有连接到服务器！");
    default:
        return QStringLiteral("打印失败！");
    }
}

} // namespace

PrintHost &printHost()
{
    static PrintHost h;
    return h;
}

QString printLibraryFolder() { return folderOr(printHost().libraryFolder); }
QString printDataFolder() { return folderOr(printHost().dataFolder); }

PrintOutcome PrintReport(int mode, int billId, const QString &text, int reportNo, QWidget *parent)
{
    PrintOutcome out;
    const PrintHost &host = printHost();
    QString why;
    LoadedLibrary *lib = loadLibrary(printLibraryFolder(), &why);
    if (!lib || !lib->print1) {
        out.result = lib ? PrintResult::EntryMissing : PrintResult::LibraryMissing;
        out.message = kPrintLibraryFailedText;
        ShowMessage(parent, out.message);
        return out;
    }

    // The library reports to us and we to the operator, through the client's own
    // message service.
    if (lib->setQuiet)
        lib->setQuiet(1);
    if (lib->setFolder)
        lib->setFolder(host.dataFolder.toUtf8().constData());
    if (lib->setOutput)
        lib->setOutput(host.outputFile.toUtf8().constData());
    if (lib->setClock)
        lib->setClock(&workstationMsecs);

    const PrintTexts t = host.texts ? host.texts() : PrintTexts{};
    const std::shared_ptr<net::SocketConnection> conn = host.connection ? host.connection() : nullptr;
    // The library borrows every text for the call; an empty one is "", never null.
    const QByteArray company = t.company.name.toUtf8(), phone = t.company.phone.toUtf8(),
                     fax = t.company.fax.toUtf8(), address = t.company.address.toUtf8(),
                     zip = t.company.zip.toUtf8(), sale = t.saleRemark.toUtf8(), install = t.installRemark.toUtf8(),
                     repair = t.repairRemark.toUtf8(), arg = text.toUtf8();
    const int status = lib->print1(QCoreApplication::instance(), conn.get(), company.constData(), phone.constData(),
                                   fax.constData(), address.constData(), zip.constData(), sale.constData(),
                                   install.constData(), repair.constData(), t.preview ? 1 : 0,
                                   int32_t(clientContext().currentStaffId()), mode, billId, arg.constData(), reportNo);
    out.libraryStatus = status;
    if (status == VP_OK) {
        out.result = PrintResult::Done;
        return out;
    }
    if (status == VP_CANCELLED) {
        out.result = PrintResult::Cancelled;
        return out;
    }
    out.result = PrintResult::Failed;
    out.message = lastErrorOf(*lib);
    if (out.message.isEmpty())
        out.message = statusText(status);
    ShowMessage(parent, out.message);
    return out;
}

} // namespace vendrel::client
