// Cash bills (receipts and payments with their settlement rows), their audit,
// un-audit and delete; opening balances of trading partners; bad-debt write-offs.
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/openitems.h"
#include "server/core/reminders.h"
#include "server/core/session.h"

#include <QDateTime>
#include <tuple>

using namespace vendrel;
using namespace vendrel::server;
namespace bills = vendrel::server::bills;
namespace reminders = vendrel::server::reminders;

namespace {

const QString kPartnerGone = QStringLiteral("往来单位（%1）不存在，请刷新后重试！");
const QString kBalanceInitialised = QStringLiteral("往来单位【%1】的期初已初始化，不能修改！");
const QString kNegativeBalance = QStringLiteral("往来单位【%1】的期初金额不能小于0！");
const QString kPartnerStopped = QStringLiteral("往来单位【%1】已停用！");
const QString kNoItem = QStringLiteral("往来单据不存在！");

// Reminder counts (docs/reminders.md): open items of each side, not audited and not
// wholly settled, whose reminder date has passed or comes within the days ahead.
const reminders::CountRegistrar receivDue("ReceivDue",
                                          "select count(*) from ac_counteract a where a.billtype = 0 "
                                          "and a.billstate = 0 and a.totalamount > a.referamount "
                                          "and a.warndate is not null and {date:a.warndate} <= {ahead:chargeahead}");
const reminders::CountRegistrar payDue("PayDue",
                                       "select count(*) from ac_counteract a where a.billtype = 1 "
                                       "and a.billstate = 0 and a.totalamount > a.referamount "
                                       "and a.warndate is not null and {date:a.warndate} <= {ahead:chargeahead}");

const bills::BillTables &cashTables()
{
    static const bills::BillTables t{
        QStringLiteral("ac_cash"),
        QStringLiteral("cashid"),
        QStringLiteral("ac_cashdetail"),
        QStringLiteral("cashdetailid"),
        {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("pairid"), QStringLiteral("empid"),
         QStringLiteral("empdate"), QStringLiteral("createdate")},
        {},
    };
    return t;
}

// Cash kinds handled here: 0 receipt, 1 payment (the bill's billtype). Rebate bills
// (kind 2) have procedures of their own.
void requireCashKind(qint64 kind)
{
    if (kind != 0 && kind != 1)
        throw std::runtime_error(QStringLiteral("cash bill kind %1 has no procedure here").arg(kind).toStdString());
}

qint64 actingOp(const ProcCall &p) { return p.session ? actingOperator(*p.session) : -1; }

QString memoKey(qint64 id) { return QStringLiteral("ac_cash.state:") + QString::number(id); }
QString stateKey(qint64 id, qint64 kind) { return memoKey(id) + QLatin1Char(':') + QString::number(kind); }

// The state of bill @iTbid of kind kind; BillRefused when there is none. Remembered
// for the rest of the call (the rows of one bill ask once).
int cashState(ProcCall &p, qint64 id, qint64 kind)
{
    auto &memo = bills::callMemo();
    const QString key = stateKey(id, kind);
    if (auto it = memo.constFind(key); it != memo.constEnd())
        return it->toInt();
    const RowPacket r = p.db.query(QStringLiteral("select billstate from ac_cash where cashid = ? and billtype = ?"), {id, kind});
    if (r.rows.isEmpty())
        throw bills::BillRefused(QStringLiteral("单据不存在，请刷新后重试！"));
    const int state = r.rows.first().value(0).toInt();
    memo.insert(key, state);
    return state;
}

void forgetState(qint64 id)
{
    auto &memo = bills::callMemo();
    for (auto it = memo.begin(); it != memo.end();)
        it = it.key().startsWith(memoKey(id) + QLatin1Char(':')) ? memo.erase(it) : std::next(it);
}

// Settles (sign 1) or unsettles (sign -1) the open items of a bill's rows through the
// ledger: an item is never settled beyond its open part nor given back beyond what was
// settled.
void settle(ProcCall &p, qint64 cashId, int sign)
{
    const RowPacket rows = p.db.query(QStringLiteral("select counteractid, sum(amount) from ac_cashdetail "
                                                     "where cashid = ? and counteractid is not null "
                                                     "group by counteractid order by counteractid"),
                                      {cashId});
    openitems::Ledger ledger = openitems::ledgerOf(p);
    for (const auto &r : rows.rows) {
        const Decimal amount = Decimal::fromVariant(r.value(1));
        if (const QString why = ledger.counteract(r.value(0).toLongLong(), sign > 0 ? amount : -amount); !why.isEmpty())
            throw bills::BillRefused(why);
    }
}

} // namespace

// ac_createbill: a new cash bill of kind @iFlag (0 receipt, 1 payment) from the
// header lists @strFldName/@strFldContent; the value list's billtype must be the
// kind. The bill gets the next code of its numbering series (11 receipts, 12
// payments), the acting operator as opid and the state "not audited". When @iTbid
// names a bill (the first bill of an offsetting or a transfer, created by the same
// call), the two bills are paired: each names the other in pairid; that bill must be
// unpaired and of the other kind. Answers @strBillid and @iTbid.
VENDREL_PROCEDURE(ac_createbill)
{
    return bills::guarded(p, [&] {
        const qint64 kind = p.integer(QStringLiteral("@iFlag"));
        requireCashKind(kind);
        const qint64 first = p.integer(QStringLiteral("@iTbid"));
        if (first > 0) {
            const RowPacket f = p.db.query(
                QStringLiteral("select billtype, pairid from ac_cash where cashid = ?"), {first});
            if (f.rows.isEmpty() || f.rows.first().value(0).toLongLong() == kind || f.rows.first().value(1).toLongLong() > 0)
                throw bills::BillRefused(QStringLiteral("对应的单据不存在！"));
        }
        const QString code = bills::drawBillCode(p, kind == 0 ? 11 : 12);
        const QString now = p.now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        const qint64 id = bills::insertHeader(p, cashTables(),
                                              {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("createdate")},
                                              {code, 0, now}, QStringLiteral("billtype = ?"), {kind});
        if (id == 0)
            throw bills::BillRefused(QStringLiteral("单据类型错误！"));
        // The bill's rows, saved next in the same call, need not read its state.
        bills::callMemo().insert(stateKey(id, kind), 0);
        if (first > 0) {
            p.db.exec(QStringLiteral("update ac_cash set pairid = ? where cashid = ?"), {first, id});
            p.db.exec(QStringLiteral("update ac_cash set pairid = ? where cashid = ?"), {id, first});
        }
        p.out(QStringLiteral("@strBillid"), code);
        p.out(QStringLiteral("@iTbid"), id);
        return 0;
    });
}

// ac_editbill: changes cash bill @iTbid of kind @iFlag1 while it is not audited:
// @iFlag2 0 the header's SET list, 1 a new settlement row (counteractid, amount),
// 2 a changed row, 3 a deleted row (rows named by "cashdetailid=<id>"). Rows of
// another bill are not found.
VENDREL_PROCEDURE(ac_editbill)
{
    return bills::guarded(p, [&] {
        const qint64 kind = p.integer(QStringLiteral("@iFlag1"));
        requireCashKind(kind);
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (cashState(p, id, kind) != 0)
            throw bills::BillRefused(QStringLiteral("单据已审核，不能修改！"));
        switch (p.integer(QStringLiteral("@iFlag2"))) {
        case 0: bills::updateHeader(p, cashTables()); break;
        case 1: bills::insertDetail(p, cashTables()); break;
        case 2: bills::updateDetail(p, cashTables()); break;
        case 3: bills::deleteDetail(p, cashTables()); break;
        default: throw bills::BillRefused(QStringLiteral("操作类型错误！"));
        }
        return 0;
    });
}

// ac_passbill: audits cash bill @iTbid of kind @iFlag: its rows settle their open
// items (an item is never settled beyond its total); the bill records its auditor
// and time. Refuses an audited bill.
VENDREL_PROCEDURE(ac_passbill)
{
    return bills::guarded(p, [&] {
        const qint64 kind = p.integer(QStringLiteral("@iFlag"));
        requireCashKind(kind);
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (cashState(p, id, kind) != 0)
            throw bills::BillRefused(QStringLiteral("单据已审核！"));
        settle(p, id, 1);
        p.db.exec(QStringLiteral("update ac_cash set billstate = 1, empid = ?, empdate = ? where cashid = ?"),
                  {actingOp(p), p.now(), id});
        forgetState(id);
        return 0;
    });
}

// ac_nopassbill: takes the audit of cash bill @iTbid of kind @iFlag back: its rows'
// settlements are undone. Refuses a bill that is not audited.
VENDREL_PROCEDURE(ac_nopassbill)
{
    return bills::guarded(p, [&] {
        const qint64 kind = p.integer(QStringLiteral("@iFlag"));
        requireCashKind(kind);
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (cashState(p, id, kind) != 1)
            throw bills::BillRefused(QStringLiteral("单据未审核！"));
        settle(p, id, -1);
        p.db.exec(QStringLiteral("update ac_cash set billstate = 0, empid = null, empdate = null where cashid = ?"), {id});
        forgetState(id);
        return 0;
    });
}

// ac_deletebill: deletes cash bill @iTbid of kind @iFlag with its rows, and the other
// bill of its pair with it (a pair exists whole or not at all). Refuses when either
// bill is audited.
VENDREL_PROCEDURE(ac_deletebill)
{
    return bills::guarded(p, [&] {
        const qint64 kind = p.integer(QStringLiteral("@iFlag"));
        requireCashKind(kind);
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (cashState(p, id, kind) != 0)
            throw bills::BillRefused(QStringLiteral("单据已审核，不能删除！"));
        QVariantList ids{id};
        const qint64 pair = p.db.scalar(QStringLiteral("select pairid from ac_cash where cashid = ?"), {id}).toLongLong();
        if (pair > 0) {
            const QVariant st = p.db.scalar(QStringLiteral("select billstate from ac_cash where cashid = ?"), {pair});
            if (st.isValid() && !st.isNull()) {
                if (st.toInt() != 0)
                    throw bills::BillRefused(QStringLiteral("对应的单据已审核，不能删除！"));
                ids << pair;
            }
        }
        for (const QVariant &b : ids) {
            p.db.exec(QStringLiteral("delete from ac_cashdetail where cashid = ?"), {b});
            p.db.exec(QStringLiteral("delete from ac_cash where cashid = ?"), {b});
            forgetState(b.toLongLong());
        }
        return 0;
    });
}

// ac_startbalance: the opening receivable @startar and payable @startap of partner
// @iTbid. @iFlag 0 stores them; 1 stores them and initialises the partner: the
// amounts above 0 become the open items of kinds 8 and 30, and its opening balances no
// longer change. The opening-balance grid sends all its rows at every save, so an
// initialised partner whose amounts are the stored ones is passed over; one whose
// amounts differ is refused by name, as are a negative amount, a stopped partner and a
// partner that is gone, and the method then writes nothing of the call.
VENDREL_PROCEDURE(ac_startbalance)
{
    const qint64 flag = p.integer(QStringLiteral("@iFlag"));
    if (flag != 0 && flag != 1)
        throw std::runtime_error(QStringLiteral("opening balance action %1 unknown").arg(flag).toStdString());
    const qint64 partner = p.integer(QStringLiteral("@iTbid"));
    const Decimal ar = Decimal::fromVariant(p.in(QStringLiteral("@startar"))).rounded(openitems::kMoneyPlaces);
    const Decimal ap = Decimal::fromVariant(p.in(QStringLiteral("@startap"))).rounded(openitems::kMoneyPlaces);
    const RowPacket r = p.db.query(
        QStringLiteral("select name, startar, startap, startstate, useflag, tablecode from aa_company where companyid = ?"),
        {partner});
    if (r.rows.isEmpty())
        return p.refuse(kPartnerGone.arg(partner));
    const QVector<QVariant> &row = r.rows.first();
    const QString name = row.value(0).toString();
    if (ar.isNegative() || ap.isNegative())
        return p.refuse(kNegativeBalance.arg(name));
    if (row.value(3).toInt() != 0) {
        if (Decimal::fromVariant(row.value(1)) == ar && Decimal::fromVariant(row.value(2)) == ap)
            return 0;
        return p.refuse(kBalanceInitialised.arg(name));
    }
    if (row.value(4).toInt() != 0)
        return p.refuse(kPartnerStopped.arg(name));
    p.db.exec(QStringLiteral("update aa_company set startar = ?, startap = ?, startstate = ? where companyid = ?"),
              {ar.toVariant(), ap.toVariant(), flag, partner});
    if (flag == 0)
        return 0;
    openitems::Ledger ledger = openitems::ledgerOf(p);
    for (const auto &[side, kind, amount] : {std::tuple{openitems::Side::Receivable, openitems::kOpeningReceivable, ar},
                                             std::tuple{openitems::Side::Payable, openitems::kOpeningPayable, ap}}) {
        if (!amount.isPositive())
            continue;
        if (const QString why = ledger.post({.side = side, .chargeType = kind, .sourceId = partner, .partnerId = partner,
                                             .code = row.value(5).toString(), .date = p.now(), .total = amount, .paid = {}});
            !why.isEmpty())
            return p.refuse(why);
    }
    return 0;
}

// ac_baddebtannul: @iFlag1 0 writes open item @iTbid off as a bad debt, 1 takes the
// write-off back; @iFlag2 is the item's side (0 receivable, 1 payable). Refuses an
// item of the other side or unknown, a second write-off or undo, and the write-off of
// a settled item (the ledger's texts).
VENDREL_PROCEDURE(ac_baddebtannul)
{
    const qint64 action = p.integer(QStringLiteral("@iFlag1")), id = p.integer(QStringLiteral("@iTbid"));
    if (action != 0 && action != 1)
        return p.refuse(QStringLiteral("操作类型错误！"));
    if (p.db.scalar(QStringLiteral("select count(*) from ac_counteract where counteractid = ? and billtype = ?"),
                    {id, p.integer(QStringLiteral("@iFlag2"))})
            .toLongLong() == 0)
        return p.refuse(kNoItem);
    const QString why = openitems::ledgerOf(p).writeOff(id, action == 0);
    return why.isEmpty() ? 0 : p.refuse(why);
}
