#include "client/common/datagrid.h"
#include "client/common/gridsort.h"
#include "client/common/uihelpers.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>

#include <functional>

using namespace vendrel;
using namespace vendrel::client;

namespace {
RowPacket stock()
{
    RowPacket p;
    p.fields = {{"goodsid", FieldType::Integer, 0}, {"goodsname", FieldType::String, 50},
                {"qty", FieldType::Integer, 0},     {"price", FieldType::Decimal, 0},
                {"isvalid", FieldType::Boolean, 0}};
    p.rows = {{qint64(1), QStringLiteral("张三冰箱"), qint64(2), 15.5, true},
              {qint64(2), QStringLiteral("阿里空调"), qint64(1), 2000.0, false},
              {qint64(3), QStringLiteral("白云洗衣机"), QVariant(), 999.99, true},
              {qint64(4), QStringLiteral("李四热水器"), qint64(5), 0.1, QVariant()}};
    return p;
}

QVector<GridColumn> columns()
{
    QVector<GridColumn> c{GridColumn::of("goodsid", "编号", 60), GridColumn::of("goodsname", "名称", 120),
                          GridColumn::of("qty", "数量", 60), GridColumn::of("price", "单价", 80)};
    c[3].decimals = 2;
    return c;
}

struct SortDirectionScope {
    SortDirectionScope() { NextSortDirection().clear(); }
    ~SortDirectionScope() { NextSortDirection().clear(); }
};
} // namespace

TEST(RowSetModel, PassesTheModelTesterThroughEditsSortsAndReloads)
{
    RowSet rs;
    RowSetModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRowSet(&rs);
    rs.load(stock());
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 5); // every field without own columns
    rs.sortBy(1);
    rs.appendRow();
    rs.setValue(4, u"qty", 3);
    rs.deleteRow(0);
    rs.setTextFilter({"goodsname"}, QStringLiteral("冰箱"));
    rs.clearFilter();
    rs.acceptChanges();
    model.setColumns(columns());
    EXPECT_EQ(model.columnCount(), 4);
    rs.close();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(RowSetModel, TextsAlignmentAndEvenRows)
{
    RowSet rs;
    rs.load(stock());
    RowSetModel model;
    model.setRowSet(&rs);
    model.setColumns(columns());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("名称"));
    EXPECT_EQ(model.data(model.index(0, 3), Qt::DisplayRole).toString(), QStringLiteral("15.50"));
    EXPECT_EQ(model.data(model.index(2, 2), Qt::DisplayRole).toString(), QString());
    EXPECT_TRUE(model.data(model.index(0, 3), Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    EXPECT_TRUE(model.data(model.index(0, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);
    // Record 2 (row 1) is an even record: light background; record 1 keeps the default.
    EXPECT_EQ(model.data(model.index(1, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(231, 242, 245));
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    model.setEditable(true);
    EXPECT_TRUE(model.setData(model.index(0, 2), QStringLiteral("9"), Qt::EditRole));
    EXPECT_EQ(rs.value(0, 2).toLongLong(), 9);
}

// A flag the query delivers as a number (0 as by_selectflag) in a column declared as a
// check: a box ticked when not 0, no text, and a tick writes 1 and 0 back.
TEST(RowSetModel, ANumberColumnDeclaredAsACheckShowsAndWritesABox)
{
    RowSet rs;
    rs.load(stock());
    RowSetModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRowSet(&rs);
    QVector<GridColumn> c = columns();
    c[2].check = true; // qty: 2, 1, null, 5
    model.setColumns(c);
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(model.data(model.index(0, 2), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(model.data(model.index(2, 2), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::CheckStateRole).isValid()) << "other columns have no box";
    EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsUserCheckable) << "a read-only grid ticks nothing";
    model.setEditable(true);
    EXPECT_TRUE(model.flags(model.index(0, 2)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(model.setData(model.index(0, 2), int(Qt::Unchecked), Qt::CheckStateRole));
    EXPECT_EQ(rs.value(0, 2).toLongLong(), 0);
    EXPECT_TRUE(model.setData(model.index(2, 2), int(Qt::Checked), Qt::CheckStateRole));
    EXPECT_EQ(rs.value(2, 2).toLongLong(), 1);
}

// SQLite answers a computed column of decimals whose values are all whole as integers,
// PostgreSQL's numeric as decimals: a column that declares its places reads alike in
// both cells and footer. A whole-number column without places stays whole.
TEST(DataGrid, ADeclaredDecimalColumnReadsAlikeWhetherItsValuesCameWholeOrAsDecimals)
{
    struct Case {
        const char *name;
        int decimals;
        int footerDecimals;
        QStringList cells; // 100 and 30
        QString sum;
        QString max;
    };
    const Case cases[] = {
        {"places declared", 2, -1, {"100.00", "30.00"}, "130.00", "100.00"},
        {"footer places only", -1, 2, {"100", "30"}, "130.00", "100.00"},
        {"no places on a decimal", -1, -1, {"100", "30"}, "130.00", "100.00"},
    };
    for (const Case &k : cases)
        for (const FieldType type : {FieldType::Integer, FieldType::Decimal}) {
            SCOPED_TRACE(std::string(k.name) + (type == FieldType::Integer ? ", whole on the wire" : ", decimal"));
            if (type == FieldType::Integer && k.decimals < 0 && k.footerDecimals < 0)
                continue; // a whole-number column: below
            RowPacket p;
            p.fields = {{"amount", type, 0}, {"top", type, 0}};
            p.rows = type == FieldType::Integer
                         ? QVector<QVector<QVariant>>{{qint64(100), qint64(100)}, {qint64(30), qint64(30)}}
                         : QVector<QVector<QVariant>>{{100.0, 100.0}, {30.0, 30.0}};
            RowSet rs;
            rs.load(p);
            QVector<GridColumn> c{GridColumn::of("amount"), GridColumn::of("top")};
            for (GridColumn &g : c) {
                g.decimals = k.decimals;
                g.footerDecimals = k.footerDecimals;
            }
            c[0].footer = FooterKind::Sum;
            c[1].footer = FooterKind::Max;
            RowSetModel model;
            model.setRowSet(&rs);
            model.setColumns(c);
            EXPECT_EQ((QStringList{model.cellText(0, 0), model.cellText(1, 0)}), k.cells);
            EXPECT_EQ(model.footerText(0), k.sum);
            EXPECT_EQ(model.footerText(1), k.max);
        }

    RowPacket counts;
    counts.fields = {{"visits", FieldType::Integer, 0}};
    counts.rows = {{qint64(100)}, {qint64(30)}};
    RowSet rs;
    rs.load(counts);
    GridColumn visits = GridColumn::of("visits");
    visits.footer = FooterKind::Sum;
    RowSetModel model;
    model.setRowSet(&rs);
    model.setColumns({visits});
    EXPECT_EQ(model.cellText(0, 0), QStringLiteral("100"));
    EXPECT_EQ(model.footerText(0), QStringLiteral("130"));
}

TEST(DataGrid, FootersFollowTheRows)
{
    RowSet rs;
    rs.load(stock());
    DataGrid grid;
    grid.setRowSet(&rs);
    grid.setColumns(columns());
    EXPECT_FALSE(grid.footerShown());
    grid.setColumnFooter(0, FooterKind::Text, QStringLiteral("合计"), true, Qt::AlignCenter);
    grid.setColumnFooter(1, FooterKind::Count);
    grid.setColumnFooter(2, FooterKind::Sum);
    grid.setColumnFooter(3, FooterKind::Avg);
    EXPECT_TRUE(grid.footerShown());
    EXPECT_EQ(grid.footerText(0), QStringLiteral("合计"));
    EXPECT_EQ(grid.footerText(1), QStringLiteral("4"));
    EXPECT_EQ(grid.footerText(2), QStringLiteral("8"));
    EXPECT_EQ(grid.footerText(3), QStringLiteral("753.90"));
    rs.setValue(0, u"qty", 12);
    EXPECT_EQ(grid.footerText(2), QStringLiteral("18"));
    rs.setTextFilter({"goodsname"}, QStringLiteral("冰箱"));
    EXPECT_EQ(grid.footerText(2), QStringLiteral("12"));
    grid.resize(500, 300);
    grid.show();
    QCoreApplication::processEvents();
    grid.grab(); // paints the footer
}

// The footer row sits between the rows and the scroll bar, also after the columns grew
// wider than the grid and a horizontal scroll bar took its room below the rows.
TEST(DataGrid, TheFooterStaysAboveTheHorizontalScrollBar)
{
    RowSet rs;
    rs.load(stock());
    DataGrid grid;
    grid.setRowSet(&rs);
    grid.setColumns(columns());
    grid.setColumnFooter(2, FooterKind::Sum);
    grid.resize(500, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QTableView *view = grid.view();
    auto *footer = view->findChild<QWidget *>(QStringLiteral("gridFooter"), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(footer && footer->isVisible());
    for (int c = 0; c < 4; ++c)
        view->setColumnWidth(c, 400); // wider than the grid: the scroll bar shows
    QScrollBar *bar = view->horizontalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }, 5000));
    QCoreApplication::processEvents();
    const QRect rows = view->viewport()->geometry();
    EXPECT_EQ(footer->geometry().top(), rows.bottom() + 1);
    EXPECT_LE(footer->geometry().bottom(), bar->mapTo(view, QPoint(0, 0)).y() - 1)
        << "the footer must not hide under or below the scroll bar";
}

TEST(DataGrid, TwoLevelTitlesShareTheirFirstLineAsOneBand)
{
    RowPacket p;
    p.fields = {{"name", FieldType::String, 20}, {"q0", FieldType::Integer, 0}, {"a0", FieldType::Integer, 0},
                {"h", FieldType::Integer, 0},    {"a1", FieldType::Integer, 0}, {"q2", FieldType::Integer, 0},
                {"a2", FieldType::Integer, 0},   {"w", FieldType::Integer, 0}};
    RowSet rs;
    rs.load(p);
    DataGrid grid;
    grid.setRowSet(&rs);
    grid.setColumns({GridColumn::of("name", "名称", 80), GridColumn::of("q0", "期初\n数量", 60),
                     GridColumn::of("a0", "期初\n金额", 60), GridColumn::of("h", "期初\n成本", 60),
                     GridColumn::of("a1", "期初\n差额", 60), GridColumn::of("q2", "期末\n数量", 60),
                     GridColumn::of("a2", "期末\n金额", 60), GridColumn::of("w", "维修\n次数", 60)});
    grid.view()->setColumnHidden(3, true); // a hidden column does not cut the band
    const QHeaderView *h = grid.view()->horizontalHeader();
    using Band = std::pair<int, int>;
    EXPECT_EQ(TitleBand(h, 0), Band(0, 0)) << "a one-line title";
    EXPECT_EQ(TitleBand(h, 1), Band(1, 4));
    EXPECT_EQ(TitleBand(h, 4), Band(1, 4));
    EXPECT_EQ(TitleBand(h, 5), Band(5, 6));
    EXPECT_EQ(TitleBand(h, 7), Band(7, 7)) << "a two-line title no neighbour shares";
    grid.resize(600, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_FALSE(grid.grab().isNull()); // the bands paint
}

// A title of two levels draws its upper text once over the neighbours that share it: no
// section line crosses the band, while one parts the lower titles and the bands.
TEST(DataGrid, TwoLevelTitlesShareTheirUpperTextAsABand)
{
    RowSet rs;
    rs.load(stock());
    DataGrid grid;
    grid.setRowSet(&rs);
    QVector<GridColumn> c = columns();
    c[1].title = QStringLiteral("产品\n名称");
    c[2].title = QStringLiteral("产品\n数量");
    c[3].title = QStringLiteral("单价\n元");
    grid.setColumns(c);
    grid.resize(500, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QHeaderView *header = grid.view()->horizontalHeader();
    const QImage image = header->grab().toImage();
    ASSERT_GT(image.height(), 8);
    const int upper = image.height() / 4, lower = image.height() * 3 / 4;
    // Whether a section line stands at x: a pixel near x that differs from the header's
    // colour a little to its left on the same line.
    const auto lineAt = [&](int x, int y) {
        for (int dx = -2; dx <= 1; ++dx)
            if (image.pixel(x + dx, y) != image.pixel(x - 8, y))
                return true;
        return false;
    };
    const int inBand = header->sectionViewportPosition(2), betweenBands = header->sectionViewportPosition(3);
    EXPECT_FALSE(lineAt(inBand, upper)) << "产品 spans 名称 and 数量";
    EXPECT_TRUE(lineAt(inBand, lower));
    EXPECT_TRUE(lineAt(betweenBands, upper));
    EXPECT_TRUE(lineAt(betweenBands, lower));
}

TEST(DataGrid, TitleClicksAlternateAcrossGrids)
{
    SortDirectionScope dir;
    RowSet a, b;
    a.load(stock());
    b.load(stock());
    DataGrid ga, gb;
    ga.setRowSet(&a);
    gb.setRowSet(&b);
    ga.setColumns(columns());
    gb.setColumns(columns());
    ga.resize(400, 200);
    ga.show();
    QCoreApplication::processEvents();

    // First click anywhere sorts ascending, the next (even on another grid) descending.
    const QHeaderView *h = ga.view()->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(2) + 5, 5));
    EXPECT_EQ(a.sortField(), 2);
    EXPECT_EQ(a.sortOrder(), Qt::AscendingOrder);
    EXPECT_EQ(NextSortDirection(), QStringLiteral("降序"));
    SortGridByColumn(&gb, 1);
    EXPECT_EQ(b.sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(b.value(0, 1).toString(), QStringLiteral("张三冰箱"));
    SortGridByColumn(&ga, 2);
    EXPECT_EQ(a.sortOrder(), Qt::AscendingOrder);
    EXPECT_EQ(NextSortDirection(), QStringLiteral("降序"));

    // An empty grid or a calculated column changes nothing.
    RowSet empty;
    empty.setFields(stock().fields);
    DataGrid ge;
    ge.setRowSet(&empty);
    SortGridByColumn(&ge, 1);
    EXPECT_EQ(NextSortDirection(), QStringLiteral("降序"));
    const int calc = a.addCalculatedField({"amount", FieldType::Decimal, 0}, [](const RowSet &s, int sr) {
        return s.storageValue(sr, 2).toDouble() * s.storageValue(sr, 3).toDouble();
    });
    GridColumn amount = GridColumn::of("amount", "金额");
    const int col = ga.addColumn(amount);
    ASSERT_GE(calc, 0);
    SortGridByColumn(&ga, col);
    EXPECT_EQ(a.sortField(), 2);
    EXPECT_EQ(NextSortDirection(), QStringLiteral("降序"));

    ClearGridSort(a);
    EXPECT_EQ(a.sortField(), -1);
    EXPECT_EQ(a.value(0, 0).toLongLong(), 1);
    EXPECT_FALSE(ga.view()->horizontalHeader()->isSortIndicatorShown());
}

TEST(DataGrid, CurrentRecordFollowsBothWays)
{
    RowSet rs;
    rs.load(stock());
    DataGrid grid;
    grid.setRowSet(&rs);
    grid.setColumns(columns());
    rs.setCurrentRow(2);
    EXPECT_EQ(grid.view()->currentIndex().row(), 2);
    grid.view()->setCurrentIndex(grid.model()->index(3, 1));
    EXPECT_EQ(rs.currentRow(), 3);
    rs.sortBy(1); // 李四热水器 stays current
    EXPECT_EQ(rs.value(rs.currentRow(), 0).toLongLong(), 4);
    EXPECT_EQ(grid.view()->currentIndex().row(), rs.currentRow());
}

// The stock rows in a grid of the sample columns, shown.
struct ShownGrid {
    explicit ShownGrid(int width)
    {
        rs.load(stock());
        grid.setRowSet(&rs);
        grid.setColumns(columns());
        grid.resize(width, 200);
        grid.show();
        QCoreApplication::processEvents();
    }
    RowSet rs;
    DataGrid grid;
};

TEST(DataGrid, FindColumnsAndFrozenColumns)
{
    ShownGrid shown(300);
    RowSet &rs = shown.rs;
    DataGrid &grid = shown.grid;
    EXPECT_TRUE(grid.findNext(QStringLiteral("洗衣")));
    EXPECT_EQ(rs.currentRow(), 2);
    EXPECT_TRUE(grid.findNext(QStringLiteral("冰箱"))); // wraps
    EXPECT_EQ(rs.currentRow(), 0);
    EXPECT_FALSE(grid.findNext(QStringLiteral("没有")));
    EXPECT_TRUE(grid.findNext(QStringLiteral("999.99")));

    grid.setColumnVisible(0, false);
    EXPECT_EQ(grid.visibleColumns(), (QVector<int>{1, 2, 3}));
    EXPECT_TRUE(grid.view()->isColumnHidden(0));
    EXPECT_FALSE(grid.findNext(QStringLiteral("3"))); // only visible columns are searched
    grid.setColumnVisible(0, true);
    grid.setColumnWidth(1, 150);
    EXPECT_EQ(grid.view()->columnWidth(1), 150);
    EXPECT_EQ(grid.findColumn(QStringLiteral("QTY")), 2);

    grid.setFrozenColumns(2);
    EXPECT_EQ(grid.frozenColumns(), 2);
    rs.load(stock()); // a reload keeps columns, widths and frozen columns
    EXPECT_EQ(grid.view()->columnWidth(1), 150);
    EXPECT_EQ(grid.frozenColumns(), 2);
    grid.setFrozenColumns(0);
    grid.grab();
}

// A hidden column's view section keeps the size it had when it was hidden, and showing
// it again gives that size back: the column keeps the width it was given while hidden,
// and a new column set keeps its widths where the old set had a hidden column.
TEST(DataGrid, AColumnShownAgainHasTheWidthItWasGivenNotTheOneItWasHiddenWith)
{
    struct Case {
        const char *what;
        std::function<void(DataGrid &)> change;
        int column, width;
    };
    const Case cases[] = {
        {"given a width while hidden",
         [](DataGrid &g) {
             g.setColumnWidth(1, 150);
             g.setColumnVisible(1, true);
         },
         1, 150},
        {"a new column set",
         [](DataGrid &g) {
             g.setColumns({GridColumn::of("goodsid", "编号", 60), GridColumn::of("qty", "数量", 45),
                           GridColumn::of("price", "单价", 80)});
         },
         1, 45},
    };
    for (const Case &c : cases) {
        ShownGrid shown(600);
        DataGrid &grid = shown.grid;
        grid.setColumnVisible(1, false);
        c.change(grid);
        QCoreApplication::processEvents();
        EXPECT_FALSE(grid.view()->isColumnHidden(c.column)) << c.what;
        EXPECT_EQ(grid.columnWidth(c.column), c.width) << c.what;
        EXPECT_EQ(grid.view()->columnWidth(c.column), c.width) << c.what;
    }
}

// The frozen columns are drawn by a view of their own over the grid's: a click or a
// double click there reaches whoever watches the grid's view, on the cell clicked.
TEST(DataGrid, ClicksOnFrozenColumnsReachTheGridsView)
{
    ShownGrid shown(300);
    DataGrid &grid = shown.grid;
    grid.setFrozenColumns(2);
    QCoreApplication::processEvents();
    QTableView *frozen = nullptr;
    for (QTableView *v : grid.findChildren<QTableView *>())
        if (v != grid.view() && v->isVisible())
            frozen = v;
    ASSERT_NE(frozen, nullptr);
    QSignalSpy pressed(grid.view(), &QAbstractItemView::pressed);
    QSignalSpy clicked(grid.view(), &QAbstractItemView::clicked);
    QSignalSpy doubled(grid.view(), &QAbstractItemView::doubleClicked);
    const QPoint cell = frozen->visualRect(frozen->model()->index(1, 0)).center();
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, cell);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(clicked.at(0).at(0).value<QModelIndex>().column(), 0);
    EXPECT_EQ(shown.rs.currentRow(), 1);
    QTest::mouseDClick(frozen->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(doubled.count(), 1);
}

// Ctrl+F opens the find bar (built on first use): Enter finds the next row, a text
// found nowhere says so, and Escape closes the bar and hands the focus back.
TEST(DataGrid, FindBarFindsRowsAndCloses)
{
    ShownGrid shown(400);
    RowSet &rs = shown.rs;
    DataGrid &grid = shown.grid;
    grid.view()->setFocus();
    QTest::keyClick(grid.view(), Qt::Key_F, Qt::ControlModifier);
    auto *edit = grid.findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isVisible());
    edit->setText(QStringLiteral("空调"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(rs.currentRow(), 1);
    edit->setText(QStringLiteral("没有"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(rs.currentRow(), 1);
    bool saidSo = false;
    for (const QLabel *l : grid.findChildren<QLabel *>())
        saidSo = saidSo || l->text() == QStringLiteral("未找到");
    EXPECT_TRUE(saidSo);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(edit->isVisible());
    grid.showFindBar(); // again: the same bar
    EXPECT_EQ(grid.findChildren<QLineEdit *>().size(), 1);
    EXPECT_TRUE(edit->isVisible());
}

namespace {
// Qt's item view warnings while installed.
class ViewWarnings {
public:
    ViewWarnings() { s_previous = qInstallMessageHandler(&ViewWarnings::record); }
    ~ViewWarnings() { qInstallMessageHandler(s_previous); }
    static QStringList take() { return std::exchange(s_list, {}); }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (text.startsWith(QLatin1String("QAbstractItemView")))
            s_list << text;
        else if (s_previous)
            s_previous(type, context, text);
    }
    static inline QStringList s_list;
    static inline QtMessageHandler s_previous = nullptr;
};

QTableView *frozenViewOf(DataGrid &grid)
{
    for (QTableView *v : grid.findChildren<QTableView *>())
        if (v != grid.view() && v->model() == grid.view()->model())
            return v;
    return nullptr;
}

// A cell copied from a spreadsheet, pasted into a cell being edited, keeps no line end
// in the row (the program pastes one line into every one-line box).
TEST(DataGrid, ACellPastedIntoAnEditedCellKeepsNoLineEnd)
{
    std::unique_ptr<QObject> oneLine(installSingleLinePaste(qApp));
    ShownGrid shown(300);
    DataGrid &grid = shown.grid;
    grid.setEditable(true);
    const QModelIndex at = grid.model()->index(1, 1);
    grid.view()->setCurrentIndex(at);
    grid.view()->edit(at);
    auto *editor = qobject_cast<QLineEdit *>(grid.view()->indexWidget(at));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("阿里空调 KFR-35GW\r\n"));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.rs.value(1, u"goodsname").toString(), QStringLiteral("阿里空调 KFR-35GW"));
}

// A number cell is edited as its whole number, in a cell that held one as in an empty
// one: opening and leaving it keeps every decimal (and every cent of a large amount), and a rate or a price with more
// decimals than two is taken as typed (or pasted), grouped thousands too.
TEST(DataGrid, NumberCellsTakeEveryDecimalTheyAreGiven)
{
    RowPacket p;
    p.fields = {{"price", FieldType::Decimal, 0}, {"disc", FieldType::Float, 0}};
    p.rows = {{12.3456, 1.0}, {QVariant(), QVariant()}, {12345678901234.56, 0.125}};
    RowSet rs;
    rs.load(p);
    DataGrid grid;
    grid.setRowSet(&rs);
    grid.setColumns({GridColumn::of("price", "单价", 80), GridColumn::of("disc", "折扣", 80)});
    grid.setEditable(true);
    grid.resize(300, 200);
    grid.show();
    QCoreApplication::processEvents();
    const struct {
        int row, column;
        QString typed; // none: the cell is opened and left as it is
        double value;
    } cases[] = {
        {0, 0, QString(), 12.3456},
        {0, 1, QStringLiteral("0.955"), 0.955},
        {1, 1, QStringLiteral("0.955"), 0.955},
        {0, 0, QStringLiteral("1,234.5678"), 1234.5678},
        {1, 0, QStringLiteral("1,234.5678"), 1234.5678},
        {2, 0, QString(), 12345678901234.56}, // every cent of a figure of 14 whole digits
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column << " " << c.typed.toStdString());
        const QModelIndex at = grid.model()->index(c.row, c.column);
        grid.view()->setCurrentIndex(at);
        grid.view()->edit(at);
        QWidget *editor = grid.view()->indexWidget(at);
        ASSERT_NE(editor, nullptr);
        if (!c.typed.isEmpty()) {
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, c.typed);
        }
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_DOUBLE_EQ(rs.value(c.row, c.column).toDouble(), c.value);
    }
}

// A loaded row whose cells are opened and left as they are is not changed, whatever the
// cell holds (an empty text, a null, a figure with more digits than its editor's text
// shows, a date): a bill's save would otherwise send a change of a row the clerk only
// walked through.
TEST(DataGrid, CellsOpenedAndLeftAsTheyAreChangeNoRow)
{
    RowPacket p;
    p.fields = {{"id", FieldType::Integer, 0},      {"remark", FieldType::String, 100},
                {"note", FieldType::String, 100},   {"qty", FieldType::Decimal, 0},
                {"goodsid", FieldType::Integer, 0}, {"billdate", FieldType::DateTime, 0}};
    p.rows = {{qint64(1), QVariant(), QString(""), QVariant(), QVariant(), QVariant()},
              {qint64(2), QStringLiteral("x"), QStringLiteral("y"), 2.5, qint64(7),
               QDateTime(QDate(2013, 11, 13), QTime(9, 30))},
              {qint64(3), qint64(123), QStringLiteral(" a "), QStringLiteral("2.50"), QStringLiteral("8"),
               QDateTime(QDate(2013, 11, 13), QTime(0, 0))},
              {qint64(4), QVariant(), QVariant(), 0.1 + 0.2, QVariant(), QVariant()},
              {qint64(5), QVariant(), QVariant(), 0.0000001, QVariant(), QVariant()},
              {qint64(6), QVariant(), QVariant(), 123456789.123456789, QVariant(), QVariant()},
              {qint64(7), QVariant(), QVariant(), -1e21, QVariant(), QVariant()},
              {qint64(8), QStringLiteral("它's\\%"), QVariant(), 1e15 + 0.5, qint64(-1),
               QDateTime(QDate(2013, 11, 13), QTime(9, 30, 15, 250))}};
    RowSet rs;
    rs.load(p);
    DataGrid grid;
    grid.setRowSet(&rs);
    grid.setColumns({GridColumn::of("remark", "备注", 80), GridColumn::of("note", "说明", 80),
                     GridColumn::of("qty", "数量", 80), GridColumn::of("goodsid", "产品", 80),
                     GridColumn::of("billdate", "日期", 120)});
    grid.setEditable(true);
    grid.resize(600, 200);
    grid.show();
    QCoreApplication::processEvents();
    for (int row = 0; row < rs.rowCount(); ++row)
        for (int column = 0; column < 5; ++column) {
            SCOPED_TRACE(testing::Message() << row << "," << column);
            const QModelIndex at = grid.model()->index(row, column);
            grid.view()->setCurrentIndex(at);
            grid.view()->edit(at);
            QWidget *editor = grid.view()->indexWidget(at);
            ASSERT_NE(editor, nullptr);
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_FALSE(rs.hasChanges()) << rs.value(row, column + 1).toString().toStdString();
            rs.cancelChanges();
        }
}

// How a cell's editor is left.
enum class Leave { Enter, Tab, Click, CommitOpenEditor, RowAppended, RowInsertedAbove };
} // namespace

// A delegate of the form's own set on both views (as a grid of cell buttons does): an
// edit in a cell, of a frozen column or not, ends in that cell whichever way it is
// left, and the view that does not hold the editor stays out of it, without a warning.
TEST(DataGrid, AnEditEndsInItsOwnCellWhenBothViewsShareADelegate)
{
    struct Case {
        int column;
        Leave leave;
    };
    const Case cases[] = {{2, Leave::Enter},       {2, Leave::Tab},
                          {2, Leave::Click},       {2, Leave::CommitOpenEditor},
                          {0, Leave::Enter},       {0, Leave::Tab},
                          {0, Leave::Click},       {0, Leave::CommitOpenEditor},
                          {2, Leave::RowAppended}, {2, Leave::RowInsertedAbove},
                          {0, Leave::RowAppended}, {0, Leave::RowInsertedAbove}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << ", leave " << int(c.leave));
        ShownGrid shown(300);
        DataGrid &grid = shown.grid;
        grid.setEditable(true);
        grid.setFrozenColumns(2);
        QTableView *frozen = frozenViewOf(grid);
        ASSERT_NE(frozen, nullptr);
        auto *shared = new QStyledItemDelegate(&grid);
        grid.view()->setItemDelegate(shared);
        frozen->setItemDelegate(shared);
        QCoreApplication::processEvents();
        ViewWarnings warnings;

        QTableView *owner = c.column < 2 ? frozen : grid.view();
        const QModelIndex at = grid.model()->index(1, c.column);
        grid.view()->setCurrentIndex(at);
        owner->edit(at);
        auto *editor = qobject_cast<QLineEdit *>(owner->indexWidget(at));
        ASSERT_NE(editor, nullptr);
        editor->setText(QStringLiteral("7"));
        switch (c.leave) {
        case Leave::Enter:
            QTest::keyClick(editor, Qt::Key_Return);
            break;
        case Leave::Tab:
            QTest::keyClick(editor, Qt::Key_Tab);
            break;
        case Leave::Click:
            QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {},
                              grid.view()->visualRect(grid.model()->index(3, 3)).center());
            break;
        case Leave::CommitOpenEditor:
            grid.commitOpenEditor();
            break;
        case Leave::RowAppended:
            shown.rs.appendRow();
            break;
        case Leave::RowInsertedAbove:
            shown.rs.insertRow(0);
            break;
        }
        QCoreApplication::processEvents();
        // The edited record's cell, below a row put in above it.
        const QModelIndex edited = c.leave == Leave::RowInsertedAbove ? grid.model()->index(2, c.column) : at;

        EXPECT_EQ(grid.model()->data(edited, Qt::DisplayRole).toString(), QStringLiteral("7"));
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            for (int col = 0; col < grid.model()->columnCount(); ++col)
                if (grid.model()->index(r, col) != edited)
                    EXPECT_NE(grid.model()->data(grid.model()->index(r, col), Qt::DisplayRole).toString(),
                              QStringLiteral("7"))
                        << r << "," << col;
        if (c.leave == Leave::Tab)
            EXPECT_EQ(grid.view()->currentIndex(), grid.model()->index(1, c.column + 1));
        EXPECT_EQ(warnings.take(), QStringList());
    }
}
