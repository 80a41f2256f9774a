// SPDX-License-Identifier: GPL-3.0-or-later
// The plan of a statement on either backend, for tests that check how the database
// reads: the statement with its parameters written in as literals (EXPLAIN takes none),
// and the lines of its plan (PostgreSQL's explain, SQLite's explain query plan).
//
//   const QStringList steps = planLines(acc(), s.count, s.params);
//   EXPECT_TRUE(steps.join('\n').contains("aa_visit_date")) << withParamsWritten(s.count, s.params).toStdString();
#pragma once

#include "platform/db/database.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace vendrel::server::testing {

// sql with each "?" replaced by its parameter: numbers as they stand, dates and times as
// quoted texts, anything else as a quoted text (its quotes doubled).
inline QString withParamsWritten(QString sql, const QVariantList &params)
{
    for (const QVariant &v : params) {
        const qsizetype at = sql.indexOf(QLatin1Char('?'));
        if (at < 0)
            break;
        QString text;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            text = QString::number(v.toLongLong());
            break;
        case QMetaType::QDateTime:
            text =
                QLatin1Char('\'') + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'');
            break;
        case QMetaType::QDate:
            text = QLatin1Char('\'') + v.toDate().toString(Qt::ISODate) + QLatin1Char('\'');
            break;
        default:
            text =
                QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        }
        sql.replace(at, 1, text);
    }
    return sql;
}

// The lines of the statement's plan on the connection's backend.
inline QStringList planLines(db::Connection &db, const QString &sql, const QVariantList &params = {})
{
    QStringList lines;
    const QString explain =
        db.dialect().isPostgres() ? QStringLiteral("explain ") : QStringLiteral("explain query plan ");
    for (const auto &row : db.query(explain + withParamsWritten(sql, params)).rows)
        lines << row.value(row.size() - 1).toString();
    return lines;
}

} // namespace vendrel::server::testing
