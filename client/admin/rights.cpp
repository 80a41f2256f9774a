// SPDX-License-Identifier: GPL-3.0-or-later
// 权限组: the rights-group editor (groups, the area tree, the check grid of an area's
// items by operations over the marks of every cell), the group's name dialog, the
// rights copy and the group picker of the staff editor.
//
// Hand-written: three panes over a store of marks fit no frame. Only the cells that
// changed are saved, through XT_Authority2 as two ascending lists of codes; a code the
// group holds outside the table of right codes is never shown, sent or lost.
#include "client/admin/adminforms.h"
#include "client/admin/adminlogic.h"
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/chooser.h"
#include "client/frames/framecore.h"
#include "client/session/appsrvdisp.h"
#include "platform/net/socketconnection.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vendrel::client::admin {

namespace {

using frames::callServer;
using frames::FrameWindow;
using frames::WriteAnswer;
using rightcodes::Cell;

const QString kAskSaveRights = QStringLiteral("您对权限已做了修改，是否保存？");
const QString kChooseGroup = QStringLiteral("请先选择权限组！");
const QString kChooseGroupToEdit = QStringLiteral("请选择您要修改的权限组名称！");
const QString kChooseGroupToDelete = QStringLiteral("请选择您要删除的权限组名称！");
const QString kSaved = QStringLiteral("保存成功！");
const QString kSaveFailed = QStringLiteral("保存失败！");
// The tick is display only. Whether a right is granted is read from the store of marks, and
// nothing in the editor reads it back from a cell's text.
const QString kMark = QStringLiteral("√");
const QString kNameEmpty = QStringLiteral("权限名称不能为空！");
const QString kNameTooLong = QStringLiteral("权限名称内容太长，请重新输入！");
const QString kCopySourceEmpty = QStringLiteral("源权限组不能为空，请重新选择！");
const QString kCopyTargetEmpty = QStringLiteral("目标权限组不能为空，请重新选择！");
const QString kCopySame = QStringLiteral("源权限组和目标权限组不能相同，请重新选择！");
const QString kCopied = QStringLiteral("复制成功！");
const QString kCopyFailed = QStringLiteral("复制失败！");
// The limit is compared with what codePageBytes returns, not with the number of characters; a
// result of exactly 50 passes and 51 is refused.
constexpr int kNameBytes = 50;

// ---------------------------------------------------------------- name dialog

// TForm_XT_Authority_Edit1 "编辑权限": a group's name, saved by the dialog itself.
class GroupNameDialog : public QDialog {
public:
    // Mode 0 adds a group and mode 1 renames the one given by groupId. A new group is opened with
    // id 0 and an empty name, and gets its id from the server's answer in save().
    GroupNameDialog(int editMode, qint64 groupId, const QString &groupName, QWidget *owner)
        : QDialog(owner), m_mode(editMode), m_id(groupId), m_name(groupName)
    {
        setObjectName(QStringLiteral("TForm_XT_Authority_Edit1"));
        setWindowTitle(QStringLiteral("编辑权限"));
        m_edit = new QLineEdit(groupName, this);
        m_edit->setObjectName(QStringLiteral("Edit1"));
        auto *ok = dialogButton(QStringLiteral("确定(&O)"), QStringLiteral("BitBtn1"), this);
        auto *quit = dialogButton(QStringLiteral("退出(&C)"), QStringLiteral("BitBtn2"), this);
        auto *lay = new QVBoxLayout(this);
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("名称："), this));
        row->addWidget(m_edit);
        lay->addLayout(row);
        lay->addLayout(buttonRow({ok, quit}));
        setFixedSize(300, 110);
        connect(m_edit, &QLineEdit::returnPressed, ok, [ok] { ok->setFocus(); });
        connect(ok, &QPushButton::clicked, this, [this] {
            if (save()) {
                m_saved = true;
                setProperty("saved", true);
                accept();
            }
        });
        // The exit button leaves without a question: the qualified call goes straight to the base
        // class, past the override below, and m_leaving lets any later reject() through as well.
        connect(quit, &QPushButton::clicked, this, [this] {
            m_leaving = true;
            m_saved = false;
            QDialog::reject();
        });
        m_edit->setFocus();
        m_edit->setCursorPosition(int(m_edit->text().size()));
    }

    // The callers test this flag to learn whether a name was stored, because a name saved from the
    // closing question still leaves through QDialog::reject() and not through accept().
    bool saved() const { return m_saved; }
    // For a new group this is 0 until save() has succeeded, so it is to be read only after saved()
    // returned true.
    qint64 groupId() const { return m_id; }
    QString name() const { return m_edit->text(); }

    // Escape and the window's close box both end here in a QDialog, so both ask about a changed
    // name. When confirmClose() returns false the base is not called and the dialog stays open.
    void reject() override
    {
        if (m_leaving || confirmClose())
            QDialog::reject();
    }

private:
    // Tells whether the dialog may close. An unchanged name closes at once, No drops the typed
    // name, and Yes closes only when save() worked; any other answer keeps the dialog open.
    bool confirmClose()
    {
        if (m_edit->text() == m_name)
            return true;
        switch (AskYesNoCancel(this, frames::kAskSaveChanges)) {
        case QMessageBox::Yes:
            // save() has already shown its reason for failing, so nothing more is said here and
            // the typed name stays in the box to be corrected.
            if (!save())
                return false;
            m_saved = true;
            setProperty("saved", true);
            setResult(QDialog::Accepted);
            return true;
        case QMessageBox::No:
            return true;
        default:
            return false;
        }
    }

    // Always returns false, so that save() can show the reason, put the focus back and report the
    // failure in one return statement.
    bool refuse(const QString &text)
    {
        ShowMessage(this, text);
        m_edit->setFocus();
        return false;
    }

    // Checks the name, then inserts or updates the group and waits for the answer. It returns true
    // only when the name is stored or was not changed; on false the user has been told why and the
    // dialog must stay open. Both the OK button and the closing question come through here.
    bool save()
    {
        const QString name = m_edit->text();
        if (name.isEmpty())
            return refuse(kNameEmpty);
        if (frames::codePageBytes(name) > kNameBytes)
            return refuse(kNameTooLong);
        // A rename to the same name counts as saved without a call to the server. Mode 0 has no
        // such shortcut, since its group does not exist yet.
        if (m_mode == 1 && name == m_name)
            return true;
        // Both values are put between quotes in SQL text below, so both pass through QuoteSql. The
        // name code is made from the name as typed and quoted afterwards; made from the quoted
        // text, it would be computed over the quoting too.
        const QString q = QuoteSql(name), code = QuoteSql(GetNameCode(name));
        // One callable serves both modes, and the mode picks the request. Its elements are read by
        // position, so their order must stay as it is. The update names its row through m_id,
        // while the insert names the key column instead.
        const auto call = [&](AppSrvDisp &d, QVariant &res) {
            if (m_mode == 0) {
                QVariant in = requestOf({QStringLiteral("xt_authority"), QStringLiteral("name,namecode"),
                                         QStringLiteral("'") + q + QStringLiteral("','") + code + QStringLiteral("'"),
                                         QStringLiteral("name='") + q + QStringLiteral("'"), QStringLiteral("名称"),
                                         QStringLiteral("authorityid")});
                return d.AA_Insert1(in, res);
            }
            const QString own = QStringLiteral("authorityid=") + QString::number(m_id);
            QVariant in =
                requestOf({QStringLiteral("xt_authority"),
                           QStringLiteral("name='") + q + QStringLiteral("',namecode='") + code + QStringLiteral("'"),
                           own, QStringLiteral("name='") + q + QStringLiteral("'"), own, QStringLiteral("0")});
            return d.AA_Update1(in, res);
        };
        // Only the insert passes the key. It belongs to the dialog and so lasts from one press of
        // OK to the next, whereas the update names its row by id and can be repeated with the same
        // outcome.
        const WriteAnswer a = m_mode == 0 ? callServer(m_newGroupKey, call) : callServer(call);
        if (!a.ok) {
            frames::reportWrite(this, a, kSaveFailed);
            m_edit->setFocus();
            return false;
        }
        // addGroup() stores this id in the new tree node, so it has to be taken before the dialog
        // is accepted.
        if (m_mode == 0)
            m_id = a.number(1);
        // The stored name becomes the one confirmClose() compares with, so a name just saved no
        // longer counts as a change.
        m_name = name;
        return true;
    }

    int m_mode;
    qint64 m_id;
    // The name as last stored, or empty for a new group; the typed text is compared with it to
    // find a change.
    QString m_name;
    net::NewRecordKey m_newGroupKey; // the new group's save's key, kept while its answer is lost
    QLineEdit *m_edit;
    bool m_saved = false;
    bool m_leaving = false;
};

// ---------------------------------------------------------------- copy dialog

// TForm_XT_Authority_Edit2 "复制权限": every code of the source group to the target.
class CopyRightsDialog : public QDialog {
public:
    explicit CopyRightsDialog(QWidget *owner) : QDialog(owner)
    {
        setObjectName(QStringLiteral("TForm_XT_Authority_Edit2"));
        setWindowTitle(QStringLiteral("复制权限"));
        m_source = new QComboBox(this);
        m_source->setObjectName(QStringLiteral("ComboBox2"));
        m_target = new QComboBox(this);
        m_target->setObjectName(QStringLiteral("ComboBox1"));
        // Both boxes are filled by the same query with the same filter as the editor's tree, so
        // groups with an id of 1 or below can be neither source nor target.
        for (QComboBox *c : {m_source, m_target}) {
            c->setMaxVisibleItems(20);
            FillComboFromQuery(0, c, 129, QStringLiteral(" authorityid>1"), QStringLiteral("name"),
                               QStringLiteral("authorityid"));
        }
        auto *ok = dialogButton(QStringLiteral("确定(&O)"), QStringLiteral("BitBtn1"), this);
        auto *quit = dialogButton(QStringLiteral("退出(&C)"), QStringLiteral("BitBtn2"), this);
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(new QLabel(QStringLiteral("将源权限组："), this));
        lay->addWidget(m_source);
        lay->addWidget(new QLabel(QStringLiteral("复制到目标权限组："), this));
        lay->addWidget(m_target);
        lay->addLayout(buttonRow({ok, quit}));
        setFixedSize(300, 170);
        connect(ok, &QPushButton::clicked, this, [this] { copy(); });
        connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    }

private:
    // Checks the two choices and leaves the copying to one server call; no code passes through the
    // client. The dialog closes only after a successful copy, so a refused one can be tried again
    // with other groups.
    void copy()
    {
        const qint64 from = ComboItemId(m_source), to = ComboItemId(m_target);
        // The empty checks come before the comparison: with nothing chosen in either box both ids
        // would be equal, for example 0 and 0, and the user would be told that the groups are the
        // same instead of that one is absent.
        if (from <= 0) {
            ShowMessage(this, kCopySourceEmpty);
            m_source->setFocus();
            return;
        }
        if (to <= 0) {
            ShowMessage(this, kCopyTargetEmpty);
            m_target->setFocus();
            return;
        }
        if (from == to) {
            ShowMessage(this, kCopySame);
            m_source->setFocus();
            return;
        }
        const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
            // The order is source, target, operator. Swapping the first two would copy in the
            // opposite direction.
            QVariant in = requestOf({from, to, clientContext().currentStaffId()});
            return d.XT_Authority1(in, res);
        });
        if (!frames::reportWrite(this, a, kCopyFailed))
            return;
        ShowMessage(this, kCopied);
        accept();
    }

    QComboBox *m_source;
    QComboBox *m_target;
};

// ---------------------------------------------------------------- the editor

class RightsEditor : public FrameWindow {
public:
    // Builds the commands first, because the menus and tool buttons below look them up by name,
    // then the three panes, then the signals, and loads the groups last. No group is loaded at the
    // end: m_group is still 0 and the grid shows the overview.
    explicit RightsEditor(QWidget *owner) : FrameWindow(owner)
    {
        setObjectName(QStringLiteral("TForm_XT_Authority"));
        setWindowTitle(QStringLiteral("权限组"));
        setMinimumSize(835, 500);
        setWindowState(Qt::WindowMaximized);

        addCommand(
            QStringLiteral("groupAdd"), QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_N),
            [this] { addGroup(); }, false);
        addCommand(
            QStringLiteral("groupEdit"), QStringLiteral("修改"), QKeySequence(Qt::CTRL | Qt::Key_E),
            [this] { renameGroup(); }, false);
        addCommand(
            QStringLiteral("groupDelete"), QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_D),
            [this] { deleteGroup(); }, false);
        addCommand(
            QStringLiteral("copyRights"), QStringLiteral("复制权限"), {}, [this] { copyRights(); }, false);
        addCommand(
            QStringLiteral("saveRights"), QStringLiteral("保存权限"), {}, [this] { saveCommand(); }, false);
        const struct {
            const char *name, *caption;
            RightsBatch op;
        } batches[] = {{"addAll", "添加所有权限", RightsBatch::AddAll},
                       {"clearAll", "清除所有权限", RightsBatch::ClearAll},
                       {"addRow", "添加本行所有权限", RightsBatch::AddRow},
                       {"clearRow", "清除本行所有权限", RightsBatch::ClearRow},
                       {"addColumn", "添加本列所有权限", RightsBatch::AddColumn},
                       {"clearColumn", "清除本列所有权限", RightsBatch::ClearColumn}};
        // The operation is copied into each handler. The table is local to the constructor, so a
        // reference to its entry would be dangling by the time a command is run.
        for (const auto &b : batches)
            addCommand(
                QString::fromLatin1(b.name), QString::fromUtf8(b.caption), {}, [this, op = b.op] { batch(op); }, false);
        addStandardCommand(
            frames::cmd::close, [this] { close(); }, false);

        m_groupMenu = new QMenu(this);
        m_groupMenu->setObjectName(QStringLiteral("PopupMenu1"));
        // An empty string in the list stands for a separator. The casts to void give both branches
        // of the conditional the same type, since only one of the two calls has a result of use.
        for (const char *c : {"groupAdd", "groupEdit", "groupDelete", "", "copyRights"})
            *c ? (void)m_groupMenu->addAction(command(QString::fromLatin1(c))) : (void)m_groupMenu->addSeparator();
        m_batchMenu = new QMenu(this);
        m_batchMenu->setObjectName(QStringLiteral("PopupMenu2"));
        for (const char *c :
             {"saveRights", "", "addAll", "clearAll", "", "addRow", "clearRow", "", "addColumn", "clearColumn"})
            *c ? (void)m_batchMenu->addAction(command(QString::fromLatin1(c))) : (void)m_batchMenu->addSeparator();

        auto *bar = new QHBoxLayout;
        auto *groupButton = new QToolButton(this);
        groupButton->setObjectName(QStringLiteral("ToolButton1"));
        groupButton->setText(QStringLiteral("组编辑"));
        groupButton->setMenu(m_groupMenu);
        groupButton->setPopupMode(QToolButton::InstantPopup);
        auto *batchButton = new QToolButton(this);
        batchButton->setObjectName(QStringLiteral("ToolButton3"));
        batchButton->setText(QStringLiteral("批量处理"));
        batchButton->setMenu(m_batchMenu);
        batchButton->setPopupMode(QToolButton::InstantPopup);
        bar->addWidget(groupButton);
        bar->addWidget(commandButton(QStringLiteral("saveRights"), QStringLiteral("ToolButton2"), this));
        bar->addWidget(batchButton);
        bar->addStretch();
        bar->addWidget(commandButton(frames::cmd::close, QStringLiteral("ToolButton4"), this));

        auto *tabs = new QTabWidget(this);
        tabs->setObjectName(QStringLiteral("PageControl1"));
        m_groups = new QTreeWidget(tabs);
        m_groups->setObjectName(QStringLiteral("TreeView1"));
        m_groups->setHeaderHidden(true);
        m_groups->setRootIsDecorated(false);
        m_groups->setToolTip(QStringLiteral("单击右键可操作"));
        m_groups->setContextMenuPolicy(Qt::CustomContextMenu);
        tabs->addTab(m_groups, QStringLiteral("权限组"));
        m_areas = new QTreeWidget(this);
        m_areas->setObjectName(QStringLiteral("TreeView2"));
        m_areas->setHeaderHidden(true);
        m_areas->setRootIsDecorated(false);
        // The nodes are added in the order of the table of areas, and the handlers below derive
        // the area number from the node's position plus one. Sorting or filtering this tree would
        // show the wrong area.
        for (const rightcodes::Area &a : rightcodes::areas())
            new QTreeWidgetItem(m_areas, {a.caption.toString()});
        m_grid = new QTableWidget(this);
        m_grid->setObjectName(QStringLiteral("StringGrid1"));
        // Cells are never typed into; a mark changes through toggleCurrent() or batch(), which
        // keep the store and the display in step.
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        leaveRowsAtTheirEnds(m_grid);
        m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
        m_grid->setToolTip(QStringLiteral("单击右键批量处理"));
        m_grid->verticalHeader()->hide();
        m_grid->verticalHeader()->setDefaultSectionSize(20);
        m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // Mouse events of an item view arrive at its viewport, so the filter has to sit there and
        // not on the table itself.
        m_grid->viewport()->installEventFilter(this);

        auto *split = new QSplitter(this);
        split->addWidget(tabs);
        split->addWidget(m_areas);
        split->addWidget(m_grid);
        split->setStretchFactor(2, 1);
        auto *lay = new QVBoxLayout(this);
        lay->addLayout(bar);
        lay->addWidget(split, 1);

        // The group and the area the trees show chosen are the ones the grid holds: a
        // node reached by the arrow keys (or a press of the mouse) is loaded at once, as
        // a click loads it; a click on a node that was already chosen loads it again.
        m_groups->viewport()->installEventFilter(this);
        m_areas->viewport()->installEventFilter(this);
        // A mouse press clears m_groupChosen before the tree handles it. If the press moves the
        // current node, this handler records the node and loads it, and the click that follows on
        // release finds the same node and does nothing. If the node was current already, this
        // handler does not run and the click does the loading.
        connect(m_groups, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
            if (m_switching)
                return;
            // Recorded before the load, which may open a question or fail and move the current
            // node back. The click that ends the same press is then still recognised, and does not
            // ask a second time.
            m_groupChosen = item;
            if (item && groupOf(item) != m_group)
                loadGroup(item);
        });
        connect(m_groups, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
            const bool justChosen = item == m_groupChosen;
            // Forgotten after one click, so the next click on the same node loads the group again.
            m_groupChosen = nullptr;
            if (!justChosen)
                loadGroup(item);
        });
        connect(m_groups, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &p) { m_groupMenu->popup(m_groups->viewport()->mapToGlobal(p)); });
        connect(m_grid, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &p) { m_batchMenu->popup(m_grid->viewport()->mapToGlobal(p)); });
        // The first area is current without being shown, so that a focus on the tree
        // moves nothing; the overview stays until an area is chosen.
        m_areas->selectionModel()->setCurrentIndex(m_areas->model()->index(0, 0), QItemSelectionModel::NoUpdate);
        // Connected after the current index was set above, so that setting it does not reach
        // showArea(), which would complain that no group is chosen.
        connect(m_areas, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
            m_areaChosen = item;
            if (item)
                showArea(m_areas->indexOfTopLevelItem(item) + 1);
        });
        // Loading a group puts the grid back to the overview while this tree keeps its current
        // node. A click on that node changes nothing in the tree, so it is this handler that shows
        // the area again with the new group's marks.
        connect(m_areas, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
            const bool justChosen = item == m_areaChosen;
            m_areaChosen = nullptr;
            if (!justChosen)
                showArea(m_areas->indexOfTopLevelItem(item) + 1);
        });

        loadGroups();
        resetGrid();
    }

protected:
    // Answering No closes the window and drops the changes. Answering Yes closes it only if the
    // save worked, so a failed save keeps both the window and the marks.
    bool canClose() override
    {
        if (!m_groups->currentItem() || !m_marks.hasChanges())
            return true;
        if (!AskYesNo(this, kAskSaveRights))
            return true;
        return save();
    }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The filter sees the press before the tree does, so the record is empty when the tree
        // moves its current node. The event is then passed on and the tree works as usual.
        if (e->type() == QEvent::MouseButtonPress && o == m_groups->viewport())
            m_groupChosen = nullptr;
        if (e->type() == QEvent::MouseButtonPress && o == m_areas->viewport())
            m_areaChosen = nullptr;
        if (o == m_grid->viewport() && e->type() == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(e);
            const QModelIndex i = m_grid->indexAt(me->position().toPoint());
            // Columns 0 and 1 hold the number and the caption, so operations start at column 2 and
            // only those cells can become current by a press.
            if (me->button() == Qt::LeftButton && i.isValid() && i.column() >= 2)
                m_grid->setCurrentCell(i.row(), i.column());
            toggleCurrent();
            // The press ends here, so the table's own handling cannot move the current cell
            // afterwards.
            return true;
        }
        return FrameWindow::eventFilter(o, e);
    }

private:
    // Returns 0 for no node. The tree holds only ids above 1, so 0 cannot be taken for a real
    // group and matches the "none loaded" value of m_group.
    qint64 groupOf(const QTreeWidgetItem *item) const { return item ? item->data(0, Qt::UserRole).toLongLong() : 0; }

    void loadGroups()
    {
        m_groups->clear();
        if (!QuerySharedDataset2(129, QStringLiteral(" a.authorityid>1")))
            return;
        // This row set is shared by the whole client. Names and ids are copied into the nodes and
        // the set is closed at once, so the tree does not depend on it later.
        RowSet &rs = clientContext().cltCDS2;
        for (int r = 0; r < rs.rowCount(); ++r) {
            auto *item = new QTreeWidgetItem(m_groups, {rs.value(r, u"name").toString()});
            item->setData(0, Qt::UserRole, rs.value(r, u"authorityid").toLongLong());
        }
        rs.close();
    }

    // The overview: every item of every area, numbered; every mark cleared.
    void resetGrid()
    {
        // Unsaved marks are dropped here without a question, so a caller that may hold changes has
        // to settle them first, as loadGroup() does.
        m_marks.clear();
        m_area = 0;
        m_grid->clear();
        m_grid->setColumnCount(2);
        m_grid->setHorizontalHeaderLabels({QStringLiteral("序"), QStringLiteral("模块名称")});
        int rows = 0;
        for (const rightcodes::Area &a : rightcodes::areas())
            rows += int(a.items.size());
        // The rows must exist before they are filled. The numbering runs on across areas: with
        // areas of 3 and 4 items there are 7 rows, and the second area's first item is number 4.
        m_grid->setRowCount(rows);
        int r = 0;
        for (const rightcodes::Area &a : rightcodes::areas())
            for (const QStringView item : a.items) {
                setCell(r, 0, QString::number(r + 1));
                auto *caption = new QTableWidgetItem(item.toString());
                caption->setBackground(QColor::fromRgb(0xEE, 0xF8, 0xF8)); // the colour value 16316654
                m_grid->setItem(r++, 1, caption);
            }
        m_grid->setColumnWidth(0, 25);
        m_grid->setColumnWidth(1, 155);
    }

    // Replaces the whole cell with a new one; the table owns it and deletes the one it held
    // before.
    void setCell(int row, int column, const QString &text)
    {
        auto *item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignCenter);
        if (column >= 2)
            item->setForeground(Qt::red);
        m_grid->setItem(row, column, item);
    }

    // Fills the grid from the store for an area counted from 1. Item i goes to row i-1 and
    // operation k to column k+1, so item 3 with operation 1 stands at row 2, column 2. The store
    // is only read, so unsaved marks survive a change of area and one save covers every area
    // visited.
    void showArea(int area)
    {
        if (!m_groups->currentItem()) {
            ShowMessage(this, kChooseGroup);
            return;
        }
        if (area < 1 || area > int(rightcodes::areas().size()))
            return;
        m_area = area;
        const rightcodes::Area &a = rightcodes::areas()[area - 1];
        const int ops = int(a.operations.size()), items = int(a.items.size());
        // Clearing removes the headers as well, which is why the titles are set again below; the
        // counts of rows and columns are not changed by it and have to be set too.
        m_grid->clear();
        m_grid->setColumnCount(ops + 2);
        m_grid->setRowCount(items);
        QStringList titles = {QStringLiteral("序"), QStringLiteral("模块名称")};
        for (const QStringView op : a.operations)
            titles << op.toString();
        m_grid->setHorizontalHeaderLabels(titles);
        m_grid->setColumnWidth(0, 25);
        m_grid->setColumnWidth(1, 155);
        for (int k = 1; k <= ops; ++k)
            m_grid->setColumnWidth(k + 1, 80);
        for (int i = 1; i <= items; ++i) {
            setCell(i - 1, 0, QString::number(i));
            m_grid->setItem(i - 1, 1, new QTableWidgetItem(a.items[i - 1].toString()));
            for (int k = 1; k <= ops; ++k)
                setCell(i - 1, k + 1, m_marks.marked({area, i, k}) ? kMark : QString());
        }
    }

    // Repaints one cell after its mark was changed in the store. A cell of an area that is not on
    // screen is left alone: its mark shows when showArea() next draws that area.
    void showMark(const Cell &c)
    {
        if (c.area == m_area && c.item >= 1 && c.item <= m_grid->rowCount())
            setCell(c.item - 1, c.column + 1, m_marks.marked(c) ? kMark : QString());
    }

    void toggleCurrent()
    {
        const int row = m_grid->currentRow(), column = m_grid->currentColumn();
        // The table reports -1 for both when no cell is current, which this test covers together
        // with the two leading columns.
        if (column < 2 || row < 0)
            return;
        if (!m_groups->currentItem() || m_group <= 0) {
            ShowMessage(this, kChooseGroup);
            return;
        }
        const QTableWidgetItem *caption = m_grid->item(row, 1);
        const QTableWidgetItem *title = m_grid->horizontalHeaderItem(column);
        // A cell stands for a right only where both its item and its operation have a text. In the
        // overview, with area 0, there is nothing to toggle.
        if (m_area == 0 || !caption || caption->text().isEmpty() || !title || title->text().isEmpty())
            return;
        // The reverse of the mapping in showArea(): in area 3 the cell at row 2, column 4 becomes
        // area 3, item 3, operation 3, and showMark() turns that back into row 2, column 4.
        const Cell c{m_area, row + 1, column - 1};
        m_marks.toggle(c);
        showMark(c);
    }

    void batch(RightsBatch op)
    {
        if (!m_groups->currentItem() || m_group <= 0) {
            ShowMessage(this, kChooseGroup);
            return;
        }
        // The current position is passed counted from 1, as in the marks. With no current cell the
        // row becomes 0 and the column -2, and in the overview the area is 0; a current cell in
        // the two leading columns gives -1 or 0, which is no operation either.
        for (const Cell &c : batchCells(op, m_area, m_grid->currentRow() + 1, m_grid->currentColumn() - 1)) {
            // The mark is set to a fixed value and not flipped, so cells already in the wanted
            // state keep it. Nothing is sent here; the changes wait for save().
            m_marks.set(c, batchSets(op));
            showMark(c);
        }
    }

    // XT_Authority2 with the changed cells; true when saved (or nothing to save).
    bool save()
    {
        if (!m_marks.hasChanges())
            return true;
        const QStringList granted = m_marks.granted(), revoked = m_marks.revoked();
        // An empty list goes as a null value and not as an empty array. With two codes granted and
        // none revoked, the head carries the counts 2 and 0, the first list is an array of two and
        // the second is null.
        const auto list = [](const QStringList &codes) {
            return codes.isEmpty() ? QVariant() : QVariant(requestArray(codes));
        };
        const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
            // The group written is the one whose marks are loaded, not the tree's current node.
            // When loadGroup() saves, the tree has already moved to the next group, and taking the
            // id from there would give the changes to the wrong group.
            QVariant head =
                requestOf({m_group, qint64(granted.size()), qint64(revoked.size()), clientContext().currentStaffId()});
            QVariant ins = list(granted), del = list(revoked);
            return d.XT_Authority2(head, ins, del, res);
        });
        if (!frames::reportWrite(this, a, kSaveFailed))
            return false;
        // Done only after the server's success, so a failed save leaves the changes pending for
        // the next try.
        m_marks.accept();
        return true;
    }

    void saveCommand()
    {
        if (!m_groups->currentItem() || m_group <= 0) {
            ShowMessage(this, kChooseGroup);
            return;
        }
        // Without changes the command does nothing and says nothing. The success message is shown
        // here and not in save(), so that saving on the way to another group or out of the window
        // stays quiet.
        if (m_marks.hasChanges() && save())
            ShowMessage(this, kSaved);
    }

    // A click on a group: the loaded group's changes first, then the clicked group.
    void loadGroup(QTreeWidgetItem *item)
    {
        if (!item)
            return;
        // The order of the three tests matters: the question is asked only when there are changes,
        // and the save runs only after a Yes. Only a save that failed stops the switch; a No goes
        // on and drops the changes.
        if (m_marks.hasChanges() && AskYesNo(this, kAskSaveRights) && !save()) {
            // The previous group stays loaded, and chosen.
            const QScopedValueRollback quiet(m_switching, true);
            // The tree already stands on the new node, so the loaded group's node is looked up by
            // id and made current again. The flag set above keeps this from starting another load.
            for (int i = 0; i < m_groups->topLevelItemCount(); ++i)
                if (groupOf(m_groups->topLevelItem(i)) == m_group)
                    m_groups->setCurrentItem(m_groups->topLevelItem(i));
            return;
        }
        resetGrid();
        // Stays 0 until the marks are in, so toggling, batches and the save command refuse to work
        // on a half-loaded group.
        m_group = 0;
        const qint64 id = groupOf(item);
        RowSet codes;
        QStringList list;
        if (OpenQuery(codes, queryRequest(0, 0, 130, 1, QStringLiteral(" authorityid=") + QString::number(id))))
            for (int r = 0; r < codes.rowCount(); ++r)
                list << codes.value(r, u"tablecode").toString();
        m_marks.load(list);
        m_group = id;
    }

    void addGroup()
    {
        GroupNameDialog d(0, 0, QString(), this);
        RunDialog(&d);
        if (!d.saved())
            return;
        auto *item = new QTreeWidgetItem(m_groups, {d.name()});
        // The id must be in the node before it becomes current, because that signal leads to
        // loadGroup(), which reads the id from the node. This also settles the previous group's
        // unsaved marks.
        item->setData(0, Qt::UserRole, d.groupId());
        m_groups->setCurrentItem(item);
    }

    void renameGroup()
    {
        QTreeWidgetItem *item = m_groups->currentItem();
        if (!item) {
            ShowMessage(this, kChooseGroupToEdit);
            return;
        }
        GroupNameDialog d(1, groupOf(item), item->text(0), this);
        RunDialog(&d);
        // Only the node's text changes. The id stays, so the loaded marks and any unsaved changes
        // remain valid.
        if (d.saved())
            item->setText(0, d.name());
    }

    void deleteGroup()
    {
        QTreeWidgetItem *item = m_groups->currentItem();
        if (!item) {
            ShowMessage(this, kChooseGroupToDelete);
            return;
        }
        if (!AskYesNo(this, frames::kAskDelete))
            return;
        const qint64 id = groupOf(item);
        // Deleting the current node makes the tree choose another and signal it, which would load
        // that group in the middle of the deletion and once more at the end.
        const QScopedValueRollback quiet(m_switching, true); // the reload below, once
        const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in =
                requestOf({QStringLiteral("xt_authority"), QStringLiteral("authorityid=") + QString::number(id)});
            return d.AA_Delete1(in, res);
        });
        if (!frames::reportWrite(this, a, frames::kDeleteFailed))
            return;
        // The node goes only after the server has deleted the group, so a refused deletion leaves
        // tree, marks and loaded group as they were.
        delete item;
        // The pointer may refer to the node just destroyed, and a later node could get the same
        // address and be mistaken for it.
        m_groupChosen = nullptr;
        // Clearing the marks before the next load keeps loadGroup() from offering to save changes
        // to a group that no longer exists. If another group is loaded, its changes are kept and
        // asked about as usual.
        if (id == m_group) {
            m_marks.clear();
            m_group = 0;
        }
        if (m_groups->topLevelItemCount() == 0) {
            resetGrid();
            return;
        }
        loadGroup(m_groups->currentItem());
    }

    void copyRights()
    {
        CopyRightsDialog d(this);
        RunDialog(&d);
    }

    QTreeWidget *m_groups;
    QTreeWidget *m_areas;
    QTableWidget *m_grid;
    QMenu *m_groupMenu;
    QMenu *m_batchMenu;
    // Holds the marks of the loaded group for every area, with the changes not yet saved. The grid
    // is painted from it one area at a time.
    RightsMarks m_marks;
    int m_area = 0;     // the area shown; 0 the overview
    // Can differ from the tree's current node while a switch is being settled, and it is this one
    // that save() writes to.
    qint64 m_group = 0; // the group whose marks are loaded
    bool m_switching = false; // the group tree's current is set by the editor itself
    // The node each tree made current since the mouse was last pressed on it: the click
    // that follows has loaded it already.
    QTreeWidgetItem *m_groupChosen = nullptr;
    // Like the group's pointer above, it is only compared and never followed.
    QTreeWidgetItem *m_areaChosen = nullptr;
};

// Registration happens while the program's static objects are initialised. The condition is the
// same as in loadGroups(), so what is declared here matches what the tree shows.
const bool registered =
    registerForm({.formClass = "TForm_XT_Authority",
                  .caption = "权限组",
                  .query = 129,
                  .condition = " a.authorityid>1",
                  .columns = {"authorityid", "name"}},
                 [](const FormRequest &, QWidget *owner) -> QWidget * { return new RightsEditor(owner); });

// The group picker of the staff editor: every group, marked ones taken.
const frames::ChooserRegistrar groupPicker({
    .formClass = "TForm_XT_Authority_Select1",
    .caption = "选择权限组",
    .query = 129,
    .key = "authorityid",
    .columns =
        {{.field = "selectflag", .title = "选中", .width = 60, .display = frames::Display::Check, .sortable = false},
         {.field = "name", .title = "权限组", .width = 190}},
    .multi = true,
    .size = {320, 360},
    .reachedFrom = "TForm_AA_Staff_Edit (选择权限)",
});

} // namespace

} // namespace vendrel::client::admin
