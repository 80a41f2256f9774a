// The formula check (no SQL: the formula is read by the server's own parser), the
// contract type of a machine and the promotion terms of a goods item, on both
// backends. The formula language itself: formula_test.cpp.
#include "bill_fixture.h"

using namespace billtest;

namespace {

class BillTermsTest : public BillFixture {};

// The formula editor sends its text with every variable replaced by 0.1.
TEST_P(BillTermsTest, CheckFormulaAnswersByStatusWithoutLogLines)
{
    struct Case {
        QString formula;
        qint32 status;
    };
    const Case cases[] = {
        {QStringLiteral("[0.1*{0.1+2}]"), S_OK_},
        {QStringLiteral("0.1*0.1*0.1*0.05"), S_OK_},
        {QStringLiteral("-0.1*0.05/(0.1-0.1)"), S_OK_},
        {QStringLiteral(" 0.1+1\r\n"), S_OK_},
        {QStringLiteral("0.1*"), E_FAIL_},
        {QStringLiteral("(0.1+2]"), E_FAIL_},
        {QStringLiteral("0.1 *2"), E_FAIL_},
        {QStringLiteral("0.1*<业务总额>"), E_FAIL_},
        {QStringLiteral("1;select 1"), E_FAIL_},
        {QString(), E_FAIL_},
        {QString(501, QLatin1Char('1')), E_FAIL_},
        {QString(1001, QLatin1Char('1')), E_FAIL_},
    };
    const int before = logLines();
    for (const Case &c : cases)
        EXPECT_EQ(call(AA_CheckFormula, {texts({c.formula, QString()})}, -1).status, c.status) << c.formula.left(40).toStdString();
    EXPECT_EQ(logLines(), before) << dump().toStdString();
}

// A repair order asks for the repair contracts of its machine, an installation order
// for the installation contracts; a contract covers the whole of its last day; a
// number typed in full width (ＳＮ－１) is the number as kept.
TEST_P(BillTermsTest, ContractTypeOfAMachine)
{
    db::Connection &db = fx->account();
    const auto device = [&](const char *sn) {
        return db.insert("insert into aa_devicedetail (customerid, sn1) values (1, ?)", {QString::fromLatin1(sn)},
                         QStringLiteral("devicedetailid"));
    };
    const qint64 one = device("SN-1"), two = device("SN-2"), three = device("SN-3");
    const QDateTime now(QDate(2026, 3, 1), QTime(15, 1));
    fx->clock().set(now);
    const QString past = "2026-01-30 00:00:00", future = "2026-03-31 00:00:00";
    const QString yesterday = "2026-02-28 00:00:00", today = "2026-03-01 00:00:00";
    enum { Repair = 1, Installation = 2 };
    auto contract = [&](int billtype, int state, const QString &end, int type, qint64 dev) {
        const qint64 id = db.insert("insert into oa_draftcontract (billtype, billstate, startdate, enddate) "
                                    "values (?, ?, ?, ?)",
                                    {billtype, state, past, end}, QStringLiteral("draftcontractid"));
        db.exec("insert into oa_draftcontractdetail (draftcontractid, devicedetailid, servicetype) values (?, ?, ?)",
                {id, dev, type});
    };
    contract(Repair, 1, future, 2, one);
    contract(Installation, 1, future, 1, one);
    contract(Repair, 0, future, 0, one); // not audited
    contract(Repair, 1, yesterday, 0, two); // over
    contract(Repair, 1, today, 0, three);   // its last day
    struct Case {
        QStringList request;
        const char *type;
    };
    for (const Case &c :
         {Case{{"1", "SN-1"}, "2"}, Case{{"0", "SN-1"}, "1"}, Case{{"1", "SN-2"}, "5"}, Case{{"1", "SN-3"}, "0"},
          Case{{"0", "SN-3"}, "5"}, Case{{"2", "SN-1"}, "5"}, Case{{"1", "NONE"}, "5"}, Case{{"1", ""}, "5"},
          // Typed in full width: the number as kept.
          Case{{"1", "ＳＮ－１"}, "2"}}) {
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
