// SPDX-License-Identifier: GPL-3.0-or-later
// Shared documents over a real server: an upload through the editor, the uploader's
// change of the share columns, and who may open a document.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/common/uihelpers.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/frames/tests/frametest.h"
#include "client/main/mainwindow.h"
#include "client/office/records/sharedocs.h"
#include "client/session/localfiles.h"
#include "client/testing/filemodes.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "common/wire.h"
#include "server/core/clock.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::office;

namespace {

class Sharedocs : public frametest::AreaFormTest {};

} // namespace

TEST(SharedocTexts, SizesNamesAndChangedColumns)
{
    EXPECT_EQ(documentSizeText(0), "0K");
    EXPECT_EQ(documentSizeText(1023), "0K");
    EXPECT_EQ(documentSizeText(1024), "1K");
    EXPECT_EQ(documentSizeText(35 * 1024 + 1000), "35K");
    EXPECT_EQ(upperAscii(QStringLiteral("plan计划.doc")), QStringLiteral("PLAN计划.DOC"));
    const struct {
        const char *name, *users, *remark, *want;
    } cases[] = {
        {"计划", "甲、乙", "", ""},
        {"新计划", "甲、乙", "", "sharename='新计划'"},
        {"计划", "甲", "O'Neil", "shareuser='甲',remark='O''Neil'"},
        {"x", "", "r", "sharename='x',shareuser='',remark='r'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sharedocChanges(QStringLiteral("计划"), QStringLiteral("甲、乙"), QString(), QString::fromUtf8(c.name),
                                  QString::fromUtf8(c.users), QString::fromUtf8(c.remark)),
                  QString::fromUtf8(c.want));
}

// The list's grid says that a double click opens a document; the editor's two link
// panels say what a click chooses.
TEST_P(Sharedocs, TheGridAndTheLinkPanelsSayWhatTheyDo)
{
    loginOperator({"2402102", "2402103"}, QStringLiteral("作者"));
    auto list = frametest::open<frames::PagedList>("TForm_OA_Sharedoc");
    ASSERT_TRUE(list);
    auto *grid = list->findChild<DataGrid *>(QStringLiteral("DBGridEh1"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->toolTip(), QStringLiteral("双击打开文档"));
    SharedocEditor editor({{"editMode", 0}, {"listRows", QVariant::fromValue(&list->rows())}}, list.get());
    editor.show();
    const struct {
        const char *panel, *tip;
    } cases[] = {{"Panel2", "点击选择文档"}, {"Panel3", "点击选择共享对象"}};
    for (const auto &c : cases) {
        auto *panel = editor.findChild<QWidget *>(QString::fromLatin1(c.panel));
        ASSERT_NE(panel, nullptr) << c.panel;
        DestroyCurrentBalloonTip();
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(panel, &enter);
        ASSERT_FALSE(CurrentBalloonTip().isNull()) << c.panel;
        EXPECT_EQ(CurrentBalloonTip()->text(), QString::fromUtf8(c.tip));
    }
}

TEST_P(Sharedocs, UploadChangeAndOpen)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402102", "2402103", "2402104", "2402105"}, QStringLiteral("作者"));
    const qint64 me = clientContext().currentStaffId();
    const qint64 other =
        add("insert into aa_staff (tablecode, name, loginpwd) values ('B', '别人', 'x')", {}, "staffid");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("plan.doc"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1023, 'x'));
    }

    auto list = frametest::open<frames::PagedList>("TForm_OA_Sharedoc");
    ASSERT_TRUE(list);
    {
        SharedocEditor add({{"editMode", 0}, {"listRows", QVariant::fromValue(&list->rows())}}, list.get());
        add.nameBox()->setText(QStringLiteral("计划"));
        add.setFile(path);
        add.usersBox()->setText(QStringLiteral("别人"));
        add.save();
        EXPECT_EQ(add.result(), QDialog::Accepted) << h.last().toStdString();
    }
    ASSERT_EQ(list->rows().rowCount(), 1);
    EXPECT_EQ(list->rows().value(0, u"filename").toString(), QStringLiteral("PLAN.DOC"));
    EXPECT_EQ(list->rows().value(0, u"filesize").toString(), QStringLiteral("0K"));
    EXPECT_EQ(count("select count(*) from oa_sharedoc where opid = ? and filetype = '.DOC' and shareuser = '别人'", {me}),
              1);

    // The uploader changes the share list; only what changed is sent.
    list->rows().setCurrentRow(0);
    {
        SharedocEditor change({{"editMode", 1}, {"listRows", QVariant::fromValue(&list->rows())}}, list.get());
        EXPECT_TRUE(change.pathBox()->isReadOnly());
        change.usersBox()->setText(QString());
        change.save();
        EXPECT_EQ(change.result(), QDialog::Accepted) << h.last().toStdString();
    }
    EXPECT_EQ(count("select count(*) from oa_sharedoc where shareuser = '' and sharename = '计划'"), 1);

    // The uploader opens his document: it lands in the folder by its base name.
    QTemporaryDir tmp;
    const QString opened = openSharedDocument(list.get(), list->rows(), 0, tmp.path());
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_EQ(QFileInfo(opened).fileName(), QStringLiteral("PLAN.DOC"));
    EXPECT_EQ(QFileInfo(opened).size(), 1023);
    ASSERT_EQ(h.opened.size(), 1);

    // Another's document shared with a name that holds the operator's inside it: not his.
    add("insert into oa_sharedoc (opid, filename, sharename, shareuser) values (?, 'X.TXT', '别人的', '作者甲')", {other},
        "sharedocid");
    list->refresh();
    int theirs = -1;
    for (int r = 0; r < list->rows().rowCount(); ++r)
        if (list->rows().value(r, u"opid").toLongLong() == other)
            theirs = r;
    ASSERT_GE(theirs, 0);
    h.clear();
    EXPECT_TRUE(openSharedDocument(list.get(), list->rows(), theirs, tmp.path()).isEmpty());
    EXPECT_EQ(h.last(), QStringLiteral("该文档您没有查看权限！"));
    list->rows().setCurrentRow(theirs);
    list->findChild<QAction *>(QStringLiteral("SpBtEdit"))->trigger();
    EXPECT_EQ(h.last(), QStringLiteral("该文档不是由您上传，不能修改！"));
}

// A document just uploaded shows in the list the upload time the server stamped, when
// the workstation's clock is a day behind or ahead of the server's.
TEST_P(Sharedocs, AnUploadedDocumentShowsTheServersUploadTime)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402102", "2402103", "2402104", "2402105"}, QStringLiteral("作者"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("plan.doc"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'x'));
    }
    const QDateTime serverTime(QDate(2026, 9, 9), QTime(8, 7, 6));
    server->clock().set(serverTime);
    for (const int off : {-1, 1}) {
        const ClockStandsStill clock(serverTime.addDays(off));
        auto list = frametest::open<frames::PagedList>("TForm_OA_Sharedoc");
        ASSERT_TRUE(list);
        const int before = list->rows().rowCount();
        {
            SharedocEditor add({{"editMode", 0}, {"listRows", QVariant::fromValue(&list->rows())}}, list.get());
            add.nameBox()->setText(QStringLiteral("计划%1").arg(off + 2));
            add.setFile(path);
            add.save();
            ASSERT_EQ(add.result(), QDialog::Accepted) << h.last().toStdString();
        }
        ASSERT_EQ(list->rows().rowCount(), before + 1) << off;
        const int row = list->rows().rowCount() - 1;
        const qint64 id = list->rows().value(row, u"sharedocid").toLongLong();
        EXPECT_EQ(server->scalar("select opdate from oa_sharedoc where sharedocid = ?", {id})
                      .toDateTime()
                      .toString(Qt::ISODate)
                      .toStdString(),
                  serverTime.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(list->rows().value(row, u"opdate").toDateTime().toString(Qt::ISODate).toStdString(),
                  serverTime.toString(Qt::ISODate).toStdString())
            << off;
    }
}

// A new document whose upload's answer is lost after the server stored it, renamed before
// it is saved again: the same upload, refused, and one document stands.
TEST_P(Sharedocs, ANewDocumentRenamedAfterItsUploadsAnswerWasLostIsNotStoredTwice)
{
    vendrel::client::testing::Headless h;
    frametest::LostAnswerScene scene(*server, *session);
    ASSERT_TRUE(scene.ready());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("plan.doc"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'x'));
    }
    auto list = frametest::open<frames::PagedList>("TForm_OA_Sharedoc");
    ASSERT_TRUE(list);
    SharedocEditor add({{"editMode", 0}, {"listRows", QVariant::fromValue(&list->rows())}}, list.get());
    add.nameBox()->setText(QStringLiteral("计划"));
    add.setFile(path);
    ASSERT_TRUE(scene.lose(OA_ShareDoc, [&] { add.save(); }));
    EXPECT_EQ(h.last(), lostAnswerText());
    add.nameBox()->setText(QStringLiteral("新计划"));
    h.clear();
    add.save();
    EXPECT_EQ(h.last(), QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！"));
    EXPECT_NE(add.result(), QDialog::Accepted);
    EXPECT_EQ(count("select count(*) from oa_sharedoc"), 1);
    EXPECT_EQ(count("select count(*) from oa_sharedoc where sharename = '计划'"), 1);
    EXPECT_TRUE(list->rows().isEmpty()) << "no upload is listed as stored";
}

// 打开 in the program: the document goes into the client's own Tmp folder (the one its
// logout empties, in the client's home and not beside the program), readable by the
// user alone under a desktop's usual umask.
TEST_P(Sharedocs, TheOpenedDocumentLandsInTheClientsTmpFolderForTheUserAlone)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402102", "2402103"}, QStringLiteral("作者"));
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString path = home.filePath(QStringLiteral("plan.doc"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'p'));
    }
    auto list = frametest::open<frames::PagedList>("TForm_OA_Sharedoc");
    ASSERT_TRUE(list);
    {
        SharedocEditor add({{"editMode", 0}, {"listRows", QVariant::fromValue(&list->rows())}}, list.get());
        add.nameBox()->setText(QStringLiteral("计划"));
        add.setFile(path);
        add.save();
        ASSERT_EQ(add.result(), QDialog::Accepted) << h.last().toStdString();
    }
    LocalFiles files(home.path(), home.filePath(QStringLiteral("secrets")));
    files.open();
    session->state().programFolder = home.path();
    TForm_main::Options o;
    o.showLoadingWindow = false;
    auto main = std::make_unique<TForm_main>(*session, files, o);
    main->show();

    list->rows().setCurrentRow(0);
    {
        const vendrel::client::testing::UmaskHeld usual(022);
        list->findChild<QAction *>(QStringLiteral("SpBtOpen"))->trigger();
    }
    ASSERT_EQ(h.opened.size(), 1) << h.texts().join('|').toStdString();
    const QString opened = h.opened.first().toLocalFile();
    EXPECT_EQ(opened.toStdString(), QDir(files.tmpFolder()).filePath(QStringLiteral("PLAN.DOC")).toStdString());
    QFile f(opened);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(100, 'p'));
    EXPECT_EQ(vendrel::client::testing::fileMode(opened), 0600);
    list.reset();
    main.reset();
}

// 打开 of a document that its uploader deleted after the list was read: nothing is fetched
// and nothing is said (it said "该文档您没有查看权限！", as if the operator lacked a right),
// while a document kept from him is still refused with that text.
TEST_P(Sharedocs, ADocumentDeletedMeanwhileOpensSilently)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402102"}, QStringLiteral("读者"));
    const qint64 other =
        add("insert into aa_staff (tablecode, name, loginpwd) values ('B', '别人', 'x')", {}, "staffid");
    for (const char *users : {"", "读者", "王五"})
        add("insert into oa_sharedoc (opid, filename, sharename, shareuser) values (?, 'X.TXT', '文档', ?)",
            {other, QString::fromUtf8(users)}, "sharedocid");
    auto list = frametest::open<frames::PagedList>("TForm_OA_Sharedoc");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rows().rowCount(), 3);
    server->exec("delete from oa_sharedoc where shareuser <> '王五' or shareuser is null");
    QTemporaryDir tmp;
    for (int r = 0; r < 3; ++r) {
        const QString users = list->rows().value(r, u"shareuser").toString();
        SCOPED_TRACE(users.toStdString());
        h.clear();
        EXPECT_TRUE(openSharedDocument(list.get(), list->rows(), r, tmp.path()).isEmpty());
        EXPECT_EQ(h.texts().join('|'),
                  users == QStringLiteral("王五") ? QStringLiteral("该文档您没有查看权限！") : QString());
        EXPECT_TRUE(h.opened.isEmpty());
    }
}

// A file chosen through 选择文档 and then replaced by a path typed into the document box:
// the document is stored under the name, type and size of the file whose bytes are sent
// (it kept the chosen file's name and type over the typed file's bytes).
TEST_P(Sharedocs, ATypedPathAfterAChosenFileNamesTheDocument)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402102", "2402103"}, QStringLiteral("作者"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString chosen = dir.filePath(QStringLiteral("plan.doc")), typed = dir.filePath(QStringLiteral("report.xls"));
    for (const auto &[path, size] : {std::pair{chosen, 10}, std::pair{typed, 3 * 1024}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    }
    auto list = frametest::open<frames::PagedList>("TForm_OA_Sharedoc");
    ASSERT_TRUE(list);
    SharedocEditor editor({{"editMode", 0}, {"listRows", QVariant::fromValue(&list->rows())}}, list.get());
    editor.nameBox()->setText(QStringLiteral("报表"));
    editor.setFile(chosen);
    editor.pathBox()->setText(typed);
    editor.save();
    ASSERT_EQ(editor.result(), QDialog::Accepted) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from oa_sharedoc where filename = 'REPORT.XLS' and filetype = '.XLS' and "
                    "filesize = '3K'"),
              1);
    ASSERT_EQ(list->rows().rowCount(), 1);
    EXPECT_EQ(list->rows().value(0, u"filename").toString(), QStringLiteral("REPORT.XLS"));
    EXPECT_EQ(list->rows().value(0, u"filetype").toString(), QStringLiteral(".XLS"));
    EXPECT_EQ(list->rows().value(0, u"filesize").toString(), QStringLiteral("3K"));
}

// A document larger than one call carries is refused by its size before it is read (a
// sparse file: nothing of it is in memory), chosen or typed, with the limit named, and
// the editor stays open; the document that fits is then sent over the same connection.
TEST_P(Sharedocs, ADocumentTooLargeToSendIsRefusedBeforeItIsRead)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402102", "2402103"}, QStringLiteral("作者"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString small = dir.filePath(QStringLiteral("plan.doc")), huge = dir.filePath(QStringLiteral("film.avi"));
    for (const auto &[path, size] : {std::pair{small, qint64(10)}, std::pair{huge, wire::largestFile() + 1}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    }
    auto list = frametest::open<frames::PagedList>("TForm_OA_Sharedoc");
    ASSERT_TRUE(list);
    SharedocEditor editor({{"editMode", 0}, {"listRows", QVariant::fromValue(&list->rows())}}, list.get());
    editor.nameBox()->setText(QStringLiteral("影片"));
    const struct {
        const char *how;
        QString chosen, typed;
    } cases[] = {{"chosen", huge, huge}, {"typed after a file that fits", small, huge}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        h.clear();
        editor.setFile(c.chosen);
        editor.pathBox()->setText(c.typed);
        editor.save();
        EXPECT_EQ(h.texts(), QStringList{QStringLiteral("文档大小不能超过63M，请重新选择文档！")});
        EXPECT_NE(editor.result(), QDialog::Accepted);
        EXPECT_EQ(count("select count(*) from oa_sharedoc"), 0);
    }
    editor.setFile(small);
    editor.save();
    ASSERT_EQ(editor.result(), QDialog::Accepted) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from oa_sharedoc where filename = 'PLAN.DOC'"), 1);
}

// 共享对象 through the real staff chooser: the names of the ticked staff, in the list's
// order, fill the box and are what the save stores; leaving the chooser without 确定 keeps
// the box as it was.
TEST_P(Sharedocs, ShareUsersAreTheNamesTickedInTheStaffChooser)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402102", "2402103", "2402104", "2402105"}, QStringLiteral("作者"));
    for (const char *s : {"GX1,张工", "GX2,李工", "GX3,王工"}) {
        const QStringList p = QString::fromUtf8(s).split(',');
        add("insert into aa_staff (tablecode, name, useflag) values (?, ?, 0)", {p[0], p[1]}, "staffid");
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("plan.doc"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    auto list = frametest::open<frames::PagedList>("TForm_OA_Sharedoc");
    ASSERT_TRUE(list);
    SharedocEditor editor({{"editMode", 0}, {"listRows", QVariant::fromValue(&list->rows())}}, list.get());
    editor.nameBox()->setText(QStringLiteral("计划"));
    editor.setFile(path);
    editor.usersBox()->setText(QStringLiteral("旧"));
    const auto tick = [&h, &editor](const QStringList &codes, bool confirm) {
        h.drivers.push_back([codes, confirm](QDialog *d) {
            EXPECT_EQ(d->objectName(), QStringLiteral("TForm_AA_Staff_Select3"));
            auto *rows = d->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
            auto *view = d->findChild<DataGrid *>(QStringLiteral("DBGridEh1"))->view();
            for (int r = 0; rows && r < rows->rowCount(); ++r)
                if (codes.contains(rows->value(r, u"tablecode").toString()))
                    emit view->pressed(view->model()->index(r, 0));
            if (confirm)
                frametest::trigger(d, QStringLiteral("confirm"));
            return d->result();
        });
        frametest::press(&editor, QStringLiteral("Panel3"));
    };
    tick({QStringLiteral("GX3"), QStringLiteral("GX1")}, false);
    EXPECT_EQ(editor.usersBox()->text(), QStringLiteral("旧"));
    tick({QStringLiteral("GX3"), QStringLiteral("GX1")}, true);
    EXPECT_EQ(editor.usersBox()->text(), QStringLiteral("张工、王工"));
    editor.save();
    EXPECT_EQ(editor.result(), QDialog::Accepted) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from oa_sharedoc where shareuser = '张工、王工'"), 1);
}

VENDREL_LIVE_BACKENDS(Sharedocs);
