// SPDX-License-Identifier: GPL-3.0-or-later
// The office forms over a real server: the knowledge base and the notepad show the
// operator his own rows and the shared ones, a category selects its subtree, the
// author restyles his note, and only the author changes or deletes a note or an entry.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/rowset.h"
#include "client/common/stylechoosers.h"
#include "client/frames/tests/frametest.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"
#include "server/core/clock.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;

namespace {

// The fixture adds one reader to AreaFormTest. The tests build a list form, act on it through its
// named actions, then compare what the list shows with what the server's tables hold.
class OfficeForms : public frametest::AreaFormTest {
protected:
    // Reads the title column of the form's ClientDataSet1 and sorts it, so the tests don't depend
    // on row order. Sorting goes by UTF-16 code unit, which fixes how expected lists are written:
    // 共 (5171), 别 (522B), 另 (53E6), 我 (6211). A form without that row set gives a single "?", so
    // the comparison fails with a visible value instead of a null dereference.
    QStringList titles(QWidget *form)
    {
        auto *rows = form->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
        QStringList out = rows ? frametest::column(*rows, QStringLiteral("title")) : QStringList{QStringLiteral("?")};
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The style choosers answering as a test says, the program's own again when it goes.
class StyleChoosers {
public:
    // Setting a chooser hands back the one in force before, and the members keep those for the
    // destructor. The colour is captured by value, so the argument may be a temporary; the colour
    // chooser ignores the colour it is offered and answers with the fixed one.
    StyleChoosers(FontChooser font, const QColor &colour)
        : m_font(setFontChooser(std::move(font))),
          m_colour(setColourChooser([colour](QWidget *, const QColor &) { return std::optional<QColor>(colour); }))
    {
    }
    // Puts the earlier choosers back even when an ASSERT leaves the test early. Without it a later
    // test would call a lambda whose captured locals are gone.
    ~StyleChoosers()
    {
        setFontChooser(m_font);
        setColourChooser(m_colour);
    }
    // Not copyable: a second object would put the earlier choosers back while the first is still
    // meant to answer.
    StyleChoosers(const StyleChoosers &) = delete;
    StyleChoosers &operator=(const StyleChoosers &) = delete;

private:
    FontChooser m_font;
    ColourChooser m_colour;
};

} // namespace

TEST_P(OfficeForms, KnowledgeBaseShowsOwnAndSharedEntriesBySubtree)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402002", "2402003", "2402004", "2402005"}, QStringLiteral("作者"));
    const qint64 me = clientContext().currentStaffId();
    // The second author is only a staff row; he never logs in. His id serves as the opid of rows
    // the operator did not write.
    const qint64 other =
        add("insert into aa_staff (tablecode, name, loginpwd) values ('B', '别人', 'x')", {}, "staffid");
    const qint64 top = add("insert into oa_studytype (name, tablecode, levelcode, parentid) values "
                           "('家电', 'A', '001', -1)",
                           {}, "studytypeid");
    // 空调 hangs under 家电 by parentid, and its levelcode 001001 extends the parent's 001. 其他 (002)
    // is a separate root, so selecting 家电 must leave it out.
    const qint64 below = add("insert into oa_studytype (name, tablecode, levelcode, parentid) values "
                             "('空调', 'A1', '001001', ?)",
                             {top}, "studytypeid");
    const qint64 apart = add("insert into oa_studytype (name, tablecode, levelcode, parentid) values "
                             "('其他', 'C', '002', -1)",
                             {}, "studytypeid");
    // The four entries cross author, category and sharing. 别人私有 sits in the same category as 我的,
    // so only its author and typeflag 0 can keep it out. 另类 is the operator's own and shared, so
    // only its category can remove it once 家电 is selected.
    const struct {
        const char *title;
        qint64 op, type;
        int shared;
    } entries[] = {{"我的", me, below, 0}, {"共享的", other, top, 1}, {"别人私有", other, below, 0},
                   {"另类", me, apart, 1}};
    for (const auto &e : entries)
        add("insert into oa_study (title, content, opid, studytypeid, typeflag) values (?, '正文', ?, ?, ?)",
            {QString::fromUtf8(e.title), e.op, e.type, e.shared}, "studyid");

    auto list = frametest::open<QWidget>("TForm_OA_StudyItem");
    ASSERT_TRUE(list);
    // With no category chosen, three of the four entries show: the operator's two and the other
    // author's shared one.
    EXPECT_EQ(titles(list.get()), (QStringList{"共享的", "另类", "我的"}));
    auto *tree = list->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
    ASSERT_NE(tree, nullptr);
    // MatchRecursive looks below the top level as well, wherever the tree places 家电. The size is
    // asserted to be one before first() is used.
    const QList<QTreeWidgetItem *> found = tree->findItems(QStringLiteral("家电"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    tree->setCurrentItem(found.first());
    // setCurrentItem does not emit itemClicked, so the test emits it to stand for the operator's
    // click.
    emit tree->itemClicked(found.first(), 0);
    // 共享的 is filed under 家电 itself and 我的 under its child 空调, so both the node and its subtree are
    // covered; 另类 under 其他 drops out.
    EXPECT_EQ(titles(list.get()), (QStringList{"共享的", "我的"}));
    // The current entry's text under the list.
    auto *content = list->findChild<QPlainTextEdit *>(QStringLiteral("contentMemo"));
    ASSERT_NE(content, nullptr);
    // All the entries were inserted with the same text, so this holds whichever row is current.
    EXPECT_EQ(content->toPlainText(), QStringLiteral("正文"));

    // 按属性查询 takes the stored 0 or 1, or the name 属性 shows, within the category.
    const struct {
        // 另类 also has typeflag 1, yet "1" must find 共享的 alone, because the search stays inside 家电.
        // A part of the name is enough, as 私 shows, and "2", neither a stored value nor part of a
        // name, finds nothing.
        const char *text;
        QStringList want;
    } byType[] = {{"1", {"共享的"}}, {"0", {"我的"}}, {"共享", {"共享的"}}, {"私", {"我的"}}, {"2", {}}};
    // The searches run one after another on the same list, so each has to replace the one before:
    // if "0" were added to "1", no row could match and 我的 would be missing.
    for (const auto &c : byType) {
        SCOPED_TRACE(c.text);
        frametest::searchList(list.get(), 1, QString::fromUtf8(c.text));
        EXPECT_EQ(titles(list.get()), c.want);
    }
}

TEST_P(OfficeForms, NotepadShowsOwnAndSharedNotes)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402302", "2402303", "2402304", "2402305"}, QStringLiteral("作者"));
    const qint64 me = clientContext().currentStaffId();
    const qint64 other =
        add("insert into aa_staff (tablecode, name, loginpwd) values ('B', '别人', 'x')", {}, "staffid");
    // One note for each way in and the one way out: own and private, another's and shared,
    // another's and private. Only the last must stay hidden.
    const struct {
        const char *title;
        qint64 op;
        int shared;
    } notes[] = {{"我的", me, 0}, {"共享的", other, 1}, {"别人私有", other, 0}};
    for (const auto &n : notes)
        add("insert into oa_note (title, content, opid, flag) values (?, '正文', ?, ?)",
            {QString::fromUtf8(n.title), n.op, n.shared}, "noteid");
    auto list = frametest::make<QWidget>("TForm_OA_Note");
    ASSERT_TRUE(list);
    list->show();
    EXPECT_EQ(titles(list.get()), (QStringList{"共享的", "我的"}));
    auto *rows = list->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    ASSERT_NE(rows, nullptr);
    // by_flag is the readable form of flag: 1 shows as 共享 and 0 as 私有. The values are sorted
    // because the order of the rows is not under test.
    QStringList flags = frametest::column(*rows, QStringLiteral("by_flag"));
    std::sort(flags.begin(), flags.end());
    EXPECT_EQ(flags, (QStringList{"共享", "私有"}));
    // Notes go one at a time: no 全部删除.
    EXPECT_FALSE(frametest::enabled(list.get(), QStringLiteral("deleteAll")));
}

// A note or an entry saved through its editor shows in the list with the time and the
// author the server stamped on it, as a row read from the list does, so that its author
// may change it at once.
TEST_P(OfficeForms, ASavedNoteOrEntryShowsItsTimeAndAuthor)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402002", "2402003", "2402004", "2402005", "2402302", "2402303", "2402304", "2402305"},
                  QStringLiteral("作者"));
    // The two forms share their editor's field names but differ in table and in the name of the
    // time column, so one body serves both.
    const struct {
        const char *form, *table, *time;
    } cases[] = {{"TForm_OA_Note", "oa_note", "opdate"}, {"TForm_OA_StudyItem", "oa_study", "optime"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto list = frametest::make<QWidget>(QString::fromLatin1(c.form));
        ASSERT_TRUE(list);
        list->show();
        h.clear();
        // The driver receives the dialog that the add action opens, so it has to be queued before
        // the trigger. By the time trigger returns it has run, and the checks below can read its
        // effects.
        h.drivers.push_back([&](QDialog *d) {
            if (auto *title = d->findChild<QLineEdit *>(QStringLiteral("title")))
                title->setText(QStringLiteral("周会"));
            if (auto *text = d->findChild<QPlainTextEdit *>(QStringLiteral("content")))
                text->setPlainText(QStringLiteral("下午开会"));
            frametest::press(d, "saveExit");
            return 0;
        });
        frametest::trigger(list.get(), QStringLiteral("add"));
        // The table starts empty, so a count of one means this save reached the server. If it did
        // not, the texts shown to the operator are printed as the likely reason.
        ASSERT_EQ(server->scalar(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(c.table))).toInt(),
                  1)
            << h.texts().join('|').toStdString();
        auto *rows = list->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
        ASSERT_NE(rows, nullptr);
        ASSERT_EQ(rows->rowCount(), 1);
        EXPECT_EQ(frametest::column(*rows, QStringLiteral("title")), QStringList{"周会"});
        EXPECT_EQ(frametest::column(*rows, QStringLiteral("by_op")), QStringList{"作者"});
        // Only the presence of a time is checked here; the next test fixes the server's clock and
        // compares the value.
        EXPECT_FALSE(rows->value(0, QString::fromLatin1(c.time)).toString().isEmpty());
        EXPECT_EQ(rows->value(0, u"opid").toLongLong(), clientContext().currentStaffId());
        // The author's own row opens for a change.
        h.clear();
        // Set only inside the driver, so it stays false if the edit action ends in a message
        // instead of opening the editor.
        bool opened = false;
        h.drivers.push_back([&](QDialog *) {
            opened = true;
            return 0;
        });
        frametest::trigger(list.get(), QStringLiteral("edit"));
        EXPECT_TRUE(opened) << h.texts().join('|').toStdString();
    }
}

// The time a note or an entry was written, as its list row shows it after the save, is
// the one the server stamped when the workstation's clock is a day behind or ahead.
TEST_P(OfficeForms, ASavedNoteOrEntryShowsTheServersTimeWhateverTheWorkstationsClock)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402002", "2402003", "2402004", "2402005", "2402302", "2402303", "2402304", "2402305"},
                  QStringLiteral("作者"));
    // A time with non-zero seconds, so a stamp cut to the date or the minute would not compare
    // equal.
    const QDateTime serverTime(QDate(2026, 4, 8), QTime(9, 30, 15));
    server->clock().set(serverTime);
    const struct {
        const char *form, *table, *time;
    } forms[] = {{"TForm_OA_Note", "oa_note", "opdate"}, {"TForm_OA_StudyItem", "oa_study", "optime"}};
    for (const auto &f : forms)
        for (const int off : {-1, 1}) {
            SCOPED_TRACE(std::string(f.form) + " " + std::to_string(off));
            // The workstation is off by a day and ten minutes in the same direction: 2026-04-07
            // 09:20:15 for -1 and 2026-04-09 09:40:15 for 1. Both the date and the time of day
            // differ from the server's 2026-04-08 09:30:15, so a local value cannot pass in either
            // part.
            const ClockStandsStill clock(serverTime.addDays(off).addSecs(off * 600));
            // Emptied before the list is made: the select below has no where clause and the row
            // count is expected to be one, so a row left from the round before would spoil both.
            server->exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(f.table)));
            auto list = frametest::make<QWidget>(QString::fromLatin1(f.form));
            ASSERT_TRUE(list);
            list->show();
            h.clear();
            h.drivers.push_back([&](QDialog *d) {
                if (auto *title = d->findChild<QLineEdit *>(QStringLiteral("title")))
                    title->setText(QStringLiteral("周会"));
                if (auto *text = d->findChild<QPlainTextEdit *>(QStringLiteral("content")))
                    text->setPlainText(QStringLiteral("下午开会"));
                frametest::press(d, "saveExit");
                return 0;
            });
            frametest::trigger(list.get(), QStringLiteral("add"));
            const QString column = QString::fromLatin1(f.time);
            const QDateTime stored =
                server->scalar(QStringLiteral("select %1 from %2").arg(column, QString::fromLatin1(f.table)))
                    .toDateTime();
            // Compared as ISO text, which leaves out milliseconds and makes a failure readable.
            // The stored value is checked first, then the row's, which tells a wrong stamp from a
            // wrong display.
            EXPECT_EQ(stored.toString(Qt::ISODate).toStdString(), serverTime.toString(Qt::ISODate).toStdString());
            auto *rows = list->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
            ASSERT_NE(rows, nullptr);
            ASSERT_EQ(rows->rowCount(), 1) << h.texts().join('|').toStdString();
            EXPECT_EQ(rows->value(0, column).toDateTime().toString(Qt::ISODate).toStdString(),
                      serverTime.toString(Qt::ISODate).toStdString());
        }
}

// 保存新增 leaves the editor empty for the next note or entry; stepping back onto the one
// just saved shows it as the author's own, open to a change that 保存退出 stores.
TEST_P(OfficeForms, ANoteOrEntryJustAddedStaysTheAuthorsInTheEditor)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402002", "2402003", "2402004", "2402005", "2402302", "2402303", "2402304", "2402305"},
                  QStringLiteral("作者"));
    const struct {
        const char *form, *table;
    } cases[] = {{"TForm_OA_Note", "oa_note"}, {"TForm_OA_StudyItem", "oa_study"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto list = frametest::make<QWidget>(QString::fromLatin1(c.form));
        ASSERT_TRUE(list);
        list->show();
        h.clear();
        // The driver returns early when a field is missing, and its own checks would then never
        // run. This flag, tested after the trigger, turns that into a failure.
        bool stepped = false;
        h.drivers.push_back([&](QDialog *d) {
            auto *title = d->findChild<QLineEdit *>(QStringLiteral("title"));
            auto *text = d->findChild<QPlainTextEdit *>(QStringLiteral("content"));
            if (!title || !text)
                return 0;
            title->setText(QStringLiteral("周会"));
            text->setPlainText(QStringLiteral("下午开会"));
            frametest::press(d, "saveNew");
            EXPECT_TRUE(title->text().isEmpty());
            // From the empty new record this moves to the only saved one. The field being writable
            // is the sign that the editor takes the record as the operator's own.
            frametest::press(d, "next");
            EXPECT_EQ(title->text(), QStringLiteral("周会"));
            EXPECT_FALSE(title->isReadOnly());
            stepped = true;
            title->setText(QStringLiteral("周会改期"));
            // This save must update the record stepped onto. Were it taken for a new one, the
            // count below would be 2 instead of 1.
            frametest::press(d, "saveExit");
            return 0;
        });
        frametest::trigger(list.get(), QStringLiteral("add"));
        EXPECT_TRUE(stepped) << h.texts().join('|').toStdString();
        const QString table = QString::fromLatin1(c.table);
        EXPECT_EQ(server->scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt(), 1);
        EXPECT_EQ(server->scalar(QStringLiteral("select title from %1").arg(table)).toString(),
                  QStringLiteral("周会改期"));
        // The whole path of save, step, change and save again must pass without a single message.
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    }
}

// The editors of the notepad and the knowledge base check the title and the text before
// anything is sent: a note needs a text too; the lengths are bytes (two a Chinese character).
TEST_P(OfficeForms, NoteAndEntryEditorsCheckTitleAndText)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402002", "2402003", "2402004", "2402005", "2402302", "2402303", "2402304", "2402305"},
                  QStringLiteral("作者"));
    // A Chinese character, counted as two bytes, so the lengths below double: 26 make 52 bytes and
    // 51 make 102 for the titles, 1801 make 3602 and 2001 make 4002 for the texts. A check that
    // counted characters would see only half of that.
    const QChar wide(0x4E2D);
    const struct {
        const char *form, *table;
        QString title, text;
        const char *shown;
    } cases[] = {
        {"TForm_OA_Note", "oa_note", "", "正文", "标题内容不能为空！"},
        {"TForm_OA_Note", "oa_note", QString(26, wide), "正文", "标题内容太长，请重新输入！"},
        {"TForm_OA_Note", "oa_note", "标题", "", "内容不能为空！"},
        {"TForm_OA_Note", "oa_note", "标题", QString(1801, wide), "内容太长！"},
        {"TForm_OA_StudyItem", "oa_study", "", "正文", "标题内容不能为空！"},
        {"TForm_OA_StudyItem", "oa_study", QString(51, wide), "正文", "标题内容太长，请重新输入！"},
        {"TForm_OA_StudyItem", "oa_study", "标题", "", "内容不能为空！"},
        {"TForm_OA_StudyItem", "oa_study", "标题", QString(2001, wide), "内容太长！"},
    };
    // No case may save anything, so the tables are not emptied in between. A row that slipped
    // through would also fail the count in the later cases of the same table.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + c.shown);
        auto list = frametest::make<QWidget>(QString::fromLatin1(c.form));
        ASSERT_TRUE(list);
        list->show();
        h.clear();
        h.drivers.push_back([&](QDialog *d) {
            if (auto *title = d->findChild<QLineEdit *>(QStringLiteral("title")))
                title->setText(c.title);
            if (auto *text = d->findChild<QPlainTextEdit *>(QStringLiteral("content")))
                text->setPlainText(c.text);
            frametest::press(d, "saveExit");
            return 0;
        });
        frametest::trigger(list.get(), QStringLiteral("add"));
        // value(0) gives an empty string when no message was shown, so that case fails the
        // comparison rather than reading past the end. Only the first message is judged.
        EXPECT_EQ(h.texts().value(0), QString::fromUtf8(c.shown)) << h.texts().join('|').toStdString();
        EXPECT_EQ(server->scalar(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(c.table))).toInt(),
                  0);
    }
}

// 字体样式 and 背景颜色: only the author restyles a note, only the style columns that
// changed are sent, and the note's text is shown beside the list in its style.
TEST_P(OfficeForms, NoteStyleIsTheAuthorsAndSendsWhatChanged)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402302", "2402303", "2402304", "2402305"}, QStringLiteral("作者"));
    const qint64 me = clientContext().currentStaffId();
    const qint64 other =
        add("insert into aa_staff (tablecode, name, loginpwd) values ('B', '别人', 'x')", {}, "staffid");
    const qint64 mine =
        add("insert into oa_note (title, content, opid, flag) values ('我的', '正文', ?, 0)", {me}, "noteid");
    add("insert into oa_note (title, content, opid, flag) values ('共享的', '别人的正文', ?, 1)", {other}, "noteid");
    // Bold is set and italic left off, so the checks below see one style flag change and the other
    // stay.
    QFont chosen(QStringLiteral("Courier"), 12);
    chosen.setBold(true);
    int fontAsks = 0;
    // Declared after the font and the counter that the lambda holds by reference, and before the
    // list. Locals go in reverse order, so the list goes first, then the choosers are put back,
    // and only then do the captured values end.
    const StyleChoosers choosers(
        [&](QWidget *, const FontChoice &) {
            ++fontAsks;
            return std::optional<FontChoice>(FontChoice{chosen, QColor(255, 0, 0)});
        },
        QColor(0, 0, 255));
    auto list = frametest::make<QWidget>("TForm_OA_Note");
    ASSERT_TRUE(list);
    list->show();
    auto *rows = list->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    auto *text = list->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    ASSERT_TRUE(rows && text);
    // Makes the row with this title current, which also changes the text shown beside the list.
    // Titles are unique among the notes inserted here.
    auto choose = [&](const QString &title) {
        for (int r = 0; r < rows->rowCount(); ++r)
            if (rows->value(r, rows->fieldIndex(u"title")).toString() == title)
                rows->setCurrentRow(r);
    };
    // Reads one column of the operator's note straight from the server, so the checks see what was
    // stored and not what the list holds. A column name cannot be a bound value, hence arg; only
    // literals are passed.
    auto note = [&](const char *column) {
        return server->scalar(QStringLiteral("select %1 from oa_note where noteid = ?").arg(QLatin1String(column)),
                              {mine});
    };

    choose(QStringLiteral("我的"));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("正文"));
    frametest::trigger(list.get(), QStringLiteral("N1"));
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(note("font").toString(), QStringLiteral("Courier"));
    // Colours are stored as one number with red in the lowest byte: QColor(255, 0, 0) becomes 255.
    // Blue is in the third byte, so QColor(0, 0, 255) becomes 255 * 65536 = 16711680, the
    // background expected further down.
    EXPECT_EQ(note("color").toLongLong(), 255);
    EXPECT_EQ(note("fontsize").toInt(), 12);
    // Any non-zero value counts as bold, so the check does not depend on how the true value is
    // stored.
    EXPECT_NE(note("bold").toInt(), 0);
    EXPECT_EQ(note("italic").toInt(), 0);
    EXPECT_TRUE(text->font().bold());

    // The same choice again sends nothing: a style changed behind the list stays.
    server->exec("update oa_note set font = 'Other' where noteid = ?", {mine});
    // The list's row still holds Courier, equal to the choice, so there is no difference to send.
    // Had the style been sent whole, Other would be overwritten with Courier.
    frametest::trigger(list.get(), QStringLiteral("N1"));
    EXPECT_EQ(note("font").toString(), QStringLiteral("Other"));

    frametest::trigger(list.get(), QStringLiteral("N2"));
    EXPECT_EQ(note("background").toLongLong(), 16711680);

    // Another author's note: refused before any chooser opens.
    choose(QStringLiteral("共享的"));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("别人的正文"));
    h.clear();
    // The counter is already above zero from the earlier choices, so it is compared with its value
    // just before the trigger.
    const int asked = fontAsks;
    frametest::trigger(list.get(), QStringLiteral("N1"));
    EXPECT_EQ(h.texts(), QStringList{"该记事信息不是由您所新增，不能设置！"});
    EXPECT_EQ(fontAsks, asked);
}

// A restyling the server refuses: its message is shown, the note keeps its style on the
// server and in the row, and the text beside the list shows that stored style again.
TEST_P(OfficeForms, ARefusedRestylingShowsTheStoredStyleAgain)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402302"}, QStringLiteral("作者"));
    // The note begins with a style of its own, so there is something to fall back to. Background
    // 255 is red in the stored form.
    const qint64 mine = add("insert into oa_note (title, content, opid, flag, font, fontsize, background) "
                            "values ('我的', '正文', ?, 0, 'Courier', 12, 255)",
                            {clientContext().currentStaffId()}, "noteid");
    // A family beyond the 50 bytes of the font column.
    QFont tooLong(QString(60, QLatin1Char('F')), 20);
    // Size 20, italic and red text differ from the stored style too, so any part of the refused
    // style left on the text would show in the comparison.
    tooLong.setItalic(true);
    const StyleChoosers choosers(
        [&](QWidget *, const FontChoice &) {
            return std::optional<FontChoice>(FontChoice{tooLong, Qt::red});
        },
        QColor(0, 0, 255));
    auto list = frametest::make<QWidget>("TForm_OA_Note");
    ASSERT_TRUE(list);
    list->show();
    auto *rows = list->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    auto *text = list->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    ASSERT_TRUE(rows && text);
    ASSERT_EQ(rows->rowCount(), 1);
    rows->setCurrentRow(0);
    // The visible style as five strings: family, size, italic, text colour and background. Taken
    // before and after a refusal, the two lists must be equal.
    auto shown = [&] {
        const QFont f = text->font();
        return QStringList{f.family(), QString::number(f.pointSize()), QString::number(f.italic()),
                           text->palette().color(QPalette::Text).name(),
                           text->palette().color(QPalette::Base).name()};
    };
    // The style columns joined into one string. Italic is not in the insert above, so its 0 comes
    // from the column's default; in standard SQL a null part would make the whole string null.
    auto stored = [&] {
        return server->scalar("select font || '/' || fontsize || '/' || italic || '/' || background "
                              "from oa_note where noteid = ?",
                              {mine})
            .toString();
    };
    const QStringList before = shown();
    // Proves that the stored style reached the text in the first place. Without this, a text that
    // was never styled would also look the same before and after.
    ASSERT_EQ(before[0], QStringLiteral("Courier"));
    ASSERT_EQ(before[4], QStringLiteral("#ff0000"));

    h.clear();
    frametest::trigger(list.get(), QStringLiteral("N1"));
    EXPECT_EQ(h.texts(), QStringList{"输入内容太长，请重新输入！"});
    // Only the family is too long, yet the size and italic must stay as they were too: the change
    // is refused as a whole.
    EXPECT_EQ(stored(), QStringLiteral("Courier/12/0/255"));
    EXPECT_EQ(rows->value(0, rows->fieldIndex(u"font")).toString(), QStringLiteral("Courier"));
    EXPECT_EQ(shown(), before);

    // Set up only now, so that the font change above went through without a scripted refusal. From
    // here on AA_Update1 is answered with the given message.
    vendrel::client::testing::ScriptedCalls calls(*session);
    calls.refuse(AA_Update1, QStringLiteral("更新失败！"));
    h.clear();
    frametest::trigger(list.get(), QStringLiteral("N2"));
    EXPECT_EQ(h.texts(), QStringList{"更新失败！"});
    // The call was made exactly once, so the message comes from the refused update and not from a
    // check ahead of it, and nothing was retried.
    EXPECT_EQ(calls.count(AA_Update1), 1);
    EXPECT_EQ(rows->value(0, rows->fieldIndex(u"background")).toLongLong(), 255);
    EXPECT_EQ(shown(), before);
}

// 修改 and 删除 of another author's shared note or entry say why and leave it where it is,
// on the server and in the list; the operator's own is deleted.
TEST_P(OfficeForms, OnlyTheAuthorChangesOrDeletesANoteOrAnEntry)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402002", "2402003", "2402004", "2402005", "2402302", "2402303", "2402304", "2402305"},
                  QStringLiteral("作者"));
    const qint64 me = clientContext().currentStaffId();
    const qint64 other =
        add("insert into aa_staff (tablecode, name, loginpwd) values ('B', '别人', 'x')", {}, "staffid");
    const qint64 type = add("insert into oa_studytype (name, tablecode, levelcode, parentid) values "
                            "('家电', 'A', '001', -1)",
                            {}, "studytypeid");
    // Both authors' rows are shared, so the operator sees all of them and the refusals below can
    // rest only on who wrote the row.
    for (const qint64 op : {me, other}) {
        const QString title = op == me ? QStringLiteral("我的") : QStringLiteral("别人的");
        add("insert into oa_note (title, content, opid, flag) values (?, '正文', ?, 1)", {title, op}, "noteid");
        add("insert into oa_study (title, content, opid, studytypeid, typeflag) values (?, '正文', ?, ?, 1)",
            {title, op, type}, "studyid");
    }
    const struct {
        const char *form, *table;
        QString notToChange, notToDelete;
    } lists[] = {
        {"TForm_OA_Note", "oa_note", "该记事信息不是由您所新增，不能修改！", "该记事信息不是由您所新增，不能删除！"},
        {"TForm_OA_StudyItem", "oa_study", "该知识库信息不是由您所新增，不能修改！",
         "该知识库信息不是由您所新增，不能删除！"},
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(l.form);
        auto list = frametest::make<QWidget>(QString::fromLatin1(l.form));
        ASSERT_TRUE(list);
        list->show();
        auto *rows = list->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
        ASSERT_NE(rows, nullptr);
        auto choose = [&](const QString &title) {
            for (int r = 0; r < rows->rowCount(); ++r)
                if (rows->value(r, rows->fieldIndex(u"title")).toString() == title)
                    rows->setCurrentRow(r);
        };
        // Counts by title on the server, so that the table and the list are checked separately: a
        // row could vanish from one and remain in the other.
        auto onServer = [&](const QString &title) {
            const QString sql = QStringLiteral("select count(*) from %1 where title = ?").arg(QLatin1String(l.table));
            return server->scalar(sql, {title}).toInt();
        };

        choose(QStringLiteral("别人的"));
        h.clear();
        frametest::trigger(list.get(), QStringLiteral("edit"));
        EXPECT_EQ(h.texts(), QStringList{l.notToChange});
        // The refusal comes before the editor opens, not on saving from it.
        EXPECT_TRUE(h.dialogsRun.isEmpty()) << h.dialogsRun.join('|').toStdString();
        h.clear();
        frametest::trigger(list.get(), QStringLiteral("delete"));
        // The texts must hold the refusal alone. If the confirmation were asked first, its
        // question would be in this list as well.
        EXPECT_EQ(h.texts(), QStringList{l.notToDelete}) << "nothing asked";
        EXPECT_EQ(onServer(QStringLiteral("别人的")), 1);
        EXPECT_EQ(titles(list.get()), (QStringList{"别人的", "我的"}));

        choose(QStringLiteral("我的"));
        h.clear();
        // The answer is queued before the trigger because the question comes up while the action
        // runs. The text checked below shows that it was asked once, with no further message.
        h.answers.push_back(QMessageBox::Yes);
        frametest::trigger(list.get(), QStringLiteral("delete"));
        EXPECT_EQ(h.texts(), QStringList{"是否确定删除数据？"});
        EXPECT_EQ(onServer(QStringLiteral("我的")), 0);
        // The list drops the deleted row without being reopened and keeps the other author's.
        EXPECT_EQ(titles(list.get()), QStringList{"别人的"});
    }
}

// TEST_P bodies run once for each parameter their suite is instantiated with, so a test added to
// OfficeForms is covered by this line and needs no entry of its own.
VENDREL_LIVE_BACKENDS(OfficeForms);
