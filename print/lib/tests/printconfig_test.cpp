#include "print/lib/printconfig.h"

#include "platform/db/database.h"
#include "platform/testing/filelimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vendrel;
using namespace vendrel::print;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(PrintConfig, DeliveredDefinitionsCoverTheReportNumbersInUse)
{
    const auto &defs = deliveredDefinitions();
    QSet<int> ids;
    for (const PrintDefinition &d : defs) {
        ids.insert(d.recId);
        EXPECT_FALSE(d.printFile.isEmpty()) << d.recId;
        EXPECT_GE(d.qty, 1);
        EXPECT_LE(d.qty, 5);
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(VENDREL_TEMPLATES_DIR "/") + d.printFile))
            << d.recId << " " << d.printFile.toStdString();
    }
    for (int id : {100, 101, 102, 200, 201, 202, 203, 300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311,
                   400, 401, 500, 501, 502, 503, 504, 505, 600, 601, 602, 700, 701, 801, 802, 803, 804, 900, 901,
                   902, 903, 1100})
        EXPECT_TRUE(ids.contains(id)) << id;
    for (int n = 0; n <= 13; ++n)
        EXPECT_TRUE(ids.contains(1000 + n)) << "waybill " << n;
    EXPECT_EQ(ids.size(), defs.size()) << "one row per report number";
}

TEST(PrintConfig, CreatedWithTheDeliveredRowsAndTitlesSurvive)
{
    QTemporaryDir dir;
    QString err;
    {
        auto store = PrintConfigStore::open(dir.path(), &err);
        ASSERT_TRUE(store) << err.toStdString();
        auto d = store->definition(201, &err);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->flag1, 1);
        EXPECT_EQ(d->qty, 2);
        EXPECT_FALSE(store->definition(4242, &err));
        EXPECT_TRUE(err.isEmpty()) << "no row is not an error of the file";
        ASSERT_TRUE(store->setTitle(201, QStringLiteral("零售单"), &err)) << err.toStdString();
        EXPECT_FALSE(store->setTitle(4242, QStringLiteral("x"), &err));
        // a row lost from the file, and one of an earlier delivery that fetched another
        // number of data sets
        auto c = db::Connection::open({db::Backend::SQLite, configFilePath(dir.path())}, QStringLiteral("t1"));
        c->exec(QStringLiteral("delete from PrintConfig where RecID=202"));
        c->exec(QStringLiteral("update PrintConfig set qty = 2 where RecID=804"));
        c->exec(QStringLiteral("update PrintConfig set qty = 1 where RecID in (502, 503, 600, 601, 902)"));
        c->exec(QStringLiteral("update PrintConfig set qty = 4 where RecID=901"));
    }
    auto store = PrintConfigStore::open(dir.path(), &err);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->definition(201, &err)->mydefineName, QStringLiteral("零售单")) << "the user's title stays";
    EXPECT_TRUE(store->definition(202, &err)) << "delivered rows come back";
    EXPECT_EQ(store->definition(804, &err)->qty, 1) << "an earlier delivery's count is brought up to date";
    for (int work : {502, 503, 600, 601, 902})
        EXPECT_EQ(store->definition(work, &err)->qty, 3) << work << ": the work orders with their lines";
    EXPECT_EQ(store->definition(901, &err)->qty, 4) << "a count set by hand stays";
    const auto ordinary = store->definitions(0, 1000, &err);
    const auto waybills = store->definitions(1000, 1100, &err);
    EXPECT_EQ(waybills.size(), 14);
    for (const PrintDefinition &d : ordinary)
        EXPECT_LT(d.recId, 1000);
    EXPECT_EQ(waybills.first().recId, 1000);
}

TEST(PrintConfig, AMissingFolderIsReported)
{
    QString err;
    EXPECT_FALSE(PrintConfigStore::open(QStringLiteral("/nonexistent/folder"), &err));
    EXPECT_FALSE(err.isEmpty());
}

// A print configuration file that is no database (damaged, or another program's) is
// reported as damaged, by its path, and left as it is: it is neither read as empty nor
// written over with the delivered rows.
TEST(PrintConfig, ADamagedFileIsReportedAndLeftAsItIs)
{
    QTemporaryDir dir;
    const QString path = configFilePath(dir.path());
    const QByteArray damaged(4096, '\x5a');
    writeFile(path, damaged);
    QString err;
    EXPECT_FALSE(PrintConfigStore::open(dir.path(), &err));
    EXPECT_EQ(err, path + QStringLiteral("：文件已损坏"));
    EXPECT_EQ(readFile(path), damaged);
}

TEST(PrintConfig, RestoreDefaultReplacesTheWorkingTemplateInOneStep)
{
    QTemporaryDir dir;
    const QString f = QStringLiteral("ss_sale_out.json");
    writeFile(backupFilePath(dir.path(), f), "delivered");
    writeFile(templateFilePath(dir.path(), f), "designed by the user");
    QString err;
    EXPECT_EQ(restoreDefaultTemplate(dir.path(), f, &err), RestoreResult::Restored) << err.toStdString();
    EXPECT_EQ(readFile(templateFilePath(dir.path(), f)), QByteArray("delivered"));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("Print"))).entryList(QDir::Files).size(), 1) << "no temporary file left";

    // Never changed: still replaced by the delivered copy.
    EXPECT_EQ(restoreDefaultTemplate(dir.path(), f, &err), RestoreResult::Restored);
    // Missing working copy: the delivered one is put in place.
    QFile::remove(templateFilePath(dir.path(), f));
    EXPECT_EQ(restoreDefaultTemplate(dir.path(), f, &err), RestoreResult::Restored);
    EXPECT_EQ(readFile(templateFilePath(dir.path(), f)), QByteArray("delivered"));

    EXPECT_EQ(restoreDefaultTemplate(dir.path(), QStringLiteral("none.json"), &err), RestoreResult::NoBackup);
    EXPECT_EQ(restoreDefaultTemplate(dir.path(), QString(), &err), RestoreResult::NoBackup);
}

TEST(PrintConfig, AFailedRestoreLeavesTheWorkingTemplate)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    QTemporaryDir dir;
    const QString f = QStringLiteral("t.json");
    writeFile(backupFilePath(dir.path(), f), "delivered");
    writeFile(templateFilePath(dir.path(), f), "working");
    const QString printDir = dir.filePath(QStringLiteral("Print"));
    ::chmod(printDir.toLocal8Bit().constData(), 0555);
    QString err;
    EXPECT_EQ(restoreDefaultTemplate(dir.path(), f, &err), RestoreResult::Failed);
    ::chmod(printDir.toLocal8Bit().constData(), 0755);
    EXPECT_EQ(readFile(templateFilePath(dir.path(), f)), QByteArray("working"));
}

// A delivered template that the disk takes only in part is no restore: told as failed,
// and the working template stays as it was.
TEST(PrintConfig, ARestoreTheDiskCutsOffLeavesTheWorkingTemplate)
{
    QTemporaryDir dir;
    const QString f = QStringLiteral("t.json");
    writeFile(backupFilePath(dir.path(), f), QByteArray(256 * 1024, 'd'));
    writeFile(templateFilePath(dir.path(), f), "working");
    EXPECT_EQ(::vendrel::testing::savedUnderFileLimit(
                  4096, [&] { return restoreDefaultTemplate(dir.path(), f, nullptr) == RestoreResult::Restored; }),
              0);
    EXPECT_EQ(readFile(templateFilePath(dir.path(), f)), QByteArray("working"));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("Print"))).entryList(QDir::Files | QDir::Hidden), QStringList{f});
}

TEST(PrintConfig, InstallsOnlyTheMissingTemplates)
{
    QTemporaryDir dir;
    writeFile(backupFilePath(dir.path(), QStringLiteral("a.json")), "a");
    writeFile(backupFilePath(dir.path(), QStringLiteral("b.json")), "b");
    writeFile(templateFilePath(dir.path(), QStringLiteral("a.json")), "mine");
    EXPECT_EQ(installMissingTemplates(dir.path()), 1);
    EXPECT_EQ(readFile(templateFilePath(dir.path(), QStringLiteral("a.json"))), QByteArray("mine"));
    EXPECT_EQ(readFile(templateFilePath(dir.path(), QStringLiteral("b.json"))), QByteArray("b"));
}

// A definition's file name that leads out of Print and Print_bak (a damaged print.mdb, or
// one copied from another program) restores nothing: no file outside the folders is read
// or written over.
TEST(PrintConfig, RestoreKeepsToTheTemplateFolders)
{
    QTemporaryDir dir;
    // A delivered copy that a name climbing out of Print_bak would reach, and the file a
    // name climbing out of Print would write.
    writeFile(dir.filePath(QStringLiteral("outside.json")), "outside");
    writeFile(dir.filePath(QStringLiteral("Print_bak/sub/t.json")), "delivered");
    writeFile(dir.filePath(QStringLiteral("Print/sub/t.json")), "working");
    const QString absolute = dir.filePath(QStringLiteral("outside.json"));
    for (const QString &name :
         {QStringLiteral("../outside.json"), QStringLiteral("sub/t.json"), absolute, QStringLiteral("..\\outside.json"),
          QStringLiteral("C:outside.json"), QStringLiteral(".."), QStringLiteral("t\n.json"), QStringLiteral("  ")}) {
        QString err;
        EXPECT_EQ(restoreDefaultTemplate(dir.path(), name, &err), RestoreResult::NoBackup) << name.toStdString();
    }
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("outside.json"))), QByteArray("outside"));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("Print/sub/t.json"))), QByteArray("working"));

    for (const QString &name : {QStringLiteral("ss_sale_out.json"), QStringLiteral("快递单 (1).json"),
                                QStringLiteral("a..b.json"), QStringLiteral(".hidden")})
        EXPECT_TRUE(isTemplateFileName(name)) << name.toStdString();
}

// A print configuration file the operator may read but not write still gives every
// definition it holds: printing does not wait on rows or titles that cannot be written.
// Here another program holds the file's write lock while a row delivered since is
// missing; the next test has a program folder the operator cannot write.
TEST(PrintConfig, AFileThatCannotBeWrittenIsStillRead)
{
    QTemporaryDir dir;
    QString err;
    ASSERT_TRUE(PrintConfigStore::open(dir.path(), &err)) << err.toStdString();
    auto writer = db::Connection::open({db::Backend::SQLite, configFilePath(dir.path())}, QStringLiteral("writer"));
    writer->exec(QStringLiteral("delete from PrintConfig where RecID=202"));
    writer->exec(QStringLiteral("begin immediate"));
    auto store = PrintConfigStore::open(dir.path(), &err);
    ASSERT_TRUE(store) << err.toStdString();
    const auto d = store->definition(201, &err);
    ASSERT_TRUE(d) << err.toStdString();
    EXPECT_EQ(d->printFile, QStringLiteral("ss_sale_out.json"));
    EXPECT_FALSE(store->definition(202, &err)) << "not added while the file cannot be written";
    EXPECT_FALSE(store->setTitle(201, QStringLiteral("零售单"), &err));
    EXPECT_FALSE(err.isEmpty());
    writer->exec(QStringLiteral("rollback"));
}

TEST(PrintConfig, AProgramFolderTheOperatorCannotWriteStillPrints)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    QTemporaryDir dir;
    QString err;
    ASSERT_TRUE(PrintConfigStore::open(dir.path(), &err)) << err.toStdString();
    const QByteArray before = readFile(configFilePath(dir.path()));
    ::chmod(configFilePath(dir.path()).toLocal8Bit().constData(), 0444);
    ::chmod(dir.path().toLocal8Bit().constData(), 0555);
    {
        auto store = PrintConfigStore::open(dir.path(), &err);
        EXPECT_TRUE(store) << err.toStdString();
        if (store) {
            EXPECT_TRUE(store->definition(201, &err)) << err.toStdString();
            EXPECT_FALSE(store->setTitle(201, QStringLiteral("零售单"), &err));
        }
    }
    ::chmod(dir.path().toLocal8Bit().constData(), 0755);
    EXPECT_EQ(readFile(configFilePath(dir.path())), before);
}
