// SPDX-License-Identifier: GPL-3.0-or-later
// Rebate bills (cash family, kind 2): a supplementary rebate, reward, penalty or
// information fee that a partner owes (receivable kinds) or is owed (payable kinds),
// part of it settled in cash at once. A rebate bill has a header only. Its audit posts
// one open item through the ledger with the cash part paid at the source and booked on
// the settlement method's account; its un-audit withdraws both (refused once the item
// was settled or written off); only an unaudited bill is deleted.
#include "common/datetext.h"
#include "common/text.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/openitems.h"
#include "server/core/session.h"

#include <QDateTime>

using namespace vendrel;
using namespace vendrel::server;
namespace bills = vendrel::server::bills;

namespace {

constexpr int kRebate = 2;
constexpr int kRebateSeries = 31;

const QString kGone = QStringLiteral("单据不存在，请刷新后重试！");
const QString kAudited = QStringLiteral("单据已审核，不能修改！");
const QString kAuditedDelete = QStringLiteral("单据已审核，不能删除！");
const QString kAlreadyAudited = QStringLiteral("单据已审核！");
const QString kNotAudited = QStringLiteral("单据未审核！");
const QString kKindWrong = QStringLiteral("单据类型错误！");
const QString kNoPartner = QStringLiteral("往来单位不能为空，请重新选择！");
const QString kPartnerUnknown = QStringLiteral("往来单位不存在，请重新选择！");
const QString kTotalNotPositive = QStringLiteral("返利金额必须大于零，请重新输入");
const QString kPaidNegative = QStringLiteral("现结金额不能小于零，请重新输入");
const QString kPaidAbove = QStringLiteral("现结金额大于返利金额，请重新输入");
const QString kNoMethod = QStringLiteral("现结金额需指定结算方式！");
const QString kNoRows = QStringLiteral("返利单没有明细！");
const QString kInvoiceNoTooLong = QStringLiteral("发票号码太长！");
const QString kRemarkTooLong = QStringLiteral("备注内容太长！");
// The widths in bytes the entry counts (a Chinese character two); the columns hold as
// many characters on PostgreSQL and any length on SQLite.
constexpr int kInvoiceNoBytes = 50;
constexpr int kRemarkBytes = 100;

const bills::BillTables &rebateTables(bool created)
{
    static const bills::BillTables creating{
        QStringLiteral("ac_rebate"),
        QStringLiteral("rebateid"),
        QString(),
        QString(),
        {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("empid"), QStringLiteral("empdate"),
         QStringLiteral("createdate"), QStringLiteral("printqty")},
        {},
    };
    static const bills::BillTables existing{creating.header, creating.headerKey, QString(), QString(),
                                            creating.serverColumns + QStringList{QStringLiteral("companyid")}, {}};
    return created ? existing : creating;
}

// The side of a rebate kind (billtype 0-13) and the source kind of its open item:
// rebates on purchases and wholesale (0-3) are 16 / 35, rewards, penalties and
// information fees (4-13) 17 / 36.
constexpr bool isReceivable(int kind) { return kind <= 1 || (kind >= 4 && kind <= 8); }
constexpr int itemKind(int kind)
{
    if (isReceivable(kind))
        return kind <= 1 ? 16 : 17;
    return kind <= 3 ? 35 : 36;
}

struct Rebate {
    qint64 id = 0;
    int kind = 0, state = 0;
    qint64 partner = 0, method = 0;
    Decimal total, paid;
    bool storable = true; // whether a stored figure holds the total and the paid part
    QString code, invoiceNo, remark;
    QDateTime date;
    qint64 maker = 0; // opid: the maker of the bill's item
    openitems::Side side() const { return isReceivable(kind) ? openitems::Side::Receivable : openitems::Side::Payable; }
};

Rebate readRebate(ProcCall &p, qint64 id)
{
    const RowPacket r =
        p.db.query(QStringLiteral("select billtype, billstate, coalesce(companyid, 0), "
                                  "coalesce(chargetypeid, 0), totalamount, payamount, billcode, billdate, "
                                  "invoiceno, remark, coalesce(opid, 0) from ac_rebate where rebateid = ?"),
                   {id});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kGone);
    const auto &row = r.rows.first();
    Rebate b;
    b.id = id;
    b.kind = row.value(0).toInt();
    b.state = row.value(1).toInt();
    b.partner = row.value(2).toLongLong();
    b.method = row.value(3).toLongLong();
    const std::optional<Decimal> total = Decimal::fromStored(row.value(4)), paid = Decimal::fromStored(row.value(5));
    b.storable = total && paid;
    b.total = total.value_or(Decimal()).rounded(openitems::kMoneyPlaces);
    b.paid = paid.value_or(Decimal()).rounded(openitems::kMoneyPlaces);
    b.code = row.value(6).toString();
    b.date = row.value(7).toDateTime();
    b.maker = row.value(10).toLongLong();
    b.invoiceNo = row.value(8).toString();
    b.remark = row.value(9).toString();
    return b;
}

// The header's rules: a known kind, a partner, 0 <= paid <= total, total > 0, and a
// settlement method for a cash part.
void checkRebate(ProcCall &p, const Rebate &b)
{
    if (b.kind < 0 || b.kind > 13)
        throw bills::BillRefused(kKindWrong);
    if (b.partner <= 0)
        throw bills::BillRefused(kNoPartner);
    if (p.db.scalar(QStringLiteral("select count(*) from aa_company where companyid = ?"), {b.partner}).toLongLong() == 0)
        throw bills::BillRefused(kPartnerUnknown);
    if (!b.storable)
        throw bills::BillRefused(bills::kTotalTooLarge);
    if (!b.total.isPositive())
        throw bills::BillRefused(kTotalNotPositive);
    if (b.paid.isNegative())
        throw bills::BillRefused(kPaidNegative);
    if (b.paid > b.total)
        throw bills::BillRefused(kPaidAbove);
    if (b.paid.isPositive() && b.method <= 0)
        throw bills::BillRefused(kNoMethod);
}

// The header as written now: its rules, the bill date, the settlement method, invoice
// kind, department and salesman on file or none, an invoice number of at most 50 bytes
// and a remark of at most 100 (a bill on file keeps what it holds when it is audited).
void checkWritten(ProcCall &p, const Rebate &b)
{
    checkRebate(p, b);
    namespace l = bills::lookups;
    bills::checkHeaderLookups(p, rebateTables(false), b.id,
                              {l::kChargeType, l::kInvoice, l::kDepartment, l::kSalesman});
    if (textWidth(b.invoiceNo) > kInvoiceNoBytes)
        throw bills::BillRefused(kInvoiceNoTooLong);
    if (textWidth(b.remark) > kRemarkBytes)
        throw bills::BillRefused(kRemarkTooLong);
}

void refuseOn(const QString &why)
{
    if (!why.isEmpty())
        throw bills::BillRefused(why);
}

// The rebate bill @iTbid of kind @iFlag (always 2) that is in the given state.
Rebate rebateIn(ProcCall &p, const QString &flag, int state, const QString &wrongState)
{
    if (p.integer(flag) != kRebate)
        throw std::runtime_error("rebate procedures serve kind 2 only");
    const Rebate b = readRebate(p, p.integer(QStringLiteral("@iTbid")));
    if (b.state != state)
        throw bills::BillRefused(wrongState);
    return b;
}

} // namespace

// ac_rebate_create: a new rebate bill from the header lists @strFldName/@strFldContent
// (billtype 0-13, billdate, totalamount, payamount, opid, companyid and the optional
// ids and texts). It gets the next code of series 31, the acting operator and the
// state "not audited"; its header must meet the rebate rules. Answers @strBillid and
// @iTbid.
VENDREL_PROCEDURE(ac_rebate_create)
{
    return bills::guarded(p, [&] {
        if (p.integer(QStringLiteral("@iFlag")) != kRebate)
            throw std::runtime_error("rebate procedures serve kind 2 only");
        const QString code = bills::drawBillCode(p, kRebateSeries);
        const QString now = dateTimeText(p.now());
        const qint64 id = bills::insertHeader(
            p, rebateTables(false),
            {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("createdate"), QStringLiteral("printqty")},
            {code, 0, now, 0});
        checkWritten(p, readRebate(p, id));
        p.out(QStringLiteral("@strBillid"), code);
        p.out(QStringLiteral("@iTbid"), id);
        return 0;
    });
}

// ac_rebate_edit: the SET list @strFldContent (@iFlag2 0) of unaudited rebate bill
// @iTbid; its partner stays (a list naming companyid is refused), the changed header
// must meet the rebate rules. A rebate bill has no rows.
VENDREL_PROCEDURE(ac_rebate_edit)
{
    return bills::guarded(p, [&] {
        rebateIn(p, QStringLiteral("@iFlag1"), 0, kAudited);
        if (p.integer(QStringLiteral("@iFlag2")) != 0)
            throw bills::BillRefused(kNoRows);
        bills::updateHeader(p, rebateTables(true));
        checkWritten(p, readRebate(p, p.integer(QStringLiteral("@iTbid"))));
        return 0;
    });
}

// ac_rebate_pass: audits rebate bill @iTbid: the open item of its side and kind (16/17
// receivable, 35/36 payable) for the total, the cash part paid at the source and booked
// on the settlement method's account (in for a receivable, out for a payable).
VENDREL_PROCEDURE(ac_rebate_pass)
{
    return bills::guarded(p, [&] {
        const Rebate b = rebateIn(p, QStringLiteral("@iFlag"), 0, kAlreadyAudited);
        checkRebate(p, b);
        openitems::Ledger ledger = openitems::ledgerOf(p);
        refuseOn(ledger.post({.side = b.side(),
                              .chargeType = itemKind(b.kind),
                              .sourceId = b.id,
                              .partnerId = b.partner,
                              .code = b.code,
                              .date = b.date,
                              .total = b.total,
                              .paid = b.paid,
                              .maker = b.maker}));
        if (b.paid.isPositive())
            refuseOn(ledger.bookOnMethod(b.method, b.side() == openitems::Side::Receivable ? b.paid : -b.paid,
                                         bills::Cash, kRebate, b.id));
        bills::stampAudited(p, QStringLiteral("ac_rebate"), QStringLiteral("rebateid"), b.id);
        return 0;
    });
}

// ac_rebate_unpass: takes the audit of rebate bill @iTbid back: its item is withdrawn
// (refused once settled or written off) and its booking taken back.
VENDREL_PROCEDURE(ac_rebate_unpass)
{
    return bills::guarded(p, [&] {
        const Rebate b = rebateIn(p, QStringLiteral("@iFlag"), 1, kNotAudited);
        openitems::Ledger ledger = openitems::ledgerOf(p);
        refuseOn(ledger.withdraw(b.side(), itemKind(b.kind), b.id));
        refuseOn(ledger.unbook(bills::Cash, kRebate, b.id));
        bills::clearAudited(p, QStringLiteral("ac_rebate"), QStringLiteral("rebateid"), b.id);
        return 0;
    });
}

// ac_rebate_delete: deletes unaudited rebate bill @iTbid.
VENDREL_PROCEDURE(ac_rebate_delete)
{
    return bills::guarded(p, [&] {
        const Rebate b = rebateIn(p, QStringLiteral("@iFlag"), 0, kAuditedDelete);
        p.db.exec(QStringLiteral("delete from ac_rebate where rebateid = ?"), {b.id});
        return 0;
    });
}

namespace {

const bool rebateStepsRegistered = [] {
    const std::pair<bills::Step, const char *> steps[] = {{bills::Step::Create, "ac_rebate_create"},
                                                          {bills::Step::Edit, "ac_rebate_edit"},
                                                          {bills::Step::Audit, "ac_rebate_pass"},
                                                          {bills::Step::Unaudit, "ac_rebate_unpass"},
                                                          {bills::Step::Delete, "ac_rebate_delete"}};
    for (const auto &[step, name] : steps)
        bills::registerKind(bills::Cash, kRebate, step, QString::fromLatin1(name));
    return true;
}();

} // namespace
