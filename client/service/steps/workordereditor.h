// SPDX-License-Identifier: GPL-3.0-or-later
// The decisions of the work-order editor (TForm_AA_Dispatch_Edit1) apart from its
// widgets: the SET text of the header columns that changed.
#pragma once

#include <QString>

namespace vendrel::client::steps {

struct WorkOrderHeader {
    QString billdate; // "yyyy-MM-dd HH:mm:ss"
    qint64 worktypeid = 0;
    QString remark;
    QString checktrouble;  // repair work orders
    QString repairmeasure; // the measures, or the construction log
};

// "billdate='…',worktypeid=…,remark='…',checktrouble='…',repairmeasure='…'" of the
// columns that differ, texts quoted; checktrouble only for repair work orders (kind 1).
QString workOrderSet(int orderKind, const WorkOrderHeader &loaded, const WorkOrderHeader &now);

} // namespace vendrel::client::steps
