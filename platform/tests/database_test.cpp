#include "platform/db/changes.h"
#include "platform/db/database.h"
#include "platform/db/filereplace.h"
#include "platform/db/keptvalues.h"
#include "platform/db/transaction.h"
#include "platform/testing/backends.h"
#include "platform/testing/pgcluster.h"
#include "platform/testing/processzone.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::db;

namespace {

class DatabaseTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        QString why;
        if (!vendrel::testing::freshDatabase(GetParam(), "dbt", &settings, &why))
            VENDREL_SKIP_OR_FAIL(GetParam(), why);
        conn = Connection::open(settings, uniqueConnectionName("dbt"));
        const Dialect &d = conn->dialect();
        conn->exec(QStringLiteral("create table goods (iid %1, strName %2, mPrice %3, dtDate %4, fQty %5)")
                       .arg(d.idColumn(), d.text(40), d.decimal(18, 2), d.dateTime(), d.real()));
    }
    ConnectionSettings settings;
    std::unique_ptr<Connection> conn;
};

using vendrel::testing::ProcessZone;

std::string backendName(const ::testing::TestParamInfo<Backend> &i)
{
    return i.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

} // namespace

TEST_P(DatabaseTest, InsertAnswersKeysAndQueryDescribesFields)
{
    const QString sql = QStringLiteral("insert into goods (strName, mPrice, dtDate, fQty) values (?, ?, ?, ?)");
    const qint64 a = conn->insert(sql, {QString::fromUtf8("海尔冰箱"), 1999.5, QDateTime(QDate(2026, 12, 1), QTime(8, 30)), 2.5}, "iid");
    const qint64 b = conn->insert(sql, {QString::fromUtf8("美的空调"), QVariant(), QVariant(), QVariant()}, "iid");
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);

    RowPacket p = conn->query("select iid, strName, mPrice, dtDate, fQty from goods order by iid");
    ASSERT_EQ(p.rows.size(), 2);
    EXPECT_EQ(p.fields[0].type, FieldType::Integer);
    EXPECT_EQ(p.fields[1].type, FieldType::String);
    EXPECT_EQ(p.fields[2].type, FieldType::Decimal);
    EXPECT_EQ(p.fields[3].type, FieldType::DateTime);
    EXPECT_EQ(p.fields[4].type, FieldType::Float);
    EXPECT_EQ(p.value(0, "strName").toString(), QString::fromUtf8("海尔冰箱"));
    EXPECT_DOUBLE_EQ(p.value(0, "mPrice").toDouble(), 1999.5);
    EXPECT_EQ(p.value(0, "dtDate").toDateTime(), QDateTime(QDate(2026, 12, 1), QTime(8, 30)));
    EXPECT_TRUE(p.value(1, "mPrice").isNull());
    EXPECT_TRUE(p.value(1, "dtDate").isNull());

    // The client's text literals compare with stored dates on both backends.
    EXPECT_EQ(conn->scalar("select count(*) from goods where dtDate >= ? and dtDate < ?",
                           {QString("2026-12-01"), QString("2026-12-01 23:59:59")}).toInt(), 1);
    EXPECT_EQ(conn->query("select iid from goods", {}, 1).rows.size(), 1);
}

TEST_P(DatabaseTest, RollbackUndoesEverythingAndErrorsAreStatementErrors)
{
    conn->begin();
    conn->exec("insert into goods (strName) values (?)", {QString("x")});
    EXPECT_TRUE(conn->inTransaction());
    conn->rollback();
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(conn->scalar("select count(*) from goods").toInt(), 0);

    conn->begin();
    try {
        conn->exec("insert into nosuchtable values (1)");
        FAIL() << "no error";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Statement);
        EXPECT_FALSE(e.text().isEmpty());
    }
    conn->rollback();
    // The connection is still usable after a failed statement.
    conn->exec("insert into goods (strName) values (?)", {QString("y")});
    EXPECT_EQ(conn->scalar("select count(*) from goods").toInt(), 1);
    EXPECT_TRUE(conn->tableExists("goods"));
    EXPECT_FALSE(conn->tableExists("nosuchtable"));
    EXPECT_TRUE(conn->columns("goods").contains("strname", Qt::CaseInsensitive));
    EXPECT_TRUE(conn->ping());
}

// The text of a refused statement names the rule it broke, never the values of the row
// (PostgreSQL's detail of a refused row lists them all: a staff row's password hashes
// among them) nor those of a unique key or a reference it broke, however the values are
// written: with line breaks and brackets too.
TEST_P(DatabaseTest, ARefusedRowsValuesStayOutOfTheErrorText)
{
    conn->exec("create table secrets (iid integer not null, strSecret varchar(100), qty integer not null)");
    const QString secret = QStringLiteral("$argon2id$v=19$m=8,t=1,p=1$s3cret");
    conn->exec("create unique index secrets_secret on secrets (strSecret)");
    conn->exec("create table secretrefs (strSecret varchar(100) references secrets (strSecret), qty integer)");
    conn->exec("insert into secrets (iid, strSecret, qty) values (1, ?, 1)", {secret});
    conn->exec("insert into secretrefs (strSecret, qty) values (?, 1)", {secret});
    const struct {
        const char *what, *sql;
        QVariantList params;
        const char *named; // the column or the rule the text names
    } cases[] = {
        {"a change", "update secrets set qty = null where iid = 1", {}, "qty"},
        {"a new row", "insert into secrets (iid, strSecret, qty) values (2, ?, null)", {secret}, "qty"},
        {"a value with a line break and brackets",
         "insert into secrets (iid, strSecret, qty) values (3, ?, null)",
         {QStringLiteral("a).\n(23502)\n") + secret},
         "qty"},
        {"a second row of a unique key",
         "insert into secrets (iid, strSecret, qty) values (4, ?, 1)",
         {secret},
         "strSecret"},
        {"a key the row refers to that is not on file",
         "insert into secretrefs (strSecret, qty) values (?, 1)",
         {QStringLiteral("a).\n(23503)\ns3cret")},
         "foreign key"},
        {"a row still referred to", "delete from secrets where iid = 1", {}, "foreign key"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            conn->exec(QString::fromLatin1(c.sql), c.params);
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            EXPECT_FALSE(e.text().contains(QStringLiteral("s3cret"))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromLatin1(c.named), Qt::CaseInsensitive)) << e.text().toStdString();
        }
    }
    EXPECT_EQ(conn->scalar("select count(*) from secrets").toInt(), 1);
}

// One statement that changes more rows than fit in a few megabytes, in a transaction
// that wrote them before (so that the statement keeps what it overwrote until it ends),
// succeeds; on SQLite a statement that then fails undoes only itself.
TEST_P(DatabaseTest, AStatementThatChangesManyRowsOfTheTransactionSucceeds)
{
    conn->exec("create table wide (iid integer primary key, code varchar(20) not null, filler varchar(400), "
               "mark integer not null default 0)");
    conn->exec("create unique index wide_code on wide (code)");
    Transaction tx(*conn);
    const QString filler(300, QLatin1Char('x'));
    for (int i = 1; i <= 30000; ++i)
        conn->exec("insert into wide (iid, code, filler) values (?, ?, ?)", {i, QStringLiteral("c%1").arg(i), filler});
    conn->exec("update wide set mark = 1, filler = filler || 'y'");
    EXPECT_EQ(conn->scalar("select count(*) from wide where mark = 1").toInt(), 30000);
    if (GetParam() == Backend::SQLite) {
        EXPECT_THROW(conn->exec("update wide set mark = 2, code = 'same' where iid > 100"), DbError);
        EXPECT_EQ(conn->scalar("select count(*) from wide where mark = 1").toInt(), 30000);
    }
    tx.commit();
    EXPECT_EQ(conn->scalar("select count(*) from wide where mark = 1").toInt(), 30000);
}

// Statements with parameters stay prepared between runs: a run leaves no read open
// (another connection's commit is seen at the next run), a statement whose table
// changed under it is prepared afresh, and more statements than the cache holds run.
// The guard keeps the rows only when committed: leaving the scope, a throw and an
// early rollback all undo them, and the connection is out of the transaction after.
TEST_P(DatabaseTest, TheTransactionGuardKeepsRowsOnlyWhenCommitted)
{
    struct Case {
        const char *name;
        std::function<void(Transaction &)> end;
        int kept;
    } cases[] = {
        {"committed", [](Transaction &tx) { tx.commit(); }, 1},
        {"scope left", [](Transaction &) {}, 0},
        {"thrown", [](Transaction &) { throw DbError(DbError::Kind::Statement, QStringLiteral("x")); }, 0},
        {"rolled back early", [](Transaction &tx) { tx.rollback(); }, 0},
        // In batches: what was committed stays, the open batch goes with the guard.
        {"next batch left",
         [&](Transaction &tx) {
             tx.commitAndContinue();
             EXPECT_TRUE(conn->inTransaction());
             conn->exec("insert into goods (strName) values (?)", {QString("y")});
         },
         1},
        {"next batch committed",
         [&](Transaction &tx) {
             tx.commitAndContinue();
             conn->exec("insert into goods (strName) values (?)", {QString("y")});
             tx.commit();
         },
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        conn->exec("delete from goods");
        try {
            Transaction tx(*conn);
            conn->exec("insert into goods (strName) values (?)", {QString("x")});
            c.end(tx);
        } catch (const DbError &) {
        }
        EXPECT_FALSE(conn->inTransaction());
        EXPECT_EQ(conn->scalar("select count(*) from goods").toInt(), c.kept);
    }
    // A failed commit leaves the transaction rolled back, never open.
    conn->exec("create table parent (id integer primary key)");
    conn->exec("create table child (pid integer references parent (id) deferrable initially deferred)");
    if (conn->dialect().backend() == Backend::SQLite)
        conn->exec("pragma foreign_keys=on");
    try {
        Transaction tx(*conn);
        conn->exec("insert into child (pid) values (7)");
        tx.commit();
        ADD_FAILURE() << "the commit broke a reference";
    } catch (const DbError &) {
    }
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(conn->scalar("select count(*) from child").toInt(), 0);
}

// What a connection tells of its own writes: the tables its open transaction wrote (none
// once it ended), and per table a count of the statements that wrote it, which only
// grows (a schema change counts for every table, a read for none).
TEST_P(DatabaseTest, AConnectionTellsTheTablesItWroteAndHowOften)
{
    conn->exec("create table other (k integer)");
    const quint64 goods = conn->writesOf("goods"), other = conn->writesOf("other");
    struct Step {
        const char *what;
        std::function<void()> run;
        int goodsMoves, otherMoves;
    } steps[] = {
        {"a read", [&] { conn->query("select count(*) from goods"); }, 0, 0},
        {"an insert", [&] { conn->exec("insert into goods (strName) values ('x')"); }, 1, 0},
        {"an update and a delete",
         [&] {
             conn->exec("update goods set strName = 'y'");
             conn->exec("delete from goods where strName = 'z'");
         },
         3, 0},
        {"a write of another table", [&] { conn->exec("insert into other (k) values (1)"); }, 3, 1},
        {"a change of the schema", [&] { conn->exec("create table third (k integer)"); }, 4, 2},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        st.run();
        EXPECT_EQ(conn->writesOf("goods") - goods, quint64(st.goodsMoves));
        EXPECT_EQ(conn->writesOf("other") - other, quint64(st.otherMoves));
    }
    {
        Transaction tx(*conn);
        EXPECT_FALSE(conn->wroteInTransaction("goods"));
        conn->query("select count(*) from goods");
        EXPECT_FALSE(conn->wroteInTransaction("goods"));
        conn->exec("insert into goods (strName) values ('x')");
        EXPECT_TRUE(conn->wroteInTransaction("goods"));
        EXPECT_FALSE(conn->wroteInTransaction("other"));
    }
    EXPECT_FALSE(conn->wroteInTransaction("goods")) << "rolled back";
    EXPECT_EQ(conn->writesOf("goods") - goods, quint64(5)) << "a rolled-back write still counts";
}

// A value worked out from a table before a write is not answered once the write's commit
// is visible, even before the committing thread got to its bump: a transaction that takes
// the write lock the moment the commit gives it up reads what the write left. What is
// worked out meanwhile is kept for no later reader, and after the bump values are kept
// and found again. (SQLite tells a commit's end through its log hook, on the committing
// thread, after the commit and before the connection goes on.)
TEST_P(DatabaseTest, AValueKeptBeforeAWriteIsNotAnsweredOnceItsCommitIsVisible)
{
    if (GetParam() != Backend::SQLite)
        GTEST_SKIP() << "the log hook is SQLite's";
    auto other = Connection::open(settings, uniqueConnectionName("dbt2"));
    KeptValues<int> kept({QStringLiteral("goods")});
    const auto t0 = kept.terms(*other, QStringLiteral("n"));
    ASSERT_TRUE(t0);
    kept.keep(*t0, 1);
    std::optional<int> foundInWindow;
    bool hookRan = false, visibleInWindow = false;
    conn->watchLog([&](int) {
        if (hookRan)
            return;
        hookRan = true;
        visibleInWindow = other->scalar("select count(*) from goods").toInt() == 1;
        const auto t = kept.terms(*other, QStringLiteral("n"));
        ASSERT_TRUE(t);
        foundInWindow = kept.find(*t);
        kept.keep(*t, 2); // worked out meanwhile
    });
    {
        Transaction tx(*conn);
        conn->exec("insert into goods (strName) values ('x')");
        tx.commit();
    }
    conn->watchLog({});
    ASSERT_TRUE(hookRan);
    EXPECT_TRUE(visibleInWindow);
    EXPECT_EQ(foundInWindow, std::nullopt);
    const auto after = kept.terms(*other, QStringLiteral("n"));
    ASSERT_TRUE(after);
    EXPECT_EQ(kept.find(*after), std::nullopt);
    kept.keep(*after, 3);
    EXPECT_EQ(kept.find(*kept.terms(*other, QStringLiteral("n"))), 3);
}

// The committed writes of a database: a transaction that wrote counts once; a write
// outside a transaction counts once it ran; a read, a transaction that wrote nothing and
// one rolled back count nothing. Any connection's writes count, whatever its login.
TEST_P(DatabaseTest, CommittedWritesCountEachWritingTransactionOnce)
{
    const QString database = databaseKey(settings);
    auto other = Connection::open(settings, uniqueConnectionName("dbt2"));
    const auto counted = [&] { return ChangeCounters::instance().committedWrites(database); };
    struct Step {
        const char *what;
        std::function<void()> run;
        int moves;
    } steps[] = {
        {"a read", [&] { conn->query("select count(*) from goods"); }, 0},
        {"a write outside a transaction", [&] { conn->exec("insert into goods (strName) values ('x')"); }, 1},
        {"a transaction of two writes",
         [&] {
             Transaction tx(*conn);
             conn->exec("insert into goods (strName) values ('y')");
             conn->exec("update goods set strName = 'z'");
             tx.commit();
         },
         1},
        {"a transaction that only read",
         [&] {
             Transaction tx(*conn);
             conn->query("select count(*) from goods");
             tx.commit();
         },
         0},
        {"a transaction rolled back",
         [&] {
             Transaction tx(*conn);
             conn->exec("insert into goods (strName) values ('w')");
         },
         0},
        {"another connection's transaction",
         [&] {
             Transaction tx(*other);
             other->exec("delete from goods where strName = 'z'");
             tx.commit();
         },
         1},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        const quint64 before = counted();
        st.run();
        EXPECT_EQ(counted() - before, quint64(st.moves));
    }
}

TEST_P(DatabaseTest, PreparedStatementsSeeOtherWritersAndSchemaChanges)
{
    auto other = Connection::open(settings, uniqueConnectionName("dbt2"));
    const QString count = QStringLiteral("select count(*) from goods where fQty >= ?");
    EXPECT_EQ(conn->scalar(count, {0}).toInt(), 0);
    other->exec("insert into goods (strName, fQty) values (?, ?)", {QString("a"), 1});
    EXPECT_EQ(conn->scalar(count, {0}).toInt(), 1) << "the first run left its read open";
    conn->begin();
    conn->exec("insert into goods (strName, fQty) values (?, ?)", {QString("b"), 2});
    EXPECT_EQ(conn->scalar(count, {0}).toInt(), 2);
    conn->commit();
    EXPECT_EQ(other->scalar(count, {0}).toInt(), 2);

    const QString all = QStringLiteral("select * from goods where iid > ?");
    const QString some = QStringLiteral("select strName, fQty from goods where iid > ?");
    EXPECT_EQ(conn->query(all, {0}).fields.size(), 5);
    EXPECT_EQ(conn->query(some, {0}).rows.size(), 2);
    other->exec("alter table goods add column remark varchar(20)");
    EXPECT_EQ(conn->query(all, {0}).fields.size(), 6);
    EXPECT_EQ(conn->query(some, {0}).rows.size(), 2);
    other->exec("insert into goods (strName, fQty, remark) values (?, ?, ?)", {QString("c"), 0, QString("r")});
    EXPECT_EQ(conn->query(all, {0}).value(2, "remark").toString(), QStringLiteral("r"));

    for (int i = 0; i < Connection::kCachedStatements + 20; ++i)
        EXPECT_EQ(conn->scalar(QStringLiteral("select count(*) + %1 from goods where fQty >= ?").arg(i), {0}).toInt(),
                  i + 3);
    EXPECT_EQ(conn->scalar(count, {2}).toInt(), 1);
}

// Statements as long as a client's condition makes them, each a little different, run one
// after another: they answer as any other, and on PostgreSQL, where the statements kept
// prepared show in pg_prepared_statements, they hold at most a mebi-character of text.
TEST_P(DatabaseTest, LongStatementsStayWithinTheTextKeptPrepared)
{
    conn->exec("insert into goods (strName, fQty) values (?, ?)", {QString("a"), 1});
    const QString padding(20000, QLatin1Char('x'));
    for (int i = 0; i < 200; ++i) {
        const QString sql =
            QStringLiteral("select count(*) + %1 from goods where fQty >= ? and strName <> '%2'").arg(i).arg(padding);
        ASSERT_EQ(conn->scalar(sql, {0}).toInt(), i + 1);
        EXPECT_EQ(conn->query(sql, {0}).rows.size(), 1) << "a statement run again";
    }
    const QString count = QStringLiteral("select count(*) from goods where fQty >= ?");
    EXPECT_EQ(conn->scalar(count, {0}).toInt(), 1);
    EXPECT_EQ(conn->scalar(count, {0}).toInt(), 1);
    if (GetParam() == Backend::PostgreSQL)
        EXPECT_LE(conn->scalar("select coalesce(sum(length(statement)), 0) from pg_prepared_statements").toLongLong(),
                  1 << 20);
}

// A kept statement describes its fields as the table declares them now: after another
// connection makes the table again with other types, and a field without a declared
// type is told by the values of each answer (none in the first, a real in the second).
TEST_P(DatabaseTest, KeptStatementsDescribeTheirFieldsAsTheTablesAreNow)
{
    const Dialect &d = conn->dialect();
    auto other = Connection::open(settings, uniqueConnectionName("dbt3"));
    other->exec(QStringLiteral("create table kinds (id integer primary key, v integer)"));
    const QString select = QStringLiteral("select v, id + 0.5 as half from kinds where id > ?");
    const RowPacket empty = conn->query(select, {0});
    ASSERT_EQ(empty.fields.size(), 2);
    EXPECT_EQ(int(empty.fields[0].type), int(FieldType::Integer));
    EXPECT_TRUE(empty.rows.isEmpty());
    other->exec(QStringLiteral("insert into kinds (id, v) values (1, 5)"));
    const RowPacket one = conn->query(select, {0});
    ASSERT_EQ(one.rows.size(), 1);
    EXPECT_EQ(int(one.fields[0].type), int(FieldType::Integer));
    EXPECT_NE(int(one.fields[1].type), int(FieldType::String)) << "the sum is told by its value";
    // PostgreSQL refuses a kept plan whose result types changed (and prepares the
    // statement afresh on its next run); only SQLite prepares it again by itself.
    if (d.isPostgres())
        return;
    other->exec(QStringLiteral("drop table kinds"));
    other->exec(QStringLiteral("create table kinds (id integer primary key, v %1)").arg(d.text(12)));
    other->exec(QStringLiteral("insert into kinds (id, v) values (1, 'x')"));
    const RowPacket again = conn->query(select, {0});
    ASSERT_EQ(again.rows.size(), 1);
    EXPECT_EQ(int(again.fields[0].type), int(FieldType::String));
    EXPECT_EQ(again.fields[0].size, 12);
    EXPECT_EQ(again.rows[0][0].toString(), QStringLiteral("x"));
    EXPECT_EQ(int(again.fields[1].type), int(one.fields[1].type));
}

// A column without a declared type (a sum) is typed by its values: a whole number on
// the first row and a real on a later one make it real, or the later rows' fractions
// reach the client as whole numbers (sums of 100 and of 30.5 as 100 and 31).
TEST_P(DatabaseTest, AnExpressionWholeFirstAndRealLaterIsReal)
{
    conn->exec(QStringLiteral("create table sums (id integer primary key, g integer, v %1)")
                   .arg(conn->dialect().decimal(18, 2)));
    for (const QVariantList &r : {QVariantList{1, 1, QStringLiteral("100")}, QVariantList{2, 2, QStringLiteral("30.5")},
                                  QVariantList{3, 3, QStringLiteral("7")}})
        conn->exec(QStringLiteral("insert into sums (id, g, v) values (?, ?, ?)"), r);
    // Without parameters through Qt's driver, with one prepared through SQLite's calls.
    for (const auto &[sql, params] :
         {std::pair{QStringLiteral("select g, sum(v) as s from sums group by g order by g"), QVariantList{}},
          std::pair{QStringLiteral("select g, sum(v) as s from sums where g > ? group by g order by g"),
                    QVariantList{0}}}) {
        SCOPED_TRACE(sql.toStdString());
        for (int run = 0; run < 2; ++run) {
            const RowPacket p = conn->query(sql, params);
            ASSERT_EQ(p.rows.size(), 3);
            EXPECT_NE(int(p.fields[1].type), int(FieldType::Integer));
            const std::optional<RowPacket> sent = RowPacket::fromCbor(p.toCbor());
            ASSERT_TRUE(sent.has_value());
            QList<double> got;
            for (int i = 0; i < 3; ++i)
                got << sent->value(i, QStringLiteral("s")).toDouble();
            EXPECT_EQ(got, (QList<double>{100, 30.5, 7}));
            EXPECT_EQ(int(p.fields[0].type), int(FieldType::Integer));
        }
    }
}

// A SQLite column without a declared type whose values are of mixed kinds reaches the
// client with every value: a text after a number makes it a text column (the text had
// come as 0), a real after a whole number a real one; a number after a text stays text.
// Through Qt's driver and prepared through SQLite's calls alike. PostgreSQL gives every
// column one type.
TEST_P(DatabaseTest, AColumnOfMixedKindsReachesTheClientWithEveryValue)
{
    if (GetParam() != Backend::SQLite)
        GTEST_SKIP() << "PostgreSQL gives every column one type";
    for (int i = 1; i <= 3; ++i)
        conn->exec(QStringLiteral("insert into goods (strName) values (?)"), {QStringLiteral("货%1").arg(i)});
    const struct {
        const char *value;
        FieldType type;
        QStringList cells;
    } cases[] = {
        {"case when iid = 1 then 5 when iid = 2 then strName else 7 end", FieldType::String, {"5", "货2", "7"}},
        {"case when iid = 1 then 5 when iid = 2 then 2.5 else strName end", FieldType::String, {"5", "2.5", "货3"}},
        {"case when iid = 1 then strName else 7 end", FieldType::String, {"货1", "7", "7"}},
        {"case when iid = 1 then null when iid = 2 then 5 else 2.5 end", FieldType::Float, {"", "5", "2.5"}},
        {"case when iid = 1 then 5 else iid end", FieldType::Integer, {"5", "2", "3"}},
    };
    for (const auto &c : cases) {
        for (const QVariantList &params : {QVariantList{}, QVariantList{0}}) {
            const QString sql =
                QStringLiteral("select %1 as v from goods where iid > %2 order by iid")
                    .arg(QString::fromUtf8(c.value), params.isEmpty() ? QStringLiteral("0") : QStringLiteral("?"));
            SCOPED_TRACE(sql.toStdString());
            const RowPacket p = conn->query(sql, params);
            EXPECT_EQ(int(p.fields[0].type), int(c.type));
            const std::optional<RowPacket> sent = RowPacket::fromCbor(p.toCbor());
            ASSERT_TRUE(sent.has_value());
            QStringList got;
            for (int r = 0; r < sent->rows.size(); ++r)
                got << sent->value(r, QStringLiteral("v")).toString();
            EXPECT_EQ(got, c.cells);
        }
    }
}

// A read with a byte cap stops once its cells pass it and fails, rather than hold rows
// of any width: through Qt's driver and prepared through SQLite's calls alike. Under
// the cap, or without one, every row comes.
TEST_P(DatabaseTest, AReadWithAByteCapFailsOnceItsCellsPassIt)
{
    for (int i = 0; i < 20; ++i)
        conn->exec(QStringLiteral("insert into goods (strName) values (?)"), {QStringLiteral("产品%1").arg(i)});
    const QString wide =
        QStringLiteral("replace(cast(strName as varchar(40)), '产品', '%1')").arg(QString(1000, QLatin1Char('x')));
    for (const auto &[sql, params] :
         {std::pair{QStringLiteral("select %1 as w from goods").arg(wide), QVariantList{}},
          std::pair{QStringLiteral("select %1 as w from goods where iid > ?").arg(wide), QVariantList{0}}}) {
        SCOPED_TRACE(sql.left(60).toStdString());
        // Each cell some 2000 bytes: ten rows pass 16 000.
        try {
            conn->query(sql, params, -1, 16000);
            ADD_FAILURE() << "the read passed its cap";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Statement);
            EXPECT_TRUE(e.text().contains(QStringLiteral("16000"))) << e.text().toStdString();
        }
        EXPECT_EQ(conn->query(sql, params, -1, 100000).rows.size(), 20);
        EXPECT_EQ(conn->query(sql, params).rows.size(), 20);
        EXPECT_EQ(conn->query(sql, params, 5, 16000).rows.size(), 5);
    }
}

// Only a star that stands for a table's columns keeps a statement from staying
// prepared; counts and products stay prepared like any other statement.
// A statement with parameters runs prepared (on SQLite through SQLite's own calls), one
// without through Qt's driver: both give the same fields and the same cells, of the same
// types, for every kind of value a column holds or a parameter binds; a write answers
// its changed rows and key the same way either way.
TEST_P(DatabaseTest, PreparedAndPlainStatementsReadTheSameCells)
{
    const Dialect &d = conn->dialect();
    conn->exec(QStringLiteral("create table cells (id integer primary key, n integer, big bigint, r %1, m %2, t %3, "
                              "e %3, b %4, dt %5)")
                   .arg(d.real(), d.decimal(18, 4), d.text(40), d.blob(), d.dateTime()));
    const QString insert = QStringLiteral("insert into cells (id, n, big, r, m, t, e, b, dt) values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QVariantList rows[] = {
        {1, 7, qlonglong(9000000000123LL), 2.5, QStringLiteral("12.3456"), QString::fromUtf8("海尔\"冰箱\" 'x'"),
         QString(""), QByteArray("\x00\x01\xff", 3), QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59))},
        {2, QVariant(), QVariant(), QVariant(), QVariant(), QString(), QVariant(), QVariant(), QVariant()},
        {3, true, uint(4000000000u), -0.125, 0, QStringLiteral("a"), QStringLiteral(" "), QByteArray(""),
         QDate(2024, 2, 29)},
    };
    for (const QVariantList &r : rows)
        EXPECT_EQ(conn->exec(insert, r), 1);
    // The same statement with and without a parameter (a bound 0 and a literal 0).
    const QString select = QStringLiteral(
        "select id, n, big, r, m, t, e, b, dt, n + 1 as plus, count(*) over () as total, upper(c.t), "
        "coalesce(c.t, 'none') as \"quoted\", cast(null as integer) as nocell from cells c where id > %1 order by id");
    const RowPacket plain = conn->query(select.arg(QStringLiteral("0")));
    const RowPacket prepared = conn->query(select.arg(QStringLiteral("?")), {0});
    ASSERT_EQ(plain.rows.size(), 3);
    ASSERT_EQ(prepared.fields.size(), plain.fields.size());
    for (int f = 0; f < plain.fields.size(); ++f) {
        EXPECT_EQ(prepared.fields[f].name, plain.fields[f].name) << f;
        EXPECT_EQ(int(prepared.fields[f].type), int(plain.fields[f].type)) << plain.fields[f].name.toStdString();
        EXPECT_EQ(prepared.fields[f].size, plain.fields[f].size) << plain.fields[f].name.toStdString();
    }
    ASSERT_EQ(prepared.rows.size(), plain.rows.size());
    for (int r = 0; r < plain.rows.size(); ++r)
        for (int f = 0; f < plain.fields.size(); ++f) {
            const QVariant &a = plain.rows[r][f], &b = prepared.rows[r][f];
            EXPECT_EQ(b.typeId(), a.typeId()) << r << " " << plain.fields[f].name.toStdString();
            EXPECT_EQ(b.isNull(), a.isNull()) << r << " " << plain.fields[f].name.toStdString();
            EXPECT_EQ(b, a) << r << " " << plain.fields[f].name.toStdString();
        }
    // Rows handed over one at a time carry the same cells, with and without a parameter,
    // while the caller runs other statements; a read its caller ends by throwing leaves
    // the statement usable.
    for (const QString &form : {QStringLiteral("0"), QStringLiteral("?")}) {
        const QVariantList params = form == QLatin1String("?") ? QVariantList{0} : QVariantList{};
        int r = 0;
        conn->forEachRow(select.arg(form), params, [&](const Connection::RowView &row) {
            ASSERT_LT(r, plain.rows.size());
            EXPECT_EQ(conn->scalar(QStringLiteral("select count(*) from cells where id > ?"), {0}).toInt(), 3);
            for (int f = 0; f < plain.fields.size(); ++f) {
                const QVariant a = plain.rows[r][f], b = row.value(f);
                EXPECT_EQ(b.typeId(), a.typeId()) << r << " " << plain.fields[f].name.toStdString();
                EXPECT_EQ(b.isNull(), a.isNull()) << r << " " << plain.fields[f].name.toStdString();
                EXPECT_EQ(b, a) << r << " " << plain.fields[f].name.toStdString();
            }
            ++r;
        });
        EXPECT_EQ(r, plain.rows.size()) << form.toStdString();
        EXPECT_THROW(conn->forEachRow(select.arg(form), params,
                                      [](const Connection::RowView &) { throw std::runtime_error("enough"); }),
                     std::runtime_error);
        EXPECT_EQ(conn->query(select.arg(form), params).rows.size(), plain.rows.size()) << form.toStdString();
    }
    // Scalars, with and without a row.
    EXPECT_EQ(conn->scalar(QStringLiteral("select t from cells where id = ?"), {1}),
              conn->scalar(QStringLiteral("select t from cells where id = 1")));
    EXPECT_EQ(conn->scalar(QStringLiteral("select e from cells where id = ?"), {2}).isNull(), true);
    EXPECT_FALSE(conn->scalar(QStringLiteral("select t from cells where id = ?"), {99}).isValid());
    // Writes: changed rows, keys, and the statement's error.
    EXPECT_EQ(conn->exec(QStringLiteral("update cells set n = ? where id >= ?"), {5, 2}), 2);
    EXPECT_EQ(conn->exec(QStringLiteral("update cells set n = 6 where id >= 2")), 2);
    EXPECT_EQ(conn->insert(QStringLiteral("insert into cells (id, n) values (?, ?)"), {10, 1}, QStringLiteral("id")), 10);
    try {
        conn->exec(QStringLiteral("insert into cells (id, n) values (?, ?)"), {10, 1});
        ADD_FAILURE() << "a duplicate key was written";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Statement);
        EXPECT_FALSE(e.text().isEmpty());
    }
    // The statement stays usable after its error.
    EXPECT_EQ(conn->exec(QStringLiteral("insert into cells (id, n) values (?, ?)"), {11, 1}), 1);
    // A row limit stops the reading.
    EXPECT_EQ(conn->query(QStringLiteral("select id from cells where id > ? order by id"), {0}, 2).rows.size(), 2);
}

// A date-time the server writes is held as the wall-clock time of the server's zone,
// whatever zone the database server itself keeps: its date text, a day range written as
// texts and the value read back all name the same day and time. Two zones eleven hours
// apart, so that at least one differs from the database's own.
TEST_P(DatabaseTest, DateTimesAreHeldAsTheWallClockTimesOfTheServersZone)
{
    for (const char *zone : {"Asia/Shanghai", "America/Sao_Paulo"}) {
        SCOPED_TRACE(zone);
        ProcessZone inZone(zone);
        const QDateTime justAfterMidnight(QDate(2026, 3, 11), QTime(0, 0, 5));
        ASSERT_EQ(justAfterMidnight.offsetFromUtc(), QTimeZone(zone).offsetFromUtc(justAfterMidnight));
        auto c = Connection::open(settings, uniqueConnectionName("zone"));
        c->exec(QStringLiteral("delete from goods"));
        c->insert(QStringLiteral("insert into goods (strName, dtDate) values ('a', ?)"), {justAfterMidnight}, "iid");
        EXPECT_EQ(c->scalar(QStringLiteral("select ") + c->dialect().formatDate(QStringLiteral("dtDate"), 120) +
                            QStringLiteral(" from goods"))
                      .toString()
                      .toStdString(),
                  "2026-03-11 00:00:05");
        EXPECT_EQ(c->scalar(QStringLiteral("select count(*) from goods where dtDate >= '2026-03-11' and "
                                           "dtDate < '2026-03-12'"))
                      .toLongLong(),
                  1);
        const RowPacket back = c->query(QStringLiteral("select dtDate from goods"));
        ASSERT_EQ(back.rows.size(), 1);
        EXPECT_EQ(back.value(0, "dtDate").toDateTime().toString(Qt::ISODate).toStdString(), "2026-03-11T00:00:05");
    }
}

// A text is stored and read back alike on both backends, and the characters around an
// odd one as they were: a surrogate that is not half of a pair and the noncharacters
// U+FFFE and U+FFFF become the replacement character (SQLite took the letter after a
// lone high surrogate for its other half and stored an emoji nobody typed, and read a
// text after a leading U+FFFE byte-swapped); a byte-order mark at a text's start is
// dropped (SQLite took it off, PostgreSQL kept it where it was never read back), one
// inside a text kept. A pair, a rare character beyond U+FFFF, is stored as it is.
TEST_P(DatabaseTest, OddCharactersAreStoredAndReadBackAlikeAndNothingAroundThemChanges)
{
    const QChar hi(0xD83D), lo(0xDE00), fffd(QChar::ReplacementCharacter), bom(0xFEFF);
    const struct {
        const char *what;
        QString text;
        QString stored;
    } cases[] = {
        {"a high surrogate before letters", QString("a") + hi + "bc", QString("a") + fffd + "bc"},
        {"a low surrogate alone", QString("a") + lo + "bc", QString("a") + fffd + "bc"},
        {"a high surrogate at the end", QString("abc") + hi, QString("abc") + fffd},
        {"a pair reversed", QString(lo) + hi + "x", QString(fffd) + fffd + "x"},
        {"a rare name", QString::fromUtf8("张𠀀𡃁"), QString::fromUtf8("张𠀀𡃁")},
        {"U+FFFE at the start", QString(QChar(0xFFFE)) + "abc", QString(fffd) + "abc"},
        {"U+FFFF inside", QString("x") + QChar(0xFFFF) + "y", QString("x") + fffd + "y"},
        {"a byte-order mark at the start", QString(bom) + QString::fromUtf8("张三"), QString::fromUtf8("张三")},
        {"two of them", QString(bom) + bom + "x", "x"},
        {"a byte-order mark inside", QString("x") + bom + "y", QString("x") + bom + "y"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        conn->exec("delete from goods");
        conn->insert("insert into goods (strName) values (?)", {c.text}, "iid");
        EXPECT_EQ(conn->scalar("select strName from goods").toString(), c.stored);
        EXPECT_EQ(conn->scalar("select length(strName) from goods").toInt(), c.stored.toUcs4().size());
        EXPECT_EQ(conn->scalar("select count(*) from goods where strName = ?", {c.stored}).toInt(), 1);
        EXPECT_EQ(conn->scalar("select count(*) from goods where strName = ?", {c.text}).toInt(), 1)
            << "the same text sought is the same text found";
        conn->exec("update goods set strName = ? where strName is not null", {c.text});
        EXPECT_EQ(conn->query("select strName from goods").rows.value(0).value(0).toString(), c.stored);
    }
}

TEST(StatementCache, StarColumnsAreToldFromCountsAndProducts)
{
    const struct {
        const char *sql;
        bool kept;
    } cases[] = {
        {"select a, b from t where id = ?", true},
        {"select count(*) from t where id = ?", true},
        {"select COUNT ( * ) from t where id = ?", true},
        {"select sum(price*qty), sum(a.price * a.qty) from t a where id = ?", true},
        {"select (a+b)*2 from t where id = ?", true},
        {"select * from t where id = ?", false},
        {"SELECT\n  *\nFROM t where id = ?", false},
        {"select distinct * from t where id = ?", false},
        {"select a.*, b.name from t a join u b on b.id = a.uid where a.id = ?", false},
        {"select a.id, * from t a where a.id = ?", false},
        {"select x from t where exists (select * from u where u.id = t.id) and id = ?", false},
        {"select /* all */ price*qty from t where id = ?", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(keepsItsColumns(QString::fromLatin1(c.sql)), c.kept) << c.sql;
}

// The table a statement writes, as the change counters are bumped by it: after comments
// and a WITH list too, "*" for one that writes two tables (a PostgreSQL WITH whose list
// deletes), none for a read whatever its quoted texts hold.
TEST(ChangeCounters, TheTableAStatementWritesIsToldWhateverComesBeforeItsVerb)
{
    const struct {
        const char *sql;
        const char *table;
    } cases[] = {
        {"insert into aa_company (name) values ('x')", "aa_company"},
        {"  INSERT OR REPLACE INTO AA_Company (name) values ('x')", "aa_company"},
        {"insert into t (k) values (1) on conflict (k) do update set v = 2", "t"},
        {"replace into t (k) values (1)", "t"},
        {"update or ignore aa_company set name = 'x'", "aa_company"},
        {"update only public.aa_company set name = 'x'", "aa_company"},
        {"delete from \"public\".\"aa_company\" where companyid = 2", "aa_company"},
        {"-- 补录\nupdate aa_company set name = 'x'", "aa_company"},
        {"/* 补录 */ delete from aa_company", "aa_company"},
        {"-- a\n/* b */\n  insert into t values (1)", "t"},
        {"with n(k) as (select 1) insert into t (k) select k from n", "t"},
        {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3), m AS (SELECT ')' AS s) "
         "UPDATE t SET k = k + 1",
         "t"},
        {"with d as materialized (delete from a returning *) select count(*) from d", "a"},
        {"with d as (delete from a returning *) insert into b select * from d", "*"},
        {"with x as (select 'update t set' as s) select * from x", ""},
        {"with recursive down (goodsid) as (select 5 union select g.goodsid from aa_goods g join down d on "
         "g.parentid = d.goodsid) select count(*) from down",
         ""},
        {"select * from t", ""},
        {"-- 加列\nalter table t add c integer", "*"},
        {"create index t_k on t (k)", "*"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(writtenTable(QString::fromUtf8(c.sql)).toStdString(), c.table) << c.sql;
}

// Held back for a commit, a table (or every table, for "*") answers a new number at each
// read, so that nothing kept under its counters is found or found again; its other
// tables and other databases are not touched. Two commits under way hold it back until
// both are released, and a release bumps it.
TEST(ChangeCounters, AHeldBackTableAnswersNoNumberTwiceUntilReleased)
{
    ChangeCounters &c = ChangeCounters::instance();
    const QString db = QStringLiteral("test:held-back"), otherDb = QStringLiteral("test:held-back-2");
    const QStringList both{QStringLiteral("a"), QStringLiteral("b")};
    const QSet<QString> a{QStringLiteral("a")}, every{QStringLiteral("*")};
    c.bump(db, {QStringLiteral("a"), QStringLiteral("b")});
    const QVector<quint64> before = c.versions(db, both), otherBefore = c.versions(otherDb, both);

    c.holdBack(db, a);
    c.holdBack(db, a);
    const QVector<quint64> first = c.versions(db, both), second = c.versions(db, both);
    EXPECT_EQ(first[0], before[0]);
    EXPECT_NE(first[1], before[1]);
    EXPECT_NE(second[1], first[1]);
    EXPECT_EQ(first[2], before[2]) << "b is not held back";
    EXPECT_EQ(c.versions(otherDb, both), otherBefore);
    c.release(db, a);
    EXPECT_NE(c.versions(db, both)[1], c.versions(db, both)[1]) << "still held by the other commit";
    c.release(db, a);
    const QVector<quint64> released = c.versions(db, both);
    EXPECT_EQ(c.versions(db, both), released);
    EXPECT_NE(released[1], before[1]);
    EXPECT_EQ(released[2], before[2]);

    c.holdBack(db, every);
    EXPECT_NE(c.versions(db, both)[0], c.versions(db, both)[0]);
    c.release(db, every);
    EXPECT_EQ(c.versions(db, both), c.versions(db, both));
    EXPECT_NE(c.versions(db, both)[0], before[0]);
}

TEST_P(DatabaseTest, DialectExpressionsAgreeAcrossBackends)
{
    const Dialect &d = conn->dialect();
    conn->exec("insert into goods (strName, dtDate) values (?, ?)",
               {QString::fromUtf8("abc空调"), QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))});
    struct Case {
        QString expr;
        QVariant want;
    };
    const Case cases[] = {
        {d.formatDate("dtDate", 23), QString("2026-03-05")},
        {d.formatDate("dtDate", 120), QString("2026-03-05 14:07:09")},
        {d.formatDate("dtDate", 20), QString("2026-03-05 14:07:09")},
        {d.formatDate("dtDate", 108), QString("14:07:09")},
        {d.formatDate("dtDate", 112), QString("20260305")},
        {d.dateDiff("day", "dtDate", "'2026-03-15'"), 10},
        {d.dateDiff("month", "dtDate", "'2026-05-01'"), 2},
        {d.dateDiff("year", "dtDate", "'2027-01-01'"), 1},
        {d.formatDate(d.addDays("dtDate", "3"), 23), QString("2026-03-08")},
        {d.formatDate(d.addInterval("month", "1", "dtDate"), 23), QString("2026-04-05")},
        // A day beyond the end of the month reached stops at its last day, as SQL Server's.
        {d.formatDate(d.addInterval("year", "1", "'2024-02-29'"), 23), QString("2025-02-28")},
        {d.formatDate(d.addInterval("year", "4", "'2024-02-29'"), 23), QString("2028-02-29")},
        {d.formatDate(d.addInterval("month", "1", "'2024-01-31 10:20:30'"), 120), QString("2024-02-29 10:20:30")},
        {d.formatDate(d.addInterval("month", "-1", "'2024-03-31'"), 23), QString("2024-02-29")},
        {d.length("strName"), 5},
        {d.substring("strName", "2", "3"), QString::fromUtf8("bc空")},
        {d.charIndex("'空'", "strName"), 4},
        {d.toText("12"), QString("12")},
    };
    for (const auto &c : cases) {
        const QVariant got = conn->scalar("select " + c.expr + " from goods");
        if (c.want.typeId() == QMetaType::Int)
            EXPECT_EQ(got.toLongLong(), c.want.toLongLong()) << c.expr.toStdString();
        else
            EXPECT_EQ(got.toString(), c.want.toString()) << c.expr.toStdString();
    }
    EXPECT_EQ(conn->query("select iid from goods order by iid " + d.limit(1, 0)).rows.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, DatabaseTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

// Connections as the server's calls use them: a statement past its time limit fails
// with a text that says so; one write transaction waits for another (and gives up
// at its limit); a read-only one waits for nobody; an interrupted connection refuses
// every statement but can still roll back.
TEST_P(DatabaseTest, TimeLimitsWriteLocksAndInterrupts)
{
    ConnectionSettings call = settings;
    call.statementTimeoutMs = 300;
    call.exclusiveWrites = true;
    auto a = Connection::open(call, uniqueConnectionName("dbt"));
    auto b = Connection::open(call, uniqueConnectionName("dbt"));
    for (int i = 0; i < 300; ++i)
        conn->exec(QStringLiteral("insert into goods (strName) values (?)"), {QStringLiteral("g%1").arg(i)});
    const QString endless = QStringLiteral("select count(*) from goods x, goods y, goods z, goods w "
                                           "where x.strName||y.strName||z.strName||w.strName='none'");
    auto failureOf = [](const std::function<void()> &fn) {
        try {
            fn();
        } catch (const DbError &e) {
            return e.text();
        }
        return QString();
    };
    EXPECT_TRUE(failureOf([&] { a->query(endless); }).contains(QStringLiteral("time limit of 300 ms")));
    EXPECT_EQ(a->scalar(QStringLiteral("select count(*) from goods")).toInt(), 300) << "the connection works on";

    a->begin();
    a->exec(QStringLiteral("update goods set fQty = 1"));
    EXPECT_TRUE(failureOf([&] { b->begin(); }).contains(QStringLiteral("time limit"))) << "two writers at once";
    EXPECT_FALSE(b->inTransaction());
    b->beginReadOnly();
    EXPECT_EQ(b->scalar(QStringLiteral("select count(*) from goods where fQty = 1")).toInt(), 0);
    b->rollback();
    a->commit();
    b->begin();
    b->commit();

    a->begin();
    a->exec(QStringLiteral("update goods set fQty = 2"));
    a->interrupt();
    EXPECT_TRUE(failureOf([&] { a->scalar(QStringLiteral("select 1")); }).contains(QStringLiteral("stopping")));
    a->rollback();
    EXPECT_EQ(conn->scalar(QStringLiteral("select count(*) from goods where fQty = 2")).toInt(), 0);
}

// PostgreSQL: a connection the server ended (a restart, a dropped network, an
// administrator ending it) while its owner was not looking. libpq learns it only at the
// next statement: whatever that is, it fails as a lost connection and the connection
// says it is no longer usable, so that its owner opens a new one in its place.
class EndedConnectionTest : public DatabaseTest {
protected:
    void endFromOutside(Connection &c)
    {
        const qint64 pid = c.scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();
        ASSERT_TRUE(conn->scalar(QStringLiteral("select pg_terminate_backend(?)"), {pid}).toBool());
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000 &&
               conn->scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = ?"), {pid}).toInt() > 0)
            QThread::yieldCurrentThread();
    }
};

TEST_P(EndedConnectionTest, TheNextStatementFailsAsALostConnectionAndMarksItUnusable)
{
    const QString insert = QStringLiteral("insert into goods (strName) values ('x')");
    struct Case {
        const char *name;
        bool exclusiveWrites;
        std::function<void(Connection &)> before, next;
    };
    const std::vector<Case> cases = {
        {"begin", false, {}, [](Connection &c) { c.begin(); }},
        {"begin under the write lock", true, {}, [](Connection &c) { c.begin(); }},
        {"read outside a transaction",
         false,
         {},
         [](Connection &c) { c.scalar(QStringLiteral("select count(*) from goods")); }},
        {"statement in a transaction", false, [](Connection &c) { c.begin(); }, [&](Connection &c) { c.exec(insert); }},
        {"commit", false,
         [&](Connection &c) {
             c.begin();
             c.exec(insert);
         },
         [](Connection &c) { c.commit(); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        ConnectionSettings s = settings;
        s.exclusiveWrites = k.exclusiveWrites;
        auto c = Connection::open(s, uniqueConnectionName("dbt"));
        if (k.before)
            k.before(*c);
        endFromOutside(*c);
        try {
            k.next(*c);
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Connection) << e.text().toStdString();
        }
        EXPECT_FALSE(c->usable());
        c->rollback();
        EXPECT_EQ(conn->scalar(QStringLiteral("select count(*) from goods")).toInt(), 0);
    }
}

// The other way round: our side is the one gone without a word (the server machine
// switched off). The database keeps a silent client's session, and the locks it holds
// (the serving claim, a transaction's write lock), until its probes of the client's
// socket go unanswered; with the system's defaults that is two hours and more, during
// which a server started again on the same data is refused. What the database reports
// is the setting of the session's socket itself, read from the system.
TEST_P(EndedConnectionTest, TheDatabaseEndsTheSessionOfASilentClientWithinMinutes)
{
    ASSERT_FALSE(settings.host.startsWith(QLatin1Char('/'))) << "probes are for network connections";
    const auto seconds = [&](const char *name) {
        return conn->scalar(QStringLiteral("show %1").arg(QLatin1String(name)))
            .toString()
            .remove(QLatin1Char('s'))
            .toInt();
    };
    const int idle = seconds("tcp_keepalives_idle"), interval = seconds("tcp_keepalives_interval");
    const int count = conn->scalar(QStringLiteral("show tcp_keepalives_count")).toInt();
    EXPECT_GT(idle, 0);
    EXPECT_GT(interval, 0);
    EXPECT_GT(count, 0);
    EXPECT_LE(idle + interval * count, 180) << idle << " s idle, " << count << " probes " << interval << " s apart";
}

INSTANTIATE_TEST_SUITE_P(Backends, EndedConnectionTest, ::testing::Values(Backend::PostgreSQL), backendName);

TEST(DatabaseNames, OnlyPlainNamesAreSafe)
{
    for (const char *ok : {"Vendrel_System", "acc01", "A_1"})
        EXPECT_TRUE(isSafeDatabaseName(ok)) << ok;
    for (const char *bad : {"", "a b", "x;drop", "../etc", "a\"b", "名字", "a-b"})
        EXPECT_FALSE(isSafeDatabaseName(QString::fromUtf8(bad))) << bad;
}

TEST(DatabaseFiles, CreateDatabaseMakesOneFilePerDatabaseInTheDataFolder)
{
    ConnectionSettings server;
    QString why;
    ASSERT_TRUE(vendrel::testing::freshServer(Backend::SQLite, &server, &why)) << why.toStdString();
    createDatabase(server, "acc01");
    const ConnectionSettings s = forDatabase(server, "acc01");
    EXPECT_EQ(QFileInfo(s.path).fileName(), "acc01.db");
    EXPECT_TRUE(QFileInfo::exists(s.path));
    {
        auto c = Connection::open(s, uniqueConnectionName("f"));
        c->exec("create table t (a int)");
    }
    createDatabase(server, "acc01"); // existing: left alone
    auto c = Connection::open(s, uniqueConnectionName("f"));
    EXPECT_TRUE(c->tableExists("t"));
    EXPECT_THROW(createDatabase(server, "../x"), DbError);
}

// A commit on SQLite waits for the disk unless the data may be thrown away
// (VENDREL_SQLITE_SYNC=normal, as the tests run): the program itself keeps every commit
// through a power cut.
TEST(DatabaseFiles, CommitsWaitForTheDiskUnlessTurnedOff)
{
    ConnectionSettings server;
    QString why;
    ASSERT_TRUE(vendrel::testing::freshServer(Backend::SQLite, &server, &why)) << why.toStdString();
    createDatabase(server, "acc02");
    const ConnectionSettings s = forDatabase(server, "acc02");
    const QByteArray was = qgetenv("VENDREL_SQLITE_SYNC");
    struct Restore {
        QByteArray v;
        ~Restore() { qputenv("VENDREL_SQLITE_SYNC", v); }
    } restore{was};
    for (const auto &[set, level] : {std::pair{"", 2}, {"full", 2}, {"normal", 1}, {"NORMAL", 1}, {"off", 2}}) {
        qputenv("VENDREL_SQLITE_SYNC", set);
        auto c = Connection::open(s, uniqueConnectionName("sync"));
        EXPECT_EQ(c->scalar("pragma synchronous").toInt(), level) << set;
        EXPECT_EQ(c->scalar("pragma journal_mode").toString(), "wal") << set;
    }
}

// A look-up file the program ships (the regions, the telephone codes) is read by
// several processes at once: a file written by the replacement goes in as one plain
// file, readers open it read-only, leave its journal as it is and read it while another
// reader holds it; a write through such a connection is refused.
TEST(DatabaseFiles, AShippedLookupFileIsReadBesideOtherReadersAndLeftAsItIs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lookup.db");
    ASSERT_EQ(replaceSqliteFile(path, "lookupfill",
                                [](Connection &c) {
                                    c.exec("create table t (a int)");
                                    c.exec("insert into t values (7)");
                                },
                                nullptr),
              ReplaceResult::Done);
    EXPECT_FALSE(QFileInfo::exists(path + "-wal"));
    ConnectionSettings s;
    s.path = path;
    s.readOnly = true;
    s.busyTimeoutMs = 200;
    auto first = Connection::open(s, uniqueConnectionName("lookup"));
    first->beginReadOnly();
    EXPECT_EQ(first->scalar("select a from t").toInt(), 7); // holds the file's read lock
    auto second = Connection::open(s, uniqueConnectionName("lookup"));
    EXPECT_EQ(second->scalar("select count(*) from t").toInt(), 1);
    EXPECT_EQ(second->scalar("pragma journal_mode").toString(), "delete");
    EXPECT_THROW(second->exec("insert into t values (8)"), DbError);
    first->rollback();
    EXPECT_FALSE(QFileInfo::exists(path + "-wal"));
}
