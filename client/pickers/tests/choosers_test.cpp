// SPDX-License-Identifier: GPL-3.0-or-later
// The shared pickers and choosers through a real server on both backends: the named
// column profiles of the staff and company lists (a searched "shop=1" is a text),
// the operator's own stores in the store picker and chooser, a store added on the
// spot chosen at once, a double click after a title click, the price chooser's
// request and its empty list after a failure, the batch result dialog and the
// service-mode chooser opened by their form classes.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/chooser.h"
#include "client/frames/pickers.h"
#include "client/frames/rowstyle.h"
#include "client/frames/tests/frametest.h"
#include "client/login/shell.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace vendrel;
using namespace frametest;

namespace {

QStringList fieldsOf(const PickerProfile &p)
{
    QStringList out;
    for (const Column &c : p.columns)
        out << c.field + ":" + QString::number(c.width);
    return out;
}

class Choosers : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (!server)
            return;
        PickerCombo::defaultSearchDelay() = 0;
    }
    qint64 store(const QString &name, int typeflag, int useflag)
    {
        return server->insert("insert into aa_store (name, typeflag, useflag) values (?, ?, ?)",
                              {name, typeflag, useflag}, "storeid");
    }
    // The operator's login as the login dialog finishes it: his record read (his
    // stores), then published.
    void loginWithStores(const QList<qint64> &stores)
    {
        loginOperator({});
        const qint64 me = clientContext().currentStaffId();
        for (qint64 s : stores)
            server->exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {me, s});
        session->readOperatorRecord();
        PublishSession(*session);
    }
    static QStringList names(RowSet &rows)
    {
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, u"name").toString();
        return out;
    }
    Headless h;
};

} // namespace

TEST(PickerProfiles, ColumnsAreNamedByTheHost)
{
    const struct {
        const char *what;
        PickerProfile profile;
        QStringList columns;
        bool scroll;
    } cases[] = {
        {"staff", PickerProfile::staff(" a.useflag=0", "x"), {"tablecode:60", "name:100"}, false},
        {"customers",
         PickerProfile::companies(CompanyColumns::Customer, " a.customer=1", "x"),
         {"name:100", "adr:400"},
         true},
        {"partners",
         PickerProfile::companies(CompanyColumns::Partner, " a.provider=1", "x"),
         {"tablecode:60", "name:300"},
         false},
        // A customer list whose base condition happens to mention "shop=1" keeps its columns.
        {"customers, shop=1 in a text",
         PickerProfile::companies(CompanyColumns::Customer, " a.customer=1 and a.adr<>'shop=1'", "x"),
         {"name:100", "adr:400"},
         true},
        {"tree", PickerProfile::tree(29, "servicetypeid", "x"), {"name:100", "tablecode:40", "levelcode:120"}, false},
        {"stores", PickerProfile::stores(" a.useflag=0", "x"), {"name:176"}, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fieldsOf(c.profile), c.columns) << c.what;
        EXPECT_EQ(c.profile.horizontalScroll, c.scroll) << c.what;
    }
    // The goods editor's store list is every store in use: the server decides who sees them all.
    EXPECT_FALSE(PickerProfile::stores("", "x").ownStoresOnly);
    EXPECT_EQ(PickerProfile::stores("", "x").query, 240);
    EXPECT_TRUE(bool(PickerProfile::stores("", "x").redText));
    EXPECT_FALSE(PickerProfile::oneColumn(19, "serviceplanid", "x").ownStoresOnly);
}

TEST(PickerProfiles, OwnStoresClause)
{
    const QString clause = " exists(select 1 from aa_staffstore aa where aa.storeid=a.storeid and aa.staffid=7)";
    const struct {
        bool restricted;
        QString condition, expected;
    } cases[] = {
        {true, "", clause},
        {true, " a.useflag=0", " a.useflag=0 and" + clause},
        {false, "", ""},
        {false, " a.useflag=0", " a.useflag=0"},
    };
    for (const auto &c : cases) {
        OperatorInfo op;
        op.staffId = 7;
        op.storeRestricted = c.restricted;
        clientContext().setOperator(op);
        EXPECT_EQ(withOwnStores(c.condition), c.expected) << c.restricted << c.condition.toStdString();
    }
    clientContext().clearOperator();
}

TEST_P(Choosers, CompanyPickerSearchesTextsAndKeepsItsColumns)
{
    server->exec("insert into aa_company (tablecode, name, namecode, adr, customer) values "
                 "('C1', '张三', 'ZS', '解放路 shop=1 号', 1), ('C2', '李四', 'LS', '人民路', 1)");
    PickerProfile p = PickerProfile::companies(CompanyColumns::Customer, " a.customer=1", "该客户不存在！");
    p.searchCondition = " (a.name like '%%1%' or a.adr like '%%1%')";
    FrameWindow host(nullptr);
    auto *box = new PickerCombo(p, &host);
    host.show();
    box->lineEdit()->setText("shop=1");
    emit box->lineEdit()->textEdited("shop=1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->frameVisible(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->rows().rowCount() == 1; }, 10000)) << box->rows().rowCount();
    EXPECT_EQ(box->rows().value(0, u"name").toString(), "张三");
    auto *grid = box->frame()->findChild<DataGrid *>("DBGridEh1");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->column(0).field, "name");
    EXPECT_EQ(grid->column(1).field, "adr");
    EXPECT_NE(grid->view()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_P(Choosers, StorePickerListsTheOperatorsOwnStores)
{
    const qint64 a = store("一号库", 0, 0), b = store("废品库", 1, 0);
    store("二号库", 0, 0);
    store("旧库", 0, 1);
    const PickerProfile p = PickerProfile::stores(" a.useflag=0", "该仓库不存在，请重新选择！");
    auto listed = [&] {
        FrameWindow host(nullptr);
        auto *box = new PickerCombo(p, &host);
        host.show();
        box->showPopup();
        return names(box->rows());
    };
    EXPECT_EQ(listed(), (QStringList{"一号库", "废品库", "二号库"})) << "the administrator sees every store in use";
    loginWithStores({a, b});
    EXPECT_EQ(listed(), (QStringList{"一号库", "废品库"}));
}

TEST_P(Choosers, StoreChooserOwnStoresRedWasteAndAddedRows)
{
    const qint64 a = store("一号库", 0, 0), waste = store("废品库", 1, 0);
    store("二号库", 0, 0);
    store("旧库", 0, 1);
    loginWithStores({a, waste});
    auto d = open<ChooserDialog>("TForm_AA_Store_Select1");
    ASSERT_TRUE(d);
    EXPECT_EQ(names(d->rows()), (QStringList{"一号库", "废品库"}));
    EXPECT_GE(d->minimumWidth(), 430);
    EXPECT_GE(d->minimumHeight(), 500);
    auto *grid = d->findChild<DataGrid *>("DBGridEh1");
    auto *style = dynamic_cast<RowStyle *>(grid->view()->itemDelegate());
    ASSERT_NE(style, nullptr);
    EXPECT_FALSE(style->isRed(0));
    EXPECT_TRUE(style->isRed(1));
    EXPECT_EQ(d->rows().value(1, u"by_typeflag").toString(), "废品");

    // 新增 opens the store editor on the chooser's own rows: what it saves is listed
    // and chosen without a reload. (The editor belongs to the catalogues; a stand-in
    // keeps its contract where it is not registered.)
    const bool standIn = !FormRegistry::has(QString(), "TForm_AA_Store_Edit");
    if (standIn)
        FormRegistry::registerForm("TForm_AA_Store_Edit", [](const FormRequest &r, QWidget *owner) -> QWidget * {
            auto *e = new QDialog(owner);
            e->setObjectName("TForm_AA_Store_Edit");
            e->setProperty("editMode", r.args.value("editMode"));
            e->setProperty("listRows", r.args.value("listRows"));
            return e;
        });
    QVariantMap seen;
    h.drivers.push_back([&](QDialog *e) {
        seen = {{"editMode", e->property("editMode")}};
        auto *rows = qobject_cast<RowSet *>(e->property("listRows").value<QObject *>());
        if (standIn && rows) {
            const qint64 id =
                server->insert("insert into aa_store (name, typeflag, useflag) values ('三号库', 0, 0)", {}, "storeid");
            const int row = rows->appendRow();
            rows->setValue(row, u"storeid", id);
            rows->setValue(row, u"name", "三号库");
            rows->setValue(row, u"typeflag", 0);
        }
        return int(QDialog::Accepted);
    });
    trigger(d.get(), cmd::add);
    if (standIn)
        FormRegistry::unregisterForm("TForm_AA_Store_Edit");
    EXPECT_EQ(seen.value("editMode").toInt(), 0);
    ASSERT_EQ(d->rows().value(d->rows().currentRow(), u"name").toString(), "三号库");

    // A double click right after a title click chooses nothing; after a cell click it does.
    QTableView *view = grid->view();
    emit grid->titleClicked(2);
    const QModelIndex cell = view->model()->index(d->rows().currentRow(), 2);
    emit view->doubleClicked(cell);
    EXPECT_FALSE(d->confirmed());
    emit view->pressed(cell);
    emit view->doubleClicked(cell);
    EXPECT_TRUE(d->confirmed());
    EXPECT_EQ(d->property("chosenRow").toMap().value("name").toString(), "三号库");
}

// By keyboard alone, after the title sorted the list: the row the arrows reached is the
// row handed back, with its own id.
TEST_P(Choosers, TheRowReachedByTheArrowsAfterASortIsTheRowChosen)
{
    for (const char *n : {"A库", "C库", "B库"})
        store(QString::fromUtf8(n), 0, 0);
    auto d = open<ChooserDialog>("TForm_AA_Store_Select1");
    ASSERT_TRUE(d);
    auto *grid = d->findChild<DataGrid *>("DBGridEh1");
    const int name = grid->findColumn("name");
    QTableView *view = grid->view();
    emit view->horizontalHeader()->sectionClicked(name);
    emit view->horizontalHeader()->sectionClicked(name);
    ASSERT_EQ(names(d->rows()), (QStringList{"C库", "B库", "A库"})) << "sorted descending";
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, name));
    QTest::keyClick(view, Qt::Key_Down);
    ASSERT_EQ(d->rows().currentRow(), 1);
    trigger(d.get(), "confirm");
    ASSERT_TRUE(d->confirmed());
    const qint64 b = server->scalar("select storeid from aa_store where name = 'B库'").toLongLong();
    EXPECT_EQ(d->property("chosenRow").toMap().value("name").toString(), "B库");
    EXPECT_EQ(d->property("chosenRow").toMap().value("storeid").toLongLong(), b);
    EXPECT_EQ(d->chosenIds(), QList<qint64>{b});
}

// By keyboard alone: Enter in the rows takes the row the arrows reached (after a title
// sort too), as a double click would; a chooser with a search box is searched by Enter
// there, and Down goes on into the rows. Enter in an empty list chooses nothing.
TEST_P(Choosers, EnterInTheRowsChoosesTheRowReached)
{
    const struct {
        const char *form;
        const char *table;
        const char *key;
        const char *search; // typed and sought by Enter in the box; none: no search box
    } cases[] = {
        {"TForm_AA_Store_Select1", "aa_store", "storeid", nullptr},
        {"TForm_AA_Storearea_Select1", "aa_storearea", "storeareaid", "区"},
    };
    const auto enter = [](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto d = open<ChooserDialog>(c.form);
        ASSERT_TRUE(d);
        ASSERT_TRUE(d->rows().isEmpty());
        auto *view = d->findChild<DataGrid *>("DBGridEh1")->view();
        enter(view);
        EXPECT_FALSE(d->confirmed()) << "an empty list";
        EXPECT_TRUE(d->isVisible());
    }
    for (const char *n : {"A区一号", "C区三号", "B区二号", "D库"}) {
        store(QString::fromUtf8(n), 0, 0);
        server->exec("insert into aa_storearea (name) values (?)", {QString::fromUtf8(n)});
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto d = open<ChooserDialog>(c.form);
        ASSERT_TRUE(d);
        auto *grid = d->findChild<DataGrid *>("DBGridEh1");
        QTableView *view = grid->view();
        auto *box = d->findChild<QLineEdit *>("Edit1");
        ASSERT_EQ(box != nullptr, c.search != nullptr);
        if (box) {
            // Sought and found nothing: Down and Enter choose nothing.
            box->setText(QString::fromUtf8("没有"));
            enter(box);
            ASSERT_TRUE(d->rows().isEmpty());
            EXPECT_TRUE(d->isVisible());
            QTest::keyClick(box, Qt::Key_Down);
            enter(view);
            EXPECT_FALSE(d->confirmed());
            EXPECT_TRUE(d->isVisible());
            box->setText(QString::fromUtf8(c.search));
            enter(box);
            ASSERT_EQ(d->rows().rowCount(), 3) << "Enter in the box searches";
            EXPECT_TRUE(d->isVisible());
        }
        const int name = grid->findColumn("name");
        emit view->horizontalHeader()->sectionClicked(name);
        emit view->horizontalHeader()->sectionClicked(name);
        const QStringList sorted = names(d->rows());
        ASSERT_GE(sorted.size(), 3);
        EXPECT_EQ(sorted.mid(sorted.size() - 3), (QStringList{"C区三号", "B区二号", "A区一号"})) << "sorted descending";
        if (box) {
            view->setCurrentIndex(QModelIndex());
            QTest::keyClick(box, Qt::Key_Down);
            EXPECT_EQ(d->focusWidget(), view) << "Down in the box goes into the rows";
            ASSERT_EQ(d->rows().currentRow(), 0) << "its first row";
        } else {
            view->setFocus();
            view->setCurrentIndex(view->model()->index(0, name));
        }
        const int target = sorted.indexOf("B区二号");
        for (int r = d->rows().currentRow(); r < target; ++r)
            QTest::keyClick(view, Qt::Key_Down);
        ASSERT_EQ(d->rows().currentRow(), target);
        enter(view);
        ASSERT_TRUE(d->confirmed());
        EXPECT_FALSE(d->isVisible());
        const qint64 b =
            server->scalar(QString("select %1 from %2 where name = 'B区二号'").arg(c.key, c.table)).toLongLong();
        EXPECT_EQ(d->property("chosenRow").toMap().value("name").toString(), "B区二号");
        EXPECT_EQ(d->chosenIds(), QList<qint64>{b});
    }
}

TEST_P(Choosers, EmptyChooserClosesWithNothingChosen)
{
    auto d = open<ChooserDialog>("TForm_AA_Store_Select1");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->rows().isEmpty());
    trigger(d.get(), "confirm");
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->confirmed());
    EXPECT_FALSE(d->property("confirmed").toBool());
}

TEST_P(Choosers, StorageAreaSearchNamesAndInitials)
{
    for (const char *n : {"A区一号", "B区二号", "C区", "D_1"})
        server->exec("insert into aa_storearea (name) values (?)", {QString::fromUtf8(n)});
    auto d = open<ChooserDialog>("TForm_AA_Storearea_Select1");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->rows().rowCount(), 4);
    auto *search = d->findChild<QLineEdit *>("Edit1");
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->hasFocus() || QApplication::focusWidget() == nullptr);
    ScriptedCalls calls(*session);
    search->setText("号");
    press(d.get(), "searchButton");
    EXPECT_TRUE(calls.lastRequest(AA_Query).value(4).contains(
        "a.name like '%号%' escape '\\' or a.namecode like '%号%' escape '\\'"))
        << calls.lastRequest(AA_Query).join('|').toStdString();
    EXPECT_EQ(d->rows().rowCount(), 2);
    // A typed _ matches itself only.
    search->setText("_");
    press(d.get(), "searchButton");
    ASSERT_EQ(d->rows().rowCount(), 1);
    EXPECT_EQ(d->rows().value(0, u"name").toString(), "D_1");
    // Blanks typed around the text are no part of what is sought.
    for (const QString &typed : {QString::fromUtf8("C区 "), QString::fromUtf8("\u3000C区\t")}) {
        search->setText(typed);
        press(d.get(), "searchButton");
        ASSERT_EQ(d->rows().rowCount(), 1) << typed.toStdString();
        EXPECT_EQ(d->rows().value(0, u"name").toString(), QString::fromUtf8("C区"));
    }
}

// Opened for a store (the goods editor's row), the storage-place chooser lists that
// store's places and those of no store, which the save takes, never another store's,
// which it refuses; a search and 刷新 keep to them. Opened for no store it lists all.
TEST_P(Choosers, StorageAreaForAStoreListsThePlacesTheStoreMayTake)
{
    const qint64 one = store("一号库", 0, 0), two = store("二号库", 0, 0);
    server->exec("insert into aa_storearea (name, namecode, storeid) values ('一库A区', 'YKAQ', ?)", {one});
    server->exec("insert into aa_storearea (name, namecode, storeid) values ('二库A区', 'EKAQ', ?)", {two});
    server->exec("insert into aa_storearea (name, namecode) values ('公共A区', 'GGAQ')");
    server->exec("insert into aa_storearea (name, namecode, storeid) values ('门口A区', 'MKAQ', 0)");
    const QStringList all{"一库A区", "二库A区", "公共A区", "门口A区"}, ofOne{"一库A区", "公共A区", "门口A区"};

    auto d = open<ChooserDialog>("TForm_AA_Storearea_Select1", {{"storeId", one}});
    ASSERT_TRUE(d);
    EXPECT_EQ(names(d->rows()), ofOne);
    auto *search = d->findChild<QLineEdit *>("Edit1");
    ASSERT_NE(search, nullptr);
    search->setText("A区");
    press(d.get(), "searchButton");
    EXPECT_EQ(names(d->rows()), ofOne);
    trigger(d.get(), cmd::refresh);
    EXPECT_EQ(names(d->rows()), ofOne);
    d.reset();

    for (const QVariantMap &args : {QVariantMap{}, QVariantMap{{"storeId", 0}}}) {
        auto any = open<ChooserDialog>("TForm_AA_Storearea_Select1", args);
        ASSERT_TRUE(any);
        EXPECT_EQ(names(any->rows()), all) << args.value("storeId").toString().toStdString();
    }
}

// 刷新 loads with the condition of the last 查询, not with what was typed since: text
// typed before any search leaves the whole list, text typed after a search keeps that
// search's rows.
TEST_P(Choosers, StorageAreaRefreshRepeatsTheLastSearch)
{
    for (const char *n : {"A区一号", "A区二号", "B区"})
        server->exec("insert into aa_storearea (name) values (?)", {QString::fromUtf8(n)});
    auto d = open<ChooserDialog>("TForm_AA_Storearea_Select1");
    ASSERT_TRUE(d);
    auto *search = d->findChild<QLineEdit *>("Edit1");
    ASSERT_NE(search, nullptr);
    const struct {
        const char *typed;
        bool searched;
        QStringList listed;
    } steps[] = {
        {"B区", false, {"A区一号", "A区二号", "B区"}},
        {"A区", true, {"A区一号", "A区二号"}},
        {"B区", false, {"A区一号", "A区二号"}},
        {"", true, {"A区一号", "A区二号", "B区"}},
    };
    for (const auto &s : steps) {
        search->setText(QString::fromUtf8(s.typed));
        if (s.searched)
            press(d.get(), "searchButton");
        else
            trigger(d.get(), cmd::refresh);
        EXPECT_EQ(names(d->rows()), s.listed) << s.typed << (s.searched ? " searched" : " refreshed");
    }
    // Enter in the search box searches and chooses nothing.
    search->setText("B区");
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(names(d->rows()), QStringList{"B区"});
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->confirmed());
}

TEST_P(Choosers, PriceChooserSendsItsRequestAndAFailureLeavesNothing)
{
    const qint64 goods = server->insert("insert into aa_goods (name, sprice) values ('空调', 3000)", {}, "goodsid");
    ScriptedCalls calls(*session);
    auto d = open<ChooserDialog>("TForm_AA_Price_Select1",
                                 {{"goodsId", goods}, {"priceBillKind", 3}, {"priceColumn", 1}, {"partnerId", 12}});
    ASSERT_TRUE(d);
    EXPECT_EQ(calls.lastRequest(AA_GetPrice), (QStringList{"0", "0", "3", "1", QString::number(goods), "12",
                                                           QString::number(clientContext().currentStaffId()), ""}));
    EXPECT_FALSE(d->rows().isEmpty());
    // Refresh after a failure: the list is empty and 确定 closes with nothing chosen.
    calls.refuse(AA_GetPrice, "价格取不到");
    trigger(d.get(), cmd::refresh);
    EXPECT_TRUE(d->rows().isEmpty());
    trigger(d.get(), "confirm");
    EXPECT_FALSE(d->confirmed());
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(h.shown.isEmpty()) << "the price chooser shows no message";
}

TEST_P(Choosers, ResultDialogAndServiceModeByFormClass)
{
    // Report use: "退出(&C)" alone, the labels name records, Esc leaves it open.
    auto report = open<QDialog>("TForm_AA_ShowBillInfo",
                                {{"report", true}, {"succeeded", QStringList{"(A1) 删除"}}, {"failed", QStringList{}}});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->windowTitle(), "提示");
    EXPECT_FALSE(report->findChild<QPushButton *>("BitBtn1")->isVisible());
    EXPECT_EQ(report->findChild<QPushButton *>("BitBtn3")->text(), "退出(&C)");
    EXPECT_TRUE(report->findChild<QLabel *>("Label1")->text().endsWith("的记录："));
    EXPECT_TRUE(report->findChild<QLabel *>("Label2")->text().endsWith("的记录："));
    EXPECT_EQ(report->findChild<QPlainTextEdit *>("Memo1")->toPlainText(), "(A1) 删除");
    QTest::keyClick(report.get(), Qt::Key_Escape);
    report->close();
    EXPECT_TRUE(report->isVisible());
    press(report.get(), "BitBtn3");
    EXPECT_FALSE(report->isVisible());
    EXPECT_FALSE(report->property("confirmed").toBool());
    // Question use: 是(&O) confirms.
    auto question = open<QDialog>("TForm_AA_ShowBillInfo", {{"failed", QStringList{"(B2) 状态已改变"}}});
    ASSERT_TRUE(question);
    EXPECT_EQ(question->windowTitle(), "是否继续当前操作？");
    press(question.get(), "BitBtn1");
    EXPECT_TRUE(question->property("confirmed").toBool());

    // Service mode: a double click before any row is chosen chooses nothing; 免服务费 is 2.
    auto mode = open<QDialog>("TForm_AA_Servicetype_Select1");
    ASSERT_TRUE(mode);
    auto *grid = mode->findChild<QTableWidget *>("StringGrid1");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->item(2, 1)->text(), "免服务费");
    emit grid->horizontalHeader()->sectionDoubleClicked(1);
    EXPECT_FALSE(mode->property("confirmed").toBool());
    EXPECT_EQ(mode->property("chosenRow").toInt(), 0);
    grid->setCurrentCell(2, 1);
    emit grid->cellDoubleClicked(2, 1);
    EXPECT_TRUE(mode->property("confirmed").toBool());
    EXPECT_EQ(mode->property("chosenRow").toInt() - 1, 2);
    EXPECT_FALSE(mode->isVisible());

    // By keyboard alone: Enter before any row is chosen chooses nothing; the arrows then
    // Enter take the row they reached, keypad Enter as well.
    for (const Qt::KeyboardModifiers keypad : {Qt::NoModifier, Qt::KeypadModifier}) {
        mode = open<QDialog>("TForm_AA_Servicetype_Select1");
        ASSERT_TRUE(mode);
        grid = mode->findChild<QTableWidget *>("StringGrid1");
        grid->setFocus();
        QTest::keyClick(grid, keypad ? Qt::Key_Enter : Qt::Key_Return, keypad);
        EXPECT_FALSE(mode->property("confirmed").toBool());
        EXPECT_TRUE(mode->isVisible());
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Down);
        EXPECT_EQ(mode->property("chosenRow").toInt(), 2);
        QTest::keyClick(grid, keypad ? Qt::Key_Enter : Qt::Key_Return, keypad);
        EXPECT_TRUE(mode->property("confirmed").toBool());
        EXPECT_EQ(mode->property("serviceType").toInt(), 1) << "免材料费";
        EXPECT_FALSE(mode->isVisible());
    }
}

VENDREL_LIVE_BACKENDS(Choosers);
