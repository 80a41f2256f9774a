#include "common/text.h"

#include <gtest/gtest.h>
#include <limits>

using namespace vendrel;

TEST(Text, WidthAndTruncation)
{
    struct Case {
        const char *in;
        int width;
        int cut;
        const char *out;
    };
    const Case cases[] = {
        {"", 0, 3, ""},
        {"abc", 3, 2, "ab"},
        {"空调abc", 7, 3, "空"},  // never half a wide character
        {"空调abc", 7, 4, "空调"},
        {"a😀b", 4, 2, "a"},       // a surrogate pair is one wide character
        {"a😀b", 4, 3, "a😀"},
        {"abc", 3, 0, ""},
        {"abc", 3, -1, ""},
    };
    for (const auto &c : cases) {
        const QString s = QString::fromUtf8(c.in);
        EXPECT_EQ(textWidth(s), c.width) << c.in;
        EXPECT_EQ(truncateText(s, c.cut), QString::fromUtf8(c.out)) << c.in << " " << c.cut;
    }
}

// A cut ends between characters as the reader sees them: an accent typed as a combining
// mark, an emoji with its variation selector or skin tone, a family joined by joiners
// goes whole or not at all. Widths count code-page bytes, characters count as a text
// column does (a pair of surrogates one, a combining mark another).
TEST(Text, CutsNeverSplitACharacterAsTheReaderSeesIt)
{
    const QString acute = QString::fromUtf8("e\u0301");          // é, e and a combining acute
    const QString heart = QString::fromUtf8("\u2764\uFE0F");     // ❤️, a heart and its emoji selector
    const QString thumb = QString::fromUtf8("👍🏽");         // a thumb and a skin tone, two pairs
    const QString family = QString::fromUtf8("👨\u200D👩\u200D👧"); // five code points, joined
    const struct {
        const char *what;
        QString text;
        int n;
        QString byWidth;
        QString byCharacters;
    } cases[] = {
        {"a combining acute goes with its letter", "ab" + acute, 3, "ab", "ab"},
        {"room for the letter and its acute", "ab" + acute, 5, "ab" + acute, "ab" + acute},
        {"an emoji's selector stays with it", "a" + heart + "b", 3, "a", "a" + heart},
        {"a heart whose selector does not fit", "a" + heart + "b", 2, "a", "a"},
        {"a skin tone stays with its thumb", "a" + thumb, 2, "a", "a"},
        {"a family is not cut into its people", "x" + family + "y", 4, "x", "x"},
        {"a whole family fits", "x" + family + "y", 11, "x" + family, "x" + family + "y"},
        {"Chinese and a rare character beyond U+FFFF", QString::fromUtf8("张𠀀三"), 4, QString::fromUtf8("张𠀀"),
         QString::fromUtf8("张𠀀三")},
        {"a rare character cut after its first half would be", QString::fromUtf8("𠀀𡃁"), 3, QString::fromUtf8("𠀀"),
         QString::fromUtf8("𠀀𡃁")},
        {"a text that fits is itself", QString::fromUtf8("空调"), 10, QString::fromUtf8("空调"),
         QString::fromUtf8("空调")},
        {"nothing fits", "abc", 0, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(truncateText(c.text, c.n), c.byWidth);
        EXPECT_EQ(leftCharacters(c.text, c.n), c.byCharacters);
    }
    EXPECT_EQ(leftCharacters(QString::fromUtf8("𠀀𡃁"), 1), QString::fromUtf8("𠀀")) << "one character, two units";
    EXPECT_EQ(leftCharacters(QString(60, QChar(0x957f)), 50), QString(50, QChar(0x957f)));
}

// A surrogate that is not half of a pair is told and replaced; a pair is kept.
TEST(Text, LoneSurrogatesAreToldAndReplaced)
{
    const QChar hi(0xD83D), lo(0xDE00), fffd(QChar::ReplacementCharacter);
    const struct {
        const char *what;
        QString text;
        QString replaced;
    } cases[] = {
        {"a pair", QString::fromUtf8("a😀b"), QString::fromUtf8("a😀b")},
        {"a high one before a letter", QString("a") + hi + "b", QString("a") + fffd + "b"},
        {"a high one at the end", QString("ab") + hi, QString("ab") + fffd},
        {"a low one alone", QString("a") + lo + "b", QString("a") + fffd + "b"},
        {"a pair reversed", QString("a") + lo + hi + "b", QString("a") + fffd + fffd + "b"},
        {"two highs before a low", QString(hi) + hi + lo, QString(fffd) + hi + lo},
        {"no surrogate at all", QString::fromUtf8("空调"), QString::fromUtf8("空调")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hasLoneSurrogate(c.text), c.text != c.replaced);
        EXPECT_EQ(withoutLoneSurrogates(c.text), c.replaced);
    }
}

TEST(Text, AWholeNumberIsTheWholeText)
{
    const QChar nul(0);
    const struct {
        const char *what;
        QString text;
        bool number;
        qint64 value;
    } cases[] = {
        {"digits", "42", true, 42},
        {"a sign", "-7", true, -7},
        {"the least", "-9223372036854775808", true, std::numeric_limits<qint64>::min()},
        {"beyond 64 bits", "9223372036854775808", false, 0},
        {"letters after digits", "1x", false, 0},
        {"a NUL after digits", QString("1") + nul + "2", false, 0},
        {"a NUL at the end", QString("1") + nul, false, 0},
        {"empty", "", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = true;
        const qint64 v = wholeNumber(c.text, &ok);
        EXPECT_EQ(ok, c.number);
        if (c.number)
            EXPECT_EQ(v, c.value);
    }
}
