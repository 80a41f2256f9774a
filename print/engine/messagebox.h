// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes of the print library, its preview and its designer: caption "提示" or
// "询问" as in the client, and the system's own button texts (是(&Y), 否(&N), 确定, 取消)
// whatever translation the host program has loaded.
#pragma once

#include <QMessageBox>
#include <QString>

namespace vendrel::report {

void showInformation(QWidget *parent, const QString &text);
QMessageBox::StandardButton askQuestion(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons);

} // namespace vendrel::report
