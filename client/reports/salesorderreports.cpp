// SPDX-License-Identifier: GPL-3.0-or-later
// 销售订单汇总表 and 销售订单明细表 (menu 统计报表 → 销售业务报表) and their drill-down
// TForm_RE_SS_Order_Detail2: the sales order lines with what was ordered, what has been
// sold and what is still open (RE_AllReport family 1: 2 per goods, 3 line by line;
// server/queries/trade_reports_sales_orders.cpp). The summary drills down by goods
// (b.goodsid) into the lines under its own condition; the navigation page opens the
// drill-down for its due orders (到/过期销售订单明细) and, with 确认提醒 shown, for the
// lines whose purchased goods came in (销售订货到货明细, report 25), each with a caption
// and a condition of its own. A line opens its order view-only in TForm_SS_Order_Edit1;
// in the drill-down a line past its delivery date with goods still open is red. A line
// that came in on two receipts shows on each receipt's row, and the footer counts its
// figures once (by_orderdetailid).
//
// 确认提醒 confirms the current line's arrival at once (no question): AA_Update1 sets
// awoke=1 on the receipt lines that quote the row's purchase order line (orderdetailid)
// and logs it under the receipt (purchaseid); on success the list loads again, so the
// line leaves a list that asks for t.awoke=0. The lines are named by their quote kind as
// well as by the quoted line, so that a return quoting a receipt row of the same id is
// not taken along.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"
#include "client/session/appsrvdisp.h"

namespace vendrel::client::reports {

namespace {

using frames::Column;

const QString kDrillDown = QStringLiteral("TForm_RE_SS_Order_Detail2");
const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kConfirmLog = QStringLiteral("【确认提醒】采购单");

// The filters in the order their fragments join the condition; the lines' own form
// names the goods g.
QVector<ReportFilter> filters(bool lines)
{
    ReportFilter code = goodsCode(QStringLiteral("CheckBox4"));
    if (lines)
        code.fragment.replace(QStringLiteral("f.tablecode"), QStringLiteral("g.tablecode"));
    return {billDate(),
            auditDate(),
            partnerName(QStringLiteral("CheckBox3"), QStringLiteral("客户名称：")),
            code,
            department(QStringLiteral("CheckBox5")),
            salesman(QStringLiteral("CheckBox6"), QStringLiteral(" and a.salesmanid="))};
}

// The figures of an order line; in a list of lines they add up once per order line
// (by_orderdetailid), as 销售订货到货明细 shows a line on each receipt row that took it.
QVector<Column> goodsAndFigures(bool lines = false)
{
    QVector<Column> out{
        {.field = "by_goodsno", .title = "编号", .width = 100},
        {.field = "by_goodsname", .title = "名称", .width = 120},
        {.field = "by_goodsmodal", .title = "规格型号", .width = 100},
        {.field = "by_goodsunit", .title = "单位", .width = 40},
        summed("by_qty", "订货量", 60),
        summed("by_goodsamount", "订货金额", 80),
        summed("by_referqty", "已售量", 60),
        summed("by_referamount", "已售金额", 80),
        summed("by_notqty", "未售量", 60),
        summed("by_notamount", "未售金额", 80),
        {.field = "by_referrate", .title = "已售比率", .width = 70, .display = frames::Display::Number}};
    if (lines)
        for (Column &c : out)
            if (c.footer == FooterKind::Sum)
                c.footerOncePer = QStringLiteral("by_orderdetailid");
    return out;
}

QVector<Column> lineColumns()
{
    return QVector<Column>{{.field = "by_billdate", .title = "制单日期", .width = 75, .display = frames::Display::Date},
                           {.field = "by_billcode", .title = "单据编号", .width = 125},
                           {.field = "by_customer", .title = "客户名称", .width = 100},
                           {.field = "by_linkman", .title = "联系人", .width = 70},
                           {.field = "by_phone", .title = "联系电话", .width = 90},
                           {.field = "by_adr", .title = "地址", .width = 150},
                           {.field = "by_shop", .title = "购买商场", .width = 90},
                           {.field = "by_department", .title = "业务部门", .width = 80},
                           {.field = "by_salesman", .title = "业务员", .width = 80},
                           {.field = "by_op", .title = "制单人", .width = 80}} +
           goodsAndFigures(true);
}

const SourceBill kOrder = {.otherwise = QStringLiteral("TForm_SS_Order_Edit1"),
                           .idField = QStringLiteral("by_orderid")};

// A line to be delivered before today with goods still open.
bool overdue(const RowSet &rows, int row)
{
    const QVariant delivery = rows.value(row, u"by_revdate");
    if (delivery.isNull() || delivery.toString().isEmpty())
        return false;
    return delivery.toDate() < workstationToday() && rows.value(row, u"by_notqty").toDouble() > 0;
}

// 确认提醒 of the current line: true when the server took it.
bool confirmArrival(ReportWindow &w)
{
    const qint64 orderLine = w.rows().fieldValue(QStringLiteral("orderdetailid")).toLongLong();
    const qint64 receipt = w.rows().fieldValue(QStringLiteral("purchaseid")).toLongLong();
    const QString lines = QStringLiteral("referbilltype=1 and referbillid=%1").arg(orderLine);
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
        QVariant in = requestOf({QStringLiteral("pp_purchasedetail"), QStringLiteral("awoke=1"), lines, QString(),
                                 lines, 1, 2, clientContext().currentStaffId(), receipt, kConfirmLog, QString()});
        return disp.AA_Update1(in, result);
    });
    return frames::reportWrite(&w, a, kSaveFailed);
}

const ReportRegistrar orderTotal({.formClass = QStringLiteral("TForm_RE_SS_Order_Total"),
                                  .caption = QStringLiteral("销售订单汇总表"),
                                  .family = 1,
                                  .number = 2,
                                  .filters = filters(false),
                                  .columns = goodsAndFigures(),
                                  .exportRight = QStringLiteral("2501703"),
                                  .drill = {.formClass = kDrillDown,
                                            .caption = QStringLiteral("销售订单明细表"),
                                            .fragments = {QStringLiteral(" and b.goodsid=")},
                                            .keyField = QStringLiteral("by_goodsid")}});

const ReportRegistrar orderDetail({.formClass = QStringLiteral("TForm_RE_SS_Order_Detail1"),
                                   .caption = QStringLiteral("销售订单明细表"),
                                   .family = 1,
                                   .number = 3,
                                   .filters = filters(true),
                                   .columns = lineColumns(),
                                   .exportRight = QStringLiteral("2501803"),
                                   .source = kOrder});

const ReportRegistrar orderLines({.formClass = kDrillDown,
                                  .caption = QStringLiteral("销售订单明细表"),
                                  .family = 1,
                                  .number = 3,
                                  .columns = lineColumns(),
                                  .source = kOrder,
                                  .modal = true,
                                  .reachedFrom = QStringLiteral("TForm_RE_SS_Order_Total"),
                                  .redText = overdue,
                                  .rowCommand = {.name = QStringLiteral("confirmReminder"),
                                                 .button = QStringLiteral("SpeedButton3"),
                                                 .caption = QStringLiteral("确认提醒"),
                                                 .argument = QStringLiteral("confirmButton"),
                                                 .number = 25,
                                                 .run = confirmArrival}});

} // namespace

} // namespace vendrel::client::reports
