// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/service/install/installdesks.h"

#include "client/common/messages.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/print/printreport.h"
#include "client/service/repair/desks.h"

namespace vendrel::client::install {

using frames::Column;
using frames::Display;
using frames::SearchMode;

namespace {

// Holds only literals and an int, so the tables below are initialised at compile time. The desks'
// registrars in other source files call deskColumns during start-up, when a table with QString
// members might not have been built yet.
struct Field {
    const char *field;
    const char *title;
    int width = 80;
};

// The order columns every desk shows, in their order; the settlement columns after
// 完工时间 on the desks after dispatch.
const Field kLeading[] = {
    {"by_source", "单据来源", 70},        {"by_priority", "优先级", 60},       {"by_installmode", "安装方式", 70},
    {"by_workhours", "已处理时间", 80},   {"by_serviceplan", "服务进度", 95},  {"serviceplanremark", "进度备注", 100},
    {"by_billtype", "安装类别", 60},      {"billcode", "服务单号", 125},       {"by_customer", "客户名称", 120},
    {"linkman", "联系人", 80},            {"phone", "联系电话", 90},           {"adr", "地址", 150},
    {"by_brand", "机器品牌", 80},         {"by_repairtype", "机器类别", 80},   {"by_repairmodal", "机器型号", 100},
    {"sn1", "序列号1", 90},               {"sn2", "序列号2", 90},              {"face", "机器外观", 80},
    {"affix", "附件", 100},               {"by_shop", "购买商场", 80},         {"shopno", "商场单号", 100},
    {"buydate", "购买日期", 75},          {"buyinvoiceno", "发票号码", 80},    {"producedate", "生产日期", 75},
    {"installdate", "安装日期", 75},      {"by_op", "制单人", 70},             {"billdate", "登记时间", 125},
    {"ordertime", "预约时间", 125},       {"myno", "自编号", 80},              {"by_department", "业务部门", 80},
    {"by_salesman", "业务员", 70},        {"timelimit", "时限", 50},           {"performancepoint", "业绩点", 60},
    {"by_technician", "技术员", 100},     {"by_endemp", "完工审核人", 80},     {"enddate", "完工时间", 125},
};
// Follows the leading columns on every desk but dispatch. Rows without a third value take the
// default width of 80.
const Field kSettlement[] = {
    {"customertotalamount", "保外应收"},     {"customerserviceamount", "保外服务费"},
    {"customergoodsamount", "保外材料费"},   {"customerotheramount", "保外其它费"},
    {"customerpayamount", "保外现结"},       {"customerdiscamount", "保外优惠"},
    {"by_invoice", "发票类别"},              {"invoiceno", "保外发票号码"},
    {"by_chargetype", "保外结算方式"},       {"chargedate", "保外结算日期", 125},
    {"by_provider", "厂商名称", 100},        {"providertotalamount", "保内应收"},
    {"providerserviceamount", "保内服务费"}, {"providergoodsamount", "保内材料费"},
    {"providerotheramount", "保内其它费"},   {"providerroadsubsidyamount", "里程补贴"},
    {"providercarfareamount", "交通费"},     {"providerinfoamount", "信息费"},
    {"by_cancel", "取消原因"},               {"by_emp", "审核人", 70},
    {"empdate", "审核时间", 125},
};

// Derives the display format from the field's name and width, so renaming a field or resizing its
// column in the tables can also change how its values are shown.
Column columnOf(const Field &f)
{
    const QString field = QString::fromLatin1(f.field);
    Column c{.field = field, .title = QString::fromUtf8(f.title), .width = f.width};
    // The width tells a date with a time from a plain date: enddate at 125 shows both, buydate at
    // 75 keeps the default display. Narrowing chargedate or empdate below 125 would drop its time.
    if (field.endsWith(QLatin1String("date")) && f.width >= 125)
        c.display = Display::DateTime;
    // ordertime does not end in "date" and would be missed by the test above; billdate keeps its
    // time here even if its column is made narrower.
    if (field == QLatin1String("billdate") || field == QLatin1String("ordertime"))
        c.display = Display::DateTime;
    // Matches the money columns by suffix, for example customertotalamount; a new amount field
    // gets its two decimals by following the same naming.
    if (field.endsWith(QLatin1String("amount")))
        c.decimals = 2;
    return c;
}

QString nameMode(const char *alias)
{
    const QString x = QString::fromLatin1(alias);
    return QStringLiteral(" (") + x + QStringLiteral(".name like '%%1%' or ") + x + QStringLiteral(".namecode like '%%1%')");
}

// Same pattern for a single column, without brackets since there is no "or"; tail is put after the
// closing quote.
QString likeMode(const char *column, const char *tail = "")
{
    return QLatin1Char(' ') + QString::fromLatin1(column) + QStringLiteral(" like '%%1%'") + QString::fromLatin1(tail);
}

} // namespace

// A function and not a global constant, because the registrars in several source files need it
// during static initialisation, whose order across files is not fixed.
desks::DeskKind installKind()
{
    return {.stepKind = 0,
            .progressKind = 1,
            .pictureKind = 1,
            .logKind = 10,
            .amountOrderType = 1,
            .key = QStringLiteral("installid"),
            .viewer = QStringLiteral("TForm_IS_Detail"),
            .viewerCaption = QStringLiteral("安装明细"),
            .groupCondition = QStringLiteral("TForm_IS_GroupCondition")};
}

// Walks the leading table once and slips the desk-specific columns in behind named fields.
// Renaming by_technician or serviceplanremark in the table would make the column tied to it vanish
// without an error.
QVector<Column> deskColumns(DeskColumns which)
{
    QVector<Column> out;
    if (which == DeskColumns::Query)
        out << Column{.field = "by_billstate", .title = "单据状态", .width = 60};
    for (const Field &f : kLeading) {
        out << columnOf(f);
        const QLatin1String field(f.field);
        // Which orders have pictures on file (the list fills the mark).
        if (which == DeskColumns::Query && field == QLatin1String("serviceplanremark"))
            out << Column{.field = "by_uploadingpic", .title = "已上传图片", .width = 70};
        // The dispatcher's manufacturer; the later desks show it among the settlement columns.
        if (which == DeskColumns::Dispatch && field == QLatin1String("by_technician"))
            out << columnOf({"by_provider", "厂商名称", 100});
    }
    // The manufacturer is part of this table, which is why the loop above adds by_provider for the
    // dispatch desk only; otherwise the column would appear twice.
    if (which != DeskColumns::Dispatch)
        for (const Field &f : kSettlement)
            out << columnOf(f);
    if (which != DeskColumns::Dispatch)
        out << Column{.field = "uncomment", .title = "取消备注", .width = 120};
    out << Column{.field = "remark", .title = "备注", .width = 150};
    return out;
}

// Each condition relies on the table aliases of the desks' query, so an alias changed there has to
// be changed here too.
QVector<SearchMode> searchModes(SearchModes which)
{
    // The first bracket stays open at the end of this text. Both branches below close it, and a
    // further branch would have to do the same or the SQL would not parse.
    QString fuzzy = QStringLiteral(" (a.billcode like '%%1%' or (b.name like '%%1%' or b.namecode like '%%1%') or "
                                   "a.linkman like '%%1%' or a.phone like '%%1%' or a.adr like '%%1%' or "
                                   "(i.name like '%%1%' or i.namecode like '%%1%') or "
                                   "(j.name like '%%1%' or j.namecode like '%%1%') or "
                                   "(k.name like '%%1%' or k.namecode like '%%1%') or "
                                   "a.sn1 like '%%1%' or a.sn2 like '%%1%' or a.shopno like '%%1%' or ");
    if (which == SearchModes::Dispatch)
        fuzzy += QStringLiteral("(p.name like '%%1%' or p.namecode like '%%1%') or a.serviceplanremark like '%%1%' or "
                                "a.myno like '%%1%' or a.remark like '%%1%')");
    else
        fuzzy += QStringLiteral("a.myno like '%%1%')");
    QVector<SearchMode> out{
        {"按制单人查询", nameMode("m")},
        {"按优先级查询", nameMode("f")},
        {"按安装方式查询", nameMode("e")},
        {"按服务进度查询", nameMode("p")},
        {"按服务单号查询", likeMode("a.billcode")},
        {"按客户名称查询", nameMode("b")},
        {"按联系人查询", likeMode("a.linkman")},
        {"按联系电话查询", likeMode("a.phone")},
        {"按地址查询", likeMode("a.adr")},
        {"按产品品牌查询", nameMode("i")},
        {"按产品类别查询", nameMode("j")},
        {"按产品型号查询", nameMode("k")},
        {"按序列号1查询", likeMode("a.sn1")},
        {"按序列号2查询", likeMode("a.sn2")},
        {"按购买商场查询", nameMode("c")},
        {"按商场单号查询", likeMode("a.shopno")},
        {"按厂商名称查询", nameMode("d")},
        {"按自编号查询", likeMode("a.myno")},
        {"按业务部门查询", nameMode("g")},
        {"按业务员查询", nameMode("h")},
        {"按审核人查询", nameMode("n")},
        {"按取消原因查询", nameMode("l")},
        {"按单据备注查询", likeMode("a.remark", " ")},
        {"按派工单号查询",
         QStringLiteral(" exists (select 1 from aa_workdetail x where a.installid=x.referbillid and x.billtype=0 "
                        "and x.billcode like '%%1%')")},
        // The orders among those of the matching technicians' work orders: read once,
        // not once per order as a correlated test would be.
        {"按技术员查询",
         QStringLiteral(" a.installid in (select x.referbillid from aa_workdetail x left join aa_worktechnician y "
                        "on x.workdetailid=y.workdetailid left join aa_staff z on y.technicianid=z.staffid where "
                        "x.billtype=0 and (z.name like '%%1%' or z.namecode like '%%1%'))")},
    };
    // Added before the last two modes, so that the fuzzy search and 显示全部 stay at the end on every
    // desk.
    if (which == SearchModes::Query)
        out << SearchMode{"按安装内容查询", likeMode("a.installcontent", " ")}
            << SearchMode{"按单据来源查询", nameMode("u")};
    // 显示全部 has a caption and no condition, so it narrows nothing.
    out << SearchMode{"模糊查询", fuzzy} << SearchMode{.caption = "显示全部"};
    return out;
}

// Takes the clock as a function and asks it at each row test, so a desk left open past midnight
// judges its rows by the new date.
frames::RowPainter dispatchPainter(std::function<QDate()> today)
{
    using repair::DispatchMark;
    // Captures the clock and the mark by value, since the predicates outlive this call. Each one
    // compares the row's single mark with its own, so at most one colour rule holds for a row.
    auto is = [today](DispatchMark mark) {
        return [today, mark](const RowSet &rows, int row) { return repair::dispatchMark(rows, row, today()) == mark; };
    };
    // Named once for both the rules and the legend, which have to show the same colours.
    const QColor waiting(255, 207, 181), overdueColour(208, 208, 255);
    return {
        .stripe = QColor(231, 242, 245),
        .colours = {{is(DispatchMark::Waiting), waiting},
                    {is(DispatchMark::Appointment), QColor(Qt::yellow)},
                    {is(DispatchMark::Overdue), overdueColour}},
        .legend = {{waiting, QStringLiteral("待派工标志")},
                   {overdueColour, QStringLiteral("超期标志")},
                   {QColor(Qt::yellow), QStringLiteral("预约标志")}},
        .legendName = QStringLiteral("Panel17"),
    };
}

// Any value other than zero counts as the second case: 0 gives 12, 37 gives 13. The settlement
// desk's description holds this function and the next as callbacks.
int providerUndoAction(qint64 chargeObject1) { return chargeObject1 == 0 ? 12 : 13; }
int infoUndoAction(qint64 chargeObject2) { return chargeObject2 == 0 ? 14 : 15; }

void printSettlementSheet(frames::PagedList &desk)
{
    RowSet &rows = desk.rows();
    if (rows.isEmpty())
        return;
    // A missing or unreadable batch number converts to 0 and is therefore treated as not settled.
    const int batch = rows.fieldValue(u"batchchargeid").toInt();
    if (batch == 0) {
        ShowMessage(&desk, QStringLiteral("此服务单还未结算，请先结算！"));
        return;
    }
    // The report is asked for by batch number, not by the order's own id, hence the refusal above
    // when there is none.
    PrintReport(0, batch, QString(), 602, &desk);
}

// The audit desk's edit command names no right of its own, so the restriction test in here is what
// holds an edit back.
void editAfterDispatch(frames::PagedList &desk)
{
    if (desk.rows().isEmpty())
        return;
    // The sense is the reverse of CheckRight: true means refused. It comes after the empty test,
    // so an empty list brings up no message.
    if (RestrictionApplies(QStringLiteral("2701702"))) {
        ShowMessage(&desk, QStringLiteral("您没有此项权限，请联系管理员！"));
        return;
    }
    QVariantMap args = frames::billArguments({.id = desks::currentOrder(desk)});
    args.insert(QStringLiteral("EditAction"), 200);
    args.insert(QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&desk.rows()));
    desks::openForm(desk, QStringLiteral("TForm_IS_EditBill"), args, QStringLiteral("修改单据"));
}

} // namespace vendrel::client::install
