// SPDX-License-Identifier: GPL-3.0-or-later
// Inbound serial entry without widgets: the range generator's numbers, widths, second
// numbers and refusals; the device-file import with its blank-cut and empty lines.
#include "client/common/textutil.h"
#include "client/stock/serialentry.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendrel::client;
using namespace vendrel::client::stock;

namespace {

// Reduces a result to its first numbers, in row order, so that one comparison checks which rows
// came out and in what sequence. Second numbers, the refusal and the listed values are left out
// and need checks of their own.
QStringList firsts(const SerialEntryResult &r)
{
    QStringList out;
    for (const SerialRow &row : r.rows)
        out << row.sn1;
    return out;
}

// Writes each row as its first number, a slash and its second numbers joined by commas: S7 with X1
// gives "S7/X1". The slash stays when there is no second number, so "S9/" in an expected list
// states that S9 has none.
QStringList pairs(const SerialEntryResult &r)
{
    QStringList out;
    for (const SerialRow &row : r.rows)
        out << row.sn1 + QLatin1Char('/') + row.sn2.join(QLatin1Char(','));
    return out;
}

} // namespace

// Each case runs generateSerials once and compares refusal and rows together, so a refused range
// must also leave no row behind. Only faults of a whole range stand here; single values that are
// passed over have the next test.
TEST(SerialGenerator, RangesMakeTheirNumbersOrAreRefused)
{
    struct Case {
        const char *what;
        // Filled in the order prefix, suffix, start, end, first for the first numbers and then
        // again for the second ones. With only four values given, no second numbers are made.
        SerialRange range;
        // The rows already entered and the quantity they may reach together with the new ones: 3
        // rows and the range 1 to 7 fill a quantity of 10, while 1 to 8 would make 11 and is
        // refused as a whole.
        int rowsNow, rowQty;
        QStringList rows; // first/second numbers
        // Empty when the range is accepted. The bounds have separate words for a start that is no
        // number, an end that is no number and an end below its start.
        const char *refusal;
    } cases[] = {
        {"prefix, suffix and the typed width",
         {"A", "-X", "0098", "0101"},
         0,
         4,
         {"A0098-X/", "A0099-X/", "A0100-X/", "A0101-X/"},
         ""},
        {"the width of the longer bound", {"", "", "8", "12"}, 0, 5, {"08/", "09/", "10/", "11/", "12/"}, ""},
        {"filling the quantity", {"", "", "1", "7"}, 3, 10, {"1/", "2/", "3/", "4/", "5/", "6/", "7/"}, ""},
        {"one more than the quantity",
         {"", "", "1", "8"},
         3,
         10,
         {},
         "已生成和将要生成的序列号之和大于实际使用数量，请重新填写！"},
        {"an end below the start", {"", "", "5", "4"}, 0, 10, {}, "序列号1起始和截止有误，请重新填写！"},
        {"a start that is no number", {"", "", "x", "4"}, 0, 10, {}, "序列号1起始有误，请重新填写！"},
        {"second numbers only as far as their range",
         {"S", "", "7", "9", "X", "", "1", "2"},
         0,
         3,
         {"S7/X1", "S8/X2", "S9/"},
         ""},
        {"a second range ending below its start",
         {"", "", "1", "3", "X", "", "5", "4"},
         0,
         3,
         {},
         "序列号2起始和截止有误，请重新填写！"},
        {"a second range longer than the first",
         {"", "", "1", "2", "X", "", "1", "3"},
         0,
         3,
         {},
         "序列号2所生成数量大于序列号1数量，请重新填写！"},
        // Numbers longer than a machine word: a SIM card's twenty digits, carried on.
        {"twenty digits",
         {"", "", "89860012345678901298", "89860012345678901301"},
         0,
         4,
         {"89860012345678901298/", "89860012345678901299/", "89860012345678901300/", "89860012345678901301/"},
         ""},
        {"a carry into a new digit",
         {"", "", "99999999999999999999", "100000000000000000001"},
         0,
         3,
         {"099999999999999999999/", "100000000000000000000/", "100000000000000000001/"},
         ""},
        {"twenty-digit second numbers",
         {"A", "", "1", "2", "", "", "12345678901234567899", "12345678901234567900"},
         0,
         2,
         {"A1/12345678901234567899", "A2/12345678901234567900"},
         ""},
        {"twenty digits ending below their start",
         {"", "", "12345678901234567891", "12345678901234567890"},
         0,
         9,
         {},
         "序列号1起始和截止有误，请重新填写！"},
        // Ranges of more numbers than a whole number holds never wrap round to a few.
        {"a range as wide as a whole number holds",
         {"", "", "0", "9223372036854775807"},
         0,
         5,
         {},
         "已生成和将要生成的序列号之和大于实际使用数量，请重新填写！"},
        {"a range wider than a whole number holds",
         {"", "", "0", "99999999999999999999999"},
         0,
         5,
         {},
         "已生成和将要生成的序列号之和大于实际使用数量，请重新填写！"},
        {"one number past what a whole number holds",
         {"", "", "9223372036854775807", "9223372036854775808"},
         0,
         2,
         {"9223372036854775807/", "9223372036854775808/"},
         ""},
        {"a second range wider than a whole number holds",
         {"", "", "1", "2", "X", "", "0", "9223372036854775807"},
         0,
         2,
         {},
         "序列号2所生成数量大于序列号1数量，请重新填写！"},
        {"bounds typed in full-width digits",
         {"A", "", QStringLiteral("０９"), QStringLiteral("１１"), "B", "", QStringLiteral("１"), QStringLiteral("２")},
         0,
         3,
         {"A09/B1", "A10/B2", "A11/"},
         ""},
        {"a signed bound is no serial number", {"", "", "-1", "3"}, 0, 5, {}, "序列号1起始有误，请重新填写！"},
        {"a bound in letters", {"", "", "1", "1e3"}, 0, 5, {}, "序列号1截止有误，请重新填写！"},
    };
    // The size of a range is where counting can go wrong: 0 to 9223372036854775807 holds 2^63
    // numbers, one more than a signed 64-bit integer can count. A wrapped count would be negative
    // and pass as less than the quantity of 5.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new set for each case, since values such as 1, 2 and X1 recur in the table and must
        // not count as repeats of an earlier case.
        UsedNumbers used;
        const SerialEntryResult r = generateSerials(c.range, c.rowsNow, c.rowQty, used);
        EXPECT_EQ(r.refusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(pairs(r), c.rows);
        // A refusal of the whole range and a list of single values passed over are separate
        // outcomes; no case here may report through the list.
        EXPECT_TRUE(r.listed.isEmpty()) << r.listed.join('|').toStdString();
    }
}

// A single bad value does not stop the generator: it is left out and listed with its reason, while
// the rest of the range goes on.
TEST(SerialGenerator, ValuesPassedOverAreListedWithTheirReasons)
{
    UsedNumbers used;
    used.addFirst(QStringLiteral("AB12"));
    used.addFirst(QStringLiteral("Q2"));
    // The numbers are ab11, ab12 and ab13, with Q1 and Q2 for the first two places. ab12 repeats
    // AB12 and takes its Q2 along, so Q2 is not listed although it is in use as well. ab13 stands
    // in the third place, beyond the second range, and gets nothing; it does not inherit the Q2
    // left over.
    const SerialEntryResult dup = generateSerials({"ab", "", "11", "13", "Q", "", "1", "2"}, 0, 3, used);
    EXPECT_EQ(firsts(dup), (QStringList{"ab11", "ab13"})) << "a first number of the bill in another case";
    EXPECT_EQ(dup.listed, (QStringList{"序列号1：ab12，重复！"}));
    EXPECT_EQ(pairs(dup), (QStringList{"ab11/Q1", "ab13/"})) << "the second number follows its own i";

    // Here the first number is good and only its partner clashes: Z1 keeps its row without Q2,
    // which is in the set as a first number, and Z2 still gets Q3.
    const SerialEntryResult clash = generateSerials({"Z", "", "1", "2", "Q", "", "2", "3"}, 0, 2, used);
    EXPECT_EQ(pairs(clash), (QStringList{"Z1/", "Z2/Q3"})) << "a second number equal to a first one is passed over";
    EXPECT_EQ(clash.listed, (QStringList{"序列号2：Q2，重复！"}));

    UsedNumbers none;
    // The comma comes in through the prefix, so it reaches both numbers and no row is left.
    const SerialEntryResult comma = generateSerials({"A,", "", "1", "2"}, 0, 2, none);
    EXPECT_TRUE(comma.rows.isEmpty());
    EXPECT_EQ(comma.listed, (QStringList{"序列号1：A,1，含有逗号字符！", "序列号1：A,2，含有逗号字符！"}));
    // At the two bytes GBK gives an ideograph, the prefix takes 100 bytes and the digit makes 101,
    // one over the limit. Only the end of the message is compared, as its start repeats the long
    // number.
    const SerialEntryResult longOne = generateSerials({QString(50, QChar(0x4E00)), "", "1", "1"}, 0, 1, none);
    EXPECT_EQ(longOne.listed.value(0).right(4), QStringLiteral("，太长！"));
}

// Checks what readDeviceFile accepts as text, which encodings it reads, and what it leaves in its
// two output arguments on success and on refusal.
TEST(SerialImport, AFileNoDeviceWroteIsRefusedWithItsFault)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 32 << 20 is 33,554,432 bytes, the 32M of the message. The case just within the size writes
    // kLimit - 4 bytes and then the four of "\r\nB1", so a file of exactly the limit is still
    // read.
    constexpr qint64 kLimit = 32 << 20;
    const QString tooLarge = QStringLiteral("您要导入的文件大于32M，不是盘点机导出的文本文件，请重新选择！");
    const QString notText = QStringLiteral("您要导入的文件含有空字符，不是盘点机导出的文本文件，请重新选择！");
    struct Case {
        const char *what;
        QByteArray bytes;
        qint64 size; // the file grown (sparse, of zero bytes) to this size; 0 leaves it
        bool read;
        QString refusal;
        // A break at the end of the text leaves an empty last line, as in {"SN1", ""}; the reader
        // does not drop it. A case that is read but has no lines here is the large one, checked by
        // its second line alone.
        QStringList lines;
    } cases[] = {
        {"a device's GBK text", toGbk(QStringLiteral("序1\r\nSN2")), 0, true, {}, {"序1", "SN2"}},
        {"just within the size", QByteArray(kLimit - 4, 'A') + "\r\nB1", 0, true, {}, {}},
        {"one byte over the size", "SN1\r\n", kLimit + 1, false, tooLarge, {}},
        {"a video of gigabytes", QByteArray(), qint64(4) << 30, false, tooLarge, {}},
        {"a UTF-8 text with its mark",
         "\xef\xbb\xbf" + QStringLiteral("序1\r\nSN2").toUtf8(),
         0,
         true,
         {},
         {"序1", "SN2"}},
        {"a UTF-16 text with its mark", QByteArray::fromHex("fffe53004e0031000d000a00"), 0, true, {}, {"SN1", ""}},
        {"a UTF-16 text without it", QByteArray::fromHex("53004e00310000000d000a00"), 0, false, notText, {}},
        {"a NUL inside a line", QByteArray("SN1\0\r\nSN2", 9), 0, false, notText, {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile f(dir.filePath(QStringLiteral("file%1.txt").arg(++n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        // The added bytes are zeros, which would also earn the refusal for NUL characters. The
        // cases expect the words about the size, so the size has to be judged before the contents.
        if (c.size > 0)
            ASSERT_TRUE(f.resize(c.size));
        // Closing writes out what QFile still holds in its buffer; without it the reader could
        // find a shorter file.
        f.close();
        // Both outputs start with a marker. A successful read must replace the lines and empty the
        // refusal, while a refused file must leave the lines as they were.
        QStringList lines{QStringLiteral("before")};
        QString refusal = QStringLiteral("before");
        EXPECT_EQ(readDeviceFile(f.fileName(), &lines, &refusal), c.read);
        EXPECT_EQ(refusal, c.refusal);
        if (!c.read)
            EXPECT_EQ(lines, QStringList{"before"}) << "nothing taken from a refused file";
        else if (!c.lines.isEmpty())
            EXPECT_EQ(lines, c.lines);
        else
            EXPECT_EQ(lines.value(1), QStringLiteral("B1"));
    }
    QStringList none;
    // The marker has to vanish here too: an empty refusal with a false result is how the caller
    // tells a file that did not open from one whose contents were turned down.
    QString refusal = QStringLiteral("before");
    EXPECT_FALSE(readDeviceFile(dir.filePath("none.txt"), &none, &refusal));
    EXPECT_EQ(refusal, QString()) << "a file that cannot be opened leaves the form its own words";
}

TEST(SerialImport, ATwoFilePairIsCutAtTheFirstBlankAndSkipsEmptyLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes the text in GBK and returns the path. The file is closed when the lambda ends, so its
    // contents are on disk before readDeviceFile opens it.
    const auto write = [&](const char *name, const QString &text) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(toGbk(text));
        return f.fileName();
    };
    QStringList first, second;
    // The first file mixes \r\n, a lone \r and \n, and each of them has to end a line.
    ASSERT_TRUE(readDeviceFile(write("sn1.txt", QStringLiteral("SN0001 2013-10-01\r\n\r\n序0002\rSN0003\n")), &first));
    ASSERT_TRUE(readDeviceFile(write("sn2.txt", QStringLiteral("P1 盘点机\r\n\r\nP2\nP3")), &second));
    // The refusal argument may be left out; the result alone then tells that nothing was read.
    QStringList none;
    EXPECT_FALSE(readDeviceFile(dir.filePath("none.txt"), &none));

    UsedNumbers used;
    SerialEntryResult r = importSerials(first, &second, 0, 3, used);
    EXPECT_EQ(r.refusal, QString());
    EXPECT_EQ(pairs(r), (QStringList{"SN0001/P1", "序0002/P2", "SN0003/P3"}));

    // Unlike the generator, the import stops at the first repeat and reports it as the refusal.
    // The quantity of 5 leaves room enough, so the repeat alone can be the cause.
    UsedNumbers again;
    again.addFirst(QStringLiteral("sn0003"));
    r = importSerials(first, nullptr, 0, 5, again);
    EXPECT_EQ(firsts(r), (QStringList{"SN0001", "序0002"})) << "the rows before the stop stay";
    EXPECT_EQ(r.refusal, QStringLiteral("序列号1：SN0003，重复！"));

    // One row is there and the quantity is 2, so SN0001 fits and the next line is refused. The
    // generator would have refused the whole lot beforehand; the import keeps what it took.
    UsedNumbers fresh;
    r = importSerials(first, nullptr, 1, 2, fresh);
    EXPECT_EQ(firsts(r), (QStringList{"SN0001"}));
    EXPECT_EQ(r.refusal, QStringLiteral("已输入和将要输入的序列号之和大于实际使用数量，请重新填写！"));
}

// A refused entry adds no row, and focus names the field to go back to. A repeated second number
// is no refusal: the row is made without it.
TEST(SerialTyping, OneNumberAtATimeIsCheckedInTheOrderTheUserMeetsIt)
{
    UsedNumbers used;
    used.addFirst(QStringLiteral("AB12"));
    const QString clash = QStringLiteral("ab12"), comma = QStringLiteral("X,1"), fine = QStringLiteral("P1");
    struct Case {
        const char *what;
        QString sn1;
        // A null pointer means that no second number is entered with the first; otherwise the
        // pointed text is checked as well.
        const QString *sn2;
        int rowsNow;
        const char *refusal, *focus;
    } cases[] = {
        {"empty", "", nullptr, 0, "序列号1不能为空，请重新填写！", "sn1"},
        {"a comma in the first", "A,1", nullptr, 0, "序列号1中含有逗号字符，请重新填写！", "sn1"},
        {"101 bytes", QString(101, QLatin1Char('a')), nullptr, 0, "序列号1太长，请重新填写！", "sn1"},
        {"a comma in the second", "A1", &comma, 0, "序列号2中含有逗号字符，请重新填写！", "sn2"},
        {"one more than the quantity", "A1", nullptr, 2, "已输入和将要输入的序列号之和大于实际使用数量，请重新填写！", "sn2"},
        {"a first number of the bill in another case", "ab12", &fine, 0, "序列号1：ab12，重复！", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The quantity is 2 throughout, so rowsNow = 2 is the case with no place left. The set can
        // be shared, as no case here enters a number.
        const SerialEntryResult r = typeSerial(c.sn1, c.sn2, c.rowsNow, 2, used);
        EXPECT_EQ(r.refusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(r.focus, QString::fromLatin1(c.focus));
        EXPECT_TRUE(r.rows.isEmpty());
    }
    EXPECT_EQ(pairs(typeSerial(QString(100, QLatin1Char('a')), nullptr, 0, 2, used)), QStringList{QString(100, 'a') + "/"})
        << "100 bytes are accepted";
    const SerialEntryResult second = typeSerial(QStringLiteral("C1"), &clash, 0, 3, used);
    EXPECT_EQ(pairs(second), QStringList{"C1/"}) << "a second number equal to a first one leaves the row without it";
    EXPECT_EQ(second.listed, QStringList{"序列号2：ab12，重复！"});
    // An accepted entry records its numbers in the set itself: the checks below find P1 and C2
    // taken without any call to add them.
    EXPECT_EQ(pairs(typeSerial(QStringLiteral("C2"), &fine, 1, 3, used)), QStringList{"C2/P1"});
    EXPECT_EQ(secondNumberRefusal(QStringLiteral("p1"), used), QStringLiteral("序列号2：p1，重复！"));
    // First and second numbers share one space: c2 is refused as a second number because C2 is a
    // first one.
    EXPECT_EQ(secondNumberRefusal(QStringLiteral("c2"), used), QStringLiteral("序列号2：c2，重复！"));
    EXPECT_EQ(secondNumberRefusal(QString(), used), QStringLiteral("序列号2不能为空，请重新填写！"));
    EXPECT_EQ(secondNumberRefusal(QStringLiteral("P2"), used), QString());

    // Taking a row's numbers back frees them for another entry.
    used.removeFirst(QStringLiteral("C2"));
    // Both parts have to be taken back. With P1 still recorded, the next entry would come out as
    // "c2/" without its second number.
    used.removeSecond(QStringLiteral("P1"));
    EXPECT_EQ(pairs(typeSerial(QStringLiteral("c2"), &fine, 1, 3, used)), QStringList{"c2/P1"});
}

// A number is the same as the server keeps it: in one width, without the blanks at its
// end, letter case aside; so the entry refuses at once what the save would refuse.
TEST(SerialTyping, NumbersAreTheSameInEveryWidthAndWithoutTrailingBlanks)
{
    UsedNumbers used;
    used.addFirst(QStringLiteral("A001"));
    used.addSecond(QStringLiteral("P1"));
    const QString blanks = QStringLiteral("  "), p1Wide = QStringLiteral("Ｐ１ ");
    struct Case {
        const char *what;
        QString sn1;
        const QString *sn2;
        const char *refusal, *focus;
    } cases[] = {
        {"a scanner's blank at the end", QStringLiteral("A001 "), nullptr, "序列号1：A001 ，重复！", ""},
        {"typed in full width", QStringLiteral("Ａ００１"), nullptr, "序列号1：Ａ００１，重复！", ""},
        {"blanks only", QStringLiteral("   "), nullptr, "序列号1不能为空，请重新填写！", "sn1"},
        {"an ideographic blank", QString(QChar(0x3000)), nullptr, "序列号1不能为空，请重新填写！", "sn1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const SerialEntryResult r = typeSerial(c.sn1, c.sn2, 0, 5, used);
        // The refusal quotes the number as it was typed, in full width and with its blank,
        // although the comparison was made on the narrow, trimmed form.
        EXPECT_EQ(r.refusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(r.focus, QString::fromLatin1(c.focus));
        EXPECT_TRUE(r.rows.isEmpty());
    }
    EXPECT_EQ(pairs(typeSerial(QStringLiteral("B1"), &blanks, 0, 5, used)), QStringList{"B1/"})
        << "a second number of blanks is none";
    // The text matches P1 only after narrowing and trimming, and the listed message again keeps it
    // as typed.
    const SerialEntryResult wide = typeSerial(QStringLiteral("B2"), &p1Wide, 0, 5, used);
    EXPECT_EQ(pairs(wide), QStringList{"B2/"});
    EXPECT_EQ(wide.listed, QStringList{"序列号2：Ｐ１ ，重复！"});
    EXPECT_EQ(secondNumberRefusal(QStringLiteral("ｂ１"), used), QStringLiteral("序列号2：ｂ１，重复！"));
    EXPECT_EQ(secondNumberRefusal(blanks, used), QStringLiteral("序列号2不能为空，请重新填写！"));
    // In GBK these 60 letters would take 120 bytes and be too long. The length is measured on the
    // narrow form, yet the row keeps the text as typed.
    const QString wideLetters(60, QChar(0xFF21));
    EXPECT_EQ(pairs(typeSerial(wideLetters, nullptr, 0, 5, used)), QStringList{wideLetters + "/"})
        << "60 full-width letters are kept as 60 bytes";
    used.removeFirst(QStringLiteral("ａ００１"));
    EXPECT_EQ(pairs(typeSerial(QStringLiteral("A001"), nullptr, 0, 5, used)), QStringList{"A001/"})
        << "a number taken back in another width is free again";
    // A001 was entered again by the statement before, so the range A001 to A002 must pass over its
    // first number.
    EXPECT_EQ(generateSerials({"A00", "", "1", "2"}, 0, 5, used).listed, QStringList{"序列号1：A001，重复！"});
}

TEST(SerialEditors, AListIsAcceptedEmptyOrWithExactlyTheRowsQuantity)
{
    struct Case {
        int rows, qty;
        bool inbound;
        const char *refusal;
    } cases[] = {
        {0, 5, true, ""},
        {5, 5, true, ""},
        {4, 5, true, "进库的序列号与实际使用数量不符，请重新填写！"},
        {6, 5, true, "进库的序列号大于实际使用数量，请重新填写！"},
        {0, 2, false, ""},
        {1, 2, false, "将离库的序列号与实际使用数量不符，请重新填写！"},
        {3, 2, false, "将离库的序列号大于实际使用数量，请重新填写！"},
    };
    // No rows are accepted whatever the quantity, which lets a user clear a list and come back
    // later; too few and too many have different words, and inbound chooses between the two sets.
    for (const Case &c : cases)
        EXPECT_EQ(serialAcceptRefusal(c.rows, c.qty, c.inbound), QString::fromUtf8(c.refusal)) << c.rows << "/" << c.qty;
}

TEST(SerialBill, DisplayTextKeepsTheSecondNumbersAsAnswered)
{
    // An empty second number adds no comma after the first, so A002 stands alone in its brackets.
    EXPECT_EQ(serialDisplayText({{"A001", "B1,B2"}, {"A002", ""}}), QStringLiteral("[A001,B1,B2]、[A002]"));
    EXPECT_EQ(serialDisplayText({{"S1", "A,,B"}}), QStringLiteral("[S1,A,,B]"));
    // The display keeps the empty piece between the commas, whereas splitting drops it: "A,,B"
    // gives two second numbers, not three.
    EXPECT_EQ(secondPieces(QStringLiteral("A,,B")), (QStringList{"A", "B"}));
}

TEST(SerialBill, ASaveNeedsEveryRowFilledWithItsWholeQuantity)
{
    // The first three values are the type, bill and detail that a record must carry to belong to
    // the row; the last is the quantity, 2 for detail 11 and 3 for detail 12.
    const QVector<SerialBillRow> rows{{10, 1, 11, 5, 2}, {10, 1, 12, 5, 3}};
    // Makes the given count of records for detail 11 and then for detail 12, so that each call
    // states how full the two rows are.
    const auto records = [](int first, int second) {
        QVector<SerialRecord> out;
        for (int i = 0; i < first; ++i)
            out << SerialRecord{.type = 10, .bill = 1, .detail = 11, .sn1 = QStringLiteral("A%1").arg(i)};
        for (int i = 0; i < second; ++i)
            out << SerialRecord{.type = 10, .bill = 1, .detail = 12, .sn1 = QStringLiteral("B%1").arg(i)};
        return out;
    };
    const QString mismatch = QStringLiteral("明细数量与序列号数量不符，请编辑！");
    EXPECT_EQ(serialSaveRefusal(QString(100, 'r'), rows, records(2, 3)), QString()) << "100 bytes of remark";
    // 51 ideographs at two bytes each make 102 bytes, over the limit that 100 letters just meet.
    EXPECT_EQ(serialSaveRefusal(QString(51, QChar(0x5907)), rows, records(2, 3)), QStringLiteral("备注内容太长！"));
    EXPECT_EQ(serialSaveRefusal(QString(), {}, {}), QStringLiteral("明细不能为空，请新增！"));
    // An editor accepts an empty list, but the save does not: detail 12 has none of its three
    // numbers.
    EXPECT_EQ(serialSaveRefusal(QString(), rows, records(2, 0)), mismatch);
    // One and four add up to the same five as two and three, so a check of the totals alone would
    // let this bill through.
    EXPECT_EQ(serialSaveRefusal(QString(), rows, records(1, 4)), mismatch) << "one row's numbers make up for no other's";
    // No count of numbers equals 1.5. One record and two records are both tried, so that neither
    // rounding down nor rounding up can make the row pass.
    const QVector<SerialBillRow> half{{10, 1, 11, 5, 1.5}};
    EXPECT_EQ(serialSaveRefusal(QString(), half, records(1, 0)), mismatch) << "a fractional quantity";
    EXPECT_EQ(serialSaveRefusal(QString(), half, records(2, 0)), mismatch);
}

TEST(SerialBill, TheSaveSendsInsertsInboundAndUpdatesOutbound)
{
    // Staff 57 appears in the values and again near the end, and the quote in the remark is
    // doubled for the SQL literal. The row count of 2 stands in the first of the three counts, as
    // inbound rows are inserted.
    const QStringList in = serialSaveHeader(true, QStringLiteral("O'K"), QDate(2024, 6, 1), 57, 2);
    EXPECT_EQ(in, (QStringList{"2", "9", "1", "0", "goodssnid", "billdate,opid,billtype,remark",
                               "'2024-06-01',57,0,'O''K'", "2", "0", "0", "57", "1", ""}));
    // An empty remark drops out of both the field list and the values, which must stay in step.
    // The row count now stands in the second place, since outbound rows update records that exist.
    const QStringList out = serialSaveHeader(false, QString(), QDate(2024, 6, 1), 57, 1);
    EXPECT_EQ(out.mid(5, 5), (QStringList{"billdate,opid,billtype", "'2024-06-01',57,1", "0", "1", "0"}));

    // The second numbers go out twice, inside the quoted values and as an entry of their own, with
    // the empty piece kept both times.
    const SerialRecord inbound{.type = 10, .bill = 3, .detail = 4, .goods = 5, .sn1 = "A'1", .sn2 = "X,,Y"};
    EXPECT_EQ(serialSaveRows({inbound}, true),
              (QStringList{"inreferbilltype,inreferbillid,inreferdetailid,goodsid,sn1,sn2", "10,3,4,5,'A''1','X,,Y'",
                           "goodssn1detailid=0", "X,,Y", "goodssn1detailid"}));
    // An outbound row sends no serial text: it sets the three out references on the record with id
    // 7 and passes the ids of the second numbers, "7,9", separately.
    const SerialRecord outbound{.id = 7, .type = 2, .bill = 8, .detail = 9, .sn1 = "A1", .sn2 = "X,Y", .sn2id = "7,9"};
    EXPECT_EQ(serialSaveRows({outbound}, false),
              (QStringList{"outreferbillid=8,outreferbilltype=2,outreferdetailid=9", "7,9", "7", "goodssn1detailid=7"}));
}
