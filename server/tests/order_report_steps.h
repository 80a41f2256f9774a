// SPDX-License-Identifier: GPL-3.0-or-later
// The check shared by the purchase and sales order reports' tests that a period of audit
// days reads only the orders of its days.
#pragma once

#include "step_count.h"

// The summary (2) and the lines (3) of June 20's audit days, with and without the
// audited orders' condition, read the orders (table, whose order due was audited that
// day) of those days by the audit date's indexes, and those of one goods of June's bill
// or audit days the goods' lines of those orders, not every line of the goods of the
// years by the lines' goods index: 6,000 orders of partner's of one line
// of goods each, 1,000 billed and audited on a day of each year from 2020 to 2025, add
// nothing to what SQLite runs, and the rows stay the same; PostgreSQL, told to avoid
// full scans, walks those indexes and the bill date's.
template <class Report>
void expectAuditDaysReadOnlyTheirOrders(vendrel::db::Connection &db, const QString &table, const QString &partnerColumn,
                                        qint64 partner, qint64 goods, qint64 due, Report report)
{
    db.exec("update " + table + " set empdate = '2026-06-20 10:00:00' where orderid = ?", {due});
    const QString audited =
        " and (convert(varchar,a.empdate,23)>='2026-06-20' and convert(varchar,a.empdate,23)<='2026-06-20')";
    const QString billed = " and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'";
    const QString ofGoods = " and b.goodsid=" + QString::number(goods);
    const struct {
        int number;
        QString condition;
    } requests[] = {{2, audited},
                    {3, audited},
                    {2, audited + " and (a.billstate=1)"},
                    {3, " and (a.billstate=1)" + audited},
                    {3, audited + ofGoods},
                    {2, billed + ofGoods},
                    {3, billed + ofGoods}};
    expectTheSameRowsInFewSteps(
        db, int(std::size(requests)), [&](int i) { return report(requests[i].number, requests[i].condition); },
        [&] {
            for (int year = 2020; year <= 2025; ++year)
                db.exec(
                    "insert into " + table + " (billcode, billdate, empdate, billstate, " + partnerColumn +
                        ") with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
                        "select 'OLD', ?, ?, 1, ? from n",
                    {QDateTime(QDate(year, 6, 3), QTime(9, 0)), QDateTime(QDate(year, 6, 20), QTime(9, 0)), partner});
            db.exec("insert into " + table +
                        "detail (orderid, goodsid, qty, goodsamount, referqty, notqty) "
                        "select orderid, ?, 2, 200, 1, 1 from " +
                        table + " where billcode = 'OLD'",
                    {goods});
        });
    const QString days = " and a.empdate >= '2026-06-20' and a.empdate < '2026-06-21'";
    const QString orders = "select count(*) from " + table + " a where a.orderid > 0";
    expectThePlanUses(db, table, orders + days, table + "_auditdate");
    expectThePlanUses(db, table, orders + " and a.billstate = 1" + days, table + "_stateauditdate");
    expectThePlanUses(db, table + "detail",
                      "select count(*) from " + table + " a cross join " + table +
                          "detail b where b.orderid = a.orderid and a.billdate >= '2026-06-01' and a.billdate < "
                          "'2026-07-01' and b.goodsid = " +
                          QString::number(goods),
                      table + "_billdate");
}
