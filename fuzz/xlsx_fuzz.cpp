// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook reader of the imports over the packages a user brings. An input opening with
// 'Z' is the package file itself; any other input is the parts of a workbook, split at \x01
// (relationships, workbook, shared texts, first sheet, styles, second sheet), packed here as
// a sound package (stored parts with their checksums) so that the XML readers are reached.
// Each read either answers or fails with a reason: nothing may crash, hang or grow without bound.
#include "client/common/xlsxreader.h"

#include <QFile>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

using namespace vendrel::client;

namespace {

void put16(QByteArray &b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); }
void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v & 0xffff));
    put16(b, quint16(v >> 16));
}

QByteArray storedPackage(const QList<QPair<QByteArray, QByteArray>> &parts)
{
    QByteArray out, directory;
    for (const auto &[name, data] : parts) {
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        for (quint16 v : {20, 0, 0, 0, 0})
            put16(out, v);
        put32(out, crc);
        put32(out, quint32(data.size()));
        put32(out, quint32(data.size()));
        put16(out, quint16(name.size()));
        put16(out, 0);
        out += name + data;
        put32(directory, 0x02014b50);
        for (quint16 v : {20, 20, 0, 0, 0, 0})
            put16(directory, v);
        put32(directory, crc);
        put32(directory, quint32(data.size()));
        put32(directory, quint32(data.size()));
        put16(directory, quint16(name.size()));
        for (quint16 v : {0, 0, 0, 0})
            put16(directory, v);
        put32(directory, 0);
        put32(directory, offset);
        directory += name;
    }
    const quint32 at = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    for (const int v : {0, 0, int(parts.size()), int(parts.size())})
        put16(out, quint16(v));
    put32(out, quint32(directory.size()));
    put32(out, at);
    put16(out, 0);
    return out;
}

// The reader reads files by their path: the input goes to a file in memory.
QString fileWith(const QByteArray &bytes)
{
    static const int fd = memfd_create("book.xlsx", 0);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) != bytes.size())
        __builtin_trap();
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray zip;
    if (bytes.startsWith('Z')) {
        zip = bytes.mid(1);
        (void)unzip(zip);
    } else {
        static const char *const kNames[] = {
            "xl/_rels/workbook.xml.rels", "xl/workbook.xml", "xl/sharedStrings.xml",
            "xl/worksheets/sheet1.xml",   "xl/styles.xml",   "xl/worksheets/sheet2.xml"};
        const QList<QByteArray> pieces = bytes.split('\x01');
        QList<QPair<QByteArray, QByteArray>> parts;
        for (qsizetype i = 0; i < pieces.size() && i < qsizetype(std::size(kNames)); ++i)
            parts.append({kNames[i], pieces.at(i)});
        zip = storedPackage(parts);
    }
    const QString path = fileWith(zip);
    QString error;
    const std::optional<XlsxSheetList> list = readXlsxSheetList(path, &error);
    if (!list && error.isEmpty())
        __builtin_trap();
    error.clear();
    const std::optional<XlsxBook> book = readXlsx(path, &error);
    if (!book && error.isEmpty())
        __builtin_trap();
    if (book)
        for (const XlsxRange &r : book->ranges)
            (void)book->table(r.name);
    if (list) {
        QStringList names = list->sheets;
        for (const XlsxRange &r : list->ranges)
            names << r.name;
        for (const QString &name : names.mid(0, 4))
            for (const bool firstRow : {false, true}) {
                XlsxReadOptions o;
                o.only = name;
                o.firstRowOnly = firstRow;
                error.clear();
                const std::optional<XlsxBook> one = readXlsx(path, o, &error);
                if (!one && error.isEmpty())
                    __builtin_trap();
                if (one)
                    (void)one->table(name);
            }
    }
    return 0;
}
