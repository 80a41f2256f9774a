// SPDX-License-Identifier: GPL-3.0-or-later
// aa_getqueryspecial(kind, mode, sourceid): the reference numbers of an open item's
// source (ac_counteract.chargetype and referbillid), so that the open-item searches find
// an item by the invoice, cheque or shop number of its bill; empty for a kind without
// such numbers or a source that is gone. mode is 0 (the only use). The text is the
// numbers that are set, each followed by a blank. SQLite gets it on every connection
// the server opens; PostgreSQL keeps it in the database, made by the schema step below
// from the same statement.
#include "platform/db/textfunctions.h"
#include "server/core/schema.h"

#include <QByteArray>
#include <QStringList>

namespace {

// The sources that carry reference numbers: the kinds that name them, the table, its key
// and the number columns.
struct ReferenceSource {
    QList<int> kinds;
    const char *table;
    const char *key;
    QStringList columns;
};

const QList<ReferenceSource> &referenceSources()
{
    static const QList<ReferenceSource> sources = {
        {{0, 20}, "ac_cash", "cashid", {"invoiceno", "checkno", "docno"}},
        {{9, 10, 27}, "is_install", "installid", {"myno", "shopno", "invoiceno"}},
        {{11, 12, 28, 29}, "rp_repair", "repairid", {"myno", "shopno", "invoiceno"}},
    };
    return sources;
}

// The statement over the kind (kindParam) and the source id (idParam), one text for
// both databases.
QString referenceStatement(const QString &kindParam, const QString &idParam)
{
    QString cases;
    for (const ReferenceSource &s : referenceSources()) {
        QStringList kinds, parts;
        for (int k : s.kinds)
            kinds << QString::number(k);
        for (const QString &c : s.columns)
            parts << QStringLiteral("case when s.%1 is null or s.%1 = '' then '' else s.%1 || ' ' end").arg(c);
        cases += QStringLiteral(" when %1 in (%2) then (select %3 from %4 s where s.%5 = %6)")
                     .arg(kindParam, kinds.join(QLatin1Char(',')), parts.join(QStringLiteral(" || ")),
                          QString::fromLatin1(s.table), QString::fromLatin1(s.key), idParam);
    }
    return QStringLiteral("select coalesce(case") + cases + QStringLiteral(" end, '')");
}

const QByteArray &sqliteStatement()
{
    static const QByteArray sql = referenceStatement(QStringLiteral("?1"), QStringLiteral("?3")).toUtf8();
    return sql;
}

const vendrel::db::SqliteQueryFunction sqliteQuerySpecial("aa_getqueryspecial", 3, sqliteStatement().constData());

} // namespace

VENDREL_SCHEMA_STEP(acc_0850_cash_queryspecial, AccountSet, "0850-cash-queryspecial-function")
{
    if (!db.dialect().isPostgres())
        return;
    db.exec(QStringLiteral("create or replace function aa_getqueryspecial(k bigint, m bigint, id bigint) returns text "
                           "language sql stable as $f$ %1 $f$")
                .arg(referenceStatement(QStringLiteral("$1"), QStringLiteral("$3"))));
}
