// Accepted fragments run against real SQLite and PostgreSQL databases: every
// condition selects the same rows on both backends (the rows SQL Server would select
// for the client's text), and value and SET lists write the same values.
#include "platform/db/database.h"
#include "platform/db/monthday.h"
#include "platform/db/transaction.h"
#include "platform/testing/backends.h"
#include "platform/testing/pgcluster.h"
#include "server/core/testing/plans.h"
#include "server/gate/gate.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace vendrel;
using namespace vendrel::gate;
using db::Backend;
using vendrel::server::testing::planLines;
using vendrel::server::testing::withParamsWritten;

namespace {

// The account set's aa_getnamecode stands in here: the first two characters, lower case.
void sqliteNameCode(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The function is registered for one argument, so the count test is a second guard. A null
    // name gives null, as lower(substr(null, 1, 2)) does in the PostgreSQL twin, and both backends
    // treat a missing name alike.
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // left(2) counts QString's UTF-16 units while PostgreSQL's substr counts characters. The two
    // agree on the fixture's names, since none holds a character that takes two units: "AB商店"
    // gives "ab" on both.
    const QString s = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0]))).left(2).toLower();
    const QByteArray u = s.toUtf8();
    // u is gone once the function returns; SQLITE_TRANSIENT makes SQLite take its own copy of the
    // bytes before that.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Rows are dated by their distance from today, so changing today moves them together: with the
// default day, at(-1, 9) is 14 June 2025, 09:00.
struct Dates {
    QDate today{2025, 6, 15};
    QDateTime at(int dayOffset, int h, int m = 0, int s = 0) const { return QDateTime(today.addDays(dayOffset), QTime(h, m, s)); }
};

// The days the conditions that read today's date are run on, the rows around them
// written anew for each: the middle of a month, New Year's Day (the month-number
// comparison takes January's sale of 2024), the 29th of February, the last day of a
// month (two days on is the next month) and the end of a year (a birthday three days
// on falls in the next year).
const QDate kDays[] = {QDate(2025, 6, 15), QDate(2025, 1, 1), QDate(2028, 2, 29), QDate(2025, 3, 31),
                       QDate(2026, 12, 30)};

// A test starts from its own fresh database with the same tables, name-code function and rows on
// either backend, so it may delete and update freely. The expected ids in the tests rest on the
// rows of fillDated() and fillFixed(); a changed value there moves the expectations of many
// conditions.
class GateDatabase : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        // freshDatabase fills settings, or says in why what kept it from making the database;
        // without one the macro ends SetUp here, before conn is used.
        QString why;
        if (!vendrel::testing::freshDatabase(GetParam(), QStringLiteral("gate"), &settings, &why))
            VENDREL_SKIP_OR_FAIL(GetParam(), why);
        // Qt keeps its connections in a register by name, and a second one of the same name would
        // replace the first, hence the unique name.
        conn = db::Connection::open(settings, db::uniqueConnectionName(QStringLiteral("gate")));
        const db::Dialect &d = conn->dialect();
        // The integer columns are spelled alike for both backends; texts, dates and decimals are
        // spelled by the dialect. The catalogue is read back from these declarations, so a changed
        // size or scale here shows in CatalogueReadsTheDatabase.
        const QString id = QStringLiteral("integer primary key");
        conn->exec(QStringLiteral("create table aa_customer (companyid %1, name %2, namecode %3, birthday %4, useflag integer, "
                                  "customer integer, brandid integer, phone %5)")
                       .arg(id, d.text(100), d.text(50), d.dateTime(), d.text(30)));
        conn->exec(QStringLiteral("create table ss_sale (saleid %1, billcode %2, billdate %3, billstate integer, billtype integer, "
                                  "customerid integer, salesmanid integer, remark %4, totalamount %5, useflag integer)")
                       .arg(id, d.text(30), d.dateTime(), d.text(200), d.decimal(18, 2)));
        conn->exec(QStringLiteral("create table ss_saledetail (saledetailid %1, saleid integer, goodsid integer, qty %2, "
                                  "install integer, price %3)")
                       .arg(id, d.decimal(18, 4), d.decimal(18, 2)));
        conn->exec(QStringLiteral("create table is_install (installid %1, referbilltype integer, referbillid integer, empdate %2, ordertime %2)")
                       .arg(id, d.dateTime()));
        conn->exec(QStringLiteral("create table aa_workdetail (workdetailid %1, billcode %2, billdate %3, billstate integer, "
                                  "billtype integer, worktypeid integer, referbillid integer, remark %4)")
                       .arg(id, d.text(30), d.dateTime(), d.text(200)));
        conn->exec(QStringLiteral("create table aa_worktechnician (worktechnicianid %1, workdetailid integer, technicianid integer)").arg(id));
        conn->exec(QStringLiteral("create table aa_staff (staffid %1, name %2, loginpwd %2, useflag integer)").arg(id, d.text(50)));
        // Both branches must give the same answer for the same name, as one expected list serves
        // both backends. PostgreSQL stores the function in the database; SQLite knows it on this
        // one connection only, so it has to be registered on the handle that the tests query
        // through.
        if (d.isPostgres()) {
            conn->exec(QStringLiteral("create function aa_getnamecode(text) returns text language sql immutable "
                                      "as $$ select lower(substr($1, 1, 2)) $$"));
        } else {
            // The driver hands out its sqlite3 pointer inside a QVariant. The type name is checked
            // before the cast, because constData() gives the address of the stored pointer and
            // reading it as another type would be undefined; the extra star then fetches the
            // pointer itself.
            const QVariant h = conn->raw().driver()->handle();
            ASSERT_EQ(QByteArray(h.typeName()), QByteArray("sqlite3*"));
            sqlite3 *handle = *static_cast<sqlite3 *const *>(h.constData());
            // A plain scalar function sets the first callback and leaves the aggregate's step and
            // final null. SQLITE_DETERMINISTIC tells SQLite that the same name gives the same
            // code, as immutable does for PostgreSQL.
            ASSERT_EQ(sqlite3_create_function_v2(handle, "aa_getnamecode", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                 sqliteNameCode, nullptr, nullptr, nullptr),
                      SQLITE_OK);
        }
        // The catalogue is read last, once the tables and the function exist: it describes what
        // the database holds at that moment, and a function registered later would be missing from
        // it.
        fillDated();
        fillFixed();
        catalogue = Catalogue::fromConnection(*conn);
    }

    // The customers and sales again, dated from day.
    void startDay(const QDate &day)
    {
        // The rows of fillFixed() stay. They refer to sales by number, and fillDated() writes the
        // same numbers again, so detail 11 still belongs to sale 1 after the change of day.
        conn->exec(QStringLiteral("delete from aa_customer"));
        conn->exec(QStringLiteral("delete from ss_sale"));
        // The day has to be set before the rows are written, since fillDated() reads it for each
        // relative date.
        dates.today = day;
        fillDated();
    }

    // Writes customers 1 to 4 and sales 1 to 6. It inserts fixed primary keys, so it runs on empty
    // tables: in SetUp, or from startDay() after its deletes.
    void fillDated()
    {
        // A birthday three days ahead and one today (in 1981, never on 29 February).
        QDate soon = dates.today.addDays(3);
        // 1981 is no leap year, so QDate(1981, 2, 29) would be invalid and the birthday would be
        // lost. Such a day is moved to 1 March.
        if (soon.month() == 2 && soon.day() == 29)
            soon = soon.addDays(1);
        QDate now = dates.today;
        // This happens on 29 February 2028: customers 3 and 4 then have their birthday on 1 March,
        // one day ahead, which still lies in the reminder's seven days.
        if (now.month() == 2 && now.day() == 29)
            now = now.addDays(1);
        const QString c = QStringLiteral("insert into aa_customer (companyid, name, namecode, birthday, useflag, customer, brandid) values (?, ?, ?, ?, ?, ?, ?)");
        // Customer 1's day and month are three days ahead while the year is fixed: seen from 30
        // December 2026 the birthday is 2 January 1981. Brand ids cover a match (3), a null, a
        // zero and a different one (5), which the brandid condition tells apart.
        conn->exec(c, {1, QString::fromUtf8("张三"), QStringLiteral("zs"), QDateTime(QDate(1981, soon.month(), soon.day()), QTime(0, 0)), 0, 1, 3});
        conn->exec(c, {2, QStringLiteral("Li Si"), QStringLiteral("ls"), QVariant(), 0, 1, QVariant()});
        conn->exec(c, {3, QStringLiteral("wang's"), QStringLiteral("ww"), QDateTime(QDate(1981, now.month(), now.day()), QTime(0, 0)), 1, 1, 0});
        conn->exec(c, {4, QString::fromUtf8("AB商店"), QStringLiteral("abcsd"), QDateTime(QDate(1975, now.month(), now.day()), QTime(0, 0)), 0, 1, 5});

        const QString s = QStringLiteral("insert into ss_sale (saleid, billcode, billdate, billstate, billtype, customerid, remark, totalamount, useflag) "
                                         "values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // The awkward texts, with a quote, a comment mark, a percent sign or backslashes, go in as
        // parameters and so are stored letter for letter. Conditions then have to find them as
        // data. Ten o'clock today lies after the 09:15:07 that the tests set as the current time.
        conn->exec(s, {1, QStringLiteral("SO-001"), dates.at(0, 10), 0, 0, 1, QStringLiteral("first; --"), 100.5, 0});
        conn->exec(s, {2, QStringLiteral("SO-002"), dates.at(-1, 9), 1, 0, 2, QVariant(), 20, 0});
        // Sale 2 has a null remark and sale 3 an empty one. QString("") is empty but not null, so
        // it is bound as an empty text; a null QString would be bound as NULL and the two cases
        // would become one.
        conn->exec(s, {3, QStringLiteral("SO-003"), dates.at(-40, 12), 3, 0, 3, QString(""), 99.99, 1});
        // Sales 4 and 5 keep their dates in January 2024 whatever the day. Sale 5 lies in the last
        // second of the 31st, which shows whether a condition takes that day whole or ends at its
        // midnight.
        conn->exec(s, {4, QStringLiteral("so-004"), QDateTime(QDate(2024, 1, 5), QTime(0, 0)), 0, 0, 4, QStringLiteral("a%b"), -3, 0});
        conn->exec(s, {5, QStringLiteral("X' OR '1'='1"), QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59)), 2, 0, 1,
                       QStringLiteral("C:\\dir\\a_b"), 0, 0});
        conn->exec(s, {6, QStringLiteral("SO-006"), dates.at(2, 8), 0, 0, 2, QStringLiteral("x"), 5, 0});
    }

    void fillFixed()
    {

        // Together with the is_install rows these settle the counted subquery: detail 11 has
        // quantity 2 and one installation, so 2 > 1 selects sale 1; detail 21 has 1 and 1, so sale
        // 2 falls out; detail 41 has install 0 and is not asked.
        const QString dd = QStringLiteral("insert into ss_saledetail (saledetailid, saleid, goodsid, qty, install, price) values (?, ?, ?, ?, ?, ?)");
        conn->exec(dd, {11, 1, 100, 2, 1, 50.25});
        conn->exec(dd, {21, 2, 100, 1, 1, 20});
        conn->exec(dd, {41, 4, 101, 1, 0, -3});
        const QString ii = QStringLiteral("insert into is_install (installid, referbilltype, referbillid) values (?, ?, ?)");
        conn->exec(ii, {1, 1, 11});
        conn->exec(ii, {2, 1, 21});
        // The single work row belongs to sale 2 and is led by technician 5, so the exists
        // condition over the left join selects sale 2 alone.
        conn->exec(QStringLiteral("insert into aa_workdetail (workdetailid, referbillid, billtype, billstate) values (1, 2, 1, 0)"));
        conn->exec(QStringLiteral("insert into aa_worktechnician (worktechnicianid, workdetailid, technicianid) values (1, 1, 5)"));
        conn->exec(QStringLiteral("insert into aa_staff (staffid, name, loginpwd, useflag) values (1, 'admin', 'secret', 0)"));
    }

    // Runs a condition the way a list does and returns the sales it keeps in ascending order, so
    // expected lists have to be ascending too. A statement that the database refuses throws
    // db::DbError, which the callers catch or expect.
    QList<int> saleIds(const Fragment &w)
    {
        // The aliases a and f have to match the Scope the fragment was made with. The left join
        // keeps a sale without a customer, such as sale 7, which a test inserts with no
        // customerid. A first condition that holds for the whole fixture gives andClause()
        // something to follow.
        const RowPacket p = conn->query(QStringLiteral("select a.saleid from ss_sale a left join aa_customer f on f.companyid = a.customerid "
                                                       "where a.saleid > 0") + w.andClause() + QStringLiteral(" order by a.saleid"),
                                        w.params);
        QList<int> ids;
        for (const auto &r : p.rows)
            ids << r.at(0).toInt();
        return ids;
    }

    db::ConnectionSettings settings;
    std::unique_ptr<db::Connection> conn;
    // Read once at the end of SetUp, so it does not know tables that a test creates afterwards;
    // those tests call Catalogue::fromConnection again.
    Catalogue catalogue;
    // startDay() changes the day in place, and the conditions test reads it through a reference to
    // work out its expected rows.
    Dates dates;
};

// GoogleTest builds the test's name from this and takes letters, digits and underscores there.
std::string backendName(const ::testing::TestParamInfo<Backend> &i)
{
    return i.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

// Keeps the ids whose date, today plus the offset, falls in today's month and year. For the
// offsets 0, -1, -40 and 2 of sales 1, 2, 3 and 6, 15 June 2025 gives 1, 2, 6; 1 January 2025
// gives 1, 6, as the day before is in December; 31 March 2025 gives 1, 2.
QList<int> thisMonth(const Dates &d, std::initializer_list<QPair<int, int>> idAndOffset)
{
    QList<int> out;
    for (const auto &p : idAndOffset) {
        const QDate x = d.today.addDays(p.second);
        if (x.year() == d.today.year() && x.month() == d.today.month())
            out << p.first;
    }
    return out;
}

// Month() compares the month number only: sale 4 (January 2024) joins in January.
QList<int> sameMonthNumber(const Dates &d)
{
    // The condition also asks for billstate 0, which sales 1, 4 and 6 have, so no other id can
    // appear. Sale 1 is dated today and is always in. On 1 January 2025 the result is 1, 4, 6; on
    // 30 December 2026 it is 1 alone, two days on being January.
    QList<int> out{1};
    if (d.today.month() == 1)
        out << 4;
    if (d.today.addDays(2).month() == d.today.month())
        out << 6;
    return out;
}

} // namespace

TEST_P(GateDatabase, CatalogueReadsTheDatabase)
{
    // Asked for in capitals although the table was created in small letters. The following lines
    // read through the pointer, hence the assertion that ends the test on null.
    const Catalogue::Table *t = catalogue.table(QStringLiteral("SS_SALE"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->column(QStringLiteral("saleid"))->type, ValueType::Integer);
    EXPECT_EQ(t->column(QStringLiteral("billcode"))->type, ValueType::Text);
    EXPECT_EQ(t->column(QStringLiteral("billcode"))->size, 30);
    EXPECT_EQ(t->column(QStringLiteral("billdate"))->type, ValueType::DateTime);
    EXPECT_EQ(t->column(QStringLiteral("totalamount"))->type, ValueType::Decimal);
    EXPECT_EQ(t->column(QStringLiteral("totalamount"))->scale, 2);
    EXPECT_NE(catalogue.function(QStringLiteral("aa_getnamecode")), nullptr);
    EXPECT_EQ(catalogue.function(QStringLiteral("aa_getbilltype")), nullptr); // not in this database
    // The default deny list holds for a catalogue read from a database too: the column exists in
    // aa_staff and is still denied. The gate then refuses a condition that compares it, even
    // inside a subquery, where a true or false answer would already tell the value.
    EXPECT_TRUE(catalogue.isColumnDenied(QStringLiteral("aa_staff"), QStringLiteral("loginpwd")));
    const Gate g(catalogue, conn->dialect());
    EXPECT_FALSE(g.condition(QStringLiteral("exists(select 1 from aa_staff s where s.loginpwd='secret')"), {{"a", "ss_sale"}}).ok);
}

TEST_P(GateDatabase, ConditionsSelectTheSameRows)
{
    // Texts are written as a client sends them, with or without a leading "and"; expected holds
    // the sale ids in ascending order.
    struct Case {
        const char *text;
        QList<int> expected;
    };
    const Gate g(catalogue, conn->dialect());
    // These aliases are the ones saleIds() joins under. A column written without an alias is
    // looked up through the same scope: in "billcode like 'so-00_' and name is not null" the first
    // is the sale's and the second the customer's.
    const Scope scope{{"a", "ss_sale"}, {"f", "aa_customer"}};
    // An assertion in a lambda leaves the lambda and not the test, so a refused condition is
    // reported and the remaining cases still run.
    const auto check = [&](const Case &c) {
        const Fragment w = g.condition(QString::fromUtf8(c.text), scope);
        ASSERT_TRUE(w.ok) << c.text << "\n  refused: " << w.reason.toStdString();
        QList<int> ids;
        // A database error is caught here to show the client's text beside the SQL made from it;
        // uncaught, it would end the test at the first bad case.
        try {
            ids = saleIds(w);
        } catch (const db::DbError &e) {
            FAIL() << c.text << "\n  " << w.sql.toStdString() << "\n  database error: " << e.text().toStdString();
        }
        EXPECT_EQ(ids, c.expected) << c.text << "\n  " << w.sql.toStdString();
    };
    for (const QDate &day : kDays) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        // The rows have to be dated before the cases are built, because thisMonth() and
        // sameMonthNumber() compute their expectations from dates.
        startDay(day);
        // getdate() reads this time instead of the clock, so the rows and the condition share one
        // day even if the test runs across midnight. It is in force for one turn of the loop; the
        // check after the loop relies on its having ended.
        const gate::ScopedNow now(QDateTime(day, QTime(9, 15, 7)));
        const Dates &d = dates;
        // Some results hang on small differences. A bare '2024-01-31' is midnight, so sale 5 at
        // 23:59:59 is later and falls out, while compared as day text it is in. Equality keeps
        // case and like ignores it: 'x'' or ''1''=''1' finds nothing, 'so-00_' finds SO-001. An
        // empty text compared with brandid counts as 0 and so takes sale 3, whose customer has
        // brand 0.
        const QList<Case> cases = {
            {" and a.useflag=0", {1, 2, 4, 5, 6}},
            {"1=1", {1, 2, 3, 4, 5, 6}},
            {" and (a.billcode like '%SO-004%' or f.name like '%张%')", {1, 4, 5}},
            {"a.billcode = 'X'' OR ''1''=''1'", {5}},
            {"a.billcode = 'x'' or ''1''=''1'", {}},
            {"a.remark like '%;%'", {1}},
            {"a.remark like '%\\dir\\%'", {5}},
            {"a.remark like '%a!%b%' escape '!'", {4}},
            {"a.remark like '%a_b%'", {4, 5}},
            {" and (convert(varchar,a.billdate,23)>='2024-01-01' and convert(varchar,a.billdate,23)<='2024-01-31')",
             {4, 5}},
            {"a.billdate>='2024-01-01' and a.billdate<='2024-01-31'", {4}},
            {"a.billdate='2024-01-05'", {4}},
            {"a.billdate between '2024-01-05' and '2024-01-31 23:59:59'", {4, 5}},
            {" convert(varchar(7),a.billdate,120)=convert(varchar(7),getdate(),120)",
             thisMonth(d, {{1, 0}, {2, -1}, {3, -40}, {6, 2}})},
            {" and convert(varchar,a.billdate,23)=convert(varchar,getdate(),23)", {1}},
            {" and convert(varchar(20),a.billdate,23)=convert(varchar(20),getdate()-1,23)", {2}},
            {"a.billdate >= getdate()-3 and a.billdate <= getdate()+5", {1, 2, 6}},
            {" a.billstate=0 and ((datediff(day,convert(varchar,getdate(),23),a.billdate) between 0 and 3))", {1, 6}},
            {"datediff(d,a.billdate,convert(varchar,getdate(),20))>30", {3, 4, 5}},
            {"(a.billstate=0 and Month(a.billdate)=Month(getdate()))", sameMonthNumber(d)},
            {"year(a.billdate)=2024 and day(a.billdate)=5", {4}},
            {" and exists(select 1 from ss_saledetail aa where aa.saleid=a.saleid and aa.install=1 and "
             "aa.qty>(select count(1) from is_install bb where bb.referbilltype=1 and bb.referbillid=aa.saledetailid))",
             {1}},
            {" and not exists(select 1 from ss_saledetail tt where tt.saleid=a.saleid)", {3, 5, 6}},
            {"exists (select 1 from ss_saledetail where a.saleid=saleid and install=0)", {4}},
            {" and exists (select 1 from aa_workdetail x left join aa_worktechnician y on "
             "x.workdetailid=y.workdetailid "
             "where x.referbillid=a.saleid and y.technicianid=5)",
             {2}},
            {"a.billdate=(select max(b.billdate) from ss_sale b where b.useflag=0)", {6}},
            {"a.customerid in (select companyid from aa_customer where useflag=0)", {1, 2, 4, 5, 6}},
            {"a.customerid not in (select companyid from aa_customer where useflag=0)", {3}},
            {"a.billstate in (1,2,'3') and a.billtype not in (9)", {2, 3, 5}},
            {"a.totalamount between 10 and 99.99", {2, 3}},
            {"(f.brandid=3 or f.brandid is null or f.brandid='')", {1, 2, 3, 5, 6}},
            {"(a.remark is null or a.remark='')", {2, 3}},
            {"f.namecode+dbo.aa_getnamecode(f.name) like '%sdab%'", {4}},
            {"a.billdate like '%2024-01%'", {4, 5}},
            {"a.totalamount>=100.5 or a.totalamount<=-3", {1, 4}},
            {"len(a.billcode)=6 and substring(a.billcode,1,2)='SO' and charindex('-',a.billcode)=3", {1, 2, 3, 6}},
            {"isnull(a.remark,'')<>'' and upper(a.billcode)='SO-004'", {4}},
            {"not (a.useflag=1)", {1, 2, 4, 5, 6}},
            {"a.totalamount*2 > 10 and a.billstate+1=1", {1}},
            // A decimal quotient keeps its fraction: 20.00 / 3 and 5.00 / 2 are not cut to
            // whole numbers (SQLite holds such amounts as integers).
            {"a.totalamount / 3 > 6.5", {1, 2, 3}},
            {"a.totalamount / (a.billstate + 2) = 2.5", {6}},
            {"a.saleid % 2 = 0 and a.billstate % 2 = 0", {4, 6}},
            {"datediff(month, a.billdate, '2024-02-15') = 1", {4, 5}},
            // A long date (here a date moved by a month count) is written once.
            {"datediff(month, dateadd(month, datediff(month, '2024-01-05', a.billdate), '2024-01-05'), '2024-02-15') = "
             "1",
             {4, 5}},
            {"dateadd(day, 1, a.billdate) = '2024-01-06'", {4}},
            {"convert(varchar(10), a.totalamount) like '100.5%'", {1}},
            {"convert(varchar, a.totalamount) = '100.50' or a.totalamount like '20.00'", {1, 2}},
            {"a.totalamount like '%.00' or '=' + convert(varchar, a.totalamount) = '=99.99'", {2, 3, 4, 5, 6}},
            {"len(a.totalamount) = 4", {5, 6}},
            {"a.billdate > 0 and f.birthday is null", {2, 6}},
            {"billcode like 'so-00_' and name is not null", {1, 2, 3, 4, 6}},
            // A computed decimal is compared at the places of its exact value: SQLite's
            // doubles make 100.50 * 1.1 110.55000000000001 and 3 * 0.1
            // 0.30000000000000004.
            {"a.totalamount * 1.1 = 110.55 and a.totalamount * 1.1 <= 110.55", {1}},
            {"a.saleid * 0.1 = 0.3 or a.saleid * 0.1 + 0.2 between 0.3 and 0.3", {1, 3}},
            {"isnull(a.totalamount, 0) * 1.1 in (110.55, 22)", {1, 2}},
            // ... and is written with those places, as SQL Server writes a decimal.
            {"convert(varchar, a.totalamount * 2) = '201.00' or convert(varchar, isnull(a.totalamount, 0) - 1) = "
             "'-4.00'",
             {1, 4}},
            {"convert(varchar, a.totalamount * 1.10) like '110.5500' or '=' + convert(varchar, -abs(a.totalamount)) = "
             "'=-3.00'",
             {1, 4}},
            {"convert(varchar, isnull((select sum(d.price) from ss_saledetail d where d.saleid = a.saleid), 0)) = "
             "'0.00'",
             {3, 5, 6}},
            // Substring places cut to whole numbers; a start before the first character
            // shortens the count (SQLite counted a negative start from the end).
            {"substring(a.billcode, -1, 4) = 'SO' and substring(a.billcode, 0, 3) = 'SO'", {1, 2, 3, 6}},
            {"substring(a.billcode, 1.9, 2.9) = 'SO' and substring(a.billcode, a.billstate - 9, 3) = ''", {1, 2, 3, 6}},
            {"substring(f.name, -5, 8) = 'AB' and substring(f.name, 3, 9) = '商店'", {4}},
        };
        // Failures name the day through the trace above, as the same text runs once for each of
        // the five days.
        for (const Case &c : cases)
            check(c);
    }
    // Without a time set, getdate() is the database's own: the sales of 2024 lie before it.
    check({"a.billdate < getdate() and year(a.billdate) = 2024", {4, 5}});

    // A negative substring count fails the list, as on SQL Server (SQLite gave the
    // characters before the start).
    const Fragment negative = g.condition(QStringLiteral("substring(a.billcode, 3, a.billstate - 1) = 'O'"), scope);
    // The gate lets the text pass because the count comes from a column and is known only when the
    // statement runs. Sales 1, 4 and 6 have billstate 0, so the count is -1 for them.
    ASSERT_TRUE(negative.ok) << negative.reason.toStdString();
    EXPECT_THROW(saleIds(negative), db::DbError) << negative.sql.toStdString();
    // So does a quotient or a remainder by zero (SQLite's null left the row out).
    for (const char *text : {"a.totalamount / (a.billstate - 1) > 0", "a.saleid % a.billstate = 0"}) {
        // Again the divisor is a column's and cannot be judged beforehand: billstate 1 of sale 2
        // makes the first divisor 0, billstate 0 of sale 1 the second.
        const Fragment w = g.condition(QString::fromUtf8(text), scope);
        ASSERT_TRUE(w.ok) << w.reason.toStdString();
        EXPECT_THROW(saleIds(w), db::DbError) << w.sql.toStdString();
    }
}

TEST_P(GateDatabase, BirthdayReminderSelectsTheSameCustomers)
{
    // The birthday reminder of the customer and staff lists: the anniversary of the
    // birthday in the current year falls within the next seven days.
    const Gate g(catalogue, conn->dialect());
    // The clock is fixed after the rows are dated from the same day, so the distances of three
    // days and none hold for each turn.
    for (const QDate &day : kDays) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        startDay(day);
        const gate::ScopedNow now(QDateTime(day, QTime(9, 15, 7)));
        // The years between birthday and today are added to the birthday. On 15 June 2025 customer
        // 1, born 18 June 1981, gets 44 years and so 18 June 2025, inside 15 to 22 June. On 30
        // December 2026 the birthday 2 January 1981 gets 45 years and so 2 January 2026, long
        // before the window.
        const Fragment w = g.condition(
            QStringLiteral(" a.birthday is not null and a.useflag=0 and (dateadd(year,datediff(year,a.birthday,"
                           "convert(varchar,getdate(),23)),a.birthday) between convert(varchar,getdate(),23) and "
                           "convert(varchar,getdate()+7,23))"),
            {{"a", "aa_customer"}});
        ASSERT_TRUE(w.ok) << w.reason.toStdString();
        const RowPacket p = conn->query(QStringLiteral("select a.companyid from aa_customer a where 1=1") +
                                            w.andClause() + QStringLiteral(" order by a.companyid"),
                                        w.params);
        QList<int> ids;
        for (const auto &r : p.rows)
            ids << r.at(0).toInt();
        // Customer 1's anniversary is in three days (unless that is next year), customer
        // 4's today; customer 3 is switched off; customer 2 has no birthday.
        QList<int> expected;
        // The formula looks at the current year's anniversary only, so a birthday that falls after
        // New Year is not expected. Of the five days this concerns 30 December 2026.
        if (day.addDays(3).year() == day.year())
            expected << 1;
        expected << 4;
        EXPECT_EQ(ids, expected) << w.sql.toStdString();
    }
}

// The birthday window as the lists send it (this year's anniversary, or next year's
// when the window runs into it, between today and the last day) over birthdays at the
// edges of months and years, on 29 February and with a time of day: the rows are those
// whose anniversary falls on a day of the window, the last one whole (a birthday held
// with a time is listed on its day), and the rendering reads the month and day first.
TEST_P(GateDatabase, AnniversaryWindowsKeepTheirRowsAndReadTheMonthDay)
{
    // The position in this list gives the customer's number: entry 6, the one with a time of day,
    // becomes 106. The expected ids are computed from the same positions.
    const QList<QDateTime> birthdays = {
        QDateTime(QDate(1992, 2, 29), QTime(0, 0)),   QDateTime(QDate(1990, 2, 28), QTime(0, 0)),
        QDateTime(QDate(1985, 3, 1), QTime(0, 0)),    QDateTime(QDate(1979, 12, 31), QTime(0, 0)),
        QDateTime(QDate(1980, 1, 1), QTime(0, 0)),    QDateTime(QDate(2000, 12, 30), QTime(0, 0)),
        QDateTime(QDate(1970, 6, 15), QTime(14, 30)), QDateTime(QDate(1999, 1, 2), QTime(0, 0)),
        QDateTime(QDate(1988, 6, 14), QTime(0, 0)),   QDateTime(QDate(1960, 7, 1), QTime(0, 0))};
    const QString c = QStringLiteral("insert into aa_customer (companyid, name, birthday, useflag) values (?, ?, ?, 0)");
    // Numbers from 100 keep these customers apart from the fixture's 1 to 4, which the condition
    // below shuts out with companyid>=100.
    for (int i = 0; i < birthdays.size(); ++i)
        conn->exec(c, {100 + i, QStringLiteral("b%1").arg(i), birthdays[i]});
    // A customer without a birthday must not turn up in any window; 200 is not in the computed
    // expectations, so it would show as an extra id.
    conn->exec(c, {200, QStringLiteral("none"), QVariant()});
    // The anniversary of a birthday in a year, 29 February on the 28th in other years.
    const auto anniversary = [](const QDateTime &b, int year) {
        // QDate accepts no 29 February in a common year and gives an invalid date, which is then
        // replaced: the birthday of 1992 falls on 28 February in 2025 and on the 29th in 2024.
        // This mirrors what dateadd(year, ...) does.
        QDate d(year, b.date().month(), b.date().day());
        if (!d.isValid())
            d = QDate(year, 2, 28);
        return QDateTime(d, b.time());
    };
    const Gate g(catalogue, conn->dialect());
    // With 28 February 2025 and 0 days ahead both 100 and 101 are expected; with 29 February 2024
    // only 100. The window of 400 days is longer than a year and is the one for which no month and
    // day test is asked.
    const struct {
        const char *today;
        int ahead;
    } windows[] = {{"2025-02-25", 7}, {"2024-02-25", 7}, {"2025-02-28", 0}, {"2024-02-29", 0},
                   {"2026-12-29", 7}, {"2026-12-31", 1}, {"2026-06-15", 0}, {"2026-06-14", 1},
                   {"2026-01-01", 400}, {"2026-03-01", 0}};
    for (const auto &w : windows) {
        const QDateTime now(QDate::fromString(QString::fromLatin1(w.today), Qt::ISODate), QTime(9, 15, 7));
        const gate::ScopedNow scoped(now);
        // The last day is sent as day text, so it stands for its midnight in the comparison. It is
        // put into the condition three times: as the end of both windows and as the day whose year
        // the second anniversary is taken in.
        const QString last = QStringLiteral("convert(varchar,getdate()+%1,23)").arg(w.ahead);
        const Fragment f = g.condition(
            QStringLiteral(" a.companyid>=100 and (dateadd(year,datediff(year,a.birthday,convert(varchar,getdate(),23)),"
                           "a.birthday) between convert(varchar,getdate(),23) and %1 or dateadd(year,datediff(year,"
                           "a.birthday,%1),a.birthday) between convert(varchar,getdate(),23) and %1)")
                .arg(last),
            {{"a", "aa_customer"}});
        ASSERT_TRUE(f.ok) << f.reason.toStdString();
        const RowPacket p = conn->query(QStringLiteral("select a.companyid from aa_customer a where 1=1") + f.andClause() +
                                            QStringLiteral(" order by a.companyid"),
                                        f.params);
        QList<int> ids;
        for (const auto &r : p.rows)
            ids << r.at(0).toInt();
        // The window counts whole days: it opens at midnight although the time is 09:15:07, and
        // closes in the last second of its last day. Customer 106, born at 14:30, is therefore
        // expected on 15 June itself.
        const QDateTime from(now.date(), QTime(0, 0));
        const QDateTime to(now.date().addDays(w.ahead), QTime(23, 59, 59));
        QList<int> expected;
        for (int i = 0; i < birthdays.size(); ++i) {
            // Two anniversaries are tried because a window may cross New Year. From 31 December
            // 2026 with 1 day ahead, the year 2026 brings in 103 (31 December) and the year 2027
            // brings in 104 (1 January). Inside one year both dates are the same and the id is
            // still added once.
            const QDateTime first = anniversary(birthdays[i], from.date().year());
            const QDateTime second = anniversary(birthdays[i], to.date().year());
            if ((first >= from && first <= to) || (second >= from && second <= to))
                expected << 100 + i;
        }
        EXPECT_EQ(ids, expected) << w.today << " +" << w.ahead << "\n  " << f.sql.toStdString();
        // A window shorter than a year reads the month and day first.
        if (w.ahead < 365)
            EXPECT_TRUE(f.sql.contains(db::monthDay(conn->dialect(), QStringLiteral("a.birthday"))))
                << w.today << " +" << w.ahead << "\n  " << f.sql.toStdString();
    }
}

// The lists' periods (today, this month, dates typed into the criteria) compare the
// date text of a column with a known date: rows at midnight, at month and year ends,
// on 29 February and without a date give exactly the rows of the comparison itself,
// and the comparisons of a cut date text with a known value read a range of the column
// first. A column of texts, an unknown right side, another shape of text and <> add
// nothing.
TEST_P(GateDatabase, DatePeriodComparisonsKeepTheirRowsAndReadTheColumnsRange)
{
    // The position gives the sale's number from 100 on. Neighbours one second or one day apart sit
    // on both sides of the bounds, so a range that is a second too wide or too narrow changes a
    // result. The last entry is invalid and stands for a sale without a date.
    const QList<QDateTime> at = {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)),
                                 QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                                 QDateTime(QDate(2025, 1, 1), QTime(0, 0, 1)),
                                 QDateTime(QDate(2025, 1, 31), QTime(23, 59, 59)),
                                 QDateTime(QDate(2025, 2, 1), QTime(0, 0)),
                                 QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)),
                                 QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                                 QDateTime(QDate(2025, 6, 14), QTime(23, 59, 59)),
                                 QDateTime(QDate(2025, 6, 15), QTime(0, 0)),
                                 QDateTime(QDate(2025, 6, 15), QTime(9, 15, 7)),
                                 QDateTime(QDate(2025, 6, 16), QTime(0, 0)),
                                 QDateTime(QDate(2025, 6, 30), QTime(23, 59, 59)),
                                 QDateTime(QDate(2025, 5, 16), QTime(0, 0)),
                                 QDateTime(QDate(2025, 2, 15), QTime(23, 0)),
                                 QDateTime()};
    const QString s =
        QStringLiteral("insert into ss_sale (saleid, billcode, billdate, billstate, remark) values (?, ?, ?, 0, ?)");
    // The remark carries the same moment as text. The cases on a.remark thus expect the rows of
    // the date they spell while the column is a text, for which no range may be added.
    for (int i = 0; i < at.size(); ++i)
        conn->exec(s, {100 + i, QStringLiteral("P%1").arg(i), at[i],
                       at[i].isValid() ? QVariant(at[i].toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : QVariant()});

    using Holds = std::function<bool(const QDateTime &)>;
    const auto day = [](const QDateTime &c) { return c.date(); };
    // This is the very moment of sale 109. Comparing a day's text with getdate() is comparing
    // midnight with 09:15:07: no row is equal, and for getdate()-1 the text of 14 June is earlier
    // than 14 June 09:15:07, so the first day taken is the 15th.
    const QDateTime now(QDate(2025, 6, 15), QTime(9, 15, 7));
    // holds says in C++ which dates the condition keeps, apart from the SQL, and ranged whether
    // the gate is to add bounds on the column. Text order decides the odd ones: '2025-06-1x' sorts
    // after '2025-06-19' and before '2025-06-20', so the days before the 20th are kept, and
    // '2025-02-30' keeps the days from 1 March.
    const struct Case {
        const char *condition;
        bool ranged;
        Holds holds;
    } cases[] = {
        {"convert(varchar,a.billdate,23)=convert(varchar,getdate(),23)", true,
         [&](const QDateTime &c) { return day(c) == QDate(2025, 6, 15); }},
        {"convert(varchar(7),a.billdate,120)=convert(varchar(7),getdate(),120)", true,
         [&](const QDateTime &c) { return day(c).year() == 2025 && day(c).month() == 6; }},
        {"convert(varchar(10),a.billdate,120)>='2025-01-01'", true,
         [&](const QDateTime &c) { return day(c) >= QDate(2025, 1, 1); }},
        {"convert(varchar,a.billdate,23)<'2025-01-01'", true,
         [&](const QDateTime &c) { return day(c) < QDate(2025, 1, 1); }},
        {"convert(varchar(7),a.billdate,23)<='2025-01'", true,
         [&](const QDateTime &c) { return day(c) < QDate(2025, 2, 1); }},
        {"convert(varchar(7),a.billdate,120)>'2025-01'", true,
         [&](const QDateTime &c) { return day(c) >= QDate(2025, 2, 1); }},
        {"convert(varchar(4),a.billdate,20)='2024'", true, [&](const QDateTime &c) { return day(c).year() == 2024; }},
        {"convert(varchar(20),a.billdate,23) between '2024-02-29' and '2025-01-31'", true,
         [&](const QDateTime &c) { return day(c) >= QDate(2024, 2, 29) && day(c) <= QDate(2025, 1, 31); }},
        {"convert(varchar,a.billdate,23)>=convert(varchar,getdate()-1,23)", true,
         [&](const QDateTime &c) { return day(c) >= QDate(2025, 6, 14); }},
        {"convert(varchar,a.billdate,23)<=convert(varchar,dateadd(month,-4,getdate()),23)", true,
         [&](const QDateTime &c) { return day(c) <= QDate(2025, 2, 15); }},
        {"'2025-01-31'>=convert(varchar,a.billdate,23)", true,
         [&](const QDateTime &c) { return day(c) <= QDate(2025, 1, 31); }},
        {"(convert(varchar,a.billdate,23))=('2024-02-29')", true,
         [&](const QDateTime &c) { return day(c) == QDate(2024, 2, 29); }},
        // Compared with a date, the day's text stands for its midnight.
        {"convert(varchar,a.billdate,23)>=getdate()-1", true,
         [&](const QDateTime &c) { return day(c) >= QDate(2025, 6, 15); }},
        {"convert(varchar,a.billdate,23)<getdate()", true,
         [&](const QDateTime &c) { return day(c) <= QDate(2025, 6, 15); }},
        {"convert(varchar,a.billdate,23)=getdate()", true, [&](const QDateTime &) { return false; }},
        {"convert(varchar,a.billdate,23) between convert(varchar,getdate()-30,23) and getdate()", true,
         [&](const QDateTime &c) { return day(c) >= QDate(2025, 5, 16) && day(c) <= QDate(2025, 6, 15); }},
        // A typed year, month or day searched in the date's text.
        {"convert(varchar,a.billdate,23) like '%2025-06-15%'", true,
         [&](const QDateTime &c) { return day(c) == QDate(2025, 6, 15); }},
        {"convert(varchar,a.billdate,23) like '%2025-06%'", true,
         [&](const QDateTime &c) { return day(c).year() == 2025 && day(c).month() == 6; }},
        {"convert(varchar,a.billdate,120) like '%2024%'", true,
         [&](const QDateTime &c) { return day(c).year() == 2024; }},
        {"convert(varchar,a.billdate,23) like '2025-02-15%' escape '\\'", true,
         [&](const QDateTime &c) { return day(c) == QDate(2025, 2, 15); }},
        {"convert(varchar(7),a.billdate,23) like '2025-06'", true,
         [&](const QDateTime &c) { return day(c).year() == 2025 && day(c).month() == 6; }},
        {"convert(varchar,a.billdate,120) like '%2025-06-30%'", true,
         [&](const QDateTime &c) { return day(c) == QDate(2025, 6, 30); }},
        {"convert(varchar(7),a.billdate,23) like '%2025-06-15%'", false, [&](const QDateTime &) { return false; }},
        {"convert(varchar,a.billdate,23) like '%06-15%'", false,
         [&](const QDateTime &c) { return day(c).month() == 6 && day(c).day() == 15; }},
        {"convert(varchar,a.billdate,23) like '%2025-0_%'", false,
         [&](const QDateTime &c) { return day(c).year() == 2025 && day(c).month() < 10; }},
        {"convert(varchar,a.billdate,23) like '%2025%06%'", false,
         [&](const QDateTime &c) { return day(c).year() == 2025 && day(c).month() == 6; }},
        {"convert(varchar,a.billdate,23) not like '%2025%'", false,
         [&](const QDateTime &c) { return day(c).year() != 2025; }},
        {"convert(varchar,a.remark,23) like '%2025-06%'", false,
         [&](const QDateTime &c) { return day(c).year() == 2025 && day(c).month() == 6; }},
        // Nothing added.
        {"convert(varchar,a.billdate,23)<>'2025-01-01'", false,
         [&](const QDateTime &c) { return day(c) != QDate(2025, 1, 1); }},
        {"convert(varchar(7),a.billdate,120)='2025-1'", false, [&](const QDateTime &) { return false; }},
        // Texts of a date's shape that name no day, month or year.
        {"convert(varchar(7),a.billdate,120)='2025-13'", false, [&](const QDateTime &) { return false; }},
        {"convert(varchar(7),a.billdate,120)='2025/01'", false, [&](const QDateTime &) { return false; }},
        {"convert(varchar(4),a.billdate,120)='0000'", false, [&](const QDateTime &) { return false; }},
        {"convert(varchar,a.billdate,23)>='2025-02-30'", false,
         [&](const QDateTime &c) { return day(c) >= QDate(2025, 3, 1); }},
        {"convert(varchar,a.billdate,23)<'2025-06-1x'", false,
         [&](const QDateTime &c) { return day(c) < QDate(2025, 6, 20); }},
        {"convert(varchar,a.billdate,120)>='2025-01-01'", false,
         [&](const QDateTime &c) { return day(c) >= QDate(2025, 1, 1); }},
        {"convert(varchar,a.billdate,23) not between '2025-01-01' and '2025-06-15'", false,
         [&](const QDateTime &c) { return day(c) < QDate(2025, 1, 1) || day(c) > QDate(2025, 6, 15); }},
        {"convert(varchar(7),a.remark,120)='2025-01'", false,
         [&](const QDateTime &c) { return day(c).year() == 2025 && day(c).month() == 1; }},
        {"convert(varchar,a.billdate,23)=convert(varchar,a.billdate,23)", false,
         [&](const QDateTime &) { return true; }},
    };
    const Gate g(catalogue, conn->dialect());
    const auto check = [&](const Case &c) {
        // saleid>=100 leaves out the fixture's own sales, whose dates also lie in 2024 and June
        // 2025 and would mix into the results.
        const Fragment f =
            g.condition(QStringLiteral("a.saleid>=100 and ") + QString::fromLatin1(c.condition), {{"a", "ss_sale"}});
        ASSERT_TRUE(f.ok) << c.condition << ": " << f.reason.toStdString();
        QList<int> expected;
        // A row without a date is not expected for any case, the negative ones included: a
        // comparison with null is unknown in SQL, and a where clause drops the row.
        for (int i = 0; i < at.size(); ++i)
            if (at[i].isValid() && c.holds(at[i]))
                expected << 100 + i;
        EXPECT_EQ(saleIds(f), expected) << c.condition << "\n  " << f.sql.toStdString();
        // The added bounds are recognised by their text, a.billdate beside a quoted date. The test
        // works both ways: a case marked false fails if bounds appear. A rendering with other
        // spacing, or with the bounds sent as parameters, would need this check changed as well.
        EXPECT_EQ(f.sql.contains(QLatin1String("a.billdate >= '")) || f.sql.contains(QLatin1String("a.billdate < '")),
                  c.ranged)
            << c.condition << "\n  " << f.sql.toStdString();
    };
    {
        // The inner block ends this clock before the next one, half a second after midnight, is
        // set.
        const gate::ScopedNow scoped(now);
        for (const Case &c : cases)
            check(c);
    }
    // Half a second after midnight: getdate() is written to the second, so the day's
    // midnight is not after it.
    const gate::ScopedNow midnight(QDateTime(QDate(2025, 6, 15), QTime(0, 0, 0, 500)));
    // Cut to the second, getdate() is 00:00:00 and equals the midnight that the text '2025-06-15'
    // stands for, so sales 108 and 109 stay in. Were the half second kept, the whole of 15 June
    // would fall out.
    check({"convert(varchar,a.billdate,23)>=getdate()", true,
           [&](const QDateTime &c) { return day(c) >= QDate(2025, 6, 15); }});

    // Today's rows are read from the column's index (the planner told to avoid full scans).
    conn->exec(QStringLiteral("create index ss_sale_billdate on ss_sale (billdate)"));
    // PostgreSQL would read so small a table from end to end whatever the condition, so full scans
    // are discouraged for this connection and the plan shows whether the index can serve the
    // condition at all.
    const bool pg = conn->dialect().isPostgres();
    if (pg)
        conn->exec(QStringLiteral("set enable_seqscan = off"));
    // One case for each way of writing a period that has to reach the index: equal day text, equal
    // month text and a month searched with like.
    for (const char *period : {"convert(varchar,a.billdate,23)=convert(varchar,getdate(),23)",
                               "convert(varchar(7),a.billdate,120)=convert(varchar(7),getdate(),120)",
                               "convert(varchar,a.billdate,23) like '%2025-06%'"}) {
        const Fragment f = g.condition(QString::fromLatin1(period), {{"a", "ss_sale"}});
        ASSERT_TRUE(f.ok) << f.reason.toStdString();
        const QString sql = QStringLiteral("select a.saleid from ss_sale a where ") + f.sql;
        // The plan is asked for the statement with its parameters, and naming the index is proof
        // enough; its form differs between the backends.
        const QStringList lines = planLines(*conn, sql, f.params);
        EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QLatin1String("ss_sale_billdate")))
            << lines.join(QLatin1Char('\n')).toStdString() << "\n"
            << withParamsWritten(sql, f.params).toStdString();
    }
    // The setting belongs to the session and lasts until it is reset.
    if (pg)
        conn->exec(QStringLiteral("reset enable_seqscan"));
}

TEST_P(GateDatabase, ValueAndSetListsWriteTheSameValues)
{
    const Gate g(catalogue, conn->dialect());
    // The columns and the values come as two lists in the same order, and the fragment holds both,
    // ready to follow the table's name. The values try a doubled quote, a date without leading
    // zeros, more places than the column keeps and an N'' text.
    const Fragment row = g.insertRow(QStringLiteral("ss_sale"), QStringLiteral("saleid,billcode,billdate,totalamount,remark,billstate"),
                                     QStringLiteral("7,'S''7','2024-1-5',12.3456,N'备注',0"));
    ASSERT_TRUE(row.ok) << row.reason.toStdString();
    conn->exec(QStringLiteral("insert into ss_sale ") + row.sql, row.params);

    // On the right of an assignment a column means its value before the update: billstate goes
    // from 0 to 1, and the remark gets its addition behind the inserted text.
    const Fragment set = g.setList(QStringLiteral("ss_sale"),
                                   QStringLiteral("remark=isnull(remark,'')+'(ok)', billstate=billstate+1, totalamount=totalamount*2, "
                                                  "billdate='2024-01-06 08:30:00'"));
    ASSERT_TRUE(set.ok) << set.reason.toStdString();
    const Fragment where = g.tableCondition(QStringLiteral("ss_sale"), QStringLiteral("saleid=7"));
    ASSERT_TRUE(where.ok) << where.reason.toStdString();
    // The parameters are joined in the order in which their placeholders stand in the statement,
    // first those of the set list, then those of the condition. Swapped, each value would land in
    // the wrong place. The result counts the changed rows.
    EXPECT_EQ(conn->exec(QStringLiteral("update ss_sale set ") + set.sql + QStringLiteral(" where ") + where.sql,
                         set.params + where.params),
              1);

    const Fragment set2 = g.setList(QStringLiteral("ss_sale"), QStringLiteral("remark=null"));
    const Fragment where2 = g.tableCondition(QStringLiteral("ss_sale"), QStringLiteral("saleid=2"));
    ASSERT_TRUE(set2.ok && where2.ok);
    conn->exec(QStringLiteral("update ss_sale set ") + set2.sql + QStringLiteral(" where ") + where2.sql, set2.params + where2.params);

    // Sorted by saleid, row 0 is sale 2, whose remark was set to null, and row 1 is sale 7.
    const RowPacket p = conn->query(QStringLiteral("select billcode, billdate, totalamount, remark, billstate from ss_sale where saleid in (2, 7) order by saleid"));
    ASSERT_EQ(p.rows.size(), 2);
    EXPECT_TRUE(p.rows[0].at(3).isNull());
    const auto &r = p.rows[1];
    EXPECT_EQ(r.at(0).toString(), QStringLiteral("S'7"));
    EXPECT_EQ(r.at(1).toDateTime(), QDateTime(QDate(2024, 1, 6), QTime(8, 30)));
    EXPECT_DOUBLE_EQ(r.at(2).toDouble(), 24.70); // 12.3456 stored as 12.35, then doubled
    EXPECT_EQ(r.at(3).toString(), QString::fromUtf8("备注(ok)"));
    EXPECT_EQ(r.at(4).toInt(), 1);

    // An empty text literal is an empty text, not NULL.
    const Fragment set3 = g.setList(QStringLiteral("ss_sale"), QStringLiteral("billcode=''"));
    const Fragment where3 = g.tableCondition(QStringLiteral("ss_sale"), QStringLiteral("saleid=6"));
    ASSERT_TRUE(set3.ok && where3.ok);
    conn->exec(QStringLiteral("update ss_sale set ") + set3.sql + QStringLiteral(" where ") + where3.sql, set3.params + where3.params);
    // The condition finds the row only if an empty text was stored; a null would not equal ''.
    EXPECT_EQ(saleIds(g.condition(QStringLiteral("a.billcode=''"), {{"a", "ss_sale"}})), QList<int>{6});

    // The written date compares with the client's date literals on both backends.
    const Fragment w = g.condition(QStringLiteral("a.billdate>='2024-01-06' and a.billdate<'2024-01-07'"), {{"a", "ss_sale"}});
    // Sale 7 now lies at 08:30 on 6 January, inside the half-open day, so it alone is found. This
    // fails if a backend stored the date in a form that does not sort with the literals.
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(saleIds(w), QList<int>{7});
}

// A figure with a fraction written to a whole-number column is cut toward zero, as SQL
// Server converts it, on both backends: SQLite stored the fraction in the column (a state
// of 1.5 that no condition on 1 finds), PostgreSQL rounded it.
TEST_P(GateDatabase, FiguresWithAFractionGoIntoWholeNumberColumnsCutTowardZero)
{
    const Gate g(catalogue, conn->dialect());
    const Fragment where = g.tableCondition(QStringLiteral("ss_sale"), QStringLiteral("saleid=1"));
    ASSERT_TRUE(where.ok) << where.reason.toStdString();
    // Sale 1 has totalamount 100.5 and the cases change billstate alone, so they do not depend on
    // each other: 100.5 gives 100, divided by 3 it is 33.5 and gives 33, and -100.5 * 1.01 is
    // -101.505 and gives -101. Rounding would give -102, and rounding down would too.
    const struct {
        const char *set;
        qint64 stored;
    } cases[] = {{"billstate=1.5", 1},           {"billstate=-2.5", -2},          {"billstate=2.5e0", 2},
                 {"billstate=totalamount", 100}, {"billstate=totalamount/3", 33}, {"billstate=-totalamount*1.01", -101},
                 {"billstate=ltrim(' 7.9')", 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        const Fragment set = g.setList(QStringLiteral("ss_sale"), QString::fromUtf8(c.set));
        ASSERT_TRUE(set.ok) << set.reason.toStdString();
        conn->exec(QStringLiteral("update ss_sale set ") + set.sql + QStringLiteral(" where ") + where.sql,
                   set.params + where.params);
        // The value is compared as text so that a stored 1.5 cannot pass: read as an integer it
        // could look like the right answer.
        EXPECT_EQ(conn->scalar(QStringLiteral("select billstate from ss_sale where saleid = 1")).toString(),
                  QString::number(c.stored));
        // The second look goes through the database's own comparison, as a client's condition
        // would.
        EXPECT_EQ(
            conn->scalar(QStringLiteral("select count(*) from ss_sale where saleid = 1 and billstate = ?"), {c.stored})
                .toInt(),
            1);
    }
    // An inserted row is cut in the same way: 3.99 becomes 3 and -0.5 becomes 0, where rounding
    // would give 4 in the first column.
    const Fragment row = g.insertRow(QStringLiteral("ss_sale"), QStringLiteral("saleid,billcode,billstate,billtype"),
                                     QStringLiteral("8,'S8',3.99,-0.5"));
    ASSERT_TRUE(row.ok) << row.reason.toStdString();
    conn->exec(QStringLiteral("insert into ss_sale ") + row.sql, row.params);
    EXPECT_EQ(conn->query(QStringLiteral("select billstate, billtype from ss_sale where saleid = 8")).rows,
              (QList<QVariantList>{{3, 0}}));
}

// A literal outside the range of its integer column (16, 32 or 64 bits as declared) is
// refused the same way on both backends; a flag takes any number, as it stores 0 or 1.
TEST_P(GateDatabase, IntegerLiteralsBeyondTheirColumnsRangeAreRefused)
{
    // The three widths are declared by name and have to come back as 32, 64 and 16 bits on both
    // backends, though SQLite itself holds integers of up to 64 bits in each of them.
    conn->exec(QStringLiteral("create table gate_whole (id integer primary key, i integer, b bigint, s smallint)"));
    Catalogue cat = Catalogue::fromConnection(*conn);
    const Gate g(cat, conn->dialect());
    const Catalogue::Table *t = cat.table(QStringLiteral("gate_whole"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->column(QStringLiteral("i"))->bits, 32);
    EXPECT_EQ(t->column(QStringLiteral("b"))->bits, 64);
    EXPECT_EQ(t->column(QStringLiteral("s"))->bits, 16);
    // The pairs sit on both sides of a limit, and the negative side reaches one further than the
    // positive: -2147483648 passes and 2147483648 does not. Quoted numbers and numbers with an
    // exponent are measured by their value, so '4000000000' and 1e10 are refused for 32 bits.
    struct Case {
        const char *column;
        const char *value;
        bool ok;
    } cases[] = {
        {"i", "2147483647", true},
        {"i", "-2147483648", true},
        {"i", "2147483648", false},
        {"i", "-2147483649", false},
        {"i", "99999999999", false},
        {"i", "'4000000000'", false},
        {"i", "1e10", false},
        {"i", "'12'", true},
        {"s", "32767", true},
        {"s", "32768", false},
        {"b", "99999999999", true},
        {"b", "9223372036854775807", true},
        {"b", "-9223372036854775808", true},
        {"b", "9223372036854775808", false},
        {"b", "99999999999999999999", false},
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.value);
        const QString column = QString::fromLatin1(c.column), value = QString::fromLatin1(c.value);
        // The id goes up with each case, also with the refused ones, so the accepted rows do not
        // collide on the primary key.
        const Fragment values = g.valueList(QStringLiteral("gate_whole"), {QStringLiteral("id"), column},
                                            QStringLiteral("%1,%2").arg(++id).arg(value));
        EXPECT_EQ(values.ok, c.ok) << values.reason.toStdString();
        const Fragment set = g.setList(QStringLiteral("gate_whole"), column + QLatin1Char('=') + value);
        EXPECT_EQ(set.ok, c.ok) << set.reason.toStdString();
        if (!c.ok) {
            EXPECT_TRUE(values.reason.contains(QLatin1String("number too large"))) << values.reason.toStdString();
            // The marked place covers the digits without a minus before them, but a quoted number
            // with its quotes. In "i=-2147483649" it starts at 3, after the minus, and is 10
            // characters long.
            const QString literal = value.startsWith(QLatin1Char('-')) ? value.mid(1) : value;
            const QString setText = column + QLatin1Char('=') + value;
            EXPECT_EQ(setText.mid(set.tooLargeAt, set.tooLargeLength), literal);
            continue;
        }
        // Accepted values are also written, so a limit set wider than PostgreSQL's column would
        // fail here as a database error.
        conn->exec(QStringLiteral("insert into gate_whole (id, %1) values (%2)").arg(column, values.sql),
                   values.params);
    }
    // The columns are copied from the catalogue, one is marked as a flag by hand, and adding the
    // table again under its name puts the changed columns in place of the old ones. The gate is
    // made afterwards from the changed catalogue.
    QList<Column> cols = t->columns;
    for (Column &c : cols)
        c.flag = c.name == QLatin1String("i");
    cat.addTable(QStringLiteral("gate_whole"), cols);
    const Gate flags(cat, conn->dialect());
    EXPECT_TRUE(flags.setList(QStringLiteral("gate_whole"), QStringLiteral("i=99999999999")).ok);
}

// A flag stores 0 or 1 whatever a SET list computes for it, as a bit column would, on
// both backends: "useflag=useflag+2" does not leave a row neither in use (0) nor
// stopped (1).
TEST_P(GateDatabase, ComputedFlagsStoreZeroOrOne)
{
    // The column useflag is an integer to both databases, so turning a result into 0 or 1 has to
    // come from the SQL that the gate writes.
    conn->exec(QStringLiteral("create table gate_flags (id integer primary key, useflag integer, n integer, t %1)")
                   .arg(conn->dialect().text(10)));
    Catalogue cat = Catalogue::fromConnection(*conn);
    QList<Column> cols = cat.table(QStringLiteral("gate_flags"))->columns;
    for (Column &c : cols)
        c.flag = c.name == QLatin1String("useflag");
    cat.addTable(QStringLiteral("gate_flags"), cols);
    const Gate g(cat, conn->dialect());
    // The row starts with useflag 1, n 4 and t '12'. So 1 + 2 gives 3 and is stored as 1, -4 as 1,
    // 4 - 4 as 0; 4 / 8 is a whole-number division and gives 0, while 1 + 0.5 is 1.5 and stores 1.
    // The text '12' counts by its number.
    struct Case {
        const char *set;
        QVariant stored; // the flag afterwards; invalid: null
    } cases[] = {
        {"useflag=useflag+2", 1},
        {"useflag=n*3", 1},
        {"useflag=-n", 1},
        {"useflag=n-4", 0},
        {"useflag=n/8", 0},
        {"useflag=isnull(useflag,0)+0.5", 1},
        {"useflag=t", 1},
        {"useflag=ltrim('0')", 0},
        {"useflag=1-useflag", 0},
        {"useflag=isnull(null,n)", 1},
        {"useflag=isnull(null,useflag)", {}},
        {"useflag=-1", 1},
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        ++id;
        // This case needs a flag that is null to begin with. Null has to stay null: a rewriting
        // that answered 0 for anything but a non-zero value would put the row in use without being
        // asked.
        const bool fromNull = QByteArray(c.set).contains("isnull(null,useflag)");
        conn->exec(QStringLiteral("insert into gate_flags (id, useflag, n, t) values (?, ?, 4, '12')"),
                   {id, fromNull ? QVariant() : QVariant(1)});
        const Fragment set = g.setList(QStringLiteral("gate_flags"), QString::fromLatin1(c.set));
        ASSERT_TRUE(set.ok) << set.reason.toStdString();
        // The id's placeholder stands after those of the set list, so its value goes last.
        conn->exec(QStringLiteral("update gate_flags set ") + set.sql + QStringLiteral(" where id = ?"),
                   set.params + QVariantList{id});
        const QVariant flag = conn->scalar(QStringLiteral("select useflag from gate_flags where id = ?"), {id});
        // Null is tested apart, since toLongLong() makes 0 of a null and would hide the
        // difference.
        if (c.stored.isValid())
            EXPECT_EQ(flag.toLongLong(), c.stored.toLongLong()) << set.sql.toStdString();
        else
            EXPECT_TRUE(flag.isNull()) << set.sql.toStdString();
    }
}

// A computed text (an opinion appended to the stored ones, a number written as text) is
// held to its column's characters when the statement runs, on both backends: a character
// beyond U+FFFF counts one, as the column counts it; a longer one fails the statement as
// too long (db::DbError::tooLong), nothing written.
TEST_P(GateDatabase, ComputedTextsAreHeldToTheirColumnsCharacters)
{
    // advice takes six characters and note any number, so the same kind of assignment can be tried
    // with and without a limit.
    conn->exec(QStringLiteral("create table gate_advice (id integer primary key, advice %1, note %2, n integer)")
                   .arg(conn->dialect().text(6), conn->dialect().longText()));
    const Gate g(Catalogue::fromConnection(*conn), conn->dialect());
    const QString emoji = QString::fromUtf8("😀");
    // The counts are close to the six on purpose: "(ab)" and "(c)" make 7 and fail, "(a)" and
    // "(b)" make 6 and fit. Two emoji and four more are 6 characters, though 12 UTF-16 units and
    // 24 bytes. With n at 12, n*100000 is the 7 characters 1200000 and n*10 is 120.
    struct Case {
        const char *what;
        QString stored, set;
        bool fits;
        QString after; // fits: the column afterwards
    } cases[] = {
        {"appended to fill the column",
         QStringLiteral("(ab)"),
         QStringLiteral("advice=isnull(advice,'')+'(c)'"),
         false,
         {}},
        {"appended up to the column", QStringLiteral("(a)"), QStringLiteral("advice=isnull(advice,'')+'(b)'"), true,
         QStringLiteral("(a)(b)")},
        {"emoji count one each", emoji + emoji, QStringLiteral("advice=advice+'%1%1%1%1'").arg(emoji), true,
         emoji + emoji + emoji + emoji + emoji + emoji},
        {"one emoji too many", emoji + emoji, QStringLiteral("advice=advice+'%1%1%1%1%1'").arg(emoji), false, {}},
        {"Chinese characters count one each", QStringLiteral("质检"), QStringLiteral("advice=advice+'意见太长'"), true,
         QStringLiteral("质检意见太长")},
        {"appended to null", {}, QStringLiteral("advice=isnull(advice,'')+'1234567'"), false, {}},
        {"a number as text", {}, QStringLiteral("advice=n*100000"), false, {}},
        {"a number as text that fits", {}, QStringLiteral("advice=n*10"), true, QStringLiteral("120")},
        {"a long text column takes any length",
         {},
         QStringLiteral("note=isnull(note,'')+'%1'").arg(QString(300, QLatin1Char('x'))),
         true,
         {}},
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        conn->exec(QStringLiteral("insert into gate_advice (id, advice, n) values (?, ?, 12)"),
                   {++id, c.stored.isNull() ? QVariant() : QVariant(c.stored)});
        // The gate accepts the cases that will fail as well, because the length depends on the
        // stored text and is known only when the update runs.
        const Fragment set = g.setList(QStringLiteral("gate_advice"), c.set);
        ASSERT_TRUE(set.ok) << set.reason.toStdString();
        const bool note = c.set.startsWith(QLatin1String("note"));
        // computedTexts names the columns that are checked while the statement runs, which lets a
        // caller tell whose text was too long. A long text column has no limit and is not listed.
        EXPECT_EQ(set.computedTexts, note ? QStringList() : QStringList{QStringLiteral("advice")})
            << set.sql.toStdString();
        bool tooLong = false;
        // The transaction lives inside the try block. If the update throws, commit() is not
        // reached and the transaction is gone before the handler, which leaves the connection
        // usable for the reading below; PostgreSQL refuses further statements in a failed
        // transaction.
        try {
            db::Transaction tx(*conn);
            conn->exec(QStringLiteral("update gate_advice set ") + set.sql + QStringLiteral(" where id = ?"),
                       set.params + QVariantList{id});
            tx.commit();
        } catch (const db::DbError &e) {
            tooLong = e.tooLong();
            EXPECT_TRUE(tooLong) << e.text().toStdString();
        }
        EXPECT_EQ(tooLong, !c.fits) << set.sql.toStdString();
        // Read back in both outcomes. A text that was cut to fit instead of refused would show
        // here as a changed value.
        const QVariant advice = conn->scalar(QStringLiteral("select advice from gate_advice where id = ?"), {id});
        if (!c.fits)
            EXPECT_EQ(advice.toString(), c.stored) << "nothing written";
        else if (!note)
            EXPECT_EQ(advice.toString(), c.after);
    }
    // A literal is held to its column before (the gate refuses it), and so is not wrapped.
    EXPECT_TRUE(g.setList(QStringLiteral("gate_advice"), QStringLiteral("advice='(ab)'")).computedTexts.isEmpty());
}

// A literal whose whole part has more digits than its decimal column holds is refused
// in a value list and a SET list on both backends: PostgreSQL would fail the statement
// and SQLite would store the figure as it came.
TEST_P(GateDatabase, DecimalLiteralsBeyondTheirColumnsDigitsAreRefused)
{
    // 18 digits with 2 places leave 16 before the point, and 18 with 4 leave 14. The cases are
    // built around these two lengths.
    conn->exec(QStringLiteral("create table gate_digits (id integer primary key, m %1, q %2)")
                   .arg(conn->dialect().decimal(18, 2), conn->dialect().decimal(18, 4)));
    const Gate g(Catalogue::fromConnection(*conn), conn->dialect());
    const Column *m = g.catalogue().table(QStringLiteral("gate_digits"))->column(QStringLiteral("m"));
    EXPECT_EQ(m->precision, 18);
    EXPECT_EQ(m->scale, 2);
    // The figure is judged after rounding to the column's places: 99999999999999.99995 becomes
    // 100000000000000.0000 with 15 whole digits and is refused, while 99999999999999.99994 rounds
    // down and fits. A carry that stays within the digits, as in 99999999999998.99999, does no
    // harm.
    struct Case {
        const char *column;
        const char *value;
        bool ok;
    } cases[] = {
        {"m", "9999999999999999.99", true},
        {"m", "-9999999999999999", true},
        {"m", "10000000000000000", false},
        {"m", "-10000000000000000.5", false},
        {"m", "1e20", false},
        {"m", "1e15", true},
        {"m", "'123456789012345678'", false},
        {"m", "'12.5'", true},
        {"q", "99999999999999.9999", true},
        {"q", "100000000000000", false},
        {"q", "2000000000000000", false},
        {"q", "-100000000000000.5", false},
        // Rounded to the column's scale the figure carries into one digit more.
        {"q", "99999999999999.99995", false},
        {"q", "-99999999999999.99999", false},
        {"q", "99999999999999.99994", true},
        {"q", "99999999999998.99999", true},
        {"m", "'9999999999999999.995'", false},
        {"m", "9999999999999999.994", true},
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.value);
        const QString column = QString::fromLatin1(c.column), value = QString::fromLatin1(c.value);
        const Fragment values = g.valueList(QStringLiteral("gate_digits"), {QStringLiteral("id"), column},
                                            QStringLiteral("%1,%2").arg(++id).arg(value));
        // The value list and the set list have to agree on each literal, so that a figure refused
        // on insert cannot come in by an update.
        EXPECT_EQ(values.ok, c.ok) << values.reason.toStdString();
        const Fragment set = g.setList(QStringLiteral("gate_digits"), column + QLatin1Char('=') + value);
        EXPECT_EQ(set.ok, c.ok) << set.reason.toStdString();
        if (!c.ok) {
            EXPECT_TRUE(values.reason.contains(QLatin1String("number too large"))) << values.reason.toStdString();
            // The refusal marks the literal (its digits after a minus, a text with its
            // quotes), so that a caller can tell whose figure it was.
            const QString literal = value.startsWith(QLatin1Char('-')) ? value.mid(1) : value;
            // id was already raised for the call above, so this is the same text the gate read and
            // its positions can be looked up in it.
            const QString valuesText = QStringLiteral("%1,%2").arg(id).arg(value);
            EXPECT_EQ(valuesText.mid(values.tooLargeAt, values.tooLargeLength), literal);
            const QString setText = column + QLatin1Char('=') + value;
            EXPECT_EQ(setText.mid(set.tooLargeAt, set.tooLargeLength), literal);
            continue;
        }
        // Writing the accepted figures proves that PostgreSQL's numeric column takes them too.
        conn->exec(QStringLiteral("insert into gate_digits (id, %1) values (%2)").arg(column, values.sql),
                   values.params);
    }
    // Any other refusal marks no literal.
    const Fragment other = g.valueList(QStringLiteral("gate_digits"), {QStringLiteral("id"), QStringLiteral("m")},
                                       QStringLiteral("1,2,3"));
    // Three values for two columns are refused for their count, and tooLargeAt stays at -1, by
    // which callers know that no figure is to blame.
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(other.tooLargeAt, -1);
}

// On SQLite a value for a decimal column with a scale is written round(x, scale),
// except a number literal that round() leaves as it is. Such a literal stores exactly as
// it stores through round(): the same storage class and the same value, to the last bit
// of a double. PostgreSQL casts every literal and never rounds in the text.
TEST_P(GateDatabase, DecimalLiteralsAtTheirScaleStoreAsRoundedOnes)
{
    // One column for each of these scales, named s0 to s8 after it, with 30 digits so that the
    // whole part does not get in the way.
    const int scales[] = {0, 1, 2, 4, 6, 8};
    QString columns;
    for (int scale : scales)
        columns += QStringLiteral(", s%1 %2").arg(scale).arg(conn->dialect().decimal(30, scale));
    conn->exec(QStringLiteral("create table gate_scale (id integer primary key") + columns + QLatin1Char(')'));
    const Gate g(Catalogue::fromConnection(*conn), conn->dialect());
    const bool pg = conn->dialect().isPostgres();
    // The bounds follow from the digits: 30.6 has one place, so it starts at scale 1, and two
    // whole digits, so it ends at 13, since 2 + 13 is 15. In 180.00 the zeros after the point do
    // not count and it starts at 0. More than four places or an exponent means round() at any
    // scale.
    struct Literal {
        const char *text;
        int from, to; // the scales at which it is written bare; from -1: never
    };
    const Literal literals[] = {
        {"0", 0, 15}, {"-0", 0, 15}, {"7", 0, 14}, {"-7", 0, 14}, {"000012", 0, 13}, {"999999999999999", 0, 0},
        {"-999999999999999", 0, 0}, {"1234567890123456", -1, 0}, {"-9223372036854775807", -1, 0}, {"0.0", 0, 15},
        {"-0.0", 0, 15}, {"5.0", 0, 14}, {"180.00", 0, 12}, {"0.1", 1, 15}, {"-0.1", 1, 15}, {"0.9", 1, 15},
        {"30.6", 1, 13}, {"210.6", 1, 12}, {"-210.6", 1, 12}, {"0.17", 2, 15}, {"12.34", 2, 13}, {"1.005", 3, 14},
        {"2.675", 3, 14}, {"-0.125", 3, 15}, {"0.3333", 4, 15}, {"-0.3333", 4, 15}, {"12.3456", 4, 13},
        {"0.5001", 4, 15}, {"12.34567", -1, 0}, {"0.0000001", -1, 0}, {"0.12345678", -1, 0}, {"1.999999995", -1, 0},
        {"99999999999999.9", 1, 1}, {"9999999999999.99", 2, 2}, {"99999999999.9999", 4, 4},
        {"32895368659924.9", 1, 1}, {"1234567890123.45", 2, 2}, {"9999999.99999999", -1, 0},
        {"999999999999999.9", -1, 0}, {"12345678901234.56", -1, 0}, {"0.1234567890123456", -1, 0}, {"1e3", -1, 0},
        {"2.5E-3", -1, 0}, {"-1.5e1", -1, 0}, {"1.23456789e5", -1, 0},
    };
    int id = 0;
    for (const Literal &l : literals) {
        for (int scale : scales) {
            const QString column = QStringLiteral("s%1").arg(scale);
            SCOPED_TRACE(std::string(l.text) + " into " + column.toStdString());
            // The value list is for the id and one scale's column, so params[0] is the id and
            // params[1] the literal as the gate binds it; the second insert below relies on that.
            const Fragment f = g.valueList(QStringLiteral("gate_scale"), {QStringLiteral("id"), column},
                                           QStringLiteral("%1,%2").arg(++id).arg(QLatin1String(l.text)));
            ASSERT_TRUE(f.ok) << f.reason.toStdString();
            const QString insert = QStringLiteral("insert into gate_scale (id, %1) values (%2)").arg(column);
            conn->exec(insert.arg(f.sql), f.params);
            // PostgreSQL has no second row to compare. The literal is cast, the column's type does
            // the rounding, and the stored figure is checked against numeric rounding of the same
            // text.
            if (pg) {
                EXPECT_FALSE(f.sql.contains(QLatin1String("round("))) << f.sql.toStdString();
                EXPECT_TRUE(f.sql.endsWith(QLatin1String(", cast(? as numeric)")) ||
                            f.sql.endsWith(QLatin1String(", cast(? as bigint)")) ||
                            f.sql.endsWith(QLatin1String(", cast(? as double precision)")))
                    << f.sql.toStdString();
                const QString same = QStringLiteral("select count(*) from gate_scale where id = ? and %1 = "
                                                    "round(cast(? as numeric), %2)")
                                         .arg(column)
                                         .arg(scale);
                EXPECT_EQ(conn->scalar(same, {id, QString::fromLatin1(l.text)}).toInt(), 1);
                continue;
            }
            const bool bare = l.from >= 0 && l.from <= scale && scale <= l.to;
            const QString rounded = QStringLiteral("?, round(?, %1)").arg(scale);
            // The SQL is compared whole: a literal that could be written bare but is rounded fails
            // too, not just the reverse.
            EXPECT_EQ(f.sql.toStdString(), (bare ? QStringLiteral("?, ?") : rounded).toStdString());
            // The same bound value goes in again through round() under the next id, so the rows id
            // - 1 and id differ in nothing but the way they were written.
            conn->exec(insert.arg(rounded), {++id, f.params[1]});
            const RowPacket p = conn->query(
                QStringLiteral("select typeof(%1), %1 from gate_scale where id in (?, ?) order by id").arg(column),
                {id - 1, id});
            // Ordered by id, row 0 is the literal as the gate wrote it and row 1 the rounded one.
            // typeof() is compared first, because 5 held as an integer and 5.0 held as a real
            // compare equal.
            ASSERT_EQ(p.rows.size(), 2);
            const QVariant &asWritten = p.rows[0].at(1), &asRounded = p.rows[1].at(1);
            EXPECT_EQ(p.rows[0].at(0).toString().toStdString(), p.rows[1].at(0).toString().toStdString());
            ASSERT_EQ(asWritten.typeId(), asRounded.typeId());
            if (asWritten.typeId() == QMetaType::Double) {
                const double a = asWritten.toDouble(), b = asRounded.toDouble();
                // The bytes are compared since == is too kind: it takes 0.0 and -0.0 for the same.
                EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " stored, " << b << " through round()";
            } else {
                EXPECT_EQ(asWritten, asRounded);
            }
        }
    }
}

// Every decimal that the gate writes bare on SQLite (at most 4 places and no more than its
// column keeps, at most 15 digits with the column's places) stores as it stores through
// round(): decimals of every length and place from a fixed sequence, each beside the
// same value rounded.
TEST_P(GateDatabase, ShortDecimalsAtTheirScaleStoreAsRoundedOnesAllAlong)
{
    const bool pg = conn->dialect().isPostgres();
    QString columns;
    // Scales 1 to 8 each have a column; r is shared and holds the rounded twin, with the row's
    // scale beside it to find the rows again.
    for (int scale = 1; scale <= 8; ++scale)
        columns += QStringLiteral(", b%1 %2").arg(scale).arg(conn->dialect().decimal(30, scale));
    conn->exec(QStringLiteral("create table gate_round (id integer primary key, scale integer, r ") +
               conn->dialect().decimal(30, 8) + columns + QLatin1Char(')'));
    const Gate g(Catalogue::fromConnection(*conn), conn->dialect());
    // A fixed start and a fixed step give the same figures on each run, so a failure can be
    // repeated. The multiplication wraps at 64 bits, which is defined for an unsigned number.
    quint64 seed = 2024;
    for (int scale = 1; scale <= 8; ++scale) {
        const QString column = QStringLiteral("b%1").arg(scale);
        // The column is looked up once and the result used for the 4000 literals of this scale.
        const Gate::ValueColumns values = g.valueColumns(QStringLiteral("gate_round"), {column});
        ASSERT_TRUE(values);
        // One transaction for each scale spares a commit for each row.
        db::Transaction tx(*conn);
        for (int k = 0; k < 4000; ++k) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            // At most 15 - scale whole digits and min(scale, 4) places.
            const int places = int((seed >> 3) % quint64(std::min(scale, 4) + 1));
            // Different bits of the number choose the places, the length, the digits and the sign.
            // At scale 8 there are up to 4 places and 7 whole digits, so whole digits and the
            // column's places together stay within 15.
            const int length = places + int((seed >> 33) % quint64(15 - scale + 1));
            if (length == 0)
                continue;
            // The digits are filled up with zeros on the left and cut to the length from the
            // right: 123 at length 5 becomes 00123, and with two places 001.23. Leading zeros, and
            // a figure that begins with its point when there is no whole digit, are thus tried as
            // well.
            QString digits = QString::number((seed >> 7) % 1000000000000000ULL)
                                 .rightJustified(length, QLatin1Char('0'))
                                 .right(length);
            if (places > 0)
                digits.insert(length - places, QLatin1Char('.'));
            if ((seed >> 60) & 1)
                digits.prepend(QLatin1Char('-'));
            SCOPED_TRACE(digits.toStdString() + " at " + std::to_string(scale));
            const Fragment f = g.valueList(values, digits);
            ASSERT_TRUE(f.ok) << f.reason.toStdString();
            // The text of the SQL is all that is checked here; no row is written on PostgreSQL,
            // which is why the comparison after the commit is skipped for it.
            if (pg) {
                // PostgreSQL casts the text and rounds in the column's type.
                ASSERT_TRUE(f.sql == QLatin1String("cast(? as numeric)") || f.sql == QLatin1String("cast(? as bigint)"))
                    << f.sql.toStdString();
                continue;
            }
            ASSERT_EQ(f.sql.toStdString(), "?");
            // The literal's parameter is bound twice, first for round() into r and then bare into
            // the scale's column, so both forms of one value stand in the same row.
            conn->exec(QStringLiteral("insert into gate_round (scale, r, %1) values (?, round(?, %2), ?)")
                           .arg(column)
                           .arg(scale),
                       QVariantList{scale} + f.params + f.params);
        }
        tx.commit();
        if (pg)
            continue;
        const RowPacket p = conn->query(
            QStringLiteral("select typeof(%1), typeof(r), %1, r from gate_round where scale = ? order by id")
                .arg(column),
            {scale});
        // Some turns are skipped for having no digits, about one in thirty at scale 1, so fewer
        // than 4000 rows are expected. The lower bound keeps the loop below from passing over an
        // empty result.
        ASSERT_GT(p.rows.size(), 3000);
        for (const auto &row : p.rows) {
            SCOPED_TRACE(row.at(3).toString().toStdString() + " at " + std::to_string(scale));
            ASSERT_EQ(row.at(0).toString().toStdString(), row.at(1).toString().toStdString());
            // The types are checked before the values are read as doubles, and the bytes are
            // compared so that the last bit and the sign of a zero count.
            ASSERT_EQ(row.at(2).typeId(), row.at(3).typeId());
            const double a = row.at(2).toDouble(), b = row.at(3).toDouble();
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " stored, " << b << " through round()";
            ASSERT_EQ(row.at(2), row.at(3));
        }
    }
}

// The steps delete from one table in turn, so their order matters: of the details 11, 21 and 41
// the first step takes 41 and the aliased one 21, which leaves 11.
TEST_P(GateDatabase, DeleteWithATableCondition)
{
    const Gate g(catalogue, conn->dialect());
    // The table's name comes through the gate too, since it stands in the statement as text and
    // cannot be a parameter.
    const Fragment t = g.tableName(QStringLiteral("ss_saledetail"));
    const Fragment w = g.tableCondition(QStringLiteral("ss_saledetail"), QStringLiteral("saledetailid=41"));
    ASSERT_TRUE(t.ok && w.ok);
    EXPECT_EQ(conn->exec(QStringLiteral("delete from ") + t.sql + QStringLiteral(" where ") + w.sql, w.params), 1);
    // A duplicate test that never matches selects nothing.
    const Fragment none = g.tableCondition(QStringLiteral("ss_saledetail"), QStringLiteral("saledetailid<0"));
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(conn->scalar(QStringLiteral("select count(*) from ss_saledetail where ") + none.sql, none.params).toInt(), 0);
    // A list's condition written with its main table's alias "a" names that table;
    // any other alias stays unknown.
    const int before = conn->scalar(QStringLiteral("select count(*) from ss_saledetail")).toInt();
    // The delete statement gives its table no alias, so the SQL made from a.saledetailid has to
    // run without one.
    const Fragment aliased = g.tableCondition(QStringLiteral("ss_saledetail"), QStringLiteral(" and a.saledetailid=21"));
    ASSERT_TRUE(aliased.ok) << aliased.reason.toStdString();
    EXPECT_EQ(conn->exec(QStringLiteral("delete from ") + t.sql + QStringLiteral(" where ") + aliased.sql, aliased.params), 1);
    EXPECT_EQ(conn->scalar(QStringLiteral("select count(*) from ss_saledetail")).toInt(), before - 1);
    EXPECT_FALSE(g.tableCondition(QStringLiteral("ss_saledetail"), QStringLiteral("b.saledetailid=11")).ok);
    // A subquery named as the table would read a.saleid from its own rows (every row
    // then has a sale of its number): refused, nothing deleted.
    const Fragment hidden = g.tableCondition(
        QStringLiteral("ss_saledetail"),
        QStringLiteral("exists(select 1 from ss_sale ss_saledetail where ss_saledetail.saleid=a.saleid and ss_saledetail.useflag=0)"));
    EXPECT_FALSE(hidden.ok) << hidden.sql.toStdString();
    // If the condition is ever accepted, the delete is carried out, so that the count after it
    // shows the lost rows and not just a wrong flag.
    if (hidden.ok)
        conn->exec(QStringLiteral("delete from ") + t.sql + QStringLiteral(" where ") + hidden.sql, hidden.params);
    EXPECT_EQ(conn->scalar(QStringLiteral("select count(*) from ss_saledetail")).toInt(), before - 1);
}

TEST_P(GateDatabase, OrderByRuns)
{
    // The amounts from high to low are 100.5, 99.99, 20, 5, 0 and -3, for sales 1, 3, 2, 6, 5 and
    // 4. Held as texts they would sort otherwise, with 99.99 before 100.5.
    const Gate g(catalogue, conn->dialect());
    const Fragment o = g.orderBy(QStringLiteral("a.totalamount desc, a.saleid"), {{"a", "ss_sale"}});
    ASSERT_TRUE(o.ok) << o.reason.toStdString();
    const RowPacket p = conn->query(QStringLiteral("select a.saleid from ss_sale a order by ") + o.sql);
    QList<int> ids;
    for (const auto &r : p.rows)
        ids << r.at(0).toInt();
    EXPECT_EQ(ids, (QList<int>{1, 3, 2, 6, 5, 4}));
}

// Each test of the fixture runs once for each backend, and its name ends in the backend's.
INSTANTIATE_TEST_SUITE_P(Backends, GateDatabase, ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);
