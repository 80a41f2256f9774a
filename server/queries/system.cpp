// Numbered queries of the system area: settings row, operation log, tool bar, grid
// layouts and column choices, bill-number rules, waybill print history.
#include "catalogue.h"

namespace {

using vendrel::server::queries::Registrar;

// The settings row: every visible setting and the member-portal login's name.
// Storage folders stay on the server; the portal password is answered only as a
// mask ("******" when one is stored, else empty) under its own column name.
const QString kSettings = QStringLiteral(
    "a.*, a.memberuser, "
    "case when a.memberpwd is null or a.memberpwd = '' then '' else '******' end as memberpwd");

const Registrar reg({
    {.number = 47,
     .select = "a.*, o.name as by_op",
     .from = "xt_oplog a left join aa_staff o on o.staffid = a.opid",
     .aliases = {{"a", "xt_oplog"}},
     .orderBy = "a.opdate, a.oplogid",
     .columns = {"billid", "logflag", "opdate", "opcontent", "by_op"}},
    {.number = 107,
     .select = kSettings,
     .from = "xt_accountset a",
     .aliases = {{"a", "xt_accountset"}},
     .orderBy = "a.accountsetid",
     .paged = false,
     .columns = {"printview", "salerate", "purchaserate", "sysidlemin", "repairtimelimit", "installtimelimit",
                 "repairremark", "installremark", "saleremark", "hidezerostock", "showbarcode", "defaultprint",
                 "installrefersale", "selectstore", "autorefreshdata", "irneedvisit", "saleshop", "showprompt",
                 "royaltydisplay", "notnullsn", "initializationdate", "twocost", "promotionplan",
                 "allowenddateedit", "hidenegativestock", "memberuser", "memberpwd"}},
    {.number = 109,
     .select = "a.toolsbarid, a.opid, a.btnno, a.imageno, a.menuitem, a.btnflag",
     .from = "xt_toolsbar a",
     .aliases = {{"a", "xt_toolsbar"}},
     .orderBy = "a.btnno, a.toolsbarid",
     .paged = false,
     .columns = {"btnno", "imageno", "menuitem", "btnflag"}},
    {.number = 132,
     .select = "a.*",
     .from = "xt_billconfig a",
     .aliases = {{"a", "xt_billconfig"}},
     .orderBy = "a.billconfigid",
     .paged = false,
     .columns = {"billconfigid", "billtype", "billmark", "codetype", "separator", "startno", "example",
                 "departmentlimit", "supplycode"}},
    {.number = 133,
     .select = kSettings,
     .from = "xt_accountset a",
     .aliases = {{"a", "xt_accountset"}},
     .orderBy = "a.accountsetid",
     .paged = false,
     .columns = {"memberuser", "memberpwd", "repairorderahead", "installorderahead", "ppahead", "ssahead",
                 "chargeahead", "providerahead", "repairahead"}},
    {.number = 142,
     .select = "a.*",
     .from = "xt_grid a",
     .aliases = {{"a", "xt_grid"}},
     .orderBy = "a.formid, a.gridid",
     .paged = false,
     .columns = {"gridid", "formid", "formname", "name", "fixedcols"}},
    {.number = 145,
     .select = "a.fieldenname, a.userdefname, a.fielduserwidth, b.fixedcols",
     .from = "xt_griddetail a join xt_grid b on b.gridid = a.gridid join xt_griduser c on c.gridid = b.gridid",
     .aliases = {{"a", "xt_griddetail"}, {"b", "xt_grid"}, {"c", "xt_griduser"}},
     .orderBy = "a.orderno, a.griddetailid",
     .paged = false,
     .columns = {"fieldenname", "userdefname", "fielduserwidth", "fixedcols"}},
    // Shown columns only: a hidden column is stored with its flag as the client sent it.
    {.number = 147,
     .select = "a.indexid, a.length, a.formname, a.gridname, a.opid",
     .from = "aa_colconfig a",
     .where = "a.hideflag = 0",
     .aliases = {{"a", "aa_colconfig"}},
     .orderBy = "a.indexid",
     .paged = false,
     .columns = {"indexid", "length"}},
    {.number = 187,
     .select = "a.*, o.name as by_op",
     .from = "aa_expressprint a left join aa_staff o on o.staffid = a.opid",
     .aliases = {{"a", "aa_expressprint"}},
     .orderBy = "a.expressprintid",
     .columns = {"expressprintid", "backid", "reportno", "opdate", "by_op"}},
});

} // namespace
