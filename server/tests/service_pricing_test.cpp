// SPDX-License-Identifier: GPL-3.0-or-later
// Work-order line prices under the price restriction 2702102 through DP_EditBill1 on
// both backends: the charge flag and the service contract, the customer's price kind
// and discounts, and his last prices; whatever prices the client sends.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// Written by order() as the billstate of a kind 2 order; orders of the other two kinds start at 0.
constexpr int kEngineeringInConstruction = 2;
// Indexed by order kind 0, 1, 2, as is kOrderKey below. The two arrays must keep the same
// sequence, or a table would be queried by another table's key column.
const char *const kOrderTable[] = {"is_install", "rp_repair", "ep_engineering"};
const char *const kOrderKey[] = {"installid", "repairid", "engineeringid"};

// Each test runs the same route: order() writes an order straight into the tables, dispatch()
// sends a work order for it through the server with prices of 999, and line() reads back what was
// stored. The work order is found again by the pair billtype and referbillid, so a test needs a
// fresh order for each dispatch.
class ServicePricingTest : public MethodTest {
protected:
    void prepare() override
    {
        // Fixed so that the contracts written by contract(), in force for the year 2026, cover the
        // moment of the test whatever the real date is.
        fx->clock().set(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
        // The two rates differ on purpose: 0.9 is expected on service lines and 0.8 on goods
        // lines, so a mix-up of the two shows. The price kind, column sprice of this table, is
        // left to the tests.
        customer =
            acc().insert("insert into aa_company (name, srate1, srate2) values ('客户甲', 0.9, 0.8)", {}, "companyid");
        // The customer's amount of 60 and the manufacturer's of 45 differ, so the stored base
        // tells which of the two was taken.
        service = acc().insert("insert into aa_service (tablecode, name, customeramount, provideramount, typeflag) "
                               "values ('S1', '清洗', 60, 45, 2)",
                               {}, "serviceid");
        // Three distinct prices for the same reason: 30 is the sale price, 20 the manufacturer's
        // and 25 wholesale price 1.
        goods = acc().insert("insert into aa_goods (tablecode, name, sprice, providerprice, lprice1) "
                             "values ('G1', '皮带', 30, 20, 25)",
                             {}, "goodsid");
        locked = operatorWith({"1000104", "1500104", "1500113", "3000106", "2702102"});
        technician = acc().insert("insert into aa_staff (tablecode, name, technician) values ('T1', '技术员甲', 1)", {},
                                  "staffid");
        // Every test therefore begins under the price restriction; one that needs an unrestricted
        // operator has to switch itself.
        actAs(locked);
    }

    // An order of kind 0, 1 or 2 in dispatch (an engineering order in construction);
    // `set` names further columns.
    qint64 order(int kind, const QString &set = QString())
    {
        // Shared by the tests of one process, so bill codes run on as P1, P2 and so forth and do
        // not repeat between orders.
        static int n = 0;
        // Both statements bind the same two values, code and customer. The engineering insert
        // names no sn1, while the other kinds get the machine SN-1, which contract() writes its
        // device for.
        const qint64 id = acc().insert(
            kind == 2 ? QStringLiteral("insert into ep_engineering (billcode, billstate, customerid) values (?, %1, ?)")
                            .arg(kEngineeringInConstruction)
                      : QStringLiteral("insert into %1 (billcode, billstate, customerid, sn1) values (?, 0, ?, 'SN-1')")
                            .arg(QString::fromLatin1(kOrderTable[kind])),
            {QStringLiteral("P%1").arg(++n), customer}, QString::fromLatin1(kOrderKey[kind]));
        // A second statement, so `set` can also replace what the insert wrote: the history test
        // passes another customerid this way. The text goes into the SQL as it stands and must be
        // a valid assignment list.
        if (!set.isEmpty())
            acc().exec(QStringLiteral("update %1 set %2 where %3 = ?")
                           .arg(QString::fromLatin1(kOrderTable[kind]), set, QString::fromLatin1(kOrderKey[kind])),
                       {id});
        return id;
    }
    // A new work order with a technician, one service and one goods line at the client's
    // prices 999.
    Answer dispatch(int kind, qint64 orderId, int serviceFlag, int goodsFlag)
    {
        // The order is named by kind and id in the fifth text, which gives the values for the
        // columns listed in the fourth. The two lists must stay in step.
        const QStringList header = {QString::number(kind),
                                    "1",
                                    "0",
                                    "billdate,opid,worktypeid,billtype,referbillid",
                                    QStringLiteral("'2026-03-10 08:00:00',1,null,%1,%2").arg(kind).arg(orderId),
                                    "3",
                                    "1",
                                    "0"};
        // Three groups of five texts, in the order technician, service, goods. Each group starts
        // with its column list and the matching values; its other three texts stay empty. The
        // goods line has quantity 2, which the amount checks rely on.
        const QStringList ins = {"technicianid",
                                 QString::number(technician),
                                 "",
                                 "",
                                 "",
                                 "serviceid,chargeflag,oldamount,disc,newamount",
                                 QStringLiteral("%1,%2,999,1,999").arg(service).arg(serviceFlag),
                                 "",
                                 "",
                                 "",
                                 "goodsid,chargeflag,qty,oldprice,disc,newprice",
                                 QStringLiteral("%1,%2,2,999,1,999").arg(goods).arg(goodsFlag),
                                 "",
                                 "",
                                 ""};
        // The first triple of counters announces one new row for each of the three groups in
        // `ins`. The later triples are zero because nothing else is sent; the second of them is
        // the one used for changed lines further down.
        return call(DP_EditBill1, {texts(header), texts({"1", "1", "1"}), texts(ins), texts({"0", "0", "0"}), texts({}),
                                   texts({"0", "0", "0"}), texts({}), QVariant()});
    }
    // One stored line: `base` is the price before discount, `disc` the factor and `price` the
    // product, as in 60, 0.9 and 54. A free line has flag 2 and zeros in the other three.
    struct Line {
        int flag;
        double base, disc, price;
    };
    // Works for service and goods lines alike, since the caller names the table and its two price
    // columns. It expects exactly one line for the order, so a second work order on the same order
    // would fail here.
    Line line(const char *table, const char *base, const char *price, qint64 orderId, int kind)
    {
        const RowPacket r =
            acc().query(QStringLiteral("select d.chargeflag, d.%1, d.disc, d.%2 from %3 d join aa_workdetail "
                                       "w on w.workdetailid = d.workdetailid where w.billtype = ? and "
                                       "w.referbillid = ?")
                            .arg(QString::fromLatin1(base), QString::fromLatin1(price), QString::fromLatin1(table)),
                        {kind, orderId});
        EXPECT_EQ(r.rows.size(), 1);
        // The expectation above does not stop the function, so without this return an empty result
        // would be indexed out of range.
        if (r.rows.isEmpty())
            return {};
        return {r.rows[0][0].toInt(), r.rows[0][1].toDouble(), r.rows[0][2].toDouble(), r.rows[0][3].toDouble()};
    }
    // A service contract of the given type in force for the machine SN-1: a repair
    // contract for a repair order (kind 1), an installation contract for an installation.
    void contract(int type, int kind)
    {
        // The device carries the same customer and serial number as the orders from order(), which
        // ties the contract to them.
        const qint64 device = acc().insert("insert into aa_devicedetail (customerid, sn1) values (?, 'SN-1')",
                                           {customer}, "devicedetailid");
        const qint64 c = acc().insert("insert into oa_draftcontract (billtype, billstate, startdate, enddate, customerid) "
                                      "values (?, 1, '2026-01-01 00:00:00', '2026-12-31 00:00:00', ?)",
                                      {kind == 1 ? 1 : 2, customer}, "draftcontractid");
        acc().exec("insert into oa_draftcontractdetail (draftcontractid, devicedetailid, servicetype) values (?, ?, ?)",
                   {c, device, type});
    }

    qint64 customer = 0, service = 0, goods = 0, locked = 0, technician = 0;
};

// Each case sends flags and 999 prices, then compares both stored lines, the goods amount and the
// order's totals with figures worked out from the seeded prices.
TEST_P(ServicePricingTest, LockedPricesFollowFlagContractAndPriceKind)
{
    // The rows run in sequence on one database, and the history row expects what the rows before
    // it left, so its place matters. The manufacturer rows show the kinds differ: a repair takes
    // goods at base 0, an installation at 20 x 0.8 = 16, while the service is 45 x 0.9 = 40.5 in
    // both. Contract type 1 frees the goods, 2 the service and 0 both, even when the client sends
    // flag 1 for the goods.
    struct Case {
        const char *what;
        int kind, priceKind, contractType; // contractType -1: the order is not from a contract
        int serviceFlag, goodsFlag;
        Line service, goods;
    } cases[] = {
        {"reference sale price", 1, 2, -1, 0, 0, {0, 60, 0.9, 54}, {0, 30, 0.8, 24}},
        {"wholesale price 1", 1, 5, -1, 0, 0, {0, 60, 0.9, 54}, {0, 25, 0.8, 20}},
        {"no price kind", 1, 0, -1, 0, 0, {0, 60, 0.9, 54}, {0, 30, 0.8, 24}},
        {"history: the lines of the cases before", 1, 11, -1, 0, 0, {0, 60, 0.9, 54}, {0, 30, 0.8, 24}},
        {"manufacturer, repair", 1, 2, -1, 1, 1, {1, 45, 0.9, 40.5}, {1, 0, 0.8, 0}},
        {"manufacturer, installation", 0, 2, -1, 1, 1, {1, 45, 0.9, 40.5}, {1, 20, 0.8, 16}},
        {"free", 1, 2, -1, 2, 2, {2, 0, 0, 0}, {2, 0, 0, 0}},
        {"any other flag is free", 1, 2, -1, 7, -1, {2, 0, 0, 0}, {2, 0, 0, 0}},
        {"contract: materials free", 1, 2, 1, 0, 0, {0, 60, 0.9, 54}, {2, 0, 0, 0}},
        {"contract: service free", 0, 2, 2, 0, 0, {2, 0, 0, 0}, {0, 30, 0.8, 24}},
        {"contract: all free", 1, 2, 0, 0, 1, {2, 0, 0, 0}, {2, 0, 0, 0}},
        {"from a contract that covers nothing", 1, 2, 5, 0, 0, {0, 60, 0.9, 54}, {0, 30, 0.8, 24}},
        // An engineering order's lines are priced as its dispatch form prices them: no
        // customer price kind or discount, goods of the customer at 0.
        {"engineering, customer", 2, 5, -1, 0, 0, {0, 60, 1, 60}, {0, 0, 1, 0}},
        {"engineering, manufacturer", 2, 5, -1, 1, 1, {1, 45, 1, 45}, {1, 20, 1, 20}},
        {"engineering, free", 2, 5, -1, 2, 2, {2, 0, 0, 0}, {2, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the cover left by the previous case; otherwise its contract would still match
        // SN-1 and make later lines free. Orders and work orders stay, as the history case needs
        // them.
        acc().exec("delete from oa_draftcontractdetail");
        acc().exec("update aa_company set sprice = ? where companyid = ?", {c.priceKind, customer});
        // Type 5 writes no contract at all, yet the order is still marked as coming from one
        // below. That case shows that the mark alone frees nothing.
        if (c.contractType >= 0 && c.contractType != 5)
            contract(c.contractType, c.kind);
        const qint64 id = order(c.kind, c.contractType >= 0 ? QStringLiteral("referbilltype = 5") : QString());
        const Answer a = dispatch(c.kind, id, c.serviceFlag, c.goodsFlag);
        // Fatal, because without a saved work order the reads below would only add misleading
        // failures.
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
        const Line s = line("aa_servicedetail", "oldamount", "newamount", id, c.kind);
        const Line g = line("aa_goodsdetail", "oldprice", "newprice", id, c.kind);
        EXPECT_EQ(s.flag, c.service.flag);
        EXPECT_DOUBLE_EQ(s.base, c.service.base);
        EXPECT_DOUBLE_EQ(s.disc, c.service.disc);
        EXPECT_DOUBLE_EQ(s.price, c.service.price);
        EXPECT_EQ(g.flag, c.goods.flag);
        EXPECT_DOUBLE_EQ(g.base, c.goods.base);
        EXPECT_DOUBLE_EQ(g.disc, c.goods.disc);
        EXPECT_DOUBLE_EQ(g.price, c.goods.price);
        // The amount must follow the locked price and not the 999 sent: at 24 and quantity 2 it is
        // 48.
        EXPECT_DOUBLE_EQ(acc()
                             .scalar("select amount from aa_goodsdetail d join aa_workdetail w on w.workdetailid = "
                                     "d.workdetailid where w.billtype = ? and w.referbillid = ?",
                                     {c.kind, id})
                             .toDouble(),
                         c.goods.price * 2);
        if (c.kind == 2)
            continue; // an engineering order keeps no manufacturer's side
        // What each side owes follows its lines before anything is settled: a line priced
        // for the manufacturer (flag 1) counts on its side, one for the customer (0) on his.
        const RowPacket owed = acc().query(
            QStringLiteral("select customerserviceamount, customergoodsamount, providerserviceamount, "
                           "providergoodsamount from %1 where %2 = ?")
                .arg(QString::fromLatin1(kOrderTable[c.kind]), QString::fromLatin1(kOrderKey[c.kind])),
            {id});
        // Gives the amount if the line carries the wanted flag and 0 otherwise, so a free line
        // (flag 2) counts on neither side. For the manufacturer's installation case the provider
        // owes 40.5 for service and 16 x 2 = 32 for goods, and the customer nothing.
        const auto side = [](const Line &l, int flag, double amount) { return l.flag == flag ? amount : 0.0; };
        EXPECT_DOUBLE_EQ(owed.rows.value(0).value(0).toDouble(), side(s, 0, s.price));
        EXPECT_DOUBLE_EQ(owed.rows.value(0).value(1).toDouble(), side(g, 0, c.goods.price * 2));
        EXPECT_DOUBLE_EQ(owed.rows.value(0).value(2).toDouble(), side(s, 1, s.price));
        EXPECT_DOUBLE_EQ(owed.rows.value(0).value(3).toDouble(), side(g, 1, c.goods.price * 2));
    }
}

TEST_P(ServicePricingTest, HistoryPriceIsTheCustomersLastLine)
{
    acc().exec("update aa_company set sprice = 11 where companyid = ?", {customer});
    const qint64 other = acc().insert("insert into aa_company (name) values ('客户乙')", {}, "companyid");
    // Earlier lines: the customer's older and newer one, a cancelled work order's and
    // another customer's.
    auto earlier = [&](qint64 company, const char *date, int state, double price, double disc) {
        // The earlier orders are repairs while the one dispatched below is an installation, so the
        // history is expected to reach across order kinds. The rows are inserted directly, which
        // keeps the server from pricing them.
        const qint64 id = order(1, QStringLiteral("customerid = %1").arg(company));
        const qint64 w = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid, billdate) "
                                      "values (1, ?, ?, ?)",
                                      {state, id, QString::fromLatin1(date)}, "workdetailid");
        acc().exec("insert into aa_servicedetail (workdetailid, serviceid, chargeflag, oldamount, disc) "
                   "values (?, ?, 0, ?, ?)",
                   {w, service, price, disc});
        // Goods get half the service price, so a history of 56 for the service means 28 for the
        // goods and the two cannot be confused.
        acc().exec(
            "insert into aa_goodsdetail (workdetailid, goodsid, chargeflag, oldprice, disc) values (?, ?, 0, ?, ?)",
            {w, goods, price / 2, disc});
    };
    // Each line has its own price, so the result names the line that was picked. The 80 is the
    // newest but another customer's, the 70 is cancelled (state 20) and the 50 is older, which
    // leaves 56 at 0.5.
    earlier(customer, "2026-01-05 10:00:00", 1, 50, 0.95);
    earlier(customer, "2026-02-05 10:00:00", 0, 56, 0.5);
    earlier(customer, "2026-03-01 10:00:00", 20, 70, 1);
    earlier(other, "2026-03-02 10:00:00", 1, 80, 1);

    // Expected from here: service 56 x 0.5 = 28, goods 28 x 0.5 = 14.
    const qint64 id = order(0);
    ASSERT_EQ(dispatch(0, id, 0, 0).status, S_OK_);
    const Line s = line("aa_servicedetail", "oldamount", "newamount", id, 0);
    const Line g = line("aa_goodsdetail", "oldprice", "newprice", id, 0);
    EXPECT_DOUBLE_EQ(s.base, 56);
    EXPECT_DOUBLE_EQ(s.disc, 0.5);
    EXPECT_DOUBLE_EQ(s.price, 28);
    EXPECT_DOUBLE_EQ(g.base, 28);
    EXPECT_DOUBLE_EQ(g.price, 14);

    // The work-order lines' own price look-up (AA_GetPrice, price kind 4) answers the
    // client what the lock gives: the customer's last line, else the catalogue price at
    // his discount; nothing for an item that does not exist.
    const qint64 newcomer =
        acc().insert("insert into aa_company (name, sprice, srate1, srate2) values ('客户丙', 11, 0.7, 0.6)", {},
                     "companyid");
    // `price` is the figure before discount, so a goods line that sold at 14 is answered as 28
    // with 0.5. The dispatch just made stored the same base and discount, so the customer's answer
    // is the same whether it or the February line is read. The newcomer has no lines and gets the
    // catalogue's 30 and 60 with his rates 0.6 for goods and 0.7 for service.
    struct Ask {
        const char *what;
        int itemKind; // 0 goods, 1 service items
        qint64 item, company;
        bool answered;
        double price, disc;
    } asks[] = {{"goods, last line", 0, goods, customer, true, 28, 0.5},
                {"service, last line", 1, service, customer, true, 56, 0.5},
                {"goods, none yet", 0, goods, newcomer, true, 30, 0.6},
                {"service, none yet", 1, service, newcomer, true, 60, 0.7},
                {"no such goods", 0, goods + 100, customer, false, 0, 0}};
    for (const Ask &a : asks) {
        const Answer r = call(AA_GetPrice,
                              {texts({"1", QString::number(a.itemKind), "4", "0", QString::number(a.item),
                                      QString::number(a.company), "1"})},
                              -1);
        ASSERT_EQ(r.status, S_OK_) << a.what;
        const RowPacket &rows = fx->session().queryClt;
        // An unknown item is not an error: the call succeeds and the result set is empty.
        ASSERT_EQ(rows.rows.size(), a.answered ? 1 : 0) << a.what;
        if (!a.answered)
            continue;
        EXPECT_DOUBLE_EQ(rows.value(0, "price").toDouble(), a.price) << a.what;
        EXPECT_DOUBLE_EQ(rows.value(0, "disc").toDouble(), a.disc) << a.what;
    }
}

TEST_P(ServicePricingTest, AChangedLineIsPricedAgainAndFreeOperatorsKeepTheirPrices)
{
    const qint64 id = order(1);
    // Set after the order exists but before the dispatch, which is when the price kind has to be
    // in place.
    acc().exec("update aa_company set sprice = 2 where companyid = ?", {customer});
    ASSERT_EQ(dispatch(1, id, 0, 0).status, S_OK_);
    // This test has dispatched one work order so far, so the highest id is that one, and it holds
    // a single goods line.
    const qint64 w = count("select max(workdetailid) from aa_workdetail");
    const qint64 lineId = count("select goodsdetailid from aa_goodsdetail where workdetailid = ?", {w});
    // The charge-flag change re-prices the line; a typed price does not stand.
    const QStringList header = {"1", "0", QString::number(w), "", "", "3", "1", "1"};
    const QString key = QStringLiteral("goodsdetailid=%1").arg(lineId);
    // Sends a change of the one goods line: the counter stands in the third place of the second
    // triple, the goods position as in dispatch(). `set` is the assignment list and `key` selects
    // the line.
    auto change = [&](const QString &set) {
        return call(DP_EditBill1,
                    {texts(header), texts({"0", "0", "0"}), texts({}), texts({"0", "0", "1"}),
                     texts({set, key, "goodsdetailid=0", key}), texts({"0", "0", "0"}), texts({}), QVariant()});
    };
    // Flag 1 on a repair order prices goods at base 0, the same rule as the manufacturer's repair
    // case of the first test.
    ASSERT_EQ(change("chargeflag=1").status, S_OK_);
    EXPECT_EQ(line("aa_goodsdetail", "oldprice", "newprice", id, 1).base, 0);
    // The stored base is 0 by now, so 24 can only come from reading the catalogue again: 30 x 0.8.
    // The typed 1 is dropped.
    ASSERT_EQ(change("chargeflag=0,newprice=1").status, S_OK_);
    EXPECT_DOUBLE_EQ(line("aa_goodsdetail", "oldprice", "newprice", id, 1).price, 24);

    // An operator without the restriction keeps the prices he sends.
    actAs(1, true);
    // A new order, since line() accepts one goods line per order and the first order already has
    // its own.
    const qint64 free = order(1);
    ASSERT_EQ(dispatch(1, free, 0, 0).status, S_OK_);
    // The 999 was sent with discount 1, and neither the catalogue nor the customer's rates replace
    // it.
    EXPECT_DOUBLE_EQ(line("aa_servicedetail", "oldamount", "newamount", free, 1).price, 999);
    EXPECT_DOUBLE_EQ(line("aa_goodsdetail", "oldprice", "newprice", free, 1).price, 999);
}

// The locked price is the catalogue's times the customer's discount: a product beyond
// what a stored figure holds refuses the work order by the line's caption, and nothing of
// it is written, instead of a wrapped price.
TEST_P(ServicePricingTest, ALockedPriceBeyondAStoredFigureIsRefused)
{
    // Figures are texts so that they reach the database digit for digit. In a refused row one line
    // is too large and the other is ordinary, so the caption in the message must name the right
    // one. Near 2^64: 1844674407370.9552 x 1000 is 18446744073709552000 units of 0.0001, which is
    // 384 more than 2^64, so wrapping would leave a harmless-looking 0.0384.
    struct Case {
        const char *what, *serviceAmount, *serviceDisc, *goodsPrice, *goodsDisc, *message; // null message: saved
    } cases[] = {
        {"a service line at 10^14", "10000000000000", "10", "30", "0.8", "明细的【现服务费】太大！"},
        {"a goods line at 10^15", "60", "0.9", "1000000000000", "1000", "明细的【业务单价】太大！"},
        // Beyond what 64 bits of units hold: the product wrapped into a price that looked sound.
        {"a service line at 10^22", "10000000000000", "1000000000", "30", "0.8", "明细的【现服务费】太大！"},
        {"a goods line near 2^64 units", "60", "0.9", "1844674407370.9552", "1000", "明细的【业务单价】太大！"},
        {"just below the limit", "9999999999999", "1", "1000000000", "10", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        acc().exec("update aa_service set customeramount = ? where serviceid = ?", {c.serviceAmount, service});
        acc().exec("update aa_goods set sprice = ? where goodsid = ?", {c.goodsPrice, goods});
        acc().exec("update aa_company set sprice = 2, srate1 = ?, srate2 = ? where companyid = ?",
                   {c.serviceDisc, c.goodsDisc, customer});
        // A fresh order for each case, so the count of work orders below concerns this case alone.
        const qint64 id = order(1);
        // Taken before the call to show that a price refusal is an answer to the user and adds no
        // line to the error log.
        const int logged = logLines();
        const Answer a = dispatch(1, id, 0, 0);
        EXPECT_EQ(a.status, c.message ? E_FAIL_ : S_OK_) << a.result.value(0).toStdString();
        EXPECT_EQ(logLines(), logged);
        if (c.message) {
            // The refusal must come before or undo the whole write: even the row in aa_workdetail
            // is absent, although one of its two lines could have been priced.
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
            EXPECT_EQ(count("select count(*) from aa_workdetail where referbillid = ? and billtype = 1", {id}), 0);
            continue;
        }
        // Products inside the limit are stored exactly: 9999999999999 x 1 for the service and
        // 1000000000 x 10 for the goods.
        EXPECT_DOUBLE_EQ(line("aa_servicedetail", "oldamount", "newamount", id, 1).price, 9999999999999.0);
        EXPECT_DOUBLE_EQ(line("aa_goodsdetail", "oldprice", "newprice", id, 1).price, 10000000000.0);
    }
}

// Runs every test above once on SQLite and once on PostgreSQL; the lambda puts the backend's name
// into the test name in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Backends, ServicePricingTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
