// SPDX-License-Identifier: GPL-3.0-or-later
// The engineering order entry and the confirm desk: the save checks in their order, the
// amounts a row shows, goods merged into their first row; headless against a real
// server, an order entered and confirmed through the entry form, then taken back and
// deleted on the desk.
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/tests/frametest.h"
#include "client/service/engineering/entryrules.h"

#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::engineering;
using frametest::open;
using frametest::trigger;
using frametest::type;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

namespace {

EntryValues passing()
{
    return {.customerId = 5,
            .startDate = "2026-03-01",
            .endDate = "2026-03-02",
            .discount = "10",
            .rowDiscounts = 10,
            .prepayment = "0",
            .rows = 1};
}

// Each case breaks one thing of an order that passes; where two things are broken the
// earlier check of the form's order speaks.
TEST(EngineeringEntry, ChecksRefuseInTheFormsOrder)
{
    const QString fiftyOne(51, QLatin1Char('x'));
    const QString twentyFiveChinese(25, QChar(0x6c49));
    struct Case {
        const char *name;
        std::function<void(EntryValues &)> change;
        QString message, field;
    };
    const Case cases[] = {
        {"passes", [](EntryValues &) {}, "", ""},
        {"no customer, no rows",
         [](EntryValues &v) {
             v.customerId = 0;
             v.rows = 0;
         },
         "客户名称不能为空，请重新选择！", "customerid"},
        {"no sign date", [](EntryValues &v) { v.startDate.clear(); }, "签订日期不能为空！", "startdate"},
        {"no end date", [](EntryValues &v) { v.endDate.clear(); }, "截止日期不能为空！", "enddate"},
        {"invoice 51 bytes", [&](EntryValues &v) { v.invoiceNo = fiftyOne; }, "发票号码太长！", "invoiceno"},
        {"invoice 25 Chinese characters", [&](EntryValues &v) { v.invoiceNo = twentyFiveChinese; }, "", ""},
        {"discount a cent off", [](EntryValues &v) { v.discount = "10.01"; }, "优惠金额和明细不对应，请核对！",
         "discamount"},
        {"prepayment 0.00 needs nothing", [](EntryValues &v) { v.prepayment = "0.00"; }, "", ""},
        {"prepayment without method",
         [](EntryValues &v) {
             v.prepayment = "5";
             v.chargeDate = "2026-03-01";
         },
         "结算方式不能为空！", "chargetypeid"},
        {"prepayment without date",
         [](EntryValues &v) {
             v.prepayment = "5";
             v.chargeTypeId = 1;
         },
         "结算日期不能为空！", "chargedate"},
        {"contact 51 bytes", [&](EntryValues &v) { v.linkman = fiftyOne; }, "联系人太长！", "linkman"},
        {"phone 51 bytes", [&](EntryValues &v) { v.phone = fiftyOne; }, "联系电话太长！", "phone"},
        {"address 101 bytes", [](EntryValues &v) { v.address = QString(101, QLatin1Char('a')); }, "地址太长！", "adr"},
        {"same day", [](EntryValues &v) { v.endDate = v.startDate; }, "签订日期与截至日期不正确！", "startdate"},
        {"remark 501 bytes", [](EntryValues &v) { v.remark = QString(501, QLatin1Char('a')); }, "备注内容太长！",
         "remark"},
        {"no rows", [](EntryValues &v) { v.rows = 0; }, "明细不能为空，请新增！", "DBGridEh2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EntryValues v = passing();
        c.change(v);
        const EntryRefusal r = checkEntry(v);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.field, c.field);
    }
}

TEST(EngineeringEntry, RowAmountsCapTheSubsidyPerRow)
{
    struct Case {
        double price, cap, goods, subsidy;
    } const cases[] = {{500, 100, 1170, 152.1}, {1000, 100, 2340, 200}, {500, 0, 1170, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.price);
        const RowAmounts a = rowAmounts(2, c.price, 0.17, c.cap);
        EXPECT_DOUBLE_EQ(a.goods, c.goods);
        EXPECT_DOUBLE_EQ(a.subsidy, c.subsidy);
    }
}

// Picking the same goods twice, and scanning it twice, adds to its first row.
TEST(EngineeringEntry, PickedGoodsMergeIntoTheirFirstRow)
{
    RowSet rows;
    rows.setFields({{"goodsid", vendrel::FieldType::Integer},
                    {"storeid", vendrel::FieldType::Integer},
                    {"by_goodsstore", vendrel::FieldType::String},
                    {"by_goodsno", vendrel::FieldType::String},
                    {"by_goodsname", vendrel::FieldType::String},
                    {"by_goodsmodal", vendrel::FieldType::String},
                    {"by_goodsunit", vendrel::FieldType::String},
                    {"by_highsubsidy", vendrel::FieldType::Float},
                    {"qty", vendrel::FieldType::Float},
                    {"newprice", vendrel::FieldType::Float},
                    {"taxrate", vendrel::FieldType::Float},
                    {"discamount", vendrel::FieldType::Float}});
    const QVariantMap air{{"goodsid", 7}, {"tablecode", "G7"}, {"name", "空调"}, {"sprice", 600}, {"lprice1", 550}};
    const QVariantMap fridge{{"goodsid", 8}, {"tablecode", "G8"}, {"name", "冰箱"}, {"sprice", 800}};
    EXPECT_EQ(mergePickedGoods(rows, {air, fridge}, "lprice1"), 2);
    EXPECT_EQ(mergePickedGoods(rows, {air}, "lprice1"), 0);
    EXPECT_EQ(mergePickedGoods(rows, {air}, "lprice1"), 0);
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 3);
    EXPECT_DOUBLE_EQ(rows.value(0, u"newprice").toDouble(), 550);
    EXPECT_DOUBLE_EQ(rows.value(1, u"qty").toDouble(), 1);
    EXPECT_DOUBLE_EQ(rows.value(1, u"newprice").toDouble(), 800) << "no price in the field: the sale price";
}

TEST(EngineeringProgress, LinesAreCheckedInBytesAndQuoted)
{
    const struct {
        QString text;
        bool refused;
    } cases[] = {{QString(50, QLatin1Char('a')), false},
                 {QString(51, QLatin1Char('a')), true},
                 {QString(25, QChar(0x6c49)), false},
                 {QString(25, QChar(0x6c49)) + QLatin1Char('a'), true},
                 {QString(), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(checkProgressText(c.text), c.refused ? QStringLiteral("进度内容太长，请重新输入！") : QString());
    }
    const QStringList r = progressInsertRequest(3, QDateTime(QDate(2026, 3, 1), QTime(8, 30)), 12, "GC'1", "进'场");
    EXPECT_EQ(r, (QStringList{"ep_engineeringruler", "opid,opdate,billid,billcode,opcontent",
                              "3,'2026-03-01 08:30:00',12,'GC''1','进''场'", "engineeringrulerid<0", "",
                              "engineeringrulerid"}));
}

class EngineeringFormsTest : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (!server)
            return;
        customer = server->insert("insert into aa_company (tablecode, name, customer) values ('K1', '工程客户', 1)", {},
                                  "companyid");
        salesman = server->insert("insert into aa_staff (tablecode, name) values ('S1', '业务甲')", {}, "staffid");
        store = server->insert("insert into aa_store (name) values ('主仓')", {}, "storeid");
        goods = server->insert("insert into aa_goods (tablecode, name, sprice, highsubsidy) values ('G1', '空调', 500, "
                               "100)",
                               {}, "goodsid");
    }
    qint64 count(const QString &sql) { return server->scalar(sql).toLongLong(); }
    qint64 customer = 0, salesman = 0, store = 0, goods = 0;
};

TEST_P(EngineeringFormsTest, AnOrderIsEnteredConfirmedTakenBackAndDeleted)
{
    Headless h;
    auto form = open<frames::BillForm>(QStringLiteral("TForm_EP_Engineering"));
    ASSERT_TRUE(form);
    form->picker(QStringLiteral("customerid"))->setChosen(customer, QStringLiteral("工程客户"));
    form->findChild<QDateEdit *>(QStringLiteral("startdate"))->setDate(QDate(2026, 3, 1));
    form->findChild<QDateEdit *>(QStringLiteral("enddate"))->setDate(QDate(2026, 6, 30));

    trigger(form.get(), QStringLiteral("SpeedButton1"));
    EXPECT_EQ(h.last(), QStringLiteral("请先选择业务员！"));
    form->picker(QStringLiteral("salesmanid"))->setChosen(salesman, QStringLiteral("业务甲"));

    // No rows yet: the save says so and sends nothing.
    trigger(form.get(), QStringLiteral("audit"));
    EXPECT_EQ(h.last(), QStringLiteral("明细不能为空，请新增！"));
    EXPECT_EQ(count("select count(*) from ep_engineering"), 0);

    RowSet &rows = form->detail().rows();
    rows.appendRow();
    rows.setValue(0, u"goodsid", goods);
    rows.setValue(0, u"storeid", store);
    rows.setValue(0, u"qty", 2);
    rows.setValue(0, u"newprice", 500);
    rows.setValue(0, u"taxrate", 0.17);
    rows.setValue(0, u"discamount", 0);
    trigger(form.get(), QStringLiteral("audit"));
    EXPECT_EQ(h.last(), QStringLiteral("确定成功！"));
    ASSERT_EQ(count("select count(*) from ep_engineering where billstate = 1"), 1);
    EXPECT_EQ(count("select factamount from ep_engineering"), 1170);
    EXPECT_EQ(form->detail().rows().rowCount(), 0) << "a new order after the save";

    server->exec("update ep_engineering set billdate = current_timestamp");
    auto desk = open<frames::PagedList>(QStringLiteral("TForm_EP_Engineering_Query"));
    ASSERT_TRUE(desk);
    ASSERT_EQ(desk->rows().rowCount(), 1);
    EXPECT_FALSE(frametest::enabled(desk.get(), QStringLiteral("N4"))) << "a confirmed order is not deleted";
    h.answers.push_back(QMessageBox::Yes);
    trigger(desk.get(), QStringLiteral("N2"));
    EXPECT_EQ(count("select billstate from ep_engineering"), 0);
    EXPECT_EQ(desk->rows().fieldValue(u"billstate").toInt(), 0);
    EXPECT_TRUE(frametest::enabled(desk.get(), QStringLiteral("N4")));

    h.answers.push_back(QMessageBox::Yes);
    trigger(desk.get(), QStringLiteral("N4"));
    EXPECT_EQ(count("select count(*) from ep_engineering"), 0);
    EXPECT_EQ(desk->rows().rowCount(), 0);
}

// A line added in the log is the server's: its operator and order code; a refused
// line leaves the log as it was.
TEST_P(EngineeringFormsTest, ProgressLinesAreAddedToTheLog)
{
    const qint64 order = server->insert("insert into ep_engineering (billcode, billstate, customerid) values "
                                        "('GC1', 1, ?)",
                                        {customer}, "engineeringid");
    Headless h;
    auto log =
        open<frames::FrameWindow>(QStringLiteral("TForm_EP_Ruler"), {{"EngineeringId", order}, {"BillCode", "假的"}});
    ASSERT_TRUE(log);
    auto enter = [](const QString &text) {
        return [text](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(text);
            d->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
            return d->result();
        };
    };
    h.drivers.push_back(enter(QString(26, QChar(0x6c49))));
    trigger(log.get(), QStringLiteral("add"));
    EXPECT_EQ(h.last(), QStringLiteral("进度内容太长，请重新输入！"));
    h.drivers.push_back(enter(QStringLiteral("进场施工")));
    trigger(log.get(), QStringLiteral("add"));
    EXPECT_EQ(count("select count(*) from ep_engineeringruler"), 1);
    EXPECT_EQ(server->scalar("select billcode from ep_engineeringruler").toString(), QStringLiteral("GC1"));
    RowSet *rows = log->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->value(0, u"opcontent").toString(), QStringLiteral("进场施工"));
}

VENDREL_LIVE_BACKENDS(EngineeringFormsTest);

} // namespace
