// PrintReport as the forms call it: the built library loaded from its folder, the
// server printing the sale bills of the account set, the bill written to PDF in quiet
// mode; every failure shown and never answered as printed.
#include "printfixture.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/print/printreport.h"
#include "platform/db/database.h"
#include "print/engine/testing/testdata.h"
#include "print/lib/printconfig.h"
#include "print/lib/vendrelprint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::testing;

namespace {

void sql(const QString &folder, const QString &statement)
{
    auto c = db::Connection::open({db::Backend::SQLite, print::configFilePath(folder)},
                                  db::uniqueConnectionName(QStringLiteral("printtest")));
    c->exec(statement);
}

} // namespace

class PrintReportTest : public PrintTest {};

TEST_P(PrintReportTest, PrintsABillWithTheSessionsTextsToPdf)
{
    bills->add(60, 42);
    sql(folder->path(), QStringLiteral("update PrintConfig set MydefineName='销售出库单' where RecID=201"));

    const PrintOutcome out = PrintReport(0, 42, QStringLiteral("XS-1"), 201);
    ASSERT_TRUE(out.done()) << out.message.toStdString();
    EXPECT_EQ(out.libraryStatus, VP_OK);
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join('|').toStdString();

    // Every data set asked for with the bill id, the text and the logged-in operator.
    const auto reqs = bills->requests();
    ASSERT_EQ(reqs.size(), 2);
    const QString op = QString::number(operatorId());
    EXPECT_EQ(reqs[0], (QStringList{"1", "201", "0", "42", "XS-1", op}));
    EXPECT_EQ(reqs[1], (QStringList{"1", "201", "1", "42", "XS-1", op}));

    ASSERT_TRUE(QFileInfo(folder->pdf()).size() > 0);
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString text = pdfText(folder->pdf());
    EXPECT_TRUE(text.contains(QStringLiteral("维德家电销售出库单"))) << text.toStdString();
    // The empty fax reaches the library as an empty text.
    EXPECT_TRUE(text.contains(QStringLiteral("联系电话：0571-88886666传真：邮编：310000地址：杭州市西湖区文三路1号")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("商品60")));
    EXPECT_TRUE(text.contains(QStringLiteral("货物当面点清，过后概不负责")));
    EXPECT_TRUE(text.contains(QStringLiteral("大写：")));
}

// A bill's print time is the workstation's clock, as every date the client fills in.
TEST_P(PrintReportTest, ThePrintTimeIsTheWorkstationsClock)
{
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    bills->add(3, 42);
    report::ReportTemplate t = report::test::billTemplate();
    t.bands[0].height = 22; // the report title, which gets a line more
    t.bands[0].objects << report::test::text(QStringLiteral("PrintedAt"), 0, 15, 190, 6,
                                             QStringLiteral("打印时间：[Now]"));
    QString err;
    ASSERT_TRUE(
        report::saveTemplate(t, print::templateFilePath(folder->path(), QStringLiteral("ss_sale_out.json")), &err))
        << err.toStdString();
    const ClockStandsStill still(QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)));
    ASSERT_TRUE(PrintReport(0, 42, QStringLiteral("XS-1"), 201).done());
    const QString text = pdfText(folder->pdf());
    EXPECT_TRUE(text.contains(QStringLiteral("打印时间：2031-05-06 07:08:09"))) << text.toStdString();
}

TEST_P(PrintReportTest, FailuresAreShownAndNeverTakenAsPrinted)
{
    struct Case {
        const char *what;
        std::function<void(PrintFolder &)> arrange;
        int reportNo;
        int status;
        const char *shownPart;
    };
    const std::vector<Case> cases{
        {"missing template",
         [](PrintFolder &f) { QFile::remove(print::templateFilePath(f.path(), QStringLiteral("ss_sale_out.json"))); },
         201, VP_NO_TEMPLATE, "报表文件不存在或丢失！"},
        {"empty template name",
         [](PrintFolder &f) { sql(f.path(), QStringLiteral("update PrintConfig set PrintFile='' where RecID=201")); },
         201, VP_NO_TEMPLATE, "报表文件不存在或丢失！"},
        {"server refuses the data",
         [](PrintFolder &f) { sql(f.path(), QStringLiteral("update PrintConfig set flag1=9 where RecID=201")); },
         201, VP_DATA_FAILED, "取打印数据失败"},
        {"no definition", [](PrintFolder &) {}, 4242, VP_NO_DEFINITION, "4242"},
        {"no connection", [](PrintFolder &) { printHost().connection = [] { return nullptr; }; }, 201,
         VP_BAD_ARGUMENT, "没有连接到服务器"},
    };
    bills->add(5, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Headless shown;
        PrintFolder f;
        f.connect([this] { return session.get(); });
        c.arrange(f);
        const PrintOutcome out = PrintReport(0, 1, QString(), c.reportNo);
        EXPECT_FALSE(out.done());
        EXPECT_EQ(out.result, PrintResult::Failed);
        EXPECT_EQ(out.libraryStatus, c.status);
        ASSERT_EQ(shown.shown.size(), 1);
        EXPECT_EQ(shown.shown[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(shown.shown[0].text, out.message);
        EXPECT_TRUE(out.message.contains(QString::fromUtf8(c.shownPart))) << out.message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(f.pdf()));
    }
}

TEST_P(PrintReportTest, AMissingOrForeignLibraryIsShownEveryTime)
{
    // No library in the program folder: the system's search path is never tried.
    QTemporaryDir empty;
    printHost().libraryFolder = empty.path();
    for (int i = 0; i < 2; ++i) {
        const PrintOutcome out = PrintReport(0, 1, QString(), 201);
        EXPECT_EQ(out.result, PrintResult::LibraryMissing);
        EXPECT_FALSE(out.done());
    }
    ASSERT_EQ(dialogs->shown.size(), 2);
    for (const Headless::Shown &m : dialogs->shown) {
        EXPECT_EQ(m.caption, QStringLiteral("提示"));
        EXPECT_EQ(m.text, QStringLiteral("调用打印文件失败！"));
    }

    // A library of that name without Print1 is loaded but never called.
    QTemporaryDir foreign;
    QString zlib;
    for (const QString &p : {QStringLiteral("/usr/lib/x86_64-linux-gnu/libz.so.1"), QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1"),
                             QStringLiteral("/usr/lib/aarch64-linux-gnu/libz.so.1")})
        if (QFileInfo::exists(p))
            zlib = p;
    if (zlib.isEmpty())
        GTEST_SKIP() << "no libz to stand in for a foreign library";
    ASSERT_TRUE(QFile::copy(zlib, QDir(foreign.path()).filePath(QStringLiteral("libVendrelPrint.so"))));
    printHost().libraryFolder = foreign.path();
    dialogs->shown.clear();
    const PrintOutcome out = PrintReport(0, 1, QString(), 201);
    EXPECT_EQ(out.result, PrintResult::EntryMissing);
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("调用打印文件失败！"));
    EXPECT_TRUE(bills->requests().isEmpty());
}

TEST_P(PrintReportTest, TheDesignerIsOpenedWithTheDataSetsAndNotPrinted)
{
    folder->texts.preview = true;
    // Headless the library cannot open its designer: it says so as a cancel, which is
    // not a failure to report, and nothing is printed.
    const PrintOutcome out = PrintReport(1, 0, QString(), 201);
    EXPECT_EQ(out.result, PrintResult::Cancelled);
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_EQ(bills->requests().size(), 2);
    EXPECT_FALSE(QFileInfo::exists(folder->pdf()));
}

VENDREL_LIVE_BACKENDS(PrintReportTest);
