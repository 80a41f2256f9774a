// Text measures shared by client and server. Widths count as the old system code page
// did: an ASCII character 1, any other character 2 (a surrogate pair is one character).
#pragma once

#include <QString>
#include <QStringView>

namespace vendrel {

int textWidth(const QString &s);
// The longest prefix of s whose width is at most n; never splits a character.
QString truncateText(const QString &s, int n);
// s with the full-width letters, digits and signs an input method types (U+FF01 to
// U+FF5E: Ａ, ０, ＋) and the ideographic blank in their half-width forms (A, 0, +, a
// blank); the characters of `kept` stay as they are.
QString halfWidth(const QString &s, QStringView kept = {});

} // namespace vendrel
