// SPDX-License-Identifier: GPL-3.0-or-later
// Whole lives of engineering orders on both backends: from a fixed seed, a few hundred
// steps through the real methods (entry with goods rows, some to be delivered, and a
// prepayment; confirm and its taking back; construction with its generated stock-out
// bill, which the stock keeper audits and un-audits; delivery orders quoting the rows to
// be delivered, dispatched, sent back, cancelled, passed, un-audited, signed in (a unit
// sent back or none) with its undo, and deleted; work orders with service and goods
// lines; settlement periods and their reversal; the information fee; the extra cost;
// construction done, back, audit, un-audit, cancel, deletion), and after every step what
// the engine promises and can be read back:
//
// - the stock and open-item ledgers' checks find nothing;
// - stock: an order in construction or later (not cancelled) has one generated stock-out
//   bill of its rows without delivery, each row of its goods, store and quantity, and an
//   earlier order none; a row's outinqty is what the audited generated rows and the
//   delivery rows quoting it moved (less what sign-ins sent back that came in), its expressqty the live delivery rows
//   quoting it (a cancelled delivery order's no more, nor what a sign-in sent back); the goods lines of its live work
//   orders are out of their stores (one journal line net per line, its quantity) exactly from construction done until
//   it goes back;
// - open items: a confirmed order has one receivable of its contract (factamount), its
//   customer's work-order lines and its periods' extra charges less their discounts, paid
//   its prepayment and the periods' payments, each booked on its own method's account;
//   an entered order none; one ended by a cancel keeps only what was paid; the
//   information fee one payable while settled;
// - totals: the header's discount, amount due and running totals are the sums of its
//   rows and settlement records, the settlement flag says that a record exists; the goods
//   cost and margin the reports show are what the stock journal moved for the order plus
//   what was bought outside, less from what was charged;
// - commissions: automatic lines only once construction was done, none once cancelled;
// - deletion: nothing of a deleted order is left behind; an order ended by a cancel that
//   holds what its customer paid is refused its deletion with its money's word, and lives
//   on as it stood (no further step is tried on it).
//
// At the end everything is taken back that can be, and stock, balances and accounts are
// where they began, but for the receivables and bookings of the cancelled orders that
// keep what their customers paid. A refused step counts as refused; the run stops at the first broken
// promise and names the seed and the step (VENDREL_ENGINEERING_SEED=n replays seed n and
// prints every step, VENDREL_ENGINEERING_STEPS a longer life).
//
// A second life below does the same for the requisitions made from repair and
// installation orders (VENDREL_REQUISITION_SEED, VENDREL_REQUISITION_STEPS).
#include "common/decimal.h"
#include "common/protocol.h"
#include "lives.h"
#include "server/core/openitems.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"
#include "server/queries/engineering_margin.h"
#include "server/tests/engineering_columns.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

#include <cstdio>

using namespace vendrel;
using namespace vendrel::server;
using livestest::Dice;
using livestest::money;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

using engineeringtest::kHeaderColumns;
using engineeringtest::kRowColumns;

// What the run remembers of an order beside the database: the checks need its history, and a state
// alone cannot tell whether construction was ever done. A new order is written as Life{id}, the
// flags starting false; a flag changes only once the engine has accepted the step behind it, so a
// refused step leaves the expectations as they were.
struct Life {
    qint64 id;
    bool deleted = false;
    bool kept = false;     // ended by a cancel with its customer's money: never deleted
    // Set by action 3 and cleared by action 10, and by nothing else: a cancel leaves it as it is,
    // since checkGoodsOut then goes by the state of the work orders themselves.
    bool goodsOut = false; // construction done since it last went back
    // Set by action 3 as well, but going back to construction leaves it set: commission lines
    // found in construction are accepted if the order was once done. In the random steps only an
    // accepted cancel (action 100) clears it.
    bool audited = false;  // construction done since it was last cancelled
};

// The engineering orders' random life. play() picks one order and one step by the dice and sends
// it through the thin call helpers; checkAll() then reads the tables back and compares them with
// what the rows and the flags in `lives` lead to; undoEverything() unwinds the rest at the end.
// The checks add texts to a list instead of failing at once, so that one broken step shows all of
// its consequences together.
class EngineeringLives : public MethodTest {
protected:
    // Lays down the master data that the helpers later name by id. The steps draw their goods,
    // payment methods and people from the members filled here, so whatever a step may choose has
    // to be inserted before the life begins.
    void prepare() override
    {
        // The clock starts on the morning of the day the requests name as bill date, and the life
        // moves it on by a minute a step: 500 steps end at 17:20 of the same day. A life of 900
        // steps or more reaches midnight, while the dates in the requests stay where they are.
        fx->clock().set(QDateTime(QDate(2026, 6, 5), QTime(9, 0)));
        customer = acc().insert("insert into aa_company (name, customer) values ('工程客户', 1)", {}, "companyid");
        infoParty = acc().insert("insert into aa_company (name, provider, ichargeflag2) values ('信息费单位', 1, 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name) values ('主仓')", {}, "storeid");
        // The index in this list matters, not only the id: the steps price index 0 at 500 on an
        // order and 550 on a work order, and index 1 at 50 and 60. Only index 1 carries losestock,
        // so the two goods meet a shortage under different rules. A third kind of goods would need
        // its own prices there.
        goods = {acc().insert("insert into aa_goods (tablecode, name, sprice) values ('K1', '空调', 600)", {}, "goodsid"),
                 acc().insert("insert into aa_goods (tablecode, name, sprice, losestock) values ('B1', '管材', 80, 1)",
                              {}, "goodsid")};
        service = acc().insert(
            "insert into aa_service (tablecode, name, customeramount, typeflag) values ('S1', '安装', 40, 2)", {},
            "serviceid");
        // Each method gets an account of its own. With one account for both, money booked under
        // the wrong method would still add up; with two, the closing comparison of each account's
        // amount with its own journal lines keeps them apart.
        for (const char *name : {"现金", "银行"}) {
            const qint64 a = acc().insert("insert into aa_chargeaccount (name) values (?)", {QString::fromUtf8(name)},
                                          "chargeaccountid");
            methods << acc().insert("insert into aa_chargetype (name, chargeaccountid) values (?, ?)",
                                    {QString::fromUtf8(name), a}, "chargetypeid");
        }
        cancelReason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
        // The sign flag is set here because signIn names this person as the one who signed; the
        // other staff row, the technician, goes without it.
        signer = acc().insert("insert into aa_staff (tablecode, name, useflag, sign) values ('QS', '签收员', 0, 1)", {},
                              "staffid");
        technician = acc().insert(
            "insert into aa_staff (tablecode, name, epformula, technician) values ('T1', '技术员甲', '5', 1)", {},
            "staffid");
        // The opening stock comes through the ledger: 30 air conditioners at 400, 10 pipes
        // at 20 (pipes may go below zero).
        stock::Ledger ledger(acc(), {.operatorId = 1, .administrator = true, .now = fx->clock().now()});
        // Quantities and prices are kept as text and parsed to Decimal, so that no binary fraction
        // enters the opening stock. The closing comparison expects these figures again, the cost
        // prices 400 and 20 included.
        const struct {
            qint64 goods;
            const char *qty, *price;
        } opening[] = {{goods[0], "30", "400"}, {goods[1], "10", "20"}};
        // The goods id serves as bill and row id too, which keeps the two postings apart without
        // any bill behind them. The ledger answers with an empty result when it accepts a posting,
        // hence the check on isEmpty().
        for (const auto &o : opening)
            ASSERT_TRUE(ledger
                            .post({.family = stock::kOpeningFamily, .kind = 0, .billId = o.goods, .rowId = o.goods,
                                   .goodsId = o.goods, .storeId = store, .qty = Decimal::parse(QString::fromLatin1(o.qty)),
                                   .price = Decimal::parse(QString::fromLatin1(o.price))})
                            .isEmpty());
    }

    // ------------------------------------------------------------------ calls

    Answer save(const QStringList &head, QStringList ins = {}, QStringList upd = {}, QStringList del = {})
    {
        // Each of the three row lists gets one empty string at its end, so even a save without
        // rows sends lists of one element. The lists are parameters taken by value: appending here
        // leaves the caller's list unchanged, and a caller must not add the closing string itself.
        return call(AA_EditBill,
                    {texts(head), texts(ins << QString()), texts(upd << QString()), texts(del << QString()), QVariant()},
                    4);
    }
    // The entry form's save of a new order: rows (goods index, qty, price, discount,
    // deliver) and a prepayment on a method (empty: none).
    struct Row {
        // An index into `goods`, not a goods id; enter() looks the id up when it writes the row.
        int goods;
        int qty, price, discount;
        bool deliver;
    };
    // Writes five strings per row: columns, values, a condition for a new row, an empty string and
    // the key's name. Amount, tax amount and goods amount go out as a plain 1, and the header's
    // factamount and totalamount as 0. A row of 2 at 500 with discount 10 makes 2 × 500 × 1.13 −
    // 10 = 1120, and checkTotals expects that figure in the header, so the order passes only if
    // the save works it out from the rows.
    Answer enter(const QList<Row> &rows, int prepaid, qint64 method, int confirm)
    {
        QStringList ins;
        // The header's discount is sent as the sum of the row discounts, which is the relation
        // checkTotals looks for after the save.
        int discount = 0;
        for (const Row &r : rows) {
            discount += r.discount;
            ins << kRowColumns
                << QStringLiteral("%1,%2,%3,%4,1,0.13,1,1,%5,0,%6")
                       .arg(store)
                       .arg(goods[r.goods])
                       .arg(r.qty)
                       .arg(r.price)
                       .arg(r.discount)
                       .arg(r.deliver ? 1 : 0)
                << QStringLiteral("engineeringdetailid=0") << QString() << QStringLiteral("engineeringdetailid");
        }
        // The values stand in the order of kHeaderColumns, eighteen of them; a column added there
        // needs its value here. Method and date of the prepayment are null together when nothing
        // is prepaid, though the caller hands in a method every time. The last two markers are
        // filled by one arg() call, so text put in for the first is not searched for the second.
        const QString values = QStringLiteral("'2026-06-05',%1,'HT',''," "%2,%3,0,0,%4,%5,'张三','123','工地',null,null,'',"
                                              "'2026-06-01','2026-12-31'")
                                   .arg(customer)
                                   .arg(discount)
                                   .arg(prepaid)
                                   .arg(prepaid > 0 ? QString::number(method) : QStringLiteral("null"),
                                        prepaid > 0 ? QStringLiteral("'2026-06-05'") : QStringLiteral("null"));
        // The row count goes in the head and counts groups of five strings, not strings: two rows
        // are sent as 2 with ten strings in `ins`. The confirm flag near the end decides whether
        // the order is left in entry or confirmed by the same save.
        return save({"7", "0", "1", "0", "engineeringid", kHeaderColumns, values, QString::number(rows.size()), "0", "0",
                     "1", QString::number(confirm), ""},
                    ins);
    }
    Answer confirm(qint64 id)
    {
        // The same method as the entry, with the id of the order in place of 0, no columns and no
        // rows: only the confirm flag has something to do. An order can thus become confirmed in
        // two ways, with its entry or afterwards, and the checks hold both to the same result.
        return save({"7", "0", "2", QString::number(id), "engineeringid", "", "", "0", "0", "0", "1", "1", ""});
    }
    Answer noPassDel(qint64 id, int operation)
    {
        // Operation 0 takes the confirmation back, operation 1 deletes an order still in entry. An
        // order that went further is deleted by step() with action 13 instead.
        return simple(AA_NoPassDelBill, {"4", QString::number(operation), "0", QString::number(id), "1"});
    }
    Answer step(qint64 id, int action, const QString &set = QString())
    {
        // The second string tells whether a set list comes along: "2" with one, "0" without. The
        // id is the order's for every action but 8, the undoing of a settlement period, where the
        // callers pass the id of the settlement record.
        return call(ISRP_EditBill, {texts({"2", set.isEmpty() ? "0" : "2", QString::number(id), set, "1",
                                           QString::number(action)}),
                                    QVariant()});
    }
    Answer dispatch(const QStringList &header, const QStringList &insCount = {}, const QStringList &ins = {})
    {
        // Counts travel as three figures beside each list of lines, for technicians, services and
        // goods in that order. Inserts are the only lines the callers send, so the other two count
        // lists are zeros beside empty contents. A step on an existing work order leaves out the
        // inserts as well and gets zeros for all three.
        const QStringList none{"0", "0", "0"};
        return call(DP_EditBill1, {texts(header), texts(insCount.isEmpty() ? none : insCount), texts(ins), texts(none),
                                   texts(QStringList()), texts(none), texts(QStringList()), QVariant()});
    }
    Answer settle(qint64 id, int other, int paid, int discount, qint64 method)
    {
        // One marker may stand several times, and arg() fills all its places: the payment goes
        // into both pastsettlementamount and customerpayamount, which checkTotals expects to be
        // equal. The second text is the record itself. With other 10, paid 50 and discount 5 the
        // receivable grows by 10 − 5 = 5 and its paid part by 50.
        return call(ISRP_Charge,
                    {texts({"2", "1", "1", "5"}),
                     texts({QStringLiteral("pastsettlementamount=pastsettlementamount+%2,customerpayamount="
                                           "customerpayamount+%2,customerdiscamount=customerdiscamount+%3,"
                                           "customerotheramount=customerotheramount+%1")
                                .arg(other)
                                .arg(paid)
                                .arg(discount),
                            QString::number(id),
                            QStringLiteral("null,'',%1,'2026-06-06',%2,%3,%4,%5,1")
                                .arg(method)
                                .arg(other)
                                .arg(paid)
                                .arg(discount)
                                .arg(id),
                            QString()}),
                     QVariant()});
    }
    // The stock keeper's audit and un-audit of a generated stock bill; a delivery step.
    Answer auditStockBill(qint64 inout)
    {
        return save({"2", "0", "0", QString::number(inout), "inoutid", "", "", "0", "0", "0", "1", "1", ""});
    }
    Answer unauditStockBill(qint64 inout)
    {
        return simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(inout), "1"});
    }
    // The steps of a delivery order that need no rows. The third string is again "2" with a set
    // list and "0" without; here that is a cancel, which brings its reason, against the other
    // kinds. The sign-in changes a row as well and has its own helper below.
    Answer deliveryStep(qint64 express, int kind, const QString &set = {})
    {
        return save({"4", QString::number(kind), set.isEmpty() ? "0" : "2", QString::number(express), "expressid", "",
                     set, "0", "0", "0", "1", "1", ""});
    }
    // The sign-in of a delivery order: its first row sends back `back` units.
    Answer signIn(qint64 express, int back)
    {
        // deliver() makes delivery orders of one row, so the lowest row id is that row. The row is
        // sent as an update even when nothing comes back: factqty=0 states that the customer kept
        // all of it.
        const QString row =
            acc().scalar("select min(expressdetailid) from ex_expressdetail where expressid = ?", {express}).toString();
        return save({"4", "3", "2", QString::number(express), "expressid", "",
                     QStringLiteral("signmanid=%1,signtime='2026-06-06 10:00:00'").arg(signer), "0", "1", "0", "1", "1",
                     ""},
                    {}, {QStringLiteral("factqty=%1").arg(back), row, "0", QStringLiteral("expressdetailid=") + row});
    }
    Answer deliver(qint64 row, int qty)
    {
        // Goods and store are read from the order's row, so the delivery row agrees with what it
        // quotes. The pair referbilltype 5 and referbillid is the only tie between the two, and
        // the queries of the checks follow it back to the order. The quantity is passed on
        // unexamined: asking for more than is open is a case the engine has to answer.
        const RowPacket r =
            acc().query("select goodsid, storeid from ep_engineeringdetail where engineeringdetailid = ?", {row});
        return save({"4", "0", "1", "0", "expressid", "billtype,customerid,linkman",
                     QStringLiteral("0,%1,'张三'").arg(customer), "1", "0", "0", "1", "0", ""},
                    {"goodsid,storeid,qty,outinflag,referbilltype,referbillid",
                     QStringLiteral("%1,%2,%3,1,5,%4")
                         .arg(r.rows.value(0).value(0).toString(), r.rows.value(0).value(1).toString())
                         .arg(qty)
                         .arg(row),
                     "expressdetailid=0", QString(), "expressdetailid"});
    }

    // ------------------------------------------------------------------ the promises

    using Problems = QStringList;
    // Sums are taken as Decimal, and the checks compare them as the texts money() makes of them.
    // Figures from different queries are thereby compared in one form, without a tolerance.
    Decimal number(const QString &sql, const QVariantList &params = {})
    {
        return Decimal::fromVariant(acc().scalar(sql, params));
    }
    // The column name is put into the statement itself because a placeholder can stand only for a
    // value. Only names written in this code are passed; the id is bound.
    QVariant column(qint64 id, const char *name)
    {
        return acc().scalar(
            QStringLiteral("select %1 from ep_engineering where engineeringid = ?").arg(QString::fromLatin1(name)), {id});
    }
    // As the steps below use them: 0 entered, 1 confirmed, 2 in construction, 3 construction done,
    // 4 audit passed, 20 ended by a cancel. A cancelled order can also stand in another state with
    // its cancelid set, so the checks take the cancel from that column and not from here.
    int stateOf(qint64 id) { return column(id, "billstate").toInt(); }
    QString works(qint64) const
    {
        // A piece of SQL, not a result: it holds one placeholder, and a caller that builds it in
        // has to bind the order's id at that place among its own parameters. Cancelled work orders
        // (state 20) are left out, so their lines drop out of the receivable and the cost as soon
        // as they are cancelled.
        return QStringLiteral("select workdetailid from aa_workdetail where billtype = 2 and referbillid = ? and "
                              "billstate <> 20");
    }

    // Takes the state and the cancel separately, since an order can be cancelled and not yet
    // ended: its state alone would still ask for a stock bill. The bill is looked for whether
    // audited or not; its goods count as moved only in checkRowCounters, once audited.
    void checkStockBill(const Life &o, int state, bool cancelled, Problems &out)
    {
        const QString what = QStringLiteral("order %1").arg(o.id);
        const RowPacket bills =
            acc().query("select inoutid, billtype from st_inout where referbilltype = 26 and referbillid = ?", {o.id});
        // Only rows that are not delivered go through the construction's stock-out. For an order
        // of one row with delivery and one without, the bill has the second row alone; if all are
        // to be delivered, there is no bill and none is wanted.
        const RowPacket own = acc().query("select engineeringdetailid, goodsid, storeid, qty from ep_engineeringdetail "
                                          "where engineeringid = ? and coalesce(deliver, 0) = 0 and qty > 0 order by "
                                          "engineeringdetailid",
                                          {o.id});
        const bool wanted = state >= 2 && state != 20 && !cancelled && !own.rows.isEmpty();
        if (bills.rows.size() != (wanted ? 1 : 0)) {
            out << what + QStringLiteral(" in state %1 (cancelled %2): %3 generated stock bills")
                              .arg(state)
                              .arg(cancelled)
                              .arg(bills.rows.size());
            // With the wrong number of bills there is no single one whose rows could be compared,
            // and reading the first would fail when there is none.
            return;
        }
        if (!wanted)
            return;
        const qint64 inout = bills.rows.first().value(0).toLongLong();
        if (bills.rows.first().value(1).toInt() != 1)
            out << what + QStringLiteral(": its generated stock bill does not take goods out");
        // Both lists are sorted by the id of the order's row, which the generated row carries as
        // referbillid, and can therefore be compared as they stand. A text such as "12 3 1 4" is
        // row 12, goods 3, store 1, quantity 4; a missing, doubled or altered row makes the lists
        // differ.
        QStringList rows, expected;
        for (const auto &r : acc()
                                 .query("select referbillid, goodsid, storeid, qty from st_inoutdetail where inoutid = "
                                        "? order by referbillid",
                                        {inout})
                                 .rows)
            rows << QStringLiteral("%1 %2 %3 %4").arg(r[0].toString(), r[1].toString(), r[2].toString(), money(r[3]));
        for (const auto &r : own.rows)
            expected << QStringLiteral("%1 %2 %3 %4").arg(r[0].toString(), r[1].toString(), r[2].toString(), money(r[3]));
        if (rows != expected)
            out << what + QStringLiteral(": generated rows [%1], its rows without delivery [%2]")
                              .arg(rows.join(QStringLiteral("; ")), expected.join(QStringLiteral("; ")));
    }

    // The rows' counters, of every order (delivery rows may outlive nothing).
    void checkRowCounters(Problems &out)
    {
        // Works both counters out anew beside the stored ones, for all rows at once, since a
        // delivery step may reach a row through its quote alone. Take a delivered row with outqty
        // 2 and inqty 0: moved is 2. A sign-in with factqty 1 brings expressqty to 2 − 1 = 1,
        // while moved stays 2 until the return has come in and inqty is 1. Rows without bills give
        // 0 through coalesce.
        for (const auto &r :
             acc()
                 .query("select d.engineeringdetailid, d.outinqty, d.expressqty, coalesce((select sum(x.qty) from "
                        "st_inoutdetail x join st_inout h on h.inoutid = x.inoutid where h.billstate = 1 and "
                        "h.referbilltype = 26 and x.referbillid = d.engineeringdetailid), 0) + coalesce((select "
                        "sum(e.outqty - e.inqty) from ex_expressdetail e where e.referbilltype = 5 and e.referbillid = "
                        "d.engineeringdetailid), 0), coalesce((select sum(e.qty - case when eh.billtype = 0 then "
                        "coalesce(e.factqty, 0) else 0 end) from ex_expressdetail e join "
                        "ex_express eh on eh.expressid = e.expressid where eh.billstate <> 20 and "
                        "coalesce(eh.cancelid, 0) = 0 and "
                        "e.referbilltype = 5 and e.referbillid = d.engineeringdetailid), 0), d.qty, d.deliver from "
                        "ep_engineeringdetail d")
                 .rows) {
            // Compares the stored outinqty with what really went out. A generated bill that is not
            // audited yet adds nothing, so right after construction starts both sides are 0.
            if (money(r[1]) != money(r[3]))
                out << QStringLiteral("row %1: outinqty %2, moved %3").arg(r[0].toString(), money(r[1]), money(r[3]));
            if (money(r[2]) != money(r[4]))
                out << QStringLiteral("row %1: expressqty %2, delivery rows %3")
                           .arg(r[0].toString(), money(r[2]), money(r[4]));
            // Rows can be quoted by several delivery orders, and their sum may not pass the
            // ordered quantity. The recomputed sum is tested rather than the stored counter, so a
            // counter that is wrong in the same way cannot hide it.
            if (Decimal::fromVariant(r[4]) > Decimal::fromVariant(r[5]))
                out << QStringLiteral("row %1 of %2 delivered %3 times").arg(r[0].toString(), money(r[5]), money(r[4]));
            // Such a row leaves by the construction's stock bill; a delivery row on top would take
            // the same goods out twice.
            if (r[6].toInt() == 0 && !Decimal::fromVariant(r[4]).isZero())
                out << QStringLiteral("row %1 without delivery quoted by delivery rows").arg(r[0].toString());
        }
    }

    void checkGoodsOut(const Life &o, Problems &out)
    {
        // The journal lines of a work order's goods carry the order's id as bill and the goods
        // line's id as detail. Summing them makes the check independent of how often the order
        // went to and fro: out, back and out again with 3 pieces is −3 + 3 − 3 = −3.
        for (const auto &r :
             acc()
                 .query("select g.goodsdetailid, g.qty, g.outflag, g.outbuy, w.billstate, coalesce((select sum(j.qty) "
                        "from st_stockjournal j where j.family = 50 and j.kind = 2 and j.billid = w.referbillid and "
                        "j.detailid = g.goodsdetailid), 0) from aa_goodsdetail g join aa_workdetail w on "
                        "w.workdetailid = g.workdetailid where w.billtype = 2 and w.referbillid = ?",
                        {o.id})
                 .rows) {
            const QString what = QStringLiteral("order %1 line %2").arg(o.id).arg(r[0].toString());
            const bool marked = r[2].toInt() == 1;
            const Decimal net = Decimal::fromVariant(r[5]);
            // Four conditions together: construction is done, the goods are from a store and not
            // bought outside, the work order is not cancelled, and there is something to move.
            // Goods bought outside never touched a store, so a mark on their line would be wrong
            // even with construction done.
            const bool shouldLeave = o.goodsOut && r[3].toInt() == 0 && r[4].toInt() != 20 &&
                                     Decimal::fromVariant(r[1]).isPositive();
            if (marked != shouldLeave)
                out << what + QStringLiteral(": marked out %1, should be %2 (work order state %3)")
                                  .arg(marked)
                                  .arg(shouldLeave)
                                  .arg(r[4].toInt());
            // The mark and the journal are tested one against the other, and the mark against the
            // expectation above. A line of 3 marked out needs −3 in the journal, an unmarked one
            // 0; a mark without a movement and a movement without a mark are both reported.
            if (money(net.toVariant()) != (marked ? money((-Decimal::fromVariant(r[1])).toVariant()) : QStringLiteral("0")))
                out << what + QStringLiteral(": journal net %1, line qty %2, marked %3")
                                  .arg(money(net.toVariant()), money(r[1]))
                                  .arg(marked);
        }
    }

    void checkItems(const Life &o, int state, Problems &out)
    {
        const QString what = QStringLiteral("order %1 (state %2)").arg(o.id).arg(state);
        const RowPacket h = acc().query("select factamount, payamount, chargetypeid, customerid, billcode, "
                                        "providerinfoamountchargeflag, providerinfoamount, providerinfoid from "
                                        "ep_engineering where engineeringid = ?",
                                        {o.id});
        const auto &r = h.rows.first();
        // A line with chargeflag 0 is the customer's; the others stay out of his receivable.
        // Services count with newamount and goods with goodsamount, and the two queries each bind
        // the order's id for the nested work-order query.
        const Decimal customerLines =
            number(QStringLiteral("select coalesce(sum(newamount), 0) from aa_servicedetail where chargeflag = 0 and "
                                  "workdetailid in (") +
                       works(o.id) + QLatin1Char(')'),
                   {o.id}) +
            number(QStringLiteral("select coalesce(sum(goodsamount), 0) from aa_goodsdetail where chargeflag = 0 and "
                                  "workdetailid in (") +
                       works(o.id) + QLatin1Char(')'),
                   {o.id});
        const RowPacket sums = acc().query("select coalesce(sum(customerpayamount), 0), coalesce(sum(customerotheramount), "
                                           "0), coalesce(sum(customerdiscamount), 0) from ep_engineeringsettlement "
                                           "where engineeringid = ?",
                                           {o.id});
        const Decimal recordsPaid = Decimal::fromVariant(sums.rows.first()[0]);
        // A prepayment typed in with an order still in entry is only a figure in its header. It
        // becomes money paid with the confirmation, and ceases to be when that is taken back.
        const Decimal paid = recordsPaid + (state == 0 ? Decimal() : Decimal::fromVariant(r[1]));
        Decimal total = Decimal::fromVariant(r[0]) + customerLines + Decimal::fromVariant(sums.rows.first()[1]) -
                        Decimal::fromVariant(sums.rows.first()[2]);
        // An item with nothing owed and nothing paid is not expected, so a confirmed order can
        // rightly have none.
        bool exists = state != 0 && !(total.isZero() && paid.isZero());
        // The cancel drops what was still owed: of 1165 with 150 paid, an item of 150 paid 150
        // remains, open by nothing. If nothing was paid, the item has to be gone altogether.
        if (state == 20)
            total = paid, exists = paid.isPositive();
        const RowPacket items = acc().query(
            "select totalamount, payamount, companyid from ac_counteract where chargetype = 13 and referbillid = ?",
            {o.id});
        // The count is tested first, so the figures below are read only when exactly one item is
        // there. Its company is compared as well: an item of the right amount on another partner
        // would leave two balances wrong.
        if (items.rows.size() != (exists ? 1 : 0))
            out << what + QStringLiteral(": %1 receivables").arg(items.rows.size());
        else if (exists && (money(items.rows.first()[0]) != money(total.toVariant()) ||
                            money(items.rows.first()[1]) != money(paid.toVariant()) ||
                            items.rows.first()[2].toLongLong() != r[3].toLongLong()))
            out << what + QStringLiteral(": receivable of %1 paid %2, its rows make %3 paid %4")
                              .arg(money(items.rows.first()[0]), money(items.rows.first()[1]), money(total.toVariant()),
                                   money(paid.toVariant()));
        // The money: the prepayment on its method while confirmed, each record on its own.
        const Decimal prepaidBooked = number("select coalesce(sum(amount), 0) from ac_accountjournal where family = 7 "
                                             "and kind = 0 and billid = ?",
                                             {o.id});
        // The booking is expected in each state but 0, the ended one included: a cancel gives no
        // money back. The header's payamount is the measure, and an order without a prepayment
        // expects 0.
        if (money(prepaidBooked.toVariant()) != (state == 0 ? QStringLiteral("0") : money(r[1])))
            out << what + QStringLiteral(": prepayment %1 booked %2").arg(money(r[1]), money(prepaidBooked.toVariant()));
        // Taken record by record and not as a sum, so that two periods whose bookings were
        // exchanged do not cancel each other out. A record with payment 0 passes with a booking of
        // 0 or none.
        for (const auto &rec : acc()
                                   .query("select s.engineeringsettlementid, s.customerpayamount, coalesce((select "
                                          "sum(j.amount) from ac_accountjournal j where j.family = 50 and j.kind = 13 "
                                          "and j.billid = s.engineeringsettlementid), 0) from ep_engineeringsettlement "
                                          "s where s.engineeringid = ?",
                                          {o.id})
                                   .rows)
            if (money(rec[1]) != money(rec[2]))
                out << what + QStringLiteral(": record %1 paid %2, booked %3")
                                  .arg(rec[0].toString(), money(rec[1]), money(rec[2]));
        // The information fee.
        const bool info = r[5].toInt() != 0 && !Decimal::fromVariant(r[6]).isZero();
        // The dice may settle a fee of 0: the flag is then set, but there is nothing to owe, so no
        // payable is expected. Otherwise the amount and the party must be those in the order's
        // header at this moment.
        const RowPacket fees = acc().query(
            "select totalamount, companyid from ac_counteract where chargetype = 37 and referbillid = ?", {o.id});
        if (fees.rows.size() != (info ? 1 : 0))
            out << what + QStringLiteral(": %1 information-fee payables, settled %2").arg(fees.rows.size()).arg(info);
        else if (info && (money(fees.rows.first()[0]) != money(r[6]) || fees.rows.first()[1].toLongLong() != r[7].toLongLong()))
            out << what + QStringLiteral(": information fee %1 on %2, the order %3 on %4")
                              .arg(money(fees.rows.first()[0]), fees.rows.first()[1].toString(), money(r[6]),
                                   r[7].toString());
    }

    // Compares the sums stored in the header with the rows and settlement records they stand for,
    // then the cost and margin columns of the reports with the stock journal. The expected figures
    // are worked out from other tables than the stored ones wherever such exist.
    void checkTotals(const Life &o, int state, Problems &out)
    {
        const QString what = QStringLiteral("order %1 (state %2)").arg(o.id).arg(state);
        const RowPacket h = acc().query(
            "select discamount, factamount, totalamount, customerpayamount, pastsettlementamount, customerotheramount, "
            "customerdiscamount, customerchargeflag, othercostamount, providerinfoamount, customertotalamount from "
            "ep_engineering where engineeringid = ?",
            {o.id});
        const auto &r = h.rows.first();
        // Rounded to cents row by row before summing, tax included; rounding only the sum could
        // differ by a cent once rows have fractions of one. A row of 3 at 50 gives 3 × 50 × 1.13 =
        // 169.50.
        const RowPacket rows =
            acc().query("select coalesce(sum(round(qty * newprice * (1 + taxrate), 2)), 0), coalesce(sum(discamount), "
                        "0) from ep_engineeringdetail where engineeringid = ?",
                        {o.id});
        const Decimal goodsAmount = Decimal::fromVariant(rows.rows.first()[0]),
                      discount = Decimal::fromVariant(rows.rows.first()[1]);
        // Captures the list of problems and the order's name, so each comparison below is one
        // line. The text shows the stored figure first and the worked-out one second.
        auto expect = [&](const char *name, const QVariant &stored, const Decimal &wanted) {
            if (money(stored) != money(wanted.toVariant()))
                out << what + QStringLiteral(": %1 %2, its rows make %3")
                                  .arg(QString::fromLatin1(name), money(stored), money(wanted.toVariant()));
        };
        expect("discamount", r[0], discount);
        expect("factamount", r[1], goodsAmount - discount);
        expect("totalamount", r[2], goodsAmount - discount);
        const RowPacket sums = acc().query("select count(*), coalesce(sum(customerpayamount), 0), "
                                           "coalesce(sum(customerotheramount), 0), coalesce(sum(customerdiscamount), 0) "
                                           "from ep_engineeringsettlement where engineeringid = ?",
                                           {o.id});
        const auto &s = sums.rows.first();
        expect("customerpayamount", r[3], Decimal::fromVariant(s[1]));
        // The same sum as in the line before: these two columns are raised together by a
        // settlement and have to fall together when it is undone.
        expect("pastsettlementamount", r[4], Decimal::fromVariant(s[1]));
        expect("customerotheramount", r[5], Decimal::fromVariant(s[2]));
        expect("customerdiscamount", r[6], Decimal::fromVariant(s[3]));
        // Tested both ways: the flag without a record and a record without the flag. Undoing one
        // of two periods has to leave it set, undoing the last has to clear it.
        if ((r[7].toInt() != 0) != (s[0].toInt() > 0))
            out << what + QStringLiteral(": settlement flag %1 with %2 records").arg(r[7].toInt()).arg(s[0].toInt());
        // The goods cost and margin the reports show: what the journal moved out for the
        // order (its construction stock-out, its delivery rows, its live work orders'
        // goods) and the goods bought outside.
        const Decimal moved =
            -number("select coalesce(sum(j.amount), 0) from st_stockjournal j join st_inout h on h.inoutid = j.billid "
                    "where j.family = 2 and j.kind = 0 and h.referbilltype = 26 and h.referbillid = ?",
                    {o.id}) -
            number("select coalesce(sum(j.amount), 0) from st_stockjournal j join st_inout h on h.inoutid = j.billid "
                   "join st_inoutdetail x on x.inoutdetailid = j.detailid join ex_expressdetail e on "
                   "e.expressdetailid = x.referbillid join ep_engineeringdetail d on d.engineeringdetailid = "
                   "e.referbillid where j.family = 2 and j.kind = 0 and h.referbilltype in (4, 24) and "
                   "e.referbilltype = 5 and d.engineeringid = ?",
                   {o.id}) -
            number(QStringLiteral("select coalesce(sum(j.amount), 0) from st_stockjournal j join aa_goodsdetail g on "
                                  "g.goodsdetailid = j.detailid where j.family = 50 and j.kind = 2 and j.billid = ? "
                                  "and g.workdetailid in (") +
                       works(o.id) + QLatin1Char(')'),
                   {o.id, o.id});
        // Goods bought outside have no journal line, so their cost comes from the line itself,
        // quantity times cost price: 2 at 30 add 60. The dice may put a cost price on a line from
        // the store too; the query passes it over, since such a line's cost is already in the
        // journal.
        Decimal bought;
        for (const auto &g : acc()
                                 .query(QStringLiteral("select qty, costprice from aa_goodsdetail where outbuy = 1 and "
                                                       "workdetailid in (") +
                                            works(o.id) + QLatin1Char(')'),
                                        {o.id})
                                 .rows)
            bought += Decimal::fromVariant(g[0]).times(Decimal::fromVariant(g[1]));
        // The builder returns the SQL of a source to select from, so the test reads the columns
        // from the query the reports use instead of from a copy. Journal amounts are negative for
        // goods going out, hence the minus signs above: 2 at 400 are −800 in the journal and 800
        // of cost, and a return lowers it again.
        const RowPacket report = acc().query(QStringLiteral("select a.ep_goodscost, a.ep_profit from ") +
                                                 queries::engineeringOrders() +
                                                 QStringLiteral(" a where a.engineeringid = ?"),
                                             {o.id});
        const Decimal cost = moved + bought;
        expect("ep_goodscost", report.rows.first()[0], cost);
        // What the customer is charged less the goods, the extra cost and the information fee.
        // With 1165 charged, 860 of goods, 20 extra and a fee of 30, 255 remains. The fee counts
        // here by its amount, whether or not it has been settled.
        expect("ep_profit", report.rows.first()[1],
               Decimal::fromVariant(r[10]) - cost - Decimal::fromVariant(r[8]) - Decimal::fromVariant(r[9]));
    }

    void checkCommissions(const Life &o, bool cancelled, Problems &out)
    {
        // Only the presence of automatic lines is judged. None at all is accepted in each state,
        // since this check does not claim that an order must earn a commission; it says when one
        // must not be there.
        const qint64 lines = count("select count(*) from aa_dispatchdetail where billtype = 0 and autoflag = 1 and "
                                   "referbilltype = 3 and referbillid = ?",
                                   {o.id});
        if (lines > 0 && !o.audited)
            out << QStringLiteral("order %1: %2 automatic commission lines, construction never done").arg(o.id).arg(lines);
        if (lines > 0 && cancelled)
            out << QStringLiteral("order %1: %2 automatic commission lines of a cancelled order").arg(o.id).arg(lines);
    }

    // The counterpart of the checks above for an order that no longer exists: its id may still
    // stand in other tables. Each statement takes that id once and counts what is left.
    void checkGone(const Life &o, Problems &out)
    {
        const struct {
            const char *left, *sql;
        } traces[] = {
            {"rows", "select count(*) from ep_engineeringdetail where engineeringid = ?"},
            {"settlement records", "select count(*) from ep_engineeringsettlement where engineeringid = ?"},
            {"work orders", "select count(*) from aa_workdetail where billtype = 2 and referbillid = ?"},
            {"commission lines", "select count(*) from aa_dispatchdetail where referbilltype = 3 and referbillid = ?"},
            {"items", "select count(*) from ac_counteract where chargetype in (13, 37) and referbillid = ?"},
            {"prepayment lines", "select count(*) from ac_accountjournal where family = 7 and kind = 0 and billid = ?"},
            {"stock bills", "select count(*) from st_inout where referbilltype = 26 and referbillid = ?"},
            {"goods out", "select count(*) from (select detailid from st_stockjournal where family = 50 and kind = 2 "
                          "and billid = ? group by detailid having sum(qty) <> 0) x"},
        };
        // The goods trace above counts lines with a net movement and not journal lines, because a
        // movement and its reversal may both remain in the journal. The other traces must find no
        // row at all.
        for (const auto &t : traces)
            if (const qint64 n = count(QString::fromLatin1(t.sql), {o.id}); n > 0)
                out << QStringLiteral("deleted order %1: %2 %3 left").arg(o.id).arg(n).arg(QString::fromLatin1(t.left));
    }

    // Finds children whose parent is gone. checkGone reaches a table only by the order's id; a
    // booking hangs on its settlement record and is out of its reach once that record is deleted.
    // These queries start from the child instead and therefore need no id, which also means they
    // cover the whole account set.
    void checkOrphans(Problems &out)
    {
        const struct {
            const char *left, *sql;
        } orphans[] = {
            {"record bookings", "select count(*) from ac_accountjournal j where j.family = 50 and j.kind = 13 and not "
                                "exists (select 1 from ep_engineeringsettlement s where s.engineeringsettlementid = "
                                "j.billid)"},
            {"delivery rows", "select count(*) from ex_expressdetail e where e.referbilltype = 5 and not exists (select "
                              "1 from ep_engineeringdetail d where d.engineeringdetailid = e.referbillid)"},
            {"goods lines", "select count(*) from aa_goodsdetail s where not exists (select 1 from aa_workdetail w "
                            "where w.workdetailid = s.workdetailid)"},
        };
        for (const auto &o : orphans)
            if (const qint64 n = count(QString::fromLatin1(o.sql)); n > 0)
                out << QStringLiteral("%1 %2 of nothing").arg(n).arg(QString::fromLatin1(o.left));
    }

    // The account set's promises, and those of the order the step touched (every order's
    // when `every`: a step touches one order, whose promises read its own rows).
    Problems checkAll(bool every = true)
    {
        // The account-wide checks run at each call, the per-order ones only for the order just
        // touched unless `every` is set. After a refused new order `touched` is −1, which no index
        // equals, so that step gets the account-wide checks alone.
        Problems out = livestest::storeProblems(acc()) + stock::check(acc()) + openitems::check(acc());
        checkRowCounters(out);
        checkOrphans(out);
        for (qsizetype i = 0; i < lives.size(); ++i) {
            const Life &o = lives[i];
            if (!every && i != touched)
                continue;
            // Has to come before the state is read: the row of a deleted order is gone, and the
            // checks below read its header as if it were there.
            if (o.deleted) {
                checkGone(o, out);
                continue;
            }
            const int state = stateOf(o.id);
            // Taken from the cancel reason and not from state 20, because between the cancel and
            // its passing an order is cancelled in an earlier state.
            const bool cancelled = column(o.id, "cancelid").toLongLong() > 0;
            checkStockBill(o, state, cancelled, out);
            checkGoodsOut(o, out);
            checkItems(o, state, out);
            checkTotals(o, state, out);
            checkCommissions(o, cancelled, out);
        }
        return out;
    }

    // ------------------------------------------------------------------ the steps

    QString outcome(const Answer &a)
    {
        // The wording is relied upon: the run counts a step as done when its text ends with ":
        // done", so a step that puts something after the outcome would be tallied as refused.
        return a.status == S_OK_ ? QStringLiteral("done") : QStringLiteral("refused: ") + a.result.value(0);
    }
    // The ids are read out completely before anything is done with them. The loops over them
    // change or delete the very rows the query looked at.
    QList<qint64> idsOf(const QString &sql, const QVariantList &params = {})
    {
        QList<qint64> out;
        for (const auto &r : acc().query(sql, params).rows)
            out << r[0].toLongLong();
        return out;
    }

    // Whether the refusal of an order's deletion is the one of a cancelled order holding its
    // customer's money (a prepayment booked, or a settlement period's cash), and such it is.
    bool keepsMoney(const Life &o, const Answer &a)
    {
        // A refused deletion alone proves nothing. The order must be ended by a cancel and money
        // must really be booked for it, either its prepayment or a payment of one of its periods,
        // before the refusal counts as the right one.
        const bool holds =
            stateOf(o.id) == 20 &&
            count("select count(*) from ac_accountjournal where (family = 7 and kind = 0 and billid = ?) or (family = "
                  "50 and kind = 13 and billid in (select engineeringsettlementid from ep_engineeringsettlement where "
                  "engineeringid = ?))",
                  {o.id, o.id}) > 0;
        // The message is compared in full with the order's own bill code, so a refusal for another
        // reason, or one that names another order, does not mark the order as kept.
        return holds && a.result.value(0) ==
                            QStringLiteral("工程单【%1】已收款，不能删除！").arg(column(o.id, "billcode").toString());
    }

    // One step; the text names it for the failure report and the tally (its first two words).
    QString play(Dice &dice)
    {
        // All choices come from the one Dice, and each roll shifts those after it. A roll added,
        // removed or moved anywhere in here turns a given seed into another life, and a failure
        // noted by its seed can then no longer be replayed.
        QList<int> alive;
        for (int i = 0; i < lives.size(); ++i)
            if (!lives[i].deleted && !lives[i].kept)
                alive << i;
        // Keeps at least three orders to work on, so the life does not dry up when orders are
        // deleted. Kept orders do not count, as no step is tried on them. With enough orders a new
        // one still comes at 8 in 100.
        if (alive.size() < 3 || dice.chance(8)) {
            QList<Row> rows;
            for (int i = 0, n = 1 + dice.below(2); i < n; ++i) {
                const int g = dice.below(2);
                const int qty = 1 + dice.below(4), price = g == 0 ? 500 : 50;
                // Discounts run from 0 to 40 and are rolled without regard to the price. One pipe
                // at 50 makes 56.50 with tax, less 40 only 16.50.
                rows << Row{g, qty, price, dice.chance(30) ? 10 * dice.below(5) : 0, dice.chance(30)};
            }
            // 100 to 300, again regardless of what the order is worth: a prepayment of 300 on an
            // order of 16.50 can come up, and the checks hold for whatever the engine accepts.
            const int prepaid = dice.chance(40) ? 100 * (1 + dice.below(3)) : 0;
            const Answer a = enter(rows, prepaid, dice.pick(methods), dice.below(2));
            // Cleared before the answer is looked at, so a refusal does not leave the order of an
            // earlier step marked as touched.
            touched = -1;
            if (a.status == S_OK_) {
                // The third string of the answer is the id of the new order. Orders are only
                // appended and a deleted one stays in its place, which is why an index such as
                // `touched` keeps its meaning.
                lives.append(Life{a.result.value(2).toLongLong()});
                touched = lives.size() - 1;
            }
            return QStringLiteral("new order (%1 rows, prepaid %2): %3").arg(rows.size()).arg(prepaid).arg(outcome(a));
        }
        touched = alive[dice.below(int(alive.size()))];
        // A reference, because the steps below change the flags in place. It stays valid: the only
        // append to the list is in the branch above, which has returned.
        Life &o = lives[touched];
        const int state = stateOf(o.id);
        const QString on = QStringLiteral("%1 (state %2)").arg(o.id).arg(state);
        // Sends the action and carries its effect over to the flags, but only when it was
        // accepted. The one refusal that changes something is the deletion of a cancelled order
        // that holds money; from then on the order is out of the draw.
        auto orderStep = [&](const char *name, int action, const QString &set = QString()) {
            const Answer a = step(o.id, action, set);
            if (a.status == S_OK_) {
                if (action == 3)
                    o.goodsOut = o.audited = true;
                if (action == 10)
                    o.goodsOut = false;
                if (action == 100)
                    o.audited = false;
                if (action == 13)
                    o.deleted = true;
            } else if (action == 13 && keepsMoney(o, a)) {
                o.kept = true;
            }
            return QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(name), on, outcome(a));
        };
        // Half the steps take the order on from where it stands.
        int choice = dice.below(31);
        // The blind roll above stays in force in the other half of the steps, whatever the state:
        // that is how steps out of place, such as an audit of an order in entry, are tried at all.
        // It is rolled even when it is replaced here.
        if (dice.chance(50)) {
            // Repeated numbers are weights. In entry, {0, 0, 2} confirms twice as often as it
            // deletes; in construction the cancel, 19, is one entry of 29, so that orders live
            // long enough to gather work orders, periods and deliveries. A state outside the list,
            // which is an order ended by a cancel, gets the deletion.
            const QList<int> next = state == 0   ? QList<int>{0, 0, 2}
                                    : state == 1 ? QList<int>{3, 3, 1}
                                    : state == 2
                                        ? QList<int>{4,  4,  4,  5,  5,  6,  7,  8,  8,  10, 11, 11, 12, 13, 13,
                                                     20, 20, 22, 22, 22, 23, 23, 24, 25, 26, 27, 29, 29, 19}
                                    : state == 3 ? QList<int>{14, 14, 15, 19}
                                    : state == 4 ? QList<int>{16}
                                                 : QList<int>{17};
            choice = dice.pick(next);
        }
        switch (choice) {
        case 0:
            return QStringLiteral("confirm %1: %2").arg(on, outcome(confirm(o.id)));
        case 1:
            return QStringLiteral("take back %1: %2").arg(on, outcome(noPassDel(o.id, 0)));
        // Goes past the orderStep helper, since entered orders are deleted by another method, and
        // therefore sets the flag itself.
        case 2: {
            const Answer a = noPassDel(o.id, 1);
            if (a.status == S_OK_)
                o.deleted = true;
            return QStringLiteral("delete entered %1: %2").arg(on, outcome(a));
        }
        case 3:
            return orderStep("to construction", 6);
        case 4: {
            // A work order: a technician, a service line and a goods line from the store or
            // bought outside, for the customer or not.
            const int g = dice.below(2);
            // The values follow the goods columns named in the request below: store, goods,
            // chargeflag, quantity 1 to 3, price, tax rate 0, outbuy, cost price. A quarter of the
            // lines are bought outside. The cost price is rolled apart from that, so a line from
            // the store may carry one and a bought one may have none.
            const QString line = QStringLiteral("%1,%2,%3,%4,%5,0,%6,%7")
                                     .arg(store)
                                     .arg(goods[g])
                                     .arg(dice.below(2))
                                     .arg(1 + dice.below(3))
                                     .arg(g == 0 ? 550 : 60)
                                     .arg(dice.chance(25) ? 1 : 0)
                                     .arg(dice.chance(50) ? "30" : "0");
            // Fifteen strings in three groups of five, one each for technician, service and goods,
            // matching the counts 1, 1, 1. The service's chargeflag is rolled too, so some work
            // orders charge the customer nothing, and its newamount is 20, 30 or 40 against an old
            // amount of 40.
            const Answer a = dispatch(
                {"2", "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                 QStringLiteral("'2026-06-05 10:00:00',1,null,2,%1").arg(o.id), "3", "1", "0"},
                {"1", "1", "1"},
                {"technicianid", QString::number(technician), "", "", "", "serviceid,chargeflag,oldamount,disc,newamount",
                 QStringLiteral("%1,%2,40,1,%3").arg(service).arg(dice.below(2)).arg(20 + 10 * dice.below(3)), "", "", "",
                 "storeid,goodsid,chargeflag,qty,newprice,taxrate,outbuy,costprice", line, "", "", ""});
            return QStringLiteral("work order of %1 (%2): %3").arg(on, line, outcome(a));
        }
        case 5:
        case 6:
        case 7: {
            // Complete (2), cancel (3) or reopen (4) one of its work orders.
            const QList<qint64> w = idsOf("select workdetailid from aa_workdetail where billtype = 2 and referbillid = ? "
                                          "order by workdetailid",
                                          {o.id});
            if (w.isEmpty())
                return QStringLiteral("no work order of ") + on;
            // Picked from all work orders, cancelled and completed ones included, so completing
            // twice or reopening one that is open are among the steps tried.
            const qint64 work = dice.pick(w);
            // 5, 6 and 7 become 2, 3 and 4, the method's own action codes. The case numbers and
            // the codes are tied by this subtraction; moving the cases means changing it.
            const int action = choice - 3;
            const QString set = action == 2   ? QStringLiteral("enddate='2026-06-05 12:00:00'")
                                : action == 3 ? QStringLiteral("cancelid=%1,uncomment='重派'").arg(cancelReason)
                                              : QString();
            const Answer a = dispatch({"2", set.isEmpty() ? "0" : "2", QString::number(work), "", set, "0", "1",
                                       QString::number(action)});
            return QStringLiteral("work order %1 of %2 %3: %4")
                .arg(work)
                .arg(on, action == 2 ? "completed" : action == 3 ? "cancelled" : "reopened", outcome(a));
        }
        case 8:
        case 9: {
            const int other = dice.chance(30) ? 10 * dice.below(4) : 0, discount = dice.chance(30) ? 5 * dice.below(4) : 0;
            // One time in five the customer pays 5000. The largest contract possible here is two
            // rows of 4 at 500, 2 × 2260 = 4520, so this goes beyond it unless work orders or
            // charges add enough; otherwise he pays 0 to 550.
            const int paid = dice.chance(20) ? 5000 : 50 * dice.below(12);
            const Answer a = settle(o.id, other, paid, discount, dice.pick(methods));
            return QStringLiteral("settlement period of %1 (other %2, paid %3, discount %4): %5")
                .arg(on)
                .arg(other)
                .arg(paid)
                .arg(discount)
                .arg(outcome(a));
        }
        case 10: {
            // Any record may be undone, not only the newest, so the running totals have to be
            // right after a gap in the middle too.
            const QList<qint64> records = idsOf(
                "select engineeringsettlementid from ep_engineeringsettlement where engineeringid = ? order by 1", {o.id});
            if (records.isEmpty())
                return QStringLiteral("no settlement record of ") + on;
            // The record's id is what goes into the step, not the order's; `on` only names the
            // order in the text.
            const qint64 record = dice.pick(records);
            return QStringLiteral("settlement undone, record %1 of %2: %3").arg(record).arg(on, outcome(step(record, 8)));
        }
        case 11:
            // Half the time an order without a party is given one. After that a settled fee is
            // undone and an open one settled with 0 to 40, whether or not a party was ever named.
            // The roll stands before the query, so it is spent on every pass and does not depend
            // on the data.
            if (dice.chance(50) && column(o.id, "providerinfoid").toLongLong() <= 0)
                return orderStep("information-fee party", 0, QStringLiteral("providerinfoid=%1").arg(infoParty));
            if (column(o.id, "providerinfoamountchargeflag").toInt() != 0)
                return orderStep("information fee undone", 9);
            return orderStep("information fee", 7,
                             QStringLiteral("providerinfoamount=%1,providerinfochargedate='2026-06-07'")
                                 .arg(10 * dice.below(5)));
        case 12:
            return orderStep("extra cost", 4, QStringLiteral("othercostamount=%1").arg(5 * dice.below(6)));
        // Two labels for one step: in the blind roll of 31 a doubled case comes up twice as often.
        // The same holds for the settlement period (8 and 9) and the deletion (17 and 18).
        case 13:
        case 21: {
            // The stock keeper audits or un-audits one of the order's generated stock bills
            // (its construction stock-out, or one of its delivery orders').
            const QList<qint64> bills = idsOf(
                "select inoutid from st_inout where (referbilltype = 26 and referbillid = ?) or (referbilltype in (4, "
                "24) and referbillid in (select e.expressid from ex_expressdetail e join ep_engineeringdetail d on "
                "d.engineeringdetailid = e.referbillid where e.referbilltype = 5 and d.engineeringid = ?)) order by 1",
                {o.id, o.id});
            if (bills.isEmpty())
                return QStringLiteral("no stock bill of ") + on;
            const qint64 bill = dice.pick(bills);
            // The bill's present state decides the direction, so this step moves stock to and fro
            // instead of being refused half the time for asking what is already so.
            const bool audited = count("select billstate from st_inout where inoutid = ?", {bill}) == 1;
            return QStringLiteral("%1 stock bill %2 of %3: %4")
                .arg(audited ? "un-audit" : "audit")
                .arg(bill)
                .arg(on, outcome(audited ? unauditStockBill(bill) : auditStockBill(bill)));
        }
        case 14:
            return orderStep("back to construction", 10);
        case 15:
            return orderStep("audit passed", 11);
        case 16:
            return orderStep("audit undone", 12);
        case 17:
        case 18:
            return orderStep("delete", 13);
        // The only step besides construction done and back that changes what later checks expect
        // of commissions: once it is accepted, one automatic line left behind is a broken promise.
        case 19:
            return orderStep("cancel", 100, QStringLiteral("cancelid=%1,uncomment='不做了'").arg(cancelReason));
        case 20:
            // Construction is done once every row to be delivered is quoted in full: now and
            // then a delivery order takes the rest of each such row first.
            if (dice.chance(50))
                for (const auto &r :
                     acc()
                         .query("select engineeringdetailid, qty - expressqty from ep_engineeringdetail "
                                "where engineeringid = ? and deliver = 1 and qty > expressqty order by 1",
                                {o.id})
                         .rows)
                    deliver(r.value(0).toLongLong(), int(Decimal::fromVariant(r.value(1)).toDouble()));
            // Tried whether or not the deliveries above were made. A row of 3 with 1 quoted gets a
            // delivery of 2 first; the answers of these deliveries are not looked at, because if
            // one was refused this step shows it by its own outcome and the row counters by
            // theirs.
            return orderStep("construction done", 3);
        case 22: {
            // A delivery order of one unit of a row to be delivered.
            const QList<qint64> rows = idsOf("select engineeringdetailid from ep_engineeringdetail where engineeringid "
                                             "= ? and deliver = 1 order by 1",
                                             {o.id});
            if (rows.isEmpty())
                return QStringLiteral("no row to deliver of ") + on;
            const qint64 row = dice.pick(rows);
            // One or two units, without looking at what is still open: 2 units of a row of 1 can
            // be asked for. The counters' check then requires that no more than the row's quantity
            // ends up quoted.
            const Answer a = deliver(row, 1 + dice.below(2));
            return QStringLiteral("delivery order of row %1 of %2: %3").arg(row).arg(on, outcome(a));
        }
        case 23:
        case 24:
        case 25:
        case 26:
        case 27:
        case 28:
        case 29:
        case 30: {
            // A step of one of its delivery orders: dispatch done (1), back (12), delete (10).
            const QList<qint64> orders = idsOf("select distinct e.expressid from ex_expressdetail e join "
                                               "ep_engineeringdetail d on d.engineeringdetailid = e.referbillid where "
                                               "e.referbilltype = 5 and d.engineeringid = ? order by 1",
                                               {o.id});
            if (orders.isEmpty())
                return QStringLiteral("no delivery order of ") + on;
            // Drawn from all delivery orders that quote the order, in whatever state they are, so
            // each step also meets delivery orders it does not fit.
            const qint64 express = dice.pick(orders);
            // ... or (26 to 30) cancel with a reason (2), pass (9), un-audit (13), sign in with
            // a unit or none sent back (3), the sign-in undone (4).
            static const int kinds[] = {1, 12, 10, 2, 9, 13, 3, 4};
            // Runs parallel to the codes above, position by position, and the cases 23 to 30 are
            // those positions: 27 is position 4, code 9, "passed". The three have to be changed
            // together, or the texts and the tally name other steps than those played.
            static const char *names[] = {"dispatched", "back",       "deleted",   "cancelled",
                                          "passed",     "un-audited", "signed in", "sign-in undone"};
            const int k = choice - 23;
            const int kind = kinds[k];
            // The sign-in takes a signer, a time and a changed row, so it leaves by its own
            // helper. With 0 or 1 unit sent back both endings of a delivery occur; a delivery of
            // one unit can come back whole.
            if (kind == 3) {
                const int back = dice.below(2);
                return QStringLiteral("delivery signed in %1 of %2, %3 sent back: %4")
                    .arg(express)
                    .arg(on)
                    .arg(back)
                    .arg(outcome(signIn(express, back)));
            }
            return QStringLiteral("delivery %1 %2 of %3: %4")
                .arg(names[k])
                .arg(express)
                .arg(on, outcome(deliveryStep(express, kind,
                                              kind == 2 ? QStringLiteral("cancelid=%1,uncomment='x'").arg(cancelReason)
                                                        : QString())));
        }
        }
        // Each case returns by itself, so this is reached only for a choice that has no case.
        return QStringLiteral("nothing for ") + on;
    }

    // Takes back everything that can be: the answer names what stays, and why.
    QStringList undoEverything()
    {
        QStringList stays;
        // Delivery orders first: their stock bills un-audited, back to dispatch, deleted.
        // A finished one is un-audited and a cancelled one passed first, a sign-in undone
        // once the return it brought in is un-audited.
        for (qint64 express :
             idsOf("select distinct e.expressid from ex_expressdetail e where e.referbilltype = 5 order by 1")) {
            // Each stage asks the database anew where the delivery order stands, since the stage
            // before may have moved it. The answers of passing, un-auditing and sending back are
            // not looked at: if one of them failed, the deletion at the end is refused and
            // reported with its reason.
            if (count("select billstate from ex_express where expressid = ?", {express}) == 1 &&
                count("select coalesce(cancelid, 0) from ex_express where expressid = ?", {express}) > 0)
                deliveryStep(express, 9);
            if (count("select billstate from ex_express where expressid = ?", {express}) == 2)
                deliveryStep(express, 13);
            // Bills of type 24 are the returns, type 4 the bills the goods went out by. They are
            // taken back in the reverse of the order they arose: first the return, then the
            // sign-in that made it, then the bill that took the goods out.
            for (qint64 bill : idsOf("select inoutid from st_inout where referbilltype = 24 and referbillid = ? and "
                                     "billstate = 1",
                                     {express}))
                if (const Answer a = unauditStockBill(bill); a.status != S_OK_)
                    stays << QStringLiteral("stock bill %1 of delivery %2: %3")
                                 .arg(bill)
                                 .arg(express)
                                 .arg(a.result.value(0));
            if (count("select coalesce(signflag, 0) from ex_express where expressid = ?", {express}) != 0)
                if (const Answer a = deliveryStep(express, 4); a.status != S_OK_)
                    stays << QStringLiteral("sign-in of delivery %1: %2").arg(express).arg(a.result.value(0));
            for (qint64 bill : idsOf("select inoutid from st_inout where referbilltype = 4 and referbillid = ? and "
                                     "billstate = 1",
                                     {express}))
                if (const Answer a = unauditStockBill(bill); a.status != S_OK_)
                    stays << QStringLiteral("stock bill %1 of delivery %2: %3")
                                 .arg(bill)
                                 .arg(express)
                                 .arg(a.result.value(0));
            if (count("select billstate from ex_express where expressid = ?", {express}) == 1)
                deliveryStep(express, 12);
            // The last stage and the one that tells: nothing may stand in the way of the deletion
            // now. It also takes the quotes off the orders' rows before the orders themselves are
            // unwound.
            if (const Answer a = deliveryStep(express, 10); a.status != S_OK_)
                stays << QStringLiteral("delivery %1: %2").arg(express).arg(a.result.value(0));
        }
        // By reference, because the final checkAll goes by the flags set here.
        for (Life &o : lives) {
            if (o.deleted)
                continue;
            if (o.kept) {
                // Its money stays: the deletion is refused again, for the same reason.
                if (const Answer a = step(o.id, 13); a.status == S_OK_ || !keepsMoney(o, a))
                    stays << QStringLiteral("kept order %1: %2").arg(o.id).arg(outcome(a));
                continue;
            }
            // A lambda and not a stored number: each of the steps below may change the state, and
            // the next condition has to see the new one. An order that has passed audit falls
            // through 4, 3 and 2 in a single pass.
            auto s = [&] { return stateOf(o.id); };
            if (s() == 4)
                step(o.id, 12);
            // Only an order that is not cancelled goes back to construction; a cancelled one in
            // the same state is passed further down instead. These calls do not go through
            // orderStep, so the flag for the goods has to be cleared here.
            if (s() == 3 && column(o.id, "cancelid").toLongLong() == 0 && step(o.id, 10).status == S_OK_)
                o.goodsOut = false;
            if (s() == 2) {
                // Money first, then goods, then the cancel. A period still settled at the cancel
                // would leave its payment on the books, and the order would have to be kept for
                // it. The prepayment has no such step, so an order that was confirmed with one
                // ends up kept.
                for (qint64 record :
                     idsOf("select engineeringsettlementid from ep_engineeringsettlement where engineeringid = ? order "
                           "by 1",
                           {o.id}))
                    step(record, 8);
                if (column(o.id, "providerinfoamountchargeflag").toInt() != 0)
                    step(o.id, 9);
                for (qint64 bill : idsOf("select inoutid from st_inout where referbilltype = 26 and referbillid = ? and "
                                         "billstate = 1",
                                         {o.id}))
                    unauditStockBill(bill);
                // The order is cancelled and not taken back to entry, so the closing run covers
                // the way through cancel and passing for each order still in construction.
                step(o.id, 100, QStringLiteral("cancelid=%1,uncomment='收尾'").arg(cancelReason));
            }
            // Passing ends the cancelled order, from this run or from an earlier cancel in the
            // life; the deletion below follows from there.
            if (s() == 3 && column(o.id, "cancelid").toLongLong() > 0)
                step(o.id, 11);
            if (s() == 1)
                noPassDel(o.id, 0);
            const int state = s();
            // The two ways to delete, by state: an order in entry through the entry's method, all
            // others through action 13. What is refused must be refused for the customer's money,
            // otherwise it is listed as staying and fails the test.
            const Answer a = state == 0 ? noPassDel(o.id, 1) : step(o.id, 13);
            if (a.status == S_OK_)
                o.deleted = true;
            else if (keepsMoney(o, a))
                o.kept = true;
            else
                stays << QStringLiteral("order %1 (state %2): %3").arg(o.id).arg(state).arg(a.result.value(0));
        }
        return stays;
    }

    qint64 customer = 0, infoParty = 0, store = 0, service = 0, cancelReason = 0, technician = 0, signer = 0;
    QList<qint64> goods, methods;
    // All orders ever accepted, in the order of their entry; nothing is removed, since the checks
    // of deleted orders need their ids.
    QList<Life> lives;
    qsizetype touched = -1; // the index in lives of the order of the last step
};

// Plays the life step by step with the checks after each one, makes sure that the steps wanted
// were really accepted at least once, unwinds everything and compares the books with the snapshot
// from the beginning. The loop stops at the first problem, while the closing comparisons all run,
// so that one failure there shows the others too.
TEST_P(EngineeringLives, EveryStepKeepsStockItemsTotalsAndCommissionsInLine)
{
    const quint64 seed = livestest::envNumber("VENDREL_ENGINEERING_SEED", 20260741);
    const int steps = int(livestest::envNumber("VENDREL_ENGINEERING_STEPS", 500));
    // Goes by whether the variable is set, not by its value: setting it to the default seed plays
    // the usual life and prints it.
    const bool replay = qEnvironmentVariableIsSet("VENDREL_ENGINEERING_SEED");
    Dice dice(seed);
    // Stock and cost price per goods and store. The cost price is included because goods that come
    // back at another value could leave the quantity right and the price changed.
    QStringList before;
    for (const auto &r : acc().query("select goodsid, storeid, stock, costprice from aa_partstore order by 1, 2").rows)
        before << QStringLiteral("%1 %2 %3 %4").arg(r[0].toString(), r[1].toString(), money(r[2]), money(r[3]));
    // Two tallies by kind of step. Only the first decides anything; the second, which also holds
    // steps that found nothing to work on, is printed in a replay.
    QMap<QString, int> done, refused;
    for (int n = 1; n <= steps; ++n) {
        fx->clock().advance(60 * 1000);
        const QString what = play(dice);
        if (replay)
            std::printf("%d %s\n", n, qPrintable(what));
        // The tally's key: the step's name, the words before the first number.
        QString head = what.section(QLatin1Char(':'), 0, 0);
        // Cuts the text before the first digit or bracket, so that ids and states do not make a
        // key of their own: "delivery dispatched 7 of 3 (state 2): done" becomes "delivery
        // dispatched". A step's name must therefore contain no digit.
        for (qsizetype i = 0; i < head.size(); ++i)
            if (head[i].isDigit() || head[i] == QLatin1Char('(')) {
                head = head.left(i).trimmed();
                break;
            }
        (what.endsWith(QLatin1String(": done")) ? done : refused)[head]++;
        // The full check of all orders would grow with the life at each step, so it comes every 50
        // steps and at the last one. A step that harms an order other than its own is thus found
        // at most 49 steps later, unless the account-wide checks see it at once.
        const Problems problems = checkAll(n % 50 == 0 || n == steps);
        ASSERT_TRUE(problems.isEmpty()) << "seed " << seed << ", step " << n << ": " << what.toStdString() << "\n  "
                                        << problems.join(QStringLiteral("\n  ")).toStdString() << "\n"
                                        << fx->errorLogLines().join('\n').toStdString();
    }
    if (replay) {
        for (auto it = done.cbegin(); it != done.cend(); ++it)
            std::printf("%s done %d\n", qPrintable(it.key()), it.value());
        for (auto it = refused.cbegin(); it != refused.cend(); ++it)
            std::printf("%s other %d\n", qPrintable(it.key()), it.value());
    }
    // The life went through the orders' lives, not only through refusals.
    for (const char *step : {"new order",
                             "confirm",
                             "to construction",
                             "work order",
                             "settlement period",
                             "settlement undone",
                             "construction done",
                             "audit passed",
                             "audit undone",
                             "cancel",
                             "delete",
                             "back to",
                             "information fee",
                             "audit stock",
                             "un-audit stock",
                             "delivery order",
                             "delivery dispatched",
                             "delivery cancelled",
                             "delivery passed",
                             "delivery signed in"}) {
        // Added over all keys that begin with the name, since one step may have several texts:
        // "delete" covers "delete entered" too. The names are twenty and a step counts for one of
        // them, so a life of fewer than twenty steps cannot pass here, and a changed seed may have
        // to be tried for it.
        int n = 0;
        for (auto it = done.cbegin(); it != done.cend(); ++it)
            n += it.key().startsWith(QString::fromLatin1(step)) ? it.value() : 0;
        EXPECT_GT(n, 0) << step;
    }

    // The end: everything taken back that can be.
    const QStringList stays = undoEverything();
    // Compared as text with nothing instead of asking for emptiness, so that a failure prints what
    // stayed and why.
    EXPECT_EQ(stays.join('\n').toStdString(), "") << "seed " << seed;
    // With no argument all orders are checked, so the deleted ones are searched for remains and
    // the kept ones have their receivable and bookings compared once more.
    const Problems problems = checkAll();
    EXPECT_TRUE(problems.isEmpty()) << "seed " << seed << ", undone:\n  "
                                    << problems.join(QStringLiteral("\n  ")).toStdString();
    // What is left on the books is the kept orders' alone: one receivable each (its
    // figures checked above), and the bookings of their prepayments and periods.
    QStringList kept;
    for (const Life &o : lives)
        if (o.kept)
            kept << QString::number(o.id);
    // A lone 0 stands in when no order was kept, because the list goes into "in (...)" and
    // PostgreSQL does not accept an empty one.
    const QString keptIds = kept.isEmpty() ? QStringLiteral("0") : kept.join(QLatin1Char(','));
    EXPECT_EQ(count(QStringLiteral("select count(*) from ac_counteract where not (chargetype = 13 and referbillid in "
                                   "(%1))")
                        .arg(keptIds)),
              0)
        << "seed " << seed;
    // Together with the count before it this gives one item per kept order: nothing belongs to
    // anyone else, and the number agrees. An information fee left open would fail the first of the
    // two.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ac_counteract")), kept.size()) << "seed " << seed;
    // A condition for reuse, with the ids in both of its places. It is an "or" of two parts, so it
    // has to stand in brackets wherever it is negated or joined with something else.
    const QString keptLines =
        QStringLiteral("(family = 7 and kind = 0 and billid in (%1)) or (family = 50 and kind = 13 and billid in "
                       "(select engineeringsettlementid from ep_engineeringsettlement where engineeringid in (%1)))")
            .arg(keptIds);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ac_accountjournal where not (%1)").arg(keptLines)), 0)
        << "seed " << seed;
    // Both sides are truth values: some booking is left exactly when some order was kept. An order
    // kept without any money booked would contradict the reason it was kept for.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ac_accountjournal where %1").arg(keptLines)) > 0,
              !kept.isEmpty())
        << "seed " << seed;
    // Every movement of the life is taken back: nothing is out but the opening stock.
    EXPECT_EQ(count("select count(*) from (select goodsid, storeid from st_stockjournal where family <> 0 group by "
                    "goodsid, storeid having sum(qty) <> 0) x"),
              0)
        << "seed " << seed;
    // Read with the same statement as the snapshot, zero stocks included. That works because the
    // life uses one store and two goods, both with opening stock, so no new row can appear.
    QStringList after;
    for (const auto &r : acc().query("select goodsid, storeid, stock, costprice from aa_partstore order by 1, 2").rows)
        after << QStringLiteral("%1 %2 %3 %4").arg(r[0].toString(), r[1].toString(), money(r[2]), money(r[3]));
    EXPECT_EQ(after.join('\n').toStdString(), before.join('\n').toStdString()) << "seed " << seed;
    // Holds with kept orders too: their receivable is as large as what was paid on it, so nothing
    // is open and no partner balance may differ from 0.
    for (const char *partner : {"ar", "ap", "balance"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from aa_company where %1 <> 0").arg(QString::fromLatin1(partner))),
                  0)
            << partner;
    // Each account holds what the kept orders' customers paid onto it, nothing else.
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_chargeaccount c where round(c.amount - coalesce((select "
                                   "sum(j.amount) from ac_accountjournal j where j.chargeaccountid = c.chargeaccountid "
                                   "and (%1)), 0), 2) <> 0")
                        .arg(keptLines)),
              0);
}

// ------------------------------------------------------------------ requisitions of service orders

// Requisitions made from repair and installation orders: from a fixed seed, orders with
// work orders whose parts come from a staff store or a company store, completed, their
// dispatch done and taken back, cancelled and deleted; 领良品 draws quoting their part
// lines (as the dispatch desks' 领用开单 makes them) or rows added by hand, 退良品
// returns, the waste returns a repair's dispatch done leaves, each saved, changed,
// audited, un-audited, scrapped, brought back and deleted by the stock keeper. After
// every step the ledgers' checks find nothing, an audited requisition has its journal
// lines and an open or scrapped one none, a part line is quoted by at most one
// unscrapped requisition of each kind and only as what it is (its order kind and goods,
// a draw's in a staff store), the goods of work orders are out of their stores exactly
// while marked out, and no requisition quotes a line that is gone. At the end everything
// is taken back and stock is where it began.
struct ServiceKind {
    // What differs between the two kinds of service order, so that the steps below can be written
    // once for both.
    const char *name;
    // Used in three ways: as the first string of the requests, as billtype of the work orders and
    // as index into `modes`. It has to be 0 or 1 as in the table below.
    int kind;
    const char *modeColumn;
    // The first three and the last are action codes for orderStep; referType is what a requisition
    // row writes when it quotes a part line of this kind, one more than `kind`, and problems()
    // relies on that difference.
    int dispatched, back, remove, referType, pass;
};
// Filled by position. The codes belong to their kind and overlap: 21 passes an installation but
// sends a repair back to dispatch, so a code must be taken from the order's own entry and not from
// the other.
const ServiceKind kServiceKinds[] = {{"installation", 0, "installmodeid", 5, 16, 23, 1, 21},
                                     {"repair", 1, "repairmodeid", 8, 21, 28, 2, 26}};

// The second life, about requisitions and the part lines they quote. It is built like the first,
// but problems() goes over all rows after each step instead of one order's, because a requisition
// ties stores, goods lines and orders together and a step on one may break a quote in another.
class ServiceRequisitionLives : public MethodTest {
protected:
    void prepare() override
    {
        // The same morning as in the first life; 300 steps of a minute end at 14:00.
        fx->clock().set(QDateTime(QDate(2026, 6, 5), QTime(9, 0)));
        modes[1] = acc().insert("insert into aa_repairmode (name, qc) values ('上门', 0)", {}, "repairmodeid");
        modes[0] = acc().insert("insert into aa_installmode (name) values ('上门')", {}, "installmodeid");
        customer = acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        // The two stores differ by companyflag: 1 marks a staff store, the only kind whose lines a
        // draw may quote. The waste store further on has typeflag 1, and its id is not kept since
        // no step names it.
        companyStore = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
        staffStore = acc().insert("insert into aa_store (name, companyflag) values ('员工仓', 1)", {}, "storeid");
        acc().insert("insert into aa_store (name, typeflag, companyflag) values ('废品仓', 1, 0)", {}, "storeid");
        // As in the first life, only the second goods carry losestock, so a draw or a part line
        // short of stock meets both rules.
        goods = {acc().insert("insert into aa_goods (tablecode, name, sprice) values ('G1', '皮带', 30)", {}, "goodsid"),
                 acc().insert("insert into aa_goods (tablecode, name, sprice, losestock) values ('G2', '电机', 80, 1)",
                              {}, "goodsid")};
        service = acc().insert(
            "insert into aa_service (tablecode, name, customeramount, typeflag) values ('S1', '清洗', 40, 2)", {},
            "serviceid");
        // Salesman as well as technician: the draws and returns name this person as their
        // salesmanid, the work orders as their technician.
        technician =
            acc().insert("insert into aa_staff (tablecode, name, technician, salesman) values ('T1', '技术员甲', 1, 1)",
                         {}, "staffid");
        // The steps write cancelid=1 outright, so this has to stay the first reason inserted.
        acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
        // Four postings, each of the two goods in both stores, 20 at 10 each. The bill id g × 10 +
        // s keeps them apart: goods 1 in store 2 is 12, goods 2 in store 1 is 21, as long as the
        // store ids have one digit.
        stock::Ledger ledger(acc(), {.operatorId = 1, .administrator = true, .now = fx->clock().now()});
        for (qint64 g : goods)
            for (qint64 s : {companyStore, staffStore})
                ASSERT_TRUE(ledger
                                .post({.family = stock::kOpeningFamily, .kind = 0, .billId = g * 10 + s, .rowId = g,
                                       .goodsId = g, .storeId = s, .qty = Decimal::parse(u"20"),
                                       .price = Decimal::parse(u"10")})
                                .isEmpty());
    }

    struct Order {
        // Points into the constant table above, which outlives each order, so orders can be copied
        // and the list can grow without the pointer going astray.
        const ServiceKind *k;
        qint64 id;
        bool deleted = false;
    };

    Answer orderStep(const Order &o, int action, const QString &set = QString())
    {
        // The kind leads the request and has to fit the action code, which is why callers take the
        // code from `o.k`. The cancel, 100, is the one code used for both kinds.
        return call(ISRP_EditBill, {texts({QString::number(o.k->kind), set.isEmpty() ? "0" : "2", QString::number(o.id),
                                           set, "1", QString::number(action)}),
                                    QVariant()});
    }
    Answer saveDraw(const QStringList &head, QStringList ins = {}, QStringList upd = {})
    {
        // Requisitions are saved by the same method as the orders. No step deletes single rows, so
        // that list is only its closing empty string.
        return call(AA_EditBill, {texts(head), texts(ins << QString()), texts(upd << QString()), texts({QString()}),
                                  QVariant()},
                    4);
    }
    static QStringList drawHead(int mode, qint64 id, const QString &cols, const QString &vals, int ins, int upd, int audit)
    {
        // Three uses by `mode`: 1 with id 0 makes a requisition, 2 changes one, 0 leaves its
        // contents alone and only audits. `ins` and `upd` count rows, not strings; a new row takes
        // five strings in its list and a changed one four.
        return {"2", "8", QString::number(mode), QString::number(id), "drawid", cols, vals, QString::number(ins),
                QString::number(upd), "0", "57", QString::number(audit), ""};
    }

    QStringList problems()
    {
        QStringList out = livestest::storeProblems(acc()) + stock::check(acc()) + openitems::check(acc());
        // Both sides are turned into 0 or 1 and compared, which reports an audited requisition
        // without journal lines as well as an open or scrapped one that still has some. One form
        // of the statement serves both backends.
        for (const auto &r : acc().query("select h.drawid, h.billstate from st_draw h where case when exists (select 1 "
                                         "from st_stockjournal j where j.family = 2 and j.kind = 8 and j.billid = "
                                         "h.drawid) then 1 else 0 end <> case when h.billstate = 1 then 1 else 0 end")
                                 .rows)
            out << QStringLiteral("requisition %1: state %2 and its journal lines disagree")
                       .arg(r[0].toString(), r[1].toString());
        // Grouped by the requisition's kind too, so a line may stand in one draw and one return at
        // the same time. Scrapping gives the line free: with one scrapped and one open draw
        // quoting it, the count is 1. Rows added by hand have type 0 and quote nothing.
        for (const auto &r : acc().query("select d.referbilltype, d.referbillid, h.billtype, count(*) from st_drawdetail "
                                         "d join st_draw h on h.drawid = d.drawid where d.referbilltype > 0 and "
                                         "h.billstate <> 2 group by d.referbilltype, d.referbillid, h.billtype having "
                                         "count(*) > 1")
                                 .rows)
            out << QStringLiteral("part line %1 (type %2) quoted %3 times by requisitions of kind %4")
                       .arg(r[1].toString(), r[0].toString(), r[3].toString(), r[2].toString());
        // The outer joins matter: a row whose part line was deleted has to stay in the result with
        // nulls, as that is the first thing looked for. Scrapped requisitions are included here,
        // so they may not quote a vanished line either.
        for (const auto &r :
             acc()
                 .query("select d.drawdetailid, d.referbilltype, d.referbillid, h.billtype, d.goodsid, g.goodsid, "
                        "w.billtype, s.companyflag from st_drawdetail d join st_draw h on h.drawid = d.drawid left "
                        "join aa_goodsdetail g on g.goodsdetailid = d.referbillid left join aa_workdetail w on "
                        "w.workdetailid = g.workdetailid left join aa_store s on s.storeid = g.storeid where "
                        "d.referbilltype > 0")
                 .rows) {
            const QString what = QStringLiteral("requisition row %1 of kind %2 quoting line %3 (type %4)")
                                     .arg(r[0].toString(), r[3].toString(), r[2].toString(), r[1].toString());
            // The order of the tests counts, since with the line gone the other columns are null
            // and would give a misleading text. Next, type 1 belongs to order kind 0 and type 2 to
            // kind 1, hence the minus one. The store is tested for draws only, kind 0; a return
            // may quote a line from any store.
            if (r[5].isNull())
                out << what + QStringLiteral(": the line is gone");
            else if (r[4].toLongLong() != r[5].toLongLong() || r[6].toInt() != r[1].toInt() - 1)
                out << what + QStringLiteral(": of other goods or another order kind");
            else if (r[3].toInt() == 0 && r[7].toInt() != 1)
                out << what + QStringLiteral(": a draw of a line outside the staff stores");
        }
        for (const auto &r :
             acc()
                 .query("select g.goodsdetailid, g.qty, g.outflag, coalesce((select sum(j.qty) from st_stockjournal j "
                        "where j.family = 50 and j.kind = w.billtype and j.billid = w.referbillid and j.detailid = "
                        "g.goodsdetailid), 0) from aa_goodsdetail g join aa_workdetail w on w.workdetailid = "
                        "g.workdetailid where g.outbuy = 0")
                 .rows)
            if (money(r[3]) != (r[2].toInt() == 1 ? money((-Decimal::fromVariant(r[1])).toVariant()) : QStringLiteral("0")))
                out << QStringLiteral("goods line %1 of %2 (out %3): journal net %4")
                           .arg(r[0].toString(), money(r[1]), r[2].toString(), money(r[3]));
        return out;
    }

    QList<qint64> idsOf(const QString &sql, const QVariantList &params = {})
    {
        // Complete before the caller acts on it: the closing loops delete requisitions while going
        // through their ids.
        QList<qint64> out;
        for (const auto &r : acc().query(sql, params).rows)
            out << r[0].toLongLong();
        return out;
    }
    static QString outcome(const Answer &a)
    {
        return a.status == S_OK_ ? QStringLiteral("done") : QStringLiteral("refused: ") + a.result.value(0);
    }

    // One roll from 0 to 99 chooses the step by ranges: 6 in 100 register an order, 20 add a work
    // order, 18 act on one, 15 move, delete or cancel the order, 16 make a draw, 3 a return, and
    // the remaining 22 are the stock keeper's. Moving a limit changes the share of both
    // neighbours.
    QString play(Dice &dice)
    {
        QList<int> alive;
        for (int i = 0; i < orders.size(); ++i)
            if (!orders[i].deleted)
                alive << i;
        const int action = dice.below(100);
        // Fewer than three orders override the roll, so it is rolled first and spent in either
        // case.
        if (alive.size() < 3 || action < 6) {
            const ServiceKind &k = kServiceKinds[dice.below(2)];
            const Answer a = call(
                ISRP_CreateBill,
                {texts({QString::number(k.kind), "1", "1"}),
                 texts({QStringLiteral("billdate,customerid,billtype,") + QString::fromLatin1(k.modeColumn)}),
                 texts({QStringLiteral("'2026-06-05 09:00:00',%1,0,%2").arg(customer).arg(modes[k.kind])}), QVariant()});
            // Keeps the address of the table entry, not of a copy; `k` is a reference for that
            // reason.
            if (a.status == S_OK_)
                orders.append(Order{&k, a.result.value(2).toLongLong()});
            return QStringLiteral("register %1: %2").arg(QString::fromLatin1(k.name), outcome(a));
        }
        Order &o = orders[alive[dice.below(int(alive.size()))]];
        const QString on = QStringLiteral("%1 %2").arg(QString::fromLatin1(o.k->name)).arg(o.id);
        if (action < 26) {
            // Six lines in ten come from the staff store and can be quoted by a draw, the others
            // from the company store and cannot. Tax, outbuy and cost price are 0: all these goods
            // pass through a store, so the journal check covers each of them.
            const QString line = QStringLiteral("%1,%2,%3,%4,20,0,0,0")
                                     .arg(dice.chance(60) ? staffStore : companyStore)
                                     .arg(dice.pick(goods))
                                     .arg(dice.below(2))
                                     .arg(1 + dice.below(3));
            const Answer a = call(
                DP_EditBill1,
                {texts({QString::number(o.k->kind), "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                        QStringLiteral("'2026-06-05 10:00:00',1,null,%1,%2").arg(o.k->kind).arg(o.id), "3", "1", "0"}),
                 texts({"1", "1", "1"}),
                 texts({"technicianid", QString::number(technician), "", "", "",
                        "serviceid,chargeflag,oldamount,disc,newamount", QStringLiteral("%1,0,40,1,40").arg(service), "",
                        "", "", "storeid,goodsid,chargeflag,qty,newprice,taxrate,outbuy,costprice", line, "", "", ""}),
                 texts({"0", "0", "0"}), texts(QStringList()), texts({"0", "0", "0"}), texts(QStringList()), QVariant()});
            return QStringLiteral("work order of %1 (%2): %3").arg(on, line, outcome(a));
        }
        if (action < 44) {
            const QList<qint64> works =
                idsOf("select workdetailid from aa_workdetail where billtype = ? and referbillid = ? order by 1",
                      {o.k->kind, o.id});
            if (works.isEmpty())
                return QStringLiteral("no work order of ") + on;
            const qint64 w = dice.pick(works);
            // Three quarters complete, an eighth each cancel and reopen. The desk offers parts for
            // a draw only from completed work orders, so there must be enough of these for the
            // draws to quote anything.
            const int act = dice.chance(75) ? 2 : dice.chance(50) ? 3 : 4;
            const QString set = act == 2   ? QStringLiteral("enddate='2026-06-05 12:00:00'")
                                : act == 3 ? QStringLiteral("cancelid=1,uncomment='重派'")
                                           : QString();
            const Answer a = call(DP_EditBill1, {texts({QString::number(o.k->kind), set.isEmpty() ? "0" : "2",
                                                        QString::number(w), "", set, "0", "1", QString::number(act)}),
                                                 texts({"0", "0", "0"}), texts(QStringList()), texts({"0", "0", "0"}),
                                                 texts(QStringList()), texts({"0", "0", "0"}), texts(QStringList()),
                                                 QVariant()});
            return QStringLiteral("work order %1 of %2 %3: %4")
                .arg(w)
                .arg(on, act == 2 ? "completed" : act == 3 ? "cancelled" : "reopened", outcome(a));
        }
        if (action < 48)
            return QStringLiteral("dispatch done %1: %2").arg(on, outcome(orderStep(o, o.k->dispatched)));
        if (action < 54)
            return QStringLiteral("back to dispatch %1: %2").arg(on, outcome(orderStep(o, o.k->back)));
        if (action < 58) {
            // May be refused, and then the order stays in the draw. If it is accepted while a
            // requisition still quotes one of its lines, the next check reports that the line is
            // gone.
            const Answer a = orderStep(o, o.k->remove);
            if (a.status == S_OK_)
                o.deleted = true;
            return QStringLiteral("delete %1: %2").arg(on, outcome(a));
        }
        // One step in a hundred. A cancelled order is not taken out of the list, so later steps go
        // on meeting it until it is deleted.
        if (action < 59)
            return QStringLiteral("cancel %1: %2").arg(on, outcome(orderStep(o, 100, "cancelid=1,uncomment='取消'")));
        if (action < 75) {
            // 领用开单 of the order: its completed work orders' part lines in staff stores, as
            // the desk presets them, or lines the desk would not offer, or rows by hand.
            const QString offered = dice.chance(75) ? QStringLiteral(" and w.billstate = 1 and s.companyflag = 1")
                                                    : QString();
            const RowPacket lines = acc().query(
                QStringLiteral("select g.goodsdetailid, g.goodsid, g.qty from aa_goodsdetail g join aa_workdetail w on "
                               "w.workdetailid = g.workdetailid join aa_store s on s.storeid = g.storeid where "
                               "w.billtype = ? and w.referbillid = ?") +
                    offered + QStringLiteral(" order by 1"),
                {o.k->kind, o.id});
            // Each line is taken with 7 chances in 10, so a draw may quote some of an order's
            // parts and a later one the rest, or try the same line again. Five strings a row, as
            // the division by 5 below assumes.
            QStringList ins;
            for (const auto &l : lines.rows)
                if (dice.chance(70))
                    ins << "goodsid,qty,price,goodsamount,referbilltype,referbillid"
                        << QStringLiteral("%1,%2,0,0,%3,%4")
                               .arg(l[1].toString(), money(l[2]))
                               .arg(o.k->referType)
                               .arg(l[0].toString())
                        << "drawdetailid=0" << QString() << "drawdetailid";
            // Without this a request could go out with no row, as when the order has no lines to
            // offer. Otherwise a row by hand is added now and then, which mixes quoting and free
            // rows in one requisition. Its reference is 0, 0.
            if (ins.isEmpty() || dice.chance(20))
                ins << "goodsid,qty,price,goodsamount,referbilltype,referbillid"
                    << QStringLiteral("%1,%2,0,0,0,0").arg(dice.pick(goods)).arg(1 + dice.below(3)) << "drawdetailid=0"
                    << QString() << "drawdetailid";
            // From the company store to the staff store, and half of them audited by the same
            // save, so that stock moves at once. Whether the rows quote lines the desk would not
            // offer is left to the engine to judge.
            const Answer a = saveDraw(drawHead(1, 0, "billdate,opid,billtype,salesmanid,outstoreid,instoreid",
                                               QStringLiteral("'2026-06-05',57,0,%1,%2,%3")
                                                   .arg(technician)
                                                   .arg(companyStore)
                                                   .arg(staffStore),
                                               int(ins.size() / 5), 0, dice.below(2)),
                                      ins);
            return QStringLiteral("draw for %1 (%2 rows): %3").arg(on).arg(ins.size() / 5).arg(outcome(a));
        }
        if (action < 78) {
            // The stores are the other way round than in the draw and the kind is 1. The row is by
            // hand, so it returns goods from the staff store whether or not a draw brought them
            // there.
            const Answer a = saveDraw(drawHead(1, 0, "billdate,opid,billtype,salesmanid,outstoreid,instoreid",
                                               QStringLiteral("'2026-06-05',57,1,%1,%2,%3")
                                                   .arg(technician)
                                                   .arg(staffStore)
                                                   .arg(companyStore),
                                               1, 0, dice.below(2)),
                                      {"goodsid,qty,price,goodsamount,referbilltype,referbillid",
                                       QStringLiteral("%1,%2,0,0,0,0").arg(dice.pick(goods)).arg(1 + dice.below(3)),
                                       "drawdetailid=0", QString(), "drawdetailid"});
            return QStringLiteral("good-goods return: %1").arg(outcome(a));
        }
        // The stock keeper on one requisition.
        const int op = dice.below(6);
        // 反折废 mostly of a scrapped one.
        QList<qint64> draws = idsOf(op == 4 && dice.chance(80)
                                        ? QStringLiteral("select drawid from st_draw where billstate = 2 order by drawid")
                                        : QStringLiteral("select drawid from st_draw order by drawid"));
        // With no scrapped requisition the narrow query is empty; the step then takes any, and the
        // attempt to bring back one that was not scrapped is tried as well.
        if (draws.isEmpty())
            draws = idsOf("select drawid from st_draw order by drawid");
        if (draws.isEmpty())
            return QStringLiteral("no requisition");
        const qint64 d = dice.pick(draws);
        const QString id = QString::number(d);
        // Only for the text: the operation is sent whatever the state, so auditing twice or
        // deleting an audited requisition are among the attempts.
        const int state = int(count("select billstate from st_draw where drawid = ?", {d}));
        const QString which = QStringLiteral("requisition %1 of kind %2 (state %3)")
                                  .arg(d)
                                  .arg(count("select billtype from st_draw where drawid = ?", {d}))
                                  .arg(state);
        if (op == 0) {
            // The lowest row is changed, which may be one that quotes a part line; its new
            // quantity of 1 to 3 need not be that of the line. The checks compare goods and kind
            // of the quote, not the quantity.
            const qint64 row = count("select min(drawdetailid) from st_drawdetail where drawid = ?", {d});
            const QString cond = QStringLiteral("drawdetailid=%1").arg(row);
            const QString set = QStringLiteral("qty=%1").arg(1 + dice.below(3));
            return QStringLiteral("change %1 %2: %3")
                .arg(which, set, outcome(saveDraw(drawHead(2, d, {}, {}, 0, 1, 0), {}, {set, cond, "drawdetailid=0", cond})));
        }
        // Mode 0 with no rows and the audit flag: the contents stay as they were saved. The four
        // operations after it share another method and differ only in two codes.
        if (op == 1)
            return QStringLiteral("audit %1: %2").arg(which, outcome(saveDraw(drawHead(0, d, {}, {}, 0, 0, 1))));
        if (op == 2)
            return QStringLiteral("un-audit %1: %2").arg(which, outcome(simple(AA_NoPassDelBill, {"2", "0", "8", id, "57"})));
        if (op == 3)
            return QStringLiteral("scrap %1: %2").arg(which, outcome(simple(AA_NoPassDelBill, {"2", "2", "12", id, "57"})));
        if (op == 4)
            return QStringLiteral("unscrap %1: %2").arg(which, outcome(simple(AA_NoPassDelBill, {"2", "2", "13", id, "57"})));
        return QStringLiteral("delete %1: %2").arg(which, outcome(simple(AA_NoPassDelBill, {"2", "1", "8", id, "57"})));
    }

    // Indexed by ServiceKind::kind, 0 for installation and 1 for repair.
    qint64 modes[2] = {}, customer = 0, companyStore = 0, staffStore = 0, service = 0, technician = 0;
    QList<qint64> goods;
    QList<Order> orders;
};

// Runs the requisitions' life and checks all of it after each step, asks that each kind of step
// succeeded at least once, and then unwinds it: orders, requisitions, orders again. The stock has
// to be where it was, which is compared by quantity only.
TEST_P(ServiceRequisitionLives, EveryStepKeepsRequisitionsAndTheirQuotesInLine)
{
    const quint64 seed = livestest::envNumber("VENDREL_REQUISITION_SEED", 20260606);
    const int steps = int(livestest::envNumber("VENDREL_REQUISITION_STEPS", 300));
    const bool replay = qEnvironmentVariableIsSet("VENDREL_REQUISITION_SEED");
    Dice dice(seed);
    // Rows at 0 are left out on both sides, because a store row that a step created does not
    // vanish again when its movement is taken back.
    QStringList before;
    for (const auto &r : acc().query("select goodsid, storeid, stock from aa_partstore where stock <> 0 order by 1, 2").rows)
        before << QStringLiteral("%1 %2 %3").arg(r[0].toString(), r[1].toString(), money(r[2]));
    QMap<QString, int> done;
    for (int n = 1; n <= steps; ++n) {
        fx->clock().advance(60 * 1000);
        const QString what = play(dice);
        if (replay)
            std::printf("%d %s\n", n, qPrintable(what));
        // The key is the first word alone, so "work" stands for making as well as completing a
        // work order and "delete" for orders and requisitions together. The lookup below is by the
        // whole word: "audit" is not met by "un-audit".
        if (what.endsWith(QLatin1String(": done")))
            done[what.section(QLatin1Char(' '), 0, 0)]++;
        const QStringList wrong = problems();
        ASSERT_TRUE(wrong.isEmpty()) << "seed " << seed << ", step " << n << ": " << what.toStdString() << "\n  "
                                     << wrong.join(QStringLiteral("\n  ")).toStdString();
    }
    for (const char *step : {"register", "work", "dispatch", "back", "delete", "draw", "good-goods", "change", "audit",
                             "un-audit", "scrap", "unscrap"})
        EXPECT_GT(done.value(QString::fromLatin1(step)), 0) << step;

    // The end (store rows first used in the life stay, at 0): the orders back in dispatch
    // (their goods back in the stores), the requisitions un-audited newest first and
    // deleted, the orders (a cancelled one ended first) deleted.
    for (const Order &o : orders)
        if (!o.deleted)
            orderStep(o, o.k->back);
    // Newest first, because a later return may have taken from the staff store what an earlier
    // draw brought in; taking the draw back before it could ask for goods that are no longer
    // there.
    for (qint64 d : idsOf("select drawid from st_draw where billstate = 1 order by drawid desc")) {
        const Answer a = simple(AA_NoPassDelBill, {"2", "0", "8", QString::number(d), "57"});
        EXPECT_EQ(a.status, S_OK_) << "requisition " << d << ": " << a.result.value(0).toStdString();
    }
    // Scrapped ones are deleted here too, without being brought back first. All must go before the
    // orders do, since their rows quote the orders' part lines.
    for (qint64 d : idsOf("select drawid from st_draw order by drawid")) {
        const Answer a = simple(AA_NoPassDelBill, {"2", "1", "8", QString::number(d), "57"});
        EXPECT_EQ(a.status, S_OK_) << "requisition " << d << ": " << a.result.value(0).toStdString();
    }
    for (Order &o : orders) {
        if (o.deleted)
            continue;
        // Needed for cancelled orders only; its answer is ignored because the others cannot be
        // passed from dispatch. The deletion after it must succeed for every order left, and here
        // no order is kept for its money.
        orderStep(o, o.k->pass);
        const Answer a = orderStep(o, o.k->remove);
        EXPECT_EQ(a.status, S_OK_) << QString::fromLatin1(o.k->name).toStdString() << " " << o.id << ": "
                                   << a.result.value(0).toStdString();
    }
    // Once more over the emptied tables: a quote, a mark or a movement that outlived its order or
    // requisition would show here.
    EXPECT_EQ(problems().join('\n').toStdString(), "") << "seed " << seed;
    QStringList after;
    for (const auto &r : acc().query("select goodsid, storeid, stock from aa_partstore where stock <> 0 order by 1, 2").rows)
        after << QStringLiteral("%1 %2 %3").arg(r[0].toString(), r[1].toString(), money(r[2]));
    EXPECT_EQ(after.join('\n').toStdString(), before.join('\n').toStdString()) << "seed " << seed;
}

// The life runs once on each backend with the same seed, so a difference between the two in
// rounding, null handling or sorting comes out as a broken check on one of them. A parameterised
// suite without such a line would not be run at all.
INSTANTIATE_TEST_SUITE_P(Backends, ServiceRequisitionLives,
                         ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

INSTANTIATE_TEST_SUITE_P(Backends, EngineeringLives, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
