// Cash bills (receipts and payments with their settlement rows), their audit,
// un-audit and delete; opening balances of trading partners; bad-debt write-offs.
#include "common/datetext.h"
#include "common/text.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/openitems.h"
#include "server/core/reminders.h"
#include "server/core/session.h"
#include "server/core/tableregistry.h"
#include "server/procs/bill_versions.h"

#include <QDateTime>
#include <QMap>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <optional>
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
// wholly settled, whose reminder date has passed or comes within the days ahead, as
// the list of items due (query 151) shows them to the operator (no item written off).
const reminders::CountRegistrar receivDue("ReceivDue", 151,
                                          "a.billtype = 0 and a.billstate = 0 and a.totalamount > a.referamount "
                                          "and a.warndate is not null and {date:a.warndate} <= {ahead:chargeahead}");
const reminders::CountRegistrar payDue("PayDue", 151,
                                       "a.billtype = 1 and a.billstate = 0 and a.totalamount > a.referamount "
                                       "and a.warndate is not null and {date:a.warndate} <= {ahead:chargeahead}");

// The columns only the server writes: at creation (the client's list may name
// hedgingflag, which the server then sets itself) and once the bill exists (the kind,
// type, partner and pair of a bill never change).
const bills::BillTables &cashTables(bool created)
{
    static const bills::BillTables creating{
        QStringLiteral("ac_cash"),
        QStringLiteral("cashid"),
        QStringLiteral("ac_cashdetail"),
        QStringLiteral("cashdetailid"),
        {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("pairid"), QStringLiteral("empid"),
         QStringLiteral("empdate"), QStringLiteral("createdate"), QStringLiteral("printqty")},
        {},
    };
    static const bills::BillTables existing{
        creating.header,
        creating.headerKey,
        creating.detail,
        creating.detailKey,
        creating.serverColumns + QStringList{QStringLiteral("billtype"), QStringLiteral("chargetype"),
                                             QStringLiteral("companyid"), QStringLiteral("hedgingflag")},
        {},
    };
    return created ? existing : creating;
}

// Cash kinds handled here: 0 receipt, 1 payment (the bill's billtype). Rebate bills
// (kind 2) have procedures of their own.
void requireCashKind(qint64 kind)
{
    if (kind != 0 && kind != 1)
        throw std::runtime_error(QStringLiteral("cash bill kind %1 has no procedure here").arg(kind).toStdString());
}

// The key of a call memo entry: prefix, then the numbers with a ':' between two, and a
// ':' at the end when asked; made in one piece, since every step of a save asks for some.
QString memoKeyOf(const char *prefix, std::initializer_list<qint64> numbers, bool open = false)
{
    char text[96];
    const size_t length = qstrlen(prefix);
    memcpy(text, prefix, length);
    char *at = text + length;
    for (const qint64 n : numbers) {
        if (at != text + length)
            *at++ = ':';
        at = std::to_chars(at, text + sizeof text - 1, n).ptr;
    }
    if (open)
        *at++ = ':';
    return QString::fromLatin1(text, at - text);
}

QString stateKey(qint64 id, qint64 kind) { return memoKeyOf("ac_cash.state:", {id, kind}); }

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
    const QString prefix = memoKeyOf("ac_cash.state:", {id}, true);
    for (auto it = memo.begin(); it != memo.end();)
        it = it.key().startsWith(prefix) ? memo.erase(it) : std::next(it);
}

// ---------------------------------------------------------------- the rules of a bill

const QString kTypeWrong = QStringLiteral("收付款类型错误！");
const QString kAmountNotPositive[2] = {QStringLiteral("应收金额不能小于等于零！"), QStringLiteral("应付金额不能小于等于零！")};
const QString kOffsetNotPositive = QStringLiteral("对冲金额必须大于0！");
const QString kTransferNotPositive = QStringLiteral("转账金额必须大于0！");
const QString kDiscountNegative = QStringLiteral("优惠金额不能小于零！");
const QString kDiscountAbove[2] = {QStringLiteral("优惠金额不能大于应收金额！"), QStringLiteral("优惠金额不能大于应付金额！")};
const QString kPairDiscount = QStringLiteral("对冲和转账不能有优惠金额！");
const QString kNoAccount = QStringLiteral("结算账户不能为空，请重新选择！");
const QString kAccountGone = QStringLiteral("结算账户不存在，请重新选择！");
const QString kAccountStopped = QStringLiteral("结算账户【%1】已停用！");
const QString kNoPartner = QStringLiteral("往来单位不能为空，请重新选择！");
const QString kPartnerUnknown = QStringLiteral("往来单位不存在，请重新选择！");
const QString kTransferPartner = QStringLiteral("账户转账不能指定往来单位！");
const QString kNoRowsAllowed = QStringLiteral("该类型的单据不能有明细！");
using bills::kNoRows;
const QString kRowItemGone = QStringLiteral("往来单据不存在，请刷新后重试！");
const QString kRowOtherPartner = QStringLiteral("往来单据【%1】不属于该往来单位！");
const QString kRowOtherSide[2] = {QStringLiteral("往来单据【%1】不是应收款！"), QStringLiteral("往来单据【%1】不是应付款！")};
const QString kRowWrittenOff = QStringLiteral("往来单据【%1】已注销！");
const QString kRowTwice = QStringLiteral("往来单据【%1】在明细中重复！");
const QString kRowAmount = QStringLiteral("本次结算金额必须大于0！");
const QString kRowTooLarge = QStringLiteral("往来单据【%1】的本次结算金额太大！");
const QString kBalanceTooLarge = QStringLiteral("往来单位【%1】的期初金额太大！");
const QString kBalanceChanged = QStringLiteral("往来单位【%1】的期初已被他人修改，请刷新后重新输入！");
const QString kRowsDiffer[2] = {QStringLiteral("收款金额与单据明细不符，请修改单据明细中的本次结算！"),
                                QStringLiteral("付款金额与单据明细不符，请修改单据明细中的本次结算！")};
const QString kPairOtherPartner = QStringLiteral("对冲的收款单与付款单必须是同一往来单位和结算账户！");
const QString kPairSameAccount = QStringLiteral("付款账户与收款账户不能相同，请重新选择！");
const QString kPairAmounts = QStringLiteral("收款单与付款单的金额不符！");
const QString kPairDates = QStringLiteral("收款单与付款单的日期不符！");
const QString kPairGone = QStringLiteral("对应的单据不存在！");

// How a bill came to be: alone (a receipt or payment), one of an offsetting's two
// bills (hedgingflag 1), or one of an account transfer's (types 6 and 7).
enum class Origin { Single = -1, Offset = 0, Transfer = 1 };

// The types (chargetype) a bill of a kind may have by its origin: receipts 0 应收款,
// 1 预收款, 2 其它收款; payments 3 应付款, 4 预付款, 5 其它付款; an offsetting's
// receipt 0 and payment 3; a transfer's receipt 6 and payment 7.
bool typeAllowed(int kind, Origin origin, int type)
{
    switch (origin) {
    case Origin::Single: return type >= kind * 3 && type <= kind * 3 + 2;
    case Origin::Offset: return type == kind * 3;
    case Origin::Transfer: return type == 6 + kind;
    }
    return false;
}

// Types that settle open items by rows, and the advances, which post an item of their own.
bool settlesItems(int type) { return type == 0 || type == 3; }
bool isAdvance(int type) { return type == 1 || type == 4; }
bool needsPartner(int type) { return type <= 1 || type == 3 || type == 4; }

struct CashBill {
    qint64 id = 0;
    int kind = 0, type = 0, hedging = 0, state = 0;
    qint64 partner = 0, account = 0, pair = 0;
    Decimal amount, discount;
    bool storable = true; // whether a stored figure holds the amount and the discount
    QString code;
    QDateTime date;
    // The invoice, cheque and voucher numbers and the remark, as stored.
    QStringList texts;
    // The amounts and flag as stored, for normaliseHeader: ar, factar, ap, factap, disc,
    // hedgingflag.
    QVariantList stored;
    Origin origin() const
    {
        if (hedging != 0)
            return Origin::Offset;
        return type >= 6 ? Origin::Transfer : Origin::Single;
    }
    Decimal paid() const { return amount - discount; }
};

// The columns of a bill that CashBill holds, as billOfRow reads them.
const QString kBillColumns =
    QStringLiteral("billtype, chargetype, coalesce(companyid, 0), coalesce(chargeaccountid, 0), aramount, apamount, "
                   "discamount, hedgingflag, coalesce(pairid, 0), billstate, billcode, billdate, factaramount, "
                   "factapamount, invoiceno, checkno, docno, remark");

// A new bill's account (its id, null when there is none, its name and use flag) and
// whether its partner exists, read with its insert: what checkHeader reads otherwise.
// No star in the text: the connection looks into a statement with one for a column list.
const QString kCreatedColumns =
    kBillColumns +
    QStringLiteral(", (select chargeaccountid from aa_chargeaccount where chargeaccountid = coalesce(ac_cash.chargeaccountid, 0)), "
                   "(select name from aa_chargeaccount where chargeaccountid = coalesce(ac_cash.chargeaccountid, 0)), "
                   "(select useflag from aa_chargeaccount where chargeaccountid = coalesce(ac_cash.chargeaccountid, 0)), "
                   "(select count(companyid) from aa_company where companyid = coalesce(ac_cash.companyid, 0))");
constexpr qsizetype kBillColumnCount = 18;

CashBill billOfRow(qint64 id, const QVector<QVariant> &row)
{
    CashBill b;
    b.id = id;
    b.kind = row.value(0).toInt();
    b.type = row.value(1).toInt();
    b.partner = row.value(2).toLongLong();
    b.account = row.value(3).toLongLong();
    const std::optional<Decimal> amount = Decimal::fromStored(row.value(b.kind == 0 ? 4 : 5)),
                                 discount = Decimal::fromStored(row.value(6));
    b.storable = amount && discount;
    b.amount = amount.value_or(Decimal()).rounded(openitems::kMoneyPlaces);
    b.discount = discount.value_or(Decimal()).rounded(openitems::kMoneyPlaces);
    b.hedging = row.value(7).toInt();
    b.pair = row.value(8).toLongLong();
    b.state = row.value(9).toInt();
    b.code = row.value(10).toString();
    b.date = row.value(11).toDateTime();
    b.stored = {row.value(4), row.value(12), row.value(5), row.value(13), row.value(6), row.value(7)};
    b.texts = {row.value(14).toString(), row.value(15).toString(), row.value(16).toString(), row.value(17).toString()};
    return b;
}

CashBill readBill(ProcCall &p, qint64 id)
{
    const RowPacket r =
        p.db.query(QStringLiteral("select ") + kBillColumns + QStringLiteral(" from ac_cash where cashid = ?"), {id});
    if (r.rows.isEmpty())
        throw bills::BillRefused(QStringLiteral("单据不存在，请刷新后重试！"));
    return billOfRow(id, r.rows.first());
}

// A bill read once in a call is kept for the call's next steps (the save's check step,
// then its audit) until anything of its header changes.
QString billKey(qint64 id) { return memoKeyOf("ac_cash.bill:", {id}); }

void keepBill(const CashBill &b)
{
    bills::callMemo().insert(billKey(b.id),
                             QVariantList{b.kind, b.type, b.hedging, b.state, b.partner, b.account, b.pair,
                                          b.amount.toVariant(), b.discount.toVariant(), b.code, b.date, b.stored});
}

void forgetBill(qint64 id) { bills::callMemo().remove(billKey(id)); }

CashBill billOf(ProcCall &p, qint64 id)
{
    const QVariantList v = bills::callMemo().value(billKey(id)).toList();
    if (v.size() != 12)
        return readBill(p, id);
    CashBill b;
    b.id = id;
    b.kind = v[0].toInt();
    b.type = v[1].toInt();
    b.hedging = v[2].toInt();
    b.state = v[3].toInt();
    b.partner = v[4].toLongLong();
    b.account = v[5].toLongLong();
    b.pair = v[6].toLongLong();
    b.amount = Decimal::fromVariant(v[7]);
    b.discount = Decimal::fromVariant(v[8]);
    b.code = v[9].toString();
    b.date = v[10].toDateTime();
    b.stored = v[11].toList();
    return b;
}

QString headerPrefix(qint64 id) { return memoKeyOf("ac_cash.header:", {id}, true); }
QString headerKey(qint64 id, Origin origin) { return memoKeyOf("ac_cash.header:", {id, int(origin)}); }

// The header of a bill as its origin allows it: its type, amounts, account and partner.
// A header passed is remembered for the rest of the call, until a change of the header.
// The account and partner are read here unless the caller read them already
// (kCreatedColumns).
void checkHeader(ProcCall &p, const CashBill &b, Origin origin, const QVector<QVariant> &known = {})
{
    if (!typeAllowed(b.kind, origin, b.type))
        throw bills::BillRefused(kTypeWrong);
    if (!b.storable)
        throw bills::BillRefused(bills::kTotalTooLarge);
    if (!b.amount.isPositive())
        throw bills::BillRefused(origin == Origin::Offset     ? kOffsetNotPositive
                                 : origin == Origin::Transfer ? kTransferNotPositive
                                                              : kAmountNotPositive[b.kind]);
    if (b.discount.isNegative())
        throw bills::BillRefused(kDiscountNegative);
    if (origin != Origin::Single && !b.discount.isZero())
        throw bills::BillRefused(kPairDiscount);
    if (b.paid().isNegative())
        throw bills::BillRefused(kDiscountAbove[b.kind]);
    if (b.account <= 0)
        throw bills::BillRefused(kNoAccount);
    // The account and whether the partner exists, in one read.
    const QVector<QVariant> account =
        known.size() == 4 ? known
                          : p.db.query(QStringLiteral("select a.chargeaccountid, a.name, a.useflag, (select count(*) from "
                                                      "aa_company where companyid = ?) from (select 1 as one) x left join "
                                                      "aa_chargeaccount a on a.chargeaccountid = ?"),
                                       {b.partner, b.account})
                                .rows.first();
    if (account.value(0).isNull())
        throw bills::BillRefused(kAccountGone);
    if (account.value(2).toInt() != 0)
        throw bills::BillRefused(kAccountStopped.arg(account.value(1).toString()));
    if (origin == Origin::Transfer && b.partner > 0)
        throw bills::BillRefused(kTransferPartner);
    if (needsPartner(b.type) && b.partner <= 0)
        throw bills::BillRefused(kNoPartner);
    if (b.partner > 0 && account.value(3).toLongLong() == 0)
        throw bills::BillRefused(kPartnerUnknown);
    bills::callMemo().insert(headerKey(b.id, origin), true);
}

// The texts of a header as written now: the invoice, cheque and voucher numbers at most
// 50 bytes each and the remark at most 100 (a Chinese character two), as the entry
// forms count them; the columns hold as many characters on PostgreSQL and any length on
// SQLite. A bill on file keeps what it holds when it is audited.
void checkTexts(const CashBill &b)
{
    static const struct {
        int bytes;
        const char *refusal;
    } kTexts[] = {{50, "发票号码太长！"}, {50, "支票号码太长！"}, {50, "凭证号码太长！"}, {100, "备注内容太长！"}};
    for (qsizetype i = 0; i < b.texts.size() && i < qsizetype(std::size(kTexts)); ++i)
        if (textWidth(b.texts[i]) > kTexts[i].bytes)
            throw bills::BillRefused(QString::fromUtf8(kTexts[i].refusal));
}

// The lookups of a header as written now: the settlement method, invoice kind, item,
// department and salesman on file or none, as the forms' boxes take them from their
// lists, and the bill date. A bill on file is audited as it stands.
const QList<bills::HeaderLookup> &cashLookups()
{
    namespace l = bills::lookups;
    static const QList<bills::HeaderLookup> lookups{l::kChargeType, l::kInvoice, l::kChargeItem, l::kDepartment,
                                                    l::kSalesman};
    return lookups;
}

void checkLookups(ProcCall &p, qint64 id) { bills::checkHeaderLookups(p, cashTables(false), id, cashLookups()); }

// What a new bill's insert reads of it: kCreatedColumns, then its lookups as
// checkLookups reads them.
const QString &createdRead()
{
    static const QString read =
        kCreatedColumns + QStringLiteral(", ") + bills::newHeaderLookupsRead(cashTables(false), cashLookups());
    return read;
}

void forgetHeader(qint64 id)
{
    auto &memo = bills::callMemo();
    const QString prefix = headerPrefix(id);
    for (auto it = memo.begin(); it != memo.end();)
        it = it.key().startsWith(prefix) ? memo.erase(it) : std::next(it);
}

// The amounts the server keeps: the paid amount is the amount less the discount, the
// other side's amounts are 0; hedgingflag tells an offsetting's bills.
void normaliseHeader(ProcCall &p, CashBill &b)
{
    const QVariant amount = b.amount.toVariant(), paid = b.paid().toVariant(), zero = Decimal().toVariant();
    // Nothing to write when the client sent the amounts as the server keeps them.
    const Decimal kept[] = {b.kind == 0 ? b.amount : Decimal(), b.kind == 0 ? b.paid() : Decimal(),
                            b.kind == 1 ? b.amount : Decimal(), b.kind == 1 ? b.paid() : Decimal(), b.discount};
    bool same = b.stored.size() == 6 && b.stored[5].toInt() == (b.origin() == Origin::Offset ? 1 : 0);
    for (int i = 0; same && i < 5; ++i)
        same = !b.stored[i].isNull() && Decimal::fromVariant(b.stored[i]) == kept[i];
    if (same)
        return;
    b.stored = {kept[0].toVariant(), kept[1].toVariant(), kept[2].toVariant(), kept[3].toVariant(), kept[4].toVariant(),
                b.origin() == Origin::Offset ? 1 : 0};
    p.db.exec(QStringLiteral("update ac_cash set aramount = ?, factaramount = ?, apamount = ?, factapamount = ?, "
                             "discamount = ?, hedgingflag = ? where cashid = ?"),
              {b.kind == 0 ? amount : zero, b.kind == 0 ? paid : zero, b.kind == 1 ? amount : zero,
               b.kind == 1 ? paid : zero, b.discount.toVariant(), b.origin() == Origin::Offset ? 1 : 0, b.id});
}

// A bill checked whole: the items and amounts of its rows (item, amount, ...), and the
// items as the check read them, for the audit's settlement in the same call.
struct CheckedRows {
    QVariantList settled;
    openitems::Ledger::ReadItems items;
};

// The settlement rows: each an open item of the bill's partner and side, not written
// off, once in the bill, with an amount above 0, and all of them summing to the amount
// to the cent; only bills of the types that settle items have rows. The rows and their
// items are read in one statement and checked in the order they were written.
CheckedRows checkRows(ProcCall &p, const CashBill &b)
{
    // The row's amount, the item's code, then the item as the ledger reads it.
    static const QString sql = QStringLiteral("select d.amount, c.billcode, ") +
                               openitems::Ledger::itemColumns(QStringLiteral("c")) +
                               QStringLiteral(" from ac_cashdetail d left join ac_counteract c on c.counteractid = "
                                              "d.counteractid where d.cashid = ? order by d.cashdetailid");
    constexpr int kItem = 2, kSide = kItem + 1, kPartner = kItem + 2, kWrittenOff = kItem + 6;
    CheckedRows out;
    out.items.writes = openitems::Ledger::itemWrites(p.db);
    const RowPacket rows = p.db.query(sql, {b.id});
    if (!settlesItems(b.type)) {
        if (!rows.rows.isEmpty())
            throw bills::BillRefused(kNoRowsAllowed);
        return {};
    }
    if (rows.rows.isEmpty())
        throw bills::BillRefused(kNoRows);
    QHash<qint64, int> takers;
    for (const auto &row : rows.rows)
        if (!row.value(kItem).isNull())
            ++takers[row.value(kItem).toLongLong()];
    Decimal sum;
    out.settled.reserve(2 * rows.rows.size());
    out.items.rows.reserve(rows.rows.size());
    for (const auto &row : rows.rows) {
        if (row.value(kItem).isNull())
            throw bills::BillRefused(kRowItemGone);
        const QString code = row.value(1).toString();
        if (row.value(kSide).toInt() != b.kind)
            throw bills::BillRefused(kRowOtherSide[b.kind].arg(code));
        if (row.value(kPartner).toLongLong() != b.partner)
            throw bills::BillRefused(kRowOtherPartner.arg(code));
        if (row.value(kWrittenOff).toInt() != 0)
            throw bills::BillRefused(kRowWrittenOff.arg(code));
        if (takers.value(row.value(kItem).toLongLong()) > 1)
            throw bills::BillRefused(kRowTwice.arg(code));
        const std::optional<Decimal> stored = Decimal::fromStored(row.value(0));
        if (!stored)
            throw bills::BillRefused(kRowTooLarge.arg(code));
        const Decimal amount = stored->rounded(openitems::kMoneyPlaces);
        if (!amount.isPositive())
            throw bills::BillRefused(kRowAmount);
        // No more than the item leaves open now: an item another clerk settled since the
        // picker listed it is refused at the save, not first at a later audit.
        if (const QString why =
                openitems::Ledger::settlementRefusal(row.mid(kItem, openitems::Ledger::kItemColumnCount), amount);
            !why.isEmpty())
            throw bills::BillRefused(why);
        sum += amount;
        if (!Decimal::storable(sum))
            throw bills::BillRefused(kRowsDiffer[b.kind]);
        out.settled << row.value(kItem) << row.value(0);
        out.items.rows.insert(row.value(kItem).toLongLong(), row.mid(kItem, openitems::Ledger::kItemColumnCount));
    }
    if (sum != b.amount)
        throw bills::BillRefused(kRowsDiffer[b.kind]);
    return out;
}

QString checkedKey(qint64 id) { return memoKeyOf("ac_cash.checked:", {id}); }

// The rows a save writes name only items that the operator's item lists show him, as
// the open-item picker lists them; a row naming another's item is refused as one that
// is gone. Rows that were there before the call (an editor's other rows, another
// operator's) are not his to answer for. For an operator the lists restrict, the rows
// as they stood are noted at the call's first change of the bill's rows, and the check
// step looks at the rows it does not find among them.
QString itemScopeKey() { return QStringLiteral("ac_cash.itemscope"); }
QString rowsBeforeKey(qint64 id) { return memoKeyOf("ac_cash.rowsbefore:", {id}); }

// The item lists' condition for the call's operator, found once per call.
QString itemScope(ProcCall &p)
{
    if (const QVariant known = bills::callMemo().value(itemScopeKey()); known.isValid())
        return known.toString();
    const QString scope = openitems::scopeCondition(p);
    bills::callMemo().insert(itemScopeKey(), scope);
    return scope;
}

QString rowMark(const QVariant &row, const QVariant &item)
{
    return row.toString() + QLatin1Char(':') + item.toString();
}

void noteRowsBefore(ProcCall &p, qint64 id)
{
    if (itemScope(p).isEmpty() || bills::callMemo().contains(rowsBeforeKey(id)))
        return;
    QStringList marks;
    for (const auto &r :
         p.db.query(QStringLiteral("select cashdetailid, counteractid from ac_cashdetail where cashid = ?"), {id}).rows)
        marks << rowMark(r.value(0), r.value(1));
    bills::callMemo().insert(rowsBeforeKey(id), marks);
}

void requireWrittenItemsInScope(ProcCall &p, qint64 id)
{
    const QVariant noted = bills::callMemo().value(rowsBeforeKey(id));
    if (!noted.isValid())
        return;
    const QStringList before = noted.toStringList();
    const RowPacket rows =
        p.db.query(QStringLiteral("select d.cashdetailid, d.counteractid, (select count(*) from ") +
                       openitems::itemsFrom() + QStringLiteral(" where a.counteractid = d.counteractid and (") +
                       itemScope(p) + QStringLiteral(")) from ac_cashdetail d where d.cashid = ?"),
                   {id});
    for (const auto &r : rows.rows)
        if (!r.value(1).isNull() && r.value(2).toLongLong() == 0 && !before.contains(rowMark(r.value(0), r.value(1))))
            throw bills::BillRefused(kRowItemGone);
}

// The second bill of a pair against the first: an offsetting settles one partner's
// items through one account; a transfer moves money between two accounts on one day;
// both bills carry one amount.
void checkPair(const CashBill &first, const CashBill &second, Origin origin)
{
    if (origin == Origin::Offset && (first.partner != second.partner || first.account != second.account))
        throw bills::BillRefused(kPairOtherPartner);
    if (origin == Origin::Transfer && first.account == second.account)
        throw bills::BillRefused(kPairSameAccount);
    if (first.amount != second.amount)
        throw bills::BillRefused(kPairAmounts);
    if (origin == Origin::Transfer && first.date.date() != second.date.date())
        throw bills::BillRefused(kPairDates);
}

// A bill of a pair against the other bill as it stands: each bill of a pair is changed
// and audited on its own, so a change of one bill's amount or account must still leave
// a pair that moves nothing but what it says (an offsetting nets 0 on its account, a
// transfer takes from one account what it gives to the other).
void checkWithPair(ProcCall &p, const CashBill &b)
{
    if (b.pair <= 0)
        return;
    const RowPacket r = p.db.query(
        QStringLiteral("select ") + kBillColumns + QStringLiteral(" from ac_cash where cashid = ?"), {b.pair});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kPairGone);
    const CashBill other = billOfRow(b.pair, r.rows.first());
    checkPair(b.kind == 0 ? b : other, b.kind == 0 ? other : b, b.origin());
}

// The whole bill: its header, its pair's bill and its rows. A bill checked whole
// earlier in the same call and not changed since is not read again (the save's check
// step, then its audit), nor a header checked earlier in the call (at its creation).
void checkBill(ProcCall &p, const CashBill &b)
{
    if (bills::callMemo().contains(checkedKey(b.id)))
        return;
    if (!bills::callMemo().contains(headerKey(b.id, b.origin())))
        checkHeader(p, b, b.origin());
    checkWithPair(p, b);
    // Kept with the mark: the items and amounts of the rows, each item once, and the items
    // as read, for the audit's settlement in the same call.
    bills::callMemo().insert(checkedKey(b.id), QVariant::fromValue(checkRows(p, b)));
}

void refuseOn(const QString &why)
{
    if (!why.isEmpty())
        throw bills::BillRefused(why);
}

// Settles (sign 1) or unsettles (sign -1) the open items of a bill's rows through the
// ledger: an item is never settled beyond its open part nor given back beyond what was
// settled.
void settle(openitems::Ledger &ledger, ProcCall &p, qint64 cashId, int sign)
{
    // The rows of a bill checked whole in this call and not changed since: each item once.
    const QVariant checked = bills::callMemo().value(checkedKey(cashId));
    if (sign > 0 && checked.metaType() == QMetaType::fromType<CheckedRows>()) {
        const CheckedRows *read = static_cast<const CheckedRows *>(checked.constData());
        const QVariantList &rows = read->settled;
        QMap<qint64, Decimal> byItem;
        for (qsizetype i = 0; i + 1 < rows.size(); i += 2)
            byItem[rows[i].toLongLong()] += Decimal::fromVariant(rows[i + 1]);
        QList<openitems::Ledger::Settlement> settlements;
        settlements.reserve(byItem.size());
        for (auto it = byItem.cbegin(); it != byItem.cend(); ++it)
            settlements.append({it.key(), it.value()});
        refuseOn(ledger.counteract(settlements, &read->items));
        return;
    }
    const RowPacket rows = p.db.query(QStringLiteral("select counteractid, sum(amount) from ac_cashdetail "
                                                     "where cashid = ? and counteractid is not null "
                                                     "group by counteractid order by counteractid"),
                                      {cashId});
    QList<openitems::Ledger::Settlement> settlements;
    settlements.reserve(rows.rows.size());
    for (const auto &r : rows.rows) {
        const Decimal amount = Decimal::fromVariant(r.value(1));
        settlements.append({r.value(0).toLongLong(), sign > 0 ? amount : -amount});
    }
    refuseOn(ledger.counteract(settlements));
}

// The open item of an advance: 预收款 is owed back to the partner (payable 20), 预付款
// is owed by him (receivable 0).
openitems::Side advanceSide(const CashBill &b) { return b.kind == 0 ? openitems::Side::Payable : openitems::Side::Receivable; }
int advanceKind(const CashBill &b) { return b.kind == 0 ? 20 : 0; }

// The audit of one bill through the ledger: its rows settle their items, the money
// received or paid goes to or from its account and the cash bills' totals, an advance
// becomes an open item.
void auditOne(ProcCall &p, const CashBill &b)
{
    checkBill(p, b);
    openitems::Ledger ledger = openitems::ledgerOf(p);
    settle(ledger, p, b.id, 1);
    refuseOn(ledger.book(b.account, b.kind == 0 ? b.paid() : -b.paid(), bills::Cash, b.kind, b.id));
    if (isAdvance(b.type)) {
        // The advance's item is the bill maker's, whoever audits it.
        const qint64 maker =
            p.db.scalar(QStringLiteral("select coalesce(opid, 0) from ac_cash where cashid = ?"), {b.id}).toLongLong();
        refuseOn(ledger.post({.side = advanceSide(b),
                              .chargeType = advanceKind(b),
                              .sourceId = b.id,
                              .partnerId = b.partner,
                              .code = b.code,
                              .date = b.date,
                              .total = b.amount,
                              .paid = {},
                              .maker = maker}));
    }
    bills::stampAudited(p, QStringLiteral("ac_cash"), QStringLiteral("cashid"), b.id);
    ledger.moveCashTotal(b.id, 1);
    forgetState(b.id);
    forgetBill(b.id);
}

// Takes one bill's audit back: refused once its advance item was settled or written off.
void unauditOne(ProcCall &p, const CashBill &b)
{
    openitems::Ledger ledger = openitems::ledgerOf(p);
    settle(ledger, p, b.id, -1);
    if (isAdvance(b.type))
        refuseOn(ledger.withdraw(advanceSide(b), advanceKind(b), b.id));
    refuseOn(ledger.unbook(bills::Cash, b.kind, b.id));
    ledger.moveCashTotal(b.id, -1);
    bills::clearAudited(p, QStringLiteral("ac_cash"), QStringLiteral("cashid"), b.id);
    forgetState(b.id);
    forgetBill(b.id);
}

// Whether the cash bill list shows the call's operator bill id (the list of the
// bills' rule, which every step on the bill it names keeps to).
bool cashListShows(ProcCall &p, int kind, qint64 id)
{
    const tables::BillRule *rule = tables::Registry::instance().findBill(bills::Cash, kind);
    return !rule || rule->list <= 0 || bills::listShows(p, rule->list, QString::fromLatin1(rule->listKey), id);
}

// A step on a bill of a pair acts on its other bill too: that one must lie in the
// operator's scope as well, whenever the bill he names does (a pair saved for another
// salesman is his to save and audit, as a single bill is). Refused as a right he lacks.
void keepPairToScope(ProcCall &p, const CashBill &named, qint64 other, int otherKind)
{
    if (!p.session || cashListShows(p, otherKind, other))
        return;
    if (cashListShows(p, named.kind, named.id))
        throw bills::BillRefused(bills::kOutOfScope);
}

// The other bill of a pair in the given state, if any, in the operator's scope
// whenever the bill he names is.
std::optional<CashBill> pairIn(ProcCall &p, const CashBill &b, int state)
{
    if (b.pair <= 0)
        return std::nullopt;
    if (p.db.scalar(QStringLiteral("select count(*) from ac_cash where cashid = ? and billstate = ?"), {b.pair, state})
            .toLongLong() == 0)
        return std::nullopt;
    CashBill other = readBill(p, b.pair);
    keepPairToScope(p, b, other.id, other.kind);
    return other;
}

} // namespace

// ac_createbill: a new cash bill of kind @iFlag (0 receipt, 1 payment) from the
// header lists @strFldName/@strFldContent; the value list's billtype must be the
// kind. The bill gets the next code of its numbering series (11 receipts, 12
// payments), the acting operator as opid and the state "not audited"; its header
// must meet the rules of its type (checkHeader) and its texts their widths in bytes
// (checkTexts), and the server sets the paid amount
// and hedgingflag. @iMode (only from AC_EditBill) tells a pair's bill: 0 offsetting,
// 1 transfer. When @iTbid names a bill (the first bill of the pair, created by the
// same call), the two bills are paired: each names the other in pairid; that bill
// must be unpaired, of the other kind and of the same origin. Answers @strBillid and
// @iTbid.
VENDREL_PROCEDURE(ac_createbill)
{
    return bills::guarded(p, [&] {
        const qint64 kind = p.integer(QStringLiteral("@iFlag"));
        requireCashKind(kind);
        const qint64 mode = p.has(QStringLiteral("@iMode")) ? p.integer(QStringLiteral("@iMode")) : -1;
        if (mode < -1 || mode > 1)
            throw std::runtime_error("cash bill pair mode is 0 or 1");
        const Origin origin = Origin(mode);
        const qint64 first = p.integer(QStringLiteral("@iTbid"));
        std::optional<CashBill> firstBill;
        if (first > 0) {
            if (origin == Origin::Single)
                throw bills::BillRefused(kPairGone);
            const RowPacket f = p.db.query(QStringLiteral("select count(*) from ac_cash where cashid = ?"), {first});
            if (f.rows.first().value(0).toLongLong() == 0)
                throw bills::BillRefused(kPairGone);
            firstBill = readBill(p, first);
            if (firstBill->kind == kind || firstBill->pair > 0 || firstBill->origin() != origin)
                throw bills::BillRefused(kPairGone);
        }
        const QString code = bills::drawBillCode(p, kind == 0 ? 11 : 12);
        const QString now = dateTimeText(p.now());
        // The new bill as stored comes back from its insert.
        const bills::NewHeader created =
            bills::insertHeaderReading(p, cashTables(false),
                                       {QStringLiteral("billcode"), QStringLiteral("billstate"),
                                        QStringLiteral("createdate"), QStringLiteral("printqty")},
                                       {code, 0, now, 0}, QStringLiteral("billtype = ?"), {kind}, createdRead());
        const qint64 id = created.id;
        if (id == 0)
            throw bills::BillRefused(QStringLiteral("单据类型错误！"));
        CashBill bill = billOfRow(id, created.values);
        bill.hedging = origin == Origin::Offset ? 1 : 0;
        checkHeader(p, bill, origin, created.values.mid(kBillColumnCount, 4));
        checkTexts(bill);
        bills::refuseLookups(cashTables(false), id, cashLookups(), created.values.mid(kBillColumnCount + 4));
        normaliseHeader(p, bill);
        // The bill's rows, saved next in the same call, need not read its state.
        bills::callMemo().insert(stateKey(id, kind), 0);
        if (firstBill) {
            checkPair(*firstBill, bill, origin);
            p.db.exec(QStringLiteral("update ac_cash set pairid = ? where cashid = ?"), {first, id});
            p.db.exec(QStringLiteral("update ac_cash set pairid = ? where cashid = ?"), {id, first});
            forgetBill(first);
        } else {
            keepBill(bill);
        }
        p.out(QStringLiteral("@strBillid"), code);
        p.out(QStringLiteral("@iTbid"), id);
        return 0;
    });
}

// ac_editbill: changes cash bill @iTbid of kind @iFlag1 while it is not audited:
// @iFlag2 0 the header's SET list (never its kind, type, partner or pair), 1 a new
// settlement row (counteractid, amount), 2 a changed row, 3 a deleted row (rows named
// by "cashdetailid=<id>"). Rows of another bill are not found; a changed header must
// still meet the bill's rules and its texts their widths. The rows, and a pair's bill against its other bill, are
// checked whole by the check step (ac_checkbill), which the save runs once its rows
// are written.
VENDREL_PROCEDURE(ac_editbill)
{
    return bills::guarded(p, [&] {
        const qint64 kind = p.integer(QStringLiteral("@iFlag1"));
        requireCashKind(kind);
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (cashState(p, id, kind) != 0)
            throw bills::BillRefused(QStringLiteral("单据已审核，不能修改！"));
        const bills::BillTables &t = cashTables(true);
        bills::callMemo().remove(checkedKey(id));
        switch (p.integer(QStringLiteral("@iFlag2"))) {
        case 0: {
            forgetHeader(id);
            forgetBill(id);
            bills::updateHeader(p, t);
            CashBill b = readBill(p, id);
            checkHeader(p, b, b.origin());
            checkTexts(b);
            checkLookups(p, id);
            normaliseHeader(p, b);
            keepBill(b);
            break;
        }
        case 1:
            noteRowsBefore(p, id);
            bills::insertDetailBatched(p, t);
            break;
        case 2:
            noteRowsBefore(p, id);
            bills::updateDetail(p, t);
            break;
        case 3: bills::deleteDetail(p, t); break;
        default: throw bills::BillRefused(QStringLiteral("操作类型错误！"));
        }
        return 0;
    });
}

// ac_checkbill: the whole of cash bill @iTbid of kind @iFlag after a save: its header,
// its rows, and rows that sum to its amount to the cent (types 应收款 and 应付款) or no
// rows (the other types); a bill of a pair still has its other bill's amount, and the
// same partner and account (offsetting) or another account (transfer); the rows the
// save wrote name items within the operator's scope of the item lists.
VENDREL_PROCEDURE(ac_checkbill)
{
    return bills::guarded(p, [&] {
        const qint64 kind = p.integer(QStringLiteral("@iFlag"));
        requireCashKind(kind);
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        cashState(p, id, kind);
        checkBill(p, billOf(p, id));
        requireWrittenItemsInScope(p, id);
        return 0;
    });
}

// ac_passbill: audits cash bill @iTbid of kind @iFlag, and the other bill of its pair
// when that one is not audited yet: each bill is checked whole again, a pair's bill
// against its other bill too; its rows settle their open items, its paid amount is
// booked on its account (receipts in, payments out), an advance (预收款, 预付款)
// becomes an open item of the partner; the bill records its auditor and time. Refuses
// an audited bill, and a pair whose other bill lies outside the operator's scope.
VENDREL_PROCEDURE(ac_passbill)
{
    return bills::guarded(p, [&] {
        const qint64 kind = p.integer(QStringLiteral("@iFlag"));
        requireCashKind(kind);
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (cashState(p, id, kind) != 0)
            throw bills::BillRefused(QStringLiteral("单据已审核！"));
        const CashBill b = billOf(p, id);
        auditOne(p, b);
        if (const auto other = pairIn(p, b, 0)) {
            auditOne(p, *other);
            bills::raiseVersionOf(p.db, bills::Cash, other->kind, other->id);
        }
        return 0;
    });
}

// ac_nopassbill: takes the audit of cash bill @iTbid of kind @iFlag back, and of the
// other bill of its pair: settlements, bookings and advance items are undone (refused
// once an advance item was settled or written off). Refuses a bill that is not audited,
// and a pair whose other bill lies outside the operator's scope.
VENDREL_PROCEDURE(ac_nopassbill)
{
    return bills::guarded(p, [&] {
        const qint64 kind = p.integer(QStringLiteral("@iFlag"));
        requireCashKind(kind);
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (cashState(p, id, kind) != 1)
            throw bills::BillRefused(QStringLiteral("单据未审核！"));
        const CashBill b = readBill(p, id);
        unauditOne(p, b);
        if (const auto other = pairIn(p, b, 1)) {
            unauditOne(p, *other);
            bills::raiseVersionOf(p.db, bills::Cash, other->kind, other->id);
        }
        return 0;
    });
}

// ac_deletebill: deletes cash bill @iTbid of kind @iFlag with its rows, and the other
// bill of its pair with it (a pair exists whole or not at all). Refuses when either
// bill is audited or the other bill lies outside the operator's scope.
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
                keepPairToScope(p, readBill(p, id), pair, int(1 - kind));
                ids << pair;
            }
        }
        for (const QVariant &b : ids) {
            p.db.exec(QStringLiteral("delete from ac_cashdetail where cashid = ?"), {b});
            p.db.exec(QStringLiteral("delete from ac_cash where cashid = ?"), {b});
            forgetState(b.toLongLong());
            forgetBill(b.toLongLong());
        }
        return 0;
    });
}

namespace {

// The check step of receipts and payments, run by the bill save after the rows.
const bool checkStepRegistered = [] {
    for (int kind : {0, 1})
        bills::registerKind(bills::Cash, kind, bills::Step::Check, QStringLiteral("ac_checkbill"));
    return true;
}();

} // namespace

// ac_startbalance: the opening receivable @startar and payable @startap of partner
// @iTbid. @iFlag 0 stores them; 1 stores them and initialises the partner: the
// amounts above 0 become the open items of kinds 8 and 30, and its opening balances no
// longer change. The opening-balance grid sends all its rows at every save, so an
// initialised partner whose amounts are the stored ones is passed over; one whose
// amounts differ is refused by name, as are a negative amount, an amount the open-item
// ledger does not keep to the cent (10^13 and more: stored, it would read back a cent
// off, and could never be initialised), a stopped partner and a partner that is gone,
// and the method then writes
// nothing of the call. With the amounts the caller's list read (@readar, @readap) a
// partner whose stored amounts are no longer those was changed by another clerk since:
// a save that leaves the row as read passes it over, keeping the other clerk's amounts;
// a changed row, or any initialising, is refused by name, so that a stale list never
// overwrites nor initialises amounts its clerk did not see. Stored amounts that already
// are the ones sent are no conflict (the same call again after its answer was lost).
VENDREL_PROCEDURE(ac_startbalance)
{
    const qint64 flag = p.integer(QStringLiteral("@iFlag"));
    if (flag != 0 && flag != 1)
        throw std::runtime_error(QStringLiteral("opening balance action %1 unknown").arg(flag).toStdString());
    const qint64 partner = p.integer(QStringLiteral("@iTbid"));
    const QVariant startAr = p.in(QStringLiteral("@startar")), startAp = p.in(QStringLiteral("@startap"));
    // A number that no stored figure holds (anything else reads as 0, as before).
    const auto tooLarge = [](const QVariant &v) {
        bool number = false;
        v.toString().toDouble(&number);
        return number && !Decimal::fromStored(v);
    };
    const Decimal ar = Decimal::fromVariant(startAr).rounded(openitems::kMoneyPlaces);
    const Decimal ap = Decimal::fromVariant(startAp).rounded(openitems::kMoneyPlaces);
    const RowPacket r = p.db.query(
        QStringLiteral("select name, startar, startap, startstate, useflag, tablecode from aa_company where companyid = ?"),
        {partner});
    if (r.rows.isEmpty())
        return p.refuse(kPartnerGone.arg(partner));
    const QVector<QVariant> &row = r.rows.first();
    const QString name = row.value(0).toString();
    if (tooLarge(startAr) || tooLarge(startAp) || !openitems::keepsToTheCent(ar) || !openitems::keepsToTheCent(ap))
        return p.refuse(kBalanceTooLarge.arg(name));
    if (p.has(QStringLiteral("@readar")) && p.has(QStringLiteral("@readap"))) {
        const Decimal readAr = Decimal::fromVariant(p.in(QStringLiteral("@readar"))).rounded(openitems::kMoneyPlaces);
        const Decimal readAp = Decimal::fromVariant(p.in(QStringLiteral("@readap"))).rounded(openitems::kMoneyPlaces);
        const Decimal storedAr = Decimal::fromVariant(row.value(1)).rounded(openitems::kMoneyPlaces);
        const Decimal storedAp = Decimal::fromVariant(row.value(2)).rounded(openitems::kMoneyPlaces);
        // Stored amounts that are already the ones sent overwrite nobody (the same save
        // again after its answer was lost, or two clerks typing the same amounts).
        const bool stale = (storedAr != readAr || storedAp != readAp) && (storedAr != ar || storedAp != ap);
        if (stale && flag == 0 && ar == readAr && ap == readAp)
            return 0;
        if (stale)
            return p.refuse(kBalanceChanged.arg(name));
    }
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
