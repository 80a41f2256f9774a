// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/service/steps/dispatchcalls.h"

#include "client/common/clientcontext.h"
#include "client/common/queryhelpers.h"
#include "client/session/appsrvdisp.h"

namespace vendrel::client::steps {

// Counts are overwritten but rows are appended, so call this once per list, in ascending order: 2
// inserts for list 0, then 1 for list 2, give counts 2,0,1 and a running array with list 0's rows
// first. A second call for the same list would leave a count that misses the earlier rows.
void DispatchRows::add(int list, const ChangeLists &changes)
{
    insertCounts[list] = QString::number(changes.inserted.size());
    updateCounts[list] = QString::number(changes.updated.size());
    deleteCounts[list] = QString::number(changes.deleted.size());
    inserted += flattenInserted(changes.inserted);
    updated += flattenUpdated(changes.updated);
    deleted += flattenDeleted(changes.deleted);
}

QVariantList dispatchHeader(const DispatchHeader &h, qint64 staffId)
{
    // A missing version goes out as an empty text, distinct from version 0, which goes out as "0".
    return requestOf({h.orderKind, int(h.mode), h.workDetailId, h.columns, h.values, h.lists, staffId, int(h.action),
                      h.version ? QString::number(*h.version) : QString()});
}

frames::WriteAnswer sendDispatch(const DispatchHeader &h, const DispatchRows &rows, net::NewRecordKey *key)
{
    const auto call = [&](AppSrvDisp &disp, QVariant &result) {
        QVariant master = dispatchHeader(h, clientContext().currentStaffId());
        QVariant insCount = requestArray(rows.insertCounts), ins = requestArray(rows.inserted),
                 updCount = requestArray(rows.updateCounts), upd = requestArray(rows.updated),
                 delCount = requestArray(rows.deleteCounts), del = requestArray(rows.deleted);
        return disp.DP_EditBill1(master, insCount, ins, updCount, upd, delCount, del, result);
    };
    const frames::WriteAnswer a = key ? frames::callServer(*key, call) : frames::callServer(call);
    // Runs whether the answer is a success or a failure; rows itself stays unchanged.
    ClearBatch();
    return a;
}

} // namespace vendrel::client::steps
