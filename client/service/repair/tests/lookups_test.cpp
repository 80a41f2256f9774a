// SPDX-License-Identifier: GPL-3.0-or-later
// The lookup helper of the repair forms: the list conditions, the customer pick and
// what it fills, the salesman's department, typed % matched literally, the linked
// brand, type and model boxes, catalogue rows made from a typed name (the model's
// name unique within its brand and type, the right checked by the server), the
// quick add of a customer from a typed name and telephone, the Enter chain, and an
// open list closed by mouse presses outside it.
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/main/formregistry.h"
#include "client/service/repair/lookups.h"
#include "client/session/appsrvdisp.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"
#include "common/protocol.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include <QVBoxLayout>
#include <tuple>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::repair;
using vendrel::client::frames::PickerCombo;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;
using vendrel::client::testing::ScriptedCalls;

// ---------------------------------------------------------------- conditions

TEST(RepairLookupConditions, ListsByBoxHeldIdAndTypedText)
{
    // A row is one call of lookupCondition: the form, the box, the typed text, the id the box
    // holds and the ids held by the other boxes. The order family defaults to Repair, so just the
    // installation rows name it, as their last field.
    struct Case {
        RepairForm form;
        LookupBox box;
        const char *typed;
        qint64 held;
        HeldIds ids;
        const char *expected;
        OrderFamily family = OrderFamily::Repair;
    };
    // A const object with no initializer compiles because HeldIds gives its members their starting
    // values; the rows using it expect conditions without a brand, type or department filter.
    const HeldIds none;
    // The strings are compared whole, leading blank included, so a change of spacing fails here
    // though the SQL would mean the same. A held id takes the place of the use filter: provider 9
    // gives (a.companyid=9) with no a.useflag=0, so a record since taken out of use can still be
    // shown. Typed text is escaped: x'y becomes x''y inside the literal, and 5% becomes '%5\%%',
    // where the outer signs are wildcards and the middle one is a plain character.
    const Case cases[] = {
        {RepairForm::Registration, LookupBox::Customer, "", 7, none, "(a.companyid=7) and a.customer=1"},
        {RepairForm::Registration, LookupBox::Customer, "", 0, none, "a.useflag=0 and a.customer=1 and a.companyid>1"},
        {RepairForm::OrderEditor, LookupBox::Shop, "x'y", 0, none,
         " (a.name like '%x''y%' escape '\\' or a.namecode like '%x''y%' escape '\\' or a.tablecode like '%x''y%' "
         "escape '\\') and a.useflag=0 and a.shop=1 and a.companyid>1"},
        {RepairForm::OrderEditor, LookupBox::Provider, "", 0, none,
         "a.useflag=0 and a.provider=1 and a.specialrepair=1"},
        {RepairForm::OrderEditor, LookupBox::ProviderInfo, "", 9, {.brand = 3}, "(a.companyid=9)"},
        {RepairForm::OrderEditor, LookupBox::ProviderInfo, "", 0, none,
         "a.useflag=0 and a.provider=1 and a.rchargeflag2=1"},
        // An installation order's parties are the companies that settle installations.
        {RepairForm::OrderEditor, LookupBox::Provider, "", 0, none, "a.useflag=0 and a.provider=1 and a.ichargeflag1=1",
         OrderFamily::Installation},
        {RepairForm::OrderEditor, LookupBox::ProviderInfo, "x", 0, none,
         " (a.name like '%x%' escape '\\' or a.namecode like '%x%' escape '\\' or a.tablecode like '%x%' escape "
         "'\\') and a.useflag=0 and a.provider=1 and a.ichargeflag2=1",
         OrderFamily::Installation},
        {RepairForm::OrderEditor, LookupBox::Provider, "", 9, none, "(a.companyid=9)", OrderFamily::Installation},
        {RepairForm::Registration,
         LookupBox::Salesman,
         "",
         0,
         {.department = 4},
         " a.useflag=0 and a.salesman=1 and a.departmentid=4"},
        {RepairForm::Registration, LookupBox::Salesman, "li", 0, none,
         " (a.name like '%li%' escape '\\' or a.namecode like '%li%' escape '\\' or a.tablecode like '%li%' escape "
         "'\\') and a.salesman=1 and a.useflag=0"},
        {RepairForm::Registration, LookupBox::Department, "", 0, none, ""},
        {RepairForm::Registration, LookupBox::Priority, "", 2, none, "(a.priorityid=2)"},
        {RepairForm::Registration, LookupBox::Source, "5%", 0, none,
         " (a.name like '%5\\%%' escape '\\' or a.namecode like '%5\\%%' escape '\\')"},
        // The type list follows the brand in the registration and the editor only.
        {RepairForm::Registration,
         LookupBox::RepairType,
         "",
         0,
         {.brand = 3},
         " (a.brandid=3 or a.brandid is null or a.brandid=0)"},
        {RepairForm::OrderEditor,
         LookupBox::RepairType,
         "k",
         0,
         {.brand = 3},
         " (a.brandid=3 or a.brandid is null or a.brandid=0) and (a.name like '%k%' escape '\\' or a.namecode like "
         "'%k%' escape '\\')"},
        {RepairForm::MachineRow, LookupBox::RepairType, "", 0, {.brand = 3}, ""},
        // Models: in use, of the held brand and type; a held model alone.
        {RepairForm::MachineRow, LookupBox::RepairModal, "", 0, none, " a.useflag=0"},
        {RepairForm::Registration,
         LookupBox::RepairModal,
         "",
         0,
         {.brand = 3, .repairType = 5},
         " a.brandid=3 and a.repairtypeid=5 and a.useflag=0"},
        {RepairForm::Registration,
         LookupBox::RepairModal,
         "",
         0,
         {.repairType = 5},
         " a.repairtypeid=5 and a.useflag=0"},
        {RepairForm::Registration, LookupBox::RepairModal, "", 8, {.brand = 3}, "(a.repairmodalid=8)"},
    };
    for (const Case &c : cases) {
        // The trace gives the box and the typed text. Some rows share both, such as the two empty
        // customer rows, and are then told apart by the expected string in the failure message.
        SCOPED_TRACE(boxName(c.box).toStdString() + " " + c.typed);
        EXPECT_EQ(lookupCondition(c.form, c.box, QString::fromUtf8(c.typed), c.held, c.ids, c.family),
                  QString::fromUtf8(c.expected));
    }
}

// The second number is appended after a comma when it adds something: 8801 and 139 give
// "8801,139", while 8801 twice gives one number, and an empty part leaves no stray comma.
TEST(RepairLookupConditions, CustomerPhoneJoinsTelephoneAndADifferentMobile)
{
    EXPECT_EQ(customerPhoneText("8801", "139"), "8801,139");
    EXPECT_EQ(customerPhoneText("8801", "8801"), "8801");
    EXPECT_EQ(customerPhoneText("", "139"), "139");
    EXPECT_EQ(customerPhoneText("", ""), "");
}

// The request is a positional list, so the indexes matter: 0 is the table, 1 the columns, 2 the
// values, 3 the condition that finds a duplicate, 4 the caption and 5 the key column. The live
// tests below read or replace elements by the same positions.
TEST(RepairLookupConditions, NewModelsCarryTheHeldBrandAndTypeInTheirDuplicateTest)
{
    // The name is stored twice, as name and as namecode, and its quote is doubled in the values as
    // well as in the duplicate condition. With brand 3 and type 5 held, K'1 gives
    // 'K''1','K''1',3,5.
    const QVariantList both = catalogueInsertRequest(LookupBox::RepairModal, "K'1", 3, 5);
    ASSERT_EQ(both.size(), 7);
    EXPECT_EQ(both[0], "aa_repairmodal");
    EXPECT_EQ(both[1], "name,namecode,brandid,repairtypeid");
    EXPECT_EQ(both[2], "'K''1','K''1',3,5");
    EXPECT_EQ(both[3], "name='K''1' and isnull(brandid,0)=3 and isnull(repairtypeid,0)=5");
    EXPECT_EQ(both[4], "型号");
    EXPECT_EQ(both[5], "repairmodalid");
    // An id of 0 means none is held, and its column is left out of the insert instead of being
    // written as 0.
    EXPECT_EQ(catalogueInsertRequest(LookupBox::RepairModal, "K", 0, 5)[1], "name,namecode,repairtypeid");
    EXPECT_EQ(catalogueInsertRequest(LookupBox::RepairModal, "K", 0, 0)[1], "name,namecode");
    // Brand 3 and type 5 are passed here too but leave no trace: outside the models a name is
    // tested against the whole table.
    const QVariantList brand = catalogueInsertRequest(LookupBox::Brand, "海尔", 3, 5);
    EXPECT_EQ(brand[1], "name,namecode");
    EXPECT_EQ(brand[3], "name='海尔'");
    // A missing brand is still compared, as 0. A model K without a brand therefore clashes with
    // another K without a brand of the same type, and not with a K that has one.
    EXPECT_EQ(catalogueExistsCondition(LookupBox::RepairModal, "K", 0, 5),
              " a.name='K' and isnull(a.brandid,0)=0 and isnull(a.repairtypeid,0)=5");
    EXPECT_EQ(catalogueExistsCondition(LookupBox::RepairType, "K", 3, 5), " a.name='K'");
}

// ---------------------------------------------------------------- over a real server

namespace {

// A form's fields as the three repair forms name them, with the helper's boxes.
class LookupHost : public QWidget {
public:
    // The helper receives the form kind and this widget, and no field pointers. The edits and
    // check boxes below get their object names so that they can be found from the form, and a
    // field left out or renamed here would no longer be reachable by that name.
    explicit LookupHost(RepairForm form) : lookups(new RepairLookups(form, this))
    {
        auto *l = new QVBoxLayout(this);
        for (LookupBox b : {LookupBox::RepairMode, LookupBox::Customer, LookupBox::Department, LookupBox::Salesman,
                            LookupBox::Brand, LookupBox::RepairType, LookupBox::RepairModal, LookupBox::Shop})
            l->addWidget(lookups->box(b));
        for (const char *n : {"Edit7", "Edit8", "Edit11", "Edit6", "Edit2", "Edit4", "Edit5", "Edit9", "Edit14"}) {
            auto *e = new QLineEdit(this);
            e->setObjectName(QString::fromLatin1(n));
            l->addWidget(e);
        }
        for (const char *n : {"CheckBox1", "CheckBox2"}) {
            auto *c = new QCheckBox(this);
            c->setObjectName(QString::fromLatin1(n));
            l->addWidget(c);
        }
        l->addWidget(lookups->textBox(TextBox::Face));
        l->addWidget(lookups->textBox(TextBox::Trouble));
        l->addWidget(lookups->linkPanel(LinkPanel::Trouble));
        // The chain is installed last, when all the fields above have been created and named.
        lookups->installEnterChain();
    }
    PickerCombo *box(LookupBox b) { return lookups->box(b); }
    // An unknown name yields a null pointer, and the tests use the result without checking it, so
    // a test may ask just for names created in the constructor.
    QLineEdit *edit(const char *name) { return findChild<QLineEdit *>(QString::fromLatin1(name)); }
    RepairLookups *lookups;
};

// The usual course of a test is to insert its rows, make the form with makeHost, type into a box,
// then pick a row or leave the box, and compare the form's fields and the database with what is
// expected. The rows go in first because the lists are read from the server.
class RepairLookupsLive : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        // The steps below go through the server pointer, so they are skipped when the base class
        // has set none up.
        if (!server)
            return;
        // The delay is one value shared by the picker boxes, reached through a static function,
        // and it is set before a form is made. At 0 a typed text is searched for without a pause.
        PickerCombo::defaultSearchDelay() = 0;
        // The temporary customer (company 1, which every account set holds), never listed as a customer.
        server->exec("update aa_company set tablecode='0' where companyid=1");
        // A fatal failure in SetUp keeps the test body from running, so an account set without
        // this row is reported here and not as a puzzling result in some later check.
        ASSERT_EQ(server->scalar("select count(*) from aa_company where companyid=1 and name='临时客户' and customer=1")
                      .toInt(),
                  1);
    }
    void TearDown() override
    {
        // The form goes before the base class takes down its own part, so its boxes don't outlive
        // the connection they read their lists through.
        host.reset();
        LiveServerTest::TearDown();
    }
    // The form is shown because the tests move the focus and open lists, which needs visible
    // widgets. A second call would replace the first form.
    void makeHost(RepairForm form)
    {
        host = std::make_unique<LookupHost>(form);
        host->show();
    }
    // Types into a box as the user does and waits for its list.
    void typeInto(PickerCombo *b, const QString &t)
    {
        b->setFocus();
        b->lineEdit()->setText(t);
        // QLineEdit sends textEdited for a user's typing and not for setText, so the signal is
        // sent by hand; without it the box would not take the new text as typed.
        emit b->lineEdit()->textEdited(t);
        // A failed ASSERT in a helper returns from the helper and not from the test. If the list
        // is already open from an earlier step the wait ends at once, and the processEvents call
        // after it lets pending work run before the rows are read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return b->frameVisible(); }, 10000));
        QApplication::processEvents();
    }
    // The names come in the order of the loaded rows, so a comparison with a list of several names
    // checks the sorting too.
    static QStringList names(PickerCombo *b)
    {
        QStringList out;
        for (int r = 0; r < b->rows().rowCount(); ++r)
            out << b->rows().value(r, u"name").toString();
        return out;
    }
    // The event is sent directly and the real focus does not move. sendEvent returns after the box
    // has dealt with it, including any question it asks, so the answer to that question must be
    // queued before this call.
    static void leave(QWidget *w)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w, &out);
    }
    // A brand or type of 0 is stored as null, which matches what the client does when it leaves
    // the column out. The new model's id is returned.
    qint64 insertModel(const QString &name, qint64 brand, qint64 type, int useflag = 0)
    {
        return server->insert(
            "insert into aa_repairmodal (name, namecode, brandid, repairtypeid, useflag) values (?, "
            "?, ?, ?, ?)",
            {name, name, brand ? QVariant(brand) : QVariant(), type ? QVariant(type) : QVariant(), useflag},
            "repairmodalid");
    }

    // This sends a request straight to the server, past the checks the boxes make, so a refusal
    // seen through it is the server's own. The request is copied because the call takes a variant
    // of its own.
    static frames::WriteAnswer insert(const QVariantList &request)
    {
        return frames::callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in = request;
            return d.AA_Insert1(in, res);
        });
    }

    // Answers and dialog drivers are queued in this object before the step that needs them, and
    // the texts shown are read from it afterwards. Being declared before the form, it is also
    // destroyed after it.
    Headless h;
    std::unique_ptr<LookupHost> host;
};

} // namespace

TEST_P(RepairLookupsLive, CustomerPickFillsContactPhoneSalesmanAndDepartment)
{
    // The three rows build a chain, each needing the id before it: the department, the salesman in
    // it, and the customer with that salesman. The customer row has no department, so the one
    // expected below can come just from the salesman.
    const qint64 dept =
        server->insert("insert into aa_department (name, namecode) values ('二部', 'EB')", {}, "departmentid");
    const qint64 man = server->insert("insert into aa_staff (tablecode, name, namecode, salesman, departmentid) values "
                                      "('S1', '李四', 'LS', 1, ?)",
                                      {dept}, "staffid");
    server->exec("insert into aa_company (tablecode, name, namecode, customer, linkman, phone, mobile, adr, visit, "
                 "salesmanid) values ('C1', '王五家电', 'WWJD', 1, '王五', '8801', '139', '东街1号', 1, ?)",
                 {man});
    makeHost(RepairForm::Registration);
    PickerCombo *customer = host->box(LookupBox::Customer);
    typeInto(customer, "王五");
    // Asserting a single row makes sure that the pick below can take no other customer.
    ASSERT_EQ(names(customer), QStringList{"王五家电"});
    customer->pick();
    EXPECT_GT(customer->chosenId(), 0);
    EXPECT_EQ(host->edit("Edit7")->text(), "王五");
    EXPECT_EQ(host->edit("Edit8")->text(), "8801,139");
    EXPECT_EQ(host->edit("Edit11")->text(), "东街1号");
    EXPECT_EQ(host->edit("Edit6")->text(), "0");
    EXPECT_TRUE(host->findChild<QCheckBox *>("CheckBox2")->isChecked());
    // The held id and the shown text are checked apart, since a box can show a text while holding
    // no id.
    EXPECT_EQ(host->lookups->held(LookupBox::Salesman), man);
    EXPECT_EQ(host->box(LookupBox::Salesman)->currentText(), "李四");
    EXPECT_EQ(host->lookups->held(LookupBox::Department), dept);
    EXPECT_EQ(host->box(LookupBox::Department)->currentText(), "二部");

    // With the department held, the salesman list holds that department's salesmen only.
    server->exec("insert into aa_staff (tablecode, name, namecode, salesman) values ('S2', '李六', 'LL', 1)");
    // The held salesman must be dropped first, because a box that holds an id lists that record
    // alone and the department filter would not show. The second salesman has no department, so
    // the filter leaves him out.
    host->lookups->setHeld(LookupBox::Salesman, 0, QString());
    host->box(LookupBox::Salesman)->showPopup();
    EXPECT_EQ(names(host->box(LookupBox::Salesman)), QStringList{"李四"});
}

TEST_P(RepairLookupsLive, TypedPercentAndUnderscoreMatchThemselves)
{
    // The names come in pairs that differ just where a wildcard would match. Unescaped, 100% would
    // also find 百分之1000店, and 下_ would also find 下划线, as _ stands for any one character.
    for (const char *n : {"百分之100%店", "百分之1000店", "下_划", "下划线"})
        server->exec("insert into aa_company (tablecode, name, namecode, customer) values (?, ?, 'X', 1)",
                     {QString::fromUtf8(n), QString::fromUtf8(n)});
    makeHost(RepairForm::Registration);
    PickerCombo *customer = host->box(LookupBox::Customer);
    typeInto(customer, "100%");
    EXPECT_EQ(names(customer), QStringList{"百分之100%店"});
    typeInto(customer, "下_");
    EXPECT_EQ(names(customer), QStringList{"下_划"});
}

TEST_P(RepairLookupsLive, ModelPickSetsBrandTypeAndPointsAndListsFollowTheHeldIds)
{
    const qint64 haier = server->insert("insert into aa_brand (name, namecode) values ('海尔', 'HE')", {}, "brandid");
    const qint64 other = server->insert("insert into aa_brand (name, namecode) values ('美的', 'MD')", {}, "brandid");
    const qint64 fridge = server->insert("insert into aa_repairtype (name, namecode, brandid, performancepoint) values "
                                         "('冰箱', 'BX', ?, 1.5)",
                                         {haier}, "repairtypeid");
    server->exec("insert into aa_repairtype (name, namecode) values ('通用', 'TY')");
    server->exec("insert into aa_repairtype (name, namecode, brandid) values ('空调', 'KT', ?)", {other});
    insertModel("BCD-1", haier, fridge);
    insertModel("BCD-2", haier, fridge, 1); // no longer in use
    insertModel("KFR-1", other, 0);
    makeHost(RepairForm::Registration);

    PickerCombo *model = host->box(LookupBox::RepairModal);
    typeInto(model, "BCD");
    // BCD-2 matches the typed text but has useflag 1, and KFR-1 is in use but does not match, so
    // one row is left.
    ASSERT_EQ(names(model), QStringList{"BCD-1"});
    model->pick();
    EXPECT_EQ(host->lookups->held(LookupBox::Brand), haier);
    EXPECT_EQ(host->box(LookupBox::Brand)->currentText(), "海尔");
    EXPECT_EQ(host->lookups->held(LookupBox::RepairType), fridge);
    EXPECT_EQ(host->box(LookupBox::RepairType)->currentText(), "冰箱");
    // The points come from the performancepoint of the type the model brings with it, 1.5 for 冰箱.
    EXPECT_EQ(host->edit("Edit14")->text(), "1.5");

    // Editing the brand drops its id only.
    typeInto(host->box(LookupBox::Brand), "海");
    EXPECT_EQ(host->lookups->held(LookupBox::Brand), 0);
    EXPECT_EQ(host->lookups->held(LookupBox::RepairType), fridge);
    EXPECT_GT(host->lookups->held(LookupBox::RepairModal), 0);

    // The type list: the held brand's types and those without a brand.
    host->lookups->setHeld(LookupBox::Brand, haier, "海尔");
    PickerCombo *type = host->box(LookupBox::RepairType);
    // Typing, even an empty text, releases the type held since the model pick; otherwise 冰箱 would
    // be listed alone. 空调 belongs to the other brand and stays out.
    typeInto(type, "");
    EXPECT_EQ(names(type), (QStringList{"冰箱", "通用"}));
}

TEST_P(RepairLookupsLive, ModelMadeFromATypedNameIsUniqueWithinItsBrandAndType)
{
    const qint64 haier = server->insert("insert into aa_brand (name, namecode) values ('海尔', 'HE')", {}, "brandid");
    const qint64 other = server->insert("insert into aa_brand (name, namecode) values ('美的', 'MD')", {}, "brandid");
    const qint64 fridge =
        server->insert("insert into aa_repairtype (name, namecode) values ('冰箱', 'BX')", {}, "repairtypeid");
    insertModel("X-1", other, fridge);
    makeHost(RepairForm::OrderEditor);
    host->lookups->setHeld(LookupBox::Brand, haier, "海尔");
    host->lookups->setHeld(LookupBox::RepairType, fridge, "冰箱");

    // The same name under another brand is a new model of the held brand and type.
    PickerCombo *model = host->box(LookupBox::RepairModal);
    // The recorder must exist before the insert is sent, as the request is read back from it
    // further down.
    ScriptedCalls calls(*session);
    typeInto(model, "X-1");
    // X-1 exists, but under the other brand, so the list for the held brand and type is empty and
    // leaving the box leads to the question.
    EXPECT_TRUE(names(model).isEmpty());
    h.answers.push_back(QMessageBox::Yes);
    leave(model);
    EXPECT_EQ(h.last(), "该机器型号不存在，是否新增？");
    const qint64 made = model->chosenId();
    ASSERT_GT(made, 0);
    EXPECT_EQ(model->currentText(), "X-1");
    EXPECT_EQ(server->scalar("select brandid from aa_repairmodal where repairmodalid=?", {made}).toLongLong(), haier);
    EXPECT_EQ(calls.lastRequest(AA_Insert1).value(1), "name,namecode,brandid,repairtypeid");

    // Typed again within the same brand and type, the name exists: cleared, no question.
    h.clear();
    // The messages were cleared just above; the earlier question would otherwise still count as
    // shown in the check below.
    typeInto(model, "X-1");
    leave(model);
    EXPECT_TRUE(h.shown.isEmpty());
    EXPECT_EQ(model->currentText(), QString());
    EXPECT_EQ(model->chosenId(), 0);

    // The server keeps the rule for a client that skips the check.
    QVariantList dup = catalogueInsertRequest(LookupBox::RepairModal, "X-1", haier, fridge);
    // Element 3 is the duplicate condition the client sends. One that matches no row switches that
    // test off, so the refusal has to come from the server's own rule. The count of 2 is the row
    // of the other brand and the one made above.
    dup[3] = QStringLiteral("repairmodalid<0");
    EXPECT_FALSE(insert(dup).ok);
    EXPECT_EQ(server->scalar("select count(*) from aa_repairmodal where name='X-1'").toLongLong(), 2);
}

TEST_P(RepairLookupsLive, CreatingAModelWithoutTheRightIsRefused)
{
    // The login comes before the form is made, so the form works under this operator from the
    // start. The rights given don't cover the creation of a model.
    loginOperator({"1400102", "1400103"});
    makeHost(RepairForm::MachineRow);
    PickerCombo *model = host->box(LookupBox::RepairModal);
    typeInto(model, "Z-9");
    h.answers.push_back(QMessageBox::Yes);
    leave(model);
    EXPECT_EQ(h.last(), "您没有此项权限，请联系管理员！");
    EXPECT_EQ(model->currentText(), "Z-9"); // the typed text stays, with no id
    EXPECT_EQ(model->chosenId(), 0);

    // The server refuses it as well.
    EXPECT_FALSE(insert(catalogueInsertRequest(LookupBox::RepairModal, "Z-9", 0, 0)).ok);
    EXPECT_EQ(server->scalar("select count(*) from aa_repairmodal where name='Z-9'").toLongLong(), 0);
}

TEST_P(RepairLookupsLive, UnknownCustomerIsOfferedToTheQuickAddWithNameAndTelephoneSplit)
{
    // The registered form writes its arguments into this local variable through a reference, so it
    // must be unregistered before the test ends.
    QVariantMap seen;
    FormRegistry::registerForm("TForm_AA_CustomerItem_Edit2", [&seen](const FormRequest &r, QWidget *owner) {
        seen = r.args;
        auto *d = new QDialog(owner);
        d->setObjectName("TForm_AA_CustomerItem_Edit2");
        return d;
    });
    const qint64 newId = 4242;
    // The driver plays the user in the dialog: it sets the properties a saved dialog hands back
    // and returns its result code. No company 4242 is inserted, so finding that id in the box
    // shows that it was taken from the dialog.
    h.drivers.push_back([&](QDialog *d) {
        d->setProperty("saved", true);
        d->setProperty("companyId", newId);
        d->setProperty("Edit1", "张三");
        d->setProperty("Edit2", "张三");
        d->setProperty("Edit3", "西街2号");
        d->setProperty("Edit4", "13800001111");
        return int(QDialog::Accepted);
    });
    makeHost(RepairForm::Registration);
    // The address already on the form is handed on to the dialog: Edit11 here arrives as Edit3 in
    // the arguments.
    host->edit("Edit11")->setText("西街2号");
    PickerCombo *customer = host->box(LookupBox::Customer);
    typeInto(customer, "张三13800001111");
    EXPECT_TRUE(names(customer).isEmpty());
    h.answers.push_back(QMessageBox::Yes);
    leave(customer);
    FormRegistry::unregisterForm("TForm_AA_CustomerItem_Edit2");
    EXPECT_EQ(h.last(), "该客户资料不存在，是否新增？");
    // The typed text is passed on whole, name and telephone together. The separate values checked
    // further down are those the driver has set.
    EXPECT_EQ(seen.value("typed").toString(), "张三13800001111");
    EXPECT_EQ(seen.value("lockedRole").toString(), "CheckBox1");
    EXPECT_TRUE(seen.value("CheckBox1").toBool());
    EXPECT_EQ(seen.value("Edit3").toString(), "西街2号");
    EXPECT_EQ(customer->chosenId(), newId);
    EXPECT_EQ(customer->currentText(), "张三");
    EXPECT_EQ(host->edit("Edit7")->text(), "张三");
    EXPECT_EQ(host->edit("Edit8")->text(), "13800001111");
    EXPECT_EQ(host->edit("Edit6")->text(), "0");

    // Declined: the box is cleared and the balance shows 0.
    host->edit("Edit6")->setText("12");
    // The balance was set to 12 beforehand, so the 0 at the end must have been written when the
    // offer was declined.
    typeInto(customer, "无名氏");
    h.answers.push_back(QMessageBox::No);
    leave(customer);
    EXPECT_EQ(customer->currentText(), QString());
    EXPECT_EQ(customer->chosenId(), 0);
    EXPECT_EQ(host->edit("Edit6")->text(), "0");
}

TEST_P(RepairLookupsLive, TroubleListFollowsTheMachineTypeAndEnterMovesOn)
{
    const qint64 fridge =
        server->insert("insert into aa_repairtype (name, namecode) values ('冰箱', 'BX')", {}, "repairtypeid");
    server->exec("insert into aa_trouble (tablecode, name, repairtypeid) values ('T1', '不制冷', ?)", {fridge});
    server->exec("insert into aa_trouble (tablecode, name) values ('T2', '漏水')");
    makeHost(RepairForm::MachineRow);
    QComboBox *trouble = host->lookups->textBox(TextBox::Trouble);
    trouble->showPopup();
    EXPECT_EQ(trouble->count(), 3); // the empty first item and both troubles
    trouble->hidePopup();
    host->lookups->setHeld(LookupBox::RepairType, fridge, "冰箱");
    trouble->setEditText("自填");
    trouble->showPopup();
    // The list is filled anew at each opening from the type then held: the empty item and 不制冷
    // remain. 漏水 has no type and drops out, unlike the type list, which keeps types without a
    // brand. The user's own text survives the refill although no item matches it.
    EXPECT_EQ(trouble->count(), 2);
    EXPECT_EQ(trouble->itemText(1), "不制冷");
    EXPECT_EQ(trouble->currentText(), "自填");
    trouble->hidePopup();

    // Enter in 序列号1 goes to 序列号2, in 序列号2 to 报称故障.
    host->edit("Edit4")->setFocus();
    QTest::keyClick(host->edit("Edit4"), Qt::Key_Return);
    // focusWidget of the form tells which child has the focus within it even when its window is
    // not the active one, so this test needn't wait for activation.
    EXPECT_EQ(host->focusWidget(), host->edit("Edit9"));
    QTest::keyClick(host->edit("Edit9"), Qt::Key_Return);
    // The trouble box is editable, so the focus may rest on the box or on the line edit inside it.
    EXPECT_TRUE(host->focusWidget() == trouble || host->focusWidget() == trouble->lineEdit());
}

TEST_P(RepairLookupsLive, ManufacturerBoxesListTheirSettlementPartiesOnly)
{
    // name, provider, shop, in-warranty settlement, information-fee settlement, out of use
    const std::tuple<const char *, int, int, int, int, int> companies[] = {
        {"保内厂", 1, 0, 1, 0, 0}, {"信息费厂", 1, 0, 0, 1, 0}, {"两者厂", 1, 0, 1, 1, 0},
        {"普通厂", 1, 0, 0, 0, 0}, {"停用厂", 1, 0, 1, 1, 1},   {"保内商场", 0, 1, 1, 1, 0},
    };
    int n = 0;
    for (const auto &[name, provider, shop, special, infoFee, unused] : companies)
        server->exec(
            "insert into aa_company (tablecode, name, namecode, provider, shop, specialrepair, rchargeflag2, "
            "useflag) values (?, ?, 'C', ?, ?, ?, ?, ?)",
            {QStringLiteral("P%1").arg(++n), QString::fromUtf8(name), provider, shop, special, infoFee, unused});
    makeHost(RepairForm::OrderEditor);
    // These two boxes are not among those the form lays out, yet box() returns them and their
    // lists can be opened.
    PickerCombo *provider = host->box(LookupBox::Provider);
    PickerCombo *info = host->box(LookupBox::ProviderInfo);
    provider->showPopup();
    // 停用厂 has both settlements but is out of use, 保内商场 has both but is a shop and no provider, and
    // 普通厂 has neither, so two names remain.
    EXPECT_EQ(names(provider), (QStringList{"保内厂", "两者厂"}));
    typeInto(provider, "两者");
    EXPECT_EQ(names(provider), QStringList{"两者厂"});
    info->showPopup();
    EXPECT_EQ(names(info), (QStringList{"信息费厂", "两者厂"}));
    typeInto(info, "信息");
    ASSERT_EQ(names(info), QStringList{"信息费厂"});
    info->pick();
    const qint64 party = host->lookups->held(LookupBox::ProviderInfo);
    EXPECT_GT(party, 0);

    // A held party is listed alone, whatever manufacturer is held.
    host->lookups->setHeld(LookupBox::Provider,
                           server->scalar("select companyid from aa_company where name = '保内厂'").toLongLong(),
                           "保内厂");
    // 保内厂 has no information-fee settlement, yet holding it as manufacturer neither adds to this
    // list nor empties it.
    info->showPopup();
    EXPECT_EQ(names(info), QStringList{"信息费厂"});
}

TEST_P(RepairLookupsLive, AnOpenListClosesOnAPressOutsideItAndItsDropDownButtonTogglesIt)
{
    server->exec("insert into aa_department (name, namecode) values ('一部', 'YB')");
    QWidget elsewhere; // another window of the program, shown before the form
    elsewhere.resize(60, 30);
    elsewhere.show();
    makeHost(RepairForm::Registration);
    // The form has to be the active window before the cases run, so that the press on the other
    // window really comes from outside.
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->isActiveWindow(); }, 10000));
    PickerCombo *department = host->box(LookupBox::Department);
    struct Case {
        const char *what;
        std::function<void()> act;
        bool stays;
    };
    // A case performs one action on an open list and says whether the list is still open
    // afterwards. The wheel turn is one notch down, 120 units, sent straight to the line edit; it
    // must leave the list open, while the presses close it.
    const Case cases[] = {
        {"the wheel over the box's text",
         [&] {
             QWheelEvent wheel(QPointF(5, 5), department->lineEdit()->mapToGlobal(QPointF(5, 5)), QPoint(),
                               QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(department->lineEdit(), &wheel);
         },
         true},
        {"a press in the box's own text", [&] { QTest::mouseClick(department->lineEdit(), Qt::LeftButton); }, false},
        {"a double click in the box's own text", [&] { QTest::mouseDClick(department->lineEdit(), Qt::LeftButton); },
         false},
        {"a press on another field", [&] { QTest::mouseClick(host->edit("Edit7"), Qt::LeftButton); }, false},
        {"a press in another window", [&] { QTest::mouseClick(&elsewhere, Qt::LeftButton); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        typeInto(department, "部");
        // The check in typeInto ends just that helper, so the open list is asserted again here; a
        // list that never opened would otherwise pass as closed in the press cases.
        ASSERT_TRUE(department->frameVisible());
        c.act();
        EXPECT_EQ(department->frameVisible(), c.stays);
    }

    // The drop-down button of the box opens the list and closes it again.
    department->hidePopup();
    QStyleOptionComboBox opt;
    // initFrom fills in the general widget state but not the combo box fields, so these are set by
    // hand. The place of the arrow depends on the style, and asking the style for it keeps the
    // click on the button under any of them.
    opt.initFrom(department);
    opt.editable = true;
    opt.subControls = QStyle::SC_All;
    const QPoint arrow =
        department->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, department).center();
    QTest::mouseClick(department, Qt::LeftButton, {}, arrow);
    EXPECT_TRUE(department->frameVisible());
    EXPECT_EQ(names(department), QStringList{"一部"});
    // This press arrives while the list is open. It has to end closed: if the press first closed
    // the list as one outside it and the button then opened it again, the check below would fail.
    QTest::mouseClick(department, Qt::LeftButton, {}, arrow);
    EXPECT_FALSE(department->frameVisible());

    // A click on a row of the customer list picks it: no question about a new customer.
    server->exec("insert into aa_company (tablecode, name, namecode, customer) values ('C1', '王五家电', 'WWJD', 1)");
    PickerCombo *customer = host->box(LookupBox::Customer);
    typeInto(customer, "王五");
    auto *grid = customer->frame()->findChild<QTableView *>();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->model()->rowCount(), 1);
    // The point lies in the viewport's coordinates, near its top left corner, and finds the first
    // row. The click is sent to the viewport as well, since that is where a table view receives
    // its mouse events.
    const QModelIndex cell = grid->indexAt(QPoint(5, 5));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    // 王五 is just part of the customer's name. If the press on the list were treated as leaving the
    // box, the typed text would count as an unknown customer and the question would appear; the
    // texts shown are printed on failure.
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_GT(customer->chosenId(), 0);
    EXPECT_EQ(customer->currentText(), "王五家电");
    EXPECT_FALSE(customer->frameVisible());
}

// Tests written with TEST_P run just when their fixture is instantiated, so the live tests above
// depend on this line.
VENDREL_LIVE_BACKENDS(RepairLookupsLive);
