#include "changelists.h"

namespace vendrel {

QStringList flattenInserted(const QVector<InsertedRow> &rows)
{
    QStringList out;
    out.reserve(rows.size() * kInsertedRowWidth);
    for (const auto &r : rows)
        out << r.columns << r.values << r.keyZero << r.extra << r.keyName;
    return out;
}

QStringList flattenUpdated(const QVector<UpdatedRow> &rows)
{
    QStringList out;
    out.reserve(rows.size() * kUpdatedRowWidth);
    for (const auto &r : rows)
        out << r.setList << r.keyId << r.keyZero << r.condition;
    return out;
}

QStringList flattenDeleted(const QVector<DeletedRow> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out << r.condition;
    return out;
}

namespace {
bool fits(const QStringList &a, int count, int offset, int width)
{
    return count >= 0 && offset >= 0 && qint64(offset) + qint64(count) * width <= a.size();
}
} // namespace

std::optional<QVector<InsertedRow>> parseInserted(const QStringList &a, int count, int offset)
{
    if (!fits(a, count, offset, kInsertedRowWidth))
        return std::nullopt;
    QVector<InsertedRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int b = offset + i * kInsertedRowWidth;
        rows.append({a[b], a[b + 1], a[b + 2], a[b + 3], a[b + 4]});
    }
    return rows;
}

std::optional<QVector<UpdatedRow>> parseUpdated(const QStringList &a, int count, int offset)
{
    if (!fits(a, count, offset, kUpdatedRowWidth))
        return std::nullopt;
    QVector<UpdatedRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int b = offset + i * kUpdatedRowWidth;
        rows.append({a[b], a[b + 1], a[b + 2], a[b + 3]});
    }
    return rows;
}

std::optional<QVector<DeletedRow>> parseDeleted(const QStringList &a, int count, int offset)
{
    if (!fits(a, count, offset, kDeletedRowWidth))
        return std::nullopt;
    QVector<DeletedRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append({a[offset + i]});
    return rows;
}

} // namespace vendrel
