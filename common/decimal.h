// SPDX-License-Identifier: GPL-3.0-or-later
// Exact decimal figures for stock and money: a fixed point of four places held in a
// 64-bit integer, so that sums never drift as floating-point sums do. Quantities are
// kept to 2 places, prices and amounts to 4; every rounding is half up (away from
// zero for negative figures), the rule of the old system's money columns.
//
//   const Decimal q = Decimal::parse(QStringLiteral("10")), p = Decimal::parse(QStringLiteral("7"));
//   const Decimal cost = ((q0 * c0) + (q * p)).divided(q0 + q, Decimal::kPricePlaces);
#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace vendrel {

class Decimal {
public:
    static constexpr int kPlaces = 4;         // places held
    static constexpr int kQuantityPlaces = 2; // stock quantities
    static constexpr int kPricePlaces = 4;    // unit prices and amounts
    static constexpr qint64 kUnit = 10000;    // 10^kPlaces

    constexpr Decimal() = default;
    static constexpr Decimal fromUnits(qint64 units)
    {
        Decimal d;
        d.m_units = units;
        return d;
    }
    static constexpr Decimal fromInt(qint64 v) { return fromUnits(v * kUnit); }
    // A decimal text ("12", "-0.5", "1.23456", " 3 "); places beyond four are rounded
    // half up. Nothing for any other text.
    static std::optional<Decimal> fromText(QStringView text);
    // A decimal text rounded half up to `places` (0 to 4) at once, as a numeric column of
    // that scale stores it: "1.00495" to 2 places is 1.00, where reading it to four places
    // first (1.005) and rounding that would give 1.01. Nothing for a text that is no number.
    static std::optional<Decimal> fromText(QStringView text, int places);
    // The same, answering 0 for a text that is no number.
    static Decimal parse(QStringView text) { return fromText(text).value_or(Decimal()); }
    // A database value: a number (read through its shortest exact text, so that a
    // REAL of SQLite holding 0.1 reads as 0.1), a decimal text, or null (0).
    static Decimal fromVariant(const QVariant &v);
    // A value rounded half up to `places` (0 to 4) at once, as a numeric column of that
    // scale stores it when the value is sent as its text: a number through its shortest
    // text (a typed 1.00495 held as a double is 1.00 to 2 places), a decimal text, null 0.
    static Decimal fromVariant(const QVariant &v, int places);
    // A figure a stored column can hold: quantities, prices and amounts are kept with
    // 18 digits, 4 of them places, so each lies below 10^14 in magnitude.
    static bool storable(Decimal d) { return d.m_units < kStoredLimit && d.m_units > -kStoredLimit; }
    // A database value read as fromVariant reads it; nothing when it is no storable
    // figure (fromVariant would answer 0 or that figure itself for it).
    static std::optional<Decimal> fromStored(const QVariant &v);

    qint64 units() const { return m_units; }
    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }
    bool isPositive() const { return m_units > 0; }

    // Rounded half up to `places` (0 to 4).
    Decimal rounded(int places) const;
    // this × other, rounded half up to `places`.
    Decimal times(Decimal other, int places = kPlaces) const;
    // this × other, rounded half up to `places`; nothing when the product is no storable
    // figure.
    std::optional<Decimal> storedTimes(Decimal other, int places = kPlaces) const;
    // this ÷ other, rounded half up to `places`; nothing when other is 0.
    std::optional<Decimal> divided(Decimal other, int places = kPlaces) const;
    // this × part ÷ whole (whole above 0, part within it), rounded half up to `places`
    // once: the product is taken in 128 bits, so a share of two stored figures is exact.
    Decimal shareOf(Decimal part, Decimal whole, int places = kPlaces) const;

    Decimal operator+(Decimal o) const { return fromUnits(m_units + o.m_units); }
    Decimal operator-(Decimal o) const { return fromUnits(m_units - o.m_units); }
    Decimal operator-() const { return fromUnits(-m_units); }
    Decimal &operator+=(Decimal o)
    {
        m_units += o.m_units;
        return *this;
    }
    Decimal &operator-=(Decimal o)
    {
        m_units -= o.m_units;
        return *this;
    }
    auto operator<=>(const Decimal &) const = default;

    // The shortest text: no trailing zeros, no point for whole numbers ("12.5", "-3", "0").
    QString toString() const;
    // Exactly `places` places ("12.50").
    QString toFixed(int places) const;
    // The value to bind to a statement: its text, which both backends read exactly into
    // a numeric column.
    QVariant toVariant() const { return toString(); }
    double toDouble() const { return double(m_units) / double(kUnit); }

private:
    static constexpr qint64 kStoredLimit = 100000000000000LL * kUnit; // 10^14 in units
    qint64 m_units = 0;
};

} // namespace vendrel
