// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the lookup tables and settlement settings: the twenty-two lists
// of the lookup window, settlement items (21), accounts (22) and methods with their
// default account's name (23), departments (25) and technician grades (34). Every
// list answers all its rows in key order; the departments those of an operator bound to
// departments.
#include "catalogue.h"

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;

// A whole small table, every column, in key order.
Entry list(int number, const char *table, const char *key, QStringList columns = {})
{
    const QString t = QString::fromLatin1(table);
    const QString k = QString::fromLatin1(key);
    Entry e;
    e.number = number;
    e.select = QStringLiteral("a.*");
    e.from = t + QStringLiteral(" a");
    e.aliases = {{QStringLiteral("a"), t}};
    e.orderBy = QStringLiteral("a.") + k;
    e.paged = false;
    e.columns = QStringList{k, QStringLiteral("name"), QStringLiteral("namecode")} + columns;
    return e;
}

// The departments: an operator bound to departments (aa_staffdepartment) is offered his
// own, the ones his bills may name; the department catalogue and the staff directory,
// which hand out departments, list every one to those who browse them.
Entry departments()
{
    Entry e = list(25, "aa_department", "departmentid", {"controller", "billmark", "remark"});
    e.scopes = {{vendrel::server::queries::ScopeKind::Departments,
                 QStringLiteral("exists (select 1 from aa_staffdepartment sd where sd.departmentid = a.departmentid "
                                "and sd.staffid = {op})"),
                 {QStringLiteral("0101602"), QStringLiteral("0101702")}}};
    return e;
}

const Registrar reg({
    list(1, "aa_unit", "unitid"),
    list(2, "aa_color", "colorid"),
    list(3, "aa_grade", "gradeid"),
    list(5, "aa_storearea", "storeareaid", {"storeid"}),
    list(6, "aa_inouttype", "inouttypeid", {"typeflag"}),
    list(7, "aa_traffic", "trafficid"),
    list(8, "aa_area", "areaid"),
    list(9, "aa_source", "sourceid"),
    list(10, "aa_face", "faceid"),
    list(11, "aa_affix", "affixid"),
    list(12, "aa_cancel", "cancelid"),
    list(13, "aa_invoice", "invoiceid"),
    list(14, "aa_visittype", "visittypeid"),
    list(15, "aa_teltype", "teltypeid"),
    list(16, "aa_roletype", "roletypeid", {"sysflag"}),
    list(18, "aa_telresult", "telresultid"),
    list(19, "aa_serviceplan", "serviceplanid", {"sysflag"}),
    list(54, "aa_jobtype", "jobtypeid"),
    list(64, "aa_priority", "priorityid"),
    list(158, "aa_inputcase", "inputcaseid"),
    list(160, "aa_producingarea", "producingareaid"),
    list(21, "aa_chargeitem", "chargeitemid", {"typeflag"}),
    list(22, "aa_chargeaccount", "chargeaccountid", {"typeflag", "useflag", "amount"}),
    {.number = 23,
     .select = "a.*, b.name as by_chargeaccount",
     .from = "aa_chargetype a left join aa_chargeaccount b on b.chargeaccountid = a.chargeaccountid",
     .aliases = {{"a", "aa_chargetype"}, {"b", "aa_chargeaccount"}},
     .orderBy = "a.chargetypeid",
     .paged = false,
     .columns = {"chargetypeid", "name", "namecode", "chargeaccountid", "by_chargeaccount"}},
    departments(),
    list(34, "aa_dispatchgrade", "dispatchgradeid", {"dispatchrate", "dispatchrate2"}),
});

} // namespace
