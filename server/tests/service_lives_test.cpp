// SPDX-License-Identifier: GPL-3.0-or-later
// Whole lives of repair and installation orders on both backends: from a fixed seed, a
// few hundred steps through the real methods (registration, work orders with their
// technician, service and goods lines, completion, dispatch done, settlements with the
// customer and the manufacturer, audit, cancel, the moves back, deletion), and after
// every step what the engine promises and can be read back:
//
// - stock: every store row's stock is its journal's sum, every goods' stock the sum of
//   its good stores; the goods of work orders are out of their stores (one journal line
//   net per goods line, its quantity) exactly while their order's dispatch is done, and
//   a line is marked out exactly then; nothing is out for a cancelled work order, an
//   order back in dispatch or a deleted order;
// - open items: the ledger's check finds nothing; an order settled with the customer
//   (or the manufacturer) has one receivable of the settled total and the paid amount
//   on that party, an unsettled side none;
// - commissions: an order has automatic commission lines only while it is in audit or
//   ended (the move to audit makes them), or once it went to audit (the moves back,
//   which take them away, are service_lines_test's), never once cancelled in dispatch;
// - totals: the customer's and the manufacturer's service, goods and total amounts are
//   the sums of the lines of the order's work orders that are not cancelled (plus the
//   other amounts, road subsidy and carfare, less the discounts); the material cost is
//   the journal's cost of the goods out plus the goods bought outside, and the margin
//   what is charged less that cost, the extra cost and the information fee;
// - deletion: a deleted order leaves no work order, line, technician, visit,
//   commission line, waste-return requisition, journal line net or open item behind.
//
// A refused step counts as refused; the run stops at the first broken promise and
// names the seed and the step (VENDREL_SERVICE_SEED=n runs seed n and prints every step).
#include "common/decimal.h"
#include "common/protocol.h"
#include "lives.h"
#include "server/core/openitems.h"
#include "server/core/openlines.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// What the two kinds differ in: tables, registration mode column, states and the action
// codes of their steps, the commission lines' and open items' numbering.
struct Kind {
    // Used both in the problem texts and as the words by which the tally and the reserved-stock
    // keys tell the kinds apart, so the two names must differ.
    const char *name;
    // Stands as billtype in aa_workdetail and as kind in st_stockjournal, and is the first text of
    // the calls that act on an order.
    int kind;
    // The order's own table, its key and its mode column are put into the SQL as text, since names
    // can't be bound as parameters; they must stay plain literals.
    const char *table, *key, *modeColumn;
    // Billstate values of the later stages. Two states are the same for both kinds and so are
    // written out in the code: 0 is dispatch and 20 is cancelled.
    int settleState, auditState, endState;
    // Action codes that go out as the last text of step(), or of the charge call for settle. The
    // same number can mean different steps: 11 undoes the customer settlement of an installation
    // but makes that of a repair. Cancel is 100 for both kinds and isn't listed.
    int dispatched, back, settle, undoSettle, provider, undoProvider, toAudit, backToSettle, pass, unaudit, remove,
        infoFee, otherCost, infoSettle, undoInfo;
    // referKind is the referbilltype of commission lines in aa_dispatchdetail; the three item
    // numbers are the chargetype of the order's open items in ac_counteract, one for each side
    // that can be settled.
    int referKind, customerItem, providerItem, infoItem;
};
// The position must equal the kind number, because checkStock indexes this array with the kind
// read from the journal. The values are positional, so a field added to Kind in the middle needs
// its value at the same place in both rows.
const Kind kKinds[] = {
    {"installation", 0, "is_install", "installid", "installmodeid", 1, 2, 3, 5, 16, 6, 11, 7, 12, 18, 20, 21, 22, 23, 3,
     4, 9, 14, 1, 9, 10, 27},
    {"repair", 1, "rp_repair", "repairid", "repairmodeid", 2, 3, 4, 8, 21, 11, 16, 12, 17, 23, 25, 26, 27, 28, 3, 4, 14,
     19, 2, 11, 12, 28},
};

// An order the run has registered. A deleted one keeps its place in the list, so that the full
// checks can go on proving that nothing of it is left.
struct Live {
    const Kind *k;
    // Unique only within its kind, as the two kinds live in two tables; the maps below therefore
    // key on id × 2 + kind. Installation 7 gives 14 and repair 7 gives 15.
    qint64 id;
    bool deleted = false;
};

// Holds the master data, the steps and the checks. Besides the database it keeps a small model of
// its own (lives, goodsOut, audited), changed when a step succeeds, against which the stored rows
// are judged.
class ServiceLivesTest : public MethodTest {
protected:
    // Master data that the steps refer to by id. It must be in place before the first play(),
    // which puts these ids into its texts without looking them up.
    void prepare() override
    {
        // A fixed start keeps the run independent of the day it is executed on; the dates written
        // out in the steps are chosen around this one.
        fx->clock().set(QDateTime(QDate(2026, 6, 5), QTime(9, 0)));
        repairMode = acc().insert("insert into aa_repairmode (name, qc) values ('上门', 0)", {}, "repairmodeid");
        installMode = acc().insert("insert into aa_installmode (name) values ('上门')", {}, "installmodeid");
        customer = acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        // The one manufacturer of the run. registered() enters it both as the provider and as the
        // party of the information fee, so both receivables are expected on this company.
        provider = acc().insert(
            "insert into aa_company (name, provider, ichargeflag1, ichargeflag2, rchargeflag2, specialrepair) values "
            "('厂商甲', 1, 1, 1, 1, 1)",
            {},
            "companyid");
        // Two reasons, because play() quotes them by literal id: cancelid=1 for an order and
        // cancelid=2 for a work order. They must be the first two rows of aa_cancel for those
        // numbers to hold.
        for (int i = 1; i <= 2; ++i)
            acc().insert("insert into aa_cancel (name) values (?)", {QStringLiteral("原因%1").arg(i)}, "cancelid");
        // The charge type below refers to this account, so it has to be inserted first; the
        // customer settlement then quotes the charge type.
        const qint64 account =
            acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        chargeType = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account},
                                  "chargetypeid");
        // The goods lines of the run name this store. The second store is inserted without keeping
        // its id, as no step names it directly.
        store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
        acc().insert("insert into aa_store (name, typeflag) values ('废品仓', 1)", {}, "storeid");
        goods[0] = acc().insert("insert into aa_goods (tablecode, name, sprice) values ('G1', '皮带', 30)", {}, "goodsid");
        // losestock = 1 sets the motors apart from the belts: with 2 in stock, a line of 3 motors
        // takes them to -1, a move the belts are not marked for.
        goods[1] = acc().insert("insert into aa_goods (tablecode, name, sprice, losestock) values ('G2', '电机', 80, 1)",
                                {}, "goodsid");
        // The amount of 40 is what the service lines in play() quote as oldamount; their newamount
        // is then drawn as 20, 30 or 40.
        service = acc().insert(
            "insert into aa_service (tablecode, name, customeramount, typeflag) values ('S1', '清洗', 40, 2)", {},
            "serviceid");
        // The first technician logs in, with no right of his own: he completes the work
        // orders he works on.
        technicians[0] = technicianWith({}, QStringLiteral("技术员甲"));
        // The first technician has a value in both formula columns, the second one only in
        // rpformula, so the two don't bring the same commission data to an order.
        acc().exec("update aa_staff set rpformula = '5', isformula = '5' where staffid = ?", {technicians[0]});
        technicians[1] = acc().insert(
            "insert into aa_staff (tablecode, name, rpformula, technician) values ('T2', '技术员乙', '7', 1)", {},
            "staffid");
        // The opening stock comes through the ledger like every other move: 6 belts at 12.5,
        // 2 motors at 50 (motors may go below zero).
        stock::Ledger ledger(acc(), {.operatorId = 1, .administrator = true, .now = fx->clock().now()});
        // The ledger takes its operator and time as arguments, so the opening is posted as
        // operator 1 at the fixed clock time and not under the login that the method calls use.
        const struct {
            qint64 goods;
            const char *qty, *price;
        } opening[] = {{goods[0], "6", "12.5"}, {goods[1], "2", "50"}};
        // The goods id serves as bill and row id too, which gives the two openings separate
        // journal keys. An empty answer means the post went through; ASSERT_TRUE leaves prepare()
        // at the first one that didn't.
        for (const auto &o : opening)
            ASSERT_TRUE(ledger
                            .post({.family = stock::kOpeningFamily, .kind = 0, .billId = o.goods, .rowId = o.goods,
                                   .goodsId = o.goods, .storeId = store, .qty = Decimal::parse(QString::fromLatin1(o.qty)),
                                   .price = Decimal::parse(QString::fromLatin1(o.price))})
                            .isEmpty());
    }

    // ------------------------------------------------------------------ calls

    Answer step(const Kind &k, qint64 id, int action, const QString &set = QString())
    {
        // Sends one action on an existing order. With a text of column assignments the second
        // field is "2" and the text goes along; without one it is "0" and the text is empty. An
        // empty set therefore means a pure change of state.
        return call(ISRP_EditBill, {texts({QString::number(k.kind), set.isEmpty() ? "0" : "2", QString::number(id), set,
                                           "1", QString::number(action)}),
                                    QVariant()});
    }
    // One entry for everything done to a work order: the header says which action and which work
    // order, the insert and update lists carry its lines. Callers name just the lists they need.
    Answer dispatch(const QStringList &header, const QStringList &insCount = {}, const QStringList &ins = {},
                    const QStringList &updCount = {}, const QStringList &upd = {})
    {
        // The three counts stand for technicians, service lines and goods lines, in this order. A
        // caller's counts must match the lines it sends; where it gives none, all three are zero.
        const QStringList none{"0", "0", "0"};
        // The header is followed by pairs of counts and lines: inserts, updates and a last pair
        // that is always empty here.
        return call(DP_EditBill1, {texts(header), texts(insCount.isEmpty() ? none : insCount), texts(ins),
                                   texts(updCount.isEmpty() ? none : updCount), texts(upd), texts(none),
                                   texts(QStringList()), QVariant()});
    }
    // Registers an order in two calls, creation and then action 0 with the manufacturer, and
    // returns its id, or 0 if the creation was refused. A refusal of the second call is a test
    // failure, but the id is still returned, so the order is tracked and checked.
    qint64 registered(const Kind &k)
    {
        // Columns and values are matched by position, so both lists have to be changed together.
        // The last column is the kind's own mode column, filled with the mode of the same kind.
        const QStringList columns = {"billdate", "customerid", "billtype", k.modeColumn};
        const QStringList values = {"'2026-06-05 09:00:00'", QString::number(customer), "0",
                                    QString::number(k.kind == 1 ? repairMode : installMode)};
        const Answer a = call(ISRP_CreateBill, {texts({QString::number(k.kind), "1", "1"}), texts({columns.join(',')}),
                                                texts({values.join(',')}), QVariant()});
        // play() takes 0 as "nothing registered" and adds no order to lives.
        if (a.status != S_OK_)
            return 0;
        // The new order's id is the third value of the answer; it is needed at once for the
        // follow-up call.
        const qint64 id = a.result.value(2).toLongLong();
        // Both %1 are replaced by the one argument. Without this step the manufacturer's and the
        // information fee's items would have no party to be compared with.
        const Answer e = step(k, id, 0, QStringLiteral("providerid=%1,providerinfoid=%1").arg(provider));
        EXPECT_EQ(e.status, S_OK_) << e.result.value(0).toStdString();
        return id;
    }

    // ------------------------------------------------------------------ the promises

    using Problems = QStringList;
    // Amounts and quantities are compared as text after rounding to two places, so that
    // differences below a cent, or in the way a backend returns a number, don't count as broken
    // promises.
    QString money(const Decimal &d) { return d.rounded(2).toString(); }
    QString money(const QVariant &v) { return money(Decimal::fromVariant(v)); }
    QString sumOf(const QString &sql, const QVariantList &params) { return money(acc().scalar(sql, params)); }

    void checkStock(Problems &out)
    {
        // Store and goods stock against the journal is checked by the helper from lives.h; the
        // rest of this method looks at the same journal from the side of the order lines.
        out += livestest::storeProblems(acc());
        // Every line net out of a store belongs to an order whose goods are out.
        for (const auto &r :
             acc()
                 .query("select kind, billid, detailid, sum(qty) from st_stockjournal where family = 50 group by "
                        "kind, billid, detailid having sum(qty) <> 0")
                 .rows) {
            // Row layout: kind, order id, goods line id, net quantity. An issue is booked as a
            // negative quantity, so a line of 3 pieces that is out has a net of -3; one that went
            // out and came back nets to 0 and isn't selected.
            const Kind &k = kKinds[r[0].toInt()];
            // The join demands the journal's kind as the work order's billtype. A journal line
            // booked under the wrong kind thus finds no row and is reported as if its goods line
            // were gone.
            const RowPacket line = acc().query(
                QStringLiteral("select g.qty, g.outflag, g.outbuy, w.billstate, w.referbillid from aa_goodsdetail g "
                               "join aa_workdetail w on w.workdetailid = g.workdetailid and w.billtype = %1 where "
                               "g.goodsdetailid = ?")
                    .arg(k.kind),
                {r[2]});
            const QString what = QStringLiteral("%1 %2 line %3").arg(k.name, r[1].toString(), r[2].toString());
            // Stock that stays out while its goods line no longer exists could not be brought back
            // through that line. The loop goes on to the next one, since there are no fields to
            // compare.
            if (line.rows.isEmpty()) {
                out << what + QStringLiteral(": out of its store, the line is gone");
                continue;
            }
            const auto &l = line.rows.first();
            // Four things must agree: the journal's order is the line's order, the line is marked
            // out, it isn't bought outside, and its quantity is the net with the sign turned. A
            // net of -3 fits a quantity of 3; if the quantity were changed to 2 while out, this
            // reports it.
            if (l[4].toLongLong() != r[1].toLongLong() || l[1].toInt() != 1 || l[2].toInt() != 0 ||
                money(l[0]) != money(-Decimal::fromVariant(r[3])))
                out << what + QStringLiteral(": %1 out, line qty %2 outflag %3 outbuy %4")
                                  .arg(money(r[3]), money(l[0]), l[1].toString(), l[2].toString());
            // State 20 of the work order is checked on its own, because such a line may still pass
            // the comparison above if the cancel forgot both the journal and the mark.
            if (l[3].toInt() == 20)
                out << what + QStringLiteral(": out for a cancelled work order");
        }
    }

    // The opposite direction of checkStock: it starts from the order's goods lines and asks for
    // their journal, so it also finds lines that should have a journal entry and have none.
    void checkGoodsOut(const Live &o, int state, Problems &out)
    {
        const Kind &k = *o.k;
        // Lines that are marked out hold their journal line; the order's goods are out
        // exactly after dispatch done (not in dispatch, nor cancelled from it).
        for (const auto &r :
             acc()
                 .query(QStringLiteral("select g.goodsdetailid, g.qty, g.outflag, g.outbuy, w.billstate, coalesce((select "
                                       "sum(j.qty) from st_stockjournal j where j.family = 50 and j.kind = %1 and "
                                       "j.billid = w.referbillid and j.detailid = g.goodsdetailid), 0) from "
                                       "aa_goodsdetail g join aa_workdetail w on w.workdetailid = g.workdetailid where "
                                       "w.billtype = %1 and w.referbillid = ?")
                            .arg(k.kind),
                        {o.id})
                 .rows) {
            // The coalesce in the query makes the net 0 for a line without journal entries, so
            // both cases below can compare numbers.
            const bool marked = r[2].toInt() == 1;
            // Negative while goods are out: 2 belts issued give -2, which is turned round before
            // it is compared with the quantity of the line.
            const Decimal net = Decimal::fromVariant(r[5]);
            const QString what = QStringLiteral("%1 %2 line %3").arg(k.name).arg(o.id).arg(r[0].toString());
            // A line of quantity 0 may be marked out with nothing in the journal: play() sets
            // quantities from 0 to 3, and there is nothing to book for 0.
            if (marked && money(-net) != money(r[1]) && !Decimal::fromVariant(r[1]).isZero())
                out << what + QStringLiteral(": marked out, the journal has %1").arg(money(net));
            if (!marked && !net.isZero())
                out << what + QStringLiteral(": not marked out, the journal has %1").arg(money(net));
            // State 0 is dispatch, where an order also stands after it was moved back; by then the
            // marks have to be taken off again.
            if (state == 0 && marked)
                out << what + QStringLiteral(": out while its order is in dispatch");
            // goodsOut is the test's own record of the accepted steps, not something read from the
            // order, so a dispatch that was accepted but moved no goods is noticed. Exempt are
            // lines bought outside, those of cancelled work orders and those without a positive
            // quantity. An order missing from the map counts as false.
            if (goodsOut.value(o.id * 2 + k.kind) && r[3].toInt() == 0 && r[4].toInt() != 20 &&
                Decimal::fromVariant(r[1]).isPositive() && !marked)
                out << what + QStringLiteral(": still in the store after dispatch done");
        }
    }

    // Compares the open items with the header of the order for the three parties that can owe on
    // it. The order must still exist, as its row is read without a test for an empty result;
    // checkAll() sends deleted ones to checkGone() instead.
    void checkItems(const Live &o, Problems &out)
    {
        const Kind &k = *o.k;
        const RowPacket h =
            acc().query(QStringLiteral("select customerchargeflag, customertotalamount, customerpayamount, "
                                       "providerchargeflag, providertotalamount, customerid, providerid, "
                                       "providerinfoamountchargeflag, providerinfoamount, providerinfoid from %1 "
                                       "where %2 = ?")
                            .arg(QString::fromLatin1(k.table), QString::fromLatin1(k.key)),
                        {o.id});
        const auto &r = h.rows.first();
        // flag, total, paid and party are positions in the select above, so a column added there
        // shifts them. A paid of -1 marks a side without a paid amount on the order, for which the
        // item must show 0.
        const struct {
            int chargeType, flag, total, paid, party;
            const char *side;
        } sides[] = {{k.customerItem, 0, 1, 2, 5, "customer"},
                     {k.providerItem, 3, 4, -1, 6, "manufacturer"},
                     {k.infoItem, 7, 8, -1, 9, "information fee"}};
        for (const auto &s : sides) {
            const RowPacket items = acc().query("select totalamount, payamount, companyid from ac_counteract where "
                                                "chargetype = ? and referbillid = ?",
                                                {s.chargeType, o.id});
            // A side settled at a total of zero counts as unsettled: nothing is owed, so no item
            // may exist. This happens in the run, for instance when the information fee is drawn
            // as 0.
            const bool settled = r[s.flag].toInt() != 0 && !Decimal::fromVariant(r[s.total]).isZero();
            const QString what = QStringLiteral("%1 %2 %3 side").arg(k.name).arg(o.id).arg(s.side);
            if (!settled) {
                // Also catches an item that outlived the undoing of its settlement.
                if (!items.rows.isEmpty())
                    out << what + QStringLiteral(": an item while unsettled");
                continue;
            }
            // Neither a missing item nor a second one is accepted, so a settlement repeated
            // without clearing the first would show up here.
            if (items.rows.size() != 1) {
                out << what + QStringLiteral(": %1 items while settled").arg(items.rows.size());
                continue;
            }
            const auto &i = items.rows.first();
            const QString paid = s.paid < 0 ? money(Decimal()) : money(r[s.paid]);
            // Example: a service of 40, other amounts of 5 and a discount of 1 make a customer
            // total of 44; with 10 paid at the settlement, the item must read 44 with 10 paid, on
            // the order's customer.
            if (money(i[0]) != money(r[s.total]) || money(i[1]) != paid ||
                i[2].toLongLong() != r[s.party].toLongLong())
                out << what + QStringLiteral(": item %1 paid %2 on %3, the order %4 paid %5 on %6")
                                  .arg(money(i[0]), money(i[1]), i[2].toString(), money(r[s.total]), paid,
                                       r[s.party].toString());
        }
    }

    // Recomputes the amounts of the header from the lines and the journal and compares them with
    // what is stored. It applies in every state, so a step that changes a line must also bring the
    // header up to date.
    void checkTotals(const Live &o, Problems &out)
    {
        const Kind &k = *o.k;
        // A subquery shared by the sums below. It holds one placeholder for the order id, so each
        // statement that includes it binds that id once.
        const QString works = QStringLiteral("select workdetailid from aa_workdetail where billtype = %1 and "
                                             "referbillid = ? and billstate <> 20")
                                  .arg(k.kind);
        // Sums one column over the lines of the order's live work orders. chargeflag 0 are the
        // lines the customer pays, 1 those of the manufacturer; without any line the coalesce
        // makes it 0.
        auto lines = [&](const char *table, const char *column, int flag) {
            return Decimal::fromVariant(acc().scalar(QStringLiteral("select coalesce(sum(%1), 0) from %2 where "
                                                                    "chargeflag = %3 and workdetailid in (")
                                                             .arg(QString::fromLatin1(column), QString::fromLatin1(table))
                                                             .arg(flag) +
                                                         works + QLatin1Char(')'),
                                                     {o.id}));
        };
        // backamount exists for repairs only. Installations select a constant 0 in its place, so
        // that position 16 can be read for both kinds.
        const QString extra = k.kind == 1 ? QStringLiteral(", backamount") : QStringLiteral(", 0");
        const RowPacket h = acc().query(
            QStringLiteral("select customerserviceamount, customergoodsamount, customertotalamount, customerotheramount, "
                           "customerdiscamount, providerserviceamount, providergoodsamount, providertotalamount, "
                           "providerotheramount, providerroadsubsidyamount, providercarfareamount, providerdiscamount, "
                           "goodscostamount, profitamount, othercostamount, providerinfoamount%3 from %1 where %2 = ?")
                .arg(QString::fromLatin1(k.table), QString::fromLatin1(k.key), extra),
            {o.id});
        const auto &r = h.rows.first();
        // Reads a column of the header by its position in the select above; the numbers below
        // depend on that order.
        const auto d = [&](int i) { return Decimal::fromVariant(r[i]); };
        const Decimal cs = lines("aa_servicedetail", "newamount", 0), cg = lines("aa_goodsdetail", "goodsamount", 0);
        const Decimal ps = lines("aa_servicedetail", "newamount", 1), pg = lines("aa_goodsdetail", "goodsamount", 1);
        const QString what = QStringLiteral("%1 %2").arg(k.name).arg(o.id);
        // Adds to the problem list instead of failing the test at once, so that one step reports
        // all the amounts that are off, together with the seed and the step.
        auto expect = [&](const char *name, const Decimal &stored, const Decimal &wanted) {
            if (money(stored.toVariant()) != money(wanted.toVariant()))
                out << what + QStringLiteral(": %1 %2, its lines make %3")
                                  .arg(QString::fromLatin1(name), money(stored.toVariant()), money(wanted.toVariant()));
        };
        expect("customerserviceamount", d(0), cs);
        expect("customergoodsamount", d(1), cg);
        // What the customer pays is services plus goods plus other amounts less the discount: 40 +
        // 60 + 5 - 1 = 104 for one service and three belts at 20.
        expect("customertotalamount", d(2), cs + cg + d(3) - d(4));
        expect("providerserviceamount", d(5), ps);
        expect("providergoodsamount", d(6), pg);
        // The manufacturer's side has three extra amounts where the customer's has one: other
        // amounts, road subsidy and carfare, and then its own discount is taken off.
        expect("providertotalamount", d(7), ps + pg + d(8) + d(9) + d(10) - d(11));
        // Issues stand in the journal with negative amounts, hence the minus sign: 2 belts costed
        // at 12.5 are -25 there and 25 here. Goods not yet issued have no entry and add nothing,
        // and goods taken back cancel out.
        const Decimal issued = Decimal::fromVariant(acc().scalar(
            QStringLiteral("select coalesce(-sum(j.amount), 0) from st_stockjournal j join aa_goodsdetail g on "
                           "g.goodsdetailid = j.detailid join aa_workdetail w on w.workdetailid = g.workdetailid where "
                           "j.family = 50 and j.kind = %1 and j.billid = ? and w.billstate <> 20")
                .arg(k.kind),
            {o.id}));
        // Goods bought outside never touch the journal, so their cost comes from the line itself:
        // 3 pieces with a costprice of 8 make 24. Unlike store goods they count from the moment
        // the line exists, before dispatch is done.
        Decimal bought;
        for (const auto &g : acc()
                                 .query(QStringLiteral("select g.qty, g.costprice from aa_goodsdetail g where g.outbuy = "
                                                       "1 and g.workdetailid in (") +
                                            works + QLatin1Char(')'),
                                        {o.id})
                                 .rows)
            bought += Decimal::fromVariant(g[0]).times(Decimal::fromVariant(g[1]));
        // Rounded once, after adding up, not term by term; rounding each line first could differ
        // from the header by a cent.
        const Decimal cost = (issued + bought).rounded(2);
        expect("goodscostamount", d(12), cost);
        // Customer and manufacturer totals less material, extra cost, information fee and, for
        // repairs, backamount. With totals of 44 and 30, a cost of 49, an extra cost of 3 and a
        // fee of 5, the margin is 74 - 49 - 3 - 5 = 17.
        expect("profitamount", d(13), d(2) + d(7) - cost - d(14) - d(15) - d(16));
    }

    // Two separate rules: no automatic lines on an order that never got as far as audit, and none
    // on a cancelled one. The first relies on the audited map, because the current state alone
    // can't tell whether an order has been in audit before.
    void checkCommissions(const Live &o, int state, Problems &out)
    {
        const Kind &k = *o.k;
        // autoflag = 1 keeps out lines that were entered by hand, which this check has nothing to
        // say about.
        const qint64 lines = count("select count(*) from aa_dispatchdetail where billtype = 0 and autoflag = 1 and "
                                   "referbilltype = ? and referbillid = ?",
                                   {k.referKind, o.id});
        // Lines only of an order that went to audit since it was last cancelled; a cancel
        // takes them away.
        if (lines > 0 && state != k.auditState && state != k.endState && state != 20 && !audited.value(o.id * 2 + k.kind))
            out << QStringLiteral("%1 %2: %3 automatic commission lines in state %4, never in audit")
                       .arg(k.name)
                       .arg(o.id)
                       .arg(lines)
                       .arg(state);
        // Here count() gives the value the query returns, not a number of rows: the cancel
        // reason's id, which is above 0 once one is set. State 20 passes the check above, so a
        // cancelled order's leftover lines are found through this column.
        const bool cancelled = count(QStringLiteral("select cancelid from %1 where %2 = ?")
                                         .arg(QString::fromLatin1(k.table), QString::fromLatin1(k.key)),
                                     {o.id}) > 0;
        if (lines > 0 && cancelled)
            out << QStringLiteral("%1 %2: %3 automatic commission lines of a cancelled order")
                       .arg(k.name)
                       .arg(o.id)
                       .arg(lines);
    }

    // Looks for rows that still quote the id of a deleted order. The order's own row isn't needed,
    // since all the queries work from the id in lives.
    void checkGone(const Live &o, Problems &out)
    {
        const Kind &k = *o.k;
        const QString what = QStringLiteral("deleted %1 %2: ").arg(k.name).arg(o.id);
        // The names in braces are filled in from the order's kind before the query runs; the order
        // id stays a bound parameter. The journal may keep the entries of a deleted order, as long
        // as each goods line nets to zero.
        const struct {
            const char *left, *sql;
        } traces[] = {
            {"work orders", "select count(*) from aa_workdetail where billtype = {kind} and referbillid = ?"},
            {"visits", "select count(*) from aa_visit where billtype = {visit} and referbillid = ?"},
            {"commission lines", "select count(*) from aa_dispatchdetail where referbilltype = {refer} and referbillid = ?"},
            {"items", "select count(*) from ac_counteract where chargetype in ({items}) and referbillid = ?"},
            {"requisitions", "select count(*) from st_draw h join st_drawdetail d on d.drawid = h.drawid join "
                             "aa_goodsdetail g on g.goodsdetailid = d.referbillid join aa_workdetail w on "
                             "w.workdetailid = g.workdetailid where h.billtype = 2 and w.billtype = {kind} and "
                             "w.referbillid = ?"},
            {"goods out", "select count(*) from (select detailid from st_stockjournal where family = 50 and kind = {kind} "
                          "and billid = ? group by detailid having sum(qty) <> 0) x"},
        };
        // Requisitions are reached through the goods line and its work order, so they can't be
        // seen here once those are deleted. checkOrphans() covers that case, and likewise
        // technicians and lines whose work order is gone.
        for (const auto &t : traces)
            if (const qint64 n = count(QString::fromLatin1(t.sql)
                                           .replace(QLatin1String("{kind}"), QString::number(k.kind))
                                           .replace(QLatin1String("{visit}"), QString::number(k.kind == 0 ? 1 : 2))
                                           .replace(QLatin1String("{refer}"), QString::number(k.referKind))
                                           .replace(QLatin1String("{items}"), QStringLiteral("%1, %2, %3")
                                                                                  .arg(k.customerItem)
                                                                                  .arg(k.providerItem)
                                                                                  .arg(k.infoItem)),
                                       {o.id});
                n > 0)
                out << what + QStringLiteral("%1 %2 left").arg(n).arg(QString::fromLatin1(t.left));
    }

    // The goods lines that hold stock of their store (reserved stock) are those still to
    // leave it: of a live work order of an order whose dispatch is neither done nor
    // ended by a cancel, neither bought outside nor out.
    void checkReserved(Problems &out)
    {
        // The engine's own view of reserved stock, wrapped in a sum by order. Of the document
        // kinds it returns, 12 stands for installations and 13 for repairs; others are none of
        // this test's business.
        const QString held = QStringLiteral("select a.referbilltype, a.referbillid, coalesce(sum(a.qty), 0) from (") +
                             openlines::lines(openlines::Kind::Reserved) +
                             QStringLiteral(") a where a.referbilltype in (12, 13) group by a.referbilltype, "
                                            "a.referbillid having sum(a.qty) <> 0");
        // Keyed by kind and id, such as "repair 4", because the two kinds can have the same id.
        QMap<QString, QString> reserved;
        for (const auto &r : acc().query(held).rows)
            reserved[QStringLiteral("%1 %2").arg(r[0].toInt() == 12 ? "installation" : "repair", r[1].toString())] =
                money(r[2]);
        // The same figures worked out from the tables alone, without the engine's query, so a
        // mistake in that query can't hide itself. Both the state and the reason of a cancelled
        // order are tested.
        QMap<QString, QString> wanted;
        // The keys are built from the kind's name, which must therefore match the two words
        // written out for the engine's side above.
        for (const Kind &k : kKinds)
            for (const auto &r :
                 acc()
                     .query(QStringLiteral("select h.%2, sum(g.qty) from aa_goodsdetail g join aa_workdetail w on "
                                           "w.workdetailid = g.workdetailid join %1 h on h.%2 = w.referbillid where "
                                           "w.billtype = %3 and w.billstate <> 20 and h.billstate <> 20 and "
                                           "coalesce(h.cancelid, 0) = 0 and g.outflag = 0 and g.outbuy = 0 group by "
                                           "h.%2 having sum(g.qty) <> 0")
                                .arg(QString::fromLatin1(k.table), QString::fromLatin1(k.key))
                                .arg(k.kind))
                     .rows)
                wanted[QStringLiteral("%1 %2").arg(QString::fromLatin1(k.name), r[0].toString())] = money(r[1]);
        // The keys of both maps are walked, so an order missing on either side is reported with 0.
        // Sums of zero were left out of both queries; an order without reserved goods thus needs
        // no entry in either.
        if (reserved != wanted)
            for (const QString &key : QSet<QString>(reserved.keyBegin(), reserved.keyEnd()) +
                                          QSet<QString>(wanted.keyBegin(), wanted.keyEnd()))
                if (reserved.value(key) != wanted.value(key))
                    out << QStringLiteral("%1 reserves %2, its lines still to leave %3")
                               .arg(key, reserved.value(key, QStringLiteral("0")), wanted.value(key, QStringLiteral("0")));
    }

    // What no order may leave, whichever: lines of no work order, requisitions quoting a
    // goods line that is gone.
    void checkOrphans(Problems &out)
    {
        // These queries take no order id and look at the whole account set, so they run after each
        // step whatever order it was about.
        const struct {
            const char *left, *sql;
        } orphans[] = {
            {"service lines", "select count(*) from aa_servicedetail s where not exists (select 1 from aa_workdetail w "
                              "where w.workdetailid = s.workdetailid)"},
            {"goods lines", "select count(*) from aa_goodsdetail s where not exists (select 1 from aa_workdetail w "
                            "where w.workdetailid = s.workdetailid)"},
            {"technicians", "select count(*) from aa_worktechnician s where not exists (select 1 from aa_workdetail w "
                            "where w.workdetailid = s.workdetailid)"},
            {"requisition rows", "select count(*) from st_drawdetail d where d.referbilltype = 2 and not exists (select "
                                 "1 from aa_goodsdetail g where g.goodsdetailid = d.referbillid)"},
            {"requisitions", "select count(*) from st_draw h where not exists (select 1 from st_drawdetail d where "
                             "d.drawid = h.drawid)"},
        };
        // One line per sort of leftover with its number; the ids aren't listed, as a replay of the
        // seed shows the step that left them.
        for (const auto &o : orphans)
            if (const qint64 n = count(QString::fromLatin1(o.sql)); n > 0)
                out << QStringLiteral("%1 %2 of nothing").arg(n).arg(QString::fromLatin1(o.left));
    }

    // Read afresh from the database each time. The run keeps no state of its own, since a step may
    // leave the order in another one than its name suggests.
    int stateOf(const Live &o)
    {
        return int(count(QStringLiteral("select billstate from %1 where %2 = ?")
                             .arg(QString::fromLatin1(o.k->table), QString::fromLatin1(o.k->key)),
                         {o.id}));
    }

    // The whole account set's promises, and those of the order the step touched (every
    // order's when `every`: a step touches one order, whose promises read its own rows).
    Problems checkAll(bool every)
    {
        // The checks collect and never stop at the first finding, so a single step that breaks
        // several promises is reported with all of them.
        Problems out;
        checkStock(out);
        checkReserved(out);
        checkOrphans(out);
        out += openitems::check(acc());
        for (int i = 0; i < lives.size(); ++i) {
            // After a refused registration touched is -1, which matches no index, so then only the
            // checks of the whole account set run.
            if (!every && i != touched)
                continue;
            const Live &o = lives[i];
            // For a deleted order the absence of rows is the promise; the checks below would fail
            // on its missing header.
            if (o.deleted) {
                checkGone(o, out);
                continue;
            }
            // Read once and handed on, so that the goods and the commissions are judged by the
            // same state.
            const int state = stateOf(o);
            checkGoodsOut(o, state, out);
            checkItems(o, out);
            checkTotals(o, out);
            checkCommissions(o, state, out);
        }
        return out;
    }

    // ------------------------------------------------------------------ the steps

    std::mt19937 rng;
    // A number below n from the seed's sequence (the same on every platform).
    int pick(int n) { return n <= 0 ? 0 : int(rng() % quint32(n)); }

    // The state goes into the SQL as text ("0" open, "1" completed), and none means all work
    // orders, cancelled ones included. They are sorted by id because callers choose by index, and
    // an unsorted result could make the same seed act on another work order.
    QList<qint64> worksOf(const Live &o, const char *state = nullptr)
    {
        QList<qint64> out;
        for (const auto &r : acc()
                                 .query(QStringLiteral("select workdetailid from aa_workdetail where billtype = ? and "
                                                       "referbillid = ?%1 order by workdetailid")
                                            .arg(state ? QStringLiteral(" and billstate = ") + QString::fromLatin1(state)
                                                       : QString()),
                                        {o.k->kind, o.id})
                                 .rows)
            out << r[0].toLongLong();
        return out;
    }

    // One step on a live order (or a new one); the text names it for the failure report.
    QString play()
    {
        // Indexes, not pointers: a registration appends to lives and may move its elements.
        QList<int> alive;
        for (int i = 0; i < lives.size(); ++i)
            if (!lives[i].deleted)
                alive << i;
        // Fewer than two live orders always leads to a new one, so the first two accepted steps
        // are registrations; later it is 1 in 12. The second draw is made only if the first test
        // fails. The whole run depends on the order of draws: adding or removing one changes all
        // later steps of a seed.
        if (alive.size() < 2 || pick(12) == 0) {
            const Kind &k = kKinds[pick(2)];
            const qint64 id = registered(k);
            // Cleared first, so that a refused registration doesn't leave the order of the step
            // before as the one to check.
            touched = -1;
            if (id > 0) {
                // The pointer goes into the constant array above, so it stays valid however lives
                // grows.
                lives.push_back({&k, id});
                touched = int(lives.size()) - 1;
            }
            return QStringLiteral("register %1 → %2").arg(k.name).arg(id);
        }
        // Ended orders mostly rest: the steps go to the orders still on their way.
        Live *chosen = &lives[alive[pick(int(alive.size()))]];
        // An ended order is drawn again in three of four cases, but just once, and the second draw
        // may hit an ended one again. Some steps thus still try what an ended order refuses.
        if (pick(4) != 0 && stateOf(*chosen) == chosen->k->endState)
            chosen = &lives[alive[pick(int(alive.size()))]];
        Live &o = *chosen;
        // Set before the step runs, so the order is checked after a refusal too: a refused step
        // must not have changed anything that breaks a promise.
        touched = int(chosen - lives.data());
        const Kind &k = *o.k;
        const QString kind = QString::number(k.kind);
        const QString on = QStringLiteral("%1 %2").arg(k.name).arg(o.id);
        // The test recognises success by the ending ": done", so this word and the colon before it
        // in the step texts belong together.
        auto outcome = [](const Answer &a) {
            return a.status == S_OK_ ? QStringLiteral("done") : QStringLiteral("refused: ") + a.result.value(0);
        };
        // Runs an action of the order itself and keeps the model in step with it. Nothing is
        // recorded for a refusal. Actions that change goodsOut, audited or deleted must go through
        // here, or the checks would judge by an outdated model.
        auto orderStep = [&](const char *name, int action, const QString &set = QString()) {
            const Answer a = step(k, o.id, action, set);
            if (a.status == S_OK_) {
                // From here on checkGoodsOut() demands that the order's lines from the store are
                // out.
                if (action == k.dispatched)
                    goodsOut[o.id * 2 + k.kind] = true;
                // Moving back to dispatch and cancelling both return the goods, so the demand is
                // dropped.
                if (action == k.back || action == 100)
                    goodsOut[o.id * 2 + k.kind] = false;
                // o refers to the element in lives, so checkAll() already sees the order as
                // deleted after this very step.
                if (action == k.remove)
                    o.deleted = true;
                // From now on automatic commission lines are accepted, also if the order later
                // goes back to settlement. Only a cancel takes this back.
                if (action == k.toAudit)
                    audited[o.id * 2 + k.kind] = true;
                if (action == 100)
                    audited[o.id * 2 + k.kind] = false;
            }
            return QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(name), on, outcome(a));
        };
        // A third of the steps take the order on from where it stands.
        int choice = pick(24);
        // Random steps alone would mostly be refused, as few fit the state an order is in. These
        // choices favour the ones that move it forward, with some going back (9, 15 and 17).
        // States not named here, such as 20 or state 1 of a repair, keep the free draw.
        if (pick(3) == 0) {
            const int state = stateOf(o);
            if (state == 0)
                choice = pick(2) ? 7 : 0;
            else if (state == k.settleState)
                choice = QList<int>{10, 12, 14, 14, 9}[pick(5)];
            else if (state == k.auditState)
                choice = QList<int>{16, 16, 15}[pick(3)];
            else if (state == k.endState)
                choice = 17;
        }
        // The 24 numbers are weights as well as steps: a new work order has three of them,
        // dispatch done has two.
        switch (choice) {
        case 0:
        case 1:
        case 2: {
            // A new work order: a technician, a service line, a goods line from the store or
            // bought outside, for the customer or under warranty.
            const int g = pick(2);
            // Values in the order of the goods columns sent below: store, goods, chargeflag,
            // quantity 1 to 3, price, tax rate 0, outbuy, costprice. With 0, 3, 20, 0, 1, 8 after
            // the ids, it is three belts for the customer at 20 each, bought outside at 8. A
            // quarter of the lines are bought outside.
            const QString line = QStringLiteral("%1,%2,%3,%4,%5,0,%6,%7")
                                     .arg(store)
                                     .arg(goods[g])
                                     .arg(pick(2))
                                     .arg(1 + pick(3))
                                     .arg(g == 0 ? 20 : 90)
                                     .arg(pick(4) == 0 ? 1 : 0)
                                     .arg(pick(2) ? "8" : "0");
            // A "1" and id 0 in the header ask for a new work order. Each of the three lines takes
            // five texts: columns, values and three that stay empty here. The counts say one line
            // of each sort.
            const Answer a = dispatch(
                {kind, "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                 QStringLiteral("'2026-06-05 10:00:00',1,null,%1,%2").arg(k.kind).arg(o.id), "3", "1", "0"},
                {"1", "1", "1"},
                {"technicianid", QString::number(technicians[pick(2)]), "", "", "",
                 "serviceid,chargeflag,oldamount,disc,newamount",
                 QStringLiteral("%1,%2,40,1,%3").arg(service).arg(pick(2)).arg(20 + 10 * pick(3)), "", "", "",
                 "storeid,goodsid,chargeflag,qty,newprice,taxrate,outbuy,costprice", line, "", "", ""});
            return QStringLiteral("work order of %1 (%2): %3").arg(on, line, outcome(a));
        }
        // Changes the quantity of a goods line that may still be in the store or already out. In
        // the latter case the journal must follow, which checkStock() finds out by comparing the
        // net with the new quantity.
        case 3: {
            const QList<qint64> works = worksOf(o, "0");
            if (works.isEmpty())
                return QStringLiteral("no open work order of ") + on;
            const qint64 w = works[pick(int(works.size()))];
            // The work orders made above have one goods line, so the lowest id is that line.
            const qint64 line = count("select min(goodsdetailid) from aa_goodsdetail where workdetailid = ?", {w});
            const QString qty = QString::number(pick(4));
            // The single update belongs to the goods lines, the third count; its four texts are
            // the assignment, two empty ones and the condition that picks the row.
            const Answer a = dispatch({kind, "0", QString::number(w), "", "", "3", "1", "1"}, {}, {}, {"0", "0", "1"},
                                      {"qty=" + qty, "", "", QStringLiteral("goodsdetailid=%1").arg(line)});
            return QStringLiteral("qty %1 on line %2 of %3: %4").arg(qty).arg(line).arg(on, outcome(a));
        }
        case 4: {
            const QList<qint64> works = worksOf(o, "0");
            if (works.isEmpty())
                return QStringLiteral("no open work order of ") + on;
            const qint64 w = works[pick(int(works.size()))];
            // Half of the completions are tried as the first technician, provided he is on this
            // work order; the others are made by the administrator.
            const bool own = pick(2) == 0 && count("select count(*) from aa_worktechnician where workdetailid = ? and "
                                                   "technicianid = ?",
                                                   {w, technicians[0]}) > 0;
            if (own)
                actAs(technicians[0]);
            const Answer a =
                dispatch({kind, "2", QString::number(w), "", "enddate='2026-06-05 12:00:00'", "0", "1", "2"});
            // Reset in any case: the steps that follow are meant for the administrator, and one
            // left under the technician's login would be refused for want of rights.
            actAs(1, true);
            return QStringLiteral("complete work order %1 of %2%3: %4")
                .arg(w)
                .arg(on, own ? QStringLiteral(" as its technician") : QString(), outcome(a));
        }
        // Takes work orders in any state, so completed ones with goods out are cancelled too, and
        // those already cancelled are tried again.
        case 5: {
            const QList<qint64> works = worksOf(o);
            if (works.isEmpty())
                return QStringLiteral("no work order of ") + on;
            const qint64 w = works[pick(int(works.size()))];
            const Answer a = dispatch({kind, "2", QString::number(w), "", "cancelid=2,uncomment='重派'", "0", "1", "3"});
            return QStringLiteral("work order %1 of %2 cancelled: %3").arg(w).arg(on, outcome(a));
        }
        // Reopening needs a completed work order, state "1"; its header differs from the one for
        // completing in the second and the last two texts.
        case 6: {
            const QList<qint64> works = worksOf(o, "1");
            if (works.isEmpty())
                return QStringLiteral("no completed work order of ") + on;
            const qint64 w = works[pick(int(works.size()))];
            const Answer a = dispatch({kind, "0", QString::number(w), "", "", "0", "1", "4"});
            return QStringLiteral("reopen work order %1 of %2: %3").arg(w).arg(on, outcome(a));
        }
        case 7:
        case 8:
            return orderStep("dispatch done", k.dispatched);
        case 9:
            return orderStep("back to dispatch", k.back);
        // Goes through the charge call and not through step(), and needs no record in the model.
        // Other amounts are 0, 5 or 10, the payment 0 to 30 and the discount 0 to 2, so the
        // payment may be less or more than the total.
        case 10: {
            const QString set = QStringLiteral("invoiceid=null,invoiceno='',chargetypeid=%1,chargedate='2026-06-05',"
                                               "customerotheramount=%2,customerpayamount=%3,customerdiscamount=%4")
                                    .arg(chargeType)
                                    .arg(5 * pick(3))
                                    .arg(10 * pick(4))
                                    .arg(pick(3));
            const Answer a = call(ISRP_Charge, {texts({kind, "1", "1", QString::number(k.settle)}),
                                                texts({set, QString::number(o.id)}), QVariant()});
            return QStringLiteral("customer settlement of %1 (%2): %3").arg(on, set, outcome(a));
        }
        case 11:
            return orderStep("customer settlement undone", k.undoSettle);
        // Other amounts of 0, 10 or 20 and a carfare of 0 or 3 vary the manufacturer's total. Road
        // subsidy and discount are always sent as 0.
        case 12:
            return orderStep("manufacturer settlement", k.provider,
                             QStringLiteral("providerotheramount=%1,providerroadsubsidyamount=0,"
                                            "providercarfareamount=%2,providerdiscamount=0,"
                                            "providerchargedate='2026-06-20',strongcharge=1")
                                 .arg(10 * pick(3))
                                 .arg(pick(2) * 3));
        case 13:
            return orderStep("manufacturer settlement undone", k.undoProvider);
        case 14:
            return orderStep("to audit", k.toAudit);
        case 15:
            return orderStep("back to settlement", k.backToSettle);
        case 16:
            return orderStep("audit passed", k.pass);
        case 17:
            return orderStep("audit undone", k.unaudit);
        // An even chance of cancelling or deleting. Both end the order's way, but a cancelled
        // order keeps its rows and stays under the ordinary checks, while a deleted one goes to
        // checkGone().
        case 18:
            if (pick(2))
                return orderStep("cancel", 100, "cancelid=1,uncomment='客户取消'");
            return orderStep("delete", k.remove);
        // The fee is drawn from 0 to 8; with 0 the side may be marked settled and must still have
        // no open item.
        case 20:
            return orderStep("information fee settlement", k.infoSettle,
                             QStringLiteral("providerinfoamount=%1,providerinfochargedate='2026-06-21'").arg(pick(9)));
        case 21:
            return orderStep("information fee settlement undone", k.undoInfo);
        // Written straight into the tables, so it can't be refused. Its purpose shows at deletion,
        // when checkGone() looks for visits under the same billtype, 1 for installations and 2 for
        // repairs.
        case 22: {
            // A return visit of the visit desk (its own area: written as it leaves it).
            acc().exec("insert into aa_visit (billcode, billtype, billstate, referbillid) values ('HF', ?, 0, ?)",
                       {k.kind == 0 ? 1 : 2, o.id});
            acc().exec(QStringLiteral("update %1 set visited = 1 where %2 = ?")
                           .arg(QString::fromLatin1(k.table), QString::fromLatin1(k.key)),
                       {o.id});
            return QStringLiteral("visit of %1: done").arg(on);
        }
        case 23:
            if (k.kind == 1)
                return orderStep(pick(2) ? "to the factory" : "off the factory road", pick(2) ? 5 : 7);
            // Installations don't take the branch above, where 5 and 7 are sent as repair actions;
            // in their own numbering these are dispatch done and the manufacturer settlement.
            return orderStep("delete", k.remove);
        // Both amounts lower the margin, so checkTotals() sees at once whether the header was
        // worked out again. 0 is among the values, which takes an earlier amount away.
        case 19:
            if (pick(2))
                return orderStep("extra cost", k.otherCost, QStringLiteral("othercostamount=%1").arg(pick(6)));
            return orderStep("information fee", k.infoFee, QStringLiteral("providerinfoamount=%1").arg(pick(9)));
        }
        // Not reached by a draw from 0 to 23, as each of these has a case that returns; it gives
        // the function a value on every path.
        return QString();
    }

    // Filled by prepare() and constant during the run.
    qint64 repairMode = 0, installMode = 0, customer = 0, provider = 0, chargeType = 0, store = 0, service = 0;
    // Index 0 is the belts and the technician with a login, index 1 the motors and the technician
    // without one.
    qint64 goods[2] = {}, technicians[2] = {};
    // Grows by registrations only; touched is an index into it, so elements must not be removed or
    // reordered.
    QList<Live> lives;
    int touched = -1; // the index in lives of the order of the last step
    QMap<qint64, bool> goodsOut; // order id × 2 + kind: its dispatch is done
    QMap<qint64, bool> audited;  // order id × 2 + kind: it went to audit since it was last cancelled
};

// Plays one life of the whole account set: a step, then the checks, up to the first broken
// promise. A second part then makes sure that the run really did what it was meant to test.
TEST_P(ServiceLivesTest, EveryStepKeepsStockItemsCommissionsAndTotalsInLine)
{
    // The seed of the normal run. The expectations at the end depend on what this one happens to
    // reach, so a change to the draws in play() may call for another.
    quint32 seed = 2;
    const bool replay = qEnvironmentVariableIsSet("VENDREL_SERVICE_SEED"); // prints every step
    // A value that isn't a number is read as 0, which is a seed like any other.
    if (replay)
        seed = qgetenv("VENDREL_SERVICE_SEED").toUInt();
    rng.seed(seed);
    constexpr int kSteps = 300;
    QMap<QString, int> outcomes;
    for (int n = 1; n <= kSteps; ++n) {
        // Moved on before each step, so that successive steps don't carry the same time.
        fx->clock().advance(60 * 1000);
        const QString what = play();
        if (replay)
            std::printf("%d %s\n", n, qPrintable(what));
        // The key is the first two words before the colon. "cancel repair 4: done" gives "cancel
        // repair", and "dispatch done repair 4: done" gives "dispatch done". A refusal's text
        // comes after the colon and doesn't get into it.
        const QString head = what.section(QLatin1Char(':'), 0, 0).section(QLatin1Char(' '), 0, 1);
        outcomes[head + (what.endsWith(QLatin1String(": done")) ? QStringLiteral(" done") : QStringLiteral(" other"))]++;
        // Normally only the touched order is checked, which keeps 300 steps affordable. Every 50th
        // step and the last one look at all orders and so find damage done to an order other than
        // the touched one.
        const Problems problems = checkAll(n % 50 == 0 || n == kSteps);
        if (!problems.isEmpty()) {
            // Stops here, since later steps would build on broken data and report the same problem
            // again.
            ADD_FAILURE() << "seed " << seed << ", step " << n << ": " << what.toStdString() << "\n  "
                          << problems.join(QStringLiteral("\n  ")).toStdString();
            return;
        }
    }
    if (replay)
        for (auto it = outcomes.constBegin(); it != outcomes.constEnd(); ++it)
            std::printf("%s: %d\n", qPrintable(it.key()), it.value());
    // An arbitrary seed need not reach each kind of step, so a replay is judged by the promises
    // alone.
    if (replay)
        return;
    // The run took the orders through their lives, not only through refusals.
    for (const char *step : {"dispatch done", "audit passed", "delete", "cancel", "customer settlement",
                             "manufacturer settlement", "back to", "audit undone"}) {
        // Adds up all keys that begin with the name, so "cancel" takes in both "cancel repair
        // done" and "cancel installation done". One success in the run is enough.
        int done = 0;
        for (auto it = outcomes.constBegin(); it != outcomes.constEnd(); ++it)
            if (it.key().startsWith(QString::fromLatin1(step)) && it.key().endsWith(QLatin1String(" done")))
                done += it.value();
        EXPECT_GT(done, 0) << step;
    }
    // If no goods had been issued or no items opened, the checks above would have passed on empty
    // tables.
    EXPECT_GT(count("select count(*) from st_stockjournal where family = 50"), 0);
    EXPECT_GT(count("select count(*) from ac_counteract"), 0);
}

// The same seed is run once on each backend, and the backend's name becomes part of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Backends, ServiceLivesTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
