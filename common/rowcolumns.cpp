// SPDX-License-Identifier: GPL-3.0-or-later
#include "rowcolumns.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>

namespace vendrel {

namespace {

// Decides which array holds a column's numbers, m_real or m_int. Every method that adds, changes
// or copies cells must follow the same split, or the arrays no longer line up with the rows.
bool isReal(FieldType t) { return t == FieldType::Float || t == FieldType::Decimal; }

} // namespace

// Makes room for n rows in the arrays this type uses. The text buffer is left out, as the length
// of the texts is not known yet.
void CellColumn::reserve(int n)
{
    m_state.reserve(size_t(n));
    if (isReal(m_type))
        m_real.reserve(size_t(n));
    else
        m_int.reserve(size_t(n));
    if (m_type == FieldType::String)
        m_len.reserve(size_t(n));
}

// Adds a row that has no typed value, with a filler in the value arrays so that index r means the
// same row in each of them. In a text column the filler is an empty text at the current end of the
// buffer.
void CellColumn::pushState(State s)
{
    m_state.push_back(quint8(s));
    if (isReal(m_type)) {
        m_real.push_back(0);
        return;
    }
    m_int.push_back(m_type == FieldType::String ? qint64(m_textUsed) : 0);
    if (m_type == FieldType::String)
        m_len.push_back(0);
}

void CellColumn::appendNull() { pushState(State::Null); }

// The caller must pick the append method that fits the column's type, as nothing checks it here:
// on a Float column this would leave m_real one entry short, and later rows would read their
// neighbours' numbers.
void CellColumn::appendInteger(qint64 v)
{
    m_state.push_back(quint8(State::Value));
    m_int.push_back(v);
}

void CellColumn::appendReal(double v)
{
    m_state.push_back(quint8(State::Value));
    m_real.push_back(v);
}

void CellColumn::appendText(QStringView s)
{
    char16_t *p = textSpace(s.size());
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!s.isEmpty())
        std::memcpy(p, s.utf16(), size_t(s.size()) * sizeof(char16_t));
    commitText(s.size());
}

// Only notes where the room starts and adds no cell, so a second call without commitText() hands
// out the same place again. The pointer holds until the buffer next grows. With 8 units, 7 of them
// used, a request for 3 needs 10 and grows the buffer to 16.
char16_t *CellColumn::textSpace(qsizetype n)
{
    // The buffer only grows, by doubling, so that a cell's room costs no pass over it.
    m_spaceAt = m_textUsed;
    const size_t need = m_textUsed + size_t(n);
    if (m_text.size() < need)
        m_text.resize(std::max(need, 2 * m_text.size()));
    return m_text.data() + m_spaceAt;
}

// The used length may be smaller than the room asked for, but not larger; the rest is handed out
// again by the next textSpace().
void CellColumn::commitText(qsizetype used)
{
    m_textUsed = m_spaceAt + size_t(used);
    m_state.push_back(quint8(State::Value));
    m_int.push_back(qint64(m_spaceAt));
    m_len.push_back(qint32(used));
}

void CellColumn::appendOther(const QVariant &v)
{
    // The row number must be taken before pushState(), which raises size() by one.
    const int r = size();
    pushState(State::Other);
    m_other.insert(r, v);
}

// Tests for the exact type and converts nothing, since value() must give back the type that came
// in: an int in an Integer column fails here and is kept as a QVariant. For text only the answer
// counts, and the callers read the string themselves.
bool CellColumn::typedValue(const QVariant &v, qint64 *i, double *d) const
{
    switch (m_type) {
    case FieldType::Integer:
        if (v.typeId() != QMetaType::LongLong)
            return false;
        *i = v.toLongLong();
        return true;
    case FieldType::Float:
    case FieldType::Decimal:
        if (v.typeId() != QMetaType::Double)
            return false;
        *d = v.toDouble();
        return true;
    case FieldType::Boolean:
        if (v.typeId() != QMetaType::Bool)
            return false;
        *i = v.toBool() ? 1 : 0;
        return true;
    case FieldType::Date: {
        if (v.typeId() != QMetaType::QDate)
            return false;
        const QDate date = v.toDate();
        *i = date.toJulianDay();
        // An invalid date has no usable Julian day, so it is kept as the QVariant it is.
        return date.isValid();
    }
    case FieldType::DateTime: {
        if (v.typeId() != QMetaType::QDateTime)
            return false;
        const QDateTime dt = v.toDateTime();
        // Only date and time are stored, so the value must be recoverable from them as local time.
        // A UTC value fails, and so does the one of two equal clock times, when clocks are set
        // back, that the constructor would not choose.
        if (!dt.isValid() || dt.timeSpec() != Qt::LocalTime || QDateTime(dt.date(), dt.time()) != dt)
            return false;
        *i = wallMs(dt.date(), dt.time());
        return true;
    }
    case FieldType::String:
        return v.typeId() == QMetaType::QString;
    case FieldType::Bytes:
        return false;
    }
    return false;
}

void CellColumn::append(const QVariant &v)
{
    if (!v.isValid()) {
        appendNull();
        return;
    }
    qint64 i = 0;
    double d = 0;
    if (!typedValue(v, &i, &d)) {
        appendOther(v);
        return;
    }
    if (m_type == FieldType::String)
        appendText(*static_cast<const QString *>(v.constData()));
    else if (isReal(m_type))
        appendReal(d);
    else
        appendInteger(i);
}

QVariant CellColumn::value(int r) const
{
    switch (state(r)) {
    case State::Null: return {};
    case State::Other: return m_other.value(r);
    case State::Value: break;
    }
    const size_t i = size_t(r);
    switch (m_type) {
    case FieldType::String: return QVariant(textAt(r).toString());
    case FieldType::Integer: return QVariant(m_int[i]);
    case FieldType::Float:
    case FieldType::Decimal: return QVariant(m_real[i]);
    case FieldType::Boolean: return QVariant(m_int[i] != 0);
    case FieldType::Date: return QVariant(QDate::fromJulianDay(m_int[i]));
    case FieldType::DateTime: {
        const qint64 ms = m_int[i];
        // Division rounds toward zero, so a moment before Julian day 0 leaves a negative rest: -1
        // ms gives day 0, rest -1, which is corrected to day -1, rest 86,399,999.
        qint64 day = ms / kDayMs, rest = ms % kDayMs;
        if (rest < 0) {
            --day;
            rest += kDayMs;
        }
        return QVariant(QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(rest))));
    }
    case FieldType::Bytes: break;
    }
    return {};
}

// Replaces the cell of an existing row. The former QVariant, if there is one, goes first, so that
// m_other holds entries only for rows in State::Other. Setting null changes the state alone and
// leaves the old number or text offset behind, so the state must be read before the value.
void CellColumn::store(int r, const QVariant &v)
{
    const size_t i = size_t(r);
    m_other.remove(r);
    if (!v.isValid()) {
        m_state[i] = quint8(State::Null);
        return;
    }
    qint64 n = 0;
    double d = 0;
    if (!typedValue(v, &n, &d)) {
        m_state[i] = quint8(State::Other);
        m_other.insert(r, v);
        return;
    }
    m_state[i] = quint8(State::Value);
    if (m_type == FieldType::String) {
        // The new text goes to the end of the buffer; the old one stays until keepRows.
        const QString *s = static_cast<const QString *>(v.constData());
        char16_t *room = textSpace(s->size());
        if (!s->isEmpty())
            std::memcpy(room, s->utf16(), size_t(s->size()) * sizeof(char16_t));
        // commitText() cannot be used here because it would add a row. With "ab" and "c" stored,
        // setting row 0 to "xyz" writes at 3, moves the end to 6 and gives row 0 offset 3 and
        // length 3.
        const qint64 at = qint64(m_spaceAt);
        m_textUsed = m_spaceAt + size_t(s->size());
        m_int[i] = at;
        m_len[i] = qint32(s->size());
    } else if (isReal(m_type)) {
        m_real[i] = d;
    } else {
        m_int[i] = n;
    }
}

// The index one past the last row appends; otherwise r must be an existing row. A RowColumns
// around this column does not notice the growth, so its rowCount and its other columns are the
// caller's to keep in step.
void CellColumn::set(int r, const QVariant &v)
{
    if (r == size()) {
        append(v);
        return;
    }
    store(r, v);
}

void CellColumn::keepRows(const std::vector<int> &rows)
{
    std::vector<quint8> states;
    states.reserve(rows.size());
    QHash<int, QVariant> other;
    if (isReal(m_type)) {
        std::vector<double> real;
        real.reserve(rows.size());
        for (int r : rows)
            real.push_back(m_real[size_t(r)]);
        m_real = std::move(real);
    } else if (m_type == FieldType::String) {
        std::vector<qint64> start;
        std::vector<qint32> len;
        std::vector<char16_t> text;
        start.reserve(rows.size());
        len.reserve(rows.size());
        for (int r : rows) {
            // The state is checked because a cell set to null still has the offset and length of
            // its old text, which should not be copied.
            const QStringView s = state(r) == State::Value ? textAt(r) : QStringView();
            start.push_back(qint64(text.size()));
            len.push_back(qint32(s.size()));
            text.insert(text.end(), s.utf16(), s.utf16() + s.size());
        }
        m_int = std::move(start);
        m_len = std::move(len);
        m_textUsed = text.size();
        m_text = std::move(text);
    } else {
        std::vector<qint64> ints;
        ints.reserve(rows.size());
        for (int r : rows)
            ints.push_back(m_int[size_t(r)]);
        m_int = std::move(ints);
    }
    // This runs after the value arrays, as the text branch above still needs the old states.
    // QVariants move to their new row numbers: keeping rows 0, 2 and 5 moves one held for row 2 to
    // row 1.
    for (int k = 0; k < int(rows.size()); ++k) {
        const int r = rows[size_t(k)];
        states.push_back(m_state[size_t(r)]);
        if (State(m_state[size_t(r)]) == State::Other)
            other.insert(k, m_other.value(r));
    }
    m_state = std::move(states);
    m_other = std::move(other);
}

// Takes the packet by value so that the caller can move it in. The fields are moved out first, and
// the loops then go by c.fields.
RowColumns RowColumns::fromPacket(RowPacket packet)
{
    RowColumns c;
    c.fields = std::move(packet.fields);
    c.rowCount = int(packet.rows.size());
    c.columns.reserve(size_t(c.fields.size()));
    for (int f = 0; f < c.fields.size(); ++f) {
        CellColumn col(c.fields[f].type);
        col.reserve(c.rowCount);
        for (const auto &row : std::as_const(packet.rows))
            col.append(f < row.size() ? row[f] : QVariant());
        c.columns.push_back(std::move(col));
    }
    return c;
}

// Builds each row at full width, so rows that were short in the original packet come back filled
// up with nulls.
RowPacket RowColumns::toPacket() const
{
    RowPacket p;
    p.fields = fields;
    p.rows.reserve(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        QVector<QVariant> row(fields.size());
        for (int f = 0; f < fields.size(); ++f)
            row[f] = value(r, f);
        p.rows.append(std::move(row));
    }
    return p;
}

} // namespace vendrel
