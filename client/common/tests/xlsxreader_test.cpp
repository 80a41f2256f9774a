// SPDX-License-Identifier: GPL-3.0-or-later
// The .xlsx reader over packages a user may bring: a sound workbook cut short or with
// any byte spoiled, parts whose stated sizes lie, a small file stating huge parts,
// entry names that climb out of the package, hostile XML, and references to cells and
// shared texts that the sheet or the table lacks. Each either reads or fails with a
// reason; none takes the program down or reads what is not in the workbook. The sheet
// list and a read of one sheet leave the other sheets unread.
#include "client/common/xlsxreader.h"

#include "client/testing/zippackage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace vendrel::client;

namespace {

using namespace vendrel::client::testing::zip;

const QByteArray kWorkbook = R"(<workbook xmlns:r="r"><sheets><sheet name="客户" r:id="rId1"/></sheets></workbook>)";
const QByteArray kRels = R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)";
const QByteArray kShared = "<sst><si><t>编号</t></si><si><t>全称</t></si></sst>";

QByteArray sheetXml(const QByteArray &rows) { return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"; }

const QByteArray kRows = R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>
<row r="2"><c r="A2" t="inlineStr"><is><t>C001</t></is></c><c r="B2"><v>12.5</v></c></row>)";

// A workbook of the customers' sheet with these parts in place of the usual ones.
QVector<Part> book(const QByteArray &sheet = sheetXml(kRows), const QByteArray &shared = kShared)
{
    return {{"xl/workbook.xml", kWorkbook},
            {"xl/_rels/workbook.xml.rels", kRels},
            {"xl/sharedStrings.xml", shared},
            {"xl/worksheets/sheet1.xml", sheet}};
}

struct Read {
    std::optional<XlsxBook> book;
    QString error;
};

// Each read from a new file, removed after (a file cut short and written again in place
// would be flushed to the disk each time).
Read readBytes(const QByteArray &bytes)
{
    static const QTemporaryDir dir;
    static int n = 0;
    const QString path = dir.filePath(QStringLiteral("book%1.xlsx").arg(++n));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    Read r;
    r.book = readXlsx(path, &r.error);
    QFile::remove(path);
    return r;
}

// Billion laughs: each entity ten of the one before, far past any text of a cell.
QByteArray laughs()
{
    QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY l0 \"ha\">";
    for (int i = 1; i <= 9; ++i) {
        dtd += "<!ENTITY l" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k)
            dtd += "&l" + QByteArray::number(i - 1) + ";";
        dtd += "\">";
    }
    return dtd + "]><sst><si><t>&l9;</t></si></sst>";
}

} // namespace

TEST(XlsxReader, ASoundPackageReadsItsCells)
{
    const Read r = readBytes(package(book()));
    ASSERT_TRUE(r.book) << r.error.toStdString();
    ASSERT_EQ(r.book->sheets.size(), 1);
    const XlsxSheet &s = r.book->sheets[0];
    EXPECT_EQ(s.name, "客户");
    EXPECT_EQ(s.text(0, 0), "编号");
    EXPECT_EQ(s.text(0, 1), "全称");
    EXPECT_EQ(s.text(1, 0), "C001");
    EXPECT_EQ(s.text(1, 1), "12.5");
}

// Every length of the package cut short, and every byte of it spoiled in turn: the read
// fails or reads, and never reads past the package.
TEST(XlsxReader, EveryCutAndEverySpoiledByteOfAPackageIsSurvived)
{
    const QByteArray whole = package(book());
    for (qsizetype n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(readBytes(whole.left(n)).book) << "a package cut short has no directory";
    }
    for (qsizetype at = 0; at < whole.size(); ++at) {
        SCOPED_TRACE(at);
        QByteArray spoiled = whole;
        spoiled[at] = char(spoiled[at] ^ 0x5a);
        const Read r = readBytes(spoiled);
        EXPECT_TRUE(r.book || !r.error.isEmpty()) << "a failure gives its reason";
    }
}

TEST(XlsxReader, DamagedPackagesFailWithTheirReason)
{
    const QByteArray sheet = sheetXml(kRows);
    QByteArray deepSheet = "<worksheet><sheetData>";
    for (int i = 0; i < 100000; ++i)
        deepSheet += "<x>";
    QByteArray emptyRow = "<row>";
    for (int c = 0; c < 16384; ++c)
        emptyRow += "<c/>";
    emptyRow += "</row>";
    const QByteArray emptyCells = sheetXml(emptyRow.repeated(257));
    const QByteArray emptyTexts = "<sst>" + QByteArray("<si/>").repeated(8 * 1024 * 1024 + 1) + "</sst>";
    struct Case {
        const char *what;
        QVector<Part> parts;
        QString error; // the reason the user is given
    } cases[] = {
        {"a part larger than its stated size",
         {{"xl/workbook.xml", kWorkbook, true, kWorkbook.size() - 10}},
         "工作簿的压缩数据已损坏"},
        {"a part smaller than its stated size: the rest would be whatever the memory held",
         {{"xl/workbook.xml", kWorkbook, true, kWorkbook.size() + 4096}},
         "工作簿的压缩数据已损坏"},
        {"a stored part whose sizes disagree",
         {{"xl/workbook.xml", kWorkbook, false, kWorkbook.size() + 1}},
         "工作簿的压缩数据已损坏"},
        {"a stored part with a spoiled byte",
         {{"xl/workbook.xml", kWorkbook, false, -1, 1, true}},
         "工作簿的数据校验不符"},
        {"a part stated larger than any workbook part",
         {{"xl/workbook.xml", kWorkbook, true, qint64(65) << 20}},
         kXlsxTooLarge},
        {"one compressed part named by many entries of the directory",
         {{"xl/media/zeros.bin", QByteArray(60 << 20, '\0'), true, -1, 8}},
         kXlsxTooLarge},
        {"entities that expand past any text", book(sheet, laughs()), "工作簿的xl/sharedStrings.xml已损坏"},
        {"an entity the document does not declare", book(sheet, "<sst><si><t>&xxe;</t></si></sst>"),
         "工作簿的xl/sharedStrings.xml已损坏"},
        {"shared texts cut short", book(sheet, "<sst><si><t>编号</t></si><si><t>全"),
         "工作簿的xl/sharedStrings.xml已损坏"},
        {"a shared text past the table", book(sheetXml(R"(<row r="1"><c r="A1" t="s"><v>2</v></c></row>)")),
         "工作表客户引用的共享文本不存在"},
        {"a shared text by no number", book(sheetXml(R"(<row r="1"><c r="A1" t="s"><v>x</v></c></row>)")),
         "工作表客户引用的共享文本不存在"},
        {"a negative shared text", book(sheetXml(R"(<row r="1"><c r="A1" t="s"><v>-1</v></c></row>)")),
         "工作表客户引用的共享文本不存在"},
        {"a column past XFD", book(sheetXml(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)")),
         "工作表客户的单元格位置不正确"},
        {"a row past the last", book(sheetXml(R"(<row><c r="A1048577"><v>1</v></c></row>)")),
         "工作表客户的单元格位置不正确"},
        {"row 0", book(sheetXml(R"(<row><c r="A0"><v>1</v></c></row>)")), "工作表客户的单元格位置不正确"},
        {"a reference that is no cell", book(sheetXml(R"(<row><c r="1A"><v>1</v></c></row>)")),
         "工作表客户的单元格位置不正确"},
        {"a row numbered past the sheet", book(sheetXml(R"(<row r="2000000000"><c><v>1</v></c></row>)")),
         "工作表客户的行号不正确"},
        {"a row by no number", book(sheetXml(R"(<row r="zwei"><c><v>1</v></c></row>)")), "工作表客户的行号不正确"},
        {"cells without references running past XFD",
         book(sheetXml(R"(<row r="1"><c r="XFD1"><v>1</v></c><c><v>2</v></c></row>)")), "工作表客户的单元格位置不正确"},
        {"elements nested a hundred thousand deep and never closed", book(deepSheet), "工作表客户已损坏"},
        {"a workbook part that is no XML",
         {{"xl/workbook.xml", "<workbook><sheets>"}},
         "工作簿的xl/workbook.xml已损坏"},
        {"two parts of one name, either of which could be the workbook's",
         {{"xl/workbook.xml", kWorkbook}, {"xl/_rels/workbook.xml.rels", kRels}, {"xl/workbook.xml", "<workbook/>"}},
         "工作簿的压缩目录已损坏"},
        {"styles cut short, which tell of some date formats only",
         QVector<Part>(book()) << Part{"xl/styles.xml", R"(<styleSheet><cellXfs count="2"><xf numFmtId="14"/>)"},
         "工作簿的xl/styles.xml已损坏"},
        {"more empty cells than any sheet holds, each held in many times its four bytes", book(emptyCells),
         kXlsxTooLarge},
        {"more shared texts than any read names, each held in many times its five bytes", book(sheet, emptyTexts),
         kXlsxTooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = readBytes(package(c.parts));
        EXPECT_FALSE(r.book);
        EXPECT_EQ(r.error, c.error);
    }
}

// Files that are no package at all are told apart from damaged ones: an .xls (or an
// .xlsx with a password, also a compound document) from a text renamed, and a file that
// cannot be opened.
TEST(XlsxReader, ForeignAndUnreadableFilesFailWithTheirReason)
{
    const QByteArray compound = QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(4096, '\0');
    const struct {
        const char *what;
        QByteArray bytes;
        QString error;
    } cases[] = {
        {"an .xls renamed", compound, kXlsxCompound},
        {"a text renamed", "编号,名称\r\nC001,甲\r\n", kXlsxNotPackage},
        {"an empty file", "", kXlsxNotPackage},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = readBytes(c.bytes);
        EXPECT_FALSE(r.book);
        EXPECT_EQ(r.error, c.error);
    }
    const QTemporaryDir dir;
    const QString folder = dir.filePath("book.xlsx"); // a name that opens as no file
    ASSERT_TRUE(QDir().mkpath(folder));
    QString why;
    EXPECT_FALSE(readXlsx(folder, &why));
    EXPECT_EQ(why, kXlsxUnreadable);
}

// The last cell a sheet has reads where it stands; an entry whose name climbs out of the
// package is only a name (nothing is written), and a relationship's target is taken
// with its dots resolved.
TEST(XlsxReader, TheLastCellAndOddNamesRead)
{
    QVector<Part> parts =
        book(sheetXml(R"(<row r="1048576"><c r="XFD1048576" t="inlineStr"><is><t>末</t></is></c></row>)"));
    parts[1].data =
        R"(<Relationships><Relationship Id="rId1" Target="./../xl/worksheets/sheet1.xml"/></Relationships>)";
    parts << Part{"../../outside.txt", "x"};
    QTemporaryDir dir;
    const QString path = dir.filePath("a/b/book.xlsx");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("a/b")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(package(parts));
    f.close();
    QString why;
    const auto r = readXlsx(path, &why);
    ASSERT_TRUE(r) << why.toStdString();
    ASSERT_EQ(r->sheets.size(), 1);
    EXPECT_EQ(r->sheets[0].text(1048575, 16383), "末");
    EXPECT_EQ(r->sheets[0].rowCount(), 1048576);
    EXPECT_FALSE(QFile::exists(dir.filePath("outside.txt")));
    EXPECT_EQ(r->files.value("../../outside.txt"), "x");
}

// The shared texts are where the workbook's relationships put them, and a part's name
// is compared without regard to case, as the package compares it.
TEST(XlsxReader, PartsAreFoundByTheirRelationshipsWhateverTheirCase)
{
    QVector<Part> parts = book();
    parts[1].data = R"(<Relationships><Relationship Id="rId1" Target="Worksheets/Sheet1.xml"/>
        <Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings"
                      Target="strings/texts.xml"/></Relationships>)";
    parts[2].name = "xl/strings/texts.xml";
    const Read r = readBytes(package(parts));
    ASSERT_TRUE(r.book) << r.error.toStdString();
    EXPECT_EQ(r.book->sheets[0].text(0, 1), "全称");
    EXPECT_EQ(r.book->sheets[0].text(1, 0), "C001");
}

// Column ranges follow each other: a range over columns given already adds only the
// columns after them, so a range over the whole sheet repeated many times reads at once.
TEST(XlsxReader, AColumnWidthIsTheFirstRangesOverIt)
{
    QByteArray cols = R"(<cols><col min="1" max="2" width="5"/><col min="2" max="3" width="7"/>)";
    for (int i = 0; i < 20000; ++i)
        cols += R"(<col min="1" max="16384" width="9"/>)";
    cols += "</cols>";
    const Read r = readBytes(package(book("<worksheet>" + cols + "<sheetData>" + kRows + "</sheetData></worksheet>")));
    ASSERT_TRUE(r.book) << r.error.toStdString();
    const QMap<int, double> &w = r.book->sheets[0].colWidths;
    EXPECT_EQ(w.size(), 16384);
    EXPECT_EQ(w.value(0), 5);
    EXPECT_EQ(w.value(1), 5);
    EXPECT_EQ(w.value(2), 7);
    EXPECT_EQ(w.value(16383), 9);
}

namespace {

// Two sheets and a block of the second: 客户 of shared and inline texts, numbers and
// widths; 机器 with formulas (one with its result kept as a text), a style, a truth
// value and a text with its reading.
const QByteArray kTwoSheets = R"(<workbook xmlns:r="r"><sheets><sheet name="客户" r:id="rId1"/>
    <sheet name="机器" r:id="rId2"/></sheets>
    <definedNames><definedName name="型号表">机器!$B$2:$C$3</definedName></definedNames></workbook>)";
const QByteArray kTwoRels = R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/>
    <Relationship Id="rId2" Target="worksheets/sheet2.xml"/></Relationships>)";
const QByteArray kMachines =
    sheetXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>型号</t></is></c>
<c r="C1" t="inlineStr"><is><t>品牌</t></is></c></row>
<row r="2"><c r="B2" t="inlineStr"><is><t>KFR-35</t></is></c><c r="C2" t="inlineStr"><is><t>格</t><rPh><t>ge</t></rPh></is></c></row>
<row r="3"><c r="B3" t="str"><f>B2&amp;"W"</f><v>KFR-35W</v></c><c r="C3" s="2"><f>1+1</f></c><c r="D3" t="b"><v>1</v></c></row>)");

QVector<Part> twoSheets(const Part &machines = {"xl/worksheets/sheet2.xml", kMachines})
{
    const QByteArray customers = "<worksheet><cols><col min=\"1\" max=\"2\" width=\"12\"/></cols><sheetData>" + kRows +
                                 "</sheetData></worksheet>";
    return {{"xl/workbook.xml", kTwoSheets},         {"xl/_rels/workbook.xml.rels", kTwoRels},
            {"xl/sharedStrings.xml", kShared},       {"xl/styles.xml", "<styleSheet/>"},
            {"xl/worksheets/sheet1.xml", customers}, machines};
}

QString written(const QTemporaryDir &dir, const QString &name, const QVector<Part> &parts)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(package(parts));
    return path;
}

// Every cell with all it holds, as "row,col=type|value|formula cached|style".
QStringList cellsOf(const XlsxSheet &s)
{
    QStringList out;
    for (auto it = s.cells.cbegin(); it != s.cells.cend(); ++it)
        out << QStringLiteral("%1,%2=%3|%4|%5%6|%7")
                   .arg(it.key().first)
                   .arg(it.key().second)
                   .arg(it->type, it->value)
                   .arg(int(it->formula))
                   .arg(int(it->cached))
                   .arg(it->style);
    return out;
}

} // namespace

// Listing a workbook reads its workbook part alone: with the part of a sheet damaged in
// any way the names are still listed, the other sheet reads on its own, and the damage
// is told when that sheet (or a block of it) is read.
TEST(XlsxReader, TheSheetListAndOneSheetReadNoOtherSheet)
{
    const QByteArray cutShort = kMachines.left(kMachines.size() / 2);
    const struct {
        const char *what;
        Part machines;
        QString error;
    } cases[] = {
        {"XML cut short", {"xl/worksheets/sheet2.xml", cutShort}, "工作表机器已损坏"},
        {"a spoiled byte", {"xl/worksheets/sheet2.xml", kMachines, false, -1, 1, true}, "工作簿的数据校验不符"},
        {"a size that lies",
         {"xl/worksheets/sheet2.xml", kMachines, true, kMachines.size() - 10},
         "工作簿的压缩数据已损坏"},
        {"a shared text past the table",
         {"xl/worksheets/sheet2.xml", sheetXml(R"(<row r="2"><c r="B2" t="s"><v>7</v></c></row>)")},
         "工作表机器引用的共享文本不存在"},
    };
    const QTemporaryDir dir;
    const auto sound = readXlsx(written(dir, "sound.xlsx", twoSheets()), {.only = QStringLiteral("客户")});
    ASSERT_TRUE(sound);
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = written(dir, QStringLiteral("damaged%1.xlsx").arg(++n), twoSheets(c.machines));
        QString why;
        const auto list = readXlsxSheetList(path, &why);
        ASSERT_TRUE(list) << why.toStdString();
        EXPECT_EQ(list->sheets, (QStringList{"客户", "机器"}));
        ASSERT_EQ(list->ranges.size(), 1);
        EXPECT_EQ(list->ranges[0].name, "型号表");

        EXPECT_FALSE(readXlsx(path, &why)) << "the whole book is damaged";
        EXPECT_EQ(why, c.error);
        const auto customers = readXlsx(path, {.only = QStringLiteral("客户")}, &why);
        ASSERT_TRUE(customers) << why.toStdString();
        ASSERT_EQ(customers->sheets.size(), 1);
        EXPECT_EQ(cellsOf(customers->sheets[0]), cellsOf(sound->sheets[0]));
        for (const char *name : {"机器", "型号表"}) {
            why.clear();
            EXPECT_FALSE(readXlsx(path, {.only = QString::fromUtf8(name)}, &why)) << name;
            EXPECT_EQ(why, c.error) << name;
        }
    }
    QString why;
    EXPECT_FALSE(readXlsxSheetList(dir.filePath("none.xlsx"), &why));
    EXPECT_EQ(why, kXlsxUnreadable);
    EXPECT_FALSE(readXlsx(dir.filePath("sound.xlsx"), {.only = QStringLiteral("Sheet9")}, &why));
    EXPECT_EQ(why, kXlsxNoSheet);
}

// A sheet or block read alone is, cell for cell, what the whole book gives for it; its
// first row alone is that row of it. The workbook's own parts are kept for the reader
// of dates, the sheets' parts are not.
TEST(XlsxReader, OneSheetReadsCellForCellAsTheWholeBook)
{
    const QTemporaryDir dir;
    const QString path = written(dir, "book.xlsx", twoSheets());
    QString why;
    const auto whole = readXlsx(path, &why);
    ASSERT_TRUE(whole) << why.toStdString();
    EXPECT_EQ(whole->formulaCount, 2);
    for (const char *name : {"客户", "机器", "型号表"}) {
        SCOPED_TRACE(name);
        const QString sheet = QString::fromUtf8(name);
        const auto expected = whole->table(sheet);
        ASSERT_TRUE(expected);
        const auto one = readXlsx(path, {.only = sheet}, &why);
        ASSERT_TRUE(one) << why.toStdString();
        const auto got = one->table(sheet);
        ASSERT_TRUE(got);
        EXPECT_EQ(cellsOf(*got), cellsOf(*expected));
        EXPECT_FALSE(cellsOf(*got).isEmpty());
        EXPECT_EQ(got->colWidths, expected->colWidths);
        EXPECT_EQ(one->formulaCount, sheet == u"客户" ? 0 : 2);
        EXPECT_EQ(one->files.keys(), (QStringList{"xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml", "xl/styles.xml",
                                                  "xl/workbook.xml"}));

        const auto top = readXlsx(path, {.only = sheet, .firstRowOnly = true}, &why);
        ASSERT_TRUE(top) << why.toStdString();
        QStringList firstRow;
        for (const QString &cell : cellsOf(*expected))
            if (cell.startsWith(QLatin1String("0,")))
                firstRow << cell;
        EXPECT_EQ(cellsOf(*top->table(sheet)), firstRow);
    }
    // Below the first row nothing is read, damaged or not.
    const QString damaged = written(
        dir, "below.xlsx", twoSheets({"xl/worksheets/sheet2.xml", kMachines.left(kMachines.indexOf("<row r=\"3\""))}));
    const auto headings = readXlsx(damaged, {.only = QStringLiteral("机器"), .firstRowOnly = true}, &why);
    ASSERT_TRUE(headings) << why.toStdString();
    EXPECT_EQ(headings->sheets[0].rowCount(), 1);
}

// The read tells its progress before every row, never past the sheet's part, and stops
// when told to: the book is not read and the reason says it was stopped.
TEST(XlsxReader, AReadTellsItsProgressAndStopsWhenAsked)
{
    QByteArray rows;
    for (int r = 1; r <= 3000; ++r)
        rows +=
            QStringLiteral(R"(<row r="%1"><c r="A%1" t="inlineStr"><is><t>编号%1</t></is></c></row>)").arg(r).toUtf8();
    const QByteArray sheet = sheetXml(rows);
    QVector<Part> parts = book(sheet);
    const QTemporaryDir dir;
    const QString path = written(dir, "long.xlsx", parts);
    QVector<qint64> done;
    qint64 total = 0;
    const auto tell = [&](qint64 d, qint64 t) {
        done << d;
        total = t;
        return true;
    };
    QString why;
    const auto read = readXlsx(path, {.only = QStringLiteral("客户"), .progress = tell}, &why);
    ASSERT_TRUE(read) << why.toStdString();
    EXPECT_EQ(read->sheets[0].rowCount(), 3000);
    ASSERT_EQ(done.size(), 3000);
    EXPECT_EQ(total, sheet.size());
    EXPECT_TRUE(std::is_sorted(done.cbegin(), done.cend()));
    EXPECT_LE(done.last(), total);
    EXPECT_LT(done.first(), done.last()) << "the part is read in pieces";

    int told = 0;
    const auto stopAtTheTenthRow = [&](qint64, qint64) { return ++told < 10; };
    EXPECT_FALSE(readXlsx(path, {.only = QStringLiteral("客户"), .progress = stopAtTheTenthRow}, &why));
    EXPECT_EQ(why, kXlsxCancelled);
    EXPECT_EQ(told, 10) << "no row is read after the answer";
}
