// SPDX-License-Identifier: GPL-3.0-or-later
// The reconciliation bill (对帐单, bill family 1 kind 2): its create, change, check,
// audit, un-audit and delete procedures and its print data.
//
// Business rules, each checked where it is written below:
// - Rights (the family's bill rule, checked by the bill methods): add 0400603, change
//   0400604, audit 0400607 (entry form) or 0400707 (list), un-audit 0400708, delete
//   0400705. The entry form's 审核 creates and audits with 0400607 alone, as its
//   button tests only that right.
// - A bill changes and is deleted only while it is open (billstate 0); the server
//   writes its code (series 17), state, auditor and print count, and its total
//   (totalamount = the sum of the rows' amount, whatever the client sent).
// - The programme (billtype 0 家电下乡, 1 以旧换新, 2 节能补贴) is fixed at creation. The
//   partner exists; one the save puts there is in use and carries the programme's flag
//   (oldchangenew for 家电下乡, countryside for the other two), as the box lists them. The
//   invoice kind, settlement method, department and salesman are on file or none; a
//   salesman the save puts there is in use with the salesman flag. A partner or salesman
//   that lost its flag since keeps the open bills editable and auditable.
// - Each row names an audited retail sale-out bill (typeflag 0, billtype 0) of the
//   programme's sale type (0 -> 1, 1 -> 2, 2 -> 5) that no other reconciliation row
//   holds and that has a row not returned in full (qty above referqty), as its picker
//   offers them; 0 <= amount <= the bill's subsidy still to claim (its rows' subsidy for
//   the quantity not returned).
// - A save keeps the bill date (a header without it fails, the default text and one
//   log line).
// - 0 <= payamount <= totalamount or that total to the cent (as its item is posted),
//   whichever is higher; above 0 it needs a settlement method and date; the total is
//   a figure the amount columns hold (单据的总金额太大！).
// - Audit checks the rows again (a sale may have been returned in full since the save)
//   and posts one receivable (kind 6) on the partner through the open-item ledger:
//   total totalamount, paid at source payamount, booked on the method's account.
//   Un-audit withdraws it, which the ledger refuses once a cash bill settled it. While
//   audited, a return of a sale it claims is refused where the claim would exceed the
//   subsidy the sale keeps (the sale bill's save and audit check it).
// - Every step works only on a bill the operator's list (query 67) shows him, and a
//   save may not leave the bill outside it (entered for another salesman or department).
//   A row claims only a sale bill his sale bills list (the picker, query 172) shows him.
#include "common/decimal.h"
#include "common/text.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/openitems.h"
#include "server/core/servicerules.h"
#include "server/core/session.h"
#include "server/core/tableregistry.h"
#include "server/queries/subsidy.h"

using namespace vendrel;
using namespace vendrel::server;
namespace bills = vendrel::server::bills;
namespace tables = vendrel::server::tables;
namespace queries = vendrel::server::queries;

namespace {

constexpr int kCheckKind = 2;
constexpr int kCodeSeries = 17;
constexpr int kReceivableKind = 6;
constexpr int kHeaderQuery = 67, kRowsQuery = 68;
constexpr int kSalePicker = 172; // the sale bills a row may claim, as the picker lists them

const QString kNoBill = QStringLiteral("单据不存在，请刷新后重试！");
const QString kAudited = QStringLiteral("单据已审核，不能修改！");
const QString kAuditedDelete = QStringLiteral("单据已审核，不能删除！");
const QString kAlreadyAudited = QStringLiteral("单据已审核！");
const QString kNotAudited = QStringLiteral("单据未审核！");
const QString kBadBillType = QStringLiteral("单据类型错误！");
const QString kTypeFixed = QStringLiteral("单据类型不能修改！");
const QString kBadAction = QStringLiteral("操作类型错误！");
const QString kNoPartner = QStringLiteral("对帐单位不能为空，请重新选择！");
const QString kUnknownPartner = QStringLiteral("该对帐单位不存在，请重新选择！");
const QString kInvoiceTooLong = QStringLiteral("发票号码太长！");
const QString kPayAboveTotal = QStringLiteral("本次现结金额(%1)大于总金额(%2)！");
const QString kNegativePay = QStringLiteral("本次现结金额不能小于零！");
const QString kNoChargeType = QStringLiteral("结算方式不能为空！");
const QString kNoChargeDate = QStringLiteral("结算日期不能为空！");
const QString kMyNoTooLong = QStringLiteral("自编号太长！");
const QString kRemarkTooLong = QStringLiteral("备注内容太长！");
using bills::kNoRows;
const QString kNoRow = QStringLiteral("明细记录不存在，请刷新后重试！");
const QString kNoSale = QStringLiteral("销售单不存在！");
const QString kWrongSale = QStringLiteral("销售单【%1】不是已审核的该类型零售出库单！");
const QString kReconciled = QStringLiteral("销售单【%1】已对帐！");
const QString kReturned = QStringLiteral("销售单【%1】已全部退货，不能对帐！");
const QString kBadAmount = QStringLiteral("销售单【%1】的对帐金额必须在0和补贴金额(%2)之间！");
const QString kRowTooLong = QStringLiteral("销售单【%1】的明细内容太长！");
const QString kSaleOutOfScope = QStringLiteral("您无权操作该销售单！");
using bills::kOutOfScope;

const bills::BillTables &checkTables()
{
    static const bills::BillTables t{
        QStringLiteral("ss_checkaccount"),
        QStringLiteral("checkaccountid"),
        QStringLiteral("ss_checkaccountdetail"),
        QStringLiteral("checkaccountdetailid"),
        {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("empid"), QStringLiteral("empdate"),
         QStringLiteral("printqty")},
        {},
    };
    return t;
}

const tables::Registrar billRule({tables::BillRule{.family = bills::Sales,
                                                   .kind = kCheckKind,
                                                   .add = {"0400603"},
                                                   .change = {"0400604"},
                                                   .remove = {"0400705"},
                                                   .audit = {"0400607", "0400707"},
                                                   .unaudit = {"0400708"},
                                                   .auditedSave = {"0400607"}}});

struct KindRegistration {
    KindRegistration()
    {
        bills::registerKind(bills::Sales, kCheckKind, bills::Step::Create, QStringLiteral("ss_checkaccount_create"));
        bills::registerKind(bills::Sales, kCheckKind, bills::Step::Edit, QStringLiteral("ss_checkaccount_edit"));
        bills::registerKind(bills::Sales, kCheckKind, bills::Step::Check, QStringLiteral("ss_checkaccount_finish"));
        bills::registerKind(bills::Sales, kCheckKind, bills::Step::Audit, QStringLiteral("ss_checkaccount_pass"));
        bills::registerKind(bills::Sales, kCheckKind, bills::Step::Unaudit, QStringLiteral("ss_checkaccount_unpass"));
        bills::registerKind(bills::Sales, kCheckKind, bills::Step::Delete, QStringLiteral("ss_checkaccount_delete"));
    }
} kindRegistration;

// The programmes: the sale type of their sale bills and what the partner box lists of
// the partners (in use, with the programme's flag: oldchangenew for 家电下乡, countryside
// for the other two).
struct Programme {
    int saleType;
    const char *partnerRole;
};
std::optional<Programme> programmeOf(int billType)
{
    static const Programme programmes[] = {{1, "(x.oldchangenew = 1 and x.useflag = 0)"},
                                           {2, "(x.countryside = 1 and x.useflag = 0)"},
                                           {5, "(x.countryside = 1 and x.useflag = 0)"}};
    if (billType < 0 || billType >= int(std::size(programmes)))
        return std::nullopt;
    return programmes[billType];
}

struct Header {
    int state = 0;
    int billType = 0;
    qint64 partner = 0;
    qint64 chargeType = 0;
    QString code;
    QDateTime date;
    QVariant chargeDate;
    Decimal pay, total;
    QString invoiceNo, myNo, remark;
    qint64 maker = 0; // opid: the maker of the bill's item
};

Header headerOf(ProcCall &p, qint64 id)
{
    const RowPacket r = p.db.query(QStringLiteral("select billstate, billtype, companyid, chargetypeid, billcode, "
                                                  "billdate, chargedate, payamount, totalamount, invoiceno, myno, "
                                                  "remark, opid from ss_checkaccount where checkaccountid = ?"),
                                   {id});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoBill);
    const auto &v = r.rows.first();
    return {v.value(0).toInt(),
            v.value(1).toInt(),
            v.value(2).toLongLong(),
            v.value(3).toLongLong(),
            v.value(4).toString(),
            v.value(5).toDateTime(),
            v.value(6),
            Decimal::fromVariant(v.value(7)),
            Decimal::fromVariant(v.value(8)),
            v.value(9).toString(),
            v.value(10).toString(),
            v.value(11).toString(),
            v.value(12).toLongLong()};
}

int stateOf(ProcCall &p, qint64 id)
{
    const QVariant v = p.db.scalar(QStringLiteral("select billstate from ss_checkaccount where checkaccountid = ?"), {id});
    if (!v.isValid() || v.isNull())
        throw bills::BillRefused(kNoBill);
    return v.toInt();
}

QString scopeKey(qint64 id) { return QStringLiteral("ss_checkaccount.scope:") + QString::number(id); }
// A bill made by this call: every scope check on it is one after a write.
QString createdKey(qint64 id) { return QStringLiteral("ss_checkaccount.created:") + QString::number(id); }

// The bill as it stands is inside the operator's scope (his list of reconciliation
// bills, query 67: his own under 2700202, else his departments'); a save's rows ask
// once per call. After a save wrote the bill (written, or made it in this call) the
// refusal names the department or salesman that puts it outside.
void requireInScope(ProcCall &p, qint64 id, bool once = false, bool written = false)
{
    auto &memo = bills::callMemo();
    if (once && memo.contains(scopeKey(id)))
        return;
    if (!bills::listShows(p, kHeaderQuery, QStringLiteral("checkaccountid"), id))
        throw bills::BillRefused(
            written || memo.contains(createdKey(id))
                ? bills::savedOutOfScope(p.db, p.session, kHeaderQuery, QStringLiteral("checkaccountid"), id)
                : kOutOfScope);
    memo.insert(scopeKey(id), true);
}

// A row just inserted or changed: its sale bill of the programme, held by no other
// reconciliation row and not returned in full, and its amount within the bill's subsidy.
// A sale bill the row claims for the first time (newQuote) is one the operator's sale
// bills list shows him, as the picker offers them (his own under 2700202, else his
// departments'); a claim already held is not asked again.
void checkRow(ProcCall &p, qint64 billId, qint64 rowId, bool newQuote = false)
{
    const RowPacket r = p.db.query(QStringLiteral("select d.saleid, d.amount, d.idcard, d.changedocno, d.remark, "
                                                  "s.billcode, s.billstate, s.typeflag, s.billtype, s.saletype "
                                                  "from ss_checkaccountdetail d left join ss_sale s on s.saleid = d.saleid "
                                                  "where d.checkaccountdetailid = ? and d.checkaccountid = ?"),
                                   {rowId, billId});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoRow);
    const auto &row = r.rows.first();
    if (row.value(5).isNull())
        throw bills::BillRefused(kNoSale);
    const qint64 saleId = row.value(0).toLongLong();
    if (newQuote && !bills::listShows(p, kSalePicker, QStringLiteral("saleid"), saleId))
        throw bills::BillRefused(kSaleOutOfScope);
    const QString code = row.value(5).toString();
    const std::optional<Programme> programme = programmeOf(headerOf(p, billId).billType);
    if (!programme || row.value(6).toInt() != 1 || row.value(7).toInt() != 0 || row.value(8).toInt() != 0 ||
        row.value(9).toInt() != programme->saleType)
        throw bills::BillRefused(kWrongSale.arg(code));
    if (p.db.scalar(QStringLiteral("select count(*) from ss_checkaccountdetail where saleid = ? and "
                                   "checkaccountdetailid <> ?"),
                    {saleId, rowId})
            .toLongLong() > 0)
        throw bills::BillRefused(kReconciled.arg(code));
    // Goods returned in full leave nothing to claim a subsidy for.
    if (p.db.scalar(QStringLiteral("select count(*) from ss_saledetail where saleid = ? and qty > referqty"), {saleId})
            .toLongLong() == 0)
        throw bills::BillRefused(kReturned.arg(code));
    // The subsidy of the quantity not returned, as the picker and the bill's rows show it.
    const Decimal subsidy = Decimal::fromVariant(
        p.db.scalar(QStringLiteral("select ") + queries::subsidyLeftOf(QStringLiteral("?")), {saleId}));
    const std::optional<Decimal> amount = Decimal::fromStored(row.value(1));
    if (!amount || amount->isNegative() || subsidy < *amount)
        throw bills::BillRefused(kBadAmount.arg(code, subsidy.toString()));
    if (textWidth(row.value(2).toString()) > 20 || textWidth(row.value(3).toString()) > 50 ||
        textWidth(row.value(4).toString()) > 100)
        throw bills::BillRefused(kRowTooLong.arg(code));
}

// The sum of the rows' amounts, exact at their four places; refused when it is no figure
// the amount columns hold: each row keeps within its sale's subsidy, but together they
// may not.
Decimal rowsTotal(ProcCall &p, qint64 id)
{
    const RowPacket r =
        p.db.query(QStringLiteral("select amount from ss_checkaccountdetail where checkaccountid = ?"), {id});
    Decimal total;
    for (const auto &row : r.rows) {
        const std::optional<Decimal> amount = Decimal::fromStored(row.value(0));
        if (!amount || !Decimal::storable(total + *amount))
            throw bills::BillRefused(bills::kTotalTooLarge);
        total += *amount;
    }
    return total;
}

// The header's own checks, in the order the entry form makes them, after the server
// set the total from the rows (summed here: SQLite sums decimal columns as binary
// fractions, and the rows keep four places, not the cents alone). A save also asks for
// the bill date, which every form sends: without it no date range of the list or the
// reports finds the bill (the default text and one log line); an audit alone asks
// nothing of it again.
void checkHeader(ProcCall &p, qint64 id, bool saving)
{
    p.db.exec(QStringLiteral("update ss_checkaccount set totalamount = ? where checkaccountid = ?"),
              {rowsTotal(p, id).toVariant(), id});
    const Header h = headerOf(p, id);
    const std::optional<Programme> programme = programmeOf(h.billType);
    if (!programme)
        throw bills::BillRefused(kBadBillType);
    if (h.partner <= 0)
        throw bills::BillRefused(kNoPartner);
    // The partner on file and, where the save put him there, in use with the
    // programme's flag, as the box lists them (one who lost it since keeps his open
    // bills editable and auditable); the boxes' lookups on file or none, in the form's
    // order: a department or salesman that is not there drops the bill from the lists
    // scoped by them.
    {
        namespace l = bills::lookups;
        const bills::HeaderLookup partner{"companyid", "aa_company", "companyid", kUnknownPartner,
                                          programme->partnerRole};
        bills::checkHeaderLookups(p, checkTables(), id,
                                  {partner, l::kInvoice, l::kChargeType, l::kDepartment, l::kSalesman},
                                  saving ? "billdate" : nullptr);
    }
    if (textWidth(h.invoiceNo) > 50)
        throw bills::BillRefused(kInvoiceTooLong);
    const QVariant typedPay =
        p.db.scalar(QStringLiteral("select payamount from ss_checkaccount where checkaccountid = ?"), {id});
    if (!Decimal::fromStored(typedPay))
        throw bills::BillRefused(kPayAboveTotal.arg(typedPay.toString(), h.total.toString()));
    if (h.pay.isNegative())
        throw bills::BillRefused(kNegativePay);
    // The receivable is posted to the cent: a total of four places is paid in full by
    // itself or by the cent the item holds, whichever is higher.
    if (h.pay > h.total && h.pay > h.total.rounded(openitems::kMoneyPlaces))
        throw bills::BillRefused(kPayAboveTotal.arg(h.pay.toString(), h.total.toString()));
    if (h.pay.isPositive()) {
        if (h.chargeType <= 0 ||
            p.db.scalar(QStringLiteral("select count(*) from aa_chargetype where chargetypeid = ?"), {h.chargeType})
                    .toLongLong() == 0)
            throw bills::BillRefused(kNoChargeType);
        if (!h.chargeDate.isValid() || h.chargeDate.isNull())
            throw bills::BillRefused(kNoChargeDate);
    }
    if (textWidth(h.myNo) > 50)
        throw bills::BillRefused(kMyNoTooLong);
    if (textWidth(h.remark) > 100)
        throw bills::BillRefused(kRemarkTooLong);
    bills::requireRows(p, checkTables(), id);
}

void refuseOn(const QString &why)
{
    if (!why.isEmpty())
        throw bills::BillRefused(why);
}

// ---------------------------------------------------------------- print

// Report 203: data set 0 the bill's header as query 67 names it (within the operator's
// scope), data set 1 its rows (query 68). 打印单据 of the entry form (0400606) and 打印 of
// the list (0400706).
const servicerules::PrintDataRegistrar print(1, 203, {QStringLiteral("0400606"), QStringLiteral("0400706")},
                                             servicerules::headerAndRowsPrint(kHeaderQuery, kRowsQuery,
                                                                              "checkaccountid",
                                                                              "a reconciliation bill"));

} // namespace

// ss_checkaccount_create: a new reconciliation bill of kind @iFlag (2) from the header
// lists @strFldName/@strFldContent. It gets the next code of series 17, the state
// "open" and the acting operator as opid. Answers @strBillid and @iTbid.
VENDREL_PROCEDURE(ss_checkaccount_create)
{
    return bills::guarded(p, [&] {
        if (p.integer(QStringLiteral("@iFlag")) != kCheckKind)
            throw bills::BillRefused(kBadBillType);
        const QString code = bills::drawBillCode(p, kCodeSeries);
        const qint64 id = bills::insertHeader(p, checkTables(),
                                              {QStringLiteral("billcode"), QStringLiteral("billstate"),
                                               QStringLiteral("printqty")},
                                              {code, 0, 0});
        if (id == 0 || !programmeOf(headerOf(p, id).billType))
            throw bills::BillRefused(kBadBillType);
        bills::callMemo().insert(createdKey(id), true);
        p.out(QStringLiteral("@strBillid"), code);
        p.out(QStringLiteral("@iTbid"), id);
        return 0;
    });
}

// ss_checkaccount_edit: changes open bill @iTbid: @iFlag2 0 the header's SET list (the
// programme stays), 1 a new row, 2 a changed row, 3 a deleted row (rows named by
// "checkaccountdetailid=<id>"). A new or changed row is checked.
VENDREL_PROCEDURE(ss_checkaccount_edit)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (stateOf(p, id) != 0)
            throw bills::BillRefused(kAudited);
        requireInScope(p, id, true);
        switch (p.integer(QStringLiteral("@iFlag2"))) {
        case 0: {
            const int type = headerOf(p, id).billType;
            bills::updateHeader(p, checkTables());
            if (headerOf(p, id).billType != type)
                throw bills::BillRefused(kTypeFixed);
            return 0;
        }
        case 1:
            checkRow(p, id, bills::insertDetail(p, checkTables()), true);
            return 0;
        case 2: {
            const qint64 rowId =
                bills::rowIdOf(*bills::gateOf(p.db), QStringLiteral("ss_checkaccountdetail"),
                               QStringLiteral("checkaccountdetailid"), p.text(QStringLiteral("@strCondition")));
            const QString claimed = QStringLiteral("select saleid from ss_checkaccountdetail where "
                                                   "checkaccountdetailid = ?");
            const qint64 before = p.db.scalar(claimed, {rowId}).toLongLong();
            bills::updateDetail(p, checkTables());
            checkRow(p, id, rowId, p.db.scalar(claimed, {rowId}).toLongLong() != before);
            return 0;
        }
        case 3: bills::deleteDetail(p, checkTables()); return 0;
        }
        throw bills::BillRefused(kBadAction);
    });
}

// ss_checkaccount_finish: after the rows of a save that changed bill @iTbid: the
// server's total and the header's checks.
VENDREL_PROCEDURE(ss_checkaccount_finish)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (stateOf(p, id) != 0)
            return 0; // an audited bill was not changed by this save (its change was refused)
        checkHeader(p, id, true);
        requireInScope(p, id, false, true);
        return 0;
    });
}

// ss_checkaccount_pass: audits open bill @iTbid: the checks again, its auditor and
// time, and its receivable on the partner.
VENDREL_PROCEDURE(ss_checkaccount_pass)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (stateOf(p, id) != 0)
            throw bills::BillRefused(kAlreadyAudited);
        requireInScope(p, id);
        // The rows again: a sale may have been returned in full since the bill was saved.
        const RowPacket rows =
            p.db.query(QStringLiteral("select checkaccountdetailid from ss_checkaccountdetail where checkaccountid = ? "
                                      "order by checkaccountdetailid"),
                       {id});
        for (const auto &row : rows.rows)
            checkRow(p, id, row.value(0).toLongLong());
        checkHeader(p, id, false);
        const Header h = headerOf(p, id);
        bills::stampAudited(p, QStringLiteral("ss_checkaccount"), QStringLiteral("checkaccountid"), id);
        openitems::Ledger ledger = openitems::ledgerOf(p);
        refuseOn(ledger.post({.side = openitems::Side::Receivable,
                              .chargeType = kReceivableKind,
                              .sourceId = id,
                              .partnerId = h.partner,
                              .code = h.code,
                              .date = h.date,
                              .total = h.total,
                              .paid = h.pay,
                              .maker = h.maker}));
        if (h.pay.isPositive())
            refuseOn(ledger.bookOnMethod(h.chargeType, h.pay, bills::Sales, kReceivableKind, id));
        return 0;
    });
}

// ss_checkaccount_unpass: takes the audit of bill @iTbid back with its receivable,
// which the ledger keeps once a cash bill settled it.
VENDREL_PROCEDURE(ss_checkaccount_unpass)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (stateOf(p, id) != 1)
            throw bills::BillRefused(kNotAudited);
        requireInScope(p, id);
        openitems::Ledger ledger = openitems::ledgerOf(p);
        refuseOn(ledger.withdraw(openitems::Side::Receivable, kReceivableKind, id));
        refuseOn(ledger.unbook(bills::Sales, kReceivableKind, id));
        bills::clearAudited(p, QStringLiteral("ss_checkaccount"), QStringLiteral("checkaccountid"), id);
        return 0;
    });
}

// ss_checkaccount_delete: deletes open bill @iTbid with its rows; its sale bills are
// free for another reconciliation.
VENDREL_PROCEDURE(ss_checkaccount_delete)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (stateOf(p, id) != 0)
            throw bills::BillRefused(kAuditedDelete);
        requireInScope(p, id);
        p.db.exec(QStringLiteral("delete from ss_checkaccountdetail where checkaccountid = ?"), {id});
        p.db.exec(QStringLiteral("delete from ss_checkaccount where checkaccountid = ?"), {id});
        return 0;
    });
}
