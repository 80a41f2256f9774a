// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/buttontexts.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace vendrel::widgets {

void applyButtonTexts(QMessageBox &box)
{
    static const struct {
        QMessageBox::StandardButton button;
        const char16_t *text;
    } texts[] = {{QMessageBox::Yes, u"是(&Y)"},
                 {QMessageBox::No, u"否(&N)"},
                 {QMessageBox::Ok, u"确定"},
                 {QMessageBox::Cancel, u"取消"}};
    // button() gives null for a standard button the box does not have, which is skipped here; so
    // the box needs its buttons before this call, and later ones keep their own texts.
    for (const auto &t : texts)
        if (QAbstractButton *b = box.button(t.button))
            b->setText(QString::fromUtf16(t.text));
}

} // namespace vendrel::widgets
