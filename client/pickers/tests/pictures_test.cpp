// SPDX-License-Identifier: GPL-3.0-or-later
// The order pictures dialog through a real server on both backends: counters, panel
// texts and page buttons while pictures are added, paged, replaced and deleted; 全部删除
// of one order only; a picture whose file is missing empties the box; files
// that are no JPEG picture never leave the client; the server's refusal of an
// operator without the picture right; the export names (the offered one only the last
// part of the stored name; a file under the name with ".jpg" added replaced only when
// the user says so), and an export the disk cuts off.
#include "client/common/statuspanels.h"
#include "client/frames/pictureslot.h"
#include "client/frames/tests/frametest.h"
#include "client/pickers/pickerforms.h"
#include "common/wire.h"
#include "platform/testing/filelimit.h"
#include "server/core/testing/serverfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>

using namespace vendrel;
using namespace frametest;

namespace {

class PictureDialogTest : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (!server)
            return;
        ASSERT_TRUE(dir.isValid());
        for (const auto &[name, colour] :
             {std::pair{"red.jpg", Qt::red}, {"green.JPG", Qt::green}, {"blue.jpeg", Qt::blue}}) {
            QImage image(16, 16, QImage::Format_RGB32);
            image.fill(colour);
            ASSERT_TRUE(image.save(file(name), "JPEG")) << "the JPEG image plugin is needed";
        }
        QImage png(4, 4, QImage::Format_RGB32);
        png.fill(Qt::white);
        ASSERT_TRUE(png.save(file("fake.jpg"), "PNG"));
        // The orders whose pictures the tests keep: the server changes pictures of orders on file only.
        server->exec("insert into rp_repair (repairid, billcode) values (41, 'WX41'), (50, 'WX50')");
        server->exec("insert into is_install (installid, billcode) values (7, 'AZ7')");
    }
    QString file(const QString &name) const { return dir.filePath(name); }
    std::unique_ptr<QDialog> openPictures(int kind, qint64 billId)
    {
        return open<QDialog>("TForm_AA_Picconfig", {{"pictureKind", kind}, {"billId", billId}});
    }
    static QString panel(QDialog *d, int i) { return d->findChild<StatusPanels *>("StatusBar1")->panelText(i); }
    static QStringList panels(QDialog *d) { return {panel(d, 0), panel(d, 1), panel(d, 2)}; }
    // The page buttons that work, as "首上下尾" with "-" for a disabled one.
    static QString pages(QDialog *d)
    {
        QString out;
        const char *names[] = {"firstPicture", "priorPicture", "nextPicture", "lastPicture"};
        const QString marks = QStringLiteral("首上下尾");
        for (int i = 0; i < 4; ++i)
            out += d->findChild<QPushButton *>(names[i])->isEnabled() ? marks[i] : QChar(u'-');
        return out;
    }
    // The colour in the middle of the shown picture; invalid when none is shown.
    static QColor shown(QDialog *d)
    {
        const QPixmap p = d->findChild<QLabel *>("Image1")->pixmap();
        if (p.isNull())
            return {};
        const QColor c = p.toImage().pixelColor(p.width() / 2, p.height() / 2);
        return c.red() > 200 ? QColor(Qt::red) : c.green() > 200 ? QColor(Qt::green) : QColor(Qt::blue);
    }
    void add(QDialog *d, const QString &name)
    {
        h.files.push_back(file(name));
        trigger(d, "addPicture");
    }
    QString storedFile(qint64 picId) const
    {
        return QDir(server->fixture().home())
            .filePath(QStringLiteral("files/%1/repairpic/%2.jpg").arg(server->fixture().accountDbName()).arg(picId));
    }
    qint64 pictures(const QString &condition)
    {
        return server->scalar("select count(*) from aa_pic where " + condition).toLongLong();
    }

    QTemporaryDir dir;
    Headless h;
};

} // namespace

TEST(PictureRequests, PageButtonsAndExportNames)
{
    const struct {
        int total, current;
        QString enabled; // first prior next last
    } pagesCases[] = {{0, 0, "----"}, {1, 1, "----"}, {3, 1, "--++"}, {3, 2, "++++"}, {3, 3, "++--"}};
    for (const auto &c : pagesCases) {
        const PageButtons b = pageButtons(c.total, c.current);
        QString got;
        for (bool on : {b.first, b.prior, b.next, b.last})
            got += QLatin1Char(on ? '+' : '-');
        EXPECT_EQ(got, c.enabled) << c.total << "/" << c.current;
    }
    const struct {
        QString chosen, written;
    } names[] = {
        {"/tmp/a.jpg", "/tmp/a.jpg"},       {"/tmp/a.JPG", "/tmp/a.JPG"}, {"/tmp/a.jpeg", "/tmp/a.jpeg"},
        {"/tmp/a.JPEG", "/tmp/a.JPEG"},     {"/tmp/a", "/tmp/a.jpg"},     {"/tmp/a.jpg.txt", "/tmp/a.jpg.txt.jpg"},
        {"/tmp/x.jpgs", "/tmp/x.jpgs.jpg"},
    };
    for (const auto &n : names)
        EXPECT_EQ(exportFileName(n.chosen), n.written) << n.chosen.toStdString();
    const struct {
        QString stored, offered;
    } offers[] = {{"red.jpg", "red.jpg"},
                  {"../../escape.jpg", "escape.jpg"},
                  {"/home/clerk/.bashrc", ".bashrc"},
                  {"C:\\pics\\old.jpg", "old.jpg"},
                  {"a\nb\tc.jpg", "abc.jpg"},
                  {"C:x*y?\"<z>|.jpg", "C_x_y___z__.jpg"},
                  {"..", ""},
                  {"dir/", ""},
                  {".jpg", ".jpg"},
                  {QStringLiteral("维修照片.jpg"), QStringLiteral("维修照片.jpg")},
                  {"", ""}};
    for (const auto &o : offers)
        EXPECT_EQ(offeredExportName(o.stored), o.offered) << o.stored.toStdString();
    EXPECT_EQ(texts(pictureEditRequest(1, PictureEdit::DeleteAll, 41, 9, QString(), 7)),
              (QStringList{"1", "3", "41", "9", "", "7", ""}));
}

TEST_P(PictureDialogTest, AddPageReplaceAndTheButtons)
{
    auto d = openPictures(0, 41);
    ASSERT_TRUE(d);
    EXPECT_EQ(panels(d.get()), (QStringList{"总张数：0", "当前张：0", "图片名称："}));
    EXPECT_EQ(pages(d.get()), "----");
    EXPECT_FALSE(shown(d.get()).isValid());
    // Without a picture shown, only adding and refreshing do anything.
    ScriptedCalls calls(*session);
    for (const char *c : {"replacePicture", "deletePicture", "deleteAll", "exportPicture"})
        trigger(d.get(), c);
    EXPECT_TRUE(calls.calls.isEmpty());
    EXPECT_TRUE(h.shown.isEmpty());

    add(d.get(), "red.jpg");
    EXPECT_EQ(panels(d.get()), (QStringList{"总张数：1", "当前张：1", "图片名称：red.jpg"}));
    EXPECT_EQ(pages(d.get()), "----");
    EXPECT_EQ(shown(d.get()), QColor(Qt::red));
    add(d.get(), "green.JPG");
    EXPECT_EQ(panels(d.get()), (QStringList{"总张数：2", "当前张：2", "图片名称：green.JPG"}));
    EXPECT_EQ(pages(d.get()), "首上--");
    EXPECT_EQ(shown(d.get()), QColor(Qt::green));

    press(d.get(), "firstPicture");
    EXPECT_EQ(panels(d.get()), (QStringList{"总张数：2", "当前张：1", "名称：red.jpg"}));
    EXPECT_EQ(pages(d.get()), "--下尾");
    EXPECT_EQ(shown(d.get()), QColor(Qt::red)) << "fetched from the server";

    h.files.push_back(file("blue.jpeg"));
    trigger(d.get(), "replacePicture");
    EXPECT_EQ(panel(d.get(), 2), "图片名称：blue.jpeg");
    EXPECT_EQ(shown(d.get()), QColor(Qt::blue));
    EXPECT_EQ(pictures("repairid=41 and name='blue.jpeg'"), 1);
    press(d.get(), "lastPicture");
    press(d.get(), "firstPicture");
    EXPECT_EQ(shown(d.get()), QColor(Qt::blue)) << "the replaced file is the one stored";

    // The export writes the shown picture's file; ".jpg" added to a bare name.
    h.files.push_back(file("exported"));
    trigger(d.get(), "exportPicture");
    QFile exported(file("exported.jpg")), original(file("blue.jpeg"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll(), original.readAll());

    trigger(d.get(), cmd::refresh);
    EXPECT_EQ(panels(d.get()), (QStringList{"总张数：2", "当前张：1", "名称：blue.jpeg"}));
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
}

// An export the disk takes only in part is told, and the file that was under the chosen
// name stays as it was.
TEST_P(PictureDialogTest, AnExportTheDiskCutsOffIsToldAndKeepsTheOldFile)
{
    auto d = openPictures(0, 41);
    ASSERT_TRUE(d);
    add(d.get(), "red.jpg");
    ASSERT_EQ(shown(d.get()), QColor(Qt::red));
    ASSERT_GT(QFileInfo(file("red.jpg")).size(), 256);
    const QByteArray before("the picture exported last week");
    const QString target = file("week.jpg");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write(before) == before.size());
    }
    h.files.push_back(target);
    {
        const vendrel::testing::FilesLimitedTo limit(256);
        trigger(d.get(), "exportPicture");
    }
    EXPECT_EQ(h.last(), "导出的图片有误，请重新导出！");
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList({"week*"}, QDir::Files | QDir::Hidden), QStringList{"week.jpg"});
}

// The export offers the stored name's last part only, whatever a workstation stored, and
// asks before it replaces a file under the name it made by adding ".jpg": No leaves
// that file as it was.
TEST_P(PictureDialogTest, AnExportOffersTheBareNameAndAsksBeforeReplacingTheNameItMade)
{
    auto d = openPictures(0, 41);
    ASSERT_TRUE(d);
    add(d.get(), "red.jpg");
    server->exec("update aa_pic set name = '../../escape.jpg' where repairid = 41");
    trigger(d.get(), cmd::refresh);
    ASSERT_EQ(shown(d.get()), QColor(Qt::red));

    const QByteArray before("a picture kept by the clerk");
    {
        QFile old(file("kept.jpg"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write(before) == before.size());
    }
    QFile red(file("red.jpg"));
    ASSERT_TRUE(red.open(QIODevice::ReadOnly));
    const QByteArray picture = red.readAll();
    const auto content = [&](const QString &name) {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    h.offered.clear();
    h.answers = {QMessageBox::No};
    h.files.push_back(file("kept"));
    trigger(d.get(), "exportPicture");
    EXPECT_EQ(h.offered, QStringList{"escape.jpg"});
    EXPECT_EQ(h.last(), "文件已存在，是否覆盖？");
    EXPECT_EQ(content("kept.jpg"), before) << "No keeps the file";

    h.answers = {QMessageBox::Yes};
    h.files.push_back(file("kept"));
    trigger(d.get(), "exportPicture");
    EXPECT_EQ(content("kept.jpg"), picture) << "Yes replaces it";

    // A name the dialog was given whole is the dialog's to ask about; a new name asks nothing.
    h.shown.clear();
    h.files.push_back(file("kept.jpg"));
    trigger(d.get(), "exportPicture");
    h.files.push_back(file("fresh"));
    trigger(d.get(), "exportPicture");
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(content("fresh.jpg"), picture);
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath("../../escape.jpg")));
}

TEST_P(PictureDialogTest, DeletesOneAndAllOfThisOrderOnly)
{
    auto other = openPictures(0, 50);
    add(other.get(), "red.jpg");
    other.reset();
    auto d = openPictures(0, 41);
    add(d.get(), "red.jpg");
    add(d.get(), "green.JPG");

    h.answers = {QMessageBox::No};
    trigger(d.get(), "deletePicture");
    EXPECT_EQ(pictures("repairid=41"), 2);
    trigger(d.get(), "deletePicture"); // answered yes
    EXPECT_EQ(h.texts().mid(0, 2), (QStringList{"是否确定删除图片？", "是否确定删除图片？"}));
    EXPECT_EQ(pictures("repairid=41"), 1);
    EXPECT_EQ(panels(d.get()), (QStringList{"总张数：1", "当前张：1", "名称：red.jpg"}));
    EXPECT_EQ(pages(d.get()), "----");
    EXPECT_EQ(shown(d.get()), QColor(Qt::red));
    trigger(d.get(), "deletePicture");
    EXPECT_EQ(panels(d.get()), (QStringList{"总张数：0", "当前张：0", "图片名称："}));
    EXPECT_FALSE(shown(d.get()).isValid());

    add(d.get(), "red.jpg");
    add(d.get(), "green.JPG");
    trigger(d.get(), cmd::removeAll);
    EXPECT_EQ(h.last(), "是否确定全部删除图片？");
    EXPECT_EQ(panels(d.get()), (QStringList{"总张数：0", "当前张：0", "图片名称："}));
    EXPECT_EQ(pages(d.get()), "----");
    EXPECT_EQ(pictures("repairid=41"), 0);
    EXPECT_EQ(pictures("repairid=50"), 1) << "another order's pictures stay";
}

// A row whose file is missing shows no picture, never the row shown before: an export
// writes nothing under its name, and the row is replaced or deleted as any other.
TEST_P(PictureDialogTest, AMissingFileEmptiesTheBox)
{
    auto d = openPictures(0, 41);
    add(d.get(), "red.jpg");
    add(d.get(), "green.JPG");
    const qint64 green = server->scalar("select picid from aa_pic where name='green.JPG'").toLongLong();
    ASSERT_TRUE(QFile::remove(storedFile(green)));
    press(d.get(), "firstPicture");
    EXPECT_EQ(shown(d.get()), QColor(Qt::red));
    press(d.get(), "nextPicture");
    EXPECT_FALSE(shown(d.get()).isValid()) << "the box shows another row's picture";
    EXPECT_EQ(panels(d.get()), (QStringList{"总张数：2", "当前张：2", "名称：green.JPG"}));
    h.files.push_back(file("exported"));
    trigger(d.get(), "exportPicture");
    EXPECT_FALSE(QFileInfo::exists(file("exported.jpg"))) << "red.jpg's bytes exported as green.JPG";
    h.files.clear();

    // Replaced: the row's file is there again.
    h.files.push_back(file("blue.jpeg"));
    trigger(d.get(), "replacePicture");
    EXPECT_EQ(shown(d.get()), QColor(Qt::blue));
    EXPECT_EQ(pictures("repairid=41 and name='blue.jpeg'"), 1);
    EXPECT_TRUE(QFileInfo::exists(storedFile(green)));
    // Deleted while its file is missing.
    ASSERT_TRUE(QFile::remove(storedFile(green)));
    press(d.get(), "firstPicture");
    press(d.get(), "nextPicture");
    EXPECT_FALSE(shown(d.get()).isValid());
    trigger(d.get(), "deletePicture");
    EXPECT_EQ(pictures("repairid=41"), 1);
    EXPECT_EQ(panels(d.get()), (QStringList{"总张数：1", "当前张：1", "名称：red.jpg"}));
    EXPECT_EQ(shown(d.get()), QColor(Qt::red));
    EXPECT_EQ(h.texts(), QStringList{"是否确定删除图片？"});
}

// A list that failed to load at opening is fetched when a picture is added: the added
// picture stays the current and the shown one, not the first of the fetched list.
TEST_P(PictureDialogTest, AddingToAListThatNeverLoadedKeepsTheNewPictureCurrent)
{
    {
        auto earlier = openPictures(0, 41);
        add(earlier.get(), "green.JPG");
    }
    std::unique_ptr<QDialog> d;
    {
        ScriptedCalls calls(*session);
        calls.refuseQuery(88, "查询失败");
        d = openPictures(0, 41);
    }
    ASSERT_TRUE(d);
    EXPECT_EQ(panels(d.get()), (QStringList{"总张数：0", "当前张：0", "图片名称："}));
    add(d.get(), "red.jpg");
    EXPECT_EQ(panels(d.get()), (QStringList{"总张数：2", "当前张：2", "图片名称：red.jpg"}));
    EXPECT_EQ(pages(d.get()), "首上--");
    EXPECT_EQ(shown(d.get()), QColor(Qt::red));
    // What the box shows is what is exported under the current row's name.
    h.files.push_back(file("again"));
    trigger(d.get(), "exportPicture");
    QFile exported(file("again.jpg")), original(file("red.jpg"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll(), original.readAll());
}

TEST_P(PictureDialogTest, NoJpegNeverLeavesTheClientAndTheServerJudgesTheRight)
{
    auto d = openPictures(1, 7);
    ScriptedCalls calls(*session);
    add(d.get(), "fake.jpg");
    EXPECT_EQ(h.last(), "新增的图片有误，请重新导入！");
    add(d.get(), "red.jpg");
    h.files.push_back(file("fake.jpg"));
    trigger(d.get(), "replacePicture");
    EXPECT_EQ(h.last(), "修改的图片有误，请重新导入！");
    EXPECT_EQ(calls.count(AA_EditPic), 1) << "only the JPEG picture was sent";
    EXPECT_EQ(pictures("installid=7 and name='red.jpg'"), 1);

    // An operator without the installation desks' picture codes: the server refuses.
    loginOperator({"1500112"});
    auto refused = openPictures(1, 7);
    add(refused.get(), "green.JPG");
    EXPECT_EQ(h.last(), "您没有此项权限，请联系管理员！");
    EXPECT_EQ(panels(refused.get()), (QStringList{"总张数：1", "当前张：1", "名称：red.jpg"}));
    EXPECT_EQ(pictures("installid=7"), 1);
}

// A picture larger than one call carries is refused by its size before it is read
// (a sparse file: nothing of it is in memory), with the limit named; the dialog then
// adds and replaces pictures as ever.
TEST_P(PictureDialogTest, APictureTooLargeToSendIsRefusedBeforeItIsRead)
{
    {
        QFile huge(file("huge.jpg"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(wire::largestFile() + 1));
    }
    auto d = openPictures(0, 41);
    ScriptedCalls calls(*session);
    add(d.get(), "huge.jpg");
    EXPECT_EQ(h.last(), "图片大小不能超过63M，请重新选择图片！");
    add(d.get(), "red.jpg");
    h.clear();
    h.files.push_back(file("huge.jpg"));
    trigger(d.get(), "replacePicture");
    EXPECT_EQ(h.texts(), QStringList{"图片大小不能超过63M，请重新选择图片！"});
    EXPECT_EQ(calls.count(AA_EditPic), 1) << "only the picture that fits was sent";
    EXPECT_EQ(pictures("repairid=41"), 1);
    EXPECT_EQ(pictures("repairid=41 and name='red.jpg'"), 1);
    EXPECT_EQ(shown(d.get()), QColor(Qt::red));
}

// The dialog opens wide enough for its counters and page buttons in its font: the three
// panels lie apart, each as wide as it was made, and every page button shows its caption.
TEST_P(PictureDialogTest, OpensWithRoomForItsCountersAndPageButtons)
{
    auto d = openPictures(0, 41);
    ASSERT_TRUE(d);
    QCoreApplication::processEvents();
    auto *bar = d->findChild<StatusPanels *>("StatusBar1");
    for (int i = 0; i < bar->panelCount(); ++i) {
        const QLabel *p = bar->panel(i);
        EXPECT_GE(p->width(), p->minimumWidth()) << i;
        if (i > 0)
            EXPECT_LE(bar->panel(i - 1)->geometry().right(), p->geometry().left()) << i;
    }
    for (const char *name : {"firstPicture", "priorPicture", "nextPicture", "lastPicture"}) {
        const auto *b = d->findChild<QPushButton *>(name);
        EXPECT_GE(b->width(), b->sizeHint().width()) << name;
        EXPECT_LE(b->mapTo(d.get(), QPoint(b->width(), 0)).x(), d->width()) << name;
    }
}

VENDREL_LIVE_BACKENDS(PictureDialogTest);
