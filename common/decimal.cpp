// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/decimal.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace vendrel {

namespace {

// Converts texts, database values and numbers to a fixed-point figure and back, and does its
// rounding arithmetic. Figures are counts of 1/10000; products and scaled quotients are formed in
// 128 bits and go through roundedDivision, so one rounding rule serves them all. The text readers
// end in checked, which turns an overflow into an empty result. The variant readers build on the
// text readers, fromStored adding the column limit. The writers work from an already rounded
// figure, and toString trims what toFixed writes.
constexpr qint64 kPow10[] = {1, 10, 100, 1000, 10000};

// n / d rounded half away from zero (d > 0).
__int128 roundedDivision(__int128 n, __int128 d)
{
    // Integer division truncates toward zero and the remainder takes the sign of n, so q may need
    // one step outward: -25 / 10 gives q = -2, r = -5, and twice 5 reaches 10, so the result is
    // -3.
    const __int128 q = n / d, r = n % d;
    if (r == 0)
        return q;
    // Doubling the remainder compares it with half of d exactly, also when d is odd.
    const __int128 twice = (r < 0 ? -r : r) * 2;
    // The sign comes from n because q can be 0: -6 / 10 has q = 0 and must still become -1.
    if (twice >= d)
        return n < 0 ? q - 1 : q + 1;
    return q;
}

std::optional<Decimal> checked(__int128 units)
{
    // The comparison runs in 128 bits, before the cast could cut anything off.
    if (units > std::numeric_limits<qint64>::max() || units < std::numeric_limits<qint64>::min())
        return std::nullopt;
    return Decimal::fromUnits(qint64(units));
}

// Every index into kPow10 is built from a clamped count, so kPlaces - places stays within 0 to 4
// whatever the caller passes.
int clampPlaces(int places) { return places < 0 ? 0 : places > Decimal::kPlaces ? Decimal::kPlaces : places; }

} // namespace

// Reads the whole part and five places apart, then joins them as units: "12.34567" gives whole 12
// and fraction 34567, which rounds to 3457, so 123457 units.
std::optional<Decimal> Decimal::fromText(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    // One sign is taken here; a second one, or a blank after it, fails the digit test in the loop.
    if (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+')) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    // 128 bits let one more digit be added before the range test sees the excess, and later hold
    // whole * kUnit without wrapping.
    __int128 whole = 0;
    qint64 fraction = 0; // first five places
    int places = 0;
    // digits refuses "." and a lone sign, while ".5" and "5." are both read.
    bool digits = false, point = false;
    for (QChar c : text) {
        if (c == QLatin1Char('.')) {
            if (point)
                return std::nullopt;
            point = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        digits = true;
        const int v = c.unicode() - '0';
        if (!point) {
            whole = whole * 10 + v;
            if (whole > __int128(std::numeric_limits<qint64>::max()))
                return std::nullopt;
        } else if (places < kPlaces + 1) {
            fraction = fraction * 10 + v;
            ++places;
        }
    }
    if (!digits)
        return std::nullopt;
    // Short fractions are padded to the same scale: ".5" becomes 50000, so the fixed division by
    // 10 below yields 5000 units.
    while (places < kPlaces + 1) {
        fraction *= 10;
        ++places;
    }
    // fraction holds five places: the fifth decides the rounding half up; later
    // places never change that decision.
    qint64 four = fraction / 10;
    if (fraction % 10 >= 5)
        ++four;
    // Adding lets a rounded fraction carry into the whole part: 0.99995 gives four = 10000, which
    // is exactly 1.
    __int128 units = whole * kUnit + four;
    // The sign is applied after the rounding, so a negative half moves away from zero.
    if (negative)
        units = -units;
    return checked(units);
}

std::optional<Decimal> Decimal::fromText(QStringView text, int places)
{
    places = clampPlaces(places);
    text = text.trimmed();
    // Only the place after the last one kept decides the rounding: the later digits are
    // dropped (once checked to be digits) before the text is read.
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // For "1.00495" to 2 places, "95" is checked and dropped and "1.004" is read. A second point
    // among the dropped characters fails the check too.
    if (point >= 0 && text.size() - point - 1 > places + 1) {
        for (QChar c : text.mid(point + places + 2))
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        text = text.left(point + places + 2);
    }
    const std::optional<Decimal> d = fromText(text);
    // With fewer than four places wanted, the shortened text is read exactly, so this is the only
    // rounding; with four, fromText has already rounded and this changes nothing.
    return d ? std::optional<Decimal>(d->rounded(places)) : std::nullopt;
}

Decimal Decimal::fromVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return Decimal();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        // A whole number whose units no figure holds reads 0, as such a text does
        // (its units would overflow).
        constexpr qint64 largest = std::numeric_limits<qint64>::max() / kUnit;
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        // A large unsigned value can turn negative as a qlonglong and pass the signed test, so
        // that type is also compared unsigned.
        const bool fits = ok && n <= largest && n >= -largest &&
                          (v.typeId() != QMetaType::ULongLong || v.toULongLong() <= quint64(largest));
        return fits ? fromInt(n) : Decimal();
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return Decimal();
        // A stored figure has at most four places: the nearest unit of the fourth
        // place is the figure (0.1 held as 0.1000000000000000055 reads 0.1).
        if (std::fabs(d) < 1e13)
            return fromUnits(std::llround(d * double(kUnit)));
        return parse(QString::number(d, 'f', 4));
    }
    default:
        return parse(v.toString());
    }
}

Decimal Decimal::fromVariant(const QVariant &v, int places)
{
    std::optional<Decimal> d;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        // Plain 'f' notation is needed because fromText accepts no exponent.
        if (std::isfinite(v.toDouble()))
            d = fromText(QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest), places);
    } else if (v.typeId() == QMetaType::QString) {
        d = fromText(v.toString(), places);
    }
    // Whole numbers, nulls and whatever gave no figure above take the ordinary reading.
    return d ? *d : fromVariant(v).rounded(places);
}

std::optional<Decimal> Decimal::fromStored(const QVariant &v)
{
    // Null is a valid 0 here; an empty result is kept for values that cannot be stored.
    if (!v.isValid() || v.isNull())
        return Decimal();
    std::optional<Decimal> d;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (ok && n < kStoredLimit / kUnit && n > -kStoredLimit / kUnit)
            d = fromInt(n);
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Both tests come first because fromVariant would answer 0 for an infinite or far too
        // large number, hiding the failure.
        if (std::isfinite(v.toDouble()) && std::fabs(v.toDouble()) < 1e14)
            d = fromVariant(v);
        break;
    default:
        d = fromText(v.toString());
    }
    // Catches texts beyond the limit and figures that reach it by rounding; 10^14 itself is
    // already outside.
    if (d && !storable(*d))
        d.reset();
    return d;
}

std::optional<Decimal> Decimal::storedTimes(Decimal other, int places) const
{
    const __int128 units = roundedDivision(__int128(m_units) * other.m_units, kUnit);
    // Tested in 128 bits, so the cast below loses nothing.
    if (units >= kStoredLimit || units <= -kStoredLimit)
        return std::nullopt;
    const Decimal r = fromUnits(qint64(units)).rounded(places);
    // Rounding to fewer places can carry a figure up to the limit: 99999999999999.9999 to 2 places
    // becomes 10^14, hence the second test.
    return storable(r) ? std::optional<Decimal>(r) : std::nullopt;
}

Decimal Decimal::rounded(int places) const
{
    places = clampPlaces(places);
    // For 2 places the step is 100 units: 12345 (1.2345) divides to 123 and goes back to 12300
    // (1.23).
    const qint64 step = kPow10[kPlaces - places];
    return fromUnits(qint64(roundedDivision(m_units, step) * step));
}

Decimal Decimal::times(Decimal other, int places) const
{
    const __int128 product = __int128(m_units) * other.m_units; // 8 places
    const __int128 units = roundedDivision(product, kUnit);
    return fromUnits(qint64(units)).rounded(places);
}

Decimal Decimal::shareOf(Decimal part, Decimal whole, int places) const
{
    const qint64 step = kPow10[kPlaces - clampPlaces(places)];
    // Putting the step into the divisor rounds once, at the wanted place: 10 × 1 ÷ 3 to 2 places
    // is 10^9 / 3000000 = 333, times 100 = 33300 units (3.33). The divisor must be above 0 for
    // roundedDivision.
    const __int128 units = roundedDivision(__int128(m_units) * part.m_units, __int128(whole.m_units) * step);
    return fromUnits(qint64(units * step));
}

std::optional<Decimal> Decimal::divided(Decimal other, int places) const
{
    if (other.m_units == 0)
        return std::nullopt;
    places = clampPlaces(places);
    // this / other with `places` places: (a × 10^places) / b, then back to four places.
    __int128 n = __int128(m_units) * kPow10[places];
    __int128 d = other.m_units;
    // roundedDivision needs a positive divisor, so the sign moves to the dividend.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    const __int128 q = roundedDivision(n, d);
    return checked(q * kPow10[kPlaces - places]);
}

// Written digit by digit into a small buffer: bills write every amount as text, so
// this runs for each amount column of each row a save writes.
QString Decimal::toFixed(int places) const
{
    places = clampPlaces(places);
    const Decimal r = rounded(places);
    // Negating as unsigned is defined even for the smallest qint64, whose magnitude no qint64
    // holds.
    const quint64 abs = r.m_units < 0 ? 0 - quint64(r.m_units) : quint64(r.m_units);
    char16_t buf[32];
    // The buffer is filled from its end because the digits come out last one first. The longest
    // text, a sign, 15 digits, a point and four places, takes 21 of the 32 units.
    int at = 32;
    if (places > 0) {
        quint64 frac = (abs % quint64(kUnit)) / quint64(kPow10[kPlaces - places]);
        // The fixed count keeps leading zeros: 1.05 to 2 places has frac 5 and writes "05".
        for (int i = 0; i < places; ++i, frac /= 10)
            buf[--at] = char16_t(u'0' + frac % 10);
        buf[--at] = u'.';
    }
    quint64 whole = abs / quint64(kUnit);
    // The body runs at least once, so a whole part of 0 still writes its "0".
    do {
        buf[--at] = char16_t(u'0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    // The rounded figure decides the sign: -0.001 to 2 places is "0.00", not "-0.00".
    if (r.m_units < 0)
        buf[--at] = u'-';
    return QString(reinterpret_cast<const QChar *>(buf + at), 32 - at);
}

QString Decimal::toString() const
{
    const QString fixed = toFixed(kPlaces);
    qsizetype end = fixed.size();
    // The point stops this loop, so zeros of the whole part stay: "100.0000" becomes "100." and
    // then "100".
    while (end > 0 && fixed.at(end - 1) == QLatin1Char('0'))
        --end;
    if (end > 0 && fixed.at(end - 1) == QLatin1Char('.'))
        --end;
    const QString s = fixed.left(end);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

} // namespace vendrel
