// SPDX-License-Identifier: GPL-3.0-or-later
// The delivery reports (RE_AllReport family 7, 0 to 5) and the distribution charts
// (families 5, 6 and 7) on both backends: the delivery figures per day, month,
// customer, shop, logistics company and goods split into 送货 and 拉货, counting only
// audited and finished orders without a cancel reason, each order's amounts once;
// the charts' counts per group (the orders without one as by_id 0); refused days,
// months and fragments with one log line; the order scope of restricted operators; and
// a period that reads the orders of its days only.
#include "step_count.h"

#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The browse codes of the windows that send these reports: the delivery report windows and the distribution charts.
const QStringList kReportWindows = {"2502702", "2502802", "2502902", "2503102", "2503602",
                                    "2503702", "2504202", "2504302", "2504402", "2504502"};

class DeliveryReports : public MethodTest {
protected:
    void prepare() override
    {
        jia = acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        shop = acc().insert("insert into aa_company (name, shop) values ('商场甲', 1)", {}, "companyid");
        carrier = acc().insert("insert into aa_company (name, express) values ('顺达物流', 1)", {}, "companyid");
        service = acc().insert("insert into aa_department (name) values ('售后部')", {}, "departmentid");
        reason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
        fridge = acc().insert("insert into aa_goods (tablecode, name) values ('SP01', '冰箱')", {}, "goodsid");
        washer = acc().insert("insert into aa_goods (tablecode, name) values ('SP02', '洗衣机')", {}, "goodsid");
        own = operatorWith(QStringList{"2700202"} + kReportWindows);
        other = operatorWith(kReportWindows);
        // E1: 送货 finished late on 5 June, two goods rows (2 + 1 out, 1 back), 10 / 20 / 100.
        const qint64 e1 = order(0, 2, "2026-06-05 16:30:00", jia, service, 0, own);
        line(e1, fridge, 2, 1);
        line(e1, washer, 1, 0);
        // E2: 拉货 in audit on 5 June, without customer: 3 in, 10 / 20.
        line(order(1, 1, "2026-06-05 09:00:00", 0, 0, 0, other), fridge, 0, 3);
        // E3: 送货 finished on 31 May.
        line(order(0, 2, "2026-05-31 09:00:00", jia, 0, 0, own), fridge, 5, 0);
        // Cancelled (in audit with its reason, and passed to 20) and in dispatch: in no figure.
        line(order(0, 1, "2026-06-05 10:00:00", jia, service, reason, own), fridge, 9, 0);
        order(0, 20, "2026-06-06 10:00:00", jia, service, reason, own);
        order(1, 20, "2026-06-06 11:00:00", jia, service, 0, own);
        order(0, 0, "2026-06-05 11:00:00", jia, service, 0, own);
    }

    qint64 order(int type, int state, const char *billdate, qint64 customer, qint64 department, qint64 cancel,
                 qint64 salesman)
    {
        const auto orNull = [](qint64 id) { return id > 0 ? QVariant(id) : QVariant(); };
        return acc().insert(
            "insert into ex_express (billcode, billtype, billstate, billdate, customerid, shopid, deliveryid, "
            "departmentid, cancelid, salesmanid, shopamount, deliveryamount, replaceamount) "
            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 10, 20, ?)",
            {QStringLiteral("PS%1").arg(++m_orders), type, state, billdate, orNull(customer),
             orNull(customer > 0 ? shop : 0), orNull(customer > 0 ? carrier : 0), orNull(department), orNull(cancel),
             salesman, type == 0 ? 100 : 0},
            "expressid");
    }
    void line(qint64 id, qint64 goods, int out, int in)
    {
        acc().insert("insert into ex_expressdetail (expressid, goodsid, qty, outqty, inqty) values (?, ?, ?, ?, ?)",
                     {id, goods, qMax(out, in), out, in}, "expressdetailid");
    }

    RowPacket report(int family, int number, const QString &from, const QString &to, const QString &condition,
                     qint32 *status = nullptr)
    {
        fx->session().queryClt = RowPacket();
        const qint32 st =
            call(RE_AllReport, {texts({QString::number(family), QString::number(number), from, to, condition, "", ""})},
                 kNoResult)
                .status;
        if (status)
            *status = st;
        else
            EXPECT_EQ(st, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt;
    }
    // Each row as its first column and the given figures ("2026-06-05:3/1/10/100|3/0/10").
    static QStringList figures(const RowPacket &rows)
    {
        const auto n = [&](int i, const char *f) {
            return QString::number(rows.value(i, QString::fromLatin1(f)).toDouble());
        };
        QStringList out;
        for (int i = 0; i < rows.rows.size(); ++i)
            out << rows.value(i, rows.fields.value(0).name).toString().left(10) + QLatin1Char(':') +
                       QStringList{n(i, "by_delivery_outqty"), n(i, "by_delivery_inqty"), n(i, "by_delivery_shopamt"),
                                   n(i, "by_delivery_amt"), n(i, "by_delivery_replaceamt")}
                           .join('/') +
                       QLatin1Char('|') +
                       QStringList{n(i, "by_pull_inqty"), n(i, "by_pull_outqty"), n(i, "by_pull_shopamt"),
                                   n(i, "by_pull_amt"), n(i, "by_pull_replaceamt")}
                           .join('/');
        return out;
    }
    // Each group as its name, id flag and the named field, sorted by code point.
    static QStringList groups(const RowPacket &rows, const char *field)
    {
        QStringList got;
        for (int i = 0; i < rows.rows.size(); ++i)
            got << rows.value(i, QStringLiteral("by_name")).toString() +
                       (rows.value(i, QStringLiteral("by_id")).toLongLong() > 0 ? "#" : "") + QLatin1Char('=') +
                       QString::number(rows.value(i, QString::fromLatin1(field)).toDouble());
        std::sort(got.begin(), got.end());
        return got;
    }

    qint64 jia = 0, shop = 0, carrier = 0, service = 0, reason = 0, fridge = 0, washer = 0, own = 0, other = 0;

private:
    int m_orders = 0;
};

TEST_P(DeliveryReports, DaysAndMonthsSumTheCountedOrdersSplitByKind)
{
    struct Case {
        int number;
        const char *from, *to;
        QString condition;
        QStringList rows;
    };
    const QString e1 = "3/1/10/20/100|0/0/0/0/0", e2 = "0/0/0/0/0|3/0/10/20/0";
    const auto both = [&](const char *day) { return QString::fromLatin1(day) + ":3/1/10/20/100|3/0/10/20/0"; };
    const Case cases[] = {
        {0, "2026-06-01", "2026-06-30", "", {both("2026-06-05")}}, // whatever the time of day
        {0, "2026-05-31", "2026-06-05", "", {"2026-05-31:5/0/10/20/100|0/0/0/0/0", both("2026-06-05")}},
        {0, "2026-06-06", "2026-06-30", "", {}},
        {0, "2026-06-01", "2026-06-30", " and a.departmentid=" + QString::number(service), {"2026-06-05:" + e1}},
        {0, "2026-06-01", "2026-06-30", " and a.billtype=1", {"2026-06-05:" + e2}},
        {1, "20265", "20267", "", {"202605:5/0/10/20/100|0/0/0/0/0", "202606:3/1/10/20/100|3/0/10/20/0"}},
        {1, "20266", "20267", "", {"202606:3/1/10/20/100|3/0/10/20/0"}},
        {1, "202512", "20265", "", {}}, // to April: the bound is excluded
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2..%3 %4").arg(c.number).arg(c.from, c.to, c.condition).toStdString());
        EXPECT_EQ(figures(report(7, c.number, c.from, c.to, c.condition)), c.rows);
    }
}

TEST_P(DeliveryReports, SummariesGroupByPartyOrGoodsAndCountEachOrdersAmountsOnce)
{
    const QString june = QStringLiteral(" and convert(varchar,a.billdate,23)>='2026-06-01' and "
                                        "convert(varchar,a.billdate,23)<='2026-06-30'");
    struct Case {
        int number;
        QString condition;
        const char *field;
        QStringList rows;
    };
    const Case cases[] = {
        {2, june, "by_delivery_replaceamt", {"=0", "客户甲#=100"}}, // E2 has no customer
        {2, "", "by_delivery_outqty", {"=0", "客户甲#=8"}},
        {3, june, "by_pull_shopamt", {"=10", "商场甲#=0"}},
        {4, june, "by_delivery_amt", {"=0", "顺达物流#=20"}},
        {5, june, "by_delivery_outqty", {"SP01#=2", "SP02#=1"}},
        {5, june, "by_pull_inqty", {"SP01#=3", "SP02#=0"}},
        {5, june, "by_delivery_shopamt", {"SP01#=0", "SP02#=0"}}, // amounts belong to whole orders
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2 %3").arg(c.number).arg(c.condition, QString::fromLatin1(c.field)).toStdString());
        EXPECT_EQ(groups(report(7, c.number, "", "", c.condition), c.field), c.rows);
    }
    // The orders without a customer come first on both backends.
    EXPECT_EQ(report(7, 2, "", "", june).value(0, QStringLiteral("by_id")).toLongLong(), 0);
    const RowPacket goods = report(7, 5, "", "", june);
    ASSERT_EQ(goods.rows.size(), 2);
    EXPECT_EQ(goods.value(0, QStringLiteral("by_goodsname")).toString(), "冰箱");
    EXPECT_EQ(goods.value(0, QStringLiteral("by_id")).toLongLong(), fridge);
}

TEST_P(DeliveryReports, ChartsCountTheOrdersOfTheirStateByGroup)
{
    const qint64 haier = acc().insert("insert into aa_brand (name) values ('海尔')", {}, "brandid");
    const qint64 mode = acc().insert("insert into aa_installmode (name) values ('上门')", {}, "installmodeid");
    const auto repair = [&](int state, qint64 brand, const QVariant &trouble, qint64 cancel, int type) {
        acc().insert("insert into rp_repair (billcode, billstate, billdate, brandid, trouble, cancelid, billtype) "
                     "values ('WX', ?, '2026-06-05 09:00:00', ?, ?, ?, ?)",
                     {state, brand > 0 ? QVariant(brand) : QVariant(), trouble, cancel, type}, "repairid");
    };
    repair(4, haier, "不制冷", 0, 0);
    repair(4, haier, "不制冷", 0, 1);
    repair(4, 0, "", 0, 1);
    repair(4, 0, QVariant(), 0, 3);
    repair(20, haier, QVariant(), reason, 0);
    repair(20, haier, QVariant(), 0, 0);
    acc().insert("insert into is_install (billcode, billstate, billdate, installmodeid, billtype, cancelid) values "
                 "('AZ', 3, '2026-06-05 09:00:00', ?, 2, 0)",
                 {mode}, "installid");
    struct Case {
        int family, number;
        QString condition;
        QStringList rows;
    };
    const Case cases[] = {
        {5, 7, "", {"无=2", "海尔#=2"}},
        {5, 9, " and a.brandid=" + QString::number(haier), {"不制冷=2"}},
        {5, 10, " and a.brandid is null", {"其它=2"}}, // null and empty troubles alike
        {5, 12, "", {"保内#=2", "保外=1", "免费#=1"}},
        {5, 13, "", {"客户取消#=1", "无=1"}},
        {6, 7, "", {"上门#=1"}},
        {6, 8, "", {"免费#=1"}},
        {6, 9, "", {}},
        {7, 7, "", {"客户取消#=1", "无=1"}}, // the passed cancels; the one still in audit is state 1
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2 %3").arg(c.family).arg(c.number).arg(c.condition).toStdString());
        EXPECT_EQ(groups(report(c.family, c.number, "", "", c.condition), "by_count"), c.rows);
    }
    // The category's by_id is the bill type itself.
    const RowPacket types = report(5, 12, "", "", " and a.billtype=3");
    ASSERT_EQ(types.rows.size(), 1);
    EXPECT_EQ(types.value(0, QStringLiteral("by_id")).toLongLong(), 3);
}

TEST_P(DeliveryReports, RefusesBadDaysMonthsAndFragmentsWithOneLogLine)
{
    struct Case {
        int family, number;
        const char *from, *to;
        QString condition;
    };
    const Case cases[] = {
        {7, 0, "2026-13-01", "2026-06-30", ""},
        {7, 0, "2026-06-30", "2026-06-01", ""},
        {7, 0, "", "", ""},
        {7, 1, "202605", "20267", ""}, // a month of one digit has no leading zero
        {7, 1, "20267", "20267", ""},
        {7, 2, "", "", " and a.nosuchcolumn=1"},
        {7, 2, "", "", " and 1=1; delete from ex_express"},
        {7, 5, "", "", " and y.name='x'"}, // the goods are no alias of the condition
        {5, 13, "", "", " and b.name='x'"},
    };
    const qint64 orders = count("select count(*) from ex_express");
    for (const Case &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1/%2 %3 %4 %5").arg(c.family).arg(c.number).arg(c.from, c.to, c.condition).toStdString());
        const int logs = logLines();
        qint32 st = 0;
        const RowPacket rows = report(c.family, c.number, c.from, c.to, c.condition, &st);
        EXPECT_NE(st, S_OK_);
        EXPECT_TRUE(rows.rows.isEmpty());
        EXPECT_EQ(logLines(), logs + 1);
    }
    EXPECT_EQ(count("select count(*) from ex_express"), orders);
}

TEST_P(DeliveryReports, RestrictedOperatorsSeeTheOrdersOfTheirScope)
{
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {other, service});
    struct Case {
        qint64 who;
        QStringList rows;
    };
    // own (2700202): his orders E1 and E3; other: the department's E1 only.
    for (const Case &c : {Case{own, {"客户甲#=8"}}, Case{other, {"客户甲#=3"}}}) {
        SCOPED_TRACE(c.who);
        actAs(c.who);
        EXPECT_EQ(groups(report(7, 2, "", "", ""), "by_delivery_outqty"), c.rows);
        EXPECT_EQ(groups(report(7, 7, "", "", ""), "by_count"), (QStringList{"客户取消#=1", "无=1"}))
            << "both cancels are his and of 售后部";
    }
}

// The days, the months and the summaries of a period read the orders of its days and
// their goods rows: six years of older finished orders (on 3 June, each with a goods row)
// add few steps on SQLite, and every report answers the same rows.
TEST_P(DeliveryReports, APeriodReadsOnlyTheOrdersOfItsDays)
{
    const QString june = QStringLiteral(" and convert(varchar,a.billdate,23)>='2026-06-01' and "
                                        "convert(varchar,a.billdate,23)<='2026-06-30'");
    struct Read {
        int number;
        const char *from, *to;
        QString condition;
    };
    const Read reads[] = {
        {0, "2026-06-01", "2026-06-30", ""},
        {1, "20266", "20267", ""},
        {2, "", "", june},
        {3, "", "", june},
        {4, "", "", june},
        {5, "", "", june + " and a.departmentid=" + QString::number(service)},
    };
    expectTheSameRowsInFewSteps(
        acc(), int(std::size(reads)),
        [&](int i) {
            SCOPED_TRACE(reads[i].number);
            return report(7, reads[i].number, reads[i].from, reads[i].to, reads[i].condition);
        },
        [&] {
            for (int year = 2020; year <= 2025; ++year)
                acc().exec("insert into ex_express (billcode, billtype, billstate, billdate, customerid, shopid, "
                           "deliveryid, departmentid, salesmanid, shopamount, deliveryamount) with recursive n(i) as "
                           "(select 1 union all select i + 1 from n where i < 500) select 'OLD', 0, 2, ?, ?, ?, ?, ?, "
                           "?, 10, 20 from n",
                           {QDateTime(QDate(year, 6, 3), QTime(9, 0)), jia, shop, carrier, service, own});
            acc().exec("insert into ex_expressdetail (expressid, goodsid, qty, outqty, inqty) select expressid, ?, 1, "
                       "1, 0 from ex_express where billcode = 'OLD'",
                       {fridge});
        });
}

INSTANTIATE_TEST_SUITE_P(Backends, DeliveryReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
