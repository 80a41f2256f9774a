// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepage.h"

#include <unicode/ucnv.h>

#include <cstring>
#include <memory>
#include <vector>

namespace vendrel {

namespace {
struct ConverterDeleter {
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterDeleter>;

struct Open {
    const char *codePage;
    bool substitute;
    ConverterPtr converter;
};

// One converter of each kind on each thread, reset before each use: opening one is the
// costly part, and texts are converted often (the byte count of every typed text).
UConverter *converter(const char *codePage, bool substitute)
{
    thread_local std::vector<Open> open;
    for (const Open &o : open)
        if (o.substitute == substitute && std::strcmp(o.codePage, codePage) == 0)
            return o.converter.get();
    UErrorCode err = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open(codePage, &err));
    if (U_FAILURE(err))
        return nullptr;
    if (substitute) {
        err = U_ZERO_ERROR;
        ucnv_setSubstChars(c.get(), "?", 1, &err);
    }
    open.push_back({codePage, substitute, std::move(c)});
    return open.back().converter.get();
}
} // namespace

std::optional<QByteArray> toCodePage(const char *codePage, const QString &text, bool substitute)
{
    if (text.isEmpty())
        return QByteArray();
    UConverter *c = converter(codePage, substitute);
    if (!c)
        return std::nullopt;
    ucnv_resetFromUnicode(c);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t cap = int32_t(text.size()) * 4 + 4;
    QByteArray out(cap, Qt::Uninitialized);
    const int32_t n =
        ucnv_fromUChars(c, out.data(), cap, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &err);
    if (U_FAILURE(err))
        return std::nullopt;
    out.truncate(n);
    return out;
}

std::optional<QString> fromCodePage(const char *codePage, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    UConverter *c = converter(codePage, false);
    if (!c)
        return std::nullopt;
    ucnv_resetToUnicode(c);
    UErrorCode err = U_ZERO_ERROR;
    QString out(bytes.size() + 2, Qt::Uninitialized);
    const int32_t n = ucnv_toUChars(c, reinterpret_cast<UChar *>(out.data()), int32_t(out.size()), bytes.constData(),
                                    int32_t(bytes.size()), &err);
    if (U_FAILURE(err))
        return std::nullopt;
    out.truncate(n);
    return out;
}

} // namespace vendrel
