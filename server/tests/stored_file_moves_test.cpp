// SPDX-License-Identifier: GPL-3.0-or-later
// Stored files and a server cut off between a save's commit and its file move, on both
// backends. The save stops after its database commit, before its files are moved (the
// file store's test seam), and there the start's file work runs as a server started
// again after a kill would run it (finishUnfinishedFiles): a replaced goods picture,
// order picture or contract document keeps the content its committed row describes, and
// a new shared document keeps its own. A save rolled back, or cut off before its commit,
// leaves nothing behind; the normal road leaves no record of a move; a record an earlier
// save left never moves an older content over a newer one, and a move the start cannot
// make waits for the next start.
#include "common/protocol.h"
#include "server/admin/adminenv.h"
#include "server/admin/hostruntime.h"
#include "server/core/storage.h"
#include "server/core/testing/jpegsample.h"
#include "server/core/testing/methodtest.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::jpegSample;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class StoredFileMoves : public MethodTest {
protected:
    void prepare() override
    {
        keepFilesInHome();
        // Listed in the system database, as the start finds the sets it looks through.
        fx->listAccountSet(QStringLiteral("演示帐套"), fx->accountDbName());
        env = fx->adminEnv();
    }
    void TearDown() override { storage::setHooksForTests({}); }

    QString folder(const char *kind) const
    {
        return QDir(fx->home()).filePath(QStringLiteral("files/%1/%2").arg(fx->accountDbName(), kind));
    }
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no file)");
    }
    // The temporary files left below the storage root.
    QStringList temporaryFiles() const
    {
        QStringList out;
        const QDir root(QDir(fx->home()).filePath(QStringLiteral("files")));
        for (const QString &kind : root.entryList({fx->accountDbName()}, QDir::Dirs))
            for (const QString &sub : QDir(root.filePath(kind)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                for (const QString &f : QDir(root.filePath(kind + QLatin1Char('/') + sub))
                                            .entryList({QStringLiteral(".tmp-*")}, QDir::Files | QDir::Hidden))
                    out << sub + QLatin1Char('/') + f;
        return out;
    }
    qint64 records() { return count("select count(*) from xt_filemove"); }
    // The start's file work, as a server started again runs it.
    void restart() { admin::finishUnfinishedFiles(fx->app(), env); }
    // The next save stops after its commit and, before it moves a file, the server is
    // started again.
    void cutOffAfterTheCommit()
    {
        storage::setHooksForTests({.beforeMove = [this](const QStringList &) {
            storage::setHooksForTests({});
            restart();
        }});
    }

    // The goods record's picture: added with the first save, replaced by the later ones.
    Answer goodsPicture(qint64 goods, qint64 picId, const QByteArray &bytes)
    {
        const QString own = QStringLiteral("goodsid=%1").arg(goods);
        QVariantList args{
            1,
            0,
            texts({"2", picId ? "1" : "0", QString::number(goods), QString::number(picId), "front.jpg", "1"}),
            QVariant(bytes),
            texts({"0", "8", "1"}),
            texts({}),
            texts({"aa_goods", "", own, "goodsid<0", own, "goodsid", QString::number(goods), ""}),
            2,
            texts({"aa_partstore", "aa_dismountingconfig"}),
            texts({"0", "0"}),
            texts({}),
            texts({"0", "0"}),
            texts({}),
            texts({"0", "0"}),
            texts({}),
            QVariant()};
        return call(AA_MutliTB, std::move(args));
    }
    Answer orderPicture(qint64 order, qint64 picId, const QByteArray &bytes)
    {
        return call(
            AA_EditPic,
            {texts({"0", picId ? "1" : "0", QString::number(order), QString::number(picId), "现场.jpg", "1", ""}),
             QVariant(bytes), QVariant()},
            2);
    }
    // A contract with one row, its document sent with it; id 0 makes a new one.
    Answer contractDocument(qint64 id, const QByteArray &bytes)
    {
        if (!customer) {
            customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
            salesman = acc().insert("insert into aa_staff (tablecode, name, salesman) values ('S1', '张三', 1)", {},
                                    "staffid");
            goods = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
            fx->clock().set(QDateTime(QDate(2026, 6, 10), QTime(12, 0)));
        }
        const auto header = [&](int mode, const QString &cols, const QString &vals, int rows) {
            return QStringList{"0",
                               "0",
                               QString::number(mode),
                               QString::number(id),
                               "draftcontractid",
                               cols,
                               vals,
                               QString::number(rows),
                               "0",
                               "0",
                               "57",
                               "0",
                               "合同.DOC",
                               QString()};
        };
        QStringList head, ins;
        if (id == 0) {
            head = header(1, "billtype,billdate,opid,contractno,startdate,enddate,customerid,salesmanid",
                          QStringLiteral("0,'2026-06-10',57,'HT-001','2026-06-01','2026-12-31',%1,%2")
                              .arg(customer)
                              .arg(salesman),
                          1);
            ins = {"goodsid,newprice,oldprice,serviceqty,servicetype", QStringLiteral("%1,90,100,0,0").arg(goods),
                   "draftcontractdetailid=0", QString(), "draftcontractdetailid"};
        } else {
            head = header(2, {}, "remark='换文档'", 0);
        }
        return call(
            AA_EditBillDoc,
            {texts(head), texts(ins << QString()), texts({QString()}), texts({QString()}), QVariant(bytes), QVariant()},
            5);
    }
    Answer sharedDocument(const QByteArray &bytes)
    {
        return call(OA_ShareDoc,
                    {texts({"0", "filename", "'手册.DOC'", "手册.DOC", "0"}), QVariant(bytes), QVariant()});
    }

    admin::AdminEnv env;
    qint64 customer = 0, salesman = 0, goods = 0;
};

// Each kind of stored file: made first, then changed on the normal road (no record
// stays), then changed by a save cut off between its commit and its move.
TEST_P(StoredFileMoves, AFileChangedByASaveCutOffAfterItsCommitKeepsTheNewContent)
{
    struct Case {
        const char *what;
        // Stores bytes as the file's new content, over the earlier one when there is
        // one; answers the file's path (empty when the save failed).
        std::function<QString(const QByteArray &)> store;
    };
    const qint64 goodsRow =
        acc().insert("insert into aa_goods (tablecode, name) values ('P1', '带图产品')", {}, "goodsid");
    acc().exec("insert into rp_repair (repairid, billcode) values (41, 'WX41')");
    qint64 goodsPic = 0, orderPic = 0, contract = 0;
    const Case cases[] = {
        {"产品图片",
         [&](const QByteArray &bytes) {
             const Answer a = goodsPicture(goodsRow, goodsPic, bytes);
             EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
             goodsPic = a.result.value(3).toLongLong();
             return storage::picturePath(folder("goodspic"), goodsPic);
         }},
        {"维修图片",
         [&](const QByteArray &bytes) {
             const Answer a = orderPicture(41, orderPic, bytes);
             EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
             orderPic = a.result.value(1).toLongLong();
             return storage::picturePath(folder("repairpic"), orderPic);
         }},
        {"合同文档",
         [&](const QByteArray &bytes) {
             const Answer a = contractDocument(contract, bytes);
             EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
             if (!contract)
                 contract = a.result.value(2).toLongLong();
             return storage::documentPath(folder("contractdoc"), contract);
         }},
        // Every upload is a document of its own, put in place before its commit.
        {"共享文档",
         [&](const QByteArray &bytes) {
             const Answer a = sharedDocument(bytes);
             EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
             return storage::documentPath(folder("sharedoc"), a.result.value(1).toLongLong());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray first = jpegSample("first"), second = jpegSample("second"), third = jpegSample("third");
        const QString made = c.store(first);
        ASSERT_EQ(contents(made), first) << fx->errorLogLines().join('\n').toStdString();

        const QString normal = c.store(second);
        EXPECT_EQ(contents(normal), second);
        EXPECT_EQ(records(), 0) << "the normal road leaves no record of its move";

        cutOffAfterTheCommit();
        const QString cutOff = c.store(third);
        EXPECT_EQ(contents(cutOff), third) << "the committed row's file lost its new content";
        EXPECT_EQ(records(), 0);
        EXPECT_EQ(temporaryFiles(), QStringList());
    }
}

// A save rolled back leaves the older file, no record and no temporary file; so does a
// save cut off before its commit, whose temporary file the start removes without moving
// it (its record never committed).
TEST_P(StoredFileMoves, ASaveRolledBackOrCutOffBeforeItsCommitLeavesNothingBehind)
{
    const QString path = storage::picturePath(folder("repairpic"), 7);
    ASSERT_TRUE(QDir().mkpath(folder("repairpic")));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("older") == 5);
    }
    for (const bool cutOff : {false, true}) {
        SCOPED_TRACE(cutOff ? "cut off before the commit" : "rolled back");
        QStringList left;
        {
            storage::FileChanges files(fx->app());
            acc().begin();
            files.write(acc(), path, "newer");
            if (cutOff) {
                // What the kill leaves on disk: the temporary file, written before the commit.
                for (const QString &t : temporaryFiles()) {
                    const QString p = QDir(folder("repairpic")).filePath(t.section(QLatin1Char('/'), 1));
                    ASSERT_TRUE(QFile::copy(p, p + QStringLiteral("-kept")));
                    left << p;
                }
                ASSERT_EQ(left.size(), 1);
            }
            acc().rollback();
            files.discard();
        }
        for (const QString &p : left)
            ASSERT_TRUE(QFile::rename(p + QStringLiteral("-kept"), p));
        EXPECT_EQ(records(), 0);
        EXPECT_EQ(temporaryFiles().size(), left.size());
        restart();
        EXPECT_EQ(contents(path), QByteArray("older"));
        EXPECT_EQ(temporaryFiles(), QStringList());
        EXPECT_EQ(records(), 0);
    }
}

// A record an earlier save left (its move failed and its record was not dropped either)
// names a temporary file with older content: a later save of the same file drops it with
// its own commit, so that no start moves the older content over the newer file. A record
// whose temporary file is gone is forgotten with one error-log line; one whose move fails
// stays, with its temporary file and one line, for the next start.
TEST_P(StoredFileMoves, ARecordLeftBehindNeverMovesAnOlderContentOverANewerFile)
{
    acc().exec("insert into rp_repair (repairid, billcode) values (41, 'WX41')");
    const Answer made = orderPicture(41, 0, jpegSample("first"));
    ASSERT_EQ(made.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const qint64 pic = made.result.value(1).toLongLong();
    const QString path = storage::picturePath(folder("repairpic"), pic);
    const QString stale = QStringLiteral(".tmp-00000000-0000-4000-8000-000000000001");
    {
        QFile f(QDir(folder("repairpic")).filePath(stale));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(jpegSample("stale")) > 0);
    }
    acc().exec("insert into xt_filemove (filepath, tempname) values (?, ?)", {path, stale});

    ASSERT_EQ(orderPicture(41, pic, jpegSample("second")).status, S_OK_);
    EXPECT_EQ(records(), 0);
    restart();
    EXPECT_EQ(contents(path), jpegSample("second"));
    EXPECT_EQ(temporaryFiles(), QStringList());

    // Its temporary file gone: the record goes, one line says so, the file stands.
    acc().exec("insert into xt_filemove (filepath, tempname) values (?, ?)", {path, stale});
    const int lines = logLines();
    restart();
    EXPECT_EQ(records(), 0);
    EXPECT_EQ(logLines(), lines + 1) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(contents(path), jpegSample("second"));

    // A move the start cannot make (a folder has taken the file's name) keeps its record
    // and its temporary file for the next start, with one line; the next start makes it.
    const QString blocked = storage::picturePath(folder("repairpic"), pic + 100);
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    {
        QFile f(QDir(folder("repairpic")).filePath(stale));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(jpegSample("waiting")) > 0);
    }
    acc().exec("insert into xt_filemove (filepath, tempname) values (?, ?)", {blocked, stale});
    restart();
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(temporaryFiles(), QStringList{QStringLiteral("repairpic/") + stale});
    EXPECT_EQ(logLines(), lines + 2) << fx->errorLogLines().join('\n').toStdString();
    ASSERT_TRUE(QDir(blocked).removeRecursively());
    restart();
    EXPECT_EQ(records(), 0);
    EXPECT_EQ(contents(blocked), jpegSample("waiting"));
    EXPECT_EQ(temporaryFiles(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Backends, StoredFileMoves, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });

} // namespace
