// SPDX-License-Identifier: GPL-3.0-or-later
// The account-set upgrade steps that rewrite rows, on a set that has lived for years:
// bills of every family, bills whose source is gone, nulls where older versions left
// them, several departments and salesmen, rows already right. Taken from a set made
// before the service margins through every later step, each data step gives every row
// shape its value, writes no table but its own, changes nothing when run again (a
// failed step is run again at the next start) and reads a set twice the size in about
// twice the work. Also the oldest set the tests make, with rows, through every later
// step, and a set and a backup that an older build of this server upgraded.
#include "common/billversion.h"
#include "common/protocol.h"
#include "platform/testing/backends.h"
#include "platform/testing/pgcluster.h"
#include "server/admin/accountsets.h"
#include "server/core/admission.h"
#include "server/core/appserver.h"
#include "server/core/schema.h"
#include "server/core/session.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/plans.h"
#include "server/core/testing/serverfixture.h"
#include "server/core/upgrade.h"
#include "server/schema/item_makers.h"
#include "step_count.h"

#include <QDateTime>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;

namespace {

// The point an account set of these tests was made at: the steps before the service
// margins, the first of the data steps below.
const QLatin1String kMadeBefore("1370-service-order-margins");

// The steps that rewrite rows of a set already in use, and the tables each may write.
struct DataStep {
    const char *id;
    QStringList tables;
};
const std::vector<DataStep> kDataSteps = {
    {"1370-service-order-margins", {"is_install", "rp_repair"}},
    {"1380-cash-figures-to-the-cent", {"aa_company", "aa_chargeaccount"}},
    {"1469-cash-item-makers", {"ac_counteract"}},
    {"1481-stock-generated-bill-parties", {"st_inout"}},
    {"1482-dispatch-line-days", {"aa_dispatchdetail"}},
    {"1484-engineering-customer-totals", {"ep_engineering"}},
    {"1485-stock-waste-return-department", {"st_draw"}},
    {"1500-stock-journal-totals", {"st_stocktotal"}},
    {"1501-cash-bill-totals", {"ac_cashtotal"}},
    {"1504-staff-password-hashes", {"aa_staff"}},
    {"1507-order-open-lines", {"ss_order", "pp_order"}},
    {"1523-sale-costs-from-the-ledger", {"ss_saledetail"}},
    {"1534-service-items-settlement-day", {"ac_counteract"}},
};
// The steps that make their table anew from the bills: run again, they write it again.
bool rebuildsItsTable(const QString &id)
{
    return id.startsWith(QLatin1String("1500-")) || id.startsWith(QLatin1String("1501-"));
}

const SchemaStep *stepOf(const QString &id)
{
    for (const SchemaStep *s : SchemaRegistry::instance().steps(SchemaTarget::AccountSet))
        if (s->id == id)
            return s;
    return nullptr;
}

class UpgradeDataStepsTest : public ::testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        QString why;
        db::ConnectionSettings s;
        if (!vendrel::testing::freshDatabase(GetParam(), "upgradedata", &s, &why))
            VENDREL_SKIP_OR_FAIL(GetParam(), why);
        m_db = db::Connection::open(s, db::uniqueConnectionName("upgradedata"));
        SchemaRegistry before;
        for (const SchemaStep *step : SchemaRegistry::instance().steps(SchemaTarget::AccountSet))
            if (step->id < kMadeBefore)
                before.add(*step);
        const SchemaReport rep = applySchema(*m_db, SchemaTarget::AccountSet, before);
        ASSERT_TRUE(rep.ok()) << rep.failedStep.toStdString() << ": " << rep.error.toStdString();
        m_east = department("东区");
        m_west = department("西区");
        m_first = staff("张三");
        m_second = staff("李四");
    }

    db::Connection &db() { return *m_db; }
    bool sqlite() const { return GetParam() == db::Backend::SQLite; }

    qint64 department(const char *name)
    {
        return db().insert("insert into aa_department (name) values (?)", {QString::fromUtf8(name)}, "departmentid");
    }
    qint64 staff(const char *name)
    {
        return db().insert("insert into aa_staff (name) values (?)", {QString::fromUtf8(name)}, "staffid");
    }

    // A source bill of a family, with its department and salesman (either may be null).
    qint64 source(const QString &table, const QString &key, const QVariant &department, const QVariant &salesman)
    {
        return db().insert(
            QStringLiteral("insert into %1 (billcode, departmentid, salesmanid) values ('S', ?, ?)").arg(table),
            {department, salesman}, key);
    }

    // A stock bill as an older version wrote it, and what it should name after the step.
    void stockBill(int referType, qint64 referId, const QVariant &department, const QVariant &salesman,
                   const QVariant &wantDepartment, const QVariant &wantSalesman, int state = 0)
    {
        const qint64 id =
            db().insert("insert into st_inout (billcode, billtype, referbilltype, referbillid, departmentid, "
                        "salesmanid, billstate) "
                        "values ('R', ?, ?, ?, ?, ?, ?)",
                        {referType < 20 ? 0 : 1, referType, referId, department, salesman, state}, "inoutid");
        m_wantParties[id] = text(wantDepartment) + '/' + text(wantSalesman);
    }
    static QString text(const QVariant &v) { return v.isNull() ? QStringLiteral("null") : v.toString(); }

    // One copy of the rows of a set that has lived: every shape the data steps meet.
    void populate()
    {
        const QVariant none;
        const QVariant east(m_east), west(m_west), first(m_first), second(m_second);
        struct Family {
            const char *table, *key;
            QList<int> types;
            QVariant department, salesman;
        };
        // The families' sources share their keys (each table counts from 1) and name
        // different parties: a bill takes its own family's.
        const Family families[] = {{"pp_purchase", "purchaseid", {1, 21}, east, first},
                                   {"ss_sale", "saleid", {2, 3, 22, 23}, west, second},
                                   {"ex_express", "expressid", {4, 5, 24, 25}, east, second},
                                   {"ep_engineering", "engineeringid", {26}, west, first}};
        for (const Family &f : families) {
            const QString table = QString::fromLatin1(f.table), key = QString::fromLatin1(f.key);
            const qint64 src = source(table, key, f.department, f.salesman);
            // A source that names a salesman only, and one that names nobody.
            const qint64 salesmanOnly = source(table, key, none, f.salesman);
            const qint64 nobody = source(table, key, none, none);
            for (int type : f.types) {
                stockBill(type, src, none, none, f.department, f.salesman);
                stockBill(type, src, none, none, f.department, f.salesman, 1); // audited
                // Half filled: what it names stays.
                stockBill(type, src, f.department == east ? west : east, none, f.department == east ? west : east,
                          f.salesman);
                stockBill(type, src, none, f.salesman == first ? second : first, f.department,
                          f.salesman == first ? second : first);
                // Already right, though not its source's (moved by a step of the bill since).
                stockBill(type, src, west, second, west, second);
                stockBill(type, salesmanOnly, none, none, none, f.salesman);
                stockBill(type, nobody, none, none, none, none);
                // Its source deleted.
                stockBill(type, 900000 + src, none, none, none, none);
            }
        }
        // An own stock bill and one of a kind the step does not know name nobody still.
        stockBill(0, 0, none, none, none, none);
        stockBill(27, 1, none, none, none, none);

        // Commission and reward lines: of a time of day, of midnight, of a day alone, of none.
        const QDate day(2019, 4, 30);
        const struct {
            QVariant date;
            QVariant want;
        } lines[] = {{QDateTime(day, QTime(17, 45, 12)), QDateTime(day, QTime(0, 0))},
                     {QDateTime(day, QTime(23, 59, 59)), QDateTime(day, QTime(0, 0))},
                     {QDateTime(day, QTime(0, 0, 1)), QDateTime(day, QTime(0, 0))},
                     {QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(0, 0))},
                     {day, QDateTime(day, QTime(0, 0))},
                     {none, none}};
        for (const auto &l : lines)
            for (int billtype : {0, 1}) {
                const qint64 id = db().insert(
                    "insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, billdate, amount) "
                    "values (?, 1, 1, ?, ?, 12.5)",
                    {billtype, m_first, l.date}, "dispatchdetailid");
                m_wantDays[id] = l.want.isNull() ? QString() : l.want.toDateTime().toString(Qt::ISODate);
            }

        // Stock journal lines of two goods in two stores, a line of no store, a line
        // that moves nothing.
        const struct {
            int goods, store;
            const char *qty, *amount;
        } journal[] = {{1, 1, "3", "37.5"}, {1, 1, "-1", "-12.5"}, {1, 2, "2", "20"},
                       {2, 1, "0", "0"},    {2, 1, "5", "5.25"},   {2, 0, "9", "90"}};
        for (const auto &j : journal) {
            db().exec("insert into st_stockjournal (family, kind, billid, goodsid, storeid, qty, price, amount) "
                      "values (1, 0, 1, ?, ?, ?, 0, ?)",
                      {j.goods, j.store, QString::fromLatin1(j.qty), QString::fromLatin1(j.amount)});
            if (j.store == 0)
                continue;
            Total &t = m_wantStock[{j.goods, j.store}];
            t.qty += QString::fromLatin1(j.qty).toDouble();
            t.amount += QString::fromLatin1(j.amount).toDouble();
            t.lines += QString::fromLatin1(j.qty).toDouble() != 0 || QString::fromLatin1(j.amount).toDouble() != 0;
        }

        // Cash bills: audited in and out, of no account, audited without an audit date, open.
        const struct {
            int billtype, state;
            QVariant account, audited;
            const char *in, *out;
        } cash[] = {{0, 1, 1, QDateTime(day, QTime(9, 0)), "100.5", "0"},
                    {1, 1, 1, QDateTime(day, QTime(10, 0)), "0", "30.25"},
                    {0, 1, 2, QDateTime(day.addMonths(1), QTime(9, 0)), "7", "0"},
                    {0, 1, none, QDateTime(day, QTime(9, 0)), "3", "0"},
                    {0, 1, 2, none, "4", "0"},
                    {0, 0, 1, none, "1000", "0"}};
        for (const auto &c : cash) {
            db().exec(
                "insert into ac_cash (billcode, billtype, chargeaccountid, billstate, empdate, factaramount, "
                "factapamount) values ('C', ?, ?, ?, ?, ?, ?)",
                {c.billtype, c.account, c.state, c.audited, QString::fromLatin1(c.in), QString::fromLatin1(c.out)});
            if (c.state != 1)
                continue;
            const QString month = c.audited.isNull() ? QString() : c.audited.toDateTime().toString("yyyy-MM");
            m_wantCash[QStringLiteral("%1/%2").arg(c.account.isNull() ? 0 : c.account.toInt()).arg(month)] +=
                c.billtype == 0 ? QString::fromLatin1(c.in).toDouble() : -QString::fromLatin1(c.out).toDouble();
        }

        // Companies' balances of more than cents (SQLite kept them so), and ones of cents.
        for (const char *ar : {"1.234", "5.5", "0"})
            db().exec("insert into aa_company (name, ar, ap, balance) values ('往来', ?, 0, ?)",
                      {QString::fromLatin1(ar), QString::fromLatin1(ar)});

        // Open items as the ledger wrote them before they named their source's maker: the
        // auditor's or the settler's, or nobody. The sources of each kind name a maker of
        // their own (the tables count their keys from 1 each: an item takes its own kind's).
        const struct {
            const char *table, *key;
            QList<std::pair<int, int>> kinds; // side, kind
        } sources[] = {{"ac_cash", "cashid", {{0, 0}, {1, 20}}},
                       {"pp_purchase", "purchaseid", {{0, 1}, {0, 2}, {1, 21}, {1, 22}}},
                       {"ss_sale", "saleid", {{0, 3}, {0, 4}, {1, 23}, {1, 24}}},
                       {"ex_express", "expressid", {{0, 5}, {0, 44}, {1, 25}}},
                       {"ss_checkaccount", "checkaccountid", {{0, 6}}},
                       {"is_install", "installid", {{0, 9}, {0, 10}, {1, 27}}},
                       {"rp_repair", "repairid", {{0, 11}, {0, 12}, {1, 28}, {1, 29}}},
                       {"ep_engineering", "engineeringid", {{0, 13}, {1, 37}}},
                       {"st_wastemanage", "wastemanageid", {{0, 14}}},
                       {"ac_rebate", "rebateid", {{0, 16}, {0, 17}, {1, 35}, {1, 36}}}};
        const qint64 partner = db().insert("insert into aa_company (name) values ('往来单位')", {}, "companyid");
        qint64 sale = 0;
        auto item = [&](int side, int kind, qint64 source, const QVariant &maker, const QVariant &want) {
            const qint64 id = db().insert("insert into ac_counteract (billtype, chargetype, referbillid, companyid, "
                                          "billcode, totalamount, opid) values (?, ?, ?, ?, 'I', 10, ?)",
                                          {side, kind, source, partner, maker}, "counteractid");
            m_wantMakers[id] = {QStringLiteral("kind %1 of source %2").arg(kind).arg(source), text(want)};
        };
        for (const auto &src : sources) {
            const QString table = QString::fromLatin1(src.table), key = QString::fromLatin1(src.key);
            const qint64 maker = staff("制单人");
            auto made = [&](const QVariant &by) {
                return db().insert(QStringLiteral("insert into %1 (billcode, opid) values ('M', ?)").arg(table), {by},
                                   key);
            };
            const qint64 own = made(maker), again = made(maker), right = made(maker), byNobody = made(none),
                         byZero = made(0);
            for (const auto &[side, kind] : src.kinds) {
                item(side, kind, own, second, maker);           // the auditor's or the settler's
                item(side, kind, again, none, maker);           // nobody's
                item(side, kind, right, maker, maker);          // already its maker's
                item(side, kind, 900000 + own, second, second); // its source deleted
                item(side, kind, byNobody, second, second);     // a source naming nobody
                item(side, kind, byZero, second, second);
            }
            if (table == QLatin1String("ss_sale"))
                sale = own;
        }
        // The opening balances (the partner is the source) and a kind the step does not
        // know keep whom they name; so does an item whose kind is of the other side.
        item(0, 8, partner, second, second);
        item(1, 30, partner, first, first);
        item(1, 3, sale, second, second);
        // The service orders' settlement days, by which their items are dated.
        for (const char *table : {"rp_repair", "is_install"})
            db().exec(QStringLiteral("update %1 set chargedate = '2020-03-02 10:00:00', providerchargedate = "
                                     "'2020-03-05 09:30:00', providerinfochargedate = '2020-03-06 08:00:00'")
                          .arg(QLatin1String(table)));
        db().exec("update ep_engineering set providerinfochargedate = '2020-03-06 08:00:00'");

        // Engineering orders whose customer totals were never kept: the service and goods
        // lines of their work orders count, those of a cancelled work order, those charged
        // elsewhere and those of a repair's work order of the same key do not.
        for (const char *fact : {"1000", "0"}) {
            const qint64 order = db().insert("insert into ep_engineering (billcode, factamount) values ('E', ?)",
                                             {QString::fromLatin1(fact)}, "engineeringid");
            const struct {
                int billtype, state, chargeflag;
            } works[] = {{2, 1, 0}, {2, 20, 0}, {2, 1, 1}, {1, 1, 0}};
            for (const auto &w : works) {
                const qint64 work = db().insert("insert into aa_workdetail (billtype, billstate, referbillid) values "
                                                "(?, ?, ?)",
                                                {w.billtype, w.state, order}, "workdetailid");
                db().exec("insert into aa_servicedetail (workdetailid, newamount, chargeflag) values (?, 40.25, ?)",
                          {work, w.chargeflag});
                db().exec("insert into aa_goodsdetail (workdetailid, goodsamount, chargeflag) values (?, 60, ?)",
                          {work, w.chargeflag});
            }
            m_wantEngineering[order] = QStringLiteral("40.25/60/%1").arg(QString::fromLatin1(fact).toDouble() + 100.25);
        }

        // Service orders the margins step works out.
        for (const char *table : {"is_install", "rp_repair"})
            db().exec(QStringLiteral("insert into %1 (billcode, billstate, customertotalamount, providertotalamount, "
                                     "othercostamount, providerinfoamount) values ('D', 4, 150, 20, 5, 7)")
                          .arg(QString::fromLatin1(table)));

        // Sales and purchase orders of every state and shape of line, whose open lines
        // (neither quoted whole nor closed) and due lines (outstanding, not closed) the
        // open-lines step counts on each audited order: a line quoted in part, quoted
        // whole, closed by 终止, and one an older version left outstanding though quoted
        // whole (open no more, still due).
        const struct {
            int state;
            std::vector<std::array<double, 4>> lines; // qty, referqty, notqty, escqty
            const char *want;                         // open/due
        } orders[] = {{0, {{2, 0, 2, 0}}, "0/0"},
                      {1, {{2, 0, 2, 0}}, "1/1"},
                      {1, {{4, 1, 3, 0}, {2, 2, 0, 0}, {1.5, 0.5, 1, 0}}, "2/2"},
                      {1, {{3, 1, 0, 2}}, "0/0"},
                      {1, {{2, 2, 0, 0}}, "0/0"},
                      {1, {{2, 2, 1, 0}}, "0/1"},
                      {1, {}, "0/0"},
                      {2, {{2, 0, 2, 0}}, "0/0"}};
        for (const char *header : {"ss_order", "pp_order"}) {
            const QString h = QLatin1String(header);
            for (const auto &o : orders) {
                const qint64 id = db().insert(
                    QStringLiteral("insert into %1 (billcode, billdate, billstate) values ('O', '2019-04-30', ?)")
                        .arg(h),
                    {o.state}, "orderid");
                for (const auto &[qty, quoted, left, closed] : o.lines)
                    db().exec(QStringLiteral("insert into %1detail (orderid, goodsid, qty, referqty, notqty, escqty) "
                                             "values (?, 1, ?, ?, ?, ?)")
                                  .arg(h),
                              {id, qty, quoted, left, closed});
                m_wantOpenLines[{h, id}] = QLatin1String(o.want);
            }
        }
    }

    // The tables of the database.
    QStringList tables()
    {
        const RowPacket r = db().query(
            sqlite()
                ? QStringLiteral("select name from sqlite_master where type = 'table' and name not like 'sqlite_%'")
                : QStringLiteral("select tablename from pg_tables where schemaname = current_schema()"));
        QStringList out;
        for (const auto &row : r.rows)
            out << row.value(0).toString().toLower();
        out.removeAll(QStringLiteral("xt_schemasteps"));
        out.sort();
        return out;
    }

    // Every row of every table, as text, in an order of its own.
    QMap<QString, QStringList> contents()
    {
        QMap<QString, QStringList> out;
        for (const QString &t : tables()) {
            QStringList rows;
            RowPacket all = db().query(QStringLiteral("select * from ") + t);
            // An order's version counts the writes of the order: a step run again writes
            // it once more and rightly raises it (common/billversion.h).
            if (const int v = all.fieldIndex(QString::fromLatin1(billversion::kColumn)); v >= 0)
                all.removeField(v);
            for (const auto &row : all.rows) {
                QStringList cells;
                for (const QVariant &v : row)
                    cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
                rows << cells.join(QLatin1Char('|'));
            }
            rows.sort();
            out.insert(t, rows);
        }
        return out;
    }

    // The rows the statements of fn insert, change or delete, in a transaction of their
    // own that is committed (SQLite counts them for the connection, PostgreSQL per
    // table for the transaction).
    qint64 rowsWritten(const std::function<void()> &fn)
    {
        const QString count = sqlite() ? QStringLiteral("select total_changes()")
                                       : QStringLiteral("select coalesce(sum(n_tup_ins + n_tup_upd + n_tup_del), 0) "
                                                        "from pg_stat_xact_user_tables");
        db().begin();
        const qint64 before = db().scalar(count).toLongLong();
        fn();
        const qint64 after = db().scalar(count).toLongLong();
        db().commit();
        return after - before;
    }

    void applyTheRest()
    {
        const SchemaReport rep = applySchema(db(), SchemaTarget::AccountSet);
        ASSERT_TRUE(rep.ok()) << rep.failedStep.toStdString() << ": " << rep.error.toStdString();
    }

    struct Total {
        double qty = 0, amount = 0;
        qint64 lines = 0;
    };

    std::unique_ptr<db::Connection> m_db;
    qint64 m_east = 0, m_west = 0, m_first = 0, m_second = 0;
    std::map<qint64, QString> m_wantParties;
    std::map<qint64, QString> m_wantDays;
    std::map<std::pair<int, int>, Total> m_wantStock;
    std::map<QString, double> m_wantCash;
    std::map<qint64, std::pair<QString, QString>> m_wantMakers; // item: what it is, its maker after
    std::map<qint64, QString> m_wantEngineering;                // order: service/goods/total after
    std::map<std::pair<QString, qint64>, QString> m_wantOpenLines; // (table, order): open/due lines after
};

// From the set as it was to the newest schema, one step at a time: each data step gives
// every row its value and writes no other table.
TEST_P(UpgradeDataStepsTest, EveryRowShapeGetsItsValueAndNoOtherTableIsWritten)
{
    populate();
    for (const SchemaStep *step : SchemaRegistry::instance().steps(SchemaTarget::AccountSet)) {
        if (step->id < kMadeBefore)
            continue;
        const auto data = std::find_if(kDataSteps.begin(), kDataSteps.end(),
                                       [&](const DataStep &d) { return step->id == QLatin1String(d.id); });
        const QMap<QString, QStringList> before = data != kDataSteps.end() ? contents() : QMap<QString, QStringList>();
        SchemaRegistry one;
        one.add(*step);
        const SchemaReport rep = applySchema(db(), SchemaTarget::AccountSet, one);
        ASSERT_TRUE(rep.ok()) << rep.failedStep.toStdString() << ": " << rep.error.toStdString();
        if (data == kDataSteps.end())
            continue;
        SCOPED_TRACE(data->id);
        const QMap<QString, QStringList> after = contents();
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (!data->tables.contains(it.key()))
                EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    }

    for (const auto &[id, want] : m_wantParties) {
        const RowPacket r = db().query("select departmentid, salesmanid, referbilltype, referbillid from st_inout "
                                       "where inoutid = ?",
                                       {id});
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(text(r.rows[0][0]) + '/' + text(r.rows[0][1]), want)
            << "bill " << id << " of type " << r.rows[0][2].toInt() << " of source " << r.rows[0][3].toLongLong();
    }
    for (const auto &[id, want] : m_wantDays) {
        const QVariant v = db().scalar("select billdate from aa_dispatchdetail where dispatchdetailid = ?", {id});
        EXPECT_EQ(v.isNull() ? QString() : v.toDateTime().toString(Qt::ISODate), want) << "line " << id;
    }

    for (const auto &[id, want] : m_wantMakers)
        EXPECT_EQ(text(db().scalar("select opid from ac_counteract where counteractid = ?", {id})), want.second)
            << "item " << id << ", " << want.first.toStdString();

    const RowPacket stock = db().query("select goodsid, storeid, qty, amount, lines from st_stocktotal");
    std::map<std::pair<int, int>, Total> kept;
    for (const auto &row : stock.rows)
        kept[{row[0].toInt(), row[1].toInt()}] = {row[2].toDouble(), row[3].toDouble(), row[4].toLongLong()};
    ASSERT_EQ(kept.size(), m_wantStock.size());
    for (const auto &[key, want] : m_wantStock) {
        SCOPED_TRACE(std::to_string(key.first) + " in " + std::to_string(key.second));
        EXPECT_DOUBLE_EQ(kept[key].qty, want.qty);
        EXPECT_DOUBLE_EQ(kept[key].amount, want.amount);
        EXPECT_EQ(kept[key].lines, want.lines);
    }

    std::map<QString, double> cash;
    for (const auto &row : db().query("select chargeaccountid, month, amount, hedgingflag from ac_cashtotal").rows) {
        EXPECT_EQ(row[3].toInt(), 0);
        cash[row[0].toString() + '/' + row[1].toString()] += row[2].toDouble();
    }
    ASSERT_EQ(cash.size(), m_wantCash.size());
    for (const auto &[key, want] : m_wantCash)
        EXPECT_NEAR(cash[key], want, 1e-9) << key.toStdString();

    const RowPacket companies = db().query("select ar, balance from aa_company where name = '往来' order by companyid");
    ASSERT_EQ(companies.rows.size(), 3);
    EXPECT_DOUBLE_EQ(companies.rows[0][0].toDouble(), 1.23);
    EXPECT_DOUBLE_EQ(companies.rows[0][1].toDouble(), 1.23);
    EXPECT_DOUBLE_EQ(companies.rows[1][0].toDouble(), 5.5);

    for (const auto &[id, want] : m_wantEngineering) {
        const RowPacket r = db().query("select customerserviceamount, customergoodsamount, customertotalamount from "
                                       "ep_engineering where engineeringid = ?",
                                       {id});
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(QStringLiteral("%1/%2/%3")
                      .arg(r.rows[0][0].toDouble())
                      .arg(r.rows[0][1].toDouble())
                      .arg(r.rows[0][2].toDouble())
                      .toStdString(),
                  want.toStdString())
            << "engineering order " << id;
    }

    for (const auto &[order, want] : m_wantOpenLines) {
        const RowPacket r = db().query(
            QStringLiteral("select openlines, duelines from %1 where orderid = ?").arg(order.first), {order.second});
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(r.rows[0][0].toString() + '/' + r.rows[0][1].toString(), want)
            << order.first.toStdString() << ' ' << order.second;
    }

    for (const char *table : {"is_install", "rp_repair"}) {
        const RowPacket r =
            db().query(QStringLiteral("select goodscostamount, profitamount from %1 where billcode = 'D'")
                           .arg(QString::fromLatin1(table)));
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_DOUBLE_EQ(r.rows[0][0].toDouble(), 0);
        EXPECT_DOUBLE_EQ(r.rows[0][1].toDouble(), 150 + 20 - 5 - 7);
    }
}

// A data step run again (its first run failed later in its transaction, or a newer
// step of the same name runs it on a set that holds its result) changes no value; one
// that fills rows rewrites none that it filled.
TEST_P(UpgradeDataStepsTest, ADataStepRunAgainChangesNothing)
{
    populate();
    applyTheRest();
    for (const DataStep &d : kDataSteps) {
        SCOPED_TRACE(d.id);
        const SchemaStep *step = stepOf(QLatin1String(d.id));
        ASSERT_NE(step, nullptr);
        const QMap<QString, QStringList> before = contents();
        const qint64 written = rowsWritten([&] { step->apply(db()); });
        EXPECT_EQ(contents(), before);
        if (rebuildsItsTable(QLatin1String(d.id)))
            continue;
        // The margins are worked out again for every order; the stock bills whose
        // source names nobody are looked at again (to the same nulls).
        qint64 allowed = 0;
        // Its cost and its margin; SQLite counts the raise of the order's version, which
        // its trigger writes after each, as a row written too.
        if (d.id == QLatin1String("1370-service-order-margins"))
            allowed =
                (sqlite() ? 4 : 2) *
                db().scalar("select (select count(*) from is_install) + (select count(*) from rp_repair)").toLongLong();
        if (d.id == QLatin1String("1484-engineering-customer-totals"))
            allowed = 2 * db().scalar("select count(*) from ep_engineering").toLongLong(); // its lines, its total
        if (d.id == QLatin1String("1481-stock-generated-bill-parties"))
            allowed =
                db().scalar("select count(*) from st_inout where referbilltype in (1, 21, 2, 3, 22, 23, 4, 5, 24, "
                            "25, 26) and (departmentid is null or salesmanid is null)")
                    .toLongLong();
        EXPECT_LE(written, allowed);
    }
}

// The items' makers are set kind by kind: the items of a kind are read by the items'
// source index and meet their sources by the sources' key (SQLite looks each one up,
// PostgreSQL may as well hash the sources once), never by a scan per item.
TEST_P(UpgradeDataStepsTest, TheItemMakersAreSetFromEachSourceByItsKey)
{
    for (int i = 0; i < 5; ++i)
        populate();
    applyTheRest();
    const bool postgres = db().dialect().isPostgres();
    if (postgres) {
        db().exec("analyze");
        db().exec("set enable_seqscan = off");
    }
    const QStringList statements = schema::itemMakerStatements();
    EXPECT_FALSE(statements.isEmpty());
    for (const QString &sql : statements) {
        const QRegularExpressionMatch source =
            QRegularExpression(QStringLiteral("from (\\w+) s where s\\.(\\w+) =")).match(sql);
        const QString table = source.captured(1), key = source.captured(2);
        SCOPED_TRACE(table.toStdString());
        ASSERT_FALSE(key.isEmpty()) << sql.toStdString();
        const QStringList lines = vendrel::server::testing::planLines(db(), sql);
        const QString plan = lines.join('\n');
        EXPECT_TRUE(plan.contains(QLatin1String("ac_counteract_source"))) << plan.toStdString();
        if (postgres) {
            EXPECT_FALSE(plan.contains(QLatin1String("Seq Scan"))) << plan.toStdString();
            const QRegularExpression byKey(
                QStringLiteral("Cond: .*(referbillid = s\\.%1|%1 = ac_counteract\\.referbillid)").arg(key));
            // The join of the items with their sources and the lookup of the maker it sets.
            EXPECT_GE(lines.filter(byKey).size(), 2) << plan.toStdString();
        } else {
            EXPECT_FALSE(plan.contains(QRegularExpression(QStringLiteral("\\bSCAN\\b")))) << plan.toStdString();
            EXPECT_TRUE(plan.contains(QLatin1String("PRIMARY KEY"))) << plan.toStdString();
        }
    }
    if (postgres)
        db().exec("reset enable_seqscan");
}

// The data steps read a set twice the size in about twice the work: no statement per
// row, no subquery that reads a whole table for each row. Counted in SQLite's steps.
class UpgradeDataStepsWorkTest : public UpgradeDataStepsTest {};

TEST_P(UpgradeDataStepsWorkTest, ADataStepsWorkGrowsWithTheSetNotWithItsSquare)
{
    const auto work = [&] {
        std::map<QString, qint64> out;
        for (const DataStep &d : kDataSteps) {
            const SchemaStep *step = stepOf(QLatin1String(d.id));
            db().begin();
            const StepCount count(db());
            step->apply(db());
            out[QLatin1String(d.id)] = count.steps();
            db().rollback();
        }
        return out;
    };
    for (int i = 0; i < 20; ++i)
        populate();
    const std::map<QString, qint64> small = work();
    for (int i = 0; i < 20; ++i)
        populate();
    const std::map<QString, qint64> large = work();
    for (const auto &[id, steps] : small) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_GT(steps, 0);
        EXPECT_LE(large.at(id), 2 * steps + steps / 2 + 2000);
    }
}

// A data step that rewrites every row of a large table holds no copy of the table in
// memory: SQLite keeps the pages a statement that may fail half-way changes in its
// statement journal, in memory, until the statement ends. Counted by SQLite's own
// allocator, each step's peak stays the same when its table doubles.
TEST_P(UpgradeDataStepsWorkTest, ADataStepsMemoryDoesNotGrowWithTheTableItRewrites)
{
    populate();
    const QVariant sale =
        db().scalar("select min(saleid) from ss_sale where departmentid is not null and salesmanid is not null");
    // Rows each step rewrites: orders whose figures change, companies of more than cents,
    // lines of a time of day, stock bills of a sale that name no party, sale rows with a
    // unit a 送货 order's sign-in sent back.
    db().exec("insert into ex_express (billcode, billtype) values ('D', 0)");
    const struct {
        const char *table, *columns, *values;
    } rows[] = {{"rp_repair", "billcode, remark, customertotalamount", "'W' || i, ?, 150"},
                {"is_install", "billcode, remark, customertotalamount", "'A' || i, ?, 80"},
                {"ep_engineering", "billcode, remark, factamount", "'E' || i, ?, 1000"},
                {"aa_company", "name, remark, ar", "'C' || i, ?, 1.234"},
                {"aa_dispatchdetail", "billtype, remark, billdate", "0, ?, '2019-04-30 17:45:12'"},
                {"st_inout", "billcode, remark, billtype, referbilltype, referbillid", "'R' || i, ?, 1, 2, ?"},
                {"ss_saledetail", "remark, saleid, goodsid, qty, outinqty", "?, ?, 1, 1, 1"},
                {"ex_expressdetail", "remark, expressid, goodsid, qty, referbilltype, referbillid, inqty",
                 "?, (select max(expressid) from ex_express), 1, 1, 1, (select max(saledetailid) from ss_saledetail) "
                 "+ 1 - i, 1"}};
    const auto grow = [&] {
        for (const auto &r : rows)
            db().exec(
                QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < "
                               "25000) insert into %1 (%2) select %3 from n")
                    .arg(QString::fromLatin1(r.table), QString::fromLatin1(r.columns), QString::fromLatin1(r.values)),
                QString::fromLatin1(r.values).count(QLatin1Char('?')) == 2
                    ? QVariantList{QStringLiteral("x").repeated(200), sale}
                    : QVariantList{QStringLiteral("x").repeated(200)});
    };
    const char *const steps[] = {"1370-service-order-margins",        "1380-cash-figures-to-the-cent",
                                 "1481-stock-generated-bill-parties", "1482-dispatch-line-days",
                                 "1484-engineering-customer-totals",  "1499-repair-qc-opinion-length",
                                 "1530-sent-back-units-off-moved"};
    // Each step's peak of SQLite's memory, in a transaction rolled back.
    const auto peaks = [&] {
        std::map<std::string, sqlite3_int64> out;
        for (const char *id : steps) {
            const SchemaStep *step = stepOf(QLatin1String(id));
            db().begin();
            const sqlite3_int64 before = sqlite3_memory_used();
            sqlite3_memory_highwater(1);
            const qint64 written = db().scalar("select total_changes()").toLongLong();
            step->apply(db());
            out[id] = sqlite3_memory_highwater(0) - before;
            // Every row of the table is its work (the widening writes none).
            if (QLatin1String(id) != QLatin1String("1499-repair-qc-opinion-length"))
                EXPECT_GE(db().scalar("select total_changes()").toLongLong() - written, 25000) << id;
            db().rollback();
        }
        return out;
    };
    grow();
    const std::map<std::string, sqlite3_int64> small = peaks();
    grow();
    const std::map<std::string, sqlite3_int64> large = peaks();
    for (const char *id : steps) {
        SCOPED_TRACE(id);
        EXPECT_LT(large.at(id), small.at(id) + 1024 * 1024) << "with 25,000 rows a table: " << small.at(id);
    }
}

// The oldest set the upgrade takes (made before the goods range, the earliest point the
// tests make a set at), with rows that later steps carry over, round and total, taken
// through every later step in one upgrade.
class OldestSetTest : public ::testing::TestWithParam<db::Backend> {};

TEST_P(OldestSetTest, ItsRowsComeThroughEveryLaterStep)
{
    QString why;
    db::ConnectionSettings settings;
    if (!vendrel::testing::freshDatabase(GetParam(), "oldestset", &settings, &why))
        VENDREL_SKIP_OR_FAIL(GetParam(), why);
    auto db = db::Connection::open(settings, db::uniqueConnectionName("oldestset"));
    SchemaRegistry before;
    for (const SchemaStep *step : SchemaRegistry::instance().steps(SchemaTarget::AccountSet))
        if (step->id < QLatin1String("0800"))
            before.add(*step);
    ASSERT_TRUE(applySchema(*db, SchemaTarget::AccountSet, before).ok());

    db->exec(
        "insert into aa_goods (goodsid, tablecode, name, goodskind, saleprice) values (7, 'G7', '空调', '整机', 3000)");
    db->exec("insert into aa_company (name, ar, ap, balance) values ('老客户', 1.234, 0, 1.234)");
    db->exec("insert into ac_cash (billcode, billtype, chargeaccountid, billstate, empdate, factaramount) values "
             "('C1', 0, 1, 1, ?, 80.5)",
             {QDateTime(QDate(2018, 3, 9), QTime(16, 20))});
    const qint64 line =
        db->insert("insert into aa_dispatchdetail (billtype, staffid, billdate, amount) values (0, 1, ?, 9)",
                   {QDateTime(QDate(2018, 3, 9), QTime(16, 20))}, "dispatchdetailid");

    const SchemaReport rep = applySchema(*db, SchemaTarget::AccountSet);
    ASSERT_TRUE(rep.ok()) << rep.failedStep.toStdString() << ": " << rep.error.toStdString();
    EXPECT_TRUE(applySchema(*db, SchemaTarget::AccountSet).applied.isEmpty());

    EXPECT_EQ(db->scalar("select sprice from aa_goods where goodsid = 7").toDouble(), 3000.0);
    EXPECT_DOUBLE_EQ(db->scalar("select ar from aa_company where name = '老客户'").toDouble(), 1.23);
    const RowPacket cash = db->query("select chargeaccountid, month, amount from ac_cashtotal");
    ASSERT_EQ(cash.rows.size(), 1);
    EXPECT_EQ(cash.rows[0][1].toString(), QStringLiteral("2018-03"));
    EXPECT_DOUBLE_EQ(cash.rows[0][2].toDouble(), 80.5);
    EXPECT_EQ(db->scalar("select billdate from aa_dispatchdetail where dispatchdetailid = ?", {line}).toDateTime(),
              QDateTime(QDate(2018, 3, 9), QTime(0, 0)));
}

// A set that an older build of this server upgraded, met at the start of this one and
// at a login.
class OlderBuildSetTest : public vendrel::server::testing::MethodTest {
protected:
    vendrel::server::testing::ServerFixture::Options fixtureOptions() const override
    {
        vendrel::server::testing::ServerFixture::Options o;
        o.openAccount = false;
        o.operatorIn = false;
        return o;
    }
    void prepare() override { installLoginAdmission(fx->dispatcher()); }

    // A set of this build whose layout columns' step is recorded under another build's name.
    int olderBuildsSet(const QString &name, QString *current = nullptr)
    {
        const QString dbName = fx->createAccountDatabase(kSchemaVersion - 1);
        const int id = fx->listAccountSet(name, dbName);
        m_set = db::Connection::open(fx->app().databaseSettings(dbName), db::uniqueConnectionName("olderbuild"));
        const QString step = layoutStepIds().value(0);
        EXPECT_FALSE(step.isEmpty());
        m_set->exec("update xt_schemasteps set stepid = ? where stepid = ?", {kOlderStep, step});
        if (current)
            *current = step;
        return id;
    }
    QStringList layoutStepIds()
    {
        QStringList out;
        for (const auto &r :
             m_set->query("select stepid from xt_schemasteps where stepid like '0342-admin-layout-columns-%'").rows)
            out << r.value(0).toString();
        return out;
    }
    UpgradeReport startUp()
    {
        UpgradeEnv e;
        e.system = &fx->app().system();
        e.settingsFor = [this](const QString &n) { return fx->app().databaseSettings(n); };
        e.log = &fx->app().errorLog();
        e.targetVersion = kSchemaVersion;
        return upgradeAccountSets(e);
    }
    Answer enter(int id)
    {
        Session s(fx->app(), 100, QStringLiteral("127.0.0.1"), 41000);
        s.objectCreated = true;
        EXPECT_EQ(call(s, XT_CheckSrvState, {QVariantList{QString()}, {}}).status, S_OK_);
        return call(s, XT_LoginAccount, {qint64(id), {}});
    }
    static SetUpgrade of(const UpgradeReport &r, int id)
    {
        for (const SetUpgrade &s : r.sets)
            if (s.sysinfoId == id)
                return s;
        ADD_FAILURE() << "set " << id << " not looked at";
        return {};
    }

    const QString kOlderStep = QStringLiteral("0342-admin-layout-columns-0123abcd");
    std::unique_ptr<db::Connection> m_set;
};

// The standard layout columns are written by a step named after them, so that a build
// whose lists declare other columns writes them again on every set. A set an older build
// upgraded holds that build's name of the step: this build's step runs on it (its system
// layouts get this build's columns) and the set is stamped, not refused as a set of a
// newer server; the older name goes, so that a build of those columns writes them again
// when it meets the set.
TEST_P(OlderBuildSetTest, TheLayoutColumnsOfAnOlderBuildAreWrittenAgain)
{
    QString step;
    const int id = olderBuildsSet(QStringLiteral("旧版升级"), &step);
    const QStringList current{step};
    const auto columns = [&] {
        QStringList out;
        for (const auto &r : m_set
                                 ->query("select fieldenname, fieldchname, fieldwidth, defaultorder from xt_griddetail "
                                         "where gridid = 2 order by defaultorder, fieldenname")
                                 .rows)
            out << r.value(0).toString() + '|' + r.value(1).toString() + '|' + r.value(2).toString() + '|' +
                       r.value(3).toString();
        return out;
    };
    const QStringList standard = columns();
    ASSERT_FALSE(standard.isEmpty());
    // The older build's: a column fewer, one the customer list no longer has.
    m_set->exec("delete from xt_griddetail where griddetailid = (select max(griddetailid) from xt_griddetail where "
                "gridid = 2)");
    m_set->exec("insert into xt_griddetail (gridid, fieldenname, fieldchname, fieldwidth, defaultorder) values "
                "(2, 'oldcolumn', '旧列', 60, 99)");

    const SetUpgrade u = of(startUp(), id);
    EXPECT_FALSE(u.skipped) << u.error.toStdString();
    EXPECT_FALSE(u.failed) << u.error.toStdString();
    EXPECT_TRUE(u.stamped);
    EXPECT_EQ(u.applied.join(' ').toStdString(), current.join(' ').toStdString());
    EXPECT_EQ(layoutStepIds().join(' ').toStdString(), current.join(' ').toStdString());
    EXPECT_EQ(columns().join('\n').toStdString(), standard.join('\n').toStdString());
    EXPECT_EQ(m_set->scalar("select versionno from xt_accountset").toInt(), kSchemaVersion);
    EXPECT_TRUE(fx->errorLogLines().filter(QStringLiteral("30001")).isEmpty())
        << fx->errorLogLines().join('\n').toStdString();

    // Nothing left for the next start.
    const SetUpgrade again = of(startUp(), id);
    EXPECT_FALSE(again.skipped || again.failed) << again.error.toStdString();
    EXPECT_TRUE(again.applied.isEmpty());
}

// A set that the build which numbered the column choices' field names 1471 upgraded holds
// that step under the number it had there: this build knows it as the same step, brings
// the set up as it does every other (the field names' column is there already) and keeps
// the step under its number of today only.
TEST_P(OlderBuildSetTest, AStepAnEarlierBuildNumberedOtherwiseIsNoStepOfANewerServer)
{
    const QString dbName = fx->createAccountDatabase(kSchemaVersion - 1);
    const int id = fx->listAccountSet(QStringLiteral("旧编号"), dbName);
    m_set = db::Connection::open(fx->app().databaseSettings(dbName), db::uniqueConnectionName("olderbuild"));
    const QString now = QStringLiteral("1495-data-colconfig-field-names");
    m_set->exec("update xt_schemasteps set stepid = '1471-data-colconfig-field-names' where stepid = ?", {now});
    m_set->exec("update xt_accountset set versionno = ?", {kSchemaVersion});
    Answer a = enter(id);
    EXPECT_EQ(a.result.mid(0, 3).join('|').toStdString(),
              QStringLiteral("3|旧编号|登陆帐套数据库版本过低，请升级后再使用！").toStdString());

    const SetUpgrade u = of(startUp(), id);
    EXPECT_FALSE(u.skipped) << u.error.toStdString();
    EXPECT_FALSE(u.failed) << u.error.toStdString();
    EXPECT_TRUE(u.stamped);
    EXPECT_EQ(u.applied.join(' ').toStdString(), now.toStdString());
    QStringList steps;
    for (const auto &r : m_set->query("select stepid from xt_schemasteps where stepid like '14%colconfig-field%'").rows)
        steps << r.value(0).toString();
    EXPECT_EQ(steps.join(' ').toStdString(), now.toStdString());
    EXPECT_TRUE(m_set->columns("aa_colconfig").contains(QStringLiteral("fieldname"), Qt::CaseInsensitive));
    EXPECT_TRUE(of(startUp(), id).applied.isEmpty());
    a = enter(id);
    EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
}

// A backup that an older build of this server wrote, restored by this one.
class OlderBuildBackupTest : public ::testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        QString why;
        ServerOptions opt;
        opt.home = m_home.path();
        if (!vendrel::testing::freshServer(GetParam(), &opt.dbServer, &why))
            VENDREL_SKIP_OR_FAIL(GetParam(), why);
        m_tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
        opt.systemDbName = QStringLiteral("obsys_") + m_tag;
        m_app = std::make_unique<AppServer>(opt);
        m_app->prepareSystemDatabase();
        m_app->resetSystemConnection();
        m_admin = std::make_unique<admin::AccountSetAdmin>(admin::AdminEnv::fromApp(*m_app));
    }
    void TearDown() override
    {
        if (!m_app || GetParam() != db::Backend::PostgreSQL)
            return;
        for (const QString &n : m_dbs)
            db::dropDatabase(m_app->options().dbServer, n);
        db::dropDatabase(m_app->options().dbServer, m_app->options().systemDbName);
    }

    QTemporaryDir m_home;
    QString m_tag;
    std::unique_ptr<AppServer> m_app;
    std::unique_ptr<admin::AccountSetAdmin> m_admin;
    QStringList m_dbs;
};

// A backup of a set that an older build upgraded holds that build's name of the layout
// columns' step: it is restored with this build's columns, not refused as the backup of
// a newer server.
TEST_P(OlderBuildBackupTest, ABackupOfAnOlderBuildIsRestoredWithThisBuildsLayoutColumns)
{
    m_dbs << QStringLiteral("Ob_") + m_tag;
    const auto made = m_admin->create({QStringLiteral("旧备份帐套"), m_dbs.last(), QStringLiteral("系统管理员"),
                                       QStringLiteral("pw-1"), QStringLiteral("pw-1")});
    ASSERT_TRUE(made.result.ok) << made.result.message.toStdString();
    const auto account = [&] { return m_admin->env().openAccount(m_dbs.last()); };
    const QString family = QStringLiteral("0342-admin-layout-columns-");
    const QString current =
        account()->scalar("select stepid from xt_schemasteps where stepid like ?", {family + '%'}).toString();
    ASSERT_FALSE(current.isEmpty());
    const QString file = m_home.filePath(QStringLiteral("older.bak"));
    {
        auto acc = account();
        acc->exec("update xt_schemasteps set stepid = ? where stepid = ?", {family + "0123abcd", current});
        acc->exec("delete from xt_griddetail where gridid = 2");
        acc->exec("create table t_probe (v varchar(20))");
        acc->exec("insert into t_probe values ('backup')");
    }
    admin::AdminResult r = m_admin->backup(made.id, file);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    account()->exec("update t_probe set v = 'live'");

    r = m_admin->restore(made.id, file);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    auto acc = account();
    EXPECT_EQ(acc->scalar("select v from t_probe").toString(), QStringLiteral("backup"));
    QStringList steps;
    for (const auto &row : acc->query("select stepid from xt_schemasteps where stepid like ?", {family + '%'}).rows)
        steps << row.value(0).toString();
    EXPECT_EQ(steps.join(' ').toStdString(), current.toStdString());
    EXPECT_GT(acc->scalar("select count(*) from xt_griddetail where gridid = 2").toInt(), 0);
}

// A backup of a set that the build which numbered the column choices' field names 1471
// upgraded is restored, with the step under its number of today.
TEST_P(OlderBuildBackupTest, ABackupThatHoldsAStepUnderAnEarlierNumberIsRestored)
{
    m_dbs << QStringLiteral("Ob_") + m_tag;
    const auto made = m_admin->create({QStringLiteral("旧编号备份"), m_dbs.last(), QStringLiteral("系统管理员"),
                                       QStringLiteral("pw-1"), QStringLiteral("pw-1")});
    ASSERT_TRUE(made.result.ok) << made.result.message.toStdString();
    const auto account = [&] { return m_admin->env().openAccount(m_dbs.last()); };
    account()->exec("update xt_schemasteps set stepid = '1471-data-colconfig-field-names' where stepid = "
                    "'1495-data-colconfig-field-names'");
    const QString file = m_home.filePath(QStringLiteral("renumbered.bak"));
    admin::AdminResult r = m_admin->backup(made.id, file);
    ASSERT_TRUE(r.ok) << r.message.toStdString();

    r = m_admin->restore(made.id, file);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    QStringList steps;
    for (const auto &row :
         account()->query("select stepid from xt_schemasteps where stepid like '14%colconfig-field%'").rows)
        steps << row.value(0).toString();
    EXPECT_EQ(steps.join(' ').toStdString(), "1495-data-colconfig-field-names");
}

// Before the start-up upgraded it, such a set is one whose upgrade is to come, not one of
// a newer server: the login sends the operator to upgrade the set, and enters it after.
TEST_P(OlderBuildSetTest, ALoginTakesItForASetToUpgradeNotOneOfANewerServer)
{
    const int id = olderBuildsSet(QStringLiteral("待升级"));
    m_set->exec("update xt_accountset set versionno = ?", {kSchemaVersion});
    Answer a = enter(id);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.mid(0, 3).join('|').toStdString(),
              QStringLiteral("3|待升级|登陆帐套数据库版本过低，请升级后再使用！").toStdString());

    EXPECT_TRUE(of(startUp(), id).applied.size() == 1);
    a = enter(id);
    EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
    EXPECT_EQ(a.result.value(1).toStdString(), QStringLiteral("待升级").toStdString());
}

INSTANTIATE_TEST_SUITE_P(Backends, OldestSetTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

INSTANTIATE_TEST_SUITE_P(Backends, OlderBuildBackupTest,
                         ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

INSTANTIATE_TEST_SUITE_P(Backends, OlderBuildSetTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

INSTANTIATE_TEST_SUITE_P(Backends, UpgradeDataStepsTest,
                         ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

INSTANTIATE_TEST_SUITE_P(SQLite, UpgradeDataStepsWorkTest, ::testing::Values(db::Backend::SQLite),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
