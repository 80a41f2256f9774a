// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/common/devicefile.h"

#include "client/common/textutil.h"

#include <QFile>
#include <QStringDecoder>
#include <optional>

namespace vendrel::client {

namespace {
const QString kTooLarge = QStringLiteral("您要导入的文件大于32M，不是盘点机导出的文本文件，请重新选择！");
const QString kNotText = QStringLiteral("您要导入的文件含有空字符，不是盘点机导出的文本文件，请重新选择！");
} // namespace

QString deviceText(const QByteArray &bytes)
{
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    return marked ? QStringDecoder(*marked).decode(bytes) : fromGbk(bytes);
}

DeviceFile readDeviceText(const QString &path)
{
    DeviceFile d;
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
    }
    return d;
}

} // namespace vendrel::client
