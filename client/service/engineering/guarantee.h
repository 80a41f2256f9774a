// SPDX-License-Identifier: GPL-3.0-or-later
// 质保金 (TForm_EP_Guarantee): the guarantee money of the audit desk's current order and
// the day it runs to, saved with ISRP_EditBill action 2 and written back into the row.
#pragma once

#include <QDate>
#include <QString>

namespace vendrel::client::engineering {

// The amount as kept: a text that is no number, or a negative one, becomes "0".
QString guaranteeAmount(const QString &typed);
// The amount as the order stores it, to the cent (half up), which the desk's row shows.
double guaranteeStored(const QString &amount);
// The SET list of what changed: the amount when its text differs from the stored one,
// the day when it differs from the stored day (none stored counts as changed); empty:
// nothing to send.
QString guaranteeChanges(const QString &storedAmount, const QDate &storedDay, const QString &amount,
                         const QDate &day);

} // namespace vendrel::client::engineering
