// SPDX-License-Identifier: GPL-3.0-or-later
// 修改单据 of a sales contract, headless through a real server on both backends: the
// goods added to a contract on file take its customer's price level, as on 合同拟订;
// and every search item of 合同查询 finds the contract by the field it names.
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/frametest.h"
#include "server/core/clock.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;

namespace {

// Runs two parameterised cases against a real server, each on data the case itself inserts. SetUp
// stops both clocks on one day and files the customer, salesman and goods that the cases refer to
// by id. The first case drafts a contract through its form, then reopens it from the query list
// and edits it; the second inserts contracts by SQL and runs a table of searches over one open
// list. Modal dialogs are answered by drivers, functions queued in h.drivers, so a driver has to
// be queued before the trigger that opens its dialog.
class SalesContractEditor : public AreaFormTest {
protected:
    void SetUp() override
    {
        // The base fixture has to run first, since it provides server; with none there is nothing
        // to file and the ids stay 0.
        AreaFormTest::SetUp();
        if (!server)
            return;
        // Puts the server on the day m_clock already holds for the client, so dates made on either
        // side agree.
        server->clock().set(QDateTime(kToday, QTime(9, 0)));
        // Here sprice is the customer's price level, 2; in aa_goods below the same column name
        // holds a price, 99.
        customer = add("insert into aa_company (tablecode, name, customer, sprice) values ('C1', '王五', 1, 2)", {},
                       "companyid");
        salesman = add("insert into aa_staff (tablecode, name, salesman) values ('S1', '张三', 1)", {}, "staffid");
        fridge = add("insert into aa_goods (tablecode, name, sprice) values ('G1', '冰箱', 99)", {}, "goodsid");
    }
    // The goods chooser's driver: the goods of the given name ticked, then 确定.
    static std::function<int(QDialog *)> tick(const QString &name)
    {
        // The name is captured by value because the driver runs later, after tick has returned.
        return [name](QDialog *d) {
            auto *rows = d->findChild<RowSet *>("ClientDataSet1");
            auto *grid = d->findChild<DataGrid *>("DBGridEh1");
            // EXPECT and not ASSERT: a fatal assertion returns void, which a lambda returning int
            // cannot do. The check is therefore repeated as a plain condition before the pointers
            // are used.
            EXPECT_TRUE(rows && grid);
            if (rows && grid)
                for (int r = 0; r < rows->rowCount(); ++r)
                    if (rows->value(r, u"name").toString() == name)
                        emit grid->view()->pressed(grid->view()->model()->index(r, 0));
            // Confirms even when no row matched, so a missing goods item shows up in the caller's
            // row count and does not leave the dialog open.
            trigger(d, "confirm");
            return int(QDialog::Accepted);
        };
    }

    qint64 customer = 0, salesman = 0, fridge = 0;
    static inline const QDate kToday{2026, 6, 10};
    // A member, so it is in place before SetUp runs and before a form can ask for today's date.
    ClockStandsStill m_clock{kToday};
};

// A sales contract of a customer at price level 2 (参考售价) gets a second goods item in
// the editor: the row comes at that level's price, as the first did on the drafting
// form, and is stored so (it came at 0 before a customer was chosen again).
TEST_P(SalesContractEditor, GoodsAddedInTheEditorTakeTheCustomersPriceLevel)
{
    {
        // The inner scope destroys the drafting form before the list is opened; what the editor
        // shows later must come from the stored contract.
        auto f = open<frames::BillForm>("TForm_OA_DraftContract");
        ASSERT_TRUE(f);
        f->setChosen("customerid", customer, "王五");
        f->setProperty("priceIndex", 2); // what the customer's pick gives
        // Setting the customer through setChosen needs the price level set by hand, as above; only
        // then may the chooser run, since the row is priced as it is added.
        h.drivers.push_back(tick("冰箱"));
        trigger(f.get(), "N1");
        ASSERT_EQ(f->detail().rows().rowCount(), 1) << h.texts().join('|').toStdString();
        f->setValue("contractno", "HT-S");
        f->setValue("startdate", "2026-06-01");
        f->setValue("enddate", "2026-12-31");
        f->setChosen("salesmanid", salesman, "张三");
        trigger(f.get(), "save");
        ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    }
    // A price of 55, unlike the first item's 99, lets the later checks tell the two rows apart.
    add("insert into aa_goods (tablecode, name, sprice) values ('G2', '彩电', 55)", {}, "goodsid");
    auto l = open<frames::PagedList>("TForm_OA_DraftContract_Query");
    ASSERT_TRUE(l);
    auto *range = l->findChild<QComboBox *>("ComboBox2");
    ASSERT_TRUE(range);
    range->setCurrentIndex(range->count() - 1);
    // Changing a combo box's index in code does not emit activated, which Qt keeps for the user's
    // own choice, so the signal is sent by hand.
    emit range->activated(range->count() - 1);
    ASSERT_EQ(l->rows().rowCount(), 1);
    QStringList prices;
    // Runs inside the editor and queues a second driver for the goods chooser that N1 opens on top
    // of it. The prices are read before the save, while the rows are certainly still those on
    // screen; they are captured by reference, as the list outlives the triggered edit.
    h.drivers.push_back([this, &prices](QDialog *d) {
        auto *e = static_cast<frames::BillForm *>(d);
        h.drivers.push_back(tick("彩电"));
        trigger(d, "N1");
        prices = column(e->detail().rows(), "newprice") + column(e->detail().rows(), "oldprice");
        trigger(d, "save");
        return d->result();
    });
    trigger(l.get(), "editBill");
    // Two columns one after the other: newprice 99, 55 for the old and the added row, then
    // oldprice 99, 55.
    EXPECT_EQ(prices, (QStringList{"99", "55", "99", "55"})) << h.texts().join('|').toStdString();
    // The drafted row holds 99 in both columns, so a count of 1 means that the added row alone was
    // stored at 55.
    EXPECT_EQ(count("select count(*) from oa_draftcontractdetail where newprice = 55 and oldprice = 55"), 1)
        << h.texts().join('|').toStdString();
}

// Each search item of 合同查询 over 全部业务 lists the contracts whose field it names holds
// the typed text, through the server's query on either backend: a sales contract with
// everything filled in and approved, and an open repair contract of another customer.
TEST_P(SalesContractEditor, EverySearchItemOfTheQueryFindsItsField)
{
    // Separate staff for maker, second maker and approver: a search by one role that looked at
    // another's column would find the wrong contract or none.
    const qint64 maker = add("insert into aa_staff (tablecode, name) values ('M1', '李四')", {}, "staffid");
    const qint64 maker2 = add("insert into aa_staff (tablecode, name) values ('M2', '孙八')", {}, "staffid");
    const qint64 approver = add("insert into aa_staff (tablecode, name) values ('A1', '钱七')", {}, "staffid");
    const qint64 department = add("insert into aa_department (name) values ('销售部')", {}, "departmentid");
    const qint64 invoice = add("insert into aa_invoice (name) values ('普通发票')", {}, "invoiceid");
    const qint64 charge = add("insert into aa_chargetype (name) values ('现金')", {}, "chargetypeid");
    const qint64 other =
        add("insert into aa_company (tablecode, name, customer) values ('C2', '赵六', 1)", {}, "companyid");
    server->exec("update aa_goods set goodsmodal = 'BCD-200' where goodsid = ?", {fridge});
    // The two serial numbers differ, so each serial item matches only if it reads its own column.
    const qint64 device = add("insert into aa_devicedetail (customerid, sn1, sn2) values (?, 'SN-111', 'SN-222')",
                              {other}, "devicedetailid");
    // Filled by SQL to fix the codes, dates and approval that the searches rely on. Its code ends
    // in 0001, so the typed 0002 passes it by.
    const qint64 a = add("insert into oa_draftcontract (billcode, billdate, billtype, billstate, contractno, opid, "
                         "startdate, enddate, customerid, linkman, phone, fax, adr, e_mail, content, departmentid, "
                         "salesmanid, invoiceid, invoiceno, chargetypeid, chargedate, remark, empid, empdate) values "
                         "('HT2026060001', '2026-06-10', 0, 1, 'HT-A', ?, '2026-06-01', '2026-12-31', ?, '王法人', "
                         "'13800000001', '0100001', '北京路1号', 'a@x.cn', '保修一年', ?, ?, ?, 'FP-001', ?, "
                         "'2026-06-15', '首单', ?, '2026-06-11 10:00:00')",
                         {maker, customer, department, salesman, invoice, charge, approver}, "draftcontractid");
    add("insert into oa_draftcontractdetail (draftcontractid, goodsid, newprice, oldprice) values (?, ?, 99, 99)",
        {a, fridge}, "draftcontractdetailid");
    // Shares only the salesman with the first contract, so that search lists both. Its period
    // starts in 2026-07 and ends in 2027, which the other's does not. The doubled quote is SQL's
    // escape: the stored remark has one apostrophe, and the search for it shows that a typed quote
    // reaches the query intact.
    const qint64 b = add("insert into oa_draftcontract (billcode, billdate, billtype, billstate, contractno, opid, "
                         "startdate, enddate, customerid, salesmanid, remark) values ('HT2026060002', '2026-06-10', "
                         "1, 0, 'HT-B', ?, '2026-07-01', '2027-06-30', ?, ?, 'O''Neil的备注')",
                         {maker2, other, salesman}, "draftcontractid");
    // This row has a machine and no goods, the first contract's row the reverse, so goods items
    // find one contract and serial items the other.
    add("insert into oa_draftcontractdetail (draftcontractid, devicedetailid) values (?, ?)", {b, device},
        "draftcontractdetailid");

    auto l = open<frames::PagedList>("TForm_OA_DraftContract_Query");
    ASSERT_TRUE(l);
    auto *range = l->findChild<QComboBox *>("ComboBox2");
    auto *items = l->findChild<QComboBox *>("ComboBox1");
    auto *text = l->findChild<QLineEdit *>("Edit1");
    ASSERT_TRUE(range && items && text);
    range->setCurrentIndex(range->findText("全部业务"));
    emit range->activated(range->currentIndex());
    // found holds the expected contract numbers, sorted and joined by commas. An empty text puts
    // no limit on the list and gives HT-A,HT-B; a number on no contract gives an empty string.
    const struct {
        const char *item, *text, *found;
    } cases[] = {
        {"按合同类型查询", "销售", "HT-A"},       {"按合同类型查询", "维修合同", "HT-B"},
        {"按合同编号查询", "HT-A", "HT-A"},       {"按单据编号查询", "0002", "HT-B"},
        {"按制单人查询", "李四", "HT-A"},         {"按开始日期查询", "2026-07", "HT-B"},
        {"按截至日期查询", "2027", "HT-B"},       {"按客户名称查询", "王五", "HT-A"},
        {"按法人查询", "王法人", "HT-A"},         {"按电话查询", "13800000001", "HT-A"},
        {"按传真查询", "0100001", "HT-A"},        {"按地址查询", "北京路", "HT-A"},
        {"按E_mail查询", "a@x.cn", "HT-A"},       {"按部门查询", "销售部", "HT-A"},
        {"按业务员查询", "张三", "HT-A,HT-B"},    {"按审核日期查询", "2026-06-11", "HT-A"},
        {"按审核人查询", "钱七", "HT-A"},         {"按发票类型查询", "普通", "HT-A"},
        {"按发票号码查询", "FP-001", "HT-A"},     {"按结算方式查询", "现金", "HT-A"},
        {"按结算日期查询", "2026-06-15", "HT-A"}, {"按条款内容查询", "保修", "HT-A"},
        {"按备注查询", "O'Neil", "HT-B"},         {"按备注查询", "首单", "HT-A"},
        {"按产品编号查询", "G1", "HT-A"},         {"按产品名称查询", "冰箱", "HT-A"},
        {"按产品规格查询", "BCD", "HT-A"},        {"按机器序列号1查询", "SN-111", "HT-B"},
        {"按机器序列号2查询", "SN-222", "HT-B"},  {"按合同编号查询", "", "HT-A,HT-B"},
        {"按合同编号查询", "无此合同", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.text);
        const int item = items->findText(QString::fromUtf8(c.item));
        // A renamed or missing item stops the case here, where searching would silently go by
        // another field.
        ASSERT_GE(item, 0);
        items->setCurrentIndex(item);
        text->setText(QString::fromUtf8(c.text));
        // Messages of earlier searches are dropped, so the last check of the loop speaks for this
        // search alone; finding nothing must be silent too.
        h.clear();
        trigger(l.get(), "search");
        QStringList found = column(l->rows(), "contractno");
        // The comparison does not depend on the order in which a backend returns the rows.
        found.sort();
        EXPECT_EQ(found.join(','), QString::fromUtf8(c.found)) << h.texts().join('|').toStdString();
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    }
}

// TEST_P bodies run only for a suite that is instantiated with parameters, so the fixture has to
// be named here.
VENDREL_LIVE_BACKENDS(SalesContractEditor);

} // namespace
