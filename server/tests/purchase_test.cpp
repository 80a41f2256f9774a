// SPDX-License-Identifier: GPL-3.0-or-later
// Purchase orders and purchase bills on both backends through the real methods: what a
// save stores or refuses (provider, cash paid, settlement, client totals and counters
// overwritten, quotes of orders and receipts), the audit's open items, money and
// generated stock bill and the un-audit's refusals, the order's un-audit rule and
// 终止 with and without a right.
#include "common/protocol.h"
#include "server/core/openitems.h"
#include "server/core/openlines.h"
#include "server/core/stockledger.h"
#include "server/core/tableregistry.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kOrderColumns = QStringLiteral("billdate,opid,providerid,contractno");
const QString kOrderRowColumns =
    QStringLiteral("goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,referqty,notqty,"
                   "referbilltype,referbillid");
const QString kBillRowColumns = QStringLiteral("storeid,goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,"
                                               "goodsamount,rebatesamount,pull,referqty,referbilltype,referbillid");

class Purchasing : public MethodTest {
protected:
    void prepare() override
    {
        provider = acc().insert("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
        other = acc().insert("insert into aa_company (name, provider) values ('远山电器', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        // A rebate of 5 per unit received.
        goods = acc().insert("insert into aa_goods (tablecode, name, prebatesflag, prebatesamount) "
                             "values ('K1', '空调', 1, 5)",
                             {}, "goodsid");
        account = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        cash = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account},
                            "chargetypeid");
    }

    struct Row {
        const char *qty = "2", *newprice = "100", *rebate = "0";
        int pull = 0, referType = 0;
        qint64 referId = 0;
        QString storeText; // in place of the fixture's store as the client writes it
    };
    struct Bill {
        int billtype = 0;
        qint64 provider = -1; // -1: the fixture's
        QString extraColumns, extraValues;
    };

    QStringList header(int kind, int mode, qint64 id, const QString &cols, const QString &vals, int ins, int upd,
                       int audit)
    {
        return {"0", QString::number(kind), QString::number(mode), QString::number(id),
                kind == 0 ? "orderid" : "purchaseid", cols, vals, QString::number(ins), QString::number(upd), "0",
                "57", QString::number(audit), "0", QString()};
    }
    // The client's amounts and counters are deliberately wrong: the server has its own.
    QStringList orderRow(const Row &r)
    {
        const QString values = QStringLiteral("%1,%2,100,1,%3,0.17,1,1,1,7,7,%4,%5")
                                   .arg(goods)
                                   .arg(QString::fromLatin1(r.qty), QString::fromLatin1(r.newprice))
                                   .arg(r.referType)
                                   .arg(r.referId);
        return {kOrderRowColumns, values, QStringLiteral("orderdetailid=0"), QString(), QStringLiteral("orderdetailid")};
    }
    QStringList billRow(const Row &r)
    {
        const QString values =
            QStringLiteral("%1,%2,%3,100,1,%4,0.17,1,1,1,%5,%6,9,%7,%8")
                .arg(r.storeText.isEmpty() ? QString::number(store) : r.storeText)
                .arg(goods)
                .arg(QString::fromLatin1(r.qty), QString::fromLatin1(r.newprice), QString::fromLatin1(r.rebate))
                .arg(r.pull)
                .arg(r.referType)
                .arg(r.referId);
        return {kBillRowColumns, values, QStringLiteral("purchasedetailid=0"), QString(),
                QStringLiteral("purchasedetailid")};
    }
    Answer save(const QStringList &head, QStringList ins = {}, QStringList upd = {}, QStringList del = {})
    {
        return call(
            AA_EditBill,
            {texts(head), texts(ins << QString()), texts(upd << QString()), texts(del << QString()), QVariant()}, 4);
    }
    Answer createOrder(const QList<Row> &rows, int audit = 0, qint64 providerId = -1)
    {
        QStringList ins;
        for (const Row &r : rows)
            ins << orderRow(r);
        const QString vals = QStringLiteral("'2026-06-01',57,%1,'HT-1'").arg(providerId < 0 ? provider : providerId);
        return save(header(0, 1, 0, kOrderColumns, vals, int(rows.size()), 0, audit), ins);
    }
    Answer createBill(const Bill &b, const QList<Row> &rows, int audit = 0)
    {
        QStringList ins;
        for (const Row &r : rows)
            ins << billRow(r);
        const QString cols = QStringLiteral("billdate,opid,billtype,providerid,totalamount") + b.extraColumns;
        const QString vals = QStringLiteral("'2026-06-01',57,%1,%2,99999")
                                 .arg(b.billtype)
                                 .arg(b.provider < 0 ? provider : b.provider) +
                             b.extraValues;
        return save(header(1, 1, 0, cols, vals, int(rows.size()), 0, audit), ins);
    }
    qint64 madeOrder(const QList<Row> &rows, int audit = 1)
    {
        const Answer a = createOrder(rows, audit);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        return a.result.value(2).toLongLong();
    }
    qint64 madeBill(const Bill &b, const QList<Row> &rows, int audit = 1)
    {
        const Answer a = createBill(b, rows, audit);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        return a.result.value(2).toLongLong();
    }
    qint64 firstRow(const char *table, const char *key, const char *parent, qint64 id)
    {
        return value(QStringLiteral("select min(%1) from %2 where %3 = ?")
                         .arg(QString::fromLatin1(key), QString::fromLatin1(table), QString::fromLatin1(parent)),
                     {id})
            .toLongLong();
    }
    Answer audit(int kind, qint64 id) { return save(header(kind, 0, id, {}, {}, 0, 0, 1)); }
    Answer unaudit(int kind, qint64 id)
    {
        return simple(AA_NoPassDelBill, {"0", "0", QString::number(kind), QString::number(id), "57"});
    }
    Answer remove(int kind, qint64 id)
    {
        return simple(AA_NoPassDelBill, {"0", "1", QString::number(kind), QString::number(id), "57"});
    }
    Answer update(const char *table, const QString &set, const QString &cond)
    {
        return simple(AA_Update1, {QString::fromLatin1(table), set, "", "", cond, "0", ""});
    }

    QVariant value(const QString &sql, const QVariantList &params = {}) { return acc().scalar(sql, params); }
    double figure(const QString &sql, const QVariantList &params = {}) { return value(sql, params).toDouble(); }
    QString log() const { return fx->errorLogLines().join('\n'); }
    void setting(const char *name, int v)
    {
        acc().exec(QStringLiteral("update xt_accountset set %1 = ?").arg(QString::fromLatin1(name)), {v});
    }

    qint64 provider = 0, other = 0, store = 0, goods = 0, account = 0, cash = 0;
};

TEST_P(Purchasing, BillSaveStoresTheServersFiguresOrRefusesWithTheReason)
{
    const QString pay = QStringLiteral(",payamount,chargetypeid,chargedate");
    struct Case {
        const char *what;
        Bill bill;
        QList<Row> rows;
        const char *message; // empty: stored
    } cases[] = {
        {"stored", {}, {Row{}}, ""},
        {"no provider", {.provider = 0}, {Row{}}, "厂商名称不能为空，请重新选择！"},
        {"the house's own company", {.provider = 1}, {Row{}}, "该厂商名称不存在，请重新选择！"},
        {"no rows", {}, {}, "明细不能为空，请新增！"},
        {"quantity 0", {}, {Row{.qty = "0"}}, "产品【空调】的数量必须大于零！"},
        {"a price below 0", {}, {Row{.newprice = "-100"}}, "产品【空调】的数量、单价、税率或返利不正确！"},
        {"paid above the total",
         {.extraColumns = pay, .extraValues = QStringLiteral(",300,%1,'2026-06-01'").arg(cash)},
         {Row{}},
         "本次现结金额(300)大于总金额(234)！"},
        {"paid a ten-thousandth above the total",
         {.extraColumns = pay, .extraValues = QStringLiteral(",234.0001,%1,'2026-06-01'").arg(cash)},
         {Row{}},
         "本次现结金额(234.0001)大于总金额(234)！"},
        {"paid the total",
         {.extraColumns = pay, .extraValues = QStringLiteral(",234,%1,'2026-06-01'").arg(cash)},
         {Row{}},
         ""},
        {"paid without a settlement date",
         {.extraColumns = ",payamount,chargetypeid", .extraValues = QStringLiteral(",10,%1").arg(cash)},
         {Row{}},
         "结算日期不能为空！"},
        {"paid with an empty settlement date",
         {.extraColumns = pay, .extraValues = QStringLiteral(",10,%1,''").arg(cash)},
         {Row{}},
         "结算日期不能为空！"},
        {"paid without a settlement method",
         {.extraColumns = ",payamount,chargedate", .extraValues = ",10,'2026-06-01'"},
         {Row{}},
         "结算方式不能为空！"},
        {"paid below 0",
         {.extraColumns = pay, .extraValues = QStringLiteral(",-1,%1,'2026-06-01'").arg(cash)},
         {Row{}},
         "本次现结金额不能小于0！"},
        {"a row without its store", {}, {Row{.storeText = "null"}}, "产品【空调】的仓库不能为空！"},
        {"neither receipt nor return", {.billtype = 2}, {Row{}}, "单据类型错误！"},
        {"an invoice number of 26 Chinese characters",
         {.extraColumns = ",invoiceno", .extraValues = "," + QString(26, QChar(0x7968)).prepend('\'') + "'"},
         {Row{}},
         "发票号码太长！"},
        {"an unknown source kind", {}, {Row{.referType = 5, .referId = 1}}, "不能引用该类单据（来源类型5）！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = count("select count(*) from pp_purchase");
        const Answer a = createBill(c.bill, c.rows);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(count("select count(*) from pp_purchase"), before + (*c.message ? 0 : 1));
    }
    const qint64 id = value("select max(purchaseid) from pp_purchase").toLongLong();
    const qint64 r = firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", id);
    // qty 2 at 100, tax 0.17: 200 + 34; rebate 2 × 5; the client's 99999 and counters are gone.
    EXPECT_DOUBLE_EQ(figure("select goodsamount from pp_purchasedetail where purchasedetailid = ?", {r}), 234);
    EXPECT_DOUBLE_EQ(figure("select rebatesamount from pp_purchasedetail where purchasedetailid = ?", {r}), 10);
    EXPECT_DOUBLE_EQ(figure("select referqty from pp_purchasedetail where purchasedetailid = ?", {r}), 0);
    EXPECT_DOUBLE_EQ(figure("select totalamount from pp_purchase where purchaseid = ?", {id}), 234);
    EXPECT_EQ(count("select billstate from pp_purchase where purchaseid = ?", {id}), 0);
}

// A receipt line's arrival is confirmed from the reminder once its receipt is audited
// (awoke): what a client writes of it on an open bill's new or changed row is
// overwritten, so that the audited receipt's line is listed.
TEST_P(Purchasing, AnOpenReceiptsRowsTakeNoConfirmationFromTheClient)
{
    QStringList row = billRow(Row{});
    row[0] += QStringLiteral(",awoke");
    row[1] += QStringLiteral(",1");
    const Answer made = save(header(1, 1, 0, "billdate,opid,billtype,providerid,totalamount",
                                    QStringLiteral("'2026-06-01',57,0,%1,99999").arg(provider), 1, 0, 0),
                             row);
    ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << log().toStdString();
    const qint64 id = made.result.value(2).toLongLong();
    const qint64 line = firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", id);
    const auto awoke = [&] {
        return value("select awoke from pp_purchasedetail where purchasedetailid = ?", {line}).toInt();
    };
    EXPECT_EQ(awoke(), 0) << "a new row";
    const QString named = QStringLiteral("purchasedetailid=%1").arg(line);
    const Answer changed =
        save(header(1, 0, id, {}, {}, 0, 1, 0), {}, {"awoke=1,qty=3", named, "purchasedetailid=0", named});
    ASSERT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select qty from pp_purchasedetail where purchasedetailid = ?", {line}), 3);
    EXPECT_EQ(awoke(), 0) << "a changed row";
    ASSERT_EQ(audit(1, id).status, S_OK_) << log().toStdString();
    EXPECT_EQ(awoke(), 0);
}

// The payable is posted to the cent, so a bill whose rows total four places is paid in
// full at the bill by that total to the cent, which the footer shows, as well as by the
// four places; its item is then settled. Above both it is refused.
TEST_P(Purchasing, CashPaidNowAtTheTotalToTheCentSettlesTheBill)
{
    const struct {
        const char *qty, *price, *pay;
        double posted;       // the payable's total
        const char *message; // empty: audited
    } cases[] = {
        // 100.03 + 17.0051 tax: 117.0351, posted as 117.04.
        {"1", "100.03", "117.04", 117.04, ""},
        {"1", "100.03", "117.0351", 117.04, ""},
        {"1", "100.03", "117.0401", 0, "本次现结金额(117.0401)大于总金额(117.0351)！"},
        // 3 × 9.99 + 5.0949 tax: 35.0649, posted as 35.06.
        {"3", "9.99", "35.0649", 35.06, ""},
        {"3", "9.99", "35.06", 35.06, ""},
        {"3", "9.99", "35.07", 0, "本次现结金额(35.07)大于总金额(35.0649)！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pay);
        const Bill paid{.extraColumns = ",payamount,chargetypeid,chargedate",
                        .extraValues = QStringLiteral(",%1,%2,'2026-06-01'").arg(QString::fromLatin1(c.pay)).arg(cash)};
        const double before = figure("select amount from aa_chargeaccount where chargeaccountid = ?", {account});
        const Answer a = createBill(paid, {Row{.qty = c.qty, .newprice = c.price}}, 1);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        if (*c.message)
            continue;
        const qint64 id = a.result.value(2).toLongLong();
        const QString item =
            QStringLiteral("from ac_counteract where billtype = 1 and chargetype = 21 and referbillid = ?");
        EXPECT_DOUBLE_EQ(figure("select totalamount " + item, {id}), c.posted);
        EXPECT_DOUBLE_EQ(figure("select totalamount - referamount " + item, {id}), 0);
        EXPECT_EQ(count("select billstate " + item, {id}), 1);
        EXPECT_NEAR(figure("select amount from aa_chargeaccount where chargeaccountid = ?", {account}),
                    before - c.posted, 1e-6);
    }
    EXPECT_DOUBLE_EQ(figure("select ap from aa_company where companyid = ?", {provider}), 0);
    EXPECT_TRUE(openitems::check(acc()).isEmpty()) << openitems::check(acc()).join('\n').toStdString();
}

// A receipt stays a receipt and a return a return: the side of its open items and the
// direction of its stock follow from the kind.
TEST_P(Purchasing, ABillKeepsItsKind)
{
    const qint64 id = madeBill({}, {Row{}}, 0);
    for (const char *set : {"billtype=1", "remark='改',billtype=1"}) {
        SCOPED_TRACE(set);
        const Answer a = save(header(1, 2, id, {}, QString::fromLatin1(set), 0, 0, 0));
        EXPECT_EQ(a.result.value(0), QStringLiteral("单据类型错误！")) << log().toStdString();
        EXPECT_EQ(
            count("select count(*) from pp_purchase where purchaseid = ? and billtype = 0 and remark is null", {id}),
            1);
    }
}

// The forms' 审核 creates and audits an order or a bill with the form's audit right
// alone; that right does not save without the audit, and the list's creates nothing.
TEST_P(Purchasing, TheFormsAuditRightAloneCreatesAndAudits)
{
    const struct {
        bool order;
        QStringList codes;
        int audit;
        bool done;
    } cases[] = {{true, {"0300107"}, 1, true},   {true, {"0300107"}, 0, false}, {true, {"0300207"}, 1, false},
                 {false, {"0300307"}, 1, true},  {false, {"0300307"}, 0, false}, {false, {"0300407"}, 1, false},
                 {false, {"0300303"}, 1, false}, {false, {"0300303", "0300407"}, 1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 audit %3")
                         .arg(c.order ? "order" : "bill", c.codes.join(','))
                         .arg(c.audit)
                         .toStdString());
        actAs(operatorWith(c.codes));
        const char *table = c.order ? "pp_order" : "pp_purchase";
        const qint64 before = count(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table)));
        const Answer a = c.order ? createOrder({Row{}}, c.audit) : createBill({}, {Row{}}, c.audit);
        EXPECT_EQ(a.status, c.done ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table))),
                  before + (c.done ? 1 : 0));
    }
}

TEST_P(Purchasing, HeaderTextsAreHeldToTheFormsLimitsWithTheFormsMessages)
{
    // Lengths count GBK bytes: a Chinese character is two.
    auto chinese = [](int n) { return QStringLiteral("'%1'").arg(QString(n, QChar(0x7968))); };
    struct Case {
        int kind; // 0 order, 1 bill
        const char *column;
        QString value;
        const char *message; // empty: stored
    } cases[] = {
        {0, "contractno", chinese(25), ""},
        {0, "contractno", chinese(26), "合同号码太长！"},
        {0, "adr", chinese(50), ""},
        {0, "adr", chinese(51), "到货地址太长！"},
        {0, "remark", chinese(50), ""},
        {0, "remark", chinese(51), "备注内容太长！"},
        {1, "invoiceno", chinese(25), ""},
        {1, "invoiceno", chinese(26), "发票号码太长！"},
        {1, "remark", chinese(50), ""},
        {1, "remark", chinese(51), "备注内容太长！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.kind).arg(QString::fromLatin1(c.column)).arg(c.value.size()).toStdString());
        const char *table = c.kind == 0 ? "pp_order" : "pp_purchase";
        const qint64 before = count(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table)));
        const QString column = QStringLiteral(",") + QString::fromLatin1(c.column), value = QStringLiteral(",") + c.value;
        const Answer a = c.kind == 0
                             ? save(header(0, 1, 0, QStringLiteral("billdate,opid,providerid") + column,
                                           QStringLiteral("'2026-06-01',57,%1").arg(provider) + value, 1, 0, 0),
                                    orderRow(Row{}))
                             : createBill({.extraColumns = column, .extraValues = value}, {Row{}});
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table))),
                  before + (*c.message ? 0 : 1));
    }
}

// The header's settlement method, freight mode, department, salesman and (bills)
// invoice kind are on file or none, as the forms' boxes take them from their lists: a
// bill naming a department or salesman that is not there falls out of every list
// scoped by them. Each is refused with its box's message, through a new bill and
// through a change of an open one; none (0) is taken. A bill without a bill date, which
// no form sends, is refused with the default text and one log line. Nothing is written.
TEST_P(Purchasing, HeaderLookupsAreOnFileAndTheBillHasItsDate)
{
    const qint64 department = acc().insert("insert into aa_department (name) values ('采购部')", {}, "departmentid");
    const qint64 traffic = acc().insert("insert into aa_traffic (name) values ('汽运')", {}, "trafficid");
    const qint64 invoice = acc().insert("insert into aa_invoice (name) values ('增值税票')", {}, "invoiceid");
    const qint64 salesman =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('Y1', '业务员甲', 1)", {}, "staffid");
    const qint64 clerk = acc().insert("insert into aa_staff (tablecode, name) values ('Y2', '文员')", {}, "staffid");
    const qint64 left = acc().insert(
        "insert into aa_staff (tablecode, name, salesman, useflag) values ('Y3', '离职', 1, 1)", {}, "staffid");
    struct Case {
        int kind; // 0 order, 1 bill
        const char *column;
        QString value;
        const char *message; // empty: stored; "-": the default text with a log line
    } cases[] = {
        {0, "chargetypeid", "999999", "该结算方式不存在，请重新选择！"},
        {0, "trafficid", "999999", "该货运方式不存在，请重新选择！"},
        {0, "departmentid", "999999", "该业务部门不存在，请重新选择！"},
        {0, "salesmanid", "999999", "该业务员不存在，请重新选择！"},
        {0, "billdate", "null", "-"},
        {1, "invoiceid", "999999", "该发票类别不存在，请重新选择！"},
        {1, "chargetypeid", "999999", "该结算方式不存在，请重新选择！"},
        {1, "trafficid", "999999", "该货运方式不存在，请重新选择！"},
        {1, "departmentid", "999999", "该业务部门不存在，请重新选择！"},
        {1, "salesmanid", "999999", "该业务员不存在，请重新选择！"},
        {1, "billdate", "null", "-"},
        // An empty date text stands for 1900-01-01, no bill date either; a day that is
        // none and full-width digits are no date at all.
        {0, "billdate", "''", "-"},
        {1, "billdate", "''", "-"},
        {0, "billdate", "'2026-02-30'", "输入的日期不正确，请重新输入！"},
        {1, "billdate", QStringLiteral("'２０２６-０６-０１'"), "输入的日期不正确，请重新输入！"},
        // An id below 0 names no record either: refused as one not on file, never stored.
        {0, "departmentid", "-5", "该业务部门不存在，请重新选择！"},
        {0, "trafficid", "-1", "该货运方式不存在，请重新选择！"},
        {1, "salesmanid", "-5", "该业务员不存在，请重新选择！"},
        // A salesman the boxes list: in use, with the salesman flag.
        {0, "salesmanid", QString::number(clerk), "该业务员不存在，请重新选择！"},
        {1, "salesmanid", QString::number(left), "该业务员不存在，请重新选择！"},
        {1, "invoiceid", "-1", "该发票类别不存在，请重新选择！"},
        {0, "departmentid", QString::number(department), ""},
        {0, "salesmanid", QString::number(salesman), ""},
        {0, "trafficid", "0", ""},
        {1, "invoiceid", QString::number(invoice), ""},
        {1, "trafficid", QString::number(traffic), ""},
        {1, "chargetypeid", QString::number(cash), ""},
        {1, "departmentid", "0", ""},
    };
    for (const Case &c : cases) {
        const QString column = QString::fromLatin1(c.column);
        const char *table = c.kind == 0 ? "pp_order" : "pp_purchase";
        const char *key = c.kind == 0 ? "orderid" : "purchaseid";
        const QString expected = *c.message == '-' ? QStringLiteral("保存失败！") : QString::fromUtf8(c.message);
        const int logged = *c.message == '-' ? 1 : 0;
        {
            SCOPED_TRACE(QStringLiteral("new %1 %2=%3").arg(QString::fromLatin1(table), column, c.value).toStdString());
            const qint64 before = count(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table)));
            const int lines = logLines();
            // The bill date goes first; the case's date stands in for the form's.
            const QString cols = column == QLatin1String("billdate")
                                     ? QStringLiteral("billdate,opid,providerid")
                                     : QStringLiteral("billdate,opid,providerid,") + column;
            const QString vals = column == QLatin1String("billdate")
                                     ? c.value + QStringLiteral(",57,%1").arg(provider)
                                     : QStringLiteral("'2026-06-01',57,%1,").arg(provider) + c.value;
            const Answer a = c.kind == 0
                                 ? save(header(0, 1, 0, cols, vals, 1, 0, 0), orderRow(Row{}))
                                 : save(header(1, 1, 0, cols + ",billtype", vals + ",0", 1, 0, 0), billRow(Row{}));
            EXPECT_EQ(a.result.value(0), expected) << log().toStdString();
            EXPECT_EQ(logLines(), lines + logged) << log().toStdString();
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table))),
                      before + (*c.message ? 0 : 1));
        }
        if (!*c.message)
            continue;
        SCOPED_TRACE(QStringLiteral("changed %1 %2=%3").arg(QString::fromLatin1(table), column, c.value).toStdString());
        const qint64 id = c.kind == 0 ? madeOrder({Row{}}, 0) : madeBill({}, {Row{}}, 0);
        ASSERT_GT(id, 0);
        const int lines = logLines();
        const Answer a = save({"0", QString::number(c.kind), "2", QString::number(id), QString::fromLatin1(key), "",
                               column + QLatin1Char('=') + c.value, "0", "0", "0", "57", "0", ""});
        EXPECT_EQ(a.result.value(0), expected) << log().toStdString();
        EXPECT_EQ(logLines(), lines + logged) << log().toStdString();
        const QVariant kept = value(QStringLiteral("select %1 from %2 where %3 = ?")
                                        .arg(column, QString::fromLatin1(table), QString::fromLatin1(key)),
                                    {id});
        if (column == QLatin1String("billdate"))
            EXPECT_FALSE(kept.isNull());
        else
            EXPECT_TRUE(kept.isNull() || kept.toLongLong() == 0) << kept.toString().toStdString();
    }
}

// The provider and the salesman a save puts on an order or bill are of those the boxes
// list: a provider in use (not company 1), a salesman in use with the salesman flag;
// any other is refused with the box's text and nothing is written. An order or bill
// whose provider or salesman lost the role since stays editable and auditable.
TEST_P(Purchasing, TheProviderAndTheSalesmanAreOfThoseTheBoxesList)
{
    const qint64 salesman =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('Y1', '业务员甲', 1)", {}, "staffid");
    const qint64 clerk = acc().insert("insert into aa_staff (tablecode, name) values ('Y2', '文员')", {}, "staffid");
    const qint64 left = acc().insert(
        "insert into aa_staff (tablecode, name, salesman, useflag) values ('Y3', '离职', 1, 1)", {}, "staffid");
    const qint64 customer =
        acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const qint64 stopped =
        acc().insert("insert into aa_company (name, provider, useflag) values ('停用厂商', 1, 1)", {}, "companyid");
    const QString noProvider = QStringLiteral("该厂商名称不存在，请重新选择！");
    const QString noSalesman = QStringLiteral("该业务员不存在，请重新选择！");
    const int lines = logLines();
    // A new order (kind 0) or bill (1) of provider p and salesman s.
    const auto create = [&](int kind, qint64 p, qint64 s) {
        const QString cols = QStringLiteral("billdate,opid,providerid,salesmanid");
        const QString vals = QStringLiteral("'2026-06-01',57,%1,%2").arg(p).arg(s);
        return kind == 0 ? save(header(0, 1, 0, cols, vals, 1, 0, 0), orderRow(Row{}))
                         : save(header(1, 1, 0, cols + ",billtype", vals + ",0", 1, 0, 0), billRow(Row{}));
    };
    const auto change = [&](int kind, qint64 id, const QString &set) {
        return save({"0", QString::number(kind), "2", QString::number(id), kind == 0 ? "orderid" : "purchaseid", "",
                     set, "0", "0", "0", "57", "0", ""});
    };
    const struct {
        const char *what;
        qint64 provider, salesman;
        QString refused;
    } cases[] = {
        {"a customer as the provider", customer, salesman, noProvider},
        {"a stopped provider", stopped, salesman, noProvider},
        {"an unknown provider", 999999, salesman, noProvider},
        {"a clerk without the salesman flag", provider, clerk, noSalesman},
        {"a salesman who left", provider, left, noSalesman},
    };
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind == 0 ? "order" : "bill");
        const QString table = kind == 0 ? QStringLiteral("pp_order") : QStringLiteral("pp_purchase");
        const QString key = kind == 0 ? QStringLiteral("orderid") : QStringLiteral("purchaseid");
        const qint64 before = count(QStringLiteral("select count(*) from ") + table);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(create(kind, c.provider, c.salesman).result.value(0), c.refused) << log().toStdString();
            EXPECT_EQ(count(QStringLiteral("select count(*) from ") + table), before);
        }
        const Answer made = create(kind, provider, salesman);
        ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << log().toStdString();
        const qint64 id = made.result.value(2).toLongLong();
        const auto held = [&](const char *column) {
            return count(
                QStringLiteral("select coalesce(%1, 0) from %2 where %3 = ?").arg(QLatin1String(column), table, key),
                {id});
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string("changed to ") + c.what);
            const Answer a = change(
                kind, id, QStringLiteral("providerid=%1,salesmanid=%2,remark='改'").arg(c.provider).arg(c.salesman));
            EXPECT_EQ(a.result.value(0), c.refused) << log().toStdString();
            EXPECT_EQ(held("providerid"), provider);
            EXPECT_EQ(held("salesmanid"), salesman);
        }
        // The provider is stopped and the salesman loses his flag: the form sends them
        // again as they are with the other fields, and the bill is audited.
        acc().exec("update aa_company set useflag = 1 where companyid = ?", {provider});
        acc().exec("update aa_staff set salesman = 0 where staffid = ?", {salesman});
        const Answer kept =
            change(kind, id, QStringLiteral("providerid=%1,salesmanid=%2,remark='改'").arg(provider).arg(salesman));
        EXPECT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ? and remark = '改'").arg(table, key), {id}),
                  1);
        const Answer audited = audit(kind, id);
        EXPECT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString() << log().toStdString();
        acc().exec("update aa_company set useflag = 0 where companyid = ?", {provider});
        acc().exec("update aa_staff set salesman = 1 where staffid = ?", {salesman});
    }
    EXPECT_EQ(logLines(), lines) << log().toStdString();
}

TEST_P(Purchasing, ReceiptAuditPostsItemsMoneyAndOneStockBillAndTheUnauditTakesThemBack)
{
    const Bill paid{.extraColumns = ",payamount,chargetypeid,chargedate",
                    .extraValues = QStringLiteral(",50,%1,'2026-06-01'").arg(cash)};
    const qint64 id = madeBill(paid, {Row{}, Row{.qty = "1", .pull = 1}});
    ASSERT_GT(id, 0);
    EXPECT_EQ(count("select billstate from pp_purchase where purchaseid = ?", {id}), 1);
    // Payable 21: 234 + 117, 50 paid at source out of the cash account; receivable 2: 3 × 5.
    EXPECT_DOUBLE_EQ(figure("select totalamount from ac_counteract where billtype = 1 and chargetype = 21 and "
                            "referbillid = ?",
                            {id}),
                     351);
    EXPECT_DOUBLE_EQ(figure("select payamount from ac_counteract where chargetype = 21 and referbillid = ?", {id}), 50);
    EXPECT_DOUBLE_EQ(figure("select totalamount from ac_counteract where billtype = 0 and chargetype = 2 and "
                            "referbillid = ?",
                            {id}),
                     15);
    EXPECT_DOUBLE_EQ(figure("select ap from aa_company where companyid = ?", {provider}), 301);
    EXPECT_DOUBLE_EQ(figure("select ar from aa_company where companyid = ?", {provider}), 15);
    EXPECT_DOUBLE_EQ(figure("select amount from aa_chargeaccount where chargeaccountid = ?", {account}), -50);
    // One open in-bill of the row without pull.
    const qint64 inout = value("select inoutid from st_inout where referbilltype = 1 and referbillid = ?", {id}).toLongLong();
    ASSERT_GT(inout, 0);
    EXPECT_EQ(count("select count(*) from st_inoutdetail where inoutid = ?", {inout}), 1);
    EXPECT_EQ(count("select billtype from st_inout where inoutid = ?", {inout}), 0);
    EXPECT_EQ(audit(1, id).result.value(0), QStringLiteral("单据已审核！"));
    EXPECT_EQ(remove(1, id).result.value(0), QStringLiteral("单据已审核，不能删除！"));

    // The storekeeper's audit brings the goods in; the receipt then stays audited.
    const Answer stock = save({"2", "0", "0", QString::number(inout), "inoutid", "", "", "0", "0", "0", "57", "1", ""});
    ASSERT_EQ(stock.status, S_OK_) << stock.result.join(' ').toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, store}), 2);
    EXPECT_DOUBLE_EQ(figure("select outinqty from pp_purchasedetail where purchaseid = ? and pull = 0", {id}), 2);
    EXPECT_NE(unaudit(1, id).status, S_OK_);
    EXPECT_EQ(count("select billstate from pp_purchase where purchaseid = ?", {id}), 1);

    // Back to the open stock bill: a return quoting the receipt holds it too.
    ASSERT_EQ(simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(inout), "57"}).status, S_OK_) << log().toStdString();
    const qint64 row = firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", id);
    const qint64 back = madeBill({.billtype = 1}, {Row{.qty = "1", .referType = 2, .referId = row}}, 0);
    EXPECT_EQ(unaudit(1, id).result.value(0), QStringLiteral("该单据已被其它单据引用或已出入库，不能反审核！"));
    ASSERT_EQ(remove(1, back).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select referqty from pp_purchasedetail where purchasedetailid = ?", {row}), 0);

    const Answer undone = unaudit(1, id);
    ASSERT_EQ(undone.status, S_OK_) << undone.result.join(' ').toStdString() << log().toStdString();
    EXPECT_EQ(count("select count(*) from ac_counteract where referbillid = ? and chargetype in (2, 21)", {id}), 0);
    EXPECT_DOUBLE_EQ(figure("select ap - ar from aa_company where companyid = ?", {provider}), 0);
    EXPECT_DOUBLE_EQ(figure("select amount from aa_chargeaccount where chargeaccountid = ?", {account}), 0);
    EXPECT_EQ(count("select count(*) from st_inout where referbilltype = 1 and referbillid = ?", {id}), 0);
    ASSERT_EQ(remove(1, id).status, S_OK_) << log().toStdString();
    EXPECT_EQ(count("select count(*) from pp_purchasedetail where purchaseid = ?", {id}), 0);
}

// The stock keeper does not take back the stock-in of a receipt whose goods a return has
// taken out to the provider: they would leave twice. Once the return's stock-out is taken
// back first, the receipt's stock-in may be.
TEST_P(Purchasing, AReceiptsStockBillStaysWhileAReturnHasTakenItsGoodsOut)
{
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 10, 100)", {goods, store});
    acc().exec("update aa_goods set goodstock = 10 where goodsid = ?", {goods});
    auto stock = [&] {
        return figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, store});
    };
    auto generatedOf = [&](int source, qint64 id) {
        return value("select inoutid from st_inout where referbilltype = ? and referbillid = ?", {source, id})
            .toLongLong();
    };
    auto keeper = [&](qint64 inout, bool audit) {
        return audit ? save({"2", "0", "0", QString::number(inout), "inoutid", "", "", "0", "0", "0", "57", "1", ""})
                     : simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(inout), "57"});
    };
    const qint64 receipt = madeBill({}, {Row{.qty = "4"}});
    const qint64 in = generatedOf(1, receipt);
    ASSERT_EQ(keeper(in, true).status, S_OK_) << log().toStdString();
    const qint64 row = firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", receipt);
    const qint64 back = madeBill({.billtype = 1}, {Row{.qty = "3", .referType = 2, .referId = row}});
    const qint64 out = generatedOf(21, back);
    ASSERT_EQ(keeper(out, true).status, S_OK_) << log().toStdString();
    ASSERT_DOUBLE_EQ(stock(), 11);

    const QString code = value("select billcode from pp_purchase where purchaseid = ?", {receipt}).toString();
    const Answer refused = keeper(in, false);
    EXPECT_EQ(refused.result.value(0),
              QStringLiteral("采购单【%1】入库的产品【空调】已退货出库，不能反审核！").arg(code));
    EXPECT_DOUBLE_EQ(stock(), 11);
    EXPECT_DOUBLE_EQ(figure("select outinqty from pp_purchasedetail where purchasedetailid = ?", {row}), 4);

    ASSERT_EQ(keeper(out, false).status, S_OK_) << log().toStdString();
    const Answer undone = keeper(in, false);
    EXPECT_EQ(undone.status, S_OK_) << undone.result.value(0).toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(), 10);
}

// A return's units leave the store only once its receipt brought them in: while the
// receipt's stock-in is still open, the stock keeper's audit of the return's stock-out is
// refused, naming the receipt and the goods, though the store holds other units of them;
// once the stock-in is audited the return goes out.
TEST_P(Purchasing, AReturnGoesOutOnlyAfterItsReceiptCameIn)
{
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 10, 100)", {goods, store});
    acc().exec("update aa_goods set goodstock = 10 where goodsid = ?", {goods});
    auto stock = [&] {
        return figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, store});
    };
    auto generatedOf = [&](int source, qint64 id) {
        return value("select inoutid from st_inout where referbilltype = ? and referbillid = ?", {source, id})
            .toLongLong();
    };
    auto keep = [&](qint64 inout) {
        return save({"2", "0", "0", QString::number(inout), "inoutid", "", "", "0", "0", "0", "57", "1", ""});
    };
    const qint64 receipt = madeBill({}, {Row{.qty = "4"}});
    const qint64 row = firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", receipt);
    const qint64 back = madeBill({.billtype = 1}, {Row{.qty = "3", .referType = 2, .referId = row}});
    const qint64 in = generatedOf(1, receipt), out = generatedOf(21, back);
    ASSERT_GT(in, 0);
    ASSERT_GT(out, 0);

    const QString code = value("select billcode from pp_purchase where purchaseid = ?", {receipt}).toString();
    const int lines = logLines();
    const Answer refused = keep(out);
    EXPECT_NE(refused.status, S_OK_);
    EXPECT_EQ(refused.result.value(0), QStringLiteral("采购单【%1】的产品【空调】尚未入库，退货不能出库！").arg(code));
    EXPECT_EQ(logLines(), lines);
    EXPECT_DOUBLE_EQ(stock(), 10);
    EXPECT_EQ(count("select billstate from st_inout where inoutid = ?", {out}), 0);
    EXPECT_DOUBLE_EQ(figure("select outinqty from pp_purchasedetail where purchaseid = ?", {back}), 0);

    ASSERT_EQ(keep(in).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(), 14);
    const Answer gone = keep(out);
    ASSERT_EQ(gone.status, S_OK_) << gone.result.value(0).toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(), 11);
    EXPECT_DOUBLE_EQ(figure("select outinqty from pp_purchasedetail where purchaseid = ?", {back}), 3);

    // With 采购审核后直接出入库 a return of a receipt row still to be fetched is refused
    // whole at its audit, nothing written.
    setting("purchaseinout", 1);
    const qint64 fetched = madeBill({}, {Row{.qty = "2", .pull = 1}});
    const qint64 fetchedRow = firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", fetched);
    const Answer early = createBill({.billtype = 1}, {Row{.qty = "1", .referType = 2, .referId = fetchedRow}}, 1);
    EXPECT_EQ(early.result.value(0),
              QStringLiteral("采购单【%1】的产品【空调】尚未入库，退货不能出库！")
                  .arg(value("select billcode from pp_purchase where purchaseid = ?", {fetched}).toString()));
    EXPECT_EQ(count("select count(*) from pp_purchase where billtype = 1 and purchaseid <> ?", {back}), 0);
    EXPECT_DOUBLE_EQ(figure("select referqty from pp_purchasedetail where purchasedetailid = ?", {fetchedRow}), 0);
    EXPECT_DOUBLE_EQ(stock(), 11);
}

TEST_P(Purchasing, ReturnsPostReceivableOneAndMoveOut)
{
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 10, 100)", {goods, store});
    acc().exec("update aa_goods set goodstock = 10 where goodsid = ?", {goods});
    const qint64 id = madeBill({.billtype = 1}, {Row{.qty = "1"}});
    EXPECT_DOUBLE_EQ(figure("select totalamount from ac_counteract where billtype = 0 and chargetype = 1 and "
                            "referbillid = ?",
                            {id}),
                     117);
    EXPECT_DOUBLE_EQ(figure("select totalamount from ac_counteract where billtype = 1 and chargetype = 22 and "
                            "referbillid = ?",
                            {id}),
                     5);
    EXPECT_EQ(count("select billtype from st_inout where referbilltype = 21 and referbillid = ?", {id}), 1);

    // The returned unit is reserved once while its stock bill is open, and no longer once
    // the storekeeper's audit took it out.
    auto reserved = [&] {
        return openlines::perGoods(acc(), openlines::Kind::Reserved, {goods}, store).value(goods).toDouble();
    };
    EXPECT_DOUBLE_EQ(reserved(), 1);
    const qint64 inout =
        value("select inoutid from st_inout where referbilltype = 21 and referbillid = ?", {id}).toLongLong();
    const Answer out = save({"2", "0", "0", QString::number(inout), "inoutid", "", "", "0", "0", "0", "57", "1", ""});
    ASSERT_EQ(out.status, S_OK_) << out.result.join(' ').toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(reserved(), 0);
}

// The returns quoting a receipt row give back its rebate once, by the units they return:
// together they hold no more than the rebate's share of the units returned so far,
// whatever the client typed (the form copies the row's whole rebate onto each return)
// or the goods' terms give now; the returns of the whole row give back all of it.
TEST_P(Purchasing, ReturnsGiveBackAReceiptRowsRebateOnceByTheirUnits)
{
    struct Case {
        const char *what;
        int kind;
        const char *perUnitAfter, *receiptQty, *typed;
        double received;
        QList<const char *> returned;
        QList<double> givenBack;
    } cases[] = {
        {"a typed rebate", 0, "5", "10", "50", 50, {"2", "8"}, {10, 40}},
        {"a typed rebate in thirds", 0, "5", "3", "10", 10, {"1", "1", "1"}, {3.33, 3.34, 3.33}},
        {"a rebate per unit raised since", 1, "9", "10", "0", 50, {"4", "6"}, {20, 30}},
        {"a return of fewer units than it could", 1, "5", "10", "0", 50, {"3"}, {15}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        acc().exec("update aa_goods set prebatesflag = ?, prebatesamount = 5 where goodsid = ?", {c.kind, goods});
        const qint64 receipt = madeBill({}, {Row{.qty = c.receiptQty, .rebate = c.typed}});
        const qint64 row = firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", receipt);
        ASSERT_DOUBLE_EQ(figure("select rebatesamount from pp_purchasedetail where purchasedetailid = ?", {row}),
                         c.received);
        acc().exec("update aa_goods set prebatesamount = ? where goodsid = ?",
                   {QString::fromLatin1(c.perUnitAfter), goods});
        for (int i = 0; i < c.returned.size(); ++i) {
            const qint64 back = madeBill(
                {.billtype = 1},
                {Row{.qty = c.returned[i], .rebate = c.kind == 0 ? c.typed : "50", .referType = 2, .referId = row}});
            ASSERT_GT(back, 0);
            EXPECT_NEAR(figure("select rebatesamount from pp_purchasedetail where purchaseid = ?", {back}),
                        c.givenBack[i], 1e-9);
            EXPECT_NEAR(figure("select coalesce(sum(totalamount), 0) from ac_counteract where billtype = 1 and "
                               "chargetype = 22 and referbillid = ?",
                               {back}),
                        c.givenBack[i], 1e-9);
        }
    }
}

// A return quoting a receipt row asks the provider for no more than he was paid for the
// units it takes back: the row's goods amount by units, the earlier returns of the row
// counted with what they asked. The receipt: two units at 50 with 17 % tax, 117. A return
// quoting nothing keeps any price.
TEST_P(Purchasing, AReturnAsksTheProviderForNoMoreThanTheReceiptPaidForItsUnits)
{
    auto receive = [&] {
        const qint64 id = madeBill({}, {Row{.qty = "2", .newprice = "50"}});
        return std::pair{firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", id),
                         value("select billcode from pp_purchase where purchaseid = ?", {id}).toString()};
    };
    auto giveBack = [&](qint64 quoted, const char *qty, const char *price, int audited = 0) {
        return createBill({.billtype = 1},
                          {Row{.qty = qty, .newprice = price, .referType = quoted > 0 ? 2 : 0, .referId = quoted}},
                          audited);
    };
    const QString over = QStringLiteral("采购单【%1】的产品【空调】退货金额超过可退金额(%2)！");
    struct Case {
        const char *what, *qty, *price;
        const char *left; // nullptr: taken
    } cases[] = {
        {"above the receipt's price", "1", "60", "58.5"},
        {"at it", "1", "50", nullptr},
        {"below it", "1", "40", nullptr},
        {"every unit a little above it", "2", "50.01", "117"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto [row, code] = receive();
        const Answer a = giveBack(row, c.qty, c.price);
        if (!c.left) {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
            continue;
        }
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(a.result.value(0), over.arg(code, QString::fromLatin1(c.left)));
        EXPECT_DOUBLE_EQ(figure("select referqty from pp_purchasedetail where purchasedetailid = ?", {row}), 0)
            << "nothing of the refused return stays";
    }

    // A later return counts what the earlier ones asked. Three units at 33.3333 came to
    // 116.9999 (38.99996 a unit, 77.9999 for two): a unit returned alone rounds to 39,
    // so a second one may ask only what is left of the two units' share.
    const qint64 thirds = madeBill({}, {Row{.qty = "3", .newprice = "33.3333"}});
    const qint64 row = firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", thirds);
    const QString code = value("select billcode from pp_purchase where purchaseid = ?", {thirds}).toString();
    ASSERT_DOUBLE_EQ(figure("select goodsamount from pp_purchasedetail where purchasedetailid = ?", {row}), 116.9999);
    const Answer first = giveBack(row, "1", "33.3333", 1);
    ASSERT_EQ(first.status, S_OK_) << first.result.value(0).toStdString() << log().toStdString();
    ASSERT_DOUBLE_EQ(figure("select goodsamount from pp_purchasedetail where purchaseid = ?", {first.result[2]}), 39);
    EXPECT_EQ(giveBack(row, "1", "33.3333").result.value(0), over.arg(code, "38.9999"));
    const Answer fair = giveBack(row, "1", "33.3332");
    ASSERT_EQ(fair.status, S_OK_) << fair.result.value(0).toStdString() << log().toStdString();
    // Raised behind the save's back, the open return is refused at its audit alone.
    acc().exec("update pp_purchasedetail set newprice = 70, amount = 70, goodsamount = 81.9 where purchaseid = ?",
               {fair.result[2]});
    const Answer raised = audit(1, fair.result[2].toLongLong());
    EXPECT_EQ(raised.result.value(0), over.arg(code, "38.9999"));
    EXPECT_EQ(value("select billstate from pp_purchase where purchaseid = ?", {fair.result[2]}).toInt(), 0);
    const Answer free = giveBack(0, "1", "500", 1);
    EXPECT_EQ(free.status, S_OK_) << free.result.value(0).toStdString() << log().toStdString();
}

// The items a receipt posts at its audit (its payable and its rebate receivable) are its
// maker's, whoever audits it.
TEST_P(Purchasing, AReceiptsItemsAreItsMakersWhoeverAuditsIt)
{
    const Answer a = createBill({}, {Row{}}, 0);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    const qint64 id = a.result.value(2).toLongLong();
    const qint64 maker = operatorWith({});
    acc().exec("update pp_purchase set opid = ? where purchaseid = ?", {maker, id});
    const Answer audited = audit(1, id);
    ASSERT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select count(*) from ac_counteract where referbillid = ? and chargetype in (2, 21)", {id}), 2);
    EXPECT_EQ(count("select count(*) from ac_counteract where referbillid = ? and chargetype in (2, 21) and opid = ?",
                    {id, maker}),
              2);
}

// With 采购审核后直接出入库 the audit of a receipt or return audits its generated stock
// bill in the same call (stock and the rows' counter move at once, through the ledger,
// under an auditor who holds no stock right); the un-audit moves them back and removes
// the bill. Pulled rows are left to their delivery orders. Off, the bill waits open.
TEST_P(Purchasing, WithPurchaseInOutTheAuditMovesTheStockAtOnceAndTheUnauditMovesItBack)
{
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 10, 80)", {goods, store});
    acc().exec("update aa_goods set goodstock = 10, costprice = 80 where goodsid = ?", {goods});
    const qint64 clerk = operatorWith({"0300303", "0300307", "0300408"});
    auto stock = [&] { return figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, store}); };
    struct Case {
        const char *what;
        int on, billtype, referType;
        double stockAfter, cost;
    } cases[] = {
        {"receipt, off", 0, 0, 1, 10, 80},
        {"receipt, on", 1, 0, 1, 12, 1000.0 / 12}, // (10 × 80 + 2 × 100) / 12
        {"return, off", 0, 1, 21, 10, 80},
        {"return, on", 1, 1, 21, 8, 80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setting("purchaseinout", c.on);
        actAs(clerk);
        const qint64 id = madeBill({.billtype = c.billtype}, {Row{}, Row{.qty = "1", .pull = 1}});
        ASSERT_GT(id, 0);
        const qint64 inout =
            value("select inoutid from st_inout where referbilltype = ? and referbillid = ?", {c.referType, id})
                .toLongLong();
        ASSERT_GT(inout, 0);
        EXPECT_EQ(count("select count(*) from st_inoutdetail where inoutid = ?", {inout}), 1);
        EXPECT_EQ(count("select billstate from st_inout where inoutid = ?", {inout}), c.on);
        EXPECT_EQ(count("select coalesce(empid, 0) from st_inout where inoutid = ?", {inout}), c.on ? clerk : 0);
        EXPECT_DOUBLE_EQ(stock(), c.stockAfter);
        EXPECT_NEAR(figure("select costprice from aa_partstore where goodsid = ? and storeid = ?", {goods, store}), c.cost,
                    0.0001);
        EXPECT_DOUBLE_EQ(figure("select outinqty from pp_purchasedetail where purchaseid = ? and pull = 0", {id}),
                         c.on ? 2 : 0);
        EXPECT_DOUBLE_EQ(figure("select outinqty from pp_purchasedetail where purchaseid = ? and pull = 1", {id}), 0);

        const Answer back = unaudit(1, id);
        ASSERT_EQ(back.status, S_OK_) << back.result.join(' ').toStdString() << log().toStdString();
        EXPECT_EQ(count("select billstate from pp_purchase where purchaseid = ?", {id}), 0);
        EXPECT_EQ(count("select count(*) from st_inout where referbilltype = ? and referbillid = ?", {c.referType, id}), 0);
        EXPECT_DOUBLE_EQ(stock(), 10);
        EXPECT_NEAR(figure("select costprice from aa_partstore where goodsid = ? and storeid = ?", {goods, store}), 80,
                    0.0001);
        EXPECT_DOUBLE_EQ(figure("select sum(outinqty) from pp_purchasedetail where purchaseid = ?", {id}), 0);
    }
}

// The setting's audit moves stock as the ledger allows it: a return of more than the
// store holds, or a bill of a store outside the auditor's assignment, is refused whole with
// nothing written; a receipt quoted by a return keeps its audit and its stock; a
// receipt whose goods have left again is not un-audited.
TEST_P(Purchasing, WithPurchaseInOutTheLedgerOrAQuoteRefusesTheWholeAuditOrUnaudit)
{
    setting("purchaseinout", 1);
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 1, 100)", {goods, store});
    acc().exec("update aa_goods set goodstock = 1, costprice = 100 where goodsid = ?", {goods});
    const QStringList rights{"0300303", "0300307", "0300408", "0300405"};
    const qint64 clerk = operatorWith(rights);
    const qint64 elsewhere = operatorWith(rights);
    const qint64 second = acc().insert("insert into aa_store (name, typeflag) values ('二仓', 0)", {}, "storeid");
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {elsewhere, second});
    auto stock = [&] { return figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, store}); };
    struct Case {
        const char *what;
        qint64 who;
        int billtype;
        const char *message;
    } cases[] = {
        {"a return of more than the store holds", clerk, 1, "【空调】库存不足！"},
        {"a receipt into a store outside the auditor's", elsewhere, 0, "您没有该仓库的操作权限！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(clerk);
        const qint64 id = madeBill({.billtype = c.billtype}, {Row{}}, 0);
        ASSERT_GT(id, 0);
        actAs(c.who);
        const int lines = logLines();
        const Answer a = audit(1, id);
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(logLines(), lines);
        EXPECT_EQ(count("select billstate from pp_purchase where purchaseid = ?", {id}), 0);
        EXPECT_EQ(count("select count(*) from st_inout where referbillid = ? and referbilltype in (1, 21)", {id}), 0);
        EXPECT_EQ(count("select count(*) from ac_counteract where referbillid = ? and chargetype in (1, 21)", {id}), 0);
        EXPECT_DOUBLE_EQ(stock(), 1);
        actAs(clerk);
        ASSERT_EQ(remove(1, id).status, S_OK_) << log().toStdString();
    }

    // A receipt of 2 quoted by an open return keeps its audit and its stock.
    actAs(clerk);
    const qint64 receipt = madeBill({}, {Row{}});
    EXPECT_DOUBLE_EQ(stock(), 3);
    const qint64 row = firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", receipt);
    const qint64 ret = madeBill({.billtype = 1}, {Row{.qty = "1", .referType = 2, .referId = row}}, 0);
    EXPECT_EQ(unaudit(1, receipt).result.value(0), QStringLiteral("该单据已被其它单据引用或已出入库，不能反审核！"));
    EXPECT_EQ(count("select billstate from st_inout where referbillid = ? and referbilltype = 1", {receipt}), 1);
    EXPECT_DOUBLE_EQ(stock(), 3);
    ASSERT_EQ(remove(1, ret).status, S_OK_) << log().toStdString();

    // Two of the three units leave by another return: taking the receipt's 2 back would
    // leave the store below 0.
    const qint64 other = madeBill({.billtype = 1}, {Row{}});
    EXPECT_DOUBLE_EQ(stock(), 1);
    EXPECT_EQ(unaudit(1, receipt).result.value(0), QStringLiteral("库存不足，不能反审核！"));
    EXPECT_EQ(count("select billstate from pp_purchase where purchaseid = ?", {receipt}), 1);
    EXPECT_EQ(count("select billstate from st_inout where referbillid = ? and referbilltype = 1", {receipt}), 1);
    ASSERT_EQ(unaudit(1, other).status, S_OK_) << log().toStdString();
    ASSERT_EQ(unaudit(1, receipt).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(), 1);
}

TEST_P(Purchasing, QuotesCountOnTheirSourceAndStayWithinIt)
{
    const qint64 order = madeOrder({Row{.qty = "3"}});
    const qint64 orderRow = firstRow("pp_orderdetail", "orderdetailid", "orderid", order);
    // The client's counters of the order row were overwritten.
    EXPECT_DOUBLE_EQ(figure("select notqty from pp_orderdetail where orderdetailid = ?", {orderRow}), 3);
    EXPECT_DOUBLE_EQ(figure("select referqty from pp_orderdetail where orderdetailid = ?", {orderRow}), 0);

    // Goods quoted by an open receipt are still on order: off the order row, on the receipt.
    auto onOrder = [&] {
        return openlines::perGoods(acc(), openlines::Kind::OnOrder, {goods}).value(goods).toDouble();
    };
    EXPECT_DOUBLE_EQ(onOrder(), 3);
    const qint64 open = madeBill({}, {Row{.qty = "1", .referType = 1, .referId = orderRow}}, 0);
    EXPECT_DOUBLE_EQ(figure("select notqty from pp_orderdetail where orderdetailid = ?", {orderRow}), 2);
    EXPECT_DOUBLE_EQ(onOrder(), 3);
    ASSERT_EQ(remove(1, open).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(onOrder(), 3);

    const Row fromOrder{.qty = "2", .referType = 1, .referId = orderRow};
    EXPECT_EQ(createBill({.provider = other}, {fromOrder}).result.value(0),
              QStringLiteral("引用的采购订单明细不存在、未审核、已终止或厂商不符！"));
    EXPECT_EQ(createBill({.billtype = 1}, {fromOrder}).result.value(0), QStringLiteral("不能引用该类单据（来源类型1）！"));
    const qint64 receipt = madeBill({}, {fromOrder});
    EXPECT_DOUBLE_EQ(figure("select referqty from pp_orderdetail where orderdetailid = ?", {orderRow}), 2);
    EXPECT_DOUBLE_EQ(figure("select notqty from pp_orderdetail where orderdetailid = ?", {orderRow}), 1);
    EXPECT_EQ(createBill({}, {Row{.qty = "2", .referType = 1, .referId = orderRow}}).result.value(0),
              QStringLiteral("产品【空调】的数量超过采购订单的未到货数量(1)！"));

    // The order is held by the receipt.
    EXPECT_EQ(unaudit(0, order).result.value(0), QStringLiteral("该订单已被采购单引用，不能反审核！"));

    // Returns: at most what is left of the receipt row.
    const qint64 receiptRow = firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", receipt);
    EXPECT_EQ(createBill({.billtype = 1}, {Row{.qty = "3", .referType = 2, .referId = receiptRow}}).result.value(0),
              QStringLiteral("产品【空调】的退货数量超过可退数量(2)！"));
    EXPECT_EQ(createBill({.billtype = 1, .provider = other}, {Row{.qty = "1", .referType = 2, .referId = receiptRow}})
                  .result.value(0),
              QStringLiteral("引用的采购入库单明细不存在、未审核或厂商、产品不符！"));
    const qint64 back = madeBill({.billtype = 1}, {Row{.qty = "1", .referType = 2, .referId = receiptRow}}, 0);
    EXPECT_DOUBLE_EQ(figure("select referqty from pp_purchasedetail where purchasedetailid = ?", {receiptRow}), 1);
    // A change of the quoting row follows on the source.
    const qint64 backRow = firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", back);
    const QString cond = QStringLiteral("purchasedetailid=%1").arg(backRow);
    const Answer changed = save(header(1, 0, back, {}, {}, 0, 1, 0), {},
                                {QStringLiteral("qty=2"), cond, QStringLiteral("purchasedetailid=0"), cond});
    EXPECT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select referqty from pp_purchasedetail where purchasedetailid = ?", {receiptRow}), 2);
}

// Older account sets hold orders and receipts left open while a receipt or a return
// quotes their rows (their un-audit is refused while one does). Deleting the quoted row
// or the whole bill is refused and writes nothing, a change of the quoted row keeps its
// goods and its count of what quotes it, and once the quoting bill is gone the source is deleted as
// ever.
TEST_P(Purchasing, AnOpenBillAnotherQuotesKeepsTheQuotedRows)
{
    const qint64 fan = acc().insert("insert into aa_goods (tablecode, name) values ('F1', '风扇')", {}, "goodsid");
    struct Road {
        const char *what;
        int sourceKind;
        const char *table, *key, *parent;
        std::function<qint64()> source;
        Bill quoting;
        int referType;
    };
    const Road roads[] = {
        {"an order a receipt quotes", 0, "pp_orderdetail", "orderdetailid", "orderid",
         [&] {
             return madeOrder({Row{.qty = "3"}, Row{.qty = "1"}});
         },
         Bill{}, 1},
        {"a receipt a return quotes", 1, "pp_purchasedetail", "purchasedetailid", "purchaseid",
         [&] {
             return madeBill({}, {Row{.qty = "3"}, Row{.qty = "1"}});
         },
         Bill{.billtype = 1}, 2},
    };
    for (const Road &r : roads) {
        for (const int quotingAudited : {0, 1}) {
            SCOPED_TRACE(std::string(r.what) + (quotingAudited ? ", audited" : ", open"));
            const QString table = QString::fromLatin1(r.table), key = QString::fromLatin1(r.key);
            const qint64 source = r.source();
            const qint64 quotedRow = firstRow(r.table, r.key, r.parent, source);
            const qint64 otherRow = value(QStringLiteral("select max(%1) from %2 where %3 = ?")
                                              .arg(key, table, QString::fromLatin1(r.parent)),
                                          {source})
                                        .toLongLong();
            const qint64 quoting =
                madeBill(r.quoting, {Row{.qty = "2", .referType = r.referType, .referId = quotedRow}}, quotingAudited);
            const QString header = r.sourceKind == 0 ? QStringLiteral("pp_order") : QStringLiteral("pp_purchase");
            acc().exec(
                QStringLiteral("update %1 set billstate = 0 where %2 = ?").arg(header, QString::fromLatin1(r.parent)),
                {source});
            auto referqty = [&] {
                return figure(QStringLiteral("select referqty from %1 where %2 = ?").arg(table, key), {quotedRow});
            };
            auto rowDeleted = [&](qint64 row) {
                QStringList head = this->header(r.sourceKind, 0, source, {}, {}, 0, 0, 0);
                head[9] = QStringLiteral("1");
                return save(head, {}, {}, {QStringLiteral("%1=%2").arg(key).arg(row)});
            };

            const int lines = int(fx->errorLogLines().size());
            const QString refusal = QStringLiteral("该单据已被其它单据引用，不能删除！");
            EXPECT_EQ(rowDeleted(quotedRow).result.value(0), refusal);
            EXPECT_EQ(remove(r.sourceKind, source).result.value(0), refusal);
            EXPECT_EQ(
                value(QStringLiteral("select count(*) from %1 where %2 = ?").arg(table, QString::fromLatin1(r.parent)),
                      {source})
                    .toLongLong(),
                2);
            EXPECT_DOUBLE_EQ(referqty(), 2);

            // A change of the quoted row keeps its goods and what quotes it counted.
            const QString cond = QStringLiteral("%1=%2").arg(key).arg(quotedRow);
            const Answer otherGoods =
                save(this->header(r.sourceKind, 0, source, {}, {}, 0, 1, 0), {},
                     {QStringLiteral("goodsid=%1").arg(fan), cond, QStringLiteral("%1=0").arg(key), cond});
            EXPECT_EQ(otherGoods.result.value(0), QStringLiteral("该单据已被其它单据引用，不能修改！"));
            EXPECT_EQ(
                value(QStringLiteral("select goodsid from %1 where %2 = ?").arg(table, key), {quotedRow}).toLongLong(),
                goods);
            const Answer changed = save(this->header(r.sourceKind, 0, source, {}, {}, 0, 1, 0), {},
                                        {QStringLiteral("qty=4"), cond, QStringLiteral("%1=0").arg(key), cond});
            EXPECT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString() << log().toStdString();
            EXPECT_DOUBLE_EQ(referqty(), 2);
            EXPECT_EQ(int(fx->errorLogLines().size()), lines) << log().toStdString();

            // The row nothing quotes changes its goods and goes as ever; once the quoting bill
            // is gone, so does the source.
            const QString otherCond = QStringLiteral("%1=%2").arg(key).arg(otherRow);
            const Answer freeGoods =
                save(this->header(r.sourceKind, 0, source, {}, {}, 0, 1, 0), {},
                     {QStringLiteral("goodsid=%1").arg(fan), otherCond, QStringLiteral("%1=0").arg(key), otherCond});
            EXPECT_EQ(freeGoods.status, S_OK_) << freeGoods.result.value(0).toStdString() << log().toStdString();
            const Answer other = rowDeleted(otherRow);
            EXPECT_EQ(other.status, S_OK_) << other.result.value(0).toStdString() << log().toStdString();
            if (quotingAudited)
                ASSERT_EQ(unaudit(1, quoting).status, S_OK_) << log().toStdString();
            ASSERT_EQ(remove(1, quoting).status, S_OK_) << log().toStdString();
            EXPECT_DOUBLE_EQ(referqty(), 0);
            EXPECT_EQ(remove(r.sourceKind, source).status, S_OK_) << log().toStdString();
        }
    }
}

// 终止 closes what an order row still awaits while an open receipt quotes part of it:
// that receipt may lower its quantity and raise it again up to what it quoted then, but
// not take the closed remainder, and no other receipt quotes the row any more.
TEST_P(Purchasing, AReceiptTakesNothingOfWhatTerminationClosed)
{
    const qint64 order = madeOrder({Row{.qty = "10"}});
    const qint64 orderRow = firstRow("pp_orderdetail", "orderdetailid", "orderid", order);
    const qint64 open = madeBill({}, {Row{.qty = "4", .referType = 1, .referId = orderRow}}, 0);
    ASSERT_EQ(update("pp_orderdetail", "escqty=notqty", QStringLiteral("orderdetailid=%1").arg(orderRow)).status, S_OK_)
        << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select escqty from pp_orderdetail where orderdetailid = ?", {orderRow}), 6);

    const qint64 row = firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", open);
    const QString cond = QStringLiteral("purchasedetailid=%1").arg(row);
    auto changeQty = [&](const char *qty) {
        return save(header(1, 0, open, {}, {}, 0, 1, 0), {},
                    {QStringLiteral("qty=%1").arg(QString::fromLatin1(qty)), cond, QStringLiteral("purchasedetailid=0"),
                     cond});
    };
    const struct {
        const char *qty;
        const char *message; // empty: saved
        double referqty;
    } cases[] = {
        {"10", "产品【空调】的数量超过采购订单的未到货数量(4)！", 4},
        {"5", "产品【空调】的数量超过采购订单的未到货数量(4)！", 4},
        {"3", "", 3},
        {"4", "", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.qty);
        const int lines = logLines();
        const Answer a = changeQty(c.qty);
        if (*c.message) {
            EXPECT_NE(a.status, S_OK_);
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
            EXPECT_EQ(logLines(), lines);
        } else {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        }
        EXPECT_DOUBLE_EQ(figure("select qty from pp_purchasedetail where purchasedetailid = ?", {row}), c.referqty);
        EXPECT_DOUBLE_EQ(figure("select referqty from pp_orderdetail where orderdetailid = ?", {orderRow}), c.referqty);
    }
    EXPECT_EQ(createBill({}, {Row{.qty = "1", .referType = 1, .referId = orderRow}}).result.value(0),
              QStringLiteral("引用的采购订单明细不存在、未审核、已终止或厂商不符！"));
    // The receipt of what was quoted is audited as it stands.
    const Answer audited = audit(1, open);
    EXPECT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString() << log().toStdString();
}

// What a receipt gives up for good of an order row closed by 终止 (the receipt deleted,
// also after an un-audit, its quoting row deleted or moved off the order) is closed with
// the row: no receipt may quote a closed row afresh, so it would stay there neither
// awaited nor closed. What the receipts still quoting the row may take again (up to what
// they quoted at 终止) stays theirs.
TEST_P(Purchasing, WhatAReceiptGivesUpOfAClosedRowIsClosedWithIt)
{
    auto orderFigure = [&](const char *column, qint64 row) {
        return figure(
            QStringLiteral("select %1 from pp_orderdetail where orderdetailid = ?").arg(QLatin1String(column)), {row});
    };
    auto close = [&](qint64 row) {
        return update("pp_orderdetail", "escqty=notqty", QStringLiteral("orderdetailid=%1").arg(row));
    };
    auto quotingRow = [&](qint64 bill, qint64 orderRow) {
        return QStringLiteral("purchasedetailid=%1")
            .arg(value("select purchasedetailid from pp_purchasedetail where purchaseid = ? and referbillid = ?",
                       {bill, orderRow})
                     .toLongLong());
    };
    enum class Way { DeleteBill, UnauditAndDeleteBill, DeleteRow, MoveRowOff };
    const struct {
        const char *what;
        Way way;
    } cases[] = {{"its open receipt deleted", Way::DeleteBill},
                 {"its audited receipt un-audited and deleted", Way::UnauditAndDeleteBill},
                 {"its quoting row deleted", Way::DeleteRow},
                 {"its quoting row moved off the order", Way::MoveRowOff}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 orderRow = firstRow("pp_orderdetail", "orderdetailid", "orderid", madeOrder({Row{.qty = "5"}}));
        const qint64 receipt = madeBill({}, {Row{.qty = "2", .referType = 1, .referId = orderRow}, Row{.qty = "1"}}, 0);
        ASSERT_EQ(close(orderRow).status, S_OK_) << log().toStdString();
        ASSERT_DOUBLE_EQ(orderFigure("escqty", orderRow), 3);
        const QString cond = quotingRow(receipt, orderRow);
        Answer a;
        switch (c.way) {
        case Way::UnauditAndDeleteBill:
            ASSERT_EQ(audit(1, receipt).status, S_OK_) << log().toStdString();
            ASSERT_EQ(unaudit(1, receipt).status, S_OK_) << log().toStdString();
            [[fallthrough]];
        case Way::DeleteBill:
            a = remove(1, receipt);
            break;
        case Way::DeleteRow: {
            QStringList head = header(1, 0, receipt, {}, {}, 0, 0, 0);
            head[9] = QStringLiteral("1");
            a = save(head, {}, {}, {cond});
            break;
        }
        case Way::MoveRowOff:
            a = save(
                header(1, 0, receipt, {}, {}, 0, 1, 0), {},
                {QStringLiteral("referbilltype=0,referbillid=0"), cond, QStringLiteral("purchasedetailid=0"), cond});
            break;
        }
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_DOUBLE_EQ(orderFigure("referqty", orderRow), 0);
        EXPECT_DOUBLE_EQ(orderFigure("notqty", orderRow), 5);
        EXPECT_DOUBLE_EQ(orderFigure("escqty", orderRow), 5);
        EXPECT_EQ(createBill({}, {Row{.qty = "1", .referType = 1, .referId = orderRow}}).result.value(0),
                  QStringLiteral("引用的采购订单明细不存在、未审核、已终止或厂商不符！"));
    }

    // Two receipts quote the row when it is closed; the one deleted gives up its 1 for
    // good, the other may still lower its 2 and take it again, but no more.
    const qint64 orderRow = firstRow("pp_orderdetail", "orderdetailid", "orderid", madeOrder({Row{.qty = "5"}}));
    const qint64 kept = madeBill({}, {Row{.qty = "2", .referType = 1, .referId = orderRow}}, 0);
    const qint64 gone = madeBill({}, {Row{.qty = "1", .referType = 1, .referId = orderRow}}, 0);
    ASSERT_EQ(close(orderRow).status, S_OK_) << log().toStdString();
    ASSERT_EQ(remove(1, gone).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(orderFigure("referqty", orderRow), 2);
    EXPECT_DOUBLE_EQ(orderFigure("notqty", orderRow), 3);
    EXPECT_DOUBLE_EQ(orderFigure("escqty", orderRow), 3);
    const QString cond = quotingRow(kept, orderRow);
    for (const auto &[qty, message] :
         {std::pair{"1", ""}, std::pair{"2", ""}, std::pair{"3", "产品【空调】的数量超过采购订单的未到货数量(2)！"}}) {
        SCOPED_TRACE(qty);
        const Answer a = save(
            header(1, 0, kept, {}, {}, 0, 1, 0), {},
            {QStringLiteral("qty=%1").arg(QString::fromLatin1(qty)), cond, QStringLiteral("purchasedetailid=0"), cond});
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(message)) << log().toStdString();
    }
    EXPECT_DOUBLE_EQ(orderFigure("referqty", orderRow), 2);
    EXPECT_DOUBLE_EQ(orderFigure("escqty", orderRow), 3);
    // The last receipt lowers its quantity and goes: nobody may take the row's rest.
    ASSERT_EQ(save(header(1, 0, kept, {}, {}, 0, 1, 0), {},
                   {QStringLiteral("qty=1"), cond, QStringLiteral("purchasedetailid=0"), cond})
                  .status,
              S_OK_)
        << log().toStdString();
    ASSERT_EQ(remove(1, kept).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(orderFigure("referqty", orderRow), 0);
    EXPECT_DOUBLE_EQ(orderFigure("escqty", orderRow), 5);
}

// A row closed by 终止 stays closed when its order, un-audited, is changed: a change of
// its quantity or price closes what it now orders (escqty keeps to notqty), whatever
// escqty a crafted client sends, and the re-audited order offers it to no receipt. A
// row never closed stays open, also against a client's escqty.
TEST_P(Purchasing, AClosedOrderRowChangedStaysClosed)
{
    const qint64 order = madeOrder({Row{.qty = "5"}, Row{.qty = "3"}});
    const qint64 closedRow = firstRow("pp_orderdetail", "orderdetailid", "orderid", order);
    const qint64 openRow =
        value("select max(orderdetailid) from pp_orderdetail where orderid = ?", {order}).toLongLong();
    ASSERT_EQ(update("pp_orderdetail", "escqty=notqty", QStringLiteral("orderdetailid=%1").arg(closedRow)).status,
              S_OK_)
        << log().toStdString();
    ASSERT_EQ(unaudit(0, order).status, S_OK_) << log().toStdString();
    auto orderFigure = [&](const char *column, qint64 row) {
        return figure(
            QStringLiteral("select %1 from pp_orderdetail where orderdetailid = ?").arg(QLatin1String(column)), {row});
    };
    const struct {
        const char *what;
        qint64 row;
        const char *set;
        double qty, escqty;
    } cases[] = {
        {"the closed row's quantity lowered", closedRow, "qty=4,notqty=4,referqty=0", 4, 4},
        {"the closed row's quantity raised", closedRow, "qty=6,notqty=6,referqty=0", 6, 6},
        {"the closed row's price changed", closedRow, "newprice=90", 6, 6},
        {"the closed row reopened by a client", closedRow, "escqty=0", 6, 6},
        {"the open row's quantity changed", openRow, "qty=2,notqty=2,referqty=0", 2, 0},
        {"the open row closed by a client", openRow, "escqty=2", 2, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString cond = QStringLiteral("orderdetailid=%1").arg(c.row);
        const Answer a = save(header(0, 0, order, {}, {}, 0, 1, 0), {},
                              {QString::fromLatin1(c.set), cond, QStringLiteral("orderdetailid=0"), cond});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_DOUBLE_EQ(orderFigure("qty", c.row), c.qty);
        EXPECT_DOUBLE_EQ(orderFigure("notqty", c.row), c.qty);
        EXPECT_DOUBLE_EQ(orderFigure("escqty", c.row), c.escqty);
    }
    ASSERT_EQ(audit(0, order).status, S_OK_) << log().toStdString();
    EXPECT_EQ(createBill({}, {Row{.qty = "1", .referType = 1, .referId = closedRow}}).result.value(0),
              QStringLiteral("引用的采购订单明细不存在、未审核、已终止或厂商不符！"));
    const Answer fromOpen = createBill({}, {Row{.qty = "2", .referType = 1, .referId = openRow}});
    EXPECT_EQ(fromOpen.status, S_OK_) << fromOpen.result.value(0).toStdString() << log().toStdString();
}

TEST_P(Purchasing, OrdersQuoteShortageRowsAndCloseOnlyWithARight)
{
    const qint64 shortage = acc().insert("insert into st_shortstock (billcode, billtype, billstate) values ('QJ1', 0, 1)",
                                         {}, "shortstockid");
    const qint64 shortRow = acc().insert("insert into st_shortstockdetail (shortstockid, goodsid, qty) values (?, ?, 4)",
                                         {shortage, goods}, "shortstockdetailid");
    const qint64 order = madeOrder({Row{.qty = "3", .referType = 3, .referId = shortRow}});
    EXPECT_DOUBLE_EQ(figure("select referqty from st_shortstockdetail where shortstockdetailid = ?", {shortRow}), 3);
    const qint64 open = madeOrder({Row{}}, 0);
    const qint64 openRow = firstRow("pp_orderdetail", "orderdetailid", "orderid", open);
    const qint64 row = firstRow("pp_orderdetail", "orderdetailid", "orderid", order);

    const qint64 admin = fx->session().operatorId;
    const bool wasAdministrator = fx->session().isAdministrator;
    auto close = [&](qint64 r) { return update("pp_orderdetail", "escqty=notqty", QStringLiteral("orderdetailid=%1").arg(r)); };
    actAs(operatorWith({"0300102"}));
    EXPECT_NE(close(row).status, S_OK_);
    EXPECT_DOUBLE_EQ(figure("select escqty from pp_orderdetail where orderdetailid = ?", {row}), 0);
    actAs(operatorWith({"0300104"}));
    EXPECT_NE(close(openRow).status, S_OK_) << "an unaudited order";
    EXPECT_NE(update("pp_orderdetail", "escqty=5", QStringLiteral("orderdetailid=%1").arg(row)).status, S_OK_);
    EXPECT_EQ(close(row).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select escqty from pp_orderdetail where orderdetailid = ?", {row}), 3);

    // An open order that quoted the shortage gives its quantity back when deleted.
    actAs(admin, wasAdministrator);
    EXPECT_EQ(unaudit(0, order).status, S_OK_) << log().toStdString();
    EXPECT_EQ(remove(0, order).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select referqty from st_shortstockdetail where shortstockdetailid = ?", {shortRow}), 0);
}

// A shortage application is advice to the buyer, not an order to fill: its rows have no
// open quantity and nothing closes them, so one order may buy more than a row asked for
// and several orders may each buy the whole of it. The row counts what the orders took
// (referqty), open or audited, and shows what is still to order (by_notqty, never
// below 0). The row query answers it whatever was ordered; the shortage picker's own
// condition (a.qty>a.referqty) offers it only while some of it is still to order.
TEST_P(Purchasing, AShortageRowCountsWhatOrdersTookWithoutLimitingThem)
{
    const qint64 shortage = acc().insert("insert into st_shortstock (billcode, billtype, billstate) values ('QJ1', 0, 1)",
                                         {}, "shortstockid");
    const qint64 shortRow = acc().insert("insert into st_shortstockdetail (shortstockid, goodsid, qty) values (?, ?, 4)",
                                         {shortage, goods}, "shortstockdetailid");
    const struct {
        const char *what, *qty;
        int audit;
        double ordered, toOrder;
    } orders[] = {
        {"part of the row", "3", 1, 3, 1},
        {"the whole row again, left open", "4", 0, 7, 0},
        {"more than the row asked for", "6", 1, 13, 0},
    };
    for (const auto &o : orders) {
        SCOPED_TRACE(o.what);
        madeOrder({Row{.qty = o.qty, .referType = 3, .referId = shortRow}}, o.audit);
        EXPECT_DOUBLE_EQ(figure("select referqty from st_shortstockdetail where shortstockdetailid = ?", {shortRow}),
                         o.ordered);
        const Answer picker =
            call(AA_Query, {texts({"0", "0", "115", "1", QStringLiteral(" a.shortstockid=%1").arg(shortage)}), QVariant()},
                 1);
        ASSERT_EQ(picker.status, S_OK_) << log().toStdString();
        const RowPacket &rows = fx->session().queryClt;
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_DOUBLE_EQ(rows.rows[0].value(rows.fieldIndex("by_notqty")).toDouble(), o.toOrder);
    }
    EXPECT_EQ(count("select count(*) from pp_orderdetail where referbilltype = 3 and referbillid = ?", {shortRow}), 3);
}

// An order row quotes only a sales-order or shortage row of its own goods: another goods
// would count against a row that did not ask for it.
TEST_P(Purchasing, AnOrderRowQuotesOnlyARowOfItsOwnGoods)
{
    const qint64 fridge = acc().insert("insert into aa_goods (tablecode, name) values ('K2', '冰箱')", {}, "goodsid");
    const qint64 shortage = acc().insert("insert into st_shortstock (billcode, billtype, billstate) values ('QJ1', 0, 1)",
                                         {}, "shortstockid");
    const qint64 shortRow = acc().insert("insert into st_shortstockdetail (shortstockid, goodsid, qty) values (?, ?, 4)",
                                         {shortage, fridge}, "shortstockdetailid");
    const qint64 sales = acc().insert("insert into ss_order (billcode, billstate) values ('XD1', 1)", {}, "orderid");
    const qint64 salesRow = acc().insert("insert into ss_orderdetail (orderid, goodsid, qty, notqty) values (?, ?, 4, 4)",
                                         {sales, fridge}, "orderdetailid");
    const struct {
        int type;
        qint64 row;
        const char *table, *key;
    } sources[] = {{3, shortRow, "st_shortstockdetail", "shortstockdetailid"},
                   {2, salesRow, "ss_orderdetail", "orderdetailid"}};
    for (const auto &s : sources) {
        SCOPED_TRACE(s.table);
        const qint64 orders = count("select count(*) from pp_order");
        const int lines = logLines();
        const Answer refused = createOrder({Row{.qty = "3", .referType = s.type, .referId = s.row}});
        EXPECT_EQ(refused.status, E_FAIL_);
        EXPECT_EQ(refused.result.value(0), QStringLiteral("产品【空调】与引用的单据明细的产品不符！"));
        EXPECT_EQ(count("select count(*) from pp_order"), orders) << "nothing written";
        EXPECT_DOUBLE_EQ(figure(QStringLiteral("select coalesce(referqty, 0) from %1 where %2 = ?")
                                    .arg(QLatin1String(s.table), QLatin1String(s.key)),
                                {s.row}),
                         0);
        EXPECT_EQ(logLines(), lines);
        // The same row of the order's goods is quoted.
        acc().exec(QStringLiteral("update %1 set goodsid = ? where %2 = ?").arg(QLatin1String(s.table), QLatin1String(s.key)),
                   {goods, s.row});
        const Answer taken = createOrder({Row{.qty = "3", .referType = s.type, .referId = s.row}});
        EXPECT_EQ(taken.status, S_OK_) << taken.result.value(0).toStdString() << log().toStdString();
    }
}

// A clerk bound to his own bills (2700202) quotes only sales-order and shortage rows
// his pickers offer him: a row of another salesman's bill is not there to him, whether
// a new row or a changed one comes to quote it. A row that quoted it before keeps its
// quote through his change.
TEST_P(Purchasing, AnOrderRowQuotesOnlyABillTheClerksListShows)
{
    const qint64 clerk = operatorWith({"2700202", "0300103", "0300104"});
    const qint64 someone = operatorWith({});
    struct Source {
        const char *what;
        int type;
        const char *refusal;
        qint64 his = 0, theirs = 0; // a row of a bill of his, of someone else's
    } sources[] = {{"sales order", 2, "引用的销售订单明细不存在、未审核或已终止！"},
                   {"shortage application", 3, "引用的缺件申请明细不存在或未审核！"}};
    for (const qint64 salesman : {clerk, someone}) {
        const qint64 sales = acc().insert("insert into ss_order (billcode, billstate, salesmanid) values ('XD1', 1, ?)",
                                          {salesman}, "orderid");
        const qint64 salesRow = acc().insert(
            "insert into ss_orderdetail (orderid, goodsid, qty, notqty) values (?, ?, 4, 4)", {sales, goods},
            "orderdetailid");
        const qint64 shortage = acc().insert(
            "insert into st_shortstock (billcode, billtype, billstate, salesmanid) values ('QJ1', 0, 1, ?)", {salesman},
            "shortstockid");
        const qint64 shortRow = acc().insert(
            "insert into st_shortstockdetail (shortstockid, goodsid, qty) values (?, ?, 4)", {shortage, goods},
            "shortstockdetailid");
        (salesman == clerk ? sources[0].his : sources[0].theirs) = salesRow;
        (salesman == clerk ? sources[1].his : sources[1].theirs) = shortRow;
    }
    // An order of his that quoted the other's rows before (entered by someone who sees them).
    const qint64 held = madeOrder({Row{.qty = "1", .referType = 2, .referId = sources[0].theirs},
                                   Row{.qty = "1", .referType = 3, .referId = sources[1].theirs}},
                                  0);
    acc().exec("update pp_order set salesmanid = ? where orderid = ?", {clerk, held});
    const qint64 plain = madeOrder({Row{}}, 0);
    acc().exec("update pp_order set salesmanid = ? where orderid = ?", {clerk, plain});
    const qint64 plainRow = firstRow("pp_orderdetail", "orderdetailid", "orderid", plain);

    actAs(clerk);
    for (const Source &s : sources) {
        SCOPED_TRACE(s.what);
        const qint64 orders = count("select count(*) from pp_order");
        const int lines = logLines();
        const Answer refused = createOrder({Row{.qty = "1", .referType = s.type, .referId = s.theirs}});
        EXPECT_EQ(refused.status, E_FAIL_);
        EXPECT_EQ(refused.result.value(0), QString::fromUtf8(s.refusal));
        EXPECT_EQ(count("select count(*) from pp_order"), orders) << "nothing written";
        const QString cond = QStringLiteral("orderdetailid=%1").arg(plainRow);
        const QString quote = QStringLiteral("referbilltype=%1,referbillid=%2").arg(s.type);
        const Answer changed = save(header(0, 0, plain, {}, {}, 0, 1, 0), {},
                                    {quote.arg(s.theirs), cond, QStringLiteral("orderdetailid=0"), cond});
        EXPECT_EQ(changed.result.value(0), QString::fromUtf8(s.refusal));
        EXPECT_EQ(count("select count(*) from pp_orderdetail where orderdetailid = ? and referbilltype = 0",
                        {plainRow}),
                  1);
        EXPECT_EQ(logLines(), lines);
        const Answer his = createOrder({Row{.qty = "1", .referType = s.type, .referId = s.his}});
        EXPECT_EQ(his.status, S_OK_) << his.result.value(0).toStdString() << log().toStdString();
    }
    // The held quotes stand through a change of their quantities.
    const qint64 first = firstRow("pp_orderdetail", "orderdetailid", "orderid", held);
    const qint64 second = value("select max(orderdetailid) from pp_orderdetail where orderid = ?", {held}).toLongLong();
    QStringList changes;
    for (const qint64 row : {first, second}) {
        const QString cond = QStringLiteral("orderdetailid=%1").arg(row);
        changes << QStringLiteral("qty=2") << cond << QStringLiteral("orderdetailid=0") << cond;
    }
    const Answer kept = save(header(0, 0, held, {}, {}, 0, 2, 0), {}, changes);
    EXPECT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select referqty from st_shortstockdetail where shortstockdetailid = ?", {sources[1].theirs}),
                     2);
}

// The same for the clerk's receipts and returns: they quote rows only of the orders and
// receipts his pickers (his order and purchase lists) offer him.
TEST_P(Purchasing, ABillRowQuotesOnlyABillTheClerksListShows)
{
    const qint64 clerk = operatorWith({"2700202", "0300303", "0300304"});
    const qint64 someone = operatorWith({});
    struct Source {
        const char *what, *table, *key, *detail, *detailKey;
        int billtype, referType;
        const char *refusal;
        qint64 his = 0, theirs = 0; // a row of a bill of his, of someone else's
    } sources[] = {{"order", "pp_order", "orderid", "pp_orderdetail", "orderdetailid", 0, 1,
                    "引用的采购订单明细不存在、未审核、已终止或厂商不符！"},
                   {"receipt", "pp_purchase", "purchaseid", "pp_purchasedetail", "purchasedetailid", 1, 2,
                    "引用的采购入库单明细不存在、未审核或厂商、产品不符！"}};
    for (Source &s : sources)
        for (const qint64 salesman : {clerk, someone}) {
            const qint64 bill = s.referType == 1 ? madeOrder({Row{.qty = "5"}}) : madeBill({}, {Row{.qty = "5"}});
            acc().exec(QStringLiteral("update %1 set salesmanid = ? where %2 = ?")
                           .arg(QLatin1String(s.table), QLatin1String(s.key)),
                       {salesman, bill});
            (salesman == clerk ? s.his : s.theirs) = firstRow(s.detail, s.detailKey, s.key, bill);
        }
    // A receipt of his that quoted the other's order row before (entered by someone who sees it).
    const qint64 held = madeBill({}, {Row{.qty = "1", .referType = 1, .referId = sources[0].theirs}}, 0);
    acc().exec("update pp_purchase set salesmanid = ? where purchaseid = ?", {clerk, held});

    actAs(clerk);
    for (const Source &s : sources) {
        SCOPED_TRACE(s.what);
        const qint64 bills = count("select count(*) from pp_purchase");
        const int lines = logLines();
        const Answer refused =
            createBill({.billtype = s.billtype}, {Row{.qty = "1", .referType = s.referType, .referId = s.theirs}});
        EXPECT_EQ(refused.status, E_FAIL_);
        EXPECT_EQ(refused.result.value(0), QString::fromUtf8(s.refusal));
        EXPECT_EQ(count("select count(*) from pp_purchase"), bills) << "nothing written";
        EXPECT_EQ(logLines(), lines);
        const Answer his =
            createBill({.billtype = s.billtype}, {Row{.qty = "1", .referType = s.referType, .referId = s.his}});
        EXPECT_EQ(his.status, S_OK_) << his.result.value(0).toStdString() << log().toStdString();
    }
    // The held quote stands through a change of its quantity.
    const qint64 heldRow = firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", held);
    const QString cond = QStringLiteral("purchasedetailid=%1").arg(heldRow);
    const Answer kept = save(header(1, 0, held, {}, {}, 0, 1, 0), {},
                             {QStringLiteral("qty=2"), cond, QStringLiteral("purchasedetailid=0"), cond});
    EXPECT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select referqty from pp_orderdetail where orderdetailid = ?", {sources[0].theirs}), 2);
}

TEST_P(Purchasing, PriceHistoryIsTheProvidersAuditedRows)
{
    auto latest = [&](int kind) {
        const Answer a = call(AA_GetPrice, {texts({"1", "0", QString::number(kind), "0", QString::number(goods),
                                                   QString::number(provider), "57", ""})},
                              -1);
        EXPECT_EQ(a.status, S_OK_) << log().toStdString();
        return fx->session().queryClt;
    };
    auto listed = [&](int kind, int column) {
        const Answer a = call(AA_GetPrice, {texts({"0", "0", QString::number(kind), QString::number(column),
                                                   QString::number(goods), QString::number(provider), "57", ""})},
                              -1);
        EXPECT_EQ(a.status, S_OK_) << log().toStdString();
        return fx->session().queryClt;
    };
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(latest(kind).rows.isEmpty()) << "no history yet";
        EXPECT_TRUE(listed(kind, 0).rows.isEmpty());
    }
    madeOrder({Row{.newprice = "90"}});
    madeBill({}, {Row{.newprice = "95"}});
    madeBill({}, {Row{.newprice = "50"}}, 0); // an open bill is no history
    acc().exec("update pp_orderdetail set oldprice = 100, disc = 0.9");
    acc().exec("update pp_purchasedetail set oldprice = 100, disc = 0.95");
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        const RowPacket one = latest(kind);
        ASSERT_EQ(one.rows.size(), 1);
        EXPECT_DOUBLE_EQ(one.value(0, "price").toDouble(), 100);
        EXPECT_DOUBLE_EQ(one.value(0, "disc").toDouble(), kind == 0 ? 0.9 : 0.95);
        const RowPacket business = listed(kind, 1);
        ASSERT_EQ(business.rows.size(), 1);
        EXPECT_DOUBLE_EQ(business.value(0, "price").toDouble(), kind == 0 ? 90 : 95);
        EXPECT_TRUE(business.value(0, "name").toString().endsWith("2026-06-01")) << business.value(0, "name").toString().toStdString();
    }
}

// No row amount or bill total is ever computed beyond what its column holds: each
// figure fits, their product does not (10,000,000 × 10,000,000), or each row fits and
// their sum does not. Nothing is written and nothing logged.
TEST_P(Purchasing, AmountsBeyondTheirColumnsAreRefusedForWhatTheyAre)
{
    const QString tooLarge = QStringLiteral("产品【空调】的数量、单价或金额太大！");
    const int orders = value("select count(*) from pp_order").toInt();
    const int bills = value("select count(*) from pp_purchase").toInt();
    const Row huge{.qty = "10000000", .newprice = "10000000"};
    EXPECT_EQ(createOrder({huge}).result.value(0), tooLarge);
    EXPECT_EQ(createBill({}, {huge}).result.value(0), tooLarge);
    // 50,000,000,000,000 and its tax twice: each row below the limit, the bill above it.
    const Row half{.qty = "5000000", .newprice = "10000000"};
    EXPECT_EQ(createBill({}, {half, half}).result.value(0), QStringLiteral("单据的总金额太大！"));
    EXPECT_EQ(value("select count(*) from pp_order").toInt(), orders);
    EXPECT_EQ(value("select count(*) from pp_purchase").toInt(), bills);
    EXPECT_EQ(log(), QString());
}

// What the receipts quote of an order row is counted to its 4 places: 0.1 and 0.7 of a
// row of 0.8 leave nothing open (SQLite would hold a binary 1.1e-16 and keep the row in
// the open rows).
TEST_P(Purchasing, QuotedQuantitiesAreCountedToTheirPlaces)
{
    const qint64 order = madeOrder({Row{.qty = "0.8"}});
    const qint64 orderRow = firstRow("pp_orderdetail", "orderdetailid", "orderid", order);
    madeBill({}, {Row{.qty = "0.1", .referType = 1, .referId = orderRow}});
    madeBill({}, {Row{.qty = "0.7", .referType = 1, .referId = orderRow}});
    EXPECT_EQ(value("select count(*) from pp_orderdetail where orderdetailid = ? and referqty = 0.8 and notqty = 0",
                    {orderRow})
                  .toInt(),
              1);
}

// Sequences of saves, audits, un-audits, deletes and returns, with and without the
// setting that moves stock at the audit: after every step the stock and the money agree
// with their journals, an audited bill has exactly its items and booked cash, a bill that
// is not audited none, what its generated stock bill moved is what its rows count as
// moved, and a receipt row's returns are what it counts as returned, never above it.
TEST_P(Purchasing, SequencesKeepStockAndMoneyWithTheirJournals)
{
    enum Step {
        Receipt,
        Audit,
        StockIn,
        StockUndo,
        Unaudit,
        Delete,
        Return,
        Return3,
        ReturnAudit,
        ReturnUnaudit,
        ReturnDelete
    };
    const char *names[] = {"receipt",      "audit",           "stock keeper's audit", "stock keeper's un-audit",
                           "un-audit",     "delete",          "return of 1",          "return of 3",
                           "return audit", "return un-audit", "return delete"};
    struct Case {
        const char *what;
        int inout;
        QList<std::pair<Step, bool>> steps; // the step and whether it is done
    } cases[] = {
        {"saved, audited, taken back, deleted", 0, {{Receipt, true}, {Audit, true}, {Unaudit, true}, {Delete, true}}},
        {"moved at once and back",
         1,
         {{Receipt, true}, {Audit, true}, {Delete, false}, {Unaudit, true}, {Delete, true}}},
        {"the stock keeper's move holds the receipt",
         0,
         {{Receipt, true},
          {Audit, true},
          {StockIn, true},
          {Unaudit, false},
          {StockUndo, true},
          {Unaudit, true},
          {Delete, true}}},
        {"a return holds the receipt until it goes",
         1,
         {{Receipt, true},
          {Audit, true},
          {Return, true},
          {ReturnAudit, true},
          {Unaudit, false},
          {ReturnUnaudit, true},
          {Unaudit, false},
          {ReturnDelete, true},
          {Unaudit, true},
          {Delete, true}}},
        {"no return of more than was received",
         1,
         {{Receipt, true},
          {Audit, true},
          {Return3, false},
          {Return, true},
          {Return, true},
          {Return, false},
          {ReturnAudit, true},
          {ReturnUnaudit, true},
          {ReturnDelete, true},
          {Unaudit, false},
          {ReturnDelete, true},
          {Unaudit, true}}},
        {"a return of an open receipt is refused", 0, {{Receipt, true}, {Return, false}, {Delete, true}}},
    };
    const Bill paid{.extraColumns = ",payamount,chargetypeid,chargedate",
                    .extraValues = QStringLiteral(",50,%1,'2026-06-01'").arg(cash)};
    auto money = [&](const char *sql, const QVariantList &params = {}) {
        return Decimal::fromVariant(value(QString::fromLatin1(sql), params)).toString();
    };
    auto problems = [&] {
        QStringList out = stock::check(acc()) + openitems::check(acc());
        const RowPacket bills =
            acc().query("select purchaseid, billtype, billstate, totalamount, payamount from pp_purchase");
        for (const auto &b : bills.rows) {
            const qint64 id = b.value(0).toLongLong();
            const bool receipt = b.value(1).toInt() == 0, audited = b.value(2).toInt() == 1;
            const QString bill = QStringLiteral("bill %1: ").arg(id);
            const QVariantList kind{receipt ? 21 : 1, id};
            const QString total = Decimal::fromVariant(b.value(3)).rounded(2).toString();
            const QString item =
                money("select coalesce(sum(totalamount), 0) from ac_counteract where chargetype = ? and "
                      "referbillid = ?",
                      kind);
            if (item != (audited ? total : QStringLiteral("0")))
                out << bill + QStringLiteral("item %1, total %2").arg(item, total);
            const QString booked = money(
                "select coalesce(sum(amount), 0) from ac_accountjournal where family = 0 and kind = ? and billid = ?",
                kind);
            const Decimal pay = Decimal::fromVariant(b.value(4));
            if (booked != (audited ? (receipt ? -pay : pay).toString() : QStringLiteral("0")))
                out << bill + QStringLiteral("booked %1").arg(booked);
            const QVariantList gen{receipt ? 1 : 21, id};
            if (!audited && count("select count(*) from st_inout where referbilltype = ? and referbillid = ?", gen) > 0)
                out << bill + QStringLiteral("a stock bill without the audit");
            const QString journal = money("select coalesce(sum(j.qty), 0) from st_stockjournal j join st_inout i on "
                                          "i.inoutid = j.billid and j.family = 2 and j.kind = 0 where "
                                          "i.referbilltype = ? and i.referbillid = ?",
                                          gen);
            const Decimal moved = Decimal::fromVariant(
                value("select coalesce(sum(outinqty), 0) from pp_purchasedetail where purchaseid = ?", {id}));
            if (journal != (receipt ? moved : -moved).toString())
                out << bill + QStringLiteral("journal %1, moved %2").arg(journal, moved.toString());
        }
        const RowPacket rows = acc().query(
            "select d.purchasedetailid, d.qty, d.referqty, (select coalesce(sum(q.qty), 0) from pp_purchasedetail q "
            "where q.referbilltype = 2 and q.referbillid = d.purchasedetailid) from pp_purchasedetail d join "
            "pp_purchase h on h.purchaseid = d.purchaseid where h.billtype = 0");
        for (const auto &r : rows.rows) {
            const Decimal qty = Decimal::fromVariant(r.value(1)), quoted = Decimal::fromVariant(r.value(2)),
                          returns = Decimal::fromVariant(r.value(3));
            if (quoted != returns || returns > qty)
                out << QStringLiteral("receipt row %1: returned %2 of %3, counted %4")
                           .arg(r.value(0).toString(), returns.toString(), qty.toString(), quoted.toString());
        }
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setting("purchaseinout", c.inout);
        qint64 receipt = 0;
        QList<qint64> returns;
        auto receiptRow = [&] { return firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", receipt); };
        auto stockBill = [&] {
            return value("select inoutid from st_inout where referbilltype = 1 and referbillid = ?", {receipt})
                .toLongLong();
        };
        int n = 0;
        for (const auto &[step, done] : c.steps) {
            SCOPED_TRACE(QStringLiteral("step %1, %2").arg(++n).arg(QString::fromLatin1(names[step])).toStdString());
            Answer a;
            switch (step) {
            case Receipt:
                a = createBill(paid, {Row{}}, 0);
                receipt = a.result.value(2).toLongLong();
                break;
            case Audit:
                a = audit(1, receipt);
                break;
            case StockIn:
                a = save(
                    {"2", "0", "0", QString::number(stockBill()), "inoutid", "", "", "0", "0", "0", "57", "1", ""});
                break;
            case StockUndo:
                a = simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(stockBill()), "57"});
                break;
            case Unaudit:
                a = unaudit(1, receipt);
                break;
            case Delete:
                a = remove(1, receipt);
                break;
            case Return:
            case Return3:
                a = createBill({.billtype = 1},
                               {Row{.qty = step == Return ? "1" : "3", .referType = 2, .referId = receiptRow()}}, 0);
                if (a.status == S_OK_)
                    returns << a.result.value(2).toLongLong();
                break;
            case ReturnAudit:
                a = audit(1, returns.value(0));
                break;
            case ReturnUnaudit:
                a = unaudit(1, returns.value(0));
                break;
            case ReturnDelete:
                a = remove(1, returns.isEmpty() ? 0 : returns.takeFirst());
                break;
            }
            EXPECT_EQ(a.status, done ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString() << log().toStdString();
            EXPECT_EQ(problems().join('\n').toStdString(), "");
        }
        EXPECT_EQ(figure("select coalesce(sum(stock), 0) from aa_partstore where goodsid = ?", {goods}), 0);
        EXPECT_EQ(money("select ap - ar from aa_company where companyid = ?", {provider}), QStringLiteral("0"));
        EXPECT_EQ(money("select amount from aa_chargeaccount where chargeaccountid = ?", {account}),
                  QStringLiteral("0"));
        EXPECT_EQ(log(), QString());
    }
}

// A bill row is hauled (需拉货 1, moved by a delivery order) or not (0, moved by the
// generated stock bill); any other flag would leave its goods moved by neither.
TEST_P(Purchasing, AHaulFlagOtherThanZeroOrOneIsRefused)
{
    for (const int pull : {2, -1}) {
        SCOPED_TRACE(pull);
        const qint64 before = count("select count(*) from pp_purchase");
        const Answer a = createBill({}, {Row{.pull = pull}});
        EXPECT_EQ(a.result.value(0), QStringLiteral("产品【空调】的需拉货标志不正确！")) << log().toStdString();
        EXPECT_EQ(count("select count(*) from pp_purchase"), before);
    }
    EXPECT_EQ(log(), QString());
}

// A done print counts on one bill the clerk's list shows him: a clerk bound to his own
// bills (2700202) counts no print on another salesman's, and no condition counts many.
TEST_P(Purchasing, APrintCountsOnOneBillTheClerkSees)
{
    const qint64 clerk = operatorWith({"2700202", "0300206", "0300406"});
    const qint64 someone = operatorWith({});
    struct Kind {
        const char *table, *key;
        qint64 his, theirs;
    } kinds[] = {{"pp_order", "orderid", madeOrder({Row{}}), madeOrder({Row{}})},
                 {"pp_purchase", "purchaseid", madeBill({}, {Row{}}), madeBill({}, {Row{}})}};
    for (const Kind &k : kinds) {
        const QString table = QString::fromLatin1(k.table), key = QString::fromLatin1(k.key);
        acc().exec(QStringLiteral("update %1 set salesmanid = ? where %2 = ?").arg(table, key), {clerk, k.his});
        acc().exec(QStringLiteral("update %1 set salesmanid = ? where %2 = ?").arg(table, key), {someone, k.theirs});
    }
    actAs(clerk);
    for (const Kind &k : kinds) {
        const QString table = QString::fromLatin1(k.table), key = QString::fromLatin1(k.key);
        SCOPED_TRACE(k.table);
        struct Case {
            const char *what;
            QString condition;
            bool counted;
        } cases[] = {
            {"another salesman's bill", QStringLiteral("%1=%2").arg(key).arg(k.theirs), false},
            {"every bill", QStringLiteral("%1>0").arg(key), false},
            {"his own bill", QStringLiteral("%1=%2").arg(key).arg(k.his), true},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(update(k.table, "printqty=printqty+1", c.condition).status, c.counted ? S_OK_ : E_FAIL_)
                << log().toStdString();
        }
        const QString printed = QStringLiteral("select printqty from %1 where %2 = ?").arg(table, key);
        EXPECT_EQ(value(printed, {k.his}).toInt(), 1);
        EXPECT_EQ(value(printed, {k.theirs}).toInt(), 0);
    }
    // The open and due lines an order keeps are the server's: no list's change sets them.
    const QString his = QStringLiteral("orderid=%1").arg(kinds[0].his);
    for (const char *set : {"openlines=0", "printqty=printqty+1,duelines=0"})
        EXPECT_EQ(update("pp_order", set, his).status, E_FAIL_) << set;
    EXPECT_EQ(value("select openlines + duelines from pp_order where orderid = ?", {kinds[0].his}).toInt(), 2);
}

// Nor does a save: a new order naming them, or a change of an open one.
TEST_P(Purchasing, AnOrdersOpenAndDueLinesAreTheServers)
{
    const QString vals = QStringLiteral("'2026-06-01',57,%1,'HT-1',1,1").arg(provider);
    EXPECT_NE(save(header(0, 1, 0, kOrderColumns + ",openlines,duelines", vals, 1, 0, 0), {orderRow(Row{})}).status,
              S_OK_);
    const qint64 open = madeOrder({Row{}}, 0);
    EXPECT_EQ(save(header(0, 2, open, {}, QStringLiteral("contractno='HT-2'"), 0, 0, 0)).status, S_OK_)
        << log().toStdString();
    for (const char *set : {"openlines=1", "duelines=1"})
        EXPECT_NE(save(header(0, 2, open, {}, QString::fromLatin1(set), 0, 0, 0)).status, S_OK_) << set;
    EXPECT_EQ(value("select count(*) from pp_order where openlines <> 0 or duelines <> 0").toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, Purchasing, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace

// Goods stopped after a bill's rows were saved: the open bill's header is still changed
// and the bill saved and audited in one call (the editor's 审核), whether its row quotes
// an order row, a receipt row or nothing; a change of the row itself is refused.
TEST_P(Purchasing, AnOpenBillWhoseGoodsWereStoppedSinceIsChangedAndAudited)
{
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 10, 100)", {goods, store});
    acc().exec("update aa_goods set goodstock = 10 where goodsid = ?", {goods});
    const qint64 orderRow = firstRow("pp_orderdetail", "orderdetailid", "orderid", madeOrder({Row{.qty = "3"}}));
    const qint64 receiptRow = firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", madeBill({}, {Row{}}));
    const struct {
        const char *what;
        Bill bill;
        Row row;
    } cases[] = {
        {"a receipt row quoting an order row", {}, Row{.qty = "1", .referType = 1, .referId = orderRow}},
        {"a return row quoting a receipt row", {.billtype = 1}, Row{.qty = "1", .referType = 2, .referId = receiptRow}},
        {"a row quoting nothing", {}, Row{.qty = "1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        acc().exec("update aa_goods set useflag = 0 where goodsid = ?", {goods});
        const qint64 id = madeBill(c.bill, {c.row}, 0);
        ASSERT_GT(id, 0);
        acc().exec("update aa_goods set useflag = 1 where goodsid = ?", {goods});
        const QString cond = QStringLiteral("purchasedetailid=%1")
                                 .arg(firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", id));
        const int lines = logLines();
        EXPECT_EQ(save(header(1, 2, id, {}, QStringLiteral("remark='改'"), 0, 1, 0), {},
                       {QStringLiteral("qty=1"), cond, QStringLiteral("purchasedetailid=0"), cond})
                      .result.value(0),
                  QStringLiteral("产品【空调】已停用！"));
        EXPECT_EQ(count("select count(*) from pp_purchase where purchaseid = ? and remark = '改'", {id}), 0);
        const Answer a = save(header(1, 2, id, {}, QStringLiteral("remark='改'"), 0, 0, 1));
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(
            count("select count(*) from pp_purchase where purchaseid = ? and remark = '改' and billstate = 1", {id}),
            1);
        EXPECT_EQ(logLines(), lines) << log().toStdString();
    }
}

// A bill whose rows quote an order row or a receipt row keeps their provider: a change
// of its provider alone is refused, nothing written; the provider's own bills change.
TEST_P(Purchasing, AQuotingBillKeepsTheProviderOfWhatItQuotes)
{
    const qint64 orderRow = firstRow("pp_orderdetail", "orderdetailid", "orderid", madeOrder({Row{.qty = "3"}}));
    const qint64 receiptRow = firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", madeBill({}, {Row{}}));
    const struct {
        const char *what;
        Bill bill;
        Row row;
        const char *message;
    } cases[] = {
        {"a receipt quoting an order row",
         {},
         Row{.qty = "1", .referType = 1, .referId = orderRow},
         "引用的采购订单明细不存在、未审核、已终止或厂商不符！"},
        {"a return quoting a receipt row",
         {.billtype = 1},
         Row{.qty = "1", .referType = 2, .referId = receiptRow},
         "引用的采购入库单明细不存在、未审核或厂商、产品不符！"},
        {"a receipt quoting nothing", {}, Row{.qty = "1"}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = madeBill(c.bill, {c.row}, 0);
        ASSERT_GT(id, 0);
        const int lines = logLines();
        const Answer a = save(header(1, 2, id, {}, QStringLiteral("providerid=%1").arg(other), 0, 0, 0));
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(count("select providerid from pp_purchase where purchaseid = ?", {id}),
                  *c.message ? provider : other);
        EXPECT_EQ(logLines(), lines) << log().toStdString();
    }
}

// A clerk kept to one department enters no purchase order or bill that his list would
// then never show him: one of no department or of another department is refused by its
// cause, with nothing kept; one of his department is saved, for another salesman too.
TEST_P(Purchasing, ANewBillOfADepartmentClerkIsRefusedOutsideHisDepartments)
{
    const qint64 his = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 away = acc().insert("insert into aa_department (name) values ('二部')", {}, "departmentid");
    QStringList codes;
    for (const int kind : {0, 1}) {
        const tables::BillRule *rule = tables::Registry::instance().findBill(0, kind);
        ASSERT_TRUE(rule);
        codes += rule->add;
    }
    const qint64 clerk = salesmanWith(codes), someone = salesmanWith({});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, his});
    actAs(clerk);
    const QString noDepartment = QStringLiteral("业务部门不能为空，请重新选择！");
    const QString notHis = QStringLiteral("您没有该业务部门的操作权限！");
    const struct {
        const char *what;
        QString columns, values; // beyond the date, maker and provider
        QString refusal;         // empty: saved
    } cases[] = {
        {"no department", QString(), QString(), noDepartment},
        {"another department", QStringLiteral(",departmentid,salesmanid"),
         QStringLiteral(",%1,%2").arg(away).arg(clerk), notHis},
        {"his department",
         QStringLiteral(",departmentid,salesmanid"),
         QStringLiteral(",%1,%2").arg(his).arg(clerk),
         {}},
        {"his department, another salesman",
         QStringLiteral(",departmentid,salesmanid"),
         QStringLiteral(",%1,%2").arg(his).arg(someone),
         {}},
    };
    for (const int kind : {0, 1}) {
        const QString table = kind == 0 ? QStringLiteral("pp_order") : QStringLiteral("pp_purchase");
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(table, QString::fromLatin1(c.what)).toStdString());
            const qint64 before = count("select count(*) from " + table);
            const QString cols = QStringLiteral("billdate,opid,providerid") + c.columns;
            const QString vals = QStringLiteral("'2026-06-01',57,%1").arg(provider) + c.values;
            const Answer a = kind == 0
                                 ? save(header(0, 1, 0, cols, vals, 1, 0, 0), orderRow(Row{}))
                                 : save(header(1, 1, 0, cols + ",billtype", vals + ",0", 1, 0, 0), billRow(Row{}));
            EXPECT_EQ(a.status == S_OK_, c.refusal.isEmpty()) << a.result.value(0).toStdString() << log().toStdString();
            if (!c.refusal.isEmpty())
                EXPECT_EQ(a.result.value(0), c.refusal) << log().toStdString();
            EXPECT_EQ(count("select count(*) from " + table), before + (c.refusal.isEmpty() ? 1 : 0));
        }
    }
}
