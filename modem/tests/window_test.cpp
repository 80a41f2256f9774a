// SPDX-License-Identifier: GPL-3.0-or-later
// The agent's window headless: the agent's events arrive in its list, 系统设置 writes the settings
// file (owner only) and starts the agent again, 随机启动 writes and removes the autostart entry,
// 帮助 and 关于 lead to the web gateway's page, and 退出 asks first.
#include "agent/settings.h"
#include "client/common/messages.h"
#include "platform/testing/filelimit.h"
#include "window.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using modem::app::MainWindow;

namespace {

class ModemWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        vendrel::client::setMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &caption,
                                                  const QString &text, QMessageBox::StandardButtons) {
            asked << text;
            captions << caption;
            return answer;
        });
    }
    void TearDown() override
    {
        vendrel::client::setMessageHandler({});
        vendrel::client::setDialogRunner({});
        qunsetenv("XDG_CONFIG_HOME");
    }
    // Settings that point at a server that is not there: the agent says so in its events.
    void writeSettings()
    {
        modem::AgentSettings s;
        s.link.host = QStringLiteral("127.0.0.1");
        s.link.port = 1;
        s.link.accountSet = QStringLiteral("帐套");
        ASSERT_TRUE(modem::saveSettings(home.path(), s));
    }
    QAction *action(MainWindow &w, const char *name) { return w.findChild<QAction *>(QString::fromLatin1(name)); }

    QTemporaryDir home, config;
    QStringList asked, captions;
    QMessageBox::StandardButton answer = QMessageBox::No;
};

TEST_F(ModemWindow, ShowsWhatTheAgentReports)
{
    writeSettings();
    MainWindow w(home.path());
    w.start();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Pellockv3.2"));
    auto *events = w.findChild<QListWidget *>(QStringLiteral("events"));
    ASSERT_NE(events, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events->count() > 0; }, 60000));
    EXPECT_TRUE(events->item(0)->text().contains(QStringLiteral("连接服务器失败")));
    // Stamped with the date in full, as every date the agent shows.
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} "));
    EXPECT_TRUE(stamp.match(events->item(0)->text()).hasMatch()) << events->item(0)->text().toStdString();
    w.quitNow();
}

// The status bar holds the channel's state (200 wide) and the account set the agent works on, as the agent tells them:
// here a server out of reach, so no channel yet. The window never gets smaller than 725 by 500.
TEST_F(ModemWindow, TheStatusBarTellsTheAccountSetAndTheWindowKeepsItsLeastSize)
{
    writeSettings();
    MainWindow w(home.path());
    w.start();
    auto *channel = w.findChild<QLabel *>(QStringLiteral("channelPanel"));
    auto *set = w.findChild<QLabel *>(QStringLiteral("accountSetPanel"));
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !set->text().isEmpty(); }, 60000));
    EXPECT_EQ(set->text(), QStringLiteral("Pellock：未连接到帐套帐套"));
    EXPECT_EQ(channel->text(), QString());
    EXPECT_GE(channel->width(), 200);
    EXPECT_GE(w.width(), 725);
    EXPECT_GE(w.height(), 500);
    w.resize(400, 300);
    EXPECT_EQ(w.size(), QSize(725, 500));
    w.quitNow();
}

// A double click on the tray icon hides the window, and another shows it again; a single click changes nothing.
TEST_F(ModemWindow, ADoubleClickOnTheTrayIconHidesAndShowsTheWindow)
{
    writeSettings();
    MainWindow w(home.path());
    w.start();
    auto *tray = w.findChild<QSystemTrayIcon *>();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Pellockv3.2"));
    ASSERT_TRUE(w.isVisible());
    emit tray->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(w.isVisible());
    emit tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(w.isVisible());
    emit tray->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(w.isVisible());
    w.quitNow();
}

// With its tray icon shown, the window goes to the tray when it is closed or minimised, without asking, and the agent
// goes on; a double click brings it back as it was.
TEST_F(ModemWindow, ClosedOrMinimisedTheWindowGoesToTheTray)
{
    writeSettings();
    MainWindow w(home.path());
    w.start();
    auto *tray = w.findChild<QSystemTrayIcon *>();
    ASSERT_NE(tray, nullptr);
    tray->show(); // as on a desktop with a tray
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(asked.isEmpty()) << "closing asked to quit";
    emit tray->activated(QSystemTrayIcon::DoubleClick);
    ASSERT_TRUE(w.isVisible());
    w.showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 60000));
    emit tray->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(w.exitCode(), 0);
    tray->hide();
    w.quitNow();
}

TEST_F(ModemWindow, SettingsAreWrittenOwnerOnlyAndApplyAtOnce)
{
    MainWindow w(home.path());
    vendrel::client::setDialogRunner([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("系统设置"));
        d->findChild<QLineEdit *>(QStringLiteral("host"))->setText(QStringLiteral("127.0.0.1"));
        d->findChild<QComboBox *>(QStringLiteral("accountSet"))->setCurrentText(QStringLiteral("演示帐套"));
        d->findChild<QLineEdit *>(QStringLiteral("agentKey"))->setText(QStringLiteral("k"));
        d->findChild<QLineEdit *>(QStringLiteral("pin"))->setText(QStringLiteral("1234"));
        return int(QDialog::Accepted);
    });
    w.start(); // no settings yet: the dialog first
    ASSERT_TRUE(modem::settingsExist(home.path()));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther;
    EXPECT_EQ(QFile::permissions(modem::settingsPath(home.path())) & others, QFileDevice::Permissions());
    const modem::AgentSettings s = modem::loadSettings(home.path());
    EXPECT_EQ(s.link.accountSet, QStringLiteral("演示帐套"));
    EXPECT_EQ(s.link.agentKey, QStringLiteral("k"));
    EXPECT_EQ(s.modem.pin, QStringLiteral("1234"));
    auto *events = w.findChild<QListWidget *>(QStringLiteral("events"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return events->count() > 1; }, 60000)) << "the agent runs with them";
    w.quitNow();
}

// A PIN that is no PIN (4 to 8 digits) is said at 确定, and the dialog comes back with what was typed; nothing is saved
// until the PIN is one, or left empty.
TEST_F(ModemWindow, ThePinIsCheckedAtOkAndTheDialogStaysWithWhatWasTyped)
{
    MainWindow w(home.path());
    const QStringList typed = {"12a4", "123", "123456789", " 4321 "};
    int runs = 0;
    QStringList seen; // the host box at each run: the dialog kept it
    vendrel::client::setDialogRunner([&](QDialog *d) {
        auto *host = d->findChild<QLineEdit *>(QStringLiteral("host"));
        if (runs == 0)
            host->setText(QStringLiteral("10.0.0.9"));
        seen << host->text();
        d->findChild<QLineEdit *>(QStringLiteral("pin"))->setText(typed.value(runs++));
        return int(QDialog::Accepted);
    });
    action(w, "settings")->trigger();
    EXPECT_EQ(runs, 4);
    EXPECT_EQ(asked, QStringList(3, QStringLiteral("PIN码应为4至8位数字，请重新输入！")));
    EXPECT_EQ(seen, QStringList(4, QStringLiteral("10.0.0.9")));
    ASSERT_TRUE(modem::settingsExist(home.path()));
    EXPECT_EQ(modem::loadSettings(home.path()).modem.pin, QStringLiteral("4321"));
    w.quitNow();
}

// 选择帐套 lists the sets of the settings' server (here out of reach, which is said) and keeps the set chosen in the
// settings, the agent started again on it; 确定 with no set asks for one, and 取消 changes nothing.
TEST_F(ModemWindow, ChooseSetKeepsTheSetChosenAndAsksForOne)
{
    writeSettings();
    MainWindow w(home.path());
    int runs = 0;
    vendrel::client::setDialogRunner([&](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("选择帐套"));
        auto *sets = d->findChild<QComboBox *>(QStringLiteral("accountSets"));
        EXPECT_NE(sets, nullptr);
        if (!sets)
            return int(QDialog::Rejected);
        if (runs++ == 0) {
            EXPECT_EQ(sets->count(), 0) << "no list from a server out of reach";
            return int(QDialog::Accepted);
        }
        sets->addItems({QStringLiteral("甲帐套"), QStringLiteral("乙帐套")});
        sets->setCurrentIndex(1);
        return int(QDialog::Accepted);
    });
    ASSERT_NE(action(w, "chooseSet"), nullptr);
    action(w, "chooseSet")->trigger();
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1], QStringLiteral("请选择帐套名称！"));
    EXPECT_EQ(modem::loadSettings(home.path()).link.accountSet, QStringLiteral("乙帐套"));
    EXPECT_EQ(modem::loadSettings(home.path()).link.port, 1) << "the rest of the settings kept";
    auto *events = w.findChild<QListWidget *>(QStringLiteral("events"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return events->count() > 0; }, 60000));
    bool told = false;
    for (int i = 0; i < events->count(); ++i)
        told = told || events->item(i)->text().endsWith(QStringLiteral("已选择帐套：乙帐套"));
    EXPECT_TRUE(told);
    auto *set = w.findChild<QLabel *>(QStringLiteral("accountSetPanel"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return set->text() == QStringLiteral("Pellock：未连接到帐套乙帐套"); }, 60000))
        << "the agent runs on the set chosen: " << set->text().toStdString();

    vendrel::client::setDialogRunner([](QDialog *d) {
        d->findChild<QComboBox *>(QStringLiteral("accountSets"))->addItem(QStringLiteral("甲帐套"));
        return int(QDialog::Rejected);
    });
    action(w, "chooseSet")->trigger();
    EXPECT_EQ(modem::loadSettings(home.path()).link.accountSet, QStringLiteral("乙帐套"));
    w.quitNow();
}

// Enter in a box of 系统设置 moves on to the next box, passing over 读取帐套, and saves only once it reaches 确定:
// a clerk who ends the server's address with Enter has not saved settings half filled in.
TEST_F(ModemWindow, EnterInTheSettingsMovesOnAndSavesOnlyAtOk)
{
    MainWindow w(home.path());
    QStringList stops; // each box's name, or its kind where it has none
    bool acceptedEarly = false, reachedOk = false;
    vendrel::client::setDialogRunner([&](QDialog *d) {
        d->show();
        auto *host = d->findChild<QLineEdit *>(QStringLiteral("host"));
        host->setText(QStringLiteral("10.0.0.7"));
        host->setFocus();
        QPushButton *ok = d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        for (int i = 0; i < 20 && d->focusWidget() != ok; ++i) {
            QTest::keyClick(d->focusWidget(), Qt::Key_Return);
            acceptedEarly = acceptedEarly || d->result() == QDialog::Accepted || !d->isVisible();
            QWidget *f = d->focusWidget();
            stops << (f->objectName().isEmpty() ? QString::fromLatin1(f->metaObject()->className()) : f->objectName());
        }
        reachedOk = d->focusWidget() == ok;
        if (reachedOk)
            QTest::keyClick(ok, Qt::Key_Return);
        return d->result();
    });
    action(w, "settings")->trigger();
    EXPECT_FALSE(acceptedEarly);
    EXPECT_TRUE(reachedOk);
    EXPECT_EQ(stops, QStringList({"QSpinBox", "connectionPassword", "accountSet", "agentKey", "QComboBox", "QComboBox",
                                  "QComboBox", "pin", "centre", "QSpinBox", "countryCode", "gatewayHost", "gatewayUser",
                                  "gatewayPassword", "QPushButton"}));
    ASSERT_TRUE(modem::settingsExist(home.path())) << "saved at 确定";
    EXPECT_EQ(modem::loadSettings(home.path()).link.host, QStringLiteral("10.0.0.7"));
    w.quitNow();
}

// An autostart entry the disk takes only in part (here a file size limit in a child
// process) is no entry: it is removed and the entry is told as off.
TEST_F(ModemWindow, AnAutostartEntryCutOffIsToldAsOff)
{
    const QString entry = config.filePath(QStringLiteral("autostart/vendrel-modem.desktop"));
    EXPECT_EQ(vendrel::testing::savedUnderFileLimit(16, [&] { return modem::app::setAutostart(true, home.path()); }), 0)
        << "a cut-off entry was told as on";
    EXPECT_FALSE(QFile::exists(entry));
}

// 帮助 and the About box's link open the web gateway's own page, whatever the setting adds to its host; without a
// gateway there is no page to open and the box shows no link.
TEST_F(ModemWindow, HelpAndAboutLeadToTheGatewaysPage)
{
    const struct {
        const char *host, *page;
    } cases[] = {
        {"", ""},
        {"sms.example.com", "http://sms.example.com"},
        {" https://sms.example.com:8080/API/x.aspx?User=u ", "https://sms.example.com:8080"},
        {"http://user:pw@sms.example.com/", "http://sms.example.com"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.host);
        modem::AgentSettings s;
        s.gateway.host = QString::fromUtf8(c.host);
        ASSERT_TRUE(modem::saveSettings(home.path(), s));
        QList<QUrl> opened;
        const auto old = vendrel::client::setDesktopUrlOpener([&](const QUrl &u) {
            opened << u;
            return true;
        });
        QStringList lines;
        bool linked = false;
        vendrel::client::setDialogRunner([&](QDialog *d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("关于"));
            for (const QLabel *l : d->findChildren<QLabel *>())
                if (l->objectName() != QStringLiteral("link"))
                    lines << l->text();
            if (auto *link = d->findChild<QLabel *>(QStringLiteral("link"))) {
                linked = true;
                emit link->linkActivated(QString());
            }
            return int(QDialog::Accepted);
        });
        MainWindow w(home.path());
        ASSERT_NE(action(w, "about"), nullptr);
        ASSERT_NE(action(w, "help"), nullptr);
        action(w, "about")->trigger();
        const QStringList about = {QStringLiteral("Pellockv3.22"), QStringLiteral("适用于 Norvale")};
        EXPECT_EQ(lines, *c.page ? about + QStringList{QStringLiteral("欢迎访问：")} : about);
        EXPECT_EQ(linked, *c.page != 0);
        action(w, "help")->trigger();
        vendrel::client::setDesktopUrlOpener(old);
        const QList<QUrl> page = {QUrl(QString::fromUtf8(c.page))};
        EXPECT_EQ(opened, *c.page ? page + page : QList<QUrl>{});
    }
}

TEST_F(ModemWindow, AutostartComesAndGoesAndQuitAsksFirst)
{
    writeSettings();
    MainWindow w(home.path());
    QAction *autostart = action(w, "autostart");
    ASSERT_NE(autostart, nullptr);
    EXPECT_EQ(autostart->statusTip(), QStringLiteral("可能会被误认为木马，请放心使用。"));
    autostart->trigger();
    const QString entry = config.filePath(QStringLiteral("autostart/vendrel-modem.desktop"));
    ASSERT_TRUE(QFile::exists(entry));
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(home.path().toUtf8()));
    autostart->trigger();
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(autostart->isChecked());
    f.close();

    // A folder with a blank, a quote, a dollar, a percent sign and a backslash is one
    // quoted argument of the entry's Exec line, its specials escaped.
    const QString odd = home.filePath(QStringLiteral("a b\"$x%y\\z"));
    ASSERT_TRUE(modem::app::setAutostart(true, odd));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    f.close();
    const qsizetype at = text.indexOf(QStringLiteral("Exec="));
    ASSERT_GE(at, 0);
    const QString exec = text.mid(at + 5, text.indexOf(u'\n', at) - at - 5);
    EXPECT_TRUE(exec.endsWith(QStringLiteral(" --home \"") + home.path() + QStringLiteral("/a b\\\"\\$x%%y\\\\\\\\z\"")))
        << exec.toStdString();
    EXPECT_TRUE(exec.startsWith(u'"'));
    EXPECT_FALSE(modem::app::setAutostart(false, odd));

    w.start();
    answer = QMessageBox::No;
    action(w, "quit")->trigger();
    ASSERT_EQ(asked, QStringList{QStringLiteral("是否确定退出【Pellockv3.2】？")});
    EXPECT_EQ(captions, QStringList{QStringLiteral("询问")});
    EXPECT_TRUE(w.isVisible()) << "not quitting when told no";
    answer = QMessageBox::Yes;
    action(w, "quit")->trigger();
    EXPECT_EQ(w.exitCode(), 0);
}

} // namespace
