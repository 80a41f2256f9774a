// SPDX-License-Identifier: GPL-3.0-or-later
// TForm_AA_CustomerHistory ("历史业务"): one customer's devices, repair, installation and
// delivery orders, sales bills, open amounts and jobs, one read-only tab each, loaded
// again on every visit of a tab. A double click on an order or a bill opens the
// registered detail view of its area (the not-available text while that area is not
// built). Argument CustomerId. It writes nothing.
#include "client/customers/history.h"

#include "client/common/datagrid.h"
#include "client/common/gridsort.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace vendrel::client::customers {

using frames::Column;
using frames::Display;

CustomerHistory::CustomerHistory(qint64 customerId, QWidget *owner) : FrameWindow(owner), m_customerId(customerId)
{
    setObjectName(QStringLiteral("TForm_AA_CustomerHistory"));
    setWindowTitle(QStringLiteral("历史业务"));
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    const QVector<HistoryTab> &tabs = historyTabs();
    for (int i = 0; i < tabs.size(); ++i) {
        DataGrid *grid = frames::historyGrid(tabs[i], i, this, m_pages);
        connect(grid->view(), &QAbstractItemView::doubleClicked, this, [this, i] { openDetail(i); });
        m_rows << grid->rowSet();
        m_pages->addTab(grid, tabs[i].caption);
    }
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_pages);
    addStandardCommand(
        frames::cmd::close, [this] { close(); }, false);
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int i) { load(i); });
    resize(900, 520);
}

RowSet &CustomerHistory::rows(int tab) { return *m_rows[tab]; }

void CustomerHistory::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    if (m_started)
        return;
    m_started = true;
    load(m_pages->currentIndex());
}

void CustomerHistory::load(int tab)
{
    if (tab < 0 || tab >= m_rows.size())
        return;
    const HistoryTab &t = historyTabs()[tab];
    RowSet &rows = *m_rows[tab];
    ClearGridSort(rows);
    rows.disableControls();
    rows.close();
    if (!OpenQuery(rows, queryRequest(0, 0, t.query, 1, t.conditionPrefix + QString::number(m_customerId))))
        rows.close();
    rows.enableControls();
}

void CustomerHistory::openDetail(int tab)
{
    RowSet &rows = *m_rows[tab];
    if (!rows.isActive() || rows.isEmpty())
        return;
    const HistoryDetail d = historyDetail(tab, rows, rows.currentRow());
    if (d.formClass.isEmpty())
        return;
    frames::runRegisteredForm(this, d.formClass, d.args, QStringLiteral("单据明细"));
}

namespace {

struct Registration {
    Registration()
    {
        frames::FormInfo info;
        info.formClass = QStringLiteral("TForm_AA_CustomerHistory");
        info.frame = QStringLiteral("history");
        info.caption = QStringLiteral("历史业务");
        info.reachedFrom = QStringLiteral("TForm_AA_CustomerItem");
        info.args = {{QStringLiteral("CustomerId"), 1}};
        info.factory = [](const FormRequest &r, QWidget *owner) -> QWidget * {
            return new CustomerHistory(r.args.value(QStringLiteral("CustomerId")).toLongLong(), owner);
        };
        frames::registerDeclaredForm(info);
    }
} const registration;

} // namespace

} // namespace vendrel::client::customers
