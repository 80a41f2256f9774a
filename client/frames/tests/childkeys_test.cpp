// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard in a form shown as a child window of the program's own main window, as
// the menu shows it: it opens at the same first box, and Tab and Shift+Tab go the same
// way past its read-only boxes, as the same form shown as a window of its own (whose
// keys the keyboard walk checks form by form).
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/login/shell.h"
#include "client/main/formregistry.h"
#include "client/main/mainwindow.h"
#include "client/main/program.h"
#include "client/testing/headless.h"
#include "programfolder.h"
#include "server/core/testing/serverfixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::frames;
using vendrel::client::testing::Headless;

namespace {

const std::string kOutside = "<outside the form>";

// The focused widget's class and name (a picker's line stands for its picker), marked
// after a read-only box.
std::string stopName(const QWidget *form)
{
    QWidget *f = QApplication::focusWidget();
    if (!f || !form->isAncestorOf(f))
        return kOutside;
    QWidget *named = f;
    for (QWidget *w = f; w && w != form; w = w->parentWidget())
        if (qobject_cast<PickerCombo *>(w))
            named = w;
    return std::string(named->metaObject()->className()) + '#' + named->objectName().toStdString() +
           (isReadOnlyBox(f) ? " (read-only)" : "");
}

struct Walk {
    std::string start;
    std::vector<std::string> forth, back; // the stops after the start, to the start again
};

// Tab (Shift+Tab) from the focus round the form until the focus is back at the start,
// having left it; a grid is left from its last (first) cell, where Tab leaves it.
std::vector<std::string> tabRound(QWidget *form, bool forward)
{
    std::vector<std::string> stops;
    QWidget *start = QApplication::focusWidget();
    bool left = false;
    for (int i = 0; i < 80 && start; ++i) {
        QWidget *at = QApplication::focusWidget();
        if (auto *view = qobject_cast<QAbstractItemView *>(at); view && view->model()) {
            const QAbstractItemModel *m = view->model();
            if (m->rowCount() > 0 && m->columnCount() > 0)
                view->setCurrentIndex(forward ? m->index(m->rowCount() - 1, m->columnCount() - 1) : m->index(0, 0));
        }
        QTest::keyClick(at, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QApplication::processEvents();
        stops.push_back(stopName(form));
        left = left || QApplication::focusWidget() != start;
        if ((left && QApplication::focusWidget() == start) || stops.back() == kOutside)
            return stops;
    }
    stops.push_back("<no end>");
    return stops;
}

Walk walkOf(QWidget *form)
{
    Walk w;
    w.start = stopName(form);
    QWidget *start = QApplication::focusWidget();
    w.forth = tabRound(form, true);
    if (start)
        start->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    w.back = tabRound(form, false);
    return w;
}

class ChildWindowKeys : public vendrel::client::testing::ProgramWindowTest {
protected:
    void SetUp() override
    {
        ProgramWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        mainWindow();
    }

    QWidget *make(const FormRequest &r, QWidget *owner)
    {
        FormFactory factory = FormRegistry::find({}, r.formClass);
        EXPECT_TRUE(factory) << r.formClass.toStdString();
        return factory ? factory(r, owner) : nullptr;
    }

    Headless h;
};

// A form as the menu shows it, the box it opens at, and a box of it made read-only once
// it is open (as a form makes a shown value), which Tab then passes.
struct Form {
    const char *formClass, *caption;
    QVariantMap args;
    const char *first;
    const char *madeReadOnly;
};

void makeReadOnly(QWidget *form, const char *name)
{
    if (!name)
        return;
    auto *box = form->findChild<QLineEdit *>(QString::fromLatin1(name));
    ASSERT_NE(box, nullptr) << name;
    box->setReadOnly(true);
}

} // namespace

// A bill, entry forms (the sample one, and 收款开单 with its read-only bill code,
// balance and clerk), a list and a desk, a box of the samples made read-only: in a child window of the main window each
// opens at its first box and goes by Tab and Shift+Tab as it does as a window of its
// own, never stopping at a read-only box.
TEST_P(ChildWindowKeys, AChildWindowGoesByTheKeyboardAsTheSameFormAsAWindow)
{
    h.unanswered = QMessageBox::No;
    const Form forms[] = {
        {"TSample_CashBill", "收款单", {}, "billdate", "aramount"},
        {"TSample_CashEntry", "收款开单", {}, "companyid", "remark"},
        {"TForm_AC_Cash", "收款", {{"cashFormKind", 0}}, "companyid", nullptr},
        {"TSample_Customers", "客户目录", {}, nullptr, nullptr},
        {"TSample_CashDesk", "收款单查询", {}, nullptr, nullptr},
    };
    for (const Form &f : forms) {
        SCOPED_TRACE(f.formClass);
        FormRequest r{.formClass = QString::fromLatin1(f.formClass),
                      .caption = QString::fromUtf8(f.caption),
                      .args = f.args,
                      .main = mainWindow()};

        std::unique_ptr<QWidget> own(make(r, nullptr));
        ASSERT_TRUE(own);
        own->show();
        QApplication::setActiveWindow(own.get());
        QApplication::processEvents();
        ASSERT_NO_FATAL_FAILURE(makeReadOnly(own.get(), f.madeReadOnly));
        const Walk asWindow = walkOf(own.get());
        own.reset();
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();

        QPointer<QWidget> child = make(r, window.get());
        ASSERT_TRUE(child);
        QMdiSubWindow *sub = mainWindow()->ShowChild(child, r.caption);
        QApplication::processEvents();
        ASSERT_EQ(child->parentWidget(), sub);
        ASSERT_NO_FATAL_FAILURE(makeReadOnly(child, f.madeReadOnly));
        const Walk asChild = walkOf(child);

        if (f.first)
            EXPECT_EQ(asWindow.start.substr(asWindow.start.find('#') + 1), f.first);
        EXPECT_EQ(asChild.start, asWindow.start) << "opens elsewhere than as a window";
        EXPECT_EQ(asChild.forth, asWindow.forth) << "Tab goes another way than in the window";
        EXPECT_EQ(asChild.back, asWindow.back) << "Shift+Tab goes another way than in the window";
        for (const Walk *w : {&asWindow, &asChild})
            for (const std::vector<std::string> *stops : {&w->forth, &w->back})
                for (const std::string &s : *stops)
                    EXPECT_EQ(s.find("(read-only)"), std::string::npos) << "Tab stops at " << s;
        sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

// A row typed into an entry form's rows is checked as Tab leaves the rows for the box
// after them, in a child window of the main window as in a window of its own: the row's
// rule refuses a negative amount there, before the bill goes on.
TEST_P(ChildWindowKeys, TabOutOfAChildWindowsRowsChecksTheRowTyped)
{
    FormRequest r{.formClass = QStringLiteral("TSample_CashEntry"), .caption = QStringLiteral("收款开单")};
    r.main = mainWindow();
    for (const bool inChild : {false, true}) {
        SCOPED_TRACE(inChild ? "in a child window" : "in a window of its own");
        QPointer<QWidget> form = make(r, inChild ? window.get() : nullptr);
        auto *bill = qobject_cast<BillForm *>(form.data());
        ASSERT_TRUE(bill);
        std::unique_ptr<QWidget> own;
        if (inChild) {
            mainWindow()->ShowChild(bill, r.caption);
        } else {
            own.reset(bill);
            bill->show();
            QApplication::setActiveWindow(bill);
        }
        QApplication::processEvents();
        QTableView *view = bill->detail().grid()->view();
        bill->detail().appendRow();
        bill->detail().rows().setValue(0, u"amount", -5);
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, view->model()->columnCount() - 1));
        QApplication::processEvents();
        h.clear();
        QTest::keyClick(view, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(h.texts().join('|').toStdString(), "结算金额不能为负！");
        EXPECT_EQ(bill->detail().rows().rowCount(), 1);
        bill->detail().rows().setValue(0, u"amount", 5);
        h.unanswered = QMessageBox::No;
        if (inChild)
            bill->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

VENDREL_LIVE_BACKENDS(ChildWindowKeys);
