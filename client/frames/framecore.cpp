// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/framecore.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/gridexport.h"
#include "client/common/messages.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/session/appsrvdisp.h"
#include "common/text.h"
#include "platform/net/socketconnection.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <cmath>

namespace vendrel::client::frames {

namespace {

// The areas of the rights table that have no 导出 of their own (purchases, sales, and the
// delivery, installation, repair and engineering steps): their "06" is 打印 or another
// step, so that a list of theirs exports under its own browse right.
bool areaWithoutExport(const QString &item)
{
    static const QStringList areas{"03", "04", "05", "06", "07", "09", "10", "11", "12", "14",
                                   "15", "16", "17", "18", "26", "27", "28", "29", "30", "31"};
    return areas.contains(item.left(2));
}

} // namespace

Rights Rights::item(const QString &item)
{
    if (item.isEmpty())
        return {};
    const QString browse = item + QStringLiteral("02");
    return {browse, item + QStringLiteral("03"), item + QStringLiteral("04"), item + QStringLiteral("05"),
            areaWithoutExport(item) ? browse : item + QStringLiteral("06")};
}

RowTest flagSet(const QString &field)
{
    return [field](const RowSet &rows, int row) {
        const int f = rows.fieldIndex(field);
        return f >= 0 && rows.value(row, f).toLongLong() != 0;
    };
}

CalculatedColumn namedValues(const QString &field, const QString &of, const QStringList &texts)
{
    return {field, [of, texts](const RowSet &rows, int storage) -> QVariant {
                const int f = rows.fieldIndex(of);
                const qint64 v = f < 0 ? 0 : rows.storageValue(storage, f).toLongLong();
                return v >= 0 && v < texts.size() - 1 ? texts[int(v)] : texts.value(texts.size() - 1);
            }};
}

const StandardCommand &standardCommand(const QString &name)
{
    static const QVector<StandardCommand> table = {
        {cmd::add, QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_N)},
        {cmd::edit, QStringLiteral("修改"), QKeySequence(Qt::CTRL | Qt::Key_E)},
        {cmd::remove, QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_D)},
        {cmd::removeAll, QStringLiteral("全部删除"), QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
        {cmd::exportRows, QStringLiteral("导出Excel"), QKeySequence(Qt::CTRL | Qt::Key_O)},
        {cmd::refresh, QStringLiteral("刷新"), QKeySequence(Qt::Key_F5)},
        {cmd::close, QStringLiteral("退出"), QKeySequence(Qt::Key_Escape)},
        {cmd::markAll, QStringLiteral("全部选中"), {}},
        {cmd::clearMarks, QStringLiteral("全部取消"), {}},
    };
    static const StandardCommand none;
    for (const StandardCommand &c : table)
        if (c.name == name)
            return c;
    return none;
}

int codePageBytes(const QString &text) { return textWidth(text); }

bool toNumber(const QString &text, double *out)
{
    std::optional<double> v = typedNumber(text);
    // The operator's own number format ("0,8" where a comma is the decimal sign).
    if (!v && QLocale() != QLocale::c()) {
        bool ok = false;
        const double d = QLocale().toDouble(numberInput(text), &ok);
        if (ok && std::isfinite(d))
            v = d;
    }
    if (!v)
        return false;
    if (out)
        *out = *v;
    return true;
}

QString typedNumberText(const QString &typed)
{
    double v = 0;
    if (!toNumber(typed, &v))
        return {};
    // A plain number keeps the decimals typed ("12.50"); any other form becomes the number read.
    QLocale plain = QLocale::c();
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    const QString t = numberInput(typed);
    bool ok = false;
    plain.toDouble(t, &ok);
    return ok ? t : numberText(v);
}

QString numberText(double v)
{
    if (!std::isfinite(v))
        return QString::number(v, 'g', 15);
    // A whole number that a double holds exactly keeps all its digits.
    if (v == std::trunc(v) && std::fabs(v) < 9007199254740992.0)
        return QString::number(qint64(v));
    // Else 15 significant digits (0.1 + 0.2 is 0.3), written without an exponent: the
    // server and Decimal read no "1e-05".
    const double r = QString::number(v, 'g', 15).toDouble();
    return QString::number(r, 'f', QLocale::FloatingPointShortest);
}

QString likeText(const QString &typed) { return QuoteSql(likeEscaped(typed)); }

QString likeFilled(const QString &condition, const QString &typed)
{
    static const QRegularExpression likeBefore(QStringLiteral("\\blike\\s*N?$"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression escapeAfter(QStringLiteral("^\\s*escape\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QString pattern = likeText(typed), quoted = QuoteSql(typed);
    QString out;
    out.reserve(condition.size() + 4 * pattern.size());
    bool inText = false, inPattern = false;
    for (qsizetype i = 0; i < condition.size(); ++i) {
        const QChar ch = condition[i];
        if (ch == QLatin1Char('\'') && !inText) {
            inText = true;
            inPattern = likeBefore.match(QStringView(condition).left(i)).hasMatch();
            out += ch;
        } else if (ch == QLatin1Char('\'') && i + 1 < condition.size() && condition[i + 1] == ch) {
            out += QStringLiteral("''"); // a quote inside the condition's own text
            ++i;
        } else if (ch == QLatin1Char('\'')) {
            inText = false;
            out += ch;
            if (inPattern && !escapeAfter.match(QStringView(condition).mid(i + 1)).hasMatch())
                out += kLikeEscape;
        } else if (ch == QLatin1Char('%') && i + 1 < condition.size() && condition[i + 1] == QLatin1Char('1')) {
            out += inText && inPattern ? pattern : quoted;
            ++i;
        } else {
            out += ch;
        }
    }
    return out;
}

QString likeSearch(const QStringList &columns)
{
    QStringList parts;
    for (const QString &c : columns)
        parts << c + QStringLiteral(" like '%%1%'") + kLikeEscape;
    return parts.size() == 1 ? QLatin1Char(' ') + parts[0]
                             : QStringLiteral(" (") + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

QString captionOfLabel(const QString &label)
{
    QString c = label;
    while (c.endsWith(QChar(0xFF1A)) || c.endsWith(QLatin1Char(':')))
        c.chop(1);
    return c;
}

QVector<GridColumn> gridColumns(const QVector<Column> &columns)
{
    QVector<GridColumn> out;
    for (const Column &c : columns) {
        // A band's title over its column's: the grid draws the first line once across the band.
        GridColumn g = GridColumn::of(c.field, QString(c.title).replace(QLatin1Char('|'), QLatin1Char('\n')), c.width);
        g.decimals = c.decimals;
        g.footer = c.footer;
        g.footerText = c.footerText;
        g.footerOncePer = c.footerOncePer;
        g.readOnly = !c.editable;
        if (c.redTitle)
            g.titleColour = QColor(Qt::red);
        if (c.display == Display::DateTime)
            g.dateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        if (c.display == Display::Date)
            g.dateFormat = QStringLiteral("yyyy-MM-dd"); // also of a time stamp
        g.check = c.display == Display::Check;
        if (c.display == Display::Mark)
            g.mark = QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
        out << g;
    }
    return out;
}

// ---------------------------------------------------------------- server calls

QString WriteAnswer::text(int i) const { return resultText(result, i); }
qint64 WriteAnswer::number(int i) const { return resultInt(result, i); }

WriteAnswer callServer(const std::function<qint32(AppSrvDisp &disp, QVariant &result)> &call)
{
    WriteAnswer a;
    AppSrvDisp disp(clientContext().server);
    try {
        const qint32 st = call(disp, a.result);
        a.ok = st == 0;
        a.message = resultText(a.result, 0);
    } catch (const ServerCallError &e) {
        // No answer. A call that never reached the server (or that it refused to read)
        // wrote nothing: the caller shows its own failure text. One whose request went
        // out may have been written.
        a.raised = true;
        a.unanswered = e.status() == CallStatus::Broken;
    }
    return a;
}

WriteAnswer callServer(net::NewRecordKey &key, const std::function<qint32(AppSrvDisp &disp, QVariant &result)> &call)
{
    const net::NewRecordKey::Use save(key);
    return callServer(call);
}

QString writeFailureText(const WriteAnswer &a, const QString &raisedText, const QString &refusedText)
{
    if (a.raised)
        return a.unanswered ? lostAnswerText() : raisedText;
    return a.message.isEmpty() && !refusedText.isEmpty() ? refusedText : a.message;
}

bool reportWrite(QWidget *parent, const WriteAnswer &a, const QString &raisedText, const QString &refusedText)
{
    if (a.ok)
        return true;
    ShowMessage(parent, writeFailureText(a, raisedText, refusedText));
    return false;
}

// ---------------------------------------------------------------- forms of other areas

std::unique_ptr<QWidget> runRegisteredForm(QWidget *parent, const QString &formClass, const QVariantMap &args,
                                           const QString &caption)
{
    FormFactory f = FormRegistry::find(QString(), formClass);
    if (!f) {
        ShowMessage(parent, NotAvailableText(caption));
        return nullptr;
    }
    FormRequest r;
    r.formClass = formClass;
    r.args = args;
    std::unique_ptr<QWidget> w(f(r, parent));
    if (auto *d = qobject_cast<QDialog *>(w.get()))
        RunDialog(d);
    return w;
}

// ---------------------------------------------------------------- opening a bill

namespace {
// Constant, not QStrings made at start: forms of other files are declared with these
// arguments before this file's own QStrings would be made.
constexpr QLatin1String kBillKind("billKind");
constexpr QLatin1String kBillId("billId");
constexpr QLatin1String kViewOnly("viewOnly");
} // namespace

QVariantMap billArguments(const BillOpening &bill)
{
    return {{QString(kBillKind), bill.kind}, {QString(kBillId), bill.id}, {QString(kViewOnly), bill.viewOnly ? 1 : 0}};
}

BillOpening billOpening(const QVariantMap &args)
{
    return {.kind = args.value(QString(kBillKind)).toInt(),
            .id = args.value(QString(kBillId)).toLongLong(),
            .viewOnly = args.value(QString(kViewOnly)).toInt() != 0};
}

std::unique_ptr<QWidget> openBill(QWidget *parent, const QString &formClass, const BillOpening &bill,
                                  const QString &caption)
{
    return runRegisteredForm(parent, formClass, billArguments(bill), caption);
}

// ---------------------------------------------------------------- FrameWindow

FrameWindow::FrameWindow(QWidget *owner) : QDialog(owner), m_popup(new QMenu(this))
{
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    setAttribute(Qt::WA_DeleteOnClose, false);
}

QAction *FrameWindow::addCommand(const QString &name, const QString &caption, const QKeySequence &shortcut,
                                 std::function<void()> run, bool inPopup)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    if (!shortcut.isEmpty() && shortcut != QKeySequence(Qt::Key_Escape)) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    // The form walker reads "bound": a command without a handler is a declaration fault.
    a->setProperty("bound", bool(run));
    if (run)
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    addAction(a);
    if (inPopup)
        m_popup->addAction(a);
    return a;
}

QAction *FrameWindow::addStandardCommand(const QString &name, std::function<void()> run, bool inPopup)
{
    const StandardCommand &c = standardCommand(name);
    return addCommand(name, c.caption, c.shortcut, std::move(run), inPopup);
}

void FrameWindow::addPopupSeparator() { m_popup->addSeparator(); }

QAction *FrameWindow::command(const QString &name) const
{
    for (QAction *a : actions())
        if (a->objectName() == name)
            return a;
    // A command held to a part of the window is the part's action, still the window's child.
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void FrameWindow::holdCommandTo(const QString &name, QWidget *part)
{
    QAction *a = command(name);
    if (!a || !part || a->parent() != this)
        return;
    removeAction(a);
    part->addAction(a);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
}

void FrameWindow::setCommandEnabled(const QString &name, bool on)
{
    if (QAction *a = command(name))
        a->setEnabled(on);
}

QToolButton *FrameWindow::commandButton(const QString &name, const QString &objectName, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (QAction *a = command(name)) {
        // A tool button shows its action's text without the mnemonic: a caption's own key
        // (审核(&O)) is kept, so that Alt and the key press the button as on a push button.
        if (!QKeySequence::mnemonic(a->text()).isEmpty())
            a->setIconText(a->text());
        b->setDefaultAction(a);
    }
    return b;
}

void FrameWindow::attachPopup(QAbstractScrollArea *view)
{
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint &p) { m_popup->popup(view->viewport()->mapToGlobal(p)); });
}

bool FrameWindow::exportGrid(DataGrid *grid)
{
    // The window the messages go over; gone when the list closes during the export.
    const QPointer<QWidget> window = grid ? grid->window() : nullptr;
    ExportOptions o;
    o.openAfter = false;
    const ExportResult r = ExportGridToExcel(grid, o);
    if (r.ok)
        OpenDesktopUrl(QUrl::fromLocalFile(r.path));
    else
        SayIfExportFailed(window, r);
    SayIfTextsWereCut(window, r);
    return r.ok;
}

bool FrameWindow::allowed(const QString &right) { return right.isEmpty() || CheckRight(right, this); }

EditorDecl authorsEditor(const EditorDecl &editor, const AuthorOnly &author)
{
    if (author.field.isEmpty() || editor.lockedRow)
        return editor;
    EditorDecl e = editor;
    e.lockedRow = [field = author.field](const RowSet &rows, int row) {
        return rows.value(row, field).toLongLong() != clientContext().currentStaffId();
    };
    return e;
}

bool FrameWindow::authorOf(const AuthorOnly &rule, const RowSet &rows, int row, bool change)
{
    if (rule.field.isEmpty() || row < 0 || rows.value(row, rule.field).toLongLong() == clientContext().currentStaffId())
        return true;
    ShowMessage(this, change ? rule.changeText : rule.deleteText);
    return false;
}

void FrameWindow::runDeclared(const Command &c, bool listEmpty)
{
    if (c.needsRow && listEmpty)
        return;
    if (!allowed(c.right))
        return;
    if (c.run)
        c.run(*this);
}

void FrameWindow::reject()
{
    if (m_closed || !canClose())
        return;
    m_closed = true;
    closing();
    QDialog::reject();
    m_closed = false;
}

void FrameWindow::closeEvent(QCloseEvent *e)
{
    // QDialog lets a hidden dialog go without its reject(), and a child window of the main
    // window hides the form while it is minimised: its close (its own close box, 全部关闭,
    // the exit) must still ask for what was typed and run the closing hook.
    if (isVisible() || !childWindow()) {
        QDialog::closeEvent(e);
        return;
    }
    if (m_closed || !canClose()) {
        e->ignore();
        return;
    }
    m_closed = true;
    closing();
    m_closed = false;
    e->accept();
}

void FrameWindow::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // A list embedded in another window (a picker's bills) leaves Esc to that window:
        // closing itself only hid the list inside it. A form shown as a child window of the
        // main window closes with that child window.
        if (!ownsWindowKeys()) {
            e->ignore();
            return;
        }
        if (QMdiSubWindow *child = childWindow())
            child->close();
        else
            close();
        return;
    }
    // The windows' buttons are no default buttons (Enter in a box moves on rather than
    // saving), so a focused button would let Enter pass: the key the chain of boxes
    // brought to a save button presses it, as Space does, a bill's bar of tool buttons
    // among them. A check box keeps Enter from changing it.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QAbstractButton *b = qobject_cast<QPushButton *>(focusWidget());
        if (!b)
            b = qobject_cast<QToolButton *>(focusWidget());
        if (b && b->isEnabled() && b->isVisible() && b->window() == window()) {
            b->click();
            return;
        }
    }
    QDialog::keyPressEvent(e);
}

bool isReadOnlyBox(const QWidget *w)
{
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return e->isReadOnly();
    if (const auto *m = qobject_cast<const QPlainTextEdit *>(w))
        return m->isReadOnly();
    if (const auto *t = qobject_cast<const QTextEdit *>(w))
        return t->isReadOnly();
    if (const auto *s = qobject_cast<const QAbstractSpinBox *>(w))
        return s->isReadOnly();
    return false;
}

namespace {

// A widget Tab may stop at: one that takes the focus by Tab, shown and enabled in the
// window (a frame's window, or the frame standing in a child window of the main window),
// and no read-only box.
bool tabStop(const QWidget *window, const QWidget *w)
{
    return w && w != window && window->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
           !w->focusProxy() && w->isVisibleTo(window) && w->isEnabled() && !isReadOnlyBox(w);
}

// The next (previous) widget Tab stops at from w in window, read-only boxes passed.
QWidget *tabStopFrom(const QWidget *window, QWidget *w, bool next)
{
    for (QWidget *c = next ? w->nextInFocusChain() : w->previousInFocusChain(); c && c != w;
         c = next ? c->nextInFocusChain() : c->previousInFocusChain())
        if (tabStop(window, c))
            return c;
    return nullptr;
}

// A date or time box is one stop: Tab leaves it from any of its parts (the arrow keys
// go from part to part), where Qt's own box took a Tab for each part first.
class DateBoxTab : public QObject {
public:
    explicit DateBoxTab(QWidget *window) : QObject(window), m_window(window) { setObjectName(kName); }
    static constexpr const char *kName = "dateBoxTab";

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto *k = static_cast<QKeyEvent *>(e);
        const bool tab = k->key() == Qt::Key_Tab && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        const bool back = k->key() == Qt::Key_Backtab || (tab && (k->modifiers() & Qt::ShiftModifier));
        if (!tab && !back)
            return false;
        if (QWidget *to = tabStopFrom(m_window, static_cast<QWidget *>(o), !back))
            to->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }

private:
    QWidget *m_window;
};

// The window's multi-line boxes hand Tab on and its date boxes are one stop each
// (again for boxes made since).
void keysOfBoxes(QWidget *window)
{
    for (QPlainTextEdit *m : window->findChildren<QPlainTextEdit *>())
        m->setTabChangesFocus(true);
    for (QTextEdit *t : window->findChildren<QTextEdit *>())
        t->setTabChangesFocus(true);
    QObject *dateTab = window->findChild<QObject *>(QLatin1String(DateBoxTab::kName), Qt::FindDirectChildrenOnly);
    if (!dateTab)
        dateTab = new DateBoxTab(window);
    for (QDateTimeEdit *d : window->findChildren<QDateTimeEdit *>())
        d->installEventFilter(dateTab); // once: a filter installed again only moves to the front
}

// A window as it is first shown: the keys of its boxes, and with its focus on no box or
// on a read-only one it starts at the first box that takes the focus.
void openAtFirstStop(QWidget *window)
{
    keysOfBoxes(window);
    if (QWidget *f = window->focusWidget(); f && f != window && !isReadOnlyBox(f))
        return;
    if (QWidget *first = tabStopFrom(window, window, true))
        first->setFocus(Qt::OtherFocusReason);
}

} // namespace

bool FrameWindow::focusNextPrevChild(bool next)
{
    if (!ownsWindowKeys())
        return QDialog::focusNextPrevChild(next); // the window it stands in decides
    // The next stop along the focus chain, read-only boxes passed. A part that hands
    // its focus to a box inside it (a grid to its rows) is no stop of its own: Qt would
    // stop there going forward but not back, and the part, made before the boxes it
    // stands among, would pull Tab into it from wherever the chain has it.
    QWidget *from = focusWidget() ? focusWidget() : this;
    QWidget *to = tabStopFrom(this, from, next);
    if (!to)
        return QDialog::focusNextPrevChild(next);
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void FrameWindow::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_sized && isWindow() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        m_sized = true;
        const QSize need = size().expandedTo(minimumSizeHint());
        if (need != size())
            resize(need);
    }
    if (m_keysSet || !ownsWindowKeys())
        return;
    m_keysSet = true;
    openAtFirstStop(this);
}

void FrameWindow::keysOfNewBoxes() { keysOfBoxes(this); }

QMdiSubWindow *FrameWindow::childWindow() const
{
    return isWindow() ? nullptr : qobject_cast<QMdiSubWindow *>(parentWidget());
}

bool FrameWindow::ownsWindowKeys() const { return isWindow() || childWindow(); }

void chainFocus(QWidget *window, const QList<QWidget *> &parts)
{
    QList<QWidget *> stops;
    for (QWidget *part : parts) {
        if (!part)
            continue;
        for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
            if ((w == part || part->isAncestorOf(w)) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
                !w->focusProxy() && !stops.contains(w))
                stops << w;
    }
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

namespace {

void collectLaidOut(QLayout *layout, QList<QWidget *> &out);

void collectShown(QWidget *w, QList<QWidget *> &out)
{
    if (auto *split = qobject_cast<QSplitter *>(w)) {
        for (int i = 0; i < split->count(); ++i)
            collectShown(split->widget(i), out);
    } else if (w->metaObject() == &QWidget::staticMetaObject && w->layout()) {
        collectLaidOut(w->layout(), out);
    } else {
        out << w;
    }
}

void collectLaidOut(QLayout *layout, QList<QWidget *> &out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QLayout *inner = item->layout())
            collectLaidOut(inner, out);
        else if (QWidget *w = item->widget())
            collectShown(w, out);
    }
}

} // namespace

void chainFocusAsLaidOut(QWidget *window, QLayout *layout)
{
    QList<QWidget *> shown;
    collectLaidOut(layout, shown);
    chainFocus(window, shown);
}

void keepSideTreeNarrow(QSplitter *split)
{
    if (split->count() < 2)
        return;
    QList<int> sizes{kSideTreeWidth};
    for (int i = 1; i < split->count(); ++i)
        sizes << split->widget(i)->sizeHint().width();
    split->setStretchFactor(0, 0);
    split->setSizes(sizes);
}

// ---------------------------------------------------------------- FormCatalogue

namespace {
QVector<FormInfo> &catalogue()
{
    static QVector<FormInfo> forms;
    return forms;
}
} // namespace

void FormCatalogue::add(const FormInfo &info)
{
    for (FormInfo &f : catalogue())
        if (f.formClass == info.formClass) {
            f = info;
            return;
        }
    catalogue().append(info);
}

const QVector<FormInfo> &FormCatalogue::all() { return catalogue(); }

const FormInfo *FormCatalogue::find(const QString &formClass)
{
    for (const FormInfo &f : catalogue())
        if (f.formClass == formClass)
            return &f;
    return nullptr;
}

namespace {

// The keyboard of a hand-written dialog kept as in a frame's window: Tab and Shift+Tab
// pass over read-only boxes (a box that turns read-only later too), a multi-line box
// hands Tab on, and a dialog shown with its focus on no box or on a read-only one starts
// at the first box that takes the focus.
class KeyboardFlow : public QObject {
public:
    explicit KeyboardFlow(QDialog *dialog) : QObject(dialog), m_dialog(dialog) { dialog->installEventFilter(this); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_dialog && e->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            for (QWidget *w : m_dialog->findChildren<QWidget *>())
                if (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w) ||
                    qobject_cast<QAbstractSpinBox *>(w))
                    w->installEventFilter(this);
            openAtFirstStop(m_dialog);
            return false;
        }
        if (e->type() == QEvent::FocusIn && o != m_dialog) {
            auto *w = static_cast<QWidget *>(o);
            const Qt::FocusReason r = static_cast<QFocusEvent *>(e)->reason();
            if ((r == Qt::TabFocusReason || r == Qt::BacktabFocusReason) && isReadOnlyBox(w))
                if (QWidget *on = tabStopFrom(m_dialog, w, r == Qt::TabFocusReason))
                    QMetaObject::invokeMethod(
                        on,
                        [on = QPointer<QWidget>(on), r] {
                            if (on)
                                on->setFocus(r);
                        },
                        Qt::QueuedConnection);
        }
        return false;
    }

private:
    QDialog *m_dialog;
    bool m_shown = false;
};

} // namespace

void registerDeclaredForm(const FormInfo &info)
{
    FormInfo kept = info;
    if (info.factory)
        kept.factory = [made = info.factory](const FormRequest &r, QWidget *owner) -> QWidget * {
            QWidget *w = made(r, owner);
            if (auto *d = qobject_cast<QDialog *>(w); d && !qobject_cast<FrameWindow *>(w))
                new KeyboardFlow(d);
            return w;
        };
    FormCatalogue::add(kept);
    FormRegistry::registerForm(kept.formClass, kept.factory);
}

void setArguments(QObject *window, const QVariantMap &args)
{
    for (auto it = args.cbegin(); it != args.cend(); ++it)
        window->setProperty(it.key().toUtf8().constData(), it.value());
}

} // namespace vendrel::client::frames
