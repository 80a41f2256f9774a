// SPDX-License-Identifier: GPL-3.0-or-later
// The goods pickers of the bills, the barcode frame and the parts picked into the
// goods editor, against a real server on both backends.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/queryhelpers.h"
#include "client/frames/pagedlist.h"
#include "client/goods/barcodeinput.h"
#include "client/goods/goodseditor.h"
#include "client/login/shell.h"
#include "client/main/sessionsettings.h"
#include "goodstest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace goodstest;
using vendrel::client::frames::PagedList;
using vendrel::client::goods::BarcodeInput;
using vendrel::client::goods::GoodsEditor;

namespace {

class GoodsPickers : public GoodsFormTest {
protected:
    void SetUp() override
    {
        GoodsFormTest::SetUp();
        m_settings = sessionSettings();
    }
    void TearDown() override
    {
        sessionSettings() = m_settings;
        GoodsFormTest::TearDown();
    }
    static std::unique_ptr<QDialog> picker(const QString &formClass, const QVariantMap &args = {})
    {
        auto p = make<QDialog>(formClass, args);
        if (p)
            p->show();
        return p;
    }
    static RowSet &rowsOf(QWidget *w, const QString &name = QStringLiteral("ClientDataSet1"))
    {
        return *w->findChild<RowSet *>(name);
    }
    static QStringList codes(QWidget *w, const QString &field = QStringLiteral("tablecode"))
    {
        QStringList out = column(rowsOf(w), field);
        out.sort();
        return out;
    }
    // A click on the tick cell of the row whose code is given.
    static void tick(QWidget *w, const QString &code, const QString &field = QStringLiteral("tablecode"))
    {
        RowSet &rows = rowsOf(w);
        auto *view = w->findChild<DataGrid *>("DBGridEh1")->view();
        for (int r = 0; r < rows.rowCount(); ++r)
            if (rows.value(r, field).toString() == code)
                emit view->pressed(view->model()->index(r, 0));
    }
    static void search(QWidget *w, const QString &text)
    {
        type(w, "Edit3", text);
        trigger(w, "search");
    }

private:
    SessionSettings m_settings;
};

// Select1's commands, search and use-store tools all stand inside the picker.
TEST_P(GoodsPickers, BillsPickerKeepsItsToolsInsideTheWindow)
{
    store("主仓");
    auto p = picker("TForm_AA_GoodsItem_Select1");
    ASSERT_TRUE(p);
    QCoreApplication::processEvents();
    for (const char *name :
         {"SpBtOk", "SpBtClose", "Edit3", "BitBtn1", "CheckBox1", "ComboBox2", "Panel_HintCustomer"}) {
        auto *w = p->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        ASSERT_TRUE(w->isVisible()) << name;
        EXPECT_LE(w->mapTo(p.get(), QPoint(w->width(), 0)).x(), p->width()) << name << " past the right edge";
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name << " cut";
    }
    // At its least size the store tools stand below the search line, the search box
    // still one can type in, nothing past the right edge.
    p->resize(p->minimumSize());
    QCoreApplication::processEvents();
    auto rect = [&](const char *name) {
        auto *w = p->findChild<QWidget *>(QString::fromLatin1(name));
        EXPECT_TRUE(w && w->isVisible()) << name;
        return w ? QRect(w->mapTo(p.get(), QPoint(0, 0)), w->size()) : QRect();
    };
    const QRect search = rect("Edit3"), go = rect("BitBtn1"), box = rect("CheckBox1"),
                hint = rect("Panel_HintCustomer");
    EXPECT_GE(box.top(), search.bottom()) << "the store tools below the search line";
    for (const QRect &r : {search, go, box, hint})
        EXPECT_LE(r.right(), p->width());
    EXPECT_GE(search.width(), search.height() * 3) << "a search box one can type in";
}

// Select1: a ticked row needs its use store before the confirm passes; the store of
// the combo goes to the rows ticked while "本次使用仓库" is on; a double click in the
// store panel gives the current goods that store; the panel follows the kind radios.
TEST_P(GoodsPickers, BillsPickerNeedsAUseStoreForEveryTickedRow)
{
    sessionSettings().selectstore = true;
    const qint64 main = store("主仓"), waste = store("废品仓", 1);
    const qint64 g1 = goods("G1", "冰箱", {{"storeid", main}});
    goods("G2", "洗衣机", {{"storeid", main}});
    server->exec("insert into aa_partstore (goodsid, storeid, maxstock, minstock) values (?, ?, 0, 0), (?, ?, 0, 0)",
                 {g1, main, g1, waste});
    auto p = picker("TForm_AA_GoodsItem_Select1");
    ASSERT_TRUE(p);
    EXPECT_EQ(codes(p.get()), (QStringList{"G1", "G2"}));
    EXPECT_EQ(column(rowsOf(p.get()), "storeid"), (QStringList{"0", "0"})) << "a store is chosen every time";
    tick(p.get(), "G1");
    trigger(p.get(), "confirm");
    EXPECT_EQ(h.last(), "编号【G1】名称【冰箱】使用仓库不能为空，请双击分仓库存中的仓库！");
    EXPECT_FALSE(p->property("picked").toBool());
    EXPECT_TRUE(p->isVisible());

    // The store panel lists G1's stores; the waste radio narrows it; a double click
    // after a cell click gives G1 that store.
    RowSet &stock = rowsOf(p.get(), "ClientDataSet2");
    ASSERT_TRUE(rowsOf(p.get()).locate(u"tablecode", "G1"));
    EXPECT_EQ(column(stock, "by_store"), (QStringList{"主仓", "废品仓"}));
    p->findChild<QRadioButton *>("RadioGroup12")->click();
    EXPECT_EQ(column(stock, "by_store"), QStringList{"废品仓"});
    auto *stockView = p->findChild<DataGrid *>("DBGridEh2")->view();
    emit stockView->pressed(stockView->model()->index(0, 0));
    emit stockView->doubleClicked(stockView->model()->index(0, 0));
    EXPECT_EQ(rowsOf(p.get()).fieldValue(u"by_goodsstore").toString(), "废品仓");

    // The combo's store for the rows ticked with the box on.
    p->findChild<QCheckBox *>("CheckBox1")->setChecked(true);
    auto *combo = p->findChild<QComboBox *>("ComboBox2");
    combo->setCurrentIndex(combo->findText("主仓"));
    tick(p.get(), "G2");
    ASSERT_TRUE(rowsOf(p.get()).locate(u"tablecode", "G2"));
    EXPECT_EQ(rowsOf(p.get()).fieldValue(u"storeid").toLongLong(), main);
    h.clear();
    trigger(p.get(), "confirm");
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_TRUE(p->property("picked").toBool());
}

// Select1's filters: -1 lists goods with stock only, on every load, without the store
// panel; a brand narrows the first show only; the search doubles quotes and finds a
// typed % or _ as typed; an empty list confirms nothing.
TEST_P(GoodsPickers, BillsPickerFiltersAndSearches)
{
    const qint64 brand = server->insert("insert into aa_brand (name, namecode) values ('海尔', 'HE')", {}, "brandid");
    goods("G1", "O'Neil 冰箱", {{"goodstock", 3}, {"brandid", brand}});
    goods("G2", "洗衣机");
    goods("G3", "停用机", {{"useflag", 1}, {"goodstock", 1}});
    auto p = picker("TForm_AA_GoodsItem_Select1", {{"goodsFilter", -1}});
    EXPECT_EQ(codes(p.get()), QStringList{"G1"});
    EXPECT_FALSE(p->findChild<QTabWidget *>()->isVisible() &&
                 p->findChild<DataGrid *>("DBGridEh2")->isVisible()) << "no store panel";
    search(p.get(), "");
    EXPECT_EQ(codes(p.get()), QStringList{"G1"}) << "in stock after a search too";

    p = picker("TForm_AA_GoodsItem_Select1", {{"goodsFilter", brand}, {"useStore", false}});
    EXPECT_EQ(codes(p.get()), QStringList{"G1"});
    search(p.get(), "O'Neil");
    EXPECT_EQ(codes(p.get()), QStringList{"G1"});
    search(p.get(), "");
    EXPECT_EQ(codes(p.get()), (QStringList{"G1", "G2"})) << "the brand was for the first show";
    tick(p.get(), "G2");
    trigger(p.get(), "confirm");
    EXPECT_TRUE(p->property("picked").toBool()) << "no store needed when the bill takes none";

    // A typed % or _ matches itself, not any text.
    goods("G4", "节能50%");
    goods("G5", "节能5001");
    p = picker("TForm_AA_GoodsItem_Select1");
    search(p.get(), "50%");
    EXPECT_EQ(codes(p.get()), QStringList{"G4"});
    search(p.get(), "50_1");
    EXPECT_EQ(codes(p.get()), QStringList{});
    // The blanks around a text are not sought: a code pasted from a sheet's cell comes
    // with its line break, one typed with a blank or a tab after it.
    for (const char *typed : {"G5\r\n", "  G5 ", "G5\t"}) {
        search(p.get(), QString::fromLatin1(typed));
        EXPECT_EQ(codes(p.get()), QStringList{"G5"}) << typed;
    }

    p = picker("TForm_AA_GoodsItem_Select1");
    search(p.get(), "nothing like this");
    trigger(p.get(), "confirm");
    EXPECT_FALSE(p->property("picked").toBool());
    EXPECT_FALSE(p->isVisible());
}

// Paged on, the row the clerk reaches by keyboard on page 3 is the one handed back:
// ticked with Space in the picker for bills, the current row in the one-goods picker,
// after the title sorted the page; a tick on page 1 is not carried to page 3.
TEST_P(GoodsPickers, TheRowChosenOnALaterPageIsTheRowHandedBack)
{
    server->exec("update xt_accountset set pagecount = 2");
    for (int i = 1; i <= 7; ++i)
        goods(QStringLiteral("G%1").arg(i), QStringLiteral("冰箱%1").arg(i));
    for (const char *formClass : {"TForm_AA_GoodsItem_Select1", "TForm_AA_GoodsItem_Select3"}) {
        const bool ticks = QLatin1String(formClass).endsWith(QLatin1Char('1'));
        auto p = picker(QString::fromLatin1(formClass), {{"useStore", false}});
        ASSERT_TRUE(p);
        SCOPED_TRACE(formClass);
        EXPECT_EQ(codes(p.get()), (QStringList{"G1", "G2"}));
        auto *view = p->findChild<DataGrid *>("DBGridEh1")->view();
        view->setFocus();
        if (ticks)
            QTest::keyClick(view, Qt::Key_Space); // G1 on page 1
        trigger(p.get(), "next");
        trigger(p.get(), "next");
        RowSet &rows = rowsOf(p.get());
        EXPECT_EQ(codes(p.get()), (QStringList{"G5", "G6"}));
        // 名称 sorted twice: descending, 冰箱6 first.
        auto *grid = p->findChild<DataGrid *>("DBGridEh1");
        const int nameColumn = grid->findColumn("name");
        emit grid->titleClicked(nameColumn);
        emit grid->titleClicked(nameColumn);
        ASSERT_EQ(rows.value(0, u"tablecode").toString(), "G6");
        view->setCurrentIndex(view->model()->index(0, nameColumn));
        QTest::keyClick(view, Qt::Key_Down);
        ASSERT_EQ(rows.fieldValue(u"tablecode").toString(), "G5");
        if (ticks)
            QTest::keyClick(view, Qt::Key_Space);
        trigger(p.get(), "confirm");
        ASSERT_TRUE(p->property("picked").toBool());
        if (ticks) {
            QStringList ticked;
            for (int r = 0; r < rows.rowCount(); ++r)
                if (rows.value(r, u"selectflag").toBool())
                    ticked << rows.value(r, u"tablecode").toString();
            EXPECT_EQ(ticked, QStringList{"G5"});
        } else {
            EXPECT_EQ(rows.fieldValue(u"tablecode").toString(), "G5");
            EXPECT_EQ(rows.fieldValue(u"name").toString(), "冰箱5");
        }
    }
}

// By keyboard alone: Enter in the search box searches, Down goes on into the rows, and
// Enter there confirms as 确定 does (after a title sort too), the row ticked with Space
// or the current one; Enter in an empty list chooses nothing.
TEST_P(GoodsPickers, EnterInTheRowsConfirmsTheRowReached)
{
    for (int i = 1; i <= 3; ++i)
        goods(QStringLiteral("G%1").arg(i), QStringLiteral("冰箱%1").arg(i));
    goods("X1", "洗衣机");
    for (const char *formClass : {"TForm_AA_GoodsItem_Select1", "TForm_AA_GoodsItem_Select3"}) {
        const bool ticks = QLatin1String(formClass).endsWith(QLatin1Char('1'));
        SCOPED_TRACE(formClass);
        auto p = picker(QString::fromLatin1(formClass), {{"useStore", false}});
        ASSERT_TRUE(p);
        auto *box = p->findChild<QLineEdit *>("Edit3");
        auto *grid = p->findChild<DataGrid *>("DBGridEh1");
        ASSERT_TRUE(box && grid);
        QTableView *view = grid->view();
        box->setText("none");
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_EQ(codes(p.get()), QStringList{});
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        EXPECT_FALSE(p->property("picked").toBool()) << "an empty list";
        EXPECT_TRUE(p->isVisible());

        box->setText("G");
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_EQ(codes(p.get()).size(), 3) << "Enter in the box searches";
        const int nameColumn = grid->findColumn("name");
        // 名称 sorted twice: descending, 冰箱3 first.
        emit grid->titleClicked(nameColumn);
        emit grid->titleClicked(nameColumn);
        ASSERT_EQ(column(rowsOf(p.get()), "tablecode"), (QStringList{"G3", "G2", "G1"}));
        view->setCurrentIndex(QModelIndex());
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(p->focusWidget(), view) << "Down in the box goes into the rows";
        RowSet &rows = rowsOf(p.get());
        ASSERT_EQ(rows.currentRow(), 0);
        QTest::keyClick(view, Qt::Key_Down);
        if (ticks)
            QTest::keyClick(view, Qt::Key_Space);
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_TRUE(p->property("picked").toBool());
        EXPECT_FALSE(p->isVisible());
        if (ticks) {
            QStringList ticked;
            for (int r = 0; r < rows.rowCount(); ++r)
                if (rows.value(r, u"selectflag").toBool())
                    ticked << rows.value(r, u"tablecode").toString();
            EXPECT_EQ(ticked, QStringList{"G2"});
        } else {
            EXPECT_EQ(rows.fieldValue(u"tablecode").toString(), "G2");
        }
    }
}

// Select2 lists the stock rows of its store only; the transfer and waste bills hide
// zero and negative stock as the settings say, the others list every row.
TEST_P(GoodsPickers, StoreStockPickerListsItsStoreAndHidesStockAsSet)
{
    sessionSettings().hidezerostock = true;
    sessionSettings().hidenegativestock = true;
    const qint64 main = store("主仓"), other = store("东仓");
    const qint64 g1 = goods("G1", "冰箱"), g2 = goods("G2", "洗衣机"), g3 = goods("G3", "空调");
    server->exec("insert into aa_partstore (goodsid, storeid, stock) values (?, ?, 5), (?, ?, 0), (?, ?, -1), (?, ?, 7)",
                 {g1, main, g2, main, g3, main, g1, other});
    struct Case {
        int kind;
        QStringList found;
    };
    for (const Case &c : {Case{1, {"G1"}}, Case{5, {"G1"}}, Case{0, {"G1", "G2", "G3"}}, Case{7, {"G1", "G2", "G3"}}}) {
        auto p = picker("TForm_AA_GoodsItem_Select2", {{"storeId", main}, {"stockBillKind", c.kind}});
        ASSERT_TRUE(p);
        EXPECT_EQ(codes(p.get(), "by_goodsno"), c.found) << c.kind;
    }
    auto p = picker("TForm_AA_GoodsItem_Select2", {{"storeId", main}});
    search(p.get(), "冰");
    EXPECT_EQ(codes(p.get(), "by_goodsno"), QStringList{"G1"}) << "its store only after a search";
    tick(p.get(), "G1", "by_goodsno");
    EXPECT_TRUE(rowsOf(p.get()).value(0, u"by_selectflag").toBool());
    trigger(p.get(), "confirm");
    EXPECT_TRUE(p->property("picked").toBool());
    p = picker("TForm_AA_GoodsItem_Select2");
    EXPECT_TRUE(rowsOf(p.get()).isEmpty()) << "no store, no rows";
    EXPECT_EQ(p->findChild<QAction *>("confirm")->text(), "选定");
    EXPECT_EQ(p->findChild<QToolButton *>("SpBtOk")->text(), "确定");
}

// Select3: a brand at the first show, the current row picked.
TEST_P(GoodsPickers, OneGoodsPickerTakesTheCurrentRow)
{
    const qint64 brand = server->insert("insert into aa_brand (name, namecode) values ('海尔', 'HE')", {}, "brandid");
    goods("G1", "冰箱", {{"brandid", brand}});
    goods("G2", "洗衣机");
    auto p = picker("TForm_AA_GoodsItem_Select3", {{"brandId", brand}});
    EXPECT_EQ(codes(p.get()), QStringList{"G1"});
    search(p.get(), "洗");
    EXPECT_EQ(codes(p.get()), QStringList{"G2"});
    trigger(p.get(), "confirm");
    EXPECT_TRUE(p->property("picked").toBool());
    EXPECT_EQ(rowsOf(p.get()).fieldValue(u"tablecode").toString(), "G2");
}

// The barcode frame: the quote doubled, goods out of use not found, two goods of one
// code both found, an empty code sends nothing, a quantity not above 0 becomes 1.
TEST_P(GoodsPickers, BarcodeFrameFindsGoodsInUseByTheirCode)
{
    goods("G1", "冰箱", {{"barcode", "69'01"}});
    goods("G2", "冰箱二", {{"barcode", "69'01"}});
    goods("G3", "停用机", {{"barcode", "777"}, {"useflag", 1}});
    auto frame = make<BarcodeInput>("TForm_AA_Barcode_Input");
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->isVisible());
    frame->show();
    ScriptedCalls calls(*clientContext().server);
    auto *code = frame->findChild<QLineEdit *>("Edit_Barcode");
    auto enter = [&](const QString &text) {
        code->setText(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(code, &press);
    };
    enter("69'01");
    EXPECT_EQ(calls.lastRequest(AA_Query).value(4), " a.barcode='69''01' and a.useflag=0");
    EXPECT_EQ(codes(frame.get()), (QStringList{"G1", "G2"}));
    EXPECT_EQ(code->text(), "");
    enter("");
    EXPECT_EQ(calls.count(AA_Query), 1) << "an empty code sends nothing";
    EXPECT_EQ(frame->rows().rowCount(), 2);
    enter("777");
    EXPECT_TRUE(frame->rows().isEmpty());

    auto *qty = frame->findChild<QLineEdit *>("Edit_Qty");
    for (const auto &[typed, kept] : {std::pair{"0", "1"}, std::pair{"-2", "1"}, std::pair{"abc", "1"},
                                      std::pair{"0.5", "0.5"}}) {
        qty->setText(QString::fromLatin1(typed));
        emit qty->editingFinished();
        EXPECT_EQ(frame->quantity(), QString::fromLatin1(kept)) << typed;
    }
}

// A store-bound operator's login sets his default store (a good-goods store before a
// waste one); the goods he picks or scans take it in place of the goods' own default
// store. An operator bound to no store keeps the goods' store.
TEST_P(GoodsPickers, RestrictedOperatorsPickedGoodsTakeHisStore)
{
    const qint64 main = store("主仓"), waste = store("废品仓", 1), east = store("东仓");
    goods("G1", "冰箱", {{"storeid", main}, {"barcode", "6901"}});
    struct Case {
        const char *who;
        QList<qint64> stores;
        qint64 expected;
        const char *name;
    };
    for (const Case &c : {Case{"bound", {waste, east}, east, "东仓"}, Case{"free", {}, main, "主仓"}}) {
        loginOperator({}, QString::fromLatin1(c.who));
        for (qint64 s : c.stores)
            server->exec("insert into aa_staffstore (staffid, storeid) values (?, ?)",
                         {clientContext().currentStaffId(), s});
        session->readOperatorRecord();
        PublishSession(*session);
        EXPECT_EQ(clientContext().op().storeRestricted, !c.stores.isEmpty()) << c.who;

        auto p = picker("TForm_AA_GoodsItem_Select1");
        ASSERT_TRUE(p) << c.who;
        ASSERT_TRUE(rowsOf(p.get()).locate(u"tablecode", "G1")) << c.who;
        EXPECT_EQ(rowsOf(p.get()).fieldValue(u"storeid").toLongLong(), c.expected) << c.who;
        EXPECT_EQ(rowsOf(p.get()).fieldValue(u"by_goodsstore").toString(), QString::fromUtf8(c.name)) << c.who;
        tick(p.get(), "G1");
        trigger(p.get(), "confirm");
        EXPECT_TRUE(p->property("picked").toBool()) << c.who << h.texts().join('|').toStdString();

        auto frame = make<BarcodeInput>("TForm_AA_Barcode_Input");
        frame->findChild<QLineEdit *>("Edit_Barcode")->setText("6901");
        frame->lookUp();
        ASSERT_EQ(frame->rows().rowCount(), 1) << c.who;
        EXPECT_EQ(frame->rows().fieldValue(u"storeid").toLongLong(), c.expected) << c.who;
        EXPECT_EQ(frame->rows().fieldValue(u"by_goodsstore").toString(), QString::fromUtf8(c.name)) << c.who;
    }
    // With a store chosen every time the bound operator's store is not proposed either.
    sessionSettings().selectstore = true;
    loginOperator({}, "bound again");
    server->exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {clientContext().currentStaffId(), east});
    session->readOperatorRecord();
    PublishSession(*session);
    auto p = picker("TForm_AA_GoodsItem_Select1");
    EXPECT_EQ(column(rowsOf(p.get()), "storeid"), QStringList{"0"});
}

// 我的配置列 saves the operator's own columns of the picker; a layout without the
// "使用仓库" column switches the use-store features off, at once and at the next opening:
// no store tools and no store needed to confirm.
TEST_P(GoodsPickers, OwnColumnsOfThePickerAreSavedAndDecideTheUseStore)
{
    sessionSettings().selectstore = true;
    goods("G1", "冰箱");
    auto p = picker("TForm_AA_GoodsItem_Select1");
    ASSERT_TRUE(p);
    auto *grid = p->findChild<DataGrid *>("DBGridEh1");
    auto *tools = p->findChild<QCheckBox *>("CheckBox1");
    EXPECT_TRUE(grid->isColumnVisible(1));
    EXPECT_TRUE(tools->isVisible());
    h.drivers.push_back([](QDialog *d) {
        auto *list = d->findChild<QTreeWidget *>();
        EXPECT_EQ(list->topLevelItem(1)->text(1), "使用仓库");
        list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        press(d, "BitBtn1");
        return d->result();
    });
    trigger(p.get(), "ownColumns");
    EXPECT_FALSE(grid->isColumnVisible(1)) << h.texts().join('|').toStdString();
    EXPECT_FALSE(tools->isVisible());

    p = picker("TForm_AA_GoodsItem_Select1");
    EXPECT_FALSE(p->findChild<DataGrid *>("DBGridEh1")->isColumnVisible(1)) << "the saved layout at the next opening";
    EXPECT_FALSE(p->findChild<QCheckBox *>("CheckBox1")->isVisible());
    EXPECT_TRUE(p->findChild<DataGrid *>("DBGridEh1")->isColumnVisible(2));
    tick(p.get(), "G1");
    h.clear();
    trigger(p.get(), "confirm");
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_TRUE(p->property("picked").toBool());
}

// Parts picked into the goods editor: a goods picked twice is listed once and keeps
// the quantity typed; the parts go with the save; a part may not be the goods itself.
TEST_P(GoodsPickers, PartsArePickedOnceAndSavedWithTheGoods)
{
    const qint64 main = store("主仓");
    const qint64 g = goods("G1", "整机", {{"storeid", main}});
    const qint64 part = goods("P1", "压缩机", {{"storeid", main}});
    auto list = make<PagedList>("TForm_AA_GoodsItem");
    list->show();
    ASSERT_TRUE(list->rows().locate(u"tablecode", "G1"));
    auto e = make<GoodsEditor>("TForm_AA_GoodsItem_Edit",
                               {{"editMode", 1}, {"listRows", QVariant::fromValue<QObject *>(&list->rows())}});
    e->show();
    auto pick = [&](const QStringList &codes) {
        h.drivers.push_back([codes](QDialog *d) {
            for (const QString &c : codes)
                tick(d, c);
            trigger(d, "confirm");
            return d->result();
        });
        e->addParts();
    };
    pick({"P1"});
    ASSERT_EQ(column(e->parts(), "by_goodsno"), QStringList{"P1"});
    e->parts().setValue(0, u"qty", 3);
    pick({"P1"});
    EXPECT_EQ(column(e->parts(), "qty"), QStringList{"3"});
    ASSERT_TRUE(e->saveRecord(1)) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select qty from aa_dismountingconfig where goodsid=? and goodsid2=?", {g, part}), 3);

    pick({"G1"});
    h.clear();
    EXPECT_FALSE(e->saveRecord(1)) << "the goods is no part of itself";
    EXPECT_FALSE(h.shown.isEmpty());
    EXPECT_EQ(count("select count(*) from aa_dismountingconfig where goodsid=?", {g}), 1);

    e->parts().setCurrentRow(0);
    h.clear();
    e->removeAllParts();
    EXPECT_EQ(h.last(), "是否确定删除所有数据？");
    EXPECT_TRUE(e->parts().isEmpty());
    h.clear();
    e->removeAllParts();
    EXPECT_TRUE(h.shown.isEmpty()) << "nothing to ask on an empty grid";
}

} // namespace

VENDREL_LIVE_BACKENDS(GoodsPickers);
