// The member password of the provider's portal (xt_accountset.memberpwd): kept only in
// a protected form, "m1:" and the base64 of a random nonce and the password sealed
// with a key of the server (libsodium's secretbox), so that the settings row, a backup
// of the database or a copy of it shows no password. The key is the file "member.key"
// in the server's folder (32 random bytes, readable by the server's user only), made
// on first use. The protection is reversible for the server that holds the key; a
// stored value without the prefix is a password of older data, kept in clear.
#pragma once

#include <QByteArray>
#include <QString>

namespace vendrel::server::membersecret {

// The longest member name and password accepted, in GBK bytes (the dialog's limits).
constexpr int kMostNameBytes = 50;
constexpr int kMostPasswordBytes = 20;

// The key kept in home; made (with its folder) when missing, once: callers that come to
// make it at the same moment (threads, processes) all get the one key that stays, and a
// key made is on disk, its name too, before anything is sealed with it. Throws
// std::runtime_error when it can be neither read nor made.
QByteArray keyOf(const QString &home);

// The protected form of plain under key; the empty text stays empty (no password).
QString protect(const QString &plain, const QByteArray &key);
// Whether stored is a protected form.
bool isProtected(const QString &stored);
// The password of a stored value: a protected form opened with key, an older value
// as it is. False when a protected form does not open with key.
bool reveal(const QString &stored, const QByteArray &key, QString *plain);

} // namespace vendrel::server::membersecret
