// SPDX-License-Identifier: GPL-3.0-or-later
// The pinyin initials of a text (namecode), the same on the client, which stores them
// beside names, and in the databases, where searches compute them (aa_getnamecode).
// A GB2312 Chinese character becomes the upper-case letter of its initial ("[" for the
// radical components without a reading of their own); every other character, ASCII
// included, is copied unchanged. No length limit.
#pragma once

#include <QByteArray>
#include <QString>

namespace vendrel {

QString nameCode(const QString &text);

// The letter of one character, or 0 when it is copied unchanged.
char nameCodeInitial(char16_t c);

// The whole table for the database function: byte i is the letter of the character
// kNameCodeFirst + i, or 0.
inline constexpr char16_t kNameCodeFirst = 0x4E00;
inline constexpr char16_t kNameCodeLast = 0x9FA0;
QByteArray nameCodeTable();

} // namespace vendrel
