/*
 * Holds the table of menu commands to its own rules, then checks the main window built from it.
 * The plain tests walk menuTable() and compare names, routes, codes, captions and shortcuts. The
 * parameterised tests set the operator's rights on a MainFixture before open() makes the window,
 * then ask itemVisible(), run commands, or hand the window to checkMenuForms(). What a command did
 * is read from the messages recorded in f.msgs and from the child windows left behind.
 */
#include "client/common/textutil.h"
#include "client/main/formcheck.h"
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

// GoogleTest names a parameterised suite after its fixture class, so the two groups are empty
// subclasses of one base. Both need their own instantiation at the end of this file.
class MenuCommandsTest : public MainTest {};
class MenuRightsTest : public MainTest {};

// Counts the commands at most two levels below a top menu: those directly in it and those in one
// of its sub-menus. The sub-menus themselves are not counted, and a command nested one level
// deeper would be missed. The parent is looked up with a null check, because an entry's parent
// need not be found in the table.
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
        // The name is checked and stored before the kind filter, so menus and sub-menus must have
        // unique names too, not just commands.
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
        // Such a code has five characters for the item and two for the operation; the test of the
        // codes below takes it apart at that place with left(5) and mid(5).
        if (e.check == CheckKind::Right || e.check == CheckKind::Restriction)
            EXPECT_EQ(e.code.size(), 7) << e.name.toStdString();
    }
    // The loop above sees just the names the table has. This opposite pass finds a routine of the
    // window whose name has no entry in the table and so could not be reached from a menu.
    for (const QString &item : TForm_main::specialCommands().keys())
        EXPECT_TRUE(names.contains(item)) << item.toStdString();
}

TEST(MenuTable, MenusHoldTheirCommands)
{
    // The rows stand in the order of the menu bar, because the names are also collected into the
    // expected order. The numbers include the commands of sub-menus, so moving a command between
    // two sub-menus of one top menu changes nothing here, while moving it to another top menu
    // changes two rows.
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
    // Comparing the lists as a whole catches a top menu that was added, dropped or moved, which
    // the counts alone would not show.
    EXPECT_EQ(order, expected);
}

// A command tests the browse operation (02) of its item, and hides by that item's last
// operation, the one of its area; a restriction hides by its own code. Child windows
// are found by caption, so no two commands share one.
TEST(MenuTable, CodesFollowTheirItemsAndChildCaptionsAreUnique)
{
    // The key is the first two digits of a code, the value the last two digits its hide code must
    // have. For a command tested by 0100402 the area is 01, so a hide code made of digits has to
    // be 0100407.
    const QHash<QString, QString> lastOperation = {
        {"01", "07"}, {"02", "07"}, {"03", "09"}, {"04", "10"}, {"05", "06"}, {"06", "07"}, {"07", "13"}, {"08", "07"},
        {"09", "05"}, {"10", "17"}, {"11", "15"}, {"12", "09"}, {"13", "08"}, {"14", "05"}, {"15", "18"}, {"16", "08"},
        {"17", "16"}, {"18", "09"}, {"19", "08"}, {"20", "09"}, {"21", "05"}, {"22", "10"}, {"23", "10"}, {"24", "10"},
        {"25", "04"}, {"28", "06"}, {"29", "10"}, {"30", "23"}, {"31", "11"}, {"32", "08"},
    };
    QHash<QString, QString> captions;
    for (const MenuEntry &e : menuTable()) {
        if (e.kind != MenuKind::Command)
            continue;
        const std::string n = e.name.toStdString();
        // N301 is the exception to the browse rule; its code ends in 04 and is pinned by the last
        // line of this test.
        if (e.check == CheckKind::Right && e.name != QLatin1String("N301"))
            EXPECT_TRUE(e.code.endsWith(QLatin1String("02"))) << n;
        // The empty test comes first because front() may not be called on an empty string. A hide
        // value that does not begin with a digit is not a code of this form and is passed over.
        if (e.check == CheckKind::Right && !e.hide.isEmpty() && e.hide.front().isDigit()) {
            EXPECT_EQ(e.hide.left(5), e.code.left(5)) << n;
            // An area missing from the table yields "?", which no two-digit ending equals, so a
            // command of a new area fails here until its last operation is added above.
            EXPECT_EQ(e.hide.mid(5), lastOperation.value(e.code.left(2), QStringLiteral("?"))) << n;
        }
        if (e.check == CheckKind::Restriction && !e.hide.isEmpty())
            EXPECT_EQ(e.hide, e.code) << n;
        if (e.window == WindowKind::Child || e.window == WindowKind::Single) {
            EXPECT_FALSE(captions.contains(e.childCaption))
                << n << " and " << captions.value(e.childCaption).toStdString() << " share a window";
            // The command's name is kept as the value so that a later clash can report both
            // commands.
            captions.insert(e.childCaption, e.name);
        }
    }
    EXPECT_EQ(menuEntry(QStringLiteral("N301"))->code, QStringLiteral("2200204"));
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
    // The loop sees just the entries that have a key, so a shortcut lost from the table would go
    // unnoticed there. The count closes that gap: together the two checks demand exactly the keys
    // listed above.
    int withKey = 0;
    for (const MenuEntry &e : menuTable())
        if (!e.shortcut.isEmpty()) {
            ++withKey;
            // A key on an entry not listed above is compared with "?" and fails, so a new shortcut
            // has to be entered in the list and in the count.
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
    // These commands are skipped below even where their entry names a window; the test makes no
    // statement about what they show.
    const QSet<QString> routines = {QStringLiteral("N5"),  QStringLiteral("N14"), QStringLiteral("N227"),
                                    QStringLiteral("N182"), QStringLiteral("N15"), QStringLiteral("N171"),
                                    QStringLiteral("N172"), QStringLiteral("N151"), QStringLiteral("N136"),
                                    QStringLiteral("N362")};
    for (const MenuEntry &e : menuTable()) {
        if (e.kind != MenuKind::Command || e.window == WindowKind::None || routines.contains(e.name))
            continue;
        // Emptied before each run so that last() can only be the answer to this command. A command
        // that does nothing then fails instead of passing on an older message.
        f.msgs.shown.clear();
        w.runCommand(e.name);
        // The message names the window, not the menu item: Child and Single windows go by their
        // own caption, the other kinds by the caption of the menu.
        const QString caption = e.window == WindowKind::Child || e.window == WindowKind::Single ? e.childCaption : e.caption;
        EXPECT_EQ(f.msgs.last(), NotAvailableText(caption)) << e.name.toStdString();
    }
    // No command may leave an empty child window behind after saying that its form is not
    // available.
    EXPECT_EQ(f.children(), QStringList{QStringLiteral("业务导航")});
}

// One operator without administrator rights and what the menus show him. The two lists are
// samples: an item in neither of them is not checked, so a row does not prove that nothing else
// was hidden.
struct RightsCase {
    const char *name;
    QStringList codes;
    QStringList hidden;
    QStringList shown;
};

TEST_P(MenuRightsTest, HideCodesHideTheRightItems)
{
    // A code can work in either direction. Holding 2600402 takes N45 away, while N301 is hidden
    // from an operator without codes and appears with 2200204. Sub-menus follow their entries:
    // 2201910 and 2202010 together remove N162, N163 and N166, yet leave N111, which in turn goes
    // with 2201710 and 2201810. The rows with uncoded entries show that a menu may vanish although
    // some of its entries are still visible by themselves.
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
        // A new window for each row, since the rights are set before open().
        MainFixture f(*server);
        f.rights(c.codes);
        TForm_main &w = f.open();
        for (const QString &h : c.hidden)
            EXPECT_FALSE(w.itemVisible(h)) << c.name << ": " << h.toStdString();
        for (const QString &s : c.shown)
            EXPECT_TRUE(w.itemVisible(s)) << c.name << ": " << s.toStdString();
    }
}

// The codes given here hide items in the rows above, 2600402 for example N45 and 2700402 N128. The
// administrator flag has to outweigh them, and it also brings back entries such as N225 that an
// operator without codes does not see.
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
    // The rows come in pairs where one right must not stand in for another: 1500102 opens N37 but
    // not N86, and N347 opens with 0400802 but not with 0102002. The last two rows run without
    // holding any code.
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
        // "Opens" means here that the last message is not the refusal. No form is registered in
        // this test, so a permitted command may well end in another message and still counts as
        // opened.
        EXPECT_EQ(f.msgs.last() != kNoRightText, c.opens) << c.item;
    }
}

// The program's check of its menu commands tells a command shown as its menu says from
// one shown otherwise, a form that refuses the holder of its command's right, and a
// menu item whose caption is not the menu table's.
TEST_P(MenuCommandsTest, TheFormCheckFindsFormsShownOtherwiseThanTheirCommandsSay)
{
    // What the registered maker returns for a form: a QDialog, a plain QWidget, a dialog given out
    // only to holders of 0100403, or a dialog that takes its title from the request.
    enum Make { Dialog, Widget, DialogTestingAnotherCode, TreeTitledByItsArguments };
    struct Case {
        const char *item;
        const char *form;
        Make make;
        const char *failure; // empty: the command passes
    } cases[] = {
        {"N25", "TForm_AA_ChargeItem", Dialog, ""},
        {"N34", "TForm_AA_CustomerItem", Widget, ""},
        {"N177", "TForm_OA_Checkingin_sign", Widget, ""},
        {"N255", "TForm_OA_TelReg", Widget, ""},
        {"N7", "TForm_AA_BasicInfo", Widget, "shown as a window of its own, not as a modal dialog"},
        {"N40", "TForm_AA_ProviderItem", Widget, ""},
        {"N27", "TForm_AA_ChargeType", DialogTestingAnotherCode, "refused to an operator who holds only 0100402"},
        // One form for six trees: the one of kind 27 shows a caption of its own.
        {"N39", "TForm_AA_Tree", TreeTitledByItsArguments, "its window is captioned \"厂商分类\""},
    };
    MainFixture f(*server);
    QStringList forms;
    for (const Case &c : cases) {
        const QString form = QString::fromLatin1(c.form);
        const Make make = c.make;
        // The maker is kept by the registry and called after this pass of the loop, so it captures
        // copies of the name and the kind instead of references.
        FormRegistry::registerForm(form, [form, make](const FormRequest &r, QWidget *owner) -> QWidget * {
            // The menu command is opened by 0100402, the form asks for 0100403. An operator with
            // the first code alone gets null here, which the check has to report as a refusal.
            if (make == DialogTestingAnotherCode && !CheckRight(QStringLiteral("0100403"), owner))
                return nullptr;
            QWidget *w = make == Widget ? new QWidget(owner) : new QDialog(owner);
            w->setObjectName(form);
            // For the other kinds the title is the caption passed in the arguments, so those
            // commands find the window they expect. Kind 27 answers with a fixed title and makes
            // N39 the one tree command that fails.
            if (make == TreeTitledByItsArguments)
                w->setWindowTitle(r.args.value(QStringLiteral("treeKind")).toInt() == 27
                                      ? QStringLiteral("厂商分类")
                                      : r.args.value(QStringLiteral("caption")).toString());
            return w;
        });
        f.registered << form;
        forms << form;
    }
    f.rights({}, true);
    TForm_main &w = f.open();
    // Changed after open(), so the window differs from the table by one character, 帐 for 账. This
    // has to be reported by itself, without any form being involved.
    w.menuItem(QStringLiteral("N26"))->setText(QStringLiteral("结算帐户"));

    const FormCheck c = checkMenuForms(w, forms);
    // The failures are compared as a list, so order counts: the item's caption comes first, then
    // the forms in the order of the rows above. A new failing row must stand where the check
    // reaches its command.
    QStringList expected = {QStringLiteral("N26 is captioned \"结算帐户\", not \"结算账户\"")};
    for (const Case &k : cases) {
        const MenuEntry *e = menuEntry(QString::fromLatin1(k.item));
        ASSERT_NE(e, nullptr);
        // The check labels a command by name, caption and form, with blanks between them. A
        // passing row must turn up under this label in the opened list; a failing one has the
        // reason added after a colon.
        const QString what = e->name + QLatin1Char(' ') + e->caption + QLatin1Char(' ') + e->form;
        if (*k.failure)
            expected << what + QStringLiteral(": ") + QString::fromUtf8(k.failure);
        else
            EXPECT_TRUE(c.opened.contains(what)) << what.toStdString();
    }
    EXPECT_EQ(c.failures, expected);
    EXPECT_EQ(f.children(), QStringList{QStringLiteral("业务导航")}) << "what the check opened is closed again";
}

// A parameterised suite has no runs until it is instantiated, so a further fixture class in this
// file needs a line here as well.
VENDREL_LIVE_BACKENDS(MenuCommandsTest);
VENDREL_LIVE_BACKENDS(MenuRightsTest);

} // namespace
