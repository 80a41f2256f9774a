// SPDX-License-Identifier: GPL-3.0-or-later
// The member points of sale bills (declared in sales_points.h).
#include "server/procs/sales_points.h"

#include "server/core/accountsettings.h"
#include "server/core/admission.h"
#include "server/core/movedfigures.h"
#include "server/schema/walkin.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace vendrel::server::salepoints {

namespace {

const QString kNegativeRedeemed = QStringLiteral("兑换积分不能小于0！");
const QString kShort = QStringLiteral("积分不足！");
const QString kSpent = QStringLiteral("该单据的积分已使用，不能反审核！");
const QString kTooLarge = QStringLiteral("积分超出范围！");
const QString kWalkInGivenBack = QStringLiteral("散客没有积分，不能退还兑换积分！");
const QString kGivenBackUnquoted = QStringLiteral("产品【%1】没有引用销售出库单，不能退还兑换积分！");

constexpr int kQuotesSale = 2; // ss_saledetail.referbilltype of a return's row quoting a sale-out row

// A row's amount due, as the audit posts the bill's: its total less its subsidy and its
// part of the bill's discount (a retail bill's discount is the sum of its rows').
Decimal rowDue(const db::Connection::RowView &r, int at)
{
    return Decimal::fromVariant(r.value(at)) - Decimal::fromVariant(r.value(at + 1)) -
           Decimal::fromVariant(r.value(at + 2));
}

// The points of a sale's earning that its returns take back: each audited return's
// share by what its rows quoting the sale came to in it (each quoted row's amount due by
// the quantity taken back of it) against the sale's amount due, rounded as the earning
// is; whatever the customer's member flag or the norm is now. The return being audited
// takes its share, but never more than the sale earned less the shares of the others.
// Nothing when the sale earned nothing. A sale row whose discount goes beyond its amount
// came to nothing in the sale: with its amount due below 0 its share would be below 0,
// and its return would give the customer points instead of taking them back.
Decimal takenBackOf(ProcCall &p, const Sale &ret, qint64 sale)
{
    const Decimal earned = Decimal::fromVariant(
        p.db.scalar(QStringLiteral("select coalesce(sum(qty), 0) from aa_integraldetail where referbilltype = ? and "
                                   "referbillid = ? and companyid = ?"),
                    {kEarned, sale, ret.customer}));
    if (!earned.isPositive())
        return {};
    struct SoldRow {
        Decimal qty, due;
    };
    QHash<qint64, SoldRow> sold;
    Decimal whole;
    p.db.forEachRow(QStringLiteral("select saledetailid, qty, goodsamount, subsidy, discamount from ss_saledetail "
                                   "where saleid = ?"),
                    {sale}, [&](const db::Connection::RowView &r) {
                        const Decimal due = rowDue(r, 2);
                        const SoldRow row{Decimal::fromVariant(r.value(1)), due.isNegative() ? Decimal() : due};
                        sold.insert(r.value(0).toLongLong(), row);
                        whole += row.due;
                    });
    if (!whole.isPositive())
        return {};
    // What the rows of each return quoting the sale came to in it: within the sale's
    // amount due, as no more than a sale row's quantity is taken back.
    QMap<qint64, Decimal> quotedBy;
    p.db.forEachRow(QStringLiteral("select d.saleid, d.referbillid, d.qty from ss_saledetail d join ss_sale r on "
                                   "r.saleid = d.saleid where d.referbilltype = ? and r.billtype = 1 and "
                                   "(r.billstate = 1 or r.saleid = ?) and d.referbillid in (select saledetailid "
                                   "from ss_saledetail where saleid = ?)"),
                    {kQuotesSale, ret.id, sale}, [&](const db::Connection::RowView &r) {
                        const auto row = sold.constFind(r.value(1).toLongLong());
                        if (row == sold.constEnd() || !row->qty.isPositive())
                            return;
                        const Decimal qty = Decimal::fromVariant(r.value(2));
                        quotedBy[r.value(0).toLongLong()] +=
                            qty < row->qty ? row->due.shareOf(qty, row->qty, Decimal::kPlaces) : row->due;
                    });
    Decimal own, others;
    for (auto it = quotedBy.cbegin(); it != quotedBy.cend(); ++it) {
        const Decimal share = it.value() < whole ? earned.shareOf(it.value(), whole, Decimal::kQuantityPlaces) : earned;
        (it.key() == ret.id ? own : others) += share;
    }
    const Decimal left = earned - others;
    return left.isNegative() ? Decimal() : std::min(own, left);
}

// What a return takes back of what the sales it quotes earned, and what its rows quoting
// them come to on the return (the part of its amount due that earns by no rule of today).
struct QuotedReturn {
    Decimal points, due;
};
QuotedReturn quotedReturnOf(ProcCall &p, const Sale &s)
{
    QuotedReturn out;
    QSet<qint64> sales;
    p.db.forEachRow(QStringLiteral("select q.saleid, d.goodsamount, d.subsidy, d.discamount from ss_saledetail d "
                                   "join ss_saledetail q on q.saledetailid = d.referbillid join ss_sale o on "
                                   "o.saleid = q.saleid and o.billtype = 0 where d.saleid = ? and d.referbilltype = ?"),
                    {s.id, kQuotesSale}, [&](const db::Connection::RowView &r) {
                        sales.insert(r.value(0).toLongLong());
                        out.due += rowDue(r, 1);
                    });
    for (const qint64 sale : sales)
        out.points += takenBackOf(p, s, sale);
    return out;
}

// What the customer's flag and the norm of today earn on amount due.
std::optional<Decimal> earnedToday(ProcCall &p, const Sale &s, bool member, Decimal due)
{
    if (!s.retail || s.customer == schema::kWalkInCustomer || !member || !due.isPositive())
        return Decimal();
    const Decimal norm = Decimal::fromVariant(accountSetting(p.db, QStringLiteral("saleintegralnorm")));
    if (!norm.isPositive())
        return Decimal();
    return due.storedTimes(norm, Decimal::kQuantityPlaces);
}

} // namespace

QString post(ProcCall &p, const Sale &s)
{
    Decimal redeemed;
    // The goods of a return's first row giving points back that no sale redeemed.
    std::optional<QString> unquoted;
    for (const auto &r : p.db.query(QStringLiteral("select d.integral, d.referbilltype, d.referbillid, g.name from "
                                                   "ss_saledetail d left join aa_goods g on g.goodsid = d.goodsid "
                                                   "where d.saleid = ? and d.integral <> 0 order by d.saledetailid"),
                                    {s.id})
                             .rows) {
        const std::optional<Decimal> points = Decimal::fromStored(r.value(0));
        if (!points)
            return kTooLarge;
        if (points->isNegative())
            return kNegativeRedeemed;
        const Decimal row = points->rounded(Decimal::kQuantityPlaces);
        if (!s.saleOut && !row.isZero() && !unquoted &&
            (r.value(1).toInt() != kQuotesSale || r.value(2).toLongLong() <= 0))
            unquoted = r.value(3).toString();
        redeemed += row;
    }
    // The walk-in customer stands for every passer-by: points he redeemed or was given
    // back would be anyone's to spend.
    if (s.customer == schema::kWalkInCustomer && !redeemed.isZero())
        return s.saleOut ? kShort : kWalkInGivenBack;
    // A return gives back only points a sale redeemed: through its rows quoting that
    // sale's rows, each within its share (the save caps them). A row quoting nothing would
    // hand the customer points that no sale took from him.
    if (unquoted)
        return kGivenBackUnquoted.arg(*unquoted);
    const RowPacket c = p.db.query(
        QStringLiteral(
            "select coalesce(totalintegral, 0), coalesce(memberflag, 0) from aa_company where companyid = ?"),
        {s.customer});
    if (c.rows.isEmpty())
        return redeemed.isZero() ? QString() : kShort;
    // A return's rows quoting sale-out rows take back what their sale earned for them;
    // the rest of the bill earns by the customer's flag and the norm of today.
    const QuotedReturn quoted = s.saleOut ? QuotedReturn() : quotedReturnOf(p, s);
    const std::optional<Decimal> today = earnedToday(p, s, c.rows.first().value(1).toInt() != 0, s.due - quoted.due);
    if (!today)
        return kTooLarge;
    const Decimal earned = *today + quoted.points;
    // Redeemed points leave before the bill's own earn any: a sale does not pay with the
    // points it earns.
    const struct {
        int kind;
        Decimal qty;
    } moves[] = {{kRedeemed, s.saleOut ? -redeemed : redeemed}, {kEarned, s.saleOut ? earned : -earned}};
    Decimal balance = Decimal::fromVariant(c.rows.first().value(0));
    const Decimal before = balance;
    // The bill takes the balance neither below 0 nor, when it stood below 0 already (as
    // an older set may bring it), below where it stood: what raises it is taken.
    const Decimal floor = before.isNegative() ? before : Decimal();
    for (const auto &m : moves) {
        if (m.qty.isZero())
            continue;
        balance += m.qty;
        if (balance < floor)
            return kShort;
        if (!Decimal::storable(m.qty) || !Decimal::storable(balance))
            return kTooLarge;
        p.db.exec(
            QStringLiteral("insert into aa_integraldetail (companyid, flag, referbilltype, referbillid, qty, "
                           "billcode, billdate, opid, createdate) values (?, ?, ?, ?, ?, ?, ?, ?, %1)")
                .arg(p.db.dialect().now()),
            {s.customer, m.qty.isNegative() ? 1 : 0, m.kind, s.id, m.qty.toVariant(), s.code, p.today(), p.actingOp()});
    }
    if (balance != before)
        p.db.exec(QStringLiteral("update aa_company set totalintegral = %1 where companyid = ?")
                      .arg(movedFigure("coalesce(totalintegral, 0)", Decimal::kQuantityPlaces)),
                  {(balance - before).toVariant(), s.customer});
    return {};
}

QString withdraw(ProcCall &p, qint64 saleId)
{
    const RowPacket rows =
        p.db.query(QStringLiteral("select companyid, qty from aa_integraldetail where referbillid = ? "
                                  "and referbilltype in (?, ?)"),
                   {saleId, kEarned, kRedeemed});
    if (rows.rows.isEmpty())
        return {};
    const qint64 customer = rows.rows.first().value(0).toLongLong();
    Decimal moved;
    for (const auto &r : rows.rows)
        moved += Decimal::fromVariant(r.value(1));
    const Decimal balance = Decimal::fromVariant(p.db.scalar(
        QStringLiteral("select coalesce(totalintegral, 0) from aa_company where companyid = ?"), {customer}));
    if (moved.isPositive() && (balance - moved).isNegative())
        return kSpent;
    p.db.exec(QStringLiteral("delete from aa_integraldetail where referbillid = ? and referbilltype in (?, ?)"),
              {saleId, kEarned, kRedeemed});
    if (!moved.isZero())
        p.db.exec(QStringLiteral("update aa_company set totalintegral = %1 where companyid = ?")
                      .arg(movedFigure("coalesce(totalintegral, 0)", Decimal::kQuantityPlaces)),
                  {(-moved).toVariant(), customer});
    return {};
}

} // namespace vendrel::server::salepoints
