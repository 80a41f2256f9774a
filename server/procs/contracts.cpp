// SPDX-License-Identifier: GPL-3.0-or-later
// The contracts (bill family 9, kind 0): oa_createbill, oa_editbill, the check of a
// saved contract (oa_checkbill), oa_noinpassbill, which approves (@iFlag 0), unapproves
// (1) and deletes (2) a contract, and oa_contractdoc, which records the document the
// contract save stored.
//
// Business rules, each checked where it is written below:
// - Rights (area 24, items 028 合同拟订 and 029 合同查询): add 2402803, change 2402904
//   (the family's bill rule, checked by the bill methods). oa_noinpassbill requires the
//   code of its own action, whatever the method checked: approve 2402907, unapprove
//   2402908, delete 2402905. The drafting form's 审核 creates and approves with 2402807
//   alone, as its button tests only that right; that right approves only the contract
//   its own save created, never one on file (the query's and the editor's 审核 test 2402907).
// - A contract changes and is deleted only while unapproved; approval moves 0 -> 1 and
//   records the approver and the time, unapproval 1 -> 0 and clears them. The server
//   writes the code (series 39), state, approver and the document's name, type and size.
// - A text longer than its column's characters (which the fragment gate finds before
//   anything is written: 21 letters of a number) is refused with its field's own
//   message, as one longer in bytes is, not as a failed save.
// - The contract type (0 sales, 1 repair, 2 installation) never changes once saved.
// - A bill date (a save without one fails and logs, as every bill's does; approval asks
//   nothing of it, so contracts on file stay approvable).
// - The start, end and settlement dates are days, as the form's date boxes give them: a
//   time of day sent with one is dropped, and the start comes on a day before the end.
// - A number of at most 20 bytes; a start date earlier than the end date; a salesman
//   and a customer on file (one the save puts there a customer in use other than the
//   walk-in customer, a salesman one in use with the salesman flag), and the department,
//   invoice kind and settlement method when named; the texts within their columns' byte sizes (GBK: a Chinese
//   character counts two); amounts not below 0 and below 10^14 (what a figure holds).
// - At least one row. A sales contract lists goods on file, each once; a repair or
//   installation contract lists machines of its own customer, each once. Prices (below
//   10^14 too) and service counts are not below 0; the service mode is 0 全免, 1 免材料费
//   or 2 免服务费.
// - A contract that a repair order, an installation order or a sale line names is
//   neither unapproved nor deleted: the registration's terms rest on it.
#include "common/datetext.h"
#include "common/decimal.h"
#include "common/text.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/gatecache.h"
#include "server/core/refusals.h"
#include "server/core/session.h"
#include "server/core/tableregistry.h"

#include <QFileInfo>
#include <QSet>

using namespace vendrel;
using namespace vendrel::server;
namespace bills = vendrel::server::bills;
namespace tables = vendrel::server::tables;

namespace {

constexpr int kContractKind = 0;
constexpr int kCodeSeries = 39;
constexpr int kSalesContract = 0;

const QString kNoBill = QStringLiteral("单据不存在，请刷新后重试！");
const QString kApproved = QStringLiteral("单据已审核，不能修改！");
const QString kApprovedDelete = QStringLiteral("单据已审核，不能删除！");
const QString kAlreadyApproved = QStringLiteral("单据已审核！");
const QString kNotApproved = QStringLiteral("单据未审核！");
const QString kBadAction = QStringLiteral("操作类型错误！");
const QString kBadKind = QStringLiteral("合同类型错误！");
const QString kKindFixed = QStringLiteral("合同类型不能修改！");
const QString kNoNumber = QStringLiteral("合同编号不能为空！");
const QString kNumberTooLong = QStringLiteral("合同编号太长！");
const QString kNoStart = QStringLiteral("生效日期不能为空，请重新选择！");
const QString kNoEnd = QStringLiteral("截至日期不能为空，请重新选择！");
const QString kBadPeriod = QStringLiteral("时间不正确，请重新选择！");
const QString kNoSalesman = QStringLiteral("业务员不能为空，请重新选择！");
const QString kNoCustomer = QStringLiteral("客户名称不能为空，请重新选择！");
const QString kNoDepartment = QStringLiteral("该业务部门不存在，请重新选择！");
const QString kNoInvoice = QStringLiteral("该发票类别不存在，请重新选择！");
const QString kNoChargeType = QStringLiteral("该结算方式不存在，请重新选择！");
const QString kBadAmount = QStringLiteral("金额不能小于0！");
const QString kAmountTooLarge = QStringLiteral("金额太大！");
using bills::kNoRows;
const QString kNoGoods = QStringLiteral("产品不存在！");
const QString kGoodsTwice = QStringLiteral("产品【%1】重复，请检查！");
const QString kNoDevice = QStringLiteral("机器档案不存在或不属于该客户！");
const QString kDeviceTwice = QStringLiteral("机器【%1】重复，请检查！");
const QString kBadPrice = QStringLiteral("价格不能小于0！");
const QString kPriceTooLarge = QStringLiteral("价格太大！");
const QString kBadQty = QStringLiteral("服务次数不能小于0！");
const QString kBadServiceType = QStringLiteral("服务方式错误！");
const QString kAffixTooLong = QStringLiteral("附件太长！");
const QString kRemarkTooLong = QStringLiteral("备注内容太长！");
const QString kQuotedUnapprove = QStringLiteral("该合同已被业务单据引用，不能反审核！");
const QString kQuotedDelete = QStringLiteral("该合同已被业务单据引用，不能删除！");

// The customer box lists customers in use other than the walk-in customer (company 1),
// whom no contract binds: a sale to anyone would be a sale to him.
const bills::HeaderLookup kContractCustomer{"customerid", "aa_company", "companyid",
                                            QStringLiteral("该客户名称不存在，请重新选择！"),
                                            "(x.customer = 1 and x.useflag = 0 and x.companyid > 1)"};

const bills::BillTables &contractTables()
{
    static const bills::BillTables t{
        QStringLiteral("oa_draftcontract"),
        QStringLiteral("draftcontractid"),
        QStringLiteral("oa_draftcontractdetail"),
        QStringLiteral("draftcontractdetailid"),
        {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("empid"), QStringLiteral("empdate"),
         QStringLiteral("filename"), QStringLiteral("filetype"), QStringLiteral("filesize")},
        {},
    };
    return t;
}

// The drafting form adds (2402803) and approves (2402807), creating and approving with
// 2402807 alone (auditedSave, a new contract only); the contract query's editor changes
// (2402904) and approves (2402907), and the query approves (2402907), un-approves
// (2402908) and deletes (2402905). A contract on file, changed or not, is approved under
// 2402907 only: no form approves one with the drafting form's right.
const tables::Registrar billRule({tables::BillRule{.family = bills::Contracts,
                                                   .kind = kContractKind,
                                                   .add = {"2402803"},
                                                   .change = {"2402904"},
                                                   .remove = {"2402905"},
                                                   .audit = {"2402907"},
                                                   .unaudit = {"2402908"},
                                                   .auditedSave = {"2402807"},
                                                   .auditedSaveNewOnly = true,
                                                   .list = 209,
                                                   .listKey = "draftcontractid"}});

// The lookup rows a contract names stay while it names them.
const tables::ReferenceRegistrar references({
    {.table = "aa_department", .by = "oa_draftcontract", .column = "departmentid", .use = "合同"},
    {.table = "aa_invoice", .by = "oa_draftcontract", .column = "invoiceid", .use = "合同"},
    {.table = "aa_chargetype", .by = "oa_draftcontract", .column = "chargetypeid", .use = "合同"},
});

struct KindRegistration {
    KindRegistration()
    {
        bills::registerKind(bills::Contracts, kContractKind, bills::Step::Check, QStringLiteral("oa_checkbill"));
    }
} kindRegistration;

enum class Action { Approve = 0, Unapprove = 1, Delete = 2 };

// The key under which oa_createbill notes, for the rest of the call, the contract it made.
QString madeInThisCall(qint64 id) { return QStringLiteral("oa_createbill:%1").arg(id); }

QStringList codesOf(Action a)
{
    switch (a) {
    case Action::Approve:
        return {QStringLiteral("2402907")};
    case Action::Unapprove:
        return {QStringLiteral("2402908")};
    case Action::Delete:
        return {QStringLiteral("2402905")};
    }
    return {};
}

// Whether the operator may run the action on contract id; the drafting form's approval
// right covers the contract created earlier in the same save.
bool mayRun(ProcCall &p, Action a, qint64 id)
{
    if (!p.session)
        return true; // the server's own work
    const tables::Operator op = tables::operatorOf(p.session, p.db);
    for (const QString &code : codesOf(a))
        if (op.holds(code))
            return true;
    return a == Action::Approve && op.holds(QStringLiteral("2402807")) &&
           bills::callMemo().contains(madeInThisCall(id));
}

struct Contract {
    int state = 0, kind = 0;
    QString number;
    QVariant start, end;
    qint64 customer = 0, salesman = 0;
    std::optional<Decimal> amount, nowAmount; // none: no stored figure holds it
    qint64 department = 0, invoice = 0, chargeType = 0;
    QStringList texts; // linkman, phone, fax, adr, e_mail, content, invoiceno, remark
};

// The header's texts with their byte sizes and refusals, in the order the form checks them.
struct TextRule {
    const char *column;
    int bytes;
    const char16_t *tooLong;
};
constexpr TextRule kTexts[] = {
    {"linkman", 50, u"代表太长！"},       {"phone", 50, u"电话太长！"},       {"fax", 50, u"传真太长！"},
    {"adr", 100, u"地址太长！"},          {"e_mail", 50, u"E_mail太长！"},    {"content", 4000, u"条款内容太长！"},
    {"invoiceno", 50, u"发票号码太长！"}, {"remark", 500, u"备注内容太长！"},
};

// The message of a text the fragment gate found longer than its column: the field's
// own, by the column the gate names; the gate's own for any other value.
QString beyondColumnMessage(const ValueBeyondColumn &e)
{
    const QString column = e.column().toLower();
    if (column == QLatin1String("contractno"))
        return kNumberTooLong;
    if (column == QLatin1String("affix"))
        return kAffixTooLong;
    for (const TextRule &t : kTexts)
        if (column == QLatin1String(t.column))
            return QString::fromUtf16(t.tooLong);
    return e.message();
}

// bills::guarded for the procedures that write the client's lists: a value beyond its
// column is the typist's to mend, refused with its message and not logged.
int writing(ProcCall &p, const std::function<int()> &body)
{
    try {
        return bills::guarded(p, body);
    } catch (const ValueBeyondColumn &e) {
        return p.refuse(beyondColumnMessage(e), bills::kRefused);
    }
}

Contract contractOf(ProcCall &p, qint64 id)
{
    QStringList texts;
    for (const TextRule &t : kTexts)
        texts << QString::fromLatin1(t.column);
    const RowPacket r = p.db.query(QStringLiteral("select billstate, billtype, contractno, startdate, enddate, "
                                                  "customerid, salesmanid, amount, nowamount, departmentid, "
                                                  "invoiceid, chargetypeid, %1 "
                                                  "from oa_draftcontract where draftcontractid = ?")
                                       .arg(texts.join(QStringLiteral(", "))),
                                   {id});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoBill);
    const auto &v = r.rows.first();
    Contract c{v.value(0).toInt(),
               v.value(1).toInt(),
               v.value(2).toString(),
               v.value(3),
               v.value(4),
               v.value(5).toLongLong(),
               v.value(6).toLongLong(),
               Decimal::fromStored(v.value(7)),
               Decimal::fromStored(v.value(8)),
               v.value(9).toLongLong(),
               v.value(10).toLongLong(),
               v.value(11).toLongLong(),
               {}};
    for (int i = 0; i < int(std::size(kTexts)); ++i)
        c.texts << v.value(12 + i).toString();
    return c;
}

bool exists(ProcCall &p, const char *sql, qint64 id)
{
    return id > 0 && p.db.scalar(QString::fromLatin1(sql), {id}).toLongLong() > 0;
}

void checkRows(ProcCall &p, qint64 id, const Contract &c)
{
    const RowPacket rows = p.db.query(
        QStringLiteral("select d.goodsid, d.devicedetailid, d.newprice, d.oldprice, d.serviceqty, d.servicetype, "
                       "d.affix, d.remark, g.name, m.customerid, m.sn1 from oa_draftcontractdetail d "
                       "left join aa_goods g on g.goodsid = d.goodsid "
                       "left join aa_devicedetail m on m.devicedetailid = d.devicedetailid "
                       "where d.draftcontractid = ? order by d.draftcontractdetailid"),
        {id});
    if (rows.rows.isEmpty())
        throw bills::BillRefused(kNoRows);
    QSet<qint64> seen;
    for (const auto &row : rows.rows) {
        const bool sales = c.kind == kSalesContract;
        const qint64 goods = row.value(0).toLongLong(), device = row.value(1).toLongLong();
        if (sales) {
            if (goods <= 0 || device > 0 || row.value(8).isNull())
                throw bills::BillRefused(kNoGoods);
            if (seen.contains(goods))
                throw bills::BillRefused(kGoodsTwice.arg(row.value(8).toString()));
            seen.insert(goods);
        } else {
            // A machine of another customer is no machine of this contract.
            if (device <= 0 || goods > 0 || row.value(9).isNull() || row.value(9).toLongLong() != c.customer)
                throw bills::BillRefused(kNoDevice);
            if (seen.contains(device))
                throw bills::BillRefused(kDeviceTwice.arg(row.value(10).toString()));
            seen.insert(device);
        }
        const std::optional<Decimal> newPrice = Decimal::fromStored(row.value(2)),
                                     oldPrice = Decimal::fromStored(row.value(3));
        if (!newPrice || !oldPrice)
            throw bills::BillRefused(kPriceTooLarge);
        if (newPrice->isNegative() || oldPrice->isNegative())
            throw bills::BillRefused(kBadPrice);
        if (row.value(4).toLongLong() < 0)
            throw bills::BillRefused(kBadQty);
        const int type = row.value(5).toInt();
        if (type < 0 || type > 2)
            throw bills::BillRefused(kBadServiceType);
        if (textWidth(row.value(6).toString()) > 100)
            throw bills::BillRefused(kAffixTooLong);
        if (textWidth(row.value(7).toString()) > 500)
            throw bills::BillRefused(kRemarkTooLong);
    }
}

// The start, end and settlement dates of a saved contract at the midnight of their days,
// as the lists and the registrations that quote it read them (a day is in force whole).
void keepDays(ProcCall &p, qint64 id)
{
    static const char *const kDays[] = {"startdate", "enddate", "chargedate"};
    const RowPacket r = p.db.query(
        QStringLiteral("select startdate, enddate, chargedate from oa_draftcontract where draftcontractid = ?"), {id});
    if (r.rows.isEmpty())
        return;
    for (int i = 0; i < int(std::size(kDays)); ++i)
        bills::keepDay(p, QStringLiteral("oa_draftcontract"), QStringLiteral("draftcontractid"), id,
                       r.rows.first().value(i), QLatin1String(kDays[i]));
}

// The saved contract's checks, in the order the forms make them; saving: those of the
// save, which also asks the customer's role of one the save put there.
void checkContract(ProcCall &p, qint64 id, bool saving)
{
    const Contract c = contractOf(p, id);
    if (c.number.trimmed().isEmpty())
        throw bills::BillRefused(kNoNumber);
    if (textWidth(c.number) > 20)
        throw bills::BillRefused(kNumberTooLong);
    // An empty date text, which the gate reads as 1900-01-01, is no date: a contract
    // would be in force since then, or never.
    if (bills::noBillDate(c.start) || !c.start.toDateTime().isValid())
        throw bills::BillRefused(kNoStart);
    if (bills::noBillDate(c.end) || !c.end.toDateTime().isValid())
        throw bills::BillRefused(kNoEnd);
    // By day, as the form compares its "yyyy-mm-dd" texts: a start and an end on one day
    // are refused whatever times of day a crafted client wrote with them.
    if (!(vendrel::dayOf(c.start) < vendrel::dayOf(c.end)))
        throw bills::BillRefused(kBadPeriod);
    if (!exists(p, "select count(*) from aa_staff where staffid = ?", c.salesman))
        throw bills::BillRefused(kNoSalesman);
    if (c.kind < 0 || c.kind > 2)
        throw bills::BillRefused(kBadKind);
    if (!exists(p, "select count(*) from aa_company where companyid = ?", c.customer))
        throw bills::BillRefused(kNoCustomer);
    // A salesman in use with the salesman flag and a customer, as the boxes list them,
    // where the save put them there (one who lost the flag since keeps his contracts
    // editable and approvable); and its bill date, which the form always sends: a
    // contract without one (null, '' or 1900-01-01) falls out of every date range of
    // the contract lists, so the save fails as any bill's does.
    if (saving)
        bills::checkHeaderLookups(p, contractTables(), id, {bills::lookups::kSalesman, kContractCustomer}, "billdate");
    // The lookups a contract names are on file: its lists show them by name.
    const struct {
        qint64 id;
        const char *table, *key;
        const QString &gone;
    } named[] = {{c.department, "aa_department", "departmentid", kNoDepartment},
                 {c.invoice, "aa_invoice", "invoiceid", kNoInvoice},
                 {c.chargeType, "aa_chargetype", "chargetypeid", kNoChargeType}};
    for (const auto &n : named)
        if (n.id != 0 && !p.onFile(n.table, n.key, n.id))
            throw bills::BillRefused(n.gone);
    for (int i = 0; i < int(std::size(kTexts)); ++i)
        if (textWidth(c.texts.value(i)) > kTexts[i].bytes)
            throw bills::BillRefused(QString::fromUtf16(kTexts[i].tooLong));
    if (!c.amount || !c.nowAmount)
        throw bills::BillRefused(kAmountTooLarge);
    if (c.amount->isNegative() || c.nowAmount->isNegative())
        throw bills::BillRefused(kBadAmount);
    checkRows(p, id, c);
}

// Whether a repair order, an installation order or a sale line names the contract.
bool quoted(ProcCall &p, qint64 id)
{
    return p.db.scalar(
                   QStringLiteral("select (select count(*) from rp_repair where referbilltype = 5 and referbillid = ?) "
                                  "+ (select count(*) from is_install where referbilltype = 5 and referbillid = ?) "
                                  "+ (select count(*) from ss_saledetail where referbilltype = 5 and "
                                  "referbillid = ?)"),
                   {id, id, id})
               .toLongLong() > 0;
}

} // namespace

// oa_createbill: a new contract (@iFlag 0) from @strFldName/@strFldContent, code of
// series 39, unapproved. Answers @strBillid and @iTbid.
VENDREL_PROCEDURE(oa_createbill)
{
    return writing(p, [&] {
        if (p.integer(QStringLiteral("@iFlag")) != kContractKind)
            throw bills::BillRefused(kBadKind);
        const QString code = bills::drawBillCode(p, kCodeSeries);
        const qint64 id = bills::insertHeader(p, contractTables(),
                                              {QStringLiteral("billcode"), QStringLiteral("billstate")}, {code, 0});
        if (id == 0)
            throw bills::BillRefused(kBadKind);
        bills::callMemo().insert(madeInThisCall(id), true);
        p.out(QStringLiteral("@strBillid"), code);
        p.out(QStringLiteral("@iTbid"), id);
        return 0;
    });
}

// oa_editbill: changes unapproved contract @iTbid: @iFlag2 0 the header's SET list (the
// type stays), 1 a new row, 2 a changed row, 3 a deleted row ("draftcontractdetailid=<id>").
VENDREL_PROCEDURE(oa_editbill)
{
    return writing(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const Contract before = contractOf(p, id);
        if (before.state != 0)
            throw bills::BillRefused(kApproved);
        switch (p.integer(QStringLiteral("@iFlag2"))) {
        case 0:
            bills::updateHeader(p, contractTables());
            if (contractOf(p, id).kind != before.kind)
                throw bills::BillRefused(kKindFixed);
            return 0;
        case 1:
            bills::insertDetail(p, contractTables());
            return 0;
        case 2:
            bills::updateDetail(p, contractTables());
            return 0;
        case 3:
            bills::deleteDetail(p, contractTables());
            return 0;
        }
        throw bills::BillRefused(kBadAction);
    });
}

// oa_checkbill: after a save that changed unapproved contract @iTbid, its checks.
VENDREL_PROCEDURE(oa_checkbill)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (contractOf(p, id).state == 0) {
            keepDays(p, id);
            checkContract(p, id, true);
        }
        return 0;
    });
}

// oa_noinpassbill: @iFlag 0 approves contract @iTbid (its checks again), 1 unapproves
// it, 2 deletes an unapproved one with its rows; each under the code of its own action.
VENDREL_PROCEDURE(oa_noinpassbill)
{
    return bills::guarded(p, [&] {
        const int flag = p.integer(QStringLiteral("@iFlag"));
        if (flag < 0 || flag > 2)
            throw bills::BillRefused(kBadAction);
        const Action action = Action(flag);
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (!mayRun(p, action, id))
            throw bills::BillRefused(kNoRight);
        const Contract c = contractOf(p, id);
        switch (action) {
        case Action::Approve:
            if (c.state != 0)
                throw bills::BillRefused(kAlreadyApproved);
            checkContract(p, id, false);
            bills::stampAudited(p, QStringLiteral("oa_draftcontract"), QStringLiteral("draftcontractid"), id);
            return 0;
        case Action::Unapprove:
            if (c.state != 1)
                throw bills::BillRefused(kNotApproved);
            if (quoted(p, id))
                throw bills::BillRefused(kQuotedUnapprove);
            bills::clearAudited(p, QStringLiteral("oa_draftcontract"), QStringLiteral("draftcontractid"), id);
            return 0;
        case Action::Delete:
            if (c.state != 0)
                throw bills::BillRefused(kApprovedDelete);
            if (quoted(p, id))
                throw bills::BillRefused(kQuotedDelete);
            p.db.exec(QStringLiteral("delete from oa_draftcontractdetail where draftcontractid = ?"), {id});
            p.db.exec(QStringLiteral("delete from oa_draftcontract where draftcontractid = ?"), {id});
            return 0;
        }
        throw bills::BillRefused(kBadAction);
    });
}

// oa_contractdoc: the document stored for unapproved contract @iTbid: its name @strFileName, its
// type (the extension with the dot, upper case) and its size text (whole KiB and "K")
// from @iSize bytes.
VENDREL_PROCEDURE(oa_contractdoc)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const QVariant state =
            p.db.scalar(QStringLiteral("select billstate from oa_draftcontract where draftcontractid = ?"), {id});
        if (state.isValid() && !state.isNull() && state.toInt() != 0)
            throw bills::BillRefused(kApproved);
        const QString name = p.text(QStringLiteral("@strFileName"));
        const QString suffix = QFileInfo(name).suffix();
        const QString type = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toUpper();
        const QString size = QString::number(p.integer(QStringLiteral("@iSize")) / 1024) + QLatin1Char('K');
        p.db.exec(QStringLiteral("update oa_draftcontract set filename = ?, filetype = ?, filesize = ? where "
                                 "draftcontractid = ?"),
                  {name, type, size, id});
        return 0;
    });
}
