// SPDX-License-Identifier: GPL-3.0-or-later
// Requisition bills (family 2, kind 8): their create, change, audit, un-audit, delete
// and scrap steps. A requisition moves goods between two stores of the header:
//   0 领良品 company good-goods store → staff good-goods store,
//   1 退良品 staff good-goods store → company good-goods store,
//   2 退废品 no out store → company waste store (at the goods' cost price).
// States: 0 open, 1 audited, 2 scrapped (折废, kind 12; 反折废, kind 13, brings it back
// to open). Only open bills change, and never their kind; open and scrapped bills are
// deleted. A row may quote a part line of a service order (referbilltype 1
// installation, 2 repair); a part line is quoted by at most one unscrapped requisition
// of each kind, and by a draw or good-goods return only through the staff store the
// line's part left (the draw's in store, the return's out store). A scrapped waste
// return of a repair's parts comes back only while the repair's dispatch done stands.
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/openlines.h"
#include "server/core/procedures.h"
#include "server/core/session.h"
#include "server/core/stockledger.h"
#include "server/core/tableregistry.h"
#include "server/procs/service_engine.h"
#include "server/procs/stock_bills.h"
#include "server/procs/stock_kinds.h"

namespace vendrel::server::stockdraw {

namespace {

constexpr int kKind = 8;
constexpr int kScrapKind = 12;
constexpr int kUnscrapKind = 13;
constexpr int kListQuery = 134; // the requisitions list (领用查询)
constexpr int kRemarkBytes = 100; // st_draw.remark, as the entry counts its bytes

const QString kNoBill = QStringLiteral("单据不存在，请刷新后重试！");
const QString kAudited = QStringLiteral("单据已审核，不能修改！");
const QString kScrapped = QStringLiteral("单据已折废，不能修改！");
const QString kAuditedDelete = QStringLiteral("单据已审核，不能删除！");
const QString kAlreadyAudited = QStringLiteral("单据已审核！");
const QString kScrappedAudit = QStringLiteral("单据已折废，不能审核！");
const QString kNotAudited = QStringLiteral("单据未审核！");
const QString kAuditedScrap = QStringLiteral("单据已审核，不能折废！");
const QString kAlreadyScrapped = QStringLiteral("单据已折废！");
const QString kNotScrapped = QStringLiteral("单据未折废！");
using bills::kNoRows;
const QString kBadBillType = QStringLiteral("单据类型错误！");
const QString kBadAction = QStringLiteral("操作类型错误！");
const QString kKindFixed = QStringLiteral("单据类型不能修改！");
using bills::kOutOfScope;
const QString kNoOutStore = QStringLiteral("出库仓库不能为空，请重新选择！");
const QString kNoInStore = QStringLiteral("入库仓库不能为空，请重新选择！");
const QString kOutStoreForWaste = QStringLiteral("退废品单不能有出库仓库！");
const QString kWrongOutStore = QStringLiteral("出库仓库【%1】不是%2！");
const QString kWrongInStore = QStringLiteral("入库仓库【%1】不是%2！");
const QString kStoreStopped = QStringLiteral("仓库【%1】已停用！");
const QString kNoStore = QStringLiteral("仓库不存在！");
const QString kNoSalesman = QStringLiteral("业务员不能为空，请重新选择！");
const QString kNoGoods = QStringLiteral("产品不存在！");
const QString kGoodsStopped = QStringLiteral("产品【%1】已停用！");
const QString kBadQty = QStringLiteral("产品【%1】的数量必须大于零！");
const QString kBadRefer = QStringLiteral("引用的配件明细不存在或不符！");
const QString kReferTaken = QStringLiteral("该配件明细已被领用单【%1】引用！");
const QString kBeyondLine = QStringLiteral("产品数量不能大于所引用配件明细的数量！");
const QString kReferStore = QStringLiteral("引用的配件明细的仓库【%1】不是领用单的%2【%3】！");
const QString kWasteReturnAudited = QStringLiteral("退废品单【%1】已审核，不能删除！");
const QString kQuotedByRequisition = QStringLiteral("服务单【%1】的配件已被领用单【%2】引用，不能删除！");
const QString kQuotedLine = QStringLiteral("配件【%1】已被领用单【%2】引用，不能删除或修改！");
const QString kPartsBack = QStringLiteral("服务单【%1】的配件已退回，退废品单不能反折废！");

// The store classes of a kind: company (0) or staff (1) store, good goods (0) or waste (1).
struct StoreClass {
    int company;
    int type;
    const char *name;
};
constexpr StoreClass kCompanyGood{0, 0, "公司良品仓库"};
constexpr StoreClass kStaffGood{1, 0, "员工良品仓库"};
constexpr StoreClass kCompanyWaste{0, 1, "公司废品仓库"};

struct KindRule {
    int billType;
    const StoreClass *out; // null: the kind has no out store
    const StoreClass *in;
};
constexpr KindRule kKinds[] = {
    {0, &kCompanyGood, &kStaffGood},
    {1, &kStaffGood, &kCompanyGood},
    {2, nullptr, &kCompanyWaste},
};
const KindRule *kindRule(int billType)
{
    for (const KindRule &k : kKinds)
        if (k.billType == billType)
            return &k;
    return nullptr;
}

// The order kinds a row may quote: referbilltype → aa_workdetail.billtype.
int workBillType(int referBillType) { return referBillType == 1 ? 0 : referBillType == 2 ? 1 : -1; }

const bills::BillTables &tables()
{
    static const bills::BillTables t{QStringLiteral("st_draw"),
                                     QStringLiteral("drawid"),
                                     QStringLiteral("st_drawdetail"),
                                     QStringLiteral("drawdetailid"),
                                     {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("empid"),
                                      QStringLiteral("empdate"), QStringLiteral("printqty")},
                                     {}};
    return t;
}

// Recorded with the stock bills so that clearing the business data empties the tables.
const stockbills::KindRegistrar clearing(
    {.kind = kKind, .name = QStringLiteral("st_draw"), .codeSeries = 30, .tables = tables(), .sharedSteps = false});

struct Head {
    int state = 0;
    int billType = 0;
    qint64 outStore = 0, inStore = 0, salesman = 0;
};

Head head(ProcCall &p, qint64 id)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select billstate, billtype, outstoreid, instoreid, salesmanid from st_draw where drawid = ?"),
        {id});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoBill);
    const auto &row = r.rows.first();
    return {row.value(0).toInt(), row.value(1).toInt(), row.value(2).toLongLong(), row.value(3).toLongLong(),
            row.value(4).toLongLong()};
}

// A store of the bill: present, in use, of the kind's class and of the operator's stores.
void checkStore(ProcCall &p, qint64 storeId, const StoreClass &cls, const QString &missing, const QString &wrong)
{
    if (storeId <= 0)
        throw bills::BillRefused(missing);
    const RowPacket r = p.db.query(
        QStringLiteral("select name, useflag, typeflag, companyflag from aa_store where storeid = ?"), {storeId});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoStore);
    const auto &s = r.rows.first();
    if (s.value(1).toInt() != 0)
        throw bills::BillRefused(kStoreStopped.arg(s.value(0).toString()));
    if (s.value(2).toInt() != cls.type || s.value(3).toInt() != cls.company)
        throw bills::BillRefused(wrong.arg(s.value(0).toString(), QString::fromUtf8(cls.name)));
    if (const QString why = stock::storeRefusal(p, storeId); !why.isEmpty())
        throw bills::BillRefused(why);
}

// The header as saved: a known kind, its stores of the kind's classes, a salesman.
void checkHeader(ProcCall &p, qint64 id)
{
    const Head h = head(p, id);
    const KindRule *k = kindRule(h.billType);
    if (!k)
        throw bills::BillRefused(kBadBillType);
    if (k->out)
        checkStore(p, h.outStore, *k->out, kNoOutStore, kWrongOutStore);
    else if (h.outStore != 0) // an id below 0 is no empty box either
        throw bills::BillRefused(kOutStoreForWaste);
    checkStore(p, h.inStore, *k->in, kNoInStore, kWrongInStore);
    if (h.salesman <= 0 ||
        !p.db.scalar(QStringLiteral("select staffid from aa_staff where staffid = ?"), {h.salesman}).isValid())
        throw bills::BillRefused(kNoSalesman);
}

// A new bill or a header change: the department on file or none, a salesman the call
// put there one in use with the salesman flag, as the box lists them (that there is one
// on file is the header's, checkHeader), and the bill date. The audit alone does not
// ask again.
void checkLookups(ProcCall &p, qint64 id)
{
    bills::checkHeaderLookups(p, tables(), id, {bills::lookups::kDepartment, bills::lookups::kSalesman});
}

// A quoted part line: of the order kind the row names, of the row's goods, and quoted by
// no other row of an unscrapped requisition of the same kind. A draw or good-goods return
// quotes a line in a staff store; a waste return (the one a repair's dispatch done makes
// of its in-warranty parts) a line wherever its part was taken from. A draw newly quoting
// a line (newQuote) takes it only from a completed work order of an order not cancelled,
// and not a line bought outside, the lines the desk offers: an open work order's lines
// may still change, a cancelled one's, those of an order cancelled in dispatch and
// those bought outside never leave their store.
// A quote already held (a row changed, a bill back from scrap) keeps a work order
// reopened since. A new quote is of an order the operator reaches: one his order list
// shows him, or on one of whose work orders he is a technician; the parts of another
// technician's order are not his to draw. A row takes no more than its line holds (the
// line's own changes are held to the rows that quote it, quotedLineRefusal). The staff
// store of a draw (its in store) or good-goods return (its out store) is the line's: the
// goods go back to, or leave, the store that gave the part, not another technician's.
void checkQuote(ProcCall &p, qint64 rowId, qint64 goodsId, const Decimal &qty, int referBillType, qint64 referBillId,
                const Head &bill, bool newQuote)
{
    const int billType = bill.billType;
    const RowPacket r = p.db.query(
        QStringLiteral(
            "select d.goodsid, s.companyflag, w.billstate, w.referbillid, d.qty, d.storeid, s.name, d.outbuy from "
            "aa_goodsdetail d join aa_workdetail w on w.workdetailid = d.workdetailid left join aa_store s "
            "on s.storeid = d.storeid where d.goodsdetailid = ? and w.billtype = ?"),
        {referBillId, workBillType(referBillType)});
    if (r.rows.isEmpty() || r.rows.first().value(0).toLongLong() != goodsId ||
        (billType != 2 && r.rows.first().value(1).toInt() != 1) ||
        (newQuote && billType == 0 && (r.rows.first().value(2).toInt() != 1 || r.rows.first().value(7).toInt() != 0)))
        throw bills::BillRefused(kBadRefer);
    if (billType == 0 || billType == 1) {
        const qint64 staffStore = billType == 0 ? bill.inStore : bill.outStore;
        if (r.rows.first().value(5).toLongLong() != staffStore)
            throw bills::BillRefused(kReferStore.arg(
                r.rows.first().value(6).toString(),
                billType == 0 ? QStringLiteral("入库仓库") : QStringLiteral("出库仓库"),
                p.db.scalar(QStringLiteral("select name from aa_store where storeid = ?"), {staffStore}).toString()));
    }
    // An order cancelled in dispatch keeps its completed work orders, whose lines hold nothing.
    if (newQuote && billType == 0 &&
        p.db.scalar(QStringLiteral("select count(*) from %1 where %2 = ? and (billstate = 20 or coalesce(cancelid, 0) "
                                   "> 0)")
                        .arg(referBillType == 1 ? QStringLiteral("is_install") : QStringLiteral("rp_repair"),
                             referBillType == 1 ? QStringLiteral("installid") : QStringLiteral("repairid")),
                    {r.rows.first().value(3)})
                .toLongLong() > 0)
        throw bills::BillRefused(kBadRefer);
    if (qty > Decimal::fromVariant(r.rows.first().value(4)))
        throw bills::BillRefused(kBeyondLine);
    if (newQuote && p.session && !tables::operatorOf(p.session, p.db).administrator) {
        const orders::OrderKind &k =
            orders::kindOf(referBillType == 1 ? orders::Kind::Installation : orders::Kind::Repair);
        if (!orders::reachesOrderPictures(p.db, p.session, k, r.rows.first().value(3).toLongLong()))
            throw bills::BillRefused(orders::kOutOfScope);
    }
    const QVariant taken = p.db.scalar(
        QStringLiteral("select h.billcode from st_drawdetail d join st_draw h on h.drawid = d.drawid where "
                       "d.referbilltype = ? and d.referbillid = ? and d.drawdetailid <> ? and h.billtype = ? and "
                       "h.billstate <> 2"),
        {referBillType, referBillId, rowId, billType});
    if (taken.isValid() && !taken.isNull())
        throw bills::BillRefused(kReferTaken.arg(taken.toString()));
}

// A saved row: goods in use, a quantity above 0, a quote that holds. Price and amount
// are the ledger's, written at the audit. heldQuote: the quote the row had before a
// change ({0, 0} for a new row); the same quote is not new.
struct Quote {
    int referBillType = 0;
    qint64 referBillId = 0;
};
void checkRow(ProcCall &p, qint64 id, qint64 rowId, Quote heldQuote = {})
{
    const RowPacket r = p.db.query(
        QStringLiteral(
            "select d.goodsid, d.qty, d.referbilltype, d.referbillid, g.name, g.useflag from st_drawdetail d "
            "left join aa_goods g on g.goodsid = d.goodsid where d.drawdetailid = ?"),
        {rowId});
    if (r.rows.isEmpty())
        throw bills::BillRefused(QStringLiteral("明细记录不存在，请刷新后重试！"));
    const auto &row = r.rows.first();
    if (row.value(4).isNull())
        throw bills::BillRefused(kNoGoods);
    if (row.value(5).toInt() != 0)
        throw bills::BillRefused(kGoodsStopped.arg(row.value(4).toString()));
    // A quantity its column holds and the figures do not is read wrapped: refused by name.
    if (!stockbills::rowFigure(row.value(1), row.value(4).toString()).isPositive())
        throw bills::BillRefused(kBadQty.arg(row.value(4).toString()));
    const int referBillType = row.value(2).toInt();
    if (referBillType == 0) {
        p.db.exec(QStringLiteral(
                      "update st_drawdetail set price = 0, goodsamount = 0, referbillid = 0 where drawdetailid = ?"),
                  {rowId});
        return;
    }
    if (workBillType(referBillType) < 0)
        throw bills::BillRefused(kBadRefer);
    const qint64 referBillId = row.value(3).toLongLong();
    const bool newQuote = referBillType != heldQuote.referBillType || referBillId != heldQuote.referBillId;
    checkQuote(p, rowId, row.value(0).toLongLong(), Decimal::fromVariant(row.value(1)), referBillType, referBillId,
               head(p, id), newQuote);
    p.db.exec(QStringLiteral("update st_drawdetail set price = 0, goodsamount = 0 where drawdetailid = ?"), {rowId});
}

// The quotes the bill's rows hold, checked again against the bill as it now stands.
void checkQuotes(ProcCall &p, qint64 id, const Head &h)
{
    const RowPacket rows =
        p.db.query(QStringLiteral("select drawdetailid, goodsid, referbilltype, referbillid, qty from "
                                  "st_drawdetail where drawid = ? and referbilltype > 0"),
                   {id});
    for (const auto &r : rows.rows)
        checkQuote(p, r.value(0).toLongLong(), r.value(1).toLongLong(), Decimal::fromVariant(r.value(4)),
                   r.value(2).toInt(), r.value(3).toLongLong(), h, false);
}

// The stores the bill names as it stands are the operator's: a clerk kept to other stores
// neither changes, deletes nor scraps another store's requisition, nor moves it into his
// stores (the audit and un-audit are the ledger's to refuse). Asked once a call: a save
// changes the header before its rows.
void keepToOperatorsStores(ProcCall &p, qint64 id)
{
    const QString key = QStringLiteral("st_draw.stores:%1").arg(id);
    if (bills::callMemo().contains(key))
        return;
    stockbills::refuseOthersStores(
        p,
        QStringLiteral("select s.storeid from aa_store s join st_draw h on s.storeid = h.outstoreid or s.storeid = "
                       "h.instoreid where h.drawid = ?"),
        {id});
    bills::callMemo().insert(key, true);
}

void refuseUnlessOpen(const Head &h)
{
    if (h.state == 1)
        throw bills::BillRefused(kAudited);
    if (h.state == 2)
        throw bills::BillRefused(kScrapped);
}

// ---------------------------------------------------------------- the steps

int create(ProcCall &p)
{
    return bills::guarded(p, [&] {
        const QString code = bills::drawBillCode(p, 30);
        const qint64 id = bills::insertHeader(
            p, tables(), {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("printqty")},
            {code, 0, 0});
        checkHeader(p, id);
        checkLookups(p, id);
        stockbills::checkRemark(p, tables(), id, kRemarkBytes);
        p.out(QStringLiteral("@strBillid"), code);
        p.out(QStringLiteral("@iTbid"), id);
        return 0;
    });
}

int edit(ProcCall &p)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const Head before = head(p, id);
        refuseUnlessOpen(before);
        keepToOperatorsStores(p, id);
        switch (p.integer(QStringLiteral("@iFlag2"))) {
        case 0: {
            bills::updateHeader(p, tables());
            // The kind of a saved bill stays: its rows' quotes and stores were checked for it.
            const Head after = head(p, id);
            if (after.billType != before.billType)
                throw bills::BillRefused(kKindFixed);
            checkHeader(p, id);
            checkLookups(p, id);
            // A quote holds through the bill's staff store: a move to another one asks again.
            if (after.inStore != before.inStore || after.outStore != before.outStore)
                checkQuotes(p, id, after);
            stockbills::checkRemark(p, tables(), id, kRemarkBytes);
            break;
        }
        case 1:
            checkRow(p, id, bills::insertDetail(p, tables()));
            break;
        case 2: {
            auto g = bills::gateOf(p.db);
            const qint64 rowId = bills::rowIdOf(*g, QStringLiteral("st_drawdetail"), QStringLiteral("drawdetailid"),
                                                p.text(QStringLiteral("@strCondition")));
            const RowPacket held = p.db.query(
                QStringLiteral("select referbilltype, referbillid from st_drawdetail where drawdetailid = ?"), {rowId});
            const Quote before = held.rows.isEmpty() ? Quote{}
                                                     : Quote{held.rows.first().value(0).toInt(),
                                                             held.rows.first().value(1).toLongLong()};
            bills::updateDetail(p, tables());
            checkRow(p, id, rowId, before);
            break;
        }
        case 3:
            bills::deleteDetail(p, tables());
            break;
        default:
            throw bills::BillRefused(kBadAction);
        }
        return 0;
    });
}

// Kinds 0 and 1 move each row out of the out store at its cost and into the in store
// at that value; kind 2 brings it into the waste store at the goods' cost price. The
// rows keep the value they moved at.
int audit(ProcCall &p)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const Head h = head(p, id);
        if (h.state == 1)
            throw bills::BillRefused(kAlreadyAudited);
        if (h.state == 2)
            throw bills::BillRefused(kScrappedAudit);
        checkHeader(p, id);
        checkQuotes(p, id, h); // the stock moves through the bill's staff store
        const RowPacket rows =
            p.db.query(QStringLiteral("select d.drawdetailid, d.goodsid, d.qty, g.costprice, g.name from "
                                      "st_drawdetail d left join aa_goods g on g.goodsid = d.goodsid "
                                      "where d.drawid = ? order by d.drawdetailid"),
                       {id});
        if (rows.rows.isEmpty())
            throw bills::BillRefused(kNoRows);
        for (const auto &r : rows.rows) {
            const qint64 rowId = r.value(0).toLongLong(), goods = r.value(1).toLongLong();
            const QString name = r.value(4).toString();
            const Decimal qty = stockbills::rowFigure(r.value(2), name);
            if (!qty.isPositive())
                throw bills::BillRefused(kBadQty.arg(name));
            Decimal price;
            std::optional<Decimal> value;
            if (h.billType == 2) {
                price = Decimal::fromVariant(r.value(3)).rounded(Decimal::kPricePlaces);
            } else {
                const stock::Booking out = stockbills::postOrRefuse(p, {.family = bills::Stock,
                                                                        .kind = kKind,
                                                                        .billId = id,
                                                                        .rowId = rowId,
                                                                        .goodsId = goods,
                                                                        .storeId = h.outStore,
                                                                        .qty = -qty,
                                                                        .price = {}});
                price = out.price;
                value = -out.amount;
            }
            stockbills::postOrRefuse(p, {.family = bills::Stock,
                                         .kind = kKind,
                                         .billId = id,
                                         .rowId = rowId,
                                         .goodsId = goods,
                                         .storeId = h.inStore,
                                         .qty = qty,
                                         .price = price,
                                         .value = value});
            p.db.exec(
                QStringLiteral("update st_drawdetail set price = ?, goodsamount = ? where drawdetailid = ?"),
                {price.toVariant(), (value ? *value : stockbills::rowProduct(qty, price, name)).toVariant(), rowId});
        }
        bills::stampAudited(p, QStringLiteral("st_draw"), QStringLiteral("drawid"), id);
        return 0;
    });
}

int unaudit(ProcCall &p)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (head(p, id).state != 1)
            throw bills::BillRefused(kNotAudited);
        if (const QString why = stock::reverse(p, bills::Stock, kKind, id); !why.isEmpty())
            throw bills::BillRefused(why);
        bills::clearAudited(p, QStringLiteral("st_draw"), QStringLiteral("drawid"), id);
        return 0;
    });
}

int removeBill(ProcCall &p)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (head(p, id).state == 1)
            throw bills::BillRefused(kAuditedDelete);
        keepToOperatorsStores(p, id);
        p.db.exec(QStringLiteral("delete from st_drawdetail where drawid = ?"), {id});
        p.db.exec(QStringLiteral("delete from st_draw where drawid = ?"), {id});
        return 0;
    });
}

// 折废 (flag 12) takes an open bill out of use, 反折废 (13) brings it back; no stock
// moves. A scrapped bill quotes no part line any more.
int scrap(ProcCall &p)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const int flag = p.integer(QStringLiteral("@iFlag"));
        const Head h = head(p, id);
        // The bill is one the operator's list of requisitions shows him.
        if (!bills::listShows(p, kListQuery, QStringLiteral("drawid"), id))
            throw bills::BillRefused(kOutOfScope);
        keepToOperatorsStores(p, id);
        if (flag == kScrapKind) {
            if (h.state == 1)
                throw bills::BillRefused(kAuditedScrap);
            if (h.state == 2)
                throw bills::BillRefused(kAlreadyScrapped);
        } else if (flag == kUnscrapKind) {
            if (h.state != 2)
                throw bills::BillRefused(kNotScrapped);
            // Back in use, its quotes must hold again against the bills made meanwhile.
            checkQuotes(p, id, h);
            // A waste return of a repair's parts stands on the repair's dispatch done: once
            // the order went back to dispatch its parts are in their stores again (the open
            // waste return went with the back move), and the next dispatch done makes a new
            // one. Brought back, this one would hand in waste of parts never used.
            if (h.billType == 2)
                if (const QVariant order = p.db.scalar(
                        QStringLiteral(
                            "select min(r.billcode) from st_drawdetail d join aa_goodsdetail g on g.goodsdetailid = "
                            "d.referbillid join aa_workdetail w on w.workdetailid = g.workdetailid and w.billtype = 1 "
                            "join rp_repair r on r.repairid = w.referbillid where d.drawid = ? and d.referbilltype = 2 "
                            "and r.enddate is null"),
                        {id});
                    order.isValid() && !order.isNull())
                    throw bills::BillRefused(kPartsBack.arg(order.toString()));
        } else {
            throw bills::BillRefused(kBadAction);
        }
        p.db.exec(QStringLiteral("update st_draw set billstate = ? where drawid = ?"),
                  {flag == kScrapKind ? 2 : 0, id});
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
        } steps[] = {{bills::Step::Create, "st_draw_create", create},
                     {bills::Step::Edit, "st_draw_edit", edit},
                     {bills::Step::Audit, "st_draw_audit", audit},
                     {bills::Step::Unaudit, "st_draw_unaudit", unaudit},
                     {bills::Step::Delete, "st_draw_delete", removeBill}};
        for (const auto &s : steps) {
            procs.add(QString::fromLatin1(s.name), s.fn);
            bills::registerKind(bills::Stock, kKind, s.step, QString::fromLatin1(s.name));
        }
        procs.add(QStringLiteral("st_draw_scrap"), scrap);
        bills::registerKind(bills::Stock, kScrapKind, bills::Step::Scrap, QStringLiteral("st_draw_scrap"));
        bills::registerKind(bills::Stock, kUnscrapKind, bills::Step::Scrap, QStringLiteral("st_draw_scrap"));
    }
};
const Registration registration;

// Open rows of draws and good-goods returns hold their stock in the out store.
const openlines::Registrar drawLines({
    {.name = "st_draw",
     .kind = openlines::Kind::Reserved,
     .referBillType = 11,
     .from = "st_drawdetail d join st_draw h on h.drawid = d.drawid",
     .where = "h.billstate = 0 and h.billtype in (0, 1)",
     .goods = "d.goodsid",
     .store = "h.outstoreid",
     .qty = "d.qty",
     .billId = "h.drawid",
     .billCode = "h.billcode",
     .billDate = "h.billdate",
     .billType = "'领用单'",
     .betweenStoresOfOneKind = true,
     .inStore = "h.instoreid"},
});

// The waste-return bills of a repair order: 退废品 requisitions quoting its goods lines.
const char *const kWasteReturnsOf =
    "select h.drawid, h.billstate, h.billcode from st_draw h where h.billtype = 2 and exists (select 1 from "
    "st_drawdetail d join aa_goodsdetail g on g.goodsdetailid = d.referbillid join aa_workdetail w on "
    "w.workdetailid = g.workdetailid where d.drawid = h.drawid and d.referbilltype = 2 and w.billtype = 1 and "
    "w.referbillid = ?)";

} // namespace

QString partLineTechnician(const QString &store, const QString &workOrder)
{
    // Aliases of their own: the expression sits inside queries that name theirs.
    return QStringLiteral("coalesce((select min(plt.technicianid) from aa_worktechnician plt join aa_staffstore pls "
                          "on pls.staffid = plt.technicianid and pls.storeid = %1 where plt.workdetailid = %2), "
                          "(select plf.technicianid from aa_worktechnician plf where plf.workdetailid = %2 and "
                          "plf.worktechnicianid = (select min(plm.worktechnicianid) from aa_worktechnician plm "
                          "where plm.workdetailid = %2)))")
        .arg(store, workOrder);
}

int makeWasteReturn(ProcCall &p, qint64 repairId)
{
    const RowPacket lines = p.db.query(
        QStringLiteral(
            "select g.goodsdetailid, g.goodsid, g.qty, %1 from aa_goodsdetail g join aa_workdetail w on "
            "w.workdetailid = g.workdetailid where w.billtype = 1 and w.referbillid = ? and w.billstate <> 20 "
            "and g.chargeflag = 1 and g.qty > 0 and not exists (select 1 from st_drawdetail d join st_draw h on "
            "h.drawid = d.drawid where d.referbilltype = 2 and d.referbillid = g.goodsdetailid and "
            "h.billtype = 2 and h.billstate <> 2) order by g.goodsdetailid")
            .arg(partLineTechnician(QStringLiteral("g.storeid"), QStringLiteral("g.workdetailid"))),
        {repairId});
    if (lines.rows.isEmpty())
        return 0;
    // Each bill belongs to the repair's department, as the use of the parts it takes back
    // does (the clerks of that department find both in their lists and reports); to its
    // technician's when the repair names none.
    const QVariant repairDepartment =
        p.db.scalar(QStringLiteral("select departmentid from rp_repair where repairid = ?"), {repairId});
    const auto departmentOf = [&](const QVariant &technician) {
        if (repairDepartment.isValid() && !repairDepartment.isNull())
            return repairDepartment;
        const QVariant own = technician.isNull() ? QVariant()
                                                 : p.db.scalar(QStringLiteral("select departmentid from aa_staff "
                                                                              "where staffid = ?"),
                                                               {technician});
        return own.isValid() && !own.isNull() ? own : QVariant(QMetaType(QMetaType::LongLong));
    };
    const RowPacket stores = p.db.query(
        QStringLiteral("select storeid from aa_store where typeflag = 1 and companyflag = 0 and useflag = 0"));
    const QVariant inStore = stores.rows.size() == 1 ? stores.rows.first().value(0) : QVariant();
    // One bill for each technician, in the order of his first line; the lines of no
    // technician go on one bill without a salesman, for the storekeeper to name. Dated by
    // the day, as an entry dates its bill: the lists find a day's bills by billdate = that day.
    QList<QVariant> technicians;
    QList<qint64> made;
    for (const auto &l : lines.rows) {
        const QVariant technician = l.value(3).isNull() ? QVariant() : QVariant(l.value(3).toLongLong());
        qsizetype at = technicians.indexOf(technician);
        if (at < 0) {
            at = technicians.size();
            technicians << technician;
            made << p.db.insert(
                QStringLiteral(
                    "insert into st_draw (billcode, billdate, billtype, instoreid, "
                    "salesmanid, departmentid, billstate, opid, printqty) values (?, ?, 2, ?, ?, ?, 0, ?, 0)"),
                {bills::drawBillCode(p, 30), p.today(), inStore, technician, departmentOf(technician), p.actingOp()},
                QStringLiteral("drawid"));
        }
        p.db.insert(
            QStringLiteral("insert into st_drawdetail (drawid, goodsid, qty, price, goodsamount, referbilltype, "
                           "referbillid) values (?, ?, ?, 0, 0, 2, ?)"),
            {made[at], l.value(1), Decimal::fromVariant(l.value(2)).toVariant(), l.value(0)},
            QStringLiteral("drawdetailid"));
    }
    return int(made.size());
}

QString dropWasteReturns(ProcCall &p, qint64 repairId, bool deleting)
{
    const RowPacket bills = p.db.query(QString::fromLatin1(kWasteReturnsOf), {repairId});
    if (deleting)
        for (const auto &b : bills.rows)
            if (b.value(1).toInt() == 1)
                return kWasteReturnAudited.arg(b.value(2).toString());
    for (const auto &b : bills.rows)
        if (b.value(1).toInt() == 0) {
            p.db.exec(QStringLiteral("delete from st_drawdetail where drawid = ?"), {b.value(0)});
            p.db.exec(QStringLiteral("delete from st_draw where drawid = ?"), {b.value(0)});
        }
    return {};
}

QString quotingRequisition(ProcCall &p, int referBillType, qint64 orderId, const QString &orderCode)
{
    const QVariant code = p.db.scalar(
        QStringLiteral("select min(h.billcode) from st_drawdetail d join st_draw h on h.drawid = d.drawid join "
                       "aa_goodsdetail g on g.goodsdetailid = d.referbillid join aa_workdetail w on w.workdetailid = "
                       "g.workdetailid where d.referbilltype = ? and w.billtype = ? and w.referbillid = ?"),
        {referBillType, workBillType(referBillType), orderId});
    return code.isNull() || !code.isValid() ? QString() : kQuotedByRequisition.arg(orderCode, code.toString());
}

QString quotedLineRefusal(ProcCall &p, int referBillType, qint64 lineId)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select h.billcode, g.name from st_drawdetail d join st_draw h on h.drawid = d.drawid left join "
                       "aa_goods g on g.goodsid = d.goodsid left join aa_goodsdetail l on l.goodsdetailid = "
                       "d.referbillid left join aa_store s on s.storeid = l.storeid where d.referbilltype = ? and "
                       "d.referbillid = ? and (l.goodsdetailid is null or l.goodsid <> d.goodsid or l.qty < d.qty or "
                       "(h.billtype <> 2 and (coalesce(s.companyflag, 0) <> 1 or coalesce(l.storeid, 0) <> "
                       "coalesce(case h.billtype when 0 then h.instoreid else h.outstoreid end, 0)))) order by "
                       "h.billcode"),
        {referBillType, lineId}, 1);
    if (r.rows.isEmpty())
        return QString();
    return kQuotedLine.arg(r.rows.first().value(1).toString(), r.rows.first().value(0).toString());
}

} // namespace vendrel::server::stockdraw
