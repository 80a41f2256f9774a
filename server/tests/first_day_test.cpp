// SPDX-License-Identifier: GPL-3.0-or-later
// The first day of a newly created account set, on both backends: no goods, no
// customers but the walk-in, no stores, no bills. Every report the report windows
// run answers its empty period without a fault, an error-log line or a figure that is
// no number (an average or a share of nothing, a division by a count of 0); so does
// the first page of every numbered list.
#include "common/protocol.h"
#include "schema_step.h"
#include "server/core/servicerules.h"
#include "server/core/testing/methodtest.h"
#include "server/queries/catalogue.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class FirstDay : public MethodTest {
protected:
    void prepare() override { fx->clock().set(QDateTime(QDate(2026, 3, 9), QTime(9, 30))); }

    // Why a cell of a report's rows is no figure a window can show, or empty.
    static QString noFigure(const RowPacket &rows)
    {
        static const QRegularExpression notANumber(QStringLiteral("^\\s*[-+]?(nan|inf|infinity)\\s*$"),
                                                   QRegularExpression::CaseInsensitiveOption);
        for (int r = 0; r < rows.rows.size(); ++r)
            for (int f = 0; f < rows.fields.size(); ++f) {
                const QVariant v = rows.rows[r].value(f);
                const QString where = QStringLiteral("row %1 column %2").arg(r).arg(rows.fields[f].name);
                if (v.typeId() == QMetaType::Double && !std::isfinite(v.toDouble()))
                    return where + QStringLiteral(": ") + QString::number(v.toDouble());
                if (v.typeId() == QMetaType::QString && notANumber.match(v.toString()).hasMatch())
                    return where + QStringLiteral(": ") + v.toString();
            }
        return {};
    }
};

TEST_P(FirstDay, EveryReportAnswersItsEmptyPeriodWithFiguresOrNothing)
{
    QList<QPair<int, int>> reports = servicerules::registeredReports();
    std::sort(reports.begin(), reports.end());
    ASSERT_FALSE(reports.isEmpty());
    // The periods the report windows send: days, months, a year; or none.
    const QList<QPair<QString, QString>> periods = {{"2026-03-01", "2026-03-09"},
                                                    {"2026-01-01", "2026-12-31"},
                                                    {"20263", "20264"},
                                                    {"20261", "20271"},
                                                    {"2026", "2026"},
                                                    {"", ""}};
    for (const auto &[family, number] : reports) {
        const QString f = QString::number(family), n = QString::number(number);
        QList<QStringList> requests;
        if (family == 1 && number == 23) // the sales of one product: year, goods, kind, department
            requests << QStringList{f, n, "2026", "0", "0", "0", ""};
        else if (family == 3 && number == 9) // a statement: the walk-in customer, either side
            for (const char *side : {"0", "1"})
                requests << QStringList{f, n, "2026-03-01", "2026-03-09", "1", side, ""};
        else if (family == 9 && number == 0) // the short-stock list: the forms its check boxes build
            for (const char *m : {"0", "a.by_minstock"})
                for (const char *o : {"0", "a.by_orderstock"})
                    requests << QStringList{f,
                                            n,
                                            "",
                                            "",
                                            QStringLiteral("(a.by_usedstock+%1)-(a.goodstock+%2)").arg(m, o),
                                            QStringLiteral("(a.goodstock+%1<a.by_usedstock+%2)").arg(o, m),
                                            ""};
        else
            for (const auto &[from, to] : periods)
                for (const QString &condition : {QString(), QStringLiteral(" and 1=1")})
                    requests << QStringList{f, n, from, to, condition, condition, ""};
        int answered = 0;
        for (const QStringList &request : requests) {
            SCOPED_TRACE(request.join('|').toStdString());
            const int before = logLines();
            qint32 status = S_OK_;
            const RowPacket rows = reportRows(request, &status);
            if (status != S_OK_) {
                // A period or condition of another shape than the report's: refused, one line.
                EXPECT_LE(logLines(), before + 1);
                continue;
            }
            ++answered;
            EXPECT_EQ(logLines(), before) << fx->errorLogLines().join('\n').toStdString();
            EXPECT_EQ(noFigure(rows), QString());
        }
        EXPECT_GT(answered, 0) << "report " << family << "-" << number;
    }
}

TEST_P(FirstDay, EveryListAnswersItsFirstPageWithFiguresOrNothing)
{
    const QList<int> numbers = queries::Catalogue::instance().numbers();
    ASSERT_FALSE(numbers.isEmpty());
    int withRows = 0; // the lists of what creation makes: the rules, the walk-in customer, the administrator
    for (int n : numbers)
        for (const char *paged : {"0", "1"}) {
            SCOPED_TRACE(QStringLiteral("query %1 paged %2").arg(n).arg(QLatin1String(paged)).toStdString());
            const int before = logLines();
            fx->session().queryClt = RowPacket();
            const qint32 status = call(AA_Query, {texts({paged, "0", QString::number(n), "1", ""}), QVariant()}).status;
            if (status != S_OK_) {
                // A list that needs its condition (one record's lines, a chosen goods): refused, one line.
                EXPECT_LE(logLines(), before + 1);
                continue;
            }
            EXPECT_EQ(logLines(), before) << fx->errorLogLines().join('\n').toStdString();
            EXPECT_EQ(noFigure(fx->session().queryClt), QString());
            withRows += fx->session().queryClt.rows.isEmpty() ? 0 : 1;
        }
    EXPECT_GT(withRows, 0);
}

// A new commission line of an order takes role 1 业务员 (sales and engineering orders) or
// 2 技术员 (the other orders): a new set holds both as system rows, and the server
// takes such a line and works out its commissions with those same roles.
TEST_P(FirstDay, TheRolesOfNewCommissionLinesAreThere)
{
    const RowPacket roles = acc().query("select roletypeid, name, sysflag from aa_roletype order by roletypeid");
    ASSERT_EQ(roles.rows.size(), 2);
    EXPECT_EQ(roles.rows[0], (QVariantList{1, QStringLiteral("业务员"), 1}));
    EXPECT_EQ(roles.rows[1], (QVariantList{2, QStringLiteral("技术员"), 1}));

    // A reward line of a staff member with the role a new line takes.
    const qint64 staff = acc().insert("insert into aa_staff (tablecode, name) values ('T1', '员工甲')", {}, "staffid");
    const Answer saved =
        call(DP_EditBill2, {texts({"20", "0", "1"}), texts({"0", "1"}),
                            texts({"staffid,roletypeid,amount,billtype", QStringLiteral("%1,2,-50,0").arg(staff),
                                   "dispatchdetailid=0", "", "dispatchdetailid"}),
                            texts({"0", "0"}), texts({}), texts({"0", "0"}), texts({}), QVariant()});
    ASSERT_EQ(saved.status, S_OK_) << saved.result.join('|').toStdString();
    EXPECT_EQ(count("select roletypeid from aa_dispatchdetail"), 2);

    // A role added later gets a key of its own.
    const qint64 added =
        acc().insert("insert into aa_roletype (name, namecode) values ('安装工', 'AZG')", {}, "roletypeid");
    EXPECT_EQ(added, 3);
}

// A set whose roles were made before: what it holds stays, and a key or a name it holds
// already is not given again.
TEST_P(FirstDay, TheRolesStepKeepsTheRolesASetHolds)
{
    using Rows = QVector<QVector<QVariant>>;
    const struct {
        const char *held; // rows "key name", before the step
        Rows after;
    } cases[] = {
        {"", {{1, "业务员"}, {2, "技术员"}}},
        {"7 安装工", {{1, "业务员"}, {2, "技术员"}, {7, "安装工"}}},
        {"1 技术员", {{1, "技术员"}}},
        {"1 安装工;5 业务员", {{1, "安装工"}, {2, "技术员"}, {5, "业务员"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.held);
        acc().exec("delete from aa_roletype");
        for (const QString &row : QString::fromUtf8(c.held).split(';', Qt::SkipEmptyParts)) {
            const QStringList kn = row.split(' ');
            acc().exec("insert into aa_roletype (roletypeid, name, namecode, sysflag) values (?, ?, '', 0)",
                       {kn[0].toInt(), kn[1]});
        }
        for (int run = 0; run < 2; ++run) // run again, it finds its work done
            applyAccountSetStep(acc(), "1503-lookups-commission-roles");
        Rows after = acc().query("select roletypeid, name from aa_roletype order by roletypeid").rows;
        for (auto &r : after)
            r[0] = r[0].toInt();
        Rows expected = c.after;
        for (auto &r : expected)
            r[1] = QString::fromUtf8(r[1].toByteArray());
        EXPECT_EQ(after, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, FirstDay, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
