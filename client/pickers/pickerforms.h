// SPDX-License-Identifier: GPL-3.0-or-later
// The decisions of the hand-written pickers forms, apart from their widgets: the
// service progress dialog's SET list and write requests, and the picture dialog's
// requests, page buttons and export names.
#pragma once

#include <QString>
#include <QVariantList>

namespace vendrel::client::frames {

// ---------------------------------------------------------------- service progress

// Order kinds of the progress dialog (its own numbering; the order step service
// numbers installation 0, repair 1, engineering 2).
enum class OrderKind { Delivery = 0, Installation = 1, Repair = 2, Engineering = 3 };

// "serviceplanid=<id>," when the progress changed, "serviceplanremark='<remark>',"
// when the remark did; the last comma cut. Empty when nothing changed.
QString progressSetList(qint64 chosenId, qint64 shownId, const QString &remark, const QString &shownRemark);
// ISRP_EditBill (installation, repair, engineering): [kind − 1, "2", order, SET list,
// operator, action] (array 0..6).
QVariantList progressStepRequest(int orderKind, qint64 orderId, const QString &set, qint64 staffId, int action);
// AA_EditBill of a delivery order: [4, action, 2, order, "expressid", "", SET list, 0,
// 0, 0, operator, 1] (array 0..12); no detail rows, the step procedure runs after.
QVariantList progressDeliveryRequest(qint64 orderId, const QString &set, qint64 staffId, int action);
// The key column of an order kind's rows ("expressid", "installid", "repairid",
// "engineeringid").
QString orderKeyColumn(int orderKind);

// ---------------------------------------------------------------- pictures

enum class PictureEdit { Add = 0, Replace = 1, Delete = 2, DeleteAll = 3 };
// AA_EditPic: [kind, mode, order, picture, name, operator] (array 0..6).
QVariantList pictureEditRequest(int pictureKind, PictureEdit mode, qint64 billId, qint64 picId, const QString &name,
                                qint64 staffId);

// Which page buttons work at a position (1-based) of a list of total pictures.
struct PageButtons {
    bool first = false, prior = false, next = false, last = false;
    bool operator==(const PageButtons &) const = default;
};
PageButtons pageButtons(int total, int current);

} // namespace vendrel::client::frames
