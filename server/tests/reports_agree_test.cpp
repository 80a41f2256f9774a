// SPDX-License-Identifier: GPL-3.0-or-later
// The reports a dealer holds against one another, on both backends, over one month of
// June saved through the real bill methods: receipts into two stores and a purchase
// return, retail sales with a whole-bill discount and a free gift, wholesale sales with
// tax, a retail and a wholesale return, a transfer between the stores, a sale left open
// and one deleted, a sale audited at the month's last second, and bills of May and July
// around it, by two departments and their salesmen, a receipt and a payment settling
// part of an item and a bad debt written off. Every pair of reports that shows the same
// figure shows it alike, for the whole month, for one day and for one store, department
// or salesman, each asked as its window asks it, and as the department's clerk and the
// salesman on his own business read them: the sales and purchase lines and the stock
// bills their audits moved; the stock summary, its next period's opening, the goods
// list, the stock by store and the distribution; the sales summaries, the day and month
// reports, the rankings, the lines behind them, the single product's year and the
// turnover; the partners' statements, the cash bills, the ageing and the open items.
#include "common/protocol.h"
#include "lives.h"
#include "server/core/stockledger.h"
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

// The browse codes of the sales, purchase, stock and turnover report windows.
const QStringList kReportWindows = {"2501902", "2502002", "2502102", "2502202", "2501302", "2501402", "2501502",
                                    "2501602", "2501102", "2501202", "2502302", "2502402", "2500702", "2500802",
                                    "2500902", "2501002", "2500302", "2500402", "2501702", "2501802", "2500502",
                                    "2500602", "2502502", "2502602", "2504602", "2504702", "2504802", "2504902",
                                    "2505002", "2505102", "2500102", "2500202"};

// The stock movements the trade bills' audits post, by the name the stock reports give them.
const QStringList kSalesOut = {QStringLiteral("零售出库"), QStringLiteral("批发出库")};
const QStringList kSalesBack = {QStringLiteral("零售退货"), QStringLiteral("批发退货")};
const QStringList kBought = {QStringLiteral("采购入库")};
const QStringList kBoughtBack = {QStringLiteral("采购退货")};

// The stock summary's type condition of these types, as its 查询 builds it.
QString typeCondition(const QStringList &types)
{
    QString list;
    for (const QString &t : types)
        list += (list.isEmpty() ? QStringLiteral(" billtype='") : QStringLiteral(" or billtype='")) + t + '\'';
    return QStringLiteral(" and (") + list + ')';
}

QString days(const QString &from, const QString &to)
{
    return QStringLiteral(" and a.billdate>='%1' and a.billdate<='%2'").arg(from, to);
}
// The audit days, as the 审核日期 filters write them.
QString auditDays(const QString &from, const QString &to)
{
    return QStringLiteral(" and convert(varchar,a.empdate,23)>='%1' and convert(varchar,a.empdate,23)<='%2'")
        .arg(from, to);
}

// Quantities (or amounts) per goods code, as "code figure; …".
using PerGoods = QMap<QString, Decimal>;
std::string text(const PerGoods &m)
{
    QStringList out;
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        if (!it.value().isZero())
            out << it.key() + ' ' + it.value().rounded(2).toString();
    return out.join("; ").toStdString();
}

Decimal dec(const RowPacket &p, int r, const QString &field) { return Decimal::fromVariant(p.value(r, field)); }

// A report's figure summed per goods code, over the rows whose kind field is one of kinds
// (every row when none is named).
PerGoods perGoods(const RowPacket &p, const QString &code, const QString &figure, const QString &kindField = {},
                  const QStringList &kinds = {})
{
    PerGoods out;
    for (int r = 0; r < p.rows.size(); ++r)
        if (kindField.isEmpty() || kinds.contains(p.value(r, kindField).toString()))
            out[p.value(r, code).toString()] += dec(p, r, figure);
    return out;
}

Decimal total(const RowPacket &p, const QString &field)
{
    Decimal sum;
    for (int r = 0; r < p.rows.size(); ++r)
        sum += dec(p, r, field);
    return sum;
}

class ReportsAgree : public MethodTest {
protected:
    void prepare() override
    {
        at(5, 1);
        east = acc().insert("insert into aa_department (name) values ('东店')", {}, "departmentid");
        west = acc().insert("insert into aa_department (name) values ('西店')", {}, "departmentid");
        zhang =
            acc().insert("insert into aa_staff (tablecode, name, salesman, departmentid) values ('S1', '张一', 1, ?)",
                         {east}, "staffid");
        // 李二 reads the reports of his own business (2700202); 东店's clerk those of 东店.
        li = salesmanWith(QStringList{"2700202"} + kReportWindows, QStringLiteral("李二"));
        acc().exec("update aa_staff set departmentid = ? where staffid = ?", {west, li});
        eastClerk = operatorWith(kReportWindows, QStringLiteral("东店文员"));
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {eastClerk, east});
        wang = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        zhao = acc().insert("insert into aa_company (name, customer) values ('赵六', 1)", {}, "companyid");
        haifeng = acc().insert("insert into aa_company (name, provider) values ('海风', 1)", {}, "companyid");
        storeA = acc().insert("insert into aa_store (name, typeflag) values ('甲仓', 0)", {}, "storeid");
        storeB = acc().insert("insert into aa_store (name, typeflag) values ('乙仓', 0)", {}, "storeid");
        cash = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        aircon = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        fridge = acc().insert("insert into aa_goods (tablecode, name) values ('B2', '冰箱')", {}, "goodsid");
        // The audits move the stock themselves.
        acc().exec("update xt_accountset set saleinout = 1, purchaseinout = 1");
        buildMonth();
    }

    void at(int month, int day, QTime time = QTime(10, 0))
    {
        fx->clock().set(QDateTime(QDate(2026, month, day), time));
    }
    qint64 saved(const Answer &a)
    {
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
        return a.result.value(2).toLongLong();
    }
    qint64 firstRow(const char *table, const char *key, const char *parent, qint64 id)
    {
        return acc()
            .scalar(QStringLiteral("select min(%1) from %2 where %3 = ?")
                        .arg(QString::fromLatin1(key), QString::fromLatin1(table), QString::fromLatin1(parent)),
                    {id})
            .toLongLong();
    }
    static QString day(int month, int d) { return QDate(2026, month, d).toString(Qt::ISODate); }

    struct SaleRow {
        qint64 goods, store;
        const char *qty, *price, *tax = "0", *discount = "0";
        int gift = 0;
        qint64 referRow = 0; // the sale line a return takes back
    };
    // A sale (typeflag 0 retail, 1 wholesale; billtype 0 out, 1 return) of the day the
    // clock stands at, audited unless told.
    qint64 sale(int typeflag, int billtype, qint64 customer, qint64 department, qint64 salesman,
                const QList<SaleRow> &rows, int audit = 1)
    {
        QStringList ins;
        Decimal discount;
        for (const SaleRow &r : rows) {
            ins << row("saledetailid", kSaleRowColumns,
                       QStringLiteral("%1,%2,%3,%4,1,%4,%5,0,0,%6,%7,0,0,%8,%9,%10")
                           .arg(r.goods)
                           .arg(r.store)
                           .arg(QString::fromLatin1(r.qty), QString::fromLatin1(r.price), QString::fromLatin1(r.tax),
                                QString::fromLatin1(r.discount))
                           .arg(r.gift)
                           .arg(salesman)
                           .arg(r.referRow ? 2 : 0)
                           .arg(r.referRow));
            discount += Decimal::parse(QString::fromLatin1(r.discount));
        }
        return saved(saveBill(header(1, 1, 1, 0, "saleid", kSaleColumns,
                                     QStringLiteral("%1,0,'%2',%3,57,%4,%5,%6,%7")
                                         .arg(billtype)
                                         .arg(fx->clock().now().date().toString(Qt::ISODate))
                                         .arg(typeflag)
                                         .arg(customer)
                                         .arg(salesman)
                                         .arg(department)
                                         .arg(discount.toString()),
                                     int(rows.size()), audit),
                              ins));
    }
    struct PurchaseRow {
        qint64 goods, store;
        const char *qty, *price;
        qint64 referRow = 0; // the receipt line a return sends back
    };
    // A purchase (billtype 0 receipt, 1 return) of the day the clock stands at, audited.
    qint64 purchase(int billtype, qint64 department, qint64 salesman, const QList<PurchaseRow> &rows)
    {
        QStringList ins;
        for (const PurchaseRow &r : rows)
            ins << row("purchasedetailid", kPurchaseRowColumns,
                       QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,0,0,%5,%6")
                           .arg(r.store)
                           .arg(r.goods)
                           .arg(QString::fromLatin1(r.qty), QString::fromLatin1(r.price))
                           .arg(r.referRow ? 2 : 0)
                           .arg(r.referRow));
        return saved(saveBill(header(0, 1, 1, 0, "purchaseid", kPurchaseColumns,
                                     QStringLiteral("'%1',57,%2,%3,%4,%5")
                                         .arg(fx->clock().now().date().toString(Qt::ISODate))
                                         .arg(billtype)
                                         .arg(haifeng)
                                         .arg(salesman)
                                         .arg(department),
                                     int(rows.size()), 1),
                              ins));
    }

    // The open item a bill's audit posted: side 0 receivable, 1 payable; kind its chargetype.
    qint64 item(int side, int kind, qint64 source)
    {
        return acc()
            .scalar("select counteractid from ac_counteract where billtype = ? and chargetype = ? and referbillid = ?",
                    {side, kind, source})
            .toLongLong();
    }
    // A receipt (0) or payment (1) into or out of the cash box of the day the clock stands
    // at, settling amount of one item, audited.
    void settle(int side, qint64 partner, qint64 department, qint64 salesman, qint64 itemId, const char *amount)
    {
        const QString cols = QStringLiteral("billtype,chargetype,billdate,%1,discamount,opid,chargeaccountid,companyid,"
                                            "departmentid,salesmanid")
                                 .arg(side == 0 ? "aramount" : "apamount");
        const QString vals = QStringLiteral("%1,%2,'%3',%4,0,57,%5,%6,%7,%8")
                                 .arg(side)
                                 .arg(side == 0 ? 0 : 3)
                                 .arg(fx->clock().now().date().toString(Qt::ISODate))
                                 .arg(QString::fromLatin1(amount))
                                 .arg(cash)
                                 .arg(partner)
                                 .arg(department)
                                 .arg(salesman);
        saved(saveBill(header(3, side, 1, 0, "cashid", cols, vals, 1, 1),
                       row("cashdetailid", "counteractid,amount",
                           QStringLiteral("%1,%2").arg(itemId).arg(QString::fromLatin1(amount)))));
    }

    void buildMonth()
    {
        // May: 10 空调 at 100 into 甲仓 and 6 冰箱 at 50 into 乙仓, for 东店.
        at(5, 20);
        purchase(0, east, zhang, {{aircon, storeA, "10", "100"}, {fridge, storeB, "6", "50"}});

        // 1 June: 8 空调 at 110 into 乙仓 and 4 冰箱 at 55 into 甲仓, for 西店; one 空调
        // goes back on the 3rd.
        at(6, 1, QTime(0, 0));
        const qint64 receipt = purchase(0, west, li, {{aircon, storeB, "8", "110"}, {fridge, storeA, "4", "55"}});
        at(6, 3);
        purchase(
            1, west, li,
            {{aircon, storeB, "1", "110", firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", receipt)}});

        // 5 June: 王五 buys 3 空调 of 甲仓 at 200, 20 off the bill, and is given a 冰箱 of 乙仓.
        at(6, 5);
        const qint64 retail = sale(0, 0, wang, east, zhang,
                                   {{aircon, storeA, "3", "200", "0", "20"}, {fridge, storeB, "1", "0", "0", "0", 1}});

        // 10 June: 赵六 buys wholesale 2 空调 of 乙仓 at 180 with tax and 2 冰箱 of 甲仓 at 90;
        // 王五 a 冰箱 of 乙仓 at 西店's desk; 2 空调 move from 甲仓 to 乙仓.
        at(6, 10);
        const qint64 wholesale =
            sale(1, 0, zhao, west, li, {{aircon, storeB, "2", "180", "0.13"}, {fridge, storeA, "2", "90"}});
        const qint64 lost = sale(0, 0, wang, west, li, {{fridge, storeB, "1", "85"}});
        saved(saveBill(header(2, 1, 1, 0, "allotid", "billdate,opid,billtype,outstoreid,instoreid,departmentid",
                              QStringLiteral("'%1',57,0,%2,%3,%4").arg(day(6, 10)).arg(storeA).arg(storeB).arg(east), 1,
                              1),
                       row("allotdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                           QStringLiteral("%1,2,0,0,0,0").arg(aircon))));

        // 12 June: 王五 brings one 空调 back to 甲仓.
        at(6, 12);
        sale(0, 1, wang, east, zhang,
             {{aircon, storeA, "1", "200", "0", "6.6667", 0,
               firstRow("ss_saledetail", "saledetailid", "saleid", retail)}});

        // 15 June: 王五 pays 300 of his bill of the 5th; a sale left open and one deleted
        // count nowhere.
        at(6, 15);
        settle(0, wang, east, zhang, item(0, 3, retail), "300");
        sale(0, 0, wang, east, zhang, {{aircon, storeA, "1", "200"}}, 0);
        const qint64 gone = sale(0, 0, wang, east, zhang, {{aircon, storeA, "1", "200"}}, 0);
        EXPECT_EQ(simple(AA_NoPassDelBill, {"1", "1", "1", QString::number(gone), "57"}).status, S_OK_);

        // 20 June: 赵六 sends one 冰箱 back, into 甲仓.
        at(6, 20);
        const qint64 fridgeLine =
            acc()
                .scalar("select saledetailid from ss_saledetail where saleid = ? and goodsid = ?", {wholesale, fridge})
                .toLongLong();
        sale(1, 1, zhao, west, li, {{fridge, storeA, "1", "90", "0", "0", 0, fridgeLine}});

        // 25 June: 500 of the receipt of the 1st paid to 海风; 28 June: 王五's bill of the
        // 10th written off as a bad debt.
        at(6, 25);
        settle(1, haifeng, west, li, item(1, 21, receipt), "500");
        at(6, 28);
        EXPECT_EQ(simple(AA_BaddebtAnnul, {"0", "0", QString::number(item(0, 3, lost))}).status, S_OK_);

        // The month's last second: 王五 buys a 冰箱 of 乙仓 at 西店.
        at(6, 30, QTime(23, 59, 59));
        sale(0, 0, wang, west, li, {{fridge, storeB, "1", "85"}});

        // 1 July: a 空调 of 甲仓 sold at 东店 and 2 冰箱 received into 甲仓.
        at(7, 1, QTime(0, 0));
        sale(0, 0, wang, east, zhang, {{aircon, storeA, "1", "200"}});
        purchase(0, east, zhang, {{fridge, storeA, "2", "60"}});
        at(7, 2);
    }

    RowPacket report(const QStringList &request) { return reportRows(request); }
    // The sales (1) and purchase (0) reports of one condition.
    RowPacket trade(int family, int number, const QString &condition)
    {
        return report({QString::number(family), QString::number(number), "", "", condition});
    }
    // The stock in (6) and out (8) lines of one condition.
    RowPacket stockLines(int number, const QString &condition)
    {
        return report({"2", QString::number(number), "", "", condition, "", "", "", ""});
    }
    // The stock summary of the days, of the movements the condition keeps.
    RowPacket summary(const QString &from, const QString &to, const QString &moves)
    {
        return report({"2", "0", from, to, "", moves, "", "", ""});
    }
    RowPacket query(int number, const QString &condition) { return listRows(number, condition); }

    qint64 east = 0, west = 0, zhang = 0, li = 0, eastClerk = 0, wang = 0, zhao = 0, haifeng = 0;
    qint64 storeA = 0, storeB = 0, cash = 0, aircon = 0, fridge = 0;
};

// One slice of the month, as the windows of each family write it.
struct Slice {
    const char *name;
    QString from, to;
    QString sales, purchases, stock; // the slice's condition in each family's words, without the days
    bool audited = false;            // the days are the audits', else the bills'
};

QList<Slice> slicesOf(qint64 storeB, qint64 east, qint64 li)
{
    const QString b = QString::number(storeB), e = QString::number(east), s = QString::number(li);
    return {
        {"the month", "2026-06-01", "2026-06-30", {}, {}, {}},
        {"10 June", "2026-06-10", "2026-06-10", {}, {}, {}},
        {"the last day", "2026-06-30", "2026-06-30", {}, {}, {}},
        {"乙仓", "2026-06-01", "2026-06-30", " and b.storeid=" + b, " and b.storeid=" + b, " and a.storeid=" + b},
        {"东店", "2026-06-01", "2026-06-30", " and a.departmentid=" + e, " and a.departmentid=" + e,
         " and a.departmentid=" + e},
        {"李二", "2026-06-01", "2026-06-30", " and b.salesmanid=" + s, " and a.salesmanid=" + s,
         " and a.salesmanid=" + s},
        {"李二 on 10 June", "2026-06-10", "2026-06-10", " and b.salesmanid=" + s, " and a.salesmanid=" + s,
         " and a.salesmanid=" + s},
        {"audited in the month", "2026-06-01", "2026-06-30", {}, {}, {}, true},
        {"audited on the last day", "2026-06-30", "2026-06-30", {}, {}, {}, true},
        {"东店's audits on 5 June", "2026-06-05", "2026-06-05", " and a.departmentid=" + e, " and a.departmentid=" + e,
         " and a.departmentid=" + e, true},
    };
}

// The goods each sales and purchase report lists are the goods the audits moved, as the
// stock in and out lines list them, and as the summaries by goods count them: for the
// month, a day, a store, a department and a salesman, by the bills' days and by the
// audits', as the administrator reads them;
// and 东店's clerk and 李二 on his own business read in both the figures of their slice.
TEST_P(ReportsAgree, TradeLinesAreTheStockTheirAuditsMoved)
{
    // The four sides' quantities per goods of the slice, held alike in the trade and stock reports.
    auto moved = [&](const Slice &s) {
        const QString period = s.audited ? auditDays(s.from, s.to) : days(s.from, s.to);
        const RowPacket stockOut = stockLines(8, " and a.typeflag=0" + period + s.stock);
        const RowPacket stockIn = stockLines(6, " and a.typeflag=0" + period + s.stock);
        const struct {
            const char *what;
            int family, number, byGoods;
            QString condition, figure;
            const RowPacket &stock;
            QStringList kinds;
        } sides[] = {
            {"sales out", 1, 15, 11, " and a.billtype=0" + period + s.sales, "by_saleoutin_qty", stockOut, kSalesOut},
            {"returns", 1, 16, 13, " and a.billtype=1" + period + s.sales, "by_saleoutin_qty", stockIn, kSalesBack},
            {"receipts", 0, 8, 4, " and a.billtype=0" + period + s.purchases, "by_purchaseoutin_qty", stockIn, kBought},
            {"purchase returns", 0, 9, 6, " and a.billtype=1" + period + s.purchases, "by_purchaseoutin_qty", stockOut,
             kBoughtBack},
        };
        std::string all;
        for (const auto &side : sides) {
            SCOPED_TRACE(side.what);
            const PerGoods lines = perGoods(trade(side.family, side.number, side.condition), "by_goodsno", side.figure);
            EXPECT_EQ(text(lines), text(perGoods(side.stock, "by_goodsno", "by_inout_qty", "by_billtype", side.kinds)));
            EXPECT_EQ(text(perGoods(trade(side.family, side.byGoods, side.condition), "by_name", side.figure)),
                      text(lines));
            all += std::string(side.what) + ": " + text(lines) + "\n";
        }
        // The stock in and out summaries are their lines.
        for (const auto &[summaryNumber, lines] : {std::pair{5, &stockIn}, std::pair{7, &stockOut}}) {
            SCOPED_TRACE(summaryNumber);
            const RowPacket sums = report(
                {"2", QString::number(summaryNumber), "", "", "", " and a.typeflag=0" + period + s.stock, "", "", ""});
            EXPECT_EQ(text(perGoods(sums, "by_name", "by_inout_qty")),
                      text(perGoods(*lines, "by_goodsno", "by_inout_qty")));
        }
        return all;
    };
    const QList<Slice> slices = slicesOf(storeB, east, li);
    QMap<QString, std::string> asAdministrator;
    for (const Slice &s : slices) {
        SCOPED_TRACE(s.name);
        asAdministrator[QString::fromUtf8(s.name)] = moved(s);
    }
    EXPECT_EQ(asAdministrator.value("东店"), "sales out: B2 1; K1 3\nreturns: K1 1\nreceipts: \npurchase returns: \n");
    EXPECT_EQ(asAdministrator.value("李二"),
              "sales out: B2 4; K1 2\nreturns: B2 1\nreceipts: B2 4; K1 8\npurchase returns: K1 1\n");
    const struct {
        const char *who;
        qint64 viewer;
        const char *slice; // what the administrator reads of the viewer's scope
    } viewers[] = {{"东店's clerk", eastClerk, "东店"}, {"李二", li, "李二"}};
    for (const auto &v : viewers) {
        SCOPED_TRACE(v.who);
        actAs(v.viewer);
        EXPECT_EQ(moved(slices.first()), asAdministrator.value(QString::fromUtf8(v.slice)));
    }
}

// The stock summary counts, by the kinds of its type lists, the movements the trade
// reports' bills made, for the month, a day and one store, whoever reads them.
TEST_P(ReportsAgree, TheStockSummaryCountsTheTradeBillsMovements)
{
    const QString b = QString::number(storeB);
    const struct {
        const char *name;
        QString from, to, store, sales, purchases;
    } slices[] = {
        {"the month", "2026-06-01", "2026-06-30", {}, {}, {}},
        {"10 June", "2026-06-10", "2026-06-10", {}, {}, {}},
        {"the last day", "2026-06-30", "2026-06-30", {}, {}, {}},
        {"乙仓", "2026-06-01", "2026-06-30", QStringLiteral(" and (a.storeid=%1 or a.storeid is null)").arg(b),
         " and b.storeid=" + b, " and b.storeid=" + b},
    };
    const struct {
        const char *who;
        qint64 viewer;
        bool administrator;
    } viewers[] = {{"the administrator", 1, true}, {"东店's clerk", eastClerk, false}, {"李二", li, false}};
    for (const auto &v : viewers)
        for (const auto &s : slices) {
            SCOPED_TRACE(std::string(v.who) + ", " + s.name);
            actAs(v.viewer, v.administrator);
            const QString period = days(s.from, s.to);
            const struct {
                const char *what;
                int family, number;
                QString condition, figure;
                QStringList kinds;
                const char *column;
            } sides[] = {
                {"sales out", 1, 11, " and a.billtype=0" + period + s.sales, "by_saleoutin_qty", kSalesOut,
                 "by_curout_qty"},
                {"returns", 1, 13, " and a.billtype=1" + period + s.sales, "by_saleoutin_qty", kSalesBack,
                 "by_curin_qty"},
                {"receipts", 0, 4, " and a.billtype=0" + period + s.purchases, "by_purchaseoutin_qty", kBought,
                 "by_curin_qty"},
                {"purchase returns", 0, 6, " and a.billtype=1" + period + s.purchases, "by_purchaseoutin_qty",
                 kBoughtBack, "by_curout_qty"},
            };
            for (const auto &side : sides) {
                SCOPED_TRACE(side.what);
                const RowPacket moved =
                    summary(s.from, s.to, s.store + QStringLiteral(" and a.typeflag=0") + typeCondition(side.kinds));
                EXPECT_EQ(text(perGoods(moved, "by_name", QString::fromLatin1(side.column))),
                          text(perGoods(trade(side.family, side.number, side.condition), "by_name", side.figure)));
            }
        }
}

// A period's closing stock is the next one's opening, for every store and for one, and a
// day's closing the next day's opening; the closing stock up to today is what the goods
// list, the stock by store and the distribution show.
TEST_P(ReportsAgree, EachClosingIsTheNextOpeningAndTheStockTheListsShow)
{
    const QString a = QString::number(storeA), b = QString::number(storeB);
    auto figures = [](const RowPacket &p, const char *qty, const char *amt) {
        QStringList out;
        // A goods moved in the other period only has a row of nothing here.
        for (int r = 0; r < p.rows.size(); ++r)
            if (const Decimal q = dec(p, r, QString::fromLatin1(qty)), a = dec(p, r, QString::fromLatin1(amt));
                !q.isZero() || !a.isZero())
                out << p.value(r, "by_name").toString() + ' ' + q.rounded(2).toString() + '/' + a.rounded(2).toString();
        return out.join("; ").toStdString();
    };
    const struct {
        const char *name;
        QString moves;
    } scopes[] = {{"every store", " and a.typeflag=0"},
                  {"甲仓", QStringLiteral(" and (a.storeid=%1 or a.storeid is null) and a.typeflag=0").arg(a)},
                  {"乙仓", QStringLiteral(" and (a.storeid=%1 or a.storeid is null) and a.typeflag=0").arg(b)},
                  {"sales only", " and a.typeflag=0" + typeCondition(kSalesOut + kSalesBack)}};
    const struct {
        QString from, to, nextFrom, nextTo;
    } periods[] = {{"2026-06-01", "2026-06-30", "2026-07-01", "2026-07-31"},
                   {"2026-06-01", "2026-06-10", "2026-06-11", "2026-06-11"},
                   {"2026-06-10", "2026-06-10", "2026-06-11", "2026-06-30"},
                   {"2026-05-01", "2026-05-31", "2026-06-01", "2026-06-01"}};
    // 东店's clerk and 李二 on his own business read the movements of their bills only.
    const struct {
        const char *who;
        qint64 viewer;
        bool administrator;
    } viewers[] = {{"the administrator", 1, true}, {"东店's clerk", eastClerk, false}, {"李二", li, false}};
    for (const auto &v : viewers)
        for (const auto &s : scopes)
            for (const auto &p : periods) {
                SCOPED_TRACE(QStringLiteral("%1 to %2").arg(p.from, p.to).toStdString() + ", " + s.name + ", " + v.who);
                actAs(v.viewer, v.administrator);
                const RowPacket closing = summary(p.from, p.to, s.moves),
                                opening = summary(p.nextFrom, p.nextTo, s.moves);
                EXPECT_EQ(figures(closing, "by_end_qty", "by_end_amt"),
                          figures(opening, "by_start_qty", "by_start_amt"));
            }
    actAs(1, true);

    EXPECT_EQ(stock::check(acc()), QStringList());
    EXPECT_EQ(livestest::storeProblems(acc()), QStringList());

    // Up to today: the goods list's stock and value, the stock by store, the distribution.
    const RowPacket now = summary("2026-07-01", "2026-07-02", " and a.typeflag=0");
    PerGoods qty = perGoods(now, "by_name", "by_end_qty"), value = perGoods(now, "by_name", "by_end_amt");
    ASSERT_EQ(text(qty), "B2 8; K1 12");
    const RowPacket goods = query(43, " 1=1");
    EXPECT_EQ(text(perGoods(goods, "tablecode", "goodstock")), text(qty));
    EXPECT_EQ(text(perGoods(goods, "tablecode", "by_total")), text(value));
    const RowPacket byStore = query(116, " 1=1");
    EXPECT_EQ(text(perGoods(byStore, "by_goodsno", "stock")), text(qty));
    EXPECT_EQ(text(perGoods(byStore, "by_goodsno", "by_total")), text(value));
    for (const qint64 store : {storeA, storeB}) {
        SCOPED_TRACE(store);
        const RowPacket one =
            summary("2026-07-01", "2026-07-02",
                    QStringLiteral(" and (a.storeid=%1 or a.storeid is null) and a.typeflag=0").arg(store));
        EXPECT_EQ(text(perGoods(query(116, QStringLiteral(" a.storeid=%1").arg(store)), "by_goodsno", "stock")),
                  text(perGoods(one, "by_name", "by_end_qty")));
        const RowPacket spread = report({"2", "2", "", "", "", "", "", "", ""});
        const QString column = store == storeA ? QStringLiteral("甲仓") : QStringLiteral("乙仓");
        EXPECT_EQ(text(perGoods(spread, "by_name", column)), text(perGoods(one, "by_name", "by_end_qty")));
    }
}

// The sales figures of the month, of a day, of a department and of a salesman: the out
// summary less the returns' is the day report's, every ranking's and the lines' behind
// them, and its amount and profit the turnover's of sales; 东店's clerk and 李二 on his
// own business read in all of them the figures of their slice.
TEST_P(ReportsAgree, SalesReportsAgreeForTheMonthADayADepartmentAndASalesman)
{
    const QString e = QString::number(east), s = QString::number(li);
    struct Case {
        const char *name;
        QString from, to;
        QString lines, ranked; // the slice in the summaries' words (b the line) and in the day reports' (a)
        bool byDay;            // the day report and the turnover can be asked for it
        qint64 department = 0; // of the single product's analysis, for a month
        bool month = false;
        bool audited = false; // the days are the audits' (the day report has none), else the bills'
    };
    const Case slices[] = {
        {"the month", "2026-06-01", "2026-06-30", {}, {}, true, 0, true},
        {"10 June", "2026-06-10", "2026-06-10", {}, {}, true},
        {"the last day", "2026-06-30", "2026-06-30", {}, {}, true},
        {"东店", "2026-06-01", "2026-06-30", " and a.departmentid=" + e, " and a.departmentid=" + e, true, east, true},
        {"李二", "2026-06-01", "2026-06-30", " and b.salesmanid=" + s, " and a.salesmanid=" + s, false},
        {"audited in the month", "2026-06-01", "2026-06-30", {}, {}, false, 0, false, true},
        {"audited on the last day", "2026-06-30", "2026-06-30", {}, {}, false, 0, false, true},
        {"东店's audits", "2026-06-01", "2026-06-30", " and a.departmentid=" + e, " and a.departmentid=" + e, false, 0,
         false, true},
    };
    auto figures = [](const RowPacket &p, const QString &prefix) {
        return QStringLiteral("qty %1 amt %2 total %3 profit %4")
            .arg(total(p, prefix + "qty").rounded(2).toString(), total(p, prefix + "amt").rounded(2).toString(),
                 total(p, prefix + "total").rounded(2).toString(), total(p, prefix + "profit").rounded(2).toString())
            .toStdString();
    };
    // The slice's sales out and returns, held alike in every report that shows them.
    auto sales = [&](const Case &c) {
        const QString period = c.audited ? auditDays(c.from, c.to) : days(c.from, c.to);
        const RowPacket out = trade(1, 11, " and a.billtype=0" + period + c.lines);
        const RowPacket back = trade(1, 13, " and a.billtype=1" + period + c.lines);
        const std::string outText = figures(out, "by_saleoutin_"), backText = figures(back, "by_saleoutin_");
        auto net = [&](const char *f) {
            return (total(out, "by_saleoutin_" + QString::fromLatin1(f)) -
                    total(back, "by_saleoutin_" + QString::fromLatin1(f)))
                .rounded(2)
                .toString();
        };
        const std::string netText = QStringLiteral("qty %1 amt %2 total %3 profit %4")
                                        .arg(net("qty"), net("amt"), net("total"), net("profit"))
                                        .toStdString();
        EXPECT_EQ(figures(trade(1, 12, " and a.billtype=0" + period + c.lines), "by_saleoutin_"), outText);
        EXPECT_EQ(figures(trade(1, 14, " and a.billtype=1" + period + c.lines), "by_saleoutin_"), backText);
        EXPECT_EQ(figures(trade(1, 15, " and a.billtype=0" + period + c.lines), "by_saleoutin_"), outText);
        EXPECT_EQ(figures(trade(1, 16, " and a.billtype=1" + period + c.lines), "by_saleoutin_"), backText);

        const QString ranked = period + c.ranked;
        for (const int ranking : {4, 5, 6, 7, 8, 9, 10}) {
            SCOPED_TRACE(ranking);
            const RowPacket rows = report({"1", QString::number(ranking), "", "", ranked, ranked});
            EXPECT_EQ(figures(rows, "by_saleout_"), outText);
            EXPECT_EQ(figures(rows, "by_salein_"), backText);
            EXPECT_EQ(figures(rows, "by_total_"), netText);
        }
        EXPECT_EQ(figures(report({"1", "17", "", "", ranked}), "by_saleoutin_"), netText);
        if (c.byDay) {
            const RowPacket dayRows = report({"1", "0", c.from, c.to, c.ranked});
            EXPECT_EQ(figures(dayRows, "by_saleout_"), outText);
            EXPECT_EQ(figures(dayRows, "by_salein_"), backText);
            EXPECT_EQ(figures(dayRows, "by_total_"), netText);
            const RowPacket turnover = report({"4", "0", c.from, c.to, c.ranked});
            EXPECT_EQ(total(turnover, "by_sale_amt").rounded(2).toString(), net("amt"));
            EXPECT_EQ(total(turnover, "by_sale_profit").rounded(2).toString(), net("profit"));
            const QString billed = QStringLiteral(" and a.by_billdate>='%1' and a.by_billdate<='%2'").arg(c.from, c.to);
            const RowPacket bills = report({"4", "3", "", "", billed + c.ranked + " and a.by_line=0"});
            EXPECT_EQ(total(bills, "by_amt").rounded(2).toString(), net("amt"));
            EXPECT_EQ(total(bills, "by_profit").rounded(2).toString(), net("profit"));
        }
        if (c.audited) {
            const RowPacket turnover = report({"4", "4", c.from, c.to, c.ranked});
            EXPECT_EQ(total(turnover, "by_sale_amt").rounded(2).toString(), net("amt"));
            EXPECT_EQ(total(turnover, "by_sale_profit").rounded(2).toString(), net("profit"));
            const QString audits = QStringLiteral(" and a.by_billdate>='%1' and a.by_billdate<='%2'").arg(c.from, c.to);
            const RowPacket bills = report({"4", "6", "", "", audits + c.ranked + " and a.by_line=0"});
            EXPECT_EQ(total(bills, "by_amt").rounded(2).toString(), net("amt"));
        }
        if (c.month) {
            const RowPacket months = report({"1", "1", "20266", "20267", c.ranked});
            EXPECT_EQ(figures(months, "by_total_"), netText);
            const RowPacket turnover = report({"4", "1", "20266", "20267", c.ranked});
            EXPECT_EQ(total(turnover, "by_sale_amt").rounded(2).toString(), net("amt"));
            // June's column of each product's year: its sales out and returns.
            for (int r = 0; r < out.rows.size(); ++r) {
                const QString goods = out.value(r, "by_id").toString();
                SCOPED_TRACE(goods.toStdString());
                const RowPacket year = report({"1", "23", "2026", goods, "0", QString::number(c.department)});
                const RowPacket goodsBack =
                    trade(1, 13, " and a.billtype=1" + period + c.lines + " and b.goodsid=" + goods);
                const struct {
                    int row;
                    Decimal want;
                } cells[] = {{0, dec(out, r, "by_saleoutin_qty")},
                             {1, dec(out, r, "by_saleoutin_total")},
                             {2, total(goodsBack, "by_saleoutin_qty")},
                             {3, total(goodsBack, "by_saleoutin_total")}};
                for (const auto &cell : cells)
                    EXPECT_EQ(dec(year, cell.row, "by_month6").rounded(2).toString(), cell.want.rounded(2).toString())
                        << year.value(cell.row, "by_flag").toString().toStdString();
            }
        }
        return "out " + outText + ", back " + backText;
    };
    QMap<QString, std::string> asAdministrator;
    for (const Case &c : slices) {
        SCOPED_TRACE(c.name);
        asAdministrator[QString::fromUtf8(c.name)] = sales(c);
    }
    // 东店's: 3 空调 at 200 and the gift out at the cost of the stores they left (甲仓's 100
    // and 乙仓's 50, not the goods' averages of 1770 / 17 and 52 when the sale was saved),
    // one 空调 back at the cost it left at.
    EXPECT_EQ(asAdministrator.value("东店"), "out qty 4 amt 600 total 600 profit 250, back qty 1 amt 200 total 200 "
                                             "profit 100");

    // The salesman's row of the ranking is his slice.
    const QString month = days("2026-06-01", "2026-06-30");
    const RowPacket salesmen = report({"1", "10", "", "", month, month});
    for (int r = 0; r < salesmen.rows.size(); ++r) {
        const QString who = salesmen.value(r, "by_id").toString();
        SCOPED_TRACE(who.toStdString());
        const QString cond = month + " and b.salesmanid=" + who;
        const Decimal want = total(trade(1, 11, " and a.billtype=0" + cond), "by_saleoutin_total") -
                             total(trade(1, 13, " and a.billtype=1" + cond), "by_saleoutin_total");
        EXPECT_EQ(dec(salesmen, r, "by_total_total").rounded(2).toString(), want.rounded(2).toString());
    }
    EXPECT_EQ(salesmen.rows.size(), 2);

    const struct {
        const char *who;
        qint64 viewer;
        const char *slice; // what the administrator reads of the viewer's scope
    } viewers[] = {{"东店's clerk", eastClerk, "东店"}, {"李二", li, "李二"}};
    for (const auto &v : viewers) {
        SCOPED_TRACE(v.who);
        actAs(v.viewer);
        EXPECT_EQ(sales(slices[0]), asAdministrator.value(QString::fromUtf8(v.slice)));
    }
}

// What the partners owe: the statement of a partner's side over the month or one day
// lists what the sales and purchase lines of its bills came to, less the bills' discount;
// what it shows settled of the month's items is what the month's receipts and payments
// of the partner settled; and what it leaves open up to today, but for the item written
// off, is the ageing report's total, the partner list's ar or ap and its open items'.
TEST_P(ReportsAgree, DebtsAgreeInTheStatementTheLinesTheCashReportsAndTheAgeing)
{
    const struct {
        const char *name;
        qint64 partner;
        int side;
        int family, number; // the lines of the bills that post the side's items
        const char *partnerColumn;
    } sides[] = {
        {"王五's sales", wang, 0, 1, 15, "customerid"},      {"王五's returns", wang, 1, 1, 16, "customerid"},
        {"赵六's sales", zhao, 0, 1, 15, "customerid"},      {"赵六's returns", zhao, 1, 1, 16, "customerid"},
        {"海风's receipts", haifeng, 1, 0, 8, "providerid"}, {"海风's returns", haifeng, 0, 0, 9, "providerid"},
    };
    const std::pair<const char *, const char *> periods[] = {{"2026-06-01", "2026-06-30"},
                                                             {"2026-06-05", "2026-06-05"},
                                                             {"2026-06-10", "2026-06-10"},
                                                             {"2026-06-30", "2026-06-30"}};
    auto money = [](const Decimal &d) { return d.rounded(2).toString(); };
    for (const auto &s : sides) {
        const QString partner = QString::number(s.partner), side = QString::number(s.side);
        for (const auto &[from, to] : periods) {
            SCOPED_TRACE(std::string(s.name) + " " + from + " to " + to);
            const QString billtype = s.number == 16 || s.number == 9 ? QStringLiteral("1") : QStringLiteral("0");
            const RowPacket lines =
                trade(s.family, s.number,
                      " and a.billtype=" + billtype + days(QString::fromLatin1(from), QString::fromLatin1(to)) +
                          QStringLiteral(" and a.%1=%2").arg(QString::fromLatin1(s.partnerColumn), partner));
            QMap<qint64, Decimal> bills;
            for (int r = 0; r < lines.rows.size(); ++r)
                bills[lines.value(r, "by_id").toLongLong()] +=
                    dec(lines, r, s.family == 1 ? "by_saleoutin_total" : "by_purchaseoutin_total");
            Decimal owed;
            for (auto it = bills.cbegin(); it != bills.cend(); ++it)
                owed +=
                    it.value() - (s.family == 1 ? Decimal::fromVariant(acc().scalar(
                                                      "select discamount from ss_sale where saleid = ?", {it.key()}))
                                                : Decimal());
            const RowPacket statement =
                report({"3", "9", QString::fromLatin1(from), QString::fromLatin1(to), partner, side});
            EXPECT_EQ(statement.rows.size(), bills.size());
            EXPECT_EQ(money(total(statement, "by_totalamount")), money(owed));
        }
        // The month's items settled by the month's cash bills of the partner.
        SCOPED_TRACE(s.name);
        const RowPacket month = report({"3", "9", "2026-06-01", "2026-06-30", partner, side});
        const RowPacket cashBills = report({"3", "2", "", "",
                                            QStringLiteral(" and a.billtype=%1 and a.companyid=%2").arg(side, partner) +
                                                " and a.billdate>='2026-06-01' and a.billdate<='2026-06-30 23:59:59'"});
        EXPECT_EQ(money(total(month, "by_referamount")), money(total(cashBills, "by_inout_should")));
    }
    EXPECT_EQ(
        money(total(report({"3", "9", "2026-06-01", "2026-06-30", QString::number(wang), "0"}), "by_referamount")),
        "300");

    // Today: the statement of every day less the item written off, the ageing, the partner
    // list and its open items. 王五 owes 580 less 300 of the 5th, 85 of the 30th and 200 of
    // July (his 85 of the 10th written off); we owe 海风 1300 of May, 1100 less 500 of the
    // 1st and 120 of July.
    const RowPacket ageing = report({"3", "7", "2026-07-02", "", ""});
    EXPECT_EQ(money(Decimal::fromVariant(acc().scalar("select ar from aa_company where companyid = ?", {wang}))),
              "565");
    EXPECT_EQ(money(Decimal::fromVariant(acc().scalar("select ap from aa_company where companyid = ?", {haifeng}))),
              "2020");
    for (const qint64 partner : {wang, zhao, haifeng}) {
        SCOPED_TRACE(partner);
        const QString id = QString::number(partner);
        const RowPacket listed = query(57, " a.companyid=" + id);
        ASSERT_EQ(listed.rows.size(), 1);
        int row = -1;
        for (int r = 0; r < ageing.rows.size(); ++r)
            if (ageing.value(r, "by_id").toLongLong() == partner)
                row = r;
        ASSERT_GE(row, 0);
        for (const int side : {0, 1}) {
            SCOPED_TRACE(side);
            const QString sideText = QString::number(side);
            const Decimal open =
                total(report({"3", "9", "2000-01-01", "2026-07-02", id, sideText}), "by_shouldamount") -
                total(query(58, " a.companyid=" + id + " and a.billtype=" + sideText + " and a.baddebt=1"),
                      "by_shouldamount");
            EXPECT_EQ(money(dec(ageing, row, side == 0 ? "by_artotal" : "by_aptotal")), money(open));
            EXPECT_EQ(money(dec(listed, 0, side == 0 ? "ar" : "ap")), money(open));
            EXPECT_EQ(money(total(query(58, " a.companyid=" + id + " and a.billtype=" + sideText + " and a.baddebt=0"),
                                  "by_shouldamount")),
                      money(open));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ReportsAgree, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
