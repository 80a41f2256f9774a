// SPDX-License-Identifier: GPL-3.0-or-later
#include "serialtext.h"

namespace vendrel {

QString halfWidthSerial(const QString &s)
{
    QString out = s;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u == 0x3000)
            c = QLatin1Char(' ');
        else if (u >= 0xFF01 && u <= 0xFF5E && u != 0xFF0C)
            c = QChar(char16_t(u - 0xFEE0));
    }
    return out;
}

QString keptSerial(const QString &s)
{
    const QString folded = halfWidthSerial(s);
    qsizetype n = folded.size();
    while (n > 0 && folded.at(n - 1) == QLatin1Char(' '))
        --n;
    return n == 0 ? s : folded.left(n);
}

QString comparableSerial(const QString &s) { return keptSerial(s).toLower(); }

} // namespace vendrel
