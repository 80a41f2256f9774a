// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/billlist.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/gridlayout.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/billform.h"
#include "client/frames/pagedlist.h"
#include "client/frames/querydesk.h"
#include "client/frames/rowstyle.h"
#include "client/session/appsrvdisp.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QRegularExpression>
#include <QToolButton>
#include <memory>

namespace vendrel::client::frames {

namespace {
const QString kAuditFailed = QStringLiteral("审核失败！");
const QString kUnauditFailed = QStringLiteral("反审核失败！");
constexpr QLatin1String kPeriodBox("ComboBox2");

// Command names (also the actions' object names), constant-initialized: the areas build
// their declarations while their own statics are made.
constexpr QLatin1String kAudit("audit");
constexpr QLatin1String kUnaudit("unaudit");
constexpr QLatin1String kDelete("deleteBill");
constexpr QLatin1String kEdit("editBill");
constexpr QLatin1String kLog("operationLog");
constexpr QLatin1String kPrint("print");
constexpr QLatin1String kNewBill("newBill");
constexpr QLatin1String kOwnColumns("ownColumns");

using Shared = std::shared_ptr<const BillListDecl>;

QString question(const RowSet &rows, const BillListDecl &d, const QString &action)
{
    const QString noun = d.nounField.isEmpty() || rows.isEmpty() ? d.noun : rows.fieldValue(d.nounField).toString();
    return QStringLiteral("是否确定【%1】该%2？").arg(action, noun);
}

bool mayRun(const QString &right) { return right.isEmpty() || HasRight(right); }

int stateOf(const RowSet &rows, const BillListDecl &d)
{
    return rows.isEmpty() ? 0 : rows.fieldValue(d.stateField).toInt();
}

bool generatedRow(const RowSet &rows, const BillListDecl &d)
{
    return !rows.isEmpty() && !d.generatedField.isEmpty() && rows.fieldValue(d.generatedField).toInt() > 0;
}

int kindOf(const RowSet &rows, const BillListDecl &d)
{
    return d.kindField.isEmpty() || rows.isEmpty() ? d.kind : rows.fieldValue(d.kindField).toInt();
}

BillListActions currentActions(PagedList &list, const BillListDecl &d)
{
    const RowSet &rows = list.rows();
    BillListActions a = billListActions(!rows.isEmpty(), stateOf(rows, d), generatedRow(rows, d));
    if (d.actions && !rows.isEmpty())
        d.actions(rows, a);
    return a;
}

void applyActions(PagedList &list, const BillListDecl &d)
{
    const BillListActions a = currentActions(list, d);
    list.setCommandEnabled(kAudit, a.audit && mayRun(d.auditRight));
    list.setCommandEnabled(kUnaudit, a.unaudit && mayRun(d.unauditRight));
    list.setCommandEnabled(kDelete, a.remove && mayRun(d.deleteRight));
    if (list.command(kEdit))
        list.setCommandEnabled(kEdit, a.edit);
    if (list.command(kLog))
        list.setCommandEnabled(kLog, a.log);
    if (list.command(kPrint))
        list.setCommandEnabled(kPrint, mayRun(d.printRight));
    if (d.actionsApplied)
        d.actionsApplied(list);
}

qint64 currentId(PagedList &list, const BillListDecl &d)
{
    return list.rows().isEmpty() ? 0 : list.rows().fieldValue(d.list.key).toLongLong();
}

// The local row after an action; the server changed its own row already.
void setLocal(RowSet &rows, int row, const QString &field, const QVariant &value)
{
    if (rows.fieldIndex(field) >= 0)
        rows.setValue(row, field, value);
}

// The row of the other bill of the given row's pair, when the list shows it; -1 else.
int pairRowOf(const RowSet &rows, const BillListDecl &d, int row)
{
    if (d.pairField.isEmpty() || row < 0 || rows.fieldIndex(d.pairField) < 0)
        return -1;
    const qint64 pair = rows.value(row, d.pairField).toLongLong();
    return pair > 0 ? rows.find(rows.fieldIndex(d.list.key), pair) : -1;
}

// The rows of those bills read again through the list's own query, by key: every column
// the list shows of them (the state's text, the auditor, the audit's time) as 刷新 would
// show it. A bill the list does not hold, or a read that did not come, keeps its row as
// the step left it; with dropGone, one the server no longer lists (deleted) leaves it.
void rereadRows(PagedList &list, const BillListDecl &d, const QList<QVariant> &keys, bool dropGone = false)
{
    RowSet &rows = list.rows();
    const int keyField = rows.fieldIndex(d.list.key);
    if (keyField < 0 || d.list.query <= 0)
        return;
    for (const QVariant &key : keys) {
        const qint64 id = key.toLongLong();
        if (id <= 0 || rows.find(keyField, key) < 0)
            continue;
        RowSet fresh;
        const QString condition = QStringLiteral(" a.") + d.list.key + QLatin1Char('=') + QString::number(id);
        if (!OpenQuery(fresh, queryRequest(0, 0, d.list.query, 1, condition)) || fresh.rowCount() > 1)
            continue;
        // The list may have moved meanwhile: the bill's row wherever it stands now.
        const int row = rows.find(keyField, key);
        if (row < 0)
            continue;
        if (fresh.rowCount() == 0) {
            if (dropGone)
                rows.deleteRow(row);
            continue;
        }
        const QVector<FieldDesc> &fields = rows.fields();
        for (int f = 0; f < fields.size(); ++f)
            if (const int g = fresh.fieldIndex(fields[f].name); g >= 0 && f != keyField)
                rows.setValue(row, f, fresh.value(0, g));
    }
}

// The keys of a row and of its pair's row, for rereadRows.
QList<QVariant> stepKeys(const RowSet &rows, const BillListDecl &d, int row, int pair)
{
    QList<QVariant> keys;
    for (const int r : {row, pair})
        if (r >= 0)
            keys << rows.value(r, d.list.key);
    return keys;
}

// A refusal that says the bill (or the other bill of its pair) is no longer as its row
// shows it: another clerk audited, un-audited, changed or deleted it meanwhile ("单据已审核！",
// "单据未审核！", "单据已审核，不能删除！", "对应的单据已审核，不能删除！", "单据不存在，请刷新后重试！",
// "该销售单不存在，请刷新后重试！", "单据已被修改，请刷新后重试！"). A refusal for a right, the
// operator's scope or a rule of the bill says nothing of the row.
bool refusedAsChanged(const WriteAnswer &a)
{
    static const QRegularExpression changed(
        QStringLiteral("^(单据|对应的单据|该[^，！【]{0,8}单据?)(已审核|未审核|不存在|已被修改)"));
    return !a.ok && !a.raised && changed.match(a.message).hasMatch();
}

// A step whose answer never came may have been taken: the bill's row (and its pair's)
// shows what the server holds, where it kept its old state and a second try was refused
// as that state had changed. So does a step refused as the bill changed behind the list.
// One that never reached the server, or was refused for another reason, leaves the rows.
void showWhatTheServerHolds(PagedList &list, const BillListDecl &d, const WriteAnswer &a, int row)
{
    if ((!a.unanswered && !refusedAsChanged(a)) || row < 0 || row >= list.rows().rowCount())
        return;
    rereadRows(list, d, stepKeys(list.rows(), d, row, pairRowOf(list.rows(), d, row)), true);
    applyActions(list, d);
}

void audit(PagedList &list, const BillListDecl &d)
{
    RowSet &rows = list.rows();
    const int row = rows.currentRow();
    if (row < 0 || !currentActions(list, d).audit || !AskYesNo(&list, question(rows, d, QStringLiteral("审核"))))
        return;
    BillDecl bill;
    bill.family = d.family;
    bill.kind = kindOf(rows, d);
    bill.key = d.list.key;
    // A list audits the bill as stored, with no version: it shows headers read with the
    // list, each action changes only its local row, and the bill form is where the rows
    // are read and shown with the header they belong to.
    QVariant master = billMasterRequest(bill, 0, currentId(list, d), QString(), QString(), 0, 0, 0, true);
    const WriteAnswer a = callServer([&](AppSrvDisp &s, QVariant &res) {
        QVariant ins = requestArray({}), upd = requestArray({}), del = requestArray({});
        return s.AA_EditBill(master, ins, upd, del, res);
    });
    ClearBatch();
    if (!reportWrite(&list, a, kAuditFailed)) {
        showWhatTheServerHolds(list, d, a, row);
        return;
    }
    const OperatorInfo &op = clientContext().op();
    // The audit's time is the server's, which stamps it: the workstation's clock may be a
    // day off (its time only when the server does not answer).
    const QString now = serverNow().value_or(workstationNow()).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // The other bill of a pair was audited along with it unless it was audited before.
    const int pair = pairRowOf(rows, d, row);
    for (const int r : {row, pair}) {
        if (r < 0 || (r == pair && rows.value(r, d.stateField).toInt() != 0))
            continue;
        setLocal(rows, r, d.stateField, 1);
        setLocal(rows, r, QStringLiteral("by_emp"), op.name);
        setLocal(rows, r, QStringLiteral("empid"), op.staffId);
        setLocal(rows, r, QStringLiteral("empdate"), now);
    }
    rereadRows(list, d, stepKeys(rows, d, row, pair));
    if (d.audited)
        d.audited(list, currentId(list, d));
    applyActions(list, d);
    if (d.reloadTabAfterAudit)
        list.loadLowerTab();
}

// Un-audit (op 0) or delete (op 1) through AA_NoPassDelBill.
bool stateCall(PagedList &list, const BillListDecl &d, int op)
{
    const int row = list.rows().currentRow();
    const qint64 id = currentId(list, d);
    const WriteAnswer a = callServer([&](AppSrvDisp &s, QVariant &res) {
        const int ownKind = op == 1 ? d.deleteKind : d.unauditKind;
        QVariant in =
            requestOf({QString::number(d.area >= 0 ? d.area : d.family), QString::number(op == 1 ? d.deleteOperation : op),
                       QString::number(ownKind >= 0 ? ownKind : kindOf(list.rows(), d)),
                       QString::number(id), QString::number(clientContext().currentStaffId())});
        return s.AA_NoPassDelBill(in, res);
    });
    if (reportWrite(&list, a, op == 1 ? kDeleteFailed : kUnauditFailed))
        return true;
    showWhatTheServerHolds(list, d, a, row);
    return false;
}

void unaudit(PagedList &list, const BillListDecl &d)
{
    RowSet &rows = list.rows();
    const int row = rows.currentRow();
    if (row < 0 || !currentActions(list, d).unaudit || !AskYesNo(&list, question(rows, d, QStringLiteral("反审核"))) ||
        !stateCall(list, d, 0))
        return;
    // The other bill of a pair was unaudited along with it when it was audited.
    const int pair = pairRowOf(rows, d, row);
    for (const int r : {row, pair}) {
        if (r < 0 || (r == pair && rows.value(r, d.stateField).toInt() != 1))
            continue;
        setLocal(rows, r, d.stateField, 0);
        setLocal(rows, r, QStringLiteral("by_emp"), QString());
        setLocal(rows, r, QStringLiteral("empid"), 0);
        setLocal(rows, r, QStringLiteral("empdate"), QVariant());
    }
    rereadRows(list, d, stepKeys(rows, d, row, pair));
    applyActions(list, d);
    if (d.reloadTabAfterAudit)
        list.loadLowerTab();
}

void removeBill(PagedList &list, const BillListDecl &d)
{
    RowSet &rows = list.rows();
    const int row = rows.currentRow();
    if (row < 0 || !currentActions(list, d).remove || !AskYesNo(&list, question(rows, d, QStringLiteral("删除"))) ||
        !stateCall(list, d, 1))
        return;
    // A pair exists whole or not at all: the other bill went with it.
    const int pair = pairRowOf(rows, d, row);
    const QVariant pairKey = pair >= 0 ? rows.value(pair, d.list.key) : QVariant();
    rows.deleteRow(row);
    if (pairKey.isValid())
        if (const int r = rows.find(rows.fieldIndex(d.list.key), pairKey); r >= 0)
            rows.deleteRow(r);
    applyActions(list, d);
}

void printBill(PagedList &list, const BillListDecl &d)
{
    RowSet &rows = list.rows();
    const qint64 id = currentId(list, d);
    if (rows.currentRow() < 0 || !d.print(list, id))
        return;
    // The list may have been read again while the print ran (a refresh of another
    // window): the printed bill's row, wherever it stands now.
    const int row = rows.find(rows.fieldIndex(d.list.key), id);
    if (row >= 0)
        setLocal(rows, row, QStringLiteral("printqty"), rows.value(row, QStringLiteral("printqty")).toInt() + 1);
}

void newBill(PagedList &list, const BillListDecl &d)
{
    auto form = runRegisteredForm(&list, d.entryClass, {}, list.windowTitle());
    if (form)
        list.refresh();
}

QComboBox *periodBox(const PagedList &list) { return list.findChild<QComboBox *>(kPeriodBox); }

QString periodSuffix(PagedList &list, const BillListDecl &d)
{
    const QComboBox *box = periodBox(list);
    const int period = box ? box->currentIndex() : 0;
    return QStringLiteral(" and") +
           (d.serverDate ? billServerPeriodCondition(period, d.list.key, d.dateField, d.stateField)
                         : billPeriodCondition(period, d.list.key, workstationToday(), d.dateField, d.stateField));
}

QVector<Command> billCommands(const Shared &d)
{
    QVector<Command> out;
    out << Command{.name = kAudit,
                   .caption = QStringLiteral("审核"),
                   .right = d->auditRight,
                   .run = [d](FrameWindow &w) { audit(static_cast<PagedList &>(w), *d); }}
        << Command{.name = kUnaudit,
                   .caption = QStringLiteral("反审核"),
                   .right = d->unauditRight,
                   .run = [d](FrameWindow &w) { unaudit(static_cast<PagedList &>(w), *d); }}
        << Command{.name = kDelete,
                   .caption = QStringLiteral("删除"),
                   .right = d->deleteRight,
                   .run = [d](FrameWindow &w) { removeBill(static_cast<PagedList &>(w), *d); }};
    if (!d->entryClass.isEmpty())
        out << Command{.name = kNewBill,
                       .caption = QStringLiteral("新单"),
                       .needsRow = false,
                       .run = [d](FrameWindow &w) { newBill(static_cast<PagedList &>(w), *d); }};
    if (!d->editorClass.isEmpty())
        out << Command{.name = kEdit,
                       .caption = QStringLiteral("修改单据"),
                       .shortcut = QKeySequence(Qt::CTRL | Qt::Key_E),
                       .run = [d](FrameWindow &w) { editCurrentBill(static_cast<PagedList &>(w), *d); }};
    if (d->logKind > 0)
        out << Command{
            .name = kLog,
            .caption = QStringLiteral("操作日志"),
            .shortcut = QKeySequence(Qt::CTRL | Qt::Key_L),
            .run = [d](FrameWindow &w) { ShowOperationLog(currentId(static_cast<PagedList &>(w), *d), d->logKind); }};
    if (d->print)
        out << Command{.name = kPrint,
                       .caption = QStringLiteral("打印"),
                       .right = d->printRight,
                       .run = [d](FrameWindow &w) { printBill(static_cast<PagedList &>(w), *d); }};
    return out;
}

LowerTab rowsTab(const Shared &d)
{
    LowerTab t = d->rows;
    if (t.name.isEmpty())
        t.name = QStringLiteral("TabSheet1");
    if (t.rowsName.isEmpty())
        t.rowsName = QStringLiteral("ClientDataSet2");
    if (t.gridName.isEmpty())
        t.gridName = QStringLiteral("DBGridEh2");
    if (t.condition.isEmpty() && !t.conditionOf) {
        t.condition = QStringLiteral(" a.") + d->list.key + QStringLiteral("=%1");
        t.link = d->list.key;
    }
    if (!t.painter.painted())
        t.painter.stripe = childStripe();
    if (d->ownRowColumns) {
        if (t.popupName.isEmpty())
            t.popupName = QStringLiteral("PopupMenu1");
        t.commands.prepend(Command{
            .name = kOwnColumns, .caption = QStringLiteral("我的配置列"), .needsRow = false, .run = [](FrameWindow &w) {
                auto &list = static_cast<PagedList &>(w);
                ConfigureGridColumns(1, list.declaration().caption, list.tabGrid(0), &list);
            }});
    }
    return t;
}

} // namespace

BillListActions billListActions(bool hasRow, int state, bool generated)
{
    BillListActions a;
    if (!hasRow)
        return a;
    a.log = true;
    a.audit = state == 0;
    a.unaudit = state != 0;
    a.remove = state == 0 && !generated;
    a.edit = state == 0 && !generated;
    return a;
}

QStringList billListPeriods()
{
    return {QStringLiteral("今日业务"), QStringLiteral("本月业务"), QStringLiteral("待审核业务"),
            QStringLiteral("已审核业务"), QStringLiteral("全部业务")};
}

QString billPeriodCondition(int period, const QString &key, const QDate &today, const QString &dateField,
                            const QString &stateField)
{
    switch (period) {
    case 0:
        return todayCondition(QStringLiteral("a.") + dateField, today);
    case 1:
        return monthCondition(QStringLiteral("a.") + dateField, today);
    case 2:
        return QStringLiteral(" a.") + stateField + QStringLiteral("=0");
    case 3:
        return QStringLiteral(" a.") + stateField + QStringLiteral("=1");
    default:
        return QStringLiteral(" a.") + key + QStringLiteral(">0");
    }
}

QString billServerPeriodCondition(int period, const QString &key, const QString &dateField, const QString &stateField)
{
    const QString date = QStringLiteral("a.") + dateField;
    switch (period) {
    case 0:
        return QStringLiteral(" convert(varchar,%1,23)=convert(varchar,getdate(),23)").arg(date);
    case 1:
        return QStringLiteral(" convert(varchar(7),%1,120)=convert(varchar(7),getdate(),120)").arg(date);
    default:
        return billPeriodCondition(period, key, QDate(), dateField, stateField);
    }
}

QStringList billListPopupOrder()
{
    return {kAudit,    kUnaudit, kPopupSeparator,        kDelete,      kPopupSeparator,
            kEdit,     kLog,     QStringLiteral("help"), cmd::refresh, kPopupSeparator,
            cmd::close};
}

void applyBillListActions(PagedList &list, const BillListDecl &d) { applyActions(list, d); }

void showStepOutcome(PagedList &list, const BillListDecl &d, const WriteAnswer &a, int row)
{
    showWhatTheServerHolds(list, d, a, row);
}

void editCurrentBill(PagedList &list, const BillListDecl &d, bool viewOnly)
{
    if (list.rows().isEmpty() || d.editorClass.isEmpty())
        return;
    const bool audited = stateOf(list.rows(), d) != 0;
    auto form = openBill(&list, d.editorClass, {.id = currentId(list, d), .viewOnly = viewOnly || audited},
                         QStringLiteral("修改单据"));
    if (form && form->property("Changed").toBool())
        list.refresh();
}

PagedListDecl billListDeclaration(const BillListDecl &decl)
{
    const Shared d = std::make_shared<const BillListDecl>(decl);
    PagedListDecl p = decl.list;
    if (p.condition.isEmpty())
        p.condition = QStringLiteral(" 1=1");
    p.codeField = decl.list.codeField == QLatin1String("tablecode") ? QStringLiteral("billcode") : decl.list.codeField;
    p.readOnly = true;
    p.markField.clear();
    QVector<Command> commands = billCommands(d);
    commands += decl.list.commands;
    p.commands = commands;
    p.sideButtons = QVector<std::pair<QString, QString>>{{kAudit, QStringLiteral("BitBtn1")},
                                                         {kUnaudit, QStringLiteral("BitBtn2")},
                                                         {kDelete, QStringLiteral("BitBtn3")}} +
                    decl.list.sideButtons; // the list's own after the frame's
    if (!p.painter.painted()) {
        const QString state = decl.stateField;
        p.painter.stripe = listStripe();
        p.painter.text = [state](const RowSet &rows, int row) {
            return rows.value(row, state).toInt() == 0 ? QColor(Qt::red) : QColor();
        };
        p.painter.selectionText = [state](const RowSet &rows, int row) {
            return rows.value(row, state).toInt() == 0 ? QColor(Qt::red) : QColor(Qt::white);
        };
    }
    if (decl.rows.query > 0)
        p.lowerTabs.prepend(rowsTab(d));
    p.popupName = p.popupName.isEmpty() ? QStringLiteral("AutoResfreshPop1") : p.popupName;

    const auto ownTop = decl.list.extendTop;
    p.extendTop = [d, ownTop](PagedList &list, QBoxLayout *bar) {
        auto *box = new QComboBox(bar->parentWidget());
        box->setObjectName(kPeriodBox);
        box->addItems(billListPeriods());
        box->setMaxVisibleItems(12);
        bar->insertWidget(0, box);
        QObject::connect(box, &QComboBox::activated, &list, [&list] {
            list.reload(); // the period alone; the typed text is not used
            if (auto *mode = list.findChild<QWidget *>(QStringLiteral("ComboBox1")))
                mode->setFocus();
        });
        leadToSearchModes(list, box); // Enter, too, goes on to the search mode
        for (const QString &c : {QString(kNewBill), QString(kPrint)})
            if (list.command(c))
                bar->addWidget(list.commandButton(
                    c, c == kPrint ? QStringLiteral("SpeedButton1") : QStringLiteral("SpeedButtonNew"),
                    bar->parentWidget()));
        if (ownTop)
            ownTop(list, bar);
    };
    const auto ownSuffix = decl.list.conditionSuffix;
    p.conditionSuffix = [d, ownSuffix](PagedList &list) {
        return periodSuffix(list, *d) + (ownSuffix ? ownSuffix(list) : QString());
    };
    const auto ownOpening = decl.list.opening;
    p.opening = [d, ownOpening](PagedList &list) {
        if (d->ownRowColumns)
            ConfigureGridColumns(0, list.declaration().caption, list.tabGrid(0));
        list.setCondition(list.declaration().condition + list.declaration().conditionSuffix(list));
        if (ownOpening)
            ownOpening(list);
    };
    const auto ownMoved = decl.list.rowChanged;
    p.rowChanged = [d, ownMoved](PagedList &list) {
        applyActions(list, *d);
        if (ownMoved)
            ownMoved(list);
    };
    p.doubleClicked = [d](PagedList &list) {
        if (d->doubleClicked)
            d->doubleClicked(list);
        else
            editCurrentBill(list, *d);
    };
    return p;
}

BillListRegistrar::BillListRegistrar(BillListDecl decl) { PagedListRegistrar{billListDeclaration(decl)}; }

} // namespace vendrel::client::frames
