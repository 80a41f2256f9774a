// SPDX-License-Identifier: GPL-3.0-or-later
// The values of a workbook a clerk made by hand, as the import sends them: codes kept as
// numbers with a format that shows their leading zeros, figures and dates typed as texts,
// texts split into runs, formulas and error values, blanks of every width, and a sheet
// that is not the first, with its headings in an order of its own and rows left blank.
// The packages are written part by part, so that the cells are of the types and styles a
// spreadsheet program gives them rather than those a writer of ours would.
#include "client/dataimport/importrun.h"
#include "client/testing/zippackage.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendrel::client::dataimport;

namespace {

struct Package {
    QByteArray workbook = R"(<workbook xmlns:r="r"><sheets><sheet name="资料" r:id="rId1"/></sheets></workbook>)";
    QByteArray rels;
    QByteArray styles = R"(<styleSheet><cellXfs count="1"><xf numFmtId="0"/></cellXfs></styleSheet>)";
    QByteArray shared;
    QVector<QPair<QString, QByteArray>> sheets; // part name, the sheetData's rows
};

QString written(const QTemporaryDir &dir, const QString &name, const Package &p)
{
    QVector<vendrel::client::testing::zip::Part> parts{{"xl/workbook.xml", p.workbook}, {"xl/styles.xml", p.styles}};
    if (!p.rels.isEmpty())
        parts.append({"xl/_rels/workbook.xml.rels", p.rels});
    if (!p.shared.isEmpty())
        parts.append({"xl/sharedStrings.xml", p.shared});
    for (const auto &[part, rows] : p.sheets)
        parts.append({part, "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"});
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(vendrel::client::testing::zip::package(parts)) < 0)
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// One column under the heading, a row for each cell (the cell's XML after its reference).
QByteArray column(const char *heading, const QVector<const char *> &cells)
{
    QByteArray rows = QByteArray(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)") + heading + "</t></is></c></row>";
    int r = 2;
    for (const char *c : cells)
        rows += QStringLiteral(R"(<row r="%1"><c r="A%1"%2</c></row>)").arg(r++).arg(QString::fromUtf8(c)).toUtf8();
    return rows;
}

} // namespace

// A code typed as 00123 is kept by the spreadsheet as the number 123, and the clerk gives
// the column a format of zeros ("00000") to see it as typed again: the import sends what
// the sheet shows. Only a whole number not below 0 under a format of zeros alone (its
// first section) is padded; any other format sends the number as before.
TEST(WorkbookValues, ACodeKeptAsANumberGoesWithTheLeadingZerosItsFormatShows)
{
    struct Case {
        const char *cell;
        const char *sent;
    } cases[] = {
        {R"( s="1"><v>123</v>)", "00123"},
        {R"( s="1"><v>0</v>)", "00000"},
        {R"( s="1"><v>123456</v>)", "123456"},
        {R"( s="1"><v>123.0</v>)", "00123"},
        {R"( s="1"><v>12.5</v>)", "12.5"},
        {R"( s="1"><v>-12</v>)", "-12"},
        {R"( s="1" t="inlineStr"><is><t>123</t></is>)", "123"},
        {R"( s="1"><f>B2+1</f><v>124</v>)", "00124"},
        {R"( s="2"><v>690123456789</v>)", "0690123456789"},
        {R"( s="3"><v>7</v>)", "007"},
        {R"( s="4"><v>123</v>)", "123"},          // built-in "0"
        {R"( s="5"><v>123</v>)", "123"},          // "0.00"
        {R"( s="6"><v>1234</v>)", "1234"},        // "#,##0"
        {R"( s="7"><v>123</v>)", "123"},          // "\"No.\"0000": a text beside the zeros
        {R"( s="8"><v>45678</v>)", "2025-01-21"}, // a date format
        {R"(><v>123</v>)", "123"},
    };
    Package p;
    p.styles = R"(<styleSheet><numFmts count="6">
        <numFmt numFmtId="176" formatCode="00000"/><numFmt numFmtId="177" formatCode="0000000000000"/>
        <numFmt numFmtId="178" formatCode="000;[Red]\-000"/><numFmt numFmtId="179" formatCode="&quot;No.&quot;0000"/>
        <numFmt numFmtId="180" formatCode="yyyy-mm-dd"/></numFmts>
        <cellXfs count="9"><xf numFmtId="0"/><xf numFmtId="176"/><xf numFmtId="177"/><xf numFmtId="178"/>
        <xf numFmtId="1"/><xf numFmtId="2"/><xf numFmtId="3"/><xf numFmtId="179"/><xf numFmtId="180"/></cellXfs>
        </styleSheet>)";
    QVector<const char *> cells;
    for (const Case &c : cases)
        cells << c.cell;
    p.sheets = {{"xl/worksheets/sheet1.xml", column("产品编号", cells)}};
    QTemporaryDir dir;
    QString why;
    const auto sheet = readImportSheet(written(dir, "codes.xlsx", p), QStringLiteral("资料"), &why);
    ASSERT_TRUE(sheet) << why.toStdString();
    ASSERT_EQ(sheet->rows.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < sheet->rows.size(); ++i) {
        SCOPED_TRACE(cases[i].cell);
        EXPECT_EQ(sheet->rows[i].cells.value(0).toStdString(), cases[i].sent);
    }
}

// A spreadsheet program keeps a number format of at most 255 characters. A longer format of zeros comes from no
// clerk's workbook: one of a few kilobytes packed would pad each of its numbers to hundreds of thousands of zeros.
TEST(WorkbookValues, AFormatOfZerosLongerThanASpreadsheetKeepsPadsNothing)
{
    Package p;
    p.styles = "<styleSheet><numFmts count=\"3\"><numFmt numFmtId=\"176\" formatCode=\"" + QByteArray(255, '0') +
               "\"/><numFmt numFmtId=\"177\" formatCode=\"" + QByteArray(256, '0') +
               "\"/><numFmt numFmtId=\"178\" formatCode=\"" + QByteArray(200000, '0') +
               "\"/></numFmts><cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"176\"/><xf numFmtId=\"177\"/>"
               "<xf numFmtId=\"178\"/></cellXfs></styleSheet>";
    p.sheets = {{"xl/worksheets/sheet1.xml",
                 column("产品编号", {R"( s="1"><v>123</v>)", R"( s="2"><v>123</v>)", R"( s="3"><v>7</v>)"})}};
    QTemporaryDir dir;
    QString why;
    const auto sheet = readImportSheet(written(dir, "long.xlsx", p), QStringLiteral("资料"), &why);
    ASSERT_TRUE(sheet) << why.toStdString();
    ASSERT_EQ(sheet->rows.size(), 3);
    EXPECT_EQ(sheet->rows[0].cells.value(0), QString(252, u'0') + QStringLiteral("123")) << "the longest format kept";
    EXPECT_EQ(sheet->rows[1].cells.value(0), QStringLiteral("123"));
    EXPECT_EQ(sheet->rows[2].cells.value(0), QStringLiteral("7"));
}

// Texts go as the clerk typed them, blanks of any width off both ends only: a figure or a
// date typed as a text is the server's to read or refuse (it names the cell), a code of
// full-width digits or of twenty digits stays a text, a text split into runs (shared or
// inline) is one text, a formula goes as its kept result, and an error value is no value.
TEST(WorkbookValues, TextsAsTheClerkTypedThem)
{
    struct Case {
        const char *cell;
        const char *sent;
        const char *error = nullptr;
    } cases[] = {
        {R"( t="s"><v>0</v>)", "00123"},
        {R"( t="inlineStr"><is><t>12345678901234567890</t></is>)", "12345678901234567890"},
        {R"( t="inlineStr"><is><t>1,234.50</t></is>)", "1,234.50"},
        {R"( t="inlineStr"><is><t>¥12</t></is>)", "¥12"},
        {R"( t="inlineStr"><is><t>2026-3-1</t></is>)", "2026-3-1"},
        {R"( t="inlineStr"><is><t>2026/03/01</t></is>)", "2026/03/01"},
        {R"( t="inlineStr"><is><t>2026年3月1日</t></is>)", "2026年3月1日"},
        {R"( t="inlineStr"><is><t>１２３Ａ</t></is>)", "１２３Ａ"},
        {" t=\"inlineStr\"><is><t xml:space=\"preserve\">\u3000\u00a0 格力空调\u00a0\u3000 </t></is>", "格力空调"},
        {R"( t="inlineStr"><is><t xml:space="preserve">一楼
东门，左转。</t></is>)",
         "一楼\n东门，左转。"},
        {R"( t="s"><v>1</v>)", "海尔冰箱"},
        {R"( t="inlineStr"><is><r><rPr><b/></rPr><t>美的</t></r><r><t xml:space="preserve"> 空调</t></r></is>)",
         "美的 空调"},
        {R"( t="str"><f>"A"&amp;"1"</f><v>A1</v>)", "A1"},
        {R"(><f>SUM(1,2)</f><v>3</v>)", "3"},
        {R"( t="e"><f>1/0</f><v>#DIV/0!</v>)", "#DIV/0!", "#DIV/0!"},
        {R"( t="e"><v>#N/A</v>)", "#N/A", "#N/A"},
        {R"( t="b"><v>1</v>)", "1"},
    };
    Package p;
    p.shared = R"(<sst><si><t>00123</t></si><si><r><t>海尔</t></r><r><rPr><i/></rPr><t>冰箱</t></r>
                  <rPh sb="0" eb="2"><t>ハイアール</t></rPh></si></sst>)";
    QVector<const char *> cells;
    for (const Case &c : cases)
        cells << c.cell;
    p.sheets = {{"xl/worksheets/sheet1.xml", column("备注", cells)}};
    QTemporaryDir dir;
    QString why;
    const auto sheet = readImportSheet(written(dir, "texts.xlsx", p), QStringLiteral("资料"), &why);
    ASSERT_TRUE(sheet) << why.toStdString();
    ASSERT_EQ(sheet->rows.size(), qsizetype(std::size(cases)));
    const RunSettings settings{.kind = 0, .pairs = {{QStringLiteral("备注"), QStringLiteral("备注")}}};
    for (qsizetype i = 0; i < sheet->rows.size(); ++i) {
        SCOPED_TRACE(cases[i].cell);
        const RowCall call = rowCall(settings, *sheet, sheet->rows[i]);
        EXPECT_EQ(call.values.value(0).toString().toStdString(), cases[i].sent);
        EXPECT_EQ(sheet->rows[i].errorValues.value(0).toStdString(), cases[i].error ? cases[i].error : "");
        EXPECT_EQ(call.refusal.isEmpty(), !cases[i].error);
    }
}

// The sheet to import is the workbook's second, its part named by the relationships (not
// by its place), its headings in an order of their own with a column the kind does not
// know; rows left blank in the middle (spaces, an empty text, a cell with a style alone)
// and at the end are no rows, and every row keeps the number the sheet gives it.
TEST(WorkbookValues, TheSecondSheetWithItsOwnOrderOfHeadingsAndBlankRows)
{
    Package p;
    p.workbook = R"(<workbook xmlns:r="r"><sheets><sheet name="说明" r:id="rId1"/><sheet name="客户" r:id="rId2"/>
                    </sheets></workbook>)";
    p.rels = R"(<Relationships>
        <Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet2.xml"/>
        <Relationship Id="rId2" Type="x/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)";
    p.sheets = {{"xl/worksheets/sheet2.xml", column("说明", {R"( t="inlineStr"><is><t>不导入</t></is>)"})},
                {"xl/worksheets/sheet1.xml", R"(
        <row r="1"><c r="A1" t="inlineStr"><is><t>手机</t></is></c><c r="B1" t="inlineStr"><is><t>序号</t></is></c>
                   <c r="C1" t="inlineStr"><is><t>客户名称</t></is></c></row>
        <row r="2"><c r="A2"><v>13800138000</v></c><c r="B2"><v>1</v></c>
                   <c r="C2" t="inlineStr"><is><t>张三</t></is></c></row>
        <row r="3"><c r="A3" t="inlineStr"><is><t xml:space="preserve">  </t></is></c><c r="C3" s="0"/></row>
        <row r="4"><c r="B4" t="inlineStr"><is><t></t></is></c></row>
        <row r="5"><c r="A5"><v>1.39001E+10</v></c><c r="B5"><v>2</v></c>
                   <c r="C5" t="inlineStr"><is><t>李四</t></is></c></row>
        <row r="9" spans="1:3"><c r="A9" s="0"/><c r="C9" t="inlineStr"><is><t xml:space="preserve">　</t></is></c></row>
        <row r="10"/>)"}};
    QTemporaryDir dir;
    QString why;
    const auto sheet = readImportSheet(written(dir, "two.xlsx", p), QStringLiteral("客户"), &why);
    ASSERT_TRUE(sheet) << why.toStdString();
    EXPECT_EQ(sheet->headings, QStringList({"手机", "序号", "客户名称"}));
    ASSERT_EQ(sheet->rows.size(), 2);
    EXPECT_EQ(sheet->rows[0].number, 2);
    EXPECT_EQ(sheet->rows[1].number, 5);
    const RunSettings settings{.kind = 7,
                               .pairs = {{QStringLiteral("客户名称"), QStringLiteral("客户名称")},
                                         {QStringLiteral("手机"), QStringLiteral("手机")}}};
    const RowCall first = rowCall(settings, *sheet, sheet->rows[0]);
    EXPECT_EQ(first.values, QVariantList({"张三", "13800138000", ""}));
    EXPECT_EQ(first.key, "张三");
    EXPECT_EQ(rowCall(settings, *sheet, sheet->rows[1]).values, QVariantList({"李四", "13900100000", ""}));
}
