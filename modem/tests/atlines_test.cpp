// SPDX-License-Identifier: GPL-3.0-or-later
// The modem line reader: finals, prompt and unsolicited reports told apart, split reads, and garbage
// that must neither stop it nor grow its buffer.
#include "modemcore/atlines.h"

#include <gtest/gtest.h>

using modem::at::classify;
using modem::at::Line;
using modem::at::LineKind;
using modem::at::LineReader;

TEST(AtLines, LinesAreClassified)
{
    const struct {
        const char *line;
        LineKind kind;
        // The number read from the line, or -1 when there is none. An unreadable number leaves
        // +CMS ERROR its kind, since the command has failed either way, but turns +CMTI into plain
        // Data, as there is no index to read a message by. "+CREG: 5" is a report; "+CREG: 0,1",
        // with two numbers, is the answer to a query and stays Data.
        int code;
    } cases[] = {
        {"OK", LineKind::Ok, -1},
        {"ERROR", LineKind::Error, -1},
        {"+CME ERROR: 10", LineKind::CmeError, 10},
        {"+CMS ERROR: 38", LineKind::CmsError, 38},
        {"+CMS ERROR: unknown", LineKind::CmsError, -1},
        {"+CMTI: \"SM\",3", LineKind::NewMessage, 3},
        {"+CMTI: \"SM\",x1", LineKind::Data, -1},
        {"+CMTI: \"SM\"", LineKind::Data, -1},
        {"+CREG: 5", LineKind::Registration, 5},
        {"+CREG: 0,1", LineKind::Data, -1},
        {"RING", LineKind::Ring, -1},
        {"NO CARRIER", LineKind::CallEnded, -1},
        {"BUSY", LineKind::CallEnded, -1},
        {"+CMGS: 12", LineKind::Data, -1},
        {"OKAY", LineKind::Data, -1},
        {"0891683108100005F0", LineKind::Data, -1},
    };
    for (const auto &c : cases) {
        const Line l = classify(c.line);
        EXPECT_EQ(l.kind, c.kind) << c.line;
        EXPECT_EQ(l.code, c.code) << c.line;
    }
}

TEST(AtLines, ReadsSplitAnywhereGiveTheSameLines)
{
    // Five line ends close blank or filled lines, yet four results are expected: blank lines give
    // none, and the prompt counts although no line end follows it.
    const QByteArray stream = "\r\n+CMGS: 7\r\n\r\nOK\r\n\r\n+CMTI: \"SM\",2\r\n> ";
    LineReader whole;
    const QList<Line> expected = whole.feed(stream);
    ASSERT_EQ(expected.size(), 4);
    EXPECT_EQ(expected.at(0).text, "+CMGS: 7");
    EXPECT_EQ(expected.at(1).kind, LineKind::Ok);
    EXPECT_EQ(expected.at(2).kind, LineKind::NewMessage);
    EXPECT_EQ(expected.at(3).kind, LineKind::Prompt);
    // Both halves are never empty, and the cuts include those between \r and \n and between ">"
    // and its space.
    for (int cut = 1; cut < stream.size(); ++cut) {
        LineReader r;
        QList<Line> got = r.feed(stream.left(cut));
        got += r.feed(stream.mid(cut));
        // Stops here on a different count, because the loop below indexes both lists alike.
        ASSERT_EQ(got.size(), expected.size()) << "cut at " << cut;
        for (int i = 0; i < got.size(); ++i)
            EXPECT_EQ(got.at(i).text, expected.at(i).text) << "cut at " << cut;
    }
}

TEST(AtLines, AnOverlongLineIsDroppedAndTheBufferStaysBounded)
{
    LineReader r;
    QList<Line> got = r.feed("OK\r\n");
    const QByteArray noise(3 * modem::at::kMaxLine, 'x');
    got += r.feed(noise);
    EXPECT_LE(r.buffered(), modem::at::kMaxLine);
    // Still the line begun by the first noise, so both feeds count as one dropped line; its line
    // end lets the next line be read.
    got += r.feed(noise + "tail of the same line\r\n+CMS ERROR: 1\r\n");
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got.at(0).kind, LineKind::Ok);
    EXPECT_EQ(got.at(1).kind, LineKind::CmsError);
    EXPECT_EQ(r.droppedLines(), 1);
    // A line of exactly the limit is still read.
    EXPECT_EQ(r.feed(QByteArray(modem::at::kMaxLine, 'A') + "\n").size(), 1);
}

TEST(AtLines, ListingIndexIsANumberOrNothing)
{
    EXPECT_EQ(modem::at::listingIndex("+CMGL: 3,1,,24"), 3);
    EXPECT_EQ(modem::at::listingIndex("+CMGL: 12"), 12);
    EXPECT_FALSE(modem::at::listingIndex("+CMGL: x,1,,24"));
    EXPECT_FALSE(modem::at::listingIndex("+CMGL: -1,1,,24"));
    // Too large for a 32-bit int: no index, rather than a wrapped one that names another message.
    EXPECT_FALSE(modem::at::listingIndex("+CMGL: 99999999999999,1"));
    EXPECT_FALSE(modem::at::listingIndex("+CMGR: 3,1,,24"));
}
