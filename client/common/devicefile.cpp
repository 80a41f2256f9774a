// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/common/devicefile.h"

#include "client/common/textutil.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <optional>

namespace vendrel::client {

namespace {
const QString kTooLarge = QStringLiteral("您要导入的文件大于32M，不是盘点机导出的文本文件，请重新选择！");
const QString kNotAFile = QStringLiteral("您要导入的文件不是盘点机导出的文本文件，请重新选择！");
const QString kNotText = QStringLiteral("您要导入的文件含有空字符，不是盘点机导出的文本文件，请重新选择！");
const QString kTooManyLines =
    QStringLiteral("您要导入的文件超过%1行，不是盘点机导出的文本文件，请重新选择！").arg(kMaxDeviceLines);

// The lines of a text as the imports split it: each ends at CR LF, LF or CR, and the break
// after the last line starts no further line.
qsizetype lineCount(const QString &text)
{
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') ||
            (c == QLatin1Char('\r') && (i + 1 == text.size() || text.at(i + 1) != QLatin1Char('\n'))))
            ++breaks;
    }
    const bool closed = text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'));
    return text.isEmpty() ? 0 : breaks + (closed ? 0 : 1);
}
} // namespace

QString deviceText(const QByteArray &bytes)
{
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    return marked ? QStringDecoder(*marked).decode(bytes) : fromGbk(bytes);
}

DeviceFile readDeviceText(const QString &path)
{
    DeviceFile d;
    // A path naming something other than a file or a folder (a device, as a link may name
    // one, or a pipe) is no device's file: a device's bytes never end, and a pipe's
    // opening waits for a writer that may never come.
    if (const QFileInfo info(path); info.exists() && !info.isFile() && !info.isDir()) {
        d.opened = true;
        d.refusal = kNotAFile;
        return d;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return d;
    d.opened = true;
    if (f.size() > kMaxDeviceFile) {
        d.refusal = kTooLarge;
        return d;
    }
    d.text = deviceText(f.readAll());
    if (d.text.contains(QChar(0))) {
        d.text.clear();
        d.refusal = kNotText;
    } else if (lineCount(d.text) > kMaxDeviceLines) {
        d.text.clear();
        d.refusal = kTooManyLines;
    }
    return d;
}

} // namespace vendrel::client
