// SPDX-License-Identifier: GPL-3.0-or-later
// The member points of one mixed month, on both backends, saved through the real bill
// methods: retail sales that earn the account set's 销售积分 on their amount due (one
// with a whole-bill discount), sales that redeem points, partial returns (one refused
// on another customer's bill) and a whole return of sales that redeemed, a return and a
// sale un-audited and audited again, an open bill
// deleted and one left open, a wholesale bill, a non-member's and the walk-in
// customer's sales, adjustments by hand, a member card changed, and bills of the days
// before and after the month, one audited at its last second, one only on 1 July. Each
// member's balance (the directory's 积分余额) is held to the sum of his 积分明细 and to
// what the test reckons from the bills it saved; the ledger's rows name their bills and
// match the points the bills' rows redeem; a clerk bound to a department sees his own
// customers' points only; the coupon lines stay with their bill.
#include "common/protocol.h"
#include "lives.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

using livestest::header;
using livestest::row;

const QString kSaleColumns =
    QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid,salesmanid,departmentid,discamount");
const QString kSaleRowColumns = QStringLiteral("goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,"
                                               "discamount,qift,deliver,typeflag,salesmanid,referbilltype,referbillid,"
                                               "integral");
const QString kCustomers = QStringLiteral(" a.customer=1 and a.companyid>1");

// One movement of a member's points as the test reckons it from what it saved.
struct Move {
    qint64 customer = 0, bill = 0; // bill 0: an adjustment by hand
    int kind = 0;                  // the ledger's referbilltype
    Decimal qty;
    QDate day;
};

class MonthPoints : public MethodTest {
protected:
    void prepare() override
    {
        at(5, 31);
        acc().exec("update xt_accountset set saleintegralnorm = 0.1");
        one = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
        two = acc().insert("insert into aa_department (name) values ('二部')", {}, "departmentid");
        clerk1 = salesmanWith({"0200203"}, QStringLiteral("张一"));
        clerk2 = salesmanWith({"0200203"}, QStringLiteral("李二"));
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk1, one});
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk2, two});
        const auto customer = [&](const char *name, const char *card, int member, qint64 salesman) {
            return acc().insert("insert into aa_company (name, customer, membercode, memberflag, salesmanid) values "
                                "(?, 1, ?, ?, ?)",
                                {QString::fromUtf8(name), QString::fromLatin1(card), member, salesman}, "companyid");
        };
        wang = customer("王五", "M1", 1, clerk1);
        li = customer("李四", "M2", 1, clerk2);
        zhao = customer("赵六", "M3", 1, clerk1);
        qian = customer("钱七", "", 0, clerk1);
        store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        aircon =
            acc().insert("insert into aa_goods (tablecode, name, costprice) values ('K1', '空调', 60)", {}, "goodsid");
        tenner = acc().insert("insert into aa_volumediscount (name, price, remark) values ('十元券', 10, '店庆')", {},
                              "volumediscountid");
        buildMonth();
    }

    QString log() const { return fx->errorLogLines().join('\n'); }
    void at(int month, int day, QTime time = QTime(10, 0))
    {
        fx->clock().set(QDateTime(QDate(2026, month, day), time));
    }
    Answer save(const QStringList &head, QStringList ins = {}) { return saveBill(head, ins); }
    qint64 saved(const Answer &a)
    {
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        return a.result.value(2).toLongLong();
    }
    qint64 firstRow(qint64 sale)
    {
        return acc().scalar("select min(saledetailid) from ss_saledetail where saleid = ?", {sale}).toLongLong();
    }

    struct SaleRow {
        const char *qty, *price, *points = "0", *discount = "0";
        qint64 quoted = 0; // the sale-out row a return row quotes
    };
    struct Sale {
        int typeflag, billtype;
        const char *day;
        qint64 customer, department, salesman;
        QList<SaleRow> rows;
    };
    // A sale bill saved (audited at the save when audit is 1).
    qint64 sale(const Sale &s, int audit) { return saved(send(s, audit)); }
    Answer send(const Sale &s, int audit)
    {
        QStringList ins;
        Decimal discount;
        for (const SaleRow &r : s.rows) {
            ins << row(
                "saledetailid", kSaleRowColumns,
                QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,%5,0,0,0,%6,%7,%8,%9")
                    .arg(aircon)
                    .arg(store)
                    .arg(QString::fromLatin1(r.qty), QString::fromLatin1(r.price), QString::fromLatin1(r.discount))
                    .arg(s.salesman)
                    .arg(r.quoted ? 2 : 0)
                    .arg(r.quoted)
                    .arg(QString::fromLatin1(r.points)));
            discount += Decimal::parse(QString::fromLatin1(r.discount));
        }
        return save(header(1, 1, 1, 0, "saleid", kSaleColumns,
                           QStringLiteral("%1,0,'%2',%3,57,%4,%5,%6,%7")
                               .arg(s.billtype)
                               .arg(QString::fromLatin1(s.day))
                               .arg(s.typeflag)
                               .arg(s.customer)
                               .arg(s.salesman)
                               .arg(s.department)
                               .arg(discount.toString()),
                           int(s.rows.size()), audit),
                    ins);
    }
    Answer audit(qint64 id) { return save(header(1, 1, 0, id, "saleid", {}, {}, 0, 1)); }
    Answer unaudit(qint64 id) { return simple(AA_NoPassDelBill, {"1", "0", "1", QString::number(id), "57"}); }
    Answer remove(qint64 id) { return simple(AA_NoPassDelBill, {"1", "1", "1", QString::number(id), "57"}); }
    Answer adjust(qint64 customer, int type, const char *points)
    {
        const QStringList r = {QString::number(type),
                               QString::number(customer),
                               QString::number(type),
                               "0",
                               QString::fromLatin1(points),
                               "",
                               fx->clock().now().date().toString(Qt::ISODate),
                               QString::number(fx->session().operatorId),
                               ""};
        return call(AA_Insert3, {texts(r)}, -1);
    }
    Answer addCoupon(qint64 sale, qint64 coupon)
    {
        return call(DP_EditBill2,
                    {texts({"21", QString::number(sale), "57"}), texts({"1"}),
                     texts({"volumediscountid", QString::number(coupon), "salevolumeid=0", "", "salevolumeid"}),
                     texts({"0"}), texts({}), texts({"0"}), texts({}), QVariant()});
    }

    // What the test expects a retail member's audited bill to move: the points its rows
    // redeem (given back by a return) and a tenth of its amount due (taken back by a
    // return), on the audit's day.
    void expect(qint64 customer, qint64 bill, bool saleOut, const char *redeemed, const char *due)
    {
        const Decimal r = Decimal::parse(QString::fromLatin1(redeemed));
        const Decimal e = *Decimal::parse(QString::fromLatin1(due))
                               .storedTimes(Decimal::parse(QStringLiteral("0.1")), Decimal::kQuantityPlaces);
        const QDate day = fx->clock().now().date();
        if (!r.isZero())
            moves << Move{customer, bill, 3, saleOut ? -r : r, day};
        if (!e.isZero())
            moves << Move{customer, bill, 2, saleOut ? e : -e, day};
    }
    void expectAdjusted(qint64 customer, int type, const char *points)
    {
        const Decimal p = Decimal::parse(QString::fromLatin1(points));
        moves << Move{customer, 0, type, type == 1 ? -p : p, fx->clock().now().date()};
    }

    void buildMonth()
    {
        // 31 May: 王五 earns 10 on a sale of 100; 李四 is given 50 by hand.
        at(5, 31);
        expect(wang, sale({0, 0, "2026-05-31", wang, one, clerk1, {{"1", "100"}}}, 1), true, "0", "100");
        ASSERT_EQ(adjust(li, 0, "50").status, S_OK_) << log().toStdString();
        expectAdjusted(li, 0, "50");

        // 1 June at midnight: 2 at 100 less 20 off the bill earn 18.
        at(6, 1, QTime(0, 0));
        expect(wang, sale({0, 0, "2026-06-01", wang, one, clerk1, {{"2", "100", "0", "20"}}}, 1), true, "0", "180");

        // 3 June: 王五 redeems 25 on 3 at 50; 5 June he brings 1 of them back with the row's
        // 25 quoted, of which a third comes back.
        at(6, 3);
        redeemedSale = sale({0, 0, "2026-06-03", wang, one, clerk1, {{"3", "50", "25"}}}, 1);
        expect(wang, redeemedSale, true, "25", "150");
        at(6, 5);
        partReturn = sale({0, 1, "2026-06-05", wang, one, clerk1, {{"1", "50", "25", "0", firstRow(redeemedSale)}}}, 1);
        // Un-audited on the 6th and audited again on the 7th, it moves its points once, then.
        at(6, 6);
        EXPECT_EQ(unaudit(partReturn).status, S_OK_) << log().toStdString();
        at(6, 7);
        EXPECT_EQ(audit(partReturn).status, S_OK_) << log().toStdString();
        expect(wang, partReturn, false, "8.33", "50");

        // 8 June: 李四's sale of 300 earns 30; un-audited on the 9th, a coupon handed in, and
        // audited again on the 10th, it earns its 30 once, on the 10th.
        at(6, 8);
        reaudited = sale({0, 0, "2026-06-08", li, two, clerk2, {{"1", "300"}}}, 1);
        at(6, 9);
        EXPECT_EQ(unaudit(reaudited).status, S_OK_) << log().toStdString();
        EXPECT_EQ(addCoupon(reaudited, tenner).status, S_OK_) << log().toStdString();
        at(6, 10);
        EXPECT_EQ(audit(reaudited).status, S_OK_) << log().toStdString();
        expect(li, reaudited, true, "0", "300");

        // 12 June: 李四 redeems 20 on a sale of 80; on the 14th he brings it back whole.
        at(6, 12);
        const qint64 redeemedByLi = sale({0, 0, "2026-06-12", li, two, clerk2, {{"1", "80", "20"}}}, 1);
        expect(li, redeemedByLi, true, "20", "80");
        at(6, 14);
        wholeReturn = sale({0, 1, "2026-06-14", li, two, clerk2, {{"1", "80", "20", "0", firstRow(redeemedByLi)}}}, 1);
        expect(li, wholeReturn, false, "20", "80");

        // 15 June: an open bill of 李四's redeeming 10, with a coupon, deleted; one of 赵六's
        // redeeming 5 left open.
        at(6, 15);
        deleted = sale({0, 0, "2026-06-15", li, two, clerk2, {{"1", "90", "10"}}}, 0);
        EXPECT_EQ(addCoupon(deleted, tenner).status, S_OK_) << log().toStdString();
        EXPECT_EQ(remove(deleted).status, S_OK_) << log().toStdString();
        leftOpen = sale({0, 0, "2026-06-15", zhao, one, clerk1, {{"1", "70", "5"}}}, 0);

        // 16 June: 李四 may not bring one of 王五's back on a bill of his own (the quote's
        // customer changed), which would give him 王五's points. On the 17th 王五 brings the
        // other two back and has the rest of what he redeemed on the row.
        at(6, 16);
        const qint64 bills = count("select count(*) from ss_sale");
        const Answer strangers =
            send({0, 1, "2026-06-16", li, two, clerk2, {{"1", "50", "25", "0", firstRow(redeemedSale)}}}, 1);
        EXPECT_EQ(strangers.status, E_FAIL_);
        EXPECT_EQ(strangers.result.value(0), QStringLiteral("客户与引用的销售出库单客户不一致，请重新选择！"));
        EXPECT_EQ(count("select count(*) from ss_sale"), bills);
        at(6, 17);
        lastReturn = sale({0, 1, "2026-06-17", wang, one, clerk1, {{"2", "50", "25", "0", firstRow(redeemedSale)}}}, 1);
        expect(wang, lastReturn, false, "16.67", "100");

        // 18 June: 王五's card is changed.
        at(6, 18);
        acc().exec("update aa_company set membercode = 'M9' where companyid = ?", {wang});

        // 20 to 22 June: a wholesale bill of 赵六's, a non-member's and a walk-in sale earn nothing.
        at(6, 20);
        sale({1, 0, "2026-06-20", zhao, one, clerk1, {{"2", "100"}}}, 1);
        at(6, 22);
        sale({0, 0, "2026-06-22", qian, one, clerk1, {{"1", "100"}}}, 1);
        sale({0, 0, "2026-06-22", 1, one, clerk1, {{"1", "100"}}}, 1);

        // 24 June: 5 taken off 王五 by hand.
        at(6, 24);
        ASSERT_EQ(adjust(wang, 1, "5").status, S_OK_) << log().toStdString();
        expectAdjusted(wang, 1, "5");

        // The last second: 赵六's sale of 200 earns 20; another of the day, audited only on
        // 1 July, earns its 5 then.
        at(6, 30, QTime(23, 59, 59));
        lastSecond = sale({0, 0, "2026-06-30", zhao, one, clerk1, {{"1", "200"}}}, 1);
        expect(zhao, lastSecond, true, "0", "200");
        const qint64 late = sale({0, 0, "2026-06-30", zhao, one, clerk1, {{"1", "50"}}}, 0);
        at(7, 1, QTime(0, 0));
        EXPECT_EQ(audit(late).status, S_OK_) << log().toStdString();
        expect(zhao, late, true, "0", "50");

        // 1 July: 王五 earns 10 more.
        at(7, 1);
        expect(wang, sale({0, 0, "2026-07-01", wang, one, clerk1, {{"1", "100"}}}, 1), true, "0", "100");
        at(7, 2);
    }

    // The rows a numbered query lists for the session's operator.
    RowPacket query(int number, const QString &condition) { return listRows(number, condition); }
    static Decimal total(const RowPacket &p, const char *field)
    {
        Decimal sum;
        for (int r = 0; r < p.rows.size(); ++r)
            sum += Decimal::fromVariant(p.value(r, QString::fromLatin1(field)));
        return sum;
    }
    // The ledger rows as "customer bill kind qty day", sorted, from the list or from the
    // moves the test expects.
    static QStringList lines(const RowPacket &p)
    {
        QStringList out;
        for (int r = 0; r < p.rows.size(); ++r)
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(p.value(r, "customerid").toString(), p.value(r, "referbillid").toString(),
                            p.value(r, "referbilltype").toString(),
                            Decimal::fromVariant(p.value(r, "qty")).rounded(2).toString(),
                            p.value(r, "billdate").toDateTime().date().toString(Qt::ISODate));
        out.sort();
        return out;
    }
    QStringList lines(const std::function<bool(const Move &)> &keep) const
    {
        QStringList out;
        for (const Move &m : moves)
            if (keep(m))
                out << QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(m.customer)
                           .arg(m.bill)
                           .arg(m.kind)
                           .arg(m.qty.rounded(2).toString(), m.day.toString(Qt::ISODate));
        out.sort();
        return out;
    }
    Decimal expectedBalance(qint64 customer) const
    {
        Decimal sum;
        for (const Move &m : moves)
            if (m.customer == customer)
                sum += m.qty;
        return sum;
    }

    qint64 one = 0, two = 0, clerk1 = 0, clerk2 = 0, wang = 0, li = 0, zhao = 0, qian = 0;
    qint64 store = 0, aircon = 0, tenner = 0;
    qint64 redeemedSale = 0, partReturn = 0, reaudited = 0, wholeReturn = 0, deleted = 0, leftOpen = 0, lastSecond = 0;
    qint64 lastReturn = 0;
    QList<Move> moves;
};

// Each member's 积分余额 in the directory is the sum of his whole 积分明细 and what the
// test reckons from his bills and adjustments; the ledger holds exactly the movements
// reckoned, each once, on its day.
TEST_P(MonthPoints, EachMembersBalanceIsHisLedgerAndHisBills)
{
    const RowPacket directory = query(1031, kCustomers);
    for (const qint64 c : {wang, li, zhao, qian, qint64(1)}) {
        SCOPED_TRACE(c);
        const RowPacket ledger = query(62, QStringLiteral(" a.customerid=%1").arg(c));
        Decimal listed;
        bool found = false;
        for (int r = 0; r < directory.rows.size(); ++r)
            if (directory.value(r, "companyid").toLongLong() == c)
                listed = Decimal::fromVariant(directory.value(r, "totalintegral")), found = true;
        EXPECT_EQ(found, c != 1);
        if (found)
            EXPECT_EQ(listed.rounded(2).toString(), total(ledger, "qty").rounded(2).toString());
        EXPECT_EQ(total(ledger, "qty").rounded(2).toString(), expectedBalance(c).rounded(2).toString());
        EXPECT_EQ(lines(ledger), lines([&](const Move &m) { return m.customer == c; }));
    }
    EXPECT_EQ(lines(query(62, " 1=1")), lines([](const Move &) { return true; }));

    // Paged as the history pages it, three rows a page, the pages hold the rows of the
    // whole history once each, oldest first.
    acc().exec("update xt_accountset set pagecount = 3");
    const QString ofWang = QStringLiteral(" a.customerid=%1").arg(wang);
    QStringList paged;
    const Answer first = simple(AA_Query, {"1", "0", "62", "1", ofWang});
    ASSERT_EQ(first.status, S_OK_) << log().toStdString();
    const int pages = first.result.value(0).toInt(); // the page count, then the row count
    const RowPacket whole = query(62, ofWang);
    EXPECT_EQ(first.result.value(1).toInt(), whole.rows.size());
    EXPECT_EQ(pages, (whole.rows.size() + 2) / 3);
    for (int page = 1; page <= pages; ++page) {
        ASSERT_EQ(simple(AA_Query, {"1", "0", "62", QString::number(page), ofWang}).status, S_OK_);
        const RowPacket &rows = fx->session().queryClt;
        for (int r = 0; r < rows.rows.size(); ++r)
            paged << rows.value(r, "integraldetailid").toString();
    }
    QStringList all;
    for (int r = 0; r < whole.rows.size(); ++r)
        all << whole.value(r, "integraldetailid").toString();
    EXPECT_EQ(paged, all);

    // The balances as a dealer reckons them by hand.
    const struct {
        qint64 customer;
        const char *balance;
    } balances[] = {{wang, "33"}, {li, "80"}, {zhao, "25"}, {qian, "0"}};
    for (const auto &b : balances)
        EXPECT_EQ(expectedBalance(b.customer).rounded(2).toString(), QString::fromLatin1(b.balance)) << b.customer;

    // The directory's print shows the directory's balances.
    const Answer printed = call(PR_Print, {texts({"7", "802", "0", "0", kCustomers, "1", ""})}, -1);
    ASSERT_EQ(printed.status, S_OK_) << log().toStdString();
    const RowPacket print = fx->session().queryClt;
    ASSERT_EQ(print.rows.size(), directory.rows.size());
    for (int r = 0; r < print.rows.size(); ++r) {
        const QString card = print.value(r, "membercode").toString();
        for (int d = 0; d < directory.rows.size(); ++d)
            if (directory.value(d, "membercode").toString() == card && !card.isEmpty())
                EXPECT_EQ(Decimal::fromVariant(print.value(r, "totalintegral")).rounded(2).toString(),
                          Decimal::fromVariant(directory.value(d, "totalintegral")).rounded(2).toString())
                    << card.toStdString();
    }
}

// The month's ledger rows (by the day they moved) are those of the audits and
// adjustments of June, the last day's among them, not the 31 May's nor the audit of 1
// July; each sale's rows carry its code, and its redeemed points are what its rows, as
// the bill's lines list them, redeem (given back by a return). Open, deleted, wholesale,
// non-member and walk-in bills move nothing.
TEST_P(MonthPoints, TheMonthsLedgerRowsAreItsAuditedBillsRedemptionsAndEarnings)
{
    const QString june = QStringLiteral(" a.billdate>='2026-06-01' and a.billdate<='2026-06-30'");
    const RowPacket month = query(62, june);
    EXPECT_EQ(lines(month),
              lines([](const Move &m) { return m.day >= QDate(2026, 6, 1) && m.day <= QDate(2026, 6, 30); }));
    const RowPacket all = query(62, " 1=1");
    QSet<qint64> bills;
    for (int r = 0; r < all.rows.size(); ++r) {
        const qint64 bill = all.value(r, "referbillid").toLongLong();
        if (bill == 0)
            continue;
        bills.insert(bill);
        const RowPacket head = query(59, QStringLiteral(" a.saleid=%1").arg(bill));
        ASSERT_EQ(head.rows.size(), 1) << bill;
        EXPECT_EQ(all.value(r, "billcode").toString(), head.value(0, "billcode").toString()) << bill;
        EXPECT_EQ(head.value(0, "billstate").toInt(), 1) << bill;
        EXPECT_EQ(all.value(r, "customerid").toLongLong(), head.value(0, "customerid").toLongLong()) << bill;
        if (all.value(r, "referbilltype").toInt() != 3)
            continue;
        const Decimal redeemed = total(query(60, QStringLiteral(" a.saleid=%1").arg(bill)), "integral");
        const bool saleOut = head.value(0, "billtype").toInt() == 0;
        EXPECT_EQ(Decimal::fromVariant(all.value(r, "qty")).rounded(2).toString(),
                  (saleOut ? -redeemed : redeemed).rounded(2).toString())
            << bill;
    }
    for (const qint64 none : {deleted, leftOpen})
        EXPECT_FALSE(bills.contains(none)) << none;
    // The returns of 王五's row of 3 that redeemed 25: a third of them with the first,
    // the rest with the last two.
    const struct {
        qint64 bill;
        const char *given;
    } returns[] = {{partReturn, "8.33"}, {lastReturn, "16.67"}};
    for (const auto &r : returns)
        EXPECT_EQ(total(query(60, QStringLiteral(" a.typeflag=0 and a.saleid=%1").arg(r.bill)), "integral")
                      .rounded(2)
                      .toString(),
                  QString::fromLatin1(r.given))
            << r.bill;
    // The rows still show the customer's card as it is now.
    const RowPacket wangs = query(62, QStringLiteral(" a.customerid=%1").arg(wang));
    for (int r = 0; r < wangs.rows.size(); ++r)
        EXPECT_EQ(wangs.value(r, "by_membercode").toString(), QStringLiteral("M9"));
    EXPECT_EQ(query(62, " b.membercode='M1'").rows.size(), 0);
}

// A clerk bound to 一部 sees, in the directory and the points ledger, the points of the
// customers whose salesman he is, and their figures are the administrator's; he may not
// adjust another salesman's customer's points.
TEST_P(MonthPoints, AClerkSeesHisOwnCustomersPointsOnly)
{
    actAs(clerk1);
    const RowPacket directory = query(1031, kCustomers);
    QSet<qint64> listed;
    for (int r = 0; r < directory.rows.size(); ++r) {
        const qint64 c = directory.value(r, "companyid").toLongLong();
        listed.insert(c);
        EXPECT_EQ(Decimal::fromVariant(directory.value(r, "totalintegral")).rounded(2).toString(),
                  expectedBalance(c).rounded(2).toString())
            << c;
    }
    EXPECT_EQ(listed, (QSet<qint64>{wang, zhao, qian}));
    const auto his = [&](const Move &m) { return m.customer == wang || m.customer == zhao; };
    EXPECT_EQ(lines(query(62, " 1=1")), lines(his));
    EXPECT_EQ(query(62, QStringLiteral(" a.customerid=%1").arg(li)).rows.size(), 0);
    const qint64 rows = count("select count(*) from aa_integraldetail");
    EXPECT_NE(adjust(li, 0, "100").status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_integraldetail"), rows);
    ASSERT_EQ(adjust(zhao, 0, "1").status, S_OK_) << log().toStdString();
}

// The coupon handed in while the sale was un-audited stays with it through its audit
// again; the deleted bill's went with it.
TEST_P(MonthPoints, CouponLinesStayWithTheirBill)
{
    const RowPacket lines = query(169, QStringLiteral(" a.saleid=%1").arg(reaudited));
    ASSERT_EQ(lines.rows.size(), 1);
    EXPECT_EQ(lines.value(0, "volumediscountid").toLongLong(), tenner);
    EXPECT_EQ(lines.value(0, "by_name").toString(), QStringLiteral("十元券"));
    EXPECT_EQ(Decimal::fromVariant(lines.value(0, "by_price")).rounded(2).toString(), QStringLiteral("10"));
    EXPECT_EQ(query(169, QStringLiteral(" a.saleid=%1").arg(deleted)).rows.size(), 0);
    EXPECT_EQ(count("select count(*) from ss_salevolume"), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, MonthPoints, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
