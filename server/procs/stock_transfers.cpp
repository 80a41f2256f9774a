// SPDX-License-Identifier: GPL-3.0-or-later
// Transfer bills (family 2, kind 1), transfer applications (kind 12; un-audit and
// delete as kind 14) and shortage applications (kind 7).
// - A transfer moves each row out of its out store at the store's cost and into its in
//   store at that value; both stores are in use, of the bill's stock type (typeflag =
//   billtype, which stays as the bill was made) and different. A row may quote an open
//   row of an audited application of the same type (referbilltype 1) whose store is the
//   transfer's in store (申请调入) or out store (申请拨出); the application row's
//   referqty counts what its quoting rows hold, at every save and delete of an open
//   transfer, to the quantities' 4 places (SQLite adds decimals as binary fractions:
//   0.1 + 0.2 would hold 0.30000000000000004).
//   A row that comes to quote one names an application the operator's list (申请查询)
//   shows him; a row quoting anew or raised takes no more than the application row
//   holds open: its qty less what 终止 closed of it less what other rows quote. What a
//   row gives up for good of a row closed by 终止 (deleted, alone or with its transfer,
//   or moved to another row) is closed with it.
// - An application moves no stock; its application type (filedtype) and stock type
//   (billtype) stay as it was made; while a transfer quotes one of its rows it is not
//   un-audited; a row 终止 closed stays closed through an un-audit and a change.
// - A shortage application moves no stock; its kind (billtype) stays as it was made;
//   while a purchase order quotes one of its rows (referqty) it is not un-audited.
// - An open application of either kind, or one of its rows, is not deleted while a
//   transfer row or an order row quotes it: it is quoted by none but in older account
//   sets (its un-audit is refused while one is), whose quoting rows would be left naming
//   a row that is gone; such a row, changed, keeps its goods, and a transfer
//   application row keeps counting what quotes it.
// A clerk kept to stores changes, un-audits and deletes only the transfers and applications
// whose stores, as they stand, are his.
// Only open bills change or are deleted; amounts are the server's. The header remark of
// each kind holds 100 bytes as its entry counts them (a Chinese character two).
#include "server/core/billregistry.h"
#include "server/core/openlines.h"
#include "server/core/stockledger.h"
#include "server/procs/stock_kinds.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QVariantMap>
#include <utility>

namespace vendrel::server::stocktransfers {

namespace {

constexpr int kTransfer = 1;
constexpr int kShortage = 7;
constexpr int kApplication = 12;
constexpr int kApplicationUndo = 14;
constexpr int kApplicationLog = 32;
constexpr int kQuotesApplication = 1;
constexpr int kApplicationList = 214;

const QString kNoBill = QStringLiteral("单据不存在，请刷新后重试！");
const QString kNoRow = QStringLiteral("明细记录不存在，请刷新后重试！");
const QString kBadBillType = QStringLiteral("单据类型错误！");
const QString kNoOutStore = QStringLiteral("调出仓库不能为空，请重新选择！");
const QString kNoInStore = QStringLiteral("调入仓库不能为空，请重新选择！");
const QString kNoApplyStore = QStringLiteral("仓库不能为空，请重新选择！");
const QString kSameStores = QStringLiteral("调出仓库和调入仓库不能相同！");
const QString kNoGoods = QStringLiteral("产品不存在！");
const QString kGoodsStopped = QStringLiteral("产品【%1】已停用！");
const QString kBadQty = QStringLiteral("产品【%1】的数量必须大于零！");
const QString kBadRefer = QStringLiteral("引用的调拨申请明细不存在或不符！");
const QString kReferClosed = QStringLiteral("引用的调拨申请明细【%1】已完成或已终止！");
const QString kOverApplied = QStringLiteral("产品【%1】的数量超过调拨申请的未调拨数量(%2)！");
const QString kApplicationQuoted = QStringLiteral("该申请单已被调拨单引用，不能反审核！");
const QString kShortageQuoted = QStringLiteral("该缺件申请单已被采购订单引用，不能反审核！");
const QString kTypesFixed = QStringLiteral("申请类型和单据类型不能修改！");
const QString kKindFixed = QStringLiteral("单据类型不能修改！");
const QString kQuotedDelete = QStringLiteral("该单据已被其它单据引用，不能删除！");
const QString kQuotedChange = QStringLiteral("该单据已被其它单据引用，不能修改！");

// ---------------------------------------------------------------- shared checks

// The goods and quantity of a saved row: goods in use, a quantity above 0.
struct Row {
    qint64 goods = 0;
    QString name;
    Decimal qty;
};
Row checkedRow(ProcCall &p, const QString &table, const QString &key, qint64 rowId)
{
    const RowPacket r = p.db.query(QStringLiteral("select d.goodsid, d.qty, g.name, g.useflag from %1 d left join "
                                                  "aa_goods g on g.goodsid = d.goodsid where d.%2 = ?")
                                       .arg(table, key),
                                   {rowId});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoRow);
    const auto &row = r.rows.first();
    if (row.value(2).isNull())
        throw bills::BillRefused(kNoGoods);
    if (row.value(3).toInt() != 0)
        throw bills::BillRefused(kGoodsStopped.arg(row.value(2).toString()));
    const Row out{row.value(0).toLongLong(), row.value(2).toString(),
                  stockbills::rowFigure(row.value(1), row.value(2).toString())};
    if (!out.qty.isPositive())
        throw bills::BillRefused(kBadQty.arg(out.name));
    return out;
}

// A priced row: the price not below 0, the amount price × qty.
void priceRow(ProcCall &p, const QString &table, const QString &key, qint64 rowId, const Row &row)
{
    const Decimal price =
        stockbills::rowFigure(p.db.scalar(QStringLiteral("select price from %1 where %2 = ?").arg(table, key), {rowId}),
                              row.name)
            .rounded(Decimal::kPricePlaces);
    if (price.isNegative())
        throw bills::BillRefused(stock::kNegativePrice.arg(row.name));
    p.db.exec(QStringLiteral("update %1 set price = ?, goodsamount = ? where %2 = ?").arg(table, key),
              {price.toVariant(), stockbills::rowProduct(row.qty, price, row.name).toVariant(), rowId});
}

// Refuses while a row of the bill counts quoted quantities.
void refuseWhileQuoted(ProcCall &p, const QString &table, const QString &key, qint64 id, const QString &why)
{
    if (p.db.scalar(QStringLiteral("select count(*) from %1 where %2 = ? and referqty > 0").arg(table, key), {id})
            .toLongLong() > 0)
        throw bills::BillRefused(why);
}

// The rows of other bills that quote an application's rows (referbilltype type).
struct Quoted {
    const char *detail, *key, *headerKey; // the application's rows
    const char *by;                       // the quoting rows
    int type;
};
const Quoted kApplicationRows{"st_applyallotdetail", "applyallotdetailid", "applyallotid", "st_allotdetail",
                              kQuotesApplication};
const Quoted kShortageRows{"st_shortstockdetail", "shortstockdetailid", "shortstockid", "pp_orderdetail", 3};

// Whether a row of another bill quotes a row of open bill id (or its row rowId when above 0).
bool quotedRows(ProcCall &p, const Quoted &q, qint64 id, qint64 rowId = 0)
{
    const bills::BillTables rows{QString(), QString::fromLatin1(q.headerKey), QString::fromLatin1(q.detail),
                                 QString::fromLatin1(q.key)};
    return bills::quotedBy(p.db, rows, {{QString::fromLatin1(q.by), QString::number(q.type)}}, id, rowId);
}

void refuseDeleteWhileQuoted(ProcCall &p, const Quoted &q, qint64 id)
{
    if (quotedRows(p, q, id))
        throw bills::BillRefused(kQuotedDelete);
}

QString quotedGoodsKey(const Quoted &q, qint64 rowId)
{
    return QStringLiteral("%1.quotedGoods.%2").arg(QString::fromLatin1(q.detail)).arg(rowId);
}

// Before a change of a quoted row: the change deleting it (the edit's @iFlag2 3) is
// refused; one changing it (2) notes its goods, which it keeps (keepQuotedGoods).
void guardQuotedRow(ProcCall &p, const Quoted &q, qint64 id)
{
    const int step = p.integer(QStringLiteral("@iFlag2"));
    if (step != 2 && step != 3)
        return;
    const QString detail = QString::fromLatin1(q.detail), key = QString::fromLatin1(q.key);
    const qint64 row = bills::rowIdOf(*bills::gateOf(p.db), detail, key, p.text(QStringLiteral("@strCondition")));
    if (!quotedRows(p, q, id, row))
        return;
    if (step == 3)
        throw bills::BillRefused(kQuotedDelete);
    bills::callMemo().insert(
        quotedGoodsKey(q, row),
        p.db.scalar(QStringLiteral("select goodsid from %1 where %2 = ?").arg(detail, key), {row}));
}

// After a change of a row: a quoted row keeps the goods the quoting rows name.
void keepQuotedGoods(const Quoted &q, qint64 rowId, qint64 goods)
{
    const QVariant before = bills::callMemo().take(quotedGoodsKey(q, rowId));
    if (before.isValid() && before.toLongLong() != goods)
        throw bills::BillRefused(kQuotedChange);
}

void nothing(ProcCall &, qint64) {}

// The stores a bill names as it stands (sql: its store ids, one parameter, the bill) are
// the operator's: a clerk kept to other stores neither changes, un-audits nor deletes
// another store's bill, nor moves it into his stores. Asked once a call.
void keepToOperatorsStores(ProcCall &p, const char *sql, qint64 id)
{
    const QString key = QStringLiteral("%1.stores:%2").arg(QString::fromLatin1(sql)).arg(id);
    if (bills::callMemo().contains(key))
        return;
    stockbills::refuseOthersStores(p, QString::fromLatin1(sql), {id});
    bills::callMemo().insert(key, true);
}

const char *const kTransferStores = "select s.storeid from aa_store s join st_allot a on s.storeid = a.outstoreid or "
                                    "s.storeid = a.instoreid where a.allotid = ?";
const char *const kApplicationStore = "select inoutstoreid from st_applyallot where applyallotid = ?";

// ---------------------------------------------------------------- transfers

using stockbills::keptAsBefore;
using stockbills::rememberKept;

struct Transfer {
    int type = 0;
    qint64 outStore = 0, inStore = 0;
};

Transfer transfer(ProcCall &p, qint64 id)
{
    const RowPacket r =
        p.db.query(QStringLiteral("select billtype, outstoreid, instoreid from st_allot where allotid = ?"), {id});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoBill);
    const auto &row = r.rows.first();
    return {row.value(0).toInt(), row.value(1).toLongLong(), row.value(2).toLongLong()};
}

bool knownType(int type) { return type == 0 || type == 1; }

QString transferTypeKey(qint64 id) { return QStringLiteral("st_allot.type:%1").arg(id); }

// Two different stores in use of the bill's type, both of the operator's stores; a
// change leaves the type as it was.
void checkTransfer(ProcCall &p, qint64 id)
{
    const Transfer t = transfer(p, id);
    if (!knownType(t.type))
        throw bills::BillRefused(kBadBillType);
    if (!keptAsBefore(transferTypeKey(id), {t.type}))
        throw bills::BillRefused(kKindFixed);
    stockbills::checkStore(p, t.outStore, t.type, kNoOutStore);
    stockbills::checkStore(p, t.inStore, t.type, kNoInStore);
    if (t.outStore == t.inStore)
        throw bills::BillRefused(kSameStores);
}

// The row the edit checked: the one added, when it adds a row.
QString checkedRowKey(qint64 id) { return QStringLiteral("st_allot.checkedRow.%1").arg(id); }

// A row added to the transfer (the edit's @iFlag2 1) changes none of the rows before it:
// they keep what they quote, and only the new row takes its quote.
bool addingRow(ProcCall &p) { return p.integer(QStringLiteral("@iFlag2")) == 1; }

void checkTransferRow(ProcCall &p, qint64 id, qint64 rowId)
{
    bills::callMemo().insert(checkedRowKey(id), rowId);
    const Row row = checkedRow(p, QStringLiteral("st_allotdetail"), QStringLiteral("allotdetailid"), rowId);
    priceRow(p, QStringLiteral("st_allotdetail"), QStringLiteral("allotdetailid"), rowId, row);
    const int refer =
        p.db.scalar(QStringLiteral("select referbilltype from st_allotdetail where allotdetailid = ?"), {rowId})
            .toInt();
    if (refer == 0)
        p.db.exec(QStringLiteral("update st_allotdetail set referbillid = 0 where allotdetailid = ?"), {rowId});
    else if (refer != kQuotesApplication)
        throw bills::BillRefused(kBadRefer);
}

const char *const kQuotingRows =
    "select allotdetailid, goodsid, qty, referbillid from st_allotdetail where allotid = ? "
    "and referbilltype = 1 order by allotdetailid";
const char *const kQuotingRow = "select allotdetailid, goodsid, qty, referbillid from st_allotdetail where "
                                "allotdetailid = ? and referbilltype = 1";

// What the transfer's rows quote of the application row.
Decimal quotedByTransfer(ProcCall &p, qint64 id, qint64 applicationRow)
{
    Decimal sum;
    for (const auto &r : p.db.query(QStringLiteral("select qty from st_allotdetail where allotid = ? and "
                                                   "referbilltype = 1 and referbillid = ?"),
                                    {id, applicationRow})
                             .rows)
        sum += Decimal::fromVariant(r.value(0));
    return sum;
}

void addQuoted(ProcCall &p, qint64 applicationRow, const Decimal &qty)
{
    p.db.exec(QStringLiteral("update st_applyallotdetail set referqty = round(referqty + ?, 4) where "
                             "applyallotdetailid = ?"),
              {qty.toVariant(), applicationRow});
    p.db.exec(QStringLiteral("update st_applyallotdetail set notqty = case when qty > referqty then round(qty - referqty, "
                             "4) else 0 end where applyallotdetailid = ?"),
              {applicationRow});
}

// What the transfers quote of an application row now (its referqty).
Decimal quotedOf(ProcCall &p, qint64 applicationRow)
{
    return Decimal::fromVariant(p.db.scalar(
        QStringLiteral("select referqty from st_applyallotdetail where applyallotdetailid = ?"), {applicationRow}));
}

QString quotedKey(qint64 id) { return QStringLiteral("st_allot.quoted.%1").arg(id); }
QString quotedBeforeKey(qint64 id) { return QStringLiteral("st_allot.quotedBefore.%1").arg(id); }
QString quoteOf(const QVariant &row, qint64 applicationRow)
{
    return QStringLiteral("%1:%2").arg(row.toLongLong()).arg(applicationRow);
}

// Before a change or delete of an open transfer its rows give back what they quoted
// (the rows, what they quoted and how much are remembered for the rest of the call, with
// each application row's referqty before, and the bill's type, which the change must
// leave as it is); a row added gives back nothing ...
void releaseQuotes(ProcCall &p, qint64 id)
{
    keepToOperatorsStores(p, kTransferStores, id);
    if (const QVariant type = p.db.scalar(QStringLiteral("select billtype from st_allot where allotid = ?"), {id});
        type.isValid() && !type.isNull())
        rememberKept(transferTypeKey(id), {type});
    const RowPacket rows = addingRow(p) ? RowPacket() : p.db.query(QString::fromLatin1(kQuotingRows), {id});
    QVariantMap held, before;
    for (const auto &r : rows.rows) {
        const QString applicationRow = QString::number(r.value(3).toLongLong());
        if (!before.contains(applicationRow))
            before.insert(applicationRow, quotedOf(p, r.value(3).toLongLong()).toVariant());
        addQuoted(p, r.value(3).toLongLong(), -Decimal::fromVariant(r.value(2)));
        held.insert(quoteOf(r.value(0), r.value(3).toLongLong()), r.value(2));
    }
    bills::callMemo().insert(quotedKey(id), held);
    bills::callMemo().insert(quotedBeforeKey(id), before);
}

// What a change of the transfer's rows gave up for good of the application rows they
// quoted (a row deleted, or quoting another row now: its quote is not in `present`) is
// closed with them where 终止 closed the row (bills::closeGivenBack); a row lowered
// keeps what it may take again.
void closeGivenUp(ProcCall &p, qint64 id, const QVariantMap &held, const QSet<QString> &present)
{
    const QVariantMap before = bills::callMemo().take(quotedBeforeKey(id)).toMap();
    QSet<qint64> done;
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (present.contains(it.key()))
            continue;
        const qint64 applicationRow = it.key().section(QLatin1Char(':'), 1).toLongLong();
        if (done.contains(applicationRow))
            continue;
        done.insert(applicationRow);
        bills::closeGivenBack(p, QStringLiteral("st_applyallotdetail"), QStringLiteral("applyallotdetailid"),
                              applicationRow, Decimal::fromVariant(before.value(QString::number(applicationRow))));
    }
}

// Before a delete of an open transfer its rows give up for good what they quoted: it is
// closed with them where 终止 closed the application row (bills::closeGivenBack).
void releaseQuotesForGood(ProcCall &p, qint64 id)
{
    keepToOperatorsStores(p, kTransferStores, id);
    const RowPacket rows = p.db.query(QString::fromLatin1(kQuotingRows), {id});
    QMap<qint64, Decimal> before; // each application row's referqty before
    for (const auto &r : rows.rows) {
        const qint64 applicationRow = r.value(3).toLongLong();
        if (!before.contains(applicationRow))
            before.insert(applicationRow, quotedOf(p, applicationRow));
        addQuoted(p, applicationRow, -Decimal::fromVariant(r.value(2)));
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        bills::closeGivenBack(p, QStringLiteral("st_applyallotdetail"), QStringLiteral("applyallotdetailid"), it.key(),
                              it.value());
}

// ... and after it they (a row added: that row alone) quote again what they name now,
// each a row of the goods, of an audited application of the bill's type and store; a
// row quoted anew must still be open (something left, not closed by 终止) and of an
// application the operator's list shows him (the picker offers no other; to him any
// other is not there), one the row quoted before stays quoted. A row quoted anew or
// raised keeps the rows quoting its application row within what that row holds open.
void takeQuotes(ProcCall &p, qint64 id)
{
    const Transfer t = transfer(p, id);
    const QVariantMap held = bills::callMemo().take(quotedKey(id)).toMap();
    const QVariant added = bills::callMemo().take(checkedRowKey(id));
    const RowPacket rows = addingRow(p) ? p.db.query(QString::fromLatin1(kQuotingRow), {added})
                                        : p.db.query(QString::fromLatin1(kQuotingRows), {id});
    QList<std::pair<qint64, qint64>> limited; // application rows to keep within, with the goods
    QSet<QString> present;                    // the quotes the rows hold now
    for (const auto &r : rows.rows) {
        const qint64 applicationRow = r.value(3).toLongLong();
        const RowPacket a = p.db.query(
            QStringLiteral("select d.goodsid, d.qty, d.referqty, d.escqty, h.billstate, h.billtype, h.filedtype, "
                           "h.inoutstoreid, h.billcode from st_applyallotdetail d join st_applyallot h on "
                           "h.applyallotid = d.applyallotid where d.applyallotdetailid = ?"),
            {applicationRow});
        if (a.rows.isEmpty())
            throw bills::BillRefused(kBadRefer);
        const auto &row = a.rows.first();
        const qint64 store = row.value(6).toInt() == 0 ? t.inStore : t.outStore;
        if (row.value(0).toLongLong() != r.value(1).toLongLong() || row.value(4).toInt() != 1 ||
            row.value(5).toInt() != t.type || row.value(7).toLongLong() != store)
            throw bills::BillRefused(kBadRefer);
        const QString quote = quoteOf(r.value(0), applicationRow);
        present.insert(quote);
        const bool quotedBefore = held.contains(quote);
        const Decimal qty = Decimal::fromVariant(r.value(2));
        if (!quotedBefore) {
            if (!bills::quotedBillShown(p, kApplicationList, QStringLiteral("applyallotid"),
                                        QStringLiteral("st_applyallotdetail"), QStringLiteral("applyallotdetailid"),
                                        applicationRow))
                throw bills::BillRefused(kBadRefer);
            if (!Decimal::fromVariant(row.value(3)).isZero() ||
                !(Decimal::fromVariant(row.value(1)) - Decimal::fromVariant(row.value(2))).isPositive())
                throw bills::BillRefused(kReferClosed.arg(row.value(8).toString()));
        }
        if (!quotedBefore || qty > Decimal::fromVariant(held.value(quote)))
            limited.append({applicationRow, r.value(1).toLongLong()});
        addQuoted(p, applicationRow, qty);
    }
    for (const auto &[applicationRow, goods] : limited) {
        const RowPacket a = p.db.query(QStringLiteral("select qty, referqty, escqty from st_applyallotdetail where "
                                                      "applyallotdetailid = ?"),
                                       {applicationRow});
        const auto &row = a.rows.first();
        const Decimal limit = Decimal::fromVariant(row.value(0)) - Decimal::fromVariant(row.value(2));
        const Decimal quoted = Decimal::fromVariant(row.value(1));
        if (quoted > limit) {
            const Decimal open = limit - (quoted - quotedByTransfer(p, id, applicationRow));
            throw bills::BillRefused(kOverApplied.arg(
                p.db.scalar(QStringLiteral("select name from aa_goods where goodsid = ?"), {goods}).toString(),
                (open.isNegative() ? Decimal() : open).toString()));
        }
    }
    closeGivenUp(p, id, held, present);
}

// Each row leaves the out store at its cost and enters the in store at the value the
// journal answered for the move out; the row keeps that value.
void moveTransfer(ProcCall &p, qint64 id)
{
    const Transfer t = transfer(p, id);
    const RowPacket rows = p.db.query(
        QStringLiteral(
            "select allotdetailid, goodsid, qty from st_allotdetail where allotid = ? order by allotdetailid"),
        {id});
    for (const auto &r : rows.rows) {
        const qint64 rowId = r.value(0).toLongLong();
        const Decimal qty = Decimal::fromVariant(r.value(2));
        stock::Movement m{.family = bills::Stock,
                          .kind = kTransfer,
                          .billId = id,
                          .rowId = rowId,
                          .goodsId = r.value(1).toLongLong(),
                          .storeId = t.outStore,
                          .qty = -qty,
                          .price = {}};
        const stock::Booking out = stockbills::postOrRefuse(p, m);
        const Decimal price = out.price;
        const Decimal amount = -out.amount;
        m.storeId = t.inStore;
        m.qty = qty;
        m.price = price;
        m.value = amount;
        stockbills::postOrRefuse(p, m);
        p.db.exec(QStringLiteral("update st_allotdetail set price = ?, goodsamount = ? where allotdetailid = ?"),
                  {price.toVariant(), amount.toVariant(), rowId});
    }
}

// ---------------------------------------------------------------- applications

QString typesKey(qint64 id) { return QStringLiteral("st_applyallot.types:%1").arg(id); }

QString closedKey(qint64 rowId) { return QStringLiteral("st_applyallotdetail.closed.%1").arg(rowId); }

// Before a change of a row (the edit's @iFlag2 2): what 终止 closed of it, read before the
// client's values are written.
void rememberClosed(ProcCall &p, qint64 id)
{
    if (p.integer(QStringLiteral("@iFlag2")) != 2)
        return;
    const qint64 row = bills::rowIdOf(*bills::gateOf(p.db), QStringLiteral("st_applyallotdetail"),
                                      QStringLiteral("applyallotdetailid"), p.text(QStringLiteral("@strCondition")));
    bills::callMemo().insert(closedKey(row), p.db.scalar(QStringLiteral("select escqty from st_applyallotdetail where "
                                                                        "applyallotdetailid = ? and applyallotid = ?"),
                                                         {row, id}));
}

// Before a change: the types the application has, which the change must leave as they are.
void rememberApplicationTypes(ProcCall &p, qint64 id)
{
    keepToOperatorsStores(p, kApplicationStore, id);
    guardQuotedRow(p, kApplicationRows, id);
    rememberClosed(p, id);
    const RowPacket r =
        p.db.query(QStringLiteral("select billtype, filedtype from st_applyallot where applyallotid = ?"), {id});
    if (!r.rows.isEmpty())
        rememberKept(typesKey(id), {r.rows.first().value(0), r.rows.first().value(1)});
}

void checkApplication(ProcCall &p, qint64 id)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select billtype, filedtype, inoutstoreid from st_applyallot where applyallotid = ?"), {id});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoBill);
    const auto &row = r.rows.first();
    if (!knownType(row.value(0).toInt()) || !knownType(row.value(1).toInt()))
        throw bills::BillRefused(kBadBillType);
    if (!keptAsBefore(typesKey(id), {row.value(0), row.value(1)}))
        throw bills::BillRefused(kTypesFixed);
    stockbills::checkStore(p, row.value(2).toLongLong(), row.value(0).toInt(), kNoApplyStore);
}

// An open application's row is quoted by nobody but in older account sets: all of it is
// open less what the transfer rows quoting it hold. A row closed by 终止 before the
// application was un-audited stays closed (bills::closedAfterChange), as an order row
// does; a new row, or one never closed, is open.
void checkApplicationRow(ProcCall &p, qint64, qint64 rowId)
{
    const Row row = checkedRow(p, QStringLiteral("st_applyallotdetail"), QStringLiteral("applyallotdetailid"), rowId);
    keepQuotedGoods(kApplicationRows, rowId, row.goods);
    priceRow(p, QStringLiteral("st_applyallotdetail"), QStringLiteral("applyallotdetailid"), rowId, row);
    p.db.exec(QStringLiteral("update st_applyallotdetail set referqty = round((select coalesce(sum(q.qty), 0) from "
                             "st_allotdetail q where q.referbilltype = ? and q.referbillid = ?), 4) "
                             "where applyallotdetailid = ?"),
              {kQuotesApplication, rowId, rowId});
    p.db.exec(
        QStringLiteral("update st_applyallotdetail set notqty = case when qty > referqty then round(qty - referqty, "
                       "4) else 0 end where applyallotdetailid = ?"),
        {rowId});
    const Decimal closedBefore = Decimal::fromVariant(bills::callMemo().take(closedKey(rowId)));
    const Decimal open = Decimal::fromVariant(
        p.db.scalar(QStringLiteral("select notqty from st_applyallotdetail where applyallotdetailid = ?"), {rowId}));
    p.db.exec(QStringLiteral("update st_applyallotdetail set escqty = ? where applyallotdetailid = ?"),
              {bills::closedAfterChange(closedBefore, open).toVariant(), rowId});
}

void refuseApplicationDelete(ProcCall &p, qint64 id)
{
    keepToOperatorsStores(p, kApplicationStore, id);
    refuseDeleteWhileQuoted(p, kApplicationRows, id);
}

void keepQuotedApplication(ProcCall &p, qint64 id)
{
    keepToOperatorsStores(p, kApplicationStore, id);
    refuseWhileQuoted(p, QStringLiteral("st_applyallotdetail"), QStringLiteral("applyallotid"), id, kApplicationQuoted);
}

// ---------------------------------------------------------------- shortages

QString shortageKindKey(qint64 id) { return QStringLiteral("st_shortstock.kind:%1").arg(id); }

QVariant shortageKind(ProcCall &p, qint64 id)
{
    return p.db.scalar(QStringLiteral("select billtype from st_shortstock where shortstockid = ?"), {id});
}

// Before a change: the kind the application has, which the change must leave as it is.
void rememberShortageKind(ProcCall &p, qint64 id)
{
    guardQuotedRow(p, kShortageRows, id);
    if (const QVariant kind = shortageKind(p, id); kind.isValid() && !kind.isNull())
        rememberKept(shortageKindKey(id), {kind});
}

void checkShortage(ProcCall &p, qint64 id)
{
    const QVariant type = shortageKind(p, id);
    if (!type.isValid() || type.isNull())
        throw bills::BillRefused(kNoBill);
    if (type.toInt() < 0 || type.toInt() > 3)
        throw bills::BillRefused(kBadBillType);
    if (!keptAsBefore(shortageKindKey(id), {type}))
        throw bills::BillRefused(kKindFixed);
}

void refuseShortageDelete(ProcCall &p, qint64 id) { refuseDeleteWhileQuoted(p, kShortageRows, id); }

void checkShortageRow(ProcCall &p, qint64, qint64 rowId)
{
    keepQuotedGoods(
        kShortageRows, rowId,
        checkedRow(p, QStringLiteral("st_shortstockdetail"), QStringLiteral("shortstockdetailid"), rowId).goods);
}

void keepQuotedShortage(ProcCall &p, qint64 id)
{
    refuseWhileQuoted(p, QStringLiteral("st_shortstockdetail"), QStringLiteral("shortstockid"), id, kShortageQuoted);
}

bills::BillTables withServerRows(bills::BillTables t, const QStringList &rows)
{
    t.serverDetailColumns = rows;
    return t;
}

struct Registration {
    Registration()
    {
        stockbills::registerOwnKind(
            {.kind = kTransfer,
             .name = "st_allot",
             .codeSeries = 20,
             .tables = stockbills::ownTables("st_allot", "allotid", "st_allotdetail", "allotdetailid"),
             .checkHeader = checkTransfer,
             .checkRow = checkTransferRow,
             .beforeChange = releaseQuotes,
             .afterChange = takeQuotes,
             .beforeRemove = releaseQuotesForGood,
             .move = moveTransfer,
             .remarkBytes = 100,
             .lookups = {bills::lookups::kDepartment, bills::lookups::kSalesman}});
        stockbills::registerOwnKind(
            {.kind = kApplication,
             .name = "st_applyallot",
             .codeSeries = 41,
             .tables = withServerRows(
                 stockbills::ownTables("st_applyallot", "applyallotid", "st_applyallotdetail", "applyallotdetailid"),
                 {QStringLiteral("referqty"), QStringLiteral("notqty"), QStringLiteral("escqty")}),
             .checkHeader = checkApplication,
             .checkRow = checkApplicationRow,
             .beforeChange = rememberApplicationTypes,
             .beforeRemove = refuseApplicationDelete,
             .move = nothing,
             .undo = keepQuotedApplication,
             .remarkBytes = 100,
             .lookups = {bills::lookups::kDepartment, bills::lookups::kSalesman}});
        // The application lists un-audit and delete under a kind of their own.
        bills::registerKind(bills::Stock, kApplicationUndo, bills::Step::Unaudit,
                            QStringLiteral("st_applyallot_unaudit"));
        bills::registerKind(bills::Stock, kApplicationUndo, bills::Step::Delete,
                            QStringLiteral("st_applyallot_delete"));
        bills::setLogKind(bills::Stock, kApplicationUndo, kApplicationLog);
        stockbills::registerOwnKind(
            {.kind = kShortage,
             .name = "st_shortstock",
             .codeSeries = 28,
             .tables = withServerRows(
                 stockbills::ownTables("st_shortstock", "shortstockid", "st_shortstockdetail", "shortstockdetailid"),
                 {QStringLiteral("referqty")}),
             .checkHeader = checkShortage,
             .checkRow = checkShortageRow,
             .beforeChange = rememberShortageKind,
             .beforeRemove = refuseShortageDelete,
             .move = nothing,
             .undo = keepQuotedShortage,
             .remarkBytes = 100,
             .lookups = {bills::lookups::kDepartment, bills::lookups::kSalesman}});
    }
};
const Registration registration;

// Open transfer rows hold their stock in the out store until the audit.
const openlines::Registrar transferLines({
    {.name = "st_allot",
     .kind = openlines::Kind::Reserved,
     .referBillType = 5,
     .from = "st_allotdetail d join st_allot h on h.allotid = d.allotid",
     .where = "h.billstate = 0",
     .goods = "d.goodsid",
     .store = "h.outstoreid",
     .qty = "d.qty",
     .billId = "h.allotid",
     .billCode = "h.billcode",
     .billDate = "h.billdate",
     .billType = "'调拨单'",
     .betweenStoresOfOneKind = true,
     .inStore = "h.instoreid"},
});

} // namespace

} // namespace vendrel::server::stocktransfers
