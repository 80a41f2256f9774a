// SPDX-License-Identifier: GPL-3.0-or-later
// The print data of sale bills (print kind 1): report 201 a sale-out bill, 202 a
// return. Data set 0 the bill's header as query 59 names it with its amount due
// (by_dueamount: the amount less the retail rows' subsidies, to the cent as the audit
// posts it on the customer's open item), data set 1 its rows
// (query 60); both within the operator's scope of the sale bills, so that a bill he
// may not see prints nothing, and without the columns those lists withhold from him.
#include "service_common.h"

#include "common/decimal.h"
#include "platform/db/transaction.h"
#include "server/core/openitems.h"

using namespace vendrel;
using namespace vendrel::server;

namespace {

RowPacket saleBill(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    servicerules::requireDataSets(q, 2);
    // The header and its amount due are read at one moment: a save of the bill by another
    // clerk between the two would print the amount of one save over the amount due of the
    // other.
    const db::OneMoment oneMoment(db);
    RowPacket head = servicerules::listedRows(db, g, q, 59, QStringLiteral("a.saleid = %1").arg(q.billId));
    if (q.dataSet == 0) {
        head.fields.append({QStringLiteral("by_dueamount"), FieldType::Decimal, 0});
        for (QVector<QVariant> &row : head.rows)
            row.append(
                Decimal::fromVariant(
                    db.scalar(QStringLiteral("select s.factamount - case when s.typeflag = 0 then coalesce((select "
                                             "sum(d.subsidy) from ss_saledetail d where d.saleid = s.saleid), 0) "
                                             "else 0 end from ss_sale s where s.saleid = ?"),
                              {q.billId}))
                    .rounded(openitems::kMoneyPlaces)
                    .toVariant());
        return head;
    }
    // No bill he may see: the rows' columns without a row.
    // The columns the rows list withholds from him (the cost under 2702602) print empty too.
    return servicerules::billLines(db, g, q, 60, QStringLiteral("saleid"), !head.rows.isEmpty());
}

// 打印单据 of the retail (0400306) and wholesale (0400406) entry forms, 打印 of the list (0400506).
const QStringList kSalePrint = {QStringLiteral("0400306"), QStringLiteral("0400406"), QStringLiteral("0400506")};
const servicerules::PrintDataRegistrar outPrint(1, 201, kSalePrint, saleBill);
const servicerules::PrintDataRegistrar backPrint(1, 202, kSalePrint, saleBill);

} // namespace
