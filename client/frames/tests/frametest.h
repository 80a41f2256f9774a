// SPDX-License-Identifier: GPL-3.0-or-later
// Shared steps of the forms' tests: open a registered form offscreen, reach its
// commands and controls by object name, fill an editor; and the one base of the areas'
// form tests over a real server (AreaFormTest).
#pragma once

#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"
#include "common/protocol.h"
#include "server/queries/catalogue.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

namespace frametest {

using namespace vendrel::client;
using namespace vendrel::client::frames;
using vendrel::client::testing::focusIn;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;
using vendrel::client::testing::ScriptedCalls;

// One key to the widget with the focus, and what it queued done.
inline void keyIn(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), k, mods);
    QApplication::processEvents();
}

// The texts of a request array.
inline QStringList texts(const QVariantList &l)
{
    QStringList out;
    for (const QVariant &v : l)
        out << v.toString();
    return out;
}

// The registered form, not shown yet.
template <typename T = QWidget> std::unique_ptr<T> make(const QString &formClass, const QVariantMap &args = {})
{
    FormFactory f = FormRegistry::find(QString(), formClass);
    if (!f)
        return nullptr;
    FormRequest r;
    r.formClass = formClass;
    r.args = args;
    return std::unique_ptr<T>(qobject_cast<T *>(f(r, nullptr)));
}

// The registered form, shown (it loads in its show event).
template <typename T> std::unique_ptr<T> open(const QString &formClass, const QVariantMap &args = {})
{
    std::unique_ptr<T> w = make<T>(formClass, args);
    if (w)
        w->show();
    return w;
}

inline void trigger(QWidget *form, const QString &command)
{
    auto *a = form->findChild<QAction *>(command);
    ASSERT_NE(a, nullptr) << command.toStdString();
    a->trigger();
}

inline bool enabled(QWidget *form, const QString &command)
{
    auto *a = form->findChild<QAction *>(command);
    return a && a->isEnabled();
}

inline void type(QWidget *form, const QString &field, const QString &text)
{
    auto *e = form->findChild<QLineEdit *>(field);
    ASSERT_NE(e, nullptr) << field.toStdString();
    e->setText(text);
}

inline QString text(QWidget *form, const QString &field)
{
    auto *e = form->findChild<QLineEdit *>(field);
    return e ? e->text() : QStringLiteral("<none>");
}

inline void tick(QWidget *form, const QString &field, bool on)
{
    auto *b = form->findChild<QCheckBox *>(field);
    ASSERT_NE(b, nullptr) << field.toStdString();
    b->setChecked(on);
}

// Any button by name: push buttons, tool and speed buttons.
inline void press(QWidget *form, const QString &button)
{
    auto *b = form->findChild<QAbstractButton *>(button);
    ASSERT_NE(b, nullptr) << button.toStdString();
    ASSERT_TRUE(b->isEnabled()) << button.toStdString();
    b->click();
}

// A list's search: the mode chosen in its box (ComboBox1), the text typed (Edit1), 查询.
inline void searchList(QWidget *list, int mode, const QString &text)
{
    auto *box = list->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(mode);
    type(list, QStringLiteral("Edit1"), text);
    trigger(list, QStringLiteral("search"));
}

// Text typed into a grid's cell, its editor left open (as when the operator goes on to
// a button or a shortcut that leaves the focus in the cell).
inline void typeInCell(DataGrid &grid, int row, const QString &field, const QString &text)
{
    QTableView *view = grid.view();
    const QModelIndex at = grid.model()->index(row, grid.findColumn(field));
    ASSERT_TRUE(at.isValid()) << field.toStdString();
    view->setCurrentIndex(at);
    view->edit(at);
    QWidget *editor = view->indexWidget(at);
    ASSERT_NE(editor, nullptr) << "no editor opened on " << field.toStdString();
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line)
        line = editor->findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr) << editor->metaObject()->className();
    line->selectAll();
    line->insert(text);
}

// A name typed over a picker's text and not picked, the focus left in the box (as a
// button's key, a shortcut or a button that takes no focus leaves it): the box shows the
// name and holds no choice.
inline void typeUnpicked(PickerCombo *box, const QString &text)
{
    ASSERT_NE(box, nullptr);
    QApplication::setActiveWindow(box->window());
    box->setFocus();
    box->lineEdit()->selectAll();
    box->lineEdit()->insert(text);
    ASSERT_EQ(box->chosenId(), 0) << box->objectName().toStdString();
}

// A bill's command that reads a header box, run with a name typed over the box and not
// picked (the focus left in it, as the command's key, tool button or menu item leaves
// it), a question answered No: the box is settled first, as leaving it settles it, so
// that what shows is its own question (a new customer's offer) or the command's refusal
// of no choice, never the typed name while no choice is read. No dialog runs, and the box
// ends empty and focused.
inline void expectTypedNameSettledFirst(BillForm &f, Headless &h, const QString &field, const QString &typed,
                                        const QString &command, const QStringList &shown)
{
    SCOPED_TRACE(field.toStdString() + " " + command.toStdString());
    PickerCombo *box = f.picker(field);
    ASSERT_NE(box, nullptr);
    typeUnpicked(box, typed);
    h.clear();
    h.answers = {QMessageBox::No};
    trigger(&f, command);
    EXPECT_EQ(h.texts(), shown);
    EXPECT_EQ(h.dialogsRun, QStringList()) << "no dialog before the box is settled";
    EXPECT_EQ(box->currentText(), QString()) << "a name shown with no choice";
    EXPECT_TRUE(focusIn(&f, box));
}

// One column of a row set, in row order.
inline QStringList column(const vendrel::client::RowSet &rows, const QString &field)
{
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.value(r, field).toString();
    return out;
}

// A driver of a chooser run modally (Headless::drivers): shows it (it loads then),
// keeps one column of what it lists in *listed, and confirms its current row.
inline vendrel::client::testing::Headless::Driver confirmChooser(const QString &field, QStringList *listed)
{
    return [field, listed](QDialog *chooser) {
        chooser->show();
        QApplication::processEvents();
        if (const auto *rows = chooser->findChild<vendrel::client::RowSet *>()) // the chooser's one row set
            *listed = column(*rows, field);
        trigger(chooser, QStringLiteral("confirm"));
        return int(QDialog::Accepted);
    };
}

// A driver of a picker run modally whose grid ticks a row by a click on its first cell
// (the goods pickers): shows it (it loads then), ticks the rows whose field holds one
// of the values, and confirms. Answers the dialog's result.
inline int tickAndConfirm(QDialog *picker, const QString &field, const QStringList &values)
{
    picker->show();
    QApplication::processEvents();
    auto *rows = picker->findChild<vendrel::client::RowSet *>(QStringLiteral("ClientDataSet1"));
    auto *view = picker->findChild<vendrel::client::DataGrid *>(QStringLiteral("DBGridEh1"))->view();
    for (int r = 0; rows && r < rows->rowCount(); ++r)
        if (values.contains(rows->value(r, field).toString()))
            emit view->pressed(view->model()->index(r, 0));
    trigger(picker, QStringLiteral("confirm"));
    return picker->result();
}

// The end of a driver of a quoting picker (frames/quotepicker.h): the bill whose field
// holds value taken with all its rows (全选, 确定), or, without such a bill listed, 取消.
// Answers the dialog's result.
inline int takeQuotedBill(QDialog *picker, const QString &field, const QVariant &value)
{
    auto *bills = picker->findChild<vendrel::client::RowSet *>(QStringLiteral("ClientDataSet1"));
    if (!bills || !bills->locate(field, value)) {
        press(picker, QStringLiteral("SpeedButton9"));
        return int(QDialog::Rejected);
    }
    QApplication::processEvents();
    press(picker, QStringLiteral("SpeedButton5")); // 全选
    press(picker, QStringLiteral("SpeedButton8")); // 确定
    return picker->result();
}

// Base of the areas' form tests over a real server: rows seeded and read straight in
// the account set, catalogue stand-ins for areas not linked into the test, and the
// headless screen.
class AreaFormTest : public LiveServerTest {
protected:
    qint64 add(const QString &sql, const QVariantList &params, const QString &key)
    {
        return server->insert(sql, params, key);
    }
    qint64 count(const QString &sql, const QVariantList &params = {})
    {
        return server->scalar(sql, params).toLongLong();
    }
    qint64 store(const QString &name, int typeflag = 0, int useflag = 0)
    {
        return add("insert into aa_store (name, typeflag, useflag) values (?, ?, ?)", {name, typeflag, useflag},
                   "storeid");
    }
    // A list of the server's catalogue, used only while the area that owns it is not
    // linked here.
    static void standInQuery(const vendrel::server::queries::Entry &e)
    {
        auto &cat = vendrel::server::queries::Catalogue::instance();
        if (!cat.find(e.number))
            cat.add(e);
    }
    // The store list (24), which the lookups area brings.
    static void standInStoreList()
    {
        standInQuery({.number = 24, .select = "a.*", .from = "aa_store a", .aliases = {{"a", "aa_store"}},
                      .orderBy = "a.storeid", .paged = false});
    }

    Headless h;
};

// The rows' popup of a bill whose rows come from its goods picker (the picker answers
// goods): 新增明细 takes the picked goods (no blank row), 删除明细 and 全部删除 ask first
// and a No keeps the rows; then emptying ("deleteRow" or "deleteAllRows"), answered as
// the headless default, takes them away.
inline void expectRowsPopupThroughPicker(BillForm &entry, Headless &h, qint64 goods, const char *emptying)
{
    auto item = [&](const char *name) { return entry.detail().findChild<QAction *>(QString::fromLatin1(name)); };
    ASSERT_TRUE(item("addRow") && item("deleteRow") && item("deleteAllRows"));
    EXPECT_EQ(item("addRow")->text(), "新增明细");
    vendrel::client::RowSet &rows = entry.detail().rows();
    item("addRow")->trigger();
    ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(rows.value(0, u"goodsid").toLongLong(), goods);
    h.clear();
    h.answers = {QMessageBox::No, QMessageBox::No};
    item("deleteRow")->trigger();
    EXPECT_EQ(h.last(), kAskDelete);
    item("deleteAllRows")->trigger();
    EXPECT_EQ(h.last(), kAskDeleteAll);
    EXPECT_EQ(rows.rowCount(), 1);
    item(emptying)->trigger();
    EXPECT_EQ(rows.rowCount(), 0);
}

// A service desk's cancel command (its menu item `command`) answered No, then Yes with
// its reason dialog left (BitBtn2): the caller checks that neither sent anything.
inline void cancelAnsweredNoOrLeft(QWidget *desk, Headless &h, const QString &command)
{
    h.answers.push_back(QMessageBox::No);
    trigger(desk, command);
    h.answers.push_back(QMessageBox::Yes);
    h.drivers.push_back([](QDialog *c) {
        press(c, QStringLiteral("BitBtn2"));
        return int(QDialog::Rejected);
    });
    trigger(desk, command);
}

// The cancel command answered Yes, and its reason dialog given the reason (chosen in
// ComboBox2) and the remark (typed in Edit1), then BitBtn1.
inline void cancelWithReason(QWidget *desk, Headless &h, const QString &command, const QString &reason,
                             const QString &remark)
{
    h.answers.push_back(QMessageBox::Yes);
    h.drivers.push_back([reason, remark](QDialog *c) {
        auto *box = c->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
        if (!box) {
            ADD_FAILURE() << "the reason dialog has no ComboBox2";
            return int(QDialog::Rejected);
        }
        box->setCurrentIndex(box->findText(reason));
        type(c, QStringLiteral("Edit1"), remark);
        press(c, QStringLiteral("BitBtn1"));
        return int(QDialog::Accepted);
    });
    trigger(desk, command);
}

// A popup's entries as they read: a separator "-", an entry its text and, after a tab,
// the key it shows.
inline QStringList popupEntries(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions()) {
        if (a->isSeparator()) {
            out << QStringLiteral("-");
            continue;
        }
        const QString key = a->shortcut().toString();
        out << (key.isEmpty() ? a->text() : a->text() + QLatin1Char('\t') + key);
    }
    return out;
}

} // namespace frametest
