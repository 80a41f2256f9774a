// SPDX-License-Identifier: GPL-3.0-or-later
// 应收应付帐龄表 and 应收应付对帐表 (menu 统计报表 → 账款业务报表) and the ageing report's
// 明细 (TForm_RE_AC_Counteract_Detail1): the open items of the partners (RE_AllReport
// family 3; server/queries/cash_ageing.cpp). The ageing report (7) sends its cut-off
// day as ReportFrom and the typed unit name, its quotes doubled, as ReportCondition; its
// 明细 lists the open items (8) of the row's partner up to the cut-off of the rows on
// show, as they stood on that day (the cut-off goes as its ReportFrom), payables red.
// The reconciliation statement (9) opens on today .. today and the temporary customer
// without loading; 查询 sends the days, the chosen partner's id and
// 统计类型 (0 应收款, 1 应付款) as ReportCondition2, and refuses without a partner. 单据
// opens the item's source by its side and kind (client/frames/itemsource.h); the
// ageing detail opens no rebate bill.
#include "client/common/rowset.h"
#include "client/frames/itemsource.h"
#include "client/reports/reportframe.h"

namespace vendrel::client::reports {

namespace {

using frames::Column;
namespace items = frames::items;

const QString kAgeingForm = QStringLiteral("TForm_RE_AC_Counteract_Total1");
const QString kItemsForm = QStringLiteral("TForm_RE_AC_Counteract_Detail1");

// The ageing columns: the partner, the totals, then each bucket's receivable and payable.
QVector<Column> ageingColumns()
{
    static const char *const buckets[] = {"1至30天",    "31至60天",   "61至90天",    "91至180天",
                                          "181至360天", "361至720天", "721至1095天", "1096天以上"};
    QVector<Column> out = {{.field = "by_name", .title = "单位|编号", .width = 80},
                           {.field = "by_company", .title = "单位|名称", .width = 140},
                           summed("by_artotal", "合计|应收款", 90),
                           summed("by_aptotal", "合计|应付款", 90)};
    for (int i = 0; i < int(std::size(buckets)); ++i) {
        const QString bucket = QString::fromUtf8(buckets[i]);
        for (const char *side : {"ar", "ap"})
            out << summed(QStringLiteral("by_%1%2").arg(QString::fromLatin1(side)).arg(i + 1).toLatin1().constData(),
                          (bucket + (side[1] == 'r' ? QStringLiteral("|应收款") : QStringLiteral("|应付款")))
                              .toUtf8()
                              .constData());
    }
    return out;
}

// The open items of the row's partner dated up to the cut-off the rows were loaded with
// (a row without a partner: the items whose partner is empty or 0).
QString partnerItems(ReportWindow &w)
{
    return QStringLiteral(" and a.by_billdate<='") + w.property("ReportFrom").toString() + QLatin1Char('\'') +
           groupOf(QStringLiteral("a.companyid"), w.rows().fieldValue(u"by_id").toLongLong());
}

// The detail's cut-off: that of the rows on show, so that its items stand as they stood
// on that day.
QVariantMap partnerCutoff(ReportWindow &w) { return {{QStringLiteral("ReportFrom"), w.property("ReportFrom")}}; }

// The source of the current item; rebate bills (kinds 16, 17, 35, 36) only where rebates.
void openItem(ReportWindow &w, bool rebates)
{
    const items::Side side = items::sideOf(w.rows().fieldValue(u"billtype").toInt());
    const int kind = w.rows().fieldValue(u"chargetype").toInt();
    if (!rebates && (kind == 16 || kind == 17 || kind == 35 || kind == 36))
        return;
    items::openSource(&w, side, kind, w.rows().fieldValue(u"referbillid").toLongLong());
}

bool payable(const RowSet &rows, int row) { return rows.value(row, u"billtype").toInt() == 1; }

const ReportRegistrar ageing({.formClass = kAgeingForm,
                              .caption = QStringLiteral("应收应付帐龄表"),
                              .family = 3,
                              .number = 7,
                              .filters = {{.check = QStringLiteral("CheckBox1"),
                                           .caption = QStringLiteral("截止日期："),
                                           .kind = FilterKind::Day,
                                           .control = QStringLiteral("DateTimePicker1"),
                                           .sendsRange = true,
                                           .fixed = true},
                                          {.check = QStringLiteral("CheckBox3"),
                                           .caption = QStringLiteral("单位名称："),
                                           .kind = FilterKind::Text,
                                           .fragment = QStringLiteral("{text}"),
                                           .control = QStringLiteral("Edit1")}},
                              .columns = ageingColumns(),
                              .exportRight = QStringLiteral("2505903"),
                              .drill = {.formClass = kItemsForm,
                                        .caption = QStringLiteral("明细"),
                                        .condition = partnerItems,
                                        .arguments = partnerCutoff}});

const ReportRegistrar ageingItems(
    {.formClass = kItemsForm,
     .caption = QStringLiteral("明细"),
     .family = 3,
     .number = 8,
     .columns = {{.field = "by_billtype", .title = "单据类别", .width = 90},
                 {.field = "billcode", .title = "单据编号", .width = 120},
                 {.field = "by_op", .title = "制单人", .width = 70},
                 {.field = "billdate", .title = "单据日期", .width = 130, .display = frames::Display::DateTime},
                 summed("totalamount", "总金额", 90),
                 summed("referamount", "已结算金额", 90),
                 summed("by_shouldamount", "未结算金额", 90),
                 {.field = "warndate", .title = "提醒日期", .width = 90, .display = frames::Display::Date}},
     .source = {.open = [](ReportWindow &w) { openItem(w, false); }},
     .modal = true,
     .reachedFrom = kAgeingForm,
     .redText = payable});

const ReportRegistrar statement(
    {.formClass = QStringLiteral("TForm_RE_AC_Counteract_Total2"),
     .caption = QStringLiteral("应收应付对帐表"),
     .family = 3,
     .number = 9,
     .filters = {{.check = QStringLiteral("CheckBox1"),
                  .caption = QStringLiteral("制单日期："),
                  .kind = FilterKind::DateRange,
                  .control = QStringLiteral("DateTimePicker1"),
                  .control2 = QStringLiteral("DateTimePicker2"),
                  .sendsRange = true,
                  .fixed = true,
                  .opensToday = true},
                 {.check = QStringLiteral("CheckBox2"),
                  .caption = QStringLiteral("单位名称："),
                  .kind = FilterKind::Partner,
                  .fragment = QStringLiteral("{id}"),
                  .control = QStringLiteral("BoxCompany"),
                  .fixed = true,
                  .chosenId = 1,
                  .chosenText = QStringLiteral("临时客户"),
                  .requiredMessage = QStringLiteral("请选择往来单位！")}},
     .radios = {{.name = QStringLiteral("RadioGroup1"),
                 .caption = QStringLiteral("统计类型"),
                 .items = {QStringLiteral("应收款"), QStringLiteral("应付款")},
                 .fragment = QStringLiteral("{index}"),
                 .second = true}},
     .columns = {{.field = "by_billtype", .title = "单据类别", .width = 90},
                 {.field = "by_billcode", .title = "单据编号", .width = 120},
                 {.field = "by_op", .title = "制单人", .width = 70},
                 {.field = "by_billdate", .title = "单据日期", .width = 130, .display = frames::Display::DateTime},
                 summed("by_totalamount", "总金额", 90),
                 summed("by_referamount", "已结算金额", 90),
                 summed("by_shouldamount", "未结算金额", 90)},
     .exportRight = QStringLiteral("2505803"),
     .source = {.open = [](ReportWindow &w) { openItem(w, true); }},
     .loadsOnOpen = false,
     .refreshQueries = true});

} // namespace

} // namespace vendrel::client::reports
