// SPDX-License-Identifier: GPL-3.0-or-later
// What a picker offers stays within reach, as the program links the forms and against a
// real server: a picker that holds a paged list over a second pane (the bill and its rows
// with 确定, the customers and their devices) gives each pane of its splitter at least
// the height that pane needs, inside the window.
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "frametest.h"

#include <QApplication>
#include <QSplitter>
#include <QWidget>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

namespace {

class PickerPanes : public LiveServerTest {
protected:
    Headless h;
};

} // namespace

TEST_P(PickerPanes, EveryPaneOfAnEmbeddedListsSplitterKeepsItsHeight)
{
    for (const char *formClass :
         {"TForm_PP_Purchase_Select1", "TForm_PP_Purchase_Select2", "TForm_AA_CustomerItem_Select2"}) {
        SCOPED_TRACE(formClass);
        auto form = frametest::open<QWidget>(QString::fromLatin1(formClass));
        ASSERT_TRUE(form);
        QApplication::processEvents();
        int checked = 0;
        for (const QSplitter *split : form->findChildren<QSplitter *>()) {
            if (split->orientation() != Qt::Vertical || split->count() < 2 || !split->isVisible())
                continue;
            for (int i = 0; i < split->count(); ++i) {
                const QWidget *pane = split->widget(i);
                EXPECT_GE(pane->height(), pane->minimumSizeHint().height()) << "pane " << i;
                EXPECT_LE(pane->geometry().bottom(), split->height() - 1) << "pane " << i << " below the window";
                ++checked;
            }
        }
        EXPECT_GE(checked, 2) << "a list over a second pane";
    }
}

VENDREL_LIVE_BACKENDS(PickerPanes);
