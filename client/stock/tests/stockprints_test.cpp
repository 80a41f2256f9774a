// SPDX-License-Identifier: GPL-3.0-or-later
// The stocktaking, conversion, cost adjustment, waste, shortage and requisition bills
// printed from their lists' 打印 on their delivered layouts, from the server's own print
// data on both backends: the header under the entry form's captions and the column header
// on every page of a bill of many rows, its rows, their totals and the amount in capitals;
// an operator who may not see costs prints no price.
#include "client/service/steps/tests/printfolder.h"
#include "client/stock/tests/stockforms.h"

#include <QDate>
#include <QRegularExpression>

using namespace vendrel;
using namespace stockforms;

namespace {

// Stores stock bills of 45 rows straight in the database, prints them through their list windows
// and checks the text read back from the printout. SetUp() makes the stores, the supplier and the
// goods and keeps their keys in the fixture; the builders turn those keys into bills through
// bill(), and printFromList() takes a bill's key to its printed text. The totals the tests expect
// follow from the row formulas in the builders, so a change to kRows or to a formula changes the
// expected figures too.
constexpr int kRows = 45; // quantities 1 + … + 45 = 1035; at 2.5 the amounts 2587.50

class StockPrints : public StockFormTest {
protected:
    void SetUp() override
    {
        StockFormTest::SetUp();
        // A skip or a fatal failure in the base's SetUp() returns from that function only, so
        // without this check the inserts below would go on with a half-made environment.
        if (IsSkipped() || HasFatalFailure())
            return;
        main = store("主仓", 0);
        waste = store("废品仓", 1);
        provider =
            server->insert("insert into aa_company (name, provider) values ('美的电器有限公司', 1)", {}, "companyid");
        head = server->insert("insert into aa_goods (tablecode, name, goodsmodal, dismounting) values "
                              "('T001', '套机', 'KFR-72', 1)",
                              {}, "goodsid");
        // items[i - 1] is the goods of row i. The last name, 商品45, can prove that the last row was
        // printed because it is no part of another name, while 商品4 would also be found in 商品40.
        for (int i = 1; i <= kRows; ++i)
            items << server->insert("insert into aa_goods (tablecode, name, goodsmodal) values (?, ?, 'KF-35')",
                                    {QStringLiteral("G%1").arg(i), QStringLiteral("商品%1").arg(i)}, "goodsid");
    }

    // A bill's header (audited, made by the administrator, remark 周末送达) and a row per
    // goods: rows names the row's columns after the bill's key and the goods, values(i)
    // gives their values.
    qint64 bill(const QString &table, const QString &key, const QString &columns, const QVariantList &values,
                const QString &rows, const std::function<QVariantList(int)> &rowValues)
    {
        QStringList marks;
        // Four marks more than the caller's values, for the date, remark, state and operator that
        // come first: three values, as in count(), give seven marks.
        for (int i = 0; i < values.size() + 4; ++i)
            marks << QStringLiteral("?");
        const qint64 id =
            server->insert(QStringLiteral("insert into %1 (billdate, remark, billstate, opid, %2) values (%3)")
                               .arg(table, columns, marks.join(QStringLiteral(", "))),
                           QVariantList{QDate(2024, 5, 6), QStringLiteral("周末送达"), 1, 1} + values, key);
        // The number of row columns is taken from the commas, so rows must be a plain
        // comma-separated list: "qty, price, goodsamount" has two commas, hence three columns, and
        // five marks with the bill's key and the goods. rowValues must return as many values.
        const int n = int(rows.count(u',')) + 1;
        QStringList rowMarks;
        for (int i = 0; i < n + 2; ++i)
            rowMarks << QStringLiteral("?");
        for (int i = 1; i <= kRows; ++i)
            server->exec(QStringLiteral("insert into %1detail (%2, goodsid, %3) values (%4)")
                             .arg(table, key, rows, rowMarks.join(QStringLiteral(", "))),
                         QVariantList{id, items[i - 1]} + rowValues(i));
        return id;
    }
    // Row 45 is 45 at 2.5 = 112.5. The three values stand in the order qty, price, goodsamount,
    // which the callers' column lists must keep.
    static QVariantList priced(int i) { return {i, 2.5, 2.5 * i}; }

    // Each row counts one piece more than the books hold, so the totals are 1035 booked, 1035 + 45
    // = 1080 counted, 45 over and 45 × 2.5 = 112.50 in money.
    qint64 count()
    {
        return bill("st_bal", "balid", "billcode, billtype, storeid", {"PD-0001", 0, main},
                    "accqty, qty, plqty, price, plamount", [](int i) {
                        return QVariantList{i, i + 1, 1, 2.5, 2.5};
                    });
    }
    // A price of 2.5 at 0.9 becomes 2.25, a loss of 0.25 a piece; over 1035 pieces that is
    // -258.75, which lets the test see the 负 in front of an amount in capitals.
    qint64 adjustment()
    {
        return bill("st_adjust", "adjustid", "billcode, disc", {"TJ-0001", 0.9},
                    "accqty, oldprice, disc, newprice, plamount", [](int i) {
                        return QVariantList{i, 2.5, 0.9, 2.25, -0.25 * i};
                    });
    }
    qint64 writeOff()
    {
        return bill("st_wastemanage", "wastemanageid", "billcode, providerid, storeid, totalamount",
                    {"HX-0001", provider, waste, 2587.5}, "qty, price, goodsamount", priced);
    }
    // Both types keep the good store as outstoreid and the waste store as instoreid; the type
    // alone decides between 报废单 on report 307 and 翻新单 on report 306.
    qint64 recondition(int billType, const char *code)
    {
        return bill("st_disrecondition", "disreconditionid", "billcode, billtype, outstoreid, instoreid",
                    {code, billType, main, waste}, "qty, price, goodsamount", priced);
    }
    // The header's 112.5 is also the amount of row 45, so the test looks for it together with its
    // caption, 单价：112.50.
    qint64 conversion(int billType, const char *code)
    {
        return bill("st_discombin", "discombinid", "billcode, billtype, storeid, goodsid, qty, price, goodsamount",
                    {code, billType, main, head, 1, 112.5, 112.5}, "storeid, qty, price, goodsamount", [this](int i) {
                        return QVariantList{main, i, 2.5, 2.5 * i};
                    });
    }
    qint64 shortage()
    {
        return bill("st_shortstock", "shortstockid", "billcode, billtype", {"QJ-0001", 3}, "qty",
                    [](int i) { return QVariantList{i}; });
    }
    // The rows do carry a price and an amount, so a print without 2.50 shows that the layout
    // leaves them out, not that there was nothing to print.
    qint64 requisition()
    {
        const qint64 staff = store("员工仓", 0);
        return bill("st_draw", "drawid", "billcode, billtype, outstoreid, instoreid", {"LY-0001", 0, main, staff},
                    "qty, price, goodsamount", priced);
    }

    // Prints the bill of the list's rows whose key is id through the list's 打印: the
    // printed text.
    QString printFromList(const char *listClass, const char *key, qint64 id, int report)
    {
        steptest::PrintFolder printer(session.get(), 2, report);
        auto list = openList(QString::fromLatin1(listClass));
        EXPECT_TRUE(list);
        // A plain return, as the ASSERT macros work only in functions that return void; the caller
        // then gets an empty text and its own checks fail as well.
        if (!list)
            return {};
        // Besides finding the bill, locate() makes its row the current one. That matters where a
        // list holds several bills, as the scrap and refurbishing bills share one.
        EXPECT_TRUE(list->rows().locate(QString::fromLatin1(key), id)) << listClass;
        trigger(list.get(), "print");
        // The colons around the key keep bill 1 from being taken for bill 11.
        EXPECT_TRUE(printer.requests().join(u' ').contains(QStringLiteral(":%1:").arg(id)))
            << printer.requests().join(u' ').toStdString() << h.texts().join('|').toStdString();
        return printer.text();
    }

    qint64 main = 0, waste = 0, provider = 0, head = 0;
    QVector<qint64> items;
};

} // namespace

TEST_P(StockPrints, EachBillPrintsFromItsListOnItsLayout)
{
    if (!steptest::PrintFolder::canReadText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // The initialiser inserts the bills in the order written, so all of them are stored before the
    // first one is printed.
    const struct {
        const char *list, *key;
        int report;
        qint64 id;
        const char *code, *header, *columnHeader;
        std::vector<const char *> figures; // the rows' totals, the amount in capitals, a caption
    } cases[] = {
        {"TForm_ST_Bal_Query1",
         "balid",
         303,
         count(),
         "PD-0001",
         "盘点仓库：主仓",
         "实盘数量",
         {"1035.00", "1080.00", "45.00", "112.50", "盈亏金额（大写）：壹佰壹拾贰圆伍角", "单据类型：盘点良品"}},
        {"TForm_ST_Adjust_Query1",
         "adjustid",
         308,
         adjustment(),
         "TJ-0001",
         "调价比率：0.9000",
         "调后单价",
         {"1035.00", "-258.75", "盈亏金额（大写）：负贰佰伍拾捌圆柒角伍分"}},
        {"TForm_ST_Wastemanage_Query1",
         "wastemanageid",
         309,
         writeOff(),
         "HX-0001",
         "厂商名称：美的电器有限公司",
         "规格型号",
         {"1035.00", "2587.50", "金额（大写）：贰仟伍佰捌拾柒圆伍角", "废品仓库：废品仓"}},
        {"TForm_ST_Disrecondition_Query1",
         "disreconditionid",
         307,
         recondition(0, "BF-0001"),
         "BF-0001",
         "良品仓库：主仓",
         "单价",
         {"1035.00", "2587.50", "金额（大写）：贰仟伍佰捌拾柒圆伍角", "单据类型：报废单"}},
        {"TForm_ST_Disrecondition_Query1",
         "disreconditionid",
         306,
         recondition(1, "FX-0001"),
         "FX-0001",
         "废品仓库：废品仓",
         "金额",
         {"2587.50", "单据类型：翻新单"}},
        {"TForm_ST_Discombin_Query1",
         "discombinid",
         304,
         conversion(0, "CX-0001"),
         "CX-0001",
         "产品名称：套机",
         "仓库",
         {"1035.00", "2587.50", "金额（大写）：贰仟伍佰捌拾柒圆伍角", "单价：112.50", "产品编号：T001"}},
        {"TForm_ST_Discombin_Query1",
         "discombinid",
         305,
         conversion(1, "ZZ-0001"),
         "ZZ-0001",
         "单据类型：组装单",
         "规格型号",
         {"2587.50", "仓库名称：主仓"}},
        {"TForm_ST_Shortstock_Query1",
         "shortstockid",
         310,
         shortage(),
         "QJ-0001",
         "单据类型：维修缺件",
         "数量",
         {"1035.00"}},
        {"TForm_ST_Draw_Query1",
         "drawid",
         311,
         requisition(),
         "LY-0001",
         "入库仓库：员工仓",
         "引用单号",
         {"1035.00", "出库仓库：主仓", "单据类型：领良品"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        const QString text = printFromList(c.list, c.key, c.id, c.report);
        // pdftotext ends each page with a form feed, so their number is the number of pages.
        const int pages = int(text.count(QChar(u'\f')));
        // With a single page, the checks for a header on every page would prove nothing about the
        // pages that follow.
        EXPECT_GE(pages, 2) << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("单据编号：") + QString::fromUtf8(c.code)), pages) << text.toStdString();
        EXPECT_EQ(text.count(QString::fromUtf8(c.header)), pages) << text.toStdString();
        // Only a lower bound, as the word may also stand outside the column header: 金额 is part of
        // 金额（大写） too.
        EXPECT_GE(text.count(QString::fromUtf8(c.columnHeader)), pages) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("商品45"))) << text.toStdString();
        for (const char *figure : c.figures)
            EXPECT_TRUE(text.contains(QString::fromUtf8(figure))) << figure << '\n' << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("备注：周末送达")));
        EXPECT_FALSE(text.contains(QStringLiteral("by_"))) << "no raw field names";
        // The text 2.50 is also the end of 22.50 and 112.50, so a printed amount column would be
        // noticed as well as a price column.
        if (c.report == 310 || c.report == 311)
            EXPECT_FALSE(text.contains(QStringLiteral("2.50"))) << "a bill without prices prints none";
    }
}

// An operator under the cost restriction (2702602) prints a scrap bill and an other
// stock-out bill from their lists: the quantities and their total, no cost, no sum of one
// and no amount in capitals.
TEST_P(StockPrints, AnOperatorWhoMayNotSeeCostsPrintsNoPrice)
{
    if (!steptest::PrintFolder::canReadText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const qint64 scrap = recondition(0, "BF-0001");
    const qint64 out = bill("st_inout", "inoutid", "billcode, billtype", {"CK-0001", 1},
                            "storeid, qty, price, goodsamount", [this](int i) {
                                return QVariantList{main, i, 2.5, 2.5 * i};
                            });
    // The bills above are already stored with opid 1; from here on the lists are opened and
    // printed under this operator's rights.
    loginOperator({"2201402", "2201406", "2200602", "2200606", "2702602"}, QStringLiteral("库管"));
    const struct {
        const char *list, *key;
        qint64 id;
        int report;
    } cases[] = {{"TForm_ST_Disrecondition_Query1", "disreconditionid", scrap, 307},
                 {"TForm_ST_Inout_Query1", "inoutid", out, 301}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        const QString text = printFromList(c.list, c.key, c.id, c.report);
        EXPECT_TRUE(text.contains(QStringLiteral("商品45"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("1035.00"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("金额（大写）："))) << text.toStdString();
        // 2587.50 needs its own entry, as it does not contain 2.50; 圆 stands in any whole amount
        // in capitals, such as 贰仟伍佰捌拾柒圆伍角.
        for (const char *price : {"2.50", "2587.50", "圆"})
            EXPECT_FALSE(text.contains(QString::fromUtf8(price))) << price << '\n' << text.toStdString();
        // A hidden cost must be blank, not zero. The space or line end asked for on both sides
        // keeps quantities such as 10.00 from matching, and the multiline option lets ^ and $
        // match at each line.
        EXPECT_FALSE(text.contains(
            QRegularExpression(QStringLiteral("(^|\\s)0\\.00(\\s|$)"), QRegularExpression::MultilineOption)))
            << text.toStdString();
    }
}

VENDREL_LIVE_BACKENDS(StockPrints);
