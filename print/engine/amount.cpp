#include "amount.h"

#include <QStringList>
#include <cmath>

namespace vendrel::report {

namespace {

const char16_t *const kDigits[] = {u"零", u"壹", u"贰", u"叁", u"肆", u"伍", u"陆", u"柒", u"捌", u"玖"};

// Unit of integer position p (1 = units place), up to 17 digits.
QString unitOf(int p)
{
    static const char16_t *const units[] = {u"",   u"圆", u"拾", u"佰", u"仟", u"万", u"拾",
                                            u"佰", u"仟", u"亿", u"拾", u"佰", u"仟", u"万亿",
                                            u"拾", u"佰", u"仟", u"亿亿"};
    return QString::fromUtf16(units[p]);
}

// Decimal text with 15 significant digits, as the general format writes it: fixed
// notation from 0.00001 up to 15 integer digits, an exponent outside that range.
// (printf's %g turns to an exponent already below 0.0001, which would leave amounts
// from 0.00001 up to 0.0001 without a text.)
//
// From 10^13 up to 10^14, the largest amounts the server lets a money column hold, 15
// digits no longer reach the cent: 12345678901234.56 would read 12345678901234.6 (陆角,
// its 分 lost) and 99999999999999.99 a whole 100000000000000. There the amount is
// written rounded to the cent, which a double holds exactly up to 2^46 (about 7 * 10^13)
// and to within a cent above.
// The fixed-notation text of amount with places decimals, without its trailing zeros
// (nor a point left alone).
QString fixedText(double amount, int places)
{
    QString t = QString::number(amount, 'f', places);
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.'))
        t.chop(1);
    return t;
}

QString decimalText(double amount)
{
    const double a = std::fabs(amount);
    if (a >= 1e13 && a < 1e14)
        return fixedText(amount, 2);
    if (a < 1e-5 || a >= 1e-4)
        return QString::number(amount, 'g', 15);
    // Five leading zeros after the point, then the 15 significant digits.
    return fixedText(amount, 19);
}

} // namespace

QString amountToCapitals(double amount)
{
    if (!std::isfinite(amount))
        return {};
    const QString text = decimalText(amount);
    if (text.isEmpty() || text.size() > 30)
        return {};

    // Read sign, integer digits and fraction digits; anything else (an exponent) refuses.
    bool negative = false;
    QString intDigits, fracDigits;
    int state = 0; // 0 start, 1 after "-", 2 integer part "0", 3 integer digits, 4 after ".", 5 fraction
    for (int i = 0; i <= text.size(); ++i) {
        const QChar c = i < text.size() ? text.at(i) : QChar();
        const bool end = i == text.size();
        const bool digit = !end && c >= u'0' && c <= u'9';
        switch (state) {
        case 0:
        case 1:
            if (state == 0 && c == u'-' && !end) {
                negative = true;
                state = 1;
            } else if (digit) {
                intDigits += c;
                state = c == u'0' ? 2 : 3;
            } else {
                return {};
            }
            break;
        case 2:
        case 3:
            if (end)
                state = 6;
            else if (c == u'.')
                state = 4;
            else if (digit && state == 3)
                intDigits += c;
            else
                return {};
            break;
        case 4:
        case 5:
            if (digit) {
                fracDigits += c;
                state = 5;
            } else if (end && state == 5) {
                state = 6;
            } else {
                return {};
            }
            break;
        }
        if (state == 6)
            break;
    }
    if (state != 6 || intDigits.size() > 17)
        return {};

    if (fracDigits.size() == 1)
        fracDigits += u'0';
    const bool whole = fracDigits.isEmpty() || (fracDigits.at(0) == u'0' && fracDigits.at(1) == u'0');
    const bool zeroInteger = intDigits == QLatin1String("0");

    // An amount below one cent is none, whatever its sign: -0.001 reads 零圆整 as -0.0
    // does, not 负零圆整.
    if (zeroInteger && whole)
        negative = false;
    QString out;
    if (negative)
        out += QString::fromUtf16(u"负");

    // Integer part: walk the digits from the first; g = (p - 1) mod 4 is the place inside
    // a group of four, g = 0 the group's last digit where the group unit is written.
    const int o = int(intDigits.size());
    bool pendingZero = false;
    bool groupHasDigit = false;
    for (int i = 0; i < o; ++i) {
        const int p = o - i;
        const int g = (p - 1) % 4;
        const int d = intDigits.at(i).digitValue();
        if (d == 0) {
            if (g != 0) {
                pendingZero = true;
                continue;
            }
            if (zeroInteger) {
                if (whole)
                    out += QString::fromUtf16(u"零圆");
            } else if (p == 1 || groupHasDigit) {
                // The units place always writes 圆; a higher group only when it holds a digit.
                out += unitOf(p);
                pendingZero = false;
            } else {
                pendingZero = true; // an all-zero group reads as part of the zero run
            }
            groupHasDigit = false;
            continue;
        }
        if (pendingZero) {
            out += QString::fromUtf16(kDigits[0]);
            pendingZero = false;
        }
        out += QString::fromUtf16(kDigits[d]);
        out += unitOf(p);
        groupHasDigit = g != 0;
    }

    if (whole) {
        out += QString::fromUtf16(u"整");
        return out;
    }
    const int jiao = fracDigits.at(0).digitValue();
    const int fen = fracDigits.at(1).digitValue();
    if (jiao != 0)
        out += QString::fromUtf16(kDigits[jiao]) + QString::fromUtf16(u"角");
    else if (!zeroInteger)
        out += QString::fromUtf16(kDigits[0]);
    if (fen != 0)
        out += QString::fromUtf16(kDigits[fen]) + QString::fromUtf16(u"分");
    return out;
}

} // namespace vendrel::report
