// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook reader of the imports over the packages a user brings. An input opening with
// 'Z' is the package file itself; any other input is the parts of a workbook, split at \x01
// (relationships, workbook, shared texts, first sheet, styles, second sheet), packed as a
// sound package (stored parts with their checksums) so that the XML readers are reached.
// Each read either answers or fails with a reason: nothing may crash, hang or grow without bound.
#include "client/common/xlsxreader.h"
#include "client/testing/zippackage.h"

#include <QFile>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

using namespace vendrel::client;
using vendrel::client::testing::zip::Part;

namespace {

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
        QVector<Part> parts;
        for (qsizetype i = 0; i < pieces.size() && i < qsizetype(std::size(kNames)); ++i)
            parts.append(Part{QString::fromLatin1(kNames[i]), pieces.at(i), false});
        zip = testing::zip::package(parts);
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
            for (const int way : {0, 1, 2}) {
                // The whole sheet, its first row, and the whole sheet with its cells handed over.
                XlsxReadOptions o;
                o.only = name;
                o.firstRowOnly = way == 1;
                qsizetype handed = 0;
                if (way == 2)
                    o.cells = [&handed](int, int, XlsxCell &&) { ++handed; };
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
