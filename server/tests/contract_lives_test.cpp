// SPDX-License-Identifier: GPL-3.0-or-later
// Whole lives of contracts and what quotes them, on both backends: from a fixed seed, a
// few hundred steps over two customers with two machines each make sales, repair and
// installation contracts of terms in force, over or ahead (some approved by the drafting
// form's 审核 as they are made), approve, unapprove, change (their customer, their type,
// their end) and delete them; make retail sales whose line quotes a sales contract,
// audit, un-audit and delete them, hand them to the other customer, make them wholesale
// or returns and let their line quote another contract; make repair and installation
// registrations quoting a contract, hand them to the other customer, cancel and delete
// them; and let days pass, so that terms begin and end. A clerk held to his own
// business (2700202) with every right of these bills takes turns with the
// administrator. After every step:
// - every quote names a contract on file, approved, of the quoting bill's kind and made
//   with the quoting bill's customer, and a sale quoting one is a retail sale-out;
// - a quote made in the step names a contract in force today, and one the clerk made a
//   contract of his own business (his pickers offer no other);
// - the live installation orders of a contract are no more than its machines;
// - a refused step wrote nothing and at most one error-log line, a done one none.
// At the end, the administrator undoing every sale and order leaves every contract
// unapprovable and deletable.
//
// A failure names the seed and the step; VENDREL_CONTRACT_SEED and VENDREL_CONTRACT_STEPS
// replay another seed or a longer life.
#include "lives_fixture.h"

#include <gtest/gtest.h>

#include <QMap>

using namespace vendrel;
using namespace vendrel::server;

namespace {

using livestest::Dice;
using livestest::envNumber;
using vendrel::server::testing::texts;

// The contract kinds, as billtype: 0 sales, 1 repair, 2 installation.
constexpr int kSalesContract = 0, kRepairContract = 1, kInstallContract = 2;

// The quoting bills: the sale rows, the repair orders and the installation orders, each
// with the contract kind it quotes and its customer.
struct Quoter {
    const char *what;
    int contractKind;
    const char *sql; // key, contract, customer of the rows quoting a contract; a sale's kind (0 a retail sale)
};
const Quoter kQuoters[] = {
    {"sale row", kSalesContract,
     "select d.saledetailid, d.referbillid, h.customerid, h.typeflag + 2 * h.billtype from ss_saledetail d join "
     "ss_sale h on h.saleid = d.saleid where d.referbilltype = 5"},
    {"repair order", kRepairContract,
     "select repairid, referbillid, customerid from rp_repair where referbilltype = 5"},
    {"installation order", kInstallContract,
     "select installid, referbillid, customerid from is_install where referbilltype = 5"},
};

// The service orders: ISRP kind, table and key, the contracts they quote, the delete
// action and the pass that ends a cancelled order.
struct OrderKind {
    const char *name;
    int kind;
    const char *table, *key;
    int contractKind, remove, pass;
};
const OrderKind kOrderKinds[] = {{"installation", 0, "is_install", "installid", kInstallContract, 23, 21},
                                 {"repair", 1, "rp_repair", "repairid", kRepairContract, 28, 26}};

// A contract's term, from and to in days from today: in force, in force for long, ahead,
// over.
const std::pair<int, int> kTerms[] = {{-9, 51}, {-9, 294}, {52, 204}, {-160, -10}};

class ContractLives : public livestest::LivesTest {
protected:
    void prepare() override
    {
        admin = fx->session().operatorId;
        fx->clock().set(QDateTime(QDate(2026, 6, 10), QTime(12, 0)));
        addPartners();
        addGoods(false);
        addStores();
        salesman =
            acc().insert("insert into aa_staff (tablecode, name, salesman) values ('S1', '张三', 1)", {}, "staffid");
        for (qint64 c : customers)
            for (const char *sn : {"A", "B"})
                machines[c] << acc().insert("insert into aa_devicedetail (customerid, sn1) values (?, ?)",
                                            {c, QStringLiteral("SN-%1-%2").arg(c).arg(QLatin1String(sn))},
                                            "devicedetailid");
        reason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
        // Every right of contracts, retail sales, repair and installation orders, held to
        // his own business.
        clerk = operatorWith({"2700202", "2402803", "2402807", "2402904", "2402905", "2402906", "2402907",
                              "2402908", "0400303", "0400304", "0400307", "0400505", "0400508", "1400103",
                              "1500103", "1500107", "1900104", "0900103", "1000103", "1000106", "1300104"});
        acc().exec("update aa_staff set salesman = 1 where staffid = ?", {clerk});
    }

    // ---------------------------------------------------------------- the forms' calls

    static QStringList contractHeader(int mode, qint64 id, const QString &cols, const QString &vals, int ins, int audit)
    {
        return {"0",
                "0",
                QString::number(mode),
                QString::number(id),
                "draftcontractid",
                cols,
                vals,
                QString::number(ins),
                "0",
                "0",
                "57",
                QString::number(audit),
                QString(),
                QString()};
    }
    Answer saveContract(const QStringList &head, QStringList ins = {})
    {
        return call(
            AA_EditBillDoc,
            {texts(head), texts(ins << QString()), texts({QString()}), texts({QString()}), QVariant(), QVariant()}, 5);
    }
    Answer newContract(int kind, qint64 customer, qint64 salesmanId, int term, int audit, int rows)
    {
        QStringList ins;
        if (kind == kSalesContract)
            ins << livestest::row("draftcontractdetailid", "goodsid,newprice,oldprice,serviceqty,servicetype",
                                  QStringLiteral("%1,90,100,0,0").arg(goods[0]));
        else
            for (int i = 0; i < rows; ++i)
                ins << livestest::row("draftcontractdetailid", "devicedetailid,serviceqty,servicetype",
                                      QStringLiteral("%1,0,0").arg(machines[customer][i]));
        const QString vals = QStringLiteral("%1,'2026-06-10',57,'HT-%2',%3,%4,%5,%6")
                                 .arg(kind)
                                 .arg(++numbered)
                                 .arg(dayOf(kTerms[term].first), dayOf(kTerms[term].second))
                                 .arg(customer)
                                 .arg(salesmanId);
        return saveContract(contractHeader(1, 0,
                                           "billtype,billdate,opid,contractno,startdate,enddate,customerid,salesmanid",
                                           vals, int(ins.size() / 5), audit),
                            ins);
    }
    QString dayOf(int fromToday) const
    {
        return fx->clock().now().date().addDays(fromToday).toString(QStringLiteral("''yyyy-MM-dd''"));
    }
    Answer changeContract(qint64 id, const QString &set) { return saveContract(contractHeader(2, id, {}, set, 0, 0)); }
    Answer approveContract(qint64 id)
    {
        // The approval goes through the bill save of the contract family (9), without the
        // document's element.
        QStringList head = contractHeader(0, id, {}, {}, 0, 1).mid(0, 13);
        head[0] = QStringLiteral("9");
        return call(AA_EditBill, {texts(head), texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                    4);
    }
    // 1 unapprove, 2 delete, as the contract query sends them.
    Answer contractAction(int flag, qint64 id)
    {
        return simple(AA_NoPassDelBill, {"6", flag == 2 ? "5" : "0", QString::number(flag), QString::number(id), "57"});
    }

    // A retail sale to customer with one line quoting contract (0: none).
    Answer newSale(qint64 customer, qint64 salesmanId, qint64 contract, int audit)
    {
        const QStringList line = livestest::row(
            "saledetailid",
            "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,discamount,qift,deliver,typeflag,"
            "referbilltype,referbillid",
            QStringLiteral("%1,%2,1,100,0.9,90,0,1,1,0,0,0,0,%3,%4")
                .arg(goods[0])
                .arg(storeA)
                .arg(contract ? 5 : 0)
                .arg(contract));
        return save(
            livestest::header(1, 1, 1, 0, "saleid", "billtype,saletype,billdate,typeflag,opid,customerid,salesmanid",
                              QStringLiteral("0,0,'2026-06-10',0,57,%1,%2").arg(customer).arg(salesmanId), 1, audit),
            line);
    }
    Answer changeSale(qint64 id, const QString &set)
    {
        return save(livestest::header(1, 1, 2, id, "saleid", {}, set, 0, 0));
    }
    // A change of the sale's one row: set on it.
    Answer changeSaleRow(qint64 id, const QString &set)
    {
        const QString cond =
            QStringLiteral("saledetailid=%1")
                .arg(count("select coalesce(max(saledetailid), 0) from ss_saledetail where saleid = ?", {id}));
        return save(livestest::header(1, 1, 2, id, "saleid", {}, {}, 0, 0, 1), {},
                    {set, cond, QStringLiteral("saledetailid=0"), cond});
    }
    Answer auditSale(qint64 id) { return save(livestest::header(1, 1, 0, id, "saleid", {}, {}, 0, 1)); }
    // operation: 0 un-audit, 1 delete.
    Answer undoSale(qint64 id, int operation)
    {
        return simple(AA_NoPassDelBill, {"1", QString::number(operation), "1", QString::number(id), "57"});
    }

    Answer newOrder(const OrderKind &k, qint64 customer, qint64 salesmanId, qint64 contract)
    {
        return call(
            ISRP_CreateBill,
            {texts({QString::number(k.kind), "1", "1"}),
             texts({"billdate,customerid,salesmanid,billtype,referbilltype,referbillid"}),
             texts({QStringLiteral("'2026-06-10 15:00:00',%1,%2,0,5,%3").arg(customer).arg(salesmanId).arg(contract)}),
             QVariant()});
    }
    Answer orderStep(const OrderKind &k, qint64 id, int action, const QString &set = {})
    {
        return call(ISRP_EditBill, {texts({QString::number(k.kind), set.isEmpty() ? "0" : "2", QString::number(id), set,
                                           "1", QString::number(action)}),
                                    QVariant()});
    }

    // ---------------------------------------------------------------- the rules

    // Every row of the tables a step may write, to tell that a refused one wrote nothing.
    QStringList written()
    {
        QStringList out;
        for (const char *sql :
             {"select * from oa_draftcontract order by draftcontractid",
              "select * from oa_draftcontractdetail order by draftcontractdetailid",
              "select * from ss_sale order by saleid", "select * from ss_saledetail order by saledetailid",
              "select * from rp_repair order by repairid", "select * from is_install order by installid"})
            for (const auto &r : acc().query(QString::fromLatin1(sql)).rows) {
                QStringList cells;
                for (const QVariant &v : r)
                    cells << v.toString();
                out << cells.join('|');
            }
        return out;
    }

    // The quotes: "what key" -> contract.
    QMap<QString, qint64> quotes()
    {
        QMap<QString, qint64> out;
        for (const Quoter &q : kQuoters)
            for (const auto &r : acc().query(QString::fromLatin1(q.sql)).rows)
                out.insert(QStringLiteral("%1 %2").arg(QString::fromLatin1(q.what), r.value(0).toString()),
                           r.value(1).toLongLong());
        return out;
    }

    // What the contracts keep: see the file's head. before: the quotes before the step;
    // byClerk: the clerk made the step.
    QStringList problems(const QMap<QString, qint64> &before, bool byClerk)
    {
        QStringList out;
        const QDateTime today(fx->clock().now().date(), QTime(0, 0));
        for (const Quoter &q : kQuoters)
            for (const auto &r : acc().query(QString::fromLatin1(q.sql)).rows) {
                const QString name = QStringLiteral("%1 %2").arg(QString::fromLatin1(q.what), r.value(0).toString());
                const qint64 contract = r.value(1).toLongLong();
                const RowPacket c = acc().query("select billstate, billtype, customerid, salesmanid, startdate, "
                                                "enddate from oa_draftcontract where draftcontractid = ?",
                                                {contract});
                if (c.rows.isEmpty()) {
                    out << QStringLiteral("%1 quotes contract %2, which is gone").arg(name).arg(contract);
                    continue;
                }
                const auto &v = c.rows.first();
                if (q.contractKind == kSalesContract && r.value(3).toInt() != 0)
                    out << QStringLiteral("%1 of a sale of type %2 quotes contract %3")
                               .arg(name, r.value(3).toString())
                               .arg(contract);
                if (v.value(0).toInt() != 1)
                    out << QStringLiteral("%1 quotes contract %2 in state %3")
                               .arg(name)
                               .arg(contract)
                               .arg(v.value(0).toInt());
                if (v.value(1).toInt() != q.contractKind)
                    out << QStringLiteral("%1 quotes contract %2 of kind %3")
                               .arg(name)
                               .arg(contract)
                               .arg(v.value(1).toInt());
                if (v.value(2).toLongLong() != r.value(2).toLongLong())
                    out << QStringLiteral("%1 of customer %2 quotes contract %3 of customer %4")
                               .arg(name, r.value(2).toString())
                               .arg(contract)
                               .arg(v.value(2).toString());
                if (before.value(name) == contract)
                    continue;
                if (!(v.value(4).toDateTime() < today.addDays(1) && v.value(5).toDateTime() >= today))
                    out << QStringLiteral("%1 quotes contract %2 out of its term (%3 to %4) on %5")
                               .arg(name)
                               .arg(contract)
                               .arg(v.value(4).toString(), v.value(5).toString(), today.toString(Qt::ISODate));
                if (byClerk && v.value(3).toLongLong() != clerk)
                    out << QStringLiteral("the clerk's %1 quotes contract %2 of salesman %3, not of his business")
                               .arg(name)
                               .arg(contract)
                               .arg(v.value(3).toString());
            }
        for (const auto &r :
             acc()
                 .query("select c.draftcontractid, (select count(*) from oa_draftcontractdetail d where "
                        "d.draftcontractid = c.draftcontractid), (select count(*) from is_install o where "
                        "o.referbilltype = 5 and o.referbillid = c.draftcontractid and coalesce(o.cancelid, 0) = 0 "
                        "and o.billstate <> 20) from oa_draftcontract c")
                 .rows)
            if (r.value(2).toLongLong() > r.value(1).toLongLong())
                out << QStringLiteral("contract %1 of %2 machines has %3 live installation orders")
                           .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
        return out;
    }

    qint64 salesman = 0, reason = 0;
    int numbered = 0;
    QMap<qint64, QList<qint64>> machines;
};

TEST_P(ContractLives, EveryStepKeepsTheContractsRulesAndUndoingEverythingFreesThem)
{
    const quint64 seed = envNumber("VENDREL_CONTRACT_SEED", 4);
    const int steps = int(envNumber("VENDREL_CONTRACT_STEPS", 400));
    Dice dice(seed);
    livestest::Tally tally;
    QList<qint64> contracts, sales;
    QList<std::pair<const OrderKind *, qint64>> orders;
    int logged = logLines();

    auto idOf = [](const Answer &a) { return a.status == S_OK_ ? a.result.value(2).toLongLong() : 0; };
    auto alive = [&](QList<qint64> &ids, const char *table, const char *key) {
        QList<qint64> out;
        for (qint64 id : ids)
            if (count(QStringLiteral("select count(*) from %1 where %2 = ?")
                          .arg(QString::fromLatin1(table), QString::fromLatin1(key)),
                      {id}))
                out << id;
        return out;
    };
    // A contract to quote: now one of the kind, now any.
    auto someContract = [&](int kind) -> qint64 {
        QList<qint64> fit;
        for (qint64 id : alive(contracts, "oa_draftcontract", "draftcontractid"))
            if (count("select billtype from oa_draftcontract where draftcontractid = ?", {id}) == kind)
                fit << id;
        if (fit.isEmpty() || dice.chance(10))
            return contracts.isEmpty() ? 0 : dice.pick(contracts);
        return dice.pick(fit);
    };
    auto customerOf = [&](qint64 contract) {
        const qint64 c =
            count("select coalesce(max(customerid), 0) from oa_draftcontract where draftcontractid = ?", {contract});
        return c && dice.chance(85) ? c : dice.pick(customers);
    };

    for (int step = 1; step <= steps; ++step) {
        const bool asClerk = dice.chance(40);
        actAs(asClerk ? clerk : admin, !asClerk);
        const qint64 own = asClerk || dice.chance(30) ? clerk : salesman;
        QString what, label;
        Answer a;
        a.status = S_OK_;
        const QMap<QString, qint64> before = quotes();
        const QStringList wrote = written();
        const int action = dice.below(100);
        if (action < 14) {
            const int kind = dice.below(3), term = dice.below(4);
            const int audit = dice.chance(40) ? 1 : 0;
            what =
                QStringLiteral("new contract of kind %1, term %2%3").arg(kind).arg(term).arg(audit ? ", approved" : "");
            label = audit ? "new approved contract" : "new contract";
            a = newContract(kind, dice.pick(customers), own, term, audit, 1 + dice.below(2));
            if (const qint64 id = idOf(a))
                contracts << id;
        } else if (action < 40 && !contracts.isEmpty()) {
            const qint64 id = dice.pick(contracts);
            const int op = dice.below(100);
            const int state = int(count("select coalesce(max(billstate), -1) from oa_draftcontract where "
                                        "draftcontractid = ?",
                                        {id}));
            if (op < 35) {
                label = "approve contract";
                a = approveContract(id);
            } else if (op < 65) {
                label = "unapprove contract";
                a = contractAction(1, id);
            } else if (op < 80) {
                label = "delete contract";
                a = contractAction(2, id);
            } else {
                const int change = dice.below(3);
                const QString set = change == 0   ? QStringLiteral("customerid=%1").arg(dice.pick(customers))
                                    : change == 1 ? QStringLiteral("billtype=%1").arg(dice.below(3))
                                                  : QStringLiteral("enddate=%1").arg(dayOf(dice.below(60) - 20));
                label = QStringLiteral("change contract's %1").arg(set.section('=', 0, 0));
                a = changeContract(id, set);
                what = QStringLiteral("change contract %1: %2").arg(id).arg(set);
            }
            if (what.isEmpty())
                what = QStringLiteral("%1 %2 (state %3)").arg(label).arg(id).arg(state);
        } else if (action < 55) {
            const qint64 contract = someContract(kSalesContract);
            const qint64 customer = customerOf(contract);
            const int audit = dice.chance(50) ? 1 : 0;
            label = "new sale quoting a contract";
            what = QStringLiteral("new sale to %1 quoting contract %2%3")
                       .arg(customer)
                       .arg(contract)
                       .arg(audit ? ", audited" : "");
            a = newSale(customer, own, contract, audit);
            if (const qint64 id = idOf(a))
                sales << id;
        } else if (action < 70 && !sales.isEmpty()) {
            const qint64 id = dice.pick(sales);
            const int op = dice.below(100);
            if (op < 25) {
                label = "audit sale";
                a = auditSale(id);
            } else if (op < 50) {
                label = "un-audit sale";
                a = undoSale(id, 0);
            } else if (op < 75) {
                label = "delete sale";
                a = undoSale(id, 1);
            } else if (op < 85) {
                label = "hand sale to another customer";
                what = QStringLiteral("customerid=%1").arg(dice.pick(customers));
                a = changeSale(id, what);
            } else if (op < 92) {
                label = "make the sale another kind";
                what = dice.chance(50) ? QStringLiteral("typeflag=1") : QStringLiteral("billtype=1");
                a = changeSale(id, what);
            } else {
                label = "quote another contract";
                what = QStringLiteral("referbilltype=5,referbillid=%1").arg(someContract(kSalesContract));
                a = changeSaleRow(id, what);
            }
            what = QStringLiteral("%1 %2 %3").arg(label).arg(id).arg(what);
        } else if (action < 82) {
            const OrderKind &k = kOrderKinds[dice.below(2)];
            const qint64 contract = someContract(k.contractKind);
            const qint64 customer = customerOf(contract);
            label = QStringLiteral("new %1 order quoting a contract").arg(QString::fromLatin1(k.name));
            what = QStringLiteral("new %1 order of %2 quoting contract %3")
                       .arg(QString::fromLatin1(k.name))
                       .arg(customer)
                       .arg(contract);
            a = newOrder(k, customer, own, contract);
            if (const qint64 id = idOf(a))
                orders.append({&k, id});
        } else if (action < 94 && !orders.isEmpty()) {
            const auto [k, id] = dice.pick(orders);
            const int op = dice.below(100);
            if (op < 45) {
                label = QStringLiteral("hand %1 order to another customer").arg(QString::fromLatin1(k->name));
                a = orderStep(*k, id, 0, QStringLiteral("customerid=%1").arg(dice.pick(customers)));
            } else if (op < 65) {
                label = QStringLiteral("cancel %1 order").arg(QString::fromLatin1(k->name));
                a = orderStep(*k, id, 100, QStringLiteral("cancelid=%1,uncomment='不做了'").arg(reason));
            } else {
                label = QStringLiteral("delete %1 order").arg(QString::fromLatin1(k->name));
                a = orderStep(*k, id, k->remove);
            }
            what = QStringLiteral("%1 %2").arg(label).arg(id);
        } else {
            const int days = 1 + dice.below(20);
            fx->clock().set(fx->clock().now().addDays(days));
            what = label = QStringLiteral("%1 days pass").arg(days);
            label = "days pass";
        }
        if (label.isEmpty())
            continue;
        tally.add(label, a.status == S_OK_, a.result.value(0));
        QStringList wrong = problems(before, asClerk);
        const int lines = logLines() - logged;
        if (a.status == S_OK_ ? lines > 0 : lines > 1)
            wrong << QStringLiteral("%1 error-log lines: ").arg(lines) + fx->errorLogLines().mid(logged).join('\n');
        if (a.status != S_OK_ && written() != wrote)
            wrong << QStringLiteral("the refused step wrote");
        logged = logLines();
        ASSERT_TRUE(wrong.isEmpty()) << stepFailure(seed, step, what, asClerk, a, wrong);
    }
    EXPECT_GT(tally.moved(), steps / 4) << "seed " << seed;
    if (qEnvironmentVariableIsSet("VENDREL_CONTRACT_VERBOSE"))
        for (const QString &l : tally.summary())
            std::printf("%s\n", qPrintable(l));

    // The end, the administrator's way: every sale un-audited and deleted, every order
    // deleted (a cancelled one passed first); then no contract is held by anything.
    actAs(admin, true);
    for (qint64 id : alive(sales, "ss_sale", "saleid")) {
        if (count("select billstate from ss_sale where saleid = ?", {id}) == 1)
            EXPECT_EQ(undoSale(id, 0).status, S_OK_) << "seed " << seed << ", un-audit sale " << id << log();
        const Answer a = undoSale(id, 1);
        EXPECT_EQ(a.status, S_OK_) << "seed " << seed << ", delete sale " << id << ": "
                                   << a.result.value(0).toStdString() << log();
    }
    for (const auto &[k, id] : orders)
        if (count(QStringLiteral("select count(*) from %1 where %2 = ?")
                      .arg(QString::fromLatin1(k->table), QString::fromLatin1(k->key)),
                  {id})) {
            orderStep(*k, id, k->pass);
            const Answer a = orderStep(*k, id, k->remove);
            EXPECT_EQ(a.status, S_OK_) << "seed " << seed << ", delete " << k->name << " order " << id << ": "
                                       << a.result.value(0).toStdString() << log();
        }
    for (qint64 id : alive(contracts, "oa_draftcontract", "draftcontractid")) {
        if (count("select billstate from oa_draftcontract where draftcontractid = ?", {id}) == 1) {
            const Answer a = contractAction(1, id);
            EXPECT_EQ(a.status, S_OK_) << "seed " << seed << ", unapprove contract " << id << ": "
                                       << a.result.value(0).toStdString();
        }
        const Answer a = contractAction(2, id);
        EXPECT_EQ(a.status, S_OK_) << "seed " << seed << ", delete contract " << id << ": "
                                   << a.result.value(0).toStdString();
    }
    EXPECT_EQ(count("select count(*) from oa_draftcontract"), 0) << "seed " << seed;
    EXPECT_EQ(count("select count(*) from oa_draftcontractdetail"), 0) << "seed " << seed;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, ContractLives, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });
