// SPDX-License-Identifier: GPL-3.0-or-later
// The service batch dialog: the shared frame of the dialogs that apply one step to the
// ticked service orders (or work orders) of a desk. A list of one numbered query by
// order kind (all rows), narrowed by the state condition, the caller's order, a fuzzy
// search, the advanced query or a partner/technician tree; a mark column; 确定 sends
// one call per ticked row with the progress window, then the success and failure
// lines (TForm_AA_ShowBillInfo) or the question "所选单据已操作成功，是否继续操作？".
//
// The caller's public fields are request arguments (window properties): "OrderKind"
// (0 installation, 1 repair, 2 engineering, 3 delivery), "OrderId" or, for work-order members,
// "WorkDetailId" (0: none; else that row alone, ticked), "DeleteDS" (the desk's RowSet
// as QObject *: each success removes the desk's row of the same key, or updates it
// through `mirrorRow`), "DepartmentScopeOn". The result is the property "Processed"
// (true once a confirm run ended, whatever its outcome).
//
// A member declares itself (a subclass of ServiceBatchDialog may take the hooks'
// place when they outgrow a screen):
//
//   const ServiceBatchRegistrar toAudit({
//       .formClass = "TForm_AA_Charge_Finish1", .caption = "转入审核",
//       .queries = {75, 89, 0},
//       .stateCondition = [](int kind) { return kind == 1 ? " a.billstate=2" : " a.billstate=1"; },
//       .searchCondition = [](int, const QString &q) { return " and (a.billcode like '%" + q + "%')"; },
//       .columns = {{.field = "billcode", .title = "单据编号", .width = 100}},
//       .send = [](ServiceBatchDialog &d, int row) { return callServer(...); },
//       .successText = ")转入审核", .failurePrefix = "转入审核失败！(",
//       .reachedFrom = "TForm_RP_Charge",
//   });
//
// Object names: ToolButton1..6 (确定 刷新 高级查询 全部选中 全部取消 退出), the commands
// "confirm", "refresh", "advancedQuery", "markAll", "clearMarks", "ownColumns" (N9), "close"; the search
// box "Edit1" ("Edit3" for work orders) and "BitBtn1"; the grid "DBGridEh1"; the tree
// "PageControl1"/"TreeView1" and "Panel_HintCustomer".
#pragma once

#include "client/frames/framecore.h"

#include <QSet>
#include <array>
#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace vendrel::client {
class RowSet;
class DataGrid;
} // namespace vendrel::client

namespace vendrel::client::frames {

inline const QString kNoOrderTicked = QStringLiteral("您还未选择服务单！");
inline const QString kNoWorkOrderTicked = QStringLiteral("您还未选择派工单！");
// The order kinds a batch dialog serves: 0 installation ... 3 delivery (key expressid).
inline constexpr int kLastOrderKind = 3;
inline const QString kAskGoOn = QStringLiteral("所选单据已操作成功，是否继续操作？");
// Asked before a search, a tree node, 刷新 or an advanced query reads the list again over
// amounts typed into it; No keeps the list as typed.
inline const QString kAskDropTypedValues = QStringLiteral("数据已修改，是否放弃修改？");

class ServiceBatchDialog;

// The optional tree on the left: one node per row of a numbered query (a partner, a
// technician), under a root "全部" when rootText is set. A node narrows the list by
// nodeCondition; the root by nothing.
struct ServiceBatchTree {
    QString title;                                                // the page's caption ("技术员", "待结算客户")
    std::array<int, 4> queries{};                                 // by order kind; the same number for each kind of one list
    std::function<QString(const ServiceBatchDialog &)> condition; // of the tree's query
    QString idField;                                              // "staffid", "customerid"
    QString nameField;                                            // "name", "by_customer"
    QString rootText;                                             // "全部", or empty: no root
    // The part appended to the state condition for a node's id (" and a.customerid=7").
    std::function<QString(const ServiceBatchDialog &, qint64 id)> nodeCondition;
    // Opened without order and without a chosen node, the list stays empty.
    bool needsNode = false;
    // Panel_HintCustomer: caption ("刷新待结算客户") and balloon text; empty: none. A
    // click reloads the tree.
    QString hintCaption;
    QString hintText;
    // Hidden until the member shows it (setTreeShown).
    bool hiddenAtStart = false;
    // The window property holding the id of the node chosen at opening (the desk's
    // customer, "CurrentCustomerId"); empty: none. The list keeps the caller's order.
    QString preselect;
    // With needsNode: the refusal of a search and of 确定 while no node is chosen
    // ("请选择待结算客户！"); empty: both go ahead.
    QString noNodeText;
    // With needsNode: the refusal of a search alone when it is not noNodeText's (a
    // member whose 确定 makes its own refusal sets only this one).
    QString searchNoNodeText;
};

enum class BatchDoubleClick { Viewer, Confirm, Nothing };
// The list's row colours: the frame's (even rows, marked rows aqua, the member's red
// text), or those of a grid edited in place (EditedRowStyle, rowstyle.h).
enum class BatchRowColours { Frame, EditedInPlace };
// What a success does to the desk's list (DeleteDS).
enum class DeskMirror { Remove, Update, Nothing };

struct ServiceBatchDecl {
    QString formClass;
    QString caption;
    // The list query by order kind (0 installation, 1 repair, 2 engineering, 3
    // delivery); 0: the kind is not served.
    std::array<int, 4> queries{};
    // Rows are work orders: key "workdetailid", field "WorkDetailId", search box
    // "Edit3", label "模糊查询：", "您还未选择派工单！".
    bool workOrders = false;
    // " a.billstate=0" for a kind.
    std::function<QString(int kind)> stateCondition;
    // In place of stateCondition in the dialog: a state that follows the caller's fields
    // (ship or receive); stateCondition stays what the walker opens the form with.
    std::function<QString(const ServiceBatchDialog &)> dialogState;
    // The search group appended to the base condition for the quoted text, empty or
    // not (" and (a.billcode like '%x%' or ...)"; a member whose empty search lists the
    // whole state answers nothing for it); empty hook: no search panel.
    std::function<QString(int kind, const QString &quoted)> searchCondition;
    // Columns after the mark column "by_selectflag" ("选中", width 40).
    QVector<Column> columns;
    // Column settings that depend on the order kind (titles), after the first load.
    std::function<void(ServiceBatchDialog &)> adjustColumns;
    // The own-orders and department part of the list (the server adds its scope in any case),
    // written on the order's alias ("e" where the rows are work orders of the orders).
    bool scoped = true;
    QString scopeAlias = QStringLiteral("a");
    // The alias of the key column in the list's conditions (the caller's order alone).
    QString keyAlias = QStringLiteral("a");
    bool advancedQuery = true;
    // Opened without the caller's order, the list opens empty (else the whole state).
    bool emptyWithoutOrder = false;
    // The advanced query's dialog for every order kind, opened with nothing preset
    // (its "ConditionText" replaces the list condition); empty: the group condition of the
    // order kind (repair, installation) with the state locked.
    QString groupConditionForm;
    // Appended to every load's condition after the list condition (the order kind and
    // the member's own scope), so that no search, node or advanced query drops it.
    std::function<QString(const ServiceBatchDialog &)> loadSuffix;
    // "我的配置列" in the list's pop-up menu (between separators, before 退出): the
    // operator's own columns of this caption; the saved choice is applied when shown.
    bool ownColumns = false;
    ServiceBatchTree tree; // empty title: none

    // Controls of the member, added under the search panel (a completion time, a hint).
    std::function<void(ServiceBatchDialog &, QVBoxLayout *)> build;
    // Controls of the member under the list (the work order being made).
    std::function<void(ServiceBatchDialog &, QVBoxLayout *)> buildBelow;
    // Checks before a run (a node chosen, a time given); false stops it (the check
    // shows its own message).
    std::function<bool(ServiceBatchDialog &)> preCheck;
    // One ticked row's call; the frame adds the lines and mirrors the desk's row.
    std::function<WriteAnswer(ServiceBatchDialog &, int row)> send;
    // "(" + billcode + successText; a hook may say more, or answer empty for no line.
    QString successText;
    std::function<QString(ServiceBatchDialog &, int row)> successLine;
    QString failurePrefix; // a call that raised: failurePrefix + billcode + ")"
    DeskMirror mirror = DeskMirror::Remove;
    // DeskMirror::Update: writes the desk's row deskRow after the dialog's row succeeded.
    std::function<void(ServiceBatchDialog &, int row, RowSet &desk, int deskRow)> mirrorRow;
    // Replaces the per-row run (one call for all ticked rows); it ends with finishRun.
    std::function<void(ServiceBatchDialog &)> confirm;
    // When the dialog is first shown, after the first load: what follows the caller's
    // fields (a mode's caption and labels, a header's reset, the focus where it is not
    // the search box).
    std::function<void(ServiceBatchDialog &)> opened;
    // After a run that leaves the dialog open on the reloaded list.
    std::function<void(ServiceBatchDialog &)> continued;
    BatchDoubleClick doubleClick = BatchDoubleClick::Viewer;
    // Red text in a row (e.g. work orders on pause); frame colours only.
    RowTest redText;
    BatchRowColours rowColours = BatchRowColours::Frame;

    QString reachedFrom; // the desks that open it
    bool testOnly = false;
};

class ServiceBatchDialog : public FrameWindow {
    Q_OBJECT
public:
    ServiceBatchDialog(const ServiceBatchDecl &decl, QWidget *owner);

    const ServiceBatchDecl &decl() const { return m_decl; }
    RowSet &rows() { return *m_rows; }
    const RowSet &rows() const { return *m_rows; }
    DataGrid *grid() const { return m_grid; }
    QHBoxLayout *toolBar() const { return m_toolBar; }

    // The caller's public fields.
    int orderKind() const;
    qint64 orderId() const; // OrderId or WorkDetailId
    RowSet *deskRows() const;
    bool processed() const { return property("Processed").toBool(); }

    // The key column of the rows: workdetailid, installid, repairid or engineeringid.
    QString keyField() const;
    qint64 keyOf(int row) const;
    QString billCode(int row) const;
    bool isMarked(int row) const;
    void setMark(int row, bool on);
    QVector<int> markedRows() const;

    QString stateCondition() const;
    QString listCondition() const { return m_listCondition; }
    void setListCondition(const QString &c) { m_listCondition = c; }
    // The condition of the chosen tree node (the state condition without a node).
    QString baseCondition() const;
    qint64 chosenNode() const { return m_node; } // -1: none or the root
    // Selects the first node carrying the id as the chosen node, without loading the
    // list (a caller's order already shown); false when no node carries it.
    bool chooseNode(qint64 id);
    QString searchText() const;

    // LoadList: the list condition and the scope part, every row.
    void load();
    void search();
    void advancedQuery();
    // The reads of the tree and of the orders under a list condition (empty: none, or the
    // orders wait for a node).
    QVariantList treeRequest() const;
    QVariantList ordersRequest(const QString &listCondition) const;
    void reloadTree();
    void setTreeShown(bool shown);
    bool treeShown() const;
    // The confirm run of the member.
    void confirm();
    // After a run: continue on the reloaded list, or close.
    void finishRun(bool stayOpen);
    // The outcome of a member's one call for all the ticked rows, shown when it failed
    // (reportWrite). One whose answer never came may have done them all: the run has
    // ended (Processed, so that the desk reads its list again) and the list is read
    // again, its marks gone, so that 确定 pressed again never sends them twice. Answers ok.
    bool reportRun(const WriteAnswer &a, const QString &raisedText);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void runPerRow();
    void mirrorSuccess(int row);
    void openViewer();
    void nodeChosen(QTreeWidgetItem *item);
    // The tree's preselect node chosen without a reload; true when a node is needed,
    // none is chosen and the refusal was shown.
    void preselectNode();
    bool refusedWithoutNode(bool search);
    // Before the list is read again at the operator's asking: true when nothing was typed
    // into it (a cell still being typed counts) or he lets it go.
    bool typedValuesMayGo();
    QWidget *buildTree();

    ServiceBatchDecl m_decl;
    RowSet *m_rows;
    DataGrid *m_grid;
    QHBoxLayout *m_toolBar;
    QLineEdit *m_search = nullptr;
    QTreeWidget *m_tree = nullptr;
    QWidget *m_treeSide = nullptr;
    QSet<qint64> m_marks;
    QString m_listCondition;
    qint64 m_node = -1;
    bool m_shown = false;
    bool m_cellClicked = false;
};

// The own-orders part " and (a.salesmanid=<op>)" under restriction 2700202 (not for
// administrators), else the department part when departmentScope is on, else none; on
// the order's alias.
QString orderScopePart(bool ownOrdersOnly, bool departmentScope, qint64 staffId,
                       const QString &alias = QStringLiteral("a"));

// The advanced query of the order kind is opened with "FixedBillState", the position of
// the list's state in its state box (the box lists 0 调度, 1 质检, 2 结算, 3 审核, 4 结束,
// 20 取消), and answers "ConditionText" (empty: cancelled).
int billStatePosition(int state);

struct ServiceBatchRegistrar {
    explicit ServiceBatchRegistrar(ServiceBatchDecl decl);
};

// Registers a member's own subclass (made as Dialog(declaration, owner)).
void registerServiceBatch(const ServiceBatchDecl &decl,
                          std::function<ServiceBatchDialog *(const ServiceBatchDecl &, QWidget *)> make);

} // namespace vendrel::client::frames
