// SPDX-License-Identifier: GPL-3.0-or-later
// A life of the cash and accounts desk on both backends: from a fixed seed, a few hundred
// steps over two partners with open receivables and payables, two accounts and a
// settlement method save, change, audit (again, as a retried call would), un-audit and
// delete receipts and payments settling items, advances and other money, offsettings,
// account transfers and rebate bills, and write items off and take the write-offs back,
// through the real methods. After every step:
// - the ledger's own check finds nothing;
// - every item's settled part is what was paid at its source plus what the rows of the
//   audited cash bills naming it settle, not a cent more or less;
// - an advance's and a rebate's item exists exactly while its bill is audited;
// - every account holds what its audited cash bills and rebate bills moved;
// - a refused call leaves items, balances, accounts and bills as they were.
// At the end, un-auditing and deleting everything brings every item, balance and account
// back to where it began.
//
// A failure names the seed and the step; VENDREL_CASH_SEED and VENDREL_CASH_STEPS replay
// another seed or a longer life.
#include "bill_fixture.h"
#include "ledger_figures.h"
#include "lives.h"
#include "server/core/openitems.h"

#include <functional>

using namespace billtest;
using livestest::Dice;
using livestest::envNumber;

namespace {

// Amounts are whole cents in the test's own arithmetic, so sums and comparisons are exact. A
// Decimal counts ten-thousandths, hence the factor of 100: 12345 cents become 1234500 units, which
// read 123.45.
QString cents(qint64 c) { return Decimal::fromUnits(c * 100).toString(); }
// Rounding comes before the integer division because a backend may hand back a value a hair off
// its cent. 1.9999 is 19999 units: cut straight away it would give 199 cents, rounded first it
// gives 200.
qint64 centsOf(const QVariant &v) { return Decimal::fromVariant(v).rounded(2).units() / 100; }

// Helpers that build the calls of the desk, and two readers of its state: snapshot() for "nothing
// moved" and problems() for "everything still adds up". Neither reader writes, so they may be
// called at any point between steps.
class CashDeskLife : public BillFixture {
protected:
    QList<qint64> m_partners;
    qint64 m_cash = 0, m_bank = 0, m_method = 0;
    // Raised before each use, so every seeded item has a source id of its own, starting at 1. The
    // same number goes into the item's code.
    int m_source = 0;

    void prepare() override
    {
        BillFixture::prepare();
        // Both partners are customer and provider at once, so either can hold receivables and
        // payables, and an offsetting within one partner is possible for both.
        for (const char *name : {"客户甲", "供应商乙"})
            m_partners << acc().insert("insert into aa_company (name, customer, provider) values (?, 1, 1)",
                                       {QString::fromUtf8(name)}, QStringLiteral("companyid"));
        m_cash =
            acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, QStringLiteral("chargeaccountid"));
        m_bank =
            acc().insert("insert into aa_chargeaccount (name) values ('银行')", {}, QStringLiteral("chargeaccountid"));
        // The settlement method is tied to the bank account. problems() relies on this: it books
        // the cash part of every rebate bill to m_bank and none to m_cash.
        m_method = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('转账', ?)", {m_bank},
                                QStringLiteral("chargetypeid"));
    }

    // An open item of a partner as a source posts it (a repair receivable, a logistics
    // payable), with part of it paid at the source.
    void seedItem(qint64 partner, int side, qint64 total, qint64 paid)
    {
        // The charge types 11 and 25 lie outside those that problems() looks up as items of
        // advances (20 and 0) or of rebates (16, 17, 35, 36). A seeded item with one of those
        // would be reported as belonging to no audited bill.
        const ProcResult r =
            callProcedure(QStringLiteral("ac_postitem"), acc(),
                          ProcArgs()
                              .integer(QStringLiteral("@iSide"), side)
                              .integer(QStringLiteral("@iChargetype"), side == 0 ? 11 : 25)
                              .integer(QStringLiteral("@iSourceid"), ++m_source)
                              .integer(QStringLiteral("@iCompanyid"), partner)
                              .text(QStringLiteral("@strCode"), QStringLiteral("YS%1").arg(m_source), 50)
                              .text(QStringLiteral("@strTotal"), cents(total), 30)
                              .text(QStringLiteral("@strPaid"), cents(paid), 30),
                          QString(), nullptr, nullptr);
        // A failed ASSERT leaves only this helper, not the test that called it. The test therefore
        // asks HasFatalFailure() once the seeding is over.
        ASSERT_EQ(r.ret, 0) << r.message.toStdString();
    }

    // One detail row is five strings, which is why callers pass rows.size() / 5 as the number of
    // rows. Rows are joined by adding the lists. Item 7 with 1234 cents gives the values
    // "7,12.34".
    static QStringList cashRow(qint64 item, qint64 amount)
    {
        return {QStringLiteral("counteractid,amount"), QStringLiteral("%1,%2").arg(item).arg(cents(amount)),
                QStringLiteral("cashdetailid=0"), QString(), QStringLiteral("cashdetailid")};
    }
    // The one header for cash bills, used in three ways: mode 1 with id 0 saves a new bill, mode 2
    // with an id changes that bill, mode 0 with an id and no columns only audits. ins, upd and del
    // count the detail rows to insert, update and delete, and must fit the rows sent beside the
    // header.
    static QStringList cashHeader(int kind, int mode, qint64 id, const QString &cols, const QString &vals, int ins,
                                  int upd, int del, int audit)
    {
        return {
            "3",  QString::number(kind), QString::number(mode), QString::number(id),  "cashid", cols,
            vals, QString::number(ins),  QString::number(upd),  QString::number(del), "12",     QString::number(audit),
            ""};
    }

    // What a refused call must leave as it was.
    QString snapshot()
    {
        QString s;
        // Each read is ordered by its table's key, so two snapshots can be compared as plain text.
        // The account journal is among them: a refused call must leave no journal row behind, and
        // after the final undoing the journal must hold just what it held after the seeding.
        const char *const reads[] = {
            "select counteractid, companyid, billtype, chargetype, referbillid, totalamount, referamount, payamount, "
            "billstate, baddebt from ac_counteract order by counteractid",
            "select companyid, ar, ap, balance from aa_company order by companyid",
            "select chargeaccountid, amount from aa_chargeaccount order by chargeaccountid",
            "select chargeaccountid, amount, family, kind, billid from ac_accountjournal order by accountjournalid",
            "select cashid, billtype, chargetype, companyid, chargeaccountid, aramount, apamount, discamount, "
            "factaramount, factapamount, pairid, billstate from ac_cash order by cashid",
            "select cashdetailid, cashid, counteractid, amount from ac_cashdetail order by cashdetailid",
            "select rebateid, billtype, totalamount, payamount, billstate from ac_rebate order by rebateid"};
        for (const char *sql : reads) {
            for (const auto &r : acc().query(QString::fromLatin1(sql)).rows) {
                QStringList l;
                // Floating values go through livestest::money and the rest through toString(), so
                // that an amount is compared as money and not by the digits of its binary form.
                for (const QVariant &v : r)
                    l << (v.typeId() == QMetaType::Double ? livestest::money(v) : v.toString());
                s += l.join(QLatin1Char(',')) + QLatin1Char('\n');
            }
            // Ends the part of one table, so a row missing from one read cannot be made up for by
            // a like row in the next.
            s += QStringLiteral("--\n");
        }
        return s;
    }

    // Everything that must hold between calls; empty when it does.
    QStringList problems()
    {
        // Findings are gathered, not returned at the first one, so a failing step shows every rule
        // it broke. The ledger's own check comes first and the rules of this test are added to it.
        QStringList out = ledgertest::unexplained(acc());
        // An item's settled part: paid at the source and what audited cash bills settle.
        for (const auto &r :
             acc()
                 .query("select c.counteractid, c.referamount, c.payamount, coalesce((select sum(d.amount) "
                        "from ac_cashdetail d join ac_cash b on b.cashid = d.cashid where "
                        "d.counteractid = c.counteractid and b.billstate = 1), 0) from ac_counteract c")
                 .rows)
            if (centsOf(r[1]) != centsOf(r[2]) + centsOf(r[3]))
                out << QStringLiteral("item %1: settled %2, paid at its source %3, by audited cash bills %4")
                           .arg(r[0].toString(), livestest::money(r[1]), livestest::money(r[2]),
                                livestest::money(r[3]));
        // No audited cash bill names an item that is gone.
        for (const auto &r : acc()
                                 .query("select d.cashid, d.counteractid from ac_cashdetail d join ac_cash b on "
                                        "b.cashid = d.cashid where b.billstate = 1 and not exists (select 1 from "
                                        "ac_counteract c where c.counteractid = d.counteractid)")
                                 .rows)
            out << QStringLiteral("audited bill %1 settles item %2 that is gone").arg(r[0].toString(), r[1].toString());
        // Advances: payable 20 of a 预收款, receivable 0 of a 预付款, while audited.
        for (const auto &r :
             acc()
                 .query("select b.cashid, b.billstate, (select count(*) from ac_counteract c where "
                        "c.referbillid = b.cashid and ((b.chargetype = 1 and c.billtype = 1 and "
                        "c.chargetype = 20) or (b.chargetype = 4 and c.billtype = 0 and c.chargetype = 0))) "
                        "from ac_cash b where b.chargetype in (1, 4)")
                 .rows)
            if (r[2].toInt() != r[1].toInt())
                out << QStringLiteral("advance %1 in state %2 has %3 items")
                           .arg(r[0].toString(), r[1].toString(), r[2].toString());
        // The reverse of the check above, which starts from the bills and so cannot see an item
        // whose bill has been deleted. Here the search starts from the items and also catches one
        // left behind by an un-audit.
        for (const auto &r :
             acc()
                 .query("select c.counteractid, c.referbillid from ac_counteract c where "
                        "((c.billtype = 1 and c.chargetype = 20) or (c.billtype = 0 and c.chargetype = 0)) "
                        "and not exists (select 1 from ac_cash b where b.cashid = c.referbillid and "
                        "b.billstate = 1 and b.chargetype in (1, 4))")
                 .rows)
            out << QStringLiteral("advance item %1 of bill %2 that is not audited")
                       .arg(r[0].toString(), r[1].toString());
        // Rebates: one item of the bill's kind, total and cash part, while audited.
        for (const auto &r : acc()
                                 .query("select b.rebateid, b.billstate, (select count(*) from ac_counteract c where "
                                        "c.referbillid = b.rebateid and c.chargetype in (16, 17, 35, 36) and "
                                        "c.totalamount = b.totalamount and c.payamount = b.payamount) from ac_rebate b")
                                 .rows)
            if (r[2].toInt() != r[1].toInt())
                out << QStringLiteral("rebate %1 in state %2 has %3 items")
                           .arg(r[0].toString(), r[1].toString(), r[2].toString());
        // Again the reverse direction, for rebates. The check above compares an item count with
        // billstate, so state 1 asks for exactly one matching item and state 0 for none, but it
        // says nothing of items whose rebate no longer exists.
        for (const auto &r :
             acc()
                 .query("select c.counteractid from ac_counteract c where c.chargetype in (16, 17, 35, 36) "
                        "and not exists (select 1 from ac_rebate b where b.rebateid = c.referbillid and "
                        "b.billstate = 1)")
                 .rows)
            out << QStringLiteral("rebate item %1 of a rebate that is not audited").arg(r[0].toString());
        // Accounts: what the audited bills moved.
        for (const qint64 account : {m_cash, m_bank}) {
            // Counting starts at zero because prepare() gives the accounts no opening amount. A
            // receipt adds its factaramount and any other bill takes off its factapamount. An
            // offsetting puts both its halves on m_cash with the same amount, so it cancels out:
            // +12.34 and -12.34 leave 0.
            qint64 moved = 0;
            for (const auto &r :
                 acc()
                     .query("select billtype, factaramount, factapamount from ac_cash where billstate = 1 "
                            "and chargeaccountid = ?",
                            {account})
                     .rows)
                moved += r[0].toInt() == 0 ? centsOf(r[1]) : -centsOf(r[2]);
            // Rebates count for the bank alone, since m_method leads there. The cash part of a
            // receivable rebate comes in and that of a payable one goes out: kind 3 with 20.00
            // paid has side 1 and moves the bank by -20.00.
            if (account == m_bank)
                for (const auto &r : acc().query("select billtype, payamount from ac_rebate where billstate = 1").rows)
                    moved += openitems::Side(rebateSide(r[0].toInt())) == openitems::Side::Receivable ? centsOf(r[1])
                                                                                                      : -centsOf(r[1]);
            const qint64 held =
                centsOf(acc().scalar("select amount from aa_chargeaccount where chargeaccountid = ?", {account}));
            if (held != moved)
                out << QStringLiteral("account %1 holds %2, its audited bills moved %3")
                           .arg(account)
                           .arg(cents(held), cents(moved));
        }
        return out;
    }
    // Splits the kinds 0 to 13 that the test draws: 0, 1 and 4 to 8 are on side 0, while 2, 3 and
    // 9 to 13 are on side 1.
    static int rebateSide(int kind) { return kind <= 1 || (kind >= 4 && kind <= 8) ? 0 : 1; }

    // The open items of a partner's side that a clerk may pick: open, not written off.
    QList<std::pair<qint64, qint64>> openItems(qint64 partner, int side)
    {
        // Pairs of an item's id and its open part in cents. The query asks for a total above the
        // settled part, so the second number is at least 1 and can serve as the range of a draw.
        // The order by id makes the same draw pick the same item on both backends.
        QList<std::pair<qint64, qint64>> out;
        for (const auto &r : acc()
                                 .query("select counteractid, totalamount - referamount from ac_counteract where "
                                        "companyid = ? and billtype = ? and baddebt = 0 and totalamount > referamount "
                                        "order by counteractid",
                                        {partner, side})
                                 .rows)
            out << std::pair{r[0].toLongLong(), centsOf(r[1])};
        return out;
    }
    // Rows over some of the items (each once), mostly within their open parts.
    QStringList rowsOver(Dice &dice, QList<std::pair<qint64, qint64>> items, int most, qint64 *total)
    {
        QStringList rows;
        *total = 0;
        // Asks for 1 to `most` rows but stops early when the items run out. With no open items the
        // list comes back empty and the total is 0, which the caller must check before it draws
        // from the total.
        for (int n = 1 + dice.below(most); n > 0 && !items.isEmpty(); --n) {
            // takeAt removes the item from the list, so no bill names an item twice. The list is a
            // copy of the caller's, taken by value for this purpose.
            const auto [id, open] = items.takeAt(dice.below(int(items.size())));
            // Now and then the amount goes 1 to 500 cents past the open part, to give the server
            // something to refuse. Otherwise it lies between one cent and the whole open part.
            // With 30.00 open that is 30.01 to 35.00, or 0.01 to 30.00.
            const qint64 amount = dice.chance(10) ? open + 1 + dice.below(500) : 1 + dice.below(int(open));
            rows += cashRow(id, amount);
            *total += amount;
        }
        return rows;
    }
    QList<QVariantList> billsIn(const char *sql) { return rowsOf(acc().query(QString::fromLatin1(sql))); }
    static QList<QVariantList> rowsOf(const RowPacket &p)
    {
        // Copies the rows into lists of their own, so a caller can go through them while its calls
        // change the tables they were read from.
        QList<QVariantList> out;
        for (const auto &r : p.rows)
            out << QVariantList(r.begin(), r.end());
        return out;
    }
    Answer offset(qint64 partner, qint64 amount, const QStringList &receipt, const QStringList &payment, int audit)
    {
        const QString rc =
            QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid");
        const QString pc =
            QStringLiteral("billtype,chargetype,billdate,apamount,factapamount,opid,companyid,chargeaccountid");
        // The marker %1 stands twice and one arg() fills both places, so aramount and factaramount
        // are equal and the offsetting carries no discount. The payment's values below are built
        // the same way with type 3 in place of 0.
        const QString rv =
            QStringLiteral("0,0,'2024-03-01',%1,%1,12,%2,%3").arg(cents(amount)).arg(partner).arg(m_cash);
        const QString pv =
            QStringLiteral("1,3,'2024-03-01',%1,%1,12,%2,%3").arg(cents(amount)).arg(partner).arg(m_cash);
        // The receipt's rows come first, then the payment's, then a closing empty string. The two
        // counts in the header stand in the same order and are the only thing that tells where one
        // bill's rows end and the other's begin.
        return call(AC_EditBill,
                    {texts({"0", "cashid", rc, rv, pc, pv, QString::number(receipt.size() / 5),
                            QString::number(payment.size() / 5), "12", QString::number(audit), ""}),
                     texts(QStringList(receipt + payment) << QString()), QVariant()},
                    2);
    }
    // A transfer is a pair of cash bills without a partner or detail rows: a receipt of type 6 on
    // the account that gains and a payment of type 7 on the one that loses. It shares its method
    // with the offsetting, and the first header string, 1 here and 0 there, tells them apart.
    Answer transfer(qint64 amount, qint64 from, qint64 to, int audit)
    {
        const QString tc = QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,chargeaccountid");
        const QString tp = QStringLiteral("billtype,chargetype,billdate,apamount,factapamount,opid,chargeaccountid");
        return call(
            AC_EditBill,
            {texts({"1", "cashid", tc, QStringLiteral("0,6,'2024-03-01',%1,%1,12,%2").arg(cents(amount)).arg(to), tp,
                    QStringLiteral("1,7,'2024-03-01',%1,%1,12,%2").arg(cents(amount)).arg(from), "0", "0", "12",
                    QString::number(audit), ""}),
             texts({QString()}), QVariant()},
            2);
    }
    // `kind` is 0 or 1 for a cash bill, as in its billtype, and 2 for a rebate bill. The second
    // string chooses the action: 0 un-audits, 1 deletes, as in remove() below.
    Answer unaudit(int kind, qint64 id)
    {
        return simple(AA_NoPassDelBill, {"3", "0", QString::number(kind), QString::number(id), "12"});
    }
    Answer remove(int kind, qint64 id)
    {
        return simple(AA_NoPassDelBill, {"3", "1", QString::number(kind), QString::number(id), "12"});
    }
    // No columns, values or rows are sent, only the id and the audit flag, so the bill is audited
    // as it was saved.
    Answer audit(int kind, qint64 id) { return save(cashHeader(kind, 0, id, "", "", 0, 0, 0, 1)); }
};

TEST_P(CashDeskLife, EveryStepKeepsTheLedgerAndUndoingEverythingBringsItBack)
{
    const quint64 seed = envNumber("VENDREL_CASH_SEED", 20240301);
    const int steps = int(envNumber("VENDREL_CASH_STEPS", 250));
    // Every random choice comes from this one source, so the order of the draws is part of what a
    // seed means. A draw added, dropped or moved anywhere below changes all later steps, and a
    // seed noted from an earlier failure then replays another life.
    Dice dice(seed);
    for (const qint64 partner : m_partners)
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < 4; ++i) {
                // Totals run from 10.00 to 2009.99. The part paid at the source stays below the
                // total, so each of the sixteen items starts with at least one cent open.
                const qint64 total = 1000 + dice.below(200000);
                seedItem(partner, side, total, dice.chance(30) ? dice.below(int(total)) : 0);
            }
    if (HasFatalFailure())
        return;
    // The state the whole life must return to. It is taken after the items are seeded and before
    // the first bill, and compared once more at the very end.
    const QString seeded = snapshot();
    ASSERT_EQ(problems(), QStringList());

    for (int step = 0; step < steps; ++step) {
        // These four are drawn at every step, even where the case chosen below has no use for
        // them.
        const qint64 partner = dice.pick(m_partners);
        const int side = dice.below(2);
        const qint64 account = dice.chance(50) ? m_cash : m_bank;
        const int auditNow = dice.chance(50) ? 1 : 0;
        QString what;
        Answer a;
        const QString before = snapshot();
        // Settling bills hold two of the eleven numbers and so come up twice as often as each
        // other kind of step. A `continue` inside a case goes on to the next step without the
        // checks after the switch, as no call has been made yet.
        switch (dice.below(11)) {
        case 0:
        case 1: {
            // 应收款 / 应付款 over some open items, perhaps with a discount.
            qint64 total = 0;
            const QStringList rows = rowsOver(dice, openItems(partner, side), 3, &total);
            if (rows.isEmpty())
                continue;
            // Less than the total at all times, so something is left to be received or paid.
            const qint64 discount = dice.chance(30) ? dice.below(int(total)) : 0;
            const QString amt = side == 0 ? QStringLiteral("ar") : QStringLiteral("ap");
            // Only the amount and the discount are sent, not the fact amount. The account check in
            // problems() reads the fact amount from the stored bill, so it also covers how the
            // server fills it in.
            const QString cols =
                QStringLiteral("billtype,chargetype,billdate,%1amount,discamount,opid,companyid,chargeaccountid")
                    .arg(amt);
            // The charge type is three times the side: 0 for a receipt, 3 for a payment. The
            // two-argument arg() fills %3 and %4 in one go.
            const QString vals = QStringLiteral("%1,%2,'2024-03-01',%3,%4,12,%5,%6")
                                     .arg(side)
                                     .arg(side * 3)
                                     .arg(cents(total), cents(discount))
                                     .arg(partner)
                                     .arg(account);
            what =
                QStringLiteral("settling bill of side %1 for %2, audit %3").arg(side).arg(cents(total)).arg(auditNow);
            a = save(cashHeader(side, 1, 0, cols, vals, int(rows.size() / 5), 0, 0, auditNow), rows);
            break;
        }
        case 2: {
            // An advance (预收款 / 预付款) or other money (其它收款 / 其它付款).
            const int type = side * 3 + 1 + dice.below(2);
            // The type drawn above is 1 or 2 on side 0 and 4 or 5 on side 1. problems() expects an
            // open item from an audited bill of type 1 or 4 and none from the others.
            const qint64 total = 100 + dice.below(50000);
            const QString amt = side == 0 ? QStringLiteral("ar") : QStringLiteral("ap");
            const QString cols =
                QStringLiteral("billtype,chargetype,billdate,%1amount,opid,companyid,chargeaccountid").arg(amt);
            const QString vals = QStringLiteral("%1,%2,'2024-03-01',%3,12,%4,%5")
                                     .arg(side)
                                     .arg(type)
                                     .arg(cents(total))
                                     .arg(partner)
                                     .arg(account);
            what = QStringLiteral("money of type %1 for %2, audit %3").arg(type).arg(cents(total)).arg(auditNow);
            a = save(cashHeader(side, 1, 0, cols, vals, 0, 0, 0, auditNow));
            break;
        }
        case 3: {
            // An offsetting of one receivable against one payable, within both open parts.
            const QList<std::pair<qint64, qint64>> r = openItems(partner, 0), p = openItems(partner, 1);
            // An offsetting needs an item on both sides, and a pick from an empty list has nothing
            // to return.
            if (r.isEmpty() || p.isEmpty())
                continue;
            const auto [ri, ro] = dice.pick(r);
            const auto [pi, po] = dice.pick(p);
            // The smaller open part is the limit: 30.00 against 12.50 allows 0.01 to 12.50. Both
            // rows and both bills then carry this one amount.
            const qint64 amount = 1 + dice.below(int(std::min(ro, po)));
            what = QStringLiteral("offsetting %1, audit %2").arg(cents(amount)).arg(auditNow);
            a = offset(partner, amount, cashRow(ri, amount), cashRow(pi, amount), auditNow);
            break;
        }
        case 4: {
            // The accounts start empty, so the amount can be more than the giving account holds.
            // The test asks for neither outcome, only that a done call moves both accounts and a
            // refused one moves nothing.
            const qint64 amount = 1 + dice.below(30000);
            what = QStringLiteral("transfer of %1, audit %2").arg(cents(amount)).arg(auditNow);
            a = dice.chance(50) ? transfer(amount, m_cash, m_bank, auditNow)
                                : transfer(amount, m_bank, m_cash, auditNow);
            break;
        }
        case 5: {
            const int kind = dice.below(14);
            const qint64 total = 100 + dice.below(50000);
            // The added 1 lets the cash part reach the full total, which gives a rebate whose item
            // has nothing open from the start.
            const qint64 paid = dice.chance(50) ? dice.below(int(total) + 1) : 0;
            const QString cols = QStringLiteral("billtype,billdate,totalamount,payamount,opid,companyid,chargetypeid");
            const QString vals = QStringLiteral("%1,'2024-03-01',%2,%3,12,%4,%5")
                                     .arg(kind)
                                     .arg(cents(total), cents(paid))
                                     .arg(partner)
                                     .arg(m_method);
            what = QStringLiteral("rebate of kind %1 for %2 paid %3, audit %4")
                       .arg(kind)
                       .arg(cents(total), cents(paid))
                       .arg(auditNow);
            // The 2 in the header marks a rebate bill. The rebate's own kind, 0 to 13, travels in
            // the billtype column instead.
            a = save({"3", "2", "1", "0", "cashid", cols, vals, "0", "0", "0", "12", QString::number(auditNow), ""});
            break;
        }
        case 6: {
            // The audit of an open bill, or again of an audited one (a retried call).
            const auto bills = billsIn("select billtype, cashid, billstate from ac_cash union all "
                                       "select 2, rebateid, billstate from ac_rebate");
            if (bills.isEmpty())
                continue;
            // The query gives rebates the constant kind 2. A cash bill and a rebate can have the
            // same id, so only kind and id together name a bill.
            const QVariantList b = dice.pick(bills);
            what = QStringLiteral("audit of bill %1 of kind %2 in state %3")
                       .arg(b[1].toString(), b[0].toString(), b[2].toString());
            a = audit(b[0].toInt(), b[1].toLongLong());
            // Only the second audit has a known outcome. The first may be refused too, for
            // instance when other bills have settled the items since this one was saved.
            if (b[2].toInt() == 1)
                EXPECT_EQ(a.status, E_FAIL_) << what.toStdString();
            break;
        }
        case 7: {
            const auto bills = billsIn("select billtype, cashid, billstate from ac_cash union all "
                                       "select 2, rebateid, billstate from ac_rebate");
            if (bills.isEmpty())
                continue;
            const QVariantList b = dice.pick(bills);
            what = QStringLiteral("un-audit of bill %1 of kind %2 in state %3")
                       .arg(b[1].toString(), b[0].toString(), b[2].toString());
            a = unaudit(b[0].toInt(), b[1].toLongLong());
            // An open bill has nothing to take back. An audited one may be refused as well, as
            // when another bill settles the advance it created, so that outcome is left to the
            // general checks.
            if (b[2].toInt() == 0)
                EXPECT_EQ(a.status, E_FAIL_) << what.toStdString();
            break;
        }
        case 8: {
            const auto bills = billsIn("select billtype, cashid, billstate from ac_cash union all "
                                       "select 2, rebateid, billstate from ac_rebate");
            if (bills.isEmpty())
                continue;
            const QVariantList b = dice.pick(bills);
            what = QStringLiteral("delete of bill %1 of kind %2 in state %3")
                       .arg(b[1].toString(), b[0].toString(), b[2].toString());
            a = remove(b[0].toInt(), b[1].toLongLong());
            // An audited bill must be un-audited before it can be deleted. Otherwise its items and
            // its account movement would stay without a bill to explain them.
            if (b[2].toInt() == 1)
                EXPECT_EQ(a.status, E_FAIL_) << what.toStdString();
            break;
        }
        case 9: {
            // A settling bill changed: one row's amount moved and the amount with it,
            // perhaps audited in the same call.
            const auto bills = billsIn("select b.billtype, b.cashid, d.cashdetailid, d.amount, b.aramount + b.apamount "
                                       "from ac_cash b join ac_cashdetail d on d.cashid = b.cashid");
            if (bills.isEmpty())
                continue;
            const QVariantList b = dice.pick(bills);
            const qint64 now = centsOf(b[3]), amount = centsOf(b[4]);
            // The row moves by at most 10.00 either way and never drops below one cent.
            const qint64 next = std::max<qint64>(1, now + dice.below(2001) - 1000);
            const QString amt = b[0].toInt() == 0 ? QStringLiteral("ar") : QStringLiteral("ap");
            // The bill's amount shifts by the same difference as the row, so it still equals the
            // sum of its rows: a bill of 100.00 with a row going from 30.00 to 35.00 becomes
            // 105.00.
            const QString set = QStringLiteral("%1amount=%2").arg(amt, cents(amount - now + next));
            const QString key = QStringLiteral("cashdetailid=%1").arg(b[2].toLongLong());
            what = QStringLiteral("change of bill %1: a row %2 to %3, audit %4")
                       .arg(b[1].toString(), cents(now), cents(next))
                       .arg(auditNow);
            a = save(cashHeader(b[0].toInt(), 2, b[1].toLongLong(), "", set, 0, 1, 0, auditNow), {},
                     {QStringLiteral("amount=%1").arg(cents(next)), key, QStringLiteral("cashdetailid=0"), key});
            break;
        }
        case 10: {
            // No check for an empty list is needed, as the seeded items are always there. Items of
            // advances and rebates and settled items can be picked too.
            const auto items = billsIn("select counteractid, billtype, baddebt from ac_counteract");
            const QVariantList i = dice.pick(items);
            what = QStringLiteral("write-off %1 of item %2").arg(i[2].toInt() == 0 ? "on" : "off", i[0].toString());
            // The first string is 0 to write off and 1 to take the write-off back, chosen from the
            // item's present state.
            a = simple(AA_BaddebtAnnul, {i[2].toInt() == 0 ? "0" : "1", i[1].toString(), i[0].toString()});
            break;
        }
        }
        SCOPED_TRACE(QStringLiteral("seed %1 step %2: %3 -> %4 %5")
                         .arg(seed)
                         .arg(step)
                         .arg(what)
                         .arg(a.status == S_OK_ ? QStringLiteral("done") : QStringLiteral("refused"))
                         .arg(a.result.value(0))
                         .toStdString());
        // A refusal is no failure in itself, since many draws ask for something the desk must turn
        // down. What counts is that it left no half-done change.
        if (a.status != S_OK_)
            EXPECT_EQ(snapshot(), before) << "a refused call moved something";
        const QStringList wrong = problems();
        // Stops at the first broken rule. Later steps would build on a wrong state and bury the
        // step that caused it.
        ASSERT_EQ(wrong, QStringList()) << dump().toStdString();
    }

    // Undo everything: un-audit what rests on nothing else first (a bill that settles an
    // advance before the advance), take the write-offs back, then delete every bill.
    for (const auto &i : billsIn("select counteractid, billtype from ac_counteract where baddebt = 1"))
        ASSERT_EQ(simple(AA_BaddebtAnnul, {"1", i[1].toString(), i[0].toString()}).status, S_OK_);
    // Passes are repeated until one of them un-audits nothing. If bill B settles the advance of
    // bill A, the first pass may be refused A and still take back B, and the second pass then
    // takes A.
    for (bool progress = true; progress;) {
        progress = false;
        // The list is read once per pass, and taking back one half of an offsetting or transfer
        // takes the other with it, so a later entry may be refused without harm. The call stands
        // left of the `||`: the other way round it would be skipped once progress is true.
        for (const auto &b : billsIn("select billtype, cashid from ac_cash where billstate = 1 union all "
                                     "select 2, rebateid from ac_rebate where billstate = 1"))
            progress = unaudit(b[0].toInt(), b[1].toLongLong()).status == S_OK_ || progress;
    }
    // The loop also ends when it is stuck, with bills that hold each other fast. This is where
    // that would show.
    ASSERT_EQ(count("select count(*) from ac_cash where billstate = 1") +
                  count("select count(*) from ac_rebate where billstate = 1"),
              0);
    // Deleting one half of a pair deletes the other, so a cash bill from the list may be gone by
    // the time its turn comes and is looked up first. Results are not checked one by one; the
    // count below finds any bill that stayed.
    for (const auto &b : billsIn("select billtype, cashid from ac_cash union all select 2, rebateid from ac_rebate"))
        if (count("select count(*) from ac_cash where cashid = ?", {b[1]}) > 0 || b[0].toInt() == 2)
            remove(b[0].toInt(), b[1].toLongLong());
    EXPECT_EQ(count("select count(*) from ac_cash") + count("select count(*) from ac_rebate"), 0);
    EXPECT_EQ(snapshot(), seeded);
    EXPECT_EQ(problems(), QStringList());
}

// Runs the same life once on each backend, with the backend's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, CashDeskLife, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
