#include "client/common/textutil.h"
#include "common/namecode.h"

#include <gtest/gtest.h>

using namespace vendrel::client;

TEST(GetNameCode, ExamplesOfThePart)
{
    EXPECT_EQ(GetNameCode(QStringLiteral("张三abc")), QStringLiteral("ZSabc"));
    EXPECT_EQ(GetNameCode(QStringLiteral("1号")), QStringLiteral("1H"));
    EXPECT_EQ(GetNameCode(QStringLiteral("，")), QStringLiteral("，")); // area 3: copied unchanged
    EXPECT_EQ(GetNameCode(QStringLiteral("丨")), QStringLiteral("["));  // a level-2 radical component
    EXPECT_EQ(GetNameCode(QString()), QString());
}

TEST(GetNameCode, AsciiIsCopiedWithItsCase)
{
    EXPECT_EQ(GetNameCode(QStringLiteral("Haier BCD-215 海尔冰箱")), QStringLiteral("Haier BCD-215 HEBX"));
}

TEST(GetNameCode, CharactersOutsideGb2312AreCopiedNotInvented)
{
    // 丟 塚 乂 are GBK-only (lead bytes 0x81 and 0x89); 鿦 and the emoji are not in GBK.
    EXPECT_EQ(GetNameCode(QStringLiteral("丟塚乂")), QStringLiteral("丟塚乂"));
    EXPECT_EQ(GetNameCode(QStringLiteral("张😀三鿦")), QStringLiteral("Z😀S鿦"));
    EXPECT_EQ(GetNameCode(QStringLiteral("Ａ")), QStringLiteral("Ａ")); // full-width letter: area 3
}

TEST(GetNameCode, NoLengthLimit)
{
    const QString name = QString(300, QChar(u'王'));
    EXPECT_EQ(GetNameCode(name), QString(300, QChar(u'W')));
}

TEST(GetNameCode, TheLevel1BoundariesAreExact)
{
    // The first character of each initial and the one before it.
    EXPECT_EQ(detail::gb2312Initial(16, 1), 'A');  // 啊
    EXPECT_EQ(detail::gb2312Initial(16, 36), 'A'); // 1636
    EXPECT_EQ(detail::gb2312Initial(16, 37), 'B');
    EXPECT_EQ(detail::gb2312Initial(52, 48), 'Y'); // 5248
    EXPECT_EQ(detail::gb2312Initial(52, 49), 'Z');
    EXPECT_EQ(detail::gb2312Initial(55, 89), 'Z'); // the last level-1 character
    EXPECT_EQ(detail::gb2312Initial(55, 90), 0);   // unassigned: copied
    EXPECT_EQ(detail::gb2312Initial(56, 1), 'C');  // 亍, first of level 2
    EXPECT_EQ(detail::gb2312Initial(87, 94), 'Z'); // last of level 2
    EXPECT_EQ(detail::gb2312Initial(3, 12), 0);    // a symbol
    EXPECT_EQ(detail::gb2312Initial(88, 1), 0);    // past GB2312
}

// Common characters with their initials (made with ICU's Han-Latin transliterator and
// checked by hand; 长 is placed under "chang" in GB2312's order).
TEST(GetNameCode, CommonCharacters)
{
    const QString chars = QStringLiteral(
        "的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后小么心多天而能好都然没日于起还发"
        "成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长知民样现分将外但身些与高意进把法此实回二理美点月明其种声全工己话"
        "儿者向情部正名定女问力机给等几很业最间新什打便位因重被走电四第门相次东政海口使教西再平真听世气信北少关并内加化由却代军产入先山五太水"
        "万市眼体别处总才场师书比住员九笑性通目华报立马命张活难神数件安表原车白应路期叫死常提感金何更反合放做系计或司利受光王果亲界及今京务制"
        "解各任至清物台象记边共风战干接它许八特觉望直服毛林题建南度统色字请交爱让认算论百吃义科怎元社术结六功指思非流每青管夫连远资队跟带花快"
        "条院变联言权往展该领传近留红治决周保达办运武半候七必城父强步完革深区即求品士转量空甚众技轻程告江语英基派满式李息写呢识极令黄德收脸钱"
        "党倒未持取设始版双历越史商千片容研像找友孩站广改议形委早房音火际则首单据导影失拿网香似斯专石若兵弟谁校读志飞观争究包组造落视济喜离虽"
        "坏兴切号码冰箱调洗衣彩维修装送货客户仓库销售采购退款价格备注");
    const QString initials = QStringLiteral(
        "DYSBLRWZYTZZDLSGGDSMWZHNDCDYSNDJNYXYSHZZQZGJXDKTLHXMXDTENHDRMRYQHFCSZZDXKWWKSSYZXFYRQSBJJTMGTSYLCDLCZMYXF"
        "JWDSXYGYJBFCSHELMDYMQZSQGJHEZXQBZMDNWLJGDJHYZJXSDBWYZBZDSDMXCDZHKSJXZPZTSQXBSGBNJHYQDJCRXSWTSWSYTBCZCCSSBZY"
        "JXXTMHBLMMZHNSSJABYCBYLQJSCTGJHGFHFZXJHSLSGWGQJJJJWZJGRZQWTXJBGFZGJTXBTJWZFMLTJNDTSZQJARRSLBCYKZYSSJLGZSFL"
        "MQGFLYZDGDHKTYBLYQWZGLCJLHZJZBDBYWBHQBCFQBWGSQJQPSZLKSZJQCGJYYJPMSLXXNSJLHDSLQDDWCQSSBSLYSSQPRYXZYHZGGYXWZF"
        "YHJZSDJDYSNWXSSZSRBDSXDZFGZJBZZLSJXLSHXQHMBXDXYCWXZSHKHCKXSCGTKJGBZ");
    ASSERT_EQ(chars.size(), initials.size());
    ASSERT_GT(chars.size(), 480);
    EXPECT_EQ(GetNameCode(chars), initials);
    int mismatches = 0;
    for (int i = 0; i < chars.size(); ++i)
        if (GetNameCode(chars.mid(i, 1)) != initials.mid(i, 1)) {
            ++mismatches;
            ADD_FAILURE() << chars.mid(i, 1).toStdString() << " expected " << initials.mid(i, 1).toStdString();
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(GetNameCode, Level2Characters)
{
    const QString chars = QStringLiteral("亍刭俦巽诳邗鬯堋苤莠萼薮掼呖唑嗲帱嵝猝廛惚沐浠漤迕弼嫠纩缬瑭枸榘殁甓觋肟腧烨禳硪瞑钴锇镡鸲痖窠耨蛉蝥笮籁糇醅蹀龅鲩骶黟");
    const QString initials = QStringLiteral("CJCXKHCPPYESGLZDCLCCHMXLWBLKXTGJMPXWSYRWMGECQYKNLMZLHPDBHDY");
    ASSERT_EQ(chars.size(), initials.size());
    EXPECT_EQ(GetNameCode(chars), initials);
}

// Entries that a faulty source table had wrong (one run of three shifted by one place).
TEST(GetNameCode, Level2EntriesOnceCopiedWrong)
{
    struct Case {
        const char *character;
        const char *initial;
    } const cases[] = {
        {"袤", "M"}, {"亵", "X"}, {"脔", "L"}, {"埤", "P"}, {"苎", "Z"}, {"摺", "Z"}, {"猹", "C"}, {"沔", "M"},
        {"绨", "T"}, {"珏", "J"}, {"慝", "T"}, {"蚵", "K"}, {"笈", "J"}, {"笄", "J"}, {"霰", "X"}, {"鲷", "D"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetNameCode(QString::fromUtf8(c.character)), QString::fromUtf8(c.initial)) << c.character;
}

// The databases' aa_getnamecode and the client share one table by code point; it must
// give every character of the plane the letter that its GB2312 code gives by the two
// fixed tables.
TEST(GetNameCode, TheSharedTableAgreesWithTheGb2312TablesForEveryCharacter)
{
    int lettered = 0;
    for (int c = 0x80; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QByteArray gbk = toGbk(QString(QChar(char16_t(c))));
        char expected = 0;
        if (gbk.size() == 2) {
            const auto lead = static_cast<unsigned char>(gbk[0]), trail = static_cast<unsigned char>(gbk[1]);
            if (lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE)
                expected = detail::gb2312Initial(lead - 0xA0, trail - 0xA0);
        }
        lettered += expected != 0;
        ASSERT_EQ(vendrel::nameCodeInitial(char16_t(c)), expected) << "U+" << std::hex << c;
    }
    EXPECT_EQ(lettered, 6763); // every Chinese character of GB2312, no other
}
