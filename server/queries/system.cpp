// Numbered queries of the system area: settings row, operation log, rights groups,
// tool bar, grid layouts and column choices, bill-number rules, waybill print history.
#include "catalogue.h"

#include "server/gate/gate.h"

#include <QDateTime>

namespace {

using vendrel::FieldDesc;
using vendrel::FieldType;
using vendrel::RowPacket;
using vendrel::server::queries::Registrar;

// The server's date of the request (the query procedure sets its clock), else the
// machine's, in by_today of every row, and its moment to the second in by_now.
void addToday(vendrel::db::Connection &, RowPacket &rows)
{
    const QDateTime set = vendrel::gate::ScopedNow::current();
    const QDateTime exact = set.isValid() ? set : QDateTime::currentDateTime();
    const QDateTime now = exact.addMSecs(-exact.time().msec());
    rows.fields.push_back(FieldDesc{QStringLiteral("by_today"), FieldType::Date});
    rows.fields.push_back(FieldDesc{QStringLiteral("by_now"), FieldType::DateTime});
    for (auto &r : rows.rows) {
        r.push_back(now.date());
        r.push_back(now);
    }
}

// The settings row: every visible setting and the member-portal login's name. The
// storage folders (plain folder names under the server's storage root) are answered
// to administrators only; the portal password only as a mask ("******" when one is
// stored, else empty) under its own column name.
const QString kSettings = QStringLiteral(
    "a.*, a.memberuser, "
    "case when a.memberpwd is null or a.memberpwd = '' then '' else '******' end as memberpwd");

// The records whose operation log a list form opens, by log kind: the entry's billid is
// the key of a row of the table.
struct LoggedRecords {
    int kind;
    const char *table;
    const char *key;
};
const LoggedRecords kLoggedRecords[] = {
    {1, "pp_order", "orderid"},
    {2, "pp_purchase", "purchaseid"},
    {3, "ss_order", "orderid"},
    {4, "ss_sale", "saleid"},
    {5, "ac_cash", "cashid"},
    {6, "ex_express", "expressid"},
    {7, "ss_checkaccount", "checkaccountid"},
    {8, "st_inout", "inoutid"},
    {9, "st_allot", "allotid"},
    {10, "is_install", "installid"},
    {11, "rp_repair", "repairid"},
    {12, "st_bal", "balid"},
    {13, "st_discombin", "discombinid"},
    {14, "st_disrecondition", "disreconditionid"},
    {16, "st_adjust", "adjustid"},
    {18, "st_shortstock", "shortstockid"},
    {19, "oa_jobdetail", "jobdetailid"},
    {20, "st_draw", "drawid"},
    {24, "ac_rebate", "rebateid"},
    {27, "st_assetsin", "assetsinid"},
    {28, "st_assetsborrow", "assetsborrowid"},
    {29, "ep_engineering", "engineeringid"},
    {30, "sp_promotionplan", "promotionplanid"},
    {31, "oa_draftcontract", "draftcontractid"},
    {32, "st_applyallot", "applyallotid"},
    {33, "st_wastemanage", "wastemanageid"},
};

// A non-administrator reads a record's log lines as far as the record's lists show him
// the record; the lines of no such record (password changes, rights groups, the
// clearing) are the system log's, read by administrators only.
QList<vendrel::server::queries::Owner> loggedRecordOwners()
{
    QList<vendrel::server::queries::Owner> out;
    for (const LoggedRecords &r : kLoggedRecords)
        out.push_back({QStringLiteral("a.logflag = %1").arg(r.kind), QString::fromLatin1(r.table),
                       QString::fromLatin1(r.key), QStringLiteral("billid")});
    return out;
}

const Registrar reg({
    // The operation log; b the operator. Everyone but administrators reads the lines
    // of one record only (the operation-log window of a list form), and only of a
    // record that one of his lists shows him.
    {.number = 47,
     .select = "a.*, b.name as by_op",
     .from = "xt_oplog a left join aa_staff b on b.staffid = a.opid",
     .aliases = {{"a", "xt_oplog"}, {"b", "aa_staff"}},
     .sortKey = "a.opdate, a.oplogid",
     .columns = {"billid", "logflag", "billcode", "opdate", "opcontent", "by_op"},
     .oneRecord = {"billid", "logflag"},
     .owners = loggedRecordOwners()},
    {.number = 107,
     .select = kSettings,
     .from = "xt_accountset a",
     .aliases = {{"a", "xt_accountset"}},
     .orderBy = "a.accountsetid",
     .paged = false,
     .columns = {"printview",          "salerate",     "purchaserate",     "sysidlemin",       "repairtimelimit",
                 "installtimelimit",   "repairremark", "installremark",    "saleremark",       "hidezerostock",
                 "showbarcode",        "defaultprint", "installrefersale", "selectstore",      "autorefreshdata",
                 "irneedvisit",        "saleshop",     "showprompt",       "royaltydisplay",   "notnullsn",
                 "initializationdate", "twocost",      "promotionplan",    "allowenddateedit", "hidenegativestock",
                 "memberuser",         "memberpwd"}},
    {.number = 109,
     .select = "a.toolsbarid, a.opid, a.btnno, a.imageno, a.menuitem, a.btnflag",
     .from = "xt_toolsbar a",
     .aliases = {{"a", "xt_toolsbar"}},
     .orderBy = "a.btnno, a.toolsbarid",
     .paged = false,
     .columns = {"btnno", "imageno", "menuitem", "btnflag"}},
    // Rights groups with the mark column of the group picker; everyone but
    // administrators sees the groups that grant no administrator's role.
    {.number = 129,
     .select = "a.authorityid, a.name, a.namecode, a.sysflag, 0 as selectflag",
     .from = "xt_authority a",
     .aliases = {{"a", "xt_authority"}},
     .orderBy = "a.authorityid",
     .paged = false,
     .columns = {"authorityid", "name", "selectflag"},
     .administratorsLiftDeny = true,
     .nonAdministratorWhere = "a.sysflag = 0"},
    // The right codes of a group: administrators only.
    {.number = 130,
     .select = "a.authorityid, a.tablecode",
     .from = "xt_authoritydetail a",
     .aliases = {{"a", "xt_authoritydetail"}},
     .orderBy = "a.tablecode, a.authoritydetailid",
     .paged = false,
     .columns = {"authorityid", "tablecode"},
     .administratorsLiftDeny = true,
     .nonAdministratorWhere = "1 = 0"},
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
                 "chargeahead", "providerahead", "repairahead"},
     .administratorSelect = "a.staffpic, a.goodspic, a.repairpic, a.installpic, a.sharedoc, a.contractdoc"},
    {.number = 142,
     .select = "a.*",
     .from = "xt_grid a",
     .aliases = {{"a", "xt_grid"}},
     .orderBy = "a.formid, a.gridid",
     .paged = false,
     .columns = {"gridid", "formid", "formname", "name", "fixedcols"}},
    // The column rows of one layout, in the order the list form shows them.
    {.number = 143,
     .select = "a.griddetailid, a.gridid, a.fieldenname, a.fieldchname, a.fieldwidth, a.defaultorder, "
               "a.defaultvisible, a.userorder, a.userdefname, a.fielduserwidth, a.isvisible",
     .from = "xt_griddetail a",
     .aliases = {{"a", "xt_griddetail"}},
     .orderBy = "a.userorder, a.griddetailid",
     .paged = false,
     .columns = {"griddetailid", "gridid", "fieldchname", "userorder", "userdefname", "fielduserwidth", "isvisible"}},
    // The operators a layout is given to.
    {.number = 144,
     .select = "a.griduserid, a.gridid, a.opid, b.name as by_op",
     .from = "xt_griduser a left join aa_staff b on b.staffid = a.opid",
     .aliases = {{"a", "xt_griduser"}, {"b", "aa_staff"}},
     .orderBy = "a.griduserid",
     .paged = false,
     .columns = {"griduserid", "gridid", "opid", "by_op"}},
    // The shown columns of an operator's layout of a form number: of two layouts of
    // one form given to him, the one given last.
    {.number = 145,
     .select = "a.fieldenname, a.userdefname, a.fielduserwidth, b.fixedcols",
     .from = "xt_griddetail a join xt_grid b on b.gridid = a.gridid join xt_griduser c on c.gridid = b.gridid",
     .where = "c.griduserid = (select max(u.griduserid) from xt_griduser u join xt_grid g on g.gridid = u.gridid "
              "where u.opid = c.opid and g.formid = b.formid)",
     .aliases = {{"a", "xt_griddetail"}, {"b", "xt_grid"}, {"c", "xt_griduser"}},
     .orderBy = "a.userorder, a.griddetailid",
     .paged = false,
     .columns = {"fieldenname", "userdefname", "fielduserwidth", "fixedcols"}},
    // Shown columns only: a hidden column is stored with its flag as the client sent it.
    // Each row names its column's field where the save sent the names, and tells how
    // many columns the choice holds, hidden ones too: a choice saved without names fits
    // a grid by position only while the grid has that many columns.
    {.number = 147,
     .select = "a.indexid, a.length, a.formname, a.gridname, a.opid, a.fieldname, (select count(*) from aa_colconfig s "
               "where s.opid = a.opid and s.formname = a.formname and s.gridname = a.gridname) as savedcount",
     .from = "aa_colconfig a",
     .where = "a.hideflag = 0",
     .aliases = {{"a", "aa_colconfig"}},
     .orderBy = "a.indexid",
     .paged = false,
     .columns = {"indexid", "length", "fieldname", "savedcount"}},
    // The whole choice, hidden columns too (hideflag not 0), so that a column of the grid
    // that no row names is known to have come to the list after the save.
    {.number = 1147,
     .select = "a.indexid, a.length, a.hideflag, a.formname, a.gridname, a.opid, a.fieldname, (select count(*) from "
               "aa_colconfig s where s.opid = a.opid and s.formname = a.formname and s.gridname = a.gridname) as "
               "savedcount",
     .from = "aa_colconfig a",
     .aliases = {{"a", "aa_colconfig"}},
     .orderBy = "a.indexid, a.colconfigid",
     .paged = false,
     .columns = {"indexid", "length", "hideflag", "fieldname", "savedcount"}},
    {.number = 187,
     .select = "a.*, o.name as by_op",
     .from = "aa_expressprint a left join aa_staff o on o.staffid = a.opid",
     .aliases = {{"a", "aa_expressprint"}},
     .orderBy = "a.expressprintid",
     .columns = {"expressprintid", "backid", "reportno", "opdate", "by_op"},
     // The receivers' and senders' names, addresses and telephones: the history of
     // 发货收货查询 shows them, and 返厂送修处理 makes them.
     .readRights = {"2000102", "2100102"}},
    // The server's date (by_today) and moment (by_now) on the account set's one settings
    // row: the forms that open on the current month take it from here, not from the
    // workstation's clock, and so do the rows that show what the server stamped.
    {.number = 1330,
     .select = "a.accountsetid",
     .from = "xt_accountset a",
     .aliases = {{"a", "xt_accountset"}},
     .orderBy = "a.accountsetid",
     .paged = false,
     .columns = {"by_today", "by_now"},
     .completeRows = addToday},
});

} // namespace
