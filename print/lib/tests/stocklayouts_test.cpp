// SPDX-License-Identifier: GPL-3.0-or-later
// The delivered layouts of the stocktaking, conversion, adjustment, waste, shortage and
// requisition bills and of the rebate bill printed to PDF from data sets shaped as the
// server answers them: the bill's header under its entry form's captions and the table's
// column header on every page, every row, the totals of the rows and the amount in
// capitals; a bill whose cost columns the operator may not see prints no price.
#include "billdata.h"
#include "layoutprint.h"
#include "print/lib/printjob.h"
#include "stockbilldata.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::print;

namespace {

// Prints the report over its data into a program folder of its own (print.mdb, the
// delivered templates as the working copies); the PDF's text, empty when nothing printed.
QString printed(int reportNo, const report::ReportData &data, PrintOutcome *outcome)
{
    const test::DeliveredFolder folder;
    PrintArgs a;
    a.company = QStringLiteral("维德家电");
    a.phone = QStringLiteral("0571-1234567");
    a.operatorId = 7;
    a.billId = 42;
    a.reportNo = reportNo;
    *outcome = test::printDelivered(folder, a, data);
    return test::pdfText(folder.pdf());
}

struct StockCase {
    int reportNo;
    const char *title;                 // company name and the definition's title
    const char *header;                // a header field, on every page
    const char *columnHeader;          // a caption of the table's header, on every page
    const char *capitals;              // the rows' sum in capitals with its caption; none without prices
    std::vector<const char *> figures; // header fields, the rows' totals, a signature
};

// 45 rows: quantities 1 + … + 45 = 1035, at 2.5 the amounts 2587.50; a count's rows one
// more counted than booked (45 over, 112.50 at 2.5), an adjustment's 0.25 × i less.
const StockCase kStockBills[] = {
    {303,
     "维德家电盘点单",
     "盘点仓库：主仓",
     "实盘数量",
     "盈亏金额（大写）：壹佰壹拾贰圆伍角",
     {"单据类型：盘点良品", "帐面数量", "盈亏数量", "A区", "1035.00", "1080.00", "45.00", "112.50", "盘点人："}},
    {304,
     "维德家电拆卸单",
     "产品名称：套机",
     "仓库",
     "金额（大写）：贰仟伍佰捌拾柒圆伍角",
     {"产品编号：T001", "规格型号：KFR-72", "数量：1.00", "单价：112.50", "配件仓", "1035.00", "2587.50"}},
    {305,
     "维德家电组装单",
     "单据类型：组装单",
     "规格型号",
     "金额（大写）：贰仟伍佰捌拾柒圆伍角",
     {"仓库名称：主仓", "金额：112.50", "1035.00", "2587.50", "仓管员："}},
    {306,
     "维德家电翻新单",
     "良品仓库：主仓",
     "单价",
     "金额（大写）：贰仟伍佰捌拾柒圆伍角",
     {"废品仓库：废品仓", "单据类型：翻新单", "1035.00", "2587.50", "良品仓签字：", "废品仓签字："}},
    {307,
     "维德家电报废单",
     "废品仓库：废品仓",
     "金额",
     "金额（大写）：贰仟伍佰捌拾柒圆伍角",
     {"单据编号：BF-0001", "1035.00", "2587.50"}},
    {308,
     "维德家电库存调整单",
     "调价比率：0.9000",
     "调后单价",
     "盈亏金额（大写）：负贰佰伍拾捌圆柒角伍分",
     {"调前单价", "2.25", "1035.00", "-258.75", "经手人："}},
    {309,
     "维德家电废品处理单",
     "厂商名称：美的电器有限公司",
     "规格型号",
     "金额（大写）：贰仟伍佰捌拾柒圆伍角",
     {"废品仓库：废品仓", "1035.00", "2587.50", "厂商签字："}},
    {310,
     "维德家电缺货单",
     "单据类型：维修缺件",
     "数量",
     nullptr,
     {"单据编号：QJ-0001", "业务部门：仓储部", "1035.00", "申请人："}},
    {311,
     "维德家电领料单",
     "入库仓库：员工仓",
     "引用单号",
     nullptr,
     {"出库仓库：主仓", "单据类型：领良品", "单据编号：LL-20240506-0001", "WX-20240506-0045", "1035.00", "领用人：",
      "仓管员："}},
};

} // namespace

TEST(StockLayouts, PrintOverTwoPagesUnderTheFormsCaptionsWithTheRowsTotals)
{
    if (!test::canReadPdf())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    for (const StockCase &c : kStockBills) {
        SCOPED_TRACE(c.reportNo);
        PrintOutcome o;
        const QString text = printed(c.reportNo, test::stockBillLayoutData(c.reportNo, 45).value(), &o);
        ASSERT_EQ(o.status, PrintStatus::Ok) << o.message.toStdString();
        const int pages = int(text.count(QChar(u'\f')));
        EXPECT_GE(pages, 2) << text.toStdString();
        EXPECT_EQ(text.count(QString::fromUtf8(c.title)), 1) << "the title heads the first page only";
        EXPECT_EQ(text.count(QString::fromUtf8(c.header)), pages) << text.toStdString();
        EXPECT_GE(text.count(QString::fromUtf8(c.columnHeader)), pages) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("商品1 ")));
        EXPECT_TRUE(text.contains(QStringLiteral("商品45")));
        EXPECT_TRUE(text.contains(QStringLiteral("G045")));
        for (const char *figure : c.figures)
            EXPECT_TRUE(text.contains(QString::fromUtf8(figure))) << figure << '\n' << text.toStdString();
        if (c.capitals)
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.capitals))) << text.toStdString();
        else
            EXPECT_FALSE(text.contains(QStringLiteral("大写"))) << "a bill without prices has no amount in words";
        EXPECT_TRUE(text.contains(QStringLiteral("备注：周末送达")));
        EXPECT_TRUE(text.contains(QStringLiteral("制单人：王制单")));
        EXPECT_TRUE(text.contains(QStringLiteral("审核人：李审核")));
        EXPECT_TRUE(text.contains(QStringLiteral("第%1页 共%1页").arg(pages)));
        EXPECT_FALSE(text.contains(QStringLiteral("by_"))) << "no raw field names";
    }
}

namespace {

// The data of a bill with the cost columns withheld, as an operator under the cost
// restriction receives them: the other stock-in and stock-out bills' rows without their
// price and amount.
report::ReportData withheld(int reportNo)
{
    if (std::optional<report::ReportData> d = test::stockBillLayoutData(reportNo, 45, true))
        return *d;
    report::ReportData d = test::billLayoutData(reportNo, 45).value();
    RowPacket rows = *d.find(report::dataSetName(2));
    for (const char *cost : {"price", "goodsamount"}) {
        const int at = rows.fieldIndex(QString::fromLatin1(cost));
        for (QVector<QVariant> &r : rows.rows)
            r[at] = QVariant();
    }
    d.set(report::dataSetName(2), rows);
    return d;
}

} // namespace

// An operator under the cost restriction receives the rows' cost columns empty: his bill
// prints the quantities and their totals but no price, no total of a price and no amount
// in capitals (a sum of nothing is no amount of 0.00, nor 零圆整).
TEST(StockLayouts, ABillOfWithheldCostsPrintsNoPrice)
{
    if (!test::canReadPdf())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QRegularExpression zero(QStringLiteral("(^|\\s)0\\.00(\\s|$)"), QRegularExpression::MultilineOption);
    const struct {
        int reportNo;
        const char *capitals;
    } cases[] = {{300, "金额（大写）："}, {301, "金额（大写）："},    {303, "盈亏金额（大写）："},
                 {304, "金额（大写）："}, {305, "金额（大写）："},    {306, "金额（大写）："},
                 {307, "金额（大写）："}, {308, "盈亏金额（大写）："}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reportNo);
        PrintOutcome o;
        const QString text = printed(c.reportNo, withheld(c.reportNo), &o);
        ASSERT_EQ(o.status, PrintStatus::Ok) << o.message.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("商品45")));
        EXPECT_TRUE(text.contains(QStringLiteral("1035.00"))) << "the quantities still sum";
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.capitals))) << text.toStdString();
        for (const char *price : {"2.50", "112.50", "2587.50", "-258.75", "圆"})
            EXPECT_FALSE(text.contains(QString::fromUtf8(price))) << price << '\n' << text.toStdString();
        EXPECT_FALSE(text.contains(zero)) << text.toStdString();
    }
}

// A bill without rows still prints, withheld or not: the sums of no rows stop nothing.
TEST(StockLayouts, ABillWithoutRowsStillPrints)
{
    for (const StockCase &c : kStockBills)
        for (bool withheld : {false, true}) {
            SCOPED_TRACE(c.reportNo);
            PrintOutcome o;
            printed(c.reportNo, test::stockBillLayoutData(c.reportNo, 0, withheld).value(), &o);
            EXPECT_EQ(o.status, PrintStatus::Ok) << o.message.toStdString();
        }
}

// The rebate bill is its header alone: the partner, the amount owed and the part settled
// now, the amount in capitals, the remark and the signatures, on one page.
TEST(StockLayouts, TheRebateBillPrintsItsAmountInCapitals)
{
    if (!test::canReadPdf())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    PrintOutcome o;
    const QString text = printed(804, test::stockBillLayoutData(804, 1).value(), &o);
    ASSERT_EQ(o.status, PrintStatus::Ok) << o.message.toStdString();
    EXPECT_EQ(text.count(QChar(u'\f')), 1);
    for (const char *part : {"维德家电返利单", "单据编号：FL-0001", "制单日期：2024-05-06", "单据类型：采购入库返利",
                             "往来单位：美的电器有限公司", "单据状态：已审核", "结算方式：转账", "发票类别：增值税发票",
                             "发票号码：FP-9", "业务员：赵业务", "返利金额：1580.00", "现结金额：500.00",
                             "大写：壹仟伍佰捌拾圆整", "备注：周末送达", "制单人：王制单", "往来单位签字："})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << '\n' << text.toStdString();
}
