#include "lunar.h"

#include "client/common/textutil.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>

namespace vendrel::client {

namespace {
const char16_t *const kStems[10] = {u"甲", u"乙", u"丙", u"丁", u"戊", u"己", u"庚", u"辛", u"壬", u"癸"};
const char16_t *const kBranches[12] = {u"子", u"丑", u"寅", u"卯", u"辰", u"巳",
                                       u"午", u"未", u"申", u"酉", u"戌", u"亥"};
const char16_t *const kAnimals[12] = {u"鼠", u"牛", u"虎", u"兔", u"龙", u"蛇",
                                      u"马", u"羊", u"猴", u"鸡", u"狗", u"猪"};
const char16_t *const kMonths[12] = {u"正", u"二", u"三", u"四", u"五", u"六",
                                     u"七", u"八", u"九", u"十", u"冬", u"腊"};
const char16_t *const kDays[30] = {u"初一", u"初二", u"初三", u"初四", u"初五", u"初六", u"初七", u"初八",
                                   u"初九", u"初十", u"十一", u"十二", u"十三", u"十四", u"十五", u"十六",
                                   u"十七", u"十八", u"十九", u"二十", u"廿一", u"廿二", u"廿三", u"廿四",
                                   u"廿五", u"廿六", u"廿七", u"廿八", u"廿九", u"三十"};

QString q(const char16_t *s) { return QString::fromUtf16(s); }

constexpr double kPi = 3.14159265358979323846;
double sinDeg(double d) { return std::sin(d * kPi / 180.0); }

// TT - UT in days for a year (polynomial fits of the observed and predicted values;
// a few seconds of error do not matter here).
double deltaTDays(double y)
{
    double s;
    if (y < 1920) {
        const double t = y - 1900;
        s = -2.79 + 1.494119 * t - 0.0598939 * t * t + 0.0061966 * t * t * t - 0.000197 * t * t * t * t;
    } else if (y < 1941) {
        const double t = y - 1920;
        s = 21.20 + 0.84493 * t - 0.076100 * t * t + 0.0020936 * t * t * t;
    } else if (y < 1961) {
        const double t = y - 1950;
        s = 29.07 + 0.407 * t - t * t / 233 + t * t * t / 2547;
    } else if (y < 1986) {
        const double t = y - 1975;
        s = 45.45 + 1.067 * t - t * t / 260 - t * t * t / 718;
    } else if (y < 2005) {
        const double t = y - 2000;
        s = 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t + 0.000651814 * t * t * t * t +
            0.00002373599 * t * t * t * t * t;
    } else if (y < 2050) {
        const double t = y - 2000;
        s = 62.92 + 0.32217 * t + 0.005589 * t * t;
    } else {
        const double u = (y - 1820) / 100;
        s = -20 + 32 * u * u - 0.5628 * (2150 - y);
    }
    return s / 86400.0;
}

// The moment (Julian day, UT) of the new moon of lunation k (k = 0: January 2000),
// after the series of the standard astronomical algorithms; good to well under a
// minute over these centuries.
double newMoonJd(double k)
{
    const double T = k / 1236.85;
    const double T2 = T * T, T3 = T2 * T, T4 = T3 * T;
    double jde = 2451550.09766 + 29.530588861 * k + 0.00015437 * T2 - 0.000000150 * T3 + 0.00000000073 * T4;
    const double E = 1 - 0.002516 * T - 0.0000074 * T2;
    const double M = 2.5534 + 29.10535670 * k - 0.0000014 * T2 - 0.00000011 * T3;
    const double Mp = 201.5643 + 385.81693528 * k + 0.0107582 * T2 + 0.00001238 * T3 - 0.000000058 * T4;
    const double F = 160.7108 + 390.67050284 * k - 0.0016118 * T2 - 0.00000227 * T3 + 0.000000011 * T4;
    const double Om = 124.7746 - 1.56375588 * k + 0.0020672 * T2 + 0.00000215 * T3;
    jde += -0.40720 * sinDeg(Mp) + 0.17241 * E * sinDeg(M) + 0.01608 * sinDeg(2 * Mp) + 0.01039 * sinDeg(2 * F) +
           0.00739 * E * sinDeg(Mp - M) - 0.00514 * E * sinDeg(Mp + M) + 0.00208 * E * E * sinDeg(2 * M) -
           0.00111 * sinDeg(Mp - 2 * F) - 0.00057 * sinDeg(Mp + 2 * F) + 0.00056 * E * sinDeg(2 * Mp + M) -
           0.00042 * sinDeg(3 * Mp) + 0.00042 * E * sinDeg(M + 2 * F) + 0.00038 * E * sinDeg(M - 2 * F) -
           0.00024 * E * sinDeg(2 * Mp - M) - 0.00017 * sinDeg(Om) - 0.00007 * sinDeg(Mp + 2 * M) +
           0.00004 * sinDeg(2 * Mp - 2 * F) + 0.00004 * sinDeg(3 * M) + 0.00003 * sinDeg(Mp + M - 2 * F) +
           0.00003 * sinDeg(2 * Mp + 2 * F) - 0.00003 * sinDeg(Mp + M + 2 * F) + 0.00003 * sinDeg(Mp - M + 2 * F) -
           0.00002 * sinDeg(Mp - M - 2 * F) - 0.00002 * sinDeg(3 * Mp + M) + 0.00002 * sinDeg(4 * Mp);
    const double A[14] = {299.77 + 0.107408 * k - 0.009173 * T2, 251.88 + 0.016321 * k, 251.83 + 26.651886 * k,
                          349.42 + 36.412478 * k, 84.66 + 18.206239 * k,  141.74 + 53.303771 * k,
                          207.14 + 2.453732 * k,  154.84 + 7.306860 * k,  34.52 + 27.261239 * k,
                          207.19 + 0.121824 * k,  291.34 + 1.844379 * k,  161.72 + 24.198154 * k,
                          239.56 + 25.513099 * k, 331.55 + 3.592518 * k};
    const double C[14] = {0.000325, 0.000165, 0.000164, 0.000126, 0.000110, 0.000062, 0.000060,
                          0.000056, 0.000047, 0.000042, 0.000040, 0.000037, 0.000035, 0.000023};
    for (int i = 0; i < 14; ++i)
        jde += C[i] * sinDeg(A[i]);
    return jde - deltaTDays(2000 + k / 12.3685);
}

// The civil day (Julian day number) in China's time on which a moment falls. Before
// 1929 the calendar was kept in Beijing's local mean time.
qint64 chinaDay(double jdUt)
{
    const double offset = jdUt < 2425611.5 ? (7.0 + 45.0 / 60 + 40.0 / 3600) / 24 : 8.0 / 24;
    return qint64(std::floor(jdUt + offset + 0.5));
}

// The day on which the lunar month holding `jdn` began: the last new-moon day at or
// before it.
qint64 monthStart(qint64 jdn)
{
    double k = std::floor((double(jdn) - 2451550.09766) / 29.530588861);
    for (int i = 0; i < 4 && chinaDay(newMoonJd(k + 1)) <= jdn; ++i)
        k += 1;
    for (int i = 0; i < 4 && chinaDay(newMoonJd(k)) > jdn; ++i)
        k -= 1;
    return chinaDay(newMoonJd(k));
}

icu::Calendar *chineseCalendar()
{
    thread_local std::unique_ptr<icu::Calendar> cal = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(u"GMT+08:00"));
        std::unique_ptr<icu::Calendar> c(
            icu::Calendar::createInstance(zone.release(), icu::Locale("zh_CN@calendar=chinese"), status));
        return U_FAILURE(status) ? nullptr : std::move(c);
    }();
    return cal.get();
}
} // namespace

LunarDate ToLunar(const QDate &date)
{
    LunarDate out;
    if (!date.isValid())
        return out;
    icu::Calendar *cal = chineseCalendar();
    if (!cal)
        return out;
    UErrorCode status = U_ZERO_ERROR;
    // The months begin on the day of the new moon in China's time. ICU's own new moons
    // can miss that day when the moon is new within minutes of midnight, so the day
    // of the month comes from the more exact series above, and ICU names the month
    // and the year from a day in its middle.
    const qint64 jdn = date.toJulianDay();
    const qint64 start = monthStart(jdn);
    const qint64 day = jdn - start + 1;
    if (day < 1 || day > 30)
        return out;
    const qint64 middle = start + 14;
    const UDate ms = double(middle - 2440588) * 86400000.0 + (12.0 - 8.0) * 3600000.0;
    cal->setTime(ms, status);
    const int year = cal->get(UCAL_YEAR, status);
    const int month = cal->get(UCAL_MONTH, status);
    const int leap = cal->get(UCAL_IS_LEAP_MONTH, status);
    if (U_FAILURE(status) || year < 1 || year > 60 || month < 0 || month > 11)
        return out;
    out.cycleYear = year;
    out.month = month + 1;
    out.leapMonth = leap != 0;
    out.day = int(day);
    return out;
}

QString LunarDateText(const LunarDate &d)
{
    if (!d.valid())
        return {};
    const int i = d.cycleYear - 1;
    return q(kStems[i % 10]) + q(kBranches[i % 12]) + QLatin1Char('(') + q(kAnimals[i % 12]) + QLatin1Char(')') +
           QStringLiteral("年") + (d.leapMonth ? QStringLiteral("闰") : QString()) + q(kMonths[d.month - 1]) +
           QStringLiteral("月") + q(kDays[d.day - 1]);
}

QString LunarDateText(const QDate &date) { return LunarDateText(ToLunar(date)); }

QString ComposeDateLine(const QDate &today)
{
    return QStringLiteral("现在是：") + today.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           GetWeekdayName(today) + QLatin1Char(' ') + LunarDateText(today);
}

} // namespace vendrel::client
