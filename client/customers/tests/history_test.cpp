// SPDX-License-Identifier: GPL-3.0-or-later
// The customer history against a real server on both backends: each tab asks its own
// query for the customer, again on every visit; a double click names the detail view
// of the row's area.
#include "client/common/clientcontext.h"
#include "client/customers/history.h"
#include "customertest.h"
#include "server/core/testing/serverfixture.h"

#include <QTabWidget>

using namespace customertest;
using vendrel::client::customers::CustomerHistory;
using vendrel::client::customers::historyDetail;
using vendrel::client::customers::historyTabs;

namespace {

class History : public CustomerFormTest {};

TEST_P(History, EveryTabAsksItsQueryForTheCustomerOnEveryVisit)
{
    const qint64 a = customer("K1", "甲", "balance", {12.5});
    const qint64 b = customer("K2", "乙");
    device(a, "MINE");
    device(b, "OTHER");
    auto w = make<CustomerHistory>("TForm_AA_CustomerHistory", {{"CustomerId", a}});
    ASSERT_TRUE(w);
    w->show();
    EXPECT_EQ(column(w->rows(0), "sn1"), QStringList{"MINE"});
    auto *pages = w->findChild<QTabWidget *>("PageControl1");
    pages->setCurrentIndex(5);
    ASSERT_EQ(w->rows(5).rowCount(), 1);
    EXPECT_EQ(w->rows(5).value(0, u"balance").toDouble(), 12.5);
    // A device added meanwhile shows on the next visit of the tab.
    device(a, "LATER");
    pages->setCurrentIndex(0);
    EXPECT_EQ(w->rows(0).rowCount(), 2);
    // The orders' and bills' tabs answer the customer's (none here), without a message.
    for (int tab : {1, 2, 3, 4, 6}) {
        pages->setCurrentIndex(tab);
        EXPECT_TRUE(w->rows(tab).isEmpty()) << tab;
    }
    EXPECT_TRUE(h.shown.isEmpty());
    // 历史事务 lists his jobs (the service desk's query 125), newest first, and no other
    // customer's.
    const qint64 type = server->insert("insert into aa_jobtype (name) values ('投诉')", {}, "jobtypeid");
    const auto job = [&](const QString &code, qint64 customer, const QString &date, int state) {
        server->exec("insert into oa_jobdetail (billcode, billdate, billstate, customerid, jobtypeid, linkman) "
                     "values (?, ?, ?, ?, ?, ?)",
                     {code, date, state, customer, type, "联系人" + code});
    };
    job("SW-1", a, "2024-03-01 09:00:00", 2);
    job("SW-2", a, "2024-03-02 09:00:00", 0);
    job("SW-3", b, "2024-03-05 09:00:00", 0);
    pages->setCurrentIndex(0);
    pages->setCurrentIndex(6); // visited again: asked again
    for (const QString &line : server->fixture().errorLogLines())
        EXPECT_FALSE(line.contains("0-125")) << line.toStdString();
    EXPECT_EQ(column(w->rows(6), "billcode"), (QStringList{"SW-2", "SW-1"}));
    EXPECT_EQ(column(w->rows(6), "by_jobtype"), (QStringList{"投诉", "投诉"}));
    EXPECT_EQ(column(w->rows(6), "by_billstate"), (QStringList{"已登记", "已审核"}));
    EXPECT_EQ(column(w->rows(6), "by_customer"), (QStringList{"甲", "甲"}));
    EXPECT_TRUE(h.shown.isEmpty());
    // An empty grid's double click opens nothing.
    w->openDetail(1);
    EXPECT_TRUE(h.shown.isEmpty());
}

// The order and bill tabs list each of the customer's orders and bills once, newest
// first (the sales bills oldest first, as the sales list has them), none of another
// customer's; an operator who sees only his own business sees his own of them.
TEST_P(History, TheOrdersAndBillsOfTheCustomerOnceEachWithinTheOperatorsScope)
{
    const qint64 a = customer("K1", "甲");
    const qint64 b = customer("K2", "乙");
    loginOperator({"2700202"}, "业务员甲");
    const qint64 me = clientContext().currentStaffId();
    const qint64 other = server->insert("insert into aa_staff (tablecode, name) values ('Y9', '别人')", {}, "staffid");
    struct Kind {
        int tab;
        const char *table, *code;
    };
    const Kind kinds[] = {
        {1, "rp_repair", "WX"}, {2, "is_install", "AZ"}, {3, "ex_express", "PS"}, {4, "ss_sale", "XS"}};
    for (const Kind &k : kinds) {
        const QString sql =
            QStringLiteral("insert into %1 (billcode, billdate, customerid, salesmanid%2) values "
                           "(?, ?, ?, ?%3)")
                .arg(QLatin1String(k.table), k.tab == 4 ? QStringLiteral(", typeflag, billtype, billstate") : QString(),
                     k.tab == 4 ? QStringLiteral(", 0, 0, 0") : QString());
        const QString c = QString::fromLatin1(k.code);
        server->exec(sql, {c + "-1", "2024-03-01 09:00:00", a, me});
        server->exec(sql, {c + "-2", "2024-03-02 09:00:00", a, other});
        server->exec(sql, {c + "-3", "2024-03-03 09:00:00", a, me});
        server->exec(sql, {c + "-9", "2024-03-04 09:00:00", b, me});
    }
    auto w = make<CustomerHistory>("TForm_AA_CustomerHistory", {{"CustomerId", a}});
    ASSERT_TRUE(w);
    w->show();
    auto *pages = w->findChild<QTabWidget *>("PageControl1");
    for (const Kind &k : kinds) {
        pages->setCurrentIndex(k.tab);
        const QString c = QString::fromLatin1(k.code);
        const QStringList own = k.tab == 4 ? QStringList{c + "-1", c + "-3"} : QStringList{c + "-3", c + "-1"};
        EXPECT_EQ(column(w->rows(k.tab), "billcode"), own) << k.table;
    }
    EXPECT_TRUE(h.shown.isEmpty()) << h.last().toStdString();
}

TEST(HistoryDetail, DoubleClickNamesTheDetailViewOfTheRowsArea)
{
    RowSet rows;
    RowPacket p;
    p.fields = {{"saleid", FieldType::Integer}, {"typeflag", FieldType::Integer}, {"repairid", FieldType::Integer},
                {"installid", FieldType::Integer}, {"expressid", FieldType::Integer}};
    p.rows = {{7, 0, 3, 4, 5}, {8, 1, 3, 4, 5}};
    rows.load(p);
    struct Case {
        int tab, row;
        const char *form;
        qint64 id;
    };
    const Case cases[] = {{1, 0, "TForm_RP_Detail", 3},      {2, 0, "TForm_IS_Detail", 4},
                          {3, 0, "TForm_EX_Detail", 5},      {4, 0, "TForm_SS_Sale1_Edit1", 7},
                          {4, 1, "TForm_SS_Sale2_Edit1", 8}, {0, 0, "", 0},
                          {5, 0, "", 0}};
    for (const Case &c : cases) {
        const auto d = historyDetail(c.tab, rows, c.row);
        EXPECT_EQ(d.formClass, QString(c.form)) << c.tab;
        if (!*c.form)
            continue;
        // Every order and bill of the history opens through the bill arguments, shown only.
        const vendrel::client::frames::BillOpening b = vendrel::client::frames::billOpening(d.args);
        EXPECT_EQ(b.id, c.id) << c.tab;
        EXPECT_TRUE(b.viewOnly) << c.tab;
    }
    EXPECT_EQ(historyTabs().size(), 7);
}

VENDREL_LIVE_BACKENDS(History);

} // namespace
