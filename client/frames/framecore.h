// SPDX-License-Identifier: GPL-3.0-or-later
// What every frame shares: the window base (commands as actions with their captions
// and shortcuts, buttons and popup entries bound to them, Esc and the close test),
// the standard commands of the lists, the byte length of the system code page, the
// rights of a declaration, and the catalogue of declared forms that the form walker
// opens one by one.
#pragma once

#include "client/common/textutil.h"
#include "client/frames/formdecl.h"
#include "client/main/formregistry.h"

#include <QDialog>
#include <QPointer>
#include <deque>
#include <memory>
#include <functional>
#include <type_traits>

class QAbstractScrollArea;
class QAction;
class QMenu;
class QMdiSubWindow;
class QSplitter;
class QToolButton;
class QBoxLayout;

namespace vendrel::net {
class NewRecordKey;
}

namespace vendrel::client {
class AppSrvDisp;
class DataGrid;
} // namespace vendrel::client

namespace vendrel::client::frames {

// ---------------------------------------------------------------- texts

inline const QString kAskDelete = QStringLiteral("是否确定删除数据？");
inline const QString kAskDeleteAll = QStringLiteral("是否确定删除所有数据？");
inline const QString kAskSaveChanges = QStringLiteral("当前数据已更改，是否保存？");
inline const QString kSystemRow = QStringLiteral("系统默认数据，不能删除！");
inline const QString kDeleteFailed = QStringLiteral("删除失败！");
inline const QString kSaveFailed = QStringLiteral("保存失败！");
inline const QString kGridHint = QStringLiteral("单击右键操作");

// ---------------------------------------------------------------- standard commands

// The commands every list frame brings, by object name of their action.
struct StandardCommand {
    QString name;
    QString caption;
    QKeySequence shortcut;
};
namespace cmd {
inline const QString add = QStringLiteral("add");
inline const QString edit = QStringLiteral("edit");
inline const QString remove = QStringLiteral("delete");
inline const QString removeAll = QStringLiteral("deleteAll");
inline const QString exportRows = QStringLiteral("export");
inline const QString refresh = QStringLiteral("refresh");
inline const QString close = QStringLiteral("close");
inline const QString markAll = QStringLiteral("markAll");
inline const QString clearMarks = QStringLiteral("clearMarks");
} // namespace cmd
const StandardCommand &standardCommand(const QString &name);

// ---------------------------------------------------------------- helpers

// The length of a text in the system code page: ASCII characters 1 byte, every other
// character 2.
int codePageBytes(const QString &text);
// A decimal number as typed: read by typedNumber (full-width digits, one leading
// currency sign, "1,200" as 1200), or else in the operator's locale ("0,8" under a comma
// locale is 0.8); false for an empty text, any other text ("12元") and for infinities and NaN.
bool toNumber(const QString &text, double *out = nullptr);
// The text a number box keeps and sends on for a typed number, in the C locale as the
// server and Decimal read it: "12.50" as typed, "１２．５" as "12.5", "¥1,200" as "1200";
// empty when toNumber refuses the text.
QString typedNumberText(const QString &typed);
// A number as the server reads it: a whole number with all its digits, any other with
// up to 15 significant digits, never with an exponent ("0.00001", "1000000000000000").
QString numberText(double v);
// The label without its colon: "类别：" -> "类别".
QString captionOfLabel(const QString &label);
// A typed text for a LIKE pattern: quotes doubled, and \, % and _ escaped so that they
// match themselves in a condition that follows the pattern with kLikeEscape.
QString likeText(const QString &typed);
// kLikeEscape, likeEscaped and likeContains (client/common/textutil.h).
using client::kLikeEscape;
using client::likeContains;
using client::likeEscaped;
// A search condition with the typed text in place of each %1: inside a like pattern
// escaped by likeText, the pattern followed by kLikeEscape unless it names an escape of
// its own, so that a typed % or _ matches itself; anywhere else only quoted.
// " (name like '%%1%' or code='%1')" with 5% is " (name like '%5\%%' escape '\' or code='5%')".
QString likeFilled(const QString &condition, const QString &typed);
// A search mode's condition over columns: the typed text (%1) anywhere in any of them,
// " c like '%%1%' escape '\\'" for one column, " (c1 like ... or c2 like ...)" for more.
QString likeSearch(const QStringList &columns);

// The column list of a declaration's grid.
QVector<GridColumn> gridColumns(const QVector<Column> &columns);

// The editor of a list whose rows only their author changes: another operator's row is
// shown read-only (unless the editor declares its own locked rows).
EditorDecl authorsEditor(const EditorDecl &editor, const AuthorOnly &author);

// ---------------------------------------------------------------- server calls

// The answer of one write: ok (status 0), or the server's message (element 0 of the
// result, possibly empty), or no answer at all (the call raised: connection lost).
struct WriteAnswer {
    bool ok = false;
    bool raised = false;
    // Raised after the request went out: the server may have written it before the
    // connection broke or while no answer came, so the outcome is not known.
    bool unanswered = false;
    QString message;
    QVariant result;
    QString text(int i) const;
    qint64 number(int i) const;
};
// Calls through clientContext().server; the call fills `result`.
WriteAnswer callServer(const std::function<qint32(AppSrvDisp &disp, QVariant &result)> &call);
// The same for a save of the new record whose key the form keeps: the call is the save
// that key stands for (net::NewRecordKey), so that a save sent again after its answer
// was lost, the record changed or not, is never carried out as a second record.
WriteAnswer callServer(net::NewRecordKey &key, const std::function<qint32(AppSrvDisp &disp, QVariant &result)> &call);
// Shows the outcome of a failed write: the server's message, or `raisedText` when the
// call raised without reaching the server; a call whose answer never came is told as
// such (it may have been written), neither as failed nor as done. Answers ok.
// `refusedText`, when given, is shown for a refusal whose message is empty.
bool reportWrite(QWidget *parent, const WriteAnswer &a, const QString &raisedText, const QString &refusedText = {});
// The text reportWrite shows for a write that did not succeed.
QString writeFailureText(const WriteAnswer &a, const QString &raisedText, const QString &refusedText = {});

// ---------------------------------------------------------------- forms of other areas

// Opens a registered form by class with these arguments and, when it is a dialog,
// runs it modally; answers the form for its results (the caller owns it). Without a
// registered form it shows NotAvailableText(caption) and answers null.
std::unique_ptr<QWidget> runRegisteredForm(QWidget *parent, const QString &formClass, const QVariantMap &args,
                                           const QString &caption);

// ---------------------------------------------------------------- opening a bill

// How a bill form or an order viewer is opened from anywhere (a desk, a list, a
// drill-down, a customer's history): the same three arguments, read by every bill form
// and viewer through billOpening(). A bill opened view-only shows the bill and never
// saves, audits, un-audits or deletes it.
//   "billKind"  which bill, where one form or one list covers several kinds (0: none)
//   "billId"    the bill's or order's id
//   "viewOnly"  1: shown only
struct BillOpening {
    int kind = 0;
    qint64 id = 0;
    bool viewOnly = false;
};
QVariantMap billArguments(const BillOpening &bill);
BillOpening billOpening(const QVariantMap &args);
// Runs the bill form of that class with the bill's arguments (runRegisteredForm).
std::unique_ptr<QWidget> openBill(QWidget *parent, const QString &formClass, const BillOpening &bill,
                                  const QString &caption);

// ---------------------------------------------------------------- the window base

// A frame's window: a dialog when run modally, a child window of the main window
// otherwise. Commands are actions (object name = command name) in the window and in
// its popup menu; buttons are bound to the actions, so disabling a command disables
// its button. Esc, 退出 and every close of its child window (also a minimised one)
// close the window through canClose().
class FrameWindow : public QDialog {
    Q_OBJECT
public:
    explicit FrameWindow(QWidget *owner);

    QAction *addCommand(const QString &name, const QString &caption, const QKeySequence &shortcut,
                        std::function<void()> run, bool inPopup = true);
    QAction *addStandardCommand(const QString &name, std::function<void()> run, bool inPopup = true);
    void addPopupSeparator();
    QAction *command(const QString &name) const;
    // Ties the command's shortcut to a part of the window (the grid whose rows it works
    // on): the key runs it with the focus in that part only, and a box elsewhere keeps
    // the key for its own use (Shift+Del cuts in a line). Buttons and menus keep it.
    void holdCommandTo(const QString &name, QWidget *part);
    void setCommandEnabled(const QString &name, bool on);
    QMenu *popup() const { return m_popup; }
    // A flat button for the command, named objectName (e.g. "SpBtAdd").
    QToolButton *commandButton(const QString &name, const QString &objectName, QWidget *parent);

    // The popup menu on a right click in the view (a grid's or a tree's).
    void attachPopup(QAbstractScrollArea *view);
    // 导出Excel of a grid: the workbook written under the progress window, then opened
    // with the desktop's program; true when it was written. The list may close or load
    // again while the progress window shows: the export then stops and says so.
    static bool exportGrid(DataGrid *grid);

    // Runs a declared command: the empty-list test, the right, then the command.
    void runDeclared(const Command &c, bool listEmpty);

    void reject() override;

protected:
    // False keeps the window open (a pending change the user did not give up).
    virtual bool canClose() { return true; }
    // Runs once when the window really closes.
    virtual void closing() {}
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

    // The keyboard's way through the window: Tab and Shift+Tab pass over boxes that
    // are read-only (a shown value takes no typing), a multi-line box hands Tab on as a
    // line does, and a window opened with its focus on no box or on a read-only one
    // starts at the first box that takes the focus. A subclass's own first focus, set
    // after this showEvent or before the window was shown, holds.
    bool focusNextPrevChild(bool next) override;
    // A window of its own also opens no smaller than its pages need: a size set for it
    // before its boxes took their room in the font would squeeze them.
    void showEvent(QShowEvent *e) override;
    // The same keys for the boxes a subclass makes as it opens, after this showEvent.
    void keysOfNewBoxes();

    // The right check of a command: false (with the refusal shown) when not held.
    bool allowed(const QString &right);
    // The author check of 修改 (change) or 删除 of a row: false (with the rule's text shown) when
    // the row is another operator's.
    bool authorOf(const AuthorOnly &rule, const RowSet &rows, int row, bool change);

private:
    // The child window of the main window the frame stands in; none for a window of its
    // own and for a part embedded in another window.
    QMdiSubWindow *childWindow() const;
    // Whether the frame keeps its window's keys (Esc, Tab, the opening focus): as a window
    // or as the form of a child window, not as a list embedded in another window, which
    // leaves them to that window.
    bool ownsWindowKeys() const;

    QMenu *m_popup;
    bool m_closed = false;
    bool m_keysSet = false;
    bool m_sized = false;
};

// Whether the widget is a text, number or date box that is read-only (it shows a value).
bool isReadOnlyBox(const QWidget *w);
// Puts the focus stops of each part (a widget and what it holds) one after another in
// the window's Tab order, each part's own stops in the order they had; widgets of no
// part keep their place.
void chainFocus(QWidget *window, const QList<QWidget *> &parts);
// chainFocus over the parts of a layout in the order it shows them: nested rows, plain
// panels and splitters opened up, any other widget (a grid, a page control) one part.
// A window whose grid is made before the bar over it then takes Tab as it reads.
void chainFocusAsLaidOut(QWidget *window, QLayout *layout);

// The width a tree at the left of a list opens with (its page "类别" and the like).
inline constexpr int kSideTreeWidth = 160;
// A splitter whose first part is a tree beside the list: the tree opens at
// kSideTreeWidth and keeps it as the window grows; the rest of the width goes to the
// list (the last part but those that hold no more than buttons keep their own width).
// Call it once the parts are in. Without it the tree takes its own size hint, a third
// of a picker's window, and the list beside it shows two or three columns.
void keepSideTreeNarrow(QSplitter *split);

// ---------------------------------------------------------------- declared forms

// What the form walker knows of a declared form.
struct FormInfo {
    QString formClass;
    QString frame; // "catalogue", "paged", "tree", "chooser", "bill", "desk", "editor"
    QString caption;
    int query = 0;
    QString condition;
    QStringList columns; // fields the rows must hold
    QString table;       // written by the form (empty: none)
    QString key;
    QVector<EditorField> fields; // written into table
    QString rightItem;           // add/change/delete/export codes derive from it
    QVariantMap args;            // the arguments the walker opens it with
    QString reachedFrom;         // forms opened by another form, not by a menu entry: which
    bool testOnly = false;
    FormFactory factory;
    // Lists whose columns an operator's grid layout replaces: the form number, and the
    // declared grid columns that the form's system layout describes.
    int layoutForm = 0;
    QVector<Column> layoutColumns{};
};

class FormCatalogue {
public:
    static void add(const FormInfo &info);
    static const QVector<FormInfo> &all();
    static const FormInfo *find(const QString &formClass);
};

// Registers a declared form with FormRegistry and the walker's catalogue.
void registerDeclaredForm(const FormInfo &info);
// A request's arguments as the window's properties (its public fields).
void setArguments(QObject *window, const QVariantMap &args);

// What the walker reads of a list-like declaration (catalogue, paged list, chooser,
// desk): its query, shown columns (without the client's mark and calculated columns),
// table, key, editor fields (without the dialog's own controls) and rights.
template <typename Decl> FormInfo formInfoOf(const Decl &d, const QString &frame)
{
    FormInfo info;
    info.formClass = d.formClass;
    info.frame = frame;
    info.caption = d.caption;
    info.query = d.query;
    if constexpr (requires { d.condition; })
        info.condition = d.condition;
    for (const Column &c : d.columns) {
        if constexpr (requires { d.markField; })
            if (c.field == d.markField)
                continue;
        if constexpr (requires { d.clientColumns; })
            if (d.clientColumns.contains(c.field))
                continue;
        bool calculated = false; // the client's own columns are no query's
        if constexpr (requires { d.calculated; })
            for (const CalculatedColumn &k : d.calculated)
                calculated = calculated || k.field == c.field;
        if (!calculated)
            info.columns << c.field;
    }
    if constexpr (requires { d.table; })
        info.table = d.table;
    info.key = d.key;
    // The editor's fields are columns of the table it writes.
    if constexpr (requires { d.editorTable; })
        if (!d.editorTable.isEmpty()) {
            info.table = d.editorTable;
            info.key = d.editorKey;
        }
    if constexpr (requires { d.editor; })
        for (const EditorField &f : d.editor.fields)
            if (!f.local)
                info.fields << f;
    if constexpr (requires { d.rightItem; })
        info.rightItem = d.rightItem;
    // A chooser tests no right of its own: its editor's save buttons follow the rights.
    if constexpr (requires { d.pick; })
        if (d.pick != Pick::None)
            info.rightItem.clear();
    info.testOnly = d.testOnly;
    if constexpr (requires { d.reachedFrom; })
        info.reachedFrom = d.reachedFrom;
    if constexpr (requires { d.layoutForm; })
        if (d.layoutForm > 0) {
            info.layoutForm = d.layoutForm;
            info.layoutColumns = d.columns;
        }
    return info;
}

// Keeps a declaration for the program's life and registers the frame that shows it
// (made as Frame(declaration, owner)). The request's arguments become the window's
// properties, where a declaration's hooks read its public fields.
template <typename Frame, typename Decl> void registerFrame(Decl decl, const QString &frame)
{
    static std::deque<Decl> kept; // addresses stay valid as declarations are added
    kept.push_back(std::move(decl));
    const Decl *d = &kept.back();
    FormInfo info = formInfoOf(*d, frame);
    info.factory = [d](const FormRequest &r, QWidget *owner) -> QWidget * {
        auto *w = new Frame(*d, owner);
        setArguments(w, r.args);
        return w;
    };
    registerDeclaredForm(info);
}

// Registers a hand-written dialog with what the walker knows of it (info's frame and
// factory are set here). The dialog is made as Dialog(request arguments, owner) when it
// takes them so, else as Dialog(owner) with the arguments as its properties. A dialog
// that serves several forms is registered once per form with its declaration, kept for
// the program's life: Dialog(declaration, arguments, owner) or Dialog(declaration, owner).
//
//   const DialogRegistrar<PauseWorkDialog> registration([] { FormInfo info; ...; return info; }());
//   for (const PickerDecl &d : pickers()) DialogRegistrar<GoodsPicker>(infoOf(d), d);
template <typename Dialog> struct DialogRegistrar {
    explicit DialogRegistrar(FormInfo info)
    {
        info.frame = QStringLiteral("dialog");
        info.factory = [](const FormRequest &r, QWidget *owner) -> QWidget * {
            if constexpr (std::is_constructible_v<Dialog, const QVariantMap &, QWidget *>) {
                return new Dialog(r.args, owner);
            } else {
                auto *w = new Dialog(owner);
                setArguments(w, r.args);
                return w;
            }
        };
        registerDeclaredForm(info);
    }
    template <typename Decl> DialogRegistrar(FormInfo info, Decl decl)
    {
        static std::deque<Decl> kept; // addresses stay valid as declarations are added
        kept.push_back(std::move(decl));
        const Decl *d = &kept.back();
        info.frame = QStringLiteral("dialog");
        info.factory = [d](const FormRequest &r, QWidget *owner) -> QWidget * {
            if constexpr (std::is_constructible_v<Dialog, const Decl &, const QVariantMap &, QWidget *>) {
                return new Dialog(*d, r.args, owner);
            } else {
                auto *w = new Dialog(*d, owner);
                setArguments(w, r.args);
                return w;
            }
        };
        registerDeclaredForm(info);
    }
};

} // namespace vendrel::client::frames
