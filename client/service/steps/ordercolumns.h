// SPDX-License-Identifier: GPL-3.0-or-later
// What the dialogs over installation and repair orders (queries 75 and 89) share: the
// grid columns of an order list, its fuzzy search over the order, its customer (b),
// brand (i), machine type (j) and model (k), and the column titles that follow the
// order kind.
#pragma once

#include "client/frames/formdecl.h"

namespace vendrel::client::frames {
class ServiceBatchDialog;
}

namespace vendrel::client::steps {

// The columns after the mark column, in the installation order's titles.
QVector<frames::Column> orderColumns();
// " like '%T%' escape '\'" for a quoted text T, its \, % and _ escaped so that they
// match themselves.
QString containsPattern(const QString &quoted);
// " and (a.billcode like '%T%' escape '\\' or ... a.myno like ...)" for a quoted text T
// (containsPattern); nothing for an empty one.
// withRemark adds " a.remark like '%T%' or" before the last piece.
QString orderSearch(const QString &quoted, bool withRemark = false);
// Mode and type columns of repair orders: by_repairmode "维修方式", "维修类别".
void titleOrderColumns(frames::ServiceBatchDialog &d);
// The key column of an order kind: installid, repairid, engineeringid.
QString orderKey(int kind);

} // namespace vendrel::client::steps
