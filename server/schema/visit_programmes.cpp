// SPDX-License-Identifier: GPL-3.0-or-later
// Promotional-visit programmes: a programme (aa_visitprogramme) is a coded, named list
// of steps (aa_visitprogrammedetail), each a number of days with a remark; a
// promotional-visit bill of the staged kind names one. A programme's steps are saved
// with it (AA_MutliTB appends the programme's key to every new step) and go with it.
#include "common/text.h"
#include "server/core/procedures.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

VENDREL_SCHEMA_STEP(acc_1340_visit_programmes, AccountSet, "1340-visit-programmes")
{
    vendrel::server::execTypedSql(
        db, {"create table aa_visitprogramme (visitprogrammeid {id}, billcode varchar(50) not null, "
             "name varchar(100) not null, namecode varchar(100), useflag integer not null default 0)",
             "create table aa_visitprogrammedetail (visitprogrammedetailid {id}, visitprogrammeid integer not null, "
             "reminderdate integer not null default 0, remark varchar(200))",
             "create index aa_visitprogrammedetail_programme on aa_visitprogrammedetail (visitprogrammeid)"});
}

namespace {

using vendrel::server::tables::Op;
using vendrel::server::tables::Registrar;
using vendrel::server::tables::RowWrite;

const QString kNameTooLong = QStringLiteral("名称太长，请重新输入！");
const QString kCodeTooLong = QStringLiteral("编号太长，请重新输入！");
const QString kRemarkTooLong = QStringLiteral("备注太长，请重新输入！");
const QString kDeleteRight = QStringLiteral("0102005");
const QString kNoProgramme = QStringLiteral("促销拜访方案不存在，请刷新后重试！");

QString keyList(const QVariantList &keys)
{
    QStringList out;
    for (const QVariant &k : keys)
        out << QString::number(k.toLongLong());
    return out.isEmpty() ? QStringLiteral("-1") : out.join(QLatin1Char(','));
}

// A programme holds 100 bytes of name and 50 of code (GBK: a Chinese character counts two).
QString programmeLengths(const RowWrite &w)
{
    const vendrel::RowPacket rows =
        w.p.db.query(QStringLiteral("select name, billcode from aa_visitprogramme where visitprogrammeid in (%1)")
                         .arg(keyList(w.keys)));
    for (const auto &r : rows.rows) {
        if (vendrel::textWidth(r.value(0).toString()) > 100)
            return kNameTooLong;
        if (vendrel::textWidth(r.value(1).toString()) > 50)
            return kCodeTooLong;
    }
    return QString();
}

QString stepLengths(const RowWrite &w)
{
    const vendrel::RowPacket rows =
        w.p.db.query(QStringLiteral("select remark from aa_visitprogrammedetail where visitprogrammedetailid in (%1)")
                         .arg(keyList(w.keys)));
    for (const auto &r : rows.rows)
        if (vendrel::textWidth(r.value(0).toString()) > 200)
            return kRemarkTooLong;
    return QString();
}

// The list deletes steps by the delete right; a change of a programme deletes its own
// steps by the change right.
QString stepDeleteRight(const RowWrite &w)
{
    if (w.op == Op::Delete && !vendrel::server::tables::inDetailScope(w.rule) && !w.who.holds(kDeleteRight))
        throw vendrel::server::tables::WriteRefused(
            QStringLiteral("aa_visitprogrammedetail: deleting steps outside a programme's save needs ") + kDeleteRight);
    return QString();
}

// Every step belongs to a programme that exists.
QString stepsHaveTheirProgramme(vendrel::db::Connection &db)
{
    const qint64 orphans =
        db.scalar(QStringLiteral("select count(*) from aa_visitprogrammedetail d where not exists "
                                 "(select 1 from aa_visitprogramme p where p.visitprogrammeid = d.visitprogrammeid)"))
            .toLongLong();
    return orphans > 0 ? kNoProgramme : QString();
}

// A programme's steps go with it.
void dropProgrammeSteps(vendrel::db::Connection &db, Op op, const QVariantList &)
{
    if (op == Op::Delete)
        db.exec(
            QStringLiteral("delete from aa_visitprogrammedetail where not exists (select 1 from aa_visitprogramme p "
                           "where p.visitprogrammeid = aa_visitprogrammedetail.visitprogrammeid)"));
}

// 促销拜访方案 (area 01, item 020): add 0102003, change 0102004, delete 0102005. A
// programme's code is unique, a step's number of days within its programme. Steps are
// added by a new programme's save and a change's, deleted by a change's (the change
// right) and by the list (the delete right: one step, or every step of every programme
// by 全部删除).
const Registrar visitProgrammes({
    {.table = "aa_visitprogramme",
     .add = {"0102003"},
     .change = {"0102004"},
     .remove = {"0102005"},
     .flags = {"useflag"},
     .unique = {{"billcode"}},
     .follow = dropProgrammeSteps,
     .checkAfter = programmeLengths,
     .required = {{.column = "billcode", .caption = "编号"}, {.column = "name", .caption = "名称"}}},
    {.table = "aa_visitprogrammedetail",
     .add = {"0102003", "0102004"},
     .change = {"0102004"},
     .remove = {"0102004", "0102005"},
     .unique = {{"visitprogrammeid", "reminderdate"}},
     .wholeTableDelete = true,
     .invariant = stepsHaveTheirProgramme,
     .checkBefore = stepDeleteRight,
     .checkAfter = stepLengths,
     .required = {{.column = "visitprogrammeid", .caption = "促销拜访方案", .reference = true},
                  {.column = "reminderdate", .caption = "提醒期限"}}},
});

} // namespace
