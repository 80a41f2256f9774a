// A logged-in main window over a scripted server: the operator, the settings row,
// the tool-bar rows and the company record are prepared; message boxes are recorded
// and answered; forms of the test's own can be registered for commands.
#pragma once

#include "client/common/messages.h"
#include "client/main/formregistry.h"
#include "client/main/mainwindow.h"
#include "client/main/scripteddevice.h"
#include "client/session/clientsession.h"
#include "client/session/localfiles.h"
#include "fakeserver.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QMenu>
#include <QTemporaryDir>
#include <deque>
#include <memory>

namespace vendrel::client::testing {

class Messages {
public:
    struct Shown {
        QString caption, text;
    };
    QVector<Shown> shown;
    std::deque<bool> answers; // yes/no answers; Yes when empty

    Messages()
    {
        m_old = setMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &caption, const QString &text,
                                         QMessageBox::StandardButtons buttons) {
            shown.append({caption, text});
            if (buttons & QMessageBox::Yes) {
                bool yes = true;
                if (!answers.empty()) {
                    yes = answers.front();
                    answers.pop_front();
                }
                return yes ? QMessageBox::Yes : QMessageBox::No;
            }
            return QMessageBox::Ok;
        });
    }
    ~Messages() { setMessageHandler(m_old); }
    QStringList texts() const
    {
        QStringList l;
        for (const auto &s : shown)
            l << s.text;
        return l;
    }
    QString last() const { return shown.isEmpty() ? QString() : shown.last().text; }

private:
    MessageHandler m_old;
};

// A child form of the tests: counts its refreshes and its imports of call data.
class TestChild : public QWidget {
public:
    explicit TestChild(const FormRequest &r, QWidget *owner) : QWidget(owner), request(r)
    {
        auto *pop = new QMenu(this);
        pop->setObjectName(QStringLiteral("AutoResfreshPop1"));
        QObject::connect(pop->addAction(QStringLiteral("刷新")), &QAction::triggered, [this] { ++refreshed; });
        auto *pop1 = new QMenu(this);
        pop1->setObjectName(QStringLiteral("PopupMenu1"));
        QObject::connect(pop1->addAction(QStringLiteral("导入来电信息")), &QAction::triggered, [this] { ++imported; });
        ++made;
    }
    FormRequest request;
    int refreshed = 0;
    int imported = 0;
    static inline int made = 0;
};

// A modal form of the tests: closes itself at once, with its "saved" flag as told.
class TestDialog : public QDialog {
public:
    TestDialog(const FormRequest &r, QWidget *owner, bool saved) : QDialog(owner), request(r)
    {
        setProperty("saved", saved);
        ++made;
        last = r;
    }
    int exec() override
    {
        ++runs;
        return QDialog::Accepted;
    }
    FormRequest request;
    static inline int made = 0;
    static inline int runs = 0;
    static inline FormRequest last;
};

struct MainFixture {
    QTemporaryDir dir;
    std::unique_ptr<LocalFiles> files;
    ClientSession session;
    FakeServer server;
    ScopedServer scope{&server};
    Messages msgs;
    ScriptedCallerIdDevice *device = nullptr;
    QDateTime clock{QDate(2013, 11, 13), QTime(9, 0, 0)};
    QStringList registered;
    std::unique_ptr<TForm_main> w;

    MainFixture()
    {
        files = std::make_unique<LocalFiles>(dir.path(), dir.filePath(QStringLiteral("secrets")));
        auto &st = session.state();
        st.programFolder = dir.path();
        st.accountSetName = QStringLiteral("测试帐套");
        st.op.staffId = 7;
        st.op.name = QStringLiteral("张三");
        st.op.roleText = QStringLiteral("维修组");
        st.op.rightCodes.clear();
        st.op.administrator = false;
        st.welcomeText1 = QStringLiteral("欢迎使用");
        settingsRow({});
        server.setQuery(109, textPacket({QStringLiteral("btnno"), QStringLiteral("imageno"), QStringLiteral("menuitem"),
                                         QStringLiteral("btnflag")},
                                        {}));
        server.company = textPacket({QStringLiteral("username"), QStringLiteral("phone"), QStringLiteral("fax"),
                                     QStringLiteral("zip"), QStringLiteral("adr"), QStringLiteral("linkman")},
                                    {{QStringLiteral("诺维尔家电"), QStringLiteral("0571-1"), QString(),
                                      QStringLiteral("310000"), QStringLiteral("杭州"), QStringLiteral("李四")}});
        server.handlers[RE_AllReport] = [this](QVariantList &) {
            server.lastClt = reminderRow;
            return CallStatus::Ok;
        };
        TestChild::made = 0;
        TestDialog::made = 0;
        TestDialog::runs = 0;
    }
    ~MainFixture()
    {
        w.reset();
        for (const QString &f : registered)
            FormRegistry::unregisterForm(f);
    }

    RowPacket reminderRow;

    // The settings row (query 107): the given columns over today's work date.
    void settingsRow(QVariantMap values)
    {
        if (!values.contains(QStringLiteral("initializationdate")))
            values.insert(QStringLiteral("initializationdate"), clock.date().toString(QStringLiteral("yyyy-MM-dd")));
        QStringList names;
        QVector<QVariant> row;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            names << it.key();
            row << it.value();
        }
        server.setQuery(107, textPacket(names, {row}));
    }
    void rights(const QStringList &codes, bool admin = false)
    {
        session.state().op.rightCodes = codes.join(QLatin1Char('-'));
        session.state().op.administrator = admin;
        if (admin)
            session.state().op.roleText = QStringLiteral("系统管理员");
    }
    void child(const QString &formClass)
    {
        FormRegistry::registerForm(formClass, [](const FormRequest &r, QWidget *owner) -> QWidget * {
            return new TestChild(r, owner);
        });
        registered << formClass;
    }
    void dialog(const QString &formClass, bool saved = false)
    {
        FormRegistry::registerForm(formClass, [saved](const FormRequest &r, QWidget *owner) -> QWidget * {
            return new TestDialog(r, owner, saved);
        });
        registered << formClass;
    }
    TForm_main &open()
    {
        TForm_main::Options o;
        o.server = &server;
        o.showLoadingWindow = false;
        o.now = [this] { return clock; };
        o.checkConnection = [] { return true; };
        o.makeDevice = [this](const DeviceSettings &) -> std::unique_ptr<CallerIdDevice> {
            auto d = std::make_unique<ScriptedCallerIdDevice>();
            device = d.get();
            return d;
        };
        w = std::make_unique<TForm_main>(session, *files, o);
        w->show();
        return *w;
    }
    QStringList tabs() const
    {
        QStringList l;
        for (int i = 0; i < w->tabStrip()->count(); ++i)
            l << w->tabStrip()->tabText(i);
        return l;
    }
    // Lets closes and deferred deletes run as the event loop would.
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QStringList children() const
    {
        QStringList l;
        for (QMdiSubWindow *s : w->mdiArea()->subWindowList(QMdiArea::CreationOrder))
            l << s->windowTitle();
        return l;
    }
};

} // namespace vendrel::client::testing
