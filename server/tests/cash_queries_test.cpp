// SPDX-License-Identifier: GPL-3.0-or-later
// The partner-account queries on both backends: the open items (58) and the due list
// (151) within the operator's scope whatever condition the client sends, the due
// list's hidden sides, the kind captions, the reference numbers of an item's source
// (aa_getqueryspecial) and the partner list's print (803).
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class CashQueriesTest : public MethodTest {
protected:
    qint64 m_source = 0; // one item per source and kind
    QString log() const { return fx->errorLogLines().join('\n'); }

    // One column of a query's rows for a condition, in the query's order.
    QStringList list(int number, const QString &condition, const QString &field = QStringLiteral("billcode"))
    {
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(number), "1", condition}), QVariant()}, 1);
        EXPECT_EQ(a.status, S_OK_) << condition.toStdString() << "\n" << log().toStdString();
        QStringList out;
        const RowPacket &rows = fx->session().queryClt;
        const int col = rows.fieldIndex(field);
        for (const auto &r : rows.rows)
            out << r.value(col).toString();
        return out;
    }
    qint64 staff(const QString &code, qint64 department = 0)
    {
        // Each may log in: a member who may not acts with no rights.
        return acc().insert("insert into aa_staff (tablecode, name, departmentid, loginflag) values (?, ?, ?, 1)",
                            {code, code, department > 0 ? QVariant(department) : QVariant()}, "staffid");
    }
    qint64 partner(const QString &code, qint64 salesman = 0)
    {
        return acc().insert("insert into aa_company (tablecode, name, customer, salesmanid) values (?, ?, 1, ?)",
                            {code, code, salesman > 0 ? QVariant(salesman) : QVariant()}, "companyid");
    }
    qint64 item(qint64 company, int side, int kind, const QString &code, qint64 maker, qint64 source = 0,
                const QString &warndate = QStringLiteral("2026-03-10"))
    {
        return acc().insert("insert into ac_counteract (billtype, chargetype, billcode, billdate, companyid, referbillid, "
                            "totalamount, referamount, warndate, opid) values (?, ?, ?, '2026-03-01', ?, ?, 100, 0, ?, ?)",
                            {side, kind, code, company, source > 0 ? source : qint64(1000) + ++m_source, QDate::fromString(warndate, Qt::ISODate), maker}, "counteractid");
    }
};

// An operator holding 2700202 sees the items he made, one bound to a department the
// items of partners whose salesman works there, an administrator every item; whatever
// the client's condition asks for.
TEST_P(CashQueriesTest, OpenItemsAndDueListKeepTheOperatorsScope)
{
    const qint64 east = acc().insert("insert into aa_department (name) values ('东')", {}, "departmentid");
    const qint64 west = acc().insert("insert into aa_department (name) values ('西')", {}, "departmentid");
    const qint64 eastSeller = staff("S1", east);
    const qint64 westSeller = staff("S2", west);
    const qint64 own = operatorWith({"2700202"});
    const qint64 bound = operatorWith({});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, east});
    const qint64 k1 = partner("K1", eastSeller);
    const qint64 k2 = partner("K2", westSeller);
    item(k1, 0, 3, "east-by-own", own);
    item(k2, 0, 3, "west-by-own", own);
    item(k1, 0, 11, "east-by-admin", 1);
    item(k2, 1, 21, "west-by-admin", 1);

    struct Case {
        qint64 who;
        bool administrator;
        QStringList codes;
    };
    const Case cases[] = {
        {own, false, {"east-by-own", "west-by-own"}},
        {bound, false, {"east-by-own", "east-by-admin"}},
        {1, true, {"east-by-own", "west-by-own", "east-by-admin", "west-by-admin"}},
    };
    for (const QString &condition : {QStringLiteral(" 1=1"), QStringLiteral(" a.opid>0 or 1=1"),
                                     QStringLiteral(" a.companyid in (%1, %2)").arg(k1).arg(k2)}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(condition.toStdString() + " / " + std::to_string(c.who));
            actAs(c.who, c.administrator);
            QStringList items = list(58, condition);
            items.sort();
            QStringList expected = c.codes;
            expected.sort();
            EXPECT_EQ(items, expected);
            QStringList due = list(151, condition);
            due.sort();
            EXPECT_EQ(due, expected);
        }
    }
}

// The open items' outstanding amount (total less referred) is the decimal it is on both
// backends: SQLite subtracts binary fractions, 0.3 less 0.1 made 0.19999999999999998.
TEST_P(CashQueriesTest, OutstandingAmountsOfOpenItemsAreExactDecimals)
{
    const qint64 k = partner("K1");
    const qint64 whole = item(k, 0, 3, "whole", 1);
    const qint64 cents = item(k, 0, 3, "cents", 1);
    acc().exec("update ac_counteract set totalamount = 130, referamount = 0 where counteractid = ?", {whole});
    acc().exec("update ac_counteract set totalamount = 0.3, referamount = 0.1 where counteractid = ?", {cents});
    const Answer a = call(AA_Query, {texts({"0", "0", "58", "1", " 1=1"}), QVariant()}, 1);
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    const std::optional<RowPacket> sent = RowPacket::fromCbor(fx->session().queryClt.toCbor());
    ASSERT_TRUE(sent.has_value());
    QMap<QString, double> outstanding;
    for (int r = 0; r < sent->rows.size(); ++r)
        outstanding[sent->value(r, QStringLiteral("billcode")).toString()] =
            sent->value(r, QStringLiteral("by_shouldamount")).toDouble();
    EXPECT_EQ(outstanding.value(QStringLiteral("whole")), 130.0);
    EXPECT_EQ(outstanding.value(QStringLiteral("cents")), 0.2);
}

// The due list a page at a time by reminder date: the page alone, the next page after
// its last row, and the counts with the footer sums over every item of the operator's
// scope (not the page's, and to the cent on SQLite too), whatever the client's condition.
TEST_P(CashQueriesTest, TheDueListPagesAndSumsEveryItemOfTheOperatorsScope)
{
    const qint64 own = operatorWith({"2700202"});
    const qint64 k = partner("K1");
    struct Item {
        const char *code;
        qint64 maker;
        const char *warndate;
        double total, settled;
    };
    for (const Item &i : {Item{"d1", own, "2026-03-01", 0.1, 0}, Item{"d2", 1, "2026-03-02", 0.2, 0.05},
                          Item{"d3", own, "2026-03-03", 100, 40}, Item{"d4", 1, "2026-03-04", 7, 0},
                          Item{"d5", own, "2026-03-05", 0.2, 0.1}}) {
        const qint64 id = item(k, 0, 3, QString::fromLatin1(i.code), i.maker, 0, QString::fromLatin1(i.warndate));
        acc().exec("update ac_counteract set totalamount = ?, referamount = ? where counteractid = ?",
                   {i.total, i.settled, id});
    }
    acc().exec("update xt_accountset set pagecount = 2");
    auto listCall = [&](int count, int step, const QString &key, int page, const QString &condition) {
        return simple(AA_Query, {"1", "0", "151", QString::number(page), condition, "", "", QString::number(count),
                                 QString::number(step), key});
    };
    auto codes = [&] {
        QStringList out;
        const RowPacket &rows = fx->session().queryClt;
        for (int r = 0; r < rows.rows.size(); ++r)
            out << rows.value(r, "billcode").toString();
        return out;
    };
    struct Case {
        qint64 who;
        bool administrator;
        QStringList first, second;
        const char *records, *total, *settled, *open;
    };
    const Case cases[] = {
        {1, true, {"d1", "d2"}, {"d3", "d4"}, "5", "107.5", "40.15", "67.35"},
        {own, false, {"d1", "d3"}, {"d5"}, "3", "100.3", "40.1", "60.2"},
    };
    for (const QString &condition : {QStringLiteral(" a.billtype=0"), QStringLiteral(" a.billtype=0 or 1=1")}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(condition.toStdString() + " / " + std::to_string(c.who));
            actAs(c.who, c.administrator);
            Answer a = listCall(1, 0, QString(), 1, condition);
            ASSERT_EQ(a.status, S_OK_) << log().toStdString();
            EXPECT_EQ(codes(), c.first);
            a = listCall(1, 1, a.result.value(3), 2, condition);
            ASSERT_EQ(a.status, S_OK_) << log().toStdString();
            EXPECT_EQ(codes(), c.second);
            a = listCall(2, 0, QString(), 1, condition);
            ASSERT_EQ(a.status, S_OK_) << log().toStdString();
            EXPECT_EQ(a.result.value(1), QString::fromLatin1(c.records));
            const QJsonObject sums = QJsonDocument::fromJson(a.result.value(4).toUtf8()).object();
            EXPECT_EQ(QString::number(sums.value("totalamount").toDouble(), 'g', 15), c.total);
            EXPECT_EQ(QString::number(sums.value("referamount").toDouble(), 'g', 15), c.settled);
            EXPECT_EQ(QString::number(sums.value("by_shouldamount").toDouble(), 'g', 15), c.open);
        }
    }
    // A list with no footer sums answers none; over no rows the sums are 0.
    actAs(1, true);
    EXPECT_EQ(simple(AA_Query, {"1", "0", "58", "1", "", "", "", "2", "0", ""}).result.value(4), QString());
    const Answer none = listCall(2, 0, QString(), 1, " a.billtype=5");
    EXPECT_EQ(QJsonDocument::fromJson(none.result.value(4).toUtf8()).object().value("totalamount").toDouble(-1), 0.0);
}

// The due list's items are those due by the server's day, whatever the hour: its
// reminder date (its day, whatever time it holds) on or before that day plus the
// settings' days ahead, open, not audited, not written off, of the side asked; a page of
// any size walks them all once, and what it leaves open of each item is what the
// receivables query shows of that item.
TEST_P(CashQueriesTest, TheDueListHoldsTheItemsDueByTheServersDay)
{
    const qint64 k = partner("K1");
    struct Item {
        const char *code;
        int side;
        const char *warndate; // empty: none
        double settled;
        int state, baddebt;
    };
    const Item items[] = {
        {"long ago", 0, "2025-01-01 00:00:00", 0, 0, 0},
        {"yesterday", 0, "2026-06-19 23:59:59", 30, 0, 0},
        {"today", 0, "2026-06-20 00:00:00", 0.01, 0, 0},
        {"today late", 0, "2026-06-20 23:59:59", 0, 0, 0},
        {"in 7 days", 0, "2026-06-27 18:00:00", 0, 0, 0},
        {"in 8 days", 0, "2026-06-28 00:00:00", 0, 0, 0},
        {"no date", 0, "", 0, 0, 0},
        {"settled", 0, "2026-06-01 00:00:00", 100, 1, 0},
        {"audited", 0, "2026-06-01 00:00:00", 0, 1, 0},
        {"written off", 0, "2026-06-01 00:00:00", 0, 0, 1},
        {"payable", 1, "2026-06-01 00:00:00", 0, 0, 0},
    };
    for (const Item &i : items) {
        const qint64 id = item(k, i.side, i.side == 0 ? 3 : 21, QString::fromLatin1(i.code), 1);
        acc().exec("update ac_counteract set warndate = ?, referamount = ?, billstate = ?, baddebt = ? "
                   "where counteractid = ?",
                   {*i.warndate
                        ? QVariant(QDateTime::fromString(QString::fromLatin1(i.warndate), "yyyy-MM-dd HH:mm:ss"))
                        : QVariant(),
                    i.settled, i.state, i.baddebt, id});
    }
    auto due = [&](int count, int step, const QString &key, int page) {
        return simple(AA_Query, {"1", "0", "151", QString::number(page), " a.billtype=0", "due", "",
                                 QString::number(count), QString::number(step), key});
    };
    auto codes = [&] {
        QStringList out;
        const RowPacket &rows = fx->session().queryClt;
        for (int r = 0; r < rows.rows.size(); ++r)
            out << rows.value(r, "billcode").toString();
        return out;
    };
    const QStringList dueIn0 = {"long ago", "yesterday", "today", "today late"};
    const QStringList dueIn7 = dueIn0 + QStringList{"in 7 days"};
    const struct {
        QTime at;
        int ahead;
        QStringList listed;
    } cases[] = {{QTime(0, 0), 0, dueIn0},
                 {QTime(23, 59, 59), 0, dueIn0},
                 {QTime(0, 0), 7, dueIn7},
                 {QTime(23, 59, 59), 7, dueIn7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at.toString().toStdString() + " ahead " + std::to_string(c.ahead));
        acc().exec("update xt_accountset set chargeahead = ?", {c.ahead});
        fx->clock().set(QDateTime(QDate(2026, 6, 20), c.at));
        for (const int size : {1, 2, 3, 100}) {
            SCOPED_TRACE(size);
            acc().exec("update xt_accountset set pagecount = ?", {size});
            QStringList walked;
            QString key;
            const Answer counted = due(2, 0, QString(), 1);
            ASSERT_EQ(counted.status, S_OK_) << log().toStdString();
            EXPECT_EQ(counted.result.value(1), QString::number(c.listed.size())) << "the records counted";
            for (int page = 1; page <= 10; ++page) {
                const Answer a = due(1, page == 1 ? 0 : 1, key, page);
                ASSERT_EQ(a.status, S_OK_) << log().toStdString();
                walked << codes();
                key = a.result.value(3);
                if (codes().size() < size)
                    break;
            }
            EXPECT_EQ(walked.join(" / ").toStdString(), c.listed.join(" / ").toStdString());
        }
    }
    // Each listed item leaves open what the receivables query shows open of it.
    const RowPacket dueRows = [&] {
        acc().exec("update xt_accountset set pagecount = 100");
        EXPECT_EQ(due(1, 0, QString(), 1).status, S_OK_);
        return fx->session().queryClt;
    }();
    ASSERT_EQ(dueRows.rows.size(), dueIn7.size());
    for (int r = 0; r < dueRows.rows.size(); ++r) {
        const QString id = dueRows.value(r, "counteractid").toString();
        SCOPED_TRACE(dueRows.value(r, "billcode").toString().toStdString());
        EXPECT_EQ(list(58, " a.counteractid=" + id, "by_shouldamount"),
                  QStringList{dueRows.value(r, "by_shouldamount").toString()});
    }
}

// Under 2701502 a non-administrator's due list holds no receivables, under 2701602 no
// payables; an administrator's holds both.
// The settlement rows of a cash bill (45) show only for the bills of the operator's scope
// (46's): under 2700202 the bills whose salesman he is, bound to departments theirs.
TEST_P(CashQueriesTest, SettlementRowsKeepTheBillListsScope)
{
    const qint64 east = acc().insert("insert into aa_department (name) values ('东')", {}, "departmentid");
    const qint64 own = staff("S1"), bound = staff("S2"), other = staff("S3");
    for (const auto &[who, codes] : {std::pair{own, QStringLiteral("2700202")}, std::pair{bound, QString()}}) {
        const qint64 group = acc().insert("insert into xt_authority (name, sysflag) values (?, 0)",
                                          {QStringLiteral("G%1").arg(who)}, "authorityid");
        if (!codes.isEmpty())
            acc().exec("insert into xt_authoritydetail (authorityid, tablecode) values (?, ?)", {group, codes});
        acc().exec("insert into aa_staffauthority (staffid, authorityid) values (?, ?)", {who, group});
    }
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, east});
    const qint64 company = partner("C1");
    const auto bill = [&](const char *code, qint64 salesman, qint64 department) {
        const qint64 cash = acc().insert("insert into ac_cash (billcode, salesmanid, departmentid) values (?, ?, ?)",
                                         {QString::fromLatin1(code), salesman > 0 ? QVariant(salesman) : QVariant(),
                                          department > 0 ? QVariant(department) : QVariant()},
                                         "cashid");
        const qint64 it = item(company, 0, 3, QStringLiteral("I") + QString::fromLatin1(code), other);
        acc().exec("insert into ac_cashdetail (cashid, counteractid, amount) values (?, ?, 10)", {cash, it});
        return cash;
    };
    const qint64 mine = bill("K1", own, 0), eastern = bill("K2", other, east), foreign = bill("K3", other, 0);
    struct Case {
        qint64 who;
        bool administrator;
        QStringList rows;
    };
    const QString all = QStringLiteral(" a.cashid in (%1,%2,%3)").arg(mine).arg(eastern).arg(foreign);
    for (const Case &c : {Case{1, true, {"IK1", "IK2", "IK3"}}, Case{own, false, {"IK1"}}, Case{bound, false, {"IK2"}},
                          Case{other, false, {"IK1", "IK2", "IK3"}}}) {
        SCOPED_TRACE(c.who);
        fx->session().operatorId = c.who;
        fx->session().isAdministrator = c.administrator;
        EXPECT_EQ(list(45, all, QStringLiteral("by_billcode")), c.rows);
    }
    fx->session().operatorId = 1;
    fx->session().isAdministrator = true;
}

TEST_P(CashQueriesTest, DueListHidesTheSidesOfTheRestrictions)
{
    const qint64 k = partner("K1");
    item(k, 0, 3, "receivable", 1);
    item(k, 1, 21, "payable", 1);
    struct Case {
        QStringList codes;
        bool administrator;
        QStringList rows;
    };
    const Case cases[] = {
        {{}, false, {"receivable", "payable"}},
        {{"2701502"}, false, {"payable"}},
        {{"2701602"}, false, {"receivable"}},
        {{"2701502", "2701602"}, false, {}},
        {{"2701502", "2701602"}, true, {"receivable", "payable"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codes.join(',').toStdString() + (c.administrator ? " admin" : ""));
        actAs(operatorWith(c.codes), c.administrator);
        EXPECT_EQ(list(151, " a.billtype in (0, 1)"), c.rows);
    }
}

// An item written off as a bad debt is owed no more: it leaves the due list, its footer
// sums and the navigation page's count as it leaves the partner's figures, whatever the
// client's condition, and comes back when the write-off is taken back.
TEST_P(CashQueriesTest, WrittenOffItemsLeaveTheDueListAndItsReminder)
{
    const qint64 k = partner("K1");
    item(k, 0, 11, "kept", 1);
    const qint64 bad = item(k, 0, 3, "bad", 1);
    item(k, 1, 21, "payable", 1);
    acc().exec("update aa_company set ar = 200, ap = 100, balance = 100 where companyid = ?", {k});
    fx->clock().set(QDateTime(QDate(2026, 3, 12), QTime(9, 0)));
    // The due list's condition as the navigation page's link sends it.
    const QString due = QStringLiteral(" a.billtype=0 and a.billstate=0 and a.totalamount>a.referamount and "
                                       "((datediff(d,convert(varchar,getdate(),23),a.warndate) between 0 and 0) or "
                                       "(datediff(d,convert(varchar,getdate(),23),a.warndate)<0))");
    struct Shown {
        QStringList codes;
        QString open;
        qint64 reminders;
    };
    const auto shown = [&] {
        Shown out;
        out.codes = list(151, due);
        const Answer page = simple(AA_Query, {"1", "0", "151", "1", due, "", "", "2", "0", ""});
        EXPECT_EQ(page.status, S_OK_) << log().toStdString();
        out.open = QString::number(
            QJsonDocument::fromJson(page.result.value(4).toUtf8()).object().value("by_shouldamount").toDouble(), 'g',
            15);
        EXPECT_EQ(call(RE_AllReport, {texts({"100", "0", "", "", "", "", ""})}).status, S_OK_) << log().toStdString();
        const RowPacket &row = fx->session().queryClt;
        out.reminders = row.rows.value(0).value(row.fieldIndex(QStringLiteral("ReceivDue"))).toLongLong();
        return out;
    };
    Shown s = shown();
    EXPECT_EQ(s.codes, (QStringList{"kept", "bad"}));
    EXPECT_EQ(s.open, "200");
    EXPECT_EQ(s.reminders, 2);

    ASSERT_EQ(simple(AA_BaddebtAnnul, {"0", "0", QString::number(bad), ""}).status, S_OK_) << log().toStdString();
    s = shown();
    EXPECT_EQ(s.codes, QStringList{"kept"});
    EXPECT_EQ(s.open, "100");
    EXPECT_EQ(s.reminders, 1);
    EXPECT_EQ(list(151, " 1=1"), (QStringList{"kept", "payable"})) << "whatever the condition";
    EXPECT_EQ(list(151, " a.baddebt=1"), QStringList());
    EXPECT_EQ(list(58, " a.baddebt=1"), QStringList{"bad"}) << "the bad-debt list still has it";

    ASSERT_EQ(simple(AA_BaddebtAnnul, {"1", "0", QString::number(bad), ""}).status, S_OK_) << log().toStdString();
    s = shown();
    EXPECT_EQ(s.codes, (QStringList{"kept", "bad"}));
    EXPECT_EQ(s.reminders, 2);
}

// The kinds' captions, by side.
TEST_P(CashQueriesTest, ItemsNameTheirSourceKinds)
{
    const qint64 k = partner("K1");
    item(k, 0, 0, "r0", 1);
    item(k, 0, 11, "r11", 1);
    item(k, 1, 20, "p20", 1);
    item(k, 1, 29, "p29", 1);
    item(k, 1, 99, "p99", 1);
    EXPECT_EQ(list(58, " a.companyid=" + QString::number(k), "by_billtype"),
              (QStringList{"预付款", "维修收费", "预收款", "返厂费", ""}));
}

// aa_getqueryspecial finds an item by its source's reference numbers: a cash bill's
// invoice, cheque and document numbers, an order's own and shop numbers; empty for a
// kind without numbers or a source that is gone.
TEST_P(CashQueriesTest, ItemsAreFoundByTheirSourcesReferenceNumbers)
{
    const qint64 k = partner("K1");
    const qint64 cash = acc().insert("insert into ac_cash (billcode, invoiceno, checkno, docno) values "
                                     "('SK1', 'FP-77', null, 'DOC-5')",
                                     {}, "cashid");
    const qint64 repair = acc().insert("insert into rp_repair (billcode, myno, shopno) values ('WX1', 'MY-1', 'SH-9')",
                                       {}, "repairid");
    item(k, 0, 0, "cash", 1, cash);
    item(k, 1, 28, "repair", 1, repair);
    item(k, 0, 8, "opening", 1, cash);
    item(k, 0, 0, "gone", 1, 999999);
    struct Case {
        QString text;
        QStringList codes;
    };
    const Case cases[] = {
        {"FP-77", {"cash"}}, {"DOC-5", {"cash"}}, {"SH-9", {"repair"}}, {"MY-1", {"repair"}}, {"SK1", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(list(58, " dbo.aa_getqueryspecial(a.chargetype,0,a.referbillid) like '%" + c.text + "%'"), c.codes);
    }
    EXPECT_EQ(list(58, " aa_getqueryspecial(a.chargetype,0,a.referbillid)=''"), (QStringList{"opening", "gone"}));
    // The source is the item's own: a typed or computed key would read the numbers of a
    // bill the item does not name, one question at a time, whatever the operator's scope.
    for (const QString &source : {QString::number(cash), QStringLiteral("a.referbillid+0"),
                                  QStringLiteral("(select max(cashid) from ac_cash)")}) {
        SCOPED_TRACE(source.toStdString());
        const Answer a = call(
            AA_Query,
            {texts({"0", "0", "58", "1", " aa_getqueryspecial(0,0," + source + ") like '%FP-77%'"}), QVariant()}, 1);
        EXPECT_NE(a.status, S_OK_);
        EXPECT_TRUE(log().contains("argument 3 of aa_getqueryspecial must be a column")) << log().toStdString();
    }
}

// 803: the partners of the list's condition, each with its open items (not written off,
// not audited, not settled) within the operator's scope; only for 2300606.
TEST_P(CashQueriesTest, PartnerPrintListsThePartnersWithTheirOpenItems)
{
    const qint64 k1 = partner("K1");
    const qint64 k2 = partner("K2");
    partner("K3");
    acc().exec("update aa_company set ar = 100 where companyid in (?, ?)", {k1, k2});
    const qint64 maker = operatorWith({"2300606", "2700202"});
    item(k1, 0, 3, "A", maker);
    item(k1, 1, 21, "B", 1);
    const qint64 off = item(k1, 0, 3, "written-off", maker);
    acc().exec("update ac_counteract set baddebt = 1 where counteractid = ?", {off});
    const auto printed = [&]() {
        QStringList out;
        const Answer a =
            call(PR_Print, {texts({"3", "803", "0", "0", " (a.balance<>0 or a.ar<>0 or a.ap<>0)", "1", ""})}, -1);
        if (a.status != S_OK_)
            return QStringList{QStringLiteral("refused")};
        const RowPacket &rows = fx->session().queryClt;
        for (const auto &r : rows.rows)
            out << r.value(rows.fieldIndex(QStringLiteral("tablecode"))).toString() + ":" +
                       r.value(rows.fieldIndex(QStringLiteral("billcode"))).toString();
        return out;
    };
    EXPECT_EQ(printed(), (QStringList{"K1:A", "K1:B", "K2:"}));
    // The columns of the query form's partner list, then the item's.
    QStringList fields;
    for (const FieldDesc &f : fx->session().queryClt.fields)
        fields << f.name.toLower();
    EXPECT_EQ(fields, (QStringList{"tablecode", "name", "linkman", "phone", "mobile", "fax", "ar", "ap", "balance",
                                   "by_billtype", "billcode", "by_op", "billdate", "totalamount", "referamount",
                                   "by_shouldamount", "warndate", "remark"}));
    // A bounded print gets the first rows in the list's order; the condition narrows
    // the partners; one the gate refuses fails the print with one error-log line.
    const auto rowsOf = [&](const QString &condition, const QString &bound) {
        QStringList request{"3", "803", "0", "0", condition, "1", ""};
        if (!bound.isNull())
            request << bound;
        QStringList out;
        if (call(PR_Print, {texts(request)}, -1).status != S_OK_)
            return QStringList{QStringLiteral("failed")};
        const RowPacket &rows = fx->session().queryClt;
        for (const auto &r : rows.rows)
            out << r.value(rows.fieldIndex(QStringLiteral("tablecode"))).toString() + ":" +
                       r.value(rows.fieldIndex(QStringLiteral("billcode"))).toString();
        return out;
    };
    const QString open = QStringLiteral(" (a.balance<>0 or a.ar<>0 or a.ap<>0)");
    EXPECT_EQ(rowsOf(open, "2"), (QStringList{"K1:A", "K1:B"}));
    EXPECT_EQ(rowsOf(open, "0"), QStringList{});
    EXPECT_EQ(rowsOf(open, "x"), (QStringList{"K1:A", "K1:B", "K2:"}));
    EXPECT_EQ(rowsOf(QStringLiteral(" (a.balance<>0 or a.ar<>0 or a.ap<>0) and a.tablecode like '%2%'"), QString()),
              QStringList{"K2:"});
    const qsizetype lines = fx->errorLogLines().size();
    EXPECT_EQ(rowsOf(open + QStringLiteral(" union select * from sm_staff"), QString()), QStringList{"failed"});
    EXPECT_EQ(fx->errorLogLines().size(), lines + 1) << log().toStdString();
    actAs(maker);
    EXPECT_EQ(printed(), (QStringList{"K1:A", "K2:"})) << "his own items only";
    // Bound to a department, he prints every listed partner with only the items of the
    // partners whose salesman works there.
    const qint64 east = acc().insert("insert into aa_department (name) values ('东')", {}, "departmentid");
    const qint64 seller = staff("S1", east);
    acc().exec("update aa_company set salesmanid = ? where companyid = ?", {seller, k2});
    item(k2, 0, 3, "C", 1);
    const qint64 bound = operatorWith({"2300606"});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, east});
    actAs(bound);
    EXPECT_EQ(printed(), (QStringList{"K1:", "K2:C"})) << log().toStdString();
    actAs(operatorWith({"2300602"}));
    EXPECT_EQ(printed(), QStringList{"refused"});
}

INSTANTIATE_TEST_SUITE_P(Backends, CashQueriesTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
