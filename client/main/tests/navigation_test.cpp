#include "client/main/navigationpage.h"
#include "mainfixture.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::testing;

namespace {

RowPacket reminderCounts(int value)
{
    const QStringList cols = {"TodayBookingMaint", "ExtendMaint", "ExtendBookingMaint", "TodayBookingInstall",
                              "ExtendInstall", "ExtendBookingInstall", "TodayBookingExp", "WarningServiceParts",
                              "PurOrdersDue", "SalesOrdersDue", "SaleOrderIn", "LessStore", "MoreStore", "ReceivDue",
                              "PayDue", "FacWarExpair", "SrvWarExpair", "StaffBirthday", "CustomerBirthday",
                              "PromotionalVisitDue"};
    QVector<QVariant> row;
    for (int i = 0; i < cols.size(); ++i)
        row << QVariant(qint64(i == 0 ? value : 0));
    QVector<FieldDesc> fields;
    for (const QString &c : cols)
        fields.append(FieldDesc{c, FieldType::Integer, 0});
    return packet(fields, {row});
}

TEST(Navigation, SectionsHiddenByAreaRights)
{
    struct Case {
        QStringList codes;
        bool admin;
        QVector<int> hidden;
    } cases[] = {
        {{QStringLiteral("2600302"), QStringLiteral("2600902")}, false, {5, 8}},
        {{QStringLiteral("2600302"), QStringLiteral("2600902")}, true, {}},
        {{QStringLiteral("2600702")}, false, {2}},
    };
    for (const Case &c : cases) {
        MainFixture f;
        f.rights(c.codes, c.admin);
        TForm_main &w = f.open();
        TForm_Welcome *page = w.navigationPage();
        ASSERT_NE(page, nullptr);
        for (int s = 1; s <= 8; ++s)
            EXPECT_EQ(page->sectionShown(s), !c.hidden.contains(s)) << "section " << s;
    }
}

TEST(Navigation, RemindersAreFetchedAtEveryVisit)
{
    MainFixture f;
    f.reminderRow = reminderCounts(3);
    TForm_main &w = f.open();
    TForm_Welcome *page = w.navigationPage();
    EXPECT_EQ(page->reminderCalls(), 1);
    EXPECT_EQ(f.server.lastRequest(RE_AllReport),
              (QStringList{QStringLiteral("100"), QStringLiteral("0"), QString(), QString(), QString(), QString(),
                           QString()}));
    EXPECT_EQ(page->reminderText(QStringLiteral("#jryywx")), QStringLiteral("今日预约维修(3)"));
    EXPECT_EQ(page->reminderText(QStringLiteral("#cxbf")), QStringLiteral("到/超期促销拜访(0)"));
    page->showSection(2);
    f.reminderRow = reminderCounts(4);
    page->showSection(1);
    page->showSection(1);
    EXPECT_EQ(page->reminderCalls(), 3);
    EXPECT_EQ(page->reminderText(QStringLiteral("#jryywx")), QStringLiteral("今日预约维修(4)"));
    // Without a row no stale counts stay.
    f.server.handlers[RE_AllReport] = [](QVariantList &) { return CallStatus::Refused; };
    page->showSection(1);
    EXPECT_EQ(page->reminderText(QStringLiteral("#jryywx")), QStringLiteral("今日预约维修(-)"));
    EXPECT_EQ(page->newsText(), QStringLiteral("无法获取最新信息..."));
}

TEST(Navigation, SectionLinksRunVisibleCommandsOnly)
{
    MainFixture f;
    f.child(QStringLiteral("TForm_RP_Reg"));
    f.child(QStringLiteral("TForm_EX_Reg"));
    f.rights({QStringLiteral("1400102"), QStringLiteral("0500102")});
    TForm_main &w = f.open();
    TForm_Welcome *page = w.navigationPage();
    page->activateCode(QStringLiteral("#WXDJ"));
    EXPECT_TRUE(f.children().contains(QStringLiteral("维修登记")));
    page->activateCode(QStringLiteral("#PSGL"));
    EXPECT_TRUE(f.children().contains(QStringLiteral("配送登记")));
    page->activateCode(QStringLiteral("#NOPE"));
    EXPECT_EQ(f.children().size(), 3);

    MainFixture g;
    g.child(QStringLiteral("TForm_RP_Reg"));
    g.rights({QStringLiteral("1400102"), QStringLiteral("1400105")}); // 维修登记 hidden
    TForm_main &w2 = g.open();
    w2.navigationPage()->activateCode(QStringLiteral("#WXDJ"));
    EXPECT_EQ(g.children(), QStringList{QStringLiteral("业务导航")});
    EXPECT_TRUE(g.msgs.shown.isEmpty());
}

TEST(Navigation, ReminderListsCheckTheirRestrictions)
{
    struct Case {
        QStringList codes;
        bool admin;
        const char *code;
        bool opens;
    } cases[] = {
        {{QStringLiteral("2700902")}, false, "#jryywx", false},
        {{QStringLiteral("2700902")}, true, "#jryywx", true},
        {{QStringLiteral("2700902")}, false, "#jryyaz", true},
        {{QStringLiteral("2701202")}, false, "#xsdhdd", false},
        {{QStringLiteral("2701302")}, false, "#xsdhdd", true},
        {{QStringLiteral("2700902"), QStringLiteral("2701002")}, false, "#yjfwpj", true},
        {{}, false, "#ygsr", true},
    };
    for (const Case &c : cases) {
        MainFixture f;
        f.settingsRow({});
        f.server.setQuery(133, textPacket({QStringLiteral("repairorderahead"), QStringLiteral("installorderahead"),
                                           QStringLiteral("ppahead"), QStringLiteral("ssahead")},
                                          {{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("4")}}));
        for (const char *form : {"TForm_RE_RP_Detail2", "TForm_RE_IS_Detail2", "TForm_RE_SS_Order_Detail2",
                                 "TForm_RE_SE_Detail2", "TForm_AA_Staff2"})
            f.dialog(QString::fromLatin1(form));
        f.rights(c.codes, c.admin);
        TForm_main &w = f.open();
        const int before = TestDialog::runs;
        w.navigationPage()->activateCode(QString::fromLatin1(c.code));
        EXPECT_EQ(TestDialog::runs > before, c.opens) << c.code;
        EXPECT_EQ(f.msgs.texts().contains(kNoRightText), !c.opens) << c.code;
    }
}

TEST(Navigation, DaysAheadGoIntoTheListsCondition)
{
    MainFixture f;
    f.server.setQuery(133, textPacket({QStringLiteral("repairorderahead")}, {{QStringLiteral("3")}}));
    f.dialog(QStringLiteral("TForm_RE_RP_Detail2"));
    TForm_main &w = f.open();
    w.navigationPage()->activateCode(QStringLiteral("#jryywx"));
    ASSERT_EQ(TestDialog::runs, 1);
    EXPECT_TRUE(TestDialog::last.args.value(QStringLiteral("condition")).toString().endsWith(QStringLiteral("between 0 and 3))")));
    EXPECT_EQ(TestDialog::last.caption, QStringLiteral("今日预约维修"));
    // Without the settings row the list that needs it does not open.
    f.server.failing.insert(133);
    w.navigationPage()->activateCode(QStringLiteral("#jryywx"));
    EXPECT_EQ(TestDialog::runs, 1);
}

TEST(Navigation, ReminderListNotBuiltSaysSo)
{
    MainFixture f;
    TForm_main &w = f.open();
    w.navigationPage()->activateCode(QStringLiteral("#khsr"));
    EXPECT_EQ(f.msgs.last(), NotAvailableText(QStringLiteral("客户生日提醒")));
}

} // namespace
