// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/categorytree.h"

#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/session/appsrvdisp.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vendrel::client::frames {

namespace {
const QString kHasChildren = QStringLiteral("该类别包含下级分类，请先删除下级分类！");
const QString kChooseFirst = QStringLiteral("请先选择类别！");
const QString kNodeCaption = QStringLiteral("分类资料");
} // namespace

// The single quotes are part of the text: treeUpdateRequest() puts this constant in the same slot
// as SqlLiteral(code), so it has to be a finished SQL literal already.
const QString kUnchangedCode = QStringLiteral("'<<code unchanged: longer than any code of fifty bytes can be>>'");

// Looks the kind up in a table built once, on the first call. The pointer leads into that static
// table, so it stays valid for the life of the program and may be kept; an unknown kind gives
// null. For example, 28 gives the table aa_goodstype with the key goodstypeid.
const TreeKindInfo *treeKindInfo(int kind)
{
    static const QVector<TreeKindInfo> kinds = {
        {26, QStringLiteral("aa_customertype"), QStringLiteral("customertypeid"), QStringLiteral("02001"),
         QStringLiteral("客户分类")},
        {27, QStringLiteral("aa_providertype"), QStringLiteral("providertypeid"), QStringLiteral("02004"),
         QStringLiteral("厂商/商场分类")},
        {28, QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid"), QStringLiteral("22001"),
         QStringLiteral("产品分类")},
        {29, QStringLiteral("aa_servicetype"), QStringLiteral("servicetypeid"), QStringLiteral("01012"),
         QStringLiteral("项目分类")},
        {30, QStringLiteral("oa_studytype"), QStringLiteral("studytypeid"), QStringLiteral("24019"),
         QStringLiteral("知识库分类")},
        {181, QStringLiteral("st_assetstype"), QStringLiteral("assetstypeid"), QStringLiteral("22025"),
         QStringLiteral("资产分类")},
    };
    for (const TreeKindInfo &k : kinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

// ---------------------------------------------------------------- requests

QVariantList treeInsertRequest(const QString &table, const QString &key, const QString &name, const QString &code,
                               qint64 parent)
{
    // The order of these values is fixed: name, the code derived from it by GetNameCode,
    // tablecode, parent. Texts go through SqlLiteral, while the parent is a bare number, -1 for a
    // node of the top level.
    const QString values = SqlLiteral(name) + QLatin1Char(',') + SqlLiteral(GetNameCode(name)) + QLatin1Char(',') +
                           SqlLiteral(code) + QLatin1Char(',') + QString::number(parent);
    return requestOf({table, values, QStringLiteral("tablecode=") + SqlLiteral(code), key, QString::number(parent)});
}

QString treeSetList(const QString &name, bool nameChanged, const QString &code)
{
    // The name part ends in a comma and the code part always follows, so the list is never empty
    // and never ends in a comma. With code 01 and an unchanged name the result is just
    // tablecode='01'. The namecode is derived from the name, so the two are written together.
    QString set;
    if (nameChanged)
        set = QStringLiteral("name=") + SqlLiteral(name) + QStringLiteral(",namecode=") +
              SqlLiteral(GetNameCode(name)) + QLatin1Char(',');
    return set + QStringLiteral("tablecode=") + SqlLiteral(code);
}

QVariantList treeUpdateRequest(bool parentChanged, const QString &table, const QString &set, const QString &code,
                               bool codeChanged, const QString &key, qint64 node, qint64 parent)
{
    // The flag for a moved node travels as text, "1" or "0". When the code did not change, the
    // slot for the new code holds kUnchangedCode instead, even though the SET list still writes
    // the old code back.
    return requestOf({parentChanged ? QStringLiteral("1") : QStringLiteral("0"), table, set,
                      codeChanged ? SqlLiteral(code) : kUnchangedCode, key, QString::number(node),
                      QString::number(parent)});
}

QString parentChoicesCondition(const QString &oldLevelcode)
{
    // With an empty levelcode the pattern below would be '%', which matches every non-null
    // levelcode and would drop those nodes from the choices. No condition is returned instead.
    if (oldLevelcode.isEmpty())
        return {};
    // Prefix match: for levelcode 0102 the nodes 0102 and 010203 are left out, while 0103 and
    // 990102 stay. The null test is needed because in SQL "null not like ..." is not true, so rows
    // without a levelcode would vanish from the list.
    return QStringLiteral(" (levelcode is null or levelcode not like '") + QuoteSql(oldLevelcode) +
           QStringLiteral("%')");
}

// ---------------------------------------------------------------- TreeNodeEditor

TreeNodeEditor::TreeNodeEditor(const TreeKindInfo &kind, Mode mode, const Node &node, QWidget *owner)
    : FrameWindow(owner), m_kind(kind), m_mode(mode), m_node(node), m_name(new QLineEdit(this)),
      m_code(new QLineEdit(this)), m_parent(new QComboBox(this))
{
    setObjectName(QStringLiteral("TForm_AA_Tree_Edit"));
    setWindowTitle(kNodeCaption);
    m_name->setObjectName(QStringLiteral("name"));
    m_code->setObjectName(QStringLiteral("tablecode"));
    m_parent->setObjectName(QStringLiteral("parent"));
    m_parent->setEditable(false);
    m_parent->setMaxVisibleItems(20);
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("名称："), m_name);
    form->addRow(QStringLiteral("编号："), m_code);
    form->addRow(QStringLiteral("隶属于："), m_parent);
    lay->addLayout(form);
    auto *buttons = new QHBoxLayout;
    auto button = [&](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Qt dialogs let Enter press an auto-default button. Here Enter is meant to walk through
        // the fields (see eventFilter()), so the buttons opt out.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_saveNew = button(QStringLiteral("saveNew"), QStringLiteral("保存新增(&S)"));
    m_saveExit = button(QStringLiteral("saveExit"), QStringLiteral("保存退出(&A)"));
    m_cancelExit = button(QStringLiteral("cancelExit"), QStringLiteral("取消退出(&C)"));
    lay->addLayout(buttons);
    connect(m_saveNew, &QPushButton::clicked, this, [this] { saveNode(); });
    // The window closes only after a successful save, or when a modified node had no changes to
    // write. A refused or failed save leaves it open with the input intact.
    connect(m_saveExit, &QPushButton::clicked, this, [this] {
        if (saveNode())
            close();
    });
    connect(m_cancelExit, &QPushButton::clicked, this, [this] {
        // Must be set before close(), because canClose() reads it to skip the question about
        // unsaved changes.
        m_cancelled = true;
        close();
    });
    for (QWidget *w :
         {static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_code), static_cast<QWidget *>(m_parent)})
        w->installEventFilter(this);
}

void TreeNodeEditor::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    // A window can be shown more than once. Only the first show fills the fields; a later one must
    // not overwrite what the operator has typed.
    if (m_shown)
        return;
    m_shown = true;
    const Rights r = Rights::item(m_kind.rightItem);
    m_saveNew->setEnabled(HasRight(r.add));
    m_saveExit->setEnabled(HasRight(r.change));
    if (m_mode == Modify) {
        m_name->setText(m_node.name);
        m_code->setText(m_node.code);
    }
    // The order matters: loadParents() selects the current parent, and remember() then takes that
    // selection as the baseline. The other way round, changed() would report an edit as soon as
    // the parent was selected.
    loadParents();
    remember();
    m_cancelled = false;
    m_saved = false;
    m_name->setFocus();
}

void TreeNodeEditor::loadParents()
{
    m_parent->clear();
    // The blank first entry means "no parent" and carries -1. chosenParent() relies on it being at
    // index 0.
    m_parent->addItem(QString(), qint64(-1));
    RowSet rows;
    OpenQuery(rows, queryRequest(0, 1, m_kind.kind, 1,
                                 m_mode == Modify ? parentChoicesCondition(m_node.levelcode) : QString()));
    for (int r = 0; r < rows.rowCount(); ++r) {
        const qint64 id = rows.value(r, m_kind.key).toLongLong();
        // The condition is empty for a node without a levelcode, so the node itself is also left
        // out by its id; it must not become its own parent.
        if (m_mode == Modify && id == m_node.id)
            continue;
        m_parent->addItem(rows.value(r, u"alias_type").toString(), id);
    }
    // The parent is found by its exact text, so the parentText built in addNode() and modifyNode()
    // has to have the same form as alias_type. No match gives -1, which qMax turns into 0, the
    // blank entry.
    m_parent->setCurrentIndex(qMax(0, m_parent->findText(m_node.parentText)));
}

qint64 TreeNodeEditor::chosenParent() const
{
    // Covers both index -1 (nothing selected) and index 0 (the blank entry); the ids of real nodes
    // start at index 1.
    return m_parent->currentIndex() <= 0 ? -1 : m_parent->currentData().toLongLong();
}

void TreeNodeEditor::remember()
{
    // Takes the present input as the unchanged state. It runs after the first fill and after each
    // successful write, so changed() compares with what was last loaded or saved.
    m_rememberedName = m_name->text();
    m_rememberedCode = m_code->text();
    m_rememberedParent = m_parent->currentText();
}

bool TreeNodeEditor::changed() const
{
    return m_name->text() != m_rememberedName || m_code->text() != m_rememberedCode ||
           m_parent->currentText() != m_rememberedParent;
}

// Checks the input, writes the node, then makes the saved input the new baseline. The result tells
// the callers whether the window may close: false after a refused input or failed write, true
// after a write and also when a modified node had nothing to write.
bool TreeNodeEditor::saveNode()
{
    auto refuse = [this](const QString &why, QLineEdit *focus) {
        ShowMessage(this, why);
        focus->setFocus();
        return false;
    };
    const QString name = m_name->text();
    const QString code = m_code->text();
    if (name.isEmpty())
        return refuse(QStringLiteral("名称不能为空！"), m_name);
    // The limit counts bytes in the code page, not characters: 25 characters of two bytes each
    // make 50 and pass, 26 make 52 and are refused.
    if (codePageBytes(name) > 50)
        return refuse(QStringLiteral("名称太长，请重新输入！"), m_name);
    // The trimming serves this test only, so that a code of nothing but spaces counts as empty.
    // The code is sent as typed.
    if (code.trimmed().isEmpty())
        return refuse(QStringLiteral("编号不能为空！"), m_code);
    if (codePageBytes(code) > 50)
        return refuse(QStringLiteral("编号太长，请重新输入！"), m_code);
    const qint64 parent = chosenParent();
    WriteAnswer a;
    if (m_mode != Modify) {
        // The insert is sent with m_newNodeKey, the update below without a key: running an insert
        // twice could add a second node, whereas an update repeated with the same values leaves
        // the same row.
        a = callServer(m_newNodeKey, [&](AppSrvDisp &d, QVariant &res) {
            QVariant ins = treeInsertRequest(m_kind.table, m_kind.key, name, code, parent), upd = requestArray(7),
                     del = requestArray(1);
            return d.AA_Tree1(0, ins, upd, del, res);
        });
    } else {
        // Nothing to write counts as success, so 保存退出 closes the window without calling the
        // server.
        if (!changed())
            return true;
        a = callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant ins = requestArray(5), del = requestArray(1);
            // The flags for a changed parent, name and code come from comparing with the
            // remembered input, so this has to be built before remember() runs below.
            QVariant upd = treeUpdateRequest(m_parent->currentText() != m_rememberedParent, m_kind.table,
                                             treeSetList(name, name != m_rememberedName, code), code,
                                             code != m_rememberedCode, m_kind.key, m_node.id, parent);
            return d.AA_Tree1(1, ins, upd, del, res);
        });
    }
    // On failure the fields and the baseline stay as they were, so the operator can correct the
    // input and save again, and closing still asks about the changes.
    if (!reportWrite(this, a, kSaveFailed)) {
        m_code->setFocus();
        return false;
    }
    // After an insert the editor stays ready for another node: only the name is emptied, code and
    // parent remain. This comes before remember(); otherwise the emptied name would count as an
    // unsaved change on closing.
    if (m_mode != Modify) {
        m_name->clear();
        m_name->setFocus();
    }
    remember();
    m_saved = true;
    setProperty("saved", true);
    return true;
}

bool TreeNodeEditor::canClose()
{
    // The question is asked only if the save button belonging to the mode is enabled. An operator
    // without that right could not save anyway and may leave at once.
    QPushButton *modeButton = m_mode == Modify ? m_saveExit : m_saveNew;
    if (m_cancelled || !changed() || !modeButton->isEnabled())
        return true;
    switch (AskYesNoCancel(this, kAskSaveChanges)) {
    case QMessageBox::Yes:
        // Yes closes only if the save succeeds; after a refused input the window stays open.
        // Cancel, or dismissing the question, keeps it open too.
        return saveNode();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

// Makes Enter walk from name to code to parent and then to the first enabled button, the cancel
// button being the last resort. Returning true consumes the key, so it reaches neither the field
// nor the dialog.
bool TreeNodeEditor::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            QWidget *next = nullptr;
            if (o == m_name)
                next = m_code;
            else if (o == m_code)
                next = m_parent->isEnabled() ? static_cast<QWidget *>(m_parent) : m_saveNew;
            else if (o == m_parent)
                next = m_saveNew->isEnabled() ? m_saveNew : m_saveExit->isEnabled() ? m_saveExit : m_cancelExit;
            if (next) {
                next->setFocus();
                return true;
            }
        }
    }
    return FrameWindow::eventFilter(o, e);
}

// ---------------------------------------------------------------- CategoryTreeForm

CategoryTreeForm::CategoryTreeForm(const TreeKindInfo &kind, bool pickMode, QWidget *owner)
    : FrameWindow(owner), m_kind(kind), m_rights(Rights::item(kind.rightItem)), m_pickMode(pickMode),
      m_tree(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("TForm_AA_Tree"));
    setWindowTitle(kind.caption);
    setMinimumSize(470, 500);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setToolTip(QStringLiteral("单击右键操作"));
    addCommand(QStringLiteral("addSibling"), QStringLiteral("增加同级"), QKeySequence(Qt::CTRL | Qt::Key_B),
               [this] { addNode(TreeNodeEditor::Sibling); });
    addCommand(QStringLiteral("addChild"), QStringLiteral("增加下级"), QKeySequence(Qt::CTRL | Qt::Key_N),
               [this] { addNode(TreeNodeEditor::Child); });
    addStandardCommand(cmd::edit, [this] { modifyNode(); });
    addStandardCommand(cmd::remove, [this] { deleteNode(); });
    addStandardCommand(cmd::removeAll, [this] { deleteAllNodes(); });
    addStandardCommand(cmd::refresh, [this] { reload(); });
    addCommand(QStringLiteral("expandAll"), QStringLiteral("展开全部"), {}, [this] { m_tree->expandAll(); });
    addCommand(QStringLiteral("collapseAll"), QStringLiteral("只显示第一级"), {}, [this] { m_tree->collapseAll(); });
    addStandardCommand(
        cmd::close, [this] { close(); }, false);
    addCommand(
        QStringLiteral("startUpdate"), QStringLiteral("开始更新"), {}, [this] { pick(); }, false);
    // Has to follow the addCommand calls above, because it switches commands by their names.
    applyRights();

    auto *lay = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    // Builds a tool button from a registered command, so the command must exist by now. The
    // caption is set afterwards because the bar uses shorter or different wording, such as 新增同级
    // for 增加同级.
    auto tool = [this, bar](const QString &command, const QString &object, const QString &caption) {
        QToolButton *b = commandButton(command, object, this);
        b->setText(caption);
        bar->addWidget(b);
        return b;
    };
    tool(QStringLiteral("addSibling"), QStringLiteral("ToolButton1"), QStringLiteral("新增同级"));
    tool(QStringLiteral("addChild"), QStringLiteral("ToolButton2"), QStringLiteral("新增下级"));
    tool(cmd::edit, QStringLiteral("ToolButton3"), QStringLiteral("修改"));
    tool(cmd::remove, QStringLiteral("ToolButton4"), QStringLiteral("删除"));
    m_startUpdate = tool(QStringLiteral("startUpdate"), QStringLiteral("SpeedButton1"), QStringLiteral("开始更新"));
    m_startUpdate->setVisible(false);
    bar->addStretch();
    tool(cmd::close, QStringLiteral("ToolButton5"), QStringLiteral("退出"));
    lay->addLayout(bar);
    lay->addWidget(m_tree);
    attachPopup(m_tree);
    // In maintenance mode a double click picks nothing and keeps the tree's own behaviour.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_pickMode)
            pick();
    });
    resize(470, 500);
}

void CategoryTreeForm::applyRights()
{
    // Read again each time because setTreeKind() may have changed the kind and with it the right
    // item. Both add commands share the add right, and deleting one or all shares the remove
    // right.
    m_rights = Rights::item(m_kind.rightItem);
    for (const auto &[name, right] :
         {std::pair{QStringLiteral("addSibling"), m_rights.add}, std::pair{QStringLiteral("addChild"), m_rights.add},
          std::pair{cmd::edit, m_rights.change}, std::pair{cmd::remove, m_rights.remove},
          std::pair{cmd::removeAll, m_rights.remove}})
        setCommandEnabled(name, HasRight(right));
}

void CategoryTreeForm::setTreeKind(int kind)
{
    const TreeKindInfo *k = treeKindInfo(kind);
    if (!k || k->kind == m_kind.kind)
        return;
    // The title follows the tree only while it is still the default caption, so a caption set by
    // the caller survives. The comparison needs the old kind and must come before m_kind is
    // replaced.
    if (windowTitle() == m_kind.caption)
        setWindowTitle(k->caption);
    m_kind = *k;
    applyRights();
    // Before the first show nothing is loaded, since showEvent() will do it. A caller can thus set
    // several properties without a load for each.
    if (m_loaded)
        reload();
}

// A table or key column names one of the six trees or nothing: the table and key
// written are always a tree's own pair.
void CategoryTreeForm::setKeyField(const QString &key)
{
    // The result is used without a null check, which holds as long as each number in kTreeKinds
    // has a row in treeKindInfo(); a new tree must be added to both. Case and outer spaces are
    // ignored, and a key that matches none leaves the tree as it is.
    for (int kind : kTreeKinds)
        if (treeKindInfo(kind)->key.compare(key.trimmed(), Qt::CaseInsensitive) == 0)
            setTreeKind(kind);
}

void CategoryTreeForm::setTableName(const QString &table)
{
    for (int kind : kTreeKinds)
        if (treeKindInfo(kind)->table.compare(table.trimmed(), Qt::CaseInsensitive) == 0)
            setTreeKind(kind);
}

// Asks isHidden(), not isVisible(): a child widget is not visible until its window is shown, so
// isVisible() would give false to a caller reading the property beforehand.
bool CategoryTreeForm::showStartUpdate() const { return !m_startUpdate->isHidden(); }

void CategoryTreeForm::setShowStartUpdate(bool on) { m_startUpdate->setVisible(on); }

void CategoryTreeForm::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    if (m_loaded)
        return;
    m_loaded = true;
    reload();
}

void CategoryTreeForm::reload() { FillCategoryTree(false, m_tree, m_kind.kind, m_kind.key); }

// A null item gives the default node (id 0, parent -1). parentText is left empty, because it
// describes the parent and is filled in by the caller.
TreeNodeEditor::Node CategoryTreeForm::nodeOf(QTreeWidgetItem *item) const
{
    TreeNodeEditor::Node n;
    if (!item)
        return n;
    const CategoryNodeData d = CategoryNode(item);
    n.id = d.id;
    n.parentId = d.parentid;
    n.name = d.name;
    n.code = d.tablecode;
    n.levelcode = d.levelcode;
    return n;
}

void CategoryTreeForm::addNode(TreeNodeEditor::Mode mode)
{
    if (!allowed(m_rights.add))
        return;
    QTreeWidgetItem *selected = m_tree->currentItem();
    // A child goes under the selected node, a sibling under the selected node's parent. With no
    // selection, or a sibling of a top-level node, this is null and the new node starts with
    // parent -1.
    QTreeWidgetItem *parent = mode == TreeNodeEditor::Child ? selected : selected ? selected->parent() : nullptr;
    TreeNodeEditor::Node n;
    if (parent) {
        const TreeNodeEditor::Node p = nodeOf(parent);
        n.parentId = p.id;
        // Has to match the alias_type text in the editor's parent list: code 01, levelcode 0102
        // and name X give 01【0102】X.
        n.parentText = p.code + QStringLiteral("【") + p.levelcode + QStringLiteral("】") + p.name;
    }
    TreeNodeEditor editor(m_kind, mode, n, this);
    RunDialog(&editor);
    // saved() stays true once any save succeeded, even if the editor was then cancelled. Several
    // nodes added with 保存新增 therefore need just one reload here.
    if (editor.saved())
        reload();
}

void CategoryTreeForm::modifyNode()
{
    QTreeWidgetItem *selected = m_tree->currentItem();
    if (!selected || !allowed(m_rights.change))
        return;
    TreeNodeEditor::Node n = nodeOf(selected);
    if (QTreeWidgetItem *parent = selected->parent()) {
        const TreeNodeEditor::Node p = nodeOf(parent);
        n.parentText = p.code + QStringLiteral("【") + p.levelcode + QStringLiteral("】") + p.name;
    }
    TreeNodeEditor editor(m_kind, TreeNodeEditor::Modify, n, this);
    RunDialog(&editor);
    if (editor.saved())
        reload();
}

void CategoryTreeForm::deleteNode()
{
    QTreeWidgetItem *selected = m_tree->currentItem();
    if (!selected || !allowed(m_rights.remove))
        return;
    // A node with children is refused before the question (the server refuses it too).
    if (selected->childCount() > 0) {
        ShowMessage(this, kHasChildren);
        return;
    }
    if (!AskYesNo(this, kAskDelete))
        return;
    // Limits the delete to the one row, for example goodstypeid=12.
    const QString cond = m_kind.key + QLatin1Char('=') + QString::number(nodeOf(selected).id);
    const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant in = requestOf({m_kind.table, cond});
        return d.AA_Delete1(in, res);
    });
    if (!reportWrite(this, a, kDeleteFailed))
        return;
    // Deleting a QTreeWidgetItem also takes it out of its tree. No reload is needed, so the other
    // branches stay expanded as they were. It must wait until the server has confirmed the delete.
    delete selected;
}

void CategoryTreeForm::deleteAllNodes()
{
    if (!m_tree->currentItem() || !allowed(m_rights.remove))
        return;
    if (!AskYesNo(this, kAskDeleteAll))
        return;
    // Mode 2 carries only the table name in the delete array and no condition, so the question
    // above is the operator's last chance to stop.
    const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant ins = requestArray(5), upd = requestArray(7), del = requestOf({m_kind.table});
        return d.AA_Tree1(2, ins, upd, del, res);
    });
    if (!reportWrite(this, a, kDeleteFailed))
        return;
    m_tree->clear();
}

void CategoryTreeForm::pick()
{
    // The 开始更新 command calls this directly, so the mode is checked here as well as in the
    // double-click handler.
    if (!m_pickMode)
        return;
    QTreeWidgetItem *selected = m_tree->currentItem();
    if (!selected) {
        ShowMessage(this, kChooseFirst);
        return;
    }
    // The node is copied and the results are set before close(), since callers read confirmed and
    // selectedNode once the window has closed. With nothing selected the form stays open and
    // unconfirmed.
    m_picked = CategoryNode(selected);
    m_confirmed = true;
    setProperty("saved", true);
    close();
}

} // namespace vendrel::client::frames
