// SPDX-License-Identifier: GPL-3.0-or-later
// Received parts are joined by sender and reference, in part order whatever the order they came in;
// parts listed again do not double; a message missing parts leaves after a day, marked; two messages of one
// sender within one second keep keys of their own.
#include "modemcore/joiner.h"

#include <gtest/gtest.h>

using modem::PartJoiner;
using modem::ReceivedMessage;
namespace pdu = modem::pdu;

namespace {

const QDateTime kStart(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);

pdu::Deliver part(const QString &from, int reference, int count, int number, const QString &text)
{
    pdu::Deliver d;
    d.originator = from;
    d.stamp = kStart;
    d.reference = reference;
    d.partCount = count;
    d.partNumber = number;
    d.text = text;
    return d;
}

} // namespace

TEST(Joiner, PartsJoinInOrderAndRepeatsChangeNothing)
{
    PartJoiner j;
    const QString a = QStringLiteral("+8613900000001"), b = QStringLiteral("+8613900000002");
    EXPECT_TRUE(j.add(part(a, 7, 3, 3, "C"), 12, kStart).isEmpty());
    EXPECT_TRUE(j.add(part(b, 7, 3, 1, "x"), 13, kStart).isEmpty()) << "another sender, same reference";
    EXPECT_TRUE(j.add(part(a, 7, 3, 1, "A"), 10, kStart).isEmpty());
    EXPECT_TRUE(j.add(part(a, 7, 3, 1, "A"), 10, kStart).isEmpty()) << "listed again";
    const QList<ReceivedMessage> done = j.add(part(a, 7, 3, 2, "B"), 11, kStart);
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done.at(0).originator, a);
    EXPECT_EQ(done.at(0).text, QStringLiteral("ABC"));
    EXPECT_EQ(done.at(0).indexes, (QList<int>{10, 11, 12}));
    EXPECT_EQ(j.pending(), 1);

    pdu::Deliver single;
    single.originator = a;
    single.text = QStringLiteral("hi");
    const QList<ReceivedMessage> alone = j.add(single, 4, kStart);
    ASSERT_EQ(alone.size(), 1);
    EXPECT_EQ(alone.at(0).indexes, QList<int>{4});
}

TEST(Joiner, AMessageMissingPartsLeavesAfterADayMarked)
{
    PartJoiner j;
    j.add(part(QStringLiteral("+8613900000001"), 9, 2, 2, "tail"), 3, kStart);
    EXPECT_TRUE(j.expire(kStart.addSecs(modem::kPartWaitSeconds)).isEmpty());
    const QList<ReceivedMessage> out = j.expire(kStart.addSecs(modem::kPartWaitSeconds + 1));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out.at(0).text, modem::kIncompleteMark + QStringLiteral("tail"));
    EXPECT_EQ(out.at(0).indexes, QList<int>{3});
    EXPECT_EQ(j.pending(), 0);
    // The dedup key is stable for the same message.
    EXPECT_EQ(out.at(0).key(), QStringLiteral("+8613900000001|2026-03-01T08:00:00Z|9"));
}

TEST(Joiner, TwoMessagesOfOneSenderInOneSecondAreTwoAndAMessageListedAgainIsOne)
{
    PartJoiner j;
    pdu::Deliver first;
    first.originator = QStringLiteral("+8613900000001");
    first.stamp = kStart;
    first.text = QStringLiteral("(1/2)您好，空调");
    pdu::Deliver second = first;
    second.text = QStringLiteral("(2/2)明天上午来修");
    const QString a = j.add(first, 1, kStart).value(0).key();
    const QString b = j.add(second, 2, kStart).value(0).key();
    EXPECT_NE(a, b) << "stored under one key, the server would keep only the first";
    EXPECT_EQ(j.add(first, 1, kStart.addSecs(30)).value(0).key(), a) << "the same message listed again";
}
