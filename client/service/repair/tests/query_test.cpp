// SPDX-License-Identifier: GPL-3.0-or-later
// The repair order query and the history list against a real server on both backends:
// search modes and the scope list, the operator's scope added by the server, the
// command states by the order's state, un-audit and delete with the server's refusals,
// the print menu's choices, and the history list's start, search and balloon tip.
#include "client/common/uihelpers.h"
#include "client/frames/pagedlist.h"
#include "client/service/desks/servicedesk.h"
#include "client/service/repair/query1.h"
#include "repairtest.h"
#include "server/core/clock.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

using namespace repairtest;
using frames::PagedList;
using vendrel::client::testing::ScriptedCalls;
using namespace vendrel::client::repair;

namespace {

// Drives the order query and the history list through their own widgets and compares what they
// list with what the database holds. The fixture fixes the server's clock and opens the form; its
// static helpers choose a scope, run a search and read back the sorted order codes. Commands act
// on the current row, so those tests move it with locate before they trigger anything. Questions
// and messages go through the headless helper h, which is cleared wherever an exact list of texts
// is compared. The print and SMS tests need no server and work on a RowSet loaded by hand.
class RepairQuery : public RepairFormTest {
protected:
    void SetUp() override
    {
        RepairFormTest::SetUp();
        // The fixed day gives the date scopes one right answer: an order dated 2026-11-02 is
        // outside both today and this month. A null server is passed over here, so the base set-up
        // has to run first.
        if (server)
            server->clock().set(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
    }
    std::unique_ptr<PagedList> query() { return open<PagedList>("TForm_RP_Query1"); }
    static void scope(PagedList *w, const QString &item)
    {
        auto *box = w->findChild<QComboBox *>("ComboBox2");
        // Setting the index in code does not emit activated, which Qt keeps for a user's choice,
        // so it is emitted by hand. An item that is not in the list gives -1 and would clear the
        // box.
        box->setCurrentIndex(box->findText(item));
        emit box->activated(box->currentIndex());
    }
    static void search(PagedList *w, int mode, const QString &text)
    {
        // The mode is a position in ComboBox1. The scope stays as ComboBox2 has it, so callers set
        // that first.
        w->findChild<QComboBox *>("ComboBox1")->setCurrentIndex(mode);
        type(w, "Edit1", text);
        trigger(w, "search");
    }
    static QStringList listed(PagedList *w)
    {
        QStringList out;
        for (int r = 0; r < w->rows().rowCount(); ++r)
            out << w->rows().value(r, u"billcode").toString();
        // Sorting makes the comparison independent of the list's own order; expected codes must
        // therefore be written in ascending order.
        out.sort();
        return out;
    }
};

TEST_P(RepairQuery, SearchModesAndTheScopeListBuildTheCondition)
{
    const qint64 tech =
        server->insert("insert into aa_staff (tablecode, name, namecode) values ('T1', '李四', 'ls')", {}, "staffid");
    const qint64 a = order("WX-A", 0);
    order("WX-B", 4, "billdate = '2026-11-02 08:00:00'");
    order("WX-C", 20);
    // PG-77 hangs on WX-A through referbillid and on the staff row through aa_worktechnician. The
    // searches by work code and by technician can thus find WX-A and neither of the other two
    // orders.
    const qint64 w = server->insert(
        "insert into aa_workdetail (billtype, billstate, billcode, referbillid) values (1, 0, 'PG-77', ?)", {a},
        "workdetailid");
    server->exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, tech});

    auto q = query();
    ASSERT_TRUE(q);
    EXPECT_EQ(listed(q.get()), QStringList({"WX-A", "WX-C"})) << "today's orders at opening";

    struct Case {
        const char *scope;
        int mode;
        const char *text;
        QString condition;
        QStringList found;
    };
    // Style 23 turns both times into yyyy-mm-dd text, so the comparison is by day and the hour
    // plays no part.
    const QString today = QStringLiteral(" and convert(varchar,a.billdate,23)=convert(varchar,getdate(),23)");
    // The condition is compared as a whole string: the search part first, then the scope part. An
    // empty text becomes 1=1, so the scope alone decides. The apostrophe in WX' is doubled to keep
    // the literal closed, and it finds nothing as no code has one. WX-C with state 20 is neither
    // ended (=4) nor in progress (<4), so of the scopes used here it shows under today's and all
    // orders.
    const Case cases[] = {
        {"今日业务",
         5,
         "张",
         " (b.name like '%张%' escape '\\' or b.namecode like '%张%' escape '\\')" + today,
         {"WX-A", "WX-C"}},
        {"今日业务",
         23,
         "PG-7",
         " exists (select 1 from aa_workdetail x where a.repairid=x.referbillid and x.billtype=1 and x.billcode like "
         "'%PG-7%' escape '\\')" +
             today,
         {"WX-A"}},
        {"全部业务",
         24,
         "ls",
         " a.repairid in (select x.referbillid from aa_workdetail x left join aa_worktechnician y on "
         "x.workdetailid=y.workdetailid left join aa_staff z on y.technicianid=z.staffid where x.billtype=1 and "
         "(z.name like '%ls%' escape '\\' or z.namecode like '%ls%' escape '\\')) and a.repairid>0",
         {"WX-A"}},
        {"全部业务", 4, "", " 1=1 and a.repairid>0", {"WX-A", "WX-B", "WX-C"}},
        {"已结束业务", 4, "", " 1=1 and a.billstate=4", {"WX-B"}},
        {"处理中业务", 4, "WX'", " a.billcode like '%WX''%' escape '\\' and a.billstate<4", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.scope).arg(c.mode).arg(c.text).toStdString());
        auto *box = q->findChild<QComboBox *>("ComboBox2");
        // Unlike scope(), this sets the index without emitting activated, so the search that
        // follows is what takes up the scope and the text together.
        box->setCurrentIndex(box->findText(c.scope));
        search(q.get(), c.mode, c.text);
        EXPECT_EQ(q->listCondition(), c.condition);
        EXPECT_EQ(listed(q.get()), c.found);
    }

    // Enter in the search box searches, and presses none of the bar's buttons.
    auto *box = q->findChild<QComboBox *>("ComboBox2");
    box->setCurrentIndex(box->findText("全部业务"));
    q->findChild<QComboBox *>("ComboBox1")->setCurrentIndex(4);
    type(q.get(), "Edit1", "WX-B");
    // Emptied right before the key press, so that a dialog found afterwards was opened by Enter.
    h.dialogsRun.clear();
    QTest::keyClick(q->findChild<QLineEdit *>("Edit1"), Qt::Key_Return);
    EXPECT_EQ(listed(q.get()), QStringList{"WX-B"});
    EXPECT_TRUE(h.dialogsRun.isEmpty()) << h.dialogsRun.join('|').toStdString();

    // 显示全部: a typed text searches nothing; choosing it lists the scope's orders.
    const QString before = q->listCondition();
    // An unchanged condition shows that nothing was searched. Edit1 keeps WX-A from here on, which
    // gives the loop below its point: a scope chosen by itself must leave no trace of that text in
    // the condition.
    search(q.get(), 27, "WX-A");
    EXPECT_EQ(q->listCondition(), before);

    // The scope list alone, ignoring the search text.
    for (const QString &item : scopeItems()) {
        SCOPED_TRACE(item.toStdString());
        scope(q.get(), item);
        // This proves that the form and scopeCondition agree for each item of the list; the SQL
        // text itself is pinned for four scopes by the literal cases above.
        EXPECT_EQ(q->listCondition(), scopeCondition(item));
    }
    scope(q.get(), "本月业务");
    EXPECT_EQ(listed(q.get()), QStringList({"WX-A", "WX-C"}));
    scope(q.get(), "已取消业务");
    EXPECT_EQ(listed(q.get()), QStringList({"WX-C"}));
}

// A search typed so long that the list's condition passes what the server reads (the
// box's whole length over the customer's name and code): the clerk is told to shorten
// it, once, and the list shows none; a shorter search lists again without a word.
TEST_P(RepairQuery, ASearchTooLongForTheServerSaysSo)
{
    order("WX-A", 0);
    auto q = query();
    ASSERT_TRUE(q);
    scope(q.get(), "全部业务");
    auto *box = q->findChild<QLineEdit *>("Edit1");
    ASSERT_TRUE(box);
    h.clear();
    // Mode 5 writes the text into two patterns, the customer's name and the code, so a full box
    // goes into the condition twice.
    search(q.get(), 5, QString(box->maxLength(), QChar(u'张')));
    // Comparing the whole list of texts, not the last one, is what proves that the message comes
    // once.
    EXPECT_EQ(h.texts(), QStringList{"查询条件太长，请缩短后重试！"});
    EXPECT_TRUE(q->rows().isEmpty());
    h.clear();
    search(q.get(), 4, "WX-A");
    EXPECT_EQ(listed(q.get()), QStringList{"WX-A"});
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
}

TEST_P(RepairQuery, EnterLeadsFromTheScopeListThroughTheSearchModesToTheSearchBox)
{
    auto q = query();
    ASSERT_TRUE(q);
    auto *scopes = q->findChild<QComboBox *>("ComboBox2");
    auto *modes = q->findChild<QComboBox *>("ComboBox1");
    scopes->setFocus();
    QTest::keyClick(scopes, Qt::Key_Return);
    // The form's own focusWidget is asked, since it follows setFocus inside the form even while
    // the window is not the active one.
    EXPECT_EQ(q->focusWidget(), modes);
    QTest::keyClick(modes, Qt::Key_Return);
    EXPECT_EQ(q->focusWidget(), q->findChild<QLineEdit *>("Edit1"));
}

TEST_P(RepairQuery, TheServerKeepsARestrictedOperatorToHisOwnOrders)
{
    loginOperator({"1900102", "2700202"}, "业务员甲");
    // Read after the login, as the id belongs to whoever is logged in; WX-MINE has to carry it to
    // be found.
    const qint64 me = clientContext().currentStaffId();
    order("WX-MINE", 0, "salesmanid = ?", {me});
    order("WX-OTHER", 0);
    auto q = query();
    scope(q.get(), "全部业务");
    EXPECT_FALSE(q->listCondition().contains("salesmanid")) << "the client sends no scope";
    EXPECT_EQ(listed(q.get()), QStringList({"WX-MINE"}));
    // The restriction must hold for a typed search as well as for a scope choice: WX-OTHER has the
    // same prefix and still stays out.
    search(q.get(), 26, "WX");
    EXPECT_EQ(listed(q.get()), QStringList({"WX-MINE"}));
}

TEST_P(RepairQuery, CommandsFollowTheOrdersState)
{
    struct Case {
        int state;
        bool remove, unaudit, cancelReason;
    } cases[] = {{0, true, false, false},  {1, false, false, false}, {2, false, false, false},
                 {3, false, false, false}, {4, false, true, false},  {20, true, false, true}};
    // The state is padded to two digits, so state 4 gives WX-04 and state 20 gives WX-20.
    for (const Case &c : cases)
        order(QStringLiteral("WX-%1").arg(c.state, 2, 10, QLatin1Char('0')), c.state);
    auto q = query();
    scope(q.get(), "全部业务");
    ASSERT_EQ(q->rows().rowCount(), 6);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        // The commands follow the current row. If locate failed, the checks below would judge the
        // row of the previous case, hence the ASSERT.
        ASSERT_TRUE(q->rows().locate(u"billstate", c.state));
        EXPECT_EQ(enabled(q.get(), "N1"), c.remove);
        EXPECT_EQ(enabled(q.get(), "N5"), c.unaudit);
        EXPECT_EQ(enabled(q.get(), "N17"), c.cancelReason);
        const OrderCommands pure = orderCommands(true, c.state);
        EXPECT_EQ(pure.remove, c.remove);
    }
    EXPECT_FALSE(orderCommands(false, 0).remove) << "an empty list allows none";
}

TEST_P(RepairQuery, UnauditAndDeleteGoThroughTheServer)
{
    loginOperator({"1900102", "1900103", "1900104"}, "查询员");
    const qint64 ended = order("WX-END", 4);
    const qint64 stale = order("WX-STALE", 0);
    const qint64 fresh = order("WX-FRESH", 0);
    auto q = query();
    scope(q.get(), "全部业务");
    const int records = q->rows().rowCount();

    // Un-audit: the order moves back to audit and the list is read again, on the same order.
    ASSERT_TRUE(q->rows().locate(u"repairid", ended));
    // No answer is queued, so the question gets the headless default; the state going from 4 to 3
    // shows that this default counts as consent. The question is also the last text shown, so
    // success adds no message.
    trigger(q.get(), "N5");
    EXPECT_EQ(h.shown.last().text, QStringLiteral("是否确定【反审核】该服务单？"));
    EXPECT_EQ(count("select billstate from rp_repair where repairid = ?", {ended}), 3);
    EXPECT_EQ(q->rows().fieldValue(u"repairid").toLongLong(), ended);
    EXPECT_EQ(q->rows().fieldValue(u"billstate").toInt(), 3);

    // No to the question sends nothing.
    ASSERT_TRUE(q->rows().locate(u"repairid", fresh));
    // Queued before the trigger, because the question is asked and answered inside it.
    h.answers.push_back(QMessageBox::No);
    trigger(q.get(), "N1");
    EXPECT_EQ(count("select count(*) from rp_repair where repairid = ?", {fresh}), 1);

    // An order that moved on meanwhile: the server refuses, the row stays.
    server->exec("update rp_repair set billstate = 2 where repairid = ?", {stale});
    ASSERT_TRUE(q->rows().locate(u"repairid", stale));
    // After this, shown[0] is the question and shown[1] the server's refusal.
    h.clear();
    trigger(q.get(), "N1");
    ASSERT_EQ(h.shown.size(), 2);
    EXPECT_TRUE(h.shown[1].text.contains("状态已改变")) << h.shown[1].text.toStdString();
    EXPECT_EQ(q->rows().rowCount(), records);

    // Delete: the row leaves the page without a reload.
    ASSERT_TRUE(q->rows().locate(u"repairid", fresh));
    trigger(q.get(), "N1");
    EXPECT_EQ(count("select count(*) from rp_repair where repairid = ?", {fresh}), 0);
    EXPECT_EQ(q->rows().rowCount(), records - 1);
    EXPECT_FALSE(q->rows().locate(u"repairid", fresh));
}

// 反审核 and 删除单据 whose answer never came may have been taken: told so, the list is
// read again and shows what the server holds (the order back in audit and 反审核 off, the
// deleted order gone), where it kept the row as it was and a second try was refused as
// the order's state had changed. One that never reached the server took nothing and the
// row stays.
TEST_P(RepairQuery, AStepWhoseAnswerNeverCameShowsWhatTheServerHolds)
{
    loginOperator({"1900102", "1900103", "1900104"}, "查询员");
    // Orders of earlier rounds stay in the table, so the number keeps each round's codes apart.
    int n = 0;
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        // The order changes in the database just where the call ran and its answer was lost
        // afterwards; for other losses the old state must still be there.
        const bool written = l.loss == ScriptedCalls::Loss::AfterRun;
        // Where the loss leaves the outcome open, the clerk gets the lost-answer text; otherwise
        // it is the step's plain failure text.
        const auto lostOr = [&l](const char *failed) {
            return QStringList{l.lost ? lostAnswerText() : QString::fromUtf8(failed)};
        };
        const QString tag = QString::number(++n);
        const qint64 ended = order("WL-END" + tag, 4);
        const qint64 open = order("WL-OPEN" + tag, 0);
        auto q = query();
        scope(q.get(), "全部业务");
        {
            SCOPED_TRACE("反审核");
            ASSERT_TRUE(q->rows().locate(u"repairid", ended));
            ScriptedCalls calls(*session);
            calls.breakOn(ISRP_EditBill, 1, l.loss);
            h.clear();
            trigger(q.get(), "N5");
            // mid(1) drops the confirmation question, so exactly one message may follow it.
            EXPECT_EQ(h.texts().mid(1), lostOr("反审核失败！"));
            EXPECT_EQ(count("select billstate from rp_repair where repairid = ?", {ended}), written ? 3 : 4);
            // The list must agree with the database either way: AfterRun gives 3 in both and
            // switches N5 off, any other loss gives 4 in both and leaves it on.
            ASSERT_EQ(q->rows().fieldValue(u"repairid").toLongLong(), ended);
            EXPECT_EQ(q->rows().fieldValue(u"billstate").toInt(), written ? 3 : 4);
            EXPECT_EQ(enabled(q.get(), "N5"), !written);
        }
        {
            SCOPED_TRACE("删除单据");
            ASSERT_TRUE(q->rows().locate(u"repairid", open));
            // Counted inside the round, as the list grows by what earlier rounds left behind.
            const int records = q->rows().rowCount();
            ScriptedCalls calls(*session);
            calls.breakOn(ISRP_EditBill, 1, l.loss);
            h.clear();
            trigger(q.get(), "N1");
            EXPECT_EQ(h.texts().mid(1), lostOr("删除失败！"));
            EXPECT_EQ(count("select count(*) from rp_repair where repairid = ?", {open}), written ? 0 : 1);
            EXPECT_EQ(q->rows().rowCount(), written ? records - 1 : records);
            EXPECT_EQ(q->rows().locate(u"repairid", open), !written);
        }
    }
}

TEST_P(RepairQuery, WithoutTheRightACommandIsRefused)
{
    loginOperator({"1900102"}, "只读员");
    order("WX-END", 4);
    auto q = query();
    scope(q.get(), "全部业务");
    trigger(q.get(), "N5");
    EXPECT_EQ(h.last(), QStringLiteral("您没有此项权限，请联系管理员！"));
    // The table holds this one order, so the query needs no condition; state 4 means that nothing
    // was sent or nothing was taken.
    EXPECT_EQ(count("select billstate from rp_repair"), 4);
}

TEST_P(RepairQuery, TheViewerAndThePrintMenuActOnTheCurrentOrder)
{
    const qint64 id = order("WX-1", 0);
    auto q = query();
    ASSERT_FALSE(q->rows().isEmpty());
    QString shown;
    // Queued before N9 is triggered. The code box belongs to the dialog, so its text is copied out
    // while the dialog exists and compared after the trigger returns.
    h.drivers.push_back([&](QDialog *d) {
        d->show(); // the viewer loads as it shows
        if (auto *code = d->findChild<QLineEdit *>("billcode"))
            shown = code->text();
        return int(QDialog::Rejected);
    });
    trigger(q.get(), "N9");
    EXPECT_EQ(h.dialogsRun, QStringList({"TForm_RP_Detail"}));
    EXPECT_EQ(shown, "WX-1") << "the current row's order";
    // An order not yet settled has no customer statement: the message, no print.
    auto *statement = q->findChild<QAction *>("MenuItem1");
    ASSERT_NE(statement, nullptr);
    statement->trigger();
    EXPECT_EQ(h.last(), QStringLiteral("此服务单还未结算，请先结算！"));
    EXPECT_EQ(count("select count(*) from rp_repair where repairid = ?", {id}), 1);
}

TEST(RepairPrint, EachItemPrintsItsReportOrRefuses)
{
    RowSet rows;
    RowPacket p;
    p.fields = {
        {"repairid", FieldType::Integer}, {"billcode", FieldType::String}, {"batchchargeid", FieldType::Integer}};
    // Two orders of one bill code, where the second alone has a batchchargeid. The voucher of row
    // 0 goes by repairid 15 and the batch voucher by the code WX-9 with id 0. The statement is
    // refused for row 0; for row 1 it goes by the charge 7, not by the order 16.
    p.rows = {{15, "WX-9", 0}, {16, "WX-9", 7}};
    rows.load(p);
    struct Case {
        PrintItem item;
        int row;
        int report, billId;
        QString text, refusal;
    } cases[] = {
        {PrintItem::Voucher, 0, 500, 15, "", ""},
        {PrintItem::BatchVoucher, 0, 501, 0, "WX-9", ""},
        {PrintItem::CustomerStatement, 0, 0, 0, "", "此服务单还未结算，请先结算！"},
        {PrintItem::CustomerStatement, 1, 504, 7, "", ""},
    };
    for (const Case &c : cases) {
        const PrintChoice got = printChoice(c.item, rows, c.row);
        EXPECT_EQ(got.report, c.report);
        EXPECT_EQ(got.billId, c.billId);
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.refusal, c.refusal);
    }
}

TEST(RepairSms, PlaceholdersFollowTheOrderKind)
{
    RowSet rows;
    RowPacket p;
    for (const char *f : {"by_customer", "linkman", "phone", "adr", "ordertime", "by_brand", "by_repairtype",
                          "by_repairmodal", "sn1", "sn2", "installcontent", "trouble", "buydate"})
        p.fields.append({QString::fromLatin1(f), FieldType::String});
    p.rows = {{"客户", "联系人", "0571-1", "地址", "2026-12-17", "品牌", "类别", "型号", "S1", "S2", "内机挂墙",
               "不制冷", "2026-01-01"}};
    rows.load(p);
    const QStringList head{"客户", "联系人", "0571-1", "地址", "2026-12-17"};
    const QStringList machine{"品牌", "类别", "型号", "S1", "S2"};
    // There are 13 values whatever the kind: five for the customer, five for the machine, then
    // installation content, trouble and purchase date. What does not apply is left blank in its
    // place, since dropping it would shift the placeholders after it.
    const struct {
        int stepKind;
        QStringList expected;
    } cases[] = {
        {1, head + machine + QStringList{"", "不制冷", "2026-01-01"}},   // repair: no installation content
        {0, head + machine + QStringList{"内机挂墙", "", "2026-01-01"}}, // installation: no reported trouble
        {-1, head + QStringList{"", "", "", "", "", "", "", ""}},        // delivery: no machine
    };
    for (const auto &c : cases)
        EXPECT_EQ(desks::smsPlaceholders(rows, 0, c.stepKind), c.expected) << c.stepKind;
}

// The appointment and the purchase date go into a message as the lists show them, not in
// the form a date-time value takes as a text ("2026-12-17T09:30:00.000").
TEST(RepairSms, DatesGoInAsTheListsShowThem)
{
    RowSet rows;
    RowPacket p;
    for (const char *f : {"by_customer", "linkman", "phone", "adr"})
        p.fields.append({QString::fromLatin1(f), FieldType::String});
    // Declared as DateTime, unlike in the test above, so that the function gets real date-time
    // values to format.
    p.fields.append({QStringLiteral("ordertime"), FieldType::DateTime});
    p.fields.append({QStringLiteral("buydate"), FieldType::DateTime});
    p.rows = {{"客户", "联系人", "0571-1", "地址", QDateTime(QDate(2026, 12, 17), QTime(9, 30)),
               QDateTime(QDate(2026, 1, 1), QTime(0, 0))}};
    rows.load(p);
    const QStringList got = desks::smsPlaceholders(rows, 0, 1);
    // Guards the indexes 4 and 12 below. The machine fields are absent from this packet, yet their
    // places are still counted.
    ASSERT_EQ(got.size(), 13);
    EXPECT_EQ(got[4], QStringLiteral("2026-12-17 09:30:00"));
    EXPECT_EQ(got[12], QStringLiteral("2026-01-01"));
}

// Leaves the clock alone, as nothing checked here depends on the day.
class RepairHistory : public RepairFormTest {};

TEST_P(RepairHistory, StartsOnAMachinesEndedOrdersAndSearchesEveryState)
{
    order("WX-1", 4, "sn1 = 'SN''1', sn2 = 'X2'");
    order("WX-2", 0, "sn1 = 'SN''1'");
    order("WX-3", 4, "sn1 = 'OTHER', sn2 = 'X2'");
    // Serial number 1 goes first: SN'1 gives WX-1, without WX-2, which is not ended, and without
    // WX-3, which shares X2. NONE matches no order, so serial number 2 is used and X2 gives WX-1
    // and WX-3. Without serial numbers the list starts empty.
    struct Case {
        const char *what;
        QVariantMap args;
        QStringList found;
    } cases[] = {
        {"nothing set", {}, {}},
        {"serial number 1 with a quote",
         {{"HistoryCondition", "x"}, {"HistorySn1", "SN'1"}, {"HistorySn2", "X2"}},
         {"WX-1"}},
        {"serial number 1 unknown, 2 given",
         {{"HistoryCondition", "x"}, {"HistorySn1", "NONE"}, {"HistorySn2", "X2"}},
         {"WX-1", "WX-3"}},
        {"a condition without serial numbers", {{"HistoryCondition", "x"}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto w = open<PagedList>("TForm_RP_Query2", c.args);
        ASSERT_TRUE(w);
        QStringList got;
        for (int r = 0; r < w->rows().rowCount(); ++r)
            got << w->rows().value(r, u"billcode").toString();
        got.sort();
        EXPECT_EQ(got, c.found);
    }

    auto w = open<PagedList>("TForm_RP_Query2");
    // The search box explains itself when the mouse enters it, replacing any other tip.
    auto *box = w->findChild<QLineEdit *>("Edit1");
    // A tip already on show is needed to see that the new one replaces it.
    ShowHintBalloon(w.get(), QStringLiteral("前一个提示"), w.get());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(box, &enter);
    ASSERT_FALSE(CurrentBalloonTip().isNull());
    EXPECT_EQ(CurrentBalloonTip()->text(),
              "输入客户名称/客户首拼码/联系人/联系电话/地址/品牌/类别/型号/序列号1/序列号2等进行模糊查询");
    EXPECT_EQ(CurrentBalloonTip()->control(), box);
    type(w.get(), "Edit1", "SN'");
    trigger(w.get(), "search");
    // SN' is in serial number 1 of WX-1 (state 4) and WX-2 (state 0); the ended-only rule applies
    // to the start, not to a typed search.
    EXPECT_EQ(w->rows().rowCount(), 2) << "every state";
    // A typed % or _ matches itself, not any text.
    order("WX-4", 4, "sn1 = 'SN50%A'");
    order("WX-5", 4, "sn1 = 'SN50XA'");
    // Taken as wildcards, 50% would also find SN50XA, and 50_A would find both new orders. Taken
    // literally they find one and none, while N50 shows that both orders are within reach.
    const std::pair<const char *, QStringList> typed[] = {{"50%", {"WX-4"}}, {"50_A", {}}, {"N50", {"WX-4", "WX-5"}}};
    for (const auto &[text, found] : typed) {
        type(w.get(), "Edit1", QString::fromLatin1(text));
        trigger(w.get(), "search");
        QStringList got;
        for (int r = 0; r < w->rows().rowCount(); ++r)
            got << w->rows().value(r, u"billcode").toString();
        got.sort();
        EXPECT_EQ(got, found) << text;
    }
    type(w.get(), "Edit1", "");
    trigger(w.get(), "search");
    EXPECT_EQ(w->rows().rowCount(), 5);
    trigger(w.get(), "confirm");
    EXPECT_TRUE(w->property("Confirmed").toBool());
}

VENDREL_LIVE_BACKENDS(RepairQuery);
VENDREL_LIVE_BACKENDS(RepairHistory);

} // namespace
