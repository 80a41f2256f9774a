// SPDX-License-Identifier: GPL-3.0-or-later
// What the cancel-reason dialog (TForm_AA_Cancel, cancelreason.cpp) decides without its
// widgets: the check of its two boxes and the AA_Update1 request of edit mode.
#pragma once

#include <QString>
#include <QVariantList>

namespace vendrel::client::steps {

// The refusal of a reason and remark ("取消原因不能为空，请重新选择！" for no reason,
// "备注内容太长！" for a remark over 100 bytes); empty when they may be used.
QString checkCancelReason(qint64 cancelId, const QString &remark);

// The UpdateRequest (0..6) that stores a reason and remark on a repair order
// (rp_repair, repairid) or an installation order (is_install, installid).
QVariantList cancelReasonUpdate(bool installation, qint64 orderId, qint64 cancelId, const QString &remark);

} // namespace vendrel::client::steps
