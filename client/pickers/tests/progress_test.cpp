// SPDX-License-Identifier: GPL-3.0-or-later
// The service progress dialog through a real server on both backends, with step
// rules of the test standing in for the order areas': only what changed is sent (the
// remark alone, the progress alone, nothing at all), an empty progress is refused,
// delivery orders go through the bill save of family 4 with the step run after it,
// a refusal keeps the desk's row and the dialog, a name typed and not picked is settled
// before 确定 reads the box, and a success writes the desk's row.
#include "client/common/detaillists.h"
#include "client/common/rowset.h"
#include "client/frames/pickers.h"
#include "client/frames/tests/frametest.h"
#include "client/pickers/pickerforms.h"
#include "server/core/billregistry.h"
#include "server/core/procedures.h"
#include "server/core/servicerules.h"
#include "server/core/tableregistry.h"

#include <QLineEdit>

using namespace vendrel;
using namespace frametest;
namespace rules = vendrel::server::servicerules;

namespace {

constexpr int kDeliveryAction = 11;

// What the step rules of the test saw, in order.
QStringList &seen()
{
    static QStringList s;
    return s;
}

class ProgressDialogTest : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (!server)
            return;
        seen().clear();
        desk.setFields({{"repairid", FieldType::Integer},
                        {"expressid", FieldType::Integer},
                        {"by_serviceplan", FieldType::String},
                        {"serviceplanid", FieldType::Integer},
                        {"serviceplanremark", FieldType::String}});
        desk.appendRow({QVariant(41), QVariant(42), QVariant("待上门"), QVariant(3), QVariant("周一")});
        desk.acceptChanges();
        desk.first();
    }
    // The dialog of a desk, shown; runs a driver and answers what it left.
    std::unique_ptr<QDialog> openDialog(int orderKind, int action)
    {
        return open<QDialog>("TForm_AA_Serviceplan_Select1", {{"orderKind", orderKind},
                                                              {"progressAction", action},
                                                              {"listRows", QVariant::fromValue<QObject *>(&desk)}});
    }
    static PickerCombo *plan(QDialog *d) { return d->findChild<PickerCombo *>("ComboBox1"); }

    RowSet desk;
    Headless h;
    // The repair order's steps: the change records its SET list, the step its action;
    // a SET list naming "拒绝" is refused.
    rules::ScopedRule change{"rp_editbill", [](server::ProcCall &p) {
                                 seen() << "change " + QString::number(p.integer("@iTbid")) + " " +
                                               p.text("@strFldContent");
                                 if (p.text("@strFldContent").contains(QStringLiteral("拒绝")))
                                     return p.refuse(QStringLiteral("该单据状态已改变！"));
                                 return 0;
                             }};
    rules::ScopedRule step{"rp_processbill", [](server::ProcCall &p) {
                               seen() << "step " + QString::number(p.integer("@iFlag"));
                               return 0;
                           }};
};

} // namespace

TEST(ProgressRequests, SetListsAndRequests)
{
    const struct {
        qint64 chosen, shown;
        QString remark, shownRemark, set;
    } cases[] = {
        {3, 3, "周二", "周一", "serviceplanremark='周二'"},
        {5, 3, "周一", "周一", "serviceplanid=5"},
        {5, 3, "O'K", "", "serviceplanid=5,serviceplanremark='O''K'"},
        {3, 3, "周一", "周一", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(progressSetList(c.chosen, c.shown, c.remark, c.shownRemark), c.set) << c.set.toStdString();
    EXPECT_EQ(texts(progressStepRequest(2, 41, "serviceplanid=5", 7, 29)),
              (QStringList{"1", "2", "41", "serviceplanid=5", "7", "29", ""}));
    EXPECT_EQ(texts(progressDeliveryRequest(42, "serviceplanid=5", 7, 11)),
              (QStringList{"4", "11", "2", "42", "expressid", "", "serviceplanid=5", "0", "0", "0", "7", "1", ""}));
    EXPECT_EQ(orderKeyColumn(0), "expressid");
    EXPECT_EQ(orderKeyColumn(3), "engineeringid");
}

TEST_P(ProgressDialogTest, SendsOnlyWhatChangedAndWritesTheDesksRow)
{
    // The remark alone.
    auto d = openDialog(2, 29);
    ASSERT_TRUE(d);
    EXPECT_EQ(plan(d.get())->currentText(), "待上门");
    type(d.get(), "Edit1", "周二 O'K");
    press(d.get(), "BitBtn1");
    EXPECT_EQ(seen(), (QStringList{"change 41 serviceplanremark='周二 O''K'", "step 29"}));
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(desk.fieldValue(u"serviceplanremark").toString(), "周二 O'K");

    // The progress alone (as a pick leaves it).
    seen().clear();
    d = openDialog(2, 29);
    plan(d.get())->setChosen(5, "已上门");
    press(d.get(), "BitBtn1");
    EXPECT_EQ(seen().value(0), "change 41 serviceplanid=5");
    EXPECT_EQ(desk.fieldValue(u"serviceplanid").toInt(), 5);
    EXPECT_EQ(desk.fieldValue(u"by_serviceplan").toString(), "已上门");

    // Nothing changed: closed without a call.
    seen().clear();
    ScriptedCalls calls(*session);
    d = openDialog(2, 29);
    press(d.get(), "BitBtn1");
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(calls.count(ISRP_EditBill), 0);
    EXPECT_TRUE(h.shown.isEmpty());
}

TEST_P(ProgressDialogTest, EmptyProgressAndRefusalsKeepTheDialogAndTheRow)
{
    auto d = openDialog(2, 29);
    ASSERT_TRUE(d);
    plan(d.get())->setChosen(0, QString()); // the box cleared and left
    press(d.get(), "BitBtn1");
    EXPECT_EQ(h.last(), "服务进度不能为空，请重新选择！");
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(seen().isEmpty());

    // A progress typed over the order's and not picked, 确定's key leaving the focus in the
    // box: settled as leaving the box settles it, emptied and refused, nothing sent.
    plan(d.get())->setChosen(3, "待上门");
    typeUnpicked(plan(d.get()), "已上门");
    h.clear();
    press(d.get(), "BitBtn1");
    EXPECT_EQ(h.texts(), QStringList{"服务进度不能为空，请重新选择！"});
    EXPECT_EQ(plan(d.get())->currentText(), QString());
    EXPECT_TRUE(seen().isEmpty());

    plan(d.get())->setChosen(3, "待上门");
    type(d.get(), "Edit1", "拒绝");
    RowSet pending; // a batch left pending is cleared after any attempt
    pending.setFields({{"detailid", FieldType::Integer}, {"qty", FieldType::Integer}});
    pending.appendRow({QVariant(), QVariant(2)});
    BuildDetailChangeLists(pending, "detailid");
    ASSERT_EQ(detailBatch().insertCount, 1);
    press(d.get(), "BitBtn1");
    EXPECT_EQ(h.last(), "该单据状态已改变！");
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(desk.fieldValue(u"serviceplanremark").toString(), "周一");
    EXPECT_EQ(detailBatch().insertCount, 0);
    EXPECT_TRUE(detailBatch().insertStrings().isEmpty());

    // The connection gone: before the request went out the update failed; after, its
    // outcome is not known and is told as a lost connection.
    for (const auto &[loss, shown] : {std::pair{ScriptedCalls::Loss::Request, QStringLiteral("更新服务进度失败！")},
                                      std::pair{ScriptedCalls::Loss::Answer, client::lostAnswerText()}}) {
        ScriptedCalls calls(*session);
        calls.breakOn(ISRP_EditBill, 1, loss);
        type(d.get(), "Edit1", "周三");
        press(d.get(), "BitBtn1");
        EXPECT_EQ(h.last(), shown);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(desk.fieldValue(u"serviceplanremark").toString(), "周一");
    }
}

TEST_P(ProgressDialogTest, DeliveryOrdersGoThroughTheBillSave)
{
    // The delivery area's save and step, as a test procedure of family 4.
    server::ProcedureRegistry::instance().add("pickers_test_ex_edit", [](server::ProcCall &p) {
        seen() << "edit " + QString::number(p.integer("@iTbid")) + " " + p.text("@strFldContent");
        return 0;
    });
    server::ProcedureRegistry::instance().add("pickers_test_ex_step", [](server::ProcCall &p) {
        seen() << "step " + QString::number(p.integer("@iFlag"));
        return 0;
    });
    namespace bills = vendrel::server::bills;
    bills::registerKind(bills::Delivery, kDeliveryAction, bills::Step::Edit, "pickers_test_ex_edit");
    bills::registerKind(bills::Delivery, kDeliveryAction, bills::Step::Audit, "pickers_test_ex_step");
    server::tables::Registry::instance().add(
        server::tables::BillRule{.family = bills::Delivery, .kind = kDeliveryAction, .change = {"*"}, .audit = {"*"}});

    auto d = openDialog(0, kDeliveryAction);
    ASSERT_TRUE(d);
    plan(d.get())->setChosen(6, "已送达");
    press(d.get(), "BitBtn1");
    bills::unregisterKind(bills::Delivery, kDeliveryAction);
    server::tables::Registry::instance().removeBill(bills::Delivery, kDeliveryAction);
    EXPECT_EQ(seen(), (QStringList{"edit 42 serviceplanid=6", "step 11"}));
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(desk.fieldValue(u"serviceplanid").toInt(), 6);
}

// The keyboard way through the dialog: a progress typed and picked with Enter goes on to
// the remark, Enter there to 确定, and Enter on it saves.
TEST_P(ProgressDialogTest, EnterRunsFromThePickOverTheRemarkToConfirm)
{
    server->exec("insert into aa_serviceplan (name, namecode) values ('已上门', 'YSM')");
    const qint64 plannedId =
        server->scalar("select serviceplanid from aa_serviceplan where name='已上门'").toLongLong();
    auto d = openDialog(2, 29);
    ASSERT_TRUE(d);
    QApplication::processEvents();
    PickerCombo *box = plan(d.get());
    box->setFocus();
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), "YSM");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return box->frameVisible() && box->findChild<RowSet *>()->rowCount() == 1; }, 10000));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(box->chosenId(), plannedId);
    ASSERT_EQ(QApplication::focusWidget(), d->findChild<QLineEdit *>("Edit1")) << "the pick goes on to the remark";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), d->findChild<QPushButton *>("BitBtn1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(seen().value(0), QStringLiteral("change 41 serviceplanid=%1").arg(plannedId));
    EXPECT_FALSE(d->isVisible());
}

VENDREL_LIVE_BACKENDS(ProgressDialogTest);
