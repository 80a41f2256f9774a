// SPDX-License-Identifier: GPL-3.0-or-later
// The service reports a dealer reads at the end of a month, on both backends, over one
// June of repair and installation orders taken through the real methods: orders
// registered on the month's first and last second and the seconds around it, work
// orders completed, reopened and cancelled by several technicians, parts from the
// company store, from a technician's staff store and bought outside, the customer's and
// the manufacturer's settlements (an information fee, an extra cost), an order audited,
// un-audited and audited again in July, one left in audit, one cancelled, one deleted,
// one back in dispatch; requisitions into and out of the staff store, waste handed in.
// The figures the test expects are worked out from what it saved:
//
// - the day, month and group reports (families 5 and 6) by bill date and by audit date
//   with the ended orders of the period, and with each other;
// - the work orders of the ended orders (queries 170 and 171) with the orders;
// - 维修技术员效率统计 (5/16) with the work orders each technician finished, and with
//   its drill-down (query 91);
// - the distribution charts with the ended and the cancelled orders;
// - 领用汇总表 (2/10) with the staff store's stock in the ledger, and with its lines
//   (2/11); 外购汇总表 and 外购明细表 (2/14, 2/15) with the goods bought outside;
// - an operator bound to one department, or to his own business, against the
//   administrator: the orders of his scope only.
//
// Two more months do the same for delivery orders (family 7, MonthDeliveryReports) and
// engineering orders (family 11, MonthEngineeringReports).
#include "common/decimal.h"
#include "common/protocol.h"
#include "lives.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"
#include "server/tests/schema_step.h"

#include <QDateTime>
#include <QMap>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <source_location>
#include <tuple>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The browse codes of the windows that send the reports read here.
const QStringList kReportWindows = {"2503202", "2503302", "2503402", "2503502", "2503602",
                                    "2503702", "2503802", "2503902", "2504002", "2504102",
                                    "2504202", "2504402", "2504502", "2506202", "2506602"};

// What the two kinds differ in: the methods' kind, the steps' action codes, the states,
// the report family and numbers, the work-order list.
struct Kind {
    const char *name;
    int kind, family;
    const char *table, *key, *modeColumn;
    int dispatched, back, undoSettle, provider, toAudit, backToSettle, pass, unaudit, remove, infoFee, otherCost,
        infoSettle;
    int auditState, endState;
    int auditDay, auditMonth, workOrderList, orderList;
    int categoryChart, cancelChart;
};
const Kind kInstall = {"installation",
                       0,
                       6,
                       "is_install",
                       "installid",
                       "installmodeid",
                       5,
                       16,
                       11,
                       7,
                       18,
                       20,
                       21,
                       22,
                       23,
                       3,
                       4,
                       9,
                       2,
                       3,
                       10,
                       11,
                       171,
                       75,
                       8,
                       9};
const Kind kRepair = {
    "repair", 1,   5,  "rp_repair", "repairid", "repairmodeid", 8, 21, 16, 12, 23, 25, 26, 27, 28, 3, 4, 14, 3, 4, 14,
    15,       170, 89, 12,          13};
const Kind *const kKinds[] = {&kInstall, &kRepair};

// What an order is charged and costs, as the test saved it.
struct Figures {
    Decimal customerService, customerGoods, customerOther, customerDisc;
    Decimal providerService, providerGoods, providerOther, providerCarfare;
    Decimal goodsCost, otherCost, infoFee;
    Decimal customerTotal() const { return customerService + customerGoods + customerOther - customerDisc; }
    Decimal providerTotal() const { return providerService + providerGoods + providerOther + providerCarfare; }
    Decimal profit() const { return customerTotal() + providerTotal() - goodsCost - otherCost - infoFee; }
};

struct Order {
    const Kind *k = nullptr;
    qint64 id = 0;
    QString name;          // the test's name of it
    QDate billed, audited; // audited: the day of its last audit, when it is ended
    qint64 customer = 0, department = 0, salesman = 0, provider = 0, shop = 0;
    int billtype = 0;
    Figures f;
    QList<qint64> works; // every work order, cancelled or not
};

// What the three months' fixtures share: the standing clock set to a moment, a call
// that must succeed, and the sums of report columns over rows.
class MonthReportsTest : public MethodTest {
protected:
    void at(const char *when)
    {
        fx->clock().set(QDateTime::fromString(QString::fromLatin1(when), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    void ok(const Answer &a, const std::source_location where = std::source_location::current())
    {
        EXPECT_EQ(a.status, S_OK_) << "line " << where.line() << ": " << a.result.join('|').toStdString()
                                   << fx->errorLogLines().join('\n').toStdString();
    }
    // Each column's sum over rows from to to (the end when below 0), as "name=sum", the
    // column's name without its "by_".
    static std::string columnSums(const RowPacket &rows, const QStringList &columns, int from, int to)
    {
        QStringList out;
        for (const QString &c : columns) {
            Decimal s;
            for (int i = from; i < (to < 0 ? rows.rows.size() : to); ++i)
                s += Decimal::fromVariant(rows.value(i, c));
            out << c.mid(3) + '=' + livestest::money(s.toVariant());
        }
        return out.join(' ').toStdString();
    }
};

class MonthServiceReports : public MonthReportsTest {
protected:
    void prepare() override
    {
        at("2026-05-20 09:00:00");
        repairMode = acc().insert("insert into aa_repairmode (name, qc) values ('上门', 0)", {}, "repairmodeid");
        installMode = acc().insert("insert into aa_installmode (name) values ('上门')", {}, "installmodeid");
        d1 = acc().insert("insert into aa_department (name) values ('售后一部')", {}, "departmentid");
        d2 = acc().insert("insert into aa_department (name) values ('售后二部')", {}, "departmentid");
        jia = acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        yi = acc().insert("insert into aa_company (name, customer) values ('客户乙', 1)", {}, "companyid");
        shop = acc().insert("insert into aa_company (name, shop) values ('商场甲', 1)", {}, "companyid");
        maker = acc().insert(
            "insert into aa_company (name, provider, ichargeflag1, ichargeflag2, rchargeflag2, specialrepair) values "
            "('厂商甲', 1, 1, 1, 1, 1)",
            {}, "companyid");
        for (const char *reason : {"客户取消", "重派"})
            acc().insert("insert into aa_cancel (name) values (?)", {QString::fromUtf8(reason)}, "cancelid");
        const qint64 account =
            acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        chargeType = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account},
                                  "chargetypeid");
        company = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
        van =
            acc().insert("insert into aa_store (name, typeflag, companyflag) values ('甲师傅车', 0, 1)", {}, "storeid");
        waste = acc().insert("insert into aa_store (name, typeflag) values ('废品仓', 1)", {}, "storeid");
        belt = acc().insert("insert into aa_goods (tablecode, name, sprice) values ('G1', '皮带', 30)", {}, "goodsid");
        motor = acc().insert("insert into aa_goods (tablecode, name, sprice, losestock) values ('G2', '电机', 90, 1)",
                             {}, "goodsid");
        service = acc().insert(
            "insert into aa_service (tablecode, name, customeramount, typeflag) values ('S1', '清洗', 40, 2)", {},
            "serviceid");
        const auto technician = [&](const char *code, const char *name, qint64 department) {
            return acc().insert(
                "insert into aa_staff (tablecode, name, technician, salesman, departmentid) values (?, ?, 1, 1, ?)",
                {QString::fromLatin1(code), QString::fromUtf8(name), department}, "staffid");
        };
        t1 = technician("T1", "技术员甲", d1);
        t2 = technician("T2", "技术员乙", d1);
        t3 = technician("T3", "技术员丙", d2);
        acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {t1, van});
        own = salesmanWith(QStringList{"2700202"} + kReportWindows, QStringLiteral("业务员甲"));
        other = salesmanWith(kReportWindows, QStringLiteral("业务员乙"));
        bound = operatorWith(kReportWindows, QStringLiteral("一部文员"));
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, d1});
        acc().exec("update xt_accountset set pausecoefficient = 0");
        // The opening stock of the company store, through the ledger: belts at 12.5, motors at 50.
        stock::Ledger ledger(acc(), {.operatorId = 1, .administrator = true, .now = fx->clock().now()});
        for (const auto &[goods, qty, price] : {std::tuple{belt, "30", "12.5"}, std::tuple{motor, "10", "50"}})
            ASSERT_TRUE(ledger
                            .post({.family = stock::kOpeningFamily,
                                   .kind = 0,
                                   .billId = goods,
                                   .rowId = goods,
                                   .goodsId = goods,
                                   .storeId = company,
                                   .qty = Decimal::parse(QString::fromLatin1(qty)),
                                   .price = Decimal::parse(QString::fromLatin1(price))})
                            .isEmpty());

        // The staff store: 2 belts drawn before the month, 10 belts and 2 motors on its
        // first second, 1 belt given back on its last; a requisition left unaudited.
        requisition("2026-05-31 23:59:59", 0, {{belt, 2}}, true);
        requisition("2026-06-01 00:00:00", 0, {{belt, 10}, {motor, 2}}, true);
        requisition("2026-06-30 23:59:59", 1, {{belt, 1}}, true);
        requisition("2026-06-15 10:00:00", 0, {{motor, 3}}, false);

        for (const Kind *k : kKinds)
            month(*k);
    }

    // ------------------------------------------------------------------ the month

    void month(const Kind &k)
    {
        // A: the first second of June, 客户甲, 一部, his own salesman, the shop, out of
        // warranty: 100 service and 2 belts at 30 from the staff store, other 10, discount 5.
        Order &a = order(k, "A", "2026-06-01 00:00:00", jia, d1, own, 0, shop, 0);
        at("2026-06-01 08:00:00");
        work(a, {t1}, "100", 0, van, belt, 2, "30", 0);
        complete(a, 0, "2026-06-01 09:00:00");
        ok(step(k, a.id, k.dispatched));
        settle(a, "10", "5");
        ok(step(k, a.id, k.toAudit));
        pass(a, "2026-06-01 18:00:00");

        // B: the last second of June, 客户乙, 二部, under warranty with 厂商甲: 80 service
        // and 1 motor at 90 from the staff store for the maker (two technicians, the second
        // bound to the store), a second work order (a motor bought outside) cancelled; the
        // maker's settlement (other 10, carfare 3) undone and made again (other 12); an
        // information fee 6, an extra cost 4; the motor's waste handed in (the repair's only).
        Order &b = order(k, "B", "2026-06-30 23:59:59", yi, d2, other, maker, 0, 1);
        at("2026-06-30 23:59:59");
        work(b, {t2, t1}, "80", 1, van, motor, 1, "90", 1);
        work(b, {t1}, "50", 0, 0, motor, 1, "90", 0, "60");
        cancelWork(b, 1);
        complete(b, 0, "2026-06-30 23:59:59");
        ok(step(k, b.id, k.infoFee, "providerinfoamount=6"));
        b.f.infoFee = Decimal::parse(u"6");
        ok(step(k, b.id, k.otherCost, "othercostamount=4"));
        b.f.otherCost = Decimal::parse(u"4");
        ok(step(k, b.id, k.dispatched));
        settle(b, "0", "0");
        ok(step(k, b.id, k.provider,
                "providerotheramount=10,providerroadsubsidyamount=0,providercarfareamount=3,providerdiscamount=0,"
                "providerchargedate='2026-06-30',strongcharge=1"));
        // The maker's settlement undone and made again with other 12.
        ok(step(k, b.id, k.kind == 1 ? 17 : 12));
        ok(step(k, b.id, k.provider,
                "providerotheramount=12,providerroadsubsidyamount=0,providercarfareamount=3,providerdiscamount=0,"
                "providerchargedate='2026-06-30',strongcharge=1"));
        b.f.providerOther = Decimal::parse(u"12");
        b.f.providerCarfare = Decimal::parse(u"3");
        ok(step(k, b.id, k.infoSettle, "providerinfoamount=6,providerinfochargedate='2026-06-30'"));
        ok(step(k, b.id, k.toAudit));
        pass(b, "2026-06-30 23:59:59");
        // The repair's dispatch done made the waste return of its in-warranty motor.
        if (k.kind == 1) {
            const qint64 wasteReturn = acc()
                                           .scalar("select h.drawid from st_draw h join st_drawdetail d on d.drawid = "
                                                   "h.drawid where h.billtype = 2 and d.referbilltype = 2 and "
                                                   "d.referbillid = ?",
                                                   {lineOf(b.works[0])})
                                           .toLongLong();
            EXPECT_GT(wasteReturn, 0);
            ok(call(AA_EditBill,
                    {texts(livestest::header(2, 8, 0, wasteReturn, "drawid", {}, {}, 0, 1)),
                     texts(QStringList{QString()}), texts(QStringList{QString()}), texts(QStringList{QString()}),
                     QVariant()},
                    4));
        }

        // C: the last second of May, audited on 2 June: 30 service and a belt bought
        // outside at 20 for 30.
        Order &c = order(k, "C", "2026-05-31 23:59:59", jia, d1, own, 0, 0, 0);
        at("2026-05-31 23:59:59");
        work(c, {t3}, "30", 0, 0, belt, 1, "30", 0, "20");
        complete(c, 0, "2026-05-31 23:59:59");
        ok(step(k, c.id, k.dispatched));
        settle(c, "0", "0");
        ok(step(k, c.id, k.toAudit));
        pass(c, "2026-06-02 10:00:00");

        // D: a motor bought outside at 60; audited on 16 June and un-audited the next day:
        // left in audit.
        Order &d = order(k, "D", "2026-06-15 10:00:00", jia, d2, other, 0, 0, 0);
        at("2026-06-15 10:00:00");
        work(d, {t2}, "40", 0, 0, motor, 1, "90", 0, "60");
        complete(d, 0, "2026-06-15 11:00:00");
        ok(step(k, d.id, k.dispatched));
        settle(d, "0", "0");
        ok(step(k, d.id, k.toAudit));
        pass(d, "2026-06-16 10:00:00");
        at("2026-06-17 10:00:00");
        ok(step(k, d.id, k.unaudit));
        d.audited = QDate();

        // E: its work order finished, reopened and finished again; audited on 12 June,
        // un-audited, its settlement undone and made again (other 20), audited again on
        // the first second of July.
        Order &e = order(k, "E", "2026-06-10 10:00:00", yi, d1, own, 0, 0, 0);
        at("2026-06-10 10:00:00");
        work(e, {t2}, "70", 0, 0, 0, 0, "0", 0);
        complete(e, 0, "2026-06-10 11:00:00");
        ok(dispatch({QString::number(k.kind), "0", QString::number(e.works[0]), "", "", "0", "1", "4"}));
        complete(e, 0, "2026-06-11 11:00:00");
        ok(step(k, e.id, k.dispatched));
        settle(e, "0", "0");
        ok(step(k, e.id, k.toAudit));
        pass(e, "2026-06-12 10:00:00");
        at("2026-06-20 10:00:00");
        ok(step(k, e.id, k.unaudit));
        ok(step(k, e.id, k.backToSettle));
        ok(step(k, e.id, k.undoSettle));
        settle(e, "20", "0");
        ok(step(k, e.id, k.toAudit));
        pass(e, "2026-07-01 00:00:00");

        // F: a belt bought outside; its work order finished, the order cancelled in
        // dispatch and the cancel audited.
        Order &f = order(k, "F", "2026-06-20 10:00:00", jia, d1, own, 0, 0, 0);
        at("2026-06-20 10:00:00");
        work(f, {t1}, "25", 0, 0, belt, 1, "30", 0, "20");
        complete(f, 0, "2026-06-20 11:00:00");
        ok(step(k, f.id, 100, "cancelid=1,uncomment='客户取消'"));
        at("2026-06-21 10:00:00");
        ok(step(k, f.id, k.pass)); // the cancel's audit
        EXPECT_EQ(stateOf(f), 20);

        // G: the first second of July.
        Order &g = order(k, "G", "2026-07-01 00:00:00", yi, d2, other, 0, 0, 0);
        at("2026-07-01 00:00:00");
        work(g, {t1}, "10", 0, 0, 0, 0, "0", 0);
        complete(g, 0, "2026-07-01 00:00:00");
        ok(step(k, g.id, k.dispatched));
        settle(g, "0", "0");
        ok(step(k, g.id, k.toAudit));
        pass(g, "2026-07-01 00:00:00");

        // H: a belt from the staff store, the order deleted in dispatch.
        Order &h = order(k, "H", "2026-06-05 10:00:00", jia, d1, own, 0, 0, 0);
        at("2026-06-05 10:00:00");
        work(h, {t1}, "10", 0, van, belt, 1, "30", 0);
        ok(step(k, h.id, k.remove));
        orders.pop_back();

        // I: a belt from the staff store, its work order finished, the dispatch done and
        // taken back: open at the month's end.
        Order &i = order(k, "I", "2026-06-25 10:00:00", jia, d2, other, 0, 0, 0);
        at("2026-06-25 10:00:00");
        work(i, {t3}, "15", 0, van, belt, 1, "30", 0);
        complete(i, 0, "2026-06-25 11:00:00");
        ok(step(k, i.id, k.dispatched));
        ok(step(k, i.id, k.back));
        at("2026-07-05 10:00:00");
    }

    // ------------------------------------------------------------------ the steps

    std::string log() { return fx->errorLogLines().join('\n').toStdString(); }

    Answer step(const Kind &k, qint64 id, int action, const QString &set = QString())
    {
        return call(ISRP_EditBill, {texts({QString::number(k.kind), set.isEmpty() ? "0" : "2", QString::number(id), set,
                                           "1", QString::number(action)}),
                                    QVariant()});
    }
    Answer dispatch(const QStringList &header, const QStringList &insCount = {}, const QStringList &ins = {})
    {
        const QStringList none{"0", "0", "0"};
        return call(DP_EditBill1, {texts(header), texts(insCount.isEmpty() ? none : insCount), texts(ins), texts(none),
                                   texts(QStringList()), texts(none), texts(QStringList()), QVariant()});
    }

    Order &order(const Kind &k, const char *name, const char *billdate, qint64 customer, qint64 department,
                 qint64 salesman, qint64 provider, qint64 shopId, int billtype)
    {
        at(billdate);
        QStringList columns = {"billdate", "customerid", "billtype", k.modeColumn, "salesmanid", "departmentid"};
        QStringList values = {QStringLiteral("'%1'").arg(QString::fromLatin1(billdate)),
                              QString::number(customer),
                              QString::number(billtype),
                              QString::number(k.kind == 1 ? repairMode : installMode),
                              QString::number(salesman),
                              QString::number(department)};
        if (shopId > 0)
            columns << "shopid", values << QString::number(shopId);
        const Answer a = call(ISRP_CreateBill, {texts({QString::number(k.kind), "1", "1"}), texts({columns.join(',')}),
                                                texts({values.join(',')}), QVariant()});
        ok(a);
        Order o;
        o.k = &k;
        o.id = a.result.value(2).toLongLong();
        o.name = QString::fromLatin1(name);
        o.billed = QDate::fromString(QString::fromLatin1(billdate).left(10), Qt::ISODate);
        o.customer = customer, o.department = department, o.salesman = salesman, o.provider = provider;
        o.shop = shopId, o.billtype = billtype;
        if (provider > 0)
            ok(step(k, o.id, 0, QStringLiteral("providerid=%1,providerinfoid=%1").arg(provider)));
        orders.push_back(o);
        return orders.back();
    }

    // A work order of the technicians (in their order) at the clock's time: a service
    // line, and a goods line (none without goods) from the store, or bought outside at
    // cost when there is no store; charged to the customer (0) or the maker (1).
    void work(Order &o, const QList<qint64> &technicians, const char *serviceAmount, int serviceSide, qint64 store,
              qint64 goods, int qty, const char *price, int goodsSide, const char *outsideCost = nullptr)
    {
        const Kind &k = *o.k;
        QStringList ins;
        for (qint64 t : technicians)
            ins << "technicianid" << QString::number(t) << ""
                << ""
                << "";
        ins << "serviceid,chargeflag,oldamount,disc,newamount"
            << QStringLiteral("%1,%2,%3,1,%3").arg(service).arg(serviceSide).arg(QString::fromLatin1(serviceAmount))
            << ""
            << ""
            << "";
        if (goods > 0)
            ins << "storeid,goodsid,chargeflag,qty,newprice,taxrate,outbuy,costprice"
                << QStringLiteral("%1,%2,%3,%4,%5,0,%6,%7")
                       .arg(store > 0 ? QString::number(store) : QStringLiteral("null"))
                       .arg(goods)
                       .arg(goodsSide)
                       .arg(qty)
                       .arg(QString::fromLatin1(price))
                       .arg(store > 0 ? 0 : 1)
                       .arg(outsideCost ? QString::fromLatin1(outsideCost) : QStringLiteral("0"))
                << ""
                << ""
                << "";
        const QString when = fx->clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        ok(dispatch({QString::number(k.kind), "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                     QStringLiteral("'%1',1,null,%2,%3").arg(when).arg(k.kind).arg(o.id), "3", "1", "0"},
                    {QString::number(technicians.size()), "1", goods > 0 ? "1" : "0"}, ins));
        o.works << acc().scalar("select max(workdetailid) from aa_workdetail").toLongLong();
        // What the work order adds to the order while it is not cancelled.
        const Decimal s = Decimal::parse(QString::fromLatin1(serviceAmount));
        const Decimal g = Decimal::parse(QString::fromLatin1(price)).times(Decimal::parse(QString::number(qty)));
        const Decimal costBefore = o.f.goodsCost;
        (serviceSide == 0 ? o.f.customerService : o.f.providerService) += s;
        if (goods > 0) {
            (goodsSide == 0 ? o.f.customerGoods : o.f.providerGoods) += g;
            const char *cost = store > 0 ? (goods == belt ? "12.5" : "50") : outsideCost;
            o.f.goodsCost += Decimal::parse(QString::fromLatin1(cost)).times(Decimal::parse(QString::number(qty)));
        }
        pending[o.works.last()] = {s, serviceSide, goods > 0 ? g : Decimal(), goodsSide, o.f.goodsCost - costBefore};
    }
    void cancelWork(Order &o, int index)
    {
        ok(dispatch({QString::number(o.k->kind), "2", QString::number(o.works[index]), "",
                     "cancelid=2,uncomment='重派'", "0", "1", "3"}));
        const auto p = pending.value(o.works[index]);
        (p.serviceSide == 0 ? o.f.customerService : o.f.providerService) -= p.service;
        (p.goodsSide == 0 ? o.f.customerGoods : o.f.providerGoods) -= p.goods;
        o.f.goodsCost -= p.cost;
    }
    void complete(Order &o, int index, const char *when)
    {
        at(when);
        ok(dispatch({QString::number(o.k->kind), "2", QString::number(o.works[index]), "",
                     QStringLiteral("enddate='%1'").arg(QString::fromLatin1(when)), "0", "1", "2"}));
    }
    void settle(Order &o, const char *otherAmount, const char *disc)
    {
        const Kind &k = *o.k;
        const QString set = QStringLiteral("invoiceid=null,invoiceno='',chargetypeid=%1,chargedate='%2',"
                                           "customerotheramount=%3,customerpayamount=0,customerdiscamount=%4")
                                .arg(chargeType)
                                .arg(fx->clock().now().date().toString(Qt::ISODate), QString::fromLatin1(otherAmount),
                                     QString::fromLatin1(disc));
        ok(call(ISRP_Charge, {texts({QString::number(k.kind), "1", "1", QString::number(k.kind == 1 ? 11 : 6)}),
                              texts({set, QString::number(o.id)}), QVariant()}));
        o.f.customerOther = Decimal::parse(QString::fromLatin1(otherAmount));
        o.f.customerDisc = Decimal::parse(QString::fromLatin1(disc));
    }
    void pass(Order &o, const char *when)
    {
        at(when);
        ok(step(*o.k, o.id, o.k->pass));
        o.audited = fx->clock().now().date();
        EXPECT_EQ(stateOf(o), o.k->endState) << o.name.toStdString();
    }
    int stateOf(const Order &o)
    {
        return acc()
            .scalar(QStringLiteral("select billstate from %1 where %2 = ?")
                        .arg(QString::fromLatin1(o.k->table), QString::fromLatin1(o.k->key)),
                    {o.id})
            .toInt();
    }
    qint64 lineOf(qint64 work)
    {
        return acc()
            .scalar("select min(goodsdetailid) from aa_goodsdetail where workdetailid = ?", {work})
            .toLongLong();
    }

    // A requisition of the technician 甲 (0 drawn into his staff store, 1 given back),
    // saved at its date and audited or not.
    void requisition(const char *billdate, int type, const QList<std::pair<qint64, int>> &lines, bool audit)
    {
        at(billdate);
        QString cols = QStringLiteral("billdate,opid,billtype,salesmanid");
        QString vals = QStringLiteral("'%1',1,%2,%3").arg(QString::fromLatin1(billdate)).arg(type).arg(t1);
        const qint64 out = type == 0 ? company : type == 1 ? van : 0;
        const qint64 in = type == 0 ? van : type == 1 ? company : waste;
        if (out)
            cols += ",outstoreid", vals += QStringLiteral(",%1").arg(out);
        cols += ",instoreid", vals += QStringLiteral(",%1").arg(in);
        QStringList ins;
        for (const auto &[goods, qty] : lines)
            ins << livestest::row("drawdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                                  QStringLiteral("%1,%2,0,0,0,0").arg(goods).arg(qty));
        ok(call(AA_EditBill,
                {texts(livestest::header(2, 8, 1, 0, "drawid", cols, vals, int(lines.size()), audit ? 1 : 0)),
                 texts(ins << QString()), texts(QStringList{QString()}), texts(QStringList{QString()}), QVariant()},
                4));
    }

    // ------------------------------------------------------------------ the reports

    RowPacket report(int family, int number, const QString &from, const QString &to, const QString &condition,
                     const QString &condition2 = QString())
    {
        return reportRows({QString::number(family), QString::number(number), from, to, condition, condition2, ""});
    }
    RowPacket query(int number, const QString &condition) { return listRows(number, condition); }

    static QString money(const QVariant &v) { return livestest::money(v); }
    static QString money(const Decimal &d) { return d.rounded(2).toString(); }

    // The money columns of a report row, or of their sum over rows, as one text.
    static const QStringList &moneyColumns()
    {
        static const QStringList c = {"by_customer_serviceamt",
                                      "by_customer_goodsamt",
                                      "by_customer_otheramt",
                                      "by_customer_discamt",
                                      "by_customer_total",
                                      "by_provider_serviceamt",
                                      "by_provider_goodsamt",
                                      "by_provider_otheramt",
                                      "by_provider_trafficamt",
                                      "by_provider_total",
                                      "by_cost_goodsamt",
                                      "by_cost_otheramt",
                                      "by_cost_infoamt",
                                      "by_total",
                                      "by_profit"};
        return c;
    }
    static std::string sums(const RowPacket &rows, int from = 0, int to = -1)
    {
        return columnSums(rows, moneyColumns(), from, to);
    }
    static std::string expected(const QList<const Order *> &of)
    {
        Figures t;
        for (const Order *o : of) {
            t.customerService += o->f.customerService, t.customerGoods += o->f.customerGoods;
            t.customerOther += o->f.customerOther, t.customerDisc += o->f.customerDisc;
            t.providerService += o->f.providerService, t.providerGoods += o->f.providerGoods;
            t.providerOther += o->f.providerOther, t.providerCarfare += o->f.providerCarfare;
            t.goodsCost += o->f.goodsCost, t.otherCost += o->f.otherCost, t.infoFee += o->f.infoFee;
        }
        const Decimal values[] = {t.customerService, t.customerGoods,
                                  t.customerOther,   t.customerDisc,
                                  t.customerTotal(), t.providerService,
                                  t.providerGoods,   t.providerOther,
                                  t.providerCarfare, t.providerTotal(),
                                  t.goodsCost,       t.otherCost,
                                  t.infoFee,         t.customerTotal() + t.providerTotal(),
                                  t.profit()};
        QStringList out;
        for (int i = 0; i < moneyColumns().size(); ++i)
            out << moneyColumns()[i].mid(3) + '=' + money(values[i]);
        return out.join(' ').toStdString();
    }

    // The kind's ended orders (by the test's own account) whose bill date, or audit date,
    // lies in [first, last], of the operator's scope.
    QList<const Order *> ended(const Kind &k, const QDate &first, const QDate &last, bool byAudit,
                               const std::function<bool(const Order &)> &scope = {}) const
    {
        QList<const Order *> out;
        for (const Order &o : orders) {
            const QDate day = byAudit ? o.audited : o.billed;
            if (o.k == &k && o.audited.isValid() && day >= first && day <= last && (!scope || scope(o)))
                out << &o;
        }
        return out;
    }
    const Order &named(const Kind &k, const char *name) const
    {
        for (const Order &o : orders)
            if (o.k == &k && o.name == QLatin1String(name))
                return o;
        ADD_FAILURE() << "no order " << name;
        return orders.front();
    }

    // The orders behind a report row by the test's account, with the row's totals, as
    // the drill-down's list should give them.
    static std::string rowText(const RowPacket &rows, int i, const QList<const Order *> &behind)
    {
        QStringList names;
        for (const Order *o : behind)
            names << o->name;
        std::sort(names.begin(), names.end());
        return QStringLiteral("%1 customer=%2 provider=%3")
            .arg(names.join(','), money(rows.value(i, "by_customer_total")), money(rows.value(i, "by_provider_total")))
            .toStdString();
    }

    // 技术员效率明细 of a technician: his repair work orders finished in June (query 91).
    RowPacket finishedBy(qint64 technician)
    {
        return query(91, QStringLiteral(" a.billtype=1 and a.billstate=1 and (convert(varchar,a.enddate,23)>="
                                        "'2026-06-01' and convert(varchar,a.enddate,23)<='2026-06-30') and "
                                        "exists(select 1 from aa_worktechnician x where "
                                        "a.workdetailid=x.workdetailid and x.technicianid=%1)")
                             .arg(technician));
    }

    struct Pending {
        Decimal service;
        int serviceSide;
        Decimal goods;
        int goodsSide;
        Decimal cost;
    };

    qint64 repairMode = 0, installMode = 0, d1 = 0, d2 = 0, jia = 0, yi = 0, shop = 0, maker = 0, chargeType = 0;
    qint64 company = 0, van = 0, waste = 0, belt = 0, motor = 0, service = 0, t1 = 0, t2 = 0, t3 = 0;
    qint64 own = 0, other = 0, bound = 0;
    std::deque<Order> orders; // references stay valid as orders are added
    QHash<qint64, Pending> pending;
};

const QDate kFirst(2026, 6, 1), kLast(2026, 6, 30);
const QString kJune = QStringLiteral(" and convert(varchar,a.billdate,23)>='2026-06-01' and "
                                     "convert(varchar,a.billdate,23)<='2026-06-30'");
const QString kFinishedInJune = QStringLiteral(" 1=1 and (convert(varchar,a.enddate,23)>='2026-06-01' and "
                                               "convert(varchar,a.enddate,23)<='2026-06-30')");
const QString kJuneAudited = QStringLiteral(" and convert(varchar,a.empdate,23)>='2026-06-01' and "
                                            "convert(varchar,a.empdate,23)<='2026-06-30'");

// The day, month and group reports of June, by bill date and by audit date, each sum to
// the ended orders of the month as the test saved them; the month's first and last
// seconds are in it, the seconds around it are not.
TEST_P(MonthServiceReports, DaysMonthsAndGroupsSumToTheMonthsEndedOrders)
{
    for (const Kind *k : kKinds) {
        SCOPED_TRACE(k->name);
        for (const bool byAudit : {false, true}) {
            SCOPED_TRACE(byAudit ? "by audit date" : "by bill date");
            const std::string want = expected(ended(*k, kFirst, kLast, byAudit));
            const RowPacket days = report(k->family, byAudit ? k->auditDay : 0, QStringLiteral("2026-06-01"),
                                          QStringLiteral("2026-06-30"), "");
            EXPECT_EQ(sums(days), want);
            // Each day's row is that day's orders.
            for (int i = 0; i < days.rows.size(); ++i) {
                const QDate day = QDate::fromString(days.value(i, "by_curdate").toString().left(10), Qt::ISODate);
                EXPECT_EQ(sums(days, i, i + 1), expected(ended(*k, day, day, byAudit))) << day.toString().toStdString();
            }
            const RowPacket month =
                report(k->family, byAudit ? k->auditMonth : 1, QStringLiteral("20266"), QStringLiteral("20267"), "");
            EXPECT_EQ(month.rows.size(), 1);
            EXPECT_EQ(sums(month), want);
            for (int group = 2; group <= 5; ++group)
                EXPECT_EQ(sums(report(k->family, group, "", "", byAudit ? kJuneAudited : kJune)), want) << group;
        }
        // What the reports say is owed is what the open items hold for those orders: the
        // customer's and the maker's receivables and the information fee's payable.
        const RowPacket june = report(k->family, 1, QStringLiteral("20266"), QStringLiteral("20267"), "");
        QStringList ids;
        for (const Order *o : ended(*k, kFirst, kLast, false))
            ids << QString::number(o->id);
        const auto items = [&](int chargeType) {
            return money(acc().scalar(QStringLiteral("select coalesce(sum(totalamount), 0) from ac_counteract where "
                                                     "chargetype = ? and referbillid in (%1)")
                                          .arg(ids.join(',')),
                                      {chargeType}))
                .toStdString();
        };
        const bool repair = k->kind == 1;
        EXPECT_EQ(items(repair ? 11 : 9), money(june.value(0, "by_customer_total")).toStdString());
        EXPECT_EQ(items(repair ? 12 : 10), money(june.value(0, "by_provider_total")).toStdString());
        EXPECT_EQ(items(repair ? 28 : 27), money(june.value(0, "by_cost_infoamt")).toStdString());
        // The orders behind the figures: A on the first second and B on the last by bill
        // date, E audited again in July; by audit date C of May instead of E.
        QStringList billed, audited;
        for (const Order *o : ended(*k, kFirst, kLast, false))
            billed << o->name;
        for (const Order *o : ended(*k, kFirst, kLast, true))
            audited << o->name;
        EXPECT_EQ(billed.join(' ').toStdString(), "A B E");
        EXPECT_EQ(audited.join(' ').toStdString(), "A B C");
    }
}

// The group reports split the same orders: every customer, maker, shop and department
// row is the sum of its orders, those without one in the row of id 0.
TEST_P(MonthServiceReports, EachGroupRowIsItsOrders)
{
    const struct {
        int number;
        qint64 Order::*column;
    } groupings[] = {{2, &Order::customer}, {3, &Order::provider}, {4, &Order::shop}, {5, &Order::department}};
    for (const Kind *k : kKinds)
        for (const auto &g : groupings) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(k->name).arg(g.number).toStdString());
            const RowPacket rows = report(k->family, g.number, "", "", kJune);
            QMap<qint64, QList<const Order *>> wanted;
            for (const Order *o : ended(*k, kFirst, kLast, false))
                wanted[o->*g.column] << o;
            std::map<qint64, std::string> got, want;
            for (int i = 0; i < rows.rows.size(); ++i)
                got[rows.value(i, "by_id").toLongLong()] = sums(rows, i, i + 1);
            for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it)
                want[it.key()] = expected(it.value());
            EXPECT_EQ(got, want);
        }
}

// The turnover's installation and repair lines are the service reports' ended orders,
// what the customer and the maker were charged together and the orders' gross profit,
// by bill date and by audit date, day by day and for one department; the sales day
// report's 安装 and 维修 are the goods of their work orders at what they were charged,
// and their 毛利 that less the orders' material cost: the goods of the staff store and
// of the company store at the ledger's cost, those bought outside at theirs. A clerk of
// one department and a salesman on his own business read the turnover of the orders
// the service reports show them.
TEST_P(MonthServiceReports, TheTurnoverAndTheSalesDayReportShowTheServiceReportsOrders)
{
    // Each day's figures of a report, as "day amount/profit; …".
    const auto perDay = [](const RowPacket &rows, const QString &amount, const QString &profit) {
        QStringList out;
        for (int i = 0; i < rows.rows.size(); ++i)
            if (const Decimal a = Decimal::fromVariant(rows.value(i, amount)),
                p = Decimal::fromVariant(rows.value(i, profit));
                !a.isZero() || !p.isZero())
                out << rows.value(i, "by_curdate").toString().left(10) + ' ' + money(a) + '/' + money(p);
        return out.join("; ").toStdString();
    };
    const QString department = QStringLiteral(" and a.departmentid=%1").arg(d1);
    for (const Kind *k : kKinds) {
        SCOPED_TRACE(k->name);
        const QString line = QString::fromLatin1(k->kind == 1 ? "repair" : "install");
        for (const bool byAudit : {false, true}) {
            SCOPED_TRACE(byAudit ? "by audit date" : "by bill date");
            const RowPacket service = report(k->family, byAudit ? k->auditDay : 0, "2026-06-01", "2026-06-30", "");
            const RowPacket turnover = report(4, byAudit ? 4 : 0, "2026-06-01", "2026-06-30", "");
            EXPECT_EQ(perDay(turnover, "by_" + line + "_amt", "by_" + line + "_profit"),
                      perDay(service, "by_total", "by_profit"));
            // One department: its row of the group report by department.
            const RowPacket groups = report(k->family, 5, "", "", byAudit ? kJuneAudited : kJune);
            Decimal amount, profit;
            for (int i = 0; i < groups.rows.size(); ++i)
                if (groups.value(i, "by_id").toLongLong() == d1)
                    amount += Decimal::fromVariant(groups.value(i, "by_total")),
                        profit += Decimal::fromVariant(groups.value(i, "by_profit"));
            const RowPacket ours = report(4, byAudit ? 4 : 0, "2026-06-01", "2026-06-30", department);
            Decimal turnoverAmount, turnoverProfit;
            for (int i = 0; i < ours.rows.size(); ++i)
                turnoverAmount += Decimal::fromVariant(ours.value(i, "by_" + line + "_amt")),
                    turnoverProfit += Decimal::fromVariant(ours.value(i, "by_" + line + "_profit"));
            EXPECT_EQ(money(turnoverAmount).toStdString(), money(amount).toStdString());
            EXPECT_EQ(money(turnoverProfit).toStdString(), money(profit).toStdString());
            EXPECT_FALSE(amount.isZero());
        }
        // The goods of the month's orders by their bill date, charged to the customer or the maker.
        const RowPacket service = report(k->family, 0, "2026-06-01", "2026-06-30", "");
        const RowPacket sales = report(1, 0, "2026-06-01", "2026-06-30", "");
        Decimal goods, cost, sold, margin;
        for (int i = 0; i < service.rows.size(); ++i) {
            goods += Decimal::fromVariant(service.value(i, "by_customer_goodsamt")) +
                     Decimal::fromVariant(service.value(i, "by_provider_goodsamt"));
            cost += Decimal::fromVariant(service.value(i, "by_cost_goodsamt"));
        }
        for (int i = 0; i < sales.rows.size(); ++i) {
            sold += Decimal::fromVariant(sales.value(i, "by_" + line + "_amt"));
            margin += Decimal::fromVariant(sales.value(i, "by_" + line + "_profit"));
        }
        EXPECT_EQ(money(sold).toStdString(), money(goods).toStdString());
        EXPECT_EQ(money(margin).toStdString(), money(goods - cost).toStdString());
        EXPECT_FALSE(goods.isZero());
    }

    // 售后一部's clerk and the salesman on his own business read, in the turnover, the
    // orders the service reports show them.
    for (const qint64 viewer : {bound, own}) {
        SCOPED_TRACE(viewer);
        acc().exec("insert into xt_authoritydetail (authorityid, tablecode) select authorityid, '2500102' from "
                   "aa_staffauthority where staffid = ?",
                   {viewer});
        actAs(viewer);
        for (const Kind *k : kKinds) {
            SCOPED_TRACE(k->name);
            const QString line = QString::fromLatin1(k->kind == 1 ? "repair" : "install");
            const RowPacket service = report(k->family, 0, "2026-06-01", "2026-06-30", "");
            EXPECT_EQ(
                perDay(report(4, 0, "2026-06-01", "2026-06-30", ""), "by_" + line + "_amt", "by_" + line + "_profit"),
                perDay(service, "by_total", "by_profit"));
            EXPECT_FALSE(service.rows.isEmpty());
        }
    }
    actAs(1, true);
}

// 明细 on a row of a day, month or group report lists, in the kind's order list, the
// orders the row sums: their customer's and maker's totals are the row's.
TEST_P(MonthServiceReports, TheDrillDownOfARowListsTheOrdersItSums)
{
    for (const Kind *k : kKinds) {
        SCOPED_TRACE(k->name);
        const QString state = QStringLiteral(" a.billstate=%1").arg(k->endState);
        // The orders the list gives, as their names, and their totals.
        const auto listed = [&](const QString &condition) {
            const RowPacket rows = query(k->orderList, condition);
            QStringList names;
            Decimal customer, provider;
            for (int i = 0; i < rows.rows.size(); ++i) {
                const qint64 id = rows.value(i, QString::fromLatin1(k->key)).toLongLong();
                QString name = QStringLiteral("?%1").arg(id);
                for (const Order &o : orders)
                    if (o.k == k && o.id == id)
                        name = o.name;
                names << name;
                customer += Decimal::fromVariant(rows.value(i, "customertotalamount"));
                provider += Decimal::fromVariant(rows.value(i, "providertotalamount"));
            }
            std::sort(names.begin(), names.end());
            return QStringLiteral("%1 customer=%2 provider=%3")
                .arg(names.join(','), money(customer), money(provider))
                .toStdString();
        };
        for (const bool byAudit : {false, true}) {
            const QString column = byAudit ? QStringLiteral("a.empdate") : QStringLiteral("a.billdate");
            const RowPacket days = report(k->family, byAudit ? k->auditDay : 0, QStringLiteral("2026-06-01"),
                                          QStringLiteral("2026-06-30"), "");
            for (int i = 0; i < days.rows.size(); ++i) {
                const QString day = days.value(i, "by_curdate").toString().left(10);
                SCOPED_TRACE(day.toStdString());
                const std::string list =
                    listed(state + QStringLiteral(" and convert(varchar,%1,23)='%2'").arg(column, day));
                const QDate d = QDate::fromString(day, Qt::ISODate);
                EXPECT_EQ(list, rowText(days, i, ended(*k, d, d, byAudit)));
            }
            const RowPacket months =
                report(k->family, byAudit ? k->auditMonth : 1, QStringLiteral("20266"), QStringLiteral("20267"), "");
            ASSERT_EQ(months.rows.size(), 1);
            EXPECT_EQ(listed(state + QStringLiteral(" and convert(varchar,%1,23)>='2026-06-01' and "
                                                    "convert(varchar,%1,23)<'2026-07-01'")
                                         .arg(column)),
                      rowText(months, 0, ended(*k, kFirst, kLast, byAudit)));
        }
        const struct {
            int number;
            const char *column;
            qint64 Order::*id;
        } groupings[] = {{2, "customerid", &Order::customer},
                         {3, "providerid", &Order::provider},
                         {4, "shopid", &Order::shop},
                         {5, "departmentid", &Order::department}};
        for (const auto &g : groupings) {
            const RowPacket rows = report(k->family, g.number, "", "", kJune);
            for (int i = 0; i < rows.rows.size(); ++i) {
                const qint64 id = rows.value(i, "by_id").toLongLong();
                SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(g.column)).arg(id).toStdString());
                const QString fragment = id > 0 || g.number == 2
                                             ? QStringLiteral(" and a.%1=%2").arg(QString::fromLatin1(g.column)).arg(id)
                                             : QStringLiteral(" and a.%1 is null").arg(QString::fromLatin1(g.column));
                QList<const Order *> behind;
                for (const Order *o : ended(*k, kFirst, kLast, false))
                    if (o->*g.id == id)
                        behind << o;
                EXPECT_EQ(listed(state + " " + kJune + fragment), rowText(rows, i, behind));
            }
        }
    }
}

// Queries 170 and 171 list every work order of the month's ended orders, cancelled ones
// too, each with its order's figures and its technicians in their order.
TEST_P(MonthServiceReports, WorkOrderListsHoldTheWorkOrdersOfTheEndedOrders)
{
    for (const Kind *k : kKinds) {
        SCOPED_TRACE(k->name);
        const RowPacket rows = query(k->workOrderList, QStringLiteral(" a.billstate=%1").arg(k->endState) + kJune);
        QStringList got, want;
        for (int i = 0; i < rows.rows.size(); ++i)
            got << QStringLiteral("%1 %2 %3 %4")
                       .arg(rows.value(i, "workdetailid").toString(), money(rows.value(i, "customertotalamount")),
                            money(rows.value(i, "providertotalamount")), rows.value(i, "by_technician").toString());
        for (const Order *o : ended(*k, kFirst, kLast, false))
            for (qint64 w : o->works)
                want << QStringLiteral("%1 %2 %3 %4")
                            .arg(w)
                            .arg(money(o->f.customerTotal()), money(o->f.providerTotal()),
                                 w == named(*k, "B").works[0] ? QStringLiteral("技术员乙，技术员甲")
                                 : w == named(*k, "E").works[0] || w == named(*k, "D").works[0]
                                     ? QStringLiteral("技术员乙")
                                     : QStringLiteral("技术员甲"));
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got.join('\n').toStdString(), want.join('\n').toStdString());
    }
}

// 维修技术员效率统计 counts each technician's repair work orders finished in June, once
// each, whatever became of their order, and its drill-down lists the same. A work order
// of two technicians counts whole for each of them (his row is the work his drill-down
// lists); a technician who has left since keeps the work he finished.
TEST_P(MonthServiceReports, TechnicianEfficiencyCountsTheWorkFinishedInTheMonth)
{
    // Finished in June: A (甲), B (乙 and 甲), D (乙), E (乙, again), F (甲, its order
    // cancelled), I (丙, its order back in dispatch); C (丙) on 31 May and G (甲) on
    // 1 July are not, H is deleted. 丙 left on 30 June.
    acc().exec("update aa_staff set useflag = 1 where staffid = ?", {t3});
    const std::map<std::string, int> want = {{"技术员甲", 3}, {"技术员乙", 3}, {"技术员丙", 1}};
    const RowPacket rows = report(5, 16, "", "", kFinishedInJune);
    std::map<std::string, int> got;
    for (int i = 0; i < rows.rows.size(); ++i) {
        const std::string name = rows.value(i, "by_name").toString().toStdString();
        got[name] = rows.value(i, "by_efficiency").toInt();
        EXPECT_EQ(finishedBy(rows.value(i, "staffid").toLongLong()).rows.size(), got[name]) << name;
    }
    EXPECT_EQ(got, want);
}

// The distribution charts count the month's ended orders once each, however they are
// grouped, and its cancelled order under its reason.
TEST_P(MonthServiceReports, ChartsCountTheEndedAndTheCancelledOrders)
{
    for (const Kind *k : kKinds) {
        SCOPED_TRACE(k->name);
        const auto counts = [&](int number) {
            QStringList out;
            const RowPacket rows = report(k->family, number, "", "", kJune);
            for (int i = 0; i < rows.rows.size(); ++i)
                out << rows.value(i, "by_name").toString() + '=' + rows.value(i, "by_count").toString();
            return out.join(' ').toStdString();
        };
        // A and E out of warranty, B under it.
        EXPECT_EQ(counts(k->categoryChart), "保外=2 保内=1");
        EXPECT_EQ(counts(7), k->kind == 1 ? "无=3" : "上门=3"); // repairs by brand, installations by mode
        EXPECT_EQ(counts(k->cancelChart), "客户取消=1");
    }
}

// 领用汇总表 of the staff store: what came in and went out of it is its stock in the
// ledger; within June it is the month's requisitions and use, split by charge, with
// the waste handed in and still owed; its lines add up to it.
TEST_P(MonthServiceReports, DrawSummaryAgreesWithTheStaffStoresLedger)
{
    const QString store = QStringLiteral(" and a.storeid=%1").arg(van);
    const QString him = QStringLiteral(" and a.salesmanid=%1").arg(t1);
    const QStringList figures = {"by_d1", "by_d2", "by_d3", "by_d4", "by_d5", "by_d6", "by_d7"};
    const auto summary = [&](const RowPacket &rows) {
        std::map<qint64, std::string> out;
        for (int i = 0; i < rows.rows.size(); ++i) {
            QStringList one;
            for (const QString &f : figures)
                one << money(rows.value(i, f));
            out[rows.value(i, "goodsid").toLongLong()] = one.join(' ').toStdString();
        }
        return out;
    };
    // All dates, the store alone: in less out is the store's stock.
    const RowPacket all = report(2, 10, store, "", "", "");
    for (int i = 0; i < all.rows.size(); ++i) {
        const auto d = [&](const char *f) { return Decimal::fromVariant(all.value(i, QString::fromLatin1(f))); };
        const qint64 goods = all.value(i, "goodsid").toLongLong();
        EXPECT_EQ(money(d("by_d1") - d("by_d2") - d("by_d5") - d("by_d6") - d("by_d7")).toStdString(),
                  money(acc().scalar("select coalesce(sum(stock), 0) from aa_partstore where goodsid = ? and "
                                     "storeid = ?",
                                     {goods, van}))
                      .toStdString())
            << goods;
    }
    EXPECT_EQ(all.rows.size(), 2);
    // June in the store: belts 10 in, 1 back, 2 used by A of each kind out of warranty
    // (H's are deleted, I's back in the store); motors 2 in, 1 used under warranty by B
    // of each kind, the repair's waste handed in, the installation's owed.
    const QString june = QStringLiteral(" and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'");
    const auto byGoods = [&](const QStringList &beltFigures, const QStringList &motorFigures) {
        std::map<qint64, std::string> out;
        if (!beltFigures.isEmpty())
            out[belt] = beltFigures.join(' ').toStdString();
        out[motor] = motorFigures.join(' ').toStdString();
        return out;
    };
    const QStringList belts = {"10", "1", "0", "0", "0", "4", "0"};
    EXPECT_EQ(summary(report(2, 10, store, "", "", june)), byGoods(belts, {"2", "0", "1", "1", "2", "0", "0"}));
    // 甲's: the uses count for him, bound to the store, though 乙 is first on B's work
    // order; so does the waste handed in of the repair's motor, which he owes: the waste
    // return B's dispatch done made names him, not the first technician of the work order.
    // 乙 used nothing from the store and handed nothing in.
    EXPECT_EQ(summary(report(2, 10, store, him, "", june)), byGoods(belts, {"2", "0", "1", "1", "2", "0", "0"}));
    EXPECT_TRUE(summary(report(2, 10, store, QStringLiteral(" and a.salesmanid=%1").arg(t2), "", june)).empty());
    // The lines behind the store's figures: 入库 the requisitions into it, 出库 the rest.
    const RowPacket summed = report(2, 10, store, "", "", june);
    const RowPacket lines = report(2, 11, store, "", "", june);
    for (int r = 0; r < summed.rows.size(); ++r) {
        const qint64 goods = summed.value(r, "goodsid").toLongLong();
        const auto d = [&](const char *f) { return Decimal::fromVariant(summed.value(r, QString::fromLatin1(f))); };
        Decimal in, out;
        for (int i = 0; i < lines.rows.size(); ++i)
            if (lines.value(i, "goodsid").toLongLong() == goods)
                (lines.value(i, "by_inoutflag").toString() == QStringLiteral("入库") ? in : out) +=
                    Decimal::fromVariant(lines.value(i, "by_inout_qty"));
        EXPECT_EQ(money(in).toStdString(), money(d("by_d1")).toStdString()) << goods;
        EXPECT_EQ(money(out).toStdString(),
                  money(d("by_d2") + d("by_d3") + d("by_d5") + d("by_d6") + d("by_d7")).toStdString())
            << goods;
    }
}

// 外购汇总表 and 外购明细表: the goods bought outside for the work orders of the period
// that were not cancelled, of orders not cancelled, at their outside cost; C's of 31
// May only with that day.
TEST_P(MonthServiceReports, OutsidePurchasesAreThoseOfTheLiveWorkOrders)
{
    const auto summary = [&](const QString &condition) {
        std::map<qint64, std::string> out;
        const RowPacket rows = report(2, 14, "", "", "", condition);
        for (int i = 0; i < rows.rows.size(); ++i)
            out[rows.value(i, "goodsid").toLongLong()] =
                (money(rows.value(i, "by_inout_qty")) + ' ' + money(rows.value(i, "by_inout_amt"))).toStdString();
        return out;
    };
    const auto lines = [&](const QString &condition) {
        QStringList out;
        const RowPacket rows = report(2, 15, "", "", condition, "");
        for (int i = 0; i < rows.rows.size(); ++i) {
            const qint64 order = rows.value(i, "by_referbillid").toLongLong();
            QString name = QStringLiteral("?");
            for (const Order &o : orders)
                if (o.id == order && (o.k->kind == 1) == (rows.value(i, "by_referbilltype").toInt() == 13))
                    name = o.name;
            out << QStringLiteral("%1 %2 %3")
                       .arg(rows.value(i, "by_billtype").toString(), name, money(rows.value(i, "by_inout_qty")));
        }
        std::sort(out.begin(), out.end());
        return out.join(',').toStdString();
    };
    const QString june = QStringLiteral(" and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'");
    const QString withMay = QStringLiteral(" and a.billdate>='2026-05-31' and a.billdate<='2026-06-30'");
    EXPECT_EQ(summary(june), (std::map<qint64, std::string>{{motor, "2 120"}}));
    EXPECT_EQ(summary(withMay), (std::map<qint64, std::string>{{belt, "2 40"}, {motor, "2 120"}}));
    EXPECT_EQ(lines(june), "安装使用外购 D 1,维修使用外购 D 1");
    EXPECT_EQ(lines(withMay), "安装使用外购 C 1,安装使用外购 D 1,维修使用外购 C 1,维修使用外购 D 1");
}

// An operator bound to 售后一部, and one bound to his own business, read the orders of
// their scope only: their figures are the administrator's of those orders.
TEST_P(MonthServiceReports, RestrictedOperatorsReadTheirScopeOnly)
{
    // 领用汇总表 of the staff store in June, by goods: its seven figures.
    const auto vanDraws = [&] {
        std::map<qint64, std::string> draws;
        const RowPacket drawn = report(2, 10, QStringLiteral(" and a.storeid=%1").arg(van), "", "",
                                       QStringLiteral(" and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'"));
        for (int i = 0; i < drawn.rows.size(); ++i) {
            QStringList figures;
            for (int d = 1; d <= 7; ++d)
                figures << money(drawn.value(i, QStringLiteral("by_d%1").arg(d)));
            draws[drawn.value(i, "goodsid").toLongLong()] = figures.join(' ').toStdString();
        }
        return draws;
    };
    const struct {
        const char *who;
        qint64 *staff;
        std::function<bool(const Order &)> scope;
    } cases[] = {
        {"bound to 售后一部", &bound, [&](const Order &o) { return o.department == d1; }},
        {"own business", &own, [&](const Order &o) { return o.salesman == own; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.who);
        actAs(*c.staff);
        for (const Kind *k : kKinds) {
            SCOPED_TRACE(k->name);
            for (const bool byAudit : {false, true}) {
                const std::string want = expected(ended(*k, kFirst, kLast, byAudit, c.scope));
                EXPECT_EQ(sums(report(k->family, byAudit ? k->auditDay : 0, "2026-06-01", "2026-06-30", "")), want);
                EXPECT_EQ(sums(report(k->family, byAudit ? k->auditMonth : 1, "20266", "20267", "")), want);
                EXPECT_EQ(sums(report(k->family, 2, "", "", byAudit ? kJuneAudited : kJune)), want);
            }
            QStringList works;
            const RowPacket rows = query(k->workOrderList, QStringLiteral(" a.billstate=%1").arg(k->endState) + kJune);
            for (int i = 0; i < rows.rows.size(); ++i)
                works << rows.value(i, "workdetailid").toString();
            QStringList want;
            for (const Order *o : ended(*k, kFirst, kLast, false, c.scope))
                for (qint64 w : o->works)
                    want << QString::number(w);
            std::sort(works.begin(), works.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(works.join(' ').toStdString(), want.join(' ').toStdString());
        }
        // 维修技术员效率统计: the work finished in June on the repair orders of his scope
        // (A and F by 甲, E by 乙), each row what its 明细 lists him.
        std::map<std::string, int> efficiency, wanted;
        const RowPacket rows = report(5, 16, "", "", kFinishedInJune);
        for (int i = 0; i < rows.rows.size(); ++i) {
            const std::string name = rows.value(i, "by_name").toString().toStdString();
            efficiency[name] = rows.value(i, "by_efficiency").toInt();
            EXPECT_EQ(finishedBy(rows.value(i, "staffid").toLongLong()).rows.size(), efficiency[name]) << name;
        }
        for (const Order &o : orders)
            if (o.k == &kRepair && c.scope(o) && (o.name == "A" || o.name == "E" || o.name == "F"))
                wanted[o.name == "E" ? "技术员乙" : "技术员甲"]++;
        EXPECT_EQ(efficiency, wanted);
        // 领用汇总表 of the staff store, for the one bound to 售后一部: the use on the
        // orders of his departments (A's belts of each kind); the requisitions name no
        // department, and the waste return of B's motor, though 甲 of 售后一部 hands it in,
        // is B's 售后二部's, as B's use of it is.
        if (*c.staff != bound)
            continue;
        EXPECT_EQ(vanDraws(), (std::map<qint64, std::string>{{belt, "0 0 0 0 0 4 0"}}));
    }
    // One bound to 售后二部 reads B's motors: both used under warranty from the van, the
    // repair's waste handed in, the installation's still owed.
    const qint64 second = operatorWith(kReportWindows, QStringLiteral("二部文员"));
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {second, d2});
    actAs(second);
    EXPECT_EQ(vanDraws(), (std::map<qint64, std::string>{{motor, "0 0 1 1 2 0 0"}}));
    actAs(1, true);
}

// ---------------------------------------------------------------------- deliveries

// A June of delivery orders through the desks' own steps: 送货 and 拉货 orders on the
// month's first and last second and the seconds around it, their generated stock bills
// audited (one left open), a sign-in sending goods back, the shop's and the logistics
// company's settlements, an order passed and un-audited, one left in audit, one
// cancelled, one deleted. The delivery reports (family 7) are read against what the test
// moved and charged, against the stock journal, and against each other.
class MonthDeliveryReports : public MonthReportsTest {
protected:
    struct Delivery {
        QString name;
        qint64 id = 0;
        int type = 0; // 0 送货, 1 拉货
        QDate billed;
        qint64 customer = 0, shop = 0, carrier = 0, department = 0, salesman = 0;
        bool counted = false;          // audited or finished, not cancelled
        QMap<qint64, Decimal> out, in; // moved, per goods
        Decimal shopAmount, deliveryAmount, replaceAmount;
    };

    void prepare() override
    {
        at("2026-05-20 09:00:00");
        jia = acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        yi = acc().insert("insert into aa_company (name, customer) values ('客户乙', 1)", {}, "companyid");
        shop = acc().insert("insert into aa_company (name, shop) values ('商场甲', 1)", {}, "companyid");
        carrier = acc().insert("insert into aa_company (name, express) values ('顺达物流', 1)", {}, "companyid");
        d1 = acc().insert("insert into aa_department (name) values ('配送一部')", {}, "departmentid");
        d2 = acc().insert("insert into aa_department (name) values ('配送二部')", {}, "departmentid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('主仓', 0)", {}, "storeid");
        fridge =
            acc().insert("insert into aa_goods (tablecode, name, costprice) values ('G1', '冰箱', 100)", {}, "goodsid");
        washer = acc().insert("insert into aa_goods (tablecode, name, costprice) values ('G2', '洗衣机', 80)", {},
                              "goodsid");
        reason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
        signer = acc().insert("insert into aa_staff (tablecode, name, useflag, sign) values ('QS', '签收员', 0, 1)", {},
                              "staffid");
        own = salesmanWith(QStringList{"2700202"} + kWindows, QStringLiteral("业务员甲"));
        other = salesmanWith(kWindows, QStringLiteral("业务员乙"));
        bound = operatorWith(kWindows, QStringLiteral("一部文员"));
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, d1});
        for (qint64 g : {fridge, washer})
            ok(save({"2", "0", "1", "0", "inoutid", "billdate,billtype", "'2026-05-20',0", "1", "0", "0", "1", "1", ""},
                    {"goodsid,storeid,qty,price,goodsamount,referbilltype",
                     QStringLiteral("%1,%2,50,100,0,0").arg(g).arg(store), "inoutdetailid=0", QString(),
                     "inoutdetailid"}));

        // P1: 送货 on the first second, 2 冰箱 and 1 洗衣机 out, 1 冰箱 back at the
        // sign-in; the shop's 10, the logistics' 20, 物流代收 100; finished.
        Delivery &p1 =
            order("P1", 0, "2026-06-01 00:00:00", jia, shop, carrier, d1, own, "100", {{fridge, 2}, {washer, 1}});
        dispatched(p1, true);
        signedIn(p1, fridge, 1, true);
        settled(p1, "10", "20");
        ok(step(p1.id, 9));
        // P2: 拉货 on the last second, 3 洗衣机 in; the logistics' 15; finished.
        Delivery &p2 = order("P2", 1, "2026-06-30 23:59:59", yi, 0, carrier, d2, other, "0", {{washer, 3}});
        dispatched(p2, true);
        settled(p2, "0", "15");
        ok(step(p2.id, 9));
        // P3 on the last second of May and P4 on the first of July, finished.
        for (const auto &[name, when] :
             {std::pair{"P3", "2026-05-31 23:59:59"}, std::pair{"P4", "2026-07-01 00:00:00"}}) {
            Delivery &o = order(name, 0, when, jia, shop, carrier, d1, own, "0", {{fridge, 1}});
            dispatched(o, true);
            ok(step(o.id, 9));
        }
        // P5: cancelled in dispatch and the cancel passed; P6: in audit, its goods out.
        Delivery &p5 = order("P5", 0, "2026-06-10 10:00:00", jia, shop, carrier, d1, own, "0", {{fridge, 4}});
        ok(step(p5.id, 2, QStringLiteral("cancelid=%1,uncomment='不要了'").arg(reason)));
        ok(step(p5.id, 9));
        EXPECT_EQ(stateOf(p5), 20);
        p5.counted = false;
        Delivery &p6 = order("P6", 0, "2026-06-15 10:00:00", yi, 0, 0, d2, other, "0", {{washer, 2}});
        dispatched(p6, true);
        // P7: in audit, its stock bill left open: nothing moved yet.
        Delivery &p7 = order("P7", 0, "2026-06-20 10:00:00", jia, 0, carrier, d1, own, "0", {{fridge, 5}});
        dispatched(p7, false);
        // P8: deleted in dispatch. P9: finished, then un-audited back into audit.
        Delivery &p8 = order("P8", 0, "2026-06-05 10:00:00", jia, 0, 0, d1, own, "0", {{fridge, 1}});
        ok(step(p8.id, 10));
        deliveries.pop_back();
        Delivery &p9 = order("P9", 1, "2026-06-12 10:00:00", jia, shop, 0, d1, own, "0", {{fridge, 2}});
        dispatched(p9, true);
        settled(p9, "5", "0");
        ok(step(p9.id, 9));
        at("2026-06-13 10:00:00");
        ok(step(p9.id, 13));
        EXPECT_EQ(stateOf(p9), 1);
        at("2026-07-05 10:00:00");
    }

    const QStringList kWindows = {"2502702", "2502802", "2502902", "2503002", "2503102"};

    Answer save(const QStringList &h, QStringList ins = {}, QStringList upd = {}, QStringList del = {})
    {
        return call(AA_EditBill,
                    {texts(h), texts(ins << QString()), texts(upd << QString()), texts(del << QString()), QVariant()},
                    4);
    }
    static QStringList head(int kind, int mode, qint64 id, const QString &cols, const QString &vals, int ins, int upd,
                            int audit)
    {
        return livestest::deliveryHeader(kind, mode, id, cols, vals, ins, audit, upd);
    }
    Answer step(qint64 id, int kind, const QString &set = {})
    {
        return save(head(kind, set.isEmpty() ? 0 : 2, id, {}, set, 0, 0, 1));
    }
    int stateOf(const Delivery &o)
    {
        return acc().scalar("select billstate from ex_express where expressid = ?", {o.id}).toInt();
    }

    Delivery &order(const char *name, int type, const char *billdate, qint64 customer, qint64 shopId, qint64 carrierId,
                    qint64 department, qint64 salesman, const char *replace, const QList<std::pair<qint64, int>> &rows)
    {
        at(billdate);
        QStringList cols = {"billtype",     "billdate",   "customerid",   "linkman",
                            "departmentid", "salesmanid", "replaceamount"};
        QStringList vals = {QString::number(type),       QStringLiteral("'%1'").arg(QString::fromLatin1(billdate)),
                            QString::number(customer),   "'张三'",
                            QString::number(department), QString::number(salesman),
                            QString::fromLatin1(replace)};
        if (shopId)
            cols << "shopid", vals << QString::number(shopId);
        if (carrierId)
            cols << "deliveryid", vals << QString::number(carrierId);
        QStringList ins;
        for (const auto &[goods, qty] : rows)
            ins << "goodsid,storeid,qty,outinflag,referbilltype,referbillid,remark"
                << QStringLiteral("%1,%2,%3,1,0,0,''").arg(goods).arg(store).arg(qty) << "expressdetailid=0"
                << QString() << "expressdetailid";
        const Answer a = save(head(0, 1, 0, cols.join(','), vals.join(','), int(rows.size()), 0, 0), ins);
        ok(a);
        Delivery o;
        o.name = QString::fromLatin1(name);
        o.id = a.result.value(2).toLongLong();
        o.type = type;
        o.billed = QDate::fromString(QString::fromLatin1(billdate).left(10), Qt::ISODate);
        o.customer = customer, o.shop = shopId, o.carrier = carrierId, o.department = department;
        o.salesman = salesman;
        o.replaceAmount = Decimal::parse(QString::fromLatin1(replace));
        deliveries.push_back(o);
        pendingRows[o.id] = rows;
        return deliveries.back();
    }
    // Dispatch done, and the stock keeper's audit of the stock bill it made (or not).
    void dispatched(Delivery &o, bool audit)
    {
        ok(step(o.id, 1));
        o.counted = true;
        const qint64 bill = generated(o.type == 0 ? 4 : 5, o.id);
        EXPECT_GT(bill, 0) << o.name.toStdString();
        if (!audit)
            return;
        ok(save({"2", "0", "0", QString::number(bill), "inoutid", "", "", "0", "0", "0", "1", "1", ""}));
        for (const auto &[goods, qty] : pendingRows.value(o.id))
            (o.type == 0 ? o.out : o.in)[goods] += Decimal::parse(QString::number(qty));
    }
    // The sign-in of a 送货 order with some of one goods' row back, its return bill audited.
    void signedIn(Delivery &o, qint64 goods, int back, bool audit)
    {
        const qint64 row = acc()
                               .scalar("select min(expressdetailid) from ex_expressdetail where expressid = ? and "
                                       "goodsid = ?",
                                       {o.id, goods})
                               .toLongLong();
        ok(save(head(3, 2, o.id, {},
                     QStringLiteral("signmanid=%1,signtime='%2'")
                         .arg(signer)
                         .arg(fx->clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                     0, 1, 1),
                {},
                {QStringLiteral("factqty=%1").arg(back), QString::number(row), "0",
                 QStringLiteral("expressdetailid=%1").arg(row)}));
        if (!audit)
            return;
        const qint64 bill = generated(24, o.id);
        EXPECT_GT(bill, 0);
        ok(save({"2", "0", "0", QString::number(bill), "inoutid", "", "", "0", "0", "0", "1", "1", ""}));
        o.in[goods] += Decimal::parse(QString::number(back));
    }
    void settled(Delivery &o, const char *shopAmount, const char *deliveryAmount)
    {
        if (Decimal::parse(QString::fromLatin1(shopAmount)).isPositive()) {
            ok(step(o.id, 5, QStringLiteral("shopamount=%1").arg(QString::fromLatin1(shopAmount))));
            o.shopAmount = Decimal::parse(QString::fromLatin1(shopAmount));
        }
        if (Decimal::parse(QString::fromLatin1(deliveryAmount)).isPositive()) {
            ok(step(o.id, 7, QStringLiteral("deliveryamount=%1").arg(QString::fromLatin1(deliveryAmount))));
            o.deliveryAmount = Decimal::parse(QString::fromLatin1(deliveryAmount));
        }
    }
    qint64 generated(int source, qint64 id)
    {
        return acc()
            .scalar("select inoutid from st_inout where referbilltype = ? and referbillid = ?", {source, id})
            .toLongLong();
    }

    RowPacket report(int number, const QString &from, const QString &to, const QString &condition)
    {
        return reportRows({"7", QString::number(number), from, to, condition, "", ""});
    }

    static const QStringList &figures()
    {
        static const QStringList f = {"by_delivery_outqty", "by_delivery_inqty",      "by_delivery_shopamt",
                                      "by_delivery_amt",    "by_delivery_replaceamt", "by_pull_inqty",
                                      "by_pull_outqty",     "by_pull_shopamt",        "by_pull_amt",
                                      "by_pull_replaceamt"};
        return f;
    }
    static std::string sums(const RowPacket &rows, int from = 0, int to = -1)
    {
        return columnSums(rows, figures(), from, to);
    }
    // The figures of the orders, by the test's own account; of one goods when goods > 0
    // (the goods summary answers no amounts).
    static std::string expected(const QList<const Delivery *> &of, qint64 goods = 0)
    {
        Decimal f[10];
        for (const Delivery *o : of) {
            const int base = o->type == 0 ? 0 : 5;
            for (auto it = o->out.constBegin(); it != o->out.constEnd(); ++it)
                if (goods == 0 || it.key() == goods)
                    f[o->type == 0 ? 0 : 6] += it.value();
            for (auto it = o->in.constBegin(); it != o->in.constEnd(); ++it)
                if (goods == 0 || it.key() == goods)
                    f[o->type == 0 ? 1 : 5] += it.value();
            if (goods == 0) {
                f[base + 2] += o->shopAmount;
                f[base + 3] += o->deliveryAmount;
                f[base + 4] += o->replaceAmount;
            }
        }
        QStringList out;
        for (int i = 0; i < 10; ++i)
            out << figures()[i].mid(3) + '=' + livestest::money(f[i].toVariant());
        return out.join(' ').toStdString();
    }
    QList<const Delivery *> counted(const QDate &first, const QDate &last,
                                    const std::function<bool(const Delivery &)> &scope = {}) const
    {
        QList<const Delivery *> out;
        for (const Delivery &o : deliveries)
            if (o.counted && o.billed >= first && o.billed <= last && (!scope || scope(o)))
                out << &o;
        return out;
    }

    qint64 jia = 0, yi = 0, shop = 0, carrier = 0, d1 = 0, d2 = 0, store = 0, fridge = 0, washer = 0, reason = 0,
           signer = 0, own = 0, other = 0, bound = 0;
    std::deque<Delivery> deliveries;
    QHash<qint64, QList<std::pair<qint64, int>>> pendingRows;
};

// The day, month, party and goods reports of June each sum to the month's orders in
// audit or finished, as the test moved and charged them; each day's and each party's
// row is its orders'.
TEST_P(MonthDeliveryReports, DaysMonthsPartiesAndGoodsSumToTheMonthsOrders)
{
    const std::string want = expected(counted(kFirst, kLast));
    const RowPacket days = report(0, "2026-06-01", "2026-06-30", "");
    EXPECT_EQ(sums(days), want);
    for (int i = 0; i < days.rows.size(); ++i) {
        const QDate day = QDate::fromString(days.value(i, "by_curdate").toString().left(10), Qt::ISODate);
        EXPECT_EQ(sums(days, i, i + 1), expected(counted(day, day))) << day.toString().toStdString();
    }
    const RowPacket month = report(1, "20266", "20267", "");
    EXPECT_EQ(month.rows.size(), 1);
    EXPECT_EQ(sums(month), want);
    const struct {
        int number;
        qint64 Delivery::*party;
    } parties[] = {{2, &Delivery::customer}, {3, &Delivery::shop}, {4, &Delivery::carrier}};
    for (const auto &p : parties) {
        SCOPED_TRACE(p.number);
        const RowPacket rows = report(p.number, "", "", kJune);
        EXPECT_EQ(sums(rows), want);
        std::map<qint64, std::string> got, wanted;
        QMap<qint64, QList<const Delivery *>> behind;
        for (const Delivery *o : counted(kFirst, kLast))
            behind[o->*p.party] << o;
        for (auto it = behind.constBegin(); it != behind.constEnd(); ++it)
            wanted[it.key()] = expected(it.value());
        for (int i = 0; i < rows.rows.size(); ++i)
            got[rows.value(i, "by_id").toLongLong()] = sums(rows, i, i + 1);
        EXPECT_EQ(got, wanted);
    }
    const RowPacket goods = report(5, "", "", kJune);
    std::map<qint64, std::string> got, wanted;
    for (int i = 0; i < goods.rows.size(); ++i)
        got[goods.value(i, "by_id").toLongLong()] = sums(goods, i, i + 1);
    for (qint64 g : {fridge, washer})
        wanted[g] = expected(counted(kFirst, kLast), g);
    EXPECT_EQ(got, wanted);
}

// What the goods report says moved is what the stock journal moved for the orders'
// generated bills: out less back for 送货, in for 拉货, over all dates.
TEST_P(MonthDeliveryReports, TheGoodsReportIsWhatTheStockJournalMoved)
{
    const RowPacket goods = report(5, "", "", "");
    std::map<qint64, std::string> got, journal;
    for (int i = 0; i < goods.rows.size(); ++i) {
        const auto d = [&](const char *f) { return Decimal::fromVariant(goods.value(i, QString::fromLatin1(f))); };
        got[goods.value(i, "by_id").toLongLong()] = livestest::money((d("by_delivery_inqty") + d("by_pull_inqty") -
                                                                      d("by_delivery_outqty") - d("by_pull_outqty"))
                                                                         .toVariant())
                                                        .toStdString();
    }
    for (const auto &r :
         acc()
             .query("select j.goodsid, sum(j.qty) from st_stockjournal j join st_inout h on h.inoutid = "
                    "j.billid where j.family = 2 and j.kind = 0 and h.referbilltype in (4, 5, 24, 25) "
                    "group by j.goodsid")
             .rows)
        journal[r[0].toLongLong()] = livestest::money(r[1]).toStdString();
    EXPECT_EQ(got, journal);
}

// An operator bound to 配送一部, and one bound to his own business, read the orders of
// their scope only.
TEST_P(MonthDeliveryReports, RestrictedOperatorsReadTheirScopeOnly)
{
    const struct {
        const char *who;
        qint64 *staff;
        std::function<bool(const Delivery &)> scope;
    } cases[] = {
        {"bound to 配送一部", &bound, [&](const Delivery &o) { return o.department == d1; }},
        {"own business", &own, [&](const Delivery &o) { return o.salesman == own; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.who);
        actAs(*c.staff);
        const std::string want = expected(counted(kFirst, kLast, c.scope));
        EXPECT_EQ(sums(report(0, "2026-06-01", "2026-06-30", "")), want);
        EXPECT_EQ(sums(report(1, "20266", "20267", "")), want);
        EXPECT_EQ(sums(report(2, "", "", kJune)), want);
        const RowPacket goods = report(5, "", "", kJune);
        std::map<qint64, std::string> got, wanted;
        for (int i = 0; i < goods.rows.size(); ++i)
            got[goods.value(i, "by_id").toLongLong()] = sums(goods, i, i + 1);
        // A row for each goods of his orders' rows, moved or not.
        for (const Delivery *o : counted(kFirst, kLast, c.scope))
            for (const auto &row : pendingRows.value(o->id))
                wanted[row.first] = expected(counted(kFirst, kLast, c.scope), row.first);
        EXPECT_EQ(got, wanted);
    }
    actAs(1, true);
}

INSTANTIATE_TEST_SUITE_P(Backends, MonthDeliveryReports,
                         ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

// --------------------------------------------------------------------- engineering

// A June of engineering orders through the real methods: entered and confirmed on the
// month's first and last second and around them, taken into construction with their
// generated stock-out audited, a work order with service and a part from the store, the
// information fee and an extra cost, construction done and audited; one audited and
// un-audited again, one cancelled in construction. The engineering reports (family 11)
// are read against the orders, the stock ledger's cost of what left the store, and
// each other.
class MonthEngineeringReports : public MonthReportsTest {
protected:
    struct Project {
        QString name;
        qint64 id = 0;
        QDate billed, audited; // audited: the day of its last audit, when it is ended
        qint64 customer = 0, department = 0, salesman = 0;
        Decimal contractCost, workService, workGoods, workCost, otherCost, infoFee;
    };

    void prepare() override
    {
        at("2026-05-20 09:00:00");
        jia = acc().insert("insert into aa_company (name, customer) values ('工程客户甲', 1)", {}, "companyid");
        yi = acc().insert("insert into aa_company (name, customer) values ('工程客户乙', 1)", {}, "companyid");
        infoParty = acc().insert("insert into aa_company (name, provider, ichargeflag2) values ('信息费单位', 1, 1)",
                                 {}, "companyid");
        d1 = acc().insert("insert into aa_department (name) values ('工程一部')", {}, "departmentid");
        d2 = acc().insert("insert into aa_department (name) values ('工程二部')", {}, "departmentid");
        store = acc().insert("insert into aa_store (name) values ('主仓')", {}, "storeid");
        aircon =
            acc().insert("insert into aa_goods (tablecode, name, sprice) values ('K1', '空调', 600)", {}, "goodsid");
        pipe = acc().insert("insert into aa_goods (tablecode, name, sprice) values ('B1', '管材', 80)", {}, "goodsid");
        service = acc().insert(
            "insert into aa_service (tablecode, name, customeramount, typeflag) values ('S1', '安装', 40, 2)", {},
            "serviceid");
        const qint64 account =
            acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        method = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account},
                              "chargetypeid");
        reason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
        technician = acc().insert(
            "insert into aa_staff (tablecode, name, epformula, technician) values ('T1', '技术员甲', '5', 1)", {},
            "staffid");
        own = salesmanWith(QStringList{"2700202"} + kWindows, QStringLiteral("业务员甲"));
        other = salesmanWith(kWindows, QStringLiteral("业务员乙"));
        bound = operatorWith(kWindows, QStringLiteral("一部文员"));
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, d1});
        // 30 air conditioners at 400 and 20 pipes at 20, through the ledger.
        stock::Ledger ledger(acc(), {.operatorId = 1, .administrator = true, .now = fx->clock().now()});
        for (const auto &[goods, qty, price] : {std::tuple{aircon, "30", "400"}, std::tuple{pipe, "20", "20"}})
            ASSERT_TRUE(ledger
                            .post({.family = stock::kOpeningFamily,
                                   .kind = 0,
                                   .billId = goods,
                                   .rowId = goods,
                                   .goodsId = goods,
                                   .storeId = store,
                                   .qty = Decimal::parse(QString::fromLatin1(qty)),
                                   .price = Decimal::parse(QString::fromLatin1(price))})
                            .isEmpty());

        // E1: the first second of June, 2 air conditioners at 600; ended the same day.
        Project &e1 = project("E1", "2026-06-01 00:00:00", jia, d1, own, 2);
        construction(e1);
        ended(e1, "2026-06-01 18:00:00");
        // E2: the last second, 1 air conditioner; a work order of 50 service and 2 pipes
        // at 60, the information fee 30, an extra cost 5; ended on the last second.
        Project &e2 = project("E2", "2026-06-30 23:59:59", yi, d2, other, 1);
        construction(e2);
        work(e2, "50", 2, "60");
        ok(step(e2.id, 0, QStringLiteral("providerinfoid=%1").arg(infoParty)));
        ok(step(e2.id, 7, "providerinfoamount=30,providerinfochargedate='2026-06-30'"));
        e2.infoFee = Decimal::parse(u"30");
        ok(step(e2.id, 4, "othercostamount=5"));
        e2.otherCost = Decimal::parse(u"5");
        ended(e2, "2026-06-30 23:59:59");
        // E3: the last second of May, ended on 2 June; E4: the first second of July.
        Project &e3 = project("E3", "2026-05-31 23:59:59", jia, d1, own, 1);
        construction(e3);
        ended(e3, "2026-06-02 10:00:00");
        Project &e4 = project("E4", "2026-07-01 00:00:00", jia, d1, own, 1);
        construction(e4);
        ended(e4, "2026-07-01 00:00:00");
        // E5: ended on 10 June and un-audited on the 11th: in audit again.
        Project &e5 = project("E5", "2026-06-09 10:00:00", yi, d1, own, 3);
        construction(e5);
        ended(e5, "2026-06-10 10:00:00");
        at("2026-06-11 10:00:00");
        ok(step(e5.id, 12));
        e5.audited = QDate();
        // E6: cancelled in construction (its stock-out still open), the cancel audited.
        Project &e6 = project("E6", "2026-06-12 10:00:00", jia, d2, other, 1);
        construction(e6, false);
        ok(step(e6.id, 100, QStringLiteral("cancelid=%1,uncomment='不做了'").arg(reason)));
        ok(step(e6.id, 11));
        EXPECT_EQ(acc().scalar("select billstate from ep_engineering where engineeringid = ?", {e6.id}).toInt(), 20);
        at("2026-07-05 10:00:00");
    }

    const QStringList kWindows = {"2506702", "2506802", "2506902", "2507002"};

    Answer save(const QStringList &head, QStringList ins = {})
    {
        return call(AA_EditBill,
                    {texts(head), texts(ins << QString()), texts(QStringList{QString()}), texts(QStringList{QString()}),
                     QVariant()},
                    4);
    }
    Answer step(qint64 id, int action, const QString &set = QString())
    {
        return call(ISRP_EditBill,
                    {texts({"2", set.isEmpty() ? "0" : "2", QString::number(id), set, "1", QString::number(action)}),
                     QVariant()});
    }

    // An order entered and confirmed at its bill date: air conditioners at 600 from the
    // store, none to be delivered.
    Project &project(const char *name, const char *billdate, qint64 customer, qint64 department, qint64 salesman,
                     int airconditioners)
    {
        at(billdate);
        const QStringList ins = {
            "storeid,goodsid,qty,newprice,amount,taxrate,taxamount,goodsamount,discamount,subsidy,deliver",
            QStringLiteral("%1,%2,%3,600,1,0.13,1,1,0,0,0").arg(store).arg(aircon).arg(airconditioners),
            "engineeringdetailid=0", QString(), "engineeringdetailid"};
        const QString values = QStringLiteral("'%1',%2,'HT','',0,0,0,0,null,null,'张三','123','工地',%3,%4,'',"
                                              "'2026-05-01','2026-12-31'")
                                   .arg(QString::fromLatin1(billdate))
                                   .arg(customer)
                                   .arg(department)
                                   .arg(salesman);
        const Answer a = save({"7", "0", "1", "0", "engineeringid",
                               "billdate,customerid,contract,invoiceno,discamount,payamount,factamount,totalamount,"
                               "chargetypeid,chargedate,linkman,phone,adr,departmentid,salesmanid,remark,startdate,"
                               "enddate",
                               values, "1", "0", "0", "1", "1", ""},
                              ins);
        ok(a);
        Project o;
        o.name = QString::fromLatin1(name);
        o.id = a.result.value(2).toLongLong();
        o.billed = QDate::fromString(QString::fromLatin1(billdate).left(10), Qt::ISODate);
        o.customer = customer, o.department = department, o.salesman = salesman;
        o.contractCost = Decimal::parse(QString::number(400 * airconditioners));
        projects.push_back(o);
        return projects.back();
    }
    // Into construction, its generated stock-out audited by the stock keeper (or left open).
    void construction(Project &o, bool audit = true)
    {
        ok(step(o.id, 6));
        const qint64 bill =
            acc()
                .scalar("select inoutid from st_inout where referbilltype = 26 and referbillid = ?", {o.id})
                .toLongLong();
        EXPECT_GT(bill, 0) << o.name.toStdString();
        if (audit)
            ok(save({"2", "0", "0", QString::number(bill), "inoutid", "", "", "0", "0", "0", "1", "1", ""}));
        else
            o.contractCost = Decimal();
    }
    // A completed work order: a service line and pipes from the store, for the customer;
    // or, cancelled, one whose lines are owed no more.
    void work(Project &o, const char *serviceAmount, int pipes, const char *price, bool cancelled = false)
    {
        const QString when = fx->clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QStringList none{"0", "0", "0"};
        ok(call(
            DP_EditBill1,
            {texts({"2", "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                    QStringLiteral("'%1',1,null,2,%2").arg(when).arg(o.id), "3", "1", "0"}),
             texts({"1", "1", "1"}),
             texts(
                 {"technicianid", QString::number(technician), "", "", "",
                  "serviceid,chargeflag,oldamount,disc,newamount",
                  QStringLiteral("%1,0,%2,1,%2").arg(service).arg(QString::fromLatin1(serviceAmount)), "", "", "",
                  "storeid,goodsid,chargeflag,qty,newprice,taxrate,outbuy,costprice",
                  QStringLiteral("%1,%2,0,%3,%4,0,0,0").arg(store).arg(pipe).arg(pipes).arg(QString::fromLatin1(price)),
                  "", "", ""}),
             texts(none), texts(QStringList()), texts(none), texts(QStringList()), QVariant()}));
        const qint64 w = acc().scalar("select max(workdetailid) from aa_workdetail").toLongLong();
        const QString end = cancelled ? QStringLiteral("cancelid=%1,uncomment='重派'").arg(reason)
                                      : QStringLiteral("enddate='%1'").arg(when);
        ok(call(DP_EditBill1, {texts({"2", "2", QString::number(w), "", end, "0", "1", cancelled ? "3" : "2"}),
                               texts(none), texts(QStringList()), texts(none), texts(QStringList()), texts(none),
                               texts(QStringList()), QVariant()}));
        if (cancelled)
            return;
        o.workService += Decimal::parse(QString::fromLatin1(serviceAmount));
        o.workGoods += Decimal::parse(QString::fromLatin1(price)).times(Decimal::parse(QString::number(pipes)));
        o.workCost += Decimal::parse(QString::number(20 * pipes));
    }
    // The period's settlement (工期结算, nothing paid).
    void settled(const Project &o)
    {
        ok(call(ISRP_Charge,
                {texts({"2", "1", "1", "5"}),
                 texts({"pastsettlementamount=pastsettlementamount+0,customerpayamount=customerpayamount+0,"
                        "customerdiscamount=customerdiscamount+0,customerotheramount=customerotheramount+0",
                        QString::number(o.id),
                        QStringLiteral("null,'',%1,'%2',0,0,0,%3,1")
                            .arg(method)
                            .arg(fx->clock().now().date().toString(Qt::ISODate))
                            .arg(o.id),
                        QString()}),
                 QVariant()}));
    }
    // Settled (or not), construction done, and the audit passed at `when`.
    void ended(Project &o, const char *when, bool settle = true)
    {
        if (settle)
            settled(o);
        ok(step(o.id, 3));
        at(when);
        ok(step(o.id, 11));
        EXPECT_EQ(acc().scalar("select billstate from ep_engineering where engineeringid = ?", {o.id}).toInt(), 4);
        o.audited = fx->clock().now().date();
    }

    RowPacket report(int number, const QString &from, const QString &to, const QString &condition)
    {
        return reportRows({"11", QString::number(number), from, to, condition, "", ""});
    }
    static const QStringList &figures()
    {
        static const QStringList f = {"by_contract_qty",
                                      "by_contract_amount",
                                      "by_contract_goodsamount",
                                      "by_contract_profitamount",
                                      "by_construction_service",
                                      "by_construction_goodsamt",
                                      "by_cost_goodsamt",
                                      "by_cost_otheramt",
                                      "by_cost_infoamt",
                                      "by_total",
                                      "by_profit"};
        return f;
    }
    static std::string sums(const RowPacket &rows, int from = 0, int to = -1)
    {
        return columnSums(rows, figures(), from, to);
    }
    // The figures of the orders: the contract's amounts as the orders and their rows hold
    // them, the rest as the test made them.
    std::string expected(const QList<const Project *> &of)
    {
        Decimal f[11];
        for (const Project *o : of) {
            const auto header = [&](const char *column) {
                return Decimal::fromVariant(acc().scalar(
                    QStringLiteral("select %1 from ep_engineering where engineeringid = ?").arg(QLatin1String(column)),
                    {o->id}));
            };
            // 营业额: the contract with the work orders' service and materials.
            const Decimal fact = header("factamount"), total = fact + o->workService + o->workGoods;
            const Decimal cost = o->contractCost + o->workCost;
            f[0] += Decimal::parse(u"1");
            f[1] += Decimal::fromVariant(
                acc().scalar("select sum(amount) from ep_engineeringdetail where engineeringid = ?", {o->id}));
            f[2] += fact;
            f[3] += fact - o->contractCost;
            f[4] += o->workService;
            f[5] += o->workGoods;
            f[6] += cost;
            f[7] += o->otherCost;
            f[8] += o->infoFee;
            f[9] += total;
            f[10] += total - cost - o->otherCost - o->infoFee;
        }
        QStringList out;
        for (int i = 0; i < 11; ++i)
            out << figures()[i].mid(3) + '=' + livestest::money(f[i].toVariant());
        return out.join(' ').toStdString();
    }
    QList<const Project *> ended(const QDate &first, const QDate &last, bool byAudit,
                                 const std::function<bool(const Project &)> &scope = {}) const
    {
        QList<const Project *> out;
        for (const Project &o : projects) {
            const QDate day = byAudit ? o.audited : o.billed;
            if (o.audited.isValid() && day >= first && day <= last && (!scope || scope(o)))
                out << &o;
        }
        return out;
    }

    qint64 jia = 0, yi = 0, infoParty = 0, d1 = 0, d2 = 0, store = 0, aircon = 0, pipe = 0, service = 0, method = 0,
           reason = 0, technician = 0, own = 0, other = 0, bound = 0;
    std::deque<Project> projects;
};

const QString kJuneAuditedProjects = QStringLiteral(" and convert(varchar,a.auditdate,23)>='2026-06-01' and "
                                                    "convert(varchar,a.auditdate,23)<='2026-06-30'");

// The day, month, customer and department reports of June, by bill date and by audit
// date, sum to the month's ended orders; each day's and group's row is its orders'.
TEST_P(MonthEngineeringReports, DaysMonthsAndGroupsSumToTheMonthsEndedOrders)
{
    for (const bool byAudit : {false, true}) {
        SCOPED_TRACE(byAudit ? "by audit date" : "by bill date");
        const std::string want = expected(ended(kFirst, kLast, byAudit));
        const RowPacket days = report(byAudit ? 1 : 0, "2026-06-01", "2026-06-30", "");
        EXPECT_EQ(sums(days), want);
        for (int i = 0; i < days.rows.size(); ++i) {
            const QDate day = QDate::fromString(days.value(i, "by_curdate").toString().left(10), Qt::ISODate);
            EXPECT_EQ(sums(days, i, i + 1), expected(ended(day, day, byAudit))) << day.toString().toStdString();
        }
        const RowPacket month = report(byAudit ? 3 : 2, "20266", "20267", "");
        EXPECT_EQ(month.rows.size(), 1);
        EXPECT_EQ(sums(month), want);
        const struct {
            int number;
            qint64 Project::*group;
        } groupings[] = {{4, &Project::customer}, {5, &Project::department}};
        for (const auto &g : groupings) {
            SCOPED_TRACE(g.number);
            const RowPacket rows = report(g.number, "", "", byAudit ? kJuneAuditedProjects : kJune);
            std::map<qint64, std::string> got, wanted;
            QMap<qint64, QList<const Project *>> behind;
            for (const Project *o : ended(kFirst, kLast, byAudit))
                behind[o->*g.group] << o;
            for (auto it = behind.constBegin(); it != behind.constEnd(); ++it)
                wanted[it.key()] = expected(it.value());
            for (int i = 0; i < rows.rows.size(); ++i)
                got[rows.value(i, "by_id").toLongLong()] = sums(rows, i, i + 1);
            EXPECT_EQ(got, wanted);
        }
    }
    QStringList billed, audited;
    for (const Project *o : ended(kFirst, kLast, false))
        billed << o->name;
    for (const Project *o : ended(kFirst, kLast, true))
        audited << o->name;
    EXPECT_EQ(billed.join(' ').toStdString(), "E1 E2");
    EXPECT_EQ(audited.join(' ').toStdString(), "E1 E2 E3");
}

// The drill-down list (query 193) of a day row lists its orders; an operator bound to
// 工程一部, and one bound to his own business, read the orders of their scope only.
TEST_P(MonthEngineeringReports, DrillDownsAndRestrictedOperatorsReadTheRowsOrders)
{
    const RowPacket days = report(1, "2026-06-01", "2026-06-30", "");
    for (int i = 0; i < days.rows.size(); ++i) {
        const QString day = days.value(i, "by_curdate").toString().left(10);
        fx->session().queryClt = RowPacket();
        ok(call(AA_Query, {texts({"0", "0", "193", "1",
                                  QStringLiteral(" a.billstate=4 and convert(varchar,a.auditdate,23)='%1'").arg(day)}),
                           QVariant()}));
        const RowPacket &listed = fx->session().queryClt;
        QStringList got, want;
        for (int r = 0; r < listed.rows.size(); ++r)
            got << listed.value(r, "engineeringid").toString();
        const QDate d = QDate::fromString(day, Qt::ISODate);
        for (const Project *o : ended(d, d, true))
            want << QString::number(o->id);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got.join(' ').toStdString(), want.join(' ').toStdString()) << day.toStdString();
        EXPECT_EQ(livestest::money(days.value(i, "by_contract_qty")).toStdString(),
                  QString::number(want.size()).toStdString());
    }
    const struct {
        const char *who;
        qint64 *staff;
        std::function<bool(const Project &)> scope;
    } cases[] = {
        {"bound to 工程一部", &bound, [&](const Project &o) { return o.department == d1; }},
        {"own business", &own, [&](const Project &o) { return o.salesman == own; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.who);
        actAs(*c.staff);
        for (const bool byAudit : {false, true}) {
            const std::string want = expected(ended(kFirst, kLast, byAudit, c.scope));
            EXPECT_EQ(sums(report(byAudit ? 1 : 0, "2026-06-01", "2026-06-30", "")), want);
            EXPECT_EQ(sums(report(byAudit ? 3 : 2, "20266", "20267", "")), want);
            EXPECT_EQ(sums(report(4, "", "", byAudit ? kJuneAuditedProjects : kJune)), want);
        }
    }
    actAs(1, true);
}

// What an order comes to is its contract with its work orders' customer lines, settled or
// not: one ended without a settlement (a cancelled work order's lines left out), one that
// took more work after its settlement, one of a contract alone never settled. Its 施工
// and 营业额 in the engineering summary, 工程|金额 in the turnover rows, its row in
// 工期结算's list (193), its salesman's commission of a formula on it and its open item
// all show that. The upgrade gives the orders stored before the same totals.
TEST_P(MonthEngineeringReports, WhatAnOrderComesToCountsItsWorkSettledOrNot)
{
    acc().exec("update aa_staff set epformula = '<业务总额>' where staffid in (?, ?)", {own, other});
    Project &unsettled = project("E7", "2026-06-15 09:00:00", jia, d1, own, 1);
    construction(unsettled);
    work(unsettled, "50", 2, "60");
    work(unsettled, "70", 1, "60", true);
    ended(unsettled, "2026-06-16 10:00:00", false);
    Project &later = project("E8", "2026-06-17 09:00:00", yi, d2, other, 1);
    construction(later);
    work(later, "30", 1, "60");
    settled(later);
    work(later, "20", 1, "60");
    ended(later, "2026-06-18 10:00:00", false);
    Project &contract = project("E9", "2026-06-19 09:00:00", jia, d1, own, 2);
    construction(contract);
    ended(contract, "2026-06-19 18:00:00", false);

    const auto three = [](const RowPacket &rows, const char *service, const char *goods, const char *total) {
        if (rows.rows.size() != 1)
            return QStringLiteral("%1 rows").arg(rows.rows.size()).toStdString();
        return QStringLiteral("%1 %2 %3")
            .arg(livestest::money(rows.value(0, service)), livestest::money(rows.value(0, goods)),
                 livestest::money(rows.value(0, total)))
            .toStdString();
    };
    for (const Project *o : {&unsettled, &later, &contract}) {
        SCOPED_TRACE(o->name.toStdString());
        const Decimal fact = Decimal::fromVariant(
            acc().scalar("select factamount from ep_engineering where engineeringid = ?", {o->id}));
        const QString due = livestest::money((fact + o->workService + o->workGoods).toVariant());
        const std::string want =
            QStringLiteral("%1 %2 %3")
                .arg(livestest::money(o->workService.toVariant()), livestest::money(o->workGoods.toVariant()), due)
                .toStdString();
        const QString one = QStringLiteral(" and a.engineeringid=%1").arg(o->id);
        EXPECT_EQ(three(report(4, "", "", one), "by_construction_service", "by_construction_goodsamt", "by_total"),
                  want)
            << "工程汇总表";
        fx->session().queryClt = RowPacket();
        ok(call(AA_Query,
                {texts({"0", "0", "193", "1", QStringLiteral(" a.engineeringid=%1").arg(o->id)}), QVariant()}));
        EXPECT_EQ(three(fx->session().queryClt, "customerserviceamount", "customergoodsamount", "customertotalamount"),
                  want)
            << "工期结算's list";
        fx->session().queryClt = RowPacket();
        ok(call(RE_AllReport,
                {texts({"4", "6", "", "", QStringLiteral(" and a.by_line=3 and a.by_id=%1").arg(o->id), "", ""})},
                kNoResult));
        ASSERT_EQ(fx->session().queryClt.rows.size(), 1);
        EXPECT_EQ(livestest::money(fx->session().queryClt.value(0, "by_amt")), due) << "营业额明细";
        EXPECT_EQ(livestest::money(acc().scalar("select amount from aa_dispatchdetail where referbilltype = 3 and "
                                                "referbillid = ? and staffid = ? and autoflag = 1",
                                                {o->id, o->salesman})),
                  due)
            << "the salesman's commission";
        EXPECT_EQ(livestest::money(acc().scalar(
                      "select totalamount from ac_counteract where chargetype = 13 and referbillid = ?", {o->id})),
                  due)
            << "the open item";
    }

    const auto stored = [&] {
        QStringList out;
        for (const auto &r : acc()
                                 .query("select billcode, customerserviceamount, customergoodsamount, "
                                        "customertotalamount from ep_engineering order by engineeringid")
                                 .rows)
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(r[0].toString(), livestest::money(r[1]), livestest::money(r[2]), livestest::money(r[3]));
        return out.join(QLatin1Char('\n')).toStdString();
    };
    const std::string kept = stored();
    acc().exec("update ep_engineering set customerserviceamount = 0, customergoodsamount = 0, customertotalamount = 0");
    applyAccountSetStep(acc(), "1484-engineering-customer-totals");
    EXPECT_EQ(stored(), kept);
}

INSTANTIATE_TEST_SUITE_P(Backends, MonthEngineeringReports,
                         ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

INSTANTIATE_TEST_SUITE_P(Backends, MonthServiceReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
