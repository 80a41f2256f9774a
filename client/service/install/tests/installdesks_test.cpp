// SPDX-License-Identifier: GPL-3.0-or-later
// The installation desks: the decisions they take without widgets (row colours, the
// query desks' state box and command enabling, the undo actions) as tables, and the
// desks, the viewer and the advanced query through a real server on both backends: the
// conditions the searches send, un-audit and delete, the settlement desk's toggles and
// its sheet, the dispatch desk's cancellation, the criteria of the advanced query and
// the profit kept from a restricted operator.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/queryhelpers.h"
#include "client/common/statuspanels.h"
#include "client/frames/pagedlist.h"
#include "client/frames/querydesk.h"
#include "client/frames/rowstyle.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/service/desks/servicedesk.h"
#include "client/service/install/installdesks.h"
#include "client/service/repair/detail.h"
#include "client/service/repair/groupcondition.h"
#include "client/service/repair/tests/repairtest.h"
#include "server/core/clock.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace repairtest;
using frames::PagedList;
using vendrel::client::testing::ScriptedCalls;
using namespace vendrel::client::install;

namespace {

// ---------------------------------------------------------------- decisions

TEST(InstallDeskDecisions, DispatchColoursTakeTheFirstMarkThatHolds)
{
    // Registered yesterday evening with a limit of one day: not overdue today (0 whole
    // days), nor tomorrow (1), but the day after tomorrow (2).
    const QDateTime registered(QDate(2026, 3, 10), QTime(20, 0));
    // A row that matches no mark has an invalid QColor, which stands for no background of its own.
    // The stripe is the zebra colour expected on the second row in that case.
    const QColor waiting(255, 207, 181), overdue(208, 208, 255), stripe(231, 242, 245);
    const struct {
        const char *technician, *appointment;
        double limit;
        int repeat;
        QDate today;
        QColor colour; // of an odd record number (no stripe)
    } cases[] = {
        {"", "2026-03-11 09:00", 1, 0, QDate(2026, 3, 20), waiting}, // no technician, even with an appointment
        {"张工", "2026-03-11 09:00", 1, 0, QDate(2026, 3, 20), QColor(Qt::yellow)}, // appointment, even overdue
        {"张工", "", 1, 0, QDate(2026, 3, 11), QColor()},
        {"张工", "", 1, 0, QDate(2026, 3, 12), QColor()},
        {"张工", "", 1, 0, QDate(2026, 3, 13), overdue},
        {"张工", "", 1, 1, QDate(2026, 3, 12), QColor()}, // no repeat mark on installations
        {"张工", "", 0, 0, QDate(2027, 1, 1), QColor()},  // no limit
    };
    using Style = frames::PaintedRowStyle;
    // Counting calendar dates instead of whole days would give 1, 2 and 3 for 11, 12 and 13 March,
    // and with a limit of 1 the order would already be overdue on the 12th. The cases for the 12th
    // and the 13th together pin the change to the right day.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.today.toString().toStdString());
        RowSet rows;
        rows.setFields({{"by_technician", FieldType::String},
                        {"ordertime", FieldType::String},
                        {"billdate", FieldType::DateTime},
                        {"timelimit", FieldType::Float},
                        {"repeatrepair", FieldType::Integer}});
        // Two identical rows go in, so that any difference between row 0 and row 1 comes from the
        // stripe and not from the data.
        for (int i = 0; i < 2; ++i)
            rows.appendRow({QString::fromUtf8(c.technician), QString::fromUtf8(c.appointment), registered, c.limit,
                            c.repeat});
        // The painter asks for the date through a callable each time it needs it, so every case
        // can bring its own day without touching a clock.
        const frames::RowPainter painter = dispatchPainter([&c] { return c.today; });
        EXPECT_EQ(Style::coloursOf(painter, rows, 0, false).background, c.colour);
        // A mark wins over the stripe: an overdue order keeps its colour on the second row too,
        // and just the unmarked orders show the stripe there.
        EXPECT_EQ(Style::coloursOf(painter, rows, 1, false).background, c.colour.isValid() ? c.colour : stripe);
        // The last argument paints the row as selected, and its text must then be white whatever
        // mark the order carries.
        EXPECT_EQ(Style::coloursOf(painter, rows, 0, true).text, QColor(Qt::white));
    }
    const frames::RowPainter painter = dispatchPainter([] { return QDate(2026, 3, 13); });
    QStringList legend;
    for (const auto &entry : painter.legend)
        legend << entry.text;
    // The legend's order is not the order of precedence. The legend names overdue before
    // appointment, while the table above expects an overdue order with an appointment to take the
    // appointment's yellow.
    EXPECT_EQ(legend, (QStringList{"待派工标志", "超期标志", "预约标志"}));
}

// These are plain functions from a box item or a state to a condition or a set of flags, so they
// are tested as tables without a server. The finished state is passed in, because the same
// functions serve installations (3) and repairs (4).
TEST(InstallDeskDecisions, TheQueryDesksStateBoxAndCommandsFollowTheFinishedState)
{
    // The conditions are compared character by character, leading space included. The last item is
    // not in the box: an unknown text falls back to all orders, which is expressed as the key
    // being above zero.
    const struct {
        const char *item;
        const char *install; // S = 3 over installid
        const char *repair;  // S = 4 over repairid
    } scopes[] = {
        {"今日业务", " convert(varchar,a.billdate,23)=convert(varchar,getdate(),23)",
         " convert(varchar,a.billdate,23)=convert(varchar,getdate(),23)"},
        {"本月业务", " convert(varchar(7),a.billdate,120)=convert(varchar(7),getdate(),120)",
         " convert(varchar(7),a.billdate,120)=convert(varchar(7),getdate(),120)"},
        {"处理中业务", " a.billstate<3", " a.billstate<4"},
        {"已结束业务", " a.billstate=3", " a.billstate=4"},
        {"已取消业务", " a.billstate=20", " a.billstate=20"},
        {"全部业务", " a.installid>0", " a.repairid>0"},
        {"别的", " a.installid>0", " a.repairid>0"},
    };
    for (const auto &s : scopes) {
        SCOPED_TRACE(s.item);
        EXPECT_EQ(desks::scopeCondition(QString::fromUtf8(s.item), "installid", 3), QString::fromLatin1(s.install));
        EXPECT_EQ(desks::scopeCondition(QString::fromUtf8(s.item), "repairid", 4), QString::fromLatin1(s.repair));
        // The suffix is " and" followed directly by the condition, so the condition's own leading
        // space keeps the words apart: " and" and " a.billstate<3" give " and a.billstate<3".
        EXPECT_EQ(desks::scopeSuffix(QString::fromUtf8(s.item), "installid", 3),
                  QStringLiteral(" and") + QString::fromLatin1(s.install));
    }
    // Six items against seven table rows, since the unknown text at the end of the table must not
    // be offered in the box.
    EXPECT_EQ(desks::scopeItems().size(), 6);

    // The three digits are the three flags in the order remove, unaudit, cancelReason. State 20
    // gives "101": a cancelled order may be deleted and its reason opened, but not un-audited. The
    // last row has no current order, and then everything is off even though the state passed is
    // the finished one.
    const struct {
        bool has;
        int state;
        const char *on; // remove unaudit cancelReason
    } rows[] = {{true, 0, "100"}, {true, 1, "000"}, {true, 2, "000"}, {true, 3, "010"}, {true, 20, "101"}, {false, 3, "000"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.state);
        const desks::OrderCommands c = desks::orderCommands(r.has, r.state, 3);
        EXPECT_EQ(QString("%1%2%3").arg(c.remove).arg(c.unaudit).arg(c.cancelReason), QString::fromLatin1(r.on));
    }
    // The same state changes its meaning with the finished state given: 3 allows the undo when
    // orders finish in 3, but not when they finish in 4.
    EXPECT_TRUE(desks::orderCommands(true, 4, 4).unaudit) << "the repair orders finish in 4";
    EXPECT_FALSE(desks::orderCommands(true, 3, 4).unaudit);

    // Zero and non-zero arguments select different action codes, and 7 is just some non-zero
    // value. The settlement desk's test below sees 13 sent for an order that has a providerid.
    EXPECT_EQ(providerUndoAction(0), 12);
    EXPECT_EQ(providerUndoAction(7), 13);
    EXPECT_EQ(infoUndoAction(0), 14);
    EXPECT_EQ(infoUndoAction(7), 15);
}

// ---------------------------------------------------------------- the desks live

class InstallDesks : public RepairFormTest {
protected:
    // The desks' and the server's date are fixed for the tests; the desk's provider found
    // is put back after.
    static inline const QDate kToday{2026, 3, 10};
    // The base class may leave the server null, and everything after the check uses it. The tests
    // insert a handful of orders each, far below the page size of 50, so paging does not cut the
    // lists they compare.
    void SetUp() override
    {
        RepairFormTest::SetUp();
        if (!server)
            return;
        server->exec("update xt_accountset set pagecount=50");
        // The server's clock matters as much as the desk's, because the condition for today's
        // orders compares billdate with getdate() on the server. Orders made by install() carry
        // the same day and so fall under it.
        server->clock().set(QDateTime(kToday, QTime(9, 0)));
    }
    // As a member of the fixture it is in place before SetUp runs and lasts until the test object
    // is destroyed, so each desk opened in a test sees the fixed day.
    ClockStandsStill m_clock{kToday};
    // Inserts an order dated today for the fixture's customer and returns its installid. The set
    // text is an SQL assignment list applied by a second statement, so it can also overwrite what
    // the insert wrote, as the order dated 2020 does with billdate. The params fill the question
    // marks in set; the id is written into the text and takes none of them.
    qint64 install(const QString &code, int state, const QString &set = {}, const QVariantList &params = {})
    {
        const qint64 id = server->insert("insert into is_install (billcode, billstate, customerid, billdate) "
                                         "values (?, ?, ?, ?)",
                                         {code, state, customer, QDateTime(kToday, QTime(9, 0))},
                                         "installid");
        if (!set.isEmpty())
            server->exec("update is_install set " + set + " where installid = " + QString::number(id), params);
        return id;
    }
    // Opens a desk by its form class. Pending events are processed before it is returned, so that
    // work the desk queued while opening has run when the test looks at its rows. The result may
    // be null, which is why the tests assert on it first.
    std::unique_ptr<PagedList> desk(const QString &formClass)
    {
        auto d = make<PagedList>(formClass, {}, true);
        if (d)
            QApplication::processEvents();
        return d;
    }
    // Picks a search mode, types the text and triggers the desk's search command. The mode must be
    // spelt exactly as the desk lists it: findText gives -1 for an unknown text, and that would
    // clear the box instead of failing here.
    static void searchFor(PagedList &d, const QString &mode, const QString &text)
    {
        auto *box = d.findChild<QComboBox *>("ComboBox1");
        box->setCurrentIndex(box->findText(mode));
        d.findChild<QLineEdit *>("Edit1")->setText(text);
        trigger(&d, "search");
    }
    // Acts as a user choosing a box item. Setting the index from code does not emit activated in
    // Qt, so the signal is emitted by hand; without it the desk would not be told of the choice.
    static void chooseScope(PagedList &d, const QString &item)
    {
        auto *box = d.findChild<QComboBox *>("ComboBox2");
        box->setCurrentIndex(box->findText(item));
        emit box->activated(box->currentIndex());
    }
    // The codes are sorted so that the comparisons do not depend on the order in which a backend
    // returns rows. Expected lists must therefore be written sorted by character code: the hyphen
    // comes before the digits, which puts AZ-OLD ahead of AZ12'3 and AZ9.
    static QStringList listed(const RowSet &rows)
    {
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, u"billcode").toString();
        out.sort();
        return out;
    }
    // The codes of the installation orders a condition finds on query 75.
    QStringList found(const QString &condition)
    {
        // A query that fails returns a marker instead of an empty list. A condition the backend
        // rejects is thus told apart from one that matches no order.
        RowSet rows;
        if (!OpenQuery(rows, queryRequest(0, 0, 75, 1, condition)))
            return {QStringLiteral("<failed>")};
        return listed(rows);
    }
};

// (state box, mode, text) -> the condition sent; an advanced query replaces the
// condition, choosing a box item drops it; the commands follow the current order.
TEST_P(InstallDesks, TheQueryDeskSearchesInsideItsStateBox)
{
    // Four orders, one for each way out of a list: an open one, a finished one whose code contains
    // the first one's, a cancelled one, and an open one from 2020 that today's orders must leave
    // out. The apostrophe in two of the codes tests the quoting of the search text.
    install("AZ12'3", 1);
    install("AZ12'3X", 3);
    install("AZ9", 20);
    install("AZ-OLD", 0, "billdate = '2020-01-02 09:00:00'");
    auto q = desk("TForm_IS_Query1");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->listCondition(), " convert(varchar,a.billdate,23)=convert(varchar,getdate(),23)");
    EXPECT_EQ(listed(q->rows()), (QStringList{"AZ12'3", "AZ12'3X", "AZ9"}));
    // The number of search modes is fixed here, so a mode added to or removed from the desk needs
    // this count changed with it.
    EXPECT_EQ(q->findChild<QComboBox *>("ComboBox1")->count(), 29);

    // The search text 12'3 becomes '%12''3%', its apostrophe doubled for SQL. An empty text gives
    // 1=1, so that the state box alone limits the list: with a.billstate<3 that leaves AZ-OLD in
    // state 0 and AZ12'3 in state 1.
    const struct {
        const char *scope, *mode, *text, *condition;
        QStringList codes;
    } cases[] = {
        {"处理中业务", "按服务单号查询", "12'3", " a.billcode like '%12''3%' escape '\\' and a.billstate<3", {"AZ12'3"}},
        {"处理中业务", "按服务单号查询", "", " 1=1 and a.billstate<3", {"AZ-OLD", "AZ12'3"}},
        {"已结束业务", "按服务单号查询", "12'3", " a.billcode like '%12''3%' escape '\\' and a.billstate=3", {"AZ12'3X"}},
        {"全部业务", "按安装内容查询", "", " 1=1 and a.installid>0", {"AZ-OLD", "AZ12'3", "AZ12'3X", "AZ9"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.scope) + " " + c.mode + " " + c.text);
        // setCurrentText does not emit activated, unlike chooseScope. The box is just prepared
        // here, and the search that follows has to combine its condition with the text.
        q->findChild<QComboBox *>("ComboBox2")->setCurrentText(QString::fromUtf8(c.scope));
        searchFor(*q, QString::fromUtf8(c.mode), QString::fromUtf8(c.text));
        EXPECT_EQ(q->listCondition(), QString::fromUtf8(c.condition));
        EXPECT_EQ(listed(q->rows()), c.codes);
    }

    // 显示全部 lists the box's orders.
    q->findChild<QComboBox *>("ComboBox2")->setCurrentText("已取消业务");
    // The signal is emitted with the item's index as if the user had picked it, and no search
    // command is triggered. The cancelled box set just above still applies, so one order in state
    // 20 remains.
    auto *modes = q->findChild<QComboBox *>("ComboBox1");
    emit modes->activated(modes->findText("显示全部"));
    EXPECT_EQ(listed(q->rows()), QStringList{"AZ9"});

    // The advanced query replaces the condition; a box item replaces it again.
    h.drivers.push_back([](QDialog *g) {
        // CheckBox1 is the date criterion, which is ticked when the dialog opens and covers the
        // current month. Left on, it would exclude the order from 2020 that this query is meant to
        // find.
        g->findChild<QCheckBox *>("CheckBox1")->setChecked(false);
        g->findChild<QCheckBox *>("CheckBox3")->setChecked(true);
        g->findChild<QLineEdit *>("Edit2")->setText("OLD");
        press(g, "BitBtn2");
        return int(QDialog::Accepted);
    });
    // The dialog runs inside this press, so its driver had to be queued before it. Once press
    // returns, the dialog has been answered and the desk has read its list again.
    press(q.get(), "SpeedButton4");
    // Nothing is left of a.billstate=20 although the box still shows the cancelled orders: the
    // dialog's condition starts from its own key test.
    EXPECT_EQ(q->listCondition(), " a.installid>0 and (a.billcode like '%OLD%' escape '\\')");
    EXPECT_EQ(listed(q->rows()), QStringList{"AZ-OLD"});
    EXPECT_TRUE(enabled(q.get(), "N1")) << "an open order may be deleted";
    EXPECT_FALSE(enabled(q.get(), "N5"));
    // From here the commands are checked against the single order each box item lists. AZ12'3X is
    // in state 3 and allows just the un-audit; AZ9 in state 20 allows deletion and the reason.
    chooseScope(*q, "已结束业务");
    EXPECT_EQ(q->listCondition(), " a.billstate=3");
    EXPECT_EQ(listed(q->rows()), QStringList{"AZ12'3X"});
    EXPECT_TRUE(enabled(q.get(), "N5"));
    EXPECT_FALSE(enabled(q.get(), "N1"));
    EXPECT_FALSE(enabled(q.get(), "N7"));
    chooseScope(*q, "已取消业务");
    EXPECT_TRUE(enabled(q.get(), "N1") && enabled(q.get(), "N7"));
    EXPECT_FALSE(enabled(q.get(), "N5"));
    searchFor(*q, "按服务单号查询", "none");
    EXPECT_TRUE(q->rows().isEmpty());
    // An empty list has no current order, so all three commands go off, including the two that
    // were on for the cancelled order a moment ago.
    EXPECT_FALSE(enabled(q.get(), "N1") || enabled(q.get(), "N5") || enabled(q.get(), "N7"));
}

// 反审核 refreshes the list (the order stays under 全部业务 in audit); 删除单据 drops the row
// without a reload; a refusal changes nothing.
TEST_P(InstallDesks, UnauditRefreshesAndDeleteDropsTheRow)
{
    const qint64 finished = install("AZ-F", 3);
    const qint64 open = install("AZ-O", 0);
    auto q = desk("TForm_IS_Query1");
    ASSERT_TRUE(q);
    // Un-auditing moves the order from state 3 to 2. Under the box for finished orders it would
    // leave the list, and its refreshed state could not be read from the row below.
    chooseScope(*q, "全部业务");
    // locate moves the current row to the order it finds and returns false when there is none. The
    // commands act on the current row, so each one is preceded by such a call.
    ASSERT_TRUE(q->rows().locate(u"installid", finished));
    // The recorder is created after the desk has loaded, so its counts start with the commands
    // triggered below.
    ScriptedCalls calls(*session);
    h.answers.push_back(QMessageBox::No);
    trigger(q.get(), "N5");
    EXPECT_EQ(calls.count(ISRP_EditBill), 0);
    h.answers.push_back(QMessageBox::Yes);
    trigger(q.get(), "N5");
    // The request carries the order's id in its third field and the action in its sixth, 22 for
    // the un-audit here and 23 for the deletion below. Reading with value() gives an empty string
    // for a field that is not there, so a short request fails the comparison instead of stopping
    // the test.
    const QStringList sent = calls.lastRequest(ISRP_EditBill);
    EXPECT_EQ(sent.mid(0, 4), (QStringList{"0", "0", QString::number(finished), ""}));
    EXPECT_EQ(sent.value(5), "22");
    EXPECT_EQ(count("select billstate from is_install where installid = ?", {finished}), 2);
    EXPECT_EQ(q->rows().fieldValue(u"billstate").toInt(), 2) << "refreshed from the server";
    EXPECT_FALSE(enabled(q.get(), "N1") || enabled(q.get(), "N5")) << "an order in audit";

    ASSERT_TRUE(q->rows().locate(u"installid", open));
    // The un-audit has just read the list again. Clearing the record here lets the count of
    // AA_Query further down speak for the deletion alone.
    calls.clear();
    // The refusal covers one call. The first attempt shows the server's text and keeps both rows,
    // and the second goes through to the real server.
    calls.refuse(ISRP_EditBill, "状态已改变");
    h.answers.push_back(QMessageBox::Yes);
    trigger(q.get(), "N1");
    EXPECT_EQ(h.last(), "状态已改变");
    EXPECT_EQ(q->rows().rowCount(), 2);
    h.answers.push_back(QMessageBox::Yes);
    trigger(q.get(), "N1");
    EXPECT_EQ(calls.lastRequest(ISRP_EditBill).value(5), "23");
    EXPECT_EQ(listed(q->rows()), QStringList{"AZ-F"});
    EXPECT_EQ(calls.count(AA_Query), 0) << "no reload after a delete";
    EXPECT_EQ(count("select count(*) from is_install where installid = ?", {open}), 0);
}

// 反审核 and 删除单据 whose answer never came may have been taken: told so, the list is
// read again and shows what the server holds (the order back in audit and 反审核 off, the
// deleted order gone), where it kept the row as it was and a second try was refused as
// the order's state had changed. One that never reached the server took nothing and the
// row stays.
TEST_P(InstallDesks, AQueryStepWhoseAnswerNeverCameShowsWhatTheServerHolds)
{
    int n = 0;
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        // With a loss after the run, the server has carried out the step before its answer
        // disappears. This flag decides below what the database and the list must show.
        const bool written = l.loss == ScriptedCalls::Loss::AfterRun;
        // Gives the one message expected after the question: the text for a lost answer when the
        // client cannot know whether the step was taken, otherwise the step's own failure text.
        const auto lostOr = [&l](const char *failed) {
            return QStringList{l.lost ? lostAnswerText() : QString::fromUtf8(failed)};
        };
        // Orders of earlier rounds stay in the database and under the all-orders box, so each
        // round numbers its own pair, such as ENDED1 and OPEN1, and finds them by id.
        const QString tag = QString::number(++n);
        const qint64 ended = install("ENDED" + tag, 3);
        const qint64 open = install("OPEN" + tag, 0);
        auto q = desk("TForm_IS_Query1");
        ASSERT_TRUE(q);
        chooseScope(*q, "全部业务");
        {
            SCOPED_TRACE("反审核");
            ASSERT_TRUE(q->rows().locate(u"installid", ended));
            ScriptedCalls calls(*session);
            calls.breakOn(ISRP_EditBill, 1, l.loss);
            // The messages are cleared so that the first text recorded is the desk's question.
            // mid(1) skips it, and comparing the whole remainder also proves that exactly one
            // message followed.
            h.clear();
            trigger(q.get(), "N5");
            EXPECT_EQ(h.texts().mid(1), lostOr("反审核失败！"));
            EXPECT_EQ(count("select billstate from is_install where installid = ?", {ended}), written ? 2 : 3);
            // Reading the list again must leave the same order current. This is asserted first,
            // because the state and the command checked next belong to whichever row is current.
            ASSERT_EQ(q->rows().fieldValue(u"installid").toLongLong(), ended);
            EXPECT_EQ(q->rows().fieldValue(u"billstate").toInt(), written ? 2 : 3);
            EXPECT_EQ(enabled(q.get(), "N5"), !written);
        }
        {
            SCOPED_TRACE("删除单据");
            ASSERT_TRUE(q->rows().locate(u"installid", open));
            // The count is taken relative to this moment, since earlier rounds have left orders in
            // the list.
            const int records = q->rows().rowCount();
            ScriptedCalls calls(*session);
            calls.breakOn(ISRP_EditBill, 1, l.loss);
            h.clear();
            trigger(q.get(), "N1");
            EXPECT_EQ(h.texts().mid(1), lostOr("删除失败！"));
            EXPECT_EQ(count("select count(*) from is_install where installid = ?", {open}), written ? 0 : 1);
            EXPECT_EQ(q->rows().rowCount(), written ? records - 1 : records);
            // locate doubles as the test for presence: it finds the order when the step did not
            // reach the server and fails once the order has been deleted.
            EXPECT_EQ(q->rows().locate(u"installid", open), !written);
        }
    }
}

// The settlement desk: (flags, irneedvisit, visited) -> enabled actions and captions;
// an undo sends the code of the settled party; 客户结算单 of an unsettled order refuses.
TEST_P(InstallDesks, TheSettlementDeskFollowsItsRowsFlags)
{
    const qint64 provider = server->insert("insert into aa_company (name, provider) values ('厂商甲', 1)", {}, "companyid");
    // The order is already settled with its provider, and the other settlement has not been made.
    // One command must therefore offer the undo while the other still offers to settle.
    const qint64 charged = install("AZ-S", 1, "providerid = ?, providerchargeflag = 1, chargeobject1 = 1", {provider});
    auto charge = desk("TForm_IS_Charge");
    ASSERT_TRUE(charge);
    ASSERT_TRUE(charge->rows().locate(u"installid", charged));
    EXPECT_EQ(charge->command("N2")->text(), "保内反结算");
    EXPECT_EQ(charge->command("N11")->text(), "保外结算");
    EXPECT_FALSE(enabled(charge.get(), "N3")) << "a settled order keeps it from dispatch";
    EXPECT_TRUE(charge->findChild<QCheckBox *>("DBCheckBox5")->isChecked());

    ScriptedCalls calls(*session);
    h.answers.push_back(QMessageBox::Yes);
    trigger(charge.get(), "N2");
    // The undo names the order by id and carries 13, the code providerUndoAction gives for a
    // non-zero argument; this order has a provider.
    EXPECT_EQ(calls.lastRequest(ISRP_EditBill).mid(0, 3), (QStringList{"0", "0", QString::number(charged)}));
    EXPECT_EQ(calls.lastRequest(ISRP_EditBill).value(5), "13");
    EXPECT_EQ(count("select providerchargeflag from is_install where installid = ?", {charged}), 0);
    // The caption turns back and the return to dispatch opens again without the desk being
    // reopened, so the row must have taken over the cleared flag.
    EXPECT_EQ(charge->command("N2")->text(), "保内结算");
    EXPECT_TRUE(enabled(charge.get(), "N3"));

    // This step relies on the undo above: the order is unsettled again, so the desk answers with
    // its message and sends no print request.
    trigger(charge.get(), "MenuItem1");
    EXPECT_EQ(h.last(), "此服务单还未结算，请先结算！");
    EXPECT_EQ(calls.count(PR_Print), 0);
}

// The visit tab lists the current order's visits; 删除回访单 deletes the current one and,
// with the last one gone, the order is no longer shown visited.
TEST_P(InstallDesks, TheSettlementDesksVisitTabAndItsDeletion)
{
    // The visits are inserted directly into their table, so the order's visited flag has to be set
    // by hand to match them.
    const qint64 a = install("AZ-V", 1, "visited = 1");
    for (const char *code : {"HF1", "HF2"})
        server->exec("insert into aa_visit (billcode, billtype, referbillid, linkman) values (?, 1, ?, '王')",
                     {QString::fromLatin1(code), a});
    // This visit refers to the same id but has another billtype. A tab that matched on referbillid
    // alone would list three visits instead of two.
    server->exec("insert into aa_visit (billcode, billtype, referbillid) values ('HF-R', 2, ?)", {a});
    auto charge = desk("TForm_IS_Charge");
    ASSERT_TRUE(charge);
    // The reference is kept across the deletions, so the loop below reads the desk's own row set
    // after each refresh and not a copy.
    RowSet &visits = *charge->tabRows(0);
    EXPECT_EQ(listed(visits), (QStringList{"HF1", "HF2"})) << "the installation visits only";

    // Two rounds: after the first deletion one visit is left and the order stays visited; after
    // the second none is left and the flag falls to 0, in the desk's row as well as on the server.
    for (int left = 1; left >= 0; --left) {
        h.answers.push_back(QMessageBox::Yes);
        trigger(charge.get(), "N18");
        EXPECT_EQ(visits.rowCount(), left);
        EXPECT_EQ(charge->rows().fieldValue(u"visited").toInt(), left > 0 ? 1 : 0);
    }
    EXPECT_EQ(count("select visited from is_install where installid = ?", {a}), 0);
    EXPECT_EQ(count("select count(*) from aa_visit where billtype = 1"), 0);
}

// 回访客户: the visit needs a department, visitor and type; saved, the order is visited
// on the server and in the desk's row, and its visit shows in the tab.
TEST_P(InstallDesks, AVisitFromTheSettlementDesk)
{
    const qint64 a = install("AZ-V", 1, "linkman = '王先生'");
    // The department, the staff member and the visit type supply the dialog's three required
    // boxes. The driver picks them by name, so the texts here and there must agree.
    server->exec("insert into aa_department (name) values ('客服部')");
    server->exec("insert into aa_staff (tablecode, name, visit, useflag) values ('V1', '回访甲', 1, 0)");
    server->exec("insert into aa_visittype (name) values ('电话')");
    auto charge = desk("TForm_IS_Charge");
    ASSERT_TRUE(charge);
    ASSERT_EQ(charge->rows().rowCount(), 1);
    ScriptedCalls calls(*session);

    auto pick = [](QDialog *d, const char *box, const char *text) {
        auto *c = d->findChild<QComboBox *>(box);
        c->setCurrentIndex(c->findText(QString::fromUtf8(text)));
    };
    // The driver runs while the dialog is open. A refused input leaves the dialog standing, which
    // is what allows three presses of the same button: one without a department, one with too long
    // a name, and one that saves.
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(d->findChild<QLineEdit *>("Edit7")->text(), "王先生") << "the contact is the person visited";
        press(d, "BitBtn1");
        EXPECT_EQ(h.last(), "回访部门不能为空，请重新选择！");
        pick(d, "ComboBox1", "客服部");
        pick(d, "ComboBox2", "回访甲");
        pick(d, "ComboBox3", "电话");
        // The apostrophe has to survive the way to the server; the stored text is compared with it
        // at the end.
        d->findChild<QPlainTextEdit *>("Memo1")->setPlainText("满意's");
        // The person visited holds 50 bytes, a Chinese character two.
        d->findChild<QLineEdit *>("Edit7")->setText(QString(26, QChar(0x738b)));
        press(d, "BitBtn1");
        // Twenty-six characters take 52 bytes and are refused. The next text has 23 and 2
        // characters, which is 50 bytes and just fits. A limit counted in characters would have
        // let both through.
        EXPECT_EQ(h.last(), "被回访人内容太长，请重新输入！");
        d->findChild<QLineEdit *>("Edit7")->setText(QString(23, QChar(0x738b)) + "先生"); // 50 bytes
        press(d, "BitBtn1");
        return int(d->result());
    });
    // The answer is queued before the trigger because the trigger returns only after the dialog,
    // and any question that comes with it, is over.
    h.answers.push_back(QMessageBox::No);
    trigger(charge.get(), "N1");
    // The save button was pressed three times and one request went out, so both refusals were
    // decided in the dialog.
    EXPECT_EQ(calls.count(AA_EditBill), 1) << "the refused input sends nothing";
    EXPECT_EQ(count("select visited from is_install where installid = ?", {a}), 1);
    EXPECT_EQ(server->scalar("select advice from aa_visit where referbillid = ? and billtype = 1", {a}).toString(),
              "满意's");
    EXPECT_EQ(charge->rows().fieldValue(u"visited").toInt(), 1);
    EXPECT_EQ(listed(*charge->tabRows(0)).size(), 1);
}

// A visit whose save's answer is lost after the server wrote it, its opinion changed
// before it is saved again: the same save, refused, one visit stands; the next order's
// visit is saved on its own.
TEST_P(InstallDesks, AVisitChangedAfterItsSavesAnswerWasLostIsNotSavedTwice)
{
    install("AZ-L1", 1, "linkman = '王先生'");
    install("AZ-L2", 1, "linkman = '李先生'");
    server->exec("insert into aa_department (name) values ('客服部')");
    server->exec("insert into aa_staff (tablecode, name, visit, useflag) values ('V1', '回访甲', 1, 0)");
    server->exec("insert into aa_visittype (name) values ('电话')");
    // The relay sits between the client and the server and can drop an answer after the request
    // has gone through. The client then sees a broken connection although the server has done its
    // work.
    frametest::AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    // The session must log in again after being pointed at the relay, and before the desk opens,
    // so that the desk's requests travel through it.
    server->pointClientsAt(relay.port());
    const auto login = [&] { return server->loginAdministrator(*session); };
    ASSERT_TRUE(login());
    auto charge = desk("TForm_IS_Charge");
    ASSERT_TRUE(charge);
    ASSERT_EQ(charge->rows().rowCount(), 2);
    // The first of the two orders is made current so that the dialog can step forward to the other
    // one later.
    charge->rows().setCurrentRow(0);
    const auto fill = [](QDialog *d, const char *opinion) {
        for (const auto &[box, text] :
             {std::pair{"ComboBox1", "客服部"}, {"ComboBox2", "回访甲"}, {"ComboBox3", "电话"}}) {
            auto *c = d->findChild<QComboBox *>(box);
            c->setCurrentIndex(c->findText(QString::fromUtf8(text)));
        }
        d->findChild<QPlainTextEdit *>("Memo1")->setPlainText(QString::fromUtf8(opinion));
    };
    h.drivers.push_back([&](QDialog *d) {
        fill(d, "满意");
        relay.loseAnswerOf(AA_EditBill);
        h.clear();
        press(d, "BitBtn1");
        EXPECT_EQ(relay.lost(), 1);
        EXPECT_EQ(h.last(), lostAnswerText());
        EXPECT_EQ(count("select count(*) from aa_visit"), 1) << "the server wrote it";
        // The lost answer took the connection with it, so a new login is needed before the dialog
        // can save again.
        EXPECT_TRUE(login());
        d->findChild<QPlainTextEdit *>("Memo1")->setPlainText("很满意");
        h.clear();
        press(d, "BitBtn1");
        // The second press must be recognised as the save already carried out, even though the
        // opinion has changed since. The message says so, the single visit stays, and the new
        // wording is not stored.
        EXPECT_EQ(h.last(), QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！"))
            << h.texts().join('|').toStdString();
        EXPECT_EQ(count("select count(*) from aa_visit"), 1);
        EXPECT_EQ(count("select count(*) from aa_visit where advice = '很满意'"), 0);
        // Moving on to the next order must end that association. If the repeated save were still
        // remembered, this order's visit would be refused as already done.
        press(d, "BitBtn5"); // 后一记录: the other order's visit
        fill(d, "一般");
        press(d, "BitBtn1");
        return int(d->result());
    });
    h.answers.push_back(QMessageBox::No);
    trigger(charge.get(), "N1");
    EXPECT_EQ(count("select count(*) from aa_visit"), 2) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from aa_visit where advice = '一般'"), 1);
    // The desk is destroyed and the clients are pointed away from the relay while it still exists;
    // it is a local of this test and goes at its end.
    charge.reset();
    server->pointClientsAt(0);
}

// 回访内容: the titles in use with their contents below (a content of a stopped title
// alone on the first level); titles and lone contents never stay ticked, one result
// per title; the ticked content is the visit's row. The department is the operator's.
TEST_P(InstallDesks, AVisitTicksOneResultPerTitle)
{
    const qint64 a = install("AZ-T", 1, "linkman = '王先生'");
    const qint64 department = server->insert("insert into aa_department (name) values ('客服部')", {}, "departmentid");
    server->exec("insert into aa_staff (tablecode, name, visit, useflag) values ('V1', '回访甲', 1, 0)");
    server->exec("insert into aa_visittype (name) values ('电话')");
    // The first title is in use and the second, with useflag 1, is stopped. The content of the
    // stopped title still appears in the tree, but without its title above it.
    const qint64 attitude =
        server->insert("insert into aa_visittitle (name, useflag) values ('服务态度', 0)", {}, "visittitleid");
    const qint64 stopped =
        server->insert("insert into aa_visittitle (name, useflag) values ('旧问题', 1)", {}, "visittitleid");
    server->exec("insert into aa_visitcontent (name, amount, visittitleid) values ('满意', 5, ?)", {attitude});
    const qint64 bad = server->insert("insert into aa_visitcontent (name, amount, visittitleid) values ('不满意', -5, ?)",
                                      {attitude}, "visitcontentid");
    server->exec("insert into aa_visitcontent (name, amount, visittitleid) values ('旧答案', 0, ?)", {stopped});
    // The operator's department is set before the desk opens, because the dialog is expected to
    // come up with it selected.
    session->state().op.departmentId = department;
    auto charge = desk("TForm_IS_Charge");
    ASSERT_TRUE(charge);

    h.drivers.push_back([&](QDialog *d) {
        auto *tree = d->findChild<QTreeWidget *>("TreeView1");
        EXPECT_EQ(d->findChild<QComboBox *>("ComboBox1")->currentText(), "客服部");
        EXPECT_EQ(tree->topLevelItemCount(), 2);
        QTreeWidgetItem *title = tree->topLevelItem(0), *lone = tree->topLevelItem(1);
        EXPECT_EQ(title->text(0), "服务态度");
        EXPECT_EQ(lone->text(0), "旧答案");
        EXPECT_EQ(title->childCount(), 2);
        // The ticks are made one after another on the same tree, so each row builds on the one
        // before. Ticking the second content in the last row must clear the first content ticked
        // in the row above it.
        const struct {
            QTreeWidgetItem *node;
            Qt::CheckState title, good, bad, lone;
        } ticks[] = {
            {title, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked},
            {lone, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked},
            {title->child(0), Qt::Unchecked, Qt::Checked, Qt::Unchecked, Qt::Unchecked},
            {title->child(1), Qt::Unchecked, Qt::Unchecked, Qt::Checked, Qt::Unchecked},
        };
        for (const auto &t : ticks) {
            // The title and the lone content take the tick and must be cleared again at once by
            // the dialog, which is why both expect Unchecked right after being set to Checked.
            t.node->setCheckState(0, Qt::Checked);
            EXPECT_EQ(title->checkState(0), t.title) << t.node->text(0).toStdString();
            EXPECT_EQ(title->child(0)->checkState(0), t.good) << t.node->text(0).toStdString();
            EXPECT_EQ(title->child(1)->checkState(0), t.bad) << t.node->text(0).toStdString();
            EXPECT_EQ(lone->checkState(0), t.lone) << t.node->text(0).toStdString();
        }
        auto *visitor = d->findChild<QComboBox *>("ComboBox2");
        visitor->setCurrentIndex(visitor->findText("回访甲"));
        auto *type = d->findChild<QComboBox *>("ComboBox3");
        type->setCurrentIndex(type->findText("电话"));
        press(d, "BitBtn1");
        return int(d->result());
    });
    h.answers.push_back(QMessageBox::No);
    trigger(charge.get(), "N1");
    EXPECT_EQ(count("select departmentid from aa_visit where referbillid = ?", {a}), department)
        << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from aa_visitdetail"), 1);
    // Of the four nodes ticked above, the last one alone remains, so one detail row is stored and
    // it carries that content's id.
    EXPECT_EQ(count("select visitcontentid from aa_visitdetail"), bad);
}

// 回访客户 shows a new visit code on every row; the visitor is the operator, listed as a
// visitor or not, with his department; a visitor chosen brings his own department.
TEST_P(InstallDesks, AVisitShowsItsCodeAndTheVisitorsDepartment)
{
    install("AZ-1", 1, "linkman = '王先生'");
    install("AZ-2", 1, "linkman = '李先生'");
    const qint64 service = server->insert("insert into aa_department (name) values ('客服部')", {}, "departmentid");
    const qint64 sales = server->insert("insert into aa_department (name) values ('销售部')", {}, "departmentid");
    server->exec(
        "insert into aa_staff (tablecode, name, visit, useflag, departmentid) values ('V1', '回访甲', 1, 0, ?)",
        {sales});
    // The operator has not been marked as a visitor here, yet the dialog must offer and select
    // him. The listed visitor belongs to the other department, so that choosing him visibly
    // changes the department box.
    const qint64 me = vendrel::client::clientContext().currentStaffId();
    const QString myName = vendrel::client::clientContext().op().name;
    session->state().op.departmentId = service;
    session->state().op.departmentName = QStringLiteral("客服部");
    auto charge = desk("TForm_IS_Charge");
    ASSERT_TRUE(charge);
    ASSERT_EQ(charge->rows().rowCount(), 2);
    h.drivers.push_back([&](QDialog *d) {
        auto *code = d->findChild<QLineEdit *>("Edit6");
        EXPECT_TRUE(code && code->isReadOnly());
        if (!code)
            return 0;
        // The contact serves as proof that the dialog has moved to the other order, whose contact
        // differs. The code is kept to show that it does not change with that move.
        const QString first = code->text(), contact = d->findChild<QLineEdit *>("Edit7")->text();
        EXPECT_FALSE(first.isEmpty());
        auto *department = d->findChild<QComboBox *>("ComboBox1");
        auto *visitor = d->findChild<QComboBox *>("ComboBox2");
        EXPECT_EQ(visitor->currentData().toLongLong(), me) << "the operator, though no visitor";
        EXPECT_EQ(visitor->currentText(), myName);
        EXPECT_EQ(department->currentData().toLongLong(), service);
        visitor->setCurrentIndex(visitor->findText("回访甲"));
        EXPECT_EQ(department->currentData().toLongLong(), sales) << "the visitor's department";
        EXPECT_EQ(department->currentText(), "销售部");
        press(d, "BitBtn5"); // 后一记录
        EXPECT_NE(d->findChild<QLineEdit *>("Edit7")->text(), contact) << "the other order";
        EXPECT_EQ(code->text(), first) << "the code the next visit takes: nothing was saved, nothing taken";
        // Stepping to the other order also resets the visitor and the department to the
        // operator's, undoing the choice made for the previous order.
        EXPECT_EQ(visitor->currentData().toLongLong(), me);
        EXPECT_EQ(department->currentData().toLongLong(), service);
        return 0;
    });
    trigger(charge.get(), "N1");
    // The expectations inside the driver count for nothing if no dialog opens. This line makes
    // sure that it ran.
    EXPECT_EQ(h.dialogsRun.size(), 1);
}

// Enter walks the visit dialog from the order's boxes down to 客户意见, where it stops:
// the dialog neither saves nor closes on it.
TEST_P(InstallDesks, EnterWalksTheVisitDialogDownToTheOpinion)
{
    install("AZ-E", 1, "linkman = '王先生'");
    auto charge = desk("TForm_IS_Charge");
    ASSERT_TRUE(charge);
    ScriptedCalls calls(*session);
    h.drivers.push_back([&](QDialog *d) {
        // The names are in the order in which Enter must visit the boxes. Each one is tested as
        // the start and the next as the goal, so Memo1 at the end is only ever a goal.
        const char *const order[] = {"Edit1",           "Edit2",     "Edit3",     "Edit4",     "Edit5", "Edit6",
                                     "DateTimePicker1", "ComboBox1", "ComboBox2", "ComboBox3", "Edit7", "Memo1"};
        for (size_t i = 0; i + 1 < std::size(order); ++i) {
            auto *from = d->findChild<QWidget *>(QString::fromLatin1(order[i]));
            EXPECT_TRUE(from) << order[i];
            // The driver returns a value, so a fatal googletest assertion cannot be used in it.
            // The missing box is reported and the loop is left by hand before the pointer is used.
            if (!from)
                break;
            // Focus is set anew for each box, so that one broken step is reported once and does
            // not shift the steps after it.
            from->setFocus();
            QTest::keyClick(from, Qt::Key_Return);
            EXPECT_EQ(d->focusWidget() ? d->focusWidget()->objectName().toStdString() : std::string(), order[i + 1])
                << "Enter in " << order[i];
        }
        EXPECT_TRUE(d->isVisible()) << "Enter neither saves nor closes";
        return 0;
    });
    trigger(charge.get(), "N1");
    EXPECT_EQ(h.dialogsRun.size(), 1);
    EXPECT_EQ(calls.count(AA_EditBill), 0);
}

// The audit desk limits a cancelled order to 审核通过 (and edit and print), written red;
// the dispatch desk's work orders follow their state and undo a completion as
// installation work orders (DP_EditBill1 kind 0, action 4).
TEST_P(InstallDesks, TheAuditAndDispatchDesksFollowTheirRows)
{
    // Both orders are in state 2, where the audit desk finds them. They differ in cancelid alone,
    // so the differences checked below come from the cancellation.
    install("AZ-A", 2);
    const qint64 cancelled = install("AZ-X", 2, "cancelid = 1");
    auto finish = desk("TForm_IS_Finish");
    ASSERT_TRUE(finish);
    ASSERT_TRUE(finish->rows().locate(u"installid", cancelled));
    EXPECT_TRUE(enabled(finish.get(), "N1"));
    EXPECT_FALSE(enabled(finish.get(), "N3") || enabled(finish.get(), "N7"));
    using Style = frames::PaintedRowStyle;
    const int row = finish->rows().currentRow();
    EXPECT_EQ(Style::coloursOf(finish->declaration().painter, finish->rows(), row, false).text, QColor(Qt::red));
    // Red holds on the selected row too. The dispatch desk's painter, by contrast, turns a
    // selected row's text white.
    EXPECT_EQ(Style::coloursOf(finish->declaration().painter, finish->rows(), row, true).text, QColor(Qt::red));
    ASSERT_TRUE(finish->rows().locate(u"billcode", QStringLiteral("AZ-A")));
    EXPECT_TRUE(enabled(finish.get(), "N3") && enabled(finish.get(), "N7"));
    EXPECT_EQ(finish->lowerTabCount(), 2);
    EXPECT_EQ(finish->tabGrid(0)->footerText(0), "合计");

    // The dispatch desk gets an order in state 0 with one work order in state 1, which is the
    // completed state: the command therefore offers the undo, and the two other work order
    // commands are off.
    const qint64 order = install("AZ-D", 0);
    const qint64 done = server->insert("insert into aa_workdetail (billcode, billtype, billstate, referbillid) "
                                       "values ('PG1', 0, 1, ?)",
                                       {order}, "workdetailid");
    auto control = desk("TForm_IS_Control");
    ASSERT_TRUE(control);
    RowSet &works = *control->tabRows(0);
    ASSERT_EQ(works.rowCount(), 1);
    EXPECT_EQ(control->command("MenuItem10")->text(), "反确认完工");
    EXPECT_FALSE(enabled(control.get(), "MenuItem6") || enabled(control.get(), "MenuItem11"));
    EXPECT_TRUE(enabled(control.get(), "N31"));
    ScriptedCalls calls(*session);
    h.answers.push_back(QMessageBox::Yes);
    trigger(control.get(), "MenuItem10");
    // The kind is in the first field, the work order's id in the third and the action in the
    // eighth. The id is that of the work order, not that of the installation it belongs to.
    const QStringList sent = calls.lastRequest(DP_EditBill1);
    EXPECT_EQ(sent.value(0), "0");
    EXPECT_EQ(sent.value(2), QString::number(done));
    EXPECT_EQ(sent.value(7), "4");
    EXPECT_EQ(count("select billstate from aa_workdetail where workdetailid = ?", {done}), 0);
    // The work order is back in state 0, so the same command must now offer the completion again.
    EXPECT_EQ(control->command("MenuItem10")->text(), "确认完工");
}

// The dispatch and audit desks carry the link 在线帮助？ above their action buttons: a click
// searches the help for the desk's caption, with or without an order.
TEST_P(InstallDesks, TheHelpLinkOfTheDispatchAndAuditDesksSearchesTheirCaption)
{
    QStringList searched;
    // The help search is a hook shared by all windows, so it is replaced by a recorder and put
    // back by the guard. The guard also runs when an assertion leaves the test early; otherwise
    // the hook would keep a reference to a list that no longer exists.
    const auto saved = sharedWindows().knowledgeRetrieval;
    sharedWindows().knowledgeRetrieval = [&searched](const QString &text) { searched << text; };
    const auto restore = qScopeGuard([&saved] { sharedWindows().knowledgeRetrieval = saved; });
    for (const auto &[formClass, caption] :
         {std::pair{"TForm_IS_Control", "安装调度"}, std::pair{"TForm_IS_Finish", "安装审核"}}) {
        SCOPED_TRACE(formClass);
        auto d = desk(QString::fromLatin1(formClass));
        ASSERT_TRUE(d);
        d->show();
        auto *help = d->findChild<QLabel *>(QStringLiteral("Label3"));
        ASSERT_TRUE(help);
        EXPECT_EQ(help->text(), "在线帮助？");
        // The record is emptied for each desk, so the comparison shows one search per click. No
        // order has been inserted, which covers the click on an empty desk.
        searched.clear();
        QTest::mouseClick(help, Qt::LeftButton);
        EXPECT_EQ(searched, QStringList{QString::fromUtf8(caption)});
    }
}

// The dispatcher sees each order's manufacturer beside its technicians, as the later
// desks do among the settlement columns; the query desk marks the orders with pictures.
TEST_P(InstallDesks, TheDesksNameTheManufacturerAndTheQueryDeskThePictures)
{
    const qint64 maker = server->insert("insert into aa_company (tablecode, name, provider) values ('C1', '厂商乙', 1)",
                                        {}, "companyid");
    const struct {
        const char *formClass;
        int state;
    } cases[] = {{"TForm_IS_Control", 0}, {"TForm_IS_Charge", 1}, {"TForm_IS_Finish", 2}, {"TForm_IS_Query1", 3}};
    // Each round adds an order in the state its desk lists, with a code built from that state,
    // such as AZ-C0 for the dispatch desk. The order from the last round, AZ-C3, is used again
    // below.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formClass);
        const qint64 id = install(QStringLiteral("AZ-C%1").arg(c.state), c.state, "providerid = ?", {maker});
        auto d = desk(QString::fromLatin1(c.formClass));
        ASSERT_TRUE(d);
        const int provider = d->grid()->findColumn("by_provider");
        // A missing column gives a negative index, so the test stops here before using it to read
        // the title.
        ASSERT_GE(provider, 0);
        EXPECT_EQ(d->grid()->column(provider).title, "厂商名称");
        EXPECT_TRUE(d->grid()->isColumnVisible(provider));
        ASSERT_TRUE(d->rows().locate(u"installid", id));
        EXPECT_EQ(d->rows().fieldValue(u"by_provider").toString(), "厂商乙");
    }

    // 已上传图片 marks the orders with a picture on file.
    const qint64 pictured = install("AZ-P", 3);
    server->exec("insert into aa_pic (name, installid) values ('现场', ?)", {pictured});
    auto q = desk("TForm_IS_Query1");
    ASSERT_TRUE(q);
    const int pictures = q->grid()->findColumn("by_uploadingpic");
    ASSERT_GE(pictures, 0);
    EXPECT_EQ(q->grid()->column(pictures).title, "已上传图片");
    ASSERT_TRUE(q->rows().locate(u"billcode", QStringLiteral("AZ-P")));
    EXPECT_EQ(q->rows().fieldValue(u"by_uploadingpic").toInt(), 1);
    // AZ-C3 is the counterpart without a picture. Both orders are in the same list, so a mark set
    // on every row would be caught.
    ASSERT_TRUE(q->rows().locate(u"billcode", QStringLiteral("AZ-C3")));
    EXPECT_EQ(q->rows().fieldValue(u"by_uploadingpic").toInt(), 0);
}

// 取消安装: No, or the reason dialog left without a reason, sends nothing; with a reason
// the installation order is cancelled and leaves the desk.
TEST_P(InstallDesks, CancellingAnInstallationNeedsYesAndAReason)
{
    const qint64 reason = server->insert("insert into aa_cancel (name) values ('客户不装了')", {}, "cancelid");
    const qint64 a = install("AZ-C", 0);
    auto d = desk("TForm_IS_Control");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rows().rowCount(), 1);
    ScriptedCalls calls(*session);

    // The two ways of backing out come first, on the same order that is cancelled afterwards. An
    // order already altered by them would show up in the checks that follow.
    frametest::cancelAnsweredNoOrLeft(d.get(), h, "N12");
    EXPECT_EQ(calls.count(ISRP_EditBill), 0);
    EXPECT_EQ(d->rows().rowCount(), 1);

    frametest::cancelWithReason(d.get(), h, "N12", "客户不装了", "O'Neil");
    const QStringList sent = calls.lastRequest(ISRP_EditBill);
    EXPECT_EQ(sent.value(0), "0") << "an installation order";
    // The reason and the remark travel as a list of SQL assignments in the fourth field, so the
    // apostrophe in O'Neil has to arrive doubled.
    EXPECT_EQ(sent.value(3), QStringLiteral("cancelid=%1,uncomment='O''Neil'").arg(reason));
    EXPECT_EQ(sent.value(5), "100");
    EXPECT_EQ(h.last(), "取消安装成功！转入安装审核中！");
    EXPECT_TRUE(d->rows().isEmpty());
    // Cancelling does not lead straight to the cancelled state 20. The order goes to audit in
    // state 2 and carries its cancelid, which is the combination the audit desk writes in red.
    EXPECT_EQ(count("select billstate from is_install where installid = ?", {a}), 2);
    EXPECT_EQ(count("select cancelid from is_install where installid = ?", {a}), reason);
}

// The advanced query of installation orders: the key test alone, this month by
// default, the preset state locked, the criteria that reach beyond the order row.
TEST_P(InstallDesks, TheAdvancedQueryBuildsItsCriteria)
{
    using vendrel::client::repair::GroupCondition;
    // Each call makes a fresh dialog, optionally with arguments, so criteria ticked in one do not
    // carry over to another.
    auto dialog = [](QVariantMap args = {}) {
        auto g = make<GroupCondition>("TForm_IS_GroupCondition", args, true);
        return g;
    };
    auto g = dialog();
    ASSERT_TRUE(g);
    const QDate today = workstationToday();
    const QString month = QDate(today.year(), today.month(), 1).toString("yyyy-MM-dd");
    // The upper bound is the day after today and is excluded, so that orders from any hour of
    // today count. With the date fixed at 10 March 2026 the range runs from 2026-03-01 up to, but
    // not including, 2026-03-11.
    EXPECT_EQ(g->buildCondition(), QStringLiteral(" a.installid>0 and (a.billdate>='%1' and a.billdate<'%2')")
                                       .arg(month, today.addDays(1).toString("yyyy-MM-dd")));
    g->findChild<QCheckBox *>("CheckBox1")->setChecked(false);
    EXPECT_EQ(g->buildCondition(), " a.installid>0");
    g->findChild<QCheckBox *>("CheckBox7")->setChecked(true);
    g->findChild<QLineEdit *>("Edit1")->setText("O'N");
    // The customer text is looked for in the name and in the name code, and its apostrophe must be
    // doubled in both places.
    EXPECT_EQ(g->buildCondition(),
              " a.installid>0 and (b.name like '%O''N%' escape '\\' or b.namecode like '%O''N%' escape '\\')");
    QStringList states;
    auto *stateBox = g->findChild<QComboBox *>("BoxBillState");
    for (int i = 0; i < stateBox->count(); ++i)
        states << stateBox->itemText(i);
    EXPECT_EQ(states, (QStringList{"调度", "结算", "审核", "结束", "取消"}));

    auto fixed = dialog({{"FixedBillState", 1}});
    EXPECT_FALSE(fixed->findChild<QCheckBox *>("CheckBox4")->isEnabled());
    EXPECT_FALSE(fixed->findChild<QComboBox *>("BoxBillState")->isEnabled());
    // Just the end is compared, since the month criterion is still ticked in this new dialog and
    // stands before the state.
    EXPECT_TRUE(fixed->buildCondition().endsWith(" and (a.billstate=1)"));

    // A fixture: a technician's order, orders taken from a sale row and from a delivery
    // row, and an installation late on the "to" day.
    const qint64 tech = server->insert("insert into aa_staff (tablecode, name, technician, useflag) values ('T1', '张工', 1, 0)",
                                       {}, "staffid");
    const qint64 withTech = install("AZ-T", 0);
    // The technician is reached from the order by two steps: the work order refers to the order,
    // and a separate row ties the technician to the work order.
    const qint64 w = server->insert("insert into aa_workdetail (billcode, billtype, billstate, referbillid) values ('PG', 0, 0, ?)",
                                    {withTech}, "workdetailid");
    server->exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, tech});
    const qint64 sale = server->insert("insert into ss_sale (billcode) values ('XS-7')", {}, "saleid");
    // The installation refers to the row of the sale, not to the sale that holds the code. A
    // search by sale number therefore has to go from the row to its sale; the delivery below has
    // the same shape, with referbilltype 4 instead of 1.
    const qint64 saleRow = server->insert("insert into ss_saledetail (saleid, goodsid) values (?, 0)", {sale}, "saledetailid");
    install("AZ-XS", 0, "referbilltype = 1, referbillid = ?", {saleRow});
    const qint64 deliveryOrder = server->insert(
        "insert into ex_express (billcode, billtype, billstate) values ('PS-8', 0, 2)", {}, "expressid");
    const qint64 deliveryRow = server->insert("insert into ex_expressdetail (expressid, goodsid, qty) values (?, 0, 1)",
                                              {deliveryOrder}, "expressdetailid");
    install("AZ-PS", 0, "referbilltype = 4, referbillid = ?", {deliveryRow});
    // These two orders stand on either side of the limit for a search up to 31 May. Comparing with
    // 2026-05-31 at midnight would lose the one at 22:30, and including 1 June would bring in the
    // one at 00:00.
    install("AZ-LATE", 0, "installdate = '2026-05-31 22:30:00'");
    install("AZ-NEXT", 0, "installdate = '2026-06-01 00:00:00'");

    const struct {
        const char *what;
        std::function<void(GroupCondition &)> set;
        QStringList codes;
    } cases[] = {
        {"技术员",
         [tech](GroupCondition &c) {
             c.findChild<QCheckBox *>("CheckBox22")->setChecked(true);
             auto *box = c.findChild<QComboBox *>("BoxTechnician");
             box->setCurrentIndex(box->findText("张工"));
             (void)tech;
         },
         {"AZ-T"}},
        {"销售单号",
         [](GroupCondition &c) {
             c.findChild<QCheckBox *>("CheckBox10")->setChecked(true);
             c.findChild<QLineEdit *>("Edit12")->setText("XS-");
         },
         {"AZ-XS"}},
        {"配送单号",
         [](GroupCondition &c) {
             c.findChild<QCheckBox *>("CheckBox25")->setChecked(true);
             c.findChild<QLineEdit *>("Edit13")->setText("PS-");
         },
         {"AZ-PS"}},
        {"安装日期 through the whole to day",
         [](GroupCondition &c) {
             c.findChild<QCheckBox *>("CheckBox26")->setChecked(true);
             c.findChild<QDateEdit *>("DateTimePicker9")->setDate(QDate(2026, 5, 1));
             c.findChild<QDateEdit *>("DateTimePicker10")->setDate(QDate(2026, 5, 31));
         },
         {"AZ-LATE"}},
    };
    // The 配送单号 criterion's text, apostrophes doubled.
    auto delivery = dialog();
    delivery->findChild<QCheckBox *>("CheckBox1")->setChecked(false);
    delivery->findChild<QCheckBox *>("CheckBox25")->setChecked(true);
    delivery->findChild<QLineEdit *>("Edit13")->setText("PS'8");
    // The type is tested together with the existence of the delivery row. Without it, a sale row
    // that happened to have the same id as a delivery row would match as well.
    EXPECT_EQ(delivery->buildCondition(),
              " a.installid>0 and (a.referbilltype=4 and exists(select 1 from ex_express aa left join ex_expressdetail bb "
              "on aa.expressid=bb.expressid where aa.billcode like '%PS''8%' escape '\\' and "
              "bb.expressdetailid=a.referbillid))");

    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto d = dialog();
        // The month criterion is switched off so that each case is decided by its own criterion
        // alone.
        d->findChild<QCheckBox *>("CheckBox1")->setChecked(false);
        c.set(*d);
        // The condition is run on the real backend and judged by the orders it finds, and its text
        // is printed when they differ. SQL that the backend rejects shows up as the failure marker
        // from found().
        EXPECT_EQ(found(d->buildCondition()), c.codes) << d->buildCondition().toStdString();
    }
}

// The installation viewer: its tabs fetched when first shown (the pictures once), the
// profit withheld by the server from a restricted operator and its box hidden.
TEST_P(InstallDesks, TheViewerLoadsItsTabsOnDemandAndWithholdsTheProfit)
{
    using vendrel::client::repair::RepairDetail;
    const qint64 id = install("AZ-V", 3, "profitamount = 65, installcontent = '挂机安装'");
    server->exec("insert into aa_pic (name, installid) values ('正面', ?)", {id});
    {
        // The block ends the first viewer and the recorder before another operator logs in on the
        // session.
        ScriptedCalls calls(*session);
        auto v = make<RepairDetail>("TForm_IS_Detail", {{"billId", id}}, true);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->windowTitle(), "安装明细");
        // Opening the viewer costs one query, the one for the order itself. The tabs have not
        // asked for anything yet.
        EXPECT_EQ(calls.queryNumbers(), QVector<int>{75});
        EXPECT_EQ(v->findChild<QLineEdit *>("installcontent")->text(), "挂机安装");
        EXPECT_EQ(v->findChild<QLineEdit *>("Charge_profitamount")->text(), "65.00");
        auto *pages = v->findChild<QTabWidget *>("PageControl1");
        EXPECT_EQ(pages->tabText(1), "安装工单");
        calls.clear();
        // The pages are shown in the order 6, 7, 6. Two queries follow, 88 and 47, so returning to
        // the first page uses what was already fetched.
        pages->setCurrentIndex(6);
        pages->setCurrentIndex(7);
        pages->setCurrentIndex(6);
        EXPECT_EQ(calls.queryNumbers(), (QVector<int>{88, 47})) << "the pictures once";
        EXPECT_EQ(v->rows("ClientDataSet9").rowCount(), 1);
        EXPECT_EQ(calls.lastRequest(AA_ViewPic).value(0), "1") << "installation pictures";
        // The picture's file is not on the server: the box is empty, and the status bar still
        // names the picture that could not be shown.
        EXPECT_TRUE(v->findChild<QLabel *>("Image1")->pixmap().isNull());
        EXPECT_EQ(v->findChild<StatusPanels *>("StatusBar1")->panelText(2), "名称：正面");
    }
    loginOperator({"1300102", "2701902"}, "受限");
    auto v = make<RepairDetail>("TForm_IS_Detail", {{"billId", id}}, true);
    ASSERT_TRUE(v);
    // The value is already missing from the data received, so the profit does not depend on the
    // hidden box to stay withheld.
    EXPECT_TRUE(v->rows("ClientDataSet1").value(0, u"profitamount").isNull());
    EXPECT_TRUE(v->findChild<QLineEdit *>("Charge_profitamount")->isHidden());
    // The neighbouring cost box stays, which shows that the restriction is limited to the profit.
    // isHidden reads the box's own setting, whereas isVisible would also be false for as long as
    // the window is not shown.
    EXPECT_FALSE(v->findChild<QLineEdit *>("Charge_goodscostamount")->isHidden());
}

// Runs the parameterised tests of this fixture on both backends. The decision tables at the top
// are plain tests and do not depend on it.
VENDREL_LIVE_BACKENDS(InstallDesks);

} // namespace
