// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/billform.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/gridlayout.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/readahead.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/detailgrid.h"
#include "client/frames/fieldcontrols.h"
#include "client/frames/pickers.h"
#include "client/frames/recordeditor.h"
#include "client/session/appsrvdisp.h"
#include "common/billversion.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <deque>

namespace vendrel::client::frames {

namespace {
const QString kAskDeleteBill = QStringLiteral("是否确定删除当前单据？");
const QString kNewBill = QStringLiteral("newBill");
const QString kSave = QStringLiteral("save");
const QString kAudit = QStringLiteral("audit");
const QString kUnaudit = QStringLiteral("unaudit");
const QString kPrint = QStringLiteral("print");

bool isPickerField(const BillDecl &d, const QString &field)
{
    for (const BillPicker &p : d.pickers)
        if (p.field == field)
            return true;
    return false;
}
} // namespace

QVariantList billMasterRequest(const BillDecl &b, int headerMode, qint64 billId, const QString &columns,
                               const QString &values, int inserts, int updates, int deletes, bool audit,
                               const QStringList &tail, std::optional<qint64> version)
{
    QVariantList r = requestOf(
        {QString::number(b.family), QString::number(b.kind), QString::number(headerMode), QString::number(billId),
         b.key, columns, values, QString::number(inserts), QString::number(updates), QString::number(deletes),
         QString::number(clientContext().currentStaffId()), audit ? QStringLiteral("1") : QStringLiteral("0")});
    // requestOf closes the array with one empty element: the tail goes before it.
    r.removeLast();
    for (const QString &t : tail.isEmpty() ? QStringList{QString()} : tail)
        r.append(t);
    // The families' tails end before the version's element; one reaching it would be
    // read as a version, so none is sent with it.
    if (version && r.size() <= billversion::kSaveElement) {
        while (r.size() < billversion::kSaveElement)
            r.append(QString());
        r.append(QString::number(*version));
    }
    r.append(QString());
    return r;
}

int billHeaderMode(qint64 billId, const QString &assignments)
{
    if (billId == 0)
        return 1;
    return assignments.isEmpty() ? 0 : 2;
}

BillOpening billOpeningOf(const BillDecl &d, const QVariantMap &args)
{
    BillOpening o = billOpening(args);
    for (auto it = args.cbegin(); it != args.cend(); ++it) {
        if (o.id == 0 && !d.key.isEmpty() && it.key().compare(d.key, Qt::CaseInsensitive) == 0)
            o.id = it.value().toLongLong();
        if (it.key() == QLatin1String("ViewOnly") && it.value().toInt() != 0)
            o.viewOnly = true;
    }
    return o;
}

BillForm::BillForm(const BillDecl &decl, const BillOpening &opening, QWidget *owner)
    : FrameWindow(owner), m_decl(decl), m_rights(Rights::item(decl.rightItem)), m_id(opening.id),
      m_viewOnly(opening.viewOnly), m_detail(new DetailGrid(decl.detail, this)), m_titleBar(new QHBoxLayout)
{
    setObjectName(decl.formClass);
    // Another bill begins only by 新单 (or a bill loaded): a refused save after a lost one
    // (the server's "done before") keeps the lost save's key, so that saving once more
    // never writes the bill twice.
    m_saveKey.keepAfterRefusals();
    if (!decl.changeRight.isEmpty())
        m_rights.change = decl.changeRight;
    setWindowTitle(m_viewOnly && !decl.viewOnlyCaption.isEmpty() ? decl.viewOnlyCaption : decl.caption);
    if (!decl.heading.isEmpty()) {
        auto *heading = new QLabel(decl.heading, this);
        heading->setObjectName(QStringLiteral("Label25"));
        m_titleBar->addWidget(heading);
    }
    m_detail->setVisible(decl.detail.query > 0); // a bill of a header only
    m_header.fields = decl.header;
    for (EditorField &f : m_header.fields)
        if (isPickerField(decl, f.field))
            f.kind = FieldKind::Lookup; // the chosen id, none sent as null
    m_header.insertValues = decl.insertValues;
    readAhead();

    const bool plain = decl.mode == BillMode::Plain;
    if (decl.mode == BillMode::Entry && !decl.closeAfterSave) // a form that closes after its save makes one bill
        addCommand(kNewBill, QStringLiteral("新单(&N)"), {}, [this] { startNewBill(); });
    addCommand(kSave,
               plain                          ? QStringLiteral("保存")
               : decl.mode == BillMode::Entry ? QStringLiteral("保存新增(&S)")
                                              : QStringLiteral("保存(&S)"),
               QKeySequence(Qt::CTRL | Qt::Key_S), [this] {
                   if (!m_decl.rightsOnClick || allowed(m_id == 0 ? m_rights.add : m_rights.change))
                       save();
               });
    const QString auditCaption = !m_decl.auditCaption.isEmpty() ? m_decl.auditCaption
                                 : plain                        ? QStringLiteral("审核")
                                                                : QStringLiteral("审核(&O)");
    addCommand(kAudit, auditCaption, {}, [this] {
        if (allowed(m_decl.auditRight))
            save(true);
    });
    if (plain) {
        addCommand(kUnaudit, QStringLiteral("反审核"), {}, [this] {
            if (allowed(m_decl.unauditRight))
                unaudit();
        });
        addStandardCommand(cmd::remove, [this] {
            if (allowed(m_rights.remove))
                deleteBill();
        });
        if (decl.print)
            addCommand(kPrint, QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
                if (m_id > 0)
                    m_decl.print(m_id, this);
            });
    }
    for (const Command &c : decl.commands) {
        addCommand(c.name, c.caption, c.shortcut, [this, c] { runDeclared(c, m_detail->rows().isEmpty()); });
        // 全部删除 (Shift+Del) clears the rows: its key is the grid's, as in the rows' popup.
        if (c.shortcut == QKeySequence(Qt::SHIFT | Qt::Key_Delete))
            holdCommandTo(c.name, m_detail->grid());
    }
    QAction *quit = addStandardCommand(
        cmd::close, [this] { close(); }, false);
    if (!decl.closeCaption.isEmpty())
        quit->setText(decl.closeCaption);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(m_titleBar);
    auto *bar = new QHBoxLayout;
    if (plain)
        lay->addLayout(bar);
    auto *grid = new QGridLayout;
    buildHeader(this, grid);
    lay->addLayout(grid);
    lay->addWidget(m_detail, 1);
    if (decl.detail.query <= 0)
        lay->addStretch(1); // a bill of a header only: the room under it, not round its title
    QWidget *panel = decl.panel ? decl.panel(*this) : nullptr;
    if (panel)
        lay->addWidget(panel);
    // The operator's columns over those the panel's choosers and buttons set up.
    if (decl.ownColumns)
        ConfigureGridColumns(0, columnsSavedAs(), m_detail->grid());
    if (!plain)
        lay->addLayout(bar);
    buildBar(bar);
    if (decl.totals) {
        // At the end of the title bar, after what the hooks put there.
        m_totalLabel = new QLabel(QStringLiteral("合计金额："), this);
        m_totalLabel->setObjectName(QStringLiteral("LBTotal"));
        m_titleBar->addStretch();
        m_titleBar->addWidget(m_totalLabel);
        connect(&m_detail->rows(), &RowSet::rowsRemoved, this, [this] { showTotals(); });
    }

    // Tab goes as the window reads: the title bar's choices, the header, the rows, the
    // strip under them, the buttons. (The grid, made first, led the way before.)
    const auto widgetsOf = [](QLayout *l) {
        QList<QWidget *> out;
        for (int i = 0; i < l->count(); ++i)
            if (QWidget *w = l->itemAt(i)->widget())
                out << w;
        return out;
    };
    QList<QWidget *> order = widgetsOf(m_titleBar);
    for (QWidget *c : std::as_const(m_controls))
        order << c;
    order << m_detail << panel << widgetsOf(bar);
    chainFocus(this, order);

    connect(m_detail->grid(), &DataGrid::currentRowChanged, this, [this](int row) { rowEntered(row); });
    m_detail->grid()->view()->installEventFilter(this); // Esc on a refused row
    // A row is posted as each of its cells is left, for another cell of the row or for
    // a box outside the rows, so that its rules and the totals follow every cell typed.
    // (A box of the form, also of one shown in a child window of the main window; not
    // another window, a picker's or a message's.)
    QTableView *view = m_detail->grid()->view();
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &now, const QModelIndex &before) {
                if (now.row() == before.row() && now.column() != before.column())
                    cellLeft();
            });
    connect(qApp, &QApplication::focusChanged, this, [this, view](QWidget *old, QWidget *now) {
        const auto inRows = [view](const QWidget *w) { return w && (w == view || view->isAncestorOf(w)); };
        if (inRows(old) && now && !inRows(now) && isAncestorOf(now))
            cellLeft();
    });
    if (!decl.minimumSize.isEmpty())
        setMinimumSize(decl.minimumSize);
    resize(decl.minimumSize.isEmpty() ? QSize(640, 480) : decl.minimumSize);
    // Commands follow the rights from the start, before the bill is loaded.
    applyState();
}

// The window's boxes outlive this part of it: one that loses the focus as the window
// goes (hidden and deactivated by the base class's destructor) would call the form's
// hooks on a form already taken down.
BillForm::~BillForm()
{
    disconnect(qApp, nullptr, this, nullptr);
    for (QObject *c : findChildren<QObject *>())
        disconnect(c, nullptr, this, nullptr);
    for (QWidget *c : std::as_const(m_controls))
        if (c)
            c->removeEventFilter(this);
}

QString BillForm::columnsSavedAs() const
{
    return m_decl.columnsSavedAs.isEmpty() ? m_decl.caption : m_decl.columnsSavedAs;
}

QList<ListRead> BillForm::loadReads() const
{
    QList<ListRead> reads;
    if (m_id > 0)
        reads << queryRead(headerRequest());
    if (m_decl.detail.query > 0)
        reads << queryRead(queryRequest(0, 0, m_decl.detail.query, 1, rowsCondition()));
    if (m_id <= 0 && m_decl.codeKind >= 0)
        reads << billCodePreviewRead(m_decl.codeKind);
    if (m_decl.readsAhead)
        reads << m_decl.readsAhead();
    return reads;
}

void BillForm::readAhead()
{
    // The header's lookup lists, the operator's columns, the bill's header and rows, a
    // new bill's code and what the form's hooks read as the bill opens wait for no
    // answer of one another: they go together.
    QList<EditorField> lookups;
    for (const EditorField &f : m_decl.header)
        if (!isPickerField(m_decl, f.field))
            lookups << f;
    QList<ListRead> reads = lookupReads(lookups);
    if (m_decl.ownColumns)
        reads << queryRead(ownColumnChoiceRequest(columnsSavedAs(), m_detail->grid()->objectName()));
    reads << loadReads();
    m_opening = std::make_unique<ReadAhead>(std::move(reads));
    // A form shown as it is made takes them in its first showing, before the event loop
    // runs again; one shown later reads anew, not answers of then.
    if (m_opening->waiting() > 0)
        QTimer::singleShot(0, this, [this] { m_opening.reset(); });
}

void BillForm::buildHeader(QWidget *host, QGridLayout *grid)
{
    const int columns = qMax(1, m_decl.headerColumns);
    for (int i = 0; i < m_decl.header.size(); ++i) {
        const EditorField &f = m_decl.header[i];
        QWidget *c = nullptr;
        const BillPicker *picker = nullptr;
        for (const BillPicker &p : m_decl.pickers)
            if (p.field == f.field)
                picker = &p;
        if (picker) {
            auto *box = new PickerCombo(picker->profile(*this), host);
            box->setObjectName(f.field);
            box->setEnabled(!f.readOnly);
            if (!picker->next.isEmpty())
                box->setNextField([this, i] { return nextOf(i); });
            if (!picker->afterPick.isEmpty())
                box->setPickedField([this, field = picker->afterPick]() -> QWidget * {
                    QWidget *w = control(field);
                    return w && w->isEnabled() ? w : nullptr;
                });
            m_next.insert(f.field, picker->next);
            c = box;
        } else {
            c = makeFieldControl(f, host);
        }
        m_controls << c;
        const int row = i / columns, col = (i % columns) * 2;
        if (f.kind != FieldKind::Check && !f.label.isEmpty()) {
            grid->addWidget(fieldCaptionLabel(f, host), row, col);
        }
        grid->addWidget(c, row, col + 1);
        watch(i);
    }
    // The boxes' columns share the width alike: a column of drop-down boxes alone
    // (the partner's among them) kept only what its boxes asked for.
    for (int col = 0; col < columns; ++col)
        grid->setColumnStretch(col * 2 + 1, 1);
}

void BillForm::buildBar(QHBoxLayout *bar)
{
    const bool plain = m_decl.mode == BillMode::Plain;
    if (!plain)
        bar->addStretch();
    if (m_decl.mode == BillMode::Entry && m_decl.print) {
        m_printBox = new QCheckBox(m_decl.printBoxCaption, this);
        m_printBox->setObjectName(QStringLiteral("printBox"));
        bar->addWidget(m_printBox);
    }
    for (const QString &c : {kNewBill, kSave, kAudit, kUnaudit, cmd::remove, kPrint, cmd::close})
        if (command(c))
            bar->addWidget(commandButton(c, c + QStringLiteral("Button"), this));
    if (plain)
        bar->addStretch();
}

// A user's change of a field reaches the fieldChanged hook; the form's own fills do not.
void BillForm::watch(int i)
{
    QWidget *c = m_controls[i];
    c->installEventFilter(this);
    if (auto *p = qobject_cast<PickerCombo *>(c)) {
        connect(p, &PickerCombo::picked, this, [this, i] { changed(i); });
        if (p->lineEdit())
            connect(p->lineEdit(), &QLineEdit::editingFinished, this, [this, i] { changed(i); });
    } else if (auto *cb = qobject_cast<QComboBox *>(c)) {
        connect(cb, &QComboBox::currentIndexChanged, this, [this, i] { changed(i); });
    } else if (auto *e = qobject_cast<QLineEdit *>(c)) {
        connect(e, &QLineEdit::editingFinished, this, [this, e, i] {
            e->setModified(false); // its change has run (see save)
            changed(i);
        });
    } else if (auto *b = qobject_cast<QCheckBox *>(c)) {
        connect(b, &QCheckBox::toggled, this, [this, i] { changed(i); });
    } else if (auto *d = qobject_cast<QDateEdit *>(c)) {
        connect(d, &QDateEdit::dateChanged, this, [this, i] { changed(i); });
    }
}

void BillForm::changed(int i)
{
    if (m_filling)
        return;
    if (m_decl.fieldChanged)
        m_decl.fieldChanged(*this, m_decl.header[i].field);
    showTotals();
}

void BillForm::showTotals()
{
    if (m_decl.totals && m_totalLabel)
        m_totalLabel->setText(m_decl.totals(*this));
}

int BillForm::fieldIndex(const QString &field) const
{
    for (int i = 0; i < m_decl.header.size(); ++i)
        if (m_decl.header[i].field == field)
            return i;
    return -1;
}

// The control Enter moves to: the picker's declared next field (by field or object
// name), else the next header control that takes the focus.
QWidget *BillForm::nextOf(int i) const
{
    // A field that hands on to the rows (its enterDetail names the bill's rows table).
    if (const QString &rows = m_decl.header[i].enterDetail;
        !rows.isEmpty() && rows.compare(m_decl.detail.table, Qt::CaseInsensitive) == 0 && m_detail->grid()->isEnabled())
        return m_detail->grid();
    // The last box of the header hands on to the save button while the bill can be saved.
    if (m_decl.header[i].enterToSave)
        for (const QString &name : {kSave, kAudit})
            if (auto *b = findChild<QWidget *>(name + QStringLiteral("Button")); b && b->isEnabled() && b->isVisibleTo(this))
                return b;
    const QString next = m_next.value(m_decl.header[i].field);
    if (!next.isEmpty()) {
        QWidget *w = control(next);
        if (!w)
            w = findChild<QWidget *>(next);
        if (w && w->isEnabled())
            return w;
    }
    for (int k = 1; k < m_controls.size(); ++k) {
        QWidget *w = m_controls[(i + k) % m_controls.size()];
        if (w && w->isEnabled() && w->isVisibleTo(const_cast<BillForm *>(this)))
            return w;
    }
    return nullptr;
}

bool BillForm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (o == m_detail->grid()->view() && k->key() == Qt::Key_Escape &&
            (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && restoreRefusedRow())
            return true;
        const int i = m_controls.indexOf(qobject_cast<QWidget *>(o));
        if (i >= 0 && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !qobject_cast<PickerCombo *>(o) &&
            !qobject_cast<QPlainTextEdit *>(o)) {
            if (auto *e2 = qobject_cast<QLineEdit *>(o))
                emit e2->editingFinished();
            if (QWidget *next = nextOf(i))
                next->setFocus();
            return true;
        }
    }
    return FrameWindow::eventFilter(o, e);
}

QWidget *BillForm::control(const QString &field) const { return m_controls.value(fieldIndex(field)); }

PickerCombo *BillForm::picker(const QString &field) const { return qobject_cast<PickerCombo *>(control(field)); }

QString BillForm::value(const QString &field) const
{
    const QWidget *c = control(field);
    return c ? controlText(c) : QString();
}

QString BillForm::tooLong(const QString &field) const
{
    for (const EditorField &e : m_decl.header)
        if (e.field.compare(field, Qt::CaseInsensitive) == 0)
            return tooLongRefusal(e, value(field));
    return {};
}

void BillForm::setValue(const QString &field, const QString &value)
{
    if (QWidget *c = control(field)) {
        const bool was = m_filling;
        m_filling = true;
        setControlText(c, value);
        m_filling = was;
    }
}

void BillForm::setChosen(const QString &field, qint64 id, const QString &text)
{
    if (PickerCombo *p = picker(field)) {
        const bool was = m_filling;
        m_filling = true;
        p->setChosen(id, text);
        m_filling = was;
    }
}

void BillForm::previewBillCode(int kind)
{
    m_previewKind = kind;
    m_preview = PreviewBillCode(kind);
    m_previewRead = workstationNow();
    m_previewWrites = callsThatMayWrite();
    setValue(QStringLiteral("billcode"), m_preview);
}

// The window brought to the front right after its code was read (as it first shows) with
// nothing written from here since: a read now would answer the same but for a code another
// workstation took within that moment, as it may right after any read.
bool BillForm::previewStillFresh() const
{
    constexpr qint64 kFreshMs = 5000;
    const qint64 age = m_previewRead.isValid() ? m_previewRead.msecsTo(workstationNow()) : -1;
    return m_previewWrites == callsThatMayWrite() && age >= 0 && age < kFreshMs;
}

bool BillForm::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate && m_previewKind >= 0 && m_id <= 0 && !m_viewOnly &&
        value(QStringLiteral("billcode")) == m_preview && !previewStillFresh()) {
        const QString next = PreviewBillCode(m_previewKind);
        if (!next.isEmpty()) {
            m_previewRead = workstationNow();
            m_previewWrites = callsThatMayWrite();
        }
        if (!next.isEmpty() && next != m_preview) {
            m_preview = next;
            setValue(QStringLiteral("billcode"), next);
        }
    }
    return FrameWindow::event(e);
}

void BillForm::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    if (m_loaded)
        return;
    m_loaded = true;
    // In the rows Enter goes on to the next cell as Tab does, and from the last cell
    // into a new row where the rows are typed (the cells' delegates are the hooks' by now).
    new EnterMovesToNextCell(m_detail->grid()->view(), [this] { m_detail->addTypedRow(); });
    // What was read ahead serves this opening alone.
    const std::unique_ptr<ReadAhead> ahead = std::move(m_opening);
    load();
}

void BillForm::focusFirstBox()
{
    QWidget *first = m_decl.firstFocus.isEmpty() ? nullptr : control(m_decl.firstFocus);
    if (!first || !first->isEnabled())
        first = nullptr;
    for (int i = 0; !first && i < m_controls.size(); ++i)
        if (QWidget *c = m_controls[i]; c && c->isEnabled() && c->isVisibleTo(this) && !isReadOnlyBox(c))
            first = c;
    if (!first && m_detail->isVisibleTo(this) && m_detail->grid()->isEnabled())
        first = m_detail->grid()->view();
    if (!first)
        return;
    first->setFocus(Qt::OtherFocusReason);
    if (auto *e = qobject_cast<QLineEdit *>(first))
        e->end(false);
    else if (auto *p = qobject_cast<PickerCombo *>(first); p && p->lineEdit())
        p->lineEdit()->end(false);
}

QStringList BillForm::values() const
{
    QStringList out;
    for (const QWidget *c : m_controls)
        out << controlText(c);
    return withDerived(m_header.fields, out);
}

bool BillForm::isChanged() const
{
    return !sameRecord(m_header.fields, values(), m_remembered) || m_detail->hasChanges();
}

void BillForm::startNewBill()
{
    m_id = 0;
    m_saveKey.forget(); // another bill: a lost save of the last one is not its own
    load();
}

QVariantList BillForm::headerRequest() const
{
    return queryRequest(0, 0, m_decl.query, 1,
                        QStringLiteral(" a.") + m_decl.key + QLatin1Char('=') + QString::number(m_id));
}

QString BillForm::rowsCondition() const
{
    return QStringLiteral(" a.") + m_decl.detail.link + QLatin1Char('=') + QString::number(m_id) + m_decl.rowsCondition;
}

void BillForm::load()
{
    // The header, the rows, a new bill's code and the hooks' own reads go together
    // (nothing is sent again of what the opening read ahead).
    const ReadAhead ahead(loadReads());
    m_filling = true;
    m_state = 0;
    m_code.clear();
    m_version.reset();
    m_previewKind = -1; // a new bill previews its code again
    m_loadFailed = false;
    if (m_id > 0) {
        RowSet head;
        m_loadFailed = !OpenQuery(head, headerRequest()) || head.isEmpty();
        if (!m_loadFailed) {
            for (int i = 0; i < m_decl.header.size(); ++i) {
                const EditorField &f = m_decl.header[i];
                if (auto *p = qobject_cast<PickerCombo *>(m_controls[i]))
                    p->setChosen(head.value(0, f.field).toLongLong(), head.value(0, f.displayField).toString());
                else
                    setControlText(m_controls[i], textOfValue(f, head.value(0, f.field)));
            }
            m_code = head.value(0, m_decl.codeField).toString();
            m_state = head.value(0, m_decl.stateField).toInt();
            if (const int v = head.fieldIndex(QString::fromLatin1(billversion::kColumn)); v >= 0)
                m_version = head.value(0, v).toLongLong();
        }
        m_loadFailed = !reloadRows() || m_loadFailed;
        applyState();
        focusFirstBox();
        if (!m_loadFailed && m_decl.loaded)
            m_decl.loaded(*this, head); // may narrow what applyState enabled
    } else {
        for (int i = 0; i < m_decl.header.size(); ++i) {
            if (auto *p = qobject_cast<PickerCombo *>(m_controls[i]))
                p->setChosen(0, QString());
            else
                setControlText(m_controls[i], m_decl.header[i].initial);
        }
        // A new bill has no rows yet, but its rows' columns come with their read: without
        // them no row could be typed, chosen or scanned, so the bill is not offered.
        m_loadFailed = !reloadRows();
        applyState();
        focusFirstBox();
        if (!m_loadFailed && m_decl.codeKind >= 0)
            previewBillCode(m_decl.codeKind);
        if (!m_loadFailed && m_decl.newBill)
            m_decl.newBill(*this); // may narrow what applyState enabled
    }
    if (m_printBox && !(m_decl.printRight.isEmpty() || HasRight(m_decl.printRight)))
        m_printBox->setChecked(false);
    m_remembered = values();
    // After the remembered values: a total the rows change (a discount that is their
    // sum) is a change of the bill's header.
    showTotals();
    m_filling = false;
    if (!m_loadFailed)
        return;
    ShowMessage(this, kBillNotLoaded);
    // A new bill that could not be read holds nothing to look at: the form goes, once it
    // runs (it may be opening modally), and is opened again once the server answers.
    if (m_id == 0)
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
}

bool BillForm::reloadRows()
{
    const bool ok = m_detail->loadWhere(rowsCondition());
    m_rowStorage = -1;
    m_refusedStorage = -1;
    rowEntered(m_detail->rows().currentRow());
    return ok;
}

void BillForm::applyState()
{
    const bool open = m_state == 0 && !m_viewOnly && !m_loadFailed;
    for (int i = 0; i < m_controls.size(); ++i)
        if (m_controls[i])
            m_controls[i]->setEnabled(open && !m_decl.header[i].readOnly &&
                                      !(m_id > 0 && m_decl.header[i].lockedWhenSaved));
    m_detail->setEditable(open);
    const bool mayWrite = m_id == 0 ? (m_rights.add.isEmpty() || HasRight(m_rights.add))
                                    : (m_rights.change.isEmpty() || HasRight(m_rights.change));
    const bool mayAudit = m_decl.auditRight.isEmpty() || HasRight(m_decl.auditRight);
    setCommandEnabled(kSave, open && (m_decl.rightsOnClick || mayWrite));
    setCommandEnabled(kAudit, open && (m_decl.rightsOnClick || mayAudit));
    if (command(kUnaudit))
        setCommandEnabled(kUnaudit, m_state != 0 && !m_viewOnly &&
                                        (m_decl.unauditRight.isEmpty() || HasRight(m_decl.unauditRight)));
    if (command(cmd::remove))
        setCommandEnabled(cmd::remove, open && m_id > 0 && (m_rights.remove.isEmpty() || HasRight(m_rights.remove)));
    if (command(kPrint))
        setCommandEnabled(kPrint, m_id > 0);
    if (m_printBox)
        m_printBox->setEnabled(m_decl.printRight.isEmpty() || HasRight(m_decl.printRight));
}

// ---------------------------------------------------------------- row post

void BillForm::rowEntered(int row)
{
    RowSet &rows = m_detail->rows();
    if (m_rowStorage >= 0 && m_rowStorage < rows.storageCount()) {
        const int left = rows.rowOfStorage(m_rowStorage);
        if (left >= 0 && left != row && rowDiffers(m_rowStorage) && !postRow(left))
            return; // postRow made the refused row current again
    }
    m_rowStorage = row >= 0 && row < rows.rowCount() ? rows.storageRow(row) : -1;
    m_rowValues = m_rowStorage >= 0 ? rows.storageValues(m_rowStorage) : QVector<QVariant>{};
}

void BillForm::cellLeft()
{
    RowSet &rows = m_detail->rows();
    const int row = rows.currentRow();
    if (m_filling || row < 0 || m_rowStorage < 0 || rows.storageRow(row) != m_rowStorage ||
        rows.storageValues(m_rowStorage) == m_rowValues)
        return;
    if (m_decl.rowPost) {
        postRow(row);
        return;
    }
    m_rowValues = rows.storageValues(m_rowStorage);
    showTotals();
}

bool BillForm::rowDiffers(int storageRow) const
{
    return m_decl.rowPost && m_detail->rows().storageValues(storageRow) != m_rowValues;
}

bool BillForm::postRow(int row)
{
    RowSet &rows = m_detail->rows();
    if (row < 0 || row >= rows.rowCount())
        return true;
    const QString why = m_decl.rowPost ? m_decl.rowPost(*this, row) : QString();
    const int storage = rows.storageRow(row);
    if (why.isEmpty()) {
        if (storage == m_rowStorage)
            m_rowValues = rows.storageValues(m_rowStorage);
        if (storage == m_refusedStorage)
            m_refusedStorage = -1;
        showTotals();
        return true;
    }
    // What the row held when it was entered or last posted (known for the current row;
    // a row refused again keeps what it held before its first refusal).
    if (storage != m_refusedStorage) {
        m_refusedStorage = storage;
        m_refusedValues = storage == m_rowStorage ? m_rowValues : QVector<QVariant>{};
    }
    if (rows.currentRow() != row)
        rows.setCurrentRow(row); // enters rowEntered again
    m_rowStorage = rows.storageRow(row);
    m_rowValues = {}; // still to be posted
    ShowMessage(this, why);
    // The clerk corrects the row where it stands: the focus goes back to its cell, also
    // when the row was left for a box or a button outside the rows, where the next Enter
    // would have pressed a button over a row still refused. Queued: a focus leaving the
    // rows is still on its way.
    QMetaObject::invokeMethod(
        this,
        [view = QPointer<QTableView>(m_detail->grid()->view())] {
            if (view && view->isVisible() && !view->isAncestorOf(QApplication::focusWidget()))
                view->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
    return false;
}

// Esc in the rows on a row its rules refused gives the change up, as Esc in a cell
// gives up the cell: the row as it was entered or last posted, and the bill stays open
// (Esc anywhere else still closes the window).
bool BillForm::restoreRefusedRow()
{
    RowSet &rows = m_detail->rows();
    const int row = rows.currentRow();
    if (m_refusedStorage < 0 || m_refusedValues.isEmpty() || row < 0 || rows.storageRow(row) != m_refusedStorage ||
        m_refusedStorage >= rows.storageCount())
        return false;
    const QVector<QVariant> values = m_refusedValues;
    m_refusedStorage = -1;
    m_filling = true; // no cell left by the restore posts the row
    for (int f = 0; f < values.size() && f < rows.fieldCount(); ++f)
        if (rows.value(row, f) != values[f])
            rows.setValue(row, f, values[f]);
    m_filling = false;
    m_rowStorage = rows.storageRow(row);
    m_rowValues = rows.storageValues(m_rowStorage);
    showTotals();
    return true;
}

int BillForm::repostRows()
{
    RowSet &rows = m_detail->rows();
    const int current = rows.currentRow();
    const int keep = current >= 0 ? rows.storageRow(current) : -1;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (!postRow(r))
            return r;
    if (keep >= 0 && rows.rowOfStorage(keep) >= 0)
        rows.setCurrentRow(rows.rowOfStorage(keep));
    return -1;
}

// ---------------------------------------------------------------- save

bool BillForm::save(bool audit)
{
    if (m_state != 0 || m_viewOnly)
        return false;
    if (m_loadFailed) {
        ShowMessage(this, kBillNotLoaded);
        return false;
    }
    // What is still being typed in a row's cell belongs to the row (保存 and its shortcut
    // leave the focus in the cell).
    m_detail->grid()->commitOpenEditor();
    // So is what is still being typed in a header box: its change runs as when the box is
    // left (a whole-bill discount carried into the rows, a member card's customer taken).
    if (auto *box = qobject_cast<QLineEdit *>(focusWidget()); box && box->isModified() && m_controls.contains(box))
        emit box->editingFinished();
    // So is a name typed into a picker and not picked: the box is settled as leaving it
    // settles it, never saved as no choice while it shows the name. A box whose own check
    // (a new customer's offer answered No, a quick add given up) ends without a choice
    // stops the save there, the box focused and nothing sent.
    for (QWidget *c : m_controls)
        if (auto *p = qobject_cast<PickerCombo *>(c); p && !p->settle()) {
            p->setFocus();
            return false;
        }
    const int current = m_detail->rows().currentRow();
    if (current >= 0 && m_rowStorage >= 0 && rowDiffers(m_rowStorage) && !postRow(current))
        return false;
    // Number boxes repaired as when they are left: a save by its shortcut leaves none.
    for (int i = 0; i < m_controls.size(); ++i)
        if (auto *box = qobject_cast<QLineEdit *>(m_controls[i]); box && m_decl.header[i].repairBeforeSave)
            repairNumber(m_decl.header[i], box);
    QStringList now = values();
    int bad = -1;
    bool rowsNamed = false; // a hook's refusal names the rows (kDetailField)
    QString why;
    if (m_decl.beforeFieldChecks) {
        QString field;
        why = m_decl.beforeFieldChecks(*this, audit, &field);
        bad = fieldIndex(field);
        rowsNamed = !why.isEmpty() && field == kDetailField;
        if (why.isEmpty())
            now = values(); // what the hook put right (a number box) is what the checks see
    }
    if (why.isEmpty())
        why = checkFields(m_header, now, &bad);
    if (why.isEmpty()) {
        m_detail->dropEmptyRows();
        why = m_detail->validate();
    }
    if (why.isEmpty() && m_decl.beforeSave) {
        QString field;
        why = m_decl.beforeSave(*this, audit, &field);
        if (!why.isEmpty()) {
            bad = fieldIndex(field);
            rowsNamed = field == kDetailField;
        }
        else
            now = values(); // what the hook filled in (a looked-up id) goes with the save
    }
    if (!why.isEmpty()) {
        ShowMessage(this, why);
        if (bad >= 0 && m_controls.value(bad))
            m_controls[bad]->setFocus();
        else if (rowsNamed)
            m_detail->grid()->setFocus();
        return false;
    }
    QString columns, assignments;
    if (m_id == 0) {
        const QVariantList ins = insertRequest(m_header, m_decl.table, m_decl.key, now);
        columns = ins.value(1).toString();
        assignments = ins.value(2).toString();
    } else {
        assignments = setList(m_header, now, m_remembered);
    }
    // A bill whose audit is a step of its own (the delivery registration's 转入审核) names
    // that step's kind in its property "auditKind".
    BillDecl sent = m_decl;
    if (audit && property("auditKind").isValid())
        sent.kind = property("auditKind").toInt();
    BillDocument doc;
    if (m_decl.document) {
        doc = m_decl.document(*this);
        if (doc.unreadable) {
            ShowMessage(this, doc.refusal.isEmpty() ? kSaveFailed : doc.refusal);
            return false;
        }
        sent.family = 0;
    }
    ClearBatch();
    m_detail->buildChangeLists();
    const DetailBatch &b = detailBatch();
    if (m_id > 0 && assignments.isEmpty() && b.insertCount + b.updateCount + b.deleteCount == 0 && !audit &&
        doc.name.isEmpty()) {
        ClearBatch();
        // Nothing to save: an editor has saved it all and closes, as after a save.
        if (m_decl.mode == BillMode::Edit) {
            setProperty("saved", true);
            afterSuccess(false);
        }
        return true;
    }
    const int headerMode = billHeaderMode(m_id, assignments);
    const QStringList tail = m_decl.document     ? QStringList{doc.name}
                             : m_decl.masterTail ? m_decl.masterTail(*this)
                                                 : QStringList();
    const std::optional<qint64> version = m_id > 0 ? m_version : std::nullopt;
    QVariant master = billMasterRequest(sent, headerMode, m_id, columns, assignments, b.insertCount, b.updateCount,
                                        b.deleteCount, audit, tail, version);
    QVariant ins = requestArray(b.insertStrings()), upd = requestArray(b.updateStrings()),
             del = requestArray(b.deleteStrings());
    const int inserts = b.insertCount, updates = b.updateCount, deletes = b.deleteCount;
    const bool withDocument = bool(m_decl.document);
    QVariant bytes = doc.name.isEmpty() ? QVariant() : QVariant(doc.bytes);
    // A save is the save of that bill however often it is sent, changed or not, until
    // it is answered: its answer lost, the server may have written it. So is a change of
    // a saved bill: its new rows, sent again with another figure, would be added twice
    // (a quoting row selling its source twice).
    const auto send = [&](const std::function<qint32(AppSrvDisp &, QVariant &)> &call) {
        return callServer(m_saveKey, call);
    };
    const auto answered = [&](const WriteAnswer &a) {
        if (m_decl.answered)
            m_decl.answered(*this, audit, a);
        if (!a.ok && !m_decl.refusalFocus.isEmpty())
            if (QWidget *box = control(m_decl.refusalFocus))
                box->setFocus();
    };
    WriteAnswer a = send([&](AppSrvDisp &d, QVariant &res) {
        return withDocument ? d.AA_EditBillDoc(master, ins, upd, del, bytes, res)
                            : d.AA_EditBill(master, ins, upd, del, res);
    });
    ClearBatch();
    answered(a);
    QStringList retryTail;
    if (!a.ok && !a.raised && m_decl.refused && m_decl.refused(*this, a, &retryTail)) {
        if (retryTail.isEmpty())
            return false;
        master = billMasterRequest(sent, headerMode, m_id, columns, assignments, inserts, updates, deletes, audit,
                                   retryTail, version);
        a = send([&](AppSrvDisp &d, QVariant &res) { return d.AA_EditBill(master, ins, upd, del, res); });
        ClearBatch();
        answered(a);
    }
    if (!reportWrite(this, a, m_decl.failedText.isEmpty() ? kSaveFailed : m_decl.failedText)) {
        reloadWhenStale(a);
        return false;
    }
    if (m_id == 0)
        m_id = a.number(2);
    setProperty("saved", true);
    afterSuccess(audit);
    return true;
}

void BillForm::afterSuccess(bool audit)
{
    switch (m_decl.mode) {
    case BillMode::Plain:
        load();
        break;
    case BillMode::Entry: {
        const qint64 saved = m_id;
        ShowMessage(this, audit ? (m_decl.auditedText.isEmpty() ? kBillAudited : m_decl.auditedText) : kBillSaved);
        if (m_printBox && m_printBox->isChecked() && m_decl.print)
            m_decl.print(saved, this);
        if (m_decl.closeAfterSave) {
            setProperty("Changed", true);
            accept();
            break;
        }
        startNewBill();
        break;
    }
    case BillMode::Edit:
        setProperty("Changed", true);
        m_remembered = values();
        m_detail->acceptChanges();
        accept();
        break;
    }
}

bool BillForm::billCall(int op)
{
    const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant in = requestOf({QString::number(m_decl.area >= 0 ? m_decl.area : m_decl.family), QString::number(op),
                                 QString::number(m_decl.kind), QString::number(m_id),
                                 QString::number(clientContext().currentStaffId()),
                                 m_version ? QString::number(*m_version) : QString()});
        return d.AA_NoPassDelBill(in, res);
    });
    if (reportWrite(this, a, op == 1 ? kDeleteFailed : kSaveFailed))
        return true;
    reloadWhenStale(a);
    return false;
}

bool BillForm::reloadWhenStale(const WriteAnswer &a)
{
    if (a.ok || a.raised || m_id <= 0 || a.message != billversion::kBillChangedMeanwhile)
        return false;
    // The clerk's own entries were made over the bill as it was: they go with the old
    // bill, and the bill as it is now is shown in their place.
    m_saveKey.forget();
    load();
    return true;
}

bool BillForm::unaudit()
{
    if (m_state == 0 || m_id == 0 || m_viewOnly || !billCall(0))
        return false;
    load();
    return true;
}

bool BillForm::deleteBill()
{
    if (m_id == 0 || m_state != 0 || m_viewOnly || !AskYesNo(this, kAskDeleteBill))
        return false;
    if (!billCall(1))
        return false;
    m_id = 0;
    m_saveKey.forget(); // a new bill follows: a lost save of the deleted one is not its own
    setProperty("saved", true);
    load();
    return true;
}

bool BillForm::canClose()
{
    m_detail->grid()->commitOpenEditor(); // what is still being typed in a cell is the bill's
    // Entry and edit forms close without a question: their entries are given up.
    if (m_decl.mode != BillMode::Plain || m_state != 0 || m_viewOnly || m_loadFailed || !isChanged())
        return true;
    switch (AskYesNoCancel(this, kAskSaveChanges)) {
    case QMessageBox::Yes:
        return save();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

namespace {

std::deque<BillDecl> &keptBills()
{
    static std::deque<BillDecl> kept;
    return kept;
}

// What the walker knows of a bill form.
FormInfo billInfo(const BillDecl *d, const QString &reachedFrom)
{
    FormInfo info;
    info.formClass = d->formClass;
    info.frame = QStringLiteral("bill");
    info.caption = d->caption;
    info.query = d->query;
    for (const EditorField &f : d->header) {
        if (!f.local)
            info.columns << f.field;
        if (!f.displayField.isEmpty())
            info.columns << f.displayField;
    }
    info.columns << d->codeField << d->stateField;
    info.table = d->table;
    info.key = d->key;
    for (EditorField f : d->header) {
        if (isPickerField(*d, f.field))
            f.kind = FieldKind::Lookup;
        if (!f.local)
            info.fields << f;
    }
    info.rightItem = d->rightItem;
    info.testOnly = d->testOnly;
    info.reachedFrom = reachedFrom.isEmpty() ? d->reachedFrom : reachedFrom;
    return info;
}

} // namespace

bool settleBoxes(BillForm &f, std::initializer_list<QString> fields)
{
    for (const QString &field : fields)
        if (PickerCombo *box = f.picker(field); box && !box->settle()) {
            box->setFocus();
            return false;
        }
    return true;
}

bool switchBillType(BillForm &f, const QString &field, int &current)
{
    const int now = f.value(field).toInt();
    if (now == current)
        return false;
    if (!f.detail().rows().isEmpty() && !AskYesNo(&f, kAskSwitchBillType, QStringLiteral("询问"))) {
        f.setValue(field, QString::number(current));
        return false;
    }
    current = now;
    f.reloadRows();
    return true;
}

BillRegistrar::BillRegistrar(BillDecl decl, const QString &reachedFrom)
{
    keptBills().push_back(std::move(decl));
    const BillDecl *d = &keptBills().back();
    FormInfo info = billInfo(d, reachedFrom);
    info.factory = [d](const FormRequest &r, QWidget *owner) -> QWidget * {
        auto *form = new BillForm(*d, billOpeningOf(*d, r.args), owner);
        setArguments(form, r.args); // the caller's public fields, for the hooks
        return form;
    };
    registerDeclaredForm(info);
}

BillRegistrar::BillRegistrar(QVector<BillDecl> variants, std::function<int(const QVariantMap &args)> variantOf)
{
    QVector<const BillDecl *> all;
    for (BillDecl &v : variants) {
        keptBills().push_back(std::move(v));
        all << &keptBills().back();
    }
    FormInfo info = billInfo(all.value(0), QString());
    info.factory = [all, variantOf](const FormRequest &r, QWidget *owner) -> QWidget * {
        const int i = variantOf(r.args);
        const BillDecl *d = all.value(i >= 0 && i < all.size() ? i : 0);
        auto *form = new BillForm(*d, billOpeningOf(*d, r.args), owner);
        setArguments(form, r.args);
        return form;
    };
    registerDeclaredForm(info);
}

void addCustomerKindChoice(BillForm &f, void (*kind)(BillForm &, bool temporary))
{
    auto *formal = new QRadioButton(QStringLiteral("正式客户"), &f);
    formal->setObjectName(QStringLiteral("RadioButton1"));
    formal->setChecked(true);
    auto *temporary = new QRadioButton(QStringLiteral("临时客户"), &f);
    temporary->setObjectName(QStringLiteral("RadioButton2"));
    QObject::connect(formal, &QRadioButton::toggled, &f, [&f, kind](bool on) {
        if (on)
            kind(f, false);
    });
    QObject::connect(temporary, &QRadioButton::toggled, &f, [&f, kind](bool on) {
        if (on)
            kind(f, true);
    });
    f.titleBar()->addWidget(formal);
    f.titleBar()->addWidget(temporary);
}

void installBarHints(BillForm &f, std::initializer_list<std::pair<const char *, const char16_t *>> hints)
{
    if (f.property("barHints").toBool())
        return;
    f.setProperty("barHints", true);
    for (const auto &[button, tip] : hints)
        if (auto *b = f.findChild<QWidget *>(QString::fromLatin1(button)))
            InstallHintBalloon(b, QString::fromUtf16(tip), &f);
}

QToolButton *quoteButton(BillForm &f, QWidget *parent, std::initializer_list<QString> commands)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("SpdOperator"));
    button->setText(QStringLiteral("引用单据"));
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    for (const QString &name : commands)
        if (QAction *a = f.command(name))
            menu->addAction(a);
    QObject::connect(button, &QToolButton::clicked, button, [button, menu] { PopupBelowControl(button, menu); });
    return button;
}

BillPicker oneColumnBox(const QString &field, int query, const QString &notFound, const QString &next)
{
    return {
        .field = field,
        .profile = [field, query, notFound](BillForm &) { return PickerProfile::oneColumn(query, field, notFound); },
        .next = next};
}

BillPicker salesmanBox(const QString &next)
{
    return {.field = QStringLiteral("salesmanid"),
            .profile =
                [](BillForm &f) {
                    return PickerProfile::salesmen([&f] { return f.value(QStringLiteral("departmentid")).toLongLong(); });
                },
            .next = next};
}

} // namespace vendrel::client::frames
