/*
 * Drives the client's widget helpers with real widgets, sent events and key presses, then reads
 * back what the widgets show. It covers popup menus, balloon tips, hint panels, progress windows,
 * message boxes and pasting into one-line boxes. Several tests touch state that belongs to the
 * whole program: the count of live tips, the installed translations, the application's event
 * filters and the clipboard. The translator and the paste filter are taken away again by the test
 * that installs them, because later tests depend on Qt's plain behaviour.
 */
#include "client/common/messages.h"
#include "client/common/uihelpers.h"
#include "platform/testing/modalbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QTranslator>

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
    // In the button's own coordinates its 25 rows are 0 to 24, so y = 25 is the first row below
    // it. The call returns with the menu still open, so the menu has to be hidden here.
    EXPECT_EQ(at, button->mapToGlobal(QPoint(0, 25)));
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

TEST(BalloonTip, IconsTitlesAndColours)
{
    QWidget form;
    // Declared after the form, so it is destroyed first and leaves the form's children; the form
    // then does not delete an object on the stack.
    QLabel hint(QStringLiteral("点击选择详细地址"), &form);
    // Icon numbers outside the accepted range, 4 here and -1 below, fall back to 0, while 2 is
    // kept.
    BalloonTip *a = ShowBalloonTip(&hint, 4, QStringLiteral("text"), QStringLiteral("标题"), QColor(), QColor(), &form);
    EXPECT_EQ(a->icon(), 0);
    BalloonTip *b = ShowBalloonTip(&hint, -1, QStringLiteral("text"), QString(), QColor(), QColor(), &form);
    EXPECT_EQ(b->icon(), 0);
    EXPECT_FALSE(b->showsTitle());
    // The title of 300 characters is cut to 255, and black as the text colour counts as no colour
    // given.
    BalloonTip *c = ShowBalloonTip(&hint, 2, QStringLiteral("t"), QString(300, QChar(u'长')), Qt::yellow,
                                   QColor(0, 0, 0), &form);
    EXPECT_EQ(c->icon(), 2);
    EXPECT_EQ(c->title().size(), 255);
    EXPECT_EQ(c->backgroundColour(), QColor(Qt::yellow));
    EXPECT_EQ(c->textColour(), QToolTip::palette().color(QPalette::ToolTipText)); // 0 keeps the system's
    // Without a control a tip is still made and returned; it just has no tool to belong to.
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
    // The count covers the whole program, so the test compares with the number at its start and
    // not with zero.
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
        // A sent event is handled before sendEvent returns, so the tip can be checked at once and
        // the real mouse plays no part.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(one, &enter);
        EXPECT_EQ(BalloonTip::liveCount(), before + 1);
        EXPECT_EQ(CurrentBalloonTip()->text(), QStringLiteral("点击刷新待结算客户"));
        QApplication::sendEvent(two, &enter);
        // Entering the second label replaces the first one's tip: the count stays at one more than
        // before, not two.
        EXPECT_EQ(BalloonTip::liveCount(), before + 1);
        EXPECT_EQ(CurrentBalloonTip()->text(), QStringLiteral("保存当前单据信息"));
        EXPECT_EQ(CurrentBalloonTip()->control(), two);
    }
    // The form owned the tip: destroyed with it, and CurrentBalloonTip is none.
    EXPECT_EQ(BalloonTip::liveCount(), before);
    EXPECT_TRUE(CurrentBalloonTip().isNull());
    // With no current tip left, the call must simply do nothing.
    DestroyCurrentBalloonTip();
}

TEST(HintPanel, BoldUnderTheMouseAndExactStyles)
{
    QLabel panel(QStringLiteral("选择地址"));
    // The font starts italic and underlined to show that SetHintPanelBold sets the whole style: it
    // clears both and does not only switch the bold.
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
        // The window has an owner but lives on the stack, so it must go before the owner does; the
        // inner block sees to that.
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
        // The refused close returns false and leaves the window visible, so a run in progress
        // keeps its window.
        EXPECT_FALSE(w.close()); // the operator cannot close it
        EXPECT_TRUE(w.isVisible());
    }
    {
        // Maximum 0: an empty bar, freed at once.
        ProgressRun run(&owner, 0, kProgressProcessing);
        ASSERT_NE(run.window(), nullptr);
        EXPECT_EQ(run.window()->progressBar()->maximum(), 0);
    }
    // No event loop runs between the end of the block and this line, so a window left to a
    // deferred deletion would still be found.
    EXPECT_TRUE(owner.findChildren<ProgressWindow *>().isEmpty());
}

// The window a run shows is its owner's child: an owner closed while the run goes on (a
// list closed by an event the window let run) takes the window with it, and the run
// steps and ends without it.
TEST(ProgressWindow, ARunOutlivesItsOwner)
{
    // On the heap, so that it can be deleted while the run is still alive.
    auto *owner = new QWidget;
    ProgressRun run(owner, 10, kProgressExporting);
    ASSERT_NE(run.window(), nullptr);
    delete owner;
    // The run notices that its window is gone and gives null. The step, the caption and the run's
    // own end at the close of the test must all cope with that.
    EXPECT_EQ(run.window(), nullptr);
    run.step();
    run.setCaption(kProgressExcel);
}

TEST(Messages, QuestionsAndMessagesCarryTheSystemsButtonTexts)
{
    // Starts as true, so that the false below can only come from the answer No.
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
    // The order of the buttons depends on the platform's style, so the texts are sorted before
    // they are compared.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("保存"), QStringLiteral("关闭"), QStringLiteral("取消")}));
    // The translator is the caller's to remove and delete. Left installed, it would change the
    // menu texts that the paste test looks up by their English names.
    QCoreApplication::removeTranslator(t);
    delete t;
}

TEST(SingleLineText, CellsAndLinesOfAPastedTextBecomeOneLine)
{
    // A run of tabs and line ends becomes one space between texts and nothing at either end.
    // Spaces of the text's own stay, so " 王五 " keeps both of its.
    const struct {
        QString pasted;
        QString line;
    } cases[] = {
        {QStringLiteral("13800138000\r\n"), QStringLiteral("13800138000")},
        {QStringLiteral("北京市朝阳区\r\n建国路88号\r\n"), QStringLiteral("北京市朝阳区 建国路88号")},
        {QStringLiteral("张三\t138 0013 8000\r\n\r\n"), QStringLiteral("张三 138 0013 8000")},
        {QStringLiteral("\n\ta\rb\n\n\nc"), QStringLiteral("a b c")},
        {QStringLiteral("一\u2028二\u2029"), QStringLiteral("一 二")},
        {QStringLiteral(" 王五 \r\n"), QStringLiteral(" 王五 ")},
        {QStringLiteral("\r\n"), QString()},
        {QStringLiteral("1,234.50"), QStringLiteral("1,234.50")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(singleLineText(c.pasted), c.line) << c.pasted.toStdString();
}

namespace {
// The one-line paste on the application for a test's scope.
struct SingleLinePasteScope {
    SingleLinePasteScope() : filter(installSingleLinePaste(qApp)) {}
    // Deleting a QObject also takes it off the application's event filters, so pasting is plain
    // again after the scope.
    ~SingleLinePasteScope() { delete filter; }
    QObject *filter;
};

// The box's context menu as a right click shows it.
QMenu *contextMenuOf(QLineEdit *box)
{
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(box, &e);
    // The box opens its menu as a window of its own and does not return it, so it is searched for
    // among the top-level widgets. The first visible menu is taken, so a caller must close one
    // before asking for the next.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<QMenu *>(w); m && m->isVisible())
            return m;
    return nullptr;
}
} // namespace

TEST(SingleLinePaste, TheKeysAndTheContextMenuPasteACopiedCellWithoutItsLineEnd)
{
    SingleLinePasteScope scope;
    QWidget form;
    auto *box = new QLineEdit(QStringLiteral("0571-"), &form);
    form.show();
    box->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("88886666\r\n"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    // The cursor stands after the text the box was made with, so the paste adds to 0571- and the
    // line end is gone.
    EXPECT_EQ(box->text(), QStringLiteral("0571-88886666"));

    // A picker is an editable combo box: it takes the keys for its line edit.
    auto *picker = new QComboBox(&form);
    picker->setEditable(true);
    picker->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("KC1\r\n"));
    QTest::keyClick(picker, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(picker->currentText(), QStringLiteral("KC1"));

    box->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("北京市朝阳区\r\n建国路88号\r\n"));
    QMenu *menu = contextMenuOf(box);
    ASSERT_NE(menu, nullptr);
    QAction *paste = nullptr;
    // Found by the start of the text, since the shortcut may follow it in the same string.
    for (QAction *a : menu->actions())
        if (a->text().startsWith(QStringLiteral("&Paste")))
            paste = a;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    menu->close();
    EXPECT_EQ(box->text(), QStringLiteral("北京市朝阳区 建国路88号"));

    // The menu's other items keep doing their own work.
    box->selectAll();
    menu = contextMenuOf(box);
    ASSERT_NE(menu, nullptr);
    for (QAction *a : menu->actions())
        if (a->text().startsWith(QStringLiteral("Cu&t")))
            a->trigger();
    menu->close();
    EXPECT_EQ(box->text(), QString());
    // Until the cut the clipboard held the address with its line ends; the joined line shows that
    // the cut wrote it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("北京市朝阳区 建国路88号"));
}

TEST(SingleLinePaste, TheBoxsOwnLimitsStillApply)
{
    // The text is joined first and the box's limits come after. With a length of 5, 原有 leaves room
    // for 3 characters, so "a bcdefg" gives "a b". The validator refuses 12ab as a whole and does
    // not keep the 12; those cases clear the box first, as 原有 is no number.
    const struct {
        const char *what;
        std::function<void(QLineEdit *)> set;
        QString pasted;
        QString text;
    } cases[] = {
        {"read-only", [](QLineEdit *b) { b->setReadOnly(true); }, QStringLiteral("13800138000\r\n"),
         QStringLiteral("原有")},
        {"length", [](QLineEdit *b) { b->setMaxLength(5); }, QStringLiteral("a\r\nbcdefg"), QStringLiteral("原有a b")},
        {"validator", [](QLineEdit *b) { b->clear(), b->setValidator(new QIntValidator(0, 999, b)); },
         QStringLiteral("12ab\r\n"), QString()},
        {"validator", [](QLineEdit *b) { b->clear(), b->setValidator(new QIntValidator(0, 999, b)); },
         QStringLiteral("120\r\n"), QStringLiteral("120")},
        {"an empty line", [](QLineEdit *) {}, QStringLiteral("\r\n"), QStringLiteral("原有")},
    };
    SingleLinePasteScope scope;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new form and box for each case, so that one case's limit does not reach the next.
        QWidget form;
        auto *box = new QLineEdit(QStringLiteral("原有"), &form);
        c.set(box);
        form.show();
        box->setFocus();
        // Puts the cursor at the end with nothing selected, so a paste adds to 原有 and does not
        // replace it.
        box->end(false);
        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->text(), c.text);
    }
}
