// Values saved into an INI file: the other keys and the file's permissions stay, and a
// save the system takes only in part is told as failed with the old file kept whole.
#include "common/inifile.h"
#include "platform/testing/filelimit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vendrel;

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(IniFile, SavedValuesJoinTheOtherKeysOfAPrivateFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sub/config.ini"));
    ASSERT_TRUE(saveIniValues(
        path, {{QStringLiteral("server/host"), QStringLiteral("a,b")}, {QStringLiteral("server/port"), 3002}}));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(saveIniValues(
        path, {{QStringLiteral("server/port"), 3003}, {QStringLiteral("modem/pin"), QStringLiteral("密码")}}));
    const auto others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_FALSE(QFile::permissions(path) & others);
    QFile::copy(path, dir.filePath(QStringLiteral("fresh.ini"))); // a name no QSettings has read
    const QSettings ini(dir.filePath(QStringLiteral("fresh.ini")), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("server/host")).toString(), QStringLiteral("a,b"));
    EXPECT_EQ(ini.value(QStringLiteral("server/port")).toInt(), 3003);
    EXPECT_EQ(ini.value(QStringLiteral("modem/pin")).toString(), QStringLiteral("密码"));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("sub"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("config.ini")});
}

// A value saved right after another of the same length is the one read, also where this
// process read the file before.
TEST(IniFile, AValueOfTheSameLengthSavedAtOnceIsReadBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(saveIniValues(path, {{QStringLiteral("Other/dbid"), i % 10}}));
        EXPECT_EQ(QSettings(path, QSettings::IniFormat).value(QStringLiteral("Other/dbid")).toInt(), i % 10) << i;
    }
}

// QSettings reads a file again only when its size or modification time changed: a save
// leaves the file later than the one it replaced, also where that one's time is ahead
// of the system's clock (as after a save within the same tick of the file system's).
TEST(IniFile, ASaveLeavesTheFileLaterThanTheOneItReplaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    ASSERT_TRUE(saveIniValues(path, {{QStringLiteral("Other/dbid"), 1}}));
    QDateTime ahead;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ahead = f.fileTime(QFileDevice::FileModificationTime).addSecs(3600);
        ASSERT_TRUE(f.setFileTime(ahead, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(QSettings(path, QSettings::IniFormat).value(QStringLiteral("Other/dbid")).toInt(), 1);
    ASSERT_TRUE(saveIniValues(path, {{QStringLiteral("Other/dbid"), 2}}));
    EXPECT_GT(QFileInfo(path).lastModified(), ahead);
    EXPECT_EQ(QSettings(path, QSettings::IniFormat).value(QStringLiteral("Other/dbid")).toInt(), 2);
}

TEST(IniFile, ASaveCutOffInTheMiddleLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    ASSERT_TRUE(saveIniValues(path, {{QStringLiteral("Network/DirectoryUrl"), QStringLiteral("https://d.example/")}}));
    const QByteArray before = readAll(path);
    EXPECT_EQ(vendrel::testing::savedUnderFileLimit(
                  1024,
                  [&] {
                      const bool saved = saveIniValues(
                          path, {{QStringLiteral("Network/ServicePageUrl"), QString(4096, QLatin1Char('x'))}});
                      return saved;
                  }),
              0)
        << "the cut-off save was told as done";
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("config.ini")});
}
