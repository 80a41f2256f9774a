// SPDX-License-Identifier: GPL-3.0-or-later
// Forms as declarations: the plain structs with which an area declares a list, an
// editor, a paged directory, a picker, a chooser or a bill, each field with a default
// so that a declaration names only what differs. The frames (cataloguelist.h,
// recordeditor.h, pagedlist.h ...) read a declaration and do the rest with the
// system's own captions, shortcuts, messages and button rules.
//
// Names are the data's: fields carry column names, rights the 7-digit codes' first
// five digits (the "item", e.g. "01011": browse 0101102 ... export 0101106).
#pragma once

#include "client/common/rowsetmodel.h"
#include "client/common/servercalls.h"

#include <QColor>
#include <QKeySequence>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class QBoxLayout;
class QWidget;

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::frames {

struct WriteAnswer;
class BillForm;
class ChooserDialog;
class FrameWindow;
struct PickerProfile;
class RecordEditor;
class PagedList;

// ---------------------------------------------------------------- rights

// The right codes of one rights item: item + "02" browse, "03" add, "04" change,
// "05" delete (also delete all), "06" export. An empty item guards nothing.
struct Rights {
    QString browse, add, change, remove, exportRows;
    static Rights item(const QString &item);
};

// ---------------------------------------------------------------- list columns

// Mark: a picture in rows whose value is above 0 and no text (a printed work order).
enum class Display { Text, Check, Number, Date, DateTime, Mark };

struct Column {
    QString field;
    QString title; // the field name when empty; "产品|编号": a band title over two lines
    int width = 80;
    Display display = Display::Text;
    int decimals = -1;
    bool sortable = true; // the title sorts the rows (SortGridByColumn)
    FooterKind footer = FooterKind::None;
    bool editable = false; // detail grids: the user edits the cell
    bool redTitle = false; // the title in red (the column the user must fill)
    QString footerText;    // FooterKind::Text ("合计")
    QString footerOncePer; // FooterKind::Sum: one row per value of this field (rows repeating a record's figures)
};

// True for a row written in red (a disabled record, a system row).
using RowTest = std::function<bool(const RowSet &rows, int row)>;
// A row whose integer flag column is not 0.
RowTest flagSet(const QString &field);

// Rows that only their author changes or deletes (notes, knowledge-base entries): 修改 and
// 删除 of another operator's row show the text, after the right, and stop. The server keeps
// the rule too; this says why nothing happens.
struct AuthorOnly {
    QString field;      // the author's staff id column ("opid"); empty: no rule
    QString changeText; // "该记事信息不是由您所新增，不能修改！"
    QString deleteText; // "该记事信息不是由您所新增，不能删除！"
};

// A column the client computes for every row as it is loaded or changed ("安装" for a
// typeflag of 0 ...).
struct CalculatedColumn {
    QString field;
    std::function<QVariant(const RowSet &rows, int storageRow)> value;
};
// A text column naming the value of an integer column: texts[value], the last text for
// any other value.
CalculatedColumn namedValues(const QString &field, const QString &of, const QStringList &texts);

// Where a red row is written red: in every row, or only while it is the current row.
enum class RedRows { Everywhere, CurrentOnly };

// ---------------------------------------------------------------- editor fields

enum class FieldKind {
    Text,    // line edit
    Number,  // line edit that must convert to a decimal number
    Integer, // line edit that must convert to a whole number
    Check,   // check box; sent as -1 ticked, 0 not
    Choice,  // drop-down list of fixed items that cannot be typed into
    Date,    // date edit, sent as 'yyyy-mm-dd'
    Memo,    // multi-line text
    Lookup,  // drop-down list of a numbered query's rows after an empty item (id 0), filled when the dialog is made
    Tree,    // a class of a classification tree: the tree drop-down and "..." opening the tree form to pick
};

struct Choice {
    QString text;
    int value = 0;
};

struct EditorField {
    QString field; // column of the table written
    QString label; // "类别："
    bool redLabel = false; // the caption in red: a box the record or bill needs
    FieldKind kind = FieldKind::Text;
    QString caption;            // its name in messages; the label without "：" when empty
    int maxBytes = 0;           // in the system code page (ASCII 1, others 2); 0: no limit
    bool required = false;      // "…不能为空！"
    bool blankIsEmpty = false;  // a text of blanks counts as empty
    bool unique = false;        // the duplicate condition of a save ("name='…'")
    QString derivedFrom;        // no control: GetNameCode of that field, saved with it
    QVector<Choice> choices;    // Choice: the items in order
    QString initial;            // shown for a new record ("0"; a choice's text)
    bool omitWhenEmpty = false; // an insert leaves the column out while the box is empty
    bool normalise = false;     // Number: rewritten in its general form on leaving the box
    // Shown, never sent nor checked (a count the server keeps); a record editor writes a
    // new record back into its list with the initial value, as the server starts it.
    bool readOnly = false;
    int page = 0;                                  // the editor's tab page (pages named in EditorDecl)
    QString emptyText, tooLongText, notNumberText; // own messages instead of caption + "…"
    QString negativeText;                          // Number, Integer: a value below 0 is refused with this
    // Lookup: the list's query, its condition and the text and id columns of its rows
    // (the id column is the field when empty).
    int lookupQuery = 0;
    QString lookupCondition;
    QString lookupText = QStringLiteral("name");
    QString lookupId;
    int treeKind = 0;     // Tree: the classification tree
    QString displayField; // Lookup, Tree: the row's column showing the chosen item's text ("by_brand")
    QString nullText = QStringLiteral("null"); // Lookup, Tree, an empty number: what a save sends for none
    QString note;                // grey text beside the control
    // Date: a tick box (object name field + "Check") before the date; unticked the field
    // is empty: an insert with omitWhenEmpty leaves it out, a change sends nullText.
    bool clearable = false;
    bool local = false;          // a control of the dialog only: never read from, sent or written into a row
    bool quoteInInsert = false;  // an insert sends the value between single quotes
    bool keepAfterInsert = false; // 保存新增 leaves the control as saved (remembered as its initial value)
    bool lockedWhenSaved = false; // disabled while the dialog shows a saved record
    // Number, Integer: leaving the box, a text that is no number (no whole number) or a
    // negative one becomes "0"; with repairBeforeSave a save applies that first.
    bool zeroWhenInvalid = false;
    bool repairBeforeSave = false;
    // Lookup: filled each time the list is opened instead of when the dialog is made; a
    // loaded row shows its own value (with displayField's text) until then, and a list
    // that no longer offers the value shows no item and keeps it.
    bool lookupOnDropDown = false;
    // Lookup: a list that follows another Lookup field of the editor (the salesmen of the
    // chosen department): while that field has a value, followCondition ("%1" standing
    // for it) joins lookupCondition; choosing an item here sets that field to the value
    // of the item's row in the column of the same name (the salesman's department).
    QString follows;
    QString followCondition;
    QString insertOmits;    // an insert leaves the column out while its value is this (numbers as numbers)
    QString notNumberValue; // Number, Integer: a text that is no number (no whole number) becomes this at save, silently
    bool enterSkips = false; // Enter passes over this control (Tab and the mouse still reach it)
    QString enterNext;       // Enter reaching this control while it is disabled goes on to that field
    QString enterDetail;     // Enter in this control goes on into the grid of that detail table (its page shown)
    // Enter here goes on to the first enabled save button, not to the fields after it (the
    // last box of a page's run); a memo then takes no line break from Enter.
    bool enterToSave = false;
    // A text field left empty takes the text of that field when the user leaves that
    // field, and again before a save (the short name from the full name).
    QString fillFrom;
    // Text: the label is a button (object name pickButton, tool tip pickHint) that opens
    // the registered form pickForm with the caption pickCaption; when that form comes
    // back confirmed, its property pickProperty is the field's text and the focus goes
    // on (the address picker TForm_AA_Adr_Select1 and its addressText).
    QString pickForm{};
    QString pickProperty{};
    QString pickCaption{};
    QString pickButton{};
    QString pickHint{};
    // A picker that answers with its current row (ClientDataSet1) instead of a property:
    // request arguments from fields' values ({"FilterBrandId", "assetsbrandid"}), and the
    // row's columns written into text and lookup fields ({"name", "assetsmodal"},
    // {"brandid", "assetsbrandid"}); pickFocus is the field the focus goes to after a pick.
    QVector<QPair<QString, QString>> pickArgs{};
    QVector<QPair<QString, QString>> pickColumns{};
    QString pickFocus{};
    // Memo: a button per text under the box (object names insertText1, insertText2 ...)
    // that inserts its text at the caret (a template's placeholders).
    QStringList insertTexts{};
    // Text: an emptied box is sent as null (a date and time the user may clear).
    bool emptyIsNull = false;
};

// How a save writes the record.
enum class SaveMethod {
    Insert1,    // AA_Insert1 / AA_Update1
    Insert2,    // AA_Insert2: the server draws the record's code of a numbering series
    MultiTable, // AA_MutliTB: the record with the rows of its detail grids in one call
    CallerRows  // nothing is sent: the record goes into the caller's rows, which the caller saves
};

// What 保存新增 leaves: the dialog's mode as it was (KeepMode) or new-record mode.
enum class AfterInsert { KeepMode, NewMode };

// A detail grid of an editor saved through AA_MutliTB (the change lists of its rows).
struct DetailDecl {
    QString table; // "aa_devicedetail"
    QString key;   // its key column, the row set's first field
    QString link;  // the column naming the record ("customerid")
    int query = 0; // the rows of one record: query with link + "=" + id
    QVector<Column> columns;
    QString title; // tab caption
    // The row's message when it cannot be saved (empty: fine); the column to focus.
    std::function<QString(const RowSet &rows, int row, QString *field)> validateRow;
    // Rows changed only through this registered dialog, never in the cells: the grid's
    // 新增 (Ctrl+N), 修改 (Ctrl+E, double click), 删除 (Ctrl+D) and 全部删除 (Shift+Del)
    // open it with "EditMode" (0 new, 1 the current row) and "listRows" (the grid's
    // rows), or ask before deleting; its rows are kept as the dialog wrote them.
    QString editorClass;
    // The grid's place among the editor's tabs (an index into the pages with the grids
    // placed before it); -1: after the pages.
    int page = -1;
    // Rows taken from a chooser, never typed: 增加明细 runs this (with the grid's rows and
    // the editor as owner) instead of appending an empty row, and the cells stay read-only.
    std::function<void(RowSet &rows, QWidget *owner)> addRows{};
    // With addRows: buttons above the grid with these captions for 增加明细 and 删除明细
    // (新增期限, 删除期限); the delete then asks before it deletes the current row.
    QString addCaption{};
    QString deleteCaption{};
};

// A fixed column of every insert ("customer", "1").
struct FixedValue {
    QString field;
    QString value;      // as SQL value form
    bool today = false; // the value is the editor's date of the save ('yyyy-MM-dd'), not value
};

struct EditorDecl {
    QString formClass; // "TForm_AA_Worktype_Edit"
    QString caption;   // the list's caption when empty
    QVector<EditorField> fields;
    QStringList pages; // tab captions; no tabs when empty
    AfterInsert afterInsert = AfterInsert::KeepMode;
    SaveMethod save = SaveMethod::Insert1;
    int numberingSeries = 0; // Insert2: the series whose code the server draws
    QString codeField;       // Insert2: the column that receives the drawn code
    QVector<FixedValue> insertValues;
    // Fixed items of every change's SET list, changed or not (a manufacturer stays one).
    QVector<FixedValue> updateValues;
    QVector<DetailDecl> details;
    // A check of the whole record before it is sent: the message (empty: fine) and the
    // field to focus. It runs after every field's own checks, or, with beforeSaveAt, in
    // that field's turn before its own checks.
    std::function<QString(const RecordEditor &editor, QString *field)> beforeSave;
    QString beforeSaveAt;
    // A row shown read-only, both save buttons disabled (a system row).
    RowTest lockedRow;
    QSize size{347, 194};
    // The columns of an insert in this order, derived fields named too; empty: field order.
    QStringList insertOrder;
    // The fields of a SET list in this order (a derived field follows its source); empty:
    // field order.
    QStringList setOrder;
    // The fields whose checks come first before a save, in this order (the others follow
    // in field order); empty: field order.
    QStringList checkOrder;
    // The fields whose change an update tests for duplicates, joined by " or " when several
    // changed; empty: the unique fields.
    QStringList updateDuplicates;
    // Insert2: a local check box. With it ticked and the code (codeField) blank a new
    // record's code is drawn; otherwise the typed code is saved, and must not be blank.
    QString numberingField;
    bool enterSkipsChecks = false; // Enter passes over the check boxes
    // The opener's public fields that propose values of a new record: the property (or
    // request argument) of the editor and the row column it stands for
    // ({"DefaultRepairTypeId", "repairtypeid"}).
    QVector<QPair<QString, QString>> publicDefaults;
    // A label under the first page's fields (LB_UpdateLog) saying who changed a saved
    // record last and when: "<by_updateop>最后更新于<updatetime>" of the row, hidden for a
    // new record; a save writes the operator's name and the server's moment, which the
    // server stamps, into those columns of the row.
    bool updateLog = false;
    // The columns of the list's row that the server stamps on a new record (its author's
    // id and name, the day or the time it was entered): an insert writes the operator's
    // id and name and the server's day or time into those named, as the list would read
    // them back. A read-only field of the name's column shows the operator's name on a
    // new record.
    struct {
        QString opField;   // "opid"
        QString nameField; // "by_op"
        QString dateField; // "billdate"
        QString timeField; // "optime"
    } newRowStamp{};
    // A local check box (复制基本信息): ticked, 保存新增 leaves every field but the code
    // (codeField) and the read-only ones as saved, remembered as unchanged, for the next
    // record.
    QString copyField;
    // Fields whose values are joined by " and " to the unique field's duplicate condition
    // (a name unique within its title: "name='…' and visittitleid=3").
    QStringList uniqueWith;
};

// ---------------------------------------------------------------- commands

// A separator between two groups of a declared popup order.
inline const QString kPopupSeparator = QStringLiteral("-");

// A command the declaration adds to a frame's popup menu (and tool bar).
struct Command {
    QString name;    // object name of its action
    QString caption; // "历史业务"
    QKeySequence shortcut;
    QString right;        // the right tested before it runs; empty: none
    bool needsRow = true; // does nothing on an empty list (tested before the right)
    std::function<void(FrameWindow &form)> run;
    // A paged list places it between 导出Excel and 刷新 (在线帮助), not among the
    // declared commands.
    bool afterExport = false;
};

// ---------------------------------------------------------------- the lists

// A catalogue or dictionary list with its record editor (the whole table, read-only
// grid, 新增 修改 删除 全部删除 导出Excel 刷新 退出).
struct CatalogueDecl {
    QString formClass; // "TForm_AA_Worktype"
    QString caption;   // "工单类别"
    int query = 0;
    QString condition; // of the list query
    QString table;
    QString key;
    QString rightItem;
    QVector<Column> columns;
    RowTest redText;
    AuthorOnly author;
    QString systemFlag;         // column of rows the system needs: red, never deleted, kept by 全部删除
    QString deleteAllCondition; // with systemFlag: "(sysflag=0 or sysflag is null)" unless given
    int layoutForm = 0;         // LoadGridColumns form number; 0: the declared columns only
    QSize minimumSize{430, 500};
    QVector<Command> commands;
    EditorDecl editor;
    // The list is read again after every run of its editor, back on the row that was
    // current (columns the server joins, which the editor does not write back).
    bool reloadAfterEditor = false;
    // The right of 导出Excel when it is not the item's "06" code (an area whose 06 is 打印).
    QString exportRight;
    // The table and key its editor writes when they are not the list's (a list of steps
    // whose editor saves their programme: the list's rows carry the programme's key).
    QString editorTable;
    QString editorKey;
    bool child = false;    // shown as a child window of the main window instead of modally
    bool testOnly = false; // a sample of the frames' own tests
    QVector<CalculatedColumn> calculated;
    RedRows redRows = RedRows::Everywhere;
    QColor stripe; // the brush of the rows with an even record number; invalid: none
};

// One search mode of a paged list: the condition over the quoted text (every "%1"
// stands for it). An empty condition is "显示全部".
struct SearchMode {
    QString caption{};
    QString condition{};
    bool number = false;     // the text must convert to a number
    QString notNumberText{}; // message when it does not
    // A mode without a condition: choosing it reloads the list with this condition
    // (the list's own condition when empty, as 显示全部).
    QString listCondition{};
    // A search that the query's entry builds on the server (its name there): the typed
    // text goes to the server as the search's value, and the list's condition is " 1=1"
    // with the class and suffix parts; condition is not used.
    QString search{};
    // A search in this mode lists as for an empty text, whatever is typed (a 显示全部
    // whose search keeps the list's suffix, where another does nothing).
    bool textIgnored = false;
};

// A node of a paged list's tree: a class (levelcode) or a row of the tree's query.
struct TreeNode {
    qint64 id = 0;
    QString name;
    QString levelcode;
    bool root = false; // "全部"
};

// A paged list that picks: 确定 (Ctrl+O) or a double click on a data cell sets its
// Confirmed when it holds rows and closes it; Multi picks the marked rows.
enum class Pick { None, Single, Multi };

// A fixed node of a list tree: its name and the condition it narrows the list by.
struct FixedNode {
    QString name;
    QString condition; // "a.customer=1"
    // The node it stands under: its 1-based place in the list, always an earlier node;
    // 0: under the root.
    int parent = 0;
};

// A tree of the rows of a query (departments) under a root "全部": a node narrows the
// list by its condition, "%1" standing for the node's id; the root narrows nothing.
// Fixed nodes (客户, 厂商, 物流) stand in place of the query's rows.
struct ListTree {
    int query = 0; // 0: no such tree (unless it has fixed nodes)
    QString condition;
    QString idField;
    QString nameField = QStringLiteral("name");
    QString nodeCondition; // "a.departmentid=%1"
    QString caption;       // the tab's caption
    QVector<FixedNode> fixedNodes;
    bool shown() const { return query > 0 || !fixedNodes.isEmpty(); }
};

// Row colours of a list, painted in this order: the stripe of rows with an even record
// number (the second, fourth ...), the first state colour whose test holds, the text
// colour, and the selection last, whatever came before. The legend (a swatch and a
// text each, left to right) stands under the list.
struct RowColour {
    RowTest when;
    QColor brush;
    bool selectedToo = false; // the brush also of the selected row (in place of the selection's)
};
struct LegendEntry {
    QColor swatch;
    QString text;
};
struct RowPainter {
    QColor stripe;              // invalid: no stripes
    QVector<RowColour> colours; // the first that holds sets the brush
    std::function<QColor(const RowSet &rows, int row)> text; // invalid answer: the default text
    QColor selection{49, 106, 197};                           // the selected row's brush
    // The selected row's text (invalid answer: white).
    std::function<QColor(const RowSet &rows, int row)> selectionText;
    QVector<LegendEntry> legend;
    QString legendName; // the legend panel's object name ("Panel17")
    bool painted() const { return stripe.isValid() || !colours.isEmpty() || bool(text); }
};

// A child list under a paged list, one tab of its lower panel: the rows of a query for
// the list's current row (the work orders of an order, the bills of a customer). The
// active tab is loaded after every move to another row, except while the list is
// refreshing (a refresh, or a dialog that removes rows), and once after that; the other
// tabs when they are chosen. An empty list closes the tabs' rows.
struct LowerTab {
    QString name;    // the tab sheet's object name ("TabSheet2")
    QString caption; // "派工单"
    int query = 0;
    // The condition, with %1 for the value of the list's current row in `link`
    // (" a.billtype=1 and a.referbillid=%1"); or conditionOf builds it (empty: nothing listed).
    QString condition;
    QString link;
    std::function<QString(PagedList &list)> conditionOf;
    QString key; // the child rows' key: a reload of the tab keeps its current row
    QVector<Column> columns;
    QString rowsName; // the rows' object name ("ClientDataSet2")
    QString gridName; // the grid's object name ("DBGridEh2")
    QString hint;     // the grid's tool tip
    // The tab's tool bar (named toolBarName when not empty) and its popup menu (popupName):
    // a command needing a row needs a row of the tab.
    QVector<Command> commands;
    QString toolBarName;
    QVector<std::pair<QString, QString>> toolButtons; // (command, button object name) on the tool bar
    QString popupName;
    RowPainter painter;
    // Runs after every move in the tab's rows, also when they open empty or close.
    std::function<void(PagedList &list, RowSet &rows)> rowChanged;
    std::function<void(PagedList &list)> doubleClicked; // on a data cell of the tab
    // A column of the tab's current row shown read-only right of its grid under
    // contentCaption (a visit's results "回访内容："), in a memo named contentName; empty: none.
    QString contentField{};
    QString contentCaption{};
    QString contentName{};
    int frozen = 0; // the first columns of the grid that stay when scrolling
};

// A paged directory (首页 上一页 下一页 尾页 全部, search modes, class tree, marks).
struct PagedListDecl {
    QString formClass;
    QString caption;
    int query = 0;
    QString condition;    // the list's own condition at opening and for the tree root
    QString searchSuffix; // appended to every search (" and a.customer=1 and a.companyid>1")
    QString table;
    QString key;
    QString codeField = QStringLiteral("tablecode"); // names a row in batch results
    QString rightItem;
    QVector<Column> columns;
    RowTest redText;
    RowTest keptRow; // never deleted, passed over by batch deletes (the walk-in customer)
    AuthorOnly author;
    QVector<SearchMode> searchModes;
    int treeKind = 0;      // 0: no class tree
    QString treeKey;       // the tree's id column ("customertypeid")
    QString treeLevelcode; // the class's levelcode in the list query ("e.levelcode")
    QString treeCaption = QStringLiteral("类别");
    QString markField = QStringLiteral("selectflag"); // empty: no marks
    int layoutForm = 0;
    QSize minimumSize{835, 500};
    bool refreshRelocates = true; // 刷新 returns to the row that was current
    QVector<Command> commands;
    QString marksBefore; // the declared command that 全部选中 and 全部取消 precede; empty: after them all
    EditorDecl editor;   // the record editor of 新增 and 修改
    QString editorClass; // or a registered form opened in its place (args editMode,
                         // listRows and, for a new record, treeNodeId: the selected
                         // node's id, 0 for the root or none)
    bool child = true;
    bool testOnly = false;
    bool readOnly = false; // a list that writes nothing: no 新增, 修改, 删除
    bool modeBox = true;   // false: the first search mode always, no mode box, none remembered
    // false: the search reads the list's own boxes (its dates, its tree) alone: no text box
    // whose text would go unread.
    bool searchText = true;
    ListTree listTree;     // in place of a class tree
    bool paged = true;     // false: every load answers all rows; no paging buttons, no panels
    // The loading window (and the wait cursor) over every load of the list: a list
    // read whole whose rows may be many.
    bool loadingWindow = false;
    // The Sum footers show the sums over all the list's rows, not its page: its query
    // declares them and answers them with the counts (a new list, a search or 刷新 asks;
    // a step to the next, previous or last page keeps them). Read whole (全部), the
    // rows' own.
    bool sumsOnServer = false;
    // Appended to the condition of every load (a narrowing the form adds, such as the
    // operator's departments); the list's condition itself is left as it is.
    std::function<QString()> loadSuffix;
    // 新增 proposes the selected node of the class tree or the list tree: the editor
    // field that takes its id (0 for the root), and the one that takes its name.
    QString treeDefault;
    QString treeDefaultText;
    QString searchLabel;     // one search box under this label ("模糊查询：") instead of search modes
    QString searchTip;       // the balloon tip shown when the mouse enters the search box (none when empty)
    bool searchRefocuses = false; // a search puts the focus back into the search box, the caret after its text
    bool likeEscape = false; // the searches' texts are escaped so that typed % and _ match themselves
    bool deleteAll = false;  // 全部删除 (Shift+Del): empties the table, then drops the loaded rows
    QVector<CalculatedColumn> calculated;
    Pick pick = Pick::None;
    // A chooser's 新增 and 修改 test the add and change rights of rightItem before the
    // editor opens; otherwise a chooser tests none and its editor's save buttons do.
    bool pickEditRights = false;
    // Conditions a declaration builds itself (its public fields are the list's properties,
    // list.property("FilterBrandId")): before the first load (may select a node and set
    // the condition), on a tree click (node null: the root) and for a search (the text
    // quoted, and escaped with likeEscape; node null: none or the root selected).
    std::function<void(PagedList &list)> opening;
    std::function<QString(const PagedList &list, const TreeNode *node)> nodeCondition;
    std::function<QString(const PagedList &list, const QString &text, const TreeNode *node)> searchCondition;
    QString reachedFrom; // a form no menu entry opens (a chooser): the forms that open it
    // The right of 导出Excel when it is not the item's "06" code (the goods list's 2200209).
    QString exportRight;
    // A list that does not paint (no painter): the brush of its unmarked rows with an even
    // record number, under the red and marked rows; invalid: none.
    QColor stripe;
    // Appended to the condition of every search, class click and 显示全部 after the
    // class piece (a store chosen in a box of the form's own); reload() applies it.
    std::function<QString(PagedList &list)> conditionSuffix;
    // Further controls of the top bar after the search box, and what the form adjusts
    // on its grid when it is built (columns that depend on the account set's settings).
    std::function<void(PagedList &list, QBoxLayout *bar)> extendTop;
    // Further arguments handed to the registered editor (editorClass) with every open.
    QVariantMap editorArgs;
    // A double click on a data cell in place of 修改 (a desk's editor or viewer).
    std::function<void(PagedList &list)> doubleClicked;
    // Runs after every move to another row, also when the list opens empty (the
    // enabling that follows the current row's state); before the lower tab is loaded.
    std::function<void(PagedList &list)> rowChanged;
    RowPainter painter;            // in place of the red and marked rows when painted()
    QVector<LowerTab> lowerTabs;   // the lower panel (named lowerTabsName) under the list
    QString lowerTabsName = QStringLiteral("PageControl2");
    QString popupName;             // the list's popup menu when not "PopupMenu1" ("AutoResfreshPop1")
    QString gridHint;              // the grid's tool tip when not "单击右键操作" ("双击打开文档")
    // Controls of the form's own under the list, over the lower tabs (the current row's
    // texts and flags); built once with the list.
    std::function<QWidget *(PagedList &list, QWidget *parent)> below;
    // Buttons of declared commands on a panel right of the list: (command, button name).
    QVector<std::pair<QString, QString>> sideButtons;
    // Buttons of declared or standard commands at the right of the top bar, before its
    // 新增, 修改, 删除 and 退出 (a chooser's on its tool bar, before 退出): (command,
    // button name); the command kOtherOperations: 其它操作 (otheroperations.h).
    QVector<std::pair<QString, QString>> topButtons;
    QString sideName = QStringLiteral("Panel8");
    // The link "在线帮助？" under the side buttons, doing what 在线帮助 does; its object
    // name, empty: none.
    QString sideHelpLink{};
    // 退出 (Esc) also as the popup's last item, after 刷新.
    bool exitInPopup = false;
    // The popup's entries in this order, by command name, kPopupSeparator between groups
    // (cmd::close: 退出, Esc); a command not named stays off the popup, its button and key
    // still working. Empty: every command of the popup in the order the frame adds them.
    QStringList popupOrder{};
    // A column of the current row shown read-only under the list, on a tab "内容"
    // (the text of a message or an entry); empty: none.
    QString contentField{};
    // The reads the hooks make as the list opens (extendTop, opening) that wait for no
    // answer of another (a store box's items): the frame sends them with its own.
    std::function<QList<ListRead>()> readsAhead;
    // A search of the list's query that the server builds by its own day ("today"): the
    // list opens on its condition with it, its first page read ahead with the frame's
    // other reads though it has an opening, which then fills its boxes only (one that sets
    // a condition has its page read after it). Searches, tree clicks and the boxes' days
    // then ask as the declaration builds them, and so does a refresh of the list still on
    // it (nodeCondition, by the days its boxes show); one without a nodeCondition asks for
    // the server's day again.
    QString openingSearch{};
};

// ---------------------------------------------------------------- choosers

// A chooser dialog: the rows of a query to pick one (or, with multi, the marked ones),
// narrowed by a fuzzy search, with 新增 and 修改 on the spot into its own rows when an
// editor is declared.
struct ChooserDecl {
    QString formClass;
    QString caption;
    int query = 0;
    QString condition;
    QString searchCondition; // over the typed text ("%1", likeFilled); empty: no search box (but with dateRangeCaption)
    QString key;
    QVector<Column> columns;
    bool multi = false;
    QString markField = QStringLiteral("selectflag");
    QString table; // written by the on-the-spot editor
    QString rightItem;
    EditorDecl editor; // no fields: no 新增 / 修改
    // Shown when 确定 finds nothing marked. Empty: 确定 never refuses; with nothing marked
    // (or an empty list) the dialog closes handing back no row.
    QString emptyChoiceText = QStringLiteral("请先选择记录！");
    // 新增 and 修改 through a registered editor of another area in place of a declared
    // one: opened with the arguments "editMode" and "EditMode" (0 new, 1 the current row) and
    // "listRows" (the chooser's rows, which the editor writes its saves into) besides
    // editorArgs; without it registered, the "not available yet" text.
    QString editorClass;
    QVariantMap editorArgs;
    RowTest redText;            // rows written in red, also when selected
    QColor stripe;              // the brush of unmarked rows with an even record number; invalid: none
    bool ownStoresOnly = false; // the condition through withOwnStores (a store list)
    // A part of every load's condition from the opener's arguments (the dialog's
    // properties), joined by " and": the storage places of the store a row names. An
    // empty answer adds nothing.
    std::function<QString(const QObject &dialog)> argumentCondition;
    QString searchLabel;        // "模糊查询：" before the search box
    QString searchButton;       // "查询(&F)": a button beside the search box that searches
    // Rows the dialog fetches itself in place of the numbered query (a price list
    // through AA_GetPrice): false when the fetch failed (the list stays empty).
    std::function<bool(ChooserDialog &dialog, RowSet &rows)> loadRows;
    // Columns computed on the client, added to the rows once; clientColumns names them
    // (no query answers them).
    std::function<void(RowSet &rows)> prepareRows;
    QStringList clientColumns;
    QSize minimumSize;
    bool confirmOnDoubleClick = false; // multi: a double click confirms the marked rows
    bool markButtons = false;          // multi: 全部选中 and 全部取消 also on the tool bar, after 刷新
    // Multi: a double click on a data cell (after a cell click, on a list with rows) opens
    // what the row stands for (its source document); nothing is read back.
    std::function<void(ChooserDialog &dialog, int row)> openRow;
    // A tick box with this caption ("制单日期") and two dates, the first day of the month
    // to today by the workstation's clock, beside the search box; loadRows reads them, with the
    // text, from the last search (ChooserDialog::lastSearch).
    QString dateRangeCaption;
    bool refreshClearsMarks = false;   // 刷新 drops the marks
    QSize size{520, 400};
    bool testOnly = false;
    QString reachedFrom; // the forms that open it
};

// ---------------------------------------------------------------- bills and desks

// How a bill form lives.
enum class BillMode {
    Plain, // one bill: after a save it is read again and stays on the form
    // A new bill each time: 新单(&N), 保存新增(&S), 审核(&O), the print box 打印单据; after a
    // successful save or audit the success message, the print when the box is ticked,
    // then a new bill (nothing is read again).
    Entry,
    // One saved bill in a modal dialog: 保存(&S) and 审核(&O); after a success the
    // property "Changed" is true and the dialog closes (no message, no print).
    Edit,
};

// A header field (of kind Lookup: its value is the chosen row's id, none sent as null)
// shown as a drop-down picker; the loaded bill shows the field's displayField.
struct BillPicker {
    QString field;
    // Made once per form, so that a condition hook may read the form's other boxes.
    std::function<PickerProfile(BillForm &form)> profile;
    QString next; // the field (or object name) the focus moves to after a pick or Enter
    QString afterPick; // where a pick moves the focus when that is not next (an enabled field)
};

// A box over a one-column query (PickerProfile::oneColumn) whose value is field.
BillPicker oneColumnBox(const QString &field, int query, const QString &notFound, const QString &next);
// The salesman box: salesmen in use, of the department the form's departmentid names
// when it names one; next: where the focus goes after a pick.
BillPicker salesmanBox(const QString &next);

// A bill form: header fields, one detail grid, and save, audit, un-audit, delete and
// print through the bill methods of a bill family and kind.
// The document a bill form sends with its save (BillDecl::document).
struct BillDocument {
    QString name; // the bare file name; empty: none
    QByteArray bytes;
    bool unreadable = false;
    QString refusal; // when unreadable: the text shown (empty: the save's failure text)
};

// The field a bill form's check names for its rows: the save's refusal then puts the
// focus on the rows' grid.
inline const QString kDetailField = QStringLiteral("detail");

struct BillDecl {
    QString formClass;
    QString caption;
    // The title label (Label25) at the left of the title bar: the bill's own name, which its
    // editor, captioned 修改单据, shows as well; empty: none (or one that a hook puts there).
    QString heading;
    int family = 0; // of the bill methods (3 cash ...)
    int kind = 0;
    int area = -1; // AA_NoPassDelBill's numbering (4 engineering ...); -1: the family
    QString table; // header table
    QString key;   // header key
    int query = 0; // the header row of one bill: query with "a." + key + "=" + id
    QString codeField = QStringLiteral("billcode");
    QString stateField = QStringLiteral("billstate"); // not 0: audited, read-only
    QVector<EditorField> header;
    QVector<FixedValue> insertValues; // fixed columns of a new bill's header
    DetailDecl detail;
    QString rightItem; // add "03", change "04", delete "05"
    QString changeRight; // the change right when the item's numbering differs (empty: the item's "04")
    QString auditRight;
    QString unauditRight;
    // 保存 and 审核 stay enabled on an open bill and test their rights when clicked,
    // answering the refusal; otherwise they are disabled without them.
    bool rightsOnClick = false;
    std::function<void(qint64 billId, QWidget *parent)> print; // none: no 打印
    bool testOnly = false;

    BillMode mode = BillMode::Plain;
    QVector<BillPicker> pickers;
    int headerColumns = 1;    // label and control pairs side by side in the header grid
    // The header box a bill opens (and every new bill starts) at; empty: the first box
    // that takes input. A newBill or loaded hook that sets the focus itself has the last word.
    QString firstFocus;
    QString rowsCondition;    // appended to the rows query's condition (" and a.typeflag=0")
    QString viewOnlyCaption;  // the caption of a bill opened view-only; the caption when empty
    QString printRight;       // Entry: the right that enables the print box (empty: none needed)
    QString printBoxCaption = QStringLiteral("打印单据"); // Entry: the print box's caption
    QVector<Command> commands; // the popup menu's own commands (the quote menu)
    QSize minimumSize;
    // Hooks. newBill: after the fields took their initial values (entry forms' new bill,
    // a plain form's empty one). loaded: after a saved bill was read, with the header row.
    std::function<void(BillForm &form)> newBill;
    std::function<void(BillForm &form, const RowSet &header)> loaded;
    // A header field the user changed (a choice picked, a picker's pick, a box left).
    std::function<void(BillForm &form, const QString &field)> fieldChanged;
    // A detail row is posted (left after a change, or re-posted by the form): the refusal
    // (empty: fine); a refused row stays current.
    std::function<QString(BillForm &form, int row)> rowPost;
    // The totals of the rows: run after a bill was loaded or started, after every row
    // post and row deletion and after the user changed a header field. It may set
    // header fields (a discount that is the rows' sum); its answer is the text of the
    // label LBTotal at the end of the title bar, which only a form with this hook has.
    std::function<QString(BillForm &form)> totals;
    // Before a save is sent: the message (empty: fine) and the field to focus
    // (kDetailField: the rows' grid).
    std::function<QString(BillForm &form, bool audit, QString *field)> beforeSave;
    // The same, before the header fields' own checks (required, lengths, numbers), for a
    // form whose checks come in an order of their own; what it sets in a field (a number
    // box put right) is what those checks and the save then read.
    std::function<QString(BillForm &form, bool audit, QString *field)> beforeFieldChecks;
    // The server's answer to a save, whatever its outcome.
    std::function<void(BillForm &form, bool audit, const WriteAnswer &answer)> answered;
    // The header field the clerk goes on from after a save the server refused or that
    // failed on the way (focused after answered); empty: the focus stays.
    QString refusalFocus;
    // The save request's elements from [12] on (an authoriser); none: one empty element.
    std::function<QStringList(BillForm &form)> masterTail;
    // A bill saved with its document (a contract): the save goes through AA_EditBillDoc
    // with the request's [0] 0 (that method's number of the contract procedures), [12]
    // the document's file name and the bytes; an empty name sends no document. A chosen
    // document is a change of a saved bill. A document that could not be read fails the
    // save with "保存失败！" before anything is sent.
    std::function<BillDocument(BillForm &form)> document;
    // A refused save: true when the hook took the refusal over (the form shows nothing
    // more); a tail it fills sends the same request once more with that tail, whose
    // answer the form reports as any other (the hook is not asked again).
    std::function<bool(BillForm &form, const WriteAnswer &answer, QStringList *retryTail)> refused;
    // A strip under the detail grid (a barcode panel); null: none.
    std::function<QWidget *(BillForm &form)> panel;
    QString reachedFrom; // a bill no menu entry opens (an editor): the forms that open it
    // The audit command's caption and an entry form's message after it (empty: 审核(&O),
    // "审核成功！"), for bills whose audit has a name of its own (确定).
    QString auditCaption;
    QString auditedText;
    // The close command's caption where it names its key (退出(&C)); empty: 退出.
    QString closeCaption;
    // The message of a save or audit whose request failed on its way (no answer of the
    // server); empty: "保存失败！".
    QString failedText;
    // Entry: one bill per opening (a form opened modally from a desk): after the
    // message and the print the form closes with "Changed" set instead of a new bill.
    bool closeAfterSave = false;
    // The kind of the code a new bill's code box previews (previewBillCode) before its
    // newBill hook runs; -1: none.
    int codeKind = -1;
    // The operator's own choice of the rows' columns (我的配置列), saved under
    // columnsSavedAs (empty: the caption), applied as the form is made.
    bool ownColumns = false;
    QString columnsSavedAs;
    // The reads the hooks make as a bill opens (newBill, loaded) that wait for no answer
    // of another (the operator's own row): the frame sends them with its own.
    std::function<QList<ListRead>()> readsAhead;
};

// A query desk: the bills of a kind by today, this month, a date range or a state,
// or by an advanced (group) condition, opening the bill form on a double click.
struct DeskDecl {
    QString formClass;
    QString caption;
    int query = 0;
    QString key;
    QString dateField = QStringLiteral("a.billdate");
    QString stateField = QStringLiteral("a.billstate");
    QVector<Choice> states;
    QVector<Column> columns;
    QString billClass; // the bill form opened for a row (billArguments, framecore.h)
    // The advanced query: a condition built by a dialog (empty: cancelled).
    std::function<QString(QWidget *parent)> groupCondition;
    bool testOnly = false;
};

} // namespace vendrel::client::frames
