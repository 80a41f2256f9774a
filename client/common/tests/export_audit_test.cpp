// SPDX-License-Identifier: GPL-3.0-or-later
// What an export hands to the spreadsheet, read back from the written workbook: codes
// stay text with every digit, figures are numbers at the column's places, nulls are
// empty, no customer's text becomes a formula, the grid's column order and widths hold,
// and a file that cannot be written is reported and leaves nothing behind.
#include "client/common/datagrid.h"
#include "client/common/gridexport.h"
#include "client/common/messages.h"
#include "client/common/xlsxreader.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QTableView>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace vendrel;
using namespace vendrel::client;

namespace {

// One column of each kind the lists show, with the values set per case.
struct Grid {
    RowSet rs;
    DataGrid grid;
    QTemporaryDir dir;
    Grid(const QVector<FieldDesc> &fields, const QVector<QVector<QVariant>> &rows, const QVector<GridColumn> &cols)
    {
        RowPacket p;
        p.fields = fields;
        p.rows = rows;
        rs.load(std::move(p));
        grid.setRowSet(&rs);
        grid.setColumns(cols);
    }
    ExportOptions options() const
    {
        ExportOptions o;
        o.folder = dir.path();
        o.openAfter = false;
        o.showProgress = false;
        return o;
    }
    XlsxSheet exported(XlsxBook *bookOut = nullptr)
    {
        const ExportResult r = ExportGridToExcel(&grid, options());
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_FALSE(r.csv);
        QString err;
        const auto book = readXlsx(r.path, &err);
        EXPECT_TRUE(book) << err.toStdString();
        if (!book || book->sheets.isEmpty())
            return {};
        EXPECT_EQ(book->formulaCount, 0);
        if (bookOut)
            *bookOut = *book;
        return book->sheets[0];
    }
};

GridColumn column(const char *field, int decimals = -1)
{
    GridColumn c = GridColumn::of(QString::fromLatin1(field), QString::fromLatin1(field), 100);
    c.decimals = decimals;
    return c;
}

// The number format of each cell format of a workbook (cellXfs in order), built-in
// formats by their codes.
QStringList cellFormats(const XlsxBook &book)
{
    const QHash<int, QString> builtIn{{0, QStringLiteral("General")},
                                      {1, QStringLiteral("0")},
                                      {2, QStringLiteral("0.00")},
                                      {49, QStringLiteral("@")}};
    QHash<int, QString> own;
    QStringList out;
    QXmlStreamReader x(book.files.value(QStringLiteral("xl/styles.xml")));
    bool inXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"numFmt")
            own.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                       x.attributes().value(QLatin1String("formatCode")).toString());
        else if (x.isStartElement() && x.name() == u"cellXfs")
            inXfs = true;
        else if (x.isEndElement() && x.name() == u"cellXfs")
            inXfs = false;
        else if (inXfs && x.isStartElement() && x.name() == u"xf") {
            const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
            out.append(own.value(id, builtIn.value(id, QString::number(id))));
        }
    }
    return out;
}

} // namespace

// Codes, phone numbers, serials and identity numbers held as text stay text cells with
// every character; texts that begin like a formula are text, never formulas.
TEST(ExportAudit, TextsStayTextWithEveryCharacter)
{
    struct Case {
        const char *text;
        const char *cell;
    } const cases[] = {
        {"00123", "00123"},
        {"013800138000", "013800138000"},
        {"12345678901234567890", "12345678901234567890"},
        {"11010519491231002X", "11010519491231002X"},
        {"=HYPERLINK(\"http://x\",\"点我\")", "=HYPERLINK(\"http://x\",\"点我\")"},
        {"+8613800138000", "+8613800138000"},
        {"-5", "-5"},
        {"@SUM(A1)", "@SUM(A1)"},
        {"海尔冰箱 BCD-215", "海尔冰箱 BCD-215"},
        {"好评\xF0\x9F\x98\x80", "好评\xF0\x9F\x98\x80"},
        {"第一行\n第二行", "第一行 第二行"},
        {"a\x01"
         "b\x1F"
         "c",
         "a\x01"
         "b\x1F"
         "c"},
        {"tab\there", "tab\there"},
        {"1E5", "1E5"},
        {"a\xEF\xBF\xBE"
         "b\xEF\xBF\xBF"
         "c",
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"
         "c"},
        {"_x0041_", "_x0041_"},
        {"_x005F_x0041_ _x12_ _x00e9_", "_x005F_x0041_ _x12_ _x00e9_"},
    };
    QVector<QVector<QVariant>> rows;
    for (const Case &c : cases)
        rows.append({QString::fromUtf8(c.text)});
    // A NUL inside a text does not end it.
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b_x0041_");
    rows.append({nul});
    Grid g({{"code", FieldType::String, 50}}, rows, {column("code")});
    XlsxBook book;
    const XlsxSheet s = g.exported(&book);
    const QStringList formats = cellFormats(book);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].text);
        const XlsxCell cell = s.cells.value({i + 1, 0});
        EXPECT_EQ(cell.value.toStdString(), cases[i].cell);
        EXPECT_NE(cell.type, QStringLiteral("n"));
        EXPECT_FALSE(cell.formula);
        EXPECT_EQ(formats.value(cell.style).toStdString(), "@");
    }
    EXPECT_TRUE(s.text(int(std::size(cases)) + 1, 0) == nul) << s.text(int(std::size(cases)) + 1, 0).toStdString();
}

// Figures are number cells holding the figure the grid shows, at the column's places;
// zero is 0 and a null figure an empty cell.
TEST(ExportAudit, FiguresAreTheGridsNumbersAtTheColumnsPlaces)
{
    struct Case {
        QVariant amount; // a Decimal column of two places
        QVariant qty;    // an Integer column shown at two places
        QVariant count;  // an Integer column
        const char *amountCell;
        const char *qtyCell;
        const char *countCell;
    } const cases[] = {
        {1.005, qint64(5), qint64(0), "1.01", "5", "0"},
        {-1.005, qint64(-3), qint64(-7), "-1.01", "-3", "-7"},
        {2.675, qint64(0), qint64(123456789012345), "2.68", "0", "123456789012345"},
        {0.0, QVariant(), QVariant(), "0", "", ""},
        {1.00495, qint64(1), qint64(1), "1", "1", "1"},
        {QVariant(), qint64(1), qint64(1), "", "1", "1"},
        {-0.001, qint64(1), qint64(1), "0", "1", "1"},
    };
    QVector<QVector<QVariant>> rows;
    for (const Case &c : cases)
        rows.append({c.amount, c.qty, c.count});
    Grid g({{"amount", FieldType::Decimal, 0}, {"qty", FieldType::Integer, 0}, {"count", FieldType::Integer, 0}}, rows,
           {column("amount", 2), column("qty", 2), column("count")});
    XlsxBook book;
    const XlsxSheet s = g.exported(&book);
    const QStringList formats = cellFormats(book);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        const char *expected[] = {cases[i].amountCell, cases[i].qtyCell, cases[i].countCell};
        for (int c = 0; c < 3; ++c) {
            const XlsxCell cell = s.cells.value({i + 1, c});
            if (*expected[c] == 0) {
                EXPECT_TRUE(cell.value.isEmpty()) << c << ": " << cell.value.toStdString();
                continue;
            }
            EXPECT_EQ(cell.type, QStringLiteral("n")) << c;
            EXPECT_EQ(QString::number(cell.value.toDouble(), 'g', QLocale::FloatingPointShortest).toStdString(),
                      expected[c])
                << c;
        }
        EXPECT_EQ(formats.value(s.cells.value({i + 1, 0}).style).toStdString(), "0.00");
        EXPECT_EQ(formats.value(s.cells.value({i + 1, 1}).style).toStdString(), "0.00");
    }
}

// Figures shown with group separators get them in the workbook too, at the column's places.
TEST(ExportAudit, GroupSeparatorsAsTheGridShowsThem)
{
    GridColumn amount = column("amount", 2), rounded = column("rounded", 0), count = column("count"),
               plain = column("plain");
    amount.thousands = rounded.thousands = count.thousands = true;
    Grid g({{"amount", FieldType::Decimal, 0},
            {"rounded", FieldType::Float, 0},
            {"count", FieldType::Integer, 0},
            {"plain", FieldType::Integer, 0}},
           {{1234567.5, 1234.4, qint64(98765), qint64(98765)}}, {amount, rounded, count, plain});
    XlsxBook book;
    const XlsxSheet s = g.exported(&book);
    const QStringList formats = cellFormats(book);
    const char *expected[] = {"#,##0.00", "#,##0", "#,##0", "General"};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(s.cells.value({1, c}).type.toStdString(), "n") << c;
        EXPECT_EQ(formats.value(s.cells.value({1, c}).style).toStdString(), expected[c]) << c;
    }
    EXPECT_EQ(s.text(1, 1).toStdString(), "1234");
}

// An integer past the 15 digits a spreadsheet keeps of a number is written as the
// grid's text, so that no digit is lost; so is a figure that is not a number.
TEST(ExportAudit, NumbersASpreadsheetCannotHoldStayTheGridsText)
{
    const QVector<QVector<QVariant>> rows{
        {qint64(1234567890123456789), 1.5},
        {qint64(-1000000000000000), qQNaN()},
        {qint64(999999999999999), qInf()},
    };
    Grid g({{"serial", FieldType::Integer, 0}, {"rate", FieldType::Float, 0}}, rows,
           {column("serial"), column("rate")});
    const XlsxSheet s = g.exported();
    EXPECT_EQ(s.text(1, 0).toStdString(), "1234567890123456789");
    EXPECT_NE(s.cells.value({1, 0}).type, QStringLiteral("n"));
    EXPECT_EQ(s.text(2, 0).toStdString(), "-1000000000000000");
    EXPECT_NE(s.cells.value({2, 0}).type, QStringLiteral("n"));
    EXPECT_EQ(s.cells.value({3, 0}).type, QStringLiteral("n"));
    EXPECT_EQ(s.text(3, 0).toStdString(), "999999999999999");
    EXPECT_EQ(s.text(1, 1).toStdString(), "1.5");
    EXPECT_NE(s.cells.value({2, 1}).type, QStringLiteral("n"));
    EXPECT_NE(s.cells.value({3, 1}).type, QStringLiteral("n"));
}

// Dates are date cells, null dates empty, and a date a workbook cannot hold the grid's text.
TEST(ExportAudit, DatesAreDateCellsAndNullDatesEmpty)
{
    const QVector<QVector<QVariant>> rows{
        {QDate(2026, 3, 1), QDateTime(QDate(2026, 3, 1), QTime(18, 5, 9))},
        {QVariant(), QVariant()},
        {QDate(1899, 12, 30), QDateTime(QDate(1850, 1, 2), QTime(1, 2, 3))},
    };
    Grid g({{"billdate", FieldType::Date, 0}, {"optime", FieldType::DateTime, 0}}, rows,
           {column("billdate"), column("optime")});
    XlsxBook book;
    const XlsxSheet s = g.exported(&book);
    const QStringList formats = cellFormats(book);
    EXPECT_EQ(s.text(1, 0).toStdString(), "46082");
    EXPECT_NEAR(s.text(1, 1).toDouble(), 46082 + (18 * 3600 + 5 * 60 + 9) / 86400.0, 1e-6);
    EXPECT_EQ(formats.value(s.cells.value({1, 0}).style).toStdString(), "yyyy-mm-dd");
    EXPECT_EQ(formats.value(s.cells.value({1, 1}).style).toStdString(), "yyyy-mm-dd hh:mm:ss");
    EXPECT_TRUE(s.text(2, 0).isEmpty());
    EXPECT_TRUE(s.text(2, 1).isEmpty());
    EXPECT_EQ(s.text(3, 0).toStdString(), "1899-12-30");
    EXPECT_EQ(s.text(3, 1).toStdString(), "1850-01-02 01:02:03");
}

// A date column shows in the workbook as in the grid: a time stamp shown as its day as a
// day (its time kept in the cell), a day shown with a time with one.
TEST(ExportAudit, DatesShowAsTheGridShowsThem)
{
    GridColumn stamp = column("optime"), day = column("billdate");
    stamp.dateFormat = QStringLiteral("yyyy-MM-dd");
    day.dateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    Grid g({{"optime", FieldType::DateTime, 0}, {"billdate", FieldType::Date, 0}},
           {{QDateTime(QDate(2026, 3, 1), QTime(18, 0)), QDate(2026, 3, 1)}}, {stamp, day});
    XlsxBook book;
    const XlsxSheet s = g.exported(&book);
    const QStringList formats = cellFormats(book);
    EXPECT_EQ(formats.value(s.cells.value({1, 0}).style).toStdString(), "yyyy-mm-dd");
    EXPECT_NEAR(s.text(1, 0).toDouble(), 46082.75, 1e-6);
    EXPECT_EQ(formats.value(s.cells.value({1, 1}).style).toStdString(), "yyyy-mm-dd hh:mm:ss");
    EXPECT_EQ(s.text(1, 1).toStdString(), "46082");
}

// The columns go in the order the user dragged them to, at the widths they were sized
// to, and a hidden column stays out.
TEST(ExportAudit, ColumnsInTheUsersOrderAndWidths)
{
    Grid g({{"a", FieldType::String, 10}, {"b", FieldType::String, 10}, {"c", FieldType::String, 10}},
           {{QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("C1")}},
           {column("a"), column("b"), column("c")});
    g.grid.resize(600, 300);
    QHeaderView *header = g.grid.view()->horizontalHeader();
    header->moveSection(2, 0); // c a b
    header->resizeSection(0, 300);
    g.grid.setColumnVisible(1, false); // b
    const XlsxSheet s = g.exported();
    EXPECT_EQ(s.text(0, 0).toStdString(), "c");
    EXPECT_EQ(s.text(0, 1).toStdString(), "a");
    EXPECT_FALSE(s.cells.contains({0, 2}));
    EXPECT_EQ(s.text(1, 0).toStdString(), "C1");
    EXPECT_EQ(s.text(1, 1).toStdString(), "A1");
    EXPECT_NEAR(s.colWidths.value(1), 300 / 10 + 2, 1.0);
}

// A text longer than a cell holds is cut at the limit, whole characters kept, and the
// user is told how many cells were cut; a workbook without such a text tells nothing.
TEST(ExportAudit, ATextPastTheCellLimitIsCutAtItAndTheUserTold)
{
    const QString longText = QString(32766, QLatin1Char('x')) + QStringLiteral("\U0001F600") + QStringLiteral("tail");
    Grid g({{"memo", FieldType::String, 0}}, {{longText}, {QStringLiteral("short")}, {longText}}, {column("memo")});
    QStringList shown;
    const MessageHandler old = setMessageHandler(
        [&](QWidget *, QMessageBox::Icon, const QString &, const QString &text, QMessageBox::StandardButtons) {
            shown.append(text);
            return QMessageBox::Ok;
        });
    const ExportResult r = ExportGridToExcel(&g.grid, g.options());
    ASSERT_TRUE(r.ok && !r.csv);
    EXPECT_EQ(r.cutTexts, 2);
    EXPECT_TRUE(SayIfTextsWereCut(nullptr, r));
    g.rs.setValue(0, u"memo", QStringLiteral("short"));
    g.rs.setValue(2, u"memo", QString(32767, QLatin1Char('y')));
    const ExportResult whole = ExportGridToExcel(&g.grid, g.options());
    EXPECT_EQ(whole.cutTexts, 0);
    EXPECT_FALSE(SayIfTextsWereCut(nullptr, whole));
    setMessageHandler(old);
    EXPECT_EQ(shown, QStringList{QStringLiteral("有2个单元格的文字超过Excel单元格所能容纳的32767个字符，已截断。")});
    const auto book = readXlsx(r.path);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->sheets[0].text(1, 0), QString(32766, QLatin1Char('x')));
    EXPECT_EQ(book->sheets[0].text(2, 0).toStdString(), "short");
    const auto wholeBook = readXlsx(whole.path);
    ASSERT_TRUE(wholeBook);
    EXPECT_EQ(wholeBook->sheets[0].text(3, 0).size(), 32767);
}

// A text whose underscores are written escaped (_x0041_ read as itself, not as "A"; the
// escape counts seven characters against the limit of what is written) is cut by its own
// characters: the cell holds the text's beginning, never a part of an escape that reads
// as something the text did not hold.
TEST(ExportAudit, ATextWithEscapedUnderscoresIsCutByItsOwnCharacters)
{
    const QString run = QStringLiteral("_x0041_");
    const QString pair = QStringLiteral("\U0001F600");
    const QString x = QString(32759, QLatin1Char('x'));
    struct Case {
        const char *what;
        QString text;
        QString cell;
    } const cases[] = {
        {"the escape fits, the rest of the run not", x + "x" + run, x + "x_"},
        {"the escape would end past the limit", x + "xx" + run, x + "xx"},
        {"a pair before the run", x + pair + run, x + pair + "_"},
        {"runs only", run.repeated(5000), run.repeated(2520) + QLatin1Char('_')},
    };
    QVector<QVector<QVariant>> rows;
    for (const Case &c : cases)
        rows.append({c.text});
    Grid g({{"memo", FieldType::String, 0}}, rows, {column("memo")});
    const ExportResult r = ExportGridToExcel(&g.grid, g.options());
    ASSERT_TRUE(r.ok && !r.csv) << r.error.toStdString();
    const auto book = readXlsx(r.path);
    ASSERT_TRUE(book);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].what);
        const QString cell = book->sheets[0].text(i + 1, 0);
        EXPECT_EQ(cell.size(), cases[i].cell.size());
        EXPECT_TRUE(cell == cases[i].cell) << cell.right(12).toStdString();
        EXPECT_TRUE(cases[i].text.startsWith(cell));
    }
    EXPECT_EQ(r.cutTexts, int(std::size(cases)));
}

// A folder that cannot take a file: nothing is written and the export says it failed.
TEST(ExportAudit, AFolderThatTakesNoFileFailsAndLeavesNothing)
{
    Grid g({{"a", FieldType::String, 10}}, {{QStringLiteral("x")}}, {column("a")});
    const QString notAFolder = g.dir.filePath(QStringLiteral("file"));
    QFile(notAFolder).open(QIODevice::WriteOnly);
    ExportOptions o = g.options();
    o.folder = notAFolder;
    const ExportResult r = ExportGridToExcel(&g.grid, o);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(QDir(g.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"file"});
}

// A disk that fills while the export writes (here: a limit on the size of a file). When
// the library's temporary files fill, the workbook is not taken as written: the smaller
// CSV file is, and holds every row; when that fills too, the export says it failed. No
// part of a file is left in the folder either way.
TEST(ExportAudit, AFullDiskLeavesNoPartOfAFile)
{
    struct Case {
        int rows;
        bool csv; // the CSV file is written, else nothing
    } const cases[] = {{3000, true}, {40000, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        QVector<QVector<QVariant>> rows;
        for (int i = 0; i < c.rows; ++i)
            rows.append({QStringLiteral("客户%1 广州市天河区某某路某某号").arg(i), qint64(i)});
        Grid g({{"name", FieldType::String, 0}, {"n", FieldType::Integer, 0}}, rows, {column("name"), column("n")});
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 256 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const ExportResult r = ExportGridToExcel(&g.grid, g.options());
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldSignal);
        const QString files = QDir(g.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(u' ');
        if (c.csv) {
            EXPECT_TRUE(r.ok && r.csv) << r.path.toStdString();
            EXPECT_EQ(files.toStdString(), "导出数据.csv");
            QFile f(r.path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll().count("\r\n"), c.rows + 1);
        } else {
            EXPECT_FALSE(r.ok) << r.path.toStdString();
            EXPECT_EQ(files.toStdString(), "");
        }
    }
}

// An export to a chosen file that is there already: the new workbook takes its place
// only when it is whole, with the old file's mode; when it cannot be written (the disk
// fills), the old file stays as it was, and no part of the new one is left beside it.
TEST(ExportAudit, AChosenFileIsReplacedOnlyByAWholeWorkbook)
{
    struct Case {
        int rows;
        bool written;
    } const cases[] = {{100, true}, {40000, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        QVector<QVector<QVariant>> rows;
        for (int i = 0; i < c.rows; ++i)
            rows.append({QStringLiteral("客户%1 广州市天河区某某路某某号").arg(i), qint64(i)});
        Grid g({{"name", FieldType::String, 0}, {"n", FieldType::Integer, 0}}, rows, {column("name"), column("n")});
        const QString chosen = g.dir.filePath(QStringLiteral("客户.xlsx"));
        {
            QFile old(chosen);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the workbook exported yesterday");
        }
        const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        ASSERT_TRUE(QFile::setPermissions(chosen, mode));
        ExportOptions o = g.options();
        o.fileName = chosen;
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 256 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const ExportResult r = ExportGridToExcel(&g.grid, o);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldSignal);
        EXPECT_EQ(QDir(g.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"客户.xlsx"});
        const auto ownerGroupOther = QFileDevice::Permissions(0x7077); // not the flags of the user running the test
        EXPECT_EQ(QFileInfo(chosen).permissions() & ownerGroupOther, mode);
        QFile f(chosen);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        if (c.written) {
            EXPECT_TRUE(r.ok && !r.csv) << r.error.toStdString();
            EXPECT_EQ(r.path, chosen);
            f.close();
            const auto book = readXlsx(chosen);
            ASSERT_TRUE(book);
            EXPECT_EQ(book->sheets[0].rowCount(), c.rows + 1);
        } else {
            EXPECT_FALSE(r.ok) << r.path.toStdString();
            EXPECT_EQ(f.readAll(), "the workbook exported yesterday");
        }
    }
}

// A new workbook, written under a temporary name first, gets the mode every new file of
// the program gets under its file mode mask, not the temporary file's owner-only mode.
TEST(ExportAudit, ANewWorkbookGetsTheModeOfANewFile)
{
    Grid g({{"a", FieldType::String, 10}}, {{QStringLiteral("x")}}, {column("a")});
    const mode_t old = ::umask(027);
    const ExportResult r = ExportGridToExcel(&g.grid, g.options());
    ::umask(old);
    ASSERT_TRUE(r.ok && !r.csv) << r.error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(r.path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A grid whose columns are all hidden gives a workbook of no cells, which counts as written.
TEST(ExportAudit, AGridOfNoShownColumnsGivesAnEmptyWorkbook)
{
    Grid g({{"a", FieldType::String, 10}}, {{QStringLiteral("x")}}, {column("a")});
    g.grid.setColumnVisible(0, false);
    const ExportResult r = ExportGridToExcel(&g.grid, g.options());
    EXPECT_TRUE(r.ok && !r.csv) << r.error.toStdString();
}
