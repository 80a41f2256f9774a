// SPDX-License-Identifier: GPL-3.0-or-later
// The due service-plan warnings (service_warnings.h): the reminder list 预警服务配件
// (RE_AllReport family 10, number 0) and the navigation page's count of it.
//
// Business rules beside those of the header:
// - The list takes no condition of the client's (RE_AllReport reads nothing after the
//   report number of this family).
// - The count (WarningServiceParts) counts the same lines in the same scope, so that it
//   is the number of rows the list then shows the operator (docs/reminders.md).
#include "service_warnings.h"

#include "catalogue.h"
#include "server/core/reminders.h"
#include "server/core/servicerules.h"

#include <QDateTime>
#include <algorithm>

namespace vendrel::server::queries {

namespace {

constexpr int kWarnings = 10;

// What the installation and the repair lines differ in.
struct OrderKind {
    int kind; // by_kind and the work orders' billtype: 0 installation, 1 repair
    const char *state;
    const char *table, *key;
};
const OrderKind kKinds[] = {{0, "安装业务", "is_install", "installid"}, {1, "维修业务", "rp_repair", "repairid"}};

// The days ahead of the account set's settings row, 0 when negative or not set, at
// most reminders::kMostDaysAhead.
int daysAhead(db::Connection &db)
{
    return int(std::clamp(db.scalar(QStringLiteral("select max(warningserviceparts) from xt_accountset")).toLongLong(),
                          0LL, qint64(reminders::kMostDaysAhead)));
}

QString selectOf(const OrderKind &k, const QString &scopedWhere, bool oneLine)
{
    const QString key = QStringLiteral("a.") + QString::fromLatin1(k.key);
    return QStringLiteral(
               "select '%1' as by_billstate, g.warningdate, a.billcode as by_billcode, f.tablecode as by_goodsno, "
               "f.name as by_goodsname, f.goodsmodal as by_goodsmodal, un.name as by_goodsunit, c.name as by_customer, "
               "a.linkman as by_linkman, a.phone as by_phone, a.adr as by_adr, i.name as by_brand, "
               "j.name as by_repairtype, k.name as by_repairmodal, a.sn1 as by_sn1, a.sn2 as by_sn2, "
               "a.face as by_face, a.affix as by_affix, e.name as by_department, s.name as by_salesman, g.remark, "
               "g.goodsdetailid, %2 as workdetailid, coalesce(a.customerid, 0) as customerid, "
               "coalesce(a.departmentid, 0) as departmentid, coalesce(a.salesmanid, 0) as salesmanid, "
               "coalesce(a.brandid, 0) as brandid, coalesce(a.repairtypeid, 0) as repairtypeid, "
               "coalesce(a.repairmodalid, 0) as repairmodalid, %3 as by_kind "
               "from aa_goodsdetail g join aa_workdetail w on w.workdetailid = g.workdetailid "
               "join %4 a on %2 = w.referbillid "
               "left join aa_goods f on f.goodsid = g.goodsid left join aa_unit un on un.unitid = f.unitid "
               "left join aa_company c on c.companyid = a.customerid left join aa_brand i on i.brandid = a.brandid "
               "left join aa_repairtype j on j.repairtypeid = a.repairtypeid "
               "left join aa_repairmodal k on k.repairmodalid = a.repairmodalid "
               "left join aa_department e on e.departmentid = a.departmentid "
               "left join aa_staff s on s.staffid = a.salesmanid "
               "where w.billtype = %3 and g.warningdate is not null and g.warningstate = 0 and g.warningdate < ? "
               "and w.cancelid = 0 and a.cancelid = 0")
               .arg(QString::fromUtf8(k.state), key)
               .arg(k.kind)
               .arg(QString::fromLatin1(k.table)) +
           (oneLine ? QStringLiteral(" and g.goodsdetailid = ?") : QString()) + QStringLiteral(" and (") + scopedWhere +
           QLatin1Char(')');
}

// The orders (alias a) whose warnings the operator sees: his order lists' scope.
QString orderScope(db::Connection &db, const tables::Operator &who)
{
    Entry orders;
    orders.where = QStringLiteral("1 = 1");
    orders.scopes = orderScopes();
    return forOperator(orders, viewerOf(db, orders, who.id, who.administrator, who.codes)).where;
}

// The count's scope: the work order w belongs to an order of its kind in his scope.
QString countScope(db::Connection &db, const tables::Operator &who)
{
    const QString scope = orderScope(db, who);
    // An operator who sees every order: the count's joins already hold each line to a
    // live order of its kind, and a list of every order's key would be read for nothing.
    if (scope == QLatin1String("1 = 1"))
        return {};
    QStringList kinds;
    for (const OrderKind &k : kKinds)
        kinds << QStringLiteral("(w.billtype = %1 and w.referbillid in (select a.%2 from %3 a where %4))")
                     .arg(k.kind)
                     .arg(QLatin1String(k.key), QLatin1String(k.table), scope);
    return kinds.join(QStringLiteral(" or "));
}

RowPacket warningsReport(db::Connection &db, const gate::Gate &, const servicerules::ReportRequest &q)
{
    return dueWarnings(db, tables::Operator{q.operatorId, q.administrator, q.codes},
                       q.today.isValid() ? q.today : QDate::currentDate());
}

const servicerules::ReportRegistrar report(kWarnings, 0, warningsReport);

// The lines of the list, as it shows them to the operator.
const reminders::CountRegistrar warningServiceParts(
    "WarningServiceParts",
    "select count(*) from aa_goodsdetail g join aa_workdetail w on w.workdetailid = g.workdetailid "
    "left join is_install i on w.billtype = 0 and i.installid = w.referbillid "
    "left join rp_repair r on w.billtype = 1 and r.repairid = w.referbillid "
    "where g.warningdate is not null and g.warningstate = 0 and {date:g.warningdate} <= {ahead:warningserviceparts} "
    "and w.cancelid = 0 and ((w.billtype = 0 and i.cancelid = 0) or (w.billtype = 1 and r.cancelid = 0))",
    countScope, {kWarnings, 0});

} // namespace

RowPacket dueWarnings(db::Connection &db, const tables::Operator &who, const QDate &today, qint64 goodsDetailId)
{
    const QString scope = orderScope(db, who);
    const QDateTime bound(today.addDays(daysAhead(db) + 1), QTime(0, 0));
    const bool oneLine = goodsDetailId > 0;
    QStringList parts;
    QVariantList params;
    for (const OrderKind &k : kKinds) {
        parts << selectOf(k, scope, oneLine);
        params << bound;
        if (oneLine)
            params << goodsDetailId;
    }
    return db.query(parts.join(QStringLiteral(" union all ")) +
                        QStringLiteral(" order by warningdate, by_kind, by_billcode, goodsdetailid"),
                    params);
}

} // namespace vendrel::server::queries
