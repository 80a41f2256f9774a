// SPDX-License-Identifier: GPL-3.0-or-later
// Return visits (bill family 5, kind = the visited order's kind: 0 delivery, 1
// installation, 2 repair) as 回访客户 saves them through AA_EditBill: the visit's header with the
// next 回访单 code (series 16), one row per visit content ticked, and the check after
// the save, which judges the visit on its order and marks the order visited.
//
// Rules a reader must know:
// - A visit is of an order of its kind (billtype = the kind), in the kind's settlement
//   state (a delivery order: in audit and not cancelled), inside the operator's scope,
//   by a holder of the kind's 回访客户 right (0700103, 1100103, 1700104).
// - Department, visitor, visit type and the person visited are required, the first
//   three on file, the visitor in use with the visitor flag (as the 回访员 picker lists
//   him); the person visited holds 50 bytes (GBK), the customer's opinion and
//   the remark 500.
// - Visits are written once: rows are only added to a new visit.
// - A visit keeps the visit date the dialog sends (a visit without it fails, the
//   default text and one log line): the visit lists and reports range by it.
// - Each row names a content of the catalogue under a title in use, and a title has
//   at most one result on a visit.
#include "service_engine.h"

#include "common/text.h"
#include "server/core/billregistry.h"
#include "server/core/refusals.h"

#include <QSet>

using namespace vendrel;
using namespace vendrel::server;
using namespace vendrel::server::orders;

namespace {

constexpr int kVisitSeries = 16;
constexpr int kPersonBytes = 50;
const QString kNoKind = QStringLiteral("不支持的回访单类型！");
const QString kOrderGone = QStringLiteral("该服务单不存在，请刷新后重试！");
const QString kNotInScope = QStringLiteral("您无权操作该服务单！");
const QString kNotSettling = QStringLiteral("该服务单不在结算中，不能回访！");
const QString kDeliveryNotInAudit = QStringLiteral("该配送单不在审核中或已取消，不能回访！");
const QString kNoDepartment = QStringLiteral("回访部门不能为空，请重新选择！");
const QString kNoVisitor = QStringLiteral("回访员不能为空，请重新选择！");
const QString kNoVisitType = QStringLiteral("回访形式不能为空，请重新选择！");
const QString kDepartmentGone = QStringLiteral("该业务部门不存在，请重新选择！");
const QString kVisitorGone = QStringLiteral("该回访员不存在，请重新选择！");
const QString kVisitTypeGone = QStringLiteral("该回访形式不存在，请重新选择！");
const QString kNoPerson = QStringLiteral("被回访人不能为空，请重新输入！");
const QString kPersonTooLong = QStringLiteral("被回访人内容太长，请重新输入！");
const QString kAdviceTooLong = QStringLiteral("客户意见内容太长，请重新输入！");
const QString kRemarkTooLong = QStringLiteral("备注内容太长，请重新输入！");
const QString kWritten = QStringLiteral("回访单已保存，不能修改！");
const QString kNoContent = QStringLiteral("回访内容不存在，请刷新后重试！");
const QString kTwoResults = QStringLiteral("同一回访标题只能选择一个结果！");

const bills::BillTables &visitTables()
{
    static const bills::BillTables t{QStringLiteral("aa_visit"),
                                     QStringLiteral("visitid"),
                                     QStringLiteral("aa_visitdetail"),
                                     QStringLiteral("visitdetailid"),
                                     {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("opdate")},
                                     {}};
    return t;
}

// Delivery orders as the shared order rules see them for a visit: their list (61) scopes
// them, their log (6) takes the step.
const OrderKind &deliveryOrders()
{
    static const OrderKind k{Kind::Installation, QStringLiteral("ex_express"), QStringLiteral("expressid"), 61, 6, 15, 0,
                             -1, 1, QString(), QStringLiteral("配送单")};
    return k;
}

// The order kind a visit kind visits, with the right of its 回访客户.
struct VisitKind {
    const OrderKind *orders;
    const char *right;
    bool delivery = false;
};
VisitKind visitKind(ProcCall &p, const char *flag)
{
    switch (p.integer(QString::fromLatin1(flag))) {
    case 0: return {&deliveryOrders(), "0700103", true};
    case 1: return {&kindOf(Kind::Installation), "1100103"};
    case 2: return {&kindOf(Kind::Repair), "1700104"};
    default: throw bills::BillRefused(kNoKind);
    }
}

// Why the order may not be visited now (empty: it may): gone, out of scope, or not in
// the kind's settlement state (a delivery order: in audit, not cancelled).
QString orderRefusal(ProcCall &p, const VisitKind &vk, qint64 orderId)
{
    const OrderKind &k = *vk.orders;
    int state = -1;
    bool cancelled = false;
    if (vk.delivery) {
        const RowPacket r = p.db.query(
            QStringLiteral("select billstate, coalesce(cancelid, 0) from ex_express where expressid = ?"), {orderId});
        if (r.rows.isEmpty())
            return kOrderGone;
        state = r.rows.first().value(0).toInt();
        cancelled = r.rows.first().value(1).toLongLong() != 0;
    } else {
        const std::optional<Order> o = loadOrder(p, k, orderId);
        if (!o)
            return kOrderGone;
        state = o->state;
    }
    if (!inScope(p, k, orderId))
        return kNotInScope;
    if (state != k.settleState || cancelled)
        return vk.delivery ? kDeliveryNotInAudit : kNotSettling;
    return {};
}

} // namespace

// vi_createbill: a new visit of kind @iFlag from the header lists: the next code of
// series 16, billtype fixed to the kind. Answers @strBillid and @iTbid.
VENDREL_PROCEDURE(vi_createbill)
{
    return bills::guarded(p, [&] {
        const int kind = int(p.integer(QStringLiteral("@iFlag")));
        visitKind(p, "@iFlag");
        const QString code = bills::drawBillCode(p, kVisitSeries);
        const qint64 id = bills::insertHeader(p, visitTables(), {QStringLiteral("billcode"), QStringLiteral("billstate")},
                                              {code, 0}, QStringLiteral("billtype = ?"), {kind});
        if (id <= 0)
            throw bills::BillRefused(kNoKind);
        bills::callMemo().insert(QStringLiteral("visit-new-%1").arg(id), true);
        p.out(QStringLiteral("@strBillid"), code);
        p.out(QStringLiteral("@iTbid"), id);
        return 0;
    });
}

// vi_editbill: only the rows of a visit saved in this call (@iFlag2 1).
VENDREL_PROCEDURE(vi_editbill)
{
    return bills::guarded(p, [&] {
        visitKind(p, "@iFlag1");
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (p.integer(QStringLiteral("@iFlag2")) != 1 ||
            !bills::callMemo().contains(QStringLiteral("visit-new-%1").arg(id)))
            throw bills::BillRefused(kWritten);
        bills::insertDetail(p, visitTables());
        return 0;
    });
}

// vi_checkbill: the visit @iTbid judged on its order after the save; the order is
// then visited.
VENDREL_PROCEDURE(vi_checkbill)
{
    return bills::guarded(p, [&] {
        const VisitKind vk = visitKind(p, "@iFlag");
        const OrderKind &k = *vk.orders;
        const RowPacket v = p.db.query(QStringLiteral("select referbillid, departmentid, visitmanid, visittypeid, "
                                                      "linkman, advice, remark from aa_visit where visitid = ?"),
                                       {p.integer(QStringLiteral("@iTbid"))});
        if (v.rows.isEmpty())
            throw bills::BillRefused(kOrderGone);
        const auto &r = v.rows.first();
        const qint64 orderId = r.value(0).toLongLong();
        if (!actor(p).holds(QString::fromLatin1(vk.right)))
            throw bills::BillRefused(kNoRight);
        if (const QString why = orderRefusal(p, vk, orderId); !why.isEmpty())
            throw bills::BillRefused(why);
        // Each named and on file: the visit lists and reports show them by name.
        const struct {
            const char *table, *key;
            const QString &none, &gone;
        } named[] = {{"aa_department", "departmentid", kNoDepartment, kDepartmentGone},
                     {"aa_staff", "staffid", kNoVisitor, kVisitorGone},
                     {"aa_visittype", "visittypeid", kNoVisitType, kVisitTypeGone}};
        for (int i = 0; i < 3; ++i) {
            const qint64 id = r.value(1 + i).toLongLong();
            if (id <= 0)
                throw bills::BillRefused(named[i].none);
            if (!p.onFile(named[i].table, named[i].key, id))
                throw bills::BillRefused(named[i].gone);
        }
        // The visitor is one the 回访员 picker offers: a member in use who visits.
        if (p.db.scalar(QStringLiteral("select count(*) from aa_staff where staffid = ? and useflag = 0 and visit = 1"),
                        {r.value(2)})
                .toLongLong() == 0)
            throw bills::BillRefused(kVisitorGone);
        if (r.value(4).toString().trimmed().isEmpty())
            throw bills::BillRefused(kNoPerson);
        if (textWidth(r.value(4).toString()) > kPersonBytes)
            throw bills::BillRefused(kPersonTooLong);
        if (textWidth(r.value(5).toString()) > 500)
            throw bills::BillRefused(kAdviceTooLong);
        if (textWidth(r.value(6).toString()) > 500)
            throw bills::BillRefused(kRemarkTooLong);
        bills::checkHeaderLookups(p, visitTables(), p.integer(QStringLiteral("@iTbid")), {});
        const RowPacket results = p.db.query(
            QStringLiteral("select c.visittitleid, t.useflag from aa_visitdetail d "
                           "left join aa_visitcontent c on c.visitcontentid = d.visitcontentid "
                           "left join aa_visittitle t on t.visittitleid = c.visittitleid where d.visitid = ?"),
            {p.integer(QStringLiteral("@iTbid"))});
        QSet<qint64> titles;
        for (const auto &row : results.rows) {
            if (row.value(0).isNull() || row.value(1).isNull() || row.value(1).toInt() != 0)
                throw bills::BillRefused(kNoContent);
            const qint64 title = row.value(0).toLongLong();
            if (titles.contains(title))
                throw bills::BillRefused(kTwoResults);
            titles.insert(title);
        }
        p.db.exec(QStringLiteral("update aa_visit set opdate = ? where visitid = ?"),
                  {p.now(), p.integer(QStringLiteral("@iTbid"))});
        p.db.exec(QStringLiteral("update %1 set visited = 1 where %2 = ?").arg(k.table, k.key), {orderId});
        logStep(p, k, orderId, QStringLiteral("回访客户"));
        return 0;
    });
}

namespace {

const bool checksRegistered = [] {
    for (int kind : {0, 1, 2})
        bills::registerKind(bills::Visits, kind, bills::Step::Check, QStringLiteral("vi_checkbill"));
    return true;
}();

} // namespace
