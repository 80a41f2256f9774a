// SPDX-License-Identifier: GPL-3.0-or-later
#include "serialtext.h"

#include "text.h"

namespace vendrel {

// The full-width comma stays: folded it would be the separator of a list of numbers.
QString halfWidthSerial(const QString &s) { return halfWidth(s, u"\uFF0C"); }

QString keptSerial(const QString &s)
{
    // Folding comes first: it turns the ideographic blank into the ASCII one, the only blank the
    // loop below takes off.
    const QString folded = halfWidthSerial(s);
    qsizetype n = folded.size();
    while (n > 0 && folded.at(n - 1) == QLatin1Char(' '))
        --n;
    return n == 0 ? s : folded.left(n);
}

QString comparableSerial(const QString &s) { return keptSerial(s).toLower(); }

bool serialHasInvisible(const QString &s)
{
    for (const QChar c : s) {
        // The ASCII blank is itself a Separator_Space, so it must be passed over before the
        // switch, or "A 1" would be reported.
        if (c == QLatin1Char(' ') || c.isSurrogate())
            continue;
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            break;
        }
    }
    return false;
}

// Blanks only come back whole from keptSerial; trimmed() is what makes them empty here.
QString comparablePlate(const QString &s) { return comparableSerial(s).trimmed(); }

} // namespace vendrel
