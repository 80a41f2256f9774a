// SPDX-License-Identifier: GPL-3.0-or-later
// Dates a hostile or careless client writes through the generic row methods into date
// columns, on both backends: a date in one of the gate's forms (yyyy-mm-dd, yyyy/mm/dd,
// yyyymmdd, one-digit months and days, a time to the minute or with fractions) is stored
// in the one form "yyyy-MM-dd HH:mm:ss"; a day or time that does not exist, a word, a
// time zone, or a date of many characters is refused in a value list, a SET list and a
// condition alike, with nothing written and at most one error-log line for each. A
// computed text is stored, or compared with a date, only when the server knows it to be
// a date: the backends would otherwise each read it their own way.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;

namespace {

const QString kFailed = QStringLiteral("保存失败！");
// A write's value that is no date: the clerk's to mend, answered so and not logged.
const QString kNotADate = QStringLiteral("输入的日期不正确，请重新输入！");
const QString kBirthday = QStringLiteral("2000-01-02 00:00:00");

QString quoted(QString s)
{
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

class HostileDates : public MethodTest {
protected:
    void prepare() override
    {
        staff = QString::number(acc().insert("insert into aa_staff (tablecode, name, birthday, entrydate) values "
                                             "('S1', '张三', ?, '2025-03-04 05:06:07')",
                                             {kBirthday}, "staffid"));
        row = "staffid=" + staff;
    }
    // A date column's value as the table holds it: SQLite's stored text, PostgreSQL's
    // timestamp as its own text (which shows what no QDateTime holds, such as infinity).
    QString stored(const QString &column, const QString &where)
    {
        const QString value = acc().dialect().isPostgres() ? "cast(" + column + " as text)" : column;
        return acc().scalar("select " + value + " from aa_staff where " + where).toString();
    }
    // What the staff rows hold: a refused write leaves them as they were.
    QString rows()
    {
        QStringList out;
        for (const auto &r : acc()
                                 .query("select staffid, tablecode, birthday, entrydate, remark from aa_staff "
                                        "order by staffid")
                                 .rows) {
            QStringList cells;
            for (const QVariant &v : r)
                cells << v.toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out.join(QLatin1Char('\n'));
    }
    QString staff, row;
};

// Each typed date on three roads: a new row's value list, a SET list and a condition
// comparing the column with it.
TEST_P(HostileDates, ATypedDateIsStoredInOneFormOrRefusedOnEveryRoad)
{
    const struct {
        const char *what;
        QString text;
        const char *stored; // null: refused
    } cases[] = {
        {"a day February does not have", "2026-02-30", nullptr},
        {"a month and day beyond the calendar", "2026-13-45", nullptr},
        {"the zero date", "0000-00-00", nullptr},
        {"a word", "yesterday", nullptr},
        {"PostgreSQL's endless date", "infinity", nullptr},
        {"an hour and minute beyond the clock", "2026-01-05 25:61", nullptr},
        {"the end of the day as 24:00", "2026-01-05 24:00:00", nullptr},
        {"a time zone", "2026-01-05T10:00:00+08:00", nullptr},
        {"UTC's mark", "2026-01-05 10:00:00Z", nullptr},
        {"an hour without its minutes' two digits", "2026-01-05 1:2", nullptr},
        {"full-width digits", QStringLiteral("２０２６-01-05"), nullptr},
        {"a date of many characters", "2026-01-05 10:00:00." + QString(5000, QLatin1Char('1')), nullptr},
        {"a date followed by text", "2026-01-05 x", nullptr},
        {"one-digit month and day", "2026-1-5", "2026-01-05 00:00:00"},
        {"slashes", "2026/01/05", "2026-01-05 00:00:00"},
        {"digits only", "20260105", "2026-01-05 00:00:00"},
        {"blanks around it", " 2026-01-05 ", "2026-01-05 00:00:00"},
        {"a time to the minute", "2026-01-05 10:00", "2026-01-05 10:00:00"},
        {"the T of ISO dates", "2026-01-05T10:00:00", "2026-01-05 10:00:00"},
        {"fractions of a second", "2026-01-05 10:00:00.123", "2026-01-05 10:00:00"},
        {"the first year", "0001-01-01", "0001-01-01 00:00:00"},
        {"the last second of year 9999", "9999-12-31 23:59:59", "9999-12-31 23:59:59"},
        {"a leap day", "2028-02-29", "2028-02-29 00:00:00"},
        // SQL Server's empty date, which stored rows hold; the client's boxes send null.
        {"the empty text", "", "1900-01-01 00:00:00"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString code = QStringLiteral("D%1").arg(++n);
        const QString before = rows();
        const int lines = logLines();
        const Answer added = simple(AA_Insert1, {"aa_staff", "tablecode,name,birthday",
                                                 quoted(code) + ",'李四'," + quoted(c.text), "", "", "staffid"});
        const Answer changed = simple(AA_Update1, {"aa_staff", "birthday=" + quoted(c.text), row, "", row, "0"});
        const QString where = row + " and entrydate<>" + quoted(c.text);
        const Answer compared = simple(AA_Update1, {"aa_staff", "remark=" + quoted(code), where, "", where, "0"});
        for (const Answer *a : {&added, &changed, &compared}) {
            EXPECT_EQ(a->status, c.stored ? S_OK_ : E_FAIL_);
            EXPECT_EQ(a->result.value(0), c.stored ? QString() : a == &compared ? kFailed : kNotADate);
        }
        if (!c.stored) {
            EXPECT_EQ(rows(), before);
            EXPECT_LE(logLines(), lines + 1) << "a line for the refused condition alone";
            continue;
        }
        EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(stored("birthday", "tablecode=" + quoted(code)), QString::fromLatin1(c.stored));
        EXPECT_EQ(stored("birthday", row), QString::fromLatin1(c.stored));
        EXPECT_EQ(count("select count(*) from aa_staff where remark = ?", {code}), 1);
    }
}

// A computed text reaches a date column, is compared with a date or counted from by
// datediff only when the server knows it for a date: a date's own text (convert of a
// date, style 23, 20 or 120, whole or cut to its day or its minute), or a text it sees
// whole, read as a typed one. Any other is refused on both backends, in a SET list and
// in a condition alike: SQLite
// stored 2026-02-30 or 24:00:00 as they came, stored no date for 2026-1-5 or yesterday
// and found no row by them, where PostgreSQL took yesterday by its own clock, infinity
// or Jan 5 2026, and failed the call on 2026-02-30.
TEST_P(HostileDates, AComputedTextIsADateOnlyWhereTheServerKnowsIt)
{
    const struct {
        const char *text;
        const char *stored; // null: refused
        // Refused as a text the server reads whole and finds no date: the write is the
        // clerk's to mend (the conditions stay refused as faults).
        bool noDate = false;
    } cases[] = {
        {"ltrim('2026-02-30')", nullptr},
        {"ltrim('2026-01-05 24:00:00')", nullptr},
        {"ltrim('yesterday')", nullptr},
        {"rtrim('infinity')", nullptr},
        {"ltrim('epoch')", nullptr},
        {"ltrim('Jan 5 2026')", nullptr},
        {"ltrim('10000-01-01')", nullptr},
        {"ltrim('2026-1-5')", nullptr},
        {"'2026-01-'+'05'", nullptr},
        {"remark", nullptr},
        {"convert(varchar(10),'2026-02-30')", nullptr, true},
        {"convert(varchar(7),entrydate,120)", nullptr},
        {"convert(varchar(13),entrydate,120)", nullptr},
        {"convert(varchar(10),'2026-1-5')", "2026-01-05 00:00:00"},
        {"convert(varchar(10),entrydate,23)", "2025-03-04 00:00:00"},
        {"convert(varchar(19),entrydate,120)", "2025-03-04 05:06:07"},
        {"(convert(varchar,entrydate,20))", "2025-03-04 05:06:07"},
        {"convert(varchar(10),entrydate,120)", "2025-03-04 00:00:00"},
        {"convert(varchar(16),entrydate,120)", "2025-03-04 05:06:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        acc().exec("update aa_staff set birthday = ?, remark = '2026-01-05', place = null", {kBirthday});
        const QString before = rows();
        const int lines = logLines();
        const QString text = QString::fromUtf8(c.text);
        const QString where = row + " and birthday<>" + text;
        const Answer compared = simple(AA_Update1, {"aa_staff", "remark='比过'", where, "", where, "0"});
        const QString days = row + " and datediff(d," + text + ",birthday)<>0";
        const Answer counted = simple(AA_Update1, {"aa_staff", "place='算过'", days, "", days, "0"});
        const Answer changed = simple(AA_Update1, {"aa_staff", "birthday=" + text, row, "", row, "0"});
        for (const Answer *a : {&compared, &counted, &changed}) {
            EXPECT_EQ(a->status, c.stored ? S_OK_ : E_FAIL_);
            EXPECT_EQ(a->result.value(0), c.stored ? QString() : a == &changed && c.noDate ? kNotADate : kFailed);
        }
        if (!c.stored) {
            EXPECT_EQ(rows(), before);
            EXPECT_LE(logLines(), lines + 3) << "one line for each refused write";
            continue;
        }
        EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(stored("birthday", row), QString::fromLatin1(c.stored));
        EXPECT_EQ(count("select count(*) from aa_staff where remark = '比过' and place = '算过'"), 1);
    }
}

// The count of a dateadd is a whole number, cut toward zero as SQL Server cuts it:
// SQLite added the fraction (2.5 days as 60 hours) and PostgreSQL rounded it (3 days).
// A date plus a number of days is SQL Server's as well: the fraction of a day counts.
TEST_P(HostileDates, DateArithmeticCountsDaysAsSqlServerDoesOnBothBackends)
{
    const struct {
        const char *set;
        const char *stored;
    } cases[] = {
        {"birthday=dateadd(day,2.5,entrydate)", "2025-03-06 05:06:07"},
        {"birthday=dateadd(day,-1.5,entrydate)", "2025-03-03 05:06:07"},
        {"birthday=dateadd(hour,1.9,entrydate)", "2025-03-04 06:06:07"},
        {"birthday=dateadd(month,1.5,entrydate)", "2025-04-04 05:06:07"},
        {"birthday=dateadd(year,-0.5,entrydate)", "2025-03-04 05:06:07"},
        {"birthday=dateadd(day,2,entrydate)", "2025-03-06 05:06:07"},
        // A date plus or minus a number keeps its fraction of a day, to the second
        // (PostgreSQL rounded it to whole days).
        {"birthday=entrydate+2.5", "2025-03-06 17:06:07"},
        {"birthday=2.5+entrydate", "2025-03-06 17:06:07"},
        {"birthday=entrydate-0.5", "2025-03-03 17:06:07"},
        {"birthday=entrydate+0.25", "2025-03-04 11:06:07"},
        {"birthday=entrydate+1.0/3", "2025-03-04 13:06:07"},
        {"birthday=entrydate+1", "2025-03-05 05:06:07"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        acc().exec("update aa_staff set birthday = ?", {kBirthday});
        const Answer a = simple(AA_Update1, {"aa_staff", QString::fromLatin1(c.set), row, "", row, "0"});
        ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(stored("birthday", row), QString::fromLatin1(c.stored));
    }
}

// Date arithmetic that leaves the calendar (years 1 to 9999) writes nothing: SQLite made
// the column null, or a text of a negative year, and answered success; PostgreSQL stored
// a year past 9999 or failed with its own words. The last day and the first of the
// calendar are still reached. The same arithmetic in a condition, of a write or of a
// list, refuses the call alike, with one error-log line that says why.
TEST_P(HostileDates, DateArithmeticThatLeavesTheCalendarWritesNothing)
{
    const QDate from(2025, 3, 4); // entrydate's day
    const qint64 toLast = from.daysTo(QDate(9999, 12, 31)), toFirst = from.daysTo(QDate(1, 1, 1));
    const QString last = QString::number(toLast), first = QString::number(toFirst);
    const QString past = QString::number(toLast + 1), before = QString::number(toFirst - 1);
    const struct {
        QString set;
        const char *stored; // null: refused
    } cases[] = {
        {"birthday=dateadd(day," + last + ",entrydate)", "9999-12-31 05:06:07"},
        {"birthday=dateadd(day," + past + ",entrydate)", nullptr},
        {"birthday=entrydate+" + last, "9999-12-31 05:06:07"},
        {"birthday=entrydate+" + past, nullptr},
        {"birthday=" + past + "+entrydate", nullptr},
        {"birthday=entrydate+" + last + ".8", nullptr},
        {"birthday=dateadd(day," + first + ",entrydate)", "0001-01-01 05:06:07"},
        {"birthday=dateadd(day," + before + ",entrydate)", nullptr},
        {"birthday=entrydate-" + QString::number(-toFirst), "0001-01-01 05:06:07"},
        {"birthday=entrydate-" + QString::number(1 - toFirst), nullptr},
        {"birthday=entrydate-800000", nullptr},
        {"birthday=dateadd(year,7974,entrydate)", "9999-03-04 05:06:07"},
        {"birthday=dateadd(year,7975,entrydate)", nullptr},
        {"birthday=dateadd(year,-2024,entrydate)", "0001-03-04 05:06:07"},
        {"birthday=dateadd(year,-2025,entrydate)", nullptr},
        {"birthday=dateadd(year,-100000,entrydate)", nullptr},
        {"birthday=dateadd(month,95700,entrydate)", nullptr},
        {"birthday=dateadd(month,-24303,entrydate)", nullptr},
        {"birthday=dateadd(hour,100000000,entrydate)", nullptr},
        {"birthday=dateadd(minute,-1100000000,entrydate)", nullptr},
        {"birthday=dateadd(day,1,dateadd(day," + last + ",entrydate))", nullptr},
        // Null stays null: no date to leave the calendar with.
        {"birthday=dateadd(day,1,null)", ""},
        {"birthday=dateadd(day,null,entrydate)", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        acc().exec("update aa_staff set birthday = ?, remark = null", {kBirthday});
        const QString rowsBefore = rows();
        const int lines = logLines();
        const Answer changed = simple(AA_Update1, {"aa_staff", c.set, row, "", row, "0"});
        EXPECT_EQ(changed.status, c.stored ? S_OK_ : E_FAIL_);
        EXPECT_EQ(changed.result.value(0), c.stored ? QString() : kFailed);
        if (c.stored) {
            EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
            EXPECT_EQ(stored("birthday", row), QString::fromLatin1(c.stored));
        } else {
            EXPECT_EQ(rows(), rowsBefore);
            EXPECT_LE(logLines(), lines + 1);
        }
        // The same arithmetic in a condition: refused alike, or the row found by it.
        const bool null = c.stored && !*c.stored;
        const QString where = row + " and " + c.set.mid(c.set.indexOf('=') + 1) + (null ? " is null" : " is not null");
        const int whereLines = logLines();
        acc().exec("update aa_staff set birthday = ?", {kBirthday});
        const QString rowsBeforeWhere = rows();
        const Answer compared = simple(AA_Update1, {"aa_staff", "remark='比过'", where, "", where, "0"});
        EXPECT_EQ(compared.status, c.stored ? S_OK_ : E_FAIL_);
        EXPECT_EQ(compared.result.value(0), c.stored ? QString() : kFailed);
        if (c.stored) {
            EXPECT_EQ(logLines(), whereLines);
            EXPECT_EQ(count("select count(*) from aa_staff where remark = '比过'"), 1);
        } else {
            EXPECT_EQ(rows(), rowsBeforeWhere);
            EXPECT_LE(logLines(), whereLines + 1);
        }
        // A list's condition: refused alike, with one line that says why.
        const int listLines = logLines();
        const Answer listed =
            simple(AA_Query, {"1", "0", "35", "1",
                              " a.staffid = " + staff + " and " +
                                  c.set.mid(c.set.indexOf('=') + 1).replace("entrydate", "a.entrydate") +
                                  (null ? " is null" : " is not null")});
        EXPECT_EQ(listed.status, c.stored ? S_OK_ : E_FAIL_);
        if (c.stored)
            EXPECT_EQ(fx->session().queryClt.rows.size(), 1);
        EXPECT_EQ(logLines(), listLines + (c.stored ? 0 : 1));
        for (const QString &line : fx->errorLogLines().mid(lines))
            EXPECT_TRUE(line.contains(QLatin1String("date out of range"))) << line.toStdString();
    }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, HostileDates, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });
