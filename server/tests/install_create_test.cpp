// SPDX-License-Identifier: GPL-3.0-or-later
// Installation registrations through the real methods on both backends: what a
// registration may write (columns, limits, ids), one transaction per call, automatic
// serial numbers, the orders a quoted bill row allows, and the order editor's columns.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <QDateTime>

#include <functional>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class InstallCreateTest : public MethodTest {
protected:
    void prepare() override
    {
        customer = acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        shop = acc().insert("insert into aa_company (name, shop) values ('商场甲', 1)", {}, "companyid");
        brand = acc().insert("insert into aa_brand (name) values ('品牌甲')", {}, "brandid");
        ASSERT_EQ(acc().insert("insert into aa_cancel (name) values ('原因')", {}, "cancelid"), 1);
        machine = acc().insert("insert into aa_goods (name, goodsflag) values ('空调', 1)", {}, "goodsid");
        seller =
            acc().insert("insert into aa_staff (tablecode, name, salesman) values ('Y1', '业务员', 1)", {}, "staffid");
        clerk = acc().insert("insert into aa_staff (tablecode, name) values ('Y2', '文员')", {}, "staffid");
        fx->clock().set(QDateTime(QDate(2026, 3, 10), QTime(15, 30)));
    }

    // One registration of the rows (each a column list and a value list).
    Answer create(const QList<QPair<QString, QString>> &rows)
    {
        QStringList columns, values;
        for (const auto &[c, v] : rows) {
            columns << c;
            values << v;
        }
        return call(ISRP_CreateBill,
                    {texts({"0", QString::number(rows.size()), "1"}), texts(columns), texts(values), QVariant()});
    }
    QPair<QString, QString> row(const QString &columns = {}, const QString &values = {})
    {
        return {QStringLiteral("customerid,billtype") + (columns.isEmpty() ? QString() : QLatin1Char(',') + columns),
                QString::number(customer) + QStringLiteral(",1") +
                    (values.isEmpty() ? QString() : QLatin1Char(',') + values)};
    }
    // A row to install of quantity qty (outinqty out) of a new audited sale-out bill;
    // `sale` and `row` name further columns of the bill and the row.
    qint64 saleRow(int qty, int out, const QString &sale = QString(), const QString &row = QString())
    {
        const qint64 bill =
            acc().insert("insert into ss_sale (billcode, customerid, billtype, billstate) values ('XS1', ?, 0, 1)",
                         {customer}, "saleid");
        if (!sale.isEmpty())
            acc().exec(QStringLiteral("update ss_sale set %1 where saleid = ?").arg(sale), {bill});
        const qint64 id =
            acc().insert("insert into ss_saledetail (saleid, goodsid, qty, outinqty, install) values (?, 1, ?, ?, 1)",
                         {bill, qty, out}, "saledetailid");
        if (!row.isEmpty())
            acc().exec(QStringLiteral("update ss_saledetail set %1 where saledetailid = ?").arg(row), {id});
        return id;
    }
    // A machine row of qty of a new finished 送货 order; `order` and `row` as above.
    qint64 deliveryRow(int qty, const QString &order = QString(), const QString &row = QString())
    {
        const qint64 bill =
            acc().insert("insert into ex_express (billcode, customerid, billtype, billstate) values ('PS1', ?, 0, 2)",
                         {customer}, "expressid");
        if (!order.isEmpty())
            acc().exec(QStringLiteral("update ex_express set %1 where expressid = ?").arg(order), {bill});
        const qint64 id = acc().insert("insert into ex_expressdetail (expressid, goodsid, qty) values (?, ?, ?)",
                                       {bill, machine, qty}, "expressdetailid");
        if (!row.isEmpty())
            acc().exec(QStringLiteral("update ex_expressdetail set %1 where expressdetailid = ?").arg(row), {id});
        return id;
    }
    // An audited installation contract from the 1st to the 31st of March 2026 (the
    // fixture's clock stands on the 10th) listing one machine; `set` as above.
    qint64 contract(const QString &set = QString())
    {
        const qint64 id = acc().insert(
            "insert into oa_draftcontract (billcode, customerid, billtype, billstate, "
            "startdate, enddate) values ('HT1', ?, 2, 1, ?, ?)",
            {customer, QDateTime(QDate(2026, 3, 1), QTime(0, 0)), QDateTime(QDate(2026, 3, 31), QTime(0, 0))},
            "draftcontractid");
        if (!set.isEmpty())
            acc().exec(QStringLiteral("update oa_draftcontract set %1 where draftcontractid = ?").arg(set), {id});
        acc().exec("insert into oa_draftcontractdetail (draftcontractid) values (?)", {id});
        return id;
    }

    qint64 customer = 0, shop = 0, brand = 0, machine = 0, seller = 0, clerk = 0;
};

TEST_P(InstallCreateTest, StoresTheRegistrationsColumnsTyped)
{
    const QString serial(60, QLatin1Char('S'));
    const Answer a =
        create({row("installmodeid,linkman,sn1,installcontent,brandid,timelimit,performancepoint,needvisit,"
                    "buydate,ordertime,remark",
                    QStringLiteral("null,'%1','%2','%3',%4,3.5,2,-1,'2026-03-01','2026-03-02 09:30:00',"
                                   "'a''b'")
                        .arg(QString(25, QChar(0x5F20)), serial, QString(250, QChar(0x88C5)))
                        .arg(brand))});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    const RowPacket r = acc().query("select linkman, sn1, installcontent, brandid, timelimit, performancepoint, "
                                    "needvisit, billstate, opid, billcode, remark, billtype from is_install");
    ASSERT_EQ(r.rows.size(), 1);
    const auto &v = r.rows.first();
    EXPECT_EQ(v[0].toString(), QString(25, QChar(0x5F20)));
    EXPECT_EQ(v[1].toString(), serial) << "serial numbers hold 100 bytes";
    EXPECT_EQ(v[2].toString().size(), 250) << "install content holds 500 bytes";
    EXPECT_EQ(v[3].toLongLong(), brand);
    EXPECT_DOUBLE_EQ(v[4].toDouble(), 3.5);
    EXPECT_DOUBLE_EQ(v[5].toDouble(), 2);
    EXPECT_EQ(v[6].toInt(), 1) << "the grid's -1 is stored as 1";
    EXPECT_EQ(v[7].toInt(), 0);
    EXPECT_EQ(v[8].toLongLong(), 1);
    EXPECT_FALSE(v[9].toString().isEmpty());
    EXPECT_EQ(v[10].toString(), QStringLiteral("a'b"));
    EXPECT_EQ(v[11].toInt(), 1);
    EXPECT_EQ(a.result.value(1), v[9].toString());
}

TEST_P(InstallCreateTest, RefusesWhatTheRegistrationNeverWrites)
{
    const struct Case {
        const char *what;
        QString columns, values, message;
    } cases[] = {
        {"a column outside the registration", "providerid", QString::number(1), "安装登记不能填写【providerid】！"},
        {"a server-kept column", "customertotalamount", "5", "该操作不能修改【customertotalamount】！"},
        {"26 Chinese characters of contact", "linkman", "'" + QString(26, QChar(0x5F20)) + "'", "联系人太长！"},
        {"an attachment of 101 bytes", "affix", "'" + QString(101, QLatin1Char('x')) + "'", "附件内容太长！"},
        {"a face of 51 bytes", "face", "'" + QString(51, QLatin1Char('x')) + "'", "机器外观太长！"},
        // A text longer than its column too is refused with its field's message.
        {"51 letters of contact", "linkman", "'" + QString(51, QLatin1Char('x')) + "'", "联系人太长！"},
        {"a serial number of 101 letters", "sn1", "'" + QString(101, QLatin1Char('x')) + "'", "序列号1太长！"},
        {"a remark of 501 letters", "remark", "'" + QString(501, QLatin1Char('x')) + "'", "备注太长！"},
        {"a negative time limit", "timelimit", "-1", "【时限】不能小于0！"},
        {"a negative performance point", "performancepoint", "-0.5", "【业绩点】不能小于0！"},
        {"a time limit that rounds beyond its column", "timelimit", "99999999999999.99995",
         "输入的数值太大，请重新输入！"},
        {"an installation class beyond 免费", "billtype", "3", "安装类别不正确！"},
        {"a mode that does not exist", "installmodeid", "9999", "【安装方式】所选的记录不存在，请刷新后重试！"},
        {"a customer that does not exist", "customerid", "9999", "【客户名称】所选的记录不存在，请刷新后重试！"},
        // 客户名称 is a company the customer box offers: a customer (or the walk-in customer).
        {"a company that is no customer", "customerid", QString::number(shop),
         "【客户名称】所选的记录不存在，请刷新后重试！"},
        {"a source that does not exist", "sourceid", "9999", "【单据来源】所选的记录不存在，请刷新后重试！"},
        {"a priority that does not exist", "priorityid", "9999", "【优先级】所选的记录不存在，请刷新后重试！"},
        {"a department that does not exist", "departmentid", "9999", "【业务部门】所选的记录不存在，请刷新后重试！"},
        {"a salesman who does not exist", "salesmanid", "9999", "【业务员】所选的记录不存在，请刷新后重试！"},
        // 业务员 is one the salesman box offers: a member in use with the salesman flag.
        {"a clerk without the salesman flag", "salesmanid", QString::number(clerk), "该业务员不存在，请重新选择！"},
        {"a brand that does not exist", "brandid", "9999", "【机器品牌】所选的记录不存在，请刷新后重试！"},
        {"a machine type that does not exist", "repairtypeid", "9999", "【机器类别】所选的记录不存在，请刷新后重试！"},
        {"a model that does not exist", "repairmodalid", "9999", "【机器型号】所选的记录不存在，请刷新后重试！"},
        {"a shop that does not exist", "shopid", "9999", "【购买商场】所选的记录不存在，请刷新后重试！"},
        // 购买商场 is a company the box offers: a shop.
        {"a company that is no shop", "shopid", QString::number(customer),
         "【购买商场】所选的记录不存在，请刷新后重试！"},
        {"a source kind without its row", "referbilltype", "1", "引用单据不正确！"},
        {"a source row without its kind", "referbillid", "7", "引用单据不正确！"},
        {"an unknown source kind", "referbilltype,referbillid", "2,7", "引用单据不正确！"},
        {"a delivery row that does not exist", "referbilltype,referbillid", "4,7",
         "引用的单据明细不存在，请刷新后重试！"},
        {"a sale row that does not exist", "referbilltype,referbillid", "1,7", "引用的单据明细不存在，请刷新后重试！"},
    };
    const int lines = logLines();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto r = row();
        if (c.columns == QLatin1String("billtype"))
            r = {QStringLiteral("customerid,billtype"), QString::number(customer) + QLatin1Char(',') + c.values};
        else if (c.columns == QLatin1String("customerid"))
            r = {QStringLiteral("customerid,billtype"), c.values + QStringLiteral(",1")};
        else
            r = row(c.columns, c.values);
        const Answer a = create({row(), r});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.message);
    }
    // The walk-in customer and a shop are taken.
    Answer made = create({{QStringLiteral("customerid,billtype,shopid"), QStringLiteral("1,0,%1").arg(shop)}});
    EXPECT_EQ(made.status, S_OK_) << made.result.value(0).toStdString();
    acc().exec("delete from is_install");
    // Without a customer nothing is made either.
    Answer a = call(ISRP_CreateBill, {texts({"0", "1", "1"}), texts({"billtype"}), texts({"0"}), QVariant()});
    EXPECT_EQ(a.result.value(0), QStringLiteral("客户名称不能为空，请重新选择！"));
    // Nor without the registration right.
    actAs(operatorWith({"1000103"}));
    a = create({row()});
    actAs(1, true);
    EXPECT_EQ(a.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
    EXPECT_EQ(count("select count(*) from is_install"), 0);
    EXPECT_EQ(logLines(), lines) << "a refusal writes no error-log line";
}

// An order names its bill row and its records by their keys: a number with a fraction
// names none of them (SQLite would keep 7.4 as it came, an order of no row, counted
// against none) and is refused, nothing written, on both backends alike.
TEST_P(InstallCreateTest, AReferenceWithAFractionNamesNoRow)
{
    acc().exec("update xt_accountset set installrefersale = 1");
    const qint64 sale = saleRow(1, 1);
    const struct {
        const char *what;
        QString columns, values, message;
    } cases[] = {
        {"a sale row's key with a fraction", "referbilltype,referbillid", QStringLiteral("1,%1.4").arg(sale),
         "引用单据不正确！"},
        {"a source kind with a fraction", "referbilltype,referbillid", QStringLiteral("1.4,%1").arg(sale),
         "引用单据不正确！"},
        {"a brand's key with a fraction", "brandid", QStringLiteral("%1.4").arg(brand),
         "【机器品牌】所选的记录不存在，请刷新后重试！"},
        {"a shop's key with a fraction", "shopid", QStringLiteral("%1.2").arg(shop),
         "【购买商场】所选的记录不存在，请刷新后重试！"},
    };
    const int lines = logLines();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 2; ++round) {
            const Answer a = create({row(c.columns, c.values)});
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), c.message);
        }
        EXPECT_EQ(count("select count(*) from is_install"), 0);
    }
    const Answer a = create({{QStringLiteral("customerid,billtype"), QStringLiteral("%1.3,1").arg(customer)}});
    EXPECT_EQ(a.result.value(0), QStringLiteral("【客户名称】所选的记录不存在，请刷新后重试！"));
    // A whole number written with its point names the row.
    ASSERT_EQ(create({row("referbilltype,referbillid,brandid", QStringLiteral("1.0,%1.00,%2.0").arg(sale).arg(brand))})
                  .status,
              S_OK_);
    EXPECT_EQ(count("select count(*) from is_install where referbilltype = 1 and referbillid = ? and brandid = ?",
                    {sale, brand}),
              1);
    EXPECT_EQ(create({row("referbilltype,referbillid", QStringLiteral("1,%1").arg(sale))}).status, E_FAIL_)
        << "its one machine is registered";
    EXPECT_EQ(count("select count(*) from is_install"), 1);
    EXPECT_EQ(logLines(), lines) << "a refusal writes no error-log line";
}

TEST_P(InstallCreateTest, OneCallIsOneTransactionWithAutomaticSerials)
{
    acc().exec("update xt_accountset set notnullsn = 1");
    const qint64 numbers = count("select count(*) from xt_billno");
    // The third order is refused: none of the three stays and no number is drawn.
    Answer a = create({row(), row("sn1", "'K1'"), row("timelimit", "-2")});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from is_install"), 0);
    EXPECT_EQ(count("select count(*) from xt_billno"), numbers);

    a = create({row(), row("sn1", "'K1'"), row("sn1", "''")});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    const RowPacket r = acc().query("select sn1, billcode from is_install order by installid");
    ASSERT_EQ(r.rows.size(), 3);
    EXPECT_EQ(r.rows[1][0].toString(), QStringLiteral("K1"));
    const QString drawn0 = r.rows[0][0].toString(), drawn2 = r.rows[2][0].toString();
    EXPECT_FALSE(drawn0.isEmpty());
    EXPECT_FALSE(drawn2.isEmpty());
    EXPECT_NE(drawn0, drawn2) << "each machine without a serial gets one of its own";
    EXPECT_EQ(r.rows[0][1], r.rows[2][1]) << "one registration, one code";
}

TEST_P(InstallCreateTest, AQuotedBillRowAllowsItsQuantityOfLiveOrders)
{
    acc().exec("update xt_accountset set installrefersale = 1");
    const qint64 sale = saleRow(3, 1);
    const QString ref = QStringLiteral("1,%1").arg(sale);
    ASSERT_EQ(create({row("referbilltype,referbillid", ref), row("referbilltype,referbillid", ref)}).status, S_OK_);
    // A cancelled order (still at the audit, or ended cancelled) does not count.
    acc().exec("update is_install set cancelid = 1, billstate = 2");
    ASSERT_EQ(create({row("referbilltype,referbillid", ref), row("referbilltype,referbillid", ref)}).status, S_OK_);
    acc().exec("update is_install set cancelid = 0, billstate = 20 where billstate = 2");
    ASSERT_EQ(create({row("referbilltype,referbillid", ref)}).status, S_OK_);
    // Three live orders: a fourth is refused, within one call as across calls.
    Answer a = create({row("referbilltype,referbillid", ref)});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("引用的单据明细已全部登记（数量3），不能再登记！"));
    EXPECT_EQ(count("select count(*) from is_install where billstate = 0"), 3);

    // Without the setting the quantity that left the store counts.
    acc().exec("update xt_accountset set installrefersale = 0");
    const qint64 other = saleRow(3, 1);
    const QString ref2 = QStringLiteral("1,%1").arg(other);
    a = create({row("referbilltype,referbillid", ref2), row("referbilltype,referbillid", ref2)});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from is_install where referbillid = ?", {other}), 0);

    // A contract allows one order per machine it lists.
    const qint64 twoMachines = contract();
    acc().exec("insert into oa_draftcontractdetail (draftcontractid) values (?)", {twoMachines});
    const QString ref5 = QStringLiteral("5,%1").arg(twoMachines);
    EXPECT_EQ(create({row("referbilltype,referbillid", ref5), row("referbilltype,referbillid", ref5)}).status, S_OK_);
    EXPECT_EQ(create({row("referbilltype,referbillid", ref5)}).status, E_FAIL_);
}

// A sale row of 3 machines, 2 delivered by a delivery row: the orders made from the
// delivery row count against the sale row too.
TEST_P(InstallCreateTest, OrdersOfADeliveryRowCountAgainstItsSaleRow)
{
    acc().exec("update xt_accountset set installrefersale = 1");
    const qint64 sale = saleRow(3, 3);
    const qint64 delivery =
        acc().insert("insert into ex_express (billcode, customerid, billtype, billstate) values ('PS1', ?, 0, 2)",
                     {customer}, "expressid");
    const qint64 deliveryRow = acc().insert("insert into ex_expressdetail (expressid, goodsid, qty, referbilltype, "
                                            "referbillid) values (?, ?, 2, 1, ?)",
                                            {delivery, machine, sale}, "expressdetailid");
    const QString bySale = QStringLiteral("1,%1").arg(sale), byDelivery = QStringLiteral("4,%1").arg(deliveryRow);
    ASSERT_EQ(create({row("referbilltype,referbillid", byDelivery), row("referbilltype,referbillid", byDelivery)})
                  .status,
              S_OK_);
    EXPECT_EQ(create({row("referbilltype,referbillid", bySale), row("referbilltype,referbillid", bySale)}).status,
              E_FAIL_)
        << "two of three are installed already";
    EXPECT_EQ(create({row("referbilltype,referbillid", bySale)}).status, S_OK_);
    // A cancelled order of the delivery row gives its machine back.
    acc().exec("update is_install set billstate = 20 where referbilltype = 4 and installid = (select min(installid) "
               "from is_install where referbilltype = 4)");
    EXPECT_EQ(create({row("referbilltype,referbillid", bySale)}).status, S_OK_);

    // And the other way round: a delivery row with room left allows no more than its
    // sale row has (3 machines: 2 registered from the sale row, 1 from the delivery row).
    const qint64 sale2 = saleRow(3, 3);
    const qint64 deliveryRow2 = acc().insert("insert into ex_expressdetail (expressid, goodsid, qty, referbilltype, "
                                             "referbillid) values (?, ?, 2, 1, ?)",
                                             {delivery, machine, sale2}, "expressdetailid");
    const QString bySale2 = QStringLiteral("1,%1").arg(sale2), byDelivery2 = QStringLiteral("4,%1").arg(deliveryRow2);
    ASSERT_EQ(create({row("referbilltype,referbillid", bySale2), row("referbilltype,referbillid", bySale2)}).status,
              S_OK_);
    ASSERT_EQ(create({row("referbilltype,referbillid", byDelivery2)}).status, S_OK_);
    EXPECT_EQ(create({row("referbilltype,referbillid", byDelivery2)}).status, E_FAIL_)
        << "the sale row's three machines are all registered";
}

// The take-over offers of a row (query 150 of a sale row, 166 of a delivery row) its
// quantity field less by_registeredqty: as many orders as the registration then
// accepts, however the sale row's machines were registered before, from the sale row,
// from this delivery row or from another one that delivered it.
TEST_P(InstallCreateTest, TheTakeOverOffersWhatTheRegistrationAccepts)
{
    const struct {
        const char *what;
        bool referSaleQty;           // installrefersale: the sale row's qty, else its outinqty
        int bySale, byRow, byOther;  // live orders already made from each row
        int saleOffered, rowOffered; // what the take-over offers of the sale row, of the delivery row
        int returned = 0;            // the units returns quoting the sale row take back (its referqty)
        int sentBack = 0;            // the units of the delivery row sent back at its sign-in (factqty)
    } cases[] = {
        {"nothing registered", true, 0, 0, 0, 3, 2},
        {"one from the delivery row", true, 0, 1, 0, 2, 1},
        {"two from the sale row", true, 2, 0, 0, 1, 1},
        {"one from the sale row, one from the other delivery row", true, 1, 0, 1, 1, 1},
        {"one each", true, 1, 1, 1, 0, 0},
        {"all from the sale row", true, 3, 0, 0, 0, 0},
        {"the quantity out of the store", false, 0, 0, 0, 2, 2},
        {"the quantity out of the store, one from the other delivery row", false, 0, 0, 1, 1, 1},
        // A returned machine is the customer's no more: no order installs it.
        {"one returned", true, 0, 0, 0, 2, 2, 1},
        {"one returned, one from the other delivery row", true, 0, 0, 1, 1, 1, 1},
        {"one returned, two from the sale row", true, 2, 0, 0, 0, 0, 1},
        {"the quantity out of the store, one returned", false, 0, 0, 0, 1, 1, 1},
        // Nor is a machine the customer sent back at the delivery's sign-in, which is the
        // sale row's to deliver again.
        {"one of the delivery row sent back", true, 0, 0, 0, 3, 1, 0, 1},
        {"one of the delivery row sent back, one from it", true, 0, 1, 0, 2, 0, 0, 1},
    };
    const int lines = logLines();
    const QString machineRow = QStringLiteral("goodsid = %1").arg(machine);
    for (const auto &c : cases) {
        acc().exec("update xt_accountset set installrefersale = ?", {c.referSaleQty ? 1 : 0});
        for (const int kind : {1, 4}) {
            SCOPED_TRACE(std::string(c.what) + (kind == 1 ? ", the sale row" : ", the delivery row"));
            // A sale row of 3 machines (2 out of the store, c.returned of them returned), delivered by a
            // row of 2 and one of 1.
            const qint64 sale = saleRow(3, 2, {}, machineRow + QStringLiteral(", referqty = %1").arg(c.returned));
            const QString delivered = QStringLiteral("referbilltype = 1, referbillid = %1").arg(sale);
            const qint64 delivery = deliveryRow(2, {}, delivered + QStringLiteral(", factqty = %1").arg(c.sentBack)),
                         other = deliveryRow(1, {}, delivered);
            const auto orders = [&](int type, qint64 id, int n) {
                QList<QPair<QString, QString>> rows;
                for (int i = 0; i < n; ++i)
                    rows << row("referbilltype,referbillid", QStringLiteral("%1,%2").arg(type).arg(id));
                return n == 0 ? Answer{} : create(rows);
            };
            ASSERT_EQ(orders(1, sale, c.bySale).status, S_OK_);
            ASSERT_EQ(orders(4, delivery, c.byRow).status, S_OK_);
            ASSERT_EQ(orders(4, other, c.byOther).status, S_OK_);

            const qint64 id = kind == 1 ? sale : delivery;
            const QString condition = kind == 1 ? QStringLiteral(" c.goodsflag=1 and b.saledetailid=%1").arg(id)
                                                : QStringLiteral(" c.goodsflag=1 and b.expressdetailid=%1").arg(id);
            QVariantList args{texts({"0", "0", kind == 1 ? "150" : "166", "1", condition, ""}), QVariant()};
            ASSERT_EQ(fx->call(AA_Query, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
            const RowPacket &machines = fx->session().queryClt;
            ASSERT_EQ(machines.rows.size(), 1);
            const int quantity = kind == 4 ? 2 : c.referSaleQty ? 3 : 2;
            const int offered = quantity - machines.rows.first().value(machines.fieldIndex("by_registeredqty")).toInt();
            EXPECT_EQ(offered, kind == 1 ? c.saleOffered : c.rowOffered);
            EXPECT_EQ(orders(kind, id, offered).status, S_OK_) << "what is offered is accepted";
            EXPECT_EQ(orders(kind, id, 1).status, E_FAIL_) << "and not one more";
        }
    }
    EXPECT_EQ(logLines(), lines) << "a refusal writes no error-log line";
}

// Machines the customer sent back at a delivery's sign-in are not his to have installed:
// a delivery row of 3 machines, 1 sent back, allows 2 orders, and its take-over (166)
// offers those 2, typed in by hand or delivering a sale row.
TEST_P(InstallCreateTest, AMachineSentBackAtTheSignInIsNotInstalled)
{
    acc().exec("update xt_accountset set installrefersale = 1");
    for (const bool quotesSale : {false, true}) {
        SCOPED_TRACE(quotesSale ? "delivering a sale row" : "typed in by hand");
        QString set = QStringLiteral("goodsid = %1, factqty = 1").arg(machine);
        if (quotesSale)
            set += QStringLiteral(", referbilltype = 1, referbillid = %1").arg(saleRow(3, 3));
        const qint64 id = deliveryRow(3, QStringLiteral("signflag = 1"), set);
        QVariantList args{texts({"0", "0", "166", "1", QStringLiteral(" b.expressdetailid=%1").arg(id), ""}),
                          QVariant()};
        ASSERT_EQ(fx->call(AA_Query, args).status, S_OK_);
        const RowPacket &machines = fx->session().queryClt;
        ASSERT_EQ(machines.rows.size(), 1);
        EXPECT_EQ(machines.rows.first().value(machines.fieldIndex("by_registeredqty")).toInt(), 1);

        const auto ref = row("referbilltype,referbillid", QStringLiteral("4,%1").arg(id));
        ASSERT_EQ(create({ref, ref}).status, S_OK_);
        const Answer third = create({ref});
        EXPECT_EQ(third.status, E_FAIL_);
        EXPECT_EQ(third.result.value(0), QStringLiteral("引用的单据明细已全部登记（数量2），不能再登记！"));
        EXPECT_EQ(count("select count(*) from is_install where referbilltype = 4 and referbillid = ?", {id}), 2);
    }
}

TEST_P(InstallCreateTest, TheOrderEditorSetsTheInstallContent)
{
    ASSERT_EQ(create({row()}).status, S_OK_);
    const qint64 id = count("select installid from is_install");
    const Answer a = call(ISRP_EditBill,
                          {texts({"0", "2", QString::number(id), "installcontent='挂墙安装'", "1", "0"}), QVariant()});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    EXPECT_EQ(acc().scalar("select installcontent from is_install").toString(), QStringLiteral("挂墙安装"));
}

// A registration quotes only a row the pickers offer: a row to install of an audited
// sale-out, a machine row of a 送货 order finished or in audit and not cancelled, an
// audited installation contract in force on the server's date.
TEST_P(InstallCreateTest, AQuotedRowIsOneThePickersOffer)
{
    const struct {
        const char *what;
        int type;
        std::function<qint64()> source;
        bool offered;
    } cases[] = {
        {"a row to install of an audited sale-out", 1, [this] { return saleRow(1, 1); }, true},
        {"a row of a sale-out not audited", 1, [this] { return saleRow(1, 1, "billstate = 0"); }, false},
        {"a row of a sale return", 1, [this] { return saleRow(1, 1, "billtype = 1"); }, false},
        {"a sale row not to install", 1, [this] { return saleRow(1, 1, {}, "install = 0"); }, false},
        {"a machine row of a finished 送货 order", 4, [this] { return deliveryRow(1); }, true},
        {"a machine row of a 送货 order in audit", 4, [this] { return deliveryRow(1, "billstate = 1"); }, true},
        {"a row of a 送货 order cancelled at the audit", 4,
         [this] { return deliveryRow(1, "billstate = 1, cancelid = 1"); }, false},
        {"a row of a 送货 order ended cancelled", 4, [this] { return deliveryRow(1, "billstate = 20, cancelid = 1"); },
         false},
        {"a row of a 送货 order in dispatch", 4, [this] { return deliveryRow(1, "billstate = 0"); }, false},
        {"a row of a 拉货 order", 4, [this] { return deliveryRow(1, "billtype = 1"); }, false},
        {"a row of a part", 4,
         [this] {
             const qint64 part = acc().insert("insert into aa_goods (name) values ('遥控器')", {}, "goodsid");
             return deliveryRow(1, {}, QStringLiteral("goodsid = %1").arg(part));
         },
         false},
        {"an audited installation contract in force", 5, [this] { return contract(); }, true},
        {"a contract that begins and ends today", 5,
         [this] { return contract("startdate = '2026-03-10 23:00:00', enddate = '2026-03-10 00:00:00'"); }, true},
        {"a contract not audited", 5, [this] { return contract("billstate = 0"); }, false},
        {"a repair contract", 5, [this] { return contract("billtype = 1"); }, false},
        {"a contract that ended yesterday", 5, [this] { return contract("enddate = '2026-03-09 00:00:00'"); }, false},
        {"a contract that begins tomorrow", 5, [this] { return contract("startdate = '2026-03-11 00:00:00'"); }, false},
    };
    const int lines = logLines();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 source = c.source();
        const Answer a = create({row("referbilltype,referbillid", QStringLiteral("%1,%2").arg(c.type).arg(source))});
        EXPECT_EQ(a.status, c.offered ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        if (!c.offered)
            EXPECT_EQ(a.result.value(0), QStringLiteral("引用单据不正确！"));
        EXPECT_EQ(
            count("select count(*) from is_install where referbilltype = ? and referbillid = ?", {c.type, source}),
            c.offered ? 1 : 0);
    }
    EXPECT_EQ(logLines(), lines) << "a refusal writes no error-log line";
}

// A bill row's machine (by its serial number) is registered once while its order lives:
// taken over again, in the same call or a later one, it is refused and nothing is written;
// another row's machine of that number, or one whose order was cancelled, is not.
TEST_P(InstallCreateTest, ABillRowsMachineIsRegisteredOnce)
{
    acc().exec("update xt_accountset set installrefersale = 1");
    const auto quoting = [&](int type, qint64 id, const QString &sn) {
        return row("referbilltype,referbillid,sn1", QStringLiteral("%1,%2,'%3'").arg(type).arg(id).arg(sn));
    };
    const struct {
        const char *what;
        int type;
        std::function<qint64()> source; // a row of 3 machines
    } sources[] = {
        {"a sale row", 1, [this] { return saleRow(3, 3); }},
        {"a delivery row", 4, [this] { return deliveryRow(3); }},
        {"a contract", 5,
         [this] {
             const qint64 id = contract();
             acc().exec("insert into oa_draftcontractdetail (draftcontractid) values (?)", {id});
             acc().exec("insert into oa_draftcontractdetail (draftcontractid) values (?)", {id});
             return id;
         }},
    };
    const int lines = logLines();
    for (const auto &c : sources) {
        SCOPED_TRACE(c.what);
        const qint64 id = c.source(), other = c.source();
        const qint64 before = count("select count(*) from is_install");
        Answer a = create({quoting(c.type, id, "SN-1"), quoting(c.type, id, " sn-1 ")});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("引用的单据明细中序列号【sn-1】的机器已登记，不能再登记！"));
        EXPECT_EQ(count("select count(*) from is_install"), before);

        ASSERT_EQ(
            create({quoting(c.type, id, "SN-1"), quoting(c.type, id, "SN-2"), quoting(c.type, other, "SN-1")}).status,
            S_OK_);
        a = create({quoting(c.type, id, "sn-2")});
        EXPECT_EQ(a.status, E_FAIL_) << "a later registration alike";
        EXPECT_EQ(count("select count(*) from is_install"), before + 3);
        // Machines without a number are counted by the quantity only.
        EXPECT_EQ(create({row("referbilltype,referbillid", QStringLiteral("%1,%2").arg(c.type).arg(id))}).status,
                  S_OK_);
        // Nor does the order editor give one of the row's orders another's number.
        const qint64 bare = count("select installid from is_install where referbilltype = ? and referbillid = ? and "
                                  "coalesce(sn1, '') = ''",
                                  {c.type, id}),
                     first = count("select installid from is_install where referbilltype = ? and referbillid = ? and "
                                   "sn1 = 'SN-1'",
                                   {c.type, id});
        const auto serialOf = [&](qint64 order, const QString &sn) {
            return call(
                ISRP_EditBill,
                {texts({"0", "2", QString::number(order), QStringLiteral("sn1='%1'").arg(sn), "1", "0"}), QVariant()});
        };
        a = serialOf(bare, "sn-2 ");
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("引用的单据明细中序列号【sn-2】的机器已登记，不能再登记！"));
        EXPECT_EQ(serialOf(first, "sn-1").status, S_OK_) << "its own number";
        // Two orders that carry one number from before stay editable, each keeping it.
        acc().exec("update is_install set sn1 = 'SN-1' where installid = ?", {bare});
        EXPECT_EQ(serialOf(bare, "SN-1").status, S_OK_);
        EXPECT_EQ(serialOf(first, "SN-2").status, E_FAIL_);
        EXPECT_EQ(serialOf(bare, "SN-3").status, S_OK_);
        EXPECT_EQ(serialOf(bare, "").status, S_OK_);
        acc().exec("update is_install set cancelid = 1, billstate = 20 where sn1 = 'SN-2' and referbilltype = ? and "
                   "referbillid = ?",
                   {c.type, id});
        a = create({quoting(c.type, other, "SN-2")});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        a = create({quoting(c.type, id, "SN-2")});
        EXPECT_EQ(a.status, S_OK_) << "the cancelled order gave its machine back: " << a.result.value(0).toStdString();
    }

    // A sale row's machine delivered by a delivery row is one machine, whichever row
    // the order quotes; a delivery row of no sale row stands for itself.
    const qint64 sale = saleRow(3, 3);
    const qint64 delivery = deliveryRow(2, {}, QStringLiteral("referbilltype = 1, referbillid = %1").arg(sale)),
                 sibling = deliveryRow(1, {}, QStringLiteral("referbilltype = 1, referbillid = %1").arg(sale)),
                 alone = deliveryRow(1);
    ASSERT_EQ(create({quoting(1, sale, "D-1"), quoting(4, delivery, "D-2")}).status, S_OK_);
    for (const auto &[type, id, sn, taken] : {std::tuple{4, delivery, "D-1", true}, std::tuple{4, sibling, "D-2", true},
                                              std::tuple{1, sale, "d-2", true}, std::tuple{4, alone, "D-1", false}}) {
        SCOPED_TRACE(std::to_string(id) + sn);
        const Answer a = create({quoting(type, id, QString::fromLatin1(sn))});
        EXPECT_EQ(a.status, taken ? E_FAIL_ : S_OK_) << a.result.value(0).toStdString();
    }
    EXPECT_EQ(logLines(), lines) << "a refusal writes no error-log line";
}

// A sold or delivered machine is installed for the customer its bill names: a
// registration quoting a row of another customer's bill is refused, nothing written,
// and the order editor does not hand an order made from one to another customer.
TEST_P(InstallCreateTest, AQuotedBillRowIsInstalledForItsBillsCustomer)
{
    const qint64 other = acc().insert("insert into aa_company (name, customer) values ('客户乙', 1)", {}, "companyid");
    const QString sale = QStringLiteral("1,%1"), delivery = QStringLiteral("4,%1");
    const QString ofSale = QStringLiteral("客户与引用的销售出库单客户不一致，请重新选择！"),
                  ofDelivery = QStringLiteral("客户与引用的配送单客户不一致，请重新选择！");
    const struct {
        const char *what;
        QString ref;
        qint64 registeredFor;
        QString refusal; // empty: registered
    } cases[] = {
        {"a sale row of the customer", sale.arg(saleRow(1, 1)), customer, {}},
        {"a sale row of another customer", sale.arg(saleRow(1, 1)), other, ofSale},
        {"a sale row of the walk-in customer", sale.arg(saleRow(1, 1, "customerid = 1")), customer, ofSale},
        {"a walk-in customer's sale row for him", sale.arg(saleRow(1, 1, "customerid = 1")), 1, {}},
        {"a delivery row of the customer", delivery.arg(deliveryRow(1)), customer, {}},
        {"a delivery row of another customer", delivery.arg(deliveryRow(1)), other, ofDelivery},
        {"a delivery row of an order without customer", delivery.arg(deliveryRow(1, "customerid = null")), customer,
         ofDelivery},
    };
    const int lines = logLines();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = count("select count(*) from is_install");
        // The bill's own row, then a row of the other customer: one refused row, none written.
        const Answer a = create({row(),
                                 {QStringLiteral("customerid,billtype,referbilltype,referbillid"),
                                  QStringLiteral("%1,1,%2").arg(c.registeredFor).arg(c.ref)}});
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            EXPECT_EQ(count("select count(*) from is_install"), before + 2);
            continue;
        }
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.refusal);
        EXPECT_EQ(count("select count(*) from is_install"), before);
    }
    EXPECT_EQ(logLines(), lines) << "a refusal writes no error-log line";

    // The editor: an order made from a sale or delivery row keeps its bill's customer;
    // one typed by hand takes another.
    const qint64 bySale =
                     count("select installid from is_install where referbilltype = 1 and customerid = ?", {customer}),
                 byDelivery = count("select installid from is_install where referbilltype = 4"),
                 typed = count("select max(installid) from is_install where referbilltype = 0");
    for (const auto &[id, refusal] :
         {std::pair{bySale, ofSale}, std::pair{byDelivery, ofDelivery}, std::pair{typed, QString()}}) {
        SCOPED_TRACE(id);
        const Answer a = call(
            ISRP_EditBill,
            {texts({"0", "2", QString::number(id), QStringLiteral("myno='moved',customerid=%1").arg(other), "1", "0"}),
             QVariant()});
        EXPECT_EQ(a.result.value(0), refusal);
        EXPECT_EQ(count("select customerid from is_install where installid = ?", {id}),
                  refusal.isEmpty() ? other : customer);
        // Sent unchanged, the bill's customer passes.
        if (!refusal.isEmpty()) {
            const Answer kept =
                call(ISRP_EditBill, {texts({"0", "2", QString::number(id),
                                            QStringLiteral("myno='kept',customerid=%1").arg(customer), "1", "0"}),
                                     QVariant()});
            EXPECT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString();
        }
    }
}

// A clerk bound to his own bills (2700202) registers orders only from the sale bills and
// delivery orders his pickers (his sale and delivery lists) offer him: a row of another
// salesman's bill is not there to him, and nothing is written.
TEST_P(InstallCreateTest, AQuotedRowIsOfABillTheClerksListShows)
{
    const qint64 clerk = salesmanWith({"2700202", "0900103"});
    const qint64 someone = operatorWith({});
    const struct {
        const char *what;
        int type;
        std::function<qint64(qint64)> source; // a row of a bill of the salesman
    } cases[] = {
        {"sale row", 1, [this](qint64 s) { return saleRow(1, 1, QStringLiteral("salesmanid = %1").arg(s)); }},
        {"delivery row", 4, [this](qint64 s) { return deliveryRow(1, QStringLiteral("salesmanid = %1").arg(s)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 his = c.source(clerk), theirs = c.source(someone);
        actAs(clerk);
        const int lines = logLines();
        const qint64 before = count("select count(*) from is_install");
        auto quoting = [&](qint64 source) {
            return row("referbilltype,referbillid,salesmanid",
                       QStringLiteral("%1,%2,%3").arg(c.type).arg(source).arg(clerk));
        };
        const Answer refused = create({quoting(theirs)});
        EXPECT_EQ(refused.status, E_FAIL_);
        EXPECT_EQ(refused.result.value(0), QStringLiteral("引用单据不正确！"));
        EXPECT_EQ(count("select count(*) from is_install"), before) << "nothing written";
        EXPECT_EQ(logLines(), lines);
        const Answer own = create({quoting(his)});
        EXPECT_EQ(own.status, S_OK_) << own.result.value(0).toStdString();
        actAs(1, true);
    }
}

// The order editor's save from the dispatch desk (0) and from the settlement desk
// (200) holds the values to the registration's limits and its two settlement
// companies to providers marked for them; a refused change writes nothing.
TEST_P(InstallCreateTest, TheOrderEditorKeepsTheRegistrationsLimits)
{
    const qint64 maker =
        acc().insert("insert into aa_company (name, provider, ichargeflag1) values ('厂商甲', 1, 1)", {}, "companyid");
    const qint64 infoParty =
        acc().insert("insert into aa_company (name, provider, ichargeflag2) values ('信息甲', 1, 1)", {}, "companyid");
    const QString chinese25(25, QChar(0x5F20)), chinese250(250, QChar(0x5F20));
    const struct {
        int action;
        QString set;
        const char *refusal; // null: saved
    } cases[] = {
        {0, "billtype=9", "安装类别不正确！"},
        {0, "billtype=-1", "安装类别不正确！"},
        {200, "billtype=null", "安装类别不正确！"},
        {0, "customerid=null", "客户名称不能为空，请重新选择！"},
        {0, "customerid=999999", "【客户名称】所选的记录不存在"},
        {0, QStringLiteral("customerid=%1").arg(maker), "【客户名称】所选的记录不存在"},
        {0, QStringLiteral("shopid=%1").arg(customer), "【购买商场】所选的记录不存在"},
        // A key with a fraction names no record, the order's own customer's neither.
        {0, QStringLiteral("customerid=%1.3").arg(customer), "【客户名称】所选的记录不存在"},
        {200, QStringLiteral("brandid=%1.4").arg(brand), "【机器品牌】所选的记录不存在"},
        {0, "salesmanid=999999", "【业务员】所选的记录不存在"},
        {0, QStringLiteral("salesmanid=%1").arg(clerk), "该业务员不存在，请重新选择！"},
        {0, QStringLiteral("salesmanid=%1").arg(seller), nullptr},
        {200, "brandid=999999", "【机器品牌】所选的记录不存在"},
        {200, "sourceid=999999", "【单据来源】所选的记录不存在"},
        {0, "installmodeid=999999", "【安装方式】所选的记录不存在"},
        {0, "linkman='" + chinese25 + "x'", "联系人太长！"},
        {200, "adr='" + QString(101, QLatin1Char('a')) + "'", "地址太长！"},
        {200, "installcontent='" + chinese250 + "x'", "安装内容太长！"},
        {0, "remark='" + chinese250 + "x'", "备注太长！"},
        {0, "linkman='" + QString(51, QLatin1Char('a')) + "'", "联系人太长！"},
        {200, "shopno='" + QString(51, QLatin1Char('a')) + "'", "商场单号太长！"},
        {0, QStringLiteral("providerid=%1").arg(customer), "该保内厂商不存在，请重新选择！"},
        {0, QStringLiteral("providerid=%1").arg(infoParty), "该保内厂商不存在，请重新选择！"},
        {0, QStringLiteral("providerinfoid=%1").arg(maker), "该信息费结算对象不存在，请重新选择！"},
        {0, "billtype=2,linkman='" + chinese25 + "',brandid=" + QString::number(brand), nullptr},
        {0, QStringLiteral("providerid=%1,providerinfoid=%2").arg(maker).arg(infoParty), nullptr},
        {0, "providerid=null,sourceid=null", nullptr},
        {200, "remark='" + chinese250 + "',billtype=0", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1: %2").arg(c.action).arg(c.set.left(60)).toStdString());
        acc().exec("delete from is_install");
        ASSERT_EQ(create({row()}).status, S_OK_);
        const qint64 id = count("select installid from is_install");
        acc().exec("update is_install set billstate = ?, linkman = 'before'", {c.action == 0 ? 0 : 1});
        const Answer a =
            call(ISRP_EditBill, {texts({"0", "2", QString::number(id), QStringLiteral("myno='mine',") + c.set, "1",
                                        QString::number(c.action)}),
                                 QVariant()});
        if (c.refusal) {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_TRUE(a.result.value(0).contains(QString::fromUtf8(c.refusal))) << a.result.value(0).toStdString();
        } else {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        }
        const RowPacket r = acc().query("select myno, billtype, customerid, linkman from is_install");
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(r.rows.first().value(0).toString(), c.refusal ? QString() : QStringLiteral("mine"));
        if (c.refusal) {
            EXPECT_EQ(r.rows.first().value(1).toInt(), 1);
            EXPECT_EQ(r.rows.first().value(2).toLongLong(), customer);
            EXPECT_EQ(r.rows.first().value(3).toString(), QStringLiteral("before"));
        }
    }
}

// An order whose salesman lost the salesman flag (or left) since it was registered stays
// editable, the editor sending him again as he is; another without the flag is not put
// there, and a registration does not name him.
TEST_P(InstallCreateTest, AnOrderWhoseSalesmanLostTheFlagStaysEditable)
{
    ASSERT_EQ(create({row("salesmanid", QString::number(seller))}).status, S_OK_);
    const qint64 id = count("select installid from is_install");
    const auto edit = [&](const QString &set) {
        return call(ISRP_EditBill, {texts({"0", "2", QString::number(id), set, "1", "0"}), QVariant()});
    };
    for (const char *lost :
         {"update aa_staff set salesman = 0 where staffid = ?", "update aa_staff set useflag = 1 where staffid = ?"}) {
        SCOPED_TRACE(lost);
        acc().exec(QString::fromLatin1(lost), {seller});
        acc().exec("update is_install set myno = null");
        const Answer kept = edit(QStringLiteral("myno='mine',salesmanid=%1").arg(seller));
        EXPECT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString();
        EXPECT_EQ(count("select count(*) from is_install where myno = 'mine'"), 1);
    }
    const Answer other = edit(QStringLiteral("myno='other',salesmanid=%1").arg(clerk));
    EXPECT_EQ(other.result.value(0), QStringLiteral("该业务员不存在，请重新选择！"));
    EXPECT_EQ(count("select salesmanid from is_install"), seller);
    const Answer again = create({row("salesmanid", QString::number(seller))});
    EXPECT_EQ(again.result.value(0), QStringLiteral("该业务员不存在，请重新选择！"));
    EXPECT_EQ(count("select count(*) from is_install"), 1);
}

// Query 1076 answers a clerk bound to his own orders the serial numbers of the live
// orders made from a quoted row, whoever registered them, and nothing else of them: the
// take-over of a bill then offers none of those machines again.
TEST_P(InstallCreateTest, TheLiveOrdersOfAQuotedRowAreSeenPastTheClerksScope)
{
    const qint64 other = operatorWith({});
    const qint64 clerk = operatorWith({"0900103", "2700202"});
    auto order = [&](int type, qint64 row, const QString &sn, int state, int cancel) {
        acc().exec("insert into is_install (billcode, billstate, customerid, billtype, billdate, opid, salesmanid, "
                   "referbilltype, referbillid, sn1, cancelid) values ('AZ-1', ?, ?, 1, '2026-03-01 09:00:00', ?, ?, "
                   "?, ?, ?, ?)",
                   {state, customer, other, other, type, row, sn, cancel});
    };
    order(1, 41, "S-1", 0, 0);
    order(1, 41, "S-2", 20, 0);
    order(1, 41, "S-3", 0, 1);
    order(1, 42, "S-4", 3, 0);
    order(4, 41, "P-1", 1, 0);
    order(5, 41, "H-1", 2, 0);
    auto ask = [&](const QString &condition, const QStringList &search) {
        return call(AA_Query, {texts(QStringList{"0", "0", "1076", "1", condition} + search), QVariant()});
    };
    auto serials = [&] {
        QStringList out;
        for (const auto &r : fx->session().queryClt.rows)
            out << r.value(0).toString();
        return out;
    };
    actAs(clerk);
    const struct {
        const char *search, *row;
        QStringList serials;
    } cases[] = {{"saleRow", "41", {"S-1"}},   {"saleRow", "42", {"S-4"}}, {"deliveryRow", "41", {"P-1"}},
                 {"contract", "41", {"H-1"}},  {"contract", "42", {}},     {"saleRow", "41.5", {}},
                 {"saleRow", "41 or 1=1", {}}, {"saleRow", "", {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.search) + " " + c.row);
        ASSERT_EQ(ask(QString(), {c.search, c.row}).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(serials(), c.serials);
        EXPECT_EQ(fx->session().queryClt.fields.size(), 1) << "the serial alone";
    }
    // The scoped list would not have told him.
    call(AA_Query, {texts({"0", "0", "75", "1", " a.referbilltype=1 and a.referbillid=41"}), QVariant()});
    EXPECT_EQ(fx->session().queryClt.rows.size(), 0);
    // Neither a condition of his own nor no search.
    EXPECT_EQ(ask(" a.customerid>0", {"saleRow", "41"}).status, E_FAIL_);
    EXPECT_EQ(ask(QString(), {}).status, E_FAIL_);
    actAs(1, true);
}

INSTANTIATE_TEST_SUITE_P(Backends, InstallCreateTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
