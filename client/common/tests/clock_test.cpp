// SPDX-License-Identifier: GPL-3.0-or-later
// The workstation's clock: a standing clock, the stamp text, and that the client's own
// code reads the machine's date and time through it alone (a default read past it would
// not follow a test's clock, nor any later change of where the clock comes from).
#include "client/common/clock.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

using namespace vendrel::client;

TEST(WorkstationClock, StandsWhereATestPutsItAndStampsItsMoment)
{
    const ClockStandsStill found(QDate(2000, 1, 1));
    {
        const ClockStandsStill clock(QDate(2024, 2, 29));
        EXPECT_EQ(workstationNow(), QDateTime(QDate(2024, 2, 29), QTime(12, 0)));
        EXPECT_EQ(workstationToday(), QDate(2024, 2, 29));
        workstationClock() = standingClock(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)));
        EXPECT_EQ(workstationToday(), QDate(2024, 12, 31));
        EXPECT_EQ(workstationStamp(), QStringLiteral("2024-12-31 23:59:59"));
    }
    EXPECT_EQ(workstationNow(), QDateTime(QDate(2000, 1, 1), QTime(12, 0))) << "the clock it found is put back";
}

TEST(WorkstationClock, TheClientReadsTheMachinesDateAndTimeOnlyThroughIt)
{
    // Qt's readers of the machine's clock: QDate's current date, QDateTime's current date
    // and time, QTime's current time (the pattern names them by their parts).
    static const QRegularExpression direct(
        QStringLiteral(R"(\bQ(Date|DateTime|Time)::current(Date|DateTime|Time)\s*\()"));
    const QString root = QStringLiteral(VENDREL_CLIENT_SOURCE_DIR);
    QStringList readers;
    int files = 0;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        if (relative.contains(QLatin1String("/tests/")) || relative == QLatin1String("common/clock.cpp"))
            continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i)
            if (direct.match(lines[i]).hasMatch())
                readers << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(lines[i].trimmed());
    }
    EXPECT_GT(files, 100) << "the client's sources were not found under " << root.toStdString();
    EXPECT_TRUE(readers.isEmpty()) << readers.join(QLatin1Char('\n')).toStdString();
}
