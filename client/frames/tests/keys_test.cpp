// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard walk: every record editor, bill form and dialog of every area (the
// editors of the lists through their 新增 and 修改), opened offscreen against a real
// server, shown and active, and used from the keyboard alone as a clerk types all day:
// - Tab goes through the window's boxes in the order it reads (top to bottom, left to
//   right within a line, a form in columns column by column), page by page; it never stops at a hidden, disabled or
//   read-only box or at a label, no box keeps it, it reaches the save or OK button,
//   and Shift+Tab goes back the same way;
// - the window opens at the first box to fill (the box a form names, where it names one);
// - Enter in a box of a record editor or a bill's header goes on to another place
//   without closing the window; Enter in a multi-line box starts a new line (or, where
//   the box ends a record's run, goes to its save button) and presses no button;
// - Esc closes the window, also from a box of a list embedded in it; a record
//   dialog with a change asks whether to save it first;
// - no two buttons or labels of a window answer the same Alt key, no two commands the
//   same shortcut where both are in reach, and no box Tab stops at keeps a command's
//   shortcut for itself (a line taking Ctrl+A, Home or Del);
// - a drop-down picker opens its list on F4 and Alt+Down, and Esc there hides the list
//   and leaves the window open.
#include "client/frames/billform.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/frames/recorddialog.h"
#include "client/main/formregistry.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "walkrows.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::frames;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

namespace {

QString name(const QWidget *w)
{
    if (!w)
        return QStringLiteral("<nothing>");
    QString text;
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        text = QLatin1Char('[') + b->text() + QLatin1Char(']');
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName() + text;
}

// A box the user fills: a line, a list, a date or number box, a multi-line text, a
// tick or a choice, a grid.
bool isBox(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
           qobject_cast<const QTextEdit *>(w) || qobject_cast<const QCheckBox *>(w) ||
           qobject_cast<const QRadioButton *>(w) || qobject_cast<const QAbstractItemView *>(w);
}

bool isMultiLine(const QWidget *w)
{
    return qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w);
}

// A single-line box that takes typing or a choice (no tick, no grid).
bool isLine(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w);
}

QRect placeIn(const QWidget *window, const QWidget *w) { return {w->mapTo(window, QPoint(0, 0)), w->size()}; }

// Whether the window reads a before b: a line above another first, within a line (the
// two overlap by half the lower one's height) from the left.
bool readsBefore(const QWidget *window, const QWidget *a, const QWidget *b)
{
    const QRect ra = placeIn(window, a), rb = placeIn(window, b);
    const int overlap = qMin(ra.bottom(), rb.bottom()) - qMax(ra.top(), rb.top());
    if (overlap * 2 >= qMin(ra.height(), rb.height()))
        return ra.left() < rb.left();
    return ra.center().y() < rb.center().y();
}

// Whether Tab from a to b goes on to a column right of a's (up to its top box): a form
// in columns reads each column down before the next.
bool startsColumnRightOf(const QWidget *window, const QWidget *a, const QWidget *b)
{
    return placeIn(window, b).left() > placeIn(window, a).right();
}

QWidget *focused(QWidget *window)
{
    QWidget *f = QApplication::focusWidget();
    return f && (f == window || window->isAncestorOf(f)) ? f : nullptr;
}

// One key to the widget with the focus; false when the focus is outside the window.
bool key(QWidget *window, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *f = focused(window);
    if (!f)
        return false;
    QTest::keyClick(f, k, mods);
    QApplication::processEvents();
    return true;
}

void activate(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
}

struct Walk {
    QList<QPointer<QWidget>> stops; // in the order the key reached them, the start first
    QStringList faults;
};

// How many widgets of the window Tab may stop at.
int stopsIn(QWidget *window)
{
    int n = 0;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        n += w->window() == window && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisibleTo(window) &&
             w->isEnabled() && !isReadOnlyBox(w);
    return n;
}

// Tab (or Shift+Tab) from the focus round the window: every stop once, until the
// focus is back at the start. A grid is left from its last (first) cell, where Tab
// leaves it; a date box is one stop, whichever of its parts is current.
Walk walkFrom(QWidget *window, bool forward)
{
    Walk out;
    QWidget *start = focused(window);
    if (!start) {
        out.faults << QStringLiteral("no focus in the window");
        return out;
    }
    out.stops << start;
    QWidget *at = start;
    for (int step = 0; step < 300; ++step) {
        if (auto *view = qobject_cast<QAbstractItemView *>(at); view && view->model()) {
            const QAbstractItemModel *m = view->model();
            if (m->rowCount() > 0 && m->columnCount() > 0)
                view->setCurrentIndex(forward ? m->index(m->rowCount() - 1, m->columnCount() - 1) : m->index(0, 0));
        }
        if (!key(window, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier)) {
            out.faults << QStringLiteral("Tab left the window after ") + name(at);
            return out;
        }
        QWidget *now = focused(window);
        if (now == at) {
            if (stopsIn(window) > 1)
                out.faults << QStringLiteral("Tab stays in ") + name(at);
            return out; // or the window's one stop
        }
        at = now;
        if (at == start || out.stops.contains(at))
            return out;
        out.stops << at;
    }
    out.faults << QStringLiteral("Tab goes round no end");
    return out;
}

// The faults of one walk through the window's current page.
QStringList tabFaults(QWidget *window, const QString &page)
{
    QStringList faults;
    const Walk forth = walkFrom(window, true);
    for (const QString &f : forth.faults)
        faults << page + f;
    for (const QPointer<QWidget> &w : forth.stops) {
        if (!w || w == forth.stops.first()) // the start is where the window put the focus
            continue;
        if (isReadOnlyBox(w) || !w->isEnabled() || !w->isVisible() || qobject_cast<QLabel *>(w.data()))
            faults << page + QStringLiteral("Tab stops at ") + name(w) +
                          (isReadOnlyBox(w) ? QStringLiteral(" (read-only)") : QString());
    }
    // The boxes in reading order, the cycle taken from its first box the window reads.
    QList<QWidget *> boxes;
    for (const QPointer<QWidget> &w : forth.stops)
        if (w && isBox(w))
            boxes << w;
    if (!boxes.isEmpty()) {
        qsizetype first = 0;
        for (qsizetype i = 1; i < boxes.size(); ++i)
            if (readsBefore(window, boxes[i], boxes[first]))
                first = i;
        std::rotate(boxes.begin(), boxes.begin() + first, boxes.end());
        for (qsizetype i = 1; i < boxes.size(); ++i)
            if (readsBefore(window, boxes[i], boxes[i - 1]) && !startsColumnRightOf(window, boxes[i - 1], boxes[i]))
                faults << page + QStringLiteral("Tab goes from ") + name(boxes[i - 1]) + QStringLiteral(" back to ") +
                              name(boxes[i]);
    }
    // The save or OK button is on the way.
    QList<QAbstractButton *> saves;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        QString t = b->text();
        t.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
        if (b->isVisible() && b->isEnabled() && b->window() == window &&
            (t.startsWith(u"保存") || t.startsWith(u"确定") || t == u"确认"))
            saves << b;
    }
    bool reached = saves.isEmpty();
    for (QAbstractButton *b : saves)
        reached = reached || forth.stops.contains(b);
    if (!reached)
        faults << page + QStringLiteral("Tab never reaches ") + name(saves.first());
    // Shift+Tab goes back the same way.
    if (forth.faults.isEmpty() && forth.stops.first()) {
        forth.stops.first()->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        const Walk back = walkFrom(window, false);
        QList<QPointer<QWidget>> expected = forth.stops;
        std::reverse(expected.begin() + 1, expected.end());
        if (back.faults.isEmpty() && back.stops != expected) {
            QStringList b, f;
            for (const QPointer<QWidget> &w : back.stops)
                b << name(w);
            for (const QPointer<QWidget> &w : forth.stops)
                f << name(w);
            faults << page + QStringLiteral("Shift+Tab goes another way: ") + b.join(QStringLiteral(", ")) +
                          QStringLiteral("; Tab went: ") + f.join(QStringLiteral(", "));
        }
    }
    return faults;
}

// The faults of Tab round the window's current page and then round each other page of
// its page controls.
QStringList everyPageFaults(QWidget *window)
{
    QStringList faults = tabFaults(window, QString());
    for (QTabWidget *pages : window->findChildren<QTabWidget *>()) {
        if (!pages->isVisible() || pages->window() != window)
            continue;
        const int was = pages->currentIndex();
        for (int p = 0; p < pages->count(); ++p) {
            if (p == was || !pages->isTabEnabled(p))
                continue;
            pages->setCurrentIndex(p);
            QApplication::processEvents();
            QWidget *first = nullptr;
            for (QWidget *w = pages->widget(p)->nextInFocusChain(); w && w != pages->widget(p) && !first;
                 w = w->nextInFocusChain())
                if (pages->widget(p)->isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
                    (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && !isReadOnlyBox(w))
                    first = w;
            if (!first)
                continue;
            first->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            faults << tabFaults(window, QStringLiteral("page ") + pages->tabText(p) + QStringLiteral(": "));
        }
        pages->setCurrentIndex(was);
    }
    return faults;
}

// The first box the window reads among those Tab reaches.
QWidget *firstBoxRead(QWidget *window, const Walk &walk)
{
    QWidget *first = nullptr;
    for (const QPointer<QWidget> &w : walk.stops)
        if (w && isBox(w) && !qobject_cast<QAbstractItemView *>(w.data()) && (!first || readsBefore(window, w, first)))
            first = w;
    return first;
}

// Whether w is one of a bill's header boxes (or inside one).
bool inBillHeader(const BillForm *bill, const QWidget *w)
{
    for (const EditorField &f : bill->declaration().header)
        if (const QWidget *c = bill->control(f.field); c && w && (c == w || c->isAncestorOf(w)))
            return true;
    return false;
}

// The Alt keys of the window's buttons and labels, and the shortcuts of its commands
// where two of them are in reach at once.
QStringList keyFaults(QWidget *window)
{
    QStringList faults;
    QMap<QString, QStringList> alt;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(window) && b->window() == window)
            if (const QKeySequence k = QKeySequence::mnemonic(b->text()); !k.isEmpty())
                alt[k.toString()] << name(b);
    for (QLabel *l : window->findChildren<QLabel *>())
        if (l->isVisibleTo(window) && l->buddy())
            if (const QKeySequence k = QKeySequence::mnemonic(l->text()); !k.isEmpty())
                alt[k.toString()] << name(l);
    for (auto it = alt.cbegin(); it != alt.cend(); ++it)
        if (it->size() > 1)
            faults << it.key() + QStringLiteral(" answers ") + it->join(QStringLiteral(" and "));
    // A shortcut reaches from the widget that holds the command (the window, or the part
    // it is held to) down to the focus.
    struct Held {
        QAction *action;
        QWidget *scope;
    };
    QMap<QString, QVector<Held>> shortcuts;
    for (QAction *a : window->findChildren<QAction *>()) {
        if (a->isSeparator() || a->shortcuts().isEmpty())
            continue;
        for (QObject *o : a->associatedObjects()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w || qobject_cast<QMenu *>(w) || w->window() != window)
                continue;
            QWidget *scope = a->shortcutContext() == Qt::WindowShortcut ? window : w;
            for (const QKeySequence &k : a->shortcuts())
                shortcuts[k.toString()] << Held{a, scope};
        }
    }
    for (auto it = shortcuts.cbegin(); it != shortcuts.cend(); ++it)
        for (qsizetype i = 0; i < it->size(); ++i)
            for (qsizetype j = i + 1; j < it->size(); ++j) {
                const Held &x = (*it)[i], &y = (*it)[j];
                if (x.action == y.action)
                    continue;
                if (x.scope == y.scope || x.scope->isAncestorOf(y.scope) || y.scope->isAncestorOf(x.scope))
                    faults << it.key() + QStringLiteral(" runs both ") + x.action->objectName() +
                                  QStringLiteral(" and ") + y.action->objectName();
            }
    return faults;
}

// The boxes Tab stops at that keep a shortcut of the window's commands for themselves
// (Qt asks the box first, and a box that takes the key runs no command).
QStringList keptShortcuts(QWidget *window, const QList<QPointer<QWidget>> &stops)
{
    QStringList faults;
    for (QAction *a : window->actions()) {
        if (a->isSeparator() || !a->isEnabled() || a->shortcutContext() == Qt::WidgetShortcut)
            continue;
        for (const QKeySequence &k : a->shortcuts()) {
            if (k.count() != 1)
                continue;
            const QKeyCombination c = k[0];
            for (const QPointer<QWidget> &w : stops) {
                if (!w || !w->isEnabled())
                    continue;
                QKeyEvent over(QEvent::ShortcutOverride, c.key(), c.keyboardModifiers());
                over.ignore();
                QApplication::sendEvent(w, &over);
                if (over.isAccepted())
                    faults << name(w) + QStringLiteral(" keeps ") + k.toString() + QStringLiteral(" of ") +
                                  a->objectName();
            }
        }
    }
    return faults;
}

// The drop-down pickers Tab stops at: F4 and Alt+Down open the list, Esc hides it and
// leaves the window open.
QStringList pickerFaults(QWidget *window, const QList<QPointer<QWidget>> &stops)
{
    QStringList faults;
    for (const QPointer<QWidget> &w : stops) {
        PickerCombo *p = nullptr;
        for (QWidget *at = w; at && at != window && !p; at = at->parentWidget())
            p = qobject_cast<PickerCombo *>(at);
        if (!p || !p->isEnabled() || !p->isVisible())
            continue;
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            const char *text;
        } opens[] = {{Qt::Key_F4, Qt::NoModifier, "F4"}, {Qt::Key_Down, Qt::AltModifier, "Alt+Down"}};
        for (const auto &o : opens) {
            w->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            key(window, o.key, o.mods);
            if (!p->frameVisible()) {
                faults << QString::fromLatin1(o.text) + QStringLiteral(" opens no list in ") + name(p);
                continue;
            }
            key(window, Qt::Key_Escape);
            if (p->frameVisible())
                faults << QStringLiteral("Esc keeps the list of ") + name(p) + QStringLiteral(" open");
            if (!window->isVisible()) {
                faults << QStringLiteral("Esc in the open list of ") + name(p) + QStringLiteral(" closes the window");
                return faults;
            }
        }
    }
    return faults;
}

class FormKeys : public LiveServerTest {
protected:
    // The checks of one window, shown and active; it is closed at the end.
    void checkWindow(const QString &form, QWidget *window)
    {
        SCOPED_TRACE(form.toStdString());
        activate(window);
        const bool recordDialog = qobject_cast<RecordDialog *>(window) != nullptr;
        const bool enterChain = recordDialog || qobject_cast<BillForm *>(window) != nullptr;

        // The first focus, in a window with boxes to fill (a viewer of read-only boxes may
        // open at one, to read or copy from).
        QWidget *start = focused(window);
        const Walk round = walkFrom(window, true);
        if (start)
            start->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        bool typing = false;
        for (const QPointer<QWidget> &w : round.stops)
            typing = typing || (w && isBox(w) && !isReadOnlyBox(w) && !qobject_cast<QAbstractItemView *>(w.data()));
        if (typing) {
            ASSERT_NE(start, nullptr) << "no focus on opening";
            EXPECT_FALSE(isReadOnlyBox(start)) << "opens at a read-only box " << name(start).toStdString();
            // A bill opens at a box of its header, the one its form fills first (the
            // partner, the bill's type: the date is today's already); a record at the
            // first box it reads.
            if (const auto *bill = qobject_cast<const BillForm *>(window)) {
                const BillDecl &d = bill->declaration();
                if (!d.firstFocus.isEmpty())
                    EXPECT_TRUE(start == bill->control(d.firstFocus) ||
                                bill->control(d.firstFocus)->isAncestorOf(start))
                        << "opens at " << name(start).toStdString() << ", not at " << d.firstFocus.toStdString();
                else
                    EXPECT_TRUE(inBillHeader(bill, start))
                        << "opens outside the header, at " << name(start).toStdString();
            } else if (recordDialog) {
                QWidget *expected = firstBoxRead(window, round);
                EXPECT_TRUE(expected == start || (expected && expected->isAncestorOf(start)))
                    << "opens at " << name(start).toStdString() << ", not at " << name(expected).toStdString();
            }
        }

        // Tab round each page.
        QStringList faults = everyPageFaults(window);
        faults << keyFaults(window) << keptShortcuts(window, round.stops) << pickerFaults(window, round.stops);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();

        // Enter: on to another place in a record's or a bill's boxes, a new line in a
        // multi-line box; neither closes the window.
        for (const QPointer<QWidget> &w : round.stops) {
            if (!w || !window->isVisible() || !w->isVisible() || !w->isEnabled())
                continue;
            const bool multi = isMultiLine(w);
            if (!multi && !(enterChain && isLine(w)))
                continue;
            if (multi && isReadOnlyBox(w))
                continue;
            w->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            const qsizetype said = h.shown.size();
            const QString before = multi ? (qobject_cast<QPlainTextEdit *>(w.data())
                                                ? static_cast<QPlainTextEdit *>(w.data())->toPlainText()
                                                : static_cast<QTextEdit *>(w.data())->toPlainText())
                                         : QString();
            key(window, Qt::Key_Return);
            EXPECT_TRUE(window->isVisible()) << "Enter in " << name(w).toStdString() << " closes the window";
            EXPECT_EQ(h.shown.size(), said) << "Enter in " << name(w).toStdString() << " says "
                                            << h.texts().mid(said).join(QLatin1Char('|')).toStdString();
            if (!w || !window->isVisible())
                break;
            // A remark that ends a record's run may send Enter to its save button.
            const auto *toSave = qobject_cast<const QPushButton *>(focused(window));
            if (multi && toSave && toSave->text().startsWith(u"保存")) {
                if (auto *t = qobject_cast<QPlainTextEdit *>(w.data()))
                    EXPECT_EQ(t->toPlainText(), before) << "Enter to save breaks the line of " << name(w).toStdString();
            } else if (multi) {
                EXPECT_TRUE(focused(window) == w) << "Enter leaves the multi-line " << name(w).toStdString();
                if (auto *p = qobject_cast<QPlainTextEdit *>(w.data())) {
                    EXPECT_EQ(p->toPlainText().count(QLatin1Char('\n')), before.count(QLatin1Char('\n')) + 1);
                    p->setPlainText(before);
                } else if (auto *t = qobject_cast<QTextEdit *>(w.data())) {
                    t->setPlainText(before);
                }
            } else {
                EXPECT_NE(focused(window), w.data()) << "Enter stays in " << name(w).toStdString();
            }
        }

        // Esc from the first focus closes the window; a record dialog with a change asks first.
        if (!window->isVisible())
            return;
        if (start && window->isAncestorOf(start))
            start->setFocus(Qt::OtherFocusReason);
        else
            window->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        QLineEdit *typed = nullptr;
        if (recordDialog)
            for (const QPointer<QWidget> &w : round.stops)
                if (auto *e = qobject_cast<QLineEdit *>(w.data()); e && !typed && e->isVisible() && !e->isReadOnly())
                    typed = e;
        const qsizetype said = h.shown.size();
        if (typed) {
            typed->setFocus(Qt::OtherFocusReason);
            typed->insert(QStringLiteral("改"));
            h.answers = {QMessageBox::Cancel, QMessageBox::No};
            key(window, Qt::Key_Escape);
            EXPECT_TRUE(h.texts().mid(said).contains(kAskSaveChanges))
                << "Esc after typing into " << name(typed).toStdString() << " asks nothing";
            if (window->isVisible())
                key(window, Qt::Key_Escape); // No: closed without saving
        } else {
            key(window, Qt::Key_Escape);
            EXPECT_FALSE(h.texts().mid(said).contains(kAskSaveChanges)) << "Esc on an untouched window asks to save";
        }
        EXPECT_FALSE(window->isVisible()) << "Esc keeps the window open (focus " << name(start).toStdString() << ")";
        h.answers.clear();
        if (window->isVisible())
            window->hide();
    }
    // The form as the menu opens it, with no message waiting for an answer.
    std::unique_ptr<QWidget> open(const FormInfo &info)
    {
        h.clear();
        h.unanswered = QMessageBox::No;
        return vendrel::client::testing::makeFromTheMenu(info);
    }
    Headless h;
};

} // namespace

TEST_P(FormKeys, EveryEditorBillAndDialogGoesByTheKeyboard)
{
    h.unanswered = QMessageBox::No;
    for (const FormInfo &info : FormCatalogue::all()) {
        if (info.testOnly)
            continue;
        std::unique_ptr<QWidget> owned = open(info);
        ASSERT_TRUE(owned) << info.formClass.toStdString();
        QPointer<QWidget> w = owned.get();
        if (info.frame == u"editor" || info.frame == u"bill" || info.frame == u"dialog") {
            checkWindow(info.formClass, w);
        } else {
            // A list's editor, as its 新增 opens it and as its 修改 opens it on the current row.
            w->show();
            QApplication::processEvents();
            for (const QString &command : {cmd::add, cmd::edit}) {
                QAction *run = nullptr;
                for (QAction *a : w->findChildren<QAction *>())
                    if (a && a->objectName() == command && a->isEnabled())
                        run = a;
                if (!run || !w)
                    continue;
                const QString how = command == cmd::add ? QStringLiteral(" 新增 ") : QStringLiteral(" 修改 ");
                h.drivers.push_back([&](QDialog *editor) {
                    checkWindow(info.formClass + how + editor->objectName(), editor);
                    return int(QDialog::Rejected);
                });
                run->trigger();
                QApplication::processEvents();
                h.drivers.clear(); // none left for a later window where no dialog came
            }
        }
        if (w)
            w->hide();
        QApplication::processEvents();
        if (!w)
            (void)owned.release();
    }
}

VENDREL_LIVE_BACKENDS(FormKeys);

// Every list, tree, chooser and viewer window: Tab goes round it as it reads, page by
// page, it opens with the focus in it, and Esc closes it. (A part shown inside another
// window and a notice shown without taking the keyboard are left out.)
TEST_P(FormKeys, EveryListGoesByTheKeyboard)
{
    for (const FormInfo &info : FormCatalogue::all()) {
        if (info.testOnly || info.frame == u"editor" || info.frame == u"bill" || info.frame == u"dialog" ||
            info.frame == u"embedded")
            continue;
        SCOPED_TRACE(info.formClass.toStdString());
        std::unique_ptr<QWidget> owned = open(info);
        ASSERT_TRUE(owned) << info.formClass.toStdString();
        QPointer<QWidget> w = owned.get();
        if (w->testAttribute(Qt::WA_ShowWithoutActivating))
            continue;
        activate(w);
        QWidget *start = focused(w);
        EXPECT_NE(start, nullptr) << "no focus on opening";
        const QStringList faults = everyPageFaults(w);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        if (start && w->isAncestorOf(start))
            start->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        key(w, Qt::Key_Escape);
        EXPECT_FALSE(w && w->isVisible()) << "Esc keeps the window open (focus " << name(start).toStdString() << ")";
        if (w)
            w->hide();
        QApplication::processEvents();
        if (!w)
            (void)owned.release();
    }
}
