/*
 * Turns texts into ICU sort keys whose byte order is the collation order, and compares texts
 * either directly or through those keys. One prototype collator is configured once and then only
 * cloned, so direct comparison, single keys and bulk keys all follow the same rules. In bulk,
 * compute fills one arena per chunk, joins the threads and appends the arenas to the shared one;
 * compare then reads only the stored entries, so a slot must be computed before it is compared.
 */
#include "collation.h"

#include <unicode/ucol.h>

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace vendrel::client {

namespace {

struct CollatorDeleter {
    void operator()(UCollator *c) const { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorDeleter>;

// The prototype collator; every thread works on its own clone.
const UCollator *prototype()
{
    static CollatorPtr proto = [] {
        UErrorCode err = U_ZERO_ERROR;
        UCollator *c = ucol_open("zh", &err);
        if (U_FAILURE(err)) {
            // ICU calls return at once when the code passed in already holds a failure, so it is
            // reset before the root collator is tried.
            err = U_ZERO_ERROR;
            c = ucol_open("", &err);
        }
        if (c) {
            err = U_ZERO_ERROR;
            ucol_setStrength(c, UCOL_SECONDARY);
            // With numeric collation off, digits compare one by one: "a10" comes before "a2".
            ucol_setAttribute(c, UCOL_NUMERIC_COLLATION, UCOL_OFF, &err);
            // "zh" moves Han before Latin; keep the order of the Chinese system
            // collation instead: digits, Latin letters, then Han by pinyin.
            err = U_ZERO_ERROR;
            const int32_t none = UCOL_REORDER_CODE_NONE;
            ucol_setReorderCodes(c, &none, 1, &err);
        }
        return CollatorPtr(c);
    }();
    return proto.get();
}

CollatorPtr cloneCollator()
{
    UErrorCode err = U_ZERO_ERROR;
    return CollatorPtr(ucol_clone(prototype(), &err));
}

// Thread-local collator for the single-text functions.
UCollator *localCollator()
{
    // One clone per thread, made on first use and closed when the thread ends, so callers need no
    // lock.
    thread_local CollatorPtr c = cloneCollator();
    return c.get();
}

void appendKey(UCollator *coll, QStringView s, std::string &arena, std::uint32_t *off, std::uint32_t *len)
{
    uint8_t buf[256];
    const UChar *u = reinterpret_cast<const UChar *>(s.utf16());
    // The view need not end in a zero, so its length is passed. The result is the full size
    // needed, even when that exceeds the buffer.
    int32_t n = ucol_getSortKey(coll, u, int32_t(s.size()), buf, sizeof buf);
    *off = std::uint32_t(arena.size());
    if (n <= int32_t(sizeof buf)) {
        arena.append(reinterpret_cast<const char *>(buf), size_t(n));
    } else {
        // A result above 256 means buf holds no complete key, so the key is made again in a buffer
        // of exactly that size.
        std::string big(size_t(n), '\0');
        n = ucol_getSortKey(coll, u, int32_t(s.size()), reinterpret_cast<uint8_t *>(big.data()), n);
        arena.append(big.data(), size_t(n));
    }
    *len = std::uint32_t(n); // includes the terminating zero, so never 0
}

// Reading the bytes as big-endian makes integer order equal byte order. Shorter keys are padded
// with zeros: 2A 01 00 becomes 0x2A01000000000000.
std::uint64_t prefixOf(const char *p, std::uint32_t len)
{
    unsigned char b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(b, p, std::min<std::uint32_t>(len, 8));
    return qFromBigEndian<std::uint64_t>(b);
}

} // namespace

int collateCompare(const QString &a, const QString &b)
{
    const UCollationResult r = ucol_strcoll(localCollator(), reinterpret_cast<const UChar *>(a.utf16()),
                                            int32_t(a.size()), reinterpret_cast<const UChar *>(b.utf16()),
                                            int32_t(b.size()));
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

QByteArray collationKey(const QString &s)
{
    std::string arena;
    std::uint32_t off = 0, len = 0;
    appendKey(localCollator(), s, arena, &off, &len);
    return QByteArray(arena.data(), qsizetype(len));
}

void TextSortKeys::clear()
{
    m_arena.clear();
    m_entries.clear();
    m_valid.clear();
}

void TextSortKeys::compute(const QVector<int> &slotList, int slotCount,
                           const std::function<std::optional<QStringView>(int)> &text)
{
    // The tables only grow here; new slots stay invalid until their key is made.
    if (int(m_entries.size()) < slotCount) {
        m_entries.resize(size_t(slotCount));
        m_valid.resize(size_t(slotCount), 0);
    }
    const int n = int(slotList.size());
    if (n == 0)
        return;
    // Keys are made in chunks, each in an arena of its own, then appended.
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    const int threads = n < 20000 ? 1 : int(std::min<unsigned>(hw, 8));
    struct Chunk {
        std::string arena;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> keys; // offset in chunk, length
    };
    std::vector<Chunk> chunks(static_cast<size_t>(threads));
    auto work = [&](int t) {
        CollatorPtr coll = cloneCollator();
        // The 64-bit product cannot overflow. With 20000 slots and 8 threads, chunk 3 covers 7500
        // up to but excluding 10000.
        const int begin = int(qint64(n) * t / threads);
        const int end = int(qint64(n) * (t + 1) / threads);
        Chunk &c = chunks[size_t(t)];
        c.arena.reserve(size_t(end - begin) * 24);
        c.keys.resize(size_t(end - begin));
        for (int i = begin; i < end; ++i) {
            const std::optional<QStringView> s = text(slotList[i]);
            auto &k = c.keys[size_t(i - begin)];
            if (!s) {
                // Length 0 marks null; an empty text still has its terminator, so the two stay
                // distinct.
                k = {0, 0};
                continue;
            }
            appendKey(coll.get(), *s, c.arena, &k.first, &k.second);
        }
    };
    if (threads == 1) {
        work(0);
    } else {
        std::vector<std::thread> pool;
        for (int t = 1; t < threads; ++t)
            pool.emplace_back(work, t);
        // The calling thread takes chunk 0, so 8 chunks need 7 extra threads.
        work(0);
        for (auto &th : pool)
            th.join();
    }
    // Stale keys of recomputed slotList stay in the arena until every slot is made again.
    if (n >= slotCount)
        m_arena.clear();
    for (int t = 0; t < threads; ++t) {
        const Chunk &c = chunks[size_t(t)];
        // Offsets were counted within the chunk; a key at 40 lands at 1040 if the arena already
        // held 1000 bytes.
        const std::uint32_t base = std::uint32_t(m_arena.size());
        m_arena.append(c.arena);
        // Must match the split used in work, or keys would go to the wrong slots.
        const int begin = int(qint64(n) * t / threads);
        for (size_t j = 0; j < c.keys.size(); ++j) {
            const int slot = slotList[begin + int(j)];
            Entry &e = m_entries[size_t(slot)];
            e.length = c.keys[j].second;
            e.offset = base + c.keys[j].first;
            e.prefix = e.length ? prefixOf(m_arena.data() + e.offset, e.length) : 0;
            m_valid[size_t(slot)] = 1;
        }
    }
}

int TextSortKeys::compare(int a, int b) const
{
    const Entry &x = m_entries[size_t(a)];
    const Entry &y = m_entries[size_t(b)];
    // Two nulls give 0, and a null against a text gives -1 or 1.
    if (!x.length || !y.length)
        return (x.length ? 1 : 0) - (y.length ? 1 : 0);
    if (x.prefix != y.prefix)
        return x.prefix < y.prefix ? -1 : 1;
    const std::uint32_t n = std::min(x.length, y.length);
    // Equal prefixes settle the first 8 bytes, so only the rest is compared, and only when both
    // keys are longer than that.
    if (n > 8) {
        const int c = std::memcmp(m_arena.data() + x.offset + 8, m_arena.data() + y.offset + 8, n - 8);
        if (c)
            return c;
    }
    return x.length < y.length ? -1 : (x.length > y.length ? 1 : 0);
}

} // namespace vendrel::client
