// SPDX-License-Identifier: GPL-3.0-or-later
// The cancel-reason dialog: its checks and request without widgets, pick mode handing
// the reason back, and edit mode storing it on an order made through ISRP_CreateBill
// and cancelled with a reason, under both spellings of the callers' fields.
#include "client/service/steps/cancelreason.h"

#include "client/common/clientcontext.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/tests/frametest.h"
#include "client/session/appsrvdisp.h"

#include <QComboBox>
#include <gtest/gtest.h>

using namespace frametest;
using vendrel::FieldType;
using vendrel::client::steps::cancelReasonUpdate;
using vendrel::client::steps::checkCancelReason;

namespace {

// Shows that the remark is measured in bytes with two for a Chinese character, 100 being the last
// length allowed. Counting characters would let 51 of them pass; counting UTF-8 bytes would refuse
// 50 of them, at 150. The last row breaks both rules and pins down which refusal is given.
TEST(CancelReason, ChecksTheReasonAndTheRemarksBytes)
{
    struct Case {
        qint64 reason;
        QString remark;
        // Empty means the input is accepted.
        QString refusal;
    } cases[] = {
        {3, QString(), QString()},
        {3, QString(50, QChar(0x539F)), QString()},                       // 50 Chinese characters: 100 bytes
        {3, QString(51, QChar(0x539F)), QStringLiteral("备注内容太长！")}, // 102 bytes
        {3, QString(100, QLatin1Char('a')), QString()},
        {3, QString(101, QLatin1Char('a')), QStringLiteral("备注内容太长！")},
        {0, QStringLiteral("x"), QStringLiteral("取消原因不能为空，请重新选择！")},
        {0, QString(60, QChar(0x539F)), QStringLiteral("取消原因不能为空，请重新选择！")}, // the reason first
    };
    for (const Case &c : cases)
        EXPECT_EQ(checkCancelReason(c.reason, c.remark), c.refusal) << c.reason << " " << c.remark.size();
}

// The flag picks both the table and its key: false gives rp_repair with repairid, true gives
// is_install with installid. The remark sits inside a quoted SQL literal, so 客户's has to arrive as
// 客户''s or the literal would end early.
TEST(CancelReason, UpdateNamesTheOrdersTableAndDoublesQuotes)
{
    EXPECT_EQ(texts(cancelReasonUpdate(false, 42, 3, QStringLiteral("客户's 原因"))),
              (QStringList{"rp_repair", "uncomment='客户''s 原因',cancelid=3", "repairid=42", "repairid<0", "repairid=42",
                           "0", ""}));
    // An empty remark is still assigned, so an earlier remark is cleared and not left standing.
    EXPECT_EQ(texts(cancelReasonUpdate(true, 7, 1, QString())),
              (QStringList{"is_install", "uncomment='',cancelid=1", "installid=7", "installid<0", "installid=7", "0", ""}));
}

// Prepares a customer and two cancel reasons, and plays the desk that calls the dialog. An edit
// test runs create(), then cancel(), then fillDesk(), and hands `desk` to the dialog as its data
// source. The order matters: the desk's row is a copy read from the server, so it has to be read
// after the reason is stored.
class CancelReasonTest : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        // Without a server nothing can be inserted, and the ids keep their zeros.
        if (!server)
            return;
        customer = server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        // The pick test counts the items of the list, so a further reason added here changes the
        // count it expects.
        noLonger = server->insert("insert into aa_cancel (name) values ('客户不修了')", {}, "cancelid");
        twice = server->insert("insert into aa_cancel (name) values ('重复登记')", {}, "cancelid");
    }

    // An order through ISRP_CreateBill (kind 0 installation, 1 repair).
    qint64 create(int kind)
    {
        const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &result) {
            QVariant m = requestOf({kind, 1, clientContext().currentStaffId()}), c = requestOf({"customerid"}),
                     v = requestOf({customer});
            return d.ISRP_CreateBill(m, c, v, result);
        });
        // A function that returns a value cannot use ASSERT, so a refused creation is recorded and
        // the test goes on with whatever number the answer holds.
        EXPECT_TRUE(a.ok) << a.message.toStdString();
        return a.number(2);
    }
    // The order cancelled with a reason (the desks' 取消维修 / 取消安装).
    void cancel(int kind, qint64 id, qint64 reason, const QString &remark)
    {
        const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &result) {
            // The assignments travel as SQL text and the remark is put in as it is, so it must not
            // contain a single quote.
            QVariant in = requestOf({kind, 2, id, QStringLiteral("cancelid=%1,uncomment='%2'").arg(reason).arg(remark),
                                     clientContext().currentStaffId(), 100});
            return d.ISRP_EditBill(in, result);
        });
        // A failure here leaves only this helper; the calling test continues.
        ASSERT_TRUE(a.ok) << a.message.toStdString();
    }
    // The desk's list: the order's key, reason and remark as its query delivers them.
    void fillDesk(const QString &key, qint64 id)
    {
        // Repair orders are read through query 89 and installations through 75. The condition
        // names a single order, so its row is the only one the dialog can work on.
        ASSERT_TRUE(OpenQuery(desk, queryRequest(0, 0, key == "repairid" ? 89 : 75, 1,
                                                 QStringLiteral(" a.%1=%2").arg(key).arg(id))));
        ASSERT_EQ(desk.rowCount(), 1);
    }
    // Reads the database directly, past the dialog and the desk's row. A column without a value
    // turns into 0 or an empty string in the callers' conversions.
    QVariant stored(const QString &table, const QString &key, qint64 id, const QString &column)
    {
        return server->scalar(QStringLiteral("select %1 from %2 where %3 = ?").arg(column, table, key), {id});
    }
    QComboBox *reasons(QWidget *d) { return d->findChild<QComboBox *>(QStringLiteral("ComboBox2")); }
    // A name that is not in the list gives index -1, which leaves no reason chosen.
    void choose(QWidget *d, const QString &name) { reasons(d)->setCurrentIndex(reasons(d)->findText(name)); }

    Headless h;
    RowSet desk;
    qint64 customer = 0, noLonger = 0, twice = 0;
};

// One dialog is taken through both refusals and then accepted, which shows that a refusal keeps it
// open and usable. A second one is left after a choice was made.
TEST_P(CancelReasonTest, PickModeHandsTheReasonBackAndNothingWhenLeft)
{
    auto d = open<QDialog>("TForm_AA_Cancel");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("取消原因"));
    EXPECT_EQ(reasons(d.get())->currentIndex(), 0);
    EXPECT_EQ(reasons(d.get())->count(), 3) << "the empty item, then the reasons";

    press(d.get(), "BitBtn1");
    EXPECT_EQ(h.last(), QStringLiteral("取消原因不能为空，请重新选择！"));
    EXPECT_TRUE(d->isVisible());
    choose(d.get(), "重复登记");
    // 51 Chinese characters make 102 bytes, two over the limit, so the reason is now accepted and
    // the remark is what gets refused.
    type(d.get(), "Edit1", QString(51, QChar(0x539F)));
    press(d.get(), "BitBtn1");
    EXPECT_EQ(h.last(), QStringLiteral("备注内容太长！"));
    EXPECT_TRUE(d->isVisible());
    type(d.get(), "Edit1", QString());
    press(d.get(), "BitBtn1");
    EXPECT_FALSE(d->isVisible());
    // The result is handed over in properties, which can still be read because the closed dialog
    // object lives on in `d`.
    EXPECT_EQ(d->property("CancelId").toLongLong(), twice);
    EXPECT_EQ(d->property("CancelRemark").toString(), QString());

    // Left with 取消(&C) after choosing: no reason for the desk.
    d = open<QDialog>("TForm_AA_Cancel", {{"EditMode", 0}});
    choose(d.get(), "客户不修了");
    press(d.get(), "BitBtn2");
    EXPECT_EQ(d->property("CancelId").toLongLong(), 0);
    // Both messages are the refusals of the first dialog; accepting it and leaving the second
    // added none.
    EXPECT_EQ(h.shown.size(), 2);
}

// Runs the same edit twice, once per spelling, and compares three places afterwards: the order in
// the database, the desk's row, and the row's pending changes.
TEST_P(CancelReasonTest, EditModeStoresTheReasonOnTheOrderAndInTheCallersRow)
{
    struct Case {
        const char *spelling;
        int kind;
        QVariantMap args;
        QString table, key;
    } cases[] = {
        {"EditMode/InstallFlag", 1, {{"EditMode", 1}, {"InstallFlag", 0}}, "rp_repair", "repairid"},
        {"EditCurrentRow/ForInstallation", 0, {{"EditCurrentRow", true}, {"ForInstallation", true}}, "is_install",
         "installid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spelling);
        h.clear();
        const qint64 id = create(c.kind);
        // The order needs a stored reason first, since the dialog does not give one to an order
        // that has none.
        cancel(c.kind, id, noLonger, QStringLiteral("旧备注"));
        fillDesk(c.key, id);
        QVariantMap args = c.args;
        args.insert(QStringLiteral("DataSource1"), QVariant::fromValue<QObject *>(&desk));
        auto d = open<QDialog>("TForm_AA_Cancel", args);
        EXPECT_EQ(reasons(d.get())->currentText(), QStringLiteral("客户不修了")) << "the stored reason";
        EXPECT_EQ(text(d.get(), "Edit1"), QStringLiteral("旧备注"));

        choose(d.get(), "重复登记");
        // The closing quote checks the whole way: doubled for the SQL text, it must come back as a
        // single one from the database and in the row.
        type(d.get(), "Edit1", QStringLiteral("登记了两次'"));
        press(d.get(), "BitBtn1");
        EXPECT_FALSE(d->isVisible()) << h.texts().join('|').toStdString();
        EXPECT_EQ(stored(c.table, c.key, id, "cancelid").toLongLong(), twice);
        EXPECT_EQ(stored(c.table, c.key, id, "uncomment").toString(), QStringLiteral("登记了两次'"));
        // The desk is not read again in between, so these values were put into its row by the
        // dialog, the reason's name included.
        EXPECT_EQ(desk.fieldValue(u"cancelid").toLongLong(), twice);
        EXPECT_EQ(desk.fieldValue(u"uncomment").toString(), QStringLiteral("登记了两次'"));
        EXPECT_EQ(desk.fieldValue(u"by_cancel").toString(), QStringLiteral("重复登记")) << "the list's 取消原因";
        // The row already matches the server, so its new values must not count as edits still to
        // be saved.
        EXPECT_FALSE(desk.hasChanges());
    }
}

// The order is created but not cancelled, so there is no reason to edit. The first press fails for
// want of a choice, the second although a reason is chosen.
TEST_P(CancelReasonTest, EditModeOnAnOrderWithoutReasonIsRefusedAndStaysOpen)
{
    const qint64 id = create(1);
    fillDesk("repairid", id);
    auto d = open<QDialog>("TForm_AA_Cancel",
                           {{"EditMode", 1}, {"DataSource1", QVariant::fromValue<QObject *>(&desk)}});
    // Pick mode starts on the empty item at index 0, whereas here nothing is selected at all; both
    // are refused with the same text.
    EXPECT_EQ(reasons(d.get())->currentIndex(), -1) << "no reason stored: none chosen";
    press(d.get(), "BitBtn1");
    EXPECT_EQ(h.last(), QStringLiteral("取消原因不能为空，请重新选择！"));

    choose(d.get(), "重复登记");
    press(d.get(), "BitBtn1");
    EXPECT_TRUE(h.last().contains(QStringLiteral("没有取消原因"))) << h.last().toStdString();
    EXPECT_TRUE(d->isVisible());
    // The refused edit must leave no trace on either side; a missing reason reads as 0.
    EXPECT_EQ(stored("rp_repair", "repairid", id, "cancelid").toLongLong(), 0);
    EXPECT_EQ(desk.fieldValue(u"cancelid").toLongLong(), 0);
}

VENDREL_LIVE_BACKENDS(CancelReasonTest);

} // namespace
