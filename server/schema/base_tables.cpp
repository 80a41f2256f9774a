// Basic records of an account set: the business settings of the settings row, the
// classification trees, customers and manufacturers, goods and their per-store
// stock, stores, departments, work types, machine models and customer devices.
// Tables are written once in portable SQL; the few types that differ between the
// backends come from the dialect ({id}, {dt}, {money}, {qty}).
#include "server/core/procedures.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

#include <QStringList>

using vendrel::db::Connection;

namespace {

// A classification tree: nodes with their parent (-1 at the top), their own code
// and the path code that every node of a subtree begins with.
QString treeTable(const QString &table, const QString &key)
{
    return QStringLiteral("create table %1 (%2 {id}, name varchar(50) not null, namecode varchar(50), "
                          "tablecode varchar(50), parentid integer not null default -1, levelcode varchar(200), "
                          "useflag integer not null default 0, remark varchar(100))")
        .arg(table, key);
}

} // namespace

// The business settings of the account set's settings row. Integers are flags or
// counts of days unless their name says otherwise; folder settings name a
// subfolder of the server's storage root.
VENDREL_SCHEMA_STEP(acc_0300_settings, AccountSet, "0300-base-settings")
{
    const QStringList ints = {
        "pagecount", "saleintegralnorm", "repairdays", "repairtimelimit", "installtimelimit", "sysidlemin",
        "smsextraction", "printview", "hidezerostock", "showbarcode", "saleoutvalidstock", "saleoutpricelimit",
        "saleshop", "defaultprint", "repeatsaleinvoiceno", "installrefersale", "showtimes", "selectstore",
        "purchaseinout", "saleinout", "updatecustomer", "autorefreshdata", "irneedvisit", "serviceitem",
        "backrepairdispatch", "showprompt", "royaltydisplay", "exdpassbillt", "notnullsn", "twocost",
        "promotionplan", "allowenddateedit", "hidenegativestock", "fixedusedstock", "providerahead", "repairahead",
        "ppahead", "ssahead", "birthdayahead", "chargeahead", "repairorderahead", "installorderahead",
        "promotionalvisit", "warningserviceparts"};
    for (const QString &c : ints)
        db.exec(QStringLiteral("alter table xt_accountset add column %1 integer not null default 0").arg(c));
    for (const char *c : {"purchaserate", "salerate", "pausecoefficient"})
        db.exec(vendrel::server::typedSql(db, QStringLiteral("alter table xt_accountset add column %1 {qty} not null default 0")
                              .arg(QString::fromLatin1(c))));
    for (const char *c : {"saleremark", "installremark", "repairremark"})
        db.exec(QStringLiteral("alter table xt_accountset add column %1 varchar(500)").arg(QString::fromLatin1(c)));
    for (const char *c : {"staffpic", "goodspic", "repairpic", "installpic", "sharedoc", "contractdoc"})
        db.exec(QStringLiteral("alter table xt_accountset add column %1 varchar(100)").arg(QString::fromLatin1(c)));
    db.exec(QStringLiteral("alter table xt_accountset add column memberuser varchar(50)"));
    db.exec(QStringLiteral("alter table xt_accountset add column memberpwd varchar(100)"));
    db.exec(QStringLiteral("alter table xt_accountset add column initializationdate varchar(10)"));
    // A new account set starts with the days its settings dialog falls back to: a time
    // limit of 0 made every new repair and installation overdue on the day it came in.
    db.exec(QStringLiteral("update xt_accountset set pagecount = 30, repairdays = 30, repairtimelimit = 3, "
                           "installtimelimit = 1"));
}

VENDREL_SCHEMA_STEP(acc_0301_trees, AccountSet, "0301-base-trees")
{
    const QList<QPair<QString, QString>> trees = {
        {"aa_customertype", "customertypeid"}, {"aa_providertype", "providertypeid"},
        {"aa_goodstype", "goodstypeid"},       {"aa_servicetype", "servicetypeid"},
        {"oa_studytype", "studytypeid"},       {"st_assetstype", "assetstypeid"}};
    for (const auto &[table, key] : trees) {
        db.exec(vendrel::server::typedSql(db, treeTable(table, key)));
        db.exec(QStringLiteral("create index %1_levelcode on %1 (levelcode)").arg(table));
        db.exec(QStringLiteral("create index %1_parent on %1 (parentid)").arg(table));
    }
}

VENDREL_SCHEMA_STEP(acc_0302_records, AccountSet, "0302-base-records")
{
    vendrel::server::execTypedSql(db, {
        // Customers, manufacturers, shops and logistics companies share one table;
        // the flags say which roles a row plays.
        "create table aa_company (companyid {id}, tablecode varchar(50), name varchar(100) not null, "
        "namecode varchar(50), customertypeid integer, providertypeid integer, customer integer not null default 0, "
        "provider integer not null default 0, shop integer not null default 0, express integer not null default 0, "
        "infoprovider integer not null default 0, linkman varchar(50), phone varchar(50), mobile varchar(50), "
        "fax varchar(50), zip varchar(10), adr varchar(200), e_mail varchar(100), birthday {dt}, "
        "integral {qty} not null default 0, proid integer, cityid integer, areaid integer, opid integer, "
        "createdate {dt}, useflag integer not null default 0, remark varchar(200))",
        "create index aa_company_name on aa_company (name)",
        "create index aa_company_tablecode on aa_company (tablecode)",
        "create index aa_company_phone on aa_company (phone)",
        "create table aa_goodsunit (goodsunitid {id}, name varchar(20) not null, useflag integer not null default 0)",
        "create table aa_goods (goodsid {id}, tablecode varchar(50), name varchar(100) not null, namecode varchar(50), "
        "fullname varchar(200), goodstypeid integer, goodsunitid integer, brandid integer, model varchar(100), "
        "spec varchar(100), barcode varchar(50), goodskind varchar(20), costprice {money} not null default 0, "
        "saleprice {money} not null default 0, wholesaleprice {money} not null default 0, "
        "lowprice {money} not null default 0, minstock {qty} not null default 0, maxstock {qty} not null default 0, "
        "snflag integer not null default 0, useflag integer not null default 0, remark varchar(200))",
        "create index aa_goods_tablecode on aa_goods (tablecode)",
        "create index aa_goods_name on aa_goods (name)",
        "create index aa_goods_type on aa_goods (goodstypeid)",
        "create table aa_store (storeid {id}, tablecode varchar(50), name varchar(50) not null, namecode varchar(50), "
        "typeflag integer not null default 0, useflag integer not null default 0, remark varchar(100))",
        "create table aa_storearea (storeareaid {id}, storeid integer, name varchar(50) not null, "
        "useflag integer not null default 0)",
        "create table aa_partstore (partstoreid {id}, goodsid integer not null, storeid integer not null, "
        "storeareaid integer, stock {qty} not null default 0, minstock {qty} not null default 0, "
        "maxstock {qty} not null default 0, costprice {money} not null default 0)",
        "create unique index aa_partstore_goods on aa_partstore (goodsid, storeid)",
        "create table aa_department (departmentid {id}, tablecode varchar(50), name varchar(50) not null, "
        "namecode varchar(50), useflag integer not null default 0, remark varchar(100))",
        "create table aa_staffdepartment (staffdepartmentid {id}, staffid integer not null, "
        "departmentid integer not null)",
        "create index aa_staffdepartment_staff on aa_staffdepartment (staffid)",
        "create table aa_staffstore (staffstoreid {id}, staffid integer not null, storeid integer not null)",
        "create index aa_staffstore_staff on aa_staffstore (staffid)",
        "create table aa_worktype (worktypeid {id}, name varchar(50) not null, namecode varchar(50), "
        "useflag integer not null default 0, remark varchar(100))",
        "create table aa_brand (brandid {id}, name varchar(50) not null, namecode varchar(50), "
        "useflag integer not null default 0)",
        "create table aa_repairtype (repairtypeid {id}, name varchar(50) not null, namecode varchar(50), "
        "useflag integer not null default 0)",
        "create table aa_repairmodal (repairmodalid {id}, name varchar(100) not null, namecode varchar(50), "
        "brandid integer, repairtypeid integer, goodsid integer, useflag integer not null default 0)",
        "create index aa_repairmodal_name on aa_repairmodal (name)",
        // Customer devices (machine files).
        "create table aa_devicedetail (devicedetailid {id}, customerid integer not null, repairmodalid integer, "
        "shopid integer, sn1 varchar(50), sn2 varchar(50), buydate {dt}, providerenddate {dt}, repairenddate {dt}, "
        "devicestate integer not null default 0, linkman varchar(50), phone varchar(50), adr varchar(200), "
        "invoiceno varchar(50), updateopid integer, updatedate {dt}, useflag integer not null default 0, "
        "remark varchar(200))",
        "create index aa_devicedetail_customer on aa_devicedetail (customerid)",
    });
}

// A class's code is looked up among its tree's codes on every add and change.
VENDREL_SCHEMA_STEP(acc_0303_tree_codes, AccountSet, "0303-base-tree-codes")
{
    for (const char *table :
         {"aa_customertype", "aa_providertype", "aa_goodstype", "aa_servicetype", "oa_studytype", "st_assetstype"})
        db.exec(QStringLiteral("create index %1_tablecode on %1 (tablecode)").arg(QLatin1String(table)));
}

// Who writes the basic records through the generic methods: the catalogue, tree and
// directory forms with the right codes of their items (base data area 01, customers
// and partners area 02, goods area 22, knowledge base area 24), the editors' detail
// grids with the codes of their editor. Units, storage places, departments and brands
// are declared with the lookup tables (lookups_tables.cpp).
namespace {

using vendrel::server::tables::Registrar;
using vendrel::server::tables::RowWrite;
using vendrel::server::tables::Rule;
using vendrel::server::tables::TextLimit;

// A class's name and code hold the node editor's 50 bytes, a Chinese character
// counting two: the database's widths count characters on PostgreSQL and nothing on
// SQLite.
const TextLimit kClassTexts[] = {{"name", 50, "名称太长，请重新输入！"}, {"tablecode", 50, "编号太长，请重新输入！"}};

// A class has a name: none and the empty text are refused in the node editor's words
// (a name of blanks is the operator's).
QString classTextsHold(const RowWrite &w)
{
    if (w.op == vendrel::server::tables::Op::Add || w.names.contains(QStringLiteral("name"), Qt::CaseInsensitive)) {
        if (!w.keys.isEmpty() &&
            w.p.db.scalar(QStringLiteral("select count(*) from %1 where %2 in (%3) and (name is null or name = '')")
                              .arg(w.rule.table, w.key, vendrel::server::tables::keyList(w.keys)))
                    .toLongLong() > 0)
            return QStringLiteral("名称不能为空！");
    }
    return vendrel::server::tables::overTextLimit(w, kClassTexts);
}

// A classification tree: the server keeps the path codes and moves nodes itself. A
// class's code is required and unique within its tree, whatever duplicate test the
// request carries, and "01 " is the code "01" (Rule::codes).
Rule treeRule(const char *table, const char *item)
{
    const QString i = QString::fromLatin1(item);
    return {.table = QString::fromLatin1(table),
            .add = {i + "03"},
            .change = {i + "04"},
            .remove = {i + "05"},
            .serverColumns = {"levelcode", "parentid"},
            .flags = {"useflag"},
            .unique = {{"tablecode"}},
            .codes = {"tablecode"},
            .wholeTableDelete = true,
            .checkAfter = classTextsHold,
            .referencedText = "%1",
            .tree = true, // each reference carries its whole refusal
            .required = {{.column = "tablecode", .caption = "编号"}}};
}

const Registrar baseRules({
    treeRule("aa_customertype", "02001"),
    treeRule("aa_providertype", "02004"),
    treeRule("aa_goodstype", "22001"),
    treeRule("aa_servicetype", "01012"),
    treeRule("oa_studytype", "24019"),
    treeRule("st_assetstype", "22025"),
    // The service catalogues (work types, machine types and models, stores ...):
    // server/schema/catalogues_tables.cpp. The lookup lists, departments and brands:
    // server/schema/lookups_tables.cpp.
    // aa_goods and aa_partstore: server/schema/goods_tables.cpp.
    // The staff editor's departments and stores: server/schema/staff_tables.cpp.
});

} // namespace
