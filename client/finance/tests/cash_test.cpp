// SPDX-License-Identifier: GPL-3.0-or-later
// The cash forms' decisions: the clamp of a settlement to its item's open part, 自动分配
// over the rows, the picked items appended once, and the conditions of the cash and
// rebate lists and of the advanced search.
#include "client/finance/cash.h"

#include "client/common/rowset.h"

#include <functional>
#include <gtest/gtest.h>

namespace finance = vendrel::client::finance;
using vendrel::Decimal;
using vendrel::client::RowSet;

namespace {

Decimal d(const char *text) { return Decimal::parse(QString::fromLatin1(text)); }

// Keeps the order of the texts, so that position i in one list and position i in another stand for
// the same grid row.
QVector<Decimal> ds(std::initializer_list<const char *> texts)
{
    QVector<Decimal> out;
    for (const char *t : texts)
        out << d(t);
    return out;
}

// An amount from zero up to the open part is kept as typed, both ends included: 0 stays 0 and 300
// of 300 stays 300. Anything outside that range becomes the whole open part, so -5 gives 300 and
// not 0.
TEST(CashSettlement, ATypedAmountAboveTheOpenPartOrNegativeTakesTheOpenPart)
{
    const struct {
        const char *typed, *open, *kept;
    } cases[] = {{"500", "300", "300"}, {"-5", "300", "300"}, {"299.99", "300", "299.99"},
                 {"300", "300", "300"}, {"0", "300", "0"},    {"300.01", "300", "300"}};
    for (const auto &c : cases)
        EXPECT_EQ(finance::clampSettlement(d(c.typed), d(c.open)), d(c.kept)) << c.typed;
}

TEST(CashSettlement, AutomaticAllocationFollowsTheDueAmountAndWhatIsSettled)
{
    // A due of zero means that no due amount limits the allocation, and what is already settled
    // then decides: with nothing settled each row gets its open part, with 50 settled only those
    // 50 remain. A due above zero is used up from the first row down: 250 against 100, 200 and 300
    // takes 100, then 150 of the second row's 200, and leaves 0 for the third. The total is the
    // sum of the amounts, not the due, hence 600 for a due of 700.
    const struct {
        const char *what;
        QVector<Decimal> settled;
        const char *due;
        QVector<Decimal> amounts;
        const char *total;
    } cases[] = {
        {"nothing due: all open parts", ds({"0", "0", "0"}), "0", ds({"100", "200", "300"}), "600"},
        {"250 due: in order until used up", ds({"0", "0", "0"}), "250", ds({"100", "150", "0"}), "250"},
        {"700 due: no more than open", ds({"0", "0", "0"}), "700", ds({"100", "200", "300"}), "600"},
        {"50 typed first: kept", ds({"50", "0", "0"}), "0", ds({"50", "0", "0"}), "50"},
        {"more typed than open: open parts", ds({"100", "200", "301"}), "0", ds({"100", "200", "300"}), "600"},
        {"one cent due", ds({"0", "0", "0"}), "0.01", ds({"0.01", "0", "0"}), "0.01"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The open parts are the same 100, 200 and 300 for each case; only the settled amounts and
        // the due vary.
        const finance::Allocation a = finance::autoAllocate(ds({"100", "200", "300"}), c.settled, d(c.due));
        EXPECT_EQ(a.amounts, c.amounts);
        EXPECT_EQ(a.total, d(c.total));
    }
    // With no row to take it, a due of 10 must not show up in the total, which stays at the
    // default Decimal, zero.
    EXPECT_EQ(finance::autoAllocate({}, {}, d("10")).total, Decimal()) << "no rows, nothing allocated";
}

TEST(CashSettlement, PickedItemsAreAppendedOnceWithNothingSettled)
{
    RowSet rows;
    using vendrel::FieldType;
    // The grid's field names differ from those of a picked item: billcode arrives as by_billcode
    // and chargetype as by_referchargetype, while counteractid and by_shouldamount keep their
    // names. The amount is a text field, so the checks below compare it as text.
    rows.setFields({{"cashdetailid", FieldType::Integer}, {"counteractid", FieldType::Integer},
                    {"amount", FieldType::String},        {"by_billcode", FieldType::String},
                    {"by_shouldamount", FieldType::String}, {"by_referchargetype", FieldType::Integer}});
    auto item = [](qint64 id, const char *code) {
        return QVariantMap{{"counteractid", id}, {"billcode", QString::fromLatin1(code)}, {"by_shouldamount", "80"},
                           {"chargetype", 11}};
    };
    // The result is the number of rows added, not the number of items picked.
    EXPECT_EQ(finance::appendPicked(rows, {item(7, "A"), item(8, "B")}), 2);
    // Stands for an amount entered between two picks; the second pick must leave it alone.
    rows.setValue(0, u"amount", QStringLiteral("30"));
    // Items 8 and 7 are already in the grid, so only 9 is added. They are picked in another order
    // than the rows have, which shows that a duplicate is found wherever it stands.
    EXPECT_EQ(finance::appendPicked(rows, {item(8, "B"), item(9, "C"), item(7, "A")}), 1);
    // Stops the test here on a wrong count, since the checks below read row 2, the appended one.
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.value(2, u"by_billcode").toString(), QStringLiteral("C"));
    EXPECT_EQ(rows.value(2, u"amount").toString(), QStringLiteral("0"));
    EXPECT_EQ(rows.value(2, u"by_referchargetype").toInt(), 11);
    EXPECT_EQ(rows.value(0, u"amount").toString(), QStringLiteral("30")) << "rows already there keep their amount";
}

// The offsetting's allocation: the least of the typed amount and the grids' open sums,
// each grid walked in order.
TEST(CashSettlement, OffsettingAllocatesTheLeastOfTheTypedAmountAndBothSides)
{
    // The receivables add up to 500 and the payables to 550, so with both sides present and no
    // typed limit the total is 500, and the payables' second row gets 350 of its 400. A typed zero
    // sets no limit. A side without rows sets none either, so receivables alone still give 500;
    // with both sides empty the total is 0 whatever was typed.
    const QVector<Decimal> r = ds({"300", "200"}), p = ds({"150", "400"});
    const struct {
        const char *what;
        QVector<Decimal> rOpen, pOpen;
        const char *typed;
        QVector<Decimal> rAmounts, pAmounts;
        const char *total;
    } cases[] = {
        {"both sides, nothing typed", r, p, "0", ds({"300", "200"}), ds({"150", "350"}), "500"},
        {"both sides, 320 typed", r, p, "320", ds({"300", "20"}), ds({"150", "170"}), "320"},
        {"both sides, more typed than open", r, p, "900", ds({"300", "200"}), ds({"150", "350"}), "500"},
        {"receivables only", r, {}, "0", ds({"300", "200"}), {}, "500"},
        {"payables only, 100 typed", {}, p, "100", {}, ds({"100", "0"}), "100"},
        {"neither", {}, {}, "70", {}, {}, "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // One default Decimal, zero, for each row, so that these vectors have the same lengths as
        // the open parts passed beside them.
        QVector<Decimal> rNone(c.rOpen.size()), pNone(c.pOpen.size());
        const finance::OffsetAllocation a = finance::offsetAllocate(c.rOpen, rNone, c.pOpen, pNone, d(c.typed));
        EXPECT_EQ(a.receivables, c.rAmounts);
        EXPECT_EQ(a.payables, c.pAmounts);
        EXPECT_EQ(a.total, d(c.total));
    }
}

TEST(CashSettlement, ATransferIsCheckedInOrderAndSentAsTwoBills)
{
    // One transfer is shared by all the steps, and each step cures the refusal before it and runs
    // into the next check. The steps therefore depend on their order: the third, for instance,
    // needs the paying account 3 set by the second. The final values, accounts 3 and 4, 0.01 and
    // the remark with a quote, are also what the request further down is built from.
    finance::Transfer t;
    const struct {
        std::function<void()> fill;
        const char *refusal; // empty: none
    } steps[] = {
        {[] {}, "付款账户不能为空，请重新选择！"},
        {[&] { t.outAccount = 3; }, "收款账户不能为空，请重新选择！"},
        {[&] { t.inAccount = 3; }, "付款账户与收款账户不能相同，请重新选择！"},
        {[&] { t.inAccount = 4; t.amount = "0"; }, "转账金额必须大于0！"},
        {[&] { t.amount = "0.01"; t.remark = QString(51, QChar(0x4e2d)); }, "备注内容太长！"},
        {[&] { t.remark = "O'K"; }, ""},
    };
    for (const auto &s : steps) {
        s.fill();
        // No value means that the transfer is accepted; it is turned into an empty text so that
        // the last step compares like the others.
        const auto refused = finance::transferRefusal(t);
        EXPECT_EQ(refused ? refused->text : QString(), QString::fromUtf8(s.refusal));
    }
    t.date = "2013-11-20";
    const QVariantList r = finance::transferRequest(t, 12, true);
    // The elements are read by index below, so a wrong size has to end the test first.
    ASSERT_EQ(r.size(), 11);
    EXPECT_EQ(r[0].toString(), "1");
    // The names and the values of both bills match by position. The first bill books account 4,
    // the receiving one, and the second account 3, the paying one, with the same amount and the
    // same opid 12. Date and remark are quoted, and the quote inside the remark is doubled to stay
    // within its SQL literal.
    EXPECT_EQ(r[2].toString(), "billtype,chargetype,billdate,aramount,factaramount,opid,chargeaccountid,remark");
    EXPECT_EQ(r[3].toString(), "0,6,'2013-11-20',0.01,0.01,12,4,'O''K'");
    EXPECT_EQ(r[5].toString(), "1,7,'2013-11-20',0.01,0.01,12,3,'O''K'");
    EXPECT_EQ(r[9].toString(), "1");
}

// Every period with a mode and an empty text; the offset clause closes every search;
// a typed quote, % and _ match themselves; amounts must be numbers.
TEST(CashLists, SearchConditionsOfTheCashBillList)
{
    const QString today = QStringLiteral(" and convert(varchar,a.billdate,23)=convert(varchar,getdate(),23)");
    // An empty text in mode 0 becomes 1=1, so the period and offset clauses can always follow with
    // "and". Amounts are parsed and written anew, so 100.50 is searched as 100.5. No condition
    // comes with a message when the amount is not a number, and without one for kCashShowAll, so a
    // caller has to look at both.
    const struct {
        int mode;
        const char *typed;
        int period;
        const char *condition; // null: no search
        const char *refusal;
    } cases[] = {
        {0, "", 0, " 1=1 and convert(varchar,a.billdate,23)=convert(varchar,getdate(),23) and a.hedgingflag=0", ""},
        {0, "", 1, " 1=1 and convert(varchar(7),a.billdate,120)=convert(varchar(7),getdate(),120) and a.hedgingflag=0", ""},
        {0, "", 2, " 1=1 and a.billstate=0 and a.hedgingflag=0", ""},
        {0, "", 3, " 1=1 and a.billstate=1 and a.hedgingflag=0", ""},
        {0, "", 4, " 1=1 and a.cashid>0 and a.hedgingflag=0", ""},
        {0, "O'K_1%", 4, " a.billcode like '%O''K\\_1\\%%' escape '\\' and a.cashid>0 and a.hedgingflag=0", ""},
        {2, "甲", 2,
         " (d.name like '%甲%' escape '\\' or d.namecode like '%甲%' escape '\\') and a.billstate=0 and a.hedgingflag=0", ""},
        {3, "100.50", 4, " a.factaramount=100.5 and a.cashid>0 and a.hedgingflag=0", ""},
        {3, "abc", 4, nullptr, "实收款应为数字，请重新输入！"},
        {4, "x", 4, nullptr, "实付款应为数字，请重新输入！"},
        {finance::kCashShowAll, "x", 4, nullptr, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Starts as a text that no case expects, so the comparison at the end also proves that the
        // refusal is emptied when there is nothing to refuse.
        QString refusal = QStringLiteral("-");
        const std::optional<QString> got = finance::cashSearchCondition(c.mode, QString::fromUtf8(c.typed), c.period, &refusal);
        if (c.condition) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, QString::fromUtf8(c.condition));
        } else {
            EXPECT_FALSE(got.has_value());
        }
        EXPECT_EQ(refusal, QString::fromUtf8(c.refusal));
    }
    EXPECT_EQ(finance::cashSearchModes().size(), 17);
    // The period clause on its own starts with a blank and has no "and"; mid(4) cuts just those
    // four characters, " and", from the text above.
    EXPECT_EQ(finance::periodCondition(0, false, QStringLiteral("a.cashid")), today.mid(4));
}

// Each criterion alone, then all of them: " a.cashid>0", the clauses in the dialog's
// order, the offset clause last (always true when offset bills are asked for).
TEST(CashLists, AdvancedSearchSendsEachGivenCriterionInItsOrder)
{
    using C = finance::CashCriteria;
    const QString open = QStringLiteral(" a.cashid>0");
    const QString noOffset = QStringLiteral(" and (1=0 or a.hedgingflag=0)");
    // The upper bill date is sent as the day after, exclusive, so 30 November becomes
    // <'2013-12-01' and bills with a time on that day are found; audit dates are compared as day
    // texts with both ends included. A range with one date gives no clause. Zero is a real value,
    // not an unset one: state 0 and bounds of 0 to 0 each give their clause.
    const struct {
        const char *name;
        std::function<void(C &)> set;
        const char *clause; // between the opening and the offset clause
    } cases[] = {
        {"nothing", [](C &) {}, ""},
        {"bill dates, whole days", [](C &c) { c.billFrom = QDate(2013, 11, 1), c.billTo = QDate(2013, 11, 30); },
         " and (a.billdate>='2013-11-01' and a.billdate<'2013-12-01')"},
        {"audit dates as day texts", [](C &c) { c.auditFrom = QDate(2013, 11, 1), c.auditTo = QDate(2013, 11, 1); },
         " and (convert(varchar,a.empdate,23)>='2013-11-01' and convert(varchar,a.empdate,23)<='2013-11-01')"},
        {"one date only", [](C &c) { c.billFrom = QDate(2013, 11, 1); }, ""},
        {"code", [](C &c) { c.code = "S_1%"; }, " and (a.billcode like '%S\\_1\\%%' escape '\\')"},
        {"state", [](C &c) { c.state = 0; }, " and (a.billstate=0)"},
        {"kind", [](C &c) { c.kind = 1; }, " and (a.billtype=1)"},
        {"type", [](C &c) { c.type = 4; }, " and (a.chargetype=4)"},
        {"partner, quote doubled", [](C &c) { c.company = "O'Brien"; },
         " and (d.name like '%O''Brien%' escape '\\' or d.namecode like '%O''Brien%' escape '\\')"},
        {"received bounds", [](C &c) { c.received = std::pair{d("10"), d("20.5")}; },
         " and (a.factaramount>=10 and a.factaramount<=20.5)"},
        {"paid bounds", [](C &c) { c.paid = std::pair{Decimal(), Decimal()}; },
         " and (a.factapamount>=0 and a.factapamount<=0)"},
        {"method", [](C &c) { c.chargetype = 3; }, " and (a.chargetypeid=3)"},
        {"account", [](C &c) { c.chargeaccount = 4; }, " and (a.chargeaccountid=4)"},
        {"invoice kind", [](C &c) { c.invoice = 5; }, " and (a.invoiceid=5)"},
        {"invoice number", [](C &c) { c.invoiceno = "77"; }, " and (a.invoiceno like '%77%' escape '\\')"},
        {"item", [](C &c) { c.chargeitem = 6; }, " and (a.chargeitemid=6)"},
        {"maker", [](C &c) { c.op = 7; }, " and (a.opid=7)"},
        {"auditor", [](C &c) { c.emp = 8; }, " and (a.empid=8)"},
        {"department", [](C &c) { c.department = 9; }, " and (a.departmentid=9)"},
        {"salesman", [](C &c) { c.salesman = 10; }, " and (a.salesmanid=10)"},
        {"remark", [](C &c) { c.remark = "x"; }, " and (a.remark like '%x%' escape '\\')"},
    };
    // Collects the settings of all the cases while the loop joins their clauses, so the table must
    // stand in the order in which the condition is built. The case with one date sets the same 1
    // November again and so leaves the earlier range whole.
    C all;
    QString allClauses;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        C one;
        c.set(one);
        c.set(all);
        allClauses += QString::fromUtf8(c.clause);
        EXPECT_EQ(finance::cashGroupCondition(one), open + QString::fromUtf8(c.clause) + noOffset);
    }
    all.withOffsetBills = true;
    EXPECT_EQ(finance::cashGroupCondition(all), open + allClauses + QStringLiteral(" and (1=1 or a.hedgingflag=1)"));
}

TEST(CashLists, AnAmountBoundThatIsNoNumberOrNegativeCountsAsZero)
{
    // Blanks around the number are ignored. Text that is no number becomes 0 here, whereas
    // cashSearchCondition refuses it with a message.
    const std::pair<const char *, const char *> cases[] = {{"12.5", "12.5"}, {" 3 ", "3"}, {"-5", "0"}, {"abc", "0"}, {"", "0"}};
    for (const auto &[typed, counted] : cases)
        EXPECT_EQ(finance::searchAmount(QString::fromLatin1(typed)).toString(), QString::fromLatin1(counted)) << typed;
}

TEST(RebateKinds, EachSideListsItsSevenKinds)
{
    QList<int> all;
    for (bool payable : {false, true}) {
        ASSERT_EQ(finance::rebateKinds(payable).size(), 7);
        for (const finance::RebateKind &k : finance::rebateKinds(payable)) {
            // rebateIsPayable must agree with the list that a kind came from, as the number alone
            // tells the side.
            EXPECT_EQ(finance::rebateIsPayable(k.number), payable) << k.number;
            all << k.number;
        }
    }
    // Sorting lets either side hold any of the numbers; the comparison then shows that 0 to 13
    // each occur exactly once, without a gap or a kind listed on both sides.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

} // namespace
