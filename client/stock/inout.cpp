// SPDX-License-Identifier: GPL-3.0-or-later
// 出入库开单, 修改单据 and 出入库查询: the other stock-in and stock-out bills (family 2,
// kind 0; server queries 70 and 71). The entry (a new bill each time, printed after a
// save when ticked) and the editor (one saved bill, modal) are one declaration in two
// modes; the list opens the editor, which shows an audited bill read-only. The server
// numbers the bill, keeps its state, values its outgoing rows and refuses a store
// outside the operator's assignment.
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/rowsetmodel.h"
#include "client/frames/billform.h"
#include "client/frames/formdecl.h"
#include "client/frames/querydesk.h"
#include "client/print/printreport.h"
#include "client/session/appsrvdisp.h"

namespace {

using namespace vendrel::client::frames;
using vendrel::client::FooterKind;

constexpr int kBillsQuery = 70;
constexpr int kRowsQuery = 71;

// Report 300 prints an in bill, 301 an out bill; a done print counts on the server.
void printBill(qint64 id, QWidget *parent)
{
    const auto *form = qobject_cast<BillForm *>(parent);
    const int report = form && form->value(QStringLiteral("billtype")) == QLatin1String("1") ? 301 : 300;
    if (!vendrel::client::PrintReport(0, int(id), QString(), report, parent).done())
        return;
    callServer([&](vendrel::client::AppSrvDisp &disp, QVariant &result) {
        QVariant in = vendrel::client::requestOf({QStringLiteral("st_inout"), QStringLiteral("printqty=printqty+1"),
                                                  QStringLiteral("inoutid<0"), QStringLiteral("inoutid<0"),
                                                  QStringLiteral("inoutid=%1").arg(id), QStringLiteral("0")});
        return disp.AA_Update1(in, result);
    });
}

BillDecl inoutBill(BillMode mode)
{
    const bool entry = mode == BillMode::Entry;
    return {
        .formClass = entry ? "TForm_ST_Inout" : "TForm_ST_Inout_Edit1",
        .caption = entry ? "出入库开单" : "修改单据",
        .family = 2,
        .kind = 0,
        .table = "st_inout",
        .key = "inoutid",
        .query = kBillsQuery,
        .header = {{.field = "billdate", .label = "制单日期：", .kind = FieldKind::Date},
                   {.field = "billtype",
                    .label = "单据类型：",
                    .kind = FieldKind::Choice,
                    .choices = {{.text = "其它入库单", .value = 0}, {.text = "其它出库单", .value = 1}},
                    .initial = "其它入库单",
                    .lockedWhenSaved = true},
                   {.field = "inouttypeid",
                    .label = "出入库类型：",
                    .kind = FieldKind::Lookup,
                    .lookupQuery = 6,
                    .displayField = "by_inouttype"},
                   {.field = "departmentid",
                    .label = "业务部门：",
                    .kind = FieldKind::Lookup,
                    .lookupQuery = 25,
                    .displayField = "by_department"},
                   {.field = "salesmanid",
                    .label = "业务员：",
                    .kind = FieldKind::Lookup,
                    .lookupQuery = 36,
                    .lookupCondition = "a.useflag=0 and a.salesman=1",
                    .lookupId = "staffid",
                    .displayField = "by_salesman"},
                   {.field = "remark", .label = "备注：", .maxBytes = 100}},
        .detail = {.table = "st_inoutdetail",
                   .key = "inoutdetailid",
                   .link = "inoutid",
                   .query = kRowsQuery,
                   .columns = {{.field = "by_goodsstore", .title = "仓库", .width = 90},
                               {.field = "goodsid", .title = "产品", .width = 60, .editable = true},
                               {.field = "storeid", .title = "仓库编号", .width = 60, .editable = true},
                               {.field = "by_goodsno", .title = "编号", .width = 90},
                               {.field = "by_goodsname", .title = "名称", .width = 120},
                               {.field = "by_goodsmodal", .title = "规格型号", .width = 100},
                               {.field = "by_goodsunit", .title = "单位", .width = 50},
                               {.field = "qty", .title = "数量", .width = 70, .footer = FooterKind::Sum, .editable = true},
                               {.field = "price", .title = "单价", .width = 80, .editable = true},
                               {.field = "goodsamount", .title = "金额", .width = 90, .footer = FooterKind::Sum},
                               {.field = "remark", .title = "备注", .width = 150, .editable = true}},
                   .title = "出入库明细"},
        .rightItem = "22005",
        .auditRight = "2200507",
        .unauditRight = "2200608",
        .print = entry ? std::function<void(qint64, QWidget *)>(printBill) : nullptr,
        .mode = mode,
        .headerColumns = 3,
        .viewOnlyCaption = "单据明细",
        .printRight = entry ? "2200506" : "",
        .minimumSize = {835, 500},
        // An audited bill is only looked at, whoever opened it.
        .loaded =
            [](BillForm &form, const vendrel::client::RowSet &header) {
                if (!header.isEmpty() && header.value(0, u"billstate").toInt() != 0)
                    form.setWindowTitle(QStringLiteral("单据明细"));
            },
        .reachedFrom = entry ? "" : "TForm_ST_Inout_Query1",
    };
}

const BillRegistrar entry(inoutBill(BillMode::Entry));
const BillRegistrar editor(inoutBill(BillMode::Edit));

const DeskRegistrar query({
    .formClass = "TForm_ST_Inout_Query1",
    .caption = "出入库查询",
    .query = kBillsQuery,
    .key = "inoutid",
    .states = {{.text = "待审核业务", .value = 0}, {.text = "已审核业务", .value = 1}},
    .columns = {{.field = "by_billtype", .title = "单据类型", .width = 90},
                {.field = "billcode", .title = "单据编号", .width = 120},
                {.field = "by_referbilltype", .title = "引用类型", .width = 90},
                {.field = "by_referbillcode", .title = "引用单号", .width = 120},
                {.field = "billdate", .title = "制单日期", .width = 90, .display = Display::Date},
                {.field = "by_inouttype", .title = "出入库类型", .width = 90},
                {.field = "by_department", .title = "业务部门", .width = 90},
                {.field = "by_salesman", .title = "业务员", .width = 80},
                {.field = "by_op", .title = "制单人", .width = 80},
                {.field = "empdate", .title = "审核时间", .width = 130},
                {.field = "by_emp", .title = "审核人", .width = 80},
                {.field = "remark", .title = "备注", .width = 150}},
    .billClass = "TForm_ST_Inout_Edit1",
});

} // namespace
