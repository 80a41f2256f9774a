// SPDX-License-Identifier: GPL-3.0-or-later
// 修改单据 (TForm_EP_EditBill): the header of an engineering order in construction
// (EditAction 0) or in audit (EditAction 200, which locks the customer, the
// information-fee party and the serial numbers). The decisions of its save, without
// widgets: the checks in the form's order and the SET list of what changed. The
// dialog sends that list through ISRP_EditBill with EditAction as the action and
// writes the shown texts back into the caller's row (EditOldDS); the server judges
// the columns, the parties and the widths again. The save carries the version of the
// order the dialog read: an order written since is refused with nothing written, and
// the dialog reads the order again and shows it.
#pragma once

#include "client/frames/formdecl.h"

#include <QString>
#include <optional>

namespace vendrel::client::engineering {

// The header as loaded or as the dialog holds it: ids 0 for none, the date as
// "yyyy-MM-dd hh:mm:ss" (empty: none).
struct HeaderValues {
    qint64 customerId = 0, departmentId = 0, salesmanId = 0, providerInfoId = 0;
    QString linkman, phone, adr, shopNo, remark, billDate;
};

struct HeaderRefusal {
    QString message;
    QString control; // the control that takes the focus
};
// The first check the values fail, in the form's order.
std::optional<HeaderRefusal> checkHeader(const HeaderValues &now);

// "column=value" of every changed column, joined by ","; empty when nothing changed.
// Texts are quoted, ids of none are null.
QString headerChanges(const HeaderValues &loaded, const HeaderValues &now);

// The phone text of a company row: the phone, then "," and the mobile when it is
// another number (the mobile alone without a phone).
QString companyPhone(const QString &phone, const QString &mobile);

// The goods grid's rows: striped, a row with an appointment date (ordertime) yellow.
frames::RowPainter goodsRowPainter();

} // namespace vendrel::client::engineering
