// SPDX-License-Identifier: GPL-3.0-or-later
// Choosers, the bill form and the query desk through a real server: single and multi
// pick, add on the spot; a cash receipt saved with its rows (an empty row never sent,
// a bad row refused), nothing sent when nothing changed, audited read-only, un-audited
// and deleted, opened view-only and never written, held in a second window while the
// first audits, deletes or changes it; the desk's tabs on an injected date.
#include "answerlosingrelay.h"
#include "client/common/clock.h"
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/chooser.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/frames/recordeditor.h"
#include "client/frames/samples/samples.h"
#include "common/billversion.h"
#include "frametest.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QtEndian>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace vendrel;
using namespace frametest;

namespace {
// The first and last shown column of a grid, as it reads.
int firstShown(const QTableView *v)
{
    for (int i = 0; i < v->horizontalHeader()->count(); ++i)
        if (const int c = v->horizontalHeader()->logicalIndex(i); !v->isColumnHidden(c))
            return c;
    return -1;
}
std::string name(const QWidget *w)
{
    return w ? (QString::fromLatin1(w->metaObject()->className()) + '#' + w->objectName()).toStdString()
             : std::string("<nothing>");
}
int lastShown(const QTableView *v)
{
    for (int i = v->horizontalHeader()->count() - 1; i >= 0; --i)
        if (const int c = v->horizontalHeader()->logicalIndex(i); !v->isColumnHidden(c))
            return c;
    return -1;
}

class BillFrames : public LiveServerTest {
protected:
    // What a receipt settles and where its money goes (the server refuses a receipt
    // without them).
    qint64 openItem(qint64 partner, double total)
    {
        return server->insert("insert into ac_counteract (billtype, companyid, referbillid, totalamount, referamount) "
                              "values (0, ?, ?, ?, 0)",
                              {partner, ++m_source, total}, "counteractid");
    }
    qint64 account() { return server->insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid"); }
    // A receipt typed into a cash bill form: the account, the amount received and one
    // row settling an open item of the partner for all of it (the partner left to the test).
    void typeReceipt(BillForm &bill, qint64 partner, qint64 cash, double amount)
    {
        type(&bill, "chargeaccountid", QString::number(cash));
        type(&bill, "aramount", QString::number(amount));
        type(&bill, "factaramount", QString::number(amount));
        RowSet &rows = bill.detail().rows();
        const int r = rows.appendRow();
        rows.setValue(r, u"counteractid", openItem(partner, amount));
        rows.setValue(r, u"amount", amount);
    }
    // A receipt of the partner in the state, one row of each amount, open in the sample
    // form and active.
    std::unique_ptr<BillForm> cashBillWithRows(const char *code, int state, qint64 partner,
                                               const QList<double> &amounts)
    {
        const qint64 id = server->insert("insert into ac_cash (billcode, billdate, billstate, companyid) "
                                         "values (?, '2013-11-20 09:00:00', ?, ?)",
                                         {QString::fromLatin1(code), state, partner}, "cashid");
        for (double amount : amounts)
            server->exec("insert into ac_cashdetail (cashid, counteractid, amount) values (?, ?, ?)",
                         {id, openItem(partner, 500), amount});
        auto bill = open<BillForm>("TSample_CashBill", billArguments({.id = id}));
        if (bill)
            QApplication::setActiveWindow(bill.get());
        return bill;
    }
    Headless h;
    int m_source = 0;
};
} // namespace

TEST_P(BillFrames, ChooserPicksMarkedRowsAndAddsOnTheSpot)
{
    auto empty = open<ChooserDialog>("TSample_WorktypeChooser");
    ASSERT_TRUE(empty);
    trigger(empty.get(), "confirm");
    EXPECT_FALSE(empty->confirmed()) << "an empty list confirms nothing";
    empty.reset();

    for (const char *n : {"上门", "送修", "停用的"})
        server->exec("insert into aa_worktype (name, useflag) values (?, ?)",
                     {QString::fromUtf8(n), QString::fromUtf8(n) == "停用的" ? 1 : 0});
    auto c = open<ChooserDialog>("TSample_WorktypeChooser");
    ASSERT_EQ(c->rows().rowCount(), 2);
    trigger(c.get(), "confirm");
    EXPECT_EQ(h.last(), "请先选择记录！");
    EXPECT_FALSE(c->confirmed());
    h.drivers.push_back([](QDialog *d) {
        type(d, "name", "安装");
        press(d, "saveExit");
        return d->result();
    });
    trigger(c.get(), cmd::add);
    ASSERT_EQ(c->rows().rowCount(), 3);
    // 全部选中 and 全部取消 mark and unmark every row; with none marked nothing is taken.
    trigger(c.get(), cmd::markAll);
    EXPECT_EQ(column(c->rows(), "selectflag"), (QStringList{"true", "true", "true"}));
    trigger(c.get(), cmd::clearMarks);
    EXPECT_EQ(column(c->rows(), "selectflag"), (QStringList{"false", "false", "false"}));
    h.clear();
    trigger(c.get(), "confirm");
    EXPECT_EQ(h.last(), "请先选择记录！");
    EXPECT_FALSE(c->confirmed());
    c->setMark(0, true);
    c->setMark(2, true);
    trigger(c.get(), "confirm");
    EXPECT_TRUE(c->confirmed());
    EXPECT_EQ(c->chosenIds(),
              (QList<qint64>{1, server->scalar("select worktypeid from aa_worktype where name='安装'").toLongLong()}));
}

TEST_P(BillFrames, ANewBillsDateStartsOnTheWorkstationsDay)
{
    const ClockStandsStill clock(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
    auto bill = open<BillForm>("TSample_CashBill");
    ASSERT_TRUE(bill);
    EXPECT_EQ(bill->findChild<QDateEdit *>("billdate")->date(), QDate(2024, 2, 29));
}

// Only a row the clerk added to type into (增加明细, Insert, Enter) is dropped by the save
// as left empty; a row the form appended from a picker is a row of the bill whatever its
// cells hold, also after a save that settled the rows anew, and its check answers for it.
TEST_P(BillFrames, OnlyARowTheClerkAddedIsDroppedAsLeftEmpty)
{
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    auto bill = cashBillWithRows("SK40", 0, partner, {100.0});
    ASSERT_TRUE(bill);
    RowSet &rows = bill->detail().rows();
    type(bill.get(), "chargeaccountid", QString::number(account()));
    type(bill.get(), "aramount", "100");
    type(bill.get(), "factaramount", "100");
    ScriptedCalls calls(*session);
    bill->detail().appendRow();
    h.clear();
    trigger(bill.get(), "save");
    ASSERT_EQ(calls.count(AA_EditBill), 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(calls.lastRequest(AA_EditBill).value(7), "0") << "the row added and left empty is not sent";
    EXPECT_EQ(rows.rowCount(), 1);

    const int picked = rows.appendRow();
    rows.setValue(picked, u"counteractid", openItem(partner, 80));
    rows.setValue(picked, u"amount", 80);
    for (const char16_t *cell : {u"counteractid", u"amount"})
        rows.setValue(picked, QStringView(cell), QVariant());
    h.clear();
    trigger(bill.get(), "save");
    EXPECT_EQ(h.last(), "结算金额应大于0！") << h.texts().join('|').toStdString();
    EXPECT_EQ(calls.count(AA_EditBill), 1);
    EXPECT_EQ(rows.rowCount(), 2) << "the picked row stays on the bill";
}

TEST_P(BillFrames, BillIsSavedWithItsRowsAuditedUnauditedAndDeleted)
{
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const qint64 item = openItem(partner, 500);
    auto bill = open<BillForm>("TSample_CashBill");
    ASSERT_TRUE(bill);
    bill->findChild<QDateEdit *>("billdate")->setDate(QDate(2013, 11, 20));
    type(bill.get(), "companyid", QString::number(partner));
    type(bill.get(), "chargeaccountid", QString::number(account()));
    type(bill.get(), "aramount", "300");
    type(bill.get(), "factaramount", "300");
    RowSet &rows = bill->detail().rows();
    bill->detail().appendRow(); // added and left empty: never sent
    const int r = rows.appendRow();
    rows.setValue(r, u"counteractid", item);
    rows.setValue(r, u"amount", 0);
    ScriptedCalls calls(*session);
    trigger(bill.get(), "save");
    EXPECT_EQ(h.last(), "结算金额应大于0！");
    EXPECT_EQ(calls.count(AA_EditBill), 0);
    rows.setValue(rows.rowCount() - 1, u"amount", 300);
    trigger(bill.get(), "save");
    ASSERT_EQ(calls.count(AA_EditBill), 1) << h.texts().join('|').toStdString();
    ASSERT_GT(bill->billId(), 0) << h.texts().join('|').toStdString();
    EXPECT_TRUE(bill->billCode().startsWith("SK")) << bill->billCode().toStdString();
    EXPECT_EQ(server->scalar("select count(*) from ac_cashdetail where cashid=?", {bill->billId()}).toInt(), 1);
    EXPECT_EQ(bill->detail().rows().rowCount(), 1);

    trigger(bill.get(), "save");
    EXPECT_EQ(calls.count(AA_EditBill), 1) << "nothing changed, nothing sent";

    trigger(bill.get(), "audit");
    EXPECT_TRUE(bill->audited()) << h.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(server->scalar("select referamount from ac_counteract where counteractid=?", {item}).toDouble(),
                     300);
    EXPECT_FALSE(enabled(bill.get(), "save"));
    EXPECT_FALSE(enabled(bill.get(), cmd::remove));
    EXPECT_FALSE(bill->findChild<QLineEdit *>("remark")->isEnabled());
    trigger(bill.get(), "unaudit");
    EXPECT_FALSE(bill->audited());
    const qint64 id = bill->billId();
    trigger(bill.get(), cmd::remove);
    EXPECT_EQ(h.last(), "是否确定删除当前单据？");
    EXPECT_EQ(server->scalar("select count(*) from ac_cash where cashid=?", {id}).toInt(), 0);
    EXPECT_EQ(bill->billId(), 0);
}

// A bill opened view-only (a drill-down's) shows the stored bill and writes nothing:
// no command that writes is enabled, a direct save sends nothing, closing asks nothing.
TEST_P(BillFrames, BillOpenedViewOnlyIsShownAndNeverWritten)
{
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const qint64 id = server->insert("insert into ac_cash (billcode, billdate, billstate, companyid, remark) "
                                     "values ('SK7', '2013-11-20 09:00:00', 0, ?, '原备注')",
                                     {partner}, "cashid");
    for (const bool viewOnly : {false, true}) {
        auto bill = open<BillForm>("TSample_CashBill", billArguments({.id = id, .viewOnly = viewOnly}));
        ASSERT_TRUE(bill);
        EXPECT_EQ(bill->billId(), id);
        EXPECT_EQ(bill->billCode(), "SK7");
        auto *remark = bill->findChild<QLineEdit *>("remark");
        EXPECT_EQ(remark->text(), "原备注");
        for (const QString &c : {QStringLiteral("save"), QStringLiteral("audit"), cmd::remove})
            EXPECT_EQ(enabled(bill.get(), c), !viewOnly) << c.toStdString() << viewOnly;
        EXPECT_EQ(remark->isEnabled(), !viewOnly);
        if (!viewOnly)
            continue;
        ScriptedCalls calls(*session);
        remark->setText("改过的");
        EXPECT_FALSE(bill->save());
        EXPECT_FALSE(bill->save(true));
        EXPECT_FALSE(bill->deleteBill());
        bill->close();
        EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
        EXPECT_EQ(calls.count(AA_EditBill), 0);
        EXPECT_EQ(calls.count(AA_NoPassDelBill), 0);
        EXPECT_EQ(server->scalar("select remark from ac_cash where cashid=?", {id}).toString(), "原备注");
    }
}

// The grid's own row commands (its popup's 增加明细 and 删除明细) follow the bill: on
// an open bill they add and remove rows, on an audited bill or one opened view-only
// they change nothing that the form shows.
TEST_P(BillFrames, RowCommandsChangeOnlyAnOpenBillsRows)
{
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const qint64 item = openItem(partner, 500);
    struct Case {
        int state;
        bool viewOnly;
        bool changes;
    };
    for (const Case &c : {Case{0, false, true}, Case{1, false, false}, Case{0, true, false}}) {
        const qint64 id = server->insert("insert into ac_cash (billcode, billdate, billstate, companyid) "
                                         "values ('SK8', '2013-11-20 09:00:00', ?, ?)",
                                         {c.state, partner}, "cashid");
        server->exec("insert into ac_cashdetail (cashid, counteractid, amount) values (?, ?, 100)", {id, item});
        auto bill = open<BillForm>("TSample_CashBill", billArguments({.id = id, .viewOnly = c.viewOnly}));
        ASSERT_TRUE(bill);
        RowSet &rows = bill->detail().rows();
        ASSERT_EQ(rows.rowCount(), 1);
        auto *add = bill->detail().findChild<QAction *>(QStringLiteral("addRow"));
        auto *remove = bill->detail().findChild<QAction *>(QStringLiteral("deleteRow"));
        ASSERT_TRUE(add && remove);
        EXPECT_EQ(add->isEnabled(), c.changes) << c.state << c.viewOnly;
        EXPECT_EQ(remove->isEnabled(), c.changes) << c.state << c.viewOnly;
        add->trigger();
        EXPECT_EQ(rows.rowCount(), c.changes ? 2 : 1) << c.state << c.viewOnly;
        rows.setCurrentRow(0);
        remove->trigger();
        EXPECT_EQ(rows.rowCount(), 1) << c.state << c.viewOnly; // the added row or none
        EXPECT_EQ(bill->detail().hasChanges(), c.changes) << c.state << c.viewOnly;
    }
}

// A bill opens at the box its description names (the entry form at its partner), else
// at its first box, and 新单 starts there again; Tab goes from the last header box to
// the rows and from the rows' last cell on to the buttons, not back to the header.
TEST_P(BillFrames, BillOpensAtItsFirstBoxAndTabGoesHeaderRowsButtons)
{
    const struct {
        const char *form, *first;
    } cases[] = {{"TSample_CashBill", "billdate"}, {"TSample_CashEntry", "companyid"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto bill = open<BillForm>(c.form);
        ASSERT_TRUE(bill);
        QApplication::setActiveWindow(bill.get());
        QApplication::processEvents();
        const auto focusIn = [&](const char *name) {
            QWidget *box = bill->findChild<QWidget *>(name);
            QWidget *f = QApplication::focusWidget();
            return box && f && (f == box || box->isAncestorOf(f));
        };
        EXPECT_TRUE(focusIn(c.first)) << "opens at " << name(QApplication::focusWidget());
        if (auto *next = bill->findChild<QAction *>(QStringLiteral("newBill"))) {
            bill->findChild<QLineEdit *>("remark")->setFocus();
            next->trigger();
            QApplication::processEvents();
            EXPECT_TRUE(focusIn(c.first)) << "新单 starts at " << name(QApplication::focusWidget());
        }

        QTableView *view = bill->detail().grid()->view();
        bill->findChild<QWidget *>("chargeaccountid")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), view)
            << "Tab from the last header box goes to " << name(QApplication::focusWidget());
        bill->detail().appendRow();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, lastShown(view)));
        QTest::keyClick(view, Qt::Key_Tab);
        QWidget *after = QApplication::focusWidget();
        ASSERT_TRUE(after && after != view && bill->isAncestorOf(after));
        for (const char *field : {"billdate", "companyid", "aramount", "factaramount", "remark", "chargeaccountid"}) {
            QWidget *box = bill->findChild<QWidget *>(field);
            EXPECT_FALSE(box && (box == after || box->isAncestorOf(after)))
                << "Tab from the rows goes back to the header's " << field;
        }
        bill->detail().rows().deleteRow(0);
        bill->hide();
    }
}

// The keyboard in a bill's rows: Tab and Enter go from cell to cell, Tab past the last
// cell (Shift+Tab before the first) leaves the rows for the window's next box, also
// from a cell being edited, and Del or Ctrl+Del on a row asks before it deletes it,
// in an open bill only.
TEST_P(BillFrames, RowKeysGoCellToCellLeaveAtTheEndsAndDeleteAfterTheQuestion)
{
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    struct Case {
        int state;
        Qt::KeyboardModifiers mods;
        bool deletes;
    };
    for (const Case &c :
         {Case{0, Qt::NoModifier, true}, Case{0, Qt::ControlModifier, true}, Case{1, Qt::NoModifier, false}}) {
        SCOPED_TRACE(c.state);
        auto bill = cashBillWithRows("SK9", c.state, partner, {100.0, 200.0});
        ASSERT_TRUE(bill);
        QTableView *view = bill->detail().grid()->view();
        const QAbstractItemModel *m = view->model();
        ASSERT_EQ(m->rowCount(), 2);
        const int first = firstShown(view), last = lastShown(view);
        ASSERT_LT(first, last);

        view->setFocus();
        view->setCurrentIndex(m->index(0, first));
        keyIn(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), view);
        EXPECT_EQ(view->currentIndex().row(), 0);
        EXPECT_GT(view->currentIndex().column(), first) << "Tab goes to the next cell";
        view->setCurrentIndex(m->index(0, last));
        keyIn(Qt::Key_Return);
        EXPECT_EQ(view->currentIndex(), m->index(1, first)) << "Enter goes on from a row's last cell to the next row";
        view->setCurrentIndex(m->index(1, last));
        keyIn(Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), view) << "Tab past the last cell leaves the rows";
        EXPECT_TRUE(bill->isAncestorOf(QApplication::focusWidget()));
        view->setFocus();
        view->setCurrentIndex(m->index(0, first));
        keyIn(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_NE(QApplication::focusWidget(), view) << "Shift+Tab before the first cell leaves the rows";
        if (c.state == 0) {
            view->setFocus();
            view->setCurrentIndex(m->index(1, last));
            view->edit(view->currentIndex());
            ASSERT_NE(view->indexWidget(view->currentIndex()), nullptr) << "the cell is open";
            keyIn(Qt::Key_Tab);
            EXPECT_NE(QApplication::focusWidget(), view) << "Tab in the last cell being edited leaves the rows";
            EXPECT_FALSE(view->isAncestorOf(QApplication::focusWidget()));
        }

        view->setFocus();
        view->setCurrentIndex(m->index(0, first));
        h.clear();
        h.answers = {QMessageBox::No};
        keyIn(Qt::Key_Delete, c.mods);
        EXPECT_EQ(h.texts(), c.deletes ? QStringList{kAskDelete} : QStringList{});
        EXPECT_EQ(m->rowCount(), 2) << "No keeps the row";
        h.answers = {QMessageBox::Yes};
        keyIn(Qt::Key_Delete, c.mods);
        EXPECT_EQ(m->rowCount(), c.deletes ? 1 : 2);
        EXPECT_EQ(bill->detail().hasChanges(), c.deletes);
        h.answers.clear();
        bill->hide();
    }
}

// A row refused when it is posted takes the focus back to its cell, whichever key left
// it: Tab out of the rows to the buttons, Shift+Tab back to the header, Ctrl+S with the
// cell still open, Down to the next row. The clerk corrects the amount where he is, or
// gives the change up by Esc, which leaves the bill open; nothing is saved meanwhile.
TEST_P(BillFrames, ARefusedRowTakesTheFocusBackToItsCell)
{
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const qint64 id = server->insert("insert into ac_cash (billcode, billdate, billstate, companyid) "
                                     "values ('SK11', '2013-11-20 09:00:00', 0, ?)",
                                     {partner}, "cashid");
    for (int i = 0; i < 2; ++i)
        server->exec("insert into ac_cashdetail (cashid, counteractid, amount) values (?, ?, 100)",
                     {id, openItem(partner, 500)});
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int row;
        bool lastCell, open; // from the row's last cell (else its first), the cell being edited
    };
    const Case cases[] = {{"Tab past the last cell", Qt::Key_Tab, Qt::NoModifier, 1, true, false},
                          {"Tab in the last cell being edited", Qt::Key_Tab, Qt::NoModifier, 1, true, true},
                          {"Shift+Tab before the first cell", Qt::Key_Backtab, Qt::ShiftModifier, 0, false, false},
                          {"Ctrl+S in the cell being edited", Qt::Key_S, Qt::ControlModifier, 0, true, true},
                          {"Down", Qt::Key_Down, Qt::NoModifier, 0, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto bill = open<BillForm>("TSample_CashEdit", billArguments({.id = id}));
        ASSERT_TRUE(bill);
        QApplication::setActiveWindow(bill.get());
        QTableView *view = bill->detail().grid()->view();
        const QAbstractItemModel *m = view->model();
        ASSERT_EQ(m->rowCount(), 2);
        view->setFocus();
        view->setCurrentIndex(m->index(c.row, c.lastCell ? lastShown(view) : firstShown(view)));
        bill->detail().rows().setValue(c.row, u"amount", -5); // as typed into the row
        if (c.open) {
            view->edit(view->currentIndex());
            ASSERT_NE(view->indexWidget(view->currentIndex()), nullptr) << "the cell is open";
        }
        h.clear();
        ScriptedCalls calls(*session);
        QTest::keyClick(QApplication::focusWidget(), c.key, c.mods);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        EXPECT_EQ(h.texts().join('|').toStdString(), "结算金额不能为负！");
        EXPECT_EQ(calls.count(AA_EditBill), 0);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QWidget *f = QApplication::focusWidget();
                return f && (f == view || view->isAncestorOf(f));
            },
            10000))
            << "the focus is in " << name(QApplication::focusWidget());
        EXPECT_EQ(view->currentIndex().row(), c.row) << "the refused row stays current";
        // Esc there gives the change up: the row as it was, the bill still open.
        keyIn(Qt::Key_Escape);
        EXPECT_TRUE(bill->isVisible()) << "Esc on the refused row closes the bill";
        EXPECT_EQ(bill->detail().rows().value(c.row, u"amount").toDouble(), 100);
        h.clear();
        trigger(bill.get(), "save");
        EXPECT_EQ(calls.count(AA_EditBill), 0) << "nothing left to save: " << h.texts().join('|').toStdString();
        bill->hide();
        QApplication::processEvents();
    }
}

// Where the user types the rows, Insert and Enter past the last cell (also from a cell
// being edited) add a row and go to its first cell; an empty new last row takes no
// other, and the rows of an audited bill get none.
TEST_P(BillFrames, InsertAndEnterPastTheLastCellAddARowToAnOpenBill)
{
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    for (const int state : {0, 1}) {
        SCOPED_TRACE(state);
        const bool adds = state == 0;
        auto bill = cashBillWithRows("SK10", state, partner, {100.0});
        ASSERT_TRUE(bill);
        QTableView *view = bill->detail().grid()->view();
        const QAbstractItemModel *m = view->model();
        ASSERT_EQ(m->rowCount(), 1);
        const int first = firstShown(view), last = lastShown(view);

        view->setFocus();
        view->setCurrentIndex(m->index(0, last));
        keyIn(Qt::Key_Insert);
        ASSERT_EQ(m->rowCount(), adds ? 2 : 1) << "Insert";
        if (!adds) {
            keyIn(Qt::Key_Return);
            EXPECT_EQ(m->rowCount(), 1) << "Enter past the last cell of an audited bill";
            bill->hide();
            continue;
        }
        EXPECT_EQ(view->currentIndex(), m->index(1, first));
        view->setCurrentIndex(m->index(1, last));
        keyIn(Qt::Key_Return);
        keyIn(Qt::Key_Insert);
        EXPECT_EQ(m->rowCount(), 2) << "the empty new row takes no other";
        view->setCurrentIndex(m->index(1, last));
        view->edit(view->currentIndex());
        ASSERT_NE(view->indexWidget(view->currentIndex()), nullptr) << "the cell is open";
        QTest::keyClicks(QApplication::focusWidget(), "50");
        keyIn(Qt::Key_Return); // the editor closes, then the grid moves on: both queued
        EXPECT_TRUE(QTest::qWaitFor([&] { return m->rowCount() == 3; }, 10000))
            << "Enter in the last cell being edited";
        EXPECT_EQ(view->currentIndex(), m->index(2, first));
        EXPECT_EQ(bill->detail().rows().value(1, u"amount").toDouble(), 50.0);
        bill->hide();
    }
}

// Closing an open bill by its close box asks only for what a save would write: an
// empty row added and left (the save drops it) or an amount retyped as the same number
// is no change, so the bill closes at once; a typed remark or a row's amount (also one
// still being typed in its cell) asks, Cancel keeps the bill open as typed, No closes
// it and nothing is written.
TEST_P(BillFrames, ClosingABillAsksOnlyForWhatASaveWouldWrite)
{
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const struct {
        const char *what;
        std::function<void(BillForm &)> change;
        bool asks;
    } cases[] = {
        {"nothing", [](BillForm &) {}, false},
        {"an empty row", [](BillForm &b) { b.detail().appendRow(); }, false},
        {"the same amount", [](BillForm &b) { type(&b, "aramount", "0.00"); }, false},
        {"a remark", [](BillForm &b) { type(&b, "remark", "改过的备注"); }, true},
        {"a row's amount", [](BillForm &b) { b.detail().rows().setValue(0, u"amount", 60.0); }, true},
        {"a row's amount still being typed", [](BillForm &b) { typeInCell(*b.detail().grid(), 0, "amount", "60"); },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto bill = cashBillWithRows("SK30", 0, partner, {100.0});
        ASSERT_TRUE(bill);
        c.change(*bill);
        h.clear();
        h.answers = {QMessageBox::Cancel, QMessageBox::No};
        bill->close();
        EXPECT_EQ(h.texts(), c.asks ? QStringList{kAskSaveChanges} : QStringList());
        EXPECT_EQ(bill->isVisible(), c.asks) << "Cancel keeps the bill open";
        if (c.asks) {
            EXPECT_TRUE(bill->isChanged());
            bill->close();
            EXPECT_FALSE(bill->isVisible()) << "No closes it";
        }
        EXPECT_EQ(server->scalar("select remark from ac_cash").toString(), QString());
        EXPECT_EQ(server->scalar("select sum(amount) from ac_cashdetail").toDouble(), 100.0);
        server->exec("delete from ac_cashdetail");
        server->exec("delete from ac_cash");
    }
}

// 打印 of a bill list raises the printed bill's count, also when the list was read again
// while the print ran (another clerk's newer bill now first): the count went to the
// row that stood where the printed bill had been.
TEST_P(BillFrames, APrintCountGoesToThePrintedBillWhenTheListMovedMeanwhile)
{
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const auto bill = [&](const char *code, const char *date) {
        return server->insert("insert into ac_cash (billcode, billdate, billstate, companyid) values (?, ?, 0, ?)",
                              {QString::fromLatin1(code), QString::fromLatin1(date), partner}, "cashid");
    };
    bill("S01", "2013-11-19 09:00:00");
    const qint64 printed = bill("S02", "2013-11-20 09:00:00");
    auto list = open<PagedList>("TSample_CashBills");
    ASSERT_TRUE(list);
    auto *period = list->findChild<QComboBox *>("ComboBox2");
    ASSERT_TRUE(period);
    period->setCurrentIndex(period->count() - 1); // 全部业务
    emit period->activated(period->currentIndex());
    ASSERT_EQ(column(list->rows(), "billcode"), (QStringList{"S02", "S01"}));
    list->rows().setCurrentRow(0);
    qint64 asked = 0;
    samples::cashListPrint() = [&](PagedList &l, qint64 id) {
        asked = id;
        bill("S03", "2013-11-21 09:00:00");
        l.refresh();
    };
    const auto reset = qScopeGuard([] { samples::cashListPrint() = nullptr; });
    trigger(list.get(), "print");
    EXPECT_EQ(asked, printed);
    ASSERT_EQ(column(list->rows(), "billcode"), (QStringList{"S03", "S02", "S01"}));
    EXPECT_EQ(column(list->rows(), "printqty"), (QStringList{"0", "1", "0"}));
}

// An entry form: the new-bill hook, a picker's kept id sent, a refused row post that
// keeps the row current, the check before the save, then after each success the
// message, the print when ticked and a new bill (nothing read again).
TEST_P(BillFrames, EntryBillStartsANewBillAfterEachSuccess)
{
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    auto bill = open<BillForm>("TSample_CashEntry");
    ASSERT_TRUE(bill);
    EXPECT_EQ(text(bill.get(), "remark"), "新单");
    EXPECT_TRUE(bill->findChild<QWidget *>("barcodeStrip"));
    EXPECT_FALSE(enabled(bill.get(), cmd::remove)) << "an entry form deletes nothing";
    trigger(bill.get(), "quote");
    EXPECT_TRUE(bill->property("quoted").toBool());

    bill->findChild<QDateEdit *>("billdate")->setDate(QDate(2013, 11, 20));
    auto *box = bill->findChild<PickerCombo *>("companyid");
    ASSERT_TRUE(box);
    box->setChosen(partner, "客户甲");
    const QString cash = QString::number(account());
    type(bill.get(), "chargeaccountid", cash);
    type(bill.get(), "aramount", "300");
    type(bill.get(), "factaramount", "400");
    RowSet &rows = bill->detail().rows();
    bill->detail().appendRow();
    rows.setValue(0, u"counteractid", openItem(partner, 300));
    rows.setValue(0, u"amount", -5);
    bill->detail().appendRow(); // leaving row 0 posts it
    EXPECT_EQ(h.last(), "结算金额不能为负！");
    EXPECT_EQ(rows.currentRow(), 0) << "the refused row stays current";
    rows.setValue(0, u"amount", 300);

    ScriptedCalls calls(*session);
    trigger(bill.get(), "save");
    EXPECT_EQ(h.last(), "实收金额不能大于应收金额！");
    EXPECT_EQ(calls.count(AA_EditBill), 0);
    type(bill.get(), "factaramount", "300");
    bill->printBox()->setChecked(true);
    trigger(bill.get(), "save");
    ASSERT_EQ(calls.count(AA_EditBill), 1);
    EXPECT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    EXPECT_EQ(bill->property("answers").toInt(), 1);
    const qint64 saved = server->scalar("select max(cashid) from ac_cash").toLongLong();
    EXPECT_EQ(server->scalar("select companyid from ac_cash where cashid=?", {saved}).toLongLong(), partner);
    EXPECT_EQ(server->scalar("select count(*) from ac_cashdetail where cashid=?", {saved}).toInt(), 1);
    EXPECT_EQ(bill->property("printed").toLongLong(), saved);
    EXPECT_EQ(bill->billId(), 0) << "a new bill follows";
    EXPECT_EQ(bill->detail().rows().rowCount(), 0);
    EXPECT_EQ(box->chosenId(), 0);
    EXPECT_EQ(text(bill.get(), "remark"), "新单");
    EXPECT_EQ(calls.queryNumbers().count(samples::kCashBillsQuery), 0) << "nothing is read again";

    box->setChosen(partner, "客户甲");
    type(bill.get(), "chargeaccountid", cash);
    type(bill.get(), "aramount", "80");
    type(bill.get(), "factaramount", "80");
    const int again = bill->detail().rows().appendRow();
    bill->detail().rows().setValue(again, u"counteractid", openItem(partner, 80));
    bill->detail().rows().setValue(again, u"amount", 80);
    trigger(bill.get(), "audit");
    EXPECT_EQ(h.last(), "审核成功！") << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select count(*) from ac_cash where billstate<>0").toInt(), 1);
}

// The buttons under an entry bill keep their captions' keys: Alt+N 新单, Alt+S 保存新增,
// Alt+O 审核 press them as the clerk types.
// A bill window destroyed while it is shown and active, a header box in focus: the
// box's last focus-out comes as the window is taken down and must not reach the form's
// hooks (it called them on a form whose declaration was gone).
TEST_P(BillFrames, ABillWindowTakenDownInUseCallsNoHook)
{
    auto bill = open<BillForm>("TSample_CashEntry");
    ASSERT_TRUE(bill);
    bill->show();
    QApplication::setActiveWindow(bill.get());
    auto *remark = qobject_cast<QLineEdit *>(bill->control("remark"));
    ASSERT_TRUE(remark);
    remark->setFocus();
    QCoreApplication::processEvents();
    remark->setText("改过");
    const int before = vendrel::client::frames::samples::cashEntryFieldChanges();
    bill.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(vendrel::client::frames::samples::cashEntryFieldChanges(), before);
}

TEST_P(BillFrames, EntryBillButtonsAnswerTheirCaptionsKeys)
{
    auto bill = open<BillForm>("TSample_CashEntry");
    ASSERT_TRUE(bill);
    for (const auto &[button, key] : {std::pair{"newBillButton", Qt::Key_N}, std::pair{"saveButton", Qt::Key_S},
                                      std::pair{"auditButton", Qt::Key_O}}) {
        auto *b = bill->findChild<QToolButton *>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        EXPECT_EQ(b->shortcut(), QKeySequence(Qt::ALT | key)) << button;
    }
    QApplication::setActiveWindow(bill.get());
    h.clear();
    QTest::keyClick(bill.get(), Qt::Key_O, Qt::AltModifier);
    // A key presses a button the way a click does, a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !h.texts().isEmpty(); }, 5000));
    EXPECT_EQ(h.last(), "往来单位不能为空！") << "Alt+O runs 审核's checks";
    bill->hide(); // the active window leaves before it goes, as a closed form does
}

// An edit form: a change of rows alone is sent with header mode 0, a success sets
// Changed and closes; opened by the key's own name and ViewOnly it writes nothing; a
// bill that cannot be read says so and is never saved.
TEST_P(BillFrames, EditBillSavesRowsAloneClosesChangedAndRefusesWhatItCouldNotRead)
{
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const qint64 id = server->insert("insert into ac_cash (billcode, billdate, billstate, companyid, remark, aramount, "
                                     "factaramount, chargeaccountid) "
                                     "values ('SK7', '2013-11-20 09:00:00', 0, ?, '原备注', 50, 50, ?)",
                                     {partner, account()}, "cashid");
    const qint64 item = openItem(partner, 50);
    auto bill = open<BillForm>("TSample_CashEdit", {{"CashId", id}, {"ViewOnly", 0}});
    ASSERT_TRUE(bill);
    EXPECT_EQ(bill->billId(), id);
    EXPECT_EQ(bill->windowTitle(), "修改单据");
    EXPECT_EQ(bill->findChild<PickerCombo *>("companyid")->chosenId(), partner);
    EXPECT_EQ(bill->findChild<PickerCombo *>("companyid")->currentText(), "客户甲");
    EXPECT_EQ(bill->property("changedFields").toStringList(), QStringList()) << "loading changes nothing";
    bill->findChild<QComboBox *>("companyid"); // the picker is the field's control
    const int r = bill->detail().rows().appendRow();
    bill->detail().rows().setValue(r, u"counteractid", item);
    bill->detail().rows().setValue(r, u"amount", 50);
    ScriptedCalls calls(*session);
    trigger(bill.get(), "save");
    ASSERT_EQ(calls.count(AA_EditBill), 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(calls.lastRequest(AA_EditBill).value(2), "0") << "no header field changed";
    EXPECT_TRUE(bill->property("Changed").toBool());
    EXPECT_FALSE(bill->isVisible());
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select count(*) from ac_cashdetail where cashid=?", {id}).toInt(), 1);

    auto view = open<BillForm>("TSample_CashEdit", {{"cashid", id}, {"ViewOnly", 1}});
    EXPECT_TRUE(view->viewOnly());
    EXPECT_EQ(view->windowTitle(), "单据明细");
    EXPECT_FALSE(enabled(view.get(), "save"));
    EXPECT_FALSE(view->save());

    auto missing = open<BillForm>("TSample_CashEdit", billArguments({.id = id + 100}));
    EXPECT_EQ(h.last(), kBillNotLoaded);
    EXPECT_FALSE(enabled(missing.get(), "save"));
    EXPECT_FALSE(enabled(missing.get(), "audit"));
    EXPECT_EQ(calls.count(AA_EditBill), 1);
}

TEST(BillRequests, HeaderModeAndOpening)
{
    EXPECT_EQ(billHeaderMode(0, " remark='x'"), 1);
    EXPECT_EQ(billHeaderMode(0, QString()), 1);
    EXPECT_EQ(billHeaderMode(7, " remark='x'"), 2);
    EXPECT_EQ(billHeaderMode(7, QString()), 0);
    const BillDecl d{.key = "saleid"};
    struct Case {
        QVariantMap args;
        qint64 id;
        bool viewOnly;
    };
    for (const Case &c : {Case{{{"billId", 5}, {"viewOnly", 1}}, 5, true}, Case{{{"SaleId", 6}, {"ViewOnly", 1}}, 6, true},
                          Case{{{"saleid", 7}, {"ViewOnly", 0}}, 7, false}, Case{{{"cashid", 8}}, 0, false}}) {
        const BillOpening o = billOpeningOf(d, c.args);
        EXPECT_EQ(o.id, c.id);
        EXPECT_EQ(o.viewOnly, c.viewOnly);
    }
}

TEST(QueryDeskConditions, TabsCoverTheirDays)
{
    const QDate d(2013, 11, 20);
    EXPECT_EQ(todayCondition("a.billdate", d), " a.billdate>='2013-11-20' and a.billdate<'2013-11-21'");
    EXPECT_EQ(monthCondition("a.billdate", d), " a.billdate>='2013-11-01' and a.billdate<'2013-12-01'");
    EXPECT_EQ(monthCondition("a.billdate", QDate(2013, 12, 31)),
              " a.billdate>='2013-12-01' and a.billdate<'2014-01-01'");
}

TEST_P(BillFrames, DeskListsByDateAndStateAndOpensTheBill)
{
    const ClockStandsStill clock(QDate(2013, 11, 20));
    for (const auto &[code, date, state] :
         {std::tuple{"SK1", "2013-11-20 09:00:00", 0}, std::tuple{"SK2", "2013-11-05 10:00:00", 1},
          std::tuple{"SK3", "2013-10-01 08:00:00", 0}})
        server->exec("insert into ac_cash (billcode, billdate, billstate) values (?, ?, ?)",
                     {QString(code), QDateTime::fromString(date, "yyyy-MM-dd HH:mm:ss"), state});
    auto desk = open<QueryDesk>("TSample_CashDesk");
    ASSERT_TRUE(desk);
    auto codes = [&] {
        QStringList out;
        for (int r = 0; r < desk->rows().rowCount(); ++r)
            out << desk->rows().value(r, u"billcode").toString();
        return out;
    };
    EXPECT_EQ(codes(), QStringList{"SK1"});
    desk->showTab(QueryDesk::Month);
    EXPECT_EQ(codes(), (QStringList{"SK2", "SK1"}));
    desk->findChild<QDateEdit *>("dateFrom")->setDate(QDate(2013, 10, 1));
    desk->findChild<QDateEdit *>("dateTo")->setDate(QDate(2013, 11, 5));
    desk->showTab(QueryDesk::Range);
    EXPECT_EQ(codes(), (QStringList{"SK3", "SK2"}));
    desk->findChild<QComboBox *>("state")->setCurrentIndex(1);
    desk->showTab(QueryDesk::State);
    EXPECT_EQ(codes(), QStringList{"SK2"});
    h.drivers.push_back([](QDialog *d) {
        d->close();
        return d->result();
    });
    trigger(desk.get(), cmd::edit);
    EXPECT_EQ(h.dialogsRun, QStringList{"TSample_CashBill"});
}

VENDREL_LIVE_BACKENDS(BillFrames);

// A new bill whose rows cannot be read (the server stopped), opened or started by 新单,
// says so and closes: its rows grid would take no row. Once the server is back the
// form opens with rows that can be typed.
TEST_P(BillFrames, ANewBillThatCannotBeReadSaysSoAndCloses)
{
    using vendrel::client::testing::LiveServer;
    auto reconnect = [&] {
        server->restart();
        QString why;
        return server->login(*session, LiveServer::kAdministrator, LiveServer::kAdminPassword, &why);
    };
    for (const char *how : {"opened", "新单"}) {
        SCOPED_TRACE(how);
        std::unique_ptr<BillForm> bill;
        if (std::string(how) == "opened") {
            server->stop();
            bill = open<BillForm>("TSample_CashEntry");
        } else {
            bill = open<BillForm>("TSample_CashEntry");
            ASSERT_TRUE(bill);
            ASSERT_FALSE(bill->loadFailed());
            server->stop();
            h.clear();
            trigger(bill.get(), "newBill");
        }
        ASSERT_TRUE(bill);
        QApplication::processEvents();
        EXPECT_EQ(h.texts(), QStringList{"单据读取失败，不能保存！"});
        EXPECT_FALSE(bill->isVisible());
        ASSERT_TRUE(reconnect());
        h.clear();
        bill = open<BillForm>("TSample_CashEntry");
        ASSERT_TRUE(bill);
        QApplication::processEvents();
        EXPECT_TRUE(bill->isVisible());
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
        RowSet &rows = bill->detail().rows();
        const int r = rows.appendRow();
        rows.setValue(r, u"amount", 100.0);
        EXPECT_EQ(rows.value(r, u"amount").toDouble(), 100.0);
        EXPECT_TRUE(enabled(bill.get(), "save"));
    }
}

// A save the server refuses, or one that fails on the way, takes the clerk to the field
// the bill declares, after its answered hook; the focus follows no other answer.
TEST_P(BillFrames, ARefusedOrFailedSaveFocusesTheDeclaredField)
{
    using vendrel::client::testing::LiveServer;
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    auto bill = open<BillForm>("TSample_CashEntry");
    ASSERT_TRUE(bill);
    bill->findChild<PickerCombo *>("companyid")->setChosen(partner, "客户甲");
    typeReceipt(*bill, partner, account(), 100);
    QWidget *remark = bill->control("remark");
    QWidget *declared = bill->control("aramount");
    ASSERT_TRUE(remark && declared);
    {
        ScriptedCalls calls(*session);
        calls.refuse(AA_EditBill, "该单据已被他人修改！");
        remark->setFocus();
        h.clear();
        trigger(bill.get(), "save");
        EXPECT_EQ(h.texts(), QStringList{"该单据已被他人修改！"});
        EXPECT_EQ(bill->property("answers").toInt(), 1);
        EXPECT_EQ(bill->focusWidget(), declared) << "focus in " << name(bill->focusWidget());
    }
    server->stop();
    remark->setFocus();
    h.clear();
    trigger(bill.get(), "save");
    EXPECT_EQ(h.texts(), QStringList{"保存失败！"});
    EXPECT_EQ(bill->property("answers").toInt(), 2);
    EXPECT_EQ(bill->focusWidget(), declared) << "focus in " << name(bill->focusWidget());
    server->restart();
    QString why;
    ASSERT_TRUE(server->login(*session, LiveServer::kAdministrator, LiveServer::kAdminPassword, &why))
        << why.toStdString();
    remark->setFocus();
    h.clear();
    trigger(bill.get(), "save");
    EXPECT_EQ(h.texts(), QStringList{"保存成功！"});
    EXPECT_NE(bill->focusWidget(), declared) << "a saved bill starts anew at its first box";
}

// A save that fails on the way (the server stopped) or that the server refuses leaves
// the bill as the clerk typed it: every header box, every row still pending, no bill
// id, nothing marked saved, an edit form open and not Changed. Once the server is back
// the next save writes the bill once.
TEST_P(BillFrames, AFailedSaveKeepsTheBillAsTypedAndTheNextSaveWritesItOnce)
{
    using vendrel::client::testing::LiveServer;
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const qint64 cash = account();
    auto reconnect = [&] {
        server->restart();
        QString why;
        return server->login(*session, LiveServer::kAdministrator, LiveServer::kAdminPassword, &why);
    };

    auto bill = open<BillForm>("TSample_CashEntry");
    ASSERT_TRUE(bill);
    auto *box = bill->findChild<PickerCombo *>("companyid");
    ASSERT_TRUE(box);
    box->setChosen(partner, "客户甲");
    type(bill.get(), "chargeaccountid", QString::number(cash));
    type(bill.get(), "aramount", "300");
    type(bill.get(), "factaramount", "300");
    type(bill.get(), "remark", "上门收款");
    RowSet &rows = bill->detail().rows();
    for (const double amount : {100.0, 200.0}) {
        const int r = rows.appendRow();
        rows.setValue(r, u"counteractid", openItem(partner, amount));
        rows.setValue(r, u"amount", amount);
    }
    auto typed = [&] {
        QStringList s{QString::number(box->chosenId()), box->currentText()};
        for (const char *f : {"chargeaccountid", "aramount", "factaramount", "remark"})
            s << text(bill.get(), f);
        for (int r = 0; r < rows.rowCount(); ++r)
            s << rows.value(r, u"counteractid").toString() + '/' + rows.value(r, u"amount").toString() + '/' +
                     QString::number(int(rows.status(rows.storageRow(r))));
        s << QString::number(bill->billId()) << bill->property("saved").toString();
        return s;
    };
    const QStringList before = typed();

    server->stop();
    for (const char *command : {"save", "audit"}) {
        SCOPED_TRACE(command);
        h.clear();
        trigger(bill.get(), command);
        EXPECT_EQ(h.texts(), QStringList{"保存失败！"});
        EXPECT_EQ(typed(), before);
    }
    ASSERT_TRUE(reconnect());
    {
        ScriptedCalls calls(*session);
        calls.refuse(AA_EditBill, "该单据已被他人修改！");
        h.clear();
        trigger(bill.get(), "audit");
        EXPECT_EQ(h.texts(), QStringList{"该单据已被他人修改！"});
        EXPECT_EQ(typed(), before);
    }
    h.clear();
    trigger(bill.get(), "save");
    EXPECT_EQ(h.texts(), QStringList{"保存成功！"});
    EXPECT_EQ(server->scalar("select count(*) from ac_cash").toInt(), 1);
    EXPECT_EQ(server->scalar("select remark from ac_cash").toString(), "上门收款");
    EXPECT_EQ(server->scalar("select sum(amount) from ac_cashdetail").toDouble(), 300.0);
    EXPECT_EQ(server->scalar("select count(*) from ac_cashdetail").toInt(), 2);

    // The edit form of the saved bill: a lost save keeps it open with the change.
    const qint64 id = server->scalar("select cashid from ac_cash").toLongLong();
    auto edit = open<BillForm>("TSample_CashEdit", billArguments({.id = id}));
    ASSERT_TRUE(edit);
    type(edit.get(), "remark", "改过的备注");
    type(edit.get(), "aramount", "200");
    type(edit.get(), "factaramount", "200");
    edit->detail().rows().deleteRow(0);
    server->stop();
    h.clear();
    trigger(edit.get(), "save");
    EXPECT_EQ(h.texts(), QStringList{"保存失败！"});
    EXPECT_TRUE(edit->isVisible());
    EXPECT_FALSE(edit->property("Changed").toBool());
    EXPECT_EQ(text(edit.get(), "remark"), "改过的备注");
    EXPECT_EQ(edit->detail().rows().rowCount(), 1);
    EXPECT_TRUE(edit->isChanged());
    ASSERT_TRUE(reconnect());
    h.clear();
    trigger(edit.get(), "save");
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_FALSE(edit->isVisible());
    EXPECT_TRUE(edit->property("Changed").toBool());
    EXPECT_EQ(server->scalar("select remark from ac_cash where cashid=?", {id}).toString(), "改过的备注");
    EXPECT_EQ(server->scalar("select count(*) from ac_cashdetail where cashid=?", {id}).toInt(), 1);
}

// A save that meets a broken connection keeps the bill as typed, and tells only what it
// knows: a request that never reached the server (it had closed the connection) failed;
// one that went out and was never answered may have been written, so it is told as a lost
// connection, neither as failed nor as saved (here the server did write it).
TEST_P(BillFrames, ASaveWhoseAnswerNeverCameClaimsNeitherFailureNorSuccess)
{
    using Loss = ScriptedCalls::Loss;
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const qint64 cash = account();
    const struct {
        const char *name;
        Loss loss;
        QString shown;
        int written;
    } cases[] = {{"the server had closed the connection", Loss::Request, "保存失败！", 0},
                 {"no answer, nothing written", Loss::Answer, client::lostAnswerText(), 0},
                 {"written, the answer lost", Loss::AfterRun, client::lostAnswerText(), 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server->exec("delete from ac_cashdetail");
        server->exec("delete from ac_cash");
        auto bill = open<BillForm>("TSample_CashEntry");
        ASSERT_TRUE(bill);
        bill->findChild<PickerCombo *>("companyid")->setChosen(partner, "客户甲");
        typeReceipt(*bill, partner, cash, 100);
        type(bill.get(), "remark", "上门收款");
        RowSet &rows = bill->detail().rows();

        ScriptedCalls calls(*session);
        calls.breakOn(AA_EditBill, 1, c.loss);
        h.clear();
        trigger(bill.get(), "save");
        EXPECT_EQ(h.texts(), QStringList{c.shown});
        EXPECT_EQ(server->scalar("select count(*) from ac_cash").toInt(), c.written);
        EXPECT_TRUE(bill->isVisible());
        EXPECT_EQ(bill->billId(), 0);
        EXPECT_FALSE(bill->property("saved").toBool());
        EXPECT_EQ(text(bill.get(), "remark"), "上门收款");
        ASSERT_EQ(rows.rowCount(), 1);
        EXPECT_EQ(rows.value(0, u"amount").toDouble(), 100.0);
    }
}

// A new bill's save whose answer is lost after the server wrote it: the clerk is told the
// connection broke, as before; saved again once connected again, it is the same save,
// carried out once: one bill, and the form shows it with its number.
TEST_P(BillFrames, ANewBillSavedAgainAfterItsAnswerWasLostIsOneBill)
{
    using vendrel::client::testing::LiveServer;
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const qint64 cash = account();
    AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    server->pointClientsAt(relay.port());
    const auto login = [&] { return server->loginAdministrator(*session); };
    ASSERT_TRUE(login());

    auto bill = open<BillForm>("TSample_CashBill");
    ASSERT_TRUE(bill);
    type(bill.get(), "companyid", QString::number(partner));
    typeReceipt(*bill, partner, cash, 100);
    type(bill.get(), "remark", "上门收款");

    relay.loseAnswerOf(AA_EditBill);
    h.clear();
    trigger(bill.get(), "save");
    EXPECT_EQ(relay.lost(), 1);
    EXPECT_EQ(h.texts(), QStringList{client::lostAnswerText()});
    EXPECT_EQ(server->scalar("select count(*) from ac_cash").toInt(), 1) << "the server wrote it";
    EXPECT_EQ(bill->billId(), 0);

    ASSERT_TRUE(login());
    h.clear();
    trigger(bill.get(), "save");
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select count(*) from ac_cash").toInt(), 1);
    EXPECT_EQ(server->scalar("select count(*) from ac_cashdetail").toInt(), 1);
    const qint64 id = server->scalar("select cashid from ac_cash").toLongLong();
    EXPECT_EQ(bill->billId(), id);
    EXPECT_EQ(bill->billCode(), server->scalar("select billcode from ac_cash").toString());
    EXPECT_TRUE(bill->billCode().startsWith("SK")) << bill->billCode().toStdString();
    server->pointClientsAt(0);
}

// A saved bill changed and saved with its answer lost, changed once more and saved
// again: the same save, told as done before, its first change standing. Deleted, the
// bill leaves no key behind: the new bill after it is saved as its own.
TEST_P(BillFrames, AChangeSavedAgainAfterItsAnswerWasLostIsWrittenOnce)
{
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const qint64 cash = account();
    AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    server->pointClientsAt(relay.port());
    const auto restore = qScopeGuard([&] { server->pointClientsAt(0); });
    const auto login = [&] { return server->loginAdministrator(*session); };
    ASSERT_TRUE(login());

    auto bill = open<BillForm>("TSample_CashBill");
    ASSERT_TRUE(bill);
    type(bill.get(), "companyid", QString::number(partner));
    typeReceipt(*bill, partner, cash, 100);
    trigger(bill.get(), "save");
    const qint64 id = bill->billId();
    ASSERT_GT(id, 0) << h.texts().join('|').toStdString();

    // A row added and the remark changed, the answer lost; the row's figure changed.
    type(bill.get(), "remark", "补一笔");
    typeReceipt(*bill, partner, cash, 150);
    type(bill.get(), "aramount", "250");
    type(bill.get(), "factaramount", "250");
    relay.loseAnswerOf(AA_EditBill);
    h.clear();
    trigger(bill.get(), "save");
    ASSERT_EQ(relay.lost(), 1);
    EXPECT_EQ(h.texts(), QStringList{client::lostAnswerText()});
    ASSERT_EQ(server->scalar("select count(*) from ac_cashdetail where cashid = ?", {id}).toInt(), 2);
    ASSERT_TRUE(login());
    RowSet &rows = bill->detail().rows();
    rows.setValue(rows.rowCount() - 1, u"amount", 120);
    for (int i = 0; i < 2; ++i) {
        h.clear();
        trigger(bill.get(), "save");
        EXPECT_EQ(h.texts(), QStringList{QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！")});
        EXPECT_EQ(server->scalar("select count(*) from ac_cashdetail where cashid = ?", {id}).toInt(), 2)
            << "the new row was added twice";
        EXPECT_EQ(server->scalar("select remark from ac_cash where cashid = ?", {id}).toString(), "补一笔");
    }

    // The save carried out before the connection broke wrote the bill the window still
    // shows as it was: its delete is refused, and the window reads the bill as stored.
    h.clear();
    h.answers.push_back(QMessageBox::Yes);
    trigger(bill.get(), cmd::remove);
    EXPECT_EQ(h.last(), billversion::kBillChangedMeanwhile);
    EXPECT_EQ(server->scalar("select count(*) from ac_cash where cashid = ?", {id}).toInt(), 1);
    EXPECT_EQ(bill->findChild<QLineEdit *>("remark")->text(), "补一笔");
    EXPECT_EQ(rows.rowCount(), 2);
    h.answers.push_back(QMessageBox::Yes);
    trigger(bill.get(), cmd::remove);
    EXPECT_EQ(server->scalar("select count(*) from ac_cash where cashid = ?", {id}).toInt(), 0)
        << h.texts().join('|').toStdString();
    ASSERT_EQ(bill->billId(), 0);
    type(bill.get(), "companyid", QString::number(partner));
    typeReceipt(*bill, partner, cash, 80);
    h.clear();
    trigger(bill.get(), "save");
    EXPECT_GT(bill->billId(), 0) << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select count(*) from ac_cash").toInt(), 1);
}

// A new bill's save whose answer is lost after the server wrote it, changed by the clerk
// before he saves again (a figure, a row added): the form sends it as the same save, and
// the server, which carried that save out with the bill as it was, writes nothing and
// says so, as often as he saves it; one bill stands, as first saved. The form's next bill
// is a save of its own.
TEST_P(BillFrames, ANewBillChangedAfterItsSavesAnswerWasLostIsNotSavedTwice)
{
    using vendrel::client::testing::LiveServer;
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const qint64 cash = account();
    AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    server->pointClientsAt(relay.port());
    const auto login = [&] { return server->loginAdministrator(*session); };
    ASSERT_TRUE(login());

    auto bill = open<BillForm>("TSample_CashEntry");
    ASSERT_TRUE(bill);
    bill->findChild<PickerCombo *>("companyid")->setChosen(partner, "客户甲");
    typeReceipt(*bill, partner, cash, 100);
    type(bill.get(), "remark", "上门收款");

    relay.loseAnswerOf(AA_EditBill);
    h.clear();
    trigger(bill.get(), "save");
    ASSERT_EQ(relay.lost(), 1);
    EXPECT_EQ(h.texts(), QStringList{client::lostAnswerText()});
    ASSERT_EQ(server->scalar("select count(*) from ac_cash").toInt(), 1) << "the server wrote it";

    // The clerk changes the remark and adds a row, and saves again once connected again.
    ASSERT_TRUE(login());
    type(bill.get(), "remark", "上门收款，补一笔");
    typeReceipt(*bill, partner, cash, 150);
    type(bill.get(), "aramount", "250");
    type(bill.get(), "factaramount", "250");
    h.clear();
    trigger(bill.get(), "save");
    EXPECT_EQ(h.texts(), QStringList{QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！")});
    EXPECT_EQ(server->scalar("select count(*) from ac_cash").toInt(), 1);
    EXPECT_EQ(server->scalar("select remark from ac_cash").toString(), "上门收款");
    EXPECT_EQ(server->scalar("select count(*) from ac_cashdetail").toInt(), 1);
    EXPECT_EQ(bill->billId(), 0);
    EXPECT_TRUE(bill->isVisible());

    // Saved once more without a look: still the first save, refused again.
    h.clear();
    trigger(bill.get(), "save");
    EXPECT_EQ(h.texts(), QStringList{QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！")});
    EXPECT_EQ(server->scalar("select count(*) from ac_cash").toInt(), 1) << "a third save wrote a second bill";

    // The form turned to a new bill, the key is spent: that bill is saved as its own.
    trigger(bill.get(), "newBill");
    bill->findChild<PickerCombo *>("companyid")->setChosen(partner, "客户甲");
    typeReceipt(*bill, partner, cash, 80);
    h.clear();
    trigger(bill.get(), "save");
    EXPECT_EQ(h.texts(), QStringList{QStringLiteral("保存成功！")}) << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select count(*) from ac_cash").toInt(), 2);
    server->pointClientsAt(0);
}

// A name typed into a bill's picker and not picked names no record: a save by the bar or
// its shortcut (which leave the focus in the box) settles the box as leaving it does, so
// that the bill is never saved with no partner while the box shows a name. The box is
// cleared, the refusal names it, and a partner picked then saves.
TEST_P(BillFrames, ASaveSettlesANameTypedIntoAPickerAndNotPicked)
{
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const qint64 cash = account();
    auto bill = open<BillForm>("TSample_CashEntry");
    ASSERT_TRUE(bill);
    QApplication::setActiveWindow(bill.get());
    auto *box = bill->findChild<PickerCombo *>("companyid");
    ASSERT_TRUE(box);
    typeReceipt(*bill, partner, cash, 100);

    box->setChosen(partner, "客户甲");
    box->setFocus();
    box->lineEdit()->setText("客户甲乙");
    emit box->lineEdit()->textEdited("客户甲乙");
    ASSERT_EQ(box->chosenId(), 0);
    for (const char *command : {"save", "audit"}) {
        SCOPED_TRACE(command);
        box->lineEdit()->setText("客户甲乙");
        emit box->lineEdit()->textEdited("客户甲乙");
        h.clear();
        trigger(bill.get(), command);
        EXPECT_EQ(h.texts(), QStringList{"往来单位不能为空！"});
        EXPECT_EQ(box->currentText(), QString()) << "the typed name is no partner";
        EXPECT_FALSE(box->frameVisible());
    }
    EXPECT_EQ(server->scalar("select count(*) from ac_cash").toInt(), 0);

    box->setChosen(partner, "客户甲");
    h.clear();
    trigger(bill.get(), "save");
    EXPECT_EQ(h.texts(), QStringList{"保存成功！"});
    EXPECT_EQ(server->scalar("select companyid from ac_cash").toLongLong(), partner);
}

// A partner box whose own check offers a typed name not on file as a new customer: the
// offer answered No stops the save there, as leaving the box would have, the box emptied
// and focused and nothing sent (the partner is not checked before the server); a
// partner picked then saves.
TEST_P(BillFrames, ASaveStopsAtAPickerWhoseOfferEndsWithoutAChoice)
{
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const qint64 cash = account();
    auto bill = open<BillForm>("TSample_CashOffer");
    ASSERT_TRUE(bill);
    QApplication::setActiveWindow(bill.get());
    auto *box = bill->findChild<PickerCombo *>("companyid");
    ASSERT_TRUE(box);
    type(bill.get(), "chargeaccountid", QString::number(cash));
    type(bill.get(), "aramount", "100");
    type(bill.get(), "factaramount", "100");
    RowSet &rows = bill->detail().rows();
    const int r = rows.appendRow();
    rows.setValue(r, u"counteractid", openItem(partner, 100));
    rows.setValue(r, u"amount", 100.0);

    box->setFocus(); // the bar's button and the shortcut leave it there
    for (const char *command : {"save", "audit"}) {
        SCOPED_TRACE(command);
        box->lineEdit()->setText("客户乙");
        emit box->lineEdit()->textEdited("客户乙");
        ASSERT_EQ(box->chosenId(), 0);
        h.clear();
        h.answers = {QMessageBox::No};
        trigger(bill.get(), command);
        EXPECT_EQ(h.texts(), QStringList{"该客户资料不存在，是否新增？"})
            << "the No is the last word, none of the server's";
        EXPECT_EQ(box->currentText(), QString());
        EXPECT_FALSE(box->frameVisible());
        QWidget *f = QApplication::focusWidget();
        EXPECT_TRUE(f && (f == box || box->isAncestorOf(f))) << "focus in " << name(f);
        EXPECT_EQ(bill->billId(), 0);
    }
    EXPECT_EQ(server->scalar("select count(*) from ac_cash").toInt(), 0);

    box->setChosen(partner, "客户甲");
    h.clear();
    h.answers.clear();
    trigger(bill.get(), "save");
    EXPECT_EQ(h.texts(), QStringList{"保存成功！"});
    EXPECT_EQ(server->scalar("select companyid from ac_cash").toLongLong(), partner);
}

// One receipt open in two windows: the list's 修改单据 (the editor) held open while the
// receipt is audited, deleted or changed in the other window. The editor's save writes
// nothing over what the other window did, says why and stays open; a receipt written
// meanwhile, even in another field, is read again into the editor, whose next save
// (made over the receipt as it is now) goes.
TEST_P(BillFrames, ABillHeldInASecondWindowWritesNothingOverWhatTheFirstDid)
{
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const qint64 cash = account(), otherCash = account();
    struct Case {
        const char *what;
        std::function<void(BillForm &first)> first;
        std::function<void(BillForm &held)> held; // then 保存 (or 审核) in the held window
        bool audit;
        QString refusal; // empty: the save goes through
        QString stored;  // state, remark, account (0 the first, 1 the other), rows' amounts; "gone"
    };
    const Case cases[] = {
        {"audited meanwhile", [](BillForm &f) { f.save(true); }, [](BillForm &b) { type(&b, "remark", "乙改"); }, false,
         billversion::kBillChangedMeanwhile, "1 原备注 0 30,20"},
        {"deleted meanwhile", [](BillForm &f) { f.deleteBill(); }, [](BillForm &b) { type(&b, "remark", "乙改"); },
         false, "单据不存在，请刷新后重试！", "gone"},
        {"deleted meanwhile, audited", [](BillForm &f) { f.deleteBill(); }, [](BillForm &) {}, true,
         "单据不存在，请刷新后重试！", "gone"},
        {"its row deleted meanwhile",
         [](BillForm &f) {
             RowSet &rows = f.detail().rows();
             rows.deleteRow(rows.find(rows.fieldIndex(u"amount"), 20));
             rows.setValue(0, u"amount", 50);
             f.save();
         },
         [](BillForm &b) {
             b.detail().rows().setValue(0, u"amount", 40);
             b.detail().rows().setValue(1, u"amount", 10);
         },
         false, billversion::kBillChangedMeanwhile, "0 原备注 0 50"},
        {"another field changed meanwhile",
         [](BillForm &f) {
             type(&f, "remark", "甲改");
             f.save();
         },
         [otherCash](BillForm &b) { type(&b, "chargeaccountid", QString::number(otherCash)); }, false,
         billversion::kBillChangedMeanwhile, "0 甲改 0 30,20"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = server->insert("insert into ac_cash (billcode, billdate, billstate, companyid, remark, "
                                         "aramount, factaramount, chargeaccountid) "
                                         "values ('SK7', '2013-11-20 09:00:00', 0, ?, '原备注', 50, 50, ?)",
                                         {partner, cash}, "cashid");
        for (const int amount : {30, 20})
            server->exec("insert into ac_cashdetail (cashid, counteractid, amount) values (?, ?, ?)",
                         {id, openItem(partner, 500), amount});
        auto held = open<BillForm>("TSample_CashEdit", billArguments({.id = id}));
        auto first = open<BillForm>("TSample_CashBill", billArguments({.id = id}));
        ASSERT_TRUE(held && first);
        ASSERT_EQ(held->detail().rows().rowCount(), 2);
        c.first(*first);
        ASSERT_FALSE(first->isChanged()) << h.texts().join('|').toStdString();
        h.shown.clear();
        c.held(*held);
        EXPECT_EQ(held->save(c.audit), c.refusal.isEmpty());
        EXPECT_EQ(h.texts().join('|'), c.refusal);
        EXPECT_EQ(held->isVisible(), !c.refusal.isEmpty());
        EXPECT_EQ(held->property("Changed").toBool(), c.refusal.isEmpty());
        const auto stored = [&] {
            if (server->scalar("select count(*) from ac_cash where cashid=?", {id}).toInt() != 1)
                return QStringLiteral("gone");
            QStringList amounts;
            for (const int amount : {30, 20, 50, 40, 10})
                if (server->scalar("select count(*) from ac_cashdetail where cashid=? and amount=?", {id, amount})
                        .toInt() > 0)
                    amounts << QString::number(amount);
            return QStringLiteral("%1 %2 %3 %4")
                .arg(server->scalar("select billstate from ac_cash where cashid=?", {id}).toInt())
                .arg(server->scalar("select remark from ac_cash where cashid=?", {id}).toString())
                .arg(server->scalar("select chargeaccountid from ac_cash where cashid=?", {id}).toLongLong() ==
                             otherCash
                         ? 1
                         : 0)
                .arg(amounts.join(','));
        };
        EXPECT_EQ(stored(), c.stored);
        if (c.refusal != billversion::kBillChangedMeanwhile)
            continue;
        // The editor shows the receipt as it is on file now, and saves over it.
        EXPECT_FALSE(held->isChanged());
        const QString remark = server->scalar("select remark from ac_cash where cashid=?", {id}).toString();
        EXPECT_EQ(held->findChild<QLineEdit *>("remark")->text(), remark);
        QStringList shown;
        for (int r = 0; r < held->detail().rows().rowCount(); ++r)
            shown << QString::number(held->detail().rows().value(r, u"amount").toInt());
        EXPECT_EQ(shown.join(','), c.stored.section(' ', 3));
        EXPECT_EQ(held->audited(), c.stored.startsWith('1'));
        if (held->audited())
            continue;
        h.shown.clear();
        type(held.get(), "chargeaccountid", QString::number(otherCash));
        EXPECT_TRUE(held->save()) << h.texts().join('|').toStdString();
        EXPECT_EQ(stored(), c.stored.section(' ', 0, 1) + QStringLiteral(" 1 ") + c.stored.section(' ', 3));
    }
}

// The rows of a saved bill as a clerk works them before he saves: a row added and deleted
// again, a row changed and then deleted, a row deleted and added again for the same open
// item, a cell changed and put back, the rows sorted. The save sends exactly the two
// deletes and the one new row, and the bill holds what the grid shows. A save the server
// refuses leaves the rows' changes as they were, and the next save writes them once.
TEST_P(BillFrames, RowsWorkedBeforeTheSaveAreWrittenAsTheGridShowsThem)
{
    const qint64 partner =
        server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    auto bill = cashBillWithRows("SK-rows", 0, partner, {100, 200, 300});
    ASSERT_TRUE(bill);
    const qint64 id = bill->billId();
    type(bill.get(), "chargeaccountid", QString::number(account()));
    type(bill.get(), "aramount", "400");
    type(bill.get(), "factaramount", "400");
    const auto detailId = [&](double amount) {
        return server->scalar("select cashdetailid from ac_cashdetail where cashid=? and amount=?", {id, amount})
            .toLongLong();
    };
    const qint64 kept = detailId(100), changedThenDeleted = detailId(200), readded = detailId(300);
    const qint64 readdedItem =
        server->scalar("select counteractid from ac_cashdetail where cashdetailid=?", {readded}).toLongLong();
    RowSet &rows = bill->detail().rows();
    const auto rowOf = [&](qint64 detail) {
        for (int r = 0; r < rows.rowCount(); ++r)
            if (rows.value(r, u"cashdetailid").toLongLong() == detail)
                return r;
        return -1;
    };
    ASSERT_EQ(rows.rowCount(), 3);
    int r = rows.appendRow();
    rows.setValue(r, u"counteractid", openItem(partner, 50));
    rows.setValue(r, u"amount", 50);
    rows.deleteRow(r);
    rows.setValue(rowOf(changedThenDeleted), u"amount", 250);
    rows.deleteRow(rowOf(changedThenDeleted));
    rows.deleteRow(rowOf(readded));
    r = rows.appendRow();
    rows.setValue(r, u"counteractid", readdedItem);
    rows.setValue(r, u"amount", 300);
    rows.setValue(rowOf(kept), u"amount", 150);
    rows.setValue(rowOf(kept), u"amount", 100);
    rows.sortBy(rows.fieldIndex(u"amount"), Qt::DescendingOrder);
    const QVector<RowSet::Change> pending = rows.changes();

    ScriptedCalls calls(*session);
    calls.refuse(AA_EditBill, "暂不能保存！");
    trigger(bill.get(), "save");
    EXPECT_EQ(h.last(), "暂不能保存！");
    EXPECT_EQ(rows.changes(), pending);
    EXPECT_EQ(server->scalar("select count(*) from ac_cashdetail where cashid=?", {id}).toInt(), 3);

    h.clear();
    trigger(bill.get(), "save");
    ASSERT_EQ(calls.count(AA_EditBill), 2) << h.texts().join('|').toStdString();
    const QStringList master = calls.lastRequest(AA_EditBill, 0);
    EXPECT_EQ(master.mid(7, 3), (QStringList{"1", "0", "2"})) << master.join('|').toStdString();
    EXPECT_EQ(calls.lastRequest(AA_EditBill, 3),
              (QStringList{QStringLiteral("cashdetailid=%1").arg(changedThenDeleted),
                           QStringLiteral("cashdetailid=%1").arg(readded), QString()}));
    const RowPacket stored = server->account().query(
        QStringLiteral("select cashdetailid, counteractid, amount from ac_cashdetail where cashid=? order by amount"),
        {id});
    ASSERT_EQ(stored.rows.size(), 2) << h.texts().join('|').toStdString();
    EXPECT_EQ(stored.rows[0].value(0).toLongLong(), kept);
    EXPECT_DOUBLE_EQ(stored.rows[0].value(2).toDouble(), 100);
    EXPECT_NE(stored.rows[1].value(0).toLongLong(), readded);
    EXPECT_EQ(stored.rows[1].value(1).toLongLong(), readdedItem);
    EXPECT_DOUBLE_EQ(stored.rows[1].value(2).toDouble(), 300);

    // A row changed here that another clerk deleted meanwhile: the save is refused, nothing
    // of it is written, and the change stays pending.
    ASSERT_EQ(rows.rowCount(), 2);
    const qint64 other = stored.rows[1].value(0).toLongLong();
    rows.setValue(rowOf(kept), u"amount", 120);
    rows.setValue(rowOf(other), u"amount", 280);
    type(bill.get(), "aramount", "400");
    server->exec("delete from ac_cashdetail where cashdetailid=?", {kept});
    h.clear();
    trigger(bill.get(), "save");
    EXPECT_EQ(h.texts(), QStringList{"明细记录不存在，请刷新后重试！"});
    EXPECT_DOUBLE_EQ(server->scalar("select amount from ac_cashdetail where cashdetailid=?", {other}).toDouble(), 300);
    EXPECT_EQ(rows.changes().size(), 2);
}
