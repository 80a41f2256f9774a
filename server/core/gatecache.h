// One fragment gate per account-set database, built from the database's own tables
// and kept until its schema changes (a schema step recorded since the gate was
// built makes the next caller read the catalogue again). The flag columns that the
// table registry declares are marked in its catalogue (gate::Column::flag).
#pragma once

#include "platform/db/database.h"
#include "server/gate/gate.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace vendrel::server {

// A client fragment that the gate refused; the text names the fragment's role and
// the gate's reason, never the client's whole text.
class FragmentRefused : public std::runtime_error {
public:
    explicit FragmentRefused(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// A value beyond what its column holds (a text longer than its characters, a number
// with more whole digits than it keeps, a text that is no number for a number column or
// no date for a date column), as the gate marks it; text() is the
// operator's message. The generic row procedures answer it as their refusal; callers
// that do not know it see the FragmentRefused it is.
class ValueBeyondColumn : public FragmentRefused {
public:
    ValueBeyondColumn(const QString &reason, const QString &message, const QString &column = QString())
        : FragmentRefused(reason), m_message(message), m_column(column)
    {
    }
    QString message() const { return m_message; }
    // The column of a text longer than its characters, as the gate names it; empty for
    // any other value.
    QString column() const { return m_column; }

private:
    QString m_message;
    QString m_column;
};

// A list's condition longer than the gate reads (gate::Limits::maxLength): a search
// typed too long, the clerk's to shorten.
inline const QString kConditionTooLong = QStringLiteral("查询条件太长，请缩短后重试！");
inline const QString kTextTooLong = QStringLiteral("输入内容太长，请重新输入！");
inline const QString kNumberTooLarge = QStringLiteral("输入的数值太大，请重新输入！");
inline const QString kNotANumber = QStringLiteral("输入的数值不正确，请重新输入！");
inline const QString kNotADate = QStringLiteral("输入的日期不正确，请重新输入！");

namespace gatecache {

// The gate of the connection's database (shared; valid until the next call here).
std::shared_ptr<const gate::Gate> forConnection(db::Connection &db);
// Forgets every cached gate (after a schema change made outside the schema steps).
void invalidateAll();
// The columns of a table that hold serial numbers kept in one width (vendrel::keptSerial),
// which the gate marks gate::Column::serial; lower case, empty for any other table.
QStringList serialColumns(const QString &table);

// The fragment or a FragmentRefused naming what it was ("table name", "condition"...);
// a ValueBeyondColumn when the gate marked a value beyond its column.
gate::Fragment require(gate::Fragment f, const char *what);

// Runs a statement that writes a SET list the gate read (set) and gives the rows it
// changed: a computed text that the database finds longer than its column is thrown as
// the ValueBeyondColumn a typed one is, naming the column when the list computes that
// text alone.
int execSet(db::Connection &db, const gate::Fragment &set, const QString &sql, const QVariantList &params);

} // namespace gatecache
} // namespace vendrel::server
