// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the shared pickers and dialogs: the staff list (36) and the
// company list (44) that almost every entry form drops down, and the pictures of a
// repair or installation order (88); stand-ins for the store and storage-place lists.
#include "catalogue.h"

namespace {

using vendrel::server::queries::Registrar;

const Registrar reg({
    // Staff with their department's name; the deny list keeps the passwords out of a.*.
    {.number = 36,
     .select = "a.*, b.name as by_department",
     .from = "aa_staff a left join aa_department b on b.departmentid = a.departmentid",
     .aliases = {{"a", "aa_staff"}, {"b", "aa_department"}},
     .orderBy = "a.tablecode, a.staffid",
     .columns = {"staffid", "tablecode", "name", "namecode", "useflag", "departmentid", "by_department"}},
    // Customers, manufacturers and shops, logistics companies: the role flags say
    // which the host lists (" a.customer=1", " a.provider=1" ...); with the names of
    // the invoice kind (j), settlement method (e), department (g) and salesman (h) that
    // a bill taking the customer proposes.
    {.number = 44,
     .select = "a.*, j.name as by_invoice, e.name as by_chargetype, g.name as by_department, h.name as by_salesman",
     .from = "aa_company a left join aa_invoice j on j.invoiceid = a.invoiceid "
             "left join aa_chargetype e on e.chargetypeid = a.chargetypeid "
             "left join aa_department g on g.departmentid = a.departmentid "
             "left join aa_staff h on h.staffid = a.salesmanid",
     .aliases = {{"a", "aa_company"}, {"j", "aa_invoice"}, {"e", "aa_chargetype"}, {"g", "aa_department"},
                 {"h", "aa_staff"}},
     .orderBy = "a.tablecode, a.companyid",
     .columns = {"companyid", "tablecode", "name", "namecode", "fullname", "linkman", "phone", "mobile", "adr",
                 "customer", "provider", "shop", "express", "useflag", "membercode", "invoiceid", "chargetypeid",
                 "departmentid", "salesmanid", "sprice", "srate2", "by_invoice", "by_chargetype", "by_department",
                 "by_salesman"}},
    // The pictures of one order, by the condition on a.repairid or a.installid.
    {.number = 88,
     .select = "a.picid, a.name, a.repairid, a.installid",
     .from = "aa_pic a",
     .aliases = {{"a", "aa_pic"}},
     .orderBy = "a.picid",
     .paged = false,
     .columns = {"picid", "name", "repairid", "installid"}},
});

} // namespace
