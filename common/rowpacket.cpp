#include "rowpacket.h"

#include <QCborArray>
#include <QDateTime>

namespace vendrel {

int RowPacket::fieldIndex(const QString &name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RowPacket::value(int row, const QString &field) const
{
    const int f = fieldIndex(field);
    if (f < 0 || row < 0 || row >= rows.size())
        return {};
    return rows[row].value(f);
}

namespace {
const QString kDateTimeFmt = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kDateFmt = QStringLiteral("yyyy-MM-dd");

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
            return QCborValue(v.toDateTime().toString(kDateTimeFmt));
        return QCborValue(v.toString());
    case FieldType::Date:
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            return QCborValue(v.toDate().toString(kDateFmt));
        return QCborValue(v.toString());
    case FieldType::String: return QCborValue(v.toString());
    }
    return QCborValue(v.toString());
}

QVariant uncell(const QCborValue &c, FieldType t)
{
    if (c.isNull() || c.isUndefined())
        return {};
    switch (t) {
    case FieldType::Integer: return c.isInteger() ? QVariant(c.toInteger()) : QVariant(qint64(c.toDouble()));
    case FieldType::Float:
    case FieldType::Decimal: return QVariant(c.isInteger() ? double(c.toInteger()) : c.toDouble());
    case FieldType::Boolean: return QVariant(c.isBool() ? c.toBool() : c.toInteger() != 0);
    case FieldType::Bytes: return QVariant(c.toByteArray());
    case FieldType::DateTime: {
        const QString s = c.toString();
        QDateTime dt = QDateTime::fromString(s, kDateTimeFmt);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, Qt::ISODate);
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(s, kDateFmt);
            if (d.isValid())
                dt = d.startOfDay();
        }
        return dt.isValid() ? QVariant(dt) : QVariant(s);
    }
    case FieldType::Date: {
        const QString s = c.toString();
        const QDate d = QDate::fromString(s.left(10), kDateFmt);
        return d.isValid() ? QVariant(d) : QVariant(s);
    }
    case FieldType::String:
        if (c.isString())
            return QVariant(c.toString());
        if (c.isInteger())
            return QVariant(QString::number(c.toInteger()));
        return QVariant(c.toVariant().toString());
    }
    return {};
}
} // namespace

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
        const qint64 t = a[1].toInteger();
        if (t < 1 || t > 8)
            return fail("unknown field type");
        p.fields.append({a[0].toString(), FieldType(t), int(a[2].toInteger())});
    }
    const QCborArray rs = top[1].toArray();
    p.rows.reserve(rs.size());
    for (const auto &rv : rs) {
        const QCborArray r = rv.toArray();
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
