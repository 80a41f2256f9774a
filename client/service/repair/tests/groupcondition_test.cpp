// SPDX-License-Identifier: GPL-3.0-or-later
// The advanced repair query against a real server on both backends: the condition each
// criterion adds, a bill state fixed by the caller, typed quotes, % and _ matched
// literally, and the conditions as query 89 runs them.
#include "client/frames/querydesk.h"
#include "client/service/repair/groupcondition.h"
#include "repairtest.h"

#include <QDateEdit>
#include <QDialog>

using namespace repairtest;
using vendrel::client::repair::GroupCondition;

namespace {

const QDate kToday(2026, 12, 17);

class AdvancedQuery : public RepairFormTest {
protected:
    void SetUp() override
    {
        RepairFormTest::SetUp();
        m_oldToday = frames::deskToday();
        frames::deskToday() = [] { return kToday; };
    }
    void TearDown() override
    {
        frames::deskToday() = m_oldToday;
        RepairFormTest::TearDown();
    }
    std::unique_ptr<GroupCondition> dialog(const QVariantMap &args = {})
    {
        return make<GroupCondition>("TForm_RP_GroupCondition", args, true);
    }
    // Clears every criterion.
    static void clearAll(GroupCondition *d)
    {
        for (QCheckBox *b : d->findChildren<QCheckBox *>())
            b->setChecked(false);
    }
    static void choose(GroupCondition *d, const char *list, const QString &text)
    {
        auto *box = d->findChild<QComboBox *>(QString::fromLatin1(list));
        ASSERT_NE(box, nullptr) << list;
        box->setCurrentIndex(box->findText(text));
    }

private:
    std::function<QDate()> m_oldToday;
};

TEST_P(AdvancedQuery, EachCriterionAddsItsFragment)
{
    const qint64 technician = server->insert(
        "insert into aa_staff (tablecode, name, useflag, technician) values ('T1', '李四', 0, 1)", {}, "staffid");
    struct Case {
        const char *what;
        std::function<void(GroupCondition *)> set;
        QString expected;
    };
    const Case cases[] = {
        {"nothing changed: this month's orders", [](GroupCondition *) {},
         " a.repairid>0 and (convert(varchar,a.billdate,23)>='2026-12-01' and "
         "convert(varchar,a.billdate,23)<='2026-12-17')"},
        {"every box cleared", clearAll, " a.repairid>0"},
        {"customer with a quote, in both places",
         [](GroupCondition *d) {
             clearAll(d);
             tick(d, "CheckBox7", true);
             type(d, "Edit1", "ab'c");
         },
         " a.repairid>0 and (b.name like '%ab''c%' escape '\\' or b.namecode like '%ab''c%' escape '\\')"},
        {"typed % and _ match themselves",
         [](GroupCondition *d) {
             clearAll(d);
             tick(d, "CheckBox18", true);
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
             d->findChild<QComboBox *>("BoxTechnician")->setCurrentIndex(0);
         },
         " a.repairid>0"},
        {"technician chosen",
         [](GroupCondition *d) {
             clearAll(d);
             tick(d, "CheckBox22", true);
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
             choose(d, "BoxBillType", "免费");
             tick(d, "CheckBox26", true);
             tick(d, "CheckBox31", true);
         },
         " a.repairid>0 and (a.billtype=3) and (a.repeatrepair=1) and (a.strongcharge=1)"},
        {"a plain date range compares the column itself",
         [](GroupCondition *d) {
             clearAll(d);
             tick(d, "CheckBox27", true);
             d->findChild<QDateEdit *>("DateTimePicker9")->setDate(QDate(2026, 1, 2));
         },
         " a.repairid>0 and (a.installdate>='2026-01-02' and a.installdate<='2026-12-17')"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto d = dialog();
        ASSERT_TRUE(d);
        c.set(d.get());
        press(d.get(), "BitBtn2");
        EXPECT_EQ(d->conditionText(), c.expected);
        EXPECT_EQ(d->property("ConditionText").toString(), c.expected);
        EXPECT_NE(codes(d->conditionText()).value(0), QStringLiteral("<failed>")) << "the server takes it";
    }

    // 取消 answers an empty text.
    auto d = dialog();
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
    EXPECT_TRUE(d->conditionText().contains(" and (a.billstate=1)")) << d->conditionText().toStdString();
}

TEST_P(AdvancedQuery, ConditionsFindTheirOrdersOnTheServer)
{
    const qint64 technician = server->insert(
        "insert into aa_staff (tablecode, name, useflag, technician) values ('T1', '李四', 0, 1)", {}, "staffid");
    const qint64 worked = order("WX-TECH", 0, "linkman = '5%折'");
    order("WX-PLAIN", 1, "linkman = '5折', billdate = '2026-11-30 23:00:00'");
    order("WX-QC", 1, "linkman = '50折'");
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
    tick(d.get(), "CheckBox1", false);
    press(d.get(), "BitBtn2");
    EXPECT_EQ(codes(d->conditionText()), QStringList({"WX-PLAIN", "WX-QC"})) << d->conditionText().toStdString();
}

VENDREL_LIVE_BACKENDS(AdvancedQuery);

} // namespace
