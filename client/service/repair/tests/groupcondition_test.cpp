// SPDX-License-Identifier: GPL-3.0-or-later
// The advanced repair and delivery queries against a real server on both backends: the
// condition each criterion adds, a bill state (and type) fixed by the caller, typed
// quotes, % and _ matched literally, the delivery goods criteria holding for one row,
// and the conditions as queries 89 and 61 run them.
#include "client/common/clock.h"
#include "client/frames/querydesk.h"
#include "client/service/repair/groupcondition.h"
#include "repairtest.h"

#include <QDateEdit>
#include <QDialog>

using namespace repairtest;
using vendrel::client::repair::GroupCondition;

namespace {

// The default range runs from the first of this month up to, but not including, the next day. That
// gives the '2026-12-01' and '2026-12-18' in the expected texts.
const QDate kToday(2026, 12, 17);

class AdvancedQuery : public RepairFormTest {
protected:
    std::unique_ptr<GroupCondition> dialog(const QVariantMap &args = {})
    {
        return make<GroupCondition>("TForm_RP_GroupCondition", args, true);
    }
    // Clears every criterion.
    static void clearAll(GroupCondition *d)
    {
        // The date range that is ticked at the start goes too, which leaves just the key
        // condition, a.repairid>0 or a.expressid>0. A case that skips this call keeps the month in
        // its text.
        for (QCheckBox *b : d->findChildren<QCheckBox *>())
            b->setChecked(false);
    }
    static void choose(GroupCondition *d, const char *list, const QString &text)
    {
        auto *box = d->findChild<QComboBox *>(QString::fromLatin1(list));
        // A fatal assertion needs a function returning void and leaves this helper alone, not the
        // test that called it.
        ASSERT_NE(box, nullptr) << list;
        // findText() answers -1 for a text the list does not hold, and index -1 selects nothing. A
        // wrong item name therefore shows up as a missing fragment in the condition.
        box->setCurrentIndex(box->findText(text));
    }

private:
    // A member, so the clock is held before a test body opens its first dialog and until the
    // fixture is destroyed. The expected dates depend on it.
    ClockStandsStill m_clock{kToday};
};

TEST_P(AdvancedQuery, EachCriterionAddsItsFragment)
{
    // The server draws the id, so the expected text below is built from it. The row has to exist
    // before the dialogs open, as the technician list is chosen from by name.
    const qint64 technician = server->insert(
        "insert into aa_staff (tablecode, name, useflag, technician) values ('T1', '李四', 0, 1)", {}, "staffid");
    struct Case {
        const char *what;
        std::function<void(GroupCondition *)> set;
        QString expected;
    };
    const Case cases[] = {
        {"nothing changed: this month's orders", [](GroupCondition *) {},
         " a.repairid>0 and (a.billdate>='2026-12-01' and a.billdate<'2026-12-18')"},
        {"every box cleared", clearAll, " a.repairid>0"},
        {"customer with a quote, in both places",
         [](GroupCondition *d) {
             clearAll(d);
             tick(d, "CheckBox7", true);
             // The quote is doubled for the SQL text, and the one entry is looked for in two
             // columns, joined by "or" inside brackets so that it still combines with the other
             // criteria.
             type(d, "Edit1", "ab'c");
         },
         " a.repairid>0 and (b.name like '%ab''c%' escape '\\' or b.namecode like '%ab''c%' escape '\\')"},
        {"typed % and _ match themselves",
         [](GroupCondition *d) {
             clearAll(d);
             tick(d, "CheckBox18", true);
             // Both wildcards get a backslash, so 5%_ becomes 5\%\_ in the SQL; the C++ literal
             // doubles each backslash. The escape clause names the character, so both backends
             // read it alike.
             type(d, "Edit4", "5%_");
         },
         " a.repairid>0 and (a.linkman like '%5\\%\\_%' escape '\\')"},
        {"a ticked text criterion left empty adds nothing",
         [](GroupCondition *d) {
             clearAll(d);
             tick(d, "CheckBox3", true);
         },
         " a.repairid>0"},
        {"technician with the empty item adds nothing",
         [](GroupCondition *d) {
             clearAll(d);
             tick(d, "CheckBox22", true);
             // Index 0 is the empty item: the box is ticked, but nobody is chosen.
             d->findChild<QComboBox *>("BoxTechnician")->setCurrentIndex(0);
         },
         " a.repairid>0"},
        {"technician chosen",
         [](GroupCondition *d) {
             clearAll(d);
             tick(d, "CheckBox22", true);
             // The technician is found through the work details of the order. The subquery leaves
             // out those in state 20 and above, so a cancelled visit does not count.
             choose(d, "BoxTechnician", "李四");
         },
         " a.repairid>0 and a.repairid in (select x.referbillid from aa_workdetail x left join aa_worktechnician y "
         "on x.workdetailid=y.workdetailid where x.billstate<20 and x.billtype=1 and y.technicianid=" +
             QString::number(technician) + ")"},
        {"state ticked without an item adds nothing",
         [](GroupCondition *d) {
             clearAll(d);
             tick(d, "CheckBox4", true);
         },
         " a.repairid>0"},
        {"type and the two flags",
         [](GroupCondition *d) {
             clearAll(d);
             tick(d, "CheckBox6", true);
             // The item's text stands for a number of this order kind: 免费 is 3 here, while the
             // installation editor further on stores 2 for the same word.
             choose(d, "BoxBillType", "免费");
             tick(d, "CheckBox26", true);
             tick(d, "CheckBox31", true);
         },
         " a.repairid>0 and (a.billtype=3) and (a.repeatrepair=1) and (a.strongcharge=1)"},
        {"a plain date range compares the column itself",
         [](GroupCondition *d) {
             clearAll(d);
             tick(d, "CheckBox27", true);
             // The start alone is set. The end stays on the held day and is again written as
             // "before the next day".
             d->findChild<QDateEdit *>("DateTimePicker9")->setDate(QDate(2026, 1, 2));
         },
         " a.repairid>0 and (a.installdate>='2026-01-02' and a.installdate<'2026-12-18')"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case, so ticks and texts of the case before do not carry over.
        auto d = dialog();
        ASSERT_TRUE(d);
        c.set(d.get());
        press(d.get(), "BitBtn2");
        EXPECT_EQ(d->conditionText(), c.expected);
        // The same text has to be readable as a property, for a caller that knows the dialog just
        // as a widget.
        EXPECT_EQ(d->property("ConditionText").toString(), c.expected);
        // value(0) of an empty list is an empty string, so a condition that finds no order still
        // passes here; the marker of a failed query does not.
        EXPECT_NE(codes(d->conditionText()).value(0), QStringLiteral("<failed>")) << "the server takes it";
    }

    // 取消 answers an empty text.
    auto d = dialog();
    // The month criterion is ticked in a new dialog, so BitBtn2 would have given a text at this
    // point. The empty answer is the sign of a cancelled dialog.
    press(d.get(), "BitBtn3");
    EXPECT_TRUE(d->conditionText().isEmpty());
}

TEST_P(AdvancedQuery, ACallerFixesTheBillState)
{
    auto d = dialog({{"FixedBillState", 1}});
    ASSERT_TRUE(d);
    auto *box = d->findChild<QCheckBox *>("CheckBox4");
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(d->findChild<QComboBox *>("BoxBillState")->isEnabled());
    press(d.get(), "BitBtn2");
    // The month range stands in the text as well, so the fixed state is looked for as one part of
    // it.
    EXPECT_TRUE(d->conditionText().contains(" and (a.billstate=1)")) << d->conditionText().toStdString();
}

TEST_P(AdvancedQuery, ConditionsFindTheirOrdersOnTheServer)
{
    const qint64 technician = server->insert(
        "insert into aa_staff (tablecode, name, useflag, technician) values ('T1', '李四', 0, 1)", {}, "staffid");
    // The three contacts tell a literal % from a wildcard. Unescaped, 5% would also match 5折 and
    // 50折; escaped, it is found in 5%折 alone.
    const qint64 worked = order("WX-TECH", 0, "linkman = '5%折'");
    // Dated before the month, so the default range leaves it out. It comes back in the last check,
    // where the date box is unticked.
    order("WX-PLAIN", 1, "linkman = '5折', billdate = '2026-11-30 23:00:00'");
    order("WX-QC", 1, "linkman = '50折'");
    // Type 1 and a state below 20 are what the technician criterion asks of a work detail. The
    // second one below differs in its state of 20 alone.
    const qint64 w = server->insert("insert into aa_workdetail (billtype, billstate, referbillid) values (1, 0, ?)",
                                    {worked}, "workdetailid");
    server->exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, technician});
    // A cancelled work order of another order names him too, and does not count.
    const qint64 other = order("WX-CANCELLED-WORK", 0);
    const qint64 w2 = server->insert("insert into aa_workdetail (billtype, billstate, referbillid) values (1, 20, ?)",
                                     {other}, "workdetailid");
    server->exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w2, technician});

    struct Case {
        const char *what;
        std::function<void(GroupCondition *)> set;
        QStringList found;
    };
    const Case cases[] = {
        {"this month", [](GroupCondition *) {}, {"WX-CANCELLED-WORK", "WX-QC", "WX-TECH"}},
        {"technician",
         [](GroupCondition *d) {
             clearAll(d);
             tick(d, "CheckBox22", true);
             choose(d, "BoxTechnician", "李四");
         },
         {"WX-TECH"}},
        {"contact with a literal %",
         [](GroupCondition *d) {
             clearAll(d);
             tick(d, "CheckBox18", true);
             type(d, "Edit4", "5%");
         },
         {"WX-TECH"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto d = dialog();
        c.set(d.get());
        press(d.get(), "BitBtn2");
        EXPECT_EQ(codes(d->conditionText()), c.found) << d->conditionText().toStdString();
    }
    // A desk that works on quality checks sees only those, whatever else is ticked.
    auto d = dialog({{"FixedBillState", 1}});
    // This drops the month range and so lets WX-PLAIN of November in. WX-TECH and
    // WX-CANCELLED-WORK are in state 0 and stay out through the fixed state.
    tick(d.get(), "CheckBox1", false);
    press(d.get(), "BitBtn2");
    EXPECT_EQ(codes(d->conditionText()), QStringList({"WX-PLAIN", "WX-QC"})) << d->conditionText().toStdString();
}

// The delivery kind: whole "to" days, the goods criteria joined for one goods row, a
// picker's fixed state and type.
TEST_P(AdvancedQuery, DeliveryCriteriaHoldForOneGoodsRowAndWholeDays)
{
    const qint64 store = server->insert("insert into aa_store (name, typeflag) values ('北仓', 0)", {}, "storeid");
    const qint64 other = server->insert("insert into aa_store (name, typeflag) values ('南仓', 0)", {}, "storeid");
    const qint64 goods = server->insert("insert into aa_goods (tablecode, name, goodsmodal) values ('G1', '空调', 'KF-35')",
                                        {}, "goodsid");
    // PS-STORE has a row in 北仓 that moves nothing; PS-MOVE a moving row in 南仓; PS-LATE
    // was made late on the "to" day.
    const auto delivery = [&](const char *code, const char *date, qint64 in, int outinflag) {
        // The head goes in first because the goods row needs its id. Each order gets one goods
        // row, so what the store and the flag say about an order is said by the same row.
        const qint64 id = server->insert("insert into ex_express (billcode, billstate, billtype, customerid, billdate) "
                                         "values (?, 1, 0, ?, ?)",
                                         {QString::fromLatin1(code), customer, QString::fromLatin1(date)}, "expressid");
        server->exec("insert into ex_expressdetail (expressid, goodsid, storeid, qty, outinflag) values (?, ?, ?, 1, ?)",
                     {id, goods, in, outinflag});
        return id;
    };
    delivery("PS-STORE", "2026-12-02 09:00:00", store, 0);
    delivery("PS-MOVE", "2026-12-03 09:00:00", other, 1);
    delivery("PS-LATE", "2026-12-17 23:30:00", other, 0);
    // This order meets both the store and the 需出入库 criterion but lies before the month. It shows
    // only in the case that clears the date box.
    delivery("PS-OLD", "2026-11-30 23:00:00", store, 1);
    // One exists() is opened for all goods criteria and closed by the "))" of the cases. With one
    // exists() per criterion, an order could match the store in one row and the flag in another.
    const QString group = QStringLiteral(" and exists(select 1 from ex_expressdetail x left join aa_goods y on "
                                         "x.goodsid=y.goodsid where a.expressid=x.expressid and (");
    // The upper bound is the start of the 18th, so PS-LATE, made at 23:30 on the 17th, is still in
    // the range.
    const QString month = QStringLiteral(" a.expressid>0 and (a.billdate>='2026-12-01' and a.billdate<'2026-12-18')");
    const auto found = [&](const QString &condition) {
        RowSet rows;
        // A refused condition gives a marker instead of an empty list; otherwise the cases that
        // expect no order would pass on broken SQL.
        if (!OpenQuery(rows, queryRequest(0, 0, 61, 1, condition)))
            return QStringList{QStringLiteral("<failed>")};
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, u"billcode").toString();
        // Sorted, so the comparison does not hang on the order in which a backend returns rows.
        out.sort();
        return out;
    };
    struct Case {
        const char *what;
        std::function<void(GroupCondition *)> set;
        QString expected;
        QStringList orders;
    };
    const Case cases[] = {
        {"nothing changed: this month's orders, the last day whole", [](GroupCondition *) {}, month,
         {"PS-LATE", "PS-MOVE", "PS-STORE"}},
        {"a store and 需出入库 hold for the same row",
         [&](GroupCondition *d) {
             // Each criterion alone has an order in the month, PS-STORE for the store and PS-MOVE
             // for the flag. Together they have none, as neither row has both.
             choose(d, "BoxStore", "北仓");
             tick(d, "CheckBox5", true);
             tick(d, "CheckBox10", true);
         },
         month + group + " x.storeid=" + QString::number(store) + " and x.outinflag=1 ))",
         {}},
        {"需出入库 alone", [](GroupCondition *d) { tick(d, "CheckBox10", true); }, month + group + " x.outinflag=1 ))",
         {"PS-MOVE"}},
        {"goods model and name with a quote, after the remark",
         [](GroupCondition *d) {
             // The goods model is ticked first, yet the remark comes first in the text: the goods
             // group is put after the criteria on the order itself, whatever the order of the
             // ticks.
             clearAll(d);
             tick(d, "CheckBox9", true);
             type(d, "Edit3", "KF");
             tick(d, "CheckBox8", true);
             type(d, "Edit6", "o'k");
         },
         " a.expressid>0 and (a.remark like '%o''k%' escape '\\')" + group +
             " y.goodsmodal like '%KF%' escape '\\' ))",
         {}},
        {"state and type",
         [](GroupCondition *d) {
             clearAll(d);
             tick(d, "CheckBox4", true);
             choose(d, "BoxBillState", "审核");
             tick(d, "CheckBox6", true);
             // With the date cleared, all four orders match, PS-OLD included, as all were inserted
             // with state 1 and type 0.
             choose(d, "BoxBillType", "送货");
         },
         " a.expressid>0 and (a.billstate=1) and (a.billtype=0)", {"PS-LATE", "PS-MOVE", "PS-OLD", "PS-STORE"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto d = make<GroupCondition>("TForm_EX_GroupCondition", {}, true);
        ASSERT_TRUE(d);
        // The other cases rely on this, since a ticked box would add the goods group to the
        // month's text.
        EXPECT_FALSE(d->findChild<QCheckBox *>("CheckBox10")->isChecked()) << "需出入库 starts unticked";
        c.set(d.get());
        press(d.get(), "BitBtn2");
        EXPECT_EQ(d->conditionText(), c.expected);
        EXPECT_EQ(found(d->conditionText()), c.orders);
    }

    // The delivered-goods picker fixes 结束 and 送货; the user can change neither.
    auto d = make<GroupCondition>("TForm_EX_GroupCondition", {{"FixedBillState", 2}, {"FixedBillType", 0}}, true);
    for (const char *locked : {"CheckBox4", "CheckBox6", "BoxBillState", "BoxBillType"})
        EXPECT_FALSE(d->findChild<QWidget *>(locked)->isEnabled()) << locked;
    press(d.get(), "BitBtn2");
    EXPECT_EQ(d->conditionText(), month + " and (a.billstate=2) and (a.billtype=0)");
}

VENDREL_LIVE_BACKENDS(AdvancedQuery);

} // namespace
