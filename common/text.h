// Text measures shared by client and server. Widths count as the old system code page
// did: an ASCII character 1, any other character 2 (a surrogate pair is one character).
#pragma once

#include <QString>
#include <QStringView>

namespace vendrel {

int textWidth(const QString &s);
// The longest prefix of s whose width is at most n, ending between two characters as the
// reader sees them: never inside a surrogate pair, nor before a combining mark, a
// variation selector or a joiner that belongs to the character in front of it.
QString truncateText(const QString &s, int n);
// The same, at most n characters as a text column counts them (PostgreSQL's varchar(n):
// a pair of surrogates is one character, a combining mark another); the cut of a text the
// server makes itself for its column, where .left(n) would count UTF-16 units and could
// leave half a pair.
QString leftCharacters(const QString &s, int n);
// Whether s holds a surrogate that is not one half of a pair (high, then low).
bool hasLoneSurrogate(QStringView s);
// s with each such surrogate replaced by U+FFFD, the replacement character.
QString withoutLoneSurrogates(const QString &s);
// s with the full-width letters, digits and signs an input method types (U+FF01 to
// U+FF5E: Ａ, ０, ＋) and the ideographic blank in their half-width forms (A, 0, +, a
// blank); the characters of `kept` stay as they are.
QString halfWidth(const QString &s, QStringView kept = {});
// The whole number s is written as, as QString::toLongLong reads it, but s holding a NUL
// is none: Qt reads such a text only up to the NUL ("1\0x" would be 1), so that what a
// client sent after it would pass unseen.
qint64 wholeNumber(const QString &s, bool *ok);

} // namespace vendrel
