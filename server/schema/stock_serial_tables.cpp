// SPDX-License-Identifier: GPL-3.0-or-later
// Serial numbers of goods (family 2, kind 9): the serial bills and the serial records
// they make or mark, written only through the bill save (server/procs/stock_serial.cpp,
// which also declares their rights).
#include "platform/db/textfunctions.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

// st_goodssn: one serial bill, billtype 0 in / 1 out, audited in its own save.
// st_goodssn1detail: one serial number (sn1) of a goods with its second numbers as text
// (sn2), the stock-bill row that brought it in (inreferbilltype/-billid/-detailid, the
// codes of the serial queries) and the row that took it out (outrefer..., outgoodssnid
// the bill that marked it); billstate 0 in stock, 1 gone out.
// st_goodssn2detail: one second number of a serial record, marked out with its record.
VENDREL_SCHEMA_STEP(acc_1152_stock_serial, AccountSet, "1152-stock-serial")
{
    vendrel::server::execTypedSql(
        db, {
                "create table st_goodssn (goodssnid {id}, billcode varchar(50), billdate {dt}, billtype integer not "
                "null default 0, remark varchar(100), billstate integer not null default 0, opid integer, empid "
                "integer, empdate {dt})",
                "create index st_goodssn_billdate on st_goodssn (billdate)",
                "create table st_goodssn1detail (goodssn1detailid {id}, goodssnid integer not null, goodsid integer "
                "not null, sn1 varchar(100), sn2 varchar(2000), inreferbilltype integer not null default 0, "
                "inreferbillid integer not null default 0, inreferdetailid integer not null default 0, "
                "outreferbilltype integer not null default 0, outreferbillid integer not null default 0, "
                "outreferdetailid integer not null default 0, outgoodssnid integer not null default 0, "
                "billstate integer not null default 0)",
                "create index st_goodssn1detail_sn on st_goodssn1detail (goodsid, sn1)",
                "create index st_goodssn1detail_in on st_goodssn1detail (inreferbilltype, inreferbillid, "
                "inreferdetailid)",
                "create index st_goodssn1detail_out on st_goodssn1detail (outreferbilltype, outreferbillid, "
                "outreferdetailid)",
                "create index st_goodssn1detail_bill on st_goodssn1detail (goodssnid)",
                "create table st_goodssn2detail (goodssn2detailid {id}, ingoodssn1detailid integer not null, "
                "sn2 varchar(100), outgoodssn1detailid integer not null default 0, billstate integer not null "
                "default 0)",
                "create index st_goodssn2detail_in on st_goodssn2detail (ingoodssn1detailid)",
            });
    if (db.scalar(QStringLiteral("select count(*) from xt_billconfig where billconfigid = 42")).toLongLong() == 0)
        db.exec(QStringLiteral("insert into xt_billconfig (billconfigid, billtype, billmark, codetype, startno) "
                               "values (42, ?, 'XL', ?, '0001')"),
                {QStringLiteral("序列号单"), QStringLiteral("年月日")});
}

namespace {

using vendrel::server::tables::ReferenceRegistrar;

// aa_getoutsn2(record): the second numbers that went out with a serial record (those an
// outbound serial bill chose for it), joined by "," in the order they came in; empty
// when none did. A record may leave with some of its second numbers or none, so that
// its own list (sn2) does not tell what went out.
const char *const kSqliteOutSeconds =
    "select coalesce((select group_concat(sn2, ',') from (select sn2 from st_goodssn2detail where "
    "outgoodssn1detailid = ?1 and billstate = 1 order by goodssn2detailid)), '')";
const vendrel::db::SqliteQueryFunction sqliteOutSeconds("aa_getoutsn2", 1, kSqliteOutSeconds);

const ReferenceRegistrar serialReferences({
    {.table = "aa_goods", .by = "st_goodssn1detail", .column = "goodsid", .use = "序列号"},
});

} // namespace

// The second numbers a record took out, read by 序列号查询 (aa_getoutsn2 above; SQLite
// gets it on every connection).
VENDREL_SCHEMA_STEP(acc_1375_serial_out_seconds, AccountSet, "1375-serial-out-seconds")
{
    db.exec(QStringLiteral("create index st_goodssn2detail_out on st_goodssn2detail (outgoodssn1detailid)"));
    if (!db.dialect().isPostgres())
        return;
    db.exec(QStringLiteral("create or replace function aa_getoutsn2(id bigint) returns text language sql stable as "
                           "$f$ select coalesce(string_agg(sn2, ',' order by goodssn2detailid), '') from "
                           "st_goodssn2detail where outgoodssn1detailid = $1 and billstate = 1 $f$"));
}
