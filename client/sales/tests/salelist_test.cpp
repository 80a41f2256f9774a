// SPDX-License-Identifier: GPL-3.0-or-later
// 销售查询 headless through a real server on both backends: the actions by the bill's
// state and on an empty list, the active lower tab read again after an audit and after
// a dialog that reports a change, the coupon lines of the current bill, the editor
// chosen by the entry form, and a restricted operator's scope with and without 高级查询.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/frames/tests/frametest.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;

namespace {

// Drives the sale list window against a live server and checks both what the window shows and what
// the database holds. SetUp inserts a customer, a store and a goods item whose ids sale() binds
// into each bill, and list() then opens the window on its widest period. Bills go in by SQL before
// list() is called, so its reading finds them. Questions and dialogs come up inside the action
// that causes them, so a test queues its answer in h.answers or h.drivers before it triggers the
// action or clicks.
class SaleList : public AreaFormTest {
protected:
    void SetUp() override
    {
        AreaFormTest::SetUp();
        customer = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        depot = store("一仓");
        goods = add("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
    }
    // Writes one header and one goods row straight into the tables, so a bill of state 1 is
    // audited without an audit having run and has none of its effects, such as points. A salesman
    // of 0 is stored as null, which makes it nobody's bill.
    qint64 sale(const QString &code, int typeflag, int state, qint64 salesman = 0)
    {
        // The phone has text in front of its digits, so a search for the number alone finds the
        // bill only if it matches inside the field.
        const qint64 id = add("insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, billstate, "
                              "customerid, salesmanid, phone) values (?, '2024-06-01 00:00:00', 0, 0, ?, ?, ?, ?, "
                              "'电话13912345678')",
                              {code, typeflag, state, customer, salesman > 0 ? QVariant(salesman) : QVariant()},
                              "saleid");
        // One unit at 100; amount and goodsamount are not given here, so a test that needs them
        // sets them itself.
        server->exec("insert into ss_saledetail (saleid, goodsid, storeid, qty, oldprice, disc, newprice, typeflag) "
                     "values (?, ?, ?, 1, 100, 1, 100, 0)",
                     {id, goods, depot});
        return id;
    }
    // Null when the window could not be opened, which is why the range box is looked up only
    // behind a check of l.
    std::unique_ptr<frames::PagedList> list()
    {
        auto l = open<frames::PagedList>("TForm_SS_Sale_Query1");
        if (auto *range = l ? l->findChild<QComboBox *>("ComboBox2") : nullptr) {
            range->setCurrentIndex(range->count() - 1); // 全部业务
            // QComboBox sends activated only for a choice by the user, not for setCurrentIndex, so
            // it is sent by hand. The bills are dated June 2024 and a shorter period could leave
            // them out.
            emit range->activated(range->count() - 1);
        }
        return l;
    }
    // A button that is not found counts as disabled, so a true result shows both that it exists
    // and that it can be used.
    static bool buttonEnabled(QWidget *form, const char *name)
    {
        auto *b = form->findChild<QAbstractButton *>(name);
        return b && b->isEnabled();
    }
    qint64 customer = 0, goods = 0, depot = 0;
};

TEST_P(SaleList, ActionsFollowTheBillsStateAndNoneOnAnEmptyList)
{
    auto empty = list();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->rows().rowCount(), 0);
    for (const char *c : {"audit", "unaudit", "deleteBill", "editBill", "operationLog", "editCommission", "editCoupons"})
        EXPECT_FALSE(enabled(empty.get(), c)) << c;
    EXPECT_EQ(empty->lowerTabCount(), 4);
    // The empty window is closed before the bills are added, so the next list() starts from a
    // fresh reading.
    empty.reset();

    sale("XS1", 0, 0);
    sale("XS2", 0, 1);
    auto l = list();
    ASSERT_EQ(l->rows().rowCount(), 2);
    // on and off together name the same seven commands the empty list was checked for, so a
    // command added to one case belongs in the other as well. operationLog is the one that is on
    // in both states.
    struct Case {
        int state;
        std::vector<const char *> on, off;
    } cases[] = {
        {0, {"audit", "deleteBill", "editBill", "editCoupons", "operationLog"}, {"unaudit", "editCommission"}},
        {1, {"unaudit", "editCommission", "operationLog"}, {"audit", "deleteBill", "editBill", "editCoupons"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        // There is one bill of each state, so the state alone picks the row. The commands follow
        // the current row, hence the move before they are checked.
        l->rows().locate(u"billstate", c.state);
        for (const char *name : c.on)
            EXPECT_TRUE(enabled(l.get(), name)) << name;
        for (const char *name : c.off)
            EXPECT_FALSE(enabled(l.get(), name)) << name;
        EXPECT_EQ(buttonEnabled(l.get(), "BitBtn4"), c.state == 1);
    }
}

TEST_P(SaleList, TheActiveTabIsReadAgainAfterAnAuditAndAChangedDialog)
{
    const qint64 id = sale("XS1", 0, 0);
    // referbillid ties the commission row to the sale, and referbilltype 0 is the value the
    // commission dialog is later expected to get as ReferBillType.
    server->exec("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, amount) values (0, 0, ?, 5)",
                 {id});
    auto l = list();
    ASSERT_EQ(l->rows().rowCount(), 1);
    EXPECT_EQ(l->tabRows(0)->rowCount(), 1) << "the goods rows of the bill";
    auto *tabs = l->findChild<QTabWidget *>("PageControl2");
    ASSERT_NE(tabs, nullptr);
    // The commission tab has to be the active one before the audit, as it is the active tab that
    // is read again.
    tabs->setCurrentIndex(1);
    ASSERT_EQ(l->tabRows(1)->rowCount(), 1) << "the commission row";

    // The server adds a row behind the list's back; the audit shows it.
    server->exec("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, amount) values (0, 0, ?, 7)",
                 {id});
    // Attached after the tab change, so whatever that change loaded is not counted and the 1 below
    // belongs to the audit.
    QSignalSpy loaded(l.get(), &frames::PagedList::lowerTabLoaded);
    h.answers.push_back(QMessageBox::Yes);
    trigger(l.get(), "audit");
    EXPECT_EQ(h.shown.first().text, "是否确定【审核】该销售单？");
    EXPECT_EQ(count("select billstate from ss_sale where saleid = ?", {id}), 1) << h.last().toStdString();
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(l->tabRows(1)->rowCount(), 2);

    // The commission dialog: reported changed, the tab is read again; not changed, not.
    for (const bool changed : {true, false}) {
        SCOPED_TRACE(changed);
        // Each turn counts from zero; otherwise the load of the changed turn would still be there
        // when the unchanged one expects none.
        loaded.clear();
        h.drivers.push_back([changed](QDialog *d) {
            EXPECT_EQ(d->property("ReferBillType").toInt(), 0);
            // The dialog is left with Rejected in both turns, so the Changed property alone
            // decides whether the tab is read again, not the dialog's result.
            d->setProperty("Changed", changed);
            return int(QDialog::Rejected);
        });
        trigger(l.get(), "editCommission");
        EXPECT_EQ(loaded.count(), changed ? 1 : 0);
    }
}

// 优惠卷明细 lists the current bill's coupon lines with their coupon's name, amount and
// remark, and those of no other bill.
TEST_P(SaleList, TheCouponTabListsTheCurrentBillsLines)
{
    const qint64 id = sale("XS1", 0, 0), other = sale("XS2", 0, 0);
    const qint64 ten = add("insert into aa_volumediscount (name, price, remark) values ('十元券', 10, '春节')", {},
                           "volumediscountid");
    const qint64 fifty =
        add("insert into aa_volumediscount (name, price) values ('五十元券', 50)", {}, "volumediscountid");
    for (const qint64 coupon : {ten, fifty})
        server->exec("insert into ss_salevolume (saleid, volumediscountid) values (?, ?)", {id, coupon});
    // The other bill shares a coupon with the first. Lines picked without regard to the bill would
    // come to three, with 十元券 twice, instead of two.
    server->exec("insert into ss_salevolume (saleid, volumediscountid) values (?, ?)", {other, ten});
    auto l = list();
    ASSERT_EQ(l->rows().rowCount(), 2);
    l->rows().locate(u"billcode", "XS1");
    auto *tabs = l->findChild<QTabWidget *>("PageControl2");
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(3);
    const RowSet *lines = l->tabRows(3);
    ASSERT_NE(lines, nullptr);
    // Compared unsorted: the lines come in the order they were inserted, and the price at 1 and
    // the remark at 0 below rely on that order.
    EXPECT_EQ(column(*lines, "by_name"), (QStringList{"十元券", "五十元券"}));
    EXPECT_EQ(column(*lines, "by_price").value(1).toDouble(), 50);
    EXPECT_EQ(column(*lines, "by_remark").value(0), "春节");
}

TEST_P(SaleList, TheEditorFollowsTheEntryFormAndADoubleClickShowsAnAuditedBill)
{
    sale("XS1", 1, 0);
    sale("XS2", 0, 1);
    auto l = list();
    ASSERT_EQ(l->rows().rowCount(), 2);
    struct Seen {
        QString form;
        bool viewOnly = false;
    };
    // Queues a driver that notes which editor opened and closes it again. It writes through a
    // reference, so the Seen must outlive the dialog. If no dialog opens, form stays empty and the
    // comparison with the editor's name fails.
    auto watch = [this](Seen &seen) {
        h.drivers.push_back([&seen](QDialog *d) {
            seen = {d->objectName(), d->property("viewOnly").toBool()};
            return int(QDialog::Rejected);
        });
    };
    // XS1 has typeflag 1 and should open the Sale2 editor; XS2 has typeflag 0 and should open the
    // Sale1 one.
    Seen wholesale, retail;
    l->rows().locate(u"billcode", "XS1");
    watch(wholesale);
    trigger(l.get(), "editBill");
    EXPECT_EQ(wholesale.form, "TForm_SS_Sale2_Edit1");
    EXPECT_FALSE(wholesale.viewOnly);

    l->rows().locate(u"billcode", "XS2");
    EXPECT_FALSE(enabled(l.get(), "editBill")) << "an audited bill is not edited from the menu";
    watch(retail);
    const QModelIndex cell = l->grid()->view()->model()->index(l->rows().currentRow(), 1);
    // A real double click presses the cell first, so both signals are sent by hand in that order.
    emit l->grid()->view()->pressed(cell);
    emit l->grid()->view()->doubleClicked(cell);
    EXPECT_EQ(retail.form, "TForm_SS_Sale1_Edit1");
    EXPECT_TRUE(retail.viewOnly);
}

TEST_P(SaleList, ARestrictedOperatorSeesHisOwnBillsAlsoThroughTheAdvancedFilter)
{
    loginOperator({"0400502", "2700202"}, "限制");
    // Read after loginOperator, so that it is the restricted operator's id and XS1 becomes his own
    // bill.
    const qint64 me = clientContext().currentStaffId();
    sale("XS1", 0, 0, me);
    sale("XS2", 0, 0);
    auto l = list();
    ASSERT_TRUE(l);
    EXPECT_EQ(column(l->rows(), "billcode"), QStringList{"XS1"});

    h.drivers.push_back([](QDialog *d) {
        d->findChild<QCheckBox *>("CheckBox1")->setChecked(false); // no date range: every bill
        d->findChild<QAbstractButton *>("BitBtn2")->click();
        return int(QDialog::Accepted);
    });
    auto *advanced = l->findChild<QAbstractButton *>("SpeedButton4");
    ASSERT_NE(advanced, nullptr);
    advanced->click();
    // This condition alone would let both bills through. That only XS1 is listed afterwards shows
    // the operator's scope is applied in addition to the filter's text.
    EXPECT_EQ(l->listCondition(), " a.saleid>0") << "the filter's text replaces the period";
    EXPECT_EQ(column(l->rows(), "billcode"), QStringList{"XS1"});

    // Cancelled: the list stays as it is.
    h.drivers.push_back([](QDialog *d) {
        d->findChild<QAbstractButton *>("BitBtn3")->click();
        return int(QDialog::Rejected);
    });
    advanced->click();
    EXPECT_EQ(l->listCondition(), " a.saleid>0");
}

// 高级查询's texts are sought without the blanks typed around them.
TEST_P(SaleList, TheAdvancedFilterSeeksATextWithoutItsBlanks)
{
    sale("XS1", 0, 0);
    sale("XS2", 0, 0);
    auto l = list();
    ASSERT_TRUE(l);
    // Each case names the edit, the tick box that turns its criterion on, the text typed and the
    // bills expected. The blanks include a tab and the full-width space U+3000, not just the
    // ordinary one.
    const struct {
        const char *box, *tick;
        QString typed;
        QStringList codes;
    } cases[] = {
        {"Edit2", "CheckBox3", "XS1 ", {"XS1"}},
        {"Edit2", "CheckBox3", QString::fromUtf8(" XS2\u3000"), {"XS2"}},
        {"Edit1", "CheckBox7", QString::fromUtf8("王五 "), {"XS1", "XS2"}},
        {"Edit5", "CheckBox19", "\t13912345678 ", {"XS1", "XS2"}},
    };
    auto *advanced = l->findChild<QAbstractButton *>("SpeedButton4");
    ASSERT_NE(advanced, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        h.drivers.push_back([&c](QDialog *d) {
            for (QCheckBox *box : d->findChildren<QCheckBox *>())
                box->setChecked(false); // no date range: every bill
            d->findChild<QCheckBox *>(c.tick)->setChecked(true);
            d->findChild<QLineEdit *>(c.box)->setText(c.typed);
            d->findChild<QAbstractButton *>("BitBtn2")->click();
            return int(QDialog::Accepted);
        });
        advanced->click();
        QStringList codes = column(l->rows(), "billcode");
        codes.sort();
        EXPECT_EQ(codes, c.codes);
    }
}

// The pages of an advanced filter, stepped forwards and back, hold every bill the filter
// finds once, as 全部 lists them; a title click on a page sorts that page and the next page
// follows the list's own order.
TEST_P(SaleList, ThePagesOfAnAdvancedFilterHoldItsBillsOnceEach)
{
    // Set before the list is opened, so that eight matching bills need two pages, of five and
    // three.
    server->exec("update xt_accountset set pagecount=5");
    const qint64 other = store("二仓");
    for (int i = 0; i < 13; ++i) {
        // Two digits with a leading zero make the text order the number order, XS02 before XS10.
        // Every third bill, XS00 to XS12, gets typeflag 1, which leaves eight with typeflag 0;
        // every fourth one has its row in the second store.
        const qint64 id = sale(QStringLiteral("XS%1").arg(i, 2, 10, QLatin1Char('0')), i % 3 == 0 ? 1 : 0, 0);
        if (i % 4 == 0)
            server->exec("update ss_saledetail set storeid=? where saleid=?", {other, id});
    }
    auto l = list();
    ASSERT_TRUE(l);
    auto *advanced = l->findChild<QAbstractButton *>("SpeedButton4");
    ASSERT_NE(advanced, nullptr);
    // 待审核 bills with a row in 二仓: a header part and a row part.
    h.drivers.push_back([](QDialog *d) {
        for (QCheckBox *box : d->findChildren<QCheckBox *>())
            box->setChecked(false);
        d->findChild<QCheckBox *>("CheckBox5")->setChecked(true);
        auto *stores = d->findChild<QComboBox *>("BoxStore");
        stores->setCurrentIndex(stores->findText("二仓"));
        d->findChild<QCheckBox *>("CheckBox4")->setChecked(true);
        d->findChild<QComboBox *>("BoxBillState")->setCurrentIndex(0);
        d->findChild<QAbstractButton *>("BitBtn2")->click();
        return int(QDialog::Accepted);
    });
    advanced->click();
    QStringList rowParts = column(l->rows(), "billcode");
    rowParts.sort();
    EXPECT_EQ(rowParts, (QStringList{"XS00", "XS04", "XS08", "XS12"}));

    // A filter over more bills than a page: 待审核 bills.
    h.drivers.push_back([](QDialog *d) {
        for (QCheckBox *box : d->findChildren<QCheckBox *>())
            box->setChecked(false);
        d->findChild<QCheckBox *>("CheckBox4")->setChecked(true);
        d->findChild<QComboBox *>("BoxBillState")->setCurrentIndex(0);
        d->findChild<QCheckBox *>("CheckBox15")->setChecked(true);
        d->findChild<QComboBox *>("BoxTypeflag")->setCurrentIndex(0);
        d->findChild<QAbstractButton *>("BitBtn2")->click();
        return int(QDialog::Accepted);
    });
    advanced->click();
    // Taken before the title click, so the first page is kept in the list's own order and not in
    // the order the click gives it.
    QStringList pages = column(l->rows(), "billcode");
    EXPECT_EQ(pages.size(), 5);
    auto *grid = l->findChild<DataGrid *>("DBGridEh1");
    ASSERT_NE(grid, nullptr);
    emit grid->titleClicked(grid->findColumn("billcode"));
    trigger(l.get(), "next");
    pages << column(l->rows(), "billcode");
    QStringList back = column(l->rows(), "billcode");
    trigger(l.get(), "prior");
    // The page reached by going back is put in front of the second one, so back holds both pages
    // as read on the return.
    back = column(l->rows(), "billcode") + back;
    trigger(l.get(), "all");
    const QStringList all = column(l->rows(), "billcode");
    QStringList expected;
    for (int i = 0; i < 13; ++i)
        if (i % 3 != 0)
            expected << QStringLiteral("XS%1").arg(i, 2, 10, QLatin1Char('0'));
    QStringList sortedAll = all, sortedPages = pages, sortedBack = back;
    sortedAll.sort();
    sortedPages.sort();
    sortedBack.sort();
    EXPECT_EQ(sortedAll, expected);
    EXPECT_EQ(sortedPages, expected);
    EXPECT_EQ(sortedBack, expected);
    // Compared unsorted, unlike the three checks above: the two pages in a row must give the very
    // order of the full list, so the title click must not have changed what the next page holds.
    EXPECT_EQ(pages, all);
}

// A bill un-audited while the answer was lost (the server carried it out), audited again
// and then un-audited once more: that un-audit is the clerk's new step and is carried
// out, the points the second audit earned taken back, rather than answered as the lost
// one was while the bill stays audited and the list shows it open.
TEST_P(SaleList, AnUnauditAfterALostOneAndAnotherAuditIsCarriedOut)
{
    server->exec("update aa_company set memberflag = 1 where companyid = ?", {customer});
    // With the amount of 100 set below, 0.1 gives 100 x 0.1 = 10 points for each audit, the figure
    // points() is checked against.
    server->exec("update xt_accountset set saleintegralnorm = 0.1");
    const qint64 id = sale("XS1", 0, 0);
    server->exec("update ss_saledetail set amount = 100, goodsamount = 100 where saleid = ?", {id});
    LostAnswerScene scene(*server, *session);
    ASSERT_TRUE(scene.ready());
    auto l = list();
    ASSERT_EQ(l->rows().rowCount(), 1);
    // Clears h first, so that h.last() in a failure message speaks of this command, and then
    // queues the one Yes its question needs.
    const auto run = [&](const char *command) {
        h.clear();
        h.answers.push_back(QMessageBox::Yes);
        trigger(l.get(), command);
    };
    // Asks the database and not the list, since after a lost answer the list may still show the
    // old state.
    const auto state = [&] { return count("select billstate from ss_sale where saleid = ?", {id}); };
    const auto points = [&] {
        return server->scalar("select totalintegral from aa_company where companyid = ?", {customer}).toDouble();
    };
    run("audit");
    ASSERT_EQ(state(), 1) << h.last().toStdString();
    EXPECT_EQ(points(), 10);
    ASSERT_TRUE(scene.lose(AA_NoPassDelBill, [&] { run("unaudit"); }));
    ASSERT_EQ(state(), 0) << "carried out, its answer lost";
    EXPECT_EQ(points(), 0);
    // The window got no answer to the un-audit, so the row is read again before the next audit;
    // audit is offered only on an open bill.
    l->refresh();
    run("audit");
    ASSERT_EQ(state(), 1) << h.last().toStdString();
    EXPECT_EQ(points(), 10);
    run("unaudit");
    EXPECT_EQ(state(), 0) << h.last().toStdString();
    EXPECT_EQ(points(), 0);
    // The points are taken back by removing the bill's detail rows, not by adding a counter entry,
    // so none may remain.
    EXPECT_EQ(count("select count(*) from aa_integraldetail where referbillid = ?", {id}), 0);
    EXPECT_EQ(l->rows().fieldValue(u"billstate").toInt(), state()) << "the list shows the bill as it stands";
}

} // namespace

// A TEST_P body runs only for the parameters its fixture is instantiated with, so without this
// line none of the tests above would run.
VENDREL_LIVE_BACKENDS(SaleList);
