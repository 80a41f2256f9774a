// SPDX-License-Identifier: GPL-3.0-or-later
// 工程确定 (TForm_EP_Engineering_Query): the engineering orders entered or confirmed, on the
// service desk helper, narrowed by the scope box (今日业务 at opening). Its own: 工程确定 (the audit-only bill save), 反确定 and 删除
// (AA_NoPassDelBill area 4), 转入施工 (the batch step dialog), 修改单据 (the edit form, also on a double click), the tabs
// 销售明细 (194), 提成明细 and 奖惩明细 (87) and the print 合同单 (900). A confirm or its
// taking back changes the current row in place; a delete removes it.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/print/printreport.h"
#include "client/service/desks/servicedesk.h"
#include "client/service/engineering/deskparts.h"
#include "client/session/appsrvdisp.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QPushButton>
#include <QDateTime>

namespace vendrel::client::engineering {

using desks::currentOrder;
using frames::Column;
using frames::Command;
using frames::Display;
using frames::PagedList;
using frames::SearchMode;

namespace {

const QString kAskConfirm = QStringLiteral("是否确定【确定】该工程单？");
const QString kAskTakeBack = QStringLiteral("是否确定【反确定】该工程单？");
const QString kAskDelete = QStringLiteral("是否确定【删除】该工程单？");
constexpr int kContractReport = 900;

// Turns each text into one list element at the same position. Empty texts are kept as elements,
// because the server calls below go by position.
QVariantList textRequest(const QStringList &texts)
{
    QVariantList out;
    for (const QString &t : texts)
        out << t;
    return out;
}

// An empty list gives -1, which is neither 0 nor above 0, so both kinds of test in updateActions
// fail. A null billstate converts to 0 and reads as an entered order.
int stateOf(PagedList &desk) { return desk.rows().isEmpty() ? -1 : desk.rows().fieldValue(u"billstate").toInt(); }

// An entered order (0) can be confirmed, deleted or edited; a confirmed one (1) can be taken back
// or moved into construction. With -1 all five commands are disabled. N13 is not handled here.
void updateActions(PagedList &desk)
{
    const int state = stateOf(desk);
    desk.setCommandEnabled(QStringLiteral("N1"), state == 0);
    desk.setCommandEnabled(QStringLiteral("N2"), state > 0);
    desk.setCommandEnabled(QStringLiteral("N12"), state > 0);
    desk.setCommandEnabled(QStringLiteral("N4"), state == 0);
    desk.setCommandEnabled(QStringLiteral("N8"), state == 0);
}

// The current row after a confirm (true) or its taking back, on the client side only.
void markConfirmed(PagedList &desk, bool confirmed)
{
    RowSet &rows = desk.rows();
    // There must be a current row. The index is taken once, so all the edits below go to the same
    // order.
    const int r = rows.currentRow();
    // No page is loaded here, so with 待确认业务 chosen a newly confirmed order stays in view until the
    // list is next read.
    rows.setValue(r, u"billstate", confirmed ? 1 : 0);
    rows.setValue(r, u"by_emp", confirmed ? clientContext().op().name : QString());
    // Both branches are wrapped in QVariant to give the expression one type. Taking back leaves
    // the field null, not 0.
    rows.setValue(r, u"empid", confirmed ? QVariant(clientContext().currentStaffId()) : QVariant());
    // The server stamps the confirmation with its own moment (the workstation's clock may
    // be a day off; its time only when the server does not answer).
    rows.setValue(r, u"empdate", confirmed ? QVariant(serverNow().value_or(workstationNow())) : QVariant());
    // The server has already stored this change, so the row's new values are accepted as its
    // unmodified state and do not remain as pending edits.
    rows.acceptChanges();
    // The same row stays current although its billstate has changed, so the enabling is recomputed
    // by hand.
    updateActions(desk);
    desk.loadLowerTab();
}

void confirmOrder(PagedList &desk)
{
    if (!AskYesNo(&desk, kAskConfirm))
        return;
    // The id is read after the question has been answered, just before the request is built from
    // it.
    const QString id = QString::number(currentOrder(desk));
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &res) {
        // The request is purely positional: the order is the fourth text, followed by the name of
        // its key field, and the operator is the eleventh of thirteen. Inserting or dropping a
        // text would shift each value behind it.
        QVariant master = textRequest({"7", "0", "0", id, "engineeringid", "", "", "0", "0", "0",
                                       QString::number(clientContext().currentStaffId()), "1", "0"});
        // The other three lists carry one empty text each instead of being empty lists. Each has
        // its own variable, so no two arguments of the call refer to the same object.
        QVariant none = textRequest({QString()});
        QVariant none2 = none, none3 = none;
        return d.AA_EditBill(master, none, none2, none3, res);
    });
    // Runs before the answer is examined, so a failed confirm clears up just as a successful one
    // does.
    ClearBatch();
    // The row is marked only when reportWrite returns true; after a failure the desk still shows
    // the order as it was.
    if (frames::reportWrite(&desk, a, QStringLiteral("审核失败！")))
        markConfirmed(desk, true);
}

// AA_NoPassDelBill for the current order: operation 0 takes the confirm back, 1 deletes.
bool noPassDel(PagedList &desk, int operation, const QString &failed)
{
    // Both operations send the same five texts and differ in the second. For order 57, taking back
    // sends "4", "0", "0", "57" and the operator's id; deleting sends "4", "1", "0", "57" and the
    // operator's id. The result tells the caller whether it may change the row.
    const QString id = QString::number(currentOrder(desk));
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant in =
            textRequest({"4", QString::number(operation), "0", id, QString::number(clientContext().currentStaffId())});
        return d.AA_NoPassDelBill(in, res);
    });
    return frames::reportWrite(&desk, a, failed);
}

void takeBack(PagedList &desk)
{
    // The order of the two operands matters: the server is called only after a yes, and the row is
    // changed only after the server's success.
    if (AskYesNo(&desk, kAskTakeBack) && noPassDel(desk, 0, QStringLiteral("反审核失败！")))
        markConfirmed(desk, false);
}

void deleteOrder(PagedList &desk)
{
    if (AskYesNo(&desk, kAskDelete) && noPassDel(desk, 1, QStringLiteral("删除失败！"))) {
        // Once the row is dropped, another order or none is current, so the enabling and the lower
        // tab are brought into line with it. If it was the last row, stateOf gives -1 and the
        // commands are disabled.
        desks::dropCurrent(desk);
        updateActions(desk);
        desk.loadLowerTab();
    }
}

// 转入施工: the batch step dialog with the current order ticked; the orders it moved
// leave the list.
void toConstruction(PagedList &desk)
{
    // ToConstruction must be passed as true: without it the dialog takes its default mode and
    // lists orders in state 2, which this desk does not show. runStepDialog refreshes the desk
    // itself after processed orders.
    desks::runStepDialog(desk, QStringLiteral("TForm_EP_Control_Finish"),
                         {{QStringLiteral("OrderKind"), 2}, {QStringLiteral("ToConstruction"), true}},
                         QStringLiteral("转入施工"));
    updateActions(desk);
}

// N8 and the double click both lead here, but updateActions enables N8 for state 0 only. The
// double click does not go through the command, so it also opens a confirmed order, and then the
// form is told to be view-only.
void editOrder(PagedList &desk)
{
    // A double click does not depend on a command's enabling, so the empty list is tested here.
    if (desk.rows().isEmpty())
        return;
    // State 0 opens with viewOnly 0 under the title 修改单据; state 1 opens with viewOnly 1 under
    // 单据明细. The order's id is passed under two names, EngineeringId and billId.
    const std::unique_ptr<QWidget> d =
        desks::openForm(desk, QStringLiteral("TForm_EP_Engineering_Edit1"),
                        {{QStringLiteral("EngineeringId"), currentOrder(desk)},
                         {QStringLiteral("EngineeringState"), stateOf(desk)},
                         {QStringLiteral("billId"), currentOrder(desk)},
                         {QStringLiteral("viewOnly"), stateOf(desk) != 0 ? 1 : 0}},
                        stateOf(desk) != 0 ? QStringLiteral("单据明细") : QStringLiteral("修改单据"));
    // The form is null when it is not available, and either property counts as a change. The
    // reload goes through the desk's own refresh command, so it is the same as one started by the
    // user.
    if (d && (d->property("Changed").toBool() || d->property("Saved").toBool()))
        desk.command(QStringLiteral("refresh"))->trigger();
}

void progress(PagedList &desk) { ShowRuler(currentOrder(desk), desk.rows().fieldValue(u"billcode").toString()); }

QVector<SearchMode> searchModes()
{
    // In a condition such as like '%%1%' the middle %1 is the place of the typed text and the
    // outer signs are SQL wildcards, so typing 12 gives '%12%'.
    auto like = [](const char *caption, const char *condition) {
        return SearchMode{.caption = QString::fromUtf8(caption), .condition = QString::fromUtf8(condition)};
    };
    // Searches the order's goods lines. With exists, an order is listed once however many of its
    // lines match. Both texts are filled in one arg call, so the %1 inside match is not replaced
    // and remains for the typed text. The brackets around %2 keep an "or" in match tied to the
    // order's own lines.
    auto inRows = [](const char *caption, const char *join, const char *match) {
        return SearchMode{.caption = QString::fromUtf8(caption),
                          .condition = QStringLiteral(" exists (select 1 from ep_engineeringdetail x left join %1 "
                                                      "where a.engineeringid=x.engineeringid and (%2))")
                                           .arg(QString::fromUtf8(join), QString::fromUtf8(match))};
    };
    // The one-letter table aliases belong to query 193, so these conditions fit that query only.
    // The audit date is converted with style 23, which is yyyy-mm-dd, so a typed year and month in
    // that form finds the whole month.
    return {
        like("按单据编号查询", " a.billcode like '%%1%'"),
        like("按制单日期查询", " a.billdate like '%%1%'"),
        like("按制单人查询", " (b.name like '%%1%' or b.namecode like '%%1%')"),
        like("按客户名称查询", " (d.name like '%%1%' or d.namecode like '%%1%')"),
        like("按联系人查询", " a.linkman like '%%1%'"),
        like("按联系电话查询", " a.phone like '%%1%'"),
        like("按发票类别查询", " (e.name like '%%1%' or e.namecode like '%%1%')"),
        like("按发票号码查询", " a.invoiceno like '%%1%'"),
        like("按结算方式查询", " (f.name like '%%1%' or f.namecode like '%%1%')"),
        like("按业务部门查询", " (j.name like '%%1%' or j.namecode like '%%1%')"),
        like("按业务员查询", " (h.name like '%%1%' or h.namecode like '%%1%')"),
        like("按地址查询", " a.adr like '%%1%'"),
        like("按审核日期查询", " convert(varchar,a.empdate,23) like '%%1%'"),
        like("按审核人查询", " (c.name like '%%1%' or c.namecode like '%%1%')"),
        like("按单据备注查询", " a.remark like '%%1%'"),
        inRows("按仓库查询", "aa_store y on x.storeid=y.storeid", "y.name like '%%1%' or y.namecode like '%%1%'"),
        inRows("按产品编号查询", "aa_goods y on x.goodsid=y.goodsid", "y.tablecode like '%%1%'"),
        inRows("按产品名称查询", "aa_goods y on x.goodsid=y.goodsid", "y.name like '%%1%' or y.namecode like '%%1%'"),
        inRows("按规格型号查询", "aa_goods y on x.goodsid=y.goodsid", "y.goodsmodal like '%%1%'"),
        {.caption = QStringLiteral("显示全部")},
    };
}

// by_emp and empdate are among the fields markConfirmed fills in, so a confirm shows in the row
// without a reload. The two contract date columns, startdate and enddate, are not sortable.
QVector<Column> orderColumns()
{
    const Display money = Display::Number;
    return {
        {.field = "billcode", .title = "单据编号", .width = 110},
        {.field = "billdate", .title = "制单日期", .width = 85, .display = Display::Date},
        {.field = "by_op", .title = "制单人", .width = 60},
        {.field = "by_customer", .title = "客户名称", .width = 130},
        {.field = "startdate", .title = "签订日期", .width = 85, .display = Display::Date, .sortable = false},
        {.field = "enddate", .title = "截至日期", .width = 85, .display = Display::Date, .sortable = false},
        {.field = "by_invoice", .title = "发票类别", .width = 70},
        {.field = "invoiceno", .title = "发票号码", .width = 90},
        {.field = "totalamount", .title = "总金额", .width = 80, .display = money},
        {.field = "factamount", .title = "应结金额", .width = 80, .display = money},
        {.field = "discamount", .title = "优惠金额", .width = 70, .display = money},
        {.field = "payamount", .title = "预收款", .width = 70, .display = money},
        {.field = "by_chargetype", .title = "结算方式", .width = 70},
        {.field = "chargedate", .title = "结算日期", .width = 85, .display = Display::Date},
        {.field = "linkman", .title = "联系人", .width = 70},
        {.field = "phone", .title = "联系电话", .width = 90},
        {.field = "adr", .title = "地址", .width = 150},
        {.field = "by_department", .title = "业务部门", .width = 80},
        {.field = "by_salesman", .title = "业务员", .width = 60},
        {.field = "empdate", .title = "审核时间", .width = 125, .display = Display::DateTime},
        {.field = "by_emp", .title = "审核人", .width = 60},
        {.field = "remark", .title = "备注", .width = 150},
    };
}

// The lines follow the current order through engineeringid. Sums are kept for the quantity and for
// the amount, tax, gross and subsidy columns; unit price, delivered quantity and discount have no
// footer.
frames::LowerTab goodsTab()
{
    return {
        .name = "TabSheet1",
        .caption = "销售明细",
        .query = 194,
        .condition = " a.engineeringid=%1",
        .link = "engineeringid",
        .key = "engineeringdetailid",
        .columns =
            {{.field = "ordertime", .title = "预约日期", .width = 85, .display = Display::Date},
             {.field = "by_goodsstore", .title = "仓库", .width = 80},
             {.field = "by_goodsno", .title = "编号", .width = 80},
             {.field = "by_goodsname", .title = "名称", .width = 120},
             {.field = "by_goodsmodal", .title = "规格型号", .width = 100},
             {.field = "by_goodsunit", .title = "单位", .width = 45},
             {.field = "qty", .title = "数量", .width = 60, .footer = FooterKind::Sum},
             {.field = "expressqty", .title = "已配送数量", .width = 70},
             {.field = "newprice", .title = "业务单价", .width = 80, .decimals = 2},
             {.field = "amount", .title = "金额", .width = 80, .decimals = 2, .footer = FooterKind::Sum},
             {.field = "taxrate", .title = "税率", .width = 50},
             {.field = "taxamount", .title = "税额", .width = 70, .decimals = 2, .footer = FooterKind::Sum},
             {.field = "goodsamount", .title = "价税合计", .width = 85, .decimals = 2, .footer = FooterKind::Sum},
             {.field = "discamount", .title = "优惠金额", .width = 75, .decimals = 2},
             {.field = "subsidy", .title = "补贴金额", .width = 75, .decimals = 2, .footer = FooterKind::Sum},
             {.field = "deliver", .title = "需送货", .width = 50, .display = Display::Check},
             {.field = "install", .title = "需安装", .width = 50, .display = Display::Check},
             {.field = "qift", .title = "赠品", .width = 45, .display = Display::Check},
             {.field = "remark", .title = "备注", .width = 120}},
        .rowsName = "ClientDataSet2",
        .gridName = "DBGridEh2",
    };
}

// Commission lines (0) or rewards and penalties (1) of the order.
frames::LowerTab commissionTab(int kind)
{
    // The kind selects the billtype as well as the tab, row set and grid names, which have to
    // differ because both tabs sit on the same desk. The closing "%1" is added after arg has run,
    // so it is still free for the order's id.
    return {
        .name = kind == 0 ? "TabSheet2" : "TabSheet3",
        .caption = kind == 0 ? "提成明细" : "奖惩明细",
        .query = 87,
        .condition = QStringLiteral(" a.billtype=%1 and a.referbilltype=3 and a.referbillid=").arg(kind) + "%1",
        .link = "engineeringid",
        .key = "dispatchdetailid",
        .columns =
            {{.field = "by_staffno", .title = "工号", .width = 70, .footer = FooterKind::Text, .footerText = "合计"},
             {.field = "by_staff", .title = "姓名", .width = 80},
             {.field = "billdate", .title = "日期", .width = 125, .display = Display::DateTime},
             {.field = "by_roletype", .title = "角色", .width = 70},
             {.field = "amount", .title = "金额", .width = 80, .decimals = 2, .footer = FooterKind::Sum},
             {.field = "remark", .title = "备注", .width = 150}},
        .rowsName = kind == 0 ? "ClientDataSet4" : "ClientDataSet5",
        .gridName = kind == 0 ? "DBGridEh4" : "DBGridEh5",
    };
}

// updateActions and the side buttons refer to these names. N8 is the one entry without a right of
// its own here, and the one with a shortcut.
QVector<Command> ownCommands()
{
    const auto run = desks::onDesk;
    return {
        {.name = "N1", .caption = "工程确定", .right = "2900103", .run = run(confirmOrder)},
        {.name = "N2", .caption = "反确定", .right = "2900104", .run = run(takeBack)},
        {.name = "N12", .caption = "转入施工", .right = "2900106", .run = run(toConstruction)},
        {.name = "N4", .caption = "删除", .right = "2900107", .run = run(deleteOrder)},
        {.name = "N8",
         .caption = "修改单据",
         .shortcut = QKeySequence(QStringLiteral("Ctrl+E")),
         .run = run(editOrder)},
        {.name = "N13", .caption = "工程进度", .right = "2900108", .run = run(progress)},
    };
}

// The filter admits states 0 and 1, so an order moved into construction (2) drops out at the next
// load. No progress right or action is set, which leaves out the shared 服务进度 item; N13 is this
// desk's own entry for it.
const desks::ServiceDesk kDesk{
    .formClass = "TForm_EP_Engineering_Query",
    .caption = "工程确定",
    .kind = engineeringDeskKind(),
    .query = 193,
    .table = "ep_engineering",
    .stateFilter = " a.billstate<=1",
    .columns = orderColumns(),
    .searchModes = searchModes(),
    .ownCommands = ownCommands(),
    .pictures = false,
    .sms = false,
    .doubleClicked = editOrder,
    .lowerTabs = {goodsTab(), commissionTab(0), commissionTab(1)},
    .updateActions = updateActions,
    .sideButtons = {{"N1", "BitBtn1"}, {"N2", "BitBtn2"}, {"N12", "BitBtn5"}, {"N4", "BitBtn3"}},
    .printRight = "2900109",
    .prints = {{"MenuItem1", "合同单",
                [](PagedList &d) {
                    // With no current order there is nothing to print, so an empty list ends here.
                    if (!d.rows().isEmpty())
                        PrintReport(0, int(currentOrder(d)), QString(), kContractReport, &d);
                }}},
};

// The scope box: the orders of the day, of the month (both on the server's date), the
// entered, the confirmed or all; a change lists the scope alone, every search and
// 显示全部 keep it.
struct Scope {
    const char *item;
    // SQL appended directly behind another condition, so a clause starts with " and"; an empty one
    // adds no restriction.
    const char *clause;
};
// The position in this table is also the index in the combo box, and entry 0 is both the opening
// choice and the fallback. The month entry compares the first seven characters of style 120, which
// are yyyy-mm.
const Scope kScopes[] = {
    {"今日业务", " and convert(varchar,a.billdate,23)=convert(varchar,getdate(),23)"},
    {"本月业务", " and convert(varchar(7),a.billdate,120)=convert(varchar(7),getdate(),120)"},
    {"待确认业务", " and a.billstate=0"},
    {"已确认业务", " and a.billstate=1"},
    {"全部业务", ""},
};

QString scopeClause(const PagedList &desk)
{
    // The box is found by its object name. It may not exist yet when a condition is first built,
    // and then entry 0 is used.
    const auto *box = desk.findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    const int i = box ? box->currentIndex() : 0;
    // An index outside the table, such as the -1 of a box without a selection, also falls back to
    // entry 0. Index 3 gives " and a.billstate=1".
    return QString::fromUtf8(kScopes[i >= 0 && i < int(std::size(kScopes)) ? i : 0].clause);
}

const frames::PagedListRegistrar confirmDesk([] {
    frames::PagedListDecl d = desks::deskDeclaration(kDesk);
    // deskDeclaration may already have set a hook for the top bar. It is kept here and called by
    // the new one, since assigning extendTop alone would discard it.
    const auto top = d.extendTop;
    d.extendTop = [top](PagedList &desk, QBoxLayout *bar) {
        // The bar's widget becomes the parent, so Qt deletes the box together with it.
        auto *scope = new QComboBox(bar->parentWidget());
        // scopeClause looks for exactly this name; under another one it would keep answering with
        // entry 0.
        scope->setObjectName(QStringLiteral("ComboBox2"));
        for (const Scope &s : kScopes)
            scope->addItem(QString::fromUtf8(s.item));
        bar->insertWidget(0, scope);
        // activated is emitted for a choice by the user, not for changes made in code, so filling
        // the box above loads nothing. With the desk as context, the connection ends when the desk
        // is destroyed.
        QObject::connect(scope, &QComboBox::activated, &desk, [&desk] {
            // The condition is replaced as a whole, so an earlier search is dropped. Paging
            // restarts at the first page, because the old page number belongs to a different
            // result.
            desk.setCondition(kDesk.stateFilter + scopeClause(desk));
            desk.page(frames::Paging::Action::First);
        });
        // Enter or a choice in the scope box goes on to the search modes.
        frames::leadToSearchModes(desk, scope);
        // Calling an empty std::function would throw, hence the test.
        if (top)
            top(desk, bar);
    };
    addAdvancedSearch(d, 0, kDesk.stateFilter);
    // At opening the box is at entry 0 or not there yet; both give the state filter followed by
    // the clause for today's orders.
    d.opening = [](PagedList &desk) { desk.setCondition(kDesk.stateFilter + scopeClause(desk)); };
    // The scope is read from the box each time the suffix is asked for, so a search uses the
    // choice of that moment. With 待确认业务 chosen, " and a.billstate=0" is added.
    d.conditionSuffix = [](PagedList &desk) { return scopeClause(desk); };
    return d;
}());

} // namespace

} // namespace vendrel::client::engineering
