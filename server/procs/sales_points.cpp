// SPDX-License-Identifier: GPL-3.0-or-later
// The member points of sale bills (declared in sales_points.h).
#include "server/procs/sales_points.h"

#include "server/core/accountsettings.h"
#include "server/core/admission.h"
#include "server/core/movedfigures.h"
#include "server/schema/walkin.h"

namespace vendrel::server::salepoints {

namespace {

const QString kNegativeRedeemed = QStringLiteral("兑换积分不能小于0！");
const QString kShort = QStringLiteral("积分不足！");
const QString kSpent = QStringLiteral("该单据的积分已使用，不能反审核！");
const QString kTooLarge = QStringLiteral("积分超出范围！");

qint64 operatorOf(const ProcCall &p) { return p.session ? actingOperator(*p.session) : -1; }

} // namespace

QString post(ProcCall &p, const Sale &s)
{
    Decimal redeemed;
    for (const auto &r :
         p.db.query(QStringLiteral("select integral from ss_saledetail where saleid = ? and integral <> 0"), {s.id})
             .rows) {
        const std::optional<Decimal> points = Decimal::fromStored(r.value(0));
        if (!points)
            return kTooLarge;
        if (points->isNegative())
            return kNegativeRedeemed;
        redeemed += points->rounded(Decimal::kQuantityPlaces);
    }
    const RowPacket c = p.db.query(
        QStringLiteral(
            "select coalesce(totalintegral, 0), coalesce(memberflag, 0) from aa_company where companyid = ?"),
        {s.customer});
    if (c.rows.isEmpty())
        return redeemed.isZero() ? QString() : kShort;
    Decimal earned;
    if (s.retail && s.customer != schema::kWalkInCustomer && c.rows.first().value(1).toInt() != 0) {
        const Decimal norm = Decimal::fromVariant(accountSetting(p.db, QStringLiteral("saleintegralnorm")));
        if (norm.isPositive() && s.due.isPositive()) {
            const std::optional<Decimal> e = s.due.storedTimes(norm, Decimal::kQuantityPlaces);
            if (!e)
                return kTooLarge;
            earned = *e;
        }
    }
    // Redeemed points leave before the bill's own earn any: a sale does not pay with the
    // points it earns.
    const struct {
        int kind;
        Decimal qty;
    } moves[] = {{kRedeemed, s.saleOut ? -redeemed : redeemed}, {kEarned, s.saleOut ? earned : -earned}};
    Decimal balance = Decimal::fromVariant(c.rows.first().value(0));
    const Decimal before = balance;
    for (const auto &m : moves) {
        if (m.qty.isZero())
            continue;
        balance += m.qty;
        if (balance.isNegative())
            return kShort;
        if (!Decimal::storable(m.qty) || !Decimal::storable(balance))
            return kTooLarge;
        p.db.exec(QStringLiteral("insert into aa_integraldetail (companyid, flag, referbilltype, referbillid, qty, "
                                 "billcode, billdate, opid, createdate) values (?, ?, ?, ?, ?, ?, ?, ?, %1)")
                      .arg(p.db.dialect().now()),
                  {s.customer, m.qty.isNegative() ? 1 : 0, m.kind, s.id, m.qty.toVariant(), s.code, p.today(),
                   operatorOf(p)});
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
    if ((balance - moved).isNegative())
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
