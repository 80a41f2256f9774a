// SPDX-License-Identifier: GPL-3.0-or-later
// The bill lists across the areas as the program links them, against a real server: a
// bill audited and un-audited from its list shows the state as the list's query names it
// (单据状态), as 刷新 would, without the list being read again; a step the clerk
// declines leaves the row as it was.
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "frametest.h"

#include <QComboBox>
#include <QMessageBox>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace frametest;

namespace {

class ListStates : public AreaFormTest {};

} // namespace

// Each case walks one bill through 0, 1 and back to 0 and compares the same row of the open list
// after each step. The test never triggers a refresh, so a changed value must come from the step
// itself.
TEST_P(ListStates, AStepInTheListShowsTheStateAsTheListsQueryNamesIt)
{
    // Both customer and provider are 1, so this one id can fill customerid in the sales order and
    // providerid in the two purchase bills.
    const qint64 customer =
        add("insert into aa_company (name, customer, provider) values ('王五', 1, 1)", {}, "companyid");
    const qint64 goods =
        add("insert into aa_goods (tablecode, name, sprice) values ('K1', '空调', 100)", {}, "goodsid");
    const qint64 depot = store("一仓");
    // header takes one bound value, the company, and rows takes three in the order bill, goods,
    // store. The table name is cut out of header further down, so it must stay the third word
    // there.
    struct Case {
        const char *formClass, *key, *header, *rows;
    };
    const Case cases[] = {
        {"TForm_SS_Order_Query1", "orderid",
         "insert into ss_order (billcode, billdate, customerid, billstate) values ('XD1', '2024-06-01 00:00:00', ?, 0)",
         "insert into ss_orderdetail (orderid, goodsid, storeid, qty, oldprice, disc, newprice, notqty) "
         "values (?, ?, ?, 2, 100, 1, 100, 2)"},
        {"TForm_PP_Order_Query1", "orderid",
         "insert into pp_order (billcode, billdate, providerid, billstate) values ('CD1', '2024-06-01 00:00:00', ?, 0)",
         "insert into pp_orderdetail (orderid, goodsid, storeid, qty, oldprice, disc, newprice, notqty) "
         "values (?, ?, ?, 2, 100, 1, 100, 2)"},
        {"TForm_PP_Purchase_Query1", "purchaseid",
         "insert into pp_purchase (billcode, billdate, billtype, providerid, billstate) "
         "values ('CG1', '2024-06-01 00:00:00', 0, ?, 0)",
         "insert into pp_purchasedetail (purchaseid, goodsid, storeid, qty, oldprice, disc, newprice, amount, "
         "goodsamount) values (?, ?, ?, 2, 100, 1, 100, 200, 200)"},
    };
    // A failed ASSERT ends the whole test, so the cases after it do not run; the trace names the
    // form that failed.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formClass);
        const qint64 id = add(c.header, {customer}, c.key);
        server->exec(c.rows, {id, goods, depot});
        auto list = open<frames::PagedList>(QString::fromLatin1(c.formClass));
        ASSERT_TRUE(list);
        auto *range = list->findChild<QComboBox *>("ComboBox2");
        ASSERT_TRUE(range);
        range->setCurrentIndex(range->count() - 1); // 全部业务
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is
        // sent by hand.
        emit range->activated(range->count() - 1);
        RowSet &rows = list->rows();
        ASSERT_TRUE(rows.locate(QString::fromLatin1(c.key), id));
        // The index is taken once and read after every step, so the bill has to keep its place in
        // the list.
        const int row = rows.currentRow();
        ASSERT_EQ(rows.value(row, u"by_billstate").toString().toStdString(), "未审核");

        // The answer is queued before the trigger because the question comes up while the command
        // runs.
        h.answers.push_back(QMessageBox::No);
        trigger(list.get(), "audit");
        EXPECT_EQ(rows.value(row, u"by_billstate").toString().toStdString(), "未审核") << "declined";

        h.clear();
        h.answers.push_back(QMessageBox::Yes);
        trigger(list.get(), "audit");
        // The database is asked first, which tells a step that failed on the server from a row
        // that was not brought up to date. For "insert into ss_order (billcode, ...", section 2
        // counted from 0 is ss_order.
        ASSERT_EQ(count(QStringLiteral("select billstate from %1 where %2 = ?")
                            .arg(QString::fromLatin1(c.header).section(' ', 2, 2), QString::fromLatin1(c.key)),
                        {id}),
                  1)
            << h.texts().join('|').toStdString();
        EXPECT_EQ(rows.value(row, u"billstate").toInt(), 1);
        EXPECT_EQ(rows.value(row, u"by_billstate").toString().toStdString(), "已审核");
        // 审核人 and 审核时间 as the server stamped them.
        const QString table = QString::fromLatin1(c.header).section(' ', 2, 2);
        // The expected name is looked up through the bill's own empid, so no operator's name is
        // fixed here.
        EXPECT_EQ(rows.value(row, u"by_emp").toString(),
                  server
                      ->scalar(QStringLiteral("select s.name from %1 a join aa_staff s on s.staffid = a.empid "
                                              "where a.%2 = ?")
                                   .arg(table, QString::fromLatin1(c.key)),
                               {id})
                      .toString());
        EXPECT_FALSE(rows.value(row, u"empdate").isNull());
        EXPECT_TRUE(enabled(list.get(), "unaudit"));

        h.clear();
        h.answers.push_back(QMessageBox::Yes);
        trigger(list.get(), "unaudit");
        EXPECT_EQ(rows.value(row, u"billstate").toInt(), 0) << h.texts().join('|').toStdString();
        EXPECT_EQ(rows.value(row, u"by_billstate").toString().toStdString(), "未审核");
        // An un-audited bill names no auditor; toString gives an empty string for null as well.
        EXPECT_TRUE(rows.value(row, u"by_emp").toString().isEmpty());
        EXPECT_TRUE(enabled(list.get(), "audit"));
    }
}

VENDREL_LIVE_BACKENDS(ListStates);
