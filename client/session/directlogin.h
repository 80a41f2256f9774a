// SPDX-License-Identifier: GPL-3.0-or-later
// A login without the login dialogs, for the program's check of its own forms and for
// the tests that run against a real server: the server's first account set, then one
// operator with a password. Publishing the session to the forms is the caller's step.
//
//   if (!openFirstAccountSet(session, &why) || !logInOperator(session, staffId, name, password, &why)) ...
//   PublishSession(session);
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vendrel::client {

class ClientSession;

// Connects (the state's server address and port) and opens the server's first account
// set. False with the reason otherwise.
bool openFirstAccountSet(ClientSession &s, QString *why);
// Logs the operator in; on success the session's state holds him as the login dialog
// leaves it. False with the reason otherwise.
bool logInOperator(ClientSession &s, qint64 staffId, const QString &name, const QString &password, QString *why);

// A list of form classes, one a line; "#" starts a comment. Empty when the file cannot
// be read.
std::optional<QStringList> readFormsFile(const QString &path);

} // namespace vendrel::client
