// SPDX-License-Identifier: GPL-3.0-or-later
// The two import wizards through a real server: the page checks, the pairs made from a
// sheet's headings, a case's saved pairs, 添加, 自动匹配 and the removal of a pair, the red
// fields needed before a run, and the run itself: one AA_InputData per row with the
// wizard's header values, the result lines, the error log beside the program, the
// exported lists, the controls locked during the run, the window that cannot be closed
// then, and 停止.
//
// AA_InputData is answered by the fixture's stand-in, which records every request and
// refuses the rows it is told to (with a message), so that what the wizard sends and
// what it makes of the answers is seen whatever the account set's import procedures do.
#include "client/common/datagrid.h"
#include "client/common/gridexport.h"
#include "client/common/textutil.h"
#include "client/dataimport/importkinds.h"
#include "client/dataimport/importrun.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/frames/tests/frametest.h"
#include "client/print/printreport.h"
#include "client/testing/zippackage.h"
#include "server/core/frame.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <condition_variable>
#include <functional>
#include <mutex>

using namespace vendrel;
using namespace frametest;
using vendrel::client::dataimport::importKind;

namespace {

// The names under which the tests open the two windows through the form registry. kTree is the
// class that pickClassAs replaces and TearDown registers again.
const QString kBasic = QStringLiteral("TForm_AA_InToData_Excel3");
const QString kBusiness = QStringLiteral("TForm_AA_InToData_Excel4");
const QString kTree = QStringLiteral("TForm_AA_Tree");

// The stand-in of AA_InputData: records each request; a row whose values hold a key of
// `refuse` is refused with its message; while `hold` is set each call waits until it is
// cleared.
struct InputStandIn {
    // The three requests of one call, as the server received them. For a customer row with three
    // pairs the tests expect header 1, 3, 1, 12, 5 and an empty text: the first is the kind, the
    // second the number of pairs, the fourth the class picked and the fifth the row of the sheet.
    // The lists of fields and values end with an empty text too.
    struct Call {
        QStringList header, fields, values;
    };
    // Guards calls and hold, since answer() runs on the server's side while the test's thread
    // reads and sets them. The tests fill or clear refuse without it, so they do that only before
    // a run starts or after it has ended.
    std::mutex m;
    // Serves two kinds of waiter: answer() waiting for hold to be cleared, and a test waiting for
    // a number of calls. Both the recording of a call and setHold therefore notify all.
    std::condition_variable changed;
    QVector<Call> calls;
    QHash<QString, QString> refuse;
    bool hold = false;

    // Takes the place of the import method: requests 0 to 2 are header, fields and values, and the
    // result goes back as argument 3. Rows are told apart by their values alone, so a refused text
    // must not occur in a row that is meant to succeed.
    qint32 answer(server::CallContext &c)
    {
        const server::Request header = c.request(0), fields = c.request(1), values = c.request(2);
        QString message;
        {
            std::unique_lock lock(m);
            // Recorded before the wait, so that a held call is already counted: waitForCalls can
            // see the row in hand while its answer is still kept back.
            calls << Call{header.elements(), fields.elements(), values.elements()};
            changed.notify_all();
            // The wait gives up the mutex, so count() and setHold() can still take it while a row
            // is held.
            changed.wait(lock, [this] { return !hold; });
            // A whole value must equal a key of refuse; a part of it does not match. If two values
            // of one row match, the later one's message is sent.
            for (const QString &v : values.elements())
                if (refuse.contains(v))
                    message = refuse.value(v);
        }
        // The header goes back as it came except for element 0, which carries the message. An
        // empty message means the row was taken, and the return code below is drawn from the same
        // text, so the two cannot disagree.
        server::Result res(header.size() - 1);
        for (int i = 1; i < header.size(); ++i)
            res.set(i, header.text(i));
        res.set(0, message);
        c.answer(3, res);
        return message.isEmpty() ? S_OK_ : E_FAIL_;
    }
    int count()
    {
        std::lock_guard lock(m);
        return int(calls.size());
    }
    // Returns a copy, so the caller needs no lock while it compares. An index past the end gives
    // an empty Call, and the comparison then fails instead of the test crashing.
    Call at(int i)
    {
        std::lock_guard lock(m);
        return calls.value(i);
    }
    // Clearing hold must notify, otherwise a call already waiting in answer() would never look at
    // the flag again.
    void setHold(bool on)
    {
        std::lock_guard lock(m);
        hold = on;
        changed.notify_all();
    }
};

// The texts of a list box in their shown order, which the tests compare as well. A missing widget
// gives an empty list.
QStringList items(QWidget *w, const char *list)
{
    QStringList out;
    auto *box = w->findChild<QListWidget *>(QString::fromLatin1(list));
    for (int i = 0; box && i < box->count(); ++i)
        out << box->item(i)->text();
    return out;
}

// One column of the top-level lines of a list view. The result lists, ListView2 for failures and
// ListView3 for successes, hold their whole line in column 0.
QStringList rows(QWidget *w, const char *list, int column = 0)
{
    QStringList out;
    auto *view = w->findChild<QTreeWidget *>(QString::fromLatin1(list));
    for (int i = 0; view && i < view->topLevelItemCount(); ++i)
        out << view->topLevelItem(i)->text(column);
    return out;
}

// The pairs as "file=system".
QStringList pairs(QWidget *w)
{
    QStringList out;
    auto *view = w->findChild<QTreeWidget *>(QStringLiteral("ListView1"));
    for (int i = 0; view && i < view->topLevelItemCount(); ++i)
        out << view->topLevelItem(i)->text(0) + QLatin1Char('=') + view->topLevelItem(i)->text(1);
    return out;
}

// Qt sends activated only when a user picks an entry, not on setCurrentIndex, so it is emitted by
// hand for handlers tied to that signal. A failed ASSERT leaves only this helper; the test that
// called it goes on.
void choose(QWidget *w, const char *box, int index)
{
    auto *b = w->findChild<QComboBox *>(QString::fromLatin1(box));
    ASSERT_NE(b, nullptr) << box;
    ASSERT_LT(index, b->count()) << box;
    b->setCurrentIndex(index);
    emit b->activated(index);
}

// Finds the entry by its caption, so a test does not depend on the order of the kinds. An unknown
// caption gives -1 and stops here, before choose() could set that index and empty the box.
void chooseText(QWidget *w, const char *box, const QString &text)
{
    auto *b = w->findChild<QComboBox *>(QString::fromLatin1(box));
    ASSERT_NE(b, nullptr) << box;
    const int i = b->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    choose(w, box, i);
}

// Makes the first entry with exactly this text the current one. 添加 pairs the current entries of
// the two lists, so a test calls this once for ListBox1 and once for ListBox2.
void select(QWidget *w, const char *list, const QString &text)
{
    auto *box = w->findChild<QListWidget *>(QString::fromLatin1(list));
    ASSERT_NE(box, nullptr);
    const auto found = box->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    box->setCurrentItem(found.first());
}

// Qt counts a widget as disabled when one of its parents is, so this also sees controls locked
// through their panel. A missing widget reads as disabled.
bool isEnabled(QWidget *w, const char *name)
{
    auto *c = w->findChild<QWidget *>(QString::fromLatin1(name));
    return c && c->isEnabled();
}

// Asks whether the control would be seen if the window were, so the answer does not depend on the
// window being on screen. A control on a hidden page counts as hidden, which is how the tests tell
// the pages Panel1, Panel2 and Panel3 apart.
bool isShown(QWidget *w, const char *name)
{
    auto *c = w->findChild<QWidget *>(QString::fromLatin1(name));
    return c && c->isVisibleTo(w);
}

// Swaps two things that outlive a single test, the registered import method and the print host's
// data folder, and on request the classification tree. Whatever SetUp or pickClassAs replaces has
// to be put back by TearDown, or the next test would run with it.
class ImportWizardTest : public AreaFormTest {
protected:
    void SetUp() override
    {
        AreaFormTest::SetUp();
        // When the base skipped or failed, nothing has been swapped yet. m_setUp then stays false
        // and TearDown leaves the registry and the folder alone.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The handler captures this fixture, so the former one is kept in m_old and must be
        // registered again before the fixture is destroyed.
        if (m_standIn)
            m_old = server::MethodRegistry::instance().replace(
                AA_InputData, [this](server::CallContext &c) { return input.answer(c); });
        m_setUp = true;
        m_savedFolder = printHost().dataFolder;
        // The wizard writes its ErrorLog folder and the exported lists under this folder, so a
        // directory of the test's own keeps the logs of one test from being counted in another.
        printHost().dataFolder = folder.path();
    }
    void TearDown() override
    {
        // Comes first: a test that left early on a failed assertion may have a call still waiting
        // in answer(), and that call would hold up the server while the rest is taken down.
        input.setHold(false);
        if (m_setUp) {
            if (m_standIn)
                server::MethodRegistry::instance().replace(AA_InputData, m_old);
            printHost().dataFolder = m_savedFolder;
        }
        if (m_treeStoodIn) {
            FormRegistry::unregisterForm(kTree);
            if (m_realTree)
                FormRegistry::registerForm(kTree, m_realTree);
        }
        AreaFormTest::TearDown();
    }
    // The classification tree stands in, for this test, as a dialog that takes its
    // arguments as properties; the next pick answers this class.
    void pickClassAs(qint64 id, const QString &name, int treeKind, const QString &table, const QString &key)
    {
        if (!m_treeStoodIn) {
            m_realTree = FormRegistry::find(QString(), kTree);
            FormRegistry::unregisterForm(kTree);
            FormRegistry::registerForm(kTree, [](const FormRequest &r, QWidget *owner) -> QWidget * {
                auto *d = new QDialog(owner);
                setArguments(d, r.args);
                return d;
            });
            m_treeStoodIn = true;
        }
        // The driver runs when the dialog opens, long after this method has returned, so it
        // captures its values by copy. Each call queues one answer, for one press of the class
        // button.
        h.drivers.push_back([=](QDialog *d) {
            EXPECT_TRUE(d->property("pickMode").toBool());
            EXPECT_EQ(d->property("treeKind").toInt(), treeKind);
            EXPECT_EQ(d->property("tableName").toString(), table);
            EXPECT_EQ(d->property("keyField").toString(), key);
            // The wizard reads the pick back from these properties, and the 1 returned is
            // QDialog's Accepted. Without confirmed and the result code the pick would look like a
            // cancelled dialog.
            d->setProperty("confirmed", true);
            d->setProperty("pickedId", id);
            d->setProperty("pickedName", name);
            return 1;
        });
    }

    // A workbook whose first sheet has these headings and rows (an empty text is an
    // empty cell; the cells of a date column, yyyy-MM-dd or yyyy-MM-dd hh:mm, are date
    // cells).
    QString workbook(const QStringList &headings, const QVector<QStringList> &data = {},
                     const QSet<int> &dateColumns = {})
    {
        RowSet rs;
        QVector<FieldDesc> fields;
        QVector<GridColumn> columns;
        for (int i = 0; i < headings.size(); ++i) {
            // The type belongs to the column, not to the cell: one cell with a space makes the
            // whole column a date with time. With "2013-11-20 10:30" in one row and an empty text
            // in the next, the column is DateTime and the second cell null.
            const bool withTime =
                dateColumns.contains(i) && std::any_of(data.begin(), data.end(), [i](const QStringList &r) {
                    return r.value(i).contains(QLatin1Char(' '));
                });
            fields << FieldDesc{.name = QStringLiteral("f%1").arg(i),
                                .type = withTime                  ? FieldType::DateTime
                                        : dateColumns.contains(i) ? FieldType::Date
                                                                  : FieldType::String};
            columns << GridColumn::of(QStringLiteral("f%1").arg(i), headings[i]);
        }
        rs.setFields(fields);
        for (const QStringList &r : data) {
            QVector<QVariant> values;
            for (int i = 0; i < r.size(); ++i) {
                const QString &v = r[i];
                // An empty text must become a null value rather than an empty string, so that the
                // sheet gets an empty cell. Date texts are turned into real dates here, which lets
                // the tests see how the wizard reads date cells.
                if (v.isEmpty())
                    values << QVariant();
                else if (!dateColumns.contains(i))
                    values << QVariant(v);
                else if (v.contains(QLatin1Char(' ')))
                    values << QVariant(QDateTime::fromString(v, QStringLiteral("yyyy-MM-dd hh:mm")));
                else
                    values << QVariant(QDate::fromString(v, Qt::ISODate));
            }
            rs.appendRow(values);
        }
        if (data.isEmpty())
            rs.appendRow(QVector<QVariant>(headings.size())); // a blank row: no data
        DataGrid grid;
        grid.setRowSet(&rs);
        grid.setColumns(columns);
        // The sheet is made by the program's own grid export, so headings and cell types come out
        // as in a list a user exported. The counter gives each workbook its own name, since a test
        // may need several side by side.
        const ExportResult r =
            ExportGridToExcel(&grid, {.fileName = books.filePath(QStringLiteral("book%1.xlsx").arg(++m_books)),
                                      .openAfter = false,
                                      .showProgress = false});
        // The export can also end as CSV, which would be no workbook for the wizard, so that
        // counts as a failure here.
        EXPECT_TRUE(r.ok && !r.csv) << r.error.toStdString();
        return r.path;
    }

    // Page 1 filled: the kind, the workbook and its first sheet.
    std::unique_ptr<FrameWindow> wizard(const QString &formClass, const QString &kind, const QString &book)
    {
        auto w = open<FrameWindow>(formClass);
        EXPECT_TRUE(w);
        if (!w)
            return w;
        // The order follows the page: the kind first, then the file, then its sheet. The path is
        // queued before the button is pressed because the file dialog takes its answer from
        // h.files, and the sheet box has no entries until a file was chosen. The sheet chosen is
        // always the first; a test that wants another chooses again.
        chooseText(w.get(), "ComboBox3", kind);
        h.files.push_back(book);
        press(w.get(), "SpeedButton1");
        choose(w.get(), "ComboBox1", 0);
        return w;
    }

    // Until the run has ended (取消 enabled again).
    static bool waitForEnd(QWidget *w)
    {
        QElapsedTimer t;
        t.start();
        // The run's results reach the window as events, so they have to be handled here for the
        // run to end at all. It relies on the press that starts the run having disabled BitBtn4
        // before returning; were it still enabled, the loop would stop at once. After two minutes
        // it gives up and returns false, for the caller to assert.
        while (!isEnabled(w, "BitBtn4") && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return isEnabled(w, "BitBtn4");
    }
    bool waitForCalls(QWidget *w, int n)
    {
        QElapsedTimer t;
        t.start();
        while (input.count() < n && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        (void)w;
        return input.count() >= n;
    }

    // Empty when the folder was never made, which is what a run without a failed row is expected
    // to leave.
    QStringList errorLogs() const { return QDir(folder.filePath(QStringLiteral("ErrorLog"))).entryList(QDir::Files); }

    // Lives as long as the fixture, so its calls add up over all the runs and windows of one test.
    // Tests that loop over cases compare with the count they took before.
    InputStandIn input;
    QTemporaryDir folder; // the program folder
    QTemporaryDir books;
    // Must be settled before SetUp reads it, which is why the derived fixture sets it in its
    // constructor.
    bool m_standIn = true; // AA_InputData answered by the stand-in

private:
    server::MethodFn m_old;
    // True once SetUp has swapped the method and the folder, so that TearDown undoes only what was
    // done.
    bool m_setUp = false;
    QString m_savedFolder;
    int m_books = 0;
    FormFactory m_realTree;
    bool m_treeStoodIn = false;
};

// The wizards against the server's own AA_InputData and import procedures.
class ImportWizardEndToEnd : public ImportWizardTest {
protected:
    ImportWizardEndToEnd() { m_standIn = false; }
};

} // namespace

// In both wizards BitBtn2 is 下一步 and BitBtn1 上一步; BitBtn2 also starts the run from the second
// page. The test walks through the checks in the order the wizard makes them: no file, no sheet,
// and a file that has gone since it was chosen.
TEST_P(ImportWizardTest, BasicWizardOpensOnGoodsWithItsClassRowAndTheFirstPageChecks)
{
    auto w = open<FrameWindow>(kBasic);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "数据导入");
    auto *kinds = w->findChild<QComboBox *>("ComboBox3");
    ASSERT_NE(kinds, nullptr);
    // The order of the captions matters too: the first is the kind the wizard opens on.
    QStringList captions;
    for (int i = 0; i < kinds->count(); ++i)
        captions << kinds->itemText(i);
    EXPECT_EQ(captions, (QStringList{"产品资料", "客户资料", "基础信息", "厂商资料", "机器档案", "服务项目", "机器型号",
                                     "常见故障"}));
    EXPECT_EQ(kinds->currentText(), "产品资料");
    EXPECT_EQ(w->findChild<QLabel *>("Label14")->text(), "产品类别：");
    EXPECT_TRUE(isShown(w.get(), "SpeedButton4"));
    EXPECT_FALSE(isShown(w.get(), "ComboBox2"));
    EXPECT_FALSE(isEnabled(w.get(), "BitBtn1"));
    EXPECT_FALSE(isEnabled(w.get(), "BitBtn3"));
    EXPECT_FALSE(isShown(w.get(), "ProgressBar1"));
    EXPECT_EQ(w->findChild<QComboBox *>("ComboBox4")->currentText(), "") << "no import case";

    press(w.get(), "BitBtn2");
    EXPECT_EQ(h.last(), "请选择您要导入的文件！");
    const QString book = workbook({"产品编号"});
    h.files.push_back(book);
    press(w.get(), "SpeedButton1");
    // Choosing a file fills the sheet box but selects nothing, so the next check is the one that
    // answers.
    press(w.get(), "BitBtn2");
    EXPECT_EQ(h.last(), "请选择您要导入的工作表！");
    choose(w.get(), "ComboBox1", 0);
    // The sheet is chosen and only then is the file deleted, so the message shows that 下一步 looks
    // at the file again.
    QFile::remove(book);
    press(w.get(), "BitBtn2");
    EXPECT_EQ(h.last(), "您要导入的文件不存在，请重新选择！");
    EXPECT_TRUE(isShown(w.get(), "Panel1")) << "still on the first page";

    // The second row of the page changes with the kind: goods pick a class from the tree by
    // SpeedButton4, basic data picks a list in ComboBox2, and the last two kinds checked here have
    // no Label14 or no Edit2.
    chooseText(w.get(), "ComboBox3", "基础信息");
    EXPECT_EQ(w->findChild<QLabel *>("Label14")->text(), "资料类别：");
    EXPECT_TRUE(isShown(w.get(), "ComboBox2"));
    EXPECT_EQ(w->findChild<QComboBox *>("ComboBox2")->currentText(), "计量单位");
    EXPECT_FALSE(isShown(w.get(), "SpeedButton4"));
    chooseText(w.get(), "ComboBox3", "机器档案");
    EXPECT_TRUE(isShown(w.get(), "Label11"));
    EXPECT_FALSE(isShown(w.get(), "Label14"));
    chooseText(w.get(), "ComboBox3", "机器型号");
    EXPECT_FALSE(isShown(w.get(), "Label11"));
    EXPECT_FALSE(isShown(w.get(), "Edit2"));
}

// A file that cannot be imported keeps the wizard on its first page with what the user
// can do about it: another program to close, an .xls to save as .xlsx, a file too large
// to split, a sheet that is gone or has no headings. A damaged or foreign file is wrong.
TEST_P(ImportWizardTest, AFileThatCannotBeImportedSaysWhatToDoAndStaysOnTheFirstPage)
{
    using client::testing::zip::package;
    const QByteArray workbookXml =
        R"(<workbook><sheets><sheet name="客户" r:id="rId1" xmlns:r="r"/></sheets></workbook>)";
    // Builds a workbook with one sheet, 客户, around the given rows. Empty rows give a sheet that
    // opens well but has no headings.
    const auto bytesOf = [&](const QByteArray &sheetData) {
        return package(
            {{"xl/workbook.xml", workbookXml},
             {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>"}});
    };
    const QByteArray headed = bytesOf(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>编号</t></is></c></row>)");
    // Replaces whatever has that name, so the same helper can first make a sound file and later
    // change it under the wizard's hands.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        const QString path = books.filePath(name);
        QFile::remove(path);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    // A folder with a workbook's name exists but cannot be opened as a file. This gives the
    // unreadable case without a second program holding a lock.
    const QString folderPath = books.filePath(QStringLiteral("folder.xlsx"));
    ASSERT_TRUE(QDir().mkpath(folderPath));
    // The damaged part is the workbook's own list of sheets, which is read as soon as the file is
    // chosen, so the file is refused at that point already.
    const QByteArray spoiled = package({{"xl/workbook.xml", workbookXml, false, -1, 1, true}});

    // Files refused when they are chosen.
    const struct {
        const char *what;
        QString path;
        QString message;
    } chosen[] = {
        {"a workbook damaged", write("damaged.xlsx", spoiled), "您要导入的文件错误，请重新选择！"},
        {"a text renamed", write("text.xlsx", "编号,名称\r\n"), "您要导入的文件错误，请重新选择！"},
        {"an .xls renamed", write("old.xlsx", QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(2048, '\0')),
         "您要导入的文件是Excel 97-2003工作簿或已加密，请用Excel另存为不加密的.xlsx工作簿后重新选择！"},
        {"a file that cannot be read", folderPath, "您要导入的文件无法读取，请关闭正在使用它的程序后重新选择！"},
        {"a part larger than the reader takes",
         write("large.xlsx", package({{"xl/workbook.xml", workbookXml, true, qint64(193) << 20}})),
         "您要导入的文件太大，请分成几个文件后重新导入！"},
    };
    auto w = open<FrameWindow>(kBasic);
    ASSERT_TRUE(w);
    chooseText(w.get(), "ComboBox3", "客户资料");
    auto *sheets = w->findChild<QComboBox *>("ComboBox1");
    for (const auto &c : chosen) {
        SCOPED_TRACE(c.what);
        // Emptied before each file, so that the zero below shows that this file offered nothing.
        sheets->clear();
        h.files.push_back(c.path);
        press(w.get(), "SpeedButton1");
        EXPECT_EQ(h.last(), c.message);
        EXPECT_EQ(sheets->count(), 0) << "no sheet offered";
    }

    // Files chosen sound, and changed before 下一步. A sheet gone from the workbook has the
    // box list the sheets it holds now, none chosen.
    const struct {
        const char *what;
        // Run with the file's path after the sheet was chosen and before 下一步, so the wizard
        // already holds a sheet name that the file may no longer bear out.
        std::function<void(const QString &)> change;
        QString message;
        // What the sheet box lists after the refusal. It is 客户 where the box is left as it was,
        // and 产品 where the sheet has gone and the box was filled again from the file.
        QStringList sheetsAfter;
    } changed[] = {
        {"a sheet without headings",
         [&](const QString &p) { write(QFileInfo(p).fileName(), bytesOf("")); },
         "您要导入的工作表第一行没有列标题，请重新选择！",
         {"客户"}},
        {"a sheet renamed",
         [&](const QString &p) {
             write(QFileInfo(p).fileName(),
                   package({{"xl/workbook.xml", R"(<workbook><sheets><sheet name="产品"/></sheets></workbook>)"},
                            {"xl/worksheets/sheet1.xml", "<worksheet><sheetData/></worksheet>"}}));
         },
         "您要导入的工作表不存在，请重新选择！",
         {"产品"}},
        {"a file that can no longer be read",
         [&](const QString &p) {
             // Puts a folder in the file's place, so the path still exists and the answer is the
             // message for an unreadable file, not the one for a missing file.
             QFile::remove(p);
             QDir().mkpath(p);
         },
         "您要导入的文件无法读取，请关闭正在使用它的程序后重新选择！",
         {"客户"}},
    };
    int n = 0;
    for (const auto &c : changed) {
        SCOPED_TRACE(c.what);
        const QString path = write(QStringLiteral("sound%1.xlsx").arg(++n), headed);
        h.files.push_back(path);
        press(w.get(), "SpeedButton1");
        choose(w.get(), "ComboBox1", 0);
        c.change(path);
        press(w.get(), "BitBtn2");
        EXPECT_EQ(h.last(), c.message);
        EXPECT_TRUE(isShown(w.get(), "Panel1")) << "still on the first page";
        EXPECT_TRUE(items(w.get(), "ListBox1").isEmpty());
        QStringList listed;
        for (int i = 0; i < sheets->count(); ++i)
            listed << sheets->itemText(i);
        EXPECT_EQ(listed, c.sheetsAfter);
        // Only where the list was made anew must nothing be chosen, so that the user has to pick a
        // sheet himself.
        if (c.sheetsAfter != QStringList{"客户"})
            EXPECT_EQ(sheets->currentIndex(), -1);
    }
}

// Choosing a workbook lists its sheets without reading them: a damaged sheet is offered
// with the others and refused only when it is the one read, and the sound sheet beside
// it imports.
TEST_P(ImportWizardTest, AWorkbookIsListedWithoutReadingItsSheetsAndOnlyTheChosenOneIsRead)
{
    using client::testing::zip::package;
    // Both sheets get this same content and differ only in the damage done to the second part, so
    // the refusal can come from nothing else. Row 2 has no cell under 全称.
    const QByteArray headed = R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>编号</t></is></c>
        <c r="B1" t="inlineStr"><is><t>全称</t></is></c></row>
        <row r="2"><c r="A2" t="inlineStr"><is><t>C001</t></is></c></row></sheetData></worksheet>)";
    const QString path = books.filePath(QStringLiteral("two.xlsx"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(package({{"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="客户" r:id="rId1"/>
                         <sheet name="产品" r:id="rId2"/></sheets></workbook>)"},
                     {"xl/_rels/workbook.xml.rels", R"(<Relationships>
                         <Relationship Id="rId1" Target="worksheets/sheet1.xml"/>
                         <Relationship Id="rId2" Target="worksheets/sheet2.xml"/></Relationships>)"},
                     {"xl/worksheets/sheet1.xml", headed},
                     {"xl/worksheets/sheet2.xml", headed, false, -1, 1, true}}));
    f.close();

    auto w = wizard(kBasic, "客户资料", path);
    ASSERT_TRUE(w);
    auto *sheets = w->findChild<QComboBox *>("ComboBox1");
    ASSERT_EQ(sheets->count(), 2);
    EXPECT_EQ(sheets->itemText(1), "产品");
    // wizard() has already chosen the first sheet, so this moves to the damaged one. Its name was
    // offered above, which shows that the choice of the file did not read it.
    choose(w.get(), "ComboBox1", 1);
    press(w.get(), "BitBtn2");
    EXPECT_EQ(h.last(), "您要导入的文件错误，请重新选择！");
    EXPECT_TRUE(isShown(w.get(), "Panel1"));

    choose(w.get(), "ComboBox1", 0);
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(isShown(w.get(), "Panel2"));
    EXPECT_EQ(pairs(w.get()), (QStringList{"编号=编号", "全称=全称"}));
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(waitForEnd(w.get()));
    ASSERT_EQ(input.count(), 1);
    // Two pairs give two values, the code and an empty text for the missing cell, and then the
    // empty text that ends each list.
    EXPECT_EQ(input.at(0).values, (QStringList{"C001", "", ""}));
}

TEST_P(ImportWizardTest, RequiredColumnsPairAtOnceAndSavedPairsApplyWhereBothNamesAreFree)
{
    // The saved case holds five pairs, and only the first can apply: 名字 is in the sheet and 产品简称
    // is still free. The others fail for one reason each, noted beside them.
    const qint64 caseId = add("insert into aa_inputcase (name) values ('产品方案')", {}, "inputcaseid");
    const QString pairSql =
        "insert into aa_inputcasedetail (typeflag, inputcaseid, txtfld, sysfld) values (?, ?, ?, ?)";
    add(pairSql, {0, caseId, "名字", "产品简称"}, "inputcasedetailid");
    add(pairSql, {0, caseId, "缺少的列", "品牌"}, "inputcasedetailid");  // no such column
    add(pairSql, {0, caseId, "默认仓库", "备注"}, "inputcasedetailid");  // column paired already
    add(pairSql, {0, caseId, "编号2", "产品编号"}, "inputcasedetailid"); // field paired already
    add(pairSql, {1, caseId, "售价", "参考售价"}, "inputcasedetailid");  // another kind
    auto w =
        wizard(kBasic, "产品资料", workbook({"产品编号", "名字", "产品全称", "默认仓库", "编号2", "售价", "备注"}));
    ASSERT_TRUE(w);
    choose(w.get(), "ComboBox4", 1);
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(isShown(w.get(), "Panel2"));
    EXPECT_FALSE(isShown(w.get(), "Panel1"));
    EXPECT_TRUE(isEnabled(w.get(), "BitBtn1"));
    // The columns that pair at once come first, in the order of the sheet, and the case's pair
    // follows. The saved 默认仓库 to 备注 came too late, because its column was already paired with the
    // field of its own name.
    EXPECT_EQ(pairs(w.get()),
              (QStringList{"产品编号=产品编号", "产品全称=产品全称", "默认仓库=默认仓库", "名字=产品简称"}));
    EXPECT_EQ(items(w.get(), "ListBox1"), (QStringList{"编号2", "售价", "备注"}));
    const QStringList fields = items(w.get(), "ListBox2");
    for (const char *f : {"产品编号", "产品全称", "默认仓库", "产品简称"})
        EXPECT_FALSE(fields.contains(QString::fromUtf8(f))) << f;
    // Each pair takes one field out of the list, so four pairs leave the kind's fields less four.
    EXPECT_EQ(fields.size(), importKind(0)->fields().size() - 4);

    // 自动匹配: exact names only.
    press(w.get(), "SpeedButton3");
    // 备注 was still free on both sides, since the saved pair for it did not apply. 售价 stays,
    // because the field is called 参考售价 and only equal names match.
    EXPECT_TRUE(pairs(w.get()).contains("备注=备注"));
    EXPECT_EQ(items(w.get(), "ListBox1"), (QStringList{"编号2", "售价"}));

    // A pair given back by a double click, then paired by hand.
    auto *view = w->findChild<QTreeWidget *>("ListView1");
    view->setCurrentItem(view->topLevelItem(3));
    emit view->itemDoubleClicked(view->topLevelItem(3), 0);
    EXPECT_EQ(items(w.get(), "ListBox1").last(), "名字");
    EXPECT_EQ(items(w.get(), "ListBox2").last(), "产品简称");
    select(w.get(), "ListBox1", "售价");
    select(w.get(), "ListBox2", "参考售价");
    press(w.get(), "SpeedButton2");
    EXPECT_TRUE(pairs(w.get()).contains("售价=参考售价"));
    EXPECT_EQ(w->findChild<QListWidget *>("ListBox2")->currentRow(), 0) << "the first system field selected";

    // Back to page 1 and forward again: the pairs are made anew from the sheet.
    press(w.get(), "BitBtn1");
    EXPECT_TRUE(isShown(w.get(), "Panel1"));
    EXPECT_FALSE(isEnabled(w.get(), "BitBtn1"));
    // Entry 0 of the box is the empty one, no case. Only the three pairs made from the headings
    // remain, so neither the case's pair nor those added by hand survive the way back.
    choose(w.get(), "ComboBox4", 0);
    press(w.get(), "BitBtn2");
    EXPECT_EQ(pairs(w.get()), (QStringList{"产品编号=产品编号", "产品全称=产品全称", "默认仓库=默认仓库"}));
}

TEST_P(ImportWizardTest, AutomaticPairingAndTheRedFieldsNeededBeforeARun)
{
    auto w = wizard(kBasic, "客户资料", workbook({"编号", "E_mail", "QQ", "联系人"}));
    ASSERT_TRUE(w);
    press(w.get(), "BitBtn2");
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(pairs(w.get()), (QStringList{"编号=编号", "联系人=联系人"}));
    EXPECT_EQ(items(w.get(), "ListBox1"), (QStringList{"E_mail", "QQ"})) << "no case folded";
    auto *fields = w->findChild<QListWidget *>("ListBox2");
    // The required field still unpaired stands first in the list and is told from the others by
    // its colour.
    EXPECT_EQ(fields->item(0)->text(), "全称");
    EXPECT_EQ(fields->item(0)->foreground().color(), QColor(255, 0, 0)) << "required: red";
    EXPECT_NE(fields->item(1)->foreground().color(), QColor(255, 0, 0));

    press(w.get(), "BitBtn2");
    // 全称 is red and still in the list, so the run is refused before any row is sent.
    EXPECT_EQ(h.last(), "红色字段为必选项，请重新添加！");
    EXPECT_EQ(input.count(), 0);

    // Every pair given back: nothing to run.
    auto *view = w->findChild<QTreeWidget *>("ListView1");
    while (view->topLevelItemCount() > 0) {
        view->setCurrentItem(view->topLevelItem(0));
        emit view->itemDoubleClicked(view->topLevelItem(0), 0);
    }
    press(w.get(), "BitBtn2");
    // With no pairs left the red fields are unpaired as well, so this shows that the empty list is
    // checked before the red fields.
    EXPECT_EQ(h.last(), "匹配结果不能为空，请重新添加！");

    h.shown.clear();
    // Clearing the selection leaves the current row in place, so that is reset as well; otherwise
    // the wizard could still find a chosen entry.
    w->findChild<QListWidget *>("ListBox1")->clearSelection();
    w->findChild<QListWidget *>("ListBox1")->setCurrentRow(-1);
    press(w.get(), "SpeedButton2");
    EXPECT_EQ(h.last(), "请选择文件字段！");
    select(w.get(), "ListBox1", "QQ");
    fields->clearSelection();
    fields->setCurrentRow(-1);
    press(w.get(), "SpeedButton2");
    EXPECT_EQ(h.last(), "请选择系统字段！");
}

TEST_P(ImportWizardTest, CustomerRunSendsEachRowAndReportsTheRefusedOneWithTheServersMessage)
{
    pickClassAs(12, QStringLiteral("零售客户"), 26, "aa_customertype", "customertypeid");
    input.refuse.insert("C001", "编号重复！");
    auto w = wizard(
        kBasic, "客户资料",
        workbook({"编号", "全称", "电话"},
                 {{"A01", "甲", "1"}, {"A02", "乙", "2"}, {"A03", "丙", ""}, {"C001", "丁", "4"}, {"A05", "戊", "5"}}));
    ASSERT_TRUE(w);
    press(w.get(), "SpeedButton4");
    EXPECT_EQ(text(w.get(), "Edit2"), "零售客户");
    // The class shown belongs to the kind: it is gone under goods and back under customers,
    // without a second visit to the tree.
    chooseText(w.get(), "ComboBox3", "产品资料");
    EXPECT_EQ(text(w.get(), "Edit2"), "") << "a class is the kind's own";
    chooseText(w.get(), "ComboBox3", "客户资料");
    EXPECT_EQ(text(w.get(), "Edit2"), "零售客户");
    press(w.get(), "BitBtn2");
    select(w.get(), "ListBox1", "电话");
    select(w.get(), "ListBox2", "常用电话");
    press(w.get(), "SpeedButton2");
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(waitForEnd(w.get()));

    ASSERT_EQ(input.count(), 5);
    const InputStandIn::Call fourth = input.at(3);
    // The fourth data row stands in row 5 of the sheet, because the headings take row 1. The
    // header also holds kind 1, three pairs and class 12, and the values follow the order of the
    // pairs.
    EXPECT_EQ(fourth.header, (QStringList{"1", "3", "1", "12", "5", ""}));
    EXPECT_EQ(fourth.fields, (QStringList{"编号", "全称", "常用电话", ""}));
    EXPECT_EQ(fourth.values, (QStringList{"C001", "丁", "4", ""}));
    EXPECT_EQ(input.at(4).header.value(4), "6") << "the next row goes on";
    EXPECT_EQ(rows(w.get(), "ListView2"), QStringList{"导入失败！编号(C001)行数(5)编号重复！"});
    EXPECT_EQ(rows(w.get(), "ListView3"), (QStringList{"导入成功！编号(A01)行数(2)", "导入成功！编号(A02)行数(3)",
                                                       "导入成功！编号(A03)行数(4)", "导入成功！编号(A05)行数(6)"}));
    // The bar counts the rows dealt with, the refused one among them.
    EXPECT_EQ(w->findChild<QProgressBar *>("ProgressBar1")->value(), 5);
    EXPECT_TRUE(isShown(w.get(), "Panel3"));
    for (const char *c : {"BitBtn1", "BitBtn3", "BitBtn4", "SpeedButton2", "SpeedButton3", "ListView1", "ListView2"})
        EXPECT_TRUE(isEnabled(w.get(), c)) << c;
    // The result page has no step after it. A further run goes through 上一步 and the pairs, as the
    // end of this test does.
    EXPECT_FALSE(isEnabled(w.get(), "BitBtn2"));
    EXPECT_FALSE(isShown(w.get(), "BitBtn5"));
    EXPECT_TRUE(h.texts().filter("导入").isEmpty()) << "no summary box";

    const QStringList logs = errorLogs();
    ASSERT_EQ(logs.size(), 1);
    // The name ends with the kind's number, the same 1 that stands first in the header. The repair
    // orders further down end in 8.
    EXPECT_TRUE(logs.first().endsWith("-1.txt")) << logs.first().toStdString();
    QFile log(folder.filePath("ErrorLog/" + logs.first()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logText = fromGbk(log.readAll());
    // Each line in the log is the line of the failure list with a bracketed part added, whose
    // content is not compared.
    EXPECT_TRUE(logText.startsWith("导入失败！编号(C001)行数(5)编号重复！【")) << logText.toStdString();
    EXPECT_TRUE(logText.endsWith("】\r\n"));

    // The lists exported beside the program and opened.
    trigger(w.get(), "exportErrors");
    QFile exported(folder.filePath("InDataError.txt"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll(), toGbk("导入失败！编号(C001)行数(5)编号重复！\r\r\n"));
    ASSERT_FALSE(h.opened.isEmpty());
    EXPECT_EQ(h.opened.last().toLocalFile(), folder.filePath("InDataError.txt"));
    trigger(w.get(), "exportSuccess");
    // The removal returning true shows that the export had written the file, and it frees the name
    // for the folder made next.
    EXPECT_TRUE(QFile::remove(folder.filePath("InDataSuccess.txt")));
    ASSERT_TRUE(QDir(folder.path()).mkdir("InDataSuccess.txt")); // a folder in the file's place
    // Taken before the failing export, so that the comparison shows that a file which could not be
    // written is not opened either.
    const int opened = int(h.opened.size());
    trigger(w.get(), "exportSuccess");
    EXPECT_TRUE(h.last().contains("无法写入")) << h.last().toStdString();
    EXPECT_EQ(h.opened.size(), opened) << "nothing opened";

    // Back to the pairs and a second run: the lists begin anew, the rows count from 2.
    press(w.get(), "BitBtn1");
    EXPECT_TRUE(isShown(w.get(), "Panel2"));
    EXPECT_FALSE(isShown(w.get(), "ProgressBar1"));
    input.refuse.clear();
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(waitForEnd(w.get()));
    // The first run made calls 0 to 4, so call 5 is the first of the second run, and its row
    // number starts again at 2.
    EXPECT_EQ(input.at(5).header.value(4), "2");
    EXPECT_TRUE(rows(w.get(), "ListView2").isEmpty());
    EXPECT_EQ(rows(w.get(), "ListView3").size(), 5);
}

// A row whose call got no answer fails and the run goes on; one whose request went out
// may have been imported, and its line says so: importing the failed rows again would
// bring it in twice. One that never reached the server failed plainly.
TEST_P(ImportWizardTest, ARowWhoseAnswerNeverCameSaysItMayHaveBeenImported)
{
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        auto w = wizard(kBasic, "机器型号", workbook({"型号"}, {{"M1"}, {"M2"}}));
        ASSERT_TRUE(w);
        const int before = input.count();
        press(w.get(), "BitBtn2");
        ScriptedCalls calls(*session);
        // Set after the pairs are made and just before the run, so that the call broken is the one
        // for M1.
        calls.breakOn(vendrel::AA_InputData, 1, l.loss);
        press(w.get(), "BitBtn2");
        ASSERT_TRUE(waitForEnd(w.get()));
        const bool ran = l.loss == ScriptedCalls::Loss::AfterRun;
        // M2 arrives in any case. M1 is counted as well only if the server ran it and lost the
        // answer, hence two calls or one.
        EXPECT_EQ(input.count(), before + (ran ? 2 : 1));
        const QString line = QStringLiteral("导入失败！型号(M1)行数(2)");
        // The added text depends on whether the request may have gone out, not on whether it ran:
        // the wizard cannot know the latter.
        EXPECT_EQ(rows(w.get(), "ListView2"), QStringList{l.lost ? line + client::dataimport::lostRowText() : line});
        EXPECT_EQ(rows(w.get(), "ListView3"), QStringList{"导入成功！型号(M2)行数(3)"}) << "the run goes on";
        EXPECT_TRUE(client::dataimport::lostRowText().contains(QStringLiteral("可能已导入")));
    }
}

// A row that got no answer from a connection that is gone stops the run: the rows after it
// are not each listed as failed (they never reached the server), and the clerk is told
// from which row on nothing was imported.
TEST_P(ImportWizardTest, ALostConnectionStopsTheRunAndSaysFromWhichRowNothingWasImported)
{
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        auto w = wizard(kBasic, "机器型号", workbook({"型号"}, {{"M1"}, {"M2"}, {"M3"}, {"M4"}}));
        ASSERT_TRUE(w);
        const int before = input.count();
        press(w.get(), "BitBtn2");
        ScriptedCalls calls(*session);
        calls.breakOn(vendrel::AA_InputData, 1, l.loss);
        // This is the difference from the test before: the check of the connection fails too, so
        // the wizard takes the connection for gone and stops instead of going on with M2.
        calls.breakOn(vendrel::AA_CheckConn, 1, ScriptedCalls::Loss::Request);
        const qsizetype shown = h.shown.size();
        press(w.get(), "BitBtn2");
        ASSERT_TRUE(waitForEnd(w.get()));
        EXPECT_EQ(input.count(), before + (l.loss == ScriptedCalls::Loss::AfterRun ? 1 : 0));
        // Counted on the sending side, where the broken call is seen even if it never reached the
        // server.
        EXPECT_EQ(calls.count(vendrel::AA_InputData), 1) << "no row after the lost one";
        const QString line = QStringLiteral("导入失败！型号(M1)行数(2)");
        EXPECT_EQ(rows(w.get(), "ListView2"), QStringList{l.lost ? line + client::dataimport::lostRowText() : line});
        EXPECT_TRUE(rows(w.get(), "ListView3").isEmpty());
        ASSERT_EQ(h.shown.size(), shown + 1);
        // M1 stands in row 2 and is listed as failed, so the rows not imported begin at 3.
        EXPECT_EQ(h.last(), "与服务器的连接已中断，导入已停止，第3行起的数据未导入！");
        EXPECT_TRUE(isEnabled(w.get(), "BitBtn1")) << "the pairs are open for the next run";
        EXPECT_TRUE(w->close());
    }
}

TEST_P(ImportWizardTest, ABasicListRunSendsTheListIndexAndASheetWithoutRowsSendsNothing)
{
    auto w = wizard(kBasic, "基础信息", workbook({"名称"}, {{"华南"}, {"O'Neil"}}));
    // The quote in O'Neil must arrive just as it is in the sheet, since the values are compared as
    // sent.
    ASSERT_TRUE(w);
    chooseText(w.get(), "ComboBox2", "区域列表");
    press(w.get(), "BitBtn2");
    EXPECT_EQ(pairs(w.get()), QStringList{"名称=名称"});
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(waitForEnd(w.get()));
    ASSERT_EQ(input.count(), 2);
    EXPECT_EQ(input.at(1).header, (QStringList{"2", "1", "1", "0", "3", ""}));
    // For a basic list the field sent is the number of the chosen list and not the heading 名称. The
    // header has 0 in the class's place, and the second data row stands in row 3.
    EXPECT_EQ(input.at(1).fields, (QStringList{"8", ""}));
    EXPECT_EQ(input.at(1).values, (QStringList{"O'Neil", ""}));
    EXPECT_EQ(rows(w.get(), "ListView3").last(), "导入成功！名称(O'Neil)行数(3)");
    EXPECT_TRUE(errorLogs().isEmpty()) << "every row succeeded";

    // The workbook's only data row is blank, which counts as no row at all. The run still has to
    // end and free 上一步.
    auto empty = wizard(kBasic, "机器型号", workbook({"型号", "品牌"}));
    ASSERT_TRUE(empty);
    press(empty.get(), "BitBtn2");
    press(empty.get(), "BitBtn2");
    ASSERT_TRUE(waitForEnd(empty.get()));
    EXPECT_EQ(input.count(), 2) << "no call";
    EXPECT_TRUE(rows(empty.get(), "ListView2").isEmpty());
    EXPECT_TRUE(rows(empty.get(), "ListView3").isEmpty());
    EXPECT_FALSE(isEnabled(empty.get(), "BitBtn2"));
    EXPECT_TRUE(isEnabled(empty.get(), "BitBtn1"));
    EXPECT_TRUE(errorLogs().isEmpty());
}

TEST_P(ImportWizardTest, DuringARunTheWindowStaysOpenAndStopEndsItAfterTheRowInHand)
{
    // Set before the run, so that the first row stays at the server and the window can be looked
    // at in the middle of the run.
    input.setHold(true);
    auto w = wizard(kBasic, "机器型号", workbook({"型号"}, {{"M1"}, {"M2"}, {"M3"}, {"M4"}}));
    ASSERT_TRUE(w);
    press(w.get(), "BitBtn2");
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(waitForCalls(w.get(), 1));
    for (const char *c : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "SpeedButton2", "SpeedButton3", "ListBox1",
                          "ListBox2", "ListView1", "ListView2", "ListView3"})
        EXPECT_FALSE(isEnabled(w.get(), c)) << c;
    EXPECT_FALSE(w->findChild<QTimer *>("MailTM")->isActive()) << "no keep-alive call during the run";
    // close() and reject() are two ways out of a dialog, and Esc takes the second, so both have to
    // be turned away.
    EXPECT_FALSE(w->close());
    w->reject();
    EXPECT_TRUE(w->isVisible()) << "the window cannot be closed during a run";

    // Pressed while M1 is still held. If the hold were cleared first, M2 could be sent before the
    // stop, and the count below would not be certain.
    press(w.get(), "BitBtn5"); // 停止
    input.setHold(false);
    ASSERT_TRUE(waitForEnd(w.get()));
    EXPECT_EQ(input.count(), 1) << "no row after the one in hand";
    EXPECT_EQ(rows(w.get(), "ListView3"), QStringList{"导入成功！型号(M1)行数(2)"});
    // M1 in row 2 was finished, so the message names row 3 as the first one not imported.
    EXPECT_EQ(h.last(), "导入已停止，第3行起的数据未导入！");
    EXPECT_TRUE(w->findChild<QTimer *>("MailTM")->isActive());
    EXPECT_TRUE(w->close());
}

// The window takes the rows' lines in batches: the rows answered while it was busy come
// over at once, in one insertion a list, not one a row, so that a long sheet costs the
// window a few passes rather than a pass a row.
TEST_P(ImportWizardTest, TheRowsAnsweredWhileTheWindowIsBusyComeOverTogether)
{
    constexpr int kRows = 300;
    QVector<QStringList> sheet;
    for (int i = 1; i <= kRows; ++i)
        sheet << QStringList{QStringLiteral("M%1").arg(i)};
    input.refuse.insert(QStringLiteral("M7"), QStringLiteral("型号重复！"));
    auto w = wizard(kBasic, "机器型号", workbook({"型号"}, sheet));
    ASSERT_TRUE(w);
    press(w.get(), "BitBtn2");
    // Connected after the pairs are made and before the run begins, so it counts the insertions of
    // the run alone. Each rowsInserted signal is one batch, however many lines it brings.
    int insertions = 0;
    for (const char *list : {"ListView2", "ListView3"})
        QObject::connect(w->findChild<QTreeWidget *>(list)->model(), &QAbstractItemModel::rowsInserted, w.get(),
                         [&insertions] { ++insertions; });
    press(w.get(), "BitBtn2");
    {
        // The window busy (no event handled) until the server has had every row.
        std::unique_lock lock(input.m);
        ASSERT_TRUE(input.changed.wait_for(lock, std::chrono::minutes(2), [&] { return input.calls.size() == kRows; }));
    }
    ASSERT_TRUE(waitForEnd(w.get()));
    EXPECT_EQ(rows(w.get(), "ListView3").size(), kRows - 1);
    EXPECT_EQ(rows(w.get(), "ListView3").first(), "导入成功！型号(M1)行数(2)");
    EXPECT_EQ(rows(w.get(), "ListView3").last(),
              QStringLiteral("导入成功！型号(M%1)行数(%2)").arg(kRows).arg(kRows + 1));
    // M7 stands in row 8, one below its number because of the headings. Its failure must come out
    // right although it travelled in a batch with successes.
    EXPECT_EQ(rows(w.get(), "ListView2"), QStringList{"导入失败！型号(M7)行数(8)型号重复！"});
    EXPECT_EQ(w->findChild<QProgressBar *>("ProgressBar1")->value(), kRows);
    // The last answered row may come over on its own, after the others.
    EXPECT_LE(insertions, 4);
}

// A row whose paired cell holds an error value or a formula the workbook keeps without its
// result is listed as failed, naming the column, and never sent; the rows around it go on.
TEST_P(ImportWizardTest, ARowPairingACellWithoutAValueIsListedAndNotSent)
{
    const QString book = books.filePath(QStringLiteral("formulas.xlsx"));
    QFile f(book);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Row 3 has an error value under 全称 and row 4 a formula without a stored result; rows 2 and 5
    // are whole. All four have a code, so each failure line can name its row.
    f.write(client::testing::zip::package(
        {{"xl/workbook.xml", R"(<workbook><sheets><sheet name="客户" r:id="rId1" xmlns:r="r"/></sheets></workbook>)",
          false},
         {"xl/worksheets/sheet1.xml", R"(<worksheet><sheetData>
              <row r="1"><c r="A1" t="inlineStr"><is><t>编号</t></is></c><c r="B1" t="inlineStr"><is><t>全称</t></is></c></row>
              <row r="2"><c r="A2" t="inlineStr"><is><t>C001</t></is></c><c r="B2" t="inlineStr"><is><t>甲</t></is></c></row>
              <row r="3"><c r="A3" t="inlineStr"><is><t>C002</t></is></c><c r="B3" t="e"><f>VLOOKUP(A3,X!A:B,2,0)</f><v>#N/A</v></c></row>
              <row r="4"><c r="A4" t="inlineStr"><is><t>C003</t></is></c><c r="B4" t="str"><f>B2</f></c></row>
              <row r="5"><c r="A5" t="inlineStr"><is><t>C004</t></is></c><c r="B5" t="inlineStr"><is><t>丁</t></is></c></row>
            </sheetData></worksheet>)",
          false}}));
    f.close();
    auto w = wizard(kBasic, "客户资料", book);
    ASSERT_TRUE(w);
    press(w.get(), "BitBtn2");
    EXPECT_EQ(pairs(w.get()), (QStringList{"编号=编号", "全称=全称"}));
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(waitForEnd(w.get()));

    ASSERT_EQ(input.count(), 2);
    EXPECT_EQ(input.at(0).values.value(0), "C001");
    EXPECT_EQ(input.at(1).values.value(0), "C004");
    // The second call carries row 5 and not 3: the number follows the sheet, including the rows
    // that were never sent.
    EXPECT_EQ(input.at(1).header.value(4), "5");
    EXPECT_EQ(rows(w.get(), "ListView3"), (QStringList{"导入成功！编号(C001)行数(2)", "导入成功！编号(C004)行数(5)"}));
    EXPECT_EQ(rows(w.get(), "ListView2"),
              (QStringList{"导入失败！编号(C002)行数(3)【全称】的单元格为错误值#N/A，请修改后重新导入！",
                           "导入失败！编号(C003)行数(4)【全称】的公式没有计算结果，请用Excel打开并保存后重新导入！"}));
    // The two rows that were not sent count as dealt with, so the bar reaches 4 although the
    // server saw two calls.
    EXPECT_EQ(w->findChild<QProgressBar *>("ProgressBar1")->value(), 4);
    EXPECT_EQ(errorLogs().size(), 1) << "the refused rows are logged as the others";
}

TEST_P(ImportWizardTest, BusinessWizardPairsTheCategoryOfEitherKindAndSendsTheHistoryFlag)
{
    auto w = open<FrameWindow>(kBusiness);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "业务数据导入");
    EXPECT_EQ(w->findChild<QComboBox *>("ComboBox3")->currentText(), "安装业务");
    EXPECT_TRUE(w->findChild<QRadioButton *>("RadioButton1")->isChecked());
    // In this wizard ComboBox2 is the box for the saved case, where the basic wizard uses
    // ComboBox4. Its first entry is empty as well.
    EXPECT_EQ(w->findChild<QComboBox *>("ComboBox2")->currentText(), "");
    w.reset();

    const QString book = workbook({"安装类别", "客户名称", "机器品牌", "联系电话"}, {{"保内", "李四", "美的", "1"},
                                                                                     {"保外", "王五", "格力", ""},
                                                                                     {"保内", "赵六", "海尔", ""},
                                                                                     {"保内", "钱七", "海尔", ""},
                                                                                     {"保内", "孙八", "海尔", ""},
                                                                                     {"保外", "张三", "美的", "7"}});
    w = wizard(kBusiness, "维修业务", book);
    ASSERT_TRUE(w);
    w->findChild<QRadioButton *>("RadioButton2")->setChecked(true); // 历史业务
    press(w.get(), "BitBtn2");
    // The sheet says 安装类别 although the kind is 维修业务. The column is paired all the same, and 维修类别
    // leaves the field list, so the category cannot be given twice.
    EXPECT_EQ(pairs(w.get()), (QStringList{"安装类别=安装类别", "客户名称=客户名称", "机器品牌=机器品牌"}));
    const QStringList fields = items(w.get(), "ListBox2");
    EXPECT_FALSE(fields.contains("维修类别"));
    EXPECT_EQ(fields.size(), 28);
    EXPECT_EQ(items(w.get(), "ListBox1"), QStringList{"联系电话"});
    // Nothing was selected by hand, so 添加 takes the current entry of each list whether or not
    // their names have anything in common.
    press(w.get(), "SpeedButton2"); // the first of each list: 联系电话 with 维修方式
    EXPECT_TRUE(pairs(w.get()).contains("联系电话=维修方式"));
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(waitForEnd(w.get()));
    ASSERT_EQ(input.count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(input.at(i).header.mid(0, 4), (QStringList{"8", "4", "1", "1"})) << i;
    EXPECT_EQ(rows(w.get(), "ListView3").last(), "导入成功！客户名称(张三)行数(7)");
}

TEST_P(ImportWizardTest, BusinessWizardWithACaseLeavesTheColumnsToItsPairs)
{
    // Saved pairs are looked up by the kind's number, which is 7 for 安装业务.
    const qint64 caseId = add("insert into aa_inputcase (name) values ('安装方案')", {}, "inputcaseid");
    add("insert into aa_inputcasedetail (typeflag, inputcaseid, txtfld, sysfld) values (7, ?, '类别', '安装类别')",
        {caseId}, "inputcasedetailid");
    auto w = wizard(kBusiness, "安装业务", workbook({"类别", "客户名称", "机器品牌"}, {{"保内", "李四", "美的"}}));
    ASSERT_TRUE(w);
    choose(w.get(), "ComboBox2", 1);
    press(w.get(), "BitBtn2");
    // Without a case 客户名称 and 机器品牌 would pair at once, as in the test before. A chosen case turns
    // that off, even for headings equal to a field's name.
    EXPECT_EQ(pairs(w.get()), QStringList{"类别=安装类别"});
    EXPECT_EQ(items(w.get(), "ListBox1"), (QStringList{"客户名称", "机器品牌"})) << "left to the user";
    select(w.get(), "ListBox1", "客户名称");
    select(w.get(), "ListBox2", "客户名称");
    press(w.get(), "SpeedButton2");
    EXPECT_EQ(w->findChild<QListWidget *>("ListBox1")->currentRow(), 0) << "both lists on their first entry";
    press(w.get(), "BitBtn2");
    EXPECT_EQ(h.last(), "红色字段为必选项，请重新添加！") << "机器品牌 unpaired";
    EXPECT_EQ(input.count(), 0);
}

// Here the server's own procedures answer, so the rows must be acceptable to the account set, and
// the messages compared are the server's.
TEST_P(ImportWizardEndToEnd, CustomersReachTheAccountSetWithTheirClassAndDateAndADuplicateIsReported)
{
    const qint64 type =
        add("insert into aa_customertype (name, levelcode) values ('零售', '0001')", {}, "customertypeid");
    pickClassAs(type, QStringLiteral("零售"), 26, "aa_customertype", "customertypeid");
    auto w = wizard(kBasic, "客户资料",
                    workbook({"编号", "全称", "出生日期"},
                             {{"A01", "甲家电", "1980-01-02"}, {"A01", "乙家电", ""}, {"A03", "丙家电", ""}}, {2}));
    ASSERT_TRUE(w);
    press(w.get(), "SpeedButton4");
    press(w.get(), "BitBtn2");
    // 出生日期 is not paired at once like the two columns before it, so the automatic match is needed
    // to bring it in.
    press(w.get(), "SpeedButton3"); // 出生日期
    EXPECT_EQ(pairs(w.get()), (QStringList{"编号=编号", "全称=全称", "出生日期=出生日期"}));
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(waitForEnd(w.get()));

    EXPECT_EQ(rows(w.get(), "ListView3"), (QStringList{"导入成功！编号(A01)行数(2)", "导入成功！编号(A03)行数(4)"}));
    // The second row repeats the code A01 and is refused, while the third still gets through.
    EXPECT_EQ(rows(w.get(), "ListView2"), QStringList{"导入失败！编号(A01)行数(3)【编号】已存在，请重新输入！"});
    const RowPacket got = server->account().query(
        QStringLiteral("select tablecode, fullname, customertypeid, birthday from aa_company where tablecode in "
                       "('A01', 'A03') order by tablecode"));
    // Ordered by code, so row 0 is A01 and row 1 is A03. The name in row 0 also shows that the
    // refused duplicate changed nothing.
    ASSERT_EQ(got.rows.size(), 2);
    EXPECT_EQ(got.rows[0][1].toString(), "甲家电");
    EXPECT_EQ(got.rows[0][2].toLongLong(), type);
    EXPECT_EQ(got.rows[0][3].toDateTime().date(), QDate(1980, 1, 2)) << "the date cell, not its serial number";
    EXPECT_EQ(got.rows[1][1].toString(), "丙家电");
    EXPECT_EQ(errorLogs().size(), 1);
}

// The class picked in the real classification tree is the one the imported customers
// get: the node's own key, not its parent's.
TEST_P(ImportWizardEndToEnd, TheClassPickedInTheRealTreeIsTheImportedCustomersClass)
{
    add("insert into aa_customertype (name, levelcode, parentid) values ('批发', '0001', -1)", {}, "customertypeid");
    const qint64 retail = add("insert into aa_customertype (name, levelcode, parentid) values ('零售', '0002', -1)", {},
                              "customertypeid");
    // 会员 lies below 零售, so the parent's key is at hand as a wrong answer. The check that follows
    // makes sure the two keys differ, without which the last comparison would prove nothing.
    const qint64 members = add("insert into aa_customertype (name, levelcode, parentid) values ('会员', '00020001', ?)",
                               {retail}, "customertypeid");
    ASSERT_NE(members, retail);
    auto w = wizard(kBasic, "客户资料", workbook({"编号", "全称"}, {{"B01", "甲家电"}}));
    ASSERT_TRUE(w);
    QString tree;
    // Runs while the button's press is still under way, so it may refer to the local variables. It
    // notes the dialog's class, which shows below that the real tree was opened.
    h.drivers.push_back([&](QDialog *d) {
        tree = d->metaObject()->className();
        auto *view = d->findChild<QTreeWidget *>("TreeView1");
        // The search has to be recursive, since 会员 is not at the top level. If it is not found the
        // dialog is cancelled, and the test fails on the comparisons below.
        const auto found =
            view ? view->findItems("会员", Qt::MatchExactly | Qt::MatchRecursive) : QList<QTreeWidgetItem *>{};
        if (found.isEmpty())
            return int(QDialog::Rejected);
        view->setCurrentItem(found.first());
        trigger(d, "startUpdate");
        return int(QDialog::Accepted);
    });
    press(w.get(), "SpeedButton4");
    EXPECT_EQ(tree, "vendrel::client::frames::CategoryTreeForm");
    EXPECT_EQ(text(w.get(), "Edit2"), "会员");
    press(w.get(), "BitBtn2");
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(waitForEnd(w.get()));
    EXPECT_EQ(rows(w.get(), "ListView3"), QStringList{"导入成功！编号(B01)行数(2)"});
    // The query returns the class's key in place of a number of rows; count() serves here to read
    // a single value.
    EXPECT_EQ(count("select customertypeid from aa_company where tablecode = 'B01'"), members);
}

TEST_P(ImportWizardEndToEnd, RepairOrdersAreRegisteredAsHistoryWithTheirAppointmentAndARefusalIsListed)
{
    // Both rows have the same order number, so the second must be refused. Column 4 is written as
    // dates with time, and the second row's cell there is empty.
    auto w = wizard(kBusiness, "维修业务",
                    workbook({"维修类别", "客户名称", "机器品牌", "联系电话", "预约时间", "单据编号"},
                             {{"保内", "张三", "北极", "13800000000", "2013-11-20 10:30", "WX-E2E-1"},
                              {"保内", "李四", "北极", "13900000000", "", "WX-E2E-1"}},
                             {4}));
    ASSERT_TRUE(w);
    w->findChild<QRadioButton *>("RadioButton2")->setChecked(true); // 历史业务
    press(w.get(), "BitBtn2");
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(pairs(w.get()).size(), 6);
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(waitForEnd(w.get()));

    EXPECT_EQ(rows(w.get(), "ListView3"), QStringList{"导入成功！客户名称(张三)行数(2)"});
    EXPECT_EQ(rows(w.get(), "ListView2"),
              QStringList{"导入失败！客户名称(李四)行数(3)【单据编号】已存在，请重新输入！"});
    const RowPacket got = server->account().query(
        QStringLiteral("select r.ordertime, c.name, r.billstate from rp_repair r join aa_company c on c.companyid = "
                       "r.customerid where r.billcode = 'WX-E2E-1'"));
    ASSERT_EQ(got.rows.size(), 1);
    EXPECT_EQ(got.rows[0][0].toDateTime(), QDateTime(QDate(2013, 11, 20), QTime(10, 30))) << "the date cell's time";
    EXPECT_EQ(got.rows[0][1].toString(), "张三");
    EXPECT_EQ(got.rows[0][2].toInt(), 4) << "a historical order ends audited";
    // The refused row named a customer of its own. Nobody of that name may be left behind, so the
    // refusal must undo the whole row.
    EXPECT_EQ(count("select count(*) from aa_company where name = '李四'"), 0) << "rolled back with its order";
    const QStringList logs = errorLogs();
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(logs.first().endsWith("-8.txt"));
}

// Each row keeps its request key while the sheet stays loaded. A row whose answer was
// lost after the server imported it: the next run over the sheet writes only the row that
// never got through (the connection was gone), and the lost row, sent again as it was, is
// answered as imported, not made twice; sent changed (a pair removed), it is answered as
// done before and nothing is written. A run while the connection is still gone reaches
// the server with no row and leaves the keys as they were. A sheet run again after every
// row was imported (orders have no code that would refuse a second copy) makes none twice.
// A run that finds the connection gone stops at the row that found it.
TEST_P(ImportWizardEndToEnd, ARowImportedOrWhoseAnswerWasLostIsImportedOnceWhenTheSheetIsRunAgain)
{
    LostAnswerScene scene(*server, *session);
    ASSERT_TRUE(scene.ready());
    struct Case {
        // lose breaks the answer to the first row, changed removes a pair before the sheet is run
        // again, and runWhileGone puts another run in between while the server cannot be reached.
        const char *what;
        bool lose, changed, runWhileGone;
        // The customers' names differ in each case because the account set stays the same through
        // the loop and the orders are counted by name.
        QString first, second;
    };
    for (const Case &k : {Case{"lost, sent again as it was", true, false, false, "张一", "李一"},
                          Case{"lost, sent again with a pair removed", true, true, false, "张二", "李二"},
                          Case{"lost, a run between while the connection is gone", true, false, true, "张三", "李三"},
                          Case{"imported, the sheet run again", false, false, false, "张四", "李四"},
                          Case{"imported, run again with a pair removed", false, true, false, "张五", "李五"}}) {
        SCOPED_TRACE(k.what);
        auto w =
            wizard(kBusiness, "维修业务",
                   workbook({"维修类别", "客户名称", "机器品牌", "联系电话"},
                            {{"保内", k.first, "北极", "13800000001"}, {"保内", k.second, "北极", "13800000002"}}));
        ASSERT_TRUE(w);
        press(w.get(), "BitBtn2");
        press(w.get(), "SpeedButton3");
        ASSERT_EQ(pairs(w.get()).size(), 4);
        const QString firstFailed = "导入失败！客户名称(" + k.first + ")行数(2)",
                      secondFailed = "导入失败！客户名称(" + k.second + ")行数(3)",
                      firstDone = "导入成功！客户名称(" + k.first + ")行数(2)",
                      secondDone = "导入成功！客户名称(" + k.second + ")行数(3)";
        const QString orders = QStringLiteral("select count(*) from rp_repair r join aa_company c on c.companyid = "
                                              "r.customerid where c.name = '%1'");
        if (k.lose) {
            // What the block does happens while the connection is being lost. The first row's
            // request has gone out, so its line has the added text, and the run stops before row
            // 3.
            ASSERT_TRUE(scene.lose(AA_InputData, [&] {
                press(w.get(), "BitBtn2");
                EXPECT_TRUE(waitForEnd(w.get()));
                const QString stopped = QStringLiteral("与服务器的连接已中断，导入已停止，第3行起的数据未导入！");
                EXPECT_EQ(rows(w.get(), "ListView2"), QStringList{firstFailed + client::dataimport::lostRowText()});
                EXPECT_EQ(h.last(), stopped);
                if (k.runWhileGone) {
                    press(w.get(), "BitBtn1");
                    press(w.get(), "BitBtn2");
                    EXPECT_TRUE(waitForEnd(w.get()));
                    // This time the line has no added text: no request went out, so the row cannot
                    // have been imported by this run.
                    EXPECT_EQ(rows(w.get(), "ListView2"), QStringList{firstFailed}) << "nothing sent";
                    EXPECT_EQ(h.last(), stopped);
                }
            }));
            // The window listed the row as failed, yet the order exists. Sending it again under a
            // new key would make a second order.
            ASSERT_EQ(count(orders.arg(k.first)), 1) << "the server imported the row whose answer was lost";
            ASSERT_EQ(count(orders.arg(k.second)), 0);
        } else {
            press(w.get(), "BitBtn2");
            ASSERT_TRUE(waitForEnd(w.get()));
            ASSERT_EQ(rows(w.get(), "ListView3"), (QStringList{firstDone, secondDone}));
        }

        // Goes back to the pairs only. A return to the first page would have the sheet read again,
        // and the rows keep their keys only as long as it stays loaded.
        press(w.get(), "BitBtn1"); // 上一步: the pairs, the sheet as it was read
        if (k.changed) {
            auto *view = w->findChild<QTreeWidget *>(QStringLiteral("ListView1"));
            // Taking 联系电话 out changes what each row sends while its key stays the same, so the
            // server can tell it from a plain repetition.
            const auto found = view->findItems(QStringLiteral("联系电话"), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            view->setCurrentItem(found.first());
            emit view->itemDoubleClicked(found.first(), 0);
            ASSERT_EQ(pairs(w.get()).size(), 3);
        }
        press(w.get(), "BitBtn2");
        ASSERT_TRUE(waitForEnd(w.get()));
        const QString doneBefore = QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！");
        // After a loss the first row was already done and is refused for its changed content, but
        // the second never arrived and is imported now with three pairs. Without a loss both rows
        // were done, so both are refused. Unchanged rows are answered as imported.
        if (k.changed && k.lose) {
            EXPECT_EQ(rows(w.get(), "ListView3"), QStringList{secondDone});
            EXPECT_EQ(rows(w.get(), "ListView2"), QStringList{firstFailed + doneBefore});
        } else if (k.changed) {
            EXPECT_TRUE(rows(w.get(), "ListView3").isEmpty());
            EXPECT_EQ(rows(w.get(), "ListView2"), (QStringList{firstFailed + doneBefore, secondFailed + doneBefore}));
        } else {
            EXPECT_EQ(rows(w.get(), "ListView3"), (QStringList{firstDone, secondDone}));
            EXPECT_TRUE(rows(w.get(), "ListView2").isEmpty());
        }
        // The count in the account set is what matters here, whatever the lines said: one order
        // for each customer in each of the cases.
        EXPECT_EQ(count(orders.arg(k.first)), 1) << "not imported twice";
        EXPECT_EQ(count(orders.arg(k.second)), 1);
    }
}

// A row the server refused keeps its key too, and runs again when the sheet is run again:
// a refusal wrote nothing, the key neither.
TEST_P(ImportWizardEndToEnd, ARefusedRowRunsAgainWhenTheSheetIsRunAgain)
{
    // The row names a shop that the account set does not have yet, so the first run is refused for
    // a reason that can be put right outside the sheet.
    auto w = wizard(kBusiness, "维修业务",
                    workbook({"维修类别", "客户名称", "机器品牌", "购买商场"}, {{"保内", "赵六", "北极", "钱七商场"}}));
    ASSERT_TRUE(w);
    press(w.get(), "BitBtn2");
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(pairs(w.get()).size(), 4);
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(waitForEnd(w.get()));
    EXPECT_EQ(rows(w.get(), "ListView2"), QStringList{"导入失败！客户名称(赵六)行数(2)购买商场【钱七商场】不存在！"});

    // Only the account set changes. The row is then sent with the same content and the same key,
    // and it must be carried out rather than answered as done before.
    add("insert into aa_company (tablecode, name, shop, useflag) values ('S9', '钱七商场', 1, 0)", {}, "companyid");
    press(w.get(), "BitBtn1");
    press(w.get(), "BitBtn2");
    ASSERT_TRUE(waitForEnd(w.get()));
    EXPECT_EQ(rows(w.get(), "ListView3"), QStringList{"导入成功！客户名称(赵六)行数(2)"});
    EXPECT_EQ(count("select count(*) from rp_repair r join aa_company c on c.companyid = r.customerid "
                    "where c.name = '赵六'"),
              1);
}

// Tests written with TEST_P run only for a suite that has been instantiated. The derived fixture
// is a suite of its own and does not share the first one's, so it needs its own line.
VENDREL_LIVE_BACKENDS(ImportWizardTest);
VENDREL_LIVE_BACKENDS(ImportWizardEndToEnd);
