// SPDX-License-Identifier: GPL-3.0-or-later
// The serial numbers of the goods lines of engineering orders (ep_engineeringsn, one
// row per piece) and who writes them through the generic methods: 序列号新增 3000110,
// 序列号修改 3000111, 序列号删除 3000112 (one row, or all of one line).
//
// Business rules:
// - Only while the order is in construction (state 2) and inside the writer's scope.
// - A row names a goods line and that line's order; neither changes afterwards.
// - 序列号1 and 序列号2 are kept as the serial records of stock keep their numbers: in
//   one width (Ａ００１ is A001) and without blanks at their end; rows on file stay as
//   they were written.
// - 序列号1 is present, holds no comma, is at most 100 bytes and unique over the table
//   (whatever order or line) in the form the stock serials compare in, letter case and
//   width aside, also against a row on file in full width; the unique index on the
//   column as stored stays beside it. 序列号2 is at most 100 bytes.
// - A line holds at most its quantity of serial rows, checked at every insert.
// - A row keeps a version (billversion, schema step 1519), raised when its numbers
//   change: the serial editor sends the version it read with its change, and a row
//   changed since by another clerk is refused, nothing written.
// - The line's sn1 and sn2 keep its serial numbers joined by "," (in the order they
//   were added), written in the same transaction as the rows; aa_getengineeringsn(0|1,
//   line) reads them for the searches on both databases.
#include "platform/db/textfunctions.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"
#include "server/procs/service_engine.h"

#include "common/serialtext.h"
#include "common/text.h"

namespace {

namespace tables = vendrel::server::tables;
namespace orders = vendrel::server::orders;
using vendrel::db::Connection;

const QString kNoLine = QStringLiteral("该产品明细不存在，请刷新后重试！");
const QString kNotInConstruction = QStringLiteral("工程单【%1】不在施工中，不能修改序列号！");
const QString kNoSn1 = QStringLiteral("序列号1不能为空！");
const QString kComma = QStringLiteral("序列号1中含有逗号字符，请查询！");
const QString kSn1TooLong = QStringLiteral("序列号1太长，请重新输入！");
const QString kSn2TooLong = QStringLiteral("序列号2太长，请重新输入！");
const QString kTooMany = QStringLiteral("序列号大于实际数量，请重新填写！");
// A 序列号1 on file, in the words of the generic insert and change.
const QString kSn1Taken = QStringLiteral("【序列号1】已存在，请重新输入！");
const QString kDuplicate = QStringLiteral("记录重复，请重新输入！");
constexpr int kSerialBytes = 100;
constexpr int kInConstruction = 2;

// The order of a serial row may be written by the acting operator: in construction and
// in his scope.
QString orderOpen(const tables::RowWrite &w, qint64 order)
{
    const auto &k = orders::kindOf(orders::Kind::Engineering);
    const std::optional<orders::Order> o = orders::loadOrder(w.p, k, order);
    if (!o)
        return orders::kNoOrder;
    if (!orders::inScope(w.p, k, order))
        return orders::kOutOfScope;
    if (o->state != kInConstruction)
        return kNotInConstruction.arg(o->value("billcode").toString());
    return QString();
}

// The line's sn1 and sn2 from its serial rows, leaving out the rows about to go.
void keepLineTexts(Connection &db, qint64 line, const QVariantList &leaving = {})
{
    QStringList first, second;
    for (const auto &r :
         db.query(QStringLiteral("select engineeringsnid, sn1, sn2 from ep_engineeringsn where engineeringdetailid = ? "
                                 "order by engineeringsnid"),
                  {line})
             .rows) {
        if (leaving.contains(r.value(0)))
            continue;
        first << r.value(1).toString();
        if (!r.value(2).toString().isEmpty())
            second << r.value(2).toString();
    }
    db.exec(QStringLiteral("update ep_engineeringdetail set sn1 = ?, sn2 = ? where engineeringdetailid = ?"),
            {first.join(QLatin1Char(',')), second.join(QLatin1Char(',')), line});
}

QList<qint64> linesOf(Connection &db, const QVariantList &keys)
{
    QList<qint64> lines;
    for (const QVariant &key : keys) {
        const qint64 line =
            db.scalar(QStringLiteral("select engineeringdetailid from ep_engineeringsn where engineeringsnid = ?"), {key})
                .toLongLong();
        if (!lines.contains(line))
            lines << line;
    }
    return lines;
}

// Before a change or delete: the rows' orders are open to the writer; a delete takes
// its rows out of their lines' texts.
QString beforeWrite(const tables::RowWrite &w)
{
    for (const QVariant &key : w.keys) {
        const qint64 order =
            w.p.db.scalar(QStringLiteral("select engineeringid from ep_engineeringsn where engineeringsnid = ?"), {key})
                .toLongLong();
        if (const QString why = orderOpen(w, order); !why.isEmpty())
            return why;
    }
    if (w.op == tables::Op::Delete)
        for (qint64 line : linesOf(w.p.db, w.keys))
            keepLineTexts(w.p.db, line, w.keys);
    return QString();
}

QString judgeRow(const tables::RowWrite &w, const QVariant &key)
{
    const vendrel::RowPacket r = w.p.db.query(
        QStringLiteral("select s.engineeringid, s.sn1, s.sn2, d.engineeringid, d.qty, (select count(*) from "
                       "ep_engineeringsn x where x.engineeringdetailid = s.engineeringdetailid) from ep_engineeringsn s "
                       "left join ep_engineeringdetail d on d.engineeringdetailid = s.engineeringdetailid "
                       "where s.engineeringsnid = ?"),
        {key});
    if (r.rows.isEmpty())
        return QString();
    const auto &row = r.rows.first();
    if (row.value(3).isNull() || row.value(3).toLongLong() != row.value(0).toLongLong())
        return kNoLine;
    if (const QString why = orderOpen(w, row.value(0).toLongLong()); !why.isEmpty())
        return why;
    const QString sn1 = row.value(1).toString();
    if (sn1.trimmed().isEmpty())
        return kNoSn1;
    if (sn1.contains(QLatin1Char(',')))
        return kComma;
    if (vendrel::textWidth(sn1) > kSerialBytes)
        return kSn1TooLong;
    if (vendrel::textWidth(row.value(2).toString()) > kSerialBytes)
        return kSn2TooLong;
    if (w.op == tables::Op::Add && row.value(5).toDouble() > row.value(4).toDouble())
        return kTooMany;
    return QString();
}

// The numbers a write names, as kept (vendrel::keptSerial), unless its 序列号1 is another
// row's in the form serial numbers compare in: then the refusal. A number the write does
// not name stays as it was written. The other rows' numbers are read under the write
// transaction's lock: the database cannot fold widths.
QString keepNumbers(const tables::RowWrite &w, const QVariant &key)
{
    const auto named = [&](const char *column) {
        return w.op == tables::Op::Add || w.names.contains(QLatin1String(column), Qt::CaseInsensitive);
    };
    const vendrel::RowPacket r =
        w.p.db.query(QStringLiteral("select sn1, sn2 from ep_engineeringsn where engineeringsnid = ?"), {key});
    if (r.rows.isEmpty())
        return QString();
    const QString sn1 = r.rows.first().value(0).toString();
    const QVariant sn2 = r.rows.first().value(1);
    const QString kept1 = named("sn1") ? vendrel::keptSerial(sn1) : sn1;
    const QVariant kept2 = named("sn2") && !sn2.isNull() ? QVariant(vendrel::keptSerial(sn2.toString())) : sn2;
    if (named("sn1") && !kept1.trimmed().isEmpty()) {
        const QString same = vendrel::comparableSerial(kept1);
        for (const auto &other :
             w.p.db.query(QStringLiteral("select sn1 from ep_engineeringsn where engineeringsnid <> ?"), {key}).rows)
            if (vendrel::comparableSerial(other.value(0).toString()) == same)
                return w.op == tables::Op::Add ? kSn1Taken : kDuplicate;
    }
    if (kept1 != sn1 || kept2 != sn2)
        w.p.db.exec(QStringLiteral("update ep_engineeringsn set sn1 = ?, sn2 = ? where engineeringsnid = ?"),
                    {kept1, kept2, key});
    return QString();
}

// After an insert or change: each row's numbers kept and judged, then its line's texts.
QString afterWrite(const tables::RowWrite &w)
{
    for (const QVariant &key : w.keys) {
        if (const QString why = keepNumbers(w, key); !why.isEmpty())
            return why;
        if (const QString why = judgeRow(w, key); !why.isEmpty())
            return why;
    }
    for (qint64 line : linesOf(w.p.db, w.keys))
        keepLineTexts(w.p.db, line);
    return QString();
}

const tables::Registrar serialRules({
    {.table = "ep_engineeringsn",
     .add = {"3000110"},
     .change = {"3000111"},
     .remove = {"3000112"},
     .version = true,
     .fixedColumns = {"engineeringid", "engineeringdetailid"},
     .unique = {{"sn1"}},
     .checkBefore = beforeWrite,
     .checkAfter = afterWrite,
     .required = {{.column = "sn1", .caption = "序列号1"},
                  {.column = "engineeringdetailid", .caption = "产品明细", .reference = true},
                  {.column = "engineeringid", .caption = "工程单", .reference = true}}},
});

// aa_getengineeringsn(kind, line): the line's serial numbers 1 (kind 0) or 2 as kept on
// the line; empty for a line that is gone.
QString lineTextStatement(const QString &kindParam, const QString &lineParam)
{
    return QStringLiteral("select coalesce((select case when %1 = 0 then d.sn1 else d.sn2 end from "
                          "ep_engineeringdetail d where d.engineeringdetailid = %2), '')")
        .arg(kindParam, lineParam);
}

const QByteArray &sqliteStatement()
{
    static const QByteArray sql = lineTextStatement(QStringLiteral("?1"), QStringLiteral("?2")).toUtf8();
    return sql;
}

const vendrel::db::SqliteQueryFunction sqliteLineText("aa_getengineeringsn", 2, sqliteStatement().constData());

} // namespace

// Serial texts can be longer than the 100 bytes the rules allow, so that the rules
// speak and not the column's type; a line's texts join all its serials.
VENDREL_SCHEMA_STEP(acc_1160_engineering_serials, AccountSet, "1160-engineering-serials")
{
    vendrel::server::execTypedSql(
        db, {"create table ep_engineeringsn (engineeringsnid {id}, engineeringid integer not null, "
             "engineeringdetailid integer not null, sn1 varchar(200) not null, sn2 varchar(200))",
             "create unique index ep_engineeringsn_sn1 on ep_engineeringsn (sn1)",
             "create index ep_engineeringsn_line on ep_engineeringsn (engineeringdetailid)"});
    if (!db.dialect().isPostgres())
        return;
    for (const char *column : {"sn1", "sn2"})
        db.exec(QStringLiteral("alter table ep_engineeringdetail alter column %1 type text").arg(QLatin1String(column)));
    db.exec(QStringLiteral("create or replace function aa_getengineeringsn(k bigint, id bigint) returns text "
                               "language sql stable as $f$ %1 $f$")
                .arg(lineTextStatement(QStringLiteral("$1"), QStringLiteral("$2"))));
}
