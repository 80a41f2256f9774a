// The client's local files, its secrets file, the directory look-ups, tokens and the
// single-instance lock.
#include "client/session/localfiles.h"
#include "client/session/netutil.h"
#include "client/session/secretstore.h"
#include "client/session/singleinstance.h"
#include "client/testing/filemodes.h"
#include "platform/db/database.h"
#include "platform/testing/filelimit.h"
#include "platform/testing/httpstub.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vendrel;
using namespace vendrel::client;
using vendrel::client::testing::fileMode;

namespace {
QByteArray slurp(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(LocalFiles, SrvConfigPortRulesAndSecretsStayOutOfTheSharedFiles)
{
    QTemporaryDir dir;
    const QString secrets = dir.path() + "/home/.config/Vendrel/client-secrets";
    {
        LocalFiles f(dir.path() + "/clt", secrets);
        f.open();
        EXPECT_TRUE(QFile::exists(f.configDbPath()));
        // Only what the client reads and writes itself: no empty reference files.
        for (const char *name : {"city.db", "phone.db", "print.db"})
            EXPECT_FALSE(QFile::exists(dir.path() + "/clt/" + name)) << name;
        EXPECT_TRUE(QDir(f.tmpFolder()).exists());
        // An empty table gets one row with port 3002.
        EXPECT_FALSE(f.readSrvConfig().has_value());
        EXPECT_EQ(f.ensurePort(), 3002);
        auto row = f.readSrvConfig();
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->port.value_or(0), 3002);
        EXPECT_TRUE(row->srvAdr.isEmpty());

        SrvConfigRow w;
        w.srvAdr = QStringLiteral("srv.example.com");
        w.port = 4100;
        w.connPwd = QStringLiteral("Pa55-连接");
        w.ipService = true;
        w.userId = QStringLiteral("shop1");
        w.authCode = QStringLiteral("code-77");
        f.writeSrvConfig(w);
        f.storeServerAddress(QStringLiteral("10.1.2.3"));
        f.setRememberedUser(5);
        f.ini().setValue("Other/Pwd", "left by an old client");
        f.setRememberedUser(6);
        f.setDbid(9);
    }
    LocalFiles f(dir.path() + "/clt", secrets);
    f.open();
    const auto row = f.readSrvConfig();
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->srvAdr, "10.1.2.3");
    EXPECT_EQ(row->port.value_or(0), 4100);
    EXPECT_EQ(row->connPwd, "Pa55-连接");
    EXPECT_EQ(row->authCode, "code-77");
    EXPECT_TRUE(row->ipService);
    EXPECT_EQ(f.rememberedUser(), 6);
    EXPECT_EQ(f.dbid(), 9);
    EXPECT_FALSE(f.ini().contains("Other/Pwd"));

    // The secrets are in the user's own file only, readable by the user alone.
    EXPECT_FALSE(slurp(f.configDbPath()).contains("Pa55"));
    EXPECT_FALSE(slurp(f.configDbPath()).contains("code-77"));
    EXPECT_FALSE(slurp(f.iniPath()).contains("Pa55"));
    EXPECT_EQ(fileMode(secrets), 0600);
    EXPECT_EQ(fileMode(QFileInfo(secrets).absolutePath()), 0700);
    // Another installation does not see them.
    LocalFiles other(dir.path() + "/clt2", secrets);
    other.open();
    other.ensurePort();
    EXPECT_TRUE(other.readSrvConfig()->connPwd.isEmpty());
}

// A save of the settings that the secrets file does not take keeps config.db as it was:
// the new address and port never go with the old password.
TEST(LocalFiles, SettingsTheSecretsFileRefusesAreNotSavedInPart)
{
    QTemporaryDir dir;
    const QString secrets = dir.path() + "/home/client-secrets";
    LocalFiles f(dir.path() + "/clt", secrets);
    f.open();
    SrvConfigRow first;
    first.srvAdr = QStringLiteral("10.0.0.1");
    first.port = 4100;
    first.connPwd = QStringLiteral("old-pwd");
    first.userId = QStringLiteral("shop1");
    first.authCode = QStringLiteral("old-code");
    f.writeSrvConfig(first);

    // The secrets file's new copy cannot be made: a folder stands where it goes.
    ASSERT_TRUE(QDir().mkpath(secrets + ".new/in-the-way"));
    SrvConfigRow second;
    second.srvAdr = QStringLiteral("10.0.0.2");
    second.port = 4200;
    second.connPwd = QStringLiteral("new-pwd");
    second.ipService = true;
    second.userId = QStringLiteral("shop2");
    second.authCode = QStringLiteral("new-code");
    EXPECT_THROW(f.writeSrvConfig(second), db::DbError);

    {
        LocalFiles again(dir.path() + "/clt", secrets);
        again.open();
        const auto row = again.readSrvConfig();
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->srvAdr, "10.0.0.1");
        EXPECT_EQ(row->port.value_or(0), 4100);
        EXPECT_FALSE(row->ipService);
        EXPECT_EQ(row->userId, "shop1");
        EXPECT_EQ(row->connPwd, "old-pwd");
        EXPECT_EQ(row->authCode, "old-code");
    }
    // Once the way is clear, the save goes through whole.
    ASSERT_TRUE(QDir(secrets + ".new").removeRecursively());
    f.writeSrvConfig(second);
    const auto row = f.readSrvConfig();
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->srvAdr, "10.0.0.2");
    EXPECT_EQ(row->connPwd, "new-pwd");
    EXPECT_EQ(row->authCode, "new-code");
}

// The directory's address is written into config.ini by hand; one with a comma reads,
// without quotes, as a list. It reads as the address, also after the client wrote its
// own settings into the file.
TEST(LocalFiles, AHandWrittenDirectoryAddressWithACommaReadsWhole)
{
    QTemporaryDir dir;
    {
        QFile f(dir.path() + "/config.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Service]\nDirectoryUrl=https://dir.example.com/ip,cn\n");
    }
    LocalFiles f(dir.path(), dir.path() + "/s/secrets");
    f.open();
    EXPECT_EQ(f.directoryUrl(), "https://dir.example.com/ip,cn");
    f.setDbid(3);
    f.setRememberedUser(7);
    EXPECT_EQ(f.directoryUrl(), "https://dir.example.com/ip,cn");
    LocalFiles again(dir.path(), dir.path() + "/s/secrets");
    again.open();
    EXPECT_EQ(again.directoryUrl(), "https://dir.example.com/ip,cn");
    EXPECT_EQ(again.dbid(), 3);
}

// Remembering the account set or the user on a disk that takes config.ini only in part
// keeps the file as it was: the device and directory settings in it are not cut off.
TEST(LocalFiles, ARememberingCutOffLeavesConfigIniAsItWas)
{
    QTemporaryDir dir;
    const QByteArray url = "https://dir.example.com/" + QByteArray(4096, 'd');
    const QByteArray before = "[Device]\nStart=1\nPath=/rec/\n[Service]\nDirectoryUrl=" + url + "\n";
    {
        QFile f(dir.path() + "/config.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    EXPECT_EQ(vendrel::testing::savedUnderFileLimit(1024,
                                                    [&] {
                                                        LocalFiles f(dir.path(), dir.path() + "/s/secrets");
                                                        const bool dbid = f.setDbid(3);
                                                        const bool user = f.setRememberedUser(7);
                                                        return dbid || user;
                                                    }),
              0)
        << "neither is told as saved";
    EXPECT_EQ(slurp(dir.path() + "/config.ini"), before);
    LocalFiles f(dir.path(), dir.path() + "/s/secrets");
    EXPECT_TRUE(f.setDbid(4));
    EXPECT_TRUE(f.setRememberedUser(8));
    EXPECT_EQ(f.dbid(), 4);
    EXPECT_EQ(f.rememberedUser(), 8);
    EXPECT_TRUE(f.deviceEnabled());
    EXPECT_EQ(f.directoryUrl(), QString::fromLatin1(url));
}

TEST(LocalFiles, PortIsRepairedAndTmpIsEmptiedButKept)
{
    QTemporaryDir dir;
    LocalFiles f(dir.path(), dir.path() + "/s/secrets");
    f.open();
    {
        db::ConnectionSettings s;
        s.path = f.configDbPath();
        auto c = db::Connection::open(s, db::uniqueConnectionName("cfgtest"));
        c->exec("insert into SrvConfig (SrvAdr, iPort) values ('host1', null)");
    }
    EXPECT_EQ(f.ensurePort(), 3002);
    EXPECT_EQ(f.readSrvConfig()->port.value_or(0), 3002);
    EXPECT_EQ(f.readSrvConfig()->srvAdr, "host1");
    // A stored value that is no TCP port is repaired the same way: cut to 16 bits it
    // would reach another port.
    struct Case {
        QVariant stored;
        std::optional<int> port; // nothing: no TCP port, repaired to 3002
    };
    for (const Case &c : {Case{"", {}}, Case{"30a2", {}}, Case{70000, {}}, Case{65536 + 3002, {}}, Case{0, {}},
                          Case{-1, {}}, Case{65535, 65535}, Case{" 3005", 3005}}) {
        {
            db::ConnectionSettings s;
            s.path = f.configDbPath();
            auto raw = db::Connection::open(s, db::uniqueConnectionName("cfgtest"));
            raw->exec("update SrvConfig set iPort = ?", {c.stored});
        }
        const std::string trace = c.stored.toString().toStdString();
        EXPECT_EQ(f.readSrvConfig()->port, c.port) << trace;
        EXPECT_EQ(f.ensurePort(), c.port.value_or(3002)) << trace;
        EXPECT_EQ(f.readSrvConfig()->port.value_or(0), c.port.value_or(3002)) << trace;
    }

    QDir().mkpath(f.tmpFolder() + "/a/b");
    QFile(f.tmpFolder() + "/a/b/x.txt").open(QIODevice::WriteOnly);
    QFile(f.tmpFolder() + "/y.jpg").open(QIODevice::WriteOnly);
    // A link to a folder outside Tmp is removed, not followed.
    QDir().mkpath(dir.path() + "/outside");
    QFile(dir.path() + "/outside/keep.txt").open(QIODevice::WriteOnly);
    QFile::link(dir.path() + "/outside", f.tmpFolder() + "/link");
    EXPECT_TRUE(f.cleanTmp());
    EXPECT_TRUE(QDir(f.tmpFolder()).exists());
    EXPECT_TRUE(QDir(f.tmpFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
    EXPECT_TRUE(QFile::exists(dir.path() + "/outside/keep.txt"));
}

TEST(NetUtil, DirectoryAnswersAreUsedOnlyWhenTheyAreAddresses)
{
    QString asked;
    auto poster = [&](const QString &reply) {
        return [&asked, reply](const QString &url) {
            asked = url;
            return reply;
        };
    };
    struct Case {
        const char *reply;
        DirectoryAnswer::Kind kind;
    } cases[] = {
        {"Reject", DirectoryAnswer::Reject},
        {"NOIP", DirectoryAnswer::NoIp},
        {"", DirectoryAnswer::Failed},
        {"<html>500 error</html>", DirectoryAnswer::Failed},
        {"1.2.3.4; rm -rf /", DirectoryAnswer::Failed},
        {"203.0.113.9\r\n", DirectoryAnswer::Address},
        {"srv.example.com", DirectoryAnswer::Address},
        {"::1", DirectoryAnswer::Address},
    };
    for (const Case &c : cases) {
        const auto a = RequestServerAddress(poster(QString::fromUtf8(c.reply)), "https://dir.example.com/",
                                            QStringLiteral("shop 1&x=2"), QStringLiteral("c#d"));
        EXPECT_EQ(a.kind, c.kind) << c.reply;
        if (c.kind == DirectoryAnswer::Address)
            EXPECT_EQ(a.address, QString::fromUtf8(c.reply).trimmed());
    }
    EXPECT_EQ(asked, "https://dir.example.com/ip/RequestIP.asp?UserID=shop%201%26x%3D2&AuthCode=c%23d");
    // No directory configured, or one the verification code would reach in the clear: a
    // failure, nothing is asked. Plain http on this computer is asked.
    for (const char *base :
         {"", "http://dir.example.com/", "http://203.0.113.5", "ftp://dir.example.com", "https://"}) {
        asked.clear();
        EXPECT_EQ(RequestServerAddress(poster("1.2.3.4"), base, "u", "c").kind, DirectoryAnswer::Failed) << base;
        EXPECT_TRUE(asked.isEmpty()) << base;
    }
    EXPECT_EQ(RequestServerAddress(poster("1.2.3.4"), "http://127.0.0.1:8080", "u", "c").kind,
              DirectoryAnswer::Address);
    EXPECT_EQ(asked, "http://127.0.0.1:8080/ip/RequestIP.asp?UserID=u&AuthCode=c");
    EXPECT_EQ(RequestPublicAddress(poster("198.51.100.7"), "http://dir.example.com"), "198.51.100.7");
    EXPECT_EQ(asked, "http://dir.example.com/GetIP.asp");
    EXPECT_EQ(RequestPublicAddress(poster("oops"), "http://dir.example.com"), "");
    // An unreachable directory answers nothing, quickly.
    EXPECT_EQ(HttpPostForm("http://127.0.0.1:1/ip/RequestIP.asp"), "");
    EXPECT_EQ(HttpPostForm("file:///etc/passwd"), "");
}

// The real poster against a web server on loopback: a good answer's body; nothing for
// an error status or an answer far larger than any the directory gives, which is cut
// off rather than read to its end.
TEST(NetUtil, PostsTheFormAndTakesOnlySmallGoodAnswers)
{
    vendrel::testing::HttpStub stub;
    const QString url = stub.url(QStringLiteral("/ip/RequestIP.asp?UserID=a&AuthCode=b"));
    stub.setAnswer({200, "203.0.113.9"});
    EXPECT_EQ(HttpPostForm(url), "203.0.113.9");
    ASSERT_EQ(stub.requests().size(), 1);
    EXPECT_TRUE(stub.requests()[0].startsWith("POST /ip/RequestIP.asp?UserID=a&AuthCode=b "));
    EXPECT_TRUE(stub.requests()[0].endsWith("\r\n\r\nuser=test"));

    stub.setAnswer({404, "203.0.113.9"});
    EXPECT_EQ(HttpPostForm(url), "");
    stub.setAnswer({200, QByteArray(1 << 20, '9')});
    EXPECT_TRUE(HttpPostForm(url).isEmpty());
    vendrel::testing::HttpStub::Answer endless;
    endless.endless = true;
    stub.setAnswer(endless);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(HttpPostForm(url).isEmpty());
    EXPECT_LT(t.elapsed(), 6000); // cut off, not read until the time-out
}

TEST(NetUtil, TokensAndHostLookups)
{
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString t = MakeRandomToken();
        ASSERT_EQ(t.size(), 10);
        for (QChar ch : t)
            ASSERT_TRUE(ch.isDigit() || (ch >= 'A' && ch <= 'Z')) << t.toStdString();
        const QString g = NewLoginToken();
        ASSERT_EQ(g.size(), 38);
        ASSERT_TRUE(g.startsWith('{') && g.endsWith('}'));
        EXPECT_EQ(g.at(15), QChar('4')) << "a random (version 4) GUID";
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 200);
    EXPECT_EQ(ResolveHostToIp("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(ResolveHostToIp("localhost"), "127.0.0.1");
    EXPECT_EQ(ResolveHostToIp("no-such-host.invalid"), "0.0.0.0");
    EXPECT_FALSE(LocalHostInfo().hostName.isEmpty());
}

TEST(SingleInstance, SecondClientIsRefusedUntilTheFirstEnds)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/clt.lock";
    auto first = std::make_unique<SingleInstance>(path);
    ASSERT_TRUE(first->acquire());
    SingleInstance second(path);
    EXPECT_FALSE(second.acquire());
    first.reset();
    EXPECT_TRUE(second.acquire());
}

// The lock of a client started without a path lies in a folder of this user's own, not
// in the temporary folder that all users share (where one user's lock refused every
// other user's client, and a dead client's lock could not be taken over by another):
// the session's runtime folder, or without one a folder of the temporary folder that
// only this user may enter (one that others may enter is not taken).
TEST(SingleInstance, EachUserHasALockOfTheirOwn)
{
    const QByteArray wasRuntime = qgetenv("XDG_RUNTIME_DIR"), wasTmp = qgetenv("TMPDIR");
    const auto restore = [](const char *name, const QByteArray &was) {
        if (was.isNull())
            qunsetenv(name);
        else
            qputenv(name, was);
    };
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    enum class Runtime { Named, None, NoneAndTheFolderIsOpen };
    for (const Runtime r : {Runtime::Named, Runtime::None, Runtime::NoneAndTheFolderIsOpen}) {
        SCOPED_TRACE(int(r));
        QTemporaryDir runtime, tmp;
        ASSERT_TRUE(QFile::setPermissions(runtime.path(), ownerOnly));
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
        const QString own = QDir(tmp.path()).filePath(QStringLiteral("vendrel-%1").arg(::getuid()));
        if (r == Runtime::Named) {
            qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
            if (r == Runtime::NoneAndTheFolderIsOpen) {
                ASSERT_TRUE(QDir().mkpath(own));
                ASSERT_TRUE(QFile::setPermissions(own, ownerOnly | QFileDevice::ReadOther | QFileDevice::ExeOther));
            }
        }
        const QString path = SingleInstance::defaultPath();
        restore("XDG_RUNTIME_DIR", wasRuntime);
        restore("TMPDIR", wasTmp);
        const QFileInfo folder(QFileInfo(path).absolutePath());
        if (r == Runtime::Named)
            EXPECT_EQ(folder.absoluteFilePath(), QFileInfo(runtime.path()).absoluteFilePath());
        if (r == Runtime::None)
            EXPECT_EQ(folder.absoluteFilePath(), QFileInfo(own).absoluteFilePath());
        if (r == Runtime::NoneAndTheFolderIsOpen)
            EXPECT_NE(folder.absoluteFilePath(), QFileInfo(own).absoluteFilePath());
        EXPECT_NE(folder.absoluteFilePath(), QFileInfo(tmp.path()).absoluteFilePath());
        EXPECT_EQ(folder.ownerId(), uint(::getuid()));
        EXPECT_FALSE(folder.permission(QFileDevice::ReadOther) || folder.permission(QFileDevice::WriteOther))
            << qPrintable(folder.absoluteFilePath());
        SingleInstance lock(path);
        EXPECT_TRUE(lock.acquire()) << qPrintable(path);
    }
}
