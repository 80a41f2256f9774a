// SPDX-License-Identifier: GPL-3.0-or-later
#include "messagebox.h"

#include <QAbstractButton>

namespace vendrel::report {

void applyButtonTexts(QMessageBox &box)
{
    static const struct {
        QMessageBox::StandardButton button;
        const char16_t *text;
    } texts[] = {{QMessageBox::Yes, u"是(&Y)"},
                 {QMessageBox::No, u"否(&N)"},
                 {QMessageBox::Ok, u"确定"},
                 {QMessageBox::Cancel, u"取消"}};
    for (const auto &t : texts)
        if (QAbstractButton *b = box.button(t.button))
            b->setText(QString::fromUtf16(t.text));
}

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
