// SPDX-License-Identifier: GPL-3.0-or-later
// 收付款查询 (TForm_AC_Cash_Query1) and 补充返利查询 (TForm_AC_Rebate_Query1) on the paged
// list frame: the period and state box in the top bar (its clause closes every
// condition, with the offset bills left out of the cash list), the search modes, the
// cash bill's settlement rows on the lower tab, 审核, 反审核, 删除, 修改单据, 打印, 操作日志
// and 导出Excel. The server scopes both lists (own bills, departments).
#include "client/finance/cash.h"
#include "client/finance/drilldown.h"

#include "client/common/clientcontext.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/frames/rowstyle.h"
#include "client/print/printreport.h"
#include "client/session/appsrvdisp.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QPushButton>

namespace vendrel::client::finance {

namespace {

using namespace frames;

const QStringList kPeriods = {QStringLiteral("今日业务"), QStringLiteral("本月业务"), QStringLiteral("待审核业务"),
                              QStringLiteral("已审核业务"), QStringLiteral("全部业务")};
const QColor kOffsetGreen(0, 160, 0);

// What differs between the two lists.
struct BillList {
    int kindOf(const RowSet &rows) const { return rebate ? 2 : rows.fieldValue(u"billtype").toInt(); }
    bool rebate;
    const char *key, *table, *editor, *caption;
    const char *auditRight, *unauditRight, *deleteRight, *printRight;
    int logKind;
};
const BillList kCashList{false, "cashid", "ac_cash", "TForm_AC_Cash_Edit1", "收付款查询",
                         "2300307", "2300308", "2300305", "2300306", 5};
const BillList kRebateList{true, "rebateid", "ac_rebate", "TForm_AC_Rebate_Edit1", "补充返利查询",
                           "2301007", "2301008", "2301005", "2301006", 24};

PagedList &listOf(FrameWindow &w) { return static_cast<PagedList &>(w); }
int periodOf(const PagedList &list)
{
    const auto *box = list.findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    return box ? box->currentIndex() : 0;
}

QString suffixOf(const BillList &b, PagedList &list)
{
    return periodCondition(periodOf(list), true, QStringLiteral("a.") + QString::fromLatin1(b.key)) +
           (b.rebate ? QString() : kNoOffsetBills);
}

void enableByState(const BillList &b, PagedList &list)
{
    const RowSet &rows = list.rows();
    const bool row = !rows.isEmpty() && rows.currentRow() >= 0;
    const int state = row ? rows.fieldValue(u"billstate").toInt() : -1;
    list.setCommandEnabled(QStringLiteral("N1"), state == 0 && HasRight(QString::fromLatin1(b.auditRight)));
    list.setCommandEnabled(QStringLiteral("N2"), state == 1 && HasRight(QString::fromLatin1(b.unauditRight)));
    list.setCommandEnabled(QStringLiteral("N4"), state == 0 && HasRight(QString::fromLatin1(b.deleteRight)));
}

// 审核 through the bill save (header unchanged), 反审核 and 删除 through AA_NoPassDelBill;
// the list is read again after a success.
void billStep(const BillList &b, FrameWindow &w, int step)
{
    PagedList &list = listOf(w);
    static const char *const asks[] = {"是否确定【审核】该单据？", "是否确定【反审核】该单据？", "是否确定【删除】该单据？"};
    static const char *const failed[] = {"审核失败！", "反审核失败！", "删除失败！"};
    if (!AskYesNo(&w, QString::fromUtf8(asks[step])))
        return;
    const RowSet &rows = list.rows();
    const QString id = rows.fieldValue(QString::fromLatin1(b.key)).toString();
    const QString kind = QString::number(b.kindOf(rows));
    const QString staff = QString::number(clientContext().currentStaffId());
    const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &result) {
        if (step == 0) {
            QVariant master = requestOf({QStringLiteral("3"), kind, QStringLiteral("0"), id, QStringLiteral("cashid"),
                                         QString(), QString(), QStringLiteral("0"), QStringLiteral("0"),
                                         QStringLiteral("0"), staff, QStringLiteral("1"), QString()});
            QVariant none = requestArray({});
            QVariant n2 = none, n3 = none;
            return d.AA_EditBill(master, none, n2, n3, result);
        }
        QVariant in = requestOf({QStringLiteral("3"), QString::number(step - 1), kind, id, staff});
        return d.AA_NoPassDelBill(in, result);
    });
    if (!reportWrite(&w, a, QString::fromUtf8(failed[step])))
        return;
    list.refresh();
    enableByState(b, list);
}

void printBill(const BillList &b, FrameWindow &w)
{
    PagedList &list = listOf(w);
    const RowSet &rows = list.rows();
    const qint64 id = rows.fieldValue(QString::fromLatin1(b.key)).toLongLong();
    const int report = b.rebate ? 804 : rows.fieldValue(u"billtype").toInt() == 0 ? 400 : 401;
    if (!PrintReport(0, int(id), QString(), report, &w).done())
        return;
    const QString key = QString::fromLatin1(b.key);
    callServer([&](AppSrvDisp &d, QVariant &result) {
        QVariant in = requestOf({QString::fromLatin1(b.table), QStringLiteral("printqty=printqty+1"), key + QStringLiteral("<0"),
                                 key + QStringLiteral("<0"), key + QStringLiteral("=%1").arg(id), QStringLiteral("0")});
        return d.AA_Update1(in, result);
    });
    list.refresh();
}

void editBill(const BillList &b, PagedList &list)
{
    const RowSet &rows = list.rows();
    if (rows.isEmpty())
        return;
    const qint64 id = rows.fieldValue(QString::fromLatin1(b.key)).toLongLong();
    QVariantMap args = billArguments({.id = id});
    args.insert(QString::fromLatin1(b.key), id);
    args.insert(QStringLiteral("billstate"), rows.fieldValue(u"billstate"));
    const auto editor = runRegisteredForm(&list, QString::fromLatin1(b.editor), args, QStringLiteral("修改单据"));
    if (editor && editor->property("Changed").toBool())
        list.refresh();
}

void extendTop(const BillList &b, PagedList &list, QBoxLayout *bar)
{
    QWidget *top = bar->parentWidget();
    auto *period = new QComboBox(top);
    period->setObjectName(QStringLiteral("ComboBox2"));
    period->addItems(kPeriods);
    bar->insertWidget(0, period);
    QObject::connect(period, &QComboBox::activated, &list, [&list] {
        list.setCondition(QStringLiteral(" 1=1") + list.declaration().conditionSuffix(list));
        list.page(Paging::Action::First);
    });
    if (!b.rebate) {
        auto *advanced = new QPushButton(QStringLiteral("高级查询"), top);
        advanced->setObjectName(QStringLiteral("SpeedButton4"));
        advanced->setAutoDefault(false);
        bar->addWidget(advanced);
        QObject::connect(advanced, &QPushButton::clicked, &list, [&list] {
            const auto dialog = runRegisteredForm(&list, QStringLiteral("TForm_AC_Cash_GroupCondition"), {},
                                                  QStringLiteral("高级查询"));
            const QString condition = dialog ? dialog->property("ConditionText").toString() : QString();
            if (condition.isEmpty())
                return;
            list.setCondition(condition); // the whole condition: period and offset rule included
            list.page(Paging::Action::First);
        });
    }
    bar->addStretch();
    auto *print = new QPushButton(QStringLiteral("打印"), top);
    print->setObjectName(QStringLiteral("SpeedButton1"));
    print->setAutoDefault(false);
    bar->addWidget(print);
    QObject::connect(print, &QPushButton::clicked, &list, [&b, &list] {
        if (!list.rows().isEmpty() && CheckRight(QString::fromLatin1(b.printRight), &list))
            printBill(b, list);
    });
}

QVector<Command> commandsOf(const BillList &b)
{
    return {
        {.name = "N1", .caption = "审核", .right = b.auditRight, .run = [&b](FrameWindow &w) { billStep(b, w, 0); }},
        {.name = "N2", .caption = "反审核", .right = b.unauditRight, .run = [&b](FrameWindow &w) { billStep(b, w, 1); }},
        {.name = "N4", .caption = "删除", .right = b.deleteRight, .run = [&b](FrameWindow &w) { billStep(b, w, 2); }},
        {.name = "N8", .caption = "修改单据", .shortcut = QKeySequence(Qt::CTRL | Qt::Key_E),
         .run = [&b](FrameWindow &w) { editBill(b, listOf(w)); }},
        {.name = "N11", .caption = "操作日志", .shortcut = QKeySequence(Qt::CTRL | Qt::Key_L),
         .run =
             [&b](FrameWindow &w) {
                 ShowOperationLog(listOf(w).rows().fieldValue(QString::fromLatin1(b.key)).toLongLong(), b.logKind);
             }},
        helpCommand(),
    };
}

QVector<Column> cashColumns()
{
    return {{.field = "by_billtype", .title = "帐款类别", .width = 80, .footer = FooterKind::Text, .footerText = "合计"},
            {.field = "billcode", .title = "单据编号", .width = 120},
            {.field = "billdate", .title = "制单日期", .width = 90, .display = Display::Date},
            {.field = "by_op", .title = "制单人", .width = 70},
            {.field = "by_company", .title = "往来单位", .width = 150},
            {.field = "factaramount", .title = "实收款", .width = 80, .footer = FooterKind::Sum},
            {.field = "factapamount", .title = "实付款", .width = 80, .footer = FooterKind::Sum},
            {.field = "by_chargetype", .title = "结算方式", .width = 80},
            {.field = "by_chargeaccount", .title = "结算账户", .width = 80},
            {.field = "by_invoice", .title = "发票类别", .width = 80},
            {.field = "invoiceno", .title = "发票号码", .width = 90},
            {.field = "checkno", .title = "支票号码", .width = 90},
            {.field = "docno", .title = "凭证号码", .width = 90},
            {.field = "by_chargeitem", .title = "结算项目", .width = 80},
            {.field = "by_department", .title = "业务部门", .width = 80},
            {.field = "by_salesman", .title = "业务员", .width = 70},
            {.field = "empdate", .title = "审核时间", .width = 130, .display = Display::DateTime},
            {.field = "by_emp", .title = "审核人", .width = 70},
            {.field = "remark", .title = "备注", .width = 150}};
}

const PagedListRegistrar cashQuery(PagedListDecl{
    .formClass = "TForm_AC_Cash_Query1",
    .caption = "收付款查询",
    .query = 46,
    .condition = " 1=1",
    .table = "ac_cash",
    .key = "cashid",
    .codeField = "billcode",
    .rightItem = "23003",
    .columns = cashColumns(),
    .searchModes = cashListModes(),
    .markField = "",
    .commands = commandsOf(kCashList),
    .readOnly = true,
    .exportRight = "2300309",
    .conditionSuffix = [](PagedList &list) { return suffixOf(kCashList, list); },
    .extendTop = [](PagedList &list, QBoxLayout *bar) { extendTop(kCashList, list, bar); },
    .doubleClicked = [](PagedList &list) { editBill(kCashList, list); },
    .rowChanged = [](PagedList &list) { enableByState(kCashList, list); },
    .painter = {.colours = {{.when = [](const RowSet &rows, int row) { return rows.value(row, u"hedgingflag").toInt() == 1; },
                             .brush = kOffsetGreen}},
                .text = [](const RowSet &rows, int row) {
                    return rows.value(row, u"billstate").toInt() == 0 ? QColor(Qt::red) : QColor();
                },
                .legend = {{.swatch = kOffsetGreen, .text = "对冲单标志"}},
                .legendName = "Panel9"},
    .lowerTabs = {{.name = "TabSheet1",
                   .caption = "结算明细",
                   .query = 45,
                   .condition = " a.cashid=%1",
                   .link = "cashid",
                   .key = "cashdetailid",
                   .columns = settlementColumns(false),
                   .rowsName = "ClientDataSet2",
                   .gridName = "DBGridEh2",
                   .commands = {{.name = "sourceBill",
                                 .caption = "业务明细",
                                 .run =
                                     [](FrameWindow &w) {
                                         const RowSet *rows = listOf(w).tabRows(0);
                                         if (rows && !rows->isEmpty())
                                             openSource(&w, sideOf(rows->fieldValue(u"by_referbilltype").toInt()),
                                                        rows->fieldValue(u"by_referchargetype").toInt(),
                                                        rows->fieldValue(u"by_referbillid").toLongLong());
                                     }}}}},
    .lowerTabsName = "PageControl1",
    .popupName = "AutoResfreshPop1",
    .sideButtons = {{"N1", "BitBtn1"}, {"N2", "BitBtn2"}, {"N4", "BitBtn3"}},
    .sideName = "Panel5",
});

const PagedListRegistrar rebateQuery(PagedListDecl{
    .formClass = "TForm_AC_Rebate_Query1",
    .caption = "补充返利查询",
    .query = 156,
    .condition = " 1=1",
    .table = "ac_rebate",
    .key = "rebateid",
    .codeField = "billcode",
    .rightItem = "23010",
    .columns = {{.field = "by_billtype", .title = "单据类别", .width = 100},
                {.field = "billcode", .title = "单据编号", .width = 120},
                {.field = "billdate", .title = "制单日期", .width = 90, .display = Display::Date},
                {.field = "by_op", .title = "制单人", .width = 70},
                {.field = "by_company", .title = "往来单位", .width = 150},
                {.field = "totalamount", .title = "返利金额", .width = 80},
                {.field = "payamount", .title = "现结金额", .width = 80},
                {.field = "by_chargetype", .title = "结算方式", .width = 80},
                {.field = "by_invoice", .title = "发票类别", .width = 80},
                {.field = "invoiceno", .title = "发票号码", .width = 90},
                {.field = "by_department", .title = "业务部门", .width = 80},
                {.field = "by_salesman", .title = "业务员", .width = 70},
                {.field = "empdate", .title = "审核时间", .width = 130, .display = Display::DateTime},
                {.field = "by_emp", .title = "审核人", .width = 70},
                {.field = "remark", .title = "备注", .width = 150}},
    .searchModes = rebateListModes(),
    .markField = "",
    .commands = commandsOf(kRebateList),
    .readOnly = true,
    .exportRight = "2301009",
    .conditionSuffix = [](PagedList &list) { return suffixOf(kRebateList, list); },
    .extendTop = [](PagedList &list, QBoxLayout *bar) { extendTop(kRebateList, list, bar); },
    .doubleClicked = [](PagedList &list) { editBill(kRebateList, list); },
    .rowChanged = [](PagedList &list) { enableByState(kRebateList, list); },
    .popupName = "AutoResfreshPop1",
    .sideButtons = {{"N1", "BitBtn1"}, {"N2", "BitBtn2"}, {"N4", "BitBtn3"}},
    .sideName = "Panel5",
});

} // namespace

} // namespace vendrel::client::finance
