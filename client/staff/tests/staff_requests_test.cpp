// SPDX-License-Identifier: GPL-3.0-or-later
// What the staff forms decide without widgets: the save's checks and lists, the
// leave rules of amounts and discounts, the formula dialogs' substitution and scans,
// the birthday reminder's condition and colour, and the password reset's log text.
#include "client/staff/formuladialog.h"
#include "client/staff/staffdirectory.h"
#include "client/staff/staffsave.h"

#include <gtest/gtest.h>

using namespace vendrel::client::staff;

namespace {

// Builds a complete record for the cases: each column of staffColumns() is present and null at
// first, then the common defaults are set, then the case's own values. A case therefore names only
// what it is about.
StaffRecord member(std::initializer_list<std::pair<const char *, QString>> values)
{
    StaffRecord r;
    for (const StaffColumn &c : staffColumns())
        r.insert(QString::fromLatin1(c.column), QString());
    // These flags start at "0" but checkingin starts at "1". The insert cases below leave out
    // flags that still hold these values.
    for (const char *flag : {"technician", "salesman", "qc", "visit", "sign", "useflag", "loginflag"})
        r[QString::fromLatin1(flag)] = "0";
    r["checkingin"] = "1";
    r["sex"] = "0";
    r["education"] = "本科";
    r["departmentid"] = r["dispatchgradeid"] = "0";
    r["absepay"] = r["subsidy"] = "0";
    r["lowdisc1"] = r["lowdisc2"] = "1";
    r["name"] = "张三";
    // Applied last, so a case can replace any default, including the name with an empty one.
    for (const auto &[k, v] : values)
        r[QString::fromLatin1(k)] = v;
    return r;
}

} // namespace

// Null columns and a department of 0 are left out, while texts are quoted and numbers are not.
// Flags are sent only when they leave their usual value: technician "1" goes out as -1 and
// checkingin "0" as 0, but checkingin "1" is omitted.
TEST(StaffSave, ANewMemberSendsWhatItHolds)
{
    // With autoCode and a null code, tablecode is appended to the columns without a matching
    // value: nine columns stand against eight values, so the caller has to supply the last one. A
    // code of two spaces counts as held and is sent unchanged in its usual place.
    const QString defaults = "name,namecode,sex,education,absepay,subsidy,lowdisc1,lowdisc2";
    const QString values = "'张三','ZS','0','本科',0,0,1,1";
    struct Case {
        StaffRecord r;
        bool autoCode;
        QString columns, values;
    } cases[] = {
        {member({}), true, defaults + ",tablecode", values},
        {member({}), false, defaults, values},
        {member({{"tablecode", "A01"}}), true, "name,namecode,tablecode,sex,education,absepay,subsidy,lowdisc1,lowdisc2",
         "'张三','ZS','A01','0','本科',0,0,1,1"},
        {member({{"tablecode", "  "}}), true, "name,namecode,tablecode,sex,education,absepay,subsidy,lowdisc1,lowdisc2",
         "'张三','ZS','  ','0','本科',0,0,1,1"},
        {member({{"checkingin", "0"}, {"technician", "1"}, {"departmentid", "5"}, {"birthday", "1990-01-02"}}), false,
         "name,namecode,birthday,sex,education,departmentid,absepay,subsidy,lowdisc1,lowdisc2,technician,checkingin",
         "'张三','ZS','1990-01-02','0','本科',5,0,0,1,1,-1,0"},
        {member({{"name", "O'Brien"}, {"rpformula", "<业务总额>*0.1"}, {"absepay", "1.50"}}), false,
         defaults + ",rpformula", "'O''Brien','O''Brien','0','本科',1.5,0,1,1,'<业务总额>*0.1'"},
    };
    // Both lists are compared as whole strings, so the order of columns is part of the
    // expectation. The O'Brien case also shows doubled quotes, a Latin name kept whole as its own
    // namecode, and 1.50 shortened to 1.5.
    for (const Case &c : cases) {
        const InsertLists l = staffInsertLists(c.r, c.autoCode);
        EXPECT_EQ(l.columns, c.columns);
        EXPECT_EQ(l.values, c.values);
    }
    // Without a stored record the duplicate test always goes by the code, with its quote doubled.
    EXPECT_EQ(staffDuplicateCondition(member({{"tablecode", "A'1"}}), nullptr), "tablecode='A''1'");
}

// Each kind of column has its own cleared form: an emptied birthday becomes NULL, a department set
// back to 0 becomes null, and an emptied remark becomes ''. Amounts are compared as numbers, so
// "5.0" against a stored "5" sends nothing. A changed name also sends a new namecode.
TEST(StaffSave, AChangeSendsWhatDiffersFromTheSnapshot)
{
    const StaffRecord stored = member({{"tablecode", "A01"}, {"birthday", "1990-01-02"}, {"departmentid", "5"},
                                       {"absepay", "5"}, {"remark", "老员工"}});
    struct Case {
        StaffRecord now;
        QString set;
    } cases[] = {
        {stored, ""},
        {member({{"tablecode", "A01"}, {"birthday", "1990-01-02"}, {"departmentid", "5"}, {"absepay", "5.0"},
                 {"remark", "老员工"}}),
         ""},
        {member({{"tablecode", "A01"}, {"departmentid", "5"}, {"absepay", "5"}, {"remark", "老员工"}}), "birthday=NULL"},
        {member({{"tablecode", "A01"}, {"birthday", "1990-01-02"}, {"absepay", "5"}, {"remark", "老员工"}}),
         "departmentid=null"},
        {member({{"tablecode", "A01"}, {"birthday", "1990-01-02"}, {"departmentid", "5"}, {"absepay", "5"}}),
         "remark=''"},
        {member({{"name", "李'四"}, {"tablecode", "A01"}, {"birthday", "1990-01-02"}, {"departmentid", "5"},
                 {"absepay", "5"}, {"remark", "老员工"}, {"checkingin", "0"}, {"useflag", "1"}}),
         "name='李''四',namecode='L''S',checkingin=0,useflag=-1"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(staffSetList(c.now, stored), c.set);
        // sameRecord and staffSetList must agree: a record counts as unchanged exactly when its
        // set list is empty. If they drifted apart, a form could report a change with nothing to
        // send, or miss one.
        EXPECT_EQ(sameRecord(c.now, stored), c.set.isEmpty()) << c.set.toStdString();
    }
    StaffRecord recoded = stored;
    recoded["tablecode"] = "B'2";
    // With the code unchanged the condition does not mention the code at all, so the member's own
    // row is not found as a duplicate of itself. Only a new code brings the code test back.
    EXPECT_EQ(staffDuplicateCondition(stored, &stored), "staffid<0");
    EXPECT_EQ(staffDuplicateCondition(recoded, &stored), "tablecode='B''2'");
    EXPECT_EQ(staffSetList(recoded, stored), "tablecode='B''2'");
    // Sex is a quoted text although it holds a digit, while amounts and discounts go out as bare
    // numbers without trailing zeros. The parts follow column order.
    StaffRecord paid = stored;
    paid["sex"] = "1";
    paid["absepay"] = "6.50";
    paid["lowdisc1"] = "0.8";
    EXPECT_EQ(staffSetList(paid, stored), "sex='1',absepay=6.5,lowdisc1=0.8");
}

// An empty message means the record passed. Texts are measured in bytes, two for a Chinese
// character: 25 of them fill the name's 50 bytes and 26 are refused, and five fill the zip's 10
// bytes just as ten digits would. Lengths are checked before numbers, so the overlong place is
// reported although absepay is "abc" as well.
TEST(StaffSave, ChecksRunInOrderAndCountBytes)
{
    struct Case {
        StaffRecord r;
        int mode;
        bool autoCode;
        QString message, control;
        int page;
    } cases[] = {
        {member({{"name", ""}}), 0, true, "姓名不能为空！", "Edit3", -1},
        {member({{"name", QString(25, QChar(0x5F20))}}), 0, true, "", "", -1},
        {member({{"name", QString(26, QChar(0x5F20))}}), 0, true, "姓名太长，请重新输入！", "Edit3", -1},
        {member({}), 0, false, "员工编号不能为空！", "Edit1", -1},
        {member({{"tablecode", " "}}), 1, true, "员工编号不能为空！", "Edit1", -1},
        {member({{"tablecode", QString(26, QChar(0x7F16))}}), 0, true, "员工编号太长，请重新输入！", "Edit1", -1},
        {member({{"zip", QString(5, QChar(0x5317))}}), 0, true, "", "", -1},
        {member({{"zip", QString(11, QChar('1'))}}), 0, true, "邮编太长，请重新输入！", "Edit12", 0},
        {member({{"e_mail", QString(101, QChar('m'))}}), 0, true, "E_MAIL太长，请重新输入！", "Edit14", 0},
        {member({{"absepay", "abc"}, {"place", QString(51, QChar('x'))}}), 0, true, "籍贯太长，请重新输入！", "Edit2", 0},
        {member({{"absepay", "abc"}}), 0, true, "底薪应为数字，请重新输入！", "Edit6", 0},
        {member({{"subsidy", ""}}), 0, true, "津贴应为数字，请重新输入！", "Edit7", 0},
    };
    // In mode 0 autoCode excuses a missing code, as the 25-character name shows; in mode 1 a blank
    // code is refused even with autoCode set. Name and code problems carry page -1, the other
    // fields here page 0.
    for (const Case &c : cases) {
        const StaffCheck k = checkStaff(c.r, c.mode, c.autoCode);
        EXPECT_EQ(k.message, c.message);
        EXPECT_EQ(k.control, c.control) << c.message.toStdString();
        EXPECT_EQ(k.page, c.page) << c.message.toStdString();
    }
}

// Text that is no number falls back to 0 for an amount and to 1 for a discount. A negative amount
// is kept but a negative discount becomes 1, while a discount of 0 stays. Thousands commas are
// dropped and full-width digits become plain ones; "12元" is refused whole, not read as 12.
TEST(StaffSave, LeaveRulesOfAmountsAndDiscounts)
{
    const std::tuple<QString, QString, QString> cases[] = {
        // typed, amount kept, discount kept
        {"12.5", "12.5", "12.5"}, {"abc", "0", "1"},         {"-3", "-3", "1"},        {"0", "0", "0"},
        {"", "0", "1"},           {"1,200", "1200", "1200"}, {"０．８", "0.8", "0.8"}, {"12元", "0", "1"},
    };
    for (const auto &[typed, amount, discount] : cases) {
        EXPECT_EQ(amountText(typed), amount) << typed.toStdString();
        EXPECT_EQ(discountText(typed), discount) << typed.toStdString();
    }
}

// The two scans after the substitution, over the Part's cases: a double-byte
// character is named before any other illegal one; a variable of another dialog is
// left as Chinese text.
TEST(FormulaCheck, SubstitutionAndScansNameTheFirstIllegalCharacter)
{
    // The first message is for double-byte characters and the second for all other illegal ones;
    // %1 takes the character found.
    const QString illegalChar = "您输入的提成公式含有非法字符【%1】，请重新输入！";
    const QString illegalOp = "您输入的提成公式含有非法运算符【%1】，请重新输入！";
    struct Case {
        int kind;
        QString formula, message;
    } cases[] = {
        {0, "<制单人>*<保外单>*<业务总额>*0.05", ""},
        {kEngineeringFormula, "<制单人>*<保外单>*<业务总额>*0.05", illegalChar.arg("保")},
        {0, "<合同金额>*0.1", illegalChar.arg("合")},
        {kEngineeringFormula, "[<合同金额>-{<设备成本>*2}]*0.1", ""},
        {0, "<销售出库>*0.1", ""}, // a disabled button's variable passes the client
        {0, "<业务总额> *0.1", illegalOp.arg(" ")},
        {0, "<业务总额>\r\n*0.1", illegalOp.arg("\r")},
        {0, "<业务总额>*5%", illegalOp.arg("%")},
        {0, "<业务总额>x0.05", illegalOp.arg("x")},
        {0, "x<业务金额>", illegalChar.arg("业")},
        {0, "（1+2）", illegalChar.arg("（")},
        {0, "<>*2", illegalOp.arg("<")},
        {0, "<*2", illegalOp.arg("<")},
        {0, "<业务总额", illegalChar.arg("业")},
        {2, "<业务毛利>*0.05+<产品明细>", ""},
    };
    // The order matters: trimming takes off only the ends, so a line break inside still reaches
    // the scan. Substitution then turns known variables into numbers, and what is left is
    // screened. "<业务总额>*5%" becomes "0.1*5%", where only the % is refused; in "x<业务金额>" the
    // unknown variable stays, and 业 is named before the earlier x.
    for (const Case &c : cases)
        EXPECT_EQ(screenFormula(substituteVariables(trimFormula(c.formula), c.kind)), c.message)
            << c.formula.toStdString();
    EXPECT_EQ(trimFormula(" \t<业务总额>*2\r\n"), "<业务总额>*2");
    // Every occurrence is replaced, not just the first.
    EXPECT_EQ(substituteVariables("<业务总额>*<业务总额>", 0), "0.1*0.1");
}

// A variable directly against a digit or a point becomes part of a number once it is
// replaced; one of another dialog is not looked at (the scans refuse it), nor a number
// behind a bracket (the server refuses "(0.1)5").
TEST(FormulaCheck, AVariableAgainstANumberIsFound)
{
    // With 0.1 put in for the variable, "5<业务总额>" would read "50.1", which has only legal
    // characters, so the scans alone would let it pass. Two variables side by side are not
    // reported here.
    const std::tuple<int, QString, bool> cases[] = {
        {0, "5<业务总额>", true},
        {0, "<业务总额>5", true},
        {0, "<业务总额>.5", true},
        {0, "0.<制单人>", true},
        {0, "<制单人>*<业务总额>*0.05", false},
        {0, "(<业务总额>)5", false},
        {0, "<业务总额><业务毛利>", false},
        {0, "<合同金额>5", false},
        {kEngineeringFormula, "<合同金额>5", true},
        {2, "<业务总额>*2+<销售退货>1", true},
        {0, "<业务总额>*2+<业务总额>1", true}, // a later occurrence of the same variable
    };
    for (const auto &[kind, formula, against] : cases)
        EXPECT_EQ(variableAgainstNumber(formula, kind), against) << formula.toStdString();
}

// The variable buttons per kind: 30 for repair, 28 for installation, the 7 of sales,
// the 23 of the engineering dialog.
TEST(FormulaCheck, EachKindEnablesItsVariables)
{
    // Kind 9 gets the same count as sales.
    for (const auto &[kind, enabled] : {std::pair{0, 30}, {1, 28}, {2, 7}, {9, 7}, {kEngineeringFormula, 23}}) {
        int n = 0;
        // The list for a kind can also hold variables that are not enabled for it, so its length
        // would not do as the count.
        for (const FormulaVariable &v : formulaVariables(kind))
            n += variableEnabled(v, kind) ? 1 : 0;
        EXPECT_EQ(n, enabled) << kind;
    }
    QStringList sales;
    for (const FormulaVariable &v : formulaVariables(2))
        if (variableEnabled(v, 2))
            sales << QString::fromUtf16(v.caption);
    // The captions are expected in the order of the list, not just as a set.
    EXPECT_EQ(sales, (QStringList{"制单人", "业务员", "销售出库", "销售退货", "业务总额", "业务毛利", "产品明细"}));
}

TEST(StaffDirectory, BirthdayConditionColourAndResetLog)
{
    // The birthday is moved into the year of today and also into the year of the window's last
    // day, for windows that cross New Year. On 2026-12-30 with 5 days, a birthday of 1990-01-02
    // becomes 2026-01-02, outside the window, and then 2027-01-02, inside it.
    EXPECT_EQ(birthdayCondition(5),
              " a.birthday is not null and a.useflag=0 and (dateadd(year,datediff(year,a.birthday,convert(varchar,"
              "getdate(),23)),a.birthday) between convert(varchar,getdate(),23) and convert(varchar,getdate()+5,23) or "
              "dateadd(year,datediff(year,a.birthday,convert(varchar,getdate()+5,23)),a.birthday) between "
              "convert(varchar,getdate(),23) and convert(varchar,getdate()+5,23))");
    // A negative number of days counts as 0, which leaves today alone.
    EXPECT_EQ(birthdayCondition(-3), birthdayCondition(0));
    // A year holds every birthday: a longer window, up to the largest integer, is a year.
    EXPECT_EQ(birthdayCondition(400), birthdayCondition(365));
    EXPECT_EQ(birthdayCondition(2147483647), birthdayCondition(365));
    // Month and day must both match, whatever the year; a null birthday never matches.
    const std::tuple<QDate, QDate, bool> days[] = {
        {QDate(1990, 1, 2), QDate(2026, 1, 2), true},
        {QDate(1990, 1, 2), QDate(2026, 1, 3), false},
        {QDate(1992, 2, 29), QDate(2028, 2, 29), true},
        {QDate(), QDate(2026, 1, 2), false},
    };
    for (const auto &[born, today, red] : days)
        EXPECT_EQ(birthdayIsToday(born, today), red) << born.toString().toStdString();
    // The flag chooses the wording: true names only the operator, false also names the member
    // whose password was reset.
    EXPECT_EQ(passwordResetLog("王五", "王五", true), "【王五】初始化了登录密码");
    EXPECT_EQ(passwordResetLog("王五", "赵六", false), "【王五】初始化了【赵六】的登录密码");
}
