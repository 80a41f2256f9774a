// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/engine/messagebox.h"
#include "platform/testing/modalbox.h"

#include <gtest/gtest.h>

using namespace vendrel::report;

TEST(ReportMessageBox, TheSystemsButtonTextsWhateverTheTranslation)
{
    int answer = 0;
    // The box is answered with Cancel, so the call under test returns. The texts are compared as
    // one list, so their order counts too: Cancel, No, Yes, the reverse of the flags passed.
    const QStringList texts = vendrel::testing::modalBoxButtons(
        [&] {
            answer = askQuestion(nullptr, QStringLiteral("报表已修改，是否保存？"),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        },
        QMessageBox::Cancel);
    EXPECT_EQ(answer, QMessageBox::Cancel);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("取消"), QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")}));
}
