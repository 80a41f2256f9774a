/*
 * Texts are measured, cut and repaired here by walking their UTF-16 units, and wherever characters
 * are counted a high surrogate takes the low one after it along. Both cuts share prefixWithin and
 * differ only in the measure they hand it, so a change to how it finds the end changes both. No
 * state is kept between calls.
 */
#include "text.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace vendrel {

namespace {
inline int charWidth(char16_t c) { return c < 0x80 ? 1 : 2; }
} // namespace

QString halfWidth(const QString &s, QStringView kept)
{
    QString out = s;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if ((u != 0x3000 && (u < 0xFF01 || u > 0xFF5E)) || kept.contains(c))
            continue;
        // U+FF01 to U+FF5E lie 0xFEE0 above ASCII in the same order: U+FF21 less 0xFEE0 is 0x41,
        // an A. The blank U+3000 is outside that run and needs its own case.
        c = u == 0x3000 ? QLatin1Char(' ') : QChar(char16_t(u - 0xFEE0));
    }
    return out;
}

int textWidth(const QString &s)
{
    int w = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        // A pair is counted by its high half alone, so it adds 2 once and not 4.
        w += charWidth(c.unicode());
    }
    return w;
}

namespace {
// The longest prefix of s ending at a boundary between user-perceived characters whose
// measure is at most n; measure(c) is what one code point (c its first unit) counts.
template <typename Measure> QString prefixWithin(const QString &s, int n, Measure measure)
{
    if (n <= 0)
        return {};
    qsizetype fits = -1; // where the measure first passes n, in UTF-16 units
    int m = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        m += measure(c);
        if (m > n) {
            fits = i;
            break;
        }
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
    }
    if (fits < 0)
        return s;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, s);
    // The limit may fall inside what is read as one character: for an e and a combining accent
    // with n = 1, fits is 1, which is no boundary, so the cut goes back to 0 and the result is
    // empty.
    graphemes.setPosition(fits);
    if (!graphemes.isAtBoundary())
        graphemes.toPreviousBoundary();
    return s.left(std::max<qsizetype>(0, graphemes.position()));
}
} // namespace

QString truncateText(const QString &s, int n)
{
    return prefixWithin(s, n, [](QChar c) { return charWidth(c.unicode()); });
}

QString leftCharacters(const QString &s, int n)
{
    // Units are never fewer than code points, so a text this short surely fits; a longer one may
    // still fit if it holds pairs.
    if (s.size() <= n)
        return s;
    return prefixWithin(s, n, [](QChar) { return 1; });
}

qint64 wholeNumber(const QString &s, bool *ok)
{
    if (s.contains(QChar(0))) {
        *ok = false;
        return 0;
    }
    return s.toLongLong(ok);
}

bool hasLoneSurrogate(QStringView s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!c.isSurrogate())
            continue;
        if (c.isLowSurrogate() || i + 1 == s.size() || !s[i + 1].isLowSurrogate())
            return true;
        ++i;
    }
    return false;
}

QString withoutLoneSurrogates(const QString &s)
{
    if (!hasLoneSurrogate(s))
        return s;
    QString out = s;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (c.isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

} // namespace vendrel
