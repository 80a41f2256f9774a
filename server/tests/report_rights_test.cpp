// SPDX-License-Identifier: GPL-3.0-or-later
// Who runs a report on both backends: an operator runs a report when he holds the code
// of a window that sends it (the report window's browse code, the code of the window a
// drill-down is opened from, a stock view's), the navigation page's reports are open to
// everyone that area 27 does not restrict, and an administrator runs every report; any
// other operator is refused with no rows, the refusal in the request's element 6 and
// nothing in the error log. Every registered report has its rights declared.
#include "common/protocol.h"
#include "server/core/servicerules.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/serverfixture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kNoRight = QStringLiteral("您没有此项权限，请联系管理员！");

// A builder of one row, in place of a report's own, so that a refusal shows as the row
// withheld.
RowPacket oneRow(db::Connection &, const gate::Gate &, const servicerules::ReportRequest &)
{
    RowPacket p;
    p.fields = {FieldDesc{QStringLiteral("by_id"), FieldType::Integer}};
    p.rows = {{QVariant(7)}};
    return p;
}

class ReportRights : public MethodTest {
protected:
    struct Outcome {
        qint32 status = 0;
        int rows = 0;
        QString refusal; // the request's element 6
        int logLines = 0;
    };
    // RE_AllReport of the report as the report windows send it, with its builder giving
    // one row.
    Outcome run(int family, int number)
    {
        servicerules::ScopedReport stub(family, number, oneRow);
        fx->session().queryClt = RowPacket();
        const int before = logLines();
        const Answer a =
            call(RE_AllReport,
                 {texts({QString::number(family), QString::number(number), "2026-06-01", "2026-06-30", "", "", ""})},
                 kNoResult);
        return {a.status, int(fx->session().queryClt.rows.size()), a.args.value(0).toList().value(6).toString(),
                logLines() - before};
    }
};

TEST_P(ReportRights, AnOperatorRunsTheReportsOfTheWindowsHisRightsOpen)
{
    const qint64 nobody = operatorWith({});
    const qint64 salesTotal = operatorWith({"2501902"});  // 销售出库汇总表
    const qint64 salesDetail = operatorWith({"2502002"}); // 销售出库明细表
    const qint64 stockView = operatorWith({"2200302"});   // 总库存
    const qint64 orderLines = operatorWith({"2701302"});  // restricted from 到/过期销售订单明细
    const qint64 cash = operatorWith({"2505202"});        // 收支日报表
    const struct Case {
        const char *what;
        qint64 who;
        int family, number;
        bool served;
    } cases[] = {
        {"the summary without its right", nobody, 1, 11, false},
        {"the summary with its right", salesTotal, 1, 11, true},
        {"the summary by customer", salesTotal, 1, 12, true},
        {"its drill-down with the summary's right", salesTotal, 1, 15, true},
        {"the other side's drill-down", salesTotal, 1, 16, false},
        {"the detail window with its right", salesDetail, 1, 15, true},
        {"the summary with the detail's right", salesDetail, 1, 11, false},
        {"the cash day report", cash, 3, 0, true},
        {"its bills", cash, 3, 6, true},
        {"the cash journal", cash, 3, 11, false},
        {"the stock movements from the stock view", stockView, 2, 9, true},
        {"the stock summary from the stock view", stockView, 2, 0, false},
        {"the reminder counts", nobody, 100, 0, true},
        {"the service-plan warnings", nobody, 10, 0, true},
        {"the due sales orders of the reminder", nobody, 1, 3, true},
        {"the due sales orders, restricted", orderLines, 1, 3, false},
        {"the due purchase orders, restricted otherwise", orderLines, 0, 3, true},
        {"the gross profit by day", nobody, 4, 0, false},
        {"a report no window sends", salesTotal, 1, 99, false},
        {"the journal as administrator", 1, 3, 11, true},
        {"a report no window sends as administrator", 1, 1, 99, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(c.who, c.who == 1);
        const Outcome o = run(c.family, c.number);
        EXPECT_EQ(o.logLines, 0);
        if (c.served) {
            EXPECT_EQ(o.status, S_OK_);
            EXPECT_EQ(o.rows, 1);
            EXPECT_TRUE(o.refusal.isEmpty()) << o.refusal.toStdString();
        } else {
            EXPECT_EQ(o.status, E_FAIL_);
            EXPECT_EQ(o.rows, 0);
            EXPECT_EQ(o.refusal, kNoRight);
        }
    }
    actAs(1, true);
}

// A number no builder answers is refused before it is looked for: an operator's crafted
// request leaves no line in the error log; an administrator's is logged as before.
TEST_P(ReportRights, AnUnknownReportIsRefusedToAnOperatorWithoutALogLine)
{
    actAs(operatorWith({"2501902"}));
    int before = logLines();
    Answer a = call(RE_AllReport, {texts({"12", "4", "", "", "", "", ""})}, kNoResult);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.args.value(0).toList().value(6).toString(), kNoRight);
    EXPECT_EQ(logLines(), before);
    actAs(1, true);
    before = logLines();
    a = call(RE_AllReport, {texts({"12", "4", "", "", "", "", ""})}, kNoResult);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_TRUE(a.args.value(0).toList().value(6).toString().isEmpty());
    EXPECT_EQ(logLines(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, ReportRights, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

// Every report a builder answers names who may run it, so that a new report is not
// left to administrators by oversight.
TEST(ReportRightsTable, EveryRegisteredReportHasItsRights)
{
    auto reports = servicerules::registeredReports();
    std::sort(reports.begin(), reports.end());
    ASSERT_FALSE(reports.isEmpty());
    for (const auto &[family, number] : reports) {
        SCOPED_TRACE(QStringLiteral("family %1, number %2").arg(family).arg(number).toStdString());
        const QStringList codes = servicerules::reportRights(family, number);
        EXPECT_FALSE(codes.isEmpty());
        for (const QString &c : codes)
            EXPECT_TRUE(c == QLatin1String("*") ||
                        QRegularExpression(QStringLiteral("^!?[0-9]{7}$")).match(c).hasMatch())
                << c.toStdString();
    }
}

} // namespace
