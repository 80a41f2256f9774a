// The exports of the shared library VendrelPrint (see vendrelprint.h).
#include "print/lib/printjob.h"
#include "print/lib/vendrelprint.h"
#include "print/lib/wiresource.h"

#include "platform/net/socketconnection.h"
#include "print/engine/messagebox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QMutex>
#include <cstring>

// Runs one print job for a C caller and returns its outcome as a number, keeping the message for a
// later call. The setters and Print1 meet in one process-wide state under a mutex: a setting stays
// in force until it is set again, so it has to be made before the job it is meant for. Print1
// copies the settings out, runs the job with the mutex free, then stores the message that
// PrintLastError reads.
#define VENDREL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct LibraryState {
    QMutex mutex;
    QString folder; // empty: the folder of the running program
    QString output;
    VendrelPrintClock clock = nullptr;
    bool quiet = false;
    QByteArray lastError;
};

LibraryState &state()
{
    static LibraryState s;
    return s;
}

QString text(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

// A message box needs a QApplication, so a bare QGuiApplication counts as not interactive; on the
// offscreen and minimal platforms nobody could close the box.
bool interactive()
{
    const QString platform = QGuiApplication::platformName();
    return qobject_cast<QApplication *>(QCoreApplication::instance()) && platform != QLatin1String("offscreen")
        && platform != QLatin1String("minimal");
}

} // namespace

VENDREL_EXPORT int32_t Print1(void *application, void *connection, const char *companyName, const char *phone,
                              const char *fax, const char *address, const char *zip, const char *saleRemark,
                              const char *installRemark, const char *repairRemark, uint8_t preview, int32_t operatorId,
                              int32_t mode, int32_t billId, const char *text_, int32_t reportNo)
{
    using namespace vendrel::print;
    LibraryState &st = state();
    PrintOutcome outcome;
    if (!application || !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        outcome = {PrintStatus::BadArgument, QStringLiteral("打印失败：没有应用程序对象")};
    } else if (!connection) {
        outcome = {PrintStatus::BadArgument, QStringLiteral("打印失败：没有连接到服务器")};
    } else {
        PrintArgs a;
        a.company = text(companyName);
        a.phone = text(phone);
        a.fax = text(fax);
        a.address = text(address);
        a.zip = text(zip);
        a.saleRemark = text(saleRemark);
        a.installRemark = text(installRemark);
        a.repairRemark = text(repairRemark);
        a.preview = preview != 0;
        a.operatorId = operatorId;
        a.mode = mode;
        a.billId = billId;
        a.text = text(text_);
        a.reportNo = reportNo;
        PrintEnvironment env;
        {
            // The lock ends before the job starts. QMutex is not recursive by default, so a clock
            // callback that called a setter under it would deadlock.
            QMutexLocker lock(&st.mutex);
            env.folder = st.folder.isEmpty() ? QCoreApplication::applicationDirPath() : st.folder;
            env.outputFile = st.output;
            if (VendrelPrintClock clock = st.clock)
                env.clock = [clock] { return QDateTime::fromMSecsSinceEpoch(clock()); };
        }
        env.interactive = interactive();
        env.parent = QApplication::activeWindow();
        // The void pointer must have been made from a SocketConnection pointer; the cast checks
        // nothing.
        WirePrintDataSource source(static_cast<vendrel::net::SocketConnection *>(connection));
        outcome = runPrintJob(a, source, env);
    }
    bool quiet;
    {
        // The message is replaced after success too, so an old failure does not linger. The quiet
        // flag is copied out so that the box opens with the mutex free.
        QMutexLocker lock(&st.mutex);
        st.lastError = outcome.message.toUtf8();
        quiet = st.quiet;
    }
    if (!quiet && interactive() && outcome.status != PrintStatus::Ok && !outcome.message.isEmpty())
        vendrel::report::showInformation(QApplication::activeWindow(), outcome.message);
    return int32_t(outcome.status);
}

// Returns the full length in bytes without the closing zero, even for a null buffer: a caller can
// ask first, then pass that length plus one.
VENDREL_EXPORT int32_t PrintLastError(char *buf, int32_t size)
{
    LibraryState &st = state();
    QMutexLocker lock(&st.mutex);
    if (buf && size > 0) {
        // Six bytes of two Chinese characters with size 6 give n = 5, which backs off to 3: one
        // whole character and the zero are written, and 6 is returned.
        int n = std::min<int>(size - 1, int(st.lastError.size()));
        // A message cut to the caller's buffer ends after a whole character: a cut that
        // falls inside one (a Chinese character is three bytes) backs off to its first byte.
        if (n < st.lastError.size())
            while (n > 0 && (quint8(st.lastError.at(n)) & 0xC0) == 0x80)
                --n;
        std::memcpy(buf, st.lastError.constData(), size_t(n));
        buf[n] = 0;
    }
    return int32_t(st.lastError.size());
}

VENDREL_EXPORT void PrintSetQuiet(int32_t quiet)
{
    QMutexLocker lock(&state().mutex);
    state().quiet = quiet != 0;
}

// Null or an empty string brings back the running program's folder.
VENDREL_EXPORT void PrintSetFolder(const char *folder)
{
    QMutexLocker lock(&state().mutex);
    state().folder = text(folder);
}

VENDREL_EXPORT void PrintSetOutput(const char *path)
{
    QMutexLocker lock(&state().mutex);
    state().output = text(path);
}

// The pointer is kept, so the function must stay callable for later jobs; null removes it.
VENDREL_EXPORT void PrintSetClock(VendrelPrintClock clock)
{
    QMutexLocker lock(&state().mutex);
    state().clock = clock;
}
