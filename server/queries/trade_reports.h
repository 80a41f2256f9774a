// SPDX-License-Identifier: GPL-3.0-or-later
// What the trade reports (RE_AllReport families 0 purchase and 1 sales) share: one
// statement over a bill's lines whose client condition passes the fragment gate
// against the report's aliases, inside the bills the report reads for the operator
// (the fixed condition and the data scope of an Entry, never the client's), with the
// columns an area-27 restriction withholds answered as null and refused in his
// condition.
#pragma once

#include "catalogue.h"

#include "server/core/servicerules.h"

namespace vendrel::server::queries {

struct TradeReport {
    // The bills read: where (the report's own fixed condition, never empty), scopes, masked.
    Entry bills;
    QList<gate::Relation> relations; // what the client's condition may name
    QString select, from;
    QString tail; // group by and order by
};

// The rows of the report for the request's operator and condition. Throws
// FragmentRefused when the condition is refused or names a withheld column.
RowPacket runTradeReport(db::Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q,
                         const TradeReport &r);

// What a bill report's condition may name: a the bill (header), b its goods line
// (lines), c the partner and f the goods.
QList<gate::Relation> billLineRelations(const QString &header, const QString &lines);

// Registers run(db, gate, request, report) as report report.number of family, for
// every report of reports.
template <typename Reports, typename Run> bool registerReports(int family, const Reports &reports, Run run)
{
    for (const auto &report : reports)
        servicerules::setReport(family, report.number,
                                [report, run](db::Connection &db, const gate::Gate &g,
                                              const servicerules::ReportRequest &q) { return run(db, g, q, report); });
    return true;
}

} // namespace vendrel::server::queries
