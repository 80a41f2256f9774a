// SPDX-License-Identifier: GPL-3.0-or-later
// A whole-file save: told as done only when the file holds every byte; a save cut off by
// the system, or given up by its writer, leaves the old file as it was and nothing beside.
#include "common/wholefile.h"
#include "platform/testing/filelimit.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendrel;

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty. The old content is 16 bytes long, so a lost
    // file still fails the size check below.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(WholeFile, ASaveThatFailsKeepsTheOldFileAndLeavesNothingBeside)
{
    const QByteArray old("the old content\n");
    const QByteArray large(256 * 1024, 'x');
    // The limits of 1024 bytes lie far below what the writers send: 256 KiB in one piece, or 4096
    // * 16 = 65536 bytes in small ones.
    const struct {
        const char *what;
        long long limit; // 0: none
        std::function<bool(QIODevice &)> write;
        int told; // as savedUnderFileLimit answers
        bool replaced;
    } cases[] = {
        {"whole", 0, [&](QIODevice &d) { return d.write(large) == large.size(); }, 1, true},
        {"cut off by the disk", 1024, [&](QIODevice &d) { return d.write(large) == large.size(); }, 0, false},
        {"cut off, the writer not looking", 1024,
         [&](QIODevice &d) {
             // The result is dropped and success claimed, so the save has to notice the failed
             // write by itself.
             d.write(large);
             return true;
         },
         0, false},
        {"small writes cut off", 1024,
         [&](QIODevice &d) {
             // A small write may only reach a buffer and report no error, so the failure can
             // surface as late as the final flush.
             for (int i = 0; i < 4096; ++i)
                 d.write("0123456789abcdef");
             return true;
         },
         0, false},
        {"given up by the writer", 0,
         [&](QIODevice &d) {
             // Here every write works, and the false answer alone must discard the new bytes.
             d.write("half");
             return false;
         },
         0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, so that the listing at the end shows only what this save
        // left.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        ASSERT_TRUE(saveWholeFile(path, old));
        const auto save = [&] { return saveWholeFile(path, c.write); };
        // Without a limit the save runs directly, and its bool is turned into the same 1 or 0.
        const int told = c.limit > 0 ? vendrel::testing::savedUnderFileLimit(c.limit, save) : (save() ? 1 : 0);
        EXPECT_EQ(told, c.told);
        const QByteArray now = readAll(path);
        EXPECT_EQ(now.size(), c.replaced ? large.size() : old.size());
        if (!c.replaced)
            EXPECT_EQ(now, old);
        // Hidden files are listed too, as a leftover temporary file could have a name starting
        // with a dot.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file.bin")});
    }
}

TEST(WholeFile, AFileThatCannotBeMadeIsToldAndAFileItsModeKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(saveWholeFile(dir.filePath(QStringLiteral("no/such/folder/file.bin")), QByteArray("x")));
    const QString path = dir.filePath(QStringLiteral("own.bin"));
    ASSERT_TRUE(saveWholeFile(path, QByteArray("one")));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // Saving over a file restricted to its owner must not widen access, which a replacement made
    // with default permissions could do.
    ASSERT_TRUE(saveWholeFile(path, QByteArray("two")));
    EXPECT_EQ(readAll(path), QByteArray("two"));
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}
