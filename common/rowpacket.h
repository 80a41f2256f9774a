// A rows packet: what a provider ("DSPClt"/"DSPSrv") hands to the client, the rows
// of the connection's last read with a description of each field.
#pragma once

#include <QCborValue>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

namespace vendrel {

enum class FieldType : int {
    String = 1,   // QString
    Integer = 2,  // qint64
    Float = 3,    // double
    Decimal = 4,  // double on the wire (money and quantities, rounded to the column's scale)
    DateTime = 5, // QDateTime (wire: "yyyy-mm-dd hh:mm:ss")
    Date = 6,     // QDate (wire: "yyyy-mm-dd")
    Boolean = 7,  // bool
    Bytes = 8,    // QByteArray
};

struct FieldDesc {
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // declared length of text fields, 0 when not known
    bool operator==(const FieldDesc &) const = default;
};

struct RowPacket {
    QVector<FieldDesc> fields;
    QVector<QVector<QVariant>> rows; // rows[r][f]; a null QVariant is SQL NULL

    int fieldIndex(const QString &name) const; // case-insensitive, -1 when absent
    QVariant value(int row, const QString &field) const;
    // Takes field f out of the packet, with its cell of every row (nothing when f is out of range).
    void removeField(int f);

    QCborValue toCbor() const;
    // Reads a packet; answers nothing (and sets err) when the value is not a packet.
    static std::optional<RowPacket> fromCbor(const QCborValue &v, QString *err = nullptr);
};

} // namespace vendrel
