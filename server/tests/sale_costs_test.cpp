// SPDX-License-Identifier: GPL-3.0-or-later
// The cost price of sale rows, on both backends: while a row's goods have not left it
// carries the estimate of its save (the goods' average over their stores); once the stock
// ledger has moved them it carries what the ledger booked, the cost of the store they
// left, and the un-audit of the stock bill gives the estimate back. The gross profit of
// the sales reports and the turnover, and the commissions computed after the goods left,
// read that cost. A return's row carries the cost its goods left at and come back at.
#include "common/protocol.h"
#include "lives.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"
#include "server/procs/sales_cost.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

using livestest::header;
using livestest::row;

const QString kSaleColumns = QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid,payamount,"
                                            "chargetypeid,chargedate,discamount");
const QString kSaleRowColumns = QStringLiteral("goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,"
                                               "discamount,qift,deliver,typeflag,referbilltype,referbillid");

// Sale bills of one goods held in two stores: 4 at 60 in 一仓 and 4 at 80 in 二仓, the
// goods' average 70.
class SaleCosts : public MethodTest {
protected:
    void prepare() override
    {
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        first = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        second = acc().insert("insert into aa_store (name, typeflag) values ('二仓', 0)", {}, "storeid");
        goods = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        const qint64 account =
            acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        cash = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account},
                            "chargetypeid");
        for (const auto &[store, price] : {std::pair{first, "60"}, std::pair{second, "80"}}) {
            const Answer in = save(header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype", "'2026-06-01',57,0", 1, 1),
                                   row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                                       QStringLiteral("%1,%2,4,%3,0,0").arg(goods).arg(store).arg(price)));
            ASSERT_EQ(in.status, S_OK_) << in.result.value(0).toStdString() << log().toStdString();
        }
        ASSERT_DOUBLE_EQ(goodsCost(), 70);
    }

    Answer save(const QStringList &head, QStringList ins = {})
    {
        return call(AA_EditBill,
                    {texts(head), texts(ins << QString()), texts({QString()}), texts({QString()}), QVariant()}, 4);
    }

    struct SaleRow {
        QString qty;
        qint64 store = 0;
        int referType = 0;
        qint64 referId = 0;
    };
    // A wholesale bill (billtype 0 sale-out, 1 return) at 100 a unit, audited when told;
    // answers its id (0 when refused) and its rows.
    qint64 sale(int billtype, const QList<SaleRow> &rows, int audit, QList<qint64> *rowIds = nullptr)
    {
        QStringList ins;
        for (const SaleRow &r : rows)
            ins << row("saledetailid", kSaleRowColumns,
                       QStringLiteral("%1,%2,%3,100,1,100,0,0,0,0,0,0,0,%4,%5")
                           .arg(goods)
                           .arg(r.store)
                           .arg(r.qty)
                           .arg(r.referType)
                           .arg(r.referId));
        const Answer a = save(
            header(
                1, 1, 1, 0, "saleid", kSaleColumns,
                QStringLiteral("%1,0,'2026-06-02',1,57,%2,0,%3,'2026-06-02',0").arg(billtype).arg(customer).arg(cash),
                int(rows.size()), audit),
            ins);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        const qint64 id = a.status == S_OK_ ? a.result.value(2).toLongLong() : 0;
        if (rowIds) {
            rowIds->clear();
            for (const auto &r :
                 acc()
                     .query("select saledetailid from ss_saledetail where saleid = ? order by saledetailid", {id})
                     .rows)
                *rowIds << r.value(0).toLongLong();
        }
        return id;
    }
    qint64 generated(qint64 sale)
    {
        return acc()
            .scalar("select inoutid from st_inout where referbilltype in (2, 3, 22, 23) and referbillid = ?", {sale})
            .toLongLong();
    }
    void keeperAudit(qint64 sale)
    {
        const Answer a =
            save({"2", "0", "0", QString::number(generated(sale)), "inoutid", "", "", "0", "0", "0", "57", "1", ""});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    }
    void keeperUnaudit(qint64 sale)
    {
        const Answer a = simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(generated(sale)), "57"});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    }
    void unaudit(qint64 sale)
    {
        const Answer a = simple(AA_NoPassDelBill, {"1", "0", "1", QString::number(sale), "57"});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    }

    double figure(const QString &sql, const QVariantList &params = {}) { return acc().scalar(sql, params).toDouble(); }
    double costOf(qint64 row) { return figure("select costprice from ss_saledetail where saledetailid = ?", {row}); }
    double goodsCost() { return figure("select costprice from aa_goods where goodsid = ?", {goods}); }
    double storeCost(qint64 store)
    {
        return figure("select costprice from aa_partstore where goodsid = ? and storeid = ?", {goods, store});
    }
    // The price at which a sale's generated stock bill moved a row.
    double movedAt(qint64 row)
    {
        return figure("select x.price from st_inoutdetail x join st_inout h on h.inoutid = x.inoutid where "
                      "h.referbilltype in (2, 3, 22, 23) and x.referbillid = ?",
                      {row});
    }
    // The gross profit of the bills in the sales lines (17) and the turnover's bill list.
    Decimal reportProfit()
    {
        Decimal sum;
        const RowPacket lines = reportRows({"1", "17", "", "", QStringLiteral(" and a.goodsid=%1").arg(goods)});
        for (int r = 0; r < lines.rows.size(); ++r)
            sum += Decimal::fromVariant(lines.value(r, "by_saleoutin_profit"));
        return sum;
    }
    Decimal turnoverProfit()
    {
        Decimal sum;
        const RowPacket bills = reportRows({"4", "3", "", "", " and a.by_line=0"});
        for (int r = 0; r < bills.rows.size(); ++r)
            sum += Decimal::fromVariant(bills.value(r, "by_profit"));
        return sum;
    }
    void expectSound() { EXPECT_EQ(stock::check(acc()).join('\n').toStdString(), ""); }
    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 customer = 0, first = 0, second = 0, goods = 0, cash = 0;
};

// One unit sold out of 二仓 at 100: its row carries the average 70 until the stock keeper
// moves it out at 二仓's 80, and the reports then show a profit of 20, not 30; the
// un-audit of the stock-out gives the row the estimate back, and the reports with it.
TEST_P(SaleCosts, ASaleCarriesTheCostOfTheStoreItLeftUntilItsStockOutIsTakenBack)
{
    QList<qint64> rows;
    const qint64 s = sale(0, {{.qty = "1", .store = second}}, 1, &rows);
    ASSERT_GT(s, 0);
    EXPECT_DOUBLE_EQ(costOf(rows[0]), 70) << "the estimate while the goods are in the store";
    EXPECT_EQ(reportProfit().toString().toStdString(), "30");

    keeperAudit(s);
    EXPECT_DOUBLE_EQ(movedAt(rows[0]), 80);
    EXPECT_DOUBLE_EQ(costOf(rows[0]), 80);
    EXPECT_EQ(reportProfit().toString().toStdString(), "20");
    EXPECT_EQ(turnoverProfit().toString().toStdString(), "20");
    expectSound();

    keeperUnaudit(s);
    EXPECT_DOUBLE_EQ(costOf(rows[0]), 70);
    EXPECT_EQ(reportProfit().toString().toStdString(), "30");
    EXPECT_EQ(turnoverProfit().toString().toStdString(), "30");

    keeperAudit(s);
    EXPECT_DOUBLE_EQ(costOf(rows[0]), 80);
    keeperUnaudit(s);
    unaudit(s);
    EXPECT_DOUBLE_EQ(costOf(rows[0]), 70);
    expectSound();
}

// A sale split over the two stores, its goods leaving with its audit (saleinout): each
// row carries its store's cost, and the maker's commission on the profit, computed in the
// same audit, reads it. A return of part of one row, saved while the goods are out, comes
// back in at the cost that row left at, leaves the store's cost where it was, and carries
// that cost; its un-audit puts nothing else back.
TEST_P(SaleCosts, ASaleSplitOverTwoStoresAndAPartReturnCarryWhatTheLedgerMoved)
{
    acc().exec("update xt_accountset set saleinout = 1");
    acc().exec("update aa_staff set ssformula = '<业务毛利>*0.1*(<销售出库>-<销售退货>)'");
    auto commission = [&](qint64 bill) {
        return figure("select coalesce(sum(amount), 0) from aa_dispatchdetail where referbilltype = 0 and "
                      "referbillid = ? and autoflag = 1",
                      {bill});
    };

    QList<qint64> rows;
    const qint64 s = sale(0, {{.qty = "2", .store = first}, {.qty = "1", .store = second}}, 1, &rows);
    ASSERT_GT(s, 0);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_DOUBLE_EQ(costOf(rows[0]), 60);
    EXPECT_DOUBLE_EQ(costOf(rows[1]), 80);
    // 0.1 × (300 − 2 × 60 − 80), not 0.1 × (300 − 3 × 70).
    EXPECT_DOUBLE_EQ(commission(s), 10);
    EXPECT_EQ(reportProfit().toString().toStdString(), "100");
    // Left: 2 at 60 in 一仓 and 3 at 80 in 二仓.
    ASSERT_DOUBLE_EQ(goodsCost(), 72);

    QList<qint64> back;
    const qint64 r = sale(1, {{.qty = "1", .store = first, .referType = 2, .referId = rows[0]}}, 1, &back);
    ASSERT_GT(r, 0);
    EXPECT_DOUBLE_EQ(movedAt(back[0]), 60);
    EXPECT_DOUBLE_EQ(costOf(back[0]), 60);
    EXPECT_DOUBLE_EQ(storeCost(first), 60);
    // −0.1 × (100 − 60).
    EXPECT_DOUBLE_EQ(commission(r), -4);
    // Out 300 − 200, back 100 − 60.
    EXPECT_EQ(reportProfit().toString().toStdString(), "60");
    expectSound();

    unaudit(r);
    EXPECT_DOUBLE_EQ(costOf(back[0]), 60) << "the sale row's cost, which its goods left at";
    EXPECT_DOUBLE_EQ(costOf(rows[0]), 60);
    expectSound();
}

// A return saved and audited before its sale's goods left carries the sale row's estimate;
// when the stock keeper moves the sale's goods out of 二仓, the return row follows the sale
// row to 80, and its own stock-in brings the goods back at 80, the row keeping it. The
// stock-outs taken back (the return's first) give both rows the estimate again.
TEST_P(SaleCosts, AReturnSavedBeforeItsSaleLeftFollowsTheSaleRow)
{
    QList<qint64> rows, back;
    const qint64 s = sale(0, {{.qty = "2", .store = second}}, 1, &rows);
    const qint64 r = sale(1, {{.qty = "1", .store = second, .referType = 2, .referId = rows.value(0)}}, 1, &back);
    ASSERT_GT(s, 0);
    ASSERT_GT(r, 0);
    EXPECT_DOUBLE_EQ(costOf(back[0]), 70);

    keeperAudit(s);
    EXPECT_DOUBLE_EQ(costOf(rows[0]), 80);
    EXPECT_DOUBLE_EQ(costOf(back[0]), 80);
    keeperAudit(r);
    EXPECT_DOUBLE_EQ(movedAt(back[0]), 80);
    EXPECT_DOUBLE_EQ(costOf(back[0]), 80);
    EXPECT_DOUBLE_EQ(storeCost(second), 80);
    // Out 200 − 160, back 100 − 80.
    EXPECT_EQ(reportProfit().toString().toStdString(), "20");
    expectSound();

    keeperUnaudit(r);
    EXPECT_DOUBLE_EQ(costOf(back[0]), 80) << "the goods are still out at 80";
    keeperUnaudit(s);
    EXPECT_DOUBLE_EQ(costOf(rows[0]), 70);
    EXPECT_DOUBLE_EQ(costOf(back[0]), 70);
    expectSound();
}

// Rows whose goods left before their cost followed the ledger take what it booked; a
// row whose goods are still in the store, and a row of an open bill, keep theirs.
TEST_P(SaleCosts, RowsOfEarlierAccountSetsTakeTheCostTheirGoodsLeftAt)
{
    QList<qint64> moved, waiting, open;
    const qint64 s = sale(0, {{.qty = "1", .store = second}, {.qty = "1", .store = first}}, 1, &moved);
    keeperAudit(s);
    const qint64 w = sale(0, {{.qty = "1", .store = second}}, 1, &waiting);
    const qint64 o = sale(0, {{.qty = "1", .store = second}}, 0, &open);
    ASSERT_GT(w, 0);
    ASSERT_GT(o, 0);
    // As such an account set holds them: every row at the goods' average of its save.
    acc().exec("update ss_saledetail set costprice = 70");

    salecost::settleAll(acc());
    EXPECT_DOUBLE_EQ(costOf(moved[0]), 80);
    EXPECT_DOUBLE_EQ(costOf(moved[1]), 60);
    EXPECT_DOUBLE_EQ(costOf(waiting[0]), 70);
    EXPECT_DOUBLE_EQ(costOf(open[0]), 70);
}

// The upgrade's pass over every row gives each the cost the audits gave it live, a range
// of rows at a time (ranges of 1 and 2 rows, and the backend's own): rows the ledger moved
// once or again after an un-audit, a sale over two stores, a return whose goods came back,
// a return whose goods have not and follows its sale row, rows whose goods never left,
// an open bill and a row already right. Run again, it writes nothing.
TEST_P(SaleCosts, AnUpgradeGivesEveryRowTheCostTheAuditsGaveIt)
{
    QList<qint64> split, returned, back, pending, waiting, again, open, other;
    const qint64 s1 = sale(0, {{.qty = "1", .store = second}, {.qty = "1", .store = first}}, 1, &split);
    keeperAudit(s1);
    const qint64 s2 = sale(0, {{.qty = "2", .store = second}}, 1, &returned);
    keeperAudit(s2);
    const qint64 r2 = sale(1, {{.qty = "1", .store = second, .referType = 2, .referId = returned.value(0)}}, 1, &back);
    keeperAudit(r2);
    const qint64 s3 = sale(0, {{.qty = "1", .store = first}}, 1, &other);
    keeperAudit(s3);
    sale(1, {{.qty = "1", .store = first, .referType = 2, .referId = other.value(0)}}, 1, &pending);
    const qint64 s4 = sale(0, {{.qty = "1", .store = second}}, 1, &again);
    keeperAudit(s4);
    keeperUnaudit(s4);
    keeperAudit(s4);
    const qint64 w = sale(0, {{.qty = "1", .store = second}}, 1, &waiting);
    QList<qint64> waitingBack;
    sale(1, {{.qty = "1", .store = second, .referType = 2, .referId = waiting.value(0)}}, 1, &waitingBack);
    sale(0, {{.qty = "1", .store = first}}, 0, &open);
    ASSERT_GT(w, 0);
    ASSERT_EQ(pending.size(), 1);
    ASSERT_EQ(waitingBack.size(), 1);
    expectSound();

    // What the audits gave each row.
    QMap<qint64, double> live;
    for (const auto &r : acc().query("select saledetailid, costprice from ss_saledetail").rows)
        live.insert(r.value(0).toLongLong(), r.value(1).toDouble());
    ASSERT_DOUBLE_EQ(live.value(split.value(0)), 80);
    ASSERT_DOUBLE_EQ(live.value(split.value(1)), 60);
    ASSERT_DOUBLE_EQ(live.value(pending.value(0)), 60);
    // Rows whose goods have not left keep what they hold; a return quoting one follows it.
    const QList<qint64> kept = {waiting.value(0), waitingBack.value(0), open.value(0)};

    for (const qint64 range : {1, 2, 0}) {
        SCOPED_TRACE(range);
        // As an earlier account set holds them: every row at an estimate of its save, but
        // for one whose cost is right already.
        acc().exec("update ss_saledetail set costprice = costprice + 7 where saledetailid <> ?", {split.value(1)});
        EXPECT_GT(salecost::settleAll(acc(), range), 0);
        for (const auto &r : acc().query("select saledetailid, costprice from ss_saledetail").rows) {
            const qint64 id = r.value(0).toLongLong();
            EXPECT_DOUBLE_EQ(r.value(1).toDouble(), live.value(id) + (kept.contains(id) ? 7 : 0)) << "row " << id;
        }
        acc().exec("update ss_saledetail set costprice = costprice - 7 where saledetailid in (?, ?, ?)",
                   {kept[0], kept[1], kept[2]});
        EXPECT_EQ(salecost::settleAll(acc(), range), 0) << "run again";
    }
    expectSound();
}

INSTANTIATE_TEST_SUITE_P(Backends, SaleCosts, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
