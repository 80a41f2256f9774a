// SPDX-License-Identifier: GPL-3.0-or-later
// A stored document the server hands back (a shared document, a contract's document),
// written into the client's Tmp folder before the desktop opens it. The document is a
// customer's or a colleague's, so the file is for the user alone, whatever the umask,
// and it lands in that folder under its stored name's last part only.
#pragma once

#include <QByteArray>
#include <QString>

namespace vendrel::client {

// Writes bytes to folder/<last part of storedName> (the folder made when missing) and
// answers that path, or an empty text when the name leaves no file name ("", ".", "..",
// a NUL) or the file cannot be written whole (nothing is then left under the name).
// Whatever held the name before (a file, a link) is replaced by a new file of mode
// 0600 that is never reached through a link.
QString writeFetchedDocument(const QString &folder, const QString &storedName, const QByteArray &bytes);

} // namespace vendrel::client
