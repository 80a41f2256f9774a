// SPDX-License-Identifier: GPL-3.0-or-later
// The drop-down pickers through a real server: the keyboard flow (type, Down, Enter),
// the chosen id reset by typing, the chosen row listed alone, a second drop-down, the
// not-found message, leaving without a choice, Esc, an outside click, and the typed
// apostrophe.
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/pickers.h"
#include "frametest.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <numeric>

using namespace vendrel;
using namespace frametest;

namespace {

class PickerFrame : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (!server)
            return;
        PickerCombo::defaultSearchDelay() = 0;
        addGoods({"G01|冰箱", "G02|冰柜", "G03|洗衣机", "G04|O'Brien"});
        host = open<FrameWindow>("TSample_Pickers");
        ASSERT_TRUE(host);
        goods = host->findChild<PickerCombo *>("goods");
        ASSERT_NE(goods, nullptr);
        goods->setFocus();
    }
    void TearDown() override
    {
        host.reset();
        LiveServerTest::TearDown();
    }
    // Goods in use, each given as "code|name", with the initials of its name.
    void addGoods(std::initializer_list<const char *> goods)
    {
        for (const char *g : goods) {
            const QStringList p = QString::fromUtf8(g).split('|');
            server->exec("insert into aa_goods (tablecode, name, namecode, useflag) values (?, ?, ?, 0)",
                         {p[0], p[1], GetNameCode(p[1])});
        }
    }
    // Types into the box as the user does and waits for the search's answer.
    void typeText(const QString &t)
    {
        goods->lineEdit()->setText(t);
        emit goods->lineEdit()->textEdited(t);
        ASSERT_TRUE(QTest::qWaitFor([&] { return goods->frameVisible(); }, 10000));
        QApplication::processEvents();
    }
    void key(int k) { QTest::keyClick(goods->lineEdit(), Qt::Key(k)); }
    QStringList listed()
    {
        QStringList out;
        for (int r = 0; r < goods->rows().rowCount(); ++r)
            out << goods->rows().value(r, u"tablecode").toString();
        return out;
    }

    // Customers C0000 ... in code order, named 客户0 ...; answers the account set's page size.
    int addCustomers(int total)
    {
        for (int i = 0; i < total; ++i)
            server->exec("insert into aa_company (tablecode, name, namecode, customer, useflag) values (?, ?, ?, 1, 0)",
                         {QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i),
                          QStringLiteral("KH%1").arg(i)});
        const QVariant set = server->scalar("select pagecount from xt_accountset order by accountsetid");
        return set.toInt() > 0 ? set.toInt() : 30;
    }
    static PickerProfile customers()
    {
        return PickerProfile::companies(CompanyColumns::Customer,
                                        QStringLiteral(" a.useflag=0 and a.customer=1 and a.companyid>1"),
                                        QStringLiteral("没有"));
    }

    Headless h;
    std::unique_ptr<FrameWindow> host;
    PickerCombo *goods = nullptr;
};

} // namespace

// A picker box beside a line box takes its share of the row as the line box does (with
// a combo box's own policy the empty box kept room for three characters).
TEST(PickerBox, TakesItsShareOfTheRowAsALineBoxDoes)
{
    QWidget w;
    auto *row = new QHBoxLayout(&w);
    auto *box = new PickerCombo(PickerProfile::oneColumn(23, QStringLiteral("chargetypeid"), QString()), &w);
    auto *line = new QLineEdit(&w);
    row->addWidget(box);
    row->addWidget(line);
    w.resize(800, 40);
    w.show();
    QApplication::processEvents();
    EXPECT_GE(box->width() * 2, line->width());
}

TEST_P(PickerFrame, TypingSearchesAndTheKeysPick)
{
    typeText("冰");
    EXPECT_EQ(listed(), (QStringList{"G01", "G02"}));
    // The keys move through the open list and stop at its ends; the text stays as typed.
    const struct {
        Qt::Key key;
        int row;
    } moves[] = {{Qt::Key_Down, 1},     {Qt::Key_Down, 1},   {Qt::Key_Up, 0},  {Qt::Key_Up, 0},
                 {Qt::Key_PageDown, 1}, {Qt::Key_PageUp, 0}, {Qt::Key_End, 1}, {Qt::Key_Home, 0}};
    for (const auto &m : moves) {
        key(m.key);
        EXPECT_EQ(goods->rows().currentRow(), m.row) << m.key;
        EXPECT_TRUE(goods->frameVisible()) << m.key;
        EXPECT_EQ(goods->currentText(), "冰") << m.key;
    }
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_FALSE(goods->frameVisible());
    EXPECT_EQ(goods->currentText(), "冰柜");
    const qint64 id = goods->chosenId();
    EXPECT_EQ(id, server->scalar("select goodsid from aa_goods where tablecode='G02'").toLongLong());
    EXPECT_EQ(goods->chosenRow().value("tablecode").toString(), "G02");

    // The drop-down of a chosen row lists it alone; a second one closes without a query.
    ScriptedCalls calls(*session);
    goods->showPopup();
    EXPECT_EQ(listed(), QStringList{"G02"});
    EXPECT_EQ(calls.lastRequest(AA_Query).value(4), QString(" a.useflag=0 and (goodsid=%1)").arg(id));
    goods->showPopup();
    EXPECT_FALSE(goods->frameVisible());
    EXPECT_EQ(calls.count(AA_Query), 1);

    // Typing makes the text no choice until a row is picked.
    typeText("洗");
    EXPECT_EQ(goods->chosenId(), 0);
    key(Qt::Key_Escape);
    EXPECT_FALSE(goods->frameVisible());
    EXPECT_EQ(goods->currentText(), "洗");
}

// A code, name or initials typed in full names its row: Enter takes that row, not the
// first one listed (a goods item listed earlier whose name merely holds the text), also
// when Enter comes before the search was answered. Without a row of exactly the text the
// first row stays the one taken.
TEST_P(PickerFrame, ATextTypedInFullTakesItsRowNotTheFirstListed)
{
    addGoods({"G05|配件G10", "G12|滤网架", "G10|滤网", "G11|冰"});
    const struct {
        const char *typed;
        QStringList listed;
        const char *taken;
    } cases[] = {
        {"g10", {"G05", "G10"}, "G10"},       // a code, in other letter case
        {"滤网", {"G12", "G10"}, "G10"},      // a name
        {"LW", {"G12", "G10"}, "G10"},        // the initials
        {"冰", {"G01", "G02", "G11"}, "G11"}, // a name held by longer names listed before it
        {"洗", {"G03"}, "G03"},               // no row of exactly the text: the first
        {"网", {"G12", "G10"}, "G12"},
    };
    for (const auto &c : cases) {
        goods->setChosen(0, QString());
        typeText(QString::fromUtf8(c.typed));
        EXPECT_EQ(listed(), c.listed) << c.typed;
        EXPECT_EQ(goods->rows().value(goods->rows().currentRow(), u"tablecode").toString(), c.taken) << c.typed;
        key(Qt::Key_Return);
        EXPECT_EQ(goods->chosenRow().value("tablecode").toString(), c.taken) << c.typed;
        EXPECT_EQ(goods->chosenId(),
                  server->scalar("select goodsid from aa_goods where tablecode=?", {QString::fromLatin1(c.taken)})
                      .toLongLong())
            << c.typed;
        goods->setFocus();
    }

    // Enter before the search was answered: the search runs first, then its row is taken.
    goods->setChosen(0, QString());
    goods->setSearchDelay(60000);
    goods->lineEdit()->setText("滤网");
    emit goods->lineEdit()->textEdited("滤网");
    key(Qt::Key_Return);
    EXPECT_EQ(goods->chosenRow().value("tablecode").toString(), "G10");
    EXPECT_EQ(goods->currentText(), "滤网");
}

// Letters and digits typed in full width (an input method left in that mode) find the
// codes, initials and names that hold them in half width, when nothing holds them as
// typed; a name that holds them in full width is found as typed, with one request.
TEST_P(PickerFrame, FullWidthLettersAndDigitsFindTheirHalfWidthForms)
{
    addGoods({"G05|ＴＣＬ空调", "G06|TCL彩电"});
    const struct {
        const char *typed;
        QStringList listed;
        int requests;
    } cases[] = {
        {"ｂｘ", {"G01"}, 2},   // the initials of 冰箱
        {"ｇ０３", {"G03"}, 2}, // a code
        {"ＴＣＬ", {"G05"}, 1}, // held in full width: as typed
        {"ｘｙｚ", {}, 2},      // nothing in either width
    };
    for (const auto &c : cases) {
        ScriptedCalls calls(*session);
        typeText(QString::fromUtf8(c.typed));
        EXPECT_EQ(listed(), c.listed) << c.typed;
        EXPECT_EQ(calls.count(AA_Query), c.requests) << c.typed;
    }
    typeText(QString::fromUtf8("ｂｘ"));
    key(Qt::Key_Return);
    EXPECT_EQ(goods->chosenRow().value("tablecode").toString(), "G01");
    EXPECT_EQ(goods->currentText(), "冰箱");
}

// The row of a choice belongs to it: a choice set from outside (a loaded or quoted
// record, an emptied box) to another id drops the columns of the row picked before,
// which a form reading them on leaving the box took for the new choice's (the earlier
// customer's contact and address written into a quoted bill of another customer).
TEST_P(PickerFrame, AChoiceSetToAnotherIdKeepsNoColumnsOfTheRowPickedBefore)
{
    typeText("冰柜");
    key(Qt::Key_Return);
    const qint64 fridge = goods->chosenId();
    ASSERT_EQ(goods->chosenRow().value("tablecode").toString(), "G02");
    // The same choice set again (a form writing back what was picked) keeps its row.
    goods->setChosen(fridge, "冰柜");
    EXPECT_EQ(goods->chosenRow().value("tablecode").toString(), "G02");

    const qint64 washer = server->scalar("select goodsid from aa_goods where tablecode='G03'").toLongLong();
    for (const qint64 id : {washer, qint64(0)}) {
        goods->setChosen(fridge, "冰柜");
        goods->setChosen(id, id ? "洗衣机" : "");
        EXPECT_EQ(goods->chosenId(), id);
        EXPECT_TRUE(goods->chosenRow().isEmpty()) << id;
    }
    // Esc after typing gives back the choice set, with no row of another record.
    goods->setChosen(washer, "洗衣机");
    goods->setFocus();
    typeText("冰");
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    EXPECT_EQ(goods->chosenId(), washer);
    EXPECT_EQ(goods->currentText(), "洗衣机");
    EXPECT_TRUE(goods->chosenRow().isEmpty());
}

// A click takes the row clicked in the list as shown, also while the search for a
// letter typed since still waits: that search replaced the list under the click, and the
// row taken was another one (冰箱 for a click on 冰柜).
TEST_P(PickerFrame, AClickTakesTheRowClickedWhileASearchStillWaits)
{
    host->show();
    typeText("冰");
    ASSERT_EQ(listed(), (QStringList{"G01", "G02"}));
    goods->setSearchDelay(60000);
    goods->lineEdit()->setText("冰箱");
    emit goods->lineEdit()->textEdited("冰箱");
    ASSERT_EQ(listed(), (QStringList{"G01", "G02"})) << "the search waits";

    auto *view = goods->frame()->findChild<QTableView *>();
    ASSERT_NE(view, nullptr);
    ScriptedCalls calls(*session);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
    EXPECT_FALSE(goods->frameVisible());
    EXPECT_EQ(goods->chosenRow().value("tablecode").toString(), "G02");
    EXPECT_EQ(goods->currentText(), "冰柜");
    EXPECT_EQ(goods->chosenId(), server->scalar("select goodsid from aa_goods where tablecode='G02'").toLongLong());
    EXPECT_EQ(calls.count(AA_Query), 0) << "the waiting search was dropped";
}

// Esc gives up the typing: the first closes the list, the next gives the box back the
// choice it held (the box showed a name it did not hold, and a save settled that name),
// and one more, the box holding its choice, closes the window. A box with no choice
// goes back to empty.
TEST_P(PickerFrame, EscGivesBackTheChoiceTheTypingStartedFrom)
{
    host->show();
    typeText("冰");
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    const qint64 fridge = goods->chosenId();
    ASSERT_NE(fridge, 0);
    ASSERT_EQ(goods->currentText(), "冰柜");
    goods->setFocus();

    typeText("洗");
    key(Qt::Key_Escape);
    EXPECT_FALSE(goods->frameVisible());
    EXPECT_EQ(goods->currentText(), "洗") << "the first Esc closes the list only";
    key(Qt::Key_Escape);
    EXPECT_EQ(goods->currentText(), "冰柜");
    EXPECT_EQ(goods->chosenId(), fridge);
    EXPECT_EQ(goods->chosenRow().value("tablecode").toString(), "G02");
    EXPECT_TRUE(host->isVisible()) << "the Esc that gave the choice back closed the window";
    EXPECT_TRUE(settlePickers(host.get()));
    EXPECT_EQ(goods->chosenId(), fridge) << "a save after Esc keeps the choice";

    // Typed with no choice before: Esc with the list hidden empties the box.
    goods->setChosen(0, QString());
    typeText("冰");
    goods->hidePopup();
    key(Qt::Key_Escape);
    EXPECT_EQ(goods->currentText(), QString());
    EXPECT_EQ(goods->chosenId(), 0);
    EXPECT_TRUE(host->isVisible());

    // The box holding its choice: Esc is the window's.
    key(Qt::Key_Escape);
    EXPECT_FALSE(host->isVisible());
}

// The lists that join a second table with a name (settlement methods and their account,
// staff and their department) find what is typed: an unqualified name was ambiguous, the
// gate refused the search and the drop-down stayed empty.
TEST_P(PickerFrame, JoinedListsFindWhatIsTyped)
{
    const qint64 account = server->insert("insert into aa_chargeaccount (name, namecode) values ('现金账户', 'XJZH')",
                                          {}, "chargeaccountid");
    server->exec("insert into aa_chargetype (name, namecode, chargeaccountid) values ('现金', 'XJ', ?)", {account});
    const qint64 dept =
        server->insert("insert into aa_department (name, namecode) values ('维修部', 'WXB')", {}, "departmentid");
    server->exec("insert into aa_staff (tablecode, name, namecode, departmentid) values ('T9', '李工', 'LG', ?)",
                 {dept});
    const struct {
        int query;
        const char *idField, *typed, *found;
    } cases[] = {{23, "chargetypeid", "现金", "现金"}, {35, "staffid", "李", "李工"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        PickerCombo box(PickerProfile::oneColumn(c.query, QString::fromLatin1(c.idField), QStringLiteral("没有")),
                        host.get());
        box.show();
        box.setFocus();
        const QString typed = QString::fromUtf8(c.typed);
        box.lineEdit()->setText(typed);
        emit box.lineEdit()->textEdited(typed);
        ASSERT_TRUE(QTest::qWaitFor([&] { return box.frameVisible(); }, 10000));
        QApplication::processEvents();
        ASSERT_EQ(box.rows().rowCount(), 1);
        EXPECT_EQ(box.rows().value(0, u"name").toString(), QString::fromUtf8(c.found));
    }
}

// A customer drop-down of a large account set asks for one page, uncounted: with every
// customer in one answer each keystroke of a million-customer set froze the form. A
// search fetches the first page of its matches the same way; a small list comes whole.
TEST_P(PickerFrame, CustomerListsFetchOnePageSmallListsComeWhole)
{
    const int total = 200;
    const int page = addCustomers(total);
    ASSERT_LT(page, total);

    PickerCombo box(customers(), host.get());
    box.show();
    box.setFocus();
    ScriptedCalls calls(*session);
    box.showPopup();
    ASSERT_EQ(calls.count(AA_Query), 1);
    EXPECT_EQ(calls.lastRequest(AA_Query).value(0), "1") << "a paged request";
    EXPECT_EQ(calls.lastRequest(AA_Query).value(7), "1") << "the page without its count";
    EXPECT_EQ(box.rows().rowCount(), page);
    EXPECT_EQ(box.rows().value(0, u"tablecode").toString(), "C0000");

    box.showPopup(); // closes the list
    box.lineEdit()->setText(QStringLiteral("客户1"));
    emit box.lineEdit()->textEdited(QStringLiteral("客户1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.count(AA_Query) == 2 && box.rows().isActive(); }, 10000));
    QApplication::processEvents();
    EXPECT_EQ(calls.lastRequest(AA_Query).value(0), "1");
    EXPECT_EQ(box.rows().rowCount(), page) << "111 customers match";
    EXPECT_EQ(box.rows().value(1, u"tablecode").toString(), "C0010");

    // The goods of the sample form: a short list, whole, in one unpaged request.
    for (int i = 0; i < page; ++i)
        server->exec("insert into aa_goods (tablecode, name, namecode, useflag) values (?, ?, 'SP', 0)",
                     {QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i)});
    typeText("商品");
    EXPECT_EQ(calls.lastRequest(AA_Query).value(0), "0");
    EXPECT_EQ(goods->rows().rowCount(), page);
}

// The machine-model boxes (the device editor's over the catalogue's list 49, the repair
// forms' over 76) list the models in use, which the data import brings by the ten
// thousand: a drop-down, a search and the way down the list each ask for one page, never
// for the whole catalogue; a stopped model is not offered. A model chosen before shows
// as chosen.
TEST_P(PickerFrame, MachineModelListsComeAPageAtATime)
{
    const QVariant set = server->scalar("select pagecount from xt_accountset order by accountsetid");
    const int page = set.toInt() > 0 ? set.toInt() : 30;
    const int total = 2 * page + 5;
    for (int i = 0; i < total; ++i)
        server->exec("insert into aa_repairmodal (name, namecode, useflag) values (?, ?, ?)",
                     {QStringLiteral("型号%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("XH%1").arg(i),
                      i % 10 == 3 ? 1 : 0});
    const int inUse = total - (total + 6) / 10;
    for (const int query : {49, 76}) {
        SCOPED_TRACE(query);
        PickerProfile models = PickerProfile::oneColumn(query, QStringLiteral("repairmodalid"),
                                                        QStringLiteral("该机器型号不存在，请重新选择！"));
        models.baseCondition = QStringLiteral(" a.useflag=0");
        models.searchCondition = QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%')");
        PickerCombo box(models, host.get());
        box.show();
        box.setFocus();
        ScriptedCalls calls(*session);
        const auto stoppedListed = [&box] {
            for (int r = 0; r < box.rows().rowCount(); ++r)
                if (box.rows().value(r, u"useflag").toBool())
                    return true;
            return false;
        };

        box.showPopup();
        ASSERT_EQ(calls.count(AA_Query), 1);
        EXPECT_EQ(calls.lastRequest(AA_Query).value(0), "1") << "a paged request";
        EXPECT_EQ(box.rows().rowCount(), page);
        EXPECT_FALSE(stoppedListed());
        // Down to the end of the list: a page a request, every model in use once.
        for (int n = 0; n < total + 5; ++n)
            QTest::keyClick(box.lineEdit(), Qt::Key_Down);
        EXPECT_EQ(box.rows().rowCount(), inUse);
        EXPECT_FALSE(stoppedListed());
        EXPECT_EQ(calls.count(AA_Query), inUse / page + 1);
        box.showPopup(); // closes the list

        // A search: page 1 of the models in use that match.
        calls.clear();
        box.lineEdit()->setText(QStringLiteral("型号"));
        emit box.lineEdit()->textEdited(QStringLiteral("型号"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return calls.count(AA_Query) == 1 && box.rows().isActive(); }, 10000));
        QApplication::processEvents();
        EXPECT_EQ(calls.lastRequest(AA_Query).value(0), "1");
        EXPECT_EQ(box.rows().rowCount(), page);
        EXPECT_FALSE(stoppedListed());
        QTest::keyClick(box.lineEdit(), Qt::Key_Escape);

        // A stopped model a device names already shows as its choice.
        const qint64 stopped =
            server->scalar("select repairmodalid from aa_repairmodal where name=?", {QStringLiteral("型号0003")})
                .toLongLong();
        box.setChosen(stopped, QStringLiteral("型号0003"));
        EXPECT_EQ(box.currentText(), QStringLiteral("型号0003"));
        EXPECT_EQ(box.chosenId(), stopped);
    }
}

// A name typed in full is taken from a long list whatever stands before it: Enter on a
// search whose loaded rows only contain the name (KFR-35GW/0 ...) asks once more, for
// the rows of that very name, lists them first and takes KFR-35. A keystroke asks for
// one page only, and a row the clerk moved to is taken as it is.
TEST_P(PickerFrame, ANameTypedInFullIsTakenFromALongList)
{
    const QVariant set = server->scalar("select pagecount from xt_accountset order by accountsetid");
    const int page = set.toInt() > 0 ? set.toInt() : 30;
    for (int i = 0; i < page + 5; ++i)
        server->exec("insert into aa_repairmodal (name, namecode, useflag) values (?, 'KFR', 0)",
                     {QStringLiteral("KFR-35GW/%1").arg(i)});
    const qint64 wanted = server->insert(
        "insert into aa_repairmodal (name, namecode, useflag) values ('KFR-35', 'KFR', 0)", {}, "repairmodalid");
    addCustomers(page + 5);
    server->exec(
        "insert into aa_company (tablecode, name, namecode, customer, useflag) values ('Z9', '客户', 'KH', 1, 0)");
    const qint64 customer = server->scalar("select companyid from aa_company where tablecode='Z9'").toLongLong();
    struct Case {
        const char *what;
        PickerProfile profile;
        QString typed;
        qint64 id;
    };
    PickerProfile models =
        PickerProfile::oneColumn(49, QStringLiteral("repairmodalid"), QStringLiteral("该机器型号不存在，请重新选择！"));
    models.baseCondition = QStringLiteral(" a.useflag=0");
    models.searchCondition = QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%')");
    PickerProfile formModels = models;
    formModels.query = 76;
    const Case cases[] = {
        {"the device editor's models", models, QStringLiteral("KFR-35"), wanted},
        {"the repair forms' models", formModels, QStringLiteral("KFR-35"), wanted},
        {"the customers", customers(), QStringLiteral("客户"), customer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PickerCombo box(c.profile, host.get());
        box.show();
        box.setFocus();
        ScriptedCalls calls(*session);
        const auto search = [&] {
            calls.clear();
            box.setFocus();
            box.lineEdit()->setText(c.typed);
            emit box.lineEdit()->textEdited(c.typed);
            ASSERT_TRUE(QTest::qWaitFor([&] { return calls.count(AA_Query) == 1 && box.rows().isActive(); }, 10000));
            QApplication::processEvents();
            EXPECT_EQ(box.rows().rowCount(), page) << "a keystroke asks for one page";
        };
        search();
        QTest::keyClick(box.lineEdit(), Qt::Key_Return);
        EXPECT_EQ(calls.count(AA_Query), 2) << "the page and, at Enter, the rows of the name";
        EXPECT_EQ(box.chosenId(), c.id);
        EXPECT_EQ(box.currentText(), c.typed);
        EXPECT_EQ(box.rows().value(0, u"name").toString(), c.typed);
        EXPECT_EQ(box.rows().rowCount(), page + 1);
        EXPECT_FALSE(box.rows().hasChanges());

        // A row the clerk moved to is his choice, even with the name further down.
        search();
        QTest::keyClick(box.lineEdit(), Qt::Key_Down);
        QTest::keyClick(box.lineEdit(), Qt::Key_Up);
        QTest::keyClick(box.lineEdit(), Qt::Key_Return);
        EXPECT_EQ(calls.count(AA_Query), 1);
        EXPECT_NE(box.chosenId(), c.id);
    }
}

// The customer drop-down pages on as the clerk goes down the list: scrolling to its
// bottom or moving to its last row (End, Down) fetches the next page of the same
// condition and appends it, the current row and the text staying, until a short page;
// every customer comes once, in order, and none enters the rows' change log. A row of a
// later page is picked as any other; a search starts at page 1 of its matches and pages
// on the same way, and a page asked for the list before it is never appended to it.
TEST_P(PickerFrame, CustomerListPagesOnAsTheClerkScrolls)
{
    const int total = 200;
    const int page = addCustomers(total);
    ASSERT_LT(page * 2, total);
    PickerCombo box(customers(), host.get());
    box.show();
    box.setFocus();
    ScriptedCalls calls(*session);
    const auto codes = [&box] {
        QStringList out;
        for (int r = 0; r < box.rows().rowCount(); ++r)
            out << box.rows().value(r, u"tablecode").toString();
        return out;
    };
    const auto expected = [](const QVector<int> &numbers) {
        QStringList out;
        for (int i : numbers)
            out << QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0'));
        return out;
    };
    QVector<int> all(total);
    std::iota(all.begin(), all.end(), 0);
    const auto press = [&box](int k) { QTest::keyClick(box.lineEdit(), Qt::Key(k)); };

    box.showPopup();
    ASSERT_EQ(box.rows().rowCount(), page);
    const QString condition = calls.lastRequest(AA_Query).value(4);
    QApplication::processEvents(); // the grid lays out its rows
    QScrollBar *bar = box.frame()->findChild<QTableView *>()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.rows().rowCount() > page; }, 10000));
    EXPECT_EQ(calls.count(AA_Query), 2);
    const QStringList second = calls.lastRequest(AA_Query);
    EXPECT_EQ(second.value(3), "2") << "page 2";
    EXPECT_EQ(second.value(4), condition) << "of the same condition";
    EXPECT_EQ(second.value(7), "1") << "uncounted";
    EXPECT_EQ(box.rows().rowCount(), 2 * page);
    EXPECT_EQ(box.rows().currentRow(), 0);
    QApplication::processEvents();
    EXPECT_LT(bar->value(), bar->maximum()) << "the view stays where it was scrolled to";
    EXPECT_EQ(box.currentText(), QString());

    // End moves to the last row fetched and fetches the page after it.
    press(Qt::Key_End);
    EXPECT_EQ(box.rows().rowCount(), 3 * page);
    EXPECT_EQ(box.rows().currentRow(), 2 * page - 1);
    EXPECT_EQ(calls.lastRequest(AA_Query).value(3), "3");
    // Down to the end of the list: every customer once, in order, then no more requests.
    for (int n = 0; n < total + 5; ++n)
        press(Qt::Key_Down);
    EXPECT_EQ(codes(), expected(all));
    EXPECT_EQ(calls.count(AA_Query), total / page + 1);
    press(Qt::Key_End);
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    EXPECT_EQ(calls.count(AA_Query), total / page + 1) << "the short page was the last";
    EXPECT_FALSE(box.rows().hasChanges());

    // A row of page 2 picked with Enter.
    press(Qt::Key_Home);
    for (int n = 0; n < page + 5; ++n)
        press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(box.currentText(), QStringLiteral("客户%1").arg(page + 5));
    EXPECT_EQ(box.chosenId(),
              server->scalar("select companyid from aa_company where tablecode=?", {expected({page + 5}).value(0)})
                  .toLongLong());

    // A search after the scrolling: page 1 of its matches, then their page 2.
    calls.clear();
    box.setFocus();
    box.lineEdit()->setText(QStringLiteral("客户1"));
    emit box.lineEdit()->textEdited(QStringLiteral("客户1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.count(AA_Query) == 1 && box.rows().isActive(); }, 10000));
    QApplication::processEvents();
    EXPECT_EQ(calls.lastRequest(AA_Query).value(3), "1");
    QVector<int> matches{1};
    for (int i = 10; i < 20; ++i)
        matches << i;
    for (int i = 100; i < 200; ++i)
        matches << i;
    EXPECT_EQ(codes(), expected(matches.mid(0, page)));
    EXPECT_EQ(box.currentText(), QStringLiteral("客户1"));
    press(Qt::Key_End);
    EXPECT_EQ(calls.lastRequest(AA_Query).value(3), "2");
    EXPECT_EQ(calls.lastRequest(AA_Query).value(4), calls.callsOf(AA_Query).value(0).args.value(0).toList().value(4));
    EXPECT_EQ(codes(), expected(matches.mid(0, 2 * page)));
    EXPECT_EQ(box.currentText(), QStringLiteral("客户1"));
    EXPECT_EQ(box.chosenId(), 0);

    // A scroll to the bottom whose page is still to be asked for when another list is
    // opened: the page is not asked for, and nothing is appended to the new list.
    QApplication::processEvents();
    bar->setValue(bar->maximum());
    box.showPopup(); // closes the list
    box.showPopup(); // and opens the whole list again
    const int asked = calls.count(AA_Query);
    QApplication::processEvents();
    EXPECT_EQ(calls.count(AA_Query), asked);
    EXPECT_EQ(codes(), expected(all.mid(0, page)));
}

// A customer list exactly one page long ends with its first page: going down to its
// last row asks for no page after it (an empty page 2 was asked for every time), and one
// row more than a page still fetches the second page with that row.
TEST_P(PickerFrame, AListOfExactlyOnePageAsksForNoPageAfterIt)
{
    const int page = addCustomers(0);
    for (const int total : {page, page + 1}) {
        SCOPED_TRACE(total);
        server->exec("delete from aa_company where companyid>1");
        addCustomers(total);
        PickerCombo box(customers(), host.get());
        box.show();
        box.setFocus();
        ScriptedCalls calls(*session);
        box.showPopup();
        ASSERT_EQ(box.rows().rowCount(), page);
        for (int n = 0; n < page + 3; ++n)
            QTest::keyClick(box.lineEdit(), Qt::Key_Down);
        QTest::keyClick(box.lineEdit(), Qt::Key_End);
        EXPECT_EQ(box.rows().rowCount(), total);
        EXPECT_EQ(calls.count(AA_Query), total == page ? 1 : 2);
        EXPECT_EQ(box.rows().value(total - 1, u"tablecode").toString(),
                  QStringLiteral("C%1").arg(total - 1, 4, 10, QLatin1Char('0')));
    }
}

// A list paged by its key (the devices) asks for each next page after the last row
// shown, by that row's key: going down the list brings every device once, in order,
// also when a device not yet shown was deleted meanwhile (by page number the row after
// it would have been skipped).
TEST_P(PickerFrame, AListPagedByItsKeyBringsEveryRowOnce)
{
    const int page = addCustomers(1);
    const qint64 customer = server->scalar("select companyid from aa_company where tablecode='C0000'").toLongLong();
    const int total = 2 * page + 3;
    QStringList all;
    for (int i = 0; i < total; ++i) {
        all << QStringLiteral("SN%1").arg(i, 3, 10, QLatin1Char('0'));
        server->exec("insert into aa_devicedetail (customerid, sn1, useflag) values (?, ?, 0)", {customer, all.last()});
    }
    PickerProfile devices = PickerProfile::oneColumn(74, QStringLiteral("devicedetailid"), QStringLiteral("没有"));
    devices.textField = QStringLiteral("sn1");
    devices.columns = {{.field = QStringLiteral("sn1"), .width = 176}};
    PickerCombo box(devices, host.get());
    box.show();
    box.setFocus();
    ScriptedCalls calls(*session);
    box.showPopup();
    ASSERT_EQ(box.rows().rowCount(), page);
    server->exec("delete from aa_devicedetail where sn1=?", {all.takeAt(page + 1)});
    for (int n = 0; n < total + 3; ++n)
        QTest::keyClick(box.lineEdit(), Qt::Key_Down);
    QStringList listed;
    for (int r = 0; r < box.rows().rowCount(); ++r)
        listed << box.rows().value(r, u"sn1").toString();
    EXPECT_EQ(listed, all);
    const QVector<ScriptedCalls::Call> asked = calls.callsOf(AA_Query);
    ASSERT_GE(asked.size(), 2);
    const QVariantList second = asked[1].args.value(0).toList();
    EXPECT_EQ(second.value(8).toString(), "1") << "the page after a row";
    EXPECT_FALSE(second.value(9).toString().isEmpty()) << "by the row's key";
    EXPECT_EQ(asked.size(), 3) << "the third page came short and was the last";
}

// A typed % or _ matches itself: "5%" lists the goods whose name holds "5%", not every
// goods with a 5 in it, and "_" no goods without one.
TEST_P(PickerFrame, TypedWildcardsMatchThemselves)
{
    for (const char *g : {"G05|5%折扣", "G06|50升冰箱", "G07|A_1", "G08|AB1", "G09|C\\D"})
        server->exec(
            "insert into aa_goods (tablecode, name, namecode, useflag) values (?, ?, ?, 0)",
            {QString::fromUtf8(g).section('|', 0, 0), QString::fromUtf8(g).section('|', 1), QStringLiteral("X")});
    const struct {
        const char *typed;
        QStringList found;
    } cases[] = {{"5%", {"G05"}},   {"%", {"G05"}},  {"A_1", {"G07"}},     {"_", {"G07"}},
                 {"C\\D", {"G09"}}, {"50", {"G06"}}, {"A", {"G07", "G08"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        typeText(QString::fromUtf8(c.typed));
        EXPECT_EQ(listed(), c.found);
    }
}

// Blanks typed around the text are no part of the name sought; blanks inside it are.
TEST_P(PickerFrame, BlanksAroundTheTypedTextAreNoPartOfTheSearch)
{
    for (const char *g : {"G05|美的 冰箱", "G06|美的空调"})
        server->exec(
            "insert into aa_goods (tablecode, name, namecode, useflag) values (?, ?, ?, 0)",
            {QString::fromUtf8(g).section('|', 0, 0), QString::fromUtf8(g).section('|', 1), QStringLiteral("X")});
    const struct {
        QString typed;
        QStringList found;
    } cases[] = {{QString::fromUtf8("美的空调 "), {"G06"}},
                 {QString::fromUtf8("\u3000美的空调"), {"G06"}},
                 {QString::fromUtf8("美的 "), {"G05", "G06"}},
                 {QString::fromUtf8("美的 冰"), {"G05"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        typeText(c.typed);
        EXPECT_EQ(listed(), c.found);
    }
}

// The picker's fill of a search condition: the typed text escaped in like patterns only,
// each pattern followed by the escape unless it names one; quotes doubled everywhere.
TEST(PickerSearch, TypedTextIsEscapedInLikePatternsOnly)
{
    const struct {
        const char *condition, *typed, *filled;
    } cases[] = {
        {" (name like '%%1%' or namecode like '%%1%')", "5%_",
         " (name like '%5\\%\\_%' escape '\\' or namecode like '%5\\%\\_%' escape '\\')"},
        {" (a.name like '%%1%' or a.tablecode='%1') and a.useflag=0", "O'5%",
         " (a.name like '%O''5\\%%' escape '\\' or a.tablecode='O''5%') and a.useflag=0"},
        {" a.name like '%1%' escape '\\'", "a_b", " a.name like 'a\\_b%' escape '\\'"},
        {" a.name NOT LIKE '%%1' and a.remark='it''s'", "\\",
         " a.name NOT LIKE '%\\\\' escape '\\' and a.remark='it''s'"},
        {" a.companyid=%1", "7", " a.companyid=7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.condition);
        EXPECT_EQ(frames::likeFilled(QString::fromUtf8(c.condition), QString::fromUtf8(c.typed)),
                  QString::fromUtf8(c.filled));
    }
    EXPECT_EQ(frames::pickerCondition(PickerProfile::oneColumn(7, QStringLiteral("trafficid"), QString()), "1_"),
              " (name like '%1\\_%' escape '\\' or namecode like '%1\\_%' escape '\\')");
}

TEST_P(PickerFrame, NothingFoundAndLeavingWithoutAChoice)
{
    ScriptedCalls calls(*session);
    typeText("O'B");
    EXPECT_EQ(calls.lastRequest(AA_Query).value(4),
              " a.useflag=0 and (a.name like '%O''B%' escape '\\' or a.namecode like '%O''B%' escape '\\' or "
              "a.tablecode like '%O''B%' escape '\\')");
    EXPECT_EQ(listed(), QStringList{"G04"});
    typeText("没有这个");
    EXPECT_TRUE(listed().isEmpty());
    key(Qt::Key_Return);
    EXPECT_EQ(h.last(), "该产品不存在，请重新选择！");
    EXPECT_EQ(goods->chosenId(), 0);
    // A click elsewhere hides the frame; leaving the box with no choice clears it.
    auto *staff = host->findChild<PickerCombo *>("staff");
    QTest::mouseClick(staff, Qt::LeftButton);
    EXPECT_FALSE(goods->frameVisible());
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(goods, &out);
    EXPECT_EQ(goods->currentText(), QString());
}

// Another window taking the activation (the not-found message, the desk of an incoming
// call, another program) is no leaving of the box: the typed text stays and no check of
// the typed name runs; leaving the box afterwards still clears it.
TEST_P(PickerFrame, AnotherWindowActivatedIsNoLeavingOfTheBox)
{
    int checks = 0;
    PickerProfile models = PickerProfile::oneColumn(49, QStringLiteral("repairmodalid"), QString());
    models.searchCondition = QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%')");
    models.leftUnchosen = [&checks](PickerCombo &box) {
        ++checks;
        box.setChosen(0, QString());
    };
    auto *model = new PickerCombo(models, host.get());
    model->setObjectName(QStringLiteral("model"));
    host->layout()->addWidget(model);
    host->show();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->isActiveWindow(); }, 10000));

    for (PickerCombo *box : {goods, model}) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, 10000));
        box->lineEdit()->setText(QStringLiteral("没有这个"));
        emit box->lineEdit()->textEdited(QStringLiteral("没有这个"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->frameVisible(); }, 10000));

        QWidget other;
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return other.isActiveWindow(); }, 10000));
        EXPECT_EQ(box->currentText(), QStringLiteral("没有这个"));
        EXPECT_EQ(checks, 0);

        other.close();
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return host->isActiveWindow(); }, 10000));
        EXPECT_EQ(box->currentText(), QStringLiteral("没有这个"));
        host->findChild<PickerCombo *>("staff")->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(box->currentText(), QString()) << "left without a choice";
        EXPECT_FALSE(box->frameVisible());
    }
    EXPECT_EQ(checks, 1) << "the typed name is checked when the box is left";
}

// A search still waiting for its pause when the list closes (Esc, leaving the box) is
// dropped: run later, it would load the rows again under a list opened since and move
// its current row, so that a quick pick took another row.
TEST_P(PickerFrame, ClosingTheListDropsTheSearchStillWaiting)
{
    goods->setSearchDelay(60000);
    auto *pause = goods->findChild<QTimer *>();
    ASSERT_NE(pause, nullptr);
    goods->lineEdit()->setText("冰");
    emit goods->lineEdit()->textEdited("冰");
    ASSERT_TRUE(pause->isActive());
    key(Qt::Key_Escape);
    EXPECT_FALSE(goods->frameVisible());
    EXPECT_FALSE(pause->isActive()) << "Esc";

    goods->lineEdit()->setText("洗");
    emit goods->lineEdit()->textEdited("洗");
    ASSERT_TRUE(pause->isActive());
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(goods, &out);
    EXPECT_EQ(goods->currentText(), QString()) << "left without a choice";
    EXPECT_FALSE(pause->isActive()) << "leaving the box";
}

TEST_P(PickerFrame, TreeProfileSearchesCodesAndPaths)
{
    server->exec("insert into aa_goodstype (name, namecode, tablecode, levelcode, parentid) values ('家电', 'JD', 'A', "
                 "'01', -1)");
    server->exec("insert into aa_goodstype (name, namecode, tablecode, levelcode, parentid) values ('空调', 'KT', 'B', "
                 "'0101', 1)");
    auto *types = host->findChild<PickerCombo *>("goodstype");
    types->setFocus();
    types->lineEdit()->setText("0101");
    emit types->lineEdit()->textEdited("0101");
    ASSERT_TRUE(QTest::qWaitFor([&] { return types->rows().rowCount() == 1; }, 10000)) << types->rows().rowCount();
    types->pick();
    EXPECT_EQ(types->currentText(), "空调");
    EXPECT_GT(types->chosenId(), 0);
}

VENDREL_LIVE_BACKENDS(PickerFrame);
