// SPDX-License-Identifier: GPL-3.0-or-later
// The lists of the partner accounts against the open-item ledger over a long sequence,
// on both backends, through the real methods: an opening balance, bills, partial
// receipts, offsettings, rebate bills with a cash part, a transfer and write-offs, then
// their reversals in another order than they were made, with refused steps among them.
// After every step, for each partner, what the receivables and payables query shows
// (the partner's receivable, payable and balance of query 57, the open items of query
// 58), what the due list lists and sums (151, every item's reminder date passed) and what
// the bad-debt list holds agree with one another and with the ledger; the account
// balances (22) are what the audited cash and rebate bills moved; a refused step leaves
// every list as it was.
#include "bill_fixture.h"
#include "ledger_figures.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using namespace billtest;

namespace {

// Amounts go in as text, just as they are written in the steps, and come back as Decimal. All
// tests compare through listed(), which asks the queries the forms use and not the tables.
class CashListsAgree : public BillFixture {
protected:
    // k is both customer and provider, so its receivables and payables can be set against each
    // other. l is a customer only and serves as the other party whose items k's bills must not
    // touch.
    qint64 k = 0, l = 0, cash = 0, bank = 0, method = 0;
    int source = 0;

    void prepare() override
    {
        BillFixture::prepare();
        k = acc().insert("insert into aa_company (tablecode, name, customer, provider) values ('K1', '甲', 1, 1)", {},
                         "companyid");
        l = acc().insert("insert into aa_company (tablecode, name, customer) values ('K2', '乙', 1)", {}, "companyid");
        cash = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        bank = acc().insert("insert into aa_chargeaccount (name) values ('银行')", {}, "chargeaccountid");
        // Rebate bills name this method and not an account, so their cash parts land on the bank.
        // The account check in shown() depends on that.
        method = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('转账', ?)", {bank},
                              "chargetypeid");
        // A fixed day, the same one that sourceItem() gives its items by default. Nothing then
        // depends on the day the test is run.
        fx->clock().set(QDateTime(QDate(2024, 3, 20), QTime(9, 0)));
    }

    qint64 itemOf(int side, int kind, qint64 sourceId)
    {
        // An item is found by its side, its charge type and the id of what posted it. For an
        // opening balance that id is the partner's, for a rebate the rebate bill's and for a
        // source item the running number below.
        return acc()
            .scalar("select counteractid from ac_counteract where billtype = ? and chargetype = ? and referbillid = ?",
                    {side, kind, sourceId})
            .toLongLong();
    }
    // The open item a source posts (a repair receivable, a logistics payable), dated the
    // day given ("yyyy-mm-dd").
    qint64 sourceItem(qint64 partner, int side, const char *total, const char *day = "2024-03-20")
    {
        const int kind = side == 0 ? 11 : 25;
        const ProcResult r = callProcedure(QStringLiteral("ac_postitem"), acc(),
                                           ProcArgs()
                                               .integer(QStringLiteral("@iSide"), side)
                                               .integer(QStringLiteral("@iChargetype"), kind)
                                               .integer(QStringLiteral("@iSourceid"), ++source)
                                               .integer(QStringLiteral("@iCompanyid"), partner)
                                               .text(QStringLiteral("@strCode"), QStringLiteral("YW%1").arg(source), 50)
                                               .text(QStringLiteral("@strDate"), QString::fromLatin1(day), 30)
                                               .text(QStringLiteral("@strTotal"), QString::fromLatin1(total), 30),
                                           QString(), nullptr, nullptr);
        // EXPECT and not ASSERT, because an ASSERT can only stand in a function that returns
        // nothing.
        EXPECT_EQ(r.ret, 0) << r.message.toStdString();
        return itemOf(side, kind, source);
    }
    // Used right after a step to find the id of the bill it made, by way of the highest id. It
    // gives the right bill only while no other step has come between.
    qint64 last(const char *sql) { return acc().scalar(QString::fromLatin1(sql)).toLongLong(); }

    Answer opening(int action, qint64 partner, const QString &ar, const QString &ap)
    {
        // Action 1 initialises the opening balances and 0 changes them. Partner, receivable and
        // payable are three lists side by side, each closed by an empty string, so their entries
        // must stay in step.
        return call(AC_StartBalance,
                    {texts({"9", QString::number(action), "1", "12", ""}), texts({QString::number(partner), ""}),
                     texts({ar, ""}), texts({ap, ""})},
                    -1);
    }
    // Five strings make a row, and adding two results gives a bill of two rows: callers divide the
    // size by 5. The amount goes into the text unchanged, so "60.50" and "60.5" can both be tried.
    static QStringList row(qint64 item, const char *amount)
    {
        return {QStringLiteral("counteractid,amount"),
                QStringLiteral("%1,%2").arg(item).arg(QString::fromLatin1(amount)), QStringLiteral("cashdetailid=0"),
                QString(), QStringLiteral("cashdetailid")};
    }
    // A receipt (kind 0, 应收款) or payment (1, 应付款) of partner k settling rows, audited.
    Answer settle(int kind, const char *amount, const QStringList &rows, qint64 partner = 0)
    {
        const QString side = kind == 0 ? QStringLiteral("ar") : QStringLiteral("ap");
        // One arg() fills both markers, giving "aramount,factaramount" or "apamount,factapamount".
        // The values repeat %3 in the same way, so the receipt has no discount.
        const QString cols = QStringLiteral("billtype,chargetype,billdate,%1amount,fact%1amount,opid,companyid,"
                                            "chargeaccountid")
                                 .arg(side);
        // The charge type is kind times three, 0 for a receipt and 3 for a payment. A partner of
        // 0, the default, stands for k.
        const QString vals = QStringLiteral("%1,%2,'2024-03-01',%3,%3,12,%4,%5")
                                 .arg(kind)
                                 .arg(kind * 3)
                                 .arg(QString::fromLatin1(amount))
                                 .arg(partner > 0 ? partner : k)
                                 .arg(cash);
        return save({"3", QString::number(kind), "1", "0", "cashid", cols, vals, QString::number(rows.size() / 5), "0",
                     "0", "12", "1", ""},
                    rows);
    }
    Answer offset(const char *amount, const QStringList &receivables, const QStringList &payables)
    {
        // Both bills of the pair take this one amount. It is not worked out from the rows, so a
        // caller must make each side's rows add up to it, as in 40 against 20 + 20 and 40.
        const QString a = QString::fromLatin1(amount);
        const QString rc =
            QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid");
        const QString pc =
            QStringLiteral("billtype,chargetype,billdate,apamount,factapamount,opid,companyid,chargeaccountid");
        return call(
            AC_EditBill,
            {texts({"0", "cashid", rc, QStringLiteral("0,0,'2024-03-01',%1,%1,12,%2,%3").arg(a).arg(k).arg(cash), pc,
                    QStringLiteral("1,3,'2024-03-01',%1,%1,12,%2,%3").arg(a).arg(k).arg(cash),
                    QString::number(receivables.size() / 5), QString::number(payables.size() / 5), "12", "1", ""}),
             texts(QStringList(receivables + payables) << QString()), QVariant()},
            2);
    }
    Answer transfer(const char *amount, qint64 from, qint64 to)
    {
        // The receiving account's bill is sent first and the paying one's second. The steps count
        // on the payment getting the next id after the receipt.
        const QString a = QString::fromLatin1(amount);
        return call(AC_EditBill,
                    {texts({"1", "cashid", "billtype,chargetype,billdate,aramount,factaramount,opid,chargeaccountid",
                            QStringLiteral("0,6,'2024-03-01',%1,%1,12,%2").arg(a).arg(to),
                            "billtype,chargetype,billdate,apamount,factapamount,opid,chargeaccountid",
                            QStringLiteral("1,7,'2024-03-01',%1,%1,12,%2").arg(a).arg(from), "0", "0", "12", "1", ""}),
                     texts({QString()}), QVariant()},
                    2);
    }
    // A rebate bill of partner k, audited, its cash part on the method's account.
    Answer rebate(int kind, const char *total, const char *paid)
    {
        // `kind` is the rebate's own and goes into billtype, while the 2 in the header marks the
        // call as one for a rebate bill. `paid` is the part settled in cash at once, and the rest
        // of the total is left open.
        return save({"3", "2", "1", "0", "cashid",
                     "billtype,billdate,totalamount,payamount,opid,companyid,chargetypeid",
                     QStringLiteral("%1,'2024-03-01',%2,%3,12,%4,%5")
                         .arg(kind)
                         .arg(QString::fromLatin1(total), QString::fromLatin1(paid))
                         .arg(k)
                         .arg(method),
                     "0", "0", "0", "12", "1", ""});
    }
    Answer writeOff(int action, int side, qint64 item)
    {
        // Action 0 writes the item off and 1 takes that back. The side is sent along with the id,
        // which lets a step name the right item on the wrong side.
        return simple(AA_BaddebtAnnul, {QString::number(action), QString::number(side), QString::number(item), ""});
    }
    // 反审核 (0) or 删除 (1) of a cash bill (kind 0, 1) or rebate bill (2).
    Answer undo(int action, int kind, qint64 id)
    {
        return simple(AA_NoPassDelBill,
                      {"3", QString::number(action), QString::number(kind), QString::number(id), "12"});
    }
    Answer audit(int kind, qint64 id)
    {
        // Mode 0 with neither columns nor rows: an existing bill is audited as it stands.
        return save(
            {"3", QString::number(kind), "0", QString::number(id), "cashid", "", "", "0", "0", "0", "12", "1", ""});
    }

    // A query's rows for a condition, as the forms send it, and with footers the sums a
    // paged list's count answers.
    struct Listed {
        // The sum and the row count are taken from the rows themselves. The footers are the
        // server's own sums and stay empty unless they were asked for.
        Decimal sum;
        int rows = 0;
        QJsonObject footers;
    };
    Listed listed(int number, const QString &condition, const char *field, bool footers = false)
    {
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(number), "1", condition}), QVariant()}, 1);
        EXPECT_EQ(a.status, S_OK_) << number << condition.toStdString() << dump().toStdString();
        Listed out;
        // This is a reference to the packet in the session, not a copy. The rows are therefore
        // added up before the second query below, which goes through the same session.
        const RowPacket &rows = fx->session().queryClt;
        out.rows = int(rows.rows.size());
        for (int r = 0; r < rows.rows.size(); ++r)
            out.sum += Decimal::fromVariant(rows.value(r, QString::fromLatin1(field))).rounded(2);
        if (footers) {
            // The same condition as a paged request. Only its footers are read here: a JSON object
            // in the fifth place of the answer, keyed by column name.
            const Answer counted =
                simple(AA_Query, {"1", "0", QString::number(number), "1", condition, "", "", "2", "0", ""});
            EXPECT_EQ(counted.status, S_OK_) << number << condition.toStdString() << dump().toStdString();
            out.footers = QJsonDocument::fromJson(counted.result.value(4).toUtf8()).object();
        }
        return out;
    }
    static QString due(int side)
    {
        // Days from today to the reminder date, negative once it has passed. Seen from 20 March, a
        // reminder on 1 March gives -19 and meets the second half of the condition below; the
        // first half takes in a reminder for today.
        const QString diff = QStringLiteral("datediff(d,convert(varchar,getdate(),23),a.warndate)");
        return QStringLiteral(
                   " a.billtype=%1 and a.billstate=0 and a.totalamount>a.referamount and ((%2 between 0 and 0) "
                   "or (%2<0))")
            .arg(side)
            .arg(diff);
    }

    // What the lists show, as one text (a refused step leaves it as it was), and what in
    // them disagrees.
    QString shown(QStringList *disagreements)
    {
        // The list is assigned and not appended to, so a caller can use one variable for the whole
        // sequence and find in it only what is wrong now.
        QStringList &out = *disagreements;
        out = ledgertest::unexplained(acc());
        // Every item is due: the due list then holds every open item not written off.
        acc().exec("update ac_counteract set warndate = '2024-03-01'");
        QString text;
        // The text is built in a fixed order, by partner, side and account, so two texts are equal
        // only when every figure and row count in them is.
        for (const qint64 partner : {k, l}) {
            const QString who = QStringLiteral(" a.companyid=%1").arg(partner);
            // The array is indexed by side, 0 for the receivable and 1 for the payable, which the
            // loop below uses. A partner that the query does not list sums to 0.
            const Decimal figures[] = {listed(57, who, "ar").sum, listed(57, who, "ap").sum};
            const Decimal balance = listed(57, who, "balance").sum;
            text += QStringLiteral("partner %1: %2 / %3 / %4")
                        .arg(partner)
                        .arg(figures[0].toString(), figures[1].toString(), balance.toString());
            if (balance != figures[0] - figures[1])
                out << QStringLiteral("partner %1: balance %2 is not ar less ap").arg(partner).arg(balance.toString());
            for (int side = 0; side < 2; ++side) {
                // The receivables and payables query's and the bad-debt query's items.
                const QString items =
                    QStringLiteral("a.companyid=%1 and a.billtype=%2 and a.totalamount-a.referamount>0 "
                                   "and a.billstate=0 and a.baddebt=")
                        .arg(partner)
                        .arg(side);
                // The same condition twice, differing only in baddebt, so an open item falls into
                // exactly one of the two lists.
                const Listed open = listed(58, items + "0", "by_shouldamount");
                const Listed bad = listed(58, items + "1", "by_shouldamount");
                // The condition for the due list does not mention baddebt. Its comparison with the
                // open items below thus also tests that a written-off item stays out of it.
                const Listed dueList = listed(151, due(side) + QStringLiteral(" and a.companyid=%1").arg(partner),
                                              "by_shouldamount", true);
                // The written-off figures are compared with nothing else here. They are in the
                // text so that a refused step which moved an item in or out of that list is
                // noticed.
                text += QStringLiteral(", side %1 open %2 in %3, written off %4 in %5, due %6 in %7")
                            .arg(side)
                            .arg(open.sum.toString())
                            .arg(open.rows)
                            .arg(bad.sum.toString())
                            .arg(bad.rows)
                            .arg(dueList.sum.toString())
                            .arg(dueList.rows);
                const QString where = QStringLiteral("partner %1 side %2").arg(partner).arg(side);
                if (open.sum != figures[side])
                    out << where + QStringLiteral(": figure %1, open items %2")
                                       .arg(figures[side].toString(), open.sum.toString());
                // Rows are compared as well as sums, because two errors can cancel in a sum: one
                // item missing and another of the same amount listed twice would pass.
                if (dueList.sum != open.sum || dueList.rows != open.rows)
                    out << where + QStringLiteral(": due list %1 in %2 rows, open items %3 in %4 rows")
                                       .arg(dueList.sum.toString())
                                       .arg(dueList.rows)
                                       .arg(open.sum.toString())
                                       .arg(open.rows);
                // The footer arrives as a JSON number and so as a double. Writing it with two
                // decimals brings 0.30000000000000004 back to 0.30 before the exact comparison. A
                // footer that is missing reads as 0 and fails unless the list is empty too.
                const Decimal footer =
                    Decimal::fromText(QString::number(dueList.footers.value("by_shouldamount").toDouble(), 'f', 2))
                        .value_or(Decimal());
                if (footer != dueList.sum)
                    out << where + QStringLiteral(": due list footer %1, rows %2")
                                       .arg(footer.toString(), dueList.sum.toString());
            }
            // The bad-debt query lists the partner while one of its items is written off.
            const bool writtenOff =
                count("select count(*) from ac_counteract where companyid = ? and baddebt = 1", {partner}) > 0;
            // The condition tests for existence, so a partner with several written-off items must
            // still appear once. The expected count is 1 or 0, whatever the number of items.
            const int badPartners =
                listed(57,
                       who + " and exists(select 1 from ac_counteract x where a.companyid=x.companyid and x.baddebt=1)",
                       "ar")
                    .rows;
            if (badPartners != (writtenOff ? 1 : 0))
                out << QStringLiteral("partner %1: bad-debt list holds it %2 times").arg(partner).arg(badPartners);
            text += QLatin1Char('\n');
        }
        // Each account holds what its audited cash bills and the audited rebate bills'
        // cash parts (on the method's account) moved.
        for (const qint64 account : {cash, bank}) {
            // Starts at zero, as the accounts are created without an amount. A transfer adds to
            // one account and takes from the other, and an offsetting has both its halves on the
            // cash account and comes to nothing there.
            Decimal moved;
            for (const auto &r :
                 acc()
                     .query("select billtype, factaramount, factapamount from ac_cash where billstate = 1 "
                            "and chargeaccountid = ?",
                            {account})
                     .rows) {
                const bool received = r.value(0).toInt() == 0;
                const Decimal amount = Decimal::fromVariant(r.value(received ? 1 : 2)).rounded(2);
                moved += received ? amount : -amount;
            }
            // Cash parts of rebates belong to the bank through the settlement method. In the long
            // sequence kind 3 with 20 takes 20 out and kind 8 with 15.15 brings 15.15 in, so
            // together they move the bank by -4.85.
            if (account == bank)
                for (const auto &r :
                     acc().query("select billtype, payamount from ac_rebate where billstate = 1").rows) {
                    const int kind = r.value(0).toInt();
                    const bool receivable = kind <= 1 || (kind >= 4 && kind <= 8);
                    const Decimal paid = Decimal::fromVariant(r.value(1)).rounded(2);
                    moved += receivable ? paid : -paid;
                }
            // The balance is taken from the account list and not from the table, so this compares
            // what a user sees with what the bills say.
            const Decimal held = listed(22, QStringLiteral("chargeaccountid=%1").arg(account), "amount").sum;
            text += QStringLiteral("account %1: %2\n").arg(account).arg(held.toString());
            if (held != moved)
                out << QStringLiteral("account %1 holds %2, its audited bills moved %3")
                           .arg(account)
                           .arg(held.toString(), moved.toString());
        }
        return text;
    }
};

TEST_P(CashListsAgree, AfterEveryStepOfALongSequenceAndItsReversal)
{
    // Ids the steps find as the sequence makes them.
    qint64 openingR = 0, openingP = 0, sale = 0, otherSale = 0, logistics = 0, receipt = 0, firstOffset = 0,
           secondOffset = 0, rebatePayable = 0, rebateItem = 0, rebateReceivable = 0, transferBill = 0;
    // `run` makes the call and `done` says whether it must succeed. `then` runs only after a
    // success and notes ids that later steps need; by default it does nothing.
    struct Step {
        const char *what;
        std::function<Answer()> run;
        bool done;
        std::function<void()> then = [] {};
    };
    // The order matters, as each step builds on what the ones before it left. The lambdas capture
    // by reference and read the ids only when they run, so the table can be written before any
    // bill exists. The last attempt to audit the second offsetting is refused although its bill's
    // write-off is gone: the payable rebate has been un-audited by then, and with it went the item
    // the offsetting settles.
    const Step steps[] = {
        {"opening balances initialised", [&] { return opening(1, k, "100", "60.5"); }, true,
         [&] {
             // An opening balance posts a receivable of type 8 and a payable of type 30, with the
             // partner's id as the source.
             openingR = itemOf(0, 8, k);
             openingP = itemOf(1, 30, k);
         }},
        {"bills of both partners",
         [&] {
             sale = sourceItem(k, 0, "50.10");
             otherSale = sourceItem(l, 0, "70");
             logistics = sourceItem(k, 1, "30.25");
             // These items come from sources and not from a desk call, so there is no answer to
             // pass on. An empty one stands for success.
             return Answer{};
         },
         true},
        {"a partial receipt of the opening receivable", [&] { return settle(0, "30", row(openingR, "30")); }, true,
         [&] { receipt = last("select max(cashid) from ac_cash"); }},
        {"a receipt naming the other partner's item", [&] { return settle(0, "10", row(otherSale, "10")); }, false},
        {"an offsetting of opening and bill against the opening payable",
         [&] { return offset("40", row(openingR, "20") + row(sale, "20"), row(openingP, "40")); }, true,
         [&] { firstOffset = last("select max(cashid) from ac_cash where hedgingflag = 1 and billtype = 0"); }},
        {"an offsetting of more than the payable side leaves open",
         [&] {
             // Both sides add up to 50.50, so only one row is at fault. The opening payable of
             // 60.50 has 20.50 left after the first offsetting of 40, and this asks for 21. The
             // other three rows fit their items, and still nothing of the call may remain.
             return offset("50.5", row(sale, "30.10") + row(openingR, "20.40"),
                           row(openingP, "21") + row(logistics, "29.5"));
         },
         false},
        {"a payable rebate with a cash part", [&] { return rebate(3, "100", "20"); }, true,
         [&] {
             // Of the 100, 20 is paid in cash, which leaves 80 open on the item of type 35. The
             // second offsetting takes 30.10 of it.
             rebatePayable = last("select max(rebateid) from ac_rebate");
             rebateItem = itemOf(1, 35, rebatePayable);
         }},
        {"a receivable rebate paid in full at once", [&] { return rebate(8, "15.15", "15.15"); }, true,
         [&] { rebateReceivable = last("select max(rebateid) from ac_rebate"); }},
        {"an offsetting of the bill against the rebate",
         [&] { return offset("30.10", row(sale, "30.10"), row(rebateItem, "30.10")); }, true,
         [&] { secondOffset = last("select max(cashid) from ac_cash where hedgingflag = 1 and billtype = 0"); }},
        {"a transfer to the bank", [&] { return transfer("12.34", cash, bank); }, true,
         [&] { transferBill = last("select max(cashid) from ac_cash where chargetype = 6"); }},
        {"the rest of the opening receivable written off", [&] { return writeOff(0, 0, openingR); }, true},
        {"the logistics payable written off", [&] { return writeOff(0, 1, logistics); }, true},
        {"a write-off on the wrong side", [&] { return writeOff(0, 1, sale); }, false},
        {"a settled bill written off", [&] { return writeOff(0, 0, sale); }, false},
        {"the opening balances changed once written off against", [&] { return opening(0, k, "120", "60.5"); }, false},
        {"the opening balances initialised again as they are", [&] { return opening(1, k, "100", "60.50"); }, true},
        {"the first offsetting taken back while its item is written off", [&] { return undo(0, 0, firstOffset); },
         false},
        {"the receipt taken back while its item is written off", [&] { return undo(0, 0, receipt); }, false},
        {"the rebate taken back while an offsetting settles it", [&] { return undo(0, 2, rebatePayable); }, false},
        {"the transfer's payment taken back", [&] { return undo(0, 1, transferBill + 1); }, true},
        {"the opening write-off taken back", [&] { return writeOff(1, 0, openingR); }, true},
        {"the first offsetting taken back through its payment", [&] { return undo(0, 1, firstOffset + 1); }, true},
        {"the second offsetting taken back", [&] { return undo(0, 0, secondOffset); }, true},
        {"the first offsetting deleted", [&] { return undo(1, 0, firstOffset); }, true},
        {"the receivable rebate taken back", [&] { return undo(0, 2, rebateReceivable); }, true},
        {"the payable rebate taken back", [&] { return undo(0, 2, rebatePayable); }, true},
        {"the receipt taken back", [&] { return undo(0, 0, receipt); }, true},
        {"the bill written off", [&] { return writeOff(0, 0, sale); }, true},
        {"the second offsetting audited again with its bill written off", [&] { return audit(0, secondOffset); },
         false},
        {"the receipt audited again", [&] { return audit(0, receipt); }, true},
        {"the logistics write-off taken back", [&] { return writeOff(1, 1, logistics); }, true},
        {"the bill's write-off taken back", [&] { return writeOff(1, 0, sale); }, true},
        {"the second offsetting audited again", [&] { return audit(0, secondOffset); }, false},
        {"the receipt taken back and deleted",
         [&] {
             // The delete is tried only after a successful un-audit. If that is refused, its
             // answer is returned, so the failure shows the first thing that went wrong.
             const Answer a = undo(0, 0, receipt);
             return a.status == S_OK_ ? undo(1, 0, receipt) : a;
         },
         true},
        {"the second offsetting deleted", [&] { return undo(1, 0, secondOffset); }, true},
        {"the transfer deleted", [&] { return undo(1, 0, transferBill); }, true},
    };
    QStringList wrong;
    // The starting text is needed as the `before` of the first step, and the lists must agree
    // before anything has been done.
    QString before = shown(&wrong);
    ASSERT_EQ(wrong, QStringList());
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        const Answer a = s.run();
        // Checks both directions: a step that should be refused and goes through fails here just
        // like one that should succeed and does not.
        EXPECT_EQ(a.status == S_OK_, s.done) << a.result.value(0).toStdString() << dump().toStdString();
        // Runs before the lists are read and before the next step, whose lambdas need the ids it
        // notes.
        if (a.status == S_OK_)
            s.then();
        const QString now = shown(&wrong);
        EXPECT_EQ(wrong.join('\n').toStdString(), "");
        if (!s.done)
            EXPECT_EQ(now.toStdString(), before.toStdString()) << "a refused step changes nothing";
        before = now;
    }
    // Every bill taken back: only the opening balances and the bills are owed.
    const QString end = shown(&wrong);
    // Partner k is back to its opening balance and its own items: 100 + 50.10 = 150.1 to receive,
    // 60.5 + 30.25 = 90.75 to pay, and 59.35 between them. Decimal writes no trailing zero, hence
    // 150.1.
    EXPECT_TRUE(end.contains(QStringLiteral("partner %1: 150.1 / 90.75 / 59.35").arg(k))) << end.toStdString();
    EXPECT_TRUE(end.contains(QStringLiteral("partner %1: 70 / 0 / 70").arg(l))) << end.toStdString();
    // The line break is part of the text looked for. Without it a balance such as 0.5 would match
    // as well.
    EXPECT_TRUE(end.contains(QStringLiteral("account %1: 0\n").arg(cash))) << end.toStdString();
    EXPECT_TRUE(end.contains(QStringLiteral("account %1: 0\n").arg(bank))) << end.toStdString();
}

} // namespace

// The partner list of the receivables and payables query, paged at any page size, by
// page number and by the last row's key, holds every partner who owes or is owed once,
// each with what the open items of query 58 sum to, and as many as its record count says:
// after an opening balance offset in part, a partial receipt, a payable alone, an item
// settled whole (its partner is no longer listed) and a transfer. The search modes' and
// the tree's conditions page alike.
TEST_P(CashListsAgree, ThePartnerListPagesAtAnySizeAsTheOpenItemsAddUp)
{
    const qint64 m =
        acc().insert("insert into aa_company (tablecode, name, provider) values ('K3', '丙', 1)", {}, "companyid");
    const qint64 o =
        acc().insert("insert into aa_company (tablecode, name, customer) values ('K4', '丁', 1)", {}, "companyid");
    // The opening payable is offset whole against part of the receivable, so k is left with 100 -
    // 60.5 = 39.5 to receive and nothing to pay.
    ASSERT_EQ(opening(1, k, "100", "60.5").status, S_OK_) << dump().toStdString();
    ASSERT_EQ(offset("60.5", row(itemOf(0, 8, k), "60.5"), row(itemOf(1, 30, k), "60.5")).status, S_OK_)
        << dump().toStdString();
    const qint64 lItem = sourceItem(l, 0, "80");
    // Leaves l with 80 - 30.25 = 49.75.
    ASSERT_EQ(settle(0, "30.25", row(lItem, "30.25"), l).status, S_OK_) << dump().toStdString();
    sourceItem(m, 1, "45.5");
    const qint64 oItem = sourceItem(o, 0, "10");
    // Settles the only item of this partner, so all three of its figures are 0 and it must drop
    // out of every list below.
    ASSERT_EQ(settle(0, "10", row(oItem, "10"), o).status, S_OK_) << dump().toStdString();
    ASSERT_EQ(transfer("5", cash, bank).status, S_OK_) << dump().toStdString();
    ASSERT_EQ(ledgertest::unexplained(acc()), QStringList());

    // Each listed partner's figures, as "id:ar/ap/balance", and what its items sum to.
    auto rowsOf = [&](const RowPacket &rows) {
        QStringList out;
        for (int r = 0; r < rows.rows.size(); ++r) {
            const qint64 id = rows.value(r, "companyid").toLongLong();
            QStringList figures{QString::number(id)};
            for (const char *f : {"ar", "ap", "balance"})
                figures << Decimal::fromVariant(rows.value(r, f)).rounded(2).toString();
            // Id, receivable, payable and balance are all joined by slashes, so splitting a text
            // at them gives the id at 0 and the figure of side s at 1 + s.
            out << figures.join(QLatin1Char('/'));
        }
        return out;
    };
    // Keeps out partners with nothing on either side. The two amounts are tested besides the
    // balance because equal receivables and payables give a balance of 0 and must still be listed.
    const QString open = QStringLiteral(" and (a.balance<>0 or a.ar<>0 or a.ap<>0)");
    struct Case {
        QString condition;
        QStringList expected;
    };
    const QString kRow = QStringLiteral("%1/39.5/0/39.5").arg(k), lRow = QStringLiteral("%1/49.75/0/49.75").arg(l),
                  mRow = QStringLiteral("%1/0/45.5/-45.5").arg(m);
    // The expected lists are in the order the partners were created, and they are compared with
    // that order. The fully settled partner is a customer too, yet is missing from the second
    // case; the last case searches for its name alone and must find nobody.
    const Case cases[] = {
        {QStringLiteral(" a.companyid>0") + open, {kRow, lRow, mRow}},
        {QStringLiteral(" a.customer=1") + open, {kRow, lRow}},
        {QStringLiteral(" a.provider=1") + open, {kRow, mRow}},
        {QStringLiteral(" a.ar=49.75 and a.companyid>0") + open, {lRow}},
        {QStringLiteral(" a.balance=-45.5 and a.companyid>0") + open, {mRow}},
        {QStringLiteral(" (a.name like '%丁%' or a.namecode like '%丁%') and a.companyid>0") + open, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        // The items of each expected partner add up to its figures.
        for (const QString &expected : c.expected) {
            const QStringList f = expected.split(QLatin1Char('/'));
            // Both sides are checked, so a figure of 0 is also shown to have no open items behind
            // it.
            for (int side = 0; side < 2; ++side)
                EXPECT_EQ(listed(58,
                                 QStringLiteral("a.companyid=%1 and a.billtype=%2 and a.totalamount-a.referamount>0 "
                                                "and a.billstate=0 and a.baddebt=0")
                                     .arg(f[0])
                                     .arg(side),
                                 "by_shouldamount")
                              .sum.toString(),
                          f[1 + side])
                    << expected.toStdString();
        }
        const Answer all = simple(AA_Query, {"0", "0", "57", "1", c.condition});
        ASSERT_EQ(all.status, S_OK_) << dump().toStdString();
        EXPECT_EQ(rowsOf(fx->session().queryClt), c.expected);
        // With at most three partners listed, these sizes give pages of one row, a short last
        // page, a page that is exactly full and a page larger than the list.
        for (const int size : {1, 2, 3, 7}) {
            SCOPED_TRACE(size);
            // The page size is a setting of the account set and not part of the request, so it is
            // changed in the table before the pages are asked for.
            acc().exec("update xt_accountset set pagecount = ?", {size});
            for (const bool byKey : {false, true}) {
                SCOPED_TRACE(byKey ? "by key" : "by number");
                QStringList paged;
                QString key;
                QString records;
                // Three rows in pages of one need three pages and an empty fourth. The limit of
                // ten only keeps a list that never runs dry from looping for ever; its repeated
                // rows then fail the comparison below.
                for (int page = 1; page <= 10; ++page) {
                    // Emptied before each request, so that rows left from the page before cannot
                    // be taken for the answer to this one.
                    fx->session().queryClt = RowPacket();
                    // The first page is marked 0 and later ones 1. Paging by key starts with the
                    // second page, as there is no last row to go on from before that, and from
                    // then on sends the key the previous answer gave.
                    const Answer a = simple(AA_Query, {"1", "0", "57", QString::number(page), c.condition, "", "",
                                                       page == 1 ? "0" : "1", byKey && page > 1 ? "1" : "0", key});
                    ASSERT_EQ(a.status, S_OK_) << dump().toStdString();
                    // The record count is kept from the first page only, and must match the whole
                    // list for every page size.
                    if (page == 1)
                        records = a.result.value(1);
                    const QStringList rows = rowsOf(fx->session().queryClt);
                    EXPECT_LE(rows.size(), size);
                    if (rows.isEmpty())
                        break;
                    paged += rows;
                    key = a.result.value(3);
                }
                // The pages put together must be the unpaged list in the same order, so a partner
                // skipped or repeated where two pages meet fails here.
                EXPECT_EQ(paged, c.expected);
                EXPECT_EQ(records, QString::number(c.expected.size()));
            }
        }
    }
}

// The ageing report and its detail on each cut-off day show what the audited cash bills
// dated up to that day left open, through a partial receipt, two offsettings of one
// partner's receivable and payable on two days, a transfer, a receipt that settles the
// rest, and a receipt saved but never audited: a partner's totals are his items' open
// parts of the day, an item settled by the day is no longer listed, and without a day
// the detail lists what query 58 lists.
TEST_P(CashListsAgree, TheAgeingOnEachCutoffIsWhatTheBillsUpToItLeftOpen)
{
    // All three items are dated 20 March, the first cut-off, on which they are still open in full.
    const qint64 r1 = sourceItem(k, 0, "100"), p1 = sourceItem(k, 1, "70"), r2 = sourceItem(l, 0, "80");
    // Moved past the last bill on the 25th and the last cut-off on the 26th, so that none of the
    // days used lies in the future.
    fx->clock().set(QDateTime(QDate(2024, 3, 30), QTime(9, 0)));
    // Cash bills dated on a day of March.
    auto receipt = [&](int day, qint64 partner, qint64 item, const char *amount, int audit) {
        // The day is put in as it stands, so it must have two digits. Both amounts are equal, and
        // `audit` decides whether the receipt counts or is merely saved.
        const QString cols =
            QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid");
        const QString vals = QStringLiteral("0,0,'2024-03-%1',%2,%2,12,%3,%4")
                                 .arg(day)
                                 .arg(QString::fromLatin1(amount))
                                 .arg(partner)
                                 .arg(cash);
        return save({"3", "0", "1", "0", "cashid", cols, vals, "1", "0", "0", "12", QString::number(audit), ""},
                    row(item, amount));
    };
    // Always sets the same receivable of k against the same payable, one row on each side, with
    // both bills dated on the given day.
    auto offsetOn = [&](int day, const char *amount) {
        const QString a = QString::fromLatin1(amount);
        const QString rc =
            QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid");
        const QString pc =
            QStringLiteral("billtype,chargetype,billdate,apamount,factapamount,opid,companyid,chargeaccountid");
        return call(AC_EditBill,
                    {texts({"0", "cashid", rc,
                            QStringLiteral("0,0,'2024-03-%1',%2,%2,12,%3,%4").arg(day).arg(a).arg(k).arg(cash), pc,
                            QStringLiteral("1,3,'2024-03-%1',%2,%2,12,%3,%4").arg(day).arg(a).arg(k).arg(cash), "1",
                            "1", "12", "1", ""}),
                     texts(row(r1, amount) + row(p1, amount) << QString()), QVariant()},
                    2);
    };
    ASSERT_EQ(receipt(21, l, r2, "30", 1).status, S_OK_) << dump().toStdString();
    ASSERT_EQ(offsetOn(22, "40").status, S_OK_) << dump().toStdString();
    // Dated 1 March and without a partner: it moves the accounts, but must not change what anyone
    // owes on any cut-off.
    ASSERT_EQ(transfer("5", cash, bank).status, S_OK_) << dump().toStdString();
    ASSERT_EQ(offsetOn(24, "30").status, S_OK_) << dump().toStdString();
    ASSERT_EQ(receipt(25, l, r2, "50", 1).status, S_OK_) << dump().toStdString();
    // Never audited, so it must not lower the receivable on the 23rd or later. It does fit what is
    // open, since 100 - 40 - 30 leaves 30, so the amount is not the reason it stays out.
    ASSERT_EQ(receipt(23, k, r1, "10", 0).status, S_OK_) << dump().toStdString();
    ASSERT_EQ(ledgertest::unexplained(acc()), QStringList());

    // What each item owed on a day (none: now).
    auto owed = [](int day, double total, std::initializer_list<std::pair<int, double>> settled) {
        // A bill counts on its own day already. For the first receivable this gives 100 on the
        // 21st, 60 from the 22nd and 30 from the 24th. Day 0 takes off everything.
        for (const auto &[on, amount] : settled)
            if (day == 0 || on <= day)
                total -= amount;
        return total;
    };
    const QString side = QStringLiteral(" and a.companyid=%1 and a.billtype=%2");
    // One day before any settlement, each day with a bill, one day after the last, and 0 for no
    // cut-off at all.
    for (const int day : {20, 21, 22, 23, 24, 25, 26, 0}) {
        SCOPED_TRACE(day);
        const QString cutoff = day == 0 ? QString() : QStringLiteral("2024-03-%1").arg(day);
        const double open[3] = {owed(day, 100, {{22, 40}, {24, 30}}), owed(day, 70, {{22, 40}, {24, 30}}),
                                owed(day, 80, {{21, 30}, {25, 50}})};
        const struct {
            qint64 partner;
            int side;
            qint64 item;
            double open;
        } items[] = {{k, 0, r1, open[0]}, {k, 1, p1, open[1]}, {l, 0, r2, open[2]}};
        for (const auto &i : items) {
            const RowPacket rows = reportRows({"3", "8", cutoff, "", side.arg(i.partner).arg(i.side)});
            // An item settled by the day must be gone from the detail, not listed with 0. For l
            // this is so from the 25th, when 30 + 50 cover its 80.
            ASSERT_EQ(rows.rows.size(), i.open > 0 ? 1 : 0) << i.item;
            if (i.open > 0) {
                EXPECT_EQ(rows.value(0, "counteractid").toLongLong(), i.item);
                EXPECT_DOUBLE_EQ(rows.value(0, "by_shouldamount").toDouble(), i.open) << i.item;
            }
            // The shared condition starts with " and ", which the detail report needs and query 58
            // must not have in front. mid(5) cuts off just those five characters. For a settled
            // item both sides of the comparison are 0.
            if (day == 0)
                EXPECT_EQ(listed(58,
                                 side.arg(i.partner).arg(i.side).mid(5) +
                                     QStringLiteral(" and a.totalamount-a.referamount>0 and a.billstate=0 "
                                                    "and a.baddebt=0"),
                                 "by_shouldamount")
                              .sum,
                          Decimal::fromVariant(i.open))
                    << i.item;
        }
        // The report by partner is asked only with a cut-off day, while the detail above is also
        // tested without one.
        if (day == 0)
            continue;
        const RowPacket ageing = reportRows({"3", "7", cutoff});
        // Receivable and payable totals by partner. A partner absent from the report reads as a
        // pair of zeros, so the comparisons below need no lookup first.
        QMap<qint64, std::pair<double, double>> totals;
        for (int r = 0; r < ageing.rows.size(); ++r)
            totals[ageing.value(r, "by_id").toLongLong()] = {ageing.value(r, "by_artotal").toDouble(),
                                                             ageing.value(r, "by_aptotal").toDouble()};
        EXPECT_DOUBLE_EQ(totals.value(k).first, open[0]);
        EXPECT_DOUBLE_EQ(totals.value(k).second, open[1]);
        EXPECT_DOUBLE_EQ(totals.value(l).first, open[2]);
        // Tells a missing partner from one listed with zero, which the totals alone cannot do. k
        // needs no such check, because its receivable stays at 30 to the end.
        EXPECT_EQ(totals.contains(l), open[2] > 0);
    }
}

// Covers all three tests of this fixture, each run once per backend.
INSTANTIATE_TEST_SUITE_P(Backends, CashListsAgree, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });
