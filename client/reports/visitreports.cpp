// SPDX-License-Identifier: GPL-3.0-or-later
// 回访明细表 and 回访汇总表 (menu 统计报表 → 回访业务报表) and the modal list 明细 the summary
// drills into: the return visits row by row from query 65 (a the visit), and the
// visits counted per visit title, content or form (RE_AllReport family 8, the visit as
// d; server/queries/visit_reports.cpp). A visit's 单据 opens the visited delivery,
// installation or repair order read-only in the viewer of its kind.
//
// 回访明细表 offers its popup menu on a right click anywhere in the window, on its
// filters too, not only in the grid.
//
// 明细 of the summary lists the visits behind the row: those of the range and
// department the rows were loaded with, narrowed by the grouping they were loaded
// under, so that the list always holds what the row counted, also after the filters
// or the grouping were changed without 查询.
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"

namespace vendrel::client::reports {

namespace {

using frames::Column;

const QString kBadDates = QStringLiteral("制单日期错误，请重新选择！");

Column plain(const char *field, const char *title, int width = 90)
{
    return {.field = QString::fromLatin1(field), .title = QString::fromUtf8(title), .width = width};
}

// The visits of query 65 as both lists show them.
const QVector<Column> kVisitColumns = {
    plain("by_billtype", "业务类型", 70),
    plain("billcode", "回访单号", 110),
    {.field = "billdate", .title = "回访日期", .width = 80, .display = frames::Display::Date},
    plain("by_department", "回访部门"),
    plain("by_visitman", "回访员", 70),
    plain("by_visittype", "回访形式", 70),
    plain("linkman", "被回访人", 70),
    plain("by_visitcontent", "回访内容", 200),
    plain("advice", "客户建议", 150),
    plain("remark", "备注", 150),
};

// 单据: the visited order by the visit's kind (aa_visit.billtype).
const SourceBill kVisitedOrder = {.typeField = QStringLiteral("billtype"),
                                  .forms = {{QStringLiteral("0"), QStringLiteral("TForm_EX_Detail")},
                                            {QStringLiteral("1"), QStringLiteral("TForm_IS_Detail"), 12},
                                            {QStringLiteral("2"), QStringLiteral("TForm_RP_Detail"), 13}},
                                  .idField = QStringLiteral("referbillid"),
                                  .caption = QStringLiteral("单据明细")};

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

// A typed text: its fragment also when the text is empty.
ReportFilter typed(const char *check, const char *caption, const char *edit, const char *fragment)
{
    return {.check = QString::fromLatin1(check),
            .caption = QString::fromUtf8(caption),
            .kind = FilterKind::Text,
            .fragment = QString::fromUtf8(fragment),
            .control = QString::fromLatin1(edit)};
}

// The visit date; an ordered one refuses a backward range whether ticked or not.
ReportFilter visitDate(char alias, bool ordered)
{
    return {.check = QStringLiteral("CheckBox1"),
            .caption = QStringLiteral("回访日期："),
            .kind = FilterKind::DateRange,
            .fragment = QStringLiteral(" and %1.billdate>='{from}' and %1.billdate<='{to}'").arg(QLatin1Char(alias)),
            .control = QStringLiteral("DateTimePicker1"),
            .control2 = QStringLiteral("DateTimePicker2"),
            .ticked = true,
            .orderMessage = ordered ? kBadDates : QString(),
            .orderAlways = ordered};
}

const ComboQuery kDepartments = {.query = 25, .idField = QStringLiteral("departmentid")};

// The visit recorded a content of the title, or the content itself.
const char *const kOfTitle = " and exists(select 1 from aa_visitdetail x left join aa_visitcontent y on "
                             "x.visitcontentid=y.visitcontentid where a.visitid=x.visitid and y.visittitleid=";
const char *const kOfContent = " and exists(select 1 from aa_visitdetail x where a.visitid=x.visitid and "
                               "x.visitcontentid=";

const ReportRegistrar visitList({
    .formClass = "TForm_RE_VI_Detail1",
    .caption = "回访明细表",
    .baseCondition = " 1=1",
    .filters =
        {visitDate('a', false),
         combo("CheckBox5", "回访部门：", "BoxDepartment", " and a.departmentid={id}", kDepartments),
         combo("CheckBox6", "回访员：", "BoxVisit", " and a.visitmanid={id}",
               {.query = 36,
                .condition = QStringLiteral(" a.useflag=0 and visit=1"),
                .idField = QStringLiteral("staffid")}),
         combo("CheckBox9", "回访形式：", "BoxVisittype", " and a.visittypeid={id}",
               {.query = 14, .idField = QStringLiteral("visittypeid")}),
         combo("CheckBox10", "回访标题：", "BoxVisittitle", QString::fromLatin1(kOfTitle) + QStringLiteral("{id})"),
               {.query = 55, .idField = QStringLiteral("visittitleid")}),
         combo("CheckBox8", "回访内容：", "BoxVisitcontent", QString::fromLatin1(kOfContent) + QStringLiteral("{id})"),
               {.query = 56, .idField = QStringLiteral("visitcontentid")}),
         combo("CheckBox7", "业务类型：", "BoxBillType", " and a.billtype={id}", {},
               {{QStringLiteral("配送回访"), 0}, {QStringLiteral("安装回访"), 1}, {QStringLiteral("维修回访"), 2}}),
         typed("CheckBox4", "被回访人：", "Edit2", " and a.linkman like '%{text}%'"),
         typed("CheckBox3", "客户建议：", "Edit1", " and a.advice like '%{text}%'"),
         typed("CheckBox2", "备注：", "Edit3", " and a.remark like '%{text}%'"),
         // An installation visit whose order had the technician on an installation work
         // order, a repair visit on a repair work order; delivery visits never match.
         combo("CheckBox11", "技术员：", "ComboBox1",
               " and exists(select 1 from aa_workdetail x left join aa_worktechnician y on "
               "x.workdetailid=y.workdetailid where ((a.billtype=1 and x.billtype=0) or (a.billtype=2 and "
               "x.billtype=1)) and a.referbillid=x.referbillid and y.technicianid={id})",
               {.query = 36,
                .condition = QStringLiteral(" a.useflag=0 and technician=1"),
                .idField = QStringLiteral("staffid")})},
    .columns = kVisitColumns,
    .exportRight = "2506103",
    .source = kVisitedOrder,
    .query = 65,
    .footer = false,
    .windowPopup = true,
    .gridHint = false,
});

const ReportRegistrar visitDrillDown({
    .formClass = "TForm_RE_VI_Detail2",
    .caption = "明细",
    .columns = kVisitColumns,
    .source = kVisitedOrder,
    .modal = true,
    .reachedFrom = "TForm_RE_VI_Total",
    .query = 65,
    .footer = false,
    .gridHint = false,
});

// 明细 of a group: the loaded range and department on the visit as a, and the group
// by the grouping the rows were loaded under; the visits without a form by_id 0 (their
// form empty or 0, as the summary counts them).
QString groupVisits(ReportWindow &w)
{
    const qint64 id = w.rows().fieldValue(u"by_id").toLongLong();
    const QString loaded = QString(w.condition()).replace(QStringLiteral(" d."), QStringLiteral(" a."));
    QString group;
    switch (w.loadedStatistic()) {
    case 0:
        group = QString::fromLatin1(kOfTitle) + QString::number(id) + QLatin1Char(')');
        break;
    case 1:
        group = QString::fromLatin1(kOfContent) + QString::number(id) + QLatin1Char(')');
        break;
    default:
        group = groupOf(QStringLiteral("a.visittypeid"), id);
    }
    return QStringLiteral(" 1=1") + loaded + group;
}

const ReportRegistrar visitSummary({
    .formClass = "TForm_RE_VI_Total",
    .caption = "回访汇总表",
    .family = 8,
    .filters = {visitDate('d', true),
                combo("CheckBox5", "回访部门：", "BoxDepartment", " and d.departmentid={id}", kDepartments)},
    .radios = {{.name = QStringLiteral("RadioGroup1"),
                .caption = QStringLiteral("统计类型"),
                .items = {QStringLiteral("按内容"), QStringLiteral("按结果"), QStringLiteral("按形式")}}},
    .statistic = {.radio = QStringLiteral("RadioGroup1")},
    .columns = {{.field = "by_name", .title = "名称", .width = 160},
                summed("by_count1", "出现次数"),
                summed("by_count2", "配送业务单数量", 100),
                summed("by_count3", "安装业务单数量", 100),
                summed("by_count4", "维修业务单数量", 100)},
    .drill = {.formClass = QStringLiteral("TForm_RE_VI_Detail2"),
              .caption = QStringLiteral("明细"),
              .condition = groupVisits},
    .gridHint = false,
});

} // namespace

} // namespace vendrel::client::reports
