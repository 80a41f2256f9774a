// SPDX-License-Identifier: GPL-3.0-or-later
// The cancel reason of repair and installation orders changed afterwards through
// AA_Update1 (编辑取消原因 of the order queries).
//
// Business rules:
// - Only `uncomment` and `cancelid` are written, by holders of 1500107 (repair orders)
//   or 1000106 (installation orders); every other column of an order is the service
//   rules' alone.
// - One order per call, an order that already carries a cancel reason (the reason is
//   given with the cancellation itself, never by this update), inside the operator's
//   scope of the order list.
// - Afterwards the order still carries a reason, one of the cancel reasons, and a
//   remark of at most 200 bytes (the column's width).
// - The tables' rules also name a repair or installation order's 0/1 flags for every
//   write of the table (the order editor's change, a registration's row): whatever
//   number a client sends for one is stored as 0 or 1.
#include "service_engine.h"

#include "common/text.h"

using namespace vendrel;
using namespace vendrel::server;
using namespace vendrel::server::orders;

namespace {

const QString kOneOrder = QStringLiteral("一次只能修改一张服务单的取消原因！");
const QString kNoReasonYet = QStringLiteral("服务单【%1】没有取消原因，不能修改！");
const QString kChooseReason = QStringLiteral("取消原因不能为空，请重新选择！");
const QString kRemarkTooLong = QStringLiteral("备注内容太长！");

const OrderKind &kindOfTable(const QString &table)
{
    return kindOf(table.compare(QLatin1String("is_install"), Qt::CaseInsensitive) == 0 ? Kind::Installation
                                                                                           : Kind::Repair);
}

QString beforeReasonChange(const tables::RowWrite &w)
{
    if (w.op != tables::Op::Change)
        return QString();
    if (w.keys.size() != 1)
        return kOneOrder;
    const OrderKind &k = kindOfTable(w.rule.table);
    const std::optional<Order> o = loadOrder(w.p, k, w.keys.first().toLongLong());
    if (!o)
        return kNoOrder;
    if (o->integer("cancelid") <= 0)
        return kNoReasonYet.arg(o->value("billcode").toString());
    if (!inScope(w.p, k, o->id))
        return kOutOfScope;
    return QString();
}

QString afterReasonChange(const tables::RowWrite &w)
{
    if (w.op != tables::Op::Change)
        return QString();
    const OrderKind &k = kindOfTable(w.rule.table);
    for (const QVariant &key : w.keys)
        if (w.p.db
                .scalar(QStringLiteral("select count(*) from %1 a join aa_cancel c on c.cancelid = a.cancelid where "
                                       "a.%2 = ?")
                            .arg(k.table, k.key),
                        {key})
                .toLongLong() == 0)
            return kChooseReason;
    for (const QVariant &key : w.keys)
        if (textWidth(w.p.db.scalar(QStringLiteral("select uncomment from %1 where %2 = ?").arg(k.table, k.key), {key})
                          .toString()) > kCancelRemarkWidth)
            return kRemarkTooLong;
    return QString();
}

// The orders' ticks are flags wherever they are written (the registration, the steps'
// SET lists): a ticked mark sent as -1 is stored as 1, so that the forced settlement
// the in-warranty step lets pass (strongcharge <> 0) is the one the lists find (= 1).
const tables::Registrar cancelReasons({
    {.table = "rp_repair",
     .change = {"1500107"},
     .writable = {"uncomment", "cancelid"},
     .flags = {"needdelivery", "needvisit", "repeatrepair", "strongcharge"},
     .checkBefore = beforeReasonChange,
     .checkAfter = afterReasonChange},
    {.table = "is_install",
     .change = {"1000106"},
     .writable = {"uncomment", "cancelid"},
     .flags = {"needdelivery", "needvisit", "repeatrepair", "strongcharge"},
     .checkBefore = beforeReasonChange,
     .checkAfter = afterReasonChange},
});

} // namespace
