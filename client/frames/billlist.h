// SPDX-License-Identifier: GPL-3.0-or-later
// The bill list frame: the paged list of one bill kind's headers (PagedList) with the
// periods 今日业务 本月业务 待审核业务 已审核业务 全部业务, the current bill's rows in a
// lower tab, and the bill actions on the current row: 审核 (AA_EditBill with header mode
// 0 and the audit flag), 反审核 and 删除 (AA_NoPassDelBill), 修改单据 (the bill's editor,
// view-only for an audited bill), 新单 (the entry form), 打印, 操作日志. An action
// changes only the local row (auditor, state, print count, a deleted row removed); after
// 审核 and 反审核 that row alone is read again by key through the list's own query, so
// that the state's text and the auditor read as 刷新 shows them; so is it after a step
// whose answer never came, and after a step refused as the bill changed behind the list
// (another clerk audited, un-audited or deleted it): a bill the server no longer lists
// leaves the list. The whole
// list is read again only after the editor reports a change, and 刷新 keeps the bill.
//
// Rules: each action is enabled by its right code and the current row's state; an
// audited bill is neither audited, deleted nor edited; an open bill is not un-audited;
// a bill another bill made (generatedField > 0) is only audited and un-audited. The
// server decides every write and keeps the data scope.
//
//   const BillListRegistrar query({
//       .list = {.formClass = "TForm_ST_Inout_Query1", .caption = "出入库查询", .query = 70,
//                .key = "inoutid", .rightItem = "22006", .columns = {...}, .searchModes = {...}},
//       .family = 2, .kind = 0, .noun = "出入库单", .generatedField = "referbilltype",
//       .rows = {.caption = "出入库明细", .query = 71, .columns = {...}},
//       .editorClass = "TForm_ST_Inout_Edit1", .auditRight = "2200607", .unauditRight = "2200608",
//       .deleteRight = "2200605", .printRight = "2200606", .print = printBill, .logKind = 8});
#pragma once

#include "client/frames/formdecl.h"

#include <QDateTime>

namespace vendrel::client::frames {

// What the current row of a bill list allows, before the rights.
struct BillListActions {
    bool audit = false, unaudit = false, remove = false, edit = false, log = false;
};
BillListActions billListActions(bool hasRow, int state, bool generated);

// The periods of a bill list, in the box's order, and the condition of one over the
// bill's date and state columns (alias a); a search appends it after " and". The last
// period lists every bill by the key ("a.inoutid>0").
QStringList billListPeriods();
QString billPeriodCondition(int period, const QString &key, const QDate &today,
                            const QString &dateField = QStringLiteral("billdate"),
                            const QString &stateField = QStringLiteral("billstate"));
// The same with 今日业务 and 本月业务 by the database's date, not the client's.
QString billServerPeriodCondition(int period, const QString &key, const QString &dateField = QStringLiteral("billdate"),
                                  const QString &stateField = QStringLiteral("billstate"));

struct BillListDecl {
    // The list itself: formClass, caption, query, key, codeField, rightItem (browse and
    // export), columns, search modes ...; condition defaults to " 1=1". Its commands,
    // extendTop, opening, conditionSuffix, rowChanged and doubleClicked run after the
    // frame's own.
    PagedListDecl list;
    int family = 0; // of the bill methods
    int kind = 0;
    QString kindField; // the row's column that holds its kind (receipts and payments in one list); empty: kind
    int area = -1; // AA_NoPassDelBill's numbering where it is not the family
    // The kinds AA_NoPassDelBill names an un-audit and a delete by, and the delete's
    // operation, where one procedure tells its actions by the kind (promotion plans:
    // un-audit kind 1, delete operation 5 kind 2); -1: kind.
    int unauditKind = -1, deleteKind = -1, deleteOperation = 1;
    QString noun;  // "出入库单": "是否确定【审核】该出入库单？"
    QString nounField; // the row's column that names the bill in the questions; empty: noun
    QString stateField = QStringLiteral("billstate");
    QString dateField = QStringLiteral("billdate"); // of the periods 今日业务 and 本月业务
    bool serverDate = false; // 今日业务 and 本月业务 by the database's date
    // A column above 0 on bills that another bill made ("referbilltype"); empty: none.
    QString generatedField;
    // The row's column naming the other bill of a pair ("pairid"; 0 for none), which the
    // server audits, unaudits and deletes along with the bill named: its row, when the
    // list shows it, follows the step as the bill's own row does. Empty: no pairs.
    QString pairField;
    // The rows of the current bill: its query, caption and columns; the condition
    // defaults to " a.<key>=%1" over the list's key, the names to TabSheet1,
    // ClientDataSet2 and DBGridEh2. No query: no rows tab.
    LowerTab rows;
    // 我的配置列 on the rows' grid (and the operator's saved choice applied at opening).
    bool ownRowColumns = false;
    // The active lower tab loaded again after an audit and an un-audit (tabs that show
    // what the server writes along with the bill's state).
    bool reloadTabAfterAudit = false;
    QString entryClass;  // 新单 opens it; empty: no 新单
    QString editorClass; // 修改单据 opens it with billOpening's arguments; empty: none
    QString auditRight, unauditRight, deleteRight, printRight;
    // 打印: prints the current bill; answers whether the print was done (the row's
    // printqty then rises by one). None: no 打印.
    std::function<bool(PagedList &list, qint64 billId)> print;
    int logKind = 0; // 操作日志 (ShowOperationLog); 0: none
    // The double click in place of 修改单据 (a drill-down by the row's source).
    std::function<void(PagedList &list)> doubleClicked;
    // What a current row of a state of the bill's own allows (a scrapped requisition is
    // deleted and viewed, never audited): changes the frame's answer; none: as it is.
    std::function<void(const RowSet &rows, BillListActions &actions)> actions;
    // After an audit of the list succeeded, before the actions are enabled again: the
    // audited bill's id (a reminder the audit calls for).
    std::function<void(PagedList &list, qint64 billId)> audited;
    // After the frame enabled the current row's actions (a move, an action done): the
    // list's own commands by the row's state.
    std::function<void(PagedList &list)> actionsApplied;
};

// The popup order most bill lists declare (popupOrder): 审核 反审核 | 删除 | 修改单据
// 操作日志 在线帮助 刷新 | 退出; an entry the list lacks is left out.
QStringList billListPopupOrder();

// The paged list declaration a bill list stands on (for tests and other frames).
PagedListDecl billListDeclaration(const BillListDecl &d);

// The actions of the current row enabled again, after a command of the list's own
// changed its state.
void applyBillListActions(PagedList &list, const BillListDecl &d);

// After a step of the list's own on the bill of the given row failed: when its answer
// never came (it may have been taken), or the server refused it as the bill had changed
// behind the list ("单据已审核！", "单据不存在，请刷新后重试！" ...), that row shows what the
// server holds, read again by key (a bill the server no longer lists leaves the list),
// and the actions follow it. Any other refusal reads nothing.
void showStepOutcome(PagedList &list, const BillListDecl &d, const WriteAnswer &a, int row);

// Opens the bill of the list's current row in the editor (viewOnly for an audited
// bill, or when asked) and refreshes the list when the editor reports a change.
void editCurrentBill(PagedList &list, const BillListDecl &d, bool viewOnly = false);

struct BillListRegistrar {
    explicit BillListRegistrar(BillListDecl decl);
};

} // namespace vendrel::client::frames
