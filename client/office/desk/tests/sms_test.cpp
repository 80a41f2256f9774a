// SPDX-License-Identifier: GPL-3.0-or-later
// The SMS dialogs against a real server on both backends: what reaches the queue from
// the recipients the dialogs list.
#include "client/office/desk/desk.h"

#include "client/common/clientcontext.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/tests/frametest.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace frametest;

namespace {

// A text of blanks and line breaks alone is refused as empty, in either half-width or
// full-width blanks; blanks inside or around a text go as typed.
TEST(SmsText, BlanksAloneAreNoMessage)
{
    const struct {
        const char *typed, *sent, *why;
    } cases[] = {
        {" ", "", "发送内容不能为空，请重新输入！"},
        {"\u3000\u3000", "", "发送内容不能为空，请重新输入！"},
        {" \r\n\t", "", "发送内容不能为空，请重新输入！"},
        {"\r\n", "", "发送内容不能为空，请重新输入！"},
        {" 明天 上门\r\n", " 明天 上门", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        QString why;
        const QString text = vendrel::client::office::smsText(QString::fromUtf8(c.typed), &why);
        EXPECT_EQ(why, QString::fromUtf8(c.why));
        if (why.isEmpty())
            EXPECT_EQ(text, QString::fromUtf8(c.sent));
    }
}

class SmsForms : public AreaFormTest {
protected:
    QStringList queued()
    {
        QStringList out;
        for (const auto &r : server->account().query(QStringLiteral("select mobile from oa_sms order by smsid")).rows)
            out << r.value(0).toString();
        return out;
    }
    // Chooses the template of that name in the dialog's box as a click does.
    static void chooseTemplate(QWidget *dialog, const QString &name)
    {
        auto *box = dialog->findChild<QComboBox *>(QStringLiteral("ComboBox4"));
        ASSERT_NE(box, nullptr);
        const int i = box->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
    static QPlainTextEdit *textBox(QWidget *dialog)
    {
        return dialog->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    }
};

// A chosen template replaces the text with its placeholders filled from what the opener
// gave, each wherever it stands; a value the opener did not give leaves nothing. The
// empty first item leaves the text as typed, and the line breaks of a template go when
// the message is queued.
TEST_P(SmsForms, AChosenTemplateFillsThePlaceholdersFromTheOpenersValues)
{
    add("insert into oa_smscase (name, content) values (?, ?)",
        {QStringLiteral("上门"), QStringLiteral("<客户名称>您好，<客户名称>：<地址>\n<报称故障>明天上门")},
        "smscaseid");
    const struct {
        const char *form;
        QVariantMap args;
        const char *filled;
    } cases[] = {
        {"TForm_OA_Sms_Send1",
         {{QStringLiteral("Edit5"), QStringLiteral("13912345678")},
          {QStringLiteral("CustomerName"), QStringLiteral("王五")},
          {QStringLiteral("Adr"), QStringLiteral("汉口")}},
         "王五您好，王五：汉口\n明天上门"},
        {"TForm_OA_Sms_Send1", {{QStringLiteral("Edit5"), QStringLiteral("13912345678")}}, "您好，：\n明天上门"},
        {"TForm_OA_Sms_Send1",
         {{QStringLiteral("Edit5"), QStringLiteral("13912345678")},
          {QStringLiteral("PlaceholderTexts"),
           QStringList{QStringLiteral("李四"), QString(), QString(), QStringLiteral("武昌"), QString(), QString(),
                       QString(), QString(), QString(), QString(), QString(), QStringLiteral("不制冷，")}}},
         "李四您好，李四：武昌\n不制冷，明天上门"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filled);
        server->exec("delete from oa_sms");
        auto sms = open<QWidget>(QString::fromLatin1(c.form), c.args);
        ASSERT_TRUE(sms);
        QPlainTextEdit *text = textBox(sms.get());
        ASSERT_NE(text, nullptr);
        text->setPlainText(QStringLiteral("已输入"));
        chooseTemplate(sms.get(), QString());
        EXPECT_EQ(text->toPlainText(), QStringLiteral("已输入"));
        chooseTemplate(sms.get(), QStringLiteral("上门"));
        EXPECT_EQ(text->toPlainText(), QString::fromUtf8(c.filled));
        h.clear();
        press(sms.get(), QStringLiteral("BitBtn2"));
        EXPECT_EQ(h.last(), QStringLiteral("加入发送队列成功！")) << h.texts().join('|').toStdString();
        EXPECT_EQ(server->scalar("select content from oa_sms").toString(),
                  QString::fromUtf8(c.filled).remove(QLatin1Char('\n')));
    }
}

// Two ticked rows of one household (the same mobile number) stay two rows of the list,
// named by their contacts, and the household gets the message once.
TEST_P(SmsForms, TheMassDialogQueuesANumberOfTwoRowsOnce)
{
    vendrel::client::RowSet source;
    source.setFields({{QStringLiteral("selectflag"), vendrel::FieldType::Boolean, 0},
                      {QStringLiteral("name"), vendrel::FieldType::String, 50},
                      {QStringLiteral("linkman"), vendrel::FieldType::String, 50},
                      {QStringLiteral("phone"), vendrel::FieldType::String, 50},
                      {QStringLiteral("mobile"), vendrel::FieldType::String, 50}});
    source.appendRow({true, QStringLiteral("甲"), QStringLiteral("张一"), QString(), QStringLiteral("13912345678")});
    source.appendRow(
        {true, QStringLiteral("乙"), QStringLiteral("张二"), QStringLiteral("027-1"), QStringLiteral("13912345678")});
    source.appendRow({true, QStringLiteral("丙"), QStringLiteral("张三"), QString(), QStringLiteral("13812345678")});
    auto mass = open<QWidget>(
        QStringLiteral("TForm_OA_Sms_Send2"),
        {{QStringLiteral("AllRows"), false}, {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&source)}});
    ASSERT_TRUE(mass);
    auto *rows = mass->findChild<vendrel::client::RowSet *>(QStringLiteral("ClientDataSet1"));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(column(*rows, QStringLiteral("name")),
              (QStringList{QStringLiteral("张一"), QStringLiteral("张二"), QStringLiteral("张三")}));
    mass->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("通知"));
    h.clear();
    trigger(mass.get(), QStringLiteral("N4"));
    EXPECT_EQ(h.last(), QStringLiteral("加入发送队列成功！")) << h.texts().join('|').toStdString();
    EXPECT_EQ(queued(), (QStringList{QStringLiteral("13912345678"), QStringLiteral("13812345678")}));
}

// 发送短信's 在线帮助？ searches the knowledge base for the dialog's caption.
TEST_P(SmsForms, TheSingleDialogsHelpLinkSearchesTheKnowledgeBase)
{
    auto sms = open<QWidget>(QStringLiteral("TForm_OA_Sms_Send1"));
    ASSERT_TRUE(sms);
    auto *help = sms->findChild<QLabel *>(QStringLiteral("Label5"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), QStringLiteral("在线帮助？"));
    QStringList searched;
    const auto saved = vendrel::client::sharedWindows().knowledgeRetrieval;
    vendrel::client::sharedWindows().knowledgeRetrieval = [&searched](const QString &t) { searched << t; };
    QTest::mouseClick(help, Qt::LeftButton);
    vendrel::client::sharedWindows().knowledgeRetrieval = saved;
    EXPECT_EQ(searched, QStringList{QStringLiteral("发送短信")});
}

// 发送(&S) and 退出(&C) of the single and the dispatch dialog answer Alt and their letters;
// Esc closes too.
TEST_P(SmsForms, TheDialogsButtonsAnswerTheirCaptionsKeys)
{
    for (const char *form : {"TForm_OA_Sms_Send1", "TForm_OA_Sms_Send3"}) {
        SCOPED_TRACE(form);
        for (const auto &[button, key] : {std::pair{"BitBtn2", Qt::Key_S}, std::pair{"BitBtn1", Qt::Key_C}}) {
            auto sms = open<QWidget>(QString::fromLatin1(form));
            ASSERT_TRUE(sms);
            auto *b = sms->findChild<QToolButton *>(QString::fromLatin1(button));
            ASSERT_NE(b, nullptr) << button;
            EXPECT_EQ(b->shortcut(), QKeySequence(Qt::ALT | key)) << button;
        }
        auto sms = open<QWidget>(QString::fromLatin1(form));
        ASSERT_TRUE(sms);
        QApplication::setActiveWindow(sms.get());
        QTest::keyClick(sms.get(), Qt::Key_C, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sms->isVisible(); }, 5000)) << "Alt+C closes";
        sms = open<QWidget>(QString::fromLatin1(form));
        ASSERT_TRUE(sms);
        QApplication::setActiveWindow(sms.get());
        QTest::keyClick(sms.get(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sms->isVisible(); }, 5000)) << "Esc closes";
    }
}

// The templates, the rules and the SMS query keep their least sizes: a smaller size is
// set back.
TEST_P(SmsForms, TheListsKeepTheirLeastSizes)
{
    const struct {
        const char *form;
        QSize least;
    } cases[] = {
        {"TForm_OA_SmsCase", {430, 500}}, {"TForm_OA_SmsTactics", {577, 418}}, {"TForm_OA_Sms_Query1", {820, 500}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto list = open<QWidget>(QString::fromLatin1(c.form));
        ASSERT_TRUE(list);
        EXPECT_EQ(list->minimumSize(), c.least);
        list->resize(300, 200);
        EXPECT_EQ(list->size(), c.least);
    }
}

// Enter in the rule editor goes from 推送时机 to 内容模版 and from there to the first save
// button the operator may press, passing over 停用标志.
TEST_P(SmsForms, EnterGoesFromTheRulesTemplateToItsFirstEnabledSaveButton)
{
    const qint64 text =
        add("insert into oa_smscase (name, content) values ('完工', '您的机器已修好')", {}, "smscaseid");
    add("insert into oa_smstactics (billtype, smscaseid, useflag) values (0, ?, 0)", {text}, "smstacticsid");
    const struct {
        QStringList rights;
        const char *first;
    } cases[] = {{{"2403102", "2403103", "2403104"}, "saveNew"}, {{"2403102", "2403104"}, "saveExit"}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        loginOperator(c.rights, QStringLiteral("策略员%1").arg(++n));
        auto list = open<QWidget>(QStringLiteral("TForm_OA_SmsTactics"));
        ASSERT_TRUE(list);
        QStringList path;
        h.drivers.push_back([&](QDialog *editor) {
            editor->show();
            editor->activateWindow();
            QApplication::processEvents();
            auto *moment = editor->findChild<QWidget *>(QStringLiteral("billtype"));
            if (!moment)
                return int(QDialog::Rejected);
            moment->setFocus();
            for (int i = 0; i < 2; ++i) {
                QTest::keyClick(editor->focusWidget(), Qt::Key_Return);
                path << (editor->focusWidget() ? editor->focusWidget()->objectName() : QString());
            }
            return int(QDialog::Rejected);
        });
        trigger(list.get(), QStringLiteral("edit"));
        EXPECT_EQ(path, (QStringList{QStringLiteral("smscaseid"), QString::fromLatin1(c.first)}));
    }
}

VENDREL_LIVE_BACKENDS(SmsForms);

} // namespace
