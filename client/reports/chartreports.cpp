// SPDX-License-Identifier: GPL-3.0-or-later
// The distribution charts (menu 统计报表): 取消配送分布图表 (→ 配送业务报表), 安装分布图表 and
// 取消安装分布图表 (→ 安装业务报表), 修品分布图表, 故障分布图表, 维修分布图表 and 取消维修分布图表
// (→ 维修业务报表). Each counts the finished or cancelled orders of a period by one
// attribute (RE_AllReport families 5, 6 and 7: server/queries/service_charts.cpp) and
// shows the counts as a grid and as a pie beside it; 明细 opens the kind's list of the
// orders behind the row (TForm_RE_RP_Detail2, TForm_RE_IS_Detail2, TForm_RE_EX_Detail2),
// by the grouping the rows were loaded under, and 保存 writes the chart as a bitmap.
//
// 故障分布图表 counts the troubles within one brand (按品牌) or one machine type (按类别):
// the grouping ticks and locks its filter and frees the other; it opens empty and
// loads on 查询 or 刷新. A trouble's row counts the orders of that trouble text as written,
// and its 明细 lists those, not the orders of other troubles whose text holds it; the row
// 其它 lists the orders without a trouble and those whose trouble is written 其它.
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"

namespace vendrel::client::reports {

namespace {

using frames::Column;

const QString kBadDates = QStringLiteral("制单日期错误，请重新选择！");
const QString kOthers = QStringLiteral("其它");

// One grouping of a chart: its chart title and the drill-down's key column (empty: the
// trouble text), and whether a row without a group (by_id 0 or less) keeps its number
// (the bill type) or lists the orders without one.
struct Grouping {
    const char *title;
    const char *column;
    bool numberAlways = false;
};

struct Chart {
    const char *formClass, *caption;
    int family, number;
    const char *state; // the drill-down's state term
    const char *drill; // the drill-down list
    QVector<Grouping> groupings;
    QStringList items{}; // the radio group's items, for more than one grouping
};

// The orders without a group: the column empty or 0 (a repair's or an installation's
// cancel reason is 0 while it has none).
QString noneOf(const char *column) { return noGroup(QStringLiteral("a.") + QString::fromLatin1(column)); }

// The orders of the row: the state term, the loaded condition and the row's group.
QString ordersOf(const Chart &c, ReportWindow &w)
{
    const Grouping &g = c.groupings.value(w.loadedStatistic(), c.groupings.first());
    const QString base = QString::fromLatin1(c.state) + w.condition();
    if (!g.column) {
        const QString name = w.rows().fieldValue(u"by_name").toString();
        // The row 其它 counts the orders without a trouble and those whose trouble is 其它.
        if (name == kOthers)
            return base + QStringLiteral(" and (a.trouble is null or a.trouble='' or a.trouble='%1')").arg(kOthers);
        return base + QStringLiteral(" and a.trouble='") +
               QString(name).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    }
    const qint64 id = w.rows().fieldValue(u"by_id").toLongLong();
    const QString column = QStringLiteral("a.") + QString::fromLatin1(g.column);
    if (g.numberAlways)
        return base + QStringLiteral(" and %1=%2").arg(column).arg(id);
    return base + groupOf(column, id);
}

ReportFilter billDays()
{
    return {.check = QStringLiteral("CheckBox1"),
            .caption = QStringLiteral("制单日期："),
            .kind = FilterKind::DateRange,
            .fragment = QStringLiteral(
                " and convert(varchar,a.billdate,23)>='{from}' and convert(varchar,a.billdate,23)<='{to}'"),
            .control = QStringLiteral("DateTimePicker1"),
            .control2 = QStringLiteral("DateTimePicker2"),
            .ticked = true,
            .orderMessage = kBadDates,
            .orderAlways = true};
}

// A machine's brand or type within the trouble chart: the chosen one, or the machines
// without one while none is chosen.
ReportFilter machine(const char *check, const char *caption, const char *box, const char *column, int query,
                     bool ticked)
{
    const QString c = QString::fromLatin1(column);
    return {.check = QString::fromLatin1(check),
            .caption = QString::fromUtf8(caption),
            .kind = FilterKind::Combo,
            .fragment = QStringLiteral(" and a.%1={id}").arg(c),
            .control = QString::fromLatin1(box),
            .list = {.query = query, .idField = c},
            .ticked = ticked,
            .emptyFragment = noneOf(column)};
}

ReportDecl chartOf(const Chart &c)
{
    QStringList titles;
    for (const Grouping &g : c.groupings)
        titles << QString::fromUtf8(g.title);
    ReportDecl d{
        .formClass = QString::fromLatin1(c.formClass),
        .caption = QString::fromUtf8(c.caption),
        .family = c.family,
        .number = c.number,
        .filters = {billDays(), department(QStringLiteral("CheckBox5"))},
        .columns = {{.field = "by_name", .title = "名称", .width = 160},
                    {.field = "by_count", .title = "服务单数量", .width = 80, .display = frames::Display::Number}},
        .drill = {.formClass = QString::fromLatin1(c.drill),
                  .condition = [&c](ReportWindow &w) { return ordersOf(c, w); }},
        .footer = false,
        .chart = {.titles = titles}};
    if (!c.items.isEmpty()) {
        d.radios = {{.name = QStringLiteral("RadioGroup1"), .caption = QStringLiteral("统计类型"), .items = c.items}};
        d.statistic = {.radio = QStringLiteral("RadioGroup1")};
    }
    return d;
}

const Chart kDeliveryCancel = {"TForm_RE_EX_Cancel",
                               "取消配送分布图表",
                               7,
                               7,
                               " a.billstate=20 ",
                               "TForm_RE_EX_Detail2",
                               {{"取消配送原因分布图", "cancelid"}}};
const Chart kInstallCancel = {"TForm_RE_IS_Cancel",
                              "取消安装分布图表",
                              6,
                              9,
                              " a.billstate=20 ",
                              "TForm_RE_IS_Detail2",
                              {{"取消安装原因分布图", "cancelid"}}};
const Chart kInstallMode = {"TForm_RE_IS_Installmode",
                            "安装分布图表",
                            6,
                            7,
                            " a.billstate=3 ",
                            "TForm_RE_IS_Detail2",
                            {{"安装分布图--按安装方式", "installmodeid"}, {"安装分布图--按安装类别", "billtype", true}},
                            {QStringLiteral("按安装方式"), QStringLiteral("按安装类别")}};
const Chart kRepairCancel = {"TForm_RE_RP_Cancel",
                             "取消维修分布图表",
                             5,
                             13,
                             " a.billstate=20 ",
                             "TForm_RE_RP_Detail2",
                             {{"取消维修原因分布图", "cancelid"}}};
const Chart kProfile = {"TForm_RE_RP_Profile",
                        "修品分布图表",
                        5,
                        7,
                        " a.billstate=4 ",
                        "TForm_RE_RP_Detail2",
                        {{"修品分布图--按品牌", "brandid"}, {"修品分布图--按类别", "repairtypeid"}},
                        {QStringLiteral("按品牌"), QStringLiteral("按类别")}};
const Chart kRepairMode = {"TForm_RE_RP_Repairmode",
                           "维修分布图表",
                           5,
                           11,
                           " a.billstate=4 ",
                           "TForm_RE_RP_Detail2",
                           {{"维修分布图--按维修方式", "repairmodeid"}, {"维修分布图--按维修类别", "billtype", true}},
                           {QStringLiteral("按维修方式"), QStringLiteral("按维修类别")}};
const Chart kTrouble = {"TForm_RE_RP_Trouble",
                        "故障分布图表",
                        5,
                        9,
                        " a.billstate=4 ",
                        "TForm_RE_RP_Detail2",
                        {{"故障分布图--按品牌", nullptr}, {"故障分布图--按类别", nullptr}},
                        {QStringLiteral("按品牌"), QStringLiteral("按类别")}};

ReportDecl troubleChart()
{
    ReportDecl d = chartOf(kTrouble);
    d.filters << machine("CheckBox2", "机器品牌：", "BoxBrand", "brandid", 4, true)
              << machine("CheckBox3", "机器类别：", "BoxRepairtype", "repairtypeid", 48, false);
    d.radios[0].fixes = {QStringLiteral("CheckBox2"), QStringLiteral("CheckBox3")};
    d.columns[1].title = QStringLiteral("出现次数");
    d.loadsOnOpen = false;
    return d;
}

const ReportRegistrar deliveryCancel(chartOf(kDeliveryCancel));
const ReportRegistrar installCancel(chartOf(kInstallCancel));
const ReportRegistrar installMode(chartOf(kInstallMode));
const ReportRegistrar repairCancel(chartOf(kRepairCancel));
const ReportRegistrar profile(chartOf(kProfile));
const ReportRegistrar repairMode(chartOf(kRepairMode));
const ReportRegistrar trouble(troubleChart());

} // namespace

} // namespace vendrel::client::reports
