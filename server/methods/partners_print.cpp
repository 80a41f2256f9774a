// SPDX-License-Identifier: GPL-3.0-or-later
// The partner list's print (print kind 3, report 803) of the receivables and payables
// query: one row for each open item (not written off, not settled) of each partner that
// the list's condition selects, and one row for a partner without such an item;
// partner first, then his items by date. The items are those the operator's scope of
// the item list (query 58) shows him. A bounded print reads no more rows than its bound,
// as the first page of that many. The condition passes the fragment gate with the
// aliases of the partner list (query 57); it may not name a column hidden from the
// operator, and its subqueries read other lists' tables only as far as those lists
// show him.
#include "service_common.h"

#include "list_print.h"
#include "server/core/openitems.h"

using namespace vendrel;
using namespace vendrel::server;

namespace {

RowPacket partnerItems(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    servicerules::requireDataSets(q, 1);
    // The items' scope of 58 for this operator, over the item i of partner a.
    queries::Entry scope;
    scope.scopes = {{queries::ScopeKind::OwnBusiness, "i.opid = {op}"},
                    {queries::ScopeKind::Departments,
                     "exists (select 1 from aa_staff bs join aa_staffdepartment s on "
                     "s.departmentid = bs.departmentid where bs.staffid = a.salesmanid "
                     "and s.staffid = {op})"}};
    const QString itemScope =
        queries::forOperator(scope, queries::viewerOf(db, scope, q.operatorId, q.administrator, q.codes)).where;
    queries::Entry e = listprint::listEntry(57);
    const queries::Viewer viewer = listprint::checkedViewer(db, g, e, q, QStringLiteral("the partners' items"));
    e.subqueryRows = queries::subqueryOptions(viewer).subqueryRows;
    e.select = QStringLiteral("a.tablecode, a.name, a.linkman, a.phone, a.mobile, a.fax, a.ar, a.ap, a.balance, ") +
               openitems::captionSql(QStringLiteral("i.chargetype")) +
               QStringLiteral(" as by_billtype, i.billcode, o.name as by_op, i.billdate, i.totalamount, i.referamount, "
                              "i.totalamount - i.referamount as by_shouldamount, i.warndate, i.remark");
    e.from = QStringLiteral("aa_company a left join ac_counteract i on i.companyid = a.companyid and i.billstate = 0 "
                            "and i.baddebt = 0 and i.totalamount > i.referamount") +
             (itemScope.isEmpty() ? QString() : QStringLiteral(" and (") + itemScope + QLatin1Char(')')) +
             QStringLiteral(" left join aa_staff o on o.staffid = i.opid");
    e.sortKey.clear();
    e.orderBy = QStringLiteral("a.companyid, i.billdate, i.counteractid");
    return listprint::rowsOf(db, g, e, q);
}

// 打印 and 打印清单 of the receivables and payables query.
const servicerules::PrintDataRegistrar partnerPrint(3, 803, {QStringLiteral("2300606")}, partnerItems);

} // namespace
