// SPDX-License-Identifier: GPL-3.0-or-later
// The promotion plans (bill family 8): sp_createbill, sp_editbill, the check of a saved
// plan and sp_noinpassbill, which audits (@iFlag 0), withdraws the audit (1), deletes
// (2), stops (3) and restarts (4) a plan.
//
// Business rules, each checked where it is written below:
// - Rights: add 0400803, change 0400804 (the family's bill rule, checked by the bill
//   methods). sp_noinpassbill requires the code of its own action, whatever the method
//   checked: audit 0400807 or 0400907, withdraw 0400908, delete 0400905, stop and
//   restart 0400904. The form's 审核 saves and audits with 0400807 alone, as its
//   button tests only that right.
// - A plan changes and is deleted only while unaudited; audit moves 0 -> 1 and withdraw
//   1 -> 0 (auditor and time); stop and restart only an audited plan (useflag 0 <-> 1).
//   The server writes the code (series 38), state, useflag and auditor.
// - A save keeps the bill date (without it, or with an empty one, the list's date range
//   never finds the plan: the default text and one log line); an audit alone asks
//   nothing of it again.
// - startdate < enddate, neither empty; a salesman, who is one the box lists (in use, with the
//   salesman flag) where the save put him there: one who lost the flag since keeps his
//   plans editable and auditable; a department and a brand on file or none (a by-goods
//   plan keeps a brand chosen under 按品牌); by brand (promotiontype 1): a brand (rows entered
//   before the switch to 按品牌 stay with the plan and play no part in its terms); by
//   goods (0): at least one row. Rows name goods on file, each goods once. Prices and
//   discounts start at 0 and 1; none is negative; a price lies below 10^14 (what a
//   figure holds).
// - Every step works only on a plan the operator's list (query 204) shows him (his own
//   as salesman under 2700202, else his departments'), and a changed plan may not leave
//   it; a new plan may be made for any salesman or department, as every new bill.
// - Audited plans in use drive retail prices through aa_authorization (bill_terms.cpp);
//   the retail bill finds the running period of those that may price its sales through
//   query 1204.
#include "common/decimal.h"
#include "common/text.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/refusals.h"
#include "server/core/session.h"
#include "server/core/tableregistry.h"

#include <QSet>

using namespace vendrel;
using namespace vendrel::server;
namespace bills = vendrel::server::bills;
namespace tables = vendrel::server::tables;

namespace {

constexpr int kPlanKind = 0;
constexpr int kCodeSeries = 38;

const QString kNoBill = QStringLiteral("单据不存在，请刷新后重试！");
const QString kAudited = QStringLiteral("单据已审核，不能修改！");
const QString kAuditedDelete = QStringLiteral("单据已审核，不能删除！");
const QString kAlreadyAudited = QStringLiteral("单据已审核！");
const QString kNotAudited = QStringLiteral("单据未审核！");
const QString kAlreadyStopped = QStringLiteral("该方案已停用！");
const QString kNotStopped = QStringLiteral("该方案未停用！");
const QString kBadBillType = QStringLiteral("单据类型错误！");
const QString kBadAction = QStringLiteral("操作类型错误！");
const QString kNoStart = QStringLiteral("开始时间不能为空，请重新选择！");
const QString kNoEnd = QStringLiteral("截至时间不能为空，请重新选择！");
const QString kBadPeriod = QStringLiteral("时间不正确，请重新选择！");
const QString kNoSalesman = QStringLiteral("业务员不能为空，请重新选择！");
const QString kNoBrand = QStringLiteral("品牌不能为空，请重新选择！");
using bills::kNoRows;
const QString kGoodsTwice = QStringLiteral("产品【%1】重复，请检查！");
const QString kNoGoods = QStringLiteral("产品不存在！");
const QString kBadDisc = QStringLiteral("促销折扣不能小于0！");
const QString kBadPrice = QStringLiteral("促销单价不能小于0！");
const QString kPriceTooLarge = QStringLiteral("促销单价太大！");
const QString kRemarkTooLong = QStringLiteral("备注内容太长！");

const bills::BillTables &planTables()
{
    static const bills::BillTables t{
        QStringLiteral("sp_promotionplan"),
        QStringLiteral("promotionplanid"),
        QStringLiteral("sp_promotionplandetail"),
        QStringLiteral("promotionplandetailid"),
        {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("useflag"), QStringLiteral("empid"),
         QStringLiteral("empdate")},
        {},
    };
    return t;
}

const tables::Registrar billRule({tables::BillRule{.family = bills::Promotion,
                                                   .kind = kPlanKind,
                                                   .add = {"0400803"},
                                                   .change = {"0400804"},
                                                   .remove = {"0400905", "0400904"},
                                                   .audit = {"0400807", "0400907"},
                                                   .unaudit = {"0400908"},
                                                   .auditedSave = {"0400807"},
                                                   .list = 204,
                                                   .listKey = "promotionplanid"}});

struct KindRegistration {
    KindRegistration()
    {
        bills::registerKind(bills::Promotion, kPlanKind, bills::Step::Check, QStringLiteral("sp_checkbill"));
    }
} kindRegistration;

enum class Action { Audit = 0, Withdraw = 1, Delete = 2, Stop = 3, Restart = 4 };

// The codes that allow each action of sp_noinpassbill.
QStringList codesOf(Action a)
{
    switch (a) {
    case Action::Audit: return {QStringLiteral("0400807"), QStringLiteral("0400907")};
    case Action::Withdraw: return {QStringLiteral("0400908")};
    case Action::Delete: return {QStringLiteral("0400905")};
    case Action::Stop:
    case Action::Restart: return {QStringLiteral("0400904")};
    }
    return {};
}

bool mayRun(ProcCall &p, Action a)
{
    if (!p.session)
        return true; // the server's own work
    const tables::Operator op = tables::operatorOf(p.session, p.db);
    if (op.administrator)
        return true;
    for (const QString &code : codesOf(a))
        if (op.codes.contains(code))
            return true;
    return false;
}

struct Plan {
    int state = 0, useflag = 0, billType = 0, promotionType = 0;
    QVariant start, end;
    qint64 brand = 0, salesman = 0;
    QVariant price, disc;
    QString remark;
};

Plan planOf(ProcCall &p, qint64 id)
{
    const RowPacket r = p.db.query(QStringLiteral("select billstate, useflag, billtype, promotiontype, startdate, "
                                                  "enddate, brandid, salesmanid, price, disc, remark "
                                                  "from sp_promotionplan where promotionplanid = ?"),
                                   {id});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoBill);
    const auto &v = r.rows.first();
    return {v.value(0).toInt(),         v.value(1).toInt(),         v.value(2).toInt(),
            v.value(3).toInt(),         v.value(4),                 v.value(5),
            v.value(6).toLongLong(),    v.value(7).toLongLong(),    v.value(8),
            v.value(9),                 v.value(10).toString()};
}

// A plan's price and discount as stored, of the header or of a row: never below 0; the
// price a figure its column holds (a larger one is read wrapped by the sales it prices;
// the discount's column holds no larger one).
void checkTerms(const QVariant &storedPrice, const QVariant &disc)
{
    const std::optional<Decimal> price = Decimal::fromStored(storedPrice);
    if (!price)
        throw bills::BillRefused(kPriceTooLarge);
    if (price->isNegative())
        throw bills::BillRefused(kBadPrice);
    if (Decimal::fromVariant(disc).isNegative())
        throw bills::BillRefused(kBadDisc);
}

// The saved plan's checks, in the order the form makes them; saving: those of the save,
// which also asks the salesman's flag of one the save put there and the department and
// the brand to be on file (the plan lists scoped by department would lose the plan; a
// by-goods plan too keeps the brand its box took).
void checkPlan(ProcCall &p, qint64 id, bool saving)
{
    const Plan plan = planOf(p, id);
    // An empty time ('' reaches the database as 1900-01-01) is no time: a plan "from
    // 1900" would price every sale up to its end.
    if (bills::noBillDate(plan.start))
        throw bills::BillRefused(kNoStart);
    if (bills::noBillDate(plan.end))
        throw bills::BillRefused(kNoEnd);
    if (!(plan.start.toDateTime() < plan.end.toDateTime()))
        throw bills::BillRefused(kBadPeriod);
    if (plan.salesman <= 0 ||
        p.db.scalar(QStringLiteral("select count(*) from aa_staff where staffid = ?"), {plan.salesman}).toLongLong() == 0)
        throw bills::BillRefused(kNoSalesman);
    if (saving)
        bills::checkHeaderLookups(p, planTables(), id,
                                  {bills::lookups::kDepartment, bills::lookups::kSalesman, bills::lookups::kBrand},
                                  "billdate");
    if (textWidth(plan.remark) > 100)
        throw bills::BillRefused(kRemarkTooLong);
    if (plan.billType != 0 && plan.billType != 1)
        throw bills::BillRefused(kBadBillType);
    const RowPacket rows = p.db.query(QStringLiteral("select d.goodsid, d.price, d.disc, g.name from "
                                                     "sp_promotionplandetail d left join aa_goods g on "
                                                     "g.goodsid = d.goodsid where d.promotionplanid = ? "
                                                     "order by d.promotionplandetailid"),
                                      {id});
    if (plan.promotionType == 1) {
        if (!p.onFile("aa_brand", "brandid", plan.brand))
            throw bills::BillRefused(kNoBrand);
        checkTerms(plan.price, plan.disc);
    } else if (plan.promotionType != 0) {
        throw bills::BillRefused(kBadBillType);
    } else if (rows.rows.isEmpty()) {
        throw bills::BillRefused(kNoRows);
    }
    QSet<qint64> seen;
    for (const auto &row : rows.rows) {
        if (row.value(3).isNull())
            throw bills::BillRefused(kNoGoods);
        if (seen.contains(row.value(0).toLongLong()))
            throw bills::BillRefused(kGoodsTwice.arg(row.value(3).toString()));
        seen.insert(row.value(0).toLongLong());
        checkTerms(row.value(1), row.value(2));
    }
}

void setState(ProcCall &p, qint64 id, int state)
{
    if (state == 1)
        bills::stampAudited(p, QStringLiteral("sp_promotionplan"), QStringLiteral("promotionplanid"), id);
    else
        bills::clearAudited(p, QStringLiteral("sp_promotionplan"), QStringLiteral("promotionplanid"), id);
}

} // namespace

// sp_createbill: a new promotion plan (@iFlag 0) from @strFldName/@strFldContent, code of
// series 38, unaudited and in use. Answers @strBillid and @iTbid.
VENDREL_PROCEDURE(sp_createbill)
{
    return bills::guarded(p, [&] {
        if (p.integer(QStringLiteral("@iFlag")) != kPlanKind)
            throw bills::BillRefused(kBadBillType);
        const QString code = bills::drawBillCode(p, kCodeSeries);
        const qint64 id = bills::insertHeader(p, planTables(),
                                              {QStringLiteral("billcode"), QStringLiteral("billstate"),
                                               QStringLiteral("useflag")},
                                              {code, 0, 0});
        if (id == 0)
            throw bills::BillRefused(kBadBillType);
        p.out(QStringLiteral("@strBillid"), code);
        p.out(QStringLiteral("@iTbid"), id);
        return 0;
    });
}

// sp_editbill: changes unaudited plan @iTbid: @iFlag2 0 the header's SET list, 1 a new
// row, 2 a changed row, 3 a deleted row ("promotionplandetailid=<id>").
VENDREL_PROCEDURE(sp_editbill)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (planOf(p, id).state != 0)
            throw bills::BillRefused(kAudited);
        switch (p.integer(QStringLiteral("@iFlag2"))) {
        case 0: bills::updateHeader(p, planTables()); return 0;
        case 1: bills::insertDetail(p, planTables()); return 0;
        case 2: bills::updateDetail(p, planTables()); return 0;
        case 3: bills::deleteDetail(p, planTables()); return 0;
        }
        throw bills::BillRefused(kBadAction);
    });
}

// sp_checkbill: after a save that changed unaudited plan @iTbid, the plan's checks.
VENDREL_PROCEDURE(sp_checkbill)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (planOf(p, id).state == 0)
            checkPlan(p, id, true);
        return 0;
    });
}

// sp_noinpassbill: @iFlag 0 audits plan @iTbid (its checks again), 1 withdraws the
// audit, 2 deletes an unaudited plan, 3 stops and 4 restarts an audited one; each under
// the code of its own action.
VENDREL_PROCEDURE(sp_noinpassbill)
{
    return bills::guarded(p, [&] {
        const int flag = p.integer(QStringLiteral("@iFlag"));
        if (flag < 0 || flag > 4)
            throw bills::BillRefused(kBadAction);
        const Action action = Action(flag);
        if (!mayRun(p, action))
            throw bills::BillRefused(kNoRight);
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const Plan plan = planOf(p, id);
        switch (action) {
        case Action::Audit:
            if (plan.state != 0)
                throw bills::BillRefused(kAlreadyAudited);
            checkPlan(p, id, false);
            setState(p, id, 1);
            return 0;
        case Action::Withdraw:
            if (plan.state != 1)
                throw bills::BillRefused(kNotAudited);
            setState(p, id, 0);
            return 0;
        case Action::Delete:
            if (plan.state != 0)
                throw bills::BillRefused(kAuditedDelete);
            p.db.exec(QStringLiteral("delete from sp_promotionplandetail where promotionplanid = ?"), {id});
            p.db.exec(QStringLiteral("delete from sp_promotionplan where promotionplanid = ?"), {id});
            return 0;
        case Action::Stop:
        case Action::Restart: {
            if (plan.state != 1)
                throw bills::BillRefused(kNotAudited);
            const bool stop = action == Action::Stop;
            if (plan.useflag != (stop ? 0 : 1))
                throw bills::BillRefused(stop ? kAlreadyStopped : kNotStopped);
            p.db.exec(QStringLiteral("update sp_promotionplan set useflag = ? where promotionplanid = ?"),
                      {stop ? 1 : 0, id});
            return 0;
        }
        }
        throw bills::BillRefused(kBadAction);
    });
}
