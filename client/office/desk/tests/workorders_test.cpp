// SPDX-License-Identifier: GPL-3.0-or-later
// The technicians' work orders and their map against a real server on both backends:
// what 我的工单 and 今日工单 find, and how the map's boxes and a failed read of its work
// orders behave.
#include "client/office/desk/desk.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/frames/tests/frametest.h"
#include "client/print/printreport.h"
#include "server/core/clock.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace frametest;
using vendrel::client::frames::PagedList;

namespace {

// A data folder of this run alone (the two backends' runs go in parallel processes
// under one home), and the divisions the map offers beside the program.
struct MapFolders {
    // Members are initialised in the order they stand here, so both folders exist and the old HOME
    // and data folder are saved before the constructor's body replaces them.
    QTemporaryDir home, program;
    const QByteArray savedHome = qgetenv("HOME");
    vendrel::client::PrintHost &host = vendrel::client::printHost();
    const QString savedFolder = host.dataFolder;
    MapFolders()
    {
        // HOME has to change before a map window is opened, as the window works with whatever
        // folders are set then. The program folder is fresh, so the copy of city.db finds no file
        // of that name in its way; QFile::copy does not overwrite one.
        qputenv("HOME", QFile::encodeName(home.path()));
        QStandardPaths::setTestModeEnabled(true);
        QFile::copy(QStringLiteral(VENDREL_CITY_DB), program.filePath(QStringLiteral("city.db")));
        host.dataFolder = program.path();
    }
    ~MapFolders()
    {
        // The body of a destructor runs before the members go, so the host and HOME point at their
        // old places again before the temporary folders are removed.
        host.dataFolder = savedFolder;
        qputenv("HOME", savedHome);
    }
    // A copy would put the saved values back a second time, possibly while the first object still
    // needs its own folders.
    MapFolders(const MapFolders &) = delete;
    MapFolders &operator=(const MapFolders &) = delete;
};

class WorkOrderForms : public AreaFormTest {
protected:
    // A repair work order of the state given, with the operator its technician.
    qint64 myWork(const char *code, int state = 0, const char *address = "汉口")
    {
        // The repair order comes first because the work order refers to it by id. A work order W1
        // gets a repair order W1-R.
        const qint64 repair =
            add("insert into rp_repair (billcode, billstate, adr) values (?, 0, ?)",
                {QString::fromLatin1(code) + QStringLiteral("-R"), QString::fromUtf8(address)}, "repairid");
        // The billtype 1 makes it a repair work order, and the default state 0 is the one 我的工单
        // lists.
        const qint64 w = add("insert into aa_workdetail (billcode, billtype, billstate, referbillid, billdate) "
                             "values (?, 1, ?, ?, '2013-11-20 10:00:00')",
                             {QString::fromLatin1(code), state, repair}, "workdetailid");
        // This row is what the list's technician condition looks for. The staff id is read at the
        // call, so the work order goes to whoever is logged in then; call myWork after the login
        // it is meant for.
        server->exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)",
                     {w, vendrel::client::clientContext().currentStaffId()});
        return w;
    }
};

// Null when the window has no such box, so callers check the result or hand it on knowing the box
// exists.
QComboBox *box(QWidget *w, const char *name) { return w->findChild<QComboBox *>(QLatin1String(name)); }

// Stands for a user's choice: setCurrentIndex alone does not emit activated, which Qt keeps for
// the user, so it is emitted by hand. A failed assertion leaves this function only, not the test
// that called it.
void choose(QComboBox *b, const QString &text)
{
    const int i = b->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    b->setCurrentIndex(i);
    emit b->activated(i);
}

// No focus gives an empty name, so a lost focus shows as a failed comparison instead of a crash.
QString focusName(QWidget *w) { return w->focusWidget() ? w->focusWidget()->objectName() : QString(); }

// A province chosen on the map offers its cities, none of them chosen yet, and the city
// box takes the focus for the choice; the empty province empties the cities, and the map
// is not built again without a province, nor without a city.
TEST_P(WorkOrderForms, AProvinceChosenOnTheMapHandsTheChoiceOfItsCityOn)
{
    // Declared before the map so that it is destroyed after it: the window lives wholly within the
    // temporary folders.
    const MapFolders folders;
    myWork("W1");
    h.clear();
    auto map = open<QWidget>(QStringLiteral("TForm_OA_ServiceMap"));
    ASSERT_TRUE(map);
    // Opening the form builds one map by itself. The cases below clear the record before they
    // press 刷新, so this first page is not counted there.
    ASSERT_EQ(h.opened.size(), 1);
    map->activateWindow();
    QApplication::processEvents();
    QComboBox *province = box(map.get(), "ComboBox1"), *city = box(map.get(), "ComboBox2");
    ASSERT_TRUE(province && city);
    province->setFocus();
    choose(province, QStringLiteral("浙江省"));
    // The index must be above 0, not merely found: another entry stands before the cities, and the
    // empty current text shows that no city was picked for the user.
    EXPECT_GT(city->findText(QStringLiteral("杭州市")), 0);
    EXPECT_EQ(city->currentText(), QString());
    EXPECT_EQ(focusName(map.get()), QStringLiteral("ComboBox2"));
    const struct {
        // Choosing the province again clears the city, so the first case fails on the city alone.
        // In the second both boxes are empty and the province is the one named, which fixes the
        // order of the checks.
        const char *province, *told, *focus;
    } cases[] = {{"浙江省", "市不能为空，请重新选择！", "ComboBox2"}, {"", "省不能为空，请重新选择！", "ComboBox1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.told);
        choose(province, QString::fromUtf8(c.province));
        if (!*c.province)
            EXPECT_EQ(city->count(), 0);
        // Cleared after the choice and before the press, so the texts and pages compared come from
        // 刷新 alone.
        h.clear();
        press(map.get(), QStringLiteral("BitBtn1")); // 刷新
        EXPECT_EQ(h.texts(), QStringList{QString::fromUtf8(c.told)});
        EXPECT_TRUE(h.opened.isEmpty()) << "no map built";
        EXPECT_EQ(focusName(map.get()), QLatin1String(c.focus));
    }
}

// The map whose read of the work orders failed says so, and hands the browser no page:
// a map without markers would tell the technician he has no work. Read again, the map
// comes with his work orders.
TEST_P(WorkOrderForms, AMapWhoseWorkOrdersWereNotReadSaysSoAndShowsNoMap)
{
    const MapFolders folders;
    myWork("W1");
    auto map = open<QWidget>(QStringLiteral("TForm_OA_ServiceMap"));
    ASSERT_TRUE(map);
    // The province goes first, since choosing it refills the city box. With both chosen, the later
    // presses get past the checks for empty boxes and reach the read.
    choose(box(map.get(), "ComboBox1"), QStringLiteral("浙江省"));
    choose(box(map.get(), "ComboBox2"), QStringLiteral("杭州市"));
    auto *status = map->findChild<QLabel *>(QStringLiteral("Label1"));
    ASSERT_TRUE(status);
    // The relay stands between the clients and the real server. The login is repeated after the
    // clients are pointed at it, so that the session is made through the relay.
    AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    server->pointClientsAt(relay.port());
    ASSERT_TRUE(server->loginAdministrator(*session));
    myWork("W2");
    // Set only now, after the login and the opening read, so that the answer lost is that of the
    // refresh. The count of 1 below proves the failure came from the lost answer and not from
    // somewhere earlier.
    relay.loseAnswerOf(vendrel::AA_Query);
    h.clear();
    press(map.get(), QStringLiteral("BitBtn1")); // 刷新
    ASSERT_EQ(relay.lost(), 1);
    EXPECT_EQ(h.texts(), QStringList{QStringLiteral("读取派工单失败，请重试！")});
    EXPECT_TRUE(h.opened.isEmpty());
    EXPECT_EQ(status->text(), QStringLiteral("读取派工单失败，请重试！"));

    ASSERT_TRUE(server->loginAdministrator(*session));
    myWork("W3");
    h.clear();
    press(map.get(), QStringLiteral("BitBtn1"));
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    ASSERT_EQ(h.opened.size(), 1);
    // W1, W2 and W3 make three: W2 was added before the failed read and appears only with this
    // one.
    EXPECT_EQ(status->text(), QStringLiteral("工单：3"));
    // The window closes first, then the clients leave the relay's port, and only then does the
    // relay go at the end of the test.
    map.reset();
    server->pointClientsAt(0);
}

// code), within the operator's open work orders; 显示全部 lists them all again.
TEST_P(WorkOrderForms, EachSearchFieldOfMyWorkOrdersFindsByItsColumn)
{
    // Adds one row to a lookup table and returns its id. Table and column names cannot be bound as
    // parameters, so the table is put into the text and the values are bound.
    auto named = [&](const char *table, const char *key, const char *name, const char *code) {
        return add(QStringLiteral("insert into %1 (name, namecode) values (?, ?)").arg(QLatin1String(table)),
                   {QString::fromUtf8(name), QString::fromLatin1(code)}, QString::fromLatin1(key));
    };
    // The texts of W1 start with 甲 or JIA and those of W2 with 乙 or YI, so a fragment such as JI
    // or 甲客 can match only one of the two.
    struct Order {
        const char *code, *text, *initials;
    } orders[] = {{"W1", "甲", "JIA"}, {"W2", "乙", "YI"}};
    for (const Order &o : orders) {
        const QString t = QString::fromUtf8(o.text);
        const qint64 customer = add("insert into aa_company (name, namecode, customer) values (?, ?, 1)",
                                    {t + QStringLiteral("客户"), QString::fromLatin1(o.initials)}, "companyid");
        // Each order gets lookup rows of its own, so a search by brand, category, model or mode
        // tells the orders apart as well as one by their own columns.
        const qint64 repair =
            add("insert into rp_repair (billcode, billstate, customerid, sn1, sn2, linkman, phone, adr, brandid, "
                "repairtypeid, repairmodalid, repairmodeid) values (?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {QString::fromLatin1(o.code) + QStringLiteral("-R"), customer, t + QStringLiteral("SN1"),
                 t + QStringLiteral("SN2"), t + QStringLiteral("联系人"), t + QStringLiteral("电话"),
                 t + QStringLiteral("地址"), named("aa_brand", "brandid", o.text, o.initials),
                 named("aa_repairtype", "repairtypeid", o.text, o.initials),
                 named("aa_repairmodal", "repairmodalid", o.text, o.initials),
                 named("aa_repairmode", "repairmodeid", o.text, o.initials)},
                "repairid");
        const qint64 w =
            add("insert into aa_workdetail (billcode, billtype, billstate, referbillid, worktypeid) "
                "values (?, 1, 0, ?, ?)",
                {QString::fromLatin1(o.code), repair, named("aa_worktype", "worktypeid", o.text, o.initials)},
                "workdetailid");
        // Both work orders are open and given to the operator; without this row they would be
        // outside 我的工单 whatever was searched.
        server->exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)",
                     {w, vendrel::client::clientContext().currentStaffId()});
    }
    auto my = open<PagedList>(QStringLiteral("TForm_OA_Mywork"));
    ASSERT_TRUE(my);
    auto codes = [&] {
        QStringList c = column(my->rows(), QStringLiteral("billcode"));
        c.sort();
        return c;
    };
    ASSERT_EQ(codes(), (QStringList{QStringLiteral("W1"), QStringLiteral("W2")}));
    const struct {
        // The mode is the position in the search box: 0 is the bill code, 11 the repair or
        // installation mode, 12 显示全部. Modes that search a name and its initials appear with both,
        // as 7 does with 甲客 and JIA.
        int mode;
        const char *text;
    } cases[] = {{0, "W1"},   {1, "甲"},    {1, "JI"},    {2, "甲"},   {3, "JIA"},
                 {4, "甲"},   {5, "甲SN1"}, {6, "甲SN2"}, {7, "甲客"}, {7, "JIA"},
                 {8, "甲联"}, {9, "甲电"},  {10, "甲地"}, {11, "甲"},  {11, "J"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << " " << c.text);
        h.clear();
        searchList(my.get(), c.mode, QString::fromUtf8(c.text));
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
        EXPECT_EQ(codes(), QStringList{QStringLiteral("W1")});
    }
    // 显示全部 with a text asks nothing; chosen, it lists the open work orders again.
    searchList(my.get(), 12, QStringLiteral("乙"));
    EXPECT_EQ(codes(), QStringList{QStringLiteral("W1")});
    auto *modes = my->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    ASSERT_TRUE(modes);
    modes->setCurrentIndex(12);
    emit modes->activated(12);
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("W1"), QStringLiteral("W2")}));
}

// 今日工单 lists the work orders of the dispatch days its boxes show, of everyone or of
// the technician chosen in its tree; its 查询 reads the boxes alone and has no text box
// beside it whose text it would not read.
TEST_P(WorkOrderForms, TodaysWorkOrdersAreThoseOfThePickedDaysAndTechnician)
{
    // Workstation and server are set to the same day, so the opening list and the date boxes
    // agree. The server's time is 15:00, yet W1 at 23:59 is expected: the day bounds the list, not
    // the hour.
    const vendrel::client::ClockStandsStill clock(QDate(2013, 11, 20));
    server->clock().set(QDateTime(QDate(2013, 11, 20), QTime(15, 0)));
    const qint64 zhang =
        add("insert into aa_staff (tablecode, name, technician) values ('T1', '张工', 1)", {}, "staffid");
    const qint64 li = add("insert into aa_staff (tablecode, name, technician) values ('T2', '李工', 1)", {}, "staffid");
    add("insert into aa_staff (tablecode, name, technician, useflag) values ('T3', '王工', 1, 1)", {}, "staffid");
    const qint64 repair = add("insert into rp_repair (billcode, billstate) values ('R1', 0)", {}, "repairid");
    const struct {
        // W1 and W2 lie at the two ends of the day, W3 one day before and W4 two days before. The
        // states differ on purpose, as this list does not limit them.
        const char *code, *date;
        int state;
        qint64 technician;
    } works[] = {{"W1", "2013-11-20 23:59:00", 0, zhang},
                 {"W2", "2013-11-20 00:00:00", 1, li},
                 {"W3", "2013-11-19 08:00:00", 20, zhang},
                 {"W4", "2013-11-18 08:00:00", 0, li}};
    for (const auto &w : works) {
        const qint64 id =
            add("insert into aa_workdetail (billcode, billtype, billstate, referbillid, billdate) "
                "values (?, 1, ?, ?, ?)",
                {QString::fromLatin1(w.code), w.state, repair, QString::fromLatin1(w.date)}, "workdetailid");
        server->exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {id, w.technician});
    }
    auto today = open<PagedList>(QStringLiteral("TForm_OA_Todaywork"));
    ASSERT_TRUE(today);
    auto codes = [&] {
        QStringList c = column(today->rows(), QStringLiteral("billcode"));
        c.sort();
        return c;
    };
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("W1"), QStringLiteral("W2")}));
    EXPECT_EQ(today->findChild<QLineEdit *>(QStringLiteral("Edit1")), nullptr);
    auto *tree = today->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    QStringList technicians;
    for (int i = 0; i < root->childCount(); ++i)
        technicians << root->child(i)->text(0);
    EXPECT_TRUE(technicians.contains(QStringLiteral("张工")) && technicians.contains(QStringLiteral("李工")));
    EXPECT_FALSE(technicians.contains(QStringLiteral("王工"))) << "a technician who left";
    // Only the first date moves, to the 19th, so the range is two days: W3 comes in and W4 of the
    // 18th stays out.
    today->findChild<QDateEdit *>(QStringLiteral("DateTimePicker1"))->setDate(QDate(2013, 11, 19));
    trigger(today.get(), QStringLiteral("search"));
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("W1"), QStringLiteral("W2"), QStringLiteral("W3")}));
    const struct {
        // The names were collected in the order of the children, so an index in that list is the
        // index of the node. 张工 has W1 and W3 in the range; the root stands for everyone.
        QTreeWidgetItem *node;
        QStringList codes;
    } clicks[] = {{root->child(technicians.indexOf(QStringLiteral("张工"))), {"W1", "W3"}}, {root, {"W1", "W2", "W3"}}};
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.node->text(0).toStdString());
        // Making a node current does not emit itemClicked, so the click is emitted as well.
        tree->setCurrentItem(c.node);
        emit tree->itemClicked(c.node, 0);
        EXPECT_EQ(codes(), c.codes);
    }
}

// The bodies of TEST_P run only for an instantiation of their fixture, so a further fixture in
// this file would need a line of its own.
VENDREL_LIVE_BACKENDS(WorkOrderForms);

} // namespace
