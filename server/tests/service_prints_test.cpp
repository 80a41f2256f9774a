// SPDX-License-Identifier: GPL-3.0-or-later
// The service desks' batch prints through PR_Print on both backends: work orders
// printed together by the dialog's condition, only of the report's order kind and
// inside the operator's scope; the settlement sheet of a batch made by ISRP_Charge with
// its orders or settlement records and their sums. And the cancel reason changed
// afterwards through AA_Update1. An order's own sheet reads its records and the order at
// one moment.
#include "one_moment.h"

#include "common/protocol.h"
#include "server/core/servicerules.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

struct KindTable {
    const char *table, *key;
};
const KindTable kTables[] = {{"is_install", "installid"}, {"rp_repair", "repairid"}, {"ep_engineering", "engineeringid"}};
// A write of a table the operator holds no right for.
const QString kNoRightText = QStringLiteral("您没有此项权限，请联系管理员！");

class ServicePrintsTest : public MethodTest {
protected:
    void prepare() override
    {
        customer = acc().insert("insert into aa_company (name) values ('客户甲')", {}, "companyid");
        other = acc().insert("insert into aa_company (name) values ('客户乙')", {}, "companyid");
        worktype = acc().insert("insert into aa_worktype (name) values ('上门安装')", {}, "worktypeid");
        technicianA = acc().insert("insert into aa_staff (tablecode, name) values ('T1', '张工')", {}, "staffid");
        technicianB = acc().insert("insert into aa_staff (tablecode, name) values ('T2', '李工')", {}, "staffid");
        reason = acc().insert("insert into aa_cancel (name) values ('客户不修了')", {}, "cancelid");
        // Settlement method 1 books what the desk takes on the cash account.
        const qint64 cash = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        ASSERT_EQ(acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {cash}, "chargetypeid"), 1);
    }

    qint64 order(int kind, int state, qint64 customerId, const QString &set = QString())
    {
        static int n = 0;
        const KindTable &t = kTables[kind];
        const qint64 id =
            acc().insert(QStringLiteral("insert into %1 (billcode, billstate, customerid, linkman) values (?, ?, ?, '王先生')")
                             .arg(QString::fromLatin1(t.table)),
                         {QStringLiteral("P%1").arg(++n, 3, 10, QLatin1Char('0')), state, customerId},
                         QString::fromLatin1(t.key));
        if (!set.isEmpty())
            acc().exec(QStringLiteral("update %1 set %2 where %3 = ?")
                           .arg(QString::fromLatin1(t.table), set, QString::fromLatin1(t.key)),
                       {id});
        return id;
    }
    // An open work order of an order with its technicians and, for settlements, one
    // charged service line.
    qint64 work(int kind, qint64 orderId, const QList<qint64> &technicians, const char *service = "0")
    {
        static int n = 0;
        const qint64 w = acc().insert("insert into aa_workdetail (billcode, billtype, billstate, referbillid, worktypeid) "
                                      "values (?, ?, 0, ?, ?)",
                                      {QStringLiteral("W%1").arg(++n), kind, orderId, worktype}, "workdetailid");
        for (qint64 t : technicians)
            acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, t});
        acc().exec("insert into aa_servicedetail (workdetailid, newamount, chargeflag) values (?, ?, 0)",
                   {w, QString::fromLatin1(service)});
        return w;
    }
    // PR_Print of one data set; the rows the print library would read.
    // With a bound, the rows the print reads at most (the request's eighth text).
    RowPacket print(int kind, int report, int dataSet, qint64 billId, const QString &text, qint32 *status = nullptr,
                    int bound = -1)
    {
        QStringList request{QString::number(kind),
                            QString::number(report),
                            QString::number(dataSet),
                            QString::number(billId),
                            text,
                            "1",
                            ""};
        if (bound >= 0)
            request << QString::number(bound);
        const Answer a = call(PR_Print, {texts(request)}, kNoResult);
        EXPECT_FALSE(a.fault) << a.faultText.toStdString();
        if (status)
            *status = a.status;
        else
            EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt;
    }
    Answer charge(int kind, int action, const QStringList &rows)
    {
        const int per = kind == 2 ? 3 : 2;
        return call(ISRP_Charge, {texts({QString::number(kind), QString::number(rows.size() / per), "1",
                                         QString::number(action)}),
                                  texts(rows), QVariant()});
    }
    static QStringList column(const RowPacket &rows, const char *field)
    {
        return columnTexts(rows, QString::fromLatin1(field));
    }
    static QString ids(const QList<qint64> &list)
    {
        QStringList out;
        for (qint64 id : list)
            out << QString::number(id);
        return QStringLiteral(" a.workdetailid in (%1)").arg(out.join(QLatin1Char(',')));
    }

    qint64 customer = 0, other = 0, worktype = 0, technicianA = 0, technicianB = 0, reason = 0;
};

TEST_P(ServicePrintsTest, WorkOrdersPrintedTogetherAreThoseOfTheConditionAndTheReportsKind)
{
    // One open work order of each kind, a second repair one with two technicians.
    const qint64 install = work(0, order(0, 0, customer), {technicianA});
    const qint64 repair1 = work(1, order(1, 0, customer), {technicianA, technicianB});
    const qint64 repair2 = work(1, order(1, 0, other), {});
    const qint64 engineering = work(2, order(2, 2, customer), {technicianB});
    const QList<qint64> all{install, repair1, repair2, engineering};

    struct Case {
        int kind, report;
        QList<qint64> expected;
    } cases[] = {{5, 601, {install}}, {4, 503, {repair1, repair2}}, {8, 902, {engineering}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.report);
        const RowPacket rows = print(c.kind, c.report, 0, 0, ids(all));
        QStringList expected;
        for (qint64 id : c.expected)
            expected << QString::number(id);
        EXPECT_EQ(column(rows, "workdetailid"), expected);
        EXPECT_GE(rows.fieldIndex(QStringLiteral("by_customer")), 0);
        EXPECT_GE(rows.fieldIndex(QStringLiteral("by_worktype")), 0);
    }
    const RowPacket repair = print(4, 503, 0, 0, ids({repair1}));
    ASSERT_EQ(repair.rows.size(), 1);
    EXPECT_EQ(repair.value(0, QStringLiteral("by_technician")).toString(), QStringLiteral("张工,李工"));
    EXPECT_EQ(repair.value(0, QStringLiteral("by_customer")).toString(), QStringLiteral("客户甲"));
    EXPECT_EQ(repair.value(0, QStringLiteral("by_linkman")).toString(), QStringLiteral("王先生"));
    EXPECT_EQ(repair.value(0, QStringLiteral("by_worktype")).toString(), QStringLiteral("上门安装"));

    // The condition names the list's aliases (the customer's name, b the work type).
    EXPECT_EQ(column(print(4, 503, 0, 0, " f.name = '客户乙'"), "workdetailid"), QStringList{QString::number(repair2)});
    // No text prints nothing; a text the gate refuses fails the print; the work orders
    // have three data sets, with their lines.
    EXPECT_TRUE(print(4, 503, 0, 0, "").rows.isEmpty());
    qint32 status = 0;
    print(4, 503, 0, 0, " a.workdetailid in (select workdetailid from xt_authority)", &status);
    EXPECT_EQ(status, E_FAIL_);
    print(4, 503, 0, 0, " 1=1; delete from aa_workdetail", &status);
    EXPECT_EQ(status, E_FAIL_);
    print(4, 503, 3, 0, ids(all), &status);
    EXPECT_EQ(status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from aa_workdetail"), 4);
}

// The work orders printed together carry their service lines (data set 1) and goods
// lines (2), each line with its work order: only the lines of the work orders the text
// selects of the report's kind and inside the operator's scope, the cost of an outside
// purchase withheld under 2702602, and under the print's bound no more rows than it asks.
TEST_P(ServicePrintsTest, LinesOfWorkOrdersPrintedTogetherAreThoseOfTheOperatorsWorkOrders)
{
    const qint64 pipe = acc().insert("insert into aa_goods (tablecode, name) values ('G1', '铜管')", {}, "goodsid");
    const qint64 his1 = work(1, order(1, 0, customer), {technicianA}, "10");
    const qint64 his2 = work(1, order(1, 0, customer), {technicianA}, "20");
    const qint64 others = work(1, order(1, 0, other), {technicianB}, "30");
    const qint64 install = work(0, order(0, 0, customer), {technicianA}, "40");
    const qint64 engineering = work(2, order(2, 2, customer), {technicianA}, "50");
    acc().exec("insert into aa_servicedetail (workdetailid, newamount, chargeflag) values (?, 15, 0)", {his1});
    for (const auto &[w, qty] : {std::pair{his1, 1}, {others, 2}, {his1, 3}, {install, 4}, {engineering, 5}})
        acc().exec("insert into aa_goodsdetail (workdetailid, goodsid, qty, costprice, outbuy) values (?, ?, ?, 7, 1)",
                   {w, pipe, qty});
    const QString all = ids({his1, his2, others, install, engineering});
    auto lineOf = [](const RowPacket &rows, const char *value) {
        QStringList out;
        for (int r = 0; r < rows.rows.size(); ++r)
            out << rows.value(r, QStringLiteral("workdetailid")).toString() + QLatin1Char(':') +
                       rows.value(r, QString::fromLatin1(value)).toString();
        return out;
    };
    auto line = [](qint64 w, const char *value) {
        return QString::number(w) + QLatin1Char(':') + QLatin1String(value);
    };

    struct Case {
        int kind, report;
        QStringList services, goods;
    } const cases[] = {
        {4,
         503,
         {line(his1, "10"), line(his2, "20"), line(others, "30"), line(his1, "15")},
         {line(his1, "1"), line(others, "2"), line(his1, "3")}},
        {5, 601, {line(install, "40")}, {line(install, "4")}},
        {8, 902, {line(engineering, "50")}, {line(engineering, "5")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.report);
        EXPECT_EQ(lineOf(print(c.kind, c.report, 1, 0, all), "newamount"), c.services);
        const RowPacket goods = print(c.kind, c.report, 2, 0, all);
        EXPECT_EQ(lineOf(goods, "qty"), c.goods);
        EXPECT_EQ(goods.value(0, QStringLiteral("by_goodsname")).toString(), QStringLiteral("铜管"));
        EXPECT_DOUBLE_EQ(goods.value(0, QStringLiteral("costprice")).toDouble(), 7);
        EXPECT_TRUE(print(c.kind, c.report, 1, 0, "").rows.isEmpty()) << "no text, no work orders, no lines";
    }
    EXPECT_EQ(lineOf(print(4, 503, 1, 0, " f.name = '客户乙'"), "newamount"), QStringList{line(others, "30")});
    // Under the bound the lines of all the work orders are read in one statement to that
    // many rows: the print library, asking one more than its pages hold, refuses the rest.
    EXPECT_EQ(lineOf(print(4, 503, 1, 0, all, nullptr, 2), "newamount"),
              (QStringList{line(his1, "10"), line(his2, "20")}));
    qint32 status = 0;
    print(4, 503, 1, 0, " a.workdetailid in (select workdetailid from xt_authority)", &status);
    EXPECT_EQ(status, E_FAIL_) << "a text the gate refuses reads no lines";

    // A technician bound to his own work who may not see costs.
    acc().exec("update aa_staff set loginflag = 1 where staffid = ?", {technicianA});
    const qint64 group =
        acc().insert("insert into xt_authority (name, sysflag) values ('技术员组', 0)", {}, "authorityid");
    acc().exec("insert into xt_authoritydetail (authorityid, tablecode) values (?, '2700302'), (?, '1500117'), "
               "(?, '2702602')",
               {group, group, group});
    acc().exec("insert into aa_staffauthority (staffid, authorityid) values (?, ?)", {technicianA, group});
    actAs(technicianA);
    EXPECT_EQ(lineOf(print(4, 503, 1, 0, all), "newamount"),
              (QStringList{line(his1, "10"), line(his2, "20"), line(his1, "15")}));
    const RowPacket goods = print(4, 503, 2, 0, all);
    EXPECT_EQ(lineOf(goods, "qty"), (QStringList{line(his1, "1"), line(his1, "3")}));
    for (int r = 0; r < goods.rows.size(); ++r)
        EXPECT_TRUE(goods.value(r, QStringLiteral("costprice")).isNull()) << "the outside purchase's cost";
    actAs(1, true);
}

// The advanced query of 批量打印派工单 names the machine of the order as g the brand, h
// the machine category and i the model: the work-order lists of installations and
// repairs, and the print of the ticked work orders, take those conditions and answer
// the work orders of the orders that match.
TEST_P(ServicePrintsTest, WorkOrdersAreFoundByTheMachineOfTheirOrder)
{
    const qint64 brand = acc().insert("insert into aa_brand (name, namecode) values ('美的', 'MD')", {}, "brandid");
    const qint64 type =
        acc().insert("insert into aa_repairtype (name, namecode) values ('空调', 'KT')", {}, "repairtypeid");
    const qint64 model =
        acc().insert("insert into aa_repairmodal (name, namecode) values ('KFR-35', 'K35')", {}, "repairmodalid");
    acc().insert("insert into aa_brand (name, namecode) values ('格力', 'GL')", {}, "brandid");
    const QString machine = QStringLiteral("brandid = %1, repairtypeid = %2, repairmodalid = %3, sn1 = 'SN-1', "
                                           "ordertime = '2026-01-15 10:00:00'")
                                .arg(brand)
                                .arg(type)
                                .arg(model);
    struct Kind {
        int orderKind, list, printKind, report;
    } kinds[] = {{0, 78, 5, 601}, {1, 91, 4, 503}};
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.list);
        const qint64 matching = work(k.orderKind, order(k.orderKind, 0, customer, machine), {technicianA});
        const qint64 bare = work(k.orderKind, order(k.orderKind, 0, customer), {technicianA});
        const QStringList expected{QString::number(matching)};
        const QString conditions[] = {
            " a.billstate=0 and (g.name like '%美的%' or g.namecode like '%美的%')",
            " a.billstate=0 and (g.name like '%md%' or g.namecode like '%MD%')",
            " a.billstate=0 and (h.name like '%KT%' or h.namecode like '%KT%')",
            " a.billstate=0 and (i.name like '%K35%' or i.namecode like '%K35%')",
            // Every kind of condition the dialog writes at once.
            QStringLiteral(" a.billstate=0 and (convert(varchar,e.ordertime,23)>='2026-01-01' and "
                           "convert(varchar,e.ordertime,23)<='2026-01-15') and (a.worktypeid=%1) and exists (select 1 "
                           "from aa_worktechnician x where a.workdetailid=x.workdetailid and x.technicianid=%2) and "
                           "(f.name like '%客户甲%' or f.namecode like '%客户甲%') and (e.linkman like '%王%') and "
                           "(e.sn1 like '%SN%') and (g.name like '%美的%' or g.namecode like '%美的%') and "
                           "(h.name like '%空调%' or h.namecode like '%空调%') and (i.name like '%KFR%' or i.namecode "
                           "like '%KFR%')")
                .arg(worktype)
                .arg(technicianA),
        };
        for (const QString &c : conditions) {
            SCOPED_TRACE(c.toStdString());
            const QString condition = c + QStringLiteral(" and a.workdetailid in (%1, %2)").arg(matching).arg(bare);
            QVariantList args{texts({"0", "0", QString::number(k.list), "1", condition}), QVariant()};
            ASSERT_EQ(fx->call(AA_Query, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
            const RowPacket listed = fx->session().queryClt;
            EXPECT_EQ(column(listed, "workdetailid"), expected);
            EXPECT_EQ(column(print(k.printKind, k.report, 0, 0, condition), "workdetailid"), expected);
        }
        // The list still names the machine of each row.
        QVariantList args{texts({"0", "0", QString::number(k.list), "1", ids({matching})}), QVariant()};
        ASSERT_EQ(fx->call(AA_Query, args).status, S_OK_);
        const RowPacket row = fx->session().queryClt;
        EXPECT_EQ(column(row, "by_brand"), QStringList{QStringLiteral("美的")});
        EXPECT_EQ(column(row, "by_repairtype"), QStringList{QStringLiteral("空调")});
        EXPECT_EQ(column(row, "by_repairmodal"), QStringList{QStringLiteral("KFR-35")});
    }
}

TEST_P(ServicePrintsTest, WorkOrdersPrintedTogetherStayInsideTheOperatorsScope)
{
    const qint64 his = work(1, order(1, 0, customer), {technicianA});
    const qint64 others = work(1, order(1, 0, customer), {technicianB});
    // A technician bound to his own work (2700302) prints only his work orders (打印 of 维修调度).
    acc().exec("update aa_staff set loginflag = 1 where staffid = ?", {technicianA});
    const qint64 group = acc().insert("insert into xt_authority (name, sysflag) values ('技术员组', 0)", {}, "authorityid");
    acc().exec("insert into xt_authoritydetail (authorityid, tablecode) values (?, '2700302'), (?, '1500117')",
               {group, group});
    acc().exec("insert into aa_staffauthority (staffid, authorityid) values (?, ?)", {technicianA, group});
    actAs(technicianA);
    EXPECT_EQ(column(print(4, 503, 0, 0, ids({his, others})), "workdetailid"), QStringList{QString::number(his)});
    actAs(1, true);
    EXPECT_EQ(print(4, 503, 0, 0, ids({his, others})).rows.size(), 2);
}

// A clerk of the repair audit desk (1800103) bound to his department sees in the
// work-order list the work orders of every order in audit, as the order list lifts his
// scope for them: their batch print gives him the same work orders, no fewer.
TEST_P(ServicePrintsTest, WorkOrdersPrintedTogetherAreThoseTheListShowsUnderAScopeLift)
{
    const QStringList printCodes = servicerules::printCodesOfAreas({18});
    ASSERT_FALSE(printCodes.isEmpty());
    const qint64 own = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 away = acc().insert("insert into aa_department (name) values ('二部')", {}, "departmentid");
    const qint64 clerk =
        acc().insert("insert into aa_staff (tablecode, name, loginflag) values ('S9', '审核员', 1)", {}, "staffid");
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, own});
    const qint64 group =
        acc().insert("insert into xt_authority (name, sysflag) values ('审核组', 0)", {}, "authorityid");
    acc().exec("insert into xt_authoritydetail (authorityid, tablecode) values (?, '1800103'), (?, ?)",
               {group, group, printCodes.first()});
    acc().exec("insert into aa_staffauthority (staffid, authorityid) values (?, ?)", {clerk, group});
    const QString elsewhere = QStringLiteral("departmentid = %1").arg(away);
    const qint64 inAudit = work(1, order(1, 3, customer, elsewhere), {technicianA});
    const qint64 inDispatch = work(1, order(1, 0, customer, elsewhere), {technicianA});
    const qint64 ofHisDepartment = work(1, order(1, 0, customer, QStringLiteral("departmentid = %1").arg(own)), {});
    const QString selection = ids({inAudit, inDispatch, ofHisDepartment});
    const QStringList expected{QString::number(inAudit), QString::number(ofHisDepartment)};

    actAs(clerk);
    QVariantList args{texts({"0", "0", "91", "1", selection}), QVariant()};
    ASSERT_EQ(fx->call(AA_Query, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(column(fx->session().queryClt, "workdetailid"), expected);
    EXPECT_EQ(column(print(4, 503, 0, 0, selection), "workdetailid"), expected);
    actAs(1, true);
}

// A technician without the desks' print right prints the slip of a work order he is on
// (派工单 of 我的工单), of an installation or a repair, whatever his order scope; not one
// he is not on, nor the batch prints.
TEST_P(ServicePrintsTest, ATechnicianPrintsTheSlipOfHisOwnWorkWithoutADeskRight)
{
    const qint64 own = acc().insert("insert into aa_staff (tablecode, name, loginflag) values ('T9', '王工', 1)", {},
                                    "staffid");
    const qint64 group = acc().insert("insert into xt_authority (name, sysflag) values ('只看自己', 0)", {}, "authorityid");
    acc().exec("insert into xt_authoritydetail (authorityid, tablecode) values (?, '2700202')", {group});
    acc().exec("insert into aa_staffauthority (staffid, authorityid) values (?, ?)", {own, group});
    struct Case {
        int printKind, report, orderKind;
    } cases[] = {{4, 502, 1}, {5, 600, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.report);
        const qint64 his = work(c.orderKind, order(c.orderKind, 0, customer), {own, technicianA});
        const qint64 others = work(c.orderKind, order(c.orderKind, 0, customer), {technicianA});
        actAs(own);
        EXPECT_EQ(column(print(c.printKind, c.report, 0, his, QString()), "workdetailid"),
                  QStringList{QString::number(his)});
        EXPECT_TRUE(print(c.printKind, c.report, 0, others, QString()).rows.isEmpty());
        qint32 status = 0;
        print(c.printKind, c.report == 502 ? 503 : 601, 0, 0, ids({his}), &status);
        EXPECT_EQ(status, E_FAIL_) << "the batch print needs the desk's right";
        actAs(1, true);
    }
}

// 派工单 (502) prints one repair work order by its id and 保修卡 (505) one repair order,
// each inside the operator's scope; a work order of another kind is not a repair one.
TEST_P(ServicePrintsTest, OneWorkOrderAndTheWarrantyCardStayInsideTheScope)
{
    const qint64 hisOrder = order(1, 0, customer);
    const qint64 his = work(1, hisOrder, {technicianA});
    const qint64 othersOrder = order(1, 0, other, QStringLiteral("salesmanid = %1").arg(technicianB));
    const qint64 others = work(1, othersOrder, {technicianB});
    const qint64 install = work(0, order(0, 0, customer), {technicianA});

    const RowPacket one = print(4, 502, 0, his, QString());
    EXPECT_EQ(column(one, "workdetailid"), QStringList{QString::number(his)});
    EXPECT_EQ(one.value(0, QStringLiteral("by_technician")).toString(), QStringLiteral("张工"));
    EXPECT_TRUE(print(4, 502, 0, install, QString()).rows.isEmpty());
    EXPECT_EQ(column(print(4, 505, 0, othersOrder, QString()), "repairid"), QStringList{QString::number(othersOrder)});
    EXPECT_GE(print(4, 505, 0, hisOrder, QString()).fieldIndex(QStringLiteral("by_customer")), 0);

    // A technician bound to his own work orders and his own orders as salesman.
    acc().exec("update aa_staff set loginflag = 1 where staffid = ?", {technicianA});
    acc().exec("update rp_repair set salesmanid = ? where repairid = ?", {technicianA, hisOrder});
    const qint64 group = acc().insert("insert into xt_authority (name, sysflag) values ('技术员组', 0)", {}, "authorityid");
    acc().exec("insert into xt_authoritydetail (authorityid, tablecode) values (?, '2700302'), (?, '2700202'), "
               "(?, '1500117')",
               {group, group, group});
    acc().exec("insert into aa_staffauthority (staffid, authorityid) values (?, ?)", {technicianA, group});
    actAs(technicianA);
    EXPECT_EQ(column(print(4, 502, 0, his, QString()), "workdetailid"), QStringList{QString::number(his)});
    EXPECT_TRUE(print(4, 502, 0, others, QString()).rows.isEmpty());
    EXPECT_EQ(column(print(4, 505, 0, hisOrder, QString()), "repairid"), QStringList{QString::number(hisOrder)});
    EXPECT_TRUE(print(4, 505, 0, othersOrder, QString()).rows.isEmpty());
    actAs(1, true);
    qint32 status = 0;
    print(4, 502, 3, his, QString(), &status);
    EXPECT_EQ(status, E_FAIL_) << "three data sets";
}

// 已处理时间 (by_workhours) of a printed work order is the list's: a finished one to its end,
// a paused one to its pause less the paused hours, a cancelled one none.
TEST_P(ServicePrintsTest, APrintedWorkOrderHasTheListsTimeInHand)
{
    const qint64 repair = order(1, 0, customer);
    const QString states[] = {
        QStringLiteral("billstate = 1, enddate = '2026-03-02 18:00:00'"),
        QStringLiteral("pauseflag = 1, pausedate = '2026-03-02 12:00:00', pausehours = 2"),
        QStringLiteral("billstate = 20"),
    };
    for (const QString &state : states) {
        SCOPED_TRACE(state.toStdString());
        const qint64 w = work(1, repair, {technicianA});
        acc().exec(QStringLiteral("update aa_workdetail set billdate = '2026-03-01 08:00:00', %1 where workdetailid = ?")
                       .arg(state),
                   {w});
        const Answer a = call(AA_Query, {texts({"0", "0", "91", "1", QStringLiteral(" a.workdetailid=%1").arg(w)}), QVariant()},
                              1);
        ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const QString listed = fx->session().queryClt.value(0, QStringLiteral("by_workhours")).toString();
        EXPECT_EQ(print(4, 502, 0, w, QString()).value(0, QStringLiteral("by_workhours")).toString(), listed);
        EXPECT_EQ(print(4, 503, 0, 0, ids({w})).value(0, QStringLiteral("by_workhours")).toString(), listed);
    }
    // The columns the time is worked out from are not printed themselves.
    const RowPacket printed = print(4, 503, 0, 0, ids({work(1, repair, {technicianA})}));
    for (const char *f : {"billstate", "pauseflag", "pausedate", "pausehours", "enddate"})
        EXPECT_LT(printed.fieldIndex(QString::fromLatin1(f)), 0) << f;
    EXPECT_GE(printed.fieldIndex(QStringLiteral("by_workhours")), 0);
}

// 派工单 of the construction desk (901): one engineering work order with its service
// and goods lines; a work order of another kind prints none of the three.
TEST_P(ServicePrintsTest, OneEngineeringWorkOrderPrintsWithItsLines)
{
    const qint64 his = work(2, order(2, 2, customer), {technicianA, technicianB}, "80");
    const qint64 goods = acc().insert("insert into aa_goods (tablecode, name) values ('G1', '铜管')", {}, "goodsid");
    acc().exec("insert into aa_goodsdetail (workdetailid, goodsid, qty, newprice, amount) values (?, ?, 3, 5, 15)",
               {his, goods});
    const qint64 install = work(0, order(0, 0, customer), {technicianA});

    const RowPacket head = print(8, 901, 0, his, QString());
    EXPECT_EQ(column(head, "workdetailid"), QStringList{QString::number(his)});
    EXPECT_EQ(head.value(0, QStringLiteral("by_customer")).toString(), QStringLiteral("客户甲"));
    EXPECT_FALSE(head.value(0, QStringLiteral("by_technician")).toString().isEmpty());
    const RowPacket services = print(8, 901, 1, his, QString());
    ASSERT_EQ(services.rows.size(), 1);
    EXPECT_DOUBLE_EQ(services.value(0, QStringLiteral("newamount")).toDouble(), 80);
    EXPECT_EQ(column(print(8, 901, 2, his, QString()), "by_goodsname"), QStringList{QStringLiteral("铜管")});
    for (int set = 0; set < 3; ++set)
        EXPECT_TRUE(print(8, 901, set, install, QString()).rows.isEmpty()) << "an installation work order, set " << set;
    qint32 status = 0;
    print(8, 901, 3, his, QString(), &status);
    EXPECT_EQ(status, E_FAIL_) << "three data sets";
}

// 派工单 of the installation dispatch desk (600): one installation work order by its id,
// never a work order of another kind, and only inside the operator's scope.
TEST_P(ServicePrintsTest, OneInstallationWorkOrderPrintsByItsIdInsideTheScope)
{
    const qint64 hisOrder = order(0, 0, customer);
    const qint64 his = work(0, hisOrder, {technicianA});
    const qint64 others = work(0, order(0, 0, other), {technicianB});
    const qint64 repair = work(1, order(1, 0, customer), {technicianA});

    const RowPacket one = print(5, 600, 0, his, QString());
    EXPECT_EQ(column(one, "workdetailid"), QStringList{QString::number(his)});
    EXPECT_EQ(one.value(0, QStringLiteral("by_technician")).toString(), QStringLiteral("张工"));
    EXPECT_EQ(one.value(0, QStringLiteral("by_customer")).toString(), QStringLiteral("客户甲"));
    EXPECT_TRUE(print(5, 600, 0, repair, QString()).rows.isEmpty()) << "a repair work order";
    EXPECT_TRUE(print(5, 600, 0, 0, QString()).rows.isEmpty());

    acc().exec("update aa_staff set loginflag = 1 where staffid = ?", {technicianA});
    const qint64 group = acc().insert("insert into xt_authority (name, sysflag) values ('技术员组', 0)", {}, "authorityid");
    acc().exec("insert into xt_authoritydetail (authorityid, tablecode) values (?, '2700302'), (?, '1000116')",
               {group, group});
    acc().exec("insert into aa_staffauthority (staffid, authorityid) values (?, ?)", {technicianA, group});
    actAs(technicianA);
    EXPECT_EQ(column(print(5, 600, 0, his, QString()), "workdetailid"), QStringList{QString::number(his)});
    EXPECT_TRUE(print(5, 600, 0, others, QString()).rows.isEmpty()) << "not one of his work orders";
    actAs(1, true);
}

TEST_P(ServicePrintsTest, SettlementSheetHoldsTheBatchWithItsOrdersAndTheirSums)
{
    const qint64 a1 = order(1, 2, customer, "sn1 = 'SN-1'");
    work(1, a1, {technicianA}, "100");
    const qint64 a2 = order(1, 2, customer);
    work(1, a2, {technicianA}, "40");
    const qint64 notInBatch = order(1, 2, customer);
    work(1, notInBatch, {}, "7");
    const QString set = QStringLiteral("invoiceid=null,invoiceno='F-9',chargetypeid=1,chargedate='2026-01-02',"
                                       "customerotheramount=10,customerpayamount=%1,customerdiscamount=%2");
    const Answer a = charge(1, 11, {set.arg(100).arg(5), QString::number(a1), set.arg(20).arg(0), QString::number(a2)});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    const qint64 batch = a.result.value(1).toLongLong();

    const RowPacket lines = print(4, 504, 1, batch, "");
    EXPECT_EQ(column(lines, "repairid"), (QStringList{QString::number(a1), QString::number(a2)}));
    EXPECT_EQ(column(lines, "sn1").value(0), QStringLiteral("SN-1"));
    EXPECT_EQ(column(lines, "invoiceno"), (QStringList{"F-9", "F-9"}));
    const RowPacket head = print(4, 504, 0, batch, "");
    ASSERT_EQ(head.rows.size(), 1);
    EXPECT_EQ(head.value(0, QStringLiteral("batchchargeid")).toLongLong(), batch);
    EXPECT_EQ(head.value(0, QStringLiteral("linecount")).toInt(), 2);
    EXPECT_EQ(head.value(0, QStringLiteral("by_customer")).toString(), QStringLiteral("客户甲"));
    EXPECT_EQ(head.value(0, QStringLiteral("by_op")).toString(), QStringLiteral("系统管理员"));
    // 100 + 10 - 5 and 40 + 10 - 0.
    EXPECT_DOUBLE_EQ(head.value(0, QStringLiteral("customertotalamount")).toDouble(), 155);
    EXPECT_DOUBLE_EQ(head.value(0, QStringLiteral("customerpayamount")).toDouble(), 120);
    EXPECT_DOUBLE_EQ(head.value(0, QStringLiteral("customerdiscamount")).toDouble(), 5);
    EXPECT_DOUBLE_EQ(head.value(0, QStringLiteral("customerserviceamount")).toDouble(), 140);

    // The batch is a repair batch: the installation sheet finds nothing; no third data set.
    EXPECT_TRUE(print(5, 602, 0, batch, "").rows.isEmpty());
    EXPECT_TRUE(print(5, 602, 1, batch, "").rows.isEmpty());
    qint32 status = 0;
    print(4, 504, 2, batch, "", &status);
    EXPECT_EQ(status, E_FAIL_);

    // A salesman bound to his own orders (2700202) sees only his order of the batch (打印 of 维修结算).
    const qint64 salesman = acc().insert("insert into aa_staff (tablecode, name, loginflag) values ('S1', '业务甲', 1)",
                                         {}, "staffid");
    const qint64 group = acc().insert("insert into xt_authority (name, sysflag) values ('业务组', 0)", {}, "authorityid");
    acc().exec("insert into xt_authoritydetail (authorityid, tablecode) values (?, '2700202'), (?, '1700115')",
               {group, group});
    acc().exec("insert into aa_staffauthority (staffid, authorityid) values (?, ?)", {salesman, group});
    acc().exec("update rp_repair set salesmanid = ? where repairid = ?", {salesman, a2});
    actAs(salesman);
    EXPECT_EQ(column(print(4, 504, 1, batch, ""), "repairid"), QStringList{QString::number(a2)});
    EXPECT_DOUBLE_EQ(print(4, 504, 0, batch, "").value(0, QStringLiteral("customerpayamount")).toDouble(), 20);
    acc().exec("update rp_repair set salesmanid = null where repairid = ?", {a2});
    EXPECT_TRUE(print(4, 504, 0, batch, "").rows.isEmpty()) << "no order of his: no sheet";
}

// 保外反结算 takes the order out of its batch: the batch's sheet lists the orders still
// settled, also when an order undone earlier kept the batch's id.
TEST_P(ServicePrintsTest, AnUndoneSettlementLeavesItsBatchsSheet)
{
    struct Kind {
        int kind, state, settle, undo, family, report;
        const char *key, *table;
    } kinds[] = {{1, 2, 11, 16, 4, 504, "repairid", "rp_repair"}, {0, 1, 6, 11, 5, 602, "installid", "is_install"}};
    const QString set = QStringLiteral("invoiceid=null,invoiceno='F-1',chargetypeid=1,chargedate='2026-01-02',"
                                       "customerotheramount=0,customerpayamount=10,customerdiscamount=0");
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.table);
        const qint64 kept = order(k.kind, k.state, customer);
        const qint64 undone = order(k.kind, k.state, customer);
        const qint64 earlier = order(k.kind, k.state, customer);
        for (qint64 id : {kept, undone, earlier})
            work(k.kind, id, {}, "10");
        const Answer a =
            charge(k.kind, k.settle,
                   {set, QString::number(kept), set, QString::number(undone), set, QString::number(earlier)});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        const qint64 batch = a.result.value(1).toLongLong();
        const Answer u =
            call(ISRP_EditBill,
                 {texts({QString::number(k.kind), "0", QString::number(undone), "", "1", QString::number(k.undo)}),
                  QVariant()});
        ASSERT_EQ(u.status, S_OK_) << u.result.value(0).toStdString();
        auto batchOf = [&](qint64 id) {
            return acc().scalar(QStringLiteral("select batchchargeid from %1 where %2 = ?")
                                    .arg(QLatin1String(k.table), QLatin1String(k.key)),
                                {id});
        };
        EXPECT_TRUE(batchOf(undone).isNull()) << "an unsettled order has no batch";
        EXPECT_EQ(batchOf(kept).toLongLong(), batch);
        // As an order undone before it was taken out of its batch.
        acc().exec(QStringLiteral("update %1 set customerchargeflag = 0 where %2 = ?")
                       .arg(QLatin1String(k.table), QLatin1String(k.key)),
                   {earlier});
        EXPECT_EQ(column(print(k.family, k.report, 1, batch, ""), k.key), QStringList{QString::number(kept)});
        EXPECT_EQ(print(k.family, k.report, 0, batch, "").value(0, QStringLiteral("linecount")).toInt(), 1);
    }
}

TEST_P(ServicePrintsTest, EngineeringSheetListsTheSettlementRecordsOfItsBatch)
{
    const qint64 id = order(2, 2, customer, "factamount = 1000");
    work(2, id, {}, "100");
    auto settle = [&](const char *pay) {
        return charge(2, 5,
                      {QStringLiteral("customerpayamount=customerpayamount+%1").arg(QString::fromLatin1(pay)),
                       QString::number(id),
                       QStringLiteral("null,'E1',1,'2026-01-02',0,%1,0,%2,1").arg(QString::fromLatin1(pay)).arg(id)});
    };
    const Answer first = settle("600");
    ASSERT_EQ(first.status, S_OK_) << first.result.value(0).toStdString();
    const Answer second = settle("300");
    ASSERT_EQ(second.status, S_OK_) << second.result.value(0).toStdString();

    const qint64 batch = second.result.value(1).toLongLong();
    const RowPacket lines = print(8, 903, 1, batch, "");
    ASSERT_EQ(lines.rows.size(), 1) << "the record of the second batch only";
    EXPECT_DOUBLE_EQ(lines.value(0, QStringLiteral("customerpayamount")).toDouble(), 300);
    EXPECT_DOUBLE_EQ(lines.value(0, QStringLiteral("pastsettlementamount")).toDouble(), 900);
    const RowPacket head = print(8, 903, 0, batch, "");
    ASSERT_EQ(head.rows.size(), 1);
    EXPECT_DOUBLE_EQ(head.value(0, QStringLiteral("customerpayamount")).toDouble(), 300);
    EXPECT_EQ(head.value(0, QStringLiteral("invoiceno")).toString(), QStringLiteral("E1"));
    EXPECT_TRUE(print(4, 504, 1, batch, "").rows.isEmpty());

    // By order (the query desk): every record of the order, summed; the batch id read as
    // an order id names nothing.
    const RowPacket all = print(8, 903, 1, id, QStringLiteral("engineeringid"));
    EXPECT_EQ(column(all, "customerpayamount").size(), 2);
    const RowPacket order = print(8, 903, 0, id, QStringLiteral("engineeringid"));
    ASSERT_EQ(order.rows.size(), 1);
    EXPECT_EQ(order.value(0, QStringLiteral("engineeringid")).toLongLong(), id);
    EXPECT_DOUBLE_EQ(order.value(0, QStringLiteral("customerpayamount")).toDouble(), 900);
    EXPECT_EQ(order.value(0, QStringLiteral("linecount")).toLongLong(), 2);
    EXPECT_TRUE(print(8, 903, 1, id + 1000, QStringLiteral("engineeringid")).rows.isEmpty());
}

// An engineering order's own sheet reads its settlement records and the order at one
// moment. Another clerk settles a third period of 100 once the records are read (on
// PostgreSQL while the sheet, its reading of the records begun, waits for them, which he
// holds): the sheet answers the order as it stood with its two records, not the order's
// 1000 settled over records of 900.
TEST_P(ServicePrintsTest, AnEngineeringOrdersSheetReadsItsRecordsAndTheOrderAtOneMoment)
{
    const qint64 id = order(2, 2, customer, "factamount = 1000");
    work(2, id, {}, "100");
    for (const char *pay : {"600", "300"}) {
        const Answer a =
            charge(2, 5,
                   {QStringLiteral("customerpayamount=customerpayamount+%1").arg(QString::fromLatin1(pay)),
                    QString::number(id),
                    QStringLiteral("null,'E1',1,'2026-01-02',0,%1,0,%2,1").arg(QString::fromLatin1(pay)).arg(id)});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    }
    const auto sheet = [&] {
        const RowPacket head = print(8, 903, 0, id, QStringLiteral("engineeringid"));
        return QStringLiteral("settled %1, records %2 of %3")
            .arg(head.value(0, QStringLiteral("pastsettlementamount")).toDouble())
            .arg(head.value(0, QStringLiteral("linecount")).toInt())
            .arg(head.value(0, QStringLiteral("customerpayamount")).toDouble())
            .toStdString();
    };
    ASSERT_EQ(sheet(), "settled 900, records 2 of 900");
    const std::string during = onemoment::readWhileAClerkCommits<std::string>(
        acc(), fx->app().databaseSettings(fx->accountDbName()),
        {.after = "ep_engineeringsettlement s", .table = "ep_engineeringsettlement"},
        [&](db::Connection &clerk) {
            // What the settlement of a period writes: its record and the order's running totals.
            clerk.exec("insert into ep_engineeringsettlement (engineeringid, chargetypeid, customerpayamount) "
                       "values (?, 1, 100)",
                       {id});
            clerk.exec("update ep_engineering set customerpayamount = 1000, pastsettlementamount = 1000 "
                       "where engineeringid = ?",
                       {id});
        },
        sheet);
    EXPECT_EQ(during, "settled 900, records 2 of 900");
    EXPECT_EQ(sheet(), "settled 1000, records 3 of 1000");
}

// AA_Update1 of the cancel reason as the order queries send it.
TEST_P(ServicePrintsTest, CancelReasonChangesOnlyItsTwoColumnsOfAnOrderThatHasOne)
{
    const qint64 second = acc().insert("insert into aa_cancel (name) values ('重复登记')", {}, "cancelid");
    const qint64 withReason = order(1, 3, customer, QStringLiteral("cancelid = %1, uncomment = '旧'").arg(reason));
    const qint64 without = order(1, 3, customer);
    const qint64 install = order(0, 2, customer, QStringLiteral("cancelid = %1").arg(reason));
    auto update = [&](const char *table, const char *key, qint64 id, const QString &set) {
        const QString self = QStringLiteral("%1=%2").arg(QString::fromLatin1(key)).arg(id);
        return call(AA_Update1,
                    {texts({QString::fromLatin1(table), set, self, QString::fromLatin1(key) + "<0", self, "0"}),
                     QVariant()});
    };
    auto reasonOf = [&](int kind, qint64 id) {
        const KindTable &t = kTables[kind];
        return acc()
            .query(QStringLiteral("select cancelid, uncomment, billstate from %1 where %2 = ?")
                       .arg(QString::fromLatin1(t.table), QString::fromLatin1(t.key)),
                   {id})
            .rows.value(0);
    };
    const qint64 repairOnly = operatorWith({"1500107"});
    const qint64 installOnly = operatorWith({"1000106"});
    // Under 2700202 an operator changes his own orders as salesman only.
    const qint64 ownOnly = operatorWith({"1500107", "2700202"});

    struct Case {
        const char *what;
        qint64 as;
        int kind;
        qint64 id;
        QString set;
        bool ok;
        QString message; // part of the refusal; empty: the default text
    } cases[] = {
        {"repair order", repairOnly, 1, withReason, QStringLiteral("uncomment='客户''s 原因',cancelid=%1").arg(second),
         true, ""},
        {"no reason yet", repairOnly, 1, without, QStringLiteral("uncomment='x',cancelid=%1").arg(second), false,
         "没有取消原因"},
        {"reason taken away", repairOnly, 1, withReason, "uncomment='x',cancelid=0", false, "取消原因不能为空"},
        {"no such reason", repairOnly, 1, withReason, "uncomment='x',cancelid=99999", false, "取消原因不能为空"},
        {"another column", repairOnly, 1, withReason, QStringLiteral("cancelid=%1,billstate=4").arg(reason), false, ""},
        {"remark wider than its column", repairOnly, 1, withReason,
         QStringLiteral("uncomment='%1',cancelid=%2").arg(QString(101, QChar(0x957F))).arg(second), false,
         "备注内容太长"},
        {"installation right only", installOnly, 1, withReason, QStringLiteral("cancelid=%1").arg(reason), false,
         kNoRightText},
        {"another's order", ownOnly, 1, withReason, QStringLiteral("uncomment='x',cancelid=%1").arg(second), false,
         "您无权操作该服务单！"},
        {"installation order", installOnly, 0, install, QStringLiteral("uncomment='装错',cancelid=%1").arg(second),
         true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(c.as);
        const QVariantList before = reasonOf(c.kind, c.id);
        const KindTable &t = kTables[c.kind];
        const int lines = logLines();
        const Answer a = update(t.table, t.key, c.id, c.set);
        EXPECT_EQ(a.status, c.ok ? S_OK_ : E_FAIL_);
        if (!c.ok) {
            EXPECT_EQ(reasonOf(c.kind, c.id), before);
            if (c.message.isEmpty())
                EXPECT_EQ(a.result.value(0), QStringLiteral("保存失败！"));
            else
                EXPECT_TRUE(a.result.value(0).contains(c.message)) << a.result.value(0).toStdString();
            // A write that no desk of his offers logs its one line, as does a missing right.
            EXPECT_EQ(logLines(), lines + (c.message.isEmpty() || c.message == kNoRightText ? 1 : 0))
                << "business refusals log nothing";
        }
    }
    actAs(1, true);
    const QVariantList changed = reasonOf(1, withReason);
    EXPECT_EQ(changed.value(0).toLongLong(), second);
    EXPECT_EQ(changed.value(1).toString(), QStringLiteral("客户's 原因"));
    EXPECT_EQ(changed.value(2).toInt(), 3) << "the state is not the update's";
    EXPECT_EQ(reasonOf(0, install).value(1).toString(), QStringLiteral("装错"));

    // One order per call, whatever the condition selects.
    const Answer many = call(AA_Update1, {texts({"rp_repair", QStringLiteral("cancelid=%1").arg(reason), "repairid>0",
                                                 "repairid<0", "repairid>0", "0"}),
                                          QVariant()});
    EXPECT_EQ(many.status, E_FAIL_);
    EXPECT_EQ(reasonOf(1, withReason).value(0).toLongLong(), second);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServicePrintsTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
