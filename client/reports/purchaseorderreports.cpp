// SPDX-License-Identifier: GPL-3.0-or-later
// 采购订单汇总表 and 采购订单明细表 (menu 统计报表 → 采购业务报表) and their drill-down
// TForm_RE_PP_Order_Detail2: the purchase order lines with what was ordered, what has
// arrived and what is still due (RE_AllReport family 0: 2 per goods, 3 line by line;
// server/queries/trade_reports_purchase_orders.cpp). The summary drills down by goods
// (b.goodsid) into the lines under its own condition; the navigation page opens the
// drill-down for its due orders with a caption and a condition of its own. A line opens
// its order view-only in TForm_PP_Order_Edit1; in the drill-down a line past its expected
// arrival with goods still due is red.
#include "client/common/clock.h"
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"

namespace vendrel::client::reports {

namespace {

using frames::Column;

const QString kDrillDown = QStringLiteral("TForm_RE_PP_Order_Detail2");

// The filters in the order their fragments join the condition; the lines' own form
// names the goods g.
QVector<ReportFilter> filters(bool lines)
{
    ReportFilter code = goodsCode(QStringLiteral("CheckBox4"));
    if (lines)
        code.fragment.replace(QStringLiteral("f.tablecode"), QStringLiteral("g.tablecode"));
    return {billDate(),
            auditDate(),
            partnerName(QStringLiteral("CheckBox3"), QStringLiteral("厂商名称：")),
            code,
            department(QStringLiteral("CheckBox5")),
            salesman(QStringLiteral("CheckBox6"), QStringLiteral(" and a.salesmanid="))};
}

QVector<Column> goodsAndFigures()
{
    return {{.field = "by_goodsno", .title = "编号", .width = 100},
            {.field = "by_goodsname", .title = "名称", .width = 120},
            {.field = "by_goodsmodal", .title = "规格型号", .width = 100},
            {.field = "by_goodsunit", .title = "单位", .width = 40},
            summed("by_qty", "订货量", 60),
            summed("by_goodsamount", "订货金额", 80),
            summed("by_referqty", "到货量", 60),
            summed("by_referamount", "到货金额", 80),
            summed("by_notqty", "未到量", 60),
            summed("by_notamount", "未到金额", 80),
            {.field = "by_referrate", .title = "到货比率", .width = 70, .display = frames::Display::Number}};
}

QVector<Column> lineColumns(bool expected)
{
    QVector<Column> c = {{.field = "by_billdate", .title = "制单日期", .width = 75},
                         {.field = "by_billcode", .title = "单据编号", .width = 125},
                         {.field = "by_provider", .title = "厂商名称", .width = 100},
                         {.field = "by_department", .title = "业务部门", .width = 80},
                         {.field = "by_salesman", .title = "业务员", .width = 80},
                         {.field = "by_op", .title = "制单人", .width = 80}};
    if (expected)
        c << Column{.field = "by_revdate", .title = "预计到货", .width = 75, .display = frames::Display::Date};
    return c + goodsAndFigures();
}

const SourceBill kOrder = {.otherwise = QStringLiteral("TForm_PP_Order_Edit1"),
                           .idField = QStringLiteral("by_orderid")};

// A line expected before today with goods still due.
bool overdue(const RowSet &rows, int row)
{
    const QVariant expected = rows.value(row, u"by_revdate");
    if (expected.isNull() || expected.toString().isEmpty())
        return false;
    return expected.toDate() < workstationToday() && rows.value(row, u"by_notqty").toDouble() > 0;
}

const ReportRegistrar orderTotal({.formClass = QStringLiteral("TForm_RE_PP_Order_Total"),
                                  .caption = QStringLiteral("采购订单汇总表"),
                                  .family = 0,
                                  .number = 2,
                                  .filters = filters(false),
                                  .columns = goodsAndFigures(),
                                  .exportRight = QStringLiteral("2500503"),
                                  .drill = {.formClass = kDrillDown,
                                            .caption = QStringLiteral("采购订单明细表"),
                                            .fragments = {QStringLiteral(" and b.goodsid=")},
                                            .keyField = QStringLiteral("by_goodsid")}});

const ReportRegistrar orderDetail({.formClass = QStringLiteral("TForm_RE_PP_Order_Detail1"),
                                   .caption = QStringLiteral("采购订单明细表"),
                                   .family = 0,
                                   .number = 3,
                                   .filters = filters(true),
                                   .columns = lineColumns(false),
                                   .exportRight = QStringLiteral("2500603"),
                                   .source = kOrder});

const ReportRegistrar orderLines({.formClass = kDrillDown,
                                  .caption = QStringLiteral("采购订单明细表"),
                                  .family = 0,
                                  .number = 3,
                                  .columns = lineColumns(true),
                                  .source = kOrder,
                                  .modal = true,
                                  .reachedFrom = QStringLiteral("TForm_RE_PP_Order_Total"),
                                  .redText = overdue});

} // namespace

} // namespace vendrel::client::reports
