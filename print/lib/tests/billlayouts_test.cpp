// SPDX-License-Identifier: GPL-3.0-or-later
// The delivered bill layouts of the purchase, sales and delivery reports printed to PDF from data
// sets shaped as the server answers them: the title and company line, the bill's header
// and the table's column header on every page, every row, the totals with the amount in
// capitals, the bill's remark and the sales terms.
#include "billdata.h"
#include "layoutprint.h"
#include "print/lib/printjob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::print;

namespace {

using Folder = test::DeliveredFolder;
using test::pdfText;

struct BillCase {
    int reportNo;
    const char *title;        // company name and the definition's title
    const char *header;       // a header field, on every page
    const char *columnHeader; // a caption of the table's header, on every page
    const char *total;        // the totals line
    const char *due;          // the amount due in figures, when the bill shows it so
    const char *capitals;     // the amount in capitals with its caption
    bool saleRemark;          // the sales terms under the bill
    std::vector<const char *> figures; // the line from the rows' amounts to what is due
};

// 45 rows: 2.5 × (1 + … + 45) = 2587.5; the sale bills' rows tax 0.25 × i and subsidy
// 0.5 (2846.25 − 823.25 − 22.50 = 2000.50); the purchase bills' rows tax 0.25 × i and
// rebate 0.1 × i (2846.25 − 103.50 = 2742.75 payable).
const BillCase kBills[] = {
    {100,
     "维德家电采购订单",
     "厂商名称：美的电器有限公司",
     "业务单价",
     "2846.25",
     "预计到货：2024-05-20",
     "订单金额（大写）：贰仟捌佰肆拾陆圆贰角伍分",
     false,
     {"金额：2587.50", "税额：258.75", "合同号码：HT-7"}},
    {101,
     "维德家电采购入库单",
     "单据编号：CR-0001",
     "规格型号",
     "2587.50",
     "应付金额：2742.75",
     "大写：贰仟柒佰肆拾贰圆柒角伍分",
     false,
     {"税额：258.75", "返利金额：103.50", "本次现结：500.00", "厂商签字："}},
    {102,
     "维德家电采购退货单",
     "单据类型：采购退货",
     "仓库",
     "2846.25",
     "应退金额：2742.75",
     "大写：贰仟柒佰肆拾贰圆柒角伍分",
     false,
     {"发票类别：增值税发票", "结算日期：2024-06-06", "审核人：李审核"}},
    {200,
     "维德家电销售订单",
     "单据编号：DD-0001",
     "商品名称",
     "2587.50",
     "",
     "订单金额（大写）：贰仟伍佰捌拾柒圆伍角",
     true,
     {}},
    {201,
     "维德家电销售出库单",
     "单据编号：XS-0001",
     "商品名称",
     "2587.50",
     "应收金额：2000.50",
     "大写：贰仟圆伍角",
     true,
     {"税额：258.75", "价税合计：2846.25", "优惠金额：823.25", "补贴：22.50"}},
    {202,
     "维德家电销售退货单",
     "单据编号：XT-0001",
     "商品名称",
     "2587.50",
     "应退金额：2000.50",
     "大写：贰仟圆伍角",
     true,
     {"税额：258.75", "价税合计：2846.25", "优惠金额：823.25", "补贴：22.50"}},
    {203,
     "维德家电对账单",
     "往来单位：商务局",
     "销售单号",
     "2587.50",
     "",
     "对账金额（大写）：贰仟伍佰捌拾柒圆伍角",
     true,
     {}},
    {300,
     "维德家电其它入库单",
     "出入库类型：盘盈入库",
     "规格型号",
     "2587.50",
     "引用单号：WX-8",
     "金额（大写）：贰仟伍佰捌拾柒圆伍角",
     false,
     {"仓管员：", "收货人：", "审核人：李审核"}},
    {301,
     "维德家电其它出库单",
     "单据编号：CK-0001",
     "单价",
     "1035.00",
     "单据类型：其它出库单",
     "金额（大写）：贰仟伍佰捌拾柒圆伍角",
     false,
     {"引用类型：维修登记", "领用人：", "业务员：赵业务"}},
    {302,
     "维德家电调拨单",
     "调出仓库：主仓",
     "引用单号",
     "1035.00",
     "调入仓库：门店仓",
     "",
     false,
     {"SQ-45", "调出仓签字：", "调入仓签字："}},
    {400,
     "维德家电收款单",
     "往来单位：张三家电",
     "本次结算",
     "2587.50",
     "实收款：2575.00",
     "大写：贰仟伍佰柒拾伍圆整",
     false,
     {"优惠金额：12.50", "结算账户：工行基本户", "支票号码：ZP-3", "交款人签字："}},
    {401,
     "维德家电付款单",
     "付款类型：应付款",
     "未结算金额",
     "2587.50",
     "实付款：2575.00",
     "大写：贰仟伍佰柒拾伍圆整",
     false,
     {"凭证号码：PZ-4", "结算项目：货款", "收款人签字："}},
    {504,
     "维德家电维修客户结算单",
     "客户名称：张三家电",
     "材料费用",
     "2587.50",
     "本次现结：2587.50",
     "大写：贰仟伍佰捌拾柒圆伍角",
     false,
     {"结算方式：现金", "结算单数：45", "WX-45", "1552.50", "客户签字："}},
    {602,
     "维德家电安装客户结算单",
     "联系电话：13900001111",
     "服务单号",
     "1035.00",
     "地址：杭州市西湖区文三路8号",
     "大写：贰仟伍佰捌拾柒圆伍角",
     false,
     {"发票号码：FP-9", "结算日期：2024-05-06", "制单人：王制单"}},
    {700,
     "维德家电送货单",
     "车牌号码：浙A12345",
     "商品名称",
     "1035.00",
     "物流代收：1580.00",
     "大写：壹仟伍佰捌拾圆整",
     true,
     {}},
    {701,
     "维德家电拉货单",
     "单据编号：LH-0001",
     "商品名称",
     "1035.00",
     "物流代收：1580.00",
     "大写：壹仟伍佰捌拾圆整",
     false,
     {}},
};

PrintArgs args(int reportNo)
{
    PrintArgs a;
    a.company = QStringLiteral("维德家电");
    a.phone = QStringLiteral("0571-1234567");
    a.zip = QStringLiteral("310000");
    a.address = QStringLiteral("杭州市");
    a.saleRemark = QStringLiteral("货物当面点清，过后概不负责");
    a.operatorId = 7;
    a.billId = 42;
    a.reportNo = reportNo;
    return a;
}

// Prints the report over its bill of rows rows into bill.pdf of the folder.
PrintOutcome printBill(const Folder &f, int reportNo, int rows)
{
    const std::optional<report::ReportData> data = test::billLayoutData(reportNo, rows);
    EXPECT_TRUE(data);
    return test::printDelivered(f, args(reportNo), data.value_or(report::ReportData{}));
}

} // namespace

TEST(BillLayouts, PrintOverTwoPagesWithHeadersTotalsAndTheAmountInCapitals)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    for (const BillCase &c : kBills) {
        SCOPED_TRACE(c.reportNo);
        Folder f;
        const PrintOutcome o = printBill(f, c.reportNo, 45);
        ASSERT_EQ(o.status, PrintStatus::Ok) << o.message.toStdString();
        const QString pdf = f.pdf();
        ASSERT_TRUE(QFileInfo::exists(pdf));
        const QString text = pdfText(pdf);
        const int pages = int(text.count(QChar(u'\f')));
        EXPECT_GE(pages, 2) << text.toStdString();
        EXPECT_EQ(text.count(QString::fromUtf8(c.title)), 1) << "the title heads the first page only";
        EXPECT_TRUE(text.contains(QStringLiteral("联系电话：0571-1234567传真：邮编：310000地址：杭州市")));
        EXPECT_EQ(text.count(QString::fromUtf8(c.header)), pages) << text.toStdString();
        EXPECT_EQ(text.count(QString::fromUtf8(c.columnHeader)), pages) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("商品1 ")));
        EXPECT_TRUE(text.contains(QStringLiteral("商品45")));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.total))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.due))) << text.toStdString();
        for (const char *figure : c.figures)
            EXPECT_TRUE(text.contains(QString::fromUtf8(figure))) << figure << '\n' << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.capitals))) << text.toStdString();
        // A settlement batch has no remark of its own.
        if (c.reportNo != 504 && c.reportNo != 602)
            EXPECT_TRUE(text.contains(QStringLiteral("备注：周末送达")));
        EXPECT_TRUE(text.contains(QStringLiteral("制单人：王制单")));
        EXPECT_EQ(text.contains(QStringLiteral("货物当面点清，过后概不负责")), c.saleRemark);
        EXPECT_TRUE(text.contains(QStringLiteral("第%1页 共%1页").arg(pages)));
    }
}

// A bill without rows still prints: the sums of no rows are zero, never a stop.
TEST(BillLayouts, ABillWithoutRowsStillPrints)
{
    for (const BillCase &c : kBills) {
        SCOPED_TRACE(c.reportNo);
        Folder f;
        const PrintOutcome o = printBill(f, c.reportNo, 0);
        EXPECT_EQ(o.status, PrintStatus::Ok) << o.message.toStdString();
    }
}

// The repair voucher a customer is handed for his machine: one framed form an order under
// the captions of the order's details, with the repair terms under it.
TEST(BillLayouts, TheRepairVoucherPrintsTheOrderUnderItsCaptions)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    Folder f;
    PrintArgs a = args(500);
    a.repairRemark = QStringLiteral("保修期内免费维修");
    const PrintOutcome o = test::printDelivered(f, a, test::billLayoutData(500, 1).value_or(report::ReportData{}));
    ASSERT_EQ(o.status, PrintStatus::Ok) << o.message.toStdString();
    const QString text = pdfText(f.pdf());
    for (const char *part : {"维德家电维修凭证",
                             "单据编号：WX-1",
                             "登记时间：2024-05-06 09:30",
                             "维修方式：上门",
                             "客户名称：客户1",
                             "维修类别：保内",
                             "预约时间：2024-05-07 14:00",
                             "地址：杭州市西湖区文三路8号",
                             "机器品牌：美的",
                             "机器型号：KFR-35",
                             "序列号1：SN-A1",
                             "机器外观：外壳完好",
                             "购买日期：2023-08-01",
                             "报称故障：不制冷",
                             "附件：遥控器",
                             "备注：周末上门",
                             "技术员：孙师傅",
                             "制单人：王制单",
                             "客户签字：",
                             "保修期内免费维修"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << '\n' << text.toStdString();
}
