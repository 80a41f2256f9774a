// SPDX-License-Identifier: GPL-3.0-or-later
// The ageing report, its detail and the reconciliation statement (RE_AllReport family 3,
// numbers 7, 8 and 9) on both backends over items posted and settled through the
// open-item ledger: the open parts per partner split by age at the bucket edges, the
// cut-off day included, items settled or written off by the cut-off or dated after it
// left out, items settled or written off since open on it, a name with an apostrophe,
// the detail adding up to its row, the statement of one side settled or not, the
// operator's scope, and requests refused before anything is read.
#include "common/protocol.h"
#include "platform/db/transaction.h"
#include "server/core/openitems.h"
#include "server/core/testing/methodtest.h"
#include "server/tests/step_count.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using openitems::Side;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The browse codes of the windows that send these reports: 应收应付帐龄表 and 应收应付对帐表.
const QStringList kReportWindows = {"2505902", "2505802"};

const QDate kCutoff(2026, 6, 20);

class CashAgeing : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(kCutoff, QTime(10, 0)));
        jia = acc().insert("insert into aa_company (tablecode, name, namecode, customer) values ('C1', '客户甲', "
                           "'khj', 1)",
                           {}, "companyid");
        oneil = acc().insert("insert into aa_company (tablecode, name, provider) values ('P1', 'O''Neil', 1)", {},
                             "companyid");
        own = operatorWith(QStringList{"2700202"} + kReportWindows);
        // 客户甲's receivables by age on the cut-off: 0 days (late on the day), 30, 31, 1096;
        // one dated after the cut-off; one half settled; one written off; one settled whole.
        post(Side::Receivable, 3, 1, jia, "2026-06-20 18:30:00", "100");
        post(Side::Receivable, 3, 2, jia, "2026-05-21 09:00:00", "200");
        post(Side::Receivable, 4, 3, jia, "2026-05-20 09:00:00", "300", "0", own);
        post(Side::Receivable, 11, 4, jia, "2023-06-20 09:00:00", "400");
        post(Side::Receivable, 3, 5, jia, "2026-06-21 09:00:00", "500");
        settled = post(Side::Receivable, 4, 6, jia, "2026-03-01 09:00:00", "600");
        writtenOff = post(Side::Receivable, 4, 7, jia, "2026-03-01 09:00:00", "700");
        post(Side::Receivable, 3, 8, jia, "2026-06-01 09:00:00", "800", "800");
        // What we owe 客户甲 and O'Neil.
        post(Side::Payable, 23, 9, jia, "2026-04-01 09:00:00", "50");
        post(Side::Payable, 21, 10, oneil, "2025-06-24 09:00:00", "90");
        db::Transaction tx(acc());
        openitems::Ledger l(acc(), {-1, QDateTime(kCutoff, QTime(10, 0))});
        EXPECT_EQ(l.counteract(settled, Decimal::parse(QStringLiteral("250"))), QString());
        // Written off in April, before every cut-off the tests ask for.
        EXPECT_EQ(openitems::Ledger(acc(), {-1, QDateTime(QDate(2026, 4, 1), QTime(10, 0))}).writeOff(writtenOff, true),
                  QString());
        tx.commit();
    }

    qint64 post(Side side, int kind, qint64 source, qint64 partner, const char *date, const char *total,
                const char *paid = "0", qint64 maker = -1)
    {
        db::Transaction tx(acc());
        openitems::Ledger l(acc(), {maker, QDateTime(kCutoff, QTime(10, 0))});
        const QString why = l.post({.side = side,
                                    .chargeType = kind,
                                    .sourceId = source,
                                    .partnerId = partner,
                                    .code = QStringLiteral("B%1").arg(source),
                                    .date = QDateTime::fromString(QString::fromLatin1(date), "yyyy-MM-dd HH:mm:ss"),
                                    .total = Decimal::parse(QString::fromLatin1(total)),
                                    .paid = Decimal::parse(QString::fromLatin1(paid))});
        EXPECT_EQ(why, QString());
        tx.commit();
        return count("select counteractid from ac_counteract where billtype = ? and chargetype = ? and referbillid = ?",
                     {int(side), kind, source});
    }

    RowPacket report(const QStringList &request, qint32 *status = nullptr)
    {
        return reportRows(QStringList{"3"} + request, status);
    }
    static double num(const RowPacket &rows, int row, const QString &field)
    {
        return rows.value(row, field).toDouble();
    }
    static QStringList codes(const RowPacket &rows, const QString &field) { return columnTexts(rows, field); }

    qint64 jia = 0, oneil = 0, own = 0, settled = 0, writtenOff = 0;
};

TEST_P(CashAgeing, TheAgeingSplitsWhatIsOpenOnTheCutoffByAge)
{
    const RowPacket rows = report({"7", "2026-06-20"});
    ASSERT_EQ(codes(rows, "by_name"), (QStringList{"C1", "P1"}));
    EXPECT_EQ(rows.value(0, "by_id").toLongLong(), jia);
    EXPECT_EQ(rows.value(0, "by_company").toString(), "客户甲");
    // 100 + 200 + 300 + 400 + the 350 left of 600; the payable 50.
    const struct {
        const char *field;
        double jia, oneil;
    } cases[] = {
        {"by_artotal", 1350, 0}, {"by_aptotal", 50, 90}, {"by_ar1", 300, 0}, {"by_ar2", 300, 0}, {"by_ap3", 50, 0},
        {"by_ar4", 350, 0},      {"by_ar5", 0, 0},       {"by_ap6", 0, 90},  {"by_ar7", 0, 0},   {"by_ar8", 400, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_DOUBLE_EQ(num(rows, 0, QString::fromLatin1(c.field)), c.jia);
        EXPECT_DOUBLE_EQ(num(rows, 1, QString::fromLatin1(c.field)), c.oneil);
    }

    // A day earlier the item of the cut-off day is not there and every age is one less:
    // 31 days is 30, 1096 is 1095, 361 is 360.
    const RowPacket before = report({"7", "2026-06-19"});
    ASSERT_EQ(before.rows.size(), 2);
    const struct {
        int row;
        const char *field;
        double amount;
    } edges[] = {{0, "by_artotal", 1250}, {0, "by_ar1", 500}, {0, "by_ar2", 0}, {0, "by_ar7", 400},
                 {0, "by_ar8", 0},        {1, "by_ap5", 90},  {1, "by_ap6", 0}};
    for (const auto &e : edges) {
        SCOPED_TRACE(e.field);
        EXPECT_DOUBLE_EQ(num(before, e.row, QString::fromLatin1(e.field)), e.amount);
    }

    // The name as the window sends it, its apostrophe doubled; the initials find too.
    EXPECT_EQ(codes(report({"7", "2026-06-20", "", "O''Neil"}), "by_name"), QStringList{"P1"});
    EXPECT_EQ(codes(report({"7", "2026-06-20", "", "kh"}), "by_name"), QStringList{"C1"});
    EXPECT_TRUE(report({"7", "2026-06-20", "", "x' or 1=1 --"}).rows.isEmpty());
}

TEST_P(CashAgeing, TheDetailAddsUpToItsRowAndTheStatementListsOneSide)
{
    const QString condition = QStringLiteral(" and a.by_billdate<='2026-06-20' and a.companyid=%1").arg(jia);
    const RowPacket items = report({"8", "", "", condition});
    EXPECT_EQ(codes(items, "billcode"), (QStringList{"B4", "B6", "B9", "B3", "B2", "B1"}));
    double ar = 0, ap = 0;
    for (int r = 0; r < items.rows.size(); ++r)
        (items.value(r, "billtype").toInt() == 0 ? ar : ap) += num(items, r, "by_shouldamount");
    EXPECT_DOUBLE_EQ(ar, 1350);
    EXPECT_DOUBLE_EQ(ap, 50);
    const int b6 = codes(items, "billcode").indexOf("B6");
    EXPECT_EQ(items.value(b6, "by_billtype").toString(), "批发出库");
    EXPECT_EQ(items.value(b6, "chargetype").toInt(), 4);
    EXPECT_EQ(items.value(b6, "referbillid").toLongLong(), 6);
    EXPECT_DOUBLE_EQ(num(items, b6, "referamount"), 250);

    // Receivables of 客户甲 in March to June, settled or not, written off too.
    const RowPacket ar6 = report({"9", "2026-03-01", "2026-06-20", QString::number(jia), "0"});
    EXPECT_EQ(codes(ar6, "by_billcode"), (QStringList{"B6", "B7", "B3", "B2", "B8", "B1"}));
    EXPECT_DOUBLE_EQ(num(ar6, 4, "by_referamount"), 800);
    EXPECT_DOUBLE_EQ(num(ar6, 4, "by_shouldamount"), 0);
    EXPECT_EQ(codes(report({"9", "2026-03-01", "2026-06-20", QString::number(jia), "1"}), "by_billcode"),
              QStringList{"B9"});
    EXPECT_TRUE(report({"9", "2026-06-20", "2026-03-01", QString::number(jia), "0"}).rows.isEmpty());
}

// On a cut-off day an item is open by what the audited cash bills dated after the day
// settled of it, in the report and in its detail given the day; a bill not audited
// settles nothing.
TEST_P(CashAgeing, WhatWasSettledAfterTheCutoffIsOpenOnIt)
{
    const qint64 item = post(Side::Receivable, 3, 20, jia, "2026-05-01 09:00:00", "1000");
    const auto settle = [&](const char *day, int state, const char *amount) {
        const qint64 cash = acc().insert("insert into ac_cash (billcode, billdate, billtype, billstate) "
                                         "values ('K', ?, 0, ?)",
                                         {QString::fromLatin1(day) + " 00:00:00", state}, "cashid");
        acc().exec("insert into ac_cashdetail (cashid, counteractid, amount) values (?, ?, ?)",
                   {cash, item, QString::fromLatin1(amount)});
        if (state != 1)
            return;
        db::Transaction tx(acc());
        openitems::Ledger l(acc(), {-1, QDateTime(kCutoff, QTime(10, 0))});
        EXPECT_EQ(l.counteract(item, Decimal::parse(QString::fromLatin1(amount))), QString());
        tx.commit();
    };
    settle("2026-06-10", 1, "400");
    settle("2026-06-25", 1, "600"); // settled whole after the cut-off
    settle("2026-06-15", 0, "100");
    ASSERT_EQ(count("select billstate from ac_counteract where counteractid = ?", {item}), 1);

    // 1350 and 1250 without the item (TheAgeingSplitsWhatIsOpenOnTheCutoffByAge).
    const struct {
        const char *cutoff;
        double total, bucket2, settled;
    } cases[] = {{"2026-06-20", 1350 + 600, 300 + 600, 400}, {"2026-06-05", 1250 + 1000, 0, 0}};
    const QString condition = QStringLiteral(" and a.companyid=%1 and a.referbillid=20").arg(jia);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cutoff);
        const RowPacket rows = report({"7", QString::fromLatin1(c.cutoff)});
        ASSERT_EQ(codes(rows, "by_name").value(0), "C1");
        EXPECT_DOUBLE_EQ(num(rows, 0, "by_artotal"), c.total);
        if (c.bucket2 > 0)
            EXPECT_DOUBLE_EQ(num(rows, 0, "by_ar2"), c.bucket2);
        const RowPacket items = report({"8", QString::fromLatin1(c.cutoff), "", condition});
        ASSERT_EQ(items.rows.size(), 1);
        EXPECT_DOUBLE_EQ(num(items, 0, "referamount"), c.settled);
        EXPECT_DOUBLE_EQ(num(items, 0, "by_shouldamount"), 1000 - c.settled);
    }
    // Today, and without a day: settled, not listed.
    EXPECT_TRUE(report({"8", "2026-06-30", "", condition}).rows.isEmpty());
    EXPECT_TRUE(report({"8", "", "", condition}).rows.isEmpty());
}

// On a cut-off day an item written off after the day was still owed on it, in the report
// and in its detail given the day; one written off on the day or before is not. A
// write-off taken back holds no day, and a second one takes its own. A write-off made
// before the server kept the day (none stored) counts at every cut-off.
TEST_P(CashAgeing, WhatWasWrittenOffAfterTheCutoffIsOpenOnIt)
{
    const qint64 yi =
        acc().insert("insert into aa_company (tablecode, name, customer) values ('C2', '客户乙', 1)", {}, "companyid");
    const auto writeOff = [&](qint64 item, const char *action, QDate day, QTime time = QTime(9, 0)) {
        fx->clock().set(QDateTime(day, time));
        ASSERT_EQ(simple(AA_BaddebtAnnul, {action, "0", QString::number(item)}).status, S_OK_)
            << fx->errorLogLines().join('\n').toStdString();
    };
    const char *day = "2026-05-01 09:00:00";
    const qint64 after = post(Side::Receivable, 3, 101, yi, day, "1000");
    const qint64 before = post(Side::Receivable, 3, 102, yi, day, "2000");
    const qint64 again = post(Side::Receivable, 3, 103, yi, day, "4000");
    const qint64 onTheDay = post(Side::Receivable, 3, 104, yi, day, "8000");
    const qint64 undated = post(Side::Receivable, 3, 105, yi, day, "16000");
    writeOff(before, "0", QDate(2026, 6, 10));
    writeOff(again, "0", QDate(2026, 6, 10));
    writeOff(again, "1", QDate(2026, 6, 12));
    EXPECT_TRUE(acc().scalar("select baddebtdate from ac_counteract where counteractid = ?", {again}).isNull());
    writeOff(onTheDay, "0", kCutoff, QTime(18, 0));
    writeOff(undated, "0", QDate(2026, 5, 2));
    acc().exec("update ac_counteract set baddebtdate = null where counteractid = ?", {undated});
    writeOff(after, "0", QDate(2026, 6, 25));
    writeOff(again, "0", QDate(2026, 6, 25));
    fx->clock().set(QDateTime(QDate(2026, 6, 30), QTime(10, 0)));

    const struct {
        const char *cutoff;
        double total;
        QStringList listed;
    } cases[] = {
        {"2026-06-09", 15000, {"B101", "B102", "B103", "B104"}},
        {"2026-06-20", 5000, {"B101", "B103"}},
        {"2026-06-24", 5000, {"B101", "B103"}},
        {"2026-06-25", 0, {}},
    };
    const QString condition = QStringLiteral(" and a.companyid=%1").arg(yi);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cutoff);
        const RowPacket rows = report({"7", QString::fromLatin1(c.cutoff), "", "客户乙"});
        if (c.listed.isEmpty()) {
            EXPECT_TRUE(rows.rows.isEmpty());
        } else {
            ASSERT_EQ(codes(rows, "by_name"), QStringList{"C2"});
            EXPECT_DOUBLE_EQ(num(rows, 0, "by_artotal"), c.total);
            EXPECT_DOUBLE_EQ(num(rows, 0, "by_ar2"), c.total); // 39 to 54 days old
        }
        const RowPacket items = report({"8", QString::fromLatin1(c.cutoff), "", condition});
        EXPECT_EQ(codes(items, "billcode"), c.listed);
        double open = 0;
        for (int r = 0; r < items.rows.size(); ++r)
            open += num(items, r, "by_shouldamount");
        EXPECT_DOUBLE_EQ(open, c.total);
    }
    // Without a day: as the items stand, all written off.
    EXPECT_TRUE(report({"8", "", "", condition}).rows.isEmpty());
}

// Ages are whole days across month ends and the leap day: the 29th of February 2024 is
// 30 days old on the 30th of March and 31 on the 31st; the 31st of January is 30 days
// old on the 1st of March; the 1st of March 2021 is 1095 days old on the 29th of
// February 2024 and 1096 on the next day; the 31st of January is 89 days old on the
// 29th of April. A payable of the partner ages beside them.
TEST_P(CashAgeing, AgesCountWholeDaysAcrossMonthEndsAndTheLeapDay)
{
    const qint64 leap = acc().insert("insert into aa_company (tablecode, name, customer) values ('L1', '闰年客户', 1)",
                                     {}, "companyid");
    post(Side::Receivable, 3, 31, leap, "2024-02-29 23:00:00", "1");
    post(Side::Receivable, 3, 32, leap, "2024-01-31 08:00:00", "10");
    post(Side::Receivable, 3, 33, leap, "2021-03-01 12:00:00", "100");
    post(Side::Payable, 21, 34, leap, "2024-02-29 09:00:00", "1000");
    const struct {
        const char *cutoff;
        double ar1, ar2, ar3, ar7, ar8, ap1, ap2;
    } cases[] = {
        {"2024-02-29", 11, 0, 0, 100, 0, 1000, 0}, {"2024-03-01", 11, 0, 0, 0, 100, 1000, 0},
        {"2024-03-02", 1, 10, 0, 0, 100, 1000, 0}, {"2024-03-30", 1, 10, 0, 0, 100, 1000, 0},
        {"2024-03-31", 0, 11, 0, 0, 100, 0, 1000}, {"2024-04-29", 0, 1, 10, 0, 100, 0, 1000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cutoff);
        const RowPacket rows = report({"7", QString::fromLatin1(c.cutoff), "", "闰年"});
        ASSERT_EQ(codes(rows, "by_name"), QStringList{"L1"});
        EXPECT_DOUBLE_EQ(num(rows, 0, "by_ar1"), c.ar1);
        EXPECT_DOUBLE_EQ(num(rows, 0, "by_ar2"), c.ar2);
        EXPECT_DOUBLE_EQ(num(rows, 0, "by_ar3"), c.ar3);
        EXPECT_DOUBLE_EQ(num(rows, 0, "by_ar7"), c.ar7);
        EXPECT_DOUBLE_EQ(num(rows, 0, "by_ar8"), c.ar8);
        EXPECT_DOUBLE_EQ(num(rows, 0, "by_ap1"), c.ap1);
        EXPECT_DOUBLE_EQ(num(rows, 0, "by_ap2"), c.ap2);
        EXPECT_DOUBLE_EQ(num(rows, 0, "by_artotal"), 111);
        EXPECT_DOUBLE_EQ(num(rows, 0, "by_aptotal"), 1000);
    }
}

// A cash bill settles an item after the cut-off day from the day after it on: one late on
// the day settled it on the day, one at midnight after it did not.
TEST_P(CashAgeing, ACashBillLateOnTheCutoffSettlesOnItOneAtMidnightAfterItDoesNot)
{
    const struct {
        qint64 source;
        const char *paid;
        bool open;
    } cases[] = {{40, "2026-06-20 23:59:59", false}, {41, "2026-06-21 00:00:00", true}};
    for (const auto &c : cases) {
        const qint64 item = post(Side::Receivable, 3, c.source, jia, "2026-06-01 09:00:00", "1000");
        const qint64 cash = acc().insert("insert into ac_cash (billcode, billdate, billtype, billstate) "
                                         "values ('K', ?, 0, 1)",
                                         {QString::fromLatin1(c.paid)}, "cashid");
        acc().exec("insert into ac_cashdetail (cashid, counteractid, amount) values (?, ?, 1000)", {cash, item});
        db::Transaction tx(acc());
        EXPECT_EQ(openitems::Ledger(acc(), {-1, QDateTime(kCutoff, QTime(10, 0))})
                      .counteract(item, Decimal::parse(QStringLiteral("1000"))),
                  QString());
        tx.commit();
    }
    const QString condition = QStringLiteral(" and a.companyid=%1 and a.referbillid in (40, 41)").arg(jia);
    QStringList open;
    for (const auto &c : cases)
        if (c.open)
            open << QStringLiteral("B%1").arg(c.source);
    EXPECT_EQ(codes(report({"8", "2026-06-20", "", condition}), "billcode"), open);
    // 1350 without them (TheAgeingSplitsWhatIsOpenOnTheCutoffByAge).
    EXPECT_DOUBLE_EQ(num(report({"7", "2026-06-20"}), 0, "by_artotal"), 1350 + 1000);
}

// The ageing on a day, its detail and a partner's statement read the items open on the day
// and the partner's items of the days, not every item of the years: 3,000 items of 客户甲
// settled in the years before by cash bills of those years leave their rows and nearly
// their work as they were (on PostgreSQL the rows each read takes, nor every settlement
// line of the years).
TEST_P(CashAgeing, TheReportsOfADayReadItsItemsNotThoseOfTheYearsBefore)
{
    const QStringList requests[] = {
        {"7", "2026-06-20"},
        {"7", "2026-06-05"},
        {"8", "2026-06-05", "", QStringLiteral(" and a.companyid=%1").arg(jia)},
        {"8", "", "", QStringLiteral(" and a.companyid=%1").arg(jia)},
        {"9", "2026-03-01", "2026-06-20", QString::number(jia), "0"},
    };
    const auto read = [&](int i) { return report(requests[i]); };
    expectTheSameRowsInFewSteps(acc(), int(std::size(requests)), read, [&] {
        for (int year = 2020; year <= 2025; ++year) {
            const QDateTime day(QDate(year, 6, 3), QTime(9, 0));
            acc().exec("insert into ac_counteract (billtype, chargetype, billcode, billdate, billstate, companyid, "
                       "referbillid, totalamount, referamount) with recursive n(i) as (select 1 union all select "
                       "i + 1 from n where i < 500) select 0, 3, 'EARLIER', ?, 1, ?, ? + i, 10, 10 from n",
                       {day, jia, year * 1000});
            const qint64 cash =
                acc().insert("insert into ac_cash (billcode, billdate, billtype, billstate, companyid, aramount, "
                             "factaramount) values ('EARLIER', ?, 0, 1, ?, 5000, 5000)",
                             {day.addDays(10), jia}, "cashid");
            acc().exec("insert into ac_cashdetail (cashid, counteractid, amount) select ?, counteractid, 10 from "
                       "ac_counteract where billcode = 'EARLIER' and billdate = ?",
                       {cash, day});
        }
    });
    // PostgreSQL: the items and settlement lines each read takes, as its statistics count
    // them once flushed, beside 700 cash bills after the cut-off days (of a line that
    // settles no item), whose lines a cut-off day reads by their bills, not with a hash of
    // every settlement line of the years.
    if (acc().dialect().isPostgres()) {
        acc().exec("insert into ac_cash (billcode, billdate, billtype, billstate) with recursive n(i) as (select 1 "
                   "union all select i + 1 from n where i < 700) select 'LATER', ?, 0, 1 from n",
                   {QDateTime(QDate(2026, 6, 25), QTime(9, 0))});
        acc().exec("insert into ac_cashdetail (cashid, amount) select cashid, 0 from ac_cash where billcode = 'LATER'");
        for (const char *table : {"ac_cash", "ac_cashdetail", "ac_counteract"})
            acc().exec(QStringLiteral("analyze ") + table);
        const auto rowsRead = [&] {
            acc().exec("select pg_stat_force_next_flush()");
            return acc()
                .scalar("select sum(seq_tup_read + coalesce(idx_tup_fetch, 0)) from pg_stat_user_tables "
                        "where relname in ('ac_counteract', 'ac_cashdetail')")
                .toLongLong();
        };
        for (int i = 0; i < int(std::size(requests)); ++i) {
            SCOPED_TRACE(i);
            const qint64 before = rowsRead();
            EXPECT_FALSE(read(i).rows.isEmpty());
            EXPECT_LT(rowsRead() - before, 2000);
        }
    }
    expectThePlanUses(acc(), "ac_counteract", "select count(*) from ac_counteract a where a.billstate = 0",
                      "ac_counteract_open");
    expectThePlanUses(acc(), "ac_counteract",
                      QStringLiteral("select a.counteractid from ac_counteract a where a.companyid = %1 and "
                                     "a.billtype = 0 and a.billdate >= '2026-03-01' and a.billdate < '2026-06-21' "
                                     "order by a.billdate, a.counteractid")
                          .arg(jia),
                      "ac_counteract_partnerday");
}

// With hundreds of items open, PostgreSQL estimates the items open on a cut-off day by
// hundreds too (within ten times what it finds), so that it joins them to their partners
// by a plan for that many: asked of the computed state and write-off of the day, it
// estimated one and joined every partner to each item. The report counts them all.
TEST_P(CashAgeing, TheItemsOpenOnADayAreEstimatedAsManyAsTheyAre)
{
    acc().exec("insert into ac_counteract (billtype, chargetype, billcode, billdate, billstate, companyid, "
               "referbillid, totalamount, referamount) with recursive n(i) as (select 1 union all select i + 1 "
               "from n where i < 600) select 0, 3, 'OPEN', ?, 0, ?, 5000 + i, 10, 0 from n",
               {QDateTime(QDate(2026, 6, 15), QTime(9, 0)), jia});
    for (const char *cutoff : {"2026-06-20", "2026-06-05"}) {
        SCOPED_TRACE(cutoff);
        EXPECT_DOUBLE_EQ(num(report({"7", QString::fromLatin1(cutoff)}), 0, "by_artotal"),
                         qstrcmp(cutoff, "2026-06-20") == 0 ? 1350 + 6000 : 1250);
    }
    if (!acc().dialect().isPostgres())
        return;
    acc().exec("analyze ac_counteract");
    const QString plans = postgresPlans(acc(), [&] { report({"7", "2026-06-20"}); });
    // The open items' scan: its estimated rows, then those it found.
    static const QRegularExpression scan(
        QStringLiteral("on ac_counteract i .*rows=(\\d+) width=\\d+\\) \\(actual time=\\S+ rows=(\\d+)"));
    qint64 estimated = -1, found = -1;
    for (auto m = scan.globalMatch(plans); m.hasNext();) {
        const QRegularExpressionMatch one = m.next();
        if (one.captured(2).toLongLong() > found) {
            estimated = one.captured(1).toLongLong();
            found = one.captured(2).toLongLong();
        }
    }
    ASSERT_GE(found, 600) << plans.toStdString();
    EXPECT_GE(estimated * 10, found) << plans.toStdString();
}

TEST_P(CashAgeing, AnOperatorUnder2700202SeesTheItemsHeMade)
{
    actAs(own);
    const RowPacket rows = report({"7", "2026-06-20"});
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_DOUBLE_EQ(num(rows, 0, "by_artotal"), 300);
    EXPECT_EQ(codes(report({"8", "", "", QStringLiteral(" and a.companyid=%1").arg(jia)}), "billcode"),
              QStringList{"B3"});
    EXPECT_EQ(codes(report({"9", "2026-01-01", "2026-06-30", QString::number(jia), "0"}), "by_billcode"),
              QStringList{"B3"});
}

TEST_P(CashAgeing, RequestsThatAreNoneAreRefused)
{
    const QStringList refused[] = {
        {"7", "20.6.2026"},
        {"8", "", "", " and a.totalamount>0"},
        {"9", "2026-01-01", "2026-06-30", "1 or 1=1", "0"},
        {"9", "2026-01-01", "2026-06-30", QString::number(1), "2"},
        {"9", "2026-01-01", "", QString::number(1), "0"},
    };
    for (const QStringList &r : refused) {
        SCOPED_TRACE(r.join('|').toStdString());
        qint32 status = S_OK_;
        EXPECT_TRUE(report(r, &status).rows.isEmpty());
        EXPECT_NE(status, S_OK_);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, CashAgeing, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
