// SPDX-License-Identifier: GPL-3.0-or-later
// Lookup tables and settlement settings of an account set: settlement items, accounts
// and methods, technician grades, the brands' settlement period, the departments' head,
// bill mark and remark, and the twenty-two small lists of the lookup window (units,
// colours, grades, storage places, stock-in and stock-out types, freight modes, areas,
// appearances, accessories, service progress, cancel reasons, invoice kinds, visit
// forms, call kinds, job kinds, call results, commission roles, import templates,
// producing areas, priorities and sources). Who writes them through the generic
// methods, and which rows of other tables keep them from being deleted, stands at the
// end of the file.
#include "common/text.h"
#include "server/core/gatecache.h"
#include "server/core/openitems.h"
#include "server/core/procedures.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

#include <QStringList>
#include <tuple>

using vendrel::db::Connection;

namespace {

// A lookup list: key, name and its pinyin initials.
QString lookupTable(const QString &table, const QString &key, int nameLength = 50)
{
    return QStringLiteral("create table if not exists %1 (%2 {id}, name varchar(%3) not null, namecode varchar(%3))")
        .arg(table, key)
        .arg(nameLength);
}

} // namespace

// Settlement items (typeflag 0 income 收, 1 expense 支), accounts (typeflag 0 cash, 1
// bank, 2 other; amount is the balance the cash bills keep), methods (with their
// default account, none = NULL) and technician grades with their two commission
// ratios (installation, repair), 1 unless set.
VENDREL_SCHEMA_STEP(acc_0610_settlement, AccountSet, "0610-lookups-settlement")
{
    vendrel::server::execTypedSql(db, {
        "create table aa_chargeitem (chargeitemid {id}, name varchar(50) not null, namecode varchar(50), "
        "typeflag integer not null default 0)",
        "create table aa_chargeaccount (chargeaccountid {id}, name varchar(50) not null, namecode varchar(50), "
        "typeflag integer not null default 0, useflag integer not null default 0, amount {money} not null default 0)",
        "create table if not exists aa_chargetype (chargetypeid {id}, name varchar(50) not null, namecode varchar(50), "
        "chargeaccountid integer)",
        "create table aa_dispatchgrade (dispatchgradeid {id}, name varchar(50) not null, namecode varchar(50), "
        "dispatchrate {qty} not null default 1, dispatchrate2 {qty} not null default 1)",
    });
}

// A brand's settlement period of in-warranty repairs in days; a department's head, its
// mark in bill codes (the numbering service puts it after the rule's mark) and remark.
VENDREL_SCHEMA_STEP(acc_0611_brands_departments, AccountSet, "0611-lookups-brands-departments")
{
    vendrel::server::execTypedSql(db, {
        "alter table aa_brand add column chargetimes integer not null default 0",
        "alter table aa_department add column controller varchar(50)",
        "alter table aa_department add column billmark varchar(8)",
    });
}

// The running numbers count per code a rule writes: per rule, date part and the
// department mark that follows the rule's mark (empty for a rule that does not count
// per department, and for a department without a mark). They counted per department,
// so that departments without a mark, or with the same one, drew the same codes, and
// a rule turned to count per department began its codes of the day again. Counters
// that now count the same codes keep the one furthest on.
VENDREL_SCHEMA_STEP(acc_0614_department_numbers, AccountSet, "0614-lookups-department-numbers")
{
    vendrel::server::execTypedSql(db, {
        "alter table xt_billno add column mark varchar(20) not null default ''",
        "drop index xt_billno_key",
        "update xt_billno set mark = coalesce((select trim(d.billmark) from aa_department d "
        "where d.departmentid = xt_billno.departmentid), '') where departmentid <> 0",
        "delete from xt_billno where exists (select 1 from xt_billno o where o.billconfigid = xt_billno.billconfigid "
        "and o.datepart = xt_billno.datepart and o.mark = xt_billno.mark and (o.lastno > xt_billno.lastno "
        "or (o.lastno = xt_billno.lastno and o.billnoid < xt_billno.billnoid)))",
        "update xt_billno set departmentid = 0",
        "create unique index xt_billno_key on xt_billno (billconfigid, datepart, mark)",
    });
}

// The goods units become the lookup list aa_unit (key unitid, names up to 50
// characters, pinyin initials), and the goods name their unit by unitid. Rows keep
// their keys, so every goods record keeps its unit.
VENDREL_SCHEMA_STEP(acc_0612_units, AccountSet, "0612-lookups-units")
{
    vendrel::server::execTypedSql(db, {
        "create table aa_unit (unitid {id}, name varchar(50) not null, namecode varchar(50), "
        "useflag integer not null default 0)",
        "insert into aa_unit (unitid, name, useflag) select goodsunitid, name, useflag from aa_goodsunit",
        "drop table aa_goodsunit",
        "alter table aa_goods rename column goodsunitid to unitid",
    });
    // New units continue after the copied keys.
    if (db.dialect().isPostgres())
        db.scalar(QStringLiteral("select setval(pg_get_serial_sequence('aa_unit', 'unitid'), "
                                 "coalesce((select max(unitid) from aa_unit), 0) + 1, false)"));
}

// A database made before these steps may hold aa_area, aa_source, aa_traffic, aa_invoice
// and aa_chargetype in these same columns already (the customers' step made them then):
// they are kept as they are.
// The other lists of the lookup window. aa_inouttype holds the stock-in (typeflag 0)
// and stock-out (1) types; service progress steps and commission roles have system
// rows (sysflag 1), seeded by the areas that rely on them.
VENDREL_SCHEMA_STEP(acc_0613_lists, AccountSet, "0613-lookups-lists")
{
    const QList<QPair<QString, QString>> lists = {
        {"aa_color", "colorid"},         {"aa_grade", "gradeid"},         {"aa_inouttype", "inouttypeid"},
        {"aa_traffic", "trafficid"},     {"aa_area", "areaid"},           {"aa_face", "faceid"},
        {"aa_affix", "affixid"},         {"aa_serviceplan", "serviceplanid"}, {"aa_cancel", "cancelid"},
        {"aa_invoice", "invoiceid"},     {"aa_visittype", "visittypeid"}, {"aa_teltype", "teltypeid"},
        {"aa_jobtype", "jobtypeid"},     {"aa_telresult", "telresultid"}, {"aa_roletype", "roletypeid"},
        {"aa_inputcase", "inputcaseid"}, {"aa_priority", "priorityid"},   {"aa_source", "sourceid"}};
    QStringList ddl;
    for (const auto &[table, key] : lists)
        ddl << lookupTable(table, key);
    ddl << lookupTable(QStringLiteral("aa_producingarea"), QStringLiteral("producingareaid"), 100)
        << QStringLiteral("alter table aa_inouttype add column typeflag integer not null default 0")
        << QStringLiteral("alter table aa_serviceplan add column sysflag integer not null default 0")
        << QStringLiteral("alter table aa_roletype add column sysflag integer not null default 0")
        << QStringLiteral("alter table aa_storearea add column namecode varchar(50)");
    vendrel::server::execTypedSql(db, ddl);
}

// The commission roles a new commission line of an order takes: 1 业务员 (sales and
// engineering orders) and 2 技术员 (the others), system rows. A set whose key 1 or 2
// holds another role, or whose role of that name has another key (added when
// commissions were first worked out), keeps its rows as they are.
VENDREL_SCHEMA_STEP(acc_1503_commission_roles, AccountSet, "1503-lookups-commission-roles")
{
    const QList<std::tuple<int, QString, QString>> roles = {{1, QStringLiteral("业务员"), QStringLiteral("YWY")},
                                                            {2, QStringLiteral("技术员"), QStringLiteral("JSY")}};
    bool written = false;
    for (const auto &[id, name, nameCode] : roles) {
        if (db.scalar(QStringLiteral("select count(*) from aa_roletype where roletypeid = ? or name = ?"), {id, name})
                .toLongLong() > 0)
            continue;
        db.exec(QStringLiteral("insert into aa_roletype (roletypeid, name, namecode, sysflag) values (?, ?, ?, 1)"),
                {id, name, nameCode});
        written = true;
    }
    if (!written || !db.dialect().isPostgres())
        return; // SQLite's counter follows the highest key written
    // A key given explicitly leaves the identity's counter where it was.
    const QString seq =
        db.scalar(QStringLiteral("select pg_get_serial_sequence('aa_roletype', 'roletypeid')")).toString();
    db.scalar(QStringLiteral("select setval(?::regclass, greatest((select max(roletypeid) from aa_roletype), "
                             "(select last_value from %1)))")
                  .arg(seq),
              {seq});
}

// Who writes these tables through the generic methods: each list form with the 03 /
// 04 / 05 codes of its rights item (area 01: items 002 settlement items, 003 accounts,
// 004 methods, 015 grades, 016 departments, 018 brands); the twenty-two lists of the
// lookup window with those of item 001, whichever form opens the row editor (the
// lookup window, the storage-place and commission-role pickers), and no other table
// under item 001. Names are unique per table, and names and a department's texts hold
// to their columns in bytes (GBK, a Chinese character two), as the editors count
// them; 全部删除 may empty a table, except the system rows of service progress and
// commission roles, which nobody changes or deletes. An account's balance is the cash
// bills'.
namespace {

using vendrel::server::tables::Reference;
using vendrel::server::tables::ReferenceRegistrar;
using vendrel::server::tables::Registrar;
using vendrel::server::tables::Rule;

// A storage place where goods are kept, changed to a place of another store.
const QString kPlaceInUse = QStringLiteral("仓位【%1】已有商品存放，不能改为其他仓库的仓位！");

// The editors' messages of a text too long for its column, by table and column; the
// names of the lookup window's lists have one message for all.
struct TextCheck {
    const char *table, *column, *tooLong;
};
const TextCheck kTexts[] = {
    {"aa_chargeitem", "name", "项目内容太长，请重新输入！"},
    {"aa_chargeaccount", "name", "账户名称太长，请重新输入！"},
    {"aa_chargetype", "name", "方式内容太长，请重新输入！"},
    {"aa_dispatchgrade", "name", "等级内容太长，请重新输入！"},
    {"aa_brand", "name", "品牌太长，请重新输入！"},
    {"aa_department", "name", "部门内容太长，请重新输入！"},
    {"aa_department", "controller", "主管内容太长，请重新输入！"},
    {"aa_department", "billmark", "部门单据代号太长，请重新输入！"},
    {"aa_department", "remark", "备注内容太长，请重新输入！"},
};
const char *const kLookupNameTooLong = "输入内容太长，请重新输入！";

// After an insert or change: every text the write names that a written row holds in
// more bytes (GBK) than its column has characters is refused with its editor's
// message. PostgreSQL counts characters and SQLite nothing, so a name of 26 Chinese
// characters was stored in a 50-byte list on both backends.
QString textsFit(const vendrel::server::tables::RowWrite &w)
{
    const auto g = vendrel::server::gatecache::forConnection(w.p.db);
    const auto *table = g->catalogue().table(w.rule.table.toLower());
    if (!table)
        return QString();
    for (const QString &name : w.names) {
        const vendrel::gate::Column *c = table->column(name.toLower());
        if (!c || c->size <= 0)
            continue;
        const char *tooLong = nullptr;
        for (const TextCheck &t : kTexts)
            if (w.rule.table.compare(QLatin1String(t.table), Qt::CaseInsensitive) == 0 &&
                name.compare(QLatin1String(t.column), Qt::CaseInsensitive) == 0)
                tooLong = t.tooLong;
        if (!tooLong && name.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0)
            tooLong = kLookupNameTooLong;
        if (!tooLong)
            continue;
        for (const QVariant &k : w.keys)
            if (vendrel::textWidth(
                    w.p.db
                        .scalar(QStringLiteral("select %1 from %2 where %3 = ?").arg(c->name, w.rule.table, w.key), {k})
                        .toString()) > c->size)
                return QString::fromUtf8(tooLong);
    }
    return QString();
}

Rule listRule(const char *table, const char *item)
{
    const QString i = QString::fromLatin1(item);
    return {.table = QString::fromLatin1(table),
            .add = {i + "03"},
            .change = {i + "04"},
            .remove = {i + "05"},
            .unique = {{"name"}},
            .names = {"name"},
            .wholeTableDelete = true,
            .checkAfter = textsFit};
}

Rule lookupRule(const char *table) { return listRule(table, "01001"); }

// A lookup list with system rows: sysflag is the server's.
Rule systemRowsRule(const char *table)
{
    Rule r = lookupRule(table);
    r.systemRows = QStringLiteral("sysflag <> 0");
    r.serverColumns = {QStringLiteral("sysflag")};
    return r;
}

Rule withFlags(Rule r, const QStringList &flags)
{
    r.flags = flags;
    return r;
}

// The stock-in (typeflag 0) and stock-out (1) types: a type keeps the direction it was
// added with, for the stock bills that name it hold one of their own direction.
QString stockTypeAfter(const vendrel::server::tables::RowWrite &w)
{
    if (const QString why = textsFit(w); !why.isEmpty())
        return why;
    for (const QVariant &k : w.keys)
        if (w.p.db.scalar(QStringLiteral("select count(*) from aa_inouttype where inouttypeid = ? and typeflag not in "
                                         "(0, 1)"),
                          {k})
                .toLongLong() > 0)
            throw vendrel::server::tables::WriteRefused(
                QStringLiteral("aa_inouttype: typeflag is 0 (stock-in) or 1 (stock-out)"));
    return QString();
}

Rule stockTypes()
{
    Rule r = lookupRule("aa_inouttype");
    r.fixedColumns = {QStringLiteral("typeflag")};
    r.checkAfter = stockTypeAfter;
    return r;
}

// A storage place belongs to a store on file, or to none (NULL or 0: the lookup
// window's places): a place left naming a store that is not there is offered for it
// by no list and would hand that store's id to the goods' rows. A place where goods of
// a store are kept (aa_partstore) stays a place of that store or of none: moved to
// another store, those goods would be kept at a place of another store.
QString storeAreaAfter(const vendrel::server::tables::RowWrite &w)
{
    if (const QString why = textsFit(w); !why.isEmpty())
        return why;
    if (!w.keys.isEmpty() && vendrel::server::tables::namesAMissingRow(w, "aa_storearea", "storeid", "aa_store"))
        throw vendrel::server::tables::WriteRefused(QStringLiteral("aa_storearea: storeid names no row of aa_store"));
    if (w.op == vendrel::server::tables::Op::Change && !w.keys.isEmpty() &&
        w.names.contains(QStringLiteral("storeid"), Qt::CaseInsensitive)) {
        const vendrel::RowPacket moved = w.p.db.query(
            QStringLiteral("select a.name from aa_storearea a where a.storeareaid in (%1) and coalesce(a.storeid, 0) "
                           "<> 0 and exists (select 1 from aa_partstore r where r.storeareaid = a.storeareaid and "
                           "r.storeid <> a.storeid) order by a.storeareaid")
                .arg(vendrel::server::tables::keyList(w.keys)));
        if (!moved.rows.isEmpty())
            return kPlaceInUse.arg(moved.rows.first().value(0).toString());
    }
    return QString();
}

Rule storeAreas()
{
    // Also written by the store editor's grid of storage places (0100503 / 0100504);
    // places of different stores may share a name.
    Rule r = withFlags(lookupRule("aa_storearea"), {"useflag"});
    r.add << QStringLiteral("0100503") << QStringLiteral("0100504");
    r.change << QStringLiteral("0100503") << QStringLiteral("0100504");
    r.remove << QStringLiteral("0100503") << QStringLiteral("0100504");
    r.unique.clear();
    r.names.clear();
    r.checkAfter = storeAreaAfter;
    return r;
}

Rule accounts()
{
    Rule r = withFlags(listRule("aa_chargeaccount", "01003"), {"useflag"});
    r.serverColumns = {QStringLiteral("amount")};
    // The cash totals of a deleted account (all 0: no cash bill names it) go with it.
    r.follow = [](Connection &db, vendrel::server::tables::Op op, const QVariantList &) {
        if (op == vendrel::server::tables::Op::Delete)
            vendrel::server::openitems::dropCashTotalsOfDeleted(db);
    };
    return r;
}

// A settlement method's default account is one of the accounts (none: NULL or 0):
// the editor offers no other, and the cash bills paid by the method book to it.
QString methodAfter(const vendrel::server::tables::RowWrite &w)
{
    if (const QString why = textsFit(w); !why.isEmpty())
        return why;
    if (!w.names.contains(QStringLiteral("chargeaccountid"), Qt::CaseInsensitive) || w.keys.isEmpty())
        return QString();
    if (vendrel::server::tables::namesAMissingRow(w, "aa_chargetype", "chargeaccountid", "aa_chargeaccount"))
        throw vendrel::server::tables::WriteRefused(
            QStringLiteral("aa_chargetype: chargeaccountid names no row of aa_chargeaccount"));
    return QString();
}

Rule methods()
{
    Rule r = listRule("aa_chargetype", "01004");
    r.checkAfter = methodAfter;
    return r;
}

const Registrar rules({
    listRule("aa_chargeitem", "01002"),
    accounts(),
    methods(),
    listRule("aa_dispatchgrade", "01015"),
    withFlags(listRule("aa_department", "01016"), {"useflag"}),
    withFlags(listRule("aa_brand", "01018"), {"useflag"}),
    withFlags(lookupRule("aa_unit"), {"useflag"}),
    lookupRule("aa_color"),
    lookupRule("aa_grade"),
    storeAreas(),
    stockTypes(),
    lookupRule("aa_traffic"),
    lookupRule("aa_area"),
    lookupRule("aa_face"),
    lookupRule("aa_affix"),
    systemRowsRule("aa_serviceplan"),
    lookupRule("aa_cancel"),
    lookupRule("aa_invoice"),
    lookupRule("aa_visittype"),
    lookupRule("aa_teltype"),
    lookupRule("aa_jobtype"),
    lookupRule("aa_telresult"),
    systemRowsRule("aa_roletype"),
    lookupRule("aa_inputcase"),
    lookupRule("aa_producingarea"),
    lookupRule("aa_priority"),
    lookupRule("aa_source"),
});

// Rows still named elsewhere are not deleted. The areas of the naming tables that come
// later (customers' areas and sources, freight modes, invoice kinds ...) add theirs.
const ReferenceRegistrar references({
    {.table = "aa_chargeaccount", .by = "ac_cash", .column = "chargeaccountid", .use = "收付款单"},
    {.table = "aa_chargeaccount", .by = "aa_chargetype", .column = "chargeaccountid", .use = "结算方式"},
    {.table = "aa_chargetype", .by = "ac_cash", .column = "chargetypeid", .use = "收付款单"},
    {.table = "aa_chargeitem", .by = "ac_cash", .column = "chargeitemid", .use = "收付款单"},
    {.table = "aa_department", .by = "aa_staffdepartment", .column = "departmentid", .use = "员工"},
    {.table = "aa_department", .by = "aa_staff", .column = "departmentid", .use = "员工"},
    {.table = "aa_dispatchgrade", .by = "aa_staff", .column = "dispatchgradeid", .use = "员工"},
    {.table = "aa_brand", .by = "aa_repairtype", .column = "brandid", .use = "机器类别"},
    {.table = "aa_brand", .by = "aa_repairmodal", .column = "brandid", .use = "机器型号"},
    {.table = "aa_brand", .by = "aa_goods", .column = "brandid", .use = "商品"},
    {.table = "aa_unit", .by = "aa_goods", .column = "unitid", .use = "商品"},
    {.table = "aa_color", .by = "aa_goods", .column = "colorid", .use = "商品"},
    {.table = "aa_grade", .by = "aa_goods", .column = "gradeid", .use = "商品"},
    {.table = "aa_storearea", .by = "aa_partstore", .column = "storeareaid", .use = "商品库存"},
});

} // namespace
