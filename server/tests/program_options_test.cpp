// SPDX-License-Identifier: GPL-3.0-or-later
// The server program's command line and start: an option it cannot use ends the program
// at once with its reason, before any database is made or any port is opened; a start
// that ends at a busy port still tells what it made; a start tells its upgrade's steps
// and the sets it could not finish.
#include "platform/db/database.h"
#include "server/core/passwords.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>

TEST(ServerProgram, AnOptionItCannotUseEndsItBeforeItListens)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString missing = files.filePath(QStringLiteral("no-such-file"));
    const struct {
        QStringList options;
        QString refusal;
    } cases[] = {
        // Unparsed, the address would be the null one, which listens on every interface.
        {{QStringLiteral("--listen"), QStringLiteral("127.0.0.l")},
         QStringLiteral("VendrelSrv: --listen must be an IP address, not 127.0.0.l\n")},
        {{QStringLiteral("--listen"), QStringLiteral("localhost")},
         QStringLiteral("VendrelSrv: --listen must be an IP address, not localhost\n")},
        {{QStringLiteral("--port"), QStringLiteral("70000")}, QStringLiteral("VendrelSrv: --port must be 0-65535\n")},
        {{QStringLiteral("--admin-password-file"), missing},
         QStringLiteral("VendrelSrv: cannot read %1\n").arg(missing)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VENDREL_ADMIN_PASSWORD"), QStringLiteral("first-pw"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VENDREL_SERVER_PROGRAM),
                QStringList{QStringLiteral("--headless"), QStringLiteral("--home"), home.path(),
                            QStringLiteral("--port"), QStringLiteral("0")} +
                    c.options);
        ASSERT_TRUE(p.waitForStarted(60000)) << p.errorString().toStdString();
        // A program that took the option runs on until it is stopped.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished(60000);
            ADD_FAILURE() << "still running: " << p.readAllStandardOutput().constData();
            continue;
        }
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), c.refusal);
        EXPECT_EQ(p.readAllStandardOutput(), QByteArray());
        EXPECT_FALSE(QDir(home.filePath(QStringLiteral("data"))).exists());
        EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("srvlocal.db"))));
    }
}

// A first start on a port that another program holds ends at the port, after it made the
// first account set: the set's generated password is told all the same, since no later
// start makes the set or shows its password again.
TEST(ServerProgram, AFirstStartThatEndsAtABusyPortTellsThePasswordOfTheSetItMade)
{
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::Any, 0)) << other.errorString().toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VENDREL_ADMIN_PASSWORD"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VENDREL_SERVER_PROGRAM),
            {QStringLiteral("--headless"), QStringLiteral("--home"), home.path(), QStringLiteral("--port"),
             QString::number(other.serverPort())});
    ASSERT_TRUE(p.waitForStarted(60000)) << p.errorString().toStdString();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(60000);
        FAIL() << "still running: " << p.readAllStandardOutput().constData();
    }
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("通讯端口错误")));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpressionMatch told =
        QRegularExpression(QStringLiteral("administrator (\\S+), password (\\S{12}) ")).match(out);
    ASSERT_TRUE(told.hasMatch()) << out.toStdString();

    vendrel::db::ConnectionSettings s;
    s.path = QDir(home.path()).filePath(QStringLiteral("data"));
    auto acc = vendrel::db::Connection::open(vendrel::db::forDatabase(s, QStringLiteral("Sample")),
                                             vendrel::db::uniqueConnectionName(QStringLiteral("told")));
    const QVariant pwd = acc->scalar(QStringLiteral("select loginpwd from aa_staff where name=?"), {told.captured(1)});
    EXPECT_TRUE(vendrel::server::passwords::verify(pwd, told.captured(2)).ok);
}

// A server folder the program cannot make its lock in is not taken for one that another
// server runs on: the program says which file it cannot make, and ends.
TEST(ServerProgram, AFolderItCannotLockIsNotTakenForARunningServer)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    // A file where a folder of the path should be: not writable even for root.
    const QString file = files.filePath(QStringLiteral("file"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString home = file + QStringLiteral("/home");
    QProcess p;
    p.start(QStringLiteral(VENDREL_SERVER_PROGRAM), {QStringLiteral("--headless"), QStringLiteral("--home"), home,
                                                     QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(p.waitForStarted(60000)) << p.errorString().toStdString();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(60000);
        FAIL() << "still running: " << p.readAllStandardOutput().constData();
    }
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()),
              QStringLiteral("VendrelSrv: cannot make %1/VendrelSrv.lock (is the folder writable?)\n").arg(home));
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray());
}

namespace {

// The headless server's start on home until it listens (or ends): its standard output
// and error, then stopped with SIGTERM.
std::pair<QString, QString> startUntilListening(const QString &home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VENDREL_ADMIN_PASSWORD"), QStringLiteral("first-pw"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VENDREL_SERVER_PROGRAM),
            {QStringLiteral("--headless"), QStringLiteral("--home"), home, QStringLiteral("--port"),
             QStringLiteral("0"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1")});
    EXPECT_TRUE(p.waitForStarted(60000)) << p.errorString().toStdString();
    QByteArray out;
    const QDeadlineTimer patience(180000);
    while (!out.contains("listening on port") && p.state() == QProcess::Running && !patience.hasExpired()) {
        p.waitForReadyRead(5000);
        out += p.readAllStandardOutput();
    }
    EXPECT_TRUE(out.contains("listening on port")) << out.constData();
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(120000));
    out += p.readAllStandardOutput();
    return {QString::fromUtf8(out), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// The headless server tells each step of an account set's upgrade as it starts it (a
// large set takes minutes), and a set it could not finish: by name, with the step that
// failed, on its error output, the error itself in the error log. The set is not entered
// until a later start has finished it.
TEST(ServerProgram, ItTellsTheUpgradeStepByStepAndASetItCouldNotFinish)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    startUntilListening(home.path());
    if (HasFailure())
        return;
    // The set lost the record of a step that cannot run twice: its table is there.
    const QString step = QStringLiteral("1508-attendance-deleted-days");
    {
        vendrel::db::ConnectionSettings s;
        s.path = QDir(home.path()).filePath(QStringLiteral("data"));
        auto acc = vendrel::db::Connection::open(vendrel::db::forDatabase(s, QStringLiteral("Sample")),
                                                 vendrel::db::uniqueConnectionName(QStringLiteral("lost")));
        ASSERT_EQ(acc->exec(QStringLiteral("delete from xt_schemasteps where stepid = ?"), {step}), 1);
    }
    const auto [out, err] = startUntilListening(home.path());
    EXPECT_TRUE(out.contains(QStringLiteral("正在升级数据(%1)...\n").arg(step))) << out.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("VendrelSrv: 帐套“试用帐套”升级未完成（%1 出错），暂不能登录").arg(step)))
        << err.toStdString();
    // The next start runs it again, to the same failure: it does not pass for upgraded.
    const auto [again, againErr] = startUntilListening(home.path());
    EXPECT_TRUE(againErr.contains(QStringLiteral("帐套“试用帐套”升级未完成"))) << againErr.toStdString();
}
