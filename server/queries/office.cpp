// Numbered queries of the office lists: internal notices, notes, the knowledge base,
// shared documents, the SMS queue, vehicles and the saved statements of the
// user-defined statistics.
#include "catalogue.h"

namespace {

using vendrel::server::queries::Registrar;

const Registrar reg({
    // Internal notices: an operator sees the copies addressed to him (flag 1) and the
    // sender copies of what he sent (flag 0), never other operators' notices.
    {.number = 117,
     .select = "a.*, s.name as by_sender, r.name as by_recer",
     .from = "oa_notice a left join aa_staff s on s.staffid = a.senderid left join aa_staff r on r.staffid = a.recerid",
     .operatorWhere = "(a.flag = 1 and a.recerid = {op}) or (a.flag = 0 and a.senderid = {op})",
     .aliases = {{"a", "oa_notice"}},
     .sortKey = "a.senddate desc, a.noticeid desc",
     .columns = {"noticeid", "flag", "state", "senderid", "recerid", "title", "content", "senddate", "recdate",
                 "by_sender", "by_recer"}},
    // Shared documents with the uploader (b), whose name and initials the search names.
    {.number = 128,
     .select = "a.*, b.name as by_op",
     .from = "oa_sharedoc a left join aa_staff b on b.staffid = a.opid",
     .aliases = {{"a", "oa_sharedoc"}, {"b", "aa_staff"}},
     .sortKey = "a.opdate desc, a.sharedocid desc",
     .columns = {"sharedocid", "opid", "opdate", "filename", "filetype", "filesize", "sharename", "shareuser", "remark",
                 "by_op"}},
    // The SMS queue: the channel of a message that went through one (billtype 0 the
    // modem, 1 the web gateway), the state as text (5: the agent is sending it), the
    // last result the agent or the network gave (sendresult), the queuing operator and the
    // customer or staff member whose mobile number it is. 短信查询 shows the received
    // messages and the operator's own outbox (an administrator's: every message).
    {.number = 161,
     .select =
         "a.*, "
         "case when a.billstate = 0 then '' when a.billtype = 1 then '短信网关' else '短信猫' end as by_billtype, "
         "case a.billstate when 0 then '待发送' when 1 then '已发送' when 2 then '发送失败' "
         "when 3 then '已接收' when 4 then '放弃发送' when 5 then '发送中' else '' end as by_billstate, "
         "o.name as by_op, "
         "coalesce((select min(c.name) from aa_company c where c.mobile = a.mobile), "
         "(select min(m.name) from aa_staff m where m.mobile = a.mobile), '') as by_mobilename",
     .from = "oa_sms a left join aa_staff o on o.staffid = a.opid",
     .aliases = {{"a", "oa_sms"}},
     .sortKey = "a.createdate desc, a.smsid desc",
     .columns = {"smsid", "mobile", "content", "billstate", "sendtimes", "opid", "createdate", "senddate", "recdate",
                 "sendresult", "by_billtype", "by_billstate", "by_op", "by_mobilename"},
     .nonAdministratorWhere = "(a.billstate = 3 or a.opid = {op})",
     .readRights = {"2401402"}}, // 短信查询
    // Notes: the operator's own and those others shared (flag not 0, as the notepad
    // labels them 共享), with the author's name; the notepad takes them all at once.
    {.number = 118,
     .select = "a.*, b.name as by_op",
     .from = "oa_note a left join aa_staff b on b.staffid = a.opid",
     .operatorWhere = "(a.opid = {op} or a.flag <> 0)",
     .aliases = {{"a", "oa_note"}, {"b", "aa_staff"}},
     .orderBy = "a.opdate desc, a.noteid desc",
     .paged = false,
     .columns = {"noteid", "opid", "opdate", "title", "content", "flag", "background", "font", "fontsize", "color",
                 "bold", "italic", "underline", "strickout", "by_op"}},
    // Knowledge-base entries: the operator's own and the shared ones (typeflag not 0, as
    // the list labels them 共享), with the category (b, whose levelcode selects a
    // subtree) and the author (c).
    {.number = 123,
     .select = "a.*, b.name as by_studytype, c.name as by_op",
     .from = "oa_study a left join oa_studytype b on b.studytypeid = a.studytypeid "
             "left join aa_staff c on c.staffid = a.opid",
     .operatorWhere = "(a.opid = {op} or a.typeflag <> 0)",
     .aliases = {{"a", "oa_study"}, {"b", "oa_studytype"}, {"c", "aa_staff"}},
     .sortKey = "a.optime desc, a.studyid desc",
     .columns = {"studyid", "studytypeid", "title", "content", "opid", "optime", "typeflag", "by_op", "by_studytype"}},
    // The company's vehicles with the names of the entering operator (b), the
    // department (c), the salesman (d) and the operator of the last change, and the
    // time of the latest delivery order that names the vehicle (by_regdate), cancelled
    // orders left out.
    {.number = 206,
     .select = "a.*, b.name as by_op, c.name as by_department, d.name as by_salesman, e.name as by_updateop, "
               "(select max(x.billdate) from ex_express x where x.vehicleid = a.vehicleid and x.billstate <> 20) "
               "as by_regdate",
     .from = "oa_vehicle a left join aa_staff b on b.staffid = a.opid "
             "left join aa_department c on c.departmentid = a.departmentid "
             "left join aa_staff d on d.staffid = a.salesmanid left join aa_staff e on e.staffid = a.updateopid",
     .aliases = {{"a", "oa_vehicle"}, {"b", "aa_staff"}, {"c", "aa_department"}, {"d", "aa_staff"}},
     .orderBy = "a.vehicleid desc",
     .columns = {"vehicleid",
                 "carno",
                 "vehicletype",
                 "appearance",
                 "color",
                 "frameno",
                 "transportationno",
                 "engineno",
                 "shoppingdate",
                 "qualifiedno",
                 "repairdate",
                 "maintenancedate",
                 "maintenancemileage",
                 "nextmaintenancedate",
                 "quarterdetection",
                 "annualinspection",
                 "remark",
                 "useflag",
                 "linkman",
                 "phone",
                 "adr",
                 "driver",
                 "driverphone",
                 "licenseno",
                 "permissionvehicle",
                 "vehicleno",
                 "departmentid",
                 "salesmanid",
                 "userdef1",
                 "userdef2",
                 "userdef3",
                 "userdef4",
                 "userdef5",
                 "updatetime",
                 "updateopid",
                 "billdate",
                 "opid",
                 "by_op",
                 "by_department",
                 "by_salesman",
                 "by_updateop",
                 "by_regdate"}},
    // Vehicle trips: the delivery orders (a) that name a vehicle (b), with the order's
    // customer (c); the rows the operator may see of the delivery orders.
    {.number = 207,
     .select = "a.expressid, a.billtype, a.billcode, a.billdate, a.vehicleid, "
               "case a.billtype when 0 then '送货' when 1 then '拉货' else '' end as by_billtype, "
               "a.billcode as by_billcode, a.billdate as by_billdate, c.name as by_customer, a.linkman as by_linkman, "
               "a.phone as by_phone, a.adr as by_adr, b.carno, b.vehicletype, b.color, b.driver, b.driverphone, "
               "b.licenseno, b.permissionvehicle, b.useflag, b.remark, b.userdef1, b.userdef2, b.userdef3, "
               "b.userdef4, b.userdef5",
     .from = "ex_express a left join oa_vehicle b on b.vehicleid = a.vehicleid "
             "left join aa_company c on c.companyid = a.customerid",
     .where = "a.vehicleid > 0",
     .scopes = vendrel::server::queries::orderScopes(),
     .aliases = {{"a", "ex_express"}, {"b", "oa_vehicle"}, {"c", "aa_company"}},
     .sortKey = "a.billdate desc, a.expressid desc",
     .columns = {"expressid",  "by_billtype", "by_billcode", "by_billdate", "by_customer",
                 "by_linkman", "by_phone",    "by_adr",      "carno",       "vehicletype",
                 "color",      "driver",      "driverphone", "licenseno",   "permissionvehicle",
                 "useflag",    "remark",      "userdef1",    "userdef2",    "userdef3",
                 "userdef4",   "userdef5"}},
    // Saved statements of the user-defined statistics, by name.
    {.number = 211,
     .select = "a.*",
     .from = "oa_myquery a",
     .aliases = {{"a", "oa_myquery"}},
     .orderBy = "a.name, a.myqueryid",
     .paged = false,
     .columns = {"myqueryid", "name", "namecode", "mysql"}},
});

} // namespace
