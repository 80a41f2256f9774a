// SPDX-License-Identifier: GPL-3.0-or-later
// What other areas ask of the purchase bills about their returns.
#pragma once

#include "common/decimal.h"

#include <QtGlobal>

namespace vendrel::server {
class ProcCall;
}

namespace vendrel::server::purchase {

// A purchase return's row (returnRowId) moved qty units out (by its own generated bill or
// by the delivery order taking it to the provider): refuses (bills::BillRefused,
// "采购单【code】的产品【name】尚未入库，退货不能出库！") while the receipt row it quotes
// has brought in fewer units than the audited returns quoting it have taken out. Nothing
// for a row quoting no receipt row, nor for units coming back (qty not above 0).
void requireReceiptCameIn(ProcCall &p, qint64 returnRowId, const Decimal &qty);

} // namespace vendrel::server::purchase
