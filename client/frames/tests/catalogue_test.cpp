// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue list and its record editor through a real server: load, save paths
// (insert, update of the changed fields only, nothing changed, duplicate refused,
// refusal and lost connection), the close question, stepping, deletes with system
// rows, and rights.
#include "answerlosingrelay.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/cataloguelist.h"
#include "client/frames/pickers.h"
#include "client/frames/pictureslot.h"
#include "client/frames/recorddialog.h"
#include "client/frames/recordeditor.h"
#include "frametest.h"
#include "server/core/testing/serverfixture.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

using namespace vendrel;
using namespace frametest;

namespace {

// Rows are seeded and counted by SQL straight on the server, while names() reads the list's own
// rows, so a test can hold what the client shows against what the table holds.
class CatalogueFrame : public LiveServerTest {
protected:
    // Seed before opening the list, which the tests expect to find these rows already loaded.
    // useflag starts at 0, so ticking it later is a real change, and the order of the names
    // matters: a test counts on the second one getting worktypeid 2.
    void seed(std::initializer_list<const char *> names)
    {
        for (const char *n : names)
            server->exec(QStringLiteral("insert into aa_worktype (name, namecode, useflag) values (?, ?, 0)"),
                         {QString::fromUtf8(n), GetNameCode(QString::fromUtf8(n))});
    }
    // The condition is pasted into the statement as it stands, so a quote in a value must be
    // doubled by the caller, as in name='O''Neil'. The default 1=1 counts the whole table.
    qint64 count(const QString &where = QStringLiteral("1=1"))
    {
        return server->scalar(QStringLiteral("select count(*) from aa_worktype where ") + where).toLongLong();
    }
    // Keeps the order of the rows, so comparing the result checks where a new row was placed as
    // well as its name.
    static QStringList names(CatalogueList &l)
    {
        QStringList out;
        for (int r = 0; r < l.rows().rowCount(); ++r)
            out << l.rows().value(r, u"name").toString();
        return out;
    }
    // Plays the user. A function pushed onto drivers works a dialog once it is run, answers holds
    // the replies to message boxes, and texts() gives back what was shown. Push the driver before
    // the trigger() that opens the dialog, because trigger() returns after the dialog is done.
    Headless h;
};

// A hand-written editor of one customer's name, saved through AA_MutliTB as the
// hand-written editors save.
class CustomerDialog : public RecordDialog {
public:
    explicit CustomerDialog(RowSet *rows) : RecordDialog(rows, 0, nullptr)
    {
        auto *outer = new QHBoxLayout(this);
        m_name = new QLineEdit(this);
        m_name->setObjectName(QStringLiteral("name"));
        outer->addWidget(m_name);
        auto *image = new QLabel(this);
        outer->addWidget(image);
        // The slot points at the image label, which belongs to the dialog. Members are destroyed
        // before the QWidget base deletes its children, so the label outlives the slot.
        m_picture = std::make_unique<PictureSlot>(2, image, this, QStringLiteral("图片"));
        addSideButtons(outer);
    }
    // The box starts empty and showRecord() empties it again, so any text in it counts as a
    // change.
    bool isChanged() const override { return !m_name->text().isEmpty(); }
    // Returns false as soon as the send fails and leaves the box untouched, so the clerk's text is
    // still there for another try. showAfterSave() is reached after a successful save alone.
    bool saveRecord(int mode) override
    {
        RecordSave save;
        save.mode = mode;
        save.picture = m_picture.get(); // none chosen
        // Made a literal once, because it goes into both the value list and the condition below.
        // The same text fills name and namecode, followed by 1 for customer.
        const QString name = SqlLiteral(m_name->text());
        save.create = requestOf({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
        save.master = requestOf({QStringLiteral("aa_company"), QStringLiteral("name,namecode,customer"),
                                 name + QLatin1Char(',') + name + QStringLiteral(",1"), QStringLiteral("name=") + name,
                                 QStringLiteral("简称"), QStringLiteral("companyid")});
        RecordSaveAnswer answer;
        if (!sendRecordSave(save, &answer))
            return false;
        showAfterSave(mode);
        return true;
    }

protected:
    void prepare() override { setSaveRights(true, true); }
    void showRecord(int) override { m_name->clear(); }

private:
    QLineEdit *m_name;
    std::unique_ptr<PictureSlot> m_picture;
};

} // namespace

// Two saves in one run of the dialog, one that keeps it open and one that closes it, must both end
// up as rows of the list in the order they were saved.
TEST_P(CatalogueFrame, LoadsAndSavesNewRecordsLocallyWithoutReloading)
{
    seed({"上门"});
    auto list = open<CatalogueList>("TSample_Worktype");
    ASSERT_TRUE(list);
    EXPECT_EQ(names(*list), QStringList{"上门"});
    // Created after the list has opened, so the first load is not among the calls counted and a
    // single AA_Query later would mean a reload.
    ScriptedCalls calls(*session);
    h.drivers.push_back([](QDialog *d) {
        type(d, "name", "送修");
        press(d, "saveNew");
        // 保存新增 keeps the dialog open, empty again.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(text(d, "name"), QString());
        // The apostrophe checks that the name is quoted properly on its way to the server;
        // unescaped, it would end the SQL literal early.
        type(d, "name", "O'Neil");
        tick(d, "useflag", true);
        press(d, "saveExit");
        return d->result();
    });
    trigger(list.get(), cmd::add);
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(names(*list), (QStringList{"上门", "送修", "O'Neil"}));
    EXPECT_EQ(calls.count(AA_Query), 0) << "the list is never reloaded after a save";
    EXPECT_EQ(count("name='O''Neil' and useflag<>0 and namecode='O''Neil'"), 1);
    EXPECT_EQ(list->rows().fieldValue(u"name").toString(), "O'Neil");
    // The key is given by the server during the insert. As the list is not reloaded, its new row
    // can match here only if the save's answer brought the key back.
    EXPECT_EQ(list->rows().fieldValue(u"worktypeid").toLongLong(),
              server->scalar("select worktypeid from aa_worktype where name='O''Neil'").toLongLong());
}

TEST_P(CatalogueFrame, UpdateSendsTheChangedFieldsAndNothingWhenNothingChanged)
{
    seed({"上门", "送修"});
    auto list = open<CatalogueList>("TSample_Worktype");
    ASSERT_TRUE(list);
    ScriptedCalls calls(*session);
    // Row 1 is 送修, the second name seeded, which is why the request below carries worktypeid=2.
    list->rows().setCurrentRow(1);
    h.drivers.push_back([](QDialog *d) {
        press(d, "saveExit"); // nothing changed: nothing sent, closes
        EXPECT_FALSE(d->isVisible());
        return d->result();
    });
    trigger(list.get(), cmd::edit);
    EXPECT_EQ(calls.count(AA_Update1), 0);

    h.drivers.push_back([](QDialog *d) {
        EXPECT_EQ(text(d, "name"), "送修");
        tick(d, "useflag", true);
        press(d, "saveExit");
        return d->result();
    });
    trigger(list.get(), cmd::edit);
    ASSERT_EQ(calls.count(AA_Update1), 1);
    // mid(1, 4) skips the request's first entry and compares the next four. The ticked flag is
    // sent as -1, and name is absent because it was not touched.
    EXPECT_EQ(calls.lastRequest(AA_Update1).mid(1, 4),
              (QStringList{"useflag=-1", "worktypeid=2", "worktypeid<0", "worktypeid=2"}));
    EXPECT_EQ(count("name='送修' and useflag<>0"), 1);
    // The list's row holds 1 although -1 was sent, so the two must not be compared directly; the
    // server's value is tested just for being nonzero.
    EXPECT_EQ(list->rows().value(1, u"useflag").toInt(), 1);
}

TEST_P(CatalogueFrame, RefusedSavesKeepTheInputAndTheList)
{
    seed({"上门"});
    auto list = open<CatalogueList>("TSample_Worktype");
    ASSERT_TRUE(list);
    ScriptedCalls calls(*session);
    // Scripted before the dialog opens, so it meets the first save. The saves then run in this
    // order: the scripted refusal, the lost request, and last the server's own refusal of a
    // duplicate.
    calls.refuse(AA_Insert1, "服务器拒绝了");
    // Duplicate (the server's own refusal), a scripted refusal, then a connection the
    // server had closed (the save never reached it).
    QStringList seen;
    h.drivers.push_back([&](QDialog *d) {
        type(d, "name", "新类别");
        press(d, "saveNew");
        seen << text(d, "name");
        // Set after the first save so that it strikes the second. With the request itself lost the
        // server writes nothing, which the final count of one row relies on.
        calls.breakOn(AA_Insert1, 1, ScriptedCalls::Loss::Request);
        press(d, "saveNew");
        seen << text(d, "name");
        // This name was seeded, so the refusal comes from the server's data and not from a script.
        type(d, "name", "上门");
        press(d, "saveNew");
        seen << text(d, "name");
        // A refused save puts the focus back into the field the server refused.
        EXPECT_EQ(d->focusWidget(), d->findChild<QLineEdit *>("name"));
        d->findChild<QPushButton *>("cancelExit")->click();
        return d->result();
    });
    trigger(list.get(), cmd::add);
    EXPECT_EQ(seen, (QStringList{"新类别", "新类别", "上门"}));
    ASSERT_EQ(h.texts().size(), 3) << h.texts().join('|').toStdString();
    EXPECT_EQ(h.texts()[0], "服务器拒绝了");
    EXPECT_EQ(h.texts()[1], "保存失败！");
    // The wording of the server's own refusal is left open; what matters is that the clerk is told
    // something.
    EXPECT_FALSE(h.texts()[2].isEmpty());
    EXPECT_EQ(names(*list), QStringList{"上门"});
    EXPECT_EQ(count(), 1);
}

// A new record's save whose answer is lost after the server wrote it, changed by the
// clerk before he saves again: the editor sends it as the same save, and the server,
// which carried that save out with the record as it was, writes nothing and says so;
// one record stands, as first saved.
TEST_P(CatalogueFrame, ANewRecordChangedAfterItsSavesAnswerWasLostIsNotSavedTwice)
{
    using vendrel::client::testing::LiveServer;
    // Stands between client and server and can drop an answer after the server has done the work.
    // Clients are pointed at its port before the login, so that the session runs through it.
    AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    server->pointClientsAt(relay.port());
    // Needed again after each lost answer, before the next save can be sent.
    const auto login = [&] { return server->loginAdministrator(*session); };
    ASSERT_TRUE(login());
    auto list = open<CatalogueList>("TSample_Worktype");
    ASSERT_TRUE(list);
    QStringList shown;
    h.drivers.push_back([&](QDialog *d) {
        type(d, "name", "送修");
        relay.loseAnswerOf(AA_Insert1);
        press(d, "saveNew");
        // The relay's count runs on through the test: 1 here, 2 after the customer's save below.
        EXPECT_EQ(relay.lost(), 1);
        shown << h.texts();
        EXPECT_EQ(count(), 1) << "the server wrote it";
        // Cleared after each save, so that shown receives one save's messages at a time.
        h.clear();
        EXPECT_TRUE(login());
        // The name must differ from the first one. Sent as a fresh save, 送修上门 would not collide
        // with 送修 and a second record would be written, so the count of 1 below proves the save
        // was recognised as the same.
        type(d, "name", "送修上门");
        press(d, "saveNew");
        shown << h.texts();
        EXPECT_EQ(text(d, "name"), "送修上门") << "kept as typed";
        h.clear();
        d->findChild<QPushButton *>("cancelExit")->click();
        return d->result();
    });
    trigger(list.get(), cmd::add);
    EXPECT_EQ(shown,
              (QStringList{client::lostAnswerText(), QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！")}));
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count("name='送修'"), 1);

    // A hand-written editor's save of its new record, the same.
    const auto customers = [&](const QString &name) {
        return server->scalar("select count(*) from aa_company where name=?", {name}).toInt();
    };
    shown.clear();
    RowSet rows;
    // Shown without a modal loop and worked directly from the test, so no driver is pushed for it.
    CustomerDialog d(&rows);
    d.show();
    type(&d, "name", "张三");
    relay.loseAnswerOf(AA_MutliTB);
    press(&d, "BitBtn1");
    EXPECT_EQ(relay.lost(), 2);
    shown << h.texts();
    EXPECT_EQ(customers("张三"), 1) << "the server wrote it";
    h.clear();
    ASSERT_TRUE(login());
    type(&d, "name", "张三丰");
    press(&d, "BitBtn1");
    shown << h.texts();
    EXPECT_EQ(shown,
              (QStringList{client::lostAnswerText(), QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！")}));
    EXPECT_EQ(customers("张三丰"), 0);
    EXPECT_EQ(customers("张三"), 1);
    // Ends the detour through the relay, which is local to this test and gone after it.
    server->pointClientsAt(0);
}

TEST_P(CatalogueFrame, CloseAndStepAskWhetherToSaveAChange)
{
    seed({"甲", "乙", "丙"});
    auto list = open<CatalogueList>("TSample_Worktype");
    ASSERT_TRUE(list);
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(text(d, "name"), "甲");
        type(d, "name", "甲改");
        // Replies are set just before the step that asks, so each question gets the one meant for
        // it: Cancel, then No, then Yes.
        h.answers = {QMessageBox::Cancel};
        d->close();
        EXPECT_TRUE(d->isVisible()) << "Cancel keeps the editor open";
        h.answers = {QMessageBox::No};
        press(d, "next"); // the change is dropped, the next row shown
        EXPECT_EQ(text(d, "name"), "乙");
        type(d, "name", "乙改");
        h.answers = {QMessageBox::Yes};
        press(d, "next"); // saved, then stepped
        EXPECT_EQ(text(d, "name"), "丙");
        press(d, "next"); // the last row stays
        EXPECT_EQ(text(d, "name"), "丙");
        // Nothing was changed on 丙, so this close asks nothing. That leaves three questions in
        // all, as counted below.
        d->close();
        EXPECT_FALSE(d->isVisible());
        return d->result();
    });
    list->rows().setCurrentRow(0);
    trigger(list.get(), cmd::edit);
    EXPECT_EQ(h.texts(), QStringList(3, "当前数据已更改，是否保存？"));
    EXPECT_EQ(names(*list), (QStringList{"甲", "乙改", "丙"}));
    EXPECT_EQ(count("name='乙改'"), 1);
}

TEST_P(CatalogueFrame, DeletesAskAndKeepSystemRows)
{
    server->exec("insert into xt_authority (name, sysflag) values ('甲组', 0)");
    server->exec("insert into xt_authority (name, sysflag) values ('乙组', 0)");
    auto list = open<CatalogueList>("TSample_Groups");
    ASSERT_TRUE(list);
    ASSERT_EQ(names(*list), (QStringList{"系统管理员", "甲组", "乙组"}));
    // Row 0 is 系统管理员, which this test did not insert. The refusal comes in place of the question,
    // so no answer is needed.
    list->rows().setCurrentRow(0);
    trigger(list.get(), cmd::remove);
    EXPECT_EQ(h.last(), "系统默认数据，不能删除！");
    list->rows().setCurrentRow(1);
    h.answers = {QMessageBox::No};
    trigger(list.get(), cmd::remove);
    EXPECT_EQ(h.last(), "是否确定删除数据？");
    EXPECT_EQ(list->rows().rowCount(), 3);
    // No reply is set this time, and the row still goes: the question gets the default answer of
    // Headless.
    trigger(list.get(), cmd::remove);
    EXPECT_EQ(names(*list), (QStringList{"系统管理员", "乙组"}));
    // 全部删除 keeps the system rows; whether the server lets a table be emptied is its
    // own rule: the list shows what the server did, rows or refusal.
    h.clear();
    trigger(list.get(), cmd::removeAll);
    ASSERT_FALSE(h.shown.isEmpty());
    EXPECT_EQ(h.shown[0].text, "是否确定删除所有数据？");
    const int left = server->scalar("select count(*) from xt_authority").toInt();
    // One message means just the question was shown, so the delete went through and the system row
    // alone remains. A further message is the refusal, and then both rows must still stand in the
    // list and in the table.
    if (h.shown.size() == 1) {
        EXPECT_EQ(names(*list), QStringList{"系统管理员"});
        EXPECT_EQ(left, 1);
    } else {
        EXPECT_EQ(h.last(), "删除失败！");
        EXPECT_EQ(names(*list), (QStringList{"系统管理员", "乙组"}));
        EXPECT_EQ(left, 2);
    }
}

TEST_P(CatalogueFrame, MissingRightsDisableCommandsAndEditorButtons)
{
    seed({"上门"});
    // With these two codes the operator may open and edit the list but not add, delete or export.
    // The editor follows the same rights: saveNew would add a record and is off, saveExit is on.
    loginOperator({"0101102", "0101104"});
    auto list = open<CatalogueList>("TSample_Worktype");
    ASSERT_TRUE(list);
    EXPECT_FALSE(enabled(list.get(), cmd::add));
    EXPECT_TRUE(enabled(list.get(), cmd::edit));
    EXPECT_FALSE(enabled(list.get(), cmd::remove));
    EXPECT_FALSE(enabled(list.get(), cmd::exportRows));
    EXPECT_TRUE(enabled(list.get(), cmd::refresh));
    h.drivers.push_back([](QDialog *d) {
        EXPECT_FALSE(d->findChild<QPushButton *>("saveNew")->isEnabled());
        EXPECT_TRUE(d->findChild<QPushButton *>("saveExit")->isEnabled());
        d->close();
        return d->result();
    });
    trigger(list.get(), cmd::edit);
    // The checks on the buttons run inside the driver, so this also proves that the editor really
    // opened and they were made.
    EXPECT_EQ(h.dialogsRun, QStringList{"TSample_Worktype_Edit"});
}

TEST_P(CatalogueFrame, EmptyListIgnoresRowCommands)
{
    auto list = open<CatalogueList>("TSample_Worktype");
    ASSERT_TRUE(list);
    // No driver or answer is prepared: with no row to act on, a command must stop before its
    // dialog or question.
    for (const QString &c : {cmd::edit, cmd::remove, cmd::removeAll})
        trigger(list.get(), c);
    EXPECT_TRUE(h.shown.isEmpty());
    EXPECT_TRUE(h.dialogsRun.isEmpty());
}

// GoogleTest expands a parameterised suite when the program starts, so the tests defined below
// this line run on the backends too.
VENDREL_LIVE_BACKENDS(CatalogueFrame);

// 保存新增 in a dialog opened for 修改 inserts a new row; the dialog then stays in its
// mode (the catalogues) or turns to new-record mode (the dictionaries).
TEST_P(CatalogueFrame, SaveNewKeepsOrResetsTheEditModeAsDeclared)
{
    seed({"上门"});
    server->exec("insert into xt_authority (name, sysflag) values ('甲组', 0)");
    struct Case {
        const char *form;
        int rowOfEdit;
        int modeAfter;
    } cases[] = {{"TSample_Worktype", 0, 1}, {"TSample_Groups", 1, 0}};
    // The second case edits row 1, 甲组, since row 0 of that list is the system row. The same new
    // name serves both cases because they write to different tables.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        auto list = open<CatalogueList>(c.form);
        ASSERT_TRUE(list);
        const int before = list->rows().rowCount();
        list->rows().setCurrentRow(c.rowOfEdit);
        // Neither mode has the value -1, so the check fails if the driver never ran.
        int mode = -1;
        h.drivers.push_back([&](QDialog *d) {
            type(d, "name", "新的一行");
            press(d, "saveNew");
            // Read inside the driver, while the dialog is open, and before cancelExit ends it.
            mode = qobject_cast<RecordEditor *>(d)->editMode();
            d->findChild<QPushButton *>("cancelExit")->click();
            return d->result();
        });
        trigger(list.get(), cmd::edit);
        EXPECT_EQ(mode, c.modeAfter);
        EXPECT_EQ(list->rows().rowCount(), before + 1);
        EXPECT_EQ(list->rows().fieldValue(u"name").toString(), "新的一行");
    }
}

// A class typed into an editor's picker and not picked names no class: 保存退出 and the
// Yes of the close question (which leave the focus in the box) clear the box as leaving
// it does, so that the record and the list's row are saved with no class, never with
// the typed name shown under it.
TEST_P(CatalogueFrame, ASaveSettlesANameTypedIntoAPickerAndNotPicked)
{
    const qint64 type = server->insert(
        "insert into aa_servicetype (name, namecode, levelcode, parentid) values ('空调', 'KT', '01', 0)", {},
        "servicetypeid");
    const qint64 id = server->insert("insert into aa_service (tablecode, name, namecode, servicetypeid) "
                                     "values ('X1', '清洗', 'QX', ?)",
                                     {type}, "serviceid");
    // The class takes two columns, the id in servicetypeid and the name shown for it in
    // by_servicetype. A save that emptied one of them alone would leave the list's row
    // contradicting itself.
    const EditorDecl decl{.fields = {{.field = "name", .label = "名称：", .maxBytes = 50, .required = true},
                                     {.field = "namecode", .derivedFrom = "name"},
                                     {.field = "servicetypeid",
                                      .label = "项目类别：",
                                      .kind = FieldKind::Tree,
                                      .treeKind = 29,
                                      .displayField = "by_servicetype"}}};
    RowSet rows;
    rows.setFields({{"serviceid", FieldType::Integer},
                    {"name", FieldType::String},
                    {"servicetypeid", FieldType::Integer},
                    {"by_servicetype", FieldType::String}});
    rows.appendRow({id, "清洗", type, "空调"});
    for (const char *road : {"saveExit", "close"}) {
        SCOPED_TRACE(road);
        // The first pass leaves the record with no class, so the second must restore it on the
        // server and in the row. acceptChanges() then makes the restored values the unchanged
        // state from which the editor starts.
        server->exec("update aa_service set servicetypeid=? where serviceid=?", {type, id});
        rows.setValue(0, u"servicetypeid", type);
        rows.setValue(0, u"by_servicetype", "空调");
        rows.acceptChanges();
        rows.setCurrentRow(0);
        RecordEditor ed(decl,
                        {.rows = &rows, .table = "aa_service", .key = "serviceid", .rights = Rights::item("01013")}, 1,
                        nullptr);
        ed.show();
        // Qt gives keyboard focus to widgets of the active window, and the test depends on the box
        // having the focus when the save begins.
        QApplication::setActiveWindow(&ed);
        auto *box = ed.findChild<PickerCombo *>("servicetypeid");
        ASSERT_TRUE(box);
        ASSERT_EQ(box->chosenId(), type);
        box->setFocus();
        box->lineEdit()->setText("空调乙");
        // setText() does not emit textEdited, which Qt keeps for the user's typing, so it is
        // emitted by hand to make the box take the text as typed.
        emit box->lineEdit()->textEdited("空调乙");
        h.clear();
        // Closing goes through the question and its Yes, while saveExit saves at once and must
        // show no message. Both roads end in the same checks.
        if (QLatin1String(road) == "close") {
            h.answers = {QMessageBox::Yes};
            ed.close();
            EXPECT_EQ(h.texts(), QStringList{"当前数据已更改，是否保存？"});
        } else {
            press(&ed, road);
            EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
        }
        EXPECT_FALSE(ed.isVisible());
        EXPECT_EQ(box->currentText(), QString()) << "the typed name is no class";
        // coalesce turns null into 0, so either way of storing no class passes.
        EXPECT_EQ(
            server->scalar("select coalesce(servicetypeid, 0) from aa_service where serviceid=?", {id}).toLongLong(),
            0);
        EXPECT_EQ(rows.value(0, u"by_servicetype").toString(), QString());
        EXPECT_EQ(rows.value(0, u"servicetypeid").toLongLong(), 0);
    }
}
