// SPDX-License-Identifier: GPL-3.0-or-later
// The SMS dialogs against a real server on both backends: what reaches the queue from
// the recipients the dialogs list.
#include "client/office/desk/desk.h"

#include "client/common/clientcontext.h"
#include "client/common/rowset.h"
#include "client/frames/tests/frametest.h"

#include <QPlainTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace frametest;

namespace {

class SmsForms : public AreaFormTest {
protected:
    QStringList queued()
    {
        QStringList out;
        for (const auto &r : server->account().query(QStringLiteral("select mobile from oa_sms order by smsid")).rows)
            out << r.value(0).toString();
        return out;
    }
};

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

VENDREL_LIVE_BACKENDS(SmsForms);

} // namespace
