// SPDX-License-Identifier: GPL-3.0-or-later
// The waste-return requisitions a repair order's dispatch done leaves for the storekeeper:
// open 退废品 requisitions (family 2, kind 8, billtype 2) of the order's in-warranty
// goods lines that no 退废品 requisition quotes yet, one for each technician who owes
// the waste back, the one a line counts for (partLineTechnician): he hands it in.
// Their rows quote the lines (referbilltype 2); their in store is the one company waste
// store in use, else empty for the storekeeper to choose (checked at his save and audit);
// their department the repair order's, else the technician's, as the requisition list
// of a clerk kept to his departments finds them.
//
//   stockdraw::makeWasteReturn(p, repairId);                      // after the goods left
//   if (QString why = stockdraw::dropWasteReturns(p, repairId, deleting); !why.isEmpty())
//       return why;                                               // back moves and delete
//   if (QString why = stockdraw::quotedLineRefusal(p, 2, lineId); !why.isEmpty())
//       return why;                                               // after a line's change
#pragma once

#include <QString>

namespace vendrel::server {
class ProcCall;
}

namespace vendrel::server::stockdraw {

// Makes the bills; answers how many, 0 when the order has no such line.
int makeWasteReturn(ProcCall &p, qint64 repairId);
// The SQL expression of the technician a part line counts for, given the SQL of its
// store and of its work order: the goods left that store once, so of the work order's
// technicians the one bound to the store (aa_staffstore), else the first one entered;
// null for a work order without technicians. The 领用汇总表 counts the line's use, and
// the waste handed in of it, for him; the waste return names him.
QString partLineTechnician(const QString &store, const QString &workOrder);
// Deletes the order's open waste-return bills. An audited one stays; when the order
// itself is being deleted it refuses ("退废品单【code】已审核，不能删除！").
QString dropWasteReturns(ProcCall &p, qint64 repairId, bool deleting);
// The refusal of deleting a repair (referBillType 2) or installation (1) order while a
// requisition's row quotes one of its part lines ("服务单【order】的配件已被领用单【code】
// 引用，不能删除！"): the row would name a line that is gone. Empty when none does (a
// repair's open waste returns go with it first, dropWasteReturns).
QString quotingRequisition(ProcCall &p, int referBillType, qint64 orderId, const QString &orderCode);
// The refusal of a delete or change of part line lineId (of an installation order,
// referBillType 1, or a repair order, 2) that leaves a requisition's row quoting it,
// whatever the requisition's state, naming a line that is gone, of other goods, of less
// than the row's quantity, or (a draw or good-goods return) outside the bill's staff
// store ("配件【goods】已被领用单【code】引用，不能删除或修改！").
// Asked after the write, inside its transaction; empty when every quote still holds.
QString quotedLineRefusal(ProcCall &p, int referBillType, qint64 lineId);

} // namespace vendrel::server::stockdraw
