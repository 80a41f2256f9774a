// SPDX-License-Identifier: GPL-3.0-or-later
// Waste write-offs (family 2, kind 6): goods of a waste store written off against a
// manufacturer. The audit takes the rows out of the waste store at its cost, never more
// than it holds, and posts what the manufacturer owes (receivable 废品处理, kind 14) for
// the bill's total at the bill's own prices; the un-audit withdraws it (refused once
// anything is settled) and brings the goods back. Only open bills change or are deleted,
// and only by an operator of the bill's store; row amounts and the total are the server's.
#include "server/core/billregistry.h"
#include "server/core/openitems.h"
#include "server/core/openlines.h"
#include "server/core/stockledger.h"
#include "server/procs/stock_kinds.h"

namespace vendrel::server::stockwaste {

namespace {

constexpr int kKind = 6;
constexpr int kReceivableKind = 14;

const QString kNoBill = QStringLiteral("单据不存在，请刷新后重试！");
const QString kNoProvider = QStringLiteral("厂商名称不能为空，请重新选择！");
const QString kNoStore = QStringLiteral("废品仓库不能为空，请重新选择！");
const QString kNotWasteStore = QStringLiteral("仓库【%1】不是废品仓库！");
const QString kStoreStopped = QStringLiteral("仓库【%1】已停用！");
const QString kNoGoods = QStringLiteral("产品不存在！");
const QString kGoodsStopped = QStringLiteral("产品【%1】已停用！");
const QString kBadQty = QStringLiteral("产品【%1】的数量必须大于零！");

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

// A manufacturer on file and a waste store in use, of the operator's stores. The
// manufacturer a save puts on the bill is a provider in use, as the box lists them (the
// lookups); one stopped or no longer a provider since keeps his open write-offs editable
// and auditable.
void checkHeader(ProcCall &p, qint64 id)
{
    const Head h = head(p, id);
    if (h.provider <= 0)
        throw bills::BillRefused(kNoProvider);
    if (!p.onFile("aa_company", "companyid", h.provider))
        throw bills::BillRefused(kNoProvider);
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

// A write-off is changed or deleted only by an operator of its store as it stands (its
// audit takes the goods out there): a clerk kept to other stores neither adds, changes nor
// deletes its rows, nor changes or deletes it, nor moves it into his stores. Asked once a
// call; checkHeader asks the store a change leaves.
void storeOfOperator(ProcCall &p, qint64 id)
{
    const QString key = QStringLiteral("st_wastemanage.stores:%1").arg(id);
    if (bills::callMemo().contains(key))
        return;
    stockbills::refuseOthersStores(p, QStringLiteral("select storeid from st_wastemanage where wastemanageid = ?"),
                                   {id});
    bills::callMemo().insert(key, true);
}

// The total is the sum of the rows' amounts.
void total(ProcCall &p, qint64 id)
{
    Decimal sum;
    for (const auto &r : p.db.query(QStringLiteral("select goodsamount from st_wastemanagedetail where "
                                                   "wastemanageid = ?"),
                                    {id})
                             .rows)
        sum += Decimal::fromVariant(r.value(0));
    if (!Decimal::storable(sum))
        throw bills::BillRefused(bills::kTotalTooLarge);
    p.db.exec(QStringLiteral("update st_wastemanage set totalamount = ? where wastemanageid = ?"),
              {sum.toVariant(), id});
}

// A saved row: goods in use, a quantity above 0, a price not below 0, each as its column
// holds it (a larger figure would be read as 0 or wrapped); the amount is price × qty,
// and the bill's total what the rows' amounts add up to, both within their columns.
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
    const QString name = row.value(2).toString();
    const Decimal qty = stockbills::storedFigure(row.value(0), bills::kRowTooLarge.arg(name));
    if (!qty.isPositive())
        throw bills::BillRefused(kBadQty.arg(name));
    const Decimal price = stockbills::storedFigure(row.value(1), bills::kRowTooLarge.arg(name)).rounded(Decimal::kPricePlaces);
    if (price.isNegative())
        throw bills::BillRefused(stock::kNegativePrice.arg(name));
    p.db.exec(QStringLiteral("update st_wastemanagedetail set goodsamount = ? where wastemanagedetailid = ?"),
              {stockbills::storedProduct(qty, price, bills::kRowTooLarge.arg(name)).toVariant(), rowId});
}

// Rows leave the waste store at its cost; the manufacturer owes the bill's total.
void move(ProcCall &p, qint64 id)
{
    total(p, id);
    const Head h = head(p, id);
    const RowPacket rows =
        p.db.query(QStringLiteral("select wastemanagedetailid, goodsid, qty from st_wastemanagedetail "
                                  "where wastemanageid = ? order by wastemanagedetailid"),
                   {id});
    for (const auto &r : rows.rows) {
        stockbills::requireStoreHolds(p, r.value(1).toLongLong(), h.store, Decimal::fromVariant(r.value(2)));
        const stock::Movement m{.family = bills::Stock,
                                .kind = kKind,
                                .billId = id,
                                .rowId = r.value(0).toLongLong(),
                                .goodsId = r.value(1).toLongLong(),
                                .storeId = h.store,
                                .qty = -Decimal::fromVariant(r.value(2)),
                                .price = {}};
        stockbills::postOrRefuse(p, m);
    }
    const openitems::Item item{.side = openitems::Side::Receivable,
                               .chargeType = kReceivableKind,
                               .sourceId = id,
                               .partnerId = h.provider,
                               .code = h.code,
                               .date = h.date,
                               .total = h.total.rounded(openitems::kMoneyPlaces),
                               .paid = {},
                               // the bill maker's item, whoever audits it
                               .maker = p.db.scalar(QStringLiteral("select coalesce(opid, 0) from st_wastemanage "
                                                                   "where wastemanageid = ?"),
                                                    {id})
                                            .toLongLong()};
    if (const QString why = openitems::ledgerOf(p).post(item); !why.isEmpty())
        throw bills::BillRefused(why);
}

// The receivable goes first: refused once anything of it is settled.
void undo(ProcCall &p, qint64 id)
{
    if (const QString why = openitems::ledgerOf(p).withdraw(openitems::Side::Receivable, kReceivableKind, id);
        !why.isEmpty())
        throw bills::BillRefused(why);
}

bills::BillTables wasteTables()
{
    bills::BillTables t =
        stockbills::ownTables("st_wastemanage", "wastemanageid", "st_wastemanagedetail", "wastemanagedetailid");
    t.serverColumns << QStringLiteral("totalamount");
    return t;
}

struct Registration {
    Registration()
    {
        stockbills::registerOwnKind(
            {.kind = kKind,
             .name = "st_wastemanage",
             .codeSeries = 27,
             .tables = wasteTables(),
             .createColumns = {QStringLiteral("totalamount")},
             .createValues = {0},
             .checkHeader = checkHeader,
             .checkRow = [](ProcCall &p, qint64, qint64 rowId) { checkRow(p, rowId); },
             .beforeChange = storeOfOperator,
             .afterChange = total,
             .move = move,
             .undo = undo,
             .remarkBytes = 100,
             .lookups = {bills::lookups::kProvider, bills::lookups::kDepartment, bills::lookups::kSalesman}});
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
