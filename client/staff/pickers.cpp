// SPDX-License-Identifier: GPL-3.0-or-later
// Written by hand over the frames' pieces: these pickers hand back their rows with a
// picked flag that needs no ticked row, tick in the rows' own selectflag, and three of
// them carry a department tree, which the chooser frame does not do.
#include "client/staff/pickers.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/gridsort.h"
#include "client/common/messages.h"
#include "client/common/nodechoice.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/chooser.h"
#include "client/frames/pagedlist.h"
#include "client/frames/rowstyle.h"
#include "client/session/appsrvdisp.h"

#include <QHBoxLayout>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vendrel::client::staff {

using frames::Column;
using frames::Display;
using frames::FrameWindow;

namespace {

const QString kSelect = QStringLiteral("selectflag");

// One picker: what it lists, how it picks and what it offers besides.
struct PickerDecl {
    QString formClass;
    QString caption;
    int query = 0; // 0 with priceKinds: AA_GetPrice mode 3
    QString condition;
    bool priceKinds = false;
    QVector<Column> columns;
    bool ticks = false;              // ticked rows are picked; else the current row
    bool markAll = false;            // 全部选中 / 全部取消
    frames::ListTree tree;           // a department tree (nodeCondition appended to the condition)
    bool doubleClickNeedsCell = true; // a double click confirms only after a cell click
    bool sortable = true;
    QString editorClass;             // 新增 / 修改 open it on the picker's rows
    QVariantMap editorArgs;
    frames::RowTest redText;
    bool storeKinds = false; // by_typeflag, by_companyflag worked out from the rows
    QSize minimumSize{430, 500};
};

class StaffPicker : public FrameWindow {
public:
    StaffPicker(const PickerDecl &decl, QWidget *owner)
        : FrameWindow(owner), m_decl(decl), m_rows(new RowSet(this)), m_grid(new DataGrid(this))
    {
        setObjectName(decl.formClass);
        setWindowTitle(decl.caption);
        setMinimumSize(decl.minimumSize);
        m_rows->setObjectName(QStringLiteral("ClientDataSet1"));
        m_condition = decl.condition;
        // Rows that come without a selectflag tick here; a query's own selectflag is
        // ticked in place.
        m_rows->addCalculatedField({kSelect, FieldType::Boolean},
                                   [this](const RowSet &, int storage) { return m_marks.contains(storage); });
        if (decl.storeKinds) {
            m_rows->addCalculatedField({QStringLiteral("by_typeflag"), FieldType::String, 4},
                                       [](const RowSet &rs, int storage) -> QVariant {
                                           const int f = rs.fieldIndex(u"typeflag");
                                           return f >= 0 && rs.storageValue(storage, f).toInt() != 0
                                                      ? QStringLiteral("废品")
                                                      : QStringLiteral("良品");
                                       });
            m_rows->addCalculatedField({QStringLiteral("by_companyflag"), FieldType::String, 10},
                                       [](const RowSet &rs, int storage) -> QVariant {
                                           const int f = rs.fieldIndex(u"companyflag");
                                           return f >= 0 && rs.storageValue(storage, f).toInt() != 0
                                                      ? QStringLiteral("员工库")
                                                      : QStringLiteral("公司库");
                                       });
        }

        addCommand(QStringLiteral("confirm"), QStringLiteral("确定"), QKeySequence(Qt::CTRL | Qt::Key_O),
                   [this] { confirm(); });
        addStandardCommand(frames::cmd::refresh, [this] { load(); });
        if (!decl.editorClass.isEmpty()) {
            addStandardCommand(frames::cmd::add, [this] { openEditor(0); });
            addStandardCommand(frames::cmd::edit, [this] {
                if (!m_rows->isEmpty())
                    openEditor(1);
            });
        }
        if (decl.markAll) {
            addStandardCommand(frames::cmd::markAll, [this] { tickAll(true); });
            addStandardCommand(frames::cmd::clearMarks, [this] { tickAll(false); });
        }
        addStandardCommand(
            frames::cmd::close, [this] { close(); }, false);

        auto *lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        auto *bar = new QHBoxLayout;
        for (const auto &[name, object] :
             {std::pair{QStringLiteral("confirm"), "SpBtOk"}, std::pair{frames::cmd::refresh, "SpBtRefresh"},
              std::pair{frames::cmd::add, "SpBtAdd"}, std::pair{frames::cmd::edit, "SpBtEdit"},
              std::pair{frames::cmd::markAll, "SpBtMarkAll"}, std::pair{frames::cmd::clearMarks, "SpBtClearMarks"},
              std::pair{frames::cmd::close, "SpBtClose"}})
            if (command(name)) {
                QToolButton *b = commandButton(name, QString::fromLatin1(object), this);
                if (name == frames::cmd::close)
                    b->defaultAction()->setText(QStringLiteral("    退出    "));
                bar->addWidget(b);
            }
        bar->addStretch();
        lay->addLayout(bar);

        m_grid->setObjectName(QStringLiteral("DBGridEh1"));
        m_grid->setRowSet(m_rows);
        m_grid->setColumns(frames::gridColumns(decl.columns));
        m_grid->setTitleClickSort(false);
        frames::RowStyle::install(m_grid, decl.redText,
                                  [this](int row) { return m_decl.ticks && ticked(row) && !m_decl.storeKinds; });
        attachPopup(m_grid->view());
        connect(m_grid->view(), &QAbstractItemView::pressed, this, [this](const QModelIndex &i) {
            m_cellClicked = true;
            if (m_decl.ticks && i.column() == 0 && !m_rows->isEmpty())
                toggle(i.row());
        });
        // Space ticks the current row as a click on its tick does.
        m_grid->setMarkKey(m_decl.ticks);
        connect(m_grid, &DataGrid::markKeyPressed, this, [this](int row) {
            if (row < m_rows->rowCount())
                toggle(row);
        });
        connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] {
            if (m_cellClicked || !m_decl.doubleClickNeedsCell)
                confirm();
        });
        // Enter in the rows confirms as 确定 does.
        m_grid->setChooseKey(true);
        connect(m_grid, &DataGrid::chooseKeyPressed, this, [this] { confirm(); });
        connect(m_grid, &DataGrid::titleClicked, this, [this](int c) {
            m_cellClicked = false;
            if (m_decl.sortable && c >= 0 && c < m_decl.columns.size() && m_decl.columns[c].sortable)
                SortGridByColumn(m_grid, c);
        });
        if (decl.tree.query > 0) {
            auto *split = new QSplitter(this);
            auto *pages = new QTabWidget(split);
            pages->setObjectName(QStringLiteral("PageControl1"));
            m_tree = new QTreeWidget(pages);
            m_tree->setObjectName(QStringLiteral("TreeView1"));
            m_tree->setHeaderHidden(true);
            pages->addTab(m_tree, QStringLiteral("部门"));
            split->addWidget(pages);
            split->addWidget(m_grid);
            split->setStretchFactor(1, 1);
            frames::keepSideTreeNarrow(split);
            lay->addWidget(split, 1);
            frames::fillListTree(m_tree, decl.tree);
            chooseByCurrentNode(m_tree, [this](QTreeWidgetItem *) { treeClicked(); });
        } else {
            lay->addWidget(m_grid, 1);
        }
        resize(decl.minimumSize);
    }

    void load()
    {
        ClearGridSort(*m_rows);
        m_grid->clearSortIndicator();
        m_marks.clear();
        m_rows->disableControls();
        if (m_decl.priceKinds) {
            const frames::WriteAnswer a = frames::callServer([](AppSrvDisp &d, QVariant &) {
                QVariant request = QVariantList{QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("0"),
                                                QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                                QString::number(clientContext().currentStaffId()), QString()};
                return d.AA_GetPrice(request);
            });
            m_rows->close();
            if (a.ok)
                OpenDataset(*m_rows);
        } else {
            OpenQuery(*m_rows, queryRequest(0, 0, m_decl.query, 1, m_condition));
        }
        m_rows->enableControls();
    }

    void confirm()
    {
        const bool picked = !m_rows->isEmpty();
        setProperty("saved", picked);
        setProperty("picked", picked);
        if (picked)
            accept();
        else
            close();
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (m_loaded)
            return;
        m_loaded = true;
        setProperty("saved", false);
        setProperty("picked", false);
        load();
    }

private:
    bool ticked(int row) const
    {
        return row >= 0 && row < m_rows->rowCount() && m_rows->value(row, kSelect).toBool();
    }

    void toggle(int row)
    {
        const int f = m_rows->fieldIndex(kSelect);
        const bool on = !ticked(row);
        if (m_rows->isCalculated(f)) {
            if (on)
                m_marks.insert(m_rows->storageRow(row));
            else
                m_marks.remove(m_rows->storageRow(row));
        } else {
            m_rows->setValue(row, f, on);
        }
        m_grid->view()->viewport()->update();
    }

    void tickAll(bool on)
    {
        if (m_rows->isEmpty())
            return;
        const int current = m_rows->currentRow();
        m_rows->disableControls();
        for (int r = 0; r < m_rows->rowCount(); ++r)
            if (ticked(r) != on)
                toggle(r);
        m_rows->enableControls();
        m_rows->setCurrentRow(current);
    }

    void treeClicked()
    {
        const qint64 id = frames::listTreeNodeId(m_tree->currentItem());
        m_condition = m_decl.condition;
        if (id != 0)
            m_condition += QString(m_decl.tree.nodeCondition).replace(QStringLiteral("%1"), QString::number(id));
        load();
    }

    void openEditor(int mode)
    {
        QVariantMap args = m_decl.editorArgs;
        args.insert(QStringLiteral("editMode"), mode);
        args.insert(QStringLiteral("EditMode"), mode); // the lookup row editor's name for it
        args.insert(QStringLiteral("listRows"), QVariant::fromValue<QObject *>(m_rows));
        frames::runRegisteredForm(this, m_decl.editorClass, args, m_decl.caption);
    }

    PickerDecl m_decl;
    RowSet *m_rows;
    DataGrid *m_grid;
    QTreeWidget *m_tree = nullptr;
    QString m_condition;
    QSet<int> m_marks; // storage rows ticked, when the rows bring no selectflag
    bool m_cellClicked = false;
    bool m_loaded = false;
};

const Column kTick{.field = "selectflag", .title = "选中", .width = 40, .display = Display::Check, .sortable = false};

const frames::ListTree kDepartments{.query = 25, .condition = QStringLiteral(" "), .idField = QStringLiteral("departmentid")};

QVector<PickerDecl> pickers()
{
    frames::ListTree technicianTree = kDepartments;
    technicianTree.nodeCondition = QStringLiteral(" and c.departmentid=%1");
    frames::ListTree staffTree = kDepartments;
    staffTree.nodeCondition = QStringLiteral(" and b.departmentid=%1");
    return {
        {.formClass = "TForm_AA_Staff_Select1",
         .caption = "选择业务员",
         .query = 35,
         .condition = " a.useflag=0 and a.salesman=1",
         .columns = {{.field = "tablecode", .title = "工号", .width = 70},
                     {.field = "name", .title = "姓名", .width = 80},
                     {.field = "by_department", .title = "部门", .width = 80, .sortable = false},
                     {.field = "remark", .title = "备注", .width = 135}},
         .editorClass = "TForm_AA_Staff_Edit"},
        // Whom an operator sees is the server's (query 80's scope).
        {.formClass = "TForm_AA_Staff_Select2",
         .caption = "选择技术员",
         .query = 80,
         .condition = " c.useflag=0 and c.technician=1",
         .columns = {kTick,
                     {.field = "tablecode", .title = "工号", .width = 80},
                     {.field = "name", .title = "姓名", .width = 80},
                     {.field = "by_iscount", .title = "安装工单", .width = 80},
                     {.field = "by_rpcount", .title = "维修工单", .width = 80}},
         .ticks = true,
         .markAll = true,
         .tree = technicianTree,
         .minimumSize = {590, 500}},
        {.formClass = "TForm_AA_Staff_Select3",
         .caption = "选择员工",
         .query = 35,
         .condition = " a.useflag=0",
         .columns = {kTick,
                     {.field = "tablecode", .title = "工号", .width = 95},
                     {.field = "name", .title = "姓名", .width = 95}},
         .ticks = true,
         .markAll = true,
         .tree = staffTree,
         .minimumSize = {450, 500}},
        {.formClass = "TForm_AA_Roletype_Select1",
         .caption = "选择角色",
         .query = 16,
         .columns = {{.field = "name", .title = "角色", .width = 375}},
         .editorClass = "TForm_AA_BasicInfo_Edit",
         // The lookup row editor's own argument names: the roles' list, its table and key.
         .editorArgs = {{"ListCaption", "提成角色"},
                        {"ItemCaption", "角色"},
                        {"TableName", "aa_roletype"},
                        {"NameField", "name"},
                        {"KeyField", "roletypeid"}}},
        {.formClass = "TForm_AA_Price_Select2",
         .caption = "选择价格",
         .priceKinds = true,
         .columns = {kTick, {.field = "name", .title = "价格名称", .width = 225, .sortable = false}},
         .ticks = true,
         .doubleClickNeedsCell = false,
         .sortable = false,
         .minimumSize = {320, 400}},
        {.formClass = "TForm_AA_Store_Select2",
         .caption = "选择仓库",
         .query = 240, // every store in use, not the operator's own only
         .condition = " a.useflag=0",
         .columns = {kTick,
                     {.field = "by_typeflag", .title = "属性1", .width = 40, .sortable = false},
                     {.field = "by_companyflag", .title = "属性2", .width = 60, .sortable = false},
                     {.field = "name", .title = "仓库", .width = 110},
                     {.field = "remark", .title = "备注", .width = 120, .sortable = false}},
         .ticks = true,
         .markAll = true,
         .redText = [](const RowSet &rows, int row) { return rows.value(row, u"typeflag").toInt() == 1; },
         .storeKinds = true},
    };
}

// The query of a picker that belongs to this area, for the form walker: the lists of
// other areas' tables (roles 16, stores 24) are walked with those areas' own forms.
int walkedQuery(const PickerDecl &d) { return d.query == 35 || d.query == 80 ? d.query : 0; }

const bool registered = [] {
    for (const PickerDecl &d : pickers()) {
        frames::FormInfo info;
        info.formClass = d.formClass;
        info.caption = d.caption;
        info.query = walkedQuery(d);
        info.condition = d.condition;
        for (const Column &c : d.columns)
            if (c.field != kSelect)
                info.columns << c.field;
        info.reachedFrom = QStringLiteral("TForm_AA_Staff_Edit");
        frames::DialogRegistrar<StaffPicker>(info, d);
    }
    return true;
}();

} // namespace

QVector<QVariantMap> pickedRows(QWidget *picker, const QStringList &fields, bool ticked)
{
    QVector<QVariantMap> out;
    if (!picker)
        return out;
    auto rowOf = [&](const RowSet &rows, int r) {
        QVariantMap m;
        for (const QString &f : fields)
            m.insert(f, rows.value(r, f));
        return m;
    };
    // The chooser frame's pickers hand back the keys of their marked rows.
    if (auto *c = qobject_cast<frames::ChooserDialog *>(picker)) {
        if (!c->confirmed())
            return out;
        RowSet &rows = c->rows();
        for (qint64 id : c->chosenIds())
            for (int r = 0; r < rows.rowCount(); ++r)
                if (rows.value(r, fields.value(0)).toLongLong() == id) {
                    out << rowOf(rows, r);
                    break;
                }
        return out;
    }
    if (!picker->property("saved").toBool() && !picker->property("picked").toBool())
        return out;
    RowSet *rows = picker->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    if (!rows)
        rows = picker->findChild<RowSet *>();
    if (!rows || rows->isEmpty())
        return out;
    if (!ticked) {
        out << rowOf(*rows, qMax(0, rows->currentRow()));
        return out;
    }
    for (int r = 0; r < rows->rowCount(); ++r)
        if (rows->value(r, kSelect).toBool())
            out << rowOf(*rows, r);
    return out;
}

} // namespace vendrel::client::staff
