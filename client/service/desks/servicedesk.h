// SPDX-License-Identifier: GPL-3.0-or-later
// The service desks (维修调度, 维修质检, 维修结算, 维修审核 and the desks of the other order
// kinds): one paged list of the orders of one step, declared from the desk's members
// (ServiceDesk) on the paged list frame, with what every desk shares: the state filter
// kept in every search and in 显示全部, the search modes with a typed % and _ matching
// themselves, 高级查询 with the state locked, 其它操作 and 打印 in the top bar, the
// popup "AutoResfreshPop1" (the main window's auto-refresh clicks its 刷新), and the row
// items 维修明细, 服务进度, 图片管理, 发送短信, 操作日志 and 在线帮助.
//
//   const ServiceDeskRegistrar control(ServiceDesk{
//       .formClass = "TForm_RP_Control", .caption = "维修调度", .stateFilter = " a.billstate=0",
//       .layoutForm = 12, .searchModes = ..., .ownCommands = {...}, .progressRight = "1500108",
//       .progressAction = 1, .pictureRight = "1500112", .printRight = "1500117", .prints = {...}});
//
// Rules: every state guard, right and scope is the server's; the enabling a desk keeps
// (updateActions) is convenience only. A step dialog gets the desk's rows as DeleteDS
// and removes or updates the rows it moved; while it runs the desk is refreshing, so
// its lower tab loads once afterwards.
#pragma once

#include "client/frames/pagedlist.h"

#include <QString>
#include <QVariantMap>
#include <span>

namespace vendrel::client::desks {

// What a desk's items say of its order kind.
struct DeskKind {
    int stepKind = 1;     // ISRP_EditBill's order kind (1 repair)
    int progressKind = 2; // TForm_AA_Serviceplan_Select1's orderKind (2 repair)
    int pictureKind = 0;  // TForm_AA_Picconfig's pictureKind (0 repair)
    int logKind = 11;     // ShowOperationLog's kind (11 repair orders)
    int amountOrderType = 2; // TForm_AA_ISRP_Edit1's OrderType (2 repair)
    QString key = QStringLiteral("repairid");
    QString viewer = QStringLiteral("TForm_RP_Detail");
    QString viewerCaption = QStringLiteral("维修明细");
    QString groupCondition = QStringLiteral("TForm_RP_GroupCondition"); // empty: no 高级查询
};

// A query desk (维修查询, 安装查询): every order of the kind, narrowed by the state box
// (ComboBox2, today's orders at opening) whose condition also follows every search and
// 显示全部; the commands of the finished and the open or cancelled orders follow the
// current row's billstate.
struct QueryDesk {
    int finalState = 0;             // 0: no query desk; else the kind's finished state (4 repair, 3 installation)
    QString unauditCommand;         // enabled on a finished order
    QString deleteCommand;          // enabled on an open (0) or cancelled (20) order
    QString cancelReasonCommand;    // enabled on a cancelled order
};

// One item of a desk's print menu.
struct DeskPrint {
    QString name;    // "N19"
    QString caption; // "维修凭证"
    std::function<void(frames::PagedList &desk)> run;
};

struct ServiceDesk {
    QString formClass;
    QString caption;
    DeskKind kind;
    int query = 89;
    QString table = QStringLiteral("rp_repair");
    QString stateFilter; // " a.billstate=0": the list at opening and after 显示全部, behind every search
    int stateBoxPosition = 0; // the state locked in the advanced query (0 调度 … 5 取消)
    int layoutForm = 0;
    QVector<frames::Column> columns;
    // The search modes; 显示全部 (a mode without condition) lists the state filter. The
    // patterns get the escape clause here.
    QVector<frames::SearchMode> searchModes;
    QVector<frames::Command> ownCommands;   // first in the popup
    QVector<frames::Command> afterProgress; // between 服务进度 and 图片管理 (上门里程 ...)
    QString progressRight;                  // empty with action 0: no 服务进度
    int progressAction = 0;
    QString pictureRight;
    bool pictures = true;
    bool sms = true;
    bool operationLog = true;
    // A double click on an order; empty: 维修明细.
    std::function<void(frames::PagedList &desk)> doubleClicked;
    frames::RowPainter painter;
    QVector<frames::LowerTab> lowerTabs;
    // Controls of the desk's own under the list (the current order's texts and flags).
    std::function<QWidget *(frames::PagedList &desk, QWidget *parent)> below;
    // The enabling that follows the current order (also after an empty open).
    std::function<void(frames::PagedList &desk)> updateActions;
    QVector<std::pair<QString, QString>> sideButtons; // (command, button) right of the list
    bool helpLink = false;                            // "在线帮助？" (Label3) under them, as 在线帮助
    QString printRight;  // tested before the print menu pops up
    QString printMenuName = QStringLiteral("PMPrint");
    QVector<DeskPrint> prints; // empty: 打印 does nothing
    // 打印 runs this in place of the print menu (the desk tests its own right).
    std::function<void(frames::PagedList &desk)> printRun;
    QueryDesk queryDesk;
    QString exportRight; // empty: the list's own export right
};

frames::PagedListDecl deskDeclaration(const ServiceDesk &desk);

struct ServiceDeskRegistrar {
    explicit ServiceDeskRegistrar(const ServiceDesk &desk);
};

// A search condition with the escape clause behind each of its patterns ('%%1%').
QString escapedPatterns(const QString &condition);
// The modes as a desk uses them: escaped, 显示全部 listing the state filter.
QVector<frames::SearchMode> deskSearchModes(QVector<frames::SearchMode> modes, const QString &stateFilter);

// ---------------------------------------------------------------- the query desks

// The state box's items, and an item's condition over the order key and the kind's
// finished state S: 今日业务, 本月业务, 处理中业务 (below S), 已结束业务 (S), 已取消业务 (20)
// and 全部业务 (key > 0, also any other text); appended to a search with " and".
QStringList scopeItems();
QString scopeCondition(const QString &item, const QString &key, int finalState);
QString scopeSuffix(const QString &item, const QString &key, int finalState);
// The state box's current item (今日业务 before the box exists).
QString currentScope(const frames::PagedList &desk);

// Which order commands the current row allows.
struct OrderCommands {
    bool remove = false;       // 删除单据: open (0) or cancelled (20)
    bool unaudit = false;      // 反审核: finished (S)
    bool cancelReason = false; // 编辑取消原因: cancelled (20)
};
OrderCommands orderCommands(bool hasRow, int billState, int finalState);

// Un-audit or delete of the current order: the question, the call (the kind's own
// request; `send` answers the server's verdict), the server's message or `failed`, the
// shared request lists cleared; after an un-audit the desk refreshes, after a delete
// the row is dropped from the page without a reload. True on success. One whose answer
// never came reads the list again, as confirmedStep does.
struct OrderStep {
    QString question;
    QString failed;
    bool unaudit = false;
    std::function<frames::WriteAnswer(qint64 orderId)> send;
};
bool orderStep(frames::PagedList &desk, const OrderStep &step);
// 反审核 (unaudit) or 删除单据 of the query desks: their question, failure text and the
// step without text of the order kind's action, as the session's operator.
OrderStep queryDeskStep(int orderKind, int action, bool unaudit);
// ISRP_EditBill's request of a step without text: [0] the order kind (0 installation,
// 1 repair), [1] 0, [2] the order, [3] empty, [4] the operator, [5] the action.
QVariantList orderStepRequest(int orderKind, qint64 orderId, qint64 operatorId, int action);
frames::WriteAnswer sendOrderStep(const QVariantList &request);

// ---------------------------------------------------------------- the desks' items

qint64 currentOrder(frames::PagedList &desk);
// A desk function as a command's run.
std::function<void(frames::FrameWindow &)> onDesk(void (*f)(frames::PagedList &desk));
// The registered form of another area over the desk: its answer, or null when it is not
// available (the caller shows nothing more).
std::unique_ptr<QWidget> openForm(frames::PagedList &desk, const QString &formClass, const QVariantMap &args,
                                  const QString &caption);
// A step dialog that moves orders of the desk (调度完成, 转入审核 …): opened with OrderKind,
// OrderId (the current order, 0 on an empty list) and the desk's rows as DeleteDS while
// the desk is refreshing; true when it answered Processed, and the desk then refreshes
// keeping its current order (its lower tab loads once, at the end).
bool runStepDialog(frames::PagedList &desk, const QString &formClass, QVariantMap args, const QString &caption);
// ISRP_EditBill on the current order: mode 0 (no text) or 2 (the SET text first);
// orderKind 0 installation, 1 repair, 2 engineering, -1 the desk's kind (by its key).
frames::WriteAnswer sendStep(frames::PagedList &desk, const QString &text, int action, int orderKind = -1);
// A step on the current order: the question, the call, the server's message or
// `failed`; the shared request lists cleared; true on success.
bool confirmedStep(frames::PagedList &desk, const QString &question, const QString &text, int action,
                   const QString &failed, int orderKind = -1);
// A step that takes the order off the desk (返回调度, 返回结算): on success its row is dropped.
bool stepOff(frames::PagedList &desk, const QString &question, int action, const QString &failed, int orderKind = -1);
// The current order's row dropped from the desk (it left the desk's state).
void dropCurrent(frames::PagedList &desk);
// The thirteen placeholder texts of an SMS about the row's order, of the desks' order
// kind (`DeskKind::stepKind`: 1 repair, 0 installation, -1 delivery).
QStringList smsPlaceholders(const RowSet &rows, int row, int stepKind = 1);
// The row items every desk has, also for the order lists that are no desk (维修查询):
// the viewer (维修明细), 图片管理, 发送短信 and 操作日志 (Ctrl+L) of the current order.
frames::Command viewerCommand(const DeskKind &kind, const QString &name = QStringLiteral("viewer"));
frames::Command picturesCommand(const DeskKind &kind, const QString &right,
                                const QString &name = QStringLiteral("pictures"));
frames::Command smsCommand(const QString &name = QStringLiteral("sms"), int stepKind = 1);
frames::Command operationLogCommand(const DeskKind &kind, const QString &name = QStringLiteral("operationLog"));
void openViewer(frames::PagedList &desk, const DeskKind &kind);
// The value editor of 上门里程 (2), 信息费 (3) and 额外成本 (4) over the current order.
frames::Command amountCommand(const QString &name, const QString &caption, const QString &right, int amountKind,
                              const DeskKind &kind = {});

// ---------------------------------------------------------------- the step desks' tabs

// The work-order tab of a dispatch desk (query, work-order billtype and the order's key
// of its kind) with its commands, tool buttons on Panel15, menu PopupMenu2, the states
// in red (open) and fuchsia (cancelled) and the print mark.
struct WorkOrderTab {
    int query = 0;
    int billtype = 0;
    QString link;
    QVector<frames::Command> commands;
    QVector<std::pair<QString, QString>> toolButtons;
    std::function<void(frames::PagedList &desk, RowSet &rows)> rowChanged;
    std::function<void(frames::PagedList &desk)> doubleClicked;
};
frames::LowerTab workOrderTab(const WorkOrderTab &t);
// The visit tab of a settlement desk (query 65: the order's visits of visit billtype
// 1 installation, 2 repair) with 删除回访单 (MenuItem2 / N18 …) in its menu.
frames::LowerTab visitTab(int billtype, const QString &link, const frames::Command &deleteVisit);
// The commission (kind 0) or reward (1) lines tab of an audit desk: query 87 of the
// order (referBillType 1 installation, 2 repair) with "合计" footers; a double click runs
// the desk's edit command when it is enabled.
frames::LowerTab commissionTab(int kind, int referBillType, const QString &link, const QString &editCommand);
// The read-only flag strip (Panel9) under a desk's list: check boxes (name, caption),
// the hint (a settlement desk's "提示：保内结算单需先回访"; none when empty) and the
// legend of visited orders.
QWidget *flagStrip(QWidget *parent, const QVector<std::pair<QString, QString>> &boxes, const QColor &visited,
                   const QString &hint = QStringLiteral("提示：保内结算单需先回访"));
// The strip's boxes (name, the current row's flag column) set from the current row,
// all cleared on an empty list.
void showFlags(frames::PagedList &desk, std::span<const std::pair<const char *, const char16_t *>> boxes);

} // namespace vendrel::client::desks
