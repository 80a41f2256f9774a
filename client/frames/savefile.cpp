// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/savefile.h"

#include "client/common/messages.h"
#include "common/filename.h"

#include <QFileInfo>

namespace vendrel::client::frames {

// Asks for a save path, and asks again about replacing a file when the caller's hook turned the
// choice into another path.
const QString kReplaceExisting = QStringLiteral("文件已存在，是否覆盖？");

QString chooseSaveFile(QWidget *owner, const QString &caption, const QString &text, const QString &suffix,
                       const QString &filter, const std::function<QString(const QString &)> &complete)
{
    const QString chosen = GetSaveFileName(owner, caption, fileNameFromText(text, suffix), filter);
    if (chosen.isEmpty() || !complete)
        return chosen;
    const QString path = complete(chosen);
    // Chosen x, completed to x.png: the dialog asked about x at most, so an existing x.png needs
    // its own question.
    if (path != chosen && QFileInfo::exists(path) && !AskYesNo(owner, kReplaceExisting))
        return QString();
    return path;
}

} // namespace vendrel::client::frames
