// SPDX-License-Identifier: GPL-3.0-or-later
// Every declared form as a clerk sees it on a laptop of 1366x768 and on one of
// 1920x1080, with the application's font, opened against a real server: a window the
// menu opens as a child at the size of the main window's child area there (the program
// shows children maximised), a window maximised at the screen's size but for the title
// and task bars, any other at its opening size. The screen guard
// (client/testing/screenguard.h) reads each for a window larger than the screen, a text
// cut, a widget out of its parent, controls that overlap, a date box too narrow, a
// grid's titles or columns cut, a command scrolled out of sight, Tab going back up.
// With VENDREL_LOOK_DIR set, each form's picture on the smaller laptop is saved there
// as <frame>-<form class>.png to be looked at.
#include "client/frames/framecore.h"
#include "client/main/menutable.h"
#include "client/print/printreport.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "client/testing/screenguard.h"
#include "shippeddata.h"
#include "walkrows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::frames;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;
namespace screen = vendrel::client::testing;

using vendrel::client::testing::ShippedDataFolder;

namespace {

// The forms the menu opens as child windows.
QSet<QString> childForms()
{
    QSet<QString> out;
    for (const MenuEntry &e : menuTable())
        if (e.kind == MenuKind::Command && e.window == WindowKind::Child && !e.form.isEmpty())
            out.insert(e.form);
    return out;
}

class FormLooks : public LiveServerTest {
protected:
    // The form as the menu or its caller opens it, shown at the size it has on the laptop;
    // a child window that cannot shrink to the child area is a fault.
    std::unique_ptr<QWidget> showOnLaptop(const FormInfo &info, const screen::Screen &on = screen::kLaptop,
                                          QStringList *faults = nullptr)
    {
        static const QSet<QString> children = childForms();
        h.clear();
        h.unanswered = QMessageBox::No;
        std::unique_ptr<QWidget> w = vendrel::client::testing::makeFromTheMenu(info);
        if (!w)
            return w;
        w->show();
        QApplication::processEvents();
        if (w->isMaximized()) {
            w->resize(on.maximised);
        } else if (children.contains(info.formClass)) {
            const QSize least = w->minimumSize().expandedTo(w->minimumSizeHint()), area = on.childArea;
            if (faults && (least.width() > area.width() || least.height() > area.height()))
                *faults << QStringLiteral("the child window needs %1x%2, the main window has %3x%4 for it")
                               .arg(least.width())
                               .arg(least.height())
                               .arg(area.width())
                               .arg(area.height());
            w->resize(area);
        }
        QApplication::processEvents();
        return w;
    }
    // The forms find the shipped regions file where the program keeps it.
    ShippedDataFolder m_data;
    Headless h;
};

} // namespace

TEST_P(FormLooks, EveryDeclaredFormFitsALaptopScreenWithNothingCutOffOrOverlapped)
{
    const QString pictures = qEnvironmentVariable("VENDREL_LOOK_DIR");
    int looked = 0;
    for (const screen::Screen &on : screen::kScreens)
        for (const FormInfo &info : FormCatalogue::all()) {
            if (info.testOnly)
                continue;
            SCOPED_TRACE(info.formClass.toStdString() + " on " + on.name);
            QStringList faults;
            std::unique_ptr<QWidget> w = showOnLaptop(info, on, &faults);
            ASSERT_TRUE(w);
            ++looked;
            if (!pictures.isEmpty() && &on == &screen::kScreens[0])
                w->grab().save(
                    QDir(pictures).filePath(info.frame + QLatin1Char('-') + info.formClass + QStringLiteral(".png")));
            faults << screen::faultsOf(*w, on);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            w->close();
        }
    EXPECT_GT(looked, 200);
}

// A bill of a header only (补充返利开单 and its 修改单据) keeps its title on its line at the
// top and its boxes right under it; the room the window has over them stays under the
// boxes, above the buttons.
TEST_P(FormLooks, AHeaderOnlyBillKeepsItsTitleAtTheTopAndTheRoomUnderItsBoxes)
{
    for (const char *form : {"TForm_AC_Rebate", "TForm_AC_Rebate_Edit1"}) {
        SCOPED_TRACE(form);
        const FormInfo *info = FormCatalogue::find(QString::fromLatin1(form));
        ASSERT_NE(info, nullptr);
        std::unique_ptr<QWidget> w = showOnLaptop(*info);
        ASSERT_TRUE(w);
        w->resize(w->width(), w->height() + 200); // a window made taller
        QApplication::processEvents();
        auto *title = w->findChild<QLabel *>(QStringLiteral("Label25"));
        auto *first = w->findChild<QWidget *>(QStringLiteral("side"));
        auto *save = w->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        ASSERT_TRUE(title && first && save);
        EXPECT_LE(title->height(), title->sizeHint().height() + 8);
        EXPECT_LE(first->mapTo(w.get(), QPoint()).y(), title->geometry().bottom() + 40);
        EXPECT_GE(save->mapTo(w.get(), QPoint()).y(), w->height() - save->height() - 20);
        w->close();
    }
}

// Tab from the box a form opens at walks its boxes as the form reads: from one box to
// the next on its line, or on to a box below, or up to the top of the next column at
// the right; never back up to a box above at the left of the one it leaves.
TEST_P(FormLooks, TabWalksTheBoxesAsTheFormReads)
{
    for (const FormInfo &info : FormCatalogue::all()) {
        if (info.testOnly)
            continue;
        SCOPED_TRACE(info.formClass.toStdString());
        std::unique_ptr<QWidget> w = showOnLaptop(info);
        ASSERT_TRUE(w);
        const QStringList jumps = screen::tabJumps(*w);
        EXPECT_TRUE(jumps.isEmpty()) << jumps.join(QLatin1Char('\n')).toStdString();
        w->close();
    }
}

VENDREL_LIVE_BACKENDS(FormLooks);
