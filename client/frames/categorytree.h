// SPDX-License-Identifier: GPL-3.0-or-later
// The classification tree form (TForm_AA_Tree) and its node editor (TForm_AA_Tree_Edit)
// over the six trees (tree kinds 26 customers, 27 manufacturers and shops, 28 goods,
// 29 service items, 30 knowledge base, 181 assets): maintenance (新增同级, 新增下级, 修改,
// 删除, 全部删除, 刷新, 展开全部, 只显示第一级) and pick mode (a double click or 开始更新 picks
// the selected class). Nodes are written through AA_Tree1 and deleted through
// AA_Delete1.
//
// A node is moved under another by choosing its parent in the editor; the parent list
// leaves out the node and its subtree by the levelcode prefix (a code that merely
// contains the node's code elsewhere stays choosable).
//
// Callers of every area open TForm_AA_Tree by its form class with the arguments (or
// set the properties before showing it) pickMode, treeKind, keyField, tableName,
// caption and showStartUpdate, and read confirmed and selectedNode (a
// CategoryNodeData) after it closed. The tree kind decides the table and key column;
// a table or key of another kind is never written (a table name of one of the six
// trees selects that tree).
#pragma once

#include "client/common/queryhelpers.h"
#include "client/frames/framecore.h"
#include "platform/net/socketconnection.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vendrel::client::frames {

struct TreeKindInfo {
    int kind = 0;
    QString table;
    QString key;
    QString rightItem; // add item+"03", modify "04", delete "05"
    QString caption;
};
// The six trees; null for another kind.
const TreeKindInfo *treeKindInfo(int kind);
inline constexpr int kTreeKinds[] = {26, 27, 28, 29, 30, 181};

// ---------------------------------------------------------------- requests

// A code no stored code can equal (stored codes are at most 50 bytes): the code value
// of an update that leaves the code as it was.
extern const QString kUnchangedCode;
// AA_Tree1 mode 0: [table, "'name','namecode','code',parent", "tablecode='code'", key, parent] (0..5).
QVariantList treeInsertRequest(const QString &table, const QString &key, const QString &name, const QString &code,
                               qint64 parent);
// The SET list: name and namecode when the name changed, then always the code.
QString treeSetList(const QString &name, bool nameChanged, const QString &code);
// AA_Tree1 mode 1 (0..7).
QVariantList treeUpdateRequest(bool parentChanged, const QString &table, const QString &set, const QString &code,
                               bool codeChanged, const QString &key, qint64 node, qint64 parent);
// The parent list's condition: every node outside the subtree of the one modified.
QString parentChoicesCondition(const QString &oldLevelcode);

// ---------------------------------------------------------------- the node editor

class TreeNodeEditor : public FrameWindow {
    Q_OBJECT
public:
    enum Mode { Sibling = 0, Child = 1, Modify = 2 };
    struct Node {
        qint64 id = 0;
        qint64 parentId = -1;
        QString name, code, levelcode;
        QString parentText;
    };
    TreeNodeEditor(const TreeKindInfo &kind, Mode mode, const Node &node, QWidget *owner);
    bool saved() const { return m_saved; }
    bool saveNode();

protected:
    bool canClose() override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void loadParents();
    qint64 chosenParent() const;
    bool changed() const;
    void remember();

    TreeKindInfo m_kind;
    Mode m_mode;
    Node m_node;
    QLineEdit *m_name;
    QLineEdit *m_code;
    QComboBox *m_parent;
    QPushButton *m_saveNew;
    QPushButton *m_saveExit;
    QPushButton *m_cancelExit;
    QString m_rememberedName, m_rememberedCode, m_rememberedParent;
    net::NewRecordKey m_newNodeKey; // the new node's save's key, kept while its answer is lost
    bool m_cancelled = false;
    bool m_saved = false;
    bool m_shown = false;
};

// ---------------------------------------------------------------- the tree form

class CategoryTreeForm : public FrameWindow {
    Q_OBJECT
    Q_PROPERTY(bool pickMode READ pickMode WRITE setPickMode)
    Q_PROPERTY(int treeKind READ treeKind WRITE setTreeKind)
    Q_PROPERTY(QString keyField READ keyField WRITE setKeyField)
    Q_PROPERTY(QString tableName READ tableName WRITE setTableName)
    Q_PROPERTY(bool showStartUpdate READ showStartUpdate WRITE setShowStartUpdate)
    Q_PROPERTY(bool confirmed READ confirmed)
    Q_PROPERTY(QVariant selectedNode READ selectedNodeVariant)
    Q_PROPERTY(qint64 pickedId READ pickedId)
    Q_PROPERTY(QString pickedName READ pickedName)
public:
    CategoryTreeForm(const TreeKindInfo &kind, bool pickMode, QWidget *owner);

    bool pickMode() const { return m_pickMode; }
    void setPickMode(bool on) { m_pickMode = on; }
    int treeKind() const { return m_kind.kind; }
    void setTreeKind(int kind); // ignored for a kind that is not one of the six
    QString keyField() const { return m_kind.key; }
    void setKeyField(const QString &key); // one of the six trees' keys selects that tree
    QString tableName() const { return m_kind.table; }
    void setTableName(const QString &table); // one of the six trees' tables selects that tree
    bool showStartUpdate() const;
    void setShowStartUpdate(bool on);

    bool confirmed() const { return m_confirmed; }
    CategoryNodeData selectedNode() const { return m_picked; }
    QVariant selectedNodeVariant() const { return QVariant::fromValue(m_picked); }
    qint64 pickedId() const { return m_confirmed ? m_picked.id : 0; }
    QString pickedName() const { return m_picked.name; }
    QTreeWidget *tree() const { return m_tree; }

    void reload();
    void addNode(TreeNodeEditor::Mode mode);
    void modifyNode();
    void deleteNode();
    void deleteAllNodes();
    void pick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    TreeNodeEditor::Node nodeOf(QTreeWidgetItem *item) const;
    void applyRights();
    TreeKindInfo m_kind;
    Rights m_rights;
    bool m_pickMode;
    QTreeWidget *m_tree;
    QToolButton *m_startUpdate = nullptr;
    bool m_confirmed = false;
    CategoryNodeData m_picked;
    bool m_loaded = false;
};

} // namespace vendrel::client::frames
