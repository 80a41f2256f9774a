// Detail change lists: the pending changes of a detail row set
// as the three lists of a bill save, in the layouts of common/changelists.h that the
// server's change-list parser reads.
//
// Value forms: texts as quoted SQL literals (QuoteSql), dates and date-times as
// 'yyyy-mm-dd hh:mm:ss', booleans 1 or 0, numbers in the C locale (shortest exact
// form, never an exponent), NULL as null. Never sent: the first field (the detail
// key), fields whose name contains "by_", calculated fields and byte fields.
// Sound forms: a field the user cleared to NULL is sent as "col=null";
// a changed row with no assignment left, and an inserted row with no non-null field,
// are not sent at all (the server would be handed an empty list).
#pragma once

#include "client/common/rowset.h"
#include "common/changelists.h"

#include <QStringList>
#include <QVariantList>
#include <functional>

namespace vendrel::client {

// The SQL value form of one value of a field (keyColumn decides the id columns whose
// 0 is sent as null: "repairtypeid" with key "brandtypeid"; "repairmodalid" and
// "shopid" with key "devicedetailid").
QString sqlValueForm(const QVariant &v, FieldType type, const QString &fieldName, const QString &keyColumn);

// The change lists of one detail row set (nothing is changed in it).
ChangeLists buildChangeLists(const RowSet &detail, const QString &keyColumn);

// The process-wide lists and counts (DetailInsertList ... DetailDeleteCount).
struct DetailBatch {
    ChangeLists lists;    // all builds since the last ClearBatch, in order
    int insertCount = 0;  // rows of the last build
    int updateCount = 0;
    int deleteCount = 0;

    QStringList insertStrings() const { return flattenInserted(lists.inserted); }
    QStringList updateStrings() const { return flattenUpdated(lists.updated); }
    QStringList deleteStrings() const { return flattenDeleted(lists.deleted); }
};
DetailBatch &detailBatch();

// Appends the changes of `detail` to the lists and sets the three counts to its rows.
void BuildDetailChangeLists(const RowSet &detail, const QString &keyColumn);
// Empties the lists and counts, then runs the hook (the session releases its request
// slots there). Call after every save, whatever its outcome.
void ClearBatch();
void setClearBatchHook(std::function<void()> hook);

// A request array: the strings followed by one empty element (0..M).
QVariantList requestArray(const QStringList &strings);

} // namespace vendrel::client
