// SPDX-License-Identifier: GPL-3.0-or-later
#include "printfixture.h"

#include "client/common/clientcontext.h"
#include "client/print/textinput.h"
#include "print/engine/testing/testdata.h"
#include "print/lib/printconfig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace vendrel::client::testing {

namespace rules = server::servicerules;

// Builds the surroundings of the print tests: sale bills in the live database, a temporary program
// folder with the print host pointed at it, and scripted text inputs. SaleBills registers the
// function that answers the bill's data sets and records the requests it gets. PrintFolder
// replaces the settings of the shared print host and puts the saved ones back at the end. The
// fixture creates the bills, the folder and the dialogs after the server and releases them in
// reverse before it.
RowPacket packet(const QStringList &fields, const QVector<QVector<QVariant>> &rows)
{
    RowPacket p;
    // The type comes from the end of the name, with case counting: "billid" becomes an integer
    // field, "billcode" a string.
    for (const QString &f : fields)
        p.fields.append({f, f.endsWith(QLatin1String("id")) ? FieldType::Integer : FieldType::String, 0});
    p.rows = rows;
    return p;
}

// ---------------------------------------------------------------- text inputs

ScopedTextInputs::ScopedTextInputs()
{
    // The handler keeps a pointer to this object, which therefore has to stay in place until its
    // destructor takes the handler out. With no inputs left it answers nullopt, the same as a
    // cancelled box.
    setTextInputHandler([this](QWidget *, const QString &caption, const QString &, const QString &) {
        asked << caption;
        return inputs.isEmpty() ? std::nullopt : inputs.takeFirst();
    });
}

// Sets an empty handler and not the earlier one, so two of these objects should not overlap.
ScopedTextInputs::~ScopedTextInputs() { setTextInputHandler({}); }

// ---------------------------------------------------------------- sale bills

SaleBills::SaleBills(LiveServer &server) : m_server(server)
{
    // Plain "create table" statements, so a database can take one SaleBills only; a second would
    // meet existing tables.
    server.exec(QStringLiteral("create table test_salebill (salebillid integer primary key, billcode varchar(20), "
                               "customer varchar(50), billdate date)"));
    server.exec(QStringLiteral("create table test_salebillline (salebillid integer, lineno integer, "
                               "goodsname varchar(50), qty numeric(18,2), price numeric(18,2), amount numeric(18,2))"));
    m_printData.emplace_back(1, 201, [this](db::Connection &db, const gate::Gate &, const rules::PrintRequest &q) {
        // Recorded before the data set is looked at, so a request for an unknown one is listed
        // too.
        record(q);
        if (q.dataSet == 0)
            return db.query(
                QStringLiteral("select billcode, customer, billdate from test_salebill where salebillid = ?"),
                {q.billId});
        if (q.dataSet == 1)
            return db.query(QStringLiteral("select goodsname, qty, price, amount from test_salebillline "
                                           "where salebillid = ? order by lineno"),
                            {q.billId});
        // Data sets other than the head (0) and the lines (1) get a packet without fields or rows.
        return RowPacket{};
    });
}

qint64 SaleBills::add(int lines, qint64 id)
{
    // Zero stands for the next free id: 1 in an empty table, 8 when the highest is 7.
    if (id == 0)
        id = m_server.scalar(QStringLiteral("select coalesce(max(salebillid), 0) + 1 from test_salebill")).toLongLong();
    m_server.exec(QStringLiteral("insert into test_salebill (salebillid, billcode, customer, billdate) "
                                 "values (?, ?, '张三家电', '2024-01-01')"),
                  {id, QStringLiteral("XS%1").arg(id)});
    // Line i has quantity i at 2.5 each, so three lines amount to 2.5, 5 and 7.5, 15 in total.
    // With zero lines the bill has a head only.
    for (int i = 1; i <= lines; ++i)
        m_server.exec(
            QStringLiteral("insert into test_salebillline (salebillid, lineno, goodsname, qty, price, amount) "
                           "values (?, ?, ?, ?, 2.5, ?)"),
            {id, i, QStringLiteral("商品%1").arg(i), i, i * 2.5});
    return id;
}

// Adds recording to a report that already has print data: the present function is looked up,
// wrapped and registered again, and its answer is passed on unchanged.
void SaleBills::watch(int kind, int reportNo)
{
    const rules::PrintDataFn *current = rules::printData(kind, reportNo);
    ASSERT_TRUE(current) << "no print data for kind " << kind << ", report " << reportNo;
    m_printData.emplace_back(
        kind, reportNo,
        [this, inner = *current](db::Connection &db, const gate::Gate &g, const rules::PrintRequest &q) {
            // The inner function is held as a copy, so the wrapper doesn't depend on the looked-up
            // pointer once the new registration is in place.
            record(q);
            return inner(db, g, q);
        });
}

void SaleBills::record(const rules::PrintRequest &q)
{
    // The lock lets requests be recorded while another thread reads the list. The texts are kind,
    // report, data set, bill, text and operator, an order the tests compare against.
    std::lock_guard lock(m_mutex);
    m_requests.append({QString::number(q.kind), QString::number(q.reportNo), QString::number(q.dataSet),
                       QString::number(q.billId), q.text, QString::number(q.operatorId)});
}

QVector<QStringList> SaleBills::requests() const
{
    std::lock_guard lock(m_mutex);
    // The copy is made while the lock is held, so the caller can go through it as new requests
    // arrive.
    return m_requests;
}

// ---------------------------------------------------------------- program folder

namespace {
void copyTemplates(const QString &to)
{
    QDir().mkpath(to);
    const QDir from(QStringLiteral(VENDREL_TEMPLATES_DIR));
    for (const QString &f : from.entryList({QStringLiteral("*.json")}, QDir::Files))
        QFile::copy(from.filePath(f), QDir(to).filePath(f));
}
} // namespace

// The host is copied in the initialiser, before the body changes any of its fields.
PrintFolder::PrintFolder() : m_saved(printHost())
{
    QString err;
    // Opening the store in the new folder sets up print.mdb there. EXPECT is used because ASSERT
    // returns from the function, which a constructor doesn't allow.
    EXPECT_TRUE(print::PrintConfigStore::open(path(), &err)) << err.toStdString();
    copyTemplates(QDir(path()).filePath(QStringLiteral("Print")));
    copyTemplates(QDir(path()).filePath(QStringLiteral("Print_bak")));
    const QString bill = print::templateFilePath(path(), QStringLiteral("ss_sale_out.json"));
    // Only the working copy becomes the test bill; the one in Print_bak stays as delivered, so
    // restoring this report would replace the test bill.
    QFile::remove(bill);
    EXPECT_TRUE(report::saveTemplate(report::test::billTemplate(), bill, &err)) << err.toStdString();

    texts.company = {
        QStringLiteral("维德家电"), QStringLiteral("0571-88886666"), QString(), QStringLiteral("杭州市西湖区文三路1号"),
        QStringLiteral("310000"),   QStringLiteral("王经理")};
    texts.saleRemark = QStringLiteral("货物当面点清，过后概不负责");
    texts.preview = false;

    PrintHost &h = printHost();
    h.libraryFolder = QStringLiteral(VENDREL_PRINT_LIBRARY_DIR);
    h.dataFolder = path();
    h.outputFile = pdf();
    // Printing has no connection until connect() supplies one.
    h.connection = nullptr;
    // Reads the member at the time of the call, so a test can still change texts after the folder
    // is built.
    h.texts = [this] { return texts; };
    h.workRegion = {};
}

// The body runs before the members are destroyed, so the host no longer points at the folder when
// the temporary directory is removed.
PrintFolder::~PrintFolder() { printHost() = m_saved; }

void PrintFolder::connect(const std::function<ClientSession *()> &session)
{
    // The session is asked for on each call, so a session replaced during a test is picked up;
    // without one the connection is null.
    printHost().connection = [session]() -> std::shared_ptr<net::SocketConnection> {
        ClientSession *s = session();
        return s ? s->connection() : nullptr;
    };
}

QString PrintFolder::pdf() const { return QDir(path()).filePath(QStringLiteral("out.pdf")); }

// ---------------------------------------------------------------- fixture

void PrintTest::SetUp()
{
    LiveServerTest::SetUp();
    // A return from the base SetUp doesn't stop this one, so a skip or fatal failure is checked
    // for here. The members then stay null, which the resets in TearDown accept.
    if (IsSkipped() || HasFatalFailure())
        return;
    bills = std::make_unique<SaleBills>(*server);
    folder = std::make_unique<PrintFolder>();
    folder->connect([this] { return session.get(); });
    dialogs = std::make_unique<Headless>();
}

void PrintTest::TearDown()
{
    // The reverse of the order in SetUp. The bills hold a reference to the server and have to go
    // before the base class takes it down.
    dialogs.reset();
    folder.reset();
    bills.reset();
    LiveServerTest::TearDown();
}

qint64 PrintTest::operatorId() const { return clientContext().currentStaffId(); }

bool havePdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

QString pdfText(const QString &pdf)
{
    if (!havePdfToText())
        return {};
    QProcess p;
    // The -layout option keeps the columns of the page side by side, and the final dash sends the
    // text to standard output, where it is read as UTF-8.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace vendrel::client::testing
