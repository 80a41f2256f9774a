// SPDX-License-Identifier: GPL-3.0-or-later
// Whole lives of customers' member points, on both backends: from a fixed seed, a few
// hundred steps over three members, a non-member and the walk-in customer save, audit,
// un-audit and delete retail and wholesale sale-outs that redeem points (兑换积分) and
// earn the account set's 销售积分, returns of part or all of them, adjustments by hand
// both ways, customer changes of open bills and coupons handed in, and change a member's
// flag and the norm between the steps, through the real methods. The test keeps its own
// model of every balance from what it saved: each step is allowed or refused as the
// model says (a balance never below 0, a quoted sale never un-audited, a return never
// beyond what its sale has left), and after every step each customer's 积分余额 is the
// model's and the sum of his 积分明细; only a refused step may log an error line, and
// one. At the end, un-auditing and deleting every bill and taking back every adjustment
// brings every balance back to 0 and leaves no bill's row in the points ledger.
//
// A failure names the seed and the step; VENDREL_POINTS_SEED and VENDREL_POINTS_STEPS
// replay another seed or a longer life; VENDREL_POINTS_VERBOSE tells what it did.
#include "common/protocol.h"
#include "lives.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <QMap>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

using livestest::Dice;
using livestest::envNumber;
using livestest::header;
using livestest::row;

const QString kSaleColumns =
    QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid,salesmanid,departmentid,discamount");
const QString kSaleRowColumns = QStringLiteral("goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,"
                                               "discamount,qift,deliver,typeflag,salesmanid,referbilltype,referbillid,"
                                               "integral");
constexpr qint64 kWalkIn = 1;

// A sale bill as the model holds it: one row, a sale-out or a return of part or all of
// one.
struct Bill {
    qint64 id = 0, customer = 0;
    bool retail = true, saleOut = true;
    Decimal qty, price, points; // the row's; points redeemed (兑换积分), or a return's given back
    int sale = -1;              // a return: the index of the sale it takes back of
    enum class State { Open, Audited, Deleted } state = State::Open;
    Decimal moved;       // what its audit moved the customer's balance by
    Decimal earned;      // what its audit earned, or a return's took back of its sale's earning
    bool coupon = false; // the coupon handed in on it
};

class PointsLives : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
        acc().exec("update xt_accountset set saleintegralnorm = 0.1");
        norm = QStringLiteral("0.1");
        department = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
        clerk = salesmanWith({"0200203"}, QStringLiteral("张一"));
        const auto customer = [&](const char *name, const char *card, int member) {
            const qint64 id = acc().insert("insert into aa_company (name, customer, membercode, memberflag) values "
                                           "(?, 1, ?, ?)",
                                           {QString::fromUtf8(name), QString::fromLatin1(card), member}, "companyid");
            members[id] = member != 0;
            return id;
        };
        customers = {customer("王五", "M1", 1), customer("李四", "M2", 1), customer("赵六", "M3", 1),
                     customer("钱七", "", 0)};
        members[kWalkIn] = false;
        store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        goods =
            acc().insert("insert into aa_goods (tablecode, name, costprice) values ('K1', '空调', 60)", {}, "goodsid");
        coupon = acc().insert("insert into aa_volumediscount (name, price, remark) values ('十元券', 10, '店庆')", {},
                              "volumediscountid");
    }

    QString log() const { return fx->errorLogLines().join('\n'); }

    Answer send(const Bill &b, qint64 quoted, bool audit)
    {
        const QString r = QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,0,0,%5,%6,%7,%8")
                              .arg(goods)
                              .arg(store)
                              .arg(b.qty.toString(), b.price.toString())
                              .arg(clerk)
                              .arg(quoted ? 2 : 0)
                              .arg(quoted)
                              .arg(b.points.toString());
        return saveBill(header(1, 1, 1, 0, "saleid", kSaleColumns,
                               QStringLiteral("%1,0,'2026-06-01',%2,57,%3,%4,%5,0")
                                   .arg(b.saleOut ? 0 : 1)
                                   .arg(b.retail ? 0 : 1)
                                   .arg(b.customer)
                                   .arg(clerk)
                                   .arg(department),
                               1, audit ? 1 : 0),
                        {row("saledetailid", kSaleRowColumns, r)});
    }
    Answer audit(qint64 id) { return saveBill(header(1, 1, 0, id, "saleid", {}, {}, 0, 1)); }
    Answer unaudit(qint64 id) { return simple(AA_NoPassDelBill, {"1", "0", "1", QString::number(id), "57"}); }
    Answer remove(qint64 id) { return simple(AA_NoPassDelBill, {"1", "1", "1", QString::number(id), "57"}); }
    Answer adjust(qint64 customer, const Decimal &points)
    {
        const QString type = points.isNegative() ? QStringLiteral("1") : QStringLiteral("0");
        const QStringList r = {type,
                               QString::number(customer),
                               type,
                               "0",
                               points.toString(),
                               "",
                               "2026-06-01",
                               QString::number(fx->session().operatorId),
                               ""};
        return call(AA_Insert3, {texts(r)}, -1);
    }
    Answer addCoupon(qint64 sale)
    {
        return call(DP_EditBill2,
                    {texts({"21", QString::number(sale), "57"}), texts({"1"}),
                     texts({"volumediscountid", QString::number(coupon), "salevolumeid=0", "", "salevolumeid"}),
                     texts({"0"}), texts({}), texts({"0"}), texts({}), QVariant()});
    }
    qint64 rowOf(qint64 sale)
    {
        return acc().scalar("select min(saledetailid) from ss_saledetail where saleid = ?", {sale}).toLongLong();
    }

    // What a bill's audit moves its customer's balance by, as the model reckons it: a
    // sale-out takes its redeemed points and earns the norm on its amount due when it is
    // a member's retail bill; a return gives back the points it holds and takes back its
    // sale's earning by the part of the sale's quantity it takes back, whatever the flag
    // or the norm is now, never more than the other audited returns of the sale left.
    Decimal moveOf(const Bill &b, Decimal *earned) const
    {
        Decimal e;
        if (!b.saleOut) {
            const Bill &s = bills[b.sale];
            if (s.earned.isPositive()) {
                Decimal others;
                for (const Bill &o : bills)
                    if (&o != &b && o.sale == b.sale && o.state == Bill::State::Audited)
                        others += shareOf(s.earned, o.qty, s.qty);
                const Decimal left = s.earned - others;
                e = left.isNegative() ? Decimal() : std::min(shareOf(s.earned, b.qty, s.qty), left);
            }
            if (earned)
                *earned = e;
            return b.points - e;
        }
        if (b.retail && b.customer != kWalkIn && members.value(b.customer))
            e = *b.qty.times(b.price).storedTimes(Decimal::parse(norm), Decimal::kQuantityPlaces);
        if (earned)
            *earned = e;
        return e - b.points;
    }
    static Decimal shareOf(const Decimal &points, const Decimal &qty, const Decimal &of)
    {
        return qty < of ? points.shareOf(qty, of, Decimal::kQuantityPlaces) : points;
    }
    // The points a new return of qty of sale s gives back: its share of what the sale
    // redeemed, all that is left when it takes the rest of the sale back, never more than
    // the other returns of the sale left.
    Decimal givenBack(int s, const Decimal &qty) const
    {
        Decimal taken = qty, given;
        for (const Bill &o : bills)
            if (o.sale == s && o.state != Bill::State::Deleted)
                taken += o.qty, given += o.points;
        const Bill &sale = bills[s];
        Decimal cap = sale.points - given;
        if (taken < sale.qty)
            cap = std::min(cap, shareOf(sale.points, qty, sale.qty));
        return cap.isNegative() ? Decimal() : cap;
    }
    // What of sale s its live returns take back.
    Decimal returned(int s) const
    {
        Decimal taken;
        for (const Bill &o : bills)
            if (o.sale == s && o.state != Bill::State::Deleted)
                taken += o.qty;
        return taken;
    }
    // Whether the audit leaves every balance at 0 or above: the redeemed points leave
    // first and must be held.
    bool auditable(const Bill &b) const
    {
        const Decimal have = balance.value(b.customer);
        if (b.saleOut && (have - b.points).isNegative())
            return false;
        return !(have + moveOf(b, nullptr)).isNegative();
    }
    void audited(Bill &b)
    {
        Decimal e;
        b.moved = moveOf(b, &e);
        b.earned = e;
        balance[b.customer] += b.moved;
        b.state = Bill::State::Audited;
    }
    bool quoted(int sale) const
    {
        for (const Bill &b : bills)
            if (b.sale == sale && b.state != Bill::State::Deleted)
                return true;
        return false;
    }

    // What the database holds against the model, or empty.
    QStringList problems()
    {
        QStringList out;
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            const qint64 c = it.key();
            const Decimal held = Decimal::fromVariant(
                acc().scalar("select coalesce(totalintegral, 0) from aa_company where companyid = ?", {c}));
            const Decimal listed = Decimal::fromVariant(
                acc().scalar("select coalesce(sum(qty), 0) from aa_integraldetail where companyid = ?", {c}));
            const Decimal expected = balance.value(c);
            if (held != expected || listed != expected)
                out << QStringLiteral("customer %1 holds %2, his ledger %3, the model %4")
                           .arg(c)
                           .arg(held.toString(), listed.toString(), expected.toString());
        }
        return out;
    }

    qint64 department = 0, clerk = 0, store = 0, goods = 0, coupon = 0;
    QList<qint64> customers;
    QMap<qint64, bool> members;
    QMap<qint64, Decimal> balance;
    QString norm;
    QList<Bill> bills;
    QMap<qint64, Decimal> given, taken; // each customer's adjustments by hand up and down, together
};

TEST_P(PointsLives, EveryStepKeepsTheBalancesAndUndoingEverythingBringsThemBack)
{
    const quint64 seed = envNumber("VENDREL_POINTS_SEED", 20260601);
    const int steps = int(envNumber("VENDREL_POINTS_STEPS", 600));
    Dice dice(seed);
    QMap<QString, int> allowed, refused;

    auto pointsFor = [&](qint64 customer) {
        const Decimal have = balance.value(customer);
        switch (dice.below(6)) {
        case 0:
        case 1:
            return Decimal();
        case 2:
            return have; // all he holds
        case 3:
            return have + Decimal::parse(u"0.01"); // a cent more than he holds
        case 4:
            return Decimal::parse(dice.chance(50) ? u"5" : u"12.5");
        default:
            return have.times(Decimal::parse(u"0.5"), 2);
        }
    };
    auto pickBill = [&](Bill::State state) {
        QList<int> out;
        for (int i = 0; i < bills.size(); ++i)
            if (bills[i].state == state)
                out << i;
        return out.isEmpty() ? -1 : dice.pick(out);
    };

    for (int step = 1; step <= steps; ++step) {
        const int logBefore = logLines();
        QString what;
        Answer a;
        bool expectOk = true;
        const int action = dice.below(110);
        if (action < 22) {
            // A sale-out, audited at the save or left open.
            Bill b;
            b.customer = dice.chance(8) ? kWalkIn : dice.pick(customers);
            b.retail = !dice.chance(10);
            b.qty = Decimal::parse(QString::number(1 + dice.below(3)));
            b.price = Decimal::parse(QString::number(20 + dice.below(130)) + (dice.chance(30) ? ".37" : ""));
            b.points = pointsFor(b.customer);
            const bool now = dice.chance(60);
            what = now ? "audited sale-out" : "open sale-out";
            expectOk = !now || auditable(b);
            a = send(b, 0, now);
            if (a.status == S_OK_) {
                b.id = a.result.value(2).toLongLong();
                bills << b;
                if (now)
                    audited(bills.last());
            }
        } else if (action < 34) {
            // A return of part or all of a sale-out, audited or not; now and then more
            // than the sale has left.
            QList<int> sales;
            for (int i = 0; i < bills.size(); ++i)
                if (bills[i].saleOut && bills[i].state != Bill::State::Deleted)
                    sales << i;
            if (sales.isEmpty())
                continue;
            const int s = dice.pick(sales);
            const Decimal left = bills[s].qty - returned(s);
            Bill b = bills[s];
            b.saleOut = false;
            b.sale = s;
            b.state = Bill::State::Open;
            b.moved = b.earned = Decimal();
            b.coupon = false;
            b.qty = dice.chance(10) || !left.isPositive() ? left + Decimal::parse(u"1")
                    : dice.chance(50)                     ? left
                                      : Decimal::parse(QString::number(1 + dice.below(left.toString().toInt())));
            const bool now = dice.chance(60);
            what = now ? "audited return" : "open return";
            expectOk = bills[s].state == Bill::State::Audited && b.qty <= left;
            const Decimal sent = b.points;
            if (expectOk)
                b.points = givenBack(s, b.qty);
            expectOk = expectOk && (!now || auditable(b));
            const Decimal given = b.points;
            b.points = sent;
            a = send(b, rowOf(bills[s].id), now);
            if (a.status == S_OK_) {
                b.id = a.result.value(2).toLongLong();
                b.points = given;
                bills << b;
                if (now)
                    audited(bills.last());
            }
        } else if (action < 54) {
            const int i = pickBill(dice.chance(85) ? Bill::State::Open : Bill::State::Audited);
            if (i < 0)
                continue;
            what = "audit";
            expectOk = bills[i].state == Bill::State::Open && auditable(bills[i]);
            a = audit(bills[i].id);
            if (a.status == S_OK_)
                audited(bills[i]);
        } else if (action < 72) {
            const int i = pickBill(dice.chance(85) ? Bill::State::Audited : Bill::State::Open);
            if (i < 0)
                continue;
            Bill &b = bills[i];
            what = b.saleOut ? "un-audit of a sale-out" : "un-audit of a return";
            expectOk = b.state == Bill::State::Audited && !(b.saleOut && quoted(i)) &&
                       !(balance.value(b.customer) - b.moved).isNegative();
            a = unaudit(b.id);
            if (a.status == S_OK_) {
                balance[b.customer] -= b.moved;
                b.moved = Decimal();
                b.state = Bill::State::Open;
            }
        } else if (action < 80) {
            const int i = pickBill(dice.chance(80) ? Bill::State::Open : Bill::State::Audited);
            if (i < 0)
                continue;
            what = "delete";
            expectOk = bills[i].state == Bill::State::Open;
            a = remove(bills[i].id);
            if (a.status == S_OK_)
                bills[i].state = Bill::State::Deleted;
        } else if (action < 92) {
            const qint64 c = dice.pick(customers);
            const bool down = dice.chance(45);
            const Decimal have = balance.value(c);
            Decimal points = down && have.isPositive() && dice.chance(60)
                                 ? have
                                 : Decimal::parse(QString::number(1 + dice.below(40)) + (dice.chance(30) ? ".5" : ""));
            if (down)
                points = -points;
            what = down ? "adjustment down" : "adjustment up";
            expectOk = !(have + points).isNegative();
            a = adjust(c, points);
            if (a.status == S_OK_) {
                balance[c] += points;
                (down ? taken : given)[c] += points;
            }
        } else if (action < 96) {
            const qint64 c = dice.pick(customers);
            what = "member flag changed";
            acc().exec("update aa_company set memberflag = ? where companyid = ?", {members[c] ? 0 : 1, c});
            members[c] = !members[c];
            a.status = S_OK_;
        } else if (action < 100) {
            what = "norm changed";
            const QString next = norm == "0.1" ? QStringLiteral("0.25") : QStringLiteral("0.1");
            acc().exec("update xt_accountset set saleintegralnorm = ?", {next});
            norm = next;
            a.status = S_OK_;
        } else if (action < 106) {
            // The customer of a bill changed, audited at the same save or not: an audited
            // bill keeps its customer, and so does a return (its sale's customer).
            const int i = pickBill(dice.chance(80) ? Bill::State::Open : Bill::State::Audited);
            if (i < 0)
                continue;
            Bill &b = bills[i];
            Bill changed = b;
            changed.customer = dice.chance(10) ? kWalkIn : dice.pick(customers);
            const bool now = dice.chance(50);
            what = now ? "customer changed and audited" : "customer changed";
            expectOk = b.state == Bill::State::Open && (b.saleOut || changed.customer == b.customer) &&
                       (!now || auditable(changed));
            a = saveBill(header(1, 1, 2, b.id, "saleid", {}, QStringLiteral("customerid=%1").arg(changed.customer), 0,
                                now ? 1 : 0));
            if (a.status == S_OK_) {
                b.customer = changed.customer;
                if (now)
                    audited(b);
            }
        } else {
            // A coupon handed in on an open bill.
            const int i = pickBill(Bill::State::Open);
            if (i < 0)
                continue;
            what = "coupon";
            expectOk = !bills[i].coupon; // one of a kind a bill
            a = addCoupon(bills[i].id);
            if (a.status == S_OK_)
                bills[i].coupon = true;
        }
        const bool ok = a.status == S_OK_;
        (ok ? allowed : refused)[what]++;
        EXPECT_EQ(ok, expectOk) << "seed " << seed << " step " << step << ": " << what.toStdString() << ": "
                                << a.result.join(' ').toStdString() << "\n"
                                << log().toStdString();
        EXPECT_LE(logLines(), logBefore + (ok ? 0 : 1))
            << "seed " << seed << " step " << step << ": " << what.toStdString() << "\n"
            << log().toStdString();
        const QStringList wrong = problems();
        ASSERT_TRUE(wrong.isEmpty()) << "seed " << seed << " step " << step << ": " << what.toStdString() << "\n"
                                     << wrong.join('\n').toStdString();
    }
    if (qEnvironmentVariableIsSet("VENDREL_POINTS_VERBOSE")) {
        QStringList summary;
        for (auto it = allowed.cbegin(); it != allowed.cend(); ++it)
            summary << QStringLiteral("%1 done %2").arg(it.key()).arg(it.value());
        for (auto it = refused.cbegin(); it != refused.cend(); ++it)
            summary << QStringLiteral("%1 refused %2").arg(it.key()).arg(it.value());
        std::printf("%s\n", qPrintable(summary.join('\n')));
    }
    // The life did what it is for: bills audited and refused both ways.
    EXPECT_GT(allowed.value("audit") + allowed.value("audited sale-out"), 20);
    EXPECT_GT(allowed.value("audited return") + allowed.value("un-audit of a sale-out"), 5);
    EXPECT_GT(refused.value("audit") + refused.value("audited sale-out"), 3);

    // Undo everything: what was taken off by hand given back; the bills un-audited, those
    // that take points away first and a return before its sale, and deleted; then what was
    // given by hand taken off. Each step is one the model allows.
    // One step of the undoing: the model follows it before the balances are compared.
    auto undo = [&](const QString &what, const Answer &a, const std::function<void()> &follow) {
        if (a.status == S_OK_)
            follow();
        ASSERT_EQ(a.status, S_OK_) << "seed " << seed << ": undoing: " << what.toStdString() << ": "
                                   << a.result.join(' ').toStdString() << "\n"
                                   << log().toStdString();
        const QStringList wrong = problems();
        ASSERT_TRUE(wrong.isEmpty()) << "seed " << seed << ": undoing: " << what.toStdString() << "\n"
                                     << wrong.join('\n').toStdString();
    };
    auto unadjust = [&](QMap<qint64, Decimal> &adjusted) {
        for (auto it = adjusted.begin(); it != adjusted.end(); ++it)
            if (!it.value().isZero()) {
                undo(QStringLiteral("adjustments of %1").arg(it.key()), adjust(it.key(), -it.value()), [&] {
                    balance[it.key()] -= it.value();
                    it.value() = Decimal();
                });
            }
    };
    unadjust(taken);
    // The next bill to undo: open ones first, then returns, then sales, each those that
    // take points away before those that give them; -1 when none may be.
    auto next = [&] {
        int best = -1, bestRank = 5;
        for (int i = 0; i < bills.size(); ++i) {
            const Bill &b = bills[i];
            if (b.state == Bill::State::Deleted || (b.saleOut && quoted(i)))
                continue;
            if (b.state == Bill::State::Audited && (balance.value(b.customer) - b.moved).isNegative())
                continue;
            const int rank =
                b.state == Bill::State::Open ? 0 : 1 + (b.saleOut ? 2 : 0) + (b.moved.isNegative() ? 0 : 1);
            if (rank < bestRank)
                best = i, bestRank = rank;
        }
        return best;
    };
    for (int i = next(); i >= 0; i = next()) {
        Bill &b = bills[i];
        if (b.state == Bill::State::Audited) {
            undo(QStringLiteral("un-audit of bill %1").arg(b.id), unaudit(b.id), [&] {
                balance[b.customer] -= b.moved;
                b.state = Bill::State::Open;
            });
            if (b.state != Bill::State::Open)
                return;
        }
        undo(QStringLiteral("delete of bill %1").arg(b.id), remove(b.id), [&] { b.state = Bill::State::Deleted; });
        if (b.state != Bill::State::Deleted)
            return;
    }
    for (const Bill &b : bills)
        EXPECT_EQ(int(b.state), int(Bill::State::Deleted))
            << "seed " << seed << ": bill " << b.id << " stays: its audit moved " << b.moved.toString().toStdString()
            << " of customer " << b.customer << ", who holds " << balance.value(b.customer).toString().toStdString();
    unadjust(given);
    for (auto it = balance.cbegin(); it != balance.cend(); ++it)
        EXPECT_TRUE(it.value().isZero()) << "seed " << seed << ": the model leaves customer " << it.key() << " "
                                         << it.value().toString().toStdString();
    EXPECT_EQ(problems().join('\n').toStdString(), "") << "seed " << seed;
    EXPECT_EQ(count("select count(*) from aa_integraldetail where referbilltype not in (0, 1)"), 0) << "seed " << seed;
    EXPECT_EQ(count("select count(*) from ss_sale"), 0) << "seed " << seed;
    EXPECT_EQ(count("select count(*) from ss_salevolume"), 0) << "seed " << seed;
}

INSTANTIATE_TEST_SUITE_P(Backends, PointsLives, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
