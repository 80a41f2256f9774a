// SPDX-License-Identifier: GPL-3.0-or-later
// Asset receipts (family 2, kind 10) and asset borrow/return bills (kind 11). They move
// no goods stock: their audits move the counts of the catalogue's assets, which no
// other write changes.
// - A receipt takes assets in use into store: instock += qty; its un-audit takes them
//   out again, refused when fewer are in store than it brought.
// - A borrow (billtype 0) takes them from store onto loan: instock −= qty,
//   outstock += qty, refused when fewer are in store; a return (billtype 1) the
//   reverse, refused when fewer are on loan. The un-audit reverses with the same check;
//   that of a return is refused as well when its asset is stopped.
//   The applicant may be any staff in use, or nobody: asked of one a new bill or a
//   header change puts there, so that a bill whose applicant left since stays editable
//   and auditable.
// The header's provider, freight mode, department and salesman are on file or none, with
// the bill date, on a new bill and a header change (the audit alone does not ask again);
// a provider a save puts there is one the box lists, a provider in use other than company
// 1, so that one who lost the role or was stopped since keeps his receipts editable and
// auditable.
// No count goes below 0. A remark holds 500 bytes, a receipt's freight-bill number 20
// (a Chinese character two). Row amounts and the receipt's total are the server's, each
// below 10^14 ("单据的总金额太大！" for a total beyond). Every step keeps to the scope of
// the bills' list (the operator's own as applicant under 2700202, else his departments').
#include "common/decimal.h"
#include "common/text.h"
#include "server/core/billregistry.h"
#include "server/core/procedures.h"
#include "server/procs/stock_kinds.h"

namespace vendrel::server::assetbills {

namespace {

constexpr int kReceiptKind = 10;
constexpr int kBorrowKind = 11;
// The lists of receipts and of borrow/return bills, whose data scope their steps keep to.
constexpr int kReceiptList = 183;
constexpr int kBorrowList = 185;

const QString kNoBill = QStringLiteral("单据不存在，请刷新后重试！");
const QString kNoProvider = QStringLiteral("厂商不存在！");
const QString kBadType = QStringLiteral("单据类型错误！");
const QString kNoApplicant = QStringLiteral("该申请人不存在，请重新选择！");
const QString kNoRow = QStringLiteral("明细记录不存在，请刷新后重试！");
const QString kNoAsset = QStringLiteral("资产不存在！");
const QString kAssetStopped = QStringLiteral("资产【%1】已停用！");
const QString kBadQty = QStringLiteral("资产【%1】的数量必须大于零！");
const QString kBadPrice = QStringLiteral("资产【%1】的单价不能小于零！");
const QString kShortForUnaudit = QStringLiteral("资产在库数量不足，不能反审核！");
const QString kShortInStore = QStringLiteral("资产【%1】在库数量不足！");
const QString kShortOnLoan = QStringLiteral("资产【%1】借用数量不足！");
const QString kTooLarge = QStringLiteral("资产【%1】的数量、单价或金额太大！");
const QString kExpressTooLong = QStringLiteral("货运单号太长！");
// The widths in bytes the entry forms count (a Chinese character two).
constexpr int kRemarkBytes = 500;
constexpr int kExpressBytes = 20;

Decimal storedFigure(const QVariant &v, const QString &name)
{
    return stockbills::storedFigure(v, kTooLarge.arg(name));
}

// A row's asset: its name, refused when unknown or stopped.
QString assetInUse(const QVariant &name, const QVariant &useflag)
{
    if (name.isNull())
        throw bills::BillRefused(kNoAsset);
    if (useflag.toInt() != 0)
        throw bills::BillRefused(kAssetStopped.arg(name.toString()));
    return name.toString();
}

struct AssetRow {
    qint64 asset = 0;
    Decimal qty;
};

QList<AssetRow> rowsOf(ProcCall &p, const QString &table, const QString &key, qint64 id)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select assetsid, qty from %1 where %2 = ? order by assetsid").arg(table, key), {id});
    QList<AssetRow> out;
    for (const auto &row : r.rows)
        out.append({row.value(0).toLongLong(), Decimal::fromVariant(row.value(1))});
    return out;
}

// A refusal naming the asset where its text has a place for it.
QString naming(const QString &text, const QString &name)
{
    return text.contains(QLatin1String("%1")) ? text.arg(name) : text;
}

// Moves qty of an asset between its counts: store by inStore, loan by onLoan (each −1,
// 0 or 1 times qty); the refusal names the count that would go below 0. Nothing goes on
// loan of a stopped asset (the un-audit of a return neither): the bills name assets in
// use only, so that loan could not come back.
void moveCounts(ProcCall &p, const AssetRow &r, int inStore, int onLoan, const QString &shortStore,
                const QString &shortLoan)
{
    const RowPacket a = p.db.query(
        QStringLiteral("select name, instock, outstock, useflag from st_assets where assetsid = ?"), {r.asset});
    if (a.rows.isEmpty())
        throw bills::BillRefused(kNoAsset);
    const auto &row = a.rows.first();
    if (onLoan > 0)
        assetInUse(row.value(0), row.value(3));
    const Decimal store = Decimal::fromVariant(row.value(1)) + (inStore < 0 ? -r.qty : inStore > 0 ? r.qty : Decimal());
    const Decimal loan = Decimal::fromVariant(row.value(2)) + (onLoan < 0 ? -r.qty : onLoan > 0 ? r.qty : Decimal());
    if (!Decimal::storable(store) || !Decimal::storable(loan))
        throw bills::BillRefused(kTooLarge.arg(row.value(0).toString()));
    if (store.isNegative())
        throw bills::BillRefused(naming(shortStore, row.value(0).toString()));
    if (loan.isNegative())
        throw bills::BillRefused(naming(shortLoan, row.value(0).toString()));
    p.db.exec(QStringLiteral("update st_assets set instock = ?, outstock = ? where assetsid = ?"),
              {store.rounded(Decimal::kQuantityPlaces).toVariant(), loan.rounded(Decimal::kQuantityPlaces).toVariant(),
               r.asset});
}

// ---------------------------------------------------------------- receipts

// A freight-bill number of at most 20 bytes; a provider, when named, is a known company
// (the provider role, in use, is asked by the lookups of one a save puts there).
void checkReceiptHeader(ProcCall &p, qint64 id)
{
    const RowPacket h =
        p.db.query(QStringLiteral("select providerid, express from st_assetsin where assetsinid = ?"), {id});
    if (h.rows.isEmpty())
        throw bills::BillRefused(kNoBill);
    if (textWidth(h.rows.first().value(1).toString()) > kExpressBytes)
        throw bills::BillRefused(kExpressTooLong);
    const QVariant provider = h.rows.first().value(0);
    if (provider.isNull() || provider.toLongLong() <= 0)
        return;
    if (!p.onFile("aa_company", "companyid", provider.toLongLong()))
        throw bills::BillRefused(kNoProvider);
}

// A saved row: an asset in use, a quantity above 0, a price not below 0; the amount is
// qty × newprice.
void checkReceiptRow(ProcCall &p, qint64, qint64 rowId)
{
    const RowPacket r = p.db.query(QStringLiteral("select d.qty, d.newprice, a.name, a.useflag from st_assetsindetail d "
                                                  "left join st_assets a on a.assetsid = d.assetsid where "
                                                  "d.assetsindetailid = ?"),
                                   {rowId});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoRow);
    const auto &row = r.rows.first();
    const QString name = assetInUse(row.value(2), row.value(3));
    const Decimal qty = storedFigure(row.value(0), name).rounded(Decimal::kQuantityPlaces);
    if (!qty.isPositive())
        throw bills::BillRefused(kBadQty.arg(name));
    const Decimal price = storedFigure(row.value(1), name).rounded(Decimal::kPricePlaces);
    if (price.isNegative())
        throw bills::BillRefused(kBadPrice.arg(name));
    const Decimal amount = stockbills::storedProduct(qty, price, kTooLarge.arg(name));
    p.db.exec(QStringLiteral("update st_assetsindetail set qty = ?, newprice = ?, amount = ? where "
                             "assetsindetailid = ?"),
              {qty.toVariant(), price.toVariant(), amount.toVariant(), rowId});
}

// The total is the sum of the rows' amounts, a figure its column holds.
void receiptTotal(ProcCall &p, qint64 id)
{
    Decimal sum;
    for (const auto &r :
         p.db.query(QStringLiteral("select amount from st_assetsindetail where assetsinid = ?"), {id}).rows) {
        sum += Decimal::fromVariant(r.value(0));
        if (!Decimal::storable(sum))
            throw bills::BillRefused(bills::kTotalTooLarge);
    }
    p.db.exec(QStringLiteral("update st_assetsin set totalamount = ? where assetsinid = ?"), {sum.toVariant(), id});
}

void receiptMove(ProcCall &p, qint64 id)
{
    const RowPacket ids = p.db.query(
        QStringLiteral("select assetsindetailid from st_assetsindetail where assetsinid = ? order by assetsindetailid"),
        {id});
    for (const auto &r : ids.rows)
        checkReceiptRow(p, id, r.value(0).toLongLong());
    receiptTotal(p, id);
    for (const AssetRow &r : rowsOf(p, QStringLiteral("st_assetsindetail"), QStringLiteral("assetsinid"), id))
        moveCounts(p, r, 1, 0, kShortInStore, kShortOnLoan);
}

void receiptUndo(ProcCall &p, qint64 id)
{
    for (const AssetRow &r : rowsOf(p, QStringLiteral("st_assetsindetail"), QStringLiteral("assetsinid"), id))
        moveCounts(p, r, -1, 0, kShortForUnaudit, kShortOnLoan);
}

// ---------------------------------------------------------------- borrow and return

int borrowType(ProcCall &p, qint64 id)
{
    const QVariant t = p.db.scalar(QStringLiteral("select billtype from st_assetsborrow where assetsborrowid = ?"), {id});
    if (!t.isValid())
        throw bills::BillRefused(kNoBill);
    return t.toInt();
}

// A borrow or a return.
void checkBorrowHeader(ProcCall &p, qint64 id)
{
    const int type = borrowType(p, id);
    if (type != 0 && type != 1)
        throw bills::BillRefused(kBadType);
}

// The applicant box lists the staff in use; one who left since the save put him there
// keeps his bills editable and auditable.
const bills::HeaderLookup kApplicant{"salesmanid", "aa_staff", "staffid", kNoApplicant, "x.useflag = 0"};

void checkBorrowRow(ProcCall &p, qint64, qint64 rowId)
{
    const RowPacket r = p.db.query(QStringLiteral("select d.qty, a.name, a.useflag from st_assetsborrowdetail d "
                                                  "left join st_assets a on a.assetsid = d.assetsid where "
                                                  "d.assetsborrowdetailid = ?"),
                                   {rowId});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoRow);
    const auto &row = r.rows.first();
    const QString name = assetInUse(row.value(1), row.value(2));
    const Decimal qty = storedFigure(row.value(0), name).rounded(Decimal::kQuantityPlaces);
    if (!qty.isPositive())
        throw bills::BillRefused(kBadQty.arg(name));
    p.db.exec(QStringLiteral("update st_assetsborrowdetail set qty = ? where assetsborrowdetailid = ?"),
              {qty.toVariant(), rowId});
}

// direction 1 applies the bill, −1 takes it back.
void borrowCounts(ProcCall &p, qint64 id, int direction)
{
    const int toLoan = (borrowType(p, id) == 0 ? 1 : -1) * direction;
    for (const AssetRow &r : rowsOf(p, QStringLiteral("st_assetsborrowdetail"), QStringLiteral("assetsborrowid"), id))
        moveCounts(p, r, -toLoan, toLoan, kShortInStore, kShortOnLoan);
}

void borrowMove(ProcCall &p, qint64 id)
{
    const RowPacket ids = p.db.query(QStringLiteral("select assetsborrowdetailid from st_assetsborrowdetail where "
                                                    "assetsborrowid = ? order by assetsborrowdetailid"),
                                     {id});
    for (const auto &r : ids.rows)
        checkBorrowRow(p, id, r.value(0).toLongLong());
    borrowCounts(p, id, 1);
}

bills::BillTables receiptTables()
{
    bills::BillTables t =
        stockbills::ownTables("st_assetsin", "assetsinid", "st_assetsindetail", "assetsindetailid");
    t.serverColumns << QStringLiteral("totalamount");
    return t;
}

struct Registration {
    Registration()
    {
        stockbills::registerOwnKind({.kind = kReceiptKind,
                                     .name = "st_assetsin",
                                     .codeSeries = 32,
                                     .tables = receiptTables(),
                                     .createColumns = {QStringLiteral("totalamount")},
                                     .createValues = {0},
                                     .checkHeader = checkReceiptHeader,
                                     .checkRow = checkReceiptRow,
                                     .afterChange = receiptTotal,
                                     .move = receiptMove,
                                     .undo = receiptUndo,
                                     .scopeQuery = kReceiptList,
                                     .remarkBytes = kRemarkBytes,
                                     .lookups = {bills::lookups::kProvider, bills::lookups::kTraffic,
                                                 bills::lookups::kDepartment, bills::lookups::kSalesman}});
        stockbills::registerOwnKind({.kind = kBorrowKind,
                                     .name = "st_assetsborrow",
                                     .codeSeries = 35,
                                     .tables = stockbills::ownTables("st_assetsborrow", "assetsborrowid",
                                                                     "st_assetsborrowdetail", "assetsborrowdetailid"),
                                     .checkHeader = checkBorrowHeader,
                                     .checkRow = checkBorrowRow,
                                     .move = borrowMove,
                                     .undo = [](ProcCall &p, qint64 id) { borrowCounts(p, id, -1); },
                                     .scopeQuery = kBorrowList,
                                     .remarkBytes = kRemarkBytes,
                                     .lookups = {bills::lookups::kDepartment, kApplicant}});
    }
};
const Registration registration;

} // namespace

} // namespace vendrel::server::assetbills
