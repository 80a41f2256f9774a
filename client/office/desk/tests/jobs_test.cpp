// SPDX-License-Identifier: GPL-3.0-or-later
// The job windows against a real server on both backends: registration, and the steps of
// handling, approval and deletion when the connection breaks under them.
#include "client/common/clientcontext.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/servercalls.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/tests/frametest.h"
#include "client/testing/scriptedcalls.h"
#include "common/protocol.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace frametest;
using vendrel::client::frames::PagedList;
using vendrel::client::frames::PickerCombo;
using vendrel::client::testing::ScriptedCalls;

namespace {

class JobForms : public AreaFormTest {
protected:
    void SetUp() override
    {
        AreaFormTest::SetUp();
        jobType = add("insert into aa_jobtype (name) values ('投诉')", {}, "jobtypeid");
        customer = add("insert into aa_company (name, customer, linkman, phone) values ('王五', 1, '王五', '027-1')",
                       {}, "companyid");
    }
    qint64 job(int state, const QString &code)
    {
        return add("insert into oa_jobdetail (billcode, billdate, billstate, content, jobtypeid, customerid, opid) "
                   "values (?, ?, ?, '空调不制冷', ?, ?, 1)",
                   {code, QDateTime(QDate(2013, 11, 20), QTime(9, 0)), state, jobType, customer}, "jobdetailid");
    }
    qint64 stateOf(qint64 id)
    {
        return count("select coalesce(max(billstate), -1) from oa_jobdetail where jobdetailid = ?", {id});
    }
    PickerCombo *box(QWidget *form, const char *name)
    {
        return form->findChild<PickerCombo *>(QString::fromLatin1(name));
    }

    qint64 jobType = 0, customer = 0;
};

// 处理完成, 审核通过 and 删除 whose answer never came may have been taken: the window tells
// so and reads its list again, showing what the server holds (the job handled, approved
// or deleted is gone from the list, one not taken is still there and current), where the
// row stayed as it was and a second try was refused as the job had moved on. One that
// never reached the server leaves the row.
TEST_P(JobForms, AStepWhoseAnswerNeverCameShowsWhatTheServerHolds)
{
    const struct {
        const char *form, *command, *failed;
        int from, to; // to -1: deleted
    } windows[] = {
        {"TForm_OA_Job_Result", "N1", "处理完成失败！", 0, 1},
        {"TForm_OA_Job_Finish", "N1", "审核通过失败！", 1, 2},
        {"TForm_OA_Job_Query1", "MenuItem1", "该事务单【删除】失败！", 1, -1},
    };
    int n = 0;
    for (const auto &w : windows)
        for (const auto &l : ScriptedCalls::kLosses) {
            SCOPED_TRACE(std::string(w.form) + ", " + l.what);
            const bool written = l.loss == ScriptedCalls::Loss::AfterRun;
            const qint64 other = job(w.from, QStringLiteral("J%1a").arg(++n));
            const qint64 id = job(w.from, QStringLiteral("J%1b").arg(n));
            auto list = open<PagedList>(QString::fromLatin1(w.form));
            ASSERT_TRUE(list);
            if (auto *period = list->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
                period && QString::fromLatin1(w.form).endsWith(QLatin1String("Query1"))) {
                period->setCurrentIndex(4); // 全部业务
                emit period->activated(4);
            }
            ASSERT_TRUE(list->rows().locate(u"jobdetailid", id));
            const int listed = list->rows().rowCount();
            {
                ScriptedCalls calls(*session);
                calls.breakOn(vendrel::AA_EditBill, 1, l.loss);
                h.clear();
                h.answers.push_back(QMessageBox::Yes);
                trigger(list.get(), QString::fromLatin1(w.command));
            }
            EXPECT_EQ(h.last(), l.lost ? vendrel::client::lostAnswerText() : QString::fromUtf8(w.failed))
                << h.texts().join('|').toStdString();
            EXPECT_EQ(stateOf(id), written ? w.to : w.from);
            EXPECT_EQ(stateOf(other), w.from);
            EXPECT_EQ(list->rows().rowCount(), written ? listed - 1 : listed);
            EXPECT_EQ(list->rows().locate(u"jobdetailid", id), !written);
            if (!written)
                EXPECT_EQ(list->rows().fieldValue(u"jobdetailid").toLongLong(), id) << "the job stays current";
            server->exec("delete from oa_jobdetail");
        }
}

// 临时客户 takes the temporary customer's record; when it cannot be read, the job is no
// longer the formal customer's picked before (his name in the locked box, his id saved
// under 临时客户): the box is empty and the save asks for a customer, nothing written.
// Read again, the temporary customer is taken.
TEST_P(JobForms, TheTemporaryCustomerUnreadLeavesNoCustomer)
{
    auto reg = open<QWidget>(QStringLiteral("TForm_OA_Job_Reg"));
    ASSERT_TRUE(reg);
    box(reg.get(), "BoxRepairmode")->setChosen(jobType, QStringLiteral("投诉"));
    box(reg.get(), "BoxCustomer")->setChosen(customer, QStringLiteral("王五"));
    auto *temporary = reg->findChild<QRadioButton *>(QStringLiteral("RadioButton2"));
    ASSERT_TRUE(temporary);
    {
        ScriptedCalls calls(*session);
        calls.refuseQuery(44, QStringLiteral("读取失败"));
        h.clear();
        temporary->click();
    }
    EXPECT_TRUE(temporary->isChecked());
    EXPECT_FALSE(box(reg.get(), "BoxCustomer")->isEnabled());
    EXPECT_EQ(box(reg.get(), "BoxCustomer")->chosenId(), 0);
    EXPECT_EQ(box(reg.get(), "BoxCustomer")->currentText(), QString());
    h.clear();
    press(reg.get(), QStringLiteral("BitBtn1"));
    EXPECT_EQ(h.last(), QStringLiteral("客户名称不能为空！")) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from oa_jobdetail"), 0);

    press(reg.get(), QStringLiteral("RadioButton1"));
    temporary->click();
    EXPECT_EQ(box(reg.get(), "BoxCustomer")->chosenId(), 1);
    h.clear();
    press(reg.get(), QStringLiteral("BitBtn1"));
    EXPECT_EQ(h.last(), QStringLiteral("保存成功！")) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from oa_jobdetail where customerid = 1"), 1);
}

// The code 单据编号 shows is the one the saved job keeps, and after the save the box shows
// the next one, the debt 0 again.
TEST_P(JobForms, TheShownCodeIsTheSavedJobsAndTheNextJobShowsTheNext)
{
    auto reg = open<QWidget>(QStringLiteral("TForm_OA_Job_Reg"));
    ASSERT_TRUE(reg);
    QStringList saved, shown;
    for (int i = 0; i < 2; ++i) {
        shown << text(reg.get(), QStringLiteral("Edit1"));
        box(reg.get(), "BoxRepairmode")->setChosen(jobType, QStringLiteral("投诉"));
        box(reg.get(), "BoxCustomer")->setChosen(customer, QStringLiteral("王五"));
        type(reg.get(), QStringLiteral("Edit6"), QStringLiteral("1234.5"));
        h.clear();
        press(reg.get(), QStringLiteral("BitBtn1"));
        ASSERT_EQ(h.last(), QStringLiteral("保存成功！")) << h.texts().join('|').toStdString();
        EXPECT_EQ(text(reg.get(), QStringLiteral("Edit6")), QStringLiteral("0"));
        saved << server->scalar("select billcode from oa_jobdetail order by jobdetailid desc").toString();
    }
    EXPECT_FALSE(shown.first().isEmpty());
    EXPECT_EQ(shown, saved);
    EXPECT_NE(saved.first(), saved.last());
}

// After a step the side panel shows the row that became current, not the job just taken
// off the list.
TEST_P(JobForms, ThePanelFollowsTheRowLeftCurrentAfterAStep)
{
    for (const char *form : {"TForm_OA_Job_Result", "TForm_OA_Job_Finish"}) {
        SCOPED_TRACE(form);
        const int state = QString::fromLatin1(form).endsWith(QLatin1String("Result")) ? 0 : 1;
        const qint64 first = job(state, QStringLiteral("J1"));
        const qint64 second = job(state, QStringLiteral("J2"));
        server->exec("update oa_jobdetail set content = billcode || '的内容', advice = billcode || '的意见'");
        auto list = open<PagedList>(QString::fromLatin1(form));
        ASSERT_TRUE(list);
        ASSERT_TRUE(list->rows().locate(u"jobdetailid", first));
        auto memo = [&](const char *name) {
            auto *m = list->findChild<QPlainTextEdit *>(QString::fromLatin1(name));
            return m ? m->toPlainText() : QStringLiteral("<none>");
        };
        EXPECT_EQ(memo("DBMemo1"), QStringLiteral("J1的内容"));
        h.clear();
        h.answers.push_back(QMessageBox::Yes);
        trigger(list.get(), QStringLiteral("N1"));
        ASSERT_EQ(list->rows().rowCount(), 1) << h.texts().join('|').toStdString();
        EXPECT_EQ(list->rows().fieldValue(u"jobdetailid").toLongLong(), second);
        EXPECT_EQ(memo("DBMemo1"), QStringLiteral("J2的内容"));
        if (state == 1)
            EXPECT_EQ(memo("DBMemo2"), QStringLiteral("J2的意见"));
        h.clear();
        h.answers.push_back(QMessageBox::Yes);
        trigger(list.get(), QStringLiteral("N1"));
        EXPECT_TRUE(list->rows().isEmpty());
        EXPECT_EQ(memo("DBMemo1"), QString());
        server->exec("delete from oa_jobdetail");
    }
}

// The advice is stored as typed, over several lines, with quotes and backslashes.
TEST_P(JobForms, TheAdviceIsStoredAsTyped)
{
    const qint64 id = job(0, QStringLiteral("J1"));
    auto list = open<PagedList>(QStringLiteral("TForm_OA_Job_Result"));
    ASSERT_TRUE(list);
    const QString typed = QStringLiteral("换'压缩机\n\\\n第二行 %_ \\'' ;--");
    list->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->setPlainText(typed);
    h.clear();
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), QStringLiteral("N1"));
    EXPECT_EQ(h.last(), QStringLiteral("【处理完成】成功，转入【事务审核】中！")) << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select advice from oa_jobdetail where jobdetailid = ?", {id}).toString(), typed);
}

// 其它操作 stands at the right of the top bar, just before 退出, and pops the list's menu
// up under itself: 事务查询's 删除 is reached by the mouse without a right click.
TEST_P(JobForms, OtherOperationsPopsTheListsMenuUnderItself)
{
    job(1, QStringLiteral("J1"));
    for (const char *form : {"TForm_OA_Job_Result", "TForm_OA_Job_Finish", "TForm_OA_Job_Query1"}) {
        SCOPED_TRACE(form);
        auto list = open<PagedList>(QString::fromLatin1(form));
        ASSERT_TRUE(list);
        auto *others = list->findChild<QAbstractButton *>(QStringLiteral("SpdOperator"));
        auto *close = list->findChild<QAbstractButton *>(QStringLiteral("SpBtClose"));
        ASSERT_TRUE(others && close);
        EXPECT_EQ(others->text(), QStringLiteral("其它操作"));
        EXPECT_TRUE(others->isVisibleTo(list.get()));
        EXPECT_EQ(others->parentWidget(), close->parentWidget());
        auto *bar = others->parentWidget()->layout();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->indexOf(others) + 1, bar->indexOf(close)) << "just before 退出";
        auto *menu = list->findChild<QMenu *>(QStringLiteral("AutoResfreshPop1"));
        ASSERT_TRUE(menu);
        EXPECT_FALSE(menu->isVisible());
        others->click();
        EXPECT_TRUE(menu->isVisible());
        menu->close();
    }
}

// 事务处理's side panel: 事务内容, 处理意见 and 处理结果 over 处理完成, and under it the link
// 在线帮助？, which searches the help for the window's caption.
TEST_P(JobForms, TheHandlingPanelEndsWithItsButtonAndTheHelpLink)
{
    QStringList searched;
    const auto saved = vendrel::client::sharedWindows().knowledgeRetrieval;
    vendrel::client::sharedWindows().knowledgeRetrieval = [&searched](const QString &text) { searched << text; };
    const auto restore = qScopeGuard([&saved] { vendrel::client::sharedWindows().knowledgeRetrieval = saved; });
    auto list = open<PagedList>(QStringLiteral("TForm_OA_Job_Result"));
    ASSERT_TRUE(list);
    auto *side = list->findChild<QWidget *>(QStringLiteral("Panel8"));
    ASSERT_TRUE(side && side->layout());
    QStringList order;
    for (int i = 0; i < side->layout()->count(); ++i)
        if (QWidget *w = side->layout()->itemAt(i)->widget())
            order << (w->objectName().isEmpty() ? static_cast<QLabel *>(w)->text() : w->objectName());
    EXPECT_EQ(order, (QStringList{"事务内容：", "DBMemo1", "处理意见：", "Memo1", "处理结果：", "ComboBox2", "BitBtn1",
                                  "Label5"}));
    auto *help = list->findChild<QLabel *>(QStringLiteral("Label5"));
    ASSERT_TRUE(help);
    EXPECT_EQ(help->text(), QStringLiteral("在线帮助？"));
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_EQ(searched, QStringList{QStringLiteral("事务处理")});
}

// 事务查询 shows the current job's content under the list, behind a splitter, on a page
// captioned 事务内容.
TEST_P(JobForms, TheQueryShowsTheContentOnItsPageUnderTheList)
{
    const qint64 first = job(1, QStringLiteral("J1"));
    job(1, QStringLiteral("J2"));
    server->exec("update oa_jobdetail set content = billcode || '的内容'");
    auto list = open<PagedList>(QStringLiteral("TForm_OA_Job_Query1"));
    ASSERT_TRUE(list);
    auto *period = list->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    ASSERT_TRUE(period);
    period->setCurrentIndex(4); // 全部业务
    emit period->activated(4);
    auto *memo = list->findChild<QPlainTextEdit *>(QStringLiteral("DBMemo1"));
    ASSERT_TRUE(memo);
    auto *page = qobject_cast<QTabWidget *>(memo->parentWidget() ? memo->parentWidget()->parentWidget() : nullptr);
    ASSERT_TRUE(page) << "the memo stands on a page";
    ASSERT_EQ(page->count(), 1);
    EXPECT_EQ(page->tabText(0), QStringLiteral("事务内容"));
    EXPECT_EQ(page->height(), 200);
    EXPECT_TRUE(qobject_cast<QSplitter *>(page->parentWidget())) << "behind a splitter";
    EXPECT_TRUE(memo->isReadOnly());
    ASSERT_TRUE(list->rows().locate(u"jobdetailid", first));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("J1的内容"));
}

// The registration's read-only boxes (单据编号, 客户欠款, 制单人) have the button face,
// the boxes one types into the base colour.
TEST_P(JobForms, TheRegistrationsReadOnlyBoxesHaveTheButtonFace)
{
    auto reg = open<QWidget>(QStringLiteral("TForm_OA_Job_Reg"));
    ASSERT_TRUE(reg);
    const QColor face = reg->palette().color(QPalette::Button);
    ASSERT_NE(face, reg->palette().color(QPalette::Base));
    for (const char *name : {"Edit1", "Edit6", "EditOP", "Edit7", "Edit8", "Edit11", "Edit2"}) {
        SCOPED_TRACE(name);
        auto *e = reg->findChild<QLineEdit *>(QString::fromLatin1(name));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->palette().color(QPalette::Base) == face, e->isReadOnly());
    }
}

// The registration's buttons with their keys: Alt+N a new job, Alt+S the save, Alt+C
// closes the window.
TEST_P(JobForms, TheRegistrationsButtonsAnswerTheirAltKeys)
{
    auto reg = open<QWidget>(QStringLiteral("TForm_OA_Job_Reg"));
    ASSERT_TRUE(reg);
    const struct {
        const char *button, *caption;
        Qt::Key key;
    } buttons[] = {
        {"BitBtn4", "新单(&N)", Qt::Key_N}, {"BitBtn1", "保存新增(&S)", Qt::Key_S}, {"BitBtn3", "退出(&C)", Qt::Key_C}};
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.button);
        auto *button = reg->findChild<QAbstractButton *>(QString::fromLatin1(b.button));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(button->shortcut(), QKeySequence(Qt::ALT | b.key));
    }
    QApplication::setActiveWindow(reg.get());
    type(reg.get(), QStringLiteral("Edit7"), QStringLiteral("赵六"));
    // A key presses a button the way a click does, a moment later.
    QTest::keyClick(reg.get(), Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return text(reg.get(), QStringLiteral("Edit7")).isEmpty(); }, 5000))
        << "Alt+N starts a new job";
    h.clear();
    QTest::keyClick(reg.get(), Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !h.texts().isEmpty(); }, 5000));
    EXPECT_EQ(h.last(), QStringLiteral("事务类别不能为空！")) << "Alt+S runs the save's checks";
    QTest::keyClick(reg.get(), Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reg->isVisible(); }, 5000)) << "Alt+C closes the window";
}

// The remark holds 100 bytes and the content 500 (a Chinese character two): one byte more
// is refused by name before anything is sent, the focus on the box; at the limit the job
// is saved with the text as typed.
TEST_P(JobForms, TheRemarkAndTheContentKeepToTheirBytes)
{
    auto reg = open<QWidget>(QStringLiteral("TForm_OA_Job_Reg"));
    ASSERT_TRUE(reg);
    const QString han(QChar(0x4e00));
    const struct {
        const char *box;
        QString typed;
        const char *told; // 保存成功！ when saved
    } cases[] = {
        {"Edit2", han.repeated(50), "保存成功！"},
        {"Edit2", han.repeated(49) + QStringLiteral("ab"), "保存成功！"},
        {"Edit2", han.repeated(50) + QStringLiteral("a"), "备注内容太长！"},
        {"Edit2", QString(101, QLatin1Char('x')), "备注内容太长！"},
        {"Memo1", han.repeated(250), "保存成功！"},
        {"Memo1", han.repeated(249) + QStringLiteral("a'"), "保存成功！"},
        {"Memo1", han.repeated(250) + QStringLiteral("\n"), "内容太长！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + std::to_string(c.typed.size()));
        const qint64 before = count("select count(*) from oa_jobdetail");
        box(reg.get(), "BoxRepairmode")->setChosen(jobType, QStringLiteral("投诉"));
        box(reg.get(), "BoxCustomer")->setChosen(customer, QStringLiteral("王五"));
        QWidget *typedInto = nullptr;
        if (auto *memo = reg->findChild<QPlainTextEdit *>(QString::fromLatin1(c.box))) {
            memo->setPlainText(c.typed);
            typedInto = memo;
        } else {
            type(reg.get(), QString::fromLatin1(c.box), c.typed);
            typedInto = reg->findChild<QLineEdit *>(QString::fromLatin1(c.box));
        }
        h.clear();
        press(reg.get(), QStringLiteral("BitBtn1"));
        EXPECT_EQ(h.last(), QString::fromUtf8(c.told)) << h.texts().join('|').toStdString();
        const bool saved = QString::fromUtf8(c.told) == QStringLiteral("保存成功！");
        EXPECT_EQ(count("select count(*) from oa_jobdetail"), before + (saved ? 1 : 0));
        if (saved) {
            const char *column = QByteArray(c.box) == "Edit2" ? "remark" : "content";
            EXPECT_EQ(server
                          ->scalar(QStringLiteral("select %1 from oa_jobdetail order by jobdetailid desc")
                                       .arg(QLatin1String(column)))
                          .toString(),
                      c.typed);
        } else {
            EXPECT_EQ(reg->focusWidget(), typedInto);
        }
        press(reg.get(), QStringLiteral("BitBtn4")); // 新单
    }
}

} // namespace

VENDREL_LIVE_BACKENDS(JobForms);
