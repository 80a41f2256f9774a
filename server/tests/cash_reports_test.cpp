// SPDX-License-Identifier: GPL-3.0-or-later
// The cash reports (RE_AllReport family 3) on both backends over receipts and payments
// saved and audited through the real cash bill save: received and paid per day and per
// month, the sums per partner, department, method and account, the bills one row each,
// the journal with its running account balance (read at one moment), condition
// fragments, refused fragments, days and months, and the data scope of restricted
// operators; a period of audit days reads the bills of its days only.
#include "bill_fixture.h"
#include "ledger_figures.h"
#include "one_moment.h"
#include "schema_step.h"
#include "step_count.h"

using namespace billtest;

namespace {

// The browse codes of the windows that send these reports: the cash report windows.
const QStringList kReportWindows = {"2505202", "2505302", "2505402", "2505502", "2505602", "2505702", "2506302"};

class CashReports : public BillFixture {
protected:
    void prepare() override
    {
        BillFixture::prepare();
        jia = acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        yi = acc().insert("insert into aa_company (name, provider) values ('厂商乙', 1)", {}, "companyid");
        finance = acc().insert("insert into aa_department (name) values ('财务部')", {}, "departmentid");
        cash = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        bank = acc().insert("insert into aa_chargeaccount (name) values ('银行')", {}, "chargeaccountid");
        own = salesmanWith(QStringList{"2700202"} + kReportWindows);
        // R1: 5 June, a receipt of 100 less 10 from 客户甲 into 现金, 财务部, salesman own,
        // audited 6 June at 10:00.
        r1 = bill(0, "2026-06-05", jia, cash, "100", "10", finance, own, QDateTime(QDate(2026, 6, 6), QTime(10, 0)));
        // P1: 5 June, a payment of 50 to 厂商乙 from 现金, audited 7 June.
        p1 = bill(1, "2026-06-05", yi, cash, "50", "0", 0, 0, QDateTime(QDate(2026, 6, 7), QTime(9, 0)));
        // R2: 31 May, 30 from 客户甲 into 银行, salesman own, audited with R1 (the later bill).
        r2 = bill(0, "2026-05-31", jia, bank, "30", "0", 0, own, QDateTime(QDate(2026, 6, 6), QTime(10, 0)));
        // Saved only: in no report.
        bill(0, "2026-06-10", jia, cash, "20", "0", 0, 0, QDateTime());
    }

    // A receipt (kind 0, 其它收款) or payment (1, 其它付款), audited at `audited` unless null.
    qint64 bill(int kind, const char *day, qint64 partner, qint64 account, const char *amount, const char *discount,
                qint64 department, qint64 salesman, const QDateTime &audited)
    {
        if (audited.isValid())
            fx->clock().set(audited);
        QStringList cols = {"billtype",   "chargetype", "billdate",       kind == 0 ? "aramount" : "apamount",
                            "discamount", "companyid",  "chargeaccountid"};
        QStringList vals = {
            QString::number(kind),    kind == 0 ? "2" : "5",   QStringLiteral("'%1'").arg(day), amount, discount,
            QString::number(partner), QString::number(account)};
        if (department > 0)
            cols << "departmentid", vals << QString::number(department);
        if (salesman > 0)
            cols << "salesmanid", vals << QString::number(salesman);
        const QStringList head = {
            "3",  QString::number(kind),         "1", "0", "cashid", cols.join(','), vals.join(','), "0", "0", "0",
            "12", audited.isValid() ? "1" : "0", ""};
        const Answer a = save(head);
        EXPECT_EQ(a.status, S_OK_) << dump().toStdString();
        return a.result.value(2).toLongLong();
    }

    RowPacket report(int number, const QString &from, const QString &to, const QString &condition,
                     const QString &condition2 = {}, qint32 *status = nullptr)
    {
        fx->session().queryClt = RowPacket();
        const qint32 st =
            call(RE_AllReport, {texts({"3", QString::number(number), from, to, condition, condition2, ""})}, kNoResult)
                .status;
        if (status)
            *status = st;
        else
            EXPECT_EQ(st, S_OK_) << dump().toStdString();
        return fx->session().queryClt;
    }
    // Each row as its first column and the named fields ("2026-06-05=90/50").
    static QStringList figures(const RowPacket &rows, const QStringList &fields)
    {
        QStringList out;
        for (int i = 0; i < rows.rows.size(); ++i) {
            QStringList values;
            for (const QString &f : fields)
                values << QString::number(rows.value(i, f).toDouble());
            out << rows.value(i, rows.fields.value(0).name).toString().left(10) + QLatin1Char('=') +
                       values.join(QLatin1Char('/'));
        }
        return out;
    }
    // A pair of bills of the amount saved and audited at `audited` by AC_EditBill: an
    // account transfer (mode 1) from one account to another, or an offsetting (mode 0)
    // of an open receivable and payable of 客户甲 through the first account.
    void pair(int mode, const QString &amount, qint64 from, qint64 to, const QDateTime &audited)
    {
        fx->clock().set(audited);
        const QString day = audited.date().toString(QStringLiteral("yyyy-MM-dd"));
        QStringList receiptCols = {"billtype", "chargetype", "billdate", "aramount", "chargeaccountid"};
        QStringList paymentCols = {"billtype", "chargetype", "billdate", "apamount", "chargeaccountid"};
        QString receipt = QStringLiteral("0,6,'%1',%2,%3").arg(day, amount).arg(to);
        QString payment = QStringLiteral("1,7,'%1',%2,%3").arg(day, amount).arg(from);
        QStringList rows;
        if (mode == 0) {
            receiptCols << "companyid", paymentCols << "companyid";
            receipt = QStringLiteral("0,0,'%1',%2,%3,%4").arg(day, amount).arg(from).arg(jia);
            payment = QStringLiteral("1,3,'%1',%2,%3,%4").arg(day, amount).arg(from).arg(jia);
            for (int side : {0, 1})
                rows << QStringLiteral("counteractid,amount")
                     << QStringLiteral("%1,%2").arg(item(side, amount)).arg(amount) << QStringLiteral("cashdetailid=0")
                     << QString() << QStringLiteral("cashdetailid");
        }
        const Answer a =
            call(AC_EditBill,
                 {texts({QString::number(mode), "cashid", receiptCols.join(','), receipt, paymentCols.join(','),
                         payment, mode == 0 ? "1" : "0", mode == 0 ? "1" : "0", "12", "1", ""}),
                  texts(rows << QString()), QVariant()},
                 2);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
    }
    // An open item of 客户甲 posted through the ledger: side 0 receivable, 1 payable.
    qint64 item(int side, const QString &total)
    {
        static int source = 0;
        const int kind = side == 0 ? 11 : 25;
        const ProcResult r = callProcedure(QStringLiteral("ac_postitem"), acc(),
                                           ProcArgs()
                                               .integer(QStringLiteral("@iSide"), side)
                                               .integer(QStringLiteral("@iChargetype"), kind)
                                               .integer(QStringLiteral("@iSourceid"), ++source)
                                               .integer(QStringLiteral("@iCompanyid"), jia)
                                               .text(QStringLiteral("@strTotal"), total, 30),
                                           QString(), nullptr, nullptr);
        EXPECT_EQ(r.ret, 0) << r.message.toStdString();
        return acc()
            .scalar("select counteractid from ac_counteract where chargetype = ? and referbillid = ?", {kind, source})
            .toLongLong();
    }
    // Every cell of every row.
    static QStringList cells(const RowPacket &rows)
    {
        QStringList out;
        for (const auto &r : rows.rows) {
            QStringList values;
            for (const QVariant &v : r)
                values << v.toString();
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }
    static QList<qint64> ids(const RowPacket &rows) { return columnIds(rows, "by_id"); }

    qint64 jia = 0, yi = 0, finance = 0, cash = 0, bank = 0, own = 0, r1 = 0, p1 = 0, r2 = 0;
};

TEST_P(CashReports, DaysAndMonthsSumTheAuditedReceiptsAndPayments)
{
    const QStringList all = {"by_in_should", "by_in_disc",  "by_in_fact",  "by_out_should",
                             "by_out_disc",  "by_out_fact", "by_total_amt"};
    struct Case {
        int number;
        const char *from, *to;
        QString condition;
        QStringList rows;
    };
    const Case cases[] = {
        {0, "2026-06-01", "2026-06-30", "", {"2026-06-05=100/10/90/50/0/50/40"}},
        {0, "2026-05-31", "2026-06-05", "", {"2026-05-31=30/0/30/0/0/0/30", "2026-06-05=100/10/90/50/0/50/40"}},
        {0, "2026-06-06", "2026-06-30", "", {}},
        {0,
         "2026-05-01",
         "2026-06-30",
         " and a.chargeaccountid=" + QString::number(bank),
         {"2026-05-31=30/0/30/0/0/0/30"}},
        {0,
         "2026-05-01",
         "2026-06-30",
         " and exists(select 1 from aa_company x where a.companyid=x.companyid and (x.name like '%乙%' or "
         "x.namecode like '%乙%')) and a.hedgingflag=0",
         {"2026-06-05=0/0/0/50/0/50/-50"}},
        {1, "20265", "20267", "", {"202605=30/0/30/0/0/0/30", "202606=100/10/90/50/0/50/40"}},
        {1, "20266", "20267", " and a.departmentid=" + QString::number(finance), {"202606=100/10/90/0/0/0/90"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2..%3 %4").arg(c.number).arg(c.from, c.to, c.condition).toStdString());
        EXPECT_EQ(figures(report(c.number, c.from, c.to, c.condition), all), c.rows);
    }
}

// Money as the cents it is on both backends: SQLite sums reals as binary fractions
// (0.1 and 0.2 made 0.30000000000000004, a day that received and paid 0.3 netted
// 5.6e-17, shown so in the grid), and a column typed by its first row's whole sum
// (100) carried the later rows' cents to the client cut to whole numbers.
TEST_P(CashReports, DaySumsAreExactToTheCentAndKeepTheirCentsOnTheWire)
{
    bill(0, "2026-07-01", jia, cash, "100", "0", 0, 0, QDateTime(QDate(2026, 7, 1), QTime(9, 0)));
    bill(0, "2026-07-02", jia, cash, "0.1", "0", 0, 0, QDateTime(QDate(2026, 7, 2), QTime(9, 0)));
    bill(0, "2026-07-02", jia, cash, "0.2", "0", 0, 0, QDateTime(QDate(2026, 7, 2), QTime(9, 1)));
    bill(1, "2026-07-02", yi, cash, "0.3", "0", 0, 0, QDateTime(QDate(2026, 7, 2), QTime(9, 2)));
    struct Case {
        int number;
        const char *from, *to;
        int row;
    };
    for (const Case &c : {Case{0, "2026-07-01", "2026-07-31", 1}, Case{1, "20266", "20268", 1}}) {
        SCOPED_TRACE(c.number);
        // As the client reads it: through the packet's wire form.
        const std::optional<RowPacket> sent = RowPacket::fromCbor(report(c.number, c.from, c.to, "").toCbor());
        ASSERT_TRUE(sent.has_value());
        ASSERT_EQ(sent->rows.size(), 2);
        const auto at = [&](const char *f) { return sent->value(c.row, QString::fromLatin1(f)).toDouble(); };
        EXPECT_EQ(at("by_in_should"), c.number == 0 ? 0.3 : 100.3);
        EXPECT_EQ(at("by_in_fact"), c.number == 0 ? 0.3 : 100.3);
        EXPECT_EQ(at("by_out_fact"), 0.3);
        EXPECT_EQ(at("by_total_amt"), c.number == 0 ? 0.0 : 100.0);
        EXPECT_FALSE(std::signbit(at("by_total_amt")));
    }
}

// A range holds its first and its last day whole, and nothing of the days around them,
// also for bills whose date carries a time of day; the last day a picker offers bounds
// nothing.
TEST_P(CashReports, ARangeHoldsItsFirstAndLastDaysWhole)
{
    bill(0, "2026-08-31 23:59:59", jia, cash, "1", "0", 0, 0, QDateTime(QDate(2026, 9, 1), QTime(9, 0)));
    bill(0, "2026-09-01 00:00:00", jia, cash, "2", "0", 0, 0, QDateTime(QDate(2026, 9, 1), QTime(9, 0)));
    bill(0, "2026-09-30 23:59:59", jia, cash, "4", "0", 0, 0, QDateTime(QDate(2026, 10, 1), QTime(9, 0)));
    bill(0, "2026-10-01 00:00:00", jia, cash, "8", "0", 0, 0, QDateTime(QDate(2026, 10, 1), QTime(9, 0)));
    struct Case {
        int number;
        const char *from, *to;
        QStringList rows;
    };
    const Case cases[] = {
        {0, "2026-09-01", "2026-09-30", {"2026-09-01=2", "2026-09-30=4"}},
        {0, "2026-08-31", "2026-08-31", {"2026-08-31=1"}},
        {0, "2026-10-01", "9999-12-31", {"2026-10-01=8"}},
        {1, "20269", "202610", {"202609=6"}},
        {1, "20268", "20269", {"202608=1"}},
        {1, "202610", "202611", {"202610=8"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2..%3").arg(c.number).arg(c.from, c.to).toStdString());
        EXPECT_EQ(figures(report(c.number, c.from, c.to, ""), {"by_in_fact"}), c.rows);
    }
}

TEST_P(CashReports, GroupsAndBillRowsOfOneDirection)
{
    const QStringList amounts = {"by_inout_should", "by_inout_disc", "by_inout_fact"};
    struct Case {
        int number;
        QString condition;
        QStringList rows; // by_name=amounts
    };
    const Case cases[] = {
        {2, " and a.billtype=0", {"客户甲=130/10/120"}},
        {2, " and a.billtype=1", {"厂商乙=50/0/50"}},
        {3, " and a.billtype=0", {"=30/0/30", "财务部=100/10/90"}}, // R2 has no department
        {5, " and a.billtype=0", {"现金=100/10/90", "银行=30/0/30"}},
        {5,
         " and a.billtype=0 and (d.name like '%甲%' or d.namecode like '%甲%' or d.fullname like '%甲%')",
         {"现金=100/10/90", "银行=30/0/30"}},
        {2, " and a.billtype=0 and convert(varchar,a.empdate,23)>='2026-06-07'", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.number).arg(c.condition).toStdString());
        const RowPacket rows = report(c.number, "", "", c.condition);
        QStringList got;
        for (int i = 0; i < rows.rows.size(); ++i)
            got << rows.value(i, QStringLiteral("by_name")).toString() + QLatin1Char('=') +
                       figures(rows, amounts).value(i).section(QLatin1Char('='), 1);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.rows);
    }
    // by_id is the group's id, 0 for the bills without one; it narrows the bills (6).
    QList<qint64> departments = ids(report(3, "", "", " and a.billtype=0"));
    std::sort(departments.begin(), departments.end());
    EXPECT_EQ(departments, (QList<qint64>{0, finance}));
    EXPECT_EQ(ids(report(3, "", "", " and a.billtype=0")).value(0), 0) << "the bills without one first on both backends";
    EXPECT_EQ(ids(report(6, "", "", " and a.billtype=0 and a.departmentid is null")), QList<qint64>{r2});
    EXPECT_EQ(ids(report(6, "", "", " and a.billtype=0")), (QList<qint64>{r2, r1})); // by bill date

    const RowPacket bills = report(6, "", "", " and a.cashid=" + QString::number(r1));
    ASSERT_EQ(bills.rows.size(), 1);
    const auto text = [&](const char *f) { return bills.value(0, QString::fromLatin1(f)).toString(); };
    EXPECT_EQ(text("by_billtype"), "其它收款");
    EXPECT_EQ(text("by_company"), "客户甲");
    EXPECT_EQ(text("by_chargeaccount"), "现金");
    EXPECT_EQ(text("by_department"), "财务部");
    EXPECT_EQ(text("billtype"), "0");
    EXPECT_EQ(figures(bills, amounts).value(0).section(QLatin1Char('='), 1), "100/10/90");
    EXPECT_FALSE(bills.value(0, QStringLiteral("empdate")).isNull());
    EXPECT_FALSE(text("by_emp").isEmpty());
}

TEST_P(CashReports, JournalListsInAuditOrderWithTheRunningBalance)
{
    struct Case {
        QString condition, condition2;
        QStringList rows; // by_billtype=fact/balance
    };
    const QString toJune7 = " and convert(varchar,aa.empdate,23)<='2026-06-07'";
    const QString june =
        " and convert(varchar,a.empdate,23)>='2026-06-01' and convert(varchar,a.empdate,23)<='2026-06-07'";
    const Case cases[] = {
        // R1 and R2 audited together: R1 first by its key.
        {" and a.hedgingflag=0" + toJune7,
         " and a.hedgingflag=0" + june,
         {"收款单=90/90", "收款单=30/120", "付款单=50/70"}},
        // The balance is the account's: the cash account's bills only on both sides.
        {toJune7 + " and aa.chargeaccountid=" + QString::number(cash),
         june + " and a.chargeaccountid=" + QString::number(cash),
         {"收款单=90/90", "付款单=50/40"}},
        // Rows from 7 June; the balance still counts the bills before.
        {toJune7, " and convert(varchar,a.empdate,23)>='2026-06-07'", {"付款单=50/70"}},
        // The bank's bill alone: the balance counts R1, audited in the same second and
        // before it in the walk, but not the payment after it.
        {toJune7, june + " and a.chargeaccountid=" + QString::number(bank), {"收款单=30/120"}},
        // R1 alone: R2 of the same second comes after it.
        {toJune7, june + " and a.cashid=" + QString::number(r1), {"收款单=90/90"}},
        // No row, no balance.
        {toJune7, " and convert(varchar,a.empdate,23)>='2026-06-08'", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.condition + " | " + c.condition2).toStdString());
        const RowPacket rows = report(11, "", "", c.condition, c.condition2);
        QStringList got;
        for (int i = 0; i < rows.rows.size(); ++i)
            got << rows.value(i, QStringLiteral("by_billtype")).toString() + QLatin1Char('=') +
                       QString::number(rows.value(i, QStringLiteral("by_inout_fact")).toDouble()) + QLatin1Char('/') +
                       QString::number(rows.value(i, QStringLiteral("by_balance")).toDouble());
        EXPECT_EQ(got, c.rows);
        EXPECT_LT(rows.fieldIndex(QStringLiteral("by_auditkey")), 0) << "the order key stays on the server";
    }
    EXPECT_EQ(ids(report(11, "", "", toJune7, june)), (QList<qint64>{r1, r2, p1}));
}

// The bills before the journal's first row open its balance, summed to the cent on
// both backends however many there are (0.1 and 0.2 paid in, 0.3 paid out a year before).
TEST_P(CashReports, TheBillsBeforeTheJournalsRowsOpenItsBalanceToTheCent)
{
    bill(0, "2025-06-01", jia, cash, "0.1", "0", 0, 0, QDateTime(QDate(2025, 6, 1), QTime(9, 0)));
    bill(0, "2025-06-01", jia, cash, "0.2", "0", 0, 0, QDateTime(QDate(2025, 6, 1), QTime(9, 1)));
    bill(1, "2025-06-02", yi, cash, "0.3", "0", 0, 0, QDateTime(QDate(2025, 6, 2), QTime(9, 0)));
    bill(0, "2025-06-03", jia, cash, "0.7", "0", 0, 0, QDateTime(QDate(2025, 6, 3), QTime(9, 0)));
    const RowPacket rows = report(11, "", "", " and convert(varchar,aa.empdate,23)<='2026-06-07'",
                                  " and convert(varchar,a.empdate,23)>='2026-06-07'");
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("by_balance")).toDouble(), 70.7); // 0.7 + 90 + 30 - 50
    const RowPacket year = report(11, "", "", " and convert(varchar,aa.empdate,23)<='2025-12-31'",
                                  " and convert(varchar,a.empdate,23)>='2025-06-02' and "
                                  "convert(varchar,a.empdate,23)<='2025-12-31'");
    ASSERT_EQ(year.rows.size(), 2);
    EXPECT_EQ(year.value(0, QStringLiteral("by_balance")).toDouble(), 0.0);
    EXPECT_FALSE(std::signbit(year.value(0, QStringLiteral("by_balance")).toDouble()));
    EXPECT_EQ(year.value(1, QStringLiteral("by_balance")).toDouble(), 0.7);
}

// The sums per partner, department, method and account, the bills and the journal of a
// period of audit days read the bills of its days by the audit date's index: years of
// bills audited after it add nothing to what SQLite runs, and the rows and balances stay
// those of June; PostgreSQL, told to avoid full scans, walks that index for the period.
TEST_P(CashReports, APeriodOfAuditDaysReadsOnlyTheBillsOfItsDays)
{
    const QString june =
        " and convert(varchar,a.empdate,23)>='2026-06-01' and convert(varchar,a.empdate,23)<='2026-06-30'";
    const QString toJune30 = " and convert(varchar,aa.empdate,23)<='2026-06-30'";
    struct Request {
        int number;
        QString condition, condition2;
    };
    const Request requests[] = {{2, june, {}},
                                {3, june, {}},
                                {4, june, {}},
                                {5, june, {}},
                                {6, june, {}},
                                {11, toJune30, june},
                                // The bank's bill alone: the balance still walks R1 before it.
                                {11, toJune30, june + " and a.chargeaccountid=" + QString::number(bank)}};
    const auto read = [&](int i) {
        const Request &r = requests[i];
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(r.number).arg(r.condition2).toStdString());
        return report(r.number, "", "", r.condition, r.condition2);
    };
    // 3,000 audited receipts into 现金, 500 billed and audited on a day of each year from 2027 to 2032.
    expectTheSameRowsInFewSteps(acc(), int(std::size(requests)), read, [&] {
        for (int year = 2027; year <= 2032; ++year)
            acc().exec(
                QStringLiteral("insert into ac_cash (billcode, billdate, empdate, billstate, billtype, "
                               "chargetype, companyid, chargeaccountid, salesmanid, aramount, factaramount) "
                               "with recursive n(i) as (select 1 union all select i + 1 from n where i < 500) "
                               "select 'LATER', ?, ?, 1, 0, 2, ?, ?, ?, 10, 10 from n"),
                {QDateTime(QDate(year, 6, 3), QTime(9, 0)), QDateTime(QDate(year, 6, 4), QTime(9, 0)), jia, cash, own});
    });
    expectThePlanUses(acc(), "ac_cash",
                      "select count(*) from ac_cash a where a.billstate = 1 and "
                      "a.empdate >= '2026-06-01' and a.empdate < '2026-07-01'",
                      "ac_cash_auditdate");
}

// A partner's row opens his bills of the period (明细): of bill or of audit days, they read
// his bills of those days, not all his bills of the years, which 3,000 more of his in the
// years before and after leave as they were (on SQLite, which took the partner's index
// for them; PostgreSQL's statistics lead it to a date's index of the period).
TEST_P(CashReports, APartnersBillsOfAPeriodReadOnlyHisBillsOfItsDays)
{
    const QString partner = QStringLiteral(" and a.companyid=%1").arg(jia);
    const QString conditions[] = {
        " and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'" + partner,
        " and convert(varchar,a.empdate,23)>='2026-06-01' and convert(varchar,a.empdate,23)<='2026-06-30'" + partner,
    };
    const auto read = [&](int i) { return report(6, "", "", conditions[i]); };
    expectTheSameRowsInFewSteps(acc(), int(std::size(conditions)), read, [&] {
        for (int year : {2020, 2021, 2022, 2027, 2028, 2029})
            acc().exec(
                QStringLiteral("insert into ac_cash (billcode, billdate, empdate, billstate, billtype, "
                               "chargetype, companyid, chargeaccountid, aramount, factaramount) "
                               "with recursive n(i) as (select 1 union all select i + 1 from n where i < 500) "
                               "select 'OTHER', ?, ?, 1, 0, 2, ?, ?, 10, 10 from n"),
                {QDateTime(QDate(year, 6, 3), QTime(9, 0)), QDateTime(QDate(year, 6, 4), QTime(9, 0)), jia, cash});
    });
}

// The journal's balance of a condition that names only the account and the offset flag
// (with upper bounds of the audit day), read by an operator of no scope, is the cash
// bills' totals of the months before its first row and the bills of that row's month:
// the same rows cell for cell as the sum of every bill before it (which a condition that
// names anything else still reads), over bills audited in the years before, within and
// after the periods, an un-audit, a bill audited again in another month, a transfer
// between the accounts and offsettings. An account set upgraded to the totals gets them from its
// audited bills.
TEST_P(CashReports, TheCashTotalsGiveTheJournalsBalanceOfEveryBill)
{
    const auto at = [](int y, int m, int d, int h = 9) { return QDateTime(QDate(y, m, d), QTime(h, 0)); };
    bill(0, "2024-12-30", jia, cash, "1000", "0", 0, 0, at(2025, 1, 2));
    bill(1, "2025-03-01", yi, bank, "200.05", "0", 0, 0, at(2025, 3, 1));
    bill(0, "2026-05-02", jia, bank, "77.7", "7.7", 0, own, at(2026, 5, 28));
    pair(1, "40", cash, bank, at(2026, 6, 12));
    pair(0, "25", cash, cash, at(2026, 5, 30));
    pair(0, "15", bank, bank, at(2026, 6, 20));
    bill(1, "2026-06-15", yi, bank, "12.34", "0", 0, 0, at(2026, 6, 16));
    bill(0, "2026-07-01", jia, cash, "9", "0", 0, 0, at(2026, 7, 2));
    // Un-audited in June: a receipt of 5 May; another audited again on 18 June.
    const qint64 gone = bill(0, "2026-05-05", jia, cash, "500", "0", 0, 0, at(2026, 5, 5));
    const qint64 again = bill(1, "2026-04-01", yi, cash, "60", "0", 0, 0, at(2026, 4, 2));
    for (const qint64 id : {gone, again})
        ASSERT_EQ(
            simple(AA_NoPassDelBill, {"3", "0", QString::number(id == gone ? 0 : 1), QString::number(id), "12"}).status,
            S_OK_)
            << dump().toStdString();
    fx->clock().set(at(2026, 6, 18));
    ASSERT_EQ(
        save({"3", "1", "2", QString::number(again), "cashid", "", "remark='x'", "0", "0", "0", "12", "1", ""}).status,
        S_OK_)
        << dump().toStdString();
    EXPECT_EQ(ledgertest::unexplained(acc()), QStringList());

    const QString totals = "select chargeaccountid, hedgingflag, month, amount from ac_cashtotal where amount <> 0 "
                           "order by chargeaccountid, hedgingflag, month";
    const QStringList kept = cells(acc().query(totals));
    acc().exec("delete from ac_cashtotal");
    applyAccountSetStep(acc(), "1501-cash-bill-totals");
    EXPECT_EQ(cells(acc().query(totals)), kept);
    // The offsettings net to nothing on their accounts, and so does the bill un-audited.
    const QString c = QString::number(cash), b = QString::number(bank);
    EXPECT_EQ(kept, (QStringList{c + "|0|2025-01|1000", c + "|0|2026-06|-60", c + "|0|2026-07|9",
                                 b + "|0|2025-03|-200.05", b + "|0|2026-05|70", b + "|0|2026-06|57.66"}));
    EXPECT_EQ(ledgertest::unexplained(acc()), QStringList());

    const auto upTo = [](const char *day) {
        return QStringLiteral(" and convert(varchar,aa.empdate,23)<='%1'").arg(day);
    };
    const auto from = [](const char *first, const char *last) {
        return QStringLiteral(" and convert(varchar,a.empdate,23)>='%1' and convert(varchar,a.empdate,23)<='%2'")
            .arg(first, last);
    };
    const struct {
        QString condition, condition2;
        int rows;
    } cases[] = {
        {" and a.hedgingflag=0" + upTo("2026-06-30"), " and a.hedgingflag=0" + from("2026-06-01", "2026-06-30"), 7},
        {upTo("2026-06-30"), from("2026-06-01", "2026-06-30"), 9},
        {"", from("2026-06-07", "2026-06-30"), 7},
        {upTo("2026-06-30") + " and aa.chargeaccountid=" + c, from("2026-06-13", "2026-07-31"), 5},
        {" and aa.chargeaccountid=" + b + upTo("2026-06-30") + " and a.hedgingflag=0",
         from("2026-06-01", "2026-06-30") + " and a.chargeaccountid=" + b, 5},
        {" and a.chargeaccountid in (" + c + "," + b + ")", from("2026-05-29", "2026-05-31"), 2},
        {" and a.hedgingflag=1", from("2026-06-20", "2026-06-20"), 2},
        // A bound before the rows, one that is strict, and one in an "or": no totals.
        {upTo("2026-06-01"), from("2026-06-12", "2026-06-30"), 6},
        {" and convert(varchar,aa.empdate,23)<'2026-06-16'", from("2026-06-16", "2026-06-30"), 4},
        {" and (aa.chargeaccountid=" + c + " or convert(varchar,aa.empdate,23)<='2026-06-30')",
         from("2026-06-01", "2026-06-30"), 9},
        // The years before, and the rows of the first month of all.
        {upTo("2025-12-31"), from("2025-01-01", "2025-12-31"), 2},
        {"", from("2026-07-02", "2026-07-02"), 1},
        {"", " and a.cashid=" + QString::number(again), 1},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE((k.condition + " | " + k.condition2).toStdString());
        const RowPacket fast = report(11, "", "", k.condition, k.condition2);
        const RowPacket summed = report(11, "", "", k.condition + " and aa.cashid>0", k.condition2);
        EXPECT_EQ(fast.rows.size(), k.rows);
        EXPECT_EQ(cells(fast), cells(summed));
        EXPECT_EQ(fast.fields.size(), summed.fields.size());
    }
    // Under his own bills' scope the salesman's balance is his bills' alone.
    actAs(own);
    const RowPacket his = report(11, "", "", upTo("2026-06-30"), from("2026-06-01", "2026-06-30"));
    ASSERT_EQ(his.rows.size(), 2);
    EXPECT_EQ(his.value(0, QStringLiteral("by_balance")).toDouble(), 160); // 70 in May, 90 of R1
    actAs(1, true);
}

// A journal of June after six years of older bills reads the cash bills' totals of their
// months and the bills of June: 7,200 bills audited before add few steps on SQLite and
// few bills read on PostgreSQL (which finds June's bills by the audit date's index), and
// the balance stays (they net to nothing).
TEST_P(CashReports, ARecentJournalReadsNoneOfTheYearsBeforeIt)
{
    const QString june =
        " and convert(varchar,a.empdate,23)>='2026-06-01' and convert(varchar,a.empdate,23)<='2026-06-30'";
    const QString toJune30 = " and convert(varchar,aa.empdate,23)<='2026-06-30'";
    const QString requests[][2] = {{" and a.hedgingflag=0" + toJune30, " and a.hedgingflag=0" + june},
                                   {toJune30 + " and aa.chargeaccountid=" + QString::number(cash),
                                    june + " and a.chargeaccountid=" + QString::number(cash)},
                                   {"", june}};
    const auto read = [&](int i) { return report(11, "", "", requests[i][0], requests[i][1]); };
    expectTheSameRowsInFewSteps(acc(), int(std::size(requests)), read, [&] {
        // 50 receipts of 10 into 现金 and 50 payments of 10 from it in each month from 2020
        // to 2025, as the upgrade finds them.
        for (int year = 2020; year <= 2025; ++year)
            for (int month = 1; month <= 12; ++month)
                for (int kind : {0, 1})
                    acc().exec(
                        QStringLiteral("insert into ac_cash (billcode, billdate, empdate, billstate, billtype, "
                                       "chargetype, companyid, chargeaccountid, %1, %2) "
                                       "with recursive n(i) as (select 1 union all select i + 1 from n where "
                                       "i < 50) select 'EARLIER', ?, ?, 1, ?, ?, ?, ?, 10, 10 from n")
                            .arg(kind == 0 ? "aramount" : "apamount", kind == 0 ? "factaramount" : "factapamount"),
                        {QDateTime(QDate(year, month, 3), QTime(9, 0)), QDateTime(QDate(year, month, 4), QTime(9, 0)),
                         kind, kind == 0 ? 2 : 5, kind == 0 ? jia : yi, cash});
        applyAccountSetStep(acc(), "1501-cash-bill-totals");
        EXPECT_EQ(ledgertest::unexplained(acc()), QStringList());
    });
    // PostgreSQL: the bills each journal reads, as its statistics count them once flushed.
    if (acc().dialect().isPostgres()) {
        const auto billsRead = [&] {
            acc().exec("select pg_stat_force_next_flush()");
            return acc()
                .scalar("select seq_tup_read + coalesce(idx_tup_fetch, 0) from pg_stat_user_tables "
                        "where relname = 'ac_cash'")
                .toLongLong();
        };
        for (int i = 0; i < int(std::size(requests)); ++i) {
            SCOPED_TRACE(i);
            const qint64 before = billsRead();
            EXPECT_FALSE(read(i).rows.isEmpty());
            EXPECT_LT(billsRead() - before, 1000);
        }
    }
    expectThePlanUses(acc(), "ac_cash",
                      "select count(*) from ac_cash aa join ac_cash a on a.cashid = aa.cashid where a.billstate = 1 "
                      "and aa.empdate >= '2026-06-01' and a.empdate >= '2026-06-01' and aa.chargeaccountid = 1",
                      "ac_cash_auditdate");
}

// The journal reads its rows, the cash bills' totals and the bills of its balance at one
// moment. Another clerk takes back the audit of R2 once the journal has read its rows
// (on PostgreSQL while the journal waits for the totals, which he holds): the journal
// shows June as it stood when its rows were read, R2 in the balance of its row and of
// the rows after it, not R2 listed over a balance that leaves it out.
TEST_P(CashReports, TheJournalReadsItsRowsAndItsBalanceAtOneMoment)
{
    bill(0, "2026-05-04", jia, cash, "1000", "0", 0, 0, QDateTime(QDate(2026, 5, 4), QTime(9, 0)));
    const QString balance = " and convert(varchar,aa.empdate,23)<='2026-06-30' and a.hedgingflag=0";
    const QString rows =
        " and convert(varchar,a.empdate,23)>='2026-06-01' and convert(varchar,a.empdate,23)<='2026-06-30' "
        "and a.hedgingflag=0";
    const auto balances = [](const RowPacket &journal) {
        QStringList out;
        for (int i = 0; i < journal.rows.size(); ++i)
            out << QString::number(journal.value(i, QStringLiteral("by_balance")).toDouble());
        return out;
    };
    const RowPacket before = report(11, "", "", balance, rows);
    ASSERT_EQ(balances(before), (QStringList{"1090", "1120", "1070"}));

    const db::ConnectionSettings settings = fx->app().databaseSettings(fx->accountDbName());
    const auto takeBack = [&](db::Connection &clerk) {
        const ProcResult r =
            callProcedure(QStringLiteral("ac_nopassbill"), clerk,
                          ProcArgs().integer(QStringLiteral("@iFlag"), 0).integer(QStringLiteral("@iTbid"), r2),
                          QString(), nullptr, nullptr);
        EXPECT_EQ(r.ret, 0) << r.message.toStdString();
    };
    // On PostgreSQL the clerk holds the totals until the journal waits for them.
    const RowPacket during = onemoment::readWhileAClerkCommits<RowPacket>(
        acc(), settings, {.after = "as by_auditkey", .table = "ac_cashtotal"},
        [&](db::Connection &clerk) { takeBack(clerk); }, [&] { return report(11, "", "", balance, rows); });
    EXPECT_EQ(balances(during).join('/').toStdString(), "1090/1120/1070");
    EXPECT_EQ(cells(during), cells(before));
    // Read again, the journal has R2 taken back.
    EXPECT_EQ(balances(report(11, "", "", balance, rows)), (QStringList{"1090", "1040"}));
    EXPECT_EQ(ledgertest::unexplained(acc()), QStringList());
}

TEST_P(CashReports, RefusesBadFragmentsDaysAndMonthsWithOneLogLine)
{
    struct Case {
        int number;
        const char *from, *to;
        QString condition, condition2;
    };
    const Case cases[] = {
        {2, "", "", " and a.nosuchcolumn=1", ""}, {6, "", "", " and 1=1; delete from ac_cash", ""},
        {6, "", "", " and aa.cashid=1", ""}, // aa only in the journal's balance condition
        {11, "", "", "", " and aa.cashid=1"},     {11, "", "", " and b.name='x'", ""},
        {0, "2026-13-01", "2026-06-30", "", ""},  {0, "2026-06-30", "2026-06-01", "", ""},
        {1, "202605", "20267", "", ""},           {1, "20267", "20267", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2..%3 %4 | %5")
                         .arg(c.number)
                         .arg(c.from, c.to, c.condition, c.condition2)
                         .toStdString());
        const int logs = logLines();
        qint32 st = 0;
        const RowPacket rows = report(c.number, c.from, c.to, c.condition, c.condition2, &st);
        EXPECT_NE(st, S_OK_);
        EXPECT_TRUE(rows.rows.isEmpty());
        EXPECT_EQ(logLines(), logs + 1);
    }
    EXPECT_EQ(count("select count(*) from ac_cash"), 4);
}

// getdate() in a report's condition is the server's time of the call, by its clock, as
// it is in the lists: on 1 June 2026 the bills dated before it are R2's alone; on
// 6 June at noon the bills of 5 June come in; by the day of the database's own clock
// every bill would.
TEST_P(CashReports, GetdateInAConditionIsTheServersTime)
{
    fx->clock().set(QDateTime(QDate(2026, 6, 1), QTime(8, 0)));
    EXPECT_EQ(ids(report(6, "", "", " and a.billdate<getdate()")), QList<qint64>{r2});
    EXPECT_EQ(ids(report(6, "", "", " and datediff(d,a.billdate,getdate())>0")), QList<qint64>{r2});
    fx->clock().set(QDateTime(QDate(2026, 6, 6), QTime(12, 0)));
    QList<qint64> upToFive =
        ids(report(6, "", "", " and convert(varchar,a.billdate,23)<convert(varchar,getdate(),23)"));
    std::sort(upToFive.begin(), upToFive.end());
    QList<qint64> expected{r1, p1, r2};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(upToFive, expected);
    QList<qint64> fifth = ids(report(6, "", "", " and a.billdate>=getdate()-4"));
    std::sort(fifth.begin(), fifth.end());
    EXPECT_EQ(fifth, (QList<qint64>{std::min(r1, p1), std::max(r1, p1)}));
}

// A month of the year 0 is no month: refused by name on both backends, never sent to
// the database as a bound of no day.
TEST_P(CashReports, AMonthOfTheYearZeroIsRefusedAsNoMonth)
{
    for (const auto &[from, to] : {std::pair{"00001", "20267"}, std::pair{"20265", "00001"}}) {
        SCOPED_TRACE(std::string(from) + ".." + to);
        const int logs = logLines();
        qint32 st = 0;
        EXPECT_TRUE(report(1, from, to, "", "", &st).rows.isEmpty());
        EXPECT_NE(st, S_OK_);
        const QStringList log = fx->errorLogLines();
        ASSERT_EQ(log.size(), logs + 1);
        EXPECT_TRUE(log.last().contains(QStringLiteral("not a month: 00001"))) << log.last().toStdString();
    }
}

TEST_P(CashReports, RestrictedOperatorsSeeTheBillsOfTheirScope)
{
    const qint64 clerk = operatorWith(kReportWindows);
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, finance});
    struct Case {
        qint64 who;
        QList<qint64> bills;
        QStringList balances;
    };
    const QString june = " and convert(varchar,a.empdate,23)>='2026-06-01'";
    for (const Case &c : {Case{own, {r2, r1}, {"90", "120"}}, Case{clerk, {r1}, {"90"}}}) {
        SCOPED_TRACE(c.who);
        actAs(c.who);
        EXPECT_EQ(ids(report(6, "", "", "")), c.bills);
        const RowPacket journal = report(11, "", "", "", june);
        QStringList balances;
        for (int i = 0; i < journal.rows.size(); ++i)
            balances << QString::number(journal.value(i, QStringLiteral("by_balance")).toDouble());
        EXPECT_EQ(balances, c.balances);
    }
    actAs(1, true);
}

// The receipt windows' rights show receipts, the payment windows' payments, whatever
// the condition names: a request of the receipt summary crafted for payments, or
// naming no direction, reads no payment; the day report's 明细 shows both.
TEST_P(CashReports, EachDirectionNeedsTheRightOfAWindowShowingIt)
{
    struct Case {
        QStringList codes;
        int number;
        QString condition;
        QList<qint64> rows; // by_id: partners for 2, bills for 6
    };
    const QList<qint64> both = {r2, r1, p1};
    const Case cases[] = {
        {{"2505402"}, 2, " and a.billtype=1", {}},
        {{"2505402"}, 2, "", {jia}},
        {{"2505602"}, 2, "", {yi}},
        {{"2505402", "2505602"}, 2, "", {jia, yi}},
        {{"2505502"}, 6, " and a.billtype=1", {}},
        {{"2505502"}, 6, "", {r2, r1}},
        {{"2505702"}, 6, "", {p1}},
        {{"2505402"}, 6, "", {r2, r1}},
        {{"2505202"}, 6, "", both},
        {{"2505302"}, 6, " and a.billtype=1", {p1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.codes.join(' ') + QStringLiteral(" %1 %2").arg(c.number).arg(c.condition)).toStdString());
        actAs(operatorWith(c.codes));
        QList<qint64> got = ids(report(c.number, "", "", c.condition));
        QList<qint64> expected = c.rows;
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
    }
    actAs(1, true);
    QList<qint64> all = ids(report(6, "", "", ""));
    std::sort(all.begin(), all.end());
    QList<qint64> expected = both;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

INSTANTIATE_TEST_SUITE_P(Backends, CashReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
