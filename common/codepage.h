// SPDX-License-Identifier: GPL-3.0-or-later
// Texts in the Chinese code pages the workstations and their files use (ICU's
// converters): GBK, whose bytes the dialogs count and the SMS modem sends, and GB18030,
// the system code page of the administrator's text files, which holds every character.
//
//   const std::optional<QByteArray> bytes = toCodePage("GBK", text, true); // '?' for what GBK lacks
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vendrel {

// The text in the code page named as ICU names it. With substitute, a character the page
// lacks becomes '?'; without, it becomes the page's own substitute. None when the page
// is missing or the text cannot be converted.
std::optional<QByteArray> toCodePage(const char *codePage, const QString &text, bool substitute = false);
// Bytes in the code page as text; none when the page is missing or the bytes cannot be read.
std::optional<QString> fromCodePage(const char *codePage, const QByteArray &bytes);

} // namespace vendrel
