// SPDX-License-Identifier: GPL-3.0-or-later
// Figures in a declared list: large, negative, zero, null and many-placed amounts, in
// columns of fixed and of no places, read whole on the screen, add up in the footer to
// the total of the figures held (rounded once), and go to the workbook as the numbers
// shown, in columns a spreadsheet shows them in.
#include "client/common/datagrid.h"
#include "client/common/gridexport.h"
#include "client/common/xlsxreader.h"
#include "client/frames/framecore.h"
#include "common/decimal.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::frames;

namespace {

// The amounts of the table: a large one (12,345,678.90 cut to "…" in a 70-pixel 金额
// column), a negative one, zero, null, one of 11 whole digits and two of four places,
// whose lines at two places add up to 0.66 where their figures make 0.6666.
RowPacket amounts()
{
    RowPacket p;
    p.fields = {{"billcode", FieldType::String, 20},
                {"amount", FieldType::Decimal, 0},
                {"qty", FieldType::Decimal, 0},
                {"visits", FieldType::Integer, 0}};
    p.rows = {{QStringLiteral("XS001"), 12345678.9, 1.5, qint64(1234567)},
              {QStringLiteral("XS002"), -9876543.21, -2.0, qint64(-98765)},
              {QStringLiteral("XS003"), 0.0, 0.0, qint64(0)},
              {QStringLiteral("XS004"), QVariant(), QVariant(), QVariant()},
              {QStringLiteral("XS005"), 0.3333, 0.25, qint64(3)},
              {QStringLiteral("XS006"), 99999999999.99, 12345.67, qint64(2147483647)},
              {QStringLiteral("XS007"), 0.3333, 0.25, qint64(3)}};
    return p;
}

QVector<Column> declared(int amountPlaces)
{
    return {{.field = "billcode", .title = "单号", .width = 60, .footer = FooterKind::Text, .footerText = "合计"},
            {.field = "amount",
             .title = "金额",
             .width = 70,
             .display = frames::Display::Number,
             .decimals = amountPlaces,
             .footer = FooterKind::Sum},
            {.field = "qty",
             .title = "数量",
             .width = 40,
             .display = frames::Display::Number,
             .decimals = 2,
             .footer = FooterKind::Sum},
            {.field = "visits",
             .title = "次数",
             .width = 30,
             .display = frames::Display::Number,
             .footer = FooterKind::Sum}};
}

// The room a cell's text needs in the grid's view (the margins Qt's item delegate keeps).
int needed(const DataGrid &grid, const QString &text)
{
    QTableView *view = grid.view();
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    return view->fontMetrics().horizontalAdvance(text) + margin;
}

Decimal figureOf(QString text)
{
    text.remove(QLatin1Char(','));
    return Decimal::parse(text);
}

struct Shown {
    RowSet rs;
    DataGrid grid;
    explicit Shown(const QVector<Column> &columns, RowPacket p = amounts())
    {
        grid.resize(900, 300);
        grid.setRowSet(&rs);
        grid.setColumns(gridColumns(columns));
        rs.load(std::move(p));
        grid.show();
        QApplication::processEvents(); // the figures are measured once the rows are in
    }
};

} // namespace

TEST(Figures, EveryFigureAndFooterOfADeclaredListIsShownWholeAndTheFooterIsTheTotalRoundedOnce)
{
    struct Case {
        const char *what;
        int amountPlaces;
        QStringList amountTexts; // as the rows show them
        QString amountFooter;
    };
    const Case cases[] = {
        {"amounts at two places",
         2,
         {"12345678.90", "-9876543.21", "0.00", "", "0.33", "99999999999.99", "0.33"},
         "100002469136.35"},
        {"amounts as they are",
         -1,
         {"12345678.9", "-9876543.21", "0", "", "0.3333", "99999999999.99", "0.3333"},
         "100002469136.35"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Shown s(declared(k.amountPlaces));
        const RowSetModel &m = *s.grid.model();
        QStringList texts;
        for (int r = 0; r < s.rs.rowCount(); ++r)
            texts << m.cellText(r, 1);
        EXPECT_EQ(texts, k.amountTexts);
        EXPECT_EQ(s.grid.footerText(1), k.amountFooter);
        for (int c = 1; c < m.columnCount(); ++c) {
            SCOPED_TRACE(m.column(c).title.toStdString());
            Decimal held;
            for (int r = 0; r < s.rs.rowCount(); ++r) {
                const QString text = m.cellText(r, c);
                held += Decimal::fromVariant(s.rs.value(r, m.fieldOfColumn(c)));
                EXPECT_GE(s.grid.view()->columnWidth(c), needed(s.grid, text)) << text.toStdString() << " is cut";
            }
            const QString footer = s.grid.footerText(c);
            const qsizetype point = footer.indexOf(QLatin1Char('.'));
            const int places = point < 0 ? 0 : int(footer.size() - point - 1);
            EXPECT_EQ(figureOf(footer), held.rounded(places))
                << "the footer " << footer.toStdString() << " is the total of the figures held, rounded once";
            // The footer's cell writes its text 3 pixels in from each side of its frame.
            EXPECT_GE(s.grid.view()->columnWidth(c), s.grid.fontMetrics().horizontalAdvance(footer) + 7)
                << "the footer is cut";
            EXPECT_GE(s.grid.columnWidth(c), m.column(c).width);
        }
        EXPECT_EQ(s.grid.view()->columnWidth(0), 60) << "a text column keeps its width";
        EXPECT_EQ(s.grid.columnWidth(1), 70) << "the declared width stays the column's";
    }
}

// The columns fit the figures they show now: a reload of small figures gives back the
// declared width, an edit that makes a figure wider widens its column, and a width the
// user gave (dragged, or saved in 我的配置列) is kept as he left it, shown wider only
// while it would cut a figure.
TEST(Figures, AColumnFollowsItsFiguresAndKeepsTheUsersWidthUnlessItCutsOne)
{
    Shown s(declared(2));
    DataGrid &g = s.grid;
    QTableView *view = g.view();
    const int large = view->columnWidth(1);
    EXPECT_GT(large, 70);

    RowPacket small;
    small.fields = amounts().fields;
    small.rows = {{QStringLiteral("XS101"), 12.5, 1.0, qint64(1)}};
    s.rs.load(small);
    QApplication::processEvents();
    EXPECT_EQ(view->columnWidth(1), 70) << "small figures: the declared width";

    s.rs.setValue(0, u"amount", 123456789012.34);
    QApplication::processEvents();
    EXPECT_GE(view->columnWidth(1), needed(g, QStringLiteral("123456789012.34")));

    struct Case {
        const char *what;
        int userWidth;
        bool widened;
    } const cases[] = {{"narrower than the figures", 30, true}, {"wider than the figures", 260, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        g.setColumnWidth(1, k.userWidth);
        s.rs.load(amounts());
        QApplication::processEvents();
        EXPECT_EQ(g.columnWidth(1), k.userWidth) << "the user's width is what a save of the layout keeps";
        if (k.widened)
            EXPECT_GE(view->columnWidth(1), needed(g, QStringLiteral("99999999999.99")));
        else
            EXPECT_EQ(view->columnWidth(1), k.userWidth);
    }

    // A drag narrower than the figures stops at their width.
    const int least = view->horizontalHeader()->minimumSectionSize();
    view->horizontalHeader()->resizeSection(1, least);
    EXPECT_GE(view->columnWidth(1), needed(g, QStringLiteral("99999999999.99")));
    EXPECT_EQ(g.columnWidth(1), least);
}

// A check column and a figure column hold their titles (厂商目录's 60-pixel
// 维修保内结算标志 was cut); a text column keeps its width, whatever its title.
TEST(Figures, CheckAndFigureColumnsHoldTheirTitlesTextColumnsKeepTheirWidth)
{
    RowPacket p;
    p.fields = {{"specialrepair", FieldType::Integer, 0},
                {"creditdays", FieldType::Integer, 0},
                {"remark", FieldType::String, 100}};
    p.rows = {{qint64(1), qint64(30), QStringLiteral("备注")}};
    Shown s({{.field = "specialrepair", .title = "维修保内结算标志", .width = 60, .display = frames::Display::Check},
             {.field = "creditdays", .title = "信用天数信用天数", .width = 40, .display = frames::Display::Number},
             {.field = "remark", .title = "很长很长很长很长的备注标题", .width = 50}},
            p);
    QHeaderView *header = s.grid.view()->horizontalHeader();
    const QFontMetrics fm = header->fontMetrics();
    EXPECT_GT(header->sectionSize(0), fm.horizontalAdvance(QStringLiteral("维修保内结算标志")));
    EXPECT_GT(header->sectionSize(1), fm.horizontalAdvance(QStringLiteral("信用天数信用天数")));
    EXPECT_EQ(header->sectionSize(2), 50);
}

// The workbook: each figure a number cell holding the figure shown, null a blank, and a
// column wide enough for a spreadsheet to show the widest figure instead of "########".
TEST(Figures, TheWorkbookHoldsTheFiguresShownInColumnsThatShowThem)
{
    Shown s(declared(2));
    QTemporaryDir dir;
    ExportOptions o;
    o.folder = dir.path();
    o.openAfter = false;
    o.showProgress = false;
    const ExportResult r = ExportGridToExcel(&s.grid, o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    QString err;
    const auto book = readXlsx(r.path, &err);
    ASSERT_TRUE(book) << err.toStdString();
    const XlsxSheet &sheet = book->sheets.value(0);
    const RowSetModel &m = *s.grid.model();
    for (int c = 1; c < m.columnCount(); ++c) {
        SCOPED_TRACE(m.column(c).title.toStdString());
        qsizetype widest = 0;
        for (int r = 0; r < s.rs.rowCount(); ++r) {
            const QString shown = m.cellText(r, c);
            widest = std::max(widest, shown.size());
            const XlsxCell cell = sheet.cells.value({r + 1, c});
            if (shown.isEmpty()) {
                EXPECT_TRUE(cell.value.isEmpty()) << "null is a blank";
                continue;
            }
            EXPECT_EQ(cell.type, QStringLiteral("n")) << shown.toStdString();
            EXPECT_EQ(Decimal::fromText(cell.value, 4), figureOf(shown)) << cell.value.toStdString();
        }
        EXPECT_GT(sheet.colWidths.value(c), double(widest)) << "a figure would show as ########";
    }
}
