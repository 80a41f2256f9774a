// SPDX-License-Identifier: GPL-3.0-or-later
// The filters of the line windows, on both backends: picking the value a summary row
// shows lists exactly the lines that row counts, by the same rule of attribution (a
// sale row's own salesman, else its bill's), and an operator kept to his own bills gets
// no more through a filter than through the summary. The bills are saved through the
// real bill methods.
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

// The browse codes of the sales report windows.
const QStringList kReportCodes = {"2501902", "2502002", "2502102", "2502202", "2501302", "2501402",
                                  "2501502", "2501602", "2501102", "2501202", "2502302", "2502402",
                                  "2500702", "2500802", "2500902", "2501002", "2500302", "2500402",
                                  "2501702", "2501802", "2500502", "2500602", "2502502", "2502602"};

using livestest::kSaleColumns;
using livestest::kSaleRowColumns;

const QString kBilled = QStringLiteral(" and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'");

class LineFilters : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 6, 1), QTime(9, 0)));
        department = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
        zhang = salesmanWith(kReportCodes, QStringLiteral("张一"));
        li = salesmanWith(kReportCodes, QStringLiteral("李二"));
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        goods =
            acc().insert("insert into aa_goods (tablecode, name, costprice) values ('K1', '空调', 60)", {}, "goodsid");
        // 李二's bill: a row of his own (1) and a row added before the bill's salesman was
        // chosen (2, salesman 0).
        sale(0, "2026-06-10", li, {{"1", li}, {"2", 0}});
        // 张一's bill with a row 李二 sold (4): the row's own salesman is his.
        sale(0, "2026-06-11", zhang, {{"4", li}, {"16", zhang}});
        // 李二's return of a row of salesman 0 (8).
        sale(1, "2026-06-12", li, {{"8", 0}});
    }

    struct SaleRow {
        const char *qty;
        qint64 salesman;
    };
    void sale(int billtype, const char *day, qint64 salesman, const QList<SaleRow> &rows)
    {
        QStringList ins;
        for (const SaleRow &r : rows)
            ins << row("saledetailid", kSaleRowColumns,
                       QStringLiteral("%1,%2,%3,100,1,100,0,0,0,0,0,0,0,%4,0,0")
                           .arg(goods)
                           .arg(store)
                           .arg(QString::fromLatin1(r.qty))
                           .arg(r.salesman));
        const Answer a = call(AA_EditBill,
                              {texts(header(1, 1, 1, 0, "saleid", kSaleColumns,
                                            QStringLiteral("%1,0,'%2',1,57,%3,%4,%5,0")
                                                .arg(billtype)
                                                .arg(QString::fromLatin1(day))
                                                .arg(customer)
                                                .arg(salesman)
                                                .arg(department),
                                            int(rows.size()), 1)),
                               texts(ins << QString()), texts({QString()}), texts({QString()}), QVariant()},
                              4);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
    }

    RowPacket report(const QStringList &request) { return reportRows(request); }
    RowPacket report(int family, int number, const QString &condition)
    {
        return report({QString::number(family), QString::number(number), "", "", condition});
    }
    static Decimal sum(const RowPacket &p, const char *field)
    {
        Decimal out;
        for (int r = 0; r < p.rows.size(); ++r)
            out += Decimal::fromVariant(p.value(r, field));
        return out;
    }
    // A field of the ranking row of a salesman (0 when he has none).
    static Decimal rankedOf(const RowPacket &ranking, qint64 salesman, const char *field)
    {
        for (int r = 0; r < ranking.rows.size(); ++r)
            if (ranking.value(r, "by_id").toLongLong() == salesman)
                return Decimal::fromVariant(ranking.value(r, field));
        return Decimal();
    }

    qint64 department = 0, zhang = 0, li = 0, customer = 0, store = 0, goods = 0;
};

// 业务员 of the sales out and return windows, their summaries and the sales rebate lines
// lists the quantity the salesman's row of the ranking by salesman counts: the rows of
// his own, and those of salesman 0 on his bills; not a row another salesman sold on his
// bill. Under 2700202 李二 sees his own bills alone in both.
TEST_P(LineFilters, ASalesmanFilterListsTheLinesHisRankingRowCounts)
{
    const struct {
        int number;
        const char *base, *field, *ranked;
    } windows[] = {
        {15, " and a.billtype=0", "by_saleoutin_qty", "by_saleout_qty"},
        {11, " and a.billtype=0", "by_saleoutin_qty", "by_saleout_qty"},
        {12, " and a.billtype=0", "by_saleoutin_qty", "by_saleout_qty"},
        {16, " and a.billtype=1", "by_saleoutin_qty", "by_salein_qty"},
        {13, " and a.billtype=1", "by_saleoutin_qty", "by_salein_qty"},
        {14, " and a.billtype=1", "by_saleoutin_qty", "by_salein_qty"},
        {20, "", "by_saleoutin_qty", "by_total_qty"},
        {18, "", "by_total_qty", "by_total_qty"},
        {19, "", "by_total_qty", "by_total_qty"},
    };
    acc().exec("insert into xt_authoritydetail (authorityid, tablecode) select authorityid, '2700202' from "
               "aa_staffauthority where staffid = ?",
               {li});
    const struct {
        const char *who;
        qint64 staff;
        bool administrator;
        // What the ranking counts for 张一 and 李二: 出库 and 退货.
        const char *zhangOut, *liOut, *liBack;
    } viewers[] = {{"the administrator", 1, true, "16", "7", "8"}, {"李二 on his own bills", li, false, "0", "3", "8"}};
    for (const auto &v : viewers) {
        SCOPED_TRACE(v.who);
        actAs(v.staff, v.administrator);
        const RowPacket ranking = report({"1", "10", "", "", kBilled, kBilled});
        ASSERT_EQ(rankedOf(ranking, zhang, "by_saleout_qty").toString().toStdString(), v.zhangOut);
        ASSERT_EQ(rankedOf(ranking, li, "by_saleout_qty").toString().toStdString(), v.liOut);
        ASSERT_EQ(rankedOf(ranking, li, "by_salein_qty").toString().toStdString(), v.liBack);
        for (const qint64 salesman : {zhang, li})
            for (const auto &w : windows) {
                const RowPacket lines = report(1, w.number,
                                               QString::fromLatin1(w.base) + kBilled +
                                                   QStringLiteral(" and b.salesmanid=%1").arg(salesman));
                EXPECT_EQ(sum(lines, w.field).toString().toStdString(),
                          rankedOf(ranking, salesman, w.ranked).toString().toStdString())
                    << "report " << w.number << " of salesman " << salesman;
            }
    }
}

// The salesman a condition names inside a subquery of its own is the same salesman, whatever
// the subquery calls its tables.
TEST_P(LineFilters, TheSalesmanNamedInASubqueryIsTheSame)
{
    const RowPacket lines = report(
        1, 15,
        " and a.billtype=0" + kBilled +
            QStringLiteral(" and exists(select 1 from aa_staff x where x.staffid=b.salesmanid and x.name='李二')"));
    EXPECT_EQ(sum(lines, "by_saleoutin_qty").toString().toStdString(), "7");
}

INSTANTIATE_TEST_SUITE_P(Backends, LineFilters, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
