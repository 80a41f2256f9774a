// SPDX-License-Identifier: GPL-3.0-or-later
// The repair desks' sheets printed from their own commands through the print library and
// the server's print data, read back from the PDF: the work order a technician takes to
// the customer (派工单 of 维修调度), the warranty card (维修保修卡 of 维修结算) and the
// vouchers of one registration (维修凭证(批量)), an order a page.
#include "client/frames/pagedlist.h"
#include "client/service/steps/tests/printfolder.h"
#include "repairtest.h"

#include <QApplication>
#include <QFileInfo>

using namespace repairtest;
using vendrel::client::frames::PagedList;

namespace {

// Seeds one customer's machine and its work orders, prints from a desk and compares the sheet with
// what was seeded. SetUp stores the shared master rows and folds their ids into one set clause,
// which machineOrder puts on each order; work hangs a work order with the technician on it. A test
// then opens the desk, makes the wanted row current, creates the PrintFolder and only then
// triggers the command, checking the request first and the printed text after it. The expected
// texts repeat the seeded values literally, so a change to either side has to be made on the other
// too.
class RepairSheets : public RepairFormTest {
protected:
    void SetUp() override
    {
        RepairFormTest::SetUp();
        // The base SetUp can return with no server, and everything below dereferences it.
        if (!server)
            return;
        server->exec("update aa_company set linkman = '张先生', phone = '0571-88886666', mobile = '13900001111' "
                     "where companyid = ?",
                     {customer});
        const qint64 brand = server->insert("insert into aa_brand (name) values ('美的')", {}, "brandid");
        const qint64 type = server->insert("insert into aa_repairtype (name) values ('空调')", {}, "repairtypeid");
        const qint64 modal = server->insert("insert into aa_repairmodal (name, brandid, repairtypeid) values "
                                            "('KFR-35', ?, ?)",
                                            {brand, type}, "repairmodalid");
        const qint64 mode = server->insert("insert into aa_repairmode (name) values ('上门')", {}, "repairmodeid");
        // Kept as the inside of an update's set list, without a leading or trailing comma, because
        // order() puts "set" before it and machineOrder appends more columns. The order time
        // 14:00:00 is expected on the sheet without its seconds, as 2026-12-18 14:00.
        m_machine = QStringLiteral("brandid = %1, repairtypeid = %2, repairmodalid = %3, repairmodeid = %4, "
                                   "linkman = '张先生', phone = '0571-88886666', adr = '文三路8号', face = '外壳完好', "
                                   "affix = '遥控器', trouble = '不制冷', ordertime = '2026-12-18 14:00:00'")
                        .arg(brand)
                        .arg(type)
                        .arg(modal)
                        .arg(mode);
        technician = server->insert("insert into aa_staff (tablecode, name) values ('T1', '孙师傅')", {}, "staffid");
    }
    // A repair order of the customer's machine with its serial number.
    qint64 machineOrder(const QString &code, int state, const QString &sn1, const QString &more = {})
    {
        // The serial number and the further columns are spliced in as SQL text, so sn1 must hold
        // no quote and a non-empty more has to begin with a comma.
        return order(code, state, m_machine + QStringLiteral(", sn1 = '%1'").arg(sn1) + more);
    }
    qint64 work(qint64 orderId, const QString &code)
    {
        // Starts open, with billstate 0; billtype 1 is the repair kind, the one batchprint.cpp
        // gives report 503. The new row points to its repair order through referbillid.
        const qint64 w = server->insert("insert into aa_workdetail (billcode, billtype, billstate, referbillid, "
                                        "billdate, remark, checktrouble) values (?, 1, 0, ?, '2026-12-17 10:00:00', "
                                        "'带梯子', '压缩机不启动')",
                                        {code, orderId}, "workdetailid");
        server->exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, technician});
        return w;
    }
    std::unique_ptr<PagedList> desk(const QString &formClass)
    {
        // Shown at once because the form loads when shown; the events are then processed so that
        // queued work is done before a test looks for its row. A class that is not a registered
        // PagedList gives null, which the tests assert on.
        auto d = make<PagedList>(formClass, {}, true);
        if (d)
            QApplication::processEvents();
        return d;
    }

    qint64 technician = 0;

private:
    QString m_machine;
};

} // namespace

// 派工单: what the technician needs at the door, from the order and its work order.
TEST_P(RepairSheets, TheWorkOrderSheetCarriesTheCustomerTheMachineAndTheFault)
{
    const qint64 id = machineOrder("WX-7", 0, "SN-A7");
    const qint64 w = work(id, "PG-7");
    // What the dispatcher filled in for the technician: a service and a part.
    const qint64 service =
        server->insert("insert into aa_service (tablecode, name) values ('S1', '上门检测')", {}, "serviceid");
    // The two amounts differ on purpose: the sheet is expected to carry 35.00, the newamount, so
    // printing oldamount in its place would not satisfy the check.
    server->exec("insert into aa_servicedetail (workdetailid, serviceid, oldamount, newamount) values (?, ?, 40, 35)",
                 {w, service});
    const qint64 part = server->insert(
        "insert into aa_goods (tablecode, name, goodsmodal) values ('P1', '温控器', 'WK-2')", {}, "goodsid");
    server->exec("insert into aa_goodsdetail (workdetailid, goodsid, qty, newprice, amount) values (?, ?, 1, 25, 25)",
                 {w, part});
    auto control = desk("TForm_RP_Control");
    ASSERT_TRUE(control);
    // Locating makes the row current: first the order in the main list, then its work order in the
    // first tab. The request expected below carries the key of the latter, w, not the order's id.
    ASSERT_TRUE(control->rows().locate(u"repairid", id));
    ASSERT_TRUE(control->tabRows(0)->locate(u"workdetailid", w));
    steptest::PrintFolder printer(session.get(), 4, 502);
    trigger(control.get(), "N27");
    // value(0) gives an empty string when nothing was requested, so a print that never started
    // fails here with the messages shown to the user instead of reading past the list.
    EXPECT_EQ(printer.requests().value(0), QStringLiteral("0:%1:").arg(w)) << h.texts().join('|').toStdString();
    // A missing file has size 0 as well, so this covers both no PDF and an empty one.
    EXPECT_GT(QFileInfo(printer.pdf()).size(), 0) << h.texts().join('|').toStdString();
    printer.expectParts({"维修派工单",
                         "派工单号：PG-7",
                         "服务单号：WX-7",
                         "客户名称：张三",
                         "联系人：张先生",
                         "联系电话：0571-88886666",
                         "手机号码：13900001111",
                         "预约时间：2026-12-18 14:00",
                         "地址：文三路8号",
                         "机器品牌：美的",
                         "机器类别：空调",
                         "机器型号：KFR-35",
                         "序列号1：SN-A7",
                         "维修方式：上门",
                         "机器外观：外壳完好",
                         "附件：遥控器",
                         "报称故障：不制冷",
                         "技术员：孙师傅",
                         "备注：带梯子",
                         "检测故障：压缩机不启动",
                         "上门检测",
                         "35.00",
                         "温控器",
                         "WK-2",
                         "25.00",
                         "服务项目/使用配件",
                         "客户签字："});
    // Exactly 1: a print that is not counted fails, and so does one counted twice.
    EXPECT_EQ(count("select printqty from aa_workdetail where workdetailid = ?", {w}), 1);
}

// 维修保修卡: the settled order's machine, what was found and done, what it cost.
TEST_P(RepairSheets, TheWarrantyCardCarriesTheRepairAndItsCost)
{
    // The three amounts are stored as given, 60 + 40 = 100, and each is looked for on the card
    // with two decimals.
    const qint64 id = machineOrder("WX-8", 2, "SN-A8",
                                   ", customerserviceamount = 60, customergoodsamount = 40, customertotalamount = 100");
    const qint64 w = work(id, "PG-8");
    // work() leaves the work order open and without a measure, so both are set here before the
    // desk loads.
    server->exec("update aa_workdetail set billstate = 1, repairmeasure = '更换温控器' where workdetailid = ?", {w});
    auto charge = desk("TForm_RP_Charge");
    ASSERT_TRUE(charge);
    ASSERT_TRUE(charge->rows().locate(u"repairid", id));
    steptest::PrintFolder printer(session.get(), 4, 505);
    trigger(charge.get(), "N20");
    // The whole list is compared, so a second request would fail too. The key is the repair
    // order's id here, where the work order sheet sends the work order's.
    EXPECT_EQ(printer.requests(), QStringList{QStringLiteral("0:%1:").arg(id)}) << h.texts().join('|').toStdString();
    printer.expectParts({"维修保修卡", "单据编号：WX-8", "客户名称：张三", "机器型号：KFR-35", "序列号1：SN-A8",
                         "报称故障：不制冷", "检测故障：压缩机不启动", "维修措施：更换温控器", "技术员：孙师傅",
                         "服务费用：60.00", "材料费用：40.00", "合计应收：100.00", "客户签字："});
}

// 维修凭证(批量): the orders of one registration, each voucher on a page of its own.
TEST_P(RepairSheets, TheVouchersOfARegistrationPrintAnOrderAPage)
{
    const qint64 first = machineOrder("WX-9", 0, "SN-B1");
    // Shares the bill code WX-9 with the first order, which makes the two one registration. Its id
    // is not needed: only the first order is located, and the second must come along through the
    // code.
    machineOrder("WX-9", 0, "SN-B2");
    auto control = desk("TForm_RP_Control");
    ASSERT_TRUE(control);
    ASSERT_TRUE(control->rows().locate(u"repairid", first));
    steptest::PrintFolder printer(session.get(), 4, 501);
    trigger(control.get(), "N25");
    // The id part is 0 and the bill code stands in the last part, so the print selects by
    // registration rather than by the current order.
    EXPECT_EQ(printer.requests(), QStringList{QStringLiteral("0:0:WX-9")}) << h.texts().join('|').toStdString();
    // Without a way to read the PDF's text the test ends here, with only the request checked.
    if (!steptest::PrintFolder::canReadText())
        return;
    // Pages are separated by form feeds. A feed after the last page leaves a blank piece, "A\fB\f"
    // giving three, which is dropped so that the count is 2.
    QStringList pages = printer.text().split(QChar(u'\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    ASSERT_EQ(pages.size(), 2) << pages.join(u'\f').toStdString();
    QStringList serials;
    for (const QString &page : pages) {
        EXPECT_TRUE(page.contains(QStringLiteral("维修凭证(批量)"))) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("单据编号：WX-9"))) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("客户签字："))) << page.toStdString();
        // Two booleans that must differ: the check fails when a page shows both machines and also
        // when it shows neither.
        EXPECT_NE(page.contains(QStringLiteral("序列号1：SN-B1")), page.contains(QStringLiteral("序列号1：SN-B2")))
            << "one machine a page: " << page.toStdString();
        serials << (page.contains(QStringLiteral("SN-B1")) ? QStringLiteral("SN-B1") : QStringLiteral("SN-B2"));
    }
    // Sorted because either order may print first. Two pages of the same machine would still fail,
    // as SN-B1 twice is not the expected pair.
    serials.sort();
    EXPECT_EQ(serials, (QStringList{"SN-B1", "SN-B2"}));
}

VENDREL_LIVE_BACKENDS(RepairSheets);
