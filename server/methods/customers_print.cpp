// SPDX-License-Identifier: GPL-3.0-or-later
// The customer records print (kind 7, report 802): the customers that the directory's
// condition selects within the operator's scope, the walk-in customer never among them,
// in key order, with the columns of the customer list; a bounded print reads no more
// of them than its bound. The condition passes the
// fragment gate with the aliases of the customer directory (query 1031).
#include "service_common.h"

#include "list_print.h"

using namespace vendrel;
using namespace vendrel::server;

namespace {

RowPacket customerRecords(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    servicerules::requireDataSets(q, 1);
    queries::Entry e = listprint::listEntry(1031);
    e.where = QStringLiteral("a.companyid > 1");
    e = queries::forOperator(e, listprint::checkedViewer(db, g, e, q, QStringLiteral("the customer records")));
    e.select = QStringLiteral(
        "a.tablecode, a.fullname, a.name, e.name as by_customertype, b.name as by_area, c.name as by_source, "
        "f.name as by_salesman, a.linkman, a.birthday, a.phone, a.mobile, a.fax, a.zip, a.adr, a.e_mail, a.qq, "
        "a.membercode, a.totalintegral, a.remark");
    return listprint::rowsOf(db, g, e, q);
}

// 打印当前客户资料 and 打印当前全部客户资料 of the customer directory.
const servicerules::PrintDataRegistrar customerPrint(7, 802, {QStringLiteral("0200206")}, customerRecords);

} // namespace
