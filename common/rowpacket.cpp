/*
 * Gives access to a rows packet by field name and converts it to and from CBOR, laid out as an
 * array of two: the field descriptions and the rows. There are two ways out: toCbor() builds a
 * tree of values through cell(), while appendRowPacketCbor() writes bytes directly through
 * writeCell(). A change to how one of them treats a type must be made in the other as well, or
 * their bytes differ. The way in is fromCbor(), which checks the shape and lets uncell() read each
 * cell by its field's declared type.
 */
#include "rowpacket.h"
#include "rowbytes.h"

#include "cborbytes.h"
#include "datetext.h"
#include "wire.h"

#include <algorithm>
#include <cstring>
#include <span>

#include <QCborArray>
#include <QDateTime>

namespace vendrel {

// Ignores case and returns the first match, so of two fields whose names differ only in case the
// later one cannot be reached by name.
int RowPacket::fieldIndex(const QString &name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Takes the cell out of the rows along with the field, as cells belong to fields by position
// alone. A row too short to have that cell is left as it is.
void RowPacket::removeField(int f)
{
    if (f < 0 || f >= fields.size())
        return;
    fields.remove(f);
    for (auto &r : rows)
        if (f < r.size())
            r.remove(f);
}

QVariant RowPacket::value(int row, const QString &field) const
{
    const int f = fieldIndex(field);
    if (f < 0 || row < 0 || row >= rows.size())
        return {};
    // QVector::value() gives an invalid QVariant past the end, so a short row reads as null here.
    return rows[row].value(f);
}

namespace {
// Dates travel as "yyyy-mm-dd" and "yyyy-mm-dd hh:mm:ss" (written by hand, as Qt's
// format-string parser and writer are slow for thousands of cells); a year outside
// 1000-9999 travels as Qt's ISO text.
bool fourDigitYear(const QDate &d) { return d.isValid() && d.year() >= 1000 && d.year() <= 9999; }

// An invalid date becomes an empty text, which uncell() gives back as an empty string and not as
// null.
QString formatDate(const QDate &d) { return fourDigitYear(d) ? dateText(d) : d.toString(Qt::ISODate); }

QString formatDateTime(const QDateTime &dt)
{
    return dt.isValid() && fourDigitYear(dt.date()) ? dateTimeText(dt) : dt.toString(Qt::ISODate);
}

// Returns -1 as soon as a character is not a digit, which no real number here can be. The text
// must reach at least to at + n, so callers check its length first.
int digits(const QString &s, int at, int n)
{
    int v = 0;
    for (int i = at; i < at + n; ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// Looks only at the first ten characters, so a date field holding "2013-11-13 08:00:00" still
// yields 13 November 2013. An impossible day such as 2013-02-30 gives an invalid QDate.
QDate parseDate(const QString &s)
{
    if (s.size() < 10 || s.at(4) != u'-' || s.at(7) != u'-')
        return {};
    const int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return {};
    return QDate(y, m, d);
}

QDateTime parseDateTime(const QString &s)
{
    const QDate d = parseDate(s);
    if (!d.isValid())
        return {};
    // Uses startOfDay() and not 00:00, since in some time zones a day on which the clocks change
    // has no midnight.
    if (s.size() == 10)
        return d.startOfDay();
    if (s.size() < 19 || (s.at(10) != u' ' && s.at(10) != u'T') || s.at(13) != u':' || s.at(16) != u':')
        return {};
    const int h = digits(s, 11, 2), mi = digits(s, 14, 2), se = digits(s, 17, 2);
    if (h < 0 || mi < 0 || se < 0)
        return {};
    int ms = 0;
    // Takes exactly three digits of a fraction: ".1234" counts as 123 ms, while a fraction shorter
    // than three digits is dropped.
    if (s.size() >= 23 && s.at(19) == u'.') {
        ms = digits(s, 20, 3);
        if (ms < 0)
            ms = 0;
    }
    const QTime t(h, mi, se, ms);
    return t.isValid() ? QDateTime(d, t) : QDateTime();
}

// The field's type decides the form, not the variant's. A date-time in a Date field loses its
// time; a QDate in a DateTime field goes out as its ten-character text, which parseDateTime()
// reads as the start of that day.
QCborValue cell(const QVariant &v, FieldType t)
{
    if (v.isNull() || !v.isValid())
        return QCborValue(QCborValue::Null);
    switch (t) {
    case FieldType::Integer: return QCborValue(v.toLongLong());
    case FieldType::Float:
    case FieldType::Decimal: return QCborValue(v.toDouble());
    case FieldType::Boolean: return QCborValue(v.toBool());
    case FieldType::Bytes: return QCborValue(v.toByteArray());
    case FieldType::DateTime:
        if (v.typeId() == QMetaType::QDateTime)
            return QCborValue(formatDateTime(v.toDateTime()));
        return QCborValue(v.toString());
    case FieldType::Date:
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            return QCborValue(formatDate(v.toDate()));
        return QCborValue(v.toString());
    case FieldType::String: return QCborValue(v.toString());
    }
    return QCborValue(v.toString());
}

// Accepts more than cell() writes: whole numbers in Float and Decimal fields, numbers as booleans
// (0 is false) and integers in String fields, which become their decimal text.
QVariant uncell(const QCborValue &c, FieldType t)
{
    if (c.isNull() || c.isUndefined())
        return {};
    switch (t) {
    case FieldType::Integer: return QVariant(wire::toInt64(c));
    case FieldType::Float:
    case FieldType::Decimal: return QVariant(c.isInteger() ? double(c.toInteger()) : c.toDouble());
    case FieldType::Boolean: return QVariant(c.isBool() ? c.toBool() : wire::toInt64(c) != 0);
    case FieldType::Bytes: return QVariant(c.toByteArray());
    case FieldType::DateTime: {
        const QString s = c.toString();
        QDateTime dt = parseDateTime(s);
        // The quick parser handles only the fixed layout with a four-digit year; other ISO texts
        // get a second try here. What still does not parse is kept as a string, so the cell's
        // content is not lost.
        if (!dt.isValid())
            dt = QDateTime::fromString(s, Qt::ISODate);
        return dt.isValid() ? QVariant(dt) : QVariant(s);
    }
    case FieldType::Date: {
        const QString s = c.toString();
        const QDate d = parseDate(s);
        return d.isValid() ? QVariant(d) : QVariant(s);
    }
    case FieldType::String:
        if (c.isString())
            return QVariant(c.toString());
        if (c.isInteger())
            return QVariant(QString::number(wire::toInt64(c)));
        return QVariant(c.toVariant().toString());
    }
    return {};
}

// One cell as cell() makes it, written as bytes.
void writeCell(CborBytes &w, const QVariant &v, FieldType t)
{
    if (v.isNull()) { // an invalid variant too
        w.null();
        return;
    }
    const int id = v.typeId();
    switch (t) {
    case FieldType::Integer:
        // Reading through constData() skips the conversion, and the cast is valid only because the
        // type id was compared first.
        w.integer(id == QMetaType::LongLong ? *static_cast<const qlonglong *>(v.constData()) : v.toLongLong());
        return;
    case FieldType::Float:
    case FieldType::Decimal:
        w.real(id == QMetaType::Double ? *static_cast<const double *>(v.constData()) : v.toDouble());
        return;
    case FieldType::Boolean: w.boolean(v.toBool()); return;
    case FieldType::Bytes: w.bytes(v.toByteArray()); return;
    case FieldType::DateTime:
        if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            const QTime time = dt.time();
            // A false result means that the date has not been written, so the text form must
            // follow, or the row would be one cell short.
            if (!w.date(dt.date(), &time))
                w.text(formatDateTime(dt));
            return;
        }
        // A DateTime cell that holds something else, such as a text kept by uncell(), goes on to
        // the text output below.
        break;
    case FieldType::Date:
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
            const QDate d = v.toDate();
            if (!w.date(d, nullptr))
                w.text(formatDate(d));
            return;
        }
        break;
    case FieldType::String: break;
    }
    if (id == QMetaType::QString)
        w.text(*static_cast<const QString *>(v.constData()));
    else
        w.text(v.toString());
}
} // namespace

void appendRowPacketCbor(const RowPacket &p, QByteArray &out, qsizetype maxRows)
{
    const auto &fields = p.fields;
    // A negative maxRows means all rows, 0 writes the fields with no rows, and a bound above the
    // row count is cut down to it.
    const qsizetype n = maxRows < 0 ? qsizetype(p.rows.size()) : std::min(maxRows, qsizetype(p.rows.size()));
    const std::span rows(p.rows.constData(), size_t(n));
    // An estimate of 8 bytes a cell, which spares repeated growth: 1,000 rows of 10 fields reserve
    // 80,016 bytes. Longer cells simply make the array grow further.
    out.reserve(out.size() + 16 + n * qsizetype(fields.size()) * 8);
    CborBytes w(out);
    // Major type 4 is a CBOR array, and its head states the count in advance. Exactly that many
    // elements must follow each head, or a reader takes later bytes for the wrong thing.
    w.head(4, 2);
    w.head(4, quint64(fields.size()));
    for (const auto &d : fields) {
        w.head(4, 3);
        w.text(d.name);
        w.integer(int(d.type));
        w.integer(d.size);
    }
    w.head(4, quint64(rows.size()));
    static const QVariant missing; // a short row's cells past its end
    for (const auto &row : rows) {
        // The count is the number of fields and not row.size(), because fromCbor() refuses a row
        // of another width. Short rows are filled with nulls, and cells beyond the fields are left
        // out.
        w.head(4, quint64(fields.size()));
        for (int i = 0; i < fields.size(); ++i)
            writeCell(w, i < row.size() ? row[i] : missing, fields[i].type);
    }
}

QCborValue RowPacket::toCbor() const
{
    QCborArray f;
    for (const auto &d : fields)
        f.append(QCborArray{d.name, int(d.type), d.size});
    QCborArray rs;
    for (const auto &row : rows) {
        QCborArray r;
        for (int i = 0; i < fields.size(); ++i)
            r.append(cell(i < row.size() ? row[i] : QVariant(), fields[i].type));
        rs.append(r);
    }
    return QCborArray{f, rs};
}

// Returns a whole packet or nothing: one bad field or row rejects it all. The reason goes to err
// when given, and err is left untouched on success.
std::optional<RowPacket> RowPacket::fromCbor(const QCborValue &v, QString *err)
{
    auto fail = [&](const char *why) -> std::optional<RowPacket> {
        if (err)
            *err = QString::fromLatin1(why);
        return std::nullopt;
    };
    if (!v.isArray())
        return fail("rows packet is not an array");
    const QCborArray top = v.toArray();
    if (top.size() != 2 || !top[0].isArray() || !top[1].isArray())
        return fail("rows packet has the wrong shape");
    RowPacket p;
    for (const auto &fd : top[0].toArray()) {
        const QCborArray a = fd.toArray();
        if (a.size() < 3 || !a[0].isString() || !a[1].isInteger())
            return fail("bad field description");
        const qint64 t = wire::toInt64(a[1], -1);
        // Checked before the cast, since the type read here steers uncell() for the whole column.
        if (t < 1 || t > 8)
            return fail("unknown field type");
        // The size is clamped so that it fits an int: -5 becomes 0 and 5,000,000,000 becomes
        // 1,073,741,824.
        p.fields.append({a[0].toString(), FieldType(t), int(std::clamp<qint64>(wire::toInt64(a[2]), 0, qint64(1) << 30))});
    }
    const QCborArray rs = top[1].toArray();
    p.rows.reserve(rs.size());
    for (const auto &rv : rs) {
        const QCborArray r = rv.toArray();
        // Makes r[i] valid for every field in the loop below. An element that is not an array
        // reads as an empty one and so fails here whenever the packet has fields.
        if (r.size() != p.fields.size())
            return fail("row width does not match the fields");
        QVector<QVariant> row(p.fields.size());
        for (int i = 0; i < p.fields.size(); ++i)
            row[i] = uncell(r[i], p.fields[i].type);
        p.rows.append(std::move(row));
    }
    return p;
}

} // namespace vendrel
