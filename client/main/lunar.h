// The clock line of the main window's status bar: the date, the weekday and the
// Chinese lunar date ("癸巳(蛇)年十月十一"). The calendar is computed by its rules from
// the moments of the new moons and of the Sun's principal terms, both to well under a
// minute, in China's time (Beijing's local mean time before 1929): a month begins on
// the day of its new moon, the month holding the winter solstice is the eleventh, and
// in a year of thirteen months the first month without a principal term is the leap
// month. Any date from 1901 to 2099 (and beyond) has its lunar text.
#pragma once

#include <QDate>
#include <QString>

namespace vendrel::client {

struct LunarDate {
    int cycleYear = 0; // 1..60 within the sexagenary cycle (1 = 甲子)
    int month = 0;     // 1..12
    bool leapMonth = false;
    int day = 0;       // 1..30
    bool valid() const { return cycleYear > 0; }
};

// The lunar date of a Gregorian date; invalid when the date is invalid.
LunarDate ToLunar(const QDate &date);

// "庚辰(龙)年正月初一": stem and branch of the year, the animal, the month (with "闰"
// for a leap month) and the day; the empty text for an invalid date.
QString LunarDateText(const QDate &date);
QString LunarDateText(const LunarDate &d);

// "现在是：2013-11-13 星期三 癸巳(蛇)年十月十一" (the fixed part of the clock panel).
QString ComposeDateLine(const QDate &today);

} // namespace vendrel::client
