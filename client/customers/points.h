// SPDX-License-Identifier: GPL-3.0-or-later
// A customer's points (积分明细, 调整积分): the decisions of a manual adjustment, without
// widgets. The adjustment's type is 0 "手工增加" or 1 "手工减少"; the points the
// balance moves by carry the type's sign, whatever the sign typed.
#pragma once

#include <QDate>
#include <QVariantList>

namespace vendrel::client::customers {

enum class PointsAdjustment { Increase = 0, Decrease = 1 };

// The typed points with the sign of the type (positive for an increase, negative for a
// decrease), to the ledger's two places.
double signedPoints(PointsAdjustment type, double typed);

// AA_Insert3's request: [0] the type, [1] the customer, [2] the type again, [3] "0" (no
// document), [4] the typed points in the C locale (with the sign typed), [5] no code,
// [6] the day as "yyyy-mm-dd", [7] the operator; [8] empty.
QVariantList pointsAdjustmentRequest(PointsAdjustment type, qint64 customerId, double typed, const QDate &day,
                                     qint64 operatorId);

} // namespace vendrel::client::customers
