// SPDX-License-Identifier: GPL-3.0-or-later
// 维修查询 (TForm_RP_Query1) on the paged list frame: the scope list and the advanced
// query in the top bar, the order commands in the popup and under "其它操作", the
// print menu under "打印". The list's scope (own orders, departments) is added by the
// server; the client sends the condition alone.
#include "client/service/repair/query1.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/otheroperations.h"
#include "client/frames/pagedlist.h"
#include "client/print/printreport.h"
#include "client/service/desks/servicedesk.h"
#include "client/service/repair/desks.h"
#include "client/service/repair/groupcondition.h"
#include "client/service/repair/repairlist.h"
#include "client/session/appsrvdisp.h"

#include <QAbstractItemView>
#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace vendrel::client::repair {

using frames::Command;
using frames::FrameWindow;
using frames::PagedList;
using frames::SearchMode;

namespace {

// Also the topic that N16 hands to ShowKnowledgeRetrieval, so renaming the window changes the help
// lookup too.
const QString kCaption = QStringLiteral("维修查询");
const QString kAskUnaudit = QStringLiteral("是否确定【反审核】该服务单？");
const QString kAskDelete = QStringLiteral("是否确定【删除】该服务单？");
const QString kUnauditFailed = QStringLiteral("反审核失败！");
const QString kDeleteFailed = QStringLiteral("删除失败！");
// Shown by way of PrintChoice::refusal when the row has no batchchargeid.
const QString kNotSettled = QStringLiteral("此服务单还未结算，请先结算！");

// Handed to the shared desks functions, which thereby learn the state of repair orders. The
// historical list in query2.cpp spells the same 4 inside its SQL text, so the two change together.
constexpr int kEnded = 4; // the repair orders' finished state
const QString kKey = QStringLiteral("repairid");

// " (x.name like '%T%' or x.namecode like '%T%')" with %1 standing for T.
QString nameMode(const char *alias)
{
    // The alias is joined in by concatenation because .arg() would put it where %1 must stay for
    // the typed text. nameMode("b") gives " (b.name like '%%1%' or b.namecode like '%%1%')", and T
    // = 12 later turns '%%1%' into '%12%'.
    const QString x = QString::fromLatin1(alias);
    return QStringLiteral(" (") + x + QStringLiteral(".name like '%%1%' or ") + x +
           QStringLiteral(".namecode like '%%1%')");
}

// " c like '%T%'" with %1 standing for T.
QString likeMode(const char *column)
{
    return QLatin1Char(' ') + QString::fromLatin1(column) + QStringLiteral(" like '%%1%'");
}

// An unchecked cast: it holds because commands() is registered only with the PagedListRegistrar
// below, whose windows are paged lists.
PagedList &listOf(FrameWindow &form) { return static_cast<PagedList &>(form); }

void updateCommands(PagedList &list)
{
    // Whether there is a row is passed apart from the state, since toInt() gives 0 for a missing
    // billstate and 0 alone would look like a real state.
    RowSet &rows = list.rows();
    const OrderCommands c =
        orderCommands(!rows.isEmpty() && rows.currentRow() >= 0, rows.fieldValue(u"billstate").toInt());
    // The names must match those in commands(): N1 delete, N5 un-audit, N17 cancel reason.
    list.setCommandEnabled(QStringLiteral("N1"), c.remove);
    list.setCommandEnabled(QStringLiteral("N5"), c.unaudit);
    list.setCommandEnabled(QStringLiteral("N17"), c.cancelReason);
}

// Un-audit and delete: the question, the server's step, then a refresh or the row
// dropped from the page without a reload.
void orderStep(FrameWindow &form, int action)
{
    PagedList &list = listOf(form);
    // Anything other than kUnaudit takes the delete texts; commands() passes just these two
    // actions.
    const bool unaudit = action == kUnaudit;
    desks::orderStep(list, {.question = unaudit ? kAskUnaudit : kAskDelete,
                            .failed = unaudit ? kUnauditFailed : kDeleteFailed,
                            .unaudit = unaudit,
                            .send = [action](qint64 id) {
                                // The action is captured by value and the operator is read when
                                // the request is sent, after the question has been answered.
                                return desks::sendOrderStep(
                                    orderStepRequest(id, clientContext().currentStaffId(), action));
                            }});
    // The step may have changed the order's state or dropped its row, so the commands are worked
    // out again.
    updateCommands(list);
}

void editCancelReason(FrameWindow &form)
{
    // The editor gets the list's own RowSet by pointer, not a copy, and works on its current row.
    // The pointer is wrapped as QObject *, so the receiver has to take it out as that type.
    PagedList &list = listOf(form);
    frames::runRegisteredForm(&form, QStringLiteral("TForm_AA_Cancel"),
                              {{QStringLiteral("EditCurrentRow"), true},
                               {QStringLiteral("ForInstallation"), false},
                               {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&list.rows())}},
                              QStringLiteral("取消原因"));
}

void advancedQuery(PagedList &list)
{
    GroupCondition dialog(&list);
    RunDialog(&dialog);
    // The dialog's result is not looked at: the text alone decides. An empty text leaves the list
    // and its condition as they were.
    const QString condition = dialog.conditionText();
    if (condition.isEmpty())
        return;
    // Replaces the condition that the scope list set; paging restarts because the old page number
    // means nothing under a new condition.
    list.setCondition(condition);
    list.page(frames::Paging::Action::First);
}

// The scope list first, "高级查询" after the search button, and at the right "其它操作"
// and "打印".
void extendTop(PagedList &list, QBoxLayout *bar)
{
    QWidget *top = bar->parentWidget();
    auto *scope = new QComboBox(top);
    scope->setObjectName(QStringLiteral("ComboBox2"));
    scope->addItems(scopeItems());
    // Position 0 puts it before what the frame has already placed in the bar; the widgets added
    // further down go behind the search button.
    bar->insertWidget(0, scope);
    // activated comes from the user's choice only, and also when the same item is chosen again, so
    // choosing it once more reloads the list. A change made by code loads nothing.
    QObject::connect(scope, &QComboBox::activated, &list, [&list, scope] {
        list.setCondition(scopeCondition(scope->currentText()));
        list.page(frames::Paging::Action::First);
    });
    // Enter in the scope list goes on to the search modes, as Enter there goes on to the box.
    frames::leadToSearchModes(list, scope);

    // The bar's buttons are no dialog defaults: Enter in the search box searches only.
    auto button = [top](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, top);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    auto *advanced = button(QStringLiteral("高级查询"), "SpeedButton4");
    QFont bold = advanced->font();
    bold.setBold(true);
    advanced->setFont(bold);
    advanced->setStyleSheet(QStringLiteral("color: blue"));
    bar->addWidget(advanced);
    QObject::connect(advanced, &QPushButton::clicked, &list, [&list] { advancedQuery(list); });
    // The stretch takes the free width, which pushes the two buttons added after it to the right
    // edge.
    bar->addStretch();
    bar->addWidget(frames::otherOperationsButton(list, QStringLiteral("SpdOperator"), top));

    auto *printMenu = new QMenu(&list);
    printMenu->setObjectName(QStringLiteral("PMPrint"));
    // items and captions run in parallel by index, and the loop's 3 is the length of both; a new
    // print item needs an entry in each and a higher bound.
    const std::pair<const char *, PrintItem> items[] = {
        {"N7", PrintItem::Voucher}, {"N8", PrintItem::BatchVoucher}, {"MenuItem1", PrintItem::CustomerStatement}};
    const QString captions[] = {QStringLiteral("维修凭证"), QStringLiteral("维修凭证(批量)"),
                                QStringLiteral("客户结算单")};
    for (int i = 0; i < 3; ++i) {
        QAction *a = printMenu->addAction(captions[i]);
        a->setObjectName(QString::fromLatin1(items[i].first));
        // Copied out of the array because the lambda runs long after this method and its local
        // array are gone.
        const PrintItem item = items[i].second;
        QObject::connect(a, &QAction::triggered, &list, [&list, item] { printOrder(list, item); });
    }
    auto *printButton = button(QStringLiteral("打印"), "SpeedButton1");
    bar->addWidget(printButton);
    // The right is asked for at the press, before the menu opens, so without it no print item can
    // be reached from here.
    QObject::connect(printButton, &QPushButton::clicked, &list, [&list, printButton, printMenu] {
        if (CheckRight(QStringLiteral("1900106"), &list))
            PopupBelowControl(printButton, printMenu);
    });
}

// Before the first load: today's orders, and the command states kept in step with the
// current row.
void opening(PagedList &list)
{
    // Sets the condition without paging; the frame's first load then uses it.
    list.setCondition(scopeCondition(scopeItems().first()));
    RowSet &rows = list.rows();
    // Two signals are needed: one for a move to another row, the other for rows replaced by a
    // load, where the current row may carry another state. The direct call below sets the start,
    // when neither has fired yet.
    QObject::connect(&rows, &RowSet::currentChanged, &list, [&list] { updateCommands(list); });
    QObject::connect(&rows, &RowSet::resetDone, &list, [&list] { updateCommands(list); });
    updateCommands(list);
}

// A command needs a current row unless it says needsRow = false, as the help does. N1, N5 and N17
// are also switched by updateCommands according to the order's state.
QVector<Command> commands()
{
    return {
        {.name = "N5", .caption = "反审核", .right = "1900103", .run = [](FrameWindow &f) { orderStep(f, kUnaudit); }},
        {.name = "N1", .caption = "删除单据", .right = "1900104", .run = [](FrameWindow &f) { orderStep(f, kDelete); }},
        desks::viewerCommand({}, QStringLiteral("N9")),
        desks::picturesCommand({}, QStringLiteral("1900105"), QStringLiteral("N2")),
        desks::smsCommand(QStringLiteral("N4")),
        desks::operationLogCommand({}, QStringLiteral("N13")),
        {.name = "N16",
         .caption = "在线帮助",
         .needsRow = false,
         .run = [](FrameWindow &) { ShowKnowledgeRetrieval(kCaption); }},
        {.name = "N17", .caption = "编辑取消原因", .right = "1500107", .run = editCancelReason},
    };
}

} // namespace

// The desks:: prefix is essential: without it the function would call itself for ever.
QStringList scopeItems() { return desks::scopeItems(); }

// The shared rules with the repair orders' key and finished state filled in; the suffix below uses
// the same pair, so both forms of a scope speak of the same orders.
QString scopeCondition(const QString &item) { return desks::scopeCondition(item, kKey, kEnded); }

QString scopeSuffix(const QString &item) { return desks::scopeSuffix(item, kKey, kEnded); }

const QVector<SearchMode> &repairSearchModes()
{
    // Built once, at the first call. The registrar below calls it while the program is still
    // starting, which works because the list is a local static and not a namespace constant.
    static const QVector<SearchMode> modes = [] {
        // Every place carries the same %1, so one typed text is tried against all columns. The
        // aliases (a for the order, b, i, j, k for joined tables) must exist in the query that
        // runs it, kRepairList.
        const QString fuzzy =
            QStringLiteral(" (a.billcode like '%%1%' or (b.name like '%%1%' or b.namecode like '%%1%') or "
                           "a.linkman like '%%1%' or a.phone like '%%1%' or a.adr like '%%1%' or "
                           "(i.name like '%%1%' or i.namecode like '%%1%') or "
                           "(j.name like '%%1%' or j.namecode like '%%1%') or "
                           "(k.name like '%%1%' or k.namecode like '%%1%') or "
                           "a.sn1 like '%%1%' or a.sn2 like '%%1%' or a.shopno like '%%1%' or a.myno like '%%1%')");
        return QVector<SearchMode>{
            {"按制单人查询", nameMode("m")},
            {"按优先级查询", nameMode("f")},
            {"按维修方式查询", nameMode("e")},
            {"按服务进度查询", nameMode("p")},
            {"按服务单号查询", likeMode("a.billcode")},
            {"按客户名称查询", nameMode("b")},
            {"按联系人查询", likeMode("a.linkman")},
            {"按联系电话查询", likeMode("a.phone")},
            {"按地址查询", likeMode("a.adr")},
            {"按产品品牌查询", nameMode("i")},
            {"按产品类别查询", nameMode("j")},
            {"按产品型号查询", nameMode("k")},
            {"按序列号1查询", likeMode("a.sn1")},
            {"按序列号2查询", likeMode("a.sn2")},
            {"按购买商场查询", nameMode("c")},
            {"按厂商单号查询", likeMode("a.shopno")},
            {"按厂商名称查询", nameMode("d")},
            {"按自编号查询", likeMode("a.myno")},
            {"按业务部门查询", nameMode("g")},
            {"按业务员查询", nameMode("h")},
            {"按审核人查询", nameMode("n")},
            {"按取消原因查询", nameMode("l")},
            {"按单据备注查询", QStringLiteral(" a.remark like '%%1%' ")},
            {"按派工单号查询",
             QStringLiteral(" exists (select 1 from aa_workdetail x where a.repairid=x.referbillid and x.billtype=1 "
                            "and x.billcode like '%%1%')")},
            // The orders among those of the matching technicians' work orders: read once,
            // not once per order as a correlated test would be.
            {"按技术员查询",
             QStringLiteral(" a.repairid in (select x.referbillid from aa_workdetail x left join aa_worktechnician y "
                            "on x.workdetailid=y.workdetailid left join aa_staff z on y.technicianid=z.staffid where "
                            "x.billtype=1 and (z.name like '%%1%' or z.namecode like '%%1%'))")},
            {"按单据来源查询", nameMode("u")},
            {"模糊查询", fuzzy},
            // Choosing it lists the scope's orders (repairid>0 holds for every order).
            {.caption = "显示全部", .listCondition = QStringLiteral(" a.repairid>0")},
        };
    }();
    return modes;
}

OrderCommands orderCommands(bool hasRow, int billState) { return desks::orderCommands(hasRow, billState, kEnded); }

QVariantList orderStepRequest(qint64 repairId, qint64 operatorId, int action)
{
    // Un-audit and delete differ in the action number alone; the leading 1 is the same for both.
    return desks::orderStepRequest(1, repairId, operatorId, action);
}

// Only decides and shows nothing. Either report is set or refusal is: a refused choice keeps
// report 0.
PrintChoice printChoice(PrintItem item, const RowSet &rows, int row)
{
    PrintChoice c;
    switch (item) {
    case PrintItem::Voucher:
        c.report = 500;
        c.billId = rows.value(row, u"repairid").toInt();
        break;
    case PrintItem::BatchVoucher:
        // The batch voucher is found by the bill code, so billId stays 0 and the text carries the
        // key.
        c.report = 501;
        c.text = rows.value(row, u"billcode").toString();
        break;
    case PrintItem::CustomerStatement:
        // toInt() makes 0 of a null too, so an empty batchchargeid counts as not settled. A value
        // of 37 gives report 504 with billId 37; 0 gives the refusal.
        c.billId = rows.value(row, u"batchchargeid").toInt();
        if (c.billId == 0)
            c.refusal = kNotSettled;
        else
            c.report = 504;
        break;
    }
    return c;
}

namespace {

// Registers the window while the program starts. Constants of one source file are initialised from
// top to bottom, so this object has to stay below kCaption and the others it reads.
const frames::PagedListRegistrar query1({
    .formClass = "TForm_RP_Query1",
    .caption = kCaption,
    .query = kRepairList,
    .table = "rp_repair",
    .key = "repairid",
    .codeField = "billcode",
    .rightItem = "19001",
    .columns = repairColumns(),
    .redText = hasCancelReason,
    .searchModes = repairSearchModes(),
    .markField = "",
    .layoutForm = 16,
    .commands = commands(),
    .readOnly = true,
    .opening = opening,
    .exportRight = "1900107",
    .conditionSuffix = [](PagedList &list) { return scopeSuffix(desks::currentScope(list)); },
    .extendTop = extendTop,
    .doubleClicked = [](PagedList &list) { desks::openViewer(list, {}); },
});

} // namespace

} // namespace vendrel::client::repair
