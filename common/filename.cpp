// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/filename.h"

namespace vendrel {

namespace {
// Builds a bare file name from free text in two passes: characters are dropped or replaced first,
// then the result is cut by its UTF-8 length to leave room for the suffix, which is appended
// unchanged.
constexpr qsizetype kNameBytes = 255; // the longest file name the workstations' file systems hold

bool isControl(char16_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

bool isReserved(char16_t c)
{
    switch (c) {
    case u'/':
    case u'\\':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        return false;
    }
}
} // namespace

QString fileNameFromText(const QString &text, const QString &suffix)
{
    QString name;
    name.reserve(text.size());
    for (const QChar ch : text) {
        if (isControl(ch.unicode()))
            continue;
        name += isReserved(ch.unicode()) ? QChar(u'_') : ch;
    }
    name = name.trimmed();
    // Also true for an empty name, where both counts are 0.
    if (name.count(QLatin1Char('.')) == name.size())
        return QString();
    const qsizetype room = kNameBytes - suffix.toUtf8().size();
    if (name.toUtf8().size() > room) {
        qsizetype bytes = 0;
        qsizetype end = 0;
        while (end < name.size()) {
            // A surrogate pair is measured and kept as one step, so the cut cannot split it.
            const qsizetype step = name.at(end).isHighSurrogate() && end + 1 < name.size() ? 2 : 1;
            const qsizetype width = QStringView(name).mid(end, step).toUtf8().size();
            if (bytes + width > room)
                break;
            bytes += width;
            end += step;
        }
        // The cut may leave a blank at the new end or only dots before it, so both checks run
        // again.
        name = name.left(end).trimmed();
        if (name.count(QLatin1Char('.')) == name.size())
            return QString();
    }
    return name + suffix;
}

} // namespace vendrel
