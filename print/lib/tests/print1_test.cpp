// Print1 as the client calls it: the library loaded at run time, a server on loopback
// answering PR_Print and the provider's rows.
#include "layoutprint.h"
#include "print/lib/printconfig.h"
#include "print/lib/printjob.h"
#include "print/lib/vendrelprint.h"

#include "common/protocol.h"
#include "common/wire.h"
#include "platform/db/database.h"
#include "platform/net/socketconnection.h"
#include "platform/testing/serverthread.h"
#include "print/engine/layout.h"
#include "print/engine/testing/testdata.h"

#include <QApplication>
#include <QCborArray>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

using namespace vendrel;

namespace {

// Answers PR_Print like the server: kind 9 is closed to the operator (the refusal in
// the request's [6]), kind 99 fails and kind 8 meets a fault, none leaving rows;
// otherwise the rows of the requested data set wait for the provider, which hands out no
// more of them than a rows request's bound asks for, and counts the rows it sent.
class PrintServer : public net::WireHandler {
public:
    explicit PrintServer(int rows) : m_data(report::test::billData(rows)) {}

    void connectionOpened(quint64, const QHostAddress &, quint16) override {}
    void connectionClosed(quint64) override {}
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
            // Kind 8 meets a fault of the server itself, told in its own (English) words.
            if (req.value(0) == QLatin1String("8")) {
                reply(wire::faultMessage(QStringLiteral("PR_Print failed")), false);
                return;
            }
            std::lock_guard lock(m_mutex);
            requests << req;
            m_open = req.value(0) != QLatin1String("9") && req.value(0) != QLatin1String("99");
            m_index = req.value(2).toInt();
            QCborArray answered = args;
            if (req.value(0) == QLatin1String("9")) {
                QCborArray request = args.at(0).toArray();
                while (request.size() < 7)
                    request.append(QString());
                request[6] = QStringLiteral("您没有此项权限，请联系管理员！");
                answered[0] = request;
            }
            reply(QCborArray{2, m_open ? S_OK_ : E_FAIL_, answered}, false);
            return;
        }
        case wire::MsgType::GetRecords: {
            std::lock_guard lock(m_mutex);
            if (!m_open) {
                reply(wire::faultMessage(QStringLiteral("no result set is open")), false);
                return;
            }
            m_open = false;
            RowPacket p;
            if (const RowPacket *held = m_data.find(report::dataSetName(m_index + 1)))
                p = *held;
            if (const qint64 bound = wire::rowsRequestBound(a); bound >= 0 && bound < p.rows.size())
                p.rows.resize(qsizetype(bound));
            rowsSent += p.rows.size();
            reply(QCborArray{4, p.toCbor()}, false);
            return;
        }
        default:
            reply(wire::faultMessage(QStringLiteral("refused")), true);
        }
    }

    std::mutex m_mutex;
    QVector<QStringList> requests;
    qsizetype rowsSent = 0;

private:
    report::ReportData m_data;
    bool m_open = false;
    int m_index = 0;
};

struct Library {
    QLibrary lib{QStringLiteral(VENDREL_PRINT_LIBRARY_FILE)};
    VendrelPrint1Fn print1 = nullptr;
    VendrelPrintLastErrorFn lastError = nullptr;
    VendrelPrintSetFolderFn setFolder = nullptr;
    VendrelPrintSetOutputFn setOutput = nullptr;
    VendrelPrintSetQuietFn setQuiet = nullptr;

    bool load()
    {
        if (!lib.load())
            return false;
        print1 = reinterpret_cast<VendrelPrint1Fn>(lib.resolve(VENDREL_PRINT_ENTRY));
        lastError = reinterpret_cast<VendrelPrintLastErrorFn>(lib.resolve("PrintLastError"));
        setFolder = reinterpret_cast<VendrelPrintSetFolderFn>(lib.resolve("PrintSetFolder"));
        setOutput = reinterpret_cast<VendrelPrintSetOutputFn>(lib.resolve("PrintSetOutput"));
        setQuiet = reinterpret_cast<VendrelPrintSetQuietFn>(lib.resolve("PrintSetQuiet"));
        return print1 && lastError && setFolder && setOutput && setQuiet;
    }
    QString error() const
    {
        char buf[512];
        lastError(buf, sizeof buf);
        return QString::fromUtf8(buf);
    }
    int call(net::SocketConnection *c, int reportNo, int billId, uint8_t preview = 0, int mode = 0)
    {
        return print1(qApp, c, "维德家电", "0571-88886666", "0571-88886667", "杭州市西湖区文三路1号", "310000",
                      "货物当面点清，过后概不负责", "", "", preview, 7, mode, billId, "", reportNo);
    }
};

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<vendrel::testing::ServerThread> server;
    PrintServer *handler = nullptr;
    net::SocketConnection conn;
    Library lib;

    explicit Fixture(int rows)
    {
        server = std::make_unique<vendrel::testing::ServerThread>([this, rows] {
            auto h = std::make_unique<PrintServer>(rows);
            handler = h.get();
            return h;
        });
        QString err;
        EXPECT_TRUE(print::PrintConfigStore::open(dir.path(), &err)) << err.toStdString();
        QDir().mkpath(dir.filePath(QStringLiteral("Print")));
        EXPECT_TRUE(report::saveTemplate(report::test::billTemplate(),
                                         print::templateFilePath(dir.path(), QStringLiteral("ss_sale_out.json")), &err));
        net::SocketConnection::Options o;
        o.port = server->port();
        EXPECT_TRUE(conn.open(o, &err)) << err.toStdString();
        EXPECT_TRUE(lib.load()) << lib.lib.errorString().toStdString();
        lib.setFolder(dir.path().toUtf8().constData());
        lib.setQuiet(1);
    }
    ~Fixture()
    {
        if (lib.setFolder) {
            lib.setFolder("");
            lib.setOutput("");
        }
    }
};

using print::test::pdfText;

} // namespace

TEST(Print1, RendersABillFromTheServerToPdf)
{
    Fixture f(70);
    const QString pdf = f.dir.filePath(QStringLiteral("bill.pdf"));
    f.lib.setOutput(pdf.toUtf8().constData());
    ASSERT_EQ(f.lib.call(&f.conn, 201, 42), VP_OK) << f.lib.error().toStdString();
    EXPECT_EQ(f.lib.error(), QString());
    {
        std::lock_guard lock(f.handler->m_mutex);
        ASSERT_EQ(f.handler->requests.size(), 2);
        EXPECT_EQ(f.handler->requests[0], (QStringList{"1", "201", "0", "42", "", "7", ""}));
        // The rows, which the bill's master band shows, bounded at one past what its pages can show.
        EXPECT_EQ(f.handler->requests[1],
                  (QStringList{"1", "201", "1", "42", "", "7", "",
                               QString::number(*report::mostRowsShown(report::test::billTemplate(),
                                                                      report::dataSetName(2), print::kMaxPrintPages) +
                                               1)}));
    }
    ASSERT_TRUE(QFileInfo::exists(pdf));
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("维德家电销售出库单"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("单号：XS20240101-001")));
    EXPECT_TRUE(text.contains(QStringLiteral("客户：张三家电")));
    EXPECT_TRUE(text.contains(QStringLiteral("商品1 ")));
    EXPECT_TRUE(text.contains(QStringLiteral("商品70")));
    // 2.5 × (1 + … + 70) = 6212.5
    EXPECT_TRUE(text.contains(QStringLiteral("合计金额：6212.50")));
    EXPECT_TRUE(text.contains(QStringLiteral("大写：陆仟贰佰壹拾贰圆伍角")));
    EXPECT_TRUE(text.contains(QStringLiteral("货物当面点清，过后概不负责")));
    // Page breaks: every page repeats the bill header and the table's header row.
    const int pages = int(text.count(QChar(u'\f')));
    ASSERT_GE(pages, 2);
    EXPECT_EQ(text.count(QStringLiteral("商品名称")), pages);
    EXPECT_EQ(text.count(QStringLiteral("单号：XS20240101-001")), pages);
    EXPECT_TRUE(text.contains(QStringLiteral("第%1页 共%1页").arg(pages)));
}

// A print of more rows than a print's pages can show takes no more of them from the
// server than the pages could: the request for the rows bounds them at one past what
// the template's pages show, and the print is refused with the bound's message. One that
// fits takes all its rows.
TEST(Print1, RowsPastWhatThePagesCanShowStayOnTheServer)
{
    const qsizetype most =
        *report::mostRowsShown(report::test::billTemplate(), report::dataSetName(2), print::kMaxPrintPages);
    struct Case {
        int rows;
        int status;
        qsizetype sent;
    } const cases[] = {{70, VP_OK, 1 + 70}, {60000, VP_PRINT_FAILED, 1 + most + 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        Fixture f(c.rows);
        const QString pdf = f.dir.filePath(QStringLiteral("bill.pdf"));
        f.lib.setOutput(pdf.toUtf8().constData());
        EXPECT_EQ(f.lib.call(&f.conn, 201, 42), c.status) << f.lib.error().toStdString();
        EXPECT_EQ(QFileInfo::exists(pdf), c.status == VP_OK);
        if (c.status != VP_OK)
            EXPECT_EQ(f.lib.error(),
                      QStringLiteral("报表超过1000页，页数太多，不能预览或打印。请缩小查询范围后分批打印。"));
        std::lock_guard lock(f.handler->m_mutex);
        EXPECT_EQ(f.handler->rowsSent, c.sent);
    }
}

// The operator is told in Chinese why the data did not come: the server's refusal in
// its own words, a failure without one, or a fault whose own English words stay out
// of the message.
TEST(Print1, AFailedDataRequestIsNotPrinted)
{
    const struct {
        int kind;
        const char *told;
    } cases[] = {
        {9, "取打印数据失败（数据集1）：您没有此项权限，请联系管理员！"},
        {99, "取打印数据失败（数据集1）：服务器未能准备打印数据（打印类别 99）"},
        {8, "取打印数据失败（数据集1）：服务器不能处理此请求"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.kind);
        Fixture f(3);
        auto c = db::Connection::open({db::Backend::SQLite, print::configFilePath(f.dir.path())}, QStringLiteral("p1"));
        c->exec(QStringLiteral("update PrintConfig set flag1=? where RecID=201"), {k.kind});
        c.reset();
        const QString pdf = f.dir.filePath(QStringLiteral("bill.pdf"));
        f.lib.setOutput(pdf.toUtf8().constData());
        EXPECT_EQ(f.lib.call(&f.conn, 201, 42), VP_DATA_FAILED);
        EXPECT_EQ(f.lib.error(), QString::fromUtf8(k.told));
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
}

TEST(Print1, MissingTemplateAndBadArguments)
{
    Fixture f(3);
    f.lib.setOutput(f.dir.filePath(QStringLiteral("x.pdf")).toUtf8().constData());
    EXPECT_EQ(f.lib.call(&f.conn, 202, 1), VP_NO_TEMPLATE);
    EXPECT_TRUE(f.lib.error().contains(QStringLiteral("报表文件不存在或丢失！")));
    // A buffer too small for the message gets its start cut after a whole character.
    {
        const QByteArray full = f.lib.error().toUtf8();
        for (int size = 1; size <= full.size() + 1; ++size) {
            QByteArray buf(size, '\x7f');
            EXPECT_EQ(f.lib.lastError(buf.data(), size), full.size());
            const QByteArray got(buf.constData());
            EXPECT_LT(got.size(), size);
            EXPECT_TRUE(full.startsWith(got)) << size;
            EXPECT_EQ(QString::fromUtf8(got).toUtf8(), got) << "size " << size << ": no half character";
            EXPECT_GT(got.size(), size - 4) << size;
        }
    }
    EXPECT_EQ(f.lib.call(&f.conn, 4242, 1), VP_NO_DEFINITION);
    EXPECT_EQ(f.lib.call(nullptr, 201, 1), VP_BAD_ARGUMENT);
    EXPECT_EQ(f.lib.print1(nullptr, &f.conn, "", "", "", "", "", "", "", "", 0, 0, 0, 0, "", 201), VP_BAD_ARGUMENT);
    {
        std::lock_guard lock(f.handler->m_mutex);
        EXPECT_TRUE(f.handler->requests.isEmpty());
    }
    // A lost connection is a failed data request.
    f.conn.close();
    EXPECT_EQ(f.lib.call(&f.conn, 201, 1), VP_DATA_FAILED);
}

TEST(Print1, TwoPrintsInARowUseTheSameLibrary)
{
    Fixture f(5);
    Library again;
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.print1, f.lib.print1);
    f.lib.setOutput(f.dir.filePath(QStringLiteral("a.png")).toUtf8().constData());
    EXPECT_EQ(f.lib.call(&f.conn, 201, 1), VP_OK) << f.lib.error().toStdString();
    EXPECT_EQ(again.call(&f.conn, 201, 2), VP_OK);
    EXPECT_TRUE(QFileInfo::exists(f.dir.filePath(QStringLiteral("a.png"))));
}
