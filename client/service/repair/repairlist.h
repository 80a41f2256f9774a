// SPDX-License-Identifier: GPL-3.0-or-later
// What the repair order lists share: the 67 columns of the repair order list (query 89)
// in their default order, and the rows written in red (orders with a cancel reason).
#pragma once

#include "client/frames/formdecl.h"

namespace vendrel::client::repair {

inline constexpr int kRepairList = 89;

const QVector<frames::Column> &repairColumns();
// A row whose order carries a cancel reason (cancelid above 0).
bool hasCancelReason(const RowSet &rows, int row);

} // namespace vendrel::client::repair
