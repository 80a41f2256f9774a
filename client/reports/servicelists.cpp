// SPDX-License-Identifier: GPL-3.0-or-later
// 维修明细表, 维修明细表2 (menu 统计报表 → 维修业务报表), 安装明细表 and 安装明细表2 (→ 安装业务报表)
// and the modal lists 明细 that the repair and installation reports drill into: the
// orders row by row from the numbered queries 89 and 75 (one row per order: a the
// order, b customer, c shop, d maker, i brand, j machine type, k model) and 170 and 171
// (one row per work order of an order: c the work order). Every row opens its order
// read-only in the order viewer of its kind; a cancelled order is red.
//
// The server narrows the queries to the operator's data scope (his own orders under
// 2700202, else his departments' orders), whatever the list sends; the lists send only
// their filters. Both date filters compare the date part of the bill date, on opening
// and after 查询 alike, so that an order registered during the last day is listed.
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"

namespace vendrel::client::reports {

namespace {

using frames::Column;
using frames::Display;

// Reads cancelid from the row although no column shows it, so the queries have to keep returning
// it. A null converts to 0 and leaves the row in its normal colour; an id above 0 makes it red.
bool cancelled(const RowSet &rows, int row) { return rows.value(row, u"cancelid").toLongLong() > 0; }

// What the repair and the installation lists differ in.
struct OrderKind {
    // formOf() appends the list's number: 1 for the order list, 2 for the drill-down, 3 for the
    // work orders.
    const char *prefix; // of the form classes: "TForm_RE_RP_Detail"
    const char *listCaption, *workCaption;
    // orderQuery feeds both the order list and the drill-down, which therefore share
    // orderColumns(); workQuery feeds the work-order list with workColumns().
    int orderQuery, workQuery;
    const char *ended;    // the state term of the order list
    const char *category; // 维修类别, 安装类别
    QVector<ComboItem> categories;
    // modeBox is used by the order list only; the work-order list calls its box ComboBox1 for both
    // kinds. modeColumn is a column of the order and is put behind "a.".
    const char *mode, *modeBox, *modeColumn; // 维修方式, "BoxRepairmode", "repairmodeid"
    ComboQuery modes;
    // Needed next to key in technician(): repair and installation work orders sit in one table, so
    // an order id alone could match a work order of the other kind.
    int workKind; // of the work orders (aa_workdetail.billtype)
    // The order's id column, compared with referbillid of the work orders in technician().
    const char *key;
    SourceBill viewer;
    const char *exportRight;
    const char *drilledFrom;
    const char *advancedSearch;
    int endedPosition; // of 结束 in the advanced search's state box
};

// Shown on the order lists only; the drill-downs and the work-order lists set no note.
const QString kScopeNote = QStringLiteral("*登陆账户限制可操作部门，将影响此处结果。");

// Filled by position, so a member added to or moved within OrderKind must be added or moved in
// both constants. The address of this object also matters: the column builders recognise repairs
// by comparing with &kRepairs.
const OrderKind kRepairs = {"TForm_RE_RP_Detail",
                            "维修明细表",
                            "维修明细表2",
                            89,
                            170,
                            " a.billstate>3",
                            "维修类别",
                            {{"保外", 0}, {"保内", 1}, {"售前", 2}, {"免费", 3}},
                            "维修方式",
                            "BoxRepairmode",
                            "repairmodeid",
                            {.query = 69, .idField = QStringLiteral("repairmodeid")},
                            1,
                            "repairid",
                            {.otherwise = QStringLiteral("TForm_RP_Detail"),
                             .idField = QStringLiteral("repairid"),
                             .caption = QStringLiteral("维修明细"),
                             .kind = 13},
                            "2504103",
                            "TForm_RE_RP_Day",
                            "TForm_RP_GroupCondition",
                            4};
// The codes are not interchangeable with those of the repairs. 免费 is 2 here and 3 there, an ended
// order is above state 2 instead of 3, and 结束 stands at position 3 of the search's state box
// instead of 4.
const OrderKind kInstallations = {"TForm_RE_IS_Detail",
                                  "安装明细表",
                                  "安装明细表2",
                                  75,
                                  171,
                                  " a.billstate>2",
                                  "安装类别",
                                  {{"保外", 0}, {"保内", 1}, {"免费", 2}},
                                  "安装方式",
                                  "BoxInstallmode",
                                  "installmodeid",
                                  {.query = 17, .idField = QStringLiteral("installmodeid")},
                                  0,
                                  "installid",
                                  {.otherwise = QStringLiteral("TForm_IS_Detail"),
                                   .idField = QStringLiteral("installid"),
                                   .caption = QStringLiteral("安装明细"),
                                   .kind = 12},
                                  "2503503",
                                  "TForm_RE_IS_Day",
                                  "TForm_IS_GroupCondition",
                                  3};

// The date filter shared by the order list and the work-order list.
ReportFilter billDay(const char *check)
{
    // Style 23 turns the bill date into text of the form yyyy-mm-dd, which sorts as text just as
    // it does as a date; {from} and {to} must come in the same form. An order registered at 17:40
    // on the last day becomes that bare day and passes <=, whereas a comparison with the full time
    // would stop at its midnight. The filter starts ticked, so a list opens on a date range and
    // not on every order.
    return {.check = QString::fromLatin1(check),
            .caption = QStringLiteral("制单日期："),
            .kind = FilterKind::DateRange,
            .fragment = QStringLiteral(" and (convert(varchar,a.billdate,23)>='{from}' and "
                                       "convert(varchar,a.billdate,23)<='{to}')"),
            .control = QStringLiteral("DateTimePicker1"),
            .control2 = QStringLiteral("DateTimePicker2"),
            .ticked = true};
}

// The caller supplies the whole fragment, including its leading " and" and its parentheses,
// because the alias differs: a for the order, c for the work order.
ReportFilter text(const char *check, const char *caption, const char *edit, const char *fragment)
{
    return {.check = QString::fromLatin1(check),
            .caption = QString::fromUtf8(caption),
            .kind = FilterKind::Text,
            .fragment = QString::fromUtf8(fragment),
            .control = QString::fromLatin1(edit),
            .needsText = true};
}

// A name or its initials on a joined alias.
ReportFilter nameOf(const char *check, const char *caption, const char *edit, char alias)
{
    const QString a = QString(QLatin1Char(alias));
    // One arg() call fills every %1, and the % signs around {text} survive because arg() replaces
    // only a % followed by a digit. With alias 'b' the result is " and (b.name like '%{text}%' or
    // b.namecode like '%{text}%')". The parentheses are needed: without them the "or" would let
    // rows through that fail the other filters.
    return {.check = QString::fromLatin1(check),
            .caption = QString::fromUtf8(caption),
            .kind = FilterKind::Text,
            .fragment = QStringLiteral(" and (%1.name like '%{text}%' or %1.namecode like '%{text}%')").arg(a),
            .control = QString::fromLatin1(edit),
            .needsText = true};
}

// The choices come either from a query (list) or from fixed items; callers give one of them. {id}
// in the fragment takes the id of the chosen entry, read for a query from the column named by
// idField.
ReportFilter combo(const char *check, const char *caption, const char *box, const QString &fragment,
                   ComboQuery list = {}, QVector<ComboItem> items = {})
{
    return {.check = QString::fromLatin1(check),
            .caption = QString::fromUtf8(caption),
            .kind = FilterKind::Combo,
            .fragment = fragment,
            .control = QString::fromLatin1(box),
            .list = std::move(list),
            .items = std::move(items)};
}

// 维修类别, 安装类别: ticked, it needs a category (请选择维修类别！), as a ticked filter that
// added nothing would list every category.
ReportFilter categoryOf(const OrderKind &k, const char *check, const char *box)
{
    // The categories are fixed items, so the query argument is passed empty. With 保内 chosen the
    // term becomes " and (a.billtype=1)" for both kinds, while 免费 gives 3 for repairs and 2 for
    // installations.
    ReportFilter f = combo(check, k.category, box, QStringLiteral(" and (a.billtype={id})"), {}, k.categories);
    f.emptyMessage = QStringLiteral("请选择%1！").arg(QString::fromUtf8(k.category));
    return f;
}

// 制单人: ticked, it needs the operator who made the orders (请选择制单人！).
ReportFilter maker()
{
    // Two different tables go by the name a here: in the fragment it is the order, in .condition
    // it is the main table of the list query 35. The condition carries no leading " and", as
    // nothing stands before it in this declaration.
    ReportFilter f = combo("CheckBox4", "制单人", "ComboBox2", QStringLiteral(" and (a.opid={id})"),
                           {.query = 35,
                            .condition = QStringLiteral(" a.useflag=0 and a.loginflag=1"),
                            .idField = QStringLiteral("staffid")});
    f.emptyMessage = QStringLiteral("请选择制单人！");
    return f;
}

// Runs the same query 35 as the maker's box but asks for technician=1 instead of loginflag=1, so a
// technician needs no login to be offered here.
const ComboQuery kTechnicians = {
    .query = 35, .condition = QStringLiteral(" a.useflag=0 and a.technician=1"), .idField = QStringLiteral("staffid")};

// A technician on a work order of the order that is not cancelled.
ReportFilter technician(const OrderKind &k, const char *check, const char *box)
{
    // An exists test and not a join, so an order with several matching work orders or technicians
    // still gives one row. For repairs it reads x.billtype=1 and x.referbillid=a.repairid, for
    // installations x.billtype=0 and a.installid. The test is tied to the order (a): in the
    // work-order list, an order that qualifies through one work order shows its other work orders
    // too.
    return combo(check, "技术员", box,
                 QStringLiteral(" and exists(select 1 from aa_workdetail x left join aa_worktechnician y on "
                                "x.workdetailid=y.workdetailid where x.billstate<20 and x.billtype=%1 and "
                                "x.referbillid=a.%2 and y.technicianid={id})")
                     .arg(k.workKind)
                     .arg(QString::fromLatin1(k.key)),
                 kTechnicians);
}

// Also used for figures that are not amounts, such as 时限 and 业绩点. It declares no sum, and all the
// lists here switch the footer off.
Column money(const char *field, const char *title)
{
    return {.field = QString::fromLatin1(field),
            .title = QString::fromUtf8(title),
            .width = 80,
            .display = Display::Number};
}

// A column with no display of its own; dates, numbers and check marks have to state theirs through
// Column or money().
Column plain(const char *field, const char *title, int width = 90)
{
    return {.field = QString::fromLatin1(field), .title = QString::fromUtf8(title), .width = width};
}

// The columns of an order row (queries 89 and 75); repairs add the factory road, the
// quality check and the repeat flag.
QVector<Column> orderColumns(const OrderKind &k)
{
    // Compares addresses, not contents, so k must be the constant itself. A copy of kRepairs
    // passed by value would silently get the installation columns.
    const bool repair = &k == &kRepairs;
    QVector<Column> out = {plain("by_billstate", "单据状态", 60), plain("by_priority", "优先级", 60),
                           plain(repair ? "by_repairmode" : "by_installmode", k.mode, 70),
                           plain("by_workhours", "已处理时间", 80)};
    // Each repair-only block sits at the place where its columns belong on screen, so the list is
    // built in order and not extended at the end.
    if (repair)
        out << plain("by_backstate", "返厂状态", 80);
    out << plain("by_serviceplan", "服务进度", 80) << plain("serviceplanremark", "进度备注", 120)
        << plain("by_billtype", k.category, 60) << plain("billcode", "服务单号", 110)
        << plain("by_customer", "客户名称", 120) << plain("linkman", "联系人", 70) << plain("phone", "联系电话", 100)
        << plain("adr", "地址", 150) << plain("by_brand", "机器品牌") << plain("by_repairtype", "机器类别")
        << plain("by_repairmodal", "机器型号") << plain("sn1", "序列号1", 110) << plain("sn2", "序列号2", 110)
        << plain("face", "机器外观") << plain("affix", "附件");
    if (repair)
        out << plain("trouble", "报称故障", 120);
    out << plain("by_shop", "购买商场") << plain("shopno", "商场单号")
        << Column{.field = "buydate", .title = "购买日期", .width = 80, .display = Display::Date}
        << plain("buyinvoiceno", "发票号码")
        << Column{.field = "producedate", .title = "生产日期", .width = 80, .display = Display::Date}
        << Column{.field = "installdate", .title = "安装日期", .width = 80, .display = Display::Date}
        << plain("by_op", "制单人", 70)
        << Column{.field = "billdate", .title = "登记时间", .width = 130, .display = Display::DateTime}
        << Column{.field = "ordertime", .title = "预约时间", .width = 130, .display = Display::DateTime}
        << plain("myno", "自编号") << plain("by_department", "业务部门") << plain("by_salesman", "业务员", 70)
        << money("timelimit", "时限") << money("performancepoint", "业绩点") << plain("by_technician", "技术员")
        << plain("by_endemp", "完工审核人", 80)
        << Column{.field = "enddate", .title = "完工时间", .width = 130, .display = Display::DateTime};
    if (repair)
        out << plain("by_qc", "质检员", 70)
            << Column{.field = "qcdate", .title = "质检日期", .width = 80, .display = Display::Date}
            << plain("qcadvice", "质检建议", 120);
    // The field prefix tells who is charged: customer... fields are the 保外 side, provider...
    // fields the 保内 side. An order row carries both sets whatever its category is.
    out << money("customertotalamount", "保外应收") << money("customerserviceamount", "保外服务费")
        << money("customergoodsamount", "保外材料费") << money("customerotheramount", "保外其它费")
        << money("customerpayamount", "保外现结") << money("customerdiscamount", "保外优惠")
        << plain("by_invoice", "发票类别") << plain("invoiceno", "保外发票号码")
        << plain("by_chargetype", "保外结算方式")
        << Column{.field = "chargedate", .title = "保外结算日期", .width = 80, .display = Display::Date}
        << plain("by_provider", "厂商名称") << money("providertotalamount", "保内应收")
        << money("providerserviceamount", "保内服务费") << money("providergoodsamount", "保内材料费")
        << money("providerotheramount", "保内其它费") << money("providerroadsubsidyamount", "里程补贴")
        << money("providercarfareamount", "交通费") << money("providerinfoamount", "信息费");
    // 送修费 is an order figure of repairs only and goes with 返厂状态 above.
    if (repair)
        out << money("backamount", "送修费");
    out << money("othercostamount", "额外成本") << money("goodscostamount", "材料成本") << money("profitamount", "毛利")
        << plain("by_cancel", "取消原因") << plain("by_emp", "审核人", 70)
        << Column{.field = "empdate", .title = "审核时间", .width = 130, .display = Display::DateTime};
    if (repair)
        out << Column{.field = "repeatrepair", .title = "返修标志", .width = 60, .display = Display::Check};
    out << plain("remark", "备注", 150);
    return out;
}

// The columns of a work-order row (queries 170 and 171).
QVector<Column> workColumns(const OrderKind &k)
{
    // The same address test as in orderColumns(), with the same need for a reference to the
    // constant.
    const bool repair = &k == &kRepairs;
    // The number shown is by_billcode, titled 派工单号, while an order row shows billcode, titled
    // 服务单号. Swapping the two fields would label one number as the other.
    QVector<Column> out = {
        plain("by_billtype", k.category, 60),
        plain(repair ? "by_repairmode" : "by_installmode", k.mode, 70),
        plain("by_billcode", "派工单号", 110),
        {.field = "billdate", .title = "登记时间", .width = 130, .display = Display::DateTime},
        {.field = "ordertime", .title = "预约时间", .width = 130, .display = Display::DateTime},
        plain("by_customer", "客户名称", 120),
        plain("linkman", "联系人", 70),
        plain("phone", "联系电话", 100),
        plain("adr", "地址", 150),
        plain("by_brand", "机器品牌"),
        plain("by_repairtype", "机器类别"),
        plain("by_repairmodal", "机器型号"),
        plain("face", "机器外观"),
    };
    // Both branches read repairmeasure; only the title changes, 维修措施 for a repair and 施工日志 for an
    // installation. The field before it does differ: trouble against installcontent.
    if (repair)
        out << plain("trouble", "报称故障", 120) << plain("repairmeasure", "维修措施", 120);
    else
        out << plain("installcontent", "安装内容", 120) << plain("repairmeasure", "施工日志", 120);
    // remark and by_remark are two notes, 备注 and 工单备注. workOrderList() filters them separately, as
    // a.remark and c.remark.
    out << plain("by_op", "制单人", 70) << plain("by_technician", "技术员")
        << money("customergoodsamount", "保外材料费") << money("customerserviceamount", "保外服务费")
        << money("customerotheramount", "保外其他费") << money("customertotalamount", "保外应收")
        << money("customerpayamount", "保外现结") << money("customerdiscamount", "保外优惠")
        << plain("by_chargetype", "保外结算方式") << money("providergoodsamount", "保内材料费")
        << money("providerserviceamount", "保内服务费") << money("providerotheramount", "保内其他费")
        << money("providertotalamount", "保内应收") << money("goodscostamount", "材料成本")
        << money("profitamount", "毛利") << plain("remark", "备注", 150) << plain("by_remark", "工单备注", 150);
    if (repair)
        out << Column{.field = "repeatrepair", .title = "返修标志", .width = 60, .display = Display::Check};
    return out;
}

// With kRepairs and 3 this gives "TForm_RE_RP_Detail3". The names are how windows refer to each
// other, so the numbers are fixed to their lists.
QString formOf(const OrderKind &k, int n) { return QString::fromLatin1(k.prefix) + QString::number(n); }

// 维修明细表, 安装明细表: the ended and cancelled orders; 更多条件... searches the ended
// orders only (the search's state box is locked on 结束).
ReportDecl orderList(const OrderKind &k)
{
    // The base condition has no leading "and" while every filter fragment has one, so the base
    // must come first: " a.billstate>3" followed by " and (a.billtype=1)" for ended repairs under
    // 保内. The letters given to nameOf() are the aliases of the order query, so they have to follow
    // its joins. FixedBillState passes the position of 结束, not the state value in k.ended.
    return {.formClass = formOf(k, 1),
            .caption = QString::fromUtf8(k.listCaption),
            .baseCondition = QString::fromLatin1(k.ended),
            .filters = {billDay("CheckBox1"), categoryOf(k, "CheckBox6", "BoxBillType"),
                        nameOf("CheckBox7", "客户名称", "Edit1", 'b'),
                        text("CheckBox18", "联系人", "Edit4", " and (a.linkman like '%{text}%')"),
                        text("CheckBox19", "联系电话", "Edit5", " and (a.phone like '%{text}%')"),
                        nameOf("CheckBox15", "购买商场", "Edit9", 'c'), nameOf("CheckBox17", "厂商名称", "Edit10", 'd'),
                        combo("CheckBox5", k.mode, k.modeBox,
                              QStringLiteral(" and (a.%1={id})").arg(QString::fromLatin1(k.modeColumn)), k.modes),
                        nameOf("CheckBox12", "机器品牌", "Edit7", 'i'), nameOf("CheckBox13", "机器类别", "Edit8", 'j'),
                        nameOf("CheckBox9", "机器型号", "Edit3", 'k'),
                        combo("CheckBox11", "业务部门", "BoxDepartment", QStringLiteral(" and (a.departmentid={id})"),
                              {.query = 25, .idField = QStringLiteral("departmentid")}),
                        technician(k, "CheckBox22", "BoxTechnician")},
            .columns = orderColumns(k),
            .exportRight = QString::fromLatin1(k.exportRight),
            .source = k.viewer,
            .query = k.orderQuery,
            .redText = cancelled,
            .footer = false,
            .advancedSearch = QString::fromLatin1(k.advancedSearch),
            .advancedArgs = {{QStringLiteral("FixedBillState"), k.endedPosition}},
            .note = kScopeNote};
}

// 明细: the orders of a report's row, by the condition its opener sets; 导出 needs no right.
ReportDecl drillDownList(const OrderKind &k)
{
    // Declares no filters and no base condition, so what it lists depends entirely on the
    // condition handed over. It shares query and columns with orderList(); a column added for one
    // appears in the other.
    return {.formClass = formOf(k, 2),
            .caption = QStringLiteral("明细"),
            .columns = orderColumns(k),
            .source = k.viewer,
            .modal = true,
            .reachedFrom = QString::fromLatin1(k.drilledFrom),
            .query = k.orderQuery,
            .redText = cancelled,
            .footer = false};
}

// 维修明细表2, 安装明细表2: the work orders of the orders.
ReportDecl workOrderList(const OrderKind &k)
{
    // " 1=1" is always true and gives the filters something to attach their " and" to, even when
    // none is ticked. No state term is set, so work orders of orders still in progress are listed
    // too. Check box names do not carry over from orderList(): CheckBox6 is the category there and
    // the technician here, CheckBox5 the mode there and the contact here. The viewer opens the
    // order, so each row must hold repairid or installid besides the work order's number.
    return {.formClass = formOf(k, 3),
            .caption = QString::fromUtf8(k.workCaption),
            .baseCondition = QStringLiteral(" 1=1"),
            .filters = {billDay("CheckBox1"), nameOf("CheckBox7", "客户名称", "Edit1", 'b'),
                        text("CheckBox18", "备注", "Edit4", " and (a.remark like '%{text}%')"),
                        categoryOf(k, "CheckBox2", &k == &kRepairs ? "ComboBoxBoxBillType" : "BoxBillType"),
                        combo("CheckBox3", k.mode, "ComboBox1",
                              QStringLiteral(" and (a.%1={id})").arg(QString::fromLatin1(k.modeColumn)), k.modes),
                        technician(k, "CheckBox6", "ComboBox3"), maker(),
                        text("CheckBox5", "联系人", "Edit3", " and (a.linkman like '%{text}%')"),
                        text("CheckBox8", "工单备注", "Edit2", " and (c.remark like '%{text}%')"),
                        text("CheckBox9", "派工单号", "Edit5", " and (c.billcode like '%{text}%')")},
            .columns = workColumns(k),
            .exportRight = QString::fromLatin1(k.exportRight),
            .source = k.viewer,
            .query = k.workQuery,
            .redText = cancelled,
            .footer = false};
}

// These calls read kRepairs, kInstallations, kScopeNote and kTechnicians, which are initialised at
// run time in the order they are written; the registrars therefore have to stay below them.
const ReportRegistrar repairList(orderList(kRepairs));
const ReportRegistrar repairDrillDown(drillDownList(kRepairs));
const ReportRegistrar repairWorkOrders(workOrderList(kRepairs));
// The same three builders as for the repairs, so a change in one of them reaches both kinds. What
// should differ belongs in OrderKind or behind the &kRepairs test.
const ReportRegistrar installList(orderList(kInstallations));
const ReportRegistrar installDrillDown(drillDownList(kInstallations));
const ReportRegistrar installWorkOrders(workOrderList(kInstallations));

} // namespace

} // namespace vendrel::client::reports
