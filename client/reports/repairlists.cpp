// SPDX-License-Identifier: GPL-3.0-or-later
// 维修明细表 and 维修明细表2 (menu 统计报表 → 维修业务报表) and the modal list 明细 that the
// repair reports drill into: repair orders row by row from the numbered queries 89 (one
// row per order: a the order, b customer, c shop, d maker, i brand, j machine type,
// k model) and 170 (one row per work order of an order: c the work order). Every row
// opens its order read-only in the repair order viewer; a cancelled order is red.
//
// The server narrows both queries to the operator's data scope (his own orders under
// 2700202, else his departments' orders), whatever the list sends; the lists send only
// their filters. Both date filters compare the date part of the bill date, on opening
// and after 查询 alike, so that an order registered during the last day is listed.
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"

namespace vendrel::client::reports {

namespace {

using frames::Column;
using frames::Display;

// Objects at namespace scope in one source file are built in the order they are defined, and the
// registrars at the end copy these constants while they are built themselves. So the viewer name,
// the source bill, the combo lists and the column lists must stay above the registrars; a
// registrar moved above its columns would read a vector that is not yet constructed.
const QString kViewer = QStringLiteral("TForm_RP_Detail");
constexpr int kRepairOrder = 13; // the bill kind of a repair order

// Shared by the three lists below. No typeField is set, so no row picks another form and every row
// falls to the otherwise form. The order is found through repairid, which the rows must carry
// although no column shows it. In the work order list several rows can hold the same repairid and
// then open the same order.
const SourceBill kRepairOrderViewer = {
    .otherwise = kViewer, .idField = QStringLiteral("repairid"), .caption = QStringLiteral("维修明细"), .kind = kRepairOrder};

// Passed to the lists as redText. It reads cancelid from the row set by name, not from a displayed
// column, so queries 89 and 170 both have to return that field. A null cancelid converts to 0 and
// leaves the row in its normal colour; 7, for example, turns it red.
bool cancelled(const RowSet &rows, int row) { return rows.value(row, u"cancelid").toLongLong() > 0; }

// Fixed choices for a.billtype, used by both filtered lists. The first id is 0 and is a real
// category: choosing 保外 has to give " and (a.billtype=0)", so 0 must not be taken here for
// "nothing chosen".
const QVector<ComboItem> kRepairCategories = {{"保外", 0}, {"保内", 1}, {"售前", 2}, {"免费", 3}};

// Style 23 turns a date into yyyy-mm-dd text, whose alphabetical order is also its date order, so
// plain text comparison works. With {to} as 2024-05-31, an order of 2024-05-31 17:40 becomes
// '2024-05-31' and is kept; comparing the raw time with that date would drop it, because the bare
// date means midnight.
ReportFilter billDay(const char *check)
{
    // The fragment starts with " and" because it is appended to the list's baseCondition, which is
    // why the work order list supplies " 1=1" although it has no restriction of its own. The
    // filter starts ticked, so the date range applies from the outset.
    return {.check = QString::fromLatin1(check),
            .caption = QStringLiteral("制单日期："),
            .kind = FilterKind::DateRange,
            .fragment = QStringLiteral(" and (convert(varchar,a.billdate,23)>='{from}' and "
                                       "convert(varchar,a.billdate,23)<='{to}')"),
            .control = QStringLiteral("DateTimePicker1"),
            .control2 = QStringLiteral("DateTimePicker2"),
            .ticked = true};
}

// Builds a filter on typed text; the caller writes the whole condition, with {text} where the
// input goes and the column's alias in front: a for the order, c for the work order. Alias c as a
// work order exists only under query 170, since in query 89 it is the shop.
ReportFilter text(const char *check, const char *caption, const char *edit, const char *fragment)
{
    // An empty input would leave the pattern '%%', which matches any value that is not null and so
    // filters nothing useful; needsText marks the filter as depending on input.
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
    // The alias must be one that the list's query joins with both a name and a namecode column.
    // For 'b' the fragment becomes " and (b.name like '%{text}%' or b.namecode like '%{text}%')".
    const QString a = QString(QLatin1Char(alias));
    // Both %1 marks are replaced by the single arg call, while %{text}% is left alone because no
    // digit follows its percent signs. The brackets are needed: "and" binds tighter than "or", so
    // without them a match on namecode would bypass the other conditions.
    return {.check = QString::fromLatin1(check),
            .caption = QString::fromUtf8(caption),
            .kind = FilterKind::Text,
            .fragment = QStringLiteral(" and (%1.name like '%{text}%' or %1.namecode like '%{text}%')").arg(a),
            .control = QString::fromLatin1(edit),
            .needsText = true};
}

// The entries come either from a numbered query (list) or from a fixed set (items). A caller with
// fixed items passes {} for list, as 维修类别 does. The chosen entry's id replaces {id} in the
// fragment.
ReportFilter combo(const char *check, const char *caption, const char *box, const char *fragment,
                   ComboQuery list = {}, QVector<ComboItem> items = {})
{
    // Designated initializers must follow the order in which ReportFilter declares its members, so
    // a new one has to be inserted at its declared place. Captions go through fromUtf8 because
    // fromLatin1 would garble the Chinese text.
    return {.check = QString::fromLatin1(check),
            .caption = QString::fromUtf8(caption),
            .kind = FilterKind::Combo,
            .fragment = QString::fromUtf8(fragment),
            .control = QString::fromLatin1(box),
            .list = std::move(list),
            .items = std::move(items)};
}

const ComboQuery kRepairModes = {.query = 69, .idField = QStringLiteral("repairmodeid")};
// The ids offered are staffid values, which kTechnicianFragment compares with y.technicianid. The
// condition starts without "and", unlike the filter fragments. Staff whose useflag is not 0 are
// not offered, so their orders cannot be singled out through this filter.
const ComboQuery kTechnicians = {
    .query = 35, .condition = QStringLiteral(" a.useflag=0 and a.technician=1"), .idField = QStringLiteral("staffid")};
// Using exists keeps an order to one row even when several of its work orders match. The test on
// y.technicianid discards rows without a technician, so the left join acts as an inner one. It is
// tied to a.repairid and not to the listed work order: in 维修明细表2 an order that matches shows its
// other work orders too, including those of other technicians.
const char *const kTechnicianFragment =
    " and exists(select 1 from aa_workdetail x left join aa_worktechnician y on x.workdetailid=y.workdetailid "
    "where x.billstate<20 and x.billtype=1 and x.referbillid=a.repairid and y.technicianid={id})";

// For numeric fields in general, as timelimit and performancepoint use it too. It adds no total,
// and the lists here switch their footer off.
Column money(const char *field, const char *title)
{
    return {.field = QString::fromLatin1(field), .title = QString::fromUtf8(title), .width = 80,
            .display = Display::Number};
}

// Leaves the display at its default; dates, times and check marks are therefore written out as
// full initializers in the lists below.
Column plain(const char *field, const char *title, int width = 90)
{
    return {.field = QString::fromLatin1(field), .title = QString::fromUtf8(title), .width = width};
}

// Shared by 维修明细表 and the drill-down 明细, both on query 89, so a change here shows in both. Each
// field name has to match a result column of that query.
const QVector<Column> kOrderColumns = {
    plain("by_billstate", "单据状态", 60),
    plain("by_priority", "优先级", 60),
    plain("by_repairmode", "维修方式", 70),
    plain("by_workhours", "已处理时间", 80),
    plain("by_backstate", "返厂状态", 80),
    plain("by_serviceplan", "服务进度", 80),
    plain("serviceplanremark", "进度备注", 120),
    plain("by_billtype", "维修类别", 60),
    plain("billcode", "服务单号", 110),
    plain("by_customer", "客户名称", 120),
    plain("linkman", "联系人", 70),
    plain("phone", "联系电话", 100),
    plain("adr", "地址", 150),
    plain("by_brand", "机器品牌"),
    plain("by_repairtype", "机器类别"),
    plain("by_repairmodal", "机器型号"),
    plain("sn1", "序列号1", 110),
    plain("sn2", "序列号2", 110),
    plain("face", "机器外观"),
    plain("affix", "附件"),
    plain("trouble", "报称故障", 120),
    plain("by_shop", "购买商场"),
    plain("shopno", "商场单号"),
    {.field = "buydate", .title = "购买日期", .width = 80, .display = Display::Date},
    plain("buyinvoiceno", "发票号码"),
    {.field = "producedate", .title = "生产日期", .width = 80, .display = Display::Date},
    {.field = "installdate", .title = "安装日期", .width = 80, .display = Display::Date},
    plain("by_op", "制单人", 70),
    {.field = "billdate", .title = "登记时间", .width = 130, .display = Display::DateTime},
    {.field = "ordertime", .title = "预约时间", .width = 130, .display = Display::DateTime},
    plain("myno", "自编号"),
    plain("by_department", "业务部门"),
    plain("by_salesman", "业务员", 70),
    money("timelimit", "时限"),
    money("performancepoint", "业绩点"),
    plain("by_technician", "技术员"),
    plain("by_endemp", "完工审核人", 80),
    {.field = "enddate", .title = "完工时间", .width = 130, .display = Display::DateTime},
    plain("by_qc", "质检员", 70),
    {.field = "qcdate", .title = "质检日期", .width = 80, .display = Display::Date},
    plain("qcadvice", "质检建议", 120),
    money("customertotalamount", "保外应收"),
    money("customerserviceamount", "保外服务费"),
    money("customergoodsamount", "保外材料费"),
    money("customerotheramount", "保外其它费"),
    money("customerpayamount", "保外现结"),
    money("customerdiscamount", "保外优惠"),
    plain("by_invoice", "发票类别"),
    plain("invoiceno", "保外发票号码"),
    plain("by_chargetype", "保外结算方式"),
    {.field = "chargedate", .title = "保外结算日期", .width = 80, .display = Display::Date},
    plain("by_provider", "厂商名称"),
    money("providertotalamount", "保内应收"),
    money("providerserviceamount", "保内服务费"),
    money("providergoodsamount", "保内材料费"),
    money("providerotheramount", "保内其它费"),
    money("providerroadsubsidyamount", "里程补贴"),
    money("providercarfareamount", "交通费"),
    money("providerinfoamount", "信息费"),
    money("backamount", "送修费"),
    money("othercostamount", "额外成本"),
    money("goodscostamount", "材料成本"),
    money("profitamount", "毛利"),
    plain("by_cancel", "取消原因"),
    plain("by_emp", "审核人", 70),
    {.field = "empdate", .title = "审核时间", .width = 130, .display = Display::DateTime},
    {.field = "repeatrepair", .title = "返修标志", .width = 60, .display = Display::Check},
    plain("remark", "备注", 150),
};

// One row is one work order, shown together with data of its order. Two remarks stand side by
// side: 备注 is filtered through a.remark, the order's, and 工单备注 through c.remark, the work order's.
// Likewise 派工单号 is filtered through c.billcode.
const QVector<Column> kWorkOrderColumns = {
    plain("by_billtype", "维修类别", 60),
    plain("by_repairmode", "维修方式", 70),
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
    plain("trouble", "报称故障", 120),
    plain("repairmeasure", "维修措施", 120),
    plain("by_op", "制单人", 70),
    plain("by_technician", "技术员"),
    money("customergoodsamount", "保外材料费"),
    money("customerserviceamount", "保外服务费"),
    money("customerotheramount", "保外其他费"),
    money("customertotalamount", "保外应收"),
    money("customerpayamount", "保外现结"),
    money("customerdiscamount", "保外优惠"),
    plain("by_chargetype", "保外结算方式"),
    money("providergoodsamount", "保内材料费"),
    money("providerserviceamount", "保内服务费"),
    money("providerotheramount", "保内其他费"),
    money("providertotalamount", "保内应收"),
    money("goodscostamount", "材料成本"),
    money("profitamount", "毛利"),
    plain("remark", "备注", 150),
    plain("by_remark", "工单备注", 150),
    {.field = "repeatrepair", .title = "返修标志", .width = 60, .display = Display::Check},
};

// 维修明细表: the ended and cancelled orders.
const ReportRegistrar repairList({
    .formClass = QStringLiteral("TForm_RE_RP_Detail1"),
    .caption = QStringLiteral("维修明细表"),
    .baseCondition = QStringLiteral(" a.billstate>3"),
    .filters = {billDay("CheckBox1"),
                combo("CheckBox6", "维修类别", "BoxBillType", " and (a.billtype={id})", {}, kRepairCategories),
                nameOf("CheckBox7", "客户名称", "Edit1", 'b'),
                text("CheckBox18", "联系人", "Edit4", " and (a.linkman like '%{text}%')"),
                text("CheckBox19", "联系电话", "Edit5", " and (a.phone like '%{text}%')"),
                nameOf("CheckBox15", "购买商场", "Edit9", 'c'),
                nameOf("CheckBox17", "厂商名称", "Edit10", 'd'),
                combo("CheckBox5", "维修方式", "BoxRepairmode", " and (a.repairmodeid={id})", kRepairModes),
                nameOf("CheckBox12", "机器品牌", "Edit7", 'i'),
                nameOf("CheckBox13", "机器类别", "Edit8", 'j'),
                nameOf("CheckBox9", "机器型号", "Edit3", 'k'),
                combo("CheckBox11", "业务部门", "BoxDepartment", " and (a.departmentid={id})",
                      {.query = 25, .idField = QStringLiteral("departmentid")}),
                combo("CheckBox22", "技术员", "BoxTechnician", kTechnicianFragment, kTechnicians)},
    .columns = kOrderColumns,
    .exportRight = QStringLiteral("2504103"),
    .source = kRepairOrderViewer,
    .query = 89,
    .redText = cancelled,
    .footer = false,
});

// 明细: the orders of a report's row, by the condition its opener sets; 导出 needs no right.
const ReportRegistrar repairDrillDown({
    .formClass = QStringLiteral("TForm_RE_RP_Detail2"),
    .caption = QStringLiteral("明细"),
    .columns = kOrderColumns,
    .source = kRepairOrderViewer,
    .modal = true,
    .reachedFrom = QStringLiteral("TForm_RE_RP_Day"),
    .query = 89,
    .redText = cancelled,
    .footer = false,
});

// 维修明细表2: the work orders of the repair orders.
const ReportRegistrar workOrderList({
    .formClass = QStringLiteral("TForm_RE_RP_Detail3"),
    .caption = QStringLiteral("维修明细表2"),
    .baseCondition = QStringLiteral(" 1=1"),
    .filters = {billDay("CheckBox1"),
                nameOf("CheckBox7", "客户名称", "Edit1", 'b'),
                text("CheckBox18", "备注", "Edit4", " and (a.remark like '%{text}%')"),
                combo("CheckBox2", "维修类别", "ComboBoxBoxBillType", " and (a.billtype={id})", {}, kRepairCategories),
                combo("CheckBox3", "维修方式", "ComboBox1", " and (a.repairmodeid={id})", kRepairModes),
                combo("CheckBox6", "技术员", "ComboBox3", kTechnicianFragment, kTechnicians),
                combo("CheckBox4", "制单人", "ComboBox2", " and (a.opid={id})",
                      {.query = 35,
                       .condition = QStringLiteral(" a.useflag=0 and a.loginflag=1"),
                       .idField = QStringLiteral("staffid")}),
                text("CheckBox5", "联系人", "Edit3", " and (a.linkman like '%{text}%')"),
                text("CheckBox8", "工单备注", "Edit2", " and (c.remark like '%{text}%')"),
                text("CheckBox9", "派工单号", "Edit5", " and (c.billcode like '%{text}%')")},
    .columns = kWorkOrderColumns,
    .exportRight = QStringLiteral("2504103"),
    .source = kRepairOrderViewer,
    .query = 170,
    .redText = cancelled,
    .footer = false,
});

} // namespace

} // namespace vendrel::client::reports
