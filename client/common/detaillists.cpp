/*
 * Turns the pending changes of a row set into pieces of SQL text and gathers them in one
 * process-wide batch. buildChangeLists goes through the changed rows by status, sendable and same
 * choose the fields, and sqlValueForm writes the values. BuildDetailChangeLists appends the result
 * to the batch, so the lists of several row sets add up. ClearBatch has to run between two saves,
 * or the rows of the first would still be in the lists of the second.
 */
#include "detaillists.h"

#include "textutil.h"

#include <QDateTime>
#include <QLocale>

namespace vendrel::client {

namespace {
const QString kNull = QStringLiteral("null");

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// The same field may go either way: a shopid of 0 becomes null under the key devicedetailid and
// stays 0 under brandtypeid.
bool nullWhenZero(const QString &field, const QString &key)
{
    if (key.compare(u"brandtypeid", Qt::CaseInsensitive) == 0)
        return field.compare(u"repairtypeid", Qt::CaseInsensitive) == 0;
    if (key.compare(u"devicedetailid", Qt::CaseInsensitive) == 0)
        return field.compare(u"repairmodalid", Qt::CaseInsensitive) == 0 ||
               field.compare(u"shopid", Qt::CaseInsensitive) == 0;
    return false;
}

// A plain date takes the start of its day, so 5 March 2024 normally goes as '2024-03-05 00:00:00';
// milliseconds are dropped.
QString dateTimeLiteral(const QVariant &v)
{
    QDateTime dt;
    if (v.typeId() == QMetaType::QDateTime)
        dt = v.toDateTime();
    else if (v.typeId() == QMetaType::QDate)
        dt = v.toDate().startOfDay();
    if (!dt.isValid())
        return SqlLiteral(v.toString()); // a text the packet could not read as a date
    return SqlLiteral(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// The name test matches anywhere in the name, so standby_count is held back as well as by_user.
bool sendable(const RowSet &rs, int f)
{
    return f > 0 && f < rs.dataFieldCount() && rs.field(f).type != FieldType::Bytes &&
           !rs.field(f).name.contains(u"by_", Qt::CaseInsensitive);
}

// Null equals only null, so clearing a field that held 0 counts as a change and gets its
// assignment.
bool same(const QVariant &a, const QVariant &b)
{
    if (isNull(a) || isNull(b))
        return isNull(a) == isNull(b);
    return a == b || QVariant::compare(a, b) == QPartialOrdering::Equivalent;
}

std::function<void()> &hook()
{
    static std::function<void()> h;
    return h;
}
} // namespace

QString sqlValueForm(const QVariant &v, FieldType type, const QString &fieldName, const QString &keyColumn)
{
    if (isNull(v))
        return kNull;
    switch (type) {
    case FieldType::String: return SqlLiteral(v.toString());
    case FieldType::Date:
    case FieldType::DateTime: return dateTimeLiteral(v);
    case FieldType::Boolean: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case FieldType::Integer: {
        const qint64 n = v.toLongLong();
        if (n == 0 && nullWhenZero(fieldName, keyColumn))
            return kNull;
        return QString::number(n);
    }
    case FieldType::Float:
    case FieldType::Decimal: {
        const double d = v.toDouble();
        if (d == 0 && nullWhenZero(fieldName, keyColumn))
            return kNull;
        // For example 1e21 goes as a 1 and 21 zeros, and 0.1 stays 0.1.
        QString s = QString::number(d, 'f', QLocale::FloatingPointShortest);
        // A negative zero equals 0 in the test above, yet prints with its sign.
        if (s == u"-0")
            s = QStringLiteral("0");
        return s;
    }
    case FieldType::Bytes: return kNull; // never sent (see sendable)
    }
    return kNull;
}

ChangeLists buildChangeLists(const RowSet &rs, const QString &key)
{
    ChangeLists out;
    if (!rs.isActive())
        return out;
    const int keyField = rs.fieldIndex(key);
    auto keyOf = [&](int sr) -> QString {
        // The original value is taken, so the condition names the row by its key before any edit;
        // without such a field it reads key=0.
        const qint64 n = keyField >= 0 ? rs.originalValue(sr, keyField).toLongLong() : 0;
        return key + QLatin1Char('=') + QString::number(n);
    };
    const QString keyZero = key + QStringLiteral("=0");
    for (const RowSet::Change &c : rs.changes()) {
        const int sr = c.storageRow;
        switch (c.kind) {
        case RowStatus::Inserted: {
            QStringList cols, vals;
            for (int f = 1; f < rs.dataFieldCount(); ++f) {
                if (!sendable(rs, f))
                    continue;
                const QVariant v = rs.storageValue(sr, f);
                // A null field is left out of both lists, which keeps names and values in step:
                // qty 2 and price 1.5 give "qty,price" and "2,1.5".
                if (isNull(v))
                    continue;
                cols << rs.field(f).name;
                vals << sqlValueForm(v, rs.field(f).type, rs.field(f).name, key);
            }
            if (cols.isEmpty())
                break; // nothing to insert
            out.inserted.append({cols.join(QLatin1Char(',')), vals.join(QLatin1Char(',')), keyZero, QString(), key});
            break;
        }
        case RowStatus::Modified: {
            QStringList sets;
            for (int f = 1; f < rs.dataFieldCount(); ++f) {
                if (!sendable(rs, f))
                    continue;
                const QVariant v = rs.storageValue(sr, f);
                if (same(v, rs.originalValue(sr, f)))
                    continue;
                sets << rs.field(f).name + QLatin1Char('=') + sqlValueForm(v, rs.field(f).type, rs.field(f).name, key);
            }
            if (sets.isEmpty())
                break; // only display or unsent fields changed
            const QString cond = keyOf(sr);
            out.updated.append({sets.join(QLatin1Char(',')), cond, keyZero, cond});
            break;
        }
        case RowStatus::Deleted:
            out.deleted.append({keyOf(sr)});
            break;
        default:
            break;
        }
    }
    return out;
}

DetailBatch &detailBatch()
{
    static DetailBatch b;
    return b;
}

// The counts are set afresh while the lists grow: after builds of 2 and then 3 inserted rows, the
// list holds 5 and insertCount is 3.
void BuildDetailChangeLists(const RowSet &detail, const QString &keyColumn)
{
    DetailBatch &b = detailBatch();
    b.insertCount = b.updateCount = b.deleteCount = 0;
    const ChangeLists c = buildChangeLists(detail, keyColumn);
    b.lists.inserted += c.inserted;
    b.lists.updated += c.updated;
    b.lists.deleted += c.deleted;
    b.insertCount = int(c.inserted.size());
    b.updateCount = int(c.updated.size());
    b.deleteCount = int(c.deleted.size());
}

void ClearBatch()
{
    // The batch is emptied before the hook runs, so a hook that reads it finds no rows.
    detailBatch() = DetailBatch{};
    if (hook())
        hook()();
}

void setClearBatchHook(std::function<void()> h)
{
    hook() = std::move(h);
}

// Two strings give three elements, and an empty list still gives one.
QVariantList requestArray(const QStringList &strings)
{
    QVariantList a;
    a.reserve(strings.size() + 1);
    for (const auto &s : strings)
        a.append(s);
    a.append(QString());
    return a;
}

} // namespace vendrel::client
