#include "text.h"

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
        w += charWidth(c.unicode());
    }
    return w;
}

QString truncateText(const QString &s, int n)
{
    if (n <= 0)
        return {};
    int w = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const bool pair = c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
        const int cw = charWidth(c.unicode());
        if (w + cw > n)
            return s.left(i);
        w += cw;
        if (pair)
            ++i;
    }
    return s;
}

} // namespace vendrel
