// SPDX-License-Identifier: GPL-3.0-or-later
// The delivered layouts of the service, engineering, warranty and contract prints printed
// to PDF from data sets shaped as the server answers them: each under its form's
// captions with its rows and sums, the signatures and the service terms; the prints of
// several orders put each order on a page of its own under its own header.
#include "layoutprint.h"
#include "print/lib/printjob.h"
#include "servicedata.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::print;

namespace {

const char *const kRepairTerms = "保修期内免费维修";
const char *const kInstallTerms = "安装后七日内免费调试";

// The report printed over its data, `rows` rows in its rows' data set, in a program
// folder of its own; the PDF's text page by page.
QStringList printedPages(int reportNo, int rows, QString *failure)
{
    const test::DeliveredFolder folder;
    PrintArgs a;
    a.company = QStringLiteral("维德家电");
    a.phone = QStringLiteral("0571-1234567");
    a.repairRemark = QString::fromUtf8(kRepairTerms);
    a.installRemark = QString::fromUtf8(kInstallTerms);
    a.operatorId = 7;
    a.reportNo = reportNo;
    const PrintOutcome o = test::printDelivered(
        folder, a,
        test::serviceLayoutData(reportNo, test::serviceLayoutRowsSet(reportNo), rows).value_or(report::ReportData{}));
    if (o.status != PrintStatus::Ok) {
        *failure = o.message;
        return {};
    }
    QStringList pages = test::pdfText(folder.pdf()).split(QChar(u'\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

using test::canReadPdf;

struct SheetCase {
    int reportNo;
    int rows;
    std::vector<const char *> parts; // each somewhere on the print
};

// The door-step sheets carry the customer, his phones and address, the machine with its
// serial numbers, the reported fault or the work, the appointment, the accessories, the
// lines (to fill in, or a work order's own) and the place for the customer's signature.
const SheetCase kSheets[] = {
    {502,
     2,
     {"维德家电维修派工单",
      "派工单号：PG-1",
      "派工时间：2024-05-06 09:30",
      "服务单号：WX-1",
      "客户名称：客户1",
      "联系人：张三",
      "联系电话：0571-88886666",
      "手机号码：13900001111",
      "预约时间：2024-05-07 14:00",
      "地址：杭州市西湖区文三路8号",
      "机器品牌：美的",
      "机器型号：KFR-35",
      "序列号1：SN-A1",
      "序列号2：SN-B1",
      "维修方式：上门",
      "机器外观：外壳完好",
      "附件：遥控器",
      "报称故障：不制冷",
      "技术员：孙师傅,李师傅",
      "派工人：王派工",
      "备注：带梯子",
      "检测故障：压缩机不启动",
      "维修措施：",
      "服务项目",
      "现服务费",
      "服务2",
      "50.00",
      "使用配件",
      "配件2",
      "7.50",
      "服务项目/使用配件",
      "结算方式",
      "完工时间：",
      "技术员签字：",
      "客户签字：",
      kRepairTerms}},
    {600,
     2,
     {"维德家电安装派工单", "派工单号：PG-1", "客户名称：客户1", "手机号码：13900001111", "预约时间：2024-05-07 14:00",
      "机器类别：空调", "序列号1：SN-A1", "安装方式：新装", "安装内容：挂机安装", "附件：遥控器", "服务1", "配件1",
      "服务项目/使用配件", "客户签字：", kInstallTerms}},
    {901,
     2,
     {"维德家电工程派工单", "派工单号：PG-1", "工程单号：WX-1", "工程名称：工程1", "合同号：HT-7",
      "签订日期：2024-05-01", "客户名称：客户1", "地址：杭州市西湖区文三路8号", "技术员：孙师傅,李师傅", "服务项目",
      "现服务费", "服务2", "50.00", "使用配件", "配件2", "M-2", "7.50", "客户签字："}},
    {505,
     1,
     {"维德家电维修保修卡", "单据编号：WX-1", "客户名称：客户1", "联系电话：13900001111", "机器品牌：美的",
      "序列号1：SN-A1", "购买日期：2023-08-01", "报称故障：不制冷", "检测故障：温控器损坏", "维修措施：更换温控器",
      "技术员：孙师傅", "完工时间：2024-05-08 11:00", "合计应收：100.00", "客户签字：", kRepairTerms}},
    // Two records of 10 and 20 settled: 30.
    {903,
     2,
     {"维德家电工程客户结算单", "客户名称：张三家电", "结算单数：2", "服务单号", "工程名称", "已结算费用", "GC-2",
      "工程2", "40.00", "30.00", "本次现结：30.00", "大写：叁拾圆整", "客户签字："}},
    // Rows of 11 and 22 with tax: 33, less the discount 5: 28.
    {900,
     2,
     {"维德家电工程合同单", "单据编号：GC-0001", "合同号：HT-7", "签订日期：2024-05-01", "客户名称：张三家电",
      "客户编号：K5", "客户联系人：张经理", "价税合计", "商品2", "KF-2", "33.00", "优惠金额：5.00", "合同金额：28.00",
      "预收款：100.00", "合同金额（大写）：贰拾捌圆整", "备注：周末施工", "客户签字："}},
    // Rows of 10 and 20 at 8 and 16: 24.
    {1100,
     2,
     {"维德家电合同草稿", "合同编号：WB-2024-7", "合同类型：维修合同", "生效日期：2024-06-01", "代表：张三", "服务次数",
      "商品2", "SN-A2", "免服务费", "30.00", "24.00", "费用合计：24.00", "现结金额：50.00",
      "费用合计（大写）：贰拾肆圆整", "条款内容：乙方每季度上门保养一次。", "甲方（客户）签字：", "乙方签字："}},
};

TEST(ServiceLayouts, EachPrintsUnderItsCaptionsWithItsLinesSumsAndSignatures)
{
    if (!canReadPdf())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    for (const SheetCase &c : kSheets) {
        SCOPED_TRACE(c.reportNo);
        QString failure;
        const QString text = printedPages(c.reportNo, c.rows, &failure).join(u'\f');
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        for (const char *part : c.parts)
            EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << '\n' << text.toStdString();
    }
}

struct BatchCase {
    int reportNo;
    const char *title;
    const char *header; // %1 the order's number: its own header on its page
    const char *signature;
    bool lines;   // the work orders' own service and goods lines
    bool written; // the blank lines a technician writes in
};

// Three orders printed together: three pages, each with the title, its order's own
// header and the customer's signature, and no other order's header. The work orders
// carry their own lines: order i its i service lines and parts with their sums, no
// other order's, and on a repair or installation sheet the blank lines after them.
const BatchCase kBatches[] = {
    {503, "维德家电维修派工单(批量)", "派工单号：PG-%1", "客户签字：", true, true},
    {601, "维德家电安装派工单(批量)", "派工单号：PG-%1", "客户签字：", true, true},
    {902, "维德家电工程派工单(批量)", "工程名称：工程%1", "客户签字：", true, false},
    {501, "维德家电维修凭证(批量)", "序列号1：SN-A%1", "客户签字：", false, false},
};

TEST(ServiceLayouts, PrintsOfSeveralOrdersPutEachOnAPageUnderItsOwnHeader)
{
    if (!canReadPdf())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    for (const BatchCase &c : kBatches) {
        SCOPED_TRACE(c.reportNo);
        QString failure;
        const QStringList pages = printedPages(c.reportNo, 3, &failure);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        ASSERT_EQ(pages.size(), 3) << pages.join(u'\f').toStdString();
        for (int p = 0; p < 3; ++p) {
            SCOPED_TRACE(p + 1);
            EXPECT_TRUE(pages[p].contains(QString::fromUtf8(c.title))) << pages[p].toStdString();
            EXPECT_TRUE(pages[p].contains(QString::fromUtf8(c.signature))) << pages[p].toStdString();
            for (int order = 1; order <= 3; ++order)
                EXPECT_EQ(pages[p].contains(QString::fromUtf8(c.header).arg(order)), order == p + 1)
                    << order << '\n'
                    << pages[p].toStdString();
            EXPECT_EQ(pages[p].contains(QStringLiteral("服务项目/使用配件")), c.written) << pages[p].toStdString();
            if (!c.lines)
                continue;
            for (int order = 1; order <= 3; ++order)
                for (const QString &line : {QStringLiteral("服务%1-").arg(order), QStringLiteral("配件%1-").arg(order)})
                    EXPECT_EQ(pages[p].contains(line), order == p + 1) << line.toStdString() << '\n'
                                                                       << pages[p].toStdString();
            for (int line = 1; line <= p + 1; ++line)
                for (const QString &own : {QStringLiteral("服务%1-%2").arg(p + 1).arg(line),
                                           QStringLiteral("配件%1-%2").arg(p + 1).arg(line)})
                    EXPECT_TRUE(pages[p].contains(own)) << own.toStdString() << '\n' << pages[p].toStdString();
            // The sums of its own lines: 25.00 a service, parts of 2.50 × 1 … n.
            const int n = p + 1;
            for (const QString &sum :
                 {QStringLiteral("%1.00").arg(25 * n), QString::number(2.5 * n * (n + 1) / 2, 'f', 2)})
                EXPECT_TRUE(pages[p].contains(sum)) << sum.toStdString() << '\n' << pages[p].toStdString();
        }
    }
}

// A work order without lines and a contract without rows still print: the sums of no rows
// are zero, never a stop.
TEST(ServiceLayouts, APrintWithoutLinesStillPrints)
{
    for (int reportNo : {502, 600, 901, 903, 900, 1100}) {
        SCOPED_TRACE(reportNo);
        QString failure;
        printedPages(reportNo, 0, &failure);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
}

} // namespace
