#include "print/engine/expression.h"

#include "print/engine/amount.h"
#include "print/engine/testing/testdata.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::report;

namespace {

QString render(const QString &text, EvalContext &ctx, const QString &format = {})
{
    TextTemplate t;
    QString err;
    EXPECT_TRUE(t.parse(text, &err)) << err.toStdString();
    return t.render(ctx, format, false);
}

} // namespace

TEST(Expression, FieldsLiteralsAndOperators)
{
    const ReportData data = test::billData(3);
    EvalContext ctx;
    ctx.data = &data;
    ctx.row.insert(QStringLiteral("frxdbdataset2"), 1);
    EXPECT_EQ(render(QStringLiteral("[frxDBDataset2.\"goodsname\"]"), ctx), QStringLiteral("商品2"));
    EXPECT_EQ(render(QStringLiteral("[<frxDBDataset2.\"qty\"> * 2]"), ctx), QStringLiteral("4"));
    EXPECT_EQ(render(QStringLiteral("[<frxDBDataset2.\"qty\"> + 0.5]"), ctx), QStringLiteral("2.5"));
    EXPECT_EQ(render(QStringLiteral("编号[1+2*3]号"), ctx), QStringLiteral("编号7号"));
    EXPECT_EQ(render(QStringLiteral("['a''b' + 'c']"), ctx), QStringLiteral("a'bc"));
    EXPECT_EQ(render(QStringLiteral("[IIF(<frxDBDataset2.\"qty\"> > 1, '多', '少')]"), ctx), QStringLiteral("多"));
    EXPECT_EQ(render(QStringLiteral("[IIF(not (1 = 1) or 2 <> 2, 'y', 'n')]"), ctx), QStringLiteral("n"));
    EXPECT_EQ(render(QStringLiteral("[frxDBDataset1.\"billdate\"]"), ctx), QStringLiteral("2024-01-01"));
    EXPECT_EQ(render(QStringLiteral("[FormatDateTime('yyyy年mm月dd日', <frxDBDataset1.\"billdate\">)]"), ctx),
              QStringLiteral("2024年01月01日"));
    EXPECT_EQ(render(QStringLiteral("[FormatFloat('#,##0.00', 1234567.891)]"), ctx), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(render(QStringLiteral("[Copy('abcdef', 2, 3)]"), ctx), QStringLiteral("bcd"));
}

// Each comparison, "and" and "or" over a field in angle brackets, written with or without
// spaces: "<qty>=2" is the field equal to 2, its closing bracket no part of a ">=".
TEST(Expression, ComparisonsOfBracketedFields)
{
    const ReportData data = test::billData(3);
    EvalContext ctx;
    ctx.data = &data;
    ctx.row.insert(QStringLiteral("frxdbdataset2"), 1); // qty 2
    const struct {
        const char *text, *shown;
    } cases[] = {
        {"[<frxDBDataset2.\"qty\">=2]", "True"},
        {"[<frxDBDataset2.\"qty\">=3]", "False"},
        {"[<frxDBDataset2.\"qty\"> = 2]", "True"},
        {"[<frxDBDataset2.\"qty\">>=2]", "True"},
        {"[<frxDBDataset2.\"qty\">>=3]", "False"},
        {"[<frxDBDataset2.\"qty\"><=2]", "True"},
        {"[<frxDBDataset2.\"qty\"><=1]", "False"},
        {"[<frxDBDataset2.\"qty\"><>2]", "False"},
        {"[<frxDBDataset2.\"qty\"><3]", "True"},
        {"[<frxDBDataset2.\"qty\">>1]", "True"},
        {"[<Page>=1]", "True"},
        {"[IIF(<frxDBDataset2.\"qty\">=2, '两件', '其他')]", "两件"},
        {"[<frxDBDataset2.\"qty\"> >= 1 and <frxDBDataset2.\"qty\"> <= 2]", "True"},
        {"[<frxDBDataset2.\"qty\"> >= 3 and 1 = 1]", "False"},
        {"[<frxDBDataset2.\"qty\"> >= 3 or 1 = 1]", "True"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(render(QString::fromUtf8(c.text), ctx).toStdString(), c.shown) << c.text;
}

TEST(Expression, AggregatesRunOverTheRowsInScope)
{
    const ReportData data = test::billData(4); // amounts 2.5 5 7.5 10
    EvalContext ctx;
    ctx.data = &data;
    EXPECT_EQ(render(QStringLiteral("[SUM(<frxDBDataset2.\"amount\">)]"), ctx), QStringLiteral("25"));
    EXPECT_EQ(render(QStringLiteral("[COUNT(<frxDBDataset2.\"amount\">)]"), ctx), QStringLiteral("4"));
    EXPECT_EQ(render(QStringLiteral("[AVG(<frxDBDataset2.\"amount\">)]"), ctx), QStringLiteral("6.25"));
    EXPECT_EQ(render(QStringLiteral("[MAX(<frxDBDataset2.\"amount\">)]"), ctx), QStringLiteral("10"));
    EXPECT_EQ(render(QStringLiteral("[MIN(<frxDBDataset2.\"amount\">)]"), ctx), QStringLiteral("2.5"));
    ctx.scope.insert(QStringLiteral("frxdbdataset2"), {0, 1});
    EXPECT_EQ(render(QStringLiteral("[SUM(<frxDBDataset2.\"amount\">)]"), ctx, QStringLiteral("number:2")),
              QStringLiteral("7.50"));
    EXPECT_EQ(render(QStringLiteral("[AmtToCN(SUM(<frxDBDataset2.\"amount\">))]"), ctx), QStringLiteral("柒圆伍角"));
    EXPECT_EQ(render(QStringLiteral("[amttocn(100000000)]"), ctx), QStringLiteral("壹亿圆整"));
    ctx.bandDataSet.insert(QStringLiteral("masterdata1"), QStringLiteral("frxdbdataset2"));
    EXPECT_EQ(render(QStringLiteral("[COUNT(MasterData1)]"), ctx), QStringLiteral("2"));
}

TEST(Expression, PageVariablesAndFormats)
{
    EvalContext ctx;
    ctx.page = 2;
    ctx.totalPages = 5;
    ctx.now = QDateTime(QDate(2024, 3, 9), QTime(8, 5, 0));
    EXPECT_EQ(render(QStringLiteral("第[Page]页 共[TotalPages#]页"), ctx), QStringLiteral("第2页 共5页"));
    EXPECT_TRUE(ctx.usedPage);
    EXPECT_EQ(render(QStringLiteral("[Date]"), ctx), QStringLiteral("2024-03-09"));
    EXPECT_EQ(render(QStringLiteral("[Date]"), ctx, QStringLiteral("date:yyyy/MM/dd")), QStringLiteral("2024/03/09"));
    EXPECT_EQ(formatValue(1234.5, QStringLiteral("number:2,"), false), QStringLiteral("1,234.50"));
    EXPECT_EQ(formatValue(0.0, QStringLiteral("number:2"), true), QString());
    EXPECT_EQ(formatValue(12.5, {}, false), QStringLiteral("12.5"));
    EXPECT_EQ(formatValue(3.0, {}, false), QStringLiteral("3"));
    EXPECT_EQ(render(QStringLiteral("[ 未闭合"), ctx), QStringLiteral("[ 未闭合")) << "an open bracket is text";
}

// FormatDateTime reads its pattern as report templates write it: "m" and "mm" right
// after an hour (with separators or other text between) are minutes, elsewhere the
// month; "n" and "nn" are always minutes.
TEST(Expression, FormatDateTimeTakesMinutesAfterAnHour)
{
    EvalContext ctx;
    ctx.now = QDateTime(QDate(2024, 3, 9), QTime(8, 5, 7));
    const struct {
        const char *pattern, *text;
    } cases[] = {
        {"yyyy-mm-dd hh:mm", "2024-03-09 08:05"},
        {"yyyy-mm-dd hh:mm:ss", "2024-03-09 08:05:07"},
        {"hh:nn", "08:05"},
        {"h:m", "8:5"},
        {"hh时mm分", "08时05分"},
        {"yyyy年mm月dd日 hh时mm分ss秒", "2024年03月09日 08时05分07秒"},
        {"mm/dd hh", "03/09 08"},
        {"hh:mm mm", "08:05 03"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            render(QStringLiteral("[FormatDateTime('%1', Now)]").arg(QString::fromUtf8(c.pattern)), ctx).toStdString(),
            std::string(c.text))
            << c.pattern;
}

// FormatFloat reads its pattern as report templates write it: "0" a digit always shown,
// "#" one shown when needed, "," thousands, text before and after the digits kept, and
// sections for positive;negative;zero figures. Figures round half up.
TEST(Expression, FormatFloatKeepsThePatternsTextOptionalDigitsAndSections)
{
    EvalContext ctx;
    const struct {
        const char *pattern;
        double value;
        const char *text;
    } cases[] = {
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"0.00", 2.675, "2.68"},
        {"0.00元", 12.5, "12.50元"},
        {"¥#,##0.00", 1234.5, "¥1,234.50"},
        {"0.##", 12.5, "12.5"},
        {"0.##", 12, "12"},
        {"0.0#", 12.345, "12.35"},
        {"000", 7, "007"},
        {"0", -3.5, "-4"},
        {"0.00", -0.001, "0.00"},
        {"#,##0.00;(#,##0.00)", -1234.5, "(1,234.50)"},
        {"#,##0.00;(#,##0.00)", 1234.5, "1,234.50"},
        {"0.00;-0.00;'零'", 0, "零"},
        {"0.00;;'零'", -2, "-2.00"},
        {"'合计：'0.00", 3, "合计：3.00"},
        {"#.##", 0.5, ".5"},
        {"", 12.5, "12.5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(render(QStringLiteral("[FormatFloat('%1', %2)]")
                             .arg(QString::fromUtf8(c.pattern).replace(u'\'', QStringLiteral("''")))
                             .arg(c.value, 0, 'g', 17),
                         ctx)
                      .toStdString(),
                  std::string(c.text))
            << c.pattern << " " << c.value;
}

TEST(Expression, ErrorsAreReportedNotGuessed)
{
    QString err;
    EXPECT_FALSE(parseExpression(QStringLiteral("1 +"), &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(parseExpression(QStringLiteral("Nope(1)"), &err));
    EXPECT_TRUE(err.contains(QStringLiteral("NOPE")));
    EXPECT_FALSE(parseExpression(QStringLiteral("AmtToCN(1, 2)"), &err));

    const ReportData data = test::billData(1);
    EvalContext ctx;
    ctx.data = &data;
    TextTemplate t;
    ASSERT_TRUE(t.parse(QStringLiteral("[AmtToCN(<frxDBDataset2.\"goodsname\">)]"), &err));
    EXPECT_THROW(t.render(ctx, {}, false), EvalError) << "AmtToCN of a text is an error";
    ASSERT_TRUE(t.parse(QStringLiteral("[frxDBDataset2.\"nosuchfield\"]"), &err));
    EXPECT_THROW(t.render(ctx, {}, false), EvalError);
    ASSERT_TRUE(t.parse(QStringLiteral("[frxDBDataset9.\"a\"]"), &err));
    EXPECT_THROW(t.render(ctx, {}, false), EvalError);
    ASSERT_TRUE(t.parse(QStringLiteral("[price]"), &err));
    EXPECT_THROW(t.render(ctx, {}, false), EvalError) << "a lone name that is no variable";
    ASSERT_TRUE(t.parse(QStringLiteral("[1/0]"), &err));
    EXPECT_THROW(t.render(ctx, {}, false), EvalError);
}

// The template's author reads what is wrong in Chinese: each fault names itself, and no
// sentence of English is left in the text.
TEST(Expression, FaultsAreToldInChinese)
{
    const QRegularExpression english(QStringLiteral("[A-Za-z]{2,} [A-Za-z]{2,}"));
    const struct {
        const char *source, *told;
    } parseCases[] = {
        {"1 +", "表达式不完整"},
        {"Nope(1)", "未知的函数NOPE"},
        {"'abc", "引号没有结束"},
        {"1 # 2", "无效的字符“#”"},
        {"AmtToCN(1, 2)", "AMTTOCN需要1到1个参数"},
        {"(1", "此处缺少“)”"},
    };
    for (const auto &c : parseCases) {
        QString err;
        EXPECT_FALSE(parseExpression(QString::fromUtf8(c.source), &err)) << c.source;
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.told))) << c.source << ": " << err.toStdString();
        EXPECT_FALSE(english.match(err).hasMatch()) << err.toStdString();
    }

    const ReportData data = test::billData(1);
    EvalContext ctx;
    ctx.data = &data;
    const struct {
        const char *source, *told;
    } evalCases[] = {
        {"[AmtToCN(<frxDBDataset2.\"goodsname\">)]", "不是数值"},
        {"[frxDBDataset2.\"nosuchfield\"]", "数据集frxdbdataset2中没有字段“nosuchfield”"},
        {"[frxDBDataset9.\"a\"]", "未知的数据集"},
        {"[price]", "未知的名称"},
        {"[1/0]", "除数为零"},
    };
    for (const auto &c : evalCases) {
        QString err;
        TextTemplate t;
        ASSERT_TRUE(t.parse(QString::fromUtf8(c.source), &err)) << c.source;
        try {
            t.render(ctx, {}, false);
            ADD_FAILURE() << c.source << " evaluated";
        } catch (const EvalError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.told), Qt::CaseInsensitive))
                << c.source << ": " << e.text().toStdString();
            EXPECT_FALSE(english.match(e.text()).hasMatch()) << e.text().toStdString();
        }
    }
}

// A hostile template may nest an expression as deep as its text is long; evaluating
// or freeing such a tree would overflow the stack. It is refused with a message, while
// what a report writes stays well inside the limit.
TEST(Expression, DeepNestingIsRefusedNotOverflowed)
{
    auto repeated = [](const QString &piece, int n) { return piece.repeated(n); };
    const QString tooDeep[] = {
        repeated(QStringLiteral("("), 100000) + QStringLiteral("1") + repeated(QStringLiteral(")"), 100000),
        QStringLiteral("1") + repeated(QStringLiteral("+1"), 300000),
        repeated(QStringLiteral("-"), 300000) + QStringLiteral("1"),
        repeated(QStringLiteral("not "), 100000) + QStringLiteral("1"),
        repeated(QStringLiteral("Abs("), 100000) + QStringLiteral("1") + repeated(QStringLiteral(")"), 100000),
    };
    for (const QString &source : tooDeep) {
        QString err;
        EXPECT_FALSE(parseExpression(source, &err)) << source.left(20).toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("表达式嵌套太深"))) << err.left(200).toStdString();
    }

    EvalContext ctx;
    EXPECT_EQ(
        render(QStringLiteral("[") + QStringLiteral("1") + repeated(QStringLiteral("+1"), 150) + QStringLiteral("]"),
               ctx),
        QStringLiteral("151"));
    EXPECT_EQ(render(QStringLiteral("[") + repeated(QStringLiteral("("), 40) + QStringLiteral("2*3") +
                         repeated(QStringLiteral(")"), 40) + QStringLiteral("]"),
                     ctx),
              QStringLiteral("6"));
}

// An aggregate inside an aggregate runs its rows to the power of the depth: three deep
// over a thousand rows would hold the print for hours. It is refused when parsed.
TEST(Expression, AggregatesInsideAggregatesAreRefused)
{
    for (const char *source : {"SUM(SUM(<frxDBDataset2.\"qty\">))", "MAX(1 + COUNT(MasterData1))",
                               "AVG(IIF(<frxDBDataset2.\"qty\"> > 0, MIN(<frxDBDataset2.\"qty\">), 0))"}) {
        QString err;
        EXPECT_FALSE(parseExpression(QString::fromUtf8(source), &err)) << source;
        EXPECT_TRUE(err.contains(QStringLiteral("中不能再用SUM"))) << err.toStdString();
    }
    QString err;
    EXPECT_TRUE(parseExpression(QStringLiteral("SUM(<frxDBDataset2.\"qty\">) / COUNT(MasterData1)"), &err))
        << err.toStdString();
}

// Whole numbers that leave 64 bits, and counts no int holds, give a figure, never a
// wrapped or undefined one.
TEST(Expression, HugeFiguresStayFigures)
{
    EvalContext ctx;
    auto value = [&ctx](const char *source) {
        QString err;
        const ExprPtr e = parseExpression(QString::fromUtf8(source), &err);
        EXPECT_TRUE(e) << err.toStdString();
        return e ? evaluate(e, ctx) : QVariant();
    };
    EXPECT_DOUBLE_EQ(value("3000000000000000 * 3000000000000000").toDouble(), 9e30);
    EXPECT_GT(value("3000000000000000 * 3000000000000000").toDouble(), 0) << "no wrap to a negative";
    EXPECT_DOUBLE_EQ(value("3000000000000000 * 3000 + 3000000000000000 * 3000").toDouble(), 1.8e19);
    EXPECT_DOUBLE_EQ(value("-3000000000000000 * 3000 - 3000000000000000 * 3000").toDouble(), -1.8e19);
    EXPECT_EQ(value("2 * 3 - 1").toLongLong(), 5);
    EXPECT_EQ(value("2 * 3 - 1").typeId(), QMetaType::LongLong) << "small whole numbers stay whole";
    EXPECT_DOUBLE_EQ(value("Round(1.2345, 1000000000000)").toDouble(), 1.2345);
    EXPECT_DOUBLE_EQ(value("Round(1.25, 1)").toDouble(), 1.3);
    EXPECT_EQ(value("Round(123456, -1000000000000)").toLongLong(), 0);
    // A whole of 15 figures rounded to no places: read at no places, its text has no point.
    EXPECT_DOUBLE_EQ(value("Round(123456789012345.4, 0)").toDouble(), 123456789012345.0);
    EXPECT_DOUBLE_EQ(value("Round(-123456789012345.6 / 1, -0)").toDouble(), -123456789012346.0);
    EXPECT_EQ(value("Copy('abc', 1000000000000)").toString(), QString());
    EXPECT_EQ(value("Copy('abc', 2, 1000000000000)").toString(), QStringLiteral("bc"));
}

// Copy counts UTF-16 units, as the templates were written for, but never takes half of a
// rare character beyond U+FFFF: the label of a customer 张𠀀 prints him whole or not at all.
TEST(Expression, CopyNeverTakesHalfOfAPair)
{
    EvalContext ctx;
    const struct {
        const char *source;
        const char *shown;
    } cases[] = {
        {"Copy('张𠀀三', 1, 2)", "张"},                                    // would end with the first half
        {"Copy('张𠀀三', 1, 3)", "张𠀀"},  {"Copy('张𠀀三', 3, 2)", "三"}, // would begin with the second half
        {"Copy('张𠀀三', 2)", "𠀀三"},     {"Copy('😀', 1, 1)", ""},        {"Copy('a😀b', 3)", "b"},
        {"Copy('空调abc', 2, 3)", "调ab"}, {"Length('张𠀀')", "3"}, // units, as Copy counts them
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        QString err;
        const ExprPtr e = parseExpression(QString::fromUtf8(c.source), &err);
        ASSERT_TRUE(e) << err.toStdString();
        EXPECT_EQ(evaluate(e, ctx).toString(), QString::fromUtf8(c.shown));
    }
}

// A thousand prices of two places whose double sum falls short of the true total: the
// sum and the amount in words must come out at the exact cents.
TEST(Expression, MoneySumsAreExactToTheCent)
{
    RowPacket r;
    r.fields = {{QStringLiteral("amount"), FieldType::Decimal, 0}};
    qint64 cents = 0;
    double naive = 0;
    quint32 seed = 12345;
    for (int i = 0; i < 1000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const qint64 c = (seed >> 8) % 100000; // 0.00 .. 999.99
        cents += c;
        const double price = double(c) / 100.0;
        naive += price;
        r.rows.append(QVariantList{price});
    }
    const QString exactText = QString::number(cents / 100) + u'.' + QStringLiteral("%1").arg(cents % 100, 2, 10, QChar(u'0'));
    ASSERT_NE(QString::number(naive, 'f', 10), QString::number(double(cents) / 100.0, 'f', 10))
        << "the fixture must be one that a double sum gets wrong";
    ReportData data;
    data.set(QStringLiteral("frxDBDataset2"), r);
    EvalContext ctx;
    ctx.data = &data;
    EXPECT_EQ(render(QStringLiteral("[SUM(<frxDBDataset2.\"amount\">)]"), ctx), exactText);
    EXPECT_EQ(render(QStringLiteral("[AmtToCN(SUM(<frxDBDataset2.\"amount\">))]"), ctx),
              amountToCapitals(double(cents) / 100.0));
}

// A computed amount reaches the words at its two decimals; a typed one keeps the cut.
TEST(Expression, ComputedAmountsReachTheWordsAtTheirTwoDecimals)
{
    EvalContext ctx;
    const struct {
        const char *expr;
        const char16_t *words;
    } cases[] = {
        {"AmtToCN(0.1 + 0.2)", u"叁角"},                // 0.30000000000000004
        {"AmtToCN(3 * 1.1)", u"叁圆叁角"},              // 3.3000000000000003
        {"AmtToCN(1.15 * 100 / 100)", u"壹圆壹角伍分"}, // 1.1499999999999999
        {"AmtToCN(2.675 * 1)", u"贰圆陆角捌分"},        // 2.67499999999999982236431605997495353221893310546875
        {"AmtToCN(2.675)", u"贰圆陆角柒分"},            // typed: cut after the second place
        {"AmtToCN(-2.675)", u"负贰圆陆角柒分"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(render(QStringLiteral("[%1]").arg(QLatin1String(c.expr)), ctx), QString::fromUtf16(c.words)) << c.expr;
}

// A figure is shown at its places rounded half up from its nearest figure of four
// places, as amounts are kept and as the words write a computed amount: the column and
// the words of one bill never disagree by a fen, and a figure that rounds to zero shows
// no minus sign (and is hidden with the zeros).
TEST(Expression, FiguresAreShownRoundedHalfUpWithoutANegativeZero)
{
    EvalContext ctx;
    const struct {
        const char *expr, *format;
        const char *shown;
    } cases[] = {
        {"2.675 * 1", "number:2", "2.68"}, // 2.67499999999999982236431605997495353221893310546875
        {"1.005", "number:2", "1.01"},     // 1.00499999999999989341858963598497211933135986328125
        {"3 * 0.335", "number:2", "1.01"}, // 1.0050000000000001
        {"-2.675 * 1", "number:2", "-2.68"},
        {"1234.565", "number:2,", "1,234.57"},
        {"0.3 - 0.1 - 0.2", "number:2", "0.00"}, // -2.7755575615628914e-17
        {"0 - 0.004", "number:2", "0.00"},
        {"0 - 0.005", "number:2", "-0.01"},
        {"2.5", "number:0", "3"},
        {"0.00005", "number:4", "0.0001"},
        {"12.5", "number:2", "12.50"},
        {"1.115 * 3", "number:2", "3.35"},      // 3.3449999999999998
        {"0.05 * 20.0999", "number:2", "1.00"}, // 1.004995: not rounded to 1.0050 first
        {"0.9999999", "number:2", "1.00"},
        {"Round(1.005, 2)", "", "1.01"},
        {"Round(0.285, 2)", "", "0.29"},
        {"Round(0 - 2.675, 2)", "", "-2.68"},
        {"Round(99.995, 2)", "", "100"},
        // Figures of 11 and 12 whole digits keep their cent: their doubles lie below it.
        {"98765432109.995", "number:2", "98765432110.00"},     // 98765432109.99499511...
        {"12345678912.345", "number:2,", "12,345,678,912.35"}, // 12345678912.34499931...
        {"0 - 12345678912.345", "number:2", "-12345678912.35"},
        {"123456789012.345", "number:2", "123456789012.35"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(render(QStringLiteral("[%1]").arg(QLatin1String(c.expr)), ctx, QString::fromLatin1(c.format)),
                  QString::fromLatin1(c.shown))
            << c.expr << " " << c.format;
    // The column and the words of the same computed amount.
    EXPECT_EQ(render(QStringLiteral("[2.675 * 1] [AmtToCN(2.675 * 1)]"), ctx, QStringLiteral("number:2")),
              QStringLiteral("2.68 贰圆陆角捌分"));
    EXPECT_EQ(render(QStringLiteral("[0.05 * 20.0999] [AmtToCN(0.05 * 20.0999)] [AmtToCN(Round(1.005, 2))]"), ctx,
                     QStringLiteral("number:2")),
              QStringLiteral("1.00 壹圆整 壹圆零壹分"));
    EXPECT_EQ(formatValue(-0.001, QStringLiteral("number:2"), true), QString()) << "shown as zero, hidden as zero";
    EXPECT_EQ(formatValue(0.001, QStringLiteral("number:2"), true), QString());
    EXPECT_EQ(formatValue(0.005, QStringLiteral("number:2"), true), QStringLiteral("0.01"));
}
