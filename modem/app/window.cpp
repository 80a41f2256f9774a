// SPDX-License-Identifier: GPL-3.0-or-later
#include "window.h"

#include "agent/settings.h"
#include "client/common/messages.h"
#include "client/session/clientsession.h"
#include "platform/widgets/enterchain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace modem::app {
namespace {

// Builds the agent's main window with its menus, tray icon and dialogs, and writes the autostart
// entry. Settings pass between the parts through the disk: a dialog loads them from the home
// directory, edits a local copy, saves it and returns true, after which the window calls
// startAgent, which reads them afresh. The agent runs in a thread of its own, and its events and
// panel texts come back as calls queued on the application's event loop, so the widgets are
// touched there. Quitting goes through quitNow, which waits for the agent before it takes the exit
// code and ends the event loop.
const QString kTitle = QStringLiteral("Pellockv3.2");
const QString kAskQuit = QStringLiteral("是否确定退出【Pellockv3.2】？");
const QString kSetsUnreadable = QStringLiteral("帐套列表读取失败");
const QString kChooseSet = QStringLiteral("请选择帐套名称！");
const QString kVersionLine = QStringLiteral("Pellockv3.22");
const QString kServesLine = QStringLiteral("适用于 Norvale");
const QString kVisitLine = QStringLiteral("欢迎访问：");
const QString kPinForm = QStringLiteral("PIN码应为4至8位数字，请重新输入！");
const QString kAutostartHint = QStringLiteral("可能会被误认为木马，请放心使用。");
// Bounds the memory of a window left open for weeks: with 1000 events listed, the next one pushes
// out the oldest.
constexpr int kMaxEvents = 1000;
constexpr int kLeastWidth = 725, kLeastHeight = 500;
constexpr int kChannelPanelWidth = 200;

// The switching on and off and the test for the entry share this path, so they cannot disagree
// about which file counts.
QString autostartPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart/vendrel-modem.desktop"));
}

// The box belongs to parent and dies with it. A secret box masks what is shown, while text() still
// returns the plain characters.
QLineEdit *edit(QWidget *parent, const QString &name, const QString &value, bool secret = false)
{
    auto *e = new QLineEdit(value, parent);
    e->setObjectName(name);
    if (secret)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

// The account sets the server lists; false when they could not be read, the reason said in a box over parent.
bool readAccountSets(QWidget *parent, const QString &host, quint16 port, const QString &connectionPassword,
                     QStringList *names)
{
    // A short-lived session of its own, apart from the agent's, gone when the function returns.
    // names is appended to only after a successful read, so a caller's list is unchanged on
    // failure.
    vendrel::client::ClientSession session;
    session.state().serverAddress = host;
    session.state().serverPort = port;
    session.state().connectionPassword = connectionPassword;
    const auto o = session.connectAndCheck();
    vendrel::RowPacket rows;
    // The list is asked for only once the connection is Ok. That is why o tells the two failures
    // apart below: Ok here means that the list failed, anything else that the connection did.
    if (o != vendrel::client::ClientSession::ConnectOutcome::Ok || !session.accountSets(&rows)) {
        vendrel::client::ShowMessage(parent, o == vendrel::client::ClientSession::ConnectOutcome::Ok
                                                 ? kSetsUnreadable
                                                 : vendrel::client::ClientSession::connectMessage(o));
        return false;
    }
    for (int i = 0; i < rows.rows.size(); ++i)
        *names << rows.value(i, QStringLiteral("accountname")).toString();
    return true;
}

// "选择帐套": the account set the agent works on, from the list of the settings' server; kept in the settings.
bool chooseAccountSet(QWidget *parent, const QString &home)
{
    // The complete settings are loaded although one value changes, because saveSettings below
    // writes the complete object back.
    AgentSettings s = loadSettings(home);
    QDialog d(parent);
    d.setWindowTitle(QStringLiteral("选择帐套"));
    auto *form = new QFormLayout(&d);
    auto *sets = new QComboBox(&d);
    sets->setObjectName(QStringLiteral("accountSets"));
    form->addRow(QStringLiteral("帐套名称："), sets);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // A set chosen, 确定 is next.
    QObject::connect(sets, &QComboBox::activated, &d, [sets, buttons] {
        // activated comes from a choice by the user, not from setCurrentIndex, so the preselection
        // below does not move the focus.
        if (!sets->currentText().isEmpty())
            buttons->button(QDialogButtonBox::Ok)->setFocus();
    });
    QStringList names;
    // When the read fails the dialog still opens, with an empty list. 确定 then cannot get past the
    // loop below, and cancelling is the way out.
    if (readAccountSets(parent, s.link.host, s.link.port, s.link.connectionPassword, &names))
        sets->addItems(names);
    // addItems has made the first set current. findText gives -1 for a saved name that the server
    // no longer lists, which clears the selection, so the user has to choose instead of silently
    // getting the first set.
    sets->setCurrentIndex(sets->findText(s.link.accountSet));
    for (;;) {
        if (vendrel::client::RunDialog(&d) != QDialog::Accepted)
            return false;
        if (!sets->currentText().isEmpty())
            break;
        vendrel::client::ShowMessage(&d, kChooseSet);
    }
    s.link.accountSet = sets->currentText();
    // On failure the choice is dropped with the local copy, and false keeps the caller from
    // restarting the agent.
    if (!saveSettings(home, s)) {
        vendrel::client::ShowMessage(&d, QStringLiteral("设置保存失败！"));
        return false;
    }
    return true;
}

// "系统设置": the server and account set (read from the server by XT_LoginSrv), the channel and its values.
bool editSettings(QWidget *parent, const QString &home)
{
    // The first time, the boxes start from the defaults of AgentSettings. Later the stored
    // settings are the base, so a value without a box here survives the saving.
    AgentSettings s = settingsExist(home) ? loadSettings(home) : AgentSettings{};
    QDialog d(parent);
    d.setWindowTitle(QStringLiteral("系统设置"));
    auto *form = new QFormLayout(&d);
    QLineEdit *host = edit(&d, "host", s.link.host);
    auto *port = new QSpinBox(&d);
    // The range has to be set before the value, as setValue clamps to it: a stored 0 comes up as
    // 1. The upper end keeps the later cast to quint16 lossless.
    port->setRange(1, 65535);
    port->setValue(s.link.port);
    QLineEdit *password = edit(&d, "connectionPassword", s.link.connectionPassword, true);
    auto *sets = new QComboBox(&d);
    sets->setObjectName("accountSet");
    // Editable, so that a set can be typed while the server is out of reach, and so that
    // setCurrentText shows a stored name that is not in the still empty list.
    sets->setEditable(true);
    sets->setCurrentText(s.link.accountSet);
    auto *readSets = new QPushButton(QStringLiteral("读取帐套"), &d);
    QLineEdit *key = edit(&d, "agentKey", s.link.agentKey, true);
    auto *channel = new QComboBox(&d);
    channel->addItems({QStringLiteral("短信猫"), QStringLiteral("短信网关")});
    // The order of the two entries is the mapping: index 1 is the gateway, and the saving below
    // reads the index the same way.
    channel->setCurrentIndex(s.channel == AgentSettings::Channel::Gateway ? 1 : 0);
    auto *serial = new QComboBox(&d);
    // Editable, so that a stored port stays in the box when its device is unplugged and missing
    // from availablePorts.
    serial->setEditable(true);
    for (const QSerialPortInfo &p : QSerialPortInfo::availablePorts())
        serial->addItem(p.systemLocation());
    serial->setCurrentText(s.portName);
    auto *format = new QComboBox(&d);
    format->addItems({QStringLiteral("自动"), QStringLiteral("PDU"), QStringLiteral("文本")});
    // The index is the enum's number, cast back on saving. The three entries must therefore stay
    // in the order of ModemOptions::Format.
    format->setCurrentIndex(int(s.modem.format));
    QLineEdit *pin = edit(&d, "pin", s.modem.pin, true);
    QLineEdit *centre = edit(&d, "centre", s.modem.centre);
    auto *validity = new QSpinBox(&d);
    validity->setRange(0, 255);
    validity->setValue(s.modem.validity);
    QLineEdit *country = edit(&d, "countryCode", s.countryCode);
    QLineEdit *gwHost = edit(&d, "gatewayHost", s.gateway.host);
    QLineEdit *gwUser = edit(&d, "gatewayUser", s.gateway.user);
    QLineEdit *gwPassword = edit(&d, "gatewayPassword", s.gateway.password, true);
    form->addRow(QStringLiteral("服务器："), host);
    form->addRow(QStringLiteral("端口："), port);
    form->addRow(QStringLiteral("连接密码："), password);
    form->addRow(QStringLiteral("帐套："), sets);
    form->addRow(QString(), readSets);
    form->addRow(QStringLiteral("代理密钥："), key);
    form->addRow(QStringLiteral("通道："), channel);
    form->addRow(QStringLiteral("串口："), serial);
    form->addRow(QStringLiteral("模式："), format);
    form->addRow(QStringLiteral("PIN："), pin);
    form->addRow(QStringLiteral("短信中心："), centre);
    form->addRow(QStringLiteral("有效期："), validity);
    form->addRow(QStringLiteral("国家代码："), country);
    form->addRow(QStringLiteral("网关地址："), gwHost);
    form->addRow(QStringLiteral("网关帐号："), gwUser);
    form->addRow(QStringLiteral("网关密码："), gwPassword);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    form->addRow(buttons);
    // Enter in a box moves on to the next box, as in the system's other dialogs, instead of
    // saving what is filled in so far; from the last box it goes to 确定, where Enter saves.
    (new vendrel::widgets::EnterChain(&d))
        ->chain({host, port, password, sets, key, channel, serial, format, pin, centre, validity, country, gwHost,
                 gwUser, gwPassword, buttons->button(QDialogButtonBox::Ok)});
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // Works with what the boxes hold now, so a server can be tried before it is saved. Capturing
    // by reference holds because the clicks arrive while RunDialog below is running, when these
    // locals still exist.
    QObject::connect(readSets, &QPushButton::clicked, &d, [&] {
        QStringList names;
        if (!readAccountSets(&d, host->text().trimmed(), quint16(port->value()), password->text(), &names))
            return;
        // Taken before clear(), which empties the edit text too. A name already there is kept even
        // if the server does not list it: with sets A and B, an empty box becomes A, but a typed C
        // stays C.
        const QString current = sets->currentText();
        sets->clear();
        sets->addItems(names);
        sets->setCurrentText(current.isEmpty() ? sets->itemText(0) : current);
    });
    // A PIN is 4 to 8 digits, and another is never sent to the SIM: the dialog says so at once and stays open with what
    // was typed, rather than the agent only at its start.
    static const QRegularExpression pinForm(QStringLiteral("^([0-9]{4,8})?$"));
    for (;;) {
        if (vendrel::client::RunDialog(&d) != QDialog::Accepted)
            return false;
        // An empty box passes and means that no PIN is set. Spaces around it are trimmed first, so
        // " 1234 " is accepted, while "123" and "123456789" are refused.
        if (pinForm.match(pin->text().trimmed()).hasMatch())
            break;
        vendrel::client::ShowMessage(&d, kPinForm);
        // With the refused PIN selected, the next key typed replaces it.
        pin->setFocus();
        pin->selectAll();
    }
    s.link.host = host->text().trimmed();
    s.link.port = quint16(port->value());
    // Both passwords and the gateway user are stored as typed, since a space at either end may
    // belong to them. The other texts are trimmed.
    s.link.connectionPassword = password->text();
    s.link.accountSet = sets->currentText().trimmed();
    s.link.agentKey = key->text().trimmed();
    s.channel = channel->currentIndex() == 1 ? AgentSettings::Channel::Gateway : AgentSettings::Channel::Modem;
    s.portName = serial->currentText().trimmed();
    s.modem.format = ModemOptions::Format(format->currentIndex());
    // Trimmed just as in the check above, so the stored value is the one that was checked.
    s.modem.pin = pin->text().trimmed();
    s.modem.centre = centre->text().trimmed();
    s.modem.validity = validity->value();
    s.countryCode = country->text().trimmed();
    s.gateway.host = gwHost->text().trimmed();
    s.gateway.user = gwUser->text();
    s.gateway.password = gwPassword->text();
    // The dialog has already been accepted here, so a failed save loses the input. Returning false
    // leaves the running agent on its old settings.
    if (!saveSettings(home, s)) {
        vendrel::client::ShowMessage(&d, QStringLiteral("设置保存失败！"));
        return false;
    }
    return true;
}

// One argument of a desktop entry's Exec line: quoted, with the characters that quoting
// does not cover escaped (a backslash four times over: the value's own escapes are read
// first), and % doubled (a lone % is a field code there).
QString execArgument(const QString &arg)
{
    // For example, /home/a b/50% comes out as "/home/a b/50%%", quotes included. The literal for a
    // backslash is eight characters in the source and four in the file.
    QString out;
    for (const QChar c : arg) {
        if (c == u'\\')
            out += QStringLiteral("\\\\\\\\");
        else if (c == u'"' || c == u'`' || c == u'$')
            out += u'\\' + QString(c);
        else if (c == u'%')
            out += QStringLiteral("%%");
        else
            out += c;
    }
    // The quotes are added even where nothing needs them: they hold a path with spaces together
    // and keep an empty argument in its place.
    return u'"' + out + u'"';
}

} // namespace

// The file's presence is the whole state. Nothing is kept in the settings, so an entry deleted
// outside the program shows as off.
bool autostartOn() { return QFile::exists(autostartPath()); }

// Reads the settings at each call, so the menu and the About box follow a change at once. Missing
// settings, a blank host and an unusable one all give an invalid QUrl, which callers test with
// isValid().
QUrl gatewayPage(const QString &home)
{
    QString host = settingsExist(home) ? loadSettings(home).gateway.host.trimmed() : QString();
    if (host.isEmpty())
        return {};
    if (!host.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        host.prepend(QLatin1String("http://"));
    // Strict mode refuses a malformed address instead of repairing it into something the user did
    // not enter.
    const QUrl url(host, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    // Only the host's own page: a path, query or login in the setting is not shown as a link.
    QUrl page;
    page.setScheme(url.scheme());
    page.setHost(url.host());
    // port() is -1 when the setting names none, and setPort(-1) leaves the port out. A setting of
    // gw:8080/send thus keeps gw and 8080 and loses the path.
    page.setPort(url.port());
    return page;
}

bool setAutostart(bool on, const QString &home)
{
    // The result is the state found on disk afterwards, not whether the call succeeded: true after
    // switching off means that the entry could not be removed.
    const QString path = autostartPath();
    if (!on) {
        QFile::remove(path);
        return autostartOn();
    }
    // A new user account may have no autostart directory yet, and QFile::open does not create one.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // The home directory goes into the command, so that the start at log-in uses the same
        // settings as this run.
        const QString exec = execArgument(QCoreApplication::applicationFilePath()) + QStringLiteral(" --home ") +
                             execArgument(home);
        // Both values go in through a single arg call, so a %1 or %2 inside one of them is not
        // filled in again. Converting to UTF-8 first lets the size check below compare bytes with
        // bytes.
        const QByteArray entry =
            QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nX-GNOME-Autostart-enabled=true\n")
                .arg(kTitle, exec)
                .toUtf8();
        // An entry the disk took only in part starts nothing: it goes, and the menu shows
        // 随机启动 off instead of on.
        const bool whole = f.write(entry) == entry.size() && f.flush();
        f.close();
        if (!whole)
            QFile::remove(path);
    }
    return autostartOn();
}

MainWindow::MainWindow(QString home) : m_home(std::move(home))
{
    setWindowTitle(kTitle);
    setMinimumSize(kLeastWidth, kLeastHeight);
    resize(kLeastWidth, kLeastHeight);
    // The window owns the widgets made here through Qt's parent link, so the member pointers
    // merely refer to them.
    m_events = new QListWidget(this);
    m_events->setObjectName(QStringLiteral("events"));
    setCentralWidget(m_events);
    m_channelPanel = new QLabel(this);
    m_channelPanel->setObjectName(QStringLiteral("channelPanel"));
    m_channelPanel->setMinimumWidth(kChannelPanelWidth);
    m_accountSetPanel = new QLabel(this);
    m_accountSetPanel->setObjectName(QStringLiteral("accountSetPanel"));
    statusBar()->addWidget(m_channelPanel);
    // The stretch of 1 gives this panel the width that the channel panel leaves over.
    statusBar()->addWidget(m_accountSetPanel, 1);
    QMenu *menu = menuBar()->addMenu(QStringLiteral("系统"));
    menu->addAction(QStringLiteral("系统设置"), this, [this] { openSettings(); })->setObjectName(QStringLiteral("settings"));
    menu->addAction(QStringLiteral("选择帐套"), this, [this] { chooseSet(); })
        ->setObjectName(QStringLiteral("chooseSet"));
    QAction *autostart = menu->addAction(QStringLiteral("随机启动"));
    autostart->setObjectName(QStringLiteral("autostart"));
    autostart->setStatusTip(kAutostartHint);
    autostart->setToolTip(kAutostartHint);
    autostart->setCheckable(true);
    // Set before toggled is connected, so that showing the present state does not rewrite the
    // entry.
    autostart->setChecked(autostartOn());
    connect(autostart, &QAction::toggled, this, [this, autostart](bool on) {
        // Setting the tick to the real outcome would fire toggled again and call setAutostart a
        // second time. If the entry cannot be written, the tick simply goes back to off.
        const QSignalBlocker block(autostart);
        autostart->setChecked(setAutostart(on, m_home));
    });
    menu->addSeparator();
    menu->addAction(QStringLiteral("退出"), this, [this] { askQuit(); })->setObjectName(QStringLiteral("quit"));
    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助"));
    QAction *page = help->addAction(QStringLiteral("帮助"), this, [this] {
        if (const QUrl url = gatewayPage(m_home); url.isValid())
            vendrel::client::OpenDesktopUrl(url);
    });
    page->setObjectName(QStringLiteral("help"));
    // The gateway's page, while one is set.
    connect(help, &QMenu::aboutToShow, this, [this, page] { page->setEnabled(gatewayPage(m_home).isValid()); });
    help->addAction(QStringLiteral("关于"), this, [this] { showAbout(); })->setObjectName(QStringLiteral("about"));
    m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
    // setContextMenu does not take ownership, so the menu is given the window as its parent.
    auto *trayMenu = new QMenu(this);
    trayMenu->addAction(QStringLiteral("显示"), this, [this] {
        showNormal();
        activateWindow();
    });
    trayMenu->addAction(QStringLiteral("退出"), this, [this] { askQuit(); });
    m_tray->setContextMenu(trayMenu);
    m_tray->setToolTip(kTitle);
    // A double click on the icon hides the window, or shows it and brings it to the front.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::DoubleClick)
            return;
        if (isVisible()) {
            hide();
            return;
        }
        showNormal();
        raise();
        activateWindow();
    });
    // Without a tray the icon stays invisible. changeEvent and closeEvent test exactly that, so
    // the window is not hidden where no icon could bring it back.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();
}

MainWindow::~MainWindow() = default;

void MainWindow::addEvent(const QString &text)
{
    // Stamped on arrival in the window, which can be slightly later than the event itself, as it
    // came through the queue.
    m_events->insertItem(0, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + text);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    while (m_events->count() > kMaxEvents)
        delete m_events->takeItem(m_events->count() - 1);
}

void MainWindow::start()
{
    // Shown first, so that the settings dialog opens over a visible window. If that dialog is
    // cancelled, the window stays without an agent.
    show();
    if (settingsExist(m_home))
        startAgent();
    else
        openSettings();
}

void MainWindow::startAgent()
{
    // Destroys the old agent before the new one is built. The assignment below would by itself
    // build the new one first, and both would exist for a moment.
    m_agent.reset();
    // The queued calls below may run after the window is gone. The pointer turns null then, and
    // they do nothing.
    QPointer<MainWindow> self(this);
    // Emptied, so that the state of the previous agent is not taken for that of the new one.
    m_channelPanel->clear();
    m_accountSetPanel->clear();
    m_agent = std::make_unique<AgentThread>(
        loadSettings(m_home),
        [self](const QString &event) {
            // qApp as the receiver puts the call on the main thread, where widgets may be touched,
            // and self is tested there at the moment of use.
            QMetaObject::invokeMethod(
                qApp,
                [self, event] {
                    if (self)
                        self->addEvent(event);
                },
                Qt::QueuedConnection);
        },
        [self](Agent::Panel panel, const QString &text) {
            // Takes the same way as the events, so texts and events reach the window in the order
            // in which they were posted.
            QMetaObject::invokeMethod(
                qApp,
                [self, panel, text] {
                    if (self)
                        (panel == Agent::Panel::Channel ? self->m_channelPanel : self->m_accountSetPanel)
                            ->setText(text);
                },
                Qt::QueuedConnection);
        });
    m_agent->start();
}

void MainWindow::openSettings()
{
    // False for a cancelled dialog as well as for a failed save. In both cases a running agent
    // goes on undisturbed.
    if (editSettings(this, m_home)) {
        addEvent(QStringLiteral("设置已保存"));
        startAgent();
    }
}

// Without settings there is no server to list the sets: the settings are asked for first.
void MainWindow::chooseSet()
{
    // Returns afterwards without a second dialog, as the settings dialog has a box for the account
    // set too.
    if (!settingsExist(m_home)) {
        openSettings();
        return;
    }
    if (chooseAccountSet(this, m_home)) {
        // Read back from the settings, so the event names the set that was really stored.
        addEvent(QStringLiteral("已选择帐套：") + loadSettings(m_home).link.accountSet);
        startAgent();
    }
}

// "关于": the program and the system it serves, and the web gateway's page as a link while one is set.
void MainWindow::showAbout()
{
    QDialog d(this);
    d.setObjectName(QStringLiteral("TForm_about"));
    d.setWindowTitle(QStringLiteral("关于"));
    auto *lay = new QVBoxLayout(&d);
    lay->addWidget(new QLabel(kVersionLine, &d));
    lay->addWidget(new QLabel(kServesLine, &d));
    if (const QUrl url = gatewayPage(m_home); url.isValid()) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(kVisitLine, &d));
        auto *link = new QLabel(&d);
        link->setObjectName(QStringLiteral("link"));
        link->setTextFormat(Qt::RichText);
        // The text is parsed as HTML, so the address is escaped before it goes into both the
        // link's target and its label.
        link->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toString().toHtmlEscaped()));
        // url is captured by copy, because its scope ends with this block, before RunDialog below
        // shows the link.
        connect(link, &QLabel::linkActivated, &d, [url] { vendrel::client::OpenDesktopUrl(url); });
        row->addWidget(link);
        row->addStretch();
        lay->addLayout(row);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &d);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    lay->addWidget(buttons);
    vendrel::client::RunDialog(&d);
}

void MainWindow::askQuit()
{
    if (vendrel::client::AskYesNo(this, kAskQuit))
        quitNow();
}

void MainWindow::quitNow()
{
    // There is no agent while the settings have not been filled in yet, and the exit code then
    // stays 0.
    if (m_agent) {
        m_agent->stopAgent();
        m_agent->wait();
        // Read after wait(), when the agent has finished. Only 3 is passed on: an agent that ended
        // with 1, for instance, still gives 0.
        m_exitCode = m_agent->exitCode() == 3 ? 3 : 0;
    }
    qApp->quit();
}

void MainWindow::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    // Minimised while the tray icon is shown, the window goes to the tray as when it is closed.
    if (e->type() == QEvent::WindowStateChange && isMinimized() && m_tray->isVisible())
        QTimer::singleShot(0, this, [this] {
            // Runs once the state change has been handled. It tests again because the window may
            // have been restored in between.
            if (isMinimized())
                hide();
        });
}

void MainWindow::closeEvent(QCloseEvent *e)
{
    if (m_tray->isVisible()) {
        // Closing just hides the window here. The event is ignored so that Qt does not close it,
        // and the agent goes on working.
        hide();
        e->ignore();
        return;
    }
    // Without a tray, closing means quitting, but not before the question is answered: the event
    // is refused first, so after a no the window is still open.
    e->ignore();
    askQuit();
}

} // namespace modem::app
