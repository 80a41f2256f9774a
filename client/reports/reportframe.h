// SPDX-License-Identifier: GPL-3.0-or-later
// The trade report frame: every purchase, sales and stock report window and every
// drill-down window of the reports is a ReportDecl shown by ReportWindow. A report
// window (an MDI child of the main menu, one per caption, with its tab) has the
// filter panel at the left (check boxes with their editors, radio groups, 查询), the
// buttons 明细 or 单据, 导出 and 退出 over a read-only grid with the footer "合计" and
// the sums of its summed columns; a drill-down window (modal, made by its report window
// with the arguments "ReportCondition" and "ReportNo") has no filter panel and loads on
// show.
//
// Rules:
// - One load is one RE_AllReport (ReportRequest: [0] family, [1] report number, [2]
//   ReportFrom, [3] ReportTo, [4] ReportCondition, [5] ReportCondition2, the rest
//   empty; 7 elements, 9 in family 2) and the provider's rows in one packet; the loading
//   window shows meanwhile. A failed load shows no message and leaves the grid empty.
// - 查询 rebuilds the condition: the base fragment, then the fragment of every ticked
//   filter in the declaration's order (a combo only when an item after its empty first
//   one is chosen; typed texts with their quotes doubled), then the radio groups'
//   fragments. 刷新 loads the condition as it is; the filter panel is not read.
// - Opening a report window sets its date ranges to the first of the month .. today
//   (workstationClock()) and loads the base fragment with the filters ticked by default.
// - 明细 and 单据 do nothing on an empty grid. 明细 opens the drill-down with the
//   condition of the rows on show narrowed to the current row's key, by the statistic
//   those rows were loaded under; 单据 opens the row's source bill view-only.
// - 导出 of a report window needs its export right ("您没有此项权限，请联系管理员！");
//   a drill-down exports without one.
// - A list window (query > 0) loads the numbered query through AA_Query with the
//   condition instead (all rows at once); its 单据 opens the row's order or bill.
// - A range that travels as ReportFrom/ReportTo (sendsRange) takes no fragment; a
//   report number by the ticked check box (numbersByCheck) is fixed by 查询 and by the
//   opening, so that 刷新 asks what the rows on show were; a window with numberOnRefresh
//   asks on 刷新 by the box ticked now, with that box's range as the last 查询 read it.
// - A window whose filters are marked second sends their fragments (and the radio
//   groups' marked so) as ReportCondition2, the others as ReportCondition.
// - 更多条件... runs the window's advanced search; the condition it confirms replaces
//   the window's whole and is loaded; a cancelled search changes nothing.
// - A filter without a check box (an empty check) shows its caption as a label.
// - A fixed filter's check box stays ticked; a window with conditionTwice sends its
//   condition as ReportCondition2 too. An inverted filter's fragment joins while its box
//   is not ticked (含对冲单: " and a.hedgingflag=0" unless offset bills are asked for),
//   the opening included; a filter with fragment2 adds it to ReportCondition2 as well.
// - A modal window with a drill-down opens it by 明细; other modal windows are lists
//   whose 单据 opens the row's source.
// - A check list filter (CheckList) opens with every item ticked.
// - A row command (RowCommand) shows only when the opening asks for it, and then fixes
//   the report number for the window's life; 刷新 and the command reload in that mode.
// - A range with an orderMessage stops 查询 with that message and the focus on its
//   first control when it runs backwards (a month range: when it is not at least one
//   month long); nothing is loaded. A range with orderAlways is tested so even while
//   its check box is clear. A combo with an emptyMessage, ticked while nothing is
//   chosen, stops 查询 with that message and the focus on the combo.
// - A drill-down whose opener hands it public fields of its own (DrillDown::ownFields)
//   gets those alone; a window without a document action (noDocument) has neither
//   明细 nor 单据, and a double click opens nothing.
// - A combo filter with an emptyFragment sends it while no item after the empty first
//   one is chosen.
// - Filters of one group (FilterGroup) join as alternatives: their fragments, " or"
//   between them, inside the group's text, which follows the other filters.
// - A radio group with fixes ticks and locks the check box of its chosen item and
//   clears and frees the others (the choice, not the user, decides which filter holds).
// - A window with a chart (ReportChart) shows a pie beside the grid, one slice for each
//   row with a count above 0, rebuilt by every load and titled by the statistic the
//   rows were loaded under; its 保存 writes the chart as a bitmap instead of 导出.
// - A window that does not load on opening (loadsOnOpen false) opens with an empty
//   condition and no rows; 查询 and 刷新 load. With refreshQueries 刷新 runs 查询.
// - A partner box with a requiredMessage stops 查询 with it while no partner is
//   chosen.
//
//   const ReportRegistrar saleOut({.formClass = "TForm_RE_SS_Saleout_Detail1", .caption = "销售出库明细表",
//       .family = 1, .number = 15, .baseCondition = " and a.billtype=0",
//       .filters = {billDate(), customerName()}, .columns = {...}, .exportRight = "2502003",
//       .source = {.typeField = "by_typeflag", .forms = {{"零售", "TForm_SS_Sale1_Edit1"}},
//                  .otherwise = "TForm_SS_Sale2_Edit1"}});
#pragma once

#include "client/common/clock.h"
#include "client/common/queryhelpers.h"
#include "client/frames/formdecl.h"
#include "client/frames/framecore.h"

#include <QDate>
#include <QHash>
#include <QVector>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QButtonGroup;

namespace vendrel::client {
class RowSet;
class DataGrid;
} // namespace vendrel::client

namespace vendrel::client::reports {

enum class FilterKind {
    DateRange, // two date pickers: {from} and {to} as yyyy-mm-dd
    Text,      // an edit: {text}, its quotes doubled; within a like pattern escaped, the escape after it
    Combo,     // a drop-down list with an empty first item: {id} of the chosen item, {item} its text
    Flag,      // the check box alone: {flag}, "1" while ticked
    // four number boxes, year and month from (control, control2) and to (control3,
    // control4): {from} the month text of the first month, {to} the month after the last
    MonthRange,
    // one number box (control), from 1998 to this year, opened on this year: {year}; with
    // sendsRange the year goes as ReportFrom (ReportTo empty)
    Year,
    // a read-only class box with its button (control + "Button") that picks a class of
    // the classification tree treeKind: {levelcode} of the picked class; emptyFragment
    // while the box is empty (nothing picked, or the tree's 全部 picked)
    ClassBox,
    // one date picker (control), opened on today: {date} as yyyy-mm-dd; sent as a range
    // it is ReportFrom, and ReportTo is empty
    Day,
    // a partner box (control) dropping down the companies (query 44, name and address):
    // {id} of the picked partner; a pick runs 查询, so does Enter while nothing drops down
    Partner,
    // a list of check boxes (control) of the items' texts, all ticked when the window
    // opens; a window's own query hook reads them
    CheckList,
};

// A month as the month reports send it: the year's digits and the month's without a
// leading zero (2013, 5: "20135"); the bound of a range is the month after its last.
QString monthText(int year, int month);
QString monthBound(int year, int month);
// Months from (year, month) to (year2, month2): 0 for the same month.
int monthsBetween(int year, int month, int year2, int month2);

// A combo's items from a numbered query (FillComboFromQuery).
struct ComboQuery {
    int query = 0;
    QString condition;
    QString textField = QStringLiteral("name");
    QString idField;
};
struct ComboItem {
    QString text;
    int id = 0;
};

struct ReportFilter {
    QString check;   // the check box ("CheckBox1")
    QString caption; // "制单日期："
    FilterKind kind = FilterKind::Text;
    QString fragment;           // " and a.billdate>='{from}' and a.billdate<='{to}'"
    QString control;            // the editor ("Edit1", "BoxDepartment", "DateTimePicker1")
    QString control2;           // the second date picker ("DateTimePicker2")
    ComboQuery list{};          // a combo's items from a query
    QVector<ComboItem> items{}; // or fixed items after the empty first one
    bool ticked = false;        // ticked when the window opens

    // A month range's to year and to month.
    QString control3{}, control4{};
    QString orderMessage{};  // a range that runs backwards stops 查询 with this
    QString exclusive{};     // the check box this one alternates with
    bool sendsRange = false; // the range goes as ReportFrom, ReportTo, not as a fragment
    bool needsText = false;  // a text filter whose empty text adds nothing
    bool fixed = false;      // ticked for good: its check box cannot be cleared
    bool second = false;     // the fragment joins ReportCondition2 (a stock summary's bill filters)
    QString emptyFragment{}; // a class box's or a combo's fragment while it is empty
    int treeKind = 0;        // a class box's tree (28 goods classes)
    bool orderAlways = false; // the range's order is tested whether ticked or not
    QString group{};          // the FilterGroup this filter is an alternative of
    QString emptyMessage{};   // a ticked combo with nothing chosen stops 查询 with this
    bool inverted = false;   // the fragment joins while the box is NOT ticked (含对冲单)
    // A window of two conditions whose filters speak to both: the fragment that joins
    // ReportCondition2 (placeholders as in fragment) while fragment joins ReportCondition.
    QString fragment2{};
    bool opensToday = false; // a date range opens on today .. today
    // A partner box: the partner chosen when the window opens (its id and name), and
    // the message that stops 查询 while none is chosen (the focus in the box).
    qint64 chosenId = 0;
    QString chosenText{};
    QString requiredMessage{};
};

// Filters joined as alternatives: text holds "{alternatives}", the fragments of the
// group's ticked filters (each beginning with a blank) with " or" between them.
struct FilterGroup {
    QString name;
    QString text;
};

// A radio group: its fragment ({index}) joins every 查询's condition after the filters;
// none joins the opening condition. Empty fragment: the group chooses something else.
struct ReportRadio {
    QString name;    // "RadioGroup1"
    QString caption; // "产品属性"
    QStringList items;
    QString fragment{};
    int columns = 2;
    bool second = false; // the fragment joins ReportCondition2
    QStringList fixes{}; // per item: the check box it ticks and locks (the others cleared and freed)
};

// A report whose number follows a radio group (统计类型): number + the group's index,
// read at every load; column 0 takes the index's title and the goods columns show only
// at index 0.
struct Statistic {
    QString radio;
    QStringList titles;          // of column 0, per index
    QVector<int> goodsColumns{}; // hidden at every other index
    int goodsIndex = 0;          // the index at which the goods columns show
    QVector<int> amountColumns{}; // hidden at goodsIndex, shown at every other
};

// A pie chart beside the grid: a slice per row whose countField is above 0, labelled by
// labelField, coloured by pieColour of the slice's position; its title per statistic
// index (one title for all).
struct ReportChart {
    QStringList titles;
    QString labelField = QStringLiteral("by_name");
    QString countField = QStringLiteral("by_count");
    bool enabled() const { return !titles.isEmpty(); }
};

class ReportWindow;
class PieChart;

// A window of one chosen record (销售单品分析): the filter panel lies across the top,
// its filters without check boxes; there is neither 查询 nor 明细. The opening and the
// choice's button run the picker; a confirmed pick copies the fields of the picker's
// current row into the window's properties and loads, a cancelled one changes nothing.
// 刷新 loads only after a pick; the request's [2] .. [5] come from the hook.
struct RecordChoice {
    QString button;  // "SpeedButton3"
    QString caption; // "选择产品"
    QString picker;  // the picker's form class; empty: no choice
    QVariantMap pickerArgs{};
    QVector<QPair<QString, QString>> take{}; // the picker row's field, the window's property
    std::function<QStringList(ReportWindow &)> request{};
};

// 明细: the drill-down form and the key fragment of the current row, per statistic index
// (or one for all), followed by the key field's value as a whole number (keyCondition:
// a row without a key lists what has none); or the whole
// condition from a hook of the report (the current row of a non-empty grid).
struct DrillDown {
    QString formClass;
    QString caption;
    int reportNo = 0;
    QStringList fragments;
    QString keyField = QStringLiteral("by_id");
    std::function<QString(ReportWindow &)> condition{};
    // Or the drill-down's public fields from a hook, handed over alone (no condition,
    // no ReportNo).
    std::function<QVariantMap(ReportWindow &)> ownFields{};
    // Further texts of the drill-down ("ReportFrom", "ReportTo", "ReportCondition2").
    std::function<QVariantMap(ReportWindow &)> arguments{};
    // The drill-down's ReportNo by the rows on show, in place of reportNo.
    std::function<int(ReportWindow &)> reportNoOf{};
};

// 单据: the source bill's editor by the row's bill type text, view-only.
struct BillForm {
    QString typeText;
    QString formClass;
    int kind = 0; // billKind of the opening; 0: the source's
};
struct SourceBill {
    QString typeField;
    QVector<BillForm> forms{};
    QString otherwise; // the editor of every other type text
    QString idField = QStringLiteral("by_id");
    QString caption = QStringLiteral("单据明细");
    int kind = 0; // billKind of the opening (13 a repair order)
    // Opens the current row's source instead (a grid that is not empty), where more
    // than a type text chooses the form (an open item's side and kind).
    std::function<void(ReportWindow &)> open{};
};

// A command at the left of the button bar (确认提醒 of a reminder list), shown only in a
// window opened with the argument `argument` true; while it shows, the window asks for
// report `number`. It does nothing on an empty grid; its run answers whether the rows
// are loaded again.
struct RowCommand {
    QString name;     // "confirmReminder"
    QString button;   // "SpeedButton3"
    QString caption;  // "确认提醒"
    QString argument; // "confirmButton"
    int number = 0;
    std::function<bool(ReportWindow &)> run{};
};

// The report number while a check box is ticked (the first ticked one of the list).
struct CheckNumber {
    QString check;
    int number = 0;
};

struct ReportDecl {
    QString formClass;
    QString caption;
    int family = 0;
    int number = 0;
    // A drill-down whose "ReportNo" chooses its number: 0 the first, else the second.
    QVector<int> numbersByReportNo{};
    QString baseCondition{};
    QVector<ReportFilter> filters{};
    QVector<ReportRadio> radios{};
    Statistic statistic{};
    QVector<frames::Column> columns{};
    QString exportRight{}; // empty: 导出 without a right test (drill-downs)
    DrillDown drill{};     // a summary's 明细
    SourceBill source{};   // a window of lines: 单据
    bool modal = false;    // a drill-down window, not a menu's child
    QString reachedFrom{}; // the report window that opens a drill-down
    int panelWidth = 195;
    int query = 0; // a list window: the numbered query it loads through AA_Query
    QVector<CheckNumber> numbersByCheck{};
    // 刷新 asks by the box of numbersByCheck ticked now, with that box's range as the last
    // 查询 or the opening read it (false: 刷新 asks what the rows on show were).
    bool numberOnRefresh = false;
    frames::RowTest redText{}; // rows drawn in red text
    bool footer = true;        // false: a list without the footer row
    // 更多条件...: the advanced search dialog (with its arguments) whose condition
    // replaces the window's; none when empty. And a note above the grid.
    QString advancedSearch{};
    QVariantMap advancedArgs{};
    QString note{};
    // The condition goes as ReportCondition2 as well (the same text in [4] and [5]).
    bool conditionTwice = false;
    RecordChoice recordChoice{};
    // The opening condition begins with this (before the ticked filters' fragments), in
    // ReportCondition2 when a filter of the window joins that text, else in ReportCondition.
    QString openingBase{};
    // Run once when the window first shows, after its columns are made and before the
    // first load (a drill-down's columns by its ReportNo).
    std::function<void(ReportWindow &)> prepare{};
    bool numberIsReportNo = false; // a drill-down that sends its caller's ReportNo as the number
    QVector<FilterGroup> groups{};
    ReportChart chart{};
    bool loadsOnOpen = true;
    // The popup menu also on a right click anywhere in the window (its filters and its
    // bar), not only in the grid.
    bool windowPopup = false;
    // 刷新 is a new 查询 (the filters read again and checked) rather than a reload of the
    // last request: a window that does not load on opening and whose request needs what
    // only 查询 puts together (a chosen partner).
    bool refreshQueries = false;
    // The caption of the detail command where it differs from 明细 (a summary) or 单据 (a
    // window of lines).
    QString detailCaption{};
    RowCommand rowCommand{};
    // 查询 of a window whose conditions are no run of the filters' fragments: it sets the
    // window's properties (ReportCondition, ReportCondition2, ReportFrom ...) itself,
    // after the date order test and the ranges that travel as ReportFrom, ReportTo, and
    // answers whether to load (false: it refused, with its message).
    std::function<bool(ReportWindow &)> ownQuery{};
    // A grid of the fields a report delivers: after every load the columns are made
    // again from the hook (empty after a failed load); the first field (the row's key)
    // is hidden and the second column's footer shows "合计".
    std::function<QVector<frames::Column>(ReportWindow &)> fieldColumns{};
    bool totalText = true; // false: the footer shows its sums without "合计"
    bool noDocument = false; // a list whose rows open nothing: neither 明细 nor 单据
    bool gridHint = true;    // false: the grid shows no hint ("单击右键操作")
};

// The window of a declaration. Its public fields are the properties "ReportCondition",
// "ReportFrom", "ReportTo", "ReportCondition2" and "ReportNo".
class ReportWindow : public frames::FrameWindow {
    Q_OBJECT
public:
    ReportWindow(const ReportDecl &decl, QWidget *owner);

    RowSet &rows() { return *m_rows; }
    DataGrid *grid() const { return m_grid; }
    // The condition of 查询 from the filter panel as it stands.
    QString filterCondition() const;
    // The part of it for ReportCondition2: the fragments of the filters and radio groups
    // marked second (empty when none is).
    QString filterCondition2() const;
    // The report number the next load sends.
    int reportNumber() const;
    // The condition the rows on show were asked with, and the statistic index they
    // were loaded under.
    QString condition() const;
    int loadedStatistic() const { return m_loadedStatistic; }
    // The dates (from, to as yyyy-mm-dd) of the date range of that check box at the last
    // 查询 or opening; empty when the box was not ticked then.
    QStringList loadedRange(const QString &check) const { return m_loadedRanges.value(check); }
    void query();
    void load();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void buildFilterPanel(QWidget *panel);
    void openDefaults();
    void drillDown();
    void openSource();
    void exportRows();
    void advancedQuery();
    void applyStatistic(int index);
    int statisticIndex() const;
    bool splitsConditions() const;
    QString conditionOf(bool second) const;
    int radioIndex(const QString &name) const;
    QString fragmentOf(const ReportFilter &f) const;
    bool partnersChosen();
    bool rangesInOrder();
    void takeRange();
    void takeTickedNumber();
    void chooseRecord();
    void pickClass(const ReportFilter &f);
    void applyFixes(const ReportRadio &r, int index);
    void saveChart();
    void runRowCommand();
    void columnsFromFields();
    // Asks for the rows and shows them; answers the server's refusal, shown once the
    // loading window is gone (empty when there is none).
    QString loadRows(int statistic);
    // The read of the rows loadRows asks for now (none for a window without rows of a
    // query or report, or without a server).
    std::optional<ListRead> rowsRead();
    // The window's rows as it opens depend on nothing but its boxes' defaults (no hook
    // prepares them, no record or number is chosen first): they go with its lookups, which
    // wait for its first showing (m_lookups).
    bool rowsGoWithLookups() const;

    const ReportDecl &m_d;
    RowSet *m_rows;
    DataGrid *m_grid;
    PieChart *m_chart = nullptr;
    bool m_shown = false;
    QList<ComboFill> m_lookups; // the combos' lookups still to read, with the opening's rows
    int m_loadedStatistic = 0;
    int m_checkNumber = -1; // numbersByCheck's choice at the last 查询 or opening
    bool m_picked = false;  // a record chosen (RecordChoice)
    QHash<QString, QStringList> m_loadedRanges;
    QHash<QString, QStringList> m_rangeTexts; // ReportFrom, ReportTo of each range at the last 查询
    bool m_rowCommandOn = false; // the RowCommand shows (fixed when the window first shows)
};

// Registers the declaration's window with the form registry and the walker.
struct ReportRegistrar {
    explicit ReportRegistrar(ReportDecl decl);
};

// ---------------------------------------------------------------- filters of the reports

// 制单日期 (ticked when the window opens) and 审核日期 over a's dates.
ReportFilter billDate(const QString &check = QStringLiteral("CheckBox1"));
ReportFilter auditDate(const QString &check = QStringLiteral("CheckBox2"));
// A range of days or of months (its four year and month boxes from CSpinEdit<firstBox>)
// of the day and month reports, either of two date kinds: ticked or not at the opening,
// exclusive with the check box other; sent as ReportFrom and ReportTo, or with a
// fragment of days joined to the condition instead.
ReportFilter dayRange(const char *check, const char *caption, const char *from, const char *to, const char *other,
                      bool ticked, const QString &fragment = {});
ReportFilter monthRange(const char *check, const char *caption, int firstBox, const char *other, bool ticked);
// 制单日期 for good (CheckBox1), its days (DateTimePicker1, 2) or months (CSpinEdit1 to 4)
// travelling as ReportFrom and ReportTo: the day and month reports of one date kind.
ReportFilter fixedBillDays();
ReportFilter fixedBillMonths();
// A partner's name, full name or initials (c): 客户名称, 厂商名称.
ReportFilter partnerName(const QString &check, const QString &caption, const QString &edit = QStringLiteral("Edit1"));
// The goods code and name (f).
ReportFilter goodsCode(const QString &check, const QString &edit = QStringLiteral("Edit2"));
ReportFilter goodsName(const QString &check, const QString &edit);
// 业务部门 (query 25), 业务员 (36, the salesmen in use), 仓库 (24, the stores in use).
ReportFilter department(const QString &check, const QString &fragment = QStringLiteral(" and a.departmentid="));
ReportFilter salesman(const QString &check, const QString &fragment);
ReportFilter store(const QString &check, const QString &fragment);
// A combo of fixed items.
ReportFilter choice(const QString &check, const QString &caption, const QString &box, const QString &fragment,
                    const QVector<ComboItem> &items);
// A flag: the fragment followed by 1 while ticked.
ReportFilter flag(const QString &check, const QString &caption, const QString &fragment);

// A number column with its footer sum.
frames::Column summed(const char *field, const char *title, int width = 80);

// The group of a summary row for its 明细, over the group's column as the condition names
// it ("a.shopid"): " and <column>=<id>", or for by_id 0 (the rows without a group, as
// the summaries make them) noGroup(column).
QString groupOf(const QString &column, qint64 id);
// The rows without a group: " and (<column> is null or <column>=0)".
QString noGroup(const QString &column);
// A drill-down's key: the fragment (" and a.customerid=") followed by the row's id; for
// an id of 0 or less (a summary's row without a partner, which holds the bills whose
// partner is empty or 0) noGroup of the fragment's column.
QString keyCondition(const QString &fragment, qint64 id);

} // namespace vendrel::client::reports
