// SPDX-License-Identifier: GPL-3.0-or-later
// The sales and purchase reports a dealer reads at the month's end, on both backends, over
// one mixed month saved through the real bill methods: retail and wholesale sale-outs with
// whole-bill discounts and a free gift, returns of part of a bill and of a whole row, a
// sale quoting a sales order, receipts quoting a purchase order, a purchase return, rebates
// by the goods' terms, bills left open, audited and un-audited, deleted, and bills of the
// days before and after the month, one audited at its last second. Each report is held to
// the figures the test saved itself, to the open items the audits posted, and to the other
// reports that show the same figure: a summary by goods, by customer (or maker) and its
// lines, the day, month and ranking reports, the rebate reports, the drill-down behind a
// row; and a department's clerk, without the cost right, sees his department's bills
// only, never their profit.
#include "common/protocol.h"
#include "lives.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

using livestest::header;
using livestest::row;

// The browse codes of the report windows, and the cost prices hidden (2702602).
const QStringList kReportCodes = {"2501902", "2502002", "2502102", "2502202", "2501302", "2501402", "2501502",
                                  "2501602", "2501102", "2501202", "2502302", "2502402", "2500702", "2500802",
                                  "2500902", "2501002", "2500302", "2500402", "2501702", "2501802", "2500502",
                                  "2500602", "2502502", "2502602", "2702602"};

const QString kSaleColumns =
    QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid,salesmanid,departmentid,discamount");
const QString kSaleRowColumns = QStringLiteral("goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,"
                                               "discamount,qift,deliver,typeflag,salesmanid,referbilltype,referbillid");
const QString kPurchaseColumns = QStringLiteral("billdate,opid,billtype,providerid,salesmanid,departmentid");
const QString kPurchaseRowColumns = QStringLiteral("storeid,goodsid,qty,oldprice,disc,newprice,taxrate,amount,"
                                                   "taxamount,goodsamount,rebatesamount,pull,referqty,referbilltype,"
                                                   "referbillid");

// The month's period as the report forms send it.
const QString kBilled = QStringLiteral(" and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'");
const QString kAudited = QStringLiteral(" and convert(varchar,a.empdate,23)>='2026-06-01' and "
                                        "convert(varchar,a.empdate,23)<='2026-06-30'");

// The figures of a report row or of the lines behind it, to the cent.
struct Figures {
    Decimal qty, amt, total, profit, rebate;
    Figures &operator+=(const Figures &o)
    {
        qty += o.qty, amt += o.amt, total += o.total, profit += o.profit, rebate += o.rebate;
        return *this;
    }
    Figures negated() const { return {-qty, -amt, -total, -profit, -rebate}; }
    // Without the rebate, which the sales and purchase reports do not show.
    QString text() const
    {
        return QStringLiteral("qty %1 amt %2 total %3 profit %4")
            .arg(qty.rounded(2).toString(), amt.rounded(2).toString(), total.rounded(2).toString(),
                 profit.rounded(2).toString());
    }
    QString withRebate() const { return text() + QStringLiteral(" rebate ") + rebate.rounded(2).toString(); }
};

// One goods line the month counts, as the test saved it.
struct Line {
    qint64 bill = 0;
    int billtype = 0; // 0 out (receipt), 1 return
    qint64 partner = 0, department = 0, salesman = 0, goods = 0;
    Figures f;
};

class MonthTradeReports : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
        one = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
        two = acc().insert("insert into aa_department (name) values ('二部')", {}, "departmentid");
        clerk1 = salesmanWith(kReportCodes, QStringLiteral("张一"));
        clerk2 = salesmanWith(kReportCodes, QStringLiteral("李二"));
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk1, one});
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk2, two});
        wang = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        li = acc().insert("insert into aa_company (name, customer) values ('李四', 1)", {}, "companyid");
        zhao = acc().insert("insert into aa_company (name, customer) values ('赵六', 1)", {}, "companyid");
        haifeng = acc().insert("insert into aa_company (name, provider) values ('海风', 1)", {}, "companyid");
        yuanshan = acc().insert("insert into aa_company (name, provider) values ('远山', 1)", {}, "companyid");
        office = acc().insert("insert into aa_company (name, oldchangenew) values ('下乡办', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        // 空调 rebates 5 a unit sold wholesale and 3 a unit bought; 冰箱 none.
        aircon = acc().insert("insert into aa_goods (tablecode, name, costprice, srebatesflag, srebatesamount, "
                              "prebatesflag, prebatesamount, highsubsidy) values ('K1', '空调', 60, 1, 5, 1, 3, 30)",
                              {}, "goodsid");
        fridge =
            acc().insert("insert into aa_goods (tablecode, name, costprice) values ('B2', '冰箱', 30)", {}, "goodsid");
        // The audits move the stock themselves, so that the stock journal holds the month.
        acc().exec("update xt_accountset set saleinout = 1, purchaseinout = 1");
        buildMonth();
    }

    Answer save(const QStringList &head, QStringList ins = {}) { return saveBill(head, ins); }
    qint64 saved(const Answer &a)
    {
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
        return a.result.value(2).toLongLong();
    }
    void at(int month, int day, QTime time = QTime(10, 0))
    {
        fx->clock().set(QDateTime(QDate(2026, month, day), time));
    }
    qint64 firstRow(const char *table, const char *key, const char *parent, qint64 id)
    {
        return acc()
            .scalar(QStringLiteral("select min(%1) from %2 where %3 = ?")
                        .arg(QString::fromLatin1(key), QString::fromLatin1(table), QString::fromLatin1(parent)),
                    {id})
            .toLongLong();
    }

    struct SaleRow {
        qint64 goods;
        const char *qty, *price, *tax = "0", *discount = "0";
        int gift = 0, referType = 0;
        qint64 referId = 0;
        bool ownSalesman = true; // else the row carries 0, as a row added before the bill's salesman was chosen
    };
    struct Sale {
        int typeflag, billtype;
        const char *day;
        qint64 customer, department, salesman;
        QList<SaleRow> rows;
        int saleType = 0;
    };
    // A sale bill saved (and audited unless told); its lines join the month's when counted.
    qint64 sale(const Sale &s, int audit, bool counted)
    {
        QStringList ins;
        Decimal discount;
        for (const SaleRow &r : s.rows) {
            ins << row("saledetailid", kSaleRowColumns,
                       QStringLiteral("%1,%2,%3,%4,1,%4,%5,0,0,%6,%7,0,0,%8,%9,%10")
                           .arg(r.goods)
                           .arg(store)
                           .arg(QString::fromLatin1(r.qty), QString::fromLatin1(r.price), QString::fromLatin1(r.tax),
                                QString::fromLatin1(r.discount))
                           .arg(r.gift)
                           .arg(r.ownSalesman ? s.salesman : 0)
                           .arg(r.referType)
                           .arg(r.referId));
            discount += Decimal::parse(QString::fromLatin1(r.discount));
        }
        const qint64 id = saved(save(header(1, 1, 1, 0, "saleid", kSaleColumns,
                                            QStringLiteral("%1,%8,'%2',%3,57,%4,%5,%6,%7")
                                                .arg(s.billtype)
                                                .arg(QString::fromLatin1(s.day))
                                                .arg(s.typeflag)
                                                .arg(s.customer)
                                                .arg(s.salesman)
                                                .arg(s.department)
                                                .arg(discount.toString())
                                                .arg(s.saleType),
                                            int(s.rows.size()), audit),
                                     ins));
        if (!counted)
            return id;
        discounts[id] = discount + Decimal::fromVariant(
                                       acc().scalar("select sum(subsidy) from ss_saledetail where saleid = ?", {id}));
        const auto costs =
            acc().query("select costprice from ss_saledetail where saleid = ? order by saledetailid", {id}).rows;
        for (int i = 0; i < s.rows.size(); ++i) {
            const SaleRow &r = s.rows[i];
            const Decimal qty = Decimal::parse(QString::fromLatin1(r.qty));
            const Decimal amt = qty.times(Decimal::parse(QString::fromLatin1(r.price)));
            const Decimal total = amt + amt.times(Decimal::parse(QString::fromLatin1(r.tax)));
            const Decimal cost = qty.times(Decimal::fromVariant(costs.value(i).value(0)));
            // A wholesale row takes the goods' rebate of 5 a unit of 空调.
            const Decimal rebate = s.typeflag == 1 && r.goods == aircon ? qty.times(Decimal::fromInt(5)) : Decimal();
            sales << Line{
                id, s.billtype, s.customer, s.department, s.salesman, r.goods, {qty, amt, total, amt - cost, rebate}};
        }
        return id;
    }
    Answer auditSale(qint64 id) { return save(header(1, 1, 0, id, "saleid", {}, {}, 0, 1)); }
    Answer unauditSale(qint64 id) { return simple(AA_NoPassDelBill, {"1", "0", "1", QString::number(id), "57"}); }
    Answer removeSale(qint64 id) { return simple(AA_NoPassDelBill, {"1", "1", "1", QString::number(id), "57"}); }

    struct PurchaseRow {
        qint64 goods;
        const char *qty, *price, *tax = "0";
        int referType = 0;
        qint64 referId = 0;
    };
    struct Purchase {
        int billtype;
        const char *day;
        qint64 provider, department, salesman;
        QList<PurchaseRow> rows;
    };
    qint64 purchase(const Purchase &p, int audit, bool counted)
    {
        QStringList ins;
        for (const PurchaseRow &r : p.rows)
            ins << row("purchasedetailid", kPurchaseRowColumns,
                       QStringLiteral("%1,%2,%3,%4,1,%4,%5,0,0,0,0,0,0,%6,%7")
                           .arg(store)
                           .arg(r.goods)
                           .arg(QString::fromLatin1(r.qty), QString::fromLatin1(r.price), QString::fromLatin1(r.tax))
                           .arg(r.referType)
                           .arg(r.referId));
        const qint64 id = saved(save(header(0, 1, 1, 0, "purchaseid", kPurchaseColumns,
                                            QStringLiteral("'%1',57,%2,%3,%4,%5")
                                                .arg(QString::fromLatin1(p.day))
                                                .arg(p.billtype)
                                                .arg(p.provider)
                                                .arg(p.salesman)
                                                .arg(p.department),
                                            int(p.rows.size()), audit),
                                     ins));
        if (!counted)
            return id;
        for (const PurchaseRow &r : p.rows) {
            const Decimal qty = Decimal::parse(QString::fromLatin1(r.qty));
            const Decimal amt = qty.times(Decimal::parse(QString::fromLatin1(r.price)));
            const Decimal total = amt + amt.times(Decimal::parse(QString::fromLatin1(r.tax)));
            const Decimal rebate = r.goods == aircon ? qty.times(Decimal::fromInt(3)) : Decimal();
            purchases << Line{
                id, p.billtype, p.provider, p.department, p.salesman, r.goods, {qty, amt, total, {}, rebate}};
        }
        return id;
    }
    Answer unauditPurchase(qint64 id) { return simple(AA_NoPassDelBill, {"0", "0", "1", QString::number(id), "57"}); }
    Answer removePurchase(qint64 id) { return simple(AA_NoPassDelBill, {"0", "1", "1", QString::number(id), "57"}); }

    // The month of June 2026, with its neighbours on 31 May and 1 July.
    void buildMonth()
    {
        // Before the month: a receipt and a wholesale sale of 31 May.
        at(5, 31);
        purchase({0, "2026-05-31", haifeng, one, clerk1, {{aircon, "4", "60"}}}, 1, false);
        sale({1, 0, "2026-05-31", li, two, clerk2, {{aircon, "1", "90"}}}, 1, false);

        // 1 June: a purchase order of 12 冰箱, of which the receipt takes 10 with 10 空调.
        at(6, 1);
        const qint64 purchaseOrder =
            saved(save(header(0, 0, 1, 0, "orderid", "billdate,opid,providerid,salesmanid,departmentid",
                              QStringLiteral("'2026-06-01',57,%1,%2,%3").arg(haifeng).arg(clerk1).arg(one), 1, 1),
                       row("orderdetailid",
                           "goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,referqty,notqty,"
                           "referbilltype,referbillid",
                           QStringLiteral("%1,12,30,1,30,0,0,0,0,0,0,0,0").arg(fridge))));
        purchaseOrderRow = firstRow("pp_orderdetail", "orderdetailid", "orderid", purchaseOrder);
        received = purchase({0,
                             "2026-06-01",
                             haifeng,
                             one,
                             clerk1,
                             {{aircon, "10", "60", "0.13"}, {fridge, "10", "30", "0", 1, purchaseOrderRow}}},
                            1, true);
        // A retail sale-out to 王五: 2 空调 at 100 less 20 off the bill, and a free 冰箱.
        retail = sale(
            {0, 0, "2026-06-01", wang, one, clerk1, {{aircon, "2", "100", "0", "20"}, {fridge, "1", "0", "0", "0", 1}}},
            1, true);

        // 5 June: a sales order of 赵六's for 5 冰箱.
        at(6, 5);
        const qint64 salesOrder = saved(
            save(header(1, 0, 1, 0, "orderid", "billdate,opid,customerid,salesmanid,departmentid",
                        QStringLiteral("'2026-06-05',57,%1,%2,%3").arg(zhao).arg(clerk1).arg(one), 1, 1),
                 row("orderdetailid", "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount",
                     QStringLiteral("%1,%2,5,50,1,50,0,0,0,0").arg(fridge).arg(store))));
        salesOrderRow = firstRow("ss_orderdetail", "orderdetailid", "orderid", salesOrder);
        // 2 of them are bought for it from 远山.
        const qint64 boughtFor =
            saved(save(header(0, 0, 1, 0, "orderid", "billdate,opid,providerid,salesmanid,departmentid",
                              QStringLiteral("'2026-06-05',57,%1,%2,%3").arg(yuanshan).arg(clerk2).arg(two), 1, 1),
                       row("orderdetailid",
                           "goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,referqty,notqty,"
                           "referbilltype,referbillid",
                           QStringLiteral("%1,2,30,1,30,0,0,0,0,0,0,2,%2").arg(fridge).arg(salesOrderRow))));
        boughtForRow = firstRow("pp_orderdetail", "orderdetailid", "orderid", boughtFor);

        // 10 June: a wholesale sale-out to 李四 of 3 空调 at 90 with tax, 10 off the bill.
        at(6, 10);
        // Its row was added before the bill's salesman was chosen.
        wholesale =
            sale({1, 0, "2026-06-10", li, two, clerk2, {{aircon, "3", "90", "0.13", "10", 0, 0, 0, false}}}, 1, true);

        // 12 June: a rural sale (家电下乡) of 1 空调 to 赵六: its subsidy is 13 % of 100.
        rural = sale({0, 0, "2026-06-12", zhao, one, clerk1, {{aircon, "1", "100"}}, 1}, 1, true);

        // 15 June: 2 空调 back to 海风 from the receipt, by 李二 for 一部.
        at(6, 15);
        purchase({1,
                  "2026-06-15",
                  haifeng,
                  one,
                  clerk2,
                  {{aircon, "2", "60", "0.13", 2,
                    firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", received)}}},
                 1, true);

        // 20 June: 李四 returns 1 of his 3 at 一部's desk, with its share of the 10 off; a
        // receipt is left open.
        at(6, 20);
        sale({1,
              1,
              "2026-06-20",
              li,
              one,
              clerk2,
              {{aircon, "1", "90", "0.13", "3.3333", 0, 2,
                firstRow("ss_saledetail", "saledetailid", "saleid", wholesale)}}},
             1, true);
        purchase({0, "2026-06-20", yuanshan, two, clerk2, {{aircon, "7", "61"}}}, 0, false);
        // One of the 冰箱 bought for 赵六 arrives; the receipt of the other is left open.
        arrived =
            purchase({0, "2026-06-20", yuanshan, two, clerk2, {{fridge, "1", "30", "0", 1, boughtForRow}}}, 1, true);
        purchase({0, "2026-06-20", yuanshan, two, clerk2, {{fridge, "1", "30", "0", 1, boughtForRow}}}, 0, false);

        // 21 and 22 June: a receipt audited and un-audited, another saved and deleted.
        at(6, 21);
        EXPECT_EQ(
            unauditPurchase(purchase({0, "2026-06-21", yuanshan, two, clerk2, {{fridge, "3", "31"}}}, 1, false)).status,
            S_OK_);
        at(6, 22);
        EXPECT_EQ(
            removePurchase(purchase({0, "2026-06-22", yuanshan, two, clerk2, {{fridge, "4", "32"}}}, 0, false)).status,
            S_OK_)
            << fx->errorLogLines().join('\n').toStdString();

        // 25 June: 王五 returns both 空调 of his retail bill, with the 20 off they bore.
        at(6, 25);
        sale({0,
              1,
              "2026-06-25",
              wang,
              one,
              clerk1,
              {{aircon, "2", "100", "0", "20", 0, 2, firstRow("ss_saledetail", "saledetailid", "saleid", retail)}}},
             1, true);

        // 27 to 29 June: a sale deleted, one audited and un-audited, one left open.
        at(6, 27);
        EXPECT_EQ(removeSale(sale({1, 0, "2026-06-27", zhao, two, clerk2, {{aircon, "6", "95"}}}, 0, false)).status,
                  S_OK_)
            << fx->errorLogLines().join('\n').toStdString();
        at(6, 28);
        EXPECT_EQ(unauditSale(sale({1, 0, "2026-06-28", zhao, two, clerk2, {{aircon, "4", "95"}}}, 1, false)).status,
                  S_OK_)
            << fx->errorLogLines().join('\n').toStdString();
        at(6, 29);
        sale({1, 0, "2026-06-29", zhao, two, clerk2, {{fridge, "2", "55"}}}, 0, false);

        // The last day: a receipt and 赵六's sale of 3 冰箱 from his order, both audited at
        // its last second; another sale of the day audited only on 1 July.
        at(6, 30, QTime(23, 59, 59));
        purchase({0, "2026-06-30", yuanshan, two, clerk2, {{aircon, "5", "62"}}}, 1, true);
        lastSecond = sale({0, 0, "2026-06-30", zhao, one, clerk1, {{fridge, "3", "50", "0", "0", 0, 1, salesOrderRow}}},
                          1, true);
        auditedInJuly = sale({0, 0, "2026-06-30", wang, one, clerk1, {{fridge, "1", "52"}}}, 0, true);
        at(7, 1, QTime(0, 0));
        EXPECT_EQ(auditSale(auditedInJuly).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();

        // The programme's office reconciles the rural sale at the last second.
        at(6, 30, QTime(23, 59, 59));
        const QString reconciled = QStringLiteral("saleid,amount,idcard,changedocno,remark");
        saved(save({"1", "2", "1", "0", "checkaccountid", "billtype,billdate,opid,companyid,salesmanid,departmentid",
                    QStringLiteral("0,'2026-06-30',57,%1,%2,%3").arg(office).arg(clerk1).arg(one), "1", "0", "0", "57",
                    "1", "0", QString()},
                   {reconciled, QStringLiteral("%1,13,'110101199001011234','HX-1',''").arg(rural),
                    "checkaccountdetailid=0", QString(), "checkaccountdetailid"}));
        at(7, 1, QTime(0, 0));

        // After the month: a receipt and a sale of 1 July.
        purchase({0, "2026-07-01", yuanshan, two, clerk2, {{fridge, "2", "33"}}}, 1, false);
        sale({0, 0, "2026-07-01", wang, one, clerk1, {{aircon, "1", "99"}}}, 1, false);
        at(7, 2);
    }

    // The report's rows for the operator the session acts as.
    RowPacket report(const QStringList &request) { return reportRows(request); }
    RowPacket report(int family, int number, const QString &condition)
    {
        return report({QString::number(family), QString::number(number), "", "", condition});
    }

    // The figures of a report's rows under its field names (prefix + qty, amt, total,
    // profit; rebate the rebate field when given).
    static Figures rowFigures(const RowPacket &p, int r, const QString &prefix, const QString &rebate = {})
    {
        auto d = [&](const QString &f) { return Decimal::fromVariant(p.value(r, f)); };
        return {d(prefix + "qty"), d(prefix + "amt"), d(prefix + "total"), d(prefix + "profit"),
                rebate.isEmpty() ? Decimal() : d(rebate)};
    }
    static Figures sum(const RowPacket &p, const QString &prefix, const QString &rebate = {})
    {
        Figures f;
        for (int r = 0; r < p.rows.size(); ++r)
            f += rowFigures(p, r, prefix, rebate);
        return f;
    }
    // The month's lines of one side that pass keep.
    static Figures expected(const QList<Line> &lines, int billtype, const std::function<bool(const Line &)> &keep = {})
    {
        Figures f;
        for (const Line &l : lines)
            if (l.billtype == billtype && (!keep || keep(l)))
                f += l.f;
        return f;
    }

    qint64 one = 0, two = 0, clerk1 = 0, clerk2 = 0, wang = 0, li = 0, zhao = 0, haifeng = 0, yuanshan = 0;
    qint64 store = 0, aircon = 0, fridge = 0;
    qint64 purchaseOrderRow = 0, salesOrderRow = 0, received = 0, retail = 0, wholesale = 0;
    qint64 lastSecond = 0, auditedInJuly = 0, rural = 0, office = 0, boughtForRow = 0, arrived = 0;
    QList<Line> sales, purchases;
    QHash<qint64, Decimal> discounts; // the whole-bill discount and the subsidy of each counted sale
};

// The sales out and return summaries by goods and by customer, their lines and the
// drill-down behind each row count the month's audited bills of their side, the last
// day's among them, and nothing open, un-audited, deleted or of another month.
TEST_P(MonthTradeReports, SalesSummariesAndTheirLinesCountTheMonthsAuditedBills)
{
    for (const int side : {0, 1}) {
        SCOPED_TRACE(side == 0 ? "sales out" : "returns");
        const QString cond = QStringLiteral(" and a.billtype=%1").arg(side) + kBilled;
        const QString want = expected(sales, side).text();
        const RowPacket byGoods = report(1, 11 + 2 * side, cond);
        const RowPacket byCustomer = report(1, 12 + 2 * side, cond);
        const RowPacket lines = report(1, 15 + side, cond);
        EXPECT_EQ(sum(byGoods, "by_saleoutin_").text(), want);
        EXPECT_EQ(sum(byCustomer, "by_saleoutin_").text(), want);
        EXPECT_EQ(sum(lines, "by_saleoutin_").text(), want);
        for (int r = 0; r < byGoods.rows.size(); ++r) {
            const qint64 goods = byGoods.value(r, "by_id").toLongLong();
            const QString drill =
                sum(report(1, 15 + side, cond + " and b.goodsid=" + QString::number(goods)), "by_saleoutin_").text();
            EXPECT_EQ(rowFigures(byGoods, r, "by_saleoutin_").text(), drill);
            EXPECT_EQ(drill, expected(sales, side, [&](const Line &l) { return l.goods == goods; }).text());
        }
        for (int r = 0; r < byCustomer.rows.size(); ++r) {
            const qint64 customer = byCustomer.value(r, "by_id").toLongLong();
            const QString drill =
                sum(report(1, 15 + side, cond + " and a.customerid=" + QString::number(customer)), "by_saleoutin_")
                    .text();
            EXPECT_EQ(rowFigures(byCustomer, r, "by_saleoutin_").text(), drill);
            EXPECT_EQ(drill, expected(sales, side, [&](const Line &l) { return l.partner == customer; }).text());
        }
    }
    // The bills of the lines: the last day's are there, the open, un-audited and
    // deleted and those of May and July are not.
    QSet<qint64> listed, counted;
    for (const RowPacket &p :
         {report(1, 15, " and a.billtype=0" + kBilled), report(1, 16, " and a.billtype=1" + kBilled)})
        for (int r = 0; r < p.rows.size(); ++r)
            listed << p.value(r, "by_id").toLongLong();
    for (const Line &l : sales)
        counted << l.bill;
    EXPECT_EQ(listed, counted);
    EXPECT_TRUE(listed.contains(lastSecond));
}

// The sales day, month and ranking reports and their lines net the month's returns off
// its sales out, to the same figures the sales out and return summaries show.
TEST_P(MonthTradeReports, DayMonthAndRankingReportsAgreeWithTheSummaries)
{
    const Figures out = sum(report(1, 11, " and a.billtype=0" + kBilled), "by_saleoutin_");
    const Figures back = sum(report(1, 13, " and a.billtype=1" + kBilled), "by_saleoutin_");
    ASSERT_EQ(out.text(), expected(sales, 0).text());
    ASSERT_EQ(back.text(), expected(sales, 1).text());
    Figures net = out;
    net += back.negated();

    const RowPacket days = report({"1", "0", "2026-06-01", "2026-06-30", ""});
    EXPECT_EQ(sum(days, "by_saleout_").text(), out.text());
    EXPECT_EQ(sum(days, "by_salein_").text(), back.text());
    EXPECT_EQ(sum(days, "by_total_").text(), net.text());
    ASSERT_GE(days.rows.size(), 1);
    EXPECT_EQ(days.value(int(days.rows.size()) - 1, "by_curdate").toString(), QStringLiteral("2026-06-30"));
    const RowPacket month = report({"1", "1", "20266", "20267", ""});
    ASSERT_EQ(month.rows.size(), 1);
    EXPECT_EQ(rowFigures(month, 0, "by_total_").text(), net.text());

    // Each ranking shares the same net out among its items; the customers' rows are each
    // the customer's sales out less his returns.
    for (const int ranking : {4, 8, 9, 10}) {
        SCOPED_TRACE(ranking);
        const RowPacket rows = report({"1", QString::number(ranking), "", "", kBilled, kBilled});
        EXPECT_EQ(sum(rows, "by_total_").text(), net.text());
        EXPECT_EQ(sum(rows, "by_saleout_").text(), out.text());
    }
    const RowPacket customers = report({"1", "8", "", "", kBilled, kBilled});
    for (int r = 0; r < customers.rows.size(); ++r) {
        const qint64 customer = customers.value(r, "by_id").toLongLong();
        Figures want = expected(sales, 0, [&](const Line &l) { return l.partner == customer; });
        want += expected(sales, 1, [&](const Line &l) { return l.partner == customer; }).negated();
        EXPECT_EQ(rowFigures(customers, r, "by_total_").text(), want.text()) << customer;
        const RowPacket behind =
            report({"1", "17", "", "", kBilled + " and a.customerid=" + QString::number(customer)});
        EXPECT_EQ(sum(behind, "by_saleoutin_").text(), want.text()) << customer;
    }
    const RowPacket salesmen = report({"1", "10", "", "", kBilled, kBilled});
    for (int r = 0; r < salesmen.rows.size(); ++r) {
        const qint64 salesman = salesmen.value(r, "by_id").toLongLong();
        Figures want = expected(sales, 0, [&](const Line &l) { return l.salesman == salesman; });
        want += expected(sales, 1, [&](const Line &l) { return l.salesman == salesman; }).negated();
        EXPECT_EQ(rowFigures(salesmen, r, "by_total_").text(), want.text()) << salesman;
    }
    EXPECT_EQ(sum(report({"1", "17", "", "", kBilled}), "by_saleoutin_").text(), net.text());

    // One product's year: June's column is the month's 空调 out and back, the year's
    // takes May's and July's sale of one each in too.
    const RowPacket product = report({"1", "23", "2026", QString::number(aircon), "0", "0"});
    auto ofAircon = [&](const Line &l) { return l.goods == aircon; };
    const Figures airOut = expected(sales, 0, ofAircon), airBack = expected(sales, 1, ofAircon);
    const struct {
        int row;
        Decimal june;
    } cells[] = {
        {0, airOut.qty}, {1, airOut.total}, {2, airBack.qty}, {3, airBack.total}, {4, airOut.profit - airBack.profit}};
    ASSERT_EQ(product.rows.size(), 7);
    for (const auto &c : cells)
        EXPECT_EQ(livestest::money(product.value(c.row, "by_month6")), c.june.rounded(2).toString())
            << product.value(c.row, "by_flag").toString().toStdString();
    EXPECT_EQ(livestest::money(product.value(0, "by_total")), (airOut.qty + Decimal::fromInt(2)).rounded(2).toString());
}

// A sale row without a salesman of its own (0, added before the bill's salesman was
// chosen) is its bill's salesman's, as his commission counts it: in the ranking by
// salesman and in every list of lines that names the salesman.
TEST_P(MonthTradeReports, ARowWithoutItsOwnSalesmanIsTheBillsSalesmans)
{
    ASSERT_EQ(acc().scalar("select salesmanid from ss_saledetail where saleid = ?", {wholesale}).toLongLong(), 0);
    const RowPacket salesmen = report({"1", "10", "", "", kBilled, kBilled});
    QList<qint64> ids;
    for (int r = 0; r < salesmen.rows.size(); ++r)
        ids << salesmen.value(r, "by_id").toLongLong();
    EXPECT_FALSE(ids.contains(0));
    const struct {
        int number;
        QString condition;
    } lists[] = {{15, " and a.billtype=0" + kBilled}, {17, kBilled}, {20, kBilled}};
    for (const auto &l : lists) {
        const RowPacket rows = report(1, l.number, l.condition);
        int seen = 0;
        for (int r = 0; r < rows.rows.size(); ++r)
            if (rows.value(r, "by_id").toLongLong() == wholesale) {
                ++seen;
                EXPECT_EQ(rows.value(r, "by_salesman").toString(), QStringLiteral("李二")) << l.number;
            }
        EXPECT_EQ(seen, 1) << l.number;
    }
}

// What the sale lines of each audited bill come to, less its whole-bill discount, is the
// open item its audit posted for the customer; the bills of the month that count nowhere
// have none.
TEST_P(MonthTradeReports, SaleLinesLessTheBillsDiscountAreTheOpenItemsPosted)
{
    QHash<qint64, Decimal> lineTotals;
    QHash<qint64, QString> kinds;
    for (const RowPacket &p :
         {report(1, 15, " and a.billtype=0" + kBilled), report(1, 16, " and a.billtype=1" + kBilled)})
        for (int r = 0; r < p.rows.size(); ++r) {
            const qint64 bill = p.value(r, "by_id").toLongLong();
            lineTotals[bill] += Decimal::fromVariant(p.value(r, "by_saleoutin_total"));
            kinds[bill] = p.value(r, "by_typeflag").toString();
        }
    ASSERT_EQ(lineTotals.size(), 7);
    for (auto it = lineTotals.cbegin(); it != lineTotals.cend(); ++it) {
        const bool back = acc().scalar("select billtype from ss_sale where saleid = ?", {it.key()}).toInt() == 1;
        const bool retailBill = kinds.value(it.key()) == QStringLiteral("零售");
        const int kind = (back ? 20 : 0) + (retailBill ? 3 : 4);
        const QVariant item = acc().scalar("select totalamount from ac_counteract where chargetype = ? and "
                                           "referbillid = ?",
                                           {kind, it.key()});
        EXPECT_EQ(livestest::money(item), (it.value() - discounts.value(it.key())).rounded(2).toString())
            << "sale " << it.key();
    }
    // Sale-outs and returns posted by no counted bill: May's and July's, nothing else.
    EXPECT_EQ(count("select count(*) from ac_counteract where chargetype in (3, 4, 23, 24)"), 7 + 2);
}

// The stock each audited bill moved, by its generated stock bill, is the quantity of its
// lines in the report of its side: out of the store for a sale-out and a purchase
// return, into it for a return and a receipt. The ledger itself finds nothing amiss.
TEST_P(MonthTradeReports, EachBillsReportedQuantityIsTheStockItMoved)
{
    const struct {
        int family, number;
        const char *figure, *sources;
        int sign; // of the stock the side moves
    } sides[] = {{1, 15, "by_saleoutin_qty", "2, 3, 22, 23", -1},
                 {1, 16, "by_saleoutin_qty", "2, 3, 22, 23", 1},
                 {0, 8, "by_purchaseoutin_qty", "1, 21", 1},
                 {0, 9, "by_purchaseoutin_qty", "1, 21", -1}};
    int bills = 0;
    for (const auto &side : sides) {
        SCOPED_TRACE(side.number);
        QHash<qint64, Decimal> qty;
        const RowPacket lines = report(side.family, side.number, kBilled);
        for (int r = 0; r < lines.rows.size(); ++r)
            qty[lines.value(r, "by_id").toLongLong()] += Decimal::fromVariant(lines.value(r, side.figure));
        for (auto it = qty.cbegin(); it != qty.cend(); ++it, ++bills) {
            const QVariant moved = acc().scalar(
                QStringLiteral("select sum(j.qty) from st_stockjournal j join st_inout h on h.inoutid = j.billid "
                               "where j.family = 2 and j.kind = 0 and h.referbillid = ? and h.referbilltype in (%1)")
                    .arg(QString::fromLatin1(side.sources)),
                {it.key()});
            EXPECT_EQ(livestest::money(moved), (side.sign < 0 ? -it.value() : it.value()).rounded(2).toString())
                << "bill " << it.key();
        }
    }
    EXPECT_EQ(bills, 7 + 4);
    EXPECT_EQ(stock::check(acc()), QStringList());
}

// The audit-day filter takes in the bill audited at the month's last second and leaves
// out the one of the month audited on 1 July; the bill-date filter takes both.
TEST_P(MonthTradeReports, TheAuditDaysTakeTheLastSecondOfTheMonth)
{
    auto bills = [&](const QString &cond) {
        QSet<qint64> out;
        const RowPacket p = report(1, 15, " and a.billtype=0" + cond);
        for (int r = 0; r < p.rows.size(); ++r)
            out << p.value(r, "by_id").toLongLong();
        return out;
    };
    const QSet<qint64> audited = bills(kAudited), billed = bills(kBilled);
    EXPECT_TRUE(audited.contains(lastSecond));
    EXPECT_FALSE(audited.contains(auditedInJuly));
    EXPECT_TRUE(billed.contains(lastSecond));
    EXPECT_TRUE(billed.contains(auditedInJuly));
    EXPECT_EQ(billed - audited, QSet<qint64>{auditedInJuly});
    // The day report, by the bill's day, and the rebate lines by the audit's.
    EXPECT_EQ(sum(report(1, 20, kAudited), "by_saleoutin_").qty,
              sum(report(1, 15, " and a.billtype=0" + kAudited), "by_saleoutin_").qty -
                  sum(report(1, 16, " and a.billtype=1" + kAudited), "by_saleoutin_").qty);
}

// The rebate reports show beside each other the figures the sales out and return (and
// the purchase receipt and return) summaries show, with the rebates the goods' terms
// gave the wholesale and purchase lines; their lines add up to the summaries' 合计.
TEST_P(MonthTradeReports, RebateReportsAgreeWithTheSalesAndPurchaseSummaries)
{
    struct Side {
        int family, byGoods, byPartner, lines;
        QString in, out, lineFigures, rebate;
        const QList<Line> *bills;
        int summary; // the receipts' / sales out summary by goods; +2 the returns'
        QString summaryPrefix;
    };
    const Side sides[] = {
        {0, 12, 13, 14, "by_purchasein_", "by_purchaseout_", "by_purchaseoutin_", "by_purchaseeoutin_rebates",
         &purchases, 4, "by_purchaseoutin_"},
        {1, 18, 19, 20, "by_saleout_", "by_salein_", "by_saleoutin_", "by_saleoutin_rebates", &sales, 11,
         "by_saleoutin_"},
    };
    for (const Side &s : sides) {
        SCOPED_TRACE(s.family);
        auto noProfit = [](Figures f) { return f.profit = Decimal(), f; };
        const Figures in = noProfit(expected(*s.bills, 0)), out = noProfit(expected(*s.bills, 1));
        Figures net = in;
        net += out.negated();
        for (const int number : {s.byGoods, s.byPartner}) {
            const RowPacket rows = report(s.family, number, kBilled);
            EXPECT_EQ(sum(rows, s.in, s.in + "rebates").withRebate(), in.withRebate()) << number;
            EXPECT_EQ(sum(rows, s.out, s.out + "rebates").withRebate(), out.withRebate()) << number;
            EXPECT_EQ(sum(rows, "by_total_", "by_total_rebates").withRebate(), net.withRebate()) << number;
        }
        EXPECT_EQ(sum(report(s.family, s.lines, kBilled), s.lineFigures, s.rebate).withRebate(), net.withRebate());
        Figures summaryIn = sum(report(s.family, s.summary, " and a.billtype=0" + kBilled), s.summaryPrefix);
        Figures summaryOut = sum(report(s.family, s.summary + 2, " and a.billtype=1" + kBilled), s.summaryPrefix);
        EXPECT_EQ(noProfit(summaryIn).text(), in.text());
        EXPECT_EQ(noProfit(summaryOut).text(), out.text());
    }
}

// The purchase receipt and return summaries, their lines, the lines of both sides and
// the month analysis count the month's audited bills; each bill's lines are the open
// item its audit posted for the maker.
TEST_P(MonthTradeReports, PurchaseReportsAgreeWithTheBillsTheOpenItemsAndTheMonthAnalysis)
{
    auto noProfit = [](Figures f) { return f.profit = Decimal(), f.rebate = Decimal(), f; };
    for (const int side : {0, 1}) {
        SCOPED_TRACE(side);
        const QString cond = QStringLiteral(" and a.billtype=%1").arg(side) + kBilled;
        const QString want = expected(purchases, side).text();
        EXPECT_EQ(noProfit(sum(report(0, 4 + 2 * side, cond), "by_purchaseoutin_")).text(), want);
        const RowPacket makers = report(0, 5 + 2 * side, cond);
        EXPECT_EQ(noProfit(sum(makers, "by_purchaseoutin_")).text(), want);
        for (int r = 0; r < makers.rows.size(); ++r) {
            const qint64 maker = makers.value(r, "by_id").toLongLong();
            const RowPacket drill = report(0, 8 + side, cond + " and a.providerid=" + QString::number(maker));
            EXPECT_EQ(noProfit(sum(drill, "by_purchaseoutin_")).text(),
                      noProfit(rowFigures(makers, r, "by_purchaseoutin_")).text());
        }
        // Each bill's lines and its open item (receipt 21, return 1), and the rebates' item
        // (receipt 2, return 22).
        QHash<qint64, Decimal> bills;
        const RowPacket lines = report(0, 8 + side, cond);
        EXPECT_EQ(noProfit(sum(lines, "by_purchaseoutin_")).text(), want);
        for (int r = 0; r < lines.rows.size(); ++r)
            bills[lines.value(r, "by_id").toLongLong()] +=
                Decimal::fromVariant(lines.value(r, "by_purchaseoutin_total"));
        ASSERT_EQ(bills.size(), side == 0 ? 3 : 1);
        for (auto it = bills.cbegin(); it != bills.cend(); ++it)
            EXPECT_EQ(livestest::money(acc().scalar("select totalamount from ac_counteract where chargetype = ? and "
                                                    "referbillid = ?",
                                                    {side == 0 ? 21 : 1, it.key()})),
                      it.value().rounded(2).toString())
                << "purchase " << it.key();
        const Decimal rebates = expected(purchases, side).rebate;
        EXPECT_EQ(livestest::money(acc().scalar("select sum(totalamount) from ac_counteract where chargetype = ? and "
                                                "billdate >= '2026-06-01' and billdate < '2026-07-01'",
                                                {side == 0 ? 2 : 22})),
                  rebates.rounded(2).toString());
    }
    Figures net = expected(purchases, 0);
    net += expected(purchases, 1).negated();
    net = noProfit(net);
    EXPECT_EQ(noProfit(sum(report(0, 10, kBilled), "by_purchaseoutin_")).text(), net.text());

    // The month analysis' June is the month's net; its year takes May and July in too.
    const RowPacket year = report({"0", "0", "2026", "", ""});
    Figures june, total;
    for (int r = 0; r < year.rows.size(); ++r) {
        auto d = [&](const char *f) { return Decimal::fromVariant(year.value(r, QString::fromLatin1(f))); };
        june += Figures{d("by_qty6"), d("by_amt6"), d("by_goodsamt6"), {}, {}};
        total += Figures{d("by_qtytotal"), d("by_amttotal"), d("by_goodsamttoal"), {}, {}};
    }
    EXPECT_EQ(june.text(), net.text());
    EXPECT_EQ(total.qty, net.qty + Decimal::fromInt(4 + 2)); // May's 4 空调, July's 2 冰箱
    // Each goods' row is what its drill-down lists of the year.
    for (int r = 0; r < year.rows.size(); ++r) {
        const QString goods = year.value(r, "by_id").toString();
        const RowPacket drill =
            report(0, 10, " and a.billdate>='2026-01-01' and a.billdate<'2027-01-01' and b.goodsid=" + goods);
        const Figures f = sum(drill, "by_purchaseoutin_");
        EXPECT_EQ(livestest::money(year.value(r, "by_qtytotal")), f.qty.rounded(2).toString()) << goods.toStdString();
        EXPECT_EQ(livestest::money(year.value(r, "by_goodsamttoal")), f.total.rounded(2).toString())
            << goods.toStdString();
    }

    // The price analysis of the month: 空调 came in at 67.8 with tax (1 June), then at 62
    // (30 June); its returns are no purchase price. Its drill-down lists those receipts.
    const RowPacket prices = report(0, 1, kBilled);
    int row = -1;
    for (int r = 0; r < prices.rows.size(); ++r)
        if (prices.value(r, "by_id").toLongLong() == aircon)
            row = r;
    ASSERT_GE(row, 0);
    const struct {
        const char *field, *price;
    } cases[] = {{"by_p1", "62"}, {"by_p2", "67.8"}, {"by_pmin", "62"}, {"by_pmax", "67.8"}, {"by_pavg", "65.8667"}};
    for (const auto &c : cases)
        EXPECT_EQ(Decimal::fromVariant(prices.value(row, QString::fromLatin1(c.field))).toString(),
                  QString::fromLatin1(c.price))
            << c.field;
    EXPECT_TRUE(prices.value(row, "by_p3").isNull());
    EXPECT_EQ(
        sum(report(0, 11, " and a.billtype=0 and b.goodsid=" + QString::number(aircon) + kBilled), "by_purchaseoutin_")
            .qty,
        Decimal::fromInt(15));
}

// The order reports count what the bills quoting an order took of it: the receipt 10 of
// the 12 冰箱 ordered from 海风, 赵六's sale 3 of his 5; summary and lines alike.
TEST_P(MonthTradeReports, OrderReportsCountWhatTheQuotingBillsTook)
{
    struct Case {
        int family;
        qint64 row;
        const char *qty, *taken, *open;
    };
    for (const Case &c : {Case{0, purchaseOrderRow, "12", "10", "2"}, Case{1, salesOrderRow, "5", "3", "2"}}) {
        SCOPED_TRACE(c.family);
        const QString cond = kBilled + " and b.orderdetailid=" + QString::number(c.row);
        const RowPacket summary = report(c.family, 2, cond);
        const RowPacket lines = report(c.family, 3, cond);
        ASSERT_EQ(summary.rows.size(), 1);
        ASSERT_EQ(lines.rows.size(), 1);
        for (const RowPacket &p : {summary, lines}) {
            EXPECT_EQ(livestest::money(p.value(0, "by_qty")), QString::fromLatin1(c.qty));
            EXPECT_EQ(livestest::money(p.value(0, "by_referqty")), QString::fromLatin1(c.taken));
            EXPECT_EQ(livestest::money(p.value(0, "by_notqty")), QString::fromLatin1(c.open));
        }
        EXPECT_EQ(livestest::money(summary.value(0, "by_referamount")),
                  livestest::money(lines.value(0, "by_referamount")));
    }
    // The quoting lines themselves.
    EXPECT_EQ(sum(report(1, 15, " and a.billtype=0 and b.referbilltype=1" + kBilled), "by_saleoutin_").qty,
              Decimal::fromInt(3));

    // 赵六's order line came in once, on the audited receipt: the open one is no arrival.
    const RowPacket arrivals = report(1, 25, kBilled);
    ASSERT_EQ(arrivals.rows.size(), 1);
    EXPECT_EQ(arrivals.value(0, "by_orderdetailid").toLongLong(), salesOrderRow);
    EXPECT_EQ(arrivals.value(0, "orderdetailid").toLongLong(), boughtForRow);
    EXPECT_EQ(arrivals.value(0, "purchaseid").toLongLong(), arrived);
}

// The reconciliation reports show what the office's bill claims of the rural sale's
// subsidy, the open item its audit posted; to the clerks of 一部 only.
TEST_P(MonthTradeReports, ReconciliationReportsAgreeWithTheSubsidyAndTheOpenItem)
{
    EXPECT_EQ(livestest::money(acc().scalar("select sum(subsidy) from ss_saledetail where saleid = ?", {rural})), "13");
    const RowPacket partners = report(1, 21, kBilled);
    ASSERT_EQ(partners.rows.size(), 1);
    EXPECT_EQ(partners.value(0, "by_id").toLongLong(), office);
    EXPECT_EQ(livestest::money(partners.value(0, "by_totalamt")), "13");
    EXPECT_EQ(livestest::money(partners.value(0, "by_subsidyamt")), "13");
    const RowPacket lines = report(1, 22, kAudited);
    ASSERT_EQ(lines.rows.size(), 1);
    EXPECT_EQ(lines.value(0, "by_referbillcode").toString(),
              acc().scalar("select billcode from ss_sale where saleid = ?", {rural}).toString());
    EXPECT_EQ(livestest::money(acc().scalar("select totalamount from ac_counteract where chargetype = 6 and "
                                            "referbillid = ?",
                                            {lines.value(0, "by_id")})),
              "13");
    actAs(clerk2);
    EXPECT_EQ(report(1, 21, kBilled).rows.size(), 0);
    actAs(clerk1);
    EXPECT_EQ(report(1, 21, kBilled).rows.size(), 1);
}

// A clerk of 一部 (his departments' bills) and 李二 under 2700202 (his own bills as
// their salesman), both without the cost prices, see in every report the figures of
// the bills of their scope only, and no profit.
TEST_P(MonthTradeReports, ARestrictedClerkSeesTheBillsOfHisScopeWithoutProfit)
{
    // 李二 keeps to his own bills, wherever their department.
    acc().exec("delete from aa_staffdepartment where staffid = ?", {clerk2});
    acc().exec("insert into xt_authoritydetail (authorityid, tablecode) select authorityid, '2700202' from "
               "aa_staffauthority where staffid = ?",
               {clerk2});
    const struct {
        const char *who;
        qint64 clerk;
        std::function<bool(const Line &)> scope;
    } clerks[] = {{"一部's clerk", clerk1, [&](const Line &l) { return l.department == one; }},
                  {"李二 on his own bills", clerk2, [&](const Line &l) { return l.salesman == clerk2; }}};
    auto noProfit = [](Figures f) { return f.profit = Decimal(), f.rebate = Decimal(), f; };
    for (const auto &c : clerks) {
        SCOPED_TRACE(c.who);
        actAs(c.clerk);
        for (const int side : {0, 1}) {
            SCOPED_TRACE(side);
            const QString cond = QStringLiteral(" and a.billtype=%1").arg(side) + kBilled;
            const Figures want = noProfit(expected(sales, side, c.scope));
            for (const int number : {11 + 2 * side, 12 + 2 * side, 15 + side}) {
                const RowPacket rows = report(1, number, cond);
                EXPECT_EQ(noProfit(sum(rows, "by_saleoutin_")).text(), want.text()) << number;
                for (int r = 0; r < rows.rows.size(); ++r)
                    EXPECT_TRUE(rows.value(r, "by_saleoutin_profit").isNull()) << number;
            }
            EXPECT_EQ(noProfit(sum(report(0, 4 + 2 * side, cond), "by_purchaseoutin_")).text(),
                      noProfit(expected(purchases, side, c.scope)).text());
        }
        Figures net = expected(sales, 0, c.scope);
        net += expected(sales, 1, c.scope).negated();
        const RowPacket days = report({"1", "0", "2026-06-01", "2026-06-30", ""});
        EXPECT_EQ(noProfit(sum(days, "by_total_")).text(), noProfit(net).text());
        for (int r = 0; r < days.rows.size(); ++r)
            EXPECT_TRUE(days.value(r, "by_total_profit").isNull());
        EXPECT_EQ(noProfit(sum(report(1, 19, kBilled), "by_total_")).text(), noProfit(net).text());
        EXPECT_EQ(noProfit(sum(report({"1", "9", "", "", kBilled, kBilled}), "by_total_")).text(),
                  noProfit(net).text());
        Figures bought = expected(purchases, 0, c.scope);
        bought += expected(purchases, 1, c.scope).negated();
        EXPECT_EQ(noProfit(sum(report(0, 13, kBilled), "by_total_")).text(), noProfit(bought).text());
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, MonthTradeReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
