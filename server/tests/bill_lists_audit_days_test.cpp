// SPDX-License-Identifier: GPL-3.0-or-later
// The bill lists filtered by a period of audit days (审核日期), paged by key on their bill
// date and key, on both backends: the first page with its counts, the next page and the
// last page read the bills audited on those days by the bills' audit date index, not
// every bill of the years in the order of the bill date.
#include "server/core/gatecache.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/plans.h"
#include "server/queries/catalogue.h"
#include "step_count.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::planLines;

namespace {

class BillListsOfAuditDays : public MethodTest {};

// A list of bills, the columns its inserted bills need beside billcode, billdate and
// empdate, and the values of those columns.
struct BillList {
    int number;
    const char *table;
    const char *columns;
    const char *values;
    const char *auditIndex;
};

const BillList kLists[] = {
    {70, "st_inout", "billtype, billstate", "0, 1", "st_inout_auditdate"},
    {72, "st_allot", "billstate", "1", "st_allot_auditdate"},
    {98, "st_bal", "billstate", "1", "st_bal_auditdate"},
    {101, "st_discombin", "billstate", "1", "st_discombin_auditdate"},
    {105, "st_disrecondition", "billstate", "1", "st_disrecondition_auditdate"},
    {110, "st_adjust", "billstate", "1", "st_adjust_auditdate"},
    {112, "st_wastemanage", "billstate", "1", "st_wastemanage_auditdate"},
    {134, "st_draw", "billtype, billstate", "0, 1", "st_draw_auditdate"},
    {59, "ss_sale", "billtype, typeflag, billstate", "0, 1, 1", "ss_sale_auditdate"},
    {75, "is_install", "billstate", "1", "is_install_anyauditdate"},
    {89, "rp_repair", "billstate", "1", "rp_repair_anyauditdate"},
    {46, "ac_cash", "billstate", "1", "ac_cash_auditdate"},
    {41, "pp_purchase", "billtype, billstate", "0, 1", "pp_purchase_anyauditdate"},
    {39, "pp_order", "billstate", "1", "pp_order_auditdate"},
    {50, "ss_order", "billstate", "1", "ss_order_auditdate"},
    {67, "ss_checkaccount", "billstate", "1", "ss_checkaccount_auditdate"},
    {61, "ex_express", "billstate", "1", "ex_express_auditdate"},
    {193, "ep_engineering", "billstate", "1", "ep_engineering_anyauditdate"},
    {214, "st_applyallot", "billstate", "1", "st_applyallot_auditdate"},
    {114, "st_shortstock", "billstate", "1", "st_shortstock_auditdate"},
    {183, "st_assetsin", "billstate", "1", "st_assetsin_auditdate"},
    {185, "st_assetsborrow", "billstate", "1", "st_assetsborrow_auditdate"},
    {156, "ac_rebate", "billstate", "1", "ac_rebate_auditdate"},
};

// count bills of list's table marked code, billed on billed and audited on audited.
void addBills(db::Connection &db, const BillList &list, const QString &code, int count, const QDateTime &billed,
              const QDateTime &audited)
{
    db.exec(QStringLiteral("insert into %1 (billcode, billdate, empdate, %2) "
                           "with recursive n(i) as (select 1 union all select i + 1 from n where i < %3) "
                           "select ?, ?, ?, %4 from n")
                .arg(QString::fromLatin1(list.table), QString::fromLatin1(list.columns))
                .arg(count)
                .arg(QString::fromLatin1(list.values)),
            {code, billed, audited});
}

// Each list of June 20's audit days, as a period or a typed day: 40 bills billed on June
// 2 and audited on June 20 make a first page of 30 and a next page of 10, the last page
// that one too. Years of bills billed and audited before (3,000 of each list for each
// form, 500 on June 20 of each of six years) add nothing to what SQLite runs for any of the three, and their rows
// and counts stay the same; PostgreSQL, told to avoid full scans, reads the pages and
// the count by the audit date's index.
TEST_P(BillListsOfAuditDays, ThePagesReadOnlyTheBillsOfTheirDays)
{
    // The period as the lists' date boxes send it, and the day typed in their search
    // 按审核日期查询.
    const QString periods[] = {
        QStringLiteral("(convert(varchar,a.empdate,23)>='2026-06-20' and convert(varchar,a.empdate,23)<='2026-06-20')"),
        QStringLiteral(" convert(varchar,a.empdate,23) like '%2026-06-20%'"),
    };
    auto g = gatecache::forConnection(acc());
    for (const BillList &list : kLists) {
        SCOPED_TRACE(list.table);
        addBills(acc(), list, QStringLiteral("NOW"), 40, QDateTime(QDate(2026, 6, 2), QTime(9, 0)),
                 QDateTime(QDate(2026, 6, 20), QTime(9, 0)));
        const queries::Entry e = queries::forOperator(*queries::Catalogue::instance().find(list.number), 1);
        int olderFrom = 2014;
        for (const QString &audited : periods) {
            SCOPED_TRACE(audited.toStdString());
            QString afterFirst;
            const auto read = [&](int i) {
                queries::PageRequest r;
                if (i == 1) {
                    r.step = queries::PageRequest::Step::After;
                    r.anchor = afterFirst;
                } else if (i == 2) {
                    r.step = queries::PageRequest::Step::Last;
                }
                const queries::Page page = queries::run(acc(), *g, e, 0, audited, 30, r);
                if (i == 0) {
                    afterFirst = page.lastKey;
                    EXPECT_EQ(page.rows.rows.size(), 30);
                    EXPECT_EQ(page.recordCount, 40);
                } else {
                    EXPECT_EQ(page.rows.rows.size(), 10);
                }
                return page.rows;
            };
            expectTheSameRowsInFewSteps(acc(), 3, read, [&] {
                for (int year = olderFrom; year < olderFrom + 6; ++year)
                    addBills(acc(), list, QStringLiteral("OLD"), 500, QDateTime(QDate(year, 6, 2), QTime(9, 0)),
                             QDateTime(QDate(year, 6, 20), QTime(9, 0)));
            });
            olderFrom += 6;
            if (acc().dialect().isPostgres()) {
                queries::PageRequest last;
                last.step = queries::PageRequest::Step::Last;
                const queries::KeyStatement page = queries::keyPageStatement(acc(), *g, e, audited, last, 30);
                const queries::Statement s = queries::build(e, *g, 0, audited);
                acc().exec(QStringLiteral("analyze ") + QString::fromLatin1(list.table));
                acc().exec("set enable_seqscan = off");
                for (const auto &[sql, params] : {std::pair(s.count, s.params), std::pair(page.sql, page.params)}) {
                    const QStringList plan = planLines(acc(), sql, params);
                    EXPECT_TRUE(plan.join('\n').contains(QString::fromLatin1(list.auditIndex)))
                        << plan.join('\n').toStdString() << "\n"
                        << sql.toStdString();
                }
                acc().exec("reset enable_seqscan");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, BillListsOfAuditDays,
                         ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
