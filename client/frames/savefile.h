// SPDX-License-Identifier: GPL-3.0-or-later
// The save dialog of a file the client writes under a name it proposes from a text a
// clerk or the server chose (a picture's stored name, a chart's title): the dialog is
// offered fileNameFromText of the text, a bare name in the dialog's own folder that the
// workstation accepts, so that "销售/退货汇总" or "../../x" points it at no other folder.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace vendrel::client::frames {

// "文件已存在，是否覆盖？": asked before a file is replaced under a name the client made.
extern const QString kReplaceExisting;

// The path to write, asked for in the save dialog (caption, filter) offering
// fileNameFromText(text, suffix); empty when cancelled. `complete`, when given, makes the
// written path from the chosen one (a suffix added); the dialog asked before replacing
// the file it was given, so a file already under a path `complete` changed is replaced
// only when the user says so (kReplaceExisting), else nothing is to be written.
QString chooseSaveFile(QWidget *owner, const QString &caption, const QString &text, const QString &suffix,
                       const QString &filter, const std::function<QString(const QString &)> &complete = {});

} // namespace vendrel::client::frames
