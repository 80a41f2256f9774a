#include "lunar.h"

#include "client/common/textutil.h"

#include <QVector>

#include <cmath>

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

// ---- the Sun's apparent longitude

// Periodic terms A cos(B + C tau) of the Earth's heliocentric coordinates, tau in
// Julian millennia from J2000: the series VSOP87 of Bretagnon and Francou (1988), as
// abridged in Meeus, Astronomical Algorithms (2nd ed., appendix III). Good to about
// one second of arc, that is half a minute of the Sun's motion.
struct Term {
    double a, b, c;
};
const Term kL0[] = {
    {175347046, 0, 0},          {3341656, 4.6692568, 6283.07585}, {34894, 4.6261, 12566.1517},
    {3497, 2.7441, 5753.3849},  {3418, 2.8289, 3.5231},           {3136, 3.6277, 77713.7715},
    {2676, 4.4181, 7860.4194},  {2343, 6.1352, 3930.2097},        {1324, 0.7425, 11506.7698},
    {1273, 2.0371, 529.691},    {1199, 1.1096, 1577.3435},        {990, 5.233, 5884.927},
    {902, 2.045, 26.298},       {857, 3.508, 398.149},            {780, 1.179, 5223.694},
    {753, 2.533, 5507.553},     {505, 4.583, 18849.228},          {492, 4.205, 775.523},
    {357, 2.92, 0.067},         {317, 5.849, 11790.629},          {284, 1.899, 796.298},
    {271, 0.315, 10977.079},    {243, 0.345, 5486.778},           {206, 4.806, 2544.314},
    {205, 1.869, 5573.143},     {202, 2.458, 6069.777},           {156, 0.833, 213.299},
    {132, 3.411, 2942.463},     {126, 1.083, 20.775},             {115, 0.645, 0.98},
    {103, 0.636, 4694.003},     {102, 0.976, 15720.839},          {102, 4.267, 7.114},
    {99, 6.21, 2146.17},        {98, 0.68, 155.42},               {86, 5.98, 161000.69},
    {85, 1.3, 6275.96},         {85, 3.67, 71430.7},              {80, 1.81, 17260.15},
    {79, 3.04, 12036.46},       {75, 1.76, 5088.63},              {74, 3.5, 3154.69},
    {74, 4.68, 801.82},         {70, 0.83, 9437.76},              {62, 3.98, 8827.39},
    {61, 1.82, 7084.9},         {57, 2.78, 6286.6},               {56, 4.39, 14143.5},
    {56, 3.47, 6279.55},        {52, 0.19, 12139.55},             {52, 1.33, 1748.02},
    {51, 0.28, 5856.48},        {49, 0.49, 1194.45},              {41, 5.37, 8429.24},
    {41, 2.4, 19651.05},        {39, 6.17, 10447.39},             {37, 6.04, 10213.29},
    {37, 2.57, 1059.38},        {36, 1.71, 2352.87},              {36, 1.78, 6812.77},
    {33, 0.59, 17789.85},       {30, 0.44, 83996.85},             {30, 2.74, 1349.87},
    {25, 3.16, 4690.48},
};
const Term kL1[] = {
    {628331966747, 0, 0}, {206059, 2.678235, 6283.07585}, {4303, 2.6351, 12566.1517}, {425, 1.59, 3.523},
    {119, 5.796, 26.298}, {109, 2.966, 1577.344},         {93, 2.59, 18849.23},       {72, 1.14, 529.69},
    {68, 1.87, 398.15},   {67, 4.41, 5507.55},            {59, 2.89, 5223.69},        {56, 2.17, 155.42},
    {45, 0.4, 796.3},     {36, 0.47, 775.52},             {29, 2.65, 7.11},           {21, 5.34, 0.98},
    {19, 1.85, 5486.78},  {19, 4.97, 213.3},              {17, 2.99, 6275.96},        {16, 0.03, 2544.31},
    {16, 1.43, 2146.17},  {15, 1.21, 10977.08},           {12, 2.83, 1748.02},        {12, 3.26, 5088.63},
    {12, 5.27, 1194.45},  {12, 2.08, 4694},               {11, 0.77, 553.57},         {10, 1.3, 6286.6},
    {10, 4.24, 1349.87},  {9, 2.7, 242.73},               {9, 5.64, 951.72},          {8, 5.3, 2352.87},
    {6, 2.65, 9437.76},   {6, 4.67, 4690.48},
};
const Term kL2[] = {
    {52919, 0, 0},       {8720, 1.0721, 6283.0758}, {309, 0.867, 12566.152}, {27, 0.05, 3.52},
    {16, 5.19, 26.3},    {16, 3.68, 155.42},        {10, 0.76, 18849.23},    {9, 2.06, 77713.77},
    {7, 0.83, 775.52},   {5, 4.66, 1577.34},        {4, 1.03, 7.11},         {4, 3.44, 5573.14},
    {3, 5.14, 796.3},    {3, 6.05, 5507.55},        {3, 1.19, 242.73},       {3, 6.12, 529.69},
    {3, 0.31, 398.15},   {3, 2.28, 553.57},         {2, 4.38, 5223.69},      {2, 3.75, 0.98},
};
const Term kL3[] = {{289, 5.844, 6283.076}, {35, 0, 0},          {17, 5.49, 12566.15}, {3, 5.2, 155.42},
                    {1, 4.72, 3.52},        {1, 5.3, 18849.23}, {1, 5.97, 242.73}};
const Term kL4[] = {{114, 3.142, 0}, {8, 4.13, 6283.08}, {1, 3.84, 12566.15}};
const Term kL5[] = {{1, 3.14, 0}};
// The leading terms of the radius vector (for the aberration).
const Term kR0[] = {{100013989, 0, 0}, {1670700, 3.0984635, 6283.07585}, {13956, 3.05525, 12566.1517}};

template <size_t N>
double series(const Term (&terms)[N], double tau)
{
    double s = 0;
    for (const Term &t : terms)
        s += t.a * std::cos(t.b + t.c * tau);
    return s;
}

// The Sun's apparent geocentric longitude in degrees (0 to 360) at a moment given as a
// Julian day in universal time: the heliocentric longitude turned round, brought to
// the FK5 frame, with the nutation in longitude and the aberration.
double sunLongitude(double jdUt)
{
    const double jde = jdUt + deltaTDays(2000 + (jdUt - 2451545.0) / 365.25);
    const double tau = (jde - 2451545.0) / 365250.0;
    const double T = tau * 10;
    const double L = (series(kL0, tau) +
                      tau * (series(kL1, tau) +
                             tau * (series(kL2, tau) + tau * (series(kL3, tau) + tau * (series(kL4, tau) +
                                                                                      tau * series(kL5, tau)))))) /
                     1e8;
    const double R = series(kR0, tau) / 1e8;
    double lon = L * 180.0 / kPi + 180.0;
    lon += -0.09033 / 3600; // FK5
    const double omega = 125.04452 - 1934.136261 * T;
    const double Lsun = 280.4665 + 36000.7698 * T;
    const double Lmoon = 218.3165 + 481267.8813 * T;
    const double nutation =
        (-17.20 * sinDeg(omega) - 1.32 * sinDeg(2 * Lsun) - 0.23 * sinDeg(2 * Lmoon) + 0.21 * sinDeg(2 * omega)) /
        3600;
    lon += nutation - 20.4898 / 3600 / R;
    lon = std::fmod(lon, 360.0);
    return lon < 0 ? lon + 360 : lon;
}

// ---- civil days in China's time

// China's clock ahead of universal time, in days: Beijing's local mean time before
// 1929, the time of the 120th meridian since.
double chinaOffset(double jdUt) { return jdUt < 2425611.5 ? (7.0 + 45.0 / 60 + 40.0 / 3600) / 24 : 8.0 / 24; }

// The civil day (Julian day number) in China's time on which a moment falls.
qint64 chinaDay(double jdUt) { return qint64(std::floor(jdUt + chinaOffset(jdUt) + 0.5)); }

// The moment (Julian day, UT) at which China's civil day `jdn` begins.
double dayStart(qint64 jdn)
{
    const double local = double(jdn) - 0.5;
    return local - chinaOffset(local - 8.0 / 24);
}

// ---- new moons and principal terms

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

// The moment the Sun reaches `longitude` near the moment `guess` (within a month).
double sunReaches(double longitude, double guess)
{
    double t = guess;
    for (int i = 0; i < 8; ++i) {
        const double diff = std::remainder(longitude - sunLongitude(t), 360.0);
        t += diff * 365.2422 / 360.0;
        if (std::fabs(diff) < 1e-7)
            break;
    }
    return t;
}

// The day of the winter solstice of a Gregorian year, in China's time.
qint64 winterSolstice(int year) { return chinaDay(sunReaches(270, double(QDate(year, 12, 21).toJulianDay()))); }

// The principal term (30-degree step of the Sun's longitude) in force when a day begins.
int principalTerm(qint64 jdn) { return int(std::floor(sunLongitude(dayStart(jdn)) / 30.0)); }

// The months from one eleventh month (the month of the winter solstice) to the next:
// thirteen in a leap year, of which the first without a principal term is the leap
// month.
struct Sui {
    int year = 0;              // Gregorian year of its first eleventh month
    QVector<qint64> starts;    // first days of its months, and the next eleventh month's
    int leap = -1;             // index of the leap month, -1 for none
};

Sui suiOf(int year)
{
    Sui s;
    s.year = year;
    const qint64 first = monthStart(winterSolstice(year));
    const qint64 next = monthStart(winterSolstice(year + 1));
    for (qint64 m = first; m < next; m = monthStart(m + 30))
        s.starts.append(m);
    s.starts.append(next);
    if (s.starts.size() == 14) {
        for (int k = 1; k < 13 && s.leap < 0; ++k)
            if (principalTerm(s.starts[k]) == principalTerm(s.starts[k + 1]))
                s.leap = k;
    }
    return s;
}

// The sui whose months hold a day; the last one is kept, as the clock asks for one
// day after another.
const Sui &suiHolding(qint64 jdn)
{
    thread_local Sui cached;
    if (!cached.starts.isEmpty() && cached.starts.first() <= jdn && jdn < cached.starts.last())
        return cached;
    const int year = QDate::fromJulianDay(jdn).year();
    for (int y : {year, year - 1}) {
        Sui s = suiOf(y);
        if (s.starts.first() <= jdn && jdn < s.starts.last()) {
            cached = std::move(s);
            return cached;
        }
    }
    cached = Sui();
    return cached;
}
} // namespace

LunarDate ToLunar(const QDate &date)
{
    LunarDate out;
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return out;
    const qint64 jdn = date.toJulianDay();
    const Sui &s = suiHolding(jdn);
    if (s.starts.isEmpty())
        return out;
    int k = 0;
    while (k + 1 < s.starts.size() && s.starts[k + 1] <= jdn)
        ++k;
    // Month 11 comes first; a leap month repeats the number of the month before it.
    const int n = k - (s.leap >= 0 && k >= s.leap ? 1 : 0);
    const int lunarYear = n <= 1 ? s.year : s.year + 1;
    out.month = (10 + n) % 12 + 1;
    out.leapMonth = k == s.leap;
    out.day = int(jdn - s.starts[k] + 1);
    out.cycleYear = int(((lunarYear - 4) % 60 + 60) % 60) + 1;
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
