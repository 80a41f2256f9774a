// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the service desk: call records, jobs, SMS templates and rules.
// The searches of the desk's windows name the joined tables by the aliases given here.
#include "catalogue.h"
#include "service_rows.h"

#include <QHash>

namespace {

using vendrel::RowPacket;
using vendrel::server::queries::DataScope;
using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;
using vendrel::server::queries::ScopeKind;

// An operator without 2402402 (today's work orders of everyone) sees only the work
// orders he works on, whatever his condition says.
const DataScope kOwnWorkOrders{ScopeKind::Operators, vendrel::server::queries::ownWorkOrders(), {"2402402"}};

// The work orders of installation (billtype 0) and repair orders together, for the
// technicians' own lists (136) and the map (138): a the work order, ei / er its
// installation or repair order, f the customer, b the work type, o the dispatcher, i j k
// the machine's brand, type and model, im / rm the installation or repair mode.
Entry workOrderList(int number)
{
    Entry e;
    e.number = number;
    e.select = QStringLiteral(
        "a.*, case a.billtype when 0 then '安装' else '维修' end as by_billtype, "
        "case a.billstate when 0 then '未完工' when 1 then '已完工' when 20 then '已取消' else '' end as by_billstate, "
        "f.name as by_customer, b.name as by_worktype, o.name as by_op, "
        "coalesce(ei.road, er.road, 0) as by_road, coalesce(ei.linkman, er.linkman) as by_linkman, "
        "coalesce(ei.phone, er.phone) as by_phone, coalesce(ei.adr, er.adr) as by_adr, "
        "coalesce(ei.brandid, er.brandid) as by_brandid, i.name as by_brand, j.name as by_repairtype, "
        "k.name as by_repairmodal, coalesce(ei.sn1, er.sn1) as by_sn1, coalesce(ei.sn2, er.sn2) as by_sn2, "
        "coalesce(ei.affix, er.affix) as by_affix, coalesce(im.name, rm.name) as by_mode, "
        "ei.installid as installid, er.repairid as repairid, "
        "cast(null as varchar(50)) as by_technician");
    e.from = QStringLiteral(
        "aa_workdetail a left join is_install ei on a.billtype = 0 and ei.installid = a.referbillid "
        "left join rp_repair er on a.billtype = 1 and er.repairid = a.referbillid "
        "left join aa_company f on f.companyid = coalesce(ei.customerid, er.customerid) "
        "left join aa_worktype b on b.worktypeid = a.worktypeid left join aa_staff o on o.staffid = a.opid "
        "left join aa_brand i on i.brandid = coalesce(ei.brandid, er.brandid) "
        "left join aa_repairtype j on j.repairtypeid = coalesce(ei.repairtypeid, er.repairtypeid) "
        "left join aa_repairmodal k on k.repairmodalid = coalesce(ei.repairmodalid, er.repairmodalid) "
        "left join aa_installmode im on im.installmodeid = ei.installmodeid "
        "left join aa_repairmode rm on rm.repairmodeid = er.repairmodeid");
    e.where = QStringLiteral("a.billtype in (0, 1)");
    e.aliases = {{QStringLiteral("a"), QStringLiteral("aa_workdetail")},
                 {QStringLiteral("b"), QStringLiteral("aa_worktype")},
                 {QStringLiteral("f"), QStringLiteral("aa_company")},
                 {QStringLiteral("ei"), QStringLiteral("is_install")},
                 {QStringLiteral("er"), QStringLiteral("rp_repair")},
                 {QStringLiteral("i"), QStringLiteral("aa_brand")},
                 {QStringLiteral("j"), QStringLiteral("aa_repairtype")},
                 {QStringLiteral("k"), QStringLiteral("aa_repairmodal")},
                 {QStringLiteral("im"), QStringLiteral("aa_installmode")},
                 {QStringLiteral("rm"), QStringLiteral("aa_repairmode")}};
    e.sortKey = QStringLiteral("a.billdate desc, a.workdetailid desc");
    e.columns = {"workdetailid", "billcode", "billdate", "billstate", "billtype", "referbillid", "worktypeid",
                 "remark", "by_billtype", "by_billstate", "by_customer", "by_worktype", "by_road", "by_technician",
                 "by_brand", "by_repairtype", "by_repairmodal", "by_sn1", "by_sn2", "by_affix", "by_op",
                 "by_linkman", "by_phone", "by_adr", "by_mode", "by_brandid", "installid", "repairid"};
    e.scopes = {kOwnWorkOrders};
    // The work orders of the server's day (今日工单 as it opens, its day unknown to it yet).
    e.searches = {{QStringLiteral("today"), QStringLiteral("{date:a.billdate} = {today}")}};
    e.completeRows = vendrel::server::queries::servicerows::completeWorkOrders;
    return e;
}

// The names of each rule's customer and provider types, joined by "," (at most 400
// characters), for the rules' list.
void nameRuleTypes(vendrel::db::Connection &db, RowPacket &rows)
{
    const int f = rows.fieldIndex(QStringLiteral("smstacticsid"));
    const int out = rows.fieldIndex(QStringLiteral("by_customertype"));
    if (f < 0 || out < 0 || rows.rows.isEmpty())
        return;
    QStringList ids;
    for (const auto &r : rows.rows)
        ids << QString::number(r.value(f).toLongLong());
    QHash<qint64, QStringList> names;
    const RowPacket types = db.query(
        QStringLiteral("select d.smstacticsid, coalesce(b.name, c.name) from oa_smstacticsdetail d "
                       "left join aa_customertype b on b.customertypeid = d.customertypeid "
                       "left join aa_providertype c on c.providertypeid = d.providertypeid "
                       "where d.smstacticsid in (%1) order by d.smstacticsdetailid")
            .arg(ids.join(QLatin1Char(','))));
    for (const auto &t : types.rows)
        names[t.value(0).toLongLong()] << t.value(1).toString();
    for (auto &r : rows.rows)
        r[out] = names.value(r.value(f).toLongLong()).join(QLatin1Char(',')).left(400);
}

const Registrar reg({
    workOrderList(136),
    workOrderList(138),
    // The technicians of one work order with their numbers (the dispatch SMS), as far as
    // the work-order lists show the operator the work order.
    {.number = 163,
     .select = "b.name, b.mobile, b.phone, a.technicianid",
     .from = "aa_worktechnician a join aa_staff b on b.staffid = a.technicianid",
     .aliases = {{"a", "aa_worktechnician"}},
     .orderBy = "a.worktechnicianid",
     .paged = false,
     .columns = {"name", "mobile", "phone", "technicianid"},
     .owners = vendrel::server::queries::ofTheirWorkOrder()},
    // Call records: b the call type, c the customer, d the operator who took the call;
    // the direction as the caller-ID device names it (billtype 0 呼入, 1 呼出).
    {.number = 124,
     .select = "a.*, case a.billtype when 1 then '呼出' else '呼入' end as by_billtype, "
               "case a.billstate when 1 then '已结束' else '未结束' end as by_billstate, "
               "b.name as by_teltype, c.name as by_customer, c.linkman as by_linkman, d.name as by_op",
     .from = "oa_teldetail a left join aa_teltype b on b.teltypeid = a.teltypeid "
             "left join aa_company c on c.companyid = a.customerid left join aa_staff d on d.staffid = a.opid",
     .aliases = {{"a", "oa_teldetail"}, {"b", "aa_teltype"}, {"c", "aa_company"}, {"d", "aa_staff"}},
     .sortKey = "a.billdate desc, a.teldetailid desc",
     .columns = {"teldetailid", "billstate", "tellineno", "by_billtype", "billdate", "telno", "by_customer", "linkman",
                 "by_teltype", "by_op", "recordfile", "customerid", "teltypeid", "by_linkman", "by_billstate"},
     // The list of 电话查询 alone reads them; the desk completes its call without reading.
     .readRights = {"2401002"},
     // 按号码查询: the number typed as the line reported it, blanks, dashes and brackets
     // typed with it counting for nothing.
     .searches = {{"telno", vendrel::server::queries::numberDigits("a.telno") + " {number}"}}},
    // Jobs: b the job type, c the customer, d the registering operator, e the handler,
    // f the approver, g the result type (also the customer history's 历史事务 tab).
    {.number = 125,
     .select = "a.*, case a.billstate when 0 then '已登记' when 1 then '已处理' when 2 then '已审核' else '' end "
               "as by_billstate, b.name as by_jobtype, c.name as by_customer, d.name as by_op, e.name as by_result, "
               "f.name as by_emp, g.name as by_telresult, h.name as by_department, i.name as by_salesman",
     .from = "oa_jobdetail a left join aa_jobtype b on b.jobtypeid = a.jobtypeid "
             "left join aa_company c on c.companyid = a.customerid left join aa_staff d on d.staffid = a.opid "
             "left join aa_staff e on e.staffid = a.resultid left join aa_staff f on f.staffid = a.empid "
             "left join aa_telresult g on g.telresultid = a.telresultid "
             "left join aa_department h on h.departmentid = a.departmentid "
             "left join aa_staff i on i.staffid = a.salesmanid",
     .aliases = {{"a", "oa_jobdetail"},
                 {"b", "aa_jobtype"},
                 {"c", "aa_company"},
                 {"d", "aa_staff"},
                 {"e", "aa_staff"},
                 {"f", "aa_staff"},
                 {"g", "aa_telresult"}},
     .sortKey = "a.billdate desc, a.jobdetailid desc",
     .columns = {"jobdetailid", "billcode",   "billstate",     "by_billstate", "by_jobtype", "by_customer",
                 "linkman",     "phone",      "adr",           "content",      "advice",     "by_telresult",
                 "by_result",   "resultdate", "by_department", "by_salesman",  "by_op",      "billdate",
                 "by_emp",      "empdate",    "remark",        "jobtypeid",    "customerid", "departmentid",
                 "salesmanid",  "telresultid"}},
    // SMS templates.
    {.number = 162,
     .select = "a.smscaseid, a.name, a.namecode, a.content",
     .from = "oa_smscase a",
     .aliases = {{"a", "oa_smscase"}},
     .orderBy = "a.name, a.smscaseid",
     .paged = false,
     .columns = {"smscaseid", "name", "namecode", "content"}},
    // Automatic SMS rules with their template and the names of their types.
    {.number = 212,
     .select = "a.smstacticsid, a.billtype, a.smscaseid, a.useflag, b.name as by_name, b.content as by_content, "
               "cast(null as varchar(401)) as by_customertype",
     .from = "oa_smstactics a left join oa_smscase b on b.smscaseid = a.smscaseid",
     .aliases = {{"a", "oa_smstactics"}, {"b", "oa_smscase"}},
     .orderBy = "a.billtype, a.smstacticsid",
     .paged = false,
     .columns = {"smstacticsid", "billtype", "smscaseid", "useflag", "by_name", "by_content", "by_customertype"},
     .completeRows = nameRuleTypes},
    // The type rows of one rule.
    {.number = 213,
     .select = "a.smstacticsdetailid, a.smstacticsid, a.customertypeid, b.name as by_customertype, "
               "a.providertypeid, c.name as by_providertype",
     .from = "oa_smstacticsdetail a left join aa_customertype b on b.customertypeid = a.customertypeid "
             "left join aa_providertype c on c.providertypeid = a.providertypeid",
     .aliases = {{"a", "oa_smstacticsdetail"}},
     .orderBy = "a.smstacticsdetailid",
     .paged = false,
     .columns = {"smstacticsdetailid", "smstacticsid", "customertypeid", "by_customertype", "providertypeid",
                 "by_providertype"}},
});

} // namespace
