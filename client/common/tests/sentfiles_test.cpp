// SPDX-License-Identifier: GPL-3.0-or-later
// The size check of a user's file before it is read and sent: the limit as the refusal
// names it, and files just under, at and over a limit.
#include "client/common/sentfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendrel::client;

TEST(SentFiles, AFileOverTheLimitIsRefusedByItsSizeWithTheLimitNamed)
{
    const struct {
        qint64 limit;
        const char *text;
    } limits[] = {
        {63ll * 1024 * 1024, "63M"}, {512 * 1024, "512K"}, {1000, "1000字节"}, {1024 * 1024 + 512, "1049088字节"}};
    for (const auto &l : limits)
        EXPECT_EQ(fileLimitText(l.limit), QString::fromUtf8(l.text)) << l.limit;
    EXPECT_EQ(fileLimitText(vendrel::wire::largestFile()), QStringLiteral("63M"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const qint64 limit = 4096;
    const struct {
        const char *name;
        qint64 size; // -1: no file of that name
        bool refused;
    } cases[] = {
        {"under.doc", limit - 1, false},
        {"at.doc", limit, false},
        {"over.doc", limit + 1, true},
        {"missing.doc", -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (c.size >= 0) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(c.size));
        }
        const std::optional<QString> refusal = tooLargeToSend(path, QStringLiteral("文档"), limit);
        EXPECT_EQ(refusal.has_value(), c.refused);
        if (refusal)
            EXPECT_EQ(*refusal, QStringLiteral("文档大小不能超过4K，请重新选择文档！"));
    }
    EXPECT_FALSE(tooLargeToSend(dir.path(), QStringLiteral("文档"), 0)) << "a folder is no file to look at";
}
