/*
 * Runs the client's text and rights helpers over fixed inputs and compares the results. The rights
 * tests set an operator in the shared client context through OperatorScope, and the helpers look
 * there for the codes and the administrator flag. The other tests pass a text or a date and check
 * the result at the edges: empty input, full-width forms, overflow and characters outside GBK.
 */
#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/textutil.h"
#include "common/text.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>

using namespace vendrel::client;

namespace {
// Sets the operator for one scope. The destructor clears the operator and does not put an earlier
// one back, so scopes must not be nested.
struct OperatorScope {
    explicit OperatorScope(OperatorInfo op) { clientContext().setOperator(op); }
    ~OperatorScope() { clientContext().clearOperator(); }
};
} // namespace

TEST(HasRight, AdministratorByTheExplicitFlag)
{
    // The list of codes is null here, so the flag alone has to grant the code, and even the empty
    // code, which an ordinary operator does not hold.
    OperatorScope s({1, QStringLiteral("系统管理员"), QString(), true});
    EXPECT_TRUE(HasRight(QStringLiteral("0100102")));
    EXPECT_TRUE(HasRight(QString()));
    EXPECT_FALSE(RestrictionApplies(QStringLiteral("2700202"))); // restrictions never bind an administrator
}

TEST(HasRight, RoleTextAloneDoesNotMakeAnAdministrator)
{
    // The role text is a display value: a group named "非系统管理员组" grants nothing.
    OperatorScope s({2, QStringLiteral("非系统管理员组"), QStringLiteral("0100102"), false});
    EXPECT_FALSE(HasRight(QStringLiteral("0100203")));
    EXPECT_TRUE(HasRight(QStringLiteral("0100102")));
}

TEST(HasRight, ExactCodesNotSubstrings)
{
    // Codes are joined with dashes and count only as whole pieces. Both 01 and 2-010 occur in this
    // string, the second across the end of 0100102 and the start of 0100203, so a plain search
    // would grant them.
    OperatorScope s({3, QStringLiteral("店员"), QStringLiteral("0100102-0100203-2700202"), false});
    EXPECT_TRUE(HasRight(QStringLiteral("0100203")));
    EXPECT_FALSE(HasRight(QString()));              // an empty code is never held
    EXPECT_FALSE(HasRight(QStringLiteral("01")));   // a substring is not a code
    EXPECT_FALSE(HasRight(QStringLiteral("2-010"))); // nor a piece across codes
    // Restrictions stand in the same list as rights but work the other way: holding the code binds
    // the operator.
    EXPECT_TRUE(RestrictionApplies(QStringLiteral("2700202")));
    EXPECT_FALSE(RestrictionApplies(QStringLiteral("2700802")));
}

TEST(HasRight, CheckRightShowsTheOneRefusalText)
{
    OperatorScope s({3, QStringLiteral("店员"), QStringLiteral("0100102"), false});
    QStringList shown;
    // The handler takes the place of the message box, so the test does not wait for a click. It
    // refers to the local list, so the old handler goes back before that list is destroyed.
    auto old = setMessageHandler([&](QWidget *, QMessageBox::Icon, const QString &cap, const QString &text,
                                     QMessageBox::StandardButtons) {
        shown << cap + QLatin1Char('|') + text;
        return QMessageBox::Ok;
    });
    EXPECT_TRUE(CheckRight(QStringLiteral("0100102")));
    EXPECT_FALSE(CheckRight(QStringLiteral("0100103")));
    setMessageHandler(old);
    EXPECT_EQ(shown, QStringList{QStringLiteral("提示|您没有此项权限，请联系管理员！")});
}

TEST(QuoteSql, Table)
{
    EXPECT_EQ(QuoteSql(QStringLiteral("O'Neil's")), QStringLiteral("O''Neil''s"));
    EXPECT_EQ(QuoteSql(QStringLiteral("无引号 text")), QStringLiteral("无引号 text"));
    EXPECT_EQ(QuoteSql(QString()), QString());
    EXPECT_EQ(QuoteSql(QStringLiteral("''")), QStringLiteral("''''"));
    // QuoteSql only doubles the quotes; SqlLiteral also puts the enclosing pair around the result.
    EXPECT_EQ(SqlLiteral(QStringLiteral("it's")), QStringLiteral("'it''s'"));
}

TEST(TextUtilities, CountWideCharsAndIsAllDigits)
{
    // Counts characters, not bytes: 2 Chinese and 3 Latin ones make 5, where GBK would take 7
    // bytes.
    EXPECT_EQ(CountWideChars(QStringLiteral("短信abc")), 5);
    EXPECT_EQ(CountWideChars(QString()), 0);
    EXPECT_FALSE(IsAllDigits(QString()));
    EXPECT_TRUE(IsAllDigits(QStringLiteral("0123")));
    EXPECT_FALSE(IsAllDigits(QStringLiteral("12a")));
    EXPECT_FALSE(IsAllDigits(QStringLiteral("１２"))); // full-width digits are not "0" to "9"
    EXPECT_FALSE(IsAllDigits(QStringLiteral(" 12")));
}

TEST(TextUtilities, ExtractMobileNumber)
{
    EXPECT_EQ(ExtractMobileNumber(QStringLiteral("张三 13912345678")), QStringLiteral("13912345678"));
    EXPECT_EQ(ExtractMobileNumber(QStringLiteral("0271-1234567")), QString()); // 12 bytes, never 11 digits
    EXPECT_EQ(ExtractMobileNumber(QStringLiteral("1391234567")), QString());   // 10 bytes
    EXPECT_EQ(ExtractMobileNumber(QStringLiteral("02712345678")), QStringLiteral("02712345678"));
    // The dash splits 027-88888888 into runs of 3 and 8 digits, so the first run of 11 is the
    // mobile number.
    EXPECT_EQ(ExtractMobileNumber(QStringLiteral("电话：027-88888888 手机15800001111")), QStringLiteral("15800001111"));
    EXPECT_EQ(ExtractMobileNumber(QStringLiteral("18612345678/13012345678")), QStringLiteral("18612345678"));
    EXPECT_EQ(ExtractMobileNumber(QStringLiteral("座机 027-1234567 手机 17712345678")), QStringLiteral("17712345678"));
    EXPECT_EQ(ExtractMobileNumber(QString()), QString());
    // A Chinese character counts two bytes: 5 characters are 10 bytes, too short.
    EXPECT_EQ(ExtractMobileNumber(QStringLiteral("一二三四五")), QString());
}

TEST(TextUtilities, WeekdayNames)
{
    EXPECT_EQ(GetWeekdayName(QDate(2013, 11, 17)), QStringLiteral("星期天")); // a Sunday
    EXPECT_EQ(GetWeekdayName(QDate(2013, 11, 18)), QStringLiteral("星期一"));
    EXPECT_EQ(GetWeekdayName(QDate(2013, 11, 23)), QStringLiteral("星期六"));
    EXPECT_EQ(GetWeekdayName(QDate()), QString());
}

TEST(TextUtilities, GbkRoundTrip)
{
    const QString s = QStringLiteral("维修单A-1，客户");
    const QByteArray b = toGbk(s);
    EXPECT_EQ(b.size(), 2 * 6 + 3);
    EXPECT_EQ(fromGbk(b), s);
    EXPECT_EQ(toGbk(QStringLiteral("😀")), QByteArray("?")); // not in GBK
}

// Numbers as a clerk types or pastes them, at the edges of what reads as one.
TEST(TextUtilities, TypedNumbers)
{
    // A zero character between two digits: a parser that stopped there would read 1 and lose the
    // rest.
    const QString nul = QStringLiteral("1") + QChar(0) + QStringLiteral("2");
    // One currency sign may stand in front, and a comma is accepted only where it groups
    // thousands: 1,200 is 1200 but 1,2 is refused, while 1.200 is 1.2. 1e400 is past the range of
    // a double and gives no number, not infinity.
    const struct {
        QString typed;
        std::optional<double> number;
    } numbers[] = {
        {QStringLiteral("１２．５"), 12.5},
        {QStringLiteral("－５"), -5},
        {QStringLiteral("\u3000１２\u3000"), 12},
        {QStringLiteral("¥1,200.00"), 1200},
        {QStringLiteral("￥1,200.00"), 1200},
        {QStringLiteral("$ 5"), 5},
        {QStringLiteral("1,200"), 1200},
        {QStringLiteral("1.200"), 1.2},
        {QStringLiteral("1,2"), std::nullopt},
        {QStringLiteral("12元"), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("¥"), std::nullopt},
        {QStringLiteral("¥¥5"), std::nullopt},
        {QStringLiteral("inf"), std::nullopt},
        {QStringLiteral("nan"), std::nullopt},
        {QStringLiteral("1e400"), std::nullopt},
        {nul, std::nullopt},
    };
    for (const auto &c : numbers) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(typedNumber(c.typed), c.number);
    }
    // A fraction or an exponent is refused even where the value is whole, as in 1e3. The largest
    // qint64 is read, and one more gives no number and does not wrap.
    const struct {
        QString typed;
        std::optional<qint64> number;
    } whole[] = {
        {QStringLiteral("１，２００"), 1200},
        {QStringLiteral("-7"), -7},
        {QStringLiteral("1.5"), std::nullopt},
        {QStringLiteral("1e3"), std::nullopt},
        {QStringLiteral("9223372036854775807"), std::numeric_limits<qint64>::max()},
        {QStringLiteral("9223372036854775808"), std::nullopt},
        {nul, std::nullopt},
    };
    for (const auto &c : whole) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(typedWholeNumber(c.typed), c.number);
    }
    // 4294967297 is 2^32 + 1 and would become 1 if cut to 32 bits; out of range, it gives the
    // fallback.
    EXPECT_EQ(typedInt(QStringLiteral("4294967297"), -1), -1);
    EXPECT_EQ(typedInt(QStringLiteral("２１４７４８３６４７")), 2147483647);
}

// Widths as the columns' limits count them, and cuts that never split a character.
TEST(TextUtilities, WidthsAndCutsAtTheEdges)
{
    const QString pair = QStringLiteral("😀"); // a surrogate pair, not in GBK
    const QString lone = QString(QChar(0xD83D));
    // What GBK lacks counts two: the pair, the lone surrogate and the combining accent. A base
    // letter and its accent are kept or dropped together, so the accented e has width 3, fits a
    // cut at 3, and leaves nothing at 2, not a bare e.
    const struct {
        QString text;
        int width;
        int cutAt;
        QString cut;
    } cases[] = {
        {QString(), 0, 0, QString()},
        {QStringLiteral("abc"), 3, 2, QStringLiteral("ab")},
        {QStringLiteral("维修"), 4, 3, QStringLiteral("维")},
        {QStringLiteral("a") + pair, 3, 2, QStringLiteral("a")},
        {pair + QStringLiteral("b"), 3, 1, QString()},
        {QStringLiteral("ＡＢ"), 4, 2, QStringLiteral("Ａ")},
        {QStringLiteral("e\u0301x"), 4, 3, QStringLiteral("e\u0301")},
        {QStringLiteral("e\u0301x"), 4, 2, QString()},
        {lone + QStringLiteral("a"), 3, 2, lone},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(vendrel::textWidth(c.text), c.width);
        EXPECT_EQ(vendrel::truncateText(c.text, c.cutAt), c.cut);
        EXPECT_LE(vendrel::textWidth(vendrel::truncateText(c.text, c.cutAt)), c.cutAt);
    }
    EXPECT_EQ(toGbk(QString()), QByteArray());
    EXPECT_EQ(fromGbk(QByteArray()), QString());
}
