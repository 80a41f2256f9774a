// SPDX-License-Identifier: GPL-3.0-or-later
// Inbound serial entry without widgets: the range generator's numbers, widths, second
// numbers and refusals; the device-file import with its blank-cut and empty lines.
#include "client/common/textutil.h"
#include "client/stock/serialentry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendrel::client;
using namespace vendrel::client::stock;

namespace {

QStringList firsts(const SerialEntryResult &r)
{
    QStringList out;
    for (const SerialRow &row : r.rows)
        out << row.sn1;
    return out;
}

QStringList pairs(const SerialEntryResult &r)
{
    QStringList out;
    for (const SerialRow &row : r.rows)
        out << row.sn1 + QLatin1Char('/') + row.sn2.join(QLatin1Char(','));
    return out;
}

} // namespace

TEST(SerialGenerator, RangesMakeTheirNumbersOrAreRefused)
{
    struct Case {
        const char *what;
        SerialRange range;
        int rowsNow, rowQty;
        QStringList rows; // first/second numbers
        const char *refusal;
    } cases[] = {
        {"prefix, suffix and the typed width", {"A", "-X", "0098", "0101"}, 0, 4,
         {"A0098-X/", "A0099-X/", "A0100-X/", "A0101-X/"}, ""},
        {"the width of the longer bound", {"", "", "8", "12"}, 0, 5, {"08/", "09/", "10/", "11/", "12/"}, ""},
        {"filling the quantity", {"", "", "1", "7"}, 3, 10, {"1/", "2/", "3/", "4/", "5/", "6/", "7/"}, ""},
        {"one more than the quantity", {"", "", "1", "8"}, 3, 10, {}, "已生成和将要生成的序列号之和大于实际使用数量，请重新填写！"},
        {"an end below the start", {"", "", "5", "4"}, 0, 10, {}, "序列号1起始和截止有误，请重新填写！"},
        {"a start that is no number", {"", "", "x", "4"}, 0, 10, {}, "序列号1起始有误，请重新填写！"},
        {"second numbers only as far as their range", {"S", "", "7", "9", "X", "", "1", "2"}, 0, 3,
         {"S7/X1", "S8/X2", "S9/"}, ""},
        {"a second range ending below its start", {"", "", "1", "3", "X", "", "5", "4"}, 0, 3, {},
         "序列号2起始和截止有误，请重新填写！"},
        {"a second range longer than the first", {"", "", "1", "2", "X", "", "1", "3"}, 0, 3, {},
         "序列号2所生成数量大于序列号1数量，请重新填写！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UsedNumbers used;
        const SerialEntryResult r = generateSerials(c.range, c.rowsNow, c.rowQty, used);
        EXPECT_EQ(r.refusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(pairs(r), c.rows);
        EXPECT_TRUE(r.listed.isEmpty()) << r.listed.join('|').toStdString();
    }
}

TEST(SerialGenerator, ValuesPassedOverAreListedWithTheirReasons)
{
    UsedNumbers used;
    used.addFirst(QStringLiteral("AB12"));
    used.addFirst(QStringLiteral("Q2"));
    const SerialEntryResult dup = generateSerials({"ab", "", "11", "13", "Q", "", "1", "2"}, 0, 3, used);
    EXPECT_EQ(firsts(dup), (QStringList{"ab11", "ab13"})) << "a first number of the bill in another case";
    EXPECT_EQ(dup.listed, (QStringList{"序列号1：ab12，重复！"}));
    EXPECT_EQ(pairs(dup), (QStringList{"ab11/Q1", "ab13/"})) << "the second number follows its own i";

    const SerialEntryResult clash = generateSerials({"Z", "", "1", "2", "Q", "", "2", "3"}, 0, 2, used);
    EXPECT_EQ(pairs(clash), (QStringList{"Z1/", "Z2/Q3"})) << "a second number equal to a first one is passed over";
    EXPECT_EQ(clash.listed, (QStringList{"序列号2：Q2，重复！"}));

    UsedNumbers none;
    const SerialEntryResult comma = generateSerials({"A,", "", "1", "2"}, 0, 2, none);
    EXPECT_TRUE(comma.rows.isEmpty());
    EXPECT_EQ(comma.listed, (QStringList{"序列号1：A,1，含有逗号字符！", "序列号1：A,2，含有逗号字符！"}));
    const SerialEntryResult longOne = generateSerials({QString(50, QChar(0x4E00)), "", "1", "1"}, 0, 1, none);
    EXPECT_EQ(longOne.listed.value(0).right(4), QStringLiteral("，太长！"));
}

TEST(SerialImport, ATwoFilePairIsCutAtTheFirstBlankAndSkipsEmptyLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const char *name, const QString &text) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(toGbk(text));
        return f.fileName();
    };
    QStringList first, second;
    ASSERT_TRUE(readDeviceFile(write("sn1.txt", QStringLiteral("SN0001 2013-10-01\r\n\r\n序0002\rSN0003\n")), &first));
    ASSERT_TRUE(readDeviceFile(write("sn2.txt", QStringLiteral("P1 盘点机\r\n\r\nP2\nP3")), &second));
    QStringList none;
    EXPECT_FALSE(readDeviceFile(dir.filePath("none.txt"), &none));

    UsedNumbers used;
    SerialEntryResult r = importSerials(first, &second, 0, 3, used);
    EXPECT_EQ(r.refusal, QString());
    EXPECT_EQ(pairs(r), (QStringList{"SN0001/P1", "序0002/P2", "SN0003/P3"}));

    UsedNumbers again;
    again.addFirst(QStringLiteral("sn0003"));
    r = importSerials(first, nullptr, 0, 5, again);
    EXPECT_EQ(firsts(r), (QStringList{"SN0001", "序0002"})) << "the rows before the stop stay";
    EXPECT_EQ(r.refusal, QStringLiteral("序列号1：SN0003，重复！"));

    UsedNumbers fresh;
    r = importSerials(first, nullptr, 1, 2, fresh);
    EXPECT_EQ(firsts(r), (QStringList{"SN0001"}));
    EXPECT_EQ(r.refusal, QStringLiteral("已输入和将要输入的序列号之和大于实际使用数量，请重新填写！"));
}
