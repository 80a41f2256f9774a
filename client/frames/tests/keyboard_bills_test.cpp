// SPDX-License-Identifier: GPL-3.0-or-later
// Whole bills entered from the keyboard alone, as a sales clerk enters them all day: the
// bill forms opened from the program's own main window by their menu commands, against
// a real server; the header walked by Enter, the pickers filled by a typed code and
// Enter, goods rows added by the barcode box, quantities typed into the rows' cells,
// a row deleted by its key, the bill saved by its key; then what the server stored.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pickers.h"
#include "client/login/shell.h"
#include "client/main/program.h"
#include "client/print/printreport.h"
#include "client/session/localfiles.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "programfolder.h"
#include "server/core/testing/serverfixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::frames;
using vendrel::client::testing::focusIn;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

namespace {

QString focusName()
{
    QWidget *f = QApplication::focusWidget();
    if (!f)
        return QStringLiteral("<nothing>");
    // A picker's line edit stands for its picker.
    for (QWidget *w = f; w; w = w->parentWidget())
        if (qobject_cast<PickerCombo *>(w))
            return w->objectName();
    return f->objectName();
}

// What the key queued done: a grid's editor commits and closes in a queued call, and
// the move to the next cell is queued after that.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

void keyIn(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *f = QApplication::focusWidget();
    ASSERT_NE(f, nullptr) << "no focus for the key";
    QTest::keyClick(f, k, mods);
    settle();
}

void typeIn(const char *text)
{
    QWidget *f = QApplication::focusWidget();
    ASSERT_NE(f, nullptr) << "no focus to type into";
    QTest::keyClicks(f, QString::fromLatin1(text));
    QApplication::processEvents();
}

class KeyboardBills : public vendrel::client::testing::ProgramWindowTest {
protected:
    // The program's main window (made after the account set's settings are in place),
    // the menu command run, and the bill form it opened, active.
    BillForm *openFromMenu(const char *item)
    {
        mainWindow();
        auto *run = window->findChild<QAction *>(QString::fromLatin1(item));
        EXPECT_NE(run, nullptr) << item;
        if (!run)
            return nullptr;
        run->trigger();
        QApplication::processEvents();
        auto *mdi = window->findChild<QMdiArea *>(QStringLiteral("MDIClient"));
        QMdiSubWindow *sub = mdi ? mdi->activeSubWindow() : nullptr;
        auto *bill = sub ? qobject_cast<BillForm *>(sub->widget()) : nullptr;
        EXPECT_NE(bill, nullptr) << item << " opened no bill form";
        return bill;
    }

    // The program's main window, the key pressed there, and the window it opened, active.
    QWidget *openByKey(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        window.reset(createMainWindow(*session, *files));
        window->show();
        QApplication::setActiveWindow(window.get());
        settle();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), k, mods);
        settle();
        auto *mdi = window->findChild<QMdiArea *>(QStringLiteral("MDIClient"));
        QMdiSubWindow *sub = mdi ? mdi->activeSubWindow() : nullptr;
        return sub ? sub->widget() : nullptr;
    }

    // Enter from box to box until the focus is in the widget of that name: the boxes
    // passed.
    QStringList enterUntilNamed(QWidget *form, const QString &name)
    {
        QStringList passed;
        for (int i = 0; i < 40; ++i) {
            if (focusIn(form, form->findChild<QWidget *>(name)))
                break;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            settle();
            passed << focusName();
        }
        return passed;
    }

    // Enter from box to box, from the focus on, until the focus is in `to`: the boxes
    // passed, `to` last (or the walk so far when it goes round without reaching it).
    QStringList enterUntil(BillForm *f, const QString &to)
    {
        QStringList passed;
        for (int i = 0; i < 40; ++i) {
            if (focusIn(f, f->control(to)))
                break;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QApplication::processEvents();
            passed << focusName();
        }
        return passed;
    }

    // Tab to the button of that name and Space: the dialog it opens (its class in *opened),
    // shown and active, goes through drive; one still open after it is a failure, and is
    // closed. Then the program's window is active again.
    void spaceOpens(const char *button, const char *caption, const char *what, QString *opened,
                    const std::function<void(QDialog *)> &drive)
    {
        ASSERT_TRUE(tabTo(QString::fromLatin1(button))) << "Tab never reaches " << caption;
        h.drivers.push_back([&, opened, what](QDialog *d) {
            *opened = d->objectName();
            d->show();
            QApplication::setActiveWindow(d);
            settle();
            drive(d);
            if (d->isVisible()) {
                ADD_FAILURE() << "the " << what << " is still open: " << h.texts().join('|').toStdString();
                d->reject();
            }
            return d->result();
        });
        keyIn(Qt::Key_Space);
        QApplication::setActiveWindow(window.get());
        settle();
    }

    // Tab from the focus on until it is in the widget of that name (or inside it, as a
    // grid's view); false when it goes round without reaching it.
    bool tabTo(const QString &name)
    {
        const auto inNamed = [&name] {
            for (QWidget *w = QApplication::focusWidget(); w && !w->isWindow(); w = w->parentWidget())
                if (w->objectName() == name)
                    return true;
            return false;
        };
        for (int i = 0; i < 80; ++i) {
            if (inNamed())
                return true;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QApplication::processEvents();
        }
        return false;
    }

    // The current cell of the rows' grid moved by the arrow keys to (row, field).
    void arrowTo(BillForm *f, int row, const QString &field)
    {
        DataGrid *grid = f->detail().grid();
        QTableView *view = grid->view();
        const int column = grid->findColumn(field);
        ASSERT_GE(column, 0) << field.toStdString();
        for (int i = 0; i < 60 && view->currentIndex().row() > row; ++i)
            QTest::keyClick(view, Qt::Key_Up);
        for (int i = 0; i < 60 && view->currentIndex().row() < row; ++i)
            QTest::keyClick(view, Qt::Key_Down);
        for (int i = 0; i < 60 && view->currentIndex().column() > column; ++i)
            QTest::keyClick(view, Qt::Key_Left);
        for (int i = 0; i < 60 && view->currentIndex().column() < column; ++i)
            QTest::keyClick(view, Qt::Key_Right);
        QApplication::processEvents();
        ASSERT_EQ(view->currentIndex().row(), row);
        ASSERT_EQ(view->currentIndex().column(), column);
    }

    // A number typed into the current cell (the typing opens its editor), Enter ending it.
    void typeInCell(BillForm *f, const char *text)
    {
        QTableView *view = f->detail().grid()->view();
        ASSERT_TRUE(focusIn(f, view)) << "the focus is not in the rows but in " << focusName().toStdString();
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text));
        QApplication::processEvents();
        ASSERT_NE(view->indexWidget(view->currentIndex()), nullptr) << "typing opened no editor";
        keyIn(Qt::Key_Return);
    }

    // 维修登记 by keys: F1 in the main window opens it, as its menu entry says; the
    // customer found by his code KC1 and Enter; Enter down the desk to the machine's
    // brand, found by its initials HE and Enter; Alt+S saves.
    void registerRepairByKeys(qint64 customer, qint64 brand)
    {
        QWidget *f = openByKey(Qt::Key_F1);
        ASSERT_NE(f, nullptr) << "F1 opens no window";
        ASSERT_EQ(f->objectName().toStdString(), "TForm_RP_Reg");
        QStringList walk = enterUntilNamed(f, "BoxCustomer");
        ASSERT_TRUE(focusIn(f, f->findChild<QWidget *>("BoxCustomer"))) << walk.join(' ').toStdString();
        typeIn("KC1");
        keyIn(Qt::Key_Return);
        auto *customerBox = f->findChild<PickerCombo *>("BoxCustomer");
        ASSERT_NE(customerBox, nullptr);
        EXPECT_EQ(customerBox->chosenId(), customer) << "Enter takes the customer listed for the code";
        walk = enterUntilNamed(f, "BoxBrand");
        ASSERT_TRUE(focusIn(f, f->findChild<QWidget *>("BoxBrand")))
            << "Enter never reaches the brand: " << walk.join(' ').toStdString();
        typeIn("HE");
        keyIn(Qt::Key_Return);
        EXPECT_EQ(f->findChild<PickerCombo *>("BoxBrand")->chosenId(), brand) << "Enter takes the brand listed for HE";
        EXPECT_EQ(h.texts().join('|').toStdString(), "");

        // A button's Alt key presses it as a click animated for a moment.
        keyIn(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !h.shown.isEmpty(); }, 10000)) << "Alt+S does nothing";
        EXPECT_EQ(h.texts().join('|').toStdString(), "保存成功！");
    }

    qint64 add(const QString &sql, const QString &key) { return server->insert(sql, {}, key); }
    QVariant scalar(const QString &sql, const QVariantList &params = {}) { return server->scalar(sql, params); }

    Headless h;
};

} // namespace

// One goods bill of the menu entered by keys.
struct GoodsBill {
    const char *item, *caption;
    // The header boxes filled by a typed code and Enter, in the order Enter reaches them
    // from where the form opens; the first is where it opens.
    QVector<std::pair<const char *, const char *>> picks;
    const char *table, *rowsTable;
    const char *amount; // the rows' amount column, or none
};

// The bills of goods by keys: the form opens at its first box; Enter goes down the header
// to each box to fill, where a typed code and Enter take the one row it lists; Tab goes on
// to the barcode box, where two goods are scanned by their codes and Enter; Shift+Tab
// goes back to the rows, the arrows to the first row's quantity, where 3 and Enter are
// typed; Ctrl+D deletes the second row after its question; Ctrl+S saves; a new bill
// starts at the first box again. The server holds the bill with its one row as typed.
TEST_P(KeyboardBills, AGoodsBillEnteredByKeysIsStoredAsTyped)
{
    server->exec(QStringLiteral("update xt_accountset set showbarcode=1, salerate=0, purchaserate=0"));
    const qint64 store =
        add("insert into aa_store (tablecode, name, namecode) values ('KW1', '总仓', 'ZC')", "storeid");
    add("insert into aa_store (tablecode, name, namecode) values ('KW2', '分仓', 'FC')", "storeid");
    const QMap<QString, qint64> ids{
        {"KC1",
         add("insert into aa_company (tablecode, name, customer, sprice) values ('KC1', '张三', 1, 2)", "companyid")},
        {"KP1",
         add("insert into aa_company (tablecode, name, provider, pprice) values ('KP1', '王五', 1, 1)", "companyid")},
        {"KS1", add("insert into aa_staff (tablecode, name, salesman) values ('KS1', '李四', 1)", "staffid")},
        {"KW1", store},
    };
    const qint64 tv = add("insert into aa_goods (tablecode, name, barcode, sprice, pprice, storeid) "
                          "values ('G1', '电视', '6901', 2000, 2000, " +
                              QString::number(store) + ")",
                          "goodsid");
    add("insert into aa_goods (tablecode, name, barcode, sprice, pprice, storeid) values ('G2', '冰箱', '6902', 3000, "
        "3000, " +
            QString::number(store) + ")",
        "goodsid");
    const GoodsBill bills[] = {
        {"N55", "零售开单", {{"customerid", "KC1"}, {"salesmanid", "KS1"}}, "ss_sale", "ss_saledetail", "goodsamount"},
        {"N242", "批发开单", {{"customerid", "KC1"}, {"salesmanid", "KS1"}}, "ss_sale", "ss_saledetail", "goodsamount"},
        {"N49", "采购开单", {{"providerid", "KP1"}}, "pp_purchase", "pp_purchasedetail", "goodsamount"},
    };
    h.unanswered = QMessageBox::Yes;
    for (const GoodsBill &b : bills) {
        SCOPED_TRACE(b.caption);
        h.clear();
        BillForm *f = openFromMenu(b.item);
        ASSERT_NE(f, nullptr);
        const QString first = QString::fromLatin1(b.picks.first().first);
        EXPECT_TRUE(focusIn(f, f->control(first))) << "opens at " << focusName().toStdString();
        for (const auto &[field, code] : b.picks) {
            const QStringList walk = enterUntil(f, QString::fromLatin1(field));
            ASSERT_TRUE(focusIn(f, f->control(field)))
                << "Enter never reaches " << field << ": " << walk.join(' ').toStdString();
            typeIn(code);
            keyIn(Qt::Key_Return);
            EXPECT_EQ(f->value(field).toLongLong(), ids.value(code)) << "Enter takes the row listed for " << code;
            EXPECT_FALSE(focusIn(f, f->control(field))) << "Enter after the pick stays in " << field;
        }
        EXPECT_EQ(h.texts().join('|').toStdString(), "");

        ASSERT_TRUE(tabTo("Edit_Barcode")) << "Tab never reaches the barcode box";
        for (const char *code : {"6901", "6902"}) {
            typeIn(code);
            keyIn(Qt::Key_Return);
        }
        RowSet &rows = f->detail().rows();
        ASSERT_EQ(rows.rowCount(), 2) << h.texts().join('|').toStdString();
        EXPECT_EQ(h.texts().join('|').toStdString(), "");

        for (int i = 0; i < 6 && !focusIn(f, f->detail().grid()->view()); ++i)
            keyIn(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_TRUE(focusIn(f, f->detail().grid()->view())) << "Shift+Tab never reaches the rows";
        arrowTo(f, 0, "qty");
        typeInCell(f, "3");
        EXPECT_EQ(rows.value(0, u"qty").toDouble(), 3);
        if (b.amount)
            EXPECT_EQ(rows.value(0, QString::fromLatin1(b.amount)).toDouble(), 6000)
                << "the row's amounts follow the typed quantity";

        arrowTo(f, 1, "qty");
        h.clear();
        keyIn(Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(h.texts().join('|').toStdString(), kAskDelete.toStdString()) << "Ctrl+D asks before it deletes";
        ASSERT_EQ(rows.rowCount(), 1) << "Ctrl+D deletes the current row";

        h.clear();
        keyIn(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(h.texts().join('|').toStdString(), kBillSaved.toStdString());
        EXPECT_EQ(rows.rowCount(), 0) << "a new bill follows the saved one";
        EXPECT_TRUE(focusIn(f, f->control(first))) << "the next bill starts at " << focusName().toStdString();

        const QString table = QString::fromLatin1(b.table), rowsTable = QString::fromLatin1(b.rowsTable);
        EXPECT_EQ(scalar("select count(*) from " + table).toLongLong(), 1);
        for (const auto &[field, code] : b.picks)
            EXPECT_EQ(scalar(QStringLiteral("select %1 from %2").arg(QString::fromLatin1(field), table)).toLongLong(),
                      ids.value(code))
                << field;
        EXPECT_EQ(scalar("select count(*) from " + rowsTable).toLongLong(), 1);
        EXPECT_EQ(scalar("select goodsid from " + rowsTable).toLongLong(), tv);
        EXPECT_EQ(scalar("select qty from " + rowsTable).toDouble(), 3);
        if (b.amount)
            EXPECT_EQ(
                scalar(QStringLiteral("select %1 from %2").arg(QString::fromLatin1(b.amount), rowsTable)).toDouble(),
                6000);
        server->exec("delete from " + rowsTable);
        server->exec("delete from " + table);
        f->parentWidget()->close();
        QApplication::processEvents();
    }
    const QStringList errors = server->fixture().errorLogLines();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// A retail bill's row moved to another store by keys: Alt+Down in the row's 仓库 cell
// opens 选择仓库, where Esc gives up and leaves the row as it was; Alt+Down again, Down
// to the other store and Ctrl+O take it into the row; Ctrl+S saves the row with it.
TEST_P(KeyboardBills, ARowsStoreIsChosenByKeysAndAChooserLeftByEscChangesNothing)
{
    server->exec(QStringLiteral("update xt_accountset set showbarcode=1, salerate=0"));
    const qint64 main = add("insert into aa_store (tablecode, name, namecode) values ('KW1', '总仓', 'ZC')", "storeid");
    const qint64 branch =
        add("insert into aa_store (tablecode, name, namecode) values ('KW2', '分仓', 'FC')", "storeid");
    add("insert into aa_company (tablecode, name, customer, sprice) values ('KC1', '张三', 1, 2)", "companyid");
    add("insert into aa_staff (tablecode, name, salesman) values ('KS1', '李四', 1)", "staffid");
    server->exec("insert into aa_goods (tablecode, name, barcode, sprice, storeid) values ('G1', '电视', '6901', "
                 "2000, ?)",
                 {main});
    h.unanswered = QMessageBox::Yes;

    BillForm *f = openFromMenu("N55");
    ASSERT_NE(f, nullptr);
    for (const auto &[field, code] : {std::pair{"customerid", "KC1"}, std::pair{"salesmanid", "KS1"}}) {
        enterUntil(f, QString::fromLatin1(field));
        ASSERT_TRUE(focusIn(f, f->control(field))) << field;
        typeIn(code);
        keyIn(Qt::Key_Return);
    }
    ASSERT_TRUE(tabTo("Edit_Barcode")) << "Tab never reaches the barcode box from " << focusName().toStdString();
    typeIn("6901");
    keyIn(Qt::Key_Return);
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
    ASSERT_EQ(rows.value(0, u"storeid").toLongLong(), main);
    for (int i = 0; i < 6 && !focusIn(f, f->detail().grid()->view()); ++i)
        keyIn(Qt::Key_Backtab, Qt::ShiftModifier);
    arrowTo(f, 0, "by_goodsstore");

    // The chooser's own keys: the dialog shown and active, then back to the program.
    QStringList opened;
    const auto choose = [&](const std::function<void(QDialog *)> &keys) {
        h.drivers.push_back([&, keys](QDialog *d) {
            opened << d->objectName();
            d->show();
            QApplication::setActiveWindow(d);
            settle();
            keys(d);
            if (d->isVisible()) {
                ADD_FAILURE() << "the chooser is still open";
                d->reject();
            }
            return d->result();
        });
        keyIn(Qt::Key_Down, Qt::AltModifier);
        QApplication::setActiveWindow(window.get());
        settle();
    };
    choose([](QDialog *) { keyIn(Qt::Key_Escape); });
    EXPECT_EQ(opened, QStringList{"TForm_AA_Store_Select1"}) << "Alt+Down opens the row's store chooser";
    EXPECT_EQ(rows.value(0, u"storeid").toLongLong(), main) << "Esc leaves the row as it was";
    EXPECT_EQ(h.texts().join('|').toStdString(), "");

    choose([&](QDialog *d) {
        auto *grid = d->findChild<DataGrid *>("DBGridEh1");
        if (!grid) {
            ADD_FAILURE() << "the chooser has no rows";
            return;
        }
        grid->view()->setFocus();
        const int name = grid->findColumn("name");
        for (int i = 0; i < 5 && grid->view()->currentIndex().siblingAtColumn(name).data().toString() != "分仓"; ++i)
            keyIn(Qt::Key_Down);
        keyIn(Qt::Key_O, Qt::ControlModifier);
    });
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(rows.value(0, u"storeid").toLongLong(), branch) << "Ctrl+O takes the store into the row";
    EXPECT_EQ(rows.value(0, u"by_goodsstore").toString().toStdString(), "分仓");

    h.clear();
    keyIn(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(h.texts().join('|').toStdString(), kBillSaved.toStdString());
    EXPECT_EQ(scalar("select storeid from ss_saledetail").toLongLong(), branch);
    const QStringList errors = server->fixture().errorLogLines();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// 调拨开单 by keys, whose rows come only from the goods picker over the out store's
// stock: the stores found by their typed initials and Enter; Ctrl+N opens the picker,
// where the code typed into the search box and Enter list the goods, Tab goes on to the
// rows, Space ticks the current one and Ctrl+O takes it; its quantity is typed into the
// row; Ctrl+S saves.
TEST_P(KeyboardBills, ATransferEnteredByKeysIsStoredAsTyped)
{
    const qint64 out = add("insert into aa_store (tablecode, name, namecode) values ('KW1', '总仓', 'ZC')", "storeid");
    const qint64 in = add("insert into aa_store (tablecode, name, namecode) values ('KW2', '分仓', 'FC')", "storeid");
    const qint64 tv = add("insert into aa_goods (tablecode, name, costprice) values ('G1', '电视', 1500)", "goodsid");
    const qint64 fridge =
        add("insert into aa_goods (tablecode, name, costprice) values ('G2', '冰箱', 2500)", "goodsid");
    for (const qint64 goods : {tv, fridge})
        server->exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 10, 1500)",
                     {goods, out});
    h.unanswered = QMessageBox::Yes;

    BillForm *f = openFromMenu("N76");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(focusIn(f, f->control("billtype"))) << "opens at " << focusName().toStdString();
    for (const auto &[field, code, id] : {std::tuple{"outstoreid", "ZC", out}, std::tuple{"instoreid", "FC", in}}) {
        const QStringList walk = enterUntil(f, QString::fromLatin1(field));
        ASSERT_TRUE(focusIn(f, f->control(field)))
            << "Enter never reaches " << field << ": " << walk.join(' ').toStdString();
        typeIn(code);
        keyIn(Qt::Key_Return);
        EXPECT_EQ(f->value(field).toLongLong(), id) << "Enter takes the store listed for " << code;
    }
    EXPECT_EQ(h.texts().join('|').toStdString(), "");

    QString picked;
    h.drivers.push_back([&](QDialog *picker) {
        picked = picker->objectName();
        picker->show();
        QApplication::setActiveWindow(picker);
        settle();
        typeIn("G1");
        keyIn(Qt::Key_Return);
        if (!tabTo("DBGridEh1"))
            ADD_FAILURE() << "Tab never reaches the picker's rows";
        keyIn(Qt::Key_Space);
        keyIn(Qt::Key_O, Qt::ControlModifier);
        return picker->result();
    });
    keyIn(Qt::Key_N, Qt::ControlModifier);
    QApplication::setActiveWindow(window.get()); // back from the picker, as the window system does
    settle();
    EXPECT_EQ(picked.toStdString(), "TForm_AA_GoodsItem_Select2") << "Ctrl+N opens the stock picker";
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << "the ticked goods is taken; " << h.texts().join('|').toStdString();
    EXPECT_EQ(rows.value(0, u"goodsid").toLongLong(), tv);

    ASSERT_TRUE(tabTo("st_allotdetail")) << "Tab never reaches the rows from " << focusName().toStdString();
    arrowTo(f, 0, "qty");
    typeInCell(f, "3");
    EXPECT_EQ(rows.value(0, u"qty").toDouble(), 3);
    h.clear();
    keyIn(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(h.texts().join('|').toStdString(), kBillSaved.toStdString());
    EXPECT_EQ(scalar("select count(*) from st_allot").toLongLong(), 1);
    EXPECT_EQ(scalar("select outstoreid from st_allot").toLongLong(), out);
    EXPECT_EQ(scalar("select instoreid from st_allot").toLongLong(), in);
    EXPECT_EQ(scalar("select count(*) from st_allotdetail").toLongLong(), 1);
    EXPECT_EQ(scalar("select goodsid from st_allotdetail").toLongLong(), tv);
    EXPECT_EQ(scalar("select qty from st_allotdetail").toDouble(), 3);
    const QStringList errors = server->fixture().errorLogLines();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// 收款开单 by keys, settling an open receivable: the customer found by his code and
// Enter, on to the amount, typed over its 0; Enter on to the account, found by its
// initials; Ctrl+N opens the open items, where Tab goes to the rows, Space ticks the
// current one and Ctrl+O takes it; Tab on to 自动分配 and Space share the amount out;
// Ctrl+S saves.
TEST_P(KeyboardBills, AReceiptEnteredByKeysIsStoredAsTyped)
{
    const qint64 customer =
        add("insert into aa_company (tablecode, name, customer) values ('KC1', '张三', 1)", "companyid");
    const qint64 account =
        add("insert into aa_chargeaccount (name, namecode) values ('现金', 'XJ')", "chargeaccountid");
    const qint64 item =
        server->insert("insert into ac_counteract (billtype, chargetype, billcode, billdate, companyid, "
                       "referbillid, totalamount, referamount) values (0, 11, 'I1', '2026-03-01', ?, "
                       "1, 800, 0)",
                       {customer}, "counteractid");
    h.unanswered = QMessageBox::Yes;

    BillForm *f = openFromMenu("N107");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(focusIn(f, f->control("companyid"))) << "opens at " << focusName().toStdString();
    typeIn("KC1");
    keyIn(Qt::Key_Return);
    EXPECT_EQ(f->value("companyid").toLongLong(), customer) << "Enter takes the customer listed for the code";
    ASSERT_TRUE(focusIn(f, f->control("aramount"))) << "after the customer: " << focusName().toStdString();
    keyIn(Qt::Key_End);
    keyIn(Qt::Key_Home, Qt::ShiftModifier);
    typeIn("500");
    const QStringList walk = enterUntil(f, "chargeaccountid");
    ASSERT_TRUE(focusIn(f, f->control("chargeaccountid")))
        << "Enter never reaches the account: " << walk.join(' ').toStdString();
    EXPECT_EQ(f->value("aramount").toStdString(), "500");
    typeIn("XJ");
    keyIn(Qt::Key_Return);
    EXPECT_EQ(f->value("chargeaccountid").toLongLong(), account) << "Enter takes the account listed for XJ";
    EXPECT_EQ(h.texts().join('|').toStdString(), "");

    QString picked;
    h.drivers.push_back([&](QDialog *picker) {
        picked = picker->objectName();
        picker->show();
        QApplication::setActiveWindow(picker);
        settle();
        if (!tabTo("DBGridEh1"))
            ADD_FAILURE() << "Tab never reaches the picker's rows";
        keyIn(Qt::Key_Space);
        keyIn(Qt::Key_O, Qt::ControlModifier);
        return picker->result();
    });
    keyIn(Qt::Key_N, Qt::ControlModifier);
    QApplication::setActiveWindow(window.get());
    settle();
    EXPECT_EQ(picked.toStdString(), "TForm_AC_Counteract_Select1") << "Ctrl+N opens the open items";
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << "the ticked item is taken; " << h.texts().join('|').toStdString();
    ASSERT_TRUE(tabTo("BitBtn5")) << "Tab never reaches 自动分配";
    keyIn(Qt::Key_Space);
    EXPECT_EQ(rows.value(0, u"amount").toDouble(), 500) << "自动分配 by its key";

    h.clear();
    keyIn(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(h.texts().join('|').toStdString(), kBillSaved.toStdString());
    EXPECT_EQ(scalar("select count(*) from ac_cash").toLongLong(), 1);
    EXPECT_EQ(scalar("select companyid from ac_cash").toLongLong(), customer);
    EXPECT_EQ(scalar("select aramount from ac_cash").toDouble(), 500);
    EXPECT_EQ(scalar("select chargeaccountid from ac_cash").toLongLong(), account);
    EXPECT_EQ(scalar("select count(*) from ac_cashdetail").toLongLong(), 1);
    EXPECT_EQ(scalar("select counteractid from ac_cashdetail").toLongLong(), item);
    EXPECT_EQ(scalar("select amount from ac_cashdetail").toDouble(), 500);
    const QStringList errors = server->fixture().errorLogLines();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// 配送登记 by keys, its goods from the goods chooser: the customer found by his code
// and Enter; Ctrl+N opens the chooser at its search box, where the code and Enter list
// the goods, Tab goes on to the rows, Space ticks the current one and Ctrl+O takes it;
// the quantity is typed into the row; Ctrl+S saves.
TEST_P(KeyboardBills, ADeliveryEnteredByKeysIsStoredAsTyped)
{
    const qint64 store =
        add("insert into aa_store (tablecode, name, namecode) values ('KW1', '总仓', 'ZC')", "storeid");
    const qint64 customer = add("insert into aa_company (tablecode, name, customer, adr, phone) "
                                "values ('KC1', '张三', 1, '北京路1号', '1380000')",
                                "companyid");
    const qint64 tv =
        server->insert("insert into aa_goods (tablecode, name, storeid) values ('G1', '电视', ?)", {store}, "goodsid");
    server->insert("insert into aa_goods (tablecode, name, storeid) values ('G2', '冰箱', ?)", {store}, "goodsid");
    h.unanswered = QMessageBox::Yes;

    BillForm *f = openFromMenu("N149");
    ASSERT_NE(f, nullptr);
    const QStringList walk = enterUntil(f, "customerid");
    ASSERT_TRUE(focusIn(f, f->control("customerid")))
        << "Enter never reaches the customer: " << walk.join(' ').toStdString();
    typeIn("KC1");
    keyIn(Qt::Key_Return);
    EXPECT_EQ(f->value("customerid").toLongLong(), customer) << "Enter takes the customer listed for the code";
    EXPECT_EQ(h.texts().join('|').toStdString(), "");

    QString picked;
    h.drivers.push_back([&](QDialog *picker) {
        picked = picker->objectName();
        picker->show();
        QApplication::setActiveWindow(picker);
        settle();
        typeIn("G1");
        keyIn(Qt::Key_Return);
        if (!tabTo("DBGridEh1"))
            ADD_FAILURE() << "Tab never reaches the chooser's rows";
        keyIn(Qt::Key_Space);
        keyIn(Qt::Key_O, Qt::ControlModifier);
        return picker->result();
    });
    keyIn(Qt::Key_N, Qt::ControlModifier);
    QApplication::setActiveWindow(window.get());
    settle();
    EXPECT_EQ(picked.toStdString(), "TForm_AA_GoodsItem_Select1") << "Ctrl+N opens the goods chooser";
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << "the ticked goods is taken; " << h.texts().join('|').toStdString();
    EXPECT_EQ(rows.value(0, u"goodsid").toLongLong(), tv);
    ASSERT_TRUE(tabTo("ex_expressdetail")) << "Tab never reaches the rows from " << focusName().toStdString();
    arrowTo(f, 0, "qty");
    typeInCell(f, "2");
    EXPECT_EQ(rows.value(0, u"qty").toDouble(), 2);

    h.clear();
    keyIn(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(h.texts().join('|').toStdString(), kBillSaved.toStdString());
    EXPECT_EQ(scalar("select count(*) from ex_express").toLongLong(), 1);
    EXPECT_EQ(scalar("select customerid from ex_express").toLongLong(), customer);
    EXPECT_EQ(scalar("select count(*) from ex_expressdetail").toLongLong(), 1);
    EXPECT_EQ(scalar("select goodsid from ex_expressdetail").toLongLong(), tv);
    EXPECT_EQ(scalar("select qty from ex_expressdetail").toDouble(), 2);
    const QStringList errors = server->fixture().errorLogLines();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// 维修登记 by keys: F1 in the main window opens it, as its menu entry says; the
// customer found by his code and Enter; Enter down the desk to the machine's brand,
// found by its initials and Enter; Alt+S saves; the server holds the order.
TEST_P(KeyboardBills, ARepairRegisteredByKeysIsStored)
{
    server->exec("update aa_company set tablecode='0' where companyid=1"); // the walk-in customer
    const qint64 customer =
        add("insert into aa_company (tablecode, name, namecode, customer) values ('KC1', '王五家电', "
            "'WWJD', 1)",
            "companyid");
    const qint64 brand = add("insert into aa_brand (name, namecode) values ('海尔', 'HE')", "brandid");
    h.unanswered = QMessageBox::Yes;

    ASSERT_NO_FATAL_FAILURE(registerRepairByKeys(customer, brand));
    EXPECT_EQ(scalar("select count(*) from rp_repair").toLongLong(), 1);
    EXPECT_EQ(scalar("select customerid from rp_repair").toLongLong(), customer);
    EXPECT_EQ(scalar("select brandid from rp_repair").toLongLong(), brand);
    const QStringList errors = server->fixture().errorLogLines();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// A work order by keys, from the dispatch desk of a repair order registered by keys: F2
// opens 维修调度, listing the order; Tab to 调度派工 and Space open the dispatch, with the
// order ticked and the focus in 工单类别, where the initials and Enter take the work type;
// Tab goes on to the technicians, where Ctrl+N opens the technician picker (Tab to its
// rows, Space ticks, Ctrl+O takes); the tab bar's Right goes on to the service items and
// the goods, each added by Ctrl+N from its chooser; the goods line's quantity is typed
// into its row; other goods added are deleted by Ctrl+D; Ctrl+O dispatches. The server
// holds the work order with its lines; the desk's 修改派工单, reached by Tab, changes its
// remark and deletes its service line by Ctrl+D, saved by Alt+S; its 确认完工 completes it
// by Ctrl+O.
TEST_P(KeyboardBills, AWorkOrderDispatchedAndCompletedByKeysIsStoredAsTyped)
{
    server->exec("update aa_company set tablecode='0' where companyid=1"); // the walk-in customer
    const qint64 customer =
        add("insert into aa_company (tablecode, name, namecode, customer) values ('KC1', '王五家电', "
            "'WWJD', 1)",
            "companyid");
    const qint64 brand = add("insert into aa_brand (name, namecode) values ('海尔', 'HE')", "brandid");
    const qint64 workType = add("insert into aa_worktype (name, namecode) values ('上门维修', 'SMWX')", "worktypeid");
    const qint64 tech = add("insert into aa_staff (tablecode, name, technician) values ('T1', '张工', 1)", "staffid");
    const qint64 service = add("insert into aa_service (tablecode, name, customeramount, provideramount, typeflag) "
                               "values ('S1', '清洗', 50, 30, 2)",
                               "serviceid");
    const qint64 store =
        add("insert into aa_store (tablecode, name, namecode) values ('KW1', '总仓', 'ZC')", "storeid");
    const qint64 filter = server->insert(
        "insert into aa_goods (tablecode, name, sprice, storeid) values ('G1', '滤网', 80, ?)", {store}, "goodsid");
    server->insert("insert into aa_goods (tablecode, name, sprice, storeid) values ('G2', '滤芯', 60, ?)", {store},
                   "goodsid");
    h.unanswered = QMessageBox::Yes;
    ASSERT_NO_FATAL_FAILURE(registerRepairByKeys(customer, brand));
    const qint64 order = scalar("select repairid from rp_repair").toLongLong();
    ASSERT_GT(order, 0);

    h.clear();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_F2);
    settle();
    auto *mdi = window->findChild<QMdiArea *>(QStringLiteral("MDIClient"));
    QWidget *desk = mdi && mdi->activeSubWindow() ? mdi->activeSubWindow()->widget() : nullptr;
    ASSERT_NE(desk, nullptr) << "F2 opens no window";
    ASSERT_EQ(desk->objectName().toStdString(), "TForm_RP_Control");
    auto *deskRows = desk->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    ASSERT_NE(deskRows, nullptr);
    ASSERT_EQ(deskRows->rowCount(), 1) << "the desk lists the registered order";

    // A picker's rows by keys: Tab to them, Space ticks the current one, Ctrl+O takes it.
    const auto tickFirst = [&](const char *name, const char *code, QString *picked) {
        return [&, name, code, picked](QDialog *p) {
            *picked = p->objectName();
            p->show();
            QApplication::setActiveWindow(p);
            settle();
            if (code) {
                typeIn(code);
                keyIn(Qt::Key_Return);
            }
            if (!tabTo(QString::fromLatin1(name)))
                ADD_FAILURE() << "Tab never reaches the rows of " << p->objectName().toStdString();
            keyIn(Qt::Key_Space);
            keyIn(Qt::Key_O, Qt::ControlModifier);
            return p->result();
        };
    };
    // The next page of the work order's lines by the keys of its tab bar.
    const auto nextPage = [&](QWidget *d) {
        auto *pages = d->findChild<QTabWidget *>(QStringLiteral("PageControl2"));
        ASSERT_NE(pages, nullptr);
        const int before = pages->currentIndex();
        // Tab goes cell by cell through the list's rows on the way.
        QStringList walk;
        for (int i = 0; i < 200 && QApplication::focusWidget() != pages->tabBar(); ++i) {
            keyIn(Qt::Key_Tab);
            if (walk.isEmpty() || walk.last() != focusName())
                walk << focusName();
        }
        ASSERT_EQ(QApplication::focusWidget(), pages->tabBar())
            << "Tab never reaches the lines' pages: " << walk.join(' ').toStdString();
        keyIn(Qt::Key_Right);
        ASSERT_EQ(pages->currentIndex(), before + 1);
    };
    QString dispatch, techPicker, servicePicker, goodsPicker;
    QStringList shownInDialog;
    ASSERT_NO_FATAL_FAILURE(spaceOpens("BitBtn4", "调度派工", "dispatch", &dispatch, [&](QDialog *d) {
        ASSERT_TRUE(focusIn(d, d->findChild<QWidget *>("BoxWorktype"))) << "opens at " << focusName().toStdString();
        typeIn("SMWX");
        keyIn(Qt::Key_Return);
        EXPECT_EQ(d->findChild<PickerCombo *>("BoxWorktype")->chosenId(), workType)
            << "Enter takes the work type listed for its initials";
        EXPECT_TRUE(focusIn(d, d->findChild<QWidget *>("Edit2"))) << "after the pick: " << focusName().toStdString();

        ASSERT_TRUE(tabTo("DBGridEh3")) << "Tab never reaches the technicians";
        h.drivers.push_back(tickFirst("DBGridEh1", nullptr, &techPicker));
        keyIn(Qt::Key_N, Qt::ControlModifier);
        QApplication::setActiveWindow(d);
        settle();

        ASSERT_NO_FATAL_FAILURE(nextPage(d));
        ASSERT_TRUE(tabTo("DBGridEh4")) << "Tab never reaches the service items";
        h.drivers.push_back(tickFirst("DBGridEh1", nullptr, &servicePicker));
        keyIn(Qt::Key_N, Qt::ControlModifier);
        QApplication::setActiveWindow(d);
        settle();

        ASSERT_NO_FATAL_FAILURE(nextPage(d));
        ASSERT_TRUE(tabTo("DBGridEh5")) << "Tab never reaches the goods";
        h.drivers.push_back(tickFirst("DBGridEh1", "G1", &goodsPicker));
        keyIn(Qt::Key_N, Qt::ControlModifier);
        QApplication::setActiveWindow(d);
        settle();
        auto *goods = d->findChild<DataGrid *>("DBGridEh5");
        ASSERT_TRUE(focusIn(d, goods->view()) || tabTo("DBGridEh5")) << "the goods' rows lost the focus";
        const int qty = goods->findColumn(QStringLiteral("qty"));
        ASSERT_GE(qty, 0);
        QTableView *view = goods->view();
        for (int i = 0; i < 30 && view->currentIndex().column() < qty; ++i)
            QTest::keyClick(view, Qt::Key_Right);
        for (int i = 0; i < 30 && view->currentIndex().column() > qty; ++i)
            QTest::keyClick(view, Qt::Key_Left);
        ASSERT_EQ(view->currentIndex().column(), qty);
        typeIn("2");
        ASSERT_NE(view->indexWidget(view->currentIndex()), nullptr) << "typing opened no editor";
        keyIn(Qt::Key_Return);

        // Other goods added, and their row deleted by Ctrl+D after its question.
        h.drivers.push_back(tickFirst("DBGridEh1", "G2", &goodsPicker));
        keyIn(Qt::Key_N, Qt::ControlModifier);
        QApplication::setActiveWindow(d);
        settle();
        ASSERT_EQ(view->model()->rowCount(), 2) << h.texts().join('|').toStdString();
        ASSERT_TRUE(focusIn(d, view) || tabTo("DBGridEh5")) << "the goods' rows lost the focus";
        keyIn(Qt::Key_Down);
        ASSERT_EQ(view->currentIndex().row(), 1);
        shownInDialog = h.texts();
        h.clear();
        keyIn(Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(h.texts().join('|').toStdString(), "是否确定删除数据？") << "Ctrl+D asks before it deletes";
        EXPECT_EQ(view->model()->rowCount(), 1) << "Ctrl+D deletes the current row";
        h.clear();

        shownInDialog += h.texts();
        h.clear();
        h.answers = {QMessageBox::No}; // not another work order
        keyIn(Qt::Key_O, Qt::ControlModifier);
    }));
    EXPECT_EQ(dispatch.toStdString(), "TForm_AA_Dispatch") << "Space on 调度派工 opens no dispatch";
    EXPECT_EQ(techPicker.toStdString(), "TForm_AA_Staff_Select2");
    EXPECT_EQ(servicePicker.toStdString(), "TForm_AA_ServiceItem_Select1");
    EXPECT_EQ(goodsPicker.toStdString(), "TForm_AA_GoodsItem_Select1");
    EXPECT_EQ(shownInDialog.join('|').toStdString(), "");

    EXPECT_EQ(scalar("select count(*) from aa_workdetail").toLongLong(), 1) << h.texts().join('|').toStdString();
    const qint64 work = scalar("select workdetailid from aa_workdetail").toLongLong();
    EXPECT_EQ(scalar("select referbillid from aa_workdetail").toLongLong(), order);
    EXPECT_EQ(scalar("select worktypeid from aa_workdetail").toLongLong(), workType);
    EXPECT_EQ(scalar("select technicianid from aa_worktechnician where workdetailid = ?", {work}).toLongLong(), tech);
    EXPECT_EQ(scalar("select serviceid from aa_servicedetail where workdetailid = ?", {work}).toLongLong(), service);
    EXPECT_EQ(scalar("select count(*) from aa_goodsdetail where workdetailid = ?", {work}).toLongLong(), 1);
    EXPECT_EQ(scalar("select goodsid from aa_goodsdetail where workdetailid = ?", {work}).toLongLong(), filter);
    EXPECT_EQ(scalar("select qty from aa_goodsdetail where workdetailid = ?", {work}).toDouble(), 2);

    // 修改派工单 of the desk's work order: Tab to its button, Space; the editor opens in
    // 工单备注, where a remark is typed; on the service items Ctrl+D deletes the one line
    // after its question; Alt+S saves.
    QString editor;
    h.clear();
    ASSERT_NO_FATAL_FAILURE(spaceOpens("SpeedButton13", "修改派工单", "editor", &editor, [&](QDialog *d) {
        ASSERT_TRUE(focusIn(d, d->findChild<QWidget *>("Edit2"))) << "opens at " << focusName().toStdString();
        typeIn("JJ");
        ASSERT_NO_FATAL_FAILURE(nextPage(d));
        ASSERT_TRUE(tabTo("DBGridEh4")) << "Tab never reaches the service items";
        keyIn(Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(h.texts().join('|').toStdString(), "是否确定删除数据？") << "Ctrl+D asks before it deletes";
        h.clear();
        keyIn(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible() || !h.shown.isEmpty(); }, 10000))
            << "Alt+S does nothing";
    }));
    EXPECT_EQ(editor.toStdString(), "TForm_AA_Dispatch_Edit1") << "Space on 修改派工单 opens no editor";
    EXPECT_EQ(scalar("select remark from aa_workdetail where workdetailid = ?", {work}).toString().toStdString(), "JJ")
        << h.texts().join('|').toStdString();
    EXPECT_EQ(scalar("select count(*) from aa_servicedetail where workdetailid = ?", {work}).toLongLong(), 0);
    EXPECT_EQ(scalar("select count(*) from aa_goodsdetail where workdetailid = ?", {work}).toLongLong(), 1);

    // 确认完工 of the desk's work order: Tab to its button, Space; in the dialog, with the
    // work order ticked, Ctrl+O completes it.
    QString completion;
    h.clear();
    ASSERT_NO_FATAL_FAILURE(spaceOpens("SpeedButton10", "确认完工", "completion", &completion, [&](QDialog *d) {
        h.answers = {QMessageBox::No}; // no further batch
        keyIn(Qt::Key_O, Qt::ControlModifier);
    }));
    EXPECT_EQ(completion.toStdString(), "TForm_AA_Dispatch_Edit2") << "Space on 确认完工 opens no completion";
    EXPECT_FALSE(scalar("select enddate from aa_workdetail where workdetailid = ?", {work}).isNull())
        << h.texts().join('|').toStdString();
    const QStringList errors = server->fixture().errorLogLines();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// 调拨开单 quoting one row of a transfer application by keys: Tab to 引用单据 and Space
// open its menu, Down and Enter its item; in the picker 全部业务 is chosen by End in the
// range box, Tab goes on to the application's rows, Space ticks the current one, Tab on
// to 确定 and Space take it; the bill gets that row only; Ctrl+S saves.
TEST_P(KeyboardBills, ATransferQuotesOneRowOfAnApplicationByKeys)
{
    const qint64 out = add("insert into aa_store (tablecode, name, namecode) values ('KW1', '总仓', 'ZC')", "storeid");
    const qint64 in = add("insert into aa_store (tablecode, name, namecode) values ('KW2', '分仓', 'FC')", "storeid");
    const qint64 tv = add("insert into aa_goods (tablecode, name, costprice) values ('G1', '电视', 1500)", "goodsid");
    const qint64 fridge =
        add("insert into aa_goods (tablecode, name, costprice) values ('G2', '冰箱', 2500)", "goodsid");
    for (const qint64 goods : {tv, fridge})
        server->exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 10, 1500)",
                     {goods, out});
    const qint64 application = server->insert("insert into st_applyallot (billcode, billdate, billtype, filedtype, "
                                              "inoutstoreid, billstate) values ('SQ1', '2024-06-01', 0, 0, ?, 1)",
                                              {in}, "applyallotid");
    const qint64 tvRow = server->insert("insert into st_applyallotdetail (applyallotid, goodsid, qty, price, referqty, "
                                        "notqty) values (?, ?, 5, 0, 0, 5)",
                                        {application, tv}, "applyallotdetailid");
    server->exec("insert into st_applyallotdetail (applyallotid, goodsid, qty, price, referqty, notqty) "
                 "values (?, ?, 3, 0, 0, 3)",
                 {application, fridge});
    h.unanswered = QMessageBox::Yes;

    BillForm *f = openFromMenu("N76");
    ASSERT_NE(f, nullptr);
    QString picked;
    h.drivers.push_back([&](QDialog *picker) {
        picked = picker->objectName();
        picker->show();
        QApplication::setActiveWindow(picker);
        settle();
        if (!tabTo("ComboBox2")) {
            ADD_FAILURE() << "Tab never reaches the range box";
            return int(QDialog::Rejected);
        }
        keyIn(Qt::Key_End);
        if (!tabTo("DBGridEh2")) {
            ADD_FAILURE() << "Tab never reaches the application's rows";
            return int(QDialog::Rejected);
        }
        keyIn(Qt::Key_Space);
        if (!tabTo("SpeedButton8")) {
            ADD_FAILURE() << "Tab never reaches 确定";
            return int(QDialog::Rejected);
        }
        keyIn(Qt::Key_Space);
        return picker->result();
    });
    ASSERT_TRUE(tabTo("SpdOperator")) << "Tab never reaches 引用单据";
    keyIn(Qt::Key_Space);
    QWidget *menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr) << "Space on 引用单据 opens no menu";
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    settle();
    QApplication::setActiveWindow(window.get());
    settle();
    EXPECT_EQ(picked.toStdString(), "TForm_ST_Applyallot_Select1");
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << "the ticked row only; " << h.texts().join('|').toStdString();
    EXPECT_EQ(rows.value(0, u"referbillid").toLongLong(), tvRow);
    EXPECT_EQ(f->value("instoreid").toLongLong(), in) << "the application's store";
    ASSERT_TRUE(focusIn(f, f->control("outstoreid"))) << "after the quote: " << focusName().toStdString();
    typeIn("ZC");
    keyIn(Qt::Key_Return);
    EXPECT_EQ(f->value("outstoreid").toLongLong(), out);

    h.clear();
    keyIn(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(h.texts().join('|').toStdString(), kBillSaved.toStdString());
    EXPECT_EQ(scalar("select count(*) from st_allotdetail").toLongLong(), 1);
    EXPECT_EQ(scalar("select goodsid from st_allotdetail").toLongLong(), tv);
    EXPECT_EQ(scalar("select qty from st_allotdetail").toDouble(), 5);
    const QStringList errors = server->fixture().errorLogLines();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

VENDREL_LIVE_BACKENDS(KeyboardBills);
