// SPDX-License-Identifier: GPL-3.0-or-later
// The first day of a newly created account set, on both backends: no goods, no
// customers but the walk-in, no stores, no bills. Every report the report windows
// run answers its empty period without a fault, an error-log line or a figure that is
// no number (an average or a share of nothing, a division by a count of 0); so does
// the first page of every numbered list.
#include "common/protocol.h"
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

INSTANTIATE_TEST_SUITE_P(Backends, FirstDay, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
