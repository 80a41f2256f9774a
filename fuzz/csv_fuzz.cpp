// SPDX-License-Identifier: GPL-3.0-or-later
// The look-up files' CSV reader (regions, phone codes) over any file: read whole into its
// lines, each split into its fields. Nothing may crash, hang or grow without bound; a file
// that is no UTF-8, or a line whose quotes do not pair, is refused.
#include "client/common/lookupimport.h"

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

using namespace vendrel::client;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const int fd = memfd_create("list.csv", 0);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != qint64(size))
        __builtin_trap();
    QString error;
    const std::optional<QVector<CsvLine>> lines = readCsvLines(QStringLiteral("/proc/self/fd/%1").arg(fd), &error);
    if (!lines) {
        if (error.isEmpty())
            __builtin_trap();
        return 0;
    }
    int before = 0;
    for (const CsvLine &line : *lines) {
        if (line.number <= before || line.text.contains(QLatin1Char('\n')))
            __builtin_trap(); // lines in order, each without its line end
        before = line.number;
        if (const std::optional<QStringList> fields = csvFields(line.text))
            if (fields->size() > line.text.size() + 1)
                __builtin_trap();
    }
    return 0;
}
