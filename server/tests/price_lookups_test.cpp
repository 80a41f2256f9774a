// SPDX-License-Identifier: GPL-3.0-or-later
// The price look-ups of the bill forms and the goods lists on both backends, as they
// answer operators of different standing: the cost prices of the goods and of their
// store rows (AA_GetPrice for the stock bills, the goods catalogue 43, the stock of a
// goods per store 37, the stock by store 116, the goods labels, a sale bill's rows 60,
// a head product's components 104, the rows of transfers 73 (and their print), of
// requisitions 135, of cost adjustments 111 and of in/out bills 71 (and their print), and the
// outside cost of a work order's parts 82 (and the construction slip's)) are withheld from a
// non-administrator under 2702602, and a customer's last sale, order and work-order prices and a provider's last
// purchase prices come only from the bills the operator's own lists show him.
#include "common/protocol.h"
#include "server/core/servicerules.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class PriceLookups : public MethodTest {
protected:
    void prepare() override
    {
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        provider = acc().insert("insert into aa_company (name, provider) values ('供应商甲', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        goods = acc().insert("insert into aa_goods (tablecode, name, costprice, costprice2, goodstock, sprice) "
                             "values ('K1', '空调', 80, 90, 5, 300)",
                             {}, "goodsid");
        acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice, startcost) values (?, ?, 5, 80, 70)",
                   {goods, store});
        east = acc().insert("insert into aa_department (name) values ('东区')", {}, "departmentid");
        west = acc().insert("insert into aa_department (name) values ('西区')", {}, "departmentid");
    }

    // An audited sale-out bill of the customer's, with one row of the goods.
    void sale(qint64 salesman, qint64 department, const char *date, double oldprice, double newprice)
    {
        const qint64 id = acc().insert("insert into ss_sale (billcode, billdate, billtype, billstate, customerid, "
                                       "departmentid, salesmanid) values ('XS', ?, 0, 1, ?, ?, ?)",
                                       {QString::fromLatin1(date), customer, department, salesman}, "saleid");
        acc().exec(
            "insert into ss_saledetail (saleid, goodsid, qty, oldprice, disc, newprice) values (?, ?, 1, ?, ?, ?)",
            {id, goods, oldprice, newprice / oldprice, newprice});
    }
    // An audited sales order of the customer's, with one row of the goods.
    void order(qint64 salesman, qint64 department, const char *date, double oldprice)
    {
        const qint64 id = acc().insert("insert into ss_order (billcode, billdate, billstate, customerid, "
                                       "departmentid, salesmanid) values ('DD', ?, 1, ?, ?, ?)",
                                       {QString::fromLatin1(date), customer, department, salesman}, "orderid");
        acc().exec(
            "insert into ss_orderdetail (orderid, goodsid, qty, oldprice, disc, newprice) values (?, ?, 1, ?, 1, ?)",
            {id, goods, oldprice, oldprice});
    }
    // A work order of the customer's (an installation, else a repair order of his, of
    // the salesman and department) with one out-of-warranty line of the goods.
    qint64 workOrder(bool installation, qint64 salesman, qint64 department, const char *date, double oldprice)
    {
        const QString date_ = QString::fromLatin1(date);
        const qint64 order = installation
                                 ? acc().insert("insert into is_install (billcode, billdate, customerid, departmentid, "
                                                "salesmanid) values ('AZ', ?, ?, ?, ?)",
                                                {date_, customer, department, salesman}, "installid")
                                 : acc().insert("insert into rp_repair (billcode, billdate, customerid, departmentid, "
                                                "salesmanid) values ('WX', ?, ?, ?, ?)",
                                                {date_, customer, department, salesman}, "repairid");
        const qint64 work = acc().insert("insert into aa_workdetail (billcode, billdate, billtype, billstate, "
                                         "referbillid) values ('PG', ?, ?, 0, ?)",
                                         {date_, installation ? 0 : 1, order}, "workdetailid");
        acc().exec("insert into aa_goodsdetail (workdetailid, goodsid, qty, oldprice, disc, newprice, chargeflag) "
                   "values (?, ?, 1, ?, 1, ?, 0)",
                   {work, goods, oldprice, oldprice});
        return work;
    }
    // An audited purchase order and an audited receipt of the provider's, with one row
    // of the goods each.
    void purchases(qint64 salesman, qint64 department, const char *date, double ordered, double received)
    {
        const QString date_ = QString::fromLatin1(date);
        const qint64 o = acc().insert("insert into pp_order (billcode, billdate, billstate, providerid, "
                                      "departmentid, salesmanid) values ('CD', ?, 1, ?, ?, ?)",
                                      {date_, provider, department, salesman}, "orderid");
        acc().exec(
            "insert into pp_orderdetail (orderid, goodsid, qty, oldprice, disc, newprice) values (?, ?, 1, ?, 1, ?)",
            {o, goods, ordered, ordered});
        const qint64 r = acc().insert("insert into pp_purchase (billcode, billdate, billtype, billstate, providerid, "
                                      "departmentid, salesmanid) values ('CG', ?, 0, 1, ?, ?, ?)",
                                      {date_, provider, department, salesman}, "purchaseid");
        acc().exec("insert into pp_purchasedetail (purchaseid, goodsid, qty, oldprice, disc, newprice) "
                   "values (?, ?, 1, ?, 1, ?)",
                   {r, goods, received, received});
    }
    qint64 staffIn(qint64 department, const QStringList &codes)
    {
        const qint64 staff = operatorWith(codes);
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {staff, department});
        return staff;
    }

    // The rows of AA_GetPrice mode (0 the price chooser, 1 the goods-price look-up) for
    // bill kind kind, as the acting operator receives them; partner 0 the customer.
    RowPacket lookUp(int mode, int kind, int column = 0, qint64 partner = 0)
    {
        const Answer a =
            call(AA_GetPrice,
                 {texts({QString::number(mode), "0", QString::number(kind), QString::number(column),
                         QString::number(goods), QString::number(partner ? partner : customer), "57", ""})},
                 -1);
        EXPECT_EQ(a.status, S_OK_) << log().toStdString();
        return a.status == S_OK_ ? fx->session().queryClt : RowPacket();
    }
    Answer list(int number, const QString &condition)
    {
        return call(AA_Query, {texts({"0", "0", QString::number(number), "1", condition}), QVariant()});
    }
    Answer labels(const QString &condition)
    {
        return call(PR_Print, {texts({"7", "801", "0", "0", condition, "1"})}, kNoResult);
    }
    // The price chooser's 最近历史价, or -1 when it has none.
    double lastInChooser()
    {
        const RowPacket rows = lookUp(0, 3);
        for (int r = 0; r < rows.rows.size(); ++r)
            if (rows.value(r, "name").toString() == QStringLiteral("最近历史价"))
                return rows.value(r, "price").toDouble();
        return -1;
    }
    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 customer = 0, provider = 0, store = 0, goods = 0, east = 0, west = 0;
};

// Every look-up that answers a cost: what it reads and the cost it holds for the goods.
TEST_P(PriceLookups, CostPricesAreWithheldUnder2702602ExceptFromAdministrators)
{
    struct LookUp {
        const char *what;
        std::function<RowPacket()> rows;
        QStringList costs; // the columns holding a cost, null when withheld
        const char *kept;  // a column that stays whoever asks
    };
    const QString one = QStringLiteral(" a.goodsid=%1").arg(goods);
    sale(1, east, "2024-06-01", 300, 300);
    acc().exec("update ss_saledetail set costprice = 80 where goodsid = ?", {goods});
    const qint64 head =
        acc().insert("insert into aa_goods (tablecode, name, dismounting) values ('T1', '套机', 1)", {}, "goodsid");
    acc().exec("insert into aa_dismountingconfig (goodsid, goodsid2, qty) values (?, ?, 1)", {head, goods});
    // An audited transfer, requisition and cost adjustment of the goods, at the prices
    // their audits wrote from the ledger.
    const qint64 transfer = acc().insert("insert into st_allot (billcode, billdate, billtype, billstate, outstoreid, "
                                         "instoreid) values ('DB', '2024-06-01', 0, 1, ?, ?)",
                                         {store, store}, "allotid");
    acc().exec("insert into st_allotdetail (allotid, goodsid, qty, price, goodsamount) values (?, ?, 1, 80, 80)",
               {transfer, goods});
    const qint64 draw = acc().insert("insert into st_draw (billcode, billdate, billtype, billstate, outstoreid) "
                                     "values ('LY', '2024-06-01', 0, 1, ?)",
                                     {store}, "drawid");
    acc().exec("insert into st_drawdetail (drawid, goodsid, qty, price, goodsamount) values (?, ?, 1, 80, 80)",
               {draw, goods});
    const qint64 adjust = acc().insert(
        "insert into st_adjust (billcode, billdate, billstate) values ('TJ', '2024-06-01', 1)", {}, "adjustid");
    acc().exec("insert into st_adjustdetail (adjustid, goodsid, accqty, oldprice, disc, newprice, plamount) "
               "values (?, ?, 5, 80, 1.1, 88, 40)",
               {adjust, goods});
    // An audited out bill, whose audit wrote the store's cost into its row.
    const qint64 out = acc().insert("insert into st_inout (billcode, billdate, billtype, billstate) "
                                    "values ('CK', '2024-06-01', 1, 1)",
                                    {}, "inoutid");
    acc().exec("insert into st_inoutdetail (inoutid, goodsid, storeid, qty, price, goodsamount) "
               "values (?, ?, ?, 1, 80, 80)",
               {out, goods, store});
    // A part bought outside at 80 on an engineering work order.
    const qint64 project =
        acc().insert("insert into ep_engineering (billcode, billdate, billstate) values ('GC', '2024-06-01', 2)", {},
                     "engineeringid");
    const qint64 work = acc().insert("insert into aa_workdetail (billcode, billdate, billtype, billstate, referbillid) "
                                     "values ('PG', '2024-06-01', 2, 0, ?)",
                                     {project}, "workdetailid");
    acc().exec("insert into aa_goodsdetail (workdetailid, goodsid, storeid, qty, newprice, amount, costprice, outbuy) "
               "values (?, ?, ?, 1, 100, 100, 80, 1)",
               {work, goods, store});
    const auto listed = [&](int number, const QString &condition) {
        return [=, this] {
            const Answer a = list(number, condition);
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
            return fx->session().queryClt;
        };
    };
    const auto printed = [&](const char *kind, const char *report, const char *dataSet, qint64 bill) {
        return [=, this] {
            const Answer a =
                call(PR_Print, {texts({kind, report, dataSet, QString::number(bill), "", "1", ""})}, kNoResult);
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
            return fx->session().queryClt;
        };
    };
    const LookUp lookUps[] = {
        {"AA_GetPrice for a stock bill", [&] { return lookUp(1, 6); }, {"price"}, "goodsid"},
        {"AA_GetPrice for a stocktaking", [&] { return lookUp(1, 9); }, {"price"}, "goodsid"},
        {"the goods catalogue (43)", listed(43, one), {"costprice", "costprice2", "by_total"}, "goodstock"},
        {"the stock of a goods per store (37)", listed(37, one), {"costprice", "startcost"}, "stock"},
        {"the sale bill's rows (60)", listed(60, one), {"costprice"}, "newprice"},
        {"the components of a head product (104)",
         listed(104, QStringLiteral(" a.goodsid=%1").arg(head)),
         {"by_costprice"},
         "qty"},
        {"the transfer rows (73)", listed(73, one), {"price", "goodsamount"}, "qty"},
        {"the transfer's print (302)",
         [&] {
             const Answer a =
                 call(PR_Print, {texts({"2", "302", "1", QString::number(transfer), "", "1", ""})}, kNoResult);
             EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
             return fx->session().queryClt;
         },
         {"price", "goodsamount"},
         "qty"},
        {"the requisition rows (135)", listed(135, one), {"price", "goodsamount"}, "qty"},
        {"the in/out bill rows (71)",
         listed(71, QStringLiteral(" a.inoutid=%1").arg(out)),
         {"price", "goodsamount"},
         "qty"},
        {"the out bill's print (301)", printed("2", "301", "1", out), {"price", "goodsamount"}, "qty"},
        {"a work order's parts (82)",
         listed(82, QStringLiteral(" a.workdetailid=%1").arg(work)),
         {"costprice"},
         "newprice"},
        {"the parts of a construction slip (901)", printed("8", "901", "2", work), {"costprice"}, "newprice"},
        {"the cost adjustment rows (111)", listed(111, one), {"oldprice", "plamount"}, "newprice"},
        {"the stock by store (116)",
         listed(116, one),
         {"costprice", "startcost", "by_goodscostprice", "by_total"},
         "stock"},
    };
    struct Viewer {
        const char *who;
        QStringList codes;
        bool administrator;
        bool withheld;
    };
    const QString slip = vendrel::server::servicerules::printRights(8, 901).value(0);
    const Viewer viewers[] = {
        {"restricted", {"2702602", "2200206", "2200706", "2200606", slip}, false, true},
        {"not restricted", {"2200206", "2200706", "2200606", slip}, false, false},
        {"administrator", {"2702602"}, true, false},
    };
    for (const Viewer &v : viewers) {
        actAs(operatorWith(v.codes), v.administrator);
        for (const LookUp &l : lookUps) {
            SCOPED_TRACE(std::string(v.who) + ": " + l.what);
            const RowPacket rows = l.rows();
            ASSERT_EQ(rows.rows.size(), 1);
            EXPECT_FALSE(rows.value(0, l.kept).isNull());
            for (const QString &c : l.costs) {
                SCOPED_TRACE(c.toStdString());
                ASSERT_GE(rows.fieldIndex(c), 0);
                if (v.withheld)
                    EXPECT_TRUE(rows.value(0, c).isNull()) << rows.value(0, c).toString().toStdString();
                else
                    EXPECT_GT(rows.value(0, c).toDouble(), 0);
            }
        }
        // The goods labels carry no cost at all, for any viewer.
        SCOPED_TRACE(std::string(v.who) + ": the goods labels");
        const Answer a = labels(one);
        EXPECT_EQ(a.status, S_OK_) << log().toStdString();
        const RowPacket rows = fx->session().queryClt;
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_FALSE(rows.value(0, QStringLiteral("tablecode")).isNull());
        for (const char *c : {"costprice", "costprice2", "by_total"})
            EXPECT_LT(rows.fieldIndex(QString::fromLatin1(c)), 0) << c;
    }
    actAs(1, true);
}

// A condition on a withheld cost would tell its value by the rows it selects.
TEST_P(PriceLookups, ARestrictedOperatorsConditionMayNotNameACost)
{
    actAs(operatorWith({"2702602", "2200206"}));
    const struct {
        const char *what;
        std::function<Answer()> ask;
    } probes[] = {
        {"43 on the cost", [&] { return list(43, " a.costprice > 50"); }},
        {"43 on the out-of-warranty cost", [&] { return list(43, " a.costprice2 between 50 and 100"); }},
        {"116 on the store's cost", [&] { return list(116, " a.costprice > 50"); }},
        {"116 on the opening cost", [&] { return list(116, " a.startcost > 50"); }},
        {"37 on the store's cost", [&] { return list(37, " a.costprice > 50"); }},
        {"37 on the opening cost", [&] { return list(37, " a.startcost > 50"); }},
        {"labels on the cost", [&] { return labels(" a.costprice > 50"); }},
        {"73 on the transfer price", [&] { return list(73, " a.price > 50"); }},
        {"73 on the transfer amount", [&] { return list(73, " a.goodsamount > 50"); }},
        {"135 on the requisition price", [&] { return list(135, " a.price > 50"); }},
        {"71 on the in/out price", [&] { return list(71, " a.price > 50"); }},
        {"71 on the in/out amount", [&] { return list(71, " a.goodsamount > 50"); }},
        {"82 on an outside purchase's cost", [&] { return list(82, " a.costprice > 50"); }},
        {"111 on the cost before", [&] { return list(111, " a.oldprice > 50"); }},
        {"111 on the profit or loss", [&] { return list(111, " a.plamount > 0"); }},
    };
    for (const auto &p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_NE(p.ask().status, S_OK_);
    }
    EXPECT_EQ(list(43, " a.sprice > 50").status, S_OK_) << "the other prices stay open to him";
    EXPECT_EQ(list(111, " a.newprice > 50").status, S_OK_) << "the new cost is his own figure";
    actAs(1, true);
}

// Nor may a write's condition name a withheld cost, over its own table or in a subquery:
// the rows it changed, deleted or found a duplicate in would tell the cost as well. Such
// a write fails as such a list does, nothing written and one error-log line; the same
// write without the cost in its condition, or by one who reads the cost, goes through.
TEST_P(PriceLookups, ARestrictedOperatorsWriteMayNotNameACostInItsCondition)
{
    const qint64 row = count("select partstoreid from aa_partstore where goodsid=?", {goods});
    const qint64 part =
        acc().insert("insert into aa_goods (tablecode, name, costprice) values ('P1', '配件', 60)", {}, "goodsid");
    const struct {
        const char *what;
        std::function<Answer(bool namesCost)> write;
        std::function<bool()> written;
        std::function<void()> undo;
    } writes[] = {
        {"update of the goods on its cost",
         [&](bool cost) {
             return simple(AA_Update1,
                           {"aa_goods", "sprice=310", "", "",
                            QStringLiteral("goodsid=%1%2").arg(goods).arg(cost ? " and costprice>50" : ""), "0"});
         },
         [&] { return count("select sprice from aa_goods where goodsid=?", {goods}) == 310; },
         [&] { acc().exec("update aa_goods set sprice=300 where goodsid=?", {goods}); }},
        {"update of the goods on its out-of-warranty cost",
         [&](bool cost) {
             return simple(
                 AA_Update1,
                 {"aa_goods", "sprice=310", "", "",
                  QStringLiteral("goodsid=%1%2").arg(goods).arg(cost ? " and costprice2 between 50 and 100" : ""),
                  "0"});
         },
         [&] { return count("select sprice from aa_goods where goodsid=?", {goods}) == 310; },
         [&] { acc().exec("update aa_goods set sprice=300 where goodsid=?", {goods}); }},
        {"update of a store row on its opening cost",
         [&](bool cost) {
             return simple(AA_Update1,
                           {"aa_partstore", "maxstock=7", "", "",
                            QStringLiteral("partstoreid=%1%2").arg(row).arg(cost ? " and startcost>50" : ""), "0"});
         },
         [&] { return count("select maxstock from aa_partstore where partstoreid=?", {row}) == 7; },
         [&] { acc().exec("update aa_partstore set maxstock=0 where partstoreid=?", {row}); }},
        {"update of a store row on the cost in a subquery",
         [&](bool cost) {
             return simple(AA_Update1, {"aa_partstore", "maxstock=7", "", "",
                                        QStringLiteral("partstoreid=%1 and goodsid in (select goodsid from aa_goods "
                                                       "where %2)")
                                            .arg(row)
                                            .arg(cost ? "costprice>50" : "sprice>50"),
                                        "0"});
         },
         [&] { return count("select maxstock from aa_partstore where partstoreid=?", {row}) == 7; },
         [&] { acc().exec("update aa_partstore set maxstock=0 where partstoreid=?", {row}); }},
        {"delete of a goods on its cost",
         [&](bool cost) {
             return simple(AA_Delete1,
                           {"aa_goods", QStringLiteral("goodsid=%1%2").arg(part).arg(cost ? " and costprice>50" : "")});
         },
         [&] { return count("select count(*) from aa_goods where goodsid=?", {part}) == 0; },
         [&] {
             if (count("select count(*) from aa_goods where goodsid=?", {part}) == 0)
                 acc().exec("insert into aa_goods (goodsid, tablecode, name, costprice) values (?, 'P1', '配件', 60)",
                            {part});
         }},
        {"duplicate condition on the cost",
         [&](bool cost) {
             return simple(AA_Insert1, {"aa_dismountingconfig", "goodsid,goodsid2,qty",
                                        QStringLiteral("%1,%2,1").arg(goods).arg(part),
                                        QStringLiteral("goodsid2 in (select goodsid from aa_goods where %1)")
                                            .arg(cost ? "costprice>100" : "sprice>1000"),
                                        "配件", "dismountingconfigid"});
         },
         [&] { return count("select count(*) from aa_dismountingconfig") == 1; },
         [&] { acc().exec("delete from aa_dismountingconfig"); }},
    };
    const QStringList rights{"2200204", "2200205"};
    const struct {
        const char *who;
        QStringList codes;
        bool administrator;
        bool refused;
    } writers[] = {
        {"restricted", QStringList{"2702602"} + rights, false, true},
        {"not restricted", rights, false, false},
        {"administrator", {"2702602"}, true, false},
    };
    for (const auto &w : writers) {
        actAs(operatorWith(w.codes), w.administrator);
        for (const auto &c : writes)
            for (const bool namesCost : {true, false}) {
                SCOPED_TRACE(std::string(w.who) + ": " + c.what + (namesCost ? ", naming the cost" : ""));
                const int before = logLines();
                const Answer a = c.write(namesCost);
                if (w.refused && namesCost) {
                    EXPECT_EQ(a.status, E_FAIL_);
                    EXPECT_FALSE(c.written());
                    EXPECT_EQ(logLines(), before + 1);
                } else {
                    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
                    EXPECT_TRUE(c.written());
                    EXPECT_EQ(logLines(), before);
                }
                c.undo();
            }
    }
    actAs(1, true);
}

// Nor may a write's values read a withheld cost: a SET list that copies it, as it is
// or worked into an expression, into a column he reads ("maxstock=startcost") would
// tell him the cost as well. Such a write fails as the condition naming it does,
// nothing written and one error-log line, by AA_Update1 (the goods' price formulas too),
// the multi-table save and a bill's row change; the same write of a literal, or by one
// who reads the cost, goes through. A value list and a SET list hold no subquery and an
// insert's values no column at all, whoever writes.
TEST_P(PriceLookups, ARestrictedOperatorsWriteMayNotReadACostIntoItsValues)
{
    const qint64 row = count("select partstoreid from aa_partstore where goodsid=?", {goods});
    const qint64 part =
        acc().insert("insert into aa_goods (tablecode, name, costprice) values ('P1', '配件', 60)", {}, "goodsid");
    // An open requisition from the store to a staff member's.
    const qint64 staffStore =
        acc().insert("insert into aa_store (name, typeflag, companyflag) values ('员工仓', 0, 1)", {}, "storeid");
    const qint64 fitter = acc().insert("insert into aa_staff (tablecode, name) values ('S1', '张工')", {}, "staffid");
    const qint64 draw = acc().insert("insert into st_draw (billcode, billdate, billtype, billstate, outstoreid, "
                                     "instoreid, salesmanid) values ('LY', '2024-06-01', 0, 0, ?, ?, ?)",
                                     {store, staffStore, fitter}, "drawid");
    const qint64 drawRow = acc().insert("insert into st_drawdetail (drawid, goodsid, qty, price, goodsamount) "
                                        "values (?, ?, 1, 80, 80)",
                                        {draw, goods}, "drawdetailid");
    const auto storeRow = [&](const QString &set) {
        return simple(AA_Update1, {"aa_partstore", set, "", "", QStringLiteral("partstoreid=%1").arg(row), "0"});
    };
    const auto maxstock = [&] { return count("select maxstock from aa_partstore where partstoreid=?", {row}); };
    const auto noMaxstock = [&] { acc().exec("update aa_partstore set maxstock=0 where partstoreid=?", {row}); };
    // The goods editor's save of the goods with a changed store row.
    const auto multiTable = [&](const QString &set) {
        return call(AA_MutliTB,
                    {1, 0, texts({"", "", "", "", "", ""}), QVariant(), texts({"0", "0", "1"}), texts(QStringList(8)),
                     texts({"aa_goods", "", "", "", "", "goodsid", QString::number(goods), ""}), 1,
                     texts({"aa_partstore"}), texts({"0"}), texts({}), texts({"1"}),
                     texts({set, QStringLiteral("partstoreid=%1").arg(row), "partstoreid<0",
                            QStringLiteral("partstoreid=%1").arg(row)}),
                     texts({"0"}), texts({}), QVariant()},
                    15);
    };
    const struct {
        const char *what;
        std::function<Answer(bool readsCost)> write;
        std::function<bool()> written;
        std::function<void()> undo;
        bool anyone = false; // the value reading the cost is refused whoever writes it
    } writes[] = {
        {"a store row's maximum from its opening cost",
         [&](bool cost) { return storeRow(cost ? "maxstock=startcost" : "maxstock=70"); },
         [&] { return maxstock() == 70; }, noMaxstock},
        {"a store row's maximum from its cost in an expression",
         [&](bool cost) {
             return storeRow(cost ? "maxstock=isnull(costprice,0)*1+0" : "maxstock=isnull(minstock,0)+80");
         },
         [&] { return maxstock() == 80; }, noMaxstock},
        {"a goods price by a formula on its cost",
         [&](bool cost) {
             return simple(AA_Update1, {"aa_goods", cost ? "sprice=isnull(costprice,0)*1" : "sprice=80", "", "",
                                        QStringLiteral("goodsid=%1").arg(goods), "0"});
         },
         [&] { return count("select sprice from aa_goods where goodsid=?", {goods}) == 80; },
         [&] { acc().exec("update aa_goods set sprice=300 where goodsid=?", {goods}); }},
        {"the multi-table save of a store row from its opening cost",
         [&](bool cost) { return multiTable(cost ? "maxstock=startcost" : "maxstock=70"); },
         [&] { return maxstock() == 70; }, noMaxstock},
        {"a requisition row's remark from its cost",
         [&](bool cost) {
             return call(AA_EditBill,
                         {texts({"2", "8", "2", QString::number(draw), "drawid", "", "", "0", "1", "0", "57", "0", ""}),
                          texts({QString()}),
                          texts({cost ? "remark=convert(varchar(20), price)" : "remark='80'", "", "",
                                 QStringLiteral("drawdetailid=%1").arg(drawRow), QString()}),
                          texts({QString()}), QVariant()},
                         4);
         },
         [&] {
             const QString remark =
                 acc().scalar("select remark from st_drawdetail where drawdetailid=?", {drawRow}).toString();
             return remark.startsWith(QLatin1String("80"));
         },
         // (An open requisition's save takes its rows' cost afresh: none here.)
         [&] { acc().exec("update st_drawdetail set remark=null, price=80 where drawdetailid=?", {drawRow}); }},
        {"a store row's maximum from the cost in a subquery",
         [&](bool cost) { return storeRow(cost ? "maxstock=(select max(costprice) from aa_goods)" : "maxstock=80"); },
         [&] { return maxstock() == 80; }, noMaxstock, true},
        {"a new part row valued by the cost",
         [&](bool cost) {
             return simple(AA_Insert1, {"aa_dismountingconfig", "goodsid,goodsid2,qty",
                                        QStringLiteral("%1,%2,%3").arg(goods).arg(part).arg(cost ? "costprice" : "80"),
                                        "", "配件", "dismountingconfigid"});
         },
         [&] { return count("select qty from aa_dismountingconfig") == 80; },
         [&] { acc().exec("delete from aa_dismountingconfig"); }, true},
    };
    const QStringList rights{"2200204", "2200205", "2202104"};
    const struct {
        const char *who;
        QStringList codes;
        bool administrator;
        bool refused;
    } writers[] = {
        {"restricted", QStringList{"2702602"} + rights, false, true},
        {"not restricted", rights, false, false},
        {"administrator", {"2702602"}, true, false},
    };
    for (const auto &w : writers) {
        actAs(operatorWith(w.codes), w.administrator);
        for (const auto &c : writes)
            for (const bool readsCost : {true, false}) {
                SCOPED_TRACE(std::string(w.who) + ": " + c.what + (readsCost ? ", reading the cost" : ""));
                const int before = logLines();
                const Answer a = c.write(readsCost);
                if (readsCost && (w.refused || c.anyone)) {
                    EXPECT_EQ(a.status, E_FAIL_);
                    EXPECT_FALSE(c.written());
                    EXPECT_EQ(logLines(), before + 1) << log().toStdString();
                } else {
                    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
                    EXPECT_TRUE(c.written());
                    EXPECT_EQ(logLines(), before);
                }
                c.undo();
            }
    }
    // A price rule on the cost is only kept by its save, not applied: he stores one.
    actAs(operatorWith({"2702602", "2200307"}));
    const Answer rule =
        simple(AA_Insert1, {"aa_goodsadjustconfig", "selectflag,pricename1,pricename2,separator,price,formula",
                            "0,'参考售价','成本单价','*',1.2,'sprice=isnull(costprice,0)*1.2'", "pricename1='参考售价'",
                            "需调价的价格", "goodsadjustconfigid"});
    EXPECT_EQ(rule.status, S_OK_) << rule.result.value(0).toStdString() << log().toStdString();
    actAs(1, true);
}

// The customer's last sale (the history price of the sale forms and the chooser's
// 最近历史价), last sales-order price and last work-order price, and the provider's last
// purchase-order and receipt prices (the look-up and the picker's newest row): the newest
// bill his lists show him. A work-order line without one takes the goods' catalogue
// price (300) at the customer's discount.
TEST_P(PriceLookups, ACustomersLastPricesComeFromTheBillsTheOperatorsListsShow)
{
    const qint64 mine = operatorWith({"2700202"});
    const qint64 other = operatorWith({});
    sale(mine, east, "2024-06-01", 250, 250);
    sale(other, west, "2024-06-02", 300, 270);
    order(mine, east, "2024-06-01", 240);
    order(other, west, "2024-06-02", 310);
    const qint64 myWork = workOrder(false, mine, east, "2024-06-01", 260);
    workOrder(true, other, west, "2024-06-02", 280);
    purchases(mine, east, "2024-06-01", 200, 205);
    purchases(other, west, "2024-06-02", 210, 215);
    const qint64 technician = operatorWith({"2700302"});
    acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {myWork, technician});
    struct Case {
        const char *who;
        qint64 staff;
        bool administrator;
        double sale, order, work, purchaseOrder, receipt; // the last prices, -1 for none
    } cases[] = {
        {"administrator", 1, true, 300, 310, 280, 210, 215},
        {"unbound", operatorWith({}), false, 300, 310, 280, 210, 215},
        {"own business", mine, false, 250, 240, 260, 200, 205},
        {"own business without bills", operatorWith({"2700202"}), false, -1, -1, 300, -1, -1},
        {"east department", staffIn(east, {}), false, 250, 240, 260, 200, 205},
        {"west department", staffIn(west, {}), false, 300, 310, 280, 210, 215},
        {"technician of his work order only", technician, false, 300, 310, 260, 210, 215},
    };
    const auto price = [](const RowPacket &rows) {
        return rows.rows.isEmpty() ? -1 : rows.value(0, "price").toDouble();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        actAs(c.staff, c.administrator);
        EXPECT_DOUBLE_EQ(price(lookUp(1, 3)), c.sale);
        EXPECT_DOUBLE_EQ(lastInChooser(), c.sale);
        EXPECT_DOUBLE_EQ(price(lookUp(1, 2)), c.order);
        EXPECT_DOUBLE_EQ(price(lookUp(1, 4)), c.work) << "installation work order";
        EXPECT_DOUBLE_EQ(price(lookUp(1, 5)), c.work) << "repair work order";
        EXPECT_DOUBLE_EQ(price(lookUp(1, 0, 0, provider)), c.purchaseOrder);
        EXPECT_DOUBLE_EQ(price(lookUp(1, 1, 0, provider)), c.receipt);
        EXPECT_DOUBLE_EQ(price(lookUp(0, 0, 0, provider)), c.purchaseOrder) << "the picker's newest order row";
        EXPECT_DOUBLE_EQ(price(lookUp(0, 1, 0, provider)), c.receipt) << "the picker's newest receipt row";
    }
    actAs(1, true);
}

INSTANTIATE_TEST_SUITE_P(Backends, PriceLookups, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
