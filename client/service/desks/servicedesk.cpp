// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/service/desks/servicedesk.h"

#include "client/common/clientcontext.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/otheroperations.h"
#include "client/frames/servicebatch.h"
#include "client/session/appsrvdisp.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace vendrel::client::desks {

using frames::Command;
using frames::FrameWindow;
using frames::PagedList;

namespace {


PagedList &deskOf(FrameWindow &form) { return static_cast<PagedList &>(form); }

struct Scope {
    const char *item;
    const char *condition; // %1 the key, %2 the finished state
};
const Scope kScopes[] = {
    {"今日业务", " convert(varchar,a.billdate,23)=convert(varchar,getdate(),23)"},
    {"本月业务", " convert(varchar(7),a.billdate,120)=convert(varchar(7),getdate(),120)"},
    {"处理中业务", " a.billstate<%2"},
    {"已结束业务", " a.billstate=%2"},
    {"已取消业务", " a.billstate=20"},
    {"全部业务", " a.%1>0"},
};

QComboBox *scopeBox(const PagedList &desk) { return desk.findChild<QComboBox *>(QStringLiteral("ComboBox2")); }

void updateQueryCommands(PagedList &desk, const QueryDesk &q)
{
    RowSet &rows = desk.rows();
    const OrderCommands c =
        orderCommands(!rows.isEmpty() && rows.currentRow() >= 0, rows.fieldValue(u"billstate").toInt(), q.finalState);
    const std::pair<const QString &, bool> states[] = {
        {q.deleteCommand, c.remove}, {q.unauditCommand, c.unaudit}, {q.cancelReasonCommand, c.cancelReason}};
    for (const auto &[name, on] : states)
        if (!name.isEmpty())
            desk.setCommandEnabled(name, on);
}

// A query desk's state box at the left of the top bar: choosing an item lists its orders.
void addScopeBox(PagedList &desk, QBoxLayout *bar, const QString &key, int finalState)
{
    auto *scope = new QComboBox(bar->parentWidget());
    scope->setObjectName(QStringLiteral("ComboBox2"));
    scope->addItems(scopeItems());
    bar->insertWidget(0, scope);
    QObject::connect(scope, &QComboBox::activated, &desk, [&desk, scope, key, finalState] {
        desk.setCondition(scopeCondition(scope->currentText(), key, finalState));
        desk.page(frames::Paging::Action::First);
    });
    // Enter or a choice in the state box goes on to the search modes.
    frames::leadToSearchModes(desk, scope);
}

void advancedQuery(PagedList &desk, const DeskKind &kind, int position)
{
    const std::unique_ptr<QWidget> dialog =
        openForm(desk, kind.groupCondition, {{QStringLiteral("FixedBillState"), position}}, QStringLiteral("高级查询"));
    const QString condition = dialog ? dialog->property("ConditionText").toString() : QString();
    if (condition.isEmpty())
        return;
    desk.setCondition(condition);
    desk.page(frames::Paging::Action::First);
}

// 高级查询 after the search button; 其它操作 and 打印 at the right.
void extendTop(PagedList &desk, QBoxLayout *bar, const ServiceDesk &d)
{
    QWidget *top = bar->parentWidget();
    if (d.queryDesk.finalState > 0)
        addScopeBox(desk, bar, d.kind.key, d.queryDesk.finalState);
    // The bar's buttons are no dialog defaults: Enter in the search box searches only.
    auto button = [top](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, top);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    if (!d.kind.groupCondition.isEmpty()) {
        auto *advanced = button(QStringLiteral("高级查询"), "SpeedButton4");
        QFont bold = advanced->font();
        bold.setBold(true);
        advanced->setFont(bold);
        advanced->setStyleSheet(QStringLiteral("color: blue"));
        bar->addWidget(advanced);
        const DeskKind kind = d.kind;
        const int position = d.stateBoxPosition;
        QObject::connect(advanced, &QPushButton::clicked, &desk,
                         [&desk, kind, position] { advancedQuery(desk, kind, position); });
    }
    bar->addStretch();
    bar->addWidget(frames::otherOperationsButton(desk, QStringLiteral("SpdOperator"), top));

    auto *menu = new QMenu(&desk);
    menu->setObjectName(d.printMenuName);
    for (const DeskPrint &p : d.prints) {
        QAction *a = menu->addAction(p.caption);
        a->setObjectName(p.name);
        const auto run = p.run;
        QObject::connect(a, &QAction::triggered, &desk, [&desk, run] { run(desk); });
    }
    auto *print = button(QStringLiteral("打印"), "SpeedButton1");
    bar->addWidget(print);
    const QString right = d.printRight;
    if (d.printRun) {
        const auto run = d.printRun;
        QObject::connect(print, &QPushButton::clicked, &desk, [&desk, run] { run(desk); });
        return;
    }
    QObject::connect(print, &QPushButton::clicked, &desk, [&desk, print, menu, right] {
        if (menu->isEmpty())
            return;
        if (right.isEmpty() || CheckRight(right, &desk))
            PopupBelowControl(print, menu);
    });
}

// The items every desk shares, after its own.
QVector<Command> deskCommands(const ServiceDesk &d)
{
    const DeskKind kind = d.kind;
    QVector<Command> out = d.ownCommands;
    out << viewerCommand(kind);
    if (d.progressAction > 0) {
        const int action = d.progressAction;
        out << Command{.name = "progress",
                       .caption = "服务进度",
                       .right = d.progressRight,
                       .run = [kind, action](FrameWindow &f) {
                           PagedList &desk = deskOf(f);
                           openForm(desk, QStringLiteral("TForm_AA_Serviceplan_Select1"),
                                    {{QStringLiteral("orderKind"), kind.progressKind},
                                     {QStringLiteral("progressAction"), action},
                                     {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&desk.rows())}},
                                    QStringLiteral("服务进度"));
                       }};
    }
    out += d.afterProgress;
    if (d.pictures)
        out << picturesCommand(kind, d.pictureRight);
    if (d.sms)
        out << smsCommand(QStringLiteral("sms"), kind.stepKind);
    if (d.operationLog)
        out << operationLogCommand(kind);
    const QString caption = d.caption;
    out << Command{.name = "help",
                   .caption = "在线帮助",
                   .needsRow = false,
                   .run = [caption](FrameWindow &) { ShowKnowledgeRetrieval(caption); },
                   .afterExport = true};
    return out;
}

} // namespace

QString escapedPatterns(const QString &condition)
{
    QString out = condition;
    return out.replace(QStringLiteral("%%1%'"), QStringLiteral("%%1%'") + frames::kLikeEscape);
}

QVector<frames::SearchMode> deskSearchModes(QVector<frames::SearchMode> modes, const QString &stateFilter)
{
    for (frames::SearchMode &m : modes) {
        if (m.condition.isEmpty()) {
            m.listCondition = stateFilter;
            continue;
        }
        m.condition = escapedPatterns(m.condition);
    }
    return modes;
}

frames::PagedListDecl deskDeclaration(const ServiceDesk &d)
{
    frames::RowPainter painter = d.painter;
    if (!painter.stripe.isValid())
        painter.stripe = QColor(231, 242, 245);
    auto doubleClicked = d.doubleClicked;
    if (!doubleClicked) {
        const DeskKind kind = d.kind;
        doubleClicked = [kind](PagedList &desk) { openViewer(desk, kind); };
    }
    const QueryDesk q = d.queryDesk;
    const QString key = d.kind.key;
    std::function<void(PagedList &)> opening;
    std::function<QString(PagedList &)> conditionSuffix;
    auto rowChanged = d.updateActions;
    if (q.finalState > 0) {
        // Today's orders at opening; the box's condition behind every search and 显示全部.
        opening = [q, key](PagedList &desk) {
            desk.setCondition(scopeCondition(scopeItems().first(), key, q.finalState));
            updateQueryCommands(desk, q);
        };
        conditionSuffix = [q, key](PagedList &desk) { return scopeSuffix(currentScope(desk), key, q.finalState); };
        rowChanged = [q, own = d.updateActions](PagedList &desk) {
            updateQueryCommands(desk, q);
            if (own)
                own(desk);
        };
    }
    return {
        .formClass = d.formClass,
        .caption = d.caption,
        .query = d.query,
        .condition = d.stateFilter,
        .searchSuffix = q.finalState > 0 ? QString() : QStringLiteral(" and") + d.stateFilter,
        .table = d.table,
        .key = d.kind.key,
        .codeField = QStringLiteral("billcode"),
        .columns = d.columns,
        .searchModes = deskSearchModes(
            d.searchModes, q.finalState > 0 ? QStringLiteral(" a.") + key + QStringLiteral(">0") : d.stateFilter),
        .markField = QString(),
        .layoutForm = d.layoutForm,
        .commands = deskCommands(d),
        .readOnly = true,
        .opening = opening,
        .exportRight = d.exportRight,
        .conditionSuffix = conditionSuffix,
        .extendTop = [d](PagedList &desk, QBoxLayout *bar) { extendTop(desk, bar, d); },
        .doubleClicked = doubleClicked,
        .rowChanged = rowChanged,
        .painter = painter,
        .lowerTabs = d.lowerTabs,
        .popupName = QStringLiteral("AutoResfreshPop1"),
        .below = d.below,
        .sideButtons = d.sideButtons,
        .sideHelpLink = d.helpLink ? QStringLiteral("Label3") : QString(),
    };
}

ServiceDeskRegistrar::ServiceDeskRegistrar(const ServiceDesk &desk)
{
    frames::PagedListRegistrar registrar(deskDeclaration(desk));
}

QStringList scopeItems()
{
    QStringList out;
    for (const Scope &s : kScopes)
        out << QString::fromUtf8(s.item);
    return out;
}

QString scopeCondition(const QString &item, const QString &key, int finalState)
{
    const Scope *chosen = &kScopes[std::size(kScopes) - 1];
    for (const Scope &s : kScopes)
        if (item == QString::fromUtf8(s.item))
            chosen = &s;
    return QString::fromLatin1(chosen->condition)
        .replace(QStringLiteral("%1"), key)
        .replace(QStringLiteral("%2"), QString::number(finalState));
}

QString scopeSuffix(const QString &item, const QString &key, int finalState)
{
    return QStringLiteral(" and") + scopeCondition(item, key, finalState);
}

QString currentScope(const PagedList &desk)
{
    const QComboBox *box = scopeBox(desk);
    return box ? box->currentText() : scopeItems().first();
}

OrderCommands orderCommands(bool hasRow, int billState, int finalState)
{
    OrderCommands c;
    if (!hasRow)
        return c;
    c.remove = billState == 0 || billState == 20;
    c.unaudit = billState == finalState;
    c.cancelReason = billState == 20;
    return c;
}

QVariantList orderStepRequest(int orderKind, qint64 orderId, qint64 operatorId, int action)
{
    return requestOf({orderKind, 0, orderId, QString(), operatorId, action});
}

frames::WriteAnswer sendOrderStep(const QVariantList &request)
{
    return frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
        QVariant in = request;
        return disp.ISRP_EditBill(in, result);
    });
}

OrderStep queryDeskStep(int orderKind, int action, bool unaudit)
{
    return {.question = unaudit ? QStringLiteral("是否确定【反审核】该服务单？") : QStringLiteral("是否确定【删除】该服务单？"),
            .failed = unaudit ? QStringLiteral("反审核失败！") : QStringLiteral("删除失败！"),
            .unaudit = unaudit,
            .send = [orderKind, action](qint64 id) {
                return sendOrderStep(orderStepRequest(orderKind, id, clientContext().currentStaffId(), action));
            }};
}

namespace {

// The outcome of a step sent on the desk's order, the shared request lists cleared: true
// when it was done; otherwise the server's message or `failed` is shown, and after an
// answer that never came (the server may have taken it) the desk reads its list again and
// shows what the server holds. One that never reached the server leaves the row.
bool stepAnswered(PagedList &desk, const frames::WriteAnswer &a, const QString &failed)
{
    ClearBatch();
    if (frames::reportWrite(&desk, a, failed))
        return true;
    if (a.unanswered)
        desk.refresh();
    return false;
}

} // namespace

bool orderStep(PagedList &desk, const OrderStep &step)
{
    if (!AskYesNo(&desk, step.question))
        return false;
    const frames::WriteAnswer a = step.send(currentOrder(desk));
    clientContext().lastSrvResult = a.ok ? 0 : -1;
    const bool done = stepAnswered(desk, a, step.failed);
    if (done && step.unaudit)
        desk.refresh();
    else if (done)
        dropCurrent(desk);
    // The state-bound commands follow the order's new state.
    if ((done || a.unanswered) && desk.declaration().rowChanged)
        desk.declaration().rowChanged(desk);
    return done;
}

std::function<void(FrameWindow &)> onDesk(void (*f)(PagedList &desk))
{
    return [f](FrameWindow &form) { f(deskOf(form)); };
}

qint64 currentOrder(PagedList &desk)
{
    return desk.rows().isEmpty() ? 0 : desk.rows().fieldValue(desk.declaration().key).toLongLong();
}

std::unique_ptr<QWidget> openForm(PagedList &desk, const QString &formClass, const QVariantMap &args,
                                  const QString &caption)
{
    return frames::runRegisteredForm(&desk, formClass, args, caption);
}

bool runStepDialog(PagedList &desk, const QString &formClass, QVariantMap args, const QString &caption)
{
    args.insert(QStringLiteral("OrderId"), currentOrder(desk));
    args.insert(QStringLiteral("DeleteDS"), QVariant::fromValue<QObject *>(&desk.rows()));
    bool processed = false;
    desk.whileRefreshing([&] {
        const std::unique_ptr<QWidget> dialog = openForm(desk, formClass, args, caption);
        processed = dialog && dialog->property("Processed").toBool();
        // The dialog removed or updated the rows it moved; the reload shows the server's values.
        if (processed)
            desk.refresh();
    });
    return processed;
}

frames::WriteAnswer sendStep(PagedList &desk, const QString &text, int action, int orderKind)
{
    // The order kind of the request follows the desk's key (0 installation, 1 repair,
    // 2 engineering) unless the caller names it.
    const QString &key = desk.declaration().key;
    const int kind = orderKind >= 0                       ? orderKind
                     : key == QLatin1String("installid")     ? 0
                     : key == QLatin1String("engineeringid") ? 2
                                                             : 1;
    const QVariantList request = requestOf({kind, text.isEmpty() ? 0 : 2, currentOrder(desk), text,
                                            clientContext().currentStaffId(), action});
    return frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
        QVariant in = request;
        return disp.ISRP_EditBill(in, result);
    });
}

bool confirmedStep(PagedList &desk, const QString &question, const QString &text, int action, const QString &failed,
                   int orderKind)
{
    if (!question.isEmpty() && !AskYesNo(&desk, question))
        return false;
    return stepAnswered(desk, sendStep(desk, text, action, orderKind), failed);
}

bool stepOff(PagedList &desk, const QString &question, int action, const QString &failed, int orderKind)
{
    if (!confirmedStep(desk, question, QString(), action, failed, orderKind))
        return false;
    dropCurrent(desk);
    return true;
}

void dropCurrent(PagedList &desk)
{
    RowSet &rows = desk.rows();
    if (rows.isEmpty())
        return;
    rows.deleteRow(rows.currentRow());
    rows.acceptChanges();
}

QStringList smsPlaceholders(const RowSet &rows, int row, int stepKind)
{
    // In the order of the template's placeholders: a repair order has no installation
    // content, an installation order no reported trouble, a delivery order no machine.
    static const char *const repair[] = {"by_customer",   "linkman",        "phone", "adr", "ordertime", "by_brand",
                                         "by_repairtype", "by_repairmodal", "sn1",   "sn2", "",          "trouble",
                                         "buydate"};
    static const char *const install[] = {
        "by_customer", "linkman", "phone",          "adr", "ordertime", "by_brand", "by_repairtype", "by_repairmodal",
        "sn1",         "sn2",     "installcontent", "",    "buydate"};
    static const char *const delivery[] = {
        "by_customer", "linkman", "phone", "adr", "ordertime", "", "", "", "", "", "", "", ""};
    const char *const *fields = stepKind == 0 ? install : stepKind < 0 ? delivery : repair;
    QStringList out;
    // Each value as the lists show it: the appointment "yyyy-MM-dd HH:mm:ss", the purchase
    // date (a time stamp) "yyyy-MM-dd", as the automatic messages write them too.
    constexpr int kPurchaseDate = 12;
    for (int i = 0; i < 13; ++i) {
        const int f = *fields[i] ? rows.fieldIndex(QString::fromLatin1(fields[i])) : -1;
        if (f < 0 || row < 0 || row >= rows.rowCount()) {
            out << QString();
            continue;
        }
        FieldType type = rows.field(f).type;
        if (i == kPurchaseDate && type == FieldType::DateTime)
            type = FieldType::Date;
        out << valueText(rows.value(row, f), type);
    }
    return out;
}

void openViewer(PagedList &desk, const DeskKind &kind)
{
    frames::openBill(&desk, kind.viewer, {.id = currentOrder(desk), .viewOnly = true}, kind.viewerCaption);
}

Command viewerCommand(const DeskKind &kind, const QString &name)
{
    return {.name = name, .caption = kind.viewerCaption, .run = [kind](FrameWindow &f) {
                openViewer(deskOf(f), kind);
            }};
}

Command picturesCommand(const DeskKind &kind, const QString &right, const QString &name)
{
    return {.name = name, .caption = QStringLiteral("图片管理"), .right = right, .run = [kind](FrameWindow &f) {
                PagedList &desk = deskOf(f);
                openForm(desk, QStringLiteral("TForm_AA_Picconfig"),
                         {{QStringLiteral("pictureKind"), kind.pictureKind}, {QStringLiteral("billId"), currentOrder(desk)}},
                         QStringLiteral("图片管理"));
            }};
}

Command smsCommand(const QString &name, int stepKind)
{
    return {.name = name, .caption = QStringLiteral("发送短信"), .run = [stepKind](FrameWindow &f) {
                PagedList &desk = deskOf(f);
                RowSet &rows = desk.rows();
                const QStringList texts = smsPlaceholders(rows, rows.currentRow(), stepKind);
                openForm(desk, QStringLiteral("TForm_OA_Sms_Send1"),
                         {{QStringLiteral("Edit5"), ExtractMobileNumber(rows.fieldValue(u"phone").toString())},
                          {QStringLiteral("PlaceholderTexts"), texts},
                          {QStringLiteral("CustomerName"), texts.value(0)},
                          {QStringLiteral("Linkman"), texts.value(1)},
                          {QStringLiteral("Adr"), texts.value(3)}},
                         QStringLiteral("发送短信"));
            }};
}

Command operationLogCommand(const DeskKind &kind, const QString &name)
{
    return {.name = name,
            .caption = QStringLiteral("操作日志"),
            .shortcut = QKeySequence(Qt::CTRL | Qt::Key_L),
            .run = [kind](FrameWindow &f) { ShowOperationLog(currentOrder(deskOf(f)), kind.logKind); }};
}

Command amountCommand(const QString &name, const QString &caption, const QString &right, int amountKind,
                      const DeskKind &kind)
{
    return {.name = name, .caption = caption, .right = right, .run = [kind, amountKind, caption](FrameWindow &f) {
                PagedList &desk = deskOf(f);
                openForm(desk, QStringLiteral("TForm_AA_ISRP_Edit1"),
                         {{QStringLiteral("OrderType"), kind.amountOrderType},
                          {QStringLiteral("AmountKind"), amountKind},
                          {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&desk.rows())}},
                         caption);
            }};
}

// ---------------------------------------------------------------- the step desks' tabs

frames::LowerTab workOrderTab(const WorkOrderTab &t)
{
    auto textOf = [](const RowSet &rows, int row) {
        const int state = rows.value(row, u"billstate").toInt();
        return state == 0 ? QColor(Qt::red) : state == 20 ? QColor(Qt::magenta) : QColor();
    };
    return {
        .name = "TabSheet2",
        .caption = "派工单",
        .query = t.query,
        .condition = QStringLiteral(" a.billtype=%1 and a.referbillid=").arg(t.billtype) + QStringLiteral("%1"),
        .link = t.link,
        .key = "workdetailid",
        .columns = {{.field = "printqty", .title = "打印", .width = 40, .display = frames::Display::Mark},
                    {.field = "billcode", .title = "派工单号", .width = 110},
                    {.field = "by_billstate", .title = "工单状态", .width = 60},
                    {.field = "by_worktype", .title = "工单类别", .width = 80},
                    {.field = "billdate", .title = "派工时间", .width = 125, .display = frames::Display::DateTime},
                    {.field = "by_workhours", .title = "已处理时间", .width = 80},
                    {.field = "by_technician", .title = "技术员", .width = 100},
                    {.field = "by_op", .title = "派工人", .width = 70},
                    {.field = "enddate", .title = "完工时间", .width = 125, .display = frames::Display::DateTime},
                    {.field = "by_cancel", .title = "取消原因", .width = 80},
                    {.field = "uncomment", .title = "取消备注", .width = 100},
                    {.field = "remark", .title = "备注", .width = 150}},
        .rowsName = "ClientDataSet2",
        .gridName = "DBGridEh2",
        .hint = "单击右键操作派工单",
        .commands = t.commands,
        .toolBarName = "Panel15",
        .toolButtons = t.toolButtons,
        .popupName = "PopupMenu2",
        .painter = {.stripe = QColor(255, 240, 244), .text = textOf, .selectionText = textOf},
        .rowChanged = t.rowChanged,
        .doubleClicked = t.doubleClicked,
    };
}

frames::LowerTab visitTab(int billtype, const QString &link, const Command &deleteVisit)
{
    return {
        .name = "TabSheet1",
        .caption = "回访列表",
        .query = 65,
        .condition = QStringLiteral(" a.billtype=%1 and a.referbillid=").arg(billtype) + QStringLiteral("%1"),
        .link = link,
        .key = "visitid",
        .columns = {{.field = "billcode", .title = "回访单号", .width = 110},
                    {.field = "billdate", .title = "回访日期", .width = 125, .display = frames::Display::DateTime},
                    {.field = "by_department", .title = "回访部门", .width = 80},
                    {.field = "by_visitman", .title = "回访员", .width = 70},
                    {.field = "by_visittype", .title = "回访形式", .width = 70},
                    {.field = "linkman", .title = "被回访人", .width = 70},
                    {.field = "advice", .title = "客户建议", .width = 150},
                    {.field = "remark", .title = "备注", .width = 150}},
        .rowsName = "ClientDataSet3",
        .gridName = "DBGridEh3",
        .hint = "单击右键操作",
        .commands = {deleteVisit},
        .popupName = "PopupMenu3",
        .painter = {.stripe = QColor(255, 240, 244)},
        .contentField = "by_visitcontent",
        .contentCaption = "回访内容：",
        .contentName = "DBMemo1",
    };
}

frames::LowerTab commissionTab(int kind, int referBillType, const QString &link, const QString &editCommand)
{
    return {
        .name = kind == 0 ? "TabSheet1" : "TabSheet2",
        .caption = kind == 0 ? "提成明细" : "奖惩明细",
        .query = 87,
        .condition = QStringLiteral(" a.billtype=%1 and a.referbilltype=%2 and a.referbillid=").arg(kind).arg(referBillType) +
                     QStringLiteral("%1"),
        .link = link,
        .key = "dispatchdetailid",
        .columns = {{.field = "by_staffno", .title = "工号", .width = 70, .footer = FooterKind::Text, .footerText = "合计"},
                    {.field = "by_staff", .title = "姓名", .width = 80},
                    {.field = "billdate", .title = "日期", .width = 125, .display = frames::Display::DateTime},
                    {.field = "by_roletype", .title = "角色", .width = 70},
                    {.field = "amount", .title = "金额", .width = 80, .decimals = 2, .footer = FooterKind::Sum},
                    {.field = "remark", .title = "备注", .width = 150}},
        .rowsName = kind == 0 ? "ClientDataSet2" : "ClientDataSet3",
        .gridName = kind == 0 ? "DBGridEh2" : "DBGridEh3",
        .hint = "双击修改",
        .painter = {.stripe = QColor(255, 240, 244)},
        .doubleClicked =
            [editCommand](PagedList &desk) {
                if (QAction *edit = desk.command(editCommand); edit && edit->isEnabled())
                    edit->trigger();
            },
    };
}

QWidget *flagStrip(QWidget *parent, const QVector<std::pair<QString, QString>> &boxes, const QColor &visited,
                   const QString &hint)
{
    auto *strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("Panel9"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 2, 4, 2);
    for (const auto &[name, caption] : boxes) {
        auto *box = new QCheckBox(caption, strip);
        box->setObjectName(name);
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        row->addWidget(box);
    }
    if (!hint.isEmpty()) {
        auto *label = new QLabel(hint, strip);
        label->setStyleSheet(QStringLiteral("color: green; font-weight: bold"));
        row->addWidget(label);
    }
    row->addStretch();
    auto *swatch = new QLabel(strip);
    swatch->setFixedSize(24, 14);
    swatch->setStyleSheet(QStringLiteral("background-color: %1").arg(visited.name()));
    row->addWidget(swatch);
    row->addWidget(new QLabel(QStringLiteral("已回访标志"), strip));
    return strip;
}

void showFlags(PagedList &desk, std::span<const std::pair<const char *, const char16_t *>> boxes)
{
    const RowSet &rows = desk.rows();
    for (const auto &[name, field] : boxes)
        if (auto *box = desk.findChild<QCheckBox *>(QString::fromLatin1(name)))
            box->setChecked(!rows.isEmpty() && rows.fieldValue(field).toInt() != 0);
}

} // namespace vendrel::client::desks
