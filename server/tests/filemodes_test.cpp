// SPDX-License-Identifier: GPL-3.0-or-later
// The server program keeps its data to its own user: after a first start of the real
// program the data folder, the databases, the pictures and documents and the error
// log are owner-only, also where they were left open before; a later start closes the
// account sets' backups too, but not the other files of a backup folder.
#include "platform/db/database.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vendrel;

namespace {

int modeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

void make(const QString &path, int mode, bool folder = false)
{
    if (folder)
        ASSERT_TRUE(QDir().mkpath(path));
    else {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

// Runs the server headless on the folder until it listens, then stops it with SIGTERM.
void startAndStop(const QString &home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VENDREL_ADMIN_PASSWORD"), QStringLiteral("first-pw"));
    env.remove(QStringLiteral("VENDREL_STORAGE_ROOT"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VENDREL_SERVER_PROGRAM), {QStringLiteral("--headless"), QStringLiteral("--home"), home,
                                                     QStringLiteral("--port"), QStringLiteral("0"),
                                                     QStringLiteral("--listen"), QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(p.waitForStarted(60000)) << p.errorString().toStdString();
    QByteArray out;
    const QDeadlineTimer patience(180000);
    while (!out.contains("listening on port") && p.state() == QProcess::Running && !patience.hasExpired()) {
        p.waitForReadyRead(5000);
        out += p.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("listening on port")) << out.constData() << p.readAllStandardError().constData();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
}

TEST(ServerFileModes, DataIsOwnerOnlyAfterAFirstStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path();
    // Left open by an older version or a restore.
    make(home + "/data", 0755, true);
    make(home + "/data/restored.db", 0644);
    make(home + "/files/Sample/repairpic", 0755, true);
    make(home + "/files/Sample/repairpic/1.jpg", 0644);
    make(home + "/ErrorLog/2013-11-20.txt", 0644);

    startAndStop(home);
    struct Expect {
        const char *path;
        int mode;
    };
    for (const Expect &e : {Expect{"data", 0700}, {"data/Vendrel_System.db", 0600}, {"data/Sample.db", 0600},
                            {"data/restored.db", 0600}, {"files", 0700}, {"files/Sample/repairpic", 0700},
                            {"files/Sample/repairpic/1.jpg", 0600}, {"ErrorLog", 0700},
                            {"ErrorLog/2013-11-20.txt", 0600}, {"srvlocal.db", 0600}})
        EXPECT_EQ(modeOf(home + "/" + e.path), e.mode) << e.path;

    // The set's backup folder: its backups close at the next start, other files stay.
    make(home + "/bak", 0755, true);
    make(home + "/bak/Sample_2013-11-20.bak", 0644);
    make(home + "/bak/readme.txt", 0644);
    {
        db::ConnectionSettings s;
        s.path = home + "/data/Vendrel_System.db";
        auto sys = db::Connection::open(s, db::uniqueConnectionName(QStringLiteral("modes")));
        ASSERT_EQ(sys->exec(QStringLiteral("update xt_sysinfo set bakpath = ?"), {home + "/bak"}), 1);
    }
    startAndStop(home);
    EXPECT_EQ(modeOf(home + "/bak"), 0700);
    EXPECT_EQ(modeOf(home + "/bak/Sample_2013-11-20.bak"), 0600);
    EXPECT_EQ(modeOf(home + "/bak/readme.txt"), 0644);
}

} // namespace
