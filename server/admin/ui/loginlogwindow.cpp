#include "windows.h"

#include "server/admin/loginlog.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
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
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(grid);
    reload();
}

void LoginLogWindow::reload()
{
    QList<LoginLogRow> rows;
    if (!attempt(this, m_env, windowTitle(), [&] { rows = loadLoginLog(*m_env.openSystem()); }))
        return;
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const LoginLogRow &l = rows[r];
        const QString cells[] = {l.userName, l.machineName, l.machineIp, QString::number(l.connectPort), l.accountName,
                                 l.loginTime, l.logoutText};
        for (int c = 0; c < 7; ++c) {
            auto *it = new QTableWidgetItem(cells[c]);
            if (r % 2 == 1)
                it->setBackground(QColor(238, 248, 248));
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
