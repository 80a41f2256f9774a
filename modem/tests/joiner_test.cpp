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

// The network may deliver a part twice: the copy lands at another SIM index. It goes with its message and is deleted
// with it; a copy coming after its message left is that message again under its key (the server keeps it once) and
// goes too. Left on the SIM, it waited a day and was stored as a message of its own, marked incomplete. A part of
// the same number with another text is no copy.
TEST(Joiner, ACopyOfAPartLeavesWithItsMessageNotADayLaterAsAnotherMessage)
{
    PartJoiner j;
    const QString a = QStringLiteral("+8613900000001");
    EXPECT_TRUE(j.add(part(a, 200, 2, 1, "您好，"), 10, kStart).isEmpty());
    EXPECT_TRUE(j.add(part(a, 200, 2, 1, "您好，"), 14, kStart).isEmpty()) << "a copy of part 1";
    EXPECT_TRUE(j.add(part(a, 200, 2, 1, "您好，"), 14, kStart).isEmpty()) << "the copy listed again";
    const QList<ReceivedMessage> done = j.add(part(a, 200, 2, 2, "师傅明天到"), 11, kStart);
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done.at(0).text, QStringLiteral("您好，师傅明天到"));
    EXPECT_EQ(done.at(0).indexes, (QList<int>{10, 11, 14}));

    // A copy of part 2 stored after the message left, at an index of its own or at one the delete freed.
    for (const int index : {15, 10}) {
        const QList<ReceivedMessage> again = j.add(part(a, 200, 2, 2, "师傅明天到"), index, kStart.addSecs(60));
        ASSERT_EQ(again.size(), 1) << index;
        EXPECT_EQ(again.at(0).key(), done.at(0).key()) << index;
        EXPECT_EQ(again.at(0).text, done.at(0).text) << index;
        EXPECT_EQ(again.at(0).indexes, QList<int>{index});
    }
    EXPECT_EQ(j.pending(), 0);
    EXPECT_TRUE(j.expire(kStart.addSecs(modem::kPartWaitSeconds + 120)).isEmpty()) << "nothing waited for a rest";

    // Another text under a part number already there is another message's part: it is not deleted with this one.
    PartJoiner k;
    k.add(part(a, 7, 2, 1, "A"), 1, kStart);
    k.add(part(a, 7, 2, 1, "X"), 2, kStart);
    const QList<ReceivedMessage> whole = k.add(part(a, 7, 2, 2, "B"), 3, kStart);
    ASSERT_EQ(whole.size(), 1);
    EXPECT_EQ(whole.at(0).text, QStringLiteral("AB"));
    EXPECT_EQ(whole.at(0).indexes, (QList<int>{1, 3}));

    // A day after the message left its parts are forgotten: the reference is free for another message.
    j.expire(kStart.addSecs(modem::kPartWaitSeconds + 61));
    EXPECT_TRUE(j.add(part(a, 200, 2, 2, "师傅明天到"), 16, kStart.addSecs(modem::kPartWaitSeconds + 62)).isEmpty());
    EXPECT_EQ(j.pending(), 1);
}
