// SPDX-License-Identifier: GPL-3.0-or-later
// The account-set settings that hold repair orders to their work through the real
// methods on both backends: serviceitem (a repair work order is completed, and a repair
// order's dispatch done, only with service lines), backrepairdispatch (a repair order
// goes to the manufacturer only after an internal dispatch) and repairdays (the audit
// pass of a repair order gives its machine the maintenance warranty). Each is also
// seen off, where it changes nothing.
#include "common/datetext.h"
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

struct KindTable {
    const char *table, *key;
};
const KindTable kTables[] = {{"is_install", "installid"}, {"rp_repair", "repairid"}};

class ServiceSettingsTest : public MethodTest {
protected:
    void prepare() override
    {
        provider = acc().insert("insert into aa_company (name, provider) values ('厂商甲', 1)", {}, "companyid");
        customer = acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        other = acc().insert("insert into aa_company (name, customer) values ('客户乙', 1)", {}, "companyid");
        technician = acc().insert("insert into aa_staff (tablecode, name, technician) values ('T1', '技术员甲', 1)", {},
                                  "staffid");
        service = acc().insert("insert into aa_service (tablecode, name, customeramount, provideramount, typeflag) "
                               "values ('S1', '清洗', 60, 45, 2)",
                               {}, "serviceid");
        acc().exec("insert into aa_cancel (name) values ('重派')");
        fx->clock().set(QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
    }

    void setting(const char *name, int value)
    {
        acc().exec(QStringLiteral("update xt_accountset set %1 = ?").arg(QString::fromLatin1(name)), {value});
    }

    // An order of kind 0 installation / 1 repair in a state; `set` names further columns.
    qint64 order(int kind, int state, const QString &set = QString())
    {
        const KindTable &t = kTables[kind];
        static int n = 0;
        const qint64 id =
            acc().insert(QStringLiteral("insert into %1 (billcode, billstate, customerid, providerid) "
                                        "values (?, ?, ?, ?)")
                             .arg(QString::fromLatin1(t.table)),
                         {QStringLiteral("S%1").arg(++n), state, customer, provider}, QString::fromLatin1(t.key));
        if (!set.isEmpty())
            acc().exec(QStringLiteral("update %1 set %2 where %3 = ?")
                           .arg(QString::fromLatin1(t.table), set, QString::fromLatin1(t.key)),
                       {id});
        return id;
    }
    QVariant column(int kind, qint64 id, const char *col)
    {
        const KindTable &t = kTables[kind];
        return acc().scalar(
            QStringLiteral("select %1 from %2 where %3 = ?")
                .arg(QString::fromLatin1(col), QString::fromLatin1(t.table), QString::fromLatin1(t.key)),
            {id});
    }
    // A work order written as a desk left it: state 0 open, 1 completed, 20 cancelled;
    // with or without a service line.
    qint64 workOrder(int kind, qint64 orderId, int state, bool serviceLine)
    {
        static int n = 0;
        const qint64 w = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid, billcode) "
                                      "values (?, ?, ?, ?)",
                                      {kind, state, orderId, QStringLiteral("P%1").arg(++n)}, "workdetailid");
        if (serviceLine)
            acc().exec(
                "insert into aa_servicedetail (workdetailid, serviceid, newamount, chargeflag) values (?, ?, 40, 0)",
                {w, service});
        return w;
    }
    QString workCode(qint64 w)
    {
        return acc().scalar("select billcode from aa_workdetail where workdetailid = ?", {w}).toString();
    }

    // A step of the order desks (ISRP_EditBill).
    Answer step(int kind, qint64 id, int action)
    {
        return call(
            ISRP_EditBill,
            {texts({QString::number(kind), "0", QString::number(id), "", "1", QString::number(action)}), QVariant()});
    }
    // The dispatch desk's new work order for an order (DP_EditBill1), with its
    // technician and, when asked, one service line.
    Answer dispatch(int kind, qint64 orderId, bool serviceLine)
    {
        QStringList ins = {"technicianid", QString::number(technician), "", "", ""};
        if (serviceLine)
            ins +=
                {"serviceid,chargeflag,oldamount,disc,newamount", QString::number(service) + ",0,50,1,50", "", "", ""};
        return call(
            DP_EditBill1,
            {texts({QString::number(kind), "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                    QStringLiteral("'2026-03-20 08:00:00',1,null,%1,%2").arg(kind).arg(orderId), "3", "1", "0"}),
             texts({"1", serviceLine ? "1" : "0", "0"}), texts(ins), texts({"0", "0", "0"}), texts({}),
             texts({"0", "0", "0"}), texts({}), QVariant()});
    }
    // A dispatch action on a work order with the SET text of its header.
    Answer act(int kind, qint64 w, int action, const QString &set)
    {
        return call(DP_EditBill1, {texts({QString::number(kind), "2", QString::number(w), "", set, "0", "1",
                                          QString::number(action)}),
                                   texts({}), texts({}), texts({}), texts({}), texts({}), texts({}), QVariant()});
    }
    qint64 lastWork(int kind, qint64 orderId)
    {
        return count("select max(workdetailid) from aa_workdetail where billtype = ? and referbillid = ?",
                     {kind, orderId});
    }
    // A ship bill (送修发货) carrying one repair order.
    Answer ship(qint64 repairId)
    {
        static int n = 0;
        return call(RP_BackEditBill, {texts({"0", "billtype,billdate,billcode",
                                             QStringLiteral("0,'2026-03-20','F%1'").arg(++n), "1", "1"}),
                                      texts({QString::number(repairId), QString()}), QVariant()});
    }

    qint64 provider = 0, customer = 0, other = 0, technician = 0, service = 0;
};

// A repair work order is completed only with a service line while serviceitem is on;
// an installation work order, and any work order with the setting off, as before.
TEST_P(ServiceSettingsTest, ServiceItemIsRequiredToCompleteARepairWorkOrder)
{
    const QString end = QStringLiteral("enddate='2026-03-20 17:00:00'");
    struct Case {
        const char *what;
        int kind;
        bool on, serviceLine, ok;
    } cases[] = {
        {"repair, off, no service line", 1, false, false, true},
        {"repair, on, no service line", 1, true, false, false},
        {"repair, on, a service line", 1, true, true, true},
        {"installation, on, no service line", 0, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setting("serviceitem", c.on ? 1 : 0);
        const qint64 id = order(c.kind, 0);
        const Answer d = dispatch(c.kind, id, c.serviceLine);
        ASSERT_EQ(d.status, S_OK_) << "dispatching needs no service line: " << d.result.value(0).toStdString();
        const qint64 w = lastWork(c.kind, id);
        const Answer a = act(c.kind, w, 2, end);
        EXPECT_EQ(a.status, c.ok ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_EQ(count("select billstate from aa_workdetail where workdetailid = ?", {w}), c.ok ? 1 : 0);
        if (!c.ok) {
            EXPECT_EQ(a.result.value(0), QStringLiteral("派工单【%1】没有服务项目，不能完工！").arg(workCode(w)));
            EXPECT_TRUE(column(c.kind, id, "enddate").isNull());
            EXPECT_TRUE(acc().scalar("select enddate from aa_workdetail where workdetailid = ?", {w}).isNull())
                << "the completion time of the refused call is not written";
        }
    }
    // A service line added in the completing call itself counts.
    setting("serviceitem", 1);
    const qint64 id = order(1, 0);
    ASSERT_EQ(dispatch(1, id, false).status, S_OK_);
    const qint64 w = lastWork(1, id);
    const Answer a = call(
        DP_EditBill1,
        {texts({"1", "2", QString::number(w), "", end, "2", "1", "2"}), texts({"0", "1"}),
         texts({"serviceid,chargeflag,oldamount,disc,newamount", QString::number(service) + ",0,50,1,50", "", "", ""}),
         texts({"0", "0"}), texts({}), texts({"0", "0"}), texts({}), QVariant()});
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    EXPECT_EQ(count("select billstate from aa_workdetail where workdetailid = ?", {w}), 1);
}

// With serviceitem a repair order's dispatch is done only while every work order that is
// not cancelled has a service line: one left open, or reopened and emptied, would end the
// repair without one.
TEST_P(ServiceSettingsTest, DispatchDoneOfARepairWaitsForAServiceLineOnEveryLiveWorkOrder)
{
    struct Work {
        int state;
        bool serviceLine;
    };
    struct Case {
        const char *what;
        int kind;
        bool on;
        QList<Work> works;
        int refusedBy; // index of the work order named by the refusal; -1 done
    } cases[] = {
        {"off, an open work order without a line", 1, false, {{0, false}}, -1},
        {"on, no work order", 1, true, {}, -1},
        {"on, completed with a line", 1, true, {{1, true}}, -1},
        {"on, open without a line", 1, true, {{1, true}, {0, false}}, 1},
        {"on, completed without a line", 1, true, {{1, false}}, 0},
        {"on, a cancelled one without a line", 1, true, {{20, false}, {1, true}}, -1},
        {"on, an installation without a line", 0, true, {{1, false}}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setting("serviceitem", c.on ? 1 : 0);
        const qint64 id = order(c.kind, 0);
        QList<qint64> works;
        for (const Work &w : c.works)
            works << workOrder(c.kind, id, w.state, w.serviceLine);
        const Answer a = step(c.kind, id, c.kind == 1 ? 8 : 5);
        const bool ok = c.refusedBy < 0;
        EXPECT_EQ(a.status, ok ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_EQ(column(c.kind, id, "billstate").toInt(), ok ? (c.kind == 1 ? 2 : 1) : 0);
        if (!ok) {
            EXPECT_EQ(a.result.value(0),
                      QStringLiteral("派工单【%1】没有服务项目，不能调度完成！").arg(workCode(works[c.refusedBy])));
            EXPECT_TRUE(column(c.kind, id, "enddate").isNull());
        }
    }
}

// With backrepairdispatch a repair order is sent to the manufacturer (返厂送修) only
// with a work order of its own that is not cancelled, and its shipment asks again (its
// work orders may have been cancelled since).
TEST_P(ServiceSettingsTest, ARepairGoesToTheManufacturerOnlyAfterAnInternalDispatch)
{
    struct Case {
        const char *what;
        bool on;
        QList<int> works; // states of its work orders
        bool ok;
    } cases[] = {
        {"off, no work order", false, {}, true},
        {"on, no work order", true, {}, false},
        {"on, only a cancelled work order", true, {20}, false},
        {"on, an open work order", true, {0}, true},
        {"on, a completed and a cancelled work order", true, {20, 1}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setting("backrepairdispatch", c.on ? 1 : 0);
        const qint64 id = order(1, 0);
        for (int state : c.works)
            workOrder(1, id, state, false);
        const Answer sent = step(1, id, 5);
        EXPECT_EQ(sent.status, c.ok ? S_OK_ : E_FAIL_) << sent.result.value(0).toStdString();
        EXPECT_EQ(column(1, id, "backstate").toInt(), c.ok ? 1 : 0);
        if (!c.ok)
            EXPECT_EQ(
                sent.result.value(0),
                QStringLiteral("服务单【%1】还未内部派工，不能返厂送修！").arg(column(1, id, "billcode").toString()));

        // On the road (sent before the setting, or its work order cancelled since): the
        // shipment takes it as the sending would.
        const qint64 onRoad = order(1, 0, "backstate = 1");
        for (int state : c.works)
            workOrder(1, onRoad, state, false);
        const qint64 bills = count("select count(*) from rp_back");
        const Answer shipped = ship(onRoad);
        EXPECT_EQ(shipped.status, c.ok ? S_OK_ : E_FAIL_) << shipped.result.value(0).toStdString();
        EXPECT_EQ(column(1, onRoad, "backstate").toInt(), c.ok ? 2 : 1);
        EXPECT_EQ(count("select count(*) from rp_back"), bills + (c.ok ? 1 : 0));
        if (!c.ok)
            EXPECT_TRUE(shipped.result.value(0).contains(QStringLiteral("还未内部派工")))
                << shipped.result.value(0).toStdString();
    }
}

// The audit pass of a repair order with repairdays above 0 gives the order and the
// customer's machines of its serial number (as the order holds it, or as numbers are
// kept) the maintenance warranty: the day its
// dispatch was done plus those days, never shortening a later end; a machine out of
// warranty moves to 维保.
TEST_P(ServiceSettingsTest, AuditPassGivesTheMachineItsMaintenanceWarranty)
{
    const QDate done(2026, 3, 10);
    struct Case {
        const char *what;
        int days;
        QString orderSet; // besides the completion day
        QDate deviceEnd;  // the machine's end before (invalid: none)
        int deviceState;  // before
        QDate orderEnd, machineEnd;
        int stateAfter;
        QString orderSn1 = QStringLiteral("SN-1"); // the machine's number as the order holds it
    } cases[] = {
        {"off", 0, {}, {}, 0, {}, {}, 0},
        {"thirty days, out of warranty", 30, {}, {}, 0, done.addDays(30), done.addDays(30), 2},
        {"a shorter end is extended", 30, {}, done, 2, done.addDays(30), done.addDays(30), 2},
        {"a later end stays", 30, {}, QDate(2027, 1, 1), 2, done.addDays(30), QDate(2027, 1, 1), 2},
        {"in the manufacturer's warranty", 7, {}, {}, 1, done.addDays(7), done.addDays(7), 1},
        {"the order's own later end stays",
         30,
         "repairenddate = '2026-12-31'",
         {},
         0,
         QDate(2026, 12, 31),
         done.addDays(30),
         2},
        {"without a completion day: the pass day",
         30,
         "enddate = null",
         {},
         0,
         QDate(2026, 4, 19),
         QDate(2026, 4, 19),
         2},
        {"a cancelled order gives nothing", 30, "cancelid = 1", {}, 0, {}, {}, 0},
        {"an order filed in full width before",
         30,
         {},
         {},
         0,
         done.addDays(30),
         done.addDays(30),
         2,
         QStringLiteral("ＳＮ－１\u3000")},
        // A setting near the largest integer gives the end of a hundred years, a day
        // every date column holds, and the pass goes through on either backend.
        {"days no date holds", 2147483647, {}, {}, 0, done.addDays(36500), done.addDays(36500), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setting("repairdays", c.days);
        const qint64 id = order(1, 3, QStringLiteral("sn1 = '%1', enddate = '2026-03-10 16:30:00'").arg(c.orderSn1));
        if (!c.orderSet.isEmpty())
            acc().exec(QStringLiteral("update rp_repair set %1 where repairid = ?").arg(c.orderSet), {id});
        acc().exec("delete from aa_devicedetail");
        const qint64 machine = acc().insert(
            "insert into aa_devicedetail (customerid, sn1, devicestate, repairenddate) values (?, 'SN-1', ?, ?)",
            {customer, c.deviceState,
             c.deviceEnd.isValid() ? QVariant(QDateTime(c.deviceEnd, QTime(0, 0))) : QVariant()},
            "devicedetailid");
        // Another customer's machine of that number and another machine of the customer.
        const qint64 others =
            acc().insert("insert into aa_devicedetail (customerid, sn1, devicestate) values (?, 'SN-1', 0)", {other},
                         "devicedetailid");
        const qint64 second =
            acc().insert("insert into aa_devicedetail (customerid, sn1, devicestate) values (?, 'SN-2', 0)", {customer},
                         "devicedetailid");
        const Answer a = step(1, id, 26);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        EXPECT_EQ(vendrel::dayOf(column(1, id, "repairenddate")), c.orderEnd);
        auto machineColumn = [&](qint64 m, const char *col) {
            return acc().scalar(
                QStringLiteral("select %1 from aa_devicedetail where devicedetailid = ?").arg(QString::fromLatin1(col)),
                {m});
        };
        EXPECT_EQ(vendrel::dayOf(machineColumn(machine, "repairenddate")), c.machineEnd.isValid() ? c.machineEnd : c.deviceEnd);
        EXPECT_EQ(machineColumn(machine, "devicestate").toInt(), c.stateAfter);
        for (qint64 m : {others, second}) {
            EXPECT_TRUE(machineColumn(m, "repairenddate").isNull());
            EXPECT_EQ(machineColumn(m, "devicestate").toInt(), 0);
        }
    }

    // An order without a serial number names no machine; an installation's pass gives
    // no maintenance warranty.
    setting("repairdays", 30);
    acc().exec("delete from aa_devicedetail");
    const qint64 blank = acc().insert("insert into aa_devicedetail (customerid, sn1, devicestate) values (?, '', 0)",
                                      {customer}, "devicedetailid");
    const qint64 noNumber = order(1, 3, "enddate = '2026-03-10 16:30:00'");
    ASSERT_EQ(step(1, noNumber, 26).status, S_OK_);
    EXPECT_EQ(vendrel::dayOf(column(1, noNumber, "repairenddate")), done.addDays(30));
    EXPECT_TRUE(acc().scalar("select repairenddate from aa_devicedetail where devicedetailid = ?", {blank}).isNull());
    const qint64 installed =
        acc().insert("insert into aa_devicedetail (customerid, sn1, devicestate) values (?, 'SN-9', 0)", {customer},
                     "devicedetailid");
    const qint64 installation = order(0, 2, "sn1 = 'SN-9', enddate = '2026-03-10 16:30:00'");
    ASSERT_EQ(step(0, installation, 21).status, S_OK_);
    EXPECT_TRUE(
        acc().scalar("select repairenddate from aa_devicedetail where devicedetailid = ?", {installed}).isNull());
}

// A historical order taken in by the import ends audited on the day of the import: its
// machine keeps the warranty its own row brought, its customer the record it has.
TEST_P(ServiceSettingsTest, AHistoricalImportGivesNoWarrantyAndLeavesTheCustomer)
{
    setting("repairdays", 30);
    setting("updatecustomer", 1);
    const qint64 known = acc().insert("insert into aa_company (name, customer, linkman, phone) "
                                      "values ('客户丙', 1, '旧联系人', '111')",
                                      {}, "companyid");
    const qint64 machine = acc().insert(
        "insert into aa_devicedetail (customerid, sn1, devicestate) values (?, 'SN-7', 0)", {known}, "devicedetailid");
    const QStringList captions = {"客户名称", "机器品牌", "联系电话", "联系人", "序列号1"};
    const Answer a = call(AA_InputData, {texts({"8", QString::number(captions.size()), "1", "1", "2"}),
                                         texts(captions + QStringList{QString()}),
                                         texts({"客户丙", "北极", "111", "新联系人", "SN-7", QString()}), QVariant()});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    ASSERT_EQ(count("select billstate from rp_repair where customerid = ?", {known}), 4) << "ended audited";
    EXPECT_TRUE(acc().scalar("select repairenddate from aa_devicedetail where devicedetailid = ?", {machine}).isNull());
    EXPECT_EQ(acc().scalar("select linkman from aa_company where companyid = ?", {known}).toString(),
              QStringLiteral("旧联系人"));
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceSettingsTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
