// SPDX-License-Identifier: GPL-3.0-or-later
#include "formcheckrun.h"

#include "client/common/clientcontext.h"
#include "client/login/shell.h"
#include "client/main/formcheck.h"
#include "client/main/mainwindow.h"
#include "client/main/program.h"
#include "client/print/printreport.h"
#include "client/session/clientsession.h"
#include "client/session/directlogin.h"
#include "client/session/localfiles.h"

#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace vendrel::client {

namespace {

// Runs the client without its start-up dialogs: it reads the list of expected forms, logs in,
// builds the main window and hands both to checkMenuForms. Local files and the program folder
// point to a temporary directory, so the user's own settings stay out of the run. The results go
// out line by line and end in the exit code.
const QString kFirstAdministrator = QStringLiteral("系统管理员");

QString option(const QStringList &args, const QString &name)
{
    const int at = args.indexOf(name);
    // QStringList::value() gives an empty string past the end, so an option standing last without
    // its value reads like an absent one.
    return at >= 0 ? args.value(at + 1) : QString();
}

void say(FILE *to, const QString &line)
{
    std::fprintf(to, "%s\n", line.toUtf8().constData());
    // Flushed after each line, so lines on stdout and stderr keep their order and are not lost if
    // the process dies later.
    std::fflush(to);
}

// The login of the start-up without its dialogs: the server's first account set, the
// named operator with the password of the environment.
bool logIn(ClientSession &s, const QString &server, const QString &operatorName, QString *why)
{
    ClientState &st = s.state();
    // Split at the last colon, so "a:b:700" gives the address "a:b" and the port 700.
    st.serverAddress = server.section(QLatin1Char(':'), 0, -2);
    st.serverPort = server.section(QLatin1Char(':'), -1).toInt();
    s.setTimeouts(10000, 120000);
    if (!openFirstAccountSet(s, why))
        return false;
    QVector<ClientSession::Staff> staff;
    if (!s.staffList(&staff)) {
        *why = QStringLiteral("the operators cannot be read");
        return false;
    }
    // The name must match exactly, and the first match is taken.
    const auto it = std::find_if(staff.cbegin(), staff.cend(),
                                 [&](const ClientSession::Staff &m) { return m.name == operatorName; });
    if (it == staff.cend()) {
        *why = QStringLiteral("no operator ") + operatorName;
        return false;
    }
    if (!logInOperator(s, it->id, it->name, qEnvironmentVariable("VENDREL_ADMIN_PASSWORD"), why))
        return false;
    PublishSession(s);
    s.readOperatorRecord();
    st.serverConnected = true;
    return true;
}

} // namespace

int runFormCheck(const QStringList &args)
{
    const std::optional<QStringList> expected = readFormsFile(option(args, QStringLiteral("--check-forms")));
    if (!expected) {
        say(stderr, QStringLiteral("VendrelClt --check-forms: the forms file cannot be read"));
        return 2;
    }
    // Declared before the session and the window, so the directory is removed after both are gone,
    // on the early returns too.
    QTemporaryDir folder;
    LocalFiles files(folder.path(), folder.filePath(QStringLiteral("secrets")));
    files.open();
    RegisterClientProgram();
    printHost().dataFolder = folder.path();

    ClientSession session;
    session.state().programFolder = folder.path();
    QString why;
    QString name = option(args, QStringLiteral("--operator"));
    if (name.isEmpty())
        name = kFirstAdministrator;
    if (!logIn(session, option(args, QStringLiteral("--server")), name, &why)) {
        say(stderr, QStringLiteral("VendrelClt --check-forms: no login: ") + why);
        return 2;
    }
    std::unique_ptr<QWidget> main(createMainWindow(session, files));
    auto *w = qobject_cast<TForm_main *>(main.get());
    if (!w) {
        say(stderr, QStringLiteral("VendrelClt --check-forms: the main window was not made"));
        return 2;
    }
    session.state().mainWindowUp = true;
    w->show();
    const FormCheck c = checkMenuForms(*w, *expected);
    for (const QString &line : c.opened)
        say(stdout, QStringLiteral("opened  ") + line);
    for (const QString &line : c.messages)
        say(stdout, QStringLiteral("message ") + line);
    for (const QString &line : c.failures)
        say(stderr, QStringLiteral("FAILED  ") + line);
    say(stdout, QStringLiteral("%1 forms opened, %2 failures").arg(c.opened.size()).arg(c.failures.size()));
    // The logout comes while the window still exists; the window is then destroyed before the
    // connection is closed and before the session it was built on goes.
    session.logout();
    main.reset();
    session.disconnect();
    // Failed forms give 1, while 2 above means the check itself could not start.
    return c.failures.isEmpty() ? 0 : 1;
}

} // namespace vendrel::client
