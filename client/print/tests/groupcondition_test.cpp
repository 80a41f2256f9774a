// "高级查询" of the batch print of work orders: the condition text it hands back.
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"

#include "client/print/groupcondition.h"
#include "common/protocol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::testing;

namespace {

// Checks the SQL condition text for the batch print of work orders, first as a plain function of a
// values struct, then through the dialog over a live server. The table test starts each case from
// the same unticked values with fixed dates and changes just what the case is about, so whole
// strings can be compared. The dialog test inserts its lookup rows before the dialog is built,
// because the lists are queried during construction. It then works the controls and reads the
// condition after confirming, cancelling and rejecting.
DispatchConditionValues none()
{
    DispatchConditionValues v;
    v.billDate = false;
    v.billFrom = v.orderFrom = QDate(2024, 5, 1);
    v.billTo = v.orderTo = QDate(2024, 5, 20);
    return v;
}

} // namespace

// The comparison is on the full string, so the order of the fragments, their blanks and their
// brackets are all part of what is held fixed.
TEST(DispatchCondition, FragmentsOfTheTickedConditionsInOrder)
{
    struct Case {
        const char *what;
        std::function<void(DispatchConditionValues &)> set;
        QString expected;
    };
    // The bill state test is there even with nothing ticked. It starts with a blank, and each
    // further fragment joins on with " and ".
    const QString base = QStringLiteral(" a.billstate=0");
    const std::vector<Case> cases{
        {"nothing ticked", [](DispatchConditionValues &) {}, base},
        {"dispatch dates, both ends included", [](DispatchConditionValues &v) { v.billDate = true; },
         base + " and (convert(varchar,a.billdate,23)>='2024-05-01' and convert(varchar,a.billdate,23)<='2024-05-20')"},
        {"appointment dates",
         [](DispatchConditionValues &v) {
             // The start differs from billFrom (30 April against 1 May), so a builder that read
             // the dispatch dates for the appointment range would give another text.
             v.orderTime = true;
             v.orderFrom = QDate(2024, 4, 30);
         },
         base +
             " and (convert(varchar,e.ordertime,23)>='2024-04-30' and convert(varchar,e.ordertime,23)<='2024-05-20')"},
        {"ticked texts left empty add nothing",
         [](DispatchConditionValues &v) { v.billCode = v.customer = v.sn1 = v.remark = true; }, base},
        {"a quote is doubled in the name and the pinyin test",
         [](DispatchConditionValues &v) {
             // One typed text feeds two tests joined by "or". The quote is doubled in both, O'Neil
             // becoming O''Neil, so that it stays inside the SQL literal.
             v.customer = true;
             v.customerText = QStringLiteral("O'Neil");
         },
         base + " and (f.name like '%O''Neil%' escape '\\' or f.namecode like '%O''Neil%' escape '\\')"},
        {"an unticked text is ignored", [](DispatchConditionValues &v) { v.linkmanText = QStringLiteral("张"); }, base},
        {"no work type or technician chosen adds nothing",
         [](DispatchConditionValues &v) { v.workType = v.technician = true; }, base},
        {"work type and technician",
         [](DispatchConditionValues &v) {
             // The work type is a column of the order itself, while technicians sit in a table of
             // their own. The expected "exists" keeps an order to one row even when several of its
             // technicians would match.
             v.workType = v.technician = true;
             v.workTypeId = 4;
             v.technicianId = 12;
         },
         base + " and (a.worktypeid=4) and exists (select 1 from aa_worktechnician x where "
                "a.workdetailid=x.workdetailid and x.technicianid=12)"},
        {"every text condition in the dialog's order",
         [](DispatchConditionValues &v) {
             // The ticks and texts are set in the reverse of the expected order, so the sequence
             // in the result has to come from the builder. Each field has its own text, which
             // makes two swapped fields show up.
             v.remark = v.affix = v.sn2 = v.sn1 = v.model = v.category = v.brand = v.adr = v.phone = v.linkman =
                 v.billCode = true;
             v.remarkText = "r";
             v.affixText = "af";
             v.sn2Text = "s2";
             v.sn1Text = "s1";
             v.modelText = "m";
             v.categoryText = "c";
             v.brandText = "b";
             v.adrText = "ad";
             v.phoneText = "p";
             v.linkmanText = "l";
             v.billCodeText = "PG01";
         },
         base + " and (a.billcode like '%PG01%' escape '\\') and (e.linkman like '%l%' escape '\\') and (e.phone like "
                "'%p%' escape '\\')"
                " and (e.adr like '%ad%' escape '\\') and (g.name like '%b%' escape '\\' or g.namecode like '%b%' "
                "escape '\\')"
                " and (h.name like '%c%' escape '\\' or h.namecode like '%c%' escape '\\') and (i.name like '%m%' "
                "escape '\\' or i.namecode like '%m%' escape '\\')"
                " and (e.sn1 like '%s1%' escape '\\') and (e.sn2 like '%s2%' escape '\\') and (e.affix like '%af%' "
                "escape '\\') and (a.remark like '%r%' escape '\\')"},
        {"a text with a percent sign stays one literal, the sign matching itself",
         [](DispatchConditionValues &v) {
             // The input has both a percent sign and quotes. The leading %1' turns into \%1'' in
             // the SQL: the backslash makes the sign literal under the escape clause, and the
             // doubled quote stays within the text. The outer percent signs are the builder's own
             // wildcards.
             v.billCode = true;
             v.billCodeText = QStringLiteral("%1' or '1'='1");
         },
         base + " and (a.billcode like '%\\%1'' or ''1''=''1%' escape '\\')"},
    };
    for (const Case &c : cases) {
        // Names the case in any failure message, since all the cases share the one EXPECT below.
        SCOPED_TRACE(c.what);
        // Fresh values for each case, so no tick carries over to the next.
        DispatchConditionValues v = none();
        c.set(v);
        EXPECT_EQ(BuildDispatchCondition(v), c.expected);
    }
}

class GroupConditionDialogTest : public LiveServerTest {};

TEST_P(GroupConditionDialogTest, ListsDatesAndTheConditionHandedBack)
{
    server->exec(QStringLiteral("insert into aa_worktype (name) values ('上门')"));
    server->exec(QStringLiteral("insert into aa_worktype (name) values ('送修')"));
    // The id is read back instead of assumed, because the database assigns it.
    const qint64 repair =
        server->scalar(QStringLiteral("select worktypeid from aa_worktype where name='送修'")).toLongLong();
    server->exec(
        QStringLiteral("insert into aa_staff (tablecode, name, useflag, technician) values ('J1', '李工', 0, 1)"));
    // A technician with useflag 1, who must stay out of the list. This is why the technician box
    // is expected to hold two entries: the empty one and 李工.
    server->exec(
        QStringLiteral("insert into aa_staff (tablecode, name, useflag, technician) values ('J2', '停用', 1, 1)"));
    // Has to exist before the dialog, whose constructor already sends the two list queries that
    // are counted below.
    ScriptedCalls calls(*session);

    TForm_PR_GroupCondition dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("高级查询"));
    const auto q = calls.callsOf(AA_Query);
    ASSERT_EQ(q.size(), 2);
    // Within the first argument, position 2 holds the query number and position 4 the condition
    // text. The size check before it makes indexing q with 0 and 1 valid.
    const auto request = [&](int i) { return q[i].args.value(0).toStringList(); };
    EXPECT_EQ(request(0).value(2), QStringLiteral("20"));
    EXPECT_EQ(request(0).value(4), QString());
    EXPECT_EQ(request(1).value(2), QStringLiteral("35"));
    EXPECT_EQ(request(1).value(4), QStringLiteral(" a.useflag=0 and a.technician=1"));
    EXPECT_EQ(dlg.workTypeBox()->count(), 3); // the empty entry first
    ASSERT_EQ(dlg.technicianBox()->count(), 2);
    EXPECT_EQ(dlg.technicianBox()->itemText(1), QStringLiteral("李工"));

    // As it opens: 派工时间 ticked, this month up to today.
    const QDate today(2026, 3, 17);
    // A fixed day makes the expected range independent of the clock: 17 March 2026 gives 1 March
    // to 17 March.
    dlg.resetDates(today);
    EXPECT_TRUE(dlg.check(QStringLiteral("派工时间"))->isChecked());
    EXPECT_EQ(dlg.billFrom()->date(), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(dlg.orderTo()->date(), today);
    // Ticks and dates alone hand back nothing; the text appears once the dialog is confirmed.
    EXPECT_EQ(dlg.condition(), QString());
    dlg.confirm();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.condition(),
              QStringLiteral(" a.billstate=0 and (convert(varchar,a.billdate,23)>='%1' and "
                             "convert(varchar,a.billdate,23)<='%2')")
                  .arg(QDate(today.year(), today.month(), 1).toString(Qt::ISODate), today.toString(Qt::ISODate)));

    // The controls reach the condition; "取消(&C)" hands back nothing.
    dlg.check(QStringLiteral("派工时间"))->setChecked(false);
    dlg.check(QStringLiteral("工单类别"))->setChecked(true);
    // Index 0 is the empty entry, so index 2 is the second work type, 送修, whose id is expected in
    // the condition.
    dlg.workTypeBox()->setCurrentIndex(2);
    dlg.check(QStringLiteral("机器品牌"))->setChecked(true);
    dlg.edit(QStringLiteral("机器品牌"))->setText(QStringLiteral("美的"));
    dlg.confirm();
    // Only %1 is a place marker for arg(); the percent signs around 美的 are not followed by a digit
    // and stay as wildcards.
    EXPECT_EQ(dlg.condition(),
              QStringLiteral(" a.billstate=0 and (a.worktypeid=%1) and "
                             "(g.name like '%美的%' escape '\\' or g.namecode like '%美的%' escape '\\')")
                  .arg(repair));

    // Blanks around a typed, pasted or scanned text are no part of what is sought; a box
    // of blanks alone adds nothing.
    dlg.check(QStringLiteral("工单类别"))->setChecked(false);
    // The brand stays ticked, so its absence from the next condition is due to the blanks alone.
    dlg.edit(QStringLiteral("机器品牌"))->setText(QStringLiteral("   "));
    dlg.check(QStringLiteral("派工单号"))->setChecked(true);
    dlg.edit(QStringLiteral("派工单号"))->setText(QStringLiteral(" PG001 "));
    dlg.check(QStringLiteral("序列号1"))->setChecked(true);
    // A trailing tab, as opposed to the spaces above, shows that other white space is trimmed too.
    dlg.edit(QStringLiteral("序列号1"))->setText(QStringLiteral("SN-9\t"));
    dlg.confirm();
    EXPECT_EQ(dlg.condition(), QStringLiteral(" a.billstate=0 and (a.billcode like '%PG001%' escape '\\') and "
                                              "(e.sn1 like '%SN-9%' escape '\\')"));
    // The dialog still holds the condition from the last confirm, so this shows that cancelling
    // clears it as well as changing the result.
    dlg.cancel();
    EXPECT_EQ(dlg.condition(), QString());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);

    // Closed without "确定(&O)": nothing.
    TForm_PR_GroupCondition closed;
    closed.reject();
    EXPECT_EQ(closed.condition(), QString());
}

VENDREL_LIVE_BACKENDS(GroupConditionDialogTest);
