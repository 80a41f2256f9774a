// SPDX-License-Identifier: GPL-3.0-or-later
// The staff record on both backends: the staff editor's multi-table save with the
// rules of the staff tables (formulas by kind, byte limits, discounts, the salesman
// release of a leaving member, a non-administrator's own login flag and lists, a
// drawn code), deletes refused for oneself and for members still named, the price
// kinds, the queries of the staff editor and the technician picker with the scope the
// server adds, and the birthday reminder's condition on a given day.
#include "common/protocol.h"
#include "server/core/gatecache.h"
#include "server/core/session.h"
#include "server/core/testing/jpegsample.h"
#include "server/core/testing/methodtest.h"
#include "server/queries/catalogue.h"

#include <QDate>
#include <functional>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kFormulaInvalid = QStringLiteral("您输入的提成公式有误，请重新输入！");

// The detail lists of one save, in the order of the staff editor's four lists.
struct Lists {
    QStringList insCounts{"0", "0", "0", "0", ""}, ins;
    QStringList delCounts{"0", "0", "0", "0", ""}, del;
};

class StaffTest : public MethodTest {
protected:

    static Lists storeRow(qint64 store)
    {
        Lists l;
        l.insCounts[1] = "1";
        l.ins = {"storeid", QString::number(store), "staffstoreid=0", "", "staffstoreid", ""};
        return l;
    }
    Answer multi(int updateFlag, int updateMaster, const QStringList &create, const QStringList &master,
                 const QStringList &update, const Lists &l)
    {
        QVariantList args{updateFlag,
                          updateMaster,
                          texts({"", "", "", "", "", ""}),
                          QVariant(),
                          texts(create),
                          texts(master),
                          texts(update),
                          4,
                          texts({"aa_staffauthority", "aa_staffstore", "aa_staffprice", "aa_staffdepartment", ""}),
                          texts(l.insCounts),
                          texts(l.ins),
                          texts({"0", "0", "0", "0", ""}),
                          texts({""}),
                          texts(l.delCounts),
                          texts(l.del),
                          QVariant()};
        return call(AA_MutliTB, std::move(args));
    }
    // A new member through the editor's save: columns and values, a typed code.
    Answer insertStaff(const QString &code, const QString &columns, const QString &values, const Lists &l = {})
    {
        return multi(0, 0, {"0", "4", "1"},
                     {"aa_staff", "name,namecode,tablecode," + columns, "'新员工','XYG','" + code + "'," + values,
                      "tablecode='" + code + "'", "编号", "staffid", "0", ""},
                     {}, l);
    }
    Answer changeStaff(qint64 id, const QString &set, const Lists &l = {})
    {
        const QString own = QStringLiteral("staffid=%1").arg(id);
        return multi(1, set.isEmpty() ? 0 : 1, {}, {},
                     {"aa_staff", set, own, "staffid<0", own, "staffid", QString::number(id), ""}, l);
    }

    qint64 member(const QString &code, const QString &extraColumns = {}, const QVariantList &extra = {})
    {
        QString cols = "tablecode, name, loginflag";
        QString marks = "?, ?, 1";
        for (const QString &c : extraColumns.split(',', Qt::SkipEmptyParts)) {
            cols += ", " + c;
            marks += ", ?";
        }
        return acc().insert("insert into aa_staff (" + cols + ") values (" + marks + ")", QVariantList{code, code} + extra,
                            "staffid");
    }
    qint64 store(const QString &name)
    {
        return acc().insert("insert into aa_store (name) values (?)", {name}, "storeid");
    }
    // The rows of a numbered query as the session's operator.
    RowPacket query(int number, const QString &condition)
    {
        QVariantList args{texts({"0", "0", QString::number(number), "1", condition}), QVariant()};
        EXPECT_EQ(fx->call(AA_Query, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt;
    }
    static QStringList column(const RowPacket &rows, const QString &field) { return columnTexts(rows, field); }
};

// Each formula column compiles with its own kind's variables; a refused formula stores
// neither the member nor his lists.
TEST_P(StaffTest, FormulaColumnsCompileByKindOrNothingIsStored)
{
    const qint64 main = store("主仓");
    const QString help = QStringLiteral("<制单人>*<保外单>*<业务总额>*0.05");
    struct Case {
        const char *column;
        QString text;
        bool valid;
    } cases[] = {
        {"rpformula", help, true},
        {"isformula", help, true},
        {"epformula", help, false},
        {"ssformula", help, false},
        {"isformula", "<返修单>*2", false},
        {"rpformula", "<销售出库>*<业务总额>*0.01", false},
        {"ssformula", "<销售出库>*<业务总额>*0.01", true},
        {"epformula", "[<合同金额>-{<设备成本>*2}]*0.1", true},
        {"rpformula", "<业务总额>*5%", false},
        {"rpformula", "(1+2]", false},
        {"rpformula", "", true},
    };
    int n = 0, stored = 0;
    for (const Case &c : cases) {
        const QString code = QStringLiteral("F%1").arg(++n);
        const int lines = logLines();
        const Answer a = insertStaff(code, QString::fromLatin1(c.column), "'" + c.text + "'", storeRow(main));
        SCOPED_TRACE(std::string(c.column) + " " + c.text.toStdString());
        EXPECT_EQ(a.status == S_OK_, c.valid) << a.result.join('|').toStdString() << " status " << a.status;
        stored += c.valid ? 1 : 0;
        EXPECT_EQ(count("select count(*) from aa_staff where tablecode=?", {code}), c.valid ? 1 : 0);
        EXPECT_EQ(count("select count(*) from aa_staffstore"), stored);
        if (!c.valid) {
            EXPECT_EQ(a.result.value(0), kFormulaInvalid);
            EXPECT_EQ(logLines(), lines);
        }
    }
    // A change is held to the same rule.
    const qint64 id = count("select staffid from aa_staff where tablecode='F1'");
    EXPECT_EQ(changeStaff(id, "rpformula='0.1*'").result.value(0), kFormulaInvalid);
    EXPECT_EQ(acc().scalar("select rpformula from aa_staff where staffid=?", {id}).toString(), help);
}

// A formula is text that no statement reads: a value that would close its quote, end the
// statement, read a table or call a function the formulas lack is refused, by the gate
// (its default text, one log line) or as no formula of the kind, through the editor's
// save and the catalogue's generic update alike; the member keeps his formula and
// every member stays. A value the gate computes stands as it comes out.
TEST_P(StaffTest, AFormulaIsTextThatNoStatementReads)
{
    const QString kept = QStringLiteral("<技术员>*10");
    const qint64 id = member("H1", "rpformula", {kept});
    const qint64 others = count("select count(*) from aa_staff");
    const struct {
        const char *set;
        const QString *message;
    } cases[] = {
        {"rpformula='1'';delete from aa_staff;--'", &kFormulaInvalid},
        {"rpformula='1';delete from aa_staff", &kSaveFailed},
        {"rpformula=(select max(rpformula) from aa_staff)", &kSaveFailed},
        {"rpformula='<业务总额>*0.1'||';drop table aa_staff'", &kSaveFailed},
        {"rpformula=replace(rpformula,'10','(select 1)')", &kSaveFailed},
        {"rpformula='(select 1)*<业务总额>'", &kFormulaInvalid},
        {"rpformula='abs(<业务总额>)'", &kFormulaInvalid},
        {"rpformula='<业务总额>*0.1;'", &kFormulaInvalid},
        {"rpformula='＜业务总额＞＊０．１'", &kFormulaInvalid},
        {"rpformula='<业务总额>*0.1', isformula='1/0', ssformula='<业务员>*1%'", &kFormulaInvalid},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        const int lines = logLines();
        const Answer a = changeStaff(id, QString::fromUtf8(c.set));
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(a.result.value(0), *c.message);
        EXPECT_EQ(logLines(), lines + (c.message == &kSaveFailed ? 1 : 0));
        EXPECT_EQ(acc().scalar("select rpformula from aa_staff where staffid=?", {id}).toString(), kept);
        EXPECT_EQ(count("select count(*) from aa_staff"), others);
    }
    const QString own = QStringLiteral("staffid=%1").arg(id);
    const Answer generic =
        simple(AA_Update1, {"aa_staff", "rpformula='1'';update aa_staff set name=''x'''", own, "", own, "0", ""});
    EXPECT_NE(generic.status, S_OK_);
    EXPECT_EQ(acc().scalar("select rpformula from aa_staff where staffid=?", {id}).toString(), kept);
    EXPECT_EQ(count("select count(*) from aa_staff where name='x'"), 0);
    // upper() of a formula is that formula.
    ASSERT_EQ(changeStaff(id, "rpformula=upper('<业务总额>*0.1')").status, S_OK_);
    EXPECT_EQ(acc().scalar("select rpformula from aa_staff where staffid=?", {id}).toString(), "<业务总额>*0.1");
}

// Byte limits count GBK bytes on the server too; discounts are never negative; a text
// beyond its column's characters is refused as too long, nothing logged; a value that
// is no number is the clerk's to mend (its own message, nothing logged).
TEST_P(StaffTest, TextsKeepTheirByteLimitsAndDiscountsAreNotNegative)
{
    const qint64 id = member("T1");
    struct Case {
        QString set;
        QString message; // empty: stored
        bool logged = false;
    } cases[] = {
        {"name='" + QString(25, QChar(0x5F20)) + "'", QString()},
        {"name='" + QString(26, QChar(0x5F20)) + "'", "姓名太长，请重新输入！"},
        {"tablecode='" + QString(26, QChar(0x5F20)) + "'", "员工编号太长，请重新输入！"},
        {"e_mail='" + QString(100, QChar('m')) + "'", QString()},
        {"e_mail='" + QString(51, QChar(0x90AE)) + "'", "E_MAIL太长，请重新输入！"},
        {"zip='" + QString(5, QChar(0x5317)) + "'", QString()},
        // Beyond the column's characters: refused before the staff's own byte check.
        {"zip='" + QString(11, QChar('1')) + "'", "输入内容太长，请重新输入！"},
        {"lowdisc1=0,lowdisc2=0.8", QString()},
        {"lowdisc1=-1", "零售折扣不能小于0，请重新输入！"},
        {"lowdisc2=-0.5", "批发折扣不能小于0，请重新输入！"},
        {"absepay='abc'", QStringLiteral("输入的数值不正确，请重新输入！")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        const QString before = acc().scalar("select name from aa_staff where staffid=?", {id}).toString();
        const int lines = logLines();
        const Answer a = changeStaff(id, c.set);
        if (c.message.isEmpty()) {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            continue;
        }
        EXPECT_EQ(a.status, E_FAIL_);
        if (!c.logged)
            EXPECT_EQ(a.result.value(0), c.message);
        EXPECT_EQ(logLines(), lines + (c.logged ? 1 : 0));
        EXPECT_EQ(acc().scalar("select name from aa_staff where staffid=?", {id}).toString(), before);
    }
}

// A member's department and technician grade are ones the editor's lists offer (on
// file, or none): the staff directory's tree and the department scopes go by the
// department. Another is refused as no editor sends it (the default text, one log
// line), the member and his lists unwritten.
TEST_P(StaffTest, AMemberNamesADepartmentAndAGradeOnFile)
{
    const qint64 id = member("T1");
    const qint64 department = acc().insert("insert into aa_department (name) values ('维修部')", {}, "departmentid");
    const qint64 grade = acc().insert("insert into aa_dispatchgrade (name) values ('一级')", {}, "dispatchgradeid");
    const qint64 shelf = store("总仓");
    struct Case {
        QString column, value;
        bool allowed;
    } cases[] = {
        {"departmentid", "99999", false},
        {"dispatchgradeid", "99999", false},
        {"departmentid", QString::number(department), true},
        {"dispatchgradeid", QString::number(grade), true},
        {"departmentid", "0", true},
        // An id below 0 is none of the lists' rows either.
        {"departmentid", "-5", false},
        {"dispatchgradeid", "-1", false},
        {"dispatchgradeid", "null", true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE((c.column + '=' + c.value).toStdString());
        const QString read = QStringLiteral("select coalesce(%1, 0) from aa_staff where staffid=?").arg(c.column);
        const qint64 before = acc().scalar(read, {id}).toLongLong();
        int lines = logLines();
        Answer a = changeStaff(id, c.column + '=' + c.value);
        EXPECT_EQ(a.status == S_OK_, c.allowed) << a.result.value(0).toStdString();
        if (!c.allowed) {
            EXPECT_EQ(a.result.value(0), kSaveFailed);
            EXPECT_EQ(logLines(), lines + 1);
            EXPECT_EQ(acc().scalar(read, {id}).toLongLong(), before);
        }
        const qint64 staff = count("select count(*) from aa_staff"),
                     stores = count("select count(*) from aa_staffstore");
        lines = logLines();
        a = insertStaff(QStringLiteral("N%1").arg(++n), c.column, c.value, storeRow(shelf));
        EXPECT_EQ(a.status == S_OK_, c.allowed) << a.result.value(0).toStdString();
        if (!c.allowed) {
            EXPECT_EQ(a.result.value(0), kSaveFailed);
            EXPECT_EQ(logLines(), lines + 1);
            EXPECT_EQ(count("select count(*) from aa_staff"), staff);
            EXPECT_EQ(count("select count(*) from aa_staffstore"), stores);
        }
    }
}

// Base pay and allowance are the staff directory's: the staff lists that every picker
// reads answer them as none to an operator who may not browse the directory, his
// conditions may not filter by them through any list, and his saves may not write them;
// the directory's holders and administrators read and write them as before.
TEST_P(StaffTest, BasePayIsReadAndWrittenOnlyByTheStaffDirectorysHolders)
{
    const qint64 id = member("P1", "absepay,subsidy", {3000, 200});
    const QString me = QStringLiteral(" a.staffid=%1").arg(id);
    // Both may read the attendance rows (考勤汇总), which join the staff record.
    const qint64 clerk = operatorWith({"0101703", "0101704", "2400402"}, "C1");
    const qint64 holder = operatorWith({"0101702", "0101703", "0101704", "2400402"}, "C2");
    const struct {
        qint64 viewer;
        bool administrator, opened;
    } viewers[] = {{clerk, false, false}, {holder, false, true}, {1, true, true}};
    for (const auto &v : viewers) {
        SCOPED_TRACE(v.viewer);
        actAs(v.viewer, v.administrator);
        for (const int number : {35, 36}) {
            SCOPED_TRACE(number);
            const RowPacket rows = query(number, me);
            ASSERT_EQ(rows.rows.size(), 1);
            EXPECT_EQ(rows.value(0, "name").toString(), QStringLiteral("P1"));
            ASSERT_GE(rows.fieldIndex("absepay"), 0);
            EXPECT_EQ(rows.value(0, "absepay").isNull(), !v.opened);
            EXPECT_EQ(rows.value(0, "subsidy").isNull(), !v.opened);
            if (v.opened)
                EXPECT_DOUBLE_EQ(rows.value(0, "absepay").toDouble(), 3000);
        }
        const struct {
            int number;
            QString condition;
        } filters[] = {
            {35, me + " and a.absepay > 1000"},
            {36, me + " and exists (select 1 from aa_staff s where s.staffid = a.staffid and s.subsidy > 100)"},
            {122, " b.absepay > 1000"},
            {146, " exists (select 1 from aa_staff s where s.staffid = a.staffid and s.absepay > 1)"},
        };
        for (const auto &f : filters) {
            SCOPED_TRACE(f.condition.toStdString());
            fx->session().queryClt = {};
            const int lines = logLines();
            const Answer a = simple(AA_Query, {"0", "0", QString::number(f.number), "1", f.condition});
            EXPECT_EQ(a.status, v.opened ? S_OK_ : E_FAIL_) << fx->errorLogLines().join('\n').toStdString();
            if (!v.opened) {
                EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
                EXPECT_LE(logLines(), lines + 1);
            }
        }
    }
    // The salary sheet's own base pay stays its holders' to filter by.
    actAs(operatorWith({"2401802"}, "C3"));
    query(127, " a.absepay >= 0");

    const struct {
        qint64 writer;
        QString set;
        bool stored;
    } changes[] = {
        {clerk, "absepay=5000", false},
        {clerk, "remark='留任',subsidy=1", false},
        {clerk, "remark='留任'", true},
        {holder, "absepay=5000,subsidy=300", true},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.set.toStdString());
        actAs(c.writer);
        const QVariant pay = acc().scalar("select absepay from aa_staff where staffid=?", {id});
        const int lines = logLines();
        const Answer a = changeStaff(id, c.set);
        if (c.stored) {
            EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
            continue;
        }
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
        EXPECT_EQ(logLines(), lines);
        EXPECT_EQ(acc().scalar("select absepay from aa_staff where staffid=?", {id}), pay);
        EXPECT_EQ(count("select count(*) from aa_staff where remark='留任'"), 0);
    }
    EXPECT_DOUBLE_EQ(acc().scalar("select absepay from aa_staff where staffid=?", {id}).toDouble(), 5000);

    const struct {
        qint64 writer;
        const char *code, *columns, *values;
        bool stored;
    } inserts[] = {
        {clerk, "N1", "absepay,subsidy", "0,0", false},
        {clerk, "N2", "remark", "'新'", true},
        {holder, "N3", "absepay,subsidy", "2500,100", true},
    };
    for (const auto &c : inserts) {
        SCOPED_TRACE(c.code);
        actAs(c.writer);
        const Answer a = insertStaff(c.code, c.columns, c.values);
        EXPECT_EQ(a.status, c.stored ? S_OK_ : E_FAIL_) << fx->errorLogLines().join('\n').toStdString();
        if (!c.stored)
            EXPECT_EQ(a.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
        EXPECT_EQ(count("select count(*) from aa_staff where tablecode=?", {c.code}), c.stored ? 1 : 0);
    }
}

// The customers of a member who leaves lose him as their salesman in the same
// transaction; a refused detail row of the same save rolls that back too.
TEST_P(StaffTest, LeavingReleasesTheSalesmanInTheSameTransaction)
{
    if (!acc().columns("aa_company").contains(QStringLiteral("salesmanid"))) {
        acc().exec("alter table aa_company add column salesmanid integer");
        gatecache::invalidateAll();
    }
    const qint64 a = member("S1"), b = member("S2");
    for (qint64 s : {a, a, b})
        acc().exec("insert into aa_company (name, customer, salesmanid) values ('客户', 1, ?)", {s});
    const qint64 clerk = operatorWith({"0101704"}, "C1");
    actAs(clerk);
    // A new member with the tick set, a member who stays: nobody is released.
    ASSERT_EQ(changeStaff(b, "remark='留任'").status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_company where salesmanid is not null"), 3);

    // A rights-group row is the administrators': the whole save is refused.
    Lists membership;
    membership.insCounts[0] = "1";
    membership.ins = {"authorityid", "1", "staffauthorityid=0", "", "staffauthorityid", ""};
    EXPECT_EQ(changeStaff(a, "useflag=-1", membership).status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from aa_company where salesmanid=?", {a}), 2);
    EXPECT_EQ(count("select useflag from aa_staff where staffid=?", {a}), 0);

    ASSERT_EQ(changeStaff(a, "useflag=-1").status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select count(*) from aa_company where salesmanid=?", {a}), 0);
    EXPECT_EQ(count("select count(*) from aa_company where salesmanid=?", {b}), 1);
    // The generic update releases him as well.
    EXPECT_EQ(simple(AA_Update1, {"aa_staff", "useflag=1", QStringLiteral("staffid=%1").arg(b), "staffid<0",
                                  QStringLiteral("staffid=%1").arg(b), "0"})
                  .status,
              S_OK_);
    EXPECT_EQ(count("select count(*) from aa_company where salesmanid is not null"), 0);
}

// A non-administrator changes other members' login flag and lists, never his own.
TEST_P(StaffTest, ANonAdministratorKeepsHisOwnLoginFlagAndLists)
{
    const qint64 main = store("主仓"), second = store("二仓");
    const qint64 clerk = operatorWith({"0101703", "0101704"}, "C1");
    const qint64 other = member("M1");
    for (qint64 s : {clerk, other})
        acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {s, main});
    const qint64 ownRow = count("select staffstoreid from aa_staffstore where staffid=?", {clerk});
    const qint64 otherRow = count("select staffstoreid from aa_staffstore where staffid=?", {other});
    actAs(clerk);
    struct Case {
        qint64 staff;
        QString set;
        Lists lists;
        QString refusal; // empty: allowed
    };
    Lists addStore = storeRow(second);
    Lists dropOwn, dropOther;
    dropOwn.delCounts[1] = "1";
    dropOwn.del = {QStringLiteral("staffstoreid=%1").arg(ownRow), ""};
    dropOther.delCounts[1] = "1";
    dropOther.del = {QStringLiteral("staffstoreid=%1").arg(otherRow), ""};
    const QString ownFlag = QStringLiteral("不能修改自己的登陆标志！");
    const QString ownLists = QStringLiteral("不能修改自己的可使用仓库、可查询产品价格和可操作业务部门！");
    const Case cases[] = {
        {clerk, "loginflag=0", {}, ownFlag},
        {clerk, "", addStore, ownLists},
        {clerk, "", dropOwn, ownLists},
        {clerk, "remark='自己的备注'", {}, QString()},
        {other, "loginflag=0", {}, QString()},
        {other, "", addStore, QString()},
        {other, "", dropOther, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.staff == clerk ? "own: " : "other: ") + c.set.toStdString());
        const int lines = logLines();
        const Answer a = changeStaff(c.staff, c.set, c.lists);
        EXPECT_EQ(a.status == S_OK_, c.refusal.isEmpty()) << a.result.value(0).toStdString();
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(a.result.value(0), c.refusal);
            EXPECT_EQ(logLines(), lines);
        }
    }
    EXPECT_EQ(count("select loginflag from aa_staff where staffid=?", {clerk}), 1);
    EXPECT_EQ(count("select loginflag from aa_staff where staffid=?", {other}), 0);
    EXPECT_EQ(count("select count(*) from aa_staffstore where staffid=?", {clerk}), 1);
    EXPECT_EQ(count("select count(*) from aa_staffstore where staffid=?", {other}), 1);
    // A direct delete of his own row is refused the same way.
    EXPECT_EQ(simple(AA_Delete1, {"aa_staffstore", QStringLiteral("staffstoreid=%1").arg(ownRow)}).result.value(0),
              ownLists);
}

// The lists of a member are his record: an operator with the add right alone gives a
// new member his stores, but changes no one's lists afterwards, neither through the
// editor's save nor by a write of the list's table on its own.
TEST_P(StaffTest, TheAddRightAloneWritesOnlyTheListsOfANewMember)
{
    const qint64 main = store("主仓"), second = store("二仓");
    const qint64 other = member("M1");
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {other, main});
    const qint64 otherRow = count("select staffstoreid from aa_staffstore where staffid=?", {other});
    actAs(operatorWith({"0101703"}, "C1"));

    Answer a = insertStaff("N1", "remark", "'新'", storeRow(second));
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    EXPECT_EQ(count("select count(*) from aa_staffstore where staffid=?", {a.result.value(1)}), 1);

    Lists dropOther;
    dropOther.delCounts[1] = "1";
    dropOther.del = {QStringLiteral("staffstoreid=%1").arg(otherRow), ""};
    for (const Lists &l : {storeRow(second), dropOther}) {
        const int lines = logLines();
        a = changeStaff(other, "", l);
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(a.result.value(0), kSaveFailed);
        EXPECT_EQ(logLines(), lines + 1);
    }
    EXPECT_NE(simple(AA_Insert1, {"aa_staffstore", "staffid,storeid", QStringLiteral("%1,%2").arg(other).arg(second),
                                  "staffstoreid<0", "", "staffstoreid"})
                  .status,
              S_OK_);
    EXPECT_NE(simple(AA_Delete1, {"aa_staffstore", QStringLiteral("staffstoreid=%1").arg(otherRow)}).status, S_OK_);
    EXPECT_EQ(column(acc().query("select storeid from aa_staffstore where staffid=?", {other}), "storeid"),
              QStringList{QString::number(main)});
}

// The save of a new store or department is no new member's save: its rows of a
// member's lists name an existing member and need the change right, whatever rights
// to add the operator holds.
TEST_P(StaffTest, ANewStoreOrDepartmentDoesNotWriteAnExistingMembersLists)
{
    const qint64 other = member("M1");
    struct Case {
        const char *master, *key, *right;
        int detail; // the list's place among the save's detail tables
        const char *list, *listKey;
    } cases[] = {
        {"aa_store", "storeid", "0100503", 1, "aa_staffstore", "staffstoreid"},
        {"aa_department", "departmentid", "0101603", 3, "aa_staffdepartment", "staffdepartmentid"},
    };
    actAs(operatorWith({"0101703", "0100503", "0101603"}, "C1"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        Lists l;
        l.insCounts[c.detail] = "1";
        l.ins = {"staffid", QString::number(other), QStringLiteral("%1=0").arg(c.listKey), "", c.listKey, ""};
        const int lines = logLines();
        const Answer a = multi(0, 0, {"0", "0", "0"}, {c.master, "name", "'新'", "", "", c.key, "0", ""}, {}, l);
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(a.result.value(0), kSaveFailed);
        EXPECT_EQ(logLines(), lines + 1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where staffid=?").arg(c.list), {other}), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where name='新'").arg(c.master)), 0);
    }
}

// A list row names a member on file and a store, department or price kind the editor's
// pickers offer, once, and stays with its member: a row for an id no member holds yet,
// one naming nothing on file or an entry the member's list holds, and a row moved to
// another member or re-pointed in place are refused as no editor sends them (the
// default text, one log line), nothing written.
TEST_P(StaffTest, ListRowsNameEntriesOnFileAndStayWithTheirMember)
{
    const qint64 main = store("主仓"), second = store("二仓");
    const qint64 department = acc().insert("insert into aa_department (name) values ('维修部')", {}, "departmentid");
    const qint64 one = member("M1"), two = member("M2");
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {one, main});
    const QString row = QString::number(count("select staffstoreid from aa_staffstore where staffid=?", {one}));
    actAs(operatorWith({"0101703", "0101704"}, "C1"));
    const qint64 noMember = count("select max(staffid) from aa_staff") + 1;
    auto insert = [](const char *table, const char *column, qint64 staff, qint64 value) {
        const QString key = QString::fromLatin1(table).mid(3) + QStringLiteral("id");
        return QStringList{QString::fromLatin1(table),
                           QStringLiteral("staffid,") + QLatin1String(column),
                           QStringLiteral("%1,%2").arg(staff).arg(value),
                           key + QStringLiteral("<0"),
                           "",
                           key};
    };
    auto update = [&](const QString &set) {
        return QStringList{"aa_staffstore", set, "staffstoreid=" + row, "staffstoreid<0", "staffstoreid=" + row, "0"};
    };
    struct Case {
        const char *what;
        int method;
        QStringList request;
        bool goes;
        const char *message = nullptr; // a refusal's own text: no log line; none: kSaveFailed and one
    };
    const Case cases[] = {
        {"a store of a member", AA_Insert1, insert("aa_staffstore", "storeid", two, main), true},
        {"a department of a member", AA_Insert1, insert("aa_staffdepartment", "departmentid", two, department), true},
        {"a price kind of a member", AA_Insert1, insert("aa_staffprice", "pricetype", two, 1), true},
        {"a store of no member", AA_Insert1, insert("aa_staffstore", "storeid", noMember, main), false},
        {"a department of no member", AA_Insert1, insert("aa_staffdepartment", "departmentid", noMember, department),
         false},
        {"a store not on file", AA_Insert1, insert("aa_staffstore", "storeid", two, main + 1000), false},
        {"a department not on file", AA_Insert1, insert("aa_staffdepartment", "departmentid", two, department + 1000),
         false},
        {"a price kind no picker offers", AA_Insert1, insert("aa_staffprice", "pricetype", two, 999), false},
        {"a store the member's list holds", AA_Insert1, insert("aa_staffstore", "storeid", one, main), false,
         "仓库【主仓】重复，请修改！"},
        {"a price kind the member's list holds", AA_Insert1, insert("aa_staffprice", "pricetype", two, 1), false,
         "价格【参考进价】重复，请修改！"},
        {"a department the member's list holds", AA_Insert1,
         insert("aa_staffdepartment", "departmentid", two, department), false, "部门【维修部】重复，请修改！"},
        {"a row moved to another member", AA_Update1, update(QStringLiteral("staffid=%1").arg(two)), false},
        {"a row re-pointed to a store not on file", AA_Update1, update(QStringLiteral("storeid=%1").arg(main + 1000)),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = count("select count(*) from aa_staffstore") +
                              count("select count(*) from aa_staffdepartment") +
                              count("select count(*) from aa_staffprice");
        const int lines = logLines();
        const Answer a = simple(c.method, c.request);
        EXPECT_EQ(a.status == S_OK_, c.goes) << a.result.value(0).toStdString();
        if (c.goes)
            continue;
        EXPECT_EQ(a.result.value(0), c.message ? QString::fromUtf8(c.message) : kSaveFailed);
        EXPECT_EQ(logLines(), lines + (c.message ? 0 : 1));
        EXPECT_EQ(count("select count(*) from aa_staffstore") + count("select count(*) from aa_staffdepartment") +
                      count("select count(*) from aa_staffprice"),
                  before);
    }
    // The editor's save picking one store twice stores neither; nor does the save of a
    // second editor of the member, opened before the first one saved the store, and it
    // says which store.
    Lists twice;
    twice.insCounts[1] = "2";
    twice.ins = {"storeid", QString::number(second), "staffstoreid=0", "", "staffstoreid",
                 "storeid", QString::number(second), "staffstoreid=0", "", "staffstoreid",
                 ""};
    const int lines = logLines();
    const Answer picked = changeStaff(one, "", twice);
    EXPECT_NE(picked.status, S_OK_);
    EXPECT_EQ(picked.result.value(0), QStringLiteral("仓库【二仓】重复，请修改！"));
    EXPECT_EQ(count("select count(*) from aa_staffstore where storeid=?", {second}), 0);
    const Answer stale = changeStaff(one, "", storeRow(main));
    EXPECT_NE(stale.status, S_OK_);
    EXPECT_EQ(stale.result.value(0), QStringLiteral("仓库【主仓】重复，请修改！"));
    EXPECT_EQ(count("select count(*) from aa_staffstore where staffid=?", {one}), 1);
    EXPECT_EQ(logLines(), lines);
    EXPECT_EQ(count("select staffid from aa_staffstore where staffstoreid=?", {row}), one);
    EXPECT_EQ(count("select storeid from aa_staffstore where staffstoreid=?", {row}), main);
    // The member who takes the next id finds no lists of his own.
    const qint64 next = member("M3");
    EXPECT_EQ(count("select count(*) from aa_staffstore where staffid=?", {next}) +
                  count("select count(*) from aa_staffdepartment where staffid=?", {next}),
              0);
}

// An administrator's stores, price kinds and departments are his record as his row is:
// a non-administrator with the editor's rights neither adds, deletes nor re-points their
// rows, by the editor's save or a write of the list alone (the default text, one log
// line, nothing written); an administrator does.
TEST_P(StaffTest, AnAdministratorsListsAreTheAdministrators)
{
    const qint64 main = store("主仓"), second = store("二仓");
    acc().exec("insert into aa_staffstore (staffid, storeid) values (1, ?)", {main});
    const QString row = QString::number(count("select staffstoreid from aa_staffstore where staffid=1"));
    const qint64 clerk = operatorWith({"0101703", "0101704"}, "C1");
    Lists dropRow;
    dropRow.delCounts[1] = "1";
    dropRow.del = {"staffstoreid=" + row, ""};
    struct Case {
        const char *what;
        std::function<Answer()> write;
        QString refusal = kSaveFailed; // the method's default text
    };
    const Case cases[] = {
        {"the editor's save adding a store", [&] { return changeStaff(1, "", storeRow(second)); }},
        {"the editor's save dropping a store", [&] { return changeStaff(1, "", dropRow); }},
        {"an insert of a list row",
         [&] {
             return simple(AA_Insert1, {"aa_staffstore", "staffid,storeid", QStringLiteral("1,%1").arg(second),
                                        "staffstoreid<0", "", "staffstoreid"});
         }},
        {"a delete of a list row",
         [&] {
             return simple(AA_Delete1, {"aa_staffstore", "staffstoreid=" + row});
         },
         QStringLiteral("删除失败！")},
        {"a list row re-pointed",
         [&] {
             return simple(AA_Update1, {"aa_staffstore", QStringLiteral("storeid=%1").arg(second),
                                        "staffstoreid=" + row, "staffstoreid<0", "staffstoreid=" + row, "0"});
         }},
    };
    actAs(clerk);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int lines = logLines();
        const Answer a = c.write();
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(a.result.value(0), c.refusal);
        EXPECT_EQ(logLines(), lines + 1);
        EXPECT_EQ(column(acc().query("select storeid from aa_staffstore where staffid=1"), "storeid"),
                  QStringList{QString::number(main)});
    }
    actAs(1, true);
    EXPECT_EQ(changeStaff(1, "", storeRow(second)).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(simple(AA_Delete1, {"aa_staffstore", "staffstoreid=" + row}).status, S_OK_);
    EXPECT_EQ(column(acc().query("select storeid from aa_staffstore where staffid=1"), "storeid"),
              QStringList{QString::number(second)});
}

// A member has a name on the server too, as every list and the login show him by it: a
// new member without one and a change that empties it are refused with the editor's
// message, nothing written, nothing logged.
TEST_P(StaffTest, AMemberKeepsHisName)
{
    const qint64 one = member("M1");
    actAs(operatorWith({"0101703", "0101704"}, "C1"));
    const QString own = QStringLiteral("staffid=%1").arg(one);
    const QString refusal = QStringLiteral("姓名不能为空！");
    struct Case {
        const char *what;
        int method;
        QStringList request;
    };
    const Case cases[] = {
        {"a new member without a name",
         AA_Insert1,
         {"aa_staff", "tablecode", "'N1'", "tablecode='N1'", "编号", "staffid"}},
        {"a new member with an empty name",
         AA_Insert1,
         {"aa_staff", "tablecode,name", "'N1',''", "tablecode='N1'", "编号", "staffid"}},
        {"a name emptied", AA_Update1, {"aa_staff", "name=''", own, "staffid<0", own, "0"}},
        {"a name of blanks", AA_Update1, {"aa_staff", "name='   '", own, "staffid<0", own, "0"}},
        {"a name made null", AA_Update1, {"aa_staff", "name=null", own, "staffid<0", own, "0"}},
    };
    const qint64 members = count("select count(*) from aa_staff");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int lines = logLines();
        const Answer a = simple(c.method, c.request);
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(a.result.value(0), refusal);
        EXPECT_EQ(logLines(), lines);
    }
    EXPECT_EQ(count("select count(*) from aa_staff"), members);
    EXPECT_EQ(acc().scalar("select name from aa_staff where staffid=?", {one}).toString(), QStringLiteral("M1"));
    // The editor's save of a new member with a name goes as before.
    const Answer a = insertStaff("N2", "remark", "'新'");
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
}

// A save that changes only a member's photo reaches the members a change of his record
// reaches: a non-administrator never an administrator's photo, an operator bound to
// departments only the photos of his departments' members; refused with nothing
// stored, one log line.
TEST_P(StaffTest, APhotoAloneReachesOnlyTheMembersAChangeReaches)
{
    keepFilesInHome();
    const qint64 east = acc().insert("insert into aa_department (name) values ('东区')", {}, "departmentid");
    const qint64 west = acc().insert("insert into aa_department (name) values ('西区')", {}, "departmentid");
    const qint64 inside = member("E1", "departmentid", {east}), outside = member("W1", "departmentid", {west});
    const qint64 unbound = operatorWith({"0101704"}, "U1");
    const qint64 bound = operatorWith({"0101704"}, "B1");
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, east});
    struct Case {
        qint64 who;
        bool administrator;
        qint64 member;
        const char *refusal; // null: the photo is stored
    };
    const char *const noRight = "您没有此项权限，请联系管理员！";
    const Case cases[] = {
        {unbound, false, 1, "保存失败！"}, // the administrator's photo
        {bound, false, outside, noRight},   {bound, false, 1, "保存失败！"}, {bound, false, inside, nullptr},
        {unbound, false, outside, nullptr}, {1, true, 1, nullptr},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("operator %1, member %2").arg(c.who).arg(c.member).toStdString());
        actAs(c.who, c.administrator);
        const QString name = QStringLiteral("p%1.jpg").arg(++n);
        const QString own = QStringLiteral("staffid=%1").arg(c.member);
        const int lines = logLines();
        const Answer a =
            call(AA_MutliTB,
                 {1, 0, texts({"3", "0", QString::number(c.member), "0", name, QString::number(c.who)}),
                  QVariant(server::testing::jpegSample()), texts({}), texts({}),
                  texts({"aa_staff", "", own, "staffid<0", own, "staffid", QString::number(c.member), ""}), 0,
                  texts({}), texts({}), texts({}), texts({}), texts({}), texts({}), texts({}), QVariant()},
                 15);
        EXPECT_EQ(a.status == S_OK_, c.refusal == nullptr) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(count("select count(*) from aa_pic where name=? and staffid=?", {name, c.member}), c.refusal ? 0 : 1);
        if (!c.refusal)
            continue;
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.refusal));
        EXPECT_EQ(logLines(), lines + 1);
    }
}

// Nobody deletes himself, nor a member still named on orders, work orders, commission
// lines or bills; a member named nowhere goes.
TEST_P(StaffTest, DeleteRefusesOneselfAndMembersStillNamed)
{
    const qint64 clerk = operatorWith({"0101705"}, "C1");
    struct Case {
        const char *insert; // names the member as ?
        const char *use;
    } cases[] = {
        {"insert into rp_repair (billcode, staffid) values ('WX1', ?)", "维修单"},
        {"insert into is_install (billcode, opid) values ('AZ1', ?)", "安装单"},
        {"insert into aa_worktechnician (workdetailid, technicianid) values (1, ?)", "派工单"},
        {"insert into ac_cash (billcode, salesmanid) values ('SK1', ?)", "收付款单"},
    };
    auto remove = [&](qint64 id) {
        return simple(AA_Delete1, {"aa_staff", QStringLiteral("staffid=%1").arg(id)});
    };
    actAs(clerk);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.use);
        const qint64 m = member(QStringLiteral("D%1").arg(++n));
        acc().exec(QString::fromLatin1(c.insert), {m});
        const Answer a = remove(m);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("该员工已在【%1】中使用，不能删除；员工离职请设置离职标志！")
                                         .arg(QString::fromUtf8(c.use)));
        EXPECT_EQ(count("select count(*) from aa_staff where staffid=?", {m}), 1);
    }
    EXPECT_EQ(remove(clerk).result.value(0), QStringLiteral("不能删除当前登录的员工！"));
    const qint64 free = member("D9");
    EXPECT_EQ(remove(free).status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_staff where staffid=?", {free}), 0);
    // The administrator is no exception to the first rule.
    actAs(1, true);
    EXPECT_EQ(remove(1).result.value(0), QStringLiteral("不能删除当前登录的员工！"));
    EXPECT_EQ(remove(clerk).status, S_OK_);
}

// A code drawn by the server is tested before the insert: one that a member already
// has is refused with the duplicate message, nothing stored; a typed code goes.
// A drawn code that a typed one took draws the next in the same save, so the series
// never jams on it.
TEST_P(StaffTest, ADrawnCodeIsTestedBeforeTheInsert)
{
    Answer a = multi(0, 0, {"1", "4", "1"},
                     {"aa_staff", "name,namecode,tablecode", "'甲','J'", "tablecode=''", "编号", "staffid", "0", ""}, {},
                     {});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    EXPECT_EQ(a.result.value(2), QStringLiteral("YG0001"));
    EXPECT_EQ(acc().scalar("select tablecode from aa_staff where staffid=?", {a.result.value(1)}).toString(), "YG0001");
    member("YG0002");
    a = multi(0, 0, {"1", "4", "1"},
              {"aa_staff", "name,namecode,tablecode", "'乙','Y'", "tablecode=''", "编号", "staffid", "0", ""}, {}, {});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    EXPECT_EQ(a.result.value(2), QStringLiteral("YG0003"));
    EXPECT_EQ(acc().scalar("select tablecode from aa_staff where name='乙'").toString(), "YG0003");
    EXPECT_EQ(count("select count(*) from aa_staff where tablecode='YG0002'"), 1);
    // The duplicate test of the client's own condition still refuses.
    a = multi(0, 0, {"1", "4", "1"},
              {"aa_staff", "name,namecode,tablecode", "'丙','B'", "name='乙'", "姓名", "staffid", "0", ""}, {}, {});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("【姓名】已存在，请重新输入！"));
    EXPECT_EQ(count("select count(*) from aa_staff where name='丙'"), 0);
}

TEST_P(StaffTest, PriceKindsAndTheEditorsLists)
{
    QVariantList args{texts({"3", "0", "0", "0", "0", "0", "1", ""})};
    ASSERT_EQ(fx->call(AA_GetPrice, args).status, S_OK_);
    const RowPacket kinds = fx->session().queryClt;
    ASSERT_EQ(kinds.rows.size(), 13);
    EXPECT_EQ(column(kinds, "pricetype").first(), "1");
    EXPECT_EQ(column(kinds, "name"),
              (QStringList{"参考进价", "参考售价", "最高进价", "最低售价", "批发价1", "批发价2", "批发价3", "批发价4",
                           "批发价5", "保内价", "最近历史价", "厂商配送价", "物流配送价"}));
    EXPECT_EQ(kinds.fields[kinds.fieldIndex("selectflag")].type, FieldType::Boolean);
    EXPECT_EQ(column(kinds, "selectflag"), QStringList(13, "false"));

    const qint64 m = member("P1");
    acc().exec("insert into aa_staffprice (staffid, pricetype) values (?, 11)", {m});
    acc().exec("insert into aa_store (name, typeflag) values ('废品仓', 1)");
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, (select max(storeid) from aa_store))", {m});
    const QString own = QStringLiteral(" a.staffid=%1").arg(m);
    EXPECT_EQ(column(query(152, own), "by_price"), QStringList{"最近历史价"});
    const RowPacket stores = query(146, own);
    EXPECT_EQ(column(stores, "by_storetype"), QStringList{"废品"});
    EXPECT_EQ(column(stores, "by_companyflag"), QStringList{"公司库"});
}

// The memberships of a member (query 131): administrators see every member's, an
// operator who is none only his own.
TEST_P(StaffTest, MembershipsAreShownToAdministratorsAndToTheirMember)
{
    const qint64 clerk = operatorWith({"0101704"}, "C1");
    const qint64 other = operatorWith({"0101704"}, "C2");
    auto groups = [&](qint64 staff) {
        return column(query(131, QStringLiteral(" a.staffid=%1").arg(staff)), "by_authority");
    };
    EXPECT_EQ(groups(other), QStringList{"C2"});
    EXPECT_EQ(groups(1), QStringList{"系统管理员"});
    actAs(clerk);
    EXPECT_EQ(groups(clerk), QStringList{"C1"});
    EXPECT_TRUE(groups(other).isEmpty());
}

// The technician picker's rows: technicians in service with their open installation
// and repair work orders; whom an operator sees is the server's, whatever condition the
// client sends.
TEST_P(StaffTest, TechniciansAreScopedByTheServer)
{
    const qint64 east = acc().insert("insert into aa_department (name) values ('东区')", {}, "departmentid");
    const qint64 west = acc().insert("insert into aa_department (name) values ('西区')", {}, "departmentid");
    const qint64 t1 = member("T1", "technician,departmentid", {1, east});
    const qint64 t2 = member("T2", "technician,departmentid", {1, west});
    member("T3", "technician,departmentid,useflag", {1, east, 1});
    member("S1", "departmentid", {east});
    auto work = [&](int billType, int state, qint64 technician) {
        const qint64 w = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (?, ?, 1)",
                                      {billType, state}, "workdetailid");
        acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, technician});
    };
    work(0, 0, t1);
    work(0, 0, t1);
    work(0, 1, t1);
    work(1, 0, t1);
    work(1, 0, t2);
    const QString cond = QStringLiteral(" c.useflag=0 and c.technician=1");

    const RowPacket all = query(80, cond);
    EXPECT_EQ(column(all, "tablecode"), (QStringList{"T1", "T2"}));
    EXPECT_EQ(column(all, "by_iscount"), (QStringList{"2", "0"}));
    EXPECT_EQ(column(all, "by_rpcount"), (QStringList{"1", "1"}));

    const qint64 ownOnly = operatorWith({"2700202"}, "O1");
    acc().exec("update aa_staff set technician=1 where staffid=?", {ownOnly});
    const qint64 bound = operatorWith({}, "O2");
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, east});
    const qint64 plain = operatorWith({}, "O3");
    struct Case {
        qint64 op;
        QString condition;
        QStringList codes;
    } cases[] = {
        {ownOnly, cond, {"O1"}},
        {ownOnly, cond + QStringLiteral(" and c.departmentid=%1").arg(east), {}},
        {ownOnly, QStringLiteral(" c.useflag=0 or 1=1"), {"O1"}},
        {bound, cond, {"T1"}},
        {bound, cond + QStringLiteral(" and c.departmentid=%1").arg(west), {}},
        {plain, cond, {"O1", "T1", "T2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        actAs(c.op);
        EXPECT_EQ(column(query(80, c.condition), "tablecode"), c.codes);
    }
}

// The birthday reminder's condition as the client sends it, run through query 35 on a
// given day: the window includes today and the day N days ahead, crosses the year's
// end, and a birthday on 29 February falls on the 28th in other years.
TEST_P(StaffTest, BirthdayConditionOnAGivenDay)
{
    auto birthday = [&](const QString &code, const QString &date, int left = 0) {
        member(code, "birthday,useflag", {date + " 00:00:00", left});
    };
    birthday("B0102", "1990-01-02");
    birthday("B0104", "1985-01-04");
    birthday("B0105", "1985-01-05");
    birthday("B1229", "1979-12-29");
    birthday("B1230", "2000-12-30");
    birthday("B0229", "1992-02-29");
    birthday("B0228", "1993-02-28");
    birthday("B0301", "1994-03-01");
    birthday("L0102", "1990-01-02", 1); // has left
    member("NONE");
    auto condition = [](int n) {
        const QString d = QString::number(n);
        return " a.birthday is not null and a.useflag=0 and (dateadd(year,datediff(year,a.birthday,"
               "convert(varchar,getdate(),23)),a.birthday) between convert(varchar,getdate(),23) and "
               "convert(varchar,getdate()+" + d + ",23) or dateadd(year,datediff(year,a.birthday,convert(varchar,"
               "getdate()+" + d + ",23)),a.birthday) between convert(varchar,getdate(),23) and convert(varchar,"
               "getdate()+" + d + ",23))";
    };
    struct Case {
        QDate today;
        int days;
        QStringList codes;
    } cases[] = {
        {QDate(2025, 12, 30), 5, {"B0102", "B0104", "B1230"}},
        {QDate(2025, 12, 30), 0, {"B1230"}},
        {QDate(2025, 12, 29), 1, {"B1229", "B1230"}},
        {QDate(2025, 2, 28), 0, {"B0229", "B0228"}},
        {QDate(2025, 2, 28), 1, {"B0229", "B0228", "B0301"}},
        {QDate(2025, 3, 1), 0, {"B0301"}},
        {QDate(2024, 2, 29), 0, {"B0229"}},
        {QDate(2024, 2, 28), 0, {"B0228"}},
        // The most days ahead the client sends (a year): every birthday.
        {QDate(2025, 12, 30), 365, {"B0102", "B0104", "B0105", "B1229", "B1230", "B0229", "B0228", "B0301"}},
        {QDate(2024, 3, 1), 365, {"B0102", "B0104", "B0105", "B1229", "B1230", "B0229", "B0228", "B0301"}},
    };
    const auto g = gatecache::forConnection(acc());
    const queries::Entry *e = queries::Catalogue::instance().find(35);
    ASSERT_NE(e, nullptr);
    const QString now = acc().dialect().now();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString() + " +" + std::to_string(c.days));
        queries::Statement s = queries::build(*e, *g, 0, condition(c.days));
        const QString day = "'" + c.today.toString("yyyy-MM-dd") + " 10:00:00'";
        ASSERT_TRUE(s.select.contains(now));
        s.select.replace(now, acc().dialect().isPostgres() ? "cast(" + day + " as timestamp)" : day);
        QStringList codes = column(acc().query(s.select, s.params), "tablecode");
        codes.sort();
        QStringList want = c.codes;
        want.sort();
        EXPECT_EQ(codes, want);
    }
}

// The staff directory (1035) keeps an operator bound to departments to the members of
// his departments, whatever his condition asks for, and counts only them; an operator
// bound to none and an administrator see every member. The pickers, the forms' staff
// boxes and the login read 35, which lists every member to everyone.
TEST_P(StaffTest, TheDirectoryKeepsAnOperatorToTheMembersOfHisDepartments)
{
    const qint64 east = acc().insert("insert into aa_department (name) values ('东区')", {}, "departmentid");
    const qint64 west = acc().insert("insert into aa_department (name) values ('西区')", {}, "departmentid");
    const qint64 clerk = operatorWith({"0101702"}, "E1"), unbound = operatorWith({"0101702"}, "U1");
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, east});
    for (const auto &[code, department] : {std::pair{"E2", east}, {"W1", west}, {"W2", west}})
        acc().exec("insert into aa_staff (tablecode, name, departmentid) values (?, ?, ?)",
                   {QString::fromLatin1(code), QString::fromLatin1(code), department});
    acc().exec("update aa_staff set departmentid = ? where staffid = ?", {east, clerk});
    const QString members = QStringLiteral(" a.tablecode in ('E1', 'E2', 'W1', 'W2')");
    const QStringList all{"E1", "E2", "W1", "W2"};
    const QString westNode = QStringLiteral(" a.departmentid=%1").arg(west);
    const struct {
        const char *who;
        qint64 viewer;
        bool administrator;
        int number;
        QString condition;
        QStringList codes;
    } cases[] = {
        {"bound, the directory", clerk, false, 1035, members, {"E1", "E2"}},
        {"bound, asking for the other department", clerk, false, 1035, QStringLiteral(" a.tablecode='W1'"), {}},
        {"bound, by the other department's node", clerk, false, 1035, westNode, {}},
        {"bound, the pickers' list", clerk, false, 35, members, all},
        {"unbound, the directory", unbound, false, 1035, members, all},
        {"administrator, the directory", 1, true, 1035, members, all},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.who);
        actAs(c.viewer, c.administrator);
        const Answer a =
            call(AA_Query, {texts({"1", "0", QString::number(c.number), "1", c.condition}), QVariant()}, 1);
        ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const RowPacket &rows = fx->session().queryClt;
        QStringList codes;
        for (int r = 0; r < rows.rows.size(); ++r)
            codes << rows.value(r, "tablecode").toString();
        codes.sort();
        EXPECT_EQ(codes, c.codes);
        // The record count is that of the rows he pages through.
        EXPECT_EQ(a.result.value(1).toLongLong(), c.codes.size());
    }
    actAs(1, true);
}

// An operator bound to departments sees in the directory only the members of his
// departments: by every write road he changes and deletes only those members and their
// lists, refused with nothing written otherwise. He may place a new member in any
// department, move one he sees to any, and set his own row whatever its department; an
// operator bound to none and an administrator write every member.
TEST_P(StaffTest, ABoundOperatorWritesOnlyTheMembersOfHisDepartments)
{
    const qint64 east = acc().insert("insert into aa_department (name) values ('东区')", {}, "departmentid");
    const qint64 west = acc().insert("insert into aa_department (name) values ('西区')", {}, "departmentid");
    const qint64 main = store("主仓");
    const QStringList rights{"0101702", "0101703", "0101704", "0101705"};
    const qint64 clerk = operatorWith(rights, "C1"), unbound = operatorWith(rights, "U1");
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, east});
    acc().exec("update aa_staff set departmentid = ? where staffid = ?", {west, clerk});
    const qint64 e2 = member("E2", "departmentid", {east}), e3 = member("E3", "departmentid", {east});
    const qint64 w1 = member("W1", "departmentid", {west}), n0 = member("N0");
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {w1, west});
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {e2, main});
    const qint64 w1Department = count("select staffdepartmentid from aa_staffdepartment where staffid=?", {w1});
    const qint64 e2Store = count("select staffstoreid from aa_staffstore where staffid=?", {e2});
    const auto id = [](qint64 x) { return QStringLiteral("staffid=%1").arg(x); };
    const auto update = [&](const QString &set, qint64 row) {
        return simple(AA_Update1, {"aa_staff", set, id(row), "staffid<0", id(row), "0"});
    };
    const auto marked = [&](const QString &set, qint64 a, qint64 b) {
        return simple(AA_Update1,
                      {"aa_staff", set, "", "", "", "0", "", "", "", "", QStringLiteral("%1,%2").arg(a).arg(b)});
    };
    const auto addStore = [&](qint64 row) {
        return simple(AA_Insert1, {"aa_staffstore", "staffid,storeid", QStringLiteral("%1,%2").arg(row).arg(main),
                                   "staffstoreid<0", "", "staffstoreid"});
    };
    Lists dropDepartment;
    dropDepartment.delCounts[3] = "1";
    dropDepartment.del = {QStringLiteral("staffdepartmentid=%1").arg(w1Department), ""};
    const auto state = [&] {
        QStringList out;
        for (const char *sql : {"select staffid, coalesce(remark, ''), visit, useflag, coalesce(departmentid, 0), "
                                "coalesce(workproid, 0) from aa_staff order by staffid",
                                "select staffid, storeid from aa_staffstore order by staffid, storeid",
                                "select staffid, departmentid from aa_staffdepartment order by staffid, departmentid"})
            for (const auto &r : acc().query(QString::fromLatin1(sql)).rows) {
                QStringList cells;
                for (const QVariant &v : r)
                    cells << v.toString();
                out << cells.join(',');
            }
        return out.join('\n').toStdString();
    };
    struct Case {
        const char *road;
        std::function<Answer()> write;
        bool allowed;
    };
    const Case cases[] = {
        {"change of another department's member", [&] { return update("remark='改'", w1); }, false},
        {"change of a member of no department", [&] { return update("useflag=1", n0); }, false},
        {"flag change of marked rows, one of them outside", [&] { return marked("visit=1", e2, w1); }, false},
        {"delete",
         [&] {
             return simple(AA_Delete1, {"aa_staff", id(w1)});
         },
         false},
        {"editor's save", [&] { return changeStaff(w1, "remark='改'"); }, false},
        {"editor's save of the lists alone", [&] { return changeStaff(w1, "", storeRow(main)); }, false},
        {"editor's save dropping a department row", [&] { return changeStaff(w1, "", dropDepartment); }, false},
        {"insert of a list row", [&] { return addStore(w1); }, false},
        {"delete of a list row",
         [&] {
             return simple(AA_Delete1,
                           {"aa_staffdepartment", QStringLiteral("staffdepartmentid=%1").arg(w1Department)});
         },
         false},
        {"list row given to another department's member",
         [&] {
             const QString row = QStringLiteral("staffstoreid=%1").arg(e2Store);
             return simple(AA_Update1, {"aa_staffstore", id(w1), row, "staffstoreid<0", row, "0"});
         },
         false},
        {"change of his department's member", [&] { return update("remark='改'", e2); }, true},
        {"flag change of his department's marked rows", [&] { return marked("visit=1", e2, e3); }, true},
        {"insert of his department's list row", [&] { return addStore(e3); }, true},
        {"his own row's work area", [&] { return update("workproid=7", clerk); }, true},
        {"new member in another department",
         [&] { return insertStaff("N1", "departmentid", QString::number(west), storeRow(main)); }, true},
        {"editor's save moving a member to another department with a store",
         [&] { return changeStaff(e3, QStringLiteral("departmentid=%1").arg(west), storeRow(store("二仓"))); }, true},
        {"delete of a member he saw",
         [&] {
             return simple(AA_Delete1, {"aa_staff", id(e2)});
         },
         true},
    };
    actAs(clerk);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.road);
        const std::string before = state();
        const int lines = logLines();
        const Answer a = c.write();
        EXPECT_EQ(a.status == S_OK_, c.allowed) << a.result.value(0).toStdString();
        if (!c.allowed) {
            EXPECT_EQ(a.result.value(0).toStdString(), "您没有此项权限，请联系管理员！");
            EXPECT_EQ(state(), before);
            EXPECT_LE(logLines(), lines + 1);
        }
    }
    for (const auto &[who, administrator] : {std::pair{unbound, false}, {qint64(1), true}}) {
        SCOPED_TRACE(administrator ? "administrator" : "unbound");
        actAs(who, administrator);
        EXPECT_EQ(update(QStringLiteral("remark='%1'").arg(who), w1).status, S_OK_)
            << fx->errorLogLines().join('\n').toStdString();
        // Each a store of his own: a member's list holds a store once.
        const qint64 own = store(QStringLiteral("仓%1").arg(who));
        EXPECT_EQ(simple(AA_Insert1, {"aa_staffstore", "staffid,storeid", QStringLiteral("%1,%2").arg(n0).arg(own),
                                      "staffstoreid<0", "", "staffstoreid"})
                      .status,
                  S_OK_)
            << fx->errorLogLines().join('\n').toStdString();
    }
    actAs(1, true);
}

INSTANTIATE_TEST_SUITE_P(Backends, StaffTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
