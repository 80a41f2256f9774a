// SPDX-License-Identifier: GPL-3.0-or-later
// CBOR bytes written by hand into one buffer, as QCborValue::toCbor writes them: what
// the server's pages and the calls' frames are made of, without a stream device or a
// tree of values between; and the head of an item read straight from such bytes, for
// the readers that go through them without Qt's stream reader.
//
//   QByteArray out;
//   { CborBytes w(out); w.head(4, 2); w.integer(7); w.text(u"明细"); }   // [7, "明细"]
//   CborHead h;
//   if (readCborHead(p, end, h) && h.major == 4 && !h.indefinite) ...    // an array of h.arg items
#pragma once

#include <QByteArray>
#include <QDate>
#include <QStringView>
#include <QTime>
#include <algorithm>
#include <cstring>
#include <limits>

namespace vendrel {

// CBOR as QCborValue::toCbor writes it (definite lengths, shortest heads, doubles in
// eight bytes), appended to one buffer. The buffer grows ahead of the writing (room()),
// and is cut to what was written when the writer goes.
class CborBytes {
public:
    explicit CborBytes(QByteArray &out) : m_out(out), m_at(out.size()) {}
    ~CborBytes() { m_out.resize(m_at); }
    CborBytes(const CborBytes &) = delete;
    CborBytes &operator=(const CborBytes &) = delete;

    void head(quint8 major, quint64 n)
    {
        char *p = room(9);
        const char m = char(major << 5);
        if (n < 24) {
            p[0] = char(m | char(n));
            m_at += 1;
        } else if (n <= 0xff) {
            p[0] = char(m | 24);
            p[1] = char(n);
            m_at += 2;
        } else if (n <= 0xffff) {
            p[0] = char(m | 25);
            big(p + 1, n, 2);
            m_at += 3;
        } else if (n <= 0xffffffffu) {
            p[0] = char(m | 26);
            big(p + 1, n, 4);
            m_at += 5;
        } else {
            p[0] = char(m | 27);
            big(p + 1, n, 8);
            m_at += 9;
        }
    }
    void integer(qint64 v) { v >= 0 ? head(0, quint64(v)) : head(1, quint64(-1 - v)); }
    void real(double d)
    {
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        char *p = room(9);
        p[0] = char(0xfb);
        big(p + 1, bits, 8);
        m_at += 9;
    }
    void null() { byte(char(0xf6)); }
    void undefined() { byte(char(0xf7)); }
    void boolean(bool b) { byte(char(b ? 0xf5 : 0xf4)); }
    void bytes(const QByteArray &b)
    {
        head(2, quint64(b.size()));
        raw(b.constData(), b.size());
    }
    void ascii(const char *s, qsizetype n)
    {
        head(3, quint64(n));
        raw(s, n);
    }
    void text(QStringView s)
    {
        // Most texts (codes, numbers, dates) are ASCII: written in one pass, unless a
        // character beyond it turns up, which starts again below.
        const qsizetype start = m_at;
        head(3, quint64(s.size()));
        {
            auto *p = reinterpret_cast<unsigned char *>(room(s.size()));
            const char16_t *u = s.utf16();
            qsizetype i = 0;
            while (i < s.size() && u[i] < 0x80) {
                p[i] = (unsigned char)u[i];
                ++i;
            }
            if (i == s.size()) {
                m_at += s.size();
                return;
            }
        }
        m_at = start;
        // UTF-8 written in place; a string with a surrogate goes through Qt's own
        // converter, so that unpaired ones come out as Qt writes them.
        qsizetype n = 0;
        for (const QChar c : s) {
            const char16_t u = c.unicode();
            if (u >= 0xd800 && u <= 0xdfff) {
                const QByteArray utf8 = s.toUtf8();
                head(3, quint64(utf8.size()));
                raw(utf8.constData(), utf8.size());
                return;
            }
            n += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        }
        head(3, quint64(n));
        auto *p = reinterpret_cast<unsigned char *>(room(n));
        m_at += n;
        for (const QChar c : s) {
            const char16_t u = c.unicode();
            if (u < 0x80) {
                *p++ = (unsigned char)u;
            } else if (u < 0x800) {
                *p++ = (unsigned char)(0xc0 | (u >> 6));
                *p++ = (unsigned char)(0x80 | (u & 0x3f));
            } else {
                *p++ = (unsigned char)(0xe0 | (u >> 12));
                *p++ = (unsigned char)(0x80 | ((u >> 6) & 0x3f));
                *p++ = (unsigned char)(0x80 | (u & 0x3f));
            }
        }
    }
    // "yyyy-mm-dd", with " hh:mm:ss" when a time is given, as formatDate and
    // formatDateTime write them; false for a date they hand to Qt.
    bool date(const QDate &d, const QTime *t)
    {
        if (!d.isValid() || d.year() < 1000 || d.year() > 9999)
            return false;
        char s[19];
        put(s, d.year() / 100);
        put(s + 2, d.year() % 100);
        s[4] = '-';
        put(s + 5, d.month());
        s[7] = '-';
        put(s + 8, d.day());
        if (!t) {
            ascii(s, 10);
            return true;
        }
        s[10] = ' ';
        put(s + 11, t->hour());
        s[13] = ':';
        put(s + 14, t->minute());
        s[16] = ':';
        put(s + 17, t->second());
        ascii(s, 19);
        return true;
    }

private:
    // Room for n more bytes at the writing place (m_at), which the caller moves on.
    char *room(qsizetype n)
    {
        if (m_at + n > m_out.size())
            m_out.resize(std::max(m_at + n, m_out.size() + m_out.size() / 2 + 4096));
        return m_out.data() + m_at;
    }
    void byte(char c)
    {
        *room(1) = c;
        ++m_at;
    }
    void raw(const char *s, qsizetype n)
    {
        if (n > 0)
            std::memcpy(room(n), s, size_t(n));
        m_at += n;
    }
    static void big(char *p, quint64 v, int n)
    {
        for (int i = 0; i < n; ++i)
            p[i] = char((v >> (8 * (n - 1 - i))) & 0xff);
    }
    static void put(char *p, int v)
    {
        p[0] = char('0' + v / 10);
        p[1] = char('0' + v % 10);
    }

    QByteArray &m_out;
    qsizetype m_at; // where the next byte goes; the bytes past it are room
};

// The head of an item: its major type, its additional information, its argument (a
// whole number, a length, a simple value or a float's bits) and where its content starts.
// An indefinite length (information 31, for strings, arrays and maps) has no argument.
struct CborHead {
    int major = 0;
    int info = 0;
    quint64 arg = 0;
    bool indefinite = false;
    const quint8 *content = nullptr;
};

// The head of the item at p, before end; false for a head cut short, a reserved value,
// or information 31 where no indefinite length may stand (a break is for its reader).
inline bool readCborHead(const quint8 *p, const quint8 *end, CborHead &h)
{
    if (p >= end)
        return false;
    h.major = *p >> 5;
    h.info = *p & 0x1f;
    h.indefinite = false;
    if (h.info < 24) {
        h.arg = quint64(h.info);
        h.content = p + 1;
        return true;
    }
    if (h.info == 31) {
        h.indefinite = true;
        h.arg = 0;
        h.content = p + 1;
        return h.major >= 2 && h.major <= 5;
    }
    if (h.info > 27)
        return false;
    const int bytes = 1 << (h.info - 24);
    if (end - p <= bytes)
        return false;
    quint64 v = 0;
    for (int i = 1; i <= bytes; ++i)
        v = v << 8 | p[i];
    h.arg = v;
    h.content = p + 1 + bytes;
    return true;
}

// The whole number of a head of major type 0 or 1 (-1 - arg), when a 64-bit integer
// holds it; false for any other head.
inline bool cborInteger(const CborHead &h, qint64 &out)
{
    if ((h.major != 0 && h.major != 1) || h.arg > quint64(std::numeric_limits<qint64>::max()))
        return false;
    out = h.major == 0 ? qint64(h.arg) : -1 - qint64(h.arg);
    return true;
}

} // namespace vendrel
