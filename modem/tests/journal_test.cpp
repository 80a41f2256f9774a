// SPDX-License-Identifier: GPL-3.0-or-later
// The agent's journal: what it holds survives the program (a crash, a restart) in the order written, a
// damaged line costs only itself, and a received message the server refuses three times is left (its copy
// stays on the SIM), while a report of a sending is kept whatever the server answers. A report belongs to its
// account set: an agent of another set neither tells it nor waits for it, and it stays for its own set.
#include "agent/journal.h"
#include "platform/testing/filelimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using modem::Journal;
using modem::Report;

constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

TEST(Journal, HoldsReportsAcrossRestartsUntilTakenAndLeavesOnlyAReceivedMessageAfterThreeRefusals)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal"));
    qint64 sent = 0, received = 0;
    {
        Journal j(path);
        Report s;
        s.kind = Report::Kind::Sent;
        s.smsId = 7;
        s.text = QStringLiteral("41,42");
        sent = j.add(s);
        Report r;
        r.kind = Report::Kind::Received;
        r.text = QStringLiteral("收到，谢谢");
        r.from = QStringLiteral("+8613912345678");
        r.key = QStringLiteral("k1");
        r.indexes = {2, 3};
        received = j.add(r);
    }
    EXPECT_EQ(QFile::permissions(path) & kOthers, QFileDevice::Permissions()) << "the owner's alone";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("{not json\n");
    }
    Journal j(path);
    ASSERT_EQ(j.entries().size(), 2);
    EXPECT_EQ(j.entries()[0].report.smsId, 7);
    EXPECT_EQ(j.entries()[0].report.text, QStringLiteral("41,42"));
    EXPECT_EQ(j.entries()[1].report.kind, Report::Kind::Received);
    EXPECT_EQ(j.entries()[1].report.from, QStringLiteral("+8613912345678"));
    EXPECT_EQ(j.entries()[1].report.indexes, (QList<int>{2, 3}));

    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(j.refused(sent)) << "without it the message would go out again";
    ASSERT_EQ(Journal(path).entries().size(), 2);
    EXPECT_EQ(Journal(path).entries()[0].refusals, 5);
    j.remove(sent);
    EXPECT_FALSE(j.refused(received));
    EXPECT_FALSE(j.refused(received));
    EXPECT_TRUE(j.refused(received));
    EXPECT_TRUE(j.isEmpty());
    EXPECT_TRUE(Journal(path).isEmpty());
}

// A write of the journal that the system takes only in part (the disk full) is no write:
// the journal says it is not sound, and the file keeps what it held, every report of it,
// for the next start. Taken as written, it put a file cut inside its last report in the
// place of the whole one, and a crash after that lost the reports of messages sent, which
// would go out again. The write runs in a child process whose files may not grow as
// long as the old journal is.
TEST(Journal, AWriteTheDiskTakesOnlyInPartKeepsTheFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal"));
    {
        Journal j(path);
        for (qint64 id : {7, 8}) {
            Report s;
            s.kind = Report::Kind::Sent;
            s.smsId = id;
            s.text = QStringLiteral("41,42");
            j.add(s);
        }
        ASSERT_TRUE(j.sound());
    }
    const qint64 size = QFileInfo(path).size();
    EXPECT_EQ(vendrel::testing::savedUnderFileLimit(size - 8,
                                                    [&] {
                                                        Journal j(path);
                                                        Report r;
                                                        r.kind = Report::Kind::Received;
                                                        r.text = QString(1000, QChar(u'收'));
                                                        r.from = QStringLiteral("+8613912345678");
                                                        j.add(r);
                                                        return j.sound();
                                                    }),
              0)
        << "the journal took the cut write for written";
    const Journal j(path);
    ASSERT_EQ(j.entries().size(), 2);
    EXPECT_EQ(j.entries()[0].report.smsId, 7);
    EXPECT_EQ(j.entries()[1].report.smsId, 8);
}

TEST(Journal, RefusalsLeaveOnlyAReceivedMessage)
{
    const struct {
        Report::Kind kind;
        bool leftAtThird;
    } cases[] = {{Report::Kind::Sent, false},
                 {Report::Kind::Failed, false},
                 {Report::Kind::Refused, false},
                 {Report::Kind::Received, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind));
        QTemporaryDir dir;
        Journal j(dir.filePath(QStringLiteral("journal")));
        Report r;
        r.kind = c.kind;
        r.smsId = c.kind == Report::Kind::Received ? 0 : 9;
        const qint64 seq = j.add(r);
        EXPECT_FALSE(j.refused(seq));
        EXPECT_FALSE(j.refused(seq));
        EXPECT_EQ(j.refused(seq), c.leftAtThird);
        EXPECT_EQ(j.isEmpty(), c.leftAtThird);
    }
}

TEST(Journal, AReportBelongsToItsAccountSetAndWaitsInTheFileForItsReturn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal"));
    {
        // A line of an older file, written before reports named their set: it is the set's it is opened for.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"seq\":1,\"kind\":1,\"smsid\":5,\"channel\":0,\"text\":\"9\"}\n");
    }
    qint64 sent = 0;
    {
        Journal a(path, QStringLiteral("总店"));
        ASSERT_EQ(a.entries().size(), 1);
        Report s;
        s.kind = Report::Kind::Sent;
        s.smsId = 7;
        sent = a.add(s);
    }
    {
        // Message 7 of the other set is another message: this set's agent neither tells it nor waits for it.
        Journal b(path, QStringLiteral("分店"));
        EXPECT_TRUE(b.isEmpty());
        Report f;
        f.kind = Report::Kind::Failed;
        f.smsId = 7;
        const qint64 own = b.add(f);
        EXPECT_NE(own, sent);
        ASSERT_EQ(b.entries().size(), 1);
        EXPECT_EQ(b.entries()[0].report.kind, Report::Kind::Failed);
        b.remove(own);
        EXPECT_TRUE(b.isEmpty());
    }
    Journal a(path, QStringLiteral("总店"));
    ASSERT_EQ(a.entries().size(), 2);
    EXPECT_EQ(a.entries()[0].report.smsId, 5);
    EXPECT_EQ(a.entries()[1].report.smsId, 7);
    EXPECT_EQ(a.entries()[1].report.kind, Report::Kind::Sent);
}

// A journal whose file is there but cannot be read keeps what it is given in memory and writes nothing over the
// file. Once the file reads again, what it held comes first and what was given meanwhile follows, numbered after
// it; the SIM indexes of the file's received messages are an earlier run's and are dropped. Both are then in the
// file.
TEST(Journal, WhatWasGivenWhileTheFileCouldNotBeReadFollowsWhatTheFileHeld)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal"));
    ASSERT_TRUE(QDir().mkpath(path)); // a folder in its place: there, and no file to read
    Journal j(path);
    EXPECT_FALSE(j.sound());
    Report given;
    given.kind = Report::Kind::Received;
    given.text = QStringLiteral("刚收到");
    given.key = QStringLiteral("k2");
    given.indexes = {4};
    j.add(given);
    EXPECT_FALSE(j.recover()) << "still no file to read";
    ASSERT_EQ(j.entries().size(), 1);

    ASSERT_TRUE(QDir(path).removeRecursively());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"seq\":7,\"kind\":1,\"smsid\":5,\"text\":\"41\"}\n"
                "{\"seq\":8,\"kind\":4,\"text\":\"早先收到\",\"key\":\"k1\",\"indexes\":[2]}\n");
    }
    EXPECT_TRUE(j.recover());
    EXPECT_TRUE(j.sound());
    for (const QList<Journal::Entry> &entries : {j.entries(), Journal(path).entries()}) {
        ASSERT_EQ(entries.size(), 3);
        EXPECT_EQ(entries[0].seq, 7);
        EXPECT_EQ(entries[0].report.smsId, 5);
        EXPECT_EQ(entries[1].seq, 8);
        EXPECT_EQ(entries[1].report.key, QStringLiteral("k1"));
        EXPECT_TRUE(entries[1].report.indexes.isEmpty()) << "an earlier run's SIM index";
        EXPECT_EQ(entries[2].seq, 9);
        EXPECT_EQ(entries[2].report.key, QStringLiteral("k2"));
        EXPECT_EQ(entries[2].report.indexes, QList<int>{4});
    }
    j.remove(9);
    j.remove(7);
    ASSERT_EQ(Journal(path).entries().size(), 1);
    EXPECT_EQ(Journal(path).entries()[0].report.key, QStringLiteral("k1"));
    EXPECT_EQ(j.add(given), 10);
}

// Hand edits and damage leave numbers missing, of the wrong kind or repeated; telling one report must still remove
// that report alone.
TEST(Journal, EveryEntryReadHasANumberOfItsOwn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"seq\":3,\"kind\":1,\"smsid\":11}\n"
                "{\"seq\":3,\"kind\":1,\"smsid\":12}\n"
                "{\"kind\":1,\"smsid\":13}\n"
                "{\"seq\":\"4\",\"kind\":1,\"smsid\":14}\n"
                "{\"seq\":-2,\"kind\":1,\"smsid\":15}\n"
                "{\"seq\":9223372036854775807,\"kind\":1,\"smsid\":16}\n"
                "{\"seq\":5,\"kind\":1,\"smsid\":17}\n");
    }
    Journal j(path);
    QList<qint64> left;
    for (const Journal::Entry &e : j.entries())
        left << e.report.smsId;
    ASSERT_EQ(left, (QList<qint64>{11, 12, 13, 14, 15, 16, 17}));
    EXPECT_EQ(j.entries()[0].seq, 3) << "a sound number stays";
    EXPECT_EQ(j.entries()[6].seq, 5);
    const qint64 added = j.add(Report{});
    for (const Journal::Entry &e : j.entries())
        if (e.report.smsId != 0)
            EXPECT_NE(e.seq, added) << e.report.smsId;
    j.remove(added);
    while (!j.entries().isEmpty()) {
        const Journal::Entry first = j.entries().first();
        EXPECT_GE(first.seq, 1) << first.report.smsId;
        j.remove(first.seq);
        left.removeFirst();
        // Compared as vectors: Qt 6.4 compares an empty list that never held anything with
        // one emptied by memcmp from a null pointer, which the sanitizers report.
        std::vector<qint64> now;
        for (const Journal::Entry &e : Journal(path).entries())
            now.push_back(e.report.smsId);
        EXPECT_EQ(now, std::vector<qint64>(left.begin(), left.end())) << "told " << first.report.smsId;
    }
}
