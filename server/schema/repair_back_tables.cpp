// SPDX-License-Identifier: GPL-3.0-or-later
// Ship and receive bills of repair orders (rp_back, one row per bill; rp_backdetail,
// one row per order it carries): shipments to the manufacturer (billtype 0), receipts
// back from him (1), pick-up deliveries to the customers (2) and free-standing records
// typed in the bill editor (3). The bills with orders are made by RP_BackEditBill
// alone (server/procs/service_back.cpp); the generic methods only add a free-standing
// record and change the seven header columns of any bill; no bill is deleted.
#include "common/text.h"
#include "server/core/billregistry.h"
#include "server/core/procedures.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"
#include "server/procs/service_engine.h"

VENDREL_SCHEMA_STEP(acc_0940_repair_back_bills, AccountSet, "0940-repair-back-bills")
{
    vendrel::server::execTypedSql(db, {
        "create table rp_back (backid {id}, billtype integer not null default 0, "
        "billstate integer not null default 0, billcode varchar(50), billdate {dt}, "
        "amount {money} not null default 0, trafficid integer, departmentid integer, salesmanid integer, "
        "opid integer, remark varchar(50))",
        "create unique index rp_back_billcode on rp_back (billcode)",
        "create index rp_back_billdate on rp_back (billdate, backid)",
        "create table rp_backdetail (backdetailid {id}, backid integer not null, repairid integer not null)",
        "create index rp_backdetail_back on rp_backdetail (backid)",
        "create index rp_backdetail_repair on rp_backdetail (repairid)",
    });
}

namespace {

using vendrel::server::tables::Op;
using vendrel::server::tables::ReferenceRegistrar;
using vendrel::server::tables::Registrar;
using vendrel::server::tables::RowWrite;

// A record typed in the editor is a free-standing one (billtype 3) in state 0, made by
// the acting operator (a later change keeps its maker); its date is required (a bill
// without one, or dated by an empty date text, 1900-01-01, is in no day's or month's
// list); the number of any bill is one
// whatever blanks follow it: filed without them, and refused when a bill on file holds
// it with or without them ("FH001 " is "FH001"); its fee is never below 0 and a
// figure a stored amount holds (it is only a note: it owes nobody anything); the
// carrier, department and salesman of any bill are on file, each named by its whole key.
// The salesman each changed row held before the write, for the check after it: one who
// lost the salesman flag since keeps the record editable; one put in his place is asked.
thread_local QHash<qint64, qint64> t_salesmenBefore;

QString salesmenBefore(const RowWrite &w)
{
    t_salesmenBefore.clear();
    if (w.op != Op::Change || !w.names.contains(QStringLiteral("salesmanid"), Qt::CaseInsensitive))
        return QString();
    for (const QVariant &key : w.keys)
        t_salesmenBefore.insert(
            key.toLongLong(),
            w.p.db.scalar(QStringLiteral("select coalesce(salesmanid, 0) from rp_back where backid = ?"), {key})
                .toLongLong());
    return QString();
}

QString freeStandingRecord(const RowWrite &w)
{
    if (w.op == Op::Add)
        for (const QVariant &key : w.keys)
            w.p.db.exec(QStringLiteral("update rp_back set opid = ? where backid = ?"), {w.who.id, key});
    // The bill's date is its day, as its list's 今日业务 reads it.
    if (w.names.contains(QStringLiteral("billdate"), Qt::CaseInsensitive))
        for (const QVariant &key : w.keys)
            vendrel::server::bills::keepDayOf(w.p, QStringLiteral("rp_back"), QStringLiteral("backid"),
                                              key.toLongLong());
    for (const QVariant &key : w.keys) {
        const vendrel::RowPacket r = w.p.db.query(
            QStringLiteral("select billtype, billstate, amount, billcode, remark, coalesce(salesmanid, 0), billdate "
                           "from rp_back where backid = ?"),
            {key}, 1);
        if (r.rows.isEmpty())
            continue;
        const auto &row = r.rows.first();
        if (w.op == Op::Add && (row.value(0).toInt() != 3 || row.value(1).toInt() != 0))
            return QStringLiteral("只能新增收发货记录！");
        // An empty date text stands for 1900-01-01: no day either.
        if ((w.op == Op::Add || w.names.contains(QStringLiteral("billdate"), Qt::CaseInsensitive)) &&
            vendrel::server::bills::noBillDate(row.value(6)))
            return QStringLiteral("收发货日期不能为空！");
        const std::optional<vendrel::Decimal> fee = vendrel::Decimal::fromStored(row.value(2));
        if (!fee)
            return QStringLiteral("收发货费用太大！");
        if (fee->isNegative())
            return QStringLiteral("收发货费用不能小于0！");
        // Numbers and remarks hold 50 bytes of GBK text (a Chinese character counts two).
        if (vendrel::textWidth(row.value(3).toString()) > 50)
            return QStringLiteral("收发货单号太长！");
        if (vendrel::textWidth(row.value(4).toString()) > 50)
            return QStringLiteral("备注太长！");
        std::optional<qint64> before;
        if (w.op != Op::Add) // a change not naming the salesman leaves him as he was
            before = t_salesmenBefore.value(key.toLongLong(), row.value(5).toLongLong());
        if (const QString why = vendrel::server::orders::backBillLookupRefusal(w.p, key.toLongLong(), before);
            !why.isEmpty())
            return why;
    }
    return QString();
}

const Registrar backRules({
    {.table = "rp_back",
     .add = {"2100102"},
     .change = {"2100102"},
     .writable = {"billtype", "billstate", "billdate", "billcode", "amount", "trafficid", "departmentid", "salesmanid",
                  "remark"},
     .fixedColumns = {"billtype", "billstate"},
     .dropped = {"opid"},
     .unique = {{"billcode"}},
     .names = {"billcode"},
     .checkBefore = salesmenBefore,
     .checkAfter = freeStandingRecord,
     .required = {{.column = "billcode", .caption = "收发货单号"},
                  {.column = "billdate", .caption = "收发货日期"},
                  {.column = "billtype", .caption = "单据类型"},
                  {.column = "billstate", .caption = "单据状态"}},
     .wholeKeys = {{.column = "trafficid", .refusal = "该货运方式不存在，请重新选择！"},
                   {.column = "departmentid", .refusal = "该业务部门不存在，请重新选择！"},
                   {.column = "salesmanid", .refusal = "该业务员不存在，请重新选择！"}}},
});

const ReferenceRegistrar backReferences({
    {.table = "aa_traffic", .by = "rp_back", .column = "trafficid", .use = "收发货单"},
    {.table = "aa_department", .by = "rp_back", .column = "departmentid", .use = "收发货单"},
    {.table = "aa_staff", .by = "rp_back", .column = "salesmanid", .use = "收发货单"},
    {.table = "aa_staff", .by = "rp_back", .column = "opid", .use = "收发货单"},
});

} // namespace
