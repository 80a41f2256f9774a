// SPDX-License-Identifier: GPL-3.0-or-later
#include "messagebox.h"

#include "platform/widgets/buttontexts.h"

#include <QFileDialog>

namespace vendrel::report {

using widgets::applyButtonTexts;

void showInformation(QWidget *parent, const QString &text)
{
    // The button texts are replaced before exec(), since exec() blocks until the box is closed.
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

namespace {
// Holds the one chooser shared by getSaveFileName and setSaveFileChooser, empty until one is
// installed. It is returned by reference so that the setter can replace it in place.
SaveFileChooser &installedChooser()
{
    static SaveFileChooser chooser;
    return chooser;
}
} // namespace

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter,
                        QString *selectedFilter)
{
    // An empty std::function tests false; calling it would throw.
    if (installedChooser())
        return installedChooser()(parent, caption, proposed, filter, selectedFilter);
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter, selectedFilter);
}

SaveFileChooser setSaveFileChooser(SaveFileChooser chooser)
{
    // The old chooser is moved out before the slot is overwritten, so a caller can hand it back
    // later to restore it.
    SaveFileChooser old = std::move(installedChooser());
    installedChooser() = std::move(chooser);
    return old;
}

} // namespace vendrel::report
