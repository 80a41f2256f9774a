// SPDX-License-Identifier: GPL-3.0-or-later
// Cash bills against the open-item ledger over sequences of saves, audits, un-audits,
// changes, deletes, offsettings and write-offs, on both backends. After every step the
// ledger must be explained by the bills as they stand: each item's settled part is what
// it paid at its source plus the rows of the audited bills that name it, each account's
// amount the paid amounts of the audited bills on it (receipts in, payments out), each
// audited advance has its item and no other bill has one, and the ledger's own check
// finds nothing.
#include "bill_fixture.h"
#include "ledger_figures.h"
#include "server/core/openitems.h"

#include <QHash>

using namespace billtest;

namespace {

// One step of a sequence. Bills are named by a slot (0..7) that the step saving them
// fills; items are named by their place in the world (R1 R2 receivables of the partner,
// P1 payable of the partner, X1 receivable of another partner).
enum class Op { Save, Audit, Unaudit, Delete, Change, Offset, WriteOff, TakeBack, Rebate, Opening };

// One item settled by one amount. The item is a symbolic number that itemOf turns into a ledger id
// only when the step runs, and the amount stays text so that cents such as "200.01" reach the
// server without passing through a binary float.
struct Row {
    int item;
    const char *amount;
};

// The fields are shared between operations, and the defaults let the shorthands below name only
// what a step needs. Designated initialisers must follow the declaration order here, so moving a
// field means moving it in the shorthands too.
struct Step {
    Op op;
    // Index into billIds and kinds in run, which hold eight entries and are not range-checked. A
    // slot can be filled again; later steps then refer to the newer bill.
    int slot = 0;
    int kind = 0; // Save: 0 receipt, 1 payment
    int type = 0; // Save: the bill's chargetype
    const char *amount = "0";
    // Taken off the amount to give the paid part for Save and Change. Rebate carries its cash part
    // here instead, and Opening the partner's payable balance, with the receivable one in amount.
    const char *discount = "0";
    std::vector<Row> rows = {};    // Save / Change (rows added) / Offset (receipt rows)
    std::vector<Row> payRows = {}; // Offset: the payment's rows
    int audit = 0;                 // Save / Offset / Change: audit in the same call
    // False expects exactly E_FAIL_, and the ledger is still checked afterwards, so a refused step
    // must also leave no trace.
    bool done = true;              // whether the step succeeds
    // Same numbering as Row::item: an Item value or the result of advanceOf, rebateOf or
    // openingOf.
    int item = 0;                  // WriteOff / TakeBack
    bool toBank = false;           // Change: the bill moves to the second account
    int rebateKind = 0;            // Rebate: its billtype (0-13); Opening: 1 initialises
};

// kItems sizes the array of ids in run and is the bound below which itemOf indexes it directly. A
// new fixed item goes before it, and the total has to stay under 100, where the advances begin.
enum Item { R1, R2, P1, X1, kItems };
// The item of the advance or rebate bill in a slot, or the partner's opening item of a side.
constexpr int advanceOf(int slot) { return 100 + slot; }
// The steps of 100 keep the ranges apart: 0-3 fixed items, 100-107 advances, 200-207 rebates,
// 300-301 opening items. rebateOf(2) is 202, which itemOf takes back to slot 2.
constexpr int rebateOf(int slot) { return 200 + slot; }
constexpr int openingOf(int side) { return 300 + side; }

// The steps run in order against one set of partners, accounts and items; a later sequence gets
// new ones.
struct Sequence {
    const char *what;
    std::vector<Step> steps;
};

// run plays a sequence through the server's calls, and unexplainedByBills recomputes from the bill
// tables what the ledger should hold. The two share only the database, so the check does not
// depend on what a step was expected to do.
class CashSequencesTest : public BillFixture {
protected:
    qint64 partner(const char *name)
    {
        return fx->account().insert("insert into aa_company (name, customer) values (?, 1)", {QString::fromUtf8(name)},
                                    QStringLiteral("companyid"));
    }
    // Posts an item directly, without a cash bill, and reads its id back by charge type and
    // source. That pair has to be unique for the lookup to find this item, which is why the caller
    // gives a new source number each time. Side 0 is receivable, 1 payable.
    qint64 item(qint64 company, int side, const char *total, const char *paid, int source)
    {
        const int kind = side == 0 ? 11 : 25;
        const ProcResult r = callProcedure(QStringLiteral("ac_postitem"), fx->account(),
                                           ProcArgs()
                                               .integer(QStringLiteral("@iSide"), side)
                                               .integer(QStringLiteral("@iChargetype"), kind)
                                               .integer(QStringLiteral("@iSourceid"), source)
                                               .integer(QStringLiteral("@iCompanyid"), company)
                                               .text(QStringLiteral("@strTotal"), QString::fromLatin1(total), 30)
                                               .text(QStringLiteral("@strPaid"), QString::fromLatin1(paid), 30),
                                           QString(), nullptr, nullptr);
        // An expectation and not an assertion: after a failed post the lookup still runs, and
        // yields 0 when it finds no row.
        EXPECT_EQ(r.ret, 0) << r.message.toStdString();
        return fx->account()
            .scalar("select counteractid from ac_counteract where chargetype = ? and referbillid = ?", {kind, source})
            .toLongLong();
    }
    // Five strings per detail row, in a fixed order. The rows of a bill are laid end to end, so
    // leaving out the empty string would shift the rows that follow. The amount goes into a
    // comma-separated value list and must itself contain no comma.
    static QStringList cashRow(qint64 item, const char *amount)
    {
        return {QStringLiteral("counteractid,amount"),
                QStringLiteral("%1,%2").arg(item).arg(QString::fromLatin1(amount)), QStringLiteral("cashdetailid=0"),
                QString(), QStringLiteral("cashdetailid")};
    }
    // Mode 1 inserts a bill and is sent with id 0, mode 2 changes the bill with the given id, and
    // mode 0 leaves its fields alone and is used here to audit. For a change cols is empty and
    // vals holds "column=value" pairs. The ins argument must equal the number of detail rows sent
    // alongside.
    static QStringList cashHeader(int kind, int mode, qint64 id, const QString &cols, const QString &vals, int ins,
                                  int audit)
    {
        return {"3",
                QString::number(kind),
                QString::number(mode),
                QString::number(id),
                "cashid",
                cols,
                vals,
                QString::number(ins),
                "0",
                "0",
                "12",
                QString::number(audit),
                ""};
    }

    // What the bills as they stand do not explain, one text each; empty when all agree.
    QStringList unexplainedByBills()
    {
        db::Connection &db = fx->account();
        // Starts from the ledger's own findings and appends to them, so one failed step can report
        // several disagreements at once.
        QStringList out = ledgertest::unexplained(db);
        // Each item: paid at its source plus the audited rows naming it.
        QHash<qint64, Decimal> rowsOf;
        // Only rows of bills in state 1 count: a bill saved without an audit names its item but
        // must not yet have settled any of it. Each amount is rounded to cents before it is added.
        for (const auto &r : db.query("select d.counteractid, d.amount from ac_cashdetail d join ac_cash c on "
                                      "c.cashid = d.cashid where c.billstate = 1")
                                 .rows)
            rowsOf[r.value(0).toLongLong()] += Decimal::fromVariant(r.value(1)).rounded(2);
        for (const auto &r :
             db.query("select counteractid, totalamount, referamount, payamount from ac_counteract").rows) {
            const qint64 id = r.value(0).toLongLong();
            const Decimal total = Decimal::fromVariant(r.value(1)), settled = Decimal::fromVariant(r.value(2)),
                          paid = Decimal::fromVariant(r.value(3));
            // An item no audited row names gets a zero from value(), so its settled part must
            // equal what it paid at its source. R2 begins with 100 settled; an audited row of
            // 200.01 has to bring it to 300.01.
            if (settled != paid + rowsOf.value(id))
                out << QStringLiteral("item %1: settled %2, paid %3 + audited rows %4")
                           .arg(id)
                           .arg(settled.toString(), paid.toString(), rowsOf.value(id).toString());
            // Needed besides the comparison above, which an over-settled item can pass: R2 with
            // rows of 200.02 would show 300.02 on both sides, yet its total is 300.01.
            if (settled > total)
                out << QStringLiteral("item %1: settled %2 beyond its total %3")
                           .arg(id)
                           .arg(settled.toString(), total.toString());
        }
        // Each account: the audited bills' paid amounts; each bill's journal its own.
        QHash<qint64, Decimal> onAccount;
        // Both sides' columns are fetched and the bill's kind picks between them below: columns 4
        // and 9 for a receipt, 5 and 10 for a payment. The accessors go by position, so a column
        // added in the middle shifts the indexes used in this loop.
        for (const auto &r : db.query("select cashid, billtype, chargetype, chargeaccountid, aramount - discamount, "
                                      "apamount - discamount, billstate, coalesce(companyid, 0), aramount + apamount, "
                                      "factaramount, factapamount from ac_cash")
                                 .rows) {
            const qint64 id = r.value(0).toLongLong();
            const int kind = r.value(1).toInt(), type = r.value(2).toInt();
            const bool audited = r.value(6).toInt() == 1;
            const Decimal paid = Decimal::fromVariant(r.value(kind == 0 ? 4 : 5)).rounded(2);
            // The stored paid amount is compared with one worked out from amount and discount. A
            // receipt of 500 with a discount of 20.5 must have 479.5 in factaramount.
            if (paid != Decimal::fromVariant(r.value(kind == 0 ? 9 : 10)).rounded(2))
                out << QStringLiteral("bill %1: paid amount stored %2, amount less discount %3")
                           .arg(id)
                           .arg(Decimal::fromVariant(r.value(kind == 0 ? 9 : 10)).toString(), paid.toString());
            // What the bill should have done to its account: money in for a receipt, money out for
            // a payment, nothing until it is audited. The discount stays out of it, so that
            // receipt of 500 settles 500 of its items but moves 479.5.
            const Decimal moved = audited ? (kind == 0 ? paid : -paid) : Decimal();
            onAccount[r.value(3).toLongLong()] += moved;
            // The sum is compared and not the number of lines, so after an un-audit the check
            // accepts both lines that are gone and lines that cancel each other.
            const Decimal journal = Decimal::fromVariant(
                db.scalar("select coalesce(sum(amount), 0) from ac_accountjournal where family = 3 and kind = ? "
                          "and billid = ?",
                          {kind, id}));
            if (journal != moved)
                out << QStringLiteral("bill %1: journal %2, audited %3")
                           .arg(id)
                           .arg(journal.toString(), moved.toString());
            // These are the two charge types that create an item of their own; the sequences use 1
            // on receipts and 4 on payments.
            const bool advance = type == 1 || type == 4;
            // An advance stands on the opposite side from its bill: money received ahead is owed
            // to the partner, so a receipt's item is a payable, and a payment's a receivable.
            // itemOf finds advances by the same pairs of side and charge type, so the two places
            // must agree.
            const RowPacket own = db.query("select totalamount, companyid from ac_counteract where billtype = ? and "
                                           "chargetype = ? and referbillid = ?",
                                           {kind == 0 ? 1 : 0, kind == 0 ? 20 : 0, id});
            // Exactly one item for an audited advance, none for another bill or an un-audited
            // advance. The item carries the full amount and not the paid part: a prepayment of 250
            // with a discount of 0.5 leaves an item of 250, while the account gives out 249.5.
            if (own.rows.size() != (advance && audited ? 1 : 0))
                out << QStringLiteral("bill %1: %2 advance items").arg(id).arg(own.rows.size());
            else if (!own.rows.isEmpty() &&
                     (Decimal::fromVariant(own.rows[0].value(0)) != Decimal::fromVariant(r.value(8)) ||
                      own.rows[0].value(1).toLongLong() != r.value(7).toLongLong()))
                out << QStringLiteral("bill %1: its advance item differs").arg(id);
        }
        // Each rebate bill: its item while audited, its cash part on its method's account.
        for (const auto &r : db.query("select r.rebateid, r.billtype, r.totalamount, r.payamount, r.billstate, "
                                      "t.chargeaccountid from ac_rebate r left join aa_chargetype t on "
                                      "t.chargetypeid = r.chargetypeid")
                                 .rows) {
            const qint64 id = r.value(0).toLongLong();
            const int kind = r.value(1).toInt();
            // Kinds 0, 1 and 4 to 8 are receivable, the rest payable. Each side then splits
            // between two item charge types: kind 0 gives 16, kind 5 gives 17, kind 2 gives 35 and
            // kind 9 gives 36. itemOf repeats this mapping, so a change here must be made there as
            // well.
            const bool receivable = kind <= 1 || (kind >= 4 && kind <= 8), audited = r.value(4).toInt() == 1;
            const int itemKind = receivable ? (kind <= 1 ? 16 : 17) : (kind <= 3 ? 35 : 36);
            const Decimal paid = Decimal::fromVariant(r.value(3));
            // Only the cash part moves an account. A receivable rebate of 500 with 200 in cash
            // adds 200 and leaves 300 of its item open; a payable one of 80.5 with 0.5 in cash
            // takes 0.5 away.
            const Decimal moved = audited ? (receivable ? paid : -paid) : Decimal();
            onAccount[r.value(5).toLongLong()] += moved;
            // Kind 2 keeps rebates apart from cash bills in the journal. Their ids come from a
            // different table, so a rebate and a receipt may have the same number.
            const Decimal journal = Decimal::fromVariant(
                db.scalar("select coalesce(sum(amount), 0) from ac_accountjournal where family = 3 and kind = 2 "
                          "and billid = ?",
                          {id}));
            if (journal != moved)
                out << QStringLiteral("rebate %1: journal %2, audited %3")
                           .arg(id)
                           .arg(journal.toString(), moved.toString());
            const RowPacket own = db.query("select totalamount, payamount from ac_counteract where billtype = ? and "
                                           "chargetype = ? and referbillid = ?",
                                           {receivable ? 0 : 1, itemKind, id});
            // The item must show the cash part as already paid at its source. Otherwise the
            // comparison of settled parts above would be made against a wrong starting figure.
            if (own.rows.size() != (audited ? 1 : 0))
                out << QStringLiteral("rebate %1: %2 items").arg(id).arg(own.rows.size());
            else if (!own.rows.isEmpty() &&
                     (Decimal::fromVariant(own.rows[0].value(0)) != Decimal::fromVariant(r.value(2)) ||
                      Decimal::fromVariant(own.rows[0].value(1)) != paid))
                out << QStringLiteral("rebate %1: its item differs").arg(id);
        }
        // Runs after both loops because cash bills and rebates add to the same totals. An account
        // that no bill stands on is compared with zero, so an amount left behind there is
        // reported.
        for (const auto &r : db.query("select chargeaccountid, amount from aa_chargeaccount").rows)
            if (Decimal::fromVariant(r.value(1)) != onAccount.value(r.value(0).toLongLong()))
                out << QStringLiteral("account %1: amount %2, audited bills %3")
                           .arg(r.value(0).toLongLong())
                           .arg(Decimal::fromVariant(r.value(1)).toString(),
                                onAccount.value(r.value(0).toLongLong()).toString());
        // The loops above start from bills that exist and cannot see the journal of a deleted one.
        // This catches a delete that removed the bill but kept its lines.
        const qint64 orphans =
            db.scalar("select count(*) from ac_accountjournal j where family = 3 and kind in (0, 1) and not exists "
                      "(select 1 from ac_cash c where c.cashid = j.billid)")
                .toLongLong();
        if (orphans != 0)
            out << QStringLiteral("%1 journal lines of bills that are gone").arg(orphans);
        return out;
    }

    // Plays one sequence from emptied bill and item tables, checking the ledger after each step.
    // Steps build on each other, so the first failure in a sequence is the one to look at; later
    // ones may only follow from it.
    void run(const Sequence &s)
    {
        db::Connection &db = fx->account();
        // A sequence may end with bills still audited, so the rows are deleted outright instead of
        // being un-audited one by one.
        db.exec("delete from ac_cashdetail");
        db.exec("delete from ac_cash");
        db.exec("delete from ac_rebate");
        vendrel::server::openitems::clearAll(db);
        db.exec("delete from ac_counteract");
        // Static, so the numbers go on rising through all sequences and both backends, and no two
        // items posted by item() share a source.
        static int source = 0;
        // The second partner exists only to own X1, the item that a bill of the first partner must
        // not be able to settle.
        const qint64 c = partner("客户甲"), other = partner("客户乙");
        const qint64 cash =
            db.insert("insert into aa_chargeaccount (name) values ('现金')", {}, QStringLiteral("chargeaccountid"));
        const qint64 bank =
            db.insert("insert into aa_chargeaccount (name) values ('银行')", {}, QStringLiteral("chargeaccountid"));
        qint64 items[kItems];
        items[R1] = item(c, 0, "500", "0", ++source);
        items[R2] = item(c, 0, "300.01", "100", ++source);
        items[P1] = item(c, 1, "400", "0", ++source);
        items[X1] = item(other, 0, "200", "0", ++source);
        // The rebates' method pays into the second account, while new cash bills go to the first.
        // A rebate's cash part posted to the wrong account therefore shows up as a difference on
        // both.
        const qint64 method = db.insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {bank},
                                        QStringLiteral("chargetypeid"));
        // Filled only when a save succeeds, so a refused save leaves the slot's earlier bill in
        // place, or 0 if it had none. A delete does not clear the slot.
        qint64 billIds[8] = {};
        int kinds[8] = {};
        // An item by its name in the table.
        auto itemOf = [&](int item) -> qint64 {
            // Ids are looked up at each use because the items of advances and rebates exist only
            // while their bill is audited, and an id noted earlier could be out of date after
            // another audit. The ranges are tested from the highest down, since each test is only
            // a lower bound.
            if (item < kItems)
                return items[item];
            const auto find = [&](int side, int kind, qint64 source) {
                return db
                    .scalar("select counteractid from ac_counteract where billtype = ? and chargetype = ? and "
                            "referbillid = ?",
                            {side, kind, source})
                    .toLongLong();
            };
            // An opening item has no bill; its source is the partner itself, and its charge type
            // is 8 on the receivable side and 30 on the payable one.
            if (item >= 300)
                return find(item - 300, item == openingOf(0) ? 8 : 30, c);
            if (item >= 200) {
                const qint64 id = billIds[item - 200];
                // The rebate's own kind is read from its row, because kinds holds 2 for a slot
                // with a rebate, whichever of the fourteen kinds it is.
                const int kind = db.scalar("select billtype from ac_rebate where rebateid = ?", {id}).toInt();
                const bool receivable = kind <= 1 || (kind >= 4 && kind <= 8);
                return find(receivable ? 0 : 1, receivable ? (kind <= 1 ? 16 : 17) : (kind <= 3 ? 35 : 36), id);
            }
            const qint64 id = billIds[item - 100];
            // A receipt's advance is looked for on side 1 and a payment's on side 0, the reverse
            // of the bill's own direction. The bill has to be audited at this point, or the lookup
            // gives 0.
            return kinds[item - 100] == 0 ? find(1, 20, id) : find(0, 0, id);
        };
        // Lays the rows end to end in table order, five strings each. The callers send the number
        // of rows separately, from the same vector.
        auto rowsOf = [&](const std::vector<Row> &rows) {
            QStringList out;
            for (const Row &r : rows)
                out += cashRow(itemOf(r.item), r.amount);
            return out;
        };
        int n = 0;
        for (const Step &k : s.steps) {
            // Counts from 1, so "step 3" in a failure is the third entry of the sequence's list.
            SCOPED_TRACE(QStringLiteral("step %1").arg(++n).toStdString());
            Answer a;
            switch (k.op) {
            case Op::Save: {
                // The prefix selects the columns of the bill's side: "ar" gives aramount and
                // factaramount, "ap" gives apamount and factapamount.
                const QString side = k.kind == 0 ? QStringLiteral("ar") : QStringLiteral("ap");
                QString cols = QStringLiteral("billtype,chargetype,billdate,%1amount,discamount,fact%1amount,opid,"
                                              "chargeaccountid,companyid")
                                   .arg(side);
                // A new bill is sent with its paid amount, computed in decimal so that it agrees
                // to the cent with what unexplainedByBills derives from the stored row.
                const Decimal paid =
                    Decimal::parse(QString::fromLatin1(k.amount)) - Decimal::parse(QString::fromLatin1(k.discount));
                QString vals = QStringLiteral("%1,%2,'2013-11-20',%3,%4,%5,12,%6,%7")
                                   .arg(k.kind)
                                   .arg(k.type)
                                   .arg(QString::fromLatin1(k.amount), QString::fromLatin1(k.discount), paid.toString())
                                   .arg(cash)
                                   .arg(c);
                a = save(cashHeader(k.kind, 1, 0, cols, vals, int(k.rows.size()), k.audit), rowsOf(k.rows));
                // The third value of the answer is the new bill's id. The kind is kept with it, as
                // the later calls on this slot need both to name the bill.
                if (a.status == S_OK_)
                    billIds[k.slot] = a.result.value(2).toLongLong(), kinds[k.slot] = k.kind;
                break;
            }
            case Op::Audit:
                a = save(cashHeader(kinds[k.slot], 0, billIds[k.slot], "", "", 0, 1));
                break;
            case Op::Unaudit:
            case Op::Delete:
                // One call serves both operations, told apart by the second value: "0" un-audits,
                // "1" deletes.
                a = simple(AA_NoPassDelBill, {"3", k.op == Op::Unaudit ? "0" : "1", QString::number(kinds[k.slot]),
                                              QString::number(billIds[k.slot]), "12"});
                break;
            case Op::Change: {
                // Amount and discount are always both sent, so a change that names no discount
                // sets it to 0. The paid amount is not sent: after a change to 800 less 5, the
                // ledger check requires 795 in the stored column, which shows whether it followed.
                const QString side = kinds[k.slot] == 0 ? QStringLiteral("ar") : QStringLiteral("ap");
                QString set = QStringLiteral("%1amount=%2,discamount=%3")
                                  .arg(side, QString::fromLatin1(k.amount), QString::fromLatin1(k.discount));
                if (k.toBank)
                    set += QStringLiteral(",chargeaccountid=%1").arg(bank);
                // The rows are added to those the bill already has. A bill of 100 on R1 changed to
                // 300 with a row of 200 on R2 is then covered by both rows together.
                a = save(cashHeader(kinds[k.slot], 2, billIds[k.slot], "", set, int(k.rows.size()), k.audit),
                         rowsOf(k.rows));
                break;
            }
            // Saves a receipt and a payment of the same amount in one call, both on the first
            // account. When audited, 400 goes in and 400 out: the account ends where it was, while
            // an item on each side is settled by 400.
            case Op::Offset: {
                const QString rc =
                    QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid");
                const QString pc =
                    QStringLiteral("billtype,chargetype,billdate,apamount,factapamount,opid,companyid,chargeaccountid");
                const QString amount = QString::fromLatin1(k.amount);
                const QString rv = QStringLiteral("0,0,'2013-11-20',%1,%1,12,%2,%3").arg(amount).arg(c).arg(cash);
                const QString pv = QStringLiteral("1,3,'2013-11-20',%1,%1,12,%2,%3").arg(amount).arg(c).arg(cash);
                // The receipt's rows come first and the payment's after them, and the two counts
                // tell where one list ends. The plus binds tighter than the shift operator, so the
                // closing empty string is appended once, to the joined list.
                a = call(AC_EditBill,
                         {texts({"0", "cashid", rc, rv, pc, pv, QString::number(k.rows.size()),
                                 QString::number(k.payRows.size()), "12", QString::number(k.audit), ""}),
                          texts(rowsOf(k.rows) + rowsOf(k.payRows) << QString()), QVariant()},
                         2);
                if (a.status == S_OK_) {
                    // The receipt just saved is taken to be the one with the highest id, which
                    // holds as the test is the only writer. The slot keeps only the receipt, so
                    // un-auditing, auditing and deleting the pair all go through it.
                    billIds[k.slot] = db.scalar("select max(cashid) from ac_cash where billtype = 0").toLongLong();
                    kinds[k.slot] = 0;
                }
                break;
            }
            case Op::WriteOff:
            case Op::TakeBack: {
                const qint64 id = itemOf(k.item);
                // The side is read from the item's row, so the step works alike for fixed items
                // and for advances. The first value is "0" to write off and "1" to take that back.
                a = simple(AA_BaddebtAnnul,
                           {k.op == Op::WriteOff ? "0" : "1",
                            QString::number(
                                db.scalar("select billtype from ac_counteract where counteractid = ?", {id}).toInt()),
                            QString::number(id)});
                break;
            }
            case Op::Rebate: {
                const QString cols =
                    QStringLiteral("billtype,billdate,totalamount,payamount,opid,companyid,chargetypeid");
                const QString vals = QStringLiteral("%1,'2013-11-20',%2,%3,12,%4,%5")
                                         .arg(k.rebateKind)
                                         .arg(QString::fromLatin1(k.amount), QString::fromLatin1(k.discount))
                                         .arg(c)
                                         .arg(method);
                // Built by hand because cashHeader fixes the key column to cashid. Kind 2 here is
                // also what the slot records, and it directs later un-audits and deletes to the
                // rebate instead of a cash bill.
                a = save(
                    {"3", "2", "1", "0", "rebateid", cols, vals, "0", "0", "0", "12", QString::number(k.audit), ""});
                if (a.status == S_OK_)
                    billIds[k.slot] = a.result.value(2).toLongLong(), kinds[k.slot] = 2;
                break;
            }
            case Op::Opening:
                // The step's amount is the receivable balance and its discount the payable one,
                // each sent as a list for a single partner with an empty string at the end.
                a = call(AC_StartBalance,
                         {texts({"1", QString::number(k.rebateKind), "1", "12", ""}), texts({QString::number(c), ""}),
                          texts({QString::fromLatin1(k.amount), ""}), texts({QString::fromLatin1(k.discount), ""})},
                         kNoResult);
                break;
            }
            EXPECT_EQ(a.status, k.done ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString() << dump().toStdString();
            // Checked after refused steps as well as successful ones: a call that fails halfway
            // must not leave an item settled or an account moved.
            const QStringList unexplained = unexplainedByBills();
            EXPECT_TRUE(unexplained.isEmpty()) << unexplained.join(QLatin1Char('\n')).toStdString();
        }
    }
};

// Shorthands of the table.
Step saved(int slot, int kind, int type, const char *amount, std::vector<Row> rows, int audit, bool done = true,
           const char *discount = "0")
{
    // The parameter order puts done before discount, so a step with a discount has to state the
    // expected outcome too.
    return {.op = Op::Save,
            .slot = slot,
            .kind = kind,
            .type = type,
            .amount = amount,
            .discount = discount,
            .rows = std::move(rows),
            .audit = audit,
            .done = done};
}
// For steps that need nothing beyond the bill in the slot: audit, un-audit and delete.
Step on(Op op, int slot, bool done = true) { return {.op = op, .slot = slot, .done = done}; }
Step changed(int slot, const char *amount, std::vector<Row> added, int audit, bool done = true,
             const char *discount = "0")
{
    // The amount is the bill's new full amount and not a difference, whereas the rows are only the
    // additional ones.
    return {.op = Op::Change,
            .slot = slot,
            .amount = amount,
            .discount = discount,
            .rows = std::move(added),
            .audit = audit,
            .done = done};
}
Step offset(int slot, const char *amount, std::vector<Row> receivables, std::vector<Row> payables, int audit,
            bool done = true)
{
    return {.op = Op::Offset,
            .slot = slot,
            .amount = amount,
            .rows = std::move(receivables),
            .payRows = std::move(payables),
            .audit = audit,
            .done = done};
}
Step moved(int slot, const char *amount, int audit, bool done = true)
{
    // Sends the amount and a zero discount along with the new account. Used on an un-audited bill:
    // after an audit on the first account and an un-audit, the new audit must move only the second
    // account, leaving the first at its earlier figure.
    return {.op = Op::Change, .slot = slot, .amount = amount, .audit = audit, .done = done, .toBank = true};
}
// A rebate bill of a kind, its total and its cash part (on the second account).
Step rebate(int slot, int kind, const char *total, const char *paid, int audit, bool done = true)
{
    return {.op = Op::Rebate,
            .slot = slot,
            .amount = total,
            .discount = paid,
            .audit = audit,
            .done = done,
            .rebateKind = kind};
}
Step opening(const char *ar, const char *ap, bool initialise, bool done = true)
{
    // The initialise flag travels in rebateKind, which the Opening step passes on as 1 or 0.
    return {.op = Op::Opening, .amount = ar, .discount = ap, .done = done, .rebateKind = initialise ? 1 : 0};
}
Step writeOff(int item, bool on, bool done = true)
{
    return {.op = on ? Op::WriteOff : Op::TakeBack, .done = done, .item = item};
}

// Each sequence aims at a point where the ledger could drift from the bills: auditing twice,
// settling past the open part, undoing out of turn, or changing a bill between audits. The false
// arguments mark the steps that must be refused.
TEST_P(CashSequencesTest, EveryStepLeavesTheLedgerExplainedByTheBills)
{
    // Amounts sit on the limits. R2 has 200.01 open: that sum is accepted, a further 0.01 is
    // refused, and so is 200.02 once it is open again. An advance of 1000 takes 600, refuses
    // 400.01 and takes 400; after that it can be un-audited only when both payments have been,
    // since its item would vanish from under them.
    const Sequence sequences[] = {
        {"save, audit, un-audit, audit again, un-audit, delete",
         {saved(0, 0, 0, "300", {{R1, "300"}}, 0), on(Op::Audit, 0), on(Op::Audit, 0, false), on(Op::Unaudit, 0),
          on(Op::Unaudit, 0, false), on(Op::Audit, 0), on(Op::Unaudit, 0), on(Op::Delete, 0)}},
        {"two bills over one item: the second beyond its open part is refused",
         {saved(0, 0, 0, "400", {{R1, "400"}}, 0), saved(1, 0, 0, "400", {{R1, "400"}}, 0), on(Op::Audit, 0),
          on(Op::Audit, 1, false), on(Op::Unaudit, 0), on(Op::Audit, 1), on(Op::Audit, 0, false)}},
        {"the same receipt saved and audited twice",
         {saved(0, 0, 0, "500", {{R1, "500"}}, 1), saved(1, 0, 0, "500", {{R1, "500"}}, 1, false)}},
        {"an item named twice in one bill",
         {saved(0, 0, 0, "500", {{R1, "250"}, {R1, "250"}}, 1, false), saved(0, 0, 0, "500", {{R1, "250"}}, 0, false)}},
        {"another partner's item", {saved(0, 0, 0, "200", {{X1, "200"}}, 1, false)}},
        {"an item paid in part at its source, settled to the cent",
         {saved(0, 0, 0, "200.01", {{R2, "200.01"}}, 1), saved(1, 0, 0, "0.01", {{R2, "0.01"}}, 1, false),
          on(Op::Unaudit, 0), saved(1, 0, 0, "200.02", {{R2, "200.02"}}, 1, false)}},
        {"a discount: the item settles its amount, the account takes the paid part",
         {saved(0, 0, 0, "500", {{R1, "300"}, {R2, "200"}}, 1, true, "20.5"), on(Op::Unaudit, 0),
          changed(0, "500", {}, 1, true, "0.01"), on(Op::Unaudit, 0), on(Op::Delete, 0)}},
        {"a changed bill audited with its change",
         {saved(0, 0, 0, "100", {{R1, "100"}}, 0), changed(0, "300", {{R2, "200"}}, 1), on(Op::Unaudit, 0),
          changed(0, "300.01", {}, 1, false)}},
        {"a payment settling a payable, and an advance whose item is settled",
         {saved(0, 1, 3, "400", {{P1, "400"}}, 1), saved(1, 0, 1, "1000", {}, 1), saved(2, 1, 4, "250", {}, 1),
          on(Op::Unaudit, 1), on(Op::Audit, 1), on(Op::Unaudit, 0), on(Op::Unaudit, 2), on(Op::Delete, 2)}},
        {"an advance received, then paid back", {saved(0, 0, 1, "600", {}, 1)}},
        {"an offsetting audited, un-audited from its receipt, deleted",
         {offset(0, "400", {{R1, "400"}}, {{P1, "400"}}, 1), on(Op::Unaudit, 0), on(Op::Audit, 0), on(Op::Unaudit, 0),
          on(Op::Delete, 0)}},
        {"an offsetting over an item another bill settled",
         {saved(0, 0, 0, "200", {{R1, "200"}}, 1), offset(1, "400", {{R1, "400"}}, {{P1, "400"}}, 1, false),
          offset(1, "300", {{R1, "300"}}, {{P1, "300"}}, 1)}},
        {"a written-off item is not settled, nor written off once settled",
         {writeOff(R1, true), saved(0, 0, 0, "500", {{R1, "500"}}, 1, false), writeOff(R1, false),
          saved(0, 0, 0, "500", {{R1, "500"}}, 1), writeOff(R1, true, false), on(Op::Unaudit, 0), writeOff(R2, true),
          saved(1, 0, 0, "100", {{R1, "100"}}, 0), on(Op::Audit, 1)}},
        {"a bill moved to another account between its audits",
         {saved(0, 0, 0, "300", {{R1, "300"}}, 1), on(Op::Unaudit, 0), moved(0, "300", 1), on(Op::Unaudit, 0),
          saved(1, 1, 5, "50", {}, 1), on(Op::Unaudit, 1), moved(1, "60", 1)}},
        {"an advance audited, un-audited, changed, audited again",
         {saved(0, 0, 1, "1000", {}, 1), on(Op::Unaudit, 0), changed(0, "800", {}, 1, true, "5"),
          saved(1, 1, 3, "795", {}, 1, false), on(Op::Unaudit, 0), on(Op::Delete, 0)}},
        {"an advance's item settled by the other side, then neither is un-audited out of turn",
         {saved(0, 0, 1, "1000", {}, 1), saved(1, 1, 3, "600", {{advanceOf(0), "600"}}, 1), on(Op::Unaudit, 0, false),
          saved(2, 1, 3, "400.01", {{advanceOf(0), "400.01"}}, 1, false),
          saved(2, 1, 3, "400", {{advanceOf(0), "400"}}, 1), writeOff(advanceOf(0), true, false), on(Op::Unaudit, 1),
          writeOff(advanceOf(0), true), on(Op::Unaudit, 0, false), writeOff(advanceOf(0), false), on(Op::Unaudit, 2),
          on(Op::Unaudit, 0)}},
        {"a prepayment's item settled by a receipt",
         {saved(0, 1, 4, "250", {}, 1, true, "0.5"), saved(1, 0, 0, "250", {{advanceOf(0), "250"}}, 1),
          on(Op::Unaudit, 0, false), on(Op::Unaudit, 1), on(Op::Unaudit, 0)}},
        {"rebates of both sides, their cash parts and items settled",
         {rebate(0, 0, "500", "200", 1), rebate(1, 9, "80.5", "0.5", 1), rebate(2, 13, "60", "60", 1),
          saved(3, 0, 0, "300", {{rebateOf(0), "300"}}, 1), saved(4, 1, 3, "80", {{rebateOf(1), "80"}}, 1),
          saved(5, 1, 3, "0.01", {{rebateOf(2), "0.01"}}, 1, false), on(Op::Unaudit, 0, false), on(Op::Unaudit, 3),
          on(Op::Unaudit, 0), on(Op::Unaudit, 2), on(Op::Delete, 2), on(Op::Unaudit, 1, false)}},
        {"opening balances initialised, settled, and initialised again refused",
         {opening("120.5", "30", false), opening("120.5", "30", true), opening("120.5", "31", true, false),
          saved(0, 0, 0, "120.5", {{openingOf(0), "120.5"}}, 1),
          offset(1, "30", {{R1, "30"}}, {{openingOf(1), "30"}}, 1), on(Op::Unaudit, 1), on(Op::Unaudit, 0)}},
        {"a saved bill whose item is written off before its audit",
         {saved(0, 0, 0, "100", {{R1, "100"}}, 0), writeOff(R1, true), on(Op::Audit, 0, false), writeOff(R1, false),
          on(Op::Audit, 0)}},
    };
    for (const Sequence &s : sequences) {
        // Together with the step number this names the failing place, as all sequences run inside
        // a single test and a failed one does not stop those after it.
        SCOPED_TRACE(s.what);
        run(s);
    }
}

// Makes one test per backend, so the same table runs against both. The last argument turns the
// backend into the suffix of the test's name, which has to be unique and made of characters the
// test framework accepts.
INSTANTIATE_TEST_SUITE_P(Backends, CashSequencesTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
