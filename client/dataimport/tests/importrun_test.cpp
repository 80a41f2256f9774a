// SPDX-License-Identifier: GPL-3.0-or-later
// The import run without a server: a sheet as the import reads it (dates as the server
// reads them, blank rows left out, a heading counted once, a named block of cells as a
// sheet), one row's three arrays and
// key value, the result lines, the day's error log of a kind and the exported lists.
#include "client/common/datagrid.h"
#include "client/common/gridexport.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/xlsxreader.h"
#include "client/dataimport/importkinds.h"
#include "client/dataimport/importrun.h"
#include "client/testing/zippackage.h"
#include "platform/testing/filelimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::dataimport;

namespace {

QStringList texts(const QVariantList &l)
{
    QStringList out;
    for (const QVariant &v : l)
        out << v.toString();
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A workbook of one sheet: the headings, then the rows (a null value is an empty cell).
QString workbook(const QTemporaryDir &dir, const QVector<FieldDesc> &fields, const QStringList &headings,
                 const QVector<QVariantList> &rows)
{
    RowSet rs;
    rs.setFields(fields);
    for (const QVariantList &r : rows)
        rs.appendRow(r);
    DataGrid grid;
    grid.setRowSet(&rs);
    QVector<GridColumn> columns;
    for (int i = 0; i < fields.size(); ++i)
        columns << GridColumn::of(fields[i].name, headings[i]);
    grid.setColumns(columns);
    const ExportResult r =
        ExportGridToExcel(&grid, {.fileName = dir.filePath("book.xlsx"), .openAfter = false, .showProgress = false});
    EXPECT_TRUE(r.ok && !r.csv) << r.error.toStdString();
    return r.path;
}

ImportSheet sheetOf(const QStringList &headings, const QVector<QStringList> &rows)
{
    ImportSheet s;
    s.headings = headings;
    int n = 2;
    for (const QStringList &r : rows)
        s.rows << ImportRow{n++, r};
    return s;
}

} // namespace

TEST(ImportSheetReading, DatesAsTheServerReadsThemBlankRowsLeftOutAndEachHeadingOnce)
{
    QTemporaryDir dir;
    const QString path = workbook(dir,
                                  {{.name = "code"},
                                   {.name = "bought", .type = FieldType::Date},
                                   {.name = "booked", .type = FieldType::DateTime},
                                   {.name = "price", .type = FieldType::Float},
                                   {.name = "again"}},
                                  {"编号", "购买日期", "登记时间", "参考售价", "编号"},
                                  {{"C001", QDate(2013, 5, 1), QDateTime(QDate(2013, 11, 13), QTime(9, 5)), 12.5, "x"},
                                   {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
                                   {"  ", QVariant(), QVariant(), QVariant(), QVariant()},
                                   {"C003", QVariant(), QVariant(), 3, QVariant()}});
    QString why;
    const auto sheet = readImportSheet(path, QStringLiteral("数据段1"), &why);
    ASSERT_TRUE(sheet) << why.toStdString();
    EXPECT_EQ(sheet->headings, (QStringList{"编号", "购买日期", "登记时间", "参考售价"})) << "the first 编号 counts";
    ASSERT_EQ(sheet->rows.size(), 2) << "the two blank rows are no data rows";
    EXPECT_EQ(sheet->rows[0].number, 2);
    EXPECT_EQ(sheet->rows[0].cells, (QStringList{"C001", "2013-05-01", "2013-11-13 09:05:00", "12.5"}));
    EXPECT_EQ(sheet->rows[1].number, 5) << "numbered as the sheet numbers it";
    EXPECT_EQ(sheet->rows[1].cells, (QStringList{"C003", "", "", "3"}));

    EXPECT_FALSE(readImportSheet(path, QStringLiteral("Sheet9"), &why));
    EXPECT_FALSE(readImportSheet(dir.filePath("none.xlsx"), QStringLiteral("数据段1"), &why));
}

TEST(ImportSheetReading, AHeadingRowAloneGivesColumnsAndNoRows)
{
    QTemporaryDir dir;
    RowSet rs;
    rs.setFields({{.name = "a"}, {.name = "b"}});
    rs.appendRow({QVariant(), QVariant()}); // written as two empty cells
    DataGrid grid;
    grid.setRowSet(&rs);
    grid.setColumns({GridColumn::of("a", "型号"), GridColumn::of("b", "品牌")});
    const ExportResult r =
        ExportGridToExcel(&grid, {.fileName = dir.filePath("h.xlsx"), .openAfter = false, .showProgress = false});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const auto sheet = readImportSheet(r.path, QStringLiteral("数据段1"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->headings, (QStringList{"型号", "品牌"}));
    EXPECT_TRUE(sheet->rows.isEmpty());
}

// A workbook's name of a cell block is offered beside the sheets and reads as a sheet of
// its own: its first row holds the headings, its rows count from there.
TEST(ImportSheetReading, ANamedBlockReadsAsASheetOfItsOwn)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("named.xlsx").toLocal8Bit();
    lxw_workbook *book = workbook_new(path.constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "客户 资料");
    worksheet_write_string(sheet, 0, 0, "客户资料一览", nullptr);
    const char *rows[][3] = {{"编号", "全称", "备注"}, {"C001", "甲公司", "x"}, {"C002", "乙公司", ""}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (*rows[r][c])
                worksheet_write_string(sheet, lxw_row_t(r + 2), lxw_col_t(c + 1), rows[r][c], nullptr);
    worksheet_write_string(sheet, 6, 1, "合计", nullptr); // below the block
    ASSERT_EQ(workbook_define_name(book, "客户", "='客户 资料'!$B$3:$D$5"), LXW_NO_ERROR);
    ASSERT_EQ(workbook_define_name(book, "汇率", "=0.96"), LXW_NO_ERROR); // no block
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    EXPECT_EQ(sheetNames(QString::fromLocal8Bit(path)), (QStringList{"客户 资料", "客户"}));
    EXPECT_EQ(sheetHeadings(QString::fromLocal8Bit(path), QStringLiteral("客户")),
              (QStringList{"编号", "全称", "备注"}));
    QString why;
    const auto block = readImportSheet(QString::fromLocal8Bit(path), QStringLiteral("客户"), &why);
    ASSERT_TRUE(block) << why.toStdString();
    EXPECT_EQ(block->headings, (QStringList{"编号", "全称", "备注"}));
    ASSERT_EQ(block->rows.size(), 2) << "合计 lies outside the block";
    EXPECT_EQ(block->rows[0].number, 2);
    EXPECT_EQ(block->rows[0].cells, (QStringList{"C001", "甲公司", "x"}));
    EXPECT_EQ(block->rows[1].cells, (QStringList{"C002", "乙公司"})) << "up to its last text";
    EXPECT_EQ(block->rows[1].cells.value(block->column(QStringLiteral("备注"))), QString());
}

namespace {

// A zip package of stored parts, as a small writer of workbooks makes one.
QByteArray storedZip(const QVector<QPair<QString, QByteArray>> &parts)
{
    QVector<vendrel::client::testing::zip::Part> stored;
    for (const auto &[name, data] : parts)
        stored.append({name, data, false});
    return vendrel::client::testing::zip::package(stored);
}

} // namespace

// A read stopped by its progress gives no sheet, and the reason says it was stopped.
TEST(ImportSheetReading, AReadStoppedByItsProgressGivesNoSheet)
{
    QTemporaryDir dir;
    QStringList headings{"编号", "全称"};
    QVector<QVariantList> rows;
    for (int i = 0; i < 50; ++i)
        rows << QVariantList{QStringLiteral("C%1").arg(i), QStringLiteral("甲")};
    const QString path = workbook(dir, {{.name = "code"}, {.name = "name"}}, headings, rows);
    int told = 0;
    QString why;
    const auto all = readImportSheet(path, QStringLiteral("数据段1"), &why, [&](qint64, qint64) { return ++told > 0; });
    ASSERT_TRUE(all) << why.toStdString();
    EXPECT_EQ(all->rows.size(), 50);
    EXPECT_EQ(told, 51) << "before each row, the heading row too";
    EXPECT_FALSE(readImportSheet(path, QStringLiteral("数据段1"), &why, [](qint64, qint64) { return false; }));
    EXPECT_EQ(why, kXlsxCancelled);
}

// Rows and cells may leave out their references (r): each follows the one before.
TEST(ImportSheetReading, CellsWithoutReferencesFollowTheOneBefore)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plain.xlsx");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(storedZip(
        {{"xl/workbook.xml", R"(<workbook><sheets><sheet name="客户" r:id="rId1" xmlns:r="r"/></sheets></workbook>)"},
         {"xl/worksheets/sheet1.xml", R"(<worksheet><sheetData>
              <row><c t="inlineStr"><is><t>编号</t></is></c><c t="inlineStr"><is><t>全称</t></is></c></row>
              <row><c t="inlineStr"><is><t>C001</t></is></c><c t="inlineStr"><is><t>甲</t></is></c></row>
              <row r="5"><c t="inlineStr"><is><t>C005</t></is></c><c r="B5"><v>7</v></c></row>
              <row><c r="B6"><v>8</v></c></row>
            </sheetData></worksheet>)"}}));
    f.close();
    QString why;
    const auto sheet = readImportSheet(path, QStringLiteral("客户"), &why);
    ASSERT_TRUE(sheet) << why.toStdString();
    EXPECT_EQ(sheet->headings, (QStringList{"编号", "全称"}));
    ASSERT_EQ(sheet->rows.size(), 3);
    EXPECT_EQ(sheet->rows[0].number, 2);
    EXPECT_EQ(sheet->rows[0].cells, (QStringList{"C001", "甲"}));
    EXPECT_EQ(sheet->rows[1].number, 5);
    EXPECT_EQ(sheet->rows[1].cells, (QStringList{"C005", "7"}));
    EXPECT_EQ(sheet->rows[2].number, 6);
    EXPECT_EQ(sheet->rows[2].cells, (QStringList{"", "8"}));
}

// A sheet whose part inflates past 64 MiB (a customer list of 50,000 rows of thirty
// columns, a file of 6 MB) reads, and so do its headings for a template: its cells go to
// the import as they are read, none held twice. A cell written twice counts as written
// last.
TEST(ImportSheetReading, ASheetPastSixtyFourMebibytesReads)
{
    constexpr int kRows = 40000;
    const QByteArray remark(1700, 'x');
    QByteArray xml = R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>编号</t></is></c>)"
                     R"(<c r="B1" t="inlineStr"><is><t>备注</t></is></c></row>)"
                     R"(<row r="2"><c r="A2"><v>1</v></c><c r="B2" t="inlineStr"><is><t>旧</t></is></c>)"
                     R"(<c r="B2" t="inlineStr"><is><t>新</t></is></c></row>)";
    xml.reserve(kRows * (remark.size() + 100));
    for (int r = 3; r <= kRows + 1; ++r) {
        const QByteArray n = QByteArray::number(r);
        xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
               "\" t=\"inlineStr\"><is><t>" + remark + "</t></is></c></row>";
    }
    xml += "</sheetData></worksheet>";
    ASSERT_GT(xml.size(), qsizetype(64) << 20);
    QTemporaryDir dir;
    const QString path = dir.filePath("large.xlsx");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(vendrel::client::testing::zip::package(
            {{"xl/workbook.xml",
              R"(<workbook><sheets><sheet name="客户" r:id="rId1" xmlns:r="r"/></sheets></workbook>)"},
             {"xl/worksheets/sheet1.xml", xml}}));
    }
    xml.clear();
    QString why;
    qint64 told = 0, total = 0;
    const auto sheet = readImportSheet(path, QStringLiteral("客户"), &why, [&](qint64 done, qint64 all) {
        told = done;
        total = all;
        return true;
    });
    ASSERT_TRUE(sheet) << why.toStdString();
    EXPECT_EQ(sheet->headings, (QStringList{"编号", "备注"}));
    ASSERT_EQ(sheet->rows.size(), kRows);
    EXPECT_EQ(sheet->rows.first().cells, (QStringList{"1", "新"}));
    EXPECT_EQ(sheet->rows.last().number, kRows + 1);
    EXPECT_EQ(sheet->rows.last().cells, (QStringList{QString::number(kRows + 1), QString::fromLatin1(remark)}));
    EXPECT_GT(told, total * 9 / 10) << "the progress came near the end of the part";
    // The template editor offers its headings.
    EXPECT_EQ(sheetHeadings(path, QStringLiteral("客户"), &why), (QStringList{"编号", "备注"})) << why.toStdString();
}

// A sheet of 16,384 headings (XFD, the last column) whose rows hold a cell or two: a row
// holds its cells up to its last text, not a place for every heading, and a sheet whose
// rows fill the last of them (each row as large as the headings, from a file of a few
// kilobytes) is refused as too large rather than read into gigabytes.
TEST(ImportSheetReading, ASheetOfManyHeadingsHoldsWhatItsRowsHold)
{
    const auto bookOf = [](const QString &path, int rows, const char *column) {
        QByteArray headings = R"(<row r="1">)";
        QByteArray shared = "<sst>";
        for (int c = 0; c < 16384; ++c) {
            headings += "<c t=\"s\"><v>" + QByteArray::number(c) + "</v></c>";
            shared += "<si><t>H" + QByteArray::number(c) + "</t></si>";
        }
        headings += "</row>";
        shared += "</sst>";
        QByteArray xml = "<worksheet><sheetData>" + headings;
        for (int r = 2; r <= rows + 1; ++r) {
            const QByteArray n = QByteArray::number(r);
            xml +=
                "<row r=\"" + n + "\"><c r=\"" + column + n + "\" t=\"inlineStr\"><is><t>x" + n + "</t></is></c></row>";
        }
        xml += "</sheetData></worksheet>";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(vendrel::client::testing::zip::package(
            {{"xl/workbook.xml",
              R"(<workbook><sheets><sheet name="客户" r:id="rId1" xmlns:r="r"/></sheets></workbook>)"},
             {"xl/sharedStrings.xml", shared},
             {"xl/worksheets/sheet1.xml", xml}}));
    };
    QTemporaryDir dir;
    QString why;
    bookOf(dir.filePath("first.xlsx"), 2000, "A");
    const auto first = readImportSheet(dir.filePath("first.xlsx"), QStringLiteral("客户"), &why);
    ASSERT_TRUE(first) << why.toStdString();
    ASSERT_EQ(first->headings.size(), 16384);
    ASSERT_EQ(first->rows.size(), 2000);
    EXPECT_EQ(first->rows.last().cells, QStringList{"x2001"});
    EXPECT_EQ(first->rows.last().cells.value(first->column(QStringLiteral("H16383"))), QString());

    bookOf(dir.filePath("last.xlsx"), 600, "XFD");
    EXPECT_FALSE(readImportSheet(dir.filePath("last.xlsx"), QStringLiteral("客户"), &why));
    EXPECT_EQ(why, kXlsxTooLarge);
}

// Serial dates as the workbook shows them, in both of its date systems: the 1900
// system's day 60 (its 1900-02-29) and day 0 (its 1900-01-00) are no days of the
// calendar, so they go as the number (or the time of day alone) that no date input
// reads; numbers outside the calendar go as they are written.
TEST(ImportSheetReading, SerialDatesNearTheStartOfEachDateSystem)
{
    struct Case {
        const char *serial;
        const char *in1900;
        const char *in1904;
    } cases[] = {
        {"1", "1900-01-01", "1904-01-02"},
        {"31.5", "1900-01-31 12:00:00", "1904-02-01 12:00:00"},
        {"59", "1900-02-28", "1904-02-29"},
        {"60", "60", "1904-03-01"},
        {"61", "1900-03-01", "1904-03-02"},
        {"45356.3541666667", "2024-03-05 08:30:00", "2028-03-06 08:30:00"},
        {"0", "0", "1904-01-01"},
        {"0.5", "12:00:00", "1904-01-01 12:00:00"},
        {"0.9999999", "1900-01-01", "1904-01-02"},
        {"-1", "-1", "-1"},
        {"2957003", "9995-12-30", "9999-12-31"},
        {"2958465", "9999-12-31", "2958465"},
        {"2958466", "2958466", "2958466"},
        {"abc", "abc", "abc"},
    };
    QTemporaryDir dir;
    for (const bool from1904 : {false, true}) {
        QByteArray rows = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>购买日期</t></is></c></row>)";
        int r = 2;
        for (const Case &c : cases)
            rows += QStringLiteral(R"(<row r="%1"><c r="A%1" s="1"%2><v>%3</v></c></row>)")
                        .arg(r++)
                        .arg(QString::fromLatin1(c.serial) == "abc" ? QStringLiteral(" t=\"str\"") : QString())
                        .arg(QString::fromLatin1(c.serial))
                        .toUtf8();
        const QString path = dir.filePath(from1904 ? "1904.xlsx" : "1900.xlsx");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(storedZip(
            {{"xl/workbook.xml", QByteArray("<workbook><workbookPr date1904=\"") + (from1904 ? "1" : "0") +
                                     R"("/><sheets><sheet name="机器" r:id="rId1" xmlns:r="r"/></sheets></workbook>)"},
             {"xl/styles.xml", R"(<styleSheet><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs>
                                  </styleSheet>)"},
             {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"}}));
        f.close();
        QString why;
        const auto sheet = readImportSheet(path, QStringLiteral("机器"), &why);
        ASSERT_TRUE(sheet) << why.toStdString();
        ASSERT_EQ(sheet->rows.size(), qsizetype(std::size(cases)));
        for (qsizetype i = 0; i < sheet->rows.size(); ++i) {
            SCOPED_TRACE(std::string(cases[i].serial) + (from1904 ? " in 1904" : " in 1900"));
            EXPECT_EQ(sheet->rows[i].cells.value(0).toStdString(), from1904 ? cases[i].in1904 : cases[i].in1900);
        }
    }
}

// A number cell goes as the workbook shows it, to fifteen digits: a program that writes
// its numbers with an exponent or a ".0" (13800138000 as 1.3800138E10, 30 as 30.0) and
// the binary tail of a sum (0.1+0.2 as 0.30000000000000004) give the figures the clerk
// sees in the sheet; a number of more digits than the workbook shows, and a text that
// looks like a number, go as they are written.
TEST(ImportSheetReading, NumbersAsTheWorkbookShowsThem)
{
    struct Case {
        const char *cell; // the cell's XML after the reference
        const char *sent;
    } cases[] = {
        {"><v>1.3800138E10</v>", "13800138000"},
        {"><v>30.0</v>", "30"},
        {" t=\"n\"><v>1.0</v>", "1"},
        {"><v>0.30000000000000004</v>", "0.3"},
        {"><v>1999.9000000000001</v>", "1999.9"},
        {"><v>6901234567890</v>", "6901234567890"},
        {"><v>1.5E-3</v>", "0.0015"},
        {"><v>-2.50</v>", "-2.5"},
        {"><v>12.5</v>", "12.5"},
        {"><v>1234567890123456</v>", "1234567890123456"},
        {"><v>1E+300</v>", "1E+300"},
        {" t=\"inlineStr\"><is><t>30.0</t></is>", "30.0"},
        {" t=\"str\"><f>A1</f><v>1.0E3</v>", "1.0E3"},
    };
    QByteArray rows = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>常用电话</t></is></c></row>)";
    int r = 2;
    for (const Case &c : cases)
        rows +=
            QStringLiteral(R"(<row r="%1"><c r="A%1"%2</c></row>)").arg(r++).arg(QString::fromUtf8(c.cell)).toUtf8();
    QTemporaryDir dir;
    const QString path = dir.filePath("numbers.xlsx");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(storedZip(
        {{"xl/workbook.xml", R"(<workbook><sheets><sheet name="客户" r:id="rId1" xmlns:r="r"/></sheets></workbook>)"},
         {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"}}));
    f.close();
    QString why;
    const auto sheet = readImportSheet(path, QStringLiteral("客户"), &why);
    ASSERT_TRUE(sheet) << why.toStdString();
    ASSERT_EQ(sheet->rows.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < sheet->rows.size(); ++i) {
        SCOPED_TRACE(cases[i].cell);
        EXPECT_EQ(sheet->rows[i].cells.value(0).toStdString(), cases[i].sent);
    }
}

TEST(ImportRowCall, TheArraysOfOneRowAndItsKey)
{
    const ImportSheet sheet = sheetOf({"客户编码", "名字", "备注"}, {{" C001 ", "张\t三\x01", ""}});
    struct Case {
        const char *what;
        RunSettings settings;
        QStringList header, fields, values;
        QString key;
    } cases[] = {
        {"customers: the key is the cell as read, the values trimmed",
         {.kind = 1,
          .operatorId = 7,
          .fourth = 12,
          .pairs = {{"客户编码", "编号"}, {"名字", "全称"}, {"备注", "备注"}}},
         {"1", "3", "7", "12", "2", ""},
         {"编号", "全称", "备注", ""},
         {"C001", "张\t三", "", ""},
         " C001 "},
        {"a basic list: its index for every field, the last cell the key",
         {.kind = 2, .operatorId = 7, .basicList = 8, .pairs = {{"名字", "名称"}}},
         {"2", "1", "7", "0", "2", ""},
         {"8", ""},
         {"张\t三", ""},
         "张\t三\x01"},
        {"historical business",
         {.kind = 8, .operatorId = 1, .fourth = 1, .pairs = {{"名字", "客户名称"}}},
         {"8", "1", "1", "1", "2", ""},
         {"客户名称", ""},
         {"张\t三", ""},
         "张\t三\x01"},
        {"a column the sheet lacks is sent empty",
         {.kind = 9, .pairs = {{"型号列", "型号"}}},
         {"9", "1", "0", "0", "2", ""},
         {"型号", ""},
         {"", ""},
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const RowCall call = rowCall(c.settings, sheet, sheet.rows[0]);
        EXPECT_EQ(texts(call.header), c.header);
        EXPECT_EQ(texts(call.fields), c.fields);
        EXPECT_EQ(texts(call.values), c.values);
        EXPECT_EQ(call.key, c.key);
    }
    EXPECT_EQ(trimCell(QStringLiteral("\u3000 a b \r\n")), "a b");
    EXPECT_EQ(trimCell(QStringLiteral("   ")), "");
}

TEST(ImportLines, EachKindOpensWithItsKeyField)
{
    struct Case {
        int kind;
        const char *success;
        const char *failure;
    } cases[] = {{0, "导入成功！产品编号(K)行数(5)", "导入失败！产品编号(K)行数(5)已存在！"},
                 {1, "导入成功！编号(K)行数(5)", "导入失败！编号(K)行数(5)已存在！"},
                 {2, "导入成功！名称(K)行数(5)", "导入失败！名称(K)行数(5)已存在！"},
                 {4, "导入成功！客户编号(K)行数(5)", "导入失败！客户编号(K)行数(5)已存在！"},
                 {7, "导入成功！客户名称(K)行数(5)", "导入失败！客户名称(K)行数(5)已存在！"},
                 {9, "导入成功！型号(K)行数(5)", "导入失败！型号(K)行数(5)已存在！"},
                 {10, "导入成功！编号(K)行数(5)", "导入失败！编号(K)行数(5)已存在！"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(successLine(c.kind, "K", 5), QString::fromUtf8(c.success));
        EXPECT_EQ(failureLine(c.kind, "K", 5, QStringLiteral("已存在！")), QString::fromUtf8(c.failure));
    }
    EXPECT_EQ(failureLine(1, "C001", 5), "导入失败！编号(C001)行数(5)") << "no answer, no message";
}

// A key cell typed with line breaks, or a message holding one, still makes one line of
// the day's error log, its time at its end.
TEST(ImportLines, AKeyOrMessageWithLineBreaksMakesOneLineOfTheErrorLog)
{
    QTemporaryDir dir;
    const QDateTime at(QDate(2013, 11, 13), QTime(9, 5, 7));
    const QString line = failureLine(7, QStringLiteral("张三\r\n李四\n\t王五"), 3, QStringLiteral("已存在\r！\u2028"));
    EXPECT_EQ(line, "导入失败！客户名称(张三 李四  王五)行数(3)已存在 ！ ");
    EXPECT_EQ(successLine(1, QStringLiteral("A\nB"), 2), "导入成功！编号(A B)行数(2)");
    ASSERT_TRUE(appendErrorLog(dir.path(), 7, {line}, at));
    EXPECT_EQ(fromGbk(readAll(errorLogPath(dir.path(), at.date(), 7))),
              "导入失败！客户名称(张三 李四  王五)行数(3)已存在 ！ 【2013-11-13 09:05:07】\r\n");
}

// A workbook of a few kilobytes may name one shared text of 32,767 characters (the most
// a cell holds) from the key cell of every row, and a heading (which every row's failure
// may name) or an error value may be as long: each result line shows such a text by its
// beginning, so that the lines of a sheet cost what its rows show, not the shared text
// once for every row.
TEST(ImportLines, ALongKeyHeadingOrErrorValueIsShownByItsBeginning)
{
    const QString longText(32767, QLatin1Char('K'));
    const QString shown = QString(kShownCharacters, QLatin1Char('K')) + QStringLiteral("…");
    constexpr int kRows = 2000;
    QByteArray sheetXml = R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>1</v></c>)"
                          R"(<c r="B1" t="s"><v>0</v></c></row>)";
    for (int r = 2; r <= kRows + 1; ++r)
        sheetXml += QStringLiteral(R"(<row r="%1"><c r="A%1" t="s"><v>0</v></c><c r="B%1" t="e"><v>%2</v></c></row>)")
                        .arg(r)
                        .arg(r == 2 ? longText : QStringLiteral("#N/A"))
                        .toUtf8();
    sheetXml += "</sheetData></worksheet>";
    const QByteArray zip = vendrel::client::testing::zip::package(
        {{"xl/workbook.xml", R"(<workbook><sheets><sheet name="客户" r:id="rId1" xmlns:r="r"/></sheets></workbook>)"},
         {"xl/sharedStrings.xml", "<sst><si><t>" + longText.toUtf8() + "</t></si><si><t>编号</t></si></sst>"},
         {"xl/worksheets/sheet1.xml", sheetXml}});
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.xlsx");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(zip);
    f.close();
    QString why;
    const auto sheet = readImportSheet(path, QStringLiteral("客户"), &why);
    ASSERT_TRUE(sheet) << why.toStdString();
    ASSERT_EQ(sheet->rows.size(), kRows);
    EXPECT_EQ(sheet->headings, (QStringList{"编号", longText}));

    RunSettings s;
    s.kind = 1;
    s.pairs = {{QStringLiteral("编号"), QStringLiteral("编号")}, {longText, QStringLiteral("全称")}};
    qint64 held = 0;
    for (const ImportRow &row : sheet->rows) {
        const RowCall c = rowCall(s, *sheet, row);
        const QString line = failureLine(s.kind, c.key, row.number, c.refusal);
        const QString success = successLine(s.kind, c.key, row.number);
        held += line.size() + success.size();
        if (row.number == 2) {
            EXPECT_EQ(success, QStringLiteral("导入成功！编号(") + shown + QStringLiteral(")行数(2)"));
            EXPECT_EQ(line, QStringLiteral("导入失败！编号(") + shown + QStringLiteral(")行数(2)【") + shown +
                                QStringLiteral("】的单元格为错误值") + shown + QStringLiteral("，请修改后重新导入！"));
        }
    }
    EXPECT_LT(zip.size(), 64 * 1024) << "the sheet's file is small";
    EXPECT_LT(held, qint64(kRows) * 1000) << "and so are its lines";
    // A text of the most a key holds is shown whole, a character of two halves never cut.
    EXPECT_EQ(shownText(QString(kShownCharacters, QChar(0x4e00))), QString(kShownCharacters, QChar(0x4e00)));
    const QString pairs = QString(kShownCharacters - 1, QLatin1Char('a')) + QString::fromUcs4(U"\U00020000\U00020000");
    EXPECT_EQ(shownText(pairs), QString(kShownCharacters - 1, QLatin1Char('a')) + QStringLiteral("…"));
}

TEST(ImportFiles, TheErrorLogOfADayAndKindIsAppendedInGbk)
{
    QTemporaryDir dir;
    const QDateTime first(QDate(2013, 11, 13), QTime(9, 5, 7));
    const QDateTime second(QDate(2013, 11, 13), QTime(17, 0, 0));
    ASSERT_TRUE(appendErrorLog(dir.path(), 1, {"导入失败！编号(A)行数(2)", "导入失败！编号(B)行数(3)"}, first));
    ASSERT_TRUE(appendErrorLog(dir.path(), 1, {"导入失败！编号(C)行数(2)"}, second));
    ASSERT_TRUE(appendErrorLog(dir.path(), 7, {"导入失败！客户名称(D)行数(2)"}, second));
    ASSERT_TRUE(appendErrorLog(dir.path(), 8, {}, second));

    const QString day = errorLogPath(dir.path(), first.date(), 1);
    EXPECT_EQ(day, dir.filePath("ErrorLog/2013-11-13-1.txt"));
    EXPECT_EQ(fromGbk(readAll(day)), "导入失败！编号(A)行数(2)【2013-11-13 09:05:07】\r\n"
                                     "导入失败！编号(B)行数(3)【2013-11-13 09:05:07】\r\n"
                                     "导入失败！编号(C)行数(2)【2013-11-13 17:00:00】\r\n");
    EXPECT_EQ(readAll(day).left(4), toGbk("导入")) << "GBK bytes";
    EXPECT_EQ(fromGbk(readAll(dir.filePath("ErrorLog/2013-11-13-7.txt"))),
              "导入失败！客户名称(D)行数(2)【2013-11-13 17:00:00】\r\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("ErrorLog/2013-11-13-8.txt"))) << "no failures, no file";

    // A folder that cannot be made leaves the log unwritten.
    QFile blocker(dir.filePath("plain"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(appendErrorLog(dir.filePath("plain"), 1, {"x"}, first));

    // Lines the disk takes only in part: told as not written, and the day's log keeps the
    // lines it had, without a cut-off one.
    const QByteArray had = readAll(day);
    const QStringList many(40, QStringLiteral("导入失败！编号(E)行数(9)已存在"));
    EXPECT_EQ(::vendrel::testing::savedUnderFileLimit(had.size() + 100,
                                                      [&] { return appendErrorLog(dir.path(), 1, many, second); }),
              0);
    EXPECT_EQ(readAll(day), had);
}

TEST(ImportFiles, AnExportedListEndsEveryLineWithCrCrLfAndIsReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("InDataSuccess.txt");
    ASSERT_TRUE(writeResultFile(path, {"第一行", "第二行", "第三行"}));
    ASSERT_TRUE(writeResultFile(path, {"导入成功！编号(A)行数(2)", "导入成功！编号(B)行数(3)"}));
    EXPECT_EQ(readAll(path), toGbk("导入成功！编号(A)行数(2)\r\r\n导入成功！编号(B)行数(3)\r\r\n"));
}

// Texts as the cells hold them: a line end written with its CR as _x000D_ (as a workbook
// writes a CR LF), an underscore escaped before such a form, a phonetic reading left out
// of its text, and a date a writer gives as a calendar text in the form the server reads.
TEST(ImportSheetReading, EscapedCharactersPhoneticReadingsAndCalendarDates)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("texts.xlsx");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(storedZip(
        {{"xl/workbook.xml", R"(<workbook><sheets><sheet name="客户" r:id="rId1" xmlns:r="r"/></sheets></workbook>)"},
         {"xl/sharedStrings.xml", "<sst><si><t>编号</t></si><si><t>地址</t></si><si><t>简称</t></si>"
                                  "<si><t>北京路1号_x000D_\n2楼</t></si>"
                                  "<si><t>漢字</t><rPh sb=\"0\" eb=\"2\"><t>かんじ</t></rPh>"
                                  "<phoneticPr fontId=\"1\"/></si>"
                                  "<si><t>_x005F_x000D_</t></si></sst>"},
         {"xl/worksheets/sheet1.xml", R"(<worksheet><sheetData>
              <row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>
                <c r="D1" t="inlineStr"><is><t>备注</t></is></c><c r="E1" t="inlineStr"><is><t>出生日期</t></is></c>
                <c r="F1" t="inlineStr"><is><t>登记时间</t></is></c></row>
              <row r="2"><c r="A2" t="s"><v>5</v></c><c r="B2" t="s"><v>3</v></c><c r="C2" t="s"><v>4</v></c>
                <c r="D2" t="inlineStr"><is><r><t>一_x0009_</t></r><r><t>二</t></r><rPh sb="0" eb="1"><t>いち</t></rPh></is></c>
                <c r="E2" t="d"><v>1990-05-04T00:00:00</v></c><c r="F2" t="d"><v>2024-03-05T08:30:00</v></c></row>
              <row r="3"><c r="A3" t="str"><f>A1</f><v>C_x000A_3</v></c><c r="E3" t="d"><v>1990-05-04</v></c>
                <c r="F3" t="d"><v>不是日期</v></c></row>
            </sheetData></worksheet>)"}}));
    f.close();
    QString why;
    const auto sheet = readImportSheet(path, QStringLiteral("客户"), &why);
    ASSERT_TRUE(sheet) << why.toStdString();
    EXPECT_EQ(sheet->headings, (QStringList{"编号", "地址", "简称", "备注", "出生日期", "登记时间"}));
    ASSERT_EQ(sheet->rows.size(), 2);
    EXPECT_EQ(sheet->rows[0].cells, (QStringList{"_x000D_", "北京路1号\r\n2楼", "漢字", "一\t二", "1990-05-04",
                                                 "2024-03-05 08:30:00"}));
    EXPECT_EQ(sheet->rows[1].cells, (QStringList{"C\n3", "", "", "", "1990-05-04", "不是日期"}));

    RunSettings s;
    s.kind = 1;
    s.pairs = {{"地址", "地址"}, {"简称", "简称"}};
    const RowCall c = rowCall(s, *sheet, sheet->rows[0]);
    EXPECT_EQ(texts(c.values), (QStringList{"北京路1号\r\n2楼", "漢字", ""})) << "the line end inside stays";
}

// A cell that holds no value to send: an error value (as a failed look-up leaves it) or a
// formula written by a program that never calculated it. A row pairing one is refused
// before it is sent, naming the column; a formula with its result kept, an empty text
// result and an error in a column no pair takes do not stand in the way. A row of
// uncalculated formulas alone is a data row, not a blank one.
TEST(ImportSheetReading, ErrorValuesAndFormulasWithoutTheirResultAreNotSent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("formulas.xlsx");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(storedZip(
        {{"xl/workbook.xml", R"(<workbook><sheets><sheet name="客户" r:id="rId1" xmlns:r="r"/></sheets></workbook>)"},
         {"xl/worksheets/sheet1.xml", R"(<worksheet><sheetData>
              <row r="1"><c r="A1" t="inlineStr"><is><t>编号</t></is></c><c r="B1" t="inlineStr"><is><t>全称</t></is></c>
                <c r="C1" t="inlineStr"><is><t>信用金额</t></is></c><c r="D1" t="inlineStr"><is><t>其他</t></is></c></row>
              <row r="2"><c r="A2" t="inlineStr"><is><t>C001</t></is></c><c r="B2" t="e"><f>VLOOKUP(A2,X!A:B,2,0)</f><v>#N/A</v></c></row>
              <row r="3"><c r="A3" t="inlineStr"><is><t>C002</t></is></c><c r="B3" t="inlineStr"><is><t>乙</t></is></c>
                <c r="C3"><f>100*2</f><v></v></c></row>
              <row r="4"><c r="A4" t="str"><f>"C00"&amp;ROW()-1</f><v>C003</v></c><c r="B4" t="inlineStr"><is><t>丙</t></is></c>
                <c r="C4"><f>1/0</f><v>200</v></c><c r="D4" t="e"><v>#DIV/0!</v></c></row>
              <row r="5"><c r="A5" t="inlineStr"><is><t>C004</t></is></c><c r="B5" t="inlineStr"><is><t>丁</t></is></c>
                <c r="C5" t="str"><f>""</f><v></v></c></row>
              <row r="6"><c r="A6"><f>A5</f></c><c r="B6" t="str"><f>B5</f></c></row>
            </sheetData></worksheet>)"}}));
    f.close();
    QString why;
    const auto sheet = readImportSheet(path, QStringLiteral("客户"), &why);
    ASSERT_TRUE(sheet) << why.toStdString();
    ASSERT_EQ(sheet->rows.size(), 5) << "the row of uncalculated formulas is no blank row";

    RunSettings s;
    s.kind = 1;
    s.pairs = {{"编号", "编号"}, {"全称", "全称"}, {"信用金额", "信用金额"}};
    struct Case {
        int row;
        const char *key;
        const char *refusal;
    };
    const Case cases[] = {
        {2, "C001", "【全称】的单元格为错误值#N/A，请修改后重新导入！"},
        {3, "C002", "【信用金额】的公式没有计算结果，请用Excel打开并保存后重新导入！"},
        {4, "C003", ""},
        {5, "C004", ""},
        {6, "", "【编号】的公式没有计算结果，请用Excel打开并保存后重新导入！"},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.row);
        const ImportRow &row = sheet->rows[i];
        EXPECT_EQ(row.number, c.row);
        const RowCall call = rowCall(s, *sheet, row);
        EXPECT_EQ(call.key, QString::fromUtf8(c.key));
        EXPECT_EQ(call.refusal, QString::fromUtf8(c.refusal));
    }
    EXPECT_EQ(sheet->rows[2].cells, (QStringList{"C003", "丙", "200", "#DIV/0!"}));
    EXPECT_EQ(failureLine(1, "C001", 2, rowCall(s, *sheet, sheet->rows[0]).refusal),
              "导入失败！编号(C001)行数(2)【全称】的单元格为错误值#N/A，请修改后重新导入！");
}
