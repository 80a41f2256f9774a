// SPDX-License-Identifier: GPL-3.0-or-later
// 回访内容 through a real server: the tree of titles narrows the contents and proposes
// its title to a new content; a result is unique within its title only; the editor's
// checks; the title menu adds, renames and deletes titles (a title with contents stays)
// and refuses the root.
#include "cataloguetest.h"

#include <QMessageBox>
#include <QTest>
#include <QTreeWidgetItemIterator>

using namespace cattest;

namespace {

// The helpers write rows straight into the tables and are called before open(), so the tree and
// the list have them at their first reading. What a dialog is to do is queued in h.drivers before
// trigger(): the dialog runs inside that call, and the variables a driver fills are complete once
// it returns.
class VisitContents : public CataloguesTest {
protected:
    // The name serves as namecode too. The id returned is what content() links to and what the
    // list's visittitleid column is compared with.
    qint64 title(const QString &name)
    {
        return add("insert into aa_visittitle (name, namecode, useflag) values (?, ?, 0)", {name, name},
                   "visittitleid");
    }
    void content(const QString &name, qint64 titleId, double amount)
    {
        server->exec("insert into aa_visitcontent (name, namecode, amount, visittitleid) values (?, ?, ?, ?)",
                     {name, name, amount, titleId});
    }
    // Walks the tree depth first, a parent before its children and folded branches included, so
    // the root 全部 comes first whatever is expanded.
    QStringList nodes(QWidget *form)
    {
        QStringList out;
        auto *tree = form->findChild<QTreeWidget *>("TreeView1");
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            out << (*it)->text(0);
        return out;
    }
};

} // namespace

TEST_P(VisitContents, ContentsAreUniqueWithinTheirTitleAndTakeTheChosenTitle)
{
    // Both titles get a result 满意, told apart by the amounts 10 and 5: the table takes the pair,
    // and the unfiltered list shows two rows.
    const qint64 manner = title("态度"), speed = title("时效");
    content("满意", manner, 10);
    content("满意", speed, 5);
    auto list = open("TForm_AA_Visitcontent");
    ASSERT_TRUE(list);
    EXPECT_EQ(nodes(list.get()), (QStringList{"全部", "态度", "时效"}));
    EXPECT_EQ(column(list.get(), "amount").size(), 2);
    // The click leaves one row of the two and makes 态度 the current title, which the editor opened
    // further down proposes.
    clickNode(list.get(), "态度");
    EXPECT_EQ(column(list.get(), "visittitleid"), QStringList{QString::number(manner)});

    // The steps run in this order in one editor that stays open. Step 1 saves a negative amount,
    // and step 2 repeats its result under 时效; an empty amount is refused, not taken as 0.
    struct Step {
        const char *name, *amount, *title, *message; // message: the refusal, empty when saved
    } steps[] = {
        {"满意", "1", "态度", "【结果】已存在，请重新输入！"},
        {"不满意", "-20", "态度", ""},
        {"不满意", "-10", "时效", ""}, // the same result under another title
        {"一般", "", "态度", "奖惩金额应为数字，请重新输入！"},
        {"一般", "0", "", "回访标题不能为空！"},
        {"", "0", "态度", "输入内容不能为空！"},
    };
    QStringList proposed, messages;
    h.drivers.push_back([&](QDialog *d) {
        for (const Step &s : steps) {
            // Read before anything is typed, so entry i shows what step i-1 left in the box; entry
            // 0 is the proposal of the fresh editor.
            proposed << text(d, "visittitleid");
            type(d, "name", QString::fromUtf8(s.name));
            type(d, "amount", QString::fromLatin1(s.amount));
            // An empty title in the table means none: the box is set to its entry 0, which the
            // editor refuses as a missing title.
            if (*s.title)
                choose(d, "visittitleid", QString::fromUtf8(s.title));
            else
                d->findChild<QComboBox *>("visittitleid")->setCurrentIndex(0);
            // Without this a step that saves silently would report the refusal of the step before
            // it.
            h.clear();
            press(d, "saveNew");
            messages << h.last();
        }
        press(d, "cancelExit");
        return d->result();
    });
    trigger(list.get(), frames::cmd::add);
    // Stops here if the driver did not run to its end, as the loop below indexes messages 0 to 5.
    ASSERT_EQ(messages.size(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(steps[i].name);
        if (*steps[i].message)
            EXPECT_TRUE(messages[i].contains(QString::fromUtf8(steps[i].message))) << messages[i].toStdString();
        else
            EXPECT_TRUE(messages[i].isEmpty()) << messages[i].toStdString();
    }
    // Entry 2 is read right after step 1 has saved 不满意 under 态度.
    EXPECT_EQ(proposed.value(2), QStringLiteral("态度")) << "after a save the chosen title is proposed again";
    EXPECT_EQ(count("select count(*) from aa_visitcontent where name = '不满意'"), 2);
    // The sign is stored, and the -10 saved afterwards under 时效 has not overwritten this row.
    EXPECT_EQ(server->scalar("select amount from aa_visitcontent where name = '不满意' and visittitleid = ?", {manner})
                  .toDouble(),
              -20);
    EXPECT_TRUE(column(list.get(), "name").contains(QStringLiteral("不满意")));
}

TEST_P(VisitContents, TitleMenuAddsRenamesAndDeletesTitles)
{
    const qint64 manner = title("态度");
    content("满意", manner, 10);
    auto list = open("TForm_AA_Visitcontent");
    ASSERT_TRUE(list);

    // With the root current neither command has a title to work on. Index 7 is the first letter
    // after "N_Title", E or D, and picks the expected message.
    for (const char *command : {"N_TitleEdit", "N_TitleDelete"}) {
        clickNode(list.get(), "全部");
        h.clear();
        trigger(list.get(), QString::fromLatin1(command));
        EXPECT_EQ(h.last(), command[7] == 'E' ? QStringLiteral("请选择要修改的回访标题！")
                                              : QStringLiteral("请选择要删除的回访标题！"));
    }

    h.drivers.push_back([&](QDialog *d) {
        type(d, "name", QStringLiteral("服务"));
        tick(d, "useflag", true);
        press(d, "saveExit");
        return d->result();
    });
    trigger(list.get(), "N_TitleAdd");
    // The new title is shown although its useflag was ticked: this tree does not leave out stopped
    // titles.
    EXPECT_EQ(nodes(list.get()), (QStringList{"全部", "态度", "服务"}));
    EXPECT_EQ(server->scalar("select useflag from aa_visittitle where name = '服务'").toInt(), 1);

    clickNode(list.get(), "态度");
    QString shown;
    h.drivers.push_back([&](QDialog *d) {
        shown = frametest::text(d, "name");
        type(d, "name", QStringLiteral("服务态度"));
        press(d, "saveExit");
        return d->result();
    });
    trigger(list.get(), "N_TitleEdit");
    EXPECT_EQ(shown, QStringLiteral("态度"));
    // A rename keeps the title's place, before 服务.
    EXPECT_EQ(nodes(list.get()), (QStringList{"全部", "服务态度", "服务"}));

    // A title with contents stays; an empty one goes.
    clickNode(list.get(), "服务态度");
    // The Yes is queued first, so it is the content under the title that keeps it and not an
    // unanswered question.
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), "N_TitleDelete");
    // Counted by id, since the title no longer has the name it was inserted with.
    EXPECT_EQ(count("select count(*) from aa_visittitle where visittitleid = ?", {manner}), 1);
    clickNode(list.get(), "服务");
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), "N_TitleDelete");
    EXPECT_EQ(nodes(list.get()), (QStringList{"全部", "服务态度"}));
}

// Enter in the title's name goes to 保存新增(&S), past 停用标志; in a content it walks 结果,
// 奖惩金额 and 备注 to 保存新增(&S), past the title list.
TEST_P(VisitContents, EnterGoesFromTheInputsToTheSaveButtons)
{
    title("态度");
    auto list = open("TForm_AA_Visitcontent");
    ASSERT_TRUE(list);
    QStringList reached;
    // Each field is given the focus anew, so a wrong jump from one does not shift the next. The
    // dialog is then cancelled and nothing is stored.
    auto walk = [&](QDialog *d, std::initializer_list<const char *> fields) {
        for (const char *field : fields) {
            auto *w = d->findChild<QWidget *>(QString::fromLatin1(field));
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Return);
            reached << (d->focusWidget() ? d->focusWidget()->objectName() : QString());
        }
        press(d, "cancelExit");
        return d->result();
    };
    h.drivers.push_back([&](QDialog *d) { return walk(d, {"name"}); });
    trigger(list.get(), "N_TitleAdd");
    h.drivers.push_back([&](QDialog *d) { return walk(d, {"name", "amount", "remark"}); });
    trigger(list.get(), frames::cmd::add);
    // The first entry comes from the title's editor, the other three from the content's: name
    // leads to amount, amount to remark, remark to saveNew.
    EXPECT_EQ(reached, (QStringList{"saveNew", "amount", "remark", "saveNew"}));
}

VENDREL_LIVE_BACKENDS(VisitContents);
