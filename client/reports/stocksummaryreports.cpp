// SPDX-License-Identifier: GPL-3.0-or-later
// 库存汇总表 and 库存状况分布 (menu 统计报表 → 仓库业务报表): the stock summary per goods
// over a period (RE_AllReport family 2, number 0) and the present stock spread over
// brands, stores, classes or subclasses (1 + 统计类型; server/queries/
// trade_reports_stock_summary.cpp).
//
// The summary sends the period as ReportFrom, ReportTo, the goods code as
// ReportCondition (" and a.tablecode like ...") and the store, the stock kind and the
// ticked movement types as ReportCondition2. It opens on today with every movement
// type ticked but asks for none (every kind counts) until a 查询; a 查询 whose ticked
// types are none asks for none either. 明细 opens the movements of the row's goods
// (TForm_RE_ST_Stock_Detail1, report 9) up to the period's end, under the store and the
// stock kind as they stand and the types of the last 查询 (BillTypeList).
//
// The distribution's grid holds the fields the report delivers: by store a column per
// store under "仓库", else the name, good stock, its value and waste stock; the first
// field is never shown. A change of 统计类型 counts from the next load.
#include "client/common/clock.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/reports/reportframe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QRadioButton>

namespace vendrel::client::reports {

namespace {

using frames::Column;

const QStringList kInTypes = {"其它入库",   "采购入库",   "零售退货",   "批发退货", "配送拉货入库", "配送送货入库",
                              "调拨入库",   "盘点入库",   "拆卸入库",   "组装入库", "报废入库",     "翻新入库",
                              "领良品入库", "退良品入库", "退废品入库", "调价入库"};
const QStringList kOutTypes = {"其它出库",     "采购退货", "零售出库",   "批发出库",   "配送送货出库",
                               "配送拉货出库", "调拨出库", "盘点出库",   "组装出库",   "拆卸出库",
                               "翻新出库",     "报废出库", "领良品出库", "退良品出库", "安装使用出库",
                               "维修使用出库", "核销出库", "调价出库"};
const QString kDayFormat = QStringLiteral("yyyy-MM-dd");
const char *const kBillTypeList = "BillTypeList";

QVector<ComboItem> itemsOf(const QStringList &texts)
{
    QVector<ComboItem> out;
    for (const QString &t : texts)
        out << ComboItem{t, int(out.size()) + 1};
    return out;
}

ReportFilter typeList(const char *check, const char *caption, const char *list, const QStringList &types)
{
    return {.check = QString::fromLatin1(check),
            .caption = QString::fromUtf8(caption),
            .kind = FilterKind::CheckList,
            .control = QString::fromLatin1(list),
            .items = itemsOf(types),
            .ticked = true};
}

// 仓库 of the summary: its fragment depends on 产品属性 (storeFragment).
ReportFilter summaryStore()
{
    ReportFilter f = store(QStringLiteral("CheckBox5"), QString());
    f.fragment.clear();
    return f;
}

bool ticked(const ReportWindow &w, const char *check)
{
    const auto *box = w.findChild<QCheckBox *>(QString::fromLatin1(check));
    return box && box->isChecked();
}

// 废品 chosen in 产品属性: 1, else 0.
int stockKind(const ReportWindow &w)
{
    const auto *waste = w.findChild<QRadioButton *>(QStringLiteral("RadioGroup1_1"));
    return waste && waste->isChecked() ? 1 : 0;
}

// The store of 仓库 as the conditions name it: good stock counts the movements without
// a store too.
QString storeFragment(const ReportWindow &w)
{
    const auto *box = w.findChild<QComboBox *>(QStringLiteral("BoxStore"));
    if (!ticked(w, "CheckBox5") || !box || box->currentIndex() <= 0)
        return QString();
    const QString n = QString::number(ComboItemId(box));
    return stockKind(w) == 0 ? QStringLiteral(" and (a.storeid=%1 or a.storeid is null)").arg(n)
                             : QStringLiteral(" and a.storeid=") + n;
}

// The ticked types of a ticked type box, continuing list.
void addTypes(const ReportWindow &w, const char *check, const char *list, QString &types)
{
    const auto *items = w.findChild<QListWidget *>(QString::fromLatin1(list));
    if (!ticked(w, check) || !items)
        return;
    for (int i = 0; i < items->count(); ++i)
        if (items->item(i)->checkState() == Qt::Checked)
            types += (types.isEmpty() ? QStringLiteral(" billtype='") : QStringLiteral(" or billtype='")) +
                     QuoteSql(items->item(i)->text()) + QLatin1Char('\'');
}

QString typesFragment(const ReportWindow &w)
{
    const QString types = w.property(kBillTypeList).toString();
    return types.isEmpty() ? QString() : QStringLiteral(" and (") + types + QLatin1Char(')');
}

QString dayOf(const ReportWindow &w, const char *picker)
{
    const auto *d = w.findChild<QDateEdit *>(QString::fromLatin1(picker));
    return d ? d->date().toString(kDayFormat) : QString();
}

bool summaryQuery(ReportWindow &w)
{
    QString types;
    addTypes(w, "CheckBox2", "CheckListBox1", types);
    addTypes(w, "CheckBox3", "CheckListBox2", types);
    w.setProperty(kBillTypeList, types);
    w.setProperty("ReportFrom", dayOf(w, "DateTimePicker1"));
    w.setProperty("ReportTo", dayOf(w, "DateTimePicker2"));
    w.setProperty("ReportCondition", w.filterCondition());
    w.setProperty("ReportCondition2",
                  storeFragment(w) + QStringLiteral(" and a.typeflag=%1").arg(stockKind(w)) + typesFragment(w));
    return true;
}

// The opening: today alone, every type ticked, good stock, no type asked for.
void summaryOpening(ReportWindow &w)
{
    const QDate today = workstationToday();
    for (const char *picker : {"DateTimePicker1", "DateTimePicker2"})
        if (auto *d = w.findChild<QDateEdit *>(QString::fromLatin1(picker)))
            d->setDate(today);
    w.setProperty(kBillTypeList, QString());
    w.setProperty("ReportFrom", today.toString(kDayFormat));
    w.setProperty("ReportTo", today.toString(kDayFormat));
    w.setProperty("ReportCondition", QString());
    w.setProperty("ReportCondition2", QStringLiteral(" and a.typeflag=0"));
}

QString summaryDrill(ReportWindow &w)
{
    return QStringLiteral(" and a.billdate<='") + dayOf(w, "DateTimePicker2") + QLatin1Char('\'') + storeFragment(w) +
           QStringLiteral(" and a.typeflag=%1").arg(stockKind(w)) + typesFragment(w) +
           QStringLiteral(" and a.goodsid=") + QString::number(w.rows().fieldValue(u"by_id").toLongLong());
}

QVector<Column> summaryColumns()
{
    return {{.field = "by_name", .title = "产品|编号", .width = 100},
            {.field = "by_goodsname", .title = "产品|名称", .width = 120},
            {.field = "by_goodsmodal", .title = "产品|规格型号", .width = 100},
            {.field = "by_goodsunit", .title = "产品|单位", .width = 40},
            summed("by_start_qty", "期初|数量", 60),
            summed("by_start_amt", "期初|金额", 80),
            summed("by_curin_qty", "本期收入|数量", 60),
            summed("by_curin_amt", "本期收入|金额", 80),
            summed("by_curout_qty", "本期发出|数量", 60),
            summed("by_curout_amt", "本期发出|金额", 80),
            summed("by_end_qty", "期末|数量", 60),
            summed("by_end_amt", "期末|金额", 80)};
}

const ReportRegistrar stockTotal({.formClass = QStringLiteral("TForm_RE_ST_Stock_Total1"),
                                  .caption = QStringLiteral("库存汇总表"),
                                  .family = 2,
                                  .number = 0,
                                  .filters = {{.check = QStringLiteral("CheckBox1"),
                                               .caption = QStringLiteral("制单日期："),
                                               .kind = FilterKind::DateRange,
                                               .control = QStringLiteral("DateTimePicker1"),
                                               .control2 = QStringLiteral("DateTimePicker2"),
                                               .orderMessage = QStringLiteral("制单日期错误，请重新选择！"),
                                               .sendsRange = true,
                                               .fixed = true},
                                              {.check = QStringLiteral("CheckBox4"),
                                               .caption = QStringLiteral("产品编号："),
                                               .kind = FilterKind::Text,
                                               .fragment = QStringLiteral(" and a.tablecode like '%{text}%'"),
                                               .control = QStringLiteral("Edit2")},
                                              summaryStore(),
                                              typeList("CheckBox2", "入库类型：", "CheckListBox1", kInTypes),
                                              typeList("CheckBox3", "出库类型：", "CheckListBox2", kOutTypes)},
                                  .radios = {{.name = QStringLiteral("RadioGroup1"),
                                              .caption = QStringLiteral("产品属性"),
                                              .items = {QStringLiteral("良品"), QStringLiteral("废品")}}},
                                  .columns = summaryColumns(),
                                  .exportRight = QStringLiteral("2504603"),
                                  .drill = {.formClass = QStringLiteral("TForm_RE_ST_Stock_Detail1"),
                                            .caption = QStringLiteral("明细"),
                                            .reportNo = 9,
                                            .condition = summaryDrill},
                                  .panelWidth = 215,
                                  .prepare = summaryOpening,
                                  .ownQuery = summaryQuery});

// ---------------------------------------------------------------- the distribution

constexpr int kByStore = 1; // 统计类型's index

QVector<Column> distributionColumns(ReportWindow &w)
{
    const int kind = w.loadedStatistic();
    static const QStringList groupTitles = {QStringLiteral("品牌|名称"), QString(), QStringLiteral("大类|名称"),
                                            QStringLiteral("小类|名称")};
    QVector<Column> out;
    for (const FieldDesc &f : w.rows().fields()) {
        const QString name = f.name;
        Column c{.field = name, .title = name};
        const auto set = [&](const char *title, int width, bool sum) {
            c.title = QString::fromUtf8(title);
            c.width = width;
            if (sum) {
                c.display = frames::Display::Number;
                c.footer = FooterKind::Sum;
            }
        };
        if (kind == kByStore) {
            if (name == QLatin1String("by_name"))
                set("产品|编号", 100, false);
            else if (name == QLatin1String("by_goodsname"))
                set("产品|名称", 120, false);
            else if (name == QLatin1String("by_goodsmodal"))
                set("产品|规格型号", 100, false);
            else if (!out.isEmpty()) {
                set("", 120, true);
                c.title = QStringLiteral("仓库|") + name;
            }
        } else if (name == QLatin1String("by_name")) {
            c.title = groupTitles.value(kind);
            c.width = 100;
        } else if (name == QLatin1String("by_goodstock")) {
            set("良品|数量", 80, true);
        } else if (name == QLatin1String("by_amt")) {
            set("良品|金额", 100, true);
        } else if (name == QLatin1String("by_wastestock")) {
            set("废品|数量", 80, true);
        }
        out << c;
    }
    return out;
}

// 仓库 of the distribution: the condition over the store rows and the store's id as
// ReportFrom.
bool distributionQuery(ReportWindow &w)
{
    const auto *box = w.findChild<QComboBox *>(QStringLiteral("BoxStore"));
    const bool chosen = ticked(w, "CheckBox7") && box && box->currentIndex() > 0;
    w.setProperty("ReportCondition", w.filterCondition());
    w.setProperty("ReportFrom", chosen ? QString::number(ComboItemId(box)) : QString());
    return true;
}

const ReportRegistrar stockGroup({.formClass = QStringLiteral("TForm_RE_ST_Stock_Group1"),
                                  .caption = QStringLiteral("库存状况分布"),
                                  .family = 2,
                                  .number = 1,
                                  .filters = {store(QStringLiteral("CheckBox7"), QStringLiteral(" and b.storeid="))},
                                  .radios = {{.name = QStringLiteral("RadioGroup1"),
                                              .caption = QStringLiteral("统计类型"),
                                              .items = {QStringLiteral("品牌"), QStringLiteral("仓库"),
                                                        QStringLiteral("大类"), QStringLiteral("小类")}}},
                                  .statistic = {.radio = QStringLiteral("RadioGroup1")},
                                  .exportRight = QStringLiteral("2504703"),
                                  .ownQuery = distributionQuery,
                                  .fieldColumns = distributionColumns,
                                  .noDocument = true});

// ---------------------------------------------------------------- the asset receipts

// 明细 of the asset list's 入库明细 (ReportNo 12, " and b.assetsid=" + the asset): the
// receipt lines of one asset, all in red; a line opens its receipt view-only.
const ReportRegistrar assetReceipts(
    {.formClass = QStringLiteral("TForm_RE_ST_Assets_Detail1"),
     .caption = QStringLiteral("明细"),
     .family = 2,
     .columns = {{.field = "by_billdate", .title = "制单日期", .width = 75},
                 {.field = "by_billcode", .title = "单据编号", .width = 125},
                 {.field = "by_company", .title = "厂商", .width = 100},
                 {.field = "by_department", .title = "业务部门", .width = 80},
                 {.field = "by_salesman", .title = "业务员", .width = 80},
                 {.field = "by_op", .title = "制单人", .width = 80},
                 {.field = "by_emp", .title = "审核人", .width = 80},
                 {.field = "by_empdate", .title = "审核时间", .width = 125, .display = frames::Display::DateTime},
                 {.field = "by_traffic", .title = "货运方式", .width = 80},
                 {.field = "by_express", .title = "货运单号", .width = 100},
                 {.field = "by_goodsno", .title = "编号", .width = 100},
                 {.field = "by_goodsname", .title = "名称", .width = 120},
                 {.field = "by_goodsmodal", .title = "规格型号", .width = 100},
                 {.field = "by_goodsunit", .title = "单位", .width = 40},
                 summed("by_qty", "数量", 60),
                 summed("by_amt", "金额", 80)},
     .source = {.otherwise = QStringLiteral("TForm_ST_AssetsIn_Edit1"), .idField = QStringLiteral("by_referbillid")},
     .modal = true,
     .reachedFrom = QStringLiteral("TForm_ST_Assets"),
     .redText = [](const RowSet &, int) { return true; },
     .numberIsReportNo = true,
     .totalText = false});

} // namespace

} // namespace vendrel::client::reports
