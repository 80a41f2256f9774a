// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of manufacturers and shops: the brands and machine categories of a
// company (167) and its contact persons (199), by the client's condition on
// a.companyid, and the road-subsidy bands with their manufacturer's name (83). The
// directory itself is query 32 (server/queries/customers.cpp); its brand search names
// aa_brandtype and aa_brand in an exists, so that no company is listed twice.
#include "catalogue.h"

namespace {

using vendrel::server::queries::Registrar;

const Registrar reg({
    {.number = 167,
     .select = "a.*, b.name as by_brand, c.name as by_repairtype",
     .from = "aa_brandtype a left join aa_brand b on b.brandid = a.brandid "
             "left join aa_repairtype c on c.repairtypeid = a.repairtypeid",
     .aliases = {{"a", "aa_brandtype"}, {"b", "aa_brand"}, {"c", "aa_repairtype"}},
     .orderBy = "a.brandtypeid",
     .paged = false,
     .columns = {"brandtypeid", "companyid", "brandid", "repairtypeid", "remark", "by_brand", "by_repairtype"}},
    {.number = 199,
     .select = "a.*",
     .from = "aa_provideritemlinkman a",
     .aliases = {{"a", "aa_provideritemlinkman"}},
     .orderBy = "a.provideritemlinkmanid",
     .paged = false,
     .columns = {"provideritemlinkmanid", "companyid", "name", "department", "phone", "remark"}},
    {.number = 83,
     .select = "a.*, b.name as by_provider",
     .from = "aa_roadsubsidy a left join aa_company b on b.companyid = a.providerid",
     .aliases = {{"a", "aa_roadsubsidy"}, {"b", "aa_company"}},
     .orderBy = "a.providerid, a.startroad, a.roadsubsidyid",
     .paged = false,
     .columns = {"roadsubsidyid", "providerid", "startroad", "endroad", "subsidyamount", "dispatchamount",
                 "by_provider"}},
});

} // namespace
