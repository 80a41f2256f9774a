/*
 * Shows the account sets as a table and runs administration commands on the selected one. reload()
 * fills m_rows and the grid in the same order, so a grid row number doubles as an index into
 * m_rows, and currentId() and the commands rely on that. Toolbar and context menu lead to the same
 * methods. A command takes the selected id, may ask for consent or a file, runs its m_admin call
 * through attempt() and shows the message that comes back. Creating, deleting, restoring and
 * similar commands then call reload() to bring the table up to date.
 */
#include "windows.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace vendrel::server::admin::ui {

namespace {
const QColor kEvenRow(238, 248, 248);
} // namespace

// env is moved into m_admin here, so the body must not read the parameter again; the environment
// is reached through m_admin.env().
AccountSetWindow::AccountSetWindow(AdminEnv env, QWidget *parent) : QDialog(parent), m_admin(std::move(env))
{
    setWindowTitle(QStringLiteral("帐套管理"));
    setMinimumSize(580, 400);
    auto *bar = new QToolBar;
    bar->addAction(QStringLiteral("新增"), this, &AccountSetWindow::createSet);
    bar->addAction(QStringLiteral("删除"), this, &AccountSetWindow::deleteSet);
    bar->addAction(QStringLiteral("手动备份"), this, &AccountSetWindow::backupNow);
    bar->addAction(QStringLiteral("数据恢复"), this, &AccountSetWindow::restore);
    // The empty widget takes up the free width of the toolbar and so pushes the exit action to the
    // right edge.
    auto *spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    bar->addAction(QStringLiteral("退出"), this, &QDialog::reject);

    grid = new QTableWidget(0, 4);
    grid->setHorizontalHeaderLabels({QStringLiteral("帐套名称"), QStringLiteral("数据库名称"), QStringLiteral("创建时间"),
                                     QStringLiteral("版本号")});
    // The columns add up to 155 + 155 + 135 + 80 = 525 pixels, which leaves 55 of the minimum
    // window width for everything else.
    const int widths[] = {155, 155, 135, 80};
    for (int i = 0; i < 4; ++i)
        grid->setColumnWidth(i, widths[i]);
    // Whole rows and one at a time: the commands read a single current row, so a selection of
    // several sets would have no meaning for them.
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setToolTip(QStringLiteral("单击右键操作"));
    // Without this policy Qt does not emit customContextMenuRequested, and the menu connected
    // below would not open.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->setStyleSheet(QStringLiteral("QTableWidget::item:selected { background: rgb(49,106,197); }"));

    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("新增帐套"), QKeySequence(QStringLiteral("Ctrl+N")), this, &AccountSetWindow::createSet);
    menu->addAction(QStringLiteral("删除帐套"), QKeySequence(QStringLiteral("Ctrl+D")), this, &AccountSetWindow::deleteSet);
    menu->addSeparator();
    menu->addAction(QStringLiteral("复制数据"), this, &AccountSetWindow::copyData);
    menu->addAction(QStringLiteral("修改帐号"), this, &AccountSetWindow::changeLogin);
    menu->addSeparator();
    menu->addAction(QStringLiteral("停用帐套"), this, [this] { setDisabled(true); });
    menu->addAction(QStringLiteral("启用帐套"), this, [this] { setDisabled(false); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("手动备份"), this, &AccountSetWindow::backupNow);
    menu->addAction(QStringLiteral("自动备份"), this, &AccountSetWindow::schedule);
    menu->addSeparator();
    menu->addAction(QStringLiteral("数据恢复"), this, &AccountSetWindow::restore);
    menu->addAction(QStringLiteral("压缩帐套"), this, &AccountSetWindow::shrink);
    menu->addSeparator();
    menu->addAction(QStringLiteral("附加数据库"), this, &AccountSetWindow::attach);
    // A popup menu's shortcuts do not work while it is closed. Adding its actions to the dialog as
    // well makes Ctrl+N and Ctrl+D work without opening the menu.
    addActions(menu->actions());
    // The grid is a scroll area, so the signal's point is relative to its viewport. Mapping from
    // the grid itself would shift the menu by the height and width of the headers.
    connect(grid, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint &p) {
        menu->popup(grid->viewport()->mapToGlobal(p));
    });

    auto *v = new QVBoxLayout(this);
    v->addWidget(bar);
    v->addWidget(grid);
    reload();
}

void AccountSetWindow::reload()
{
    // If the list cannot be read, attempt() has already told the user, and the early return leaves
    // the grid with the rows it had.
    if (!attempt(this, m_admin.env(), windowTitle(), [this] { m_rows = m_admin.list(); }))
        return;
    // Surplus rows vanish with their items. In the rows that stay, setItem() below replaces and
    // deletes the old item, so nothing has to be cleared first.
    grid->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const AccountSetRow &a = m_rows[r];
        const QString cells[] = {a.name, a.dbName, a.createDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                 QString::number(a.version)};
        for (int c = 0; c < 4; ++c) {
            auto *it = new QTableWidgetItem(cells[c]);
            it->setData(Qt::UserRole, a.id);
            // Rows count from 0, so r = 1, 3, 5 are tinted: the second, fourth and sixth row on
            // the screen.
            if (r % 2 == 1)
                it->setBackground(kEvenRow);
            if (a.disabled)
                it->setForeground(Qt::red);
            grid->setItem(r, c, it);
        }
    }
    // Makes the first row current as well as selected, so that the commands have a set to work on.
    // An earlier choice is lost here; a caller that wants to keep it must select the row again.
    if (!m_rows.isEmpty())
        grid->selectRow(0);
}

// Gives the id of the selected set, or 0 for none, which the callers test before they index m_rows
// with the current row. With three sets, row 2 gives the third id, while -1 (no current row) gives
// 0. Sorting the grid on its own would break the match between rows and m_rows.
int AccountSetWindow::currentId() const
{
    const int r = grid->currentRow();
    return r >= 0 && r < m_rows.size() ? m_rows[r].id : 0;
}

void AccountSetWindow::createSet()
{
    CreateSetDialog d(m_admin, this);
    d.exec();
    if (d.saved())
        reload();
}

void AccountSetWindow::deleteSet()
{
    const int id = currentId();
    // The id is tested first, so without a selected set no question appears.
    if (!id || !ask(this, QStringLiteral("是否确定删除帐套？删除后将不能恢复！")))
        return;
    AdminResult r;
    // A false return means the call itself broke off and was reported. A refusal comes back in r
    // instead, and its message is shown below.
    if (!attempt(this, m_admin.env(), windowTitle(), [&] { r = m_admin.remove(id); }))
        return;
    info(this, r.message);
    if (r.ok)
        reload();
}

void AccountSetWindow::copyData()
{
    // Copying needs a source and a different target, so with fewer than two sets the dialog does
    // not open.
    if (m_rows.size() < 2)
        return;
    CopyDataDialog d(m_admin, this);
    d.exec();
}

void AccountSetWindow::changeLogin()
{
    const int id = currentId();
    if (!id)
        return;
    ChangeLoginDialog d(m_admin, id, this);
    d.exec();
    if (d.saved())
        reload();
}

void AccountSetWindow::setDisabled(bool disabled)
{
    const int id = currentId();
    if (!id)
        return;
    // The reference points into m_rows and is valid only until reload() replaces the rows; it must
    // not be read after that.
    const AccountSetRow &row = m_rows[grid->currentRow()];
    if (row.disabled == disabled)
        return;
    if (!ask(this, disabled ? QStringLiteral("是否确定停用帐套？") : QStringLiteral("是否确定启用帐套？")))
        return;
    // reload() jumps to the first row, so the row number is kept here and selected again at the
    // end.
    const int keep = grid->currentRow();
    AdminResult r;
    if (attempt(this, m_admin.env(), windowTitle(), [&] { r = m_admin.setDisabled(id, disabled); }))
        info(this, r.message);
    reload();
    grid->selectRow(keep);
}

void AccountSetWindow::backupNow()
{
    const int id = currentId();
    if (!id)
        return;
    const QString file =
        Prompts::file(this, QStringLiteral("手动备份"),
                      AccountSetAdmin::proposedBackupName(m_rows[grid->currentRow()], m_admin.env().now().date()),
                      QStringLiteral("*.bak (*.bak *.BAK)"), true);
    // An empty name means that the file dialog was cancelled.
    if (file.isEmpty())
        return;
    AdminResult r;
    if (attempt(this, m_admin.env(), windowTitle(), [&] { r = m_admin.backup(id, file); }))
        info(this, r.message);
}

void AccountSetWindow::schedule()
{
    const int id = currentId();
    if (!id)
        return;
    ScheduleDialog d(m_admin.env(), m_rows[grid->currentRow()], this);
    d.exec();
    if (d.saved())
        reload();
}

void AccountSetWindow::restore()
{
    const int id = currentId();
    if (!id || !ask(this, QStringLiteral("是否确定恢复该帐套数据？数据恢复成功后将覆盖现有数据！")))
        return;
    const QString file = Prompts::file(this, QStringLiteral("数据恢复"), QString(), QStringLiteral("*.bak (*.bak *.BAK)"), false);
    if (file.isEmpty())
        return;
    AdminResult r;
    if (attempt(this, m_admin.env(), windowTitle(), [&] { r = m_admin.restore(id, file); }))
        info(this, r.message);
    // The rows are read again whether or not the restore went through.
    reload();
}

void AccountSetWindow::shrink()
{
    const int id = currentId();
    if (!id || !ask(this, QStringLiteral("是否确定压缩该帐套日志？")))
        return;
    AdminResult r;
    if (attempt(this, m_admin.env(), windowTitle(), [&] { r = m_admin.shrink(id); }))
        info(this, r.message);
}

void AccountSetWindow::attach()
{
    const int id = currentId();
    if (!id)
        return;
    AdminResult r;
    if (attempt(this, m_admin.env(), windowTitle(), [&] { r = m_admin.attach(id); }))
        info(this, r.message);
}

} // namespace vendrel::server::admin::ui
