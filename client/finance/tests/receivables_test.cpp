// SPDX-License-Identifier: GPL-3.0-or-later
// The partner-account entry forms against a real server on both backends: the offsetting,
// the account transfer and the opening balances, their titles and help links.
#include "client/common/queryhelpers.h"
#include "client/frames/tests/frametest.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace frametest;

namespace {

class ReceivablesForms : public AreaFormTest {};

// Each form's 在线帮助？ searches the knowledge base for the form's caption; the entry
// forms show their caption as their title.
TEST_P(ReceivablesForms, TheHelpLinkSearchesForTheFormsCaption)
{
    const struct {
        const char *form, *link, *caption, *title;
    } cases[] = {
        {"TForm_AC_Bankmove", "Label5", "账户转账", "Label25"},
        {"TForm_AC_Counteract_hedging", "Label8", "应收应付对冲", "Label25"},
        {"TForm_AC_StartBalance", "Label3", "期初应收应付", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto f = open<QWidget>(QString::fromLatin1(c.form));
        ASSERT_TRUE(f);
        if (c.title) {
            auto *title = f->findChild<QLabel *>(QString::fromLatin1(c.title));
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->text(), QString::fromUtf8(c.caption));
        }
        auto *help = f->findChild<QLabel *>(QString::fromLatin1(c.link));
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->text(), QStringLiteral("在线帮助？"));
        EXPECT_TRUE(help->isVisible());
        QStringList searched;
        const auto saved = vendrel::client::sharedWindows().knowledgeRetrieval;
        vendrel::client::sharedWindows().knowledgeRetrieval = [&searched](const QString &t) { searched << t; };
        QTest::mouseClick(help, Qt::LeftButton);
        vendrel::client::sharedWindows().knowledgeRetrieval = saved;
        EXPECT_EQ(searched, QStringList{QString::fromUtf8(c.caption)});
    }
}

VENDREL_LIVE_BACKENDS(ReceivablesForms);

} // namespace
