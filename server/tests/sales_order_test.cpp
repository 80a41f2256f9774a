// SPDX-License-Identifier: GPL-3.0-or-later
// Sales orders on both backends through the real methods: what a save stores or
// refuses (customer, rows, amounts recomputed over the client's, the server's open
// quantities, the lowest discount with and without a lent authoriser), the audit,
// un-audit and delete rules, the two counted changes of the lists (print, 终止), the
// open-order picker's condition and the customer's order price history.
#include "common/decimal.h"
#include "common/protocol.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/openlines.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kHeaderColumns = QStringLiteral("billdate,opid,customerid,contractno,trafficid");
const QString kRowColumns =
    QStringLiteral("goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,remark");
// The open-order picker's own clause.
const QString kOpenOrders = QStringLiteral(" a.orderid>0 and a.openlines>0 and a.openlines<1000000");

class SalesOrders : public MethodTest {
protected:
    void prepare() override
    {
        // The customer buys at the goods' sale price (price kind 2), the rows' list price.
        customer =
            acc().insert("insert into aa_company (name, customer, sprice) values ('王五', 1, 2)", {}, "companyid");
        goods = acc().insert("insert into aa_goods (tablecode, name, sprice) values ('K1', '空调', 100)", {}, "goodsid");
        traffic = acc().insert("insert into aa_traffic (name) values ('汽运')", {}, "trafficid");
    }

    struct Row {
        const char *qty = "2", *oldprice = "100", *disc = "0.8", *newprice = "80", *taxrate = "0.17";
        qint64 goods = -1; // -1: the fixture's
    };

    QStringList header(int mode, qint64 id, const QString &cols, const QString &vals, int ins, int upd, int del,
                       int audit, qint64 authoriser = 0)
    {
        return {"1", "0", QString::number(mode), QString::number(id), "orderid", cols, vals, QString::number(ins),
                QString::number(upd), QString::number(del), "57", QString::number(audit), QString::number(authoriser),
                QString()};
    }
    QStringList row(const Row &r)
    {
        // The client's amounts are deliberately wrong: the server computes its own.
        const QString values = QStringLiteral("%1,%2,%3,%4,%5,%6,1,1,1,'备注'")
                                   .arg(r.goods < 0 ? goods : r.goods)
                                   .arg(QString::fromLatin1(r.qty), QString::fromLatin1(r.oldprice),
                                        QString::fromLatin1(r.disc), QString::fromLatin1(r.newprice),
                                        QString::fromLatin1(r.taxrate));
        return {kRowColumns, values, QStringLiteral("orderdetailid=0"), QString(), QStringLiteral("orderdetailid")};
    }
    Answer save(const QStringList &head, QStringList ins = {}, QStringList upd = {}, QStringList del = {})
    {
        return call(AA_EditBill,
                    {texts(head), texts(ins << QString()), texts(upd << QString()), texts(del << QString()), QVariant()},
                    4);
    }
    Answer create(const QList<Row> &rows, int audit = 0, qint64 customerId = -1, qint64 authoriser = 0)
    {
        QStringList ins;
        for (const Row &r : rows)
            ins << row(r);
        const QString vals = QStringLiteral("'2026-06-01',57,%1,'HT-1',%2")
                                 .arg(customerId < 0 ? customer : customerId)
                                 .arg(traffic);
        return save(header(1, 0, kHeaderColumns, vals, int(rows.size()), 0, 0, audit, authoriser), ins);
    }
    qint64 made(const QList<Row> &rows, int audit = 0)
    {
        const Answer a = create(rows, audit);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        return a.result.value(2).toLongLong();
    }
    qint64 firstRow(qint64 order)
    {
        return value("select min(orderdetailid) from ss_orderdetail where orderid = ?", {order}).toLongLong();
    }
    Answer audit(qint64 id) { return save(header(0, id, {}, {}, 0, 0, 0, 1)); }
    Answer unaudit(qint64 id) { return simple(AA_NoPassDelBill, {"1", "0", "0", QString::number(id), "57"}); }
    Answer remove(qint64 id) { return simple(AA_NoPassDelBill, {"1", "1", "0", QString::number(id), "57"}); }
    Answer update(const char *table, const QString &set, const QString &cond)
    {
        return simple(AA_Update1, {QString::fromLatin1(table), set, "", "", cond, "0", ""});
    }
    Answer query(int number, const QString &condition)
    {
        return call(AA_Query, {texts({"0", "0", QString::number(number), "1", condition}), QVariant()});
    }

    QVariant value(const QString &sql, const QVariantList &params = {}) { return acc().scalar(sql, params); }
    double figure(const QString &sql, const QVariantList &params = {}) { return value(sql, params).toDouble(); }
    QString log() const { return fx->errorLogLines().join('\n'); }
    void approve(qint64 staff)
    {
        recordDiscountApproval(fx->session(), DiscountApproval{staff, {}, {}, false, fx->clock().now(),
                                                               ApprovalPurpose::LowestDiscount});
    }

    qint64 customer = 0, goods = 0, traffic = 0;
};

TEST_P(SalesOrders, SaveStoresWhatTheServerComputesOrRefusesWithTheReason)
{
    const qint64 stopped =
        acc().insert("insert into aa_goods (tablecode, name, useflag) values ('K2', '旧机', 1)", {}, "goodsid");
    struct Case {
        const char *what;
        QList<Row> rows;
        qint64 customer;
        const char *message; // empty: stored
    } cases[] = {
        {"stored", {Row{}}, -1, ""},
        {"no customer", {Row{}}, 0, "客户名称不能为空，请重新选择！"},
        {"an unknown customer", {Row{}}, 99999, "客户名称不能为空，请重新选择！"},
        {"no rows", {}, -1, "明细不能为空，请新增！"},
        {"quantity 0", {Row{.qty = "0"}}, -1, "产品【空调】的数量必须大于零！"},
        {"goods out of use", {Row{.goods = stopped}}, -1, "产品【旧机】已停用！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = count("select count(*) from ss_order");
        const Answer a = create(c.rows, 0, c.customer);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(count("select count(*) from ss_order"), before + (*c.message ? 0 : 1));
    }

    const qint64 id = value("select max(orderid) from ss_order").toLongLong();
    const qint64 r = firstRow(id);
    EXPECT_TRUE(value("select billcode from ss_order where orderid = ?", {id}).toString().startsWith("XD"));
    EXPECT_EQ(count("select billstate from ss_order where orderid = ?", {id}), 0);
    // qty 2, newprice 80, taxrate 0.17: 160, 27.2, 187.2 whatever the client sent.
    EXPECT_DOUBLE_EQ(figure("select amount from ss_orderdetail where orderdetailid = ?", {r}), 160);
    EXPECT_DOUBLE_EQ(figure("select taxamount from ss_orderdetail where orderdetailid = ?", {r}), 27.2);
    EXPECT_DOUBLE_EQ(figure("select goodsamount from ss_orderdetail where orderdetailid = ?", {r}), 187.2);
    EXPECT_DOUBLE_EQ(figure("select notqty from ss_orderdetail where orderdetailid = ?", {r}), 2);
    EXPECT_DOUBLE_EQ(figure("select referqty + escqty from ss_orderdetail where orderdetailid = ?", {r}), 0);
}

TEST_P(SalesOrders, HeaderTextsAreHeldToTheFormsLimitsWithTheFormsMessages)
{
    // Lengths count GBK bytes: a Chinese character is two.
    auto chinese = [](int n) { return QStringLiteral("'%1'").arg(QString(n, QChar(0x7968))); };
    struct Case {
        const char *column;
        int characters;
        const char *message; // empty: stored
    } cases[] = {
        {"contractno", 25, ""}, {"contractno", 26, "合同号码太长！"}, {"adr", 50, ""},
        {"adr", 51, "收货地址太长！"},  {"linkman", 25, ""},         {"linkman", 26, "联系人太长！"},
        {"phone", 25, ""},      {"phone", 26, "联系电话太长！"},  {"remark", 50, ""},
        {"remark", 51, "备注内容太长！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(c.column)).arg(c.characters).toStdString());
        const qint64 before = count("select count(*) from ss_order");
        const Answer a = save(header(1, 0, QStringLiteral("billdate,opid,customerid,") + QString::fromLatin1(c.column),
                                     QStringLiteral("'2026-06-01',57,%1,").arg(customer) + chinese(c.characters), 1, 0,
                                     0, 0),
                              row(Row{}));
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(count("select count(*) from ss_order"), before + (*c.message ? 0 : 1));
    }
}

// The header's settlement method, freight mode, shop, department and salesman are on
// file or none, as the order form's boxes take them from their lists: an order naming a
// department or salesman that is not there falls out of every list scoped by them. Each
// is refused with its box's message, through a new order and through a change of an
// open one; none (0, null) and a record on file are taken. An order without a bill
// date, which the form always sends, fails with the default text and one log line.
// Nothing is written.
TEST_P(SalesOrders, HeaderLookupsAreOnFileAndTheOrderHasItsDate)
{
    const qint64 department = acc().insert("insert into aa_department (name) values ('销售部')", {}, "departmentid");
    const qint64 shop = acc().insert("insert into aa_company (name, shop) values ('东门商场', 1)", {}, "companyid");
    const qint64 cash = acc().insert("insert into aa_chargetype (name) values ('现金')", {}, "chargetypeid");
    const qint64 salesman =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('Y1', '业务员甲', 1)", {}, "staffid");
    struct Case {
        const char *column;
        QString value;
        const char *message; // empty: stored; "-": the default text with a log line
    } cases[] = {
        {"chargetypeid", "999999", "该结算方式不存在，请重新选择！"},
        {"trafficid", "999999", "该货运方式不存在，请重新选择！"},
        {"shopid", "999999", "该购买商场不存在，请重新选择！"},
        {"departmentid", "999999", "该业务部门不存在，请重新选择！"},
        {"salesmanid", "999999", "该业务员不存在，请重新选择！"},
        {"billdate", "null", "-"},
        // An empty date text stands for 1900-01-01, no bill date either; a day that is
        // none and full-width digits are no date at all.
        {"billdate", "''", "-"},
        {"billdate", "'2026-02-30'", "输入的日期不正确，请重新输入！"},
        {"billdate", QStringLiteral("'２０２６-０６-０１'"), "输入的日期不正确，请重新输入！"},
        {"chargetypeid", QString::number(cash), ""},
        {"trafficid", QString::number(traffic), ""},
        {"shopid", QString::number(shop), ""},
        {"departmentid", QString::number(department), ""},
        {"salesmanid", QString::number(salesman), ""},
        {"departmentid", "0", ""},
        {"salesmanid", "null", ""},
    };
    for (const Case &c : cases) {
        const QString column = QString::fromLatin1(c.column);
        const QString expected = *c.message == '-' ? QStringLiteral("保存失败！") : QString::fromUtf8(c.message);
        const int logged = *c.message == '-' ? 1 : 0;
        {
            SCOPED_TRACE(QStringLiteral("new order %1=%2").arg(column, c.value).toStdString());
            const qint64 before = count("select count(*) from ss_order");
            const int lines = logLines();
            const bool date = column == QLatin1String("billdate");
            const QString cols = date ? QStringLiteral("billdate,opid,customerid")
                                      : QStringLiteral("billdate,opid,customerid,") + column;
            const QString vals = date ? c.value + QStringLiteral(",57,%1").arg(customer)
                                      : QStringLiteral("'2026-06-01',57,%1,").arg(customer) + c.value;
            const Answer a = save(header(1, 0, cols, vals, 1, 0, 0, 0), row(Row{}));
            EXPECT_EQ(a.result.value(0), expected) << log().toStdString();
            EXPECT_EQ(logLines(), lines + logged) << log().toStdString();
            EXPECT_EQ(count("select count(*) from ss_order"), before + (*c.message ? 0 : 1));
        }
        SCOPED_TRACE(QStringLiteral("changed order %1=%2").arg(column, c.value).toStdString());
        const qint64 id = made({Row{}});
        ASSERT_GT(id, 0);
        const QVariant was = value(QStringLiteral("select %1 from ss_order where orderid = ?").arg(column), {id});
        const int lines = logLines();
        const Answer a = save(header(2, id, {}, column + QLatin1Char('=') + c.value, 0, 0, 0, 0));
        EXPECT_EQ(a.result.value(0), expected) << log().toStdString();
        EXPECT_EQ(logLines(), lines + logged) << log().toStdString();
        const QVariant kept = value(QStringLiteral("select %1 from ss_order where orderid = ?").arg(column), {id});
        if (!*c.message)
            EXPECT_EQ(kept.isNull() ? QStringLiteral("null") : kept.toString(), c.value);
        else
            EXPECT_EQ(kept, was);
    }
}

TEST_P(SalesOrders, ChangesKeepTheServersCountersAndClearAFieldByNull)
{
    const qint64 id = made({Row{}});
    const qint64 r = firstRow(id);
    // What sale bills quote of a row is the server's: a change of qty keeps it and
    // recomputes the open quantity; qty never goes below it.
    acc().exec("update ss_orderdetail set referqty = 1 where orderdetailid = ?", {r});
    const QString cond = QStringLiteral("orderdetailid=%1").arg(r);
    auto change = [&](const QString &set) {
        return save(header(0, id, {}, {}, 0, 1, 0, 0), {}, {set, cond, QStringLiteral("orderdetailid=0"), cond});
    };
    EXPECT_EQ(change("qty=5").status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select referqty from ss_orderdetail where orderdetailid = ?", {r}), 1);
    EXPECT_DOUBLE_EQ(figure("select notqty from ss_orderdetail where orderdetailid = ?", {r}), 4);
    EXPECT_DOUBLE_EQ(figure("select amount from ss_orderdetail where orderdetailid = ?", {r}), 400);
    EXPECT_EQ(change("qty=0.5").result.value(0), QStringLiteral("产品【空调】的订货数量不能小于已售数量(1)！"));
    EXPECT_NE(change("referqty=0,notqty=5").status, S_OK_);
    EXPECT_DOUBLE_EQ(figure("select referqty from ss_orderdetail where orderdetailid = ?", {r}), 1);

    // A header SET list: a cleared 货运方式 is "trafficid=null".
    EXPECT_EQ(save(header(2, id, {}, QStringLiteral("trafficid=null,remark='改'"), 0, 0, 0, 0)).status, S_OK_)
        << log().toStdString();
    EXPECT_TRUE(value("select trafficid from ss_order where orderid = ?", {id}).isNull());
    EXPECT_EQ(value("select remark from ss_order where orderid = ?", {id}).toString(), QStringLiteral("改"));
    EXPECT_NE(save(header(2, id, {}, QStringLiteral("billstate=1"), 0, 0, 0, 0)).status, S_OK_);
    EXPECT_EQ(count("select billstate from ss_order where orderid = ?", {id}), 0);
    // The open and due lines the order keeps are the server's too, on a new order as on a
    // change: an open order counts none (the picker would offer it, the due lines count it).
    for (const char *set : {"openlines=1", "duelines=1", "remark='x',openlines=1"})
        EXPECT_NE(save(header(2, id, {}, QString::fromLatin1(set), 0, 0, 0, 0)).status, S_OK_) << set;
    const Answer named = save(header(1, 0, kHeaderColumns + ",openlines,duelines",
                                     QStringLiteral("'2026-06-01',57,%1,'HT-1',null,1,1").arg(customer), 1, 0, 0, 0),
                              {row(Row{})});
    EXPECT_NE(named.status, S_OK_);
    EXPECT_EQ(count("select count(*) from ss_order where openlines <> 0 or duelines <> 0"), 0);
}

TEST_P(SalesOrders, LowestDiscountBindsRestrictedOperatorsUnlessAnAuthoriserLendsHisLimit)
{
    const qint64 clerk = operatorWith({"0400103", "0400104", "2702202"});
    acc().exec("update aa_staff set lowdisc1 = 0.95, lowdisc2 = 0.9 where staffid = ?", {clerk});
    const qint64 lender = operatorWith({});
    acc().exec("update aa_staff set lowdisc1 = 0.8, lowdisc2 = 0.85 where staffid = ?", {lender});
    const Row low{.disc = "0.85", .newprice = "85"};
    struct Case {
        const char *what;
        Row row;
        bool lent;
        const char *message;
    } cases[] = {
        {"below the smaller limit", low, false, "客户折扣低于最低折扣，请重新输入！"},
        {"price ratio below the limit", Row{.disc = "0.9", .newprice = "85"}, false,
         "客户折扣低于最低折扣，请重新输入！"},
        {"at the smaller limit", Row{.disc = "0.9", .newprice = "90"}, false, ""},
        {"below the limit with a lent authoriser", low, true, ""},
        // A price below 0 has no ratio: it takes more off than any discount.
        {"list and business price below 0", Row{.oldprice = "-100", .disc = "1", .newprice = "-100"}, false,
         "客户折扣低于最低折扣，请重新输入！"},
        {"business price below 0 on no list price", Row{.oldprice = "0", .disc = "1", .newprice = "-100"}, false,
         "客户折扣低于最低折扣，请重新输入！"},
        // No list price is not the customer's: the row is held to his price.
        {"a business price on no list price", Row{.oldprice = "0", .disc = "1", .newprice = "100"}, false,
         "产品【空调】的原始单价(0)与客户的价格(100)不符！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(clerk);
        if (c.lent)
            approve(lender);
        const Answer a = create({c.row}, 0, -1, c.lent ? lender : 0);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        if (c.lent && a.status == S_OK_)
            EXPECT_EQ(value("select accreditstaffid from ss_order where orderid = ?", {a.result[2]}).toLongLong(), lender);
    }
    // An administrator is never bound.
    actAs(operatorWith({"2702202"}), true);
    EXPECT_EQ(create({Row{.disc = "0.5", .newprice = "50"}}).status, S_OK_) << log().toStdString();
}

// A clerk bound by 2702202 orders at the list price his form locks: the customer's price
// of his kind, or one the price chooser offers (both order forms take it). A crafted
// client's low list price at 折扣 1 is refused by the goods' name, nothing written; a
// later save holds only the rows it prices to the price of now.
TEST_P(SalesOrders, ARestrictedClerksOrderRowCarriesTheCustomersListPrice)
{
    const qint64 clerk = operatorWith({"0400103", "0400104", "2702202"});
    acc().exec("update aa_staff set lowdisc1 = 0.9, lowdisc2 = 0.9 where staffid = ?", {clerk});
    const qint64 free = operatorWith({"0400103", "0400104"});
    acc().exec("update aa_goods set lowprice = 95 where goodsid = ?", {goods});
    const Row crafted{.oldprice = "50", .disc = "1", .newprice = "50"};
    struct Case {
        const char *what;
        qint64 staff;
        bool administrator;
        Row row;
        const char *message; // empty: saved
    } cases[] = {
        {"a crafted list price", clerk, false, crafted, "产品【空调】的原始单价(50)与客户的价格(100)不符！"},
        {"the customer's price", clerk, false, Row{.disc = "1", .newprice = "100"}, ""},
        {"the chooser's 最低售价", clerk, false, Row{.oldprice = "95", .disc = "1", .newprice = "95"}, ""},
        {"an administrator", 1, true, crafted, ""},
        {"a clerk without the code", free, false, crafted, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(c.staff, c.administrator);
        const qint64 orders = value("select count(*) from ss_order").toLongLong();
        const int lines = logLines();
        const Answer a = create({c.row});
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(value("select count(*) from ss_order").toLongLong(), orders + (*c.message ? 0 : 1));
        EXPECT_LE(logLines(), lines + 1);
    }

    actAs(clerk);
    const qint64 id = made({Row{.disc = "1", .newprice = "100"}});
    acc().exec("update aa_goods set sprice = 120 where goodsid = ?", {goods});
    const QString rowCond = QStringLiteral("orderdetailid=%1").arg(firstRow(id));
    auto changed = [&](const QString &set) {
        return QStringList{set, rowCond, QStringLiteral("orderdetailid=0"), rowCond};
    };
    EXPECT_EQ(save(header(0, id, {}, {}, 0, 1, 0, 0), {}, changed(QStringLiteral("qty=3"))).status, S_OK_)
        << log().toStdString();
    EXPECT_EQ(
        save(header(0, id, {}, {}, 0, 1, 0, 0), {}, changed(QStringLiteral("oldprice=50,newprice=50"))).result.value(0),
        QStringLiteral("产品【空调】的原始单价(50)与客户的价格(120)不符！"));
    EXPECT_DOUBLE_EQ(figure("select oldprice from ss_orderdetail where orderid = ?", {id}), 100);
    EXPECT_DOUBLE_EQ(figure("select qty from ss_orderdetail where orderid = ?", {id}), 3);
}

// The limit that binds a restricted operator is the smaller of his own two, or in its
// place, higher or lower, the smaller of the two an authoriser lent to this very save
// (an administrator lends his as anyone does). An order made under an authoriser lends
// nothing to its later saves: a row a restricted operator adds or changes is held to his
// limit, the rows he does not touch are left alone.
TEST_P(SalesOrders, LowestDiscountIsTheOperatorsOwnOrTheOneLentToThisSave)
{
    enum class Lender { None, Plain, Administrator };
    // New: a new order with one row at disc. The others change an order that another
    // restricted operator made under an administrator's limit of 0.7, its row at 0.75:
    // Header its contract number alone, Added a row at disc, Discount its row to disc,
    // Qty its row's quantity alone.
    enum class Save { New, Header, Added, Discount, Qty };
    using enum Lender;
    using enum Save;
    struct Case {
        const char *what;
        const char *own, *lent; // the smaller limit of the operator and of the lender
        Lender lender;
        Save save;
        const char *disc, *price; // what the save gives, and a row's price at it (list price 100)
        bool accepted;
    } cases[] = {
        {"below his own", "0.9", "", None, New, "0.85", "85", false},
        {"a lower limit lent", "0.9", "0.8", Plain, New, "0.85", "85", true},
        {"a higher limit lent takes the place of his own", "0.8", "0.9", Plain, New, "0.85", "85", false},
        {"an administrator lends his own limit", "0.9", "0.8", Administrator, New, "0.85", "85", true},
        {"below the limit an administrator lent", "0.9", "0.8", Administrator, New, "0.75", "75", false},
        {"later, the header alone", "0.9", "", None, Header, "", "", true},
        {"later, a row added at his own limit", "0.9", "", None, Added, "0.9", "90", true},
        {"later, a row added below his own limit", "0.9", "", None, Added, "0.85", "85", false},
        {"later, the authorised row changed again", "0.9", "", None, Discount, "0.76", "76", false},
        {"later, the row changed under a limit lent to this save", "0.9", "0.7", Plain, Discount, "0.76", "76", true},
        {"later, a higher limit lent to this save", "0.7", "0.9", Plain, Discount, "0.8", "80", false},
        {"later, the authorised row's quantity alone", "0.9", "", None, Qty, "", "", false},
        {"later, the quantity under an administrator's limit lent to this save", "0.9", "0.7", Administrator, Qty, "",
         "", true},
    };
    const QStringList rights{"0400103", "0400104", "2702202"};
    // The limit in one column and 1 in the other: the operator's in lowdisc1, a lender's
    // in lowdisc2, so that the smaller of the two is taken from either.
    auto staffWith = [&](const QStringList &codes, const char *limit, bool lends, bool administrator) {
        const qint64 staff = operatorWith(codes);
        const double l = QString::fromLatin1(limit).toDouble();
        acc().exec(QStringLiteral("update aa_staff set lowdisc1 = ?, lowdisc2 = ? where staffid = ?"),
                   {lends ? 1.0 : l, lends ? l : 1.0, staff});
        if (administrator)
            acc().exec("update xt_authority set sysflag = 1 where authorityid in "
                       "(select authorityid from aa_staffauthority where staffid = ?)",
                       {staff});
        return staff;
    };
    auto madeUnderAnAdministrator = [&] {
        const qint64 maker = staffWith(rights, "0.9", false, false);
        const qint64 boss = staffWith({}, "0.7", true, true);
        actAs(maker);
        recordDiscountApproval(
            fx->session(), DiscountApproval{boss, {}, {}, true, fx->clock().now(), ApprovalPurpose::LowestDiscount});
        const Answer a = create({Row{.disc = "0.75", .newprice = "75"}}, 0, -1, boss);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        return a.result.value(2).toLongLong();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const bool later = c.save != New;
        const qint64 id = later ? madeUnderAnAdministrator() : 0;
        const qint64 clerk = staffWith(rights, c.own, false, false);
        const qint64 lender = c.lender == None ? 0 : staffWith({}, c.lent, true, c.lender == Administrator);
        actAs(clerk);
        if (lender > 0)
            recordDiscountApproval(
                fx->session(),
                DiscountApproval{
                    lender, {}, {}, c.lender == Administrator, fx->clock().now(), ApprovalPurpose::LowestDiscount});
        const Row given{.disc = c.disc, .newprice = c.price};
        const QString rowCond = QStringLiteral("orderdetailid=%1").arg(firstRow(id));
        auto changed = [&](const QString &set) {
            return QStringList{set, rowCond, QStringLiteral("orderdetailid=0"), rowCond};
        };
        Answer a;
        switch (c.save) {
        case New:
            a = create({given}, 0, -1, lender);
            break;
        case Header:
            a = save(header(2, id, {}, QStringLiteral("contractno='HT-2'"), 0, 0, 0, 0, lender));
            break;
        case Added:
            a = save(header(0, id, {}, {}, 1, 0, 0, 0, lender), {row(given)});
            break;
        case Discount:
            a = save(header(0, id, {}, {}, 0, 1, 0, 0, lender), {},
                     changed(QStringLiteral("disc=%1,newprice=%2").arg(c.disc, c.price)));
            break;
        case Qty:
            a = save(header(0, id, {}, {}, 0, 1, 0, 0, lender), {}, changed(QStringLiteral("qty=3")));
            break;
        }
        EXPECT_EQ(a.result.value(0), c.accepted ? QString() : QStringLiteral("客户折扣低于最低折扣，请重新输入！"))
            << log().toStdString();
        EXPECT_EQ(a.status, c.accepted ? S_OK_ : E_FAIL_);
        if (later && !c.accepted) {
            EXPECT_EQ(value("select count(*) from ss_orderdetail where orderid = ?", {id}).toLongLong(), 1);
            EXPECT_DOUBLE_EQ(figure("select disc from ss_orderdetail where orderid = ?", {id}), 0.75);
            EXPECT_DOUBLE_EQ(figure("select qty from ss_orderdetail where orderid = ?", {id}), 2);
        }
    }
}

TEST_P(SalesOrders, AuditUnauditAndDeleteFollowTheState)
{
    // New and audited in one call.
    const qint64 id = made({Row{}}, 1);
    EXPECT_EQ(count("select billstate from ss_order where orderid = ?", {id}), 1);
    EXPECT_GT(count("select empid from ss_order where orderid = ?", {id}), 0);
    EXPECT_EQ(audit(id).result.value(0), QStringLiteral("单据已审核！"));
    EXPECT_EQ(save(header(2, id, {}, QStringLiteral("remark='x'"), 0, 0, 0, 0)).result.value(0),
              QStringLiteral("单据已审核，不能修改！"));
    EXPECT_EQ(remove(id).result.value(0), QStringLiteral("单据已审核，不能删除！"));

    // Un-audit is refused while a row is quoted.
    acc().exec("update ss_orderdetail set referqty = 1 where orderid = ?", {id});
    EXPECT_EQ(unaudit(id).result.value(0), QStringLiteral("该单据已被其它单据引用，不能反审核！"));
    acc().exec("update ss_orderdetail set referqty = 0 where orderid = ?", {id});
    EXPECT_EQ(unaudit(id).status, S_OK_) << log().toStdString();
    EXPECT_EQ(count("select billstate from ss_order where orderid = ?", {id}), 0);
    EXPECT_TRUE(value("select empid from ss_order where orderid = ?", {id}).isNull());
    EXPECT_EQ(unaudit(id).result.value(0), QStringLiteral("单据未审核！"));
    EXPECT_EQ(remove(id).status, S_OK_) << log().toStdString();
    EXPECT_EQ(count("select count(*) from ss_orderdetail where orderid = ?", {id}), 0);

    // Rights: the list's audit right serves, a plain clerk's does not.
    const qint64 open = made({Row{}});
    actAs(operatorWith({"0400103"}));
    EXPECT_NE(audit(open).status, S_OK_);
    EXPECT_EQ(count("select billstate from ss_order where orderid = ?", {open}), 0);
    actAs(operatorWith({"0400207"}));
    EXPECT_EQ(audit(open).status, S_OK_) << log().toStdString();

    // The entry form's 审核 creates and audits with its audit right alone; that right
    // does not save without the audit, and the list's audit right creates nothing.
    const struct {
        QStringList codes;
        int audit;
        bool done;
    } entries[] = {{{"0400107"}, 1, true},
                   {{"0400107"}, 0, false},
                   {{"0400207"}, 1, false},
                   {{"0400103"}, 1, false},
                   {{"0400103", "0400207"}, 1, true}};
    for (const auto &e : entries) {
        SCOPED_TRACE(QStringLiteral("%1 audit %2").arg(e.codes.join(',')).arg(e.audit).toStdString());
        actAs(operatorWith(e.codes));
        const qint64 before = count("select count(*) from ss_order");
        const Answer a = create({Row{}}, e.audit);
        EXPECT_EQ(a.status, e.done ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_EQ(count("select count(*) from ss_order"), before + (e.done ? 1 : 0));
        if (e.done)
            EXPECT_EQ(count("select billstate from ss_order where orderid = ?", {a.result.value(2)}), 1);
    }
}

TEST_P(SalesOrders, CloseTakesOnlyEscqtyNotqtyOnAnOpenRowOfAnAuditedOrderInScope)
{
    const qint64 open = made({Row{}});
    const qint64 audited = made({Row{}, Row{.qty = "3"}}, 1);
    const qint64 first = firstRow(audited);
    const qint64 second = value("select max(orderdetailid) from ss_orderdetail where orderid = ?", {audited}).toLongLong();
    auto close = [&](qint64 row, const char *set = "escqty=notqty") {
        return update("ss_orderdetail", QString::fromLatin1(set), QStringLiteral("orderdetailid=%1").arg(row));
    };
    auto picked = [&] {
        const Answer a = query(50, kOpenOrders + QStringLiteral(" and a.orderid=%1").arg(audited));
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        return count("select count(*) from ss_order a where" + kOpenOrders + " and a.orderid = ?", {audited}) > 0;
    };
    const qint64 seller = operatorWith({"0400303"});
    const qint64 stranger = operatorWith({"0400303", "2700202"});
    acc().exec("update ss_order set salesmanid = ? where orderid = ?", {seller, audited});
    struct Case {
        const char *what;
        qint64 who; // 0: the administrator of the fixture
        qint64 row;
        const char *set;
        bool passes;
    } cases[] = {
        {"another column", seller, first, "escqty=1", false},
        {"a second assignment", seller, first, "escqty=notqty,qty=9", false},
        {"a row of an open order", seller, firstRow(open), "escqty=notqty", false},
        {"without a save right", operatorWith({"0400206"}), first, "escqty=notqty", false},
        {"outside his own orders", stranger, first, "escqty=notqty", false},
        {"his own order's open row", seller, first, "escqty=notqty", true},
        {"a closed row", seller, first, "escqty=notqty", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(c.who);
        EXPECT_EQ(close(c.row, c.set).status == S_OK_, c.passes) << log().toStdString();
    }
    EXPECT_DOUBLE_EQ(figure("select escqty from ss_orderdetail where orderdetailid = ?", {first}), 2);
    EXPECT_DOUBLE_EQ(figure("select escqty from ss_orderdetail where orderdetailid = ?", {second}), 0);
    EXPECT_TRUE(picked());
    actAs(seller);
    EXPECT_EQ(close(second).status, S_OK_) << log().toStdString();
    EXPECT_FALSE(picked()); // its last open row closed, the order leaves the picker
}

// The open-order picker is opened by the purchase order forms as well as the sale forms,
// and its 终止 serves whoever may save there.
TEST_P(SalesOrders, ThePurchaseOrderFormsThatOpenThePickerCloseItsRowsToo)
{
    const qint64 audited = made({Row{}}, 1);
    const qint64 row = firstRow(audited);
    for (const char *right : {"0300103", "0300104"}) {
        SCOPED_TRACE(right);
        acc().exec("update ss_orderdetail set escqty = 0 where orderdetailid = ?", {row});
        actAs(operatorWith({QString::fromLatin1(right)}));
        const Answer a = update("ss_orderdetail", "escqty=notqty", QStringLiteral("orderdetailid=%1").arg(row));
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_DOUBLE_EQ(figure("select escqty from ss_orderdetail where orderdetailid = ?", {row}), 2);
    }
}

// 终止 closes a row for good: an un-audit takes back the audit alone, so after it and a
// new audit the closed row is still off the open-order picker and holds no stock, and
// the rows left open are open as before (purchase orders and transfer applications keep
// their closed rows through an un-audit too).
TEST_P(SalesOrders, ARowClosedByTerminationStaysClosedThroughUnauditAndAudit)
{
    const qint64 id = made({Row{}, Row{.qty = "3"}}, 1);
    const qint64 closed = firstRow(id);
    const qint64 open = value("select max(orderdetailid) from ss_orderdetail where orderid = ?", {id}).toLongLong();
    ASSERT_EQ(update("ss_orderdetail", "escqty=notqty", QStringLiteral("orderdetailid=%1").arg(closed)).status, S_OK_)
        << log().toStdString();
    ASSERT_EQ(unaudit(id).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select escqty from ss_orderdetail where orderdetailid = ?", {closed}), 2);
    ASSERT_EQ(audit(id).status, S_OK_) << log().toStdString();

    EXPECT_DOUBLE_EQ(figure("select escqty from ss_orderdetail where orderdetailid = ?", {closed}), 2);
    EXPECT_DOUBLE_EQ(figure("select notqty from ss_orderdetail where orderdetailid = ?", {open}), 3);
    const Answer picker = query(51, QStringLiteral(" a.qty>a.referqty and a.escqty=0 and a.orderid=%1").arg(id));
    ASSERT_EQ(picker.status, S_OK_) << log().toStdString();
    const RowPacket &rows = fx->session().queryClt;
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.rows[0].value(rows.fieldIndex("orderdetailid")).toLongLong(), open);
    EXPECT_DOUBLE_EQ(openlines::perGoods(acc(), openlines::Kind::Reserved, {goods}).value(goods).toDouble(), 3);
}

// A row closed by 终止 and changed once the order is un-audited stays closed, and what it
// closed is what it holds open: escqty follows notqty, so both agree with the ordered
// quantity whatever the change, and the audited order again neither offers the row nor
// reserves stock for it.
TEST_P(SalesOrders, AClosedRowChangedOnAnUnauditedOrderStaysClosedWithItsFiguresAgreeing)
{
    const qint64 id = made({Row{}, Row{.qty = "3"}}, 1);
    const qint64 closed = firstRow(id);
    ASSERT_EQ(update("ss_orderdetail", "escqty=notqty", QStringLiteral("orderdetailid=%1").arg(closed)).status, S_OK_)
        << log().toStdString();
    ASSERT_EQ(unaudit(id).status, S_OK_) << log().toStdString();
    const QString cond = QStringLiteral("orderdetailid=%1").arg(closed);
    const struct {
        const char *set;
        double qty;
    } cases[] = {{"qty=5", 5}, {"qty=1", 1}, {"newprice=70,disc=0.7", 1}, {"qty=2.5,remark='改'", 2.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        const Answer a = save(header(0, id, {}, {}, 0, 1, 0, 0), {},
                              {QString::fromLatin1(c.set), cond, QStringLiteral("orderdetailid=0"), cond});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_DOUBLE_EQ(figure("select qty from ss_orderdetail where orderdetailid = ?", {closed}), c.qty);
        EXPECT_DOUBLE_EQ(figure("select notqty from ss_orderdetail where orderdetailid = ?", {closed}), c.qty);
        EXPECT_DOUBLE_EQ(figure("select escqty from ss_orderdetail where orderdetailid = ?", {closed}), c.qty);
    }
    // A row never closed keeps escqty 0 through a change.
    const qint64 open = value("select max(orderdetailid) from ss_orderdetail where orderid = ?", {id}).toLongLong();
    const QString openCond = QStringLiteral("orderdetailid=%1").arg(open);
    ASSERT_EQ(save(header(0, id, {}, {}, 0, 1, 0, 0), {},
                   {QStringLiteral("qty=4"), openCond, QStringLiteral("orderdetailid=0"), openCond})
                  .status,
              S_OK_)
        << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select escqty from ss_orderdetail where orderdetailid = ?", {open}), 0);

    ASSERT_EQ(audit(id).status, S_OK_) << log().toStdString();
    const Answer picker = query(51, QStringLiteral(" a.qty>a.referqty and a.escqty=0 and a.orderid=%1").arg(id));
    ASSERT_EQ(picker.status, S_OK_) << log().toStdString();
    const RowPacket &rows = fx->session().queryClt;
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.rows[0].value(rows.fieldIndex("orderdetailid")).toLongLong(), open);
    EXPECT_DOUBLE_EQ(openlines::perGoods(acc(), openlines::Kind::Reserved, {goods}).value(goods).toDouble(), 4);
}

// What a change leaves closed of an order row: a row closed by 终止 closes all it holds
// open, and never more (escqty above notqty would count as closed what nobody may take,
// and off what its quoting bills may take again); a row never closed stays open.
TEST(OrderRowClosure, AChangedRowClosesWhatItHoldsOpenAndNoMore)
{
    const struct {
        const char *closedBefore, *notQty, *closedAfter;
    } cases[] = {
        {"0", "5", "0"}, // never closed
        {"3", "5", "5"}, // raised
        {"5", "2", "2"}, // lowered
        {"3", "0", "0"}, // lowered to what its bills quote: nothing left to close
        {"2.5", "1.25", "1.25"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.closedBefore) + " closed, " + c.notQty + " open");
        EXPECT_EQ(bills::closedAfterChange(Decimal::parse(QString::fromLatin1(c.closedBefore)),
                                           Decimal::parse(QString::fromLatin1(c.notQty)))
                      .toString(),
                  QString::fromLatin1(c.closedAfter));
    }
}

TEST_P(SalesOrders, ListsCountPrintsUnderThePrintRightAndQueriesNameTheirColumns)
{
    const qint64 id = made({Row{}}, 1);
    const QString cond = QStringLiteral("orderid=%1").arg(id);
    actAs(operatorWith({"0400206"}));
    EXPECT_EQ(update("ss_order", "printqty=printqty+1", cond).status, S_OK_) << log().toStdString();
    EXPECT_NE(update("ss_order", "billstate=0", cond).status, S_OK_);
    EXPECT_NE(update("ss_order", "openlines=0", cond).status, S_OK_);
    EXPECT_NE(update("ss_order", "printqty=printqty+1,duelines=0", cond).status, S_OK_);
    actAs(operatorWith({"0400104"}));
    EXPECT_NE(update("ss_order", "printqty=printqty+1", cond).status, S_OK_);
    EXPECT_EQ(count("select printqty from ss_order where orderid = ?", {id}), 1);
    EXPECT_EQ(count("select billstate from ss_order where orderid = ?", {id}), 1);
    EXPECT_EQ(count("select openlines + duelines from ss_order where orderid = ?", {id}), 2);

    actAs(-1, true);
    // Every alias the list's searches name, an apostrophe doubled.
    const Answer headers =
        query(50, QStringLiteral(" (b.name like '%O''Neil%' or c.namecode like '%x%' or d.name like '%王%' or "
                                 "e.name like '%x%' or f.name like '%汽%' or g.name like '%x%' or h.name like '%x%' "
                                 "or i.name like '%x%' or a.contractno like '%HT%') and a.orderid>0"));
    EXPECT_EQ(headers.status, S_OK_) << headers.result.value(0).toStdString() << log().toStdString();
    const Answer rows = query(51, QStringLiteral(" a.orderid=%1").arg(id));
    EXPECT_EQ(rows.status, S_OK_) << rows.result.value(0).toStdString() << log().toStdString();
}

// A done print counts on one order his list shows the clerk: a clerk bound to his own
// orders (2700202) counts no print on another salesman's, and no condition counts many.
TEST_P(SalesOrders, APrintCountsOnOneOrderTheClerkSees)
{
    const qint64 clerk = operatorWith({"2700202", "0400206"});
    const qint64 his = made({Row{}}, 1), theirs = made({Row{}}, 1);
    acc().exec("update ss_order set salesmanid = ? where orderid = ?", {clerk, his});
    acc().exec("update ss_order set salesmanid = ? where orderid = ?", {operatorWith({}), theirs});
    actAs(clerk);
    struct Case {
        const char *what;
        QString condition;
        bool counted;
    } cases[] = {
        {"another salesman's order", QStringLiteral("orderid=%1").arg(theirs), false},
        {"every order", QStringLiteral("orderid>0"), false},
        {"his own order", QStringLiteral("orderid=%1").arg(his), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(update("ss_order", "printqty=printqty+1", c.condition).status, c.counted ? S_OK_ : E_FAIL_)
            << log().toStdString();
    }
    EXPECT_EQ(count("select printqty from ss_order where orderid = ?", {his}), 1);
    EXPECT_EQ(count("select printqty from ss_order where orderid = ?", {theirs}), 0);
}

TEST_P(SalesOrders, HistoryPriceIsTheCustomersLatestAuditedOrderRow)
{
    auto history = [&] {
        const Answer a = call(AA_GetPrice, {texts({"1", "0", "2", "0", QString::number(goods), QString::number(customer),
                                                   "57", ""})},
                              -1);
        EXPECT_EQ(a.status, S_OK_) << log().toStdString();
        return fx->session().queryClt;
    };
    EXPECT_TRUE(history().rows.isEmpty()) << "no order yet";
    made({Row{.oldprice = "120", .disc = "0.9", .newprice = "108"}}, 1);
    made({Row{.oldprice = "150", .disc = "0.95", .newprice = "142.5"}}); // an open order is no history
    const RowPacket rows = history();
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows.value(0, "price").toDouble(), 120);
    EXPECT_DOUBLE_EQ(rows.value(0, "disc").toDouble(), 0.9);
}

// A quantity the column holds (16 whole digits) but no figure does, and amounts that
// grow beyond their columns (14 whole digits), are refused with their reason on both
// backends, with nothing stored and nothing logged.
TEST_P(SalesOrders, FiguresBeyondWhatTheColumnsHoldAreRefusedWithTheirReason)
{
    const char *tooLarge = "产品【空调】的数量、单价或金额太大！";
    struct Case {
        const char *what;
        Row row;
        const char *message; // empty: stored
    } cases[] = {
        {"a quantity of 16 digits", {.qty = "2000000000000000"}, tooLarge},
        {"an amount of 15 digits", {.qty = "100000000", .oldprice = "1000000", .disc = "1", .newprice = "1000000"},
         tooLarge},
        {"a price whose tax takes the total beyond",
         {.qty = "1", .oldprice = "90000000000000", .disc = "1", .newprice = "90000000000000"}, tooLarge},
        {"the largest that fits", {.qty = "1", .oldprice = "80000000000000", .disc = "1", .newprice = "80000000000000"},
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = value("select count(*) from ss_order").toLongLong();
        const int lines = logLines();
        const Answer a = create({c.row});
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(value("select count(*) from ss_order").toLongLong(), before + (*c.message ? 0 : 1));
        EXPECT_EQ(logLines(), lines) << log().toStdString();
    }
    EXPECT_DOUBLE_EQ(figure("select max(goodsamount) from ss_orderdetail"), 93600000000000);
}

// Sale bills quoting order rows (1) and sale-out rows (2).
class OrderQuotes : public SalesOrders {
protected:
    void prepare() override
    {
        SalesOrders::prepare();
        store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
    }
    struct Sale {
        int typeflag = 1, billtype = 0;
        int referType = 1;
        qint64 referId = 0;
        const char *qty = "1";
        qint64 goods = 0;    // 0: the fixture's
        qint64 customer = 0; // 0: the fixture's
    };
    Answer sale(const Sale &b, int audit = 0)
    {
        const QString cols = QStringLiteral("goodsid,storeid,qty,oldprice,disc,newprice,taxrate,discamount,qift,deliver,"
                                            "typeflag,referbilltype,referbillid");
        const QString vals = QStringLiteral("%1,%2,%3,100,1,100,0,0,0,0,0,%4,%5")
                                 .arg(b.goods ? b.goods : goods)
                                 .arg(store)
                                 .arg(QString::fromLatin1(b.qty))
                                 .arg(b.referType)
                                 .arg(b.referId);
        const QStringList head{"1",
                               "1",
                               "1",
                               "0",
                               "saleid",
                               "billtype,saletype,billdate,typeflag,opid,customerid",
                               QStringLiteral("%1,0,'2026-06-01',%2,57,%3")
                                   .arg(b.billtype)
                                   .arg(b.typeflag)
                                   .arg(b.customer ? b.customer : customer),
                               "1",
                               "0",
                               "0",
                               "57",
                               QString::number(audit),
                               "0",
                               ""};
        return save(head, {cols, vals, QStringLiteral("saledetailid=0"), QString(), QStringLiteral("saledetailid")});
    }
    double orderFigure(const char *column, qint64 row)
    {
        return figure(QStringLiteral("select %1 from ss_orderdetail where orderdetailid = ?").arg(QString::fromLatin1(column)),
                      {row});
    }
    qint64 store = 0;
};

TEST_P(OrderQuotes, SaleRowsQuoteOpenOrderRowsWithinTheirQuantity)
{
    const qint64 open = firstRow(made({Row{}}));
    const qint64 order = made({Row{.qty = "3"}}, 1);
    const qint64 row = firstRow(order);
    struct Case {
        const char *what;
        Sale sale;
        const char *message; // empty: stored
    } cases[] = {
        {"a row of an open order", {.referId = open}, "引用的销售订单明细不存在、未审核或已终止！"},
        {"a return quoting an order row", {.billtype = 1, .referId = row}, "不能引用该类单据（来源类型1）！"},
        {"an unknown kind", {.referType = 7, .referId = row}, "不能引用该类单据（来源类型7）！"},
        {"two of three", {.referId = row, .qty = "2"}, ""},
        {"the same row again above what is open", {.referId = row, .qty = "2"}, "产品【空调】的数量超过销售订单的未售数量(1)！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sale(c.sale).result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
    }
    EXPECT_DOUBLE_EQ(orderFigure("referqty", row), 2);
    EXPECT_DOUBLE_EQ(orderFigure("notqty", row), 1);
    EXPECT_EQ(unaudit(order).result.value(0), QStringLiteral("该单据已被其它单据引用，不能反审核！"));

    // The order row's counters follow the quoting row's change and removal.
    const qint64 saleId = value("select saleid from ss_saledetail where referbilltype = 1 and referbillid = ?", {row}).toLongLong();
    const qint64 saleRow = value("select saledetailid from ss_saledetail where saleid = ?", {saleId}).toLongLong();
    const QString cond = QStringLiteral("saledetailid=%1").arg(saleRow);
    const QStringList head{"1", "1", "0", QString::number(saleId), "saleid", "", "", "0", "1", "0", "57", "0", "0", ""};
    EXPECT_EQ(save(head, {}, {QStringLiteral("qty=3"), cond, QStringLiteral("saledetailid=0"), cond}).status, S_OK_)
        << log().toStdString();
    EXPECT_DOUBLE_EQ(orderFigure("notqty", row), 0);
    EXPECT_EQ(save(head, {}, {QStringLiteral("qty=4"), cond, QStringLiteral("saledetailid=0"), cond}).status, E_FAIL_);
    EXPECT_DOUBLE_EQ(orderFigure("referqty", row), 3);
    EXPECT_EQ(count("select count(*) from ss_order a where" + kOpenOrders + " and a.orderid = ?", {order}), 0);
    EXPECT_EQ(simple(AA_NoPassDelBill, {"1", "1", "1", QString::number(saleId), "57"}).status, S_OK_)
        << log().toStdString();
    EXPECT_DOUBLE_EQ(orderFigure("referqty", row), 0);
    EXPECT_DOUBLE_EQ(orderFigure("notqty", row), 3);
    EXPECT_EQ(unaudit(order).status, S_OK_) << log().toStdString();
}

TEST_P(OrderQuotes, ReturnsQuoteAuditedSaleOutsOfTheirKindWithinWhatWasSold)
{
    const Answer wholesale = sale({.referType = 0, .qty = "2"}, 1);
    ASSERT_EQ(wholesale.status, S_OK_) << wholesale.result.value(0).toStdString() << log().toStdString();
    const qint64 sold = value("select saledetailid from ss_saledetail where saleid = ?", {wholesale.result[2]}).toLongLong();
    const Answer open = sale({.referType = 0, .qty = "2"});
    const qint64 unaudited = value("select saledetailid from ss_saledetail where saleid = ?", {open.result[2]}).toLongLong();
    struct Case {
        const char *what;
        Sale sale;
        const char *message;
    } cases[] = {
        {"a sale-out quoting a sale-out", {.referType = 2, .referId = sold}, "不能引用该类单据（来源类型2）！"},
        {"a retail return quoting a wholesale row", {.typeflag = 0, .billtype = 1, .referType = 2, .referId = sold},
         "引用的销售出库单明细不存在、未审核或类型不符！"},
        {"a return of an open sale-out", {.billtype = 1, .referType = 2, .referId = unaudited},
         "引用的销售出库单明细不存在、未审核或类型不符！"},
        {"a return above what was sold", {.billtype = 1, .referType = 2, .referId = sold, .qty = "3"},
         "产品【空调】的退货数量超过可退数量(2)！"},
        {"a return of one", {.billtype = 1, .referType = 2, .referId = sold, .qty = "1"}, ""},
        {"a second return above what is left", {.billtype = 1, .referType = 2, .referId = sold, .qty = "2"},
         "产品【空调】的退货数量超过可退数量(1)！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sale(c.sale).result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
    }
    EXPECT_DOUBLE_EQ(figure("select referqty from ss_saledetail where saledetailid = ?", {sold}), 1);
}

// An order row is sold to the customer who ordered it and a sale-out row taken back from
// the customer it was sold to: another customer's sale would close the order out of his
// open goods, and his return would owe him for what another bought, while the buyer
// still owes it. So also when the header's customer is changed afterwards.
TEST_P(OrderQuotes, AQuotingRowIsSoldToOrTakenBackFromItsSourcesCustomer)
{
    const qint64 other = acc().insert("insert into aa_company (name, customer) values ('赵六', 1)", {}, "companyid");
    const qint64 orderRow = firstRow(made({Row{.qty = "3"}}, 1));
    const Answer sold = sale({.referType = 0, .qty = "2"}, 1);
    ASSERT_EQ(sold.status, S_OK_) << sold.result.value(0).toStdString() << log().toStdString();
    const qint64 saleRow =
        value("select saledetailid from ss_saledetail where saleid = ?", {sold.result[2]}).toLongLong();
    struct Case {
        const char *what;
        Sale sale;
        const char *message; // empty: stored
    } cases[] = {
        {"another customer's order",
         {.referId = orderRow, .customer = other},
         "客户与引用的销售订单客户不一致，请重新选择！"},
        {"another customer's sale taken back",
         {.billtype = 1, .referType = 2, .referId = saleRow, .customer = other},
         "客户与引用的销售出库单客户不一致，请重新选择！"},
        {"the order's customer", {.referId = orderRow}, ""},
        {"the sale's customer", {.billtype = 1, .referType = 2, .referId = saleRow}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 bills = value("select count(*) from ss_sale").toLongLong();
        const int lines = logLines();
        EXPECT_EQ(sale(c.sale).result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(value("select count(*) from ss_sale").toLongLong(), bills + (*c.message ? 0 : 1));
        EXPECT_EQ(logLines(), lines) << log().toStdString();
    }
    EXPECT_DOUBLE_EQ(orderFigure("referqty", orderRow), 1);
    EXPECT_DOUBLE_EQ(figure("select referqty from ss_saledetail where saledetailid = ?", {saleRow}), 1);

    // The header of a quoting bill changed to another customer is refused, rows and all.
    for (const int type : {1, 2}) {
        SCOPED_TRACE(type);
        const qint64 bill = value("select saleid from ss_saledetail where referbilltype = ? and referbillid = ?",
                                  {type, type == 1 ? orderRow : saleRow})
                                .toLongLong();
        const QStringList head{"1",
                               "1",
                               "2",
                               QString::number(bill),
                               "saleid",
                               "",
                               QStringLiteral("customerid=%1").arg(other),
                               "0",
                               "0",
                               "0",
                               "57",
                               "0",
                               "0",
                               ""};
        EXPECT_EQ(save(head).result.value(0), type == 1
                                                  ? QStringLiteral("客户与引用的销售订单客户不一致，请重新选择！")
                                                  : QStringLiteral("客户与引用的销售出库单客户不一致，请重新选择！"))
            << log().toStdString();
        EXPECT_EQ(value("select customerid from ss_sale where saleid = ?", {bill}).toLongLong(), customer);
    }
}

// A clerk bound by 2702202 sells a quoted row at its source row's list price, even once
// the customer's catalogue price has moved on; another list price on a quoting row is
// refused as on any row.
TEST_P(OrderQuotes, ARestrictedClerkQuotesAtTheSourceRowsListPrice)
{
    const qint64 orderRow = firstRow(made({Row{.qty = "3", .disc = "1", .newprice = "100"}}, 1));
    const Answer sold = sale({.referType = 0, .qty = "2"}, 1);
    ASSERT_EQ(sold.status, S_OK_) << sold.result.value(0).toStdString() << log().toStdString();
    const qint64 saleRow =
        value("select saledetailid from ss_saledetail where saleid = ?", {sold.result[2]}).toLongLong();
    acc().exec("update aa_goods set sprice = 120 where goodsid = ?", {goods});
    const qint64 clerk = operatorWith({"0400303", "0400403", "0400404", "2702202"});
    acc().exec("update aa_staff set lowdisc1 = 0.9, lowdisc2 = 0.9 where staffid = ?", {clerk});
    actAs(clerk);
    struct Case {
        const char *what;
        Sale sale;
        const char *message; // empty: stored
    } cases[] = {
        // Retail: the entry form takes no chooser price (the last sale's price among them).
        {"a row quoting none at the old price",
         {.typeflag = 0, .referType = 0},
         "产品【空调】的原始单价(100)与客户的价格(120)不符！"},
        {"an order row at its price", {.referId = orderRow}, ""},
        {"a sale row taken back at its price", {.billtype = 1, .referType = 2, .referId = saleRow}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sale(c.sale).result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
    }
    // The source's price is the one: the quoting row's list price changed is refused.
    const qint64 quoting =
        value("select saledetailid from ss_saledetail where referbilltype = 1 and referbillid = ?", {orderRow})
            .toLongLong();
    const qint64 bill = value("select saleid from ss_saledetail where saledetailid = ?", {quoting}).toLongLong();
    const QString cond = QStringLiteral("saledetailid=%1").arg(quoting);
    const QStringList head{"1", "1", "0", QString::number(bill), "saleid", "", "", "0", "1", "0", "57", "0", "0", ""};
    EXPECT_EQ(
        save(head, {}, {QStringLiteral("oldprice=120,newprice=120"), cond, QStringLiteral("saledetailid=0"), cond})
            .status,
        S_OK_)
        << log().toStdString(); // the chooser's 参考售价 on a bill saved before
    EXPECT_EQ(save(head, {}, {QStringLiteral("oldprice=50,newprice=50"), cond, QStringLiteral("saledetailid=0"), cond})
                  .result.value(0),
              QStringLiteral("产品【空调】的原始单价(50)与客户的价格(100)不符！"));
}

TEST_P(OrderQuotes, AQuotingRowKeepsItsSourceRowsGoods)
{
    const qint64 other = acc().insert("insert into aa_goods (tablecode, name) values ('K2', '冰箱')", {}, "goodsid");
    const qint64 orderRow = firstRow(made({Row{.qty = "3"}}, 1));
    const Answer sold = sale({.referType = 0, .qty = "2"}, 1);
    ASSERT_EQ(sold.status, S_OK_) << sold.result.value(0).toStdString() << log().toStdString();
    const qint64 saleRow = value("select saledetailid from ss_saledetail where saleid = ?", {sold.result[2]}).toLongLong();
    struct Case {
        const char *what;
        Sale sale;
        const char *message; // empty: stored
    } cases[] = {
        {"another goods sold off an order row", {.referId = orderRow, .goods = other}, "产品【冰箱】与引用的单据明细的产品不符！"},
        {"another goods taken back off a sale row", {.billtype = 1, .referType = 2, .referId = saleRow, .goods = other},
         "产品【冰箱】与引用的单据明细的产品不符！"},
        {"the order row's goods", {.referId = orderRow}, ""},
        {"the sale row's goods", {.billtype = 1, .referType = 2, .referId = saleRow}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sale(c.sale).result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
    }
    EXPECT_DOUBLE_EQ(orderFigure("referqty", orderRow), 1);
    EXPECT_DOUBLE_EQ(figure("select referqty from ss_saledetail where saledetailid = ?", {saleRow}), 1);

    // A change of a quoting row's goods is refused as well, and the counters stay.
    const qint64 quoting =
        value("select saledetailid from ss_saledetail where referbilltype = 1 and referbillid = ?", {orderRow}).toLongLong();
    const qint64 bill = value("select saleid from ss_saledetail where saledetailid = ?", {quoting}).toLongLong();
    const QString cond = QStringLiteral("saledetailid=%1").arg(quoting);
    const QStringList head{"1", "1", "0", QString::number(bill), "saleid", "", "", "0", "1", "0", "57", "0", "0", ""};
    const Answer changed =
        save(head, {}, {QStringLiteral("goodsid=%1").arg(other), cond, QStringLiteral("saledetailid=0"), cond});
    EXPECT_EQ(changed.result.value(0), QStringLiteral("产品【冰箱】与引用的单据明细的产品不符！")) << log().toStdString();
    EXPECT_EQ(value("select goodsid from ss_saledetail where saledetailid = ?", {quoting}).toLongLong(), goods);
    EXPECT_DOUBLE_EQ(orderFigure("referqty", orderRow), 1);
}

// What quoting rows of fractional quantities take of an order row or a sale-out row is
// counted to its places on both backends: an order row quoted whole by 0.1 and 0.7 is
// closed out, with nothing left open (SQLite added them as binary fractions).
TEST_P(OrderQuotes, FractionalQuotesCountToTheQuantitysPlaces)
{
    const qint64 order = made({Row{.qty = "0.8"}}, 1);
    const qint64 row = firstRow(order);
    for (const char *qty : {"0.1", "0.7"})
        EXPECT_EQ(sale({.referId = row, .qty = qty}).status, S_OK_) << log().toStdString();
    EXPECT_EQ(count("select count(*) from ss_orderdetail where orderdetailid = ? and referqty = qty and notqty = 0",
                    {row}),
              1);
    EXPECT_EQ(count("select count(*) from ss_order a where" + kOpenOrders + " and a.orderid = ?", {order}), 0);

    const Answer sold = sale({.referType = 0, .qty = "0.8"}, 1);
    ASSERT_EQ(sold.status, S_OK_) << log().toStdString();
    const qint64 saleRow =
        value("select saledetailid from ss_saledetail where saleid = ?", {sold.result[2]}).toLongLong();
    for (const char *qty : {"0.1", "0.7"})
        EXPECT_EQ(sale({.billtype = 1, .referType = 2, .referId = saleRow, .qty = qty}).status, S_OK_)
            << log().toStdString();
    EXPECT_EQ(count("select count(*) from ss_saledetail where saledetailid = ? and referqty = qty", {saleRow}), 1);
}

// 终止 closes what an order row still holds while an open sale quotes part of it: that
// sale may lower its quantity and raise it again up to what it quoted then, but not
// take the closed remainder, and no other sale quotes the row any more.
TEST_P(OrderQuotes, ASaleTakesNothingOfWhatTerminationClosed)
{
    const qint64 row = firstRow(made({Row{.qty = "5"}}, 1));
    const Answer open = sale({.referId = row, .qty = "2"});
    ASSERT_EQ(open.status, S_OK_) << open.result.value(0).toStdString() << log().toStdString();
    ASSERT_EQ(update("ss_orderdetail", "escqty=notqty", QStringLiteral("orderdetailid=%1").arg(row)).status, S_OK_)
        << log().toStdString();
    EXPECT_DOUBLE_EQ(orderFigure("escqty", row), 3);

    const qint64 saleId = open.result.value(2).toLongLong();
    const qint64 saleRow = value("select saledetailid from ss_saledetail where saleid = ?", {saleId}).toLongLong();
    const QString cond = QStringLiteral("saledetailid=%1").arg(saleRow);
    const QStringList head{"1", "1", "0", QString::number(saleId), "saleid", "", "", "0", "1", "0", "57", "0", "0", ""};
    const struct {
        const char *qty;
        const char *message; // empty: saved
        double quoted;
    } cases[] = {
        {"5", "产品【空调】的数量超过销售订单的未售数量(2)！", 2},
        {"3", "产品【空调】的数量超过销售订单的未售数量(2)！", 2},
        {"1", "", 1},
        {"2", "", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.qty);
        const int lines = logLines();
        const Answer a = save(
            head, {},
            {QStringLiteral("qty=%1").arg(QString::fromLatin1(c.qty)), cond, QStringLiteral("saledetailid=0"), cond});
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(a.status, *c.message ? E_FAIL_ : S_OK_);
        EXPECT_EQ(logLines(), lines);
        EXPECT_DOUBLE_EQ(figure("select qty from ss_saledetail where saledetailid = ?", {saleRow}), c.quoted);
        EXPECT_DOUBLE_EQ(orderFigure("referqty", row), c.quoted);
    }
    EXPECT_EQ(sale({.referId = row}).result.value(0), QStringLiteral("引用的销售订单明细不存在、未审核或已终止！"));
    // The sale of what was quoted is audited as it stands.
    const Answer audited =
        save({"1", "1", "0", QString::number(saleId), "saleid", "", "", "0", "0", "0", "57", "1", "0", ""});
    EXPECT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString() << log().toStdString();
}

// What a sale gives up for good of an order row closed by 终止 (its bill deleted, also
// after an un-audit, or its quoting row deleted) is closed with the row: no sale may
// quote a closed row afresh, so it would stay there neither open nor closed. What the
// sales still quoting the row may take again (up to what they quoted at 终止) stays
// theirs.
TEST_P(OrderQuotes, WhatASaleGivesUpOfAClosedRowIsClosedWithIt)
{
    const QString cols = QStringLiteral("goodsid,storeid,qty,oldprice,disc,newprice,taxrate,discamount,qift,deliver,"
                                        "typeflag,referbilltype,referbillid");
    auto line = [&](const char *qty, int referType, qint64 referId) {
        return QStringList{cols,
                           QStringLiteral("%1,%2,%3,100,1,100,0,0,0,0,0,%4,%5")
                               .arg(goods)
                               .arg(store)
                               .arg(QString::fromLatin1(qty))
                               .arg(referType)
                               .arg(referId),
                           QStringLiteral("saledetailid=0"), QString(), QStringLiteral("saledetailid")};
    };
    // A wholesale sale of a quoting row and a plain one.
    auto twoRowSale = [&](qint64 orderRow) {
        const QString vals = QStringLiteral("0,0,'2026-06-01',1,57,%1").arg(customer);
        const QString columns = QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid");
        const QStringList head{"1", "1", "1", "0", "saleid", columns, vals, "2", "0", "0", "57", "0", "0", ""};
        const Answer a = save(head, line("2", 1, orderRow) + line("1", 0, 0));
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        return a.result.value(2).toLongLong();
    };
    auto unauditSale = [&](qint64 saleId) {
        return simple(AA_NoPassDelBill, {"1", "0", "1", QString::number(saleId), "57"});
    };
    auto removeSale = [&](qint64 saleId) {
        return simple(AA_NoPassDelBill, {"1", "1", "1", QString::number(saleId), "57"});
    };
    auto removeQuotingRow = [&](qint64 saleId, qint64 orderRow) {
        const QString cond =
            QStringLiteral("saledetailid=%1")
                .arg(value("select saledetailid from ss_saledetail where saleid = ? and referbillid = ?",
                           {saleId, orderRow})
                         .toLongLong());
        const QStringList head{"1", "1", "0", QString::number(saleId), "saleid", "", "", "0", "0", "1", "57",
                               "0", "0", ""};
        return save(head, {}, {}, {cond});
    };
    enum class Way { DeleteBill, UnauditAndDeleteBill, DeleteRow };
    const struct {
        const char *what;
        Way way;
    } cases[] = {{"its open bill deleted", Way::DeleteBill},
                 {"its audited bill un-audited and deleted", Way::UnauditAndDeleteBill},
                 {"its quoting row deleted", Way::DeleteRow}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 row = firstRow(made({Row{.qty = "5"}}, 1));
        const qint64 saleId = twoRowSale(row);
        ASSERT_EQ(update("ss_orderdetail", "escqty=notqty", QStringLiteral("orderdetailid=%1").arg(row)).status, S_OK_)
            << log().toStdString();
        ASSERT_DOUBLE_EQ(orderFigure("escqty", row), 3);
        if (c.way == Way::UnauditAndDeleteBill) {
            const QStringList auditSale{"1", "1", "0", QString::number(saleId), "saleid", "", "", "0", "0", "0", "57",
                                        "1", "0", ""};
            ASSERT_EQ(save(auditSale).status, S_OK_) << log().toStdString();
            ASSERT_EQ(unauditSale(saleId).status, S_OK_) << log().toStdString();
        }
        const Answer a = c.way == Way::DeleteRow ? removeQuotingRow(saleId, row) : removeSale(saleId);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_DOUBLE_EQ(orderFigure("referqty", row), 0);
        EXPECT_DOUBLE_EQ(orderFigure("notqty", row), 5);
        EXPECT_DOUBLE_EQ(orderFigure("escqty", row), 5);
        EXPECT_EQ(sale({.referId = row}).result.value(0), QStringLiteral("引用的销售订单明细不存在、未审核或已终止！"));
    }

    // Two sales quote the row when it is closed; the one deleted gives up its 1 for good,
    // the other may still lower its 2 and take it again, but no more.
    const qint64 row = firstRow(made({Row{.qty = "5"}}, 1));
    const Answer kept = sale({.referId = row, .qty = "2"});
    const Answer gone = sale({.referId = row, .qty = "1"});
    ASSERT_EQ(kept.status, S_OK_) << log().toStdString();
    ASSERT_EQ(gone.status, S_OK_) << log().toStdString();
    ASSERT_EQ(update("ss_orderdetail", "escqty=notqty", QStringLiteral("orderdetailid=%1").arg(row)).status, S_OK_)
        << log().toStdString();
    ASSERT_EQ(removeSale(gone.result.value(2).toLongLong()).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(orderFigure("referqty", row), 2);
    EXPECT_DOUBLE_EQ(orderFigure("escqty", row), 3);
    const qint64 keptId = kept.result.value(2).toLongLong();
    const QString cond =
        QStringLiteral("saledetailid=%1")
            .arg(value("select saledetailid from ss_saledetail where saleid = ?", {keptId}).toLongLong());
    const QStringList head{"1", "1", "0", QString::number(keptId), "saleid", "", "", "0", "1", "0", "57", "0", "0", ""};
    for (const auto &[qty, message] :
         {std::pair{"1", ""}, std::pair{"2", ""}, std::pair{"3", "产品【空调】的数量超过销售订单的未售数量(2)！"}}) {
        SCOPED_TRACE(qty);
        const Answer a =
            save(head, {}, {QStringLiteral("qty=%1").arg(QString::fromLatin1(qty)), cond, "saledetailid=0", cond});
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(message)) << log().toStdString();
    }
    EXPECT_DOUBLE_EQ(orderFigure("referqty", row), 2);
    EXPECT_DOUBLE_EQ(orderFigure("escqty", row), 3);
    // The last sale lowers its quantity and goes: nobody may take the row's rest.
    ASSERT_EQ(save(head, {}, {QStringLiteral("qty=1"), cond, "saledetailid=0", cond}).status, S_OK_)
        << log().toStdString();
    ASSERT_EQ(removeSale(keptId).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(orderFigure("referqty", row), 0);
    EXPECT_DOUBLE_EQ(orderFigure("escqty", row), 5);
}

// A purchase order that quotes an order row leaves the row's counters as they are, but
// holds the order: it is neither un-audited nor deleted under the purchase order's rows,
// and the refusal names that purchase order.
TEST_P(OrderQuotes, APurchaseOrderQuotingAnOrderRowHoldsItsUnauditAndDelete)
{
    const qint64 order = made({Row{.qty = "3"}}, 1);
    const qint64 row = firstRow(order);
    const qint64 provider =
        acc().insert("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
    const QStringList head{"0", "0", "1", "0", "orderid", "billdate,opid,providerid",
                           QStringLiteral("'2026-06-01',57,%1").arg(provider), "1", "0", "0", "57", "0", "0", ""};
    const QStringList orderRow{"goodsid,qty,oldprice,disc,newprice,taxrate,referbilltype,referbillid",
                               QStringLiteral("%1,2,100,1,100,0,2,%2").arg(goods).arg(row),
                               QStringLiteral("orderdetailid=0"), QString(), QStringLiteral("orderdetailid")};
    const Answer purchase = save(head, orderRow);
    ASSERT_EQ(purchase.status, S_OK_) << purchase.result.value(0).toStdString() << log().toStdString();
    const qint64 purchaseId = purchase.result.value(2).toLongLong();
    const QString code = value("select billcode from pp_order where orderid = ?", {purchaseId}).toString();
    EXPECT_DOUBLE_EQ(orderFigure("referqty", row), 0);

    const int lines = logLines();
    EXPECT_EQ(unaudit(order).result.value(0), QStringLiteral("该单据已被采购订单【%1】引用，不能反审核！").arg(code));
    EXPECT_EQ(count("select billstate from ss_order where orderid = ?", {order}), 1);
    // An order left open under such a quote is not deleted either.
    acc().exec("update ss_order set billstate = 0 where orderid = ?", {order});
    EXPECT_EQ(remove(order).result.value(0), QStringLiteral("该单据已被采购订单【%1】引用，不能删除！").arg(code));
    EXPECT_EQ(count("select count(*) from ss_orderdetail where orderid = ?", {order}), 1);
    EXPECT_EQ(logLines(), lines);
    acc().exec("update ss_order set billstate = 1 where orderid = ?", {order});

    // Once the purchase order is gone, the order is un-audited and deleted.
    const Answer gone = simple(AA_NoPassDelBill, {"0", "1", "0", QString::number(purchaseId), "57"});
    ASSERT_EQ(gone.status, S_OK_) << gone.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(unaudit(order).status, S_OK_) << log().toStdString();
    EXPECT_EQ(remove(order).status, S_OK_) << log().toStdString();
    EXPECT_EQ(count("select count(*) from ss_order where orderid = ?", {order}), 0);
}

// An order left open while a purchase order quotes one of its rows (older account sets
// hold such orders) keeps that row: a change deleting it is refused, naming the purchase
// order, and nothing is written; its other rows are deleted as ever.
TEST_P(OrderQuotes, ARowAPurchaseOrderQuotesStaysOnAnOpenOrder)
{
    const qint64 order = made({Row{.qty = "3"}, Row{.qty = "1"}}, 1);
    const qint64 quoted = firstRow(order);
    const qint64 other = value("select max(orderdetailid) from ss_orderdetail where orderid = ?", {order}).toLongLong();
    const qint64 provider =
        acc().insert("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
    const Answer purchase =
        save({"0", "0", "1", "0", "orderid", "billdate,opid,providerid",
              QStringLiteral("'2026-06-01',57,%1").arg(provider), "1", "0", "0", "57", "0", "0", ""},
             {"goodsid,qty,oldprice,disc,newprice,taxrate,referbilltype,referbillid",
              QStringLiteral("%1,2,100,1,100,0,2,%2").arg(goods).arg(quoted), QStringLiteral("orderdetailid=0"),
              QString(), QStringLiteral("orderdetailid")});
    ASSERT_EQ(purchase.status, S_OK_) << purchase.result.value(0).toStdString() << log().toStdString();
    const QString code =
        value("select billcode from pp_order where orderid = ?", {purchase.result.value(2).toLongLong()}).toString();
    acc().exec("update ss_order set billstate = 0 where orderid = ?", {order});

    const int lines = logLines();
    const Answer refused =
        save(header(0, order, {}, {}, 0, 0, 1, 0), {}, {}, {QStringLiteral("orderdetailid=%1").arg(quoted)});
    EXPECT_NE(refused.status, S_OK_);
    EXPECT_EQ(refused.result.value(0), QStringLiteral("该单据已被采购订单【%1】引用，不能删除！").arg(code));
    EXPECT_EQ(count("select count(*) from ss_orderdetail where orderdetailid = ?", {quoted}), 1);
    EXPECT_EQ(logLines(), lines) << log().toStdString();

    const Answer done =
        save(header(0, order, {}, {}, 0, 0, 1, 0), {}, {}, {QStringLiteral("orderdetailid=%1").arg(other)});
    EXPECT_EQ(done.status, S_OK_) << done.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select count(*) from ss_orderdetail where orderid = ?", {order}), 1);
}

// So does a row a sale bill quotes on an order left open under the quote: deleting the
// row or the whole order is refused, naming the sale bill, and nothing is written; the
// sale row still names its order row and the order row still counts it. The sale once
// gone, the order is deleted as ever.
TEST_P(OrderQuotes, ARowASaleBillQuotesStaysOnAnOpenOrder)
{
    const qint64 order = made({Row{.qty = "3"}, Row{.qty = "1"}}, 1);
    const qint64 quoted = firstRow(order);
    const qint64 other = value("select max(orderdetailid) from ss_orderdetail where orderid = ?", {order}).toLongLong();
    const Answer sold = sale({.referId = quoted, .qty = "2"});
    ASSERT_EQ(sold.status, S_OK_) << sold.result.value(0).toStdString() << log().toStdString();
    const qint64 saleId = sold.result.value(2).toLongLong();
    const QString code = value("select billcode from ss_sale where saleid = ?", {saleId}).toString();
    acc().exec("update ss_order set billstate = 0 where orderid = ?", {order});

    const QString refusal = QStringLiteral("该单据已被销售单【%1】引用，不能删除！").arg(code);
    const int lines = logLines();
    const Answer rowGone =
        save(header(0, order, {}, {}, 0, 0, 1, 0), {}, {}, {QStringLiteral("orderdetailid=%1").arg(quoted)});
    EXPECT_NE(rowGone.status, S_OK_);
    EXPECT_EQ(rowGone.result.value(0), refusal);
    EXPECT_EQ(remove(order).result.value(0), refusal);
    EXPECT_EQ(count("select count(*) from ss_orderdetail where orderid = ?", {order}), 2);
    EXPECT_EQ(count("select count(*) from ss_order where orderid = ?", {order}), 1);
    EXPECT_DOUBLE_EQ(orderFigure("referqty", quoted), 2);
    EXPECT_EQ(count("select count(*) from ss_saledetail where saleid = ? and referbilltype = 1 and referbillid = ?",
                    {saleId, quoted}),
              1);
    EXPECT_EQ(logLines(), lines) << log().toStdString();

    // The row nothing quotes goes as ever; once the sale is deleted, so does the order.
    const Answer done =
        save(header(0, order, {}, {}, 0, 0, 1, 0), {}, {}, {QStringLiteral("orderdetailid=%1").arg(other)});
    EXPECT_EQ(done.status, S_OK_) << done.result.value(0).toStdString() << log().toStdString();
    const Answer saleGone = simple(AA_NoPassDelBill, {"1", "1", "1", QString::number(saleId), "57"});
    ASSERT_EQ(saleGone.status, S_OK_) << saleGone.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(remove(order).status, S_OK_) << log().toStdString();
    EXPECT_EQ(count("select count(*) from ss_orderdetail where orderid = ?", {order}), 0);
}

// A deletion in the save of one open order that names a row of another order deletes
// nothing and hears that the row is not there, whatever quotes that row: the bills quoting
// another order's rows are not named to a clerk who edits his own.
TEST_P(OrderQuotes, ARowOfAnotherOrderNamedInADeletionIsNotThere)
{
    const qint64 quotedOrder = made({Row{.qty = "3"}}, 1);
    const qint64 quoted = firstRow(quotedOrder);
    const Answer sold = sale({.referId = quoted, .qty = "2"});
    ASSERT_EQ(sold.status, S_OK_) << sold.result.value(0).toStdString() << log().toStdString();
    const qint64 provider =
        acc().insert("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
    const Answer purchase =
        save({"0", "0", "1", "0", "orderid", "billdate,opid,providerid",
              QStringLiteral("'2026-06-01',57,%1").arg(provider), "1", "0", "0", "57", "0", "0", ""},
             {"goodsid,qty,oldprice,disc,newprice,taxrate,referbilltype,referbillid",
              QStringLiteral("%1,1,100,1,100,0,2,%2").arg(goods).arg(quoted), QStringLiteral("orderdetailid=0"),
              QString(), QStringLiteral("orderdetailid")});
    ASSERT_EQ(purchase.status, S_OK_) << purchase.result.value(0).toStdString() << log().toStdString();
    const qint64 unquoted = firstRow(made({Row{}}, 1));
    const qint64 own = made({Row{}, Row{}});

    for (const qint64 row : {quoted, unquoted}) {
        SCOPED_TRACE(row == quoted ? "a row sale bills and a purchase order quote" : "a row nothing quotes");
        const int lines = logLines();
        const Answer a =
            save(header(0, own, {}, {}, 0, 0, 1, 0), {}, {}, {QStringLiteral("orderdetailid=%1").arg(row)});
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("明细记录不存在，请刷新后重试！"));
        EXPECT_EQ(count("select count(*) from ss_orderdetail where orderdetailid = ?", {row}), 1);
        EXPECT_EQ(count("select count(*) from ss_orderdetail where orderid = ?", {own}), 2);
        EXPECT_EQ(logLines(), lines) << log().toStdString();
    }
}

// On such an open order a row that a sale bill or a purchase order quotes keeps its
// goods: the quoting row names them. Its other values change as ever, and so do the
// goods of a row nothing quotes; a refused change writes nothing and logs nothing.
TEST_P(OrderQuotes, AQuotedRowOfAnOpenOrderKeepsItsGoods)
{
    const qint64 other = acc().insert("insert into aa_goods (tablecode, name) values ('K3', '冰箱')", {}, "goodsid");
    const qint64 order = made({Row{.qty = "3"}, Row{.qty = "3"}, Row{.qty = "3"}}, 1);
    const QList<qint64> rows = [&] {
        QList<qint64> ids;
        for (const auto &r :
             acc().query("select orderdetailid from ss_orderdetail where orderid = ? order by 1", {order}).rows)
            ids << r.value(0).toLongLong();
        return ids;
    }();
    const qint64 sold = rows[0], purchased = rows[1], free = rows[2];
    ASSERT_EQ(sale({.referId = sold}).status, S_OK_) << log().toStdString();
    const qint64 provider =
        acc().insert("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
    const Answer purchase =
        save({"0", "0", "1", "0", "orderid", "billdate,opid,providerid",
              QStringLiteral("'2026-06-01',57,%1").arg(provider), "1", "0", "0", "57", "0", "0", ""},
             {"goodsid,qty,oldprice,disc,newprice,taxrate,referbilltype,referbillid",
              QStringLiteral("%1,2,100,1,100,0,2,%2").arg(goods).arg(purchased), QStringLiteral("orderdetailid=0"),
              QString(), QStringLiteral("orderdetailid")});
    ASSERT_EQ(purchase.status, S_OK_) << purchase.result.value(0).toStdString() << log().toStdString();
    const QString code =
        value("select billcode from pp_order where orderid = ?", {purchase.result.value(2).toLongLong()}).toString();
    acc().exec("update ss_order set billstate = 0 where orderid = ?", {order});

    const struct {
        const char *what;
        qint64 row;
        QString set;
        QString message; // empty: stored
    } cases[] = {
        {"the goods of a row a sale bill quotes", sold, QStringLiteral("goodsid=%1").arg(other),
         QStringLiteral("该单据已被其它单据引用，不能修改！")},
        {"the goods of a row a purchase order quotes", purchased, QStringLiteral("goodsid=%1,qty=4").arg(other),
         QStringLiteral("该单据已被采购订单【%1】引用，不能修改！").arg(code)},
        {"the quantity of a quoted row", sold, QStringLiteral("qty=4"), QString()},
        {"the same goods named again", purchased, QStringLiteral("goodsid=%1").arg(goods), QString()},
        {"the goods of a row nothing quotes", free, QStringLiteral("goodsid=%1").arg(other), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int lines = logLines();
        const QString cond = QStringLiteral("orderdetailid=%1").arg(c.row);
        const Answer a =
            save(header(0, order, {}, {}, 0, 1, 0, 0), {}, {c.set, cond, QStringLiteral("orderdetailid=0"), cond});
        EXPECT_EQ(a.result.value(0), c.message) << log().toStdString();
        EXPECT_EQ(a.status, c.message.isEmpty() ? S_OK_ : E_FAIL_);
        EXPECT_EQ(logLines(), lines) << log().toStdString();
    }
    const auto goodsOf = [&](qint64 row) {
        return value("select goodsid from ss_orderdetail where orderdetailid = ?", {row}).toLongLong();
    };
    EXPECT_EQ(goodsOf(sold), goods);
    EXPECT_EQ(goodsOf(purchased), goods);
    EXPECT_EQ(goodsOf(free), other);
    EXPECT_DOUBLE_EQ(orderFigure("qty", sold), 4);
    EXPECT_DOUBLE_EQ(orderFigure("qty", purchased), 3);
}

// A clerk bound to his own bills (2700202) quotes only order rows and sale-out rows of
// bills his lists show him, as the pickers offer them; another salesman's are not there
// for him, and their counters stay.
TEST_P(OrderQuotes, QuotesKeepToTheBillsTheClerksListsShowHim)
{
    const qint64 clerk = operatorWith({"2700202", "0400403"});
    const qint64 colleague = operatorWith({});
    auto ownedBy = [&](const char *table, const char *key, qint64 id, qint64 salesman) {
        acc().exec(QStringLiteral("update %1 set salesmanid = ? where %2 = ?").arg(QString::fromLatin1(table),
                                                                                   QString::fromLatin1(key)),
                   {salesman, id});
    };
    const qint64 hisOrder = made({Row{.qty = "3"}}, 1), theirOrder = made({Row{.qty = "3"}}, 1);
    ownedBy("ss_order", "orderid", hisOrder, clerk);
    ownedBy("ss_order", "orderid", theirOrder, colleague);
    auto soldRow = [&](qint64 salesman) {
        const Answer a = sale({.referType = 0, .qty = "2"}, 1);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        ownedBy("ss_sale", "saleid", a.result.value(2).toLongLong(), salesman);
        return value("select saledetailid from ss_saledetail where saleid = ?", {a.result.value(2)}).toLongLong();
    };
    const qint64 hisSale = soldRow(clerk), theirSale = soldRow(colleague);

    actAs(clerk);
    struct Case {
        const char *what;
        Sale sale;
        const char *message; // empty: stored
    } cases[] = {
        {"a row of another salesman's order", {.referId = firstRow(theirOrder)},
         "引用的销售订单明细不存在、未审核或已终止！"},
        {"a row of his own order", {.referId = firstRow(hisOrder)}, ""},
        {"a return of another salesman's sale", {.billtype = 1, .referType = 2, .referId = theirSale},
         "引用的销售出库单明细不存在、未审核或类型不符！"},
        {"a return of his own sale", {.billtype = 1, .referType = 2, .referId = hisSale}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sale(c.sale).result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
    }
    EXPECT_DOUBLE_EQ(orderFigure("referqty", firstRow(theirOrder)), 0);
    EXPECT_DOUBLE_EQ(orderFigure("referqty", firstRow(hisOrder)), 1);
    EXPECT_DOUBLE_EQ(figure("select referqty from ss_saledetail where saledetailid = ?", {theirSale}), 0);
    EXPECT_DOUBLE_EQ(figure("select referqty from ss_saledetail where saledetailid = ?", {hisSale}), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, SalesOrders, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

INSTANTIATE_TEST_SUITE_P(Backends, OrderQuotes, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
