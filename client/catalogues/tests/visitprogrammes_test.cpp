// SPDX-License-Identifier: GPL-3.0-or-later
// 促销拜访方案 through a real server: a programme is added with its steps from the step
// dialog, changed, and its steps deleted one by one or all together; the editor's
// checks and the server's duplicate code; the tree and the search narrow the steps.
#include "cataloguetest.h"

#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidgetItemIterator>

using namespace cattest;

namespace {

const QString kList = QStringLiteral("TForm_AA_VisitProgramme");

// Programmes and steps are either inserted directly, for the tests that need them ready before
// open(), or entered through the editor with addStep(). nodes() reads what the tree shows and
// steps() what the database holds, so screen and storage are checked apart.
class VisitProgrammes : public CataloguesTest {
protected:
    // useflag 0 is a programme in use, 1 a stopped one, which the tree leaves out. namecode is
    // given apart from the code so that a search can match it alone.
    qint64 programme(const QString &name, const QString &code, const QString &namecode, int useflag = 0)
    {
        return add("insert into aa_visitprogramme (name, billcode, namecode, useflag) values (?, ?, ?, ?)",
                   {name, code, namecode, useflag}, "visitprogrammeid");
    }
    void step(qint64 programmeId, int days, const QString &remark)
    {
        server->exec("insert into aa_visitprogrammedetail (visitprogrammeid, reminderdate, remark) values (?, ?, ?)",
                     {programmeId, days, remark});
    }
    // Names in the order of the tree, root first; folded nodes are included.
    QStringList nodes(QWidget *form)
    {
        QStringList out;
        auto *tree = form->findChild<QTreeWidget *>("TreeView1");
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            out << (*it)->text(0);
        return out;
    }
    // 新增期限 in the editor, answered by the step dialog with the days and the remark.
    void addStep(QDialog *editor, const QString &days, const QString &remark)
    {
        // push_front makes this the next driver taken, ahead of others still queued, because the
        // step dialog is the next one to open. It has to be queued before the press, which runs
        // the dialog. The values are captured by copy, so the driver does not depend on this
        // call's parameters.
        h.drivers.push_front([=](QDialog *d) {
            EXPECT_EQ(d->objectName(), QStringLiteral("TForm_AA_VisitProgramme_Select1"));
            // The days start at 0 each time: nothing is left over from the step entered before.
            EXPECT_EQ(frametest::text(d, "Edit1"), QStringLiteral("0"));
            type(d, "Edit1", days);
            type(d, "Edit2", remark);
            press(d, "BitBtn1");
            return d->result();
        });
        press(editor, "addRowButton");
    }
    // Gives the stored steps of one programme as "days:remark", shortest days first, for instance
    // "7:一周". scalar() yields a single value, so row n is fetched by its offset until none comes.
    // The order is fixed by the days alone, so the steps compared should differ in them.
    QStringList steps(const QString &code)
    {
        QStringList out;
        for (int n = 0;; ++n) {
            const QVariant step = server->scalar(
                QStringLiteral("select %1 from aa_visitprogrammedetail d join aa_visitprogramme p on "
                               "p.visitprogrammeid = d.visitprogrammeid where p.billcode = ? order by d.reminderdate "
                               "limit 1 offset %2")
                    .arg(QStringLiteral("cast(d.reminderdate as varchar(20)) || ':' || coalesce(d.remark, '')"))
                    .arg(n),
                {code});
            if (!step.isValid() || step.isNull())
                return out;
            out << step.toString();
        }
    }
};

} // namespace

TEST_P(VisitProgrammes, AProgrammeWithTwoStepsIsAddedChangedAndDeleted)
{
    auto list = open(kList);
    ASSERT_TRUE(list);
    EXPECT_EQ(nodes(list.get()), QStringList{"全部"});

    h.clear();
    h.drivers.push_back([&](QDialog *d) {
        type(d, "name", QStringLiteral("空调回访"));
        type(d, "billcode", QStringLiteral("FA01"));
        addStep(d, "7", QStringLiteral("一周"));
        addStep(d, "30", QStringLiteral("一月"));
        addStep(d, "7", QStringLiteral("again")); // days the programme has: nothing, no message
        addStep(d, "７", QStringLiteral("again")); // an input method's digits: the same days
        addStep(d, "abc", QString());             // no number: 0 days
        press(d, "saveExit");
        return d->result();
    });
    trigger(list.get(), frames::cmd::add);
    // The editor was cleared of messages before it opened, so this covers the repeated days and
    // the text without a number as well: neither is reported.
    EXPECT_TRUE(h.shown.isEmpty()) << h.last().toStdString();
    // Five entries leave three steps. Both repeats of 7 are dropped and the first remark 一周 stays;
    // "abc" becomes 0 and sorts first.
    EXPECT_EQ(steps("FA01"), (QStringList{"0:", "7:一周", "30:一月"}));
    EXPECT_EQ(count("select useflag from aa_visitprogramme where billcode = 'FA01'"), 0);
    EXPECT_EQ(nodes(list.get()), (QStringList{"全部", "空调回访"}));
    EXPECT_EQ(column(list.get(), "reminderdate"), (QStringList{"0", "7", "30"}));

    // 修改: the programme of the current step; its first step goes, 停用 is ticked.
    QString shown;
    h.drivers.push_back([&](QDialog *d) {
        shown = frametest::text(d, "name") + frametest::text(d, "billcode");
        type(d, "name", QStringLiteral("冰箱回访"));
        tick(d, "useflag", true);
        // Queued here, just before the button whose question it answers. The row deleted is the
        // current one, the step of 0 days.
        h.answers.push_back(QMessageBox::Yes);
        press(d, "deleteRowButton");
        press(d, "saveExit");
        return d->result();
    });
    trigger(list.get(), frames::cmd::edit);
    EXPECT_EQ(shown, QStringLiteral("空调回访FA01"));
    // Changing the name and deleting one step leave the other two with their days and remarks.
    EXPECT_EQ(steps("FA01"), (QStringList{"7:一周", "30:一月"}));
    EXPECT_EQ(server->scalar("select name from aa_visitprogramme where billcode = 'FA01'").toString(),
              QStringLiteral("冰箱回访"));
    EXPECT_EQ(count("select useflag from aa_visitprogramme where billcode = 'FA01'"), 1);
    EXPECT_EQ(nodes(list.get()), QStringList{"全部"}) << "the tree shows the programmes in use";

    // 删除: the current step; the programme stays.
    h.answers.push_back(QMessageBox::Yes);
    // Of the two steps left, the current one is 7 days, so 30 remains.
    trigger(list.get(), frames::cmd::remove);
    EXPECT_EQ(steps("FA01"), QStringList{"30:一月"});
    EXPECT_EQ(column(list.get(), "reminderdate"), QStringList{"30"});

    // 全部删除: every step of every programme, then the current row's programme.
    const qint64 other = programme(QStringLiteral("洗衣机回访"), QStringLiteral("FA02"), QStringLiteral("XYJ"));
    step(other, 3, QStringLiteral("三天"));
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), frames::cmd::removeAll);
    EXPECT_EQ(count("select count(*) from aa_visitprogrammedetail"), 0);
    EXPECT_EQ(count("select count(*) from aa_visitprogramme where billcode = 'FA01'"), 0);
    EXPECT_EQ(count("select count(*) from aa_visitprogramme where billcode = 'FA02'"), 1);
    EXPECT_TRUE(column(list.get(), "reminderdate").isEmpty());
}

// The editor's checks in their order, the server's refusal of a code in use, and what
// 保存新增 leaves: an empty editor that closes without a question.
TEST_P(VisitProgrammes, TheEditorRefusesWhatThePartRulesOut)
{
    // Takes the code FA01, so that the sixth case meets it on the server. It has no steps and adds
    // nothing to the count of steps below.
    programme(QStringLiteral("冰箱回访"), QStringLiteral("FA01"), QStringLiteral("BXHF"));
    auto list = open(kList);
    ASSERT_TRUE(list);
    // The longest values that are still saved, 50 characters for the name and 25 for the code, as
    // the last case shows; one x more is refused.
    const QString hundred(50, QChar(0x4E00)), fifty(25, QChar(0x4E00));
    struct Case {
        QString name, code;
        bool step;
        QString message; // empty: saved
    };
    // The order matters, since all cases run in one editor. The case without a step must come
    // first: a refused save keeps the steps, so later there is no empty list to refuse.
    const Case cases[] = {
        {"空调", "FA02", false, "明细不能为空，请新增！"},
        {QString(), "FA02", true, "名称不能为空！"},
        {hundred + "x", "FA02", true, "名称太长，请重新输入！"},
        {"空调", QString(), true, "编号不能为空！"},
        {"空调", fifty + "x", true, "编号太长，请重新输入！"},
        {"空调", "FA01", true, "编号"},
        {hundred, fifty, true, QString()},
    };
    QStringList messages;
    int days = 0;
    QString afterSave;
    bool closedQuietly = false;
    h.drivers.push_back([&](QDialog *d) {
        for (const Case &c : cases) {
            type(d, "name", c.name);
            type(d, "billcode", c.code);
            // Counting up gives each step days of its own; days already entered would be dropped
            // without a message, and the total of 6 would not be reached.
            if (c.step)
                addStep(d, QString::number(++days), QString());
            // Comes after the step dialog, so h.last() can only be a message of this save.
            h.clear();
            press(d, "saveNew");
            messages << h.last();
        }
        afterSave = frametest::text(d, "name") + frametest::text(d, "billcode");
        h.clear();
        // No answer is queued for a question here: the editor must count itself unchanged after
        // saveNew and close at once.
        d->close();
        closedQuietly = h.shown.isEmpty() && !d->isVisible();
        return d->result();
    });
    trigger(list.get(), frames::cmd::add);
    ASSERT_EQ(messages.size(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        if (cases[i].message.isEmpty())
            EXPECT_TRUE(messages[i].isEmpty()) << messages[i].toStdString();
        else
            EXPECT_TRUE(messages[i].contains(cases[i].message)) << messages[i].toStdString();
    }
    // The programme inserted at the start and the last case; the five refusals between wrote none.
    EXPECT_EQ(count("select count(*) from aa_visitprogramme"), 2);
    // Six of the seven cases add a step, with days 1 to 6, and the final save stores them
    // together.
    EXPECT_EQ(count("select count(*) from aa_visitprogrammedetail"), 6) << "a refused save keeps its steps on screen";
    EXPECT_TRUE(afterSave.isEmpty()) << afterSave.toStdString();
    EXPECT_TRUE(closedQuietly);
}

// Enter goes from 名称 to 编号 and from 编号 into the steps on 期限列表; a programme
// refused for having no step has the focus put there too.
TEST_P(VisitProgrammes, EnterAndTheRefusalOfNoStepsLeadToTheSteps)
{
    auto list = open(kList);
    ASSERT_TRUE(list);
    QStringList reached;
    QString refusal;
    h.drivers.push_back([&](QDialog *d) {
        auto *steps = d->findChild<QWidget *>(QStringLiteral("aa_visitprogrammedetail"));
        auto *pages = d->findChild<QTabWidget *>();
        // Tells focus inside the steps from focus there while another page is in front: the first
        // gives "steps", the second "hidden". Elsewhere it gives the name of the focused widget.
        auto where = [&] {
            QWidget *f = d->focusWidget();
            if (f && steps && steps->isAncestorOf(f))
                return pages && pages->currentWidget() == steps ? QStringLiteral("steps") : QStringLiteral("hidden");
            return f ? f->objectName() : QString();
        };
        for (const char *field : {"name", "billcode"}) {
            auto *w = d->findChild<QWidget *>(QString::fromLatin1(field));
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Return);
            reached << where();
        }
        type(d, "name", QStringLiteral("空调"));
        type(d, "billcode", QStringLiteral("FA09"));
        // Focus and page are put back, so that the last "steps" is the work of the refusal and not
        // left over from the Enter key.
        d->findChild<QWidget *>(QStringLiteral("name"))->setFocus();
        pages->setCurrentIndex(0);
        h.clear();
        press(d, "saveNew");
        refusal = h.last();
        reached << where();
        press(d, "cancelExit");
        return d->result();
    });
    trigger(list.get(), frames::cmd::add);
    EXPECT_EQ(refusal, QStringLiteral("明细不能为空，请新增！"));
    // Enter from the name, Enter from the code, then the refused save.
    EXPECT_EQ(reached, (QStringList{"billcode", "steps", "steps"}));
    EXPECT_EQ(count("select count(*) from aa_visitprogramme"), 0);
}

TEST_P(VisitProgrammes, TheTreeAndTheSearchNarrowTheSteps)
{
    const qint64 fridge = programme(QStringLiteral("冰箱回访"), QStringLiteral("FA01"), QStringLiteral("BXHF"));
    const qint64 cooler = programme(QStringLiteral("空调回访"), QStringLiteral("KT02"), QStringLiteral("KTHF"));
    // Stopped and without steps: it must be missing from the tree, and it adds no row to the list.
    programme(QStringLiteral("停用方案"), QStringLiteral("TY03"), QStringLiteral("TYFA"), 1);
    step(fridge, 7, QStringLiteral("上门"));
    step(fridge, 30, QStringLiteral("电话"));
    step(cooler, 7, QStringLiteral("电话"));
    auto list = open(kList);
    ASSERT_TRUE(list);
    EXPECT_EQ(nodes(list.get()), (QStringList{"全部", "冰箱回访", "空调回访"}));
    struct Case {
        const char *node; // empty: none chosen
        QString text;     // "-": no search
        QStringList codes;
    };
    // The cases share one open list, each starting from the node and search the one before left.
    // An empty search lifts the last one, as 冰箱回访 shows going from one row back to two. 电话 is
    // found in remarks, KTHF in the namecode. As a wildcard, F_01 would match FA01.
    const Case cases[] = {
        {"", "-", {"FA01", "FA01", "KT02"}},
        {"冰箱回访", "-", {"FA01", "FA01"}},
        {"冰箱回访", "电话", {"FA01"}},
        {"冰箱回访", "", {"FA01", "FA01"}},
        {"全部", "电话", {"FA01", "KT02"}},
        {"全部", "KTHF", {"KT02"}},
        {"空调回访", "上门", {}},
        {"全部", "'", {}},
        // A typed % or _ matches itself, not any text.
        {"全部", "F_01", {}},
        {"全部", "%", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.node) + "/" + c.text.toStdString());
        // The node is chosen before the search, so the text is looked for within that node; the
        // first case does neither and reads the list as it opened.
        if (*c.node)
            clickNode(list.get(), QString::fromUtf8(c.node));
        if (c.text != "-")
            search(list.get(), c.text);
        // One code for each step: FA01 appears twice where both its steps are shown.
        EXPECT_EQ(column(list.get(), "billcode"), c.codes);
    }
}

// Without the add, change and delete rights the list offers only what is left.
TEST_P(VisitProgrammes, TheRightsOfTheItemGuardItsCommands)
{
    // The operator logs in before the list is opened, so the form is built under his rights and
    // not the administrator's.
    loginOperator({"0102002", "0102006"}, QStringLiteral("只看"));
    auto list = open(kList);
    ASSERT_TRUE(list);
    for (const char *c : {"add", "edit", "delete", "deleteAll"})
        EXPECT_FALSE(enabled(list.get(), c)) << c;
    // Shows that the four commands above are off for want of a right and not because the whole
    // list is disabled.
    EXPECT_TRUE(enabled(list.get(), "export"));
}

VENDREL_LIVE_BACKENDS(VisitProgrammes);
