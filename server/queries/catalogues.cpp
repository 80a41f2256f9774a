// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the service catalogues: brands, installation and repair modes,
// stores, machine types and models, common troubles, service items and installation
// contents. Display columns of a joined row (by_...) are empty, never null, when the
// row names nothing; selectflag is the lists' and choosers' mark, false in every row.
#include "catalogue.h"

namespace {

using vendrel::server::queries::Registrar;
using vendrel::server::queries::storeScope;

const Registrar reg({
    // Brands: every column of aa_brand, so that the brand list reads what its area adds.
    {.number = 4,
     .select = "a.*",
     .from = "aa_brand a",
     .aliases = {{"a", "aa_brand"}},
     .orderBy = "a.brandid",
     .columns = {"brandid", "name", "namecode"}},
    {.number = 17,
     .select = "a.*",
     .from = "aa_installmode a",
     .aliases = {{"a", "aa_installmode"}},
     .orderBy = "a.installmodeid",
     .columns = {"installmodeid", "name", "namecode", "visit", "defaultflag"}},
    {.number = 24,
     .select = "a.*, 0 as selectflag",
     .from = "aa_store a",
     // An operator bound to stores sees only his own; without store rows, every store.
     .scopes = {storeScope(QStringLiteral("a.storeid"))},
     .aliases = {{"a", "aa_store"}},
     .orderBy = "a.storeid",
     .columns = {"storeid", "name", "namecode", "typeflag", "companyflag", "useflag", "remark", "selectflag"}},
    // Every store, for the store catalogue and the pickers and editors that list every
    // store in use (the goods editor's store rows, the staff editor's store picker):
    // holders of the rights of those forms see every store, everyone else only his own
    // as in query 24, which the bills keep.
    {.number = 240,
     .select = "a.*, 0 as selectflag",
     .from = "aa_store a",
     .scopes = {storeScope(QStringLiteral("a.storeid"), {"0100502", "2200202", "0101702"})},
     .aliases = {{"a", "aa_store"}},
     .orderBy = "a.storeid",
     .columns = {"storeid", "name", "namecode", "typeflag", "companyflag", "useflag", "remark", "selectflag"}},
    {.number = 48,
     .select = "a.*, coalesce(c.name, '') as by_brand",
     .from = "aa_repairtype a left join aa_brand c on c.brandid = a.brandid",
     .aliases = {{"a", "aa_repairtype"}, {"c", "aa_brand"}},
     .orderBy = "a.repairtypeid",
     .columns = {"repairtypeid", "name", "namecode", "brandid", "by_brand", "performancepoint", "useflag"}},
    {.number = 49,
     .select = "a.*, coalesce(c.name, '') as by_brand, coalesce(b.name, '') as by_repairtype, "
               "coalesce(b.performancepoint, 0) as by_performancepoint, 0 as selectflag",
     .from = "aa_repairmodal a left join aa_repairtype b on b.repairtypeid = a.repairtypeid "
             "left join aa_brand c on c.brandid = a.brandid",
     .aliases = {{"a", "aa_repairmodal"}, {"b", "aa_repairtype"}, {"c", "aa_brand"}},
     .orderBy = "a.repairmodalid",
     .columns = {"repairmodalid", "name", "namecode", "brandid", "by_brand", "repairtypeid", "by_repairtype",
                 "by_performancepoint", "providerdays", "infoamount", "useflag", "selectflag"}},
    // The model box of the repair forms (narrowed to the models in use of the chosen
    // brand and type): a page at a time, as the box asks, since with neither chosen its
    // condition holds every model in use.
    {.number = 76,
     .select = "a.*, coalesce(c.name, '') as by_brand, coalesce(b.name, '') as by_repairtype, "
               "coalesce(b.performancepoint, 0) as by_performancepoint",
     .from = "aa_repairmodal a left join aa_repairtype b on b.repairtypeid = a.repairtypeid "
             "left join aa_brand c on c.brandid = a.brandid",
     .aliases = {{"a", "aa_repairmodal"}, {"b", "aa_repairtype"}, {"c", "aa_brand"}},
     .orderBy = "a.repairmodalid",
     .columns = {"repairmodalid", "name", "namecode", "brandid", "by_brand", "repairtypeid", "by_repairtype",
                 "by_performancepoint", "useflag"}},
    {.number = 52,
     .select = "a.*, coalesce(b.name, '') as by_repairtype, 0 as selectflag",
     .from = "aa_trouble a left join aa_repairtype b on b.repairtypeid = a.repairtypeid",
     .aliases = {{"a", "aa_trouble"}, {"b", "aa_repairtype"}},
     .orderBy = "a.troubleid",
     .columns = {"troubleid", "tablecode", "name", "namecode", "repairmeasure", "repairtypeid", "by_repairtype",
                 "remark", "selectflag"}},
    {.number = 53,
     .select = "a.*, coalesce(b.name, '') as by_servicetype, 0 as selectflag",
     .from = "aa_service a left join aa_servicetype b on b.servicetypeid = a.servicetypeid",
     .aliases = {{"a", "aa_service"}, {"b", "aa_servicetype"}},
     .orderBy = "a.serviceid",
     .columns = {"serviceid", "tablecode", "name", "namecode", "customeramount", "provideramount", "dispatchamount",
                 "remark", "servicetypeid", "typeflag", "by_servicetype", "useflag", "selectflag"}},
    {.number = 69,
     .select = "a.*",
     .from = "aa_repairmode a",
     .aliases = {{"a", "aa_repairmode"}},
     .orderBy = "a.repairmodeid",
     .columns = {"repairmodeid", "name", "namecode", "visit", "delivery", "qc", "defaultflag"}},
    {.number = 200,
     .select = "a.*, coalesce(b.name, '') as by_repairtype",
     .from = "aa_installcontent a left join aa_repairtype b on b.repairtypeid = a.repairtypeid",
     .aliases = {{"a", "aa_installcontent"}, {"b", "aa_repairtype"}},
     .orderBy = "a.installcontentid",
     .columns = {"installcontentid", "name", "repairtypeid", "by_repairtype"}},
});

} // namespace
