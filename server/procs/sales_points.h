// SPDX-License-Identifier: GPL-3.0-or-later
// The member points a sale bill moves in the points ledger (aa_integraldetail, beside
// the customer's balance aa_company.totalintegral, which the manual adjustment
// aa_createintegraldetail keeps as well): at the audit the points redeemed on the bill's
// rows (兑换积分, ss_saledetail.integral) leave the customer's balance, and a retail bill
// of a member customer earns the account set's 销售积分 (saleintegralnorm) per unit of
// its amount due; a return moves both the other way. The un-audit takes the bill's
// movements back.
//
// Rules:
// - A sale's ledger rows: referbilltype 2 "销售积分" (earned) or 3 "积分兑换"
//   (redeemed), referbillid the sale, billcode its code, the audit's day and auditor,
//   qty the signed points (two places).
// - No row redeems points below 0 ("兑换积分不能小于0！").
// - A return gives back only points a sale redeemed, through its rows quoting that
//   sale's rows: a row quoting nothing that gives points back is refused at the audit
//   ("产品【…】没有引用销售出库单，不能退还兑换积分！").
// - The balance never goes below 0: an audit that redeems more than the customer holds,
//   or a return or un-audit that takes back points he has spent since, is refused
//   ("积分不足！" / "该单据的积分已使用，不能反审核！") with nothing written. A balance
//   below 0 (an older set may bring one) is taken no lower: a bill or an un-audit that
//   raises it is taken.
// - The walk-in customer earns nothing and holds nothing: a bill of his that redeems
//   points, or a return of his that gives redeemed points back, is refused ("积分不足！" /
//   "散客没有积分，不能退还兑换积分！"), whatever balance his record may show.
// - A return's rows quoting sale-out rows take back what their sale earned for them,
//   whatever the customer's member flag or the norm is at the return: the sale's earned
//   row's share by what those rows came to in the sale (each quoted row's amount due by
//   the quantity taken back of it) against the sale's amount due, rounded as the earning
//   is (a row whose discount goes beyond its amount counts as 0 in both, so that no
//   return gives earned points); never more than the sale earned less the shares of its
//   other audited returns (so that returns audited again in another order take no more
//   either; three or more partial returns may leave the customer a cent of it by the
//   rounding).
//   The rest of the return (its rows quoting nothing) takes back by the flag and the norm
//   of its audit, as a sale-out earns.
#pragma once

#include "common/decimal.h"
#include "server/core/procedures.h"

#include <QString>

namespace vendrel::server::salepoints {

inline constexpr int kEarned = 2;   // aa_integraldetail.referbilltype of points a sale earned
inline constexpr int kRedeemed = 3; // ... of points redeemed on a sale's rows
inline constexpr int kOpening = 4;  // ... of a balance a copy of basic data brought (no document)

struct Sale {
    qint64 id = 0, customer = 0;
    QString code;
    bool retail = true, saleOut = true;
    Decimal due; // the amount due the audit posts
};

// The audit's movements of the sale; the refusal's text, or empty.
QString post(ProcCall &p, const Sale &s);
// The un-audit's: the sale's movements taken back; the refusal's text, or empty.
QString withdraw(ProcCall &p, qint64 saleId);

} // namespace vendrel::server::salepoints
