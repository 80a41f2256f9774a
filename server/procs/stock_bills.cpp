// SPDX-License-Identifier: GPL-3.0-or-later
// The shared procedures of stock bills, the generated stock bills, and the other
// stock-in and stock-out bills (kind 0) with their open lines.
#include "server/procs/stock_bills.h"

#include "server/core/admission.h"
#include "server/core/movedfigures.h"
#include "server/core/openlines.h"
#include "server/core/procedures.h"
#include "server/core/session.h"
#include "server/core/stockledger.h"
#include "server/procs/stock_kinds.h"

#include <QHash>
#include <algorithm>
#include <optional>
#include <mutex>
#include <stdexcept>

namespace vendrel::server::stockbills {

namespace {

const QString kNoBill = QStringLiteral("单据不存在，请刷新后重试！");
const QString kAudited = QStringLiteral("单据已审核，不能修改！");
const QString kAuditedDelete = QStringLiteral("单据已审核，不能删除！");
const QString kAlreadyAudited = QStringLiteral("单据已审核！");
const QString kNotAudited = QStringLiteral("单据未审核！");
const QString kGenerated = QStringLiteral("该单据由其它单据生成，不能修改或删除！");
using bills::kNoRows;
const QString kBadBillType = QStringLiteral("单据类型错误！");
const QString kTypeMismatch = QStringLiteral("出入库类型与单据类型不符！");
const QString kTypeFixed = QStringLiteral("单据类型不能修改！");
const QString kNoGoods = QStringLiteral("产品不存在！");
const QString kGoodsStopped = QStringLiteral("产品【%1】已停用！");
const QString kNoStore = QStringLiteral("仓库不存在！");
const QString kStoreStopped = QStringLiteral("仓库【%1】已停用！");
const QString kBadQty = QStringLiteral("产品【%1】的数量必须大于零！");
// Rows of a generated bill written by one statement: 8 parameters a row stays under
// the smallest parameter limit SQLite builds with (999).
constexpr qsizetype kRowsPerInsert = 100;
const QString kBadAction = QStringLiteral("操作类型错误！");
const QString kGeneratedAudited = QStringLiteral("该单据生成的出入库单【%1】已审核，请先反审核！");
const QString kAlreadyGenerated = QStringLiteral("该单据已生成出入库单【%1】！");
// The header remark's width in bytes as the entries count them (a Chinese character two).
constexpr int kRemarkBytes = 100;

// ---------------------------------------------------------------- registries

struct Registries {
    std::mutex mutex;
    QHash<int, KindSpec> kinds;
    QHash<int, SourceSpec> sources;
};
Registries &registries()
{
    static Registries r;
    return r;
}

std::optional<SourceSpec> sourceSpec(int code)
{
    Registries &r = registries();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.sources.constFind(code);
    if (it == r.sources.constEnd())
        return std::nullopt;
    return *it;
}

struct SourceInfo {
    int code;
    int direction;
    const char *name;
};
constexpr SourceInfo kSources[] = {
    {1, 0, "采购入库单"}, {21, 1, "采购退货单"}, {2, 1, "零售出库单"}, {22, 0, "零售退货单"},
    {3, 1, "批发出库单"}, {23, 0, "批发退货单"}, {4, 1, "送货单"},     {24, 0, "送货退回单"},
    {5, 0, "拉货单"},     {25, 1, "拉货冲销单"}, {26, 1, "工程单"},
};
const SourceInfo *sourceInfo(int code)
{
    for (const SourceInfo &s : kSources)
        if (s.code == code)
            return &s;
    return nullptr;
}

// ---------------------------------------------------------------- one bill

struct BillState {
    int state = 0;
    int billType = 0;
    int referBillType = 0;
    qint64 referBillId = 0;
};

QString stateKey(const KindSpec &k, qint64 id)
{
    return k.tables.header + QStringLiteral(".state:") + QString::number(id);
}

// The bill's state; BillRefused when there is none. Remembered for the rest of the
// call (the rows of one bill ask once); a step that changes it forgets it.
BillState billState(ProcCall &p, const KindSpec &k, qint64 id)
{
    auto &memo = bills::callMemo();
    const QString key = stateKey(k, id);
    if (auto it = memo.constFind(key); it != memo.constEnd()) {
        const QVariantList v = it->toList();
        return {v.value(0).toInt(), v.value(1).toInt(), v.value(2).toInt(), v.value(3).toLongLong()};
    }
    const RowPacket r = p.db.query(QStringLiteral("select billstate, billtype, referbilltype, referbillid from %1 where %2 = ?")
                                       .arg(k.tables.header, k.tables.headerKey),
                                   {id});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoBill);
    const auto &row = r.rows.first();
    const BillState s{row.value(0).toInt(), row.value(1).toInt(), row.value(2).toInt(), row.value(3).toLongLong()};
    memo.insert(key, QVariantList{s.state, s.billType, s.referBillType, s.referBillId});
    return s;
}

void forgetState(const KindSpec &k, qint64 id) { bills::callMemo().remove(stateKey(k, id)); }

// The header as saved holds a bill type and, when it names an in/out type, one of
// the same direction.
void checkHeader(ProcCall &p, const KindSpec &k, qint64 id)
{
    forgetState(k, id);
    const BillState s = billState(p, k, id);
    if (s.billType != 0 && s.billType != 1)
        throw bills::BillRefused(kBadBillType);
    if (k.typeColumn.isEmpty())
        return;
    const RowPacket r = p.db.query(QStringLiteral("select h.%1, t.typeflag from %2 h left join aa_inouttype t on "
                                                  "t.inouttypeid = h.%1 where h.%3 = ?")
                                       .arg(k.typeColumn, k.tables.header, k.tables.headerKey),
                                   {id});
    if (r.rows.isEmpty() || r.rows.first().value(0).toLongLong() <= 0)
        return;
    const QVariant flag = r.rows.first().value(1);
    if (flag.isNull() || flag.toInt() != s.billType)
        throw bills::BillRefused(kTypeMismatch);
}

// A saved row names goods and a store in use, a store the operator may use, a
// quantity above 0 and a price of at least 0, each as its column holds it (an incoming row's price is the cost its
// goods enter the store at); its amount is the server's price × qty, and a row a
// client saved names no source row.
void checkRow(ProcCall &p, const KindSpec &k, qint64 rowId)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select d.goodsid, d.storeid, d.qty, d.price, g.name, g.useflag, s.name, s.useflag from %1 d "
                       "left join aa_goods g on g.goodsid = d.goodsid left join aa_store s on s.storeid = d.storeid "
                       "where d.%2 = ?")
            .arg(k.tables.detail, k.tables.detailKey),
        {rowId});
    if (r.rows.isEmpty())
        throw bills::BillRefused(QStringLiteral("明细记录不存在，请刷新后重试！"));
    const auto &row = r.rows.first();
    if (row.value(4).isNull())
        throw bills::BillRefused(kNoGoods);
    if (row.value(5).toInt() != 0)
        throw bills::BillRefused(kGoodsStopped.arg(row.value(4).toString()));
    if (row.value(6).isNull())
        throw bills::BillRefused(kNoStore);
    if (row.value(7).toInt() != 0)
        throw bills::BillRefused(kStoreStopped.arg(row.value(6).toString()));
    const QString name = row.value(4).toString();
    const Decimal qty = storedFigure(row.value(2), bills::kRowTooLarge.arg(name));
    if (!qty.isPositive())
        throw bills::BillRefused(kBadQty.arg(name));
    if (const QString why = stock::storeRefusal(p, row.value(1).toLongLong()); !why.isEmpty())
        throw bills::BillRefused(why);
    const Decimal price = storedFigure(row.value(3), bills::kRowTooLarge.arg(name)).rounded(Decimal::kPricePlaces);
    if (price.isNegative())
        throw bills::BillRefused(stock::kNegativePrice.arg(name));
    p.db.exec(QStringLiteral("update %1 set goodsamount = ?, referbilltype = 0, referbillid = 0 where %2 = ?")
                  .arg(k.tables.detail, k.tables.detailKey),
              {storedProduct(qty, price, bills::kRowTooLarge.arg(name)).toVariant(), rowId});
}

// A row is changed or deleted only by an operator of the store it names as it stands,
// and a bill's header changed or the bill deleted only by an operator of every store its
// rows name: a clerk kept to other stores neither moves another store's row into his nor
// takes it away. The rows' stores are read by one statement, each store once.
void rowStoresOfOperator(ProcCall &p, const KindSpec &k, const QString &column, qint64 id)
{
    refuseOthersStores(p, QStringLiteral("select distinct storeid from %1 where %2 = ?").arg(k.tables.detail, column),
                       {id});
}

qint64 conditionRow(ProcCall &p, const KindSpec &k)
{
    auto g = bills::gateOf(p.db);
    return bills::rowIdOf(*g, k.tables.detail, k.tables.detailKey, p.text(QStringLiteral("@strCondition")));
}

// Raises (sign 1) or lowers (-1) the counter of the source rows a generated bill's
// rows name, to the quantities' places (a row's counter adds up the rows of every bill
// that names it, which SQLite would add as binary fractions).
void count(ProcCall &p, const KindSpec &k, qint64 id, const BillState &s, int sign)
{
    if (s.referBillType <= 0)
        return;
    const auto src = sourceSpec(s.referBillType);
    if (!src || src->counter.isEmpty())
        return;
    const RowPacket rows = p.db.query(QStringLiteral("select referbillid, qty from %1 where %2 = ? and referbillid > 0")
                                          .arg(k.tables.detail, k.tables.headerKey),
                                      {id});
    for (const auto &r : rows.rows) {
        const Decimal q = Decimal::fromVariant(r.value(1));
        const Decimal moved = sign > 0 ? q : -q;
        p.db.exec(QStringLiteral("update %1 set %2 = %3 where %4 = ?")
                      .arg(src->detail, src->counter,
                           movedFigure(QStringLiteral("coalesce(%1, 0)").arg(src->counter), Decimal::kQuantityPlaces),
                           src->detailKey),
                  {moved.toVariant(), r.value(0)});
        if (src->moved)
            src->moved(p, r.value(0).toLongLong(), moved);
    }
    if (src->settled) {
        QList<qint64> sourceRows;
        sourceRows.reserve(rows.rows.size());
        for (const auto &r : rows.rows)
            sourceRows << r.value(0).toLongLong();
        src->settled(p, sourceRows);
    }
}

// ---------------------------------------------------------------- the steps

int create(ProcCall &p, const KindSpec &k)
{
    return bills::guarded(p, [&] {
        const QString code = bills::drawBillCode(p, k.codeSeries);
        // The header's lookups are read with its insert.
        const bills::NewHeader created = bills::insertHeaderReading(
            p, k.tables,
            {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("printqty"),
             QStringLiteral("referbilltype"), QStringLiteral("referbillid")},
            {code, 0, 0, 0, 0}, QString(), {},
            k.lookups.isEmpty() ? QString() : bills::newHeaderLookupsRead(k.tables, k.lookups));
        const qint64 id = created.id;
        checkHeader(p, k, id);
        if (!k.lookups.isEmpty())
            bills::refuseLookups(k.tables, id, k.lookups, created.values);
        checkRemark(p, k.tables, id, kRemarkBytes);
        p.out(QStringLiteral("@strBillid"), code);
        p.out(QStringLiteral("@iTbid"), id);
        return 0;
    });
}

int edit(ProcCall &p, const KindSpec &k)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const BillState s = billState(p, k, id);
        if (s.state != 0)
            throw bills::BillRefused(kAudited);
        if (s.referBillType > 0)
            throw bills::BillRefused(kGenerated);
        switch (p.integer(QStringLiteral("@iFlag2"))) {
        case 0:
            rowStoresOfOperator(p, k, k.tables.headerKey, id);
            bills::updateHeader(p, k.tables);
            checkHeader(p, k, id);
            // The direction stays as the bill was made: its editor shows it and cannot change it.
            if (billState(p, k, id).billType != s.billType)
                throw bills::BillRefused(kTypeFixed);
            if (!k.lookups.isEmpty())
                bills::checkHeaderLookups(p, k.tables, id, k.lookups);
            checkRemark(p, k.tables, id, kRemarkBytes);
            break;
        case 1: checkRow(p, k, bills::insertDetail(p, k.tables)); break;
        case 2: {
            const qint64 row = conditionRow(p, k);
            rowStoresOfOperator(p, k, k.tables.detailKey, row);
            bills::updateDetail(p, k.tables);
            checkRow(p, k, row);
            break;
        }
        case 3:
            rowStoresOfOperator(p, k, k.tables.detailKey, conditionRow(p, k));
            bills::deleteDetail(p, k.tables);
            break;
        default: throw bills::BillRefused(kBadAction);
        }
        return 0;
    });
}

// The rows of a generated incoming bill whose goods come back after they left by a bill
// of the ledger (SourceSpec::leftAt), by the bill's row: the value they left at, asked at
// the audit, since the goods may have left only after the bill was generated.
QHash<qint64, Decimal> cameBackAt(ProcCall &p, const KindSpec &k, qint64 id, const BillState &s)
{
    if (s.referBillType <= 0)
        return {};
    const auto src = sourceSpec(s.referBillType);
    if (!src || !src->leftAt)
        return {};
    const RowPacket rows = p.db.query(QStringLiteral("select %1, referbillid from %2 where %3 = ? and referbillid > 0")
                                          .arg(k.tables.detailKey, k.tables.detail, k.tables.headerKey),
                                      {id});
    QList<qint64> sourceRows;
    for (const auto &r : rows.rows)
        sourceRows << r.value(1).toLongLong();
    const QHash<qint64, Decimal> values = src->leftAt(p, sourceRows);
    QHash<qint64, Decimal> out;
    for (const auto &r : rows.rows)
        if (auto it = values.constFind(r.value(1).toLongLong()); it != values.constEnd())
            out.insert(r.value(0).toLongLong(), *it);
    return out;
}

// The audit posts every row; an outgoing row keeps the value the ledger gave it, an
// incoming row whose goods come back the value they left at.
void auditBill(ProcCall &p, const KindSpec &k, qint64 id)
{
    const BillState s = billState(p, k, id);
    if (s.state != 0)
        throw bills::BillRefused(kAlreadyAudited);
    const RowPacket rows =
        p.db.query(QStringLiteral("select d.%1, d.goodsid, d.storeid, d.qty, d.price, g.name from %2 d left join "
                                  "aa_goods g on g.goodsid = d.goodsid where d.%3 = ? order by d.%1")
                       .arg(k.tables.detailKey, k.tables.detail, k.tables.headerKey),
                   {id});
    if (rows.rows.isEmpty())
        throw bills::BillRefused(kNoRows);
    const bool out = s.billType != 0;
    const QHash<qint64, Decimal> leftAt = out ? QHash<qint64, Decimal>() : cameBackAt(p, k, id, s);
    for (const auto &r : rows.rows) {
        const Decimal qty = Decimal::fromVariant(r.value(3));
        if (!qty.isPositive())
            throw bills::BillRefused(kBadQty.arg(r.value(5).toString()));
        const qint64 rowId = r.value(0).toLongLong();
        const auto back = leftAt.constFind(rowId);
        const bool repriced = back != leftAt.constEnd() && *back != Decimal::fromVariant(r.value(4));
        const stock::Movement m{.family = bills::Stock,
                                .kind = k.kind,
                                .billId = id,
                                .rowId = rowId,
                                .goodsId = r.value(1).toLongLong(),
                                .storeId = r.value(2).toLongLong(),
                                .qty = out ? -qty : qty,
                                .price = repriced ? *back : Decimal::fromVariant(r.value(4))};
        const stock::Booking booked = postOrRefuse(p, m);
        if (out || repriced)
            p.db.exec(QStringLiteral("update %1 set price = ?, goodsamount = ? where %2 = ?")
                          .arg(k.tables.detail, k.tables.detailKey),
                      {booked.price.toVariant(), (out ? -booked.amount : booked.amount).toVariant(), m.rowId});
    }
    count(p, k, id, s, 1);
    bills::stampAudited(p, k.tables.header, k.tables.headerKey, id);
    forgetState(k, id);
}

int audit(ProcCall &p, const KindSpec &k)
{
    return bills::guarded(p, [&] {
        auditBill(p, k, p.integer(QStringLiteral("@iTbid")));
        return 0;
    });
}

void unauditBill(ProcCall &p, const KindSpec &k, qint64 id)
{
    const BillState s = billState(p, k, id);
    if (s.state != 1)
        throw bills::BillRefused(kNotAudited);
    if (s.referBillType > 0)
        if (const auto src = sourceSpec(s.referBillType); src && src->unauditRefusal)
            if (const QString why = src->unauditRefusal(p, s.referBillId); !why.isEmpty())
                throw bills::BillRefused(why);
    if (const QString why = stock::reverse(p, bills::Stock, k.kind, id); !why.isEmpty())
        throw bills::BillRefused(why);
    count(p, k, id, s, -1);
    bills::clearAudited(p, k.tables.header, k.tables.headerKey, id);
    forgetState(k, id);
}

int unaudit(ProcCall &p, const KindSpec &k)
{
    return bills::guarded(p, [&] {
        unauditBill(p, k, p.integer(QStringLiteral("@iTbid")));
        return 0;
    });
}

void deleteBill(ProcCall &p, const KindSpec &k, qint64 id)
{
    p.db.exec(QStringLiteral("delete from %1 where %2 = ?").arg(k.tables.detail, k.tables.headerKey), {id});
    p.db.exec(QStringLiteral("delete from %1 where %2 = ?").arg(k.tables.header, k.tables.headerKey), {id});
    forgetState(k, id);
}

int removeBill(ProcCall &p, const KindSpec &k)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const BillState s = billState(p, k, id);
        if (s.state != 0)
            throw bills::BillRefused(kAuditedDelete);
        if (s.referBillType > 0)
            throw bills::BillRefused(kGenerated);
        rowStoresOfOperator(p, k, k.tables.headerKey, id);
        deleteBill(p, k, id);
        return 0;
    });
}

// ---------------------------------------------------------------- other stock in and out

const KindSpec &inoutKind()
{
    static const KindSpec k{
        .kind = 0,
        .name = QStringLiteral("st_inout"),
        .codeSeries = 19,
        .tables = {QStringLiteral("st_inout"),
                   QStringLiteral("inoutid"),
                   QStringLiteral("st_inoutdetail"),
                   QStringLiteral("inoutdetailid"),
                   {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("empid"),
                    QStringLiteral("empdate"), QStringLiteral("printqty"), QStringLiteral("referbilltype"),
                    QStringLiteral("referbillid"), QStringLiteral("referbillcode")},
                   {}},
        .typeColumn = QStringLiteral("inouttypeid"),
        .lookups = {bills::lookups::kDepartment, bills::lookups::kSalesman},
    };
    return k;
}

const KindRegistrar inout(inoutKind());

// Open outgoing rows reserve their stock until the bill is audited. The bills generated
// for purchase returns and sale-outs are left to their sources, whose own lines
// (pp_purchase.out, ss_sale) hold the rows until this bill's audit counts them out;
// counted here too, the goods would be reserved twice. So is the bill of a 送货 order
// while the order's own lines (ex_express) hold its rows: in dispatch or in audit, not
// cancelled; once the order is passed, this bill holds them. A row of that bill whose
// delivery row quotes a sale-out or purchase-return row never does: that source row
// holds the goods until they move.
const openlines::Registrar inoutLines({
    {.name = "st_inout",
     .kind = openlines::Kind::Reserved,
     .referBillType = 4,
     .from = "st_inoutdetail d join st_inout h on h.inoutid = d.inoutid",
     .where = QStringLiteral("h.billstate = 0 and h.billtype = 1 and coalesce(h.referbilltype, 0) not in (%1, %2, %3) "
                             "and not (h.referbilltype = %4 and (exists (select 1 from ex_express x where x.expressid = "
                             "h.referbillid and x.billstate in (0, 1) and coalesce(x.cancelid, 0) = 0) or exists "
                             "(select 1 from ex_expressdetail q where q.expressdetailid = d.referbillid and "
                             "coalesce(q.referbilltype, 0) in (1, 4))))")
                  .arg(int(Source::PurchaseReturn))
                  .arg(int(Source::RetailSale))
                  .arg(int(Source::WholesaleSale))
                  .arg(int(Source::DeliveryOut)),
     .goods = "d.goodsid",
     .store = "d.storeid",
     .qty = "d.qty",
     .billId = "h.inoutid",
     .billCode = "h.billcode",
     .billDate = "h.billdate",
     .billType = "'其它出库单'"},
});

} // namespace

// ---------------------------------------------------------------- kinds

void registerStepProcedures(const QString &name, int kind, const StepProcedures &steps)
{
    auto &procs = ProcedureRegistry::instance();
    const std::pair<bills::Step, std::pair<const char *, const std::function<int(ProcCall &)> *>> all[] = {
        {bills::Step::Create, {"_create", &steps.create}},
        {bills::Step::Edit, {"_edit", &steps.edit}},
        {bills::Step::Audit, {"_audit", &steps.audit}},
        {bills::Step::Unaudit, {"_unaudit", &steps.unaudit}},
        {bills::Step::Delete, {"_delete", &steps.remove}}};
    for (const auto &[step, named] : all) {
        const QString procedure = name + QString::fromLatin1(named.first);
        procs.add(procedure, *named.second);
        bills::registerKind(bills::Stock, kind, step, procedure);
    }
}

void registerKind(const KindSpec &spec)
{
    {
        Registries &r = registries();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.kinds.insert(spec.kind, spec);
    }
    if (!spec.sharedSteps)
        return;
    const auto with = [spec](int (*fn)(ProcCall &, const KindSpec &)) {
        return [spec, fn](ProcCall &p) { return fn(p, spec); };
    };
    registerStepProcedures(spec.name, spec.kind,
                           {with(create), with(edit), with(audit), with(unaudit), with(removeBill)});
}

void clearAll(db::Connection &db)
{
    QList<KindSpec> kinds;
    {
        Registries &r = registries();
        std::lock_guard<std::mutex> lock(r.mutex);
        kinds = r.kinds.values();
    }
    for (const KindSpec &k : kinds) {
        db.exec(QStringLiteral("delete from ") + k.tables.detail);
        db.exec(QStringLiteral("delete from ") + k.tables.header);
    }
}

// ---------------------------------------------------------------- generated bills

int direction(Source s)
{
    const SourceInfo *i = sourceInfo(int(s));
    return i ? i->direction : 0;
}

QString sourceNameSql(const QString &column)
{
    QString sql = QStringLiteral("case ") + column;
    for (const SourceInfo &s : kSources)
        sql += QStringLiteral(" when %1 then '%2'").arg(s.code).arg(QString::fromUtf8(s.name));
    return sql + QStringLiteral(" else '' end");
}

void registerSource(const SourceSpec &spec)
{
    Registries &r = registries();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.sources.insert(int(spec.source), spec);
}

void unregisterSource(Source s)
{
    Registries &r = registries();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.sources.remove(int(s));
}

std::optional<SourceSpec> currentSource(Source s) { return sourceSpec(int(s)); }

namespace {

SourceSpec registeredSource(Source source)
{
    const auto src = sourceSpec(int(source));
    if (!src || !sourceInfo(int(source)))
        throw std::runtime_error(QStringLiteral("stock bill source %1 is not registered").arg(int(source)).toStdString());
    return *src;
}

// One generated bill per source bill.
void refuseSecond(ProcCall &p, Source source, qint64 sourceId)
{
    const QVariant existing = p.db.scalar(
        QStringLiteral("select billcode from st_inout where referbilltype = ? and referbillid = ?"), {int(source), sourceId});
    if (existing.isValid() && !existing.isNull())
        throw bills::BillRefused(kAlreadyGenerated.arg(existing.toString()));
}

// The insert of count generated rows, made once per count and thread (a bill of hundreds
// of rows is a few statements, each kept prepared).
const QString &rowsInsert(qsizetype count)
{
    thread_local QHash<qsizetype, QString> texts;
    if (auto it = texts.constFind(count); it != texts.constEnd())
        return *it;
    QString sql = QStringLiteral("insert into st_inoutdetail (inoutid, goodsid, storeid, qty, price, goodsamount, "
                                 "referbilltype, referbillid) values ");
    for (qsizetype i = 0; i < count; ++i)
        sql += i ? QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?)") : QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)");
    return *texts.insert(count, sql);
}

// The figure's bound text, made again only when it differs from the one before (the rows
// of a bill mostly share their quantities and prices).
class FigureTexts {
public:
    const QVariant &of(const Decimal &d)
    {
        if (!m_text.isValid() || d != m_last) {
            m_last = d;
            m_text = d.toVariant();
        }
        return m_text;
    }

private:
    Decimal m_last;
    QVariant m_text;
};

// A goods' name for a refusal (empty when it is gone).
QString goodsName(ProcCall &p, qint64 goodsId)
{
    return p.db.scalar(QStringLiteral("select name from aa_goods where goodsid = ?"), {goodsId}).toString();
}

// The source header's column as the generated header takes it, read in the statement
// that writes it (one parameter, the source's key; null where the source has none).
QString sourceColumn(const SourceSpec &src, const QString &column)
{
    if (column.isEmpty())
        return QStringLiteral("cast(null as integer)");
    return QStringLiteral("(select s.%1 from %2 s where s.%3 = ?)").arg(column, src.header, src.key);
}

// The generated header's department and salesman, from its source's header.
struct SourceParties {
    QString department, salesman;
    QVariantList params;
};
SourceParties sourceParties(const SourceSpec &src, qint64 sourceId)
{
    SourceParties s{sourceColumn(src, src.department), sourceColumn(src, src.salesman), {}};
    for (const QString *column : {&src.department, &src.salesman})
        if (!column->isEmpty())
            s.params << sourceId;
    return s;
}

qint64 writeGenerated(ProcCall &p, const SourceSpec &src, qint64 sourceId, const QVariant &sourceCode,
                      const QList<GeneratedRow> &rows)
{
    const KindSpec &k = inoutKind();
    const Source source = src.source;
    const int out = direction(source);
    const QString code = bills::drawBillCode(p, k.codeSeries);
    const SourceParties parties = sourceParties(src, sourceId);
    // Dated by the day, as an entry dates its bill: the lists find a day's bills by
    // billdate = that day.
    const qint64 id = p.db.insert(
        QStringLiteral(
            "insert into st_inout (billcode, billdate, billtype, referbilltype, referbillid, referbillcode, "
            "billstate, opid, printqty, departmentid, salesmanid) values (?, ?, ?, ?, ?, ?, 0, ?, 0, %1, %2)")
            .arg(parties.department, parties.salesman),
        QVariantList{code, p.today(), out, int(source), sourceId, sourceCode, p.actingOp()} + parties.params,
        QStringLiteral("inoutid"));
    for (const GeneratedRow &r : rows)
        if (!r.qty.isPositive())
            throw bills::BillRefused(kBadQty.arg(r.goodsId));
    // The rows go in by statements of up to kRowsPerInsert rows; an outgoing row has no
    // price (the stock keeper's audit values it at the store's cost).
    const QVariant bill(id), referType(static_cast<int>(source));
    FigureTexts qtys, prices, amounts;
    for (qsizetype from = 0; from < rows.size(); from += kRowsPerInsert) {
        const qsizetype count = std::min<qsizetype>(kRowsPerInsert, rows.size() - from);
        QVariantList params;
        params.reserve(count * 8);
        for (qsizetype i = 0; i < count; ++i) {
            const GeneratedRow &r = rows[from + i];
            const Decimal price = out ? Decimal() : r.unitCost.rounded(Decimal::kPricePlaces);
            // A row's value its column holds (a quantity at a cost each within theirs may
            // make one beyond it, multiplied wrapped in 64 bits).
            const std::optional<Decimal> amount = r.qty.storedTimes(price, Decimal::kPricePlaces);
            if (!amount || !Decimal::storable(price))
                throw bills::BillRefused(bills::kRowTooLarge.arg(goodsName(p, r.goodsId)));
            params << bill << r.goodsId << r.storeId << qtys.of(r.qty.rounded(Decimal::kQuantityPlaces))
                   << prices.of(price) << amounts.of(*amount) << referType << r.sourceRowId;
        }
        p.db.exec(rowsInsert(count), params);
    }
    return id;
}

} // namespace

qint64 generate(ProcCall &p, Source source, qint64 sourceId, const QList<GeneratedRow> &rows)
{
    const SourceSpec src = registeredSource(source);
    refuseSecond(p, source, sourceId);
    const RowPacket head = p.db.query(QStringLiteral("select %1 from %2 where %3 = ?").arg(src.code, src.header, src.key),
                                      {sourceId});
    if (head.rows.isEmpty())
        throw std::runtime_error(QStringLiteral("stock bill source %1: no bill %2").arg(int(source)).arg(sourceId).toStdString());
    return writeGenerated(p, src, sourceId, head.rows.first().value(0), rows);
}

qint64 generate(ProcCall &p, Source source, const HeldSource &held, const QList<GeneratedRow> &rows)
{
    const SourceSpec src = registeredSource(source);
    refuseSecond(p, source, held.id);
    return writeGenerated(p, src, held.id, held.code, rows);
}

void followSource(ProcCall &p, Source source, qint64 sourceId)
{
    const SourceSpec src = registeredSource(source);
    const SourceParties parties = sourceParties(src, sourceId);
    // A generated bill changed by its source is a bill written: a window that read it
    // before reads it again (billversion).
    p.db.exec(QStringLiteral("update st_inout set departmentid = %1, salesmanid = %2, billversion = billversion + 1 "
                             "where referbilltype = ? and referbillid = ?")
                  .arg(parties.department, parties.salesman),
              parties.params + QVariantList{int(source), sourceId});
}

void auditGenerated(ProcCall &p, qint64 inoutId) { auditBill(p, inoutKind(), inoutId); }

void unauditGenerated(ProcCall &p, Source source, qint64 sourceId)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select inoutid from st_inout where referbilltype = ? and referbillid = ? and billstate = 1"),
        {int(source), sourceId});
    for (const auto &row : r.rows)
        unauditBill(p, inoutKind(), row.value(0).toLongLong());
}

QString removeOpen(ProcCall &p, Source source, qint64 sourceId)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select inoutid, billstate, billcode from st_inout where referbilltype = ? and referbillid = ?"),
        {int(source), sourceId});
    for (const auto &row : r.rows)
        if (row.value(1).toInt() != 0)
            return kGeneratedAudited.arg(row.value(2).toString());
    for (const auto &row : r.rows)
        deleteBill(p, inoutKind(), row.value(0).toLongLong());
    return {};
}

QString goodsReturnedMeanwhile(ProcCall &p, const ReturnedRows &r, qint64 sourceId)
{
    const bool via = r.viaDelivery >= 0;
    QVariantList params{int(r.source), sourceId};
    if (via)
        params << r.viaDelivery;
    params << r.returnQuotes;
    const RowPacket found = p.db.query(
        QStringLiteral("select g.name from st_inoutdetail d join st_inout i on i.inoutid = d.inoutid %1 join %2 s on "
                       "s.%3 = %4 left join aa_goods g on g.goodsid = s.goodsid where i.referbilltype = ? and "
                       "i.referbillid = ? and i.billstate = 1 %5 and s.outinqty - d.qty < (select "
                       "coalesce(sum(b.outinqty), 0) from %2 b join %6 h on h.%7 = b.%7 where b.referbilltype = ? "
                       "and b.referbillid = s.%3 and h.billtype = 1 and h.billstate = 1) order by d.inoutdetailid")
            .arg(via ? QStringLiteral("join ex_expressdetail e on e.expressdetailid = d.referbillid") : QString(),
                 r.rows, r.rowKey, via ? QStringLiteral("e.referbillid") : QStringLiteral("d.referbillid"),
                 via ? QStringLiteral("and e.referbilltype = ?") : QString(), r.head, r.headKey),
        params);
    return found.rows.isEmpty() ? QString() : found.rows.first().value(0).toString();
}

std::optional<ReturnedBeyond> returnedBeyondMoved(ProcCall &p, const ReturnedRows &r, qint64 returnRowId)
{
    const RowPacket found = p.db.query(
        QStringLiteral("select coalesce(s.outinqty, 0), (select coalesce(sum(b.outinqty), 0) from %1 b join %2 bh on "
                       "bh.%3 = b.%3 where b.referbilltype = ? and b.referbillid = s.%4 and bh.billtype = 1 and "
                       "bh.billstate = 1), h.billcode, g.name from %1 d join %1 s on s.%4 = d.referbillid join %2 h "
                       "on h.%3 = s.%3 left join aa_goods g on g.goodsid = s.goodsid where d.%4 = ? and "
                       "d.referbilltype = ? and h.billtype = 0")
            .arg(r.rows, r.head, r.headKey, r.rowKey),
        {r.returnQuotes, returnRowId, r.returnQuotes});
    if (found.rows.isEmpty())
        return std::nullopt;
    const auto &row = found.rows.first();
    if (Decimal::fromVariant(row.value(1)) <= Decimal::fromVariant(row.value(0)))
        return std::nullopt;
    return ReturnedBeyond{row.value(2).toString(), row.value(3).toString()};
}

} // namespace vendrel::server::stockbills
