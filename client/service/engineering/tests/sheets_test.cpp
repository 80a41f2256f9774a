// SPDX-License-Identifier: GPL-3.0-or-later
// The engineering desks' prints from their own commands through the print library and
// the server's print data, read back from the PDF: 派工单 of 工程调度 with the work
// order's service and goods lines, 合同单 of 工程确定 with the order's goods rows and
// customer, 客户结算单 of 工程查询 with the order's settlement records.
#include "client/frames/pagedlist.h"
#include "client/frames/tests/frametest.h"
#include "client/service/steps/tests/printfolder.h"
#include "server/core/clock.h"

#include <QApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using frametest::open;
using frametest::trigger;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

namespace {

class EngineeringSheets : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (!server)
            return;
        // The desks list the orders of the server's day.
        server->clock().set(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        customer = server->insert("insert into aa_company (tablecode, name, linkman, phone, mobile, customer) values "
                                  "('K1', '工程客户', '刘经理', '0571-66668888', '13900001111', 1)",
                                  {}, "companyid");
        store = server->insert("insert into aa_store (name) values ('主仓')", {}, "storeid");
        goods = server->insert("insert into aa_goods (tablecode, name, goodsmodal, sprice) values ('G1', '空调', "
                               "'KFR-72', 500)",
                               {}, "goodsid");
    }
    // An order of the customer in a state with two goods rows of 2 × 500 and 1 × 300
    // (with tax 1170 and 351), its discount 21: 1500 due.
    qint64 order(const QString &code, int state)
    {
        const qint64 id = server->insert(
            "insert into ep_engineering (billcode, billstate, customerid, billdate, name, contract, startdate, "
            "linkman, "
            "phone, adr, remark, discamount, totalamount, payamount) values (?, ?, ?, '2026-03-01 09:00:00', "
            "'办公楼空调', 'HT-7', '2026-03-01', '张先生', '0571-88886666', '文三路8号', '周末施工', 21, 1500, 200)",
            {code, state, customer}, "engineeringid");
        for (const auto &[qty, price] : {std::pair{2, 500}, std::pair{1, 300}})
            server->exec("insert into ep_engineeringdetail (engineeringid, goodsid, storeid, qty, newprice, amount, "
                         "taxamount, goodsamount) values (?, ?, ?, ?, ?, ?, ?, ?)",
                         {id, goods, store, qty, price, qty * price, qty * price * 0.17, qty * price * 1.17});
        return id;
    }
    std::unique_ptr<frames::PagedList> desk(const QString &formClass)
    {
        auto d = open<frames::PagedList>(formClass);
        if (d)
            QApplication::processEvents();
        return d;
    }

    Headless h;
    qint64 customer = 0, store = 0, goods = 0;
};

} // namespace

// 派工单: the project, the customer and the work order's service and goods lines with
// their sums.
TEST_P(EngineeringSheets, TheWorkOrderPrintsTheProjectAndItsLines)
{
    const qint64 id = order("GC-1", 2);
    const qint64 w = server->insert("insert into aa_workdetail (billcode, billtype, billstate, referbillid, billdate) "
                                    "values ('PG-1', 2, 0, ?, '2026-03-02 08:00:00')",
                                    {id}, "workdetailid");
    const qint64 t = server->insert("insert into aa_staff (tablecode, name) values ('T1', '孙师傅')", {}, "staffid");
    server->exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, t});
    const qint64 service =
        server->insert("insert into aa_service (tablecode, name) values ('S1', '空调安装')", {}, "serviceid");
    server->exec("insert into aa_servicedetail (workdetailid, serviceid, oldamount, newamount, chargeflag) values "
                 "(?, ?, 300, 280, 0)",
                 {w, service});
    server->exec(
        "insert into aa_goodsdetail (workdetailid, storeid, goodsid, qty, newprice, amount, chargeflag) values "
        "(?, ?, ?, 3, 15, 45, 0)",
        {w, store, goods});
    auto control = desk("TForm_EP_Control");
    ASSERT_TRUE(control);
    ASSERT_TRUE(control->rows().locate(u"engineeringid", id));
    ASSERT_TRUE(control->tabRows(0)->locate(u"workdetailid", w));
    steptest::PrintFolder printer(session.get(), 8, 901);
    trigger(control.get(), "N27");
    EXPECT_EQ(printer.requests().value(0), QStringLiteral("0:%1:").arg(w)) << h.texts().join('|').toStdString();
    EXPECT_GT(QFileInfo(printer.pdf()).size(), 0) << h.texts().join('|').toStdString();
    printer.expectParts({"工程派工单", "派工单号：PG-1", "工程单号：GC-1", "工程名称：办公楼空调", "合同号：HT-7",
                         "签订日期：2026-03-01", "客户名称：工程客户", "联系人：张先生", "手机号码：13900001111",
                         "地址：文三路8号", "技术员：孙师傅", "服务项目", "空调安装", "300.00", "280.00", "使用配件",
                         "KFR-72", "45.00", "客户签字："});
}

// 合同单: the order under the entry form's captions with its customer, its goods rows
// with their sums and the amount due in capitals.
TEST_P(EngineeringSheets, TheContractPrintsTheOrderItsRowsAndTheAmountDue)
{
    const qint64 id = order("GC-2", 0);
    auto confirm = desk("TForm_EP_Engineering_Query");
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(confirm->rows().locate(u"engineeringid", id));
    steptest::PrintFolder printer(session.get(), 8, 900);
    trigger(confirm.get(), "MenuItem1");
    EXPECT_EQ(printer.requests().value(0), QStringLiteral("0:%1:").arg(id)) << h.texts().join('|').toStdString();
    printer.expectParts({"工程合同单", "单据编号：GC-2", "合同号：HT-7", "签订日期：2026-03-01", "客户名称：工程客户",
                         "客户编号：K1", "客户联系人：刘经理", "价税合计", "空调", "KFR-72", "1300.00", "1521.00",
                         "优惠金额：21.00", "合同金额：1500.00", "预收款：200.00", "合同金额（大写）：壹仟伍佰圆整",
                         "备注：周末施工", "客户签字："});
}

// 客户结算单 of a settled order: its settlement records under the settlement's columns.
TEST_P(EngineeringSheets, TheSettlementSheetPrintsTheOrdersRecords)
{
    const qint64 id = order("GC-3", 4);
    server->exec("update ep_engineering set customerchargeflag = 1, customertotalamount = 1500, "
                 "pastsettlementamount = 1000 where engineeringid = ?",
                 {id});
    for (int paid : {600, 400})
        server->exec("insert into ep_engineeringsettlement (engineeringid, billdate, customerpayamount) values "
                     "(?, '2026-04-01 10:00:00', ?)",
                     {id, paid});
    auto query = desk("TForm_EP_Engineering_Query2");
    ASSERT_TRUE(query);
    ASSERT_TRUE(query->rows().locate(u"engineeringid", id));
    steptest::PrintFolder printer(session.get(), 8, 903);
    trigger(query.get(), "MenuItem1");
    EXPECT_EQ(printer.requests().value(0), QStringLiteral("0:%1:engineeringid").arg(id))
        << h.texts().join('|').toStdString();
    printer.expectParts({"工程客户结算单", "客户名称：工程客户", "结算单数：2", "服务单号", "工程名称", "已结算费用",
                         "GC-3", "办公楼空调", "600.00", "400.00", "1000.00", "本次现结：1000.00", "大写：壹仟圆整",
                         "客户签字："});
}

VENDREL_LIVE_BACKENDS(EngineeringSheets);
