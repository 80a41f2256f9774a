// SPDX-License-Identifier: GPL-3.0-or-later
// A document from the server written into the client's Tmp folder: it stays in that
// folder whatever its stored name says, is for the user alone under a permissive umask,
// and replaces an older file or a link of its name without writing through the link.
#include "client/common/fetchedfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

using namespace vendrel::client;

namespace {

// The usual umask of a desktop session for the test's length, whatever the runner's.
class PermissiveUmask {
public:
    PermissiveUmask() : m_saved(::umask(022)) {}
    ~PermissiveUmask() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The file's own mode bits (not followed through a link).
int modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

TEST(FetchedDocuments, LandInTheFolderByTheLastPartOfTheirNameForTheUserAlone)
{
    const PermissiveUmask umask;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("Tmp")); // made by the first write
    const struct {
        const char *stored;
        const char *landsAs; // empty: nothing is written
    } cases[] = {
        {"合同.doc", "合同.doc"},
        {"../../outside.doc", "outside.doc"},
        {"/etc/absolute.doc", "absolute.doc"},
        {"sub/folder/deep.doc", "deep.doc"},
        {"back\\slash.doc", "back\\slash.doc"}, // one name on this system, inside the folder
        {"", ""},
        {".", ""},
        {"..", ""},
        {"folder/..", ""},
        {"trailing/", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        const QByteArray bytes = QByteArray("bytes of ") + c.stored;
        const QString path = writeFetchedDocument(folder, QString::fromUtf8(c.stored), bytes);
        if (*c.landsAs == 0) {
            EXPECT_TRUE(path.isEmpty()) << path.toStdString();
            continue;
        }
        EXPECT_EQ(path, QDir(folder).filePath(QString::fromUtf8(c.landsAs)));
        EXPECT_EQ(contentOf(path), bytes);
        EXPECT_EQ(modeOf(path), 0600);
    }
    EXPECT_TRUE(writeFetchedDocument(folder, QStringLiteral("a") + QChar(0) + QStringLiteral("b.doc"), "x").isEmpty());
    // Nothing but the folder itself was made beside it.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Tmp")});
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/etc/absolute.doc")));
}

TEST(FetchedDocuments, ReplaceAnOlderFileOrALinkOfTheNameWithoutWritingThroughIt)
{
    const PermissiveUmask umask;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("Tmp"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString elsewhere = root.filePath(QStringLiteral("someone-elses.txt"));
    {
        QFile f(elsewhere);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const QString older = QDir(folder).filePath(QStringLiteral("older.doc"));
    {
        QFile f(older);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an older and longer document");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(older).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(elsewhere, QDir(folder).filePath(QStringLiteral("linked.doc"))));
    ASSERT_TRUE(
        QFile::link(root.filePath(QStringLiteral("nowhere")), QDir(folder).filePath(QStringLiteral("dangling.doc"))));

    for (const char *name : {"older.doc", "linked.doc", "dangling.doc"}) {
        SCOPED_TRACE(name);
        const QString path = writeFetchedDocument(folder, QString::fromLatin1(name), "new");
        ASSERT_EQ(path, QDir(folder).filePath(QString::fromLatin1(name)));
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(contentOf(path), QByteArray("new"));
        EXPECT_EQ(modeOf(path), 0600);
    }
    EXPECT_EQ(contentOf(elsewhere), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("nowhere"))));

    // A folder of the name is no file to replace: nothing is written.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("taken.doc")));
    EXPECT_TRUE(writeFetchedDocument(folder, QStringLiteral("taken.doc"), "new").isEmpty());
    EXPECT_TRUE(QFileInfo(QDir(folder).filePath(QStringLiteral("taken.doc"))).isDir());
}
