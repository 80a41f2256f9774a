// SPDX-License-Identifier: GPL-3.0-or-later
// A mixed month of asset bills on both backends through the real methods: receipts and
// borrow/return bills of two departments (and of none), saved, audited, un-audited,
// re-audited and deleted, on the month's first day and its last second. The catalogue's
// counts, the two reports of one asset's rows and the bill lists must tell the same story
// as the bills the test saved, and an operator of one department reads his department's
// rows only.
#include "common/protocol.h"
#include "server/core/procedures.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class MonthAssetsTest : public MethodTest {
protected:
    void prepare() override
    {
        const qint64 type = acc().insert("insert into st_assetstype (name, tablecode, levelcode, parentid) values "
                                         "('办公设备', 'A', '0001', -1)",
                                         {}, "assetstypeid");
        maker = acc().insert("insert into aa_company (name, provider) values ('厂商乙', 1)", {}, "companyid");
        for (const char *code : {"ZC-PC", "ZC-DESK"})
            assets << acc().insert(
                "insert into st_assets (tablecode, name, fullname, assetstypeid) values (?, ?, ?, ?)",
                {QString::fromLatin1(code), QString::fromLatin1(code), QString::fromLatin1(code), type}, "assetsid");
        east = acc().insert("insert into aa_department (name) values ('东部')", {}, "departmentid");
        west = acc().insert("insert into aa_department (name) values ('西部')", {}, "departmentid");
        clerk = salesmanWith({"2202602", "2202802", "2203002"});
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, east});
    }

    // A bill save's header, rows the count of rows inserted.
    static QStringList header(int kind, int mode, qint64 id, const QString &cols, const QString &vals, int audit,
                              int rows = 0)
    {
        return {"2",
                QString::number(kind),
                QString::number(mode),
                QString::number(id),
                kind == 10 ? "assetsinid" : "assetsborrowid",
                cols,
                vals,
                QString::number(rows),
                "0",
                "0",
                "57",
                QString::number(audit),
                ""};
    }
    Answer save(const QStringList &head, QStringList ins = {}) { return saveBill(head, ins); }
    // One bill the month holds: a receipt (kind 10) or a borrow (type 0) / return (type
    // 1), of a department (0 none), its rows asset index -> qty (receipts at price).
    struct Bill {
        int kind = 10, type = 0;
        qint64 department = 0;
        const char *date = "2024-06-10";
        QList<std::pair<int, int>> rows;
        int price = 10;
    };
    qint64 enter(const Bill &b, int audit)
    {
        QString cols = QStringLiteral("billdate,opid"),
                vals = QStringLiteral("'%1',57").arg(QString::fromLatin1(b.date));
        if (b.kind == 10) {
            cols += QStringLiteral(",providerid");
            vals += QStringLiteral(",%1").arg(maker);
        } else {
            cols += QStringLiteral(",billtype,salesmanid");
            vals += QStringLiteral(",%1,1").arg(b.type);
        }
        if (b.department) {
            cols += QStringLiteral(",departmentid");
            vals += QStringLiteral(",%1").arg(b.department);
        }
        const QString key = b.kind == 10 ? QStringLiteral("assetsindetailid") : QStringLiteral("assetsborrowdetailid");
        QStringList ins;
        for (const auto &[asset, qty] : b.rows) {
            const QString rc = b.kind == 10 ? QStringLiteral("assetsid,qty,newprice") : QStringLiteral("assetsid,qty");
            QString rv = QStringLiteral("%1,%2").arg(assets[asset]).arg(qty);
            if (b.kind == 10)
                rv += QStringLiteral(",%1").arg(b.price);
            ins << QStringList{rc, rv, key + QStringLiteral("=0"), QString(), key};
        }
        const Answer a = save(header(b.kind, 1, 0, cols, vals, audit, int(b.rows.size())), ins);
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << log().toStdString();
        return a.status == S_OK_ ? a.result[2].toLongLong() : 0;
    }
    qint32 audit(int kind, qint64 id) { return save(header(kind, 0, id, {}, {}, 1)).status; }
    qint32 unaudit(int kind, qint64 id)
    {
        const Answer a = simple(AA_NoPassDelBill, {"2", "0", QString::number(kind), QString::number(id), "57"});
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
        return a.status;
    }
    qint32 remove(int kind, qint64 id)
    {
        return simple(AA_NoPassDelBill, {"2", "1", QString::number(kind), QString::number(id), "57"}).status;
    }
    RowPacket report(int number, qint64 asset)
    {
        fx->session().queryClt = {};
        const qint32 st =
            call(RE_AllReport,
                 {texts({"2", QString::number(number), "", "", QStringLiteral(" and b.assetsid=%1").arg(asset), ""})},
                 kNoResult)
                .status;
        EXPECT_EQ(st, S_OK_) << log().toStdString();
        return fx->session().queryClt;
    }
    RowPacket list(int number, const QString &condition = {})
    {
        fx->session().queryClt = {};
        EXPECT_EQ(simple(AA_Query, {"0", "0", QString::number(number), "1", condition}).status, S_OK_)
            << log().toStdString();
        return fx->session().queryClt;
    }
    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 maker = 0, east = 0, west = 0, clerk = 0;
    QList<qint64> assets;
};

// The month: what each audited bill should leave, per asset.
struct Expected {
    QMap<qint64, double> received, amount; // per receipt: qty of the asset, its amount
    QMap<qint64, double> moved;            // per borrow/return bill: + borrow, − return
};

TEST_P(MonthAssetsTest, ReportsAndCountsAgreeWithTheMonthsBillsAndKeepToTheDepartment)
{
    const int pc = 0, desk = 1;
    // Receipts: audited in both departments and in none, one left open, one un-audited
    // and deleted, one un-audited and audited again; the first day and the last second.
    const qint64 r1 =
        enter({.kind = 10, .department = east, .date = "2024-06-01", .rows = {{pc, 5}, {desk, 2}}, .price = 100}, 1);
    const qint64 r2 = enter({.kind = 10, .department = west, .rows = {{pc, 3}}, .price = 120}, 1);
    const qint64 r3 = enter({.kind = 10, .department = east, .rows = {{pc, 4}}}, 0);
    const qint64 r4 = enter({.kind = 10, .department = west, .rows = {{desk, 6}}}, 1);
    const qint64 r5 =
        enter({.kind = 10, .department = east, .date = "2024-06-30 23:59:59", .rows = {{desk, 3}}, .price = 50}, 1);
    const qint64 r6 = enter({.kind = 10, .rows = {{pc, 1}}, .price = 80}, 1);
    ASSERT_GT(r1 * r2 * r3 * r4 * r5 * r6, 0);
    ASSERT_EQ(unaudit(10, r4), S_OK_) << log().toStdString();
    ASSERT_EQ(remove(10, r4), S_OK_) << log().toStdString();
    ASSERT_EQ(unaudit(10, r5), S_OK_) << log().toStdString();
    ASSERT_EQ(audit(10, r5), S_OK_) << log().toStdString();
    // Borrows and returns of the same kinds.
    const qint64 b1 = enter({.kind = 11, .type = 0, .department = east, .date = "2024-06-01", .rows = {{pc, 2}}}, 1);
    const qint64 b2 = enter({.kind = 11, .type = 0, .department = west, .rows = {{pc, 3}, {desk, 1}}}, 1);
    const qint64 b3 =
        enter({.kind = 11, .type = 1, .department = east, .date = "2024-06-30 23:59:59", .rows = {{pc, 1}}}, 1);
    const qint64 b4 = enter({.kind = 11, .type = 0, .department = west, .rows = {{desk, 1}}}, 0);
    const qint64 b5 = enter({.kind = 11, .type = 0, .department = east, .rows = {{desk, 2}}}, 1);
    const qint64 b6 = enter({.kind = 11, .type = 1, .department = west, .rows = {{desk, 1}}}, 1);
    ASSERT_GT(b1 * b2 * b3 * b4 * b5 * b6, 0);
    ASSERT_EQ(unaudit(11, b5), S_OK_) << log().toStdString();
    ASSERT_EQ(remove(11, b5), S_OK_) << log().toStdString();

    // What the audited bills leave, computed from the bills above.
    struct Line {
        qint64 bill;
        qint64 department;
        double qty, amount;
    };
    const QMap<int, QList<Line>> received = {{pc, {{r1, east, 5, 500}, {r2, west, 3, 360}, {r6, 0, 1, 80}}},
                                             {desk, {{r1, east, 2, 200}, {r5, east, 3, 150}}}};
    const QMap<int, QList<Line>> moved = {// + borrow, − return
                                          {pc, {{b1, east, 2, 0}, {b2, west, 3, 0}, {b3, east, -1, 0}}},
                                          {desk, {{b2, west, 1, 0}, {b6, west, -1, 0}}}};
    const auto sum = [](const QList<Line> &lines, qint64 department = -1) {
        double s = 0;
        for (const Line &l : lines)
            if (department < 0 || l.department == department)
                s += l.qty;
        return s;
    };
    const auto billsOf = [](const RowPacket &rows) {
        QList<qint64> out;
        for (int r = 0; r < rows.rows.size(); ++r)
            out << rows.value(r, "by_referbillid").toLongLong();
        return out;
    };

    for (const bool restricted : {false, true}) {
        SCOPED_TRACE(restricted ? "the east clerk" : "the administrator");
        if (restricted)
            actAs(clerk);
        else
            actAs(1, true);
        const qint64 scope = restricted ? east : -1;
        for (const int asset : {pc, desk}) {
            SCOPED_TRACE(asset);
            // The receipt rows: the audited ones of the scope, in bill order, each once.
            const RowPacket in = report(12, assets[asset]);
            QList<qint64> bills;
            double qty = 0, amount = 0, wantAmount = 0;
            for (const Line &l : received[asset])
                if (scope < 0 || l.department == scope) {
                    bills << l.bill;
                    wantAmount += l.amount;
                }
            for (int r = 0; r < in.rows.size(); ++r) {
                qty += in.value(r, "qty").toDouble();
                amount += in.value(r, "amount").toDouble();
            }
            EXPECT_EQ(billsOf(in), bills);
            EXPECT_DOUBLE_EQ(qty, sum(received[asset], scope));
            EXPECT_DOUBLE_EQ(amount, wantAmount);
            // The borrow and return rows, returns by their bill type.
            const RowPacket out = report(13, assets[asset]);
            QList<qint64> lent;
            for (const Line &l : moved[asset])
                if (scope < 0 || l.department == scope)
                    lent << l.bill;
            double net = 0;
            for (int r = 0; r < out.rows.size(); ++r) {
                const int type = out.value(r, "billtype").toInt();
                EXPECT_EQ(out.value(r, "by_billtype").toString(),
                          type == 0 ? QStringLiteral("借用") : QStringLiteral("归还"));
                net += (type == 0 ? 1 : -1) * out.value(r, "qty").toDouble();
            }
            EXPECT_EQ(billsOf(out), lent);
            EXPECT_DOUBLE_EQ(net, sum(moved[asset], scope));
            if (restricted)
                continue;
            // The catalogue's counts are the whole month's: all received, less what is on loan.
            const RowPacket cat = list(182, QStringLiteral(" a.assetsid=%1").arg(assets[asset]));
            ASSERT_EQ(cat.rows.size(), 1);
            EXPECT_DOUBLE_EQ(cat.value(0, "outstock").toDouble(), net);
            EXPECT_DOUBLE_EQ(cat.value(0, "instock").toDouble() + cat.value(0, "outstock").toDouble(), qty);
        }
        // The receipt list: every bill of the scope in any state, the deleted one gone;
        // each audited receipt's total is the sum of its rows in the report.
        const RowPacket receipts = list(183);
        QMap<qint64, double> totals;
        for (int r = 0; r < receipts.rows.size(); ++r)
            totals[receipts.value(r, "assetsinid").toLongLong()] = receipts.value(r, "totalamount").toDouble();
        const QList<qint64> listed = totals.keys();
        EXPECT_EQ(listed, restricted ? (QList<qint64>{r1, r3, r5}) : (QList<qint64>{r1, r2, r3, r5, r6}));
        QMap<qint64, double> reported;
        for (const int asset : {pc, desk})
            for (const Line &l : received[asset])
                if (scope < 0 || l.department == scope)
                    reported[l.bill] += l.amount;
        for (auto it = reported.cbegin(); it != reported.cend(); ++it)
            EXPECT_DOUBLE_EQ(totals.value(it.key()), it.value()) << it.key();
        // The borrow list likewise.
        const RowPacket borrows = list(185);
        QList<qint64> borrowBills;
        for (int r = 0; r < borrows.rows.size(); ++r)
            borrowBills << borrows.value(r, "assetsborrowid").toLongLong();
        std::sort(borrowBills.begin(), borrowBills.end());
        EXPECT_EQ(borrowBills, restricted ? (QList<qint64>{b1, b3}) : (QList<qint64>{b1, b2, b3, b4, b6}));
    }
}

// ---------------------------------------------------------------- return visits

// The month's visits of deliveries, installations and repairs, of the operator's own
// orders and of others', on the first day and the last second, with and without
// results: the visit summary (回访汇总表) counts, for each operator, the visits its
// drill-down (query 65) lists him, by each grouping.
TEST_P(MonthAssetsTest, TheVisitSummaryCountsWhatItsDrillDownListsEachOperator)
{
    const qint64 own = operatorWith({"2700202", "2506002", "2506102"});
    const qint64 member = operatorWith({"2506002", "2506102"});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {member, east});
    const qint64 phone = acc().insert("insert into aa_visittype (name) values ('电话')", {}, "visittypeid");
    const qint64 title =
        acc().insert("insert into aa_visittitle (name, useflag) values ('服务态度', 0)", {}, "visittitleid");
    const qint64 pleased =
        acc().insert("insert into aa_visitcontent (name, visittitleid) values ('满意', ?)", {title}, "visitcontentid");
    const auto order = [&](const char *table, const char *key, const QString &set) {
        static int n = 0;
        const qint64 id =
            acc().insert(QStringLiteral("insert into %1 (billcode, billstate) values (?, 1)").arg(QLatin1String(table)),
                         {QStringLiteral("MO%1").arg(++n)}, QString::fromLatin1(key));
        if (!set.isEmpty())
            acc().exec(
                QStringLiteral("update %1 set %2 where %3 = ?").arg(QLatin1String(table), set, QLatin1String(key)),
                {id});
        return id;
    };
    const QString mine = QStringLiteral("salesmanid = %1").arg(own),
                  ours = QStringLiteral("departmentid = %1").arg(east);
    const struct {
        int kind;
        qint64 order;
        const char *day;
        bool result;
    } visits[] = {
        {0, order("ex_express", "expressid", mine), "2024-06-01 00:00:00", true},
        {0, order("ex_express", "expressid", {}), "2024-06-10 00:00:00", true},
        {1, order("is_install", "installid", mine), "2024-06-30 23:59:59", false},
        {1, order("is_install", "installid", ours), "2024-06-12 00:00:00", true},
        {2, order("rp_repair", "repairid", ours), "2024-06-15 00:00:00", true},
        {2, order("rp_repair", "repairid", {}), "2024-06-30 23:59:59", true},
    };
    int n = 0;
    for (const auto &v : visits) {
        const qint64 id = acc().insert(
            "insert into aa_visit (billcode, billtype, referbillid, billdate, visittypeid, "
            "linkman) values (?, ?, ?, ?, ?, '王')",
            {QStringLiteral("HF%1").arg(++n), v.kind, v.order, QString::fromLatin1(v.day), phone}, "visitid");
        if (v.result)
            acc().exec("insert into aa_visitdetail (visitid, visitcontentid) values (?, ?)", {id, pleased});
    }
    const QString period = QStringLiteral("d.billdate>='2024-06-01' and d.billdate<'2024-07-01'");
    // The drill-down's visits of a group: the number and the distinct orders of each kind.
    const auto listed = [&](const QString &group) {
        fx->session().queryClt = {};
        const Answer a =
            call(AA_Query, {texts({"0", "0", "65", "1", QString(period).replace("d.", "a.") + group}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
        const RowPacket &rows = fx->session().queryClt;
        QSet<qint64> orders[3];
        for (int r = 0; r < rows.rows.size(); ++r)
            orders[rows.value(r, "billtype").toInt()] << rows.value(r, "referbillid").toLongLong();
        return QStringLiteral("%1/%2/%3/%4")
            .arg(rows.rows.size())
            .arg(orders[0].size())
            .arg(orders[1].size())
            .arg(orders[2].size());
    };
    const struct {
        const char *who;
        qint64 staff;      // 0: the administrator
        const char *total; // every visit of the month he reads
    } cases[] = {{"the administrator", 0, "6/2/2/2"},
                 {"his own orders", own, "2/1/1/0"},
                 {"his department's orders", member, "2/0/1/1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.who);
        actAs(c.staff ? c.staff : 1, c.staff == 0);
        EXPECT_EQ(listed({}).toStdString(), c.total);
        for (const int grouping : {0, 1, 2}) {
            SCOPED_TRACE(grouping);
            fx->session().queryClt = {};
            ASSERT_EQ(call(RE_AllReport, {texts({"8", QString::number(grouping), "", "", " and " + period, "", ""})},
                           kNoResult)
                          .status,
                      S_OK_)
                << log().toStdString();
            const RowPacket rows = fx->session().queryClt;
            for (int r = 0; r < rows.rows.size(); ++r) {
                const qint64 id = rows.value(r, "by_id").toLongLong();
                const QString group =
                    grouping == 0
                        ? QStringLiteral(" and exists(select 1 from aa_visitdetail x left join aa_visitcontent "
                                         "y on x.visitcontentid=y.visitcontentid where a.visitid=x.visitid "
                                         "and y.visittitleid=%1)")
                              .arg(id)
                    : grouping == 1 ? QStringLiteral(" and exists(select 1 from aa_visitdetail x where "
                                                     "a.visitid=x.visitid and x.visitcontentid=%1)")
                                          .arg(id)
                                    : QStringLiteral(" and a.visittypeid=%1").arg(id);
                const QString counted = QStringLiteral("%1/%2/%3/%4")
                                            .arg(rows.value(r, "by_count1").toLongLong())
                                            .arg(rows.value(r, "by_count2").toLongLong())
                                            .arg(rows.value(r, "by_count3").toLongLong())
                                            .arg(rows.value(r, "by_count4").toLongLong());
                EXPECT_EQ(counted.toStdString(), listed(group).toStdString()) << id;
            }
            // By form every visit has its form here: the one row is the whole month.
            if (grouping == 2) {
                ASSERT_EQ(rows.rows.size(), 1);
                EXPECT_EQ(rows.value(0, "by_count1").toLongLong(),
                          QString(QLatin1String(c.total)).section('/', 0, 0).toLongLong());
            }
        }
    }
}

// The visit days of a promotional-visit bill (query 191, the editor's rows) come as far
// as the bill list (190) shows the bill: a salesman kept to his own bills, or a clerk to
// his departments', reads no day of another's bill by naming it.
TEST_P(MonthAssetsTest, APromotionalBillsVisitDaysKeepToTheBillListsScope)
{
    const qint64 own = operatorWith({"2700202"});
    const qint64 member = operatorWith({});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {member, east});
    const qint64 customer =
        acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const auto bill = [&](const char *code, const QVariant &salesman, const QVariant &department) {
        const qint64 id =
            acc().insert("insert into aa_visitpromotional (billcode, customerid, startdate, enddate, "
                         "salesmanid, departmentid) values (?, ?, '2024-06-01', '2024-06-30', ?, ?)",
                         {QString::fromLatin1(code), customer, salesman, department}, "visitpromotionalid");
        acc().exec("insert into aa_visitpromotionaldetail (visitpromotionalid, reminderdate, remark) values "
                   "(?, '2024-06-30 23:59:59', '上门')",
                   {id});
        return id;
    };
    const qint64 mine = bill("CX1", own, west), ours = bill("CX2", QVariant(), east), others = bill("CX3", {}, west);
    const auto days = [&](qint64 id) {
        fx->session().queryClt = {};
        const Answer a = call(
            AA_Query, {texts({"0", "0", "191", "1", QStringLiteral(" a.visitpromotionalid=%1").arg(id)}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
        return fx->session().queryClt.rows.size();
    };
    const struct {
        const char *who;
        qint64 staff;          // 0: the administrator
        QList<qsizetype> rows; // of mine, ours, others
    } cases[] = {{"the administrator", 0, {1, 1, 1}},
                 {"his own bills", own, {1, 0, 0}},
                 {"his department's bills", member, {0, 1, 0}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.who);
        actAs(c.staff ? c.staff : 1, c.staff == 0);
        EXPECT_EQ((QList<qsizetype>{days(mine), days(ours), days(others)}), c.rows);
    }
}

// ---------------------------------------------------------------- contracts

// The month's contracts of each kind, of two departments, a salesman's own and nobody's,
// approved or not, the first day and the last second: the contract list (209) and the
// rows of a named contract (210) give each operator the contracts of his scope, those
// of the order lists, and never another's rows by naming his contract.
TEST_P(MonthAssetsTest, TheContractListAndItsRowsKeepToTheOperatorsScope)
{
    const qint64 own = salesmanWith({"2402902", "2700202"});
    const qint64 member = salesmanWith({"2402902"});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {member, east});
    const qint64 customer =
        acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const auto contract = [&](const char *day, int type, int state, const QVariant &salesman,
                              const QVariant &department) {
        static int n = 0;
        const qint64 id = acc().insert(
            "insert into oa_draftcontract (billcode, billdate, billtype, billstate, "
            "customerid, salesmanid, departmentid, amount) values (?, ?, ?, ?, ?, ?, ?, 100)",
            {QStringLiteral("HT%1").arg(++n), QString::fromLatin1(day), type, state, customer, salesman, department},
            "draftcontractid");
        acc().exec("insert into oa_draftcontractdetail (draftcontractid, newprice) values (?, 10)", {id});
        return id;
    };
    const qint64 c[] = {
        contract("2024-06-01 00:00:00", 0, 1, own, west),              // his own, another department's
        contract("2024-06-30 23:59:59", 1, 0, QVariant(), east),       // the east's, unapproved
        contract("2024-06-15 00:00:00", 2, 1, member, east),           // the east's
        contract("2024-06-20 00:00:00", 0, 1, QVariant(), west),       // nobody's of the west
        contract("2024-06-30 23:59:59", 0, 0, QVariant(), QVariant()), // of no department
    };
    const auto listed = [&](int number, const QString &condition) {
        fx->session().queryClt = {};
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(number), "1", condition}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
        QList<qint64> ids;
        const RowPacket &rows = fx->session().queryClt;
        for (int r = 0; r < rows.rows.size(); ++r)
            ids << rows.value(r, "draftcontractid").toLongLong();
        return ids;
    };
    const struct {
        const char *who;
        qint64 staff;    // 0: the administrator
        QList<int> sees; // indexes into c, in bill-date order
    } cases[] = {{"the administrator", 0, {0, 2, 3, 1, 4}},
                 {"his own contracts", own, {0}},
                 {"his department's contracts", member, {2, 1}}};
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.who);
        actAs(cs.staff ? cs.staff : 1, cs.staff == 0);
        QList<qint64> want;
        for (int k : cs.sees)
            want << c[k];
        EXPECT_EQ(listed(209, QStringLiteral(" a.billdate>='2024-06-01' and a.billdate<'2024-07-01'")), want);
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(listed(210, QStringLiteral(" a.draftcontractid=%1").arg(c[k])).size(),
                      cs.sees.contains(k) ? 1 : 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, MonthAssetsTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
