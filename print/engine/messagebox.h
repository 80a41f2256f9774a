// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes of the print library, its preview and its designer: caption "提示" or
// "询问" as in the client, and the system's own button texts (是(&Y), 否(&N), 确定, 取消)
// whatever translation the host program has loaded. The save dialog of its exports too,
// replaceable (a test records what it was offered and answers it).
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

namespace vendrel::report {

void showInformation(QWidget *parent, const QString &text);
QMessageBox::StandardButton askQuestion(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons);

// The save dialog (caption, the proposed name, filters): the chosen path, empty when
// cancelled; *selectedFilter the filter chosen. QFileDialog's unless one is installed.
using SaveFileChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &proposed,
                                              const QString &filter, QString *selectedFilter)>;
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter,
                        QString *selectedFilter = nullptr);
// Installs a chooser (empty: QFileDialog's again) and answers the one before.
SaveFileChooser setSaveFileChooser(SaveFileChooser chooser);

} // namespace vendrel::report
