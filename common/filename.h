// SPDX-License-Identifier: GPL-3.0-or-later
// The file name a save dialog proposes, or a file is written under, made from a text a
// clerk or the server chose (a form's caption, a report's title, a stored name): a bare
// name that opens the dialog in its own folder and that a workstation accepts.
#pragma once

#include <QString>

namespace vendrel {

// text + suffix as a bare file name: the characters no file name holds on one of the
// workstations ("/" "\" ":" "*" "?" "\"" "<" ">" "|") each written as "_", control
// characters dropped, blanks at either end trimmed, and the text cut (between two
// characters, never inside a surrogate pair) so that the whole name takes at most 255
// bytes in UTF-8. Empty when nothing is left of the text but dots ("", ".", "..."),
// since such a name names a folder or nothing. A plain title comes back as it is.
QString fileNameFromText(const QString &text, const QString &suffix = {});

} // namespace vendrel
