// SPDX-License-Identifier: GPL-3.0-or-later
// The staff forms against a real server on both backends: the directory's searches,
// departments, deletes and password reset; the birthday reminder's days ahead; the
// editor's saves (drawn code, lists picked and removed, changes only, refusals, the
// question before losing a change); the formula dialogs; the pickers.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/queryhelpers.h"
#include "client/common/statuspanels.h"
#include "client/frames/pagedlist.h"
#include "client/frames/rowstyle.h"
#include "client/staff/formuladialog.h"
#include "client/staff/pickers.h"
#include "client/staff/staffdirectory.h"
#include "client/staff/staffeditor.h"
#include "common/wire.h"
#include "platform/testing/filelimit.h"
#include "server/core/clock.h"
#include "stafftest.h"

#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace stafftest;
using vendrel::client::frames::PagedList;
using vendrel::client::testing::LiveServer;
using vendrel::client::staff::FormulaDialog;
using vendrel::client::staff::StaffEditor;

namespace {

const QString kNoRight = QStringLiteral("您没有此项权限，请联系管理员！");

class StaffForms : public StaffFormTest {
protected:
    std::unique_ptr<PagedList> directory()
    {
        auto list = make<PagedList>("TForm_AA_Staff");
        if (list)
            list->show();
        return list;
    }
    static void search(PagedList &l, int mode, const QString &text)
    {
        l.findChild<QComboBox *>("ComboBox1")->setCurrentIndex(mode);
        l.findChild<QLineEdit *>("Edit1")->setText(text);
        trigger(&l, "search");
    }
    static bool locate(RowSet &rows, const QString &code) { return rows.locate(u"tablecode", code); }
    // The editor on the list's current row, shown.
    static std::unique_ptr<StaffEditor> changeEditor(PagedList &list)
    {
        auto e = make<StaffEditor>("TForm_AA_Staff_Edit",
                                   {{"editMode", 1}, {"listRows", QVariant::fromValue<QObject *>(&list.rows())}});
        if (e)
            e->show();
        return e;
    }
    // A picker dialog driven headless: ticks the rows whose field holds one of the
    // values, then confirms.
    static Headless::Driver tickAndConfirm(const QString &field, const QStringList &values)
    {
        return [field, values](QDialog *d) {
            if (auto *c = qobject_cast<frames::ChooserDialog *>(d)) {
                for (int r = 0; r < c->rows().rowCount(); ++r)
                    if (values.contains(c->rows().value(r, field).toString()))
                        c->setMark(r, true);
                c->confirm();
                return int(QDialog::Accepted);
            }
            RowSet *rows = rowsOf(d);
            auto *view = d->findChild<DataGrid *>("DBGridEh1")->view();
            for (int r = 0; r < rows->rowCount(); ++r)
                if (values.contains(rows->value(r, field).toString()))
                    emit view->pressed(view->model()->index(r, 0));
            trigger(d, "confirm");
            return d->result();
        };
    }
};

// ---------------------------------------------------------------- directory

TEST_P(StaffForms, DirectorySearchesQuotedTextsAndNarrowsToTheOperatorsDepartments)
{
    const qint64 east = department("东区"), west = department("西区");
    member("E1", "O'Brien", {east}, "departmentid");
    member("E2", "张三", {east, 1}, "departmentid,useflag");
    member("W1", "李四", {west}, "departmentid");
    auto list = directory();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->rows().rowCount(), 4) << "every member with the administrator";
    search(*list, 1, "O'Brien");
    EXPECT_EQ(list->listCondition(),
              " (a.name like '%O''Brien%' escape '\\' or a.namecode like '%O''Brien%' escape '\\') ");
    EXPECT_EQ(column(list->rows(), "tablecode"), QStringList{"E1"});
    search(*list, 6, "x"); // 显示全部 with a text does nothing
    EXPECT_EQ(column(list->rows(), "tablecode"), QStringList{"E1"});
    search(*list, 0, "");
    EXPECT_EQ(list->listCondition(), " 1=1");
    EXPECT_EQ(list->rows().rowCount(), 4);

    // An operator bound to a department sees its staff only.
    loginOperator({"0101702", "0101703", "0101704"});
    const qint64 op = clientContext().currentStaffId();
    server->exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {op, east});
    server->exec("update aa_staff set departmentid=? where staffid=?", {east, op});
    list = directory();
    QStringList codes = column(list->rows(), "tablecode");
    codes.sort();
    EXPECT_EQ(codes.size(), 3);
    EXPECT_FALSE(codes.contains("W1"));
    EXPECT_FALSE(list->findChild<QAction *>("delete")->isEnabled());
}

TEST_P(StaffForms, DirectoryDeletesNeitherTheOperatorNorAMemberStillNamed)
{
    const qint64 named = member("N1", "王五");
    const qint64 free = member("F1", "赵六");
    server->exec("insert into rp_repair (billcode, staffid) values ('WX1', ?)", {named});
    auto list = directory();
    ASSERT_TRUE(list);
    RowSet &rows = list->rows();
    ASSERT_TRUE(rows.locate(u"staffid", LiveServer::kAdministrator));
    trigger(list.get(), "delete");
    EXPECT_TRUE(h.shown.isEmpty()) << "one's own row: nothing asked, nothing said";
    ASSERT_TRUE(locate(rows, "N1"));
    trigger(list.get(), "delete");
    EXPECT_EQ(h.last(), "该员工已在【维修单】中使用，不能删除；员工离职请设置离职标志！");
    EXPECT_TRUE(locate(rows, "N1"));
    ASSERT_TRUE(locate(rows, "F1"));
    trigger(list.get(), "delete");
    EXPECT_FALSE(locate(rows, "F1"));
    EXPECT_EQ(count("select count(*) from aa_staff where staffid=?", {free}), 0);
    EXPECT_EQ(count("select count(*) from aa_staff where staffid=?", {named}), 1);
}

TEST_P(StaffForms, PasswordResetIsForAdministratorsAndLogsWhoseItWas)
{
    const qint64 m = member("M1", "赵六", {"secret"}, "loginpwd");
    auto list = directory();
    ASSERT_TRUE(locate(list->rows(), "M1"));
    trigger(list.get(), "resetPassword");
    EXPECT_EQ(h.texts(), (QStringList{"确定要初始化该员工的登录密码吗（初始化后密码为空）？", "初始化成功！"}));
    EXPECT_EQ(server->scalar("select loginpwd from aa_staff where staffid=?", {m}).toString(), "");
    const QString admin = server->scalar("select name from aa_staff where staffid=1").toString();
    EXPECT_EQ(count("select count(*) from xt_oplog where opcontent=?", {"【" + admin + "】初始化了【赵六】的登录密码"}), 1);

    // A member deleted by another clerk since the list was loaded: no success is reported.
    const qint64 gone = member("M2", "钱七", {"secret"}, "loginpwd");
    trigger(list.get(), "refresh");
    ASSERT_TRUE(locate(list->rows(), "M2"));
    server->exec("delete from aa_staff where staffid=?", {gone});
    h.clear();
    trigger(list.get(), "resetPassword");
    EXPECT_EQ(h.texts(), (QStringList{"确定要初始化该员工的登录密码吗（初始化后密码为空）？", "初始化失败！"}));
    EXPECT_EQ(count("select count(*) from xt_oplog where opcontent like ?", {"%钱七%"}), 0);

    // Every right code is not enough.
    loginOperator({"0101702", "0101703", "0101704", "0101705", "0101706"});
    list = directory();
    ASSERT_TRUE(locate(list->rows(), "M1"));
    h.clear();
    trigger(list.get(), "resetPassword");
    EXPECT_EQ(h.texts(), QStringList{kNoRight});
}

TEST_P(StaffForms, SmsDialogsGetTheMobileNumberAndTheListedRows)
{
    member("M1", "赵六", {"0755-1234567", "13912345678"}, "phone,mobile");
    QVariantMap args;
    QStringList stood;
    for (const char *cls : {"TForm_OA_Sms_Send1", "TForm_OA_Sms_Send2"})
        if (!FormRegistry::has(QString(), QString::fromLatin1(cls))) {
            FormRegistry::registerForm(QString::fromLatin1(cls), [&](const FormRequest &r, QWidget *) -> QWidget * {
                args = r.args;
                return new QDialog;
            });
            stood << QString::fromLatin1(cls);
        }
    if (stood.size() < 2)
        GTEST_SKIP() << "the service desk's SMS dialogs are there: their own tests cover them";
    auto list = directory();
    ASSERT_TRUE(locate(list->rows(), "M1"));
    trigger(list.get(), "sms");
    EXPECT_EQ(args.value("Edit5").toString(), "13912345678");
    trigger(list.get(), "smsAll");
    EXPECT_EQ(args.value("AllRows").toInt(), 1);
    EXPECT_EQ(args.value("listRows").value<QObject *>(), &list->rows());
    for (const QString &c : stood)
        FormRegistry::unregisterForm(c);
}

// The directory pages by member (first page, its count, the next page after its last
// row); 群发短信 reaches every member listed, on every page, of the search shown.
TEST_P(StaffForms, TheDirectoryPagesAndMassSmsReachesEveryListedMember)
{
    for (int i = 0; i < 5; ++i)
        member(QStringLiteral("P%1").arg(i), QStringLiteral("成员%1").arg(i));
    member("Q1", "另一人");
    server->exec("update xt_accountset set pagecount = 2");
    const qint64 staff = server->account().scalar("select count(*) from aa_staff").toLongLong();
    QVariantMap args;
    int listed = -1;
    const bool standIn = !FormRegistry::has(QString(), QStringLiteral("TForm_OA_Sms_Send2"));
    if (standIn)
        FormRegistry::registerForm("TForm_OA_Sms_Send2", [&](const FormRequest &r, QWidget *) -> QWidget * {
            args = r.args;
            listed = qobject_cast<RowSet *>(r.args.value("listRows").value<QObject *>())->rowCount();
            return new QDialog;
        });
    else
        h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
    ScriptedCalls calls(*clientContext().server);
    auto list = directory();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->rows().rowCount(), 2);
    EXPECT_EQ(calls.lastRequest(AA_Query).value(0), "1") << "paged";
    auto *panels = list->findChild<StatusPanels *>();
    ASSERT_NE(panels, nullptr);
    EXPECT_EQ(panels->panelText(0), QStringLiteral("总记录：%1").arg(staff));
    const QStringList first = column(list->rows(), "tablecode");
    trigger(list.get(), "next");
    EXPECT_EQ(list->rows().rowCount(), 2);
    EXPECT_NE(column(list->rows(), "tablecode"), first);
    EXPECT_EQ(panels->panelText(2), "当前页：2");
    if (!standIn)
        GTEST_SKIP() << "the service desk's SMS dialog is there: its own tests cover it";
    trigger(list.get(), "smsAll");
    EXPECT_EQ(args.value("AllRows").toInt(), 1);
    EXPECT_EQ(listed, staff) << "every page";
    search(*list, 1, "成员");
    EXPECT_EQ(panels->panelText(0), "总记录：5");
    trigger(list.get(), "smsAll");
    EXPECT_EQ(listed, 5) << "the search shown";
    FormRegistry::unregisterForm("TForm_OA_Sms_Send2");
}

// ---------------------------------------------------------------- birthday reminder

// The window of the settings' days ahead around the server's day (28 December, so the
// window crosses the year): a birthday two days ahead is in it and one fifteen days
// ahead is not; members who have left never are. A settings row that cannot be read
// gives 0 days.
TEST_P(StaffForms, BirthdayReminderTakesTheDaysAheadFromTheSettings)
{
    server->exec("update xt_accountset set birthdayahead=5");
    const QDate today(2026, 12, 28);
    server->clock().set(QDateTime(today, QTime(9, 0)));
    auto born = [&](int ahead) {
        const QDate d = today.addDays(ahead);
        return QDate(2000, d.month(), d.day()).toString("yyyy-MM-dd") + " 00:00:00";
    };
    member("B2", "近", {born(2)}, "birthday");
    member("B15", "远", {born(15)}, "birthday");
    member("L2", "离职", {born(2), 1}, "birthday,useflag");
    ScriptedCalls calls(*clientContext().server);
    auto reminder = make("TForm_AA_Staff2");
    ASSERT_TRUE(reminder);
    reminder->show();
    EXPECT_EQ(column(*rowsOf(reminder.get(), QString()), "tablecode"), QStringList{"B2"});
    EXPECT_EQ(calls.lastRequest(AA_Query).value(4), staff::birthdayCondition(5));

    calls.refuse(AA_Query, "设置不可读");
    trigger(reminder.get(), "refresh");
    EXPECT_EQ(calls.lastRequest(AA_Query).value(4), staff::birthdayCondition(0));
}

// Today's birthdays are written in red by the server's day, the day that chose the
// rows, whatever day the workstation's clock shows; the other rows are not.
TEST_P(StaffForms, BirthdayReminderMarksTodaysBirthdaysByTheServersDay)
{
    server->exec("update xt_accountset set birthdayahead=5");
    server->clock().set(QDateTime(QDate(2026, 12, 28), QTime(9, 0)));
    const vendrel::client::ClockStandsStill workstation(QDate(2026, 12, 30));
    member("D28", "今天", {"1990-12-28 00:00:00"}, "birthday");
    member("D30", "后天", {"1990-12-30 00:00:00"}, "birthday");
    auto reminder = make("TForm_AA_Staff2");
    ASSERT_TRUE(reminder);
    reminder->show();
    RowSet *rows = rowsOf(reminder.get(), QString());
    ASSERT_TRUE(rows);
    auto *grid = reminder->findChild<DataGrid *>("DBGridEh1");
    ASSERT_TRUE(grid);
    auto *style = dynamic_cast<vendrel::client::frames::RowStyle *>(grid->view()->itemDelegate());
    ASSERT_TRUE(style);
    QStringList red;
    for (int r = 0; r < rows->rowCount(); ++r)
        if (style->isRed(r))
            red << rows->value(r, u"tablecode").toString();
    EXPECT_EQ(column(*rows, "tablecode"), (QStringList{"D28", "D30"}));
    EXPECT_EQ(red, QStringList{"D28"});
}

// ---------------------------------------------------------------- editor

// 新增 from the directory with a department node selected: the department is preset;
// the code left to the server comes back into the box and the list's row; the stores
// picked go with the new member.
TEST_P(StaffForms, ANewMemberIsSavedWithADrawnCodeAndHisStores)
{
    const qint64 east = department("东区");
    const qint64 main = store("主仓"), waste = store("废品仓", 1);
    store("停用仓");
    server->exec("update aa_store set useflag=1 where name='停用仓'");
    auto list = directory();
    ASSERT_TRUE(list);
    auto *tree = list->findChild<QTreeWidget *>("TreeView1");
    QTreeWidgetItem *node = tree->topLevelItem(0)->child(0);
    tree->setCurrentItem(node);
    emit tree->itemClicked(node, 0);

    h.drivers.push_back([&](QDialog *d) {
        auto *e = static_cast<StaffEditor *>(d);
        EXPECT_EQ(ComboItemId(d->findChild<QComboBox *>("ComboBox3")), east);
        EXPECT_EQ(d->findChild<QComboBox *>("ComboBox1")->currentText(), "本科");
        type(d, "Edit3", "孙七");
        e->addToList(1);
        e->addToList(1); // the same store again adds nothing
        EXPECT_EQ(column(e->list(1), "by_storetype"), (QStringList{"良品", "废品"}));
        press(d, "BitBtn2");
        return d->result();
    });
    h.drivers.push_back(tickAndConfirm("name", {"主仓", "废品仓"}));
    h.drivers.push_back(tickAndConfirm("name", {"主仓"}));
    trigger(list.get(), "add");
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    const qint64 id = count("select staffid from aa_staff where name='孙七'");
    ASSERT_GT(id, 0);
    EXPECT_EQ(server->scalar("select tablecode from aa_staff where staffid=?", {id}).toString(), "YG0001");
    EXPECT_EQ(count("select departmentid from aa_staff where staffid=?", {id}), east);
    EXPECT_EQ(count("select checkingin from aa_staff where staffid=?", {id}), 1);
    EXPECT_EQ(count("select count(*) from aa_staffstore where staffid=? and storeid in (?, ?)", {id, main, waste}), 2);
    ASSERT_TRUE(locate(list->rows(), "YG0001"));
    EXPECT_EQ(list->rows().fieldValue(u"staffid").toLongLong(), id);
    EXPECT_EQ(list->rows().fieldValue(u"by_department").toString(), "东区");
}

// A change sends only what changed: nothing at all when nothing did; a removed store
// alone goes without the staff row; a code that another member has is refused and the
// dialog keeps what was typed.
TEST_P(StaffForms, AChangeSendsOnlyWhatChanged)
{
    const qint64 main = store("主仓");
    const qint64 m = member("C1", "周八");
    member("C2", "吴九");
    server->exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {m, main});
    auto list = directory();
    ASSERT_TRUE(locate(list->rows(), "C1"));
    ScriptedCalls calls(*clientContext().server);
    auto editor = changeEditor(*list);
    ASSERT_TRUE(editor);
    EXPECT_EQ(column(editor->list(1), "by_store"), QStringList{"主仓"});
    EXPECT_TRUE(editor->saveRecord(1));
    EXPECT_EQ(calls.count(AA_MutliTB), 0);

    editor->list(1).setCurrentRow(0);
    editor->removeFromList(1);
    EXPECT_EQ(h.last(), "是否确定删除数据？");
    ASSERT_TRUE(editor->saveRecord(1));
    ASSERT_EQ(calls.count(AA_MutliTB), 1);
    EXPECT_EQ(calls.calls.last().args.value(1).toInt(), 0) << "no staff row";
    EXPECT_EQ(calls.lastRequest(AA_MutliTB, 13), (QStringList{"0", "1", "0", "0", ""}));
    EXPECT_EQ(count("select count(*) from aa_staffstore where staffid=?", {m}), 0);

    type(editor.get(), "Edit1", "C2");
    type(editor.get(), "Edit9", "0755-1");
    EXPECT_FALSE(editor->saveRecord(1));
    EXPECT_EQ(h.last(), "记录重复，请重新输入！");
    EXPECT_EQ(editor->findChild<QLineEdit *>("Edit9")->text(), "0755-1");
    EXPECT_EQ(server->scalar("select tablecode from aa_staff where staffid=?", {m}).toString(), "C1");
    type(editor.get(), "Edit1", "C1");
    ASSERT_TRUE(editor->saveRecord(1));
    EXPECT_EQ(calls.lastRequest(AA_MutliTB, 6).value(1), "phone='0755-1'");
    EXPECT_EQ(calls.lastRequest(AA_MutliTB, 6).value(3), "staffid<0");
    EXPECT_EQ(list->rows().fieldValue(u"phone").toString(), "0755-1");
}

// A small picture of one colour written as a JPEG file name in dir; answers its path.
QString jpegIn(const QTemporaryDir &dir, const QString &name, Qt::GlobalColor colour)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path, "JPG"));
    return path;
}

// The photo: an undecodable file is refused, and one too large to send by its size
// before it is read (a sparse file); a new photo is stored with the record,
// the same picture imported again is no change, another replaces it, removing it
// removes the stored one; exporting adds ".jpg" to a name without it.
TEST_P(StaffForms, APhotoIsStoredReplacedAndRemovedWithTheRecord)
{
    const qint64 m = member("P1", "郑十");
    QTemporaryDir dir;
    const auto jpeg = [&](const QString &name, Qt::GlobalColor colour) { return jpegIn(dir, name, colour); };
    const QString red = jpeg("red.jpg", Qt::red), blue = jpeg("blue.jpg", Qt::blue);
    QFile bad(dir.filePath("bad.jpg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    QFile huge(dir.filePath("huge.jpg"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(wire::largestFile() + 1));
    huge.close();
    auto list = directory();
    ASSERT_TRUE(locate(list->rows(), "P1"));
    auto open = [&] { return changeEditor(*list); };
    auto pictures = [&] { return count("select count(*) from aa_pic where staffid=?", {m}); };
    auto editor = open();
    const struct {
        QString path;
        const char *refusal;
    } refused[] = {{bad.fileName(), "导入的图片有误，请重新导入！"},
                   {huge.fileName(), "图片大小不能超过63M，请重新选择图片！"}};
    for (const auto &r : refused) {
        h.files.push_back(r.path);
        editor->photo().importFile();
        EXPECT_EQ(h.last(), QString::fromUtf8(r.refusal));
        EXPECT_FALSE(editor->photo().changed());
    }
    h.files.push_back(red);
    editor->photo().importFile();
    EXPECT_TRUE(editor->photo().changed());
    ASSERT_TRUE(editor->saveRecord(1)) << h.texts().join('|').toStdString();
    EXPECT_EQ(pictures(), 1);
    EXPECT_EQ(server->scalar("select name from aa_pic where staffid=?", {m}).toString(), "red.jpg");

    editor = open();
    EXPECT_FALSE(editor->findChild<QLabel *>("Image1")->pixmap().isNull());
    h.files.push_back(red);
    editor->photo().importFile();
    EXPECT_FALSE(editor->photo().changed()) << "the stored picture again";
    h.files.push_back(blue);
    editor->photo().importFile();
    EXPECT_TRUE(editor->photo().changed());
    ASSERT_TRUE(editor->saveRecord(1));
    EXPECT_EQ(pictures(), 1);
    h.files.push_back(dir.filePath("copy"));
    editor->photo().exportFile();
    EXPECT_TRUE(QFile::exists(dir.filePath("copy.jpg")));
    // An export the disk takes only in part is told, and the copy made before stays whole.
    auto bytesOf = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray whole = bytesOf(dir.filePath("copy.jpg"));
    ASSERT_GT(whole.size(), 64);
    h.files.push_back(dir.filePath("copy.jpg"));
    {
        const vendrel::testing::FilesLimitedTo limit(64);
        editor->photo().exportFile();
    }
    EXPECT_EQ(h.last(), "导出的图片有误，请重新导出！");
    EXPECT_EQ(bytesOf(dir.filePath("copy.jpg")), whole);

    editor = open();
    editor->photo().remove();
    EXPECT_TRUE(editor->photo().changed());
    ASSERT_TRUE(editor->saveRecord(1));
    EXPECT_EQ(pictures(), 0);
}

// Two clerks on one member's photo: one removes it while the other's editor still shows
// it. The other's new photo is then stored as the member's new one (and a further one
// replaces that), and his removal of the photo already gone saves the rest of his change;
// neither is refused as a broken picture.
TEST_P(StaffForms, APhotoRemovedByAnotherClerkMeanwhileIsReplacedOrRemovedAsTheClerkAsks)
{
    const qint64 m = member("P2", "钱七");
    QTemporaryDir dir;
    const auto jpeg = [&](const QString &name, Qt::GlobalColor colour) { return jpegIn(dir, name, colour); };
    const QString red = jpeg("red.jpg", Qt::red), blue = jpeg("blue.jpg", Qt::blue),
                  green = jpeg("green.jpg", Qt::green);
    auto list = directory();
    ASSERT_TRUE(locate(list->rows(), "P2"));
    auto pictures = [&] { return count("select count(*) from aa_pic where staffid=?", {m}); };
    auto stored = [&] { return server->scalar("select name from aa_pic where staffid=?", {m}).toString(); };
    auto removeOnce = [&] {
        auto other = changeEditor(*list);
        other->photo().remove();
        ASSERT_TRUE(other->saveRecord(1)) << h.texts().join('|').toStdString();
        ASSERT_EQ(pictures(), 0);
    };
    {
        auto first = changeEditor(*list);
        h.files.push_back(red);
        first->photo().importFile();
        ASSERT_TRUE(first->saveRecord(1)) << h.texts().join('|').toStdString();
    }

    auto mine = changeEditor(*list);
    ASSERT_TRUE(mine->photo().shown());
    removeOnce();
    h.files.push_back(blue);
    mine->photo().importFile();
    ASSERT_TRUE(mine->saveRecord(1)) << h.texts().join('|').toStdString();
    EXPECT_EQ(pictures(), 1);
    EXPECT_EQ(stored(), "blue.jpg");
    h.files.push_back(green);
    mine->photo().importFile();
    ASSERT_TRUE(mine->saveRecord(1)) << h.texts().join('|').toStdString();
    EXPECT_EQ(pictures(), 1) << "the new photo replaced";
    EXPECT_EQ(stored(), "green.jpg");

    auto again = changeEditor(*list);
    ASSERT_TRUE(again->photo().shown());
    removeOnce();
    type(again.get(), "Edit1", "P2-1");
    again->photo().remove();
    EXPECT_TRUE(again->saveRecord(1)) << h.texts().join('|').toStdString();
    EXPECT_EQ(pictures(), 0);
    EXPECT_EQ(server->scalar("select tablecode from aa_staff where staffid=?", {m}).toString(), "P2-1");
}

// Closing with a change asks, unless the mode's save button is disabled; 取消退出 never
// asks; a new-member dialog closed untouched does not ask.
TEST_P(StaffForms, CloseAsksBeforeAChangeIsLost)
{
    member("C1", "周八");
    auto list = directory();
    ASSERT_TRUE(locate(list->rows(), "C1"));
    const QVariantMap change{{"editMode", 1}, {"listRows", QVariant::fromValue<QObject *>(&list->rows())}};
    struct Case {
        QStringList rights; // empty: the administrator
        int mode;
        bool edit;
        QStringList asked;
    } cases[] = {
        {{}, 1, true, {"当前数据已更改，是否保存？"}},
        {{}, 0, false, {}},
        {{"0101702", "0101703"}, 1, true, {}},
    };
    for (const Case &c : cases) {
        if (!c.rights.isEmpty())
            loginOperator(c.rights);
        h.clear();
        h.answers.push_back(QMessageBox::No);
        auto editor = make<StaffEditor>("TForm_AA_Staff_Edit",
                                        {{"editMode", c.mode}, {"listRows", change.value("listRows")}});
        editor->show();
        if (c.edit)
            type(editor.get(), "Edit19", "改过");
        editor->close();
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(h.texts(), c.asked);
    }
    EXPECT_EQ(server->scalar("select remark from aa_staff where tablecode='C1'").toString(), "");
}

// The formula buttons: a repair formula composed with the buttons and accepted goes
// into its memo without its blanks, and is stored with the member.
TEST_P(StaffForms, AFormulaComposedInItsDialogIsSaved)
{
    member("C1", "周八");
    auto list = directory();
    ASSERT_TRUE(locate(list->rows(), "C1"));
    auto editor = changeEditor(*list);
    h.drivers.push_back([](QDialog *d) {
        press(d, "SpeedButton19"); // 制单人
        press(d, "SpeedButton24"); // *
        press(d, "SpeedButton1");  // 业务总额
        d->findChild<QPlainTextEdit *>("RichEdit1")->insertPlainText("*0.05  ");
        press(d, "BitBtn1");
        return d->result();
    });
    editor->editFormula(0);
    EXPECT_EQ(editor->findChild<QPlainTextEdit *>("Memo1")->toPlainText(), "<制单人>*<业务总额>*0.05");
    ASSERT_TRUE(editor->saveRecord(1)) << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select rpformula from aa_staff where tablecode='C1'").toString(),
              "<制单人>*<业务总额>*0.05");
}

// ---------------------------------------------------------------- formula dialogs

TEST_P(StaffForms, FormulaDialogsCheckAChangedFormulaOnly)
{
    ScriptedCalls calls(*clientContext().server);
    struct Case {
        int kind;
        QString shown, typed; // typed empty: accepted as shown
        QString message;      // empty: accepted
        int serverCalls;
    } cases[] = {
        {0, "<业务总额>*5%", "", "", 0}, // unchanged: no check at all
        {0, "", "<业务总额> *0.1", "您输入的提成公式含有非法运算符【 】，请重新输入！", 0},
        {0, "", "<业务金额>*0.1", "您输入的提成公式含有非法字符【业】，请重新输入！", 0},
        {staff::kEngineeringFormula, "", "<保外单>*0.1", "您输入的提成公式含有非法字符【保】，请重新输入！", 0},
        {0, "", "<业务总额>*", "您输入的提成公式有误，请重新输入！", 1},
        {1, "", "[<业务总额>-{<配件成本>*2}]*0.1", "", 1},
        {0, "", QString(251, QChar(0x4E00)), "提成公式内容太长，请重新输入！", 0},
        {0, QString(501, QChar('1')), "", "提成公式内容太长，请重新输入！", 0},
        // A number against a variable merges with its 0.1: the server would see 50.1.
        {0, "", "5<业务总额>", "您输入的提成公式有误，请重新输入！", 0},
        {staff::kEngineeringFormula, "", "<合同金额>*0.1+<施工金额>2", "您输入的提成公式有误，请重新输入！", 0},
        {2, "", "<业务总额>*5", "", 1},
        {0, "<业务总额>*5%", " \n", "", 0}, // cleared: no formula to check
        {0, "  1", "", "", 1},              // trimming is a change
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.isEmpty() ? c.shown.toStdString() : c.typed.toStdString());
        h.clear();
        calls.clear();
        FormulaDialog d(c.kind, nullptr);
        d.setFormula(c.shown);
        d.show();
        if (!c.typed.isEmpty())
            d.setFormula(c.typed);
        press(&d, "BitBtn1");
        EXPECT_EQ(d.accepted(), c.message.isEmpty());
        EXPECT_EQ(h.last(), c.message);
        EXPECT_EQ(calls.count(AA_CheckFormula), c.serverCalls);
    }
    EXPECT_EQ(calls.lastRequest(AA_CheckFormula), (QStringList{"1", ""}));
}

// What a formula dialog accepts, the staff save stores, and what the dialog refuses, the
// save refuses too: the two judge with one grammar. A variable that the kind's dialog
// shows disabled is the one difference: the dialog lets it pass, as every variable of
// the dialog becomes 0.1 for the check, and the save refuses it for the kind.
TEST_P(StaffForms, WhatAFormulaDialogAcceptsTheStaffSaveStores)
{
    member("C1", "周八");
    auto list = directory();
    ASSERT_TRUE(locate(list->rows(), "C1"));
    auto editor = changeEditor(*list);
    ASSERT_TRUE(editor);
    QString deep = QStringLiteral("<业务总额>");
    for (int i = 0; i < 50; ++i)
        deep = "(" + deep + ")";
    const struct {
        const char *memo, *column;
        int kind;
        QString formula;
        bool dialog, save;
    } cases[] = {
        {"Memo1", "rpformula", 0, "<制单人>*<保外单>*<业务总额>*0.05", true, true},
        {"Memo1", "rpformula", 0, "-<业务毛利>--<技术员>*.5", true, true},
        {"Memo1", "rpformula", 0, deep, true, true},
        {"Memo1", "rpformula", 0, "(" + deep + ")", false, false},
        {"Memo1", "rpformula", 0, "<业务总额>*", false, false},
        {"Memo1", "rpformula", 0, "<业务总额>*(1+2]", false, false},
        {"Memo1", "rpformula", 0, "<业务总额>*5%", false, false},
        {"Memo1", "rpformula", 0, "<业务总额><技术员>", false, false},
        {"Memo1", "rpformula", 0, "<业务总额>.5", false, false},
        {"Memo1", "rpformula", 0, "1" + QString(308, QLatin1Char('0')) + "*10*<业务总额>", false, false},
        {"Memo1", "rpformula", 0, "<销售出库>*<业务总额>", true, false},
        {"Memo2", "isformula", 1, "<返修单>*10", true, false},
        {"Memo3", "ssformula", 2, "<销售出库>*<业务总额>*0.01-<销售退货>*<业务总额>*0.01", true, true},
        {"Memo4", "epformula", staff::kEngineeringFormula, "[<合同金额>-{<设备成本>*2}]*0.1", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula.left(60).toStdString());
        h.clear();
        FormulaDialog d(c.kind, nullptr);
        d.show();
        d.setFormula(c.formula);
        press(&d, "BitBtn1");
        EXPECT_EQ(d.accepted(), c.dialog) << h.texts().join('|').toStdString();
        const QString before =
            server
                ->scalar(
                    QStringLiteral("select %1 from aa_staff where tablecode='C1'").arg(QString::fromLatin1(c.column)))
                .toString();
        h.clear();
        editor->findChild<QPlainTextEdit *>(c.memo)->setPlainText(c.formula);
        EXPECT_EQ(editor->saveRecord(1), c.save) << h.texts().join('|').toStdString();
        EXPECT_EQ(
            server
                ->scalar(
                    QStringLiteral("select %1 from aa_staff where tablecode='C1'").arg(QString::fromLatin1(c.column)))
                .toString(),
            c.save ? c.formula : before);
        if (!c.save) {
            EXPECT_EQ(h.last(), staff::kFormulaInvalid);
            editor->findChild<QPlainTextEdit *>(c.memo)->setPlainText(before);
        }
    }
}

TEST_P(StaffForms, FormulaDialogsDisableTheVariablesOfOtherKinds)
{
    struct Case {
        int kind;
        QStringList disabled, enabled;
    } cases[] = {
        {0, {"SpeedButton37", "SpeedButton38"}, {"SpeedButton15", "SpeedButton36", "SpeedButton20"}},
        {1, {"SpeedButton15", "SpeedButton36", "SpeedButton37"}, {"SpeedButton16", "SpeedButton33"}},
        {2, {"SpeedButton20", "SpeedButton12", "SpeedButton42", "SpeedButton33"}, {"SpeedButton37", "SpeedButton18"}},
        {staff::kEngineeringFormula, {}, {"SpeedButton2", "SpeedButton13", "SpeedButton14", "SpeedButton28"}},
    };
    for (const Case &c : cases) {
        FormulaDialog d(c.kind, nullptr);
        d.show();
        for (const QString &b : c.disabled)
            EXPECT_FALSE(d.findChild<QToolButton *>(b)->isEnabled()) << c.kind << b.toStdString();
        for (const QString &b : c.enabled)
            EXPECT_TRUE(d.findChild<QToolButton *>(b)->isEnabled()) << c.kind << b.toStdString();
        d.findChild<QToolButton *>(c.enabled.first())->click();
        EXPECT_TRUE(d.formula().startsWith('<')) << c.kind;
    }
}

// ---------------------------------------------------------------- pickers

// Whom the technician picker lists is the server's: an operator who sees only his own
// business sees himself; ticked rows come back, Picked also with none ticked.
TEST_P(StaffForms, TechnicianPickerListsWhatTheServerAllows)
{
    const qint64 east = department("东区");
    member("J1", "技一", {1, east}, "technician,departmentid");
    member("J2", "技二", {1}, "technician");
    member("J3", "技三", {1, 1}, "technician,useflag");
    auto picker = make("TForm_AA_Staff_Select2");
    picker->show();
    RowSet *rows = rowsOf(picker.get());
    EXPECT_EQ(column(*rows, "tablecode"), (QStringList{"J1", "J2"}));
    auto *tree = picker->findChild<QTreeWidget *>("TreeView1");
    QTreeWidgetItem *node = tree->topLevelItem(0)->child(0);
    tree->setCurrentItem(node);
    emit tree->itemClicked(node, 0);
    EXPECT_EQ(column(*rows, "tablecode"), QStringList{"J1"});
    trigger(picker.get(), "confirm");
    EXPECT_TRUE(picker->property("saved").toBool());
    EXPECT_TRUE(staff::pickedRows(picker.get(), {"staffid", "name"}, true).isEmpty());

    loginOperator({"2700202"});
    server->exec("update aa_staff set technician=1 where staffid=?", {clientContext().currentStaffId()});
    picker = make("TForm_AA_Staff_Select2");
    picker->show();
    EXPECT_EQ(column(*rowsOf(picker.get()), "tablecode").size(), 1);
    EXPECT_EQ(rowsOf(picker.get())->value(0, u"staffid").toLongLong(), clientContext().currentStaffId());
}

// The pickers of ticked rows tick by keys too: Space on the current row ticks it, and a
// second Space takes the tick off again; 确定 hands back the row left ticked.
TEST_P(StaffForms, SpaceTicksTheCurrentRowOfAPickerOfTickedRows)
{
    for (const char *code : {"J1", "J2", "J3"})
        member(code, code, {1}, "technician");
    for (const char *name : {"主仓", "分仓", "三仓"})
        store(name);
    const std::pair<const char *, const char *> pickers[] = {{"TForm_AA_Staff_Select2", "staffid"},
                                                             {"TForm_AA_Staff_Select3", "staffid"},
                                                             {"TForm_AA_Price_Select2", "pricetype"},
                                                             {"TForm_AA_Store_Select2", "storeid"}};
    for (const auto &[form, key] : pickers) {
        SCOPED_TRACE(form);
        auto picker = make(form);
        picker->show();
        RowSet *rows = rowsOf(picker.get());
        ASSERT_GE(rows->rowCount(), 3);
        const QVariant second = rows->value(1, QString::fromLatin1(key));
        auto *view = picker->findChild<DataGrid *>("DBGridEh1")->view();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 1));
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Space);
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Space);
        QTest::keyClick(view, Qt::Key_Space);
        trigger(picker.get(), "confirm");
        const auto picked = staff::pickedRows(picker.get(), {key}, true);
        ASSERT_EQ(picked.size(), 1);
        EXPECT_EQ(picked[0].value(key), second);
    }
}

// Enter in the rows confirms a picker as 确定 does: the row the arrows reached of a
// picker of one row, the ticked rows of a picker of ticked rows. In an empty list it
// chooses nothing.
TEST_P(StaffForms, EnterInTheRowsConfirmsAPicker)
{
    {
        auto empty = make("TForm_AA_Staff_Select1");
        empty->show();
        ASSERT_EQ(rowsOf(empty.get())->rowCount(), 0);
        QTest::keyClick(empty->findChild<DataGrid *>("DBGridEh1")->view(), Qt::Key_Return);
        EXPECT_FALSE(empty->property("saved").toBool());
        EXPECT_TRUE(empty->isVisible());
    }
    for (const char *code : {"J1", "J2", "J3"})
        member(code, code, {1, 1}, "technician,salesman");
    for (const char *name : {"主仓", "分仓", "三仓"})
        store(name);
    const struct {
        const char *form, *key;
        bool ticks;
    } pickers[] = {{"TForm_AA_Staff_Select1", "staffid", false},
                   {"TForm_AA_Staff_Select2", "staffid", true},
                   {"TForm_AA_Staff_Select3", "staffid", true},
                   {"TForm_AA_Price_Select2", "pricetype", true},
                   {"TForm_AA_Store_Select2", "storeid", true}};
    for (const auto &p : pickers) {
        SCOPED_TRACE(p.form);
        auto picker = make(p.form);
        picker->show();
        RowSet *rows = rowsOf(picker.get());
        ASSERT_GE(rows->rowCount(), 3);
        const QVariant second = rows->value(1, QString::fromLatin1(p.key));
        auto *view = picker->findChild<DataGrid *>("DBGridEh1")->view();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 1));
        QTest::keyClick(view, Qt::Key_Down);
        if (p.ticks)
            QTest::keyClick(view, Qt::Key_Space);
        QTest::keyClick(view, Qt::Key_Return);
        EXPECT_TRUE(picker->property("saved").toBool());
        EXPECT_FALSE(picker->isVisible());
        const auto picked = staff::pickedRows(picker.get(), {p.key}, p.ticks);
        ASSERT_EQ(picked.size(), 1);
        EXPECT_EQ(picked[0].value(p.key), second);
    }
}

TEST_P(StaffForms, PriceKindStoreAndRolePickersHandBackTheirRows)
{
    // Price kinds: ticked rows; any double click confirms.
    auto prices = make("TForm_AA_Price_Select2");
    prices->show();
    RowSet *kinds = rowsOf(prices.get());
    ASSERT_EQ(kinds->rowCount(), 13);
    auto *view = prices->findChild<DataGrid *>("DBGridEh1")->view();
    emit view->pressed(view->model()->index(1, 0));
    emit view->pressed(view->model()->index(10, 0));
    emit view->doubleClicked(view->model()->index(10, 1));
    const auto picked = staff::pickedRows(prices.get(), {"pricetype", "name"}, true);
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked[1].value("name").toString(), "最近历史价");

    // Stores in use, with their kind and owner worked out; 全部选中 and 全部取消.
    store("主仓");
    store("废品仓", 1);
    store("停用仓");
    server->exec("update aa_store set useflag=1 where name='停用仓'");
    auto stores = make("TForm_AA_Store_Select2");
    stores->show();
    RowSet *rows = rowsOf(stores.get());
    EXPECT_EQ(column(*rows, "name"), (QStringList{"主仓", "废品仓"}));
    EXPECT_EQ(column(*rows, "by_typeflag"), (QStringList{"良品", "废品"}));
    EXPECT_EQ(column(*rows, "by_companyflag"), (QStringList{"公司库", "公司库"}));
    trigger(stores.get(), "markAll");
    EXPECT_EQ(column(*rows, "selectflag"), (QStringList{"true", "true"}));
    trigger(stores.get(), "clearMarks");
    trigger(stores.get(), "confirm");
    EXPECT_TRUE(staff::pickedRows(stores.get(), {"storeid"}, true).isEmpty());
    EXPECT_TRUE(stores->property("saved").toBool());

    // Roles: the current row after a cell click; a double click after a title click
    // does nothing.
    server->exec("insert into aa_roletype (name) values ('技术员')");
    server->exec("insert into aa_roletype (name) values ('业务员')");
    auto roles = make("TForm_AA_Roletype_Select1");
    roles->show();
    auto *grid = roles->findChild<DataGrid *>("DBGridEh1");
    emit grid->titleClicked(0);
    emit grid->view()->doubleClicked(grid->view()->model()->index(0, 0));
    EXPECT_FALSE(roles->property("saved").toBool());
    rowsOf(roles.get())->locate(u"name", QStringLiteral("业务员"));
    emit grid->view()->pressed(grid->view()->model()->index(rowsOf(roles.get())->currentRow(), 0));
    emit grid->view()->doubleClicked(grid->view()->model()->index(rowsOf(roles.get())->currentRow(), 0));
    const auto role = staff::pickedRows(roles.get(), {"roletypeid", "name"}, false);
    ASSERT_EQ(role.size(), 1);
    EXPECT_EQ(role[0].value("name").toString(), "业务员");

    // An empty list: 确定 closes with nothing picked.
    auto salesmen = make("TForm_AA_Staff_Select1");
    salesmen->show();
    trigger(salesmen.get(), "confirm");
    EXPECT_FALSE(salesmen->property("saved").toBool());
    EXPECT_FALSE(salesmen->isVisible());
}

// The role picker's 新增 and 修改 open the lookup row editor on the commission roles: a
// new role is written to aa_roletype and listed at once, ready to be confirmed; 修改
// shows the current role and writes its new name. (The editor was opened with names it
// does not read: 修改 came up empty as a new record, and either save was refused.)
TEST_P(StaffForms, TheRolePickerAddsAndChangesRolesOnTheSpot)
{
    server->exec("delete from aa_roletype"); // the list of this test's one role
    server->exec("insert into aa_roletype (name) values ('技术员')");
    auto roles = make("TForm_AA_Roletype_Select1");
    roles->show();
    RowSet *rows = rowsOf(roles.get());
    ASSERT_EQ(column(*rows, "name"), QStringList{"技术员"});

    h.drivers.push_back([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "角色");
        type(d, "name", "质检员");
        press(d, "saveExit");
        return d->result();
    });
    trigger(roles.get(), "add");
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from aa_roletype where name='质检员'"), 1);
    ASSERT_EQ(column(*rows, "name"), (QStringList{"技术员", "质检员"}));

    rows->locate(u"name", QStringLiteral("技术员"));
    h.drivers.push_back([](QDialog *d) {
        EXPECT_EQ(frametest::text(d, "name"), "技术员");
        type(d, "name", "维修技师");
        press(d, "saveExit");
        return d->result();
    });
    trigger(roles.get(), "edit");
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from aa_roletype where name='维修技师'"), 1);
    EXPECT_EQ(count("select count(*) from aa_roletype"), 2);
    EXPECT_EQ(column(*rows, "name"), (QStringList{"维修技师", "质检员"}));

    rows->locate(u"name", QStringLiteral("质检员"));
    trigger(roles.get(), "confirm");
    const auto role = staff::pickedRows(roles.get(), {"roletypeid", "name"}, false);
    ASSERT_EQ(role.size(), 1);
    EXPECT_EQ(role[0].value("roletypeid").toLongLong(),
              count("select roletypeid from aa_roletype where name='质检员'"));
}

// The editor's rights-group and department lists through the pickers of their areas.
TEST_P(StaffForms, RightsGroupsAndDepartmentsArePickedIntoTheirLists)
{
    const qint64 east = department("东区");
    const qint64 group = server->insert("insert into xt_authority (name) values ('店员组')", {}, "authorityid");
    member("C1", "周八");
    auto list = directory();
    ASSERT_TRUE(locate(list->rows(), "C1"));
    auto editor = changeEditor(*list);
    h.drivers.push_back(tickAndConfirm("name", {"店员组"}));
    editor->addToList(0);
    h.drivers.push_back(tickAndConfirm("name", {"东区"}));
    editor->addToList(3);
    EXPECT_EQ(column(editor->list(0), "by_authority"), QStringList{"店员组"});
    EXPECT_EQ(column(editor->list(3), "by_department"), QStringList{"东区"});
    ASSERT_TRUE(editor->saveRecord(1)) << h.texts().join('|').toStdString();
    const qint64 m = count("select staffid from aa_staff where tablecode='C1'");
    EXPECT_EQ(count("select authorityid from aa_staffauthority where staffid=?", {m}), group);
    EXPECT_EQ(count("select departmentid from aa_staffdepartment where staffid=?", {m}), east);
    EXPECT_EQ(column(editor->list(3), "by_department"), QStringList{"东区"}) << "reloaded from the server";
}

VENDREL_LIVE_BACKENDS(StaffForms);

} // namespace
