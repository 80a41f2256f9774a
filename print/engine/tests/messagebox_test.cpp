// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/engine/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vendrel::report;

TEST(ReportMessageBox, TheSystemsButtonTextsWhateverTheTranslation)
{
    QStringList texts;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        for (QAbstractButton *b : box->buttons())
            texts << b->text();
        box->button(QMessageBox::Cancel)->click();
    });
    poll.start();
    EXPECT_EQ(askQuestion(nullptr, QStringLiteral("报表已修改，是否保存？"),
                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel),
              QMessageBox::Cancel);
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("取消"), QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")}));
}
