// Procedures of the numbering service, remembered search fields, price lookups,
// member points, pictures, column choices, the company record and the maintenance
// tasks of an account set.
#include "common/billcode.h"
#include "common/namecode.h"
#include "common/text.h"
#include "platform/db/keptvalues.h"
#include "server/core/billregistry.h"
#include "server/core/gatecache.h"
#include "server/core/movedfigures.h"
#include "server/core/openitems.h"
#include "server/core/procedures.h"
#include "server/core/refusals.h"
#include "server/core/session.h"
#include "server/core/stockledger.h"
#include "server/core/storage.h"
#include "server/core/tableregistry.h"
#include "server/procs/service_engine.h"
#include "server/procs/stock_bills.h"
#include "server/queries/catalogue.h"
#include "server/schema/walkin.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <algorithm>

#include <optional>

using namespace vendrel;
using namespace vendrel::server;

// ------------------------------------------------------------------ bill numbers

namespace {

// The numbering rules as xt_billconfig holds them (billmark, codetype, separator,
// startno, departmentlimit), kept per database and rule under the change counters of
// xt_billconfig: a rule changes only through a write of that table (the settings bill,
// the schema steps), and each such write bumps the counters once it is committed. The
// running numbers (xt_billno) are never kept: each one is moved and read in the
// database, so that two saves never draw the same number.
db::KeptValues<QVector<QVariant>> &numberRules()
{
    static db::KeptValues<QVector<QVariant>> rules({QStringLiteral("xt_billconfig")}, 1024);
    return rules;
}

// The rule of bill kind (or numbering series) kind; none when it has no rule.
std::optional<QVector<QVariant>> numberRule(ProcCall &p, int kind)
{
    const auto terms = numberRules().terms(p.db, QString::number(kind));
    if (terms)
        if (auto kept = numberRules().find(*terms))
            return kept;
    RowPacket rule = p.db.query(QStringLiteral("select billmark, codetype, separator, startno, departmentlimit "
                                               "from xt_billconfig where billconfigid = ?"),
                                {kind});
    if (rule.rows.isEmpty())
        return std::nullopt;
    if (terms)
        numberRules().keep(*terms, rule.rows.first());
    return std::move(rule.rows.first());
}

// The bill table whose codes (billcode) bill kind kind writes; none for the series of
// record codes and the machine serials.
const char *codeTableOf(int kind)
{
    static const std::pair<int, const char *> tables[] = {
        {6, "pp_order"},         {7, "pp_purchase"},       {9, "ss_order"},          {10, "ss_sale"},
        {11, "ac_cash"},         {12, "ac_cash"},          {15, "ex_express"},       {16, "aa_visit"},
        {17, "ss_checkaccount"}, {18, "is_install"},       {19, "st_inout"},         {20, "st_allot"},
        {22, "rp_repair"},       {23, "st_bal"},           {24, "st_discombin"},     {25, "st_disrecondition"},
        {26, "st_adjust"},       {27, "st_wastemanage"},   {28, "st_shortstock"},    {29, "oa_jobdetail"},
        {30, "st_draw"},         {31, "ac_rebate"},        {32, "st_assetsin"},      {35, "st_assetsborrow"},
        {37, "ep_engineering"},  {38, "sp_promotionplan"}, {39, "oa_draftcontract"}, {41, "st_applyallot"},
        {42, "st_goodssn"},
    };
    for (const auto &[k, table] : tables)
        if (k == kind)
            return table;
    return nullptr;
}

// The other holders of the codes of a numbering series: the promotional visits' codes
// (36) name visit bills and the visits made without one, the automatic machine serials
// of the installation (33) and repair orders (34) name machines, on their orders and on
// the customers' devices; the record codes name customers (1), manufacturers and shops
// (2), logistics companies (3), staff (4), goods (8), troubles (13), service items (14)
// and assets (40). The records outlive their counters: the clearing of the business
// data and the copy of the basic data start the running numbers again and keep the
// records, whose codes the next draws would otherwise meet one by one.
struct CodeHolder {
    int kind;
    const char *table;
    const char *column;
};
const CodeHolder kOtherCodeHolders[] = {
    {36, "aa_visitpromotional", "billcode"},
    {36, "aa_callconfirm", "billcode"},
    {33, "is_install", "sn1"},
    {33, "aa_devicedetail", "sn1"},
    {34, "rp_repair", "sn1"},
    {34, "aa_devicedetail", "sn1"},
    {1, "aa_company", "tablecode"},
    {2, "aa_company", "tablecode"},
    {3, "aa_company", "tablecode"},
    {4, "aa_staff", "tablecode"},
    {8, "aa_goods", "tablecode"},
    {13, "aa_trouble", "tablecode"},
    {14, "aa_service", "tablecode"},
    {40, "st_assets", "tablecode"},
};

// Whether a bill of kind kind (or a record of its series) already holds code: a change
// of the rule (another mark, code type or separator) can spell a code of the old rule
// again under other counters.
bool codeOnFile(ProcCall &p, int kind, const QString &code)
{
    const auto held = [&](const char *table, const char *column) {
        return !p.db.query(QStringLiteral("select 1 from %1 where %2 = ?")
                               .arg(QLatin1String(table), QLatin1String(column)),
                           {code}, 1)
                    .rows.isEmpty();
    };
    if (const char *table = codeTableOf(kind); table && held(table, "billcode"))
        return true;
    for (const CodeHolder &h : kOtherCodeHolders)
        if (h.kind == kind && held(h.table, h.column))
            return true;
    return false;
}

// The first running number from number on whose code no bill of kind kind holds, with
// that code.
std::pair<qint64, QString> firstFreeNumber(ProcCall &p, int kind, const BillCodeRule &rule, const QDate &today,
                                           qint64 number)
{
    QString code = billCode(rule, today, number);
    while (codeOnFile(p, kind, code))
        code = billCode(rule, today, ++number);
    return {number, code};
}

// The running number of the counter key (kind, date part, mark) moved on by one; none
// when there is no such counter. PostgreSQL moves and reads it in one statement. SQLite
// runs a returning clause through a table of its own, at more than a read costs: inside
// the transaction, whose write lock no other writer passes, the counter is moved, then
// read.
std::optional<qint64> movedCounter(ProcCall &p, const QVariantList &key)
{
    if (p.dialect().isPostgres() || !p.db.inTransaction()) {
        const RowPacket moved =
            p.db.query(QStringLiteral("update xt_billno set lastno = lastno + 1 where billconfigid = ? "
                                      "and datepart = ? and mark = ? returning lastno"),
                       key);
        if (moved.rows.isEmpty())
            return std::nullopt;
        return moved.rows.first().value(0).toLongLong();
    }
    if (p.db.exec(QStringLiteral("update xt_billno set lastno = lastno + 1 where billconfigid = ? and datepart = ? and "
                                 "mark = ?"),
                  key) == 0)
        return std::nullopt;
    return p.db
        .scalar(QStringLiteral("select lastno from xt_billno where billconfigid = ? and datepart = ? and mark = ?"),
                key)
        .toLongLong();
}

} // namespace

// xt_createbillid: draws the next code of bill kind (or numbering series) @iBillid
// from its rule in xt_billconfig, composed as the settings dialog's example is
// (common/billcode.h): mark, separator, date part of today by the rule's code type,
// separator, running number as wide as the rule's start number. Running
// numbers start again for every date part and, with departmentlimit, count per
// department mark of the operator (the department's bill mark, billmark, then follows
// the mark): they count per code that the rule writes, so departments that write the
// same code (no mark of their own, or the same one) share its numbers, and a change
// of the rule's departmentlimit goes on with the numbers its codes had. A call with
// @iPost 0 or 1 takes a new number, so that no code is handed out
// twice (records saved through the generic writes keep the code they were given).
// @iPost 2 only previews: it answers the code the next call would take and moves
// nothing, for a new bill's code box whose save draws its own code; without it every
// opening of a bill form spent a number and the bill kept another than it showed.
// Refuses a kind without a rule. Answers @strBillid.
VENDREL_PROCEDURE(xt_createbillid)
{
    bool ok = false;
    const int kind = p.in(QStringLiteral("@iBillid")).toString().trimmed().toInt(&ok);
    if (!ok)
        return p.refuse(QStringLiteral("单据类型错误！"));
    const std::optional<QVector<QVariant>> rule = numberRule(p, kind);
    if (!rule)
        return p.refuse(QStringLiteral("未定义该单据的编号规则！"));
    const QVector<QVariant> &r = *rule;
    BillCodeRule code = normalisedBillRule({.billconfigid = kind,
                                            .mark = r.value(0).toString().trimmed(),
                                            .codetype = r.value(1).toString().trimmed(),
                                            .separator = r.value(2).toString().trimmed(),
                                            .startno = r.value(3).toString().trimmed()});
    const bool perDepartment = r.value(4).toInt() != 0;

    QString departmentCode;
    if (perDepartment) {
        const RowPacket d = p.db.query(QStringLiteral("select d.billmark from aa_staff s join aa_department d "
                                                      "on d.departmentid = s.departmentid where s.staffid = ?"),
                                       {p.integer(QStringLiteral("@iOperatorid"))});
        if (!d.rows.isEmpty())
            departmentCode = d.rows.first().value(0).toString().trimmed();
    }
    const QDate today = p.now().date();
    const QString dp = billDatePart(code.codetype, code.separator, today);
    // Never a null text: the counters' mark is a column that is not null.
    const QVariantList key{kind, dp, departmentCode.isEmpty() ? QStringLiteral("") : departmentCode};
    const qint64 start = std::max<qint64>(1, code.startno.toLongLong());
    qint64 number = start;
    if (p.has(QStringLiteral("@iPost")) && p.in(QStringLiteral("@iPost")).toString().trimmed().toInt() == 2) {
        const QVariant last = p.db.scalar(
            QStringLiteral("select lastno from xt_billno where billconfigid = ? and datepart = ? and mark = ?"), key);
        if (!last.isNull())
            number = std::max(start, last.toLongLong() + 1);
        code.mark += departmentCode;
        p.out(QStringLiteral("@strBillid"), firstFreeNumber(p, kind, code, today, number).second);
        return 0;
    }
    const std::optional<qint64> moved = movedCounter(p, key);
    if (!moved) {
        p.db.exec(QStringLiteral("insert into xt_billno (billconfigid, datepart, mark, lastno) values (?, ?, ?, ?)"),
                  key + QVariantList{start});
    } else {
        number = *moved;
        if (number < start) {
            number = start;
            p.db.exec(QStringLiteral("update xt_billno set lastno = ? where billconfigid = ? and datepart = ? and mark = ?"),
                      QVariantList{number} + key);
        }
    }
    code.mark += departmentCode;
    // A code already on file is passed over: the draw goes on to the next free number,
    // and the counter with it.
    const auto [free, billcode] = firstFreeNumber(p, kind, code, today, number);
    if (free != number)
        p.db.exec(
            QStringLiteral("update xt_billno set lastno = ? where billconfigid = ? and datepart = ? and mark = ?"),
            QVariantList{free} + key);
    bills::noteDrawnCode(p.session, kind, billcode);
    p.out(QStringLiteral("@strBillid"), billcode);
    return 0;
}

// ------------------------------------------------------------------ search settings

// aa_opcustomquery: @iFlag 0 answers in @iIndex the search field that operator
// @iOperatorid chose last in window @strForm (0 when none is stored); 1 stores @iIndex.
VENDREL_PROCEDURE(aa_opcustomquery)
{
    const QVariantList key{p.integer(QStringLiteral("@iOperatorid")), p.text(QStringLiteral("@strForm"))};
    if (p.integer(QStringLiteral("@iFlag")) == 0) {
        const QVariant v = p.db.scalar(QStringLiteral("select indexid from aa_opcustomquery where opid = ? and formname = ?"), key);
        p.out(QStringLiteral("@iIndex"), v.isNull() ? 0 : v.toLongLong());
        return 0;
    }
    const qint64 index = p.integer(QStringLiteral("@iIndex"));
    if (p.db.exec(QStringLiteral("update aa_opcustomquery set indexid = ? where opid = ? and formname = ?"),
                  QVariantList{index} + key) == 0)
        p.db.exec(QStringLiteral("insert into aa_opcustomquery (opid, formname, indexid) values (?, ?, ?)"), key + QVariantList{index});
    p.out(QStringLiteral("@iIndex"), index);
    return 0;
}

// ------------------------------------------------------------------ prices

namespace {

// The restriction that withholds the stock cost prices from a non-administrator.
const QString kCostsHidden = QStringLiteral("2702602");
// The lists whose bills give a customer's last prices: the sale bills and the sales orders;
// and a provider's: the purchase orders and the purchase bills.
constexpr int kSaleBillList = 59;
constexpr int kSalesOrderList = 50;
constexpr int kPurchaseOrderList = 39;
constexpr int kPurchaseBillList = 41;

// Whether the call's operator may not be answered a cost price.
bool costsWithheld(ProcCall &p) { return tables::operatorOf(p.session, p.db).restrictedBy(kCostsHidden); }

// The condition that keeps header alias h (key column key) to the bills that list
// query shows the call's operator; empty when he sees them all.
QString shownBills(ProcCall &p, int query, const QString &key)
{
    const queries::Entry *list = queries::Catalogue::instance().find(query);
    if (!list)
        throw std::runtime_error(QStringLiteral("no query number %1").arg(query).toStdString());
    const tables::Operator who = tables::operatorOf(p.session, p.db);
    const queries::Entry e =
        queries::forOperator(*list, queries::viewerOf(p.db, *list, who.id, who.administrator, who.codes));
    if (e.where.isEmpty())
        return QString();
    return QStringLiteral(" and h.%1 in (select a.%1 from %2 where %3)").arg(key, e.from, e.where);
}

// The condition that keeps work-order alias w to the work orders the call's operator's
// work-order lists show him; empty when he sees them all.
QString shownWorkOrders(ProcCall &p)
{
    const tables::Operator who = tables::operatorOf(p.session, p.db);
    const queries::Viewer viewer = queries::viewerOf(p.db, who.id, who.administrator, who.codes);
    return queries::subqueryReach(viewer, QStringLiteral("aa_workdetail"), QStringLiteral("workdetailid"),
                                  QStringLiteral("w"))
        .rows;
}

// Customer @i5's audited sale-out rows of goods @i4 that the operator's sale-bill list
// shows him, newest first: columns of alias d (the row) and h (the bill).
QString lastSales(ProcCall &p, const QString &columns)
{
    return QStringLiteral("select %1 from ss_saledetail d join ss_sale h on h.saleid = d.saleid where d.goodsid = ? "
                          "and h.customerid = ? and h.billstate = 1 and h.billtype = 0%2 "
                          "order by h.billdate desc, d.saledetailid desc")
        .arg(columns, shownBills(p, kSaleBillList, QStringLiteral("saleid")));
}

// The named sale prices of goods record @i4 for the price chooser of the sale bills
// and engineering orders (bill kind @i2 3) and the other kinds it is opened for (2
// sales orders, 4 installation and 5 repair work orders): 参考售价, 最低售价 and 批发价1
// to 5 above 0 (the work orders also 三包价, the maker's price of a part), then 最近历史价,
// customer @i5's latest audited sale-out row of the goods among the bills the
// operator's sale-bill list shows him: its list price for the list-price column (@i3
// 0), its business price for the business-price column (@i3 1).
RowPacket salePriceChoices(ProcCall &p)
{
    const qint64 goods = p.integer(QStringLiteral("@i4"));
    const bool business = p.integer(QStringLiteral("@i3")) == 1;
    const qint64 kind = p.integer(QStringLiteral("@i2"));
    RowPacket out;
    out.fields = {{QStringLiteral("name"), FieldType::String, 20}, {QStringLiteral("price"), FieldType::Decimal, 0}};
    const RowPacket g = p.db.query(QStringLiteral("select sprice, lowprice, lprice1, lprice2, lprice3, lprice4, lprice5, "
                                                  "providerprice from aa_goods where goodsid = ?"),
                                   {goods});
    if (g.rows.isEmpty())
        return out;
    const std::pair<const char16_t *, const char *> named[] = {
        {u"参考售价", "sprice"},  {u"最低售价", "lowprice"}, {u"批发价1", "lprice1"}, {u"批发价2", "lprice2"},
        {u"批发价3", "lprice3"}, {u"批发价4", "lprice4"},  {u"批发价5", "lprice5"}};
    for (const auto &[name, column] : named)
        if (const QVariant v = g.value(0, QString::fromLatin1(column)); v.toDouble() > 0)
            out.rows.append({QString::fromUtf16(name), v});
    if (kind == 4 || kind == 5)
        if (const QVariant v = g.value(0, QStringLiteral("providerprice")); v.toDouble() > 0)
            out.rows.append({QStringLiteral("三包价"), v});
    const RowPacket last = p.db.query(
        lastSales(p, business ? QStringLiteral("d.newprice as price") : QStringLiteral("d.oldprice as price")),
        {goods, p.integer(QStringLiteral("@i5"))}, 1);
    if (!last.rows.isEmpty())
        out.rows.append({QStringLiteral("最近历史价"), last.rows[0][0]});
    return out;
}

// The audited purchase rows of provider @i5 for goods @i4 that the operator's purchase
// lists show him, newest first: of orders (@i2 0) or of receipts (@i2 1).
QString purchaseHistory(ProcCall &p, qint64 kind, const QString &columns)
{
    return kind == 0 ? QStringLiteral("select %1 from pp_orderdetail d join pp_order h on h.orderid = d.orderid "
                                      "where d.goodsid = ? and h.providerid = ? and h.billstate = 1%2 "
                                      "order by h.billdate desc, d.orderdetailid desc")
                           .arg(columns, shownBills(p, kPurchaseOrderList, QStringLiteral("orderid")))
                     : QStringLiteral("select %1 from pp_purchasedetail d join pp_purchase h on h.purchaseid = "
                                      "d.purchaseid where d.goodsid = ? and h.providerid = ? and h.billstate = 1 "
                                      "and h.billtype = 0%2 order by h.billdate desc, d.purchasedetailid desc")
                           .arg(columns, shownBills(p, kPurchaseBillList, QStringLiteral("purchaseid")));
}

} // namespace

// aa_getprice1: the price picker's rows ("name", "price"): for purchase orders (@i2 0)
// and bills (1) provider @i5's audited rows of goods @i4 among the bills the operator's
// purchase lists show him, newest first, named by code
// and date, at the list price (@i3 0) or the business price (1); for every other kind
// the goods' named sale prices (salePriceChoices). Every row has its price: the picker's
// caller takes the chosen row's price as it stands.
VENDREL_PROCEDURE(aa_getprice1)
{
    const qint64 kind = p.integer(QStringLiteral("@i2"));
    if (kind == 0 || kind == 1) {
        const QString price = p.integer(QStringLiteral("@i3")) == 1 ? QStringLiteral("d.newprice")
                                                                    : QStringLiteral("d.oldprice");
        const QString date = p.db.dialect().isPostgres() ? QStringLiteral("to_char(h.billdate, 'YYYY-MM-DD')")
                                                         : QStringLiteral("substr(h.billdate, 1, 10)");
        p.rows = p.db.query(
            purchaseHistory(p, kind, QStringLiteral("h.billcode || ' ' || %1 as name, %2 as price").arg(date, price)),
            {p.integer(QStringLiteral("@i4")), p.integer(QStringLiteral("@i5"))});
        return 0;
    }
    p.rows = salePriceChoices(p);
    return 0;
}

// aa_getprice2: the price of item @i4 (@i1 0 goods, 1 service items) for bill kind @i2
// (for goods, 0 purchase orders and 1 purchase bills: the list price and discount of
// provider @i5's latest audited order or receipt row of the goods; 2 sales orders and
// 3 sale bills: those of customer @i5's latest audited order or sale row; no row
// without one; 4 and 5, work orders, goods and service items alike: customer @i5's
// last prices as the work-order rules give them (his last out-of-warranty line of the
// item, else its catalogue price at his discount); other kinds, stock, at cost;
// service items at their reference price for kind 0, wholesale price 1 for kind 1) as
// the column price. A customer's rows are those of the bills the operator's sale-bill
// or sales-order list shows him, his work-order lines those of the work orders his
// work-order lists show him, a provider's rows those of the bills his purchase-order or
// purchase-bill list shows him; a cost comes as null to a non-administrator under
// 2702602.
VENDREL_PROCEDURE(aa_getprice2)
{
    const qint64 kind = p.integer(QStringLiteral("@i2"));
    const bool goods = p.integer(QStringLiteral("@i1")) == 0;
    if (kind == 4 || kind == 5) {
        const qint64 item = p.integer(QStringLiteral("@i4"));
        const QString key = goods ? QStringLiteral("goodsid") : QStringLiteral("serviceid");
        p.rows.fields = {{key, FieldType::Integer, 0},
                         {QStringLiteral("price"), FieldType::Decimal, 0},
                         {QStringLiteral("disc"), FieldType::Decimal, 0}};
        if (const auto last =
                server::orders::lastWorkPrice(p, !goods, item, p.integer(QStringLiteral("@i5")), shownWorkOrders(p)))
            p.rows.rows.append({item, last->base.toVariant(), last->disc.toVariant()});
        return 0;
    }
    if (goods && (kind == 0 || kind == 1)) {
        p.rows = p.db.query(purchaseHistory(p, kind, QStringLiteral("d.goodsid, d.oldprice as price, d.disc")),
                            {p.integer(QStringLiteral("@i4")), p.integer(QStringLiteral("@i5"))}, 1);
        return 0;
    }
    if (goods && kind == 2) {
        p.rows = p.db.query(QStringLiteral("select d.goodsid, d.oldprice as price, d.disc from ss_orderdetail d "
                                           "join ss_order h on h.orderid = d.orderid where d.goodsid = ? and "
                                           "h.customerid = ? and h.billstate = 1%1 "
                                           "order by h.billdate desc, d.orderdetailid desc")
                                .arg(shownBills(p, kSalesOrderList, QStringLiteral("orderid"))),
                            {p.integer(QStringLiteral("@i4")), p.integer(QStringLiteral("@i5"))}, 1);
        return 0;
    }
    if (goods && kind == 3) {
        p.rows = p.db.query(lastSales(p, QStringLiteral("d.goodsid, d.oldprice as price, d.disc")),
                            {p.integer(QStringLiteral("@i4")), p.integer(QStringLiteral("@i5"))}, 1);
        return 0;
    }
    const char *column = kind == 0 ? "sprice" : kind == 1 ? "lprice1" : "costprice";
    p.rows = p.db.query(QStringLiteral("select goodsid, %1 as price from aa_goods where goodsid = ?").arg(QString::fromLatin1(column)),
                        {p.integer(QStringLiteral("@i4"))});
    // The cost comes as null (no price: the stock form's clerk types it) to an operator
    // from whom the stock costs are withheld.
    if (kind >= 2 && costsWithheld(p))
        queries::maskRows({QStringLiteral("price")}, p.rows);
    return 0;
}

// aa_getprice3, the price kinds: server/procs/staff_prices.cpp.

// ------------------------------------------------------------------ member points

namespace {

const QString kPointsZero = QStringLiteral("调整积分不能为0！");
const QString kPointsBeyond = QStringLiteral("积分超出范围！");
constexpr int kCustomerDirectory = 1031;

} // namespace

// aa_createintegraldetail: a manual adjustment of customer @icompanyid's points by an
// operator who may keep customers (0200203); @iFlag 0 "手工增加" adds the magnitude
// of @qty, 1 "手工减少" takes it off, whatever its sign. The ledger row holds the signed
// points the balance moves by, the type as its referbilltype, no document (referbillid
// 0, no code) and the server's day: @referbilltype, @referbillid, @billcode and
// @billdate are not taken. Refuses another type, an unknown company or one that is no
// customer (the walk-in customer included), an adjustment of 0, a decrease that would
// leave the balance below zero (an increase is taken whatever the balance stands at: one
// an older set brought may be below zero) and one whose points or balance no stored
// figure can hold; an operator bound to departments keeps the points of the customers
// his directory (1031) shows him, as he sees only theirs.
VENDREL_PROCEDURE(aa_createintegraldetail)
{
    if (!tables::operatorOf(p.session, p.db).holds(QStringLiteral("0200203")))
        return p.refuse(kNoRight);
    const qint64 flag = p.integer(QStringLiteral("@iFlag"));
    if (flag != 0 && flag != 1)
        return p.refuse(QStringLiteral("操作类型错误！"));
    const qint64 company = p.integer(QStringLiteral("@icompanyid"));
    const RowPacket c = p.db.query(
        QStringLiteral("select totalintegral from aa_company where companyid = ? and customer <> 0"), {company});
    if (c.rows.isEmpty() || company == schema::kWalkInCustomer)
        return p.refuse(QStringLiteral("客户不存在！"));
    if (!bills::listShows(p, kCustomerDirectory, QStringLiteral("companyid"), company))
        return p.refuse(bills::kOutOfScope);
    // Points no stored figure holds (1e20) are no figure at all, not 0 points.
    const std::optional<Decimal> asTyped = Decimal::fromStored(p.in(QStringLiteral("@qty")));
    if (!asTyped)
        return p.refuse(kPointsBeyond);
    const Decimal typed = asTyped->rounded(Decimal::kQuantityPlaces);
    if (typed.isZero())
        return p.refuse(kPointsZero);
    const Decimal points = (flag == 1) == typed.isNegative() ? typed : -typed;
    const Decimal balance = Decimal::fromVariant(c.rows.first().value(0)) + points;
    if (points.isNegative() && balance.isNegative())
        return p.refuse(QStringLiteral("积分不足！"));
    if (!Decimal::storable(points) || !Decimal::storable(balance))
        return p.refuse(kPointsBeyond);
    p.db.exec(
        QStringLiteral("insert into aa_integraldetail (companyid, flag, referbilltype, referbillid, qty, billcode, "
                       "billdate, opid, createdate) values (?, ?, ?, 0, ?, '', ?, ?, %1)")
            .arg(p.db.dialect().now()),
        {company, flag, flag, points.toVariant(), p.today(), p.integer(QStringLiteral("@iOperatorid"))});
    p.db.exec(QStringLiteral("update aa_company set totalintegral = %1 where companyid = ?")
                  .arg(movedFigure("coalesce(totalintegral, 0)", Decimal::kQuantityPlaces)),
              {points.toVariant(), company});
    return 0;
}

// ------------------------------------------------------------------ pictures

namespace {

// The pictures of a repair (kind 0) or installation (kind 1) order change only while
// the order is on file and the operator's order list shows it to him, as every other
// write of the order, or he works on one of its work orders (the photos of the fault
// are a technician's): the refusal's text, or empty.
QString orderPictureRefusal(ProcCall &p, qint64 kind, qint64 orderId)
{
    const orders::OrderKind &k = orders::kindOf(kind == 0 ? orders::Kind::Repair : orders::Kind::Installation);
    const QString onFile = QStringLiteral("select count(*) from %1 where %2 = ?").arg(k.table, k.key);
    if (p.db.scalar(onFile, {orderId}).toLongLong() == 0)
        return orders::kNoOrder;
    return orders::reachesOrderPictures(p.db, p.session, k, orderId) ? QString() : orders::kOutOfScope;
}

} // namespace

// aa_picconfig: the picture rows of an owner: @iFlag1 the owner's kind (0 repair
// order, 1 installation order, 2 goods, 3 staff), @iTbid1 the owner. @iFlag2 0 adds
// a row named @strPicName and answers its id in @iTbid2; 1 renames picture @iTbid2;
// 2 deletes it; 3 deletes every picture of the owner. A picture that does not
// belong to the owner is refused, and so is an order missing or outside the
// operator's reach (orderPictureRefusal).
VENDREL_PROCEDURE(aa_picconfig)
{
    static const char *const owners[] = {"repairid", "installid", "goodsid", "staffid"};
    const qint64 kind = p.integer(QStringLiteral("@iFlag1"));
    if (kind < 0 || kind > 3)
        return p.refuse(QStringLiteral("图片类型错误！"));
    const QString owner = QString::fromLatin1(owners[kind]);
    const qint64 ownerId = p.integer(QStringLiteral("@iTbid1"));
    if (kind <= 1)
        if (const QString why = orderPictureRefusal(p, kind, ownerId); !why.isEmpty())
            return p.refuse(why);
    const qint64 pic = p.integer(QStringLiteral("@iTbid2"));
    const QString name = p.text(QStringLiteral("@strPicName"));
    switch (p.integer(QStringLiteral("@iFlag2"))) {
    case 0: {
        const qint64 id = p.db.insert(QStringLiteral("insert into aa_pic (name, %1, opid, createdate) values (?, ?, ?, %2)")
                                          .arg(owner, p.db.dialect().now()),
                                      {name, ownerId, p.integer(QStringLiteral("@iOperatorid"))}, QStringLiteral("picid"));
        p.out(QStringLiteral("@iTbid2"), id);
        return 0;
    }
    case 1:
        if (p.db.exec(QStringLiteral("update aa_pic set name = ? where picid = ? and %1 = ?").arg(owner), {name, pic, ownerId}) == 0)
            return p.refuse(QStringLiteral("图片不存在！"));
        p.out(QStringLiteral("@iTbid2"), pic);
        return 0;
    case 2:
        if (p.db.exec(QStringLiteral("delete from aa_pic where picid = ? and %1 = ?").arg(owner), {pic, ownerId}) == 0)
            return p.refuse(QStringLiteral("图片不存在！"));
        p.out(QStringLiteral("@iTbid2"), pic);
        return 0;
    case 3:
        p.db.exec(QStringLiteral("delete from aa_pic where %1 = ?").arg(owner), {ownerId});
        p.out(QStringLiteral("@iTbid2"), pic);
        return 0;
    default: return p.refuse(QStringLiteral("图片操作错误！"));
    }
}

// ------------------------------------------------------------------ column choices

// aa_colconfig: stores for operator @iOperatorid, form @strformname and grid
// @strgridname the width @ilength and the hidden flag @ivisible (as the client sends
// it: 0 shown, -1 hidden) of the column at @indexid, and its field @strfieldname where
// the caller names it (none: the column is known by its place only).
VENDREL_PROCEDURE(aa_colconfig)
{
    const QVariantList key{p.integer(QStringLiteral("@iOperatorid")), p.text(QStringLiteral("@strformname")),
                           p.text(QStringLiteral("@strgridname")), p.integer(QStringLiteral("@indexid"))};
    if (key[3].toLongLong() < 0)
        return p.refuse(QStringLiteral("列序号错误！"));
    const QString field = p.has(QStringLiteral("@strfieldname")) ? p.text(QStringLiteral("@strfieldname")) : QString();
    const QVariantList values{p.integer(QStringLiteral("@ilength")), p.integer(QStringLiteral("@ivisible")),
                              field.isEmpty() ? QVariant() : QVariant(field)};
    if (p.db.exec(QStringLiteral("update aa_colconfig set length = ?, hideflag = ?, fieldname = ? where opid = ? and "
                                 "formname = ? and gridname = ? and indexid = ?"),
                  values + key) == 0)
        p.db.exec(QStringLiteral("insert into aa_colconfig (length, hideflag, fieldname, opid, formname, gridname, "
                                 "indexid) values (?, ?, ?, ?, ?, ?, ?)"),
                  values + key);
    return 0;
}

// ------------------------------------------------------------------ company record

namespace {
// The company record's boxes with their limits in bytes as the dialog counts them
// (GBK: a Chinese character counts two) and its messages. The database's widths count
// characters on PostgreSQL and nothing on SQLite, so neither keeps a box to its bytes.
const tables::TextLimit kCompanyTexts[] = {
    {"username", 100, "公司名称太长，请重新输入！"}, {"linkman", 50, "联系人太长，请重新输入！"},
    {"phone", 50, "联系电话太长，请重新输入！"},     {"fax", 50, "传真太长，请重新输入！"},
    {"zip", 10, "邮编太长，请重新输入！"},           {"adr", 100, "地址太长，请重新输入！"},
    {"bank", 100, "开户银行太长，请重新输入！"},     {"bankno", 100, "银行帐号太长，请重新输入！"},
    {"taxno", 100, "纳税帐号太长，请重新输入！"}};
} // namespace

// xt_update1 (system database): applies @strContent, a SET list of the company
// record's columns with literal values, to the company record. Refuses, with the
// dialog's message, the first box of the record's order that is beyond its bytes.
VENDREL_PROCEDURE(xt_update1)
{
    gate::Catalogue cat;
    QList<gate::Column> cols;
    for (const tables::TextLimit &t : kCompanyTexts)
        cols << gate::Column{QString::fromLatin1(t.column), gate::ValueType::Text, 0};
    cat.addTable(QStringLiteral("xt_userinfo"), cols);
    cat.allowTable(QStringLiteral("xt_userinfo"));
    const gate::Gate g(cat, p.db.dialect());
    const gate::Fragment set = gatecache::require(g.setList(QStringLiteral("xt_userinfo"), p.text(QStringLiteral("@strContent"))),
                                                  "SET list");
    // Values only: every assignment is one bound literal.
    if (set.isEmpty() || set.params.size() != set.names.size())
        throw FragmentRefused(QStringLiteral("SET list refused: only literal values may be assigned"));
    QStringList parts;
    for (const QString &n : set.names)
        parts << n + QStringLiteral(" = ?");
    QVariantList params;
    for (const QVariant &v : set.params)
        params << (v.isNull() ? QVariant(QString()) : QVariant(v.toString()));
    for (const tables::TextLimit &t : kCompanyTexts)
        for (qsizetype i = 0; i < set.names.size(); ++i)
            if (set.names[i].compare(QLatin1String(t.column), Qt::CaseInsensitive) == 0 &&
                textWidth(params[i].toString()) > t.limit)
                return p.refuse(QString::fromUtf8(t.tooLong));
    if (p.db.scalar(QStringLiteral("select count(*) from xt_userinfo")).toLongLong() == 0)
        p.db.exec(QStringLiteral("insert into xt_userinfo (username) values ('')"));
    p.db.exec(QStringLiteral("update xt_userinfo set ") + parts.join(QStringLiteral(", ")) +
                  QStringLiteral(" where userinfoid = (select min(userinfoid) from xt_userinfo)"),
              params);
    return 0;
}

// ------------------------------------------------------------------ maintenance

namespace {
// The client's name code (what its editors store), cut to the 50 characters of the
// namecode columns: a character beyond U+FFFF that has no initial is copied as its two
// UTF-16 units, and counts one.
QString nameCodeOf(const QString &name) { return vendrel::leftCharacters(vendrel::nameCode(name), 50); }
} // namespace

// aa_initnamecode: rebuilds the pinyin initials (namecode) of every record that has
// a name.
VENDREL_PROCEDURE(aa_initnamecode)
{
    auto g = gatecache::forConnection(p.db);
    for (const QString &t : g->catalogue().tableNames()) {
        const gate::Catalogue::Table *table = g->catalogue().table(t);
        if (!table || !table->column(QStringLiteral("name")) || !table->column(QStringLiteral("namecode")) ||
            table->columns.isEmpty() || g->catalogue().isTableDenied(t))
            continue;
        const QString key = table->columns.first().name;
        const RowPacket rows = p.db.query(QStringLiteral("select %1, name, namecode from %2").arg(key, t));
        for (const auto &r : rows.rows) {
            const QString code = nameCodeOf(r.value(1).toString());
            if (code != r.value(2).toString())
                p.db.exec(QStringLiteral("update %1 set namecode = ? where %2 = ?").arg(t, key), {code, r.value(0)});
        }
    }
    return 0;
}

// xt_cleardata: clears the business data of the account set, so that it starts again
// as a new company would; the basic records, settings and rules stay (goods, customers
// and their machines, staff, stores, catalogues, prices, promotion plans, visit
// programmes, rights, bill-number rules), and so do the office records, attendance,
// salaries, the SMS queue and the data taken over from an older program.
//
// Rules:
// - Every bill goes with its rows and everything that names it: service orders with
//   their work orders, lines, technicians, commission and reward lines, pictures and
//   settlements; sales, purchase, stock, serial-number, asset, cash, rebate and
//   engineering bills; sales orders, reconciliations, contracts, visits, points, jobs
//   and the telephone register. A bill left behind would name items, stock or rows that
//   are gone: it could be neither un-audited nor deleted.
// - The running numbers start again (xt_billno), and the operation log goes.
// - Stock, costs (the store rows' opening figures too), open items, balances, account
//   amounts and member points go back to 0.
// - A machine record stays with its customer, but no longer names the bill it was
//   recorded from: once the keys start again, a new bill would take the old bill's
//   machines for its own.
// - The walk-in customer is there again when it was missing.
VENDREL_PROCEDURE(xt_cleardata)
{
    static const char *const businessTables[] = {
        // service orders and what names them
        "aa_servicedetail", "aa_goodsdetail", "aa_worktechnician", "aa_workdetail", "aa_dispatchdetail",
        "aa_batchcharge", "aa_callconfirm", "aa_expressprint", "rp_backdetail", "rp_back", "rp_repair", "is_install",
        "ex_expressdetail", "ex_express",
        // engineering
        "ep_engineeringsn", "ep_engineeringsettlement", "ep_engineeringdetail", "ep_engineeringruler", "ep_engineering",
        // sales and purchasing
        "ss_salevolume", "ss_saledetail", "ss_sale", "ss_orderdetail", "ss_order", "ss_checkaccountdetail",
        "ss_checkaccount", "pp_orderdetail", "pp_order", "pp_purchasedetail", "pp_purchase",
        // serial numbers
        "st_goodssn2detail", "st_goodssn1detail", "st_goodssn",
        // cash and rebates (the open items and journal go with the ledger, below)
        "ac_cashdetail", "ac_cash", "ac_rebate",
        // contracts, customer care, the service desk
        "oa_draftcontractdetail", "oa_draftcontract", "aa_visitdetail", "aa_visit", "aa_visitpromotionaldetail",
        "aa_visitpromotional", "aa_integraldetail", "oa_jobdetail", "oa_teldetail",
        // numbering and log
        "xt_billno", "xt_oplog"};
    for (const char *t : businessTables)
        p.db.exec(QStringLiteral("delete from ") + QString::fromLatin1(t));
    p.db.exec(QStringLiteral("delete from aa_pic where repairid is not null or installid is not null"));
    p.db.exec(QStringLiteral("update aa_devicedetail set referbilltype = 0, referbillid = null "
                             "where referbillid is not null or referbilltype <> 0"));
    stockbills::clearAll(p.db);
    stock::clearAll(p.db);
    // The asset bills went with the stock bills; the counts they moved go back to 0.
    p.db.exec(QStringLiteral("update st_assets set instock = 0, outstock = 0"));
    openitems::clearAll(p.db);
    p.db.exec(QStringLiteral("update aa_company set totalintegral = 0"));
    schema::writeWalkInCustomer(p.db);
    return 0;
}

// aa_initpartstore: adds the missing stock rows, one per goods record and store, with
// no stock and no limits.
VENDREL_PROCEDURE(aa_initpartstore)
{
    p.db.exec(QStringLiteral("insert into aa_partstore (goodsid, storeid) "
                             "select g.goodsid, s.storeid from aa_goods g cross join aa_store s "
                             "where not exists (select 1 from aa_partstore x where x.goodsid = g.goodsid and x.storeid = s.storeid)"));
    return 0;
}

// xt_inittablekey: sets the key counters of the tables back to their highest key, so
// that new rows continue after the rows that are left; never below a table's key floor
// (the keys of its system rows, tables::Rule::keyFloor). The keys of the rows that
// name their files by key (pictures, shared and contract documents) stay above every
// such file on disk: the files of cleared orders and contracts are kept for the rows of
// the backup taken before, and a new row taking such a key would overwrite one.
VENDREL_PROCEDURE(xt_inittablekey)
{
    QHash<QString, qint64> fileFloors;
    try {
        if (p.app && p.session)
            for (const storage::FileKeyFloor &f : storage::fileKeyFloors(*p.app, *p.session, p.db))
                fileFloors.insert(f.table, f.highest);
    } catch (const storage::StorageError &) {
        // no folder for the account set: it holds no files either
    }
    const auto floorOf = [&fileFloors](const QString &table) -> qint64 {
        const tables::Rule *r = tables::Registry::instance().find(table);
        return std::max(r ? r->keyFloor : 0, fileFloors.value(table.toLower()));
    };
    if (p.db.dialect().isPostgres()) {
        const RowPacket cols = p.db.query(QStringLiteral(
            "select table_name, column_name from information_schema.columns where table_schema = current_schema() "
            "and is_identity = 'YES'"));
        for (const auto &r : cols.rows) {
            const QString t = r.value(0).toString(), c = r.value(1).toString();
            p.db.scalar(QStringLiteral("select setval(pg_get_serial_sequence(?, ?), greatest(coalesce((select max(%1) "
                                       "from %2), 0), ?) + 1, false)")
                            .arg(p.db.dialect().quoteIdent(c), p.db.dialect().quoteIdent(t)),
                        {t, c, floorOf(t)});
        }
        return 0;
    }
    const RowPacket seqs = p.db.query(QStringLiteral("select name from sqlite_sequence"));
    for (const auto &r : seqs.rows) {
        const QString t = r.value(0).toString();
        const QStringList cols = p.db.columns(t);
        if (cols.isEmpty())
            continue;
        p.db.exec(QStringLiteral("update sqlite_sequence set seq = max(coalesce((select max(%1) from %2), 0), ?) "
                                 "where name = ?")
                      .arg(p.db.dialect().quoteIdent(cols.first()), p.db.dialect().quoteIdent(t)),
                  {floorOf(t), t});
    }
    return 0;
}

// aa_initgoodsmodal: adds the models (goodsmodal) of the goods in use of the attribute
// complete machine (goodsflag 1, 整机) to the machine models, with the goods' brand: one
// model per name, none for a goods that has a model already or whose model name is
// taken or empty. The name is the model without the blanks around it, and is looked
// for so.
VENDREL_PROCEDURE(aa_initgoodsmodal)
{
    const RowPacket rows = p.db.query(QStringLiteral(
        "select g.goodsid, g.goodsmodal, g.brandid from aa_goods g where g.goodsflag = 1 and g.useflag = 0 "
        "and g.goodsmodal is not null and g.goodsmodal <> '' "
        "and not exists (select 1 from aa_repairmodal m where m.goodsid = g.goodsid) "
        "and not exists (select 1 from aa_repairmodal m where m.name = g.goodsmodal) order by g.goodsid"));
    QSet<QString> added;
    for (const auto &r : rows.rows) {
        const QString name = r.value(1).toString().trimmed();
        if (name.isEmpty() || added.contains(name))
            continue;
        if (name != r.value(1).toString() &&
            p.db.scalar(QStringLiteral("select count(*) from aa_repairmodal where name = ?"), {name}).toLongLong() > 0)
            continue;
        added.insert(name);
        p.db.exec(QStringLiteral("insert into aa_repairmodal (name, namecode, brandid, goodsid) values (?, ?, ?, ?)"),
                  {name, nameCodeOf(name), r.value(2), r.value(0)});
    }
    return 0;
}

// aa_updatedate: the day's start for the account set: records today as its work date
// (initializationdate) when it is not today yet.
VENDREL_PROCEDURE(aa_updatedate)
{
    const QString today = p.now().date().toString(QStringLiteral("yyyy-MM-dd"));
    p.db.exec(QStringLiteral("update xt_accountset set initializationdate = ? where initializationdate is null or "
                             "initializationdate <> ?"),
              {today, today});
    return 0;
}
