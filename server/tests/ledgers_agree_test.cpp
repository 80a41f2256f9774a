// SPDX-License-Identifier: GPL-3.0-or-later
// The reports against the two ledgers, on both backends. A few days of June are built
// through the methods the forms call: opening balances and the opening stock of a store,
// purchase receipts and a return, a transfer between two stores, a retail and a
// wholesale sale with a return, a repair order using parts of a store and settled by
// its customer, a stock count, receipts and payments settling items of each side (the
// opening ones among them), a bad debt, a rebate bill paid in part at once, and bills
// left unaudited. Then every report's figure is read beside the ledger's own sum: the
// stock journal for stock quantity and value per store and goods (the stock summary,
// its in and out summaries and lines, the stock distribution and the goods' stock
// lists, at the end and on a day in between, and the stock the purchases and sales
// moved), the audited purchase and sale lines for the purchase and sales reports and
// the turnover, the open items for the partners' ageing, statements and balances, and
// the audited cash bills for the cash reports per account. One table names the figure
// both must give; it is read again once bills of each ledger are taken back.
#include "common/protocol.h"
#include "lives.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <QMap>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

using livestest::header;
using livestest::row;

using livestest::kPurchaseColumns;
using livestest::kPurchaseRowColumns;
using livestest::kSaleColumns;
using livestest::kSaleRowColumns;

Decimal dec(const QVariant &v) { return Decimal::fromVariant(v); }
QString money(const Decimal &d) { return d.rounded(2).toString(); }

class LedgersAgree : public MethodTest {
protected:
    void prepare() override
    {
        at(5, 31);
        shop = acc().insert("insert into aa_department (name) values ('东店')", {}, "departmentid");
        zhang = acc().insert(
            "insert into aa_staff (tablecode, name, salesman, technician, departmentid) values ('S1', '张一', 1, 1, ?)",
            {shop}, "staffid");
        wang = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        zhao = acc().insert("insert into aa_company (name, customer) values ('赵六', 1)", {}, "companyid");
        haifeng = acc().insert("insert into aa_company (name, provider) values ('海风', 1)", {}, "companyid");
        storeA = acc().insert("insert into aa_store (name, typeflag) values ('甲仓', 0)", {}, "storeid");
        storeB = acc().insert("insert into aa_store (name, typeflag) values ('乙仓', 0)", {}, "storeid");
        cash = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        bank = acc().insert("insert into aa_chargeaccount (name) values ('银行')", {}, "chargeaccountid");
        cashMethod = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {cash},
                                  "chargetypeid");
        aircon = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        belt = acc().insert("insert into aa_goods (tablecode, name, sprice) values ('G1', '皮带', 20)", {}, "goodsid");
        repairMode = acc().insert("insert into aa_repairmode (name, qc) values ('上门', 0)", {}, "repairmodeid");
        service = acc().insert(
            "insert into aa_service (tablecode, name, customeramount, typeflag) values ('S1', '清洗', 40, 2)", {},
            "serviceid");
        acc().exec("update xt_accountset set saleinout = 1, purchaseinout = 1");
        buildDays();
    }

    void at(int month, int day, QTime time = QTime(10, 0))
    {
        fx->clock().set(QDateTime(QDate(2026, month, day), time));
    }
    QString today() const { return fx->clock().now().date().toString(Qt::ISODate); }
    qint64 saved(const Answer &a)
    {
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
        return a.result.value(2).toLongLong();
    }
    void ok(const Answer &a)
    {
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << fx->errorLogLines().join('\n').toStdString();
    }
    qint64 firstRow(const char *table, const char *key, const char *parent, qint64 id)
    {
        return acc()
            .scalar(QStringLiteral("select min(%1) from %2 where %3 = ?")
                        .arg(QString::fromLatin1(key), QString::fromLatin1(table), QString::fromLatin1(parent)),
                    {id})
            .toLongLong();
    }

    struct Line {
        qint64 goods, store;
        const char *qty, *price;
        qint64 referRow = 0; // the line a return takes back
    };
    // A sale (typeflag 0 retail, 1 wholesale; billtype 0 out, 1 return) of today.
    qint64 sale(int typeflag, int billtype, qint64 customer, const QList<Line> &rows, int audit = 1)
    {
        QStringList ins;
        for (const Line &r : rows)
            ins << row("saledetailid", kSaleRowColumns,
                       QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,0,0,%5,%6,%7")
                           .arg(r.goods)
                           .arg(r.store)
                           .arg(QString::fromLatin1(r.qty), QString::fromLatin1(r.price))
                           .arg(zhang)
                           .arg(r.referRow ? 2 : 0)
                           .arg(r.referRow));
        return saved(saveBill(header(1, 1, 1, 0, "saleid", kSaleColumns,
                                     QStringLiteral("%1,0,'%2',%3,57,%4,%5,%6,0")
                                         .arg(billtype)
                                         .arg(today())
                                         .arg(typeflag)
                                         .arg(customer)
                                         .arg(zhang)
                                         .arg(shop),
                                     int(rows.size()), audit),
                              ins));
    }
    // A purchase (billtype 0 receipt, 1 return) of today from 海风.
    qint64 purchase(int billtype, const QList<Line> &rows, int audit = 1)
    {
        QStringList ins;
        for (const Line &r : rows)
            ins << row("purchasedetailid", kPurchaseRowColumns,
                       QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,0,0,%5,%6")
                           .arg(r.store)
                           .arg(r.goods)
                           .arg(QString::fromLatin1(r.qty), QString::fromLatin1(r.price))
                           .arg(r.referRow ? 2 : 0)
                           .arg(r.referRow));
        return saved(saveBill(
            header(0, 1, 1, 0, "purchaseid", kPurchaseColumns,
                   QStringLiteral("'%1',57,%2,%3,%4,%5").arg(today()).arg(billtype).arg(haifeng).arg(zhang).arg(shop),
                   int(rows.size()), audit),
            ins));
    }
    // The open item of a source: side 0 receivable, 1 payable; kind its chargetype.
    qint64 item(int side, int kind, qint64 source)
    {
        return acc()
            .scalar("select counteractid from ac_counteract where billtype = ? and chargetype = ? and referbillid = ?",
                    {side, kind, source})
            .toLongLong();
    }
    // A receipt (0) or payment (1) of today into or out of the account, settling the
    // items' amounts, audited unless told.
    qint64 settle(int side, qint64 partner, qint64 account, const QList<std::pair<qint64, const char *>> &items,
                  int audit = 1)
    {
        Decimal amount;
        QStringList ins;
        for (const auto &[i, a] : items) {
            ins << row("cashdetailid", "counteractid,amount",
                       QStringLiteral("%1,%2").arg(i).arg(QString::fromLatin1(a)));
            amount += Decimal::parse(QString::fromLatin1(a));
        }
        const QString cols = QStringLiteral("billtype,chargetype,billdate,%1,discamount,opid,chargeaccountid,companyid,"
                                            "departmentid,salesmanid")
                                 .arg(side == 0 ? "aramount" : "apamount");
        const QString vals = QStringLiteral("%1,%2,'%3',%4,0,57,%5,%6,%7,%8")
                                 .arg(side)
                                 .arg(side == 0 ? 0 : 3)
                                 .arg(today())
                                 .arg(amount.toString())
                                 .arg(account)
                                 .arg(partner)
                                 .arg(shop)
                                 .arg(zhang);
        return saved(saveBill(header(3, side, 1, 0, "cashid", cols, vals, int(items.size()), audit), ins));
    }

    // A repair order of 王五 for today: one work order with the 40 service and qty belts
    // of 甲仓 at 20, dispatch done, settled by the customer (nothing paid at the desk),
    // passed to audit and passed.
    qint64 repair(const char *qty)
    {
        const QString when = QStringLiteral("'%1 09:00:00'").arg(today());
        const Answer created =
            call(ISRP_CreateBill,
                 {texts({"1", "1", "1"}), texts({QStringLiteral("billdate,customerid,billtype,repairmodeid")}),
                  texts({QStringLiteral("%1,%2,0,%3").arg(when).arg(wang).arg(repairMode)}), QVariant()});
        ok(created);
        const qint64 id = created.result.value(2).toLongLong();
        const QString line = QStringLiteral("%1,%2,0,%3,20,0,0,0").arg(storeA).arg(belt).arg(QString::fromLatin1(qty));
        const QStringList none{"0", "0", "0"};
        ok(call(DP_EditBill1,
                {texts({"1", "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                        QStringLiteral("%1,1,null,1,%2").arg(when).arg(id), "3", "1", "0"}),
                 texts({"1", "1", "1"}),
                 texts({"technicianid", QString::number(zhang), "", "", "",
                        "serviceid,chargeflag,oldamount,disc,newamount", QString::number(service) + ",0,40,1,40", "",
                        "", "", "storeid,goodsid,chargeflag,qty,newprice,taxrate,outbuy,costprice", line, "", "", ""}),
                 texts(none), texts({}), texts(none), texts(QStringList()), QVariant()}));
        auto step = [&](int action, const QString &set = QString()) {
            ok(call(ISRP_EditBill,
                    {texts({"1", set.isEmpty() ? "0" : "2", QString::number(id), set, "1", QString::number(action)}),
                     QVariant()}));
        };
        step(8); // dispatch done
        const QString charge = QStringLiteral("invoiceid=null,invoiceno='',chargetypeid=%1,chargedate='%2',"
                                              "customerotheramount=0,customerpayamount=0,customerdiscamount=0")
                                   .arg(cashMethod)
                                   .arg(today());
        ok(call(ISRP_Charge, {texts({"1", "1", "1", "11"}), texts({charge, QString::number(id)}), QVariant()}));
        step(23); // to audit
        step(26); // passed
        return id;
    }

    void buildDays()
    {
        // 31 May: 王五 owes 100 and we owe 海风 200 from before.
        ok(call(AC_StartBalance,
                {texts({"9", "0", "2", "57"}), texts({QString::number(wang), QString::number(haifeng)}),
                 texts({"100", "0"}), texts({"0", "200"})},
                -1));
        ok(call(AC_StartBalance,
                {texts({"9", "1", "2", "57"}), texts({QString::number(wang), QString::number(haifeng)}),
                 texts({"100", "0"}), texts({"0", "200"})},
                -1));

        // 31 May: 乙仓 held 4 皮带 at 8 when the books began.
        {
            const QString own = QStringLiteral("goodsid=%1").arg(belt);
            QVariantList args{1,
                              0,
                              texts({"", "", "", "", "", ""}),
                              QVariant(QByteArray()),
                              texts({"0", "8", "1"}),
                              texts({}),
                              texts({"aa_goods", "", own, "goodsid<0", own, "goodsid", QString::number(belt), ""}),
                              2,
                              texts({"aa_partstore", "aa_dismountingconfig"}),
                              texts({"1", "0"}),
                              texts({"storeid,startstock,startcost", QStringLiteral("%1,4,8").arg(storeB),
                                     "partstoreid=0", "", "partstoreid"}),
                              texts({"0", "0"}),
                              texts({}),
                              texts({"0", "0"}),
                              texts({}),
                              QVariant()};
            EXPECT_EQ(fx->call(AA_MutliTB, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        }

        // 1 June: 10 空调 at 100 and 20 皮带 at 10 into 甲仓.
        at(6, 1);
        receipt = purchase(0, {{aircon, storeA, "10", "100"}, {belt, storeA, "20", "10"}});

        // 2 June: 2 空调 at 130 into 乙仓; one 空调 of the 1st goes back to 海风; 3 move from
        // 甲仓 to 乙仓.
        at(6, 2);
        purchase(0, {{aircon, storeB, "2", "130"}});
        purchase(1, {{aircon, storeA, "1", "100",
                      firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", receipt)}});
        saved(
            saveBill(header(2, 1, 1, 0, "allotid", "billdate,opid,billtype,outstoreid,instoreid,departmentid",
                            QStringLiteral("'%1',57,0,%2,%3,%4").arg(today()).arg(storeA).arg(storeB).arg(shop), 1, 1),
                     row("allotdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                         QStringLiteral("%1,3,0,0,0,0").arg(aircon))));

        // 3 June: 王五 buys 2 空调 of 甲仓 at 200, 赵六 wholesale 1 of 乙仓 at 180.
        at(6, 3);
        retail = sale(0, 0, wang, {{aircon, storeA, "2", "200"}});
        wholesale = sale(1, 0, zhao, {{aircon, storeB, "1", "180"}});

        // 4 June: 王五 brings one 空调 back; his repair uses 2 皮带 of 甲仓.
        at(6, 4);
        retailReturn = sale(
            0, 1, wang, {{aircon, storeA, "1", "200", firstRow("ss_saledetail", "saledetailid", "saleid", retail)}});
        repairOrder = repair("2");

        // 5 June: the count of 乙仓 finds 3 空调 where 4 were.
        at(6, 5);
        stockCount = saved(saveBill(
            header(2, 2, 1, 0, "balid", "billdate,opid,billtype,storeid,departmentid",
                   QStringLiteral("'%1',57,0,%2,%3").arg(today()).arg(storeB).arg(shop), 1, 1),
            row("baldetailid", "goodsid,qty,accqty,price,plqty,plamount", QStringLiteral("%1,3,0,0,0,0").arg(aircon))));

        // 6 June: 王五 pays his opening 100 and 150 of his sale into the cash box; we pay
        // 海风 his opening 200 and 500 of the receipt from the bank.
        at(6, 6);
        wangsReceipt = settle(0, wang, cash, {{item(0, 8, wang), "100"}, {item(0, 3, retail), "150"}});
        settle(1, haifeng, bank, {{item(1, 30, haifeng), "200"}, {item(1, 21, receipt), "500"}});

        // 7 June: 赵六's sale written off as a bad debt; 海风 owes a rebate of 50, 20 of it
        // paid into the cash box at once.
        at(6, 7);
        ok(simple(AA_BaddebtAnnul, {"0", "0", QString::number(item(0, 4, wholesale))}));
        ok(saveBill({"3", "2", "1", "0", "cashid",
                     "billtype,billdate,totalamount,payamount,opid,companyid,chargetypeid",
                     QStringLiteral("0,'%1',50,20,57,%2,%3").arg(today()).arg(haifeng).arg(cashMethod), "0", "0", "0",
                     "57", "1", ""}));

        // 8 June: a receipt of 5 空调 into 乙仓, a sale and a receipt of money left open.
        at(6, 8);
        purchase(0, {{aircon, storeB, "5", "90"}}, 0);
        sale(0, 0, wang, {{aircon, storeA, "1", "200"}}, 0);
        settle(0, wang, cash, {{item(0, 11, repairOrder), "80"}}, 0);
        at(6, 9);
    }

    RowPacket report(const QStringList &request) { return reportRows(request); }

    // One report's figure, its ledger's and the one the days make.
    struct Figure {
        const char *what;
        std::string report, ledger;
        const char *figures;
    };
    QList<Figure> figures();

    qint64 shop = 0, zhang = 0, wang = 0, zhao = 0, haifeng = 0, storeA = 0, storeB = 0, cash = 0, bank = 0;
    qint64 cashMethod = 0, aircon = 0, belt = 0, repairMode = 0, service = 0;
    qint64 receipt = 0, retail = 0, wholesale = 0, retailReturn = 0, repairOrder = 0, stockCount = 0, wangsReceipt = 0;
};

// A figure per key, summed over the rows: "key v1/v2; …" in the key's order, keys whose
// figures are all zero left out.
std::string perKey(const RowPacket &p, const QStringList &keys, const QStringList &fields)
{
    QMap<QString, QList<Decimal>> sums;
    for (int r = 0; r < p.rows.size(); ++r) {
        QStringList key;
        for (const QString &k : keys)
            key << p.value(r, k).toString();
        QList<Decimal> &v = sums[key.join(' ')];
        v.resize(fields.size());
        for (int f = 0; f < fields.size(); ++f)
            v[f] += dec(p.value(r, fields[f]));
    }
    QStringList out;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        QStringList figures;
        bool zero = true;
        for (const Decimal &d : it.value()) {
            figures << money(d);
            zero = zero && d.rounded(2).isZero();
        }
        if (!zero)
            out << it.key() + ' ' + figures.join('/');
    }
    return out.join("; ").toStdString();
}

// The columns of a report that name one store each (the distribution by store).
std::string perStoreColumns(const RowPacket &p, const QStringList &stores)
{
    QStringList out;
    for (int r = 0; r < p.rows.size(); ++r)
        for (const QString &store : stores)
            if (!dec(p.value(r, store)).isZero())
                out << p.value(r, "by_name").toString() + ' ' + store + ' ' + money(dec(p.value(r, store)));
    out.sort();
    return out.join("; ").toStdString();
}

// Every report's figure beside its ledger's own sum, on the days the forms ask for:
// the stock journal for stock and its value (by goods, by store and goods, at the end
// and on the evening of 3 June, and the ins and outs of a period), the audited sale
// lines and the cost their bills hold for the sales reports, the open items (opening
// balances among them, as they stood on a cut-off day) for the partners' ageing,
// statements and balances, and the audited cash bills for the cash reports per account.
QList<LedgersAgree::Figure> LedgersAgree::figures()
{
    const QString june = QStringLiteral(" and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'");
    const QString cashJune = QStringLiteral(" and a.billdate>='2026-06-01' and a.billdate<='2026-06-30 23:59:59'");
    const QString good = QStringLiteral(" and a.typeflag=0");
    const QString inStore = QStringLiteral(" and (a.storeid=%1 or a.storeid is null)");
    auto summary = [&](const char *from, const char *to, const QString &condition = {}) {
        return report({"2", "0", from, to, "", condition + good, "", "", ""});
    };
    auto query = [&](int number, const QString &condition) {
        fx->session().queryClt = RowPacket();
        ok(call(AA_Query, {texts({"0", "0", QString::number(number), "1", condition}), QVariant()}, 1));
        return fx->session().queryClt;
    };
    auto sql = [&](const QString &statement) { return acc().query(statement); };
    // The journal's lines by goods code (and store), up to a moment or within two.
    auto journal = [&](const QString &keys, const QString &where) {
        return sql(
            QStringLiteral("select %1 as k, sum(j.qty) as q, sum(j.amount) as a, "
                           "sum(case when j.qty > 0 then j.qty else 0 end) as iq, "
                           "sum(case when j.qty > 0 then j.amount else 0 end) as ia, "
                           "sum(case when j.qty < 0 then -j.qty else 0 end) as oq, "
                           "sum(case when j.qty < 0 then -j.amount else 0 end) as oa "
                           "from st_stockjournal j join aa_goods g on g.goodsid = j.goodsid "
                           "join aa_store s on s.storeid = j.storeid where j.typeflag = 0%2 group by %1")
                .arg(keys, where)
                .replace(QLatin1String("s.name, g.tablecode as k"), QLatin1String("s.name as st, g.tablecode as k")));
    };
    const QString byGoods = QStringLiteral("g.tablecode");
    const QString byStore = QStringLiteral("s.name, g.tablecode");
    const QString upTo3rd = QStringLiteral(" and j.optime < '2026-06-04'");
    const QString from4thTo5th = QStringLiteral(" and j.optime >= '2026-06-04' and j.optime < '2026-06-06'");
    // The audited sale lines by goods, and the cost their bills hold.
    auto saleLines = [&](int billtype) {
        return sql(QStringLiteral("select g.tablecode as k, sum(d.qty) as q, sum(d.amount) as a, "
                                  "sum(d.qty * d.costprice) as c from ss_saledetail d join ss_sale h on h.saleid = "
                                  "d.saleid join aa_goods g on g.goodsid = d.goodsid where h.billstate = 1 and "
                                  "h.billtype = %1 group by g.tablecode")
                       .arg(billtype));
    };
    // The audited purchase lines by goods.
    auto purchaseLines = [&](int billtype) {
        return sql(QStringLiteral("select g.tablecode as k, sum(d.qty) as q, sum(d.amount) as a from "
                                  "pp_purchasedetail d join pp_purchase h on h.purchaseid = d.purchaseid join "
                                  "aa_goods g on g.goodsid = d.goodsid where h.billstate = 1 and h.billtype = %1 "
                                  "group by g.tablecode")
                       .arg(billtype));
    };
    // The journal's lines of the stock bills the purchase receipts (1) or the sales out
    // (0) generated.
    auto generatedMoves = [&](int purchases) {
        return sql(QStringLiteral("select g.tablecode as k, sum(j.qty) as q, sum(j.amount) as a, sum(-j.qty) as oq, "
                                  "sum(-j.amount) as oa from st_stockjournal j join st_inout h on h.inoutid = "
                                  "j.billid join aa_goods g on g.goodsid = j.goodsid where j.family = 2 and j.kind = "
                                  "0 and h.referbilltype in (%1) group by g.tablecode")
                       .arg(purchases ? "1" : "2, 3"));
    };
    auto withCost = [](RowPacket p, const QString &amount, const QString &profit) {
        p.fields.append(FieldDesc{QStringLiteral("by_cost"), FieldType::Decimal});
        for (auto &r : p.rows)
            r.append((dec(r.value(p.fieldIndex(amount))) - dec(r.value(p.fieldIndex(profit)))).toVariant());
        return p;
    };
    // What each partner's items left open on a day (today when none): the items dated on
    // or before it, less what was paid at their source and what the audited cash bills
    // dated on or before it settled, but the items written off by then.
    auto openItems = [&](const QString &day) {
        const QString upTo = day.isEmpty() ? QStringLiteral("9999-12-31")
                                           : QDate::fromString(day, Qt::ISODate).addDays(1).toString(Qt::ISODate);
        return sql(QStringLiteral(
                       "select c.name as k, sum(case when i.billtype = 0 then o.open else 0 end) as ar, "
                       "sum(case when i.billtype = 1 then o.open else 0 end) as ap from ac_counteract i "
                       "join aa_company c on c.companyid = i.companyid "
                       "join (select i2.counteractid, i2.totalamount - i2.payamount - coalesce((select sum(cd.amount) "
                       "from ac_cashdetail cd join ac_cash h on h.cashid = cd.cashid where cd.counteractid = "
                       "i2.counteractid and h.billstate = 1 and h.billdate < '%1'), 0) as open from ac_counteract "
                       "i2) o on o.counteractid = i.counteractid where i.billdate < '%1' and not (i.baddebt = 1 "
                       "and i.baddebtdate < '%1') group by c.name")
                       .arg(upTo));
    };
    // The partner's items of a side dated within the days: total, settled and open.
    auto items = [&](qint64 partner, int side, const char *from, const char *to) {
        return sql(QStringLiteral("select c.name as k, i.totalamount as t, i.referamount as r, i.totalamount - "
                                  "i.referamount as o from ac_counteract i join aa_company c on c.companyid = "
                                  "i.companyid where i.companyid = %1 and i.billtype = %2 and i.billdate >= '%3' and "
                                  "i.billdate < '%4'")
                       .arg(partner)
                       .arg(side)
                       .arg(QString::fromLatin1(from),
                            QDate::fromString(QString::fromLatin1(to), Qt::ISODate).addDays(1).toString(Qt::ISODate)));
    };
    auto statement = [&](qint64 partner, int side, const char *from, const char *to) {
        RowPacket p = report({"3", "9", from, to, QString::number(partner), QString::number(side)});
        p.fields.append(FieldDesc{QStringLiteral("k"), FieldType::String});
        const QString name = acc().scalar("select name from aa_company where companyid = ?", {partner}).toString();
        for (auto &r : p.rows)
            r.append(name);
        return p;
    };
    // The audited cash bills of June of a side, per account.
    auto cashBills = [&](int side) {
        return sql(QStringLiteral("select ca.name as k, sum(case when a.billtype = 0 then a.factaramount else "
                                  "a.factapamount end) as f from ac_cash a join aa_chargeaccount ca on "
                                  "ca.chargeaccountid = a.chargeaccountid where a.billstate = 1 and a.billtype = %1 "
                                  "and a.billdate >= '2026-06-01' and a.billdate < '2026-07-01' group by ca.name")
                       .arg(side));
    };
    // The audited cash bills per day: received, paid.
    auto cashDays = [&] {
        RowPacket p = sql("select billdate, case when billtype = 0 then factaramount else 0 end as i, case when "
                          "billtype = 1 then factapamount else 0 end as o from ac_cash where billstate = 1");
        for (auto &r : p.rows)
            r[0] = r[0].toDateTime().date().toString(Qt::ISODate);
        return p;
    };
    // The income and expense journal's balance after its last row, per account.
    auto journalBalances = [&] {
        RowPacket out;
        out.fields = {FieldDesc{QStringLiteral("k")}, FieldDesc{QStringLiteral("b"), FieldType::Decimal}};
        for (const auto &[name, account] : {std::pair{"现金", cash}, std::pair{"银行", bank}}) {
            const QString own = QStringLiteral(" and a.chargeaccountid=%1").arg(account);
            const RowPacket rows = report({"3", "11", "", "", own, own});
            if (!rows.rows.isEmpty())
                out.rows.append({QString::fromUtf8(name), rows.value(int(rows.rows.size()) - 1, "by_balance")});
        }
        return out;
    };
    auto withSide = [](RowPacket p, int side) {
        p.fields.append(FieldDesc{QStringLiteral("side"), FieldType::Integer});
        for (auto &r : p.rows)
            r.append(side);
        return p;
    };
    auto both = [](RowPacket a, const RowPacket &b) {
        a.rows += b.rows;
        return a;
    };
    auto balances = [&](const RowPacket &p) { return perKey(p, {"name"}, {"ar", "ap"}); };

    const QStringList kStockFigures = {"by_end_qty", "by_end_amt"};
    const QStringList kInOut = {"by_curin_qty", "by_curin_amt", "by_curout_qty", "by_curout_amt"};
    const QStringList kJournalInOut = {"iq", "ia", "oq", "oa"};
    return {
        // Stock and its value at the end, per goods, per store and goods, on 3 June's evening.
        {"stock summary, June's end", perKey(summary("2026-06-01", "2026-06-30"), {"by_name"}, kStockFigures),
         perKey(journal(byGoods, {}), {"k"}, {"q", "a"}), "G1 22/212; K1 8/836"},
        {"stock summary, 3 June's end", perKey(summary("2026-06-01", "2026-06-03"), {"by_name"}, kStockFigures),
         perKey(journal(byGoods, upTo3rd), {"k"}, {"q", "a"}), "G1 24/232; K1 8/848"},
        {"stock summary, opening of 4 June",
         perKey(summary("2026-06-04", "2026-06-05"), {"by_name"}, {"by_start_qty", "by_start_amt"}),
         perKey(journal(byGoods, upTo3rd), {"k"}, {"q", "a"}), "G1 24/232; K1 8/848"},
        {"stock summary of 乙仓, June's end",
         perKey(summary("2026-06-01", "2026-06-30", inStore.arg(storeB)), {"by_name"}, kStockFigures),
         perKey(journal(byGoods, QStringLiteral(" and j.storeid = %1").arg(storeB)), {"k"}, {"q", "a"}),
         "G1 4/32; K1 3/336"},
        {"stock summary of 甲仓, 3 June's end",
         perKey(summary("2026-06-01", "2026-06-03", inStore.arg(storeA)), {"by_name"}, kStockFigures),
         perKey(journal(byGoods, QStringLiteral(" and j.storeid = %1").arg(storeA) + upTo3rd), {"k"}, {"q", "a"}),
         "G1 20/200; K1 4/400"},
        // The ins and outs of a period: the summary's, the in and out summaries', the journal's.
        {"stock summary, June's ins and outs", perKey(summary("2026-06-01", "2026-06-30"), {"by_name"}, kInOut),
         perKey(journal(byGoods, " and j.optime >= '2026-06-01'"), {"k"}, kJournalInOut),
         "G1 20/200/2/20; K1 16/1660/8/824"},
        {"stock summary, ins and outs of 4 and 5 June",
         perKey(summary("2026-06-04", "2026-06-05"), {"by_name"}, kInOut),
         perKey(journal(byGoods, from4thTo5th), {"k"}, kJournalInOut), "G1 0/0/2/20; K1 1/100/1/112"},
        {"in summary of June",
         perKey(report({"2", "5", "", "", "", good + june, "", "", ""}), {"by_name"}, {"by_inout_qty", "by_inout_amt"}),
         perKey(journal(byGoods, " and j.optime >= '2026-06-01' and j.qty > 0"), {"k"}, {"q", "a"}),
         "G1 20/200; K1 16/1660"},
        {"out summary of 4 and 5 June",
         perKey(report({"2", "7", "", "", "", good + " and a.billdate>='2026-06-04' and a.billdate<='2026-06-05'", "",
                        "", ""}),
                {"by_name"}, {"by_inout_qty", "by_inout_amt"}),
         perKey(journal(byGoods, from4thTo5th + " and j.qty < 0"), {"k"}, {"oq", "oa"}), "G1 2/20; K1 1/112"},
        {"out lines of June by store",
         perKey(report({"2", "8", "", "", good + june, "", "", "", ""}), {"by_store", "by_goodsno"},
                {"by_inout_qty", "by_inout_amt"}),
         perKey(journal(byStore, " and j.optime >= '2026-06-01' and j.qty < 0"), {"st", "k"}, {"oq", "oa"}),
         "乙仓 K1 2/224; 甲仓 G1 2/20; 甲仓 K1 6/600"},
        // The stock views: distribution, goods list, stock by store.
        {"distribution by store", perStoreColumns(report({"2", "2", "", "", "", "", "", "", ""}), {"甲仓", "乙仓"}),
         perKey(journal(byStore, {}), {"k", "st"}, {"q"}), "G1 乙仓 4; G1 甲仓 18; K1 乙仓 3; K1 甲仓 5"},
        {"distribution by brand",
         perKey(report({"2", "1", "", "", "", "", "", "", ""}), {}, {"by_goodstock", "by_amt"}),
         perKey(journal(byGoods, {}), {}, {"q", "a"}), " 30/1048"},
        {"goods list", perKey(query(43, " 1=1"), {"tablecode"}, {"goodstock", "by_total"}),
         perKey(journal(byGoods, {}), {"k"}, {"q", "a"}), "G1 22/212; K1 8/836"},
        {"stock by store", perKey(query(116, " 1=1"), {"by_store", "by_goodsno"}, {"stock", "by_total"}),
         perKey(journal(byStore, {}), {"st", "k"}, {"q", "a"}),
         "乙仓 G1 4/32; 乙仓 K1 3/336; 甲仓 G1 18/180; 甲仓 K1 5/500"},
        // Sales: quantity, amount and the cost the bills hold, out and back; a day's, a month's.
        // The cost is what the goods left their stores at (2 at 甲仓's 100, 1 at 乙仓's 112
        // after the transfer) and came back at (100).
        {"sales out of June",
         perKey(withCost(report({"1", "11", "", "", " and a.billtype=0" + june}), "by_saleoutin_amt",
                         "by_saleoutin_profit"),
                {"by_name"}, {"by_saleoutin_qty", "by_saleoutin_amt", "by_cost"}),
         perKey(saleLines(0), {"k"}, {"q", "a", "c"}), "K1 3/580/312"},
        {"sales returns of June",
         perKey(withCost(report({"1", "13", "", "", " and a.billtype=1" + june}), "by_saleoutin_amt",
                         "by_saleoutin_profit"),
                {"by_name"}, {"by_saleoutin_qty", "by_saleoutin_amt", "by_cost"}),
         perKey(saleLines(1), {"k"}, {"q", "a", "c"}), "K1 1/200/100"},
        // Purchases: the audited receipts and returns, and what their stock bills moved.
        {"purchase receipts of June",
         perKey(report({"0", "4", "", "", " and a.billtype=0" + june}), {"by_name"},
                {"by_purchaseoutin_qty", "by_purchaseoutin_amt"}),
         perKey(purchaseLines(0), {"k"}, {"q", "a"}), "G1 20/200; K1 12/1260"},
        {"purchase returns of June",
         perKey(report({"0", "6", "", "", " and a.billtype=1" + june}), {"by_name"},
                {"by_purchaseoutin_qty", "by_purchaseoutin_amt"}),
         perKey(purchaseLines(1), {"k"}, {"q", "a"}), "K1 1/100"},
        {"purchase receipts' stock",
         perKey(report({"2", "5", "", "", "", good + june + " and a.billtype='采购入库'", "", "", ""}), {"by_name"},
                {"by_inout_qty", "by_inout_amt"}),
         perKey(generatedMoves(1), {"k"}, {"q", "a"}), "G1 20/200; K1 12/1260"},
        {"sales' stock",
         perKey(report({"2", "7", "", "", "", good + june + " and (a.billtype='零售出库' or a.billtype='批发出库')", "",
                        "", ""}),
                {"by_name"}, {"by_inout_qty", "by_inout_amt"}),
         perKey(generatedMoves(0), {"k"}, {"oq", "oa"}), "K1 3/312"},
        {"sales month report, out and back",
         perKey(report({"1", "1", "20266", "20267", ""}), {},
                {"by_saleout_qty", "by_saleout_amt", "by_salein_qty", "by_salein_amt"}),
         perKey(sql("select sum(case when h.billtype = 0 then d.qty else 0 end) as oq, sum(case when h.billtype = 0 "
                    "then d.amount else 0 end) as oa, sum(case when h.billtype = 1 then d.qty else 0 end) as iq, "
                    "sum(case when h.billtype = 1 then d.amount else 0 end) as ia from ss_saledetail d join ss_sale h "
                    "on h.saleid = d.saleid where h.billstate = 1"),
                {}, {"oq", "oa", "iq", "ia"}),
         " 3/580/1/200"},
        {"turnover of June, sales and repairs",
         perKey(report({"4", "0", "2026-06-01", "2026-06-30", ""}), {},
                {"by_sale_amt", "by_sale_profit", "by_repair_amt", "by_repair_profit"}),
         perKey(sql(QStringLiteral(
                        "select (select sum(case when h.billtype = 0 then 1 else -1 end * d.amount) from "
                        "ss_saledetail d join ss_sale h on h.saleid = d.saleid where h.billstate = 1) as sa, "
                        "(select sum(case when h.billtype = 0 then 1 else -1 end * (d.amount - d.qty * d.costprice)) "
                        "from ss_saledetail d join ss_sale h on h.saleid = d.saleid where h.billstate = 1) as sp, "
                        "(select sum(totalamount) from ac_counteract where chargetype = 11) as ra, "
                        "(select sum(totalamount) from ac_counteract where chargetype = 11) + (select sum(amount) "
                        "from st_stockjournal where family = 50 and billid = %1) as rp")
                        .arg(repairOrder)),
                {}, {"sa", "sp", "ra", "rp"}),
         " 380/168/80/60"},
        // What the partners owe and are owed: today and as it stood on 3 June.
        {"ageing today", perKey(report({"3", "7", "2026-06-09", "", ""}), {"by_company"}, {"by_artotal", "by_aptotal"}),
         perKey(openItems({}), {"k"}, {"ar", "ap"}), "海风 130/960; 王五 330/200"},
        {"ageing on 3 June",
         perKey(report({"3", "7", "2026-06-03", "", ""}), {"by_company"}, {"by_artotal", "by_aptotal"}),
         perKey(openItems("2026-06-03"), {"k"}, {"ar", "ap"}), "海风 100/1660; 王五 500/0; 赵六 180/0"},
        {"partner list", balances(query(57, " 1=1")), perKey(openItems({}), {"k"}, {"ar", "ap"}),
         "海风 130/960; 王五 330/200"},
        {"statements of May and June",
         perKey(
             both(both(statement(wang, 0, "2026-05-01", "2026-06-30"), statement(wang, 1, "2026-05-01", "2026-06-30")),
                  both(statement(haifeng, 0, "2026-05-01", "2026-06-30"),
                       statement(haifeng, 1, "2026-05-01", "2026-06-30"))),
             {"k", "billtype"}, {"by_totalamount", "by_referamount", "by_shouldamount"}),
         perKey(both(both(withSide(items(wang, 0, "2026-05-01", "2026-06-30"), 0),
                          withSide(items(wang, 1, "2026-05-01", "2026-06-30"), 1)),
                     both(withSide(items(haifeng, 0, "2026-05-01", "2026-06-30"), 0),
                          withSide(items(haifeng, 1, "2026-05-01", "2026-06-30"), 1))),
                {"k", "side"}, {"t", "r", "o"}),
         "海风 0 150/20/130; 海风 1 1660/700/960; 王五 0 580/250/330; 王五 1 200/0/200"},
        {"王五's statement of 4 to 9 June",
         perKey(both(statement(wang, 0, "2026-06-04", "2026-06-09"), statement(wang, 1, "2026-06-04", "2026-06-09")),
                {"k", "billtype"}, {"by_totalamount", "by_referamount", "by_shouldamount"}),
         perKey(both(withSide(items(wang, 0, "2026-06-04", "2026-06-09"), 0),
                     withSide(items(wang, 1, "2026-06-04", "2026-06-09"), 1)),
                {"k", "side"}, {"t", "r", "o"}),
         "王五 0 80/0/80; 王五 1 200/0/200"},
        // Cash per account and per day.
        {"receipts per account",
         perKey(report({"3", "5", "", "", " and a.billtype=0" + cashJune}), {"by_name"}, {"by_inout_fact"}),
         perKey(cashBills(0), {"k"}, {"f"}), "现金 250"},
        {"payments per account",
         perKey(report({"3", "5", "", "", " and a.billtype=1" + cashJune}), {"by_name"}, {"by_inout_fact"}),
         perKey(cashBills(1), {"k"}, {"f"}), "银行 700"},
        {"cash day report",
         perKey(report({"3", "0", "2026-06-01", "2026-06-30", ""}), {"by_curdate"}, {"by_in_fact", "by_out_fact"}),
         perKey(cashDays(), {"billdate"}, {"i", "o"}), "2026-06-06 250/700"},
        {"income and expense journal", perKey(journalBalances(), {"k"}, {"b"}),
         perKey(sql("select ca.name as k, sum(case when a.billtype = 0 then a.factaramount else -a.factapamount end) "
                    "as b from ac_cash a join aa_chargeaccount ca on ca.chargeaccountid = a.chargeaccountid where "
                    "a.billstate = 1 group by ca.name"),
                {"k"}, {"b"}),
         "现金 250; 银行 -700"},
    };
}

// Every report shows its ledger's figure, and the figure the test makes of the days.
TEST_P(LedgersAgree, EveryReportShowsItsLedgersFigure)
{
    for (const Figure &f : figures()) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(f.report, f.figures);
        EXPECT_EQ(f.ledger, f.figures);
    }
}

// Taken back, the bills leave every report as they leave its ledger: the return of 4
// June, the count, 王五's receipt and the bad debt un-done on 9 June.
TEST_P(LedgersAgree, BillsTakenBackLeaveTheReportsAsTheyLeaveTheLedgers)
{
    ok(simple(AA_NoPassDelBill, {"1", "0", "1", QString::number(retailReturn), "57"}));
    ok(simple(AA_NoPassDelBill, {"2", "0", "2", QString::number(stockCount), "57"}));
    ok(simple(AA_NoPassDelBill, {"3", "0", "0", QString::number(wangsReceipt), "57"}));
    ok(simple(AA_BaddebtAnnul, {"1", "0", QString::number(item(0, 4, wholesale))}));
    const QMap<QString, const char *> changed = {
        {"stock summary, June's end", "G1 22/212; K1 8/848"},
        {"sales returns of June", ""},
        {"ageing today", "海风 130/960; 王五 580/0; 赵六 180/0"},
        {"receipts per account", ""},
    };
    QStringList read;
    for (const Figure &f : figures()) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(f.report, f.ledger);
        if (changed.contains(QString::fromUtf8(f.what))) {
            EXPECT_EQ(f.report, changed.value(QString::fromUtf8(f.what)));
            read << QString::fromUtf8(f.what);
        }
    }
    EXPECT_EQ(read.size(), changed.size()) << read.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, LedgersAgree, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
