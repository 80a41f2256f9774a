// SPDX-License-Identifier: GPL-3.0-or-later
// The company save's lists and checks without a server: what a new customer or
// logistics company sends, what a change sends, and which check stops a save.
#include "client/customers/companysave.h"

#include "client/common/clock.h"

#include <gtest/gtest.h>

// GoogleTest finds this printer through the namespace of its argument, so it stands in the global
// one beside QString. Within the unnamed namespace below that lookup would miss it, and failures
// would not show the text in quotes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace vendrel::client::customers;

namespace {

// The expected dates and stamps further down spell this moment out as '2026-03-04' and '2026-03-04
// 10:20:30', so a change here must be made there too.
const QDateTime kNow(QDate(2026, 3, 4), QTime(10, 20, 30));

// GoogleTest builds a new fixture for each test, so the stopped clock is set up before the test
// body runs and ends with it.
class CompanySave : public ::testing::Test {
protected:
    // A customer as a new editor holds it, with the given values.
    static CompanyRecord customer(const CompanyRecord &values = {})
    {
        // Each column of the customer kind first gets a starting text by its type: "1" for a
        // discount, "0" for an amount, id or flag, otherwise empty. A test then names just the
        // values it is about.
        CompanyRecord r;
        for (const CompanyColumn &c : customerKind().columns)
            r.insert(c.column, c.kind == CompanyColumnKind::Discount ? "1"
                               : c.kind == CompanyColumnKind::Amount || c.kind == CompanyColumnKind::Id ||
                                       c.kind == CompanyColumnKind::Flag
                                   ? "0"
                                   : "");
        // These two differ from the plain starting texts, which is why the insert test below
        // expects sprice 2 and visit -1 without setting either.
        r.insert("sprice", "2");
        r.insert("visit", "1");
        // The caller's values go in last, so they replace any starting text, sprice and visit
        // included.
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            r.insert(it.key(), it.value());
        return r;
    }

private:
    // Holds the client's clock at kNow for as long as the fixture lives; without it the stamps in
    // the lists could not be compared with fixed text.
    vendrel::client::ClockStandsStill m_clock{kNow};
};

TEST_F(CompanySave, ChecksStopTheSaveWithTheirMessageAndPlace)
{
    // Fifty wide characters are the longest full name that passes; one more is refused.
    const QString fifty = QString(50, QChar(0x5BA2));
    struct Case {
        const char *what;
        CompanyRecord values;
        int mode;
        bool autoCode;
        const char *message; // "" passes
        const char *control;
        // Compared only when a message is expected; -1 stands where the check names no page.
        int page;
    };
    // Limits are tried from both sides where it matters: 2000 wide characters count as 4000 bytes
    // and pass, one "x" more makes 4001 and fails. A blank code passes only in mode 0 with a drawn
    // code; in mode 1 it is refused even though autoCode is true.
    const Case cases[] = {
        {"no full name", {{"tablecode", "K1"}}, 0, true, "客户全称不能为空！", "Edit1", -1},
        {"full name of 51 wide characters", {{"fullname", fifty + QChar(0x5BA2)}}, 0, true, "客户全称太长，请重新输入！",
         "Edit1", -1},
        {"full name of 50 wide characters, code drawn", {{"fullname", fifty}}, 0, true, "", "", -1},
        {"empty code, no drawn code", {{"fullname", "甲"}}, 0, false, "客户编号不能为空！", "Edit2", -1},
        {"blank code of a change", {{"fullname", "甲"}, {"tablecode", "   "}}, 1, true, "客户编号不能为空！", "Edit2", -1},
        {"blank code of a new customer, code drawn", {{"fullname", "甲"}, {"tablecode", "  "}}, 0, true, "", "", -1},
        {"fax of 21 bytes", {{"fullname", "甲"}, {"fax", QString(21, 'x')}}, 0, true, "传真太长，请重新输入！", "Edit7", 0},
        {"bank of 101 bytes", {{"fullname", "甲"}, {"bank", QString(101, 'x')}}, 0, true, "开户银行太长，请重新输入！",
         "Edit15", 1},
        {"terms of 4001 bytes", {{"fullname", "甲"}, {"content", QString(2000, QChar(0x5408)) + "x"}}, 0, true,
         "合同条款太长，请重新输入！", "Memo1", 4},
        {"terms of 4000 bytes", {{"fullname", "甲"}, {"content", QString(2000, QChar(0x5408))}}, 0, true, "", "", -1},
        {"user field 3", {{"fullname", "甲"}, {"userdef3", QString(51, 'x')}}, 0, true, "客户自定义3太长，请重新输入！",
         "ZDY3", 2},
    };
    for (const Case &c : cases) {
        const CompanyCheck got = checkCompany(customerKind(), customer(c.values), c.mode, c.autoCode);
        EXPECT_EQ(got.message, QString(c.message)) << c.what;
        EXPECT_EQ(got.control, QString(c.control)) << c.what;
        if (*c.message)
            EXPECT_EQ(got.page, c.page) << c.what;
    }
    // The logistics company's own captions and its wider fax.
    CompanyRecord express = {{"fullname", "乙"}, {"tablecode", ""}, {"fax", QString(50, 'x')}};
    // The 50-byte fax raises nothing here, while a customer's is refused at 21 bytes. The same
    // record passes on the next line, so the missing code is its sole fault.
    EXPECT_EQ(checkCompany(logisticsKind(), express, 0, false).message, "物流编号不能为空！");
    EXPECT_TRUE(checkCompany(logisticsKind(), express, 0, true).message.isEmpty());
    express.insert("fullname", "");
    EXPECT_EQ(checkCompany(logisticsKind(), express, 0, true).message, "物流全称不能为空！");
}

TEST_F(CompanySave, NewCustomerSendsWhatIsFilledAndLeavesTheCodeToTheServer)
{
    const CompanyRecord r = customer({{"fullname", "O'K 公司"},
                                      {"name", "O'K"},
                                      {"areaid", "7"},
                                      {"creditamount", "0"},
                                      {"srate1", "0.85"},
                                      {"memberflag", "1"},
                                      {"birthday", "1980-02-29"}});
    // Zero amounts, empty texts and discounts still at 1 are left out. The name brings namecode
    // with it, and the drawn code's column comes last, after the stamps.
    const CompanyInsert drawn = companyInsertLists(customerKind(), r, true);
    EXPECT_EQ(drawn.columns, "name,namecode,fullname,areaid,birthday,sprice,srate1,visit,memberflag,customer,startdate,"
                             "updatetime,updateopid,tablecode");
    // Only the start is compared, since the operator and the drawn code follow. Ticked flags go
    // out as -1, but the customer role as 1.
    EXPECT_TRUE(drawn.values.startsWith("'O''K','O''K','O''K 公司',7,'1980-02-29',2,0.85,-1,-1,1,'2026-03-04',"
                                        "'2026-03-04 10:20:30',"))
        << drawn.values.toStdString();
    // A typed code is sent and nothing is drawn; a code of blanks counts as empty.
    CompanyRecord typed = r;
    typed.insert("tablecode", "O'K1");
    EXPECT_TRUE(companyInsertLists(customerKind(), typed, true).columns.startsWith("name,namecode,tablecode,fullname"));
    EXPECT_FALSE(drawsCode(typed, true));
    EXPECT_EQ(companyDuplicateCondition(typed, nullptr), "tablecode='O''K1'");
    typed.insert("tablecode", "  ");
    EXPECT_TRUE(drawsCode(typed, true));
    EXPECT_TRUE(companyInsertLists(customerKind(), typed, true).columns.endsWith(",updateopid,tablecode"));
    // With drawing turned off, even a blank code is not drawn.
    EXPECT_FALSE(drawsCode(typed, false));
}

TEST_F(CompanySave, ChangeSendsTheChangedColumnsThenTheStamps)
{
    const CompanyRecord loaded = customer({{"fullname", "甲"},
                                           {"tablecode", "K1"},
                                           {"name", "甲"},
                                           {"areaid", "5"},
                                           {"birthday", "1990-01-02"},
                                           {"srate1", "0.9"}});
    struct Case {
        const char *what;
        CompanyRecord change;
        const char *set; // before the stamps
    };
    // Values are compared by meaning: "0.90" against the loaded "0.9" sets nothing. A cleared id
    // or date becomes NULL, and a new name also rewrites namecode.
    const Case cases[] = {
        {"member flag ticked", {{"memberflag", "1"}}, "memberflag=-1"},
        {"area cleared", {{"areaid", "0"}}, "areaid=NULL"},
        {"birthday cleared", {{"birthday", ""}}, "birthday=NULL"},
        {"discount typed in another form", {{"srate1", "0.90"}}, ""},
        {"short name", {{"name", "乙'丙"}}, "name='乙''丙',namecode='Y''B'"},
        {"code", {{"tablecode", "K2"}}, "tablecode='K2'"},
    };
    for (const Case &c : cases) {
        CompanyRecord now = loaded;
        for (auto it = c.change.constBegin(); it != c.change.constEnd(); ++it)
            now.insert(it.key(), it.value());
        const QString set = companySetList(customerKind(), now, loaded);
        // Ends before the operator's id, which this test does not fix.
        const QString stamps = "updatetime='2026-03-04 10:20:30',updateopid=";
        EXPECT_TRUE(set.startsWith(QString(c.set) + (*c.set ? "," : "") + stamps)) << c.what << ": " << set.toStdString();
        // The stamps are in the list even when nothing changed, so an empty list cannot signal an
        // unchanged company; sameCompany does.
        EXPECT_EQ(sameCompany(customerKind(), now, loaded), !*c.set) << c.what;
    }
    CompanyRecord recoded = loaded;
    // An unchanged code must not be searched for, or the company would match its own row.
    EXPECT_EQ(companyDuplicateCondition(recoded, &loaded), "companyid<0");
    recoded.insert("tablecode", "K'2");
    EXPECT_EQ(companyDuplicateCondition(recoded, &loaded), "tablecode='K''2'");
}

TEST_F(CompanySave, NumberBoxesAreRepairedNotRefused)
{
    CompanyRecord r = customer({{"srate1", "abc"}, {"srate2", "0.5"}, {"creditamount", "x"}, {"creditdays", "1.5"}});
    // Works on the record in place. Day count "1.5" becomes 0, not 1, while the readable "0.5" is
    // kept.
    repairNumbers(customerKind(), r);
    EXPECT_EQ(r.value("srate1"), "1");
    EXPECT_EQ(r.value("srate2"), "0.5");
    EXPECT_EQ(r.value("creditamount"), "0");
    EXPECT_EQ(r.value("creditdays"), "0");
    // Left in the box: a negative discount is 1, a negative or broken day count 0.
    EXPECT_EQ(discountText("-0.5"), "1");
    EXPECT_EQ(discountText("0.85"), "0.85");
    // Full-width digits and point come back in plain ones.
    EXPECT_EQ(discountText("０．８５"), "0.85");
    EXPECT_EQ(daysText("1,200"), "1200");
    EXPECT_EQ(daysText("-3"), "0");
    EXPECT_EQ(daysText("30"), "30");
}

TEST_F(CompanySave, NewLogisticsCompanyIsNamedALogisticsCompany)
{
    // Here customer is an ordinary ticked flag, sent as -1, while express is added as the
    // company's own role with 1; the zero values are left out.
    const CompanyRecord r = {{"fullname", "快运"}, {"tablecode", ""}, {"customer", "1"}, {"creditamount", "0"},
                             {"creditdays", "0"}, {"useflag", "0"}};
    const CompanyInsert lists = companyInsertLists(logisticsKind(), r, true);
    EXPECT_EQ(lists.columns, "fullname,customer,express,startdate,updatetime,updateopid,tablecode");
    EXPECT_TRUE(lists.values.startsWith("'快运',-1,1,'2026-03-04',")) << lists.values.toStdString();
}

} // namespace
