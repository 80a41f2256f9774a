// Numbered queries of the service and account areas read by the shared lists:
// repair and installation orders, visit reminders and the progress log of
// engineering projects.
#include "catalogue.h"
#include "service_rows.h"

namespace vendrel::server::queries {

QList<DataScope> orderScopes()
{
    return {{ScopeKind::OwnBusiness, QStringLiteral("a.salesmanid = {op}")},
            {ScopeKind::Departments, QStringLiteral("exists (select 1 from aa_staffdepartment sd where "
                                                    "sd.departmentid = a.departmentid and sd.staffid = {op})")}};
}

QString ownWorkOrders()
{
    return QStringLiteral("exists (select 1 from aa_worktechnician wt where wt.workdetailid = a.workdetailid "
                          "and wt.technicianid = {op})");
}

// Alias a names the work order inside the subquery, so that the work-order lists'
// condition serves as it stands. A cancelled work order (billstate 20) takes its
// technicians off the order: it gives them nothing of it any more.
QString worksOnOrder(int workBilltype, const QString &key)
{
    return QStringLiteral("a.%1 in (select a.referbillid from aa_workdetail a where a.billtype = %2 and "
                          "a.billstate <> 20 and %3)")
        .arg(key)
        .arg(workBilltype)
        .arg(ownWorkOrders());
}

QList<Owner> ofTheirWorkOrder()
{
    return {
        {QString(), QStringLiteral("aa_workdetail"), QStringLiteral("workdetailid"), QStringLiteral("workdetailid")}};
}

} // namespace vendrel::server::queries

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::orderScopes;
using vendrel::server::queries::Registrar;
using vendrel::server::queries::ScopeKind;
namespace servicerows = vendrel::server::queries::servicerows;

// The display columns of the lookup lists (cancel reason l, priority f, service
// progress p, source u, who finished dispatch ee); the technicians, the time in hand
// and the settlement start are computed for the rows of the answer (service_rows.h).
const char *const kLaterLookups = "l.name as by_cancel, f.name as by_priority, p.name as by_serviceplan, "
                                  "u.name as by_source, ee.name as by_endemp, "
                                  "cast(null as varchar(50)) as by_technician, "
                                  "cast(null as varchar(20)) as by_workhours, cast(null as varchar(10)) as by_chargestart";

// The states of an order as its lists name them: a repair order is dispatched, checked,
// settled, audited and ended (4); an installation order has no quality check and ends
// with its audit (3).
const QString kRepairStates =
    QStringLiteral("when 0 then '调度' when 1 then '质检' when 2 then '结算' when 3 then '审核' "
                   "when 4 then '结束'");
const QString kInstallationStates =
    QStringLiteral("when 0 then '调度' when 1 then '结算' when 2 then '审核' when 3 then '结束'");

// A repair or installation order (query 89 / 75): b customer, c shop, d manufacturer,
// e mode, g department, h salesman, i brand, j machine type, k model, m maker,
// n auditor, q information-fee party.
Entry serviceOrder(int number, const char *table, const char *key, const char *mode)
{
    const QString t = QString::fromLatin1(table);
    const QString k = QString::fromLatin1(key);
    const bool repair = t == QLatin1String("rp_repair");
    Entry e;
    e.number = number;
    e.select = QStringLiteral("a.*, 0 as by_selectflag, b.name as by_customer, b.tablecode as by_customerno, "
                              "b.ar as by_customerbalance, c.name as by_shop, d.name as by_provider, "
                              "e.name as %1, g.name as by_department, h.name as by_salesman, i.name as by_brand, "
                              "j.name as by_repairtype, k.name as by_repairmodal, m.name as by_op, n.name as by_emp, "
                              "q.name as by_providerinfo, "
                              "case a.billstate %2 when 20 then '取消' else '' end as by_billstate, "
                              "case a.billtype when 0 then '保外' when 1 then '保内' when 2 then '%3' "
                              "when 3 then '免费' else '' end as by_billtype, ")
                   .arg(repair ? QStringLiteral("by_repairmode") : QStringLiteral("by_installmode"),
                        repair ? kRepairStates : kInstallationStates,
                        repair ? QStringLiteral("售前") : QStringLiteral("免费")) +
               QString::fromLatin1(kLaterLookups) + QStringLiteral(", 0 as by_uploadingpic");
    if (repair)
        e.select += QStringLiteral(", case a.backstate when 1 then '返厂处理中' when 2 then '已发货' "
                                   "when 3 then '已收货' else '' end as by_backstate, "
                                   "qc.name as by_qc, "
                                   "iv.name as by_invoice, ct.name as by_chargetype");
    else
        e.select += QStringLiteral(", iv.name as by_invoice, ct.name as by_chargetype");
    const QString modeTable = QString::fromLatin1(mode);
    const QString modeKey = modeTable.mid(3) + QStringLiteral("id");
    e.from = t + QStringLiteral(" a left join aa_company b on b.companyid = a.customerid "
                                "left join aa_company c on c.companyid = a.shopid "
                                "left join aa_company d on d.companyid = a.providerid "
                                "left join %1 e on e.%2 = a.%2 "
                                "left join aa_department g on g.departmentid = a.departmentid "
                                "left join aa_staff h on h.staffid = a.salesmanid "
                                "left join aa_brand i on i.brandid = a.brandid "
                                "left join aa_repairtype j on j.repairtypeid = a.repairtypeid "
                                "left join aa_repairmodal k on k.repairmodalid = a.repairmodalid "
                                "left join aa_staff m on m.staffid = a.opid "
                                "left join aa_staff n on n.staffid = a.auditid "
                                "left join aa_company q on q.companyid = a.providerinfoid "
                                "left join aa_cancel l on l.cancelid = a.cancelid "
                                "left join aa_priority f on f.priorityid = a.priorityid "
                                "left join aa_serviceplan p on p.serviceplanid = a.serviceplanid "
                                "left join aa_source u on u.sourceid = a.sourceid "
                                "left join aa_staff ee on ee.staffid = a.endempid")
                     .arg(modeTable, modeKey);
    if (repair)
        e.from += QStringLiteral(" left join aa_staff qc on qc.staffid = a.qcid "
                                 "left join aa_invoice iv on iv.invoiceid = a.invoiceid "
                                 "left join aa_chargetype ct on ct.chargetypeid = a.chargetypeid");
    else
        e.from += QStringLiteral(" left join aa_invoice iv on iv.invoiceid = a.invoiceid "
                                 "left join aa_chargetype ct on ct.chargetypeid = a.chargetypeid");
    e.aliases = {{QStringLiteral("a"), t},
                 {QStringLiteral("b"), QStringLiteral("aa_company")},
                 {QStringLiteral("c"), QStringLiteral("aa_company")},
                 {QStringLiteral("d"), QStringLiteral("aa_company")},
                 {QStringLiteral("e"), modeTable},
                 {QStringLiteral("g"), QStringLiteral("aa_department")},
                 {QStringLiteral("h"), QStringLiteral("aa_staff")},
                 {QStringLiteral("i"), QStringLiteral("aa_brand")},
                 {QStringLiteral("j"), QStringLiteral("aa_repairtype")},
                 {QStringLiteral("k"), QStringLiteral("aa_repairmodal")},
                 {QStringLiteral("m"), QStringLiteral("aa_staff")},
                 {QStringLiteral("n"), QStringLiteral("aa_staff")},
                 {QStringLiteral("q"), QStringLiteral("aa_company")},
                 {QStringLiteral("l"), QStringLiteral("aa_cancel")},
                 {QStringLiteral("f"), QStringLiteral("aa_priority")},
                 {QStringLiteral("p"), QStringLiteral("aa_serviceplan")},
                 {QStringLiteral("u"), QStringLiteral("aa_source")}};
    e.sortKey = QStringLiteral("a.billdate desc, a.") + k + QStringLiteral(" desc");
    e.columns = {k, "billcode", "billtype", "billstate", "customerid", "linkman", "phone", "adr", "sn1", "sn2",
                 "shopno", "myno", "remark", "serviceplanremark", "face", "affix", "buydate", "buyinvoiceno",
                 "producedate", "installdate", "billdate", "ordertime", "timelimit", "needvisit",
                 "customertotalamount", "customerserviceamount", "customergoodsamount", "customerotheramount",
                 "customerpayamount", "customerdiscamount", "providerid", "providertotalamount",
                 "providerserviceamount", "providergoodsamount", "providerotheramount", "providerroadsubsidyamount",
                 "providercarfareamount", "providerdiscamount", "providerinfoid", "providerinfoamount",
                 "customerchargeflag", "providerchargeflag", "providerinfoamountchargeflag", "salesmanid",
                 "departmentid", "by_selectflag", "by_technician", "by_cancel", "by_priority", "by_workhours",
                 "by_serviceplan", "by_billtype", "by_billstate", "by_customer", "by_customerbalance", "by_brand",
                 "by_repairtype", "by_repairmodal", "by_shop", "by_op", "by_department", "by_salesman",
                 "by_provider", "by_providerinfo", "by_chargestart", "enddate", "by_endemp", "by_uploadingpic"};
    e.columns << (repair ? QStringLiteral("by_repairmode") : QStringLiteral("by_installmode"));
    if (repair)
        e.columns << QStringList{"strongcharge", "backstate", "backamount", "backchargeflag", "qcadvice", "by_backstate",
                                 "by_checktrouble", "by_repairmeasure"};
    e.scopes = orderScopes();
    // The audit desk's holders see every order in audit (审核通过 lists them unscoped).
    e.scopeLifts = {{repair ? QStringLiteral("1800103") : QStringLiteral("1200103"),
                     repair ? QStringLiteral("a.billstate = 3") : QStringLiteral("a.billstate = 2")}};
    e.completeRows = repair ? servicerows::completeRepairs : servicerows::completeInstallations;
    return e;
}

// The repair orders' costs and gross profit, hidden under 2702002 (查看维修明细毛利).
Entry withHiddenCosts(Entry e)
{
    e.masked = {{QStringLiteral("2702002"), {"othercostamount", "goodscostamount", "profitamount"}}};
    return e;
}

// The installation orders' gross profit, hidden under 2701902 (查看安装明细毛利).
Entry withHiddenProfit(Entry e)
{
    e.masked = {{QStringLiteral("2701902"), {"profitamount"}}};
    return e;
}

// The work orders of one order kind (78 installation, 91 repair, 195 engineering):
// a the work order, e the service order, f its customer (his service and sales
// discounts and price kind price the lines the dialogs add), b the work type, o the
// maker, l the cancel reason; the machine of an installation or repair order (g brand,
// h machine type, i model, md its mode; mode names the mode table), which conditions
// may name: the advanced query of the batch print finds work orders by them.
// Scope: under 2700302 a technician sees only the work orders he works on. Any other
// operator under 2700202 or bound to departments sees the work orders of the orders
// his order list shows him: those he is the salesman of, or of his departments, and
// with the audit right the work orders of every order in audit, as that list lifts
// them. Without either he sees every work order.
Entry workOrders(int number, int billtype, const char *table, const char *key, const char *mode = nullptr)
{
    Entry e;
    e.number = number;
    e.select = QStringLiteral("a.*, e.billcode as by_orderbillcode, f.name as by_customer, e.customerid as by_customerid, "
                              "b.name as by_worktype, o.name as by_op, "
                              "case a.billstate when 0 then '未完工' when 1 then '已完工' when 20 then '已取消' "
                              "else '' end as by_billstate, "
                              "case a.billtype when 0 then '安装' when 1 then '维修' else '工程' end as by_billtype, "
                              "cast(null as varchar(50)) as by_technician, l.name as by_cancel, "
                              "cast(null as varchar(20)) as by_workhours, coalesce(f.srate1, 1) as by_srate1, "
                              "coalesce(f.srate2, 1) as by_srate2, coalesce(f.sprice, 0) as by_sprice, "
                              "e.linkman as by_linkman, e.phone as by_phone, e.adr as by_adr, e.road as by_road");
    // The order is joined for work orders of its kind only: what other lists read of the
    // work orders through these lists' scopes (subqueryReach, which leaves the kind out)
    // never takes an order of another kind under the same number.
    e.from = QStringLiteral("aa_workdetail a left join %1 e on e.%2 = a.referbillid and a.billtype = %3 "
                            "left join aa_company f on f.companyid = e.customerid "
                            "left join aa_worktype b on b.worktypeid = a.worktypeid "
                            "left join aa_staff o on o.staffid = a.opid "
                            "left join aa_cancel l on l.cancelid = a.cancelid")
                 .arg(QString::fromLatin1(table), QString::fromLatin1(key))
                 .arg(billtype);
    if (mode) {
        const QString modeTable = QString::fromLatin1(mode);
        const QString modeKey = modeTable.mid(3) + QStringLiteral("id");
        e.select += QStringLiteral(", g.name as by_brand, h.name as by_repairtype, i.name as by_repairmodal, "
                                   "e.sn1 as by_sn1, e.sn2 as by_sn2, e.affix as by_affix, md.name as by_%1, "
                                   "e.billtype as by_orderbilltype, e.brandid as by_brandid")
                        .arg(modeTable.mid(3));
        e.from += QStringLiteral(" left join aa_brand g on g.brandid = e.brandid "
                                 "left join aa_repairtype h on h.repairtypeid = e.repairtypeid "
                                 "left join aa_repairmodal i on i.repairmodalid = e.repairmodalid "
                                 "left join %1 md on md.%2 = e.%2")
                      .arg(modeTable, modeKey);
    } else {
        e.select += QStringLiteral(", cast(null as varchar(50)) as by_brand, cast(null as varchar(50)) as by_repairtype, "
                                   "cast(null as varchar(50)) as by_repairmodal, cast(null as varchar(50)) as by_sn1, "
                                   "cast(null as varchar(50)) as by_sn2, cast(null as varchar(50)) as by_affix, "
                                   "cast(null as varchar(50)) as by_installmode, cast(null as integer) as by_orderbilltype, "
                                   "cast(null as integer) as by_brandid");
    }
    e.where = QStringLiteral("a.billtype = %1").arg(billtype);
    e.aliases = {{QStringLiteral("a"), QStringLiteral("aa_workdetail")},
                 {QStringLiteral("e"), QString::fromLatin1(table)},
                 {QStringLiteral("f"), QStringLiteral("aa_company")},
                 {QStringLiteral("b"), QStringLiteral("aa_worktype")}};
    if (mode)
        e.aliases += {{QStringLiteral("g"), QStringLiteral("aa_brand")},
                      {QStringLiteral("h"), QStringLiteral("aa_repairtype")},
                      {QStringLiteral("i"), QStringLiteral("aa_repairmodal")}};
    // Pages by work order (the batch dialogs' lists of open work orders); an order's
    // work orders and one work order are read whole.
    e.sortKey = QStringLiteral("a.workdetailid");
    e.columns = {"workdetailid", "billcode", "billdate", "billstate", "billtype", "referbillid", "worktypeid",
                 "remark", "checktrouble", "repairmeasure", "printqty", "pauseflag", "pausedate", "restartdate",
                 "pause", "pauseqty", "pausehours", "enddate", "by_billstate", "by_billtype", "by_worktype",
                 "by_srate1", "by_srate2", "by_customerid", "by_sprice", "by_technician", "by_op", "by_cancel",
                 "by_linkman", "by_phone", "by_adr", "by_road", "by_brand", "by_repairtype", "by_repairmodal",
                 "by_sn1", "by_sn2", "by_affix", "by_workhours", "uncomment", "by_orderbilltype", "by_brandid"};
    e.scopes = {{ScopeKind::OwnTechnician,
                 QStringLiteral("exists (select 1 from aa_worktechnician wt where "
                                "wt.workdetailid = a.workdetailid and wt.technicianid = {op})"),
                 {},
                 false},
                {ScopeKind::OwnBusiness, QStringLiteral("e.salesmanid = {op}")},
                {ScopeKind::Departments, QStringLiteral("exists (select 1 from aa_staffdepartment sd where "
                                                        "sd.departmentid = e.departmentid and sd.staffid = {op})")}};
    if (billtype == 0)
        e.scopeLifts = {{QStringLiteral("1200103"), QStringLiteral("e.billstate = 2")}};
    else if (billtype == 1)
        e.scopeLifts = {{QStringLiteral("1800103"), QStringLiteral("e.billstate = 3")}};
    e.completeRows = servicerows::completeWorkOrders;
    return e;
}

// Customers (84, 95, 196), manufacturers (85, 96) and information-fee parties (86,
// 97, 197) that have orders of a kind matching the condition: one row each.
Entry partiesOf(int number, const char *table, const char *column, const char *alias)
{
    const QString t = QString::fromLatin1(table), c = QString::fromLatin1(column), by = QString::fromLatin1(alias);
    Entry e;
    e.number = number;
    e.select = QStringLiteral("distinct a.%1, b.name as %2").arg(c, by);
    e.from = t + QStringLiteral(" a join aa_company b on b.companyid = a.") + c;
    e.aliases = {{QStringLiteral("a"), t}, {QStringLiteral("b"), QStringLiteral("aa_company")}};
    e.orderBy = QStringLiteral("a.") + c;
    e.paged = false;
    e.columns = {c, by};
    e.scopes = orderScopes();
    return e;
}

// The lines of a work order as its forms open them (ofTheirWorkOrder).
const QList<vendrel::server::queries::Owner> kOfTheirWorkOrder = vendrel::server::queries::ofTheirWorkOrder();

const Registrar reg({
    withHiddenProfit(serviceOrder(75, "is_install", "installid", "aa_installmode")),
    withHiddenCosts(serviceOrder(89, "rp_repair", "repairid", "aa_repairmode")),
    workOrders(78, 0, "is_install", "installid", "aa_installmode"),
    workOrders(91, 1, "rp_repair", "repairid", "aa_repairmode"),
    workOrders(195, 2, "ep_engineering", "engineeringid"),
    partiesOf(84, "is_install", "customerid", "by_customer"),
    partiesOf(95, "rp_repair", "customerid", "by_customer"),
    partiesOf(196, "ep_engineering", "customerid", "by_customer"),
    partiesOf(85, "is_install", "providerid", "by_provider"),
    partiesOf(96, "rp_repair", "providerid", "by_provider"),
    partiesOf(86, "is_install", "providerinfoid", "by_providerinfo"),
    partiesOf(97, "rp_repair", "providerinfoid", "by_providerinfo"),
    partiesOf(197, "ep_engineering", "providerinfoid", "by_providerinfo"),
    {.number = 193,
     .select = "a.*, 0 as by_selectflag, d.name as by_customer, d.ar as by_customerbalance, d.balance as by_balance, "
               "j.name as by_department, h.name as by_salesman, p.name as by_providerinfo, b.name as by_op, "
               "cast(null as varchar(50)) as by_technician, e.name as by_invoice, f.name as by_chargetype, "
               "d.sprice as by_sprice, c.name as by_emp, g.name as by_serviceplan, k.name as by_cancel, "
               "l.name as by_emp2, case a.billstate when 0 then '待确认' when 1 then '已确认' when 2 then '待施工' "
               "when 3 then '待审核' when 4 then '已结束' when 20 then '取消' else '' end as by_billstate, "
               "a.invoiceno as buyinvoiceno, cast(null as timestamp) as enddate2, "
               "cast(null as varchar(50)) as by_endemp, cast(null as decimal(18, 2)) as sumgoodscostamount, "
               "cast(null as decimal(18, 2)) as totalmargin",
     // b the maker, c the confirmer, d the customer (by_balance his balance, which a
     // delivery quoting the order shows as 客户欠款), e the invoice kind, f the settlement
     // method, g the progress, h the salesman, j the department, k the cancel reason,
     // l the auditor, p the information provider. The rows' goods cost and margin
     // (sumgoodscostamount, totalmargin) are the reports' (engineering_margin.h).
     .from = "ep_engineering a left join aa_staff b on b.staffid = a.opid "
             "left join aa_staff c on c.staffid = a.empid "
             "left join aa_company d on d.companyid = a.customerid "
             "left join aa_invoice e on e.invoiceid = a.invoiceid "
             "left join aa_chargetype f on f.chargetypeid = a.chargetypeid "
             "left join aa_serviceplan g on g.serviceplanid = a.serviceplanid "
             "left join aa_staff h on h.staffid = a.salesmanid "
             "left join aa_department j on j.departmentid = a.departmentid "
             "left join aa_cancel k on k.cancelid = a.cancelid "
             "left join aa_staff l on l.staffid = a.auditid "
             "left join aa_company p on p.companyid = a.providerinfoid",
     // Engineering orders have the scope of repair orders: the steps and bill
     // procedures check an order against it too.
     .scopes = orderScopes(),
     .aliases = {{"a", "ep_engineering"},
                 {"b", "aa_staff"},
                 {"c", "aa_staff"},
                 {"d", "aa_company"},
                 {"e", "aa_invoice"},
                 {"f", "aa_chargetype"},
                 {"g", "aa_serviceplan"},
                 {"h", "aa_staff"},
                 {"j", "aa_department"},
                 {"k", "aa_cancel"},
                 {"l", "aa_staff"},
                 {"p", "aa_company"}},
     .sortKey = "a.billdate desc, a.engineeringid desc",
     .columns = {"engineeringid",
                 "customerid",
                 "billcode",
                 "billstate",
                 "factamount",
                 "customertotalamount",
                 "pastsettlementamount",
                 "customerserviceamount",
                 "customergoodsamount",
                 "customerotheramount",
                 "customerpayamount",
                 "customerdiscamount",
                 "providerinfoid",
                 "providerinfoamount",
                 "linkman",
                 "remark",
                 "by_selectflag",
                 "by_customer",
                 "by_providerinfo",
                 "by_customerbalance",
                 "by_balance",
                 "by_technician",
                 "billdate",
                 "contract",
                 "startdate",
                 "enddate",
                 "invoiceid",
                 "invoiceno",
                 "discamount",
                 "payamount",
                 "totalamount",
                 "subsidyamount",
                 "chargetypeid",
                 "chargedate",
                 "phone",
                 "adr",
                 "departmentid",
                 "salesmanid",
                 "opid",
                 "empid",
                 "empdate",
                 "by_department",
                 "by_salesman",
                 "by_op",
                 "by_invoice",
                 "by_chargetype",
                 "by_sprice",
                 "by_emp",
                 "serviceplanremark",
                 "by_serviceplan",
                 "by_cancel",
                 "by_emp2",
                 "by_billstate",
                 "auditdate",
                 "buyinvoiceno",
                 "enddate2",
                 "by_endemp",
                 "othercostamount",
                 "sumgoodscostamount",
                 "totalmargin"},
     .completeRows = servicerows::completeEngineering},
    // The goods rows of engineering orders (a the row, b its goods, s its store, c the
    // goods' colour, e its order), inside the scope of their orders.
    {.number = 194,
     .select = "a.*, 0 as by_selectflag, s.name as by_goodsstore, b.tablecode as by_goodsno, b.name as by_goodsname, "
               "b.goodsmodal as by_goodsmodal, un.name as by_goodsunit, c.name as by_goodscolor, "
               "e.billcode as by_billcode, b.highsubsidy as by_highsubsidy",
     .from = "ep_engineeringdetail a join ep_engineering e on e.engineeringid = a.engineeringid "
             "left join aa_goods b on b.goodsid = a.goodsid left join aa_store s on s.storeid = a.storeid "
             "left join aa_unit un on un.unitid = b.unitid left join aa_color c on c.colorid = b.colorid",
     .scopes = {{ScopeKind::OwnBusiness, "e.salesmanid = {op}"},
                {ScopeKind::Departments, "exists (select 1 from aa_staffdepartment sd where "
                                         "sd.departmentid = e.departmentid and sd.staffid = {op})"}},
     .aliases = {{"a", "ep_engineeringdetail"},
                 {"b", "aa_goods"},
                 {"s", "aa_store"},
                 {"c", "aa_color"},
                 {"e", "ep_engineering"}},
     .orderBy = "a.engineeringdetailid",
     .paged = false,
     .columns = {"engineeringdetailid",
                 "engineeringid",
                 "ordertime",
                 "storeid",
                 "goodsid",
                 "qty",
                 "newprice",
                 "amount",
                 "taxrate",
                 "taxamount",
                 "goodsamount",
                 "discamount",
                 "subsidy",
                 "deliver",
                 "install",
                 "qift",
                 "face",
                 "affix",
                 "remark",
                 "expressqty",
                 "outinqty",
                 "sn1",
                 "sn2",
                 "by_selectflag",
                 "by_goodsstore",
                 "by_goodsno",
                 "by_goodsname",
                 "by_goodsmodal",
                 "by_goodsunit",
                 "by_goodscolor",
                 "by_billcode",
                 "by_highsubsidy"}},
    // The serial numbers of engineering goods lines (conditions name the columns without
    // an alias), inside the scope of their orders.
    {.number = 201,
     .select = "a.engineeringsnid, a.engineeringid, a.engineeringdetailid, a.sn1, a.sn2, a.billversion",
     .from = "ep_engineeringsn a",
     .scopes = {{ScopeKind::OwnBusiness, "exists (select 1 from ep_engineering e where e.engineeringid = "
                                         "a.engineeringid and e.salesmanid = {op})"},
                {ScopeKind::Departments, "exists (select 1 from ep_engineering e join aa_staffdepartment sd on "
                                         "sd.departmentid = e.departmentid where e.engineeringid = a.engineeringid "
                                         "and sd.staffid = {op})"}},
     .aliases = {{"a", "ep_engineeringsn"}},
     .orderBy = "a.engineeringsnid",
     .paged = false,
     .columns = {"engineeringsnid", "engineeringid", "engineeringdetailid", "sn1", "sn2", "billversion"}},
    // The engineering orders in construction to dispatch, one row per order (e the order,
    // h its maker, i its salesman, j its department, c its customer, g its progress):
    // the goods of its first line, the quantity of all its lines; the order's scope.
    {.number = 202,
     .select = "e.engineeringid, e.billcode, e.billstate, e.billdate, e.linkman, e.phone, e.adr, e.remark, "
               "e.remark as by_remark, e.salesmanid, e.departmentid, e.customerid, e.serviceplanremark, "
               "0 as by_selectflag, c.name as by_customer, h.name as by_op, i.name as by_salesman, "
               "j.name as by_department, g.name as by_serviceplan, cast(null as varchar(50)) as by_technician, "
               "b.tablecode as by_goodsno, b.name as by_goodsname, d.sn1 as by_sn1, d.sn2 as by_sn2, d.face, "
               "d.affix, (select sum(x.qty) from ep_engineeringdetail x where x.engineeringid = e.engineeringid) "
               "as qty",
     .from = "ep_engineering e left join ep_engineeringdetail d on d.engineeringdetailid = (select "
             "min(y.engineeringdetailid) from ep_engineeringdetail y where y.engineeringid = e.engineeringid) "
             "left join aa_goods b on b.goodsid = d.goodsid left join aa_company c on c.companyid = e.customerid "
             "left join aa_staff h on h.staffid = e.opid left join aa_staff i on i.staffid = e.salesmanid "
             "left join aa_department j on j.departmentid = e.departmentid "
             "left join aa_serviceplan g on g.serviceplanid = e.serviceplanid",
     .where = "e.billstate = 2",
     .scopes = {{ScopeKind::OwnBusiness, "e.salesmanid = {op}"},
                {ScopeKind::Departments, "exists (select 1 from aa_staffdepartment sd where "
                                         "sd.departmentid = e.departmentid and sd.staffid = {op})"}},
     .aliases = {{"e", "ep_engineering"},
                 {"d", "ep_engineeringdetail"},
                 {"b", "aa_goods"},
                 {"c", "aa_company"},
                 {"h", "aa_staff"},
                 {"i", "aa_staff"},
                 {"j", "aa_department"},
                 {"g", "aa_serviceplan"}},
     .orderBy = "e.billdate desc, e.engineeringid desc",
     .paged = false,
     .columns = {"engineeringid",
                 "billcode",
                 "billstate",
                 "billdate",
                 "linkman",
                 "phone",
                 "adr",
                 "remark",
                 "by_remark",
                 "salesmanid",
                 "departmentid",
                 "customerid",
                 "serviceplanremark",
                 "by_selectflag",
                 "by_customer",
                 "by_op",
                 "by_salesman",
                 "by_department",
                 "by_serviceplan",
                 "by_technician",
                 "by_goodsno",
                 "by_goodsname",
                 "by_sn1",
                 "by_sn2",
                 "face",
                 "affix",
                 "qty"},
     .completeRows = servicerows::completeEngineering},
    {.number = 198,
     .select = "a.*, 0 as by_selectflag, b.name as by_invoice, c.name as by_chargetype",
     .from = "ep_engineeringsettlement a left join aa_invoice b on b.invoiceid = a.invoiceid "
             "left join aa_chargetype c on c.chargetypeid = a.chargetypeid",
     .scopes = {{ScopeKind::OwnBusiness, "exists (select 1 from ep_engineering e where e.engineeringid = "
                                         "a.engineeringid and e.salesmanid = {op})"},
                {ScopeKind::Departments, "exists (select 1 from ep_engineering e join aa_staffdepartment sd on "
                                         "sd.departmentid = e.departmentid where e.engineeringid = a.engineeringid "
                                         "and sd.staffid = {op})"}},
     .aliases = {{"a", "ep_engineeringsettlement"}, {"b", "aa_invoice"}, {"c", "aa_chargetype"}},
     .orderBy = "a.engineeringsettlementid",
     .paged = false,
     .columns = {"engineeringsettlementid", "engineeringid", "billdate", "customerpayamount", "customerdiscamount",
                 "invoiceid", "by_invoice", "invoiceno", "chargetypeid", "by_chargetype", "chargedate",
                 "by_selectflag"}},
    // Whether a repair order of a serial number is still open (neither ended nor
    // cancelled): its code and nothing else, whatever the operator's scope, so that a
    // clerk bound to his own orders is asked before a second open order of a machine.
    // The serial is the search "sn1" (as typed or as kept); no client condition.
    {.number = 1089,
     .select = "a.billcode",
     .from = "rp_repair a",
     .where = "a.billstate <> 4 and a.billstate <> 20",
     .aliases = {{"a", "rp_repair"}},
     .orderBy = "a.repairid",
     .paged = false,
     .columns = {"billcode"},
     .searches = {{"sn1", "a.sn1 {serial}"}},
     .searchOnly = true},
    // The same for installation orders (ended in state 3).
    {.number = 1075,
     .select = "a.billcode",
     .from = "is_install a",
     .where = "a.billstate <> 3 and a.billstate <> 20",
     .aliases = {{"a", "is_install"}},
     .orderBy = "a.installid",
     .paged = false,
     .columns = {"billcode"},
     .searches = {{"sn1", "a.sn1 {serial}"}},
     .searchOnly = true},
    // The serial numbers of the live installation orders made from one quoted row, a
    // sale row ("saleRow"), a delivery row ("deliveryRow") or a contract ("contract"),
    // whatever the operator's scope, so that a bill taken over offers no machine that
    // another clerk's order of the row carries, and no more rows than it has left; the
    // serial and nothing else. The row's key is the search's text; no client condition.
    {.number = 1076,
     .select = "a.sn1",
     .from = "is_install a",
     .where = "coalesce(a.cancelid, 0) = 0 and a.billstate <> 20",
     .aliases = {{"a", "is_install"}},
     .orderBy = "a.installid",
     .paged = false,
     .columns = {"sn1"},
     .searches = {{"saleRow", "a.referbilltype = 1 and a.referbillid {id}"},
                  {"deliveryRow", "a.referbilltype = 4 and a.referbillid {id}"},
                  {"contract", "a.referbilltype = 5 and a.referbillid {id}"}},
     .searchOnly = true},
    // A work order's technicians (79), service lines (81) and parts (82), each as far as
    // the work-order lists show the work order (kOfTheirWorkOrder).
    {.number = 79,
     .select = "a.*, b.tablecode as by_tablecode, b.name as by_technician",
     .from = "aa_worktechnician a left join aa_staff b on b.staffid = a.technicianid",
     .aliases = {{"a", "aa_worktechnician"}, {"b", "aa_staff"}},
     .orderBy = "a.worktechnicianid",
     .paged = false,
     .columns = {"worktechnicianid", "technicianid", "by_tablecode", "by_technician"},
     .owners = kOfTheirWorkOrder},
    // 结算方式 of the service lines and parts names the line's charge flag as the work
    // order editor does: 0 保外, 1 保内, any other 免费.
    {.number = 81,
     .select = "a.*, b.tablecode as by_serviceno, b.name as by_servicename, "
               "case a.chargeflag when 0 then '保外' when 1 then '保内' else '免费' end as by_chargeflag",
     .from = "aa_servicedetail a left join aa_service b on b.serviceid = a.serviceid",
     .aliases = {{"a", "aa_servicedetail"}, {"b", "aa_service"}},
     .orderBy = "a.servicedetailid",
     .paged = false,
     .columns = {"servicedetailid", "workdetailid", "serviceid", "oldamount", "disc", "newamount", "remark",
                 "chargeflag", "by_serviceno", "by_servicename", "by_chargeflag"},
     .owners = kOfTheirWorkOrder},
    {.number = 82,
     .select = "a.*, s.name as by_goodsstore, b.tablecode as by_goodsno, b.name as by_goodsname, "
               "b.goodsmodal as by_goodsmodal, un.name as by_goodsunit, "
               "case a.chargeflag when 0 then '保外' when 1 then '保内' else '免费' end as by_chargeflag",
     .from = "aa_goodsdetail a left join aa_goods b on b.goodsid = a.goodsid "
             "left join aa_store s on s.storeid = a.storeid left join aa_unit un on un.unitid = b.unitid",
     .aliases = {{"a", "aa_goodsdetail"}, {"b", "aa_goods"}, {"s", "aa_store"}},
     .orderBy = "a.goodsdetailid",
     .paged = false,
     .columns = {"goodsdetailid", "workdetailid", "storeid",       "goodsid",      "qty",          "oldprice",
                 "disc",          "newprice",     "amount",        "taxrate",      "taxamount",    "remark",
                 "goodsamount",   "costprice",    "chargeflag",    "outbuy",       "warningdate",  "by_goodsstore",
                 "by_goodsno",    "by_goodsname", "by_goodsmodal", "by_goodsunit", "by_chargeflag"},
     // The cost of a part bought outside, which the outside-purchase reports withhold
     // under 2702602 as the goods pickers withhold the stock cost.
     .masked = {{QStringLiteral("2702602"), {"costprice"}}},
     .owners = kOfTheirWorkOrder},
    // Commission (billtype 0) and reward lines (1) of one bill, for the bill's forms: a
    // sale (referbilltype 0), an installation (1), a repair (2) or an engineering order
    // (3), each read as far as the lists of its bills show the bill to the operator. The
    // lines of no bill, and every line, only to the holders of the lines' own lists'
    // rights (员工提成明细, 员工奖惩明细).
    {.number = 87,
     .select = "a.*, b.tablecode as by_staffno, b.name as by_staff, r.name as by_roletype",
     .from = "aa_dispatchdetail a left join aa_staff b on b.staffid = a.staffid "
             "left join aa_roletype r on r.roletypeid = a.roletypeid",
     .aliases = {{"a", "aa_dispatchdetail"}, {"b", "aa_staff"}, {"r", "aa_roletype"}},
     .orderBy = "a.dispatchdetailid",
     .paged = false,
     .columns = {"dispatchdetailid", "billtype", "referbilltype", "referbillid", "staffid", "roletypeid", "billdate",
                 "amount", "remark", "opid", "billversion", "by_staffno", "by_staff", "by_roletype"},
     .owners = {{"a.referbilltype = 0", "ss_sale", "saleid", "referbillid"},
                {"a.referbilltype = 1", "is_install", "installid", "referbillid"},
                {"a.referbilltype = 2", "rp_repair", "repairid", "referbillid"},
                {"a.referbilltype = 3", "ep_engineering", "engineeringid", "referbillid"}},
     .ownersLiftedBy = {"2401502", "2401602"}},
    {.number = 203,
     .select = "a.*, o.name as by_op",
     .from = "ep_engineeringruler a left join aa_staff o on o.staffid = a.opid",
     .scopes = {{ScopeKind::OwnBusiness, "exists (select 1 from ep_engineering e where e.engineeringid = a.billid "
                                         "and e.salesmanid = {op})"},
                {ScopeKind::Departments, "exists (select 1 from ep_engineering e join aa_staffdepartment sd on "
                                         "sd.departmentid = e.departmentid where e.engineeringid = a.billid "
                                         "and sd.staffid = {op})"}},
     .aliases = {{"a", "ep_engineeringruler"}},
     .orderBy = "a.opdate, a.engineeringrulerid",
     .paged = false,
     .columns = {"engineeringrulerid", "billid", "billcode", "opid", "opdate", "opcontent", "by_op"}},
});

} // namespace
