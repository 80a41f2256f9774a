// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/logwindow.h"

#include "client/common/datagrid.h"
#include "client/common/gridsort.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::frames {

// The bar is made without a parent. It gets its owner when it is added to the outer layout, above
// or below the grid, so exactly one of the two places must take it.
LogWindow::LogWindow(const LogWindowDecl &decl, QWidget *owner)
    : FrameWindow(owner), m_decl(decl), m_rows(new RowSet(this)), m_grid(new DataGrid(this)), m_bar(new QHBoxLayout)
{
    setObjectName(decl.formClass);
    setWindowTitle(decl.caption);
    setMinimumSize(430, 500);
    m_rows->setObjectName(QStringLiteral("ClientDataSet1"));
    // The commands are registered before the popup is attached and the close button made. The
    // false keeps close out of the popup.
    addStandardCommand(cmd::exportRows, [this] { exportGrid(m_grid); });
    addStandardCommand(cmd::refresh, [this] { load(); });
    addStandardCommand(
        cmd::close, [this] { close(); }, false);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setRowSet(m_rows);
    const auto column = [](const QString &field, const QString &title, int width, Display display) {
        Column c;
        c.field = field;
        c.title = title;
        c.width = width;
        c.display = display;
        return c;
    };
    // Operator and time are the same for each log; only the text column takes its title and width
    // from the declaration.
    m_grid->setColumns(gridColumns({column(QStringLiteral("by_op"), QStringLiteral("操作员"), 80, Display::Text),
                                    column(QStringLiteral("opdate"), QStringLiteral("操作时间"), 140, Display::DateTime),
                                    column(QStringLiteral("opcontent"), decl.textTitle, decl.textWidth, Display::Text)}));
    connect(m_grid, &DataGrid::titleClicked, this, [this](int c) { SortGridByColumn(m_grid, c); });
    // Title clicks are sorted by SortGridByColumn above, so the grid's own sorting is off; with
    // both, one click would sort twice.
    m_grid->setTitleClickSort(false);
    attachPopup(m_grid->view());
    m_bar->addStretch();
    m_bar->addWidget(commandButton(cmd::close, QStringLiteral("SpBtClose"), this));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    if (decl.barOnTop)
        lay->addLayout(m_bar);
    lay->addWidget(m_grid, 1);
    if (!decl.barOnTop)
        lay->addLayout(m_bar);
    resize(decl.size);
}

void LogWindow::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    // The flag is set before loading, so a show event arriving during the load starts no second
    // one. Showing the window again later does not reload it.
    if (!m_loaded) {
        m_loaded = true;
        load();
    }
}

void LogWindow::load()
{
    // The old sort belongs to the rows about to be replaced. The controls are held while the query
    // fills the rows and must be released afterwards.
    ClearGridSort(*m_rows);
    m_rows->disableControls();
    OpenQuery(*m_rows, queryRequest(0, 0, m_decl.query, 1, m_decl.condition));
    m_rows->enableControls();
}

} // namespace vendrel::client::frames
