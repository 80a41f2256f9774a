// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/pickers.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/frames/rowstyle.h"
#include "common/text.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vendrel::client::frames {

PickerProfile PickerProfile::oneColumn(int query, const QString &idField, const QString &notFound)
{
    PickerProfile p;
    p.query = query;
    p.idField = idField;
    p.notFoundText = notFound;
    p.columns = {{.field = QStringLiteral("name"), .width = 176}};
    // The settlement methods (23, joined to their account) and the staff (35, joined to
    // the department) name a second table with a name: the search names the list's own
    // columns, since the gate refuses an ambiguous name and nothing typed was ever found.
    if (query == 23 || query == 35)
        p.searchCondition = QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%')");
    if (query == kStoresQuery) {
        p.redText = flagSet(QStringLiteral("typeflag"));
        p.ownStoresOnly = true;
    }
    return p;
}

PickerProfile PickerProfile::twoColumn(int query, const QString &idField, const QString &notFound, const QString &first,
                                       int firstWidth, const QString &second, int secondWidth)
{
    PickerProfile p = oneColumn(query, idField, notFound);
    p.columns = {{.field = first, .width = firstWidth}, {.field = second, .width = secondWidth}};
    return p;
}

PickerProfile PickerProfile::tree(int treeKind, const QString &idField, const QString &notFound)
{
    PickerProfile p = oneColumn(treeKind, idField, notFound);
    p.columns = {{.field = QStringLiteral("name"), .width = 100},
                 {.field = QStringLiteral("tablecode"), .width = 40},
                 {.field = QStringLiteral("levelcode"), .width = 120}};
    p.searchCondition = QStringLiteral(" (name like '%%1%' or levelcode like '%%1%' or tablecode like '%%1%' or "
                                       "namecode like '%%1%')");
    p.size = {240, 120};
    return p;
}

PickerProfile PickerProfile::staff(const QString &baseCondition, const QString &notFound)
{
    PickerProfile p = twoColumn(36, QStringLiteral("staffid"), notFound);
    p.baseCondition = baseCondition;
    return p;
}

PickerProfile PickerProfile::companies(CompanyColumns columns, const QString &baseCondition, const QString &notFound)
{
    PickerProfile p = columns == CompanyColumns::Customer
                          ? twoColumn(44, QStringLiteral("companyid"), notFound, QStringLiteral("name"), 100,
                                      QStringLiteral("adr"), 400)
                          : twoColumn(44, QStringLiteral("companyid"), notFound, QStringLiteral("tablecode"), 60,
                                      QStringLiteral("name"), 300);
    p.horizontalScroll = columns == CompanyColumns::Customer;
    p.baseCondition = baseCondition;
    // Query 44 joins the invoice kind, settlement method, department and salesman, each
    // with a name of its own: the company's columns are named through its alias. A
    // customer is found by its address and telephones as well.
    p.searchCondition = columns == CompanyColumns::Customer
                            ? QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%' or a.tablecode like "
                                             "'%%1%' or a.adr like '%%1%' or a.phone like '%%1%' or a.mobile like "
                                             "'%%1%')")
                            : QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%' or a.tablecode like "
                                             "'%%1%')");
    return p;
}

PickerProfile PickerProfile::stores(const QString &baseCondition, const QString &notFound)
{
    // Query 240: every store in use, narrowed by the server to the operator's own
    // unless he holds the rights of the forms that list every store.
    PickerProfile p = oneColumn(240, QStringLiteral("storeid"), notFound);
    p.redText = flagSet(QStringLiteral("typeflag"));
    p.baseCondition = baseCondition;
    return p;
}

PickerProfile PickerProfile::salesmen(std::function<qint64()> department)
{
    PickerProfile p = staff(QStringLiteral("a.useflag=0 and a.salesman=1"), QStringLiteral("该业务员不存在，请重新选择！"));
    p.idColumn = QStringLiteral("a.staffid");
    p.condition = [department = std::move(department)](const QString &typed, qint64 chosen) {
        if (chosen > 0)
            return QStringLiteral("(a.staffid=%1)").arg(chosen);
        const qint64 d = department ? department() : 0;
        const QString inDepartment = d > 0 ? QStringLiteral(" and a.departmentid=%1").arg(d) : QString();
        if (typed.isEmpty())
            return QStringLiteral(" a.useflag=0 and a.salesman=1") + inDepartment;
        return likeFilled(QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%' or a.tablecode like '%%1%') "
                                         "and a.salesman=1 and a.useflag=0"),
                          typed) +
               inDepartment;
    };
    return p;
}

QString withOwnStores(const QString &condition)
{
    if (!clientContext().op().storeRestricted)
        return condition;
    const QString clause = QStringLiteral(" exists(select 1 from aa_staffstore aa where aa.storeid=a.storeid and "
                                          "aa.staffid=") +
                           QString::number(clientContext().currentStaffId()) + QLatin1Char(')');
    return condition.isEmpty() ? clause : condition + QStringLiteral(" and") + clause;
}

QString pickerCondition(const PickerProfile &p, const QString &typed)
{
    if (typed.isEmpty())
        return p.baseCondition;
    QString c = likeFilled(p.searchCondition, typed);
    if (!p.baseCondition.trimmed().isEmpty())
        c = p.baseCondition + QStringLiteral(" and") + c;
    return c;
}

QString chosenCondition(const PickerProfile &p, qint64 id)
{
    const QString column = p.idColumn.isEmpty() ? p.idField : p.idColumn;
    QString c = QStringLiteral("(") + column + QLatin1Char('=') + QString::number(id) + QLatin1Char(')');
    if (!p.baseCondition.trimmed().isEmpty())
        c = p.baseCondition + QStringLiteral(" and ") + c;
    return c;
}

int &PickerCombo::defaultSearchDelay()
{
    static int ms = 150;
    return ms;
}

PickerCombo::PickerCombo(const PickerProfile &profile, QWidget *parent)
    : QComboBox(parent), m_profile(profile), m_rows(new RowSet(this)), m_timer(new QTimer(this))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // A box one types into takes width as a line box does: with a combo box's own
    // policy, an empty box beside line boxes kept room for three characters.
    setSizePolicy(QSizePolicy::Expanding, sizePolicy().verticalPolicy());
    m_timer->setSingleShot(true);
    m_timer->setInterval(defaultSearchDelay());
    connect(m_timer, &QTimer::timeout, this, [this] { runSearch(); });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &t) { typed(t); });
    lineEdit()->installEventFilter(this);
}

PickerCombo::~PickerCombo()
{
    qApp->removeEventFilter(this);
    delete m_frame;
}

void PickerCombo::setSearchDelay(int ms) { m_timer->setInterval(ms); }

void PickerCombo::setChosen(qint64 id, const QString &text)
{
    // A choice set from outside (a loaded or quoted record, an emptied box) keeps the
    // row of an earlier pick only when that row is the one chosen: its columns never
    // stand for another record.
    if (!m_profile.freeText && m_row.value(m_profile.idField).toLongLong() != id)
        m_row.clear();
    m_chosen = id;
    m_settingText = true;
    setEditText(text);
    m_settingText = false;
    m_keptId = id;
    m_keptText = text;
    m_keptRow = m_row;
}

bool PickerCombo::restoreChoice()
{
    // A box whose text is its value has no choice to go back to.
    if (m_profile.freeText || (m_chosen == m_keptId && currentText() == m_keptText))
        return false;
    m_timer->stop();
    m_row = m_keptRow;
    setChosen(m_keptId, m_keptText);
    lineEdit()->end(false);
    return true;
}

bool PickerCombo::frameVisible() const { return m_frame && m_frame->isVisible(); }

QWidget *PickerCombo::frame() const { return m_frame; }

void PickerCombo::place()
{
    QWidget *host = window();
    if (!m_frame) {
        auto *f = new QFrame(host);
        f->setObjectName(objectName() + QStringLiteral("Frame"));
        f->setFrameShape(QFrame::Box);
        auto *l = new QVBoxLayout(f);
        l->setContentsMargins(1, 1, 1, 1);
        m_grid = new DataGrid(f);
        m_grid->setObjectName(QStringLiteral("DBGridEh1"));
        m_grid->setRowSet(m_rows);
        m_grid->setColumns(gridColumns(m_profile.columns));
        m_grid->setTitleClickSort(false);
        m_grid->view()->horizontalHeader()->hide();
        m_grid->view()->setFocusPolicy(Qt::NoFocus);
        m_grid->setFocusPolicy(Qt::NoFocus);
        m_grid->view()->setHorizontalScrollBarPolicy(m_profile.horizontalScroll ? Qt::ScrollBarAsNeeded
                                                                                : Qt::ScrollBarAlwaysOff);
        if (m_profile.columns.size() == 1)
            m_grid->view()->horizontalHeader()->setStretchLastSection(true);
        if (m_profile.redText)
            RowStyle::install(m_grid, m_profile.redText);
        connect(m_grid->view(), &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { pickRow(i.row()); });
        connect(m_grid->view()->verticalScrollBar(), &QAbstractSlider::valueChanged, this,
                [this](int value) { scrolled(value); });
        l->addWidget(m_grid);
        m_frame = f;
    }
    const QPoint at = mapTo(host, QPoint(0, height() - 1));
    m_frame->setGeometry(at.x(), at.y(), width() * qMax(1, m_profile.widthTimes) + 1, m_profile.size.height());
    if (!m_frame->isVisible()) {
        m_frame->show();
        m_frame->raise();
        qApp->installEventFilter(this);
    }
}

void PickerCombo::hideFrame()
{
    m_timer->stop(); // a search for a list no longer shown would reload a later one
    if (m_frame)
        m_frame->hide();
    qApp->removeEventFilter(this);
}

void PickerCombo::showPopup()
{
    if (frameVisible()) {
        hideFrame(); // a second drop-down closes the list
        return;
    }
    if (m_profile.freeText && !currentText().isEmpty())
        query(QStringLiteral("(") + m_profile.textField + QStringLiteral("=") + SqlLiteral(currentText()) +
              QLatin1Char(')'));
    else
        query(listCondition(QString(), m_chosen));
    place();
    lineEdit()->end(false);
}

void PickerCombo::hidePopup() { hideFrame(); }

bool listGrowsWithoutBound(int query)
{
    constexpr int goods = 43, companies = 44, devices = 74, models = 49, formModels = 76;
    return query == goods || query == companies || query == devices || query == models || query == formModels;
}

void PickerCombo::query(const QString &condition)
{
    ++m_list;
    m_pages = 0;
    m_broughtForward.clear();
    m_searched.clear();
    m_moved = false;
    m_busy = true;
    m_rows->disableControls();
    const QString c = m_profile.ownStoresOnly ? withOwnStores(condition) : condition;
    if (listGrowsWithoutBound(m_profile.query)) {
        ListPageKeys keys;
        if (RunListPage(0, m_profile.query, 1, c, QString(), QString(), PageStep::Offset, QString(), m_rows, &keys) &&
            !m_rows->isEmpty() && (keys.records < 0 || m_rows->rowCount() < keys.records)) {
            m_pagedCondition = c;
            m_pages = 1;
            m_firstPageRows = m_rows->rowCount();
            m_lastKey = keys.last;
            m_records = keys.records;
        }
    } else {
        OpenQuery(*m_rows, queryRequest(0, 0, m_profile.query, 1, c));
    }
    m_rows->enableControls();
    if (m_grid)
        m_grid->view()->scrollToTop(); // a new list is no scroll to the bottom of the last one
    m_busy = false;
}

void PickerCombo::reachedRow(int row)
{
    if (m_pages > 0 && !m_busy && row >= 0 && row == m_rows->rowCount() - 1)
        fetchNextPage(m_list);
}

void PickerCombo::scrolled(int value)
{
    // The scroll bar moves while a list is loaded too: only the clerk's scroll to the
    // bottom of a list that scrolls asks for more, once, after the scroll is done.
    QScrollBar *bar = m_grid->view()->verticalScrollBar();
    if (m_pages == 0 || m_busy || m_pageQueued || m_rows->controlsDisabled() || bar->maximum() == 0 ||
        value < bar->maximum())
        return;
    m_pageQueued = true;
    QTimer::singleShot(0, this, [this, list = m_list] {
        m_pageQueued = false;
        fetchNextPage(list);
    });
}

void PickerCombo::fetchNextPage(quint64 list)
{
    if (list != m_list || m_pages == 0 || m_busy)
        return;
    m_busy = true;
    // The rows after the last one shown: after its sort key where the list has one (as
    // a paged list's next page), else by page number.
    const PageStep step = m_lastKey.isEmpty() ? PageStep::Offset : PageStep::After;
    RowSet page;
    ListPageKeys keys;
    const bool ok = RunListPage(0, m_profile.query, m_pages + 1, m_pagedCondition, QString(), QString(), step,
                                m_lastKey, &page, &keys);
    if (list == m_list) {
        if (ok)
            appendPage(page);
        ++m_pages;
        m_lastKey = keys.last;
        if (keys.records >= 0)
            m_records = keys.records;
        // A failed page ends the list where it is; a new search starts it again.
        const bool last =
            !ok || page.rowCount() < m_firstPageRows || (m_records >= 0 && m_rows->rowCount() >= m_records);
        if (last)
            m_pages = 0;
    }
    m_busy = false;
    if (m_pending)
        runSearch();
}

void PickerCombo::appendPage(const RowSet &page)
{
    if (page.isEmpty())
        return;
    QScrollBar *bar = m_grid ? m_grid->view()->verticalScrollBar() : nullptr;
    const int scroll = bar ? bar->value() : 0;
    const int current = m_rows->currentRow();
    m_rows->disableControls();
    const int id = page.fieldIndex(m_profile.idField);
    for (int r = 0; r < page.rowCount(); ++r)
        if (id < 0 || !m_broughtForward.contains(page.value(r, id).toLongLong()))
            m_rows->appendRow(page.storageValues(page.storageRow(r)));
    // The server holds these rows: the list keeps them as loaded, out of the change log.
    m_rows->acceptChanges();
    m_rows->setCurrentRow(current);
    m_rows->enableControls();
    if (bar)
        bar->setValue(scroll);
}

void PickerCombo::moveBy(int rows)
{
    if (m_rows->isEmpty())
        return;
    m_moved = true;
    m_rows->setCurrentRow(std::clamp(m_rows->currentRow() + rows, 0, m_rows->rowCount() - 1));
    reachedRow(m_rows->currentRow());
}

QString PickerCombo::listCondition(const QString &typed, qint64 chosen) const
{
    if (m_profile.condition)
        return m_profile.condition(typed, chosen);
    if (!typed.isEmpty())
        return pickerCondition(m_profile, typed);
    return chosen != 0 ? chosenCondition(m_profile, chosen) : m_profile.baseCondition;
}

void PickerCombo::moveOn(bool picked)
{
    QWidget *next = picked && m_afterPick ? m_afterPick() : nullptr;
    if (!next && m_next)
        next = m_next();
    if (next)
        next->setFocus(Qt::TabFocusReason);
    else
        focusNextChild();
}

void PickerCombo::typed(const QString &text)
{
    if (m_settingText)
        return;
    m_chosen = 0; // typed text is never a choice until a row is picked
    m_row.clear();
    place();
    if (text.isEmpty()) {
        m_timer->stop();
        query(m_profile.emptiedCondition ? *m_profile.emptiedCondition : listCondition(QString(), 0));
        return;
    }
    m_timer->start();
}

void PickerCombo::runSearch()
{
    if (m_busy) {
        m_pending = true;
        return;
    }
    do {
        m_pending = false;
        // Blanks around the typed text are no part of the name sought ("美的 " finds 美的).
        QString typed = currentText().trimmed();
        query(listCondition(typed, 0));
        // Letters, digits and signs typed in full width (an input method left in that
        // mode: ｂｘ, Ｇ０１) find the codes, initials and names that hold them in half
        // width, when nothing holds them as typed.
        if (const QString half = vendrel::halfWidth(typed); m_rows->isEmpty() && half != typed) {
            typed = half;
            query(listCondition(typed, 0));
        }
        currentOnExactMatch(typed);
        m_searched = typed;
    } while (m_pending);
}

namespace {

// The condition of the rows that are the typed text in full: the search's condition
// with each pattern of the text anywhere ('%t%') made the text itself ('t', its escape
// kept); empty when the condition holds no such pattern.
QString exactCondition(const QString &search, const QString &typed)
{
    const QString t = likeText(typed);
    QString c = search;
    c.replace(QStringLiteral("'%") + t + QStringLiteral("%'"), QLatin1Char('\'') + t + QLatin1Char('\''));
    return c == search ? QString() : c;
}

} // namespace

void PickerCombo::bringExactRowsForward(const QString &condition, const QString &typed)
{
    const QString exact = exactCondition(m_profile.ownStoresOnly ? withOwnStores(condition) : condition, typed);
    const int id = m_rows->fieldIndex(m_profile.idField);
    if (exact.isEmpty() || id < 0)
        return;
    m_busy = true;
    RowSet found;
    ListPageKeys keys;
    if (RunListPage(0, m_profile.query, 1, exact, QString(), QString(), PageStep::Offset, QString(), &found, &keys) &&
        !found.isEmpty() && found.fields() == m_rows->fields()) {
        // The rows of the name first, then the page's other rows as they came.
        RowPacket list;
        list.fields = found.fields();
        for (int r = 0; r < found.rowCount(); ++r) {
            list.rows << found.storageValues(found.storageRow(r));
            m_broughtForward.insert(found.value(r, id).toLongLong());
        }
        for (int r = 0; r < m_rows->rowCount(); ++r)
            if (!m_broughtForward.contains(m_rows->value(r, id).toLongLong()))
                list.rows << m_rows->storageValues(m_rows->storageRow(r));
        m_rows->disableControls();
        m_rows->load(std::move(list));
        m_rows->enableControls();
        currentOnExactMatch(typed);
    }
    m_busy = false;
}

bool PickerCombo::currentOnExactMatch(const QString &typed)
{
    if (typed.isEmpty() || m_rows->isEmpty())
        return false;
    // The code first: what the clerk typed as a code is never taken for a name.
    for (const QString &field : {QStringLiteral("tablecode"), m_profile.textField, QStringLiteral("namecode")}) {
        const int f = m_rows->fieldIndex(field);
        if (f < 0)
            continue;
        for (int r = 0; r < m_rows->rowCount(); ++r) {
            if (m_rows->value(r, f).toString().trimmed().compare(typed, Qt::CaseInsensitive) != 0)
                continue;
            m_rows->setCurrentRow(r);
            if (m_grid)
                m_grid->view()->scrollTo(m_grid->view()->currentIndex());
            return true;
        }
    }
    return false;
}

void PickerCombo::pick()
{
    if (m_timer->isActive()) {
        m_timer->stop();
        runSearch();
    }
    // Enter on the row a search of a long list made current, none of its rows loaded
    // so far being the typed text in full: the rows that are come first and the first
    // of them is taken (one question more, at the pick, never at a keystroke).
    if (m_pages > 0 && !m_moved && !m_searched.isEmpty() && !currentOnExactMatch(m_searched))
        bringExactRowsForward(listCondition(m_searched, 0), m_searched);
    takeCurrent();
}

void PickerCombo::pickRow(int row)
{
    // The row clicked is taken from the list as shown: the search still waiting for the
    // text typed last would replace the list under the click and take another row.
    m_timer->stop();
    if (row >= 0 && row < m_rows->rowCount())
        m_rows->setCurrentRow(row);
    takeCurrent();
}

void PickerCombo::takeCurrent()
{
    if (m_rows->isEmpty() || m_rows->currentRow() < 0) {
        if (m_profile.notFoundText.isEmpty()) {
            hideFrame();
            moveOn();
            return;
        }
        ShowMessage(window(), m_profile.notFoundText);
        setFocus();
        return;
    }
    m_row.clear();
    for (int f = 0; f < m_rows->fieldCount(); ++f)
        m_row.insert(m_rows->field(f).name, m_rows->value(m_rows->currentRow(), f));
    const qint64 id = m_profile.freeText ? 0 : m_rows->fieldValue(m_profile.idField).toLongLong();
    setChosen(id, m_rows->fieldValue(m_profile.textField).toString());
    hideFrame();
    emit picked(m_chosen);
    moveOn(true);
}

void PickerCombo::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
    case Qt::Key_End:
    case Qt::Key_Home:
        if (frameVisible()) {
            const int page = qMax(1, m_grid->view()->viewport()->height() /
                                         qMax(1, m_grid->view()->verticalHeader()->defaultSectionSize()));
            const int all = m_rows->rowCount();
            switch (e->key()) {
            case Qt::Key_Down:
                moveBy(1);
                break;
            case Qt::Key_Up:
                moveBy(-1);
                break;
            case Qt::Key_PageDown:
                moveBy(page);
                break;
            case Qt::Key_PageUp:
                moveBy(-page);
                break;
            case Qt::Key_End:
                moveBy(all);
                break;
            default:
                moveBy(-all);
                break; // Home
            }
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (frameVisible())
            pick();
        else
            moveOn();
        return;
    case Qt::Key_Escape:
        // The box shows what it holds: typing given up goes back to the choice it
        // started from, so that a later save never settles a name the clerk let go.
        if (frameVisible()) {
            hideFrame();
            e->accept();
            return;
        }
        if (restoreChoice()) {
            e->accept();
            return;
        }
        break;
    case Qt::Key_Tab:
        hideFrame();
        break;
    default:
        break;
    }
    QComboBox::keyPressEvent(e);
}

void PickerCombo::focusOutEvent(QFocusEvent *e)
{
    QComboBox::focusOutEvent(e);
    // Another window taking the activation (a message box, the desk of a call, another
    // program) is no leaving of the box: the typed text stays, and the focus comes back
    // to the box with its window.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    settle();
}

bool PickerCombo::settle()
{
    hideFrame();
    if (m_chosen != 0 || m_profile.freeText || currentText().isEmpty())
        return true;
    if (!m_profile.leftUnchosen) {
        setChosen(0, QString());
        return true;
    }
    m_profile.leftUnchosen(*this);
    return m_chosen != 0;
}

bool PickerCombo::eventFilter(QObject *o, QEvent *e)
{
    if (o == lineEdit() && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        switch (k->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            keyPressEvent(k);
            return true;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            if (frameVisible()) { // else the text's own keys
                keyPressEvent(k);
                return true;
            }
            break;
        default:
            break;
        }
    }
    // A click outside the frame and this box hides the frame; the click goes on.
    if (e->type() == QEvent::MouseButtonPress && frameVisible()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && !m_frame->isAncestorOf(w) && w != m_frame && w != this && !isAncestorOf(w))
            hideFrame();
    }
    return QComboBox::eventFilter(o, e);
}

bool settlePickers(QWidget *within)
{
    for (PickerCombo *p : within->findChildren<PickerCombo *>()) {
        if (p->window() != within->window() || p->settle())
            continue;
        for (QTabWidget *pages : within->window()->findChildren<QTabWidget *>())
            for (int i = 0; i < pages->count(); ++i)
                if (pages->widget(i)->isAncestorOf(p))
                    pages->setCurrentIndex(i);
        p->setFocus();
        return false;
    }
    return true;
}

QString companyTextSearch(const QString &pattern)
{
    QStringList parts;
    for (const char *c : {"a.name", "a.namecode", "a.tablecode", "a.adr", "a.phone", "a.mobile", "a.name+a.phone",
                          "a.name+a.mobile", "a.namecode+a.phone", "a.namecode+a.mobile"})
        parts << QString::fromLatin1(c) + QStringLiteral(" like '") + pattern + QLatin1Char('\'') + kLikeEscape;
    return QStringLiteral(" (") + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

} // namespace vendrel::client::frames
