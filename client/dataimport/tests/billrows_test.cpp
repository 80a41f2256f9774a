// SPDX-License-Identifier: GPL-3.0-or-later
// The two bill-row imports through a real server: the fields of a device's line, the
// pairs made from a sheet's headings and by hand, each row looked up in the counted store
// (or any store for an adjustment) and taken with its book figures or listed with its
// reason, a value that is no number ending the read at its row, the device file's
// settings, the cost withheld under 2702602, and the stocktaking and adjustment bills
// taking the rows of 完成 and nothing after 取消.
#include "client/common/datagrid.h"
#include "client/common/gridexport.h"
#include "client/common/textutil.h"
#include "client/dataimport/billrows.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/tests/frametest.h"
#include "client/testing/zippackage.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace vendrel;
using namespace frametest;
using vendrel::client::dataimport::deviceLine;
using vendrel::client::dataimport::deviceLines;

namespace {

// Checks the splitting of device lines directly, then drives the two import windows and the two
// bills that open them against a real server. Helpers read a window's lists, pages and rows by
// object name, and the fixture stocks four goods so that each reason for refusing a row can be
// reached. A test queues a file or a dialog driver in the harness `h` before the press that needs
// it, then reads messages and progress from `h`. The last two tests start from a bill and let it
// open the import itself.
const QString kSheet = QStringLiteral("TForm_AA_InToData_Excel1");
const QString kDevice = QStringLiteral("TForm_AA_InToData_Txt1");

// Positions count from 1. "A1,,7" with barcode at 1 and quantity at 2 finds field 2 empty, so the
// last field, 7, becomes the quantity. "A1,5" with barcode at 3 and quantity at 1 reads A1 as the
// quantity, and the last field, 5, fills the barcode that lies past the end. A last field already
// standing at one of the two positions is not used for the other as well.
TEST(DeviceLines, FieldsByPositionAndTheLastFieldFillsWhatIsStillEmpty)
{
    // The two expected texts stand last. "A1 " keeps its blank here: the splitting does not trim,
    // the lookup of the goods does.
    struct Case {
        const char *line;
        const char *separator;
        int barcodeAt, quantityAt;
        const char *barcode, *quantity;
    } cases[] = {
        {"6901234567890,3", ",", 1, 2, "6901234567890", "3"},
        {"", ",", 1, 2, "", ""},
        {"6901234567890", ",", 1, 2, "6901234567890", ""}, // never the barcode as its own count
        {"A1,,7", ",", 1, 2, "A1", "7"},
        {"A1;5", ";", 1, 2, "A1", "5"},
        {"A1::5", "::", 1, 2, "A1", "5"},
        {"A1 ,5", ",", 1, 2, "A1 ", "5"},
        {"5,A1", ",", 2, 1, "A1", "5"},
        {"x,A1,y,4", ",", 2, 4, "A1", "4"},
        {"A1,", ",", 1, 2, "A1", ""},
        {"A1,5", ",", 3, 1, "5", "A1"},
        // The last field stands at the quantity's position: a line whose barcode is empty
        // keeps it empty, rather than taking its count as the barcode.
        {",5", ",", 1, 2, "", "5"},
        {"5,", ",", 2, 1, "", "5"},
    };
    for (const Case &c : cases) {
        // Names the line in a failure message, as all cases share the same two checks.
        SCOPED_TRACE(c.line);
        const auto l = deviceLine(QString::fromUtf8(c.line), QString::fromUtf8(c.separator), c.barcodeAt, c.quantityAt);
        EXPECT_EQ(l.barcode, QString::fromUtf8(c.barcode));
        EXPECT_EQ(l.quantity, QString::fromUtf8(c.quantity));
    }
    // A device's file of one line of separators, as large as such a file may be: its
    // fields read in one pass (copying the rest of the line after each separator took
    // hours, the window frozen).
    const QString separators = QString(16 << 20, QLatin1Char(',')) + QStringLiteral("A1,5");
    // 16 << 20 is 16,777,216 separators, each ending an empty field, so A1 is field 16,777,217 and
    // 5 the one after it.
    const auto many = deviceLine(separators, QStringLiteral(","), (16 << 20) + 1, (16 << 20) + 2);
    EXPECT_EQ(many.barcode, "A1");
    EXPECT_EQ(many.quantity, "5");
    // CR LF, a lone LF and a lone CR each end one line, and the break at the end of the text adds
    // no empty line after it.
    EXPECT_EQ(deviceLines("a,1\r\nb,2\nc,3\rd,4\r\n"), (QStringList{"a,1", "b,2", "c,3", "d,4"}));
    EXPECT_EQ(deviceLines("a,1\n\nb,2"), (QStringList{"a,1", "", "b,2"})) << "a blank line is a line";
    // Bytes without a byte-order mark that are GBK text come out as the same characters.
    EXPECT_EQ(deviceLines(toGbk(QStringLiteral("条码,1"))), QStringList{QStringLiteral("条码,1")});
    // No bytes means no lines, not one empty line, so an empty file has nothing to list as a
    // failure.
    EXPECT_TRUE(deviceLines("").isEmpty());
    // Saved again by an editor: the byte-order mark names the encoding and is no part of
    // the first barcode.
    EXPECT_EQ(deviceLines("\xEF\xBB\xBF" + QStringLiteral("6901234567890,3\r\n条码,1").toUtf8()),
              (QStringList{"6901234567890,3", "条码,1"}));
    // The little-endian mark comes first, then each character low byte first, as in 36 00 for "6".
    // The text ends in a line break that must be recognised as two-byte characters too.
    QByteArray utf16("\xFF\xFE", 2);
    for (const QChar c : QStringLiteral("6901234567890,3\r\n"))
        utf16.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    EXPECT_EQ(deviceLines(utf16), QStringList{"6901234567890,3"});
}

// Reads a tree's column or a list's entries, whichever widget has the name; `column` matters for a
// tree only. A name that finds neither gives an empty list, so a check for emptiness does not
// prove that the widget exists.
QStringList entries(QWidget *w, const char *name, int column = 0)
{
    QStringList out;
    if (auto *t = w->findChild<QTreeWidget *>(QString::fromLatin1(name)))
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            out << t->topLevelItem(i)->text(column);
    if (auto *l = w->findChild<QListWidget *>(QString::fromLatin1(name)))
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
    return out;
}

QStringList pairs(QWidget *w)
{
    QStringList out;
    const QStringList files = entries(w, "ListView1", 0), systems = entries(w, "ListView1", 1);
    // Each pair reads "file field=system field". value() gives an empty text where an index has no
    // entry, so uneven lists would show up in the comparison.
    for (int i = 0; i < files.size(); ++i)
        out << files[i] + QLatin1Char('=') + systems.value(i);
    return out;
}

// A missing button counts as not enabled. isEnabled() also takes in the parents, so a button on a
// disabled panel is reported as disabled.
bool enabledButton(QWidget *w, const char *name)
{
    auto *b = w->findChild<QWidget *>(QString::fromLatin1(name));
    return b && b->isEnabled();
}

bool shownPage(QWidget *w, const char *name)
{
    auto *p = w->findChild<QWidget *>(QString::fromLatin1(name));
    // isVisibleTo() asks whether the page would show if the window did, so the answer holds also
    // while the window itself is hidden.
    return p && p->isVisibleTo(w);
}

// A failed ASSERT leaves this helper but not the test that called it; the caller goes on with the
// old selection.
void select(QWidget *w, const char *list, const QString &text)
{
    auto *box = w->findChild<QListWidget *>(QString::fromLatin1(list));
    ASSERT_NE(box, nullptr);
    const auto found = box->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    box->setCurrentItem(found.first());
}

// A result row as "key:goodsid:value:accqty:price-or-oldprice".
QStringList resultRows(QWidget *w, const char *key, const char *value, const char *cost)
{
    QStringList out;
    // The loop's condition covers a window without the data set, which gives no rows instead of a
    // crash.
    auto *rows = w->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    for (int r = 0; rows && r < rows->rowCount(); ++r) {
        const auto v = [&](const char *f) { return rows->value(r, QString::fromLatin1(f)); };
        out << QStringList{v(key).toString(), v("goodsid").toString(), QString::number(v(value).toDouble()),
                           QString::number(v("accqty").toDouble()),
                           v(cost).isNull() ? QStringLiteral("null") : QString::number(v(cost).toDouble())}
                   .join(QLatin1Char(':'));
    }
    return out;
}

// Sets up two stores and four goods anew for each test. The stock is laid out so that a count of
// one store and an adjustment over all stores must give different answers for the same goods.
class BillRowsTest : public AreaFormTest {
protected:
    void SetUp() override
    {
        AreaFormTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function only, so it is
        // checked here before the server is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        standInStoreList();
        counted = store(QStringLiteral("良品仓"));
        other = store(QStringLiteral("二号仓"));
        area = add("insert into aa_storearea (storeid, name) values (?, ?)", {counted, QStringLiteral("A区")},
                   "storeareaid");
        // The goods' own stock of 14 is the sum of the store rows below, 10 and 4. A count of the
        // first store has to show 10 as the book quantity, an adjustment 14.
        aircon = goods("K1", "6901234567890", 2.5, 14);
        fan = goods("F1", "6900000000001", 4, 3);
        heater = goods("H1", "6900000000002", 8, 5);
        // useflag 1 with 2 pieces in the counted store: the imports must report this code as not
        // existing although it has stock there.
        stopped = goods("S1", "6900000000003", 1, 2, 1);
        stockRow(aircon, counted, 10, 2.5, area);
        stockRow(aircon, other, 4, 2.5);
        stockRow(fan, counted, 3, 4);
        stockRow(heater, other, 5, 8); // not in the counted store
        stockRow(stopped, counted, 2, 1);
    }
    qint64 goods(const char *code, const char *barcode, double cost, double stock, int useflag = 0)
    {
        return add("insert into aa_goods (name, tablecode, barcode, costprice, goodstock, useflag) values (?, ?, ?, ?, "
                   "?, ?)",
                   {QStringLiteral("产品") + QString::fromLatin1(code), QString::fromLatin1(code),
                    QString::fromLatin1(barcode), cost, stock, useflag},
                   "goodsid");
    }
    void stockRow(qint64 g, qint64 s, double qty, double cost, qint64 storeArea = 0)
    {
        // Without an area the column is stored as null, not as 0, which would name an area of that
        // id.
        server->exec(
            "insert into aa_partstore (goodsid, storeid, stock, costprice, storeareaid) values (?, ?, ?, ?, ?)",
            {g, s, qty, cost, storeArea > 0 ? QVariant(storeArea) : QVariant()});
    }
    // Mode 0 is the count and names its store; the adjustment tests pass mode 1 and no store.
    QVariantMap countArgs() const { return {{"mode", 0}, {"storeId", counted}, {"store", QStringLiteral("良品仓")}}; }

    // A workbook of one sheet with these headings and rows (an empty text: an empty cell).
    QString workbook(const QStringList &headings, const QVector<QStringList> &data)
    {
        // The workbook is made by the program's own grid export: the headings become column
        // titles, hence the sheet's first row, and the fields get made-up names f0, f1 and so on.
        RowSet rs;
        QVector<FieldDesc> fields;
        QVector<GridColumn> columns;
        for (int i = 0; i < headings.size(); ++i) {
            fields << FieldDesc{.name = QStringLiteral("f%1").arg(i)};
            columns << GridColumn::of(QStringLiteral("f%1").arg(i), headings[i]);
        }
        rs.setFields(fields);
        for (const QStringList &r : data) {
            QVector<QVariant> values;
            for (const QString &v : r)
                values << (v.isEmpty() ? QVariant() : QVariant(v));
            // The values go in by position, so a row must list its texts in the order of the
            // headings.
            rs.appendRow(values);
        }
        DataGrid grid;
        grid.setRowSet(&rs);
        grid.setColumns(columns);
        // The counter is shared with deviceFile(), so each file of a test has a name of its own
        // and an earlier one is not overwritten.
        const ExportResult r =
            ExportGridToExcel(&grid, {.fileName = files.filePath(QStringLiteral("book%1.xlsx").arg(++m_files)),
                                      .openAfter = false,
                                      .showProgress = false});
        // Checks also that a real workbook was written and not a CSV file. An ASSERT is not
        // possible here, as it needs a function returning void.
        EXPECT_TRUE(r.ok && !r.csv) << r.error.toStdString();
        return r.path;
    }
    QString deviceFile(const QByteArray &bytes)
    {
        const QString path = files.filePath(QStringLiteral("device%1.txt").arg(++m_files));
        // Opened without the text flag, so line breaks and NUL bytes reach the disk exactly as the
        // test gives them. The file is closed when the function returns, before a window reads it.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // The workbook chosen and its first sheet; then 下一步 to the pairs.
    void chooseBook(QWidget *w, const QString &book)
    {
        // The path is queued before the press, because the file choice opened by the button takes
        // its answer from there.
        h.files.push_back(book);
        press(w, "SpeedButton1");
        auto *sheets = w->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
        ASSERT_NE(sheets, nullptr);
        ASSERT_GT(sheets->count(), 0);
        // Choosing a workbook lists its sheets with none chosen, so the first has to be picked.
        // The press of 下一步 is left to the caller.
        sheets->setCurrentIndex(0);
    }
    void chooseDeviceFile(QWidget *w, const QString &path)
    {
        h.files.push_back(path);
        press(w, "SpeedButton1");
    }

    // The directory and the files in it are removed with the fixture.
    QTemporaryDir files;
    qint64 counted = 0, other = 0, area = 0, aircon = 0, fan = 0, heater = 0, stopped = 0;

private:
    int m_files = 0;
};

} // namespace

// Eleven rows go in; three are taken and eight listed, in sheet order. A quantity of 0 is a valid
// count, while an empty, negative or very large one is refused.
TEST_P(BillRowsTest, ASheetCountIsPairedByItsHeadingsAndEachRowIsTakenInTheCountedStoreOrListed)
{
    auto w = open<FrameWindow>(kSheet, countArgs());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "从Excel导入单据明细");
    auto *storeBox = w->findChild<QComboBox *>(QStringLiteral("ComboBox3"));
    ASSERT_NE(storeBox, nullptr);
    EXPECT_EQ(storeBox->currentText(), "良品仓");
    EXPECT_EQ(storeBox->currentData().toLongLong(), counted);
    // The store comes from the bill that opens the import, so the user can see it but not change
    // it.
    EXPECT_FALSE(storeBox->isEnabled());
    // Through these tests BitBtn1 is 上一步, BitBtn2 下一步, BitBtn3 完成 and BitBtn4 取消. On the first
    // page of the sheet import there is nothing to go back to and nothing to finish.
    EXPECT_FALSE(enabledButton(w.get(), "BitBtn1"));
    EXPECT_FALSE(enabledButton(w.get(), "BitBtn3"));

    // H1 has stock only in the other store and S1 is out of use, so both must read as not
    // existing. Q'9 carries a quote that has to survive the lookup. Both 1e30 and 100000000000000
    // are numbers, and are refused for their size, not as text.
    const QString book = workbook({"编号", "备注", "数量"}, {{"K1", "x", "3"},
                                                             {"F1", "", "0"},
                                                             {"", "", "5"},
                                                             {"K1", "", ""},
                                                             {"F1", "", "-1"},
                                                             {"H1", "", "2"},
                                                             {"S1", "", "1"},
                                                             {"Q'9", "", "1"},
                                                             {"K1", "", "2.5"},
                                                             {"K1", "", "1e30"},
                                                             {"F1", "", "100000000000000"}});
    chooseBook(w.get(), book);
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(shownPage(w.get(), "Panel2")) << h.texts().join('|').toStdString();
    // The two headings spelled like the system fields pair by themselves and leave both lists; 备注
    // has no counterpart and stays.
    EXPECT_EQ(pairs(w.get()), (QStringList{"编号=编号", "数量=数量"}));
    EXPECT_EQ(entries(w.get(), "ListBox1"), QStringList{"备注"});
    EXPECT_TRUE(entries(w.get(), "ListBox2").isEmpty());
    EXPECT_TRUE(enabledButton(w.get(), "BitBtn1"));
    EXPECT_FALSE(enabledButton(w.get(), "BitBtn3"));

    // Emptied so that the checks below see the messages and progress of the read alone.
    h.clear();
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(shownPage(w.get(), "Panel3")) << h.texts().join('|').toStdString();
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    ASSERT_EQ(h.progress.size(), 1);
    // One step for each data row; the heading row is not counted.
    EXPECT_EQ(h.progress[0].maximum, 11);
    EXPECT_EQ(h.progress[0].caption, "正在导入数据，请稍候");
    // The row with quantity 0 is taken, and K1 appears twice: the import window does not merge
    // rows of the same goods, that happens in the bill.
    EXPECT_EQ(resultRows(w.get(), "by_goodsno", "qty", "price"),
              (QStringList{QStringLiteral("K1:%1:3:10:2.5").arg(aircon), QStringLiteral("F1:%1:0:3:4").arg(fan),
                           QStringLiteral("K1:%1:2.5:10:2.5").arg(aircon)}));
    auto *rows = w->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->value(0, u"by_storearea").toString(), "A区");
    EXPECT_EQ(rows->value(0, u"storeareaid").toLongLong(), area);
    EXPECT_EQ(rows->value(0, u"by_goodsname").toString(), "产品K1");
    EXPECT_GE(rows->fieldIndex(u"baldetailid"), 0) << "the count's own detail columns";
    EXPECT_EQ(entries(w.get(), "ListView2"),
              (QStringList{"导入产品编号为空(,5)", "导入产品数量为空(K1,)", "导入产品数量为负(F1,-1)",
                           "产品编号不存在(H1,2)", "产品编号不存在(S1,1)", "产品编号不存在(Q'9,1)",
                           "导入产品数量太大(K1,1e30)", "导入产品数量太大(F1,100000000000000)"}));
    auto *grid = w->findChild<DataGrid *>(QStringLiteral("DBGridEh1"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->column(1).title, "数量");
    EXPECT_EQ(grid->footerText(0), "合计");
    // 3 + 0 + 2.5, the quantities of the three rows taken.
    EXPECT_EQ(grid->footerText(1).toDouble(), 5.5);
    // The result page is the last one, so 下一步 goes dark as 完成 becomes available.
    EXPECT_FALSE(enabledButton(w.get(), "BitBtn2"));
    EXPECT_TRUE(enabledButton(w.get(), "BitBtn3"));

    // Back to the pairs and on again: the rows are read afresh, not added twice.
    press(w.get(), "BitBtn1");
    EXPECT_TRUE(shownPage(w.get(), "Panel2"));
    // Leaving the results takes 完成 away again, so pairs that could still change cannot be finished
    // with old rows.
    EXPECT_FALSE(enabledButton(w.get(), "BitBtn3"));
    press(w.get(), "BitBtn2");
    EXPECT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(entries(w.get(), "ListView2").size(), 8);
    // A complete read alone does not count as done; the property turns true with 完成.
    EXPECT_FALSE(w->property("done").toBool());
    press(w.get(), "BitBtn3");
    EXPECT_TRUE(w->property("done").toBool());
    EXPECT_FALSE(w->isVisible());
}

// A code cell typed with blanks around it (in a workbook another program wrote: the
// grid export trims its cells) names the goods of the code; one of blanks only is
// empty. The failure lines show the cells as read.
TEST_P(BillRowsTest, ASheetsCodeCellIsTakenWithoutTheBlanksAroundIt)
{
    auto w = open<FrameWindow>(kSheet, countArgs());
    ASSERT_TRUE(w);
    // The sheet is written as raw XML here because the blanks must reach the reader. Inline
    // strings spare the package a part for shared texts.
    QByteArray rows = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>编号</t></is></c>)"
                      R"(<c r="B1" t="inlineStr"><is><t>数量</t></is></c></row>)";
    // Raised before its first use, so the data starts at row 2, below the headings.
    int r = 1;
    for (const auto &[code, qty] : {std::pair{" K1", 3}, {"F1\t ", 1}, {" K1 ", 2}, {"  ", 4}, {" H1", 2}}) {
        const QByteArray n = QByteArray::number(++r);
        // xml:space="preserve" marks the blanks around the code as part of the text; without it an
        // XML reader may drop them and the test would show nothing.
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + code +
                "</t></is></c><c r=\"B" + n + "\"><v>" + QByteArray::number(qty) + "</v></c></row>";
    }
    const QString book = files.filePath(QStringLiteral("blanks.xlsx"));
    {
        QFile f(book);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Workbook and sheet are enough for the reader. The enclosing block closes the file, so
        // all of it is on disk before the window opens it.
        f.write(client::testing::zip::package(
            {{"xl/workbook.xml", R"(<workbook><sheets><sheet name="盘点"/></sheets></workbook>)"},
             {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"}}));
    }
    chooseBook(w.get(), book);
    press(w.get(), "BitBtn2");
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(shownPage(w.get(), "Panel3")) << h.texts().join('|').toStdString();
    // " K1", "F1" with a tab and a blank after it, and " K1 " find their goods, and the rows show
    // the stored codes.
    EXPECT_EQ(resultRows(w.get(), "by_goodsno", "qty", "price"),
              (QStringList{QStringLiteral("K1:%1:3:10:2.5").arg(aircon), QStringLiteral("F1:%1:1:3:4").arg(fan),
                           QStringLiteral("K1:%1:2:10:2.5").arg(aircon)}));
    // "  " counts as empty and H1 is not in the counted store; both lines keep the blanks of the
    // cell, so the user can find it in the sheet.
    EXPECT_EQ(entries(w.get(), "ListView2"), (QStringList{"导入产品编号为空(  ,4)", "产品编号不存在( H1,2)"}));
}

// A sheet whose code cells all name one shared text of 32,767 characters (a workbook of
// a few kilobytes) lists each row by the text's beginning: the failure lines hold what
// they show, not the text once for every row.
TEST_P(BillRowsTest, ASheetsLongCodeIsListedByItsBeginning)
{
    auto w = open<FrameWindow>(kSheet, countArgs());
    ASSERT_TRUE(w);
    // 32,767 characters is the most Excel allows in a cell, so a workbook can really hold such a
    // text.
    const QString longCode(32767, QLatin1Char('K'));
    // t="s" makes the value an index into the shared texts listed below: 0 is the long code, 1 is
    // 编号 and 2 is 数量.
    QByteArray rows = R"(<row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" t="s"><v>2</v></c></row>)";
    for (int r = 2; r <= 4; ++r) {
        const QByteArray n = QByteArray::number(r);
        // The first cell names shared text 0. The second has no type, so its 1 is the number one
        // and not shared text 1.
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>0</v></c><c r=\"B" + n + "\"><v>1</v></c></row>";
    }
    // A good row after the three long ones shows that the read goes on past them.
    rows += R"(<row r="5"><c r="A5" t="inlineStr"><is><t>K1</t></is></c><c r="B5"><v>3</v></c></row>)";
    const QString book = files.filePath(QStringLiteral("shared.xlsx"));
    {
        QFile f(book);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(client::testing::zip::package(
            {{"xl/workbook.xml", R"(<workbook><sheets><sheet name="盘点"/></sheets></workbook>)"},
             {"xl/sharedStrings.xml",
              "<sst><si><t>" + longCode.toUtf8() + "</t></si><si><t>编号</t></si><si><t>数量</t></si></sst>"},
             {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"}}));
    }
    chooseBook(w.get(), book);
    press(w.get(), "BitBtn2");
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(shownPage(w.get(), "Panel3")) << h.texts().join('|').toStdString();
    EXPECT_EQ(resultRows(w.get(), "by_goodsno", "qty", "price"),
              (QStringList{QStringLiteral("K1:%1:3:10:2.5").arg(aircon)}));
    // The first 100 characters and an ellipsis stand for the code, and the quantity still follows
    // it.
    const QString listed = QStringLiteral("产品编号不存在(") + QString(100, QLatin1Char('K')) + QStringLiteral("…,1)");
    EXPECT_EQ(entries(w.get(), "ListView2"), (QStringList{listed, listed, listed}));
}

// Takes the messages in the order a user meets them: no pairs, no file field, no system field,
// then one pair where two are needed.
TEST_P(BillRowsTest, ColumnsOfOtherNamesArePairedByHandAndBothFieldsAreNeeded)
{
    auto w = open<FrameWindow>(kSheet, countArgs());
    ASSERT_TRUE(w);
    chooseBook(w.get(), workbook({"产品编号", "盘点数量", "编号(新)"}, {{"K1", "4", "x"}}));
    press(w.get(), "BitBtn2");
    // 编号(新) contains the field's name and 产品编号 ends with it, yet neither may pair by itself.
    EXPECT_TRUE(pairs(w.get()).isEmpty()) << "only a heading of exactly the field's name pairs at once";
    EXPECT_EQ(entries(w.get(), "ListBox1"), (QStringList{"产品编号", "盘点数量", "编号(新)"}));
    EXPECT_EQ(entries(w.get(), "ListBox2"), (QStringList{"编号", "数量"}));

    h.clear();
    press(w.get(), "BitBtn2");
    EXPECT_EQ(h.last(), "匹配结果不能为空，请重新添加！");
    press(w.get(), "SpeedButton2");
    EXPECT_EQ(h.last(), "请选择文件字段！");
    select(w.get(), "ListBox1", "产品编号");
    press(w.get(), "SpeedButton2");
    EXPECT_EQ(h.last(), "请选择系统字段！");
    select(w.get(), "ListBox2", "编号");
    press(w.get(), "SpeedButton2");
    EXPECT_EQ(pairs(w.get()), QStringList{"产品编号=编号"});
    // One pair is more than none but the quantity is still missing, so the message differs from
    // the one for an empty result.
    press(w.get(), "BitBtn2");
    EXPECT_EQ(h.last(), "匹配字段太少，请重新添加！");
    EXPECT_TRUE(shownPage(w.get(), "Panel2"));

    // A pair double-clicked goes back to the ends of both lists.
    auto *view = w->findChild<QTreeWidget *>(QStringLiteral("ListView1"));
    // Sending the view's own signal stands for the double click, with no need for a position on
    // screen.
    emit view->itemDoubleClicked(view->topLevelItem(0), 0);
    EXPECT_TRUE(pairs(w.get()).isEmpty());
    EXPECT_EQ(entries(w.get(), "ListBox1"), (QStringList{"盘点数量", "编号(新)", "产品编号"}));
    EXPECT_EQ(entries(w.get(), "ListBox2"), (QStringList{"数量", "编号"}));

    // Each pass selects both sides anew, because adding a pair takes the chosen entries out of
    // their lists.
    for (const auto &[file, field] : {std::pair{"产品编号", "编号"}, std::pair{"盘点数量", "数量"}}) {
        select(w.get(), "ListBox1", QString::fromUtf8(file));
        select(w.get(), "ListBox2", QString::fromUtf8(field));
        press(w.get(), "SpeedButton2");
    }
    h.clear();
    press(w.get(), "BitBtn2");
    EXPECT_TRUE(shownPage(w.get(), "Panel3")) << h.texts().join('|').toStdString();
    EXPECT_EQ(resultRows(w.get(), "by_goodsno", "qty", "price"),
              QStringList{QStringLiteral("K1:%1:4:10:2.5").arg(aircon)});

    // Back on page 1, 下一步 reads the sheet again and pairs from its headings.
    press(w.get(), "BitBtn1");
    press(w.get(), "BitBtn1");
    EXPECT_TRUE(shownPage(w.get(), "Panel1"));
    EXPECT_FALSE(enabledButton(w.get(), "BitBtn1"));
    press(w.get(), "BitBtn2");
    // Reading the sheet again starts from its headings, so pairs made by hand are gone and both
    // system fields are free.
    EXPECT_TRUE(pairs(w.get()).isEmpty());
    EXPECT_EQ(entries(w.get(), "ListBox2"), (QStringList{"编号", "数量"}));
}

TEST_P(BillRowsTest, AValueThatIsNoNumberEndsTheReadAtItsRowAndTheFirstPageChecksTheFile)
{
    auto w = open<FrameWindow>(kSheet, countArgs());
    ASSERT_TRUE(w);
    // The file is asked for before the sheet; a path without a chosen sheet gives the second
    // message below.
    press(w.get(), "BitBtn2");
    EXPECT_EQ(h.last(), "请选择您要导入的文件！");
    const QString book = workbook({"编号", "数量"}, {{"K1", "3"}, {"F1", "abc"}, {"F1", "2"}});
    h.files.push_back(book);
    press(w.get(), "SpeedButton1");
    press(w.get(), "BitBtn2");
    EXPECT_EQ(h.last(), "请选择您要导入的工作表！");
    chooseBook(w.get(), book);
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(shownPage(w.get(), "Panel2"));
    press(w.get(), "BitBtn2");
    // Rows are counted as in the sheet: the headings are row 1 and K1 is row 2, so "abc" stands in
    // row 3.
    EXPECT_EQ(h.last(), "导入产品第【3】行的数量只能为数字，请重新修改！");
    EXPECT_TRUE(shownPage(w.get(), "Panel2"));
    // F1 with 2 in row 4 is a good row but lies after the stop, so it does not appear.
    EXPECT_EQ(resultRows(w.get(), "by_goodsno", "qty", "price"),
              QStringList{QStringLiteral("K1:%1:3:10:2.5").arg(aircon)})
        << "the rows before it stay";
    ASSERT_FALSE(h.progress.isEmpty());

    // The chosen sheet gone from the workbook before 下一步: the box lists what it holds now.
    press(w.get(), "BitBtn1");
    {
        QFile f(book);
        // Opening for writing empties the file at the same path, so the window finds another
        // workbook where it had listed the first.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(client::testing::zip::package(
            {{"xl/workbook.xml", R"(<workbook><sheets><sheet name="盘点"/></sheets></workbook>)"},
             {"xl/worksheets/sheet1.xml", "<worksheet><sheetData/></worksheet>"}}));
    }
    press(w.get(), "BitBtn2");
    EXPECT_EQ(h.last(), "您要导入的工作表不存在，请重新选择！");
    EXPECT_TRUE(shownPage(w.get(), "Panel1"));
    auto *sheets = w->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    ASSERT_EQ(sheets->count(), 1);
    EXPECT_EQ(sheets->itemText(0), "盘点");
    // The new sheet is listed but not chosen for the user, who has to confirm it by picking it.
    EXPECT_EQ(sheets->currentIndex(), -1);

    // The workbook gone before 下一步.
    sheets->setCurrentIndex(0);
    QFile::remove(book);
    press(w.get(), "BitBtn2");
    EXPECT_EQ(h.last(), "您要导入的文件不存在，请重新选择！");
    EXPECT_TRUE(shownPage(w.get(), "Panel1"));
    press(w.get(), "BitBtn4");
    EXPECT_FALSE(w->property("done").toBool());
}

// Mode 1 looks a code up without regard to a store: H1 is found although it has no stock in the
// counted one. Its row holds the new price 9, the whole stock 5 and the old price 8.
TEST_P(BillRowsTest, AnAdjustmentTakesTheNewPriceOfAGoodsInAnyStoreWithItsWholeStock)
{
    auto w = open<FrameWindow>(kSheet, {{"mode", 1}});
    ASSERT_TRUE(w);
    EXPECT_EQ(w->findChild<QComboBox *>(QStringLiteral("ComboBox3"))->count(), 0) << "an adjustment names no store";
    chooseBook(w.get(), workbook({"编号", "调后单价"}, {{"H1", "9"}, {"K1", ""}, {"F1", "-2"}, {"S1", "3"}}));
    press(w.get(), "BitBtn2");
    EXPECT_EQ(pairs(w.get()), (QStringList{"编号=编号", "调后单价=调后单价"}));
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(shownPage(w.get(), "Panel3")) << h.texts().join('|').toStdString();
    EXPECT_EQ(resultRows(w.get(), "by_goodsno", "newprice", "oldprice"),
              QStringList{QStringLiteral("H1:%1:9:5:8").arg(heater)})
        << "found in a store that no count names";
    auto *rows = w->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    EXPECT_GE(rows->fieldIndex(u"adjustdetailid"), 0) << "the adjustment's own detail columns";
    // The checks are those of a count, with the price named instead of the quantity; S1 is refused
    // here too because it is out of use.
    EXPECT_EQ(entries(w.get(), "ListView2"),
              (QStringList{"导入产品调后单价为空(K1,)", "导入产品调后单价为负(F1,-2)", "产品编号不存在(S1,3)"}));
    EXPECT_EQ(w->findChild<DataGrid *>(QStringLiteral("DBGridEh1"))->column(1).title, "调后单价");
}

// The word in the message has to follow the mode. The first data row is named as row 2, the
// headings being row 1.
TEST_P(BillRowsTest, AnAdjustmentsValueThatIsNoNumberIsNamedAsThePrice)
{
    auto w = open<FrameWindow>(kSheet, {{"mode", 1}});
    ASSERT_TRUE(w);
    chooseBook(w.get(), workbook({"编号", "调后单价"}, {{"H1", "九"}}));
    press(w.get(), "BitBtn2");
    press(w.get(), "BitBtn2");
    EXPECT_EQ(h.last(), "导入产品第【2】行的调后单价只能为数字，请重新修改！");
}

TEST_P(BillRowsTest, ADeviceFileGivesARowPerLineByBarcodeInTheCountedStore)
{
    auto w = open<FrameWindow>(kDevice, countArgs());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "从盘点机导入单据明细");
    // The boxes open with barcode at 1, quantity at 2 and a comma between them, so a plain
    // two-field file needs no settings.
    EXPECT_EQ(text(w.get(), "Edit2"), "1");
    EXPECT_EQ(text(w.get(), "Edit3"), "2");
    EXPECT_EQ(text(w.get(), "Edit4"), ",");
    EXPECT_FALSE(enabledButton(w.get(), "BitBtn1"));
    // Unlike in the sheet import, 完成 is available on the first page, where it reads the file and
    // closes in one step.
    EXPECT_TRUE(enabledButton(w.get(), "BitBtn3"));
    press(w.get(), "BitBtn2");
    EXPECT_EQ(h.last(), "请选择您要导入的文件！");

    // Seven lines give three rows and four failures. In the last line field 2 is empty, so the
    // last field, 0, becomes the quantity. "6901234567890 " is found in spite of its blank. The
    // second line is blank and is listed with nothing between the brackets. 6900000000002 has
    // stock in the other store only.
    chooseDeviceFile(w.get(), deviceFile("6901234567890,3\r\n"
                                         "\r\n"
                                         "6900000000001,\r\n"
                                         "6900000000001,-2\r\n"
                                         "6900000000002,1\r\n"
                                         "6901234567890 ,1\r\n"
                                         "6900000000001,,0\r\n"));
    h.clear();
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(shownPage(w.get(), "Panel2")) << h.texts().join('|').toStdString();
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    // The barcode shown is the one stored with the goods, so the line with the blank reads like
    // the first.
    EXPECT_EQ(resultRows(w.get(), "by_goodsbarcode", "qty", "price"),
              (QStringList{QStringLiteral("6901234567890:%1:3:10:2.5").arg(aircon),
                           QStringLiteral("6901234567890:%1:1:10:2.5").arg(aircon),
                           QStringLiteral("6900000000001:%1:0:3:4").arg(fan)}));
    auto *rows = w->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    EXPECT_EQ(rows->value(0, u"by_goodsno").toString(), "K1");
    EXPECT_EQ(rows->value(0, u"by_storearea").toString(), "A区");
    EXPECT_EQ(entries(w.get(), "ListView1"),
              (QStringList{"导入产品条码为空()", "导入产品数量为空(6900000000001,)",
                           "导入产品数量为负(6900000000001,-2)", "产品条码不存在(6900000000002,1)"}));
    EXPECT_TRUE(enabledButton(w.get(), "BitBtn1"));
    EXPECT_FALSE(enabledButton(w.get(), "BitBtn2"));

    // Back and on again: the file is read afresh, its rows not added twice.
    press(w.get(), "BitBtn1");
    EXPECT_TRUE(shownPage(w.get(), "Panel1"));
    EXPECT_FALSE(enabledButton(w.get(), "BitBtn1"));
    press(w.get(), "BitBtn2");
    // Three rows and four failures again: both lists are emptied before the second read.
    EXPECT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(entries(w.get(), "ListView1").size(), 4);
    press(w.get(), "BitBtn3");
    EXPECT_TRUE(w->property("done").toBool());
}

// A barcode written with blanks around it (by a device, or by an editor the file went
// through) names the goods of the barcode; one of blanks only is empty. The failure
// lines show the lines as read.
TEST_P(BillRowsTest, ADeviceFilesBarcodeIsTakenWithoutTheBlanksAroundIt)
{
    auto w = open<FrameWindow>(kDevice, countArgs());
    ASSERT_TRUE(w);
    // Blanks before, after and around the barcode, a tab among them. "  ,4" has a quantity but no
    // barcode once trimmed, so it is refused as empty before any lookup.
    chooseDeviceFile(w.get(), deviceFile(" 6901234567890,3\r\n"
                                         "6900000000001\t ,1\r\n"
                                         " 6901234567890 ,2\r\n"
                                         "  ,4\r\n"
                                         " 6900000000002,2\r\n"));
    h.clear();
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(shownPage(w.get(), "Panel2")) << h.texts().join('|').toStdString();
    EXPECT_EQ(resultRows(w.get(), "by_goodsno", "qty", "price"),
              (QStringList{QStringLiteral("K1:%1:3:10:2.5").arg(aircon), QStringLiteral("F1:%1:1:3:4").arg(fan),
                           QStringLiteral("K1:%1:2:10:2.5").arg(aircon)}));
    EXPECT_EQ(entries(w.get(), "ListView1"),
              (QStringList{"导入产品条码为空(  ,4)", "产品条码不存在( 6900000000002,2)"}));
}

TEST_P(BillRowsTest, ADeviceFilesSettingsAreCheckedAndAHeadingLineEndsTheRead)
{
    auto w = open<FrameWindow>(kDevice, countArgs());
    ASSERT_TRUE(w);
    auto *barcodeAt = w->findChild<QLineEdit *>(QStringLiteral("Edit2"));
    auto *quantityAt = w->findChild<QLineEdit *>(QStringLiteral("Edit3"));
    auto *separator = w->findChild<QLineEdit *>(QStringLiteral("Edit4"));
    // Neither a text nor a position below 1 is accepted; the box goes back to its former value.
    for (const char *typed : {"x", "0", "-3"}) {
        barcodeAt->setText(QString::fromLatin1(typed));
        // setText() does not send editingFinished, so the test sends it to stand for leaving the
        // box.
        emit barcodeAt->editingFinished();
        EXPECT_EQ(barcodeAt->text(), "1") << typed;
    }
    // The barcode is at 1 as well. The message appears but the value stays, which the read further
    // down relies on.
    quantityAt->setText(QStringLiteral("1"));
    emit quantityAt->editingFinished();
    EXPECT_EQ(h.last(), "条码列位置与数量列位置重复，请重新输入！");
    separator->clear();
    emit separator->editingFinished();
    EXPECT_EQ(h.last(), "分隔符号不能为空，请重新输入！");

    // A read checks them again, whatever box was left last.
    chooseDeviceFile(w.get(), deviceFile("条码,数量\n6901234567890,3\n"));
    h.clear();
    // Both settings are wrong now. The positions are checked first, so the separator's message
    // comes only once the quantity's position is put right.
    press(w.get(), "BitBtn2");
    EXPECT_EQ(h.last(), "条码列位置与数量列位置重复，请重新输入！");
    // Set without the signal: the read has to look at the boxes themselves, not at a result kept
    // from the last edit.
    quantityAt->setText(QStringLiteral("2"));
    h.clear();
    press(w.get(), "BitBtn2");
    EXPECT_EQ(h.last(), "分隔符号不能为空，请重新输入！");
    separator->setText(QStringLiteral(","));
    h.clear();
    press(w.get(), "BitBtn2");
    EXPECT_EQ(h.last(), "导入产品第【1】行的数量只能为数字，请重新修改！");
    EXPECT_TRUE(shownPage(w.get(), "Panel1"));
    press(w.get(), "BitBtn3");
    EXPECT_TRUE(w->isVisible()) << "完成 closes only after a read that ran to its end";

    // A file larger than any device writes is refused by its size, not read whole; one
    // with a NUL (UTF-16 without its mark) is no device's text, nor one of more lines than
    // a device writes (within its size, a file of line breaks alone would list thirty
    // million failures). Each says so.
    const QString large = deviceFile("6901234567890,3\n");
    QFile grown(large);
    // One byte over 32 << 20, which is 33,554,432. resize() grows the file without the test having
    // to write that much.
    ASSERT_TRUE(grown.resize((32 << 20) + 1));
    // The NUL case gives its length of 10 because a QByteArray made from a plain literal would end
    // at the first NUL; \000 is written in full so that the digit after it is not read as part of
    // the escape. The last case has 200,000 blank lines and one more, one over the limit.
    const struct {
        QString path;
        const char *message;
    } refused[] = {
        {large, "您要导入的文件大于32M，不是盘点机导出的文本文件，请重新选择！"},
        {deviceFile(QByteArray("6\0009\0,\0003\0\n\0", 10)),
         "您要导入的文件含有空字符，不是盘点机导出的文本文件，请重新选择！"},
        {deviceFile(QByteArray("\r\n").repeated(200000) + "6901234567890,3"),
         "您要导入的文件超过200000行，不是盘点机导出的文本文件，请重新选择！"},
    };
    // The settings are valid by now, so each message can only come from the file itself.
    for (const auto &r : refused) {
        chooseDeviceFile(w.get(), r.path);
        h.clear();
        press(w.get(), "BitBtn2");
        EXPECT_EQ(h.last(), r.message);
        EXPECT_TRUE(shownPage(w.get(), "Panel1"));
    }
    // A UTF-16 file with its mark is read in its encoding.
    chooseDeviceFile(w.get(), deviceFile(QByteArray::fromHex("fffe36002c0031000a00")));
    h.clear();
    press(w.get(), "BitBtn2");
    EXPECT_FALSE(shownPage(w.get(), "Panel1")) << h.texts().join('|').toStdString();
    press(w.get(), "BitBtn1");
    EXPECT_TRUE(shownPage(w.get(), "Panel1"));

    // A file that cannot be opened (here a folder; a file another program holds) is said so.
    const QString unreadable = large + QStringLiteral(".d");
    // A folder passes as an existing path but cannot be opened as a file, which gives the failure
    // without a second program.
    ASSERT_TRUE(QDir().mkpath(unreadable));
    chooseDeviceFile(w.get(), unreadable);
    h.clear();
    press(w.get(), "BitBtn2");
    EXPECT_EQ(h.last(), "您要导入的文件无法读取，请关闭正在使用它的程序后重新选择！");
    EXPECT_TRUE(shownPage(w.get(), "Panel1"));

    // 完成 on page 1 reads the file as it now stands and closes.
    chooseDeviceFile(w.get(), deviceFile("6900000000002,1\n"));
    h.clear();
    press(w.get(), "BitBtn3");
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_TRUE(w->property("done").toBool()) << "every line failed, still done";
    EXPECT_TRUE(resultRows(w.get(), "by_goodsbarcode", "qty", "price").isEmpty());
}

// The same device line is read by two operators who differ in one code. Goods, quantity and book
// stock must come out alike; the cost alone becomes null.
TEST_P(BillRowsTest, TheStoresCostIsWithheldFromAnOperatorUnder2702602)
{
    struct Case {
        const char *who;
        QStringList codes;
        const char *cost;
    } cases[] = {
        {"without the restriction", {"2200902"}, "2.5"},
        {"restricted", {"2200902", "2702602"}, "null"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        // The login comes before the window is opened, so that the import runs under that
        // operator's codes.
        loginOperator(c.codes, QString::fromUtf8(c.who));
        auto w = open<FrameWindow>(kDevice, countArgs());
        ASSERT_TRUE(w);
        chooseDeviceFile(w.get(), deviceFile("6901234567890,3\n"));
        press(w.get(), "BitBtn2");
        EXPECT_EQ(resultRows(w.get(), "by_goodsbarcode", "qty", "price"),
                  QStringList{QStringLiteral("6901234567890:%1:3:10:%2").arg(aircon).arg(QString::fromLatin1(c.cost))});
    }
}

// The bills open the imports with their store and mode, and take the rows of 完成.
TEST_P(BillRowsTest, TheCountTakesTheImportedRowsAndAuditsThem)
{
    // The bill opens the import itself, so this covers what the tests above pass by hand: the
    // store handed over, and the rows brought back.
    auto entry = open<BillForm>("TForm_ST_Bal");
    ASSERT_TRUE(entry);
    entry->setChosen(QStringLiteral("storeid"), counted, QStringLiteral("良品仓"));
    // A reference to the bill's own rows, so every check below sees them as they stand after the
    // latest import.
    RowSet &rows = entry->detail().rows();

    // 取消 after a whole read: nothing is taken.
    const QString book = workbook({"编号", "数量"}, {{"K1", "7"}, {"F1", "3"}, {"K1", "8"}});
    // Queued before trigger(), the driver plays the user in the import window that the command
    // opens, and its return value ends the dialog.
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(d->objectName(), kSheet);
        EXPECT_EQ(d->property("storeId").toLongLong(), counted);
        EXPECT_EQ(d->findChild<QComboBox *>(QStringLiteral("ComboBox3"))->currentText(), "良品仓");
        chooseBook(d, book);
        press(d, "BitBtn2");
        press(d, "BitBtn2");
        // The rows were read in full by now, so an empty bill afterwards is due to 取消 and not to a
        // failed read.
        press(d, "BitBtn4");
        return d->result();
    });
    trigger(entry.get(), "importSheet");
    EXPECT_EQ(rows.rowCount(), 0);

    h.drivers.push_back([&](QDialog *d) {
        chooseBook(d, book);
        press(d, "BitBtn2");
        press(d, "BitBtn2");
        press(d, "BitBtn3");
        return d->result();
    });
    trigger(entry.get(), "importSheet");
    // Three lines give two rows: K1 comes with 7 and again with 8, and a goods has one row in the
    // bill.
    ASSERT_EQ(rows.rowCount(), 2) << h.texts().join('|').toStdString();
    // Rows are looked up by goods id, so the checks do not depend on the order the import leaves
    // them in.
    const auto row = [&](qint64 g) { return rows.find(rows.fieldIndex(u"goodsid"), g); };
    ASSERT_GE(row(aircon), 0);
    EXPECT_DOUBLE_EQ(rows.value(row(aircon), u"qty").toDouble(), 8) << "a later line replaces an earlier one";
    EXPECT_DOUBLE_EQ(rows.value(row(aircon), u"accqty").toDouble(), 10);
    // The difference is counted less booked: 8 - 10.
    EXPECT_DOUBLE_EQ(rows.value(row(aircon), u"plqty").toDouble(), -2);
    EXPECT_EQ(rows.value(row(aircon), u"by_storearea").toString(), "A区");
    EXPECT_EQ(rows.value(row(aircon), u"storeareaid").toLongLong(), area);

    // The device's count of the same goods replaces the workbook's.
    const QString device = deviceFile("6901234567890,9\n");
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(d->objectName(), kDevice);
        chooseDeviceFile(d, device);
        // 完成 is pressed straight from page 1, so reading the file and handing over its rows happen
        // in one press.
        press(d, "BitBtn3");
        return d->result();
    });
    trigger(entry.get(), "importDevice");
    // Still two rows: the count of 9 goes into K1's row and F1 keeps the workbook's.
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_DOUBLE_EQ(rows.value(row(aircon), u"qty").toDouble(), 9);

    trigger(entry.get(), "audit");
    ASSERT_EQ(h.last(), "审核成功！") << h.texts().join('|').toStdString();
    // Auditing sets the counted store's stock to the counted 9. The area has to come through as
    // well, since it was never typed into the bill but came with the imported row.
    EXPECT_DOUBLE_EQ(
        server->scalar("select stock from aa_partstore where goodsid=? and storeid=?", {aircon, counted}).toDouble(),
        9);
    EXPECT_EQ(server->scalar("select storeareaid from st_baldetail where goodsid=?", {aircon}).toLongLong(), area);
}

// Both goods are taken although the bill names no store, H1 among them.
TEST_P(BillRowsTest, TheAdjustmentTakesTheImportedNewPrices)
{
    auto entry = open<BillForm>("TForm_ST_Adjust");
    ASSERT_TRUE(entry);
    const QString book = workbook({"编号", "调后单价"}, {{"K1", "3"}, {"H1", "10"}});
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(d->objectName(), kSheet);
        EXPECT_EQ(d->property("mode").toInt(), 1);
        chooseBook(d, book);
        press(d, "BitBtn2");
        press(d, "BitBtn2");
        press(d, "BitBtn3");
        return d->result();
    });
    trigger(entry.get(), "importSheet");
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 2) << h.texts().join('|').toStdString();
    EXPECT_EQ(rows.value(0, u"goodsid").toLongLong(), aircon);
    EXPECT_DOUBLE_EQ(rows.value(0, u"newprice").toDouble(), 3);
    EXPECT_DOUBLE_EQ(rows.value(0, u"oldprice").toDouble(), 2.5);
    // The whole stock over both stores, 10 + 4, where the count above showed 10.
    EXPECT_DOUBLE_EQ(rows.value(0, u"accqty").toDouble(), 14);
    // New price over old price, 3 / 2.5.
    EXPECT_DOUBLE_EQ(rows.value(0, u"disc").toDouble(), 1.2);
    EXPECT_EQ(rows.value(1, u"goodsid").toLongLong(), heater);
    EXPECT_DOUBLE_EQ(rows.value(1, u"newprice").toDouble(), 10);
}

// TEST_P bodies run only once a suite is instantiated, so without this line none of the tests on
// the fixture would run.
VENDREL_LIVE_BACKENDS(BillRowsTest);
