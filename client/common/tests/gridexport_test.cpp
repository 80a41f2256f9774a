/*
 * Exports grids of generated records into a temporary folder and checks what lands on disk.
 * Workbooks are read back cell by cell through readXlsx, CSV files as bytes split into lines. Most
 * tests share a fixture that holds row set, grid and folder; the last one builds its own under a
 * window, so that it can delete them in the middle of an export. Tests that replace the URL opener
 * or the progress factory put the old one back before they check anything.
 */
#include "client/common/xlsxreader.h"

#include "client/common/datagrid.h"
#include "client/common/gridexport.h"
#include "client/common/gridsort.h"
#include "client/common/messages.h"
#include "client/testing/headless.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>

using namespace vendrel;
using namespace vendrel::client;

namespace {
// Record i has id i, price i * 1.25 and a bill date i days after 2013-11-13 09:30. Record 2 is
// therefore priced 2.5 and dated 2013-11-15, and the expected texts below are written out from
// these values.
RowPacket rows(int n)
{
    RowPacket p;
    p.fields = {{"id", FieldType::Integer, 0},    {"name", FieldType::String, 50},
                {"price", FieldType::Decimal, 0}, {"billdate", FieldType::DateTime, 0},
                {"memo", FieldType::String, 100}, {"hidden", FieldType::String, 10}};
    for (int i = 1; i <= n; ++i)
        p.rows.append({qint64(i), QStringLiteral("商品%1").arg(i), i * 1.25,
                       QDateTime(QDate(2013, 11, 13), QTime(9, 30)).addDays(i), QStringLiteral("备注"),
                       QStringLiteral("x")});
    return p;
}

// The grid works on a pointer to rs. Members are destroyed in reverse order, so rs has to stay
// declared before grid to outlive it. The folder and the files exported into it go with the
// fixture.
struct Fixture {
    RowSet rs;
    DataGrid grid;
    QTemporaryDir dir;
    explicit Fixture(RowPacket p)
    {
        rs.load(std::move(p));
        grid.setRowSet(&rs);
        QVector<GridColumn> cols{GridColumn::of("id", "编号", 60), GridColumn::of("name", "名称", 120),
                                 GridColumn::of("price", "单价", 80), GridColumn::of("billdate", "日期", 150),
                                 GridColumn::of("memo", "备注", 200), GridColumn::of("hidden", "隐藏", 50)};
        // Two decimals make the price of record 2 come out as 2.50 in the CSV, where the bare
        // number would read 2.5.
        cols[2].decimals = 2;
        cols[5].visible = false;
        grid.setColumns(cols);
    }
    // Keeps an export inside the temporary folder and lets it run unattended, with no file opened
    // and no progress window. Tests change single fields of the returned copy.
    ExportOptions options() const
    {
        ExportOptions o;
        o.folder = dir.path();
        o.openAfter = false;
        o.showProgress = false;
        return o;
    }
};

QByteArray readBytes(const QString &path)
{
    // Opened without the Text flag, which would turn CR LF into LF and break the splitting into
    // lines in the CSV tests.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
} // namespace

// The letters count in base 26 without a zero, starting at 1: 53 = 2 * 26 + 1 is BA, and 702 = 26
// * 26 + 26 is ZZ, the last name of two letters. The steps from Z to AA and from ZZ to AAA are
// where a plain base 26 conversion goes wrong. 0 is no column and gives an empty text.
TEST(ExcelColumnLetters, Table)
{
    EXPECT_EQ(ExcelColumnLetters(1), QStringLiteral("A"));
    EXPECT_EQ(ExcelColumnLetters(26), QStringLiteral("Z"));
    EXPECT_EQ(ExcelColumnLetters(27), QStringLiteral("AA"));
    EXPECT_EQ(ExcelColumnLetters(52), QStringLiteral("AZ"));
    EXPECT_EQ(ExcelColumnLetters(53), QStringLiteral("BA"));
    EXPECT_EQ(ExcelColumnLetters(78), QStringLiteral("BZ"));
    EXPECT_EQ(ExcelColumnLetters(702), QStringLiteral("ZZ"));
    EXPECT_EQ(ExcelColumnLetters(703), QStringLiteral("AAA"));
    EXPECT_EQ(ExcelColumnLetters(0), QString());
}

TEST(ExportGridToExcel, WorkbookReadBack)
{
    Fixture f(rows(3));
    // CR and LF each become a space in the exported cell, hence the two spaces in the text
    // expected below.
    f.rs.setValue(0, u"memo", QStringLiteral("第一行\r\n第二行"));
    f.rs.setValue(1, u"memo", QStringLiteral("=HYPERLINK(\"http://x\")"));
    f.rs.setValue(2, u"memo", QStringLiteral("+1"));
    // The workbook drops blanks at both ends of a text; the CSV keeps them, as the "  plain" case
    // further down shows.
    f.rs.setValue(2, u"name", QStringLiteral("  两边有空格  "));
    f.rs.setValue(1, u"price", QVariant());
    const ExportResult r = ExportGridToExcel(&f.grid, f.options());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(r.csv);
    EXPECT_EQ(QFileInfo(r.path).fileName(), QStringLiteral("导出数据.xlsx"));
    EXPECT_EQ(r.sheets, 1);
    QString err;
    const auto book = readXlsx(r.path, &err);
    ASSERT_TRUE(book) << err.toStdString();
    ASSERT_EQ(book->sheets.size(), 1);
    const XlsxSheet &s = book->sheets[0];
    EXPECT_EQ(s.name, QStringLiteral("数据段1"));
    EXPECT_EQ(s.rowCount(), 4);
    // Cells are addressed by row and column from 0. Row 0 holds the titles, so record n of the row
    // set, also counted from 0, is found in row n + 1.
    EXPECT_EQ(s.text(0, 0), QStringLiteral("编号"));
    EXPECT_EQ(s.text(0, 4), QStringLiteral("备注"));
    EXPECT_FALSE(s.cells.contains({0, 5})); // the hidden column is not exported
    EXPECT_EQ(s.cells.value({1, 0}).type, QStringLiteral("n"));
    EXPECT_EQ(s.text(1, 0), QStringLiteral("1"));
    EXPECT_EQ(s.text(1, 2).toDouble(), 1.25);
    EXPECT_EQ(s.text(1, 4), QStringLiteral("第一行  第二行"));
    EXPECT_EQ(s.text(2, 4), QStringLiteral("=HYPERLINK(\"http://x\")"));
    // The text alone would look the same for a number or a formula result, so the cell type is
    // checked too.
    EXPECT_NE(s.cells.value({2, 4}).type, QStringLiteral("n"));
    EXPECT_EQ(s.text(3, 4), QStringLiteral("+1"));
    EXPECT_EQ(s.text(3, 1), QStringLiteral("两边有空格"));
    EXPECT_EQ(s.text(2, 2), QString()); // null: blank
    EXPECT_EQ(book->formulaCount, 0);   // nothing is ever a formula
    // Dates are date cells: 2013-11-14 09:30 is serial 41592.395833...
    EXPECT_NEAR(s.text(1, 3).toDouble(), 41592.395833, 1e-5);
    // Column widths: pixels / 10 + 2.
    EXPECT_NEAR(s.colWidths.value(1), 14.0, 1.0);
}

TEST(ExportGridToExcel, SheetsSplitAtTheSheetSize)
{
    Fixture f(rows(7));
    ExportOptions o = f.options();
    o.rowsPerSheet = 4; // a title row and three records per sheet
    const ExportResult r = ExportGridToExcel(&f.grid, o);
    ASSERT_TRUE(r.ok);
    // Seven records at three a sheet make 1 to 3, 4 to 6 and 7. Each sheet repeats the title row,
    // so the second starts its data with id 4 and the third has two rows.
    EXPECT_EQ(r.sheets, 3);
    const auto book = readXlsx(r.path);
    ASSERT_TRUE(book);
    ASSERT_EQ(book->sheets.size(), 3);
    EXPECT_EQ(book->sheets[2].name, QStringLiteral("数据段3"));
    EXPECT_EQ(book->sheets[0].rowCount(), 4);
    EXPECT_EQ(book->sheets[2].rowCount(), 2); // title and the last record
    EXPECT_EQ(book->sheets[2].text(0, 1), QStringLiteral("名称"));
    EXPECT_EQ(book->sheets[2].text(1, 1), QStringLiteral("商品7"));
    EXPECT_EQ(book->sheets[1].text(1, 0), QStringLiteral("4"));
}

TEST(ExportGridToExcel, RowsInGridOrder)
{
    Fixture f(rows(3));
    // Sorted after loading, so record 3 has to come first in the file although it was loaded last.
    f.rs.sortBy(0, Qt::DescendingOrder);
    const ExportResult r = ExportGridToExcel(&f.grid, f.options());
    const auto book = readXlsx(r.path);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->sheets[0].text(1, 0), QStringLiteral("3"));
    // A second export does not overwrite the first.
    const ExportResult r2 = ExportGridToExcel(&f.grid, f.options());
    EXPECT_EQ(QFileInfo(r2.path).fileName(), QStringLiteral("导出数据1.xlsx"));
}

TEST(ExportGridToExcel, CsvFallbackFile)
{
    Fixture f(rows(2));
    f.rs.setValue(0, u"memo", QStringLiteral("他说\"好\"\n换行"));
    f.rs.setValue(1, u"memo", QStringLiteral("=1+2"));
    // Two empty files take the first two names the export would choose, so it has to go on to the
    // one ending in 2. Each temporary QFile creates its file on opening and closes it at the end
    // of the statement.
    QFile(f.dir.filePath(QStringLiteral("导出数据.csv"))).open(QIODevice::WriteOnly);
    QFile(f.dir.filePath(QStringLiteral("导出数据1.csv"))).open(QIODevice::WriteOnly);
    ExportOptions o = f.options();
    o.forceCsv = true;
    const ExportResult r = ExportGridToExcel(&f.grid, o);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.csv);
    EXPECT_EQ(QFileInfo(r.path).fileName(), QStringLiteral("导出数据2.csv"));
    const QByteArray bytes = readBytes(r.path);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF")); // UTF-8 with its byte order mark
    // mid(3) drops the three bytes of the mark. The last record ends in CR LF as well, so two
    // records give four pieces: titles, two records and an empty rest.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    // A comma follows each field, the last one included. Plain titles stand without quotes, while
    // the fields of a record are quoted, numbers and dates too.
    EXPECT_EQ(lines[0], QStringLiteral("编号,名称,单价,日期,备注,"));
    EXPECT_EQ(lines[1],
              QStringLiteral("\"1\",\"商品1\",\"1.25\",\"2013-11-14 09:30:00\",\"他说\"\"好\"\" 换行\","));
    EXPECT_EQ(lines[2], QStringLiteral("\"2\",\"商品2\",\"2.50\",\"2013-11-15 09:30:00\",\"'=1+2\","));
    EXPECT_EQ(lines[3], QString());
}

TEST(ExportGridToExcel, FallsBackToCsvWhenTheWorkbookCannotBeWritten)
{
    Fixture f(rows(2));
    ExportOptions o = f.options();
    // The missing folder makes writing the workbook fail. The export still counts as ok, and the
    // CSV takes the default name, not the x asked for here.
    o.fileName = f.dir.filePath(QStringLiteral("no/such/folder/x.xlsx"));
    const ExportResult r = ExportGridToExcel(&f.grid, o);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.csv);
    EXPECT_EQ(QFileInfo(r.path).fileName(), QStringLiteral("导出数据.csv"));
}

// With no records there is no file with just a title row either: the export reports failure and
// the folder stays empty.
TEST(ExportGridToExcel, EmptyGridDoesNothing)
{
    Fixture f(rows(0));
    const ExportResult r = ExportGridToExcel(&f.grid, f.options());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(QDir(f.dir.path()).isEmpty());
}

TEST(ExportGridToExcel, TheWholeFileIsOpenedThroughTheWorkstationsOpener)
{
    Fixture f(rows(3));
    QList<QUrl> opened;
    // Stands in for the desktop's opener: it notes the address and returns true as if the file had
    // been opened.
    const UrlOpener old = setDesktopUrlOpener([&](const QUrl &u) {
        opened << u;
        return true;
    });
    ExportOptions o = f.options();
    o.openAfter = true;
    const ExportResult r = ExportGridToExcel(&f.grid, o);
    // Put back before the first ASSERT, which leaves the test on failure; the lambda refers to the
    // local list and must not stay installed after it.
    setDesktopUrlOpener(old);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(r.path));
}

TEST(ExportGridToExcel, CsvGuardsEveryTextASpreadsheetWouldReadAsAFormula)
{
    // memo is what the row set holds, written what stands between the quotes in the file. An
    // apostrophe goes in front when =, +, - or @ comes first, even behind blanks, tabs or line
    // breaks. A leading tab is enough by itself, leading spaces are not, and a sign further inside
    // the text, as in a=b, changes nothing. Line breaks turn into spaces behind the apostrophe, so
    // CR LF @x is written as an apostrophe, two spaces and @x.
    struct Case {
        const char *memo;
        const char *written;
    } const cases[] = {
        {"=1+2", "'=1+2"},
        {"+86 138", "'+86 138"},
        {"-5", "'-5"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"  =1+2", "'  =1+2"},
        {"\t=cmd", "'\t=cmd"},
        {"\r\n@x", "'  @x"},
        {" \n -1", "'   -1"},
        {"\tplain", "'\tplain"},
        {"a=b", "a=b"},
        {"  plain", "  plain"},
        {"备注-1", "备注-1"},
        {"", ""},
    };
    Fixture f(rows(int(std::size(cases))));
    for (int i = 0; i < int(std::size(cases)); ++i)
        f.rs.setValue(i, u"memo", QString::fromUtf8(cases[i].memo));
    ExportOptions o = f.options();
    o.forceCsv = true;
    const ExportResult r = ExportGridToExcel(&f.grid, o);
    ASSERT_TRUE(r.ok);
    const QStringList lines = QString::fromUtf8(readBytes(r.path).mid(3)).split(QStringLiteral("\r\n"));
    // The two extra pieces are the title line and the empty rest after the last CR LF: 13 cases
    // give 15.
    ASSERT_EQ(lines.size(), int(std::size(cases)) + 2);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // memo is the last visible column, so its field ends the line. The opening quote belongs
        // to the match: without it, an apostrophe put before a text that needs none would go
        // unnoticed.
        const QString expected = QLatin1Char('"') + QString::fromUtf8(cases[i].written) + QStringLiteral("\",");
        EXPECT_TRUE(lines[i + 1].endsWith(expected)) << cases[i].memo << " -> " << lines[i + 1].toStdString();
    }
}

// A title that holds a comma or a quote stays one column over its cells, and one that a
// spreadsheet would read as a formula stays text; plain titles go as they are.
TEST(ExportGridToExcel, CsvTitlesStayOverTheirColumns)
{
    Fixture f(rows(1));
    QVector<GridColumn> cols{GridColumn::of("id", "编号", 60), GridColumn::of("name", "名称,型号", 120),
                             GridColumn::of("price", "单价\"元\"", 80), GridColumn::of("billdate", "=1+2", 150),
                             GridColumn::of("memo", " -备注", 200)};
    // Replaces the fixture's columns, the hidden one included, so the file has five titles. The
    // three kinds of special title are covered: one with a comma, one with a quote and two that
    // begin like a formula, the second of them behind a space.
    f.grid.setColumns(cols);
    ExportOptions o = f.options();
    o.forceCsv = true;
    const ExportResult r = ExportGridToExcel(&f.grid, o);
    ASSERT_TRUE(r.ok);
    const QStringList lines = QString::fromUtf8(readBytes(r.path).mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].toStdString(), "编号,\"名称,型号\",\"单价\"\"元\"\"\",\"'=1+2\",\"' -备注\",");
    EXPECT_EQ(lines[1].toStdString(), "\"1\",\"商品1\",\"1.25\",\"2013-11-14 09:30:00\",\"备注\",");
}

namespace {
// A progress window that changes the list at one of its steps (0: as it opens), as a
// timer or a posted event could while the real one lets them run.
class ChangingProgress : public ProgressSink {
public:
    // With at equal to 0 the change runs inside the constructor, while the factory is still making
    // the window and before the export has its sink.
    ChangingProgress(int at, std::function<void()> change) : m_at(at), m_change(std::move(change))
    {
        if (m_at == 0)
            m_change();
    }
    void step(int by) override
    {
        // The change fires when the sum is exactly m_at. An export that reported in strides
        // stepping over that number would never set it off, so m_at has to be a sum the strides
        // reach: 500 is met by strides of 1, 50 or 100, but not of 300.
        m_steps += by;
        if (m_steps == m_at)
            m_change();
    }
    void setCaption(const QString &) override {}

private:
    int m_at;
    int m_steps = 0;
    std::function<void()> m_change;
};
} // namespace

// A list closed, loaded again, sorted or given other rows while its export runs: the
// export stops before it reads another row of it, leaves no file (neither the workbook
// nor the CSV it would fall back to), and the user is told why.
TEST(ExportGridToExcel, AListClosedOrLoadedAgainMeanwhileStopsTheExportAndLeavesNoFile)
{
    // Each kind of change takes away something different: Close the grid and its rows, Load the
    // rows already counted, Sort their order, and OtherRows the link between the grid and a row
    // set that itself stays as it was.
    enum class Change { Close, Load, Sort, OtherRows };
    struct Case {
        const char *name;
        Change change;
        int atStep;
        bool csv;
    } const cases[] = {
        {"closed as the progress window opens", Change::Close, 0, false},
        {"closed halfway", Change::Close, 500, false},
        {"closed halfway through the CSV", Change::Close, 500, true},
        {"loaded again with fewer rows", Change::Load, 500, false},
        {"sorted", Change::Sort, 500, false},
        {"given another row set", Change::OtherRows, 500, false},
    };
    client::testing::Headless h;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // The row sets and the grid are children of this window, so deleting it destroys them
        // together, as closing a real form would. The QPointer turns null at that moment.
        QPointer<QWidget> window = new QWidget;
        auto *rs = new RowSet(window);
        rs->load(rows(1000));
        auto *other = new RowSet(window);
        other->load(rows(3));
        auto *grid = new DataGrid(window);
        grid->setRowSet(rs);
        grid->setColumns({GridColumn::of("id", "编号", 60), GridColumn::of("name", "名称", 120)});
        const auto change = [&] {
            switch (c.change) {
            case Change::Close:
                delete window.data();
                break;
            case Change::Load:
                // Ten rows are fewer than the 500 already exported, so going on with the old row
                // number would read past the end.
                rs->load(rows(10));
                break;
            case Change::Sort:
                rs->sortBy(0, Qt::DescendingOrder);
                break;
            case Change::OtherRows:
                grid->setRowSet(other);
                break;
            }
        };
        const ProgressFactory old = setProgressFactory([&](QWidget *, int, const QString &) {
            return std::unique_ptr<ProgressSink>(new ChangingProgress(c.atStep, change));
        });
        ExportOptions o;
        // showProgress is not switched off here as it is in the fixture, because the change runs
        // from the progress window.
        o.folder = dir.path();
        o.openAfter = false;
        o.forceCsv = c.csv;
        const ExportResult r = ExportGridToExcel(grid, o);
        // The factory refers to locals of this round of the loop and must not outlive it. After
        // Close, grid and rs point to deleted objects, so the checks below use just the result,
        // the folder and the message.
        setProgressFactory(old);
        EXPECT_FALSE(r.ok);
        // Tells this stop apart from a failed write, which would have led to the CSV instead.
        EXPECT_TRUE(r.listChanged);
        EXPECT_TRUE(r.path.isEmpty());
        EXPECT_TRUE(QDir(dir.path()).isEmpty())
            << QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(u' ').toStdString();
        // Forgets earlier messages, so that the text checked below comes from this case.
        h.clear();
        EXPECT_TRUE(SayIfExportFailed(nullptr, r));
        EXPECT_EQ(h.last(), QStringLiteral("列表已关闭或刷新，导出已停止，没有保存文件。"));
        // Frees the window in the cases that left it open; after Close the pointer is null and the
        // delete does nothing.
        delete window.data();
    }
}
