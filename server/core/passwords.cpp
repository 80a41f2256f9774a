/*
 * Turns typed passwords into salted Argon2 hashes, checks them against stored values, and makes
 * random tokens and their digests. A check branches on the stored value: null, empty, a hash or
 * clear text, and reports whether the caller should store a new hash. Hashing and hash checks
 * share one process-wide semaphore, held through a scoped slot. The functions that call libsodium
 * run init first, directly or through their caller.
 */
#include "passwords.h"

#include <sodium.h>

#include <atomic>
#include <mutex>
#include <semaphore>
#include <stdexcept>

namespace vendrel::server::passwords {

void init()
{
    // sodium_init answers 1 when the library was already started, hence the test for >= 0. The
    // result is kept, so after a failed start every later call throws again without another try.
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = sodium_init() >= 0; });
    if (!ok)
        throw std::runtime_error("libsodium cannot start");
}

namespace {
// A hash or check takes 64 MiB for its moment. Calls run on several workers; at most
// this many hashes run at once, so that a flood of logins cannot take the memory.
constexpr int kHashesAtOnce = 2;

// Holds one of the shared places for its scope, waiting in the constructor while none is free. The
// destructor gives the place back also when hash throws. A thread must not take a second slot
// while it holds one, or the holders could wait for each other for ever.
class HashSlot {
public:
    HashSlot() { hashSlots().acquire(); }
    ~HashSlot() { hashSlots().release(); }
    HashSlot(const HashSlot &) = delete;
    HashSlot &operator=(const HashSlot &) = delete;

private:
    static std::counting_semaphore<kHashesAtOnce> &hashSlots()
    {
        static std::counting_semaphore<kHashesAtOnce> s(kHashesAtOnce);
        return s;
    }
};
std::atomic<bool> leastCost{false};

unsigned long long opsLimit()
{
    return leastCost.load() ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
}

size_t memLimit()
{
    return leastCost.load() ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
}
} // namespace

void useLeastCostForTests() { leastCost.store(true); }

QString hash(const QString &plain)
{
    init();
    HashSlot slot;
    const QByteArray p = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The output is zero-terminated ASCII that carries its own salt and limits, so a later check
    // needs nothing but this text.
    if (crypto_pwhash_str(out, p.constData(), quint64(p.size()), opsLimit(), memLimit()) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2id$")) || stored.startsWith(QLatin1String("$argon2i$"));
}

namespace {
QByteArray digestBytes(const QByteArray &in)
{
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char *>(in.constData()), quint64(in.size()),
                       nullptr, 0);
    return QByteArray(reinterpret_cast<const char *>(out), sizeof out);
}

// Made on the first call and kept, so it holds the limits in force at that moment. That first call
// goes through hash and takes a slot of its own.
const QString &dummyHash()
{
    static const QString h = hash(QStringLiteral("no such operator"));
    return h;
}
} // namespace

bool equalConstantTime(const QString &a, const QString &b)
{
    init();
    // Fixed-size digests first, so that neither the length nor the first differing
    // byte shows in the time taken.
    const QByteArray da = digestBytes(a.toUtf8());
    const QByteArray db = digestBytes(b.toUtf8());
    // Both digests have the same fixed size, so the size of one serves for both.
    return sodium_memcmp(da.constData(), db.constData(), size_t(da.size())) == 0;
}

Verdict verify(const QVariant &stored, const QString &typed)
{
    init();
    Verdict v;
    // Null must be tested before the conversion to text: toString turns a null value into an empty
    // string, which would then fall under the stricter empty rule below.
    if (stored.isNull()) {
        v.ok = true;
        v.noPassword = true;
        return v;
    }
    const QString s = stored.toString();
    if (s.isEmpty()) {
        v.noPassword = true;
        v.ok = typed.isEmpty();
        return v;
    }
    if (isHash(s)) {
        const QByteArray h = s.toLatin1();
        v.ok = matchesHash(h, typed);
        // Asked only after a match, because a new hash can be made only from the right typed text.
        // A hash made at the least limits, checked while the interactive ones are in force,
        // matches and asks for a new one.
        if (v.ok)
            v.needsRehash = crypto_pwhash_str_needs_rehash(h.constData(), opsLimit(), memLimit()) != 0;
        return v;
    }
    // A password of old data, kept in clear.
    v.ok = equalConstantTime(s, typed);
    v.needsRehash = v.ok;
    return v;
}

bool matchesHash(const QByteArray &hash, const QString &typed)
{
    init();
    const QByteArray p = typed.toUtf8();
    HashSlot slot;
    return crypto_pwhash_str_verify(hash.constData(), p.constData(), quint64(p.size())) == 0;
}

void verifyDummy(const QString &typed)
{
    init();
    // Fetched before the slot is taken, since the first call hashes under a slot itself. Taking
    // ours first could leave threads waiting on each other.
    const QByteArray h = dummyHash().toLatin1();
    const QByteArray p = typed.toUtf8();
    HashSlot slot;
    if (crypto_pwhash_str_verify(h.constData(), p.constData(), quint64(p.size())) == 0) {
        // the dummy never matches a real password; only the time spent counts
    }
}

QString randomToken(int bytes)
{
    init();
    // The buffer starts without defined content; the next call fills all of it. Hex doubles the
    // length: 24 bytes give 48 characters.
    QByteArray b(bytes, Qt::Uninitialized);
    randombytes_buf(b.data(), size_t(b.size()));
    return QString::fromLatin1(b.toHex());
}

QString digest(const QString &secret)
{
    init();
    // No key or salt goes in, so equal secrets give equal digests and a stored one can be matched
    // by equality. Changing the 24 would leave digests already stored without a match.
    unsigned char out[24];
    const QByteArray in = secret.toUtf8();
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char *>(in.constData()), quint64(in.size()),
                       nullptr, 0);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(out), sizeof out).toHex());
}

} // namespace vendrel::server::passwords
