// SPDX-License-Identifier: GPL-3.0-or-later
// The receivables and payables query and the bad-debt query against a real server on
// both backends: search modes over the fixed tree, the item tabs following the partner,
// the write-off and its undo, the reminder-date and remark editor, and the drill-down
// from a tab by its side.
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/frames/querydesk.h"
#include "client/frames/rowstyle.h"
#include "client/frames/tests/frametest.h"
#include "client/service/steps/tests/printfolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFileInfo>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace frametest;
using vendrel::client::RowSet;
using vendrel::client::frames::PagedList;

namespace {

class ItemForms : public AreaFormTest {
protected:
    void SetUp() override
    {
        AreaFormTest::SetUp();
        if (!server)
            return;
    }
    vendrel::client::ClockStandsStill m_clock{QDate(2026, 3, 10)}; // the workstation's day while a test runs
    qint64 partner(const QString &code, const QString &role, double ar, double ap)
    {
        return add(QStringLiteral("insert into aa_company (tablecode, name, %1, ar, ap, balance) values (?, ?, 1, ?, ?, ?)")
                       .arg(role),
                   {code, code, ar, ap, ar - ap}, "companyid");
    }
    qint64 item(qint64 company, int side, int kind, const QString &code, double total, double settled = 0,
                int baddebt = 0, int state = 0)
    {
        return add("insert into ac_counteract (billtype, chargetype, billcode, billdate, companyid, referbillid, "
                   "totalamount, referamount, baddebt, billstate, remark) values (?, ?, ?, '2026-03-01', ?, ?, ?, ?, ?, "
                   "?, 'r')",
                   {side, kind, code, company, m_source++, total, settled, baddebt, state}, "counteractid");
    }
    static std::unique_ptr<PagedList> openList(const char *form) { return frametest::open<PagedList>(form); }
    static void search(PagedList &l, int mode, const QString &text) { searchList(&l, mode, text); }
    static void node(PagedList &l, int index) // 0 全部, 1 客户, 2 厂商, 3 物流
    {
        auto *tree = l.findChild<QTreeWidget *>("TreeView1");
        QTreeWidgetItem *root = tree->topLevelItem(0);
        QTreeWidgetItem *item = index == 0 ? root : root->child(index - 1);
        tree->setCurrentItem(item);
        emit tree->itemClicked(item, 0);
    }
    qint64 m_source = 7; // one item per source and kind
    static RowSet &tab(PagedList &l, int side) { return *l.tabRows(side); }
    static void showTab(PagedList &l, int side) { l.findChild<QTabWidget *>("PageControl2")->setCurrentIndex(side); }
};

// Every mode over every tree node: the tree narrows the search, amounts must be numbers,
// a partner without amounts never shows, 显示全部 with a text asks nothing.
TEST_P(ItemForms, SearchModesFollowTheTree)
{
    partner("K1", "customer", 100, 0);
    partner("C1", "provider", 0, 50);
    partner("E1", "express", 0, 20);
    partner("Z1", "customer", 0, 0);
    auto list = openList("TForm_AC_Counteract_Query1");
    ASSERT_TRUE(list);
    EXPECT_EQ(column(list->rows(), "tablecode"), (QStringList{"K1", "C1", "E1"}));
    struct Case {
        int node; // -1: none chosen
        int mode;
        QString text;
        QStringList codes;
    };
    const Case cases[] = {
        {1, 0, "", {"K1"}},       {2, 0, "", {"C1"}},        {3, 0, "", {"E1"}},
        {0, 0, "", {"K1", "C1", "E1"}},
        {1, 0, "K", {"K1"}},      {2, 0, "K", {}},           {0, 1, "1", {"K1", "C1", "E1"}},
        {0, 6, "100", {"K1"}},    {2, 7, "50", {"C1"}},      {1, 7, "50", {}},
        {0, 8, "-20", {"E1"}},    {0, 0, "Z", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.node << "/" << c.mode << "/" << c.text.toStdString());
        node(*list, c.node);
        search(*list, c.mode, c.text);
        EXPECT_EQ(column(list->rows(), "tablecode"), c.codes) << list->listCondition().toStdString();
        EXPECT_EQ(list->paging().page, 1);
    }
    const struct {
        int mode;
        const char *message;
    } notNumbers[] = {{6, "应收款应为数字，请重新输入！"}, {7, "实应款应为数字，请重新输入！"}, {8, "往来余款应为数字，请重新输入！"}};
    for (const auto &n : notNumbers) {
        h.clear();
        search(*list, n.mode, "abc");
        EXPECT_EQ(h.last(), QString::fromUtf8(n.message));
    }
    const QString before = list->listCondition();
    search(*list, 9, "abc");
    EXPECT_EQ(list->listCondition(), before) << "显示全部 with a text does nothing";
}

// 打印 and 打印清单 print the partners of the list's condition on the delivered layout
// from the server's data: both reach a laid-out page with nothing shown to the
// operator, the tree's node and the search narrowing what is printed.
TEST_P(ItemForms, ThePartnerListPrintsItsConditionOnItsLayout)
{
    const qint64 k1 = partner("K1", "customer", 100, 0);
    partner("C1", "provider", 0, 50);
    item(k1, 0, 1, "XS-1", 100);
    auto list = openList("TForm_AC_Counteract_Query1");
    ASSERT_TRUE(list);
    auto *button = list->findChild<QToolButton *>("SpeedButton1");
    ASSERT_TRUE(button);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round == 1)
            node(*list, 1);
        if (round == 2)
            search(*list, 0, "K");
        steptest::PrintFolder printer(session.get(), 3, 803);
        h.clear();
        if (round == 0)
            button->click();
        else
            trigger(list.get(), "N3");
        EXPECT_GT(QFileInfo(printer.pdf()).size(), 0) << h.texts().join('|').toStdString();
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
        EXPECT_EQ(printer.requests(), QStringList{QStringLiteral("0:0:") + list->listCondition()});
        if (!printer.canReadText())
            continue;
        // The partners under the query form's columns, each with his open items.
        const QString text = printer.text();
        EXPECT_TRUE(text.contains(QStringLiteral("往来余款"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("XS-1"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("100.00"))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("C1")), round == 0) << text.toStdString();
    }
}

// The tabs list the current partner's open items of their side, neither settled,
// audited nor written off; the payables load when their tab is shown.
TEST_P(ItemForms, TabsFollowThePartnerAndTheirSide)
{
    const qint64 k = partner("K1", "customer", 100, 30);
    const qint64 c = partner("C1", "provider", 0, 10);
    item(k, 0, 3, "open", 100);
    item(k, 0, 3, "settled", 100, 100);
    item(k, 0, 3, "audited", 100, 0, 0, 1);
    item(k, 0, 3, "bad", 100, 0, 1);
    item(k, 1, 21, "payable", 30);
    item(c, 1, 21, "other", 10);
    auto list = openList("TForm_AC_Counteract_Query1");
    ASSERT_TRUE(list);
    EXPECT_EQ(column(tab(*list, 0), "billcode"), QStringList{"open"});
    EXPECT_EQ(column(tab(*list, 0), "by_shouldamount"), QStringList{"100"});
    showTab(*list, 1);
    EXPECT_EQ(column(tab(*list, 1), "billcode"), QStringList{"payable"});
    list->rows().locate(u"tablecode", QStringLiteral("C1"));
    EXPECT_EQ(column(tab(*list, 1), "billcode"), QStringList{"other"});
    auto *print = list->findChild<QToolButton *>("SpeedButton1");
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->text(), QStringLiteral("打印")) << "打印清单 is the menu's caption";
    EXPECT_EQ(list->command("N3")->text(), QStringLiteral("打印清单"));
    auto *style = dynamic_cast<vendrel::client::frames::RowStyle *>(list->grid()->view()->itemDelegate());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->background(1), vendrel::client::frames::listStripe()) << "even record numbers striped";

    auto bad = openList("TForm_AC_BadDebt_Query");
    ASSERT_TRUE(bad);
    EXPECT_EQ(column(bad->rows(), "tablecode"), QStringList{"K1"}) << "partners with a written-off item";
    EXPECT_EQ(column(tab(*bad, 0), "billcode"), QStringList{"bad"});
}

// 坏账注销 asks, writes the item off and takes it off its tab, the partner staying
// current; without 2300611 it is refused; 撤销 in the bad-debt query brings it back.
TEST_P(ItemForms, WriteOffAndItsUndo)
{
    partner("K0", "customer", 5, 0);
    const qint64 k = partner("K1", "customer", 100, 0);
    const qint64 one = item(k, 0, 3, "one", 60);
    item(k, 0, 3, "two", 40);
    auto list = openList("TForm_AC_Counteract_Query1");
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->rows().locate(u"tablecode", QStringLiteral("K1")));
    ASSERT_EQ(column(tab(*list, 0), "billcode"), (QStringList{"one", "two"}));
    h.answers.push_back(QMessageBox::No);
    trigger(list.get(), "N7");
    EXPECT_EQ(count("select count(*) from ac_counteract where baddebt = 1"), 0);
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), "N7");
    EXPECT_EQ(count("select baddebt from ac_counteract where counteractid = ?", {one}), 1);
    EXPECT_EQ(list->rows().fieldValue(u"tablecode").toString(), "K1");
    EXPECT_EQ(column(tab(*list, 0), "billcode"), QStringList{"two"});

    auto bad = openList("TForm_AC_BadDebt_Query");
    ASSERT_TRUE(bad);
    ASSERT_EQ(column(tab(*bad, 0), "billcode"), QStringList{"one"});
    h.answers.push_back(QMessageBox::Yes);
    trigger(bad.get(), "N3");
    EXPECT_EQ(count("select baddebt from ac_counteract where counteractid = ?", {one}), 0);
    EXPECT_TRUE(bad->rows().isEmpty()) << "no written-off item is left";

    loginOperator({"2300602"});
    auto refused = openList("TForm_AC_Counteract_Query1");
    ASSERT_TRUE(refused);
    refused->rows().locate(u"tablecode", QStringLiteral("K1"));
    h.clear();
    trigger(refused.get(), "N7");
    EXPECT_EQ(h.last(), "您没有此项权限，请联系管理员！");
    EXPECT_EQ(count("select count(*) from ac_counteract where baddebt = 1"), 0);
}

// 撤销 on the payable tab takes back the payable's write-off, the partner staying current
// with the tab it was on; one another clerk took back meanwhile is refused with the
// server's text and leaves the lists as they were; once the partner has no written-off
// item left it leaves the list.
TEST_P(ItemForms, UndoOnThePayableTabKeepsThePartnerAndTellsARefusal)
{
    const qint64 k1 = partner("K1", "provider", 0, 0);
    const qint64 k2 = partner("K2", "provider", 0, 0);
    item(k1, 1, 21, "p1", 50, 0, 1);
    const qint64 r2 = item(k2, 0, 3, "r2", 30, 10, 1);
    const qint64 gone = item(k2, 1, 21, "p2a", 20, 0, 1);
    const qint64 p2b = item(k2, 1, 21, "p2b", 40, 15, 1);
    auto bad = openList("TForm_AC_BadDebt_Query");
    ASSERT_TRUE(bad);
    ASSERT_EQ(column(bad->rows(), "tablecode"), (QStringList{"K1", "K2"}));
    ASSERT_TRUE(bad->rows().locate(u"tablecode", QStringLiteral("K2")));
    showTab(*bad, 1);
    ASSERT_EQ(column(tab(*bad, 1), "billcode"), (QStringList{"p2a", "p2b"}));
    EXPECT_EQ(column(tab(*bad, 1), "by_shouldamount"), (QStringList{"20", "25"})) << "the amount written off";

    server->exec("update ac_counteract set baddebt = 0 where counteractid = ?", {gone});
    ASSERT_TRUE(tab(*bad, 1).locate(u"billcode", QStringLiteral("p2a")));
    h.clear();
    h.answers.push_back(QMessageBox::Yes);
    trigger(bad.get(), "N4");
    EXPECT_EQ(h.last(), "该单据未注销！");
    EXPECT_EQ(column(tab(*bad, 1), "billcode"), (QStringList{"p2a", "p2b"})) << "the lists as they were";

    ASSERT_TRUE(tab(*bad, 1).locate(u"billcode", QStringLiteral("p2b")));
    h.clear();
    h.answers.push_back(QMessageBox::Yes);
    trigger(bad.get(), "N4");
    EXPECT_EQ(count("select baddebt from ac_counteract where counteractid = ?", {p2b}), 0);
    EXPECT_EQ(server->scalar("select ap from aa_company where companyid = ?", {k2}).toDouble(), 25.0)
        << "the payable owed again, by what was open";
    EXPECT_EQ(bad->rows().fieldValue(u"tablecode").toString(), "K2") << "the partner stays current";
    EXPECT_TRUE(tab(*bad, 1).isEmpty());
    showTab(*bad, 0);
    EXPECT_EQ(column(tab(*bad, 0), "billcode"), QStringList{"r2"});

    h.clear();
    h.answers.push_back(QMessageBox::Yes);
    trigger(bad.get(), "N3");
    EXPECT_EQ(count("select baddebt from ac_counteract where counteractid = ?", {r2}), 0);
    EXPECT_EQ(column(bad->rows(), "tablecode"), QStringList{"K1"}) << "K2 has no written-off item left";
}

// 修改信息: unticking the date clears it, the remark is saved alone, a remark of 51
// Chinese characters is refused and one of 50 kept; the tab's row shows what was saved.
TEST_P(ItemForms, NoteEditorSavesTheChangedValues)
{
    const qint64 k = partner("K1", "customer", 100, 0);
    const qint64 id = item(k, 0, 3, "one", 100);
    server->exec("update ac_counteract set warndate = ? where counteractid = ?", {QDate(2026, 3, 1), id});
    auto list = openList("TForm_AC_Counteract_Query1");
    ASSERT_TRUE(list);
    const auto runEditor = [&](const std::function<void(QDialog *)> &edit) {
        h.drivers.push_back([&](QDialog *d) {
            edit(d);
            press(d, "BitBtn2");
            if (d->isVisible())
                press(d, "BitBtn3");
            return int(QDialog::Accepted);
        });
        trigger(list.get(), "N9");
    };
    runEditor([](QDialog *d) { tick(d, "Label4", false); });
    EXPECT_TRUE(server->scalar("select warndate from ac_counteract where counteractid = ?", {id}).isNull());
    EXPECT_TRUE(tab(*list, 0).fieldValue(u"warndate").isNull());
    EXPECT_EQ(server->scalar("select remark from ac_counteract where counteractid = ?", {id}).toString(), "r");

    h.clear();
    runEditor([](QDialog *d) { type(d, "Edit1", QString(51, QChar(0x4E2D))); });
    EXPECT_EQ(h.texts(), QStringList{"备注太长，请重新输入！"});
    EXPECT_EQ(server->scalar("select remark from ac_counteract where counteractid = ?", {id}).toString(), "r");

    runEditor([](QDialog *d) {
        type(d, "Edit1", QString(50, QChar(0x4E2D)));
        tick(d, "Label4", true);
        d->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 4, 2));
    });
    EXPECT_EQ(server->scalar("select remark from ac_counteract where counteractid = ?", {id}).toString(),
              QString(50, QChar(0x4E2D)));
    EXPECT_EQ(server->scalar("select warndate from ac_counteract where counteractid = ?", {id}).toDate(),
              QDate(2026, 4, 2));
    EXPECT_EQ(tab(*list, 0).fieldValue(u"remark").toString(), QString(50, QChar(0x4E2D)));
}

// A double click in a tab opens the source by the tab's side: 44 is the delivery order
// on both sides.
TEST_P(ItemForms, TabsOpenTheSourceByTheirSide)
{
    const qint64 k = partner("K1", "customer", 100, 100);
    item(k, 0, 44, "r44", 100);
    item(k, 1, 44, "p44", 100);
    QStringList opened;
    FormRegistry::registerForm("TForm_EX_Detail", [&](const FormRequest &r, QWidget *) -> QWidget * {
        opened << r.args.value("expressid").toString();
        return new QDialog;
    });
    auto list = openList("TForm_AC_Counteract_Query1");
    ASSERT_TRUE(list);
    for (int side : {0, 1}) {
        showTab(*list, side);
        h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
        auto *grid = list->tabGrid(side);
        emit grid->view()->doubleClicked(grid->view()->model()->index(0, 0));
    }
    EXPECT_EQ(opened, (QStringList{"7", "8"}));
    FormRegistry::unregisterForm("TForm_EX_Detail");
}

VENDREL_LIVE_BACKENDS(ItemForms);

} // namespace
