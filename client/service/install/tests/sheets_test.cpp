// SPDX-License-Identifier: GPL-3.0-or-later
// 派工单 of 安装调度 printed from its command through the print library and the server's
// print data, read back from the PDF: the sheet a technician takes to the customer.
#include "client/frames/pagedlist.h"
#include "client/service/repair/tests/repairtest.h"
#include "client/service/steps/tests/printfolder.h"

#include <QApplication>
#include <QFileInfo>

using namespace repairtest;
using vendrel::client::frames::PagedList;

namespace {

// Seeds one installation order with its work order, technician and service fee straight into the
// database, then prints the work order from the list form and checks the text of the resulting
// PDF. Rows go in parents first, because each insert hands back the key that the next ones refer
// to. The form opens only after that, and its current order and work order are set before the
// print command runs. The class adds nothing to its fixture, which supplies the server, session
// and customer.
class InstallSheets : public RepairFormTest {};

} // namespace

// What the technician needs at the door: the customer, his phones and address, the
// appointment, the machine, the installation to do, the lines to fill in, the signature.
TEST_P(InstallSheets, TheWorkOrderSheetCarriesTheCustomerTheMachineAndTheInstallation)
{
    // The mobile number lives on the customer record while the order below carries its own phone,
    // so the sheet has to draw on both.
    server->exec("update aa_company set mobile = '13900001111' where companyid = ?", {customer});
    const qint64 brand = server->insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    const qint64 type = server->insert("insert into aa_repairtype (name) values ('空调')", {}, "repairtypeid");
    const qint64 modal =
        server->insert("insert into aa_repairmodal (name, brandid, repairtypeid) values ('KFR-26', ?, ?)",
                       {brand, type}, "repairmodalid");
    const qint64 mode = server->insert("insert into aa_installmode (name) values ('新装')", {}, "installmodeid");
    const qint64 id = server->insert(
        "insert into is_install (billcode, billstate, customerid, billdate, linkman, phone, adr, brandid, "
        "repairtypeid, repairmodalid, installmodeid, sn1, affix, installcontent, ordertime) values ('AZ-3', 0, ?, "
        "'2026-12-17 09:00:00', '张先生', '0571-88886666', '文三路8号', ?, ?, ?, ?, 'SN-C3', '支架', '挂机安装', "
        "'2026-12-18 14:00:00')",
        {customer, brand, type, modal, mode}, "installid");
    // referbillid ties the work order to the installation; without it the order's tab would have
    // no such row to locate.
    const qint64 w = server->insert("insert into aa_workdetail (billcode, billtype, billstate, referbillid, billdate) "
                                    "values ('PG-3', 0, 0, ?, '2026-12-17 10:00:00')",
                                    {id}, "workdetailid");
    const qint64 t = server->insert("insert into aa_staff (tablecode, name) values ('T1', '孙师傅')", {}, "staffid");
    server->exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, t});
    const qint64 service =
        server->insert("insert into aa_service (tablecode, name) values ('S1', '挂机安装费')", {}, "serviceid");
    server->exec("insert into aa_servicedetail (workdetailid, serviceid, newamount) values (?, ?, 80)", {w, service});
    auto control = make<PagedList>("TForm_IS_Control", {}, true);
    ASSERT_TRUE(control);
    QApplication::processEvents();
    // Locating the order comes first, since the tab searched next shows the work orders of the
    // current order.
    ASSERT_TRUE(control->rows().locate(u"installid", id));
    ASSERT_TRUE(control->tabRows(0)->locate(u"workdetailid", w));
    // Set up before the command is triggered, so that it is there to receive the print request and
    // the PDF.
    steptest::PrintFolder printer(session.get(), 5, 600);
    trigger(control.get(), "N27");
    // The request must carry the work order's key, not the installation's. With no request
    // recorded, value(0) yields an empty string, so the check fails without an index error.
    EXPECT_EQ(printer.requests().value(0), QStringLiteral("0:%1:").arg(w)) << h.texts().join('|').toStdString();
    EXPECT_GT(QFileInfo(printer.pdf()).size(), 0) << h.texts().join('|').toStdString();
    // Values are expected as printed, not as stored: the fee 80 becomes 80.00, and the appointment
    // 14:00:00 loses its seconds.
    printer.expectParts({"安装派工单",
                         "派工单号：PG-3",
                         "服务单号：AZ-3",
                         "客户名称：张三",
                         "联系人：张先生",
                         "联系电话：0571-88886666",
                         "手机号码：13900001111",
                         "预约时间：2026-12-18 14:00",
                         "地址：文三路8号",
                         "机器品牌：格力",
                         "机器型号：KFR-26",
                         "序列号1：SN-C3",
                         "安装方式：新装",
                         "附件：支架",
                         "安装内容：挂机安装",
                         "挂机安装费",
                         "80.00",
                         "技术员：孙师傅",
                         "服务项目/使用配件",
                         "客户签字："});
}

// A TEST_P body runs only when its suite is instantiated with parameters.
VENDREL_LIVE_BACKENDS(InstallSheets);
