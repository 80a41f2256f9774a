// Numbered queries of the basic records: work types, staff with their departments
// and stores, and the classification trees (the goods and their stock: goods.cpp;
// customer devices: customers.cpp).
#include "catalogue.h"

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;

// A classification tree: every node; mode 1 adds the pickers' display text
// code【path code】name.
Entry tree(int number, const char *table, const char *key)
{
    Entry e;
    e.number = number;
    e.select = QStringLiteral("a.*");
    e.from = QString::fromLatin1(table) + QStringLiteral(" a");
    e.aliases = {{QStringLiteral("a"), QString::fromLatin1(table)}};
    e.orderBy = QStringLiteral("a.levelcode, a.") + QString::fromLatin1(key);
    e.paged = false;
    e.mode1Select = QStringLiteral("coalesce(a.tablecode, '') || '【' || coalesce(a.levelcode, '') || '】' || "
                                   "coalesce(a.name, '') as alias_type");
    e.columns = {QString::fromLatin1(key), QStringLiteral("parentid"), QStringLiteral("name"),
                 QStringLiteral("levelcode"), QStringLiteral("tablecode")};
    return e;
}

// The staff with their department's name (b).
Entry staff(int number)
{
    Entry e;
    e.number = number;
    e.select = QStringLiteral("a.*, b.name as by_department");
    e.from = QStringLiteral("aa_staff a left join aa_department b on b.departmentid = a.departmentid");
    e.aliases = {{QStringLiteral("a"), QStringLiteral("aa_staff")},
                 {QStringLiteral("b"), QStringLiteral("aa_department")}};
    e.sortKey = QStringLiteral("a.staffid");
    e.columns = {"staffid",  "name",     "tablecode", "departmentid", "by_department",
                 "lowdisc1", "lowdisc2", "useflag",   "technician",   "qc"};
    e.masked = {vendrel::server::queries::staffPay()};
    return e;
}

const Registrar reg({
    {.number = 20,
     .select = "a.*",
     .from = "aa_worktype a",
     .aliases = {{"a", "aa_worktype"}},
     .orderBy = "a.worktypeid",
     .columns = {"worktypeid", "name", "namecode", "dispatchamount", "useflag"}},
    // Staff: every column but the passwords (the deny list keeps them out of a.*); base
    // pay and allowance only to those who may browse the staff directory. The pickers,
    // the staff boxes of the forms and the login read every member.
    staff(35),
    // The staff directory: the members of 35 that the operator may see (bound to
    // departments, those of his departments).
    [] {
        Entry e = staff(1035);
        e.scopes = {{vendrel::server::queries::ScopeKind::Departments,
                     "exists (select 1 from aa_staffdepartment s where s.departmentid = a.departmentid "
                     "and s.staffid = {op})"}};
        return e;
    }(),
    // A member's stores; the staff editor shows a store's kind (良品/废品) and owner
    // (公司库/员工库).
    {.number = 146,
     .select = "a.*, b.name as by_store, b.typeflag, case when b.typeflag = 0 then '良品' else '废品' end as "
               "by_storetype, case when b.companyflag = 0 then '公司库' else '员工库' end as by_companyflag",
     .from = "aa_staffstore a join aa_store b on b.storeid = a.storeid",
     .aliases = {{"a", "aa_staffstore"}, {"b", "aa_store"}},
     .orderBy = "a.staffstoreid",
     .paged = false,
     .columns = {"staffstoreid", "staffid", "storeid", "by_store", "by_storetype", "by_companyflag"}},
    {.number = 153,
     .select = "a.*, b.name as by_department",
     .from = "aa_staffdepartment a join aa_department b on b.departmentid = a.departmentid",
     .aliases = {{"a", "aa_staffdepartment"}, {"b", "aa_department"}},
     .orderBy = "a.staffdepartmentid",
     .paged = false,
     .columns = {"staffdepartmentid", "staffid", "departmentid", "by_department"}},
    tree(26, "aa_customertype", "customertypeid"),
    tree(27, "aa_providertype", "providertypeid"),
    tree(28, "aa_goodstype", "goodstypeid"),
    tree(29, "aa_servicetype", "servicetypeid"),
    tree(30, "oa_studytype", "studytypeid"),
    tree(181, "st_assetstype", "assetstypeid"),
});

} // namespace
