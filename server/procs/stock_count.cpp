// SPDX-License-Identifier: GPL-3.0-or-later
// Stocktaking bills (family 2, kind 2) and cost price adjustments (kind 5).
//
// A stocktaking bill counts one store in use of its type (billtype 0 good goods, 1
// waste), one row per goods, a counted quantity not below 0, a place of that store or
// none; its store stays as made. The book figures are the server's, never the ones a
// client sends, taken when a goods enters the count (a new row, or a row changed to
// other goods): accqty := the store's stock then; a change of the row's count or remark
// keeps it. price := the store's cost (the goods' cost where the store's row holds
// neither stock nor a cost) at each save of the row, plqty = qty − accqty, plamount =
// plqty × price. A row is a count of that moment: at the audit its plqty is posted in
// or out of the store as saved, so that what moved between the save and the audit (a
// sale, a receipt) stands beside the variance, neither undone nor counted twice; the
// price is the store's cost at the audit, and the row keeps the value the move booked
// (a count that empties the store takes out what its lines left there).
// The variance an audit posts moves the book figure of the same goods on the other open
// counts of the store, which compared with a book that lacked it (and its un-audit moves
// it back): two counts of one goods find its loss once. The un-audit reverses; it is
// refused while a count of the store audited later lists one of its goods (later by the
// audit time, and within one second by the id).
// An open count's rows that found less than their book figure reserve the shortfall
// (−plqty) in the counted store (open-line kind 6): those goods are not there to leave.
// Of several open counts of a store listing one goods, the newest alone reserves.
// Its audit is never held back by the lock of reserved stock (fixedusedstock): it books
// what the count found missing.
// An operator assigned to stores makes, changes, deletes, audits and un-audits only the
// counts of his stores.
//
// A cost price adjustment sets a new cost for goods in use, one row per goods, newprice
// not below 0. An open one holds accqty = the goods' good stock (goodstock), oldprice =
// its cost and plamount = (newprice − oldprice) × accqty as at the save of its row, never
// the client's. At the audit accqty and oldprice are taken again; the ledger revalues
// the goods in every store of good goods (stock::revalue; waste stores keep their cost,
// as accqty counts no waste), refused when one of them is outside the operator's stores,
// and plamount is the change of value it booked there, so that the bill and the journal
// tell one figure (stores of other costs than the goods' average, or below 0, make it
// differ from the product). The un-audit puts the old costs back, refused once the goods
// moved after the adjustment.
// An operator from whom the cost prices are withheld (2702602) neither makes nor changes
// an adjustment: the entry works its new prices out from the old ones, which reach him
// empty, so his rows would set every cost to the rate typed. He may still audit and
// delete one (neither takes a figure from him).
#include "server/core/billregistry.h"
#include "server/core/openlines.h"
#include "server/core/procedures.h"
#include "server/core/refusals.h"
#include "server/core/stockledger.h"
#include "server/core/tableregistry.h"
#include "server/procs/bill_versions.h"
#include "server/procs/stock_kinds.h"

#include <QSet>

namespace vendrel::server::stockcount {

namespace {

constexpr int kCountKind = 2;
constexpr int kAdjustKind = 5;
constexpr int kRemarkBytes = 100; // the header remark, as the entry counts its bytes

const QString kNoStore = QStringLiteral("盘点仓库不能为空，请重新选择！");
const QString kStoreStopped = QStringLiteral("仓库【%1】已停用！");
const QString kNotGoodStore = QStringLiteral("仓库【%1】不是良品仓库！");
const QString kNotWasteStore = QStringLiteral("仓库【%1】不是废品仓库！");
const QString kBadType = QStringLiteral("单据类型错误！");
const QString kStoreFixed = QStringLiteral("盘点仓库不能修改！");
const QString kNoRow = QStringLiteral("明细记录不存在，请刷新后重试！");
const QString kNoGoods = QStringLiteral("产品不存在！");
const QString kPlaceElsewhere = QStringLiteral("仓位不属于该仓库，请重新选择！");
const QString kGoodsStopped = QStringLiteral("产品【%1】已停用！");
const QString kTwice = QStringLiteral("产品【%1】在明细中重复，请删除重复的行！");
const QString kNegativeCount = QStringLiteral("产品【%1】的实盘数量不能小于零！");
const QString kNegativePrice = QStringLiteral("产品【%1】的调后单价不能小于零！");
const QString kCountedSince = QStringLiteral("产品【%1】在该单审核后已再次盘点，不能反审核！");

// A row's goods: its name, refused when unknown or stopped.
QString goodsInUse(const QVariant &name, const QVariant &useflag)
{
    if (name.isNull())
        throw bills::BillRefused(kNoGoods);
    if (useflag.toInt() != 0)
        throw bills::BillRefused(kGoodsStopped.arg(name.toString()));
    return name.toString();
}

// No goods twice on one bill.
void onceOnBill(ProcCall &p, const QString &rows, const QString &key, qint64 id, qint64 goods, const QString &name)
{
    if (p.db.scalar(QStringLiteral("select count(*) from %1 where %2 = ? and goodsid = ?").arg(rows, key), {id, goods})
            .toLongLong() > 1)
        throw bills::BillRefused(kTwice.arg(name));
}

// ---------------------------------------------------------------- stocktaking

QString countStoreKey(qint64 id) { return QStringLiteral("st_bal.store:%1").arg(id); }

// The store a saved count was made for stays (and with it its type): its rows were
// counted there, their places are that store's.
void checkCountHeader(ProcCall &p, qint64 id)
{
    const RowPacket h = p.db.query(QStringLiteral("select billtype, storeid from st_bal where balid = ?"), {id});
    if (h.rows.isEmpty())
        throw bills::BillRefused(kNoStore);
    if (!stockbills::keptAsBefore(countStoreKey(id), {h.rows.first().value(1)}))
        throw bills::BillRefused(kStoreFixed);
    const int type = h.rows.first().value(0).toInt();
    if (type != 0 && type != 1)
        throw bills::BillRefused(kBadType);
    const RowPacket s = p.db.query(QStringLiteral("select name, useflag, typeflag from aa_store where storeid = ?"),
                                   {h.rows.first().value(1).toLongLong()});
    if (s.rows.isEmpty())
        throw bills::BillRefused(kNoStore);
    const QString name = s.rows.first().value(0).toString();
    if (s.rows.first().value(1).toInt() != 0)
        throw bills::BillRefused(kStoreStopped.arg(name));
    if (s.rows.first().value(2).toInt() != type)
        throw bills::BillRefused((type == 0 ? kNotGoodStore : kNotWasteStore).arg(name));
    if (const QString why = stock::storeRefusal(p, h.rows.first().value(1).toLongLong()); !why.isEmpty())
        throw bills::BillRefused(why);
}

// A count's rows and the bill itself are changed or deleted only by an operator of its
// store (the header's store, checked again after a change of the header). Before a
// change the store is kept for the call: a change of the header leaves it as it was.
void countStoreOfOperator(ProcCall &p, qint64 id)
{
    const qint64 store = p.db.scalar(QStringLiteral("select storeid from st_bal where balid = ?"), {id}).toLongLong();
    stockbills::rememberKept(countStoreKey(id), {store});
    if (store <= 0)
        return;
    if (const QString why = stock::storeRefusal(p, store); !why.isEmpty())
        throw bills::BillRefused(why);
}

QString bookKey(qint64 rowId) { return QStringLiteral("st_baldetail.book:%1").arg(rowId); }

// Before a row of the count is changed, its goods and book figure are kept for the call:
// the change keeps the book figure of the goods it counted.
void beforeCountChange(ProcCall &p, qint64 id)
{
    countStoreOfOperator(p, id);
    if (p.integer(QStringLiteral("@iFlag2")) != 2)
        return;
    const qint64 rowId = bills::rowIdOf(*bills::gateOf(p.db), QStringLiteral("st_baldetail"),
                                        QStringLiteral("baldetailid"), p.text(QStringLiteral("@strCondition")));
    const RowPacket r = p.db.query(
        QStringLiteral("select goodsid, accqty from st_baldetail where baldetailid = ? and balid = ?"), {rowId, id});
    if (!r.rows.isEmpty() && !r.rows.first().value(1).isNull())
        bills::callMemo().insert(bookKey(rowId), QVariantList{r.rows.first().value(0), r.rows.first().value(1)});
}

// A row's figures: the store's book figures and cost and the quantity counted.
struct CountFigures {
    Decimal book, counted, cost;
};

// The row takes the store's stock and cost now as its book figures, and the variance of
// the count against them.
void countRowFigures(ProcCall &p, qint64 rowId, const CountFigures &f, const QString &name)
{
    const Decimal variance = (f.counted - f.book).rounded(Decimal::kQuantityPlaces);
    if (!Decimal::storable(variance))
        throw bills::BillRefused(bills::kRowTooLarge.arg(name));
    p.db.exec(QStringLiteral("update st_baldetail set accqty = ?, price = ?, plqty = ?, plamount = ? where "
                             "baldetailid = ?"),
              {f.book.toVariant(), f.cost.toVariant(), variance.toVariant(),
               stockbills::rowProduct(variance, f.cost, name).toVariant(), rowId});
}

// A row's goods in use, once on the bill, and a counted quantity not below 0; its place
// (storeareaid) none (null or 0), one of the counted store's or one of no store (the
// lookup window's places, which serve every store). Its cost is the counted store's
// now where it has one; a store row that holds no stock and no cost (none, or one the
// goods editor made for the store's limits or place) has none, and the goods' own cost
// is taken. At a save of the row (retake) its book figure is the store's stock now, or
// the one it had when the change left its goods as they were; at the audit it stays the
// one the row was saved with.
CountFigures checkCountRow(ProcCall &p, qint64 id, qint64 rowId, bool retake = true)
{
    const RowPacket r = p.db.query(
        QStringLiteral(
            "select d.goodsid, d.qty, coalesce(s.stock, 0), case when s.stock > 0 or s.costprice <> 0 "
            "then s.costprice else coalesce(g.costprice, 0) end, g.name, "
            "g.useflag, case when d.storeareaid <> 0 and not exists (select 1 from aa_storearea a where "
            "a.storeareaid = d.storeareaid and (a.storeid = h.storeid or coalesce(a.storeid, 0) = 0)) then 1 "
            "else 0 end, d.accqty from st_baldetail d "
            "join st_bal h on h.balid = d.balid left join aa_goods g on g.goodsid = d.goodsid left join "
            "aa_partstore s on s.goodsid = d.goodsid and s.storeid = h.storeid where d.baldetailid = ?"),
        {rowId});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoRow);
    const auto &row = r.rows.first();
    const QString name = goodsInUse(row.value(4), row.value(5));
    if (row.value(6).toInt() != 0)
        throw bills::BillRefused(kPlaceElsewhere);
    QVariant book = row.value(retake ? 2 : 7);
    if (retake) {
        const QVariantList before = bills::callMemo().take(bookKey(rowId)).toList();
        if (before.size() == 2 && before.at(0).toLongLong() == row.value(0).toLongLong())
            book = before.at(1);
    }
    const CountFigures f{.book = Decimal::fromVariant(book).rounded(Decimal::kQuantityPlaces),
                         .counted = stockbills::rowFigure(row.value(1), name).rounded(Decimal::kQuantityPlaces),
                         .cost = Decimal::fromVariant(row.value(3)).rounded(Decimal::kPricePlaces)};
    if (f.counted.isNegative())
        throw bills::BillRefused(kNegativeCount.arg(name));
    onceOnBill(p, QStringLiteral("st_baldetail"), QStringLiteral("balid"), id, row.value(0).toLongLong(), name);
    countRowFigures(p, rowId, f, name);
    return f;
}

// Another open count of the store compared its rows with a book figure that knew
// nothing of what this count posts (or, at its un-audit, one that held it): the rows of
// the same goods take the change into their book figure. Two counts of one goods thus
// find its loss once, in whichever order they are audited: the second posts what it
// found beyond the first. Each count so changed is a bill written: a window that read it
// before reads it again before it saves or audits it.
void rebaseOtherCounts(ProcCall &p, qint64 id, qint64 store, const QHash<qint64, Decimal> &posted)
{
    if (posted.isEmpty())
        return;
    const RowPacket others = p.db.query(
        QStringLiteral("select d.baldetailid, d.goodsid, d.accqty, d.qty, d.price, g.name, d.balid from st_baldetail d "
                       "join st_bal h on h.balid = d.balid left join aa_goods g on g.goodsid = d.goodsid where "
                       "h.billstate = 0 and h.storeid = ? and h.balid <> ?"),
        {store, id});
    QSet<qint64> written;
    for (const auto &r : others.rows) {
        const auto change = posted.constFind(r.value(1).toLongLong());
        if (change == posted.constEnd())
            continue;
        const QString name = r.value(5).toString();
        const Decimal book = (Decimal::fromVariant(r.value(2)) + *change).rounded(Decimal::kQuantityPlaces);
        const Decimal variance = (Decimal::fromVariant(r.value(3)) - book).rounded(Decimal::kQuantityPlaces);
        if (!Decimal::storable(book) || !Decimal::storable(variance))
            throw bills::BillRefused(bills::kRowTooLarge.arg(name));
        p.db.exec(QStringLiteral("update st_baldetail set accqty = ?, plqty = ?, plamount = ? where baldetailid = ?"),
                  {book.toVariant(), variance.toVariant(),
                   stockbills::rowProduct(variance, Decimal::fromVariant(r.value(4)), name).toVariant(), r.value(0)});
        written.insert(r.value(6).toLongLong());
    }
    for (const qint64 count : written)
        bills::raiseVersionOf(p.db, bills::Stock, kCountKind, count);
}

qint64 countStore(ProcCall &p, qint64 id)
{
    return p.db.scalar(QStringLiteral("select storeid from st_bal where balid = ?"), {id}).toLongLong();
}

// Each row's variance as saved moves in or out at the store's cost now.
void countMove(ProcCall &p, qint64 id)
{
    const qint64 store = countStore(p, id);
    const RowPacket rows = p.db.query(
        QStringLiteral("select baldetailid, goodsid from st_baldetail where balid = ? order by baldetailid"), {id});
    QHash<qint64, Decimal> posted;
    for (const auto &r : rows.rows) {
        const qint64 rowId = r.value(0).toLongLong();
        const CountFigures f = checkCountRow(p, id, rowId, false);
        const Decimal variance = (f.counted - f.book).rounded(Decimal::kQuantityPlaces);
        if (variance.isZero())
            continue; // the ledger refuses a zero move; nothing to post
        const stock::Movement m{.family = bills::Stock,
                                .kind = kCountKind,
                                .billId = id,
                                .rowId = rowId,
                                .goodsId = r.value(1).toLongLong(),
                                .storeId = store,
                                .qty = variance,
                                .price = f.cost,
                                .counted = true};
        const stock::Booking booked = stockbills::postOrRefuse(p, m);
        // The row keeps the value its move booked: a count that empties the store takes out
        // what the store's lines left there, not plqty × price.
        p.db.exec(QStringLiteral("update st_baldetail set plamount = ? where baldetailid = ?"),
                  {booked.amount.toVariant(), rowId});
        posted.insert(m.goodsId, variance);
    }
    rebaseOtherCounts(p, id, store, posted);
}

// Before the un-audit reverses the count: an operator of its store; no count of the store
// audited after it lists one of its goods (that count's book held what this one posted,
// and what it found would stand beside a loss taken back: it is un-audited first); and
// the other open counts of the store give back to their book figures what it had posted.
void countUndo(ProcCall &p, qint64 id)
{
    countStoreOfOperator(p, id);
    const RowPacket later = p.db.query(
        QStringLiteral("select g.name from st_bal x join st_baldetail m on m.balid = x.balid join st_bal h on "
                       "h.storeid = x.storeid and h.balid <> x.balid and h.billstate = 1 and (h.empdate > x.empdate or "
                       "(h.empdate = x.empdate and h.balid > x.balid)) join st_baldetail d on d.balid = h.balid and "
                       "d.goodsid = m.goodsid left join aa_goods g on g.goodsid = m.goodsid where x.balid = ? order by "
                       "m.baldetailid"),
        {id});
    if (!later.rows.isEmpty())
        throw bills::BillRefused(kCountedSince.arg(later.rows.first().value(0).toString()));
    const qint64 store = countStore(p, id);
    QHash<qint64, Decimal> posted;
    for (const auto &r : p.db.query(QStringLiteral("select goodsid, qty from st_stockjournal where family = ? and kind "
                                                   "= ? and billid = ? and storeid = ?"),
                                    {int(bills::Stock), kCountKind, id, store})
                             .rows)
        posted[r.value(0).toLongLong()] = posted.value(r.value(0).toLongLong()) - Decimal::fromVariant(r.value(1));
    rebaseOtherCounts(p, id, store, posted);
}

// ---------------------------------------------------------------- cost price adjustment

void adjustWriter(ProcCall &p)
{
    if (tables::operatorOf(p.session, p.db).restrictedBy(QStringLiteral("2702602")))
        throw bills::BillRefused(kNoRight);
}

// A row's goods in use, once on the bill, a new price not below 0; its stock and old
// price are the goods' own now (the client's are never kept), its amount theirs.
void checkAdjustRow(ProcCall &p, qint64 id, qint64 rowId)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select d.goodsid, coalesce(g.goodstock, 0), coalesce(g.costprice, 0), d.newprice, g.name, "
                       "g.useflag from st_adjustdetail d left join aa_goods g on g.goodsid = d.goodsid where "
                       "d.adjustdetailid = ?"),
        {rowId});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoRow);
    const auto &row = r.rows.first();
    const QString name = goodsInUse(row.value(4), row.value(5));
    const Decimal newPrice = stockbills::rowFigure(row.value(3), name).rounded(Decimal::kPricePlaces);
    if (newPrice.isNegative())
        throw bills::BillRefused(kNegativePrice.arg(name));
    onceOnBill(p, QStringLiteral("st_adjustdetail"), QStringLiteral("adjustid"), id, row.value(0).toLongLong(), name);
    const Decimal qty = Decimal::fromVariant(row.value(1)), oldPrice = Decimal::fromVariant(row.value(2));
    p.db.exec(QStringLiteral("update st_adjustdetail set accqty = ?, oldprice = ?, newprice = ?, plamount = ? where "
                             "adjustdetailid = ?"),
              {qty.toVariant(), oldPrice.toVariant(), newPrice.toVariant(),
               stockbills::rowProduct(newPrice - oldPrice, qty, name).toVariant(), rowId});
}

// The goods' stock and cost now; then every store of each goods takes the new cost.
void adjustMove(ProcCall &p, qint64 id)
{
    const RowPacket rows = p.db.query(QStringLiteral("select adjustdetailid, goodsid from st_adjustdetail where "
                                                     "adjustid = ? order by adjustdetailid"),
                                      {id});
    for (const auto &r : rows.rows) {
        const qint64 rowId = r.value(0).toLongLong(), goods = r.value(1).toLongLong();
        checkAdjustRow(p, id, rowId);
        const RowPacket g =
            p.db.query(QStringLiteral("select goodstock, costprice, name from aa_goods where goodsid = ?"), {goods});
        const Decimal qty = Decimal::fromVariant(g.rows.first().value(0));
        const Decimal oldPrice = Decimal::fromVariant(g.rows.first().value(1));
        const Decimal newPrice = Decimal::fromVariant(
            p.db.scalar(QStringLiteral("select newprice from st_adjustdetail where adjustdetailid = ?"), {rowId}));
        const stock::Revaluation v{.family = bills::Stock,
                                   .kind = kAdjustKind,
                                   .billId = id,
                                   .rowId = rowId,
                                   .goodsId = goods,
                                   .price = newPrice};
        Decimal booked;
        if (const QString why = stock::revalue(p, v, &booked); !why.isEmpty())
            throw bills::BillRefused(why);
        p.db.exec(QStringLiteral("update st_adjustdetail set accqty = ?, oldprice = ?, plamount = ? where "
                                 "adjustdetailid = ?"),
                  {qty.toVariant(), oldPrice.toVariant(), booked.toVariant(), rowId});
    }
}

const openlines::Registrar countLines({
    {.name = "st_bal",
     .kind = openlines::Kind::Reserved,
     .referBillType = 6,
     .from = "st_baldetail d join st_bal h on h.balid = d.balid",
     // Open counts of one store that list the same goods found one shortfall, not one each:
     // the newest of them reserves it (what the store was last found to hold), the older
     // ones nothing.
     .where = "h.billstate = 0 and d.plqty < 0 and not exists (select 1 from st_bal n join st_baldetail m on m.balid "
              "= n.balid and m.goodsid = d.goodsid where n.billstate = 0 and n.storeid = h.storeid and n.balid > "
              "h.balid)",
     .goods = "d.goodsid",
     .store = "h.storeid",
     .qty = "-d.plqty",
     .billId = "h.balid",
     .billCode = "h.billcode",
     .billDate = "h.billdate",
     .billType = "case h.billtype when 1 then '盘点废品' else '盘点良品' end"},
});

struct Registration {
    Registration()
    {
        stockbills::registerOwnKind(
            {.kind = kCountKind,
             .name = "st_bal",
             .codeSeries = 23,
             .tables = stockbills::ownTables("st_bal", "balid", "st_baldetail", "baldetailid"),
             .checkHeader = checkCountHeader,
             .checkRow = [](ProcCall &p, qint64 id, qint64 rowId) { checkCountRow(p, id, rowId); },
             .beforeChange = beforeCountChange,
             .beforeRemove = countStoreOfOperator,
             .move = countMove,
             .undo = countUndo,
             .remarkBytes = kRemarkBytes,
             .lookups = {bills::lookups::kDepartment, bills::lookups::kSalesman}});
        stockbills::registerOwnKind(
            {.kind = kAdjustKind,
             .name = "st_adjust",
             .codeSeries = 26,
             .tables = stockbills::ownTables("st_adjust", "adjustid", "st_adjustdetail", "adjustdetailid"),
             .checkWriter = adjustWriter,
             .checkHeader = [](ProcCall &, qint64) {}, // no header field is required
             .checkRow = checkAdjustRow,
             .move = adjustMove,
             .remarkBytes = kRemarkBytes,
             .lookups = {bills::lookups::kDepartment, bills::lookups::kSalesman}});
    }
};
const Registration registration;

} // namespace

} // namespace vendrel::server::stockcount
