/*
 * Keeps a table of rows in typed columns and shows it through m_view, a list of storage row
 * numbers that filtering, sorting and deleting reshape while the cells stay where they are. A
 * parameter called row is a position in that view, while storageRow or sr indexes the columns, the
 * statuses and the saved originals. load() fills the columns, and setValue, insertRow and
 * deleteRow then log edits in m_status, m_original and m_changeOrder, which changes() reports and
 * acceptChanges() or cancelChanges() settles. Sums, figures and other aggregates cover the rows in
 * view. Larger changes run between beginReset() and endReset(), which stay silent while
 * disableControls() is in force.
 */
#include "rowset.h"

#include "collation.h"
#include "common/decimal.h"
#include "textutil.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>
#include <optional>

namespace vendrel::client {

// The text keys of one string field, indexed by storage row and kept between sorts. field is the
// column they belong to, -1 when there are none and -2 once an edit has made them stale. Neither
// negative number equals a sortable field, so applySort() then starts afresh.
struct RowSet::KeyCache {
    int field = -1;
    TextSortKeys text;
};

namespace {

// These two formats are both what valueText() writes when no format is given and what
// parseDateTime() reads, so a date shown with the default format can be typed back.
const QString kDateFmt = QStringLiteral("yyyy-MM-dd");
const QString kDateTimeFmt = QStringLiteral("yyyy-MM-dd HH:mm:ss");

bool isNullValue(const QVariant &v) { return !v.isValid() || v.isNull(); }

// Equality of two values of one field (both already of the field's type).
bool sameValue(const QVariant &a, const QVariant &b)
{
    // Two nulls are equal and a null equals nothing else. An edit from null to 0 therefore counts
    // as a change.
    const bool an = isNullValue(a), bn = isNullValue(b);
    if (an || bn)
        return an == bn;
    if (a.typeId() == b.typeId())
        return a == b;
    // Values of different types that cannot be ordered against each other compare as unordered
    // here, which counts as different.
    return QVariant::compare(a, b) == QPartialOrdering::Equivalent;
}

QDateTime parseDateTime(const QString &text)
{
    // The formats are tried from the fullest down: seconds, minutes, ISO, then a bare date, which
    // becomes the start of that day. Text that fits none of them returns an invalid QDateTime,
    // which callers must test.
    const QString s = text.trimmed();
    QDateTime dt = QDateTime::fromString(s, kDateTimeFmt);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s, kDateFmt);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

// One sortable form for numbers, booleans, dates and times. i holds the key while isInt is true, d
// when it is false, and neither means anything while null is true, which is how a key starts.
struct NumKey {
    bool null = true;
    bool isInt = true;
    qint64 i = 0;
    double d = 0;
};

int compareNum(const NumKey &x, const NumKey &y)
{
    // A null sorts before each value: null against 5 gives 0 - 1 = -1, and two nulls give 0. A
    // descending sort negates the result, so nulls then come last.
    if (x.null || y.null)
        return (x.null ? 0 : 1) - (y.null ? 0 : 1);
    // Integers are compared as integers, because a double cannot tell neighbouring whole numbers
    // apart above 2^53.
    if (x.isInt && y.isInt)
        return x.i < y.i ? -1 : (x.i > y.i ? 1 : 0);
    const double a = x.isInt ? double(x.i) : x.d, b = y.isInt ? double(y.i) : y.d;
    return a < b ? -1 : (a > b ? 1 : 0);
}

NumKey numKey(const QVariant &v, FieldType t)
{
    NumKey k;
    if (isNullValue(v))
        return k;
    bool ok = true;
    switch (t) {
    case FieldType::Integer:
        k.i = v.toLongLong(&ok);
        break;
    case FieldType::Float:
    case FieldType::Decimal:
        k.isInt = false;
        k.d = v.toDouble(&ok);
        break;
    case FieldType::Boolean:
        k.i = v.toBool() ? 1 : 0;
        break;
    case FieldType::Date:
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            k.i = v.toDate().toJulianDay();
        else {
            const QDateTime dt = parseDateTime(v.toString());
            ok = dt.isValid();
            k.i = dt.date().toJulianDay();
        }
        break;
    case FieldType::DateTime: {
        const QDateTime dt = v.typeId() == QMetaType::QDateTime ? v.toDateTime()
                             : v.typeId() == QMetaType::QDate   ? v.toDate().startOfDay()
                                                                : parseDateTime(v.toString());
        // Days are scaled to milliseconds before the time of day is added, so a later day outranks
        // any time on an earlier one. An invalid dt also gets a number here, but ok is false and
        // the key ends up null.
        ok = dt.isValid();
        // Wall-clock order from date and time: no time-zone conversion per value.
        k.i = dt.date().toJulianDay() * 86400000 + dt.time().msecsSinceStartOfDay();
        break;
    }
    // Text and bytes have no numeric key and come out as null, which is why aggregate() compares
    // strings on a path of its own.
    default:
        ok = false;
    }
    k.null = !ok;
    return k;
}

// The sort key of a cell, from the column's typed storage where it holds one.
NumKey numKeyAt(const CellColumn &col, int sr)
{
    NumKey k;
    // Cells of one column may come through different branches and still be compared with each
    // other, so the column's stored integer for a date or time has to be on the same scale as the
    // key numKey() makes.
    switch (col.state(sr)) {
    case CellColumn::State::Null: return k;
    case CellColumn::State::Other: return numKey(col.otherAt(sr), col.type());
    case CellColumn::State::Value: break;
    }
    k.null = false;
    switch (col.type()) {
    case FieldType::Integer:
    case FieldType::Boolean:
    case FieldType::Date:
    case FieldType::DateTime: k.i = col.integerAt(sr); return k;
    case FieldType::Float:
    case FieldType::Decimal:
        k.isInt = false;
        k.d = col.realAt(sr);
        return k;
    default: return numKey(col.value(sr), col.type());
    }
}

// A cell in CellColumn::State::Value as a number, as QVariant::toDouble gives it.
double realAt(const CellColumn &col, int sr)
{
    switch (col.type()) {
    case FieldType::Float:
    case FieldType::Decimal: return col.realAt(sr);
    case FieldType::Integer:
    case FieldType::Boolean: return double(col.integerAt(sr));
    default: return col.value(sr).toDouble();
    }
}

} // namespace

namespace {
// Units of the fourth place rounded half up (away from zero) to `places` (0 to 4), in 64
// bits: a long column's footer rounds 100,000 of them.
template <qint64 step> qint64 unitsRoundedBy(qint64 units)
{
    // C++ division truncates toward zero, so r carries the sign of units and its size is what
    // decides the rounding. For 2.3450 at two places, units is 23450 and step 100: q is 234, r is
    // 50, twice 50 reaches 100, and the result is 23500. The same figure below zero gives -23500.
    const qint64 q = units / step, r = units % step;
    const qint64 away = 2 * (r < 0 ? -r : r) >= step ? (units < 0 ? -1 : 1) : 0;
    return (q + away) * step;
}

qint64 unitsRounded(qint64 units, int places)
{
    switch (places) { // constant divisors, which the compiler turns into products
    case 0:
        return unitsRoundedBy<10000>(units);
    case 1:
        return unitsRoundedBy<1000>(units);
    case 2:
        return unitsRoundedBy<100>(units);
    case 3:
        return unitsRoundedBy<10>(units);
    default:
        return units;
    }
}
} // namespace

namespace {
// Most figures are a stored decimal's double, or one a product of them left within a hair
// of it (3 × 1234.56 is 3703.6800000000003): its units come back by one product, with no
// text made. False for any other value (shownDecimal reads its text).
inline bool quickUnits(double d, int places, qint64 *out)
{
    // Below this limit the scaled value stays under 1e15, which fits a qint64 and is less than
    // 2^53, so each whole number of units is exact as a double and the distance measured below can
    // be trusted to the unit.
    if (!(std::fabs(d) < 1e11)) // NaN too
        return false;
    const double scaled = d * double(Decimal::kUnit);
    const qint64 units = qint64(scaled < 0 ? scaled - 0.5 : scaled + 0.5); // nearest, without a call
    // The fixed tolerance serves small figures. The relative one takes over once scaled passes
    // 2.5e9, a figure of 250,000, where the double's own spacing begins to matter. A figure such
    // as 0.12345 scales to 1234.5, lies half a unit off and is refused.
    if (std::fabs(scaled - double(units)) > std::max(1e-6, std::fabs(scaled) * 4e-16))
        return false;
    *out = places < 0 || places >= Decimal::kPlaces ? units : unitsRounded(units, places);
    return true;
}
} // namespace

std::optional<Decimal> shownDecimal(double d, int places)
{
    // At 1e14 and beyond no Decimal is made. At four places the units below that limit stay under
    // 1e18, inside a qint64.
    if (!std::isfinite(d) || std::fabs(d) >= 1e14)
        return std::nullopt;
    // More places than a Decimal holds are cut to its own count, while a negative number passes
    // through and keeps its meaning of "as many as the figure has".
    places = std::min(places, int(Decimal::kPlaces));
    if (qint64 units = 0; quickUnits(d, places, &units))
        return Decimal::fromUnits(units);
    // 1.5 never gets this far, since quickUnits() takes it. 0.12345 does: its shortest text has
    // five digits after the point, so the answer is empty instead of a figure rounded behind the
    // caller's back.
    if (places < 0) {
        // A figure of more than four places shows them all: no decimal holds it as shown.
        const QString text = QString::number(d, 'f', QLocale::FloatingPointShortest);
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        if (point >= 0 && text.size() - point - 1 > Decimal::kPlaces)
            return std::nullopt;
        return Decimal::fromText(text);
    }
    return Decimal::fromVariant(d, places);
}

double shownFigure(double d, int places)
{
    // Places outside what a Decimal can hold mean no rounding at all. A figure too large for a
    // Decimal also comes back as it was, through the fallback below.
    if (places < 0 || places > Decimal::kPlaces)
        return d;
    const std::optional<Decimal> shown = shownDecimal(d, places);
    return shown ? shown->toDouble() : d;
}

QString withThousands(const QString &number)
{
    // Commas go in from the right, so each insertion leaves the positions still to come unmoved.
    // For -1234567.5 the point is at 8: commas go in at 5 and then at 2, giving -1,234,567.5.
    // Stopping above start keeps -123 from becoming -,123.
    const qsizetype start = number.startsWith(QLatin1Char('-')) ? 1 : 0;
    qsizetype end = number.indexOf(QLatin1Char('.'));
    if (end < 0)
        end = number.size();
    QString out = number;
    for (qsizetype at = end - 3; at > start; at -= 3)
        out.insert(at, QLatin1Char(','));
    return out;
}

QString valueText(const QVariant &v, FieldType t, int decimals, bool thousands, const QString &dateFormat)
{
    // Null becomes empty text for each type. find() and setTextFilter() match against the text
    // made here, so a change of format also changes what they find.
    if (isNullValue(v))
        return {};
    switch (t) {
    case FieldType::String: return v.toString();
    case FieldType::Integer: {
        const QString s = QString::number(v.toLongLong());
        return thousands ? withThousands(s) : s;
    }
    case FieldType::Float:
    case FieldType::Decimal: {
        const double d = v.toDouble();
        // At fixed places the stored decimal itself is written, up to the largest figure a
        // column holds: through its double a figure of 12 whole digits showed its binary
        // value rounded (123456789012.345 showed .34, where the column stores .35).
        if (decimals >= 0 && decimals <= Decimal::kPlaces)
            if (const std::optional<Decimal> shown = shownDecimal(d, decimals)) {
                const QString s = shown->toFixed(decimals);
                return thousands ? withThousands(s) : s;
            }
        // Reached with free places, with more places than a Decimal has, or with a figure
        // shownDecimal() could not hold. The finite test keeps commas out of the words written for
        // infinity and NaN.
        const QString s = QString::number(d, 'f', decimals < 0 ? QLocale::FloatingPointShortest : decimals);
        return thousands && std::isfinite(d) ? withThousands(s) : s;
    }
    case FieldType::Date:
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            return v.toDate().toString(dateFormat.isEmpty() ? kDateFmt : dateFormat);
        // A value that is not held as a date is shown as its own text and not parsed, so the date
        // format does not apply to it.
        return v.toString();
    case FieldType::DateTime:
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(dateFormat.isEmpty() ? kDateTimeFmt : dateFormat);
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().startOfDay().toString(dateFormat.isEmpty() ? kDateTimeFmt : dateFormat);
        return v.toString();
    case FieldType::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Bytes: return QStringLiteral("(BLOB)");
    }
    return v.toString();
}

RowSet::RowSet(QObject *parent) : QObject(parent), m_keys(std::make_unique<KeyCache>()) {}

// Defined here because unique_ptr needs the complete KeyCache to destroy it, and that type is only
// defined in this file.
RowSet::~RowSet() = default;

// Visits the rows in view by ascending storage number, whatever the sort. Sums and the choice made
// by countedOncePer() therefore do not change when the user sorts another column.
template <typename Fn>
void RowSet::forEachInView(Fn fn) const
{
    if (m_sortField < 0) { // the view is in storage order already
        for (int sr : m_view)
            fn(sr);
        return;
    }
    // One flag for each storage row replaces sorting a copy of the view: marking and scanning take
    // time in proportion to the rows.
    std::vector<char> visible(size_t(m_rowCount), 0);
    for (int sr : m_view)
        visible[size_t(sr)] = 1;
    for (int sr = 0; sr < m_rowCount; ++sr)
        if (visible[size_t(sr)])
            fn(sr);
}

// ---------------------------------------------------------------- notifications

void RowSet::beginReset()
{
    // Tests the same counter as endReset(), so the two signals stay paired as long as the counter
    // is the same at both ends.
    if (m_disabled == 0)
        emit aboutToReset();
}

void RowSet::endReset()
{
    if (m_disabled == 0) {
        emit resetDone();
        emit currentChanged(m_current);
    }
}

void RowSet::disableControls()
{
    // Calls nest. The first one announces the reset and the last enableControls() completes it, so
    // listeners see any number of edits in between as one reset and get no signal for the single
    // rows.
    if (m_disabled++ == 0)
        emit aboutToReset();
}

void RowSet::enableControls()
{
    // A call with nothing to match it is ignored. Without this the counter would go below zero and
    // the signals, which are sent at exactly 0, would stop.
    if (m_disabled == 0)
        return;
    if (--m_disabled == 0) {
        emit resetDone();
        emit currentChanged(m_current);
    }
}

// ---------------------------------------------------------------- open and close

void RowSet::rebuildFieldIndex()
{
    // Names are indexed in lower case, as fieldIndex() looks them up. This has to run after each
    // change to m_fields, or names would lead to the wrong column.
    m_fieldIndex.clear();
    m_fieldIndex.reserve(m_fields.size());
    // The first of equal names wins, except that a calculated field wins over a data
    // field of its name (a form that computes its marks where the rows carry a column
    // of that name).
    for (int i = m_dataFields - 1; i >= 0; --i)
        m_fieldIndex.insert(m_fields[i].name.toLower(), i);
    for (int i = int(m_fields.size()) - 1; i >= m_dataFields; --i)
        m_fieldIndex.insert(m_fields[i].name.toLower(), i);
}

void RowSet::load(RowPacket packet)
{
    load(RowColumns::fromPacket(std::move(packet)));
}

void RowSet::load(RowColumns columns)
{
    beginReset();
    m_fields = std::move(columns.fields);
    // Counted before the calculated fields are appended: an index below m_dataFields has a column
    // in m_cols, and one at or above it is computed. Code that reads m_cols directly depends on
    // this split.
    m_dataFields = int(m_fields.size());
    for (const auto &c : std::as_const(m_calcs))
        m_fields.append(c.desc);
    rebuildFieldIndex();
    m_cols = std::move(columns.columns);
    m_rowCount = columns.rowCount;
    // A packet whose columns do not match its fields is taken as far as they do.
    m_cols.resize(size_t(m_dataFields));
    // A column of the wrong type or length is built again with the declared type: short ones are
    // filled up with nulls and surplus cells are dropped. After this each column has m_rowCount
    // cells, so a storage row can index them all.
    for (int f = 0; f < m_dataFields; ++f) {
        CellColumn &col = m_cols[size_t(f)];
        if (col.type() != m_fields[f].type || col.size() != m_rowCount) {
            CellColumn fixed(m_fields[f].type);
            for (int r = 0; r < m_rowCount; ++r)
                fixed.append(r < col.size() ? col.value(r) : QVariant());
            col = std::move(fixed);
        }
    }
    m_status = QVector<RowStatus>(m_rowCount, RowStatus::Unchanged);
    m_original.clear();
    m_changeOrder.clear();
    // Filter and sort do not survive a load, so a caller sets them afterwards. Calculated fields
    // do survive.
    m_filter = {};
    m_sortField = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_keys->text.clear();
    m_keys->field = -1;
    m_active = true;
    m_view.resize(m_rowCount);
    // With neither filter nor sort, view row and storage row are the same number.
    std::iota(m_view.begin(), m_view.end(), 0);
    m_current = m_view.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.isEmpty();
    endReset();
}

void RowSet::setFields(QVector<FieldDesc> fields)
{
    RowPacket p;
    p.fields = std::move(fields);
    load(std::move(p));
}

void RowSet::close()
{
    beginReset();
    // m_calcs is left alone, so calculated fields come back with the next load(). Edits and sorts
    // are refused while m_active is false.
    m_active = false;
    m_fields.clear();
    m_dataFields = 0;
    m_fieldIndex.clear();
    m_cols.clear();
    m_rowCount = 0;
    m_status.clear();
    m_original.clear();
    m_changeOrder.clear();
    m_view.clear();
    m_filter = {};
    m_sortField = -1;
    m_keys->text.clear();
    m_keys->field = -1;
    m_current = -1;
    m_bof = m_eof = true;
    endReset();
}

int RowSet::addCalculatedField(const FieldDesc &desc, Calculator calc)
{
    m_calcs.append({desc, std::move(calc)});
    // While closed there is no index to give yet. The definition is kept and load() places the
    // field after the data fields.
    if (!m_active)
        return -1;
    beginReset();
    m_fields.append(desc);
    rebuildFieldIndex();
    endReset();
    return int(m_fields.size()) - 1;
}

void RowSet::clearCalculatedFields()
{
    // Worked out first, but m_calcs is emptied either way: definitions added while closed must go
    // too, and in that case there are no fields to remove and no reset to announce.
    const bool had = m_fields.size() > m_dataFields;
    m_calcs.clear();
    if (!had) {
        return;
    }
    beginReset();
    if (m_sortField >= m_dataFields)
        m_sortField = -1;
    m_fields.resize(m_dataFields);
    rebuildFieldIndex();
    endReset();
}

int RowSet::fieldIndex(QStringView name) const
{
    return m_fieldIndex.value(name.toString().toLower(), -1);
}

// ---------------------------------------------------------------- values

QVariant RowSet::storageValue(int storageRow, int f) const
{
    if (storageRow < 0 || storageRow >= m_rowCount || f < 0)
        return {};
    // Data fields are read from their column. Calculated ones run their function on each read with
    // nothing cached, so a filter or sum over one calls it once or more per row.
    if (f < m_dataFields)
        return m_cols[size_t(f)].value(storageRow);
    if (f >= fieldCount())
        return {};
    // Calculated fields follow the data fields in m_calcs order.
    const QString &name = m_fields[f].name;
    for (const auto &c : m_calcs)
        if (c.desc.name == name)
            return c.fn ? c.fn(*this, storageRow) : QVariant();
    return {};
}

QVariant RowSet::value(int row, QStringView fieldName) const
{
    // An unknown name and a row outside the view both give an empty value, the same as a null
    // cell. A caller that must tell them apart checks fieldIndex() first.
    const int f = fieldIndex(fieldName);
    if (f < 0 || row < 0 || row >= rowCount())
        return {};
    return storageValue(m_view[row], f);
}

QVariant RowSet::fieldValue(QStringView fieldName) const
{
    return m_current < 0 ? QVariant() : value(m_current, fieldName);
}

QVariantMap RowSet::rowValues(int row) const
{
    // Fields go in by rising index and a later one replaces an earlier one of the same name, so a
    // calculated field stands in for the data field it shares a name with.
    QVariantMap out;
    for (int f = 0; f < fieldCount(); ++f)
        out.insert(m_fields[f].name.toLower(), value(row, f));
    return out;
}

QVector<QVariant> RowSet::storageValues(int storageRow) const
{
    QVector<QVariant> out(m_dataFields);
    for (int f = 0; f < m_dataFields; ++f)
        out[f] = m_cols[size_t(f)].value(storageRow);
    return out;
}

void RowSet::setRow(int storageRow, const QVector<QVariant> &values)
{
    // A list shorter than the data fields leaves the rest null, because values.value(f) returns an
    // empty QVariant past the end.
    for (int f = 0; f < m_dataFields; ++f)
        m_cols[size_t(f)].set(storageRow, values.value(f));
}

int RowSet::rowOfStorage(int storageRow) const
{
    // A scan of the whole view, with -1 for a row that is filtered out or deleted. It is fine once
    // per operation but costly inside a loop over rows.
    return int(m_view.indexOf(storageRow));
}

QVariant RowSet::originalValue(int storageRow, int f) const
{
    if (storageRow < 0 || storageRow >= m_rowCount || f < 0 || f >= m_dataFields)
        return {};
    // A saved copy exists once a loaded row has been modified, and it stays if the row is then
    // deleted. A row changed from 5 to 6 and deleted still gives 5 here, the value that was
    // loaded.
    const auto it = m_original.constFind(storageRow);
    if (it != m_original.cend())
        return it->value(f);
    // A row added here was never loaded and so has no original. For the rest without a saved copy,
    // the cells themselves are still the loaded values.
    if (m_status[storageRow] == RowStatus::Inserted || m_status[storageRow] == RowStatus::Discarded)
        return {};
    return m_cols[size_t(f)].value(storageRow);
}

bool RowSet::isFieldChanged(int storageRow, int f) const
{
    if (storageRow < 0 || storageRow >= m_rowCount || f < 0 || f >= m_dataFields)
        return false;
    const auto it = m_original.constFind(storageRow);
    // No saved copy means no loaded value to differ from. Inserted rows therefore report no
    // changed field, and their status has to tell that they are new.
    if (it == m_original.cend())
        return false;
    return !sameValue(it->value(f), m_cols[size_t(f)].value(storageRow));
}

// ---------------------------------------------------------------- current record

void RowSet::setCurrentInternal(int row, bool notify)
{
    // Keeps the rule that m_current is a row of the view, or -1 when the view is empty. The signal
    // goes out only on a difference, so callers that must notify set m_current to -2 beforehand.
    if (m_view.isEmpty())
        row = -1;
    else
        row = std::clamp(row, 0, rowCount() - 1);
    const bool changed = row != m_current;
    m_current = row;
    if (changed && notify && m_disabled == 0)
        emit currentChanged(m_current);
}

void RowSet::setCurrentRow(int row)
{
    m_bof = m_eof = false;
    setCurrentInternal(row, true);
}

void RowSet::first()
{
    // The flags are set after the move because setCurrentRow() clears both. last() follows the
    // same order.
    setCurrentRow(0);
    m_bof = true;
    m_eof = m_view.isEmpty();
}

void RowSet::last()
{
    setCurrentRow(rowCount() - 1);
    m_eof = true;
    m_bof = m_view.isEmpty();
}

void RowSet::next()
{
    // Stepping past the last row leaves the current row in place and raises m_eof, which ends a
    // loop that runs until the end is reached. An empty view takes this branch too, as -1 >= -1.
    // prior() mirrors this with m_bof.
    if (m_current >= rowCount() - 1) {
        m_eof = true;
        return;
    }
    setCurrentRow(m_current + 1);
}

void RowSet::prior()
{
    if (m_current <= 0) {
        m_bof = true;
        return;
    }
    setCurrentRow(m_current - 1);
}

// ---------------------------------------------------------------- locate and filter

int RowSet::find(int f, const QVariant &value, LocateOptions o, int from) const
{
    if (f < 0 || f >= fieldCount())
        return -1;
    const FieldType t = m_fields[f].type;
    // Text is matched as valueText() shows it, so with partialKey an integer field finds 1234 by
    // "12". Otherwise the wanted value is converted once to the field's type and compared as a
    // value, so that "5.0" finds 5 in a decimal field.
    const bool textMatch = o.caseInsensitive || o.partialKey || t == FieldType::String;
    const Qt::CaseSensitivity cs = o.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QVariant typed;
    bool ok = true;
    if (!textMatch) {
        // A value the field could not hold cannot be in it, so the search ends before it reads a
        // row.
        typed = convert(f, value, &ok);
        if (!ok)
            return -1;
    }
    const QString text = value.toString();
    // Asking for null finds the first null cell. For any other value null cells are passed over,
    // so an empty partial key does not match them.
    const bool wantNull = isNullValue(value);
    for (int r = std::max(0, from); r < rowCount(); ++r) {
        const QVariant v = storageValue(m_view[r], f);
        if (wantNull) {
            if (isNullValue(v))
                return r;
            continue;
        }
        if (isNullValue(v))
            continue;
        if (textMatch) {
            const QString s = valueText(v, t);
            if (o.partialKey ? s.startsWith(text, cs) : s.compare(text, cs) == 0)
                return r;
        } else if (sameValue(v, typed)) {
            return r;
        }
    }
    return -1;
}

bool RowSet::locate(QStringView fieldName, const QVariant &value, LocateOptions o)
{
    const int r = find(fieldIndex(fieldName), value, o);
    if (r < 0)
        return false;
    // The current row moves only on success. A failed search leaves it, and the begin and end
    // flags, as they were.
    setCurrentRow(r);
    return true;
}

void RowSet::setFilter(Filter filter)
{
    if (!m_active) {
        m_filter = std::move(filter);
        return;
    }
    beginReset();
    // Remembered as a storage row, since view positions are about to change. If the filter hides
    // that row, the first visible one becomes current.
    const int cur = m_current >= 0 ? m_view[m_current] : -1;
    m_filter = std::move(filter);
    rebuildView();
    const int r = cur >= 0 ? rowOfStorage(cur) : -1;
    m_current = m_view.isEmpty() ? -1 : std::max(0, r);
    m_bof = m_eof = m_view.isEmpty();
    endReset();
}

void RowSet::setTextFilter(const QStringList &fieldNames, const QString &text)
{
    if (text.isEmpty()) {
        clearFilter();
        return;
    }
    // Names are turned into indexes once, when the filter is set. Unknown names are skipped, and
    // if none is known the filter lets no row through.
    QVector<int> fs;
    for (const auto &n : fieldNames) {
        const int f = fieldIndex(n);
        if (f >= 0)
            fs.append(f);
    }
    setFilter([fs, text](const RowSet &rs, int sr) {
        for (int f : fs)
            if (valueText(rs.storageValue(sr, f), rs.field(f).type).contains(text, Qt::CaseInsensitive))
                return true;
        return false;
    });
}

void RowSet::clearFilter()
{
    // Without a filter there is nothing to undo, and the test spares listeners a reset.
    if (m_filter)
        setFilter({});
}

// This is where the filter and the sort are applied. Edits and insertions do not call it, so a row
// stays where the user is working on it, even if it no longer matches, until the next filter, sort
// or settling of changes.
void RowSet::rebuildView()
{
    m_view.clear();
    m_view.reserve(m_rowCount);
    for (int sr = 0; sr < m_rowCount; ++sr) {
        const RowStatus s = m_status[sr];
        // Deleted and discarded rows keep their storage place until settleChanges(). Skipping them
        // here is what keeps them hidden, and it happens before the filter is asked about them.
        if (s == RowStatus::Deleted || s == RowStatus::Discarded)
            continue;
        if (m_filter && !m_filter(*this, sr))
            continue;
        m_view.append(sr);
    }
    if (m_sortField >= 0)
        applySort();
}

// ---------------------------------------------------------------- sort

bool RowSet::sortBy(int f, Qt::SortOrder order)
{
    // Calculated fields are refused because applySort() reads its keys from m_cols, and bytes
    // because they have no order here.
    if (!m_active || f < 0 || f >= m_dataFields || m_fields[f].type == FieldType::Bytes)
        return false;
    beginReset();
    const int cur = m_current >= 0 ? m_view[m_current] : -1;
    m_sortField = f;
    m_sortOrder = order;
    rebuildView();
    m_current = cur >= 0 ? rowOfStorage(cur) : (m_view.isEmpty() ? -1 : 0);
    endReset();
    return true;
}

void RowSet::clearSort()
{
    if (m_sortField < 0)
        return;
    beginReset();
    const int cur = m_current >= 0 ? m_view[m_current] : -1;
    m_sortField = -1;
    rebuildView();
    m_current = cur >= 0 ? rowOfStorage(cur) : (m_view.isEmpty() ? -1 : 0);
    endReset();
}

void RowSet::invalidateKeys(int f)
{
    // An edit drops the keys of the whole column, not just the row's. Edits to other fields leave
    // them usable.
    if (m_keys->field == f)
        m_keys->field = -2; // recomputed on the next sort of that field
}

void RowSet::applySort()
{
    const int f = m_sortField;
    const bool desc = m_sortOrder == Qt::DescendingOrder;
    const FieldType t = m_fields[f].type;
    if (t == FieldType::String) {
        TextSortKeys &keys = m_keys->text;
        if (m_keys->field != f) {
            keys.clear();
            m_keys->field = f;
        }
        // Only visible rows without a valid key are computed. Reversing the direction computes
        // nothing, and loosening a filter costs just the rows that were not keyed before.
        QVector<int> todo;
        forEachInView([&](int sr) {
            if (!keys.valid(sr))
                todo.append(sr);
        });
        if (!todo.isEmpty()) {
            // Cells that are not held as text get a text of their own first.
            const CellColumn &col = m_cols[size_t(f)];
            // other holds views into these strings, so they must outlive compute(). A deque does
            // not move its elements as it grows at the end.
            std::deque<QString> converted;
            QHash<int, QStringView> other;
            for (int sr : std::as_const(todo))
                if (col.state(sr) == CellColumn::State::Other) {
                    const QVariant v = col.otherAt(sr);
                    if (!isNullValue(v)) {
                        converted.push_back(v.toString());
                        other.insert(sr, converted.back());
                    }
                }
            keys.compute(todo, m_rowCount, [&col, &other](int sr) -> std::optional<QStringView> {
                switch (col.state(sr)) {
                case CellColumn::State::Value: return col.textAt(sr);
                case CellColumn::State::Null: return std::nullopt;
                case CellColumn::State::Other: break;
                }
                const auto it = other.constFind(sr);
                return it == other.cend() ? std::nullopt : std::optional<QStringView>(*it);
            });
        }
        std::sort(m_view.begin(), m_view.end(), [&keys, desc](int a, int b) {
            int c = keys.compare(a, b);
            if (desc)
                c = -c;
            // Equal keys fall back to the storage row, in both directions. That gives std::sort,
            // which is not stable, one definite result: equal rows keep their loaded order also
            // when descending.
            return c ? c < 0 : a < b;
        });
        return;
    }
    // Indexed by storage row, so the comparison can look keys up directly. Hidden rows keep the
    // default null key, which is not read because the view does not contain them.
    std::vector<NumKey> nk(static_cast<size_t>(m_rowCount));
    const CellColumn &col = m_cols[size_t(f)];
    forEachInView([&](int sr) { nk[size_t(sr)] = numKeyAt(col, sr); });
    std::sort(m_view.begin(), m_view.end(), [&nk, desc](int a, int b) {
        int c = compareNum(nk[size_t(a)], nk[size_t(b)]);
        if (desc)
            c = -c;
        return c ? c < 0 : a < b;
    });
}

// ---------------------------------------------------------------- aggregates

std::vector<bool> RowSet::countedOncePer(int oncePer) const
{
    // Starts with each row counted, which is also the answer when no valid key field is given.
    std::vector<bool> out(static_cast<size_t>(m_rowCount), true);
    if (oncePer < 0 || oncePer >= fieldCount())
        return out;
    QSet<QString> met;
    forEachInView([&](int sr) {
        // Rows with amounts 100, 100 and 50 and keys A, A and B count as 150: the second A is left
        // out. Rows with a null key are not grouped, and each of them counts.
        const QVariant key = storageValue(sr, oncePer);
        if (isNullValue(key))
            return;
        const QString text = key.toString();
        out[size_t(sr)] = !met.contains(text);
        met.insert(text);
    });
    return out;
}

double RowSet::sum(int f, int oncePer) const
{
    if (f < 0 || f >= fieldCount())
        return 0;
    const std::vector<bool> counted = countedOncePer(oncePer);
    // Neumaier's compensated sum, so that long money columns add up exactly to the cent.
    double s = 0, c = 0;
    const bool data = f < m_dataFields;
    forEachInView([&](int sr) {
        if (!counted[size_t(sr)])
            return;
        double x = 0;
        if (data && m_cols[size_t(f)].state(sr) == CellColumn::State::Value) {
            x = realAt(m_cols[size_t(f)], sr);
        } else {
            const QVariant v = storageValue(sr, f);
            if (isNullValue(v))
                return;
            x = v.toDouble();
        }
        // c collects what each addition rounds away, taken from the smaller operand. For 1e16, 1
        // and -1e16, adding 1 leaves s at 1e16 and puts 1 in c, so the result is 1 where a plain
        // sum gives 0. Compiler options that let floating-point arithmetic be reordered would
        // remove the correction.
        const double t = s + x;
        if (std::fabs(s) >= std::fabs(x))
            c += (s - t) + x;
        else
            c += (x - t) + s;
        s = t;
    });
    return s + c;
}

RowSet::Figures RowSet::figures(int f, int places, int oncePer) const
{
    Figures out;
    if (f < 0 || f >= fieldCount())
        return out;
    const std::vector<bool> counted = countedOncePer(oncePer);
    const bool data = f < m_dataFields;
    const CellColumn *col = data ? &m_cols[size_t(f)] : nullptr;
    const bool real = col && (col->type() == FieldType::Float || col->type() == FieldType::Decimal);
    const bool whole = col && col->type() == FieldType::Integer;
    // The places shown: the largest power of ten (up to one whole) that divides the units
    // of every figure tells how many of the four places are all zeros.
    qint64 allShownBelow = Decimal::kUnit;
    // Adds figures as shown, already rounded to places, so the total agrees with the column the
    // user can add up by hand. A figure no Decimal can hold is counted but left out of the sum,
    // and exact turns false to tell the caller.
    const auto add = [&](std::optional<Decimal> shown) {
        ++out.count;
        if (!shown) {
            out.exact = false;
            return;
        }
        out.sum += *shown;
        // The places needed are what a column of no places of its own shows.
        while (places < 0 && allShownBelow > 1 && shown->units() % allShownBelow != 0)
            allShownBelow /= 10;
    };
    forEachInView([&](int sr) {
        if (!counted[size_t(sr)])
            return;
        if (col && col->state(sr) == CellColumn::State::Value && (real || whole)) {
            if (whole) {
                const qint64 i = col->integerAt(sr);
                // The same limit as in shownDecimal(). A larger whole number would not fit a
                // qint64 once turned into units of the fourth place.
                const bool fits = i < qint64(1e14) && i > -qint64(1e14);
                add(fits ? std::optional<Decimal>(Decimal::fromInt(i)) : std::nullopt);
            } else {
                const double x = col->realAt(sr);
                qint64 units = 0;
                // quickUnits() is tried here directly, as it settles most cells of a long column;
                // shownDecimal() takes the remainder.
                add(quickUnits(x, places, &units) ? std::optional<Decimal>(Decimal::fromUnits(units))
                                                  : shownDecimal(x, places));
            }
            return;
        }
        const QVariant v = storageValue(sr, f);
        if (isNullValue(v))
            return;
        add(shownDecimal(v.toDouble(), places));
    });
    // With 12.5 in the column, units are 125000: 10000 does not divide them but 1000 does, so the
    // loop runs once and gives one place. With places given, allShownBelow is still kUnit and the
    // loop adds nothing.
    for (qint64 step = allShownBelow; step < Decimal::kUnit; step *= 10)
        ++out.places;
    return out;
}

RowSet::Spread RowSet::spread(int f, bool wantPlaces) const
{
    Spread out;
    if (f < 0 || f >= fieldCount())
        return out;
    const bool data = f < m_dataFields;
    const CellColumn *col = data ? &m_cols[size_t(f)] : nullptr;
    const bool real = col && (col->type() == FieldType::Float || col->type() == FieldType::Decimal);
    const bool whole = col && col->type() == FieldType::Integer;
    qint64 allShownBelow = Decimal::kUnit; // as in figures()
    // The first figure sets both ends whatever low and high held before. They mean something only
    // if count is above zero, since nulls are not passed in.
    const auto add = [&](double x) {
        if (out.count == 0 || x < out.low)
            out.low = x;
        if (out.count == 0 || x > out.high)
            out.high = x;
        ++out.count;
        // Whole columns have no places to find, and once the divisor is down to 1 it cannot go
        // lower, so the costlier look at the figure is skipped.
        if (!wantPlaces || allShownBelow == 1 || whole)
            return;
        const std::optional<Decimal> d = shownDecimal(x, -1);
        if (!d) {
            // 0.12345 has no Decimal that shows it, so the digits after the point are counted in
            // its text: 5. The divisor 1 stands for four places, and the larger of the two is
            // taken at the end.
            allShownBelow = 1;
            out.places = std::max(
                out.places,
                int(QString::number(x, 'f', QLocale::FloatingPointShortest).section(QLatin1Char('.'), 1).size()));
            return;
        }
        while (allShownBelow > 1 && d->units() % allShownBelow != 0)
            allShownBelow /= 10;
    };
    forEachInView([&](int sr) {
        if (col && col->state(sr) == CellColumn::State::Value && (real || whole)) {
            add(whole ? double(col->integerAt(sr)) : col->realAt(sr));
            return;
        }
        const QVariant v = storageValue(sr, f);
        if (!isNullValue(v))
            add(v.toDouble());
    });
    int places = 0;
    for (qint64 step = allShownBelow; step < Decimal::kUnit; step *= 10)
        ++places;
    out.places = std::max(out.places, places);
    return out;
}

QVariant RowSet::aggregate(int f, Aggregate a, int oncePer) const
{
    if (f < 0 || f >= fieldCount())
        return {};
    const FieldType t = m_fields[f].type;
    const bool data = f < m_dataFields;
    // Reads data fields straight from their column, and calculated ones through their function.
    auto valueAt = [&](int sr) { return data ? m_cols[size_t(f)].value(sr) : storageValue(sr, f); };
    switch (a) {
    case Aggregate::Count: {
        qint64 n = 0;
        // Counts cells with a value. oncePer bears on Sum alone, not on the other aggregates.
        forEachInView([&](int sr) { n += isNullValue(valueAt(sr)) ? 0 : 1; });
        return n;
    }
    case Aggregate::Sum:
        // Added up in 64-bit integers, which stay exact where a double would begin to round. The
        // result is therefore an integer for these fields and a double for others, and 0 when
        // there are no rows.
        if (t == FieldType::Integer || t == FieldType::Boolean) {
            const std::vector<bool> counted = countedOncePer(oncePer);
            qint64 s = 0;
            forEachInView([&](int sr) {
                const QVariant v = valueAt(sr);
                if (counted[size_t(sr)] && !isNullValue(v))
                    s += t == FieldType::Boolean ? (v.toBool() ? 1 : 0) : v.toLongLong();
            });
            return s;
        }
        return sum(f, oncePer);
    case Aggregate::Avg: {
        qint64 n = 0;
        forEachInView([&](int sr) { n += isNullValue(valueAt(sr)) ? 0 : 1; });
        // With no values there is no average, and the caller gets an empty QVariant instead of a
        // division by zero.
        if (n == 0)
            return {};
        return sum(f) / double(n);
    }
    case Aggregate::Min:
    case Aggregate::Max: {
        int best = -1;
        NumKey bk;
        const bool text = t == FieldType::String;
        QString bs;
        // Goes through the view in its shown order, and equal values do not replace the best so
        // far. best is a storage row, so the cell's own value is returned at the end, not the key
        // it was compared by.
        for (int sr : m_view) {
            const QVariant v = valueAt(sr);
            if (isNullValue(v))
                continue;
            if (text) {
                const QString s = v.toString();
                // Text is compared by collateCompare() and not by character code.
                const int c = best < 0 ? 0 : collateCompare(s, bs);
                if (best < 0 || (a == Aggregate::Min ? c < 0 : c > 0)) {
                    best = sr;
                    bs = s;
                }
            } else {
                // A value that cannot be read as the field's type has a null key. It is skipped,
                // or it would win each minimum.
                const NumKey k = numKey(v, t);
                if (k.null)
                    continue;
                const int c = best < 0 ? 0 : compareNum(k, bk);
                if (best < 0 || (a == Aggregate::Min ? c < 0 : c > 0)) {
                    best = sr;
                    bk = k;
                }
            }
        }
        return best < 0 ? QVariant() : valueAt(best);
    }
    }
    return {};
}

// ---------------------------------------------------------------- editing

QVariant RowSet::convert(int f, const QVariant &v, bool *ok) const
{
    *ok = true;
    // Null is accepted for each type and leaves ok true. A caller must look at ok, and not at an
    // empty result, to learn that a value was refused.
    if (isNullValue(v))
        return {};
    const FieldType t = m_fields[f].type;
    const bool isText = v.typeId() == QMetaType::QString;
    if (t != FieldType::String && isText && v.toString().trimmed().isEmpty())
        return {}; // an editor cleared: null
    switch (t) {
    case FieldType::String: return v.toString();
    case FieldType::Integer: {
        if (isText) {
            const std::optional<qint64> n = typedWholeNumber(v.toString());
            *ok = n.has_value();
            return n ? QVariant(*n) : QVariant();
        }
        if (v.typeId() == QMetaType::Double) {
            // 3.0 is accepted as 3 and 3.5 is refused, not rounded. The limit lies just under the
            // largest qint64, about 9.22e18, because casting a double beyond it is undefined
            // behaviour. The finite test also stops NaN.
            const double d = v.toDouble();
            *ok = std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18;
            return *ok ? QVariant(qint64(d)) : QVariant();
        }
        return QVariant(v.toLongLong(ok));
    }
    case FieldType::Float:
    case FieldType::Decimal: {
        if (isText) {
            const std::optional<double> d = typedNumber(v.toString());
            *ok = d.has_value();
            return d ? QVariant(*d) : QVariant();
        }
        const double d = v.toDouble(ok);
        // Infinity and NaN convert without complaint, but they would spoil each sum over the
        // column.
        if (*ok && !std::isfinite(d))
            *ok = false;
        return *ok ? QVariant(d) : QVariant();
    }
    case FieldType::Date: {
        if (v.typeId() == QMetaType::QDate)
            return v;
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDate();
        const QDateTime dt = parseDateTime(v.toString());
        *ok = dt.isValid();
        return *ok ? QVariant(dt.date()) : QVariant();
    }
    case FieldType::DateTime: {
        if (v.typeId() == QMetaType::QDateTime)
            return v;
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().startOfDay();
        const QDateTime dt = parseDateTime(v.toString());
        *ok = dt.isValid();
        return *ok ? QVariant(dt) : QVariant();
    }
    case FieldType::Boolean: {
        // Text must be one of the known words or digits, and anything else is refused. Other types
        // follow QVariant's own conversion.
        if (isText) {
            const QString s = v.toString().trimmed().toLower();
            if (s == u"true" || s == u"1" || s == u"是")
                return true;
            if (s == u"false" || s == u"0" || s == u"否")
                return false;
            *ok = false;
            return {};
        }
        return v.toBool();
    }
    case FieldType::Bytes: return v.toByteArray();
    }
    *ok = false;
    return {};
}

void RowSet::markChanged(int storageRow)
{
    // A row is listed once, at the place of its first change. Later edits, or deleting a modified
    // row, do not move it, so changes() reports rows in the order they were first touched.
    if (!m_changeOrder.contains(storageRow))
        m_changeOrder.append(storageRow);
}

bool RowSet::setValue(int row, int f, const QVariant &value)
{
    if (row < 0 || row >= rowCount() || f < 0 || f >= m_dataFields)
        return false;
    bool ok = false;
    // Converted before anything is touched, so a refused value leaves cell, status and change log
    // as they were.
    QVariant v = convert(f, value, &ok);
    if (!ok)
        return false;
    const int sr = m_view[row];
    // A text cell loaded empty (null) shows as an empty text, which its editor hands back
    // when it is opened and left: that is the value it was loaded with, not a change of
    // the row (a save would send the row the clerk only walked through).
    if (m_fields[f].type == FieldType::String && v.toString().isEmpty() &&
        (m_status[sr] == RowStatus::Unchanged || m_status[sr] == RowStatus::Modified) &&
        isNullValue(originalValue(sr, f)))
        v = QVariant();
    CellColumn &col = m_cols[size_t(f)];
    const QVariant old = col.value(sr);
    // Setting the value already there succeeds without marking the row or sending a signal. The
    // type is compared as well, so an equal value of another type is still stored.
    if (sameValue(old, v) && old.typeId() == v.typeId())
        return true;
    if (m_status[sr] == RowStatus::Unchanged) {
        // The copy must be taken before the cell is written, as it is the only record of the
        // loaded values. Inserted rows skip this and stay Inserted however often they are edited.
        m_original.insert(sr, storageValues(sr));
        m_status[sr] = RowStatus::Modified;
        markChanged(sr);
    }
    col.set(sr, v);
    if (m_status[sr] == RowStatus::Modified) {
        // Changing 5 to 6 and back to 5 takes the row out of the change log again, provided its
        // other fields match too. The original values are written back because sameValue() also
        // accepts equal values of different types.
        const QVector<QVariant> orig = m_original.value(sr);
        bool same = true;
        for (int i = 0; i < m_dataFields && same; ++i)
            same = sameValue(orig[i], m_cols[size_t(i)].value(sr));
        if (same) { // every field is back to its loaded value
            setRow(sr, orig);
            m_original.remove(sr);
            m_status[sr] = RowStatus::Unchanged;
            m_changeOrder.removeOne(sr);
        }
    }
    invalidateKeys(f);
    if (m_disabled == 0)
        emit valueChanged(row, f);
    return true;
}

bool RowSet::setValue(int row, QStringView fieldName, const QVariant &value)
{
    return setValue(row, fieldIndex(fieldName), value);
}

int RowSet::insertRow(int row)
{
    if (!m_active)
        return -1;
    // A position equal to the row count is valid and means after the last row.
    row = std::clamp(row, 0, rowCount());
    // The new row goes to the end of storage, wherever it appears in the view. Existing storage
    // numbers stay put, and m_original, m_changeOrder and the sort keys rely on that.
    const int sr = m_rowCount;
    if (m_disabled == 0)
        emit rowsAboutToBeInserted(row, row);
    // Each column has to grow by one cell together with m_rowCount and m_status, or a storage row
    // would no longer index them all.
    for (CellColumn &col : m_cols)
        col.appendNull();
    ++m_rowCount;
    m_status.append(RowStatus::Inserted);
    markChanged(sr);
    m_view.insert(row, sr);
    if (m_disabled == 0)
        emit rowsInserted(row, row);
    m_bof = m_eof = false;
    m_current = -2; // always notify
    setCurrentInternal(row, true);
    return row;
}

int RowSet::appendRow() { return insertRow(rowCount()); }

int RowSet::appendRow(const QVector<QVariant> &values)
{
    if (!m_active)
        return -1;
    QVector<QVariant> conv(m_dataFields);
    // Missing values stay null and surplus ones are ignored. A value that does not convert becomes
    // null too, and the row is still added, where setValue() would refuse.
    for (int f = 0; f < m_dataFields && f < values.size(); ++f) {
        bool ok = false;
        conv[f] = convert(f, values[f], &ok);
        if (!ok)
            conv[f] = QVariant();
    }
    const bool quiet = m_disabled > 0;
    if (!quiet)
        ++m_disabled; // one insertion signal, after the values are in place
    const int row = rowCount();
    const int sr = m_rowCount;
    for (int f = 0; f < m_dataFields; ++f)
        m_cols[size_t(f)].append(conv[f]);
    ++m_rowCount;
    m_status.append(RowStatus::Inserted);
    markChanged(sr);
    m_view.append(sr);
    if (!quiet) {
        --m_disabled;
        emit rowsAboutToBeInserted(row, row);
        emit rowsInserted(row, row);
    }
    m_bof = m_eof = false;
    m_current = -2;
    setCurrentInternal(row, true);
    return row;
}

bool RowSet::deleteRow(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    const int sr = m_view[row];
    if (m_disabled == 0)
        emit rowsAboutToBeRemoved(row, row);
    if (m_status[sr] == RowStatus::Inserted) {
        // The row was added since the load and has no loaded counterpart, so it leaves the change
        // log altogether. Its storage place remains until the changes are settled.
        m_status[sr] = RowStatus::Discarded;
        m_changeOrder.removeOne(sr);
    } else {
        m_status[sr] = RowStatus::Deleted;
        markChanged(sr);
    }
    m_view.remove(row);
    // Whoever hears of the removal reads a row that is there: the current row moves with
    // the rows after it, and off the removed one to the one that took its place.
    const int current = std::min(row, rowCount() - 1);
    if (m_current > row)
        --m_current;
    else if (m_current == row)
        m_current = current;
    if (m_disabled == 0)
        emit rowsRemoved(row, row);
    // Forces a notification even if the number is unchanged, since another row now stands at that
    // place. Whichever row was current before, the one at the deleted position ends as current, or
    // the new last row if the end was deleted.
    m_current = -2;
    setCurrentInternal(current, true);
    return true;
}

// ---------------------------------------------------------------- change log

QVector<RowSet::Change> RowSet::changes() const
{
    QVector<Change> out;
    out.reserve(m_changeOrder.size());
    // Each entry carries a storage row, because a deleted row has no place in the view. The
    // numbers hold until acceptChanges(), cancelChanges(), load() or close().
    for (int sr : m_changeOrder) {
        const RowStatus s = m_status[sr];
        if (s == RowStatus::Inserted || s == RowStatus::Modified || s == RowStatus::Deleted)
            out.append({s, sr});
    }
    return out;
}

void RowSet::acceptChanges()
{
    // A row added and then deleted leaves the change log empty but still occupies storage, so the
    // statuses are checked as well.
    if (m_changeOrder.isEmpty() && !m_status.contains(RowStatus::Discarded))
        return;
    beginReset();
    // Deleted rows go for good, and inserted and modified ones become Unchanged with their present
    // values as the new originals.
    settleChanges(RowStatus::Deleted);
    endReset();
}

void RowSet::cancelChanges()
{
    if (m_changeOrder.isEmpty() && !m_status.contains(RowStatus::Discarded))
        return;
    beginReset();
    // The loaded values must go back first: settleChanges() clears m_original and renumbers the
    // storage rows its keys refer to. Inserted rows are then dropped, and deleted ones reappear
    // because their status returns to Unchanged.
    for (auto it = m_original.cbegin(); it != m_original.cend(); ++it)
        setRow(it.key(), it.value());
    settleChanges(RowStatus::Inserted);
    endReset();
}

void RowSet::settleChanges(RowStatus drop)
{
    // Taken while the view still has the old numbering.
    const int cur = m_current >= 0 ? m_view[m_current] : -1;
    // Maps old storage rows to new ones. If row 1 of four is dropped, kept is 0, 2, 3 and remap is
    // 0, -1, 1, 2, so a current row at old place 3 is found again at 2.
    QVector<int> remap(m_rowCount, -1);
    std::vector<int> kept;
    kept.reserve(size_t(m_rowCount));
    for (int sr = 0; sr < m_rowCount; ++sr) {
        const RowStatus s = m_status[sr];
        if (s == drop || s == RowStatus::Discarded)
            continue;
        remap[sr] = int(kept.size());
        kept.push_back(sr);
    }
    for (CellColumn &col : m_cols)
        col.keepRows(kept);
    m_rowCount = int(kept.size());
    m_status = QVector<RowStatus>(m_rowCount, RowStatus::Unchanged);
    m_original.clear();
    m_changeOrder.clear();
    // Sort keys are indexed by storage row, and those numbers have just changed.
    m_keys->text.clear();
    m_keys->field = -1;
    // Comes after columns, count and statuses are all in the new numbering, since the filter reads
    // this object while the view is rebuilt.
    rebuildView();
    const int nc = cur >= 0 ? remap[cur] : -1;
    m_current = nc >= 0 ? rowOfStorage(nc) : (m_view.isEmpty() ? -1 : 0);
}

} // namespace vendrel::client
