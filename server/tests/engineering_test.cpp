// SPDX-License-Identifier: GPL-3.0-or-later
// Engineering orders through the real bill save, confirm desk calls and generic insert
// on both backends: entry with and without confirm, the save's checks, amounts and
// subsidies recomputed by the server, the price restriction, state rules of change,
// confirm, taking back and delete, the receivable with its prepayment, the data scope
// in every step, and the progress log.
#include "common/billversion.h"
#include "common/datetext.h"
#include "common/protocol.h"
#include "ledger_figures.h"
#include "server/core/testing/methodtest.h"
#include "server/procs/service_engine.h"
#include "server/tests/engineering_columns.h"
#include "server/tests/schema_step.h"

#include <QDateTime>
#include <QMap>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

using engineeringtest::kHeaderColumns;
using engineeringtest::kRowColumns;

// What the entry form sends for one order; tests change single values.
struct Header {
    qint64 customer = 0;
    QString contract = QStringLiteral("'HT-1'"), invoiceno = QStringLiteral("''"), discount = QStringLiteral("0"),
            prepaid = QStringLiteral("0"), totals = QStringLiteral("0"), chargetype = QStringLiteral("null"),
            chargedate = QStringLiteral("null"), linkman = QStringLiteral("'张三'"), phone = QStringLiteral("'123'"),
            adr = QStringLiteral("'工地'"), remark = QStringLiteral("''"), start = QStringLiteral("'2026-03-01'"),
            end = QStringLiteral("'2026-06-30'");
    qint64 department = 0, salesman = 0;
    QString values() const
    {
        const auto id = [](qint64 v) { return v > 0 ? QString::number(v) : QStringLiteral("null"); };
        return QStringLiteral("'2026-03-01',%1,%2,%3,%4,%5,%6,%6,%7,%8,%9,%10,%11,%12,%13,%14,%15,%16")
            .arg(customer)
            .arg(contract, invoiceno, discount, prepaid, totals, chargetype, chargedate, linkman, phone, adr)
            .arg(id(department), id(salesman), remark, start, end);
    }
};

struct Row {
    qint64 store = 0, goods = 0;
    QString qty = QStringLiteral("2"), price = QStringLiteral("500"), rate = QStringLiteral("0.17"),
            discount = QStringLiteral("0"), deliver = QStringLiteral("0");
    // What a client claims as amounts: the server computes its own.
    QString claimed = QStringLiteral("1");
    QStringList request() const
    {
        return {kRowColumns,
                QStringLiteral("%1,%2,%3,%4,%5,%6,%5,%5,%7,%5,%8")
                    .arg(store)
                    .arg(goods)
                    .arg(qty, price, claimed, rate, discount, deliver),
                QStringLiteral("engineeringdetailid=0"), QString(), QStringLiteral("engineeringdetailid")};
    }
};

class EngineeringTest : public MethodTest {
protected:
    void prepare() override
    {
        customer = acc().insert("insert into aa_company (name, customer) values ('工程客户', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name) values ('主仓')", {}, "storeid");
        capped = acc().insert("insert into aa_goods (tablecode, name, sprice, lprice1, highsubsidy) values "
                              "('G1', '空调', 600, 550, 100)",
                              {}, "goodsid");
        uncapped =
            acc().insert("insert into aa_goods (tablecode, name, sprice) values ('G2', '冰箱', 800)", {}, "goodsid");
        cash = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        method = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {cash},
                              "chargetypeid");
    }

    Header header() const
    {
        Header h;
        h.customer = customer;
        return h;
    }
    Row row(qint64 goods = 0) const
    {
        Row r;
        r.store = store;
        r.goods = goods ? goods : capped;
        return r;
    }

    // AA_EditBill family 7 kind 0: a new order (id 0) or a change of one.
    Answer save(const Header &h, const QList<Row> &rows, int confirm = 0)
    {
        QStringList inserted;
        for (const Row &r : rows)
            inserted += r.request();
        const QStringList head = {"7",
                                  "0",
                                  "1",
                                  "0",
                                  "engineeringid",
                                  kHeaderColumns,
                                  h.values(),
                                  QString::number(rows.size()),
                                  "0",
                                  "0",
                                  "1",
                                  QString::number(confirm),
                                  ""};
        return saveBill(head, inserted);
    }
    Answer change(qint64 id, const QString &set, int confirm = 0)
    {
        const QStringList head = {
            "7", "0", "2", QString::number(id), "engineeringid", "", set, "0", "0", "0", "1", QString::number(confirm),
            ""};
        return call(AA_EditBill, {texts(head), texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                    4);
    }
    // The confirm desk: confirm alone, take back (operation 0) or delete (1).
    Answer confirm(qint64 id) { return change(id, QString(), 1); }
    // The desk's 工程确定 as it sends it: header unchanged (mode 0), no rows, confirm 1.
    Answer deskConfirm(qint64 id)
    {
        const QStringList head = {"7", "0", "0", QString::number(id), "engineeringid", "", "", "0", "0", "0",
                                  "1", "1", ""};
        return call(AA_EditBill, {texts(head), texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                    4);
    }
    Answer noPassDel(qint64 id, int operation)
    {
        return simple(AA_NoPassDelBill, {"4", QString::number(operation), "0", QString::number(id), "1"});
    }
    // A step of the service desks (ep_processbill2), with its change text.
    Answer step(qint64 id, int action, const QString &set = QString())
    {
        return call(ISRP_EditBill, {texts({"2", set.isEmpty() ? "0" : "2", QString::number(id), set, "1",
                                           QString::number(action)}),
                                    QVariant()});
    }
    qint64 saved(const Header &h, const QList<Row> &rows, int confirmed = 0)
    {
        const Answer a = save(h, rows, confirmed);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        return a.result.value(2).toLongLong();
    }
    QVariant value(qint64 id, const char *column)
    {
        return acc().scalar(
            QStringLiteral("select %1 from ep_engineering where engineeringid = ?").arg(QLatin1String(column)), {id});
    }
    double number(qint64 id, const char *column) { return value(id, column).toDouble(); }
    int state(qint64 id) { return value(id, "billstate").toInt(); }
    qint64 items(qint64 id)
    {
        return count("select count(*) from ac_counteract where billtype = 0 and chargetype = 13 and referbillid = ?",
                     {id});
    }
    double accountAmount() { return ledgertest::accountAmount(acc(), cash); }

    qint64 customer = 0, store = 0, capped = 0, uncapped = 0, cash = 0, method = 0;
};

TEST_P(EngineeringTest, EntryNumbersTheOrderAndConfirmsItWhenAsked)
{
    const Answer entered = save(header(), {row()});
    ASSERT_EQ(entered.status, S_OK_) << entered.result.value(0).toStdString();
    const qint64 id = entered.result.value(2).toLongLong();
    EXPECT_FALSE(entered.result.value(1).isEmpty());
    EXPECT_EQ(value(id, "billcode").toString(), entered.result.value(1));
    EXPECT_EQ(state(id), 0);
    EXPECT_EQ(items(id), 0);

    Header h = header();
    h.prepaid = QStringLiteral("300");
    h.chargetype = QString::number(method);
    h.chargedate = QStringLiteral("'2026-03-02'");
    const qint64 confirmed = saved(h, {row()}, 1);
    EXPECT_EQ(state(confirmed), 1);
    EXPECT_GT(value(confirmed, "empid").toLongLong(), 0);
    EXPECT_FALSE(value(confirmed, "empdate").isNull());
    EXPECT_NE(value(confirmed, "billcode").toString(), entered.result.value(1));
    // 2 × 500 × 1.17 = 1170 owed, 300 of it prepaid into the cash account.
    EXPECT_EQ(items(confirmed), 1);
    EXPECT_DOUBLE_EQ(
        acc()
            .scalar("select totalamount from ac_counteract where chargetype = 13 and referbillid = ?", {confirmed})
            .toDouble(),
        1170);
    EXPECT_DOUBLE_EQ(ledgertest::partnerFigure(acc(), "ar", customer), 870);
    EXPECT_DOUBLE_EQ(accountAmount(), 300);
    EXPECT_EQ(ledgertest::unexplained(acc()), QStringList());
    EXPECT_EQ(count("select count(*) from xt_oplog where logflag = 29 and billid = ?", {confirmed}), 1);
}

// An order whose customer or salesman lost the role since it was saved stays editable
// while they stay, and confirmable; a change may not put one without the role there.
TEST_P(EngineeringTest, AnOrderWhosePartiesLostTheirRolesStaysEditable)
{
    const qint64 seller =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('W3', '业务员', 1)", {}, "staffid");
    Header h = header();
    h.salesman = seller;
    const Answer made = save(h, {row()});
    ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString();
    const qint64 id = made.result.value(2).toLongLong();
    const int lines = logLines();
    acc().exec("update aa_company set customer = 0 where companyid = ?", {customer});
    acc().exec("update aa_staff set salesman = 0 where staffid = ?", {seller});
    const QString same = QStringLiteral("customerid=%1,salesmanid=%2,remark='改'").arg(customer).arg(seller);
    const Answer kept = change(id, same);
    EXPECT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString();
    EXPECT_EQ(count("select count(*) from ep_engineering where engineeringid = ? and remark = '改'", {id}), 1);
    const qint64 other = acc().insert("insert into aa_company (name, customer) values ('新客户', 1)", {}, "companyid");
    const qint64 clerk = acc().insert("insert into aa_staff (tablecode, name) values ('W1', '文员')", {}, "staffid");
    EXPECT_EQ(change(id, QStringLiteral("salesmanid=%1,remark='再改'").arg(clerk)).result.value(0),
              QStringLiteral("该业务员不存在，请重新选择！"));
    EXPECT_EQ(change(id, QStringLiteral("customerid=%1").arg(other)).status, S_OK_);
    EXPECT_EQ(change(id, QStringLiteral("customerid=%1").arg(customer)).result.value(0),
              QStringLiteral("该客户名称不存在，请重新选择！"));
    EXPECT_EQ(count("select coalesce(salesmanid, 0) from ep_engineering where engineeringid = ?", {id}), seller);
    EXPECT_EQ(count("select coalesce(customerid, 0) from ep_engineering where engineeringid = ?", {id}), other);
    EXPECT_EQ(count("select count(*) from ep_engineering where engineeringid = ? and remark = '改'", {id}), 1);
    EXPECT_EQ(confirm(id).status, S_OK_);
    EXPECT_EQ(logLines(), lines);
}

// The save's checks, each on an order that passes every other one: nothing is written.
TEST_P(EngineeringTest, SaveChecksRefuseTheOrderWhole)
{
    const QString fiftyOne = QStringLiteral("'") + QString(51, QLatin1Char('x')) + QStringLiteral("'");
    const QString fiftyBytes = QStringLiteral("'") + QString(25, QChar(0x6c49)) + QStringLiteral("'");
    const auto wide = [](int n) { return QStringLiteral("'") + QString(n, QChar(0x6c49)) + QStringLiteral("'"); };
    struct Case {
        const char *name;
        std::function<void(Header &, Row &)> change;
        QString message; // empty: saved
    };
    const qint64 house = 1;
    const qint64 provider = acc().insert("insert into aa_company (name, provider) values ('厂商', 1)", {}, "companyid");
    const qint64 stopped =
        acc().insert("insert into aa_company (name, customer, useflag) values ('停用客户', 1, 1)", {}, "companyid");
    const qint64 clerk = acc().insert("insert into aa_staff (tablecode, name) values ('W1', '文员')", {}, "staffid");
    const qint64 left = acc().insert(
        "insert into aa_staff (tablecode, name, salesman, useflag) values ('W2', '离职', 1, 1)", {}, "staffid");
    const qint64 seller =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('W3', '业务员', 1)", {}, "staffid");
    const Case cases[] = {
        // The customer box lists customers in use other than company 1.
        {"walk-in company as customer", [&](Header &h, Row &) { h.customer = house; },
         "该客户名称不存在，请重新选择！"},
        {"no customer", [&](Header &h, Row &) { h.customer = 0; }, "客户名称不能为空，请重新选择！"},
        {"a provider as customer", [&](Header &h, Row &) { h.customer = provider; }, "该客户名称不存在，请重新选择！"},
        {"a stopped customer", [&](Header &h, Row &) { h.customer = stopped; }, "该客户名称不存在，请重新选择！"},
        {"an unknown customer", [&](Header &h, Row &) { h.customer = 999999; }, "该客户名称不存在，请重新选择！"},
        // The salesman box lists the staff in use with the salesman flag.
        {"a clerk as salesman", [&](Header &h, Row &) { h.salesman = clerk; }, "该业务员不存在，请重新选择！"},
        {"a salesman who left", [&](Header &h, Row &) { h.salesman = left; }, "该业务员不存在，请重新选择！"},
        {"a salesman", [&](Header &h, Row &) { h.salesman = seller; }, ""},
        {"no sign date", [](Header &h, Row &) { h.start = "null"; }, "签订日期不能为空！"},
        {"no end date", [](Header &h, Row &) { h.end = "null"; }, "截止日期不能为空！"},
        // The empty date text is stored as the empty date: no date either.
        {"an empty sign date text", [](Header &h, Row &) { h.start = "''"; }, "签订日期不能为空！"},
        {"an empty end date text", [](Header &h, Row &) { h.end = "''"; }, "截止日期不能为空！"},
        {"same day", [](Header &h, Row &) { h.end = "'2026-03-01'"; }, "签订日期与截至日期不正确！"},
        {"end before sign", [](Header &h, Row &) { h.end = "'2026-02-28'"; }, "签订日期与截至日期不正确！"},
        {"a day apart", [](Header &h, Row &) { h.end = "'2026-03-02'"; }, ""},
        // Texts longer than their columns never reach the checks: the gate refuses them.
        {"invoice 51 bytes", [&](Header &h, Row &) { h.invoiceno = fiftyOne; }, "输入内容太长，请重新输入！"},
        {"contact 51 bytes", [&](Header &h, Row &) { h.linkman = fiftyOne; }, "输入内容太长，请重新输入！"},
        {"phone 51 bytes", [&](Header &h, Row &) { h.phone = fiftyOne; }, "输入内容太长，请重新输入！"},
        {"invoice 25 Chinese characters", [&](Header &h, Row &) { h.invoiceno = fiftyBytes; }, ""},
        // Within their columns' characters, beyond the form's bytes (a Chinese character counts two).
        {"invoice 26 Chinese characters", [&](Header &h, Row &) { h.invoiceno = wide(26); }, "发票号码太长！"},
        {"contact 26 Chinese characters", [&](Header &h, Row &) { h.linkman = wide(26); }, "联系人太长！"},
        {"phone 26 Chinese characters", [&](Header &h, Row &) { h.phone = wide(26); }, "联系电话太长！"},
        {"remark 251 Chinese characters", [&](Header &h, Row &) { h.remark = wide(251); }, "备注内容太长！"},
        {"contract 26 Chinese characters", [&](Header &h, Row &) { h.contract = wide(26); }, "合同号太长！"},
        {"address 101 bytes",
         [&](Header &h, Row &) { h.adr = QStringLiteral("'%1'").arg(QString(101, QLatin1Char('a'))); }, "地址太长！"},
        {"address 50 Chinese characters",
         [&](Header &h, Row &) { h.adr = QStringLiteral("'%1'").arg(QString(50, QChar(0x6c49))); }, ""},
        {"discount without row discounts", [](Header &h, Row &) { h.discount = "0.01"; },
         "优惠金额和明细不对应，请核对！"},
        {"discount a cent off its rows",
         [](Header &h, Row &r) {
             h.discount = "10";
             r.discount = "10.01";
         },
         "优惠金额和明细不对应，请核对！"},
        {"discount equal to its rows",
         [](Header &h, Row &r) {
             h.discount = "10";
             r.discount = "10";
         },
         ""},
        {"a negative prepayment", [](Header &h, Row &) { h.prepaid = "-1"; }, "预收款不能小于0！"},
        {"prepayment without method",
         [](Header &h, Row &) {
             h.prepaid = "100";
             h.chargedate = "'2026-03-02'";
         },
         "结算方式不能为空！"},
        {"prepayment without date",
         [&](Header &h, Row &) {
             h.prepaid = "100";
             h.chargetype = QString::number(method);
         },
         "结算日期不能为空！"},
        {"prepayment with an empty date text",
         [&](Header &h, Row &) {
             h.prepaid = "100";
             h.chargetype = QString::number(method);
             h.chargedate = "''";
         },
         "结算日期不能为空！"},
        {"prepayment above the amount due",
         [&](Header &h, Row &r) {
             h.prepaid = "1160.01";
             h.discount = "10";
             r.discount = "10";
             h.chargetype = QString::number(method);
             h.chargedate = "'2026-03-02'";
         },
         "预收款不能大于应结金额！"},
        {"prepayment equal to the amount due",
         [&](Header &h, Row &) {
             h.prepaid = "1170";
             h.chargetype = QString::number(method);
             h.chargedate = "'2026-03-02'";
         },
         ""},
        {"zero quantity", [](Header &, Row &r) { r.qty = "0"; }, "第1行数量必须大于0！"},
        {"negative price", [](Header &, Row &r) { r.price = "-1"; }, "第1行单价、税率和优惠金额不能小于0！"},
        {"stopped goods", [&](Header &, Row &r) { r.goods = 999999; }, "第1行商品不存在或已停用！"},
        // Each figure fits its column, their product would not (and wrapped in 64 bits).
        {"a row discount above its goods amount, which would make the amount due negative",
         [](Header &h, Row &r) {
             h.discount = "1170.01";
             r.discount = "1170.01";
         },
         "第1行优惠金额不能大于价税合计！"},
        {"a row discount of its whole goods amount",
         [](Header &h, Row &r) {
             h.discount = "1170";
             r.discount = "1170";
         },
         ""},
        {"an amount beyond what a column holds",
         [](Header &, Row &r) {
             r.qty = "100000000";
             r.price = "100000000";
         },
         "第1行数量、单价或金额太大！"},
    };
    qint64 savedOrders = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Header h = header();
        Row r = row();
        c.change(h, r);
        const Answer a = save(h, {r});
        if (c.message.isEmpty()) {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            ++savedOrders;
        } else {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), c.message);
        }
        EXPECT_EQ(count("select count(*) from ep_engineering"), savedOrders);
        EXPECT_EQ(count("select count(*) from ep_engineeringdetail"), savedOrders);
    }
    const Answer none = save(header(), {});
    EXPECT_EQ(none.result.value(0), QStringLiteral("明细不能为空，请新增！"));
    // Rows each within their columns whose sum is not: the amount due was stored as it
    // came and booked as the customer's receivable at the confirm (wrapped beyond 9.2e14).
    const struct {
        const char *what, *price;
        int rows;
    } totals[] = {{"two rows making 10^14", "50000000000000", 2},
                  {"twenty rows summing beyond 64 bits", "99999999999999", 20}};
    for (const auto &t : totals) {
        SCOPED_TRACE(t.what);
        Row big = row();
        big.qty = QStringLiteral("1");
        big.rate = QStringLiteral("0");
        big.price = QString::fromLatin1(t.price);
        const int lines = logLines();
        const Answer a = save(header(), QList<Row>(t.rows, big), 1);
        EXPECT_EQ(a.result.value(0), QStringLiteral("单据的总金额太大！"));
        EXPECT_EQ(logLines(), lines);
        EXPECT_EQ(count("select count(*) from ep_engineering"), savedOrders);
        EXPECT_EQ(count("select count(*) from ac_counteract"), 0);
    }
}

// Amounts and subsidies are the server's; the subsidy is each row's own goods' cap.
// The order's invoice kind, settlement method, department and salesman are on file or
// none, as the entry form's boxes take them from their lists: an order naming a
// department or salesman that is not there falls out of every list scoped by them. Each
// is refused with its box's message, through a new order and through a change of an
// entered one; none (0, null) and a record on file are taken. An order without a bill
// date, which the entry never sends, fails with the default text and one log line.
// Nothing is written. A confirm alone checks none of it again.
TEST_P(EngineeringTest, HeaderLookupsAreOnFileAndTheOrderHasItsDate)
{
    const qint64 department = acc().insert("insert into aa_department (name) values ('工程部')", {}, "departmentid");
    const qint64 invoice = acc().insert("insert into aa_invoice (name) values ('增值税票')", {}, "invoiceid");
    const qint64 salesman =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('Y1', '业务员甲', 1)", {}, "staffid");
    struct Case {
        const char *column;
        QString value;
        const char *message; // empty: stored; "-": the default text with a log line
    } cases[] = {
        {"invoiceid", "999999", "该发票类别不存在，请重新选择！"},
        {"chargetypeid", "999999", "该结算方式不存在，请重新选择！"},
        {"departmentid", "999999", "该业务部门不存在，请重新选择！"},
        {"salesmanid", "999999", "该业务员不存在，请重新选择！"},
        {"billdate", "null", "-"},
        // An empty date text stands for 1900-01-01, no bill date either; a day that is
        // none and full-width digits are no date at all.
        {"billdate", "''", "-"},
        {"billdate", "'2026-02-30'", "输入的日期不正确，请重新输入！"},
        {"billdate", QStringLiteral("'２０２６-０６-０１'"), "输入的日期不正确，请重新输入！"},
        {"invoiceid", QString::number(invoice), ""},
        {"chargetypeid", QString::number(method), ""},
        {"departmentid", QString::number(department), ""},
        {"salesmanid", QString::number(salesman), ""},
        {"departmentid", "0", ""},
        {"invoiceid", "null", ""},
    };
    const auto orders = [&] { return count("select count(*) from ep_engineering"); };
    for (const Case &c : cases) {
        const QString column = QString::fromLatin1(c.column);
        const QString expected = *c.message == '-' ? QStringLiteral("保存失败！") : QString::fromUtf8(c.message);
        const int logged = *c.message == '-' ? 1 : 0;
        {
            SCOPED_TRACE(QStringLiteral("new order %1=%2").arg(column, c.value).toStdString());
            // The entry's header with the one value in place (or added).
            QStringList cols = kHeaderColumns.split(QLatin1Char(','));
            QStringList vals = header().values().split(QLatin1Char(','));
            if (const qsizetype at = cols.indexOf(column); at >= 0)
                vals[at] = c.value;
            else
                cols << column, vals << c.value;
            const qint64 before = orders();
            const int lines = logLines();
            const QStringList head = {
                "7", "0", "1", "0", "engineeringid", cols.join(QLatin1Char(',')), vals.join(QLatin1Char(',')), "1", "0",
                "0", "1", "0", ""};
            const Answer a = call(
                AA_EditBill,
                {texts(head), texts(row().request() << QString()), texts({QString()}), texts({QString()}), QVariant()},
                4);
            EXPECT_EQ(a.result.value(0), expected) << fx->errorLogLines().join('\n').toStdString();
            EXPECT_EQ(logLines(), lines + logged) << fx->errorLogLines().join('\n').toStdString();
            EXPECT_EQ(orders(), before + (*c.message ? 0 : 1));
        }
        SCOPED_TRACE(QStringLiteral("changed order %1=%2").arg(column, c.value).toStdString());
        const Answer made = save(header(), {row()});
        ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString()
                                      << fx->errorLogLines().join('\n').toStdString();
        const qint64 id = made.result.value(2).toLongLong();
        const QVariant was = value(id, c.column);
        const int lines = logLines();
        const Answer a = change(id, column + QLatin1Char('=') + c.value);
        EXPECT_EQ(a.result.value(0), expected) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(logLines(), lines + logged) << fx->errorLogLines().join('\n').toStdString();
        const QVariant kept = value(id, c.column);
        if (!*c.message)
            EXPECT_EQ(kept.isNull() ? QStringLiteral("null") : kept.toString(), c.value);
        else
            EXPECT_EQ(kept, was);
    }
    // Saved with a department on file; the department is removed; the confirm alone goes on.
    const qint64 gone = acc().insert("insert into aa_department (name) values ('旧部门')", {}, "departmentid");
    const Answer made = save(header(), {row()});
    ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
    const qint64 id = made.result.value(2).toLongLong();
    ASSERT_EQ(change(id, QStringLiteral("departmentid=%1").arg(gone)).status, S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    acc().exec("delete from aa_department where departmentid = ?", {gone});
    const Answer confirmed = deskConfirm(id);
    EXPECT_EQ(confirmed.status, S_OK_) << confirmed.result.value(0).toStdString()
                                       << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(state(id), 1);
}

TEST_P(EngineeringTest, AmountsAndSubsidiesAreComputedPerRow)
{
    struct Case {
        const char *price;
        bool cappedGoods;
        double goodsamount, subsidy;
    };
    const Case cases[] = {{"500", true, 1170, 152.1}, {"1000", true, 2340, 200}, {"500", false, 1170, 0}};
    QList<Row> rows;
    for (const Case &c : cases) {
        Row r = row(c.cappedGoods ? capped : uncapped);
        r.price = QString::fromLatin1(c.price);
        r.claimed = QStringLiteral("99999");
        rows << r;
    }
    Header h = header();
    h.totals = QStringLiteral("1");
    const qint64 id = saved(h, rows);
    const RowPacket got = acc().query("select amount, taxamount, goodsamount, subsidy from ep_engineeringdetail "
                                      "where engineeringid = ? order by engineeringdetailid",
                                      {id});
    ASSERT_EQ(got.rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(got.rows[i].value(2).toDouble(), cases[i].goodsamount);
        EXPECT_DOUBLE_EQ(got.rows[i].value(0).toDouble() + got.rows[i].value(1).toDouble(), cases[i].goodsamount);
        EXPECT_DOUBLE_EQ(got.rows[i].value(3).toDouble(), cases[i].subsidy);
    }
    EXPECT_DOUBLE_EQ(number(id, "factamount"), 4680);
    EXPECT_DOUBLE_EQ(number(id, "totalamount"), 4680);
    EXPECT_DOUBLE_EQ(number(id, "subsidyamount"), 352.1);
}

// Under the price restriction the row's price is the one the entry form gives the
// customer's price kind, whatever the client sent.
TEST_P(EngineeringTest, PriceRestrictionTakesThePriceOfTheCustomersKind)
{
    struct Case {
        const char *name;
        int kind;
        bool history;
        double price;
    } cases[] = {
        {"lprice1", 5, false, 550},
        {"no price kind", 0, false, 0},
        {"history price", 11, true, 520},
        {"history price, never sold", 11, false, 0},
    };
    const qint64 clerk = operatorWith({"2800103", "2702202"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        acc().exec("delete from ss_saledetail", {});
        acc().exec("delete from ss_sale", {});
        acc().exec("update aa_company set sprice = ? where companyid = ?", {c.kind, customer});
        if (c.history) {
            const qint64 sale =
                acc().insert("insert into ss_sale (billcode, billtype, billstate, customerid, billdate) "
                             "values ('XS1', 0, 1, ?, '2026-03-01')",
                             {customer}, "saleid");
            acc().exec("insert into ss_saledetail (saleid, goodsid, storeid, qty, oldprice, newprice) values "
                       "(?, ?, ?, 1, 520, 510)",
                       {sale, capped, store});
        }
        actAs(clerk);
        Row r = row();
        r.price = QStringLiteral("1");
        const qint64 id = saved(header(), {r});
        EXPECT_DOUBLE_EQ(
            acc().scalar("select newprice from ep_engineeringdetail where engineeringid = ?", {id}).toDouble(),
            c.price);
        EXPECT_DOUBLE_EQ(number(id, "factamount"), 2 * c.price * 1.17);
    }
}

// Changes and deletes only while entered; confirm 0→1, take back 1→0.
// The entry form's 确定 creates and confirms an order with its confirm right alone; that
// right saves nothing without the confirm, and the desk's confirm right creates nothing.
TEST_P(EngineeringTest, TheEntryFormsConfirmRightAloneCreatesAndConfirms)
{
    const struct {
        QStringList codes;
        int confirm;
        bool done;
    } cases[] = {{{"2800104"}, 1, true},
                 {{"2800104"}, 0, false},
                 {{"2900103"}, 1, false},
                 {{"2800103"}, 1, false},
                 {{"2800103", "2900103"}, 1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 confirm %2").arg(c.codes.join(',')).arg(c.confirm).toStdString());
        actAs(operatorWith(c.codes));
        const qint64 before = count("select count(*) from ep_engineering");
        const Answer a = save(header(), {row()}, c.confirm);
        EXPECT_EQ(a.status, c.done ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_EQ(count("select count(*) from ep_engineering"), before + (c.done ? 1 : 0));
        if (c.done)
            EXPECT_EQ(state(a.result.value(2).toLongLong()), 1);
    }
}

// That confirm right changes no order on file, though: an order changed and confirmed in
// one save (the order editor's 确定, which tests the desk's 2900103) needs the editor's
// change right 2900105 beside the desk's confirm right; a refused save changes and
// confirms nothing.
TEST_P(EngineeringTest, TheEntryFormsConfirmRightAloneChangesNoOrderOnFile)
{
    const struct {
        QStringList codes;
        bool done;
    } cases[] = {{{"2800104"}, false},
                 {{"2900103"}, false},
                 {{"2800103", "2800104"}, false},
                 {{"2900105", "2800104"}, false},
                 {{"2900105", "2900103"}, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codes.join(',').toStdString());
        actAs(1, true);
        const qint64 id = saved(header(), {row()});
        actAs(operatorWith(c.codes));
        const Answer a = change(id, QStringLiteral("remark='改'"), 1);
        EXPECT_EQ(a.status, c.done ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_EQ(state(id), c.done ? 1 : 0);
        EXPECT_EQ(value(id, "remark").toString() == QStringLiteral("改"), c.done);
    }
}

// Nor does it confirm an order on file left as it was: the desk's 工程确定 (header
// unchanged, no rows, confirm 1) is the desk's right 2900103, as the desk and the order
// editor test it; the entry form's 确定 only confirms the order its own save creates.
// A refused confirm leaves the order entered, with no receivable.
TEST_P(EngineeringTest, OnlyTheDesksConfirmRightConfirmsAnUnchangedOrderOnFile)
{
    const struct {
        QStringList codes;
        bool done;
    } cases[] = {{{"2800104"}, false},
                 {{"2800103", "2800104"}, false},
                 {{"2900105", "2800104"}, false},
                 {{"2900104"}, false},
                 {{"2900103"}, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codes.join(',').toStdString());
        actAs(1, true);
        const qint64 id = saved(header(), {row()});
        actAs(operatorWith(c.codes));
        const Answer a = deskConfirm(id);
        EXPECT_EQ(a.status, c.done ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_EQ(state(id), c.done ? 1 : 0);
        EXPECT_EQ(items(id), c.done ? 1 : 0);
        if (!c.done)
            EXPECT_EQ(a.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
    }
}

TEST_P(EngineeringTest, StatesGovernChangeConfirmTakeBackAndDelete)
{
    const qint64 id = saved(header(), {row()});
    ASSERT_EQ(change(id, QStringLiteral("remark='改'")).status, S_OK_);
    EXPECT_EQ(noPassDel(id, 0).status, E_FAIL_);
    ASSERT_EQ(confirm(id).status, S_OK_);
    EXPECT_EQ(state(id), 1);
    EXPECT_EQ(confirm(id).status, E_FAIL_);

    const Answer edit = change(id, QStringLiteral("remark='再改'"));
    EXPECT_EQ(edit.status, E_FAIL_);
    EXPECT_TRUE(edit.result.value(0).contains(QStringLiteral("已确定"))) << edit.result.value(0).toStdString();
    EXPECT_EQ(noPassDel(id, 1).status, E_FAIL_);
    EXPECT_EQ(value(id, "remark").toString(), QStringLiteral("改"));

    ASSERT_EQ(noPassDel(id, 0).status, S_OK_);
    EXPECT_EQ(state(id), 0);
    EXPECT_TRUE(value(id, "empid").isNull());
    EXPECT_EQ(items(id), 0);

    acc().exec("insert into ep_engineeringruler (billid, opcontent) values (?, '开工')", {id});
    ASSERT_EQ(noPassDel(id, 1).status, S_OK_);
    EXPECT_EQ(count("select count(*) from ep_engineering where engineeringid = ?", {id}), 0);
    EXPECT_EQ(count("select count(*) from ep_engineeringdetail where engineeringid = ?", {id}), 0);
    EXPECT_EQ(count("select count(*) from ep_engineeringruler where billid = ?", {id}), 0);
}

// A confirm desk's row goes out of date when a colleague moves the order on (into
// construction, to audit): the desk's commands on it are refused with the order's code
// and a word of what happened, and leave the order, its receivable and its stock-out
// bill as they were.
TEST_P(EngineeringTest, TheConfirmDesksCommandsOnAnOrderThatMovedOnAreRefused)
{
    const qint64 id = saved(header(), {row()}, 1);
    ASSERT_EQ(step(id, 6).status, S_OK_);
    const QString code = value(id, "billcode").toString();
    const auto stockBills = [&] {
        return count("select count(*) from st_inout where referbillid = ? and referbilltype = 26", {id});
    };
    const qint64 bills = stockBills();
    ASSERT_EQ(bills, 1);
    for (int moved : {2, 3}) {
        if (moved == 3)
            ASSERT_EQ(step(id, 3).status, S_OK_);
        const struct {
            const char *name;
            std::function<Answer()> command;
            QString message;
        } commands[] = {
            {"反确定", [&] { return noPassDel(id, 0); }, QStringLiteral("工程单【%1】的状态已改变，请刷新后重试！")},
            {"删除", [&] { return noPassDel(id, 1); }, QStringLiteral("工程单【%1】已确定，不能修改！")},
            {"工程确定", [&] { return deskConfirm(id); }, QStringLiteral("工程单【%1】已确定！")},
            {"修改单据", [&] { return change(id, QStringLiteral("remark='改'")); },
             QStringLiteral("工程单【%1】已确定，不能修改！")},
        };
        for (const auto &c : commands) {
            SCOPED_TRACE(QStringLiteral("%1 in state %2").arg(QString::fromUtf8(c.name)).arg(moved).toStdString());
            const Answer a = c.command();
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), c.message.arg(code));
            EXPECT_EQ(state(id), moved);
            EXPECT_EQ(items(id), 1);
            EXPECT_FALSE(value(id, "empid").isNull());
            EXPECT_EQ(value(id, "remark").toString(), QString());
            EXPECT_EQ(stockBills(), bills);
        }
    }
}

// The entry and edit forms write the order's contract, parties of the sale and goods; the
// information-fee party and the service progress are the construction desk's, held to
// their rules there (a provider for information fees, a progress of the list): a save that
// names them is refused, on a new order and on a change, and writes nothing.
TEST_P(EngineeringTest, EntryLeavesTheDesksColumnsToTheDesks)
{
    const qint64 notAnInfoParty =
        acc().insert("insert into aa_company (name, customer) values ('另一客户', 1)", {}, "companyid");
    const QString sets[] = {QStringLiteral("providerinfoid=%1").arg(notAnInfoParty), QStringLiteral("serviceplanid=77"),
                            QStringLiteral("serviceplanremark='已完工'"), QStringLiteral("chargeobject2=1")};
    const qint64 id = saved(header(), {row()});
    for (const QString &set : sets) {
        SCOPED_TRACE(set.toStdString());
        const QString column = set.section(QLatin1Char('='), 0, 0);
        const Answer changed = change(id, set);
        EXPECT_EQ(changed.status, E_FAIL_);
        EXPECT_TRUE(value(id, column.toLatin1().constData()).isNull() ||
                    value(id, column.toLatin1().constData()).toInt() == 0);

        Header h = header();
        h.remark = QStringLiteral("''," ) + set.section(QLatin1Char('='), 1);
        const qint64 before = count("select count(*) from ep_engineering");
        QStringList inserted = row().request();
        const QStringList head = {"7", "0", "1", "0", "engineeringid",
                                  QString(kHeaderColumns).replace(QStringLiteral("remark"), QStringLiteral("remark,") + column),
                                  h.values(), "1", "0", "0", "1", "0", ""};
        const Answer created = call(
            AA_EditBill, {texts(head), texts(inserted << QString()), texts({QString()}), texts({QString()}), QVariant()}, 4);
        EXPECT_EQ(created.status, E_FAIL_);
        EXPECT_EQ(count("select count(*) from ep_engineering"), before);
    }
    // What the forms send still passes.
    EXPECT_EQ(change(id, QStringLiteral("remark='改',linkman='李四'")).status, S_OK_);
}

// The receivable with its prepayment: withdrawn on taking back, which a cash receipt
// that settled part of it blocks.
TEST_P(EngineeringTest, TakingBackUndoesTheLedgerUnlessACashBillSettledIt)
{
    Header h = header();
    h.prepaid = QStringLiteral("170");
    h.chargetype = QString::number(method);
    h.chargedate = QStringLiteral("'2026-03-02'");
    const qint64 id = saved(h, {row()}, 1);
    EXPECT_DOUBLE_EQ(accountAmount(), 170);
    ASSERT_EQ(noPassDel(id, 0).status, S_OK_);
    EXPECT_EQ(items(id), 0);
    EXPECT_DOUBLE_EQ(accountAmount(), 0);
    EXPECT_DOUBLE_EQ(ledgertest::partnerFigure(acc(), "ar", customer), 0);

    ASSERT_EQ(confirm(id).status, S_OK_);
    const qint64 item = count("select counteractid from ac_counteract where chargetype = 13 and referbillid = ?", {id});
    // The receipt takes its money into an account of its own, so the prepayment's stays in view.
    const qint64 bank = acc().insert("insert into aa_chargeaccount (name) values ('银行')", {}, "chargeaccountid");
    const QStringList cashHead = {"3",
                                  "0",
                                  "1",
                                  "0",
                                  "cashid",
                                  "billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid",
                                  QStringLiteral("0,0,'2026-03-05',100,100,1,%1,%2").arg(customer).arg(bank),
                                  "1",
                                  "0",
                                  "0",
                                  "1",
                                  "1",
                                  ""};
    const QStringList cashRow = {"counteractid,amount", QStringLiteral("%1,100").arg(item), "cashdetailid=0", QString(),
                                 "cashdetailid"};
    const Answer receipt = call(
        AA_EditBill,
        {texts(cashHead), texts(QStringList(cashRow) << QString()), texts({QString()}), texts({QString()}), QVariant()},
        4);
    ASSERT_EQ(receipt.status, S_OK_) << receipt.result.value(0).toStdString();
    EXPECT_EQ(noPassDel(id, 0).status, E_FAIL_);
    EXPECT_EQ(state(id), 1);
    EXPECT_DOUBLE_EQ(accountAmount(), 170);
    EXPECT_EQ(ledgertest::unexplained(acc()), QStringList());
}

// A delivery order quoting the order's rows takes their goods to the customer: the
// cancel waits until it is cancelled itself.
TEST_P(EngineeringTest, CancelWaitsForTheDeliveriesQuotingTheOrder)
{
    const qint64 reason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
    const QString cancel = QStringLiteral("cancelid=%1,uncomment='不做了'").arg(reason);
    Row delivered = row(uncapped);
    delivered.deliver = QStringLiteral("1");
    const qint64 id = saved(header(), {delivered}, 1);
    ASSERT_EQ(step(id, 6).status, S_OK_);
    const qint64 line =
        acc().scalar("select engineeringdetailid from ep_engineeringdetail where engineeringid = ?", {id}).toLongLong();
    const qint64 express = acc().insert("insert into ex_express (billcode, billstate, billtype, customerid, billdate) "
                                        "values ('PS0001', 0, 0, ?, '2026-01-05')",
                                        {customer}, "expressid");
    acc().exec("insert into ex_expressdetail (expressid, goodsid, storeid, qty, referbilltype, referbillid) "
               "values (?, ?, ?, 1, 5, ?)",
               {express, uncapped, store, line});

    const Answer held = step(id, 100, cancel);
    EXPECT_EQ(held.status, E_FAIL_);
    EXPECT_TRUE(held.result.value(0).contains(QStringLiteral("已被配送单【PS0001】引用，请先取消配送单！")))
        << held.result.value(0).toStdString();
    EXPECT_EQ(state(id), 2);
    EXPECT_EQ(acc().scalar("select coalesce(cancelid, 0) from ep_engineering where engineeringid = ?", {id}).toLongLong(),
              0);

    acc().exec("update ex_express set cancelid = ?, billstate = 1 where expressid = ?", {reason, express});
    const Answer cancelled = step(id, 100, cancel);
    ASSERT_EQ(cancelled.status, S_OK_) << cancelled.result.value(0).toStdString();
    EXPECT_EQ(state(id), 3);
}

// 转入施工 sends the rows without delivery out by one open generated stock-out bill; the
// cancel deletes that bill while it is open and is refused once the stock keeper audited it.
TEST_P(EngineeringTest, ConstructionGeneratesTheStockOutBillWhichCancelRemovesWhileOpen)
{
    const qint64 reason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
    const QString cancel = QStringLiteral("cancelid=%1,uncomment='不做了'").arg(reason);
    Row delivered = row(uncapped);
    delivered.deliver = QStringLiteral("1");
    Row second = row();
    second.qty = QStringLiteral("3");
    const qint64 id = saved(header(), {row(), delivered, second}, 1);
    const auto bills = [&](qint64 order) {
        return count("select count(*) from st_inout where referbilltype = 26 and referbillid = ?", {order});
    };
    const Answer early = step(saved(header(), {row()}), 6);
    EXPECT_EQ(early.status, E_FAIL_) << "an order not confirmed stays";
    EXPECT_EQ(count("select count(*) from st_inout"), 0);

    const Answer moved = step(id, 6);
    ASSERT_EQ(moved.status, S_OK_) << moved.result.value(0).toStdString();
    EXPECT_EQ(state(id), 2);
    ASSERT_EQ(bills(id), 1);
    const qint64 inout =
        acc().scalar("select inoutid from st_inout where referbilltype = 26 and referbillid = ?", {id}).toLongLong();
    EXPECT_EQ(acc().scalar("select billtype from st_inout where inoutid = ?", {inout}).toInt(), 1);
    EXPECT_EQ(acc().scalar("select billstate from st_inout where inoutid = ?", {inout}).toInt(), 0);
    const RowPacket lines = acc().query("select goodsid, storeid, qty from st_inoutdetail where inoutid = ? order by qty",
                                        {inout});
    ASSERT_EQ(lines.rows.size(), 2) << "the delivered row leaves by its delivery order";
    EXPECT_EQ(lines.rows[0].value(0).toLongLong(), capped);
    EXPECT_EQ(lines.rows[0].value(1).toLongLong(), store);
    EXPECT_DOUBLE_EQ(lines.rows[0].value(2).toDouble(), 2);
    EXPECT_DOUBLE_EQ(lines.rows[1].value(2).toDouble(), 3);
    EXPECT_EQ(count("select count(*) from st_stockjournal"), 0) << "nothing moves before the stock keeper's audit";

    // A remark wider than its column (101 Chinese characters, 202 bytes) is refused.
    const Answer wide =
        step(id, 100, QStringLiteral("cancelid=%1,uncomment='%2'").arg(reason).arg(QString(101, QChar(0x957F))));
    EXPECT_EQ(wide.status, E_FAIL_);
    EXPECT_EQ(wide.result.value(0), QStringLiteral("备注内容太长！"));
    EXPECT_EQ(state(id), 2);
    const Answer cancelled = step(id, 100, cancel);
    ASSERT_EQ(cancelled.status, S_OK_) << cancelled.result.value(0).toStdString();
    EXPECT_EQ(state(id), 3);
    EXPECT_EQ(bills(id), 0);
    EXPECT_EQ(count("select count(*) from st_inoutdetail"), 0);

    // Once audited, the bill holds the order in construction.
    const qint64 audited = saved(header(), {row()}, 1);
    ASSERT_EQ(step(audited, 6).status, S_OK_);
    acc().exec("update st_inout set billstate = 1 where referbilltype = 26 and referbillid = ?", {audited});
    const Answer refused = step(audited, 100, cancel);
    EXPECT_EQ(refused.status, E_FAIL_);
    EXPECT_TRUE(refused.result.value(0).contains(QStringLiteral("审核"))) << refused.result.value(0).toStdString();
    EXPECT_EQ(state(audited), 2);
    EXPECT_EQ(bills(audited), 1);
}

// A row's ticks 需送货, 需安装 and 赠品 are kept as 1 or 0: a ticked flag sent as -1 (or any
// number but 0) is ticked, on a new order and on a change of an entered one. A row
// with delivery held -1, so that it left neither by the construction's stock-out bill
// (rows without delivery) nor by a delivery order (the delivery picker offers the rows
// with delivery 1): its goods never left the store.
TEST_P(EngineeringTest, ARowsTickedFlagsAreOneOrNone)
{
    const auto rowRequest = [&](qint64 goods, const char *deliver, const char *install, const char *gift) {
        return QStringList{
            kRowColumns + QStringLiteral(",install,qift"),
            QStringLiteral("%1,%2,1,500,1,0.17,1,1,0,1,%3,%4,%5")
                .arg(store)
                .arg(goods)
                .arg(QString::fromLatin1(deliver), QString::fromLatin1(install), QString::fromLatin1(gift)),
            QStringLiteral("engineeringdetailid=0"), QString(), QStringLiteral("engineeringdetailid")};
    };
    const QStringList rows = rowRequest(capped, "0", "0", "0") + rowRequest(uncapped, "-1", "-1", "-1") +
                             rowRequest(uncapped, "2", "0", "1");
    const QStringList head = {"7", "0", "1", "0", "engineeringid", kHeaderColumns, header().values(), "3", "0",
                              "0", "1", "1", ""};
    const Answer a = saveBill(head, rows);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    const qint64 id = a.result.value(2).toLongLong();
    const auto ticks = [&] {
        QStringList out;
        for (const auto &r : acc()
                                 .query("select deliver, install, qift from ep_engineeringdetail where "
                                        "engineeringid = ? order by engineeringdetailid",
                                        {id})
                                 .rows)
            out << QStringLiteral("%1%2%3").arg(r.value(0).toInt()).arg(r.value(1).toInt()).arg(r.value(2).toInt());
        return out;
    };
    EXPECT_EQ(ticks(), (QStringList{"000", "111", "101"}));
    ASSERT_EQ(step(id, 6).status, S_OK_);
    // The rows without delivery leave by the stock-out bill, the others wait for the
    // delivery orders, whose picker lists them.
    EXPECT_EQ(count("select count(*) from st_inoutdetail d join st_inout h on h.inoutid = d.inoutid where "
                    "h.referbilltype = 26 and h.referbillid = ?",
                    {id}),
              1);
    const Answer toDeliver =
        call(AA_Query, {texts({"0", "0", "194", "1",
                               QStringLiteral(" a.qty>a.expressqty and a.deliver=1 and a.engineeringid=%1").arg(id)}),
                        QVariant()});
    ASSERT_EQ(toDeliver.status, S_OK_) << toDeliver.result.join(' ').toStdString();
    EXPECT_EQ(fx->session().queryClt.rows.size(), 2);

    // A change of an entered order's row ticks it as well.
    const qint64 entered = saved(header(), {row()});
    const qint64 line =
        acc()
            .scalar("select engineeringdetailid from ep_engineeringdetail where engineeringid = ?", {entered})
            .toLongLong();
    const QStringList changeHead = {"7", "0", "2", QString::number(entered), "engineeringid", "", "", "0", "1", "0",
                                    "1", "0", ""};
    const Answer changed = call(AA_EditBill,
                                {texts(changeHead), texts({QString()}),
                                 texts({QStringLiteral("deliver=-1,install=3"), QString(), QString(),
                                        QStringLiteral("engineeringdetailid=%1").arg(line), QString()}),
                                 texts({QString()}), QVariant()},
                                4);
    ASSERT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString();
    EXPECT_EQ(
        acc()
            .scalar("select deliver + 10 * install from ep_engineeringdetail where engineeringdetailid = ?", {line})
            .toInt(),
        11);
}

// The stock-out bill of 转入施工 names the order's department and salesman and takes them
// again when the construction desk changes them, before and after the stock keeper's
// audit; an account set upgraded past the step that fills the bills generated before
// gives them the order's.
TEST_P(EngineeringTest, TheStockOutBillFollowsTheOrdersDepartmentAndSalesman)
{
    const qint64 east = acc().insert("insert into aa_department (name) values ('东店')", {}, "departmentid");
    const qint64 west = acc().insert("insert into aa_department (name) values ('西店')", {}, "departmentid");
    const qint64 first = salesmanWith({}), second = salesmanWith({});
    Header h = header();
    h.department = east;
    h.salesman = first;
    const qint64 id = saved(h, {row()}, 1);
    const qint64 untouched = saved(h, {row()}, 1);
    for (const qint64 order : {id, untouched})
        ASSERT_EQ(step(order, 6).status, S_OK_);
    const auto parties = [&](qint64 order) {
        const RowPacket r = acc().query("select coalesce(departmentid, 0), coalesce(salesmanid, 0) from st_inout "
                                        "where referbilltype = 26 and referbillid = ?",
                                        {order});
        return r.rows.size() == 1 ? (r.rows[0].value(0).toString() + '/' + r.rows[0].value(1).toString()).toStdString()
                                  : "bills: " + std::to_string(r.rows.size());
    };
    const auto named = [](qint64 department, qint64 salesman) {
        return std::to_string(department) + '/' + std::to_string(salesman);
    };
    EXPECT_EQ(parties(id), named(east, first));
    // The stock bill that follows is a bill written: its version goes up, another's stays.
    const auto version = [&](qint64 order) {
        return acc()
            .scalar("select billversion from st_inout where referbilltype = 26 and referbillid = ?", {order})
            .toLongLong();
    };
    const qint64 followed = version(id), stayed = version(untouched);

    const Answer moved = step(id, 0, QStringLiteral("departmentid=%1,salesmanid=%2").arg(west).arg(second));
    ASSERT_EQ(moved.status, S_OK_) << moved.result.value(0).toStdString();
    EXPECT_EQ(parties(id), named(west, second));
    EXPECT_GT(version(id), followed);
    EXPECT_EQ(version(untouched), stayed);
    acc().exec("update st_inout set billstate = 1 where referbilltype = 26 and referbillid = ?", {id});
    ASSERT_EQ(step(id, 0, QStringLiteral("salesmanid=%1").arg(first)).status, S_OK_);
    EXPECT_EQ(parties(id), named(west, first));
    ASSERT_EQ(step(id, 0, QStringLiteral("remark='改备注'")).status, S_OK_);
    EXPECT_EQ(parties(id), named(west, first));
    EXPECT_EQ(parties(untouched), named(east, first)) << "another order's bill stays";

    acc().exec("update st_inout set departmentid = null, salesmanid = null");
    applyAccountSetStep(acc(), "1481-stock-generated-bill-parties");
    EXPECT_EQ(parties(id), named(west, first));
    EXPECT_EQ(parties(untouched), named(east, first));
}

// An order cancelled in construction owes its information provider nothing: the cancel
// takes the fee's settlement back with its payable (a cancelled order is never settled
// or un-settled again), and is refused once a cash bill paid part of that payable.
TEST_P(EngineeringTest, CancelTakesTheSettledInformationFeeBack)
{
    const qint64 reason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
    const QString cancel = QStringLiteral("cancelid=%1,uncomment='不做了'").arg(reason);
    const qint64 infoParty =
        acc().insert("insert into aa_company (name, provider, ichargeflag2) values ('信息方', 1, 1)", {}, "companyid");
    const auto settledWithFee = [&] {
        const qint64 id = saved(header(), {row()}, 1);
        EXPECT_EQ(step(id, 6).status, S_OK_);
        EXPECT_EQ(step(id, 0, QStringLiteral("providerinfoid=%1").arg(infoParty)).status, S_OK_);
        const Answer fee = step(id, 7, QStringLiteral("providerinfoamount=50,providerinfochargedate='2026-06-07'"));
        EXPECT_EQ(fee.status, S_OK_) << fee.result.value(0).toStdString();
        return id;
    };
    const auto fees = [&](qint64 id) {
        return count("select count(*) from ac_counteract where billtype = 1 and chargetype = 37 and referbillid = ?",
                     {id});
    };

    const qint64 id = settledWithFee();
    ASSERT_EQ(fees(id), 1);
    EXPECT_DOUBLE_EQ(ledgertest::partnerFigure(acc(), "ap", infoParty), 50);
    const Answer cancelled = step(id, 100, cancel);
    ASSERT_EQ(cancelled.status, S_OK_) << cancelled.result.value(0).toStdString();
    EXPECT_EQ(state(id), 3);
    EXPECT_EQ(value(id, "providerinfoamountchargeflag").toInt(), 0);
    EXPECT_EQ(fees(id), 0);
    EXPECT_DOUBLE_EQ(ledgertest::partnerFigure(acc(), "ap", infoParty), 0);
    EXPECT_EQ(ledgertest::unexplained(acc()), QStringList());

    // A fee partly paid by a cash bill holds the order in construction, its fee settled.
    const qint64 paid = settledWithFee();
    const qint64 item = count(
        "select counteractid from ac_counteract where billtype = 1 and chargetype = 37 and referbillid = ?", {paid});
    ASSERT_EQ(openitems::Ledger(acc(), {}).counteract(item, Decimal::fromInt(20)), QString());
    const Answer held = step(paid, 100, cancel);
    EXPECT_EQ(held.status, E_FAIL_);
    EXPECT_FALSE(held.result.value(0).isEmpty());
    EXPECT_EQ(state(paid), 2);
    EXPECT_EQ(value(paid, "providerinfoamountchargeflag").toInt(), 1);
    EXPECT_EQ(fees(paid), 1);
    EXPECT_EQ(ledgertest::unexplained(acc()), QStringList());
}

// A cancelled order keeps what its customer paid (its prepayment, the cash of its
// settlement periods) on the account it went to: 删除单据 of such an order is refused and
// writes nothing, for the books would lose a receipt whose money is in the till. An order
// cancelled with nothing paid, or whose periods were undone before the cancel, still goes
// and leaves no item and no booking.
TEST_P(EngineeringTest, ACancelledOrderHoldingTheCustomersMoneyIsNotDeleted)
{
    const qint64 reason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
    // A settlement period of the construction desk: paid on the cash method.
    const auto settle = [&](qint64 id, int paid) {
        return call(
            ISRP_Charge,
            {texts({"2", "1", "1", "5"}),
             texts({QStringLiteral("pastsettlementamount=pastsettlementamount+%1,customerpayamount="
                                   "customerpayamount+%1,customerdiscamount=customerdiscamount+0,"
                                   "customerotheramount=customerotheramount+0")
                        .arg(paid),
                    QString::number(id),
                    QStringLiteral("null,'',%1,'2026-06-06',0,%2,0,%3,1").arg(method).arg(paid).arg(id), QString()}),
             QVariant()});
    };
    const struct {
        const char *name;
        int prepaid, periodPaid;
        bool periodUndone, deleted;
    } cases[] = {
        {"a prepayment", 170, 0, false, false},
        {"a settlement period's cash", 0, 50, false, false},
        {"both", 170, 50, false, false},
        {"nothing paid", 0, 0, false, true},
        {"a period undone before the cancel", 0, 50, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Header h = header();
        if (c.prepaid > 0) {
            h.prepaid = QString::number(c.prepaid);
            h.chargetype = QString::number(method);
            h.chargedate = QStringLiteral("'2026-03-02'");
        }
        const double before = accountAmount();
        const qint64 id = saved(h, {row()}, 1);
        ASSERT_EQ(step(id, 6).status, S_OK_);
        if (c.periodPaid > 0) {
            const Answer period = settle(id, c.periodPaid);
            ASSERT_EQ(period.status, S_OK_) << period.result.value(0).toStdString();
        }
        if (c.periodUndone) {
            const qint64 record =
                count("select engineeringsettlementid from ep_engineeringsettlement where engineeringid = ?", {id});
            ASSERT_EQ(step(record, 8).status, S_OK_);
        }
        // The construction stock-out is open: the cancel takes it away.
        ASSERT_EQ(step(id, 100, QStringLiteral("cancelid=%1,uncomment='不做了'").arg(reason)).status, S_OK_);
        ASSERT_EQ(step(id, 11).status, S_OK_);
        ASSERT_EQ(state(id), 20);
        const double paid = c.periodUndone ? 0 : c.prepaid + c.periodPaid;
        EXPECT_DOUBLE_EQ(accountAmount(), before + paid);
        const qint64 itemsBefore = items(id);
        const qint64 linesBefore = count("select count(*) from ac_accountjournal");

        const Answer a = step(id, 13);
        if (c.deleted) {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            EXPECT_EQ(count("select count(*) from ep_engineering where engineeringid = ?", {id}), 0);
            EXPECT_EQ(items(id), 0);
            EXPECT_DOUBLE_EQ(accountAmount(), before);
        } else {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0),
                      QStringLiteral("工程单【%1】已收款，不能删除！").arg(value(id, "billcode").toString()));
            EXPECT_EQ(state(id), 20);
            EXPECT_EQ(count("select count(*) from ep_engineeringdetail where engineeringid = ?", {id}), 1);
            EXPECT_EQ(count("select count(*) from ep_engineeringsettlement where engineeringid = ?", {id}),
                      c.periodPaid > 0 ? 1 : 0);
            EXPECT_EQ(items(id), itemsBefore);
            EXPECT_EQ(itemsBefore, 1) << "the receivable of what was paid";
            EXPECT_EQ(count("select count(*) from ac_accountjournal"), linesBefore);
            EXPECT_DOUBLE_EQ(accountAmount(), before + paid);
            EXPECT_DOUBLE_EQ(ledgertest::partnerFigure(acc(), "ar", customer), 0);
        }
        EXPECT_EQ(ledgertest::unexplained(acc()), QStringList());
    }
}

// A cancelled order whose lines delivery orders quote stays until those orders are
// deleted: their rows would name lines that are gone.
TEST_P(EngineeringTest, ACancelledOrderQuotedByDeliveryOrdersIsNotDeleted)
{
    const qint64 reason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
    Row delivered = row(uncapped);
    delivered.deliver = QStringLiteral("1");
    const qint64 id = saved(header(), {delivered}, 1);
    ASSERT_EQ(step(id, 6).status, S_OK_);
    const qint64 line =
        acc().scalar("select engineeringdetailid from ep_engineeringdetail where engineeringid = ?", {id}).toLongLong();
    // A 送货 order quoting one of the line's two units.
    const QStringList head = {"4", "0", "1", "0", "expressid", "billtype,customerid", QStringLiteral("0,%1").arg(customer),
                              "1", "0", "0", "1", "0", ""};
    const QStringList quoting = {"goodsid,storeid,qty,outinflag,referbilltype,referbillid",
                                 QStringLiteral("%1,%2,1,1,5,%3").arg(uncapped).arg(store).arg(line),
                                 "expressdetailid=0", QString(), "expressdetailid", QString()};
    const Answer delivery =
        call(AA_EditBill, {texts(head), texts(quoting), texts({QString()}), texts({QString()}), QVariant()}, 4);
    ASSERT_EQ(delivery.status, S_OK_) << delivery.result.value(0).toStdString();
    const QString deliveryId = delivery.result.value(2);
    // The delivery order is cancelled first: while it stands it holds the order's cancel.
    const QStringList cancelDelivery = {
        "4", "2", "2", deliveryId, "expressid", "", QStringLiteral("cancelid=%1,uncomment='不送了'").arg(reason),
        "0", "0", "0", "1", "1", ""};
    const Answer deliveryCancelled = call(
        AA_EditBill, {texts(cancelDelivery), texts({QString()}), texts({QString()}), texts({QString()}), QVariant()}, 4);
    ASSERT_EQ(deliveryCancelled.status, S_OK_) << deliveryCancelled.result.value(0).toStdString();

    ASSERT_EQ(step(id, 100, QStringLiteral("cancelid=%1,uncomment='不做了'").arg(reason)).status, S_OK_);
    ASSERT_EQ(step(id, 11).status, S_OK_);
    ASSERT_EQ(state(id), 20);
    const Answer refused = step(id, 13);
    EXPECT_EQ(refused.status, E_FAIL_);
    EXPECT_EQ(refused.result.value(0), QStringLiteral("工程单【%1】已被配送单引用，不能删除！")
                                           .arg(value(id, "billcode").toString()));
    EXPECT_EQ(count("select count(*) from ep_engineeringdetail where engineeringid = ?", {id}), 1);

    // Once the delivery order is gone (its cancel passed at the audit desk, then
    // deleted), so may the order go.
    for (const char *kind : {"9", "10"}) {
        const QStringList last = {"4", kind, "0", deliveryId, "expressid", "", "", "0", "0", "0", "1", "1", ""};
        const Answer done =
            call(AA_EditBill, {texts(last), texts({QString()}), texts({QString()}), texts({QString()}), QVariant()}, 4);
        ASSERT_EQ(done.status, S_OK_) << kind << ": " << done.result.value(0).toStdString();
    }
    const Answer deleted = step(id, 13);
    EXPECT_EQ(deleted.status, S_OK_) << deleted.result.value(0).toStdString();
    EXPECT_EQ(count("select count(*) from ep_engineering where engineeringid = ?", {id}), 0);
}

// A row with delivery leaves the store only by the delivery orders quoting it, and they
// quote it only while the order is in construction: 施工完成 waits until every such row is
// quoted in full, and 审核通过 too (a delivery order cancelled meanwhile gives its units
// back to the row), or the units would stay in the store for good, billed to the
// customer. 返回施工 lets them be quoted again. A cancelled order passes whatever is left.
TEST_P(EngineeringTest, ConstructionAndTheAuditFinishOnceEveryRowWithDeliveryIsQuoted)
{
    const qint64 reason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
    Row delivered = row(uncapped);
    delivered.deliver = QStringLiteral("1");
    const qint64 id = saved(header(), {row(), delivered}, 1);
    ASSERT_EQ(step(id, 6).status, S_OK_);
    const QString code = value(id, "billcode").toString();
    const qint64 line = acc()
                            .scalar("select engineeringdetailid from ep_engineeringdetail where engineeringid = ? and "
                                    "deliver = 1",
                                    {id})
                            .toLongLong();
    // A 送货 order quoting one of the line's two units; and its cancel in dispatch.
    const auto quote = [&] {
        const QStringList head = {
            "4", "0", "1", "0", "expressid", "billtype,customerid", QStringLiteral("0,%1").arg(customer), "1",
            "0", "0", "1", "0", ""};
        const QStringList quoting = {"goodsid,storeid,qty,outinflag,referbilltype,referbillid",
                                     QStringLiteral("%1,%2,1,1,5,%3").arg(uncapped).arg(store).arg(line),
                                     "expressdetailid=0",
                                     QString(),
                                     "expressdetailid",
                                     QString()};
        const Answer a =
            call(AA_EditBill, {texts(head), texts(quoting), texts({QString()}), texts({QString()}), QVariant()}, 4);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        return a.result.value(2);
    };
    const auto cancelDelivery = [&](const QString &delivery) {
        const QStringList head = {
            "4", "2", "2", delivery, "expressid", "", QStringLiteral("cancelid=%1,uncomment='不送了'").arg(reason),
            "0", "0", "0", "1",      "1",         ""};
        return call(AA_EditBill, {texts(head), texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                    4);
    };
    const QString toAudit = QStringLiteral("工程单【%1】的产品【冰箱】尚未全部配送，不能施工完成！").arg(code);
    const QString toPass = QStringLiteral("工程单【%1】的产品【冰箱】尚未全部配送，不能审核通过！").arg(code);

    EXPECT_EQ(step(id, 3).result.value(0), toAudit) << "nothing quoted";
    quote();
    EXPECT_EQ(step(id, 3).result.value(0), toAudit) << "one of two quoted";
    EXPECT_EQ(state(id), 2);
    const QString second = quote();
    const Answer finished = step(id, 3);
    ASSERT_EQ(finished.status, S_OK_) << finished.result.value(0).toStdString();
    EXPECT_EQ(state(id), 3);

    ASSERT_EQ(cancelDelivery(second).status, S_OK_);
    EXPECT_EQ(step(id, 11).result.value(0), toPass) << "a quote cancelled in audit";
    EXPECT_EQ(state(id), 3);
    ASSERT_EQ(step(id, 10).status, S_OK_);
    quote();
    ASSERT_EQ(step(id, 3).status, S_OK_);
    const Answer passed = step(id, 11);
    ASSERT_EQ(passed.status, S_OK_) << passed.result.value(0).toStdString();
    EXPECT_EQ(state(id), 4);

    // Cancelled in construction with nothing quoted, it passes to its end as cancelled.
    const qint64 dropped = saved(header(), {delivered}, 1);
    ASSERT_EQ(step(dropped, 6).status, S_OK_);
    ASSERT_EQ(step(dropped, 100, QStringLiteral("cancelid=%1,uncomment='不做了'").arg(reason)).status, S_OK_);
    const Answer ended = step(dropped, 11);
    ASSERT_EQ(ended.status, S_OK_) << ended.result.value(0).toStdString();
    EXPECT_EQ(state(dropped), 20);
}

// The order list answers when construction was finished and who finished it, while the
// order is in audit or ended and was neither sent back nor cancelled after it, and the
// order's invoice number under 发票号码.
TEST_P(EngineeringTest, OrderListTellsWhenConstructionWasFinished)
{
    const QString me = acc().scalar("select name from aa_staff where staffid = ?", {fx->session().operatorId}).toString();
    const qint64 reason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
    Header h = header();
    h.invoiceno = QStringLiteral("'FP-9'");
    const qint64 id = saved(h, {row()}, 1);
    const qint64 cancelled = saved(header(), {row()}, 1);
    auto finished = [&](qint64 order) {
        const Answer a = call(AA_Query, {texts({"0", "0", "193", "1", QStringLiteral(" a.engineeringid=%1").arg(order)}),
                                         QVariant()});
        EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const RowPacket &rows = fx->session().queryClt;
        EXPECT_EQ(rows.rows.size(), 1);
        if (rows.rows.size() != 1)
            return std::pair<QDateTime, QString>();
        if (order == id)
            EXPECT_EQ(rows.value(0, QStringLiteral("buyinvoiceno")).toString(), QStringLiteral("FP-9"));
        return std::pair(rows.value(0, QStringLiteral("enddate2")).toDateTime(),
                         rows.value(0, QStringLiteral("by_endemp")).toString());
    };
    const QDateTime first(QDate(2026, 4, 2), QTime(15, 30)), second(QDate(2026, 4, 3), QTime(9, 0));
    fx->clock().set(first);
    EXPECT_EQ(finished(id), std::pair(QDateTime(), QString()));
    ASSERT_EQ(step(id, 6).status, S_OK_);
    ASSERT_EQ(step(id, 3).status, S_OK_);
    EXPECT_EQ(finished(id), std::pair(first, me));
    fx->clock().set(second);
    ASSERT_EQ(step(id, 10).status, S_OK_);
    EXPECT_EQ(finished(id), std::pair(QDateTime(), QString())) << "sent back to construction";
    ASSERT_EQ(step(id, 3).status, S_OK_);
    EXPECT_EQ(finished(id), std::pair(second, me));

    ASSERT_EQ(step(cancelled, 6).status, S_OK_);
    ASSERT_EQ(step(cancelled, 3).status, S_OK_);
    ASSERT_EQ(step(cancelled, 10).status, S_OK_);
    ASSERT_EQ(step(cancelled, 100, QStringLiteral("cancelid=%1,uncomment='不做了'").arg(reason)).status, S_OK_);
    EXPECT_EQ(state(cancelled), 3);
    EXPECT_EQ(finished(cancelled), std::pair(QDateTime(), QString())) << "a cancelled order was never finished";
}

// The order list carries the customer's balance (by_balance), which the delivery
// registration quoting the order shows as 客户欠款, beside his receivable.
TEST_P(EngineeringTest, OrderListCarriesTheCustomersBalance)
{
    const qint64 id = saved(header(), {row()});
    acc().exec("update aa_company set ar = 300, ap = 50, balance = 250 where companyid = ?", {customer});
    const Answer a =
        call(AA_Query, {texts({"0", "0", "193", "1", QStringLiteral(" a.engineeringid=%1").arg(id)}), QVariant()});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const RowPacket &rows = fx->session().queryClt;
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows.value(0, QStringLiteral("by_balance")).toDouble(), 250);
    EXPECT_DOUBLE_EQ(rows.value(0, QStringLiteral("by_customerbalance")).toDouble(), 300);
}

// The order list carries the order's goods cost (材料成本) and margin (毛利), which the
// order's detail view shows, as the engineering reports count them: a live work order's
// goods bought outside cost their quantity times cost price, a cancelled one's nothing;
// an order without work orders, none of whose goods left yet, makes its amount due.
TEST_P(EngineeringTest, OrderListCarriesTheGoodsCostAndMargin)
{
    const qint64 id = saved(header(), {row()});
    const qint64 other = saved(header(), {row()});
    acc().exec("update ep_engineering set customertotalamount = 1000, othercostamount = 40, providerinfoamount = 60 "
               "where engineeringid = ?",
               {id});
    auto work = [&](int state) {
        return acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (2, ?, ?)",
                            {state, id}, "workdetailid");
    };
    auto bought = [&](qint64 workId, const char *qty, const char *cost) {
        acc().exec("insert into aa_goodsdetail (workdetailid, goodsid, storeid, qty, costprice, outbuy) values "
                   "(?, ?, ?, ?, ?, 1)",
                   {workId, capped, store, QString::fromLatin1(qty), QString::fromLatin1(cost)});
    };
    bought(work(1), "2", "30");
    bought(work(20), "5", "100");
    const Answer a = call(
        AA_Query,
        {texts({"0", "0", "193", "1", QStringLiteral(" a.engineeringid in (%1, %2)").arg(id).arg(other)}), QVariant()});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const RowPacket &rows = fx->session().queryClt;
    ASSERT_EQ(rows.rows.size(), 2);
    for (int r = 0; r < 2; ++r) {
        const bool mine = rows.value(r, QStringLiteral("engineeringid")).toLongLong() == id;
        SCOPED_TRACE(mine ? "the order with work orders" : "an order without any");
        EXPECT_DOUBLE_EQ(rows.value(r, QStringLiteral("sumgoodscostamount")).toDouble(), mine ? 60 : 0);
        EXPECT_DOUBLE_EQ(rows.value(r, QStringLiteral("totalmargin")).toDouble(),
                         mine ? 1000 - 60 - 40 - 60 : number(other, "factamount"));
    }
}

// The commissions of the construction's end count the goods at the reports' costs, not
// at the cost prices typed on the lines: the contract's goods that left the store (700)
// and the work orders' materials (2 bought outside at 30; a cancelled work order's
// goods cost nothing).
TEST_P(EngineeringTest, CommissionsCountTheGoodsAtTheCostsTheReportsShow)
{
    const qint64 id = saved(header(), {row()}, 1);
    ASSERT_EQ(step(id, 6).status, S_OK_);
    // The stock keeper's audit of the construction stock-out, at 700.
    acc().exec("update st_inoutdetail set goodsamount = 700 where inoutid in (select inoutid from st_inout where "
               "referbilltype = 26 and referbillid = ?)",
               {id});
    acc().exec("update st_inout set billstate = 1 where referbilltype = 26 and referbillid = ?", {id});
    acc().exec("update ep_engineering set customertotalamount = 1500, othercostamount = 40 where engineeringid = ?",
               {id});
    auto work = [&](int state, const char *cost) {
        const qint64 w = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (2, ?, ?)",
                                      {state, id}, "workdetailid");
        acc().exec("insert into aa_goodsdetail (workdetailid, goodsid, storeid, qty, costprice, goodsamount, outbuy) "
                   "values (?, ?, ?, 2, ?, 80, 1)",
                   {w, capped, store, QString::fromLatin1(cost)});
        return w;
    };
    const qint64 live = work(1, "30");
    work(20, "100");
    const double contract = number(id, "factamount");
    const double contractRows =
        acc().scalar("select sum(amount) from ep_engineeringdetail where engineeringid = ?", {id}).toDouble();
    const struct {
        const char *formula;
        double amount;
    } cases[] = {
        {"<配件成本>", 60},
        {"<设备成本>", 700},
        {"<业务毛利>", 1500 - 60 - 700 - 40},
        {"<合同毛利>", contract - 700},
        {"<施工毛利>", 80 - 60},
        {"<设备费用>", contractRows},
    };
    QStringList expected;
    for (const auto &c : cases) {
        const QString formula = QString::fromUtf8(c.formula);
        const qint64 t = acc().insert("insert into aa_staff (tablecode, name, epformula) values (?, ?, ?)",
                                      {formula, formula, formula}, "staffid");
        acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {live, t});
        expected << QStringLiteral("%1 %2").arg(formula).arg(c.amount);
    }
    const Answer done = step(id, 3);
    ASSERT_EQ(done.status, S_OK_) << done.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
    QStringList lines;
    for (const auto &r : acc()
                             .query("select s.name, d.amount from aa_dispatchdetail d join aa_staff s on s.staffid = "
                                    "d.staffid where d.referbilltype = 3 and d.referbillid = ? and d.autoflag = 1 "
                                    "order by s.staffid",
                                    {id})
                             .rows)
        lines << QStringLiteral("%1 %2").arg(r[0].toString()).arg(r[1].toDouble());
    EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

// 设备明细 of the engineering formulas is the commission of the contract's goods rows,
// each by its goods' mode as a work order's goods line earns 产品明细: an amount per unit
// (15 × 3), a rate of the row's amount before tax (5 % of 1000), nothing for goods
// without a mode. Every member of the order shares it; it is worked out again at each
// move to audit, from the rows as they are.
TEST_P(EngineeringTest, TheEquipmentDetailsAreTheContractGoodsCommissions)
{
    acc().exec("update aa_goods set dispatchflag = 2, dispatchrate = 0.05 where goodsid = ?", {capped});
    acc().exec("update aa_goods set dispatchflag = 1, dispatchamount = 15 where goodsid = ?", {uncapped});
    const qint64 plain =
        acc().insert("insert into aa_goods (tablecode, name, sprice, dispatchamount, dispatchrate) values "
                     "('G3', '热水器', 300, 40, 0.5)",
                     {}, "goodsid");
    Row rated = row(capped); // 2 × 500
    Row perUnit = row(uncapped);
    perUnit.qty = QStringLiteral("3");
    perUnit.price = QStringLiteral("800");
    const qint64 id = saved(header(), {rated, perUnit, row(plain)}, 1);
    ASSERT_GT(id, 0);
    ASSERT_EQ(step(id, 6).status, S_OK_);
    const qint64 work = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (2, 1, ?)",
                                     {id}, "workdetailid");
    const struct {
        const char *formula;
        double amount;
    } cases[] = {
        {"<设备明细>", 95},
        {"<技术员>*<设备明细>*2", 190},
        {"<业务员>*<设备明细>", 0}, // a technician is no salesman: no line
    };
    for (const auto &c : cases) {
        const QString formula = QString::fromUtf8(c.formula);
        const qint64 t = acc().insert("insert into aa_staff (tablecode, name, epformula) values (?, ?, ?)",
                                      {formula, formula, formula}, "staffid");
        acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {work, t});
    }
    auto lines = [&] {
        QStringList out;
        for (const auto &r : acc()
                                 .query("select s.name, d.amount from aa_dispatchdetail d join aa_staff s on "
                                        "s.staffid = d.staffid where d.referbilltype = 3 and d.referbillid = ? and "
                                        "d.autoflag = 1 order by s.staffid",
                                        {id})
                                 .rows)
            out << QStringLiteral("%1 %2").arg(r[0].toString()).arg(r[1].toDouble());
        return out.join(QLatin1Char('\n')).toStdString();
    };
    QStringList expected;
    for (const auto &c : cases)
        if (c.amount != 0)
            expected << QStringLiteral("%1 %2").arg(QString::fromUtf8(c.formula)).arg(c.amount);
    const Answer done = step(id, 3);
    ASSERT_EQ(done.status, S_OK_) << done.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(lines(), expected.join(QLatin1Char('\n')).toStdString());

    // Back to construction and to audit again, after the goods' modes changed: the
    // lines follow the catalogue as it is at the move.
    ASSERT_EQ(step(id, 10).status, S_OK_);
    EXPECT_EQ(lines(), std::string());
    acc().exec("update aa_goods set dispatchflag = 0 where goodsid = ?", {uncapped});
    ASSERT_EQ(step(id, 3).status, S_OK_);
    EXPECT_EQ(lines(), QStringLiteral("<设备明细> 50\n<技术员>*<设备明细>*2 100").toStdString());
}

// The move to audit gave the order's salesman his commission line. The audit desk's
// editor that puts another salesman there hands the automatic lines to the order's
// members as they now are: the new salesman's formula in place of the old one's, the
// technician's unchanged, a line entered by hand kept. Another column changed, or the
// same salesman named again, computes nothing again; a cancelled order, which earns no
// automatic line, gets none by a change of its salesman.
TEST_P(EngineeringTest, ASalesmanPutOnAnOrderInAuditTakesTheSalesmansCommission)
{
    const qint64 first = salesmanWith({}), second = salesmanWith({});
    acc().exec("update aa_staff set epformula = '<业务员>*10' where staffid = ?", {first});
    acc().exec("update aa_staff set epformula = '<业务员>*20' where staffid = ?", {second});
    const qint64 technician = acc().insert(
        "insert into aa_staff (tablecode, name, epformula) values ('T9', '施工员', '<技术员>*5')", {}, "staffid");
    const auto inAudit = [&](bool cancelled) {
        Header h = header();
        h.salesman = first;
        const qint64 id = saved(h, {row()}, 1);
        EXPECT_EQ(step(id, 6).status, S_OK_);
        const qint64 work = acc().insert(
            "insert into aa_workdetail (billtype, billstate, referbillid) values (2, 1, ?)", {id}, "workdetailid");
        acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {work, technician});
        const qint64 reason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
        const Answer moved =
            cancelled ? step(id, 100, QStringLiteral("cancelid=%1,uncomment=''").arg(reason)) : step(id, 3);
        EXPECT_EQ(moved.status, S_OK_) << moved.result.value(0).toStdString();
        EXPECT_EQ(state(id), 3);
        return id;
    };
    const auto lines = [&](qint64 id) {
        QStringList out;
        for (const auto &r : acc()
                                 .query("select staffid, amount, autoflag from aa_dispatchdetail where "
                                        "referbilltype = 3 and referbillid = ? order by autoflag, staffid",
                                        {id})
                                 .rows)
            out << QStringLiteral("%1:%2%3")
                       .arg(r[0].toLongLong() == first        ? QStringLiteral("first")
                            : r[0].toLongLong() == second     ? QStringLiteral("second")
                            : r[0].toLongLong() == technician ? QStringLiteral("technician")
                                                              : r[0].toString())
                       .arg(r[1].toDouble())
                       .arg(r[2].toInt() == 1 ? QString() : QStringLiteral(" by hand"));
        return out.join(QLatin1Char(' ')).toStdString();
    };

    const qint64 id = inAudit(false);
    acc().exec("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, amount, autoflag) "
               "values (1, 3, ?, ?, 3, 0)",
               {id, first});
    ASSERT_EQ(lines(id), "first:3 by hand first:10 technician:5");
    // A change of the formulas alone is no reason to compute the lines again.
    acc().exec("update aa_staff set epformula = '<技术员>*7' where staffid = ?", {technician});
    for (const QString &set : {QStringLiteral("remark='改备注'"), QStringLiteral("salesmanid=%1").arg(first)}) {
        SCOPED_TRACE(set.toStdString());
        const Answer a = step(id, 200, set);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        EXPECT_EQ(lines(id), "first:3 by hand first:10 technician:5");
    }
    const Answer moved = step(id, 200, QStringLiteral("salesmanid=%1").arg(second));
    ASSERT_EQ(moved.status, S_OK_) << moved.result.value(0).toStdString();
    EXPECT_EQ(lines(id), "first:3 by hand second:20 technician:7");
    ASSERT_EQ(step(id, 200, QStringLiteral("salesmanid=null")).status, S_OK_);
    EXPECT_EQ(lines(id), "first:3 by hand technician:7");

    const qint64 cancelled = inAudit(true);
    ASSERT_EQ(lines(cancelled), "");
    ASSERT_EQ(step(cancelled, 200, QStringLiteral("salesmanid=%1").arg(second)).status, S_OK_);
    EXPECT_EQ(lines(cancelled), "");
}

// An order sent to audit on the month's last evening books its commission in that
// month. Another salesman put on it at the audit desk after the month's end takes the
// commission over in that month too: the lines keep the day of the move to audit, so
// that the month already paid keeps paying them and the next one does not pay them
// again.
TEST_P(EngineeringTest, CommissionComputedAgainInAuditKeepsItsMonth)
{
    const qint64 first = salesmanWith({}), second = salesmanWith({});
    acc().exec("update aa_staff set epformula = '<业务员>*10' where staffid = ?", {first});
    acc().exec("update aa_staff set epformula = '<业务员>*20' where staffid = ?", {second});
    const qint64 technician = acc().insert(
        "insert into aa_staff (tablecode, name, epformula) values ('T9', '施工员', '<技术员>*5')", {}, "staffid");
    const QDate lastDay(2026, 4, 30), later(2026, 5, 2);
    fx->clock().set(QDateTime(lastDay, QTime(18, 30)));
    Header h = header();
    h.salesman = first;
    const qint64 id = saved(h, {row()}, 1);
    ASSERT_EQ(step(id, 6).status, S_OK_);
    const qint64 work = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (2, 1, ?)",
                                     {id}, "workdetailid");
    acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {work, technician});
    const Answer audit = step(id, 3);
    ASSERT_EQ(audit.status, S_OK_) << audit.result.value(0).toStdString();
    ASSERT_EQ(state(id), 3);

    // staff id -> commission of the month on the salary sheet
    const auto sheet = [&](int month) {
        actAs(1, true);
        QVariantList make{2026, month};
        EXPECT_EQ(fx->call(OA_CreateSalary, make).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        QVariantList args{texts({"0", "0", "127", "1", QStringLiteral(" a.iyear=2026 and a.imonth=%1").arg(month)}),
                          QVariant()};
        EXPECT_EQ(fx->call(AA_Query, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        QMap<qint64, double> out;
        const RowPacket &r = fx->session().queryClt;
        for (int i = 0; i < r.rows.size(); ++i)
            if (const double amount = r.value(i, QStringLiteral("by_dispatchamt")).toDouble(); amount != 0)
                out.insert(r.value(i, QStringLiteral("staffid")).toLongLong(), amount);
        return out;
    };
    const QMap<qint64, double> none;
    EXPECT_EQ(sheet(4), (QMap<qint64, double>{{first, 10}, {technician, 5}}));

    fx->clock().set(QDateTime(later, QTime(10, 0)));
    const Answer moved = step(id, 200, QStringLiteral("salesmanid=%1").arg(second));
    ASSERT_EQ(moved.status, S_OK_) << moved.result.value(0).toStdString();
    EXPECT_EQ(sheet(4), (QMap<qint64, double>{{second, 20}, {technician, 5}}));
    EXPECT_EQ(sheet(5), none);
    EXPECT_EQ(count("select count(*) from aa_dispatchdetail where referbilltype = 3 and referbillid = ? and "
                    "billdate = ?",
                    {id, QDateTime(lastDay, QTime(0, 0))}),
              2);
}

// A clerk bound to his own orders (2700202) touches no other salesman's order in any
// step, and cannot enter one for another salesman.
TEST_P(EngineeringTest, EveryStepKeepsToTheOperatorsScope)
{
    const qint64 own =
        salesmanWith({"2800103", "2800104", "2900103", "2900104", "2900105", "2900107", "2900108", "2700202"});
    const qint64 other = salesmanWith({});
    Header mine = header();
    mine.salesman = own;
    Header theirs = header();
    theirs.salesman = other;
    const qint64 foreignOrder = saved(theirs, {row()});
    const qint64 foreignConfirmed = saved(theirs, {row()}, 1);
    actAs(own);
    EXPECT_GT(saved(mine, {row()}), 0);
    const struct {
        const char *name;
        std::function<Answer()> step;
    } steps[] = {
        {"enter for another", [&] { return save(theirs, {row()}); }},
        {"change", [&] { return change(foreignOrder, QStringLiteral("remark='x'")); }},
        {"confirm", [&] { return confirm(foreignOrder); }},
        {"take back", [&] { return noPassDel(foreignConfirmed, 0); }},
        {"delete", [&] { return noPassDel(foreignOrder, 1); }},
        {"progress",
         [&] {
             return simple(AA_Insert1, {"ep_engineeringruler", "billid,opcontent",
                                        QStringLiteral("%1,'进场'").arg(foreignOrder), "", "", "engineeringrulerid"});
         }},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.step().status, E_FAIL_);
    }
    EXPECT_EQ(state(foreignOrder), 0);
    EXPECT_EQ(state(foreignConfirmed), 1);
    EXPECT_EQ(count("select count(*) from ep_engineering"), 3);
    EXPECT_EQ(count("select count(*) from ep_engineeringruler"), 0);
}

// The header editor, in construction and in audit, keeps the order in its operator's
// sight as the entry does (the step that follows the change asks the scope of the order
// as the change left it): a salesman bound to his own orders who gives his order to
// another salesman, or to none, would make an order for another, which the entry
// refuses. Refused, nothing written; his own changes are taken.
TEST_P(EngineeringTest, TheHeaderEditorKeepsTheOrderInTheOperatorsScope)
{
    const qint64 own = salesmanWith({"3000103", "3100103", "2700202"});
    const qint64 other = salesmanWith({});
    Header mine = header();
    mine.salesman = own;
    const qint64 building = saved(mine, {row()}, 1);
    ASSERT_EQ(step(building, 6).status, S_OK_);
    const qint64 inAudit = saved(mine, {row()}, 1);
    ASSERT_EQ(step(inAudit, 6).status, S_OK_);
    ASSERT_EQ(step(inAudit, 3).status, S_OK_);
    actAs(own);
    for (const auto &[id, action] : {std::pair{building, 0}, std::pair{inAudit, 200}}) {
        SCOPED_TRACE(action);
        for (const QString &set :
             {QStringLiteral("salesmanid=%1").arg(other), QStringLiteral("remark='给别人',salesmanid=null")}) {
            SCOPED_TRACE(set.toStdString());
            const Answer a = step(id, action, set);
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), QStringLiteral("您无权操作该服务单！"));
            EXPECT_EQ(value(id, "salesmanid").toLongLong(), own);
            EXPECT_NE(value(id, "remark").toString(), QStringLiteral("给别人"));
        }
        const Answer kept = step(id, action, QStringLiteral("remark='改地址'"));
        EXPECT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString();
        EXPECT_EQ(value(id, "remark").toString(), QStringLiteral("改地址"));
    }
}

// The header editor (action 0 in construction, 200 in audit): each column is judged by
// the server, a refused list writes nothing, and the audit desk's editor leaves the
// parties alone.
TEST_P(EngineeringTest, HeaderEditJudgesEveryColumnItSets)
{
    const qint64 other = acc().insert("insert into aa_company (name, customer) values ('另一客户', 1)", {}, "companyid");
    const qint64 supplier = acc().insert("insert into aa_company (name, provider) values ('供应商', 1)", {}, "companyid");
    const qint64 gone =
        acc().insert("insert into aa_company (name, customer, useflag) values ('停用客户', 1, 1)", {}, "companyid");
    const qint64 infoParty =
        acc().insert("insert into aa_company (name, provider, ichargeflag2) values ('信息方', 1, 1)", {}, "companyid");
    const qint64 id = saved(header(), {row()}, 1);
    ASSERT_EQ(step(id, 6).status, S_OK_);
    const QString chinese250 = QString(250, QChar(0x5DE5));
    const struct {
        const char *name;
        QString set;
        bool accepted;
        QString message;
    } cases[] = {
        {"everything the editor sends",
         QStringLiteral("customerid=%1,linkman='O''Neil',phone='139',adr='新址',departmentid=null,salesmanid=null,"
                        "shopno='SC-9',remark='%2',providerinfoid=%3,billdate='2026-03-05 08:30:00'")
             .arg(other)
             .arg(chinese250)
             .arg(infoParty),
         true, QString()},
        {"no information-fee party", QStringLiteral("providerinfoid=null"), true, QString()},
        {"company 1", QStringLiteral("customerid=1"), false, QStringLiteral("客户名称不能为空，请重新选择！")},
        {"no customer", QStringLiteral("customerid=null"), false, QStringLiteral("客户名称不能为空，请重新选择！")},
        {"a supplier as customer", QStringLiteral("customerid=%1").arg(supplier), false,
         QStringLiteral("该客户名称不存在，请重新选择！")},
        {"a customer who left", QStringLiteral("customerid=%1").arg(gone), false,
         QStringLiteral("该客户名称不存在，请重新选择！")},
        {"a supplier without the information flag", QStringLiteral("providerinfoid=%1").arg(supplier), false,
         QStringLiteral("该信息费结算对象不存在，请重新选择！")},
        {"a customer as information-fee party", QStringLiteral("providerinfoid=%1").arg(customer), false,
         QStringLiteral("该信息费结算对象不存在，请重新选择！")},
        {"501-byte remark", QStringLiteral("remark='x%1'").arg(chinese250), false, QStringLiteral("备注太长！")},
        // 26 Chinese characters fit the columns' 50 characters but are 52 bytes.
        {"52-byte contact", QStringLiteral("linkman='%1'").arg(QString(26, QChar(0x5DE5))), false,
         QStringLiteral("联系人太长！")},
        {"52-byte phone", QStringLiteral("phone='%1'").arg(QString(26, QChar(0x5DE5))), false,
         QStringLiteral("联系电话太长！")},
        {"52-byte shop number", QStringLiteral("shopno='%1'").arg(QString(26, QChar(0x5DE5))), false,
         QStringLiteral("厂商单号太长！")},
        {"101-byte address", QStringLiteral("adr='%1'").arg(QString(101, QLatin1Char('a'))), false,
         QStringLiteral("地址太长！")},
        {"date emptied", QStringLiteral("billdate=null"), false, QStringLiteral("签订日期不能为空！")},
        {"date of an empty text (1900-01-01)", QStringLiteral("billdate=''"), false,
         QStringLiteral("签订日期不能为空！")},
        {"a refused column after a good one", QStringLiteral("remark='好',billstate=4"), false, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = value(id, "remark").toString();
        const Answer a = step(id, 0, c.set);
        ASSERT_EQ(a.status, c.accepted ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        if (!c.message.isEmpty())
            EXPECT_EQ(a.result.value(0), c.message);
        if (!c.accepted)
            EXPECT_EQ(value(id, "remark").toString(), before) << "a refused list writes nothing";
    }
    // The customer the order holds stays though he is no customer any more, as the
    // editor sends him again with every change.
    acc().exec("update aa_company set customer = 0 where companyid = ?", {other});
    const Answer kept = step(id, 0, QStringLiteral("customerid=%1,remark='原客户'").arg(other));
    EXPECT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString();
    EXPECT_EQ(value(id, "customerid").toLongLong(), other);
    EXPECT_EQ(value(id, "linkman").toString(), QStringLiteral("O'Neil"));
    EXPECT_EQ(value(id, "shopno").toString(), QStringLiteral("SC-9"));
    EXPECT_TRUE(value(id, "providerinfoid").isNull());
    EXPECT_TRUE(value(id, "departmentid").isNull());
    EXPECT_EQ(value(id, "billdate").toDateTime().date(), QDate(2026, 3, 5));

    EXPECT_EQ(step(id, 200, QStringLiteral("remark='审核中'")).status, E_FAIL_) << "200 is the audit desk's";
    ASSERT_EQ(step(id, 3).status, S_OK_);
    EXPECT_EQ(step(id, 0, QStringLiteral("remark='施工中'")).status, E_FAIL_) << "0 is the construction desk's";
    for (const QString &party : {QStringLiteral("customerid=%1").arg(customer),
                                 QStringLiteral("providerinfoid=%1").arg(infoParty)})
        EXPECT_EQ(step(id, 200, party).status, E_FAIL_) << party.toStdString();
    const Answer audited = step(id, 200, QStringLiteral("shopno='SC-10',remark='审核中'"));
    ASSERT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString();
    EXPECT_EQ(value(id, "customerid").toLongLong(), other);
    EXPECT_EQ(value(id, "shopno").toString(), QStringLiteral("SC-10"));
}

// The header editor holds the contract's end as the entry does: never emptied, after
// its sign date.
TEST_P(EngineeringTest, HeaderEditKeepsTheContractsEndAfterItsSignDate)
{
    const qint64 id = saved(header(), {row()}, 1);
    ASSERT_EQ(step(id, 6).status, S_OK_);
    const struct {
        const char *name;
        QString set;
        QString message;
    } refused[] = {
        {"end emptied", QStringLiteral("enddate=null"), QStringLiteral("截止日期不能为空！")},
        {"end emptied as a text", QStringLiteral("enddate=''"), QStringLiteral("截止日期不能为空！")},
        {"end before the sign date", QStringLiteral("enddate='2026-02-01'"),
         QStringLiteral("签订日期与截至日期不正确！")},
        {"end on the sign date", QStringLiteral("enddate='2026-03-01'"), QStringLiteral("签订日期与截至日期不正确！")},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        const Answer a = step(id, 0, c.set);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.message);
        EXPECT_EQ(vendrel::dayOf(value(id, "enddate")), QDate(2026, 6, 30));
    }
    const Answer later = step(id, 0, QStringLiteral("enddate='2026-07-31'"));
    ASSERT_EQ(later.status, S_OK_) << later.result.value(0).toStdString();
    EXPECT_EQ(vendrel::dayOf(value(id, "enddate")), QDate(2026, 7, 31));
    // The end is a day: a time of day sent with it is dropped.
    const Answer timed = step(id, 0, QStringLiteral("enddate='2026-08-31 18:30:00'"));
    ASSERT_EQ(timed.status, S_OK_) << timed.result.value(0).toStdString();
    EXPECT_EQ(vendrel::timeOf(value(id, "enddate")), QDateTime(QDate(2026, 8, 31), QTime(0, 0)));
}

// The contract's sign and end dates and the prepayment's settlement date are days, as
// the entry's date boxes give them: a time of day sent with one is dropped, on a new
// order and on a change of an entered one. They stayed with their time, so that a list
// asking for the orders signed up to a day missed those signed on it.
TEST_P(EngineeringTest, ContractAndPrepaymentDatesAreDays)
{
    Header h = header();
    h.start = QStringLiteral("'2026-03-01 10:11:12'");
    h.end = QStringLiteral("'2026-06-30 23:59:59'");
    h.prepaid = QStringLiteral("100");
    h.chargetype = QString::number(method);
    h.chargedate = QStringLiteral("'2026-03-02 09:30:00'");
    const qint64 id = saved(h, {row()});
    ASSERT_GT(id, 0);
    const auto days = [&](const QDate &start, const QDate &end, const QDate &charged) {
        EXPECT_EQ(vendrel::timeOf(value(id, "startdate")), QDateTime(start, QTime(0, 0)));
        EXPECT_EQ(vendrel::timeOf(value(id, "enddate")), QDateTime(end, QTime(0, 0)));
        EXPECT_EQ(vendrel::timeOf(value(id, "chargedate")), QDateTime(charged, QTime(0, 0)));
    };
    days(QDate(2026, 3, 1), QDate(2026, 6, 30), QDate(2026, 3, 2));
    const Answer a = change(id, QStringLiteral("startdate='2026-03-05 08:00:00',enddate='2026-07-01 12:00:00',"
                                               "chargedate='2026-03-06 17:45:00'"));
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    days(QDate(2026, 3, 5), QDate(2026, 7, 1), QDate(2026, 3, 6));
    // The sign date and the end a day apart, whatever their times of day.
    Header close = header();
    close.start = QStringLiteral("'2026-03-01 23:00:00'");
    close.end = QStringLiteral("'2026-03-02 01:00:00'");
    EXPECT_EQ(save(close, {row()}).status, S_OK_);
    close.end = QStringLiteral("'2026-03-01 23:30:00'");
    EXPECT_EQ(save(close, {row()}).result.value(0), QStringLiteral("签订日期与截至日期不正确！"));
}

// The dispatch list (202): one row per order in construction, however many lines it
// has: the goods of its first line, the quantity of all; inside the operator's scope.
TEST_P(EngineeringTest, DispatchListIsOneRowPerOrderInConstructionWithinScope)
{
    const qint64 clerk = salesmanWith({"2700202"});
    Header mine = header();
    mine.salesman = clerk;
    Row second = row(uncapped);
    second.qty = QStringLiteral("3");
    const qint64 two = saved(mine, {row(), second}, 1);
    const qint64 foreign = saved(header(), {row()}, 1);
    const qint64 confirmedOnly = saved(mine, {row()}, 1);
    for (qint64 id : {two, foreign})
        ASSERT_EQ(step(id, 6).status, S_OK_);
    auto list = [&](const QString &condition) {
        const Answer a = call(AA_Query, {texts({"0", "0", "202", "1", condition}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt;
    };
    RowPacket all = list(QStringLiteral(" e.billstate=2"));
    ASSERT_EQ(all.rows.size(), 2);
    for (int r = 0; r < all.rows.size(); ++r)
        if (all.value(r, QStringLiteral("engineeringid")).toLongLong() == two) {
            EXPECT_DOUBLE_EQ(all.value(r, QStringLiteral("qty")).toDouble(), 5);
            EXPECT_EQ(all.value(r, QStringLiteral("by_goodsname")).toString(), QStringLiteral("空调"));
        }
    EXPECT_TRUE(list(QStringLiteral(" e.engineeringid=%1").arg(confirmedOnly)).rows.isEmpty())
        << "an order not in construction";
    EXPECT_EQ(list(QStringLiteral(" e.billstate=2 and (e.billcode like '%%' or h.name like '%x%' or i.namecode like "
                                  "'%x%' or j.name like '%x%')"))
                  .rows.size(),
              2)
        << "the search names the maker, salesman and department";

    actAs(clerk);
    all = list(QStringLiteral(" e.billstate=2"));
    ASSERT_EQ(all.rows.size(), 1);
    EXPECT_EQ(all.value(0, QStringLiteral("engineeringid")).toLongLong(), two);
}

// Serial numbers of a goods line: written only in construction, each 序列号1 once in the
// table, at most the line's quantity, the line's texts following every write.
TEST_P(EngineeringTest, SerialNumbersKeepToTheirLineOrderAndCount)
{
    const qint64 id = saved(header(), {row()}, 1);
    const qint64 other = saved(header(), {row()}, 1);
    for (qint64 o : {id, other})
        ASSERT_EQ(step(o, 6).status, S_OK_);
    auto lineOf = [&](qint64 order) {
        return acc()
            .scalar("select engineeringdetailid from ep_engineeringdetail where engineeringid = ?", {order})
            .toLongLong();
    };
    const qint64 line = lineOf(id), otherLine = lineOf(other);
    auto add = [&](qint64 onLine, qint64 order, const QString &sn1, const QString &sn2 = QString()) {
        const QString q1 = QString(sn1).replace(QLatin1Char('\''), QStringLiteral("''"));
        return simple(AA_Insert1, {"ep_engineeringsn", "sn1,sn2,engineeringdetailid,engineeringid",
                                   QStringLiteral("'%1','%2',%3,%4").arg(q1, sn2).arg(onLine).arg(order),
                                   QStringLiteral("sn1='%1'").arg(q1), "序列号1", "engineeringsnid"});
    };
    auto lineText = [&](qint64 onLine, const char *column) {
        return acc()
            .scalar(QStringLiteral("select %1 from ep_engineeringdetail where engineeringdetailid = ?")
                        .arg(QLatin1String(column)),
                    {onLine})
            .toString();
    };
    ASSERT_EQ(add(line, id, "A1", "B1").status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    ASSERT_EQ(add(line, id, "A2").status, S_OK_);
    EXPECT_EQ(lineText(line, "sn1"), QStringLiteral("A1,A2"));
    EXPECT_EQ(lineText(line, "sn2"), QStringLiteral("B1"));

    const struct {
        const char *name;
        qint64 line, order;
        QString sn1, sn2;
        QString message;
    } refused[] = {
        {"a third serial on a line of 2", line, id, "A3", "", "序列号大于实际数量，请重新填写！"},
        {"序列号1 of another order", otherLine, other, "A1", "", ""},
        {"a comma", otherLine, other, "X,Y", "", "序列号1中含有逗号字符，请查询！"},
        {"101 bytes", otherLine, other, QString(101, QLatin1Char('x')), "", "序列号1太长，请重新输入！"},
        {"序列号2 of 51 Chinese characters", otherLine, other, "Z1", QString(51, QChar(0x6c49)),
         "序列号2太长，请重新输入！"},
        {"the line of another order", otherLine, id, "Z2", "", ""},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        const Answer a = add(c.line, c.order, c.sn1, c.sn2);
        EXPECT_EQ(a.status, E_FAIL_);
        if (!c.message.isEmpty())
            EXPECT_EQ(a.result.value(0), c.message);
    }
    EXPECT_EQ(count("select count(*) from ep_engineeringsn"), 2);
    ASSERT_EQ(add(otherLine, other, QString(50, QChar(0x6c49)), QString(50, QChar(0x6c49))).status, S_OK_)
        << "100 bytes each";

    const qint64 first =
        acc().scalar("select engineeringsnid from ep_engineeringsn where sn1 = 'A1'").toLongLong();
    const QString self = QStringLiteral("engineeringsnid=%1").arg(first);
    ASSERT_EQ(simple(AA_Update1, {"ep_engineeringsn", "sn2='C1'", self, "engineeringsnid<0", self, "0"}).status, S_OK_);
    EXPECT_EQ(lineText(line, "sn2"), QStringLiteral("C1"));
    EXPECT_EQ(simple(AA_Update1, {"ep_engineeringsn", "sn1='A2'", self, "sn1='A2'", self, "0"}).status, E_FAIL_)
        << "an existing 序列号1";

    // The searches read the line's texts through aa_getengineeringsn on both databases.
    const Answer found = call(AA_Query, {texts({"0", "0", "194", "1",
                                                QStringLiteral(" a.engineeringid=%1 and aa_getengineeringsn(0,"
                                                               "a.engineeringdetailid) like '%A2%'")
                                                    .arg(id)}),
                                         QVariant()});
    ASSERT_EQ(found.status, S_OK_) << found.result.join(' ').toStdString();
    EXPECT_EQ(fx->session().queryClt.rows.size(), 1);
    const Answer serials = call(AA_Query, {texts({"0", "0", "201", "1",
                                                  QStringLiteral(" engineeringid=%1 and engineeringdetailid=%2")
                                                      .arg(id)
                                                      .arg(line)}),
                                           QVariant()});
    ASSERT_EQ(serials.status, S_OK_) << serials.result.join(' ').toStdString();
    EXPECT_EQ(fx->session().queryClt.rows.size(), 2);

    ASSERT_EQ(step(other, 3).status, S_OK_);
    EXPECT_EQ(simple(AA_Delete1, {"ep_engineeringsn", QStringLiteral("engineeringdetailid=%1").arg(otherLine)}).status,
              E_FAIL_)
        << "an order in audit";
    ASSERT_EQ(simple(AA_Delete1, {"ep_engineeringsn",
                                  QStringLiteral("engineeringdetailid=%1 and engineeringid=%2").arg(line).arg(id)})
                  .status,
              S_OK_);
    EXPECT_EQ(count("select count(*) from ep_engineeringsn where engineeringdetailid = ?", {line}), 0);
    EXPECT_EQ(lineText(line, "sn1"), QString());
}

// Two clerks on one serial row: the editor's change carries the version of the row it
// read (AA_Update1 [11]); a row whose numbers were changed since is refused with nothing
// written and no log line, and taken with the version read again, the answer holding the
// row's version for the editor's next change. A change of the values the row holds raises
// none. The version is the server's: no change names it, and it is sent only with the
// change of one row by its own condition.
TEST_P(EngineeringTest, ASerialRowsChangeOverAChangeMadeSinceItWasReadIsRefused)
{
    const qint64 id = saved(header(), {row()}, 1);
    ASSERT_EQ(step(id, 6).status, S_OK_);
    const qint64 line =
        acc().scalar("select engineeringdetailid from ep_engineeringdetail where engineeringid = ?", {id}).toLongLong();
    ASSERT_EQ(simple(AA_Insert1, {"ep_engineeringsn", "sn1,sn2,engineeringdetailid,engineeringid",
                                  QStringLiteral("'Ａ１','B1',%1,%2").arg(line).arg(id), "sn1='Ａ１'", "序列号1",
                                  "engineeringsnid"})
                  .status,
              S_OK_);
    const qint64 sn = acc().scalar("select engineeringsnid from ep_engineeringsn where sn1 = 'A1'").toLongLong();
    ASSERT_GT(sn, 0) << "filed in one width";
    EXPECT_EQ(acc().scalar("select billversion from ep_engineeringsn where engineeringsnid = ?", {sn}).toLongLong(), 0)
        << "a new row starts at 0, the version its editor holds";
    const QString self = QStringLiteral("engineeringsnid=%1").arg(sn);
    const auto change = [&](const QString &set, const QString &read, const QString &where = QString()) {
        const QString sn1 = set.startsWith(QLatin1String("sn1")) ? set.section(QLatin1Char(','), 0, 0) : QString();
        return simple(AA_Update1, {"ep_engineeringsn", set, self, sn1.isEmpty() ? "engineeringsnid<0" : sn1,
                                   where.isEmpty() ? self : where, "0", "", "", "", "", "", read});
    };
    const auto version = [&] {
        return acc().scalar("select billversion from ep_engineeringsn where engineeringsnid = ?", {sn}).toLongLong();
    };
    const auto numbers = [&] {
        const RowPacket r = acc().query("select sn1, sn2 from ep_engineeringsn where engineeringsnid = ?", {sn});
        return r.rows.value(0).value(0).toString() + QLatin1Char('/') + r.rows.value(0).value(1).toString();
    };
    const auto lineText = [&] {
        return acc().scalar("select sn1 from ep_engineeringdetail where engineeringdetailid = ?", {line}).toString();
    };
    const int lines = logLines();
    const qint64 read = version();
    // The other clerk's change, from a form without versions.
    ASSERT_EQ(change("sn1='A2'", QString()).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const qint64 written = version();
    EXPECT_GT(written, read);

    for (const char *set : {"sn1='A3'", "sn2='B3'"}) {
        SCOPED_TRACE(set);
        const Answer stale = change(QString::fromLatin1(set), QString::number(read));
        EXPECT_EQ(stale.status, E_FAIL_);
        EXPECT_EQ(stale.result.value(0), billversion::kBillChangedMeanwhile);
        EXPECT_EQ(numbers(), QStringLiteral("A2/B1")) << "nothing written";
        EXPECT_EQ(lineText(), QStringLiteral("A2"));
        EXPECT_EQ(version(), written);
    }
    EXPECT_EQ(logLines(), lines) << "a stale change writes no error-log line";

    Answer fresh = change("sn1='A3'", QString::number(written));
    ASSERT_EQ(fresh.status, S_OK_) << fresh.result.value(0).toStdString();
    EXPECT_EQ(numbers(), QStringLiteral("A3/B1"));
    EXPECT_EQ(lineText(), QStringLiteral("A3"));
    EXPECT_GT(version(), written);
    EXPECT_EQ(fresh.result.value(1).toLongLong(), version()) << "the answer holds the row's version";
    const qint64 saved = version();
    fresh = change("sn2='B1'", fresh.result.value(1));
    ASSERT_EQ(fresh.status, S_OK_) << fresh.result.value(0).toStdString();
    EXPECT_EQ(version(), saved) << "the values the row holds raise nothing";
    EXPECT_EQ(fresh.result.value(1).toLongLong(), saved);
    fresh = change("sn2='B4'", fresh.result.value(1));
    ASSERT_EQ(fresh.status, S_OK_) << fresh.result.value(0).toStdString();
    EXPECT_EQ(numbers(), QStringLiteral("A3/B4"));

    const qint64 now = version();
    const struct {
        const char *why;
        QString set, read, where;
    } refused[] = {
        {"the version in the change", "billversion=0", "", ""},
        {"the version beside a number", "sn2='X',billversion=99", QString::number(now), ""},
        {"a version that is no whole number", "sn2='X'", "x", ""},
        {"a version below 0", "sn2='X'", "-1", ""},
        {"a version with another condition", "sn2='X'", QString::number(now),
         QStringLiteral("engineeringdetailid=%1").arg(line)},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(change(c.set, c.read, c.where).status, E_FAIL_);
    }
    EXPECT_EQ(numbers(), QStringLiteral("A3/B4"));
    EXPECT_EQ(version(), now);
    // A table that keeps no version refuses one.
    const qint64 type = acc().insert("insert into aa_worktype (name) values ('上门')", {}, "worktypeid");
    const QString typeRow = QStringLiteral("worktypeid=%1").arg(type);
    EXPECT_EQ(simple(AA_Update1,
                     {"aa_worktype", "name='安装'", typeRow, "name='安装'", typeRow, "0", "", "", "", "", "", "0"})
                  .status,
              E_FAIL_);
    EXPECT_EQ(acc().scalar("select name from aa_worktype where worktypeid = ?", {type}).toString(),
              QStringLiteral("上门"));
    // The delete of the row carries the version too ([2]): the row changed since stays.
    const auto remove = [&](const QString &read, const QString &where = QString()) {
        return simple(AA_Delete1, {"ep_engineeringsn", where.isEmpty() ? self : where, read});
    };
    ASSERT_EQ(change("sn2='B5'", QString()).status, S_OK_);
    const int before = logLines();
    const Answer staleDelete = remove(QString::number(now));
    EXPECT_EQ(staleDelete.status, E_FAIL_);
    EXPECT_EQ(staleDelete.result.value(0), billversion::kBillChangedMeanwhile);
    EXPECT_EQ(numbers(), QStringLiteral("A3/B5")) << "the row changed since stays";
    EXPECT_EQ(logLines(), before) << "a stale delete writes no error-log line";
    acc().exec("insert into ep_engineeringsn (engineeringid, engineeringdetailid, sn1) values (?, ?, 'Z9')",
               {id, line});
    EXPECT_EQ(remove(QString::number(version()), QStringLiteral("engineeringdetailid=%1").arg(line)).status, E_FAIL_)
        << "a version names one row, not the line's two";
    EXPECT_EQ(remove("x").status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from ep_engineeringsn where engineeringsnid = ?", {sn}), 1);
    EXPECT_EQ(logLines(), before + 2) << "a malformed call writes its log line";
    const Answer deleted = remove(QString::number(version()));
    ASSERT_EQ(deleted.status, S_OK_) << deleted.result.value(0).toStdString();
    EXPECT_EQ(count("select count(*) from ep_engineeringsn where engineeringsnid = ?", {sn}), 0);
    EXPECT_EQ(lineText(), QStringLiteral("Z9"));
    // A row gone meanwhile is refused as gone.
    for (const Answer &gone : {change("sn2='B6'", QString::number(now)), remove(QString::number(now))}) {
        EXPECT_EQ(gone.status, E_FAIL_);
        EXPECT_EQ(gone.result.value(0), QStringLiteral("该记录不存在，请刷新后重试！"));
    }
}

// The serial numbers of an order are written by the clerks whose scope holds the order:
// one kept to his own business adds, changes and deletes none on another salesman's
// order in construction, as its list does not show it to him, and nothing is written.
TEST_P(EngineeringTest, SerialNumbersKeepToTheOperatorsOrders)
{
    const qint64 own = salesmanWith({"3000110", "3000111", "3000112", "2700202"});
    Header mine = header();
    mine.salesman = own;
    Header theirs = header();
    theirs.salesman = salesmanWith({});
    const qint64 ownOrder = saved(mine, {row()}, 1), foreignOrder = saved(theirs, {row()}, 1);
    for (qint64 o : {ownOrder, foreignOrder})
        ASSERT_EQ(step(o, 6).status, S_OK_);
    const auto lineOf = [&](qint64 order) {
        return acc()
            .scalar("select engineeringdetailid from ep_engineeringdetail where engineeringid = ?", {order})
            .toLongLong();
    };
    const auto add = [&](qint64 order, const char *sn1) {
        return simple(AA_Insert1,
                      {"ep_engineeringsn", "sn1,sn2,engineeringdetailid,engineeringid",
                       QStringLiteral("'%1','',%2,%3").arg(QLatin1String(sn1)).arg(lineOf(order)).arg(order),
                       QStringLiteral("sn1='%1'").arg(QLatin1String(sn1)), "序列号1", "engineeringsnid"});
    };
    ASSERT_EQ(add(foreignOrder, "F1").status, S_OK_) << "the administrator's";
    const qint64 foreignSerial =
        acc().scalar("select engineeringsnid from ep_engineeringsn where sn1 = 'F1'").toLongLong();
    const QString foreignRow = QStringLiteral("engineeringsnid=%1").arg(foreignSerial);
    actAs(own);
    ASSERT_EQ(add(ownOrder, "M1").status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const struct {
        const char *name;
        std::function<Answer()> write;
    } writes[] = {
        {"add", [&] { return add(foreignOrder, "F2"); }},
        {"change",
         [&] {
             return simple(AA_Update1,
                           {"ep_engineeringsn", "sn2='X'", foreignRow, "engineeringsnid<0", foreignRow, "0"});
         }},
        {"delete",
         [&] {
             return simple(AA_Delete1, {"ep_engineeringsn", foreignRow});
         }},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(w.name);
        const Answer a = w.write();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), orders::kOutOfScope);
    }
    EXPECT_EQ(count("select count(*) from ep_engineeringsn where engineeringid = ?", {foreignOrder}), 1);
    EXPECT_EQ(acc().scalar("select sn2 from ep_engineeringsn where engineeringsnid = ?", {foreignSerial}).toString(),
              QString());
    EXPECT_EQ(acc()
                  .scalar("select sn1 from ep_engineeringdetail where engineeringdetailid = ?", {lineOf(foreignOrder)})
                  .toString(),
              QStringLiteral("F1"));
}

// A serial number typed in full width (an input method's Ａ００１, its ideographic blank)
// is the number a scanner reads, as with the serial records of stock: kept half-width
// without the blanks at its end, and 序列号1 clashing with its other forms over the
// table, letter case aside, also with a row on file in full width, which stays as filed.
// The full-width comma is no list separator and stays.
TEST_P(EngineeringTest, FullWidthFormsOfASerialNumberAreTheNumber)
{
    Row nine = row(uncapped);
    nine.qty = QStringLiteral("9");
    const qint64 id = saved(header(), {nine}, 1);
    const qint64 other = saved(header(), {nine}, 1);
    for (qint64 o : {id, other})
        ASSERT_EQ(step(o, 6).status, S_OK_);
    auto lineOf = [&](qint64 order) {
        return acc()
            .scalar("select engineeringdetailid from ep_engineeringdetail where engineeringid = ?", {order})
            .toLongLong();
    };
    const qint64 line = lineOf(id), otherLine = lineOf(other);
    auto add = [&](qint64 onLine, qint64 order, const QString &sn1, const QString &sn2 = QString()) {
        return simple(AA_Insert1, {"ep_engineeringsn", "sn1,sn2,engineeringdetailid,engineeringid",
                                   QStringLiteral("'%1','%2',%3,%4").arg(sn1, sn2).arg(onLine).arg(order),
                                   QStringLiteral("sn1='%1'").arg(sn1), "序列号1", "engineeringsnid"});
    };
    auto keyOf = [&](const QString &sn1) {
        return acc().scalar("select engineeringsnid from ep_engineeringsn where sn1 = ?", {sn1}).toLongLong();
    };
    // A change as the editor sends it: the new 序列号1 as its duplicate condition.
    auto change = [&](qint64 key, const QString &column, const QString &value) {
        const QString self = QStringLiteral("engineeringsnid=%1").arg(key);
        const QString set = QStringLiteral("%1='%2'").arg(column, value);
        return simple(AA_Update1,
                      {"ep_engineeringsn", set, self,
                       column == QLatin1String("sn1") ? set : QStringLiteral("engineeringsnid<0"), self, "0"});
    };
    ASSERT_EQ(add(line, id, QStringLiteral("Ａ００１\u3000"), QStringLiteral("Ｂ－１ ")).status, S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    ASSERT_EQ(add(line, id, "A002").status, S_OK_);
    ASSERT_EQ(add(line, id, QStringLiteral("Ｆ，１")).status, S_OK_);
    EXPECT_GT(keyOf("A001"), 0) << "kept half-width, without its blank";
    EXPECT_EQ(acc().scalar("select sn2 from ep_engineeringsn where sn1 = 'A001'").toString(), QStringLiteral("B-1"));
    EXPECT_GT(keyOf(QStringLiteral("F，1")), 0) << "the full-width comma stays";
    EXPECT_EQ(acc().scalar("select sn1 from ep_engineeringdetail where engineeringdetailid = ?", {line}).toString(),
              QStringLiteral("A001,A002,F，1"))
        << "the line lists the numbers as kept";
    // A number filed in full width before.
    acc().exec("update ep_engineeringsn set sn1 = ? where sn1 = 'A002'", {QStringLiteral("Ｇ００２")});

    const struct {
        const char *what;
        QString sn1;
    } taken[] = {
        {"the full-width form of a number on file", QStringLiteral("Ａ００１")},
        {"in lower case, on another order", QStringLiteral("ａ００１")},
        {"with a blank at its end", QStringLiteral("a001 ")},
        {"the half-width form of a number filed in full width", QStringLiteral("g002")},
    };
    const qint64 before = count("select count(*) from ep_engineeringsn");
    for (const auto &c : taken) {
        SCOPED_TRACE(c.what);
        const Answer a = add(otherLine, other, c.sn1);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("【序列号1】已存在，请重新输入！"));
        EXPECT_EQ(count("select count(*) from ep_engineeringsn"), before) << "nothing written";
        EXPECT_EQ(fx->errorLogLines().join('\n'), QString()) << "a refusal, no fault";
    }

    // A change to another row's number in another form is refused; a change of 序列号2
    // leaves a number filed in full width as filed.
    ASSERT_EQ(add(otherLine, other, "K1").status, S_OK_);
    const qint64 k1 = keyOf("K1");
    for (const QString &number : {QStringLiteral("ｇ００２"), QStringLiteral("Ａ００１")}) {
        SCOPED_TRACE(number.toStdString());
        const Answer clash = change(k1, "sn1", number);
        EXPECT_EQ(clash.status, E_FAIL_);
        EXPECT_EQ(clash.result.value(0), QStringLiteral("记录重复，请重新输入！"));
        EXPECT_EQ(keyOf("K1"), k1) << "unchanged";
        EXPECT_EQ(fx->errorLogLines().join('\n'), QString()) << "a refusal, no fault";
    }
    EXPECT_EQ(change(k1, "sn1", QStringLiteral("ｋ１\u3000")).status, S_OK_) << "its own number in another form";
    EXPECT_EQ(keyOf("k1"), k1);
    EXPECT_EQ(change(keyOf(QStringLiteral("Ｇ００２")), "sn2", QStringLiteral("Ｃ１")).status, S_OK_);
    EXPECT_EQ(acc().scalar("select sn2 from ep_engineeringsn where sn1 = ?", {QStringLiteral("Ｇ００２")}).toString(),
              QStringLiteral("C1"))
        << "序列号1 as filed, 序列号2 kept half-width";

    // The desk's search over the lines' serial texts: typed in full width, it finds the
    // numbers as kept.
    const Answer whole =
        call(AA_Query, {texts({"0", "0", "194", "1",
                               QStringLiteral(" a.engineeringid=%1 and "
                                              "aa_getengineeringsn(1,a.engineeringdetailid) = 'Ｂ－１,Ｃ１'")
                                   .arg(id)}),
                        QVariant()});
    ASSERT_EQ(whole.status, S_OK_) << whole.result.join(' ').toStdString();
    EXPECT_EQ(fx->session().queryClt.rows.size(), 1) << "the whole list, compared";
    for (const char *text : {"Ａ００１", "ｆ，１", "Ｃ１"}) {
        SCOPED_TRACE(text);
        const Answer found = call(
            AA_Query, {texts({"0", "0", "194", "1",
                              QStringLiteral(" a.engineeringid=%1 and (aa_getengineeringsn(0,a.engineeringdetailid) "
                                             "like '%%2%' or aa_getengineeringsn(1,a.engineeringdetailid) like '%%2%')")
                                  .arg(id)
                                  .arg(QString::fromUtf8(text))}),
                       QVariant()});
        ASSERT_EQ(found.status, S_OK_) << found.result.join(' ').toStdString();
        EXPECT_EQ(fx->session().queryClt.rows.size(), 1);
    }
    EXPECT_EQ(fx->errorLogLines().join('\n'), QString());
}

// Progress entries carry the server's operator, time and order code.
TEST_P(EngineeringTest, ProgressEntriesTakeTheServersOperatorTimeAndCode)
{
    const qint64 id = saved(header(), {row()});
    const qint64 writer = operatorWith({"2900108"});
    actAs(writer);
    const Answer a = simple(AA_Insert1, {"ep_engineeringruler", "billid,opcontent,opid,opdate,billcode",
                                         QStringLiteral("%1,'进场施工',1,'2001-01-01','假的'").arg(id), "", "",
                                         "engineeringrulerid"});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    const RowPacket r = acc().query("select opid, opdate, billcode from ep_engineeringruler where billid = ?", {id});
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0].value(0).toLongLong(), writer);
    EXPECT_NE(r.rows[0].value(1).toDateTime().date().year(), 2001);
    EXPECT_EQ(r.rows[0].value(2).toString(), value(id, "billcode").toString());

    const Answer unknown =
        simple(AA_Insert1, {"ep_engineeringruler", "billid,opcontent", "999999,'x'", "", "", "engineeringrulerid"});
    EXPECT_EQ(unknown.status, E_FAIL_);
    actAs(operatorWith({"2800103"}));
    EXPECT_EQ(simple(AA_Insert1, {"ep_engineeringruler", "billid,opcontent", QStringLiteral("%1,'x'").arg(id), "", "",
                                  "engineeringrulerid"})
                  .status,
              E_FAIL_);
    EXPECT_EQ(count("select count(*) from ep_engineeringruler"), 1);
}

// Under saleoutvalidstock an order's rows of a goods in a store ask no more than its
// stock less what open bills reserve there, at the save and at the confirm.
TEST_P(EngineeringTest, AvailableStockBindsTheOrderWhenTheSettingIsOn)
{
    const auto setting = [&](int on) { acc().exec("update xt_accountset set saleoutvalidstock = ?", {on}); };
    const qint64 loose = acc().insert("insert into aa_goods (tablecode, name, losestock) values ('G3', '布线', 1)", {},
                                      "goodsid");
    acc().exec("insert into aa_partstore (goodsid, storeid, stock) values (?, ?, 10)", {capped, store});
    // An open sale-out holds 3 of them: 7 are available.
    const qint64 sale = acc().insert("insert into ss_sale (billcode, billtype, typeflag, billstate) values ('XS1', 0, 1, 0)",
                                     {}, "saleid");
    acc().exec("insert into ss_saledetail (saleid, goodsid, storeid, qty) values (?, ?, ?, 3)", {sale, capped, store});
    const auto rows = [&](std::initializer_list<std::pair<qint64, const char *>> goodsAndQty) {
        QList<Row> out;
        for (const auto &[goods, qty] : goodsAndQty) {
            Row r = row(goods);
            r.qty = QString::fromLatin1(qty);
            out << r;
        }
        return out;
    };
    const QString stockShort = QStringLiteral("产品【空调】在仓库【主仓】的可用库存(7)不足，不能工程开单！");
    struct Case {
        const char *what;
        bool on;
        QList<Row> rows;
        QString message; // empty: saved
    } cases[] = {
        {"off: more than is available", false, rows({{capped, "8"}}), {}},
        {"all that is available", true, rows({{capped, "7"}}), {}},
        {"one more", true, rows({{capped, "8"}}), stockShort},
        {"two rows of the goods together", true, rows({{capped, "4"}, {capped, "4"}}), stockShort},
        {"goods without stock", true, rows({{uncapped, "1"}}),
         QStringLiteral("产品【冰箱】在仓库【主仓】的可用库存(0)不足，不能工程开单！")},
        {"goods that may go below zero", true, rows({{capped, "7"}, {loose, "100"}}), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setting(c.on ? 1 : 0);
        const qint64 before = count("select count(*) from ep_engineering");
        const Answer a = save(header(), c.rows);
        EXPECT_EQ(a.result.value(0), c.message);
        EXPECT_EQ(a.status, c.message.isEmpty() ? S_OK_ : E_FAIL_);
        EXPECT_EQ(count("select count(*) from ep_engineering"), before + (c.message.isEmpty() ? 1 : 0));
    }

    // An order saved while the setting was off is not confirmed while the stock is short.
    setting(0);
    const qint64 id = saved(header(), rows({{capped, "8"}}));
    setting(1);
    // The confirm with the desk's save before it, and the confirm by itself.
    const auto confirmAlone = [&](qint64 order) {
        const QStringList head = {"7", "0", "0", QString::number(order), "engineeringid", "", "", "0", "0", "0", "1", "1", ""};
        return call(AA_EditBill, {texts(head), texts({QString()}), texts({QString()}), texts({QString()}), QVariant()}, 4);
    };
    for (const Answer &refused : {confirm(id), confirmAlone(id)}) {
        EXPECT_EQ(refused.result.value(0), stockShort);
        EXPECT_EQ(state(id), 0);
        EXPECT_EQ(items(id), 0);
    }
    acc().exec("update ss_saledetail set outinqty = 3 where saleid = ?", {sale});
    const Answer confirmed = confirmAlone(id);
    ASSERT_EQ(confirmed.status, S_OK_) << confirmed.result.value(0).toStdString();
    EXPECT_EQ(state(id), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, EngineeringTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
