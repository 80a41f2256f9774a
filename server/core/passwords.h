// Operator passwords and login secrets. Passwords are kept as libsodium password
// hashes (Argon2id, interactive limits); a stored value that is not such a hash is a
// password of old data in clear, accepted once and replaced by a hash by the caller.
// A null stored value means "no password" (any typed text is accepted); the empty
// text is the empty password. Every comparison runs in time independent of where
// the texts differ.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace vendrel::server::passwords {

// Prepares libsodium once; throws std::runtime_error when it cannot start.
void init();

// A new salted hash of plain (at most 128 characters as stored). Throws std::runtime_error.
QString hash(const QString &plain);
// From now on new hashes, and the check whether a stored hash needs a new one, use
// libsodium's least limits instead of the interactive ones. Test processes only: their
// fixtures sign operators in by the thousand, and a hash at the interactive limits
// takes 64 MiB and most of a second of processor time. A check always uses the limits
// written in the stored hash, so the code that runs is the same.
void useLeastCostForTests();
// Whether stored is one of our hashes.
bool isHash(const QString &stored);

struct Verdict {
    bool ok = false;
    bool noPassword = false;   // the stored value is null or empty: nothing secret was checked
    bool needsRehash = false;  // accepted, but the stored value should become a new hash
};
// Checks a typed password against the stored value (null, empty, hash or old clear text).
Verdict verify(const QVariant &stored, const QString &typed);
// Whether typed matches a libsodium password hash; takes its turn with the other hash
// checks and hashes, so that a flood of attempts cannot take the memory.
bool matchesHash(const QByteArray &hash, const QString &typed);
// The same work as a real check against a hash, for a name that has no stored value,
// so that answers take as long for unknown operators as for known ones.
void verifyDummy(const QString &typed);

// Equality of two texts in constant time.
bool equalConstantTime(const QString &a, const QString &b);

// A fresh random secret: bytes random bytes as lower-case hex.
QString randomToken(int bytes = 24);
// A one-way digest of a secret (48 hex characters), for storing and matching tokens.
QString digest(const QString &secret);

} // namespace vendrel::server::passwords
