// SPDX-License-Identifier: GPL-3.0-or-later
// The version of a bill's header, as client and server agree on it. The server keeps
// it in the header's column billversion and raises it with every write of the bill
// through the bill methods, in the write's own transaction; no client writes it. A
// window sends the version it read with the save, audit, un-audit or delete of a bill
// on file, and the server refuses the call with kBillChangedMeanwhile, writing nothing,
// when the bill has been written since. An element left empty or absent (an older
// client, a list that audits what is stored) names no version: the call acts on the
// bill as stored, as it always did.
#pragma once

#include <QString>

namespace vendrel::billversion {

inline constexpr const char *kColumn = "billversion";
// Where the version travels: AA_EditBill's (and AA_EditBillDoc's) header request, whose
// elements [12] to [15] are the families' own, and AA_NoPassDelBill's request.
inline constexpr int kSaveElement = 16;
inline constexpr int kUnauditElement = 5;
// The repair and installation orders keep a version as well, raised by every write of
// the order; the order editor's ISRP_EditBill sends the version it read in [6], and
// the answer's [1] holds the order's version after the call.
inline constexpr int kOrderEditElement = 6;
// A work order keeps one too: DP_EditBill1's header [8] carries the version of the work
// order the editor read.
inline constexpr int kWorkEditElement = 8;
// The commission and reward lines keep one each: DP_EditBill2's header [3] carries the
// versions of the lines the call changes or deletes as the dialog read them, as
// "line:version" joined by ','.
inline constexpr int kLineVersionsElement = 3;

// A row of a table that keeps versions of its rows (the engineering orders' serial rows)
// changed alone: AA_Update1's [11] carries the version of the row as its editor read it,
// and the answer's [1] holds the row's version after the call.
inline constexpr int kRowChangeElement = 11;
// Its delete: AA_Delete1's [2] carries the version of the one row the condition names.
inline constexpr int kRowDeleteElement = 2;

inline const QString kBillChangedMeanwhile = QStringLiteral("单据已被修改，请刷新后重试！");

} // namespace vendrel::billversion
