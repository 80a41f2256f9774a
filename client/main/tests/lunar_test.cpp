/*
 * Checks the lunar date text against three references: a list of known dates, the packed year
 * table that tableText decodes, and a walk from 1901 to 2099 that asks only for text that is not
 * empty. The known dates pick out the hard cases, while the comparison with the table goes day by
 * day from its epoch, 2000-02-05. tableText works from its own words and name lists, so it gives
 * an answer that does not depend on LunarDateText.
 */
#include "client/main/lunar.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace vendrel::client;

namespace {

struct Case {
    int y, m, d;
    const char *text;
};

// New years, leap months and month ends across the range the clock serves.
const Case kCases[] = {
    {1901, 2, 19, "辛丑(牛)年正月初一"},
    {1949, 1, 29, "己丑(牛)年正月初一"},
    {1950, 2, 17, "庚寅(虎)年正月初一"},
    {1976, 1, 31, "丙辰(龙)年正月初一"},
    {2000, 2, 5, "庚辰(龙)年正月初一"},
    {2000, 2, 4, "己卯(兔)年腊月廿九"},
    {2001, 5, 23, "辛巳(蛇)年闰四月初一"},
    {2001, 6, 21, "辛巳(蛇)年五月初一"},
    {2013, 11, 13, "癸巳(蛇)年十月十一"},
    {2014, 1, 31, "甲午(马)年正月初一"},
    {2017, 7, 23, "丁酉(鸡)年闰六月初一"},
    {2020, 5, 23, "庚子(鼠)年闰四月初一"},
    {2021, 2, 11, "庚子(鼠)年腊月三十"},
    {2021, 2, 12, "辛丑(牛)年正月初一"},
    {2023, 3, 22, "癸卯(兔)年闰二月初一"},
    {2024, 2, 10, "甲辰(龙)年正月初一"},
    {2025, 7, 25, "乙巳(蛇)年闰六月初一"},
    {2030, 2, 3, "庚戌(狗)年正月初一"},
    {2033, 12, 22, "癸丑(牛)年闰冬月初一"},
    {2050, 1, 23, "庚午(马)年正月初一"},
    // New moons within minutes of midnight in China's time.
    {2012, 8, 17, "壬辰(龙)年七月初一"},
    {2018, 11, 7, "戊戌(狗)年九月三十"},
    {2018, 11, 8, "戊戌(狗)年十月初一"},
    {2030, 2, 2, "己酉(鸡)年腊月三十"},
    // Leap months decided by a principal term minutes from midnight (a coarse Sun
    // puts them one month late).
    {1917, 3, 22, "丁巳(蛇)年二月廿九"},
    {1917, 3, 23, "丁巳(蛇)年闰二月初一"},
    {1917, 4, 21, "丁巳(蛇)年三月初一"},
    {1922, 6, 25, "壬戌(狗)年闰五月初一"},
    {1922, 7, 24, "壬戌(狗)年六月初一"},
    {1987, 7, 25, "丁卯(兔)年六月三十"},
    {1987, 7, 26, "丁卯(兔)年闰六月初一"},
    {1987, 8, 24, "丁卯(兔)年七月初一"},
    // Months of 2020 that the old year table began a day off.
    {2020, 7, 20, "庚子(鼠)年五月三十"},
    {2020, 7, 21, "庚子(鼠)年六月初一"},
    {2020, 8, 19, "庚子(鼠)年七月初一"},
    {2020, 11, 15, "庚子(鼠)年十月初一"},
    {2020, 12, 15, "庚子(鼠)年冬月初一"},
};

TEST(Lunar, KnownDatesAcrossTheCentury)
{
    for (const Case &c : kCases) {
        const QDate d(c.y, c.m, c.d);
        // EXPECT lets the loop go on after a failure, so one run reports each wrong date, named in
        // ISO form.
        EXPECT_EQ(LunarDateText(d), QString::fromUtf8(c.text)) << d.toString(Qt::ISODate).toStdString();
    }
}

// QDate() is an invalid date. QString's == takes a null and an empty string as equal, so either
// result passes.
TEST(Lunar, InvalidDateGivesEmptyText) { EXPECT_EQ(LunarDateText(QDate()), QString()); }

TEST(Lunar, DateLineFormat)
{
    EXPECT_EQ(ComposeDateLine(QDate(2013, 11, 13)), QStringLiteral("现在是：2013-11-13 星期三 癸巳(蛇)年十月十一"));
}

// The year table of the old clock (2000 to 2020): every day it covered must read the
// same through the calendar, except the two months of 2020 in which the table was
// wrong (listed with the known dates above).
QString tableText(uint32_t d)
{
    // One word per lunar year. Bits 16 to 19 hold the position of the leap month, 0 for none; the
    // low 12 or 13 bits hold the month lengths, first month highest, 1 for 30 days and 0 for 29.
    // 0x00C96 has no leap month and begins 1100, so its year opens with two months of 30 days and
    // two of 29.
    static const uint32_t table[21] = {0x00C96, 0x41A95, 0x00D4A, 0x00DA5, 0x20B55, 0x0056A, 0x7155B,
                                       0x0025D, 0x0092D, 0x5192B, 0x00A95, 0x00B4A, 0x416AA, 0x00AD5,
                                       0x90AB5, 0x004BA, 0x00A5B, 0x60A57, 0x0052B, 0x00A93, 0x40E59};
    static const char16_t *stems[] = {u"甲", u"乙", u"丙", u"丁", u"戊", u"己", u"庚", u"辛", u"壬", u"癸"};
    static const char16_t *branches[] = {u"子", u"丑", u"寅", u"卯", u"辰", u"巳", u"午", u"未", u"申", u"酉", u"戌", u"亥"};
    static const char16_t *animals[] = {u"鼠", u"牛", u"虎", u"兔", u"龙", u"蛇", u"马", u"羊", u"猴", u"鸡", u"狗", u"猪"};
    static const char16_t *months[] = {u"正", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九", u"十", u"冬", u"腊"};
    static const char16_t *tens[] = {u"初", u"十", u"廿", u"三"};
    static const char16_t *ones[] = {u"十", u"一", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九"};
    uint32_t acc = 0;
    for (int i = 0; i < 21; ++i) {
        const uint32_t w = table[i];
        const int L = int((w >> 16) & 0xF);
        const int n = L ? 13 : 12;
        for (int k = 0; k < n; ++k) {
            const uint32_t len = (w >> (n - 1 - k)) & 1 ? 30 : 29;
            if (acc + len > d) {
                // From the leap month on, the position runs one ahead of the month's name. In
                // 0x41A95 L is 4: k = 3 and k = 4 both give 四, the second with 闰 before it, and k
                // = 5 gives 五.
                const int m = (L && k >= L) ? k - 1 : k;
                const int day = int(d - acc) + 1;
                QString dayName;
                // The general rule would turn day 10 into 十十 and day 20 into 廿十, so the round days
                // are named apart. Day 11 goes through the rule as 十 and 一.
                if (day == 10)
                    dayName = QStringLiteral("初十");
                else if (day == 20)
                    dayName = QStringLiteral("二十");
                else if (day == 30)
                    dayName = QStringLiteral("三十");
                else
                    dayName = QString::fromUtf16(tens[day / 10]) + QString::fromUtf16(ones[day % 10]);
                // The offsets put the table's first year at 庚辰 with the animal 龙; stems repeat
                // after 10 years, branches and animals after 12.
                return QString::fromUtf16(stems[(i + 6) % 10]) + QString::fromUtf16(branches[(i + 4) % 12]) + u'(' +
                       QString::fromUtf16(animals[(i + 4) % 12]) + u')' + QStringLiteral("年") +
                       (L && k == L ? QStringLiteral("闰") : QString()) + QString::fromUtf16(months[m]) +
                       QStringLiteral("月") + dayName;
            }
            acc += len;
        }
    }
    // Reached only when d lies past the table's last day, which the caller asserts against.
    return {};
}

TEST(Lunar, AgreesWithTheOldYearTableOnEveryDay)
{
    const QDate epoch(2000, 2, 5);
    int mismatches = 0;
    auto tableWrong = [](const QDate &d) {
        return (d >= QDate(2020, 7, 20) && d <= QDate(2020, 8, 18)) ||
               (d >= QDate(2020, 11, 15) && d <= QDate(2020, 12, 14));
    };
    for (QDate d = epoch; d <= QDate(2021, 2, 11); d = d.addDays(1)) {
        if (tableWrong(d))
            continue;
        const QString expected = tableText(uint32_t(epoch.daysTo(d)));
        ASSERT_FALSE(expected.isEmpty());
        // Each mismatch is counted but only the first four are printed; the total is judged after
        // the loop.
        if (LunarDateText(d) != expected && ++mismatches < 5)
            ADD_FAILURE() << d.toString(Qt::ISODate).toStdString() << " " << expected.toStdString() << " "
                          << LunarDateText(d).toStdString();
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Lunar, EveryDayFrom1901To2099HasText)
{
    // Steps three days at a time, and ASSERT ends the walk at the first date without text.
    for (QDate d(1901, 1, 1); d <= QDate(2099, 12, 31); d = d.addDays(3))
        ASSERT_FALSE(LunarDateText(d).isEmpty()) << d.toString(Qt::ISODate).toStdString();
}

} // namespace
