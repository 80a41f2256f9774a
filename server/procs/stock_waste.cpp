// SPDX-License-Identifier: GPL-3.0-or-later
// Waste write-offs (family 2, kind 6): goods of a waste store written off against a
// manufacturer. The audit takes the rows out of the waste store at its cost and posts
// what the manufacturer owes (receivable 废品处理, kind 14) for the bill's total at the
// bill's own prices; the un-audit withdraws it (refused once anything is settled) and
// brings the goods back. Only open bills change or are deleted; row amounts and the
// total are the server's.
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/openitems.h"
#include "server/core/openlines.h"
#include "server/core/procedures.h"
#include "server/core/session.h"
#include "server/core/stockledger.h"
#include "server/procs/stock_bills.h"

namespace vendrel::server::stockwaste {

namespace {

constexpr int kKind = 6;
constexpr int kReceivableKind = 14;

const QString kNoBill = QStringLiteral("单据不存在，请刷新后重试！");
const QString kAudited = QStringLiteral("单据已审核，不能修改！");
const QString kAuditedDelete = QStringLiteral("单据已审核，不能删除！");
const QString kAlreadyAudited = QStringLiteral("单据已审核！");
const QString kNotAudited = QStringLiteral("单据未审核！");
const QString kNoRows = QStringLiteral("明细不能为空，请新增！");
const QString kBadAction = QStringLiteral("操作类型错误！");
const QString kNoProvider = QStringLiteral("厂商名称不能为空，请重新选择！");
const QString kNotAProvider = QStringLiteral("【%1】不是厂商！");
const QString kNoStore = QStringLiteral("废品仓库不能为空，请重新选择！");
const QString kNotWasteStore = QStringLiteral("仓库【%1】不是废品仓库！");
const QString kStoreStopped = QStringLiteral("仓库【%1】已停用！");
const QString kNoGoods = QStringLiteral("产品不存在！");
const QString kGoodsStopped = QStringLiteral("产品【%1】已停用！");
const QString kBadQty = QStringLiteral("产品【%1】的数量必须大于零！");
const QString kBadPrice = QStringLiteral("产品【%1】的单价不能小于零！");

const bills::BillTables &tables()
{
    static const bills::BillTables t{QStringLiteral("st_wastemanage"),
                                     QStringLiteral("wastemanageid"),
                                     QStringLiteral("st_wastemanagedetail"),
                                     QStringLiteral("wastemanagedetailid"),
                                     {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("empid"),
                                      QStringLiteral("empdate"), QStringLiteral("printqty"),
                                      QStringLiteral("totalamount")},
                                     {}}; // the rows' goodsamount comes from the client and is overwritten
    return t;
}

// Recorded with the stock bills so that clearing the business data empties the tables.
const stockbills::KindRegistrar clearing({.kind = kKind,
                                          .name = QStringLiteral("st_wastemanage"),
                                          .codeSeries = 27,
                                          .tables = tables(),
                                          .sharedSteps = false});

qint64 actingOp(const ProcCall &p) { return p.session ? actingOperator(*p.session) : -1; }

struct Head {
    int state = 0;
    qint64 provider = 0, store = 0;
    QString code;
    QDateTime date;
    Decimal total;
};

Head head(ProcCall &p, qint64 id)
{
    const RowPacket r =
        p.db.query(QStringLiteral("select billstate, providerid, storeid, billcode, billdate, totalamount "
                                  "from st_wastemanage where wastemanageid = ?"),
                   {id});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoBill);
    const auto &row = r.rows.first();
    return {row.value(0).toInt(),    row.value(1).toLongLong(), row.value(2).toLongLong(),
            row.value(3).toString(), row.value(4).toDateTime(), Decimal::fromVariant(row.value(5))};
}

// A manufacturer and a waste store in use, of the operator's stores.
void checkHeader(ProcCall &p, qint64 id)
{
    const Head h = head(p, id);
    if (h.provider <= 0)
        throw bills::BillRefused(kNoProvider);
    const RowPacket c =
        p.db.query(QStringLiteral("select name, provider from aa_company where companyid = ?"), {h.provider});
    if (c.rows.isEmpty())
        throw bills::BillRefused(kNoProvider);
    if (c.rows.first().value(1).toInt() == 0)
        throw bills::BillRefused(kNotAProvider.arg(c.rows.first().value(0).toString()));
    if (h.store <= 0)
        throw bills::BillRefused(kNoStore);
    const RowPacket s =
        p.db.query(QStringLiteral("select name, useflag, typeflag from aa_store where storeid = ?"), {h.store});
    if (s.rows.isEmpty())
        throw bills::BillRefused(kNoStore);
    if (s.rows.first().value(1).toInt() != 0)
        throw bills::BillRefused(kStoreStopped.arg(s.rows.first().value(0).toString()));
    if (s.rows.first().value(2).toInt() != 1)
        throw bills::BillRefused(kNotWasteStore.arg(s.rows.first().value(0).toString()));
    if (const QString why = stock::storeRefusal(p, h.store); !why.isEmpty())
        throw bills::BillRefused(why);
}

// The total is the sum of the rows' amounts.
void total(ProcCall &p, qint64 id)
{
    p.db.exec(QStringLiteral("update st_wastemanage set totalamount = coalesce((select sum(goodsamount) from "
                             "st_wastemanagedetail where wastemanageid = ?), 0) where wastemanageid = ?"),
              {id, id});
}

// A saved row: goods in use, a quantity above 0, a price not below 0; the amount is
// price × qty.
void checkRow(ProcCall &p, qint64 rowId)
{
    const RowPacket r =
        p.db.query(QStringLiteral("select d.qty, d.price, g.name, g.useflag from st_wastemanagedetail d "
                                  "left join aa_goods g on g.goodsid = d.goodsid where "
                                  "d.wastemanagedetailid = ?"),
                   {rowId});
    if (r.rows.isEmpty())
        throw bills::BillRefused(QStringLiteral("明细记录不存在，请刷新后重试！"));
    const auto &row = r.rows.first();
    if (row.value(2).isNull())
        throw bills::BillRefused(kNoGoods);
    if (row.value(3).toInt() != 0)
        throw bills::BillRefused(kGoodsStopped.arg(row.value(2).toString()));
    const Decimal qty = Decimal::fromVariant(row.value(0));
    if (!qty.isPositive())
        throw bills::BillRefused(kBadQty.arg(row.value(2).toString()));
    const Decimal price = Decimal::fromVariant(row.value(1)).rounded(Decimal::kPricePlaces);
    if (price.isNegative())
        throw bills::BillRefused(kBadPrice.arg(row.value(2).toString()));
    p.db.exec(QStringLiteral("update st_wastemanagedetail set goodsamount = ? where wastemanagedetailid = ?"),
              {qty.times(price, Decimal::kPricePlaces).toVariant(), rowId});
}

int create(ProcCall &p)
{
    return bills::guarded(p, [&] {
        const QString code = bills::drawBillCode(p, 27);
        const qint64 id = bills::insertHeader(p, tables(),
                                              {QStringLiteral("billcode"), QStringLiteral("billstate"),
                                               QStringLiteral("printqty"), QStringLiteral("totalamount")},
                                              {code, 0, 0, 0});
        checkHeader(p, id);
        p.out(QStringLiteral("@strBillid"), code);
        p.out(QStringLiteral("@iTbid"), id);
        return 0;
    });
}

int edit(ProcCall &p)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (head(p, id).state != 0)
            throw bills::BillRefused(kAudited);
        switch (p.integer(QStringLiteral("@iFlag2"))) {
        case 0:
            bills::updateHeader(p, tables());
            checkHeader(p, id);
            break;
        case 1:
            checkRow(p, bills::insertDetail(p, tables()));
            break;
        case 2: {
            bills::updateDetail(p, tables());
            auto g = bills::gateOf(p.db);
            checkRow(p, bills::rowIdOf(*g, QStringLiteral("st_wastemanagedetail"),
                                       QStringLiteral("wastemanagedetailid"), p.text(QStringLiteral("@strCondition"))));
            break;
        }
        case 3:
            bills::deleteDetail(p, tables());
            break;
        default:
            throw bills::BillRefused(kBadAction);
        }
        total(p, id);
        return 0;
    });
}

int audit(ProcCall &p)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (head(p, id).state != 0)
            throw bills::BillRefused(kAlreadyAudited);
        checkHeader(p, id);
        total(p, id);
        const Head h = head(p, id);
        const RowPacket rows =
            p.db.query(QStringLiteral("select d.wastemanagedetailid, d.goodsid, d.qty, g.name from "
                                      "st_wastemanagedetail d left join aa_goods g on g.goodsid = "
                                      "d.goodsid where d.wastemanageid = ? order by d.wastemanagedetailid"),
                       {id});
        if (rows.rows.isEmpty())
            throw bills::BillRefused(kNoRows);
        for (const auto &r : rows.rows) {
            const Decimal qty = Decimal::fromVariant(r.value(2));
            if (!qty.isPositive())
                throw bills::BillRefused(kBadQty.arg(r.value(3).toString()));
            const stock::Movement m{.family = bills::Stock,
                                    .kind = kKind,
                                    .billId = id,
                                    .rowId = r.value(0).toLongLong(),
                                    .goodsId = r.value(1).toLongLong(),
                                    .storeId = h.store,
                                    .qty = -qty,
                                    .price = {}};
            if (const QString why = stock::post(p, m); !why.isEmpty())
                throw bills::BillRefused(why);
        }
        const openitems::Item item{.side = openitems::Side::Receivable,
                                   .chargeType = kReceivableKind,
                                   .sourceId = id,
                                   .partnerId = h.provider,
                                   .code = h.code,
                                   .date = h.date,
                                   .total = h.total.rounded(openitems::kMoneyPlaces),
                                   .paid = {}};
        if (const QString why = openitems::ledgerOf(p).post(item); !why.isEmpty())
            throw bills::BillRefused(why);
        p.db.exec(
            QStringLiteral("update st_wastemanage set billstate = 1, empid = ?, empdate = ? where wastemanageid = ?"),
            {actingOp(p), p.now(), id});
        return 0;
    });
}

int unaudit(ProcCall &p)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (head(p, id).state != 1)
            throw bills::BillRefused(kNotAudited);
        if (const QString why = openitems::ledgerOf(p).withdraw(openitems::Side::Receivable, kReceivableKind, id);
            !why.isEmpty())
            throw bills::BillRefused(why);
        if (const QString why = stock::reverse(p, bills::Stock, kKind, id); !why.isEmpty())
            throw bills::BillRefused(why);
        p.db.exec(QStringLiteral(
                      "update st_wastemanage set billstate = 0, empid = null, empdate = null where wastemanageid = ?"),
                  {id});
        return 0;
    });
}

int removeBill(ProcCall &p)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (head(p, id).state != 0)
            throw bills::BillRefused(kAuditedDelete);
        p.db.exec(QStringLiteral("delete from st_wastemanagedetail where wastemanageid = ?"), {id});
        p.db.exec(QStringLiteral("delete from st_wastemanage where wastemanageid = ?"), {id});
        return 0;
    });
}

struct Registration {
    Registration()
    {
        auto &procs = ProcedureRegistry::instance();
        const struct {
            bills::Step step;
            const char *name;
            int (*fn)(ProcCall &);
        } steps[] = {{bills::Step::Create, "st_wastemanage_create", create},
                     {bills::Step::Edit, "st_wastemanage_edit", edit},
                     {bills::Step::Audit, "st_wastemanage_audit", audit},
                     {bills::Step::Unaudit, "st_wastemanage_unaudit", unaudit},
                     {bills::Step::Delete, "st_wastemanage_delete", removeBill}};
        for (const auto &s : steps) {
            procs.add(QString::fromLatin1(s.name), s.fn);
            bills::registerKind(bills::Stock, kKind, s.step, QString::fromLatin1(s.name));
        }
    }
};
const Registration registration;

// Open rows hold their stock in the waste store until the audit.
const openlines::Registrar wasteLines({
    {.name = "st_wastemanage",
     .kind = openlines::Kind::Reserved,
     .referBillType = 10,
     .from = "st_wastemanagedetail d join st_wastemanage h on h.wastemanageid = d.wastemanageid",
     .where = "h.billstate = 0",
     .goods = "d.goodsid",
     .store = "h.storeid",
     .qty = "d.qty",
     .billId = "h.wastemanageid",
     .billCode = "h.billcode",
     .billDate = "h.billdate",
     .billType = "'废品核销单'"},
});

} // namespace

} // namespace vendrel::server::stockwaste
