#include "mainwindow.h"

#include "windows.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace vendrel::server::admin::ui {

MainWindow::MainWindow(HostRuntime::Options options, QWidget *parent) : QMainWindow(parent), m_runtime(std::move(options))
{
    setWindowTitle(kWindowTitle);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    auto *central = new QWidget;
    auto *v = new QVBoxLayout(central);
    const QString banner = QDir(m_runtime.home()).filePath(QStringLiteral("sysimages/1.jpg"));
    if (QFile::exists(banner)) {
        auto *pic = new QLabel;
        pic->setPixmap(QPixmap(banner));
        v->addWidget(pic);
    }

    auto *server = new QGroupBox(QStringLiteral("服务器"));
    auto *g = new QGridLayout(server);
    g->addWidget(new QLabel(QStringLiteral("服务状态：")), 0, 0);
    g->addWidget(srvStatus = new QLabel, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("服务器端口号：")), 1, 0);
    g->addWidget(srvPort = new QLabel, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("服务器IP地址：")), 2, 0);
    g->addWidget(srvIp = new QLabel, 2, 1);
    serviceButton = new QPushButton(QStringLiteral("停止服务(&R)..."));
    auto *change = new QPushButton(QStringLiteral("更改(&E)..."));
    auto *refresh = new QPushButton(QStringLiteral("刷新(&I)..."));
    g->addWidget(serviceButton, 0, 2);
    g->addWidget(change, 1, 2);
    g->addWidget(refresh, 2, 2);
    connect(serviceButton, &QPushButton::clicked, this, &MainWindow::toggleService);
    connect(change, &QPushButton::clicked, this, &MainWindow::openPortSettings);
    connect(refresh, &QPushButton::clicked, this, &MainWindow::refreshAddress);

    auto *clients = new QGroupBox(QStringLiteral("客户端"));
    auto *cg = new QGridLayout(clients);
    cg->addWidget(new QLabel(QStringLiteral("已连接用户数：")), 0, 0);
    cg->addWidget(cltCount = new QLabel(QStringLiteral("0")), 0, 1);
    auto *log = new QPushButton(QStringLiteral("登录日志(&L)..."));
    cg->addWidget(log, 0, 2);
    connect(log, &QPushButton::clicked, this, &MainWindow::openLoginLog);

    auto *ip = new QGroupBox(QStringLiteral("动态IP解析服务"));
    auto *ig = new QGridLayout(ip);
    ig->addWidget(new QLabel(QStringLiteral("解析服务状态：")), 0, 0);
    ig->addWidget(ipStatus = new QLabel, 0, 1);
    auto *editIp = new QPushButton(QStringLiteral("编辑(&O)..."));
    ig->addWidget(editIp, 0, 2);
    connect(editIp, &QPushButton::clicked, this, &MainWindow::openAddressService);

    v->addWidget(server);
    v->addWidget(clients);
    v->addWidget(ip);
    setCentralWidget(central);

    QMenu *sys = menuBar()->addMenu(QStringLiteral("系统[&S]"));
    serviceAction = sys->addAction(QStringLiteral("停止服务"), this, &MainWindow::toggleService);
    sys->addAction(QStringLiteral("登陆日志"), this, &MainWindow::openLoginLog);
    sys->addSeparator();
    sys->addAction(QStringLiteral("帐套管理"), this, &MainWindow::openAccountSets);
    sys->addAction(QStringLiteral("端口设置"), this, &MainWindow::openPortSettings);
    sys->addAction(QStringLiteral("查询调试器"), this, &MainWindow::openQueryDebugger);
    sys->addAction(QStringLiteral("数据库配置"), this, &MainWindow::openDbConfig);
    sys->addAction(QStringLiteral("同步数据库连接"), this, &MainWindow::synchroniseLogins);
    sys->addAction(QStringLiteral("在线升级设置"), this, &MainWindow::openUpdateSettings);
    minimisedAction = sys->addAction(QStringLiteral("系统启动后最小化"), this, &MainWindow::toggleStartMinimised);
    minimisedAction->setCheckable(true);
    sys->addSeparator();
    sys->addAction(QStringLiteral("刷新动态IP"), this, &MainWindow::refreshAddress);
    sys->addAction(QStringLiteral("动态IP解析服务"), this, &MainWindow::openAddressService);
    sys->addSeparator();
    sys->addAction(QStringLiteral("退出系统"), this, &MainWindow::confirmExit);
    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助[&H]"));
    help->addAction(QStringLiteral("安装目录"), this,
                    [] { QDesktopServices::openUrl(QUrl::fromLocalFile(QCoreApplication::applicationDirPath())); });
    help->addAction(QStringLiteral("在线升级"), this, [this] {
        const QString refusal = exitRefusal(m_runtime.clientCount());
        if (!refusal.isEmpty()) {
            info(this, QStringLiteral("当前还有（%1）个客户端连接服务器，请先将所有客户端退出后再停止服务！")
                           .arg(m_runtime.clientCount()));
            return;
        }
        QtHttpSender http;
        const UpdateCheck u = checkForUpdate(m_runtime.prefs(), http);
        info(this, !u.checked ? QStringLiteral("无法读取新版本信息（请在 config.ini 设置 Network/UpdateInfoUrl）。")
                   : u.newer  ? QStringLiteral("服务器检测到新版本，请下载安装最新的服务器版本！")
                              : QStringLiteral("当前已是最新版本。"));
    });
    help->addAction(QStringLiteral("关于"), this, [this] {
        AboutDialog d(m_runtime.home(), this);
        d.exec();
    });

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_ComputerIcon), this);
        m_tray->setToolTip(QStringLiteral("Norvale服务器v3.2"));
        auto *menu = new QMenu(this);
        menu->addAction(QStringLiteral("停止服务"), this, &MainWindow::toggleService);
        showAction = menu->addAction(QStringLiteral("显示窗口"), this, &MainWindow::toggleVisible);
        menu->addAction(QStringLiteral("刷新动态IP"), this, &MainWindow::refreshAddress);
        menu->addAction(QStringLiteral("退出系统"), this, &MainWindow::confirmExit);
        m_tray->setContextMenu(menu);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::DoubleClick)
                toggleVisible();
        });
        m_tray->show();
    } else {
        showAction = new QAction(QStringLiteral("显示窗口"), this);
    }

    connect(&m_runtime, &HostRuntime::progress, this, [this](const QString &t) { balloon(t, 5000); });
    connect(&m_runtime, &HostRuntime::addressChanged, this, &MainWindow::showAddress);
    connect(&m_runtime, &HostRuntime::clientCountChanged, this, [this](int n) { cltCount->setText(QString::number(n)); });
    connect(&m_runtime, &HostRuntime::serviceChanged, this, &MainWindow::showService);
    showService(false);
}

MainWindow::~MainWindow() { m_runtime.stop(); }

void MainWindow::balloon(const QString &text, int ms)
{
    if (m_tray)
        m_tray->showMessage(QStringLiteral("提示"), text, QSystemTrayIcon::Information, ms);
}

void MainWindow::tellFirstSet()
{
    const FirstSet &f = m_runtime.firstSet();
    if (f.created && f.passwordGenerated)
        info(this, QStringLiteral("已创建帐套“%1”，系统管理员：%2，初始密码：%3\n请记下此密码，登录后请立即修改。")
                       .arg(f.accountName, f.adminLogin, f.adminPassword));
    else if (!f.created && !f.error.isEmpty())
        // The service runs without any account set: nobody can log in until one is made.
        info(this, QStringLiteral("试用帐套未能创建：%1\n请停止服务后在“帐套管理”中新增帐套。").arg(f.error));
}

bool MainWindow::startServer()
{
    for (;;) {
        if (m_runtime.start())
            break;
        if (m_runtime.failure() == HostRuntime::Failure::SystemDatabase) {
            std::optional<LocalConfig> local;
            if (!openSettings(local)) {
                m_exitCode = 1;
                return false;
            }
            DbConfigDialog d(*local, m_runtime.systemDbName(), this);
            d.exec();
            if (!d.saved()) {
                m_exitCode = 1;
                return false;
            }
            continue;
        }
        // A start that ends at the port has made the first set: no later start shows
        // its password.
        tellFirstSet();
        info(this, m_runtime.failure() == HostRuntime::Failure::Port ? QStringLiteral("通讯端口错误，请先关闭其他使用该端口的程序！")
                                                                     : m_runtime.error());
        m_exitCode = m_runtime.failure() == HostRuntime::Failure::Port ? 2 : 1;
        return false;
    }
    tellFirstSet();
    // A set left unfinished is not entered until a later start upgrades it: said now,
    // not first by a clerk's refused login.
    if (const QStringList problems = upgradeProblems(m_runtime.upgradeReport()); !problems.isEmpty())
        info(this, problems.join(QLatin1Char('\n')));
    const UpdateCheck &u = m_runtime.updateCheck();
    if (u.newer) {
        if (m_runtime.prefs().autoUpdate == 2)
            info(this, QStringLiteral("服务器检测到新版本，请下载安装最新的服务器版本！"));
        else
            balloon(QStringLiteral("服务器检测到新版本，请下载安装最新的服务器版本！"), 30000);
    }
    const HostPrefs prefs = m_runtime.prefs();
    minimisedAction->setChecked(prefs.startMinimised);
    if (prefs.startMinimised && !m_tray) {
        // Without a tray a window never shown could not be reached.
        showMinimized();
    } else if (prefs.startMinimised) {
        showAction->setText(QStringLiteral("显示窗口"));
        balloon(QStringLiteral("服务器已启动"), 5000);
    } else {
        show();
        showAction->setText(QStringLiteral("隐藏窗口"));
    }
    connect(&m_runtime, &HostRuntime::backupFinished, this, [this](int, bool ok, const QString &m) {
        if (!ok)
            balloon(m, 10000);
    });
    return true;
}

void MainWindow::showService(bool started)
{
    srvStatus->setText(started ? QStringLiteral("已启动") : QStringLiteral("已停止"));
    srvStatus->setStyleSheet(started ? QStringLiteral("color: green") : QStringLiteral("color: red"));
    serviceButton->setText(started ? QStringLiteral("停止服务(&R)...") : QStringLiteral("开启服务(&R)..."));
    serviceAction->setText(started ? QStringLiteral("停止服务") : QStringLiteral("开启服务"));
    if (m_tray && !m_tray->contextMenu()->actions().isEmpty())
        m_tray->contextMenu()->actions().first()->setText(serviceAction->text());
}

void MainWindow::showAddress(const AddressStatus &s)
{
    srvPort->setText(QString::number(m_runtime.port() ? m_runtime.port() : s.port));
    srvIp->setText(s.address);
    ipStatus->setText(s.serviceOn ? QStringLiteral("已开启") : QStringLiteral("未开启"));
}

bool MainWindow::refusedWhileStarted()
{
    const QString r = m_runtime.administrationRefusal();
    info(this, r);
    return !r.isEmpty();
}

void MainWindow::toggleService()
{
    // The tray's menu still answers while a window of the administration is open: a
    // service started then would serve the clients beside a restore or a clearing.
    if (QApplication::activeModalWidget()) {
        info(this, QStringLiteral("请先关闭当前打开的窗口！"));
        return;
    }
    QString refusal;
    if (!m_runtime.setServiceStarted(!m_runtime.serviceStarted(), &refusal))
        info(this, refusal);
}

void MainWindow::openAccountSets()
{
    if (refusedWhileStarted())
        return;
    AccountSetWindow w(m_runtime.adminEnv(), this);
    w.exec();
    // The claim may have been lost meanwhile, and the schedule with it.
    m_runtime.reloadSchedule();
}

void MainWindow::openPortSettings()
{
    if (refusedWhileStarted())
        return;
    std::optional<LocalConfig> local;
    if (!openSettings(local))
        return;
    PortDialog d(*local, this);
    d.exec();
    if (d.saved())
        m_runtime.refreshAddress();
}

bool MainWindow::openSettings(std::optional<LocalConfig> &local)
{
    // Also without a core, whose settings these are: its error log lies beside them.
    std::optional<ErrorLog> own;
    ErrorLog *log = m_runtime.hasCore() ? &m_runtime.app().errorLog()
                                        : &own.emplace(QDir(m_runtime.home()).filePath(QStringLiteral("ErrorLog")));
    return attempt(this, log, QStringLiteral("srvlocal.db"), [&] { local.emplace(m_runtime.home()); });
}

void MainWindow::openQueryDebugger()
{
    if (refusedWhileStarted())
        return;
    QueryDebuggerWindow w(m_runtime.adminEnv(), this);
    w.exec();
}

void MainWindow::openDbConfig()
{
    // Also after the claim on the data was lost: the way to serve other data.
    const QString started = startedRefusal(m_runtime.serviceStarted());
    info(this, started);
    if (!started.isEmpty())
        return;
    std::optional<LocalConfig> local;
    if (!openSettings(local))
        return;
    DbConfigDialog d(*local, m_runtime.systemDbName(), this);
    d.exec();
    if (!d.saved())
        return;
    const bool restarted = m_runtime.restartCore();
    tellFirstSet();
    if (!restarted) {
        info(this, m_runtime.downRefusal());
        return;
    }
    if (const QStringList problems = upgradeProblems(m_runtime.upgradeReport()); !problems.isEmpty())
        info(this, problems.join(QLatin1Char('\n')));
    if (ask(this, QStringLiteral("是否同步数据库连接？同步后，所有的子帐套将与服务器连接数据库信息同步！"), QStringLiteral("请确定")))
        info(this, AccountSetAdmin(m_runtime.adminEnv()).synchroniseLogins().message);
}

void MainWindow::openAddressService()
{
    if (refusedWhileStarted())
        return;
    std::optional<LocalConfig> local;
    if (!openSettings(local))
        return;
    AddressServiceDialog d(*local, m_runtime.prefs(), this);
    d.exec();
    if (d.saved())
        m_runtime.refreshAddress();
}

void MainWindow::openUpdateSettings()
{
    if (refusedWhileStarted())
        return;
    UpdateSettingsDialog d(m_runtime.home(), this);
    d.exec();
}

void MainWindow::openLoginLog()
{
    // Also while the service runs; not without a core, whose system database holds the log.
    if (!m_runtime.hasCore()) {
        info(this, coreDownRefusal(m_runtime.error()));
        return;
    }
    LoginLogWindow w(m_runtime.adminEnv(), this);
    w.exec();
}

void MainWindow::synchroniseLogins()
{
    if (refusedWhileStarted())
        return;
    if (!ask(this, QStringLiteral("是否同步数据库连接？同步后，所有的子帐套将与服务器连接数据库信息同步！"), QStringLiteral("请确定")))
        return;
    info(this, AccountSetAdmin(m_runtime.adminEnv()).synchroniseLogins().message);
}

void MainWindow::toggleStartMinimised()
{
    HostPrefs p = m_runtime.prefs();
    p.startMinimised = !p.startMinimised;
    const bool saved = p.save(m_runtime.home());
    minimisedAction->setChecked(saved ? p.startMinimised : !p.startMinimised);
    info(this, saved ? QStringLiteral("设置成功！") : kSettingFailed);
}

void MainWindow::refreshAddress() { m_runtime.refreshAddress(); }

void MainWindow::toggleVisible()
{
    if (isVisible()) {
        hide();
        showAction->setText(QStringLiteral("显示窗口"));
    } else {
        showNormal();
        raise();
        activateWindow();
        showAction->setText(QStringLiteral("隐藏窗口"));
    }
}

void MainWindow::confirmExit()
{
    const QString refusal = exitRefusal(m_runtime.clientCount());
    if (!refusal.isEmpty()) {
        info(this, refusal);
        return;
    }
    if (!ask(this, exitQuestion()))
        return;
    m_exitRequested = true;
    m_runtime.setServiceStarted(false, nullptr);
    close();
    QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent *e)
{
    if (!m_exitRequested) {
        // The close box only hides the window into the tray; "退出系统" ends the program.
        // Without a tray a hidden window could not be shown again: it is minimised.
        e->ignore();
        if (!m_tray) {
            showMinimized();
            return;
        }
        hide();
        showAction->setText(QStringLiteral("显示窗口"));
        return;
    }
    e->accept();
}

void MainWindow::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && isMinimized() && m_tray) {
        QMetaObject::invokeMethod(this, [this] {
            hide();
            showAction->setText(QStringLiteral("显示窗口"));
        }, Qt::QueuedConnection);
    }
}

} // namespace vendrel::server::admin::ui
