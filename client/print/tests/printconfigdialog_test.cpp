// The print-definition editors over a print.mdb of their own: which rows each lists,
// the user's titles, putting a delivered template back, opening the designer.
#include "printfixture.h"

#include "client/common/datagrid.h"
#include "client/print/printconfigdialog.h"
#include "platform/db/database.h"
#include "print/lib/printconfig.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::testing;

namespace {

// Runs the print-definition editors against a folder of the test's own and checks the outcome on
// disk as well as in the dialog. Rows are put into print.mdb over a separate SQLite connection
// before an editor is built, titles are read back through a newly opened store, and templates are
// compared byte by byte. Message boxes and title inputs are answered by scoped helpers, made anew
// for each step so that the texts of one step don't mix with those of the next. The parameterised
// tests use the folder of the live-server fixture instead.
void sql(const QString &folder, const QString &statement)
{
    // The connection gets a unique name so that it doesn't collide with another one open on the
    // same file.
    auto c = db::Connection::open({db::Backend::SQLite, print::configFilePath(folder)},
                                  db::uniqueConnectionName(QStringLiteral("printtest")));
    c->exec(statement);
}

// Reads the file and not the dialog's rows, so a title that was changed only in memory would not
// pass as stored.
QString storedTitle(const QString &folder, int recId)
{
    QString err;
    auto store = print::PrintConfigStore::open(folder, &err);
    const auto d = store->definition(recId, &err);
    // The marker keeps a missing definition apart from one whose title is empty.
    return d ? d->mydefineName : QStringLiteral("<none>");
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives a marker, so it isn't mistaken for an empty template.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The editors act on the current row, so a test selects one first. A failed ASSERT leaves only
// this helper; the test itself goes on.
void select(TForm_PR_PrintConfig &dlg, int recId)
{
    ASSERT_TRUE(dlg.rows().locate(u"RecID", QVariant(qint64(recId)))) << recId;
}

// Keeps the row order of the dialog, which lets the callers check sorting as well as content.
QList<int> listed(TForm_PR_PrintConfig &dlg)
{
    QList<int> ids;
    for (int r = 0; r < dlg.rows().rowCount(); ++r)
        ids << dlg.rows().value(r, u"RecID").toInt();
    return ids;
}

} // namespace

TEST(PrintConfigDialog, EachEditorListsItsOwnReportNumbers)
{
    PrintFolder f;
    // One number at the upper end of the waybill range and one beyond it: 1099 must appear among
    // the waybills, 1250 among the reports.
    sql(f.path(), QStringLiteral("insert into PrintConfig (RecID, DefaultName, MydefineName, PrintFile, flag1, flag2, qty) "
                                 "values (1099, 'x', 'x', 'x.json', 1, 1, 1), (1250, '新报表', '', 'n.json', 1, 1, 1)"));
    TForm_PR_PrintConfig reports(nullptr);
    EXPECT_EQ(reports.windowTitle(), QStringLiteral("报表配置"));
    const QList<int> r = listed(reports);
    EXPECT_TRUE(r.contains(100) && r.contains(201) && r.contains(903) && r.contains(1100) && r.contains(1250));
    // The reports leave out 1000 to 1099, so 999 and 1100 would pass here and 1000 would not.
    for (int id : r)
        EXPECT_TRUE(id < 1000 || id >= 1100) << id;
    EXPECT_TRUE(std::is_sorted(r.begin(), r.end()));

    TForm_PR_PrintConfig2 waybills;
    EXPECT_EQ(waybills.windowTitle(), QStringLiteral("快递单设置"));
    QList<int> expected;
    // The delivered waybills are 1000 to 1013; with the added 1099 that makes 15 rows, compared in
    // order.
    for (int n = 0; n <= 13; ++n)
        expected << 1000 + n;
    expected << 1099;
    EXPECT_EQ(listed(waybills), expected);
    EXPECT_EQ(waybills.grid()->column(0).title, QStringLiteral("默认标题"));
    EXPECT_EQ(waybills.grid()->column(1).title, QStringLiteral("自定义标题"));
    EXPECT_EQ(waybills.grid()->column(2).title, QStringLiteral("文件名称"));
}

TEST(PrintConfigDialog, TitlesAreAskedForAndStoredAtOnce)
{
    PrintFolder f;
    // The delivered title is read first, so the test doesn't depend on its wording.
    const QString before = storedTitle(f.path(), 201);
    TForm_PR_PrintConfig dlg(nullptr);
    select(dlg, 201);

    {   // No to the question: nothing is asked, nothing changes.
        Headless d;
        ScopedTextInputs in;
        d.answers = {QMessageBox::No};
        dlg.editTitle();
        EXPECT_TRUE(in.asked.isEmpty());
        EXPECT_EQ(storedTitle(f.path(), 201), before);
    }
    {   // A cancelled or empty answer is refused.
        Headless d;
        ScopedTextInputs in;
        // The first call gets a cancelled box, the second an accepted but empty text. Both end in
        // the same message, giving the four texts expected below.
        in.inputs = {std::nullopt, QString()};
        dlg.editTitle();
        dlg.editTitle();
        EXPECT_EQ(in.asked, (QStringList{"修改自定义标题", "修改自定义标题"}));
        EXPECT_EQ(d.texts(), (QStringList{"是否确定修改自定义标题？", "自定义标题不能为空！",
                                          "是否确定修改自定义标题？", "自定义标题不能为空！"}));
        EXPECT_EQ(storedTitle(f.path(), 201), before);
    }
    {   // A title with a quote is stored as typed and shown at once.
        Headless d;
        ScopedTextInputs in;
        in.inputs = {QStringLiteral("门店'出库单")};
        dlg.editTitle();
        // The single message is the question; a successful change is not announced.
        EXPECT_EQ(d.shown.size(), 1) << d.texts().join('|').toStdString();
        EXPECT_EQ(storedTitle(f.path(), 201), QStringLiteral("门店'出库单"));
        EXPECT_EQ(dlg.rows().fieldValue(u"MydefineName").toString(), QStringLiteral("门店'出库单"));
        // The new title is already written, so the row must not be left as a pending edit.
        EXPECT_FALSE(dlg.rows().hasChanges());
    }
}

TEST(PrintConfigDialog, RestoringPutsTheDeliveredTemplateBack)
{
    PrintFolder f;
    const QString work = print::templateFilePath(f.path(), QStringLiteral("pp_order.json"));
    const QString bak = print::backupFilePath(f.path(), QStringLiteral("pp_order.json"));
    {
        // The block closes the file before the dialog works on it, so the bytes are on disk by
        // then.
        QFile w(work);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write("{\"designed\": true}");
    }
    TForm_PR_PrintConfig dlg(nullptr);
    select(dlg, 100);
    {   // No: the designed template stays.
        Headless d;
        d.answers = {QMessageBox::No};
        dlg.restoreDefault();
        EXPECT_EQ(d.texts(), QStringList{"是否确定恢复默认报表？"});
        EXPECT_EQ(readAll(work), QByteArray("{\"designed\": true}"));
    }
    {
        Headless d;
        dlg.restoreDefault();
        EXPECT_EQ(d.texts(), (QStringList{"是否确定恢复默认报表？", "恢复成功！"}));
        EXPECT_EQ(readAll(work), readAll(bak));
    }
    {   // An unchanged template is replaced all the same.
        Headless d;
        dlg.restoreDefault();
        EXPECT_EQ(d.texts().last(), QStringLiteral("恢复成功！"));
    }
    {   // Without the delivered copy nothing is touched.
        ASSERT_TRUE(QFile::remove(bak));
        QFile w(work);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write("mine");
        // Closed by hand because the file object lives on to the end of this block, while the
        // dialog and readAll need the written bytes now.
        w.close();
        Headless d;
        dlg.restoreDefault();
        EXPECT_EQ(d.texts().last(), QStringLiteral("报表文件不存在或丢失！"));
        EXPECT_EQ(d.shown.last().caption, QStringLiteral("提示"));
        EXPECT_EQ(readAll(work), QByteArray("mine"));
    }

    // The waybill editor restores without a question.
    TForm_PR_PrintConfig2 waybills;
    select(waybills, 1003);
    const QString w3 = print::templateFilePath(f.path(), QStringLiteral("express_03.json"));
    // With the working template gone, restoring has to create the file and not merely overwrite
    // it.
    QFile::remove(w3);
    Headless d;
    waybills.restoreDefault();
    EXPECT_EQ(d.texts(), QStringList{"恢复成功！"});
    EXPECT_EQ(readAll(w3), readAll(print::backupFilePath(f.path(), QStringLiteral("express_03.json"))));
}

// Over a real server: what reaches it from the editors.
class PrintConfigDialogTest : public PrintTest {};

TEST_P(PrintConfigDialogTest, ADefinitionWithoutTemplateCanOnlyBeRetitled)
{
    PrintFolder &f = *folder;
    sql(f.path(), QStringLiteral("update PrintConfig set PrintFile='' where RecID=300"));
    TForm_PR_PrintConfig dlg(nullptr);
    select(dlg, 300);
    Headless d;
    ScopedTextInputs in;
    in.inputs = {QStringLiteral("入库")};
    dlg.editReport();
    dlg.restoreDefault();
    dlg.editTitle();
    // The texts follow the three calls. Editing complains at once, restoring asks first and then
    // finds no file name, and retitling shows just its question before it goes through.
    EXPECT_EQ(d.texts(), (QStringList{"请选择您要编辑的报表！", "是否确定恢复默认报表？", "请选择您要恢复的报表！",
                                      "是否确定修改自定义标题？"}));
    EXPECT_EQ(storedTitle(f.path(), 300), QStringLiteral("入库"));
    EXPECT_TRUE(bills->requests().isEmpty());
}

TEST_P(PrintConfigDialogTest, EditingOpensTheDesignerOnlyForAnExistingTemplate)
{
    PrintFolder &f = *folder;
    TForm_PR_PrintConfig dlg(nullptr);
    select(dlg, 201);
    {
        Headless d;
        dlg.editReport();
        // Headless the library fetches the data sets, then cannot show its designer.
        EXPECT_TRUE(d.shown.isEmpty()) << d.texts().join('|').toStdString();
        const auto reqs = bills->requests();
        // Report 201 asks for data sets 0 and 1. The first request reads kind 1, report 201, data
        // set 0, bill 0, no text and the operator, so the designer runs without a particular bill.
        ASSERT_EQ(reqs.size(), 2);
        EXPECT_EQ(reqs[0], (QStringList{"1", "201", "0", "0", "", QString::number(operatorId())}));
    }
    // The definition of 202 stays in print.mdb and only its file goes, which leads to a different
    // message from an empty file name.
    ASSERT_TRUE(QFile::remove(print::templateFilePath(f.path(), QStringLiteral("ss_sale_back.json"))));
    select(dlg, 202);
    Headless d;
    dlg.editReport();
    EXPECT_EQ(d.texts(), QStringList{"报表文件不存在或丢失！"});
    EXPECT_EQ(bills->requests().size(), 2);
}

VENDREL_LIVE_BACKENDS(PrintConfigDialogTest);
