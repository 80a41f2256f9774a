#include "mainwindow.h"

#include "aboutbox.h"
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/loadingwindow.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/readahead.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/login/dialogs.h"
#include "client/login/idlelock.h"
#include "client/login/shell.h"
#include "client/session/clientsession.h"
#include "client/session/localfiles.h"
#include "common/protocol.h"
#include "formregistry.h"
#include "lunar.h"
#include "membership.h"
#include "navigationpage.h"
#include "notices.h"
#include "platform/widgets/busycursor.h"
#include "printing.h"
#include "sessionsettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSet>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client {

const QString TForm_main::kNavigationCaption = QStringLiteral("业务导航");

namespace {
void registerBuiltInForms()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    FormRegistry::registerForm(QStringLiteral("TForm_About"), [](const FormRequest &r, QWidget *owner) -> QWidget * {
        const QString folder = r.main ? r.main->programFolder() : QString();
        const QString web = r.main ? r.main->providerSettings().webHost : QString();
        return new TForm_About(folder, web, owner);
    });
    FormRegistry::registerForm(QStringLiteral("TForm_UpdateLog"),
                               [](const FormRequest &, QWidget *owner) -> QWidget * { return new TForm_UpdateLog(owner); });
}

QPointer<TForm_main> &mainPtr()
{
    static QPointer<TForm_main> p;
    return p;
}
const QString kCloseFirst = QStringLiteral("请先关闭除【业务导航】外的所有子窗口！");
} // namespace

TForm_main *MainWindow() { return mainPtr().data(); }

QString clientTmpFolder()
{
    if (const TForm_main *m = MainWindow())
        return m->temporaryFolder();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Tmp"));
}

void ActivateOrCloseMainTab(int flag, const QString &caption)
{
    if (TForm_main *m = MainWindow())
        m->ActivateOrCloseTab(flag, caption);
}

QString TForm_main::TabCaption(const QString &caption)
{
    return caption == kNavigationCaption ? caption : caption + QStringLiteral("      ");
}

// ---------------------------------------------------------------- construction

TForm_main::TForm_main(ClientSession &session, LocalFiles &files) : TForm_main(session, files, Options{}) {}

TForm_main::TForm_main(ClientSession &session, LocalFiles &files, Options options)
    : m_s(session), m_files(files), m_opt(std::move(options))
{
    mainPtr() = this;
    registerBuiltInForms();
    setObjectName(QStringLiteral("TForm_main"));
    setWindowTitle(QString::fromUtf8(kAppTitle));
    setMinimumSize(835, 500);
    resize(914, 726);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    setFont(f);

    buildChildArea();
    buildToolBar();
    buildMenus();
    buildStatusBar();
    buildTimers();
    m_notices = new NoticeCenter(this);
    m_notices->mainWindow = this;
    readProvider();
    syncContext();
    joinShell();
}

// The tab strip with its close button over the MDI area that holds the child forms.
void TForm_main::buildChildArea()
{
    auto *central = new QWidget(this);
    auto *lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_bevel1 = new QFrame(central);
    m_bevel1->setObjectName(QStringLiteral("Bevel1"));
    m_bevel1->setFrameShape(QFrame::HLine);
    m_bevel1->setFixedHeight(2);
    m_bevel1->hide();
    m_tabs = new QTabBar(central);
    m_tabs->setObjectName(QStringLiteral("PageControlEx"));
    m_tabs->setFixedHeight(23);
    m_tabs->setExpanding(false);
    m_tabs->setMovable(true);
    m_tabs->setDocumentMode(true);
    m_tabs->setElideMode(Qt::ElideNone);
    m_tabs->setDrawBase(false);
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { background: rgb(244,245,240); padding: 3px 6px; }"
                                         "QTabBar::tab:selected { background: rgb(206,219,239); font-weight: bold; }"));
    m_tabs->installEventFilter(this);
    m_spdClose = new QToolButton(m_tabs);
    m_spdClose->setObjectName(QStringLiteral("SpdClose"));
    m_spdClose->setText(QStringLiteral("X"));
    m_spdClose->setToolTip(QStringLiteral("关闭当前窗体"));
    m_spdClose->setAutoRaise(true);
    m_spdClose->setFixedSize(16, 16);
    m_spdClose->setStyleSheet(QStringLiteral("QToolButton { color: grey; font: bold; border: none; }"
                                             "QToolButton:hover { color: red; }"));
    m_spdClose->hide();
    connect(m_spdClose, &QToolButton::clicked, this, &TForm_main::CloseActiveChild);
    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    m_mdi->setActivationOrder(QMdiArea::CreationOrder);
    lay->addWidget(m_bevel1);
    lay->addWidget(m_tabs);
    lay->addWidget(m_mdi, 1);
    setCentralWidget(central);

    connect(m_tabs, &QTabBar::currentChanged, this, &TForm_main::tabChanged);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &TForm_main::subWindowActivated);
}

// The operator's tool bar: hidden, with its slots empty, until BuildToolbar fills it.
void TForm_main::buildToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setFixedHeight(39);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    m_toolBar->hide();
    m_toolbarSlots.resize(1000);
}

// The clock, notice and caller-ID timers (started after the login) and the idle lock.
void TForm_main::buildTimers()
{
    m_showTM.setInterval(1000);
    m_mailTM.setInterval(30000);
    m_telTM.setInterval(1000);
    connect(&m_showTM, &QTimer::timeout, this, &TForm_main::ShowTMTimer);
    connect(&m_mailTM, &QTimer::timeout, this, &TForm_main::MailTMTimer);
    connect(&m_telTM, &QTimer::timeout, this, &TForm_main::TelTMTimer);
    m_idle = new IdleWatcher(this);
    m_idle->setDesktopIdleTime(SessionIdleTime());
    connect(m_idle, &IdleWatcher::idleLimitReached, this, [this] {
        if (m_idle->lockTimer()->isActive())
            lockClient();
    });
}

// The provider's addresses and the office command's caption from the client's files.
void TForm_main::readProvider()
{
    m_provider = ReadProviderSettings(m_files.ini());
    if (QAction *office = m_items.value(QStringLiteral("N1810")))
        office->setText(m_provider.officeName);
}

// The login shell stops and starts the timers and logs in again through the window.
void TForm_main::joinShell()
{
    auto &hooks = shellHooks();
    hooks.stopTimers = [this](bool withShow) { stopTimers(withShow); };
    hooks.startTimers = [this](bool withShow) { startTimers(withShow); };
    hooks.loginAgain = [this] { return loginAgain(); };
    // A call that finds the server gone offers the reconnect (when the window's calls
    // go to the session).
    if (!m_opt.server)
        m_s.connectionBroken = [this](ClientSession &) { connectionBroken(); };
}

TForm_main::~TForm_main()
{
    auto &hooks = shellHooks();
    hooks.stopTimers = nullptr;
    hooks.startTimers = nullptr;
    hooks.loginAgain = nullptr;
    if (!m_opt.server)
        m_s.connectionBroken = nullptr;
    // The child windows go while the window is whole (their tabs follow them out),
    // also those closed and waiting for their deferred delete.
    QList<QPointer<QMdiSubWindow>> subs;
    for (QMdiSubWindow *sub : m_mdi->findChildren<QMdiSubWindow *>(Qt::FindDirectChildrenOnly))
        subs.append(sub);
    for (QMdiSubWindow *sub : m_mdi->viewport()->findChildren<QMdiSubWindow *>(Qt::FindDirectChildrenOnly))
        subs.append(sub);
    for (const QPointer<QMdiSubWindow> &sub : subs)
        delete sub.data();
    stopTimers(true);
    DestroyCurrentBalloonTip();
    if (mainPtr() == this)
        mainPtr() = nullptr;
}

void TForm_main::syncContext()
{
    ClientContext &ctx = clientContext();
    ctx.server = m_opt.server ? m_opt.server : static_cast<ServerCalls *>(&m_s);
    ctx.setOperator(publishedOperator(m_s.state().op));
}

TForm_Welcome *TForm_main::navigationPage() const { return m_navigationPage.data(); }

QString TForm_main::programFolder() const { return m_s.state().programFolder; }

QString TForm_main::temporaryFolder() const { return m_files.tmpFolder(); }

void TForm_main::setWorkRegion(qint64 provinceId, qint64 cityId)
{
    m_s.state().op.defaultProvinceId = provinceId;
    m_s.state().op.defaultCityId = cityId;
    m_s.state().setWelcomeTexts();
    setWelcomeButton();
}

void TForm_main::setDeviceSettings(const DeviceSettings &s)
{
    m_device = s;
    if (m_poller)
        m_poller->setSettings(s);
}

void TForm_main::buildStatusBar()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *lay = new QHBoxLayout(panel);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    const int widths[4] = {335, 130, 130, 130};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(panel);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setTextFormat(Qt::PlainText);
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
        // The widths were chosen for a narrower font: a panel may grow to its text
        // (the clock with the lunar date is the longest) but never shrinks below them.
        m_panels[i]->setMinimumWidth(widths[i]);
        lay->addWidget(m_panels[i]);
    }
    lay->addStretch(1);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->addWidget(panel, 1);
    auto *hint = new QWidget(this);
    hint->setObjectName(QStringLiteral("Panel_Hint1"));
    // The hint gives way first when the window is narrow, so the panels never overlap.
    hint->setMaximumWidth(275);
    auto *hl = new QHBoxLayout(hint);
    hl->setContentsMargins(0, 0, 0, 0);
    m_weather = new QToolButton(hint);
    m_weather->setObjectName(QStringLiteral("SpdWeather"));
    m_weather->setAutoRaise(true);
    m_weather->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    hl->addWidget(m_weather);
    statusBar()->addPermanentWidget(hint);
    connect(m_weather, &QToolButton::clicked, this, [this] {
        m_s.state().setWelcomeTexts();
        setWelcomeButton();
    });
    m_weather->installEventFilter(this);
}

QString TForm_main::statusText(int panel) const
{
    return panel >= 0 && panel < 4 ? m_panels[panel]->text() : QString();
}

void TForm_main::setStatusPanels()
{
    const auto &st = m_s.state();
    m_panels[1]->setText(QStringLiteral("帐套：") + st.accountSetName);
    m_panels[2]->setText(QStringLiteral("操作员：") + st.op.name);
    m_panels[3]->setText(QStringLiteral("权限：") + st.op.roleText);
}

void TForm_main::setWelcomeButton() { m_weather->setText(m_s.state().welcomeText1); }

// ---------------------------------------------------------------- menus

void TForm_main::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    for (const MenuEntry &e : menuTable()) {
        switch (e.kind) {
        case MenuKind::TopMenu: {
            QMenu *m = bar->addMenu(e.caption);
            m->setObjectName(e.name + QStringLiteral("Menu"));
            m->menuAction()->setObjectName(e.name);
            m_menus.insert(e.name, m);
            m_items.insert(e.name, m->menuAction());
            if (e.name == QLatin1String("N96"))
                buildWindowMenu(m);
            break;
        }
        case MenuKind::SubMenu: {
            QMenu *parent = m_menus.value(e.parent);
            QMenu *m = parent->addMenu(e.caption);
            m->setObjectName(e.name + QStringLiteral("Menu"));
            m->menuAction()->setObjectName(e.name);
            m_menus.insert(e.name, m);
            m_items.insert(e.name, m->menuAction());
            break;
        }
        case MenuKind::Separator: {
            QAction *a = m_menus.value(e.parent)->addSeparator();
            a->setObjectName(e.name);
            m_items.insert(e.name, a);
            break;
        }
        case MenuKind::Command: {
            QAction *a = m_menus.value(e.parent)->addAction(e.caption);
            a->setObjectName(e.name);
            // The keys work in the main window and its children; a hidden item's key
            // does nothing.
            if (!e.shortcut.isEmpty())
                a->setShortcut(e.shortcut);
            const QString name = e.name;
            connect(a, &QAction::triggered, this, [this, name] { runCommand(name); });
            m_items.insert(e.name, a);
            break;
        }
        }
    }
}

void TForm_main::buildWindowMenu(QMenu *menu)
{
    // The class library lists the open children at the end of the window menu.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillWindowList(menu); });
}

void TForm_main::fillWindowList(QMenu *menu)
{
    for (QAction *a : menu->actions())
        if (a->property("windowList").toBool()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    const auto subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    if (subs.isEmpty())
        return;
    QAction *sep = menu->addSeparator();
    sep->setProperty("windowList", true);
    int n = 1;
    for (QMdiSubWindow *sub : subs) {
        QAction *a = menu->addAction(QStringLiteral("&%1 %2").arg(n++).arg(sub->windowTitle()));
        a->setProperty("windowList", true);
        a->setCheckable(true);
        a->setChecked(sub == m_mdi->currentSubWindow());
        QPointer<QMdiSubWindow> p(sub);
        connect(a, &QAction::triggered, this, [this, p] {
            if (p)
                FindOrActivateChild(p->windowTitle());
        });
    }
}

bool TForm_main::itemVisible(const QString &name) const
{
    QAction *a = m_items.value(name);
    return a && a->isVisible();
}

void TForm_main::ApplyMenuRights()
{
    for (QAction *a : std::as_const(m_items))
        a->setVisible(true);
    if (clientContext().op().administrator)
        return;

    auto hide = [this](const QString &name) {
        if (QAction *a = m_items.value(name))
            a->setVisible(false);
    };
    const auto &table = menuTable();
    // The order in which the top menus are treated.
    const QStringList order = {QStringLiteral("N6"),  QStringLiteral("N22"), QStringLiteral("N44"),
                               QStringLiteral("N45"), QStringLiteral("N148"), QStringLiteral("N95"),
                               QStringLiteral("N335"), QStringLiteral("N41"), QStringLiteral("N42"),
                               QStringLiteral("N94"), QStringLiteral("OA1"), QStringLiteral("N23"),
                               QStringLiteral("N1"),  QStringLiteral("N105")};
    for (const QString &top : order) {
        const MenuEntry *t = menuEntry(top);
        if (!t)
            continue;
        if (!t->hide.isEmpty() && HasRight(t->hide)) {
            hide(top);
            if (top == QLatin1String("N45"))
                hide(QStringLiteral("N510"));
            else if (top == QLatin1String("N41"))
                hide(QStringLiteral("N210"));
            else if (top == QLatin1String("N335"))
                for (const MenuEntry &e : table)
                    if (e.parent == top)
                        hide(e.name);
            continue;
        }
        for (const MenuEntry &e : table) {
            if (e.kind != MenuKind::Command || e.hide.isEmpty())
                continue;
            const MenuEntry *p = menuEntry(e.parent);
            const bool underTop = e.parent == top || (p && p->parent == top);
            if (!underTop)
                continue;
            if (e.hide == QLatin1String("admin"))
                hide(e.name);
            else if (e.hide.startsWith(QLatin1Char('!')))
            {
                if (!HasRight(e.hide.mid(1)))
                    hide(e.name);
            } else if (HasRight(e.hide)) {
                hide(e.name);
            }
        }
        // A sub-menu goes when every entry of it that has a hide code is hidden.
        for (const MenuEntry &sub : table) {
            if (sub.kind != MenuKind::SubMenu || sub.parent != top)
                continue;
            int coded = 0, hidden = 0;
            for (const MenuEntry &e : table) {
                if (e.parent != sub.name || e.kind != MenuKind::Command || e.hide.isEmpty())
                    continue;
                ++coded;
                if (!itemVisible(e.name))
                    ++hidden;
            }
            if (coded > 0 && hidden == coded)
                hide(sub.name);
        }
    }
}

// The buttons and separators of the tool bar go with it: the bar only lists its actions,
// and its clear() frees none of them. Later, not at once: one of them may be the button
// whose command rebuilds the bar.
void TForm_main::clearToolbar()
{
    const QList<QAction *> shown = m_toolBar->actions();
    m_toolBar->clear();
    for (QAction *a : shown)
        if (a->parent() == this || a->parent() == m_toolBar)
            a->deleteLater();
    m_toolbarSlots.fill(nullptr);
}

namespace {
QVariantList toolbarRequest()
{
    return queryRequest(0, 0, 109, 1, QStringLiteral(" opid=") + QString::number(clientContext().currentStaffId()));
}
} // namespace

void TForm_main::BuildToolbar()
{
    clearToolbar();
    RowSet &rs = clientContext().cltCDS2;
    const bool ok = OpenQuery(rs, toolbarRequest());
    int buttons = 0;
    QSet<QString> placed;
    if (ok) {
        const int fBtn = rs.fieldIndex(u"btnno");
        const int fImg = rs.fieldIndex(u"imageno");
        const int fItem = rs.fieldIndex(u"menuitem");
        const int fFlag = rs.fieldIndex(u"btnflag");
        for (int r = 0; r < rs.rowCount(); ++r) {
            const int slot = fBtn >= 0 ? rs.value(r, fBtn).toInt() : -1;
            const QString item = fItem >= 0 ? rs.value(r, fItem).toString().trimmed() : QString();
            const bool separator = fFlag >= 0 && rs.value(r, fFlag).toInt() != 0;
            if (slot < 0 || slot > 999)
                continue;
            if (separator) {
                QAction *s = m_toolBar->addSeparator();
                m_toolbarSlots[slot] = s;
                ++buttons;
                continue;
            }
            QAction *menuAct = m_items.value(item);
            const MenuEntry *e = menuEntry(item);
            // A command stored twice gets one button, at its first row, as the tool-bar
            // dialog shows it.
            if (!menuAct || !e || e->kind != MenuKind::Command || !menuAct->isVisible() || placed.contains(item))
                continue;
            placed.insert(item);
            auto *a = new QAction(QLatin1Char(' ') + menuAct->text() + QLatin1Char(' '), this);
            a->setObjectName(QStringLiteral("ToolButton_") + item);
            const int image = fImg >= 0 ? rs.value(r, fImg).toInt() : -1;
            const QString icon = m_s.state().programFolder + QStringLiteral("/sysimages/toolbar/%1.png").arg(image);
            if (image >= 0 && QFileInfo::exists(icon))
                a->setIcon(QIcon(icon));
            connect(a, &QAction::triggered, this, [this, item] { runCommand(item); });
            m_toolBar->addAction(a);
            m_toolbarSlots[slot] = a;
            ++buttons;
        }
    }
    rs.close();
    if (buttons == 0) {
        m_bevel1->show();
        m_toolBar->hide();
    } else {
        m_toolBar->show();
        m_bevel1->hide();
    }
}

// ---------------------------------------------------------------- show, close

void TForm_main::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TForm_main::FormShow()
{
    std::optional<LoadingWindow> loading;
    if (m_opt.showLoadingWindow)
        loading.emplace();
    m_notices->position = NoticePromptPosition();
    m_s.state().mainWindowUp = true;
    const QDateTime t = workstationNow();
    m_dateLine = ComposeDateLine(t.date());
    m_panels[0]->setText(m_dateLine + QLatin1Char(' ') + t.time().toString(QStringLiteral("HH:mm:ss")));
    setStatusPanels();
    m_dateLineDay = t.date();

    m_device = ReadDeviceSettings(m_files.ini());
    // The settings, the company row, the navigation page's reminders and the tool bar
    // depend on no answer of one another: they go together. A work date refreshed on
    // the server (a write) has the reminders and the tool bar read after it.
    QList<ListRead> reads = sessionSettingsReads();
    if (!m_navigationPage)
        reads << TForm_Welcome::remindersRead();
    reads << queryRead(toolbarRequest());
    const ReadAhead ahead(std::move(reads));
    LoadSettings();
    PublishPrintHost(m_s);
    OpenNavigationPage();
    m_s.state().setWelcomeTexts();
    BuildToolbar();
    setWelcomeButton();
}

void TForm_main::connectionBroken()
{
    if (m_replacingLogin > 0 || !m_s.state().operatorLoggedIn)
        return;
    // The failed call answers its own failure afterwards; with the connection back the
    // operator repeats the command. The dialog ends the program when it cannot connect.
    CheckServerConnection(m_s, true, this);
    syncContext();
}

bool TForm_main::loginAgain()
{
    const OperatorState before = m_s.state().op;
    ++m_replacingLogin;
    UserLoginDialog d(m_s, m_files, UserLoginDialog::Unlock, this);
    d.exec();
    --m_replacingLogin;
    syncContext();
    const bool in = d.result() == QDialog::Accepted;
    if (in)
        followRights(before);
    return in;
}

// The operator's rights were read again (an unlock, a login again after a reconnect):
// what the menus, the tool bar and the navigation page offer follows what they say now,
// the administrator may have changed his group meanwhile.
void TForm_main::followRights(const OperatorState &before)
{
    const OperatorState &now = m_s.state().op;
    if (now.administrator != before.administrator || now.rightCodes != before.rightCodes) {
        ApplyMenuRights();
        BuildToolbar();
        if (m_navigationPage)
            m_navigationPage->applyRights();
    }
    setStatusPanels();
}

void TForm_main::closeEvent(QCloseEvent *e)
{
    // The child windows close while the operator is still logged in, so that what a
    // form saves on close (its search mode, a draft) reaches the server. The first
    // that stays open (its save question cancelled) keeps the program running.
    const auto closeChildren = [this] {
        const auto subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
        for (int i = subs.size() - 1; i >= 0; --i)
            if (subs[i]->windowTitle() != kNavigationCaption && !subs[i]->close())
                return false;
        // The open incoming-call desks complete their call records too.
        for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isWindow() && w->objectName() == QLatin1String("TForm_OA_TelReg") && !w->close())
                return false;
        return true;
    };
    ++m_replacingLogin;
    const bool leave = ConfirmAndLogout(m_s, m_files, m_confirmOnClose, this, closeChildren);
    --m_replacingLogin;
    if (!leave) {
        e->ignore();
        return;
    }
    stopTimers(true);
    m_notices->reset();
    ClearPrintHost();
    if (m_navigationPage)
        m_navigationPage->allowClose();
    e->accept();
}

void TForm_main::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    if (width() < 835 || height() < 500)
        resize(qMax(width(), 835), qMax(height(), 500));
}

bool TForm_main::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_tabs && e->type() == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton)
            CloseActiveChild();
    } else if (o == m_weather && e->type() == QEvent::Enter) {
        const QString tip = m_s.state().welcomeText2;
        if (!tip.isEmpty())
            ShowHintBalloon(m_weather->parentWidget(), tip, this);
    }
    return QMainWindow::eventFilter(o, e);
}

// ---------------------------------------------------------------- tabs and children

QMdiSubWindow *TForm_main::findChildWindow(const QString &caption) const
{
    for (QMdiSubWindow *sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (sub->windowTitle() == caption)
            return sub;
    return nullptr;
}

void TForm_main::bringForward(QMdiSubWindow *sub)
{
    if (sub->isMinimized()) {
        sub->showMaximized();
    } else {
        setUpdatesEnabled(false);
        sub->show();
        setUpdatesEnabled(true);
    }
    m_mdi->setActiveSubWindow(sub);
    sub->raise();
}

bool TForm_main::FindOrActivateChild(const QString &caption)
{
    const QString tab = TabCaption(caption);
    bool found = false;
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->tabText(i) == tab) {
            m_syncing = true;
            m_tabs->setCurrentIndex(i);
            m_syncing = false;
            placeCloseButton();
            found = true;
            break;
        }
    if (QMdiSubWindow *sub = findChildWindow(caption)) {
        m_syncing = true;
        bringForward(sub);
        m_syncing = false;
        RefreshActiveChild(caption);
        return true;
    }
    return found;
}

void TForm_main::AddTabForActiveChild()
{
    QMdiSubWindow *sub = m_mdi->currentSubWindow();
    if (!sub)
        return;
    m_syncing = true;
    const int i = m_tabs->addTab(TabCaption(sub->windowTitle()));
    m_tabs->setCurrentIndex(i);
    m_syncing = false;
    placeCloseButton();
}

void TForm_main::ActivateOrCloseTab(int flag, const QString &caption)
{
    const QString tab = TabCaption(caption);
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->tabText(i) != tab)
            continue;
        m_syncing = true;
        if (flag == 1) {
            m_tabs->setCurrentIndex(i);
        } else if (flag == 0) {
            // The tab bar deletes the buttons of a tab it removes: the close button,
            // still on the tab of a child that went while it was the current one,
            // comes off first.
            if (m_tabs->tabButton(i, QTabBar::RightSide) == m_spdClose)
                m_tabs->setTabButton(i, QTabBar::RightSide, nullptr);
            m_tabs->removeTab(i);
        }
        m_syncing = false;
        placeCloseButton();
        return;
    }
}

// The menu's keys belong to its commands: a key that the child window's own menu also
// holds (Ctrl+F4 closes it) would be ambiguous while the child is active, and neither
// would run.
void TForm_main::yieldMenuKeys(QMdiSubWindow *sub) const
{
    QMenu *menu = sub->systemMenu();
    if (!menu)
        return;
    QSet<QKeySequence> taken;
    for (const QAction *item : m_items)
        for (const QKeySequence &k : item->shortcuts())
            taken.insert(k);
    for (QAction *a : menu->actions()) {
        QList<QKeySequence> keys = a->shortcuts();
        if (keys.removeIf([&](const QKeySequence &k) { return taken.contains(k); }) > 0)
            a->setShortcuts(keys);
    }
}

QMdiSubWindow *TForm_main::ShowChild(QWidget *form, const QString &caption, bool maximised)
{
    if (form->windowTitle().isEmpty())
        form->setWindowTitle(caption);
    form->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = m_mdi->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    yieldMenuKeys(sub);
    sub->setWindowTitle(form->windowTitle());
    // The child's close removes its tab, whatever closed it. Queued: a form destroyed as
    // its sub-window is destroyed would otherwise close a window half gone (the queued
    // call is dropped with the sub-window).
    connect(
        form, &QObject::destroyed, sub, [sub] { sub->close(); }, Qt::QueuedConnection);
    // The area still lists a window being destroyed: only another window of the
    // caption keeps the tab.
    connect(sub, &QObject::destroyed, this, [this, title = sub->windowTitle()](QObject *gone) {
        for (QMdiSubWindow *other : m_mdi->subWindowList())
            if (other != gone && other->windowTitle() == title)
                return;
        ActivateOrCloseTab(0, title);
    });
    sub->installEventFilter(this);
    m_syncing = true;
    if (maximised)
        sub->showMaximized();
    else
        sub->show();
    m_mdi->setActiveSubWindow(sub);
    m_syncing = false;
    AddTabForActiveChild();
    return sub;
}

void TForm_main::tabChanged(int index)
{
    placeCloseButton();
    if (m_syncing || index < 0)
        return;
    QString caption = m_tabs->tabText(index);
    if (caption != kNavigationCaption)
        caption.chop(6);
    if (QMdiSubWindow *sub = findChildWindow(caption)) {
        m_syncing = true;
        bringForward(sub);
        m_syncing = false;
        RefreshActiveChild(caption);
    }
}

void TForm_main::subWindowActivated(QMdiSubWindow *sub)
{
    if (!sub || m_syncing)
        return;
    ActivateOrCloseTab(1, sub->windowTitle());
}

void TForm_main::placeCloseButton()
{
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->tabButton(i, QTabBar::RightSide) == m_spdClose)
            m_tabs->setTabButton(i, QTabBar::RightSide, nullptr);
    const int cur = m_tabs->currentIndex();
    if (cur < 0 || m_tabs->tabText(cur) == kNavigationCaption) {
        m_spdClose->hide();
        return;
    }
    m_tabs->setTabButton(cur, QTabBar::RightSide, m_spdClose);
    m_spdClose->show();
}

void TForm_main::RefreshActiveChild(const QString &)
{
    if (!m_autoRefresh)
        return;
    QMdiSubWindow *sub = m_mdi->currentSubWindow();
    if (!sub || !sub->widget())
        return;
    QMenu *pop = sub->widget()->findChild<QMenu *>(QStringLiteral("AutoResfreshPop1"));
    if (!pop)
        return;
    for (QAction *a : pop->actions())
        if (a->text() == QStringLiteral("刷新")) {
            a->trigger();
            return;
        }
}

void TForm_main::CloseActiveChild()
{
    QMdiSubWindow *sub = m_mdi->currentSubWindow();
    if (sub && sub->windowTitle() != kNavigationCaption)
        sub->close();
}

void TForm_main::OpenNavigationPage()
{
    // The page offers only the steps whose commands this login's menus show.
    ApplyMenuRights();
    if (!FindOrActivateChild(kNavigationCaption)) {
        auto *page = new TForm_Welcome(this);
        m_navigationPage = page;
        ShowChild(page, kNavigationCaption, true);
    }
    m_idle->lockTimer()->start();
    m_mailTM.start();
    startCallerDevice();
    m_showTM.start();
}

void TForm_main::DeleteFolderTree(const QString &folder)
{
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    if (!dir.exists())
        return;
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : entries) {
        if (fi.isDir() && !fi.isSymLink()) {
            DeleteFolderTree(fi.absoluteFilePath());
            QDir().rmdir(fi.absoluteFilePath());
        } else {
            QFile::remove(fi.absoluteFilePath());
        }
    }
}

// ---------------------------------------------------------------- settings and timers

void TForm_main::LoadSettings()
{
    const LoadOutcome o = LoadSessionSettings(workstationToday());
    if (!o.settingsRead)
        ShowMessage(this, QStringLiteral("读取帐套设置失败，将使用默认设置！"));
    m_autoRefresh = sessionSettings().autorefreshdata;
    m_idle->setIdleMinutes(sessionSettings().sysidlemin);
}

QTimer *TForm_main::lockTimer() { return m_idle->lockTimer(); }

void TForm_main::startTimers(bool withShow)
{
    // An import wizard keeps the idle lock, the notice poll and the device poll stopped
    // until it closes, also across a reconnect within its run: a lock would replace the
    // connection under the rows it sends.
    if (m_timersPaused > 0) {
        if (withShow)
            m_showTM.start();
        return;
    }
    m_idle->lockTimer()->start();
    m_mailTM.start();
    if (m_device.enabled && m_poller && m_poller->started())
        m_telTM.start();
    if (withShow)
        m_showTM.start();
}

void TForm_main::stopTimers(bool withShow)
{
    m_idle->lockTimer()->stop();
    m_mailTM.stop();
    m_telTM.stop();
    if (withShow)
        m_showTM.stop();
}

void TForm_main::ShowTMTimer()
{
    const QDateTime t = workstationNow();
    if (t.date() != m_dateLineDay) {
        m_dateLine = ComposeDateLine(t.date());
        m_dateLineDay = t.date();
        m_s.state().setWelcomeTexts();
        setWelcomeButton();
    }
    m_panels[0]->setText(m_dateLine + QLatin1Char(' ') + t.time().toString(QStringLiteral("HH:mm:ss")));
}

void TForm_main::MailTMTimer() { m_notices->poll(); }

void TForm_main::startCallerDevice()
{
    m_telTM.stop();
    if (!m_device.enabled)
        return;
    if (!m_poller) {
        m_deviceImpl = m_opt.makeDevice ? m_opt.makeDevice(m_device) : MakeCallerIdDevice(m_device);
        m_poller = std::make_unique<CallerIdPoller>(m_deviceImpl.get(), m_device, m_s.state().programFolder);
        m_poller->checkConnection =
            m_opt.checkConnection ? m_opt.checkConnection
                                  : std::function<bool()>([this] { return CheckServerConnection(m_s, true, this); });
        m_poller->openDesk = [this](const IncomingCall &call) {
            if (isMinimized()) {
                QApplication::alert(this);
                showMaximized();
            }
            FormRequest req;
            req.formClass = QStringLiteral("TForm_OA_TelReg");
            req.caption = QStringLiteral("来电受理--") + call.number;
            req.args = {{QStringLiteral("number"), call.number},
                        {QStringLiteral("teldetailid"), call.recordId},
                        {QStringLiteral("recordingFile"), call.recordingFile}};
            req.main = this;
            FormFactory f = FormRegistry::find(QString(), req.formClass);
            if (!f) {
                // The desk is not built yet: the call is stored; the operator sees it.
                auto *note = new QLabel(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
                note->setAttribute(Qt::WA_DeleteOnClose);
                note->setObjectName(QStringLiteral("IncomingCallNote"));
                note->setTextFormat(Qt::PlainText);
                note->setWindowTitle(req.caption);
                note->setText(QStringLiteral("来电号码：") + call.number + QStringLiteral("\n") +
                              NotAvailableText(QStringLiteral("来电受理")));
                note->setMargin(16);
                note->show();
                return;
            }
            QWidget *w = f(req, this);
            if (!w)
                return;
            w->setWindowFlag(Qt::Window, true);
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->setWindowTitle(req.caption);
            keepLoginWindow(w);
            w->show();
        };
    }
    if (m_poller->start())
        m_telTM.start();
}

void TForm_main::TelTMTimer()
{
    if (!m_poller || m_telBusy)
        return;
    // A reconnect dialog or the desk may run an event loop inside the poll.
    m_telBusy = true;
    m_poller->poll();
    m_telBusy = false;
}

// ---------------------------------------------------------------- re-login

bool TForm_main::onlyNavigationOpen()
{
    // The windows of their own that the login opened (the incoming-call desks and the
    // sign-in window) count as its child windows: they hold its data and act in
    // whatever login is in when they are used.
    m_loginWindows.removeIf([](const QPointer<QWidget> &w) { return w.isNull() || !w->isVisible(); });
    if (m_mdi->subWindowList().size() >= 2 || !m_loginWindows.isEmpty()) {
        ShowMessage(this, kCloseFirst);
        return false;
    }
    return true;
}

// A window of its own the login opened (a desk, the sign-in, a new window), kept to be
// closed with the login; the entries of windows closed since are dropped first.
void TForm_main::keepLoginWindow(QWidget *w)
{
    m_loginWindows.removeIf([](const QPointer<QWidget> &p) { return p.isNull(); });
    m_loginWindows.append(w);
}

void TForm_main::tearDownLogin()
{
    if (m_navigationPage) {
        m_navigationPage->allowClose();
        if (QMdiSubWindow *sub = findChildWindow(kNavigationCaption))
            sub->close();
        delete m_navigationPage.data();
    }
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        delete sub;
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    clearToolbar();
    m_bevel1->show();
    m_toolBar->hide();
    m_notices->reset();
    stopTimers(false);
    m_poller.reset();
    m_deviceImpl.reset();
    ClearPrintHost();
}

void TForm_main::changeOperator()
{
    if (!onlyNavigationOpen())
        return;
    const qint64 leaving = m_s.state().op.staffId;
    tearDownLogin();
    ++m_replacingLogin;
    m_confirmOnClose = ChangeOperator(m_s, m_files, this);
    --m_replacingLogin;
    if (!m_confirmOnClose) {
        close();
        return;
    }
    // The documents fetched into Tmp were handed to the operator who left: the next one
    // at this desk opens only what the server hands him.
    if (m_s.state().op.staffId != leaving)
        m_files.cleanTmp();
    syncContext();
    PublishPrintHost(m_s);
    OpenNavigationPage();
    BuildToolbar();
    m_s.state().setWelcomeTexts();
    setWelcomeButton();
    startTimers(false);
    setStatusPanels();
}

void TForm_main::changeAccountSet(bool serverSettings)
{
    if (!onlyNavigationOpen())
        return;
    // Once the user said yes the frame of the old login goes before the logout and
    // before the dialogs of the new one.
    const auto tearDown = [this] {
        m_confirmOnClose = false;
        tearDownLogin();
        m_panels[1]->setText(QStringLiteral("帐套："));
        m_panels[2]->setText(QStringLiteral("操作员："));
        m_panels[3]->setText(QStringLiteral("权限："));
    };
    ++m_replacingLogin;
    const CommandResult r = serverSettings ? ChangeServerSettings(m_s, m_files, this, tearDown)
                                           : ChangeAccountSet(m_s, m_files, this, tearDown);
    --m_replacingLogin;
    if (r == CommandResult::Unchanged)
        return;
    if (r == CommandResult::Ended) {
        m_confirmOnClose = false;
        close();
        return;
    }
    // The documents fetched into Tmp belong to the login that was left (staff ids of
    // another account set are other people's).
    m_files.cleanTmp();
    syncContext();
    LoadSettings();
    PublishPrintHost(m_s);
    OpenNavigationPage();
    BuildToolbar();
    m_s.state().setWelcomeTexts();
    setWelcomeButton();
    setStatusPanels();
    m_confirmOnClose = true;
}

void TForm_main::lockClient()
{
    // A reply being written stays the operator's: out of sight under the lock, back
    // after his unlock; the exit closes it with the rest.
    const QList<QPointer<QWidget>> replies = m_notices->hideReplies();
    m_notices->reset(false);
    for (;;) {
        const OperatorState before = m_s.state().op;
        ++m_replacingLogin;
        m_confirmOnClose = LockClient(m_s, m_files, this);
        --m_replacingLogin;
        if (m_confirmOnClose) {
            syncContext();
            followRights(before);
            for (const QPointer<QWidget> &w : replies)
                if (w)
                    w->show();
            return;
        }
        // The lock's exit, confirmed: the modal dialogs open under the lock end first,
        // their pending changes given up; then the window closes as at any exit. A
        // child window that stays open keeps the program running, and the window is
        // locked again.
        EndModalDialogs();
        if (close()) {
            m_ending = std::make_unique<MessagesWithheld>();
            return;
        }
    }
}

// ---------------------------------------------------------------- commands

bool TForm_main::checkCommand(const MenuEntry &e)
{
    bool ok = true;
    switch (e.check) {
    case CheckKind::None:
        break;
    case CheckKind::Right:
        ok = HasRight(e.code);
        break;
    case CheckKind::Admin:
        ok = clientContext().op().administrator;
        break;
    case CheckKind::Restriction:
        ok = !RestrictionApplies(e.code);
        break;
    }
    if (!ok)
        ShowMessage(this, kNoRightText);
    return ok;
}

QWidget *TForm_main::makeForm(const QString &item, const QString &formClass, const QString &caption,
                              const QVariantMap &args, QWidget *owner)
{
    FormFactory f = FormRegistry::find(item, formClass);
    if (!f) {
        ShowMessage(this, NotAvailableText(caption));
        return nullptr;
    }
    FormRequest req;
    req.command = item;
    req.formClass = formClass;
    req.caption = caption;
    req.args = args;
    req.main = this;
    QWidget *w = f(req, owner);
    if (!w)
        ShowMessage(this, NotAvailableText(caption));
    return w;
}

bool TForm_main::runModal(const QString &item, const QString &formClass, const QString &caption,
                          const QVariantMap &args, bool *saved)
{
    QWidget *w = makeForm(item, formClass, caption, args, this);
    if (!w)
        return false;
    if (auto *d = qobject_cast<QDialog *>(w)) {
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        d->exec();
        if (saved)
            *saved = d->property("saved").toBool();
        delete d;
    } else {
        // Not a dialog: shown as a window of its own that frees itself.
        w->setWindowFlag(Qt::Window, true);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowModality(Qt::ApplicationModal);
        w->show();
    }
    return true;
}

bool TForm_main::openChild(const QString &item, const QString &formClass, const QString &caption,
                           const QVariantMap &args)
{
    if (FindOrActivateChild(caption))
        return true;
    if (!FormRegistry::has(item, formClass)) {
        ShowMessage(this, NotAvailableText(caption));
        return false;
    }
    if (args.contains(QStringLiteral("cashFormKind")))
        CashFormKind() = args.value(QStringLiteral("cashFormKind")).toInt();
    QWidget *w = makeForm(item, formClass, caption, args, this);
    if (!w)
        return false;
    w->setWindowTitle(caption);
    ShowChild(w, caption, true);
    return true;
}

void TForm_main::runPattern(const MenuEntry &e)
{
    if (!checkCommand(e))
        return;
    switch (e.window) {
    case WindowKind::Modal:
        runModal(e.name, e.form, e.caption, e.args);
        break;
    case WindowKind::Child:
        openChild(e.name, e.form, e.childCaption, e.args);
        break;
    case WindowKind::Single: {
        if (m_signWindow) {
            m_signWindow->showNormal();
            m_signWindow->raise();
            m_signWindow->activateWindow();
            break;
        }
        QWidget *w = makeForm(e.name, e.form, e.childCaption, e.args, this);
        if (!w)
            break;
        w->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowTitle(e.childCaption);
        m_signWindow = w;
        keepLoginWindow(w);
        w->show();
        break;
    }
    case WindowKind::NewWindow: {
        QWidget *w = makeForm(e.name, e.form, e.caption, e.args, this);
        if (!w)
            break;
        w->setWindowFlag(Qt::Window, true);
        w->setAttribute(Qt::WA_DeleteOnClose);
        keepLoginWindow(w);
        w->show();
        break;
    }
    case WindowKind::None:
        break;
    }
}

void TForm_main::runCommand(const QString &item)
{
    const MenuEntry *e = menuEntry(item);
    if (!e || e->kind != MenuKind::Command)
        return;
    if (e->special)
        runSpecial(*e);
    else
        runPattern(*e);
}

void TForm_main::initData(int kind, const QString &question)
{
    if (!AskYesNo(this, question))
        return;
    ClientContext &ctx = clientContext();
    QVariantList args{QVariant(qint64(kind)), QVariant()};
    QString err;
    CallStatus st = CallStatus::Unsent;
    if (ctx.server) {
        // A whole-table job: the window waits for it under the wait cursor.
        const vendrel::widgets::BusyCursor busy;
        st = ctx.server->call(AA_InitData, args, &err);
    }
    ctx.lastSrvResult = statusCode(st);
    // One whose answer never came (a long job, a time-out) may have run.
    ShowMessage(this, st == CallStatus::Ok ? QStringLiteral("初始化成功！")
                                           : unansweredWriteText(st, QStringLiteral("初始化失败！")));
}

void TForm_main::importWizard(const MenuEntry &e)
{
    if (!checkCommand(e))
        return;
    stopTimers(false);
    ++m_timersPaused;
    runModal(e.name, e.form, e.caption, e.args);
    --m_timersPaused;
    startTimers(false);
}

void TForm_main::openProviderPage(const QString &path)
{
    if (m_provider.webHost.isEmpty()) {
        OpenWebAddress(QString(), this);
        return;
    }
    const QUrl base = WebAddress(m_provider.webHost);
    if (!base.isValid()) {
        OpenWebAddress(m_provider.webHost, this);
        return;
    }
    QString b = base.toString(QUrl::StripTrailingSlash);
    OpenWebAddress(b + path, this);
}

void TForm_main::serviceRequest()
{
    if (sessionSettings().memberuser.isEmpty()) {
        TForm_MembershipInformation d(m_provider.portalUrl, this);
        d.exec();
        if (d.result == 1)
            return;
    }
    // The member check against the portal needs the member password, which stays on
    // the server; the portal's own page asks the member to sign in.
    OpenWebAddress(m_provider.portalUrl, this, QStringLiteral("PortalUrl"));
}

void TForm_main::onlineUpdate()
{
    const qint64 server = m_s.state().serverVersion;
    if (server > kClientVersion)
        ShowMessage(this, QStringLiteral("服务器已升级到版本%1，请向系统管理员索取最新的客户端安装程序！").arg(server));
    else
        ShowMessage(this, QStringLiteral("当前已是最新版本，无需升级！"));
}

void TForm_main::runSpecial(const MenuEntry &e)
{
    if (const auto it = specialCommands().constFind(e.name); it != specialCommands().constEnd())
        (*it)(*this, e);
}

void TForm_main::clearData(const MenuEntry &e)
{
    if (!checkCommand(e))
        return;
    if (!onlyNavigationOpen())
        return;
    runModal(e.name, e.form, e.caption, e.args);
}

void TForm_main::editSettings(const MenuEntry &e)
{
    if (!checkCommand(e))
        return;
    bool saved = false;
    if (runModal(e.name, e.form, e.caption, e.args, &saved) && saved)
        LoadSettings();
}

void TForm_main::editToolbar(const MenuEntry &e)
{
    bool saved = false;
    if (runModal(e.name, e.form, e.caption, e.args, &saved) && saved)
        BuildToolbar();
}

void TForm_main::startCalculator()
{
    const QString calc = FindCalculator(m_provider.calculator);
    if (calc.isEmpty() || !StartProgram(calc))
        ShowMessage(this, QStringLiteral("未找到计算器程序！") + ServiceSettingPlace(QStringLiteral("Calculator")));
}

void TForm_main::arrangeMinimised()
{
    // Minimised children in a row along the bottom edge.
    int x = 0;
    for (QMdiSubWindow *sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (sub->isMinimized()) {
            const QSize s = sub->size();
            sub->move(x, m_mdi->viewport()->height() - s.height());
            x += s.width();
        }
}

void TForm_main::closeAllChildren()
{
    if (!AskYesNo(this, QStringLiteral("是否确定全部关闭当前子窗口？")))
        return;
    const auto subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    for (int i = subs.size() - 1; i >= 0; --i)
        if (subs[i]->windowTitle() != kNavigationCaption)
            subs[i]->close();
}

void TForm_main::minimiseAllChildren()
{
    const auto subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    for (int i = subs.size() - 1; i >= 0; --i)
        if (subs[i]->windowTitle() != kNavigationCaption && !subs[i]->isMinimized())
            subs[i]->showMinimized();
    ActivateOrCloseTab(1, kNavigationCaption);
}

void TForm_main::showNavigationPage()
{
    if (FindOrActivateChild(kNavigationCaption))
        return;
    auto *page = new TForm_Welcome(this);
    m_navigationPage = page;
    ShowChild(page, kNavigationCaption, false);
}

void TForm_main::knowledgeRetrieval(const MenuEntry &e)
{
    if (!ShowKnowledgeRetrieval(QString()))
        runModal(e.name, e.form, e.caption, e.args);
}

// The commands the main window runs itself, by menu item; the menu table marks them
// special.
const QHash<QString, TForm_main::SpecialCommand> &TForm_main::specialCommands()
{
    using W = TForm_main;
    using E = const MenuEntry &;
    static const QHash<QString, SpecialCommand> table = {
        {QStringLiteral("N2"), [](W &w, E e) { w.clearData(e); }},
        {QStringLiteral("N3"), [](W &w, E e) { w.editSettings(e); }},
        {QStringLiteral("N12"), [](W &w, E e) { w.importWizard(e); }},
        {QStringLiteral("N128"), [](W &w, E e) { w.importWizard(e); }},
        {QStringLiteral("N50"), [](W &w, E e) { w.editToolbar(e); }},
        {QStringLiteral("N301"),
         [](W &w, E e) {
             if (w.checkCommand(e))
                 w.initData(2, QStringLiteral("是否确定初始化分仓库？"));
         }},
        {QStringLiteral("N69"),
         [](W &w, E) { w.initData(0, QStringLiteral("是否确定初始化首拼码？重新生成可能将花较长的时间！")); }},
        {QStringLiteral("N300"),
         [](W &w, E) { w.initData(3, QStringLiteral("是否确定初始化主键值？初始化可能将花较长的时间！")); }},
        {QStringLiteral("N171"), [](W &w, E) { OpenLocalFolder(w.m_s.state().programFolder); }},
        {QStringLiteral("N172"), [](W &w, E) { w.startCalculator(); }},
        {QStringLiteral("N5"), [](W &w, E) { w.close(); }},
        {QStringLiteral("N14"), [](W &w, E) { w.changeOperator(); }},
        {QStringLiteral("N227"), [](W &w, E) { w.changeAccountSet(false); }},
        {QStringLiteral("N182"), [](W &w, E) { w.changeAccountSet(true); }},
        {QStringLiteral("N15"), [](W &w, E) { w.lockClient(); }},
        {QStringLiteral("N97"), [](W &w, E) { w.m_mdi->cascadeSubWindows(); }},
        {QStringLiteral("N98"), [](W &w, E) { w.m_mdi->tileSubWindows(); }},
        {QStringLiteral("N99"), [](W &w, E) { w.arrangeMinimised(); }},
        {QStringLiteral("N101"), [](W &w, E) { w.closeAllChildren(); }},
        {QStringLiteral("N100"), [](W &w, E) { w.minimiseAllChildren(); }},
        {QStringLiteral("N103"), [](W &w, E) { w.showNavigationPage(); }},
        {QStringLiteral("N1810"),
         [](W &w, E) { OpenWebAddress(w.m_provider.officeUrl, &w, QStringLiteral("OfficeUrl")); }},
        {QStringLiteral("N362"), [](W &w, E) { w.serviceRequest(); }},
        {QStringLiteral("N141"),
         [](W &w, E) { w.openProviderPage(QStringLiteral("/production/OnlineHelp/quenlar/")); }},
        {QStringLiteral("N134"), [](W &w, E) { w.openProviderPage(QString()); }},
        {QStringLiteral("N135"), [](W &w, E) { w.openProviderPage(QStringLiteral("/bbsxp/Default.asp")); }},
        {QStringLiteral("N311"), [](W &w, E e) { w.knowledgeRetrieval(e); }},
        {QStringLiteral("N181"), [](W &w, E) { w.onlineUpdate(); }},
    };
    return table;
}

void TForm_main::OpenRegistrationFormForCall(int kind)
{
    // The registrations open without a right test; the knowledge base, which takes
    // nothing of the call, needs the right its menu entry tests.
    struct Target {
        const char16_t *caption;
        const char *form;
        const char *right = nullptr;
    };
    static const Target targets[] = {
        {u"事务登记", "TForm_OA_Job_Reg"}, {u"维修登记", "TForm_RP_Reg"},
        {u"安装登记", "TForm_IS_Reg"},     {u"配送登记", "TForm_EX_Reg"},
        {u"销售订单", "TForm_SS_Order"},   {u"知识库目录", "TForm_OA_StudyItem", "2402002"},
    };
    if (kind < 0 || kind >= int(std::size(targets)))
        return;
    if (targets[kind].right && !HasRight(QString::fromLatin1(targets[kind].right))) {
        ShowMessage(this, kNoRightText);
        return;
    }
    const QString caption = QString::fromUtf16(targets[kind].caption);
    if (!openChild(QString(), QString::fromLatin1(targets[kind].form), caption, {}))
        return;
    QMdiSubWindow *sub = m_mdi->currentSubWindow();
    if (!sub || !sub->widget())
        return;
    QMenu *pop = sub->widget()->findChild<QMenu *>(QStringLiteral("PopupMenu1"));
    if (!pop)
        return;
    for (QAction *a : pop->actions())
        if (a->text() == QStringLiteral("导入来电信息")) {
            a->trigger();
            return;
        }
}

// ---------------------------------------------------------------- registration

void RegisterMainWindow()
{
    setMainWindowFactory([](ClientSession &s, LocalFiles &files) -> QWidget * { return new TForm_main(s, files); });
}

} // namespace vendrel::client
