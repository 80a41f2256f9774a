// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/querydesk.h"

#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::frames {

// The upper end is exclusive, so times during the last day still match: 2024-03-01 to 2024-03-05
// gives " d>='2024-03-01' and d<'2024-03-06'" for the field d. The leading space lets a caller put
// " and" directly before it, as quoteRangeSuffix does.
QString dateRangeCondition(const QString &dateField, const QDate &from, const QDate &to)
{
    const QString f = QStringLiteral("yyyy-MM-dd");
    // The day after 9999-12-31 has no date text the backends compare (a five-digit year):
    // a range to the last day a date picker holds has no end.
    const QDate after = to.addDays(1);
    if (after.year() > 9999)
        return QStringLiteral(" %1>='%2'").arg(dateField, from.toString(f));
    return QStringLiteral(" %1>='%2' and %1<'%3'").arg(dateField, from.toString(f), after.toString(f));
}

QString todayCondition(const QString &dateField, const QDate &today)
{
    // The same day at both ends gives one whole day, from today up to but not including tomorrow.
    return dateRangeCondition(dateField, today, today);
}

QString monthCondition(const QString &dateField, const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    // The last day is found by stepping back from the first of the next month, which handles
    // months of any length. In February 2024 that is 2024-02-29, and the condition ends before
    // '2024-03-01'.
    return dateRangeCondition(dateField, first, first.addMonths(1).addDays(-1));
}

// Builds the commands, tabs and grid but runs no query; the first one comes from showEvent, once
// the date boxes are filled.
QueryDesk::QueryDesk(const DeskDecl &decl, QWidget *owner)
    : FrameWindow(owner), m_decl(decl), m_rows(new RowSet(this)), m_grid(new DataGrid(this)),
      m_tabs(new QTabWidget(this)), m_from(new QDateEdit(this)), m_to(new QDateEdit(this)), m_state(new QComboBox(this))
{
    setObjectName(decl.formClass);
    setWindowTitle(decl.caption);
    setMinimumSize(835, 500);
    addStandardCommand(cmd::add, [this] { openBill(0); });
    addStandardCommand(cmd::edit, [this] {
        if (!m_rows->isEmpty())
            openBill(m_rows->fieldValue(m_decl.key).toLongLong());
    });
    // An empty condition from the group dialog leaves the list and the remembered condition as
    // they are.
    addCommand(QStringLiteral("advanced"), QStringLiteral("高级查询"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        if (!m_decl.groupCondition)
            return;
        const QString c = m_decl.groupCondition(this);
        if (!c.isEmpty())
            runQuery(c);
    });
    setCommandEnabled(QStringLiteral("advanced"), bool(decl.groupCondition));
    // Refresh repeats the last condition instead of building the tab's anew, so the result of an
    // advanced query stays one. The dates in it are those of the moment it was built.
    addStandardCommand(cmd::refresh, [this] { runQuery(m_condition); });
    addStandardCommand(
        cmd::close, [this] { close(); }, false);
    addCommand(
        QStringLiteral("search"), QStringLiteral("查询"), {}, [this] { showTab(m_tabs->currentIndex()); }, false);

    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    m_from->setObjectName(QStringLiteral("dateFrom"));
    m_to->setObjectName(QStringLiteral("dateTo"));
    m_state->setObjectName(QStringLiteral("state"));
    for (QDateEdit *d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    for (const Choice &c : decl.states)
        m_state->addItem(c.text, c.value);
    auto page = [this](const QString &caption) {
        auto *w = new QWidget(m_tabs);
        auto *l = new QHBoxLayout(w);
        l->setContentsMargins(2, 2, 2, 2);
        m_tabs->addTab(w, caption);
        return l;
    };
    // The pages must be added in the order of the Tab enum, because tab indexes are compared with
    // its values and switched on in tabCondition.
    page(QStringLiteral("今日单据"))->addStretch();
    page(QStringLiteral("本月单据"))->addStretch();
    QHBoxLayout *range = page(QStringLiteral("日期范围"));
    range->addWidget(new QLabel(QStringLiteral("从"), this));
    range->addWidget(m_from);
    range->addWidget(new QLabel(QStringLiteral("到"), this));
    range->addWidget(m_to);
    range->addWidget(commandButton(QStringLiteral("search"), QStringLiteral("SpeedButton1"), this));
    range->addStretch();
    QHBoxLayout *state = page(QStringLiteral("按状态"));
    state->addWidget(m_state);
    state->addStretch();
    // The date range waits for the search button, since its dates usually need setting first.
    // m_loaded keeps tab changes before the first show, and those made by showTab itself, from
    // running a query.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int t) {
        if (m_loaded && t != Range)
            showTab(t);
    });
    // activated comes from a choice by the user, not from the items added above, and it comes even
    // when the same state is chosen again, which reruns the query.
    connect(m_state, &QComboBox::activated, this, [this] { showTab(State); });

    auto *bar = new QHBoxLayout;
    for (const QString &c : {cmd::add, cmd::edit, QStringLiteral("advanced"), cmd::refresh, cmd::close})
        bar->addWidget(commandButton(c, c + QStringLiteral("Button"), this));
    bar->addStretch();
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setRowSet(m_rows);
    m_grid->setColumns(gridColumns(decl.columns));
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this,
            [this] { openBill(m_rows->fieldValue(m_decl.key).toLongLong()); });
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(bar);
    lay->addWidget(m_tabs);
    lay->addWidget(m_grid, 1);
    resize(835, 500);
}

void QueryDesk::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    // A window can be shown many times. Only the first show sets the dates and opens today's
    // bills; later ones keep the user's tab, dates and rows.
    if (m_loaded)
        return;
    m_loaded = true;
    const QDate today = workstationToday();
    m_from->setDate(QDate(today.year(), today.month(), 1));
    m_to->setDate(today);
    showTab(Today);
}

QString QueryDesk::tabCondition(int tab) const
{
    const QDate today = workstationToday();
    switch (tab) {
    case Today:
        return todayCondition(m_decl.dateField, today);
    case Month:
        return monthCondition(m_decl.dateField, today);
    case Range:
        return dateRangeCondition(m_decl.dateField, m_from->date(), m_to->date());
    case State:
        // The value is read as an integer, so an empty state box asks for state 0.
        return QStringLiteral(" %1=%2").arg(m_decl.stateField).arg(m_state->currentData().toInt());
    }
    return {};
}

void QueryDesk::showTab(int tab)
{
    if (m_tabs->currentIndex() != tab) {
        // The old value is put back, not simply true: showTab is public and may run before the
        // first show, which must still find m_loaded false. Without the switch-off, currentChanged
        // would call showTab again and the query would run twice.
        const bool loaded = m_loaded;
        m_loaded = false; // the tab change itself asks nothing
        m_tabs->setCurrentIndex(tab);
        m_loaded = loaded;
    }
    runQuery(tabCondition(tab));
}

void QueryDesk::runQuery(const QString &condition)
{
    // The condition is stored before the query runs, so a refresh after a failed query tries the
    // same one again.
    m_condition = condition;
    // The current row's key has to be read before the query replaces the rows; afterwards it is
    // used to find the same bill again. An empty list has no key, and then nothing is looked for.
    const QVariant key = m_rows->isEmpty() ? QVariant() : m_rows->fieldValue(m_decl.key);
    m_rows->disableControls();
    OpenQuery(*m_rows, queryRequest(0, 0, m_decl.query, 1, condition));
    m_rows->enableControls();
    if (key.isValid())
        m_rows->locate(m_decl.key, key);
}

void QueryDesk::openBill(qint64 id)
{
    // The frames:: prefix is needed because this method hides the free function of the same name.
    // The returned form is owned here and destroyed on return.
    const std::unique_ptr<QWidget> w =
        frames::openBill(this, m_decl.billClass, {.id = id}, m_decl.caption);
    // The list is read again only for a dialog that carries a true "saved" property. A cancelled
    // dialog, or a form that is no dialog, leaves the rows alone.
    if (qobject_cast<QDialog *>(w.get()) && w->property("saved").toBool())
        runQuery(m_condition);
}

// Constructing a registrar is what registers a QueryDesk frame for the declaration.
DeskRegistrar::DeskRegistrar(DeskDecl decl) { registerFrame<QueryDesk>(std::move(decl), QStringLiteral("desk")); }

} // namespace vendrel::client::frames
