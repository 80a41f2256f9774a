// SPDX-License-Identifier: GPL-3.0-or-later
// Zip packages for tests that read workbooks: made here byte by byte, as a writer of
// workbooks makes them, or with the lies a test asks for (stated sizes, one stored part
// named by many entries, a spoiled byte). Needs nothing but Qt's core and zlib, so that
// the workbook reader's fuzz target packs its parts with it too.
//
//   const QByteArray zip = zip::package({{"xl/workbook.xml", workbook}, {"a.txt", text, false}});
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>
#include <zlib.h>

namespace vendrel::client::testing::zip {

inline void put16(QByteArray &b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); }
inline void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v & 0xffff));
    put16(b, quint16(v >> 16));
}

inline QByteArray deflated(const QByteArray &data)
{
    z_stream zs{};
    if (deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("deflateInit2 failed");
    QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END)
        qFatal("deflate failed");
    out.truncate(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

struct Part {
    QString name;
    QByteArray data;
    bool deflate = true;
    qint64 statedSize = -1; // the size the directory states (-1: the true one)
    int copies = 1;         // directory entries that all name this one stored part
    bool spoiled = false;   // its last stored byte changed after its checksum was taken
};

// A zip package as a writer of workbooks makes one, or with the lies a part asks for.
inline QByteArray package(const QVector<Part> &parts)
{
    QByteArray out, directory;
    int entries = 0;
    for (const Part &p : parts) {
        const QByteArray n = p.name.toUtf8();
        QByteArray stored = p.deflate ? deflated(p.data) : p.data;
        if (p.spoiled)
            stored.back() = char(stored.back() ^ 1);
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(p.data.constData()), uInt(p.data.size())));
        const quint32 size = p.statedSize < 0 ? quint32(p.data.size()) : quint32(p.statedSize);
        const quint16 method = p.deflate ? 8 : 0;
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        for (quint16 v : {quint16(20), quint16(0), method, quint16(0), quint16(0)})
            put16(out, v);
        put32(out, crc);
        put32(out, quint32(stored.size()));
        put32(out, size);
        put16(out, quint16(n.size()));
        put16(out, 0);
        out += n + stored;
        for (int c = 0; c < p.copies; ++c, ++entries) {
            put32(directory, 0x02014b50);
            for (quint16 v : {quint16(20), quint16(20), quint16(0), method, quint16(0), quint16(0)})
                put16(directory, v);
            put32(directory, crc);
            put32(directory, quint32(stored.size()));
            put32(directory, size);
            const QByteArray entryName = c == 0 ? n : n + QByteArray::number(c);
            put16(directory, quint16(entryName.size()));
            for (quint16 v : {0, 0, 0, 0})
                put16(directory, v);
            put32(directory, 0);
            put32(directory, offset);
            directory += entryName;
        }
    }
    const quint32 at = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    for (const int v : {0, 0, entries, entries})
        put16(out, quint16(v));
    put32(out, quint32(directory.size()));
    put32(out, at);
    put16(out, 0);
    return out;
}

} // namespace vendrel::client::testing::zip
