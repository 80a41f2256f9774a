// The prints of a list's condition (the goods labels, the customer records, the partner
// list, the work orders printed together): the list's entry, the condition checked as the
// list checks it, and the rows read as the print's bound asks.
#pragma once

#include "server/core/servicerules.h"
#include "server/queries/catalogue.h"

namespace vendrel::server::listprint {

// The catalogue's list of that number; a print of a list that is not there is no rule.
inline const queries::Entry &listEntry(int number)
{
    const queries::Entry *e = queries::Catalogue::instance().find(number);
    if (!e)
        throw servicerules::NoRule(QStringLiteral("no list query %1").arg(number));
    return *e;
}

// The viewer the print's condition reads the list as; throws FragmentRefused when the
// condition names a column the list hides from the operator (what names the print).
inline queries::Viewer checkedViewer(db::Connection &db, const gate::Gate &g, const queries::Entry &e,
                                     const servicerules::PrintRequest &q, const QString &what)
{
    const queries::Viewer viewer = queries::conditionViewer(db, e, q.operatorId, q.administrator, q.codes, q.text);
    queries::refuseHiddenColumns(g, e, viewer, q.text, what);
    return viewer;
}

// The entry's rows under the print's condition: with a bound, its first page of that
// many rows; every row without one.
inline RowPacket rowsOf(db::Connection &db, const gate::Gate &g, const queries::Entry &e,
                        const servicerules::PrintRequest &q)
{
    const int page = servicerules::printPageSize(q);
    return queries::run(db, g, e, page > 0, 0, 1, q.text, page).rows;
}

} // namespace vendrel::server::listprint
