// SPDX-License-Identifier: GPL-3.0-or-later
#include "messagebox.h"

#include "platform/widgets/buttontexts.h"

namespace vendrel::report {

using widgets::applyButtonTexts;

void showInformation(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), text, QMessageBox::Ok, parent);
    applyButtonTexts(box);
    box.exec();
}

QMessageBox::StandardButton askQuestion(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), text, buttons, parent);
    applyButtonTexts(box);
    return QMessageBox::StandardButton(box.exec());
}

} // namespace vendrel::report
