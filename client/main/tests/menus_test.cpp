#include "client/main/formregistry.h"
#include "client/main/menutable.h"
#include "mainfixture.h"

#include <QMenuBar>
#include <QSet>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::testing;

namespace {

class MenuCommandsTest : public MainTest {};
class MenuRightsTest : public MainTest {};

int commandsUnder(const QString &top)
{
    int n = 0;
    for (const MenuEntry &e : menuTable()) {
        if (e.kind != MenuKind::Command)
            continue;
        const MenuEntry *p = menuEntry(e.parent);
        if (e.parent == top || (p && p->parent == top))
            ++n;
    }
    return n;
}

TEST(MenuTable, EveryCommandHasARoute)
{
    QSet<QString> names;
    for (const MenuEntry &e : menuTable()) {
        EXPECT_FALSE(names.contains(e.name)) << "duplicate " << e.name.toStdString();
        names.insert(e.name);
        if (e.kind != MenuKind::Command)
            continue;
        // A command either runs a routine of the main window or shows a form.
        EXPECT_TRUE(e.special || e.window != WindowKind::None) << e.name.toStdString();
        // The window runs exactly the commands marked special.
        EXPECT_EQ(e.special, TForm_main::specialCommands().contains(e.name)) << e.name.toStdString();
        if (e.window != WindowKind::None)
            EXPECT_TRUE(e.form.startsWith(QLatin1String("TForm_"))) << e.name.toStdString();
        if (e.window == WindowKind::Child || e.window == WindowKind::Single)
            EXPECT_FALSE(e.childCaption.isEmpty()) << e.name.toStdString();
        if (e.check == CheckKind::Right || e.check == CheckKind::Restriction)
            EXPECT_EQ(e.code.size(), 7) << e.name.toStdString();
    }
    for (const QString &item : TForm_main::specialCommands().keys())
        EXPECT_TRUE(names.contains(item)) << item.toStdString();
}

TEST(MenuTable, MenusHoldTheirCommands)
{
    struct Count {
        const char *top;
        int commands;
    } counts[] = {
        {"N1", 14},  {"N6", 23},  {"N22", 8},  {"N44", 4},   {"N45", 7},  {"N148", 4}, {"N95", 5}, {"N41", 8},
        {"N335", 5}, {"N42", 32}, {"N94", 11}, {"OA1", 37},  {"N23", 73}, {"N105", 9}, {"N96", 6}, {"N104", 9},
    };
    QStringList order;
    for (const MenuEntry &e : menuTable())
        if (e.kind == MenuKind::TopMenu)
            order << e.name;
    QStringList expected;
    for (const Count &c : counts) {
        expected << QString::fromLatin1(c.top);
        EXPECT_EQ(commandsUnder(QString::fromLatin1(c.top)), c.commands) << c.top;
    }
    EXPECT_EQ(order, expected);
}

TEST(MenuTable, ShortcutKeys)
{
    const QHash<QString, QString> keys = {
        {QStringLiteral("N15"), QStringLiteral("F12")},       {QStringLiteral("N149"), QStringLiteral("Shift+F1")},
        {QStringLiteral("N173"), QStringLiteral("Shift+F2")}, {QStringLiteral("N243"), QStringLiteral("Shift+F3")},
        {QStringLiteral("N231"), QStringLiteral("Shift+F4")}, {QStringLiteral("N152"), QStringLiteral("Ctrl+F1")},
        {QStringLiteral("N153"), QStringLiteral("Ctrl+F2")},  {QStringLiteral("N154"), QStringLiteral("Ctrl+F3")},
        {QStringLiteral("N157"), QStringLiteral("Ctrl+F4")},  {QStringLiteral("N168"), QStringLiteral("Ctrl+F5")},
        {QStringLiteral("N29"), QStringLiteral("F1")},        {QStringLiteral("N37"), QStringLiteral("F2")},
        {QStringLiteral("N85"), QStringLiteral("F3")},        {QStringLiteral("N86"), QStringLiteral("F4")},
        {QStringLiteral("N90"), QStringLiteral("F6")},        {QStringLiteral("N92"), QStringLiteral("F7")},
        {QStringLiteral("N58"), QStringLiteral("F10")},       {QStringLiteral("N65"), QStringLiteral("F11")},
    };
    int withKey = 0;
    for (const MenuEntry &e : menuTable())
        if (!e.shortcut.isEmpty()) {
            ++withKey;
            EXPECT_EQ(e.shortcut.toString(), keys.value(e.name, QStringLiteral("?"))) << e.name.toStdString();
        }
    EXPECT_EQ(withKey, 18);
}

// Every command, run by an administrator with no forms built, either opens its form
// or says that it is not available yet: none is silently dead.
TEST_P(MenuCommandsTest, EveryFormCommandOpensOrSaysNotAvailable)
{
    MainFixture f(*server);
    f.rights({}, true);
    TForm_main &w = f.open();
    const QSet<QString> routines = {QStringLiteral("N5"),  QStringLiteral("N14"), QStringLiteral("N227"),
                                    QStringLiteral("N182"), QStringLiteral("N15"), QStringLiteral("N171"),
                                    QStringLiteral("N172"), QStringLiteral("N151"), QStringLiteral("N136"),
                                    QStringLiteral("N362")};
    for (const MenuEntry &e : menuTable()) {
        if (e.kind != MenuKind::Command || e.window == WindowKind::None || routines.contains(e.name))
            continue;
        f.msgs.shown.clear();
        w.runCommand(e.name);
        const QString caption = e.window == WindowKind::Child || e.window == WindowKind::Single ? e.childCaption : e.caption;
        EXPECT_EQ(f.msgs.last(), NotAvailableText(caption)) << e.name.toStdString();
    }
    EXPECT_EQ(f.children(), QStringList{QStringLiteral("业务导航")});
}

struct RightsCase {
    const char *name;
    QStringList codes;
    QStringList hidden;
    QStringList shown;
};

TEST_P(MenuRightsTest, HideCodesHideTheRightItems)
{
    const RightsCase cases[] = {
        {"sales menu hides the sales reports",
         {QStringLiteral("2600402")},
         {QStringLiteral("N45"), QStringLiteral("N510")},
         {QStringLiteral("N23"), QStringLiteral("N410"), QStringLiteral("N52")}},
        {"both shortage entries take their sub-menu",
         {QStringLiteral("2201910"), QStringLiteral("2202010")},
         {QStringLiteral("N163"), QStringLiteral("N166"), QStringLiteral("N162")},
         {QStringLiteral("N111"), QStringLiteral("N42")}},
        {"waste entries only",
         {QStringLiteral("2201710"), QStringLiteral("2201810")},
         {QStringLiteral("N158"), QStringLiteral("N159"), QStringLiteral("N111")},
         {QStringLiteral("N162"), QStringLiteral("N163")}},
        {"today's work orders",
         {QStringLiteral("2402410")},
         {QStringLiteral("N297")},
         {QStringLiteral("N290"), QStringLiteral("N61")}},
        {"reconciliation query",
         {QStringLiteral("0400710")},
         {QStringLiteral("N290")},
         {QStringLiteral("N239")}},
        {"basic-data import restriction",
         {QStringLiteral("2700402")},
         {QStringLiteral("N128")},
         {QStringLiteral("N12"), QStringLiteral("N299")}},
        {"administrator entries and the goods right",
         {},
         {QStringLiteral("N225"), QStringLiteral("N2"), QStringLiteral("N3"), QStringLiteral("N8"), QStringLiteral("N11"),
          QStringLiteral("N301")},
         {QStringLiteral("N13"), QStringLiteral("N14"), QStringLiteral("N72"), QStringLiteral("N160")}},
        {"with the goods right",
         {QStringLiteral("2200204")},
         {},
         {QStringLiteral("N301")}},
        {"engineering menu with every entry",
         {QStringLiteral("2601402")},
         {QStringLiteral("N335"), QStringLiteral("N336"), QStringLiteral("N341"), QStringLiteral("N342")},
         {QStringLiteral("N369"), QStringLiteral("N370")}},
        {"repair menu and its reports",
         {QStringLiteral("2600702")},
         {QStringLiteral("N41"), QStringLiteral("N210")},
         {QStringLiteral("N29"), QStringLiteral("N310")}},
        {"transfer sub-menu goes though the requests have no code",
         {QStringLiteral("2200710"), QStringLiteral("2200810")},
         {QStringLiteral("N75"), QStringLiteral("N76"), QStringLiteral("N78")},
         {QStringLiteral("N367"), QStringLiteral("N368")}},
        {"repair reports without their uncoded entries",
         {QStringLiteral("2503804"), QStringLiteral("2503904"), QStringLiteral("2504004"), QStringLiteral("2504104"),
          QStringLiteral("2504204"), QStringLiteral("2504304"), QStringLiteral("2504404"), QStringLiteral("2504504")},
         {QStringLiteral("N210"), QStringLiteral("N188")},
         {QStringLiteral("N2100"), QStringLiteral("N365"), QStringLiteral("N23")}},
        {"grid layout and report configuration",
         {QStringLiteral("2700602"), QStringLiteral("2700702")},
         {QStringLiteral("N72"), QStringLiteral("N160")},
         {QStringLiteral("N331"), QStringLiteral("N50")}},
        {"office sub-menus",
         {QStringLiteral("2400110"), QStringLiteral("2400210"), QStringLiteral("2400310"), QStringLiteral("2400410")},
         {QStringLiteral("N131")},
         {QStringLiteral("N132"), QStringLiteral("N349")}},
    };
    for (const RightsCase &c : cases) {
        MainFixture f(*server);
        f.rights(c.codes);
        TForm_main &w = f.open();
        for (const QString &h : c.hidden)
            EXPECT_FALSE(w.itemVisible(h)) << c.name << ": " << h.toStdString();
        for (const QString &s : c.shown)
            EXPECT_TRUE(w.itemVisible(s)) << c.name << ": " << s.toStdString();
    }
}

TEST_P(MenuRightsTest, AdministratorSeesEverything)
{
    MainFixture f(*server);
    f.rights({QStringLiteral("2600402"), QStringLiteral("2201910"), QStringLiteral("2202010"), QStringLiteral("2700402")},
             true);
    TForm_main &w = f.open();
    for (const MenuEntry &e : menuTable())
        EXPECT_TRUE(w.itemVisible(e.name)) << e.name.toStdString();
}

TEST_P(MenuRightsTest, RightsOfTheBusinessMenus)
{
    struct Case {
        QStringList codes;
        const char *item;
        bool opens;
    } cases[] = {
        {{QStringLiteral("1500102")}, "N37", true},
        {{QStringLiteral("1500102")}, "N86", false},
        {{QStringLiteral("0102002")}, "N347", false},
        {{QStringLiteral("0400802")}, "N347", true},
        {{QStringLiteral("2200202")}, "N43", false},
        {{QStringLiteral("2504102")}, "N2100", true},
        {{QStringLiteral("2403002")}, "N359", true},
        {{QStringLiteral("2402502")}, "N318", true},
        {{}, "N61", true},
        {{}, "N88", true},
    };
    for (const Case &c : cases) {
        MainFixture f(*server);
        f.rights(c.codes);
        TForm_main &w = f.open();
        w.runCommand(QString::fromLatin1(c.item));
        EXPECT_EQ(f.msgs.last() != kNoRightText, c.opens) << c.item;
    }
}

VENDREL_LIVE_BACKENDS(MenuCommandsTest);
VENDREL_LIVE_BACKENDS(MenuRightsTest);

} // namespace
