// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a file so that a save told as done is on disk whole, and a save that fails
// leaves the old file as it was: the content goes to a new file beside the old one,
// which takes its place only when the system took every byte. The flush is asked for on
// its own, as a commit alone puts a file the system took only in part (the disk full, a
// file size limit) in the place of the whole one.
//
//     if (!saveWholeFile(path, bytes))
//         ShowMessage(parent, kSaveFailed);
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

namespace vendrel {

// Writes bytes as the whole content of path (a new file gets the process's usual mode,
// one that was there keeps its own). False when they could not be written whole.
bool saveWholeFile(const QString &path, const QByteArray &bytes);

// The same for content that write puts into the device it is handed (a picture's or a
// PDF's writer), which holds it in memory until it is written; write answers false to
// give the save up. Nothing of a save given up or failed is left behind.
bool saveWholeFile(const QString &path, const std::function<bool(QIODevice &)> &write);

} // namespace vendrel
