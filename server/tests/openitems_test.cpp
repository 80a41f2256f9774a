// SPDX-License-Identifier: GPL-3.0-or-later
// The open-item ledger on both backends: a day of posts, offsets, re-posts, withdrawals,
// write-offs and bookings over two partners and accounts with the balances each step
// leaves and check() clean after each; the refusals; the procedures; the check finding
// a figure nothing explains; clearing; client fragments that name kept columns.
#include "common/protocol.h"
#include "ledger_figures.h"
#include "platform/db/transaction.h"
#include "server/core/openitems.h"
#include "server/core/procedures.h"
#include "server/core/testing/methodtest.h"
#include "server/tests/schema_step.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;
using openitems::Side;

namespace {

const QDateTime kNow(QDate(2024, 6, 1), QTime(10, 0));

Decimal d(const char *text) { return Decimal::parse(QString::fromLatin1(text)); }

class OpenItemsTest : public MethodTest {
protected:
    void prepare() override
    {
        a = acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        b = acc().insert("insert into aa_company (name, provider) values ('厂商乙', 1)", {}, "companyid");
        cash = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        bank = acc().insert("insert into aa_chargeaccount (name) values ('银行')", {}, "chargeaccountid");
        stopped = acc().insert("insert into aa_chargeaccount (name, useflag) values ('旧账户', 1)", {}, "chargeaccountid");
        byCash = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {cash}, "chargetypeid");
        noAccount = acc().insert("insert into aa_chargetype (name) values ('挂账')", {}, "chargetypeid");
    }
    openitems::Ledger ledger() { return openitems::Ledger(acc(), {-1, kNow}); }
    double figure(const char *column, qint64 partner) { return ledgertest::partnerFigure(acc(), column, partner); }
    double amount(qint64 account) { return ledgertest::accountAmount(acc(), account); }
    qint64 itemOf(Side side, int kind, qint64 source)
    {
        return count("select counteractid from ac_counteract where billtype = ? and chargetype = ? and referbillid = ?",
                     {int(side), kind, source});
    }
    openitems::Item item(Side side, int kind, qint64 source, qint64 partner, const char *total, const char *paid = "0")
    {
        return {.side = side, .chargeType = kind, .sourceId = source, .partnerId = partner,
                .code = QStringLiteral("B%1").arg(source), .date = kNow, .total = d(total), .paid = d(paid)};
    }

    qint64 a = 0, b = 0, cash = 0, bank = 0, stopped = 0, byCash = 0, noAccount = 0;
};

// Settlements of many items at once, read in chunks and on PostgreSQL written several
// items to a statement: each item keeps exactly its own settled part and state whatever
// the batch's size (chunks of 64, 32 ... 1), an item named twice keeps what its last
// settlement left, and other items are left as they were.
TEST_P(OpenItemsTest, ABatchOfSettlementsWritesEachItemItsOwnPart)
{
    using L = openitems::Ledger;
    const Side R = Side::Receivable;
    qint64 source = 100;
    for (int n : {1, 2, 3, 64, 71}) {
        SCOPED_TRACE(n);
        L l = ledger();
        QList<qint64> items;
        for (int k = 0; k <= n; ++k) {
            ASSERT_EQ(l.post(item(R, 11, ++source, a, "10.05")), QString());
            items << itemOf(R, 11, source);
        }
        // Every third item is settled whole, the others by k cents; the first is named a
        // second time for one cent more; the last item is not in the batch.
        QList<L::Settlement> batch;
        for (int k = 0; k < n; ++k)
            batch.append({items[k], k % 3 == 2 ? d("10.05") : Decimal::parse(QStringLiteral("0.%1").arg(k + 1, 2, 10, QLatin1Char('0')))});
        batch.append({items[0], d("0.01")});
        ASSERT_EQ(l.counteract(batch), QString());
        for (int k = 0; k <= n; ++k) {
            SCOPED_TRACE(k);
            const RowPacket r = acc().query("select referamount, billstate from ac_counteract where counteractid = ?", {items[k]});
            const Decimal want = k == n ? Decimal() : k == 0 ? d("0.02") : k % 3 == 2 ? d("10.05")
                                 : Decimal::parse(QStringLiteral("0.%1").arg(k + 1, 2, 10, QLatin1Char('0')));
            EXPECT_EQ(Decimal::fromVariant(r.rows.value(0).value(0)), want);
            EXPECT_EQ(r.rows.value(0).value(1).toInt(), k < n && k % 3 == 2 ? 1 : 0);
        }
        EXPECT_EQ(openitems::check(acc()), QStringList());
    }
}

// Items the caller read beside its own rows stand for the items only while nothing has
// written them since: a settlement on the stale read would settle beyond the open part
// or move the partner's figures from old values. Items the read lacks are read here.
TEST_P(OpenItemsTest, ItemsReadByTheCallerServeOnlyWhileUnwritten)
{
    using L = openitems::Ledger;
    const Side R = Side::Receivable;
    L l = ledger();
    ASSERT_EQ(l.post(item(R, 11, 501, a, "100")), QString());
    ASSERT_EQ(l.post(item(R, 11, 502, a, "100")), QString());
    const qint64 first = itemOf(R, 11, 501), second = itemOf(R, 11, 502);
    const auto readItems = [&] {
        L::ReadItems known;
        known.writes = acc().writesOf(QStringLiteral("ac_counteract"));
        const RowPacket r = acc().query(QStringLiteral("select ") + L::itemColumns(QStringLiteral("c")) +
                                            QStringLiteral(" from ac_counteract c where c.counteractid = ?"),
                                        {first});
        known.rows.insert(first, r.rows.value(0));
        return known;
    };
    struct Case {
        const char *what;
        bool writeBetween;  // the first item settled by 60 after the caller's read
        const char *amount; // then settled on the read
        const char *refusal;
        double settledFirst, ar;
    };
    const Case cases[] = {
        {"a read nothing wrote since", false, "70", "", 70, 130},
        {"a read an item's settlement made stale", true, "70", "本次结算金额超过未结金额！", 60, 140},
        {"the stale read not taken for the rest", true, "40", "", 100, 100},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        db::Transaction tx(acc());
        const L::ReadItems known = readItems();
        if (k.writeBetween)
            ASSERT_EQ(l.counteract(first, d("60")), QString());
        // The second item is not in the caller's read.
        EXPECT_EQ(l.counteract({{first, d(k.amount)}, {second, d("0")}}, &known), QString::fromUtf8(k.refusal));
        if (!*k.refusal)
            EXPECT_EQ(openitems::check(acc()), QStringList());
        EXPECT_DOUBLE_EQ(count("select referamount from ac_counteract where counteractid = ?", {first}),
                         *k.refusal ? 60 : k.settledFirst);
        if (!*k.refusal)
            EXPECT_DOUBLE_EQ(figure("ar", a), k.ar);
        tx.rollback();
    }
}

TEST_P(OpenItemsTest, ADayOverTwoPartnersAndAccounts)
{
    using L = openitems::Ledger;
    struct Step {
        const char *what;
        std::function<QString(L &)> run;
        const char *refusal; // "" done
        double arA, arB, apB, cashAmount, bankAmount;
    };
    const Side R = Side::Receivable, P = Side::Payable;
    auto r11 = [&] { return itemOf(R, 11, 1); };
    auto r13 = [&] { return itemOf(R, 13, 7); };
    qint64 account = 0;
    const Step steps[] = {
        {"repair paid 100 of 300 at the desk", [&](L &l) { return l.post(item(R, 11, 1, a, "300", "100")); }, "", 200, 0, 0, 0, 0},
        {"information fee owed to B", [&](L &l) { return l.post(item(P, 28, 1, b, "50")); }, "", 200, 0, 50, 0, 0},
        {"engineering order of A", [&](L &l) { return l.post(item(R, 13, 7, a, "500")); }, "", 700, 0, 50, 0, 0},
        {"a receipt offsets 150", [&](L &l) { return l.counteract(r11(), d("150")); }, "", 550, 0, 50, 0, 0},
        {"beyond the open part", [&](L &l) { return l.counteract(r11(), d("60")); }, "本次结算金额超过未结金额！", 550, 0, 50, 0, 0},
        {"several items at once, one twice",
         [&](L &l) { return l.counteract({{r11(), d("30")}, {r13(), d("100")}, {r11(), d("20")}}); }, "", 400, 0, 50, 0, 0},
        {"and given back", [&](L &l) { return l.counteract({{r13(), d("-100")}, {r11(), d("-50")}}); }, "", 550, 0, 50, 0, 0},
        {"a batch refused at its last item writes nothing",
         [&](L &l) { return l.counteract({{r13(), d("100")}, {r11(), d("60")}}); }, "本次结算金额超过未结金额！", 550, 0, 50, 0,
         0},
        {"an item twice sees its first settlement",
         [&](L &l) { return l.counteract({{r11(), d("30")}, {r11(), d("30")}}); }, "本次结算金额超过未结金额！", 550, 0, 50, 0, 0},
        {"a batch naming an item that is not there",
         [&](L &l) { return l.counteract({{r13(), d("1")}, {-5, d("1")}}); }, "结算的往来单据不存在！", 550, 0, 50, 0, 0},
        {"re-post keeps the offset", [&](L &l) { return l.post(item(R, 11, 1, a, "400", "100")); }, "", 650, 0, 50, 0, 0},
        {"total below the settled part", [&](L &l) { return l.post(item(R, 11, 1, a, "200", "100")); },
         "单据金额不能小于已结算金额！", 650, 0, 50, 0, 0},
        {"offset item to another partner", [&](L &l) { return l.post(item(R, 11, 1, b, "400", "100")); },
         "该单据已结算，不能修改往来单位！", 650, 0, 50, 0, 0},
        {"untouched item to another partner", [&](L &l) { return l.post(item(R, 13, 7, b, "500")); }, "", 150, 500, 50, 0, 0},
        {"withdraw an offset item", [&](L &l) { return l.withdraw(R, 11, 1); }, "该单据已结算，不能反审核！", 150, 500, 50, 0, 0},
        {"the receipt is un-audited", [&](L &l) { return l.counteract(r11(), d("-150")); }, "", 300, 500, 50, 0, 0},
        {"below what the source paid", [&](L &l) { return l.counteract(r11(), d("-1")); }, "撤销的结算金额超过已结算金额！", 300,
         500, 50, 0, 0},
        {"withdraw", [&](L &l) { return l.withdraw(R, 11, 1); }, "", 0, 500, 50, 0, 0},
        {"withdraw what is gone", [&](L &l) { return l.withdraw(R, 11, 1); }, "", 0, 500, 50, 0, 0},
        {"write off", [&](L &l) { return l.writeOff(r13(), true); }, "", 0, 0, 50, 0, 0},
        {"write off twice", [&](L &l) { return l.writeOff(r13(), true); }, "该单据已注销！", 0, 0, 50, 0, 0},
        {"re-post a written-off item", [&](L &l) { return l.post(item(R, 13, 7, b, "600")); }, "该单据已注销！", 0, 0, 50, 0, 0},
        {"withdraw a written-off item", [&](L &l) { return l.withdraw(R, 13, 7); }, "该单据已注销！", 0, 0, 50, 0, 0},
        {"offset a written-off item", [&](L &l) { return l.counteract(r13(), d("1")); }, "该单据已注销！", 0, 0, 50, 0, 0},
        {"take the write-off back", [&](L &l) { return l.writeOff(r13(), false); }, "", 0, 500, 50, 0, 0},
        {"take back twice", [&](L &l) { return l.writeOff(r13(), false); }, "该单据未注销！", 0, 500, 50, 0, 0},
        {"paid above the total", [&](L &l) { return l.post(item(P, 29, 3, b, "10", "11")); }, "单据的已付金额不能大于单据金额！",
         0, 500, 50, 0, 0},
        {"unknown partner", [&](L &l) { return l.post(item(P, 29, 3, 99999, "10")); }, "往来单位不存在！", 0, 500, 50, 0, 0},
        {"paid whole at the source", [&](L &l) { return l.post(item(P, 29, 3, b, "10", "10")); }, "", 0, 500, 50, 0, 0},
        {"the method's account", [&](L &l) { return l.accountOf(byCash, account); }, "", 0, 500, 50, 0, 0},
        {"book on it", [&](L &l) { return l.book(account, d("300"), 9, 11, 1); }, "", 0, 500, 50, 300, 0},
        {"pay out of the bank", [&](L &l) { return l.book(bank, d("-20.5"), 9, 11, 1); }, "", 0, 500, 50, 300, -20.5},
        {"a stopped account", [&](L &l) { return l.book(stopped, d("5"), 9, 11, 2); }, "结算账户【旧账户】已停用！", 0, 500, 50,
         300, -20.5},
        {"an account that is gone", [&](L &l) { return l.book(99999, d("5"), 9, 11, 2); }, "结算账户不存在！", 0, 500, 50, 300,
         -20.5},
        {"nothing to book on a stopped account", [&](L &l) { return l.book(stopped, d("0"), 9, 11, 2); },
         "结算账户【旧账户】已停用！", 0, 500, 50, 300, -20.5},
        {"method without account", [&](L &l) { return l.accountOf(noAccount, account); }, "结算方式没有指定结算账户！", 0, 500,
         50, 300, -20.5},
        {"another source on cash", [&](L &l) { return l.book(cash, d("7"), 9, 12, 1); }, "", 0, 500, 50, 307, -20.5},
        {"unbook the first source", [&](L &l) { return l.unbook(9, 11, 1); }, "", 0, 500, 50, 7, 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        L l = ledger();
        EXPECT_EQ(s.run(l), QString::fromUtf8(s.refusal));
        EXPECT_DOUBLE_EQ(figure("ar", a), s.arA);
        EXPECT_DOUBLE_EQ(figure("ap", a), 0);
        EXPECT_DOUBLE_EQ(figure("ar", b), s.arB);
        EXPECT_DOUBLE_EQ(figure("ap", b), s.apB);
        EXPECT_DOUBLE_EQ(figure("balance", b), s.arB - s.apB);
        EXPECT_DOUBLE_EQ(amount(cash), s.cashAmount);
        EXPECT_DOUBLE_EQ(amount(bank), s.bankAmount);
        EXPECT_EQ(openitems::check(acc()), QStringList());
    }
    EXPECT_EQ(account, cash);
    // The item paid whole at its source is closed; the open one is not; an item records its source.
    EXPECT_EQ(count("select billstate from ac_counteract where counteractid = ?", {itemOf(P, 29, 3)}), 1);
    EXPECT_EQ(count("select billstate from ac_counteract where counteractid = ?", {r13()}), 0);
    EXPECT_EQ(acc().scalar("select billcode from ac_counteract where counteractid = ?", {r13()}).toString(),
              QStringLiteral("B7"));
    EXPECT_EQ(count("select count(*) from ac_accountjournal"), 1);
}

TEST_P(OpenItemsTest, CheckFindsFiguresNothingExplains)
{
    ASSERT_EQ(ledger().post(item(Side::Receivable, 11, 1, a, "100")), QString());
    ASSERT_EQ(ledger().book(cash, d("40"), 9, 11, 1), QString());
    EXPECT_EQ(openitems::check(acc()), QStringList());
    acc().exec("update aa_company set ap = 3 where companyid = ?", {b});
    acc().exec("update aa_chargeaccount set amount = 41 where chargeaccountid = ?", {cash});
    acc().exec("update ac_counteract set referamount = 100");
    const QStringList found = openitems::check(acc());
    EXPECT_EQ(found.size(), 4) << found.join('\n').toStdString(); // a, b, the item's state, the account
    {
        // The cash bills' totals: one that its audited bills do not add up to, one of no bill.
        db::Transaction tx(acc());
        const qint64 bill =
            acc().insert("insert into ac_cash (billtype, factaramount, chargeaccountid, empdate, billstate) "
                         "values (0, 30, ?, '2024-06-01 10:00:00', 1)",
                         {cash}, "cashid");
        ledger().moveCashTotal(bill, 1);
        EXPECT_EQ(openitems::check(acc()), found);
        acc().exec("update ac_cashtotal set amount = 31");
        acc().exec("insert into ac_cashtotal (chargeaccountid, hedgingflag, month, amount) values (?, 0, '2024-05', 5)",
                   {bank});
        const QStringList cashFound = openitems::check(acc());
        EXPECT_EQ(cashFound.mid(0, found.size()), found);
        EXPECT_EQ(
            cashFound.mid(found.size()),
            QStringList({QStringLiteral("cash totals of account %1, offset 0, month '2024-06': 31, bills 30").arg(cash),
                         QStringLiteral("cash totals of account %1, offset 0, month '2024-05': 5 without audited bills")
                             .arg(bank)}));
    }
    // Clearing the account set leaves nothing to explain.
    openitems::clearAll(acc());
    EXPECT_EQ(openitems::check(acc()), QStringList());
    EXPECT_EQ(count("select count(*) from ac_counteract") + count("select count(*) from ac_accountjournal"), 0);
    EXPECT_DOUBLE_EQ(figure("ap", b) + amount(cash), 0);
}

TEST_P(OpenItemsTest, ProceduresPostAndWithdraw)
{
    auto post = [&](const char *total, const char *paid) {
        return callProcedure(QStringLiteral("ac_postitem"), acc(),
                             ProcArgs()
                                 .integer(QStringLiteral("@iSide"), 1)
                                 .integer(QStringLiteral("@iChargetype"), 25)
                                 .integer(QStringLiteral("@iSourceid"), 4)
                                 .integer(QStringLiteral("@iCompanyid"), b)
                                 .text(QStringLiteral("@strCode"), QStringLiteral("WL4"), 50)
                                 .text(QStringLiteral("@strDate"), QStringLiteral("2024-05-31 08:00:00"), 30)
                                 .text(QStringLiteral("@strTotal"), QString::fromLatin1(total), 30)
                                 .text(QStringLiteral("@strPaid"), QString::fromLatin1(paid), 30),
                             QString(), nullptr, nullptr);
    };
    EXPECT_EQ(post("80.5", "0.5").ret, 0);
    EXPECT_DOUBLE_EQ(figure("ap", b), 80);
    EXPECT_EQ(acc().scalar("select billdate from ac_counteract").toDateTime().date(), QDate(2024, 5, 31));
    const ProcResult refused = post("1", "2");
    EXPECT_NE(refused.ret, 0);
    EXPECT_EQ(refused.message, QStringLiteral("单据的已付金额不能大于单据金额！"));
    const ProcResult gone = callProcedure(QStringLiteral("ac_withdrawitem"), acc(),
                                          ProcArgs()
                                              .integer(QStringLiteral("@iSide"), 1)
                                              .integer(QStringLiteral("@iChargetype"), 25)
                                              .integer(QStringLiteral("@iSourceid"), 4),
                                          QString(), nullptr, nullptr);
    EXPECT_EQ(gone.ret, 0);
    EXPECT_DOUBLE_EQ(figure("ap", b), 0);
    EXPECT_EQ(count("select count(*) from ac_counteract"), 0);
}

TEST_P(OpenItemsTest, NoClientFragmentWritesWhatTheLedgerKeeps)
{
    ASSERT_EQ(ledger().post(item(Side::Receivable, 11, 1, a, "100")), QString());
    ASSERT_EQ(ledger().book(cash, d("40"), 9, 11, 1), QString());
    const QString own = QStringLiteral("counteractid>0");
    struct Case {
        int dispid;
        QStringList request;
    };
    const Case cases[] = {
        {AA_Update1, {"ac_counteract", "totalamount=1", own, "counteractid<0", own, "0"}},
        {AA_Update1, {"ac_counteract", "baddebt=1", own, "counteractid<0", own, "0"}},
        {AA_Insert1, {"ac_counteract", "billtype,companyid,totalamount", QStringLiteral("0,%1,5").arg(a), "", "", "counteractid"}},
        {AA_Delete1, {"ac_counteract", own}},
        {AA_Update1, {"aa_company", "ar=0,balance=0", QStringLiteral("companyid=%1").arg(a), "companyid<0",
                      QStringLiteral("companyid=%1").arg(a), "0"}},
        {AA_Insert1, {"ac_accountjournal", "chargeaccountid,amount,family,kind,billid", QStringLiteral("%1,5,1,1,1").arg(cash),
                      "", "", "accountjournalid"}},
        {AA_Delete1, {"ac_accountjournal", "accountjournalid>0"}},
        {AA_Delete1, {"aa_chargeaccount", QStringLiteral("chargeaccountid=%1").arg(cash)}}, // its lines explain it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request.join('|').toStdString());
        EXPECT_EQ(simple(c.dispid, c.request).status, E_FAIL_);
    }
    EXPECT_EQ(openitems::check(acc()), QStringList());
    EXPECT_DOUBLE_EQ(figure("ar", a), 100);
    EXPECT_EQ(count("select count(*) from ac_accountjournal"), 1);
    EXPECT_EQ(count("select count(*) from aa_chargeaccount where chargeaccountid = ?", {cash}), 1);
}

// A partner's figures and an account's amount hold exactly the cents their items and
// lines add up to, however many deltas moved them: the receivables query lists the
// partners "a.balance<>0 or a.ar<>0 or a.ap<>0" and finds them by "a.ar=" an amount, so a
// partner whose items are all settled must read 0, not a binary remainder of the sums.
// Figures no stored column holds (10^14 and more) never reach an item or a partner: an
// item's total or paid part, or the ar / ap / balance a post would leave, is refused by
// name with nothing written (items each within their columns summed into a partner
// figure beyond them, and a total of 10^14 was kept as it came).
// The ledger keeps money below 10^13, where both backends read every cent back as
// itself: an item, a partner's figure, a booking or an account's amount beyond it is
// refused with nothing written, and the largest figures it keeps settle to the cent.
TEST_P(OpenItemsTest, PostsBeyondWhatAFigureHoldsAreRefused)
{
    const Side R = Side::Receivable, P = Side::Payable;
    const QString partnerTooLarge = QStringLiteral("往来单位【客户甲】的应收应付金额太大！");
    struct Case {
        const char *what;
        QList<openitems::Item> before; // posted first, each accepted
        openitems::Item post;
        QString message; // empty: posted
    };
    const Case cases[] = {
        {"a total of 10^14", {}, item(R, 11, 1, a, "100000000000000"), QStringLiteral("单据金额太大！")},
        {"a total of 10^13", {}, item(R, 11, 1, a, "10000000000000"), QStringLiteral("单据金额太大！")},
        {"a total whose last cent no double tells",
         {},
         item(R, 11, 1, a, "99999999999999.99"),
         QStringLiteral("单据金额太大！")},
        {"a paid part of 10^14", {}, item(R, 11, 1, a, "-1", "100000000000000"), QStringLiteral("单据金额太大！")},
        {"a second receivable reaching 10^13",
         {item(R, 11, 1, a, "6000000000000")},
         item(R, 11, 2, a, "4000000000000"),
         partnerTooLarge},
        {"a re-post raising the item beyond",
         {item(R, 11, 1, a, "6000000000000"), item(R, 11, 2, a, "3000000000000")},
         item(R, 11, 2, a, "4000000000000"),
         partnerTooLarge},
        {"a payable taking the balance below -10^13",
         {item(P, 25, 1, a, "9999999999999")},
         item(P, 25, 2, a, "1"),
         partnerTooLarge},
        {"a receivable and a payable that offset",
         {item(R, 11, 1, a, "9999999999999.99")},
         item(P, 25, 1, a, "9999999999999.99"),
         QString()},
        {"just below", {item(R, 11, 1, a, "6000000000000")}, item(R, 11, 2, a, "3999999999999.99"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db::Transaction tx(acc());
        openitems::Ledger l = ledger();
        for (const openitems::Item &i : c.before)
            ASSERT_EQ(l.post(i), QString());
        const double ar = figure("ar", a), ap = figure("ap", a), balance = figure("balance", a);
        const qint64 items = count("select count(*) from ac_counteract");
        const double totals = acc().scalar("select coalesce(sum(totalamount), 0) from ac_counteract").toDouble();
        EXPECT_EQ(l.post(c.post), c.message);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(figure("ar", a), ar);
            EXPECT_EQ(figure("ap", a), ap);
            EXPECT_EQ(figure("balance", a), balance);
            EXPECT_EQ(count("select count(*) from ac_counteract"), items);
            EXPECT_EQ(acc().scalar("select coalesce(sum(totalamount), 0) from ac_counteract").toDouble(), totals);
        }
        tx.rollback();
    }

    // Bookings: the amount itself, and the amount it leaves on the account, by either way in.
    struct Booking {
        const char *what;
        QList<const char *> before; // booked on cash first, each accepted
        const char *amount;
        bool onMethod;
        QString message;
    };
    const QString accountTooLarge = QStringLiteral("结算账户【现金】的金额太大！");
    const Booking bookings[] = {
        {"a booking of 10^13", {}, "10000000000000", false, QStringLiteral("单据金额太大！")},
        {"a booking of 10^13 on a method", {}, "-10000000000000", true, QStringLiteral("单据金额太大！")},
        {"an account reaching 10^13", {"6000000000000"}, "4000000000000", false, accountTooLarge},
        {"an account below -10^13 by a method", {"-6000000000000"}, "-4000000000000", true, accountTooLarge},
        {"an account beyond coming back", {"6000000000000", "3999999999999.99"}, "-4000000000000", false, QString()},
        {"just below", {"6000000000000"}, "3999999999999.99", true, QString()},
    };
    for (const Booking &b : bookings) {
        SCOPED_TRACE(b.what);
        db::Transaction tx(acc());
        openitems::Ledger l = ledger();
        for (const char *amount : b.before)
            ASSERT_EQ(l.book(cash, d(amount), 9, 11, 1), QString());
        // Read as the ledger reads a figure: to the cent.
        const auto held = [&] {
            return Decimal::fromVariant(
                       acc().scalar("select amount from aa_chargeaccount where chargeaccountid = ?", {cash}))
                .rounded(openitems::kMoneyPlaces);
        };
        const Decimal before = held();
        const qint64 lines = count("select count(*) from ac_accountjournal");
        EXPECT_EQ(b.onMethod ? l.bookOnMethod(byCash, d(b.amount), 9, 11, 2) : l.book(cash, d(b.amount), 9, 11, 2),
                  b.message);
        EXPECT_EQ(held(), b.message.isEmpty() ? before + d(b.amount) : before);
        EXPECT_EQ(count("select count(*) from ac_accountjournal"), lines + (b.message.isEmpty() ? 1 : 0));
        EXPECT_EQ(openitems::check(acc()), QStringList());
        tx.rollback();
    }

    // The largest item the ledger keeps is settled to its last cent and closes.
    db::Transaction tx(acc());
    openitems::Ledger l = ledger();
    ASSERT_EQ(l.post(item(R, 11, 1, a, "9999999999999.99")), QString());
    ASSERT_EQ(l.counteract(itemOf(R, 11, 1), d("9999999999999.98")), QString());
    EXPECT_EQ(count("select billstate from ac_counteract where counteractid = ?", {itemOf(R, 11, 1)}), 0);
    EXPECT_EQ(Decimal::fromVariant(acc().scalar("select ar from aa_company where companyid = ?", {a})).rounded(2),
              d("0.01"));
    ASSERT_EQ(l.counteract(itemOf(R, 11, 1), d("0.01")), QString());
    EXPECT_EQ(count("select billstate from ac_counteract where counteractid = ?", {itemOf(R, 11, 1)}), 1);
    EXPECT_EQ(openitems::check(acc()), QStringList());
    tx.rollback();
}

TEST_P(OpenItemsTest, FiguresHoldExactCentsAfterManyDeltas)
{
    openitems::Ledger l = ledger();
    const Side R = Side::Receivable, P = Side::Payable;
    const char *const totals[] = {"0.1", "0.2", "0.7", "10.01", "0.03"};
    qint64 source = 0;
    QList<qint64> items;
    for (const char *t : totals) {
        ASSERT_EQ(l.post(item(R, 11, ++source, a, t)), QString());
        items << itemOf(R, 11, source);
        ASSERT_EQ(l.post(item(P, 25, source, a, t)), QString());
        ASSERT_EQ(l.book(cash, d(t), 9, 11, source), QString());
    }
    auto exact = [&](const QString &condition) {
        return count(QStringLiteral("select count(*) from aa_company where companyid = ? and ") + condition, {a});
    };
    EXPECT_EQ(exact("ar = 11.04 and ap = 11.04 and balance = 0"), 1);
    EXPECT_EQ(count("select count(*) from aa_chargeaccount where chargeaccountid = ? and amount = 11.04", {cash}), 1);
    for (const qint64 i : items)
        ASSERT_EQ(l.counteract(i, Decimal::fromVariant(acc().scalar("select totalamount from ac_counteract where "
                                                                    "counteractid = ?",
                                                                    {i}))),
                  QString());
    EXPECT_EQ(exact("ar = 0 and ap = 11.04 and balance = -11.04"), 1);
    for (const char *t : totals)
        ASSERT_EQ(l.book(cash, -d(t), 9, 11, 100), QString());
    ASSERT_EQ(l.writeOff(itemOf(P, 25, 4), true), QString());
    ASSERT_EQ(l.writeOff(itemOf(P, 25, 4), false), QString());
    for (qint64 s = 1; s <= source; ++s)
        ASSERT_EQ(l.withdraw(P, 25, s), QString());
    EXPECT_EQ(exact("(balance <> 0 or ar <> 0 or ap <> 0)"), 0);
    EXPECT_EQ(count("select count(*) from aa_chargeaccount where chargeaccountid = ? and amount = 0", {cash}), 1);
    ASSERT_EQ(l.unbook(9, 11, 100), QString());
    EXPECT_EQ(count("select count(*) from aa_chargeaccount where chargeaccountid = ? and amount = 11.04", {cash}), 1);
    EXPECT_EQ(openitems::check(acc()), QStringList());

    // Figures an earlier server left with such remainders are brought to the cent once.
    acc().exec("update aa_company set ar = 0.1 + 0.2, balance = 0.1 + 0.2 - 11.04 where companyid = ?", {a});
    acc().exec("update aa_chargeaccount set amount = 0.7 - 0.1 - 0.6 where chargeaccountid = ?", {bank});
    applyAccountSetStep(acc(), "1380-cash-figures-to-the-cent");
    EXPECT_EQ(exact("ar = 0.3 and balance = -10.74"), 1);
    EXPECT_EQ(count("select count(*) from aa_chargeaccount where chargeaccountid = ? and amount = 0", {bank}), 1);
}

TEST(OpenItemKinds, EachKindHasOneSideAndACaption)
{
    QSet<int> seen;
    for (const openitems::SourceKind &k : openitems::sourceKinds()) {
        SCOPED_TRACE(k.chargeType);
        EXPECT_FALSE(seen.contains(k.chargeType)) << "a kind number belongs to one side";
        seen.insert(k.chargeType);
        // Payables are numbered 20 to 39; receivables below 20 and from 40 on.
        EXPECT_EQ(k.side == Side::Payable, k.chargeType >= 20 && k.chargeType < 40);
        EXPECT_FALSE(openitems::captionOf(k.side, k.chargeType).isEmpty());
        EXPECT_TRUE(openitems::captionSql(QStringLiteral("a.chargetype"))
                        .contains(QStringLiteral(" when %1 then '%2'").arg(k.chargeType).arg(openitems::captionOf(k.side, k.chargeType))));
    }
    EXPECT_EQ(openitems::captionOf(Side::Receivable, 20), QString()) << "20 is a payable kind";
    EXPECT_EQ(openitems::captionOf(Side::Payable, 30), QStringLiteral("期初应付"));
}

INSTANTIATE_TEST_SUITE_P(Backends, OpenItemsTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });

} // namespace
