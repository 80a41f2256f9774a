// Change lists of a detail grid, as a bill save sends them: three arrays of strings
// (inserted, updated, deleted rows), the row counts travelling beside them.
//   inserted row: 5 strings  column list, value list, "<key>=0", extra, key name
//   updated row:  4 strings  SET list, "<key>=<id>", "<key>=0", row condition
//   deleted row:  1 string   row condition "<key>=<id>"
// Serial-number bills use the extra string of an inserted row (the serial numbers,
// separated by ",") and all four strings of an updated row.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace vendrel {

struct InsertedRow {
    QString columns;
    QString values;
    QString keyZero;
    QString extra;
    QString keyName;
    bool operator==(const InsertedRow &) const = default;
};

struct UpdatedRow {
    QString setList;
    QString keyId;
    QString keyZero;
    QString condition;
    bool operator==(const UpdatedRow &) const = default;
};

struct DeletedRow {
    QString condition;
    bool operator==(const DeletedRow &) const = default;
};

struct ChangeLists {
    QVector<InsertedRow> inserted;
    QVector<UpdatedRow> updated;
    QVector<DeletedRow> deleted;
    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
};

inline constexpr int kInsertedRowWidth = 5;
inline constexpr int kUpdatedRowWidth = 4;
inline constexpr int kDeletedRowWidth = 1;

QStringList flattenInserted(const QVector<InsertedRow> &rows);
QStringList flattenUpdated(const QVector<UpdatedRow> &rows);
QStringList flattenDeleted(const QVector<DeletedRow> &rows);

// Reads `count` rows starting at string `offset` (several grids' rows follow one
// another in one array). Nothing when the array is too short or count is negative.
std::optional<QVector<InsertedRow>> parseInserted(const QStringList &a, int count, int offset = 0);
std::optional<QVector<UpdatedRow>> parseUpdated(const QStringList &a, int count, int offset = 0);
std::optional<QVector<DeletedRow>> parseDeleted(const QStringList &a, int count, int offset = 0);

} // namespace vendrel
