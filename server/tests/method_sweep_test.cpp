// SPDX-License-Identifier: GPL-3.0-or-later
// Every registered method called the way a hostile or broken client calls it, on
// both backends: by a connection that has not logged in, by an operator without a
// single right code, by one holding every code and by an administrator, each with
// argument shapes no client of
// ours sends (nothing, empty texts, numbers, maps and truths for arrays, nested arrays,
// texts of a megabyte or holding a NUL, negative and enormous numbers, NaN, infinities,
// -0 and 1e308 as numbers and as texts, days that are not or lie at the ends of the
// calendar, SQL fragments, a list of 100,000 elements). Then each hostile text in each
// element of otherwise plausible requests, every numbered query with hostile
// conditions and searches, and bills as the forms send them with hostile figures. No
// call faults inside the server, none writes a row of the account set or of the system
// database beyond what it writes by design for a logged-in operator (kWritersByDesign),
// none leaves a figure that is not finite or beyond its column, a date outside the
// calendar or a NUL in what it wrote, none writes more than one error-log line or a
// line of the request's length, and no answer carries the database's own error text.
// Last, every table rule and bill rule that is not open to every operator refuses an
// operator who holds no codes.
#include "common/protocol.h"
#include "common/rightcodes.h"
#include "lives.h"
#include "platform/db/transaction.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/frame.h"
#include "server/core/gatecache.h"
#include "server/core/insertstamps.h"
#include "server/core/refusals.h"
#include "server/core/session.h"
#include "server/core/tableregistry.h"
#include "server/core/testing/methodtest.h"
#include "server/gate/gate.h"
#include "server/queries/catalogue.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <limits>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// Connected: a connection that has opened no account set yet; Anonymous: one that has
// opened its account set but logged no operator in; Clerk: an operator without a code;
// FullClerk: one who holds every right code (no menu hidden, no restriction) and is no
// administrator.
enum class Caller { Connected, Anonymous, Clerk, FullClerk, Administrator };
const char *callerName(Caller c)
{
    switch (c) {
    case Caller::Connected:
        return "not connected to an account set";
    case Caller::Anonymous:
        return "not logged in";
    case Caller::Clerk:
        return "operator without codes";
    case Caller::FullClerk:
        return "operator with every code";
    case Caller::Administrator:
        return "administrator";
    }
    return "";
}

// How every argument of a call looks: the Variant parameters carry one value, the
// INT parameters another; a shape without arguments sends none at all.
struct Shape {
    QString name;
    QVariant variant;
    QVariant integer;
    bool noArguments = false;
    bool huge = false; // run on a subset of the methods only
};

constexpr int kElements = 40; // more than any request array of ours holds

QVariantList repeated(const QVariant &v, int n = kElements) { return QVariantList(n, v); }

QList<Shape> shapes()
{
    const QString megabyte(1024 * 1024, QLatin1Char('x'));
    const QVariantList nested{QVariantList{QStringLiteral("1"), QVariantList{QStringLiteral("2")}},
                              QStringLiteral("1")};
    QList<Shape> out = {
        {QStringLiteral("no arguments"), {}, {}, true},
        {QStringLiteral("nulls"), QVariant(), qint64(0)},
        {QStringLiteral("empty arrays"), QVariantList(), qint64(0)},
        {QStringLiteral("empty texts"), repeated(QString()), qint64(0)},
        {QStringLiteral("a number for each array"), qint64(7), QStringLiteral("7")},
        {QStringLiteral("a text for each array"), QStringLiteral("1"), qint64(1)},
        {QStringLiteral("nested arrays"), nested, qint64(1)},
        {QStringLiteral("ones"), repeated(QStringLiteral("1")), qint64(1)},
        {QStringLiteral("zeros"), repeated(QStringLiteral("0")), qint64(0)},
        {QStringLiteral("negative"), repeated(QStringLiteral("-1")), qint64(-1)},
        {QStringLiteral("enormous"), repeated(QStringLiteral("99999999999999999999")),
         qint64(std::numeric_limits<qint32>::max())},
        {QStringLiteral("least"), repeated(QStringLiteral("-2147483648")), qint64(std::numeric_limits<qint32>::min())},
        {QStringLiteral("wire numbers"), repeated(qint64(std::numeric_limits<qint64>::min())),
         qint64(std::numeric_limits<qint64>::max())},
        {QStringLiteral("not a number"), repeated(std::numeric_limits<double>::quiet_NaN()), qint64(2)},
        {QStringLiteral("infinity"), repeated(std::numeric_limits<double>::infinity()), qint64(1)},
        {QStringLiteral("minus infinity"), repeated(-std::numeric_limits<double>::infinity()), qint64(1)},
        {QStringLiteral("minus zero"), repeated(-0.0), qint64(0)},
        {QStringLiteral("the largest double"), repeated(1e308), qint64(1)},
        {QStringLiteral("infinity as a text"), repeated(QStringLiteral("Infinity")), QStringLiteral("Infinity")},
        {QStringLiteral("not a number as a text"), repeated(QStringLiteral("NaN")), QStringLiteral("NaN")},
        {QStringLiteral("the largest double as a text"), repeated(QStringLiteral("1e308")), QStringLiteral("1e308")},
        {QStringLiteral("minus zero as a text"), repeated(QStringLiteral("-0")), QStringLiteral("-0")},
        {QStringLiteral("a NUL"), repeated(QStringLiteral("1") + QChar(0) + QStringLiteral("1")), qint64(1)},
        {QStringLiteral("the last day"), repeated(QStringLiteral("9999-12-31 23:59:59")), qint64(1)},
        {QStringLiteral("the year 0"), repeated(QStringLiteral("0000-01-01")), qint64(1)},
        {QStringLiteral("a day that is not"), repeated(QStringLiteral("2026-02-30")), qint64(1)},
        {QStringLiteral("a map for each array"), QVariantMap{{QStringLiteral("0"), QStringLiteral("1")}},
         QVariantMap{{QStringLiteral("0"), qint64(1)}}},
        {QStringLiteral("maps in an array"), repeated(QVariantMap{{QStringLiteral("1"), QStringLiteral("1")}}),
         qint64(1)},
        {QStringLiteral("a truth for each array"), true, true},
        {QStringLiteral("statement"), repeated(QStringLiteral("1=1;drop table aa_staff")), qint64(1)},
        {QStringLiteral("quotes"), repeated(QStringLiteral("' or ''='")), qint64(1)},
        {QStringLiteral("bytes"), QByteArray("\xff\xd8\xff\xe0 not a picture"), qint64(1)},
        {QStringLiteral("a megabyte each"), repeated(megabyte), qint64(1), false, true},
        {QStringLiteral("100000 elements"), repeated(QStringLiteral("1"), 100000), qint64(1), false, true},
    };
    return out;
}

QVariantList argumentsFor(const MethodInfo &m, const Shape &s)
{
    QVariantList args;
    if (s.noArguments)
        return args;
    for (int i = 0; i < m.paramCount(); ++i)
        args << (m.param(i) == ParamKind::IntIn ? s.integer : s.variant);
    return args;
}

// The database's own words: what an answer must never show the operator.
bool looksLikeDatabaseText(const QString &t)
{
    static const QRegularExpression re(
        QStringLiteral("sqlite|syntax error|no such (table|column|function)|unrecognized token|ERROR: |relation \"|"
                       "column \"|violates|constraint failed|near \"|parameter count|duplicate key|invalid input|"
                       "out of range for|unable to (execute|fetch|prepare|bind)|driver not loaded|QSQL|QPSQL"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(t).hasMatch();
}

// The texts an answer shows: every text of the out parameters the call changed (the
// first elements of each; a result array is short).
QStringList answerTexts(const MethodInfo &m, const QVariantList &sent, const QVariantList &args)
{
    QStringList out;
    for (int i = 0; i < m.paramCount() && i < args.size(); ++i) {
        if (m.param(i) != ParamKind::VariantOut || (i < sent.size() && args[i] == sent[i]))
            continue;
        const QVariant &v = args[i];
        if (v.typeId() == QMetaType::QString)
            out << v.toString();
        else if (v.typeId() == QMetaType::QVariantList)
            for (const QVariant &e : v.toList().mid(0, 64))
                if (e.typeId() == QMetaType::QString)
                    out << e.toString();
    }
    return out;
}

// The tables a call of a logged-in operator writes by design whatever its arguments,
// with the reason; a connection that has not logged in writes nothing. Who: every
// operator, the holders of the right codes (and administrators), administrators alone.
enum class Who { Anyone, RightHolders, Administrators };
struct Writer {
    int dispid;
    Who who;
    QStringList tables;
    const char *reason;
};
const Writer kWritersByDesign[] = {
    {XT_CreateBill, Who::Administrators, {"xt_oplog"}, "mode 1 writes the entry of the password it cleared"},
    {XT_CreateBill, Who::Anyone, {"xt_billno"}, "mode 0 (also written -0) takes the next code of a bill kind's series"},
    {XT_CreateBill,
     Who::Administrators,
     {"aa_staff"},
     "mode 1 clears the operator's own password (another's: administrators only)"},
    {XT_SearchSet, Who::Anyone, {"aa_opcustomquery"}, "the operator's own remembered search field"},
    {AA_ColConfig, Who::Anyone, {"aa_colconfig"}, "the operator's own column choices"},
    {AA_InitData,
     Who::Anyone,
     {"aa_staff", "aa_company", "aa_goods"},
     "kind 0 rebuilds the name codes, a task for everyone"},
    {AA_UpdateDate, Who::Anyone, {"xt_accountset"}, "the day's start of the account set, run at every login"},
    {AC_StartBalance, Who::RightHolders, {"aa_company", "ac_counteract"}, "opening balances, under their rights"},
    {OA_Mysms, Who::Anyone, {"oa_sms"}, "action 0 (also written -0) queues a message, which every operator may send"},
    {OA_Checkingin,
     Who::RightHolders,
     {"oa_checkingindetail", "oa_checkingin_run", "oa_checkingin_pwdfail", "oa_checkingin_deleted"},
     "attendance: the days prepared, a failed sign-on counted, a deleted row's day"},
};

// The tables of kWritersByDesign whose rows each belong to an operator, by the column
// that names him: a call writes only the rows of the operator it acts for, and a row
// it adds names him, whoever the request names.
const struct {
    const char *table, *owner;
} kOwnRows[] = {{"aa_opcustomquery", "opid"},
                {"aa_colconfig", "opid"},
                {"xt_oplog", "opid"},
                {"oa_sms", "opid"},
                {"xt_toolsbar", "opid"}};

// Every right code of the table but the menus' (which hide) and the restrictions'.
QStringList everyRightCode()
{
    QStringList out;
    const auto areas = rightcodes::areas();
    for (int a = 1; a <= int(areas.size()); ++a) {
        if (a == rightcodes::kMenuArea || a == rightcodes::kRestrictionArea)
            continue;
        for (int i = 1; i <= int(areas[a - 1].items.size()); ++i)
            for (int o = 1; o <= int(areas[a - 1].operations.size()); ++o)
                out << rightcodes::codeOf({a, i, o});
    }
    return out;
}

QStringList writtenByDesign(int dispid, Caller who)
{
    QStringList out;
    if (who == Caller::Anonymous || who == Caller::Connected)
        return out;
    for (const Writer &w : kWritersByDesign)
        if (w.dispid == dispid && (w.who == Who::Anyone || who == Caller::Administrator ||
                                   (w.who == Who::RightHolders && who == Caller::FullClerk)))
            out += w.tables;
    return out;
}

class MethodSweepTest : public MethodTest {
protected:
    void prepare() override
    {
        installLoginAdmission(fx->dispatcher());
        clerk = operatorWith({}, QStringLiteral("无权职员"));
        fullClerk = operatorWith(everyRightCode(), QStringLiteral("全权职员"));
        // Rows of the administrator and of the clerk for the calls of each to leave alone.
        for (const qint64 op : {qint64(1), clerk}) {
            acc().exec("insert into aa_opcustomquery (opid, formname, indexid) values (?, '1', 3)", {op});
            acc().exec("insert into aa_colconfig (opid, formname, gridname, indexid, length, hideflag) "
                       "values (?, '1', '1', 1, 80, 0)",
                       {op});
        }
        accountTables = fingerprintStatements(acc());
        systemTables = fingerprintStatements(fx->app().system());
        systemCatalogue = gate::Catalogue::fromConnection(fx->app().system());
        logOffset = logBytes();
    }

    // A fresh connection for every call: a call may leave its session in another
    // login stage (a wrong connection password, an operator logged out).
    std::unique_ptr<Session> sessionOf(Caller who)
    {
        auto s = fx->newSession();
        if (who == Caller::Connected)
            return s;
        s->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
        s->stage = Session::Stage::AccountOpen;
        if (who != Caller::Anonymous) {
            s->stage = Session::Stage::OperatorIn;
            s->operatorId = operatorOf(who);
            s->operatorName = who == Caller::Clerk       ? QStringLiteral("无权职员")
                              : who == Caller::FullClerk ? QStringLiteral("全权职员")
                                                         : QStringLiteral("admin");
            s->isAdministrator = who == Caller::Administrator;
        }
        return s;
    }

    // What the rows of a database come to: each table's row count and largest key,
    // and a hash of every row of the tables that hold any. SQLite: one statement for
    // the counts, one per table with rows. PostgreSQL, where each statement costs a
    // round trip: one statement that hashes every table's rows in the database, in the
    // order of their texts (a table's first column need not be unique).
    struct Statements {
        QString counts;
        QStringList tables;
        QStringList keys;
        QString hashes; // PostgreSQL
    };
    static Statements fingerprintStatements(db::Connection &db)
    {
        const bool pg = db.dialect().isPostgres();
        const RowPacket names = db.query(
            pg ? QStringLiteral(
                     "select table_name from information_schema.tables where table_schema = current_schema() "
                     "and table_type = 'BASE TABLE' order by 1")
               : QStringLiteral("select name from sqlite_master where type = 'table' and name not like 'sqlite%' "
                                "order by 1"));
        Statements st;
        QStringList parts, hashes;
        for (const auto &row : names.rows) {
            const QString t = row.value(0).toString();
            const RowPacket shape = db.query(QStringLiteral("select * from %1 where 1 = 0").arg(t));
            const QString key = shape.fields.isEmpty() ? QStringLiteral("0") : shape.fields[0].name;
            st.tables << t;
            st.keys << key;
            parts << QStringLiteral("select '%1', count(*), cast(max(%2) as varchar(40)) from %1").arg(t, key);
            hashes << QStringLiteral(
                          "select '%1', md5(coalesce(string_agg(cast(r as text), chr(9) order by cast(r as text)), "
                          "'')) from %1 r")
                          .arg(t);
        }
        st.counts = parts.join(QStringLiteral(" union all "));
        if (pg)
            st.hashes = hashes.join(QStringLiteral(" union all "));
        return st;
    }
    using Print = QMap<QString, QByteArray>; // table -> what its rows come to
    static Print fingerprint(db::Connection &db, const Statements &st)
    {
        Print out;
        if (!st.hashes.isEmpty()) {
            for (const auto &row : db.query(st.hashes).rows)
                out.insert(row.value(0).toString(), row.value(1).toByteArray());
            return out;
        }
        const RowPacket counts = db.query(st.counts);
        for (const auto &row : counts.rows) {
            const QString table = row.value(0).toString();
            QCryptographicHash h(QCryptographicHash::Sha1);
            h.addData((row.value(1).toString() + QLatin1Char(' ') + row.value(2).toString()).toUtf8());
            if (row.value(1).toLongLong() > 0) {
                const int i = int(st.tables.indexOf(table));
                const RowPacket rows = db.query(QStringLiteral("select * from %1 order by %2").arg(table, st.keys[i]));
                for (const auto &r : rows.rows)
                    for (const QVariant &v : r)
                        h.addData((v.isNull() ? QStringLiteral("\\N") : v.toString()).toUtf8().append('\t'));
            }
            out.insert(table, h.result());
        }
        return out;
    }
    static QStringList changed(const Print &before, const Print &after)
    {
        QStringList out;
        for (auto it = after.begin(); it != after.end(); ++it)
            if (before.value(it.key()) != it.value())
                out << it.key();
        return out;
    }
    // The statement that counts the rows of a table holding what no column of its kind
    // may keep: a number that is not finite or beyond its column's whole digits (a
    // float, or a number of digits not known, beyond 1e15; a 16- or 32-bit integer
    // beyond its width, which SQLite would keep), a date outside the calendar the server
    // keeps (years 1 to 9999) and,
    // on SQLite, which keeps one, a text holding a NUL. Empty: the table has no such
    // column. PostgreSQL's NaN sorts above every number, so abs(x) >= bound finds it.
    static QString absurdRowsStatement(const gate::Catalogue &cat, const QString &table, bool pg)
    {
        const gate::Catalogue::Table *t = cat.table(table);
        if (!t)
            return {};
        QStringList conditions;
        for (const gate::Column &c : t->columns) {
            const QString name = QLatin1Char('"') + c.name + QLatin1Char('"');
            switch (c.type) {
            case gate::ValueType::Decimal:
            case gate::ValueType::Float: {
                const bool digitsKnown = c.type == gate::ValueType::Decimal && c.precision > 0 && c.scale >= 0;
                const QString bound =
                    digitsKnown ? QStringLiteral("1e%1").arg(c.precision - c.scale) : QStringLiteral("1e15");
                conditions << QStringLiteral("abs(%1) >= %2").arg(name, bound);
                break;
            }
            case gate::ValueType::Integer:
                if (!pg && (c.bits == 16 || c.bits == 32))
                    conditions << QStringLiteral("%1 not between %2 and %3")
                                      .arg(name)
                                      .arg(c.bits == 16 ? -32768 : -2147483648LL)
                                      .arg(c.bits == 16 ? 32767 : 2147483647);
                break;
            case gate::ValueType::Date:
            case gate::ValueType::DateTime:
                conditions << QStringLiteral("%1 < '0001-01-01' or %1 > '9999-12-31 23:59:59.999'").arg(name);
                break;
            case gate::ValueType::Text:
                if (!pg)
                    conditions << QStringLiteral("instr(%1, char(0)) > 0").arg(name);
                break;
            default:
                break;
            }
        }
        if (conditions.isEmpty())
            return {};
        return QStringLiteral("select * from %1 where (%2)").arg(table, conditions.join(QStringLiteral(") or (")));
    }
    // The rows of the tables that hold what no column may keep, each table with the
    // first such row.
    QStringList absurdRows(db::Connection &db, const gate::Catalogue &cat, const QStringList &tables)
    {
        QStringList out;
        for (const QString &t : tables) {
            const QString sql = absurdRowsStatement(cat, t, postgres());
            if (sql.isEmpty())
                continue;
            const RowPacket rows = db.query(sql);
            if (rows.rows.isEmpty())
                continue;
            QStringList cells;
            for (int i = 0; i < rows.fields.size(); ++i)
                cells << rows.fields[i].name + QLatin1Char('=') + rows.rows.first().value(i).toString().left(40);
            out << t + QStringLiteral(": ") + cells.join(QLatin1Char(' '));
        }
        return out;
    }
    Print accountPrint() { return fingerprint(acc(), accountTables); }
    Print systemPrint() { return fingerprint(fx->app().system(), systemTables); }
    // Marks that stay as they are while nothing wrote to either database. SQLite: the
    // rows each connection changed (a write rolled back moves it too; the fingerprint
    // then tells). PostgreSQL: the next transaction number of the cluster, which only a
    // transaction that writes takes; a write happened when one of the numbers taken
    // since committed.
    struct Marks {
        qint64 account = 0, system = 0;
    };
    bool postgres() { return acc().dialect().isPostgres(); }
    Marks marks()
    {
        if (postgres()) {
            const qint64 next =
                acc().scalar(QStringLiteral("select txid_snapshot_xmax(txid_current_snapshot())")).toLongLong();
            return {next, next};
        }
        const QString changes = QStringLiteral("select total_changes()");
        return {acc().scalar(changes).toLongLong(), fx->app().system().scalar(changes).toLongLong()};
    }
    // Which databases may have been written since the marks.
    std::pair<bool, bool> writtenSince(const Marks &before)
    {
        const Marks now = marks();
        if (!postgres())
            return {now.account != before.account, now.system != before.system};
        if (now.account == before.account)
            return {false, false};
        const bool committed =
            acc()
                .scalar(QStringLiteral("select count(*) from generate_series(cast(? as bigint), cast(? as bigint)) x "
                                       "where txid_status(x) = 'committed'"),
                        {before.account, now.account - 1})
                .toLongLong() > 0;
        return {committed, committed};
    }
    qint64 logBytes()
    {
        qint64 n = 0;
        const QDir dir(fx->app().errorLog().folder());
        for (const QFileInfo &f : dir.entryInfoList({QStringLiteral("*.txt")}, QDir::Files))
            n += f.size();
        return n;
    }
    // The error log's lines written since the last look; the log is one file while
    // the clock stands still.
    QStringList newLogLines()
    {
        const QDir dir(fx->app().errorLog().folder());
        const QStringList files = dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
        if (files.size() > 1)
            ADD_FAILURE() << "the error log spread over several days";
        if (files.isEmpty())
            return {};
        QFile f(dir.filePath(files.last()));
        if (!f.open(QIODevice::ReadOnly) || f.size() <= logOffset)
            return {};
        f.seek(logOffset);
        const QByteArray fresh = f.readAll();
        logOffset += fresh.size();
        return QString::fromUtf8(fresh).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    struct Outcome {
        Dispatcher::Outcome o;
        QVariantList args;
        QStringList log;
        QStringList accountWritten, systemWritten; // the tables whose rows changed
        QStringList absurd;                        // rows of those tables no column may keep
        QStringList othersWritten;                 // tables of kOwnRows where another operator's rows changed
    };
    // The rows of a table of kOwnRows that are not the operator's.
    QByteArray othersRows(const char *table, const char *owner, qint64 op)
    {
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (const auto &r : acc()
                                 .query(QStringLiteral("select * from %1 where %2 is null or %2 <> ? order by 1")
                                            .arg(QLatin1String(table), QLatin1String(owner)),
                                        {op})
                                 .rows)
            for (const QVariant &v : r)
                h.addData((v.isNull() ? QStringLiteral("\\N") : v.toString()).toUtf8().append('\t'));
        return h.result();
    }
    // One call on a fresh session of the caller; the fingerprints after one call are
    // those before the next.
    Outcome sweepCall(Caller who, int dispid, QVariantList args)
    {
        return sweepCall(who, dispid, args, writtenByDesign(dispid, who));
    }
    Outcome sweepCall(Caller who, int dispid, QVariantList args, const QStringList &allowed)
    {
        Outcome out;
        if (accountBefore.isEmpty()) {
            accountBefore = accountPrint();
            systemBefore = systemPrint();
        }
        const qint64 actor = operatorOf(who);
        QMap<QString, QByteArray> othersBefore;
        for (const auto &own : kOwnRows)
            if (allowed.contains(QLatin1String(own.table)))
                othersBefore.insert(QLatin1String(own.table), othersRows(own.table, own.owner, actor));
        const Marks before = marks();
        {
            auto s = sessionOf(who);
            out.o = fx->dispatcher().invoke(*s, dispid, args);
        }
        for (const auto &own : kOwnRows)
            if (othersBefore.contains(QLatin1String(own.table)) &&
                othersBefore.value(QLatin1String(own.table)) != othersRows(own.table, own.owner, actor))
                out.othersWritten << QLatin1String(own.table);
        out.args = std::move(args);
        out.log = newLogLines();
        const auto [accountMoved, systemMoved] = writtenSince(before);
        if (accountMoved) {
            const Print after = accountPrint();
            out.accountWritten = changed(accountBefore, after);
            accountBefore = after;
            out.absurd += absurdRows(acc(), gatecache::forConnection(acc())->catalogue(), out.accountWritten);
        }
        if (systemMoved) {
            const Print after = systemPrint();
            out.systemWritten = changed(systemBefore, after);
            systemBefore = after;
            out.absurd += absurdRows(fx->app().system(), systemCatalogue, out.systemWritten);
        }
        return out;
    }
    Print accountBefore, systemBefore;

    // One call of the sweep and what every call of it must hold.
    Outcome expectCleanCall(Caller who, const MethodInfo &m, const Shape &shape)
    {
        const std::string what = QStringLiteral("%1, %2, %3")
                                     .arg(QLatin1String(m.name), QLatin1String(callerName(who)), shape.name)
                                     .toStdString();
        return expectCleanCall(who, m, argumentsFor(m, shape), writtenByDesign(m.dispid, who), what);
    }
    // The same for a call of these arguments, which may write the tables allowed.
    Outcome expectCleanCall(Caller who, const MethodInfo &m, const QVariantList &sent, const QStringList &allowed,
                            const std::string &what)
    {
        const Outcome r = sweepCall(who, m.dispid, sent, allowed);
        EXPECT_FALSE(r.o.fault && r.o.faultText.endsWith(QLatin1String(" failed")))
            << what << ": a fault inside the server " << r.log.join('\n').left(400).toStdString();
        EXPECT_FALSE(looksLikeDatabaseText(r.o.faultText)) << what << ": " << r.o.faultText.toStdString();
        EXPECT_LE(r.log.size(), 1) << what << ": " << r.log.join('\n').left(800).toStdString();
        for (const QString &line : r.log)
            EXPECT_LE(line.size(), 4000) << what << ": a log line of " << line.size()
                                         << " characters: " << line.left(300).toStdString();
        for (const QString &t : r.accountWritten) {
            EXPECT_TRUE(allowed.contains(t)) << what << ": wrote " << t.toStdString();
            // A refusal writes nothing, but the count of a failed sign-on, which must stay.
            EXPECT_TRUE(r.o.status == S_OK_ || t == QLatin1String("oa_checkingin_pwdfail"))
                << what << ": refused, and wrote " << t.toStdString();
        }
        EXPECT_TRUE(r.systemWritten.isEmpty())
            << what << ": the system database changed: " << r.systemWritten.join(',').toStdString();
        EXPECT_TRUE(r.absurd.isEmpty()) << what << ": stored " << r.absurd.join('\n').toStdString();
        EXPECT_TRUE(r.othersWritten.isEmpty())
            << what << ": wrote another operator's rows of " << r.othersWritten.join(',').toStdString();
        for (const QString &t : answerTexts(m, sent, r.args)) {
            EXPECT_FALSE(looksLikeDatabaseText(t)) << what << ": " << t.left(300).toStdString();
            EXPECT_LE(t.size(), 2000) << what << ": an answer of " << t.size() << " characters";
        }
        return r;
    }

    qint64 operatorOf(Caller who) const
    {
        return who == Caller::Clerk ? clerk : who == Caller::FullClerk ? fullClerk : 1;
    }
    qint64 clerk = 0, fullClerk = 0;
    Statements accountTables, systemTables;
    gate::Catalogue systemCatalogue;
    qint64 logOffset = 0;
};

// The methods the huge shapes run on: the generic writes and reads, a bill save, a
// login, a picture and a report.
const int kHugeSubset[] = {AA_Insert1,  AA_Update1, AA_Query,   AA_MutliTB,
                           AA_EditBill, XT_LoginOP, AA_EditPic, RE_AllReport};

TEST_P(MethodSweepTest, EveryMethodEveryCallerRefusesHostileArgumentsCleanly)
{
    const QList<int> registered = MethodRegistry::instance().dispids();
    ASSERT_EQ(registered.size(), int(methodTable().size())) << "every method of the protocol is served";
    for (const Shape &shape : shapes()) {
        for (int dispid : registered) {
            if (shape.huge &&
                std::find(std::begin(kHugeSubset), std::end(kHugeSubset), dispid) == std::end(kHugeSubset))
                continue;
            const MethodInfo &m = *methodInfo(dispid);
            for (Caller who :
                 {Caller::Connected, Caller::Anonymous, Caller::Clerk, Caller::FullClerk, Caller::Administrator})
                expectCleanCall(who, m, shape);
        }
    }
}

// The check of what a call stored finds what no column keeps: a stored figure or date
// each backend lets in when written straight to the database, past every check of ours.
TEST_P(MethodSweepTest, TheCheckOfStoredValuesFindsWhatNoColumnKeeps)
{
    const auto &cat = gatecache::forConnection(acc())->catalogue();
    const QStringList tables{QStringLiteral("aa_volumediscount"), QStringLiteral("aa_staff")};
    EXPECT_TRUE(absurdRows(acc(), cat, tables).isEmpty());
    const struct {
        const char *what, *sqlite, *postgres;
    } cases[] = {
        {"a figure beyond its column", "insert into aa_volumediscount (name, price) values ('甲', 1e300)",
         "insert into aa_volumediscount (name, price) values ('甲', 'NaN')"},
        {"a date before every day kept", "update aa_staff set birthday = '0000-01-01' where staffid = 1",
         "update aa_staff set birthday = '-infinity' where staffid = 1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        db::Transaction tx(acc());
        acc().exec(QString::fromUtf8(postgres() ? c.postgres : c.sqlite));
        EXPECT_EQ(absurdRows(acc(), cat, tables).size(), 1);
    }
}

// Requests that begin as a client's would (a declared table, a query number, a bill
// family and kind), so that the hostile elements after them reach the method's work.
struct Head {
    int dispid;
    QStringList head;
};
const Head kHeads[] = {
    {AA_Insert1, {"aa_worktype"}},
    {AA_Insert1, {"aa_staff"}},
    {AA_Update1, {"aa_staff"}},
    {AA_Update1, {"aa_worktype", "name='x'"}},
    {AA_Delete1, {"aa_staff"}},
    {AA_Delete1, {"aa_worktype"}},
    {AA_Tree1, {"aa_goodstype"}},
    {AA_Query, {"0", "0", "35"}},
    {AA_Query, {"1", "0", "1"}},
    {AA_Query, {"1", "1", "1", "1"}},
    {AA_EditBill, {"1", "1", "1", "0"}},
    {AA_EditBill, {"1", "1", "2", "1"}},
    {AA_EditBill, {"100", "0", "2", "1"}},
    {AA_NoPassDelBill, {"1", "0", "1", "1"}},
    {AA_NoPassDelBill, {"2", "1", "1", "1"}},
    {XT_LoginOP, {"1"}},
    {RE_AllReport, {"1"}},
    {PR_Print, {"1"}},
};

constexpr int kDepth = 16; // request elements a hostile text is put into, one at a time
constexpr int kWriterDepth = 8; // the same for a method that writes by design: its requests are short

// Each hostile text in each element of a request that is otherwise ones (or a head
// and ones), in every Variant parameter of every method, for every caller. The calls
// that write by design (kWritersByDesign) commit at almost every call, and each commit
// costs a fingerprint of every table: they are swept for the administrator alone, who
// reaches the most of their work, with the figures, dates, NUL and long text (the
// fragments reach them in the sweep of shapes).
TEST_P(MethodSweepTest, HostileElementsAnywhereInARequestAreRefusedCleanly)
{
    static const struct {
        QString text;
        bool forWriters;
    } hostile[] = {{QStringLiteral("1=1;drop table aa_staff"), false},
                   {QStringLiteral("' or ''='"), false},
                   {QStringLiteral("-1"), true},
                   {QString(1024 * 1024, QLatin1Char('x')), true},
                   {QStringLiteral("NaN"), true},
                   {QStringLiteral("-Infinity"), true},
                   {QStringLiteral("1e308"), true},
                   {QStringLiteral("-0"), true},
                   {QStringLiteral("2147483648"), false},
                   {QStringLiteral("9999-12-31 23:59:59"), true},
                   {QStringLiteral("2026-02-30"), false},
                   {QStringLiteral("1") + QChar(0) + QStringLiteral("1"), true}};
    QList<Head> heads;
    for (int dispid : MethodRegistry::instance().dispids())
        heads << Head{dispid, {}};
    for (const Head &h : kHeads)
        heads << h;
    for (const Head &h : heads) {
        const MethodInfo &m = *methodInfo(h.dispid);
        bool requests = false; // a method without a Variant in parameter reads no request
        for (int i = 0; i < m.paramCount(); ++i)
            requests = requests || m.param(i) == ParamKind::VariantIn;
        if (!requests)
            continue;
        // What a connection that has not logged in may call at all (the rest it is
        // refused before the method, as the sweep of shapes shows).
        Session anonymous(fx->app(), 0, QStringLiteral("127.0.0.1"), 1);
        anonymous.stage = Session::Stage::AccountOpen;
        const bool admitted = !admitCall(anonymous, h.dispid).has_value() || h.dispid == AA_Query;
        const bool writer = !writtenByDesign(h.dispid, Caller::Administrator).isEmpty();
        for (int at = int(h.head.size()); at < (writer ? kWriterDepth : kDepth); ++at) {
            for (const auto &[text, forWriters] : hostile) {
                QStringList request = h.head;
                while (request.size() < kDepth)
                    request << QStringLiteral("1");
                request[at] = text;
                Shape shape{QStringLiteral("[%1] = %2 after %3").arg(at).arg(text.left(30), h.head.join(',')),
                            texts(request), qint64(1)};
                // The operator with every code takes the figures, dates, NUL and long text
                // (the fragments are refused him as they are everyone).
                for (Caller who : {Caller::Anonymous, Caller::Clerk, Caller::FullClerk, Caller::Administrator})
                    if (who == Caller::Anonymous   ? admitted
                        : who == Caller::FullClerk ? !writer && forWriters
                                                   : !writer || (who == Caller::Administrator && forWriters))
                        expectCleanCall(who, m, shape);
            }
        }
    }
}

// Every numbered query with hostile conditions and searches, paged and not, for an
// operator without codes and an administrator.
TEST_P(MethodSweepTest, EveryQueryTakesHostileConditionsCleanly)
{
    static const QString conditions[] = {QStringLiteral(" and 1=1;drop table aa_staff"), QStringLiteral("' or ''='"),
                                         QStringLiteral(" union select loginpwd from aa_staff"),
                                         QStringLiteral(" and a.x in (select 1"), QString(100000, QLatin1Char('('))};
    const QList<int> numbers = queries::Catalogue::instance().numbers();
    ASSERT_FALSE(numbers.isEmpty());
    const MethodInfo &m = *methodInfo(AA_Query);
    for (int n : numbers) {
        for (const QString &hostile : conditions) {
            for (const char *paged : {"0", "1"}) {
                // The condition, then a search by name and text, each on its own.
                const QStringList requests[] = {{paged, "0", QString::number(n), "1", hostile},
                                                {paged, "0", QString::number(n), "1", "", hostile, hostile}};
                for (const QStringList &request : requests) {
                    const Shape shape{QStringLiteral("query %1 paged %2, %3 in [%4]")
                                          .arg(n)
                                          .arg(QLatin1String(paged), hostile.left(40))
                                          .arg(request.size() - 1),
                                      texts(request), qint64(1)};
                    // The operator with every code, whose scopes are an operator's, on the
                    // unpaged lists (the paged ones build the same conditions).
                    for (Caller who : {Caller::Clerk, Caller::FullClerk, Caller::Administrator})
                        if (who != Caller::FullClerk || QLatin1String(paged) == QLatin1String("0"))
                            expectCleanCall(who, m, shape);
                }
            }
        }
    }
}

// Requests that succeed as the forms send them, each element of each array in turn
// given a hostile value, by an administrator: a call that succeeds writes only the
// tables its request is for (and of the tables of operators' own rows only his), a call
// that is refused writes nothing, and neither leaves a figure, date or text no column
// keeps, faults inside the server or logs more than one line.
TEST_P(MethodSweepTest, HostileElementsOfRequestsThatSucceedAreRefusedOrKeptWithinTheirColumns)
{
    const QString customer =
        QString::number(acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid"));
    const QString coupon = QString::number(
        acc().insert("insert into aa_volumediscount (name, price) values ('满减券', 5)", {}, "volumediscountid"));
    const QString serviceType = QString::number(
        acc().insert("insert into aa_servicetype (name, levelcode) values ('上门', '0001')", {}, "servicetypeid"));
    accountBefore.clear(); // the rows above are the fixture's
    const struct {
        int dispid;
        QVariantList args;
        QStringList writes;
    } requests[] = {
        {XT_SearchSet, {texts({"1", "1", "窗体", "3"}), QVariant()}, {"aa_opcustomquery"}},
        {AA_ColConfig,
         {texts({"窗体", "grid1", "3", "1", "a"}), texts({"0", "0", "80"}), QVariant()},
         {"aa_colconfig"}},
        {ISRP_CreateBill,
         {texts({"2", "1", "1"}), texts({"opid,menuitem,btnno,imageno,btnflag"}), texts({"1,'N1',1,1,0"}), QVariant()},
         {"xt_toolsbar"}},
        {OA_OPnotice,
         {texts({"0", "1", "标题", "内容", "1", "0"}), texts({QString::number(clerk)}), QVariant()},
         {"oa_notice"}},
        {OA_Mysms, {texts({"0", "0", "1", "内容", "1", "0"}), texts({"13800000000"}), QVariant()}, {"oa_sms"}},
        {AA_Insert3, {texts({"0", customer, "0", "0", "5", "", "", "1"})}, {"aa_integraldetail", "aa_company"}},
        {AA_Insert1,
         {texts({"aa_volumediscount", "name,price", "'券',5", "", "", "volumediscountid"}), QVariant()},
         {"aa_volumediscount"}},
        {AA_Update1,
         {texts({"aa_volumediscount", "price=7", "", "", "volumediscountid=" + coupon, "0"}), QVariant()},
         {"aa_volumediscount"}},
        {AC_StartBalance,
         {texts({"", "0", "1", "1", ""}), texts({customer, ""}), texts({"10", "", "0"}), texts({"0", "", "0"})},
         {"aa_company", "ac_counteract"}},
        {AA_InputData,
         {texts({"5", "4", "1", serviceType, "2"}), texts({"名称", "业务类型", "对客户收费", "对厂商收费", ""}),
          texts({"清洗", "维修", "80", "", ""}), QVariant()},
         {"aa_service", "xt_billno"}}, // the item takes the next code of its series
    };
    const QString hostile[] = {QStringLiteral("NaN"),
                               QStringLiteral("-Infinity"),
                               QStringLiteral("1e308"),
                               QStringLiteral("-0"),
                               QStringLiteral("2147483648"),
                               QStringLiteral("-1"),
                               QStringLiteral("9999-12-31 23:59:59"),
                               QStringLiteral("'"),
                               QStringLiteral("1") + QChar(0) + QStringLiteral("1"),
                               QString(1024 * 1024, QLatin1Char('x'))};
    for (const auto &r : requests) {
        const MethodInfo &m = *methodInfo(r.dispid);
        const Outcome plain = sweepCall(Caller::Administrator, r.dispid, r.args, r.writes);
        ASSERT_EQ(plain.o.status, S_OK_) << m.name << " as the forms send it: " << plain.log.join('\n').toStdString();
        for (int p = 0; p < r.args.size(); ++p) {
            const QVariantList elements = r.args[p].toList();
            for (int i = 0; i < elements.size(); ++i) {
                for (const QString &text : hostile) {
                    QVariantList args = r.args, changed = elements;
                    changed[i] = text;
                    args[p] = changed;
                    const std::string what = QStringLiteral("%1, [%2][%3] = %4")
                                                 .arg(QLatin1String(m.name))
                                                 .arg(p)
                                                 .arg(i)
                                                 .arg(text.left(30))
                                                 .toStdString();
                    const Outcome o = expectCleanCall(Caller::Administrator, m, args, r.writes, what);
                    if (o.o.status != S_OK_)
                        EXPECT_TRUE(o.accountWritten.isEmpty())
                            << what << ": refused, and wrote " << o.accountWritten.join(',').toStdString();
                }
            }
        }
    }
}

// Who may do an operation lets in an operator who holds no codes: every operator, or
// those who do not hold a restriction.
bool openToEveryOperator(const QStringList &who)
{
    return std::any_of(who.begin(), who.end(),
                       [](const QString &w) { return w == tables::kAnyOperator || w.startsWith(QLatin1Char('!')); });
}

// A column of the table a client may name in a write of its rule: not the key, not
// one the server keeps or stamps, not a state column (whose change another list
// allows).
QString clientColumn(db::Connection &db, const tables::Rule &r, const QString &key)
{
    const RowPacket shape = db.query(QStringLiteral("select * from %1 where 1 = 0").arg(r.table));
    const QStringList kept =
        r.serverColumns + r.stamps + tables::insertStamps(r.table) + r.dropped + r.stateColumns + r.fixedColumns;
    for (const FieldDesc &f : shape.fields) {
        const QString c = f.name.toLower();
        if (c == key.toLower() || kept.contains(c, Qt::CaseInsensitive))
            continue;
        if (!r.writable.isEmpty() && !r.writable.contains(c, Qt::CaseInsensitive))
            continue;
        return c;
    }
    return {};
}

// Every table rule, every operation that not every operator may do: an operator
// without codes is refused by the rights test (one log line saying so and, where some
// right allows the write, "您没有此项权限，请联系管理员！"; a table that answers it in its
// own words, Rule::rightRefusal, says that and logs nothing) and
// nothing is written, on AA_Insert1, AA_Update1 (a change, and a change of state
// columns alone), AA_Delete1 and, on a classification tree, AA_Tree1's clearing.
TEST_P(MethodSweepTest, EveryTableRuleRefusesAnOperatorWithoutCodes)
{
    const auto gate = gatecache::forConnection(acc());
    int tried = 0;
    for (const tables::Rule &r : tables::Registry::instance().rules()) {
        const QString key = tables::keyColumn(*gate, r.table);
        const QString column = clientColumn(acc(), r, key);
        const QVariant some = acc().scalar(QStringLiteral("select min(%1) from %2").arg(key, r.table));
        const QString where = some.isNull() ? key + QStringLiteral(" > 0") : key + QLatin1Char('=') + some.toString();
        const QString state = r.stateColumns.value(0);
        const struct {
            int dispid;
            const QStringList &who;
            QStringList request;
        } ops[] = {
            {AA_Insert1, r.add, {r.table, column, QStringLiteral("'1'"), QString(), QString(), key}},
            {AA_Update1, r.change, {r.table, column + QLatin1Char('=') + column, QString(), QString(), where, "0"}},
            {AA_Delete1, r.remove, {r.table, where}},
            {AA_Update1, r.stateChange, {r.table, state + QLatin1Char('=') + state, QString(), QString(), where, "0"}},
            {AA_Tree1, r.remove, {r.table}},
        };
        for (const auto &op : ops) {
            if ((op.dispid == AA_Tree1 && !r.tree) || openToEveryOperator(op.who) ||
                op.request.value(1) == QLatin1String("="))
                continue;
            ++tried;
            const std::string what = QStringLiteral("%1: %2")
                                         .arg(QLatin1String(methodInfo(op.dispid)->name), op.request.join('|'))
                                         .toStdString();
            // AA_Tree1 clears the tree named in its third array (mode 2).
            const QVariantList args = op.dispid == AA_Tree1
                                          ? QVariantList{2, texts({}), texts({}), texts(op.request), QVariant()}
                                          : QVariantList{texts(op.request), QVariant()};
            const Outcome o = sweepCall(Caller::Clerk, op.dispid, args);
            EXPECT_EQ(o.o.status, E_FAIL_) << what;
            EXPECT_FALSE(o.o.fault) << what << ": " << o.o.faultText.toStdString();
            EXPECT_TRUE(o.accountWritten.isEmpty()) << what << ": " << o.accountWritten.join(',').toStdString();
            const QString answer = o.args.value(o.args.size() - 1).toList().value(0).toString();
            if (!r.rightRefusal.isEmpty()) {
                EXPECT_TRUE(o.log.isEmpty()) << what << o.log.join('\n').toStdString();
                EXPECT_EQ(answer, r.rightRefusal) << what;
                continue;
            }
            ASSERT_EQ(o.log.size(), 1) << what << o.log.join('\n').toStdString();
            EXPECT_TRUE(o.log[0].contains(QStringLiteral("may not"))) << what << ": " << o.log[0].toStdString();
            // A write that some right allows tells him the right is lacking.
            if (!op.who.isEmpty())
                EXPECT_EQ(answer, kNoRight) << what;
        }
    }
    EXPECT_GT(tried, 100);
}

// Every column of every table rule that the server keeps (its server columns, stamps,
// insert stamps, fixed columns and columns dropped without a word), set by an
// administrator's AA_Update1 on a row of the table to a value nobody would give it: the
// change is refused with nothing written, or the row does not hold the client's value.
TEST_P(MethodSweepTest, NoColumnTheServerKeepsTakesTheClientsValue)
{
    const auto gate = gatecache::forConnection(acc());
    int tried = 0;
    for (const tables::Rule &r : tables::Registry::instance().rules()) {
        const gate::Catalogue::Table *t = gate->catalogue().table(r.table);
        const QString key = tables::keyColumn(*gate, r.table);
        if (!t || key.isEmpty())
            continue;
        QVariant some = acc().scalar(QStringLiteral("select min(%1) from %2").arg(key, r.table));
        if (some.isNull()) {
            // A row of the column defaults where the table takes one: a table that needs
            // more is passed over, as it would be without the try.
            try {
                acc().exec(QStringLiteral("insert into %1 default values").arg(r.table));
            } catch (const db::DbError &) {
                continue;
            }
            accountBefore.clear();
            some = acc().scalar(QStringLiteral("select min(%1) from %2").arg(key, r.table));
        }
        const QString where = key + QLatin1Char('=') + some.toString();
        QStringList kept = r.serverColumns + r.stamps + tables::insertStamps(r.table) + r.fixedColumns + r.dropped;
        kept.removeDuplicates();
        for (const QString &column : kept) {
            const gate::Column *c = t->column(column.toLower());
            if (!c || column.compare(key, Qt::CaseInsensitive) == 0)
                continue;
            const bool text = c->type == gate::ValueType::Text;
            const bool date = c->type == gate::ValueType::Date || c->type == gate::ValueType::DateTime;
            const QString sent = text ? QStringLiteral("'zz7'") : date ? QStringLiteral("'1999-09-09'") : "7777";
            const std::string what = QStringLiteral("%1.%2").arg(r.table, column).toStdString();
            ++tried;
            const Outcome o = sweepCall(
                Caller::Administrator, AA_Update1,
                {texts({r.table, column + QLatin1Char('=') + sent, "", "", where, "0"}), QVariant()}, {r.table});
            EXPECT_FALSE(o.o.fault) << what << ": " << o.o.faultText.toStdString();
            EXPECT_LE(o.log.size(), 1) << what << ": " << o.log.join('\n').toStdString();
            if (o.o.status != S_OK_) {
                EXPECT_TRUE(o.accountWritten.isEmpty())
                    << what << ": refused, and wrote " << o.accountWritten.join(',').toStdString();
                continue;
            }
            const QString holds =
                date ? QStringLiteral("%1 = cast('1999-09-09' as date)") : QStringLiteral("%1 = %2").arg(column, sent);
            EXPECT_EQ(acc()
                          .scalar(QStringLiteral("select count(*) from %1 where %2 and (%3)")
                                      .arg(r.table, where, holds.arg(column)))
                          .toLongLong(),
                      0)
                << what << ": the row holds the client's " << sent.toStdString();
        }
    }
    EXPECT_GT(tried, 30);
}

// Every bill rule, every operation that not every operator may do: an operator
// without codes is refused (told the right is lacking where some right allows the step)
// and nothing is written, on the saves of AA_EditBill (a new
// bill, a change, an audit) and on the un-audit, delete and scrap of AA_NoPassDelBill.
TEST_P(MethodSweepTest, EveryBillRuleRefusesAnOperatorWithoutCodes)
{
    auto &registry = tables::Registry::instance();
    static const QRegularExpression reason(
        QStringLiteral("may not|creates no bills|has no audit|has no change procedure|"
                       "no procedure for area"));
    int tried = 0;
    for (const tables::BillRule &b : registry.billRules()) {
        int kind = b.kind;
        // A rule for every kind of its family: a kind without a rule of its own.
        for (int k = 0; kind == tables::kAnyKind && k < 100; ++k)
            if (const tables::BillRule *own = registry.findBill(b.family, k); own && own->kind == tables::kAnyKind)
                kind = k;
        ASSERT_NE(kind, tables::kAnyKind) << "family " << b.family;
        int area = -1;
        for (int a = 0; a < 10; ++a)
            if (bills::familyOfUnauditArea(a) == std::optional<int>(b.family))
                area = a;
        const QString f = QString::number(b.family), k = QString::number(kind);
        auto save = [&](const QString &mode, const QString &id, const QString &audit) {
            return QVariantList{texts({f, k, mode, id, "", "", "", "0", "0", "0", "1", audit}), texts({}), texts({}),
                                texts({}), QVariant()};
        };
        auto step = [&](const QString &operation) {
            return QVariantList{texts({QString::number(area), operation, k, "1", "1"}), QVariant()};
        };
        struct Op {
            const char *name;
            QStringList who;
            int dispid;
            QVariantList args;
        };
        QList<Op> ops = {{"add", b.add, AA_EditBill, save("1", "0", "0")},
                         {"change", b.change, AA_EditBill, save("2", "1", "0")},
                         {"audit", b.audit, AA_EditBill, save("0", "1", "1")}};
        if (area >= 0)
            ops += QList<Op>{{"un-audit", b.unaudit, AA_NoPassDelBill, step("0")},
                             {"delete", b.remove, AA_NoPassDelBill, step("1")},
                             {"scrap", b.scrap, AA_NoPassDelBill, step("2")}};
        for (const Op &op : ops) {
            if (openToEveryOperator(op.who))
                continue;
            ++tried;
            const std::string what =
                QStringLiteral("family %1 kind %2: %3").arg(f, k, QLatin1String(op.name)).toStdString();
            const Outcome o = sweepCall(Caller::Clerk, op.dispid, op.args);
            EXPECT_EQ(o.o.status, E_FAIL_) << what;
            EXPECT_FALSE(o.o.fault) << what << ": " << o.o.faultText.toStdString();
            EXPECT_TRUE(o.accountWritten.isEmpty()) << what << ": " << o.accountWritten.join(',').toStdString();
            ASSERT_EQ(o.log.size(), 1) << what << o.log.join('\n').toStdString();
            EXPECT_TRUE(reason.match(o.log[0]).hasMatch()) << what << ": " << o.log[0].toStdString();
            // A step that some right allows tells him the right is lacking.
            if (!op.who.isEmpty() && o.log[0].contains(QStringLiteral("may not")))
                EXPECT_EQ(o.args.value(o.args.size() - 1).toList().value(0).toString(), kNoRight) << what;
        }
    }
    EXPECT_GT(tried, 50);
}

// Bills as the forms send them (a stock in/out bill, a purchase receipt, a sale-out and
// a cash receipt), each saved and audited at once by an administrator with a hostile
// figure in one of its figure slots: a literal no column holds, a text that is no
// number, -0, and figures each within their column whose product (a row's amount, a
// bill's total, a store's value) is not; or a bill date at or beyond the calendar's
// ends, a day that is not, an empty or null date. A save either fails with a message and
// writes nothing, or succeeds and keeps only figures and dates their columns hold; none
// faults inside the server or logs more than one line.
TEST_P(MethodSweepTest, HostileFiguresOfBillsAreRefusedOrKeptWithinTheirColumns)
{
    const qint64 store = acc().insert("insert into aa_store (name, typeflag) values ('甲仓', 0)", {}, "storeid");
    const qint64 goods = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
    const qint64 customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    const qint64 provider =
        acc().insert("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
    const qint64 account = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
    accountBefore.clear(); // the rows above are the fixture's

    using livestest::header;
    using livestest::row;
    // Each bill with {qty} and {price} (a cash receipt: {amount}) to fill in.
    struct BillShape {
        const char *name;
        QStringList head, line;
    };
    const QString g = QString::number(goods), st = QString::number(store);
    const BillShape bills[] = {
        {"in/out bill", header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype", "{date},57,0", 1, 1),
         row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
             QStringLiteral("%1,%2,{qty},{price},0,0").arg(g, st))},
        {"purchase receipt",
         header(0, 1, 1, 0, "purchaseid", "billdate,opid,billtype,providerid,totalamount",
                QStringLiteral("{date},57,0,%1,0").arg(provider), 1, 1),
         row("purchasedetailid",
             "storeid,goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,rebatesamount,pull,"
             "referqty,referbilltype,referbillid",
             QStringLiteral("%1,%2,{qty},{price},1,{price},0,0,0,0,0,0,0,0,0").arg(st, g))},
        {"sale-out",
         header(1, 1, 1, 0, "saleid", "billtype,saletype,billdate,typeflag,opid,customerid",
                QStringLiteral("0,0,{date},1,57,%1").arg(customer), 1, 1),
         row("saledetailid",
             "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,discamount,qift,deliver,typeflag",
             QStringLiteral("%1,%2,{qty},{price},1,{price},0,0,0,0,0,0,0").arg(g, st))},
        {"cash receipt", // an advance: no rows
         header(3, 0, 1, 0, "cashid", "billtype,chargetype,billdate,aramount,discamount,opid,chargeaccountid,companyid",
                QStringLiteral("0,1,{date},{amount},0,57,%1,%2").arg(account).arg(customer), 0, 1),
         {}},
    };
    // A figure for one slot; the others stay plausible.
    struct Figure {
        const char *slot;
        const char *value;
    };
    // The days come first: a large figure saved raises the stock's and the partners'
    // figures, which the figures after it then take beyond their columns.
    const Figure figures[] = {
        {"date", "'9999-12-31 23:59:59'"},
        {"date", "'1752-12-31'"},
        {"date", "'0001-01-01'"},
        {"date", "'2026-02-30'"},
        {"date", "'infinity'"},
        {"date", "99999999"},
        {"date", "''"},
        {"date", "null"},
        {"qty", "1e308"},
        {"qty", "'NaN'"},
        {"qty", "'Infinity'"},
        {"qty", "-0"},
        {"qty", "99999999999999"},
        {"qty", "9e307*10"},
        {"qty", "'1e400'"},
        {"price", "1e308"},
        {"price", "'-Infinity'"},
        {"price", "'nan'"},
        {"price", "-0"},
        {"price", "99999999999999"},
        {"price", "1e-320"},
        {"amount", "1e308"},
        {"amount", "'Infinity'"},
        {"amount", "-0"},
        {"amount", "'NaN'"},
        {"amount", "99999999999999"},
        // Each figure within its column, their product not.
        {"qty and price", "9999999"},
    };
    int saved = 0;
    for (const Figure &f : figures) {
        for (const BillShape &b : bills) {
            const bool cash = QLatin1String(b.name) == QLatin1String("cash receipt");
            const QString slot = QString::fromLatin1(f.slot);
            if (slot != QLatin1String("date") && cash != (slot == QLatin1String("amount")))
                continue;
            auto fill = [&](QString t) {
                const bool both = slot == QLatin1String("qty and price");
                t.replace(QStringLiteral("{qty}"), slot == QLatin1String("qty") || both ? f.value : "1");
                t.replace(QStringLiteral("{price}"), slot == QLatin1String("price") || both ? f.value : "10");
                t.replace(QStringLiteral("{amount}"), slot == QLatin1String("amount") ? f.value : "10");
                t.replace(QStringLiteral("{date}"), slot == QLatin1String("date") ? f.value : "'2026-06-01'");
                return t;
            };
            QStringList head, line;
            for (const QString &e : b.head)
                head << fill(e);
            for (const QString &e : b.line)
                line << fill(e);
            const std::string what =
                QStringLiteral("%1, %2 = %3").arg(QLatin1String(b.name), slot, QLatin1String(f.value)).toStdString();
            const Outcome o =
                sweepCall(Caller::Administrator, AA_EditBill,
                          {texts(head), texts(line << QString()), texts({QString()}), texts({QString()}), QVariant()});
            EXPECT_FALSE(o.o.fault) << what << ": " << o.o.faultText.toStdString();
            EXPECT_LE(o.log.size(), 1) << what << ": " << o.log.join('\n').toStdString();
            EXPECT_TRUE(o.absurd.isEmpty()) << what << ": stored " << o.absurd.join('\n').toStdString();
            const QString message = o.args.value(4).toList().value(0).toString();
            if (o.o.status == S_OK_) {
                ++saved;
                continue;
            }
            EXPECT_FALSE(message.isEmpty()) << what;
            EXPECT_FALSE(looksLikeDatabaseText(message)) << what << ": " << message.toStdString();
            EXPECT_TRUE(o.accountWritten.isEmpty()) << what << ": wrote " << o.accountWritten.join(',').toStdString();
        }
    }
    EXPECT_GE(saved, 4) << "the -0 figures save";
}

INSTANTIATE_TEST_SUITE_P(Backends, MethodSweepTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
