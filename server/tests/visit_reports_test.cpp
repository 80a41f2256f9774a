// SPDX-License-Identifier: GPL-3.0-or-later
// The visit summary (RE_AllReport family 8) and the visit list (query 65) on both
// backends: visits counted per title, content and form with the delivery,
// installation and repair orders behind them, the summary's date and department
// fragments on the visit as d, a fragment naming anything else refused, and the
// results each visit of the list names; a period reads the visits of its days only.
#include "step_count.h"

#include "common/protocol.h"
#include "server/core/gatecache.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/plans.h"
#include "server/queries/catalogue.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::planLines;
using vendrel::server::testing::texts;

namespace {

const QString kJune = QStringLiteral(" and d.billdate>='2026-06-01' and d.billdate<='2026-06-30'");

class VisitReports : public MethodTest {
protected:
    void prepare() override
    {
        service = acc().insert("insert into aa_department (name) values ('售后部')", {}, "departmentid");
        phone = acc().insert("insert into aa_visittype (name) values ('电话')", {}, "visittypeid");
        home = acc().insert("insert into aa_visittype (name) values ('上门')", {}, "visittypeid");
        attitude = acc().insert("insert into aa_visittitle (name, useflag) values ('服务态度', 0)", {}, "visittitleid");
        speed = acc().insert("insert into aa_visittitle (name, useflag) values ('时效', 0)", {}, "visittitleid");
        pleased = content("满意", attitude);
        displeased = content("不满意", attitude);
        onTime = content("准时", speed);
        // V1, V2: two visits of repair order 100; V3: installation order 200; V4: delivery
        // order 300 without a form or results; V5 in May.
        v1 = visit("HF1", 2, 100, "2026-06-05", service, phone, {pleased, onTime});
        visit("HF2", 2, 100, "2026-06-10", 0, home, {displeased});
        visit("HF3", 1, 200, "2026-06-12", 0, phone, {pleased});
        visit("HF4", 0, 300, "2026-06-15", service, 0, {});
        visit("HF5", 1, 201, "2026-05-20", 0, phone, {pleased});
    }
    qint64 content(const char *name, qint64 title)
    {
        return acc().insert("insert into aa_visitcontent (name, visittitleid) values (?, ?)", {name, title},
                            "visitcontentid");
    }
    qint64 visit(const char *code, int kind, qint64 order, const char *day, qint64 department, qint64 form,
                 const QList<qint64> &results)
    {
        const qint64 id =
            acc().insert("insert into aa_visit (billcode, billtype, referbillid, billdate, departmentid, "
                         "visittypeid, linkman) values (?, ?, ?, ?, ?, ?, '王')",
                         {code, kind, order, QString::fromLatin1(day) + QStringLiteral(" 00:00:00"),
                          department > 0 ? QVariant(department) : QVariant(), form > 0 ? QVariant(form) : QVariant()},
                         "visitid");
        for (qint64 r : results)
            acc().exec("insert into aa_visitdetail (visitid, visitcontentid) values (?, ?)", {id, r});
        return id;
    }
    RowPacket report(int number, const QString &condition, qint32 *status = nullptr)
    {
        return reportRows({"8", QString::number(number), "", "", condition, "", ""}, status);
    }
    // The visits of query 65 for a condition, as 回访明细表 reads them.
    RowPacket visitList(const QString &condition)
    {
        fx->session().queryClt = RowPacket();
        const Answer a = call(AA_Query, {texts({"0", "0", "65", "1", condition}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
        return fx->session().queryClt;
    }
    // The counts of each group: by_id -> "name count1/count2/count3/count4".
    static QMap<qint64, QString> counts(const RowPacket &rows)
    {
        QMap<qint64, QString> out;
        for (int r = 0; r < rows.rows.size(); ++r)
            out.insert(rows.value(r, "by_id").toLongLong(), QStringLiteral("%1 %2/%3/%4/%5")
                                                                .arg(rows.value(r, "by_name").toString())
                                                                .arg(rows.value(r, "by_count1").toLongLong())
                                                                .arg(rows.value(r, "by_count2").toLongLong())
                                                                .arg(rows.value(r, "by_count3").toLongLong())
                                                                .arg(rows.value(r, "by_count4").toLongLong()));
        return out;
    }

    qint64 service = 0, phone = 0, home = 0, attitude = 0, speed = 0, pleased = 0, displeased = 0, onTime = 0, v1 = 0;
};

TEST_P(VisitReports, VisitsCountPerTitleContentAndFormWithTheOrdersBehindThem)
{
    // Two visits of one repair order count twice as visits and once as an order.
    EXPECT_EQ(counts(report(0, kJune)),
              (QMap<qint64, QString>{{attitude, "服务态度 3/0/1/1"}, {speed, "时效 1/0/0/1"}}));
    EXPECT_EQ(
        counts(report(1, kJune)),
        (QMap<qint64, QString>{{pleased, "满意 2/0/1/1"}, {displeased, "不满意 1/0/0/1"}, {onTime, "准时 1/0/0/1"}}));
    const RowPacket forms = report(2, kJune);
    EXPECT_EQ(counts(forms), (QMap<qint64, QString>{{0, " 1/1/0/0"}, {phone, "电话 2/0/1/1"}, {home, "上门 1/0/0/1"}}));
    EXPECT_EQ(forms.value(0, "by_id").toLongLong(), 0) << "the visits without a form come first";

    // No condition: every date; the department fragment narrows to its visits.
    EXPECT_EQ(counts(report(1, "")).value(pleased), QStringLiteral("满意 3/0/2/1"));
    EXPECT_EQ(counts(report(2, kJune + QStringLiteral(" and d.departmentid=%1").arg(service))),
              (QMap<qint64, QString>{{0, " 1/1/0/0"}, {phone, "电话 1/0/0/1"}}));
}

TEST_P(VisitReports, ConditionsNamingAnythingButTheVisitAreRefused)
{
    for (const char *bad :
         {" and a.billdate>='2026-06-01'", " and d.nosuchcolumn=1", " and 1=1; delete from aa_visit"}) {
        SCOPED_TRACE(bad);
        qint32 st = 0;
        const RowPacket rows = report(0, QString::fromLatin1(bad), &st);
        EXPECT_EQ(st, E_FAIL_);
        EXPECT_TRUE(rows.rows.isEmpty());
    }
    EXPECT_EQ(count("select count(*) from aa_visit"), 5);
}

TEST_P(VisitReports, TheVisitListNamesEachVisitsResults)
{
    fx->session().queryClt = RowPacket();
    const Answer a = call(
        AA_Query, {texts({"0", "0", "65", "1",
                          QStringLiteral(" 1=1 and exists(select 1 from aa_visitdetail x left join aa_visitcontent y "
                                         "on x.visitcontentid=y.visitcontentid where a.visitid=x.visitid and "
                                         "y.visittitleid=%1)")
                              .arg(attitude)}),
                   QVariant()});
    ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
    const RowPacket &rows = fx->session().queryClt;
    QMap<QString, QString> results;
    for (int r = 0; r < rows.rows.size(); ++r)
        results.insert(rows.value(r, "billcode").toString(), rows.value(r, "by_visitcontent").toString());
    EXPECT_EQ(results, (QMap<QString, QString>{{"HF1", "服务态度：满意，时效：准时"},
                                               {"HF2", "服务态度：不满意"},
                                               {"HF3", "服务态度：满意"},
                                               {"HF5", "服务态度：满意"}}));
}

// 回访汇总表 by each grouping and 回访明细表 read the visits of their days by the visit date's
// index: years of older visits, each with a result, add nothing to what SQLite runs for
// June, and the rows stay those of June; PostgreSQL, told to avoid full scans, walks the
// same index for the list.
TEST_P(VisitReports, APeriodReadsOnlyTheVisitsOfItsDays)
{
    const QString listJune = QStringLiteral(" 1=1 and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'");
    const auto read = [&](int request) { return request < 3 ? report(request, kJune) : visitList(listJune); };
    QList<RowPacket> before;
    QList<qint64> stepsBefore;
    for (int request = 0; request < 4; ++request) {
        const StepCount count(acc());
        before << read(request);
        stepsBefore << count.steps();
        EXPECT_FALSE(before.last().rows.isEmpty()) << request;
    }
    // 3,000 repair visits with one result each, 500 on a day of each year from 2020 to 2025.
    for (int year = 2020; year <= 2025; ++year)
        acc().exec("insert into aa_visit (billcode, billtype, referbillid, billdate, departmentid, visittypeid, "
                   "linkman) with recursive n(i) as (select 1 union all select i + 1 from n where i < 500) "
                   "select 'OLD', 2, 100 + i, ?, ?, ?, '王' from n",
                   {QDateTime(QDate(year, 6, 3), QTime(0, 0)), service, phone});
    acc().exec("insert into aa_visitdetail (visitid, visitcontentid) select visitid, ? from aa_visit "
               "where billcode = 'OLD'",
               {pleased});
    for (int request = 0; request < 4; ++request) {
        SCOPED_TRACE(request);
        const StepCount count(acc());
        const RowPacket after = read(request);
        const qint64 steps = count.steps();
        EXPECT_EQ(after.rows, before[request].rows);
        EXPECT_LE(steps, 2 * stepsBefore[request] + 2000)
            << "before the old visits " << stepsBefore[request] << " steps";
    }

    db::Connection &db = acc();
    if (!db.dialect().isPostgres())
        return;
    db.exec("set enable_seqscan = off");
    auto g = gatecache::forConnection(db);
    const queries::Statement s =
        queries::build(queries::forOperator(*queries::Catalogue::instance().find(65), 1), *g, 0, listJune);
    const QStringList plan = planLines(db, s.select, s.params);
    db.exec("reset enable_seqscan");
    EXPECT_TRUE(plan.join('\n').contains(QLatin1String("aa_visit_date"))) << plan.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, VisitReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
