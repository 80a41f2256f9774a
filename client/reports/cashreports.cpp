// SPDX-License-Identifier: GPL-3.0-or-later
// 账款业务报表 (menu 统计报表): 收支日报表 and 收支月报表 (RE_AllReport family 3, report 0 by
// day with the days as ReportFrom and ReportTo, 1 by month with the month texts), 收款单
// and 付款单 明细表 (6, one row per bill) and 汇总表 (2 + 统计类型: partner, department,
// settlement method, account), and 收支流水表 (11, the bills in audit order with the
// account balance: ReportCondition selects the bills of the balance, aa, and
// ReportCondition2 the rows, a); server/queries/cash_reports.cpp. Their drill-downs:
// 明细 (TForm_RE_AC_Cash_Detail1, report 6: the bills of a day, a month or a summary row;
// a payment red when opened from a day or month report, ReportNo 0) and 结算明细
// (TForm_RE_AC_Cash_Detail2, client/finance: the settlement lines of one bill, opened with
// " a.cashid=" and the row's by_id).
//
// Rules:
// - "含对冲单" unticked (as the windows open) leaves the offset bills out.
// - A day or month row drills into its bills within the condition its rows were loaded
//   with (account, item, department, partner, offsets), so that the bills add up to the
//   row whatever the boxes show meanwhile. A day row names the day of the bill date, a
//   month row its month's first day and the next month's, months of two digits: a bill
//   dated at a time of its day is among them.
// - A summary row drills into the bills of the condition its rows were loaded with,
//   narrowed by the grouping they were loaded under (empty or 0 for the bills without one).
#include "client/reports/reportframe.h"

#include "client/common/rowset.h"

namespace vendrel::client::reports {

namespace {

using frames::Column;

const QString kBills = QStringLiteral("TForm_RE_AC_Cash_Detail1");
const QString kBillsCaption = QStringLiteral("明细");
const QString kSettlements = QStringLiteral("TForm_RE_AC_Cash_Detail2");
const QString kSettlementsCaption = QStringLiteral("结算明细");
const QString kNoOffsets = QStringLiteral(" and a.hedgingflag=0");
const QString kPartnerName =
    QStringLiteral(" and (d.name like '%{text}%' or d.namecode like '%{text}%' or d.fullname like '%{text}%')");

// ---------------------------------------------------------------- filters

ReportFilter combo(const QString &check, const QString &caption, const QString &box, const QString &fragment,
                   const ComboQuery &list)
{
    return {.check = check,
            .caption = caption,
            .kind = FilterKind::Combo,
            .fragment = fragment + QStringLiteral("{id}"),
            .control = box,
            .list = list};
}

ReportFilter chargeAccount(const QString &check, const QString &fragment = QStringLiteral(" and a.chargeaccountid="))
{
    return combo(
        check, QStringLiteral("结算账户："), QStringLiteral("BoxChargeaccount"), fragment,
        {.query = 22, .condition = QStringLiteral(" a.useflag=0"), .idField = QStringLiteral("chargeaccountid")});
}

ReportFilter chargeItem(const QString &check, const QString &caption, const QString &condition)
{
    return combo(check, caption, QStringLiteral("ComboBox1"), QStringLiteral(" and a.chargeitemid="),
                 {.query = 21, .condition = condition, .idField = QStringLiteral("chargeitemid")});
}

ReportFilter staff(const QString &check, const QString &caption, const QString &box, const QString &fragment)
{
    return combo(check, caption, box, fragment,
                 {.query = 36, .condition = QStringLiteral(" a.useflag=0"), .idField = QStringLiteral("staffid")});
}

// 含对冲单: while it is not ticked the offset bills stay out.
ReportFilter offsets(const QString &check)
{
    return {.check = check,
            .caption = QStringLiteral("含对冲单"),
            .kind = FilterKind::Flag,
            .fragment = kNoOffsets,
            .inverted = true};
}

ReportFilter text(const QString &check, const QString &caption, const QString &edit, const QString &fragment)
{
    return {.check = check, .caption = caption, .kind = FilterKind::Text, .fragment = fragment, .control = edit};
}

// ---------------------------------------------------------------- 收支日报表, 收支月报表

QVector<ReportFilter> incomeFilters(ReportFilter range)
{
    ReportFilter customer = text(QStringLiteral("CheckBox7"), QStringLiteral("客户名称"), QStringLiteral("Edit1"),
                                 QStringLiteral(" and exists(select 1 from aa_company x where a.companyid=x.companyid "
                                                "and (x.name like '%{text}%' or x.namecode like '%{text}%'))"));
    customer.needsText = true;
    return {std::move(range),
            chargeAccount(QStringLiteral("CheckBox2")),
            chargeItem(QStringLiteral("CheckBox4"), QStringLiteral("结算项目："), QString()),
            department(QStringLiteral("CheckBox5")),
            customer,
            offsets(QStringLiteral("CheckBox3"))};
}

QVector<Column> incomeColumns(Column first)
{
    return {first,
            summed("by_in_should", "收入|应收", 90),
            summed("by_in_disc", "收入|折扣", 80),
            summed("by_in_fact", "收入|实收", 90),
            summed("by_out_should", "支出|应付", 90),
            summed("by_out_disc", "支出|折扣", 80),
            summed("by_out_fact", "支出|实付", 90),
            summed("by_total_amt", "实收-实付", 100)};
}

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// The bills of a day row, within the condition the rows were loaded with: those whose
// bill date falls on that day at any time, as the row sums them.
QString dayBills(ReportWindow &w)
{
    const QString day = w.rows().fieldValue(u"by_curdate").toString().left(10);
    return QStringLiteral(" and convert(varchar,a.billdate,23)='") + day + QLatin1Char('\'') + w.condition();
}

// A month row ("201303"): from its first day to the next month's first, within the
// condition the rows were loaded with.
QString monthBills(ReportWindow &w)
{
    const QString month = w.rows().fieldValue(u"by_curmonth").toString();
    const int year = month.left(4).toInt(), m = month.mid(4, 2).toInt();
    const QString from = QString::number(year) + QLatin1Char('-') + twoDigits(m) + QStringLiteral("-01");
    const QString to = m >= 12 ? QString::number(year + 1) + QStringLiteral("-01-01")
                               : QString::number(year) + QLatin1Char('-') + twoDigits(m + 1) + QStringLiteral("-01");
    return QStringLiteral(" and a.billdate>='") + from + QStringLiteral("' and a.billdate<'") + to + QLatin1Char('\'') +
           w.condition();
}

DrillDown billsOf(std::function<QString(ReportWindow &)> condition, int mode = 0)
{
    return {.formClass = kBills, .caption = kBillsCaption, .reportNo = mode, .condition = std::move(condition)};
}

const ReportRegistrar day({.formClass = QStringLiteral("TForm_RE_AC_Cash_Day"),
                           .caption = QStringLiteral("收支日报表"),
                           .family = 3,
                           .number = 0,
                           .filters = incomeFilters(fixedBillDays()),
                           .columns = incomeColumns({.field = "by_curdate", .title = "业务日期", .width = 90}),
                           .exportRight = QStringLiteral("2505203"),
                           .drill = billsOf(dayBills)});

const ReportRegistrar month({.formClass = QStringLiteral("TForm_RE_AC_Cash_Month"),
                             .caption = QStringLiteral("收支月报表"),
                             .family = 3,
                             .number = 1,
                             .filters = incomeFilters(fixedBillMonths()),
                             .columns = incomeColumns({.field = "by_curmonth", .title = "业务月份", .width = 80}),
                             .exportRight = QStringLiteral("2505303"),
                             .drill = billsOf(monthBills)});

// ---------------------------------------------------------------- the bills and the journal

// The columns of a bill row; the first title and the amounts' by the window.
QVector<Column> billColumns(const char *kind, const char *should, const char *fact)
{
    return {{.field = "by_billtype", .title = QString::fromUtf8(kind), .width = 80},
            {.field = "billcode", .title = "单据编号", .width = 110},
            {.field = "billdate", .title = "制单日期", .width = 80, .display = frames::Display::Date},
            {.field = "by_op", .title = "制单人", .width = 70},
            {.field = "by_company", .title = "往来单位", .width = 140},
            summed("by_inout_should", should, 90),
            summed("by_inout_disc", "折扣", 80),
            summed("by_inout_fact", fact, 90),
            {.field = "by_chargetype", .title = "结算方式", .width = 80},
            {.field = "by_chargeaccount", .title = "结算账户", .width = 80},
            {.field = "by_invoice", .title = "发票类别", .width = 80},
            {.field = "invoiceno", .title = "发票号码", .width = 90},
            {.field = "checkno", .title = "支票号码", .width = 90},
            {.field = "docno", .title = "凭证号码", .width = 90},
            {.field = "by_chargeitem", .title = "结算项目", .width = 80},
            {.field = "by_department", .title = "业务部门", .width = 80},
            {.field = "by_salesman", .title = "业务员", .width = 70},
            {.field = "empdate", .title = "审核时间", .width = 130, .display = frames::Display::DateTime},
            {.field = "by_emp", .title = "审核人", .width = 70},
            {.field = "remark", .title = "备注", .width = 160}};
}

// The settlement lines of the current bill row.
QString settlementsOf(ReportWindow &w)
{
    return QStringLiteral(" a.cashid=") + QString::number(w.rows().fieldValue(u"by_id").toLongLong());
}

DrillDown settlementLines()
{
    return {.formClass = kSettlements, .caption = kSettlementsCaption, .condition = settlementsOf};
}

// A payment of a list opened from a day or month report (its ReportNo 0).
bool paymentOfTheDay(const RowSet &rows, int row)
{
    const QObject *window = rows.parent();
    return window && window->property("ReportNo").toInt() == 0 && rows.value(row, u"billtype").toInt() == 1;
}

// 明细: the bills of a day, month or summary row.
const ReportRegistrar bills({.formClass = kBills,
                             .caption = kBillsCaption,
                             .family = 3,
                             .number = 6,
                             .columns = billColumns("单据类别", "应收/付款", "实收/付款"),
                             .drill = settlementLines(),
                             .modal = true,
                             .reachedFrom = QStringLiteral("TForm_RE_AC_Cash_Day"),
                             .redText = paymentOfTheDay});

// 收支流水表: every filter speaks to both conditions, aa for the balance, a for the rows.
ReportFilter both(ReportFilter f, const QString &balance, const QString &rows)
{
    f.fragment = balance;
    f.fragment2 = rows;
    return f;
}

QVector<ReportFilter> journalFilters()
{
    ReportFilter billDays = billDate();
    billDays.ticked = false;
    ReportFilter auditDays = auditDate();
    auditDays.fixed = true;
    return {
        both(billDays, QStringLiteral(" and aa.billdate>='{from}' and aa.billdate<='{to}'"),
             QStringLiteral(" and a.billdate>='{from}' and a.billdate<='{to}'")),
        both(auditDays, QStringLiteral(" and convert(varchar,aa.empdate,23)<='{to}'"),
             QStringLiteral(" and convert(varchar,a.empdate,23)>='{from}' and convert(varchar,a.empdate,23)<='{to}'")),
        both(text(QStringLiteral("CheckBox4"), QStringLiteral("单位名称："), QStringLiteral("Edit2"), QString()),
             kPartnerName, kPartnerName),
        both(text(QStringLiteral("CheckBox3"), QStringLiteral("发票号码："), QStringLiteral("Edit1"), QString()),
             QStringLiteral(" and aa.invoiceno like '%{text}%'"), QStringLiteral(" and a.invoiceno like '%{text}%'")),
        both(department(QStringLiteral("CheckBox5")), QStringLiteral(" and aa.departmentid={id}"),
             QStringLiteral(" and a.departmentid={id}")),
        both(salesman(QStringLiteral("CheckBox6"), QString()), QStringLiteral(" and aa.salesmanid={id}"),
             QStringLiteral(" and a.salesmanid={id}")),
        both(staff(QStringLiteral("CheckBox9"), QStringLiteral("制单人："), QStringLiteral("BoxOp"), QString()),
             QStringLiteral(" and aa.opid={id}"), QStringLiteral(" and a.opid={id}")),
        both(staff(QStringLiteral("CheckBox10"), QStringLiteral("审核人："), QStringLiteral("BoxEmp"), QString()),
             QStringLiteral(" and aa.empid={id}"), QStringLiteral(" and a.empid={id}")),
        both(chargeAccount(QStringLiteral("CheckBox8")), QStringLiteral(" and aa.chargeaccountid={id}"),
             QStringLiteral(" and a.chargeaccountid={id}")),
        both(offsets(QStringLiteral("CheckBox7")), kNoOffsets, kNoOffsets),
    };
}

QVector<Column> journalColumns()
{
    return {{.field = "by_billtype", .title = "单据类别", .width = 70},
            {.field = "empdate", .title = "审核时间", .width = 130, .display = frames::Display::DateTime},
            summed("by_inout_should", "应结金额", 90),
            {.field = "by_inout_disc", .title = "折扣", .width = 80, .display = frames::Display::Number},
            summed("by_inout_fact", "实结金额", 90),
            {.field = "by_balance", .title = "账户余额", .width = 100, .display = frames::Display::Number},
            {.field = "billcode", .title = "单据编号", .width = 110},
            {.field = "billdate", .title = "制单日期", .width = 80, .display = frames::Display::Date},
            {.field = "by_op", .title = "制单人", .width = 70},
            {.field = "by_company", .title = "往来单位", .width = 140},
            {.field = "by_chargetype", .title = "结算方式", .width = 80},
            {.field = "by_chargeaccount", .title = "结算账户", .width = 80},
            {.field = "by_invoice", .title = "发票类别", .width = 80},
            {.field = "invoiceno", .title = "发票号码", .width = 90},
            {.field = "checkno", .title = "支票号码", .width = 90},
            {.field = "docno", .title = "凭证号码", .width = 90},
            {.field = "by_chargeitem", .title = "结算项目", .width = 80},
            {.field = "by_department", .title = "业务部门", .width = 80},
            {.field = "by_salesman", .title = "业务员", .width = 70},
            {.field = "by_emp", .title = "审核人", .width = 70},
            {.field = "remark", .title = "备注", .width = 160}};
}

void openSettlements(ReportWindow &w)
{
    frames::runRegisteredForm(&w, kSettlements, {{QStringLiteral("ReportCondition"), settlementsOf(w)}},
                              kSettlementsCaption);
}

bool paymentBill(const RowSet &rows, int row)
{
    return rows.value(row, u"by_billtype").toString() == QStringLiteral("付款单");
}

const ReportRegistrar journal({.formClass = QStringLiteral("TForm_RE_AC_Cash_Detail3"),
                               .caption = QStringLiteral("收支流水表"),
                               .family = 3,
                               .number = 11,
                               .filters = journalFilters(),
                               .columns = journalColumns(),
                               .exportRight = QStringLiteral("2506303"),
                               .source = {.open = openSettlements},
                               .redText = paymentBill});

// ---------------------------------------------------------------- 收款单, 付款单

// What the receipt and the payment windows differ in.
struct Direction {
    int billtype;
    const char *word; // 收款, 付款
    const char *kinds[3];
    int firstKind; // a.chargetype of the first kind
    const char *should, *fact;
    const char *detailClass, *totalClass;
    const char *detailRight, *totalRight; // the export rights
};

const Direction kReceipts = {0,         "收款",   {"应收款", "预收款", "其它收款"}, 0,
                             "应收款",  "实收款", "TForm_RE_AC_Cashin_Detail1",     "TForm_RE_AC_Cashin_Total1",
                             "2505503", "2505403"};
const Direction kPayments = {1,         "付款",   {"应付款", "预付款", "其它付款"}, 3,
                             "应付款",  "实付款", "TForm_RE_AC_Cashout_Detail1",    "TForm_RE_AC_Cashout_Total1",
                             "2505703", "2505603"};

QString words(const Direction &d, const char *tail) { return QString::fromUtf8(d.word) + QString::fromUtf8(tail); }

QString billtypeFragment(const Direction &d) { return QStringLiteral(" and a.billtype=%1").arg(d.billtype); }

// The filters of both windows of a direction; the detail window has the invoice and the
// staff boxes, the summary the grouping (its radio group, between the item box and 含对冲单).
QVector<ReportFilter> directionFilters(const Direction &d, bool detail)
{
    QVector<ComboItem> kinds;
    for (int i = 0; i < 3; ++i)
        kinds << ComboItem{QString::fromUtf8(d.kinds[i]), d.firstKind + i};
    QVector<ReportFilter> out = {billDate(), auditDate(),
                                 text(QString::fromLatin1(detail ? "CheckBox4" : "CheckBox3"),
                                      QStringLiteral("单位名称："), QString::fromLatin1(detail ? "Edit2" : "Edit1"),
                                      kPartnerName)};
    if (detail)
        out << text(QStringLiteral("CheckBox3"), QStringLiteral("发票号码："), QStringLiteral("Edit1"),
                    QStringLiteral(" and a.invoiceno like '%{text}%'"));
    out << department(QStringLiteral("CheckBox5"))
        << salesman(QStringLiteral("CheckBox6"), QStringLiteral(" and a.salesmanid="));
    if (detail)
        out << staff(QStringLiteral("CheckBox9"), QStringLiteral("制单人："), QStringLiteral("BoxOp"),
                     QStringLiteral(" and a.opid="))
            << staff(QStringLiteral("CheckBox10"), QStringLiteral("审核人："), QStringLiteral("BoxEmp"),
                     QStringLiteral(" and a.empid="));
    out << chargeAccount(QStringLiteral("CheckBox8"))
        << choice(QStringLiteral("CheckBox12"), words(d, "类型："), QStringLiteral("BoxBillType"),
                  QStringLiteral(" and a.chargetype="), kinds)
        << chargeItem(QStringLiteral("CheckBox13"), words(d, "项目："),
                      QStringLiteral(" a.typeflag=%1").arg(d.billtype))
        << offsets(QString::fromLatin1(detail ? "CheckBox11" : "CheckBox4"));
    return out;
}

ReportDecl directionDetail(const Direction &d)
{
    return {.formClass = QString::fromLatin1(d.detailClass),
            .caption = words(d, "单明细表"),
            .family = 3,
            .number = 6,
            .baseCondition = billtypeFragment(d),
            .filters = directionFilters(d, true),
            .columns = billColumns(words(d, "类别").toUtf8().constData(), d.should, d.fact),
            .exportRight = QString::fromLatin1(d.detailRight),
            .drill = settlementLines()};
}

// The groupings of a summary: the radio item and the bill's column.
struct Grouping {
    const char *item, *column;
};
const Grouping kGroupings[] = {
    {"单位名称", "a.companyid"},
    {"业务部门", "a.departmentid"},
    {"结算方式", "a.chargetypeid"},
    {"结算账户", "a.chargeaccountid"},
};

// The bills of a summary row: the condition its rows were loaded with, narrowed by
// the grouping they were loaded under (a row without a group: the column empty or 0).
QString groupBills(ReportWindow &w)
{
    const Grouping &g = kGroupings[qBound(0, w.loadedStatistic(), int(std::size(kGroupings)) - 1)];
    const qint64 id = w.rows().fieldValue(u"by_id").toLongLong();
    return w.condition() + groupOf(QString::fromLatin1(g.column), id);
}

ReportDecl directionTotal(const Direction &d)
{
    QStringList items, titles;
    for (const Grouping &g : kGroupings)
        items << QString::fromUtf8(g.item), titles << QStringLiteral("名称");
    return {.formClass = QString::fromLatin1(d.totalClass),
            .caption = words(d, "单汇总表"),
            .family = 3,
            .number = 2,
            .baseCondition = billtypeFragment(d),
            .filters = directionFilters(d, false),
            .radios = {{.name = QStringLiteral("RadioGroup1"), .caption = QStringLiteral("统计类型"), .items = items}},
            .statistic = {.radio = QStringLiteral("RadioGroup1"), .titles = titles},
            .columns = {{.field = "by_name", .title = "名称", .width = 160},
                        summed("by_inout_should", d.should, 100),
                        summed("by_inout_disc", "折扣", 90),
                        summed("by_inout_fact", d.fact, 100)},
            .exportRight = QString::fromLatin1(d.totalRight),
            .drill = billsOf(groupBills, 1)};
}

const ReportRegistrar receiptDetail(directionDetail(kReceipts));
const ReportRegistrar receiptTotal(directionTotal(kReceipts));
const ReportRegistrar paymentDetail(directionDetail(kPayments));
const ReportRegistrar paymentTotal(directionTotal(kPayments));

} // namespace

} // namespace vendrel::client::reports
