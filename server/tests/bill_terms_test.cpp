// The formula check (no SQL: the formula is read by the server's own parser), the
// contract type of a machine and the promotion terms of a goods item, on both
// backends.
#include "bill_fixture.h"

#include "server/procs/bill_formula.h"

using namespace billtest;

namespace {

TEST(BillFormula, ValidAndInvalidFormulas)
{
    struct Case {
        const char *formula;
        bool valid;
        double value;
    };
    const Case cases[] = {
        {"0.1*0.1*0.05", true, 0.0005},
        {"(0.1+0.1)*2", true, 0.4},
        {"-0.1+3", true, 2.9},
        {"- -2", true, 2},
        {"<业务总额>*<制单人>*0.05", true, 0.0005},
        {".5+5.", true, 5.5},
        {"  1 + 2 ", true, 3},
        {"0.1*", false, 0},
        {"", false, 0},
        {"(0.1", false, 0},
        {"0.1)", false, 0},
        {"[0.1]+1", false, 0},
        {"{1}", false, 0},
        {"1/0", false, 0},
        {"0.1/(0.1-0.1)", false, 0},
        {"1e5", false, 0},
        {"1..2", false, 0},
        {"1 2", false, 0},
        {"<未知>*1", false, 0},
        {"0.1;select 1", false, 0},
        {"%", false, 0},
    };
    for (const Case &c : cases) {
        const auto v = server::formula::evaluate(QString::fromUtf8(c.formula));
        EXPECT_EQ(v.has_value(), c.valid) << c.formula;
        if (v && c.valid)
            EXPECT_NEAR(*v, c.value, 1e-9) << c.formula;
    }
    // Deep nesting and long chains are answered, not crashed on.
    EXPECT_FALSE(server::formula::evaluate(QString(5000, QLatin1Char('(')) + QStringLiteral("1") + QString(5000, QLatin1Char(')'))));
    EXPECT_FALSE(server::formula::evaluate(QString(5000, QLatin1Char('-')) + QStringLiteral("1")));
}

class BillTermsTest : public BillFixture {};

TEST_P(BillTermsTest, CheckFormulaAnswersByStatus)
{
    const int before = logLines();
    EXPECT_EQ(call(AA_CheckFormula, {texts({"0.1*(0.1+2)", ""})}, -1).status, S_OK_);
    EXPECT_EQ(call(AA_CheckFormula, {texts({"0.1*", ""})}, -1).status, E_FAIL_);
    EXPECT_EQ(logLines(), before) << "an invalid formula is no error";
    // A formula longer than its parameter fails with a log line.
    EXPECT_EQ(call(AA_CheckFormula, {texts({QString(1001, QLatin1Char('1'))})}, -1).status, E_FAIL_);
    EXPECT_EQ(logLines(), before + 1);
}

TEST_P(BillTermsTest, ContractTypeOfAMachine)
{
    db::Connection &db = fx->account();
    const qint64 device = db.insert("insert into aa_devicedetail (customerid, sn1) values (1, 'SN-1')", {},
                                    QStringLiteral("devicedetailid"));
    db.insert("insert into aa_devicedetail (customerid, sn1) values (1, 'SN-2')", {}, QStringLiteral("devicedetailid"));
    const QDateTime now(QDate(2026, 3, 1), QTime(0, 1));
    fx->clock().set(now);
    const QString past = now.addDays(-30).toString("yyyy-MM-dd hh:mm:ss");
    const QString future = now.addDays(30).toString("yyyy-MM-dd hh:mm:ss");
    const QString expired = now.addSecs(-1).toString("yyyy-MM-dd hh:mm:ss");
    auto contract = [&](int state, const QString &end, int type, qint64 dev) {
        const qint64 id = db.insert("insert into oa_draftcontract (billstate, startdate, enddate) values (?, ?, ?)",
                                    {state, past, end}, QStringLiteral("draftcontractid"));
        db.exec("insert into oa_draftcontractdetail (draftcontractid, devicedetailid, servicetype) values (?, ?, ?)",
                {id, dev, type});
    };
    contract(1, future, 2, device);
    contract(0, future, 0, device);   // not audited
    contract(1, expired, 1, device);  // expired
    const qint64 other = db.scalar("select max(devicedetailid) from aa_devicedetail").toLongLong();
    contract(1, expired, 0, other);
    struct Case {
        QStringList request;
        const char *type;
    };
    for (const Case &c : {Case{{"1", "SN-1"}, "2"}, Case{{"0", "SN-1"}, "2"}, Case{{"1", "SN-2"}, "5"},
                          Case{{"1", "NONE"}, "5"}, Case{{"1", ""}, "5"}}) {
        const Answer a = simple(AA_ContractType, c.request);
        EXPECT_EQ(a.status, S_OK_) << dump().toStdString();
        EXPECT_EQ(a.result, QStringList({QString::fromLatin1(c.type), QString()})) << c.request.join(',').toStdString();
    }
}

TEST_P(BillTermsTest, PromotionTermsOfAGoodsItem)
{
    db::Connection &db = fx->account();
    const qint64 goods = db.insert("insert into aa_goods (name, brandid) values ('空调', 7)", {}, QStringLiteral("goodsid"));
    const qint64 other = db.insert("insert into aa_goods (name, brandid) values ('冰箱', 8)", {}, QStringLiteral("goodsid"));
    const QDateTime now(QDate(2026, 2, 28), QTime(23, 59));
    fx->clock().set(now);
    const QString start = now.addDays(-2).toString("yyyy-MM-dd hh:mm:ss");
    const QString end = now.addDays(2).toString("yyyy-MM-dd hh:mm:ss");
    // By goods and unit price, for department 3.
    const qint64 plan = db.insert("insert into sp_promotionplan (billtype, promotiontype, startdate, enddate, "
                                  "departmentid, billstate) values (0, 0, ?, ?, 3, 1)",
                                  {start, end}, QStringLiteral("promotionplanid"));
    db.exec("insert into sp_promotionplandetail (promotionplanid, goodsid, price, disc) values (?, ?, 88, 1)",
            {plan, goods});
    // By brand and discount, for every department.
    db.exec("insert into sp_promotionplan (billtype, promotiontype, startdate, enddate, brandid, disc, billstate) "
            "values (1, 1, ?, ?, 8, 0.9, 1)",
            {start, end});
    struct Case {
        QStringList request;
        qint32 status;
        QStringList result;
    };
    const QString g = QString::number(goods), o = QString::number(other);
    const int before = logLines();
    for (const Case &c : {Case{{"0", "0", "3", g}, S_OK_, {"88", "-99", ""}},
                          Case{{"0", "0", "4", g}, S_OK_, {"-99", "-99", ""}},
                          Case{{"0", "1", "4", o}, S_OK_, {"-99", "0.9", ""}},
                          Case{{"1", "0", "3", g}, E_FAIL_, {"0", "0", ""}}}) {
        const Answer a = simple(AA_Authorization, c.request);
        EXPECT_EQ(a.status, c.status) << c.request.join(',').toStdString();
        EXPECT_EQ(a.result, c.result) << c.request.join(',').toStdString();
    }
    EXPECT_EQ(logLines(), before);
}

INSTANTIATE_TEST_SUITE_P(Backends, BillTermsTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
