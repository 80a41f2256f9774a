// SPDX-License-Identifier: GPL-3.0-or-later
// The grid columns of a goods summary of stock movements (编号, 名称, 规格型号, 单位,
// 数量, 金额) and of the bill lines behind it, shared by the stock in and out reports and
// the outside-purchase reports.
#pragma once

#include "client/frames/formdecl.h"

#include <QVector>

namespace vendrel::client::reports {

QVector<frames::Column> stockSummaryColumns();
QVector<frames::Column> stockLineColumns();

} // namespace vendrel::client::reports
