// SPDX-License-Identifier: GPL-3.0-or-later
#include "serialtext.h"

#include "text.h"

namespace vendrel {

// The full-width comma stays: folded it would be the separator of a list of numbers.
QString halfWidthSerial(const QString &s) { return halfWidth(s, u"\uFF0C"); }

QString keptSerial(const QString &s)
{
    const QString folded = halfWidthSerial(s);
    qsizetype n = folded.size();
    while (n > 0 && folded.at(n - 1) == QLatin1Char(' '))
        --n;
    return n == 0 ? s : folded.left(n);
}

QString comparableSerial(const QString &s) { return keptSerial(s).toLower(); }

QString comparablePlate(const QString &s) { return comparableSerial(s).trimmed(); }

} // namespace vendrel
