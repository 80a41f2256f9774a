// SPDX-License-Identifier: GPL-3.0-or-later
// Tables of system administration: the grid layouts of the list forms (xt_grid, one row
// per layout; xt_griddetail, its columns; xt_griduser, the operators it is given to),
// the order of the operation log, and the widths of the company record.
//
// Layouts with keys below 100 are the system layouts, one per form number, made with
// the database: they are read, never written, deleted or given to operators through
// the generic methods. Every own layout the administrators make gets its own copy of
// its form's system columns, with the user values equal to the standard ones, in the
// transaction of its insert; deleting a layout deletes its columns and assignments.
#include "server/core/procedures.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

#include <QStringList>

using vendrel::db::Connection;
using vendrel::server::tables::Op;

namespace {

// Keys up to this value are system layouts.
constexpr qint64 kSystemLayouts = 99;

// The system layouts: form number (also the layout's key) and window name.
const QList<QPair<int, const char *>> kLayoutForms = {
    {1, "员工目录"},      {2, "客户目录"},  {3, "厂商/商场目录"}, {4, "物流公司"},  {5, "配送调度"},
    {6, "配送审核"},      {7, "配送查询"},  {8, "安装调度"},  {9, "安装结算"},      {10, "安装审核"}, {11, "安装查询"},
    {12, "维修调度"},     {13, "维修质检"}, {14, "维修结算"},     {15, "维修审核"}, {16, "维修查询"},
    {17, "返厂送修处理"}, {18, "总库存"},   {19, "分仓库存"},     {20, "产品目录"}, {21, "我的工单"},
};

// Own layouts made before system layouts existed move above the system keys, with
// their columns and assignments.
void moveOwnLayouts(Connection &db)
{
    qint64 top = std::max(kSystemLayouts,
                          db.scalar(QStringLiteral("select coalesce(max(gridid), 0) from xt_grid")).toLongLong());
    const auto rows =
        db.query(QStringLiteral("select gridid from xt_grid where gridid <= ? order by gridid"), {kSystemLayouts});
    for (const auto &r : rows.rows) {
        const qint64 old = r.value(0).toLongLong(), moved = ++top;
        for (const char *t : {"xt_grid", "xt_griddetail", "xt_griduser"})
            db.exec(QStringLiteral("update %1 set gridid = ? where gridid = ?").arg(QString::fromLatin1(t)),
                    {moved, old});
    }
}

// New keys of xt_grid start above the system layouts on both backends.
void raiseLayoutKeys(Connection &db)
{
    const qint64 top = std::max(kSystemLayouts,
                                db.scalar(QStringLiteral("select coalesce(max(gridid), 0) from xt_grid")).toLongLong());
    if (db.dialect().isPostgres()) {
        db.scalar(QStringLiteral("select setval(pg_get_serial_sequence('xt_grid', 'gridid'), ?)"), {top});
        return;
    }
    if (db.exec(QStringLiteral("update sqlite_sequence set seq = ? where name = 'xt_grid'"), {top}) == 0)
        db.exec(QStringLiteral("insert into sqlite_sequence (name, seq) values ('xt_grid', ?)"), {top});
}

} // namespace

// The column rows take the names the layout window reads (standard caption, width,
// order and visibility beside the user's), a layout is given to an operator once, the
// system layouts exist and own layouts are keyed from 100 on. Rows of older data keep
// their values: what the user had becomes the standard too.
VENDREL_SCHEMA_STEP(acc_0340_grid_layouts, AccountSet, "0340-admin-grid-layouts")
{
    db.exec(QStringLiteral("alter table xt_griddetail rename column fieldcnname to fieldchname"));
    db.exec(QStringLiteral("alter table xt_griddetail rename column orderno to userorder"));
    db.exec(QStringLiteral("alter table xt_griddetail add column fieldwidth integer not null default 80"));
    db.exec(QStringLiteral("alter table xt_griddetail add column defaultorder integer not null default 0"));
    db.exec(QStringLiteral("alter table xt_griddetail add column defaultvisible integer not null default 1"));
    db.exec(QStringLiteral("update xt_griddetail set fieldwidth = fielduserwidth, defaultorder = userorder, "
                           "defaultvisible = isvisible"));
    db.exec(QStringLiteral("update xt_griddetail set userdefname = fieldchname where userdefname is null"));
    db.exec(QStringLiteral("delete from xt_griddetail where not exists (select 1 from xt_grid g where g.gridid = "
                           "xt_griddetail.gridid)"));
    db.exec(QStringLiteral("delete from xt_griduser where not exists (select 1 from xt_grid g where g.gridid = "
                           "xt_griduser.gridid)"));
    db.exec(QStringLiteral("delete from xt_griduser where griduserid not in (select max(griduserid) from xt_griduser "
                           "group by opid, gridid)"));
    db.exec(QStringLiteral("create unique index xt_griduser_key on xt_griduser (opid, gridid)"));

    moveOwnLayouts(db);
    for (const auto &[form, name] : kLayoutForms)
        db.exec(
            QStringLiteral("insert into xt_grid (gridid, formid, formname, name, fixedcols) values (?, ?, ?, ?, 0)"),
            {form, form, QString::fromUtf8(name), QStringLiteral("系统默认")});
    raiseLayoutKeys(db);
}

// The system log pages through the whole operation log in time order.
VENDREL_SCHEMA_STEP(acc_0341_oplog_order, AccountSet, "0341-admin-oplog-order")
{
    db.exec(QStringLiteral("create index xt_oplog_date on xt_oplog (opdate, oplogid)"));
}

// The sales points standard (销售积分) is a real number, as the settings dialog takes it:
// an integer column turned 0.5 into 1 on PostgreSQL.
VENDREL_SCHEMA_STEP(acc_0342_points_standard, AccountSet, "0342-admin-points-standard")
{
    if (!db.dialect().isPostgres())
        return; // SQLite keeps a fraction in any column
    db.exec(vendrel::server::typedSql(
        db, QStringLiteral("alter table xt_accountset alter column saleintegralnorm type {qty}")));
}

// The company record holds a bank account and a tax number of up to 100 bytes, as the
// company dialog accepts them.
VENDREL_SCHEMA_STEP(sys_0340_company_widths, System, "0340-admin-company-widths")
{
    if (!db.dialect().isPostgres())
        return; // SQLite keeps texts of any length
    for (const char *c : {"bank", "bankno", "taxno", "adr", "username"})
        db.exec(
            QStringLiteral("alter table xt_userinfo alter column %1 type varchar(200)").arg(QString::fromLatin1(c)));
    db.exec(QStringLiteral("alter table xt_userinfo alter column zip type varchar(20)"));
}

// Grid layouts through the generic methods, for everyone but holders of the
// restriction 表格布局 (2700602): system layouts are never changed, deleted or given
// to operators; only the user values of a column row are written (and rows of an own
// layout deleted), never inserted by a client; an operator is given a layout once; a
// layout name is used once among the layouts of its form number, blanks after it not
// counting. A layout keeps the
// form number it was made for (its columns are that form's), and an assignment the
// layout it gives: a change names another operator only.
namespace {

using vendrel::server::tables::Registrar;

const QStringList kLayoutWriters = {QStringLiteral("!2700602")};

// A new own layout gets its form's system columns; a delete takes the layouts'
// columns and assignments with it.
void followLayouts(Connection &db, Op op, const QVariantList &keys)
{
    if (op == Op::Delete) {
        for (const char *t : {"xt_griddetail", "xt_griduser"})
            db.exec(
                QStringLiteral("delete from %1 where not exists (select 1 from xt_grid g where g.gridid = %1.gridid)")
                    .arg(QString::fromLatin1(t)));
        return;
    }
    if (op != Op::Add)
        return;
    for (const QVariant &id : keys)
        db.exec(
            QStringLiteral("insert into xt_griddetail (gridid, fieldenname, fieldchname, fieldwidth, defaultorder, "
                           "defaultvisible, userdefname, fielduserwidth, userorder, isvisible) "
                           "select ?, d.fieldenname, d.fieldchname, d.fieldwidth, d.defaultorder, d.defaultvisible, "
                           "d.fieldchname, d.fieldwidth, d.defaultorder, d.defaultvisible from xt_griddetail d "
                           "join xt_grid s on s.gridid = d.gridid join xt_grid n on n.formid = s.formid "
                           "where n.gridid = ? and s.gridid <= ? order by d.defaultorder, d.griddetailid"),
            {id, id, kSystemLayouts});
}

QString layoutExists(const QString &table, Connection &db)
{
    const qint64 n = db.scalar(QStringLiteral("select count(*) from %1 r where not exists (select 1 from xt_grid g "
                                              "where g.gridid = r.gridid)")
                                   .arg(table))
                         .toLongLong();
    return n > 0 ? QStringLiteral("表格布局不存在！") : QString();
}

// After an insert or change of a layout: its name within 50 bytes and its remark within
// 100, as the header dialog counts them.
QString layoutAfter(const vendrel::server::tables::RowWrite &w)
{
    static const vendrel::server::tables::TextLimit limits[] = {{"name", 50, "布局名称太长，请重新输入！"},
                                                                {"remark", 100, "备注内容太长，请重新输入！"}};
    return vendrel::server::tables::overTextLimit(w, limits);
}

// After an insert or change of assignments: each names a staff member on file. A layout
// given to a member deleted while the dialog's list was open, or to a key that names
// nobody, would wait for whoever is next given that key.
QString assignmentAfter(const vendrel::server::tables::RowWrite &w)
{
    if (w.keys.isEmpty() || !w.names.contains(QStringLiteral("opid"), Qt::CaseInsensitive))
        return QString();
    constexpr int kChunk = 500;
    for (qsizetype at = 0; at < w.keys.size(); at += kChunk) {
        const QVariantList part = w.keys.mid(at, kChunk);
        const qint64 nobody =
            w.p.db
                .scalar(QStringLiteral("select count(*) from xt_griduser u where u.griduserid in (%1) and not exists "
                                       "(select 1 from aa_staff s where s.staffid = u.opid)")
                            .arg(QStringLiteral("?,").repeated(part.size()).chopped(1)),
                        part)
                .toLongLong();
        if (nobody > 0)
            return QStringLiteral("操作员不存在，请重新选择！");
    }
    return QString();
}

QString columnsHaveLayout(Connection &db) { return layoutExists(QStringLiteral("xt_griddetail"), db); }
QString operatorsHaveLayout(Connection &db) { return layoutExists(QStringLiteral("xt_griduser"), db); }

const Registrar layoutRules({
    {.table = "xt_grid",
     .add = kLayoutWriters,
     .change = kLayoutWriters,
     .remove = kLayoutWriters,
     .systemRows = "gridid <= 99",
     .fixedColumns = {"formid"},
     .unique = {{"formid", "name"}}, // a name once among the layouts of a form number
     .setNames = {"name"},           // "我的 " is the layout "我的"
     .follow = followLayouts,
     .keyFloor = kSystemLayouts,
     .checkAfter = layoutAfter,
     .required = {{.column = "name", .caption = "布局名称"}}},
    {.table = "xt_griddetail",
     .change = kLayoutWriters,
     .remove = kLayoutWriters,
     .systemRows = "gridid <= 99",
     .writable = {"userorder", "userdefname", "fielduserwidth", "isvisible"},
     .flags = {"isvisible", "defaultvisible"},
     .invariant = columnsHaveLayout},
    {.table = "xt_griduser",
     .add = kLayoutWriters,
     .change = kLayoutWriters,
     .remove = kLayoutWriters,
     .systemRows = "gridid <= 99",
     .fixedColumns = {"gridid"},
     .unique = {{"opid", "gridid"}},
     .invariant = operatorsHaveLayout,
     .checkAfter = assignmentAfter},
});

} // namespace
