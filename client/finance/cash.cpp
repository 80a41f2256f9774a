// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/finance/cash.h"

#include "client/common/rowset.h"
#include "client/common/rowsetmodel.h"
#include "client/common/textutil.h"
#include "client/frames/billlist.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"

#include <algorithm>

namespace vendrel::client::finance {

namespace {

// A column's condition over the typed text, % and _ matching themselves.
QString like(const QString &column, const QString &text)
{
    // The column, text and escape go in through one arg call, so a % and digit inside the typed
    // text is not taken for a marker. The text must already have been through likeText. The
    // leading blank lets callers put " or" or " and (" straight before the result.
    return QStringLiteral(" %1 like '%%2%'%3").arg(column, text, frames::kLikeEscape);
}
QString nameLike(const QString &alias, const QString &text)
{
    // The outer parentheses keep the "or" together when the caller joins more conditions with
    // "and"; cashGroupCondition counts on them being the first and last characters after trimming.
    return QStringLiteral(" (%1.name like '%%2%'%3 or %1.namecode like '%%2%'%3)").arg(alias, text, frames::kLikeEscape);
}

} // namespace

// The result is a template and not a finished condition: the search pattern is handed over with
// its %1 still open, for the typed text to be filled in later.
QString partnerSearchCondition()
{
    return frames::companyTextSearch(QStringLiteral("%%1%")) + QStringLiteral(" and a.useflag=0");
}

// An item is open while something is left to settle. With totalamount 100 and referamount 60 the
// rest is 40 and the row matches; with 100 settled the rest is 0 and it drops out, as does a row
// whose rest is negative.
QString openItemCondition(qint64 companyId, int side)
{
    return QStringLiteral("a.companyid=%1 and a.billtype=%2 and a.totalamount-a.referamount>0 and a.billstate=0 "
                          "and a.baddebt=0")
        .arg(companyId)
        .arg(side);
}

// Narrows openItemCondition to rows where at least one of the columns contains the text. The two
// dates are searched as yyyy-mm-dd text (style 23), so typing 2026-03 finds a whole month.
QString openItemSearchCondition(qint64 companyId, int side, const QString &text, const QDate &from, const QDate &to)
{
    const QString t = frames::likeText(text);
    QString c = openItemCondition(companyId, side) + QStringLiteral(" and (");
    const char *const columns[] = {"a.billcode", "b.name", "b.namecode", "convert(varchar,a.billdate,23)",
                                   "convert(varchar,a.warndate,23)", "dbo.aa_getqueryspecial(a.chargetype,0,a.referbillid)",
                                   "a.remark"};
    // Comparing the pointer with columns[0] picks out the first term, which takes no "or". like()
    // brings its own leading blank, so the pieces join without running together.
    for (const char *column : columns)
        c += (column == columns[0] ? QString() : QStringLiteral(" or")) + like(QString::fromLatin1(column), t);
    // Without this parenthesis pair the "or" terms would escape the company, side and open-amount
    // conditions before them.
    c += QLatin1Char(')');
    // A single valid date does not limit the search; the range applies when both ends are given.
    if (from.isValid() && to.isValid())
        c += QStringLiteral(" and") + frames::dateRangeCondition(QStringLiteral("a.billdate"), from, to);
    return c;
}

// Adds picked open items to the bill's rows and returns how many were really added. Items without
// a positive counteractid are skipped, as are those already in the rows, so picking the same item
// again leaves its typed amount alone.
int appendPicked(RowSet &rows, const QVariantList &picked)
{
    // (the bill's row field, the item's column)
    static const std::pair<const char *, const char *> copied[] = {
        {"counteractid", "counteractid"},       {"by_referbilltype", "billtype"}, {"by_referchargetype", "chargetype"},
        {"by_referbillid", "referbillid"},       {"by_billtype", "by_billtype"},   {"by_op", "by_op"},
        {"by_billcode", "billcode"},             {"by_billdate", "billdate"},      {"by_totalamount", "totalamount"},
        {"by_referamount", "referamount"},       {"by_shouldamount", "by_shouldamount"}, {"by_remark", "remark"}};
    int added = 0;
    for (const QVariant &v : picked) {
        const QVariantMap item = v.toMap();
        const qint64 id = item.value(QStringLiteral("counteractid")).toLongLong();
        bool present = false;
        // The row count is read afresh for each item, so rows appended earlier in this call are
        // compared too: two picked entries with id 7 give one row.
        for (int r = 0; r < rows.rowCount() && !present; ++r)
            present = rows.value(r, u"counteractid").toLongLong() == id;
        if (present || id <= 0)
            continue;
        const int r = rows.appendRow();
        for (const auto &[field, column] : copied)
            rows.setValue(r, QString::fromLatin1(field), item.value(QString::fromLatin1(column)));
        // A new row settles nothing until an amount is given; left at zero, it is one of the rows
        // dropZeroRows takes out.
        rows.setValue(r, u"amount", QStringLiteral("0"));
        ++added;
    }
    return added;
}

// Removes the rows whose amount is zero and returns what restoreRows needs to put them back.
// Amounts 0, 5, 0, 3 leave 5 and 3, and the result holds the old rows 0 and 2 in that order.
QVariantList dropZeroRows(RowSet &rows)
{
    QVariantList dropped;
    // Going from the bottom up keeps the indexes still to be visited valid after a delete, and
    // makes r the row's position before anything was removed.
    for (int r = rows.rowCount() - 1; r >= 0; --r) {
        if (!Decimal::fromVariant(rows.value(r, u"amount")).isZero())
            continue;
        // The entry starts with the row's position, so the value of field i stands at i + 1;
        // restoreRows reads it with the same shift.
        QVariantList row{r};
        for (int i = 0; i < rows.fieldCount(); ++i)
            row << rows.value(r, i);
        // Prepending turns the bottom-up walk into ascending positions, the order in which the
        // rows have to be reinserted.
        dropped.prepend(row);
        rows.deleteRow(r);
    }
    return dropped;
}

// Undoes dropZeroRows on the same row set. Values are matched by field position, so the fields
// must not change between the two calls. The key and bill fields are left as insertRow gives them,
// and calculated fields are not written.
void restoreRows(RowSet &rows, const QVariantList &dropped, const QString &keyField, const QString &billField)
{
    if (dropped.isEmpty())
        return;
    const int key = rows.fieldIndex(keyField), bill = rows.fieldIndex(billField);
    // Must be matched by enableControls below; the return for an empty list comes before it, so
    // the pair stays balanced.
    rows.disableControls();
    for (const QVariant &d : dropped) {
        const QVariantList values = d.toList();
        // Ascending order makes each saved position right again: 5, 3 becomes 0, 5, 3 after the
        // insert at 0, then 0, 5, 0, 3 after the insert at 2. If rows have gone in the meantime,
        // qMin puts the row at the end.
        const int r = rows.insertRow(qMin(values.value(0).toInt(), rows.rowCount()));
        for (int i = 0; i < rows.fieldCount() && i + 1 < values.size(); ++i)
            if (i != key && i != bill && !rows.isCalculated(i))
                rows.setValue(r, i, values.at(i + 1));
    }
    rows.enableControls();
}

// The title is decoded as UTF-8 because it holds Chinese text; the field name has to be plain
// Latin-1.
frames::Column moneyColumn(const char *field, const char *title, int width)
{
    return {.field = QString::fromLatin1(field),
            .title = QString::fromUtf8(title),
            .width = width,
            .display = frames::Display::Number,
            .decimals = 2,
            .footer = FooterKind::Sum};
}

// The amount column is written out and not made by moneyColumn, since it alone carries the
// editable and red title switches of the calling form.
QVector<frames::Column> settlementColumns(bool amountEditable, bool amountTitleRed)
{
    using frames::Display;
    return {
        {.field = "by_billtype", .title = "单据类别", .width = 90, .footer = FooterKind::Text, .footerText = "合计"},
        {.field = "by_billcode", .title = "单据编号", .width = 120},
        {.field = "by_op", .title = "制单人", .width = 70},
        {.field = "by_billdate", .title = "单据日期", .width = 90, .display = Display::Date},
        moneyColumn("by_totalamount", "总金额", 80),
        moneyColumn("by_referamount", "已结算金额", 80),
        moneyColumn("by_shouldamount", "未结算金额", 80),
        {.field = "amount",
         .title = "本次结算",
         .width = 80,
         .footer = FooterKind::Sum,
         .editable = amountEditable,
         .redTitle = amountTitleRed},
        {.field = "by_remark", .title = "备注", .width = 150}};
}

// An amount outside the range from 0 to open becomes the whole open amount, not the nearest limit.
// With 80 open, 30 stays 30 and 0 stays 0, while both 100 and -5 become 80.
Decimal clampSettlement(Decimal typed, Decimal open)
{
    return typed > open || typed.isNegative() ? open : typed;
}

// Spreads a payment over the open items in list order. open and settled run in parallel by index,
// and settled is brought to the length of open. Amounts already entered are kept as long as their
// sum does not exceed what is open.
Allocation autoAllocate(const QVector<Decimal> &open, const QVector<Decimal> &settled, Decimal due)
{
    Allocation a{settled, {}};
    a.amounts.resize(open.size());
    Decimal openSum, settledSum;
    for (int i = 0; i < open.size(); ++i) {
        openSum += open[i];
        settledSum += a.amounts[i];
    }
    // Nothing is entered yet. With 100, 50 and 80 open and 120 due, the rows get 100, 20 and 0 and
    // the total is 120. A due of zero, or one not below the open sum of 230, settles everything.
    if (settledSum.isZero()) {
        Decimal left = !due.isZero() && due < openSum ? due : openSum;
        a.total = left;
        for (int i = 0; i < open.size(); ++i) {
            // An item that takes exactly what is left falls through to the last assignment and
            // ends the walk.
            if (left > open[i]) {
                a.amounts[i] = open[i];
                left -= open[i];
                continue;
            }
            a.amounts[i] = left;
            break;
        }
    } else if (settledSum > openSum) {
        // More was entered than is open in total, so each row falls back to its full open amount
        // and the total follows.
        a.amounts = open;
        a.total = openSum;
    } else {
        a.total = settledSum;
    }
    return a;
}

// The key goes on without its "a." prefix, so a.cashid and cashid give the same condition. With
// appended set, the result can be put straight after another condition.
QString periodCondition(int period, bool appended, const QString &keyColumn)
{
    const QString key = keyColumn.startsWith(QLatin1String("a.")) ? keyColumn.mid(2) : keyColumn;
    return (appended ? QStringLiteral(" and") : QString()) + frames::billServerPeriodCondition(period, key);
}

namespace {

// One search mode in short form. A condition starting with @ names a table alias whose name and
// namecode are searched; other text is used as it stands. A notNumber text makes the mode numeric
// and is the message shown when the input is no number.
struct ModeRow {
    const char *caption;
    const char *condition; // %1: the typed text; empty: 显示全部
    const char *notNumber = nullptr;
};

// " (x.name like '%%1%' ... or x.namecode like ...)" for an alias.
QString namesOf(const char *alias)
{
    const QString x = QString::fromLatin1(alias);
    // The marker %1 is itself passed in as the value for %2, so the result still has a %1 for the
    // typed text. This needs the single arg call: chained calls would put the escape clause into
    // that new %1.
    return QStringLiteral(" (%1.name like '%%2%'%3 or %1.namecode like '%%2%'%3)").arg(x, QStringLiteral("%1"), frames::kLikeEscape);
}

// Expands the short rows into search modes, keeping their order, as a mode's index is its number.
// The show-all row gets a listCondition and no condition, which conditionOf reads as having
// nothing to build.
QVector<frames::SearchMode> modesOf(std::initializer_list<ModeRow> rows, const QString &showAll)
{
    QVector<frames::SearchMode> out;
    for (const ModeRow &r : rows) {
        frames::SearchMode m{.caption = QString::fromUtf8(r.caption)};
        const QString c = QString::fromUtf8(r.condition);
        if (c.isEmpty()) {
            m.listCondition = showAll;
        } else if (c.startsWith(QLatin1Char('@'))) {
            m.condition = namesOf(r.condition + 1);
        } else {
            m.condition = c;
            m.number = r.notNumber != nullptr;
            m.notNumberText = r.notNumber ? QString::fromUtf8(r.notNumber) : QString();
        }
        out << m;
    }
    return out;
}

// Returns the finished condition, or nothing. On nothing, the refusal tells the cases apart: it
// holds a message when a number was expected and not typed, and is empty when the mode is out of
// range or has no condition. refusal must not be null.
std::optional<QString> conditionOf(const QVector<frames::SearchMode> &modes, int mode, const QString &typed,
                                   const QString &suffix, QString *refusal)
{
    refusal->clear();
    if (mode < 0 || mode >= modes.size())
        return std::nullopt;
    const frames::SearchMode &m = modes[mode];
    // Tested before the mode's own condition, so empty text is accepted in numeric modes as well
    // and leaves just the suffix to filter.
    if (typed.isEmpty())
        return QStringLiteral(" 1=1") + suffix;
    if (m.condition.isEmpty())
        return std::nullopt;
    QString text;
    if (m.number) {
        // The number enters the SQL without quotes, so it is parsed first and written back in
        // Decimal's own form; the typed text itself is not used.
        const std::optional<Decimal> n = Decimal::fromText(typed.trimmed());
        if (!n) {
            *refusal = m.notNumberText;
            return std::nullopt;
        }
        text = n->toString();
    } else {
        text = frames::likeText(typed);
    }
    // replace fills each %1, which the name searches need because they hold two. In '%%1%' the
    // outer percent signs stay as wildcards, so 12 gives '%12%'. The suffix is added afterwards
    // and is not touched by the replacement.
    return QString(m.condition).replace(QStringLiteral("%1"), text) + suffix;
}

} // namespace

// The position in this list is the mode number that conditionOf indexes with, so inserting or
// moving a row renumbers the modes after it.
const QVector<frames::SearchMode> &cashListModes()
{
    static const QVector<frames::SearchMode> modes = [] {
        // Finds cash bills with at least one detail row whose settled item has a matching
        // billcode. It is joined at run time with kLikeEscape, so it cannot stand in the table of
        // literals below.
        const QString detailCode = QStringLiteral(
            " exists (select 1 from ac_cashdetail x left join ac_counteract y on x.counteractid=y.counteractid where "
            "a.cashid=x.cashid and y.billcode like '%%1%'") + frames::kLikeEscape + QLatin1Char(')');
        QVector<frames::SearchMode> m = modesOf(
            {{"按单据编号查询", " a.billcode like '%%1%' escape '\\'"},
             {"按制单人查询", "@b"},
             {"按往来单位查询", "@d"},
             {"按实收款查询", " a.factaramount=%1", "实收款应为数字，请重新输入！"},
             {"按实付款查询", " a.factapamount=%1", "实付款应为数字，请重新输入！"},
             {"按结算方式查询", "@e"},
             {"按结算账户查询", "@f"},
             {"按结算项目查询", "@h"},
             {"按发票类别查询", "@g"},
             {"按发票号码查询", " a.invoiceno like '%%1%' escape '\\'"},
             {"按业务部门查询", "@i"},
             {"按业务员查询", "@j"},
             {"按审核日期查询", " convert(varchar,a.empdate,23) like '%%1%' escape '\\'"},
             {"按审核人查询", "@c"},
             {"按备注查询", " a.remark like '%%1%' escape '\\'"},
             {"按明细单号查询", "-"},
             {"显示全部", ""}},
            QStringLiteral(" 1=1"));
        // Counting from 0, row 15 is 按明细单号查询, whose "-" just holds the place. This index has to
        // move along with that row.
        m[15].condition = detailCode;
        return m;
    }();
    return modes;
}

// Taken from cashListModes in the same order, so a caption's index is also its mode number.
const QStringList &cashSearchModes()
{
    static const QStringList captions = [] {
        QStringList out;
        for (const frames::SearchMode &m : cashListModes())
            out << m.caption;
        return out;
    }();
    return captions;
}

// Show-all returns nothing with an empty refusal, whatever was typed. It has to be caught here,
// because conditionOf would answer empty text with " 1=1" and the period. The other modes carry
// the period and kNoOffsetBills.
std::optional<QString> cashSearchCondition(int mode, const QString &typed, int period, QString *refusal)
{
    if (mode == kCashShowAll) {
        refusal->clear();
        return std::nullopt;
    }
    return conditionOf(cashListModes(), mode, typed,
                       periodCondition(period, true, QStringLiteral("a.cashid")) + kNoOffsetBills, refusal);
}

// The aliases belong to this list's own query and differ from the cash list: @f searches the
// invoice type here but the settlement account there, so rows cannot be copied across unchanged.
const QVector<frames::SearchMode> &rebateListModes()
{
    static const QVector<frames::SearchMode> modes =
        modesOf({{"按单据编号查询", " a.billcode like '%%1%' escape '\\'"},
                 {"按制单人查询", "@b"},
                 {"按往来单位查询", "@d"},
                 {"按返利金额查询", " a.totalamount=%1", "返利金额应为数字，请重新输入！"},
                 {"按现结金额查询", " a.payamount=%1", "现结金额应为数字，请重新输入！"},
                 {"按结算方式查询", "@e"},
                 {"按发票类别查询", "@f"},
                 {"按发票号码查询", " a.invoiceno like '%%1%' escape '\\'"},
                 {"按业务部门查询", "@i"},
                 {"按业务员查询", "@j"},
                 {"按审核日期查询", " convert(varchar,a.empdate,23) like '%%1%' escape '\\'"},
                 {"按审核人查询", "@c"},
                 {"按备注查询", " a.remark like '%%1%' escape '\\'"},
                 {"显示全部", ""}},
                QStringLiteral(" 1=1"));
    return modes;
}

// Works like cashSearchCondition, with a.rebateid as the period key and without kNoOffsetBills.
std::optional<QString> rebateSearchCondition(int mode, const QString &typed, int period, QString *refusal)
{
    if (mode == kRebateShowAll) {
        refusal->clear();
        return std::nullopt;
    }
    return conditionOf(rebateListModes(), mode, typed, periodCondition(period, true, QStringLiteral("a.rebateid")),
                       refusal);
}

// The two lists share no number, so a number alone tells the side. The numbers have gaps within a
// list, so a list index is not a kind: index 2 of the receivable list is number 4.
const QVector<RebateKind> &rebateKinds(bool payable)
{
    static const QVector<RebateKind> receivable = {{0, "采购入库返利"},   {1, "批发退货返利"},   {4, "安装回访奖励"},
                                                   {5, "维修回访奖励"},   {6, "安装信息费退款"}, {7, "维修信息费退款"},
                                                   {8, "其它应收返利"}};
    static const QVector<RebateKind> payables = {{2, "采购退货返利"},   {3, "批发出库返利"},   {9, "安装回访罚款"},
                                                 {10, "维修回访罚款"},  {11, "安装信息费付款"}, {12, "维修信息费付款"},
                                                 {13, "其它应付返利"}};
    return payable ? payables : receivable;
}

// A number found in neither list also gives false, just like a receivable one.
bool rebateIsPayable(int number)
{
    for (const RebateKind &k : rebateKinds(true))
        if (k.number == number)
            return true;
    return false;
}

// Text that is no number and negative amounts both count as zero: "abc" and "-5" give 0, "12.5"
// gives 12.5.
Decimal searchAmount(const QString &text)
{
    const std::optional<Decimal> d = Decimal::fromText(text.trimmed());
    return d && !d->isNegative() ? *d : Decimal();
}

// Builds one "and" chain from the criteria that are set. It starts with a condition on cashid so
// that each later part can begin with "and" without asking whether it is the first.
QString cashGroupCondition(const CashCriteria &c)
{
    QString w = QStringLiteral(" a.cashid>0");
    // Each part gets its own parentheses, so an "or" inside it cannot reach the neighbouring
    // parts.
    auto add = [&w](const QString &fragment) { w += QStringLiteral(" and (") + fragment.trimmed() + QLatin1Char(')'); };
    auto text = [&add](const QString &typed, const char *column) {
        if (!typed.isEmpty())
            add(like(QString::fromLatin1(column), frames::likeText(typed)));
    };
    // An id of zero or less stands for no choice and adds nothing.
    auto id = [&add](qint64 value, const char *column) {
        if (value > 0)
            add(QStringLiteral("%1=%2").arg(QString::fromLatin1(column)).arg(value));
    };
    // Both limits are included, and they come as a pair: 100 to 200 finds amounts of exactly 100
    // and 200.
    auto bounds = [&add](const std::optional<std::pair<Decimal, Decimal>> &b, const char *column) {
        if (b)
            add(QStringLiteral("%1>=%2 and %1<=%3")
                    .arg(QString::fromLatin1(column), b->first.toString(), b->second.toString()));
    };
    const QString day = QStringLiteral("yyyy-MM-dd");
    if (c.billFrom.isValid() && c.billTo.isValid())
        add(frames::dateRangeCondition(QStringLiteral("a.billdate"), c.billFrom, c.billTo));
    // Compared as yyyy-MM-dd text, which sorts like the dates and drops the time, so the whole
    // last day counts. Bills with no empdate fail the comparison and drop out.
    if (c.auditFrom.isValid() && c.auditTo.isValid())
        add(QStringLiteral("convert(varchar,a.empdate,23)>='%1' and convert(varchar,a.empdate,23)<='%2'")
                .arg(c.auditFrom.toString(day), c.auditTo.toString(day)));
    text(c.code, "a.billcode");
    // Tested for being set and not for being above zero, since 0 is a value to search for here,
    // unlike with the ids.
    if (c.state)
        add(QStringLiteral("a.billstate=%1").arg(*c.state));
    if (c.kind)
        add(QStringLiteral("a.billtype=%1").arg(*c.kind));
    if (c.type)
        add(QStringLiteral("a.chargetype=%1").arg(*c.type));
    // nameLike returns its condition in parentheses and add puts on its own, so the blank and the
    // outer pair are cut off first.
    if (!c.company.isEmpty())
        add(nameLike(QStringLiteral("d"), frames::likeText(c.company)).trimmed().mid(1).chopped(1));
    bounds(c.received, "a.factaramount");
    bounds(c.paid, "a.factapamount");
    id(c.chargetype, "a.chargetypeid");
    id(c.chargeaccount, "a.chargeaccountid");
    id(c.invoice, "a.invoiceid");
    text(c.invoiceno, "a.invoiceno");
    id(c.chargeitem, "a.chargeitemid");
    id(c.op, "a.opid");
    id(c.emp, "a.empid");
    id(c.department, "a.departmentid");
    id(c.salesman, "a.salesmanid");
    text(c.remark, "a.remark");
    const QString b = BoolToIntText(c.withOffsetBills);
    // With 1 the clause begins 1=1 and lets all bills through; with 0 it comes down to
    // a.hedgingflag=0.
    return w + QStringLiteral(" and (1=%1 or a.hedgingflag=%1)").arg(b);
}

// Settles receivables against payables by one common amount, the smallest of the typed amount and
// the open sums. With 100 and 50 receivable, 80 payable and nothing typed, it is 80. A typed zero
// sets no limit, nor does a side without rows.
OffsetAllocation offsetAllocate(const QVector<Decimal> &receivableOpen, const QVector<Decimal> &receivableSettled,
                                const QVector<Decimal> &payableOpen, const QVector<Decimal> &payableSettled,
                                Decimal typed)
{
    auto sum = [](const QVector<Decimal> &v) {
        Decimal s;
        for (const Decimal &d : v)
            s += d;
        return s;
    };
    const bool hasR = !receivableOpen.isEmpty(), hasP = !payableOpen.isEmpty();
    Decimal a;
    if (hasR || hasP) {
        QVector<Decimal> bounds;
        if (!typed.isZero())
            bounds << typed;
        if (hasR)
            bounds << sum(receivableOpen);
        if (hasP)
            bounds << sum(payableOpen);
        // The check around this block guarantees at least one bound; min_element on an empty list
        // would give an end iterator that must not be read.
        a = *std::min_element(bounds.cbegin(), bounds.cend());
    }
    auto walk = [a](const QVector<Decimal> &open, QVector<Decimal> amounts) {
        amounts.resize(open.size());
        Decimal left = a;
        for (int i = 0; i < open.size(); ++i) {
            // The common amount is no larger than the open sum of a side that has rows, so what is
            // left fits by the last row at the latest.
            if (left <= open[i]) {
                amounts[i] = left;
                break;
            }
            amounts[i] = open[i];
            left -= open[i];
        }
        return amounts;
    };
    return {walk(receivableOpen, receivableSettled), walk(payableOpen, payableSettled), a};
}

// Choosing a salesman also sets the department, not the other way round. A salesman without one
// leaves the chosen department as it is. departmentBox is the connection's context, so the lambda
// does not run after that box is destroyed.
void linkDepartment(frames::PickerCombo *salesmanBox, frames::PickerCombo *departmentBox)
{
    QObject::connect(salesmanBox, &frames::PickerCombo::picked, departmentBox, [salesmanBox, departmentBox] {
        const QVariantMap row = salesmanBox->chosenRow();
        if (const qint64 d = row.value(QStringLiteral("departmentid")).toLongLong(); d > 0)
            departmentBox->setChosen(d, row.value(QStringLiteral("by_department")).toString());
    });
}

// Returns the first rule broken, as a message and the name of the field concerned, or nothing when
// the transfer may go on. Both accounts are checked before they are compared, so two empty ones
// are reported as missing and not as equal.
std::optional<TransferRefusal> transferRefusal(const Transfer &t)
{
    if (t.outAccount <= 0)
        return TransferRefusal{QStringLiteral("付款账户不能为空，请重新选择！"), QStringLiteral("outchargeaccountid")};
    if (t.inAccount <= 0)
        return TransferRefusal{QStringLiteral("收款账户不能为空，请重新选择！"), QStringLiteral("inchargeaccountid")};
    if (t.outAccount == t.inAccount)
        return TransferRefusal{QStringLiteral("付款账户与收款账户不能相同，请重新选择！"), QStringLiteral("outchargeaccountid")};
    const std::optional<Decimal> amount = Decimal::fromText(t.amount.trimmed());
    if (!amount || !amount->isPositive())
        return TransferRefusal{QStringLiteral("转账金额必须大于0！"), QStringLiteral("amount")};
    // Lengths are counted in GBK bytes, where a Chinese character takes two: 50 bytes hold 25 of
    // them, and the 100 for the remark hold 50.
    if (toGbk(t.checkno).size() > 50)
        return TransferRefusal{QStringLiteral("支票号码太长！"), QStringLiteral("checkno")};
    if (toGbk(t.docno).size() > 50)
        return TransferRefusal{QStringLiteral("凭证号码太长！"), QStringLiteral("docno")};
    if (toGbk(t.remark).size() > 100)
        return TransferRefusal{QStringLiteral("备注内容太长！"), QStringLiteral("remark")};
    return std::nullopt;
}

// Turns one transfer into the column and value lists of two bills, one for each account. Call it
// after transferRefusal has found nothing, because the amount is parsed here without a check of
// its own.
QVariantList transferRequest(const Transfer &t, qint64 staffId, bool audit)
{
    const QString amount = Decimal::parse(t.amount.trimmed()).toString();
    auto lists = [&](int kind, qint64 account) {
        // Kind 0 fills aramount and factaramount with chargetype 6, kind 1 fills apamount and
        // factapamount with chargetype 7.
        const QString side = kind == 0 ? QStringLiteral("ar") : QStringLiteral("ap");
        QStringList cols = {QStringLiteral("billtype"), QStringLiteral("chargetype"), QStringLiteral("billdate"),
                            side + QStringLiteral("amount"), QStringLiteral("fact") + side + QStringLiteral("amount"),
                            QStringLiteral("opid"), QStringLiteral("chargeaccountid")};
        QStringList vals = {QString::number(kind), QString::number(6 + kind), SqlLiteral(t.date), amount, amount,
                            QString::number(staffId), QString::number(account)};
        const std::pair<const char *, qint64> ids[] = {{"chargetypeid", t.chargetype},
                                                       {"chargeitemid", t.chargeitem},
                                                       {"departmentid", t.department},
                                                       {"salesmanid", t.salesman}};
        // Columns and values are matched by position, so an optional field has to be added to both
        // lists or to neither. The comma keeps both appends under the one if.
        for (const auto &[name, id] : ids)
            if (id > 0)
                cols << QString::fromLatin1(name), vals << QString::number(id);
        const std::pair<const char *, const QString *> texts[] = {
            {"checkno", &t.checkno}, {"docno", &t.docno}, {"remark", &t.remark}};
        for (const auto &[name, text] : texts)
            if (!text->isEmpty())
                cols << QString::fromLatin1(name), vals << SqlLiteral(*text);
        return std::pair{cols.join(QLatin1Char(',')), vals.join(QLatin1Char(','))};
    };
    // The receiving account gets the kind 0 bill and the paying account the kind 1 bill; swapping
    // them would turn the transfer round.
    const auto [rc, rv] = lists(0, t.inAccount);
    const auto [pc, pv] = lists(1, t.outAccount);
    // The arguments are positional, with the receiving bill's lists before the paying bill's, so
    // the order must stay as it is.
    return {QStringLiteral("1"), QStringLiteral("cashid"), rc, rv, pc, pv, QStringLiteral("0"), QStringLiteral("0"),
            QString::number(staffId), audit ? QStringLiteral("1") : QStringLiteral("0"), QString()};
}

} // namespace vendrel::client::finance
