// SPDX-License-Identifier: GPL-3.0-or-later
// Every declared form as a clerk sees it on a laptop of 1366x768, with the application's
// font, opened against a real server: a window the menu opens as a child at the size
// of the main window's child area there (the program shows children maximised), a
// window maximised at the screen's size but for the title and task bars, any other at
// its opening size. The screen guard (client/testing/screenguard.h) reads each
// for a window larger than the screen, a text cut, a widget out of its parent, controls
// that overlap, a date box too narrow, a grid's titles or columns cut. With
// VENDREL_LOOK_DIR set, each form's picture is saved there as <frame>-<form class>.png
// to be looked at.
#include "client/frames/framecore.h"
#include "client/main/menutable.h"
#include "client/print/printreport.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "client/testing/screenguard.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::frames;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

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
    // The forms find the shipped regions file where the program keeps it.
    FormLooks() : m_savedData(printHost().dataFolder)
    {
        QFile::copy(QStringLiteral(VENDREL_CITY_DB), QDir(m_data.path()).filePath(QStringLiteral("city.db")));
        printHost().dataFolder = m_data.path();
    }
    ~FormLooks() override { printHost().dataFolder = m_savedData; }
    QTemporaryDir m_data;
    QString m_savedData;
    Headless h;
};

} // namespace

TEST_P(FormLooks, EveryDeclaredFormFitsALaptopScreenWithNothingCutOffOrOverlapped)
{
    const QString pictures = qEnvironmentVariable("VENDREL_LOOK_DIR");
    const QSet<QString> children = childForms();
    h.unanswered = QMessageBox::No;
    int looked = 0;
    for (const FormInfo &info : FormCatalogue::all()) {
        if (info.testOnly)
            continue;
        SCOPED_TRACE(info.formClass.toStdString());
        h.clear();
        FormRequest r;
        r.formClass = info.formClass;
        r.caption = info.caption;
        r.args = info.args;
        std::unique_ptr<QWidget> w(info.factory(r, nullptr));
        ASSERT_TRUE(w);
        w->show();
        QApplication::processEvents();
        QStringList faults;
        if (w->isMaximized()) {
            w->resize(vendrel::client::testing::kLaptopMaximised);
            QApplication::processEvents();
        } else if (children.contains(info.formClass)) {
            const QSize least = w->minimumSize().expandedTo(w->minimumSizeHint());
            if (least.width() > vendrel::client::testing::kLaptopChildArea.width() ||
                least.height() > vendrel::client::testing::kLaptopChildArea.height())
                faults << QStringLiteral("the child window needs %1x%2, the main window has %3x%4 for it")
                              .arg(least.width())
                              .arg(least.height())
                              .arg(vendrel::client::testing::kLaptopChildArea.width())
                              .arg(vendrel::client::testing::kLaptopChildArea.height());
            w->resize(vendrel::client::testing::kLaptopChildArea);
            QApplication::processEvents();
        }
        ++looked;
        if (!pictures.isEmpty())
            w->grab().save(
                QDir(pictures).filePath(info.frame + QLatin1Char('-') + info.formClass + QStringLiteral(".png")));
        faults << vendrel::client::testing::faultsOf(*w, vendrel::client::testing::kLaptop);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        w->close();
    }
    EXPECT_GT(looked, 100);
}

VENDREL_LIVE_BACKENDS(FormLooks);
