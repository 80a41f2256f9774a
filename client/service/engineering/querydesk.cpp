// SPDX-License-Identifier: GPL-3.0-or-later
// 工程查询 (TForm_EP_Engineering_Query2): engineering orders of every state, on the
// service desk helper as a query desk (the state box, today's orders at opening; 处理中
// below 4, 已结束 4, 已取消 20). Its own: 反审核 of a finished order (the list refreshed
// keeping the order) and 删除单据 of an entered or cancelled one (its row removed), 工程进度,
// 导出Excel, the advanced search (DeskKind 3, its condition alone), cancelled orders in
// red, and the print 客户结算单 (903 by order: only once the order is settled).
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/pagedlist.h"
#include "client/print/printreport.h"
#include "client/service/desks/servicedesk.h"
#include "client/service/engineering/deskparts.h"

namespace vendrel::client::engineering {

using desks::currentOrder;
using frames::Column;
using frames::Command;
using frames::Display;
using frames::FrameWindow;
using frames::PagedList;

namespace {

constexpr int kKind = 2;
constexpr int kFinished = 4;
constexpr int kUnaudit = 12;
constexpr int kDelete = 13;
constexpr int kSettlementReport = 903;
const QString kNotSettled = QStringLiteral("此工程单尚未结算，请先结算！");

PagedList &deskOf(FrameWindow &form) { return static_cast<PagedList &>(form); }

QColor cancelledRed(const RowSet &rows, int row, QColor otherwise)
{
    return rows.value(row, u"cancelid").toLongLong() > 0 ? QColor(Qt::red) : otherwise;
}

desks::OrderStep stepOf(int action) { return desks::queryDeskStep(kKind, action, action == kUnaudit); }

// 客户结算单 of the current order, by its id (the text names the id's kind).
void printSheet(PagedList &desk)
{
    RowSet &rows = desk.rows();
    if (rows.isEmpty())
        return;
    if (!rows.fieldValue(u"customerchargeflag").toBool()) {
        ShowMessage(&desk, kNotSettled);
        return;
    }
    PrintReport(0, int(currentOrder(desk)), QStringLiteral("engineeringid"), kSettlementReport, &desk);
}

QVector<Command> ownCommands()
{
    return {
        {.name = "N5", .caption = "反审核", .right = "3200103", .run = [](FrameWindow &f) {
             desks::orderStep(deskOf(f), stepOf(kUnaudit));
         }},
        {.name = "N1", .caption = "删除单据", .right = "3200104", .run = [](FrameWindow &f) {
             desks::orderStep(deskOf(f), stepOf(kDelete));
         }},
        {.name = "N2", .caption = "工程进度", .right = "3200105", .run = desks::onDesk([](PagedList &d) {
             ShowRuler(currentOrder(d), d.rows().fieldValue(u"billcode").toString());
         })},
    };
}

QVector<Column> columns()
{
    return {
        {.field = "by_billstate", .title = "单据状态", .width = 60},
        {.field = "billcode", .title = "服务单号", .width = 110},
        {.field = "by_customer", .title = "客户名称", .width = 130},
        {.field = "linkman", .title = "联系人", .width = 70},
        {.field = "phone", .title = "联系电话", .width = 90},
        {.field = "adr", .title = "地址", .width = 150},
        {.field = "by_op", .title = "制单人", .width = 60},
        {.field = "billdate", .title = "登记时间", .width = 125, .display = Display::DateTime},
        {.field = "by_serviceplan", .title = "服务进度", .width = 80},
        {.field = "serviceplanremark", .title = "进度备注", .width = 100},
        {.field = "by_department", .title = "业务部门", .width = 80},
        {.field = "by_salesman", .title = "业务员", .width = 60},
        {.field = "by_technician", .title = "技术员", .width = 100, .sortable = false},
        {.field = "by_endemp", .title = "完工审核人", .width = 80},
        {.field = "enddate", .title = "完工时间", .width = 125, .display = Display::DateTime},
        {.field = "by_invoice", .title = "发票类别", .width = 80},
        {.field = "providerinfoamount", .title = "信息费", .width = 70, .display = Display::Number},
        {.field = "by_cancel", .title = "取消原因", .width = 80},
        {.field = "by_emp2", .title = "审核人", .width = 60},
        {.field = "auditdate", .title = "审核时间", .width = 125, .display = Display::DateTime},
        {.field = "remark", .title = "备注", .width = 150},
    };
}

// The construction desk's modes with 按审核人查询 (l, the auditor) before 按取消原因查询.
QVector<frames::SearchMode> searchModes()
{
    QVector<frames::SearchMode> modes = orderSearchModes();
    modes.insert(11, {.caption = QStringLiteral("按审核人查询"),
                      .condition = QStringLiteral(" (l.name like '%%1%' or l.namecode like '%%1%')")});
    return modes;
}

const desks::ServiceDesk kDesk{
    .formClass = "TForm_EP_Engineering_Query2",
    .caption = "工程查询",
    .kind = engineeringDeskKind(),
    .query = 193,
    .table = "ep_engineering",
    .stateBoxPosition = -1,
    .columns = columns(),
    .searchModes = searchModes(),
    .ownCommands = ownCommands(),
    .pictures = false,
    .sms = false,
    .painter = {.text = [](const RowSet &rows, int row) { return cancelledRed(rows, row, QColor()); },
                .selectionText = [](const RowSet &rows, int row) { return cancelledRed(rows, row, Qt::white); }},
    .printRight = "3200106",
    .printMenuName = "PMPrint",
    .prints = {{"MenuItem1", "客户结算单", printSheet}},
    .queryDesk = {.finalState = kFinished, .unauditCommand = "N5", .deleteCommand = "N1"},
    .exportRight = "3200107",
};

const frames::PagedListRegistrar queryDesk([] {
    frames::PagedListDecl d = desks::deskDeclaration(kDesk);
    addAdvancedSearch(d, 3, QString());
    return d;
}());

} // namespace

} // namespace vendrel::client::engineering
