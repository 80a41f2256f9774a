#include "client/common/messages.h"
#include "client/common/uihelpers.h"
#include "platform/testing/modalbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QTranslator>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

using namespace vendrel::client;

TEST(PopupBelowControl, UnderTheBottomLeftCorner)
{
    QWidget form;
    auto *button = new QPushButton(QStringLiteral("其它操作"), &form);
    button->setGeometry(30, 40, 80, 25);
    form.show();
    QMenu menu;
    menu.addAction(QStringLiteral("打印"));
    const QPoint at = PopupBelowControl(button, &menu);
    EXPECT_EQ(at, button->mapToGlobal(QPoint(0, 25)));
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

TEST(BalloonTip, IconsTitlesAndColours)
{
    QWidget form;
    QLabel hint(QStringLiteral("点击选择详细地址"), &form);
    BalloonTip *a = ShowBalloonTip(&hint, 4, QStringLiteral("text"), QStringLiteral("标题"), QColor(), QColor(), &form);
    EXPECT_EQ(a->icon(), 0);
    BalloonTip *b = ShowBalloonTip(&hint, -1, QStringLiteral("text"), QString(), QColor(), QColor(), &form);
    EXPECT_EQ(b->icon(), 0);
    EXPECT_FALSE(b->showsTitle());
    BalloonTip *c = ShowBalloonTip(&hint, 2, QStringLiteral("t"), QString(300, QChar(u'长')), Qt::yellow,
                                   QColor(0, 0, 0), &form);
    EXPECT_EQ(c->icon(), 2);
    EXPECT_EQ(c->title().size(), 255);
    EXPECT_EQ(c->backgroundColour(), QColor(Qt::yellow));
    EXPECT_EQ(c->textColour(), QToolTip::palette().color(QPalette::ToolTipText)); // 0 keeps the system's
    BalloonTip *none = ShowBalloonTip(nullptr, 1, QStringLiteral("t"), QString(), QColor(), QColor(), &form);
    EXPECT_FALSE(none->hasTool());
    c->popup();
    EXPECT_TRUE(c->isVisible());
    EXPECT_LE(c->width(), BalloonTip::kMaxWidth);
    DestroyBalloonTip(a);
    DestroyBalloonTip(nullptr);
}

TEST(BalloonTip, MovingBetweenHintControlsLeavesOneTip)
{
    const int before = BalloonTip::liveCount();
    {
        QWidget form;
        auto *one = new QLabel(QStringLiteral("一"), &form);
        auto *two = new QLabel(QStringLiteral("二"), &form);
        one->setGeometry(0, 0, 50, 20);
        two->setGeometry(0, 30, 50, 20);
        InstallHintBalloon(one, QStringLiteral("点击刷新待结算客户"), &form);
        InstallHintBalloon(two, QStringLiteral("保存当前单据信息"), &form);
        form.show();
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(one, &enter);
        EXPECT_EQ(BalloonTip::liveCount(), before + 1);
        EXPECT_EQ(CurrentBalloonTip()->text(), QStringLiteral("点击刷新待结算客户"));
        QApplication::sendEvent(two, &enter);
        EXPECT_EQ(BalloonTip::liveCount(), before + 1);
        EXPECT_EQ(CurrentBalloonTip()->text(), QStringLiteral("保存当前单据信息"));
        EXPECT_EQ(CurrentBalloonTip()->control(), two);
    }
    // The form owned the tip: destroyed with it, and CurrentBalloonTip is none.
    EXPECT_EQ(BalloonTip::liveCount(), before);
    EXPECT_TRUE(CurrentBalloonTip().isNull());
    DestroyCurrentBalloonTip();
}

TEST(HintPanel, BoldUnderTheMouseAndExactStyles)
{
    QLabel panel(QStringLiteral("选择地址"));
    QFont f = panel.font();
    f.setItalic(true);
    f.setUnderline(true);
    panel.setFont(f);
    SetHintPanelBold(false, &panel);
    EXPECT_FALSE(panel.font().bold());
    EXPECT_FALSE(panel.font().italic());
    EXPECT_FALSE(panel.font().underline());
    int clicks = 0;
    InstallHintPanel(&panel, [&] { ++clicks; });
    panel.resize(80, 20);
    panel.show();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&panel, &enter);
    EXPECT_TRUE(panel.font().bold());
    EXPECT_EQ(panel.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&panel, &leave);
    EXPECT_FALSE(panel.font().bold());
    EXPECT_EQ(panel.cursor().shape(), Qt::ArrowCursor);
}

TEST(ProgressWindow, LayoutAndConvention)
{
    QWidget owner;
    {
        ProgressWindow w(&owner);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("处理中...请耐心等待"));
        EXPECT_EQ(w.size(), QSize(338, 67));
        EXPECT_EQ(w.progressBar()->geometry(), QRect(0, 24, 338, 17));
        EXPECT_EQ(w.progressBar()->objectName(), QStringLiteral("ProgressBar1"));
        EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
        w.start(3, kProgressImporting);
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(w.isModal());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("正在导入数据，请稍候"));
        w.step();
        w.step();
        EXPECT_EQ(w.progressBar()->value(), 2);
        EXPECT_FALSE(w.close()); // the operator cannot close it
        EXPECT_TRUE(w.isVisible());
    }
    {
        // Maximum 0: an empty bar, freed at once.
        ProgressRun run(&owner, 0, kProgressProcessing);
        ASSERT_NE(run.window(), nullptr);
        EXPECT_EQ(run.window()->progressBar()->maximum(), 0);
    }
    EXPECT_TRUE(owner.findChildren<ProgressWindow *>().isEmpty());
}

TEST(Messages, QuestionsAndMessagesCarryTheSystemsButtonTexts)
{
    bool yes = true;
    EXPECT_EQ(vendrel::testing::modalBoxButtons([&] { yes = AskYesNo(nullptr, QStringLiteral("是否确定退出？")); }, QMessageBox::No),
              (QStringList{QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")}));
    EXPECT_FALSE(yes);
    EXPECT_EQ(vendrel::testing::modalBoxButtons([] { ShowMessage(nullptr, QStringLiteral("保存成功！")); }, QMessageBox::Ok),
              QStringList{QStringLiteral("确定")});
}

TEST(Messages, QtsOwnDialogsSpeakChineseOnceTheTranslationsAreLoaded)
{
    QTranslator *t = InstallChineseTranslations();
    ASSERT_NE(t, nullptr) << "qt6-translations-l10n is in scripts/packages.txt";
    QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Close | QDialogButtonBox::Cancel);
    QStringList texts;
    for (QAbstractButton *b : box.buttons())
        texts << b->text();
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("保存"), QStringLiteral("关闭"), QStringLiteral("取消")}));
    QCoreApplication::removeTranslator(t);
    delete t;
}
