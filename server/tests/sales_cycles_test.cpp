// SPDX-License-Identifier: GPL-3.0-or-later
// Sale bills, retail and wholesale, sale-outs and returns, taken through their whole
// cycle on both backends, step by step through the real methods: saved quoting sales-order
// rows (partly, fully, more than is open), changed row by row, audited, refused where a
// later bill rests on them, un-audited, audited again and deleted, with their generated
// stock bills audited by the stock keeper or (with saleinout) by the sale's own audit.
// After every step the stock ledger and the open-item ledger find nothing unexplained,
// every audited sale has its one open item of its amount due and its generated stock bill
// and every open one neither, and each quoted row counts exactly the rows that quote it
// now (an order row what sales take, a sale-out row what returns send back). At the end
// every figure is back where it began.
#include "common/protocol.h"
#include "lives.h"
#include "server/core/openitems.h"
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

const QString kSaleColumns = QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid,payamount,"
                                            "chargetypeid,chargedate,discamount");
const QString kSaleRowColumns = QStringLiteral("goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,"
                                               "discamount,qift,deliver,typeflag,referbilltype,referbillid");

// A sale bill of the cycle.
struct Sale {
    qint64 id = 0;
    int typeflag = 0, billtype = 0;
};

class SalesCycles : public MethodTest {
protected:
    void prepare() override
    {
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('甲仓', 0)", {}, "storeid");
        goods = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        account = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        cash = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account},
                            "chargetypeid");
        // Opening stock that stays: 20 at 50.
        const Answer in = save(header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype", "'2026-06-01',57,0", 1, 1),
                               row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                                   QStringLiteral("%1,%2,20,50,0,0").arg(goods).arg(store)));
        ASSERT_EQ(in.status, S_OK_) << in.result.value(0).toStdString() << log().toStdString();
    }

    Answer save(const QStringList &head, QStringList ins = {}, QStringList upd = {}, QStringList del = {})
    {
        return call(
            AA_EditBill,
            {texts(head), texts(ins << QString()), texts(upd << QString()), texts(del << QString()), QVariant()}, 4);
    }

    // An audited sales order of rows of these quantities at 100; answers its rows.
    QList<qint64> order(const QStringList &qtys)
    {
        QStringList ins;
        for (const QString &q : qtys)
            ins << row("orderdetailid", "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount",
                       QStringLiteral("%1,%2,%3,100,1,100,0,0,0,0").arg(goods).arg(store).arg(q));
        const Answer a = save(header(1, 0, 1, 0, "orderid", "billdate,opid,customerid",
                                     QStringLiteral("'2026-06-01',57,%1").arg(customer), int(qtys.size()), 1),
                              ins);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        QList<qint64> out;
        for (const auto &r : acc().query("select orderdetailid from ss_orderdetail where orderid = ? order by "
                                         "orderdetailid",
                                         {a.result.value(2)})
                                 .rows)
            out << r.value(0).toLongLong();
        return out;
    }

    // A sale row: its quantity, price, row discount, whether it is delivered, and what it
    // quotes; of the fixture's goods unless told, and with the cost price the client sends
    // when there is one.
    struct SaleRow {
        QString qty, price = QStringLiteral("100"), discount = QStringLiteral("0");
        int deliver = 0, referType = 0;
        qint64 referId = 0, goods = 0, store = 0;
        QString cost;
    };
    QString saleRowColumns(const SaleRow &r)
    {
        return r.cost.isEmpty() ? kSaleRowColumns : kSaleRowColumns + QStringLiteral(",costprice");
    }
    QString saleRowValues(const SaleRow &r)
    {
        return QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,%5,0,%6,0,%7,%8")
                   .arg(r.goods > 0 ? r.goods : goods)
                   .arg(r.store > 0 ? r.store : store)
                   .arg(r.qty, r.price, r.discount)
                   .arg(r.deliver)
                   .arg(r.referType)
                   .arg(r.referId) +
               (r.cost.isEmpty() ? QString() : QStringLiteral(",") + r.cost);
    }
    // A new sale bill (typeflag 0 retail, 1 wholesale; billtype 0 sale-out, 1 return) paid
    // pay now in cash, with the rows' discounts as its whole-bill discount.
    Answer sale(int typeflag, int billtype, const QList<SaleRow> &rows, const QString &pay, int audit, Sale *made)
    {
        QStringList ins;
        Decimal discount;
        for (const SaleRow &r : rows) {
            ins << row("saledetailid", saleRowColumns(r), saleRowValues(r));
            discount += Decimal::parse(r.discount);
        }
        const Answer a = save(header(1, 1, 1, 0, "saleid", kSaleColumns,
                                     QStringLiteral("%1,0,'2026-06-02',%2,57,%3,%4,%5,'2026-06-02',%6")
                                         .arg(billtype)
                                         .arg(typeflag)
                                         .arg(customer)
                                         .arg(pay)
                                         .arg(cash)
                                         .arg(discount.toString()),
                                     int(rows.size()), audit),
                              ins);
        if (made)
            *made = {a.status == S_OK_ ? a.result.value(2).toLongLong() : 0, typeflag, billtype};
        return a;
    }
    QList<qint64> rowsOf(const Sale &s)
    {
        QList<qint64> out;
        for (const auto &r : acc().query("select saledetailid from ss_saledetail where saleid = ? order by saledetailid",
                                         {s.id})
                                 .rows)
            out << r.value(0).toLongLong();
        return out;
    }
    Answer changeRow(const Sale &s, qint64 rowId, const QString &set, int audit = 0)
    {
        const QString cond = QStringLiteral("saledetailid=%1").arg(rowId);
        return save(header(1, 1, 0, s.id, "saleid", {}, {}, 0, audit, 1, 0), {},
                    {set, cond, QStringLiteral("saledetailid=0"), cond});
    }
    Answer changeHeader(const Sale &s, const QString &set) { return save(header(1, 1, 2, s.id, "saleid", {}, set, 0, 0)); }
    Answer addRow(const Sale &s, const SaleRow &r)
    {
        return save(header(1, 1, 0, s.id, "saleid", {}, {}, 1, 0),
                    row("saledetailid", saleRowColumns(r), saleRowValues(r)));
    }
    Answer deleteRow(const Sale &s, qint64 rowId)
    {
        return save(header(1, 1, 0, s.id, "saleid", {}, {}, 0, 0, 0, 1), {}, {},
                    {QStringLiteral("saledetailid=%1").arg(rowId)});
    }
    Answer audit(const Sale &s) { return save(header(1, 1, 0, s.id, "saleid", {}, {}, 0, 1)); }
    Answer unaudit(const Sale &s) { return simple(AA_NoPassDelBill, {"1", "0", "1", QString::number(s.id), "57"}); }
    Answer remove(const Sale &s) { return simple(AA_NoPassDelBill, {"1", "1", "1", QString::number(s.id), "57"}); }
    // The sale's generated stock bill, audited or un-audited by the stock keeper.
    qint64 generated(const Sale &s)
    {
        return acc()
            .scalar("select inoutid from st_inout where referbilltype in (2, 3, 22, 23) and referbillid = ?", {s.id})
            .toLongLong();
    }
    Answer keeperAudit(const Sale &s)
    {
        return save({"2", "0", "0", QString::number(generated(s)), "inoutid", "", "", "0", "0", "0", "57", "1", ""});
    }
    Answer keeperUnaudit(const Sale &s)
    {
        return simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(generated(s)), "57"});
    }
    // An audited receipt of the fixture's goods into its store.
    Answer receive(const char *qty, const char *price)
    {
        return save(header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype", "'2026-06-02',57,0", 1, 1),
                    row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                        QStringLiteral("%1,%2,%3,%4,0,0")
                            .arg(goods)
                            .arg(store)
                            .arg(QString::fromLatin1(qty), QString::fromLatin1(price))));
    }

    // Everything the bills and the ledgers must agree on now.
    QStringList problems()
    {
        QStringList out = stock::check(acc());
        out += openitems::check(acc());
        for (const auto &r : acc().query("select goodsid, storeid, stock from aa_partstore where stock < 0").rows)
            out << QStringLiteral("goods %1 below 0 in store %2: %3")
                       .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
        // Audited stock bills have their journal lines, open ones none.
        for (const auto &r : acc()
                                 .query("select h.inoutid, h.billstate from st_inout h where h.billstate <> case when "
                                        "exists (select 1 from st_stockjournal j where j.family = 2 and j.kind = 0 and "
                                        "j.billid = h.inoutid) then 1 else 0 end")
                                 .rows)
            out << QStringLiteral("st_inout %1: state %2 and its journal lines disagree")
                       .arg(r.value(0).toString(), r.value(1).toString());
        // Quoted rows count the rows quoting them now, and an order row what is still open.
        for (const auto &[table, key, type, open] :
             {std::tuple{"ss_orderdetail", "orderdetailid", 1, true}, std::tuple{"ss_saledetail", "saledetailid", 2, false}})
            for (const auto &r :
                 acc()
                     .query(QStringLiteral("select d.%1, d.qty, d.referqty, %3, coalesce((select sum(q.qty) from "
                                           "ss_saledetail q where q.referbilltype = %4 and q.referbillid = d.%1), 0) "
                                           "from %2 d")
                                .arg(QString::fromLatin1(key), QString::fromLatin1(table),
                                     open ? QStringLiteral("d.notqty") : QStringLiteral("0"))
                                .arg(type))
                     .rows) {
                const Decimal qty = Decimal::fromVariant(r.value(1)), quoted = Decimal::fromVariant(r.value(4));
                if (Decimal::fromVariant(r.value(2)) != quoted)
                    out << QStringLiteral("%1 %2: referqty %3, quoting rows %4")
                               .arg(QString::fromLatin1(table), r.value(0).toString(), r.value(2).toString(),
                                    quoted.toString());
                const Decimal left = qty > quoted ? qty - quoted : Decimal();
                if (open && Decimal::fromVariant(r.value(3)) != left)
                    out << QStringLiteral("%1 %2: notqty %3, open %4")
                               .arg(QString::fromLatin1(table), r.value(0).toString(), r.value(3).toString(),
                                    left.toString());
            }
        // A sale row's moved quantity is what its audited generated rows moved.
        for (const auto &r : acc()
                                 .query("select d.saledetailid, d.outinqty, coalesce((select sum(x.qty) from "
                                        "st_inoutdetail x join st_inout h on h.inoutid = x.inoutid where h.billstate = 1 "
                                        "and h.referbilltype in (2, 3, 22, 23) and x.referbillid = d.saledetailid), 0) "
                                        "from ss_saledetail d")
                                 .rows)
            if (Decimal::fromVariant(r.value(1)) != Decimal::fromVariant(r.value(2)))
                out << QStringLiteral("sale row %1: outinqty %2, audited generated rows %3")
                           .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
        // A row whose goods have moved carries the unit value the journal booked for them.
        for (const auto &r :
             acc()
                 .query("select x.referbillid, sum(j.amount), sum(j.qty), (select d.costprice from "
                        "ss_saledetail d where d.saledetailid = x.referbillid) from st_inoutdetail x "
                        "join st_inout h on h.inoutid = x.inoutid and h.referbilltype = x.referbilltype "
                        "join st_stockjournal j on j.family = 2 and j.kind = 0 and j.billid = x.inoutid "
                        "and j.detailid = x.inoutdetailid where x.referbilltype in (2, 3, 22, 23) "
                        "group by x.referbillid")
                 .rows) {
            const auto unit = Decimal::fromVariant(r.value(1)).divided(Decimal::fromVariant(r.value(2)), 4);
            if (unit && *unit != Decimal::fromVariant(r.value(3)))
                out << QStringLiteral("sale row %1: cost %2, its goods moved at %3")
                           .arg(r.value(0).toString(), r.value(3).toString(), unit->toString());
        }
        // An audited sale has one item of its amount due (a retail one less its rows'
        // subsidies) and, with rows to move, its generated stock bill; an open sale neither.
        for (const auto &r :
             acc()
                 .query("select s.saleid, s.billstate, s.factamount - case when s.typeflag = 0 then coalesce((select "
                        "sum(d.subsidy) from ss_saledetail d where d.saleid = s.saleid), 0) else 0 end, (select "
                        "count(*) from ac_counteract c where c.referbillid = s.saleid and c.chargetype = case "
                        "s.billtype * 2 + s.typeflag when 0 then 3 when 1 then 4 when 2 then 23 else 24 end), (select "
                        "sum(c.totalamount) from ac_counteract c where c.referbillid = s.saleid and c.chargetype = "
                        "case s.billtype * 2 + s.typeflag when 0 then 3 when 1 then 4 when 2 then 23 else 24 end), "
                        "(select count(*) from st_inout h where h.referbilltype in (2, 3, 22, 23) and h.referbillid = "
                        "s.saleid), (select count(*) from ss_saledetail d where d.saleid = s.saleid and d.deliver = 0) "
                        "from ss_sale s")
                 .rows) {
            const bool audited = r.value(1).toInt() == 1;
            const QString id = r.value(0).toString();
            if (r.value(3).toLongLong() != (audited ? 1 : 0))
                out << QStringLiteral("sale %1 (state %2) has %3 open items").arg(id, r.value(1).toString(), r.value(3).toString());
            else if (audited && livestest::money(r.value(4)) != livestest::money(r.value(2)))
                out << QStringLiteral("sale %1: item of %2, due %3").arg(id, livestest::money(r.value(4)),
                                                                         livestest::money(r.value(2)));
            const qint64 bills = audited && r.value(6).toLongLong() > 0 ? 1 : 0;
            if (r.value(5).toLongLong() != bills)
                out << QStringLiteral("sale %1 (state %2) has %3 generated stock bills")
                           .arg(id, r.value(1).toString(), r.value(5).toString());
        }
        return out;
    }

    // The figures to be found again at the end: stock and costs, the customer's and the
    // account's money, the items and the journal lines.
    QStringList figures()
    {
        QStringList out;
        for (const char *sql : {"select goodsid, storeid, stock, costprice from aa_partstore order by goodsid, storeid",
                                "select goodsid, goodstock, wastestock, costprice from aa_goods order by goodsid",
                                "select companyid, ar, ap, balance from aa_company order by companyid",
                                "select chargeaccountid, amount, 0, 0 from aa_chargeaccount order by chargeaccountid",
                                "select count(*), 0, 0, 0 from ac_counteract",
                                "select count(*), 0, 0, 0 from st_stockjournal"})
            for (const auto &r : acc().query(QString::fromLatin1(sql)).rows)
                out << QStringLiteral("%1 %2 %3 %4")
                           .arg(r.value(0).toString(), livestest::money(r.value(1)), livestest::money(r.value(2)),
                                livestest::money(r.value(3)));
        return out;
    }

    // One step: what it is, the answer, whether it must be done (else refused) and, when
    // refused, the start of the message it must give.
    void step(const char *what, const Answer &a, bool done, const QString &refusal = {})
    {
        if (done)
            EXPECT_EQ(a.status, S_OK_) << what << ": " << a.result.value(0).toStdString() << log().toStdString();
        else {
            EXPECT_NE(a.status, S_OK_) << what << " was done";
            EXPECT_TRUE(a.result.value(0).startsWith(refusal))
                << what << ": " << a.result.value(0).toStdString() << ", not " << refusal.toStdString();
        }
        EXPECT_EQ(problems().join('\n').toStdString(), "") << "after " << what;
    }
    double figure(const QString &sql, const QVariantList &params = {}) { return acc().scalar(sql, params).toDouble(); }
    double stock() { return figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, store}); }
    double orderFigure(const char *column, qint64 row)
    {
        return figure(QStringLiteral("select %1 from ss_orderdetail where orderdetailid = ?").arg(QString::fromLatin1(column)),
                      {row});
    }
    double ar() { return figure("select ar from aa_company where companyid = ?", {customer}); }
    double ap() { return figure("select ap from aa_company where companyid = ?", {customer}); }
    double cashAmount() { return figure("select amount from aa_chargeaccount where chargeaccountid = ?", {account}); }
    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 customer = 0, store = 0, goods = 0, account = 0, cash = 0;
};

// A wholesale sale-out quoting two order rows, changed through every kind of row change,
// audited, moved by the stock keeper, taken back in part by a return, and undone.
TEST_P(SalesCycles, AWholesaleSaleQuotingOrderRowsAndItsReturnComeBackToTheOpeningFigures)
{
    const QStringList opening = figures();
    const QList<qint64> orderRows = order({"5", "3"});
    ASSERT_EQ(orderRows.size(), 2);
    EXPECT_EQ(problems().join('\n').toStdString(), "");

    Sale w;
    step("a sale quoting two of five, three of three and a row by hand",
         sale(1, 0, {{.qty = "2", .referType = 1, .referId = orderRows[0]},
                     {.qty = "3", .referType = 1, .referId = orderRows[1]},
                     {.qty = "1"}},
              "100", 0, &w),
         true);
    ASSERT_GT(w.id, 0);
    const QList<qint64> rows = rowsOf(w);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_DOUBLE_EQ(orderFigure("notqty", orderRows[0]), 3);
    EXPECT_DOUBLE_EQ(orderFigure("notqty", orderRows[1]), 0);

    Sale other;
    step("another sale quoting more than is open of the first row",
         sale(1, 0, {{.qty = "4", .referType = 1, .referId = orderRows[0]}}, "0", 0, &other), false,
         QStringLiteral("产品【空调】的数量超过销售订单的未售数量(3)！"));
    step("the first row takes all five", changeRow(w, rows[0], QStringLiteral("qty=5")), true);
    step("and then six", changeRow(w, rows[0], QStringLiteral("qty=6")), false,
         QStringLiteral("产品【空调】的数量超过销售订单的未售数量(5)！"));
    EXPECT_DOUBLE_EQ(orderFigure("referqty", orderRows[0]), 5);
    step("the second row quotes nothing any more", changeRow(w, rows[1], QStringLiteral("referbilltype=0,referbillid=0")),
         true);
    EXPECT_DOUBLE_EQ(orderFigure("notqty", orderRows[1]), 3);
    step("and quotes its order row again", changeRow(w, rows[1], QStringLiteral("referbilltype=1,referbillid=%1").arg(orderRows[1])),
         true);
    step("a row added quoting the closed-out second order row",
         addRow(w, {.qty = "1", .referType = 1, .referId = orderRows[1]}), false,
         QStringLiteral("产品【空调】的数量超过销售订单的未售数量(0)！"));
    step("the second row deleted", deleteRow(w, rows[1]), true);
    EXPECT_DOUBLE_EQ(orderFigure("referqty", orderRows[1]), 0);
    step("the header paid more than is due", changeHeader(w, QStringLiteral("payamount=601")), false,
         QStringLiteral("本次现结金额(601)大于应结金额(600)！"));

    // Six units at 100: 600 due, 100 paid at the sale.
    step("the audit", audit(w), true);
    EXPECT_DOUBLE_EQ(ar(), 500);
    EXPECT_DOUBLE_EQ(cashAmount(), 100);
    EXPECT_DOUBLE_EQ(stock(), 20) << "the stock keeper has not moved it yet";
    step("a change of the audited bill", changeRow(w, rows[0], QStringLiteral("qty=4")), false,
         QStringLiteral("单据已审核，不能修改！"));
    step("its delete", remove(w), false, QStringLiteral("单据已审核，不能删除！"));
    step("the order's un-audit while the sale quotes it",
         simple(AA_NoPassDelBill, {"1", "0", "0", QString::number(
                                                     acc().scalar("select orderid from ss_orderdetail where orderdetailid = ?",
                                                                  {orderRows[0]}).toLongLong()),
                                   "57"}),
         false, QStringLiteral("该单据已被其它单据引用，不能反审核！"));
    step("the stock keeper's audit", keeperAudit(w), true);
    EXPECT_DOUBLE_EQ(stock(), 14);
    step("the sale's un-audit while its stock has moved", unaudit(w), false, QString());

    Sale r;
    step("a return of two quoting the sale-out row",
         sale(1, 1, {{.qty = "2", .referType = 2, .referId = rows[0]}}, "50", 1, &r), true);
    step("a second return beyond what is left",
         sale(1, 1, {{.qty = "4", .referType = 2, .referId = rows[0]}}, "0", 0, nullptr), false,
         QStringLiteral("产品【空调】的退货数量超过可退数量(3)！"));
    // The return owes the customer 200, 50 of them paid back at once.
    EXPECT_DOUBLE_EQ(ap(), 150);
    EXPECT_DOUBLE_EQ(cashAmount(), 50);
    step("the return's stock", keeperAudit(r), true);
    EXPECT_DOUBLE_EQ(stock(), 16);
    step("the sale's stock un-audited while the return's goods are back in", keeperUnaudit(w), false,
         QStringLiteral("销售单【%1】出库的产品【空调】已退货入库，不能反审核！")
             .arg(acc().scalar("select billcode from ss_sale where saleid = ?", {w.id}).toString()));
    step("the sale's un-audit while a return quotes it", unaudit(w), false,
         QStringLiteral("该单据已被其它单据引用，不能反审核！"));

    step("the return's un-audit while its stock has come in", unaudit(r), false, QString());
    step("the return's stock un-audited", keeperUnaudit(r), true);
    step("the sale's stock un-audited while a return quotes it", keeperUnaudit(w), true);
    step("the sale's stock again", keeperAudit(w), true);
    step("the return's un-audit", unaudit(r), true);
    step("the return's re-audit", audit(r), true);
    step("the return's second un-audit", unaudit(r), true);
    step("the return deleted", remove(r), true);
    EXPECT_DOUBLE_EQ(figure("select referqty from ss_saledetail where saledetailid = ?", {rows[0]}), 0);

    step("the sale's stock un-audited", keeperUnaudit(w), true);
    step("the sale's un-audit", unaudit(w), true);
    EXPECT_DOUBLE_EQ(ar(), 0);
    step("its re-audit alone", audit(w), true);
    EXPECT_DOUBLE_EQ(ar(), 500);
    step("its second un-audit", unaudit(w), true);
    step("a change of the open bill", changeRow(w, rows[0], QStringLiteral("qty=2")), true);
    EXPECT_DOUBLE_EQ(orderFigure("notqty", orderRows[0]), 3);
    step("the sale deleted", remove(w), true);
    EXPECT_DOUBLE_EQ(orderFigure("referqty", orderRows[0]), 0);
    EXPECT_DOUBLE_EQ(orderFigure("notqty", orderRows[0]), 5);
    EXPECT_EQ(figures(), opening);
}

// Retail bills under saleinout: the sale's own audit moves its stock and its un-audit
// moves it back; a return moves the goods in the same way, and delivered rows stay out
// of the generated bill.
TEST_P(SalesCycles, RetailBillsUnderSaleInOutMoveTheirStockWithTheirAuditAndBack)
{
    acc().exec("update xt_accountset set saleinout = 1");
    const QStringList opening = figures();
    const QList<qint64> orderRows = order({"4"});
    ASSERT_EQ(orderRows.size(), 1);

    Sale s;
    step("a retail sale saved and audited at once, one row quoting the order, one delivered",
         sale(0, 0, {{.qty = "3", .discount = "10", .referType = 1, .referId = orderRows[0]}, {.qty = "1", .deliver = 1}},
              "190", 1, &s),
         true);
    ASSERT_GT(s.id, 0);
    EXPECT_DOUBLE_EQ(stock(), 17) << "the delivered row has not left";
    // 400 less 10 due, 190 paid.
    EXPECT_DOUBLE_EQ(ar(), 200);
    EXPECT_DOUBLE_EQ(cashAmount(), 190);
    EXPECT_DOUBLE_EQ(orderFigure("notqty", orderRows[0]), 1);
    const QList<qint64> rows = rowsOf(s);

    Sale r;
    // The return pays back the share of the row's 10 off that its two units bore.
    step("a retail return of two, audited at once",
         sale(0, 1, {{.qty = "2", .discount = "6.6667", .referType = 2, .referId = rows[0]}}, "0", 1, &r), true);
    EXPECT_DOUBLE_EQ(stock(), 19);
    step("a wholesale return of the retail row", sale(1, 1, {{.qty = "1", .referType = 2, .referId = rows[0]}}, "0", 0, nullptr),
         false, QStringLiteral("引用的销售出库单明细不存在、未审核或类型不符！"));
    step("the sale's un-audit while the return quotes it", unaudit(s), false,
         QStringLiteral("该单据已被其它单据引用，不能反审核！"));
    step("the return's un-audit", unaudit(r), true);
    EXPECT_DOUBLE_EQ(stock(), 17);
    step("the return deleted", remove(r), true);
    step("the sale's un-audit", unaudit(s), true);
    EXPECT_DOUBLE_EQ(stock(), 20);
    step("its re-audit", audit(s), true);
    EXPECT_DOUBLE_EQ(stock(), 17);
    step("its second un-audit", unaudit(s), true);
    step("its row quoting the whole order row", changeRow(s, rows[0], QStringLiteral("qty=4")), true);
    EXPECT_DOUBLE_EQ(orderFigure("notqty", orderRows[0]), 0);
    step("the sale deleted", remove(s), true);
    EXPECT_DOUBLE_EQ(orderFigure("notqty", orderRows[0]), 4);
    EXPECT_EQ(figures(), opening);
}

// A return quoting a sale-out row takes the cost price that row holds, whatever the goods'
// cost has come to since and whatever the client sends: at its insert, at every save of the
// open return and so in its audit, which brings the goods back in at what they left at and
// gives back the commission on their profit that the sale gave. The sale returned in part
// and then in full nets no gross profit in the sales report, and the stock ledger finds
// nothing unexplained. A return row that quotes nothing takes its goods' cost of the day,
// in a bill with a quoting row as in one alone.
TEST_P(SalesCycles, AReturnQuotingASaleRowTakesThatRowsCostAfterTheGoodsCostMoved)
{
    acc().exec("update xt_accountset set saleinout = 1");
    const qint64 fridge =
        acc().insert("insert into aa_goods (tablecode, name, costprice) values ('B1', '冰箱', 30)", {}, "goodsid");
    auto costOf = [&](qint64 row) {
        return figure("select costprice from ss_saledetail where saledetailid = ?", {row});
    };
    auto goodsCost = [&] { return figure("select costprice from aa_goods where goodsid = ?", {goods}); };
    // The price at which the audit brought a return's row in.
    auto inAt = [&](qint64 row) {
        return figure("select x.price from st_inoutdetail x join st_inout h on h.inoutid = x.inoutid where "
                      "h.referbilltype = 23 and x.referbillid = ?",
                      {row});
    };

    // The maker's commission: a tenth of the profit, given back by a return.
    acc().exec("update aa_staff set ssformula = '<业务毛利>*0.1*(<销售出库>-<销售退货>)'");
    auto commission = [&](const Sale &bill) {
        return figure("select coalesce(sum(amount), 0) from aa_dispatchdetail where referbilltype = 0 and "
                      "referbillid = ? and autoflag = 1",
                      {bill.id});
    };

    Sale s;
    step("a sale of four at the opening cost", sale(1, 0, {{.qty = "4"}}, "0", 1, &s), true);
    const qint64 sold = rowsOf(s).value(0);
    EXPECT_DOUBLE_EQ(costOf(sold), 50);
    EXPECT_DOUBLE_EQ(commission(s), 20); // 0.1 x (400 - 4 x 50)
    // 16 left at 50 and 16 more at 80.
    step("a receipt at a higher price", receive("16", "80"), true);
    ASSERT_DOUBLE_EQ(goodsCost(), 65);

    Sale part;
    step("a return of one quoting the sale row beside a row quoting nothing",
         sale(1, 1, {{.qty = "1", .referType = 2, .referId = sold}, {.qty = "1", .goods = fridge}}, "0", 0, &part),
         true);
    const QList<qint64> partRows = rowsOf(part);
    ASSERT_EQ(partRows.size(), 2);
    EXPECT_DOUBLE_EQ(costOf(partRows[0]), 50);
    EXPECT_DOUBLE_EQ(costOf(partRows[1]), 30);
    step("the open return's quoting row taking back two", changeRow(part, partRows[0], QStringLiteral("qty=2")), true);
    EXPECT_DOUBLE_EQ(costOf(partRows[0]), 50);
    step("the open return's quoting row given the goods' cost by the client",
         changeRow(part, partRows[0], QStringLiteral("costprice=65")), true);
    EXPECT_DOUBLE_EQ(costOf(partRows[0]), 50);
    step("the return's audit", audit(part), true);
    EXPECT_DOUBLE_EQ(inAt(partRows[0]), 50);
    EXPECT_DOUBLE_EQ(commission(part), -17); // 0.1 x (2 x 100 - 2 x 50 + 100 - 30)

    Sale rest;
    step("a return of the two left, saved and audited at once, the client's cost forged",
         sale(1, 1, {{.qty = "2", .referType = 2, .referId = sold, .cost = "1"}}, "0", 1, &rest), true);
    const qint64 restRow = rowsOf(rest).value(0);
    EXPECT_DOUBLE_EQ(costOf(restRow), 50);
    EXPECT_DOUBLE_EQ(inAt(restRow), 50);
    EXPECT_DOUBLE_EQ(commission(rest), -10);
    EXPECT_DOUBLE_EQ(figure("select referqty from ss_saledetail where saledetailid = ?", {sold}), 4);

    // The goods' lines of the sales report, out less back: nothing sold, nothing earned.
    fx->session().queryClt = RowPacket();
    const Answer read = call(
        RE_AllReport, {texts({"1", "17", "", "", QStringLiteral(" and a.goodsid=%1").arg(goods), "", ""})}, kNoResult);
    ASSERT_EQ(read.status, S_OK_) << log().toStdString();
    const RowPacket lines = fx->session().queryClt;
    ASSERT_EQ(lines.rows.size(), 3);
    Decimal qty, profit;
    for (int r = 0; r < lines.rows.size(); ++r) {
        qty += Decimal::fromVariant(lines.value(r, "by_saleoutin_qty"));
        profit += Decimal::fromVariant(lines.value(r, "by_saleoutin_profit"));
    }
    EXPECT_EQ(qty.toString().toStdString(), "0");
    EXPECT_EQ(profit.toString().toStdString(), "0");

    Sale plain;
    step("a return quoting nothing", sale(1, 1, {{.qty = "1"}}, "0", 0, &plain), true);
    EXPECT_DOUBLE_EQ(costOf(rowsOf(plain).value(0)), goodsCost());
    EXPECT_NE(goodsCost(), 50);
}

// A return quoting a sale-out row brings its goods back into stock at the value they left
// at, which is not the sale row's cost price when the stock keeper moved them out after a
// receipt changed the store's cost, nor when they left a store dearer than the goods'
// average over their stores: the store's cost is then what it was before they left. The
// sale row, and the return row quoting it, carry that value as their cost price.
TEST_P(SalesCycles, AReturnBringsTheGoodsBackAtTheValueTheyLeftAt)
{
    auto figureOf = [&](const char *sql, qint64 id) { return figure(QString::fromLatin1(sql), {id}); };
    auto movedAt = [&](int source, qint64 row) {
        return figure("select x.price from st_inoutdetail x join st_inout h on h.inoutid = x.inoutid where "
                      "h.referbilltype = ? and x.referbillid = ?",
                      {source, row});
    };
    auto storeCost = [&](qint64 g, qint64 st) {
        return figure("select costprice from aa_partstore where goodsid = ? and storeid = ?", {g, st});
    };
    auto receiveInto = [&](qint64 g, qint64 st, const char *qty, const char *price) {
        return save(header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype", "'2026-06-02',57,0", 1, 1),
                    row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                        QStringLiteral("%1,%2,%3,%4,0,0")
                            .arg(g)
                            .arg(st)
                            .arg(QString::fromLatin1(qty), QString::fromLatin1(price))));
    };

    {
        SCOPED_TRACE("moved out by the stock keeper after a receipt");
        Sale s, back;
        step("a sale of four at the opening cost", sale(1, 0, {{.qty = "4"}}, "0", 1, &s), true);
        const qint64 sold = rowsOf(s).value(0);
        EXPECT_DOUBLE_EQ(figureOf("select costprice from ss_saledetail where saledetailid = ?", sold), 50);
        step("a receipt at a higher price", receive("16", "80"), true);
        const double before = storeCost(goods, store);
        step("the keeper's audit of the sale's stock bill", keeperAudit(s), true);
        ASSERT_DOUBLE_EQ(movedAt(3, sold), before);
        step("a return of the four", sale(1, 1, {{.qty = "4", .referType = 2, .referId = sold}}, "0", 1, &back), true);
        const qint64 returned = rowsOf(back).value(0);
        step("the keeper's audit of the return's stock bill", keeperAudit(back), true);
        EXPECT_DOUBLE_EQ(movedAt(23, returned), before);
        EXPECT_DOUBLE_EQ(storeCost(goods, store), before);
        EXPECT_DOUBLE_EQ(figureOf("select costprice from ss_saledetail where saledetailid = ?", sold), before);
        EXPECT_DOUBLE_EQ(figureOf("select costprice from ss_saledetail where saledetailid = ?", returned), before);
    }
    {
        SCOPED_TRACE("out of a store dearer than the goods' average");
        acc().exec("update xt_accountset set saleinout = 1");
        const qint64 fridge =
            acc().insert("insert into aa_goods (tablecode, name) values ('B2', '冰柜')", {}, "goodsid");
        const qint64 dear = acc().insert("insert into aa_store (name, typeflag) values ('乙仓', 0)", {}, "storeid");
        step("ten into the first store at 40", receiveInto(fridge, store, "10", "40"), true);
        step("ten into the second at 100", receiveInto(fridge, dear, "10", "100"), true);
        ASSERT_DOUBLE_EQ(figureOf("select costprice from aa_goods where goodsid = ?", fridge), 70);
        Sale s, back;
        step("a sale of two out of the second store",
             sale(1, 0, {{.qty = "2", .goods = fridge, .store = dear}}, "0", 1, &s), true);
        const qint64 sold = rowsOf(s).value(0);
        EXPECT_DOUBLE_EQ(movedAt(3, sold), 100);
        step("their return into it",
             sale(1, 1, {{.qty = "2", .referType = 2, .referId = sold, .goods = fridge, .store = dear}}, "0", 1, &back),
             true);
        EXPECT_DOUBLE_EQ(movedAt(23, rowsOf(back).value(0)), 100);
        EXPECT_DOUBLE_EQ(storeCost(fridge, dear), 100);
        EXPECT_DOUBLE_EQ(figureOf("select costprice from aa_goods where goodsid = ?", fridge), 70);
    }
}

// The stock keeper does not take back the stock-out of a sale whose goods a return has
// brought back in: they would be in stock twice. Once the return's stock-in is taken back
// first, the sale's stock-out may be.
TEST_P(SalesCycles, ASaleOutsStockBillStaysWhileAReturnHasBroughtItsGoodsBack)
{
    Sale s, back;
    step("a sale of four", sale(1, 0, {{.qty = "4"}}, "0", 1, &s), true);
    step("its stock-out", keeperAudit(s), true);
    const qint64 sold = rowsOf(s).value(0);
    step("a return of two", sale(1, 1, {{.qty = "2", .referType = 2, .referId = sold}}, "0", 1, &back), true);
    step("the return's stock-in", keeperAudit(back), true);
    ASSERT_DOUBLE_EQ(stock(), 18);
    const QString code = acc().scalar("select billcode from ss_sale where saleid = ?", {s.id}).toString();
    step("the sale's stock-out taken back", keeperUnaudit(s), false,
         QStringLiteral("销售单【%1】出库的产品【空调】已退货入库，不能反审核！").arg(code));
    EXPECT_DOUBLE_EQ(stock(), 18);
    EXPECT_DOUBLE_EQ(figure("select outinqty from ss_saledetail where saledetailid = ?", {sold}), 4);
    step("the return's stock-in taken back", keeperUnaudit(back), true);
    step("then the sale's stock-out", keeperUnaudit(s), true);
    EXPECT_DOUBLE_EQ(stock(), 20);
}

// A sale-out row of three machines out of the store, two of them registered for
// installation: a return takes back the third and no more, in one bill or over two, a
// change of a return's quantity included; an order cancelled gives its machine back
// to the returns. A refused return writes nothing.
TEST_P(SalesCycles, AReturnLeavesTheMachinesItsInstallationOrdersAreToInstall)
{
    Sale s, back;
    step("a sale of three", sale(1, 0, {{.qty = "3"}}, "0", 1, &s), true);
    step("its stock-out", keeperAudit(s), true);
    const qint64 sold = rowsOf(s).value(0);
    acc().exec("update ss_saledetail set install = 1 where saledetailid = ?", {sold});
    for (const char *code : {"AZ1", "AZ2"})
        acc().exec("insert into is_install (billcode, customerid, billstate, referbilltype, referbillid) values (?, ?, "
                   "0, 1, ?)",
                   {QString::fromLatin1(code), customer, sold});
    const int bills = int(figure("select count(*) from ss_sale"));
    const QString refusal = QStringLiteral("产品【空调】已登记安装单，退货数量超过未登记安装的数量(%1)！");
    step("a return of two", sale(1, 1, {{.qty = "2", .referType = 2, .referId = sold}}, "0", 0, nullptr), false,
         refusal.arg(1));
    EXPECT_EQ(int(figure("select count(*) from ss_sale")), bills);
    EXPECT_DOUBLE_EQ(figure("select referqty from ss_saledetail where saledetailid = ?", {sold}), 0);
    step("a return of one", sale(1, 1, {{.qty = "1", .referType = 2, .referId = sold}}, "0", 0, &back), true);
    step("its quantity raised to two", changeRow(back, rowsOf(back).value(0), QStringLiteral("qty=2")), false,
         refusal.arg(1));
    step("a second return of one", sale(1, 1, {{.qty = "1", .referType = 2, .referId = sold}}, "0", 0, nullptr), false,
         refusal.arg(0));
    acc().exec("update is_install set billstate = 20 where billcode = 'AZ2'");
    step("the second return once an order is cancelled",
         sale(1, 1, {{.qty = "1", .referType = 2, .referId = sold}}, "0", 0, nullptr), true);
    EXPECT_DOUBLE_EQ(figure("select referqty from ss_saledetail where saledetailid = ?", {sold}), 2);
}

// A seeded life of the trade desk: sale-outs and returns, retail and wholesale, quoting
// order rows and sale rows (within, to the last unit and beyond what is open), changed,
// audited, un-audited and deleted, their stock moved by the stock keeper or by the audit
// as saleinout comes and goes. After every step the checks above find nothing, and a
// refused step changed nothing. At the end everything is undone and the opening
// figures are found again. VENDREL_SALES_SEED and VENDREL_SALES_STEPS replay a life.
TEST_P(SalesCycles, ASeededLifeOfSalesAndReturnsKeepsTheLedgersAndCountersAndUndoesToTheOpening)
{
    const quint64 seed = livestest::envNumber("VENDREL_SALES_SEED", 20260603);
    const int steps = int(livestest::envNumber("VENDREL_SALES_STEPS", 150));
    livestest::Dice dice(seed);
    const QStringList opening = figures();
    QList<qint64> orderRows = order({"5", "2.5", "4"});
    orderRows += order({"3"});
    QList<Sale> sales;

    auto state = [&](const Sale &s) {
        return acc().scalar("select billstate from ss_sale where saleid = ?", {s.id}).toInt();
    };
    auto keeperState = [&](const Sale &s) {
        return acc().scalar("select billstate from st_inout where inoutid = ?", {generated(s)}).toInt();
    };
    // What a refused step must leave as it was.
    auto snapshot = [&] {
        QStringList out = figures();
        for (const char *sql :
             {"select saleid, billstate, factamount, payamount, 0 from ss_sale order by saleid",
              "select saledetailid, qty, referqty, outinqty, referbillid from ss_saledetail order by saledetailid",
              "select orderdetailid, qty, referqty, notqty, escqty from ss_orderdetail order by orderdetailid",
              "select inoutid, billstate, referbilltype, referbillid, 0 from st_inout order by inoutid"})
            for (const auto &r : acc().query(QString::fromLatin1(sql)).rows)
                out << QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(r.value(0).toString(), livestest::money(r.value(1)), livestest::money(r.value(2)),
                                livestest::money(r.value(3)), r.value(4).toString());
        return out;
    };
    auto qtyOf = [&](livestest::Dice &d) { return d.pick(QStringList{"1", "2", "0.5", "3", "1.5"}); };
    auto saleRows = [&](const QList<Sale> &of, int billtype, int wantState) {
        QList<std::pair<Sale, qint64>> out;
        for (const Sale &s : of)
            if (s.billtype == billtype && (wantState < 0 || state(s) == wantState))
                for (qint64 r : rowsOf(s))
                    out.append({s, r});
        return out;
    };
    const int lines = logLines();
    for (int i = 0; i < steps; ++i) {
        const QStringList before = snapshot();
        QString what;
        Answer a;
        bool tried = true;
        switch (dice.below(10)) {
        case 0:
        case 1: { // a sale-out of one to three rows, some quoting order rows
            const int typeflag = dice.below(2);
            QList<SaleRow> rows;
            for (int n = 1 + dice.below(3); n > 0; --n) {
                SaleRow r{.qty = qtyOf(dice)};
                if (typeflag == 0 && dice.chance(30))
                    r.discount = QStringLiteral("5");
                if (dice.chance(50)) {
                    r.referType = 1;
                    r.referId = dice.pick(orderRows);
                }
                rows << r;
            }
            Sale made;
            what = QStringLiteral("a sale-out of typeflag %1").arg(typeflag);
            a = sale(typeflag, 0, rows, dice.chance(40) ? QStringLiteral("20") : QStringLiteral("0"),
                     dice.chance(40) ? 1 : 0, &made);
            if (made.id > 0)
                sales << made;
            break;
        }
        case 2: { // a return of an audited sale-out's row, within or beyond what is left
            const auto sold = saleRows(sales, 0, 1);
            if (sold.isEmpty()) {
                tried = false;
                break;
            }
            const auto &[source, rowId] = dice.pick(sold);
            Sale made;
            what = QStringLiteral("a return of sale row %1").arg(rowId);
            a = sale(source.typeflag, 1, {{.qty = qtyOf(dice), .referType = 2, .referId = rowId}},
                     dice.chance(30) ? QStringLiteral("10") : QStringLiteral("0"), dice.chance(50) ? 1 : 0, &made);
            if (made.id > 0)
                sales << made;
            break;
        }
        case 3: { // a row of an open bill changed
            const auto open = saleRows(sales, dice.below(2), 0);
            if (open.isEmpty()) {
                tried = false;
                break;
            }
            const auto &[bill, rowId] = dice.pick(open);
            what = QStringLiteral("row %1 of sale %2 changed").arg(rowId).arg(bill.id);
            a = changeRow(bill, rowId, QStringLiteral("qty=") + qtyOf(dice), dice.chance(20) ? 1 : 0);
            break;
        }
        case 4: { // a row of an open bill deleted
            const auto open = saleRows(sales, dice.below(2), 0);
            if (open.isEmpty()) {
                tried = false;
                break;
            }
            const auto &[bill, rowId] = dice.pick(open);
            what = QStringLiteral("row %1 of sale %2 deleted").arg(rowId).arg(bill.id);
            a = deleteRow(bill, rowId);
            break;
        }
        case 5:
        case 6: { // an audit or an un-audit
            if (sales.isEmpty()) {
                tried = false;
                break;
            }
            const Sale &s = dice.pick(sales);
            const bool audited = state(s) == 1;
            what = QStringLiteral("sale %1 %2").arg(s.id).arg(audited ? "un-audited" : "audited");
            a = audited ? unaudit(s) : audit(s);
            break;
        }
        case 7: { // the stock keeper's audit or un-audit of a generated bill
            QList<Sale> moving;
            for (const Sale &s : sales)
                if (generated(s) > 0)
                    moving << s;
            if (moving.isEmpty()) {
                tried = false;
                break;
            }
            const Sale &s = dice.pick(moving);
            const bool audited = keeperState(s) == 1;
            what = QStringLiteral("the stock of sale %1 %2").arg(s.id).arg(audited ? "un-audited" : "audited");
            a = audited ? keeperUnaudit(s) : keeperAudit(s);
            break;
        }
        case 8: { // a delete
            if (sales.isEmpty()) {
                tried = false;
                break;
            }
            const int at = dice.below(int(sales.size()));
            what = QStringLiteral("sale %1 deleted").arg(sales[at].id);
            a = remove(sales[at]);
            if (a.status == S_OK_)
                sales.removeAt(at);
            break;
        }
        default: { // saleinout switched
            const int on = dice.below(2);
            acc().exec("update xt_accountset set saleinout = ?", {on});
            tried = false;
            break;
        }
        }
        if (!tried)
            continue;
        SCOPED_TRACE(QStringLiteral("seed %1 step %2: %3").arg(seed).arg(i).arg(what).toStdString());
        ASSERT_EQ(problems().join('\n').toStdString(), "") << a.result.value(0).toStdString();
        if (a.status != S_OK_) {
            ASSERT_EQ(snapshot(), before) << "refused with " << a.result.value(0).toStdString();
            ASSERT_FALSE(a.result.value(0).isEmpty());
        }
        ASSERT_EQ(logLines(), lines) << log().toStdString();
    }

    // Everything undone: the stock bills are taken back from the one that moved last (a
    // sale's stock-out stays while a return has brought its goods back, and stock a later
    // bill took is there again before an earlier move is taken back), then the returns'
    // audits and bills go before the sale-outs'.
    QList<std::pair<qint64, Sale>> moved;
    for (const Sale &s : sales)
        if (generated(s) > 0 && keeperState(s) == 1)
            moved.append({acc()
                              .scalar("select max(stockjournalid) from st_stockjournal where family = 2 and "
                                      "kind = 0 and billid = ?",
                                      {generated(s)})
                              .toLongLong(),
                          s});
    std::sort(moved.begin(), moved.end(), [](const auto &x, const auto &y) { return x.first > y.first; });
    for (const auto &[line, s] : moved) {
        const Answer a = keeperUnaudit(s);
        ASSERT_EQ(a.status, S_OK_) << "seed " << seed << ", sale " << s.id << ": " << a.result.value(0).toStdString();
    }
    std::stable_sort(sales.begin(), sales.end(), [](const Sale &x, const Sale &y) { return x.billtype < y.billtype; });
    std::reverse(sales.begin(), sales.end());
    for (const Sale &s : sales) {
        SCOPED_TRACE(QStringLiteral("seed %1: undoing sale %2").arg(seed).arg(s.id).toStdString());
        if (state(s) == 1) {
            const Answer a = unaudit(s);
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        }
        const Answer a = remove(s);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        ASSERT_EQ(problems().join('\n').toStdString(), "");
    }
    for (qint64 r : orderRows)
        EXPECT_DOUBLE_EQ(orderFigure("referqty", r), 0);
    EXPECT_EQ(figures(), opening);
}

INSTANTIATE_TEST_SUITE_P(Backends, SalesCycles, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
