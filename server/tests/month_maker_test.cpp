// SPDX-License-Identifier: GPL-3.0-or-later
// The manufacturers' side of a mixed month, on both backends: one June of repair and
// installation orders settled with two makers through the real methods (in-warranty
// settlements and information fees, one settled and taken back, one left open, one
// registered on the last second of May and settled on the first of June, one on the
// last second of June, one with a discount, one in July, one un-audited after its
// settlement), a receipt from a maker for part of one settlement, a machine sent to its
// maker and its factory fee settled, and the makers' rebate bills (audited, paid in part
// at once, changed and audited in one save, left un-audited, audited and taken back,
// deleted, one dated in May). Then:
//
// - the makers' ar / ap, the ageing report (on the month's last day and today), its
//   detail, the open items (58) and the reconciliation statement of June add up to the
//   settlements and rebates the test left open;
// - the settlement dialogs' lists (89, 75) and their trees (96, 97) show exactly the
//   orders still to settle;
// - the repair and installation reports by maker (5/3, 6/3) hold the maker's settled
//   totals of the ended orders of June, as the open items do;
// - the rebate query (156) lists the bills as the test left them, its audited ones
//   those the ledger holds;
// - an operator bound to one department reads the figures of his scope only.
#include "common/decimal.h"
#include "common/protocol.h"
#include "lives.h"
#include "server/core/openitems.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <map>

#include <deque>
#include <source_location>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

using livestest::header;
using livestest::row;

// The browse codes of the windows that send the reports and lists read here: the
// ageing report, the reconciliation statement, the service reports by maker, the
// settlement desks and the rebate query.
const QStringList kWindows = {"2505902", "2505802", "2503402", "2504002", "1700101", "1100101",
                              "1700107", "1100106", "1700109", "2301002", "2300601"};

const QDate kFirst(2026, 6, 1), kLast(2026, 6, 30), kToday(2026, 7, 2);

// One open item the month left on a maker, as the test counts it.
struct Item {
    qint64 source; // the order or the rebate bill
    qint64 partner;
    int side; // 0 receivable, 1 payable
    int kind; // the item's chargetype
    QString code;
    QDate day; // the item's date
    double total, settled;
};

// A service order of the month, as the test made it.
struct Order {
    int kind; // 0 installation, 1 repair
    qint64 id;
    qint64 maker, department;
    QDate billed;
    double makerTotal; // the in-warranty total settled, 0 when not settled
    bool ended;
};

class MonthMaker : public MethodTest {
protected:
    void prepare() override
    {
        at("2026-05-20 09:00:00");
        d1 = acc().insert("insert into aa_department (name) values ('售后一部')", {}, "departmentid");
        d2 = acc().insert("insert into aa_department (name) values ('售后二部')", {}, "departmentid");
        s1 = acc().insert("insert into aa_staff (tablecode, name, salesman, departmentid) values ('S1', '张三', 1, ?)",
                          {d1}, "staffid");
        s2 = acc().insert("insert into aa_staff (tablecode, name, salesman, departmentid) values ('S2', '李四', 1, ?)",
                          {d2}, "staffid");
        customer = acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        p1 =
            acc().insert("insert into aa_company (tablecode, name, provider, ichargeflag1, ichargeflag2, rchargeflag2, "
                         "specialrepair, salesmanid) values ('P1', '厂商甲', 1, 1, 1, 1, 1, ?)",
                         {s1}, "companyid");
        p2 =
            acc().insert("insert into aa_company (tablecode, name, provider, ichargeflag1, ichargeflag2, rchargeflag2, "
                         "specialrepair, salesmanid) values ('P2', '厂商乙', 1, 1, 1, 1, 1, ?)",
                         {s2}, "companyid");
        repairMode = acc().insert("insert into aa_repairmode (name, qc) values ('上门', 0)", {}, "repairmodeid");
        installMode = acc().insert("insert into aa_installmode (name) values ('上门')", {}, "installmodeid");
        const qint64 account =
            acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        cash = account;
        method = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account},
                              "chargetypeid");
        acc().exec("update xt_accountset set pausecoefficient = 0");

        // R1: 厂商甲's repair of 3 June, its information fee of 6 for 厂商乙; settled with
        // the maker for 50 + carfare 3 on the 10th, 30 of it paid by 厂商甲 on the 11th,
        // ended on the 12th.
        Order &r1 = order(1, "2026-06-03 09:00:00", p1, d1);
        ok(step(r1, 3, "providerinfoamount=6"));
        ok(step(r1, 0, QStringLiteral("providerinfoid=%1").arg(p2)));
        ready(r1);
        at("2026-06-10 10:00:00");
        settleMaker(r1, "50", "3", "2026-06-10");
        ok(step(r1, 14, "providerinfoamount=6,providerinfochargedate='2026-06-10'"));
        at("2026-06-11 10:00:00");
        receipt(p1, "2026-06-11", item(0, 12, r1.id), "30");
        // Paid in part, its settlement cannot be taken back: it stays, settled.
        EXPECT_NE(step(r1, 17).status, S_OK_);
        EXPECT_EQ(acc().scalar("select providerchargeflag from rp_repair where repairid = ?", {r1.id}).toInt(), 1);
        end(r1, "2026-06-12 10:00:00");
        // R2: 厂商乙's of 5 June, settled for 40 and taken back: still to settle.
        Order &r2 = order(1, "2026-06-05 09:00:00", p2, d2);
        ready(r2);
        settleMaker(r2, "40", "0", "2026-06-06");
        ok(step(r2, 17));
        r2.makerTotal = 0;
        // R3: 厂商甲's of 8 June, never settled, its information fee of 5 for 厂商乙 open.
        Order &r3 = order(1, "2026-06-08 09:00:00", p1, d1);
        ok(step(r3, 3, "providerinfoamount=5"));
        ok(step(r3, 0, QStringLiteral("providerinfoid=%1").arg(p2)));
        ready(r3);
        // R4: 厂商乙's of the last second of May, settled for 25 and ended on 1 June.
        Order &r4 = order(1, "2026-05-31 23:59:59", p2, d1);
        ready(r4);
        at("2026-06-01 00:00:00");
        settleMaker(r4, "25", "0", "2026-06-01");
        end(r4, "2026-06-01 00:00:00");
        // R5: 厂商甲's of the last second of June, settled for 20 less a discount of 5 and
        // ended at once.
        Order &r5 = order(1, "2026-06-30 23:59:59", p1, d2);
        ready(r5);
        settleMaker(r5, "20", "0", "2026-06-30", "5");
        end(r5, "2026-06-30 23:59:59");
        // R6: 厂商甲's of the first second of July, settled for 10.
        Order &r6 = order(1, "2026-07-01 00:00:00", p1, d1);
        ready(r6);
        settleMaker(r6, "10", "0", "2026-07-01");
        end(r6, "2026-07-01 00:00:00");
        // I1: 厂商乙's installation of 15 June, settled for 30, audited on the 16th and
        // un-audited on the 17th: its settlement stands, it is no longer ended.
        Order &i1 = order(0, "2026-06-15 09:00:00", p2, d2);
        ready(i1);
        settleMaker(i1, "30", "0", "2026-06-15");
        end(i1, "2026-06-16 10:00:00");
        at("2026-06-17 10:00:00");
        ok(step(i1, 22));
        i1.ended = false;
        // I2: 厂商甲's installation of 18 June, settled for 35 and taken back, then
        // settled again for 45 and ended.
        Order &i2 = order(0, "2026-06-18 09:00:00", p1, d1);
        ready(i2);
        settleMaker(i2, "35", "0", "2026-06-18");
        ok(step(i2, 12));
        settleMaker(i2, "45", "0", "2026-06-19");
        end(i2, "2026-06-19 10:00:00");

        // R7: 厂商乙's of 22 June, its machine sent to him, shipped and received back; his
        // factory fee of 18 settled on the 26th, the order still in dispatch.
        Order &r7 = order(1, "2026-06-22 09:00:00", p2, d2);
        ok(step(r7, 5));
        at("2026-06-23 09:00:00");
        backBill(0, "2026-06-23", r7.id);
        at("2026-06-25 09:00:00");
        backBill(1, "2026-06-25", r7.id);
        at("2026-06-26 09:00:00");
        ok(step(r7, 6, "backamount=18"));

        // The makers' rebate bills.
        at("2026-05-31 10:00:00");
        rebate(0, p1, "2026-05-31", "40", "0", d1, true); // 采购入库返利, May
        at("2026-06-15 10:00:00");
        rebate(5, p1, "2026-06-15", "100", "0", d1, true); // 维修回访奖励
        rebate(8, p1, "2026-06-15", "60", "0", d1, false); // left un-audited
        const qint64 back = rebate(4, p2, "2026-06-16", "70", "0", d2, true);
        takeBack(back, false); // audited and taken back
        const qint64 gone = rebate(13, p1, "2026-06-17", "15", "0", d1, false);
        takeBack(gone, true); // deleted
        at("2026-06-30 23:59:59");
        rebate(12, p2, "2026-06-30", "50", "20", d2, true); // 维修信息费付款, 20 paid at once
        // 维修信息费退款 of 60 saved, changed to 65 and audited in one save on the last second.
        const qint64 changed = rebate(7, p2, "2026-06-30", "60", "0", d2, false);
        ok(save(
            {"3", "2", "2", QString::number(changed), "rebateid", "", "totalamount=65", "0", "0", "0", "12", "1", ""}));
        rebates.append({changed, p2, 0, 17,
                        acc().scalar("select billcode from ac_rebate where rebateid = ?", {changed}).toString(), kLast,
                        65, 0});

        at("2026-07-02 10:00:00");
        clerk = operatorWith(kWindows, QStringLiteral("一部文员"));
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, d1});

        // What the month left on the makers, worked out from the steps above.
        const auto code = [&](const char *table, const char *key, qint64 id) {
            return acc()
                .scalar(QStringLiteral("select billcode from %1 where %2 = ?").arg(table, key), {id})
                .toString();
        };
        const auto orderCode = [&](const Order &o) {
            return o.kind == 1 ? code("rp_repair", "repairid", o.id) : code("is_install", "installid", o.id);
        };
        // Each settlement's item is dated by the settlement (R4's, of an order of May, on
        // 1 June; I2's by its second settlement), the factory fee by its order.
        const auto day = [](const char *text) { return QDate::fromString(QString::fromLatin1(text), Qt::ISODate); };
        expected = {
            {r1.id, p1, 0, 12, orderCode(r1), day("2026-06-10"), 53, 30},
            {r1.id, p2, 1, 28, orderCode(r1), day("2026-06-10"), 6, 0},
            {r4.id, p2, 0, 12, orderCode(r4), day("2026-06-01"), 25, 0},
            {r5.id, p1, 0, 12, orderCode(r5), day("2026-06-30"), 15, 0},
            {r6.id, p1, 0, 12, orderCode(r6), day("2026-07-01"), 10, 0},
            {i1.id, p2, 0, 10, orderCode(i1), day("2026-06-15"), 30, 0},
            {i2.id, p1, 0, 10, orderCode(i2), day("2026-06-19"), 45, 0},
            {r7.id, p2, 1, 29, orderCode(r7), r7.billed, 18, 0},
        };
        expected += rebates;
    }

    // ------------------------------------------------------------------ the steps

    void at(const char *when)
    {
        fx->clock().set(QDateTime::fromString(QString::fromLatin1(when), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    std::string log() { return fx->errorLogLines().join('\n').toStdString(); }
    void ok(const Answer &a, const std::source_location where = std::source_location::current())
    {
        EXPECT_EQ(a.status, S_OK_) << "line " << where.line() << ": " << a.result.join('|').toStdString() << log();
    }
    Answer step(const Order &o, int action, const QString &set = QString())
    {
        return call(ISRP_EditBill, {texts({QString::number(o.kind), set.isEmpty() ? "0" : "2", QString::number(o.id),
                                           set, "1", QString::number(action)}),
                                    QVariant()});
    }
    Order &order(int kind, const char *billdate, qint64 maker, qint64 department)
    {
        at(billdate);
        const QStringList columns = {"billdate", "customerid", "billtype", kind == 1 ? "repairmodeid" : "installmodeid",
                                     "departmentid"};
        const QStringList values = {QStringLiteral("'%1'").arg(QString::fromLatin1(billdate)),
                                    QString::number(customer), "1",
                                    QString::number(kind == 1 ? repairMode : installMode), QString::number(department)};
        const Answer a = call(ISRP_CreateBill, {texts({QString::number(kind), "1", "1"}), texts({columns.join(',')}),
                                                texts({values.join(',')}), QVariant()});
        ok(a);
        orders.push_back({kind, a.result.value(2).toLongLong(), maker, department,
                          QDate::fromString(QString::fromLatin1(billdate).left(10), Qt::ISODate), 0, false});
        ok(step(orders.back(), 0, QStringLiteral("providerid=%1").arg(maker)));
        return orders.back();
    }
    // Dispatch done and the customer's settlement of nothing: the order in its settlement step.
    void ready(Order &o)
    {
        ok(step(o, o.kind == 1 ? 8 : 5));
        const QString set = QStringLiteral("invoiceid=null,invoiceno='',chargetypeid=%1,chargedate='%2',"
                                           "customerotheramount=0,customerpayamount=0,customerdiscamount=0")
                                .arg(method)
                                .arg(fx->clock().now().date().toString(Qt::ISODate));
        ok(call(ISRP_Charge, {texts({QString::number(o.kind), "1", "1", QString::number(o.kind == 1 ? 11 : 6)}),
                              texts({set, QString::number(o.id)}), QVariant()}));
    }
    void settleMaker(Order &o, const char *other, const char *carfare, const char *day, const char *discount = "0")
    {
        QString set = QStringLiteral("providerotheramount=%1,providerroadsubsidyamount=0,providercarfareamount=%2,"
                                     "providerdiscamount=%4,providerchargedate='%3'")
                          .arg(QString::fromLatin1(other), QString::fromLatin1(carfare), QString::fromLatin1(day),
                               QString::fromLatin1(discount));
        if (o.kind == 1)
            set += QStringLiteral(",strongcharge=1");
        ok(step(o, o.kind == 1 ? 12 : 7, set));
        o.makerTotal = QString::fromLatin1(other).toDouble() + QString::fromLatin1(carfare).toDouble() -
                       QString::fromLatin1(discount).toDouble();
    }
    void end(Order &o, const char *when)
    {
        at(when);
        ok(step(o, o.kind == 1 ? 23 : 18));
        ok(step(o, o.kind == 1 ? 26 : 21));
        o.ended = true;
    }

    // A ship (0) or receive (1) bill of the factory road carrying the order.
    void backBill(int kind, const char *day, qint64 orderId)
    {
        ok(call(
            RP_BackEditBill,
            {texts({QString::number(kind), "billtype,billdate,billcode",
                    QStringLiteral("%1,'%2','B%3'").arg(kind).arg(QString::fromLatin1(day)).arg(orderId * 10 + kind),
                    "1", "1"}),
             texts({QString::number(orderId), QString()}), QVariant()}));
    }

    Answer save(const QStringList &head, QStringList ins = {}) { return saveBill(head, ins); }
    qint64 rebate(int kind, qint64 partner, const char *day, const char *total, const char *paid, qint64 department,
                  bool audit)
    {
        QString cols = QStringLiteral("billtype,billdate,totalamount,payamount,opid,companyid,departmentid");
        QString vals = QStringLiteral("%1,'%2',%3,%4,57,%5,%6")
                           .arg(kind)
                           .arg(QString::fromLatin1(day), QString::fromLatin1(total), QString::fromLatin1(paid))
                           .arg(partner)
                           .arg(department);
        if (QString::fromLatin1(paid).toDouble() > 0)
            cols += ",chargetypeid", vals += QStringLiteral(",%1").arg(method);
        const Answer a = save({"3", "2", "1", "0", "rebateid", cols, vals, "0", "0", "0", "12", audit ? "1" : "0", ""});
        ok(a);
        const qint64 id = a.result.value(2).toLongLong();
        // An audited bill's item: receivable 16 (kinds 0, 1) or 17 (4 to 8), payable 35 (2, 3) or 36.
        if (audit) {
            const bool receivable = kind <= 1 || (kind >= 4 && kind <= 8);
            rebates.append({id, partner, receivable ? 0 : 1, receivable ? (kind <= 1 ? 16 : 17) : (kind <= 3 ? 35 : 36),
                            acc().scalar("select billcode from ac_rebate where rebateid = ?", {id}).toString(),
                            QDate::fromString(QString::fromLatin1(day), Qt::ISODate),
                            QString::fromLatin1(total).toDouble(), QString::fromLatin1(paid).toDouble()});
        }
        return id;
    }
    void takeBack(qint64 rebateId, bool remove)
    {
        const qint64 state =
            acc().scalar("select billstate from ac_rebate where rebateid = ?", {rebateId}).toLongLong();
        if (state == 1)
            ok(simple(AA_NoPassDelBill, {"3", "0", "2", QString::number(rebateId), "57"}));
        rebates.removeIf([&](const Item &i) { return i.source == rebateId; });
        if (remove)
            ok(simple(AA_NoPassDelBill, {"3", "1", "2", QString::number(rebateId), "57"}));
    }
    qint64 item(int side, int kind, qint64 source)
    {
        return acc()
            .scalar("select counteractid from ac_counteract where billtype = ? and chargetype = ? and referbillid = ?",
                    {side, kind, source})
            .toLongLong();
    }
    // A receipt (应收款) from the partner settling amount of the item, audited.
    void receipt(qint64 partner, const char *day, qint64 itemId, const char *amount)
    {
        const QString cols = "billtype,chargetype,billdate,aramount,discamount,opid,chargeaccountid,companyid";
        const QString vals = QStringLiteral("0,0,'%1',%2,0,57,%3,%4")
                                 .arg(QString::fromLatin1(day), QString::fromLatin1(amount))
                                 .arg(cash)
                                 .arg(partner);
        ok(save(header(3, 0, 1, 0, "cashid", cols, vals, 1, 1),
                row("cashdetailid", "counteractid,amount", QStringLiteral("%1,%2").arg(itemId).arg(amount))));
    }

    RowPacket report(int family, int number, const QString &from, const QString &to, const QString &condition,
                     const QString &condition2 = {})
    {
        return reportRows({QString::number(family), QString::number(number), from, to, condition, condition2, ""});
    }
    RowPacket query(int number, const QString &condition) { return listRows(number, condition); }
    static double sumWhere(const RowPacket &rows, const QString &field, const QString &keyField = {},
                           const QVariant &key = {})
    {
        qint64 cents = 0;
        for (int i = 0; i < rows.rows.size(); ++i)
            if (keyField.isEmpty() || rows.value(i, keyField).toString() == key.toString())
                cents += qRound64(rows.value(i, field).toDouble() * 100);
        return double(cents) / 100;
    }
    // What the test left open on the partner and side, dated on or before the day (null: any).
    double owed(qint64 partner, int side, const QDate &upTo = {}) const
    {
        qint64 cents = 0;
        for (const Item &i : expected)
            if (i.partner == partner && i.side == side && (upTo.isNull() || i.day <= upTo))
                cents += qRound64((i.total - i.settled) * 100);
        return double(cents) / 100;
    }

    qint64 d1 = 0, d2 = 0, s1 = 0, s2 = 0, customer = 0, p1 = 0, p2 = 0, repairMode = 0, installMode = 0, cash = 0,
           method = 0, clerk = 0;
    std::deque<Order> orders;
    QList<Item> rebates; // the audited rebate bills' items
    QList<Item> expected;
};

// The makers' ar and ap, the open items (58), the ageing report on the month's last day
// and today and its detail hold what the month's settlements and rebate bills left open:
// the settlement taken back, the rebate bills un-audited, taken back or deleted are in
// none of them; the settlement of July only today.
TEST_P(MonthMaker, TheMakersFiguresAndTheAgeingHoldWhatTheSettlementsAndRebatesLeftOpen)
{
    ASSERT_EQ(openitems::check(acc()).join('\n').toStdString(), "");
    for (const QDate &day : {kLast, kToday}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        const RowPacket ageing = report(3, 7, day.toString(Qt::ISODate), "", "");
        QStringList rows, wanted;
        for (int i = 0; i < ageing.rows.size(); ++i) {
            rows << QStringLiteral("%1 %2/%3")
                        .arg(ageing.value(i, "by_name").toString())
                        .arg(ageing.value(i, "by_artotal").toDouble())
                        .arg(ageing.value(i, "by_aptotal").toDouble());
            const RowPacket detail = report(3, 8, day.toString(Qt::ISODate), "",
                                            QStringLiteral(" and a.by_billdate<='%1' and a.companyid=%2")
                                                .arg(day.toString(Qt::ISODate))
                                                .arg(ageing.value(i, "by_id").toLongLong()));
            EXPECT_EQ(sumWhere(detail, "by_shouldamount", "billtype", 0), ageing.value(i, "by_artotal").toDouble());
            EXPECT_EQ(sumWhere(detail, "by_shouldamount", "billtype", 1), ageing.value(i, "by_aptotal").toDouble());
        }
        for (const auto &[code, partner] : {std::pair{"P1", p1}, std::pair{"P2", p2}})
            wanted << QStringLiteral("%1 %2/%3")
                          .arg(QString::fromLatin1(code))
                          .arg(owed(partner, 0, day))
                          .arg(owed(partner, 1, day));
        EXPECT_EQ(rows.join("; ").toStdString(), wanted.join("; ").toStdString());
    }
    for (const qint64 partner : {p1, p2}) {
        SCOPED_TRACE(partner);
        const RowPacket p = query(57, QStringLiteral(" a.companyid=%1").arg(partner));
        ASSERT_EQ(p.rows.size(), 1);
        EXPECT_EQ(p.value(0, "ar").toDouble(), owed(partner, 0));
        EXPECT_EQ(p.value(0, "ap").toDouble(), owed(partner, 1));
        const RowPacket items = query(58, QStringLiteral(" a.companyid=%1").arg(partner));
        EXPECT_EQ(sumWhere(items, "by_shouldamount", "billtype", 0), owed(partner, 0));
        EXPECT_EQ(sumWhere(items, "by_shouldamount", "billtype", 1), owed(partner, 1));
    }
}

// The statement of each maker and side over June lists the items dated in its days
// (the settlement's day, the factory fee's order's bill date, the rebate bill's), the
// last second included, none of May or July (R4 of May, settled on 1 June, among those
// of June), with what they owed and what is settled of them.
TEST_P(MonthMaker, TheStatementOfJuneListsEachMakersItemsOfItsDays)
{
    for (const qint64 partner : {p1, p2})
        for (const int side : {0, 1}) {
            SCOPED_TRACE(QStringLiteral("%1 side %2").arg(partner).arg(side).toStdString());
            QStringList wanted;
            for (const Item &i : expected)
                if (i.partner == partner && i.side == side && i.day >= kFirst && i.day <= kLast)
                    wanted << QStringLiteral("%1 %2 %3/%4").arg(i.code).arg(i.kind).arg(i.total).arg(i.settled);
            wanted.sort();
            const RowPacket rows = report(3, 9, kFirst.toString(Qt::ISODate), kLast.toString(Qt::ISODate),
                                          QString::number(partner), QString::number(side));
            QStringList got;
            for (int i = 0; i < rows.rows.size(); ++i)
                got << QStringLiteral("%1 %2 %3/%4")
                           .arg(rows.value(i, "by_billcode").toString())
                           .arg(rows.value(i, "chargetype").toInt())
                           .arg(rows.value(i, "by_totalamount").toDouble())
                           .arg(rows.value(i, "by_referamount").toDouble());
            got.sort();
            EXPECT_EQ(got.join("; ").toStdString(), wanted.join("; ").toStdString());
        }
}

// An operator bound to 一部 reads the items of the makers whose salesman works there
// (厂商甲) in the ageing report and its detail, whole, and nothing of 厂商乙.
TEST_P(MonthMaker, ABoundOperatorReadsTheMakersOfHisDepartmentOnly)
{
    actAs(clerk);
    const RowPacket ageing = report(3, 7, kLast.toString(Qt::ISODate), "", "");
    ASSERT_EQ(ageing.rows.size(), 1);
    EXPECT_EQ(ageing.value(0, "by_id").toLongLong(), p1);
    EXPECT_EQ(ageing.value(0, "by_artotal").toDouble(), owed(p1, 0, kLast));
    EXPECT_EQ(ageing.value(0, "by_aptotal").toDouble(), owed(p1, 1, kLast));
    const RowPacket detail = report(3, 8, kLast.toString(Qt::ISODate), "",
                                    QStringLiteral(" and a.by_billdate<='%1'").arg(kLast.toString(Qt::ISODate)));
    EXPECT_EQ(sumWhere(detail, "by_shouldamount"), owed(p1, 0, kLast) + owed(p1, 1, kLast));
    for (int side : {0, 1})
        EXPECT_TRUE(report(3, 9, kFirst.toString(Qt::ISODate), kLast.toString(Qt::ISODate), QString::number(p2),
                           QString::number(side))
                        .rows.isEmpty());
    actAs(1, true);
}

// The in-warranty and information-fee dialogs list the orders still to settle, the one
// taken back among them, and their trees the makers of those orders; for the operator
// bound to 一部 those of his department only.
TEST_P(MonthMaker, TheSettlementListsHoldTheOrdersStillToSettle)
{
    const QString maker = QStringLiteral(" a.billstate=2 and a.providerchargeflag=0");
    const QString info = QStringLiteral(" a.billstate=2 and a.providerinfoamountchargeflag=0");
    const auto ids = [&](int number, const QString &condition, const char *column) {
        const RowPacket rows = query(number, condition);
        QList<qint64> out;
        for (int i = 0; i < rows.rows.size(); ++i)
            out << rows.value(i, QString::fromLatin1(column)).toLongLong();
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto pending = [&](qint64 department, bool infoFee) {
        QList<qint64> out;
        for (const Order &o : orders) {
            const qint64 state = acc()
                                     .scalar(o.kind == 1 ? "select billstate from rp_repair where repairid = ?"
                                                         : "select billstate from is_install where installid = ?",
                                             {o.id})
                                     .toLongLong();
            if (o.kind == 1 && state == 2 && (department == 0 || o.department == department) &&
                (infoFee ? o.id == orders[2].id : o.makerTotal == 0))
                out << o.id;
        }
        return out;
    };
    const qint64 r2 = orders[1].id, r3 = orders[2].id;
    EXPECT_EQ(pending(0, false), (QList<qint64>{r2, r3}));
    for (const qint64 who : {qint64(1), clerk}) {
        SCOPED_TRACE(who);
        actAs(who, who == 1);
        const qint64 department = who == 1 ? 0 : d1;
        EXPECT_EQ(ids(89, maker, "repairid"), pending(department, false));
        EXPECT_EQ(ids(96, maker, "providerid"), who == 1 ? (QList<qint64>{p1, p2}) : (QList<qint64>{p1}));
        EXPECT_EQ(ids(97, info, "providerinfoid"), QList<qint64>{p2});
        EXPECT_TRUE(ids(75, QStringLiteral(" a.billstate=1 and a.providerchargeflag=0"), "installid").isEmpty());
    }
    actAs(1, true);
}

// The repair and installation reports by maker (5/3, 6/3) hold, for the ended orders
// billed in June, the maker's settled totals, which are the ended orders' in-warranty
// items, and the orders their drill-down lists; for the operator bound to 一部 those of
// his department's orders.
TEST_P(MonthMaker, TheServiceReportsByMakerAreTheEndedOrdersSettlements)
{
    const QString june = QStringLiteral(" and convert(varchar,a.billdate,23)>='2026-06-01' and "
                                        "convert(varchar,a.billdate,23)<='2026-06-30'");
    for (const qint64 who : {qint64(1), clerk}) {
        actAs(who, who == 1);
        for (const int kind : {0, 1}) {
            SCOPED_TRACE(QStringLiteral("%1 kind %2").arg(who).arg(kind).toStdString());
            std::map<qint64, double> want, items, got;
            for (const Order &o : orders)
                if (o.kind == kind && o.ended && o.billed >= kFirst && o.billed <= kLast &&
                    (who == 1 || o.department == d1)) {
                    want[o.maker] += o.makerTotal;
                    const RowPacket it =
                        acc().query("select totalamount from ac_counteract where billtype = 0 and chargetype = ? and "
                                    "referbillid = ?",
                                    {kind == 1 ? 12 : 10, o.id});
                    items[o.maker] += it.rows.isEmpty() ? 0 : it.rows.first().value(0).toDouble();
                }
            const RowPacket rows = report(kind == 1 ? 5 : 6, 3, "", "", june);
            for (int i = 0; i < rows.rows.size(); ++i) {
                const qint64 maker = rows.value(i, "by_id").toLongLong();
                got[maker] = rows.value(i, "by_provider_total").toDouble();
                // 明细 on the row lists the ended orders it sums.
                const RowPacket listed =
                    query(kind == 1 ? 89 : 75, QStringLiteral(" a.billstate=%1").arg(kind == 1 ? 4 : 3) + june +
                                                   QStringLiteral(" and a.providerid=%1").arg(maker));
                EXPECT_EQ(sumWhere(listed, "providertotalamount"), got[maker]) << maker;
            }
            EXPECT_EQ(got, want);
            EXPECT_EQ(items, want);
        }
    }
    actAs(1, true);
}

// The rebate query (156) lists the bills as the month left them: the deleted one gone,
// the one taken back and the one left open un-audited; its audited bills are the
// rebate items of the ledger. The operator bound to 一部 lists that department's bills.
TEST_P(MonthMaker, TheRebateQueryListsTheBillsTheLedgerHolds)
{
    const auto listed = [&](const QString &condition) {
        const RowPacket rows = query(156, condition);
        QStringList out;
        for (int i = 0; i < rows.rows.size(); ++i)
            out << QStringLiteral("%1 %2 %3/%4")
                       .arg(rows.value(i, "billcode").toString())
                       .arg(rows.value(i, "billstate").toInt())
                       .arg(rows.value(i, "totalamount").toDouble())
                       .arg(rows.value(i, "payamount").toDouble());
        out.sort();
        return out.join("; ").toStdString();
    };
    QStringList all, audited, bound;
    for (const auto &r :
         acc().query("select billcode, billstate, totalamount, payamount, departmentid from ac_rebate").rows) {
        const QString line = QStringLiteral("%1 %2 %3/%4")
                                 .arg(r.value(0).toString())
                                 .arg(r.value(1).toInt())
                                 .arg(r.value(2).toDouble())
                                 .arg(r.value(3).toDouble());
        all << line;
        if (r.value(1).toInt() == 1)
            audited << line;
        if (r.value(4).toLongLong() == d1)
            bound << line;
    }
    ASSERT_EQ(all.size(), 6);
    QStringList items;
    for (const Item &i : expected)
        if (i.kind == 16 || i.kind == 17 || i.kind == 35 || i.kind == 36)
            items << QStringLiteral("%1 1 %2/%3").arg(i.code).arg(i.total).arg(i.settled);
    for (QStringList *l : {&all, &audited, &bound, &items})
        l->sort();
    EXPECT_EQ(audited.join("; ").toStdString(), items.join("; ").toStdString());
    EXPECT_EQ(listed(" a.rebateid>0"), all.join("; ").toStdString());
    EXPECT_EQ(listed(" a.billstate=1"), audited.join("; ").toStdString());
    actAs(clerk);
    EXPECT_EQ(listed(" a.rebateid>0"), bound.join("; ").toStdString());
    actAs(1, true);
}

INSTANTIATE_TEST_SUITE_P(Backends, MonthMaker, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
