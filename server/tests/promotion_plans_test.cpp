// SPDX-License-Identifier: GPL-3.0-or-later
// Promotion plans on both backends through the real methods: the checks of a save, the
// five actions of sp_noinpassbill from each state and under each right, and the plan
// that aa_authorization answers after an audit, a stop and a restart and at the ends of
// its period.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// Drives promotion plans through the server's own calls and compares the answers with what the
// database then holds. A test describes a plan in a Plan, has create() or made() turn it into an
// AA_EditBill save, and moves the stored plan on with audit() and action(). terms() then asks
// which price or discount a sale of the fixture's goods would get at the fixture clock's time. The
// goods, brand and salesman that prepare() inserts are shared by these helpers, so a plan made
// before prepare() has run would carry ids of 0.
class PromotionPlans : public MethodTest {
protected:
    // The brand goes in first because the goods row binds its id; a brand plan reaches the goods
    // through that link. The salesman carries salesman = 1, without which a save naming him is
    // refused. The clock stands at noon on 10 June 2026, inside the default plan's June period, so
    // an audited default plan sets terms without a test having to move the time.
    void prepare() override
    {
        brand = acc().insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
        goods = acc().insert("insert into aa_goods (tablecode, name, brandid) values ('K1', '空调', ?)", {brand},
                             "goodsid");
        salesman = acc().insert("insert into aa_staff (tablecode, name, salesman) values ('S1', '张三', 1)", {},
                                "staffid");
        fx->clock().set(QDateTime(QDate(2026, 6, 10), QTime(12, 0)));
    }

    // Most of the texts are SQL literals pasted into the value list as they stand, which is why
    // dates and the remark carry their own quotes and a missing value is written null. The
    // defaults make a plan that the save accepts, so a test changes just the fields it is about.
    struct Plan {
        int billType = 0, promotionType = 0;
        QString billDate = "'2026-06-01'", start = "'2026-06-01 00:00:00'", end = "'2026-06-30 23:59:59'";
        // "S" and, when a test sets it, "B" are markers rather than SQL: create() puts the ids of
        // the fixture's salesman and brand in their place. Other text goes through unchanged, so
        // "999999" or "null" reaches the server literally.
        QString salesman = "S", brand = "null", price = "0", disc = "1", remark = "'促销'";
        QList<std::pair<QString, QString>> rows = {{"90", "1"}}; // price, disc of the fixture's goods
    };
    // The tests use mode 1 to insert, with columns and values apart, mode 2 to change, with cols
    // empty and vals holding "column=value" pairs, and mode 0 to send no fields at all. The
    // position of a text is its meaning here, so nothing may be inserted or dropped in the middle.
    // ins has to equal the number of detail rows sent in the next list.
    QStringList header(int mode, qint64 id, const QString &cols, const QString &vals, int ins, int audit)
    {
        return {"8", "0", QString::number(mode), QString::number(id), "promotionplanid", cols, vals,
                QString::number(ins), "0", "0", "57", QString::number(audit), "", QString()};
    }
    Answer create(const Plan &p, int audit = 0)
    {
        // A detail row takes five consecutive texts: its columns, its values, the key condition, a
        // null text and the key's name. A row of {"90", "1"} for goods 7 gives the values
        // "7,90,1". Two rows thus make ten texts, and p.rows.size() is what tells the server of
        // two.
        QStringList ins;
        for (const auto &[price, disc] : p.rows)
            ins << "goodsid,price,disc" << QStringLiteral("%1,%2,%3").arg(goods).arg(price, disc)
                << "promotionplandetailid=0" << QString() << "promotionplandetailid";
        // The numbers follow the order of the arg() calls, not of the columns: %1 and %2 take the
        // two types, and the eight texts of the last call fill %3 to %10, so billDate, passed
        // last, lands in front. The default plan becomes '2026-06-01',57,0,0,'2026-06-01
        // 00:00:00','2026-06-30 23:59:59', the salesman's id, null,0,1,'促销'. A new column needs
        // its place both here and in the column list below.
        const QString vals =
            QStringLiteral("%10,57,%1,%2,%3,%4,%5,%6,%7,%8,%9")
                .arg(p.billType)
                .arg(p.promotionType)
                .arg(p.start, p.end, p.salesman == "S" ? QString::number(salesman) : p.salesman,
                     p.brand == "B" ? QString::number(brand) : p.brand, p.price, p.disc, p.remark, p.billDate);
        // With no detail rows the second list still holds one null text, the same shape that
        // audit() sends for a save without rows.
        return call(AA_EditBill,
                    {texts(header(1, 0,
                                  "billdate,opid,billtype,promotiontype,startdate,enddate,salesmanid,brandid,price,"
                                  "disc,remark",
                                  vals, int(p.rows.size()), audit)),
                     texts(ins << QString()), texts({QString()}), texts({QString()}), QVariant()},
                    4);
    }
    // An overload instead of a default argument: GCC and Clang reject Plan() as a default argument
    // here, since the member initializers of a nested class are not usable until the enclosing
    // class is complete.
    qint64 made() { return made(Plan()); }
    qint64 made(const Plan &p)
    {
        // The new plan's id is the third text of the answer. The check is an EXPECT because ASSERT
        // macros need a function returning void; after a failed save the caller still gets a
        // number, 0 if the text holds none, and goes on with it.
        const Answer a = create(p);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        return a.result.value(2).toLongLong();
    }
    // An audit is a save that changes nothing: mode 0, no columns, no rows, and the audit flag at
    // 1.
    Answer audit(qint64 id)
    {
        return call(AA_EditBill,
                    {texts(header(0, id, {}, {}, 0, 1)), texts({QString()}), texts({QString()}), texts({QString()}),
                     QVariant()},
                    4);
    }
    // The flags are 1 withdraw, 2 delete, 3 stop and 4 restart; the withdrawal differs from the
    // others in its second text, "0" instead of "5". The audit has no flag here and goes through
    // audit().
    Answer action(int flag, qint64 id)
    {
        return simple(AA_NoPassDelBill, {"5", flag == 1 ? "0" : "5", QString::number(flag), QString::number(id), "57"});
    }
    // The terms aa_authorization answers for the fixture's goods: price, disc.
    QStringList terms()
    {
        return simple(AA_Authorization, {"0", "0", "3", QString::number(goods)}).result.mid(0, 2);
    }
    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 brand = 0, goods = 0, salesman = 0;
};

TEST_P(PromotionPlans, ASaveIsCheckedByTheServer)
{
    // The two refused salesmen fail for different reasons: the clerk is in use but lacks the
    // salesman flag, while the one who left keeps the flag and has useflag 1, so just his leaving
    // can be what refuses him.
    const qint64 clerk = acc().insert("insert into aa_staff (tablecode, name) values ('S2', '文员')", {}, "staffid");
    const qint64 left = acc().insert(
        "insert into aa_staff (tablecode, name, salesman, useflag) values ('S3', '离职', 1, 1)", {}, "staffid");
    // Limits are tried from both sides. Fifty Chinese characters count as 100 bytes, two each, and
    // are stored; one more "x" makes 101 and is refused. Likewise an end equal to the start is
    // refused and an end one second later is stored.
    struct Case {
        const char *what;
        // A std::function and not a plain function pointer, because the two cases with the clerk
        // and the one who left capture their ids.
        std::function<void(Plan &)> set;
        const char *message; // empty: stored
    } cases[] = {
        {"by goods and price", [](Plan &) {}, ""},
        {"start = end", [](Plan &p) { p.end = p.start; }, "时间不正确，请重新选择！"},
        {"one second apart", [](Plan &p) { p.end = "'2026-06-01 00:00:01'"; }, ""},
        {"end before start", [](Plan &p) { p.end = "'2026-05-01 00:00:00'"; }, "时间不正确，请重新选择！"},
        {"no start", [](Plan &p) { p.start = "null"; }, "开始时间不能为空，请重新选择！"},
        {"no end", [](Plan &p) { p.end = "null"; }, "截至时间不能为空，请重新选择！"},
        {"an empty start", [](Plan &p) { p.start = "''"; }, "开始时间不能为空，请重新选择！"},
        {"an empty end", [](Plan &p) { p.end = "''"; }, "截至时间不能为空，请重新选择！"},
        {"a start of 1900-01-01", [](Plan &p) { p.start = "'1900-01-01 00:00:00'"; }, "开始时间不能为空，请重新选择！"},
        {"no bill date", [](Plan &p) { p.billDate = "null"; }, "保存失败！"},
        {"an empty bill date", [](Plan &p) { p.billDate = "''"; }, "保存失败！"},
        {"neither by price nor by discount", [](Plan &p) { p.billType = 2; }, "单据类型错误！"},
        {"neither by goods nor by brand",
         [](Plan &p) {
             // The brand is filled in so that a missing brand cannot be what refuses the plan; the
             // type 2 itself has to be.
             p.promotionType = 2;
             p.brand = "B";
         },
         "单据类型错误！"},
        {"no salesman", [](Plan &p) { p.salesman = "null"; }, "业务员不能为空，请重新选择！"},
        {"a salesman not on file", [](Plan &p) { p.salesman = "999999"; }, "业务员不能为空，请重新选择！"},
        {"a clerk without the salesman flag", [&](Plan &p) { p.salesman = QString::number(clerk); },
         "该业务员不存在，请重新选择！"},
        {"a salesman who left", [&](Plan &p) { p.salesman = QString::number(left); }, "该业务员不存在，请重新选择！"},
        {"a remark of 100 bytes", [](Plan &p) { p.remark = "'" + QString(50, QChar(0x4FC3)) + "'"; }, ""},
        {"a remark of 101 bytes", [](Plan &p) { p.remark = "'" + QString(50, QChar(0x4FC3)) + "x'"; },
         "备注内容太长！"},
        {"by brand without a brand",
         [](Plan &p) {
             // The price of 50 is valid and the rows are gone, which leaves the missing brand as
             // the reason for the refusal.
             p.promotionType = 1;
             p.rows.clear();
             p.price = "50";
         },
         "品牌不能为空，请重新选择！"},
        {"by brand with rows",
         [](Plan &p) {
             // The default goods row is left in place on purpose: a brand plan may carry rows.
             p.promotionType = 1;
             p.brand = "B";
             p.price = "50";
         },
         ""},
        {"by brand and price at 0",
         [](Plan &p) {
             // The price keeps its default of 0, the lowest value allowed; the next case goes
             // below it.
             p.promotionType = 1;
             p.brand = "B";
             p.rows.clear();
         },
         ""},
        {"by brand and a price below 0",
         [](Plan &p) {
             p.promotionType = 1;
             p.brand = "B";
             p.rows.clear();
             // A brand plan's price is in the plan itself, so the check on it is separate from the
             // one on the rows' prices below.
             p.price = "-1";
         },
         "促销单价不能小于0！"},
        {"by goods without rows", [](Plan &p) { p.rows.clear(); }, "明细不能为空，请新增！"},
        // A brand taken under 按品牌 stays with a plan switched back to 按产品.
        {"by goods with a brand", [](Plan &p) { p.brand = "B"; }, ""},
        {"by goods with a brand not on file", [](Plan &p) { p.brand = "999999"; }, "该品牌不存在，请重新选择！"},
        {"by goods with a brand below 0", [](Plan &p) { p.brand = "-3"; }, "该品牌不存在，请重新选择！"},
        {"by brand with a brand not on file",
         [](Plan &p) {
             p.promotionType = 1;
             p.brand = "999999";
             p.rows.clear();
         },
         "该品牌不存在，请重新选择！"},
        {"the same goods twice",
         [](Plan &p) {
             // create() writes the fixture's goods into each row, so a second row repeats the
             // goods even though its price, 80, differs from the first row's 90. The goods alone
             // decides what is a duplicate.
             p.rows << std::pair{QString("80"), QString("1")};
         },
         "产品【空调】重复，请检查！"},
        {"by price, a row at 0",
         [](Plan &p) {
             p.rows = {{"0", "1"}};
         },
         ""},
        {"by price, a row below 0",
         [](Plan &p) {
             // One hundredth below the 0 that the case before it stores.
             p.rows = {{"-0.01", "1"}};
         },
         "促销单价不能小于0！"},
        {"by discount 1.5",
         [](Plan &p) {
             // From here billType 1 makes the row's second figure count, and its price stays at 0.
             // A discount above 1 is accepted, as are 0 and 1; a negative one is refused.
             p.billType = 1;
             p.rows = {{"0", "1.5"}};
         },
         ""},
        {"by discount 0",
         [](Plan &p) {
             p.billType = 1;
             p.rows = {{"0", "0"}};
         },
         ""},
        {"by discount below 0",
         [](Plan &p) {
             p.billType = 1;
             p.rows = {{"0", "-0.5"}};
         },
         "促销折扣不能小于0！"},
        {"by discount 1",
         [](Plan &p) {
             p.billType = 1;
             p.rows = {{"0", "1"}};
         },
         ""},
        // Figures the columns take and no figure holds, which the sales the plan prices read
        // wrapped (1844674407370955.1618 was refused as below 0, the others kept).
        {"by price, a row of 10^14",
         [](Plan &p) {
             // Too large a price has its own message, distinct from the one for a price below 0,
             // and the cases up to the end of the table check that this message is the one given.
             p.rows = {{"100000000000000", "1"}};
         },
         "促销单价太大！"},
        {"by price, a row of 9999999999999999",
         [](Plan &p) {
             p.rows = {{"9999999999999999", "1"}};
         },
         "促销单价太大！"},
        {"by price, a row wrapping below 0",
         [](Plan &p) {
             p.rows = {{"1844674407370955.1618", "1"}};
         },
         "促销单价太大！"},
        {"by brand and a price of 9999999999999999",
         [](Plan &p) {
             p.promotionType = 1;
             p.brand = "B";
             p.rows.clear();
             // The same figure as in the row case above, now in the plan's own price, with no rows
             // that could be refused in its place.
             p.price = "9999999999999999";
         },
         "促销单价太大！"},
    };
    // Stored plans stay in the table from case to case, so the count is taken afresh before each
    // save and compared as a difference. It also means that plans of the same goods and period
    // pile up, and the save accepts them: overlapping is not an error.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Plan p;
        c.set(p);
        const qint64 before = count("select count(*) from sp_promotionplan");
        const Answer a = create(p);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        // An empty message has the terminating zero as its first character, so *c.message is false
        // and one more plan is expected; with a message the count must not move.
        EXPECT_EQ(count("select count(*) from sp_promotionplan"), before + (*c.message ? 0 : 1));
    }
    // The highest id is the last plan that was stored. create() sends no billcode, so a code found
    // there was given by the server.
    const qint64 id = acc().scalar("select max(promotionplanid) from sp_promotionplan").toLongLong();
    EXPECT_FALSE(acc().scalar("select billcode from sp_promotionplan where promotionplanid = ?", {id})
                     .toString()
                     .isEmpty());
}

// The salesman box lists the staff in use with the salesman flag, the department and
// brand boxes the departments and brands on file: a change that puts another there is refused with the box's message
// and writes nothing; a plan whose salesman lost the flag (or left) since stays editable
// and auditable while he stays.
// The plan's bill date is its day, as its list's 今日业务 and date ranges read it: a date
// sent with a time of day, new or changed, is kept at the midnight of its day; the
// validity's times of day are the plan's own and stay as sent.
TEST_P(PromotionPlans, ABillDateSentWithATimeOfDayKeepsItsDay)
{
    Plan plan;
    // 18:30 on the bill date must become 00:00 of 1 June, while the default end at 23:59:59 must
    // come back with its time; the query below asks for both in one row.
    plan.billDate = "'2026-06-01 18:30:00'";
    const qint64 id = made(plan);
    ASSERT_GT(id, 0);
    EXPECT_EQ(count("select count(*) from sp_promotionplan where promotionplanid = ? and billdate = ? and enddate = ?",
                    {id, QDateTime(QDate(2026, 6, 1), QTime(0, 0)), QDateTime(QDate(2026, 6, 30), QTime(23, 59, 59))}),
              1);
    // The change goes a different way from the insert, as a "column=value" text, and here without
    // seconds. The day has to move to 2 June and the time still has to be dropped.
    const Answer moved = call(AA_EditBill,
                              {texts(header(2, id, {}, "billdate='2026-06-02 09:15'", 0, 0)), texts({QString()}),
                               texts({QString()}), texts({QString()}), QVariant()},
                              4);
    ASSERT_EQ(moved.status, S_OK_) << moved.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select count(*) from sp_promotionplan where promotionplanid = ? and billdate = ?",
                    {id, QDateTime(QDate(2026, 6, 2), QTime(0, 0))}),
              1);
}

TEST_P(PromotionPlans, ThePlansSalesmanDepartmentAndBrandAreOfThoseTheBoxesList)
{
    const QString noSalesman = QStringLiteral("该业务员不存在，请重新选择！");
    const qint64 clerk = acc().insert("insert into aa_staff (tablecode, name) values ('S2', '文员')", {}, "staffid");
    const qint64 east = acc().insert("insert into aa_department (name) values ('东区')", {}, "departmentid");
    // Taken before the first change, so that the comparison at the end shows that neither the
    // refusals nor the saves wrote to the error log.
    const int lines = logLines();
    // Sends one change of an existing plan; with andAudit at 1 the same save also audits it.
    const auto change = [&](qint64 id, const QString &set, int andAudit = 0) {
        return call(AA_EditBill,
                    {texts(header(2, id, {}, set, 0, andAudit)), texts({QString()}), texts({QString()}),
                     texts({QString()}), QVariant()},
                    4);
    };
    // A column name cannot be bound as a parameter, so it is put into the statement's text. The
    // coalesce turns a null department or brand into 0, which lets an unset column be compared
    // like a set one.
    const auto column = [&](qint64 id, const char *c) {
        return count(QStringLiteral("select coalesce(%1, 0) from sp_promotionplan where promotionplanid = ?")
                         .arg(QLatin1String(c)),
                     {id});
    };
    const qint64 id = made();
    // The cases run in order on one unaudited plan, setting and clearing a department and a brand
    // before the bad ids are tried. A salesman on file without the flag and one not on file are
    // both refused, but with different messages.
    const struct {
        const char *set;
        QString refused; // empty: stored
    } cases[] = {
        {"departmentid=E", {}},
        {"departmentid=null", {}},
        {"departmentid=999999", QStringLiteral("该业务部门不存在，请重新选择！")},
        {"departmentid=-5", QStringLiteral("该业务部门不存在，请重新选择！")},
        {"brandid=B", {}},
        {"brandid=null", {}},
        {"brandid=999999", QStringLiteral("该品牌不存在，请重新选择！")},
        {"salesmanid=C", noSalesman},
        {"salesmanid=999999", QStringLiteral("业务员不能为空，请重新选择！")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        // The letters stand for ids known only at run time: "departmentid=E" becomes
        // "departmentid=" and the id of the new department. Cases with a number in that place pass
        // through untouched.
        const QString set = QString::fromLatin1(c.set)
                                .replace(QLatin1String("=E"), QStringLiteral("=%1").arg(east))
                                .replace(QLatin1String("=B"), QStringLiteral("=%1").arg(brand))
                                .replace(QLatin1String("=C"), QStringLiteral("=%1").arg(clerk));
        // Read again for each case, since the stored cases before it changed them; a refused
        // change has to leave just these values.
        const qint64 department = column(id, "departmentid"), planBrand = column(id, "brandid");
        // The remark travels with the field under test. If a refused save wrote part of its
        // fields, the remark 改 would show it.
        const Answer a = change(id, set + QStringLiteral(",remark='改'"));
        EXPECT_EQ(a.result.value(0), c.refused) << log().toStdString();
        if (!c.refused.isEmpty()) {
            EXPECT_EQ(column(id, "salesmanid"), salesman);
            EXPECT_EQ(column(id, "departmentid"), department);
            EXPECT_EQ(column(id, "brandid"), planBrand);
            EXPECT_EQ(count("select count(*) from sp_promotionplan where promotionplanid = ? and remark = '改'", {id}),
                      0);
        }
        // Puts the remark back directly in the table, so that a 改 found in the next case can come
        // only from that case's save.
        acc().exec("update sp_promotionplan set remark = '促销' where promotionplanid = ?", {id});
    }
    // He loses the flag, then leaves: the plan's other fields still change, the form
    // sending its salesman again as he is, and the plan is saved and audited.
    for (const char *lost :
         {"update aa_staff set salesman = 0 where staffid = ?", "update aa_staff set useflag = 1 where staffid = ?"}) {
        // The losses add up: in the second round he has neither the flag nor is he in use. The
        // save names him again with the id the plan already has, and that is accepted, whereas a
        // change to the clerk above was refused.
        SCOPED_TRACE(lost);
        acc().exec(QString::fromLatin1(lost), {salesman});
        const Answer kept = change(id, QStringLiteral("salesmanid=%1,remark='改'").arg(salesman));
        EXPECT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(count("select count(*) from sp_promotionplan where promotionplanid = ? and remark = '改'", {id}), 1);
        acc().exec("update sp_promotionplan set remark = '促销' where promotionplanid = ?", {id});
    }
    // Change and audit in one save, with the salesman by now both without the flag and gone;
    // billstate must end at 1.
    const Answer audited = change(id, QStringLiteral("salesmanid=%1,remark='改'").arg(salesman), 1);
    EXPECT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select billstate from sp_promotionplan where promotionplanid = ?", {id}), 1);
    EXPECT_EQ(logLines(), lines) << log().toStdString();
}

// Goods rows entered before the plan was switched to 按品牌 are saved with it; the
// brand's price drives the sale, not theirs.
TEST_P(PromotionPlans, ABrandPlanKeepsItsEarlierRowsAndTheyDriveNothing)
{
    // The default row at 90 stays in the plan while the plan's own price is 50. The row is
    // expected in the detail table, yet the terms after the audit have to be 50 and not 90.
    Plan p;
    p.promotionType = 1;
    p.brand = "B";
    p.price = "50";
    const qint64 id = made(p);
    EXPECT_EQ(count("select count(*) from sp_promotionplandetail where promotionplanid = ?", {id}), 1);
    ASSERT_EQ(audit(id).status, S_OK_) << log().toStdString();
    EXPECT_EQ(terms(), (QStringList{"50", "-99"}));
}

TEST_P(PromotionPlans, EachActionFromEachStateUnderItsOwnRight)
{
    const qint64 id = made();
    EXPECT_EQ(terms(), (QStringList{"-99", "-99"})) << "an unaudited plan drives nothing";
    // The steps form one chain on one plan: each starts from the state the step before it left, so
    // they cannot be reordered. A refused step repeats the state and terms of its predecessor,
    // which is how the table shows that it changed nothing.
    struct Step {
        const char *what;
        int flag; // 0 audit (through the save), 1 withdraw, 2 delete, 3 stop, 4 restart
        bool done;
        // billstate 1 is audited and useflag 1 is stopped. Stopping keeps billstate at 1 and a
        // restart brings useflag back to 0; a withdrawal returns billstate to 0. A state of -1
        // means that the row must be gone.
        int state, useflag;
        QStringList terms;
    } steps[] = {
        {"withdraw an unaudited plan", 1, false, 0, 0, {"-99", "-99"}},
        {"stop an unaudited plan", 3, false, 0, 0, {"-99", "-99"}},
        {"audit", 0, true, 1, 0, {"90", "-99"}},
        {"audit again", 0, false, 1, 0, {"90", "-99"}},
        {"delete an audited plan", 2, false, 1, 0, {"90", "-99"}},
        {"restart a plan in use", 4, false, 1, 0, {"90", "-99"}},
        {"stop", 3, true, 1, 1, {"-99", "-99"}},
        {"stop again", 3, false, 1, 1, {"-99", "-99"}},
        {"restart", 4, true, 1, 0, {"90", "-99"}},
        {"withdraw", 1, true, 0, 0, {"-99", "-99"}},
        {"delete", 2, true, -1, -1, {"-99", "-99"}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        const Answer a = s.flag == 0 ? audit(id) : action(s.flag, id);
        EXPECT_EQ(a.status == S_OK_, s.done) << a.result.value(0).toStdString() << log().toStdString();
        if (s.state >= 0) {
            EXPECT_EQ(count("select billstate from sp_promotionplan where promotionplanid = ?", {id}), s.state);
            EXPECT_EQ(count("select useflag from sp_promotionplan where promotionplanid = ?", {id}), s.useflag);
        } else {
            EXPECT_EQ(count("select count(*) from sp_promotionplan where promotionplanid = ?", {id}), 0);
        }
        // Asked after refused steps too, and after the deletion, where the goods must be back to
        // no terms at all.
        EXPECT_EQ(terms(), s.terms);
    }

    // Each action needs its own code, whatever right the method tested.
    struct Right {
        int flag;
        QStringList codes;
        bool done;
    } rights[] = {
        {0, {"0400907"}, true},          {1, {"0400904", "0400905"}, false}, {1, {"0400908"}, true},
        {0, {"0400807"}, true},          {3, {"0400905"}, false},            {3, {"0400904"}, true},
        {4, {"0400908", "0400905"}, false}, {4, {"0400904"}, true},          {1, {"0400908"}, true},
        {2, {"0400904"}, false},         {2, {"0400905"}, true},
    };
    // Made before the first actAs(), because the operators below hold just the codes of their row.
    const qint64 other = made();
    for (const Right &r : rights) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(r.flag).arg(r.codes.join(',')).toStdString());
        actAs(operatorWith(r.codes));
        const Answer a = r.flag == 0 ? audit(other) : action(r.flag, other);
        EXPECT_EQ(a.status == S_OK_, r.done) << a.result.value(0).toStdString();
    }
    // The last row deletes the plan, so its absence confirms that the whole chain went through.
    EXPECT_EQ(count("select count(*) from sp_promotionplan where promotionplanid = ?", {other}), 0);
}

// A plan runs from its first second to the end of its last: the terms of a goods and
// the retail bill's promotion period agree at every moment, on both backends, also
// within a second (the server's clock keeps milliseconds, the plan's times do not).
TEST_P(PromotionPlans, APlanPricesFromItsFirstSecondToTheEndOfItsLast)
{
    const qint64 id = made(); // 2026-06-01 00:00:00 to 2026-06-30 23:59:59
    ASSERT_EQ(audit(id).status, S_OK_) << log().toStdString();
    const QStringList none{"-99", "-99"}, planned{"90", "-99"};
    // The half seconds are the hard cases. At 23:59:59.500 on 30 June a comparison that kept the
    // milliseconds would find the end, 23:59:59, already past; the plan still has to run until
    // 23:59:59.999 and be over at midnight.
    const struct {
        const char *what;
        QDateTime at;
        bool runs;
    } cases[] = {
        {"the last moment before it", QDateTime(QDate(2026, 5, 31), QTime(23, 59, 59, 999)), false},
        {"its first second", QDateTime(QDate(2026, 6, 1), QTime(0, 0)), true},
        {"within its first second", QDateTime(QDate(2026, 6, 1), QTime(0, 0, 0, 400)), true},
        {"its last day", QDateTime(QDate(2026, 6, 30), QTime(12, 0)), true},
        {"its last second", QDateTime(QDate(2026, 6, 30), QTime(23, 59, 59)), true},
        {"within its last second", QDateTime(QDate(2026, 6, 30), QTime(23, 59, 59, 500)), true},
        {"the end of its last second", QDateTime(QDate(2026, 6, 30), QTime(23, 59, 59, 999)), true},
        {"the day after", QDateTime(QDate(2026, 7, 1), QTime(0, 0)), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // One clock serves both questions: the terms and the getdate() in the query's condition
        // have to follow it, or the two answers would disagree near the ends.
        fx->clock().set(c.at);
        EXPECT_EQ(terms(), c.runs ? planned : none);
        const Answer a = call(AA_Query, {texts({"0", "0", "1204", "1",
                                                " a.useflag=0 and a.billstate=1 and a.startdate<=getdate() and "
                                                "a.enddate>=getdate()"}),
                                         QVariant()});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        // The rows of a query are read from the session rather than from the answer; the answer
        // holds its status and message.
        EXPECT_EQ(fx->session().queryClt.rows.size(), c.runs ? 1 : 0);
    }
}

// Plans whose periods overlap on one goods: the one that began last among those running
// for the sale's department sets the terms; once it is stopped, or over, the one it
// overlapped sets them again, and a plan withdrawn sets none.
TEST_P(PromotionPlans, OverlappingPlansOfOneGoodsPriceByTheOneThatBeganLast)
{
    // On 15 June three plans are running, begun on the 1st, the 10th and the 12th. The one from
    // the 12th belongs to another department and is passed over, so the brand's plan from the 10th
    // sets the discount 0.8 and hides the price of 90.
    Plan byGoods; // by unit price, 90, the whole of June
    Plan byBrand;
    byBrand.billType = 1;
    byBrand.promotionType = 1;
    byBrand.brand = "B";
    byBrand.disc = "0.8";
    byBrand.rows = {};
    byBrand.start = "'2026-06-10 00:00:00'";
    byBrand.end = "'2026-06-20 23:59:59'";
    Plan elsewhere; // begins last, but for another department than the sale's
    elsewhere.rows = {{"85", "1"}};
    elsewhere.start = "'2026-06-12 00:00:00'";
    elsewhere.end = "'2026-06-18 23:59:59'";
    const qint64 month = made(byGoods), brandPlan = made(byBrand), other = made(elsewhere);
    const qint64 department = acc().insert("insert into aa_department (name) values ('东区')", {}, "departmentid");
    // Plan has no department, so it is written straight into the table, before the audit.
    acc().exec("update sp_promotionplan set departmentid = ? where promotionplanid = ?", {department, other});
    for (const qint64 id : {month, brandPlan, other})
        ASSERT_EQ(audit(id).status, S_OK_) << log().toStdString();

    const QStringList none{"-99", "-99"}, ofMonth{"90", "-99"}, ofBrand{"-99", "0.8"};
    const QDateTime early(QDate(2026, 6, 5), QTime(9, 0)), middle(QDate(2026, 6, 15), QTime(9, 0)),
        late(QDate(2026, 6, 25), QTime(9, 0));
    // The steps build on one another: the restart needs the stop before it, and the last
    // withdrawal leaves nothing running because on 25 June both shorter plans are over.
    const struct {
        const char *what;
        QDateTime at;
        int flag; // the action taken first (-1: none) and its plan
        qint64 plan;
        QStringList terms;
    } steps[] = {
        {"the month's plan alone runs", early, -1, 0, ofMonth},
        {"the brand's plan began last", middle, -1, 0, ofBrand},
        {"the brand's plan stopped", middle, 3, brandPlan, ofMonth},
        {"the brand's plan restarted", middle, 4, brandPlan, ofBrand},
        {"the brand's plan over", late, -1, 0, ofMonth},
        {"the month's plan withdrawn", late, 1, month, none},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        fx->clock().set(s.at);
        // The action comes after the clock is set, so it happens at the step's own time; -1 skips
        // it.
        if (s.flag >= 0)
            ASSERT_EQ(action(s.flag, s.plan).status, S_OK_) << log().toStdString();
        EXPECT_EQ(terms(), s.terms);
    }
    EXPECT_EQ(log(), QString());
}

TEST_P(PromotionPlans, TheListSearchesTheTypesByTheirNames)
{
    // Two plans that differ in both types: this one by goods and price with a row of K1, the next
    // by brand and discount with no rows. A condition on one type's name should therefore find one
    // of them.
    made();
    Plan byBrand;
    byBrand.billType = 1;
    byBrand.promotionType = 1;
    byBrand.brand = "B";
    byBrand.disc = "0.9";
    byBrand.rows.clear();
    made(byBrand);
    // Both types take their names from group 30: billtype 0 and 1 directly, promotiontype 0 and 1
    // shifted by 2 to the names 2 and 3. 按 is in both promotion type names and finds two plans.
    // Under group 31 the same search has to find none, without failing.
    struct Case {
        const char *condition;
        int rows;
    } cases[] = {
        {" dbo.aa_getbilltype(30,a.billtype) like '%单价%'", 1},
        {" dbo.aa_getbilltype(30,a.billtype) like '%折%'", 1},
        {" dbo.aa_getbilltype(30,a.promotiontype+2) like '%品牌%'", 1},
        {" dbo.aa_getbilltype(30,a.promotiontype+2) like '%按%'", 2},
        {" dbo.aa_getbilltype(31,a.billtype) like '%按%'", 0},
        {" exists (select 1 from sp_promotionplandetail x left join aa_goods y on x.goodsid=y.goodsid where "
         "a.promotionplanid=x.promotionplanid and y.tablecode like '%K1%')",
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition);
        const Answer a = call(AA_Query, {texts({"0", "0", "204", "1", QString::fromUtf8(c.condition)}), QVariant()});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(fx->session().queryClt.rows.size(), c.rows);
    }
    // The lowest id is the plan by goods, made first and the one with a detail row, so the rows
    // query 205 answers one row for it.
    const qint64 id = acc().scalar("select min(promotionplanid) from sp_promotionplan").toLongLong();
    const Answer rows = call(AA_Query, {texts({"0", "0", "205", "1", QStringLiteral(" a.promotionplanid=%1").arg(id)}),
                                        QVariant()});
    ASSERT_EQ(rows.status, S_OK_) << log().toStdString();
    EXPECT_EQ(fx->session().queryClt.rows.size(), 1);
}

// The plans list (204) keeps an operator to the plans whose salesman he is under
// 2700202, else to his departments' plans, and his steps on a plan to those; the retail
// bill's period (1204) finds the running plans that may price his sales: for one bound
// to departments those of no department or of his, for anyone else every plan. An
// administrator and an operator under no scope see every plan.
TEST_P(PromotionPlans, PlansKeepToTheOperatorsScopeAndRetailBillsFindThoseThatPriceThem)
{
    const qint64 east = acc().insert("insert into aa_department (name) values ('东区')", {}, "departmentid");
    const qint64 west = acc().insert("insert into aa_department (name) values ('西区')", {}, "departmentid");
    // These codes cover stopping, restarting and withdrawing but not auditing, so the plans below
    // are made and audited before the first actAs().
    const QStringList rights{"0400902", "0400904", "0400908"};
    const qint64 own = salesmanWith(rights + QStringList{"2700202"});
    const qint64 bound = operatorWith(rights);
    // This link is what binds the operator to the east department; the unscoped one gets the same
    // rights and no link.
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, east});
    const qint64 unscoped = operatorWith(rights);
    // Audited plans in use of a salesman and a department (0: none) running from the
    // start to the end day of June.
    const auto plan = [&](qint64 planSalesman, qint64 department, int startDay, int endDay) {
        Plan p;
        p.salesman = QString::number(planSalesman);
        p.start = QStringLiteral("'2026-06-%1 00:00:00'").arg(startDay, 2, 10, QLatin1Char('0'));
        p.end = QStringLiteral("'2026-06-%1 23:59:59'").arg(endDay, 2, 10, QLatin1Char('0'));
        const qint64 id = made(p);
        if (department)
            acc().exec("update sp_promotionplan set departmentid = ? where promotionplanid = ?", {department, id});
        EXPECT_EQ(audit(id).status, S_OK_) << log().toStdString();
        return id;
    };
    // At the fixture's time, noon on 10 June, the first four plans are running and the last one
    // ended on the 5th. They end on different days, which tells them apart in the period query.
    const qint64 forAll = plan(salesman, 0, 1, 20), ofEast = plan(salesman, east, 1, 25),
                 ofWest = plan(salesman, west, 1, 30), his = plan(own, west, 1, 15), ended = plan(salesman, east, 1, 5);
    const QList<qint64> every{forAll, ofEast, ofWest, his, ended};
    const struct {
        const char *what;
        qint64 viewer; // 0: the administrator
        QList<qint64> listed;
        // In each case this is the latest to end of the running plans open to the viewer. For the
        // administrator that is the west plan, to the 30th; for the operator bound to the east,
        // with the plans to the 20th and the 25th, it is the east one.
        qint64 period;  // the first plan of the retail bill's period
        qint64 another; // a plan not his to stop (0: none)
    } cases[] = {
        {"an administrator", 0, every, ofWest, 0},
        {"an operator under no scope", unscoped, every, ofWest, 0},
        {"held to his own business", own, {his}, ofWest, ofWest},
        {"bound to a department", bound, {ofEast, ended}, ofEast, ofWest},
    };
    // Reads what the last query left in the session, so it has to be called before the next one.
    // The ids are sorted because the comparison is about which plans are listed, not their order.
    const auto ids = [&] {
        QList<qint64> out;
        const RowPacket &rows = fx->session().queryClt;
        for (const auto &r : rows.rows)
            out << r.value(rows.fieldIndex(QStringLiteral("promotionplanid"))).toLongLong();
        std::sort(out.begin(), out.end());
        return out;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.viewer)
            actAs(c.viewer);
        else
            actAs(1, true);
        // The list has no condition on time, so the plan that ended is still expected in it,
        // unlike in the period query further down.
        Answer a = call(AA_Query, {texts({"0", "0", "204", "1", ""}), QVariant()});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        QList<qint64> listed = c.listed;
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(ids(), listed);
        // The plans' goods rows (one each) keep to the same plans.
        a = call(AA_Query, {texts({"0", "0", "205", "1", ""}), QVariant()});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(ids(), listed);
        a = call(AA_Query, {texts({"0", "0", "1204", "1",
                                   " a.useflag=0 and a.billstate=1 and a.startdate<=getdate() and "
                                   "a.enddate>=getdate()"}),
                            QVariant()});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        const RowPacket &period = fx->session().queryClt;
        // Stops the test if the period is empty, as the next line reads its first row. That row is
        // taken in the query's own order, not sorted.
        ASSERT_FALSE(period.rows.isEmpty());
        EXPECT_EQ(period.value(0, QStringLiteral("promotionplanid")).toLongLong(), c.period);
        EXPECT_FALSE(ids().contains(ended)) << "a plan that ended prices nothing";
        if (!c.another)
            continue;
        // His steps keep to his list: another's plan is not his to stop or un-audit.
        EXPECT_EQ(action(3, c.another).result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
        EXPECT_EQ(action(1, c.another).result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
        // An audited plan in use has billstate 1 and useflag 0, a sum of 1. A stop alone would
        // make it 2 and a withdrawal alone 0.
        EXPECT_EQ(count("select useflag + billstate from sp_promotionplan where promotionplanid = ?", {c.another}), 1);
        const qint64 mine = c.listed.first();
        // Shows that the same steps are open to him on a plan of his own list. Stopping and then
        // restarting leaves the plan in use, so the viewers after him find the same plans running.
        ASSERT_EQ(action(3, mine).status, S_OK_) << log().toStdString();
        ASSERT_EQ(action(4, mine).status, S_OK_) << log().toStdString();
    }
    EXPECT_EQ(log(), QString());
}

} // namespace

// Runs the whole suite once on SQLite and once on PostgreSQL, with the backend's name in the
// test's name, so a failure shows which one it came from.
INSTANTIATE_TEST_SUITE_P(Backends, PromotionPlans, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });
