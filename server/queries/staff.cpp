// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the staff editor and the technician picker: a member's rights
// groups (131) and price kinds (152), and the technicians in service with their open
// work orders (80), whose visibility the server decides.
#include "catalogue.h"

#include "server/procs/staff_prices.h"

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;
using vendrel::server::queries::ScopeKind;

// Open work orders (state 0) of one kind (0 installation, 1 repair) on which the
// technician c works.
QString openWorkOrders(int billType)
{
    return QStringLiteral("(select count(*) from aa_workdetail w join aa_worktechnician t on t.workdetailid = "
                          "w.workdetailid where t.technicianid = c.staffid and w.billtype = %1 and w.billstate = 0)")
        .arg(billType);
}

// The memberships of the staff rows a (a condition on the staff, " a.staffid=N"),
// first column the membership's key. Memberships are the administrators' to write;
// an operator who is none sees only his own.
Entry memberships()
{
    Entry e;
    e.number = 131;
    e.select = QStringLiteral("m.staffauthorityid, m.staffid, m.authorityid, g.name as by_authority");
    e.from = QStringLiteral("aa_staff a join aa_staffauthority m on m.staffid = a.staffid "
                            "join xt_authority g on g.authorityid = m.authorityid");
    e.operatorWhere = QStringLiteral("a.staffid = {op} or exists (select 1 from aa_staffauthority x join xt_authority y "
                                     "on y.authorityid = x.authorityid where x.staffid = {op} and y.sysflag = 1)");
    e.aliases = {{QStringLiteral("a"), QStringLiteral("aa_staff")}};
    e.orderBy = QStringLiteral("m.staffauthorityid");
    e.paged = false;
    e.columns = {QStringLiteral("staffauthorityid"), QStringLiteral("authorityid"), QStringLiteral("by_authority")};
    return e;
}

Entry priceKinds()
{
    Entry e;
    e.number = 152;
    e.select = QStringLiteral("a.*, ") + vendrel::server::staff::priceKindNameSql(QStringLiteral("a.pricetype")) +
               QStringLiteral(" as by_price");
    e.from = QStringLiteral("aa_staffprice a");
    e.aliases = {{QStringLiteral("a"), QStringLiteral("aa_staffprice")}};
    e.orderBy = QStringLiteral("a.staffpriceid");
    e.paged = false;
    e.columns = {QStringLiteral("staffpriceid"), QStringLiteral("staffid"), QStringLiteral("pricetype"),
                 QStringLiteral("by_price")};
    return e;
}

// The technician picker: staff c with their department d and their open installation
// and repair work orders. An operator who sees only his own business (2700202) sees
// himself, one bound to departments the technicians of those departments,
// administrators all.
Entry technicians()
{
    Entry e;
    e.number = 80;
    e.select = QStringLiteral("c.staffid, c.tablecode, c.name, c.namecode, c.departmentid, c.useflag, c.technician, "
                              "d.name as by_department, ") +
               openWorkOrders(0) + QStringLiteral(" as by_iscount, ") + openWorkOrders(1) +
               QStringLiteral(" as by_rpcount");
    e.from = QStringLiteral("aa_staff c left join aa_department d on d.departmentid = c.departmentid");
    e.scopes = {{ScopeKind::OwnBusiness, QStringLiteral("c.staffid = {op}")},
                {ScopeKind::Departments, QStringLiteral("exists (select 1 from aa_staffdepartment sd where "
                                                        "sd.departmentid = c.departmentid and sd.staffid = {op})")}};
    e.aliases = {{QStringLiteral("c"), QStringLiteral("aa_staff")}, {QStringLiteral("d"), QStringLiteral("aa_department")}};
    e.orderBy = QStringLiteral("c.tablecode, c.staffid");
    e.paged = false;
    e.columns = {QStringLiteral("staffid"), QStringLiteral("tablecode"), QStringLiteral("name"),
                 QStringLiteral("by_iscount"), QStringLiteral("by_rpcount")};
    return e;
}

const Registrar reg({memberships(), priceKinds(), technicians()});

} // namespace
