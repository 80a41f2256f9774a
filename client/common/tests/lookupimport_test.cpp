// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV lines of the look-up imports: a field in quotes, as a spreadsheet writes one
// when it quotes its texts, is read without its quotes; quotes that do not pair refuse
// the line. A file larger than any list is refused by its size.
#include "client/common/lookupimport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendrel::client;

TEST(LookupCsv, QuotedFieldsLoseTheirQuotesAndUnpairedQuotesRefuseTheLine)
{
    struct Case {
        const char *line;
        std::optional<QStringList> fields;
    } cases[] = {
        {"110000,北京市,1,", QStringList{"110000", "北京市", "1", ""}},
        {R"(110000,"北京市",1,"")", QStringList{"110000", "北京市", "1", ""}},
        {R"("027","","武汉市")", QStringList{"027", "", "武汉市"}},
        {R"(1,"甲,乙",1,)", QStringList{"1", "甲,乙", "1", ""}},
        {R"(1,"O""Neil",1,)", QStringList{"1", "O\"Neil", "1", ""}},
        {R"(1, "甲" ,1,)", QStringList{"1", "甲", "1", ""}},
        {R"(1,甲"乙,1,)", QStringList{"1", "甲\"乙", "1", ""}}, // a quote inside a field is a character
        {"", QStringList{""}},
        {R"(1,"北京,1,)", std::nullopt},
        {R"(1,"北京"市,1,)", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(csvFields(QString::fromUtf8(c.line)), c.fields);
    }
    EXPECT_EQ(csvQuotesError(3), "第3行：引号不成对");
}

TEST(LookupCsv, AFileIsReadIntoItsLinesOrRefusedWithItsFault)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr qint64 kLimit = 128 << 20;
    struct Case {
        const char *what;
        QByteArray bytes;
        qint64 size; // the file grown (sparse, of zero bytes) to this size; 0 leaves it
        QStringList lines;
        const char *error; // how the reason begins; null when the file is read
    } cases[] = {
        {"a list",
         "\xef\xbb\xbf"
         "110000,北京市\r\n\r\n 120000,天津市",
         0,
         {"110000,北京市", " 120000,天津市"},
         nullptr},
        {"one byte over the size", "110000,北京市\n", kLimit + 1, {}, "文件大于128M，不能导入："},
        {"a video of gigabytes", QByteArray(), qint64(4) << 30, {}, "文件大于128M，不能导入："},
        {"another encoding",
         "\xff\xfe"
         "1\0",
         0,
         {},
         "文件不是UTF-8编码："},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile f(dir.filePath(QStringLiteral("list%1.csv").arg(++n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        if (c.size > 0)
            ASSERT_TRUE(f.resize(c.size));
        f.close();
        QString error;
        const std::optional<QVector<CsvLine>> read = readCsvLines(f.fileName(), &error);
        EXPECT_EQ(read.has_value(), c.error == nullptr);
        if (c.error)
            EXPECT_EQ(error, QString::fromUtf8(c.error) + f.fileName());
        QStringList lines;
        for (const CsvLine &l : read.value_or(QVector<CsvLine>()))
            lines << l.text;
        EXPECT_EQ(lines, c.lines);
    }
}
