/*
 * Supplies the doubles that let client printing code run inside a test: scripted server calls,
 * answered message boxes, a small print server and a prepared data folder. FakeCalls records a
 * call, then answers it from a handler or a canned query whose rows fetch() hands out.
 * ScopedCalls, ScopedDialogs and PrintFolder put their doubles into shared client settings on
 * construction and take them out on destruction, so each must live as long as the code that uses
 * it. PrintServer answers from its own thread, and a mutex guards the state it shares with the
 * test.
 */
#include "fakecalls.h"

#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/print/textinput.h"
#include "common/protocol.h"
#include "common/wire.h"
#include "platform/net/socketconnection.h"
#include "platform/testing/serverthread.h"
#include "print/engine/testing/testdata.h"
#include "print/lib/printconfig.h"

#include <QCborArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace vendrel::client::testing {

// ---------------------------------------------------------------- FakeCalls

namespace {
// A value that is no list gives an empty result, so a call with odd arguments is still recorded.
QStringList texts(const QVariant &v)
{
    QStringList out;
    for (const QVariant &e : v.toList())
        out << e.toString();
    return out;
}
} // namespace

// The call is recorded before it is answered, so refused ones appear in calls too. A handler for
// the dispid takes precedence over the canned queries, and whatever neither covers is refused.
CallStatus FakeCalls::call(int dispid, QVariantList &args, QString *)
{
    calls.append({dispid, args.isEmpty() ? QStringList() : texts(args[0])});
    if (auto h = handlers.value(dispid))
        return h(args);
    if (dispid == AA_Query && !args.isEmpty()) {
        // The query number is the third element of the request: {"0", "0", "187"} looks up query
        // 187. A missing or non-numeric element gives 0.
        const int number = texts(args[0]).value(2).toInt();
        if (!queries.contains(number))
            return CallStatus::Refused;
        // Kept for the fetch() that follows. A refused query leaves the rows of the previous one
        // in place.
        m_last = queries.value(number);
        // The row count goes back as text in the third element, so three rows give "", "1", "3".
        if (args.size() > 1)
            args[1] = QVariantList{QString(), QStringLiteral("1"), QString::number(m_last.rows.size())};
        return CallStatus::Ok;
    }
    return CallStatus::Refused;
}

// Succeeds whatever is asked for and can be repeated, as the rows stay until the next answered
// query replaces them.
bool FakeCalls::fetch(const QString &, RowPacket *out, QString *)
{
    *out = m_last;
    return true;
}

QVector<FakeCalls::Call> FakeCalls::callsOf(int dispid) const
{
    QVector<Call> out;
    for (const Call &c : calls)
        if (c.dispid == dispid)
            out << c;
    return out;
}

// The type follows the name: a field ending in "id", such as backdetailid, is Integer and the rest
// are String. The rows are taken as given, so their values must be in the order of fields.
RowPacket packet(const QStringList &fields, const QVector<QVector<QVariant>> &rows)
{
    RowPacket p;
    for (const QString &f : fields)
        p.fields.append({f, f.endsWith(QLatin1String("id")) ? FieldType::Integer : FieldType::String, 0});
    p.rows = rows;
    return p;
}

ScopedCalls::ScopedCalls(FakeCalls *calls)
{
    clientContext().server = calls;
    clientContext().setOperator({7, QStringLiteral("管理员"), QString(), true});
}

// Leaves no server and no operator behind, rather than what was set before the constructor ran.
ScopedCalls::~ScopedCalls()
{
    clientContext().server = nullptr;
    clientContext().clearOperator();
}

// ---------------------------------------------------------------- dialogs

ScopedDialogs::ScopedDialogs()
{
    // The handler captures this object, so the destructor has to remove it before the object is
    // gone.
    setMessageHandler([this](QWidget *, QMessageBox::Icon icon, const QString &caption, const QString &text,
                             QMessageBox::StandardButtons buttons) {
        shown.append({icon, caption, text});
        // A box without a Yes button is a plain notice: it gets Ok and uses up none of the queued
        // answers.
        if (!(buttons & QMessageBox::Yes))
            return QMessageBox::Ok;
        // Answers are taken in order and then default to Yes. With only No queued, the first
        // question gets No and the second Yes.
        return answers.isEmpty() ? QMessageBox::Yes : answers.takeFirst();
    });
    setTextInputHandler([this](QWidget *, const QString &caption, const QString &, const QString &) {
        asked << caption;
        return inputs.isEmpty() ? std::nullopt : inputs.takeFirst();
    });
}

ScopedDialogs::~ScopedDialogs()
{
    setMessageHandler({});
    setTextInputHandler({});
}

QStringList ScopedDialogs::texts() const
{
    QStringList out;
    for (const ShownMessage &m : shown)
        out << m.text;
    return out;
}

// ---------------------------------------------------------------- PrintServer

struct PrintServer::State {
    // Held by the server thread while it records a request and by the test while it reads or sets
    // data.
    mutable std::mutex mutex;
    QVector<QStringList> requests;
    report::ReportData bill;
    QHash<int, RowPacket> firstSetOfKind;
    bool open = false;
    int kind = 0;
    int index = 0;
};

namespace {

class PrintHandler : public net::WireHandler {
public:
    explicit PrintHandler(std::shared_ptr<PrintServer::State> s) : m_s(std::move(s)) {}
    void connectionOpened(quint64, const QHostAddress &, quint16) override {}
    void connectionClosed(quint64) override {}
    // Plays one exchange: a print request opens a result set and one GetRecords takes it. State is
    // locked only in the branches that touch it.
    void message(quint64, const QCborValue &msg, Reply reply) override
    {
        const QCborArray a = msg.toArray();
        switch (wire::MsgType(a.at(0).toInteger())) {
        case wire::MsgType::CreateObject:
            reply(QCborArray{1}, false);
            return;
        case wire::MsgType::Invoke: {
            const QCborArray args = a.at(2).toArray();
            if (a.at(1).toInteger() != PR_Print || args.size() != 1) {
                reply(wire::faultMessage(QStringLiteral("unexpected call")), false);
                return;
            }
            QStringList req;
            for (const QCborValue &v : args.at(0).toArray())
                req << v.toString();
            std::lock_guard lock(m_s->mutex);
            m_s->requests << req;
            // Kind 9 is the one that fails: it answers E_FAIL and leaves nothing to fetch.
            m_s->open = req.value(0) != QLatin1String("9");
            m_s->kind = req.value(0).toInt();
            m_s->index = req.value(2).toInt();
            reply(QCborArray{2, m_s->open ? S_OK_ : E_FAIL_, args}, false);
            return;
        }
        case wire::MsgType::GetRecords: {
            std::lock_guard lock(m_s->mutex);
            if (!m_s->open) {
                reply(wire::faultMessage(QStringLiteral("no result set is open")), false);
                return;
            }
            // A result set can be fetched once. Asking again without a new print request gets the
            // fault above.
            m_s->open = false;
            // A set given for the kind replaces only index 0. Otherwise the index selects from the
            // bill, counted from 1 there, so index 1 reads data set 2. One that does not exist is
            // sent as an empty packet.
            const RowPacket *p = m_s->index == 0 && m_s->firstSetOfKind.contains(m_s->kind)
                                     ? &m_s->firstSetOfKind[m_s->kind]
                                     : m_s->bill.find(report::dataSetName(m_s->index + 1));
            reply(QCborArray{4, (p ? *p : RowPacket{}).toCbor()}, false);
            return;
        }
        default:
            reply(wire::faultMessage(QStringLiteral("refused")), true);
        }
    }

private:
    std::shared_ptr<PrintServer::State> m_s;
};

} // namespace

PrintServer::PrintServer(int rows) : m_state(std::make_shared<State>())
{
    // Filled before the thread starts, so no lock is needed yet. The handlers hold the state
    // through their own shared pointer.
    m_state->bill = report::test::billData(rows);
    auto s = m_state;
    m_thread = std::make_unique<vendrel::testing::ServerThread>([s] { return std::make_unique<PrintHandler>(s); });
}

PrintServer::~PrintServer() = default;

quint16 PrintServer::port() const { return m_thread->port(); }

void PrintServer::setFirstDataSet(int kind, RowPacket rows)
{
    std::lock_guard lock(m_state->mutex);
    m_state->firstSetOfKind.insert(kind, std::move(rows));
}

// Returns a copy made under the lock, so the test can read it while the server goes on.
QVector<QStringList> PrintServer::requests() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->requests;
}

// ---------------------------------------------------------------- PrintFolder

namespace {
void copyTemplates(const QString &to)
{
    QDir().mkpath(to);
    const QDir from(QStringLiteral(VENDREL_TEMPLATES_DIR));
    for (const QString &f : from.entryList({QStringLiteral("*.json")}, QDir::Files))
        QFile::copy(from.filePath(f), QDir(to).filePath(f));
}
} // namespace

// The current host settings are copied first, so the destructor can put them back whole.
PrintFolder::PrintFolder(int rows) : m_server(rows), m_saved(printHost())
{
    QString err;
    EXPECT_TRUE(print::PrintConfigStore::open(path(), &err)) << err.toStdString();
    copyTemplates(QDir(path()).filePath(QStringLiteral("Print")));
    copyTemplates(QDir(path()).filePath(QStringLiteral("Print_bak")));
    const QString bill = print::templateFilePath(path(), QStringLiteral("ss_sale_out.json"));
    // The shipped bill template was just copied to this path and is replaced by the test's own.
    QFile::remove(bill);
    EXPECT_TRUE(report::saveTemplate(report::test::billTemplate(), bill, &err)) << err.toStdString();

    texts.company = {QStringLiteral("维德家电"), QStringLiteral("0571-88886666"), QString(),
                     QStringLiteral("杭州市西湖区文三路1号"), QStringLiteral("310000"), QStringLiteral("王经理")};
    texts.saleRemark = QStringLiteral("货物当面点清，过后概不负责");
    texts.preview = false;

    auto conn = std::make_shared<net::SocketConnection>();
    net::SocketConnection::Options o;
    o.port = m_server.port();
    EXPECT_TRUE(conn->open(o, &err)) << err.toStdString();

    PrintHost &h = printHost();
    h.libraryFolder = QStringLiteral(VENDREL_PRINT_LIBRARY_DIR);
    h.dataFolder = path();
    h.outputFile = pdf();
    // The lambda's copy of the pointer keeps the connection open after the constructor returns.
    h.connection = [conn] { return conn; };
    // Reads the member at each call, so a test can change texts after construction and the next
    // reader sees it.
    h.texts = [this] { return texts; };
    h.workRegion = {};
}

PrintFolder::~PrintFolder() { printHost() = m_saved; }

QString PrintFolder::pdf() const { return QDir(path()).filePath(QStringLiteral("out.pdf")); }

bool havePdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

// Gives an empty text when the tool is missing, so a caller should ask havePdfToText() before
// expecting any content.
QString pdfText(const QString &pdf)
{
    if (!havePdfToText())
        return {};
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace vendrel::client::testing
