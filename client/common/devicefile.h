// SPDX-License-Identifier: GPL-3.0-or-later
// A text file a counting device wrote (a short line per scanned code), as the imports of
// serial numbers and of bill rows read it: looked at by its size before it is read, in
// the code page or in the encoding its byte-order mark names, and refused when its text
// holds a NUL (another encoding's, UTF-16 without its mark, or no text at all) or more
// lines than a device writes.
#pragma once

#include <QByteArray>
#include <QString>

namespace vendrel::client {

// The largest device file read: a larger one is no device's (read whole, it would take
// the client's memory).
inline constexpr qint64 kMaxDeviceFile = 32 << 20;
// The most lines a device file has (a line per scan, or per goods counted): a file within
// its size may still hold thirty million line breaks, each a line to list or to look up.
inline constexpr int kMaxDeviceLines = 200000;

// The text of a device file's bytes: in the encoding its byte-order mark names (a file
// saved again by an editor), else in the code page; the mark is no part of it.
QString deviceText(const QByteArray &bytes);

struct DeviceFile {
    bool opened = false; // false: the file could not be opened (the form says why)
    QString text;        // its text, when opened and not refused
    QString refusal;     // why it is no device's file: no file (a device, a pipe), too large, of too many
                         // lines, or a NUL in its text
};
DeviceFile readDeviceText(const QString &path);

} // namespace vendrel::client
