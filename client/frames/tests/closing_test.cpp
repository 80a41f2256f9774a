// SPDX-License-Identifier: GPL-3.0-or-later
// Typed work at the close of a child window, by every road that closes it, in the
// program's own main window against a real server: the window's close box, Esc, the
// tab's close button, 全部关闭, the exit of the program, and each of those of a window
// minimised by 全部最小化. A bill that asks before dropping what was typed asks on
// every road; an entry form, which drops its entries by design, asks on none.
#include "client/frames/billform.h"
#include "client/frames/framecore.h"
#include "client/login/shell.h"
#include "client/main/formregistry.h"
#include "client/main/mainwindow.h"
#include "client/main/program.h"
#include "client/testing/headless.h"
#include "programfolder.h"
#include "server/core/testing/serverfixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::frames;
using vendrel::client::testing::Headless;

namespace {

const QString kAskExit = QStringLiteral("是否确定退出【Norvale客户端v3.3】？");
const QString kAskCloseAll = QStringLiteral("是否确定全部关闭当前子窗口？");

class ClosingRoads : public vendrel::client::testing::ProgramWindowTest {
protected:
    QMdiArea *mdi() { return window->findChild<QMdiArea *>(QStringLiteral("MDIClient")); }

    // After a road that ended the program (its exit logged the operator out): the next
    // road starts in a new login.
    void afterRoad()
    {
        if (window->isVisible())
            return;
        window.reset();
        QString why;
        session = server->loginAdministrator(&why);
        ASSERT_TRUE(session) << why.toStdString();
        session->state().programFolder = dir.path();
        session->state().serverConnected = true;
    }

    // The form made by its registered factory and shown as a child window of the main window.
    QWidget *openChild(const QString &formClass, const QString &caption)
    {
        TForm_main *w = mainWindow();
        FormFactory make = FormRegistry::find({}, formClass);
        EXPECT_TRUE(make) << formClass.toStdString();
        if (!make)
            return nullptr;
        QWidget *form = make(FormRequest{.formClass = formClass, .caption = caption, .main = w}, w);
        w->ShowChild(form, caption);
        QApplication::processEvents();
        return form;
    }

    // A sample bill opened as a child window with a remark typed into it.
    void openTyped(const QString &formClass, const QString &caption, QPointer<BillForm> *bill, QLineEdit **remark)
    {
        *bill = qobject_cast<BillForm *>(openChild(formClass, caption));
        ASSERT_TRUE(*bill);
        *remark = (*bill)->findChild<QLineEdit *>(QStringLiteral("remark"));
        ASSERT_NE(*remark, nullptr);
        (*remark)->setText(QStringLiteral("打了半天的备注"));
    }

    Headless h;
};

// The roads that close a child window.
void closeBox(QWidget *, QMdiSubWindow *sub) { sub->close(); }
void pressEsc(QWidget *, QMdiSubWindow *) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }
void tabCloseButton(QWidget *main, QMdiSubWindow *)
{
    main->findChild<QToolButton *>(QStringLiteral("SpdClose"))->click();
}
void closeAll(QWidget *main, QMdiSubWindow *) { qobject_cast<TForm_main *>(main)->runCommand(QStringLiteral("N101")); }
void exitProgram(QWidget *main, QMdiSubWindow *) { main->close(); }

// One road that closes the child window (after 全部最小化 when minimised), and the
// confirmation of the road itself that comes before the form's own question (none: empty).
struct Road {
    const char *name;
    bool minimised;
    QString confirmation;
    void (*close)(QWidget *main, QMdiSubWindow *sub);
};

const Road kRoads[] = {
    {"the close box", false, {}, closeBox},
    {"Esc", false, {}, pressEsc},
    {"the tab's close button", false, {}, tabCloseButton},
    {"全部关闭", false, kAskCloseAll, closeAll},
    {"the exit", false, kAskExit, exitProgram},
    {"the close box when minimised", true, {}, closeBox},
    {"全部关闭 when minimised", true, kAskCloseAll, closeAll},
    {"the exit when minimised", true, kAskExit, exitProgram},
};

} // namespace

// A bill with a typed remark: every road asks whether to save it; Cancel keeps the bill
// as typed (and the program running), No closes it with nothing written.
TEST_P(ClosingRoads, ABillThatAsksAsksOnEveryRoad)
{
    for (const Road &road : kRoads) {
        SCOPED_TRACE(road.name);
        QPointer<BillForm> bill;
        QLineEdit *remark = nullptr;
        ASSERT_NO_FATAL_FAILURE(
            openTyped(QStringLiteral("TSample_CashBill"), QStringLiteral("收款单"), &bill, &remark));
        QPointer<QMdiSubWindow> sub = mdi()->activeSubWindow();
        ASSERT_TRUE(sub);
        if (road.minimised)
            mainWindow()->runCommand(QStringLiteral("N100"));
        h.clear();
        h.answers = {QMessageBox::Cancel};
        if (!road.confirmation.isEmpty())
            h.answers.push_front(QMessageBox::Yes);
        road.close(window.get(), sub);
        QApplication::processEvents();
        QStringList asked{kAskSaveChanges};
        if (!road.confirmation.isEmpty())
            asked.prepend(road.confirmation);
        EXPECT_EQ(h.texts(), asked);
        EXPECT_TRUE(bill) << "Cancel keeps the bill";
        if (!bill) {
            afterRoad();
            continue;
        }
        EXPECT_EQ(remark->text(), QStringLiteral("打了半天的备注"));
        EXPECT_TRUE(window->isVisible()) << "the program runs on";

        h.clear();
        h.answers = {QMessageBox::No};
        sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(bill) << "No closes it";
        EXPECT_EQ(server->scalar("select count(*) from ac_cash").toInt(), 0);
        afterRoad();
    }
}

// An entry form drops what was typed on every road without a question, as its close
// box does.
TEST_P(ClosingRoads, AnEntryFormAsksOnNoRoad)
{
    for (const Road &road : kRoads) {
        SCOPED_TRACE(road.name);
        QPointer<BillForm> bill;
        QLineEdit *remark = nullptr;
        ASSERT_NO_FATAL_FAILURE(
            openTyped(QStringLiteral("TSample_CashEntry"), QStringLiteral("收款开单"), &bill, &remark));
        QPointer<QMdiSubWindow> sub = mdi()->activeSubWindow();
        if (road.minimised)
            mainWindow()->runCommand(QStringLiteral("N100"));
        h.clear();
        h.unanswered = QMessageBox::Yes;
        road.close(window.get(), sub);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(h.texts().contains(kAskSaveChanges)) << h.texts().join('|').toStdString();
        EXPECT_FALSE(bill);
        afterRoad();
    }
}

// A list stores the operator's search mode when it closes, on every road.
TEST_P(ClosingRoads, AListRemembersItsSearchModeOnEveryRoad)
{
    const QString stored = QStringLiteral("select indexid from aa_opcustomquery where opid=1 and formname='客户目录'");
    for (const Road &road : kRoads) {
        SCOPED_TRACE(road.name);
        server->exec("delete from aa_opcustomquery");
        QPointer<QWidget> list = openChild(QStringLiteral("TSample_Customers"), QStringLiteral("客户目录"));
        ASSERT_TRUE(list);
        auto *mode = list->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
        ASSERT_NE(mode, nullptr);
        mode->setCurrentIndex(2);
        QPointer<QMdiSubWindow> sub = mdi()->activeSubWindow();
        if (road.minimised)
            mainWindow()->runCommand(QStringLiteral("N100"));
        h.clear();
        h.unanswered = QMessageBox::Yes;
        road.close(window.get(), sub);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(list);
        EXPECT_EQ(server->scalar(stored).toInt(), 2);
        afterRoad();
    }
}

VENDREL_LIVE_BACKENDS(ClosingRoads);
