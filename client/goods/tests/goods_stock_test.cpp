// SPDX-License-Identifier: GPL-3.0-or-later
// The stock views against a real server on both backends, with a fixture of open
// lines (sales lines reserving stock, order lines bringing it): the hide settings, the
// price run's ticks, the drill-downs into reservations and their bills, the store
// view's stores, the minimum/maximum list and the short-stock picker.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/frames/pagedlist.h"
#include "client/login/shell.h"
#include "client/main/sessionsettings.h"
#include "goodstest.h"
#include "server/core/openlines.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QTest>

using namespace goodstest;
using vendrel::client::frames::PagedList;
namespace openlines = vendrel::server::openlines;

namespace {

class GoodsStock : public GoodsFormTest {
protected:
    void SetUp() override
    {
        GoodsFormTest::SetUp();
        m_settings = sessionSettings();
        if (!server)
            return;
        server->exec("create table tt_saleline (lineid integer, saleid integer, goodsid integer, storeid integer, "
                     "qty numeric(18,2), billcode varchar(20), billdate " +
                     db::Dialect(server->backend()).dateTime() + ", billstate integer)");
        server::gatecache::invalidateAll();
        m_sales = std::make_unique<openlines::ScopedSource>(openlines::Source{
            .name = "tt_sale", .kind = openlines::Kind::Reserved, .referBillType = 3, .from = "tt_saleline d",
            .where = "d.billstate = 0", .goods = "d.goodsid", .store = "d.storeid", .qty = "d.qty",
            .billId = "d.saleid", .billCode = "d.billcode", .billDate = "d.billdate", .billType = "'零售出库'"});
        // Lines in state 1 stand for repair orders' parts: their bill is the repair order.
        m_repairs = std::make_unique<openlines::ScopedSource>(openlines::Source{
            .name = "tt_repair", .kind = openlines::Kind::Reserved, .referBillType = 13, .from = "tt_saleline d",
            .where = "d.billstate = 1", .goods = "d.goodsid", .store = "d.storeid", .qty = "d.qty",
            .billId = "d.saleid", .billCode = "d.billcode", .billDate = "d.billdate", .billType = "'维修单'"});
        // 冰箱 G1: 10 good in 主仓, reserved 4 in 主仓 and 3 in 东仓; 洗衣机 G2: nothing;
        // 空调 G3: good -1 (waste 0).
        main = store("主仓");
        east = store("东仓");
        staffStore = server->insert("insert into aa_store (name, typeflag, useflag, companyflag) values ('员工库', 0, 0, 1)",
                                    {}, "storeid");
        g1 = goods("G1", "冰箱", {{"goodstock", 10}});
        g2 = goods("G2", "洗衣机");
        g3 = goods("G3", "空调", {{"goodstock", -1}});
        server->exec("insert into aa_partstore (goodsid, storeid, stock, minstock, maxstock) values "
                     "(?, ?, 10, 12, 0), (?, ?, 0, 0, 0), (?, ?, -1, 0, 0), (?, ?, 5, 0, 3)",
                     {g1, main, g1, east, g3, main, g2, staffStore});
        int line = 0;
        for (const auto &[s, q] : {std::pair{main, "4"}, std::pair{east, "3"}})
            server->exec("insert into tt_saleline values (?, ?, ?, ?, ?, ?, '2024-05-01', 0)",
                         {++line, 100 + line, g1, s, q, QStringLiteral("XS%1").arg(line)});
    }
    void TearDown() override
    {
        m_repairs.reset();
        m_sales.reset();
        sessionSettings() = m_settings;
        for (const auto &[formClass, previous] : m_replaced) {
            FormRegistry::unregisterForm(formClass);
            if (previous)
                FormRegistry::registerForm(formClass, previous);
        }
        GoodsFormTest::TearDown();
    }
    std::unique_ptr<PagedList> view(const QString &formClass)
    {
        auto l = make<PagedList>(formClass);
        if (l)
            l->show();
        return l;
    }
    static QStringList codes(const RowSet &rows, const QString &field = QStringLiteral("tablecode"))
    {
        QStringList out = column(rows, field);
        out.sort();
        return out;
    }
    // A stand-in for a form of another area: records the arguments it was opened with.
    void recordOpening(const QString &formClass, QVariantMap *args)
    {
        // The form itself comes back after the test.
        const FormFactory previous = FormRegistry::find(QString(), formClass);
        if (previous)
            FormRegistry::unregisterForm(formClass);
        FormRegistry::registerForm(formClass, [args](const FormRequest &r, QWidget *) -> QWidget * {
            *args = r.args;
            return nullptr;
        });
        m_replaced.push_back({formClass, previous});
    }

    qint64 main = 0, east = 0, staffStore = 0, g1 = 0, g2 = 0, g3 = 0;

private:
    SessionSettings m_settings;
    std::unique_ptr<openlines::ScopedSource> m_sales, m_repairs;
    QVector<QPair<QString, FormFactory>> m_replaced;
};

// The hide settings narrow every load once; negative good stock is hidden with a zero
// waste stock too.
TEST_P(GoodsStock, TotalStockHidesWhatTheSettingsSay)
{
    struct Case {
        bool zero, negative;
        QStringList found;
    };
    for (const Case &c : {Case{false, false, {"G1", "G2", "G3"}}, Case{true, false, {"G1", "G3"}},
                          Case{false, true, {"G1", "G2"}}, Case{true, true, {"G1"}}}) {
        sessionSettings().hidezerostock = c.zero;
        sessionSettings().hidenegativestock = c.negative;
        auto l = view("TForm_AA_GoodsItem_TotalStock");
        ASSERT_TRUE(l);
        EXPECT_EQ(codes(l->rows()), c.found) << c.zero << c.negative;
        trigger(l.get(), "refresh");
        trigger(l.get(), "search");
        EXPECT_EQ(codes(l->rows()), c.found) << "after a search " << c.zero << c.negative;
        EXPECT_EQ(l->listCondition().count("goodstock<>0"), 0) << "the settings stay out of the list's own condition";
    }
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
}

// Two cost prices retitle the cost column and show the second one; an operator's own
// layout of the grid keeps its titles and the columns it shows.
TEST_P(GoodsStock, TwoCostPricesGiveWayToTheOperatorsOwnLayout)
{
    auto costColumns = [&](bool twoCost) {
        sessionSettings().twocost = twoCost;
        auto l = view("TForm_AA_GoodsItem_TotalStock");
        auto *grid = l->findChild<DataGrid *>("DBGridEh1");
        const int first = grid->findColumn("costprice"), second = grid->findColumn("costprice2");
        return std::pair{first < 0 ? QString() : grid->column(first).title,
                         second >= 0 && grid->isColumnVisible(second)};
    };
    EXPECT_EQ(costColumns(true), (std::pair{QStringLiteral("保内成本单价"), true}));
    EXPECT_EQ(costColumns(false), (std::pair{QStringLiteral("成本单价"), false}));

    const qint64 grid = server->insert("insert into xt_grid (formid, fixedcols) values (18, 0)", {}, "gridid");
    server->exec("insert into xt_griduser (gridid, opid) values (?, ?)", {grid, clientContext().currentStaffId()});
    int order = 0;
    for (const auto &[field, title] : {std::pair{"tablecode", "编号"}, std::pair{"costprice", "进价成本"},
                                       std::pair{"costprice2", "外修成本"}, std::pair{"goodstock", "良品库存"}})
        server->exec("insert into xt_griddetail (gridid, userorder, fieldenname, userdefname, fielduserwidth) "
                     "values (?, ?, ?, ?, 80)",
                     {grid, ++order, field, title});
    EXPECT_EQ(costColumns(true), (std::pair{QStringLiteral("进价成本"), true}));
    EXPECT_EQ(costColumns(false), (std::pair{QStringLiteral("进价成本"), true})) << "the layout shows the second cost";
}

// The figures of a row and the reservations behind them: all stores from the total
// view, the row's store from the store view; 单据 opens the bill of the line by its
// kind, with the line's bill id, view-only.
TEST_P(GoodsStock, ReservationsAreListedAndOpenTheirBills)
{
    server->exec("insert into tt_saleline values (9, 555, ?, ?, 2, 'WX9', '2024-05-02', 1)", {g1, main});
    auto l = view("TForm_AA_GoodsItem_TotalStock");
    ASSERT_TRUE(l->rows().locate(u"tablecode", "G1"));
    EXPECT_DOUBLE_EQ(l->rows().fieldValue(u"by_usedstock").toDouble(), 9);
    struct Case {
        const char *line;
        const char *form;
        int kind;
        qint64 bill;
    };
    for (const Case &c : {Case{"XS2", "TForm_SS_Sale1_Edit1", 3, 102}, Case{"WX9", "TForm_RP_Detail", 13, 555}}) {
        QVariantMap billArgs;
        recordOpening(c.form, &billArgs);
        h.drivers.push_back([&](QDialog *d) {
            RowSet *rows = d->findChild<RowSet *>("ClientDataSet1");
            EXPECT_EQ(codes(*rows, "by_billcode"), (QStringList{"WX9", "XS1", "XS2"}));
            rows->locate(u"by_billcode", c.line);
            trigger(d, "bill");
            return int(QDialog::Rejected);
        });
        trigger(l.get(), "reservedDetail");
        const frames::BillOpening opened = frames::billOpening(billArgs);
        EXPECT_EQ(opened.id, c.bill) << c.line << h.texts().join("|").toStdString();
        EXPECT_EQ(opened.kind, c.kind) << c.line;
        EXPECT_TRUE(opened.viewOnly) << c.line;
    }

    auto s = view("TForm_AA_GoodsItem_PartStock");
    auto *box = s->findChild<QComboBox *>("ComboBox2");
    box->setCurrentIndex(box->findText("东仓"));
    emit box->activated(box->currentIndex());
    ASSERT_TRUE(s->rows().locate(u"by_goodsno", "G1"));
    ScriptedCalls calls(*clientContext().server);
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(codes(*d->findChild<RowSet *>("ClientDataSet1"), "by_billcode"), QStringList{"XS2"});
        return int(QDialog::Rejected);
    });
    trigger(s.get(), "reservedDetail");
    EXPECT_EQ(h.dialogsRun.size(), 3);
    const QVector<ScriptedCalls::Call> loads = calls.callsOf(AA_Query);
    ASSERT_FALSE(loads.isEmpty());
    EXPECT_TRUE(loads.last().busy) << "the lines load under the wait cursor";
}

// The movements of a row open the trade reports' stock movement drill-down over report
// 9, by the row's goods (and, from the store view, its store and stock kind).
TEST_P(GoodsStock, MovementsOpenTheStockDrillDownOfTheRow)
{
    QVariantMap args;
    recordOpening(QStringLiteral("TForm_RE_ST_Stock_Detail1"), &args);
    auto l = view("TForm_AA_GoodsItem_TotalStock");
    ASSERT_TRUE(l->rows().locate(u"tablecode", "G1"));
    const QString goods = QString::number(g1);
    for (const auto &[command, condition] : {std::pair{"goodMovements", " and a.typeflag=0 and a.goodsid=" + goods},
                                             std::pair{"wasteMovements", " and a.typeflag=1 and a.goodsid=" + goods}}) {
        args.clear();
        trigger(l.get(), command);
        EXPECT_EQ(args.value("ReportNo").toInt(), 9) << command;
        EXPECT_EQ(args.value("ReportCondition").toString(), condition) << command;
    }
    auto s = view("TForm_AA_GoodsItem_PartStock");
    auto *box = s->findChild<QComboBox *>("ComboBox2");
    box->setCurrentIndex(box->findText("主仓"));
    emit box->activated(box->currentIndex());
    ASSERT_TRUE(s->rows().locate(u"by_goodsno", "G1"));
    args.clear();
    trigger(s.get(), "movements");
    EXPECT_EQ(args.value("ReportNo").toInt(), 9);
    EXPECT_EQ(args.value("ReportCondition").toString(),
              " and a.typeflag=0 and a.goodsid=" + goods + " and a.storeid=" + QString::number(main));
}

// The stock grids total their figures in the footer, under 合计 in the first column.
TEST_P(GoodsStock, StockGridsTotalTheirFiguresUnderATotalCaption)
{
    auto footer = [](QWidget *w, const QString &field) {
        auto *grid = w->findChild<DataGrid *>("DBGridEh1");
        const int c = field.isEmpty() ? 0 : grid->findColumn(field);
        return c < 0 ? QString() : grid->footerText(c);
    };
    auto total = view("TForm_AA_GoodsItem_TotalStock");
    ASSERT_TRUE(total);
    EXPECT_EQ(footer(total.get(), ""), "合计");
    EXPECT_DOUBLE_EQ(footer(total.get(), "goodstock").toDouble(), 9);
    EXPECT_DOUBLE_EQ(footer(total.get(), "by_usedstock").toDouble(), 7);

    auto byStore = view("TForm_AA_GoodsItem_PartStock");
    ASSERT_TRUE(byStore);
    EXPECT_EQ(footer(byStore.get(), ""), "合计");
    EXPECT_DOUBLE_EQ(footer(byStore.get(), "stock").toDouble(), 9) << "主仓: 10 and -1";

    ASSERT_TRUE(total->rows().locate(u"tablecode", "G1"));
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(footer(d, ""), "合计");
        EXPECT_DOUBLE_EQ(footer(d, "by_qty").toDouble(), 7);
        return int(QDialog::Rejected);
    });
    trigger(total.get(), "reservedDetail");
    EXPECT_EQ(h.dialogsRun.size(), 1);
}

// A store-bound operator's total stock gives the figures of his stores, so that its
// footers and a goods' figures add up to what its stock per store and its reservations
// list him: G1 holds nothing in 东仓, which reserves 3 of it; G2 holds 5 in his staff store.
TEST_P(GoodsStock, ABoundOperatorsTotalStockAddsUpToHisStores)
{
    loginOperator({"2200302"}, "bound");
    for (qint64 s : {east, staffStore})
        server->exec("insert into aa_staffstore (staffid, storeid) values (?, ?)",
                     {clientContext().currentStaffId(), s});
    session->readOperatorRecord();
    PublishSession(*session);
    ASSERT_TRUE(clientContext().op().storeRestricted);
    auto footer = [](QWidget *w, const QString &field) {
        auto *grid = w->findChild<DataGrid *>("DBGridEh1");
        return grid->footerText(grid->findColumn(field)).toDouble();
    };
    auto total = view("TForm_AA_GoodsItem_TotalStock");
    ASSERT_TRUE(total);
    EXPECT_DOUBLE_EQ(footer(total.get(), "goodstock"), 5);
    EXPECT_DOUBLE_EQ(footer(total.get(), "by_usedstock"), 3);
    ASSERT_TRUE(total->rows().locate(u"tablecode", "G1"));
    EXPECT_DOUBLE_EQ(total->rows().fieldValue(u"goodstock").toDouble(), 0);
    EXPECT_DOUBLE_EQ(total->rows().fieldValue(u"by_usedstock").toDouble(), 3);
    h.drivers.push_back([&](QDialog *d) {
        const RowSet &rows = *d->findChild<RowSet *>("ClientDataSet1");
        EXPECT_EQ(column(rows, "by_store"), QStringList{"东仓"});
        EXPECT_DOUBLE_EQ(rows.value(0, u"stock").toDouble(), 0);
        EXPECT_DOUBLE_EQ(rows.value(0, u"by_usedstock").toDouble(), 3);
        return int(QDialog::Rejected);
    });
    trigger(total.get(), "storeStock");
    EXPECT_EQ(h.dialogsRun.size(), 1) << h.texts().join('|').toStdString();
}

// 批量调价 needs its right and ticked rows.
TEST_P(GoodsStock, PriceRunNeedsItsRightAndTickedRows)
{
    auto l = view("TForm_AA_GoodsItem_TotalStock");
    trigger(l.get(), "adjustPrices");
    EXPECT_EQ(h.last(), "请先选择您要更新的记录！");
    QVariantMap runArgs;
    recordOpening("TForm_AA_GoodsItem_Adjust1", &runArgs);
    l->setMark(0, true);
    l->setMark(1, true);
    trigger(l.get(), "adjustPrices");
    EXPECT_EQ(runArgs.value("selectedCount").toInt(), 2);

    loginOperator({"2200302"});
    l = view("TForm_AA_GoodsItem_TotalStock");
    l->setMark(0, true);
    h.clear();
    trigger(l.get(), "adjustPrices");
    EXPECT_EQ(h.last(), "您没有此项权限，请联系管理员！");
    EXPECT_FALSE(frametest::enabled(l.get(), "export"));
    EXPECT_EQ(l->findChild<QAction *>("add"), nullptr) << "the stock views change nothing";
}

// The store view opens on the first company store; the box then offers every store;
// a store chosen narrows searches and class clicks; the empty item lists all.
TEST_P(GoodsStock, StoreViewStartsOnTheFirstCompanyStore)
{
    auto s = view("TForm_AA_GoodsItem_PartStock");
    ASSERT_TRUE(s);
    auto *box = s->findChild<QComboBox *>("ComboBox2");
    EXPECT_EQ(box->currentText(), "主仓");
    EXPECT_GE(box->findText("员工库"), 0);
    EXPECT_EQ(codes(s->rows(), "by_goodsno"), (QStringList{"G1", "G3"}));
    type(s.get(), "Edit1", "冰");
    s->findChild<QComboBox *>("ComboBox1")->setCurrentIndex(2);
    trigger(s.get(), "search");
    EXPECT_EQ(codes(s->rows(), "by_goodsno"), QStringList{"G1"});
    EXPECT_TRUE(s->listCondition().endsWith(" and a.storeid=" + QString::number(main)))
        << s->listCondition().toStdString();
    box->setCurrentIndex(0);
    emit box->activated(0);
    EXPECT_EQ(codes(s->rows(), "by_goodsno"), (QStringList{"G1", "G1", "G2", "G3"}));
}

// A store-bound operator's store view opens on the first of his own stores, a staff
// store as well as a company store, and lists only his stores. Enter in the store box
// moves on to the search modes, and from there to the search text.
TEST_P(GoodsStock, StoreViewOfABoundOperatorStartsOnHisFirstStore)
{
    const qint64 west = store("西仓");
    server->exec("insert into aa_partstore (goodsid, storeid, stock, minstock, maxstock) values (?, ?, 7, 0, 0)",
                 {g1, west});
    loginOperator({"2200402"}, "bound");
    for (qint64 s : {staffStore, west})
        server->exec("insert into aa_staffstore (staffid, storeid) values (?, ?)",
                     {clientContext().currentStaffId(), s});
    session->readOperatorRecord();
    PublishSession(*session);
    ASSERT_TRUE(clientContext().op().storeRestricted);

    auto s = view("TForm_AA_GoodsItem_PartStock");
    ASSERT_TRUE(s);
    auto *box = s->findChild<QComboBox *>("ComboBox2");
    EXPECT_EQ(box->currentText(), "员工库");
    EXPECT_EQ(codes(s->rows(), "by_store"), QStringList{"员工库"});
    EXPECT_EQ(box->findText("主仓"), -1) << "only his own stores";
    box->setCurrentIndex(0);
    emit box->activated(0);
    EXPECT_EQ(codes(s->rows(), "by_store"), (QStringList{"员工库", "西仓"}));

    box->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &enter);
    ASSERT_NE(s->focusWidget(), nullptr);
    EXPECT_EQ(s->focusWidget()->objectName(), "ComboBox1");
    QCoreApplication::sendEvent(s->focusWidget(), &enter);
    ASSERT_NE(s->focusWidget(), nullptr);
    EXPECT_EQ(s->focusWidget()->objectName(), "Edit1");
}

// The search modes that reach the names of the lookups (brand, and the fuzzy chain in
// the total view) find the goods by its brand's name in both views.
TEST_P(GoodsStock, SearchModesFindGoodsByTheirBrandsName)
{
    const qint64 brand = server->insert("insert into aa_brand (name, namecode) values ('海尔', 'HE')", {}, "brandid");
    server->exec("update aa_goods set brandid=? where goodsid=?", {brand, g1});
    struct Case {
        QString formClass;
        int mode;
        QString field;
        QStringList found;
    };
    for (const Case &c : {Case{"TForm_AA_GoodsItem_TotalStock", 6, "tablecode", {"G1"}},
                          Case{"TForm_AA_GoodsItem_TotalStock", 12, "tablecode", {"G1"}},
                          Case{"TForm_AA_GoodsItem_PartStock", 6, "by_goodsno", {"G1"}}}) {
        auto l = view(c.formClass);
        l->findChild<QComboBox *>("ComboBox1")->setCurrentIndex(c.mode);
        type(l.get(), "Edit1", "海尔");
        trigger(l.get(), "search");
        EXPECT_EQ(codes(l->rows(), c.field), c.found) << c.formClass.toStdString() << " " << c.mode;
    }
}

// The navigation page's minimum/maximum list shows the limit of its mode.
TEST_P(GoodsStock, MinimumAndMaximumListShowTheirLimit)
{
    for (const auto &[kind, condition, field, found] :
         {std::tuple{0, " a.minstock<>0 and a.minstock>a.stock and b.useflag=0 and d.useflag=0", "minstock",
                     QStringList{"G1"}},
          std::tuple{1, " a.maxstock<>0 and a.maxstock<stock  and b.useflag=0 and d.useflag=0", "maxstock",
                     QStringList{"G2"}}}) {
        auto d = make<QDialog>("TForm_AA_GoodsItem_PartStock3", {{"condition", condition}, {"kind", kind}});
        ASSERT_TRUE(d);
        d->show();
        EXPECT_EQ(codes(*d->findChild<RowSet *>("ClientDataSet1"), "by_goodsno"), found) << kind;
        auto *grid = d->findChild<DataGrid *>("DBGridEh1");
        EXPECT_EQ(grid->column(5).field, QString::fromLatin1(field));
    }
}

// The short-stock picker sends one of the report's four forms and hands back the
// ticked goods.
TEST_P(GoodsStock, ShortStockSendsTheFourFormsOfItsCondition)
{
    auto d = make<QDialog>("TForm_AA_GoodsItem_Shortstock");
    ScriptedCalls calls(*clientContext().server);
    d->show();
    RowSet *rows = d->findChild<RowSet *>("ClientDataSet1");
    EXPECT_EQ(calls.lastRequest(RE_AllReport).mid(4, 2),
              (QStringList{" (a.by_usedstock)-(a.goodstock)", " (a.goodstock<a.by_usedstock)"}));
    // The report runs over every goods: the wait cursor and the loading window stand
    // while it blocks the window, and both are gone after it.
    ASSERT_EQ(calls.count(RE_AllReport), 1);
    EXPECT_TRUE(calls.callsOf(RE_AllReport).last().busy);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    for (const QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == "Form_ShowLoadData" && w->isVisible()) << "the loading window stays up";
    struct Case {
        bool minimum, ordered;
        QString expression, condition;
    };
    for (const Case &c :
         {Case{false, false, " (a.by_usedstock+0)-(a.goodstock+0)", " (a.goodstock+0<a.by_usedstock+0)"},
          Case{true, false, " (a.by_usedstock+a.by_minstock)-(a.goodstock+0)", " (a.goodstock+0<a.by_usedstock+a.by_minstock)"},
          Case{false, true, " (a.by_usedstock+0)-(a.goodstock+a.by_orderstock)", " (a.goodstock+a.by_orderstock<a.by_usedstock+0)"},
          Case{true, true, " (a.by_usedstock+a.by_minstock)-(a.goodstock+a.by_orderstock)",
               " (a.goodstock+a.by_orderstock<a.by_usedstock+a.by_minstock)"}}) {
        d->findChild<QCheckBox *>("CheckBox3")->setChecked(c.minimum);
        d->findChild<QCheckBox *>("CheckBox1")->setChecked(c.ordered);
        frametest::press(d.get(), "BitBtn1");
        EXPECT_EQ(calls.lastRequest(RE_AllReport).mid(4, 2), (QStringList{c.expression, c.condition}));
        EXPECT_TRUE(rows->isActive()) << "the server takes every form the picker builds";
    }
    // With the minimum stock: G1 is short (12 + 7 reserved over 10 good).
    ASSERT_TRUE(rows->locate(u"tablecode", "G1"));
    EXPECT_DOUBLE_EQ(rows->fieldValue(u"by_shortstock").toDouble(), 9);
    auto *view = d->findChild<DataGrid *>("DBGridEh1")->view();
    emit view->pressed(view->model()->index(rows->currentRow(), 0));
    trigger(d.get(), "confirm");
    EXPECT_TRUE(d->property("picked").toBool());
    EXPECT_TRUE(rows->fieldValue(u"selectflag").toBool());
}

// The short goods are ticked by keys as by a click: Space on the current row ticks it,
// a second Space takes the tick off, and 确定 hands back what is left ticked.
TEST_P(GoodsStock, ShortStockTicksTheCurrentGoodsBySpace)
{
    auto d = make<QDialog>("TForm_AA_GoodsItem_Shortstock");
    ASSERT_TRUE(d);
    d->show();
    d->findChild<QCheckBox *>("CheckBox3")->setChecked(true); // G1 is short with the minimum stock
    frametest::press(d.get(), "BitBtn1");
    RowSet *rows = d->findChild<RowSet *>("ClientDataSet1");
    ASSERT_TRUE(rows->locate(u"tablecode", "G1"));
    const int row = rows->currentRow();
    auto *view = d->findChild<DataGrid *>("DBGridEh1")->view();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(row, 1));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_TRUE(rows->value(row, u"selectflag").toBool());
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_FALSE(rows->value(row, u"selectflag").toBool());
    QTest::keyClick(view, Qt::Key_Space);
    trigger(d.get(), "confirm");
    EXPECT_TRUE(d->property("picked").toBool());
    EXPECT_TRUE(rows->value(row, u"selectflag").toBool());
}

// The short-stock picker is the purchase order's (0300102): anyone else who reaches it
// is told why it stays empty, once when it opens and once for each 查询.
TEST_P(GoodsStock, ShortStockClosedToTheOperatorSaysWhyOnce)
{
    loginOperator({"2200302"});
    auto d = make<QDialog>("TForm_AA_GoodsItem_Shortstock");
    ASSERT_TRUE(d);
    h.clear();
    d->show();
    RowSet *rows = d->findChild<RowSet *>("ClientDataSet1");
    EXPECT_TRUE(rows->isEmpty());
    EXPECT_EQ(h.texts(), QStringList{"您没有此项权限，请联系管理员！"});
    frametest::press(d.get(), "BitBtn1");
    EXPECT_EQ(h.texts(), (QStringList{"您没有此项权限，请联系管理员！", "您没有此项权限，请联系管理员！"}));
    EXPECT_TRUE(rows->isEmpty());

    loginOperator({"0300102"}, "purchaser");
    auto allowed = make<QDialog>("TForm_AA_GoodsItem_Shortstock");
    h.clear();
    allowed->show();
    EXPECT_FALSE(allowed->findChild<RowSet *>("ClientDataSet1")->isEmpty());
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
}

// A double click on a column title picks as 选定 does, once a cell was clicked; before
// any cell click it picks nothing.
TEST_P(GoodsStock, ShortStockTitleDoubleClickPicksAfterACellClick)
{
    for (const bool cellFirst : {false, true}) {
        SCOPED_TRACE(cellFirst);
        auto d = make<QDialog>("TForm_AA_GoodsItem_Shortstock");
        ASSERT_TRUE(d);
        d->show();
        RowSet *rows = d->findChild<RowSet *>("ClientDataSet1");
        ASSERT_FALSE(rows->isEmpty());
        auto *view = d->findChild<DataGrid *>("DBGridEh1")->view();
        if (cellFirst)
            emit view->pressed(view->model()->index(0, 1));
        emit view->horizontalHeader()->sectionDoubleClicked(2);
        EXPECT_EQ(d->property("picked").toBool(), cellFirst);
        EXPECT_EQ(d->result() == QDialog::Accepted, cellFirst);
    }
}

} // namespace

VENDREL_LIVE_BACKENDS(GoodsStock);
