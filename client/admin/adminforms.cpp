// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/admin/adminforms.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace vendrel::client::admin {

QPushButton *dialogButton(const QString &caption, const QString &objectName, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    return b;
}

QHBoxLayout *buttonRow(std::initializer_list<QWidget *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QWidget *b : buttons)
        row->addWidget(b);
    return row;
}

bool registerForm(frames::FormInfo info, FormFactory factory)
{
    info.frame = QStringLiteral("editor");
    info.factory = std::move(factory);
    frames::registerDeclaredForm(info);
    return true;
}

} // namespace vendrel::client::admin
