// SPDX-License-Identifier: GPL-3.0-or-later
// The sale-bill pickers and their filter headless through a real server on both
// backends: the sale-out picker serving its callers (a return of a retail sale, purpose
// 0, and the installation registration's take-over of a sale bill, purpose 3, whose rows
// to install count against their quantity when installrefersale is on and against what
// left the store when it is off, less the installation orders of the row or of its
// delivery rows), and the conditions of 高级查询.
#include "client/common/clock.h"
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/frames/tests/frametest.h"
#include "client/main/sessionsettings.h"
#include "client/sales/quotepicker.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <array>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::sales;
using namespace frametest;

namespace {

class SalePickers : public AreaFormTest {
protected:
    void SetUp() override
    {
        AreaFormTest::SetUp();
        saved = sessionSettings();
        customer = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        goods = add("insert into aa_goods (tablecode, name, goodsflag, goodsmodal) values ('K1', '空调', 1, 'KF-35')", {},
                    "goodsid");
    }
    void TearDown() override
    {
        sessionSettings() = saved;
        AreaFormTest::TearDown();
    }
    // An audited sale-out with one row to install.
    qint64 sale(int typeflag, double qty, double outin, double returned = 0, double discount = 0)
    {
        const qint64 id = add("insert into ss_sale (billcode, billdate, billtype, typeflag, billstate, customerid, "
                              "linkman) values ('XS1', '2024-06-01 00:00:00', 0, ?, 1, ?, '李四')",
                              {typeflag, customer}, "saleid");
        server->exec("insert into ss_saledetail (saleid, goodsid, qty, outinqty, referqty, oldprice, disc, newprice, "
                     "install, taxrate, goodsamount, discamount) values (?, ?, ?, ?, ?, 100, 1, 100, 1, 0, ?, ?)",
                     {id, goods, qty, outin, returned, qty * 100, discount});
        return id;
    }
    // The picker as the registered form opens it, on all its bills.
    std::unique_ptr<frames::FrameWindow> picker(int purpose)
    {
        auto p = open<frames::FrameWindow>("TForm_SS_Sale_Select1", {{"QuoteKind", purpose}});
        if (auto *range = p ? p->findChild<QComboBox *>("ComboBox2") : nullptr) {
            range->setCurrentIndex(2);
            emit range->activated(2);
        }
        return p;
    }
    SessionSettings saved;
    qint64 customer = 0, goods = 0;
};

TEST_P(SalePickers, PurposesOfferTheirBills)
{
    sale(0, 2, 0);
    sale(1, 1, 1);
    struct Case {
        int purpose;
        bool installReferSale;
        int bills;
    } cases[] = {
        {0, false, 1}, // the retail sale
        {1, false, 1}, // the wholesale one
        {3, true, 2},  // both have a machine to install, counted against qty
        {3, false, 1}, // only what left the store counts
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.purpose << " " << c.installReferSale);
        sessionSettings().installrefersale = c.installReferSale;
        auto p = picker(c.purpose);
        ASSERT_TRUE(p);
        EXPECT_EQ(quoteHeaders(*p)->rows().rowCount(), c.bills) << h.texts().join('|').toStdString();
    }
    // An installation order quoting the row takes its one machine out of the offer.
    const qint64 row = count("select saledetailid from ss_saledetail d join ss_sale s on s.saleid = d.saleid "
                             "where s.typeflag = 1");
    server->exec("insert into is_install (billcode, billstate, customerid, referbilltype, referbillid) "
                 "values ('AZ1', 0, ?, 1, ?)",
                 {customer, row});
    sessionSettings().installrefersale = false;
    EXPECT_EQ(quoteHeaders(*picker(3))->rows().rowCount(), 0);
    // Cancelled, its cancel waiting at the audit desk, it holds the machine no more.
    server->exec("update is_install set cancelid = 1, billstate = 2 where billcode = 'AZ1'");
    EXPECT_EQ(quoteHeaders(*picker(3))->rows().rowCount(), 1);
    server->exec("update is_install set cancelid = 0, billstate = 0 where billcode = 'AZ1'");

    // Orders made from a delivery row of the retail sale's two machines count as well.
    sessionSettings().installrefersale = true;
    const qint64 retailRow = count("select saledetailid from ss_saledetail d join ss_sale s on s.saleid = d.saleid "
                                   "where s.typeflag = 0");
    const qint64 delivery = add("insert into ex_express (billcode, billtype, billstate) values ('PS1', 0, 2)", {},
                                "expressid");
    const qint64 deliveryRow = add("insert into ex_expressdetail (expressid, goodsid, qty, referbilltype, referbillid) "
                                   "values (?, ?, 2, 1, ?)",
                                   {delivery, goods, retailRow}, "expressdetailid");
    // An order of another delivery row, not of this sale, takes nothing.
    const qint64 unrelated = add("insert into ex_expressdetail (expressid, goodsid, qty, referbilltype, referbillid) "
                                 "values (?, ?, 2, 0, 0)",
                                 {delivery, goods}, "expressdetailid");
    const struct {
        qint64 row;
        int offered;
    } orders[] = {{unrelated, 1}, {deliveryRow, 1}, {deliveryRow, 0}};
    int n = 0;
    for (const auto &o : orders) {
        SCOPED_TRACE(++n);
        server->exec("insert into is_install (billcode, billstate, customerid, referbilltype, referbillid) "
                     "values (?, 0, ?, 4, ?)",
                     {QStringLiteral("AZD%1").arg(n), customer, o.row});
        EXPECT_EQ(quoteHeaders(*picker(3))->rows().rowCount(), o.offered) << h.texts().join('|').toStdString();
    }
    // A sale whose one machine a return takes back has none to install.
    sale(1, 1, 1, 1);
    EXPECT_EQ(quoteHeaders(*picker(3))->rows().rowCount(), 0) << h.texts().join('|').toStdString();
}

TEST_P(SalePickers, ARetailReturnQuotesWhatIsLeftOfTheSale)
{
    const qint64 id = sale(0, 3, 3, 1);
    auto bill = open<frames::BillForm>("TForm_SS_Sale1");
    ASSERT_TRUE(bill);
    qobject_cast<QComboBox *>(bill->control("billtype"))->setCurrentIndex(1);
    h.drivers.push_back([](QDialog *d) {
        auto *range = d->findChild<QComboBox *>("ComboBox2");
        range->setCurrentIndex(2);
        emit range->activated(2);
        tickRows(*d->findChild<RowSet *>("ClientDataSet2"), Tick::All);
        press(d, "SpeedButton8");
        return int(QDialog::Accepted);
    });
    trigger(bill.get(), "MenuItem2");
    RowSet &rows = bill->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 2) << "sold less returned";
    EXPECT_EQ(rows.value(0, u"referbilltype").toInt(), 2);
    EXPECT_EQ(rows.value(0, u"referbillid").toLongLong(),
              count("select saledetailid from ss_saledetail where saleid = ?", {id}));
    EXPECT_EQ(bill->value("linkman"), "李四");
}

// A return of a sale row sold with a discount amount pays back what the customer paid for
// the units it takes: the row bears the part of the sale row's 优惠金额 its units not yet
// returned bore, and the bill's 优惠金额 and amount due follow.
TEST_P(SalePickers, ARetailReturnBearsTheSaleRowsDiscountOfTheUnitsLeft)
{
    const struct {
        double sold, returned, discount, borne;
    } cases[] = {{3, 0, 30, 30}, {3, 1, 30, 20}, {3, 2, 10, 3.3333}, {3, 0, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sold << " sold, " << c.returned << " returned, " << c.discount);
        server->exec("delete from ss_saledetail");
        server->exec("delete from ss_sale");
        sale(0, c.sold, c.sold, c.returned, c.discount);
        auto bill = open<frames::BillForm>("TForm_SS_Sale1");
        ASSERT_TRUE(bill);
        qobject_cast<QComboBox *>(bill->control("billtype"))->setCurrentIndex(1);
        h.drivers.push_back([](QDialog *d) {
            auto *range = d->findChild<QComboBox *>("ComboBox2");
            range->setCurrentIndex(2);
            emit range->activated(2);
            tickRows(*d->findChild<RowSet *>("ClientDataSet2"), Tick::All);
            press(d, "SpeedButton8");
            return int(QDialog::Accepted);
        });
        trigger(bill.get(), "MenuItem2");
        RowSet &rows = bill->detail().rows();
        ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
        const double left = c.sold - c.returned;
        EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), left);
        EXPECT_DOUBLE_EQ(rows.value(0, u"goodsamount").toDouble(), left * 100);
        EXPECT_DOUBLE_EQ(rows.value(0, u"discamount").toDouble(), c.borne);
        EXPECT_EQ(bill->value("discamount"), frames::numberText(c.borne));
        EXPECT_EQ(bill->findChild<QLabel *>("LBTotal")->text(),
                  QStringLiteral("应结金额：") + frames::numberText(left * 100 - c.borne));
    }
}

// A wholesale return of part of a sale row with a typed rebate takes back the rebate of
// the units it returns, not the whole row's.
TEST_P(SalePickers, AWholesaleReturnTakesBackTheRebateOfItsUnits)
{
    const qint64 id = sale(1, 3, 3, 1);
    server->exec("update ss_saledetail set rebatesamount = 30 where saleid = ?", {id});
    auto bill = open<frames::BillForm>("TForm_SS_Sale2");
    ASSERT_TRUE(bill);
    qobject_cast<QComboBox *>(bill->control("billtype"))->setCurrentIndex(1);
    h.drivers.push_back([](QDialog *d) {
        auto *range = d->findChild<QComboBox *>("ComboBox2");
        range->setCurrentIndex(2);
        emit range->activated(2);
        tickRows(*d->findChild<RowSet *>("ClientDataSet2"), Tick::All);
        press(d, "SpeedButton8");
        return int(QDialog::Accepted);
    });
    trigger(bill.get(), "MenuItem2");
    RowSet &rows = bill->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 2);
    EXPECT_DOUBLE_EQ(rows.value(0, u"rebatesamount").toDouble(), 20);
}

// A return of an energy-saving sale takes the sale's type, and its rows the subsidy their
// goods' caps give, as the save reckons it: 应结金额 is what the return posts.
TEST_P(SalePickers, AReturnOfASubsidisedSaleBearsItsGoodsSubsidy)
{
    server->exec("update aa_goods set highenvironmental = 30 where goodsid = ?", {goods});
    const qint64 id = sale(0, 3, 3, 1);
    server->exec("update ss_sale set saletype = 5 where saleid = ?", {id});
    auto bill = open<frames::BillForm>("TForm_SS_Sale1");
    ASSERT_TRUE(bill);
    qobject_cast<QComboBox *>(bill->control("billtype"))->setCurrentIndex(1);
    h.drivers.push_back([](QDialog *d) {
        auto *range = d->findChild<QComboBox *>("ComboBox2");
        range->setCurrentIndex(2);
        emit range->activated(2);
        tickRows(*d->findChild<RowSet *>("ClientDataSet2"), Tick::All);
        press(d, "SpeedButton8");
        return int(QDialog::Accepted);
    });
    trigger(bill.get(), "MenuItem2");
    RowSet &rows = bill->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(qobject_cast<QComboBox *>(bill->control("saletype"))->currentText(), "节能补贴");
    EXPECT_DOUBLE_EQ(rows.value(0, u"subsidy").toDouble(), 60) << "two units at the cap of 30";
    EXPECT_EQ(bill->findChild<QLabel *>("LBTotal")->text(), QStringLiteral("应结金额：140"));
}

TEST_P(SalePickers, InstallationRegistrationTakesOverASaleBill)
{
    sessionSettings().installrefersale = true;
    // A row of no bill first, so that the sale's row key differs from the sale's.
    server->exec("insert into ss_saledetail (saleid, goodsid, qty) values (0, ?, 1)", {goods});
    const qint64 id = sale(0, 2, 0);
    const qint64 row = server->scalar("select saledetailid from ss_saledetail where saleid = ?", {id}).toLongLong();
    ASSERT_NE(row, id);
    auto form = open<QWidget>("TForm_IS_Reg");
    ASSERT_TRUE(form);
    h.clear();
    h.drivers.push_back([](QDialog *d) {
        EXPECT_EQ(d->objectName(), "TForm_SS_Sale_Select1");
        auto *range = d->findChild<QComboBox *>("ComboBox2");
        range->setCurrentIndex(2);
        emit range->activated(2);
        tickRows(*d->findChild<RowSet *>("ClientDataSet2"), Tick::All);
        press(d, "SpeedButton8");
        return int(QDialog::Accepted);
    });
    form->findChild<QAction *>("MenuItem4")->trigger();
    EXPECT_FALSE(h.texts().join('|').contains("尚未开放")) << h.texts().join('|').toStdString();
    EXPECT_EQ(form->findChild<frames::PickerCombo *>("BoxCustomer")->chosenId(), customer);
    EXPECT_EQ(form->findChild<QTabWidget *>("PageControl1")->currentIndex(), 1);
    // One machine per unit sold, each naming the sale row it came from.
    const RowSet *machines = form->findChild<RowSet *>("ClientDataSet2");
    ASSERT_EQ(machines->rowCount(), 2);
    for (int r = 0; r < machines->rowCount(); ++r) {
        EXPECT_EQ(machines->value(r, u"referbilltype").toInt(), 1);
        EXPECT_EQ(machines->value(r, u"referbillid").toLongLong(), row);
    }
}

// Each case ticks its boxes on a fresh dialog (制单日期 ticked at start) and reads the
// condition of 确定; the day is 2024-06-15.
TEST_P(SalePickers, FilterJoinsHeaderPartsByAndAndRowPartsByOrInOneExists)
{
    const qint64 depot = store("东仓");
    const ClockStandsStill clock(QDate(2024, 6, 15));
    const QString month = " a.saleid>0 and (a.billdate>='2024-06-01' and a.billdate<'2024-06-16')";
    const QString rows = " and exists(select 1 from ss_saledetail x left join aa_goods y on x.goodsid=y.goodsid "
                         "where a.saleid=x.saleid and (";
    struct Case {
        const char *what;
        std::function<void(QWidget &)> set;
        QString condition;
    } cases[] = {
        {"OK untouched", [](QWidget &) {}, month},
        {"gift alone",
         [](QWidget &d) {
             d.findChild<QCheckBox *>("CheckBox1")->setChecked(false);
             d.findChild<QCheckBox *>("CheckBox21")->setChecked(true);
         },
         " a.saleid>0" + rows + " x.qift=1 ))"},
        {"store and install in one exists",
         [depot](QWidget &d) {
             d.findChild<QCheckBox *>("CheckBox5")->setChecked(true);
             auto *box = d.findChild<QComboBox *>("BoxStore");
             box->setCurrentIndex(box->findText("东仓"));
             d.findChild<QCheckBox *>("CheckBox20")->setChecked(true);
         },
         month + rows + QStringLiteral(" x.storeid=%1 or x.install=1 ))").arg(depot)},
        {"apostrophes and percent signs",
         [](QWidget &d) {
             d.findChild<QCheckBox *>("CheckBox7")->setChecked(true);
             d.findChild<QLineEdit *>("Edit1")->setText("O'Neil%");
         },
         month + " and (d.name like '%O''Neil\\%%' escape '\\' or d.namecode like '%O''Neil\\%%' escape '\\')"},
        {"ticked without input adds nothing",
         [](QWidget &d) {
             for (const char *b : {"CheckBox3", "CheckBox4", "CheckBox16"})
                 d.findChild<QCheckBox *>(b)->setChecked(true);
         },
         month},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto d = open<frames::FrameWindow>("TForm_SS_Sale_GroupCondition");
        ASSERT_TRUE(d);
        c.set(*d);
        press(d.get(), "BitBtn2");
        EXPECT_EQ(d->property("ConditionText").toString().toStdString(), c.condition.toStdString());
    }

    // A start after the end is refused and the dialog stays; 取消 answers nothing.
    auto d = open<frames::FrameWindow>("TForm_SS_Sale_GroupCondition");
    d->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2024, 6, 20));
    press(d.get(), "BitBtn2");
    EXPECT_EQ(h.last(), "开始日期不能大于结束日期！");
    EXPECT_TRUE(d->isVisible());
    press(d.get(), "BitBtn3");
    EXPECT_TRUE(d->property("ConditionText").toString().isEmpty());

    // A caller's fixed boxes are locked.
    auto fixed = open<frames::FrameWindow>("TForm_SS_Sale_GroupCondition", {{"FixedBillState", 1}, {"FixedBillType", 1}});
    EXPECT_FALSE(fixed->findChild<QCheckBox *>("CheckBox6")->isEnabled());
    press(fixed.get(), "BitBtn2");
    EXPECT_EQ(fixed->property("ConditionText").toString(), month + " and (a.billstate=1) and (a.billtype=1)");
}

// 引用工程出库单: only orders in construction with a line to deliver, only those lines;
// the ticks go when the order changes; 确定 with none ticked still confirms the order.
TEST_P(SalePickers, EngineeringOrdersOfferOnlyTheirLinesStillToDeliver)
{
    auto order = [&](const char *code, int state, const QList<std::array<int, 3>> &lines) {
        const qint64 id = add("insert into ep_engineering (billcode, billstate, customerid, billdate) values "
                              "(?, ?, ?, '2024-06-01 00:00:00')",
                              {QString::fromLatin1(code), state, customer}, "engineeringid");
        for (const auto &[qty, delivered, deliver] : lines)
            server->exec("insert into ep_engineeringdetail (engineeringid, goodsid, qty, expressqty, deliver) values "
                         "(?, ?, ?, ?, ?)",
                         {id, goods, qty, delivered, deliver});
        return id;
    };
    const qint64 pending = order("GC1", 2, {{3, 1, 1}, {2, 2, 1}, {1, 0, 0}});
    order("GC2", 2, {{2, 2, 1}});
    order("GC3", 3, {{2, 0, 1}});
    const qint64 other = order("GC4", 2, {{1, 0, 1}});
    auto p = frametest::open<frames::FrameWindow>("TForm_EP_Engineering_Select1");
    ASSERT_TRUE(p);
    auto *range = p->findChild<QComboBox *>("ComboBox2");
    range->setCurrentIndex(2);
    emit range->activated(2);
    frames::PagedList *orders = quoteHeaders(*p);
    RowSet *lines = quoteRows(*p);
    ASSERT_TRUE(orders && lines);
    QStringList codes = column(orders->rows(), "billcode");
    codes.sort();
    EXPECT_EQ(codes, (QStringList{"GC1", "GC4"}));
    ASSERT_TRUE(orders->rows().locate(u"engineeringid", pending));
    ASSERT_EQ(lines->rowCount(), 1);
    EXPECT_DOUBLE_EQ(lines->value(0, u"qty").toDouble() - lines->value(0, u"expressqty").toDouble(), 2);
    tickRows(*lines, Tick::All);
    ASSERT_TRUE(orders->rows().locate(u"engineeringid", other));
    EXPECT_TRUE(tickedRows(*lines).isEmpty()) << "ticks lost on moving";
    press(p.get(), "SpeedButton8");
    EXPECT_TRUE(p->property("Confirmed").toBool());
    EXPECT_EQ(orders->rows().fieldValue(u"engineeringid").toLongLong(), other);
}

} // namespace

VENDREL_LIVE_BACKENDS(SalePickers);
