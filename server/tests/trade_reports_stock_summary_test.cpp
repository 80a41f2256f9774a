// SPDX-License-Identifier: GPL-3.0-or-later
// The stock summary (RE_AllReport family 2, number 0) and the stock distribution (1 to
// 4) on both backends over in/out bills saved and audited through the real bill save:
// the opening, period and closing figures of the summary under its goods and movement
// conditions, the present stock spread over brands, stores and classes, a refused
// fragment, the store scope of a bound operator and the amounts withheld under 2702602.
#include "common/protocol.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"
#include "server/tests/schema_step.h"
#include "server/tests/step_count.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The browse codes of the windows that send these reports: 库存汇总表 and 库存状况分布.
const QStringList kReportWindows = {"2504602", "2504702"};

const QString kHeaderColumns = QStringLiteral("billdate,opid,billtype,departmentid,salesmanid");
const QString kRowColumns = QStringLiteral("goodsid,storeid,qty,price,goodsamount,referbilltype");

class StockSummaryReports : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 6, 20), QTime(10, 0)));
        store1 = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        store2 = acc().insert("insert into aa_store (name, typeflag) values ('二仓', 0)", {}, "storeid");
        const qint64 big =
            acc().insert("insert into aa_goodstype (name, levelcode) values ('大家电', '001')", {}, "goodstypeid");
        const qint64 cool =
            acc().insert("insert into aa_goodstype (name, parentid, levelcode) values ('空调类', ?, '001001')", {big},
                         "goodstypeid");
        const qint64 brand = acc().insert("insert into aa_brand (name) values ('海风')", {}, "brandid");
        aircon =
            acc().insert("insert into aa_goods (tablecode, name, goodstypeid, brandid) values ('K1', '空调', ?, ?)",
                         {cool, brand}, "goodsid");
        fridge = acc().insert("insert into aa_goods (tablecode, name) values ('B2', '冰箱')", {}, "goodsid");
        // In: 3 空调 at 100 into 一仓 on 06-01, 2 冰箱 at 50 into 二仓 on 06-05; out: 1 空调 of 一仓 on 06-10.
        inout(0, aircon, store1, "3", "100", "2026-06-01");
        inout(0, fridge, store2, "2", "50", "2026-06-05");
        inout(1, aircon, store1, "1", "0", "2026-06-10");
    }

    void inout(int billType, qint64 goods, qint64 store, const char *qty, const char *price, const char *date)
    {
        const QString vals = QStringLiteral("'%1',57,%2,null,null").arg(QString::fromLatin1(date)).arg(billType);
        const QStringList head = {"2", "0", "1", "0", "inoutid", kHeaderColumns, vals, "1", "0", "0", "57", "1", ""};
        const QStringList row = {kRowColumns,
                                 QStringLiteral("%1,%2,%3,%4,0,0")
                                     .arg(goods)
                                     .arg(store)
                                     .arg(QString::fromLatin1(qty), QString::fromLatin1(price)),
                                 QStringLiteral("inoutdetailid=0"),
                                 QString(),
                                 QStringLiteral("inoutdetailid"),
                                 QString()};
        const Answer a =
            call(AA_EditBill, {texts(head), texts(row), texts({QString()}), texts({QString()}), QVariant()}, 4);
        ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << fx->errorLogLines().join('\n').toStdString();
    }

    // An audited cost price adjustment of one goods to a new cost.
    void adjust(qint64 goods, const char *cost, const char *date)
    {
        const QStringList head = {"2",
                                  "5",
                                  "1",
                                  "0",
                                  "adjustid",
                                  "billdate,opid,disc",
                                  QStringLiteral("'%1',57,1").arg(QString::fromLatin1(date)),
                                  "1",
                                  "0",
                                  "0",
                                  "57",
                                  "1",
                                  ""};
        const QStringList row = {"goodsid,accqty,oldprice,disc,newprice,plamount",
                                 QStringLiteral("%1,0,0,1,%2,0").arg(goods).arg(QString::fromLatin1(cost)),
                                 "adjustdetailid=0",
                                 QString(),
                                 "adjustdetailid",
                                 QString()};
        const Answer a =
            call(AA_EditBill, {texts(head), texts(row), texts({QString()}), texts({QString()}), QVariant()}, 4);
        ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << fx->errorLogLines().join('\n').toStdString();
    }

    // 5 冰箱 at 40 as the opening stock of 一仓's store row.
    void openingStock(stock::Ledger &ledger)
    {
        const qint64 row =
            acc().insert("insert into aa_partstore (goodsid, storeid) values (?, ?)", {fridge, store1}, "partstoreid");
        ASSERT_EQ(ledger.post({.family = stock::kOpeningFamily,
                               .billId = row,
                               .rowId = row,
                               .goodsId = fridge,
                               .storeId = store1,
                               .qty = Decimal::parse(u"5"),
                               .price = Decimal::parse(u"40")}),
                  QString());
    }

    RowPacket report(int number, const QString &from, const QString &to, const QString &goods, const QString &moves,
                     qint32 *status = nullptr)
    {
        return reportRows({"2", QString::number(number), from, to, goods, moves, "", "", ""}, status);
    }
    // Each row as "code: start qty/amount, in, out, end".
    static QStringList figures(const RowPacket &rows)
    {
        QStringList out;
        const auto n = [&](int r, const char *f) { return QString::number(rows.value(r, f).toDouble()); };
        for (int r = 0; r < rows.rows.size(); ++r)
            out << rows.value(r, "by_name").toString() + QStringLiteral(": ") + n(r, "by_start_qty") + '/' +
                       n(r, "by_start_amt") + ' ' + n(r, "by_curin_qty") + '/' + n(r, "by_curin_amt") + ' ' +
                       n(r, "by_curout_qty") + '/' + n(r, "by_curout_amt") + ' ' + n(r, "by_end_qty") + '/' +
                       n(r, "by_end_amt");
        return out;
    }
    // Each row cell for cell, figures to their 4 places.
    static QStringList cells(const RowPacket &rows)
    {
        QStringList out;
        for (const auto &r : rows.rows) {
            QStringList line;
            for (const QVariant &v : r)
                line << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 4) : v.toString());
            out << line.join('|');
        }
        return out;
    }
    qint64 lastInout() { return count("select max(inoutid) from st_inout"); }
    static QStringList fieldNames(const RowPacket &rows)
    {
        QStringList out;
        for (const auto &f : rows.fields)
            out << f.name;
        return out;
    }

    qint64 store1 = 0, store2 = 0, aircon = 0, fridge = 0;
};

TEST_P(StockSummaryReports, TheSummaryGivesOpeningPeriodAndClosingStockOfTheMovementsItKeeps)
{
    const QString good = QStringLiteral(" and a.typeflag=0");
    const QString in = QStringLiteral(" and a.typeflag=0 and ( billtype='采购入库' or billtype='其它入库')");
    struct Case {
        QString from, to, goods, moves;
        QStringList rows;
    } cases[] = {
        {"2026-06-05", "2026-06-20", "", good, {"B2: 0/0 2/100 0/0 2/100", "K1: 3/300 0/0 1/100 2/200"}},
        // Up to the last day a date picker offers: every later movement is in the period.
        {"2026-06-05", "9999-12-31", "", good, {"B2: 0/0 2/100 0/0 2/100", "K1: 3/300 0/0 1/100 2/200"}},
        // The period's last day is whole; what came later has no row.
        {"2026-06-01", "2026-06-04", "", good, {"K1: 0/0 3/300 0/0 3/300"}},
        {"2026-06-05", "2026-06-20", "", in, {"B2: 0/0 2/100 0/0 2/100", "K1: 3/300 0/0 0/0 3/300"}},
        {"2026-06-01",
         "2026-06-20",
         "",
         " and (a.storeid=" + QString::number(store2) + " or a.storeid is null) and a.typeflag=0",
         {"B2: 0/0 2/100 0/0 2/100"}},
        {"2026-06-01", "2026-06-20", " and a.tablecode like '%K''%'", good, {}},
        {"2026-06-01", "2026-06-20", " and a.tablecode like '%K%'", good, {"K1: 0/0 3/300 1/100 2/200"}},
        {"2026-06-01", "2026-06-20", "", " and a.typeflag=1", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.from + ' ' + c.to + c.goods + c.moves).toStdString());
        EXPECT_EQ(figures(report(0, c.from, c.to, c.goods, c.moves)), c.rows);
    }
    const RowPacket rows = report(0, "2026-06-01", "2026-06-20", "", good);
    EXPECT_EQ(rows.value(1, "by_id").toLongLong(), aircon);

    qint32 st = 0;
    EXPECT_TRUE(report(0, "2026-06-01", "2026-06-20", "", " and 1=1; delete from aa_goods", &st).rows.isEmpty());
    EXPECT_EQ(st, E_FAIL_);
    EXPECT_TRUE(report(0, "2026-06-01", "2026-06-20", " and billtype='采购入库'", "", &st).rows.isEmpty())
        << "the goods condition names the goods";
    EXPECT_EQ(st, E_FAIL_);
    EXPECT_TRUE(report(0, "juni", "2026-06-20", "", "", &st).rows.isEmpty());
    EXPECT_EQ(st, E_FAIL_);
    EXPECT_EQ(count("select count(*) from aa_goods"), 2);
}

// One day is a period of its own; a period that ends before it begins is refused, never a
// summary whose opening stock is that of its last day.
TEST_P(StockSummaryReports, OneDayIsAPeriodAndABackwardsOneIsRefused)
{
    const QString good = QStringLiteral(" and a.typeflag=0");
    EXPECT_EQ(figures(report(0, "2026-06-10", "2026-06-10", "", good)),
              (QStringList{"B2: 2/100 0/0 0/0 2/100", "K1: 3/300 0/0 1/100 2/200"}));
    const int logs = logLines();
    qint32 st = 0;
    EXPECT_TRUE(report(0, "2026-06-20", "2026-06-05", "", good, &st).rows.isEmpty());
    EXPECT_EQ(st, E_FAIL_);
    const QStringList log = fx->errorLogLines();
    ASSERT_EQ(log.size(), logs + 1);
    EXPECT_TRUE(log.last().contains(QStringLiteral("the range runs backwards"))) << log.last().toStdString();
}

// Every movement bears one of the names the summary's type lists offer: with all of them
// ticked the summary counts what it counts with none, the opening stock of a store row
// and an engineering order's generated stock-out among them, and so does its drill-down.
TEST_P(StockSummaryReports, EveryMovementCountsWhenEveryTypeIsTicked)
{
    stock::Ledger ledger(acc(), stock::Actor{-1, true, QDateTime(QDate(2026, 5, 20), QTime(9, 0))});
    openingStock(ledger);
    const qint64 engineering =
        acc().insert("insert into st_inout (billcode, billdate, billtype, referbilltype, billstate) values "
                     "('CK9', '2026-06-12 00:00:00', 1, 26, 1)",
                     {}, "inoutid");
    ASSERT_EQ(ledger.post({.family = 2,
                           .billId = engineering,
                           .rowId = 1,
                           .goodsId = aircon,
                           .storeId = store1,
                           .qty = Decimal::parse(u"-1")}),
              QString());

    const QStringList in = {"其它入库",   "采购入库",   "零售退货",   "批发退货", "配送拉货入库", "配送送货入库",
                            "调拨入库",   "盘点入库",   "拆卸入库",   "组装入库", "报废入库",     "翻新入库",
                            "领良品入库", "退良品入库", "退废品入库", "调价入库"};
    const QStringList out = {"其它出库",   "采购退货",   "零售出库",     "批发出库",     "配送送货出库", "配送拉货出库",
                             "调拨出库",   "盘点出库",   "组装出库",     "拆卸出库",     "翻新出库",     "报废出库",
                             "领良品出库", "退良品出库", "安装使用出库", "维修使用出库", "核销出库",     "调价出库"};
    QStringList types;
    for (const QString &t : in + out)
        types << (types.isEmpty() ? " billtype='" : " or billtype='") + t + '\'';
    const QString good = QStringLiteral(" and a.typeflag=0"), all = good + " and (" + types.join(QString()) + ')';
    const QStringList every = {"B2: 5/200 2/100 0/0 7/300", "K1: 3/300 0/0 2/200 1/100"};
    EXPECT_EQ(figures(report(0, "2026-06-05", "2026-06-20", "", good)), every);
    EXPECT_EQ(figures(report(0, "2026-06-05", "2026-06-20", "", all)), every);

    const RowPacket moves = report(9, "", "", "", all + " and a.billdate<='2026-06-20'");
    QStringList names;
    for (int r = 0; r < moves.rows.size(); ++r)
        names << moves.value(r, "by_billtype").toString();
    EXPECT_EQ(names.size(), 5) << names.join(',').toStdString();
    for (const QString &n : names)
        EXPECT_TRUE(in.contains(n) || out.contains(n)) << n.toStdString();
}

// The drill-down of a row (report 9, every movement of the goods up to the period's end
// under the same movement condition) adds up to its closing figures, a cost price
// adjustment's change of value included.
TEST_P(StockSummaryReports, TheMovementsBehindARowAddUpToIt)
{
    adjust(aircon, "150", "2026-06-15"); // the 2 空调 left in 一仓 are worth 100 more
    const QString good = QStringLiteral(" and a.typeflag=0"), revalued = good + " and ( billtype='调价入库')";
    EXPECT_EQ(figures(report(0, "2026-06-01", "2026-06-20", " and a.tablecode like '%K%'", good)),
              QStringList{"K1: 0/0 3/400 1/100 2/300"});
    EXPECT_EQ(figures(report(0, "2026-06-01", "2026-06-20", "", revalued)), QStringList{"K1: 0/0 0/100 0/0 0/100"});
    struct Case {
        QString moves;
        double qty, amount; // in less out
    } cases[] = {{good, 2, 300}, {revalued, 0, 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.moves.toStdString());
        const RowPacket lines = report(
            9, "", "", "", " and a.billdate<='2026-06-20'" + c.moves + " and a.goodsid=" + QString::number(aircon));
        double qty = 0, amount = 0;
        for (int r = 0; r < lines.rows.size(); ++r) {
            const int sign = lines.value(r, "by_inoutflag").toString() == QStringLiteral("入库") ? 1 : -1;
            qty += sign * lines.value(r, "by_inout_qty").toDouble();
            amount += sign * lines.value(r, "by_inout_amt").toDouble();
        }
        EXPECT_DOUBLE_EQ(qty, c.qty);
        EXPECT_DOUBLE_EQ(amount, c.amount);
    }
}

// The summary of a period reads its opening figures from the journal's totals less the
// movements since, where its condition keeps or leaves every movement of a goods in a
// store alike; a condition on the movements themselves (here one that every movement
// meets) sums every movement up to the period's end. Both give the same rows, cell for
// cell, over movements before, within and after the periods, an opening stock, a waste
// store, un-audited bills and a cost price adjustment; the ledger's totals agree with
// its journal throughout.
TEST_P(StockSummaryReports, TheJournalsTotalsGiveTheFiguresOfEveryMovement)
{
    const qint64 waste = acc().insert("insert into aa_store (name, typeflag) values ('废品仓', 1)", {}, "storeid");
    const qint64 washer = acc().insert("insert into aa_goods (tablecode, name) values ('X3', '洗衣机')", {}, "goodsid");
    stock::Ledger ledger(acc(), stock::Actor{-1, true, QDateTime(QDate(2026, 5, 20), QTime(9, 0))});
    openingStock(ledger);
    inout(0, aircon, store2, "4", "90", "2026-05-15");
    inout(0, aircon, waste, "2", "30", "2026-05-16");
    inout(0, fridge, store2, "3", "60", "2026-06-12");
    inout(1, fridge, store2, "1", "0", "2026-06-25");
    adjust(aircon, "150", "2026-06-15");
    inout(0, aircon, store1, "1", "130", "2026-07-05");
    // Un-audited: a washer's only movement, and a part of the fridge's in 二仓.
    inout(0, washer, store2, "7", "20", "2026-05-10");
    ASSERT_EQ(simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(lastInout()), "57"}).status, S_OK_);
    inout(0, fridge, store2, "2", "55", "2026-06-08");
    ASSERT_EQ(simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(lastInout()), "57"}).status, S_OK_);
    EXPECT_EQ(stock::check(acc()), QStringList());
    // An account set upgraded to the totals gets them from its journal (where the ledger
    // left the washer's at 0, it has none).
    const QString totals = "select goodsid, storeid, qty, amount, lines from st_stocktotal where lines <> 0 "
                           "order by goodsid, storeid";
    const QStringList kept = cells(acc().query(totals));
    acc().exec("delete from st_stocktotal");
    applyAccountSetStep(acc(), "1500-stock-journal-totals");
    EXPECT_EQ(cells(acc().query(totals)), kept);
    EXPECT_EQ(kept.size(), 5) << kept.join('\n').toStdString();
    EXPECT_EQ(stock::check(acc()), QStringList());

    const QString s1 = QString::number(store1), s2 = QString::number(store2);
    const struct {
        QString goods, moves;
    } conditions[] = {
        {"", ""},
        {"", " and a.typeflag=0"},
        {"", " and a.typeflag=1"},
        {"", " and a.storeid=" + s1},
        {"", " and a.typeflag=0 and a.storeid in (" + s1 + "," + s2 + ")"},
        {" and a.tablecode like '%K%'", " and a.storeid<>" + s1},
    };
    const std::pair<const char *, const char *> periods[] = {
        {"2000-01-01", "2000-12-31"}, {"2026-05-01", "2026-05-31"}, {"2026-05-16", "2026-06-04"},
        {"2026-06-05", "2026-06-20"}, {"2026-06-12", "2026-06-12"}, {"2026-06-21", "2026-06-30"},
        {"2026-07-01", "9999-12-31"}, {"2026-06-05", "9999-12-31"}, {"2027-01-01", "2027-12-31"},
    };
    int rows = 0;
    for (const auto &c : conditions)
        for (const auto &[from, to] : periods) {
            SCOPED_TRACE((QString::fromLatin1(from) + ' ' + QString::fromLatin1(to) + c.goods + c.moves).toStdString());
            const QStringList got = cells(report(0, from, to, c.goods, c.moves));
            EXPECT_EQ(got, cells(report(0, from, to, c.goods, c.moves + " and a.stockjournalid>0")));
            rows += got.size();
        }
    EXPECT_GT(rows, 60);
    // The figures themselves: 空调 with 3 in 一仓 on 06-01 and 1 out on 06-10, 4 in 二仓 and 2
    // in the waste store before, those of good goods worth 150 from 06-15 (the waste keeps
    // its 30), and 1 more in 一仓 on 07-05; 冰箱 with 5 opening in 一仓, 2 and 3 in 二仓 (then
    // worth 56) and 1 out on 06-25.
    EXPECT_EQ(figures(report(0, "2026-06-05", "2026-06-20", " and a.tablecode like '%K%'", "")),
              QStringList{"K1: 9/720 0/340 1/100 8/960"});
    EXPECT_EQ(figures(report(0, "2026-06-21", "2026-06-30", "", " and a.typeflag=0")),
              (QStringList{"B2: 10/480 0/0 1/56 9/424", "K1: 6/900 0/0 0/0 6/900"}));
    // An operator bound to a store sees its movements alike on both roads.
    const qint64 bound = operatorWith(kReportWindows);
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {bound, store2});
    actAs(bound);
    for (const auto &[from, to] : periods) {
        SCOPED_TRACE(from);
        EXPECT_EQ(cells(report(0, from, to, "", "")), cells(report(0, from, to, "", " and a.stockjournalid>0")));
    }
    EXPECT_EQ(figures(report(0, "2026-06-05", "2026-06-20", "", "")),
              (QStringList{"B2: 0/0 5/280 0/0 5/280", "K1: 4/360 0/240 0/0 4/600"}));
}

// A summary of a recent period reads the movements from its first day on and the
// journal's totals, never the movements of the years before: 6,000 older movements (in
// and out again, so that the figures stay) add nothing to what SQLite runs, and
// PostgreSQL, told to avoid full scans, finds the bills from the period's first day on
// by their dates' index.
TEST_P(StockSummaryReports, ARecentPeriodReadsNoneOfTheYearsBeforeIt)
{
    const QString s1 = QString::number(store1);
    const QString conditions[] = {"", " and a.typeflag=0", " and a.storeid=" + s1};
    expectTheSameRowsInFewSteps(
        acc(), int(std::size(conditions)),
        [&](int i) { return report(0, "2026-06-05", "2026-06-20", "", conditions[i]); },
        [&] {
            for (int year = 2020; year <= 2025; ++year)
                for (int type = 0; type <= 1; ++type)
                    acc().exec("insert into st_inout (billcode, billdate, billtype, billstate) "
                               "with recursive n(i) as (select 1 union all select i + 1 from n where i < 500) "
                               "select 'OLD', ?, ?, 1 from n",
                               {QDateTime(QDate(year, 6, 3), QTime(9, 0)), type});
            // The lines as the ledger writes them, with its totals.
            acc().exec("insert into st_stockjournal (family, kind, billid, goodsid, storeid, typeflag, qty, price, "
                       "amount, optime) select 2, 0, inoutid, ?, ?, 0, 1 - 2 * billtype, 10, 10 - 20 * billtype, "
                       "billdate from st_inout where billcode = 'OLD'",
                       {aircon, store1});
            acc().exec("update st_stocktotal set lines = lines + 6000 where goodsid = ? and storeid = ?",
                       {aircon, store1});
            EXPECT_EQ(stock::check(acc()), QStringList());
        });
    expectThePlanUses(acc(), "st_inout", "select count(*) from st_inout x where x.billdate >= '2026-06-05'",
                      "Index Cond: (billdate >=");
}

// The summary's figures are the journal's to their places on either road. On SQLite the
// sums are binary fractions, and the journal's totals less the period's movements kept
// what the size of those figures leaves: 洗衣机, new to the period (in at 3456.78 and
// 12.34), opened at -0.0000000000004547 (shown "-0.00") where summing the movements
// before gave 0, and 冰箱's opening value of 1.005 (in at 1.005 before the period, then
// at 1234.56 within it) came to 1.0050000000001, shown a cent more.
TEST_P(StockSummaryReports, BothRoadsGiveTheFiguresToTheirPlaces)
{
    const qint64 washer = acc().insert("insert into aa_goods (tablecode, name) values ('X3', '洗衣机')", {}, "goodsid");
    inout(0, washer, store1, "1", "3456.78", "2026-06-10");
    inout(0, washer, store1, "1", "12.34", "2026-06-12");
    inout(0, fridge, store1, "1", "1.005", "2026-06-01");
    inout(0, fridge, store1, "1", "1234.56", "2026-06-10");
    // Each row cell for cell, figures to every digit of their binary value.
    const auto exact = [](const RowPacket &rows) {
        QStringList out;
        for (const auto &r : rows.rows) {
            QStringList line;
            for (const QVariant &v : r)
                line << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString());
            out << line.join('|');
        }
        return out.join('\n').toStdString();
    };
    const struct {
        QString code;
        const char *opening;
    } goods[] = {{"X3", "0"}, {"B2", "1.005"}};
    for (const QString &moves : {QString(), " and a.storeid=" + QString::number(store1)})
        for (const auto &g : goods) {
            SCOPED_TRACE((g.code + moves).toStdString());
            const QString code = " and a.tablecode='" + g.code + '\'';
            const RowPacket totals = report(0, "2026-06-05", "2026-06-20", code, moves);
            const RowPacket summed = report(0, "2026-06-05", "2026-06-20", code, moves + " and a.stockjournalid>0");
            ASSERT_EQ(totals.rows.size(), 1);
            EXPECT_EQ(exact(totals), exact(summed));
            const double opening = Decimal::parse(QString::fromLatin1(g.opening)).toDouble();
            EXPECT_EQ(totals.value(0, "by_start_amt").toDouble(), opening);
            EXPECT_EQ(QString::number(totals.value(0, "by_start_amt").toDouble(), 'f', 2).toStdString(),
                      QString::number(opening, 'f', 2).toStdString());
        }
    EXPECT_EQ(stock::check(acc()), QStringList());
}

// The goods an engineering order's work orders use leave their store through the ledger
// as the installation and repair orders' do: the summary counts them (其它出库, as the
// order's generated stock-out is named), on both of its roads, and its closing stock is
// the store's; the drill-down lists the line with its work order's code and no bill to
// open.
TEST_P(StockSummaryReports, AnEngineeringWorkOrdersGoodsLeaveTheSummaryAsOtherStockOut)
{
    const qint64 work = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid, billcode, billdate) "
                                     "values (2, 1, 77, 'GC1', '2026-06-12 09:00:00')",
                                     {}, "workdetailid");
    const qint64 line = acc().insert("insert into aa_goodsdetail (workdetailid, goodsid, storeid, qty, outflag) "
                                     "values (?, ?, ?, 1, 1)",
                                     {work, aircon, store1}, "goodsdetailid");
    stock::Ledger ledger(acc(), stock::Actor{-1, true, QDateTime(QDate(2026, 6, 12), QTime(9, 0))});
    ASSERT_EQ(ledger.post({.family = 50,
                           .kind = 2,
                           .billId = 77,
                           .rowId = line,
                           .goodsId = aircon,
                           .storeId = store1,
                           .qty = Decimal::parse(u"-1")}),
              QString());
    const QString stock = QString::number(
        acc().scalar("select stock from aa_partstore where goodsid = ? and storeid = ?", {aircon, store1}).toDouble());
    EXPECT_EQ(stock, "1");
    const QString good = QStringLiteral(" and a.typeflag=0");
    for (const QString &moves : {good, good + " and a.stockjournalid>0", good + " and ( billtype='其它出库')"}) {
        SCOPED_TRACE(moves.toStdString());
        const QStringList rows = figures(report(0, "2026-06-05", "2026-06-20", " and a.tablecode like '%K%'", moves));
        EXPECT_EQ(rows.join(';').toStdString(),
                  QStringList{moves.contains("其它") ? "K1: 0/0 0/0 2/200 -2/-200" : "K1: 3/300 0/0 2/200 1/100"}
                      .join(';')
                      .toStdString());
    }
    const RowPacket lines = report(9, "", "", "", " and a.billcode='GC1' and a.billdate<='2026-06-20'");
    ASSERT_EQ(lines.rows.size(), 1);
    EXPECT_EQ(lines.value(0, "by_billtype").toString(), QStringLiteral("其它出库"));
    EXPECT_EQ(lines.value(0, "by_referbilltype").toInt(), 0);
    EXPECT_EQ(lines.value(0, "by_billdate").toDate(), QDate(2026, 6, 12));
}

TEST_P(StockSummaryReports, TheDistributionSpreadsThePresentStock)
{
    const RowPacket byStore = report(2, "", "", "", "");
    const QStringList fields = fieldNames(byStore);
    ASSERT_GE(fields.size(), 6);
    EXPECT_EQ(fields.mid(0, 4), (QStringList{"by_id", "by_name", "by_goodsname", "by_goodsmodal"}));
    EXPECT_TRUE(fields.contains("一仓") && fields.contains("二仓")) << fields.join(',').toStdString();
    ASSERT_EQ(byStore.rows.size(), 2);
    EXPECT_EQ(byStore.value(0, "by_name").toString(), QStringLiteral("B2"));
    EXPECT_DOUBLE_EQ(byStore.value(0, "二仓").toDouble(), 2);
    EXPECT_DOUBLE_EQ(byStore.value(1, "一仓").toDouble(), 2);
    EXPECT_DOUBLE_EQ(byStore.value(1, "二仓").toDouble(), 0);

    // One chosen store: its column alone, and its rows.
    const QString one = QString::number(store1);
    const RowPacket store = report(2, one, "", " and b.storeid=" + one, "");
    EXPECT_EQ(fieldNames(store).mid(4), (QStringList{"一仓"}));
    ASSERT_EQ(store.rows.size(), 1);
    EXPECT_EQ(store.value(0, "by_id").toLongLong(), aircon);

    struct Case {
        int number;
        QStringList names; // by_name per row with good stock and its value, goods of no group last
    } cases[] = {
        {1, {"海风: 2/200", ": 2/100"}},
        {3, {"大家电: 2/200", ": 2/100"}},
        {4, {"空调类: 2/200", ": 2/100"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        const RowPacket rows = report(c.number, "", "", "", "");
        EXPECT_EQ(fieldNames(rows), (QStringList{"by_id", "by_name", "by_goodstock", "by_amt", "by_wastestock"}));
        QStringList got;
        for (int r = 0; r < rows.rows.size(); ++r)
            got << rows.value(r, "by_name").toString() + QStringLiteral(": ") +
                       QString::number(rows.value(r, "by_goodstock").toDouble()) + '/' +
                       QString::number(rows.value(r, "by_amt").toDouble());
        EXPECT_EQ(got, c.names);
    }
    qint32 st = 0;
    EXPECT_TRUE(report(2, "1 or 1=1", "", "", "", &st).rows.isEmpty());
    EXPECT_EQ(st, E_FAIL_);
}

// The distribution spreads the stock the summary closes with, store by store and in
// value: 1 风扇 at 1 and 299 at 2 leave 一仓 holding 599 at the rounded cost of 1.9967,
// which 300 units times would make 599.01, a cent the ledger never booked (the last of
// them takes out the 599 left).
TEST_P(StockSummaryReports, TheDistributionAddsUpToTheSummarysClosingStockAndValue)
{
    const qint64 fan = acc().insert("insert into aa_goods (tablecode, name) values ('F3', '风扇')", {}, "goodsid");
    inout(0, fan, store1, "1", "1", "2026-06-11");
    inout(0, fan, store1, "299", "2", "2026-06-12");
    inout(0, fridge, store1, "1", "45", "2026-06-12");

    const auto closing = [&](const QString &moves) {
        QHash<qint64, QPair<double, double>> out;
        const RowPacket rows = report(0, "2026-06-01", "2026-06-20", "", moves);
        for (int r = 0; r < rows.rows.size(); ++r)
            out.insert(rows.value(r, "by_id").toLongLong(),
                       {rows.value(r, "by_end_qty").toDouble(), rows.value(r, "by_end_amt").toDouble()});
        return out;
    };
    const auto whole = closing(" and a.typeflag=0");
    ASSERT_EQ(whole.value(fan), qMakePair(300.0, 599.0));

    // The goods list and the stock by store value it as the ledger booked it too.
    const auto valueOf = [](const RowPacket &rows, const char *codeField) {
        for (int r = 0; r < rows.rows.size(); ++r)
            if (rows.value(r, codeField).toString() == QLatin1String("F3"))
                return rows.value(r, "by_total").toDouble();
        return -1.0;
    };
    EXPECT_DOUBLE_EQ(valueOf(listRows(43, " 1=1"), "tablecode"), 599.0);
    EXPECT_DOUBLE_EQ(valueOf(listRows(116, QStringLiteral(" a.storeid=%1").arg(store1)), "by_goodsno"), 599.0);

    // Store by store: each store's column holds what the summary of that store closes with.
    const RowPacket byStore = report(2, "", "", "", "");
    for (const auto &[id, name] :
         {std::pair{store1, QStringLiteral("一仓")}, std::pair{store2, QStringLiteral("二仓")}}) {
        SCOPED_TRACE(name.toStdString());
        const auto ofStore =
            closing(QStringLiteral(" and (a.storeid=%1 or a.storeid is null) and a.typeflag=0").arg(id));
        for (int r = 0; r < byStore.rows.size(); ++r)
            EXPECT_DOUBLE_EQ(byStore.value(r, name).toDouble(),
                             ofStore.value(byStore.value(r, "by_id").toLongLong()).first)
                << byStore.value(r, "by_name").toString().toStdString();
    }

    // By brand, top class and class: the quantities and values add up to the summary's.
    Decimal qty, amt;
    for (const auto &f : whole)
        qty += Decimal::fromVariant(f.first), amt += Decimal::fromVariant(f.second);
    for (const int number : {1, 3, 4}) {
        SCOPED_TRACE(number);
        const RowPacket rows = report(number, "", "", "", "");
        Decimal q, a;
        for (int r = 0; r < rows.rows.size(); ++r)
            q += Decimal::fromVariant(rows.value(r, "by_goodstock")),
                a += Decimal::fromVariant(rows.value(r, "by_amt"));
        EXPECT_EQ(q.toString().toStdString(), qty.toString().toStdString());
        EXPECT_EQ(a.rounded(2).toString().toStdString(), amt.rounded(2).toString().toStdString());
    }
}

TEST_P(StockSummaryReports, AStoreBoundOperatorSeesHisStoresAndCostsAreWithheldUnder2702602)
{
    const qint64 bound = operatorWith(QStringList{"2702602"} + kReportWindows);
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {bound, store1});
    actAs(bound);
    const RowPacket summary = report(0, "2026-06-01", "2026-06-20", "", " and a.typeflag=0");
    ASSERT_EQ(summary.rows.size(), 1);
    EXPECT_EQ(summary.value(0, "by_name").toString(), QStringLiteral("K1"));
    EXPECT_DOUBLE_EQ(summary.value(0, "by_end_qty").toDouble(), 2);
    EXPECT_TRUE(summary.value(0, "by_end_amt").isNull());
    EXPECT_EQ(fieldNames(report(2, "", "", "", "")).mid(4), (QStringList{"一仓"}));
    EXPECT_TRUE(report(1, "", "", "", "").value(0, "by_amt").isNull());
    qint32 st = 0;
    report(0, "2026-06-01", "2026-06-20", "", " and a.amount>0", &st);
    EXPECT_EQ(st, E_FAIL_);

    actAs(bound, true);
    EXPECT_DOUBLE_EQ(report(0, "2026-06-01", "2026-06-20", "", "").value(1, "by_end_amt").toDouble(), 200);
}

INSTANTIATE_TEST_SUITE_P(Backends, StockSummaryReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
