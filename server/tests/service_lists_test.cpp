// SPDX-License-Identifier: GPL-3.0-or-later
// The computed columns of the service lists through AA_Query on both backends: the
// technicians of an order's open work orders, the time in hand by the server's clock,
// who finished dispatch and when, and the first day of in-warranty settlement (which
// the in-warranty step holds to).
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The server clock is set to this moment, so the expected hours, days and settlement dates below
// are worked out from it. Moving it changes them: an order registered at 07:30 that day shows 4小时,
// because 4.5 hours is cut to whole hours.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0));

// Tests insert orders and work orders straight into the tables with order() and work(), move them
// on with step(), and read the computed columns back through AA_Query with cell() or rows().
// Everything runs once per backend, so the expected texts must come out the same on both.
class ServiceListsTest : public MethodTest {
protected:
    void prepare() override
    {
        // Set before any row is made, so that step() and the lists measure time from the fixed
        // moment and not from the machine's clock.
        fx->clock().set(kNow);
        plainMode = acc().insert("insert into aa_repairmode (name, qc) values ('上门', 0)", {}, "repairmodeid");
        // Insertion order gives the indexes that work() takes: 0 is 甲, 1 is 乙, 2 is 丙, 3 is 丁.
        // Reordering the names breaks the expected technician texts.
        for (const char *name : {"甲", "乙", "丙", "丁"})
            staff << acc().insert("insert into aa_staff (tablecode, name) values (?, ?)",
                                  {QString::fromUtf8(name), QString::fromUtf8(name)}, "staffid");
    }

    // Inserts an order in state 0 and returns its key. The key column name serves both to fetch
    // the new id and to find the row again for the update. The optional set is an SQL assignment
    // list pasted in as text, so strings and dates in it need their own quotes, and it may
    // override the state.
    qint64 order(const char *table, const char *key, const QString &billdate, const QString &set = QString())
    {
        // Static, so bill codes keep counting up across all tests of the process and no two orders
        // share one.
        static int n = 0;
        const qint64 id = acc().insert(QStringLiteral("insert into %1 (billcode, billstate, billdate) values (?, 0, ?)")
                                           .arg(QString::fromLatin1(table)),
                                       {QStringLiteral("L%1").arg(++n), billdate}, QString::fromLatin1(key));
        if (!set.isEmpty())
            acc().exec(QStringLiteral("update %1 set %2 where %3 = ?")
                           .arg(QString::fromLatin1(table), set, QString::fromLatin1(key)),
                       {id});
        return id;
    }
    // A work order of an order with technicians (indexes into staff).
    qint64 work(int billtype, qint64 orderId, int state, QList<int> technicians, const QString &set = QString())
    {
        const qint64 w = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid, billdate) "
                                      "values (?, ?, ?, '2026-03-10 08:00:00')",
                                      {billtype, state, orderId}, "workdetailid");
        // Technicians are inserted in the order given, and the lists are expected to name them in
        // that order, not by staff key.
        for (int t : technicians)
            acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, staff[t]});
        if (!set.isEmpty())
            acc().exec(QStringLiteral("update aa_workdetail set %1 where workdetailid = ?").arg(set), {w});
        return w;
    }
    // The rows of a numbered list for a condition, by key.
    RowPacket rows(int number, const QString &condition)
    {
        // The rows are taken from the session, not from the answer, and returned by value, so a
        // packet stays usable after later queries. A wrong status is recorded without stopping, as
        // gtest's ASSERT macros can't be used in a function that returns a value; the rows are
        // then not to be relied on.
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(number), "1", condition}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt;
    }
    QVariant cell(int number, const char *key, qint64 id, const char *field)
    {
        // The condition uses the alias a for the list's main table, so key has to be a column of
        // that table.
        const RowPacket r = rows(number, QStringLiteral("a.%1=%2").arg(QString::fromLatin1(key)).arg(id));
        EXPECT_EQ(r.rows.size(), 1);
        // With no row the size check above has already failed the test; the null value only avoids
        // reading row 0 of an empty packet.
        return r.rows.isEmpty() ? QVariant() : r.value(0, QString::fromLatin1(field));
    }
    // Runs a numbered step on an order, with kind numbered like billtype in work(). The fourth
    // text, the column assignments, is empty here; the settlement test makes its own call because
    // it has to send some.
    Answer step(int kind, qint64 id, int action)
    {
        return call(
            ISRP_EditBill,
            {texts({QString::number(kind), "0", QString::number(id), "", "1", QString::number(action)}), QVariant()});
    }

    // Key of the repair mode with qc = 0, carried by the repairs that are taken through step 8.
    qint64 plainMode = 0;
    // Staff keys in insertion order, indexed by the technician lists given to work().
    QList<qint64> staff;
};

TEST_P(ServiceListsTest, OrderTechniciansAreThoseOfTheOpenWorkOrders)
{
    const qint64 none = order("rp_repair", "repairid", "2026-03-10 07:30:00");
    const qint64 some = order("rp_repair", "repairid", "2026-03-08 09:00:00");
    // 乙 is on both open work orders but must be named once, and 丁 is only on the one in state 20,
    // which doesn't count as open. That leaves 甲,乙,丙.
    work(1, some, 1, {0, 1});
    work(1, some, 0, {1, 2});
    work(1, some, 20, {3});
    const qint64 install = order("is_install", "installid", "2026-03-10 07:30:00");
    work(0, install, 0, {2});
    const qint64 project = order("ep_engineering", "engineeringid", "2026-03-10 07:30:00");
    // Assigned as 丁 then 甲, against the order of their keys, so a list sorted by staff key would
    // fail here.
    work(2, project, 0, {3, 0});

    EXPECT_EQ(cell(89, "repairid", none, "by_technician").toString(), QString());
    EXPECT_EQ(cell(89, "repairid", some, "by_technician").toString(), QStringLiteral("甲,乙,丙"));
    EXPECT_EQ(cell(75, "installid", install, "by_technician").toString(), QStringLiteral("丙"));
    EXPECT_EQ(cell(193, "engineeringid", project, "by_technician").toString(), QStringLiteral("丁,甲"));
    // A page of several orders gets each its own names.
    const RowPacket both = rows(89, QStringLiteral("a.repairid in (%1,%2)").arg(none).arg(some));
    ASSERT_EQ(both.rows.size(), 2);
    // The rows are matched by repairid because the query asks for no particular order.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(both.value(i, "by_technician").toString(),
                  both.value(i, "repairid").toLongLong() == some ? QStringLiteral("甲,乙,丙") : QString());
    // No rows: the fields are still there.
    const RowPacket empty = rows(89, QStringLiteral("a.repairid=0"));
    EXPECT_TRUE(empty.rows.isEmpty());
    // A column filled in row by row could go missing when there are no rows, so its presence is
    // checked apart from its values.
    for (const char *f : {"by_technician", "by_workhours", "by_chargestart", "by_endemp"})
        EXPECT_GE(empty.fieldIndex(QString::fromLatin1(f)), 0) << f;
}

// 已上传图片 tells the orders with a picture from those without, on repairs and
// installations alike, each by its own key column.
TEST_P(ServiceListsTest, UploadedPicturesAreShownPerOrder)
{
    const qint64 bare = order("rp_repair", "repairid", "2026-03-10 07:30:00");
    const qint64 pictured = order("rp_repair", "repairid", "2026-03-08 09:00:00");
    const qint64 install = order("is_install", "installid", "2026-03-10 07:30:00");
    const qint64 other = order("is_install", "installid", "2026-03-11 07:30:00");
    // The same order gets two pictures on purpose: it must still come out as one row, and the
    // column must be 1, not a count of 2.
    for (qint64 id : {pictured, pictured})
        acc().exec("insert into aa_pic (name, repairid) values ('a.jpg', ?)", {id});
    acc().exec("insert into aa_pic (name, installid) values ('c.jpg', ?)", {install});
    const RowPacket repairs = rows(89, QStringLiteral("a.repairid in (%1,%2)").arg(bare).arg(pictured));
    ASSERT_EQ(repairs.rows.size(), 2);
    // The comparison is between an int and a bool, so only exactly 0 or 1 passes.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(repairs.value(i, "by_uploadingpic").toInt(), repairs.value(i, "repairid").toLongLong() == pictured)
            << repairs.value(i, "repairid").toLongLong();
    EXPECT_EQ(cell(75, "installid", install, "by_uploadingpic").toInt(), 1);
    EXPECT_EQ(cell(75, "installid", other, "by_uploadingpic").toInt(), 0);
    EXPECT_GE(rows(75, QStringLiteral("a.installid=0")).fieldIndex(QStringLiteral("by_uploadingpic")), 0);
}

// Findings are joined by line breaks, technicians by commas, and both must come from the same page
// without multiplying each other.
TEST_P(ServiceListsTest, FindingsAreOneLinePerOpenWorkOrderWhateverItsTechnicians)
{
    const qint64 a = order("rp_repair", "repairid", "2026-03-08 09:00:00");
    const qint64 b = order("rp_repair", "repairid", "2026-03-08 09:00:00");
    // Three technicians on one work order must still give 不制冷 a single line.
    work(1, a, 1, {0, 1, 2}, QStringLiteral("checktrouble='不制冷', repairmeasure='加氟'"));
    // A work order without technicians still contributes its finding, with the outer blanks
    // trimmed. Its empty measure adds no blank line, so the order's measures are just 加氟.
    work(1, a, 0, {}, QStringLiteral("checktrouble='  异响 ', repairmeasure=''"));
    work(1, a, 20, {3}, QStringLiteral("checktrouble='取消的', repairmeasure='取消的'"));
    work(1, b, 0, {1}, QStringLiteral("checktrouble='漏水', repairmeasure='换管'"));
    // No findings are set here, so this work order adds no line, yet its technicians count: 乙 is
    // already named and 甲 follows, giving 乙,甲.
    work(1, b, 0, {1, 0});
    const RowPacket page = rows(89, QStringLiteral("a.repairid in (%1,%2)").arg(a).arg(b));
    ASSERT_EQ(page.rows.size(), 2);
    struct Expected {
        qint64 id;
        const char *technicians, *found, *done;
    } const expected[] = {{a, "甲,乙,丙", "不制冷\n异响", "加氟"}, {b, "乙,甲", "漏水", "换管"}};
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.id);
        // Two rows are certain from the assertion above, so if the first isn't this order the
        // second is.
        const int i = page.value(0, "repairid").toLongLong() == e.id ? 0 : 1;
        EXPECT_EQ(page.value(i, "by_technician").toString(), QString::fromUtf8(e.technicians));
        EXPECT_EQ(page.value(i, "by_checktrouble").toString(), QString::fromUtf8(e.found));
        EXPECT_EQ(page.value(i, "by_repairmeasure").toString(), QString::fromUtf8(e.done));
    }
}

// Partial hours are dropped and a zero hour part is left out: exactly 24 hours reads 1天, 51 hours
// reads 2天3小时. With daysOnly the hours go once there is a full day, but 16 hours still reads 16小时.
// The end is enddate if set, auditdate for the order in state 20, otherwise the clock; a start
// after the clock counts as zero.
TEST_P(ServiceListsTest, TimeInHandRunsFromRegistrationToTheEndOfDispatch)
{
    struct Case {
        const char *billdate, *set;
        bool daysOnly;
        const char *expected;
    } cases[] = {
        {"2026-03-10 11:59:00", "", false, "0小时"},
        {"2026-03-10 07:30:00", "", false, "4小时"},
        {"2026-03-09 12:00:00", "", false, "1天"},
        {"2026-03-08 09:00:00", "", false, "2天3小时"},
        {"2026-03-08 09:00:00", "", true, "2天"},
        {"2026-03-09 20:00:00", "", true, "16小时"},
        {"2026-03-01 08:00:00", "enddate = '2026-03-01 13:00:00'", false, "5小时"},
        {"2026-03-01 08:00:00", "billstate = 20, auditdate = '2026-03-03 08:00:00'", false, "2天"},
        {"2026-03-12 08:00:00", "", false, "0小时"}, // registered ahead of the clock
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.billdate, c.set).toStdString());
        // Written for every case, because the setting outlives a single query and a days-only case
        // would otherwise affect the ones after it.
        acc().exec("update xt_accountset set showtimes = ?", {c.daysOnly ? 1 : 0});
        const qint64 id = order("rp_repair", "repairid", c.billdate, QString::fromLatin1(c.set));
        EXPECT_EQ(cell(89, "repairid", id, "by_workhours").toString(), QString::fromUtf8(c.expected));
    }
}

TEST_P(ServiceListsTest, DispatchDoneStopsTheClockAndNamesWhoFinishedIt)
{
    // The period is in days, and 0 means there is none, so the list shows no first day for that
    // brand.
    const qint64 brand = acc().insert("insert into aa_brand (name, chargetimes) values ('品牌甲', 30)", {}, "brandid");
    const qint64 open = acc().insert("insert into aa_brand (name, chargetimes) values ('品牌乙', 0)", {}, "brandid");
    const qint64 id = order("rp_repair", "repairid", "2026-03-09 06:00:00",
                            QStringLiteral("repairmodeid = %1, brandid = %2").arg(plainMode).arg(brand));
    const qint64 free = order("rp_repair", "repairid", "2026-03-09 06:00:00", QStringLiteral("brandid = %1").arg(open));
    const QString me =
        acc().scalar("select name from aa_staff where staffid = ?", {fx->session().operatorId}).toString();
    // An empty name would let the later check of by_endemp pass on an empty cell.
    ASSERT_FALSE(me.isEmpty());

    // While dispatch is open the period counts from registration: 9 March plus 30 days is 8 April.
    EXPECT_EQ(cell(89, "repairid", id, "by_chargestart").toDate(), QDate(2026, 4, 8)) << "from registration";
    EXPECT_TRUE(cell(89, "repairid", free, "by_chargestart").isNull()) << "no settlement period";
    // A period near the largest integer: a hundred years, a day the list's dates hold.
    const qint64 endless =
        acc().insert("insert into aa_brand (name, chargetimes) values ('品牌丙', 2147483647)", {}, "brandid");
    const qint64 late =
        order("rp_repair", "repairid", "2026-03-09 06:00:00", QStringLiteral("brandid = %1").arg(endless));
    // The period is capped at 36500 days, counted from the registration day.
    EXPECT_EQ(cell(89, "repairid", late, "by_chargestart").toDate(), QDate(2026, 3, 9).addDays(36500));
    // Step 8 ends dispatch at the server's clock, 10 March 12:00, so the 30 days now lead to 9
    // April, one day later than before.
    ASSERT_EQ(step(1, id, 8).status, S_OK_);
    EXPECT_EQ(cell(89, "repairid", id, "by_endemp").toString(), me);
    EXPECT_EQ(cell(89, "repairid", id, "by_chargestart").toDate(), QDate(2026, 4, 9)) << "from the end of dispatch";
    // The clock takes milliseconds. Three days pass, yet the time stays at 1天6小时, from 9 March
    // 06:00 to 10 March 12:00, because the end is fixed.
    fx->clock().advance(3 * 24 * 3600 * 1000LL);
    EXPECT_EQ(cell(89, "repairid", id, "by_workhours").toString(), QStringLiteral("1天6小时"));

    // Back to dispatch: the end is taken back and the clock runs again.
    ASSERT_EQ(step(1, id, 21).status, S_OK_);
    EXPECT_TRUE(cell(89, "repairid", id, "by_endemp").toString().isEmpty());
    EXPECT_TRUE(cell(89, "repairid", id, "enddate").isNull());
    EXPECT_EQ(cell(89, "repairid", id, "by_workhours").toString(), QStringLiteral("4天6小时"));

    // Installation orders alike; engineering orders keep the contract's end date.
    const qint64 install = order("is_install", "installid", "2026-03-09 06:00:00");
    // Step numbers depend on the kind of order: dispatch is finished by 5 here and by 8 on a
    // repair.
    ASSERT_EQ(step(0, install, 5).status, S_OK_);
    EXPECT_EQ(cell(75, "installid", install, "by_endemp").toString(), me);
    const qint64 project = order("ep_engineering", "engineeringid", "2026-03-09 06:00:00",
                                 "billstate = 2, enddate = '2026-12-31 00:00:00'");
    // The contract's end is held in enddate, the column that finishing dispatch fills on a repair,
    // so this step must leave it alone.
    ASSERT_EQ(step(2, project, 3).status, S_OK_);
    EXPECT_EQ(acc().scalar("select enddate from ep_engineering where engineeringid = ?", {project}).toDateTime().date(),
              QDate(2026, 12, 31));
}

// The in-warranty step refuses a settlement date before the first day the list shows,
// unless the order is marked for forced settlement.
TEST_P(ServiceListsTest, InWarrantySettlementStartsOnTheDayTheListShows)
{
    const qint64 brand = acc().insert("insert into aa_brand (name, chargetimes) values ('品牌甲', 30)", {}, "brandid");
    const qint64 open = acc().insert("insert into aa_brand (name, chargetimes) values ('品牌乙', 0)", {}, "brandid");
    const qint64 provider = acc().insert("insert into aa_company (name, provider) values ('厂商', 1)", {}, "companyid");
    // Dispatch ends on 10 March in each case, so with the 30-day brand the first day is 9 April.
    // The 8th is refused unless forced, and the 9th itself is accepted. With no date typed the
    // server's day, 10 March, is compared: too early with a period, accepted without one.
    struct Case {
        const char *date; // null: none typed, the server's day counts
        int strong;
        bool periodic, taken;
    } cases[] = {
        {"2026-04-08", 0, true, false},
        {"2026-04-08", 1, true, true},
        {"2026-04-09", 0, true, true},
        {"2026-05-20", 0, true, true},
        {nullptr, 0, true, false},
        {nullptr, 0, false, true},
        // A ticked mark sent as -1 is the mark the forced-settlement filter finds (1).
        {"2026-04-08", -1, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.date ? c.date : "none") + (c.strong ? " forced" : "") +
                     (c.periodic ? "" : " no period"));
        const qint64 id = order("rp_repair", "repairid", "2026-03-09 06:00:00",
                                QStringLiteral("repairmodeid = %1, brandid = %2, providerid = %3")
                                    .arg(plainMode)
                                    .arg(c.periodic ? brand : open)
                                    .arg(provider));
        // Settlement follows the end of dispatch, and this step also fixes the day from which the
        // period counts.
        ASSERT_EQ(step(1, id, 8).status, S_OK_);
        const QVariant shown = cell(89, "repairid", id, "by_chargestart");
        // Without a period the cell is null, which converts to the same invalid date as QDate().
        EXPECT_EQ(shown.toDate(), c.periodic ? QDate(2026, 4, 9) : QDate());
        QString set = QStringLiteral("providerotheramount=0,providerroadsubsidyamount=0,providercarfareamount=0,"
                                     "providerdiscamount=0");
        if (c.date)
            set += QStringLiteral(",providerchargedate='%1'").arg(QString::fromLatin1(c.date));
        // The mark travels in the same call as the step, so the step has to take account of it
        // there; the order doesn't have it stored beforehand.
        set += QStringLiteral(",strongcharge=%1").arg(c.strong);
        const Answer a = call(ISRP_EditBill, {texts({"1", "2", QString::number(id), set, "1", "12"}), QVariant()});
        EXPECT_EQ(a.status, c.taken ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_EQ(acc().scalar("select providerchargeflag from rp_repair where repairid = ?", {id}).toInt(),
                  c.taken ? 1 : 0);
        // The column must hold 1 even when -1 was sent, since the filter looks for 1.
        EXPECT_EQ(acc().scalar("select strongcharge from rp_repair where repairid = ?", {id}).toInt(),
                  c.taken && c.strong != 0 ? 1 : 0);
        // A refusal must name the very day the list showed, so the message and the column have to
        // agree on the calculation.
        if (!c.taken)
            EXPECT_TRUE(a.result.value(0).contains(shown.toDate().toString(QStringLiteral("yyyy-MM-dd"))))
                << a.result.value(0).toStdString();
    }
}

TEST_P(ServiceListsTest, WorkOrderListsShowTheirTechniciansHoursCancelReasonAndPricing)
{
    const qint64 reason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
    const qint64 customer = acc().insert(
        "insert into aa_company (name, srate1, srate2, sprice) values ('客户', 0.9, 0.8, 5)", {}, "companyid");
    const qint64 id =
        order("rp_repair", "repairid", "2026-03-09 06:00:00", QStringLiteral("customerid = %1").arg(customer));
    // Hours run from 08:00 to enddate, or to the clock at 12:00, less pausehours. A work order on
    // pause stops at pausedate: 08:00 to 10:30 less 1 hour is 1.5, shown as 1小时. The finished one
    // has 12 hours less 2. In state 20 the hours are blank and the cancel reason is named instead.
    struct Case {
        int state;
        QList<int> technicians;
        QString set;
        const char *technician, *hours, *cancel;
    } cases[] = {
        {0, {0, 1}, {}, "甲,乙", "4小时", ""},
        {0, {}, "pauseflag = 1, pausedate = '2026-03-10 10:30:00', pausehours = 1", "", "1小时", ""},
        {0, {2}, "pausehours = 3", "丙", "1小时", ""},
        {1, {3}, "enddate = '2026-03-10 20:00:00', pausehours = 2", "丁", "10小时", ""},
        {20, {1}, QStringLiteral("cancelid = %1").arg(reason), "乙", "", "客户取消"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        const qint64 w = work(1, id, c.state, c.technicians, c.set);
        EXPECT_EQ(cell(91, "workdetailid", w, "by_technician").toString(), QString::fromUtf8(c.technician));
        EXPECT_EQ(cell(91, "workdetailid", w, "by_workhours").toString(), QString::fromUtf8(c.hours));
        EXPECT_EQ(cell(91, "workdetailid", w, "by_cancel").toString(), QString::fromUtf8(c.cancel));
    }
    // The customer's discounts and price kind, which the dialogs price new lines by.
    const qint64 w = work(1, id, 0, {});
    EXPECT_DOUBLE_EQ(cell(91, "workdetailid", w, "by_srate1").toDouble(), 0.9);
    EXPECT_DOUBLE_EQ(cell(91, "workdetailid", w, "by_srate2").toDouble(), 0.8);
    EXPECT_EQ(cell(91, "workdetailid", w, "by_sprice").toInt(), 5);
}

// A work order's service lines (81) and parts (82) name their charge flag as the work
// order editor does: 保外 the customer pays, 保内 the manufacturer, anything else free.
TEST_P(ServiceListsTest, WorkOrderLinesNameTheirChargeFlag)
{
    const qint64 id = order("rp_repair", "repairid", "2026-03-09 06:00:00");
    const qint64 w = work(1, id, 0, {});
    const qint64 service =
        acc().insert("insert into aa_service (tablecode, name, typeflag) values ('S1', '上门费', 2)", {}, "serviceid");
    const qint64 goods =
        acc().insert("insert into aa_goods (tablecode, name) values ('G1', '压缩机')", {}, "goodsid");
    // Flag 3 is there to show that a value beyond the named ones also reads 免费, not blank.
    const struct {
        int flag;
        const char *text;
    } cases[] = {{0, "保外"}, {1, "保内"}, {2, "免费"}, {3, "免费"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flag);
        // Lines pile up on the one work order from case to case, so each is looked up by its own
        // key.
        const qint64 s = acc().insert("insert into aa_servicedetail (workdetailid, serviceid, chargeflag) "
                                      "values (?, ?, ?)",
                                      {w, service, c.flag}, "servicedetailid");
        const qint64 g = acc().insert("insert into aa_goodsdetail (workdetailid, goodsid, qty, chargeflag) "
                                      "values (?, ?, 1, ?)",
                                      {w, goods, c.flag}, "goodsdetailid");
        EXPECT_EQ(cell(81, "servicedetailid", s, "by_chargeflag").toString(), QString::fromUtf8(c.text));
        EXPECT_EQ(cell(82, "goodsdetailid", g, "by_chargeflag").toString(), QString::fromUtf8(c.text));
    }
}

// Each test above runs against SQLite and PostgreSQL, and the lambda puts the backend's name into
// the test's name so that a failure tells which one it was.
INSTANTIATE_TEST_SUITE_P(Backends, ServiceListsTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
