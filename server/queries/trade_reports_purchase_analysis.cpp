// SPDX-License-Identifier: GPL-3.0-or-later
// The purchase month and price analyses (RE_AllReport family 0): per goods, one year's
// purchases month by month (0, 采购月份分析报表) and the last ten purchase prices with the
// lowest, highest and average price (1, 采购价格波动分析). The conditions name a the
// purchase bill, b its goods line, c the maker and f the goods, as the other purchase
// reports' do (trade_reports_purchase.cpp), and pass the gate against those.
//
// Business rules:
// - Only audited bills (billstate 1) count, within the purchase bill list's data scope
//   (his own bills as salesman under 2700202, else his departments' bills).
// - The month analysis takes the year in [2] (its decimal digits; anything else is
//   refused) and reads the bills dated from 1 January of that year up to 1 January of
//   the next. Its figures are the purchases net of returns: a return's quantity,
//   amount (金额, before tax) and 价税合计 (with tax) count negative. by_qtytotal,
//   by_amttotal and by_goodsamttoal are the year's; by_qty1 .. by_goodsamt12 the months'.
// - The price analysis reads receipts only (billtype 0). A line's price is its 价税合计
//   over its quantity (its price when the quantity is 0); by_p1 is the latest line's
//   price (by bill date, bill, line), by_p2 the one before, up to by_p10, null where
//   the goods has fewer lines. by_pmin and by_pmax are the lowest and highest price of
//   all its lines, by_pavg their average weighted by quantity (价税合计 over quantity
//   of all lines; the plain average of the prices when the quantities add up to 0).
//   Every price is rounded to four places, half away from zero. The figures and the
//   latest prices are read at one moment (what another clerk audits meanwhile is in
//   neither).
// - Rows carry by_id, the goods id, and are ordered by goods code.
#include "report_ranges.h"
#include "stock_scopes.h"
#include "trade_reports.h"

#include "platform/db/transaction.h"
#include "server/core/gatecache.h"

#include <QDateTime>
#include <QHash>

namespace {

namespace gate = vendrel::gate;
namespace queries = vendrel::server::queries;
namespace servicerules = vendrel::server::servicerules;
using vendrel::FieldDesc;
using vendrel::FieldType;
using vendrel::RowPacket;
using vendrel::db::Connection;
using vendrel::server::FragmentRefused;

constexpr int kPurchaseFamily = 0;
constexpr int kMonths = 0, kPrices = 1;
constexpr int kPriceCount = 10;

const QString kFrom = QStringLiteral(
    "pp_purchasedetail b join pp_purchase a on a.purchaseid = b.purchaseid join aa_goods f on f.goodsid = b.goodsid "
    "left join aa_company c on c.companyid = a.providerid left join aa_unit u on u.unitid = f.unitid");
const QString kGoods = QStringLiteral("f.goodsid as by_id, f.tablecode as by_name, f.name as by_goodsname, "
                                      "f.goodsmodal as by_goodsmodal, u.name as by_goodsunit");
const QString kByGoods = QStringLiteral(" group by f.goodsid, f.tablecode, f.name, f.goodsmodal, u.name "
                                        "order by f.tablecode, f.goodsid");
// A line's price is shown to four places, as the purchase lines show theirs: 100 for three
// is 33.3333, never the division's every digit.
const QString kPrice =
    QStringLiteral("case when b.qty <> 0 then round(b.goodsamount * 1.0 / b.qty, 4) else b.newprice end");

queries::TradeReport reportOf(int number, const QString &where, const QString &select, const QString &tail)
{
    queries::TradeReport t;
    t.bills.number = number;
    t.bills.where = where;
    t.bills.scopes = queries::stockBillScopes();
    t.relations = queries::billLineRelations(QStringLiteral("pp_purchase"), QStringLiteral("pp_purchasedetail"));
    t.select = select;
    t.from = kFrom;
    t.tail = tail;
    return t;
}

// The year of the month analysis: four digits, or refused.
int yearOf(const QString &text)
{
    bool ok = false;
    const QString t = text.trimmed();
    const int year = t.toInt(&ok);
    if (!ok || t.size() != 4 || year < 1900)
        throw FragmentRefused(QStringLiteral("not a year: ") + t.left(20));
    return year;
}

RowPacket months(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q)
{
    const int year = yearOf(q.dateFrom);
    const QString sign = QStringLiteral("(case when a.billtype = 1 then -1 else 1 end)");
    const QString month = db.dialect().substring(db.dialect().formatDate(QStringLiteral("a.billdate"), 23),
                                                 QStringLiteral("6"), QStringLiteral("2"));
    QString select = kGoods + QStringLiteral(", sum(%1 * b.qty) as by_qtytotal, sum(%1 * b.amount) as by_amttotal, "
                                             "sum(%1 * b.goodsamount) as by_goodsamttoal")
                                  .arg(sign);
    for (int m = 1; m <= 12; ++m) {
        const QString in =
            QStringLiteral("case when %1 = '%2' then %3 * b.").arg(month).arg(m, 2, 10, QLatin1Char('0')).arg(sign);
        select += QStringLiteral(", sum(%1qty else 0 end) as by_qty%2, sum(%1amount else 0 end) as by_amt%2, "
                                 "sum(%1goodsamount else 0 end) as by_goodsamt%2")
                      .arg(in)
                      .arg(m);
    }
    // The bounds are days the server made, written as literals.
    const QString where =
        QStringLiteral("a.billstate = 1 and ") +
        queries::rangeCondition(QStringLiteral("a.billdate"), QDate(year, 1, 1), QDate(year + 1, 1, 1));
    return queries::runTradeReport(db, g, q, reportOf(kMonths, where, select, kByGoods));
}

RowPacket prices(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q)
{
    // The lowest, highest and average prices and the latest ones are read at one moment:
    // a receipt audited by another clerk between the two reads would stand first among
    // the latest prices above a highest price that leaves it out.
    const vendrel::db::OneMoment oneMoment(db);
    const QString receipts = QStringLiteral("a.billstate = 1 and a.billtype = 0");
    RowPacket rows = queries::runTradeReport(
        db, g, q,
        reportOf(kPrices, receipts,
                 kGoods + QStringLiteral(
                              ", min(%1) as by_pmin, max(%1) as by_pmax, case when sum(b.qty) <> 0 then "
                              "round(sum(b.goodsamount) * 1.0 / sum(b.qty), 4) else round(avg(%1), 4) end as by_pavg")
                              .arg(kPrice),
                 kByGoods));
    // The latest prices of each goods under the same condition, the latest first. On
    // PostgreSQL they are ranked in the statement, so that ten lines of each goods cross to
    // the server, not every line of its years (ten years of receipts: 234 ms against 300 ms
    // for all of them). SQLite, in the server's own process, sorts the lines sooner than it
    // ranks them (its window keeps every line first: 884 ms against 702 ms), and the server
    // keeps the first ten of each goods as they come.
    const QString latestFirst = QStringLiteral("a.billdate desc, a.purchaseid desc, b.purchasedetailid desc");
    const QString price = QStringLiteral("f.goodsid as by_id, ") + kPrice + QStringLiteral(" as by_price");
    queries::TradeReport latestLines;
    if (db.dialect().isPostgres()) {
        latestLines = reportOf(kPrices, receipts,
                               price + QStringLiteral(", row_number() over (partition by f.goodsid order by ") +
                                   latestFirst + QStringLiteral(") as by_rank"),
                               QString());
        latestLines.outer = QStringLiteral("select x.by_id, x.by_price from (%1) x where x.by_rank <= ") +
                            QString::number(kPriceCount) + QStringLiteral(" order by x.by_id, x.by_rank");
    } else {
        latestLines = reportOf(kPrices, receipts, price, QStringLiteral(" order by f.goodsid, ") + latestFirst);
    }
    const RowPacket lines = queries::runTradeReport(db, g, q, latestLines);
    QHash<qint64, QVariantList> latest;
    for (const auto &r : lines.rows) {
        QVariantList &l = latest[r.value(0).toLongLong()];
        if (l.size() < kPriceCount)
            l << r.value(1);
    }
    const int idF = rows.fieldIndex(QStringLiteral("by_id"));
    const int first = int(rows.fields.size());
    for (int i = 1; i <= kPriceCount; ++i)
        rows.fields.append(FieldDesc{QStringLiteral("by_p%1").arg(i), FieldType::Decimal, 0});
    for (auto &r : rows.rows) {
        const QVariantList l = latest.value(r.value(idF).toLongLong());
        r.resize(first + kPriceCount);
        for (int i = 0; i < l.size(); ++i)
            r[first + i] = l[i];
    }
    return rows;
}

const servicerules::ReportRegistrar monthReport(kPurchaseFamily, kMonths, months);
const servicerules::ReportRegistrar priceReport(kPurchaseFamily, kPrices, prices);

} // namespace
