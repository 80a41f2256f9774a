#include "common/datetext.h"

#include <gtest/gtest.h>

using namespace vendrel;

// The texts are Qt's own for the same format, at the edges of the hand-written years
// and of the day, and for dates Qt writes itself.
TEST(DateText, WritesWhatQtWritesForTheSameFormat)
{
    const QDateTime cases[] = {
        QDateTime(QDate(2026, 12, 20), QTime(9, 5, 7)),
        QDateTime(QDate(2024, 2, 29), QTime(0, 0)),
        QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)), // milliseconds are not written
        QDateTime(QDate(1, 1, 1), QTime(12, 0)),
        QDateTime(QDate(999, 7, 4), QTime(1, 2, 3)),
        QDateTime(QDate(1000, 1, 1), QTime(0, 0, 1)),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)),
        QDateTime(QDate(10000, 1, 1), QTime(0, 0)), // beyond the hand-written years
        QDateTime(QDate(-44, 3, 15), QTime(10, 0)),
        QDateTime(QDate(2025, 6, 1), QTime(8, 30), Qt::UTC),
        QDateTime(),
        QDateTime(QDate(2025, 2, 30), QTime(8, 0)), // no such day
    };
    for (const QDateTime &t : cases) {
        EXPECT_EQ(dateTimeText(t), t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) << qPrintable(t.toString());
        EXPECT_EQ(dateText(t.date()), t.date().toString(QStringLiteral("yyyy-MM-dd"))) << qPrintable(t.toString());
    }
    EXPECT_EQ(dateTimeText(QDateTime(QDate(2026, 12, 20), QTime(9, 5, 7))), QStringLiteral("2026-12-20 09:05:07"));
    EXPECT_TRUE(dateText(QDate()).isEmpty());
}

// A date column's day, as SQLite (text) and PostgreSQL (dates, dates and times) answer it.
TEST(DateText, TheDayOfAColumnAsEitherBackendAnswersIt)
{
    const QDate day(2026, 3, 1);
    const struct {
        QVariant value;
        QDate day;
    } cases[] = {
        {QVariant(day), day},
        {QVariant(QDateTime(day, QTime(23, 59, 59))), day},
        {QVariant(QStringLiteral("2026-03-01 23:59:59")), day},
        {QVariant(QStringLiteral("2026-03-01")), day},
        {QVariant(), QDate()},
        {QVariant(QStringLiteral("")), QDate()},
        {QVariant(QStringLiteral("01/03/2026")), QDate()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dayOf(c.value), c.day) << qPrintable(c.value.toString());
}

// A date-time column's time, as SQLite (texts of several lengths) and PostgreSQL answer it.
TEST(DateText, TheTimeOfAColumnAsEitherBackendAnswersIt)
{
    const QDate day(2026, 3, 1);
    const QDateTime evening(day, QTime(18, 30)), midnight(day, QTime(0, 0));
    const struct {
        QVariant value;
        QDateTime time;
    } cases[] = {
        {QVariant(evening), evening},
        {QVariant(day), midnight},
        {QVariant(QStringLiteral("2026-03-01 18:30:00")), evening},
        {QVariant(QStringLiteral("2026-03-01 18:30")), evening},
        {QVariant(QStringLiteral("2026-03-01T18:30:00")), evening},
        {QVariant(QStringLiteral("2026-03-01")), midnight},
        {QVariant(), QDateTime()},
        {QVariant(QStringLiteral("")), QDateTime()},
        {QVariant(QStringLiteral("01/03/2026")), QDateTime()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(timeOf(c.value), c.time) << qPrintable(c.value.toString());
}
