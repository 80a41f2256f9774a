// Numbered queries of the basic records: work types, staff with their departments
// and stores, customer devices, and the classification trees (the goods and their
// stock: goods.cpp).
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

const Registrar reg({
    {.number = 20,
     .select = "a.*",
     .from = "aa_worktype a",
     .aliases = {{"a", "aa_worktype"}},
     .orderBy = "a.worktypeid",
     .columns = {"worktypeid", "name"}},
    // Staff: every column but the passwords (the deny list keeps them out of a.*).
    {.number = 35,
     .select = "a.*, b.name as by_department",
     .from = "aa_staff a left join aa_department b on b.departmentid = a.departmentid",
     .aliases = {{"a", "aa_staff"}, {"b", "aa_department"}},
     .orderBy = "a.staffid",
     .columns = {"staffid", "name", "tablecode", "departmentid", "by_department", "lowdisc1", "lowdisc2", "useflag",
                 "technician", "qc"}},
    {.number = 74,
     .select = "a.*, b.name as by_customer, b.tablecode as by_customerno, c.name as by_repairmodal, "
               "d.name as by_brand, e.name as by_repairtype, f.name as by_shop, u.name as by_updateop",
     .from = "aa_devicedetail a left join aa_company b on b.companyid = a.customerid "
             "left join aa_repairmodal c on c.repairmodalid = a.repairmodalid "
             "left join aa_brand d on d.brandid = c.brandid left join aa_repairtype e on e.repairtypeid = c.repairtypeid "
             "left join aa_company f on f.companyid = a.shopid left join aa_staff u on u.staffid = a.updateopid",
     .aliases = {{"a", "aa_devicedetail"}, {"b", "aa_company"}, {"c", "aa_repairmodal"}, {"d", "aa_brand"},
                 {"e", "aa_repairtype"}, {"f", "aa_company"}},
     .orderBy = "a.devicedetailid",
     .columns = {"devicedetailid", "customerid", "linkman", "phone", "adr", "sn1", "sn2", "by_customer",
                 "by_customerno", "by_repairmodal", "by_brand", "by_repairtype", "by_shop", "by_updateop"}},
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
     .columns = {"staffid", "departmentid", "by_department"}},
    tree(26, "aa_customertype", "customertypeid"),
    tree(27, "aa_providertype", "providertypeid"),
    tree(28, "aa_goodstype", "goodstypeid"),
    tree(29, "aa_servicetype", "servicetypeid"),
    tree(30, "oa_studytype", "studytypeid"),
    tree(181, "st_assetstype", "assetstypeid"),
});

} // namespace
