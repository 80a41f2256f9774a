// SPDX-License-Identifier: GPL-3.0-or-later
// 对帐开单, its picker and 对帐查询, and 方案查询, headless through a real server on both
// backends: sale bills taken once at their subsidy and never above it, the bill saved and
// audited into a receivable, the picker without a claimed bill, and the plans' 停用 and
// 启用 by the plan's state, and the save's checks in the clerk's order.
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/tests/frametest.h"
#include "server/core/clock.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;

namespace {

class CheckForms : public AreaFormTest {
protected:
    void SetUp() override
    {
        AreaFormTest::SetUp();
        partner = add("insert into aa_company (name, oldchangenew) values ('下乡办', 1)", {}, "companyid");
        buyer = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    }
    qint64 sale(const QString &code, int saleType, const char *subsidy)
    {
        const qint64 id = add("insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, billstate, "
                              "customerid, linkman) values (?, '2024-06-01 00:00:00', 0, ?, 0, 1, ?, '李四')",
                              {code, saleType, buyer}, "saleid");
        server->exec("insert into ss_saledetail (saleid, goodsid, qty, subsidy) values (?, 1, 1, ?)",
                     {id, QString::fromLatin1(subsidy)});
        return id;
    }
    // The picker's driver: every bill of the range 全部业务 ticked, then 确定.
    static int pickAll(QDialog *d)
    {
        if (auto *range = d->findChild<QComboBox *>("ComboBox2")) {
            range->setCurrentIndex(range->count() - 1);
            emit range->activated(range->count() - 1);
        }
        auto *list = qobject_cast<frames::PagedList *>(d);
        for (int r = 0; list && r < list->rows().rowCount(); ++r)
            list->setMark(r, true);
        trigger(d, "confirm");
        return int(QDialog::Accepted);
    }
    qint64 partner = 0, buyer = 0;
};

TEST_P(CheckForms, SaleBillsAreTakenOnceAtTheirSubsidyAndTheAuditPostsTheReceivable)
{
    sale("XS1", 1, "100");
    sale("XS2", 1, "60");
    sale("XS3", 2, "80"); // 以旧换新: not offered for 家电下乡
    auto f = open<frames::BillForm>("TForm_SS_Checkaccount");
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->value("billcode").isEmpty()) << "the next code is shown";
    h.drivers.push_back([](QDialog *d) {
        EXPECT_EQ(d->property("SaleType").toInt(), 1);
        return pickAll(d);
    });
    trigger(f.get(), "N1");
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(column(rows, "by_billcode"), (QStringList{"XS1", "XS2"})) << h.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(rows.value(0, u"amount").toDouble(), 100) << "a row starts at the bill's subsidy";
    h.drivers.push_back(pickAll);
    trigger(f.get(), "N1");
    EXPECT_EQ(rows.rowCount(), 2) << "a sale bill is taken once";

    // An amount above the subsidy is lowered to it; a lower one stays.
    rows.setValue(0, u"amount", 150);
    ASSERT_TRUE(f->postRow(0));
    EXPECT_DOUBLE_EQ(rows.value(0, u"amount").toDouble(), 100);
    rows.setValue(1, u"amount", 50);
    ASSERT_TRUE(f->postRow(1));
    EXPECT_DOUBLE_EQ(rows.value(1, u"amount").toDouble(), 50);

    trigger(f.get(), "save");
    EXPECT_EQ(h.last(), "对帐单位不能为空，请重新选择！");
    f->setChosen("companyid", partner, "下乡办");
    f->setValue("payamount", "151");
    trigger(f.get(), "save");
    EXPECT_EQ(h.last(), "本次现结金额(151)大于总金额(150)！");
    f->setValue("payamount", "0");
    trigger(f.get(), "audit");
    EXPECT_EQ(h.last(), "审核成功！") << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from ss_checkaccount where billstate = 1 and totalamount = 150"), 1);
    EXPECT_EQ(count("select count(*) from ac_counteract where chargetype = 6 and companyid = ?", {partner}), 1);
    EXPECT_EQ(f->billId(), 0) << "the next bill";
    EXPECT_EQ(rows.rowCount(), 0);

    // The claimed bills are offered no more.
    h.drivers.push_back(pickAll);
    trigger(f.get(), "N1");
    EXPECT_EQ(rows.rowCount(), 0);

    // The list shows the bill with its rows; its un-audit withdraws the receivable.
    auto l = open<frames::PagedList>("TForm_SS_Checkaccount_Query1");
    ASSERT_TRUE(l);
    auto *range = l->findChild<QComboBox *>("ComboBox2");
    range->setCurrentIndex(range->count() - 1);
    emit range->activated(range->count() - 1);
    ASSERT_EQ(l->rows().rowCount(), 1);
    EXPECT_EQ(l->tabRows(0)->rowCount(), 2);
    h.answers.push_back(QMessageBox::Yes);
    trigger(l.get(), "unaudit");
    EXPECT_EQ(h.last(), "是否确定【反审核】该对帐单？");
    EXPECT_EQ(count("select count(*) from ac_counteract where chargetype = 6"), 0);
}

// A sale bill whose 对帐金额 the clerk empties is reconciled at 0, as the footer sums it,
// in the entry and in the editor. (The entry took the row for one added and left empty and
// saved the bill without that sale bill; the editor sent the amount as none and the server
// refused it.)
TEST_P(CheckForms, AnEmptiedAmountIsOneOfZero)
{
    sale("XS1", 1, "100");
    sale("XS2", 1, "60");
    auto f = open<frames::BillForm>("TForm_SS_Checkaccount");
    ASSERT_TRUE(f);
    f->setChosen("companyid", partner, "下乡办");
    h.drivers.push_back(pickAll);
    trigger(f.get(), "N1");
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(column(rows, "by_billcode"), (QStringList{"XS1", "XS2"})) << h.texts().join('|').toStdString();
    rows.setValue(1, u"amount", QVariant());
    ASSERT_TRUE(f->postRow(1));
    EXPECT_EQ(rows.value(1, u"amount").toString(), "0");
    f->setValue("payamount", "0");
    h.clear();
    ASSERT_TRUE(f->save(false)) << h.texts().join('|').toStdString();
    const qint64 id = server->scalar("select checkaccountid from ss_checkaccount").toLongLong();
    const QString amounts =
        QStringLiteral("select count(*) from ss_checkaccountdetail d join ss_sale s on s.saleid = d.saleid "
                       "where s.billcode = ? and d.amount = ?");
    EXPECT_EQ(count(amounts, {QStringLiteral("XS1"), 100.0}), 1);
    EXPECT_EQ(count(amounts, {QStringLiteral("XS2"), 0.0}), 1) << "the emptied sale bill is a row of the bill";
    EXPECT_EQ(count("select count(*) from ss_checkaccount where totalamount = 100"), 1);

    auto e = open<frames::BillForm>("TForm_SS_Checkaccount_Edit1", frames::billArguments({.id = id}));
    ASSERT_TRUE(e);
    RowSet &saved = e->detail().rows();
    ASSERT_TRUE(saved.locate(u"by_billcode", "XS1"));
    for (const QVariant &emptied : {QVariant(), QVariant(QString())}) {
        saved.setValue(saved.currentRow(), u"amount", emptied);
        ASSERT_TRUE(e->postRow(saved.currentRow()));
        EXPECT_EQ(saved.value(saved.currentRow(), u"amount").toString(), "0");
    }
    h.clear();
    ASSERT_TRUE(e->save(false)) << h.texts().join('|').toStdString();
    EXPECT_EQ(count(amounts, {QStringLiteral("XS1"), 0.0}), 1);
    EXPECT_EQ(count("select count(*) from ss_checkaccountdetail"), 2);
    EXPECT_EQ(count("select count(*) from ss_checkaccount where totalamount = 0"), 1);
}

// A bill only looked at, or audited, takes no sale bills: 新增明细 (its key and its
// button) opens no picker.
TEST_P(CheckForms, ABillOnlyLookedAtOrAuditedTakesNoSaleBills)
{
    sale("XS1", 1, "100");
    const auto check = [&](const char *code, int state) {
        return add("insert into ss_checkaccount (billcode, billdate, billtype, companyid, billstate) "
                   "values (?, '2024-06-02 00:00:00', 0, ?, ?)",
                   {QString::fromLatin1(code), partner, state}, "checkaccountid");
    };
    const qint64 pending = check("DZ1", 0), audited = check("DZ2", 1);
    for (const auto &[id, viewOnly] : {std::pair{pending, true}, std::pair{audited, false}}) {
        SCOPED_TRACE(viewOnly ? "view-only" : "audited");
        auto f = open<frames::BillForm>("TForm_SS_Checkaccount_Edit1",
                                        frames::billArguments({.id = id, .viewOnly = viewOnly}));
        ASSERT_TRUE(f);
        ASSERT_FALSE(f->loadFailed());
        h.clear();
        h.drivers.push_back(pickAll);
        trigger(f.get(), "N1");
        h.drivers.push_back(pickAll);
        f->findChild<QAbstractButton *>("SpeedButton1")->click();
        EXPECT_TRUE(h.dialogsRun.isEmpty()) << h.dialogsRun.join(",").toStdString();
        EXPECT_EQ(f->detail().rows().rowCount(), 0);
    }
}

// A picked partner shows his debt as a plain number, a million and more too.
TEST_P(CheckForms, APickedPartnerShowsHisDebtAsAPlainNumber)
{
    server->exec("update aa_company set balance = 1234567.5 where companyid = ?", {partner});
    auto f = open<frames::BillForm>("TForm_SS_Checkaccount");
    ASSERT_TRUE(f);
    PickerCombo *box = f->picker("companyid");
    box->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->rows().rowCount() > 0; }, 10000));
    const int r = box->rows().find(box->rows().fieldIndex(u"companyid"), partner);
    ASSERT_GE(r, 0);
    box->rows().setCurrentRow(r);
    box->pick();
    ASSERT_EQ(box->chosenId(), partner);
    EXPECT_EQ(f->value("by_balance"), "1234567.5");
}

// A save stops at the first check that fails, with the focus on its box and nothing
// sent: the partner before every text, 发票号码 and 本次现结 with what it needs before
// 自编号 and 备注, the rows last.
TEST_P(CheckForms, SaveChecksComeInTheClerksOrder)
{
    auto f = open<frames::BillForm>("TForm_SS_Checkaccount");
    ASSERT_TRUE(f);
    const QString long51(51, QChar(0x4E2D));
    for (const char *field : {"remark", "myno", "invoiceno"})
        f->setValue(field, long51);
    f->setValue("payamount", "10");
    const struct {
        std::function<void()> change; // before the save
        const char *message, *focus;
    } steps[] = {
        {[] {}, "对帐单位不能为空，请重新选择！", "companyid"},
        {[&] { f->setChosen("companyid", partner, "下乡办"); }, "发票号码太长！", "invoiceno"},
        {[&] { f->setValue("invoiceno", QString()); }, "本次现结金额(10)大于总金额(0)！", "payamount"},
        {[&] { f->setValue("payamount", "0"); }, "自编号太长！", "myno"},
        {[&] { f->setValue("myno", QString()); }, "备注内容太长！", "remark"},
        {[&] { f->setValue("remark", QString()); }, "明细不能为空，请新增！", nullptr},
    };
    ScriptedCalls calls(*session);
    for (const auto &s : steps) {
        SCOPED_TRACE(s.message);
        s.change();
        EXPECT_FALSE(f->save(false));
        EXPECT_EQ(h.last(), QString::fromUtf8(s.message));
        EXPECT_TRUE(focusIn(f.get(), s.focus ? f->control(s.focus) : f->detail().grid()));
    }
    EXPECT_EQ(calls.count(AA_EditBill), 0);
}

// A new bill has no settlement date: cash paid now asks for one, with the focus on its
// tick, and a bill paid nothing now is saved without one.
TEST_P(CheckForms, CashPaidNowNeedsASettlementDateTheBillDoesNotBringItself)
{
    sale("XS1", 1, "100");
    auto f = open<frames::BillForm>("TForm_SS_Checkaccount");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->value("chargedate"), QString());
    f->setChosen("companyid", partner, "下乡办");
    h.drivers.push_back(pickAll);
    trigger(f.get(), "N1");
    ASSERT_EQ(f->detail().rows().rowCount(), 1);
    f->setValue("payamount", "10");
    f->setChosen("chargetypeid", 1, "现金");
    EXPECT_FALSE(f->save(false));
    EXPECT_EQ(h.last(), "结算日期不能为空！");
    EXPECT_TRUE(focusIn(f.get(), f->control("chargedate")));
    f->setValue("payamount", "0");
    f->setChosen("chargetypeid", 0, QString());
    ASSERT_TRUE(f->save(false)) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from ss_checkaccount where chargedate is null"), 1);
}

// A total of four places is posted to the cent: the clerk settles it at the bill with
// that cent as well; a cent more is refused with the total the rows hold.
TEST_P(CheckForms, CashPaidNowMayBeTheTotalToTheCent)
{
    sale("XS1", 1, "117.0351");
    const qint64 cash = add("insert into aa_chargetype (name) values ('现金')", {}, "chargetypeid");
    auto f = open<frames::BillForm>("TForm_SS_Checkaccount");
    ASSERT_TRUE(f);
    f->setChosen("companyid", partner, "下乡办");
    h.drivers.push_back(pickAll);
    trigger(f.get(), "N1");
    ASSERT_EQ(f->detail().rows().rowCount(), 1);
    f->setChosen("chargetypeid", cash, "现金");
    f->setValue("chargedate", "2024-06-02");
    f->setValue("payamount", "117.05");
    EXPECT_FALSE(f->save(false));
    EXPECT_EQ(h.last(), "本次现结金额(117.05)大于总金额(117.0351)！");
    f->setValue("payamount", "117.04");
    ASSERT_TRUE(f->save(false)) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from ss_checkaccount where payamount = 117.04 and totalamount = 117.0351"), 1);
}

TEST_P(CheckForms, ChangingTheProgrammeWithRowsAsksFirst)
{
    sale("XS1", 1, "100");
    auto f = open<frames::BillForm>("TForm_SS_Checkaccount");
    ASSERT_TRUE(f);
    h.drivers.push_back(pickAll);
    trigger(f.get(), "N1");
    ASSERT_EQ(f->detail().rows().rowCount(), 1);
    auto *type = f->findChild<QComboBox *>("billtype");
    ASSERT_NE(type, nullptr);
    h.answers.push_back(QMessageBox::No);
    type->setCurrentIndex(1);
    emit type->activated(1);
    EXPECT_EQ(h.last(), "切换单据类型将清空明细，是否继续？");
    EXPECT_EQ(f->value("billtype"), "0");
    EXPECT_EQ(f->detail().rows().rowCount(), 1);
    h.answers.push_back(QMessageBox::Yes);
    type->setCurrentIndex(1);
    emit type->activated(1);
    EXPECT_EQ(f->value("billtype"), "1");
    EXPECT_EQ(f->detail().rows().rowCount(), 0);
}

// The rows are sale bills taken from the picker: the button under the grid and the grid's
// popup take them, 删除明细 asks before it deletes, and no empty row can be added.
TEST_P(CheckForms, RowsComeFromThePickerThroughTheButtonAndThePopup)
{
    sale("XS1", 1, "100");
    sale("XS2", 1, "60");
    auto f = open<frames::BillForm>("TForm_SS_Checkaccount");
    ASSERT_TRUE(f);
    auto *menu = f->detail().findChild<QMenu *>();
    ASSERT_TRUE(menu);
    QStringList items;
    for (QAction *a : menu->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"新增明细", "删除明细", "全部删除"}));
    h.drivers.push_back(pickAll);
    f->findChild<QToolButton *>("SpeedButton1")->click();
    ASSERT_EQ(f->detail().rows().rowCount(), 2) << h.texts().join('|').toStdString();
    h.drivers.push_back(pickAll);
    menu->findChild<QAction *>("addRow")->trigger();
    EXPECT_EQ(f->detail().rows().rowCount(), 2) << "a bill already held is not taken again, no empty row added";
    h.answers.push_back(QMessageBox::No);
    f->findChild<QToolButton *>("SpeedButton3")->click();
    EXPECT_EQ(h.last(), "是否确定删除数据？");
    EXPECT_EQ(f->detail().rows().rowCount(), 2);
    h.answers.push_back(QMessageBox::Yes);
    f->findChild<QToolButton *>("SpeedButton3")->click();
    EXPECT_EQ(f->detail().rows().rowCount(), 1);
}

// A bill audited from its list shows the audit time the server stamped, when the
// workstation's clock is a day behind or ahead of the server's.
TEST_P(CheckForms, ABillAuditedFromItsListShowsTheServersAuditTime)
{
    const QDateTime serverTime(QDate(2024, 6, 10), QTime(14, 5, 30));
    server->clock().set(serverTime);
    const qint64 salesman =
        add("insert into aa_staff (tablecode, name, salesman) values ('S1', '张三', 1)", {}, "staffid");
    const qint64 goods = add("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
    for (const int off : {-1, 1}) {
        const ClockStandsStill clock(serverTime.addDays(off).addSecs(off * 900));
        const qint64 plan = add("insert into sp_promotionplan (billcode, billdate, billtype, promotiontype, "
                                "startdate, enddate, salesmanid, billstate) values (?, '2024-06-01 00:00:00', 0, 0, "
                                "'2024-06-01 00:00:00', '2024-06-30 00:00:00', ?, 0)",
                                {QStringLiteral("FA%1").arg(off + 2), salesman}, "promotionplanid");
        server->exec("insert into sp_promotionplandetail (promotionplanid, goodsid, price, disc) values (?, ?, 90, 1)",
                     {plan, goods});
        auto l = open<frames::PagedList>("TForm_SP_PromotionPlan_Query");
        ASSERT_TRUE(l);
        auto *range = l->findChild<QComboBox *>("ComboBox2");
        range->setCurrentIndex(range->count() - 1);
        emit range->activated(range->count() - 1);
        ASSERT_TRUE(l->rows().locate(u"promotionplanid", plan)) << off;
        h.answers.push_back(QMessageBox::Yes);
        trigger(l.get(), "audit");
        ASSERT_EQ(count("select billstate from sp_promotionplan where promotionplanid = ?", {plan}), 1)
            << h.texts().join('|').toStdString();
        EXPECT_EQ(server->scalar("select empdate from sp_promotionplan where promotionplanid = ?", {plan})
                      .toDateTime()
                      .toString(Qt::ISODate)
                      .toStdString(),
                  serverTime.toString(Qt::ISODate).toStdString());
        ASSERT_TRUE(l->rows().locate(u"promotionplanid", plan)) << off;
        EXPECT_EQ(l->rows().fieldValue(u"empdate").toDateTime().toString(Qt::ISODate).toStdString(),
                  serverTime.toString(Qt::ISODate).toStdString())
            << off;
    }
}

TEST_P(CheckForms, PlansAreStoppedAndRestartedOnlyWhenAudited)
{
    const qint64 salesman = add("insert into aa_staff (tablecode, name, salesman) values ('S1', '张三', 1)", {}, "staffid");
    const qint64 goods = add("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
    const qint64 plan = add("insert into sp_promotionplan (billcode, billdate, billtype, promotiontype, startdate, "
                            "enddate, salesmanid, billstate) values ('FA1', '2024-06-01 00:00:00', 0, 0, "
                            "'2024-06-01 00:00:00', '2024-06-30 00:00:00', ?, 0)",
                            {salesman}, "promotionplanid");
    server->exec("insert into sp_promotionplandetail (promotionplanid, goodsid, price, disc) values (?, ?, 90, 1)",
                 {plan, goods});
    auto l = open<frames::PagedList>("TForm_SP_PromotionPlan_Query");
    ASSERT_TRUE(l);
    auto *range = l->findChild<QComboBox *>("ComboBox2");
    range->setCurrentIndex(range->count() - 1);
    emit range->activated(range->count() - 1);
    ASSERT_EQ(l->rows().rowCount(), 1);
    EXPECT_EQ(l->tabRows(0)->rowCount(), 1);
    auto *tabs = l->findChild<QTabWidget *>();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->tabText(0), "产品明细") << "the plan's goods rows";
    EXPECT_FALSE(enabled(l.get(), "switchUse")) << "an unaudited plan is not stopped";

    h.answers.push_back(QMessageBox::Yes);
    trigger(l.get(), "audit");
    EXPECT_EQ(count("select billstate from sp_promotionplan where promotionplanid = ?", {plan}), 1)
        << h.texts().join('|').toStdString();
    ASSERT_TRUE(enabled(l.get(), "switchUse"));
    QAction *use = l->findChild<QAction *>("switchUse");
    EXPECT_EQ(use->text(), "停用");
    h.answers.push_back(QMessageBox::Yes);
    trigger(l.get(), "switchUse");
    EXPECT_EQ(h.shown.last().text, "是否确定【停用】该单据？");
    EXPECT_EQ(count("select useflag from sp_promotionplan where promotionplanid = ?", {plan}), 1);
    EXPECT_EQ(use->text(), "启用") << "the list reloaded";
    h.answers.push_back(QMessageBox::Yes);
    trigger(l.get(), "switchUse");
    EXPECT_EQ(count("select useflag from sp_promotionplan where promotionplanid = ?", {plan}), 0);

    h.answers.push_back(QMessageBox::Yes);
    trigger(l.get(), "unaudit");
    EXPECT_EQ(count("select billstate from sp_promotionplan where promotionplanid = ?", {plan}), 0)
        << h.texts().join('|').toStdString();
    h.answers.push_back(QMessageBox::Yes);
    trigger(l.get(), "deleteBill");
    EXPECT_EQ(count("select count(*) from sp_promotionplan"), 0) << h.texts().join('|').toStdString();
    EXPECT_EQ(l->rows().rowCount(), 0);
}

TEST_P(CheckForms, APlanByBrandIsCheckedSavedAndAuditedAndTheSwitchToBrandDropsRows)
{
    const qint64 salesman = add("insert into aa_staff (tablecode, name, salesman) values ('S1', '张三', 1)", {}, "staffid");
    const qint64 brand = add("insert into aa_brand (name) values ('格力')", {}, "brandid");
    const qint64 goods = add("insert into aa_goods (tablecode, name, brandid) values ('K1', '空调', ?)", {brand},
                             "goodsid");
    auto f = open<frames::BillForm>("TForm_PP_PromotionPlan");
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->value("billcode").isEmpty()) << "the next code is shown";
    EXPECT_FALSE(f->control("brandid")->isEnabled()) << "by goods: no brand";

    // A goods row, then 按品牌: asked first, the rows dropped.
    RowSet &rows = f->detail().rows();
    const int r = rows.appendRow();
    rows.setValue(r, u"goodsid", goods);
    ASSERT_TRUE(f->postRow(r));
    auto *type = f->findChild<QComboBox *>("promotiontype");
    ASSERT_NE(type, nullptr);
    h.answers.push_back(QMessageBox::Yes);
    type->setCurrentIndex(1);
    emit type->activated(1);
    EXPECT_EQ(h.last(), "切换为按品牌将清空明细，是否继续？");
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_TRUE(f->control("brandid")->isEnabled());

    struct Case {
        const char *start, *end;
        bool withSalesman, withBrand;
        const char *message;
    } cases[] = {
        {"", "2026-06-30 00:00:00", true, true, "开始时间不能为空，请重新选择！"},
        {"2026-06-01 00:00:00", "2026-06-01 00:00:00", true, true, "时间不正确，请重新选择！"},
        {"2026-06-01 00:00:00", "2026-06-30 00:00:00", false, true, "业务员不能为空，请重新选择！"},
        {"2026-06-01 00:00:00", "2026-06-30 00:00:00", true, false, "品牌不能为空，请重新选择！"},
        {"2026-06-01 00:00:00", "2026-06-01 00:00:01", true, true, "审核成功！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        f->setValue("startdate", QString::fromLatin1(c.start));
        f->setValue("enddate", QString::fromLatin1(c.end));
        f->setChosen("salesmanid", c.withSalesman ? salesman : 0, c.withSalesman ? "张三" : "");
        f->setChosen("brandid", c.withBrand ? brand : 0, c.withBrand ? "格力" : "");
        f->setValue("price", "50");
        trigger(f.get(), "audit");
        EXPECT_EQ(h.last(), QString::fromUtf8(c.message)) << h.texts().join('|').toStdString();
        if (type->currentIndex() != 1) { // a new plan after the audit
            type->setCurrentIndex(1);
            emit type->activated(1);
        }
    }
    EXPECT_EQ(count("select count(*) from sp_promotionplan where billstate = 1 and promotiontype = 1 and brandid = ?",
                    {brand}),
              1);
}

TEST_P(CheckForms, APlanSaysThatWithoutADepartmentItIsForEverySaleBill)
{
    auto f = open<frames::BillForm>("TForm_PP_PromotionPlan");
    ASSERT_TRUE(f);
    auto *note = f->findChild<QLabel *>("LabelDepartmentNote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "*适用部门为空时，此方案适合全部销售单");
}

// A plan audited meanwhile (the list still showed it open) opens in the editor shut: its
// brand, price and discount, and the rows' commands, stay disabled whatever its type.
TEST_P(CheckForms, APlanAuditedMeanwhileOpensShut)
{
    const qint64 brand = add("insert into aa_brand (name) values ('格力')", {}, "brandid");
    add("insert into aa_goods (tablecode, name, brandid) values ('K1', '空调', ?)", {brand}, "goodsid");
    for (const int type : {0, 1}) {
        SCOPED_TRACE(type == 0 ? "by goods" : "by brand");
        const qint64 plan =
            add("insert into sp_promotionplan (billcode, billdate, billtype, promotiontype, brandid, "
                "startdate, enddate, billstate) values (?, '2024-06-01 00:00:00', 0, ?, ?, "
                "'2024-06-01 00:00:00', '2024-06-30 00:00:00', 1)",
                {QStringLiteral("FA%1").arg(type), type, type == 1 ? brand : QVariant()}, "promotionplanid");
        auto f = open<frames::BillForm>("TForm_PP_PromotionPlan_Edit1", frames::billArguments({.id = plan}));
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->audited());
        for (const char *field : {"brandid", "price", "disc"})
            EXPECT_FALSE(f->control(field)->isEnabled()) << field;
        for (const char *command : {"N1", "N3", "N4"})
            EXPECT_FALSE(enabled(f.get(), command)) << command;
    }
}

// A saved plan by goods switched to 按品牌 (its rows dropped on the screen) and back to
// 按产品 shows its stored rows again, the edits made before given up; saved so, it keeps
// them.
TEST_P(CheckForms, ASavedPlanSwitchedBackToGoodsShowsItsStoredRows)
{
    const qint64 salesman =
        add("insert into aa_staff (tablecode, name, salesman) values ('S1', '张三', 1)", {}, "staffid");
    const qint64 plan = add("insert into sp_promotionplan (billcode, billdate, billtype, promotiontype, startdate, "
                            "enddate, salesmanid, billstate) values ('FA1', '2024-06-01 00:00:00', 0, 0, "
                            "'2024-06-01 00:00:00', '2024-06-30 23:59:59', ?, 0)",
                            {salesman}, "promotionplanid");
    for (const auto &[code, price] : {std::pair{"K1", 90}, std::pair{"K2", 80}}) {
        const qint64 goods =
            add("insert into aa_goods (tablecode, name) values (?, '空调')", {QString::fromLatin1(code)}, "goodsid");
        server->exec("insert into sp_promotionplandetail (promotionplanid, goodsid, price, disc) values (?, ?, ?, 1)",
                     {plan, goods, price});
    }
    auto f = open<frames::BillForm>("TForm_PP_PromotionPlan_Edit1", frames::billArguments({.id = plan}));
    ASSERT_TRUE(f);
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(rows.rowCount(), 2);
    rows.setValue(0, u"price", 70);
    ASSERT_TRUE(f->postRow(0));
    auto *type = f->findChild<QComboBox *>("promotiontype");
    ASSERT_TRUE(type);
    h.answers.push_back(QMessageBox::Yes);
    type->setCurrentIndex(1);
    EXPECT_EQ(h.last(), "切换为按品牌将清空明细，是否继续？");
    EXPECT_EQ(rows.rowCount(), 0);
    type->setCurrentIndex(0);
    ASSERT_EQ(column(rows, "by_goodsno"), (QStringList{"K1", "K2"}));
    EXPECT_DOUBLE_EQ(rows.value(0, u"price").toDouble(), 90) << "the stored price, the edit given up";
    EXPECT_TRUE(f->detail().isEnabled());
    ASSERT_TRUE(f->save(false)) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from sp_promotionplandetail where promotionplanid = ?", {plan}), 2);
    EXPECT_EQ(count("select count(*) from sp_promotionplandetail where price = 70"), 0);
}

// The plan's checks in the clerk's order, a long remark after the times and the salesman
// and before the brand; 折扣 left or saved with a text that is no number, or a negative
// one, shows "1" (no discount) and the plan keeps no discount.
TEST_P(CheckForms, APlanChecksItsRemarkInTurnAndABadDiscountMeansNone)
{
    const qint64 salesman =
        add("insert into aa_staff (tablecode, name, salesman) values ('S1', '张三', 1)", {}, "staffid");
    const qint64 brand = add("insert into aa_brand (name) values ('格力')", {}, "brandid");
    auto f = open<frames::BillForm>("TForm_PP_PromotionPlan");
    ASSERT_TRUE(f);
    auto *type = f->findChild<QComboBox *>("promotiontype");
    ASSERT_NE(type, nullptr);
    type->setCurrentIndex(1);
    emit type->activated(1);
    f->setValue("remark", QString(51, QChar(0x4E2D)));
    ScriptedCalls calls(*session);
    EXPECT_FALSE(f->save(true));
    EXPECT_EQ(h.last(), "开始时间不能为空，请重新选择！");
    f->setValue("startdate", "2026-06-01 00:00:00");
    f->setValue("enddate", "2026-06-30 00:00:00");
    EXPECT_FALSE(f->save(true));
    EXPECT_EQ(h.last(), "业务员不能为空，请重新选择！");
    f->setChosen("salesmanid", salesman, "张三");
    EXPECT_FALSE(f->save(true));
    EXPECT_EQ(h.last(), "备注内容太长！");
    f->setValue("remark", QString());
    EXPECT_FALSE(f->save(true));
    EXPECT_EQ(h.last(), "品牌不能为空，请重新选择！");
    EXPECT_EQ(calls.count(AA_EditBill), 0);
    f->setChosen("brandid", brand, "格力");

    auto *disc = qobject_cast<QLineEdit *>(f->control("disc"));
    ASSERT_NE(disc, nullptr);
    for (const char *typed : {"abc", "-0.5", ""}) {
        disc->setText(QString::fromLatin1(typed));
        emit disc->editingFinished();
        EXPECT_EQ(disc->text(), "1") << typed;
    }
    disc->setText("abc"); // saved by its shortcut, never left
    EXPECT_TRUE(f->save(true)) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from sp_promotionplan where brandid = ? and (disc is null or disc = 1)", {brand}),
              1);
}

// 新增明细 of a plan by goods through the goods area's real goods picker: the ticked
// goods (by its own key) become plan rows at price 0 and discount 1, once each, and the
// audit saves them with the prices typed.
TEST_P(CheckForms, APlanByGoodsTakesTheTickedGoodsThroughTheRealGoodsPicker)
{
    const qint64 salesman =
        add("insert into aa_staff (tablecode, name, salesman) values ('S1', '张三', 1)", {}, "staffid");
    // Goods of no interest first, so that a goods key is no row number of the picker.
    for (const char *code : {"X1", "X2", "X3"})
        add("insert into aa_goods (tablecode, name, useflag) values (?, '停用', 1)", {QString::fromLatin1(code)},
            "goodsid");
    add("insert into aa_goods (tablecode, name) values ('K0', '风扇')", {}, "goodsid");
    const qint64 aircon = add("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
    auto f = open<frames::BillForm>("TForm_PP_PromotionPlan");
    ASSERT_TRUE(f);
    const auto tick = [this](const QString &code) {
        h.drivers.push_back([code](QDialog *d) { return tickAndConfirm(d, "tablecode", {code}); });
    };
    tick("K1");
    trigger(f.get(), "N1");
    tick("K1");
    trigger(f.get(), "N1");
    EXPECT_TRUE(h.drivers.empty()) << "the real picker was opened";
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << "a goods once " << h.texts().join('|').toStdString();
    EXPECT_EQ(rows.value(0, u"goodsid").toLongLong(), aircon);
    EXPECT_EQ(rows.value(0, u"by_goodsno").toString(), "K1");
    EXPECT_EQ(rows.value(0, u"by_goodsname").toString(), "空调");
    EXPECT_DOUBLE_EQ(rows.value(0, u"price").toDouble(), 0);
    EXPECT_DOUBLE_EQ(rows.value(0, u"disc").toDouble(), 1);

    rows.setValue(0, u"price", 1999);
    ASSERT_TRUE(f->postRow(0));
    f->setValue("startdate", "2026-06-01 00:00:00");
    f->setValue("enddate", "2026-06-30 00:00:00");
    f->setChosen("salesmanid", salesman, "张三");
    trigger(f.get(), "audit");
    EXPECT_EQ(h.last(), "审核成功！") << h.texts().join('|').toStdString();
    EXPECT_EQ(
        count("select count(*) from sp_promotionplandetail where goodsid = ? and price = 1999 and disc = 1", {aircon}),
        1);
}

// 开始时间 and 截至时间 take a time as a clerk types it (the date alone, no seconds, single
// digits) and show it as it is saved; a text that reads as no time is refused as a wrong
// time at its own box, not as a missing one, and nothing is sent.
TEST_P(CheckForms, APlanTakesItsTimesAsTheClerkTypesThem)
{
    const qint64 salesman =
        add("insert into aa_staff (tablecode, name, salesman) values ('S1', '张三', 1)", {}, "staffid");
    const qint64 brand = add("insert into aa_brand (name) values ('格力')", {}, "brandid");
    auto f = open<frames::BillForm>("TForm_PP_PromotionPlan");
    ASSERT_TRUE(f);
    auto *type = f->findChild<QComboBox *>("promotiontype");
    ASSERT_NE(type, nullptr);
    type->setCurrentIndex(1);
    emit type->activated(1);
    f->setChosen("salesmanid", salesman, "张三");
    f->setChosen("brandid", brand, "格力");

    auto *start = qobject_cast<QLineEdit *>(f->control("startdate"));
    ASSERT_NE(start, nullptr);
    const struct {
        const char *typed, *shown;
    } left[] = {
        {"2026-6-1 8:00", "2026-06-01 08:00:00"},
        {"2026/06/01", "2026-06-01 00:00:00"},
        {" 2026-06-01  08:30:05 ", "2026-06-01 08:30:05"},
        {"明天", "明天"},
    };
    for (const auto &c : left) {
        start->setText(QString::fromUtf8(c.typed));
        emit start->editingFinished();
        EXPECT_EQ(start->text(), QString::fromUtf8(c.shown)) << c.typed;
    }

    const struct {
        const char *start, *end, *message, *focus;
    } saves[] = {
        {"明天", "2026-06-30", "时间不正确，请重新选择！", "startdate"},
        {"2026-06-01", "2026-06-31", "时间不正确，请重新选择！", "enddate"},
        {"2026-06-01", "", "截至时间不能为空，请重新选择！", "enddate"},
    };
    ScriptedCalls calls(*session);
    for (const auto &c : saves) {
        SCOPED_TRACE(c.start + std::string(" / ") + c.end);
        f->setValue("startdate", QString::fromUtf8(c.start));
        f->setValue("enddate", QString::fromUtf8(c.end));
        EXPECT_FALSE(f->save(false));
        EXPECT_EQ(h.last(), QString::fromUtf8(c.message));
        EXPECT_TRUE(focusIn(f.get(), f->control(c.focus)));
    }
    EXPECT_EQ(calls.count(AA_EditBill), 0);

    f->setValue("startdate", "2026-06-01");
    f->setValue("enddate", "2026-6-30 18:00");
    EXPECT_TRUE(f->save(false)) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from sp_promotionplan where startdate = '2026-06-01 00:00:00' and "
                    "enddate = '2026-06-30 18:00:00'"),
              1);
}

} // namespace

VENDREL_LIVE_BACKENDS(CheckForms);
