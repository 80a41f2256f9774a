// SPDX-License-Identifier: GPL-3.0-or-later
// The purchase, sales and delivery bills printed on their delivered layouts from the server's own
// print data on both backends: every column a layout names is one the server answers,
// the rows run over two pages under a repeated column header, and the amount due comes
// out in capitals.
#include "client/common/messages.h"
#include "client/print/printreport.h"
#include "client/service/steps/tests/printfolder.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "printfixture.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <ostream>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::testing;

namespace {

// The count also has to fill more than one page, which the page checks rely on. The 2587.5 written
// out in header inserts and the expected capitals follow from it, so a new count means changing
// those too.
constexpr int kRows = 45; // 2.5 × (1 + … + 45) = 2587.5

// Holds the master data and one builder per kind of bill. A builder inserts a header and kRows
// rows directly with SQL and returns the header's id, which PrintReport() takes as billId. The
// builders use the ids stored by SetUp(), so they work only after it.
class BillPrints : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        // A skip or fatal failure in the base SetUp() returns from that function only; without
        // this check the inserts below would still be tried.
        if (IsSkipped() || HasFatalFailure())
            return;
        customer = server->insert("insert into aa_company (name, customer) values ('张三家电', 1)", {},
                                  "companyid");
        provider =
            server->insert("insert into aa_company (name, provider) values ('美的电器有限公司', 1)", {}, "companyid");
        store = server->insert("insert into aa_store (name, typeflag) values ('主仓', 0)", {}, "storeid");
        for (int i = 1; i <= kRows; ++i)
            goods << server->insert("insert into aa_goods (tablecode, name, goodsmodal) values (?, ?, 'KF-35')",
                                    {QStringLiteral("G%1").arg(i), QStringLiteral("商品%1").arg(i)}, "goodsid");
    }

    // A header row and one detail row per goods: (id, goods, qty i, price 2.5, amount 2.5 i).
    qint64 bill(const QString &header, const QVariantList &values, const QString &key, const QString &rows)
    {
        // key names the id column whose value insert() hands back. The rows statement must take
        // its six values in exactly the order below: row 45, for example, gets qty 45 at 2.5,
        // amount 112.5.
        const qint64 id = server->insert(header, values, key);
        for (int i = 1; i <= kRows; ++i)
            server->exec(rows, {id, goods[i - 1], store, i, 2.5, 2.5 * i});
        return id;
    }
    qint64 order()
    {
        // The header is given no total, so the 2587.5 expected in capitals has to come from the
        // rows.
        return bill("insert into ss_order (billcode, billdate, customerid, linkman, remark, billstate, opid) "
                    "values ('DD-0001', ?, ?, '张三', '周末送达', 1, 1)",
                    {QDate(2024, 5, 6), customer}, "orderid",
                    "insert into ss_orderdetail (orderid, goodsid, storeid, qty, newprice, amount) "
                    "values (?, ?, ?, ?, ?, ?)");
    }
    // Wholesale (typeflag 1): the amount due is the bill's amount.
    qint64 sale(int billType, const QString &code)
    {
        // Both header amounts are fixed at 2587.5 and have to equal the sum of the rows that
        // bill() adds.
        return bill("insert into ss_sale (billcode, billdate, billtype, typeflag, customerid, linkman, remark, "
                    "billstate, factamount, totalamount, opid) values (?, ?, ?, 1, ?, '张三', '周末送达', 1, 2587.5, "
                    "2587.5, 1)",
                    {code, QDate(2024, 5, 6), billType, customer}, "saleid",
                    "insert into ss_saledetail (saleid, goodsid, storeid, qty, newprice, amount) "
                    "values (?, ?, ?, ?, ?, ?)");
    }
    // One reconciliation row per sale bill: kRows bills of their own.
    qint64 reconciliation()
    {
        const qint64 id = server->insert(
            "insert into ss_checkaccount (billcode, billdate, billtype, companyid, remark, billstate, totalamount, opid) "
            "values ('DZ-0001', ?, 1, ?, '周末送达', 1, 2587.5, 1)",
            {QDate(2024, 5, 6), customer}, "checkaccountid");
        // These sales get no goods rows; the amount stands on each sale's header and again on its
        // reconciliation row. Their codes, XS-R1 to XS-R45, stay apart from the XS-0001 that
        // sale() is given in the same test.
        for (int i = 1; i <= kRows; ++i) {
            const qint64 saleId = server->insert(
                "insert into ss_sale (billcode, billdate, billtype, typeflag, customerid, billstate, factamount, "
                "totalamount, opid) values (?, ?, 0, 0, ?, 1, ?, ?, 1)",
                {QStringLiteral("XS-R%1").arg(i), QDate(2024, 5, 6), customer, 2.5 * i, 2.5 * i}, "saleid");
            server->exec("insert into ss_checkaccountdetail (checkaccountid, saleid, amount) values (?, ?, ?)",
                         {id, saleId, 2.5 * i});
        }
        return id;
    }
    qint64 delivery(int billType, const QString &code)
    {
        // The capitals of a delivery bill show replaceamount, 1580, and not a sum of the rows,
        // which have a quantity but no price.
        const qint64 id = server->insert(
            "insert into ex_express (billcode, billdate, billtype, billstate, customerid, linkman, remark, "
            "replaceamount, opid) values (?, ?, ?, 0, ?, '张三', '周末送达', 1580, 1)",
            {code, QDate(2024, 5, 6), billType, customer}, "expressid");
        for (int i = 1; i <= kRows; ++i)
            server->exec("insert into ex_expressdetail (expressid, goodsid, storeid, qty, outinflag) values (?, ?, ?, ?, 1)",
                         {id, goods[i - 1], store, i});
        return id;
    }

    // Purchase rows carry their amount with tax as well (the order's capitals are its sum).
    qint64 purchaseOrder()
    {
        const qint64 id = bill("insert into pp_order (billcode, billdate, providerid, remark, billstate, opid) "
                               "values ('CD-0001', ?, ?, '周末送达', 1, 1)",
                               {QDate(2024, 5, 6), provider}, "orderid",
                               "insert into pp_orderdetail (orderid, goodsid, storeid, qty, newprice, amount) "
                               "values (?, ?, ?, ?, ?, ?)");
        server->exec("update pp_orderdetail set goodsamount = amount where orderid = ?", {id});
        return id;
    }
    qint64 purchase(int billType, const QString &code)
    {
        const qint64 id = bill("insert into pp_purchase (billcode, billdate, billtype, providerid, remark, billstate, "
                               "totalamount, opid) values (?, ?, ?, ?, '周末送达', 1, 2587.5, 1)",
                               {code, QDate(2024, 5, 6), billType, provider}, "purchaseid",
                               "insert into pp_purchasedetail (purchaseid, goodsid, storeid, qty, newprice, amount) "
                               "values (?, ?, ?, ?, ?, ?)");
        server->exec("update pp_purchasedetail set goodsamount = amount where purchaseid = ?", {id});
        return id;
    }

    // An other stock-in (0) or stock-out (1) bill at cost 2.5.
    qint64 inout(int billType, const QString &code)
    {
        // The cost goes into price and goodsamount, where the sales rows use newprice and amount;
        // the order of the six values is the same.
        return bill("insert into st_inout (billcode, billdate, billtype, remark, billstate, opid) "
                    "values (?, ?, ?, '周末送达', 1, 1)",
                    {code, QDate(2024, 5, 6), billType}, "inoutid",
                    "insert into st_inoutdetail (inoutid, goodsid, storeid, qty, price, goodsamount) "
                    "values (?, ?, ?, ?, ?, ?)");
    }
    // A transfer from the main store into a second one: qty i of each goods.
    qint64 transfer()
    {
        // The test looks for this name as the receiving store. bill() does not fit the rows,
        // because both stores stand on the header and a row has neither store nor price.
        const qint64 to = server->insert("insert into aa_store (name, typeflag) values ('门店仓', 0)", {}, "storeid");
        const qint64 id = server->insert("insert into st_allot (billcode, billdate, outstoreid, instoreid, remark, "
                                         "billstate, opid) values ('DB-0001', ?, ?, ?, '周末送达', 1, 1)",
                                         {QDate(2024, 5, 6), store, to}, "allotid");
        for (int i = 1; i <= kRows; ++i)
            server->exec("insert into st_allotdetail (allotid, goodsid, qty) values (?, ?, ?)", {id, goods[i - 1], i});
        return id;
    }
    // A receipt (0) or payment (1) settling 2.5 i of each of kRows open items of 10 i.
    qint64 cash(int billType, const QString &code)
    {
        // A receipt fills the aramount pair and names the customer, a payment the apamount pair
        // and the provider; the other pair is 0.
        const qint64 id = server->insert(
            "insert into ac_cash (billcode, billdate, billtype, chargetype, companyid, aramount, factaramount, "
            "apamount, factapamount, remark, billstate, opid) values (?, ?, ?, ?, ?, ?, ?, ?, ?, '周末送达', 1, 1)",
            {code, QDate(2024, 5, 6), billType, billType == 0 ? 0 : 3, billType == 0 ? customer : provider,
             billType == 0 ? 2587.5 : 0, billType == 0 ? 2587.5 : 0, billType == 0 ? 0 : 2587.5,
             billType == 0 ? 0 : 2587.5},
            "cashid");
        for (int i = 1; i <= kRows; ++i) {
            // Each item is settled only in part, so the items' total and the settled total differ:
            // item 4 is open for 40 and settled for 10, and over all rows 10350 stands against
            // 2587.5. Capitals taken from the items' totals would therefore fail the test.
            const qint64 item = server->insert(
                "insert into ac_counteract (companyid, billtype, chargetype, billcode, billdate, totalamount, "
                "billstate, opid) values (?, ?, ?, ?, ?, ?, 1, 1)",
                {billType == 0 ? customer : provider, billType == 0 ? 1 : 21, billType == 0 ? 0 : 3,
                 QStringLiteral("%1-%2").arg(billType == 0 ? "XS" : "CR").arg(i), QDate(2024, 5, 1), 10.0 * i},
                "counteractid");
            server->exec("insert into ac_cashdetail (cashid, counteractid, amount) values (?, ?, ?)",
                         {id, item, 2.5 * i});
        }
        return id;
    }

    qint64 customer = 0, provider = 0, store = 0;
    QVector<qint64> goods;
};

} // namespace

TEST_P(BillPrints, EachBillPrintsOnItsLayoutFromTheServersData)
{
    // Checked first, because building the case table below already inserts every bill.
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // code and columnHeader are counted per page, so columnHeader must be a text that a page
    // carries just once. capitals and partner need to occur only somewhere: a transfer has no
    // amount and gives 合计 instead, and the stock-in and stock-out bills give their bill type in
    // place of a partner.
    const struct {
        int kind, report;
        qint64 id;
        const char *code, *columnHeader, *capitals, *partner;
    } cases[] = {
        {0, 100, purchaseOrder(), "CD-0001", "业务单价", "订单金额（大写）：贰仟伍佰捌拾柒圆伍角",
         "厂商名称：美的电器有限公司"},
        {0, 101, purchase(0, QStringLiteral("CR-0001")), "CR-0001", "业务单价", "大写：贰仟伍佰捌拾柒圆伍角",
         "厂商名称：美的电器有限公司"},
        {0, 102, purchase(1, QStringLiteral("CT-0001")), "CT-0001", "业务单价", "大写：贰仟伍佰捌拾柒圆伍角",
         "厂商名称：美的电器有限公司"},
        {1, 200, order(), "DD-0001", "商品名称", "订单金额（大写）：贰仟伍佰捌拾柒圆伍角", "张三家电"},
        {1, 201, sale(0, QStringLiteral("XS-0001")), "XS-0001", "商品名称", "大写：贰仟伍佰捌拾柒圆伍角", "张三家电"},
        {1, 202, sale(1, QStringLiteral("XT-0001")), "XT-0001", "商品名称", "大写：贰仟伍佰捌拾柒圆伍角", "张三家电"},
        {1, 203, reconciliation(), "DZ-0001", "销售单号", "对账金额（大写）：贰仟伍佰捌拾柒圆伍角", "张三家电"},
        {2, 300, inout(0, QStringLiteral("RK-0001")), "RK-0001", "规格型号", "金额（大写）：贰仟伍佰捌拾柒圆伍角",
         "单据类型：其它入库单"},
        {2, 301, inout(1, QStringLiteral("CK-0001")), "CK-0001", "规格型号", "金额（大写）：贰仟伍佰捌拾柒圆伍角",
         "单据类型：其它出库单"},
        {2, 302, transfer(), "DB-0001", "规格型号", "合计", "调入仓库：门店仓"},
        {3, 400, cash(0, QStringLiteral("SK-0001")), "SK-0001", "本次结算", "大写：贰仟伍佰捌拾柒圆伍角",
         "往来单位：张三家电"},
        {3, 401, cash(1, QStringLiteral("FK-0001")), "FK-0001", "本次结算", "大写：贰仟伍佰捌拾柒圆伍角",
         "往来单位：美的电器有限公司"},
        {6, 700, delivery(0, QStringLiteral("SH-0001")), "SH-0001", "商品名称", "大写：壹仟伍佰捌拾圆整", "张三家电"},
        {6, 701, delivery(1, QStringLiteral("LH-0001")), "LH-0001", "商品名称", "大写：壹仟伍佰捌拾圆整", "张三家电"},
    };
    Headless h;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        steptest::PrintFolder printer(session.get(), c.kind, c.report);
        const PrintOutcome o = PrintReport(0, int(c.id), QString(), c.report);
        // A failed print leaves no text to check and ends the test here; the checks below only
        // record a failure and let the next report run.
        ASSERT_TRUE(o.done()) << o.message.toStdString() << h.texts().join('|').toStdString();
        const QString text = pdfText(printer.pdf());
        // pdftotext ends every page with a form feed, the last one too, so the form feeds count
        // the pages.
        const int pages = int(text.count(QChar(u'\f')));
        EXPECT_GE(pages, 2) << text.toStdString();
        // Equal counts catch a header missing from a page as well as one printed twice: with 2
        // pages the labelled bill code must occur exactly twice.
        EXPECT_EQ(text.count(QStringLiteral("单据编号：") + QString::fromUtf8(c.code)), pages) << text.toStdString();
        EXPECT_EQ(text.count(QString::fromUtf8(c.columnHeader)), pages) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.partner))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.capitals))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("备注：周末送达")));
    }
}

namespace {

// What a print could leave behind in the program: widgets, top-level windows and files
// open in the print folder (print.mdb, the templates, the output).
struct PrintHeld {
    int widgets = 0, topLevels = 0, folderFiles = 0;
    bool operator==(const PrintHeld &) const = default;
};

// GoogleTest prints the compared values through this operator when EXPECT_EQ fails; without it the
// message would show raw bytes.
std::ostream &operator<<(std::ostream &os, const PrintHeld &h)
{
    return os << "widgets " << h.widgets << ", top-level " << h.topLevels << ", files open in the print folder "
              << h.folderFiles;
}

PrintHeld printHeld()
{
    // Widgets given to deleteLater() would still be counted. processEvents() may leave their
    // deletion pending when no event loop runs, so the DeferredDelete events are sent explicitly.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PrintHeld h;
    h.widgets = int(QApplication::allWidgets().size());
    h.topLevels = int(QApplication::topLevelWidgets().size());
    // The links in /proc/self/fd hold resolved paths, hence the canonical folder. The closing
    // slash keeps a neighbour such as /tmp/print2 from counting for /tmp/print.
    const QString folder = QFileInfo(printDataFolder()).canonicalFilePath() + QLatin1Char('/');
    // QDir::System also lists links whose target is gone, so a file deleted while still open is
    // counted. Where /proc does not exist, the count stays 0.
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System))
        h.folderFiles += fd.symLinkTarget().startsWith(folder);
    return h;
}

} // namespace

// A clerk prints the same bill twenty times over a day: every print is done, and the
// program holds after the last what it held after the first.
TEST_P(BillPrints, PrintedAllDayABillLeavesNothingOpen)
{
    const qint64 id = sale(0, QStringLiteral("XS-0001"));
    Headless h;
    steptest::PrintFolder printer(session.get(), 1, 201);
    PrintHeld first;
    for (int round = 0; round < 20; ++round) {
        const PrintOutcome o = PrintReport(0, int(id), QString(), 201);
        ASSERT_TRUE(o.done()) << "round " << round << ": " << o.message.toStdString();
        // The measure is taken after the first print and not before it, because the print library
        // is loaded once and then stays loaded.
        if (round == 0)
            first = printHeld();
    }
    // A single widget or file left behind by each print would show as 19 more than after the
    // first.
    EXPECT_EQ(printHeld(), first);
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
}

// A TEST_P suite runs nothing until it is instantiated with parameters; here those are the
// backends, so both tests run on each.
VENDREL_LIVE_BACKENDS(BillPrints);
