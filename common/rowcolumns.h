// SPDX-License-Identifier: GPL-3.0-or-later
// A rows packet held by column: each field's cells in typed arrays (integers, numbers,
// dates and date-times as 64-bit values, the texts of a column in one UTF-16 buffer),
// so that 100,000 rows cost a few allocations instead of one per cell. The client's
// row set keeps its rows this way; the connection reads a provider's answer straight
// into it (ReadRowColumnsAnswer in common/packetreader.h).
//
// A cell gives back exactly the QVariant a RowPacket would hold for it: null is an
// invalid QVariant, a cell of the field's own type comes back as that type, and any
// other cell (a date kept as its text, a hand-built packet's int in an integer field)
// is kept as the QVariant it was.
//
//   RowColumns c = RowColumns::fromPacket(std::move(packet));
//   QVariant v = c.columns[f].value(row);
#pragma once

#include "common/rowpacket.h"

#include <QDate>
#include <QHash>
#include <QStringView>
#include <QTime>
#include <vector>

namespace vendrel {

class CellColumn {
public:
    enum class State : quint8 { Value, Null, Other };

    explicit CellColumn(FieldType type = FieldType::String) : m_type(type) {}

    FieldType type() const { return m_type; }
    int size() const { return int(m_state.size()); }
    void reserve(int n);

    // ---- reading
    QVariant value(int r) const;
    State state(int r) const { return State(m_state[size_t(r)]); }
    bool isNull(int r) const { return state(r) == State::Null; }
    // A cell in State::Value: Integer the number, Boolean 0 or 1, Date the Julian day,
    // DateTime the wall-clock milliseconds (Julian day * 86,400,000 + time of day).
    qint64 integerAt(int r) const { return m_int[size_t(r)]; }
    // A cell in State::Value of a Float or Decimal field.
    double realAt(int r) const { return m_real[size_t(r)]; }
    // A cell in State::Value of a String field; valid until the column changes.
    QStringView textAt(int r) const
    {
        return QStringView(m_text.data() + m_int[size_t(r)], qsizetype(m_len[size_t(r)]));
    }
    // A cell in State::Other.
    QVariant otherAt(int r) const { return m_other.value(r); }

    // ---- appending (the readers)
    void appendNull();
    void appendInteger(qint64 v);   // Integer, Boolean (0/1), Date (Julian day), DateTime (wall ms)
    void appendReal(double v);      // Float, Decimal
    void appendText(QStringView s); // String
    // Room for up to n UTF-16 units at the end of the text buffer; commitText(used) then
    // appends the text written there as the next cell.
    char16_t *textSpace(qsizetype n);
    void commitText(qsizetype used);
    void appendOther(const QVariant &v);
    // Typed when v is of the field's own type, else kept as it is.
    void append(const QVariant &v);

    // ---- changing (the row set's edits)
    void set(int r, const QVariant &v);
    // Keeps the rows listed (old indexes, ascending), in that order.
    void keepRows(const std::vector<int> &rows);

    static qint64 wallMs(QDate d, QTime t) { return d.toJulianDay() * kDayMs + t.msecsSinceStartOfDay(); }

private:
    static constexpr qint64 kDayMs = 86400000;
    void pushState(State s);
    // Whether v is held typed: the field's own type, and for a date-time the local
    // time whose date and time give it back.
    bool typedValue(const QVariant &v, qint64 *i, double *d) const;
    void store(int r, const QVariant &v);

    FieldType m_type;
    std::vector<quint8> m_state;
    std::vector<qint64> m_int;       // integers, days, wall ms; for text the offset in m_text
    std::vector<double> m_real;      // Float and Decimal only
    std::vector<qint32> m_len;       // String only
    std::vector<char16_t> m_text;    // String only, m_textUsed of it (an edit appends; keepRows compacts)
    size_t m_textUsed = 0;           // the texts' end in m_text; room for more after it
    size_t m_spaceAt = 0;            // where the room of the last textSpace starts
    QHash<int, QVariant> m_other;    // cells in State::Other, by row
};

struct RowColumns {
    QVector<FieldDesc> fields;
    std::vector<CellColumn> columns; // one per field
    int rowCount = 0;

    QVariant value(int row, int field) const { return columns[size_t(field)].value(row); }
    // The packet's rows taken column by column (a short row's missing cells are null).
    static RowColumns fromPacket(RowPacket packet);
    RowPacket toPacket() const;
};

} // namespace vendrel
