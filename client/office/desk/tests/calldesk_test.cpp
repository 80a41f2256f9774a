// SPDX-License-Identifier: GPL-3.0-or-later
// The incoming-call desk and its settings: the number's city from phone.db and its
// import, the texts the desk writes and hands over, the caller lookup, the save of a
// new caller and the call record's completion at close against a real server on both
// backends, and the settings dialog over config.ini.
#include "client/office/desk/desk.h"

#include "client/common/clientcontext.h"
#include "client/common/rowset.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/frames/tests/frametest.h"
#include "client/print/printreport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QSettings>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace frametest;
namespace office = vendrel::client::office;
using vendrel::client::clientContext;
using vendrel::client::printHost;

namespace {

// True only when the file opens and every byte is accepted, since write returns the count taken or
// -1. WriteOnly empties an existing file, so a test may reuse one path. The QFile closes as it
// goes out of scope, which puts its buffer on disk before the caller hands the path on.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TEST(PhoneCodes, TheCityComesFromTheAreaCodeElseFromTheMobilePrefix)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("phone.db"));
    const QString csv = dir.filePath(QStringLiteral("codes.csv"));
    // One list mixes the forms an import meets: a header row, a CRLF ending among LF endings, rows
    // with only an area code, rows with only a seven-digit mobile prefix, and a row whose fields,
    // even the empty one, stand in quotes.
    ASSERT_TRUE(writeFile(csv, "code,num,city\r\n027,,武汉市\n0755,,深圳市\n,1390271,武汉市\n,1380755,深圳市\n"
                               "\"0571\",\"\",\"杭州市\"\n"));
    QString error;
    ASSERT_TRUE(office::importPhoneCodes(csv, db, &error)) << error.toStdString();
    // Each number is traced to a row of the list: 013807551234 loses its leading 0 and its first
    // seven digits, 1380755, give 深圳市. 13912345678 begins with 1391234, which no row holds, so it
    // ends as 未知, as an empty number does.
    struct Case {
        const char *number, *city;
    } cases[] = {
        {"02788886666", "武汉市"},  // three-digit area code
        {"027-8888666", "武汉市"},  // area code and dash
        {"0755-2666888", "深圳市"}, // four-digit area code with its dash
        {"057188886666", "杭州市"}, // a line with its fields quoted
        {"13902711234", "武汉市"},  // a mobile by its first seven digits
        {"013807551234", "深圳市"}, // the same dialled with a leading 0
        {"13912345678", "未知"},    {"", "未知"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(office::phoneCity(db, QString::fromUtf8(c.number)), QString::fromUtf8(c.city)) << c.number;
    // 027 is a code the imported file knows, so 未知 here can come only from the absent database.
    EXPECT_EQ(office::phoneCity(dir.filePath(QStringLiteral("none.db")), QStringLiteral("027")), QStringLiteral("未知"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.db")))); // a lookup makes no file
}

TEST(PhoneCodes, ABadListIsRefusedWithItsLineAndTheOldFileStays)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("phone.db"));
    const QString good = dir.filePath(QStringLiteral("good.csv"));
    ASSERT_TRUE(writeFile(good, "027,,武汉市\n"));
    QString error;
    ASSERT_TRUE(office::importPhoneCodes(good, db, &error));
    // The line numbers in the messages count from 1 and include good rows before the bad one: 27
    // without its 0 stands in the second row and is reported as 第2行. A list with nothing but its
    // header is refused too, so an import can't leave an empty table behind.
    struct Case {
        const char *content, *error;
    } cases[] = {
        {"027,,武汉市\n27,,错\n", "第2行：区号无效：27"},
        {"027,,武汉市\n,139027,错\n", "第2行：手机号段无效：139027"},
        {"027,1390271,错\n", "第1行：区号与手机号段须有且只有一个"},
        {"027,,武汉市\n027,,汉口\n", "第2行：重复：027"},
        {"027,武汉市\n", "第1行：应为三列：区号,手机号段,城市"},
        {"027,,\"武汉市\n", "第1行：引号不成对"},
        {"code,num,city\n", "文件中没有号码："},
        {"\xff\xfe", "文件不是UTF-8编码："},
    };
    for (const Case &c : cases) {
        const QString bad = dir.filePath(QStringLiteral("bad.csv"));
        // Every round overwrites bad.csv with its own content alone; the text is taken up to its
        // terminating null, so the two bytes of the last case arrive as they are.
        ASSERT_TRUE(writeFile(bad, c.content));
        EXPECT_FALSE(office::importPhoneCodes(bad, db, &error)) << c.content;
        // Only the start is compared, because some messages end in a colon and may carry further
        // detail after it.
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << error.toStdString();
        // The good list gave 027 its city before the loop, so a refused import that had emptied or
        // replaced the database would show here.
        EXPECT_EQ(office::phoneCity(db, QStringLiteral("027")), QStringLiteral("武汉市")) << c.content;
    }
    // After all the refusals no side file named after the database with .import added may remain
    // next to it.
    EXPECT_FALSE(QFile::exists(db + QStringLiteral(".import")));
}

#ifdef VENDREL_PHONE_DB
// Built only when the build defines VENDREL_PHONE_DB as a string literal, the path of the sample
// database. 010 and 027 are both three-digit area codes, followed here by eight digits.
TEST(PhoneCodes, TheShippedSampleKnowsTheCapitals)
{
    EXPECT_EQ(office::phoneCity(QStringLiteral(VENDREL_PHONE_DB), QStringLiteral("01066668888")), QStringLiteral("北京市"));
    EXPECT_EQ(office::phoneCity(QStringLiteral(VENDREL_PHONE_DB), QStringLiteral("02788886666")), QStringLiteral("武汉市"));
}
#endif

TEST(CallDeskTexts, HandoverPhoneAndCallRecordChange)
{
    // The phone and the mobile are joined by a comma, an empty one leaves no comma behind, and two
    // equal numbers are handed over once: 13912345678 in both boxes gives a single 13912345678.
    struct Phone {
        const char *phone, *mobile, *out;
    } phones[] = {{"", "13912345678", "13912345678"},
                  {"027-8888", "13912345678", "027-8888,13912345678"},
                  {"13912345678", "13912345678", "13912345678"},
                  {"027-8888", "", "027-8888"}};
    for (const Phone &p : phones)
        EXPECT_EQ(office::callerPhone(QString::fromUtf8(p.phone), QString::fromUtf8(p.mobile)), QString::fromUtf8(p.out))
            << p.phone << "|" << p.mobile;

    // The expected text is the assignment part of an update, opening with a blank. Zero stands for
    // no record, no customer or no call type. Without a record or a customer the text is empty and
    // nothing is to be written; an empty contact or a zero type merely drops its own assignment,
    // as in the third case. A quote in the contact is doubled so that it stays inside the SQL
    // literal.
    struct Change {
        qint64 record, customer;
        const char *linkman;
        qint64 type;
        const char *out;
    } changes[] = {
        {0, 5, "王", 3, ""}, // a desk opened from the menu writes nothing
        {7, 0, "王", 3, ""}, // an unregistered caller leaves the call open
        {7, 1, "", 0, " customerid=1,billstate=1"},
        {7, 5, "王'五", 3, " customerid=5,billstate=1,linkman='王''五',teltypeid=3"},
        // 50 characters fit the record; one more would have the whole change refused.
        {7, 5, "王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五",
         0,
         " customerid=5,billstate=1,linkman='"
         "王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五'"},
        {7, 5, "王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王五王",
         0, " customerid=5,billstate=1"},
    };
    for (const Change &c : changes)
        EXPECT_EQ(office::callRecordChange(c.record, c.customer, QString::fromUtf8(c.linkman), c.type),
                  QString::fromUtf8(c.out))
            << c.record << " " << c.customer;
    // 3 × 1024³ / 2 is 1,610,612,736 bytes, shown as 1.50GB, so a GB counts 1024³ bytes here. The
    // LL suffix makes the product 64-bit; 3 × 1024³ would overflow an int.
    EXPECT_EQ(office::recordingSpaceText(3LL * 1024 * 1024 * 1024 / 2), QStringLiteral("总共剩余录音空间：1.50GB"));
}

TEST(CallDeskTexts, TheCallerIsLookedUpByTheNumberAsCustomersKeepIt)
{
    // A leading 0 is dropped only before an eleven-digit mobile number: 013912345678 becomes
    // 13912345678, while 0139123456789 has a digit too many, 012345678901 has no mobile prefix and
    // 01088886666 begins with an area code, so these three keep it. After +86 the opposite can be
    // needed: 571 86801234 gets back the 0 that the international form leaves out. When no digits
    // stand before the extension word, as in 转 801, the extension itself is the number.
    const struct {
        const char *number, *lookup;
    } cases[] = {
        {"013912345678", "13912345678"},
        {"+86 13912345678", "13912345678"},
        {"01088886666", "01088886666"},
        {"02788886666", "02788886666"},
        {"0139123456789", "0139123456789"},
        {"13912345678", "13912345678"},
        {"88886666", "88886666"},
        {"012345678901", "012345678901"},
        {"", ""},
        // Typed or pasted in groups: the digits alone.
        {"027-8888 6666", "02788886666"},
        {"(0571)8680-1234", "057186801234"},
        {"139 1234 5678", "13912345678"},
        {"+86 (571) 86801234", "057186801234"},
        {"+86 139-1234-5678", "13912345678"},
        // Typed in the input method's full-width mode.
        {"１３９　１２３４　５６７８", "13912345678"},
        {"（０２７）８８８８－６６６６", "02788886666"},
        {"＋８６１３９１２３４５６７８", "13912345678"},
        // With an extension, or a second number: the line's number before it.
        {"027-8888 6666 转 801", "02788886666"},
        {"8888 6666 分机801", "88886666"},
        {"(0571)86801234 ext. 22", "057186801234"},
        {"０２７－８８８８６６６６＃８０１", "02788886666"},
        {"13912345678, 027-8888 6666", "13912345678"},
        {"13912345678、02788886666", "13912345678"},
        {"转 801", "801"},
    };
    // Both sides are made std::string so that the comparison is by content and a failure prints
    // readable text.
    for (const auto &c : cases)
        EXPECT_EQ(office::callerLookupNumber(QString::fromUtf8(c.number)).toStdString(), std::string(c.lookup))
            << c.number;
}

// The recording folder of new settings is made with the first recording: until then the
// free space is that of the disk the folder will be on, not none.
TEST(CallDeskTexts, TheRecordingSpaceIsThatOfTheDiskTheFolderGoesOn)
{
    QTemporaryDir dir;
    // The temporary folder may be reached through a symbolic link; the canonical path removes that
    // difference before it is compared with the answer.
    const QString root = QDir(dir.path()).canonicalPath();
    // The answer is the nearest folder that exists. Neither 录音 nor 2013年 has been made, so two
    // levels are climbed to the root; a and b don't exist either, and the .. between them must not
    // lead the climb above the root.
    const struct {
        QString folder, disk;
    } cases[] = {
        {root, root},
        {root + QStringLiteral("/录音/2013年/"), root},
        {root + QStringLiteral("/a/../b"), root},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(office::recordingDiskFolder(c.folder).toStdString(), c.disk.toStdString());
        // QStorageInfo gives a usable volume only for a path that exists, which is why the folder
        // is resolved before its space is asked for.
        EXPECT_TRUE(QStorageInfo(office::recordingDiskFolder(c.folder)).isValid()) << c.folder.toStdString();
    }
}

TEST(CallDeskTexts, NewCallerListsTakeTheFilledBoxesAndRefuseTooLongTexts)
{
    // The time is passed in rather than read from the clock, so the date and the timestamp in the
    // lists can be compared as fixed text.
    const QDateTime now(QDate(2013, 11, 13), QTime(9, 30, 5));
    // Only the name and the mobile are filled, so no column for the contact, phone, fax or address
    // may appear. The quote in the name has to come out doubled in each of the three columns made
    // from it, namecode included, which keeps one letter for each Chinese character.
    office::NewCaller c{.name = QStringLiteral("王'五"), .mobile = QStringLiteral("13912345678")};
    const office::InsertLists l = office::newCallerLists(c, now, 7);
    // The columns end in tablecode but the values stop one short, at the mobile: nine names
    // against eight values. The code that builds the insert must add the value of tablecode last,
    // or the statement is refused.
    EXPECT_EQ(l.columns, QStringLiteral("name,fullname,namecode,customer,startdate,updatetime,updateopid,mobile,tablecode"));
    EXPECT_EQ(l.values, QStringLiteral("'王''五','王''五','W''W',1,'2013-11-13','2013-11-13 09:30:05',7,'13912345678'"));

    // Each refusal names the box at fault as well as the message. The length is counted in
    // characters, not bytes: 50 Chinese characters, 150 bytes in UTF-8, pass as an address and 51
    // don't. The name has a tighter limit, 26 being already too many.
    struct Case {
        office::NewCaller caller;
        const char *message, *box;
    } cases[] = {
        {{}, "客户名称不能为空，请重新输入！", "BoxCustomer"},
        {{.name = QString(26, QChar(0x738b))}, "客户名称太长，请重新输入！", "BoxCustomer"},
        {{.name = "王", .linkman = QString(51, 'x')}, "联系人太长！", "Edit12"},
        {{.name = "王", .fax = QString(51, '1')}, "传真号太长！", "Edit15"},
        {{.name = "王", .adr = QString(51, QChar(0x738b))}, "地址太长！", "Edit16"},
        {{.name = "王", .adr = QString(50, QChar(0x738b))}, "", ""},
    };
    for (const Case &k : cases) {
        // A fresh string for each case, so that the empty box expected of the accepted caller
        // can't be hidden by the name left from the refusal before it.
        QString box;
        EXPECT_EQ(office::checkNewCaller(k.caller, &box), QString::fromUtf8(k.message)) << k.message;
        EXPECT_EQ(box, QString::fromLatin1(k.box)) << k.message;
    }
}

// Fixture for the tests that open the real forms. It turns the data folder of the shared print
// host to a temporary one, so config.ini is read and written there, and offers helpers that put
// rows in the database directly and open the desk on them. The tests are parameterised, and run
// once for each backend.
class CallDesk : public AreaFormTest {
protected:
    void SetUp() override
    {
        // The base is set up first, so the folder remembered is the one it leaves in force and
        // TearDown puts exactly that one back.
        AreaFormTest::SetUp();
        m_folder = printHost().dataFolder;
        printHost().dataFolder = m_dir.path();
    }
    void TearDown() override
    {
        // The print host outlives the fixture while m_dir is deleted with it; without this line
        // later tests would work on a folder that is gone.
        printHost().dataFolder = m_folder;
        AreaFormTest::TearDown();
    }
    // Adds a customer in use and returns its companyid. The contact 赵六 and the address 汉口 are the
    // same for every customer made here, and the tests expect them in Edit12 and Edit16. The code
    // is K followed by the name, which matters where two customers share a number and the order of
    // codes decides.
    qint64 company(const QString &name, const QString &phone, const QString &mobile = QString())
    {
        return add("insert into aa_company (name, customer, tablecode, phone, mobile, linkman, adr) "
                   "values (?, 1, ?, ?, ?, '赵六', '汉口')",
                   {name, QStringLiteral("K") + name, phone, mobile}, "companyid");
    }
    // Adds an open call, with billstate 0, in the name of the staff member now logged in, and
    // returns its teldetailid. The desk closes such a record by setting billstate to 1.
    qint64 callRecord(const QString &number)
    {
        return add("insert into oa_teldetail (billdate, telno, tellineno, billtype, opid, billstate) "
                   "values ('2013-11-13 09:30:05', ?, 1, 0, ?, 0)",
                   {number, clientContext().currentStaffId()}, "teldetailid");
    }
    // Opens the desk as an incoming call does, with a number and a call record; record 0 is a desk
    // without a call. The caller owns the desk even when a parent is given, so the parent must be
    // declared before it and outlive it, or the parent would delete the desk first. The result may
    // be null and has to be checked.
    std::unique_ptr<QWidget> desk(const QString &number, qint64 record, QWidget *parent = nullptr)
    {
        auto d = make<QWidget>(QStringLiteral("TForm_OA_TelReg"),
                               {{QStringLiteral("number"), number}, {QStringLiteral("teldetailid"), record}});
        if (d && parent) {
            // Qt::Window keeps the desk a window of its own under the parent. setParent hides the
            // widget, so show has to come after it.
            d->setParent(parent, Qt::Window);
        }
        if (d)
            d->show();
        return d;
    }
    // A missing button reads as not checked. Tests that ask for both buttons still notice, as one
    // of the two has to be checked.
    static bool checked(QWidget *d, const char *radio)
    {
        auto *r = d->findChild<QRadioButton *>(QString::fromLatin1(radio));
        return r && r->isChecked();
    }
    QTemporaryDir m_dir;
    QString m_folder;
};

TEST_P(CallDesk, TheLookupFindsARegisteredCustomerTheTemporaryOneOrNone)
{
    const qint64 wang = company(QStringLiteral("王五"), QStringLiteral("027-88886666"), QStringLiteral("13912345678"));
    const qint64 li = company(QStringLiteral("李四"), QStringLiteral("0571-86801234"));
    const qint64 desk801 = company(QStringLiteral("总机"), QStringLiteral("801"));
    // Kept in groups or with brackets; a mobile number two customers share goes to the
    // first by code.
    const qint64 chen =
        company(QStringLiteral("陈七"), QStringLiteral("(020) 3456-7890"), QStringLiteral("138 0013 8000"));
    // Z1 sorts after the K code of 陈七, so 13800138000 must find 陈七, although 陈八 keeps the number
    // in exactly that form and 陈七 keeps it with blanks.
    add("insert into aa_company (name, customer, tablecode, mobile) values ('陈八', 1, 'Z1', '13800138000')", {},
        "companyid");
    // Dashes in a stored number don't count for short numbers either: 802 has to find 8-02 as a
    // whole number.
    const qint64 hall = company(QStringLiteral("前台"), QStringLiteral("8-02"));
    // A stopped record sharing a number with one in use (an old duplicate) does not take
    // the call; one alone with its number still does.
    add("insert into aa_company (name, customer, tablecode, phone, useflag) values ('孙九旧', 1, 'A1', '13700001111', "
        "1)",
        {}, "companyid");
    // The stopped 孙九旧 has code A1, ahead of this customer's K code, so an order by code alone
    // would choose the stopped one. The number is also kept here in the mobile field with dashes,
    // and there in the phone field without.
    const qint64 sun = company(QStringLiteral("孙九"), QString(), QStringLiteral("137-0000-1111"));
    const qint64 zhou = add("insert into aa_company (name, customer, tablecode, phone, linkman, useflag) "
                            "values ('周十', 1, 'A2', '13600002222', '赵六', 1)",
                            {}, "companyid");
    // Record 1 is the temporary customer. Its phone field now holds two numbers: 55554444 leads to
    // this customer alone, while 020-66667777 is also kept by 吴一, who must win.
    server->exec("update aa_company set phone = '027-55554444,020-66667777' where companyid = 1");
    const qint64 wu = company(QStringLiteral("吴一"), QStringLiteral("020-66667777"));
    // A null name leaves the customer box unchecked, as for the temporary customer. The city is 未知
    // throughout, even for 027 and 0571 numbers, because no phone.db is put in the test's data
    // folder. 6801 finds nobody though it occurs inside 0571-86801234; the eight digits 86801234
    // do find that customer.
    struct Case {
        const char *number;
        qint64 customer; // -1: the temporary customer
        bool temporary;
        const char *name, *linkman, *city;
    } cases[] = {
        {"13912345678", wang, false, "王五", "赵六", "未知"},
        {"88886666", wang, false, "王五", "赵六", "未知"}, // part of a longer stored number
        {"55554444", 1, true, nullptr, "", "未知"},
        {"66660000", 0, false, "", "", "未知"},
        // Typed or pasted with blanks, or in the international form.
        {" 13912345678 ", wang, false, "王五", "赵六", "未知"},
        {"+8613912345678", wang, false, "王五", "赵六", "未知"},
        {"0086-13912345678", wang, false, "王五", "赵六", "未知"},
        // A mobile number from another city comes with a leading 0.
        {"013912345678", wang, false, "王五", "赵六", "未知"},
        // A short number (an extension) is only ever a whole stored number.
        {"86801234", li, false, "李四", "赵六", "未知"},
        {"801", desk801, false, "总机", "赵六", "未知"},
        {"6801", 0, false, "", "", "未知"},
        // The caller-ID line reports digits alone, a long-distance call with its area code.
        {"02788886666", wang, false, "王五", "赵六", "未知"},
        {"057186801234", li, false, "李四", "赵六", "未知"},
        {"02034567890", chen, false, "陈七", "赵六", "未知"},
        {"13800138000", chen, false, "陈七", "赵六", "未知"},
        {"802", hall, false, "前台", "赵六", "未知"},
        {"13700001111", sun, false, "孙九", "赵六", "未知"},
        {"13600002222", zhou, false, "周十", "赵六", "未知"},
        // Nor does the walk-in customer, whose number a registered one keeps too.
        {"02066667777", wu, false, "吴一", "赵六", "未知"},
        // A quote or a wildcard in a number typed by hand is a character like any other.
        {"13912'45678", 0, false, "", "", "未知"},
        {"139123%_", 0, false, "", "", "未知"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        // Record 0 keeps the cases apart: closing such a desk has no call to complete.
        auto d = desk(QString::fromLatin1(c.number), 0);
        ASSERT_TRUE(d);
        // The number box keeps what came in, blanks and prefix included; the tidied form serves
        // the lookup only.
        EXPECT_EQ(text(d.get(), QStringLiteral("Edit1")), QString::fromLatin1(c.number));
        EXPECT_EQ(checked(d.get(), "RadioButton2"), c.temporary);
        EXPECT_EQ(checked(d.get(), "RadioButton1"), !c.temporary);
        auto *customer = d->findChild<QLineEdit *>(QStringLiteral("BoxCustomer"));
        // The temporary customer's name is fixed, so its box is locked; for a found or unknown
        // caller it stays open for typing.
        EXPECT_EQ(customer->isEnabled(), !c.temporary);
        if (c.name)
            EXPECT_EQ(customer->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(text(d.get(), QStringLiteral("Edit12")), QString::fromUtf8(c.linkman));
        EXPECT_EQ(text(d.get(), QStringLiteral("Edit2")), QString::fromUtf8(c.city));
    }
    // An empty number looks nothing up: the boxes stay as they are.
    auto empty = desk(QString(), 0);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(text(empty.get(), QStringLiteral("Edit2")).isEmpty());
    EXPECT_EQ(empty->windowTitle(), QStringLiteral("来电受理"));
}

TEST_P(CallDesk, TheOrderGridsSayHowTheyAreUsed)
{
    auto d = desk(QString(), 0);
    ASSERT_TRUE(d);
    // The three grids without a hint are listed too, so that a hint set on the wrong grid fails as
    // well as one left out.
    const struct {
        const char *grid, *hint;
    } cases[] = {
        {"DBGridEh1", ""}, {"DBGridEh2", "单击右键操作"}, {"DBGridEh3", "单击右键操作"}, {"DBGridEh4", ""},
        {"DBGridEh7", ""}, {"DBGridEh8", "双击显示明细"},
    };
    for (const auto &c : cases) {
        auto *grid = d->findChild<QWidget *>(QString::fromLatin1(c.grid));
        ASSERT_NE(grid, nullptr) << c.grid;
        EXPECT_EQ(grid->toolTip(), QString::fromUtf8(c.hint)) << c.grid;
    }
}

TEST_P(CallDesk, ClosingCompletesTheOwnCallRecordOnlyWithACaller)
{
    const qint64 wang = company(QStringLiteral("王五"), QStringLiteral("13912345678"));
    const qint64 known = callRecord(QStringLiteral("13912345678"));
    const qint64 unknown = callRecord(QStringLiteral("66660000"));
    {
        auto d = desk(QStringLiteral("13912345678"), known);
        ASSERT_TRUE(d);
        // The contact typed replaces the 赵六 that the lookup filled in, and its quote has to
        // survive the trip through the SQL text.
        type(d.get(), QStringLiteral("Edit12"), QStringLiteral("王'六"));
        d->close();
    }
    // count reads back whatever single number the query selects, here a column and not a number of
    // rows.
    EXPECT_EQ(count("select customerid from oa_teldetail where teldetailid = ?", {known}), wang);
    EXPECT_EQ(count("select billstate from oa_teldetail where teldetailid = ?", {known}), 1);
    EXPECT_EQ(server->scalar("select linkman from oa_teldetail where teldetailid = ?", {known}).toString(),
              QStringLiteral("王'六"));
    {
        auto d = desk(QStringLiteral("66660000"), unknown);
        ASSERT_TRUE(d);
        d->close(); // an unregistered caller: the call stays open
    }
    EXPECT_EQ(count("select billstate from oa_teldetail where teldetailid = ?", {unknown}), 0);
    {
        auto d = desk(QStringLiteral("66660000"), unknown);
        ASSERT_TRUE(d);
        press(d.get(), QStringLiteral("RadioButton2")); // chosen as the temporary customer
        EXPECT_EQ(text(d.get(), QStringLiteral("BoxCustomer")), QStringLiteral("临时客户"));
        d.reset(); // destroyed without a close: nothing written
    }
    EXPECT_EQ(count("select billstate from oa_teldetail where teldetailid = ?", {unknown}), 0);
    {
        auto d = desk(QStringLiteral("66660000"), unknown);
        press(d.get(), QStringLiteral("RadioButton2"));
        d->close();
    }
    // The condition on billstate makes one query check both facts: the call is completed and it
    // belongs to customer 1, the temporary one.
    EXPECT_EQ(count("select customerid from oa_teldetail where teldetailid = ? and billstate = 1", {unknown}), 1);
    // A contact longer than the record holds leaves the call completed without it.
    const qint64 longContact = callRecord(QStringLiteral("13912345678"));
    {
        auto d = desk(QStringLiteral("13912345678"), longContact);
        ASSERT_TRUE(d);
        // 51 characters, one beyond what callRecordChange accepts for the contact; the customer
        // and the state must still be written.
        type(d.get(), QStringLiteral("Edit12"), QString(51, QLatin1Char('x')));
        d->close();
    }
    EXPECT_EQ(count("select customerid from oa_teldetail where teldetailid = ? and billstate = 1", {longContact}),
              wang);
}

// The call types are read again each time the list drops down: a list opened again and
// closed without a choice keeps the type chosen, and the call is completed with it.
TEST_P(CallDesk, TheCallTypeChosenStaysWhenTheListDropsDownAgain)
{
    const qint64 wang = company(QStringLiteral("王五"), QStringLiteral("13912345678"));
    const qint64 repair = add("insert into aa_teltype (name) values ('报修')", {}, "teltypeid");
    add("insert into aa_teltype (name) values ('咨询')", {}, "teltypeid");
    const qint64 record = callRecord(QStringLiteral("13912345678"));
    {
        auto d = desk(QStringLiteral("13912345678"), record);
        ASSERT_TRUE(d);
        auto *types = d->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
        ASSERT_NE(types, nullptr);
        // The list is filled when it drops down, so it has to be opened before 报修 can be looked
        // for in it.
        types->showPopup();
        const int at = types->findText(QStringLiteral("报修"));
        // Greater than 0 rules out both -1, not found, and the first entry, so the choice below
        // really moves the selection away from the top.
        ASSERT_GT(at, 0);
        types->setCurrentIndex(at);
        types->hidePopup();
        types->showPopup(); // dropped down again and closed without a choice
        types->hidePopup();
        EXPECT_EQ(types->currentText(), QStringLiteral("报修"));
        d->close();
    }
    EXPECT_EQ(count("select customerid from oa_teldetail where teldetailid = ?", {record}), wang);
    // The typed-in id of 报修 proves that the reread list kept the type's id together with its text,
    // not the text alone.
    EXPECT_EQ(count("select teltypeid from oa_teldetail where teldetailid = ?", {record}), repair);
}

// A click on the kind already selected changes nothing: the caller found stays, and his
// call is completed with him; a click on the other kind switches.
TEST_P(CallDesk, OnlyAKindThatBecomesSelectedSwitchesTheCaller)
{
    const qint64 wang = company(QStringLiteral("王五"), QStringLiteral("13912345678"));
    const qint64 record = callRecord(QStringLiteral("13912345678"));
    {
        auto d = desk(QStringLiteral("13912345678"), record);
        ASSERT_TRUE(d);
        ASSERT_TRUE(checked(d.get(), "RadioButton1"));
        // The button is already checked, so this click must not run the switch, which empties the
        // boxes as the press at the end of this test shows.
        press(d.get(), QStringLiteral("RadioButton1"));
        EXPECT_EQ(text(d.get(), QStringLiteral("BoxCustomer")), QStringLiteral("王五"));
        EXPECT_EQ(text(d.get(), QStringLiteral("Edit12")), QStringLiteral("赵六"));
        EXPECT_EQ(text(d.get(), QStringLiteral("Edit16")), QStringLiteral("汉口"));
        d->close();
    }
    EXPECT_EQ(count("select customerid from oa_teldetail where teldetailid = ? and billstate = 1", {record}), wang);

    auto d = desk(QStringLiteral("13912345678"), 0);
    ASSERT_TRUE(d);
    press(d.get(), QStringLiteral("RadioButton2"));
    EXPECT_EQ(text(d.get(), QStringLiteral("BoxCustomer")), QStringLiteral("临时客户"));
    EXPECT_TRUE(text(d.get(), QStringLiteral("Edit12")).isEmpty());
    // A contact typed by hand is the trace: if the second press on the temporary kind ran the
    // switch again, it would be wiped.
    type(d.get(), QStringLiteral("Edit12"), QStringLiteral("钱七"));
    press(d.get(), QStringLiteral("RadioButton2")); // again: the contact typed stays
    EXPECT_EQ(text(d.get(), QStringLiteral("Edit12")), QStringLiteral("钱七"));
    // Switching back doesn't repeat the lookup: 王五 isn't filled in again, the boxes are empty and
    // the customer box is open for a new name.
    press(d.get(), QStringLiteral("RadioButton1"));
    EXPECT_TRUE(text(d.get(), QStringLiteral("BoxCustomer")).isEmpty());
    EXPECT_TRUE(text(d.get(), QStringLiteral("Edit12")).isEmpty());
    EXPECT_TRUE(d->findChild<QLineEdit *>(QStringLiteral("BoxCustomer"))->isEnabled());
}

TEST_P(CallDesk, AnUnknownCallerIsSavedOnceAsANewCustomerAndHandedOver)
{
    // Stands in for the main window. The desk hands the caller over by setting the CallerData
    // property on its parent, and being declared first this window outlives the desk.
    QWidget mainWindow;
    auto d = desk(QStringLiteral("66660000"), 0, &mainWindow);
    ASSERT_TRUE(d);
    type(d.get(), QStringLiteral("BoxCustomer"), QStringLiteral("新'客户"));
    type(d.get(), QStringLiteral("Edit13"), QStringLiteral("66660000"));
    type(d.get(), QStringLiteral("Edit14"), QStringLiteral("13912345678"));
    // Forgets earlier messages, so last() can only be the answer to the press that follows.
    h.clear();
    press(d.get(), QStringLiteral("BitBtn3"));
    EXPECT_EQ(h.last(), QStringLiteral("新增客户成功！")) << h.texts().join('|').toStdString();
    const qint64 id = count("select companyid from aa_company where name = '新''客户' and customer = 1 "
                            "and phone = '66660000' and mobile = '13912345678'");
    // Id 1 is the temporary customer, so a newly added one must lie above it.
    EXPECT_GT(id, 1);
    EXPECT_FALSE(server->scalar("select tablecode from aa_company where companyid = ?", {id}).toString().isEmpty());
    h.clear();
    // The first save leaves the desk tied to the new customer: a second press adds nothing, and
    // the handover below carries the new id rather than 0.
    press(d.get(), QStringLiteral("BitBtn3"));
    EXPECT_EQ(h.last(), QStringLiteral("该客户已存在，不需保存！"));

    press(d.get(), QStringLiteral("BitBtn4")); // 转入事务登记
    const QVariantMap handed = mainWindow.property("CallerData").toMap();
    EXPECT_EQ(handed.value("customerId").toLongLong(), id);
    EXPECT_EQ(handed.value("customerName").toString(), QStringLiteral("新'客户"));
    // The phone and the mobile boxes arrive as one text, joined as callerPhone does it.
    EXPECT_EQ(handed.value("phone").toString(), QStringLiteral("66660000,13912345678"));
    EXPECT_EQ(handed.value("repairId").toLongLong(), 0);

    press(d.get(), QStringLiteral("RadioButton2"));
    h.clear();
    press(d.get(), QStringLiteral("BitBtn3"));
    EXPECT_EQ(h.last(), QStringLiteral("临时客户不需保存！"));
    press(d.get(), QStringLiteral("BitBtn4"));
    EXPECT_EQ(mainWindow.property("CallerData").toMap().value("customerName").toString(), QStringLiteral("临时客户"));
}

// An unknown caller saved as a new customer whose answer is lost after the server wrote
// it, the name corrected before it is saved again: the same save, refused, and one
// customer stands.
TEST_P(CallDesk, ANewCallerChangedAfterItsSavesAnswerWasLostIsNotSavedTwice)
{
    using vendrel::client::testing::LiveServer;
    // The relay stands between client and server and can withhold one answer while the request
    // still reaches the server. Clients are pointed at its port, and the session has to log in
    // again to run through it.
    AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    server->pointClientsAt(relay.port());
    const auto login = [&] { return server->loginAdministrator(*session); };
    ASSERT_TRUE(login());
    QWidget mainWindow;
    auto d = desk(QStringLiteral("66660001"), 0, &mainWindow);
    ASSERT_TRUE(d);
    type(d.get(), QStringLiteral("BoxCustomer"), QStringLiteral("来电客户"));
    type(d.get(), QStringLiteral("Edit13"), QStringLiteral("66660001"));
    // Set only now, after the login and the opening of the desk, so that the answer lost is the
    // one to the save.
    relay.loseAnswerOf(vendrel::AA_MutliTB);
    h.clear();
    press(d.get(), QStringLiteral("BitBtn3"));
    // Makes sure that exactly one answer was lost; without that the second save below would prove
    // nothing.
    ASSERT_EQ(relay.lost(), 1);
    EXPECT_EQ(h.last(), vendrel::client::lostAnswerText());
    EXPECT_EQ(count("select count(*) from aa_company where phone = '66660001'"), 1) << "the server wrote it";
    // A new login gives the session a working connection again; the desk stays open across it and
    // is the same object for both saves.
    ASSERT_TRUE(login());
    type(d.get(), QStringLiteral("BoxCustomer"), QStringLiteral("来电客户王"));
    h.clear();
    press(d.get(), QStringLiteral("BitBtn3"));
    EXPECT_EQ(h.last(), QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！"))
        << h.texts().join('|').toStdString();
    // One row for the phone and none under the corrected name: the second save neither added a
    // customer nor changed the first one.
    EXPECT_EQ(count("select count(*) from aa_company where phone = '66660001'"), 1);
    EXPECT_EQ(count("select count(*) from aa_company where name = '来电客户王'"), 0);
    // The desk goes before the clients are pointed back at the server itself, port 0, so that
    // later tests don't reach for a relay that ends with this one.
    d.reset();
    server->pointClientsAt(0);
}

// Enter walks the desk's boxes to 转入事务登记 and hands nothing over on the way; with the
// temporary customer the locked customer box is passed over.
TEST_P(CallDesk, EnterWalksTheBoxesToTheHandoverButton)
{
    company(QStringLiteral("王五"), QStringLiteral("13912345678"));
    server->exec("update aa_company set phone = '027-55554444,020-66667777' where companyid = 1");
    const qint64 wu = company(QStringLiteral("吴一"), QStringLiteral("020-66667777"));
    struct Case {
        const char *number;
        // Each name is the box that must have the focus after one more Enter. For 55554444, the
        // temporary customer, ComboBox2 leads straight to Edit12, as BoxCustomer is disabled.
        QStringList path; // from Edit1, one Enter each
    } cases[] = {
        {"13912345678",
         {"Edit2", "ComboBox2", "BoxCustomer", "Edit12", "Edit13", "Edit14", "Edit15", "Edit16", "BitBtn4"}},
        {"55554444", {"Edit2", "ComboBox2", "Edit12", "Edit13"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        QWidget mainWindow;
        auto d = desk(QString::fromLatin1(c.number), 0, &mainWindow);
        ASSERT_TRUE(d);
        // Boxes take the keyboard focus only in an active window.
        d->activateWindow();
        auto *number = d->findChild<QLineEdit *>(QStringLiteral("Edit1"));
        number->setFocus();
        QWidget *at = number;
        for (const QString &next : c.path) {
            // keyClick sends the key to the widget it is given, whichever has the focus, so at has
            // to follow the focus after each step.
            QTest::keyClick(at, Qt::Key_Return);
            ASSERT_TRUE(d->focusWidget());
            EXPECT_EQ(d->focusWidget()->objectName().toStdString(), next.toStdString());
            at = d->focusWidget();
        }
        // The property exists only once a handover has set it, so an invalid value means that none
        // took place.
        EXPECT_FALSE(mainWindow.property("CallerData").isValid()) << "no handover by Enter";
        EXPECT_FALSE(d->isMinimized());
    }
}

// Enter in the settings walks 设备类型, 设备线路, 录音路径 and 号码去掉 to 确定 without saving.
TEST_P(CallDesk, EnterWalksTheSettingsToOk)
{
    auto dialog = open<QDialog>(QStringLiteral("TForm_OA_Telconfig"));
    ASSERT_TRUE(dialog);
    dialog->activateWindow();
    QWidget *at = dialog->findChild<QComboBox *>(QStringLiteral("ComboBox3"));
    at->setFocus();
    for (const char *next : {"ComboBox1", "Edit5", "Edit1", "BitBtn4"}) {
        QTest::keyClick(at, Qt::Key_Return);
        ASSERT_TRUE(dialog->focusWidget());
        EXPECT_EQ(dialog->focusWidget()->objectName().toStdString(), std::string(next));
        at = dialog->focusWidget();
    }
    EXPECT_TRUE(dialog->isVisible()) << "Enter before 确定 saves nothing";
    // The file was never there in this test, so it also shows that opening the dialog doesn't
    // create one.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("config.ini"))));
}

TEST_P(CallDesk, TheSettingsDialogShowsTheFileAndOkWritesItKeepingThePort)
{
    const QString ini = m_dir.filePath(QStringLiteral("config.ini"));
    {
        // The inner block matters: QSettings writes its values out when it is destroyed, and the
        // dialog has to find them in the file.
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("Device/Type"), 1);
        s.setValue(QStringLiteral("Device/Head"), 2);
        s.setValue(QStringLiteral("Device/Port"), QStringLiteral("/dev/ttyUSB0"));
    }
    auto dialog = open<QDialog>(QStringLiteral("TForm_OA_Telconfig"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QComboBox *>(QStringLiteral("ComboBox3"))->currentIndex(), 1);
    EXPECT_EQ(text(dialog.get(), QStringLiteral("Edit1")), QStringLiteral("2"));
    EXPECT_FALSE(dialog->findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->isChecked());

    // Queued as the next answer of the folder chooser: 4 characters and 50 more, 54 in all, too
    // long for the setting. The refusal leaves the dialog usable, and the second choice is taken.
    h.files.push_back(QStringLiteral("/录音/") + QString(50, QChar(0x5f55)));
    press(dialog.get(), QStringLiteral("SpeedButton1"));
    EXPECT_EQ(h.last(), QStringLiteral("路径太长，请重新选择！"));
    h.files.push_back(QStringLiteral("/var/录音"));
    press(dialog.get(), QStringLiteral("SpeedButton1"));
    // The folder chosen has no slash at its end; the dialog adds one, and the path is stored in
    // that form.
    EXPECT_EQ(text(dialog.get(), QStringLiteral("Edit5")), QStringLiteral("/var/录音/"));

    tick(dialog.get(), QStringLiteral("CheckBox1"), true);
    dialog->findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setCurrentIndex(1);
    // Not a number: it is saved as 0 in place of the 2 read from the file.
    type(dialog.get(), QStringLiteral("Edit1"), QStringLiteral("x"));
    press(dialog.get(), QStringLiteral("BitBtn4"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    QSettings s(ini, QSettings::IniFormat);
    EXPECT_TRUE(s.value(QStringLiteral("Device/Start")).toBool());
    EXPECT_EQ(s.value(QStringLiteral("Device/Line")).toInt(), 1);
    EXPECT_EQ(s.value(QStringLiteral("Device/Head")).toInt(), 0);
    EXPECT_EQ(s.value(QStringLiteral("Device/Path")).toString(), QStringLiteral("/var/录音/"));
    // Nothing in this test touches the port, so it must come through the save unchanged.
    EXPECT_EQ(s.value(QStringLiteral("Device/Port")).toString(), QStringLiteral("/dev/ttyUSB0"));
}

// A config.ini that cannot be written (here a folder stands in its place) is told, and the
// dialog stays open: it was accepted as saved with nothing on disk.
TEST_P(CallDesk, SettingsThatCannotBeWrittenAreToldAsNotSaved)
{
    // A folder of that name can't be opened as a file by any user, so the save fails even where
    // the tests run with full rights, which a mere read-only file would not ensure.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("config.ini")));
    auto dialog = open<QDialog>(QStringLiteral("TForm_OA_Telconfig"));
    ASSERT_TRUE(dialog);
    tick(dialog.get(), QStringLiteral("CheckBox1"), true);
    h.clear();
    press(dialog.get(), QStringLiteral("BitBtn4"));
    EXPECT_EQ(h.last(), QStringLiteral("保存失败！"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
}

TEST_P(CallDesk, TheSettingsNeedTheChangeRight)
{
    // The operator is given this single right: it is enough to open the dialog, as the next check
    // shows, but not to save from it.
    loginOperator({QStringLiteral("2400502")});
    auto dialog = open<QDialog>(QStringLiteral("TForm_OA_Telconfig"));
    ASSERT_TRUE(dialog);
    tick(dialog.get(), QStringLiteral("CheckBox1"), true);
    h.clear();
    press(dialog.get(), QStringLiteral("BitBtn4"));
    EXPECT_EQ(h.last(), QStringLiteral("您没有此项权限，请联系管理员！"));
    EXPECT_TRUE(dialog->isVisible());
    // The right is checked before anything is written, so a refused save leaves no file.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("config.ini"))));
}

// Instantiates the parameterised tests above for the live backends; a TEST_P without an
// instantiation doesn't run.
VENDREL_LIVE_BACKENDS(CallDesk);

} // namespace
