// SPDX-License-Identifier: GPL-3.0-or-later
// Repair and installation orders stepped by several sessions at once, each on a thread
// and a connection of its own (a connection belongs to the thread that opened it), on
// both backends:
//
// - races on one order: two calls start together at a barrier, again and again on a
//   fresh order; where only one may win, one wins and the other gets a clean refusal
//   (for a state that changed under it, the message of that state), nothing
//   half-written: no doubled commission lines, receivables or claims on the
//   manufacturer and the information-fee party, the stock and reserved stock what the
//   winners did;
// - a concurrent life: four sessions, each its own seeded series of steps over the
//   same goods, technicians and customer, running together; the ledgers, totals and
//   commission lines in line at the end and every order code distinct.
//
// No conflict reaches the operator as a server fault: no error-log line.
#include "common/decimal.h"
#include "common/protocol.h"
#include "ledger_figures.h"
#include "lives.h"
#include "server/core/admission.h"
#include "server/core/openitems.h"
#include "server/core/openlines.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"

#include <QDateTime>
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using livestest::money;
using vendrel::server::testing::texts;

namespace {

// One row per order kind, so each race is written once and runs for installations and repairs
// alike. Table, key and mode column are spliced into the SQL as text, while the numbers go into
// requests or are compared with stored values. The rows below are filled by position, so a new
// field must take the same place in both of them.
struct Kind {
    const char *name;
    int kind;
    const char *table, *key, *modeColumn;
    // Values of billstate. They differ by kind: 2 is waiting for audit on an installation but
    // waiting for settlement on a repair. State 0, in dispatch, is shared by both and written as a
    // plain 0 in the tests.
    int settleState, auditState, endState;
    // Action numbers, sent as the last header field of a step or settlement. They mean something
    // only together with the kind: 11 undoes a settlement on an installation but makes one on a
    // repair, and 23 deletes an installation but moves a repair to audit. Taking a number from the
    // wrong row therefore asks for another valid action.
    int dispatched, back, settle, undoSettle, provider, undoProvider, toAudit, backToSettle, pass, unaudit, remove;
    // Three separate numberings: referKind is the referbilltype of the commission lines in
    // aa_dispatchdetail, and the two items are the chargetype of the customer's and the
    // manufacturer's rows in ac_counteract.
    int referKind, customerItem, providerItem;
};
// The tests keep pointers to these elements beside the order ids, which works because the array
// lives as long as the program.
const Kind kKinds[] = {
    {"installation", 0, "is_install", "installid", "installmodeid", 1, 2, 3, 5, 16, 6, 11, 7, 12, 18, 20, 21, 22, 23, 1,
     9, 10},
    {"repair", 1, "rp_repair", "repairid", "repairmodeid", 2, 3, 4, 8, 21, 11, 16, 12, 17, 23, 25, 26, 27, 28, 2, 11,
     12},
};

// Refusals are compared as whole texts, so these must match the server's wording to the character.
// %1 takes the bill code: the order's code, or in kWorkState the work order's own.
const QString kWrongState = QStringLiteral("服务单【%1】的状态已改变，请刷新后重试！");
const QString kWorkState = QStringLiteral("派工单【%1】的状态已改变，请刷新后重试！");
const QString kNoOrder = QStringLiteral("该服务单不存在，请刷新后重试！");
const QString kSettled = QStringLiteral("服务单【%1】已结算，不能进行该操作！");
const QString kNotDispatching = QStringLiteral("服务单【%1】不在调度中，不能派工！");

// Supplies the master data, the calls, orders brought to a given state and the checks of what must
// hold afterwards. Set-up and checks run on the test's own thread through the fixture's session;
// only the raced calls run elsewhere.
class ServiceConcurrencyTest : public MethodTest {
protected:
    using Task = std::function<Answer(Session &)>;

    // Sessions on threads of their own, each logged in as its operator; run() starts
    // one task on each at a barrier and answers once all have answered.
    class Racers {
    public:
        // The operator a racer logs in as. The administrator flag matters where the right to do a
        // step must come from somewhere else, as with technicians completing their own work order.
        struct Who {
            qint64 staff;
            bool administrator;
        };
        // Both barriers count one party more than there are racers, the extra one being the thread
        // that calls run(): two racers make barriers of three. Tasks and answers get their full
        // size here, so no vector grows while threads index into it.
        Racers(ServiceConcurrencyTest &t, const std::vector<Who> &who)
            : m_start(std::ptrdiff_t(who.size() + 1)), m_done(std::ptrdiff_t(who.size() + 1)), m_tasks(who.size()),
              m_answers(who.size())
        {
            // The threads start in the constructor body, when the barriers and vectors they use
            // already exist. The index and the operator are captured by value because the loop
            // variables are gone by the time a thread reads them; the fixture is captured by
            // reference and must outlive the racers.
            for (size_t i = 0; i < who.size(); ++i)
                m_threads.emplace_back([this, &t, i, w = who[i]] {
                    // Opened inside the thread and not handed in, since the connection has to be
                    // used on the thread that opened it.
                    std::unique_ptr<Session> s = t.fx->newSession();
                    s->openAccount(t.fx->app().databaseSettings(t.fx->accountDbName()), 1, t.fx->accountDbName());
                    server::bindOperator(*s, w.staff, QStringLiteral("操作员%1").arg(w.staff), w.administrator,
                                         QString());
                    // One turn per run(). A racer waits at the start barrier between races, so its
                    // session stays logged in and the calls meet without the delay of opening a
                    // connection.
                    for (;;) {
                        m_start.arrive_and_wait();
                        // Looked at only after the barrier, because a racer waiting there can be
                        // woken in no other way. On a stop it leaves without going to the done
                        // barrier, where nobody would meet it.
                        if (m_stop.load())
                            break;
                        // Each racer writes only its own slot, so the answers need no lock; the
                        // done barrier makes them visible to the caller.
                        m_answers[i] = m_tasks[i](*s);
                        m_done.arrive_and_wait();
                    }
                    // The session is released before the thread ends, on the thread that opened
                    // its connection.
                    s.reset();
                });
        }
        ~Racers()
        {
            // The flag must be set before arriving at the barrier: the racers wake from that
            // arrival and read it at once. The other way round, a racer could miss the stop, run
            // its old task again and wait at the done barrier for ever, and the join would hang.
            m_stop = true;
            m_start.arrive_and_wait();
            for (auto &t : m_threads)
                t.join();
        }
        // Needs one task per racer, as every thread indexes the list with its own number. The
        // answers come back in the order of the tasks, whichever finished first. Since it returns
        // only when all have answered, tasks may capture the caller's locals by reference.
        std::vector<Answer> run(std::vector<Task> tasks)
        {
            m_tasks = std::move(tasks);
            // The first arrival lets the racers go and the second waits for them. Without the
            // second, the answers would be copied while racers still write them.
            m_start.arrive_and_wait();
            m_done.arrive_and_wait();
            return m_answers;
        }

    private:
        std::barrier<> m_start, m_done;
        // Atomic because the destructor writes it from the test's thread while the racers read it.
        std::atomic<bool> m_stop{false};
        std::vector<Task> m_tasks;
        std::vector<Answer> m_answers;
        std::vector<std::thread> m_threads;
    };

    // Runs on the fixture's own connection before any racer exists, so the rows below are there
    // for every session opened later.
    void prepare() override
    {
        // A fixed day, the same 2026-06-05 that the bills, completions and settlements below
        // carry.
        fx->clock().set(QDateTime(QDate(2026, 6, 5), QTime(9, 0)));
        repairMode = acc().insert("insert into aa_repairmode (name, qc) values ('上门', 0)", {}, "repairmodeid");
        installMode = acc().insert("insert into aa_installmode (name) values ('上门')", {}, "installmodeid");
        customer = acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        provider = acc().insert(
            "insert into aa_company (name, provider, ichargeflag1, ichargeflag2, rchargeflag2, specialrepair) values "
            "('厂商甲', 1, 1, 1, 1, 1)",
            {}, "companyid");
        cancelReason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
        const qint64 account =
            acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        chargeType = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account},
                                  "chargetypeid");
        // Goods lines and opening stock all use this first store; the second one's id is not kept.
        store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
        acc().insert("insert into aa_store (name, typeflag) values ('废品仓', 1)", {}, "storeid");
        // The price of 40 is repeated in newWork, whose service line sends 40 as old and new
        // amount with a discount factor of 1. Change them together.
        service = acc().insert(
            "insert into aa_service (tablecode, name, customeramount, typeflag) values ('S1', '清洗', 40, 2)", {},
            "serviceid");
        // Two technicians who log in with no right of their own: they complete the work
        // orders they work on; both earn commission.
        for (int i = 0; i < 2; ++i) {
            technicians[i] = technicianWith({}, QStringLiteral("技术员%1").arg(i + 1));
            // A constant as formula, so each technician's commission is not zero and a move to
            // audit has lines to write. The correction test puts a formula with variables in its
            // place.
            acc().exec("update aa_staff set rpformula = '5', isformula = '5' where staffid = ?", {technicians[i]});
        }
        // Enough that belts do not run out. The racing steps use at most 14 per kind and round, so
        // 14 * 2 * 12 = 336, and the concurrent life at most 4 * 100 * 2 = 800. A refusal for
        // stock can then only concern a goods made scarce on purpose.
        belt = newGoods(QStringLiteral("皮带"), "1000", false);
        // Taken last, so that lines logged during set-up do not count against the test.
        logBefore = logLines();
    }

    // A goods of its own with its opening stock, through the ledger.
    qint64 newGoods(const QString &name, const char *qty, bool negativeAllowed)
    {
        // The running number makes the code distinct while the name stays the same: a second motor
        // gets another code but is still called 电机. The stock refusal quotes the name, so one
        // expected text fits every round.
        const qint64 g = acc().insert("insert into aa_goods (tablecode, name, sprice, losestock) values (?, ?, 30, ?)",
                                      {name + QString::number(++goodsMade), name, negativeAllowed ? 1 : 0}, "goodsid");
        // Posted through the ledger and not written into the stock columns, so that the journal
        // accounts for the opening quantity as well. checkStock compares the store rows with the
        // journal and would report stock that has no entry there.
        stock::Ledger ledger(acc(), {.operatorId = 1, .administrator = true, .now = fx->clock().now()});
        EXPECT_TRUE(ledger
                        .post({.family = stock::kOpeningFamily, .kind = 0, .billId = g, .rowId = g, .goodsId = g,
                               .storeId = store, .qty = Decimal::parse(QString::fromLatin1(qty)),
                               .price = Decimal::parse(QStringLiteral("12.5"))})
                        .isEmpty());
        return g;
    }

    // ------------------------------------------------------------------ calls

    Answer step(Session &s, const Kind &k, qint64 id, int action, const QString &set = QString())
    {
        // The second header field is 0 when the step changes no columns and 2 when a set list
        // comes with it. The set list is a fragment of SQL assignments, so text values in it carry
        // their own quotes.
        return call(s, ISRP_EditBill,
                    {texts({QString::number(k.kind), set.isEmpty() ? "0" : "2", QString::number(id), set, "1",
                            QString::number(action)}),
                     QVariant()});
    }
    // The lines travel as three pairs of counts and rows, of which these tests fill only the
    // first; the other two go as zero counts with no rows. Each count list has three places, for
    // technicians, services and goods in that order.
    Answer dispatch(Session &s, const QStringList &header, const QStringList &insCount = {},
                    const QStringList &ins = {})
    {
        const QStringList none{"0", "0", "0"};
        return call(s, DP_EditBill1,
                    {texts(header), texts(insCount.isEmpty() ? none : insCount), texts(ins), texts(none),
                     texts(QStringList()), texts(none), texts(QStringList()), QVariant()});
    }
    static QStringList goodsLine(qint64 store, qint64 goods, int qty)
    {
        // Five strings per line: columns, values and three blanks. The price is 30 whatever the
        // goods, chargeflag 0 puts the line on the customer's side, and outbuy 0 marks it as
        // coming out of the store, which is what checkReserved selects by.
        return {"storeid,goodsid,chargeflag,qty,newprice,taxrate,outbuy,costprice",
                QStringLiteral("%1,%2,0,%3,30,0,0,0").arg(store).arg(goods).arg(qty), "", "", ""};
    }
    // A new work order of the order: its technicians, a service line for the customer and,
    // with goods, a goods line from the store.
    Answer newWork(Session &s, const Kind &k, qint64 order, const QList<qint64> &techs, qint64 goods, int qty)
    {
        // The rows follow one another without separators, so their order must match the counts
        // sent below. Two technicians with a goods line give the counts 2, 1, 1 and (2 + 1 + 1) *
        // 5 = 20 strings.
        QStringList ins;
        for (qint64 t : techs)
            ins << QStringList{"technicianid", QString::number(t), "", "", ""};
        ins << QStringList{"serviceid,chargeflag,oldamount,disc,newamount", QStringLiteral("%1,0,40,1,40").arg(service),
                           "", "", ""};
        // Goods 0 stands for no goods line; the same test decides the count below, and the two
        // must agree.
        if (goods > 0)
            ins << goodsLine(store, goods, qty);
        // A work order id of 0 with columns and values makes a new work order. The last header
        // field tells the calls apart: 0 here, 1 when lines are added and 2 for a completion.
        return dispatch(s,
                        {QString::number(k.kind), "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                         QStringLiteral("'2026-06-05 10:00:00',1,null,%1,%2").arg(k.kind).arg(order), "3", "1", "0"},
                        {QString::number(techs.size()), "1", goods > 0 ? "1" : "0"}, ins);
    }
    Answer addGoods(Session &s, const Kind &k, qint64 work, qint64 goods, int qty)
    {
        // Names an existing work order and leaves its own columns alone; only the third count is
        // set, for a single goods line.
        return dispatch(s, {QString::number(k.kind), "0", QString::number(work), "", "", "3", "1", "1"}, {"0", "0", "1"},
                        goodsLine(store, goods, qty));
    }
    Answer complete(Session &s, const Kind &k, qint64 work)
    {
        // Carries no lines, only the end date as a set list. Nothing in the request says who is
        // completing: that comes from the operator bound to the session.
        return dispatch(s, {QString::number(k.kind), "2", QString::number(work), "", "enddate='2026-06-05 12:00:00'",
                            "0", "1", "2"});
    }
    Answer settle(Session &s, const Kind &k, qint64 order, int paid)
    {
        // Other charges and discount are sent as 0, so the customer's total stays the sum of the
        // service and goods lines. A payment below that total is allowed: the races pay 10 and
        // leave the rest owed.
        const QString set = QStringLiteral("invoiceid=null,invoiceno='',chargetypeid=%1,chargedate='2026-06-05',"
                                           "customerotheramount=0,customerpayamount=%2,customerdiscamount=0")
                                .arg(chargeType)
                                .arg(paid);
        return call(s, ISRP_Charge,
                    {texts({QString::number(k.kind), "1", "1", QString::number(k.settle)}),
                     texts({set, QString::number(order)}), QVariant()});
    }
    Answer cancel(Session &s, const Kind &k, qint64 order)
    {
        // Action 100 cancels either kind, which is why it is not a field of Kind.
        return step(s, k, order, 100, QStringLiteral("cancelid=%1,uncomment='客户取消'").arg(cancelReason));
    }

    // The fixture's session, for steps before or after a race. A racing task must use the session
    // it is given, because this connection belongs to the test's thread.
    Session &own() { return fx->session(); }

    qint64 registered(const Kind &k)
    {
        // Registering takes two calls: the first creates the order and answers its id in the third
        // result field, the second names the manufacturer. The same company is also made the
        // information-fee party, so orders built here can go through both of those settlements.
        const QStringList columns = {"billdate", "customerid", "billtype", k.modeColumn};
        const QStringList values = {"'2026-06-05 09:00:00'", QString::number(customer), "0",
                                    QString::number(k.kind == 1 ? repairMode : installMode)};
        const Answer a = call(ISRP_CreateBill, {texts({QString::number(k.kind), "1", "1"}), texts({columns.join(',')}),
                                                texts({values.join(',')}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        const qint64 id = a.result.value(2).toLongLong();
        const Answer e = step(own(), k, id, 0, QStringLiteral("providerid=%1,providerinfoid=%1").arg(provider));
        EXPECT_EQ(e.status, S_OK_) << e.result.value(0).toStdString();
        return id;
    }
    qint64 lastWork(const Kind &k, qint64 order)
    {
        // Ids grow, so the highest is the newest work order. For an order from inDispatch that is
        // its only one.
        return count("select max(workdetailid) from aa_workdetail where billtype = ? and referbillid = ?",
                     {k.kind, order});
    }
    // An order in dispatch with one open work order of both technicians (goods: a line of
    // qty of them); answers the order.
    qint64 inDispatch(const Kind &k, qint64 goods = 0, int qty = 1)
    {
        // The work order stays uncompleted and its goods line, if there is one, is still in the
        // store: the goods leave when dispatch is done, not when the line is written.
        const qint64 id = registered(k);
        const Answer a = newWork(own(), k, id, {technicians[0], technicians[1]}, goods, qty);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        return id;
    }
    // An order waiting for settlement: its work order with a belt completed, its dispatch done.
    qint64 inSettlement(const Kind &k)
    {
        // The order of calls counts: the work order is completed while the order is still in
        // dispatch, and only then is dispatch closed, which takes the belt out of stock. Each
        // answer is checked, so a failed set-up is reported here and not as a lost race.
        const qint64 id = inDispatch(k, belt, 1);
        EXPECT_EQ(complete(own(), k, lastWork(k, id)).status, S_OK_);
        const Answer a = step(own(), k, id, k.dispatched);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        return id;
    }

    QString codeOf(const Kind &k, qint64 id)
    {
        // The refusals name the order by this code. A test whose race might change the order reads
        // it beforehand.
        return acc()
            .scalar(QStringLiteral("select billcode from %1 where %2 = ?").arg(k.table, k.key), {id})
            .toString();
    }
    int stateOf(const Kind &k, qint64 id)
    {
        return int(count(QStringLiteral("select billstate from %1 where %2 = ?").arg(k.table, k.key), {id}));
    }

    // ------------------------------------------------------------------ what must hold

    using Problems = QStringList;

    // Exactly one of the two answers is a success, the other a refusal with one of the
    // texts; the refusal's text is named in what.
    void expectOneWins(const std::vector<Answer> &a, const QStringList &refusals, const std::string &what)
    {
        // Written for exactly two answers. No winner is as wrong as two, so the number of
        // successes is compared with 1 and both result texts are printed.
        const int won = int(a[0].status == S_OK_) + int(a[1].status == S_OK_);
        EXPECT_EQ(won, 1) << what << ": " << a[0].result.value(0).toStdString() << " / "
                          << a[1].result.value(0).toStdString();
        // A refusal with an unexpected text also fails, even when just one call won: a general
        // save error would mean the loser hit a conflict instead of being told what had changed.
        for (const Answer &x : a)
            if (x.status != S_OK_)
                EXPECT_TRUE(refusals.contains(x.result.value(0)))
                    << what << ": refused with " << x.result.value(0).toStdString() << ", not one of "
                    << refusals.join(QStringLiteral(" | ")).toStdString();
    }

    // Stock: every store row's stock is its journal's, every goods' the sum of its
    // stores; a line of work-order goods is out exactly while its journal has it out.
    void checkStock(Problems &out)
    {
        // Covers the store and goods totals; the queries after it go down to the single goods
        // lines.
        out += livestest::storeProblems(acc());
        for (const auto &r :
             acc()
                 .query("select g.goodsdetailid, g.qty, g.outflag, coalesce((select sum(j.qty) from st_stockjournal j "
                        "where j.family = 50 and j.detailid = g.goodsdetailid), 0) from aa_goodsdetail g")
                 .rows) {
            const bool marked = r[2].toInt() == 1;
            // Goods going out are negative in the journal. A line of 2 that has left sums to -2,
            // which is turned round and compared with its qty. An unmarked line must sum to zero,
            // so one that went out and came back (-2 + 2) passes, while goods sent back twice do
            // not.
            const Decimal net = Decimal::fromVariant(r[3]);
            if (marked ? money((-net).toVariant()) != money(r[1]) : !net.isZero())
                out << QStringLiteral("goods line %1 of qty %2, outflag %3, the journal has %4 out")
                           .arg(r[0].toString(), money(r[1]), r[2].toString(), money(r[3]));
        }
        // Lines net out of a store belong to a line that is still there.
        if (const qint64 n = count("select count(*) from (select detailid from st_stockjournal j where family = 50 and "
                                   "not exists (select 1 from aa_goodsdetail g where g.goodsdetailid = j.detailid) "
                                   "group by detailid having sum(qty) <> 0) x"))
            out << QStringLiteral("%1 lines out of a store whose goods line is gone").arg(n);
    }

    // Reserved stock: the lines still to leave their store, per order.
    void checkReserved(Problems &out)
    {
        // The same figure obtained in two ways: reserved from the server's own open-lines query,
        // wanted straight from the goods lines. Both maps use keys like "repair 7", so they can be
        // compared whole.
        QMap<QString, QString> reserved, wanted;
        // The open-lines query numbers the orders 12 for installations and 13 for repairs, unlike
        // the kind and referKind used elsewhere here; they are turned into names to match the
        // other map. Sums of zero are dropped on both sides, or an order could appear in one map
        // only.
        for (const auto &r : acc()
                                 .query(QStringLiteral("select a.referbilltype, a.referbillid, coalesce(sum(a.qty), 0) "
                                                       "from (") +
                                        openlines::lines(openlines::Kind::Reserved) +
                                        QStringLiteral(") a where a.referbilltype in (12, 13) group by "
                                                       "a.referbilltype, a.referbillid having sum(a.qty) <> 0"))
                                 .rows)
            reserved[QStringLiteral("%1 %2").arg(r[0].toInt() == 12 ? "installation" : "repair", r[1].toString())] =
                money(r[2]);
        // A line still holds stock if neither its work order nor its order is in state 20, the
        // order is not cancelled, and the goods come from the store and have not left it. A change
        // to what the server counts as reserved has to be repeated in these conditions.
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
        if (reserved != wanted)
            out << QStringLiteral("reserved stock %1, the lines still to leave %2")
                       .arg(QStringList(reserved.keys()).join(','), QStringList(wanted.keys()).join(','));
    }

    // One order: its settled sides have one item of their total (an unsettled side
    // none), its totals are its lines', its automatic commission lines are never doubled
    // and never there once it is cancelled.
    void checkOrder(const Kind &k, qint64 id, Problems &out)
    {
        const QString what = QStringLiteral("%1 %2").arg(QString::fromLatin1(k.name)).arg(id);
        // The columns are read by position further down, so a new one belongs at the end of the
        // list.
        const RowPacket h = acc().query(
            QStringLiteral("select customerchargeflag, customertotalamount, customerpayamount, providerchargeflag, "
                           "providertotalamount, customerserviceamount, customergoodsamount, customerotheramount, "
                           "customerdiscamount, coalesce(cancelid, 0), billstate from %1 where %2 = ?")
                .arg(k.table, k.key),
            {id});
        // A deleted order is checked too: no work orders, commission lines or open items may still
        // refer to it. That catches a delete which raced with a step writing such rows.
        if (h.rows.isEmpty()) {
            // Each statement uses only some of the markers, so they are filled by replace and not
            // by arg. arg fills the lowest marker present, and the kind would land in %2 of the
            // second statement.
            for (const char *sql :
                 {"select count(*) from aa_workdetail where billtype = %1 and referbillid = ?",
                  "select count(*) from aa_dispatchdetail where referbilltype = %2 and referbillid = ?",
                  "select count(*) from ac_counteract where chargetype in (%3, %4) and referbillid = ?"})
                if (const qint64 n = count(QString::fromLatin1(sql)
                                               .replace(QLatin1String("%1"), QString::number(k.kind))
                                               .replace(QLatin1String("%2"), QString::number(k.referKind))
                                               .replace(QLatin1String("%3"), QString::number(k.customerItem))
                                               .replace(QLatin1String("%4"), QString::number(k.providerItem)),
                                           {id}))
                    out << what + QStringLiteral(": deleted, %1 rows left (%2)").arg(n).arg(QString::fromLatin1(sql));
            return;
        }
        const auto &r = h.rows.first();
        // Positions in the row above for the customer's and the manufacturer's side. The -1 means
        // that the paid amount is not compared for the manufacturer.
        const struct {
            int item, flag, total, paid;
        } sides[] = {{k.customerItem, 0, 1, 2}, {k.providerItem, 3, 4, -1}};
        for (const auto &s : sides) {
            const RowPacket items = acc().query(
                "select totalamount, payamount from ac_counteract where chargetype = ? and referbillid = ?", {s.item, id});
            // A side settled at a total of zero counts as unsettled here, since there is nothing
            // to owe and so no item to expect.
            const bool settled = r[s.flag].toInt() != 0 && !Decimal::fromVariant(r[s.total]).isZero();
            if (!settled && !items.rows.isEmpty())
                out << what + QStringLiteral(": %1 items of chargetype %2 while unsettled").arg(items.rows.size()).arg(s.item);
            if (settled && items.rows.size() != 1)
                out << what + QStringLiteral(": %1 items of chargetype %2 while settled").arg(items.rows.size()).arg(s.item);
            // The item must carry the order's figures, not merely exist: after two settlements
            // with different amounts, a single item could still hold the loser's.
            if (settled && items.rows.size() == 1 &&
                (money(items.rows[0][0]) != money(r[s.total]) ||
                 (s.paid >= 0 && money(items.rows[0][1]) != money(r[s.paid]))))
                out << what + QStringLiteral(": item %1 paid %2, the order %3 paid %4")
                                  .arg(money(items.rows[0][0]), money(items.rows[0][1]), money(r[s.total]),
                                       s.paid >= 0 ? money(r[s.paid]) : QStringLiteral("-"));
        }
        // Work orders in state 20 are left out, so their lines must not be part of the order's
        // amounts either. The question mark inside is bound by each of the two queries this text
        // is put into.
        const QString works = QStringLiteral("select workdetailid from aa_workdetail where billtype = %1 and "
                                             "referbillid = ? and billstate <> 20")
                                  .arg(k.kind);
        const QString services = money(acc().scalar(
            QStringLiteral("select coalesce(sum(newamount), 0) from aa_servicedetail where chargeflag = 0 and "
                           "workdetailid in (") + works + QLatin1Char(')'),
            {id}));
        const QString goods = money(acc().scalar(
            QStringLiteral("select coalesce(sum(goodsamount), 0) from aa_goodsdetail where chargeflag = 0 and "
                           "workdetailid in (") + works + QLatin1Char(')'),
            {id}));
        if (money(r[5]) != services || money(r[6]) != goods)
            out << what + QStringLiteral(": service %1 goods %2, its lines %3 and %4")
                              .arg(money(r[5]), money(r[6]), services, goods);
        // Services, goods and other charges less the discount: with 40, 30, 0 and 0 the order must
        // say 70. The parts were compared with the lines just above, so this leaves only the
        // addition to check.
        const Decimal total = Decimal::fromVariant(r[5]) + Decimal::fromVariant(r[6]) + Decimal::fromVariant(r[7]) -
                              Decimal::fromVariant(r[8]);
        if (money(r[1]) != money(total.toVariant()))
            out << what + QStringLiteral(": customer total %1, its parts %2").arg(money(r[1]), money(total.toVariant()));
        // The same member may have several lines in different roles, hence the grouping by both.
        // Only lines with autoflag 1, the computed ones, are counted; a line corrected by hand has
        // 2.
        if (const qint64 n = count("select count(*) from (select staffid, roletypeid from aa_dispatchdetail where "
                                   "billtype = 0 and autoflag = 1 and referbilltype = ? and referbillid = ? group by "
                                   "staffid, roletypeid having count(*) > 1) x",
                                   {k.referKind, id}))
            out << what + QStringLiteral(": %1 members with doubled commission lines").arg(n);
        if (r[9].toLongLong() != 0 &&
            count("select count(*) from aa_dispatchdetail where autoflag = 1 and referbilltype = ? and referbillid = ?",
                  {k.referKind, id}) > 0)
            out << what + QStringLiteral(": commission lines of a cancelled order");
    }

    // Stock, reserved stock and open items are checked over the whole database, and only
    // checkOrder goes by the list. Call it when no other session is working: the figures come from
    // many separate queries, and a step between two of them would look like a mismatch.
    Problems checkAll(const QList<std::pair<const Kind *, qint64>> &orders)
    {
        Problems out;
        checkStock(out);
        checkReserved(out);
        out += openitems::check(acc());
        for (const auto &[k, id] : orders)
            checkOrder(*k, id, out);
        return out;
    }

    void expectNoFaultLogged()
    {
        // Compares with the number of lines after set-up and prints only the new ones.
        const QStringList lines = fx->errorLogLines();
        EXPECT_EQ(lines.size(), logBefore) << lines.mid(logBefore).join(QLatin1Char('\n')).toStdString();
    }

    qint64 repairMode = 0, installMode = 0, customer = 0, provider = 0, chargeType = 0, store = 0, service = 0;
    qint64 cancelReason = 0, belt = 0;
    qint64 technicians[2] = {};
    int goodsMade = 0;
    int logBefore = 0;
};

// Rounds per kind. The winner depends on how the threads happen to run, so each race is repeated
// on a fresh order to give both outcomes a chance.
constexpr int kRounds = 12;

std::string named(const Kind &k, const char *race, int round)
{
    return std::string(k.name) + " " + race + ", round " + std::to_string(round);
}

// Two steps of the same order at once, where only one of them may be taken.
TEST_P(ServiceConcurrencyTest, OneOfTwoRacingStepsWinsTheOtherIsRefusedCleanly)
{
    // Two sessions of the same administrator, so no refusal in this test can come from a missing
    // right.
    Racers racers(*this, {{1, true}, {1, true}});
    for (const Kind &k : kKinds)
        for (int round = 0; round < kRounds; ++round) {
            // The racers are waiting at their start barrier here, so the clock moves under no
            // running call.
            fx->clock().advance(60 * 1000);
            QList<std::pair<const Kind *, qint64>> orders; // of this round
            // Two moves to audit: one set of commission lines.
            {
                const qint64 id = inSettlement(k);
                const QString code = codeOf(k, id);
                const Task toAudit = [&](Session &s) { return step(s, k, id, k.toAudit); };
                expectOneWins(racers.run({toAudit, toAudit}), {kWrongState.arg(code)}, named(k, "two moves to audit", round));
                EXPECT_EQ(stateOf(k, id), k.auditState);
                // Only shows that the winner wrote commission lines at all; whether a member has
                // them twice is left to checkOrder at the end of the round.
                EXPECT_GT(count("select count(*) from aa_dispatchdetail where autoflag = 1 and referbilltype = ? and "
                                "referbillid = ?",
                                {k.referKind, id}),
                          0);
                orders << std::pair{&k, id};
            }
            // Two customer settlements: one receivable.
            {
                const qint64 id = inSettlement(k);
                const Task settled = [&](Session &s) { return settle(s, k, id, 10); };
                expectOneWins(racers.run({settled, settled}), {kSettled.arg(codeOf(k, id))},
                              named(k, "two settlements", round));
                EXPECT_EQ(count("select count(*) from ac_counteract where chargetype = ? and referbillid = ?",
                                {k.customerItem, id}),
                          1);
                orders << std::pair{&k, id};
            }
            // Two in-warranty settlements of the same order with other figures (two clerks,
            // or one whose first answer was lost): one claim of the winner's figures, the
            // loser's change not left behind.
            {
                const qint64 id = inSettlement(k);
                // Builds a task for one figure. The figure is captured by value because the
                // parameter is gone when the task runs; the rest are locals of this block, which
                // outlive the race.
                const auto claim = [&](int other) {
                    return [&, other](Session &s) {
                        return step(s, k, id, k.provider,
                                    QStringLiteral("providerotheramount=%1,providerroadsubsidyamount=0,"
                                                   "providercarfareamount=0,providerdiscamount=0,"
                                                   "providerchargedate='2026-06-05'")
                                        .arg(other));
                    };
                };
                const std::vector<Answer> a = racers.run({claim(5), claim(7)});
                const std::string what = named(k, "two in-warranty settlements", round);
                expectOneWins(a, {kSettled.arg(codeOf(k, id))}, what);
                // The answers stand in task order, so the first one's status tells whether 5 or 7
                // was saved. The other amounts are 0, so the claim's total must be that same
                // figure. A mixture, with the order from one call and the item from the other,
                // fails one of the two comparisons.
                const QString won = money(a[0].status == S_OK_ ? 5 : 7);
                EXPECT_EQ(
                    money(acc().scalar(
                        QStringLiteral("select providerotheramount from %1 where %2 = ?").arg(k.table, k.key), {id})),
                    won)
                    << what;
                EXPECT_EQ(money(acc().scalar("select totalamount from ac_counteract where chargetype = ? and "
                                             "referbillid = ?",
                                             {k.providerItem, id})),
                          won)
                    << what;
                orders << std::pair{&k, id};
            }
            // An in-warranty settlement against its undo sent on the settled order: either
            // settled with its one item, or settled and undone with none.
            {
                const qint64 id = inSettlement(k);
                const QString set = QStringLiteral("providerotheramount=6,providerroadsubsidyamount=0,"
                                                   "providercarfareamount=0,providerdiscamount=0,"
                                                   "providerchargedate='2026-06-05'");
                // The order must already be settled, or the undo would have nothing to take back;
                // without that the race is meaningless, so the test stops here.
                ASSERT_EQ(step(own(), k, id, k.provider, set).status, S_OK_);
                const std::vector<Answer> a = racers.run({[&](Session &s) { return step(s, k, id, k.undoProvider); },
                                                          [&](Session &s) { return step(s, k, id, k.provider, set); }});
                const std::string what = named(k, "an in-warranty undo against a settlement", round);
                // The undo wins in either order. If the settlement runs first, it is refused
                // because the order is settled, and the undo follows; if the undo runs first, the
                // settlement settles the order afresh.
                EXPECT_EQ(a[0].status, S_OK_) << what << ": " << a[0].result.value(0).toStdString();
                if (a[1].status != S_OK_)
                    EXPECT_EQ(a[1].result.value(0), kSettled.arg(codeOf(k, id))) << what;
                const qint64 settled =
                    count(QStringLiteral("select providerchargeflag from %1 where %2 = ?").arg(k.table, k.key), {id});
                // The flag must agree with the second answer: 1 if the new settlement was
                // accepted, 0 if it was refused and the undo came last.
                EXPECT_EQ(settled, a[1].status == S_OK_ ? 1 : 0) << what;
                orders << std::pair{&k, id};
            }
            // Two information-fee settlements with other fees: one payable, of the fee
            // that won.
            {
                const qint64 id = inSettlement(k);
                // Used by this race alone and therefore not part of Kind. checkOrder has no side
                // for the information fee either, so the item is counted and compared right here.
                const int action = k.kind == 1 ? 14 : 9, item = k.kind == 1 ? 28 : 27;
                const auto claim = [&](int fee) {
                    return [&, fee](Session &s) {
                        return step(
                            s, k, id, action,
                            QStringLiteral("providerinfoamount=%1,providerinfochargedate='2026-06-05'").arg(fee));
                    };
                };
                const std::vector<Answer> a = racers.run({claim(20), claim(30)});
                const std::string what = named(k, "two information-fee settlements", round);
                expectOneWins(a, {kSettled.arg(codeOf(k, id))}, what);
                const QString won = money(a[0].status == S_OK_ ? 20 : 30);
                EXPECT_EQ(
                    money(acc().scalar(
                        QStringLiteral("select providerinfoamount from %1 where %2 = ?").arg(k.table, k.key), {id})),
                    won)
                    << what;
                const RowPacket items = acc().query(
                    "select totalamount from ac_counteract where billtype = 1 and chargetype = ? and referbillid = ?",
                    {item, id});
                // Stops the test unless there is exactly one row, because the next line reads it.
                ASSERT_EQ(items.rows.size(), 1) << what;
                EXPECT_EQ(money(items.rows[0][0]), won) << what;
                orders << std::pair{&k, id};
            }
            // A settlement against a move back to dispatch: settled and in settlement, or
            // back in dispatch with nothing owed and the goods back in the store.
            {
                const qint64 id = inSettlement(k);
                const QString code = codeOf(k, id);
                const std::vector<Answer> a = racers.run(
                    {[&](Session &s) { return settle(s, k, id, 10); }, [&](Session &s) { return step(s, k, id, k.back); }});
                const std::string what = named(k, "a settlement against a move back", round);
                // True only when exactly one call succeeded: the first answer's success has to
                // equal the second one's failure.
                EXPECT_EQ(a[0].status == S_OK_, a[1].status != S_OK_)
                    << what << ": " << a[0].result.value(0).toStdString() << " / " << a[1].result.value(0).toStdString();
                // The loser's message depends on who won. After a move back the order is in
                // dispatch, so the settlement hears of a changed state. A settlement leaves the
                // state as it was, so the move back is refused because the order is settled.
                if (a[1].status == S_OK_) {
                    EXPECT_EQ(a[0].result.value(0), kWrongState.arg(code)) << what;
                    EXPECT_EQ(stateOf(k, id), 0) << what;
                } else {
                    EXPECT_EQ(a[1].result.value(0), kSettled.arg(code)) << what;
                    EXPECT_EQ(stateOf(k, id), k.settleState) << what;
                }
                orders << std::pair{&k, id};
            }
            // Dispatch done against a cancel: the goods out exactly when dispatch won.
            {
                const qint64 id = inDispatch(k, belt, 2);
                const QString code = codeOf(k, id);
                const std::vector<Answer> a = racers.run({[&](Session &s) { return step(s, k, id, k.dispatched); },
                                                          [&](Session &s) { return cancel(s, k, id); }});
                const std::string what = named(k, "dispatch done against a cancel", round);
                expectOneWins(a, {kWrongState.arg(code)}, what);
                // A cancel takes the order straight from dispatch to audit, past settlement.
                // Either winner changes the state, which is why the loser gets the same refusal in
                // both cases.
                EXPECT_EQ(stateOf(k, id), a[0].status == S_OK_ ? k.settleState : k.auditState) << what;
                // Counts lines and not pieces: the one line of 2 belts gives 1 when dispatch won
                // and 0 when the cancel did.
                EXPECT_EQ(count("select count(*) from aa_goodsdetail g join aa_workdetail w on w.workdetailid = "
                                "g.workdetailid where w.billtype = ? and w.referbillid = ? and g.outflag = 1",
                                {k.kind, id}),
                          a[0].status == S_OK_ ? 1 : 0)
                    << what;
                orders << std::pair{&k, id};
            }
            // Two deletes: the order goes once, the other hears it is gone.
            {
                const qint64 id = inDispatch(k, belt, 1);
                const Task removed = [&](Session &s) { return step(s, k, id, k.remove); };
                expectOneWins(racers.run({removed, removed}), {kNoOrder}, named(k, "two deletes", round));
                EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ?").arg(k.table, k.key), {id}), 0);
                // The deleted order stays in the list on purpose, so that checkOrder looks for
                // rows left behind.
                orders << std::pair{&k, id};
            }
            // A goods line added while dispatch is done: the line either left with the
            // others or was refused.
            {
                const qint64 id = inDispatch(k, belt, 1);
                const qint64 work = lastWork(k, id);
                const QString code = codeOf(k, id);
                const std::vector<Answer> a = racers.run({[&](Session &s) { return addGoods(s, k, work, belt, 3); },
                                                          [&](Session &s) { return step(s, k, id, k.dispatched); }});
                const std::string what = named(k, "a goods line against dispatch done", round);
                // Closing dispatch is accepted either way. A line added before it leaves with the
                // rest, 1 + 3 = 4 belts; one that comes after it is refused.
                EXPECT_EQ(a[1].status, S_OK_) << what << ": " << a[1].result.value(0).toStdString();
                if (a[0].status != S_OK_)
                    EXPECT_EQ(a[0].result.value(0), kNotDispatching.arg(code)) << what;
                // A line with outflag 0 would be one accepted after the others had left, with
                // nothing to take it out of the store any more.
                EXPECT_EQ(count("select count(*) from aa_goodsdetail where workdetailid = ? and outflag = 0", {work}), 0)
                    << what;
                orders << std::pair{&k, id};
            }
            // A settlement against a move to audit: the order audited with what it was
            // settled at, or refused settled.
            {
                const qint64 id = inSettlement(k);
                const QString code = codeOf(k, id);
                const std::vector<Answer> a = racers.run({[&](Session &s) { return settle(s, k, id, 10); },
                                                          [&](Session &s) { return step(s, k, id, k.toAudit); }});
                const std::string what = named(k, "a settlement against a move to audit", round);
                // An order may go to audit unsettled, so the move succeeds whichever call is
                // first. The settlement is refused only when it comes second.
                EXPECT_EQ(a[1].status, S_OK_) << what << ": " << a[1].result.value(0).toStdString();
                if (a[0].status != S_OK_)
                    EXPECT_EQ(a[0].result.value(0), kWrongState.arg(code)) << what;
                orders << std::pair{&k, id};
            }
            const Problems problems = checkAll(orders);
            // Checked per round and ending the test, so a failure names the round that caused it.
            // Leaving early is no problem for the racers: their destructor releases the threads
            // and joins them.
            ASSERT_TRUE(problems.isEmpty()) << k.name << " round " << round << ":\n  "
                                            << problems.join(QStringLiteral("\n  ")).toStdString();
        }
    expectNoFaultLogged();
}

// The two technicians of one work order complete it at once: one completion.
TEST_P(ServiceConcurrencyTest, TwoTechniciansCompletingOneWorkOrder)
{
    // Neither is an administrator or has been given a right; inDispatch puts both on the work
    // order, and that is what lets them complete it.
    Racers racers(*this, {{technicians[0], false}, {technicians[1], false}});
    for (const Kind &k : kKinds)
        for (int round = 0; round < kRounds; ++round) {
            const qint64 id = inDispatch(k, belt, 1);
            const qint64 work = lastWork(k, id);
            // The work order's own code, which is what the refusal quotes here, not the code of
            // the order it belongs to.
            const QString code = acc().scalar("select billcode from aa_workdetail where workdetailid = ?", {work}).toString();
            const Task completed = [&](Session &s) { return complete(s, k, work); };
            expectOneWins(racers.run({completed, completed}), {kWorkState.arg(code)},
                          named(k, "two completions", round));
            EXPECT_EQ(count("select billstate from aa_workdetail where workdetailid = ?", {work}), 1);
        }
    expectNoFaultLogged();
}

// Two cashiers settle the rest of one engineering order at once, each paying all that is
// left: one period is taken and the other is told it pays too much; the order's running
// totals and the customer's item are the winner's alone. Then the record is taken back
// by both at once: once, the other told the record is gone, the cash account back to
// where it stood once.
TEST_P(ServiceConcurrencyTest, TwoCashiersSettlingOneEngineeringOrder)
{
    Racers racers(*this, {{1, true}, {1, true}});
    // prepare keeps only the charge type, so the cash account behind it is looked up again.
    const qint64 account =
        acc().scalar("select chargeaccountid from aa_chargetype where chargetypeid = ?", {chargeType}).toLongLong();
    // Engineering orders go through the same call as kind 2. Each order takes three strings,
    // namely set list, id and the values of the settlement record, so the count sent is the number
    // of strings divided by three.
    const auto engineeringCall = [&](Session &s, int action, const QStringList &rows) {
        return call(
            s, ISRP_Charge,
            {texts({"2", QString::number(rows.size() / 3), "1", QString::number(action)}), texts(rows), QVariant()});
    };
    for (int round = 0; round < kRounds; ++round) {
        const std::string what = "round " + std::to_string(round);
        // Written straight into the table in state 2 with 100 due, since only the settlement is
        // under test.
        const qint64 id =
            acc().insert("insert into ep_engineering (billcode, billstate, customerid, factamount) values "
                         "(?, 2, ?, 100)",
                         {QStringLiteral("E%1").arg(round), customer}, "engineeringid");
        const QString code = QStringLiteral("E%1").arg(round);
        const double cashBefore = ledgertest::accountAmount(acc(), account);
        const Task settled = [&](Session &s) {
            // The running total is raised by 100 and not set to 100, so a settlement taken twice
            // would show as 200 instead of hiding behind the same figure.
            return engineeringCall(s, 5,
                                   {QStringLiteral("customerpayamount=customerpayamount+100"), QString::number(id),
                                    QStringLiteral("null,'F',%1,'2026-06-05',0,100,0,%2,1").arg(chargeType).arg(id)});
        };
        // With 100 due and 100 taken by the winner nothing is left, so the loser's further 100 is
        // more than is owed.
        expectOneWins(racers.run({settled, settled}),
                      {QStringLiteral("服务单【%1】的本次现结不能大于应收金额！").arg(code)}, what);
        EXPECT_EQ(count("select count(*) from ep_engineeringsettlement where engineeringid = ?", {id}), 1) << what;
        EXPECT_DOUBLE_EQ(
            acc().scalar("select customerpayamount from ep_engineering where engineeringid = ?", {id}).toDouble(), 100)
            << what;
        EXPECT_EQ(count("select count(*) from ac_counteract where chargetype = 13 and referbillid = ?", {id}), 1)
            << what;
        // Measured as a difference, so the check does not depend on what the account already held.
        EXPECT_DOUBLE_EQ(ledgertest::accountAmount(acc(), account) - cashBefore, 100) << what;

        const qint64 record =
            acc()
                .scalar("select engineeringsettlementid from ep_engineeringsettlement where engineeringid = ?", {id})
                .toLongLong();
        // Addresses the settlement record and not the order. The first call removes that record,
        // so the second finds none; were both carried out, the order's paid total and the account
        // would end 100 too low.
        const Task undone = [&](Session &s) {
            return call(s, ISRP_EditBill, {texts({"2", "0", QString::number(record), "", "1", "8"}), QVariant()});
        };
        expectOneWins(racers.run({undone, undone}), {QStringLiteral("该结算记录不存在，请刷新后重试！")}, what);
        EXPECT_EQ(count("select count(*) from ep_engineeringsettlement where engineeringid = ?", {id}), 0) << what;
        EXPECT_DOUBLE_EQ(
            acc().scalar("select customerpayamount from ep_engineering where engineeringid = ?", {id}).toDouble(), 0)
            << what;
        EXPECT_DOUBLE_EQ(ledgertest::accountAmount(acc(), account), cashBefore) << what;
    }
    expectNoFaultLogged();
}

// A clerk corrects a technician's computed commission line while the audit desk's editor
// changes a figure the lines are worked out from: whichever comes first, nothing the
// clerk was told is saved is lost. Corrected first, the recompute keeps the correction in
// place of his computed line; computed again first, the correction finds its line gone
// and is refused, the new computed line standing.
TEST_P(ServiceConcurrencyTest, ACorrectionRacingARecomputeIsKeptOrRefused)
{
    // The lines must depend on a figure the recompute can change, which the constant formula from
    // the set-up does not.
    for (qint64 t : technicians)
        acc().exec("update aa_staff set rpformula = '<技术员>*5+<业绩点>', isformula = '<技术员>*5+<业绩点>' where "
                   "staffid = ?",
                   {t});
    const QString gone = QStringLiteral("明细记录不存在，请刷新后重试！");
    Racers racers(*this, {{1, true}, {1, true}});
    for (const Kind &k : kKinds)
        for (int round = 0; round < kRounds; ++round) {
            const qint64 id = inSettlement(k);
            ASSERT_EQ(step(own(), k, id, k.toAudit).status, S_OK_);
            // Taken after the move to audit, which writes the computed lines. The first of them is
            // corrected, whichever technician it belongs to; the checks afterwards follow that
            // technician.
            const RowPacket line = acc().query("select dispatchdetailid, staffid from aa_dispatchdetail where "
                                               "referbilltype = ? and referbillid = ? and autoflag = 1 and staffid in "
                                               "(?, ?) order by dispatchdetailid",
                                               {k.referKind, id, technicians[0], technicians[1]});
            ASSERT_FALSE(line.rows.isEmpty()) << named(k, "the technicians' lines", round);
            const qint64 lineId = line.rows[0][0].toLongLong(), technician = line.rows[0][1].toLongLong();
            const QString key = QStringLiteral("dispatchdetailid=%1").arg(lineId);
            const Task correction = [&](Session &s) {
                // One update in the first of two groups: set the amount to 7.77 on the line with
                // this id. The id is fixed before the race, so the correction fails if the
                // recompute has put a new line in its place.
                return call(s, DP_EditBill2,
                            {texts({QString::number(k.referKind), QString::number(id), "1"}), texts({"0", "0"}),
                             texts({}), texts({"1", "0"}), texts({"amount=7.77", key, "", key}), texts({"0", "0"}),
                             texts({}), QVariant()});
            };
            // Action 200 changes figures of an order already in audit, and the commission lines
            // are worked out again from them.
            const Task recompute = [&](Session &s) { return step(s, k, id, 200, "performancepoint=3"); };
            const std::vector<Answer> a = racers.run({correction, recompute});
            const std::string what = named(k, "a correction and a recompute", round);
            EXPECT_EQ(a[1].status, S_OK_) << what << ": " << a[1].result.value(0).toStdString();
            // Looked up by technician and not by line id, since a recompute leaves a line with
            // another id. Exactly one row is expected: a corrected line beside a newly computed
            // one would pay him twice.
            const RowPacket lines =
                acc().query("select amount, autoflag from aa_dispatchdetail where referbilltype = ? "
                            "and referbillid = ? and staffid = ?",
                            {k.referKind, id, technician});
            ASSERT_EQ(lines.rows.size(), 1) << what;
            // An accepted correction must still be there after the recompute, whichever was
            // written last: 7.77, with autoflag 2 marking it as changed by hand.
            if (a[0].status == S_OK_) {
                EXPECT_DOUBLE_EQ(lines.rows[0][0].toDouble(), 7.77) << what;
                EXPECT_EQ(lines.rows[0][1].toInt(), 2) << what;
            } else {
                EXPECT_EQ(a[0].result.value(0), gone) << what;
                // The recomputed amount: the formula's first term gives 5 and the performance
                // points add 3, so 8.
                EXPECT_DOUBLE_EQ(lines.rows[0][0].toDouble(), 8) << what;
                EXPECT_EQ(lines.rows[0][1].toInt(), 1) << what;
            }
        }
    expectNoFaultLogged();
}

// Two orders take the last unit of one goods: both lines hold it, one dispatch takes
// it out and the other is refused for the stock, whose line goes on holding it.
TEST_P(ServiceConcurrencyTest, TwoOrdersTakingTheLastUnitOfOneGoods)
{
    Racers racers(*this, {{1, true}, {1, true}});
    for (int round = 0; round < 2 * kRounds; ++round) {
        QList<std::pair<const Kind *, qint64>> orders; // of this round
        // Four rounds go through the pairs of kinds: installation with installation, repair with
        // installation, installation with repair, repair with repair. The 24 rounds give each pair
        // six turns.
        const Kind &k = kKinds[round % 2], &other = kKinds[(round / 2) % 2];
        // A new goods each round, since the last one's single unit is gone.
        const qint64 last = newGoods(QStringLiteral("电机"), "1", false);
        const qint64 a = inDispatch(k), b = inDispatch(other);
        const qint64 wa = lastWork(k, a), wb = lastWork(other, b);
        const std::string what = named(k, "two orders reserving the last unit", round);
        // Writing a line only reserves the goods and does not test the stock, so both calls must
        // succeed even with one unit between them. The contest is over the step that takes the
        // goods out.
        const std::vector<Answer> added = racers.run({[&](Session &s) { return addGoods(s, k, wa, last, 1); },
                                                      [&](Session &s) { return addGoods(s, other, wb, last, 1); }});
        ASSERT_EQ(added[0].status, S_OK_) << what << ": " << added[0].result.value(0).toStdString();
        ASSERT_EQ(added[1].status, S_OK_) << what << ": " << added[1].result.value(0).toStdString();
        const std::vector<Answer> done = racers.run({[&](Session &s) { return step(s, k, a, k.dispatched); },
                                                     [&](Session &s) { return step(s, other, b, other.dispatched); }});
        expectOneWins(done, {QStringLiteral("【电机】库存不足！")}, what);
        EXPECT_EQ(count("select goodstock from aa_goods where goodsid = ?", {last}), 0) << what;
        orders << std::pair{&k, a} << std::pair{&other, b};
        // The loser's order is still in dispatch with its line in the store, so checkReserved must
        // find that line on both sides.
        const Problems problems = checkAll(orders);
        ASSERT_TRUE(problems.isEmpty()) << what << ":\n  " << problems.join(QStringLiteral("\n  ")).toStdString();
    }
    expectNoFaultLogged();
}

// Four desks each take their own seeded series of steps over the same goods,
// technicians and customer, all at once, on any order of the lot.
TEST_P(ServiceConcurrencyTest, FourSessionsLivingTogetherKeepEveryLedgerInLine)
{
    constexpr int kSessions = 4, kSteps = 100;
    // Only 8 motors against plenty of belts, so the sessions also compete for a goods that can run
    // out.
    const qint64 motor = newGoods(QStringLiteral("电机"), "8", false);
    std::mutex mutex;
    QList<std::pair<const Kind *, qint64>> orders; // under mutex
    // Answers a copy of the pair, so the lock is not held during the call that follows. By then
    // another session may have moved or deleted the order, which is the situation wanted. A null
    // kind means that nothing is registered yet.
    auto anyOrder = [&](std::mt19937 &rng) -> std::pair<const Kind *, qint64> {
        std::lock_guard lock(mutex);
        if (orders.isEmpty())
            return {nullptr, 0};
        return orders[int(rng() % quint32(orders.size()))];
    };
    // One slot per session, written only by its own thread and read after the joins, so no lock is
    // needed.
    std::vector<QStringList> faults(kSessions);
    std::vector<QMap<QString, int>> tallies(kSessions);
    std::vector<std::thread> threads;
    // Counts the sessions alone; the main thread goes on to the joins.
    std::barrier<> start(kSessions);
    for (int i = 0; i < kSessions; ++i)
        threads.emplace_back([&, i] {
            std::unique_ptr<Session> s = fx->newSession();
            s->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
            server::bindOperator(*s, 1, QStringLiteral("管理员"), true, QString());
            // The seeds 7 to 10 fix each session's draws, but not the run as a whole: how the
            // threads interleave decides which orders and states the draws meet.
            std::mt19937 rng(quint32(7 + i));
            auto pick = [&](int n) { return int(rng() % quint32(n)); };
            start.arrive_and_wait();
            for (int n = 0; n < kSteps; ++n) {
                const auto [kp, id] = anyOrder(rng);
                Answer a;
                QString what;
                // Registers when there is no order yet, and otherwise about once in 16 steps, so
                // the lot stays small and sessions keep meeting on the same orders.
                if (!kp || pick(16) == 0) {
                    const Kind &k = kKinds[pick(2)];
                    const QStringList columns = {"billdate", "customerid", "billtype", k.modeColumn};
                    const QStringList values = {"'2026-06-05 09:00:00'", QString::number(customer), "0",
                                                QString::number(k.kind == 1 ? repairMode : installMode)};
                    a = call(*s, ISRP_CreateBill, {texts({QString::number(k.kind), "1", "1"}),
                                                   texts({columns.join(',')}), texts({values.join(',')}), QVariant()});
                    what = QStringLiteral("register");
                    if (a.status == S_OK_) {
                        // The order is listed only after the manufacturer step, so no other
                        // session works on it before that. It is listed even when that step is
                        // refused, because it exists and must pass the final checks.
                        const qint64 made = a.result.value(2).toLongLong();
                        a = step(*s, k, made, 0, QStringLiteral("providerid=%1,providerinfoid=%1").arg(provider));
                        what = QStringLiteral("register's manufacturer");
                        std::lock_guard lock(mutex);
                        orders << std::pair{&k, made};
                    }
                } else {
                    const Kind &k = *kp;
                    // Read through the session's own connection, before the step and apart from
                    // it, so the work order may have changed by the time the call is made.
                    const qint64 work = s->account()
                                            .scalar("select max(workdetailid) from aa_workdetail where billtype = ? and "
                                                    "referbillid = ?",
                                                    {k.kind, id})
                                            .toLongLong();
                    // Half the steps take the order on from where it stands.
                    int choice = pick(14);
                    // Blind draws alone would mostly be refused for the wrong state. The repeated
                    // numbers are weights: in dispatch, completing and closing dispatch have two
                    // chances in six each, a new work order and a goods line one. In other states
                    // the first draw stands.
                    if (pick(2) == 0) {
                        const int state = int(s->account()
                                                  .scalar(QStringLiteral("select billstate from %1 where %2 = ?")
                                                              .arg(QString::fromLatin1(k.table), QString::fromLatin1(k.key)),
                                                          {id})
                                                  .toLongLong());
                        if (state == 0)
                            choice = QList<int>{0, 2, 3, 3, 4, 4}[pick(6)];
                        else if (state == k.settleState)
                            choice = QList<int>{6, 7, 7, 8, 9, 9}[pick(6)];
                        else if (state == k.auditState)
                            choice = QList<int>{10, 11, 11}[pick(3)];
                    }
                    // Adding goods or completing needs a work order; without one the step makes it
                    // first.
                    if (work == 0 && (choice == 2 || choice == 3))
                        choice = 0;
                    switch (choice) {
                    case 0:
                    case 1:
                        what = QStringLiteral("work order");
                        a = newWork(*s, k, id, {technicians[pick(2)]}, pick(2) ? belt : motor, 1 + pick(2));
                        break;
                    case 2:
                        what = QStringLiteral("goods line");
                        a = addGoods(*s, k, work, pick(2) ? belt : motor, 1);
                        break;
                    case 3:
                        what = QStringLiteral("complete");
                        a = complete(*s, k, work);
                        break;
                    case 4:
                    case 5:
                        what = QStringLiteral("dispatch done");
                        a = step(*s, k, id, k.dispatched);
                        break;
                    case 6:
                        what = QStringLiteral("back");
                        a = step(*s, k, id, k.back);
                        break;
                    case 7:
                        what = QStringLiteral("settle");
                        // Pays either nothing or 10, so settlements with and without cash both
                        // occur.
                        a = settle(*s, k, id, 10 * pick(2));
                        break;
                    case 8:
                        what = QStringLiteral("undo settle");
                        a = step(*s, k, id, k.undoSettle);
                        break;
                    case 9:
                        what = QStringLiteral("to audit");
                        a = step(*s, k, id, k.toAudit);
                        break;
                    case 10:
                        what = QStringLiteral("back to settlement");
                        a = step(*s, k, id, k.backToSettle);
                        break;
                    case 11:
                        what = QStringLiteral("pass");
                        // Approving and taking back an approval share one case and are tallied
                        // under one name.
                        a = step(*s, k, id, pick(2) ? k.pass : k.unaudit);
                        break;
                    case 12:
                        what = QStringLiteral("cancel");
                        a = cancel(*s, k, id);
                        break;
                    case 13:
                        what = QStringLiteral("delete");
                        // The order stays in the list, so later draws may hit an order that is
                        // gone; such steps have to be refused like any other.
                        a = step(*s, k, id, k.remove);
                        break;
                    }
                }
                // The text between the brackets is cut out, so the same refusal for different
                // orders is counted under one key.
                tallies[i][what + (a.status == S_OK_ ? QStringLiteral(" done")
                                                     : QStringLiteral(" refused: ") +
                                                           a.result.value(0).replace(QRegularExpression(QStringLiteral("【[^】]*】")), QStringLiteral("【】")))]++;
                // A refusal says why; the default text of a failed save would hide a fault.
                if (a.status != S_OK_ && (a.result.value(0).isEmpty() || a.result.value(0) == QStringLiteral("保存失败！") ||
                                          a.result.value(0) == QStringLiteral("结算失败！")))
                    faults[i] << what + QStringLiteral(": ") + a.result.value(0);
            }
            s.reset();
        });
    // The faults, tallies and list of orders are read below without the mutex, which is allowed
    // only once every session has ended.
    for (auto &t : threads)
        t.join();
    for (int i = 0; i < kSessions; ++i)
        EXPECT_EQ(faults[i], QStringList()) << "session " << i;
    // The desks took the orders through their lives, not only through refusals.
    QMap<QString, int> all;
    for (const auto &t : tallies)
        for (auto it = t.constBegin(); it != t.constEnd(); ++it)
            all[it.key()] += it.value();
    // The keys are a step's name plus " done", hence the doubled word for closing dispatch. These
    // three steps carry an order from dispatch to audit; if one of them had never succeeded, the
    // checks below would prove little.
    for (const char *done : {"work order done", "dispatch done done", "to audit done"})
        EXPECT_GT(all.value(QString::fromLatin1(done)), 0) << done;
    const Problems problems = checkAll(orders);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n  ")).toStdString();
    // Sessions registering at the same moment must not draw the same code. Repairs and
    // installations are compared within their own table, work orders within their billtype.
    for (const char *sql : {"select count(*) from (select billcode from rp_repair group by billcode having count(*) > 1) x",
                            "select count(*) from (select billcode from is_install group by billcode having count(*) > 1) x",
                            "select count(*) from (select billtype, billcode from aa_workdetail group by billtype, "
                            "billcode having count(*) > 1) x"})
        EXPECT_EQ(count(QString::fromLatin1(sql)), 0) << sql;
    // Guards against a run that passes because nothing happened: goods must have moved, and at
    // least one order must have got past dispatch.
    EXPECT_GT(count("select count(*) from st_stockjournal where family = 50"), 0);
    EXPECT_GT(count("select count(*) from rp_repair where billstate > 0") + count("select count(*) from is_install "
                                                                                   "where billstate > 0"),
              0);
    expectNoFaultLogged();
}

// Runs each test above once per backend, with the backend's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, ServiceConcurrencyTest,
                         ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
