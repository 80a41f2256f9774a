// SPDX-License-Identifier: GPL-3.0-or-later
// Lists page by page on both backends: pages read by key after or before a row shown
// (and the last page) hold every row exactly once in the list's order, also where
// many rows share their sort values; the counts that follow a page are kept only
// while nothing the list reads was written (by the generic writes, the stock ledger or
// the service engine), and a count is never answered to an operator of another scope;
// a batch update of marked rows changes them all or none.
#include "common/protocol.h"
#include "platform/db/transaction.h"
#include "server/core/gatecache.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/plans.h"
#include "server/queries/catalogue.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::planLines;
using vendrel::server::testing::texts;

namespace {

class ListPagingTest : public MethodTest {
protected:
    // AA_Query of a paged list with the counts apart: count 1 the page, 2 the counts.
    Answer listCall(int number, const QString &condition, int count, int step = 0, const QString &key = QString(),
                    int page = 1)
    {
        return simple(AA_Query, {"1", "0", QString::number(number), QString::number(page), condition, "", "",
                                 QString::number(count), QString::number(step), key});
    }
    // The record count a list shows.
    qint64 shownCount(int number, const QString &condition)
    {
        const Answer a = listCall(number, condition, 2);
        EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join(QLatin1Char('\n')).toStdString();
        return a.result.value(1).toLongLong();
    }
    // Walks a list of `rows` rows under condition over the wire as the paged list does,
    // three rows a page (the account set's page size set so): forward from page 1 by the
    // key of each page's last row to the page that ends the list, and backward from the
    // last page by the key of each page's first row. Both walks show the rows of the whole
    // list exactly once, in its order (by the sort key's last column).
    void walkByKey(int number, const QString &condition, int rows)
    {
        auto g = gatecache::forConnection(acc());
        const queries::Entry *e = queries::Catalogue::instance().find(number);
        ASSERT_NE(e, nullptr);
        const QList<queries::KeyTerm> terms = queries::sortTerms(*e);
        ASSERT_FALSE(terms.isEmpty()) << "the list has no sort key";
        const QString key = terms.last().column;
        const auto ids = [&](const RowPacket &packet) {
            QList<qint64> out;
            for (int r = 0; r < packet.rows.size(); ++r)
                out << packet.value(r, key).toLongLong();
            return out;
        };
        const QList<qint64> all = ids(queries::run(acc(), *g, *e, false, 0, 1, condition, 0).rows);
        ASSERT_EQ(all.size(), rows);
        const int pages = (rows + 2) / 3;

        Answer a = listCall(number, condition, 1);
        ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join(QLatin1Char('\n')).toStdString();
        QList<qint64> forward = ids(fx->session().queryClt);
        for (int page = 2; page <= pages; ++page) {
            ASSERT_FALSE(a.result.value(3).isEmpty()) << "page " << page - 1 << " answers no key";
            a = listCall(number, condition, 1, 1, a.result.value(3), page);
            ASSERT_EQ(a.status, S_OK_);
            forward += ids(fx->session().queryClt);
        }
        EXPECT_EQ(a.result.value(5), QStringLiteral("0")) << "the last page ends the list";
        EXPECT_EQ(forward, all);

        a = listCall(number, condition, 1, 3, QString(), pages);
        ASSERT_EQ(a.status, S_OK_);
        QList<qint64> backward = ids(fx->session().queryClt);
        for (int page = pages - 1; page >= 1; --page) {
            ASSERT_FALSE(a.result.value(2).isEmpty()) << "page " << page + 1 << " answers no key";
            a = listCall(number, condition, 1, 2, a.result.value(2), page);
            ASSERT_EQ(a.status, S_OK_);
            backward = ids(fx->session().queryClt) + backward;
        }
        EXPECT_EQ(backward, all);
    }
};

// A list of the operation log in the order of a sort key.
queries::Entry logList(const char *sortKey)
{
    queries::Entry e;
    e.number = 9001;
    e.select = QStringLiteral("a.*");
    e.from = QStringLiteral("xt_oplog a");
    e.aliases = {{QStringLiteral("a"), QStringLiteral("xt_oplog")}};
    e.sortKey = e.orderBy = QString::fromLatin1(sortKey);
    return e;
}

QList<qint64> idsOf(const RowPacket &rows) { return MethodTest::columnIds(rows, "oplogid"); }

TEST_P(ListPagingTest, KeyedPagesHoldEveryRowOnceWhateverTheSortValues)
{
    // 23 lines over three times, two flags and four texts (one empty): long runs of
    // equal values in every sort column.
    const char *contents[] = {"甲", "", "乙'丙", "a"};
    for (int i = 0; i < 23; ++i)
        acc().exec("insert into xt_oplog (billid, logflag, opid, opdate, opcontent) values (?, ?, 1, ?, ?)",
                   {i, i % 2, QDateTime(QDate(2024, 1, 1 + i % 3), QTime(8, 0)), QString::fromUtf8(contents[i % 4])});
    auto g = gatecache::forConnection(acc());
    const int size = 5;
    // Walks the list forward from page 1 and backward from the last page as the paged
    // list does (the page number beside the key), and checks both walks against the
    // whole list.
    auto walk = [&](const char *key) {
        SCOPED_TRACE(key);
        const queries::Entry e = logList(key);
        const QList<qint64> all = idsOf(queries::run(acc(), *g, e, false, 0, 1, QString(), 0).rows);
        const qint64 pages = (all.size() + size - 1) / size;

        queries::PageRequest r;
        queries::Page p = queries::run(acc(), *g, e, 0, QString(), size, r);
        EXPECT_EQ(p.recordCount, all.size());
        QList<qint64> seen = idsOf(p.rows);
        for (r.page = 2; r.page <= pages; ++r.page) {
            r.step = p.lastKey.isEmpty() ? queries::PageRequest::Step::Offset : queries::PageRequest::Step::After;
            r.anchor = p.lastKey;
            r.count = queries::PageRequest::Count::Later;
            p = queries::run(acc(), *g, e, 0, QString(), size, r);
            // Page 1 counted the list: the later pages answer the kept count with their rows.
            EXPECT_TRUE(p.counted);
            EXPECT_EQ(p.recordCount, all.size());
            seen += idsOf(p.rows);
        }
        EXPECT_EQ(seen, all);

        r = {};
        r.page = int(pages);
        r.step = queries::PageRequest::Step::Last;
        p = queries::run(acc(), *g, e, 0, QString(), size, r);
        EXPECT_EQ(p.rows.rows.size(), all.size() - (pages - 1) * size);
        QList<qint64> back = idsOf(p.rows);
        for (r.page = int(pages) - 1; r.page >= 1; --r.page) {
            r.step = p.firstKey.isEmpty() ? queries::PageRequest::Step::Offset : queries::PageRequest::Step::Before;
            r.anchor = p.firstKey;
            p = queries::run(acc(), *g, e, 0, QString(), size, r);
            EXPECT_EQ(p.rows.rows.size(), size);
            back = idsOf(p.rows) + back;
        }
        EXPECT_EQ(back, all);
        return e;
    };
    for (const char *key : {"a.oplogid", "a.opdate, a.oplogid", "a.logflag desc, a.oplogid desc",
                            "a.opcontent, a.oplogid", "a.logflag, a.opdate desc, a.oplogid"}) {
        const queries::Entry e = walk(key);
        // A condition narrows the keyed pages as it narrows the list.
        queries::PageRequest r;
        r.step = queries::PageRequest::Step::After;
        r.page = 2;
        r.anchor = queries::run(acc(), *g, e, 0, QStringLiteral("a.logflag=1"), size, {}).lastKey;
        const QList<qint64> next = idsOf(queries::run(acc(), *g, e, 0, QStringLiteral("a.logflag=1"), size, r).rows);
        const QList<qint64> odd = idsOf(queries::run(acc(), *g, e, false, 0, 1, QStringLiteral("a.logflag=1"), 0).rows);
        EXPECT_EQ(next, odd.mid(size, size)) << key;
    }
    // Lines without a time have no place in a comparison of times: the list pages by
    // number and still shows them once.
    acc().exec("insert into xt_oplog (billid, logflag, opid, opcontent) values (99, 0, 1, 'none')");
    walk("a.opdate, a.oplogid");
    walk("a.logflag desc, a.opdate desc, a.oplogid desc");
}

// A first page asked for before its count that holds the rest of the list (short, or
// exactly full) is the whole list: it answers its counts without counting. A first page
// with rows after it, or a short page after a key, does not (the count is another call,
// unless one is kept).
TEST_P(ListPagingTest, AShortFirstPageAnswersItsCounts)
{
    for (int i = 0; i < 7; ++i)
        acc().exec("insert into xt_oplog (billid, logflag, opid, opdate, opcontent) values (?, ?, 1, ?, 'x')",
                   {i, i % 2, QDateTime(QDate(2024, 1, 1), QTime(8, i))});
    auto g = gatecache::forConnection(acc());
    const queries::Entry e = logList("a.oplogid");
    struct Case {
        const char *what;
        QString condition;
        int size;
        bool counted;
        qint64 records;
    } cases[] = {
        {"short", QStringLiteral("a.logflag=1"), 5, true, 3},
        {"none", QStringLiteral("a.logflag=2"), 5, true, 0},
        {"exactly full", QStringLiteral("a.logflag=0"), 4, true, 4},
        {"more than a page", QString(), 5, false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        queries::PageRequest r;
        r.count = queries::PageRequest::Count::Later;
        const queries::Page p = queries::run(acc(), *g, e, 0, c.condition, c.size, r);
        EXPECT_EQ(p.counted, c.counted);
        if (c.counted) {
            EXPECT_EQ(p.recordCount, c.records);
            EXPECT_EQ(p.pageCount, c.records > 0 ? 1 : 0);
            EXPECT_EQ(p.rows.rows.size(), c.records);
        }
    }
    queries::PageRequest r;
    r.count = queries::PageRequest::Count::Later;
    r.page = 2;
    r.step = queries::PageRequest::Step::After;
    r.anchor = queries::run(acc(), *g, e, 0, QString(), 5, {}).lastKey;                           // page 1, counted
    acc().exec("insert into xt_oplog (billid, logflag, opid, opcontent) values (99, 0, 1, 'y')"); // the count goes
    const queries::Page next = queries::run(acc(), *g, e, 0, QString(), 5, r);
    EXPECT_EQ(next.rows.rows.size(), 3);
    EXPECT_FALSE(next.counted) << "a short page after a key does not know what stands before it";
}

// Lines without a value in a sort column stand where the list has always shown them,
// on either backend: first in an ascending order, last in a descending one, in the
// whole list and on its pages.
TEST_P(ListPagingTest, RowsWithoutASortValueStandFirstAscendingAndLastDescending)
{
    const QList<qint64> ids = {
        acc().insert("insert into xt_oplog (billid, logflag, opid, opdate, opcontent) values (1, 0, 1, "
                     "'2024-01-02 08:00:00', 'b')",
                     {}, "oplogid"),
        acc().insert("insert into xt_oplog (billid, logflag, opid, opcontent) values (2, 0, 1, null)", {}, "oplogid"),
        acc().insert("insert into xt_oplog (billid, logflag, opid, opdate, opcontent) values (3, 0, 1, "
                     "'2024-01-01 08:00:00', 'a')",
                     {}, "oplogid")};
    auto g = gatecache::forConnection(acc());
    struct Case {
        const char *order;
        QList<qint64> expected;
    } const cases[] = {
        {"a.opdate, a.oplogid", {ids[1], ids[2], ids[0]}},
        {"a.opdate desc, a.oplogid desc", {ids[0], ids[2], ids[1]}},
        {"a.opcontent, a.oplogid", {ids[1], ids[2], ids[0]}},
        {"a.opcontent desc, a.oplogid", {ids[0], ids[2], ids[1]}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.order);
        const queries::Entry e = logList(c.order);
        EXPECT_EQ(idsOf(queries::run(acc(), *g, e, false, 0, 1, QString(), 0).rows), c.expected);
        QList<qint64> paged;
        queries::PageRequest r;
        for (r.page = 1; r.page <= 3; ++r.page)
            paged += idsOf(queries::run(acc(), *g, e, 0, QString(), 1, r).rows);
        EXPECT_EQ(paged, c.expected);
        // From the last page backward.
        r = {};
        r.page = 3;
        r.step = queries::PageRequest::Step::Last;
        queries::Page p = queries::run(acc(), *g, e, 0, QString(), 1, r);
        QList<qint64> back = idsOf(p.rows);
        for (r.page = 2; r.page >= 1; --r.page) {
            r.step = p.firstKey.isEmpty() ? queries::PageRequest::Step::Offset : queries::PageRequest::Step::Before;
            r.anchor = p.firstKey;
            p = queries::run(acc(), *g, e, 0, QString(), 1, r);
            back = idsOf(p.rows) + back;
        }
        EXPECT_EQ(back, c.expected);
    }
}

// A page next to a row answers where it stands among the rows there now, whatever the
// kept counts say: [5] whether rows follow a page after a row, [6] a page before a row
// that reached the list's start read as its first page.
TEST_P(ListPagingTest, APageNextToARowAnswersWhetherRowsFollowAndWhereTheListStarts)
{
    for (int i = 0; i < 7; ++i)
        acc().exec("insert into xt_oplog (billid, logflag, opid, opdate, opcontent) values (?, 1, 1, ?, 'x')",
                   {i, QDateTime(QDate(2024, 2, 1), QTime(9, 0))});
    acc().exec("update xt_accountset set pagecount = 3");
    const auto shown = [&] {
        QStringList ids;
        for (const auto &row : fx->session().queryClt.rows)
            ids << row.value(fx->session().queryClt.fieldIndex(QStringLiteral("billid"))).toString();
        return ids;
    };
    Answer a = listCall(47, QString(), 1);
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join(QLatin1Char('\n')).toStdString();
    const QStringList first = shown();
    ASSERT_EQ(first.size(), 3);
    a = listCall(47, QString(), 1, 1, a.result.value(3), 2);
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(shown().size(), 3);
    EXPECT_EQ(a.result.value(5), QStringLiteral("1")) << "one row follows page 2";
    EXPECT_EQ(a.result.value(6), QStringLiteral("0"));
    const QString secondFirst = a.result.value(2), secondLast = a.result.value(3);
    a = listCall(47, QString(), 1, 1, secondLast, 3);
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(shown().size(), 1);
    EXPECT_EQ(a.result.value(5), QStringLiteral("0")) << "the last row ends the list";
    // The rows of page 1 go: nothing comes before page 2, which is the list's start now.
    for (const QString &id : first)
        acc().exec("delete from xt_oplog where billid = ?", {id.toInt()});
    a = listCall(47, QString(), 1, 2, secondFirst, 2);
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result.value(6), QStringLiteral("1"));
    EXPECT_EQ(a.result.value(5), QStringLiteral("-1"));
    EXPECT_EQ(shown().size(), 3) << "the first page by offset";
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join(QLatin1Char('\n')).toStdString();
}

TEST_P(ListPagingTest, TheLogListPagesByKeyOverTheWire)
{
    for (int i = 0; i < 7; ++i)
        acc().exec("insert into xt_oplog (billid, logflag, opid, opdate, opcontent) values (?, 1, 1, ?, 'x')",
                   {i, QDateTime(QDate(2024, 2, 1), QTime(9, 0))});
    acc().exec("update xt_accountset set pagecount = 3");
    Answer a = listCall(47, QString(), 1);
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(a.result.value(0), QString()) << "no counts with the page alone";
    EXPECT_EQ(fx->session().queryClt.rows.size(), 3);
    const QString last = a.result.value(3);
    EXPECT_FALSE(last.isEmpty());
    a = listCall(47, QString(), 1, 1, last, 2);
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.rows.size(), 3);
    a = listCall(47, QString(), 2);
    EXPECT_EQ(a.result.value(0), QStringLiteral("3"));
    EXPECT_EQ(a.result.value(1), QStringLiteral("7"));
    // Once counted, a page alone answers the kept counts with its rows.
    a = listCall(47, QString(), 1, 1, last, 2);
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("3"));
    EXPECT_EQ(a.result.value(1), QStringLiteral("7"));
    EXPECT_EQ(fx->session().queryClt.rows.size(), 3);
    // The old request keeps its answer: the page with its counts, nothing more.
    a = simple(AA_Query, {"1", "0", "47", "1", ""});
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result.size(), 3);
    EXPECT_EQ(a.result.value(1), QStringLiteral("7"));

    // A key that is not one of the list's is refused with one log line.
    for (const QString &bad : {QStringLiteral("[1]"), QStringLiteral("[\"x\", 1]"), QStringLiteral("[\"2024-02-01\", 1.5]"),
                               QStringLiteral("1); drop table xt_oplog; --")}) {
        SCOPED_TRACE(bad.toStdString());
        const int lines = logLines();
        EXPECT_EQ(listCall(47, QString(), 1, 1, bad).status, E_FAIL_);
        EXPECT_EQ(logLines(), lines + 1);
    }
    EXPECT_EQ(count("select count(*) from xt_oplog"), 7);
    EXPECT_EQ(listCall(47, QString(), 1, 7).status, E_FAIL_) << "an unknown step";
}

// The history lists (bills, calls, jobs, messages, dispatch lines, engineering orders)
// page by key over the wire: each page answers the key of its rows, and walking the
// list forward from page 1 and backward from the last page, where many rows share a
// date, shows every row exactly once in the order of the whole list.
TEST_P(ListPagingTest, TheHistoryListsPageByKeyWhereRowsShareADate)
{
    struct Case {
        int number;
        const char *insert; // one row, the date its parameter
    } const cases[] = {
        {39, "insert into pp_order (billdate) values (?)"},
        {59, "insert into ss_sale (billdate) values (?)"},
        {70, "insert into st_inout (billdate) values (?)"},
        {93, "insert into rp_back (billdate) values (?)"},
        {124, "insert into oa_teldetail (billdate) values (?)"},
        {125, "insert into oa_jobdetail (billdate) values (?)"},
        {126, "insert into aa_dispatchdetail (billtype, billdate) values (1, ?)"},
        {161, "insert into oa_sms (mobile, content, billstate, createdate) values ('13800000000', 'x', 3, ?)"},
        {193, "insert into ep_engineering (billdate) values (?)"},
        {209, "insert into oa_draftcontract (billdate) values (?)"},
    };
    acc().exec("update xt_accountset set pagecount = 3");
    for (const Case &c : cases) {
        SCOPED_TRACE("query " + std::to_string(c.number));
        // Eight rows over three dates, so that every page holds rows of one date with
        // others beside it.
        for (int i = 0; i < 8; ++i)
            acc().exec(c.insert, {QDateTime(QDate(2024, 3, 1 + i % 3), QTime(10, 0))});
        walkByKey(c.number, QString(), 8);
    }
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join(QLatin1Char('\n')).toStdString();
}

// The points history of a customer and the serial-number lists (the movements a serial
// bill quotes in and out, the serial records) read derived tables whose own columns the
// client's conditions name: they page by key under those conditions as the history lists
// do, the other customer's points, the other direction's movements and the records gone
// out lying between the rows shown and in neither walk.
TEST_P(ListPagingTest, TheDerivedListsPageByKeyUnderTheClientsConditions)
{
    acc().exec("update xt_accountset set pagecount = 3");
    const qint64 goods = acc().insert("insert into aa_goods (name, checksn) values ('空调', 1)", {}, "goodsid");
    for (int i = 0; i < 16; ++i) {
        const QDateTime day(QDate(2024, 3, 1 + i % 3), QTime(10, 0));
        acc().exec("insert into st_stockjournal (family, kind, billid, detailid, goodsid, storeid, qty, optime) "
                   "values (2, 2, ?, ?, ?, 1, ?, ?)",
                   {i + 1, i + 1, goods, i % 2 == 0 ? 1 : -1, day});
        if (i >= 10)
            continue;
        // Every fifth row is the other customer's, or gone out.
        acc().exec("insert into aa_integraldetail (companyid, flag, qty, billdate) values (?, 0, 1, ?)",
                   {i % 5 == 4 ? 6 : 5, day});
        acc().exec("insert into st_goodssn1detail (goodssnid, goodsid, sn1, billstate) values (1, ?, ?, ?)",
                   {goods, QStringLiteral("SN%1").arg(i), i % 5 == 4 ? 1 : 0});
    }
    // The conditions as the points history, the serial bill's pickers (全部) and 序列号查询 send them.
    const QString unquoted =
        QStringLiteral(" and b.checksn=1 and not exists (select 1 from st_goodssn1detail aa where "
                       "a.by_referbilltype=aa.%1referbilltype "
                       "and a.by_referbillid=aa.%1referbillid and a.by_referdetailid=aa.%1referdetailid)");
    const struct {
        int number;
        QString condition;
    } cases[] = {
        {62, QStringLiteral(" a.customerid=5")},
        {137, QStringLiteral(" 1=1 and a.by_referbillid>0") + unquoted.arg(QStringLiteral("in"))},
        {141, QStringLiteral(" 1=1 and a.by_referbillid>0") + unquoted.arg(QStringLiteral("out"))},
        {140, QStringLiteral(" a.billstate=0")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("query " + std::to_string(c.number));
        walkByKey(c.number, c.condition, 8);
    }
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join(QLatin1Char('\n')).toStdString();
}

// The records taken over from the dealer's former program (repairs, installations, sales,
// customers, machines, accounts: years of them) page by their key 流水号, a Chinese
// column name, newest first.
TEST_P(ListPagingTest, TheTakenOverRecordsPageByTheirKey)
{
    acc().exec("update xt_accountset set pagecount = 3");
    const struct {
        int number;
        const char *table;
    } lists[] = {{173, "lg_repair"},   {174, "lg_install"}, {175, "lg_sale"},
                 {177, "lg_customer"}, {178, "lg_device"},  {179, "lg_credit"}};
    for (const auto &l : lists) {
        SCOPED_TRACE(l.table);
        for (int i = 0; i < 7; ++i)
            acc().exec(QStringLiteral("insert into %1 default values").arg(QLatin1String(l.table)));
        walkByKey(l.number, QString(), 7);
    }
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join(QLatin1Char('\n')).toStdString();
}

// Every list that pages by key finds a page's keys by walking an index that ends in
// its sort key, forward, backward and from the end: no sort of the whole table. The
// database is told to avoid full scans and sorts wherever it can (PostgreSQL), so that
// the plan of an empty table is the plan of a large one; a missing index shows as a
// sort.
TEST_P(ListPagingTest, EveryKeyedListReadsItsPagesFromAnIndex)
{
    db::Connection &db = acc();
    const bool pg = db.dialect().isPostgres();
    const QStringList planner = {"enable_seqscan", "enable_sort", "enable_bitmapscan"};
    if (pg)
        for (const QString &setting : planner)
            db.exec("set " + setting + " = off");
    auto g = gatecache::forConnection(db);
    // An anchor of the right types for the sort key's columns.
    auto anchorOf = [&](const queries::Entry &e) {
        // A derived table's columns are its alias's own.
        const queries::Alias &a = e.aliases.first();
        const gate::Catalogue::Table *main = g->catalogue().table(a.table);
        QStringList values;
        for (const queries::KeyTerm &t : queries::sortTerms(e)) {
            const gate::Column *c = main ? main->column(t.column) : nullptr;
            for (const gate::Column &own : a.columns)
                if (own.name == t.column)
                    c = &own;
            const gate::ValueType type = c ? c->type : gate::ValueType::Unknown;
            values << (type == gate::ValueType::Text                                          ? QStringLiteral("\"m\"")
                       : type == gate::ValueType::DateTime || type == gate::ValueType::Date ? QStringLiteral("\"2024-01-01\"")
                                                                                             : QStringLiteral("5"));
        }
        return QLatin1Char('[') + values.join(QLatin1Char(',')) + QLatin1Char(']');
    };
    // The plans of a list's next, previous and last pages under a condition, each checked.
    const auto checkPlans = [&](int number, const QString &condition,
                                const std::function<void(const QString &)> &check) {
        const queries::Entry *e = queries::Catalogue::instance().find(number);
        ASSERT_NE(e, nullptr);
        struct Step {
            const char *name;
            queries::PageRequest::Step step;
        } const steps[] = {{"next", queries::PageRequest::Step::After},
                           {"previous", queries::PageRequest::Step::Before},
                           {"last", queries::PageRequest::Step::Last}};
        for (const Step &st : steps) {
            SCOPED_TRACE("query " + std::to_string(number) + " (" + e->sortKey.toStdString() + ")" +
                         condition.toStdString() + ", " + st.name);
            queries::PageRequest r;
            r.step = st.step;
            r.anchor = anchorOf(*e);
            const queries::KeyStatement k = queries::keyPageStatement(db, *g, *e, condition, r, 30);
            ASSERT_FALSE(k.sql.isEmpty()) << "a sort key the list cannot page by";
            check(planLines(db, k.sql, k.params).join(QLatin1Char('\n')));
        }
    };
    int keyed = 0;
    for (const int number : queries::Catalogue::instance().numbers()) {
        const queries::Entry *e = queries::Catalogue::instance().find(number);
        if (!e || e->sortKey.isEmpty())
            continue;
        ++keyed;
        checkPlans(number, QString(), [&](const QString &text) {
            if (pg) {
                EXPECT_FALSE(text.contains(QLatin1String("Sort"))) << text.toStdString();
                EXPECT_TRUE(text.contains(QLatin1String("Index"))) << text.toStdString();
            } else {
                EXPECT_FALSE(text.contains(QLatin1String("TEMP B-TREE"))) << text.toStdString();
            }
        });
    }
    // The lists whose client always names a column that leads an index of their own: the
    // pages walk that index, not the key's index past every other row (PostgreSQL kept
    // the rows of one value of a plain index in no order of the key).
    const struct {
        int number;
        const char *condition;
        const char *index;
    } led[] = {{62, " a.customerid=5", "aa_integraldetail_companykey"}};
    for (const auto &l : led)
        checkPlans(l.number, QString::fromLatin1(l.condition), [&](const QString &text) {
            EXPECT_TRUE(text.contains(QLatin1String(l.index))) << text.toStdString();
            EXPECT_FALSE(text.contains(QLatin1String(pg ? "Sort" : "TEMP B-TREE"))) << text.toStdString();
        });
    if (pg)
        for (const QString &setting : planner)
            db.exec("reset " + setting);
    // The customers, manufacturers and logistics lists, devices, the operation log and
    // the repair and installation order lists.
    EXPECT_GE(keyed, 8);
}

// The desks' 今日业务 and 本月业务 compare the order's date text with the server's
// date: the list shows the orders of the server's day and month, midnight and month
// ends included, and its count and pages read the date index (the planner told to
// avoid full scans).
TEST_P(ListPagingTest, TheDesksPeriodsShowTheServersDayAndReadTheDateIndex)
{
    fx->clock().set(QDateTime(QDate(2026, 12, 31), QTime(15, 0)));
    for (const char *at : {"2026-11-30 23:59:59", "2026-12-01 00:00:00", "2026-12-30 23:59:59", "2026-12-31 00:00:00",
                           "2026-12-31 23:59:59", "2027-01-01 00:00:00"})
        acc().exec("insert into is_install (billcode, billdate) values ('AZ', ?)", {QString::fromLatin1(at)});
    acc().exec("insert into is_install (billcode) values ('AZ')");
    const QString today = QStringLiteral(" convert(varchar,a.billdate,23)=convert(varchar,getdate(),23)");
    const QString month = QStringLiteral(" convert(varchar(7),a.billdate,120)=convert(varchar(7),getdate(),120)");
    EXPECT_EQ(shownCount(75, today), 2);
    EXPECT_EQ(shownCount(75, month), 4);

    db::Connection &db = acc();
    const bool pg = db.dialect().isPostgres();
    if (pg)
        db.exec("set enable_seqscan = off");
    auto g = gatecache::forConnection(db);
    const gate::ScopedNow now(QDateTime(QDate(2026, 12, 31), QTime(15, 0)));
    for (const int number : {75, 89}) {
        for (const QString &condition : {today, month}) {
            SCOPED_TRACE("query " + std::to_string(number) + condition.toStdString());
            const queries::Entry e = queries::forOperator(*queries::Catalogue::instance().find(number), 1);
            queries::PageRequest last;
            last.step = queries::PageRequest::Step::Last;
            const queries::KeyStatement page = queries::keyPageStatement(db, *g, e, condition, last, 30);
            const queries::Statement s = queries::build(e, *g, 0, condition);
            // The condition has no parameters; the page's statement may bind its limit.
            ASSERT_TRUE(s.params.isEmpty());
            for (const auto &[sql, params] : {std::pair(s.count, s.params), std::pair(page.sql, page.params)}) {
                const QString text = planLines(db, sql, params).join(QLatin1Char('\n'));
                EXPECT_TRUE(text.contains(QLatin1String("_datekey")) &&
                            text.contains(pg ? QLatin1String("Index Cond") : QLatin1String("(billdate>")))
                    << text.toStdString() << "\n"
                    << sql.toStdString();
            }
        }
    }
    if (pg)
        db.exec("reset enable_seqscan");
}

TEST_P(ListPagingTest, EveryWriterChangesTheCountAListShows)
{
    // Generic writes: the work types.
    EXPECT_EQ(shownCount(20, QString()), 0);
    ASSERT_EQ(simple(AA_Insert1, {"aa_worktype", "name", "'上门'", "name='上门'", "名称", "worktypeid"}).status, S_OK_);
    EXPECT_EQ(shownCount(20, QString()), 1);
    ASSERT_EQ(simple(AA_Delete1, {"aa_worktype", "name='上门'"}).status, S_OK_);
    EXPECT_EQ(shownCount(20, QString()), 0);

    // The stock ledger: a first move into a store makes its stock row.
    const qint64 store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
    const qint64 goods =
        acc().insert("insert into aa_goods (name, fullname, tablecode) values ('空调', '空调', 'K1')", {}, "goodsid");
    const qint64 rows = shownCount(100, QString());
    {
        db::Transaction tx(acc());
        stock::Ledger l(acc(), {-1, true, QDateTime(QDate(2024, 6, 1), QTime(10, 0))});
        ASSERT_EQ(l.post({.family = 9, .kind = 1, .billId = 1, .rowId = 1, .goodsId = goods, .storeId = store,
                          .qty = Decimal::parse(QStringLiteral("10")), .price = Decimal::parse(QStringLiteral("5"))}),
                  QString());
        tx.commit();
    }
    EXPECT_EQ(shownCount(100, QString()), rows + 1);

    // The service engine: a repair order checked moves from the list of state 2 to 3.
    const qint64 customer = acc().insert("insert into aa_company (name) values ('客户甲')", {}, "companyid");
    const qint64 order = acc().insert("insert into rp_repair (billcode, billstate, customerid) values ('WX1', 2, ?)",
                                      {customer}, "repairid");
    EXPECT_EQ(shownCount(89, QStringLiteral("a.billstate=3")), 0);
    const Answer step = call(ISRP_EditBill, {texts({"1", "0", QString::number(order), "", "1", "23"}), QVariant()});
    ASSERT_EQ(step.status, S_OK_) << step.result.value(0).toStdString();
    EXPECT_EQ(shownCount(89, QStringLiteral("a.billstate=3")), 1);
    EXPECT_EQ(shownCount(89, QStringLiteral("a.billstate=2")), 0);
}

// A condition may call a database function that reads tables of its own (an open
// item's reference numbers, read from its source bill): a write to those tables changes
// the list's count and its pages as a write to the list's own table does.
TEST_P(ListPagingTest, ACountFollowsTheTablesThatTheConditionsFunctionsRead)
{
    const qint64 customer = acc().insert("insert into aa_company (name) values ('客户甲')", {}, "companyid");
    const qint64 order = acc().insert("insert into rp_repair (billcode, billstate, customerid) values ('WX1', 2, ?)",
                                      {customer}, "repairid");
    acc().exec("insert into ac_counteract (billtype, chargetype, billcode, companyid, referbillid, totalamount, "
               "warndate) values (0, 11, 'WX1', ?, ?, 100, '2024-01-01 00:00:00')",
               {customer, order});
    const QString byInvoice = QStringLiteral("aa_getqueryspecial(a.chargetype,0,a.referbillid) like '%FP-7%'");
    EXPECT_EQ(shownCount(151, byInvoice), 0);
    ASSERT_EQ(listCall(151, byInvoice, 1).status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.rows.size(), 0);
    acc().exec("update rp_repair set invoiceno = 'FP-7' where repairid = ?", {order});
    EXPECT_EQ(shownCount(151, byInvoice), 1);
    ASSERT_EQ(listCall(151, byInvoice, 1).status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.rows.size(), 1);
}

TEST_P(ListPagingTest, APageBeforeItsCountEndsAtAKeptCountOnlyWhileItHolds)
{
    // A page asked for alone stops at a count kept for the same list; a write makes
    // that count stale and the page reads on again.
    acc().exec("update xt_accountset set pagecount = 4");
    auto add = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            acc().exec("insert into aa_worktype (name, remark) values (?, ?)",
                       {QStringLiteral("工种%1").arg(i), i % 2 ? QStringLiteral("选") : QStringLiteral("否")});
    };
    add(0, 7);
    const QString chosen = QStringLiteral("a.remark='选'");
    auto pageRows = [&](int page) {
        const Answer a = listCall(20, chosen, 1, 0, QString(), page);
        EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join(QLatin1Char('\n')).toStdString();
        return fx->session().queryClt.rows.size();
    };
    struct Step {
        const char *what;
        int from, to; // the work types written before the step
        qint64 count;
        qsizetype page1, page2;
    } steps[] = {{"before any count", 0, 0, 3, 3, 0},
                 {"the count kept", 0, 0, 3, 3, 0},
                 {"after four more", 7, 15, 7, 4, 3},
                 {"the new count kept", 0, 0, 7, 4, 3}};
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        add(st.from, st.to);
        EXPECT_EQ(pageRows(1), st.page1);
        EXPECT_EQ(pageRows(2), st.page2);
        EXPECT_EQ(shownCount(20, chosen), st.count);
        EXPECT_EQ(pageRows(1), st.page1);
        EXPECT_EQ(pageRows(2), st.page2);
    }
}

TEST_P(ListPagingTest, ACountIsNeverAnsweredToAnotherScope)
{
    const qint64 customer = acc().insert("insert into aa_company (name) values ('客户甲')", {}, "companyid");
    const qint64 mine = operatorWith({"2700202"}), theirs = operatorWith({"2700202"});
    for (const auto &[code, salesman] : {std::pair{"WX1", mine}, {"WX2", mine}, {"WX3", theirs}})
        acc().exec("insert into rp_repair (billcode, billstate, customerid, salesmanid) values (?, 0, ?, ?)",
                   {QString::fromLatin1(code), customer, salesman});
    struct Case {
        const char *who;
        qint64 staff;
        bool administrator;
        qint64 count;
    } cases[] = {{"his own", mine, false, 2}, {"the other's", theirs, false, 1}, {"all", 1, true, 3},
                 {"his own again", mine, false, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        actAs(c.staff, c.administrator);
        EXPECT_EQ(shownCount(89, QString()), c.count);
        // Nor does another scope's kept count cut his page short.
        ASSERT_EQ(listCall(89, QString(), 1).status, S_OK_);
        EXPECT_EQ(fx->session().queryClt.rows.size(), c.count);
    }
    actAs(1, true);
}

// Rows enough that a jump into the middle lies past the depth from which a jump seeks
// from the list's kept boundaries.
constexpr int kLongList = 40000;

// Adds n rows to a table in one statement: `select` names the values over i, 1 to n.
void addRows(db::Connection &db, const QString &table, const QString &columns, const QString &select, int n,
             const QVariantList &params = {})
{
    db.exec(QStringLiteral("insert into %1 (%2) with recursive n(i) as (select 1 union all select i + 1 from n "
                           "where i < %3) select %4 from n")
                .arg(table, columns)
                .arg(n)
                .arg(select),
            params);
}

// The virtual machine steps SQLite has run for the connection's statements since the
// last call (each statement's count is reset as it is read); 0 on PostgreSQL.
qint64 stepsSinceLast(db::Connection &db)
{
    const QVariant h = db.raw().driver()->handle();
    if (qstrcmp(h.typeName(), "sqlite3*") != 0)
        return 0;
    sqlite3 *handle = *static_cast<sqlite3 *const *>(h.constData());
    qint64 steps = 0;
    for (sqlite3_stmt *st = sqlite3_next_stmt(handle, nullptr); st; st = sqlite3_next_stmt(handle, st))
        steps += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
    return steps;
}

// A next page read by the sort key seeks the index from the row the client saw, also
// where the list's condition bounds the key's column itself (a customer list's
// "a.companyid>1"): deep in the list it answers the rows after that row, and SQLite
// runs no more steps for it than near the list's start.
TEST_P(ListPagingTest, ANextPageDeepInAListSeeksFromItsKeyWhateverTheConditionBounds)
{
    addRows(acc(), QStringLiteral("xt_oplog"), QStringLiteral("billid, logflag, opid, opdate, opcontent"),
            QStringLiteral("i, 0, 1, ?, 'x'"), kLongList, {QDateTime(QDate(2024, 1, 1), QTime(8, 0))});
    auto g = gatecache::forConnection(acc());
    const queries::Entry e = logList("a.oplogid");
    const QString condition = QStringLiteral("a.oplogid>1 and a.logflag=0");
    const QList<qint64> all = idsOf(queries::run(acc(), *g, e, false, 0, 1, condition, 0).rows);
    ASSERT_EQ(all.size(), kLongList - 1);
    auto nextAfter = [&](int position, qint64 *steps) {
        queries::PageRequest r;
        r.step = queries::PageRequest::Step::After;
        r.count = queries::PageRequest::Count::Later;
        r.anchor = QStringLiteral("[%1]").arg(all[position]);
        (void)stepsSinceLast(acc());
        const QList<qint64> ids = idsOf(queries::run(acc(), *g, e, 0, condition, 100, r).rows);
        *steps = stepsSinceLast(acc());
        return ids;
    };
    qint64 near = 0, deep = 0;
    EXPECT_EQ(nextAfter(99, &near), all.mid(100, 100));
    EXPECT_EQ(nextAfter(kLongList - 1000, &deep), all.mid(kLongList - 999, 100));
    EXPECT_LE(deep, 2 * near + 100) << "near the start " << near << " steps, deep " << deep;
}

// A first page that holds the whole list (a search finding a few rows) keeps its count:
// the same search again ends its page at the last matching row instead of reading the
// rest of a long table, until a write makes the count stale.
TEST_P(ListPagingTest, ASearchFindingAFewRowsKeepsItsCountForTheSameSearchAgain)
{
    addRows(acc(), QStringLiteral("xt_oplog"), QStringLiteral("billid, logflag, opid, opdate, opcontent"),
            QStringLiteral("i, 0, 1, ?, 'x'"), kLongList, {QDateTime(QDate(2024, 1, 1), QTime(8, 0))});
    auto g = gatecache::forConnection(acc());
    const queries::Entry e = logList("a.oplogid");
    const QString condition = QStringLiteral("a.billid<=3");
    auto search = [&](qint64 *steps) {
        queries::PageRequest r;
        r.count = queries::PageRequest::Count::Later;
        (void)stepsSinceLast(acc());
        const queries::Page p = queries::run(acc(), *g, e, 0, condition, 30, r);
        *steps = stepsSinceLast(acc());
        EXPECT_TRUE(p.counted);
        EXPECT_EQ(p.recordCount, p.rows.rows.size());
        return p.rows.rows.size();
    };
    qint64 first = 0, again = 0, afterWrite = 0;
    EXPECT_EQ(search(&first), 3);
    EXPECT_EQ(search(&again), 3);
    acc().exec("insert into xt_oplog (billid, logflag, opid, opcontent) values (2, 0, 1, 'y')");
    EXPECT_EQ(search(&afterWrite), 4);
    if (GetParam() == db::Backend::SQLite) {
        EXPECT_LT(again * 100, first) << "the same search again read the whole table";
        EXPECT_GT(afterWrite * 10, first) << "a stale count cut the search after a write short";
    }
}

// A search typed so long that its condition passes what the gate reads is refused as
// the clerk's to shorten, with that message, no rows and no error-log line, whether the
// list asks for a page, its counts or all its rows; a condition of just that length
// still runs.
TEST_P(ListPagingTest, AConditionLongerThanTheGateReadsIsRefusedWithAMessage)
{
    const int limit = gatecache::forConnection(acc())->limits().maxLength;
    const QString head = QStringLiteral(" a.name <> '");
    const auto condition = [&](int length) {
        return head + QString(length - head.size() - 1, QChar(u'长')) + QLatin1Char('\'');
    };
    ASSERT_EQ(condition(limit).size(), limit);
    const auto unpaged = [&](const QString &c) { return simple(AA_Query, {"0", "0", "35", "1", c}); };
    const auto paged = [&](const QString &c) { return listCall(35, c, 1); };
    const auto counts = [&](const QString &c) { return listCall(35, c, 2); };
    for (const auto &[what, ask] :
         {std::pair<const char *, std::function<Answer(const QString &)>>{"all rows", unpaged},
          {"a page", paged},
          {"the counts", counts}}) {
        SCOPED_TRACE(what);
        fx->session().queryClt = RowPacket();
        const int before = logLines();
        const Answer refused = ask(condition(limit + 1));
        EXPECT_EQ(refused.status, E_FAIL_);
        EXPECT_EQ(refused.result.value(0), QStringLiteral("查询条件太长，请缩短后重试！"));
        EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
        EXPECT_EQ(logLines(), before) << fx->errorLogLines().join(QLatin1Char('\n')).toStdString();
        const Answer run = ask(condition(limit));
        EXPECT_EQ(run.status, S_OK_) << fx->errorLogLines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(logLines(), before);
    }
}

// A jump by offset deep into a long list seeks from its kept boundaries and answers
// exactly the rows the offset gives: at and around the boundaries, where runs of equal
// sort values straddle them, for keys that run one way and keys that mix directions.
// The second deep jump while the tables are unchanged keeps them; PostgreSQL keeps none
// and walks.
TEST_P(ListPagingTest, AJumpDeepIntoALongListAnswersTheRowsOfItsOffset)
{
    const qint64 keeps = acc().dialect().isPostgres() ? 0 : 1;
    // Runs of 700 equal times and three flags: every boundary falls inside a run.
    addRows(acc(), QStringLiteral("xt_oplog"), QStringLiteral("billid, logflag, opid, opdate, opcontent"),
            QStringLiteral("i, i % 3, 1, ?, 'x'"), kLongList, {QDateTime(QDate(2024, 1, 1), QTime(8, 0))});
    acc().exec("update xt_oplog set opdate = ? where billid % 2 = 1", {QDateTime(QDate(2024, 1, 2), QTime(8, 0))});
    acc().exec("update xt_oplog set opdate = ? where billid % 57 < 10", {QDateTime(QDate(2024, 1, 3), QTime(9, 0))});
    auto g = gatecache::forConnection(acc());
    struct Jump {
        int size;   // rows a page
        int offset; // of the page's first row, a multiple of size
    } const jumps[] = {
        {1, 16 * 1024 - 1}, {1, 16 * 1024}, {1, 18 * 1024 - 1}, {1, 18 * 1024}, {1, 18 * 1024 + 1},
        {100, 20400},       {1000, 20000},  {1024, 19 * 1024},  {7, 7 * 2926},  {30, 30 * 780},
    };
    for (const char *key : {"a.opdate, a.oplogid", "a.logflag, a.opdate desc, a.oplogid"}) {
        SCOPED_TRACE(key);
        const queries::Entry e = logList(key);
        const QList<qint64> all = idsOf(queries::run(acc(), *g, e, false, 0, 1, QString(), 0).rows);
        ASSERT_EQ(all.size(), kLongList);
        EXPECT_EQ(queries::keptBoundaries(acc(), *g, e, QString()), 0);
        queries::PageRequest count;
        count.count = queries::PageRequest::Count::Only;
        EXPECT_EQ(queries::run(acc(), *g, e, 0, QString(), 100, count).recordCount, kLongList);
        EXPECT_EQ(queries::keptBoundaries(acc(), *g, e, QString()), 0) << "a count keeps none";
        queries::PageRequest deep;
        deep.page = kLongList / 2 / 100;
        deep.count = queries::PageRequest::Count::Later;
        for (int jump = 1; jump <= 2; ++jump) {
            EXPECT_EQ(idsOf(queries::run(acc(), *g, e, 0, QString(), 100, deep).rows),
                      all.mid((deep.page - 1) * 100, 100));
            EXPECT_EQ(queries::keptBoundaries(acc(), *g, e, QString()), jump == 1 ? 0 : keeps * kLongList / 1024)
                << "after deep jump " << jump;
        }
        for (const Jump &j : jumps) {
            SCOPED_TRACE("offset " + std::to_string(j.offset) + ", " + std::to_string(j.size) + " a page");
            queries::PageRequest r;
            r.page = j.offset / j.size + 1;
            r.count = queries::PageRequest::Count::Later;
            EXPECT_EQ(idsOf(queries::run(acc(), *g, e, 0, QString(), j.size, r).rows), all.mid(j.offset, j.size));
        }
        // A condition is a list of its own, with boundaries of its own: its first deep
        // jump walks, its second keeps them.
        const QString flagged = QStringLiteral("a.billid<>5");
        const QList<qint64> some = idsOf(queries::run(acc(), *g, e, false, 0, 1, flagged, 0).rows);
        queries::PageRequest r;
        r.page = int(some.size() / 2 / 10);
        EXPECT_EQ(idsOf(queries::run(acc(), *g, e, 0, flagged, 10, r).rows), some.mid((r.page - 1) * 10, 10));
        EXPECT_EQ(queries::keptBoundaries(acc(), *g, e, flagged), 0);
        EXPECT_EQ(idsOf(queries::run(acc(), *g, e, 0, flagged, 10, r).rows), some.mid((r.page - 1) * 10, 10));
        EXPECT_EQ(queries::keptBoundaries(acc(), *g, e, flagged), keeps * some.size() / 1024);
        EXPECT_EQ(idsOf(queries::run(acc(), *g, e, 0, flagged, 10, r).rows), some.mid((r.page - 1) * 10, 10));
    }
}

// Lines without a time stand last among the lines of their flag in a list by flag and
// time descending, inside the list rather than at an end, and none of them at a kept
// boundary: a jump deep into the list still answers the rows of its offset, those lines
// included, however often it is repeated.
TEST_P(ListPagingTest, AJumpAcrossLinesWithoutASortValueAnswersTheRowsOfItsOffset)
{
    addRows(acc(), QStringLiteral("xt_oplog"), QStringLiteral("billid, logflag, opid, opdate, opcontent"),
            QStringLiteral("i, case when i > 20000 then 1 else 0 end, 1, ?, 'x'"), kLongList,
            {QDateTime(QDate(2024, 1, 1), QTime(8, 0))});
    acc().exec("update xt_oplog set opdate = null where billid <= 10");
    auto g = gatecache::forConnection(acc());
    const queries::Entry e = logList("a.logflag, a.opdate desc, a.oplogid");
    const QList<qint64> all = idsOf(queries::run(acc(), *g, e, false, 0, 1, QString(), 0).rows);
    ASSERT_EQ(all.size(), kLongList);
    queries::PageRequest r;
    r.page = 19980 / 30 + 1; // rows 19980 to 20009: the last timed lines of flag 0, its lines without a time, flag 1's
    r.count = queries::PageRequest::Count::Later;
    for (int jump = 1; jump <= 3; ++jump)
        EXPECT_EQ(idsOf(queries::run(acc(), *g, e, 0, QString(), 30, r).rows), all.mid(19980, 30)) << "jump " << jump;
}

// The boundaries of a list are let go at the first write to a table the list reads,
// by a generic write as by the service engine, and a jump after it answers the list as
// it now is; an operator kept to his own orders never seeks from another's.
TEST_P(ListPagingTest, ABoundaryIsNeverUsedAfterAWriteNorForAnotherScope)
{
    const qint64 keeps = acc().dialect().isPostgres() ? 0 : 1;
    const qint64 customer = acc().insert("insert into aa_company (name) values ('客户甲')", {}, "companyid");
    const qint64 mine = operatorWith({"2700202"}), theirs = operatorWith({"2700202"});
    const QDateTime early(QDate(2024, 3, 1), QTime(8, 0)), late(QDate(2024, 3, 2), QTime(8, 0));
    for (const qint64 salesman : {mine, theirs})
        addRows(acc(), QStringLiteral("rp_repair"),
                QStringLiteral("billcode, billdate, billstate, customerid, salesmanid"),
                QStringLiteral("'WX', ?, 2, ?, ?"), kLongList, {late, customer, salesman});
    acc().exec("update rp_repair set billdate = ? where repairid % 3 = 0", {early});
    acc().exec("update xt_accountset set pagecount = 100");
    const queries::Entry *list = queries::Catalogue::instance().find(89);
    auto g = gatecache::forConnection(acc());
    // The orders a salesman's list shows, in its order.
    auto ordersOf = [&](qint64 salesman) {
        QList<qint64> out;
        for (const auto &row : acc()
                                   .query("select repairid from rp_repair where salesmanid = ? "
                                          "order by billdate desc, repairid desc",
                                          {salesman})
                                   .rows)
            out << row.value(0).toLongLong();
        return out;
    };
    auto keptFor = [&](qint64 salesman) {
        const queries::Viewer v = queries::viewerOf(acc(), *list, salesman, false, {QStringLiteral("2700202")});
        return queries::keptBoundaries(acc(), *g, queries::forOperator(*list, v), QString(), salesman);
    };
    // His list's page in the middle, jumped to as the page box does.
    auto middle = [&](qint64 salesman) {
        actAs(salesman);
        const int page = kLongList / 2 / 100;
        const Answer a = listCall(89, QString(), 1, 0, QString(), page);
        EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join(QLatin1Char('\n')).toStdString();
        QList<qint64> ids;
        const RowPacket &rows = fx->session().queryClt;
        for (int r = 0; r < rows.rows.size(); ++r)
            ids << rows.value(r, "repairid").toLongLong();
        EXPECT_EQ(ids, ordersOf(salesman).mid((page - 1) * 100, 100));
    };
    actAs(mine);
    EXPECT_EQ(shownCount(89, QString()), kLongList);
    EXPECT_EQ(keptFor(mine), 0) << "a count keeps none";
    middle(mine);
    EXPECT_EQ(keptFor(mine), 0) << "the first deep jump walks";
    middle(mine);
    EXPECT_EQ(keptFor(mine), keeps * kLongList / 1024);
    EXPECT_EQ(keptFor(theirs), 0) << "his boundaries are his alone";
    middle(theirs);
    EXPECT_EQ(keptFor(theirs), 0) << "another's jumps are not his";
    middle(theirs);
    EXPECT_EQ(keptFor(theirs), keeps * kLongList / 1024);

    // The generic write changes the cancelled order's note, the engine steps another.
    const qint64 first = ordersOf(mine).first(), second = ordersOf(mine).last();
    const qint64 reason = acc().insert("insert into aa_cancel (name) values ('改约')", {}, "cancelid");
    acc().exec("update rp_repair set cancelid = ? where repairid = ?", {reason, first});
    struct Write {
        const char *by;
        std::function<void()> write;
    } const writes[] = {
        {"a generic write",
         [&] {
             actAs(1, true);
             const QString row = QStringLiteral("repairid=%1").arg(first);
             ASSERT_EQ(simple(AA_Update1, {"rp_repair", "uncomment='x'", row, "repairid<0", row, "0"}).status, S_OK_)
                 << fx->errorLogLines().join(QLatin1Char('\n')).toStdString();
         }},
        {"the service engine",
         [&] {
             actAs(1, true);
             const Answer step =
                 call(ISRP_EditBill, {texts({"1", "0", QString::number(second), "", "1", "23"}), QVariant()});
             ASSERT_EQ(step.status, S_OK_) << step.result.value(0).toStdString();
         }},
        {"rows added before the middle",
         [&] {
             addRows(acc(), QStringLiteral("rp_repair"),
                     QStringLiteral("billcode, billdate, billstate, customerid, salesmanid"),
                     QStringLiteral("'WX', ?, 2, ?, ?"), 150, {late.addDays(1), customer, mine});
         }},
    };
    for (const Write &w : writes) {
        SCOPED_TRACE(w.by);
        for (const qint64 salesman : {mine, theirs}) {
            middle(salesman);
            middle(salesman);
            EXPECT_EQ(keptFor(salesman) > 0, keeps == 1);
        }
        w.write();
        EXPECT_EQ(keptFor(mine), 0);
        EXPECT_EQ(keptFor(theirs), 0);
        middle(mine);
        middle(theirs);
        EXPECT_EQ(keptFor(mine), 0) << "a write forgets the jumps before it";
    }
    actAs(1, true);
}

TEST_P(ListPagingTest, ABatchUpdateChangesAllMarkedRowsOrNone)
{
    const qint64 brand = acc().insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    QStringList keys;
    for (const char *name : {"KFR-1", "KFR-2", "KFR-3"})
        keys << QString::number(acc().insert("insert into aa_repairmodal (name) values (?)",
                                             {QString::fromLatin1(name)}, "repairmodalid"));
    auto batch = [&](const QString &set, const QString &dup, const QString &rows) {
        return simple(AA_Update1, {"aa_repairmodal", set, "", dup, "", "0", "", "", "", "", rows});
    };
    auto withBrand = [&] { return count("select count(*) from aa_repairmodal where brandid = ?", {brand}); };

    ASSERT_EQ(batch(QStringLiteral(" brandid=%1").arg(brand), " repairmodalid<0", keys.mid(0, 2).join(',')).status, S_OK_);
    EXPECT_EQ(withBrand(), 2) << "the rows named, no other";

    // Each row's duplicate test sees the others: a name one row already holds is a
    // duplicate for the rest.
    const int lines = logLines();
    const Answer dup = batch(" name='KFR-9'", " name='KFR-1'", keys.join(','));
    EXPECT_EQ(dup.status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from aa_repairmodal where name = 'KFR-9'"), 0) << "none of them";
    EXPECT_EQ(logLines(), lines);
    // The test of the row that holds the name alone passes.
    EXPECT_EQ(batch(" infoamount=5", " name='KFR-1'", keys.first()).status, S_OK_);

    struct Refused {
        const char *what;
        QStringList request;
    } refused[] = {
        {"keys that are not numbers", {"aa_repairmodal", " infoamount=9", "", "", "", "0", "", "", "", "", "1,x"}},
        {"a condition beside the keys", {"aa_repairmodal", " infoamount=9", "", "", "1=1", "0", "", "", "", "", keys[0]}},
        {"a table the client may not change", {"xt_authority", " name='y'", "", "", "", "0", "", "", "", "", "1"}},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(simple(AA_Update1, r.request).status, E_FAIL_);
    }
    EXPECT_EQ(count("select count(*) from aa_repairmodal where infoamount = 9"), 0);
    EXPECT_TRUE(simple(AA_Update1, {"aa_repairmodal", " infoamount=9", "", "", "", "1", "1", "1", "1", "t", keys[0]}).fault)
        << "a batch writes no log line";
}

// The page before page 2 is the list's first page whatever was written ahead of the
// row the client saw since (the client offers no page before page 1): lines added
// ahead of it show, and lines removed ahead of it leave no empty or short page 1.
TEST_P(ListPagingTest, ThePageBeforePageTwoIsTheListsStart)
{
    auto g = gatecache::forConnection(acc());
    const queries::Entry e = logList("a.opdate, a.oplogid");
    const QDateTime morning(QDate(2024, 1, 2), QTime(8, 0));
    struct Case {
        const char *what;
        const char *write; // between page 2 and the page before it
    } const cases[] = {
        {"a line added ahead", "insert into xt_oplog (billid, logflag, opid, opdate, opcontent) "
                               "values (99, 0, 1, '2024-01-01 08:00:00', 'y')"},
        {"the first page's lines removed", "delete from xt_oplog where billid < 3"},
        {"nothing written", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        acc().exec("delete from xt_oplog");
        for (int i = 0; i < 9; ++i)
            acc().exec("insert into xt_oplog (billid, logflag, opid, opdate, opcontent) values (?, 0, 1, ?, 'x')",
                       {i, morning.addSecs(60 * i)});
        queries::PageRequest r;
        r.page = 2;
        r.step = queries::PageRequest::Step::After;
        r.anchor = queries::run(acc(), *g, e, 0, QString(), 3, {}).lastKey;
        const queries::Page second = queries::run(acc(), *g, e, 0, QString(), 3, r);
        if (c.write)
            acc().exec(QString::fromLatin1(c.write));
        r.page = 1;
        r.step = queries::PageRequest::Step::Before;
        r.anchor = second.firstKey;
        const QList<qint64> all = idsOf(queries::run(acc(), *g, e, false, 0, 1, QString(), 0).rows);
        EXPECT_EQ(idsOf(queries::run(acc(), *g, e, 0, QString(), 3, r).rows), all.mid(0, 3));
    }
}

// The last page of a list read by number (no sort key, or a sort column that holds null)
// is the list's last page as it stands, whatever page the client took for the last one
// by the count it was given before lines were written or removed.
TEST_P(ListPagingTest, TheLastPageByNumberIsTheListsOwnLastPage)
{
    auto g = gatecache::forConnection(acc());
    queries::Entry unkeyed = logList("a.oplogid");
    unkeyed.sortKey.clear();
    struct Case {
        const char *what;
        queries::Entry entry;
        bool undated; // one line without a date: the sort key holds null
        int askedPage;
    } const cases[] = {
        {"no sort key, the list shrank", unkeyed, false, 5},
        {"no sort key, the list grew", unkeyed, false, 2},
        {"a sort column holding null, the list shrank", logList("a.opdate, a.oplogid"), true, 5},
        {"a sort column holding null, the list grew", logList("a.opdate, a.oplogid"), true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        acc().exec("delete from xt_oplog");
        for (int i = 0; i < 7; ++i)
            acc().exec("insert into xt_oplog (billid, logflag, opid, opdate, opcontent) values (?, 0, 1, ?, 'x')",
                       {i, c.undated && i == 3 ? QVariant() : QVariant(QDateTime(QDate(2024, 1, 1), QTime(8, i)))});
        const QList<qint64> all = idsOf(queries::run(acc(), *g, c.entry, false, 0, 1, QString(), 0).rows);
        queries::PageRequest r;
        r.page = c.askedPage;
        r.step = queries::PageRequest::Step::Last;
        r.count = queries::PageRequest::Count::Later;
        const queries::Page p = queries::run(acc(), *g, c.entry, 0, QString(), 3, r);
        EXPECT_EQ(p.pageCount, 3);
        EXPECT_EQ(idsOf(p.rows), all.mid(6));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ListPagingTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });

} // namespace
