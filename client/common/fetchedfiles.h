// SPDX-License-Identifier: GPL-3.0-or-later
// A stored document the server hands back (a shared document, a contract's document),
// written into the client's Tmp folder before the desktop opens it. The document is a
// customer's or a colleague's, so the file is for the user alone, whatever the umask,
// and it lands in that folder under its stored name's last part only. Other files that
// hold customers' data for the desktop to open (the service map's page) are written the
// same way.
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

// Writes bytes to path as a new file of mode 0600 (whatever held the name before, a file
// or a link, goes first; the file is never reached through a link): false when it
// cannot be written whole, and nothing is then left under the name.
bool writeOwnFile(const QString &path, const QByteArray &bytes);

} // namespace vendrel::client
