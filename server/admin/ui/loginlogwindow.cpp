#include "windows.h"

#include "server/admin/loginlog.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vendrel::server::admin::ui {

LoginLogWindow::LoginLogWindow(AdminEnv env, QWidget *parent) : QDialog(parent), m_env(std::move(env))
{
    setWindowTitle(QStringLiteral("登陆日志"));
    setMinimumSize(700, 450);
    auto *clear = new QPushButton(QStringLiteral("清空"));
    auto *close = new QPushButton(QStringLiteral("退出"));
    connect(clear, &QPushButton::clicked, this, &LoginLogWindow::clearLog);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(clear);
    top->addWidget(close);
    grid = new QTableWidget(0, 7);
    grid->setHorizontalHeaderLabels({QStringLiteral("登录用户"), QStringLiteral("计算机名称"), QStringLiteral("计算机IP"),
                                     QStringLiteral("连接端口"), QStringLiteral("登录帐套"), QStringLiteral("登录时间"),
                                     QStringLiteral("下线时间")});
    const int widths[] = {100, 120, 120, 60, 100, 125, 125};
    for (int i = 0; i < 7; ++i)
        grid->setColumnWidth(i, widths[i]);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    paintGridRows(grid);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(grid);
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value == grid->verticalScrollBar()->maximum())
            fetchMore();
    });
    reload();
}

// QDialog's destructor hides the grid, which may move its scroll bar: by then this
// window's own members are gone, so the bar must no longer read more pages into it.
LoginLogWindow::~LoginLogWindow() { disconnect(grid->verticalScrollBar(), nullptr, this, nullptr); }

void LoginLogWindow::reload()
{
    QList<LoginLogRow> rows;
    if (!attempt(this, m_env, windowTitle(), [&] { rows = loadLoginLog(*m_env.openSystem()); }))
        return;
    m_more = false;
    m_oldestLogId = 0;
    grid->setRowCount(0);
    append(rows);
}

void LoginLogWindow::fetchMore()
{
    if (!m_more)
        return;
    m_more = false; // a failed read is not tried again at every move of the scroll bar
    QList<LoginLogRow> rows;
    if (attempt(this, m_env, windowTitle(), [&] { rows = loadLoginLog(*m_env.openSystem(), m_oldestLogId); }))
        append(rows);
}

void LoginLogWindow::append(const QList<LoginLogRow> &rows)
{
    m_more = rows.size() >= kLoginLogPage;
    if (!rows.isEmpty())
        m_oldestLogId = rows.last().logId;
    const int first = grid->rowCount();
    grid->setRowCount(first + int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const int r = first + i;
        const LoginLogRow &l = rows[i];
        const QString cells[] = {l.userName, l.machineName, l.machineIp, QString::number(l.connectPort), l.accountName,
                                 l.loginTime, l.logoutText};
        for (int c = 0; c < 7; ++c) {
            auto *it = new QTableWidgetItem(cells[c]);
            if (l.abnormal)
                it->setForeground(Qt::red);
            grid->setItem(r, c, it);
        }
    }
}

void LoginLogWindow::clearLog()
{
    if (grid->rowCount() == 0 || !Prompts::ask(this, QStringLiteral("请确认"), QStringLiteral("确定清空全部日志吗？")))
        return;
    if (attempt(this, m_env, windowTitle(), [this] { clearLoginLog(*m_env.openSystem()); }))
        reload();
}

} // namespace vendrel::server::admin::ui
