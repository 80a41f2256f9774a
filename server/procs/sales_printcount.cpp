// SPDX-License-Identifier: GPL-3.0-or-later
// The one change the sale, sales-order and reconciliation lists write into a bill
// itself: a done print counts ("printqty=printqty+1" alone) on one bill that the
// operator's list shows, under the print right (sale bills 0400506, sales orders 0400106
// of the entry form and 0400206 of the list, reconciliation bills 0400706). Every other
// change of these bills goes through the bill methods.
#include "server/core/billregistry.h"
#include "server/core/session.h"
#include "server/core/tableregistry.h"
#include "server/queries/catalogue.h"

#include <QRegularExpression>

using namespace vendrel;
using namespace vendrel::server;
namespace tables = vendrel::server::tables;

namespace {

using bills::kOutOfScope;
const QString kOneBill = QStringLiteral("单据不存在，请刷新后重试！");

gate::Fragment readPrintCount(ProcCall &, const gate::Gate &, const tables::Rule &r, const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*printqty\\s*=\\s*printqty\\s*\\+\\s*1\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (!form.match(text).hasMatch())
        throw tables::WriteRefused(r.table + QStringLiteral(": only printqty = printqty + 1 may change"));
    gate::Fragment out;
    out.ok = true;
    out.sql = QStringLiteral("printqty = printqty + 1");
    out.names = {QStringLiteral("printqty")};
    return out;
}

// Whether the operator's list (the header query in his scope) shows the bill.
bool inScope(const tables::RowWrite &w, int headerQuery, qint64 billId)
{
    const queries::Entry *headers = queries::Catalogue::instance().find(headerQuery);
    if (!headers)
        return false;
    const queries::Entry scoped = queries::forOperator(
        *headers, queries::viewerOf(w.p.db, *headers, w.who.id, w.who.administrator, w.who.codes));
    return !queries::run(w.p.db, *bills::gateOf(w.p.db), scoped, false, 0, 1,
                         QStringLiteral("a.%1 = %2").arg(w.key).arg(billId), 0)
                .rows.rows.isEmpty();
}

// One bill at a time, and one the operator sees in the list of that header query.
template <int HeaderQuery> QString beforePrintCount(const tables::RowWrite &w)
{
    if (w.op != tables::Op::Change)
        return QString();
    if (w.keys.size() != 1)
        return kOneBill;
    return inScope(w, HeaderQuery, w.keys.first().toLongLong()) ? QString() : kOutOfScope;
}

const tables::Registrar printCounts({
    {.table = "ss_sale",
     .setReader = readPrintCount,
     .checkBefore = beforePrintCount<59>,
     .stateColumns = {"printqty"},
     .stateChange = {"0400506"}},
    {.table = "ss_order",
     .setReader = readPrintCount,
     .checkBefore = beforePrintCount<50>,
     .stateColumns = {"printqty"},
     .stateChange = {"0400106", "0400206"}},
    {.table = "ss_checkaccount",
     .setReader = readPrintCount,
     .checkBefore = beforePrintCount<67>,
     .stateColumns = {"printqty"},
     .stateChange = {"0400706"}},
});

} // namespace
