// SPDX-License-Identifier: GPL-3.0-or-later
// 基础信息: one window over the twenty-two lookup lists, a tree of their captions on the
// left and the chosen list's names on the right, with the dictionary list's commands;
// and its row editor TForm_AA_BasicInfo_Edit (the name alone), which the storage-place
// and commission-role pickers open on their own rows too.
//
// Rules: every list needs the codes of item 001 (0100102 … 0100106), whichever form
// opens the editor. System rows of 服务进度 and 提成角色 are red, never deleted and shown
// read-only with both save buttons disabled; 全部删除 there keeps them. 入库类型 and 出库类型
// are one table told apart by typeflag (a new row gets its list's), and 全部删除 of one
// leaves the other. Names are at most 50 bytes (产地列表 100).
//
// TForm_AA_BasicInfo_Edit for openers: request arguments (or properties) ListCaption,
// ItemCaption, TableName, NameField, KeyField, EditMode (0 new, 1 the current row) and
// "listRows" (the opener's RowSet as a QObject *: key, name and namecode, sysflag for
// the two lists with system rows); every saved row is written into it.
#include "client/common/rowset.h"
#include "client/frames/cataloguelist.h"
#include "client/frames/recordeditor.h"

#include <QEvent>
#include <QTreeWidget>

namespace vendrel::client::lookups {
namespace {

using namespace vendrel::client::frames;

const QString kWindowClass = QStringLiteral("TForm_AA_BasicInfo");
const QString kEditorClass = QStringLiteral("TForm_AA_BasicInfo_Edit");
const QString kRightItem = QStringLiteral("01001");

struct LookupList {
    QString caption; // the tree's node (ListCaption)
    QString table;
    QString key;
    int query;
    QString condition;
    QString item;      // the row caption (ItemCaption)
    int typeflag = -1; // aa_inouttype: the list's own typeflag
    bool systemRows = false;
    int nameBytes = 50;
};

const QVector<LookupList> &lookupLists()
{
    static const QVector<LookupList> lists = {
        {"计量单位", "aa_unit", "unitid", 1, "", "单位"},
        {"颜色列表", "aa_color", "colorid", 2, "", "颜色"},
        {"等级列表", "aa_grade", "gradeid", 3, "", "等级"},
        {"仓位列表", "aa_storearea", "storeareaid", 5, "", "仓位"},
        {"入库类型", "aa_inouttype", "inouttypeid", 6, " typeflag=0", "类型", 0},
        {"出库类型", "aa_inouttype", "inouttypeid", 6, " typeflag=1", "类型", 1},
        {"货运方式", "aa_traffic", "trafficid", 7, "", "方式"},
        {"区域列表", "aa_area", "areaid", 8, "", "区域"},
        {"外观列表", "aa_face", "faceid", 10, "", "外观"},
        {"随机附件", "aa_affix", "affixid", 11, "", "附件"},
        {"服务进度", "aa_serviceplan", "serviceplanid", 19, "", "进度", -1, true},
        {"取消原因", "aa_cancel", "cancelid", 12, "", "原因"},
        {"发票类别", "aa_invoice", "invoiceid", 13, "", "类别"},
        {"回访形式", "aa_visittype", "visittypeid", 14, "", "形式"},
        {"来电类别", "aa_teltype", "teltypeid", 15, "", "类别"},
        {"事务类别", "aa_jobtype", "jobtypeid", 54, "", "类别"},
        {"处理结果", "aa_telresult", "telresultid", 18, "", "结果"},
        {"提成角色", "aa_roletype", "roletypeid", 16, "", "角色", -1, true},
        {"导入方案", "aa_inputcase", "inputcaseid", 158, "", "方案"},
        {"产地列表", "aa_producingarea", "producingareaid", 160, "", "产地", -1, false, 100},
        {"业务优先级", "aa_priority", "priorityid", 64, "", "优先级"},
        {"客户/单据来源", "aa_source", "sourceid", 9, "", "来源"},
    };
    return lists;
}

// The list of an opener's five texts: by caption, else by table; an unknown table is
// edited as a plain list (the server writes only the lookup tables).
LookupList listOf(const QString &caption, const QString &table, const QString &key, const QString &item)
{
    for (const LookupList &l : lookupLists())
        if (l.caption == caption && l.table.compare(table, Qt::CaseInsensitive) == 0)
            return l;
    for (const LookupList &l : lookupLists())
        if (l.table.compare(table, Qt::CaseInsensitive) == 0 && l.typeflag < 0) {
            LookupList own = l;
            own.caption = caption;
            own.item = item.isEmpty() ? l.item : item;
            return own;
        }
    return {caption, table, key, 0, QString(), item};
}

// The row editor of a list: the name under the row caption, its pinyin initials, the
// list's typeflag for a new stock type; system rows locked.
EditorDecl rowEditor(const LookupList &l)
{
    EditorDecl e{.formClass = kEditorClass,
                 .caption = l.item,
                 .fields = {{.field = "name",
                             .label = l.item + QStringLiteral("："),
                             .caption = l.item,
                             .maxBytes = l.nameBytes,
                             .required = true,
                             .unique = true,
                             .emptyText = "输入内容不能为空！",
                             .tooLongText = "输入内容太长，请重新输入！"},
                            {.field = "namecode", .derivedFrom = "name"}},
                 .afterInsert = AfterInsert::NewMode};
    if (l.typeflag >= 0)
        e.insertValues = {{.field = "typeflag", .value = QString::number(l.typeflag)}};
    if (l.systemRows)
        e.lockedRow = flagSet("sysflag");
    return e;
}

CatalogueDecl listDecl(const LookupList &l)
{
    CatalogueDecl d{.formClass = kWindowClass,
                    .caption = "基础信息",
                    .query = l.query,
                    .condition = l.condition,
                    .table = l.table,
                    .key = l.key,
                    .rightItem = kRightItem,
                    .columns = {{.field = "name", .title = l.item, .width = 220}},
                    .editor = rowEditor(l)};
    if (l.systemRows)
        d.systemFlag = QStringLiteral("sysflag");
    else if (l.typeflag >= 0)
        d.deleteAllCondition = l.condition; // only this list's stock types
    return d;
}

// The window: the catalogue list of the chosen node, switched by the tree. The node
// reached by the arrow keys (or a press of the mouse) is the list shown at once, so
// that the grid and its commands are never those of another node than the one chosen;
// a click on the node already shown loads its list again.
class LookupWindow : public CatalogueList {
public:
    explicit LookupWindow(QWidget *owner) : CatalogueList(listDecl(lookupLists().first()), owner)
    {
        auto *tree = new QTreeWidget(this);
        tree->setObjectName(QStringLiteral("TreeView1"));
        tree->setHeaderHidden(true);
        tree->setRootIsDecorated(false);
        tree->setMaximumWidth(150);
        for (const LookupList &l : lookupLists())
            new QTreeWidgetItem(tree, {l.caption});
        tree->setCurrentItem(tree->topLevelItem(0));
        tree->viewport()->installEventFilter(this);
        m_viewport = tree->viewport();
        connect(tree, &QTreeWidget::currentItemChanged, this, [this, tree](QTreeWidgetItem *item) {
            const int i = tree->indexOfTopLevelItem(item);
            if (i >= 0 && i != m_shown)
                showList(i);
        });
        connect(tree, &QTreeWidget::itemClicked, this, [this, tree](QTreeWidgetItem *item) {
            const int i = tree->indexOfTopLevelItem(item);
            const bool wasShown = i >= 0 && i == m_shownAtPress;
            m_shownAtPress = -1;
            if (wasShown)
                showList(i);
        });
        setSidePanel(tree);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_viewport && e->type() == QEvent::MouseButtonPress)
            m_shownAtPress = m_shown;
        return CatalogueList::eventFilter(o, e);
    }

private:
    void showList(int i)
    {
        m_shown = i;
        switchTo(listDecl(lookupLists()[i]));
    }

    QObject *m_viewport = nullptr;
    int m_shown = 0;         // the node whose list the grid holds
    int m_shownAtPress = -1; // the node shown when the mouse was last pressed on the tree
};

const struct LookupRegistrar {
    LookupRegistrar()
    {
        const LookupList &first = lookupLists().first();
        FormInfo window = formInfoOf(listDecl(first), QStringLiteral("catalogue"));
        window.factory = [](const FormRequest &, QWidget *owner) -> QWidget * { return new LookupWindow(owner); };
        registerDeclaredForm(window);

        const LookupList &places = lookupLists()[3];
        FormInfo editor;
        editor.formClass = kEditorClass;
        editor.frame = QStringLiteral("editor");
        editor.caption = places.item;
        editor.table = places.table;
        editor.key = places.key;
        editor.fields = rowEditor(places).fields;
        editor.rightItem = kRightItem;
        editor.args = {{"ListCaption", places.caption}, {"ItemCaption", places.item}, {"TableName", places.table},
                       {"NameField", "name"},           {"KeyField", places.key},     {"EditMode", 0}};
        editor.reachedFrom = QStringLiteral("TForm_AA_BasicInfo, the storage-place and commission-role pickers");
        editor.factory = [](const FormRequest &r, QWidget *owner) -> QWidget * {
            const QVariantMap &a = r.args;
            const LookupList l = listOf(a.value("ListCaption").toString(), a.value("TableName").toString(),
                                        a.value("KeyField").toString(), a.value("ItemCaption").toString());
            auto *rows = qobject_cast<RowSet *>(a.value(QStringLiteral("listRows")).value<QObject *>());
            auto *e = new RecordEditor(rowEditor(l), {rows, l.table, l.key, Rights::item(kRightItem), l.item},
                                       a.value("EditMode").toInt() != 0 ? 1 : 0, owner);
            setArguments(e, a);
            return e;
        };
        registerDeclaredForm(editor);
    }
} lookups;

} // namespace
} // namespace vendrel::client::lookups
