// Text measures shared by client and server. Widths count as the old system code page
// did: an ASCII character 1, any other character 2 (a surrogate pair is one character).
#pragma once

#include <QString>

namespace vendrel {

int textWidth(const QString &s);
// The longest prefix of s whose width is at most n; never splits a character.
QString truncateText(const QString &s, int n);

} // namespace vendrel
