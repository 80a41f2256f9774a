// Pinyin collation of Chinese text: sort keys from ICU's "zh" collator (whose default
// order is pinyin), secondary strength so that case is ignored. Keys of many texts are
// made in parallel and kept in one arena, each with its first eight bytes as an
// integer, so that sorting 100,000 texts compares mostly integers.
#pragma once

#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vendrel::client {

// Compares two texts by pinyin collation (<0, 0, >0).
int collateCompare(const QString &a, const QString &b);
// The collation sort key of one text (byte order = collation order).
QByteArray collationKey(const QString &s);

class TextSortKeys {
public:
    // (Re)computes the keys of the given slots; text(slot) answers the text of a slot
    // or nothing for a null value. text() is called from several threads at once and
    // must only read.
    void compute(const QVector<int> &slotList, int slotCount,
                 const std::function<std::optional<QStringView>(int)> &text);
    void clear();
    int size() const { return int(m_entries.size()); }
    bool valid(int slot) const { return slot < int(m_valid.size()) && m_valid[slot]; }
    void invalidate(int slot)
    {
        if (slot < int(m_valid.size()))
            m_valid[slot] = 0;
    }
    // Orders two slots: nulls first, then by key.
    int compare(int a, int b) const;

private:
    struct Entry {
        std::uint64_t prefix = 0; // first 8 key bytes, big-endian
        std::uint32_t offset = 0;
        std::uint32_t length = 0; // 0 for null
    };
    std::string m_arena;
    std::vector<Entry> m_entries;
    std::vector<std::uint8_t> m_valid;
};

} // namespace vendrel::client
