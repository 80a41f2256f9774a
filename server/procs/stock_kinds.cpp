// SPDX-License-Identifier: GPL-3.0-or-later
// The shared steps of the stock bill kinds with their own header and rows (stock_kinds.h).
#include "server/procs/stock_kinds.h"

#include "common/text.h"
#include "server/core/admission.h"
#include "server/core/procedures.h"
#include "server/core/session.h"
#include "server/core/stockledger.h"
#include "server/procs/stock_bills.h"

namespace vendrel::server::stockbills {

namespace {

// Runs the create, change, audit, un-audit and delete steps of a stock bill kind from one OwnKind
// description, which supplies the tables and the hooks. registerOwnKind binds a copy of that
// description to each step. A step that works on an existing bill first reads its state, then its
// scope, and only then calls the kind's hooks and writes; a refusal is thrown as BillRefused
// within bills::guarded. What one step leaves for a later one in the same call, such as a passed
// scope check or noted header values, lies in bills::callMemo(). The remaining functions are
// checks and figure helpers for the kinds' hooks.
const QString kNoBill = QStringLiteral("单据不存在，请刷新后重试！");
const QString kAudited = QStringLiteral("单据已审核，不能修改！");
const QString kAuditedDelete = QStringLiteral("单据已审核，不能删除！");
const QString kAlreadyAudited = QStringLiteral("单据已审核！");
const QString kNotAudited = QStringLiteral("单据未审核！");
using bills::kNoRows;
const QString kBadAction = QStringLiteral("操作类型错误！");
const QString kUnknownStore = QStringLiteral("仓库不存在！");
const QString kNotGoodStore = QStringLiteral("仓库【%1】不是良品仓库！");
const QString kNotWasteStore = QStringLiteral("仓库【%1】不是废品仓库！");
const QString kStoreStopped = QStringLiteral("仓库【%1】已停用！");
const QString kRemarkTooLong = QStringLiteral("备注内容太长！");
using bills::kOutOfScope;

// A missing row and a null billstate are both refused as no bill, so callers can compare the
// answer directly: edit, audit and removeBill go on only with 0, unaudit only with 1.
int state(ProcCall &p, const OwnKind &k, qint64 id)
{
    const QVariant s = p.db.scalar(
        QStringLiteral("select billstate from %1 where %2 = ?").arg(k.tables.header, k.tables.headerKey), {id});
    if (!s.isValid() || s.isNull())
        throw bills::BillRefused(kNoBill);
    return s.toInt();
}

// Table and id together keep bills of different kinds apart in the memo: bill 7 of
// st_disrecondition gives "st_disrecondition.scope:7".
QString scopeKey(const OwnKind &k, qint64 id) { return k.tables.header + QStringLiteral(".scope:%1").arg(id); }

enum class ScopeCheck {
    Before,     // before a step on a bill as it stands
    BeforeOnce, // the same, asked once per call (a save's rows)
    Written,    // after a new bill or a header change: the refusal names what put it outside
};

// The bill as it stands lies in the operator's scope.
void keepToScope(ProcCall &p, const OwnKind &k, qint64 id, ScopeCheck when = ScopeCheck::Before)
{
    if (!k.scopeQuery)
        return;
    auto &memo = bills::callMemo();
    // Only BeforeOnce trusts an earlier pass; Before and Written query the list again, since the
    // bill may have changed in between.
    if (when == ScopeCheck::BeforeOnce && memo.contains(scopeKey(k, id)))
        return;
    if (!bills::listShows(p, k.scopeQuery, k.tables.headerKey, id))
        throw bills::BillRefused(when == ScopeCheck::Written
                                     ? bills::savedOutOfScope(p.db, p.session, k.scopeQuery, k.tables.headerKey, id)
                                     : kOutOfScope);
    // Reached only when the list shows the bill, so a refusal leaves no mark. A pass after a
    // create or header change counts too: row edits that follow in the same call skip the query.
    memo.insert(scopeKey(k, id), true);
}

int create(ProcCall &p, const OwnKind &k)
{
    return bills::guarded(p, [&] {
        // Asked before a bill code is drawn or anything is written.
        if (k.checkWriter)
            k.checkWriter(p);
        const QString code = bills::drawBillCode(p, k.codeSeries);
        // The header's lookups are read with its insert (no header check changes them).
        const bills::NewHeader created = bills::insertHeaderReading(
            p, k.tables,
            QStringList{QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("printqty")} +
                k.createColumns,
            QVariantList{code, 0, 0} + k.createValues, QString(), {},
            k.lookups.isEmpty() ? QString() : bills::newHeaderLookupsRead(k.tables, k.lookups));
        const qint64 id = created.id;
        k.checkHeader(p, id);
        // Judges the values read back with the insert, not the row as it is now: a checkHeader
        // that altered a lookup column would have its old value judged here.
        if (!k.lookups.isEmpty())
            bills::refuseLookups(k.tables, id, k.lookups, created.values);
        if (k.remarkBytes > 0)
            checkRemark(p, k.tables, id, k.remarkBytes);
        // Comes after the insert because the list can only show a bill that exists.
        keepToScope(p, k, id, ScopeCheck::Written);
        p.out(QStringLiteral("@strBillid"), code);
        p.out(QStringLiteral("@iTbid"), id);
        return 0;
    });
}

// One call makes one change, chosen by @iFlag2: 0 the header, 1 a new row, 2 a changed row, 3 a
// deleted row. The row checks read what was written, so they follow the write.
int edit(ProcCall &p, const OwnKind &k)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (state(p, k, id) != 0)
            throw bills::BillRefused(kAudited);
        keepToScope(p, k, id, ScopeCheck::BeforeOnce);
        if (k.checkWriter)
            k.checkWriter(p);
        // Runs while the old values are still stored, so this is where a kind calls rememberKept
        // for its checkHeader to compare after the update.
        if (k.beforeChange)
            k.beforeChange(p, id);
        switch (p.integer(QStringLiteral("@iFlag2"))) {
        case 0:
            bills::updateHeader(p, k.tables);
            k.checkHeader(p, id);
            if (!k.lookups.isEmpty())
                bills::checkHeaderLookups(p, k.tables, id, k.lookups);
            if (k.remarkBytes > 0)
                checkRemark(p, k.tables, id, k.remarkBytes);
            // The header change itself can move the bill out of the list, so the pass noted before
            // the change doesn't count here.
            keepToScope(p, k, id, ScopeCheck::Written);
            break;
        case 1:
            k.checkRow(p, id, bills::insertDetail(p, k.tables));
            break;
        case 2: {
            bills::updateDetail(p, k.tables);
            auto g = bills::gateOf(p.db);
            k.checkRow(
                p, id,
                bills::rowIdOf(*g, k.tables.detail, k.tables.detailKey, p.text(QStringLiteral("@strCondition"))));
            break;
        }
        // No checkRow here, as the row is gone; a rule about the remaining rows belongs in
        // afterChange.
        case 3:
            bills::deleteDetail(p, k.tables);
            break;
        default:
            throw bills::BillRefused(kBadAction);
        }
        if (k.afterChange)
            k.afterChange(p, id);
        return 0;
    });
}

int audit(ProcCall &p, const OwnKind &k)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (state(p, k, id) != 0)
            throw bills::BillRefused(kAlreadyAudited);
        keepToScope(p, k, id);
        k.checkHeader(p, id);
        bills::requireRows(p, k.tables, id);
        // The bill is still at state 0 while its movements are posted; the stamp follows once they
        // have gone through. Unlike the optional hooks, move is called untested, so each kind must
        // set it.
        k.move(p, id);
        bills::stampAudited(p, k.tables.header, k.tables.headerKey, id);
        return 0;
    });
}

int unaudit(ProcCall &p, const OwnKind &k)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (state(p, k, id) != 1)
            throw bills::BillRefused(kNotAudited);
        keepToScope(p, k, id);
        // The kind's undo still finds its stock movements booked, because the reversal comes after
        // it.
        if (k.undo)
            k.undo(p, id);
        // Finds the movements by family, kind and bill id, so k.move must post under bills::Stock,
        // k.kind and this id; a movement posted under another kind would stay booked.
        if (const QString why = stock::reverse(p, bills::Stock, k.kind, id); !why.isEmpty())
            throw bills::BillRefused(why);
        bills::clearAudited(p, k.tables.header, k.tables.headerKey, id);
        return 0;
    });
}

int removeBill(ProcCall &p, const OwnKind &k)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (state(p, k, id) != 0)
            throw bills::BillRefused(kAuditedDelete);
        keepToScope(p, k, id);
        // beforeRemove replaces beforeChange and doesn't add to it: a kind that sets both must
        // repeat in beforeRemove whatever a delete also needs.
        if (k.beforeRemove)
            k.beforeRemove(p, id);
        else if (k.beforeChange)
            k.beforeChange(p, id);
        p.db.exec(QStringLiteral("delete from %1 where %2 = ?").arg(k.tables.detail, k.tables.headerKey), {id});
        p.db.exec(QStringLiteral("delete from %1 where %2 = ?").arg(k.tables.header, k.tables.headerKey), {id});
        return 0;
    });
}

} // namespace

void checkRemark(ProcCall &p, const bills::BillTables &t, qint64 id, int bytes)
{
    const QString remark =
        p.db.scalar(QStringLiteral("select remark from %1 where %2 = ?").arg(t.header, t.headerKey), {id}).toString();
    // The limit itself passes: with 200 bytes, 100 Chinese characters are accepted and 101
    // refused. A null remark reads as empty and passes.
    if (textWidth(remark) > bytes)
        throw bills::BillRefused(kRemarkTooLong);
}

namespace {
// Each value is reduced to a whole number: 5, null and 12 give "5:0:12". Null and 0 therefore
// count as equal, and so do two texts that are no numbers, so note only ids and flags.
QString keptText(const QVariantList &values)
{
    QStringList t;
    for (const QVariant &v : values)
        t << QString::number(v.toLongLong());
    return t.join(QLatin1Char(':'));
}
} // namespace

void rememberKept(const QString &key, const QVariantList &values) { bills::callMemo().insert(key, keptText(values)); }

bool keptAsBefore(const QString &key, const QVariantList &values)
{
    // take removes the note, so a second comparison under the same key finds none and answers
    // true; each change needs its own rememberKept.
    const QVariant before = bills::callMemo().take(key);
    return !before.isValid() || before.toString() == keptText(values);
}

void registerOwnKind(const OwnKind &k)
{
    registerKind({.kind = k.kind,
                  .name = QString::fromLatin1(k.name),
                  .codeSeries = k.codeSeries,
                  .tables = k.tables,
                  .sharedSteps = false});
    // Captures the kind by value, as the procedures outlive the caller's OwnKind, which may be a
    // temporary.
    const auto with = [k](int (*fn)(ProcCall &, const OwnKind &)) {
        return [k, fn](ProcCall &p) { return fn(p, k); };
    };
    registerStepProcedures(QString::fromLatin1(k.name), k.kind,
                           {with(create), with(edit), with(audit), with(unaudit), with(removeBill)});
}

void checkStore(ProcCall &p, qint64 storeId, int typeFlag, const QString &missing)
{
    if (storeId <= 0)
        throw bills::BillRefused(missing);
    const RowPacket r =
        p.db.query(QStringLiteral("select name, useflag, typeflag from aa_store where storeid = ?"), {storeId});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kUnknownStore);
    const auto &s = r.rows.first();
    if (s.value(1).toInt() != 0)
        throw bills::BillRefused(kStoreStopped.arg(s.value(0).toString()));
    // A negative typeFlag skips the test; 0 asks for a good-goods store, and any other value is
    // refused with the waste store text.
    if (typeFlag >= 0 && s.value(2).toInt() != typeFlag)
        throw bills::BillRefused((typeFlag == 0 ? kNotGoodStore : kNotWasteStore).arg(s.value(0).toString()));
    if (const QString why = stock::storeRefusal(p, storeId); !why.isEmpty())
        throw bills::BillRefused(why);
}

void refuseOthersStores(ProcCall &p, const QString &sql, const QVariantList &params)
{
    for (const auto &r : p.db.query(sql, params).rows)
        if (const qint64 store = r.value(0).toLongLong(); store > 0)
            if (const QString why = stock::storeRefusal(p, store); !why.isEmpty())
                throw bills::BillRefused(why);
}

Decimal storedFigure(const QVariant &v, const QString &refusal)
{
    const std::optional<Decimal> d = Decimal::fromStored(v);
    if (!d)
        throw bills::BillRefused(refusal);
    return *d;
}

void requireStoreHolds(ProcCall &p, qint64 goods, qint64 store, const Decimal &qty)
{
    // The store id stands in the join, not in the where: goods without a stock row there still
    // come back, with 0, and are refused for any quantity above it. In the where they would vanish
    // and pass as unknown goods.
    const RowPacket r = p.db.query(QStringLiteral("select coalesce(g.fullname, g.name), coalesce(s.stock, 0) from "
                                                  "aa_goods g left join aa_partstore s on s.goodsid = g.goodsid and "
                                                  "s.storeid = ? where g.goodsid = ?"),
                                   {store, goods});
    if (r.rows.isEmpty())
        return;
    // Compares with the stock at this moment, and an equal quantity passes. With 5 in store, two
    // rows of 3 each pass unless the first is posted before the second is asked.
    if (Decimal::fromVariant(r.rows.first().value(1)) < qty.rounded(Decimal::kQuantityPlaces))
        throw bills::BillRefused(QStringLiteral("【%1】库存不足！").arg(r.rows.first().value(0).toString()));
}

stock::Booking postOrRefuse(ProcCall &p, const stock::Movement &m)
{
    stock::Booking booked;
    if (const QString why = stock::post(p, m, &booked); !why.isEmpty())
        throw bills::BillRefused(why);
    return booked;
}

Decimal storedProduct(const Decimal &a, const Decimal &b, const QString &refusal)
{
    const std::optional<Decimal> d = a.storedTimes(b, Decimal::kPricePlaces);
    if (!d)
        throw bills::BillRefused(refusal);
    return *d;
}

Decimal rowFigure(const QVariant &v, const QString &goodsName)
{
    return storedFigure(v, bills::kRowTooLarge.arg(goodsName));
}

Decimal rowProduct(const Decimal &a, const Decimal &b, const QString &goodsName)
{
    return storedProduct(a, b, bills::kRowTooLarge.arg(goodsName));
}

// The key column must bear the same name in both tables, since removeBill deletes the rows by it
// as well as the header.
bills::BillTables ownTables(const char *header, const char *key, const char *detail, const char *detailKey)
{
    return {QString::fromLatin1(header),
            QString::fromLatin1(key),
            QString::fromLatin1(detail),
            QString::fromLatin1(detailKey),
            {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("empid"),
             QStringLiteral("empdate"), QStringLiteral("printqty")},
            {}};
}
} // namespace vendrel::server::stockbills
