// SPDX-License-Identifier: GPL-3.0-or-later
// A busy day at the counters, on both backends: clerks at workstations of their own, each
// logged in over the wire to one real server (its network thread and worker pool), run a
// seeded mix of the day's work at once over the same goods, stores and customers: sales
// (some paid in part at the desk) and sale returns saved and audited, whose audits
// generate the stock bills the stock keepers then audit or take back; stock bills;
// purchase receipts; transfers; receipts and payments settling open items; un-audits
// and deletes. Afterwards:
// - every store row's stock is its journal's sum and no goods that may not go below zero
//   is below zero; both ledgers' checks find nothing;
// - every open item's settled amount is its desk payment and what its audited cash
//   bills settle, never more than it holds;
// - no two bills of one family share a code;
// - every bill on file is one a clerk was told was saved and not told was deleted, every
//   audited sale or purchase has its one generated stock bill and an open one none: a
//   refused call left nothing behind;
// - every call was answered (the wire's time limit is generous: a call that waits
//   longer hangs), a refusal names why, and the error log holds at most one line per
//   refusal.
// The same day once more with reserved stock locked. A failure names the seeds;
// VENDREL_CLERKS, VENDREL_CLERK_STEPS and VENDREL_CLERK_SEED run a larger or another day
// (20 clerks of 150 steps each pass on both backends).
// And a clerk's list answers while the other clerks' saves wait for the write lock.
#include "common/decimal.h"
#include "common/protocol.h"
#include "lives.h"
#include "platform/net/socketconnection.h"
#include "platform/testing/waitfor.h"
#include "server/core/admission.h"
#include "server/core/openitems.h"
#include "server/core/serverhost.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QUuid>

#include <algorithm>
#include <barrier>
#include <cstdio>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;
using livestest::Dice;
using livestest::envNumber;
using livestest::header;
using livestest::row;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::ServerFixture;
using vendrel::server::testing::texts;

namespace {

const QString kPassword = QStringLiteral("adm");
const QString kAccountName = QStringLiteral("演示帐套");

// The frame's own texts for a call that failed rather than was refused.
const QStringList kFailureTexts{QStringLiteral("保存失败！"), QStringLiteral("审核失败！"),
                                QStringLiteral("反审核失败！"), QStringLiteral("删除失败！")};

// The bills a clerk makes, with their family and kind in the bill methods, their tables.
enum class Kind { InOut, Transfer, Purchase, Sale, Return, Cash, Payment };
struct KindInfo {
    const char *name;
    int family, kind;
    const char *key, *table, *rowTable, *rowKey;
};
KindInfo infoOf(Kind k)
{
    switch (k) {
    case Kind::InOut:
        return {"stock bill", 2, 0, "inoutid", "st_inout", "st_inoutdetail", "inoutdetailid"};
    case Kind::Transfer:
        return {"transfer", 2, 1, "allotid", "st_allot", "st_allotdetail", "allotdetailid"};
    case Kind::Purchase:
        return {"purchase receipt", 0, 1, "purchaseid", "pp_purchase", "pp_purchasedetail", "purchasedetailid"};
    case Kind::Sale:
        return {"sale", 1, 1, "saleid", "ss_sale", "ss_saledetail", "saledetailid"};
    case Kind::Return:
        return {"sale return", 1, 1, "saleid", "ss_sale", "ss_saledetail", "saledetailid"};
    case Kind::Cash:
        return {"cash receipt", 3, 0, "cashid", "ac_cash", "ac_cashdetail", "cashdetailid"};
    case Kind::Payment:
        return {"cash payment", 3, 1, "cashid", "ac_cash", "ac_cashdetail", "cashdetailid"};
    }
    return {};
}

struct Bill {
    Kind kind;
    qint64 id;
};

// What one call was told.
struct Told {
    bool answered = false; // false: the call broke or found no answer in time
    qint32 status = -1;
    QString text;  // the result's first element, or why the call broke
    qint64 id = 0; // a save's bill
    bool ok() const { return answered && status == S_OK_; }
};

// One clerk's workstation: a connection logged in over the wire, and a database
// connection of its own thread to look at what it may pick.
class Clerk {
public:
    Clerk(quint16 port, const db::ConnectionSettings &data, int n)
    {
        net::SocketConnection::Options o;
        o.port = port;
        o.callTimeoutMs = 300000;
        QString why;
        if (!m_c.open(o, &why)) {
            m_problem = why;
            return;
        }
        const QString token = QUuid::createUuid().toString();
        for (auto [dispid, args] :
             {std::pair{XT_CheckSrvState, QVariantList{QVariantList{QString()}, QVariant()}},
              std::pair{XT_LoginAccount, QVariantList{qint64(0), QVariant()}},
              std::pair{
                  XT_LoginOP,
                  QVariantList{QVariantList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"), kPassword,
                                            QStringLiteral("pc%1").arg(n), QStringLiteral("10.0.0.%1").arg(n + 1),
                                            QStringLiteral("系统管理员"), token, QString(), kAccountName},
                               QVariant()}}}) {
            qint32 st = -1;
            if (m_c.invoke(dispid, args, &st, &why) != net::SocketConnection::CallResult::Ok || st != S_OK_) {
                // What the server said: the result's texts (XT_LoginOP's message is its second).
                QStringList said;
                for (const QVariant &v : args.value(args.size() - 1).toList())
                    if (v.typeId() == QMetaType::QString && !v.toString().isEmpty())
                        said << v.toString();
                m_problem =
                    QStringLiteral("login call %1: %2 %3 %4").arg(dispid).arg(st).arg(why, said.join(QLatin1Char('|')));
                return;
            }
        }
        m_db = db::Connection::open(data, db::uniqueConnectionName(QStringLiteral("clerk%1").arg(n)));
    }
    const QString &problem() const { return m_problem; }
    db::Connection &db() { return *m_db; }

    Told call(int dispid, QVariantList args, int resultArg)
    {
        Told t;
        QString err;
        const auto r = m_c.invoke(dispid, args, &t.status, &err);
        t.answered = r == net::SocketConnection::CallResult::Ok;
        if (!t.answered) {
            t.text = QStringLiteral("no answer (%1): %2").arg(int(r)).arg(err);
            return t;
        }
        const QVariantList res = args.value(resultArg).toList();
        t.text = res.value(0).toString();
        t.id = res.value(2).toLongLong();
        return t;
    }
    Told save(const QStringList &head, QStringList ins = {}, QStringList upd = {}, QStringList del = {})
    {
        return call(
            AA_EditBill,
            {texts(head), texts(ins << QString()), texts(upd << QString()), texts(del << QString()), QVariant()}, 4);
    }
    Told audit(const Bill &b)
    {
        const KindInfo k = infoOf(b.kind);
        return save(header(k.family, k.kind, 0, b.id, k.key, {}, {}, 0, 1));
    }
    // op 0: un-audit, 1: delete.
    Told unauditOrDelete(const Bill &b, int op)
    {
        const KindInfo k = infoOf(b.kind);
        return call(AA_NoPassDelBill,
                    {texts({QString::number(k.family), QString::number(op), QString::number(k.kind),
                            QString::number(b.id), "57"}),
                     QVariant()},
                    1);
    }

private:
    net::SocketConnection m_c;
    std::unique_ptr<db::Connection> m_db;
    QString m_problem;
};

const int kClerks = int(envNumber("VENDREL_CLERKS", 6));

class ClerksOnTheWire : public MethodTest {
protected:
    // Calls of one address run on half of the workers at most, and every clerk here
    // comes from the loopback address: twice as many workers as clerks let them all
    // run at once.
    ServerFixture::Options fixtureOptions() const override
    {
        ServerFixture::Options o;
        o.workers = std::min(2 * kClerks, 32);
        return o;
    }
    void runDay();
    void prepare() override
    {
        fx->prepareForLogin(kPassword, kAccountName);
        storeA = acc().insert("insert into aa_store (name, typeflag) values ('甲仓', 0)", {}, "storeid");
        storeB = acc().insert("insert into aa_store (name, typeflag) values ('乙仓', 0)", {}, "storeid");
        goods = {acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid"),
                 acc().insert("insert into aa_goods (tablecode, name) values ('B1', '冰箱')", {}, "goodsid"),
                 acc().insert("insert into aa_goods (tablecode, name, losestock) values ('X1', '洗衣机', 1)", {},
                              "goodsid")};
        customers = {acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid"),
                     acc().insert("insert into aa_company (name, customer) values ('赵六', 1)", {}, "companyid"),
                     acc().insert("insert into aa_company (name, customer) values ('钱七', 1)", {}, "companyid")};
        provider = acc().insert("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
        for (const char *name : {"现金", "银行"})
            accounts << acc().insert("insert into aa_chargeaccount (name) values (?)", {QString::fromUtf8(name)},
                                     "chargeaccountid");
        chargeType = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {accounts[0]},
                                  "chargetypeid");
        // A sale's audit generates its stock bill, which a stock keeper audits; a purchase
        // receipt's audit moves its stock at once.
        acc().exec("update xt_accountset set saleinout = 0, purchaseinout = 1");
        for (qint64 g : goods)
            for (qint64 s : {storeA, storeB}) {
                const Answer a =
                    call(AA_EditBill,
                         {texts(header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype", "'2026-06-01',57,0", 1, 1)),
                          texts(row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                                    QStringLiteral("%1,%2,30,10,0,0").arg(g).arg(s))
                                << QString()),
                          texts({QString()}), texts({QString()}), QVariant()},
                         4);
                ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
            }
        host = std::make_unique<ServerHost>(fx->app());
        installLoginAdmission(host->dispatcher());
        QString err;
        ASSERT_TRUE(host->listen(QHostAddress::LocalHost, 0, &err)) << err.toStdString();
    }
    void TearDown() override
    {
        if (host)
            host->stop();
    }

    QString log() const { return fx->errorLogLines().join('\n'); }
    Decimal number(const QString &sql, const QVariantList &params = {})
    {
        return Decimal::fromVariant(acc().scalar(sql, params));
    }

    // What the books do not explain: both ledgers' checks, the store rows against their
    // journal, stock below zero where the goods forbids it, open items settled otherwise
    // than by their audited receipts, codes shared within a family.
    QStringList unexplained()
    {
        QStringList out = stock::check(acc()) + openitems::check(acc()) + livestest::storeProblems(acc());
        for (const auto &r : acc()
                                 .query("select s.goodsid, s.storeid, s.stock from aa_partstore s join aa_goods g on "
                                        "g.goodsid = s.goodsid where coalesce(g.losestock, 0) = 0 and s.stock < 0")
                                 .rows)
            out << QStringLiteral("goods %1 in store %2 below zero: %3")
                       .arg(r.value(0).toString(), r.value(1).toString(), livestest::money(r.value(2)));
        for (const auto &r :
             acc()
                 .query("select c.counteractid, c.totalamount, c.referamount, c.payamount, coalesce((select "
                        "sum(d.amount) from ac_cashdetail d join ac_cash h on h.cashid = d.cashid where h.billstate = "
                        "1 and d.counteractid = c.counteractid), 0) from ac_counteract c")
                 .rows) {
            const Decimal total = Decimal::fromVariant(r.value(1)), settled = Decimal::fromVariant(r.value(2)),
                          paid = Decimal::fromVariant(r.value(3)), bills = Decimal::fromVariant(r.value(4));
            if (settled - paid != bills || settled > total || (settled - paid).isNegative())
                out << QStringLiteral("open item %1 of %2: %3 settled, %4 of it at its bill, its audited cash bills %5")
                           .arg(r.value(0).toString(), total.toString(), settled.toString(), paid.toString(),
                                bills.toString());
        }
        for (const auto &[family, tables] :
             {std::pair{"stock", QStringList{"st_inout", "st_allot"}},
              std::pair{"purchase", QStringList{"pp_purchase"}}, std::pair{"sales", QStringList{"ss_sale"}},
              std::pair{"cash", QStringList{"ac_cash"}}}) {
            QStringList codes;
            for (const QString &t : tables)
                codes << QStringLiteral("select billcode from %1").arg(t);
            for (const auto &r : acc()
                                     .query(QStringLiteral("select billcode, count(*) from (%1) c group by billcode "
                                                           "having count(*) > 1")
                                                .arg(codes.join(QStringLiteral(" union all "))))
                                     .rows)
                out << QStringLiteral("%1 bills: code %2 on %3 bills")
                           .arg(QLatin1String(family), r.value(0).toString(), r.value(1).toString());
        }
        return out;
    }

    // What is on file against what the clerks were told: the bills saved and not deleted,
    // and for every audited sale or purchase its generated stock bill, none for an open one.
    QSet<QString> onFile()
    {
        QSet<QString> out;
        for (const auto &[kind, where] :
             {std::pair{Kind::InOut, "coalesce(referbillid, 0) = 0"}, std::pair{Kind::Transfer, "1 = 1"},
              std::pair{Kind::Purchase, "1 = 1"}, std::pair{Kind::Sale, "1 = 1"}, std::pair{Kind::Cash, "1 = 1"}}) {
            const KindInfo k = infoOf(kind);
            for (const auto &r :
                 acc()
                     .query(QStringLiteral("select %1 from %2 where %3")
                                .arg(QLatin1String(k.key), QLatin1String(k.table), QLatin1String(where)))
                     .rows)
                out << QStringLiteral("%1 %2").arg(QLatin1String(k.table), r.value(0).toString());
        }
        return out;
    }
    QStringList unannounced(const QSet<QString> &kept)
    {
        QStringList out;
        const QSet<QString> bills = onFile();
        for (const QString &b : bills - kept)
            out << QStringLiteral("%1 on file, never told saved or told deleted").arg(b);
        for (const QString &b : kept - bills)
            out << QStringLiteral("%1 told saved and not deleted, not on file").arg(b);
        for (const auto &[table, key, source] :
             {std::tuple{"ss_sale", "saleid", "case when h.billtype = 0 then 3 else 23 end"},
              std::tuple{"pp_purchase", "purchaseid", "1"}})
            for (const auto &r : acc()
                                     .query(QStringLiteral("select h.%2, h.billstate, (select count(*) from st_inout g "
                                                           "where g.referbilltype = %3 and g.referbillid = h.%2) "
                                                           "from %1 h")
                                                .arg(QLatin1String(table), QLatin1String(key), QLatin1String(source)))
                                     .rows)
                if (r.value(2).toInt() != (r.value(1).toInt() == 1 ? 1 : 0))
                    out << QStringLiteral("%1 %2 in state %3 has %4 generated stock bills")
                               .arg(QLatin1String(table), r.value(0).toString(), r.value(1).toString(),
                                    r.value(2).toString());
        return out;
    }

    std::unique_ptr<ServerHost> host;
    qint64 storeA = 0, storeB = 0, provider = 0, chargeType = 0;
    QList<qint64> goods, customers, accounts;
};

// One clerk's day: what it did and what went wrong.
struct Day {
    int done = 0, refused = 0;
    QStringList faults;
    livestest::Tally tally;
};

QString billName(const Bill &b) { return QStringLiteral("%1 %2").arg(QLatin1String(infoOf(b.kind).table)).arg(b.id); }

} // namespace

void ClerksOnTheWire::runDay()
{
    const int clerks = kClerks;
    const int steps = int(envNumber("VENDREL_CLERK_STEPS", 40));
    const quint64 first = envNumber("VENDREL_CLERK_SEED", 20270102);
    QList<quint64> seeds;
    QStringList seedTexts;
    for (int i = 0; i < clerks; ++i) {
        seeds << first + quint64(i) * 7919;
        seedTexts << QString::number(seeds.last());
    }
    const std::string seedText = ("seeds " + seedTexts.join(',')).toStdString();
    const QList<qint64> stores{storeA, storeB};
    const db::ConnectionSettings data = fx->app().databaseSettings(fx->accountDbName());
    const int logBefore = logLines();

    std::mutex booksMutex;
    QList<Bill> bills;             // every bill a clerk was told was saved, and the generated ones seen
    QSet<QString> kept = onFile(); // the opening stock's, and those no clerk was told were deleted
    std::vector<Day> days(clerks);

    auto line = [&](Dice &dice, bool incoming) {
        return std::tuple{goods[dice.below(3)], stores[dice.below(2)],
                          QString::number(1 + dice.below(incoming ? 8 : 6)), QString::number(5 + dice.below(30))};
    };
    auto saleRow = [&](qint64 referRow, qint64 g, qint64 s, const QString &qty, const QString &price) {
        return row("saledetailid",
                   "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,discamount,qift,deliver,typeflag,referbilltype,"
                   "referbillid",
                   QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,%5,%6")
                       .arg(g)
                       .arg(s)
                       .arg(qty, price)
                       .arg(referRow ? 2 : 0)
                       .arg(referRow));
    };
    // A bill of the list, picked by the dice under the lock.
    auto pick = [&](Dice &dice, const std::function<bool(const Bill &)> &fits) -> std::optional<Bill> {
        std::lock_guard lock(booksMutex);
        QList<Bill> some;
        for (const Bill &b : std::as_const(bills))
            if (fits(b))
                some << b;
        if (some.isEmpty())
            return std::nullopt;
        return some[dice.below(int(some.size()))];
    };

    auto step = [&](Clerk &c, Dice &dice, Day &day) {
        db::Connection &db = c.db();
        const int action = dice.below(100);
        QString what;
        Told t;
        std::optional<Kind> made;
        if (action < 20) {
            // Some customers pay part of it at the desk.
            const auto [g, s, qty, cost] = line(dice, false);
            Q_UNUSED(cost);
            const int price = 80 + dice.below(40);
            const bool paysNow = dice.chance(40);
            what = paysNow ? "new sale paid at the desk" : "new sale";
            const QString paid = QString::number(dice.below(qty.toInt() * price + 1));
            t = c.save(
                header(1, 1, 1, 0, "saleid",
                       QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid%1")
                           .arg(paysNow ? ",payamount,chargetypeid,chargedate" : ""),
                       QStringLiteral("0,0,'2026-06-01',1,57,%1%2")
                           .arg(customers[dice.below(3)])
                           .arg(paysNow ? QStringLiteral(",%1,%2,'2026-06-01'").arg(paid).arg(chargeType) : QString()),
                       1, dice.chance(60) ? 1 : 0),
                saleRow(0, g, s, qty, QString::number(price)));
            made = Kind::Sale;
        } else if (action < 28) {
            // A return of part of an audited sale's row, back into its store.
            what = "new sale return";
            const RowPacket r = db.query("select d.saledetailid, d.goodsid, d.storeid, h.customerid from "
                                         "ss_saledetail d join ss_sale h on h.saleid = d.saleid where h.billstate = 1 "
                                         "and h.billtype = 0");
            if (r.rows.isEmpty())
                return;
            const auto &q = r.rows[dice.below(int(r.rows.size()))];
            t = c.save(header(1, 1, 1, 0, "saleid", "billtype,saletype,billdate,typeflag,opid,customerid",
                              QStringLiteral("1,0,'2026-06-01',1,57,%1").arg(q.value(3).toLongLong()), 1,
                              dice.chance(60) ? 1 : 0),
                       saleRow(q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(), "1",
                               QString::number(80 + dice.below(40))));
            made = Kind::Return;
        } else if (action < 36) {
            what = "new purchase receipt";
            const auto [g, s, qty, price] = line(dice, true);
            t = c.save(header(0, 1, 1, 0, "purchaseid", "billdate,opid,billtype,providerid,totalamount",
                              QStringLiteral("'2026-06-01',57,0,%1,0").arg(provider), 1, dice.below(2)),
                       row("purchasedetailid",
                           "storeid,goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,"
                           "rebatesamount,pull,referqty,referbilltype,referbillid",
                           QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,0,0,0,0").arg(s).arg(g).arg(qty, price)));
            made = Kind::Purchase;
        } else if (action < 42) {
            what = "new transfer";
            const bool ab = dice.chance(50);
            const auto [g, s, qty, price] = line(dice, false);
            Q_UNUSED(s);
            Q_UNUSED(price);
            t = c.save(
                header(2, 1, 1, 0, "allotid", "billdate,opid,billtype,outstoreid,instoreid",
                       QStringLiteral("'2026-06-01',57,0,%1,%2").arg(ab ? storeA : storeB).arg(ab ? storeB : storeA), 1,
                       dice.below(2)),
                row("allotdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                    QStringLiteral("%1,%2,0,0,0,0").arg(g).arg(qty)));
            made = Kind::Transfer;
        } else if (action < 56) {
            // A receipt from a customer, or a payment to the provider, settling one of
            // the partner's open items in whole or in part.
            const bool pays = dice.chance(30);
            const qint64 partner = pays ? provider : customers[dice.below(3)];
            const RowPacket open = db.query("select counteractid, totalamount - referamount from ac_counteract where "
                                            "companyid = ? and billtype = ? and totalamount - referamount > 0",
                                            {partner, pays ? 1 : 0});
            what = pays ? "new cash payment" : "new cash receipt";
            if (open.rows.isEmpty())
                return;
            const auto &r = open.rows[dice.below(int(open.rows.size()))];
            const Decimal whole = Decimal::fromVariant(r.value(1));
            const QString part = dice.chance(50) ? whole.toString() : QString::number(1 + dice.below(50));
            t = c.save(
                header(3, pays ? 1 : 0, 1, 0, "cashid",
                       QStringLiteral("billtype,chargetype,billdate,%1,discamount,opid,chargeaccountid,companyid")
                           .arg(pays ? "apamount" : "aramount"),
                       QStringLiteral("%1,%2,'2026-06-01',%3,0,57,%4,%5")
                           .arg(pays ? 1 : 0)
                           .arg(pays ? 3 : 0) // 应付款 or 应收款
                           .arg(part)
                           .arg(accounts[dice.below(2)])
                           .arg(partner),
                       1, dice.chance(70) ? 1 : 0),
                row("cashdetailid", "counteractid,amount",
                    QStringLiteral("%1,%2").arg(r.value(0).toLongLong()).arg(part)));
            made = pays ? Kind::Payment : Kind::Cash;
        } else if (action < 70) {
            // The stock keeper audits a generated stock bill still open, or takes an
            // audited one back.
            const bool back = dice.chance(25);
            const RowPacket r =
                db.query("select inoutid from st_inout where billstate = ? and referbillid > 0", {back ? 1 : 0});
            what = back ? "un-audit generated stock bill" : "audit generated stock bill";
            if (r.rows.isEmpty())
                return;
            const Bill b{Kind::InOut, r.rows[dice.below(int(r.rows.size()))].value(0).toLongLong()};
            what += QStringLiteral(" %1").arg(b.id);
            t = back ? c.unauditOrDelete(b, 0) : c.audit(b);
        } else if (action < 74) {
            const bool out = dice.chance(50);
            what = out ? "new stock-out bill" : "new stock-in bill";
            const auto [g, s, qty, price] = line(dice, !out);
            t = c.save(header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype",
                              QStringLiteral("'2026-06-01',57,%1").arg(out ? 1 : 0), 1, dice.below(2)),
                       row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                           QStringLiteral("%1,%2,%3,%4,0,0").arg(g).arg(s).arg(qty, price)));
            made = Kind::InOut;
        } else {
            const std::optional<Bill> b = pick(dice, [](const Bill &) { return true; });
            if (!b)
                return;
            const int op = dice.below(100);
            if (op < 45) {
                what = QStringLiteral("audit %1").arg(billName(*b));
                t = c.audit(*b);
            } else if (op < 80) {
                what = QStringLiteral("un-audit %1").arg(billName(*b));
                t = c.unauditOrDelete(*b, 0);
            } else {
                what = QStringLiteral("delete %1").arg(billName(*b));
                t = c.unauditOrDelete(*b, 1);
            }
            if (t.ok() && op >= 80) {
                std::lock_guard lock(booksMutex);
                kept.remove(billName(*b));
            }
        }
        day.tally.add(what.section(' ', 0, -2).isEmpty() || what.startsWith(QLatin1String("new"))
                          ? what
                          : what.section(' ', 0, -2),
                      t.ok(), t.text);
        if (!t.answered) {
            day.faults << QStringLiteral("%1: %2").arg(what, t.text);
            return;
        }
        if (t.ok()) {
            ++day.done;
            if (made) {
                std::lock_guard lock(booksMutex);
                const Bill b{*made, t.id};
                bills.append(b);
                kept.insert(billName(b));
            }
            return;
        }
        ++day.refused;
        if (t.text.isEmpty() || kFailureTexts.contains(t.text))
            day.faults << QStringLiteral("%1: %2").arg(what, t.text.isEmpty() ? QStringLiteral("no reason") : t.text);
    };

    std::barrier<> start(clerks);
    // Every clerk is one operator from one address, and the server lets only five of that
    // pair's password checks run at once (more would outrun the count of failures): the
    // clerks log in one after another, then work together.
    std::mutex loginMutex;
    std::vector<std::thread> threads;
    for (int i = 0; i < clerks; ++i)
        threads.emplace_back([&, i] {
            std::optional<Clerk> c;
            {
                std::lock_guard lock(loginMutex);
                c.emplace(host->port(), data, i);
            }
            start.arrive_and_wait();
            if (!c->problem().isEmpty()) {
                days[i].faults << c->problem();
                return;
            }
            Dice dice(seeds[i]);
            for (int k = 0; k < steps; ++k)
                step(*c, dice, days[i]);
        });
    for (auto &t : threads)
        t.join();

    int done = 0, refused = 0;
    livestest::Tally all;
    for (int i = 0; i < clerks; ++i) {
        EXPECT_EQ(days[i].faults.join('\n').toStdString(), "") << seedText << ", clerk " << i << "\n"
                                                               << log().toStdString();
        done += days[i].done;
        refused += days[i].refused;
        for (auto it = days[i].tally.done.cbegin(); it != days[i].tally.done.cend(); ++it)
            all.done[it.key()] += it.value();
        for (auto it = days[i].tally.refused.cbegin(); it != days[i].tally.refused.cend(); ++it)
            all.refused[it.key()] += it.value();
    }
    if (qEnvironmentVariableIsSet("VENDREL_CONCURRENT_VERBOSE"))
        std::printf("%s\n", qPrintable(all.summary().join('\n')));
    // The day did work: most steps that found something to do did it.
    EXPECT_GT(done, clerks * steps / 3) << seedText << "\n" << all.summary().join('\n').toStdString();
    EXPECT_LE(logLines() - logBefore, refused) << seedText << "\n" << log().toStdString();
    EXPECT_EQ(unexplained().join('\n').toStdString(), "") << seedText;
    EXPECT_EQ(unannounced(kept).join('\n').toStdString(), "") << seedText;
}

TEST_P(ClerksOnTheWire, ClerksSavingTogetherKeepTheBooks) { runDay(); }

// With reserved stock locked and sale-outs held to the stock less what open bills
// reserve, every save and audit weighs the open bills of the other clerks as they stand.
TEST_P(ClerksOnTheWire, ClerksKeepTheBooksWithReservedStockLocked)
{
    acc().exec("update xt_accountset set fixedusedstock = 1, saleoutvalidstock = 1");
    runDay();
}

// While another program holds the write lock, as many clerks as the calls of one machine
// may run at once (half the workers; every clerk here comes from the loopback address)
// send a save each, which waits for it; another clerk's list answers meanwhile, and the
// saves are done once the lock is let go.
TEST_P(ClerksOnTheWire, AListAnswersWhileOtherClerksSavesWaitForTheWriteLock)
{
    const int writers = host->workerCount() / 2;
    std::vector<std::unique_ptr<Clerk>> clerks;
    for (int i = 0; i <= writers; ++i) {
        clerks.push_back(std::make_unique<Clerk>(host->port(), fx->app().databaseSettings(fx->accountDbName()), i));
        ASSERT_EQ(clerks.back()->problem().toStdString(), "");
    }
    db::ConnectionSettings holding = fx->app().databaseSettings(fx->accountDbName());
    holding.exclusiveWrites = true;
    auto holder = db::Connection::open(holding, db::uniqueConnectionName(QStringLiteral("holder")));
    holder->begin();
    std::vector<std::future<Told>> saves;
    for (int i = 0; i < writers; ++i)
        saves.push_back(std::async(std::launch::async, [&, i] {
            return clerks[size_t(i)]->save(
                header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype", "'2026-06-01',57,0", 1, 0),
                row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                    QStringLiteral("%1,%2,1,10,0,0").arg(goods[0]).arg(storeA)));
        }));
    ASSERT_TRUE(vendrel::testing::waitFor([&] { return host->callsInHand() == writers; }));
    std::future<Told> list = std::async(std::launch::async, [&] {
        return clerks.back()->call(AA_Query, {QVariantList{"0", "0", "35", "1", "a.staffid=1"}, QVariant()}, 1);
    });
    // The list answers while every save still waits: a list that waited for a worker
    // would answer only once the saves had their answers (the lock, or the statement
    // time limit).
    const bool answered = list.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    const bool savesWaiting = std::all_of(saves.begin(), saves.end(), [](const std::future<Told> &f) {
        return f.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    });
    holder->rollback();
    EXPECT_TRUE(answered && savesWaiting) << "the list waited for the write lock";
    EXPECT_EQ(list.get().status, S_OK_);
    for (auto &f : saves) {
        const Told t = f.get();
        EXPECT_TRUE(t.ok()) << t.text.toStdString();
    }
    EXPECT_EQ(logLines(), 0) << log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, ClerksOnTheWire, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });
