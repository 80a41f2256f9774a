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
#pragma once

#include "client/frames/framecore.h"

class QComboBox;
class QLineEdit;
class QPushButton;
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
    bool m_cancelled = false;
    bool m_saved = false;
    bool m_shown = false;
};

// ---------------------------------------------------------------- the tree form

class CategoryTreeForm : public FrameWindow {
    Q_OBJECT
public:
    CategoryTreeForm(const TreeKindInfo &kind, bool pickMode, QWidget *owner);
    bool confirmed() const { return m_confirmed; }
    qint64 pickedId() const { return m_pickedId; }
    QString pickedName() const { return m_pickedName; }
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
    TreeKindInfo m_kind;
    Rights m_rights;
    bool m_pickMode;
    QTreeWidget *m_tree;
    bool m_confirmed = false;
    qint64 m_pickedId = 0;
    QString m_pickedName;
    bool m_loaded = false;
};

} // namespace vendrel::client::frames
