// SPDX-License-Identifier: GPL-3.0-or-later
// Sale bills on both backends through the real methods: what a save stores or refuses
// (header checks, totals recomputed over the client's, the lowest discount with and
// without a lent authoriser, the minimum price and its waiver), and what the audit
// posts and the un-audit takes back (open item, money, generated stock bill and its
// stock, commission lines); the printed header and its amount due read at one moment.
#include "one_moment.h"

#include "common/decimal.h"
#include "common/protocol.h"
#include "server/core/admission.h"
#include "server/core/openitems.h"
#include "server/core/openlines.h"
#include "server/core/procedures.h"
#include "server/core/testing/methodtest.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kHeaderColumns = QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid");
const QString kRowColumns = QStringLiteral("goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,"
                                           "discamount,qift,deliver,typeflag");

class SaleBills : public MethodTest {
protected:
    void prepare() override
    {
        // The customer buys at the goods' sale price (price kind 2), the rows' list price.
        customer =
            acc().insert("insert into aa_company (name, customer, sprice) values ('王五', 1, 2)", {}, "companyid");
        shop = acc().insert("insert into aa_company (name, shop) values ('东门商场', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        goods = acc().insert("insert into aa_goods (tablecode, name, costprice, lowprice, highsubsidy, sprice) "
                             "values ('K1', '空调', 60, 100, 100, 200)",
                             {}, "goodsid");
        account = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        cash = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account},
                            "chargetypeid");
    }

    struct Bill {
        int typeflag = 0, billtype = 0, saletype = 0;
        qint64 customer = -1; // -1: the fixture's
        QString extraColumns, extraValues;
    };
    struct Row {
        const char *qty = "2", *oldprice = "200", *disc = "0.9", *newprice = "180";
        const char *discamount = "0";
        int gift = 0, deliver = 0, typeflag = 0;
        qint64 goods = 0; // 0: the fixture's
        QString goodsText;                // in place of the goods id as the client writes it
        QString extraColumns, extraValues; // after the row's usual ones
        qint64 store = 0;                  // 0: the fixture's
        QString storeText;                 // in place of the store id as the client writes it
    };

    QStringList header(int mode, qint64 id, const QString &cols, const QString &vals, int ins, int upd, int audit,
                       qint64 authoriser = 0, qint64 waiver = 0)
    {
        return {"1",
                "1",
                QString::number(mode),
                QString::number(id),
                "saleid",
                cols,
                vals,
                QString::number(ins),
                QString::number(upd),
                "0",
                "57",
                QString::number(audit),
                QString::number(authoriser),
                "2",
                "",
                QString::number(waiver)};
    }
    QStringList row(const Row &r)
    {
        // The client's amounts are deliberately wrong: the server computes its own.
        const QString values =
            QStringLiteral("%1,%2,%3,%4,%5,%6,0.17,1,1,%7,%8,%9,%10")
                .arg(!r.goodsText.isEmpty() ? r.goodsText : QString::number(r.goods ? r.goods : goods))
                .arg(!r.storeText.isEmpty() ? r.storeText : QString::number(r.store ? r.store : store))
                .arg(QString::fromLatin1(r.qty), QString::fromLatin1(r.oldprice), QString::fromLatin1(r.disc),
                     QString::fromLatin1(r.newprice), QString::fromLatin1(r.discamount))
                .arg(r.gift)
                .arg(r.deliver)
                .arg(r.typeflag);
        return {kRowColumns + r.extraColumns, values + r.extraValues, QStringLiteral("saledetailid=0"), QString(),
                QStringLiteral("saledetailid")};
    }
    // The row procedure run by itself, outside a bill save: adds row (as row() gives it)
    // to bill id.
    ProcResult addRowAlone(qint64 id, const QStringList &row)
    {
        return callProcedure(QStringLiteral("ss_sale_edit"), acc(),
                             ProcArgs()
                                 .integer(QStringLiteral("@iFlag1"), 1)
                                 .integer(QStringLiteral("@iFlag2"), 1)
                                 .integer(QStringLiteral("@iTbid"), id)
                                 .text(QStringLiteral("@strFldName"), row[0] + ",saleid", 500)
                                 .text(QStringLiteral("@strFldContent"), row[1] + "," + QString::number(id), 2000)
                                 .text(QStringLiteral("@strCondition"), QString(), 50),
                             QString(), &fx->session(), nullptr);
    }
    Answer save(const QStringList &head, QStringList ins = {}, QStringList upd = {})
    {
        return call(AA_EditBill,
                    {texts(head), texts(ins << QString()), texts(upd << QString()), texts({QString()}), QVariant()}, 4);
    }
    Answer create(const Bill &b, const QList<Row> &rows, int audit = 0, qint64 authoriser = 0, qint64 waiver = 0)
    {
        QStringList ins;
        for (const Row &r : rows)
            ins << row(r);
        const QString vals = QStringLiteral("%1,%2,'2026-06-01',%3,57,%4")
                                 .arg(b.billtype)
                                 .arg(b.saletype)
                                 .arg(b.typeflag)
                                 .arg(b.customer < 0 ? customer : b.customer);
        return save(header(1, 0, kHeaderColumns + b.extraColumns, vals + b.extraValues, int(rows.size()), 0, audit,
                           authoriser, waiver),
                    ins);
    }
    Answer audit(qint64 id) { return save(header(0, id, {}, {}, 0, 0, 1)); }
    Answer unaudit(qint64 id) { return simple(AA_NoPassDelBill, {"1", "0", "1", QString::number(id), "57"}); }
    Answer remove(qint64 id) { return simple(AA_NoPassDelBill, {"1", "1", "1", QString::number(id), "57"}); }

    QVariant value(const QString &sql, const QVariantList &params = {}) { return acc().scalar(sql, params); }
    double figure(const QString &sql, const QVariantList &params = {}) { return value(sql, params).toDouble(); }
    QString log() const { return fx->errorLogLines().join('\n'); }
    void setting(const char *name, int v)
    {
        acc().exec(QStringLiteral("update xt_accountset set %1 = ?").arg(QString::fromLatin1(name)), {v});
    }
    void approve(qint64 staff, bool administrator, const QString &codes, ApprovalPurpose purpose)
    {
        recordDiscountApproval(fx->session(), DiscountApproval{staff, {}, codes, administrator, fx->clock().now(), purpose});
    }

    qint64 customer = 0, shop = 0, store = 0, goods = 0, account = 0, cash = 0;
};

TEST_P(SaleBills, SaveStoresWhatTheServerComputesOrRefusesWithTheReason)
{
    setting("saleshop", 1);
    const qint64 stopped =
        acc().insert("insert into aa_goods (tablecode, name, useflag) values ('K2', '冰箱', 1)", {}, "goodsid");
    struct Case {
        const char *what;
        Bill bill;
        QList<Row> rows;
        const char *message; // empty: stored
    } cases[] = {
        {"no customer",
         {.customer = 0, .extraColumns = ",shopid", .extraValues = QStringLiteral(",%1").arg(shop)},
         {Row{}},
         "客户名称不能为空，请重新选择！"},
        {"retail bill without its shop", {}, {Row{}}, "购买商场不能为空，请重新选择！"},
        {"wholesale needs no shop", {.typeflag = 1}, {Row{}}, ""},
        {"sale type 3",
         {.saletype = 3, .extraColumns = ",shopid", .extraValues = QStringLiteral(",%1").arg(shop)},
         {Row{}},
         "销售类型错误！"},
        {"wholesale with a retail sale type", {.typeflag = 1, .saletype = 1}, {Row{}}, "销售类型错误！"},
        {"paid above the amount due",
         {.typeflag = 1,
          .extraColumns = ",payamount,chargetypeid,chargedate",
          .extraValues = QStringLiteral(",421.21,%1,'2026-06-01'").arg(cash)},
         {Row{}},
         "本次现结金额(421.21)大于应结金额(421.2)！"},
        {"paid half a cent above the amount due",
         {.typeflag = 1,
          .extraColumns = ",payamount,chargetypeid,chargedate",
          .extraValues = QStringLiteral(",421.205,%1,'2026-06-01'").arg(cash)},
         {Row{}},
         "本次现结金额(421.205)大于应结金额(421.2)！"},
        {"paid the amount due",
         {.typeflag = 1,
          .extraColumns = ",payamount,chargetypeid,chargedate",
          .extraValues = QStringLiteral(",421.2,%1,'2026-06-01'").arg(cash)},
         {Row{}},
         ""},
        {"retail bill paid a ten-thousandth above the amount due",
         {.extraColumns = ",shopid,payamount,chargetypeid,chargedate",
          .extraValues = QStringLiteral(",%1,421.2001,%2,'2026-06-01'").arg(shop).arg(cash)},
         {Row{}},
         "本次现结金额(421.2001)大于应结金额(421.2)！"},
        {"retail bill paid the amount due",
         {.extraColumns = ",shopid,payamount,chargetypeid,chargedate",
          .extraValues = QStringLiteral(",%1,421.2,%2,'2026-06-01'").arg(shop).arg(cash)},
         {Row{}},
         ""},
        {"paid without a settlement method",
         {.typeflag = 1, .extraColumns = ",payamount,chargedate", .extraValues = QStringLiteral(",1,'2026-06-01'")},
         {Row{}},
         "结算方式不能为空！"},
        {"retail discount not the rows' discounts",
         {.extraColumns = ",shopid,discamount", .extraValues = QStringLiteral(",%1,5").arg(shop)},
         {Row{.discamount = "4"}},
         "优惠金额和明细不对应，请核对！"},
        // A negative discount would raise the amount due above the goods.
        {"wholesale discount below 0",
         {.typeflag = 1, .extraColumns = ",discamount", .extraValues = QStringLiteral(",-50")},
         {Row{}},
         "优惠金额不能小于0！"},
        {"retail row discount below 0",
         {.extraColumns = ",shopid,discamount", .extraValues = QStringLiteral(",%1,-5").arg(shop)},
         {Row{.discamount = "-5"}},
         "产品【空调】的优惠金额不能小于0！"},
        // A rebate below 0 would count in the rebate reports as one given back.
        {"wholesale row rebate below 0",
         {.typeflag = 1},
         {Row{.extraColumns = ",rebatesamount", .extraValues = ",-5"}},
         "产品【空调】的返利金额不能小于0！"},
        {"no rows", {.typeflag = 1}, {}, "明细不能为空，请新增！"},
        {"quantity 0", {.typeflag = 1}, {Row{.qty = "0"}}, "产品【空调】的数量必须大于零！"},
        {"goods no longer in use", {.typeflag = 1}, {Row{.goods = stopped}}, "产品【冰箱】已停用！"},
        {"a row of another kind than goods", {.typeflag = 1}, {Row{.typeflag = 1}}, "明细类型错误！"},
        {"paid below 0",
         {.typeflag = 1,
          .extraColumns = ",payamount,chargetypeid,chargedate",
          .extraValues = QStringLiteral(",-1,%1,'2026-06-01'").arg(cash)},
         {Row{}},
         "本次现结金额不能小于0！"},
        {"paid without a settlement date",
         {.typeflag = 1, .extraColumns = ",payamount,chargetypeid", .extraValues = QStringLiteral(",1,%1").arg(cash)},
         {Row{}},
         "结算日期不能为空！"},
        {"paid with an empty settlement date text",
         {.typeflag = 1,
          .extraColumns = ",payamount,chargetypeid,chargedate",
          .extraValues = QStringLiteral(",1,%1,''").arg(cash)},
         {Row{}},
         "结算日期不能为空！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = value("select count(*) from ss_sale").toLongLong();
        const Answer a = create(c.bill, c.rows);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(a.status, *c.message ? E_FAIL_ : S_OK_);
        EXPECT_EQ(value("select count(*) from ss_sale").toLongLong(), before + (*c.message ? 0 : 1));
    }
}

// The bill date is the bill's day: a date sent with a time of day, new or changed, is
// kept at the midnight of its day, so that the list's day and its filter's range ending
// on that day find the bill, and the item its audit posts is of that day too.
TEST_P(SaleBills, ABillDateSentWithATimeOfDayKeepsItsDay)
{
    auto listed = [&](const QString &condition) {
        const Answer a = call(AA_Query, {texts({"0", "0", "59", "1", condition}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
        QStringList codes;
        const RowPacket &rows = fx->session().queryClt;
        for (int r = 0; r < rows.rows.size(); ++r)
            codes << rows.value(r, "billcode").toString();
        return codes;
    };
    auto midnightOf = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); };
    const QString vals = QStringLiteral("0,0,'2026-06-30 18:30',1,57,%1").arg(customer);
    const Answer a = save(header(1, 0, kHeaderColumns, vals, 1, 0, 1), {row(Row{})});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    const qint64 id = a.result[2].toLongLong();
    const QString code = a.result[1];
    EXPECT_EQ(value("select count(*) from ss_sale where saleid = ? and billdate = ?", {id, midnightOf(2026, 6, 30)})
                  .toLongLong(),
              1);
    EXPECT_EQ(listed(" a.billdate='2026-06-30'"), QStringList{code}) << "今日业务 of its day";
    EXPECT_EQ(listed(" a.saleid>0 and (a.billdate>='2026-06-01' and a.billdate<='2026-06-30')"), QStringList{code})
        << "高级查询 of a range ending on its day";
    EXPECT_EQ(value("select count(*) from ac_counteract where referbillid = ? and billdate = ?",
                    {id, midnightOf(2026, 6, 30)})
                  .toLongLong(),
              1)
        << "the item of the audit in the same save";

    // A change of an open bill's date to a time of day.
    const Answer open = create({.typeflag = 1}, {Row{}});
    ASSERT_EQ(open.status, S_OK_) << log().toStdString();
    const qint64 openId = open.result[2].toLongLong();
    ASSERT_EQ(save(header(2, openId, {}, QStringLiteral("billdate='2026-07-01 09:15:00'"), 0, 0, 0)).status, S_OK_)
        << log().toStdString();
    EXPECT_EQ(value("select count(*) from ss_sale where saleid = ? and billdate = ?", {openId, midnightOf(2026, 7, 1)})
                  .toLongLong(),
              1);
    EXPECT_EQ(listed(" a.billdate='2026-07-01'"), QStringList{open.result[1]});
}

// The receivable is posted to the cent, so a bill whose amount due has four places is
// paid in full at the bill by that amount to the cent as well as by the four places;
// its item is then settled. Above both it is refused, the retail entry's allowance of
// 0.00001 being below a unit.
TEST_P(SaleBills, CashPaidNowAtTheAmountDueToTheCentSettlesTheBill)
{
    setting("saleshop", 1);
    const QString retail = QStringLiteral(",%1").arg(shop);
    const struct {
        int typeflag;
        const char *qty, *price, *pay;
        double posted;       // the receivable's total
        const char *message; // empty: audited
    } cases[] = {
        // 100.03 + 17.0051 tax: 117.0351 due, posted as 117.04.
        {1, "1", "100.03", "117.04", 117.04, ""},
        {0, "1", "100.03", "117.04", 117.04, ""},
        {1, "1", "100.03", "117.0351", 117.04, ""},
        {1, "1", "100.03", "117.0401", 0, "本次现结金额(117.0401)大于应结金额(117.0351)！"},
        {0, "1", "100.03", "117.0401", 0, "本次现结金额(117.0401)大于应结金额(117.0351)！"},
        // 3 × 9.99 + 5.0949 tax: 35.0649 due, posted as 35.06.
        {1, "3", "9.99", "35.0649", 35.06, ""},
        {1, "3", "9.99", "35.06", 35.06, ""},
        {1, "3", "9.99", "35.07", 0, "本次现结金额(35.07)大于应结金额(35.0649)！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.typeflag ? "wholesale" : "retail", c.pay).toStdString());
        const double before = figure("select amount from aa_chargeaccount where chargeaccountid = ?", {account});
        const Answer a = create(
            {.typeflag = c.typeflag,
             .extraColumns = QStringLiteral(",payamount,chargetypeid,chargedate") + (c.typeflag ? "" : ",shopid"),
             .extraValues = QStringLiteral(",%1,%2,'2026-06-01'").arg(QString::fromLatin1(c.pay)).arg(cash) +
                            (c.typeflag ? QString() : retail)},
            {Row{.qty = c.qty, .oldprice = c.price, .disc = "1", .newprice = c.price}}, 1);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        if (*c.message)
            continue;
        const qint64 id = a.result.value(2).toLongLong();
        const QString item =
            QStringLiteral("from ac_counteract where billtype = 0 and chargetype = %1 and referbillid = ?")
                .arg(c.typeflag ? 4 : 3);
        EXPECT_DOUBLE_EQ(figure("select totalamount " + item, {id}), c.posted);
        EXPECT_DOUBLE_EQ(figure("select totalamount - referamount " + item, {id}), 0);
        EXPECT_EQ(value("select billstate " + item, {id}).toInt(), 1);
        EXPECT_NEAR(figure("select amount from aa_chargeaccount where chargeaccountid = ?", {account}),
                    before + c.posted, 1e-6);
    }
    EXPECT_DOUBLE_EQ(figure("select ar from aa_company where companyid = ?", {customer}), 0);
    EXPECT_TRUE(openitems::check(acc()).isEmpty()) << openitems::check(acc()).join('\n').toStdString();
}

// A bill is made retail or wholesale, sale or return, and stays so: its rights, its
// open item's side and its stock's direction follow from the kind.
TEST_P(SaleBills, ABillIsOfAKnownKindAndKeepsIt)
{
    struct Made {
        const char *what;
        Bill bill;
    } made[] = {
        {"typeflag 2", {.typeflag = 2}},
        {"billtype 2", {.typeflag = 1, .billtype = 2}},
    };
    for (const Made &m : made) {
        SCOPED_TRACE(m.what);
        const qint64 before = value("select count(*) from ss_sale").toLongLong();
        const Answer a = create(m.bill, {Row{}});
        EXPECT_EQ(a.result.value(0), QStringLiteral("单据类型错误！")) << log().toStdString();
        EXPECT_EQ(value("select count(*) from ss_sale").toLongLong(), before);
    }
    const Answer a = create({.typeflag = 1}, {Row{}});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    const qint64 id = a.result.value(2).toLongLong();
    for (const char *set : {"typeflag=0", "billtype=1", "remark='改',billtype=1"}) {
        SCOPED_TRACE(set);
        const Answer changed = save(header(2, id, {}, QString::fromLatin1(set), 0, 0, 0));
        EXPECT_EQ(changed.result.value(0), QStringLiteral("单据类型错误！")) << log().toStdString();
        EXPECT_EQ(value("select count(*) from ss_sale where saleid = ? and typeflag = 1 and billtype = 0 and "
                        "remark is null",
                        {id})
                      .toLongLong(),
                  1);
    }
}

TEST_P(SaleBills, HeaderTextsAreHeldToTheFormsLimitsWithTheFormsMessages)
{
    // Lengths count GBK bytes: a Chinese character is two.
    auto chinese = [](int n) { return QStringLiteral("'%1'").arg(QString(n, QChar(0x7968))); };
    struct Case {
        int typeflag;
        const char *column;
        int characters;
        const char *message; // empty: stored
    } cases[] = {
        {0, "invoiceno", 25, ""}, {0, "invoiceno", 26, "发票号码太长！"}, {1, "invoiceno", 26, "发票号码太长！"},
        {0, "linkman", 25, ""},   {0, "linkman", 26, "联系人太长！"},     {0, "phone", 25, ""},
        {1, "phone", 26, "联系电话太长！"}, {0, "adr", 50, ""},          {0, "adr", 51, "地址太长！"},
        {1, "remark", 50, ""},    {1, "remark", 51, "备注内容太长！"},    {0, "remark", 51, "备注内容太长！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.typeflag).arg(QString::fromLatin1(c.column)).arg(c.characters).toStdString());
        const qint64 before = value("select count(*) from ss_sale").toLongLong();
        const Answer a = create({.typeflag = c.typeflag,
                                 .extraColumns = QStringLiteral(",") + QString::fromLatin1(c.column),
                                 .extraValues = QStringLiteral(",") + chinese(c.characters)},
                                {Row{}});
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(value("select count(*) from ss_sale").toLongLong(), before + (*c.message ? 0 : 1));
    }
}

// The header's invoice kind, settlement method, freight mode, shop, department and
// salesman are on file or none, as the forms' boxes take them from their lists: a bill
// naming a department or salesman that is not there falls out of every list scoped by
// them, and the salesman would get commission lines at the audit. Each is refused with
// its box's message, on retail and wholesale sale-outs and returns, through a new bill
// and through a change of an open one; none (0, null) and a record on file are taken.
// A bill without a bill date, which no form sends, fails with the default text and one
// log line. Nothing is written. An audit alone checks none of it again: a bill whose
// department was removed since its save is still audited.
TEST_P(SaleBills, HeaderLookupsAreOnFileAndTheBillHasItsDate)
{
    const qint64 department = acc().insert("insert into aa_department (name) values ('销售部')", {}, "departmentid");
    const qint64 traffic = acc().insert("insert into aa_traffic (name) values ('汽运')", {}, "trafficid");
    const qint64 invoice = acc().insert("insert into aa_invoice (name) values ('增值税票')", {}, "invoiceid");
    const qint64 salesman =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('Y1', '业务员甲', 1)", {}, "staffid");
    struct Case {
        int typeflag, billtype;
        const char *column;
        QString value;
        const char *message; // empty: stored; "-": the default text with a log line
    } cases[] = {
        {0, 0, "invoiceid", "999999", "该发票类别不存在，请重新选择！"},
        {0, 0, "chargetypeid", "999999", "该结算方式不存在，请重新选择！"},
        {0, 0, "trafficid", "999999", "该货运方式不存在，请重新选择！"},
        {0, 0, "shopid", "999999", "该购买商场不存在，请重新选择！"},
        {0, 0, "departmentid", "999999", "该业务部门不存在，请重新选择！"},
        {0, 0, "salesmanid", "999999", "该业务员不存在，请重新选择！"},
        {0, 0, "billdate", "null", "-"},
        {0, 1, "departmentid", "999999", "该业务部门不存在，请重新选择！"},
        {0, 1, "salesmanid", "999999", "该业务员不存在，请重新选择！"},
        {1, 0, "invoiceid", "999999", "该发票类别不存在，请重新选择！"},
        {1, 0, "departmentid", "999999", "该业务部门不存在，请重新选择！"},
        {1, 0, "salesmanid", "999999", "该业务员不存在，请重新选择！"},
        {1, 0, "billdate", "null", "-"},
        // An empty date text stands for 1900-01-01, no bill date either; a day that is
        // none and full-width digits are no date at all.
        {0, 0, "billdate", "''", "-"},
        {1, 0, "billdate", "'2026-02-30'", "输入的日期不正确，请重新输入！"},
        {0, 1, "billdate", QStringLiteral("'２０２６-０３-０１'"), "输入的日期不正确，请重新输入！"},
        {1, 1, "chargetypeid", "999999", "该结算方式不存在，请重新选择！"},
        {1, 1, "trafficid", "999999", "该货运方式不存在，请重新选择！"},
        {1, 1, "salesmanid", "999999", "该业务员不存在，请重新选择！"},
        {0, 0, "invoiceid", QString::number(invoice), ""},
        {0, 0, "shopid", QString::number(shop), ""},
        {0, 1, "trafficid", QString::number(traffic), ""},
        {1, 0, "departmentid", QString::number(department), ""},
        {1, 1, "salesmanid", QString::number(salesman), ""},
        {1, 0, "chargetypeid", QString::number(cash), ""},
        {0, 0, "departmentid", "0", ""},
        {1, 1, "salesmanid", "null", ""},
    };
    for (const Case &c : cases) {
        const QString column = QString::fromLatin1(c.column);
        const QString expected = *c.message == '-' ? QStringLiteral("保存失败！") : QString::fromUtf8(c.message);
        const int logged = *c.message == '-' ? 1 : 0;
        const QString what =
            QStringLiteral("typeflag %1 billtype %2 %3=%4").arg(c.typeflag).arg(c.billtype).arg(column, c.value);
        {
            SCOPED_TRACE(("new " + what).toStdString());
            const qint64 before = count("select count(*) from ss_sale");
            const int lines = logLines();
            Answer a;
            if (column == QLatin1String("billdate"))
                a = save(header(1, 0, kHeaderColumns,
                                QStringLiteral("%1,0,").arg(c.billtype) + c.value +
                                    QStringLiteral(",%1,57,%2").arg(c.typeflag).arg(customer),
                                1, 0, 0),
                         row(Row{}));
            else
                a = create({.typeflag = c.typeflag,
                            .billtype = c.billtype,
                            .extraColumns = QStringLiteral(",") + column,
                            .extraValues = QStringLiteral(",") + c.value},
                           {Row{}});
            EXPECT_EQ(a.result.value(0), expected) << log().toStdString();
            EXPECT_EQ(logLines(), lines + logged) << log().toStdString();
            EXPECT_EQ(count("select count(*) from ss_sale"), before + (*c.message ? 0 : 1));
        }
        SCOPED_TRACE(("changed " + what).toStdString());
        const Answer made = create({.typeflag = c.typeflag, .billtype = c.billtype}, {Row{}});
        ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << log().toStdString();
        const qint64 id = made.result.value(2).toLongLong();
        const int lines = logLines();
        const Answer a = save(header(2, id, {}, column + QLatin1Char('=') + c.value, 0, 0, 0));
        EXPECT_EQ(a.result.value(0), expected) << log().toStdString();
        EXPECT_EQ(logLines(), lines + logged) << log().toStdString();
        const QVariant kept = value(QStringLiteral("select %1 from ss_sale where saleid = ?").arg(column), {id});
        if (!*c.message)
            EXPECT_EQ(kept.isNull() ? QStringLiteral("null") : kept.toString(), c.value);
        else if (column == QLatin1String("billdate"))
            EXPECT_FALSE(kept.isNull());
        else
            EXPECT_TRUE(kept.isNull() || kept.toLongLong() == 0) << kept.toString().toStdString();
    }
    // Saved with a department on file; the department is removed; the audit alone goes on.
    const qint64 gone = acc().insert("insert into aa_department (name) values ('旧部门')", {}, "departmentid");
    const Answer made = create(
        {.typeflag = 1, .extraColumns = ",departmentid", .extraValues = QStringLiteral(",%1").arg(gone)}, {Row{}});
    ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << log().toStdString();
    const qint64 id = made.result.value(2).toLongLong();
    acc().exec("delete from aa_department where departmentid = ?", {gone});
    const Answer passed = audit(id);
    EXPECT_EQ(passed.status, S_OK_) << passed.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select billstate from ss_sale where saleid = ?", {id}), 1);
}

// A row's own salesman, whose commission lines the audit writes, is one the chooser
// lists (in use, with the salesman flag) or none, on a new row and on a changed one; a
// row whose salesman lost the flag since stays editable in its other columns, the
// client sending him again as he is, while a row the save adds or gives him is refused.
TEST_P(SaleBills, ARowsSalesmanIsOneTheChooserLists)
{
    const QString noSalesman = QStringLiteral("该业务员不存在，请重新选择！");
    const qint64 salesman =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('Y2', '业务员乙', 1)", {}, "staffid");
    const qint64 clerk = acc().insert("insert into aa_staff (tablecode, name) values ('Y3', '文员')", {}, "staffid");
    const qint64 left = acc().insert(
        "insert into aa_staff (tablecode, name, salesman, useflag) values ('Y4', '离职', 1, 1)", {}, "staffid");
    const int lines = logLines();
    const struct {
        QString who;
        bool saved;
    } cases[] = {
        {QString::number(salesman), true}, {QStringLiteral("0"), true},    {QStringLiteral("999999"), false},
        {QString::number(clerk), false},   {QString::number(left), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.who.toStdString());
        const qint64 before = count("select count(*) from ss_sale");
        const Answer a = create({}, {Row{.extraColumns = ",salesmanid", .extraValues = "," + c.who}});
        EXPECT_EQ(a.result.value(0), c.saved ? QString() : noSalesman) << log().toStdString();
        EXPECT_EQ(count("select count(*) from ss_sale"), before + (c.saved ? 1 : 0));
    }
    const Answer made =
        create({}, {Row{.extraColumns = ",salesmanid", .extraValues = QStringLiteral(",%1").arg(salesman)}});
    ASSERT_EQ(made.status, S_OK_) << log().toStdString();
    const qint64 id = made.result[2].toLongLong();
    const qint64 rowId = value("select saledetailid from ss_saledetail where saleid = ?", {id}).toLongLong();
    const QString rowCond = QStringLiteral("saledetailid=%1").arg(rowId);
    const auto changeRow = [&](const QString &set) {
        return save(header(2, id, {}, QStringLiteral("remark='改'"), 0, 1, 0), {},
                    {set, rowCond, QStringLiteral("saledetailid=0"), rowCond});
    };
    const auto reset = [&] { acc().exec("update ss_sale set remark = null where saleid = ?", {id}); };
    for (const qint64 other : {qint64(999999), clerk, left}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(changeRow(QStringLiteral("salesmanid=%1").arg(other)).result.value(0), noSalesman)
            << log().toStdString();
        EXPECT_EQ(count("select salesmanid from ss_saledetail where saledetailid = ?", {rowId}), salesman);
        EXPECT_EQ(count("select count(*) from ss_sale where saleid = ? and remark = '改'", {id}), 0);
    }
    // He loses the flag, then leaves: the row's quantity still changes, with him sent
    // again as he is, and so does the header alone; a new row naming him does not pass.
    for (const char *lost :
         {"update aa_staff set salesman = 0 where staffid = ?", "update aa_staff set useflag = 1 where staffid = ?"}) {
        SCOPED_TRACE(lost);
        acc().exec(QString::fromLatin1(lost), {salesman});
        const Answer kept = changeRow(QStringLiteral("qty=3,salesmanid=%1").arg(salesman));
        EXPECT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(count("select count(*) from ss_sale where saleid = ? and remark = '改'", {id}), 1);
        reset();
        const QStringList added =
            row(Row{.extraColumns = ",salesmanid", .extraValues = QStringLiteral(",%1").arg(salesman)});
        const Answer more = save(header(2, id, {}, QStringLiteral("remark='改'"), 1, 0, 0), added);
        EXPECT_EQ(more.result.value(0), noSalesman) << log().toStdString();
        EXPECT_EQ(count("select count(*) from ss_saledetail where saleid = ?", {id}), 1);
        EXPECT_EQ(count("select count(*) from ss_sale where saleid = ? and remark = '改'", {id}), 0);
    }
    EXPECT_EQ(logLines(), lines);
}

// A row's store may be left for the delivery (null or 0), but a store it names is on
// file: an unknown one or an id below 0 is refused at the save, new row or changed,
// and nothing is written, rather than stored for the audit or the delivery to refuse.
TEST_P(SaleBills, ARowsStoreIsOnFileOrNone)
{
    const int lines = logLines();
    const struct {
        QString store;
        bool saved;
    } cases[] = {
        {QString::number(store), true},    {QStringLiteral("0"), true},   {QStringLiteral("null"), true},
        {QStringLiteral("999999"), false}, {QStringLiteral("-5"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.store.toStdString());
        const qint64 before = count("select count(*) from ss_sale");
        const Answer a = create({}, {Row{.deliver = 1, .storeText = c.store}});
        EXPECT_EQ(a.result.value(0), c.saved ? QString() : QStringLiteral("仓库不存在！")) << log().toStdString();
        EXPECT_EQ(count("select count(*) from ss_sale"), before + (c.saved ? 1 : 0));
    }
    const Answer made = create({}, {Row{.deliver = 1, .storeText = QStringLiteral("0")}});
    ASSERT_EQ(made.status, S_OK_) << log().toStdString();
    const qint64 id = made.result[2].toLongLong();
    const QString rowCond =
        QStringLiteral("saledetailid=%1")
            .arg(value("select saledetailid from ss_saledetail where saleid = ?", {id}).toLongLong());
    for (const char *set : {"storeid=-5", "storeid=999999"}) {
        SCOPED_TRACE(set);
        const Answer changed = save(header(2, id, {}, QStringLiteral("remark='改'"), 0, 1, 0), {},
                                    {QString::fromLatin1(set), rowCond, QStringLiteral("saledetailid=0"), rowCond});
        EXPECT_EQ(changed.result.value(0), QStringLiteral("仓库不存在！")) << log().toStdString();
        EXPECT_EQ(value("select storeid from ss_saledetail where saleid = ?", {id}).toLongLong(), 0);
        EXPECT_EQ(value("select remark from ss_sale where saleid = ?", {id}).toString(), QString());
    }
    EXPECT_EQ(logLines(), lines);
}

// A row's 需送货, 需安装 and 赠品 are stored as 1 or 0: a ticked flag sent as -1 (or any
// number but 0) is ticked, on a new bill and on a change of an open one. A row holding
// delivery -1 or 2 left by neither road of its goods: the audit's stock bill takes the
// rows without delivery, the delivery picker lists the rows with delivery 1, so its goods
// never left the store; with 需安装 so held, no installation was offered its machines.
TEST_P(SaleBills, ARowsTicksAreStoredAsOneOrNone)
{
    const Answer a =
        create({.typeflag = 1}, {Row{.extraColumns = ",install", .extraValues = ",0"},
                                 Row{.deliver = -1, .extraColumns = ",install", .extraValues = ",-1"},
                                 Row{.gift = 3, .deliver = 2, .extraColumns = ",install", .extraValues = ",5"}});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    const qint64 id = a.result[2].toLongLong();
    const auto ticks = [&](qint64 bill) {
        QStringList out;
        for (const auto &r :
             acc()
                 .query("select deliver, install, qift from ss_saledetail where saleid = ? order by saledetailid",
                        {bill})
                 .rows)
            out << QStringLiteral("%1%2%3").arg(r.value(0).toInt()).arg(r.value(1).toInt()).arg(r.value(2).toInt());
        return out;
    };
    EXPECT_EQ(ticks(id), (QStringList{"000", "110", "111"}));
    ASSERT_EQ(audit(id).status, S_OK_) << log().toStdString();
    // The row without delivery leaves by the stock bill, the others wait for delivery
    // orders, whose picker lists them, and for the installations their ticks ask.
    const qint64 inout =
        value("select inoutid from st_inout where referbilltype = 3 and referbillid = ?", {id}).toLongLong();
    EXPECT_EQ(value("select count(*) from st_inoutdetail where inoutid = ?", {inout}).toLongLong(), 1);
    const auto listed = [&](const char *rows) {
        const Answer q =
            call(AA_Query,
                 {texts({"0", "0", "60", "1",
                         QStringLiteral(" %1 a.typeflag=0 and a.saleid=%2").arg(QString::fromLatin1(rows)).arg(id)}),
                  QVariant()});
        EXPECT_EQ(q.status, S_OK_) << q.result.join(' ').toStdString();
        return fx->session().queryClt.rows.size();
    };
    EXPECT_EQ(listed("a.qty>a.expressqty and a.deliver=1 and"), 2);
    EXPECT_EQ(listed("a.install=1 and"), 2);

    // A change of an open bill's row ticks it as well.
    const Answer open = create({}, {Row{}});
    ASSERT_EQ(open.status, S_OK_) << log().toStdString();
    const qint64 changedId = open.result[2].toLongLong();
    const QString rowCond =
        QStringLiteral("saledetailid=%1")
            .arg(value("select saledetailid from ss_saledetail where saleid = ?", {changedId}).toLongLong());
    const Answer changed =
        save(header(2, changedId, {}, {}, 0, 1, 0), {},
             {QStringLiteral("deliver=-1,install=3,qift=-2"), rowCond, QStringLiteral("saledetailid=0"), rowCond});
    ASSERT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(ticks(changedId), (QStringList{"111"}));
}

TEST_P(SaleBills, TotalsAreTheServersAndSubsidyFollowsTheSaleType)
{
    const Answer a = create({.saletype = 1, .extraColumns = ",factamount,totalamount,discamount",
                             .extraValues = QStringLiteral(",1,1,10")},
                            {Row{.discamount = "10"}});
    ASSERT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
    const qint64 id = a.result[2].toLongLong();
    EXPECT_FALSE(a.result[1].isEmpty()) << "the bill code";
    // 180 × 2 = 360, tax 61.2, total 421.2; rural subsidy min(2 × 100, 421.2 × 13 %) = 54.756
    EXPECT_DOUBLE_EQ(figure("select amount from ss_saledetail where saleid = ?", {id}), 360);
    EXPECT_DOUBLE_EQ(figure("select taxamount from ss_saledetail where saleid = ?", {id}), 61.2);
    EXPECT_DOUBLE_EQ(figure("select goodsamount from ss_saledetail where saleid = ?", {id}), 421.2);
    EXPECT_DOUBLE_EQ(figure("select subsidy from ss_saledetail where saleid = ?", {id}), 54.756);
    EXPECT_DOUBLE_EQ(figure("select costprice from ss_saledetail where saleid = ?", {id}), 60);
    EXPECT_DOUBLE_EQ(figure("select factamount from ss_sale where saleid = ?", {id}), 411.2);
    EXPECT_DOUBLE_EQ(figure("select totalamount from ss_sale where saleid = ?", {id}), 411.2);
    const Answer printed = call(PR_Print, {texts({"1", "201", "0", a.result[2], "", "1", ""})}, -1);
    ASSERT_EQ(printed.status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(fx->session().queryClt.value(0, "by_dueamount").toDouble(), 356.44)
        << "the printed amount due is less the subsidy (411.2 - 54.756), to the cent";

    // A counter the server keeps is not the client's to write.
    const qint64 rowId = value("select saledetailid from ss_saledetail where saleid = ?", {id}).toLongLong();
    const Answer counter = save(header(0, id, {}, {}, 0, 1, 0),
                                {}, {QStringLiteral("outinqty=2"), QStringLiteral("saledetailid=%1").arg(rowId),
                                     QStringLiteral("saledetailid=0"), QStringLiteral("saledetailid=%1").arg(rowId)});
    EXPECT_EQ(counter.status, E_FAIL_);
    EXPECT_DOUBLE_EQ(figure("select outinqty from ss_saledetail where saleid = ?", {id}), 0);

    // An audited bill does not change.
    ASSERT_EQ(audit(id).status, S_OK_) << log().toStdString();
    const Answer late = save(header(2, id, {}, QStringLiteral("remark='改'"), 0, 0, 0));
    EXPECT_EQ(late.result.value(0), QStringLiteral("单据已审核，不能修改！"));
    EXPECT_TRUE(value("select remark from ss_sale where saleid = ?", {id}).toString().isEmpty());
}

TEST_P(SaleBills, LowestDiscountBindsRestrictedOperatorsUnlessAnAuthoriserLendsHisLimit)
{
    const QStringList rights{"0400403", "0400404", "2702202"};
    const qint64 clerk = operatorWith(rights);
    acc().exec("update aa_staff set lowdisc2 = 0.9 where staffid = ?", {clerk});
    const qint64 lender = operatorWith({});
    acc().exec("update aa_staff set lowdisc2 = 0.8 where staffid = ?", {lender});
    const Row low{.disc = "0.85", .newprice = "170"};
    struct Case {
        const char *what;
        Row row;
        bool lent;
        const char *message;
    } cases[] = {
        {"below the limit", low, false, "折扣低于最低折扣，请重新输入！"},
        {"price ratio below the limit", Row{.disc = "0.9", .newprice = "170"}, false, "折扣低于最低折扣，请重新输入！"},
        {"at the limit", Row{}, false, ""},
        {"below the limit with a lent authoriser", low, true, ""},
        {"gift row", Row{.disc = "0", .newprice = "0", .gift = 1}, false, ""},
        // The gift mark lets no price through: a gift still sold at a price is a sale.
        {"gift row sold below the limit", Row{.disc = "0.5", .newprice = "100", .gift = 1}, false,
         "折扣低于最低折扣，请重新输入！"},
        {"gift row sold at a price ratio below the limit", Row{.disc = "0.9", .newprice = "100", .gift = 1}, false,
         "折扣低于最低折扣，请重新输入！"},
        {"gift row sold at the limit", Row{.gift = 1}, false, ""},
        // A price below 0 has no ratio: it takes more off than any discount.
        {"list and business price below 0", Row{.oldprice = "-200", .disc = "1", .newprice = "-200"}, false,
         "折扣低于最低折扣，请重新输入！"},
        {"business price below 0 on no list price", Row{.oldprice = "0", .disc = "1", .newprice = "-200"}, false,
         "折扣低于最低折扣，请重新输入！"},
        // No list price is not the customer's: the row is held to his price.
        {"a business price on no list price", Row{.oldprice = "0", .disc = "1", .newprice = "200"}, false,
         "产品【空调】的原始单价(0)与客户的价格(200)不符！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(clerk);
        if (c.lent)
            approve(lender, false, {}, ApprovalPurpose::LowestDiscount);
        const Answer a = create({.typeflag = 1}, {c.row}, 0, c.lent ? lender : 0);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        if (c.lent && a.status == S_OK_)
            EXPECT_EQ(value("select accreditstaffid from ss_sale where saleid = ?", {a.result[2]}).toLongLong(), lender);
    }

    // A changed bill: a row lowered below the limit passes only with an authoriser
    // proven for this change.
    actAs(clerk);
    const Answer made = create({.typeflag = 1}, {Row{}});
    ASSERT_EQ(made.status, S_OK_) << log().toStdString();
    const qint64 id = made.result[2].toLongLong();
    const QString rowCond =
        QStringLiteral("saledetailid=%1").arg(value("select saledetailid from ss_saledetail where saleid = ?", {id}).toLongLong());
    const QStringList lower{QStringLiteral("disc=0.85,newprice=170"), rowCond, QStringLiteral("saledetailid=0"), rowCond};
    EXPECT_EQ(save(header(2, id, {}, QStringLiteral("remark='改'"), 0, 1, 0), {}, lower).result.value(0),
              QStringLiteral("折扣低于最低折扣，请重新输入！"));
    approve(lender, false, {}, ApprovalPurpose::LowestDiscount);
    EXPECT_EQ(save(header(2, id, {}, QStringLiteral("remark='改'"), 0, 1, 0, lender), {}, lower).status, S_OK_)
        << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select disc from ss_saledetail where saleid = ?", {id}), 0.85);
}

// A clerk bound by 2702202 sells at the list price his form locks: the customer's price
// of his kind. A crafted client's low list price at 折扣 1 would pass the lowest discount
// (the discount is read off that list price): it is refused by the goods' name, nothing
// written. A free gift, the price chooser's prices where the form takes them (the
// wholesale forms, the bills saved before), administrators and clerks without the code
// are not held to it.
TEST_P(SaleBills, ARestrictedClerksRowCarriesTheCustomersListPrice)
{
    const QStringList rights{"0400303", "0400304", "0400403", "0400404", "2702202"};
    const qint64 clerk = operatorWith(rights);
    acc().exec("update aa_staff set lowdisc1 = 0.9, lowdisc2 = 0.9 where staffid = ?", {clerk});
    const qint64 free = operatorWith({"0400303", "0400304", "0400403", "0400404"});
    acc().exec("update aa_goods set lprice1 = 150 where goodsid = ?", {goods});
    const qint64 wholesaler =
        acc().insert("insert into aa_company (name, customer, sprice) values ('批发商', 1, 5)", {}, "companyid");
    const Row crafted{.oldprice = "50", .disc = "1", .newprice = "50"};
    const Row atLowest{.oldprice = "100", .disc = "1", .newprice = "100"}; // the chooser's 最低售价
    const Row atWholesale{.oldprice = "150", .disc = "1", .newprice = "150"};
    const char *refused = "产品【空调】的原始单价(50)与客户的价格(200)不符！";
    struct Case {
        const char *what;
        qint64 staff;
        bool administrator;
        Bill bill;
        Row row;
        const char *message; // empty: saved
    } cases[] = {
        {"a crafted list price, retail", clerk, false, {}, crafted, refused},
        {"a crafted list price, wholesale", clerk, false, {.typeflag = 1}, crafted, refused},
        {"a crafted list price, a retail return", clerk, false, {.billtype = 1}, crafted, refused},
        {"a crafted list price, a wholesale return", clerk, false, {.typeflag = 1, .billtype = 1}, crafted, refused},
        {"the customer's price, retail", clerk, false, {}, Row{}, ""},
        {"the customer's price, wholesale", clerk, false, {.typeflag = 1}, Row{}, ""},
        {"the customer's price, a return", clerk, false, {.billtype = 1}, Row{}, ""},
        {"a free gift", clerk, false, {}, Row{.oldprice = "50", .disc = "0", .newprice = "0", .gift = 1}, ""},
        {"a gift still sold at a price",
         clerk,
         false,
         {},
         Row{.oldprice = "50", .disc = "1", .newprice = "50", .gift = 1},
         refused},
        {"the wholesale price of a customer of that kind", clerk, false, {.customer = wholesaler}, atWholesale, ""},
        {"the sale price for a customer of the wholesale kind",
         clerk,
         false,
         {.customer = wholesaler},
         Row{},
         "产品【空调】的原始单价(200)与客户的价格(150)不符！"},
        {"the chooser's price on the wholesale entry form", clerk, false, {.typeflag = 1}, atLowest, ""},
        {"the chooser's price on the retail entry form",
         clerk,
         false,
         {},
         atLowest,
         "产品【空调】的原始单价(100)与客户的价格(200)不符！"},
        {"an administrator", 1, true, {}, crafted, ""},
        {"a clerk without the code", free, false, {.typeflag = 1}, crafted, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(c.staff, c.administrator);
        const qint64 bills = value("select count(*) from ss_sale").toLongLong();
        const qint64 rows = value("select count(*) from ss_saledetail").toLongLong();
        const int lines = logLines();
        const Answer a = create(c.bill, {c.row});
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        const bool saved = !*c.message;
        EXPECT_EQ(value("select count(*) from ss_sale").toLongLong(), bills + (saved ? 1 : 0));
        EXPECT_EQ(value("select count(*) from ss_saledetail").toLongLong(), rows + (saved ? 1 : 0));
        EXPECT_LE(logLines(), lines + 1);
        if (saved && !c.row.gift)
            EXPECT_DOUBLE_EQ(figure("select oldprice from ss_saledetail where saleid = ?", {a.result.value(2)}),
                             QString::fromLatin1(c.row.oldprice).toDouble());
    }

    // The walk-in customer buys at the price of his own kind.
    acc().exec("update aa_company set sprice = 5 where companyid = 1");
    actAs(clerk);
    EXPECT_EQ(create({.customer = 1}, {atWholesale}).status, S_OK_) << log().toStdString();
    EXPECT_EQ(create({.customer = 1}, {Row{}}).result.value(0),
              QStringLiteral("产品【空调】的原始单价(200)与客户的价格(150)不符！"));

    // A later save checks the rows it prices, not the others: a catalogue price changed
    // since blocks no change of the bill's other figures, while a list price the save
    // gives the row, or a gift the row stops being, is held to the price of now.
    actAs(clerk);
    const Answer made = create({}, {Row{}, Row{.oldprice = "50", .disc = "0", .newprice = "0", .gift = 1}});
    ASSERT_EQ(made.status, S_OK_) << log().toStdString();
    const qint64 id = made.result[2].toLongLong();
    acc().exec("update aa_goods set sprice = 220 where goodsid = ?", {goods});
    const RowPacket ids =
        acc().query("select saledetailid from ss_saledetail where saleid = ? order by saledetailid", {id});
    const QString sold = QStringLiteral("saledetailid=%1").arg(ids.rows[0][0].toLongLong());
    const QString given = QStringLiteral("saledetailid=%1").arg(ids.rows[1][0].toLongLong());
    const struct {
        const char *what;
        QString set, cond;
        const char *message;
    } changes[] = {
        {"the quantity alone", QStringLiteral("qty=3"), sold, ""},
        {"a crafted list price", QStringLiteral("oldprice=50,disc=1,newprice=50"), sold,
         "产品【空调】的原始单价(50)与客户的价格(220)不符！"},
        {"the gift made a sale", QStringLiteral("qift=0,disc=1,newprice=50"), given,
         "产品【空调】的原始单价(50)与客户的价格(220)不符！"},
        {"the price of now", QStringLiteral("oldprice=220,disc=1,newprice=220"), sold, ""},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.what);
        const QStringList upd{c.set, c.cond, QStringLiteral("saledetailid=0"), c.cond};
        EXPECT_EQ(save(header(2, id, {}, QStringLiteral("remark='改'"), 0, 1, 0), {}, upd).result.value(0),
                  QString::fromUtf8(c.message))
            << log().toStdString();
    }
    EXPECT_DOUBLE_EQ(figure("select qty from ss_saledetail where saledetailid = ?", {ids.rows[0][0]}), 3);
    EXPECT_DOUBLE_EQ(figure("select oldprice from ss_saledetail where saledetailid = ?", {ids.rows[0][0]}), 220);
    EXPECT_EQ(value("select qift from ss_saledetail where saledetailid = ?", {ids.rows[1][0]}).toInt(), 1);

    // On a bill saved before the chooser's prices are taken (the edit forms take them).
    const QStringList lowest{QStringLiteral("oldprice=100,disc=1,newprice=100"), sold, QStringLiteral("saledetailid=0"),
                             sold};
    EXPECT_EQ(save(header(2, id, {}, QStringLiteral("remark='改'"), 0, 1, 0), {}, lowest).status, S_OK_)
        << log().toStdString();
}

// A customer of the price kind "his last price" buys at the list price of his latest
// audited sale of the goods the clerk's list shows, and without one at the goods' sale
// price, as the form prices his new rows.
TEST_P(SaleBills, ARestrictedClerkSellsAtTheCustomersLastPrice)
{
    const qint64 clerk = operatorWith({"0400303", "0400304", "0400307", "2702202"});
    acc().exec("update aa_staff set lowdisc1 = 0.9 where staffid = ?", {clerk});
    actAs(clerk);
    const Answer first = create({}, {Row{}}, 1);
    ASSERT_EQ(first.status, S_OK_) << first.result.value(0).toStdString() << log().toStdString();
    acc().exec("update aa_goods set sprice = 220 where goodsid = ?", {goods});
    acc().exec("update aa_company set sprice = 11 where companyid = ?", {customer});
    const qint64 newcomer =
        acc().insert("insert into aa_company (name, customer, sprice) values ('新客', 1, 11)", {}, "companyid");
    const struct {
        const char *what;
        qint64 customer;
        const char *price;
        const char *message;
    } cases[] = {
        {"his last price", customer, "200", ""},
        {"the sale price of now", customer, "220", "产品【空调】的原始单价(220)与客户的价格(200)不符！"},
        {"no last price: the sale price", newcomer, "220", ""},
        {"no last price: another", newcomer, "200", "产品【空调】的原始单价(200)与客户的价格(220)不符！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = create({.customer = c.customer}, {Row{.oldprice = c.price, .disc = "1", .newprice = c.price}});
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
    }
}

// A lender who was deleted, left or lost his login after he proved himself lends
// nothing to the clerk's save: the clerk's own limit holds (a deleted lender's row gave
// no limit at all), and nothing is written.
TEST_P(SaleBills, ALenderGoneSinceHisApprovalLendsNoDiscount)
{
    const qint64 clerk = operatorWith({"0400403", "0400404", "2702202"});
    acc().exec("update aa_staff set lowdisc2 = 0.9 where staffid = ?", {clerk});
    const Row low{.disc = "0.85", .newprice = "170"};
    for (const char *gone :
         {"delete from aa_staff where staffid = ?", "update aa_staff set useflag = 1 where staffid = ?",
          "update aa_staff set loginflag = 0 where staffid = ?"}) {
        SCOPED_TRACE(gone);
        const qint64 lender = operatorWith({});
        acc().exec("update aa_staff set lowdisc2 = 0.8 where staffid = ?", {lender});
        actAs(clerk);
        approve(lender, false, {}, ApprovalPurpose::LowestDiscount);
        acc().exec(QString::fromLatin1(gone), {lender});
        const qint64 before = value("select count(*) from ss_sale").toLongLong();
        const Answer a = create({.typeflag = 1}, {low}, 0, lender);
        EXPECT_EQ(a.result.value(0), QStringLiteral("折扣低于最低折扣，请重新输入！")) << log().toStdString();
        EXPECT_EQ(value("select count(*) from ss_sale").toLongLong(), before);
    }
}

// A retail sale-out row of goods under a running plan takes the plan's terms: a plan by
// discount gives its own discount, which no operator's limit holds; a plan by unit price
// gives the list price alone, and the discount on it stays the operator's, held to his
// limit as on any row.
TEST_P(SaleBills, APlanByUnitPriceLeavesTheDiscountOnItToTheOperatorsLimit)
{
    setting("promotionplan", 1);
    const qint64 clerk = operatorWith({"0400303", "0400304", "2702202"});
    acc().exec("update aa_staff set lowdisc1 = 0.9 where staffid = ?", {clerk});
    const QDateTime now = fx->clock().now();
    auto plan = [&](int billtype, const char *price, const char *disc) {
        acc().exec("delete from sp_promotionplandetail");
        acc().exec("delete from sp_promotionplan");
        const qint64 id = acc().insert("insert into sp_promotionplan (billcode, billdate, billtype, promotiontype, "
                                       "startdate, enddate, billstate, useflag) values ('FA1', ?, ?, 0, ?, ?, 1, 0)",
                                       {now, billtype, now.addDays(-1), now.addDays(1)}, "promotionplanid");
        acc().exec("insert into sp_promotionplandetail (promotionplanid, goodsid, price, disc) values (?, ?, ?, ?)",
                   {id, goods, QString::fromLatin1(price), QString::fromLatin1(disc)});
    };
    struct Case {
        const char *what;
        int billtype; // 0 by unit price, 1 by discount
        Row row;
        const char *message; // empty: stored with these prices
        double oldprice, disc, newprice;
        const char *planPrice = "150", *planDisc = "0.5";
    } cases[] = {
        {"by unit price, the operator's discount at his limit", 0, Row{}, "", 150, 0.9, 135},
        {"by unit price, the operator's discount below his limit", 0, Row{.disc = "0.5", .newprice = "100"},
         "客户折扣低于最低折扣，请重新输入！", 0, 0, 0},
        {"by discount, the plan's discount below his limit", 1, Row{.disc = "1", .newprice = "200"}, "", 200, 0.5,
         100},
        // The plan's price times the discount is a figure no row holds: refused by the
        // goods' name (it wrapped in 64 bits into a price of nearly nothing).
        {"by discount, a product near 2^64 units", 1, Row{}, "产品【空调】的数量、单价或金额太大！", 0, 0, 0, "150",
         "9223372036854.7758"},
        {"by unit price, a product beyond 10^14", 0, Row{.disc = "1000", .newprice = "180"},
         "产品【空调】的数量、单价或金额太大！", 0, 0, 0, "1000000000000", "0.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        plan(c.billtype, c.planPrice, c.planDisc);
        actAs(clerk);
        const Answer a = create({}, {c.row});
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        if (a.status != S_OK_)
            continue;
        const QVariantList id{a.result[2]};
        EXPECT_DOUBLE_EQ(figure("select oldprice from ss_saledetail where saleid = ?", id), c.oldprice);
        EXPECT_DOUBLE_EQ(figure("select disc from ss_saledetail where saleid = ?", id), c.disc);
        EXPECT_DOUBLE_EQ(figure("select newprice from ss_saledetail where saleid = ?", id), c.newprice);
    }
}

// The limit that binds a restricted operator is his own, or in its place, higher or
// lower, the one an authoriser lent to this very save (an administrator lends his own
// as anyone does). A bill made under an authoriser lends nothing to its later saves: a
// change by a restricted operator holds what it gives (a row it adds or changes, a
// whole-bill discount it changes) to his limit and leaves what it does not touch alone.
TEST_P(SaleBills, LowestDiscountIsTheOperatorsOwnOrTheOneLentToThisSave)
{
    enum class Lender { None, Plain, Administrator };
    // New: a new bill with one row at disc; NewWhole: a new bill whose whole-bill
    // discount is disc. The others change a bill that another restricted operator made
    // under an administrator's limit of 0.7, its row and its whole-bill discount at 0.75:
    // Remark its header alone, Added a row at disc, Discount its row to disc, Qty its row's
    // quantity alone, Whole its whole-bill discount to disc.
    enum class Save { New, NewWhole, Remark, Added, Discount, Qty, Whole };
    using enum Lender;
    using enum Save;
    struct Case {
        const char *what;
        const char *own, *lent; // the operator's and the lender's limit of the bill's kind
        Lender lender;
        Save save;
        const char *disc, *price; // what the save gives, and a row's price at it (list price 200)
        bool accepted;
    } cases[] = {
        {"below his own", "0.9", "", None, New, "0.85", "170", false},
        {"at his own", "0.9", "", None, New, "0.9", "180", true},
        {"a lower limit lent", "0.9", "0.8", Plain, New, "0.85", "170", true},
        {"a higher limit lent takes the place of his own", "0.8", "0.9", Plain, New, "0.85", "170", false},
        {"an administrator lends his own limit", "0.9", "0.8", Administrator, New, "0.85", "170", true},
        {"below the limit an administrator lent", "0.9", "0.8", Administrator, New, "0.75", "150", false},
        {"a whole-bill discount below his own", "0.9", "", None, NewWhole, "0.85", "", false},
        {"a whole-bill discount within a lent limit", "0.9", "0.8", Plain, NewWhole, "0.85", "", true},
        {"later, the header alone", "0.9", "", None, Remark, "", "", true},
        {"later, a row added at his own limit", "0.9", "", None, Added, "0.9", "180", true},
        {"later, a row added below his own limit", "0.9", "", None, Added, "0.85", "170", false},
        {"later, the authorised row changed again", "0.9", "", None, Discount, "0.76", "152", false},
        {"later, the authorised row brought to his own limit", "0.9", "", None, Discount, "0.9", "180", true},
        {"later, the row changed under a limit lent to this save", "0.9", "0.7", Plain, Discount, "0.76", "152", true},
        {"later, a higher limit lent to this save", "0.7", "0.9", Plain, Discount, "0.8", "160", false},
        {"later, the authorised row's quantity alone", "0.9", "", None, Qty, "", "", false},
        {"later, the quantity under an administrator's limit lent to this save", "0.9", "0.7", Administrator, Qty, "",
         "", true},
        {"later, the whole-bill discount changed below his own", "0.9", "", None, Whole, "0.8", "", false},
        {"later, the whole-bill discount changed to his own", "0.9", "", None, Whole, "0.9", "", true},
        {"later, the whole-bill discount changed under a lent limit", "0.9", "0.8", Administrator, Whole, "0.8", "",
         true},
    };
    const QStringList rights{"0400303", "0400403", "0400304", "0400404", "2702202"};
    for (const int typeflag : {0, 1}) {
        const bool retail = typeflag == 0;
        // The other kind's limit is 1, so that a limit read from the wrong column shows.
        auto staffWith = [&](const QStringList &codes, const char *limit, bool administrator) {
            const qint64 staff = operatorWith(codes);
            acc().exec(QStringLiteral("update aa_staff set lowdisc1 = ?, lowdisc2 = ? where staffid = ?"),
                       {retail ? QString::fromLatin1(limit).toDouble() : 1.0,
                        retail ? 1.0 : QString::fromLatin1(limit).toDouble(), staff});
            if (administrator)
                acc().exec("update xt_authority set sysflag = 1 where authorityid in "
                           "(select authorityid from aa_staffauthority where staffid = ?)",
                           {staff});
            return staff;
        };
        auto madeUnderAnAdministrator = [&] {
            const qint64 maker = staffWith(rights, "0.9", false);
            const qint64 boss = staffWith({}, "0.7", true);
            actAs(maker);
            approve(boss, true, {}, ApprovalPurpose::LowestDiscount);
            const Answer a = create({.typeflag = typeflag, .extraColumns = ",disc", .extraValues = ",0.75"},
                                    {Row{.disc = "0.75", .newprice = "150"}}, 0, boss);
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
            return a.result.value(2).toLongLong();
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(retail ? "retail: " : "wholesale: ") + c.what);
            const bool later = c.save != New && c.save != NewWhole;
            const qint64 id = later ? madeUnderAnAdministrator() : 0;
            const qint64 clerk = staffWith(rights, c.own, false);
            const qint64 lender = c.lender == None ? 0 : staffWith({}, c.lent, c.lender == Administrator);
            actAs(clerk);
            if (lender > 0)
                approve(lender, c.lender == Administrator, {}, ApprovalPurpose::LowestDiscount);
            const Row given{.disc = c.disc, .newprice = c.price};
            const QString rowCond =
                QStringLiteral("saledetailid=%1")
                    .arg(value("select min(saledetailid) from ss_saledetail where saleid = ?", {id}).toLongLong());
            auto changed = [&](const QString &set) {
                return QStringList{set, rowCond, QStringLiteral("saledetailid=0"), rowCond};
            };
            Answer a;
            switch (c.save) {
            case New:
                a = create({.typeflag = typeflag}, {given}, 0, lender);
                break;
            case NewWhole:
                a = create(
                    {.typeflag = typeflag, .extraColumns = ",disc", .extraValues = QStringLiteral(",%1").arg(c.disc)},
                    {Row{.disc = "1", .newprice = "200"}}, 0, lender);
                break;
            case Remark:
                a = save(header(2, id, {}, QStringLiteral("remark='改'"), 0, 0, 0, lender));
                break;
            case Added:
                a = save(header(0, id, {}, {}, 1, 0, 0, lender), {row(given)});
                break;
            case Discount:
                a = save(header(0, id, {}, {}, 0, 1, 0, lender), {},
                         changed(QStringLiteral("disc=%1,newprice=%2").arg(c.disc, c.price)));
                break;
            case Qty:
                a = save(header(0, id, {}, {}, 0, 1, 0, lender), {}, changed(QStringLiteral("qty=3")));
                break;
            case Whole:
                a = save(header(2, id, {}, QStringLiteral("disc=%1").arg(c.disc), 0, 0, 0, lender));
                break;
            }
            const bool whole = c.save == NewWhole || c.save == Whole;
            const QString refusal = whole    ? QStringLiteral("整单折扣低于最低折扣，请重新输入！")
                                    : retail ? QStringLiteral("客户折扣低于最低折扣，请重新输入！")
                                             : QStringLiteral("折扣低于最低折扣，请重新输入！");
            EXPECT_EQ(a.result.value(0), c.accepted ? QString() : refusal) << log().toStdString();
            EXPECT_EQ(a.status, c.accepted ? S_OK_ : E_FAIL_);
            if (later && !c.accepted) {
                EXPECT_DOUBLE_EQ(figure("select disc from ss_sale where saleid = ?", {id}), 0.75);
                EXPECT_EQ(value("select count(*) from ss_saledetail where saleid = ?", {id}).toLongLong(), 1);
                EXPECT_DOUBLE_EQ(figure("select disc from ss_saledetail where saleid = ?", {id}), 0.75);
                EXPECT_DOUBLE_EQ(figure("select qty from ss_saledetail where saleid = ?", {id}), 2);
            }
        }
    }

    // The retail form's save repeated after the question for a waiver of the minimum
    // price sends the same lender again: the approval the refused save took is there
    // for it.
    setting("saleoutpricelimit", 1);
    const qint64 clerk = operatorWith(rights);
    acc().exec("update aa_staff set lowdisc1 = 0.9 where staffid = ?", {clerk});
    const qint64 lender = operatorWith({});
    acc().exec("update aa_staff set lowdisc1 = 0.4 where staffid = ?", {lender});
    const qint64 holder = operatorWith({"2702502"});
    actAs(clerk);
    approve(lender, false, {}, ApprovalPurpose::LowestDiscount);
    const Row cheap{.disc = "0.45", .newprice = "90"}; // below the goods' lowprice 100 and the clerk's own limit
    EXPECT_EQ(create({}, {cheap}, 0, lender).result.value(3), QStringLiteral("E_Accredit")) << log().toStdString();
    approve(holder, false, QStringLiteral("2702502"), ApprovalPurpose::BelowMinimumPrice);
    EXPECT_EQ(create({}, {cheap}, 0, lender, holder).status, S_OK_) << log().toStdString();
}

TEST_P(SaleBills, MinimumPricePassesOnlyWithAProvenWaiverOfThatPurpose)
{
    setting("saleoutpricelimit", 1);
    const qint64 holder = operatorWith({"2702502"});
    const qint64 plain = operatorWith({"0400303"});
    const qint64 boss = operatorWith({});
    acc().exec("update xt_authority set sysflag = 1 where authorityid in "
               "(select authorityid from aa_staffauthority where staffid = ?)",
               {boss});
    const Row cheap{.disc = "0.45", .newprice = "90"}; // below the goods' lowprice 100
    const Bill retail{.extraColumns = ",shopid", .extraValues = QStringLiteral(",%1").arg(shop)};
    struct Case {
        const char *what;
        qint64 waiver;
        std::optional<std::pair<bool, ApprovalPurpose>> approval; // administrator, purpose
        const char *message, *accredit;
    } cases[] = {
        {"nobody named", 0, std::nullopt, "产品【空调】的业务单价(90)低于最低售价(100)", "E_Accredit"},
        {"an administrator", boss, std::pair{true, ApprovalPurpose::BelowMinimumPrice}, "", ""},
        {"a holder of 2702502", holder, std::pair{false, ApprovalPurpose::BelowMinimumPrice}, "", ""},
        {"neither", plain, std::pair{false, ApprovalPurpose::BelowMinimumPrice}, "请确认授权人的可操作权限！", ""},
        {"another purpose's approval", holder, std::pair{false, ApprovalPurpose::LowestDiscount},
         "请确认授权人的可操作权限！", ""},
        {"no approval at all", holder, std::nullopt, "请确认授权人的可操作权限！", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.approval)
            approve(c.waiver, c.approval->first, c.waiver == holder ? QStringLiteral("2702502") : QString(),
                    c.approval->second);
        const Answer a = create(retail, {cheap}, 0, 0, c.waiver);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(a.result.value(3), QString::fromUtf8(c.accredit));
        if (a.status == S_OK_)
            EXPECT_EQ(value("select count(*) from xt_oplog where billid = ? and opid = ? and opcontent = '低于最低售价授权销售'", {a.result[2], c.waiver})
                          .toLongLong(),
                      1)
                << "the waiver is logged under its authoriser";
    }
    // A save refused for another reason leaves the approval as it was, for the save
    // repeated once the clerk has mended the bill.
    setting("saleshop", 1);
    approve(holder, false, QStringLiteral("2702502"), ApprovalPurpose::BelowMinimumPrice);
    EXPECT_EQ(create({}, {cheap}, 0, 0, holder).result.value(0), QStringLiteral("购买商场不能为空，请重新选择！"));
    EXPECT_EQ(create(retail, {cheap}, 0, 0, holder).status, S_OK_) << log().toStdString();
    setting("saleshop", 0);
    // One approval serves one request.
    approve(holder, false, QStringLiteral("2702502"), ApprovalPurpose::BelowMinimumPrice);
    EXPECT_EQ(create(retail, {cheap}, 0, 0, holder).status, S_OK_) << log().toStdString();
    EXPECT_EQ(create(retail, {cheap}, 0, 0, holder).result.value(0), QStringLiteral("请确认授权人的可操作权限！"));
    // A gift row and a return are not held to the minimum price.
    EXPECT_EQ(create(retail, {Row{.disc = "0", .newprice = "0", .gift = 1}}).status, S_OK_) << log().toStdString();
    // ... but a gift row still sold at a price is a sale at that price.
    const Answer soldGift = create(retail, {Row{.disc = "0.45", .newprice = "90", .gift = 1}});
    EXPECT_EQ(soldGift.result.value(0), QStringLiteral("产品【空调】的业务单价(90)低于最低售价(100)"));
    EXPECT_EQ(soldGift.result.value(3), QStringLiteral("E_Accredit"));
    Bill back = retail;
    back.billtype = 1;
    EXPECT_EQ(create(back, {cheap}).status, S_OK_) << log().toStdString();

    // Rows added to a saved bill are checked, however many come together; the rows it
    // held before are not asked again.
    approve(holder, false, QStringLiteral("2702502"), ApprovalPurpose::BelowMinimumPrice);
    const Answer waived = create(retail, {cheap, Row{}}, 0, 0, holder);
    ASSERT_EQ(waived.status, S_OK_) << log().toStdString();
    const qint64 id = waived.result[2].toLongLong();
    auto add = [&](const QList<Row> &rows) {
        QStringList ins;
        for (const Row &r : rows)
            ins << row(r);
        return save(header(0, id, {}, {}, int(rows.size()), 0, 0), ins);
    };
    EXPECT_EQ(add({Row{}, Row{}, Row{}}).status, S_OK_) << log().toStdString();
    const Answer asked = add({Row{}, Row{}, cheap, Row{}});
    EXPECT_EQ(asked.result.value(0), QStringLiteral("产品【空调】的业务单价(90)低于最低售价(100)"));
    EXPECT_EQ(asked.result.value(3), QStringLiteral("E_Accredit"));
    EXPECT_EQ(value("select count(*) from ss_saledetail where saleid = ?", {id}).toLongLong(), 5);
}

// A row may be saved without its store while the delivery is to name it; a row taken
// at the counter leaves the store at the audit, which refuses it without one and
// posts nothing. A delivered row needs none.
TEST_P(SaleBills, TheAuditRefusesARowTakenAtTheCounterWithoutItsStore)
{
    const Answer a = create({.typeflag = 1}, {Row{.deliver = 1}, Row{.storeText = "null"}});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    const qint64 id = a.result[2].toLongLong();
    const Answer refused = audit(id);
    EXPECT_EQ(refused.result.value(0), QStringLiteral("产品【空调】的仓库不能为空！")) << log().toStdString();
    EXPECT_EQ(value("select billstate from ss_sale where saleid = ?", {id}).toInt(), 0);
    EXPECT_EQ(value("select count(*) from ac_counteract where referbillid = ? and chargetype = 4", {id}).toLongLong(),
              0);
    EXPECT_DOUBLE_EQ(figure("select coalesce(ar, 0) from aa_company where companyid = ?", {customer}), 0);
    EXPECT_EQ(value("select count(*) from st_inout where referbillid = ? and referbilltype = 3", {id}).toLongLong(), 0);
    const Answer delivered = create({.typeflag = 1}, {Row{.deliver = 1, .storeText = "null"}}, 1);
    EXPECT_EQ(delivered.status, S_OK_) << delivered.result.value(0).toStdString() << log().toStdString();
}

TEST_P(SaleBills, AuditPostsItemMoneyStockAndCommissionsAndTheUnauditTakesThemBack)
{
    const qint64 maker = value("select staffid from aa_staff order by staffid").toLongLong();
    const qint64 salesman = salesmanWith({});
    acc().exec("update aa_staff set ssformula = '<业务总额>*0.01' where staffid = ?", {salesman});
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 10, 60)", {goods, store});
    acc().exec("update aa_goods set goodstock = 10 where goodsid = ?", {goods});
    const Answer a = create({.typeflag = 1,
                             .extraColumns = ",payamount,chargetypeid,chargedate,salesmanid",
                             .extraValues = QStringLiteral(",100,%1,'2026-06-01',%2").arg(cash).arg(salesman)},
                            {Row{}, Row{.qty = "1", .disc = "1", .newprice = "200", .deliver = 1}}, 1);
    ASSERT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
    const qint64 id = a.result[2].toLongLong();
    (void)maker;
    EXPECT_EQ(value("select billstate from ss_sale where saleid = ?", {id}).toInt(), 1);
    // Receivable 4 (wholesale sale-out) on the customer: 421.2 + 234 due, 100 paid at source.
    EXPECT_DOUBLE_EQ(figure("select totalamount from ac_counteract where billtype = 0 and chargetype = 4 and "
                            "referbillid = ?",
                            {id}),
                     655.2);
    EXPECT_DOUBLE_EQ(figure("select payamount from ac_counteract where chargetype = 4 and referbillid = ?", {id}), 100);
    EXPECT_DOUBLE_EQ(figure("select ar from aa_company where companyid = ?", {customer}), 555.2);
    EXPECT_DOUBLE_EQ(figure("select amount from aa_chargeaccount where chargeaccountid = ?", {account}), 100);
    // One open generated stock bill of the row without delivery; a commission line.
    const qint64 inout = value("select inoutid from st_inout where referbilltype = 3 and referbillid = ?", {id}).toLongLong();
    ASSERT_GT(inout, 0);
    EXPECT_EQ(value("select count(*) from st_inoutdetail where inoutid = ?", {inout}).toLongLong(), 1);
    EXPECT_EQ(value("select billtype from st_inout where inoutid = ?", {inout}).toInt(), 1);
    EXPECT_DOUBLE_EQ(figure("select amount from aa_dispatchdetail where referbilltype = 0 and referbillid = ? and "
                            "staffid = ? and autoflag = 1",
                            {id, salesman}),
                     6.55);
    // The sale's rows hold their 3 units once, not again by the open stock bill.
    auto reserved = [&] {
        return openlines::perGoods(acc(), openlines::Kind::Reserved, {goods}, store).value(goods).toDouble();
    };
    EXPECT_DOUBLE_EQ(reserved(), 3);

    // The storekeeper's audit moves the stock and raises the row's counter; the sale
    // then stays audited.
    const Answer stock = save({"2", "0", "0", QString::number(inout), "inoutid", "", "", "0", "0", "0", "57", "1", ""});
    ASSERT_EQ(stock.status, S_OK_) << stock.result.join(' ').toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, store}), 8);
    EXPECT_DOUBLE_EQ(figure("select outinqty from ss_saledetail where saleid = ? and deliver = 0", {id}), 2);
    EXPECT_DOUBLE_EQ(reserved(), 1) << "the delivered row's unit has not left yet";
    EXPECT_EQ(unaudit(id).result.value(0).contains(QStringLiteral("已审核")), true);
    EXPECT_EQ(value("select billstate from ss_sale where saleid = ?", {id}).toInt(), 1);

    // Back to the open stock bill: the un-audit is refused while a row is quoted or a
    // delivered row has moved, else it takes everything back.
    ASSERT_EQ(simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(inout), "57"}).status, S_OK_) << log().toStdString();
    acc().exec("update ss_saledetail set referqty = 1 where saleid = ? and deliver = 0", {id});
    EXPECT_EQ(unaudit(id).result.value(0), QStringLiteral("该单据已被其它单据引用，不能反审核！"));
    acc().exec("update ss_saledetail set referqty = 0 where saleid = ?", {id});
    acc().exec("update ss_saledetail set outinqty = 1 where saleid = ? and deliver = 1", {id});
    EXPECT_EQ(unaudit(id).result.value(0), QStringLiteral("该单据的送货明细已出入库，不能反审核！"));
    acc().exec("update ss_saledetail set outinqty = 0 where saleid = ? and deliver = 1", {id});
    // A live installation order registered from a row holds the audit; a cancelled one
    // does not.
    const qint64 row = value("select saledetailid from ss_saledetail where saleid = ? and deliver = 0", {id}).toLongLong();
    const qint64 install = acc().insert("insert into is_install (billcode, billstate, customerid, referbilltype, "
                                        "referbillid) values ('AZ1', 1, ?, 1, ?)",
                                        {customer, row}, "installid");
    EXPECT_EQ(unaudit(id).result.value(0), QStringLiteral("该单据已被安装单引用，不能反审核！"));
    acc().exec("update is_install set billstate = 20 where installid = ?", {install});
    const Answer back = unaudit(id);
    ASSERT_EQ(back.status, S_OK_) << back.result.join(' ').toStdString() << log().toStdString();
    EXPECT_EQ(value("select billstate from ss_sale where saleid = ?", {id}).toInt(), 0);
    EXPECT_EQ(value("select count(*) from ac_counteract where referbillid = ? and chargetype = 4", {id}).toLongLong(), 0);
    EXPECT_DOUBLE_EQ(figure("select ar from aa_company where companyid = ?", {customer}), 0);
    EXPECT_DOUBLE_EQ(figure("select amount from aa_chargeaccount where chargeaccountid = ?", {account}), 0);
    EXPECT_EQ(value("select count(*) from st_inout where referbillid = ? and referbilltype = 3", {id}).toLongLong(), 0);
    EXPECT_EQ(value("select count(*) from aa_dispatchdetail where referbilltype = 0 and referbillid = ?", {id}).toLongLong(),
              0);
    // An open bill is deleted with its rows.
    ASSERT_EQ(remove(id).status, S_OK_) << log().toStdString();
    EXPECT_EQ(value("select count(*) from ss_saledetail where saleid = ?", {id}).toLongLong(), 0);
}

// A sale's item is its maker's: under 2700202 the salesman who made the sale finds its
// receivable in the item lists (the picker and the due list) with himself as its maker,
// whoever audited it, and the cashier who audited it does not, once he too is kept to his
// own business. A new audit by the cashier after an un-audit keeps it so.
TEST_P(SaleBills, ASalesItemIsItsMakersWhoeverAuditsIt)
{
    const qint64 clerk = salesmanWith({"0400303", "0400304", "2700202"}, QStringLiteral("销售甲"));
    const qint64 cashier = operatorWith({"0400307", "0400507", "0400508"}, QStringLiteral("收银乙"));
    actAs(clerk);
    const Answer made =
        create({.extraColumns = ",salesmanid", .extraValues = QStringLiteral(",%1").arg(clerk)}, {Row{}});
    ASSERT_EQ(made.status, S_OK_) << made.result.join(' ').toStdString() << log().toStdString();
    const qint64 id = made.result[2].toLongLong();
    ASSERT_EQ(value("select opid from ss_sale where saleid = ?", {id}).toLongLong(), clerk);
    const QString item = QStringLiteral(" a.referbillid=%1 and a.chargetype=3").arg(id);
    auto listed = [&](qint64 who, int query) {
        actAs(who);
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(query), "1", item}), QVariant()}, 1);
        EXPECT_EQ(a.status, S_OK_) << log().toStdString();
        QStringList makers;
        const RowPacket &rows = fx->session().queryClt;
        for (const auto &r : rows.rows)
            makers << r.value(rows.fieldIndex("by_op")).toString();
        return makers;
    };
    // The cashier's own group, which the lists read at each call.
    const QVariant group = value("select authorityid from aa_staffauthority where staffid = ?", {cashier});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first audit" : "audited again");
        acc().exec("delete from xt_authoritydetail where authorityid = ? and tablecode = '2700202'", {group});
        actAs(cashier);
        const Answer audited = audit(id);
        ASSERT_EQ(audited.status, S_OK_) << audited.result.join(' ').toStdString() << log().toStdString();
        EXPECT_EQ(value("select opid from ac_counteract where chargetype = 3 and referbillid = ?", {id}).toLongLong(),
                  clerk);
        acc().exec("insert into xt_authoritydetail (authorityid, tablecode) values (?, '2700202')", {group});
        for (int query : {58, 151}) {
            SCOPED_TRACE(query);
            EXPECT_EQ(listed(clerk, query), QStringList{QStringLiteral("销售甲")});
            EXPECT_EQ(listed(cashier, query), QStringList());
        }
        acc().exec("delete from xt_authoritydetail where authorityid = ? and tablecode = '2700202'", {group});
        actAs(1, true);
        const Answer back = unaudit(id);
        ASSERT_EQ(back.status, S_OK_) << back.result.join(' ').toStdString() << log().toStdString();
    }
}

// Without installrefersale an installation order counts the machines of its sale row that
// left the store: the stock keeper's un-audit of the sale's generated bill, which would
// bring them back, is refused while a live order counts them.
TEST_P(SaleBills, TheGeneratedBillStaysAuditedWhileItsMachinesAreInstalled)
{
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 10, 60)", {goods, store});
    acc().exec("update aa_goods set goodstock = 10, goodsflag = 1 where goodsid = ?", {goods});
    const Answer a = create({}, {Row{.extraColumns = ",install", .extraValues = ",1"}}, 1);
    ASSERT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
    const qint64 id = a.result[2].toLongLong();
    const qint64 row = value("select saledetailid from ss_saledetail where saleid = ?", {id}).toLongLong();
    const qint64 inout =
        value("select inoutid from st_inout where referbilltype = 2 and referbillid = ?", {id}).toLongLong();
    auto auditStock = [&] {
        return save({"2", "0", "0", QString::number(inout), "inoutid", "", "", "0", "0", "0", "57", "1", ""});
    };
    auto unauditStock = [&] { return simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(inout), "57"}); };
    ASSERT_EQ(auditStock().status, S_OK_) << log().toStdString();
    ASSERT_DOUBLE_EQ(figure("select outinqty from ss_saledetail where saledetailid = ?", {row}), 2);
    const Answer registered =
        call(ISRP_CreateBill, {texts({"0", "1", "1"}), texts({"customerid,billtype,referbilltype,referbillid"}),
                               texts({QStringLiteral("%1,1,1,%2").arg(customer).arg(row)}), QVariant()});
    ASSERT_EQ(registered.status, S_OK_) << registered.result.join(' ').toStdString() << log().toStdString();

    const Answer refused = unauditStock();
    EXPECT_NE(refused.status, S_OK_);
    EXPECT_EQ(refused.result.value(0),
              QStringLiteral("销售单【%1】出库的机器已登记安装单，不能反审核！")
                  .arg(value("select billcode from ss_sale where saleid = ?", {id}).toString()));
    EXPECT_EQ(value("select billstate from st_inout where inoutid = ?", {inout}).toInt(), 1);
    EXPECT_DOUBLE_EQ(figure("select outinqty from ss_saledetail where saledetailid = ?", {row}), 2);
    EXPECT_DOUBLE_EQ(figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, store}), 8);

    // Orders counting the sold quantity do not rest on the machines having left.
    setting("installrefersale", 1);
    ASSERT_EQ(unauditStock().status, S_OK_) << log().toStdString();
    ASSERT_EQ(auditStock().status, S_OK_) << log().toStdString();
    // Nor does a cancelled order.
    setting("installrefersale", 0);
    acc().exec("update is_install set billstate = 20");
    const Answer back = unauditStock();
    EXPECT_EQ(back.status, S_OK_) << back.result.join(' ').toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select outinqty from ss_saledetail where saledetailid = ?", {row}), 0);
}

// The audit in the same call as the save works from what the save counted; alone it
// reads the stored rows. Both give the same generated stock bill (rows without
// delivery, returned goods at the cost price the last save took), commission lines and
// open item, also when the goods' cost changed after the bill was first saved.
TEST_P(SaleBills, AnAuditInTheSavesCallPostsWhatAnAuditAloneDoes)
{
    const qint64 salesman = salesmanWith({});
    acc().exec("update aa_staff set ssformula = '<业务毛利>*0.1+<产品明细>' where staffid = ?", {salesman});
    const qint64 heater = acc().insert("insert into aa_goods (tablecode, name, costprice, dispatchflag, dispatchamount) "
                                       "values ('R1', '热水器', 45, 1, 5)",
                                       {}, "goodsid");
    const Bill bill{.typeflag = 0, .billtype = 1, .extraColumns = ",shopid,salesmanid",
                    .extraValues = QStringLiteral(",%1,%2").arg(shop).arg(salesman)};
    const QList<Row> rows{Row{}, Row{.qty = "3", .goods = heater}, Row{.deliver = 1}};
    struct Posted {
        QStringList stock, commissions;
        double total = 0;
        QString referCode; // the generated stock bill's code of its sale
    };
    auto posted = [&](qint64 id) {
        Posted p;
        p.referCode = value("select referbillcode from st_inout where referbilltype = 22 and referbillid = ?", {id}).toString();
        for (const auto &r : acc().query("select d.goodsid, d.storeid, d.qty, d.price, d.goodsamount from st_inoutdetail d "
                                         "join st_inout h on h.inoutid = d.inoutid where h.referbilltype = 22 and "
                                         "h.referbillid = ? order by d.inoutdetailid",
                                         {id})
                                  .rows)
            p.stock << QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(r[0].toLongLong() == goods ? "K1" : "R1")
                           .arg(r[1].toLongLong() == store)
                           .arg(r[2].toDouble())
                           .arg(r[3].toDouble())
                           .arg(r[4].toDouble());
        for (const auto &r : acc().query("select staffid, amount from aa_dispatchdetail where referbilltype = 0 and "
                                         "referbillid = ? and autoflag = 1 order by staffid",
                                         {id})
                                  .rows)
            p.commissions << QStringLiteral("%1 %2").arg(r[0].toLongLong() == salesman).arg(r[1].toDouble());
        p.total = figure("select totalamount from ac_counteract where chargetype = 23 and referbillid = ?", {id});
        return p;
    };
    // Due 421.2 + 631.8 + 421.2; cost 2 × 60 + 3 × 45 + 2 × 60; 3 × 5 by the heater's own rate.
    const QStringList stock{"K1 1 2 60 120", "R1 1 3 45 135"};
    const QStringList commissions{"1 124.92"};

    const Answer together = create(bill, rows, 1);
    ASSERT_EQ(together.status, S_OK_) << together.result.join(' ').toStdString() << log().toStdString();
    const Posted a = posted(together.result[2].toLongLong());
    EXPECT_EQ(a.referCode, together.result[1]);
    EXPECT_EQ(a.stock, stock);
    EXPECT_EQ(a.commissions, commissions);
    EXPECT_DOUBLE_EQ(a.total, 1474.2);

    const Answer first = create(bill, rows);
    ASSERT_EQ(first.status, S_OK_) << first.result.join(' ').toStdString() << log().toStdString();
    const qint64 alone = first.result[2].toLongLong();
    ASSERT_EQ(audit(alone).status, S_OK_) << log().toStdString();
    const Posted b = posted(alone);
    EXPECT_EQ(b.referCode, first.result[1]);
    EXPECT_EQ(b.stock, stock);
    EXPECT_EQ(b.commissions, commissions);
    EXPECT_DOUBLE_EQ(b.total, 1474.2);

    acc().exec("update aa_goods set costprice = 30 where goodsid = ?", {heater});
    const Answer open = create(bill, rows);
    ASSERT_EQ(open.status, S_OK_) << open.result.join(' ').toStdString() << log().toStdString();
    const qint64 changed = open.result[2].toLongLong();
    acc().exec("update aa_goods set costprice = 45 where goodsid = ?", {heater});
    const Answer later = save(header(2, changed, {}, QStringLiteral("remark='x'"), 0, 0, 1));
    ASSERT_EQ(later.status, S_OK_) << later.result.join(' ').toStdString() << log().toStdString();
    const Posted c = posted(changed);
    EXPECT_EQ(c.referCode, open.result[1]);
    EXPECT_EQ(c.stock, stock);
    EXPECT_EQ(c.commissions, commissions);
    EXPECT_DOUBLE_EQ(c.total, 1474.2);
}

TEST_P(SaleBills, AnAuditAloneTakesTheGoodsTermsOfTheAuditAsASaveAndAuditTogetherDo)
{
    const qint64 salesman = salesmanWith({});
    acc().exec("update aa_staff set ssformula = '<业务总额>*0.1' where staffid = ?", {salesman});
    // The rows, the open item and the commissions of a bill.
    auto posted = [&](qint64 id) {
        QStringList out;
        for (const auto &r : acc().query("select amount, taxamount, goodsamount, subsidy, rebatesamount from "
                                         "ss_saledetail where saleid = ? order by saledetailid",
                                         {id})
                                  .rows)
            out << QStringLiteral("row %1 %2 %3 %4 %5")
                       .arg(r[0].toDouble())
                       .arg(r[1].toDouble())
                       .arg(r[2].toDouble())
                       .arg(r[3].toDouble())
                       .arg(r[4].toDouble());
        out << QStringLiteral("item %1").arg(
            figure("select totalamount from ac_counteract where chargetype in (3, 4) and referbillid = ?", {id}));
        for (const auto &r : acc().query("select staffid, amount from aa_dispatchdetail where referbilltype = 0 and "
                                         "referbillid = ? and autoflag = 1 order by staffid",
                                         {id})
                                  .rows)
            out << QStringLiteral("commission %1 %2").arg(r[0].toLongLong() == salesman).arg(r[1].toDouble());
        return out;
    };
    struct Case {
        const char *what;
        Bill bill;
        const char *terms; // the goods' terms changed between the save and the audit
        QStringList expected;
    } cases[] = {
        // 2 × 180 = 360, tax 61.2, total 421.2; subsidy min(2 × 20, 421.2 × 13 %); due 421.2 - 40.
        {"retail rural sale, the subsidy's cap lowered",
         {.saletype = 1, .extraColumns = ",shopid,salesmanid", .extraValues = QStringLiteral(",%1,%2").arg(shop).arg(salesman)},
         "highsubsidy = 20",
         {"row 360 61.2 421.2 40 0", "row 180 30.6 210.6 20 0", "item 571.8", "commission 1 57.18"}},
        // A rebate of 7 a unit now; the amount due keeps the rebate.
        {"wholesale sale, a rebate per unit set",
         {.typeflag = 1, .extraColumns = ",salesmanid", .extraValues = QStringLiteral(",%1").arg(salesman)},
         "srebatesflag = 1, srebatesamount = 7",
         {"row 360 61.2 421.2 0 14", "row 180 30.6 210.6 0 7", "item 631.8", "commission 1 63.18"}},
    };
    const QList<Row> rows{Row{}, Row{.qty = "1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        acc().exec("update aa_goods set highsubsidy = 100, srebatesflag = 0, srebatesamount = 0 where goodsid = ?", {goods});
        const Answer open = create(c.bill, rows);
        ASSERT_EQ(open.status, S_OK_) << open.result.join(' ').toStdString() << log().toStdString();
        const qint64 alone = open.result[2].toLongLong();
        acc().exec(QStringLiteral("update aa_goods set %1 where goodsid = ?").arg(QString::fromLatin1(c.terms)), {goods});
        ASSERT_EQ(audit(alone).status, S_OK_) << log().toStdString();
        EXPECT_EQ(posted(alone), c.expected);

        const Answer together = create(c.bill, rows, 1);
        ASSERT_EQ(together.status, S_OK_) << together.result.join(' ').toStdString() << log().toStdString();
        EXPECT_EQ(posted(together.result[2].toLongLong()), c.expected);
    }
}

// A salesman's commission is his formula's result rounded once, half up at the third
// place of all the places it has; a result no stored figure holds refuses the audit with
// the member's formula and the bill named, one error-log line and nothing written (the
// bill saved and audited in one call is not saved either).
TEST_P(SaleBills, TheAuditsCommissionIsRoundedOnceAndAFigureBeyondTheColumnRefusesTheAudit)
{
    const qint64 salesman = salesmanWith({});
    acc().exec("update aa_staff set name = '销售丙' where staffid = ?", {salesman});
    const struct {
        const char *formula;
        double amount; // 0: no line
        bool refused = false;
    } cases[] = {
        {"<业务员>*5.00499", 5},
        {"<业务员>*2.675", 2.68},
        {"<业务员>*1000.9999*0.005", 5},       // 5.0049995: no half cent
        {"<业务总额>*1000000000000", 0, true}, // beyond 10^14
        {"<业务员>*(-100000000000000)", 0, true},
        {"<业务员>*99999999999999.99", 99999999999999.99},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula);
        acc().exec("update aa_staff set ssformula = ? where staffid = ?", {QString::fromUtf8(c.formula), salesman});
        const qint64 bills = value("select count(*) from ss_sale").toLongLong();
        const qint64 lines = value("select count(*) from aa_dispatchdetail").toLongLong();
        const int logged = logLines();
        const Answer a =
            create({.extraColumns = ",salesmanid", .extraValues = QStringLiteral(",%1").arg(salesman)}, {Row{}}, 1);
        if (c.refused) {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_TRUE(a.result.value(0).startsWith(QStringLiteral("员工【销售丙】的销售提成公式在销售单【")))
                << a.result.value(0).toStdString();
            EXPECT_TRUE(a.result.value(0).endsWith(QStringLiteral("】上的结果超出金额范围，请修改提成公式！")));
            EXPECT_EQ(logLines(), logged + 1) << log().toStdString();
            EXPECT_EQ(value("select count(*) from ss_sale").toLongLong(), bills);
            EXPECT_EQ(value("select count(*) from aa_dispatchdetail").toLongLong(), lines);
            // Saved open, the bill's audit alone is refused the same way and leaves it open.
            const Answer saved =
                create({.extraColumns = ",salesmanid", .extraValues = QStringLiteral(",%1").arg(salesman)}, {Row{}});
            ASSERT_EQ(saved.status, S_OK_) << saved.result.join(' ').toStdString();
            const qint64 id = saved.result[2].toLongLong();
            const QString code = value("select billcode from ss_sale where saleid = ?", {id}).toString();
            const Answer passed = audit(id);
            EXPECT_EQ(passed.status, E_FAIL_);
            EXPECT_EQ(passed.result.value(0),
                      QStringLiteral("员工【销售丙】的销售提成公式在销售单【%1】上的结果超出金额范围，请修改提成公式！")
                          .arg(code));
            EXPECT_EQ(value("select billstate from ss_sale where saleid = ?", {id}).toInt(), 0);
            EXPECT_EQ(value("select count(*) from ac_counteract where referbillid = ?", {id}).toLongLong(), 0);
            EXPECT_EQ(value("select count(*) from aa_dispatchdetail where referbillid = ?", {id}).toLongLong(), 0);
            EXPECT_EQ(logLines(), logged + 2) << log().toStdString();
            continue;
        }
        ASSERT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
        const qint64 id = a.result[2].toLongLong();
        EXPECT_EQ(value("select billstate from ss_sale where saleid = ?", {id}).toInt(), 1);
        EXPECT_EQ(figure("select coalesce(sum(amount), 0) from aa_dispatchdetail where referbilltype = 0 and "
                         "referbillid = ? and staffid = ? and autoflag = 1",
                         {id, salesman}),
                  c.amount);
        EXPECT_EQ(logLines(), logged);
    }
}

TEST_P(SaleBills, EverySaveOfAnOpenBillGivesItsRowsTheirGoodsCostPrice)
{
    const qint64 twin = acc().insert("insert into aa_goods (tablecode, name, costprice) values ('K2', '空调二', 60)", {},
                                     "goodsid");
    const qint64 heater = acc().insert("insert into aa_goods (tablecode, name, costprice) values ('R1', '热水器', 45.5)",
                                       {}, "goodsid");
    struct Case {
        const char *what;
        QList<qint64> goods;
    } cases[] = {
        {"one goods", {goods, goods}},
        {"two goods of one cost", {goods, twin}},
        {"two goods of two costs", {goods, heater, goods}},
    };
    auto costs = [&](qint64 id) {
        QList<double> out;
        for (const auto &r : acc().query("select costprice from ss_saledetail where saleid = ? order by saledetailid", {id}).rows)
            out << r[0].toDouble();
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QMap<qint64, double> cost{{goods, 60}, {twin, 60}, {heater, 45.5}};
        for (auto it = cost.cbegin(); it != cost.cend(); ++it)
            acc().exec("update aa_goods set costprice = ? where goodsid = ?", {it.value(), it.key()});
        QList<Row> rows;
        QList<double> expected;
        for (qint64 g : c.goods) {
            rows << Row{.goods = g};
            expected << cost.value(g);
        }
        const Answer a = create({.typeflag = 1}, rows);
        ASSERT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
        const qint64 id = a.result[2].toLongLong();
        EXPECT_EQ(costs(id), expected);

        // A later save of the open bill takes the goods' costs of then.
        cost = {{goods, 61.25}, {twin, 61.25}, {heater, 45}};
        for (auto it = cost.cbegin(); it != cost.cend(); ++it)
            acc().exec("update aa_goods set costprice = ? where goodsid = ?", {it.value(), it.key()});
        expected.clear();
        for (qint64 g : c.goods)
            expected << cost.value(g);
        ASSERT_EQ(save(header(2, id, {}, QStringLiteral("remark='改'"), 0, 0, 0)).status, S_OK_) << log().toStdString();
        EXPECT_EQ(costs(id), expected);
    }
}

// Every new row of a save holds what the end of the save gives a row: its goods' cost
// price as the goods hold it (the same value, and on SQLite the same storage), however the client wrote the goods and whatever rows the bill
// holds beside it; the next save takes the goods' costs of then, for a new row and for a
// row whose goods it changes. A row procedure run alone leaves the cost to its bill's save.
TEST_P(SaleBills, NewRowsHoldTheirGoodsCostPriceAsTheGoodsHoldIt)
{
    auto goodsAt = [&](const char *code, const char *cost) {
        return acc().insert(QStringLiteral("insert into aa_goods (tablecode, name, costprice) values ('%1', '%1', %2)")
                                .arg(QString::fromLatin1(code), QString::fromLatin1(cost)),
                            {}, "goodsid");
    };
    const qint64 zero = goodsAt("Z", "0"), whole = goodsAt("W", "60"),
                 half = goodsAt("H", "45.5"), fine = goodsAt("F", "12.3456"),
                 large = goodsAt("L", "98765432109876.5432");
    const bool sqlite = GetParam() == db::Backend::SQLite;
    // The rows of the bill whose cost price is not what their goods hold.
    auto astray = [&](qint64 id) {
        return value(QStringLiteral("select count(*) from ss_saledetail d left join aa_goods g on g.goodsid = d.goodsid "
                                    "where d.saleid = ? and not (d.costprice = coalesce(g.costprice, 0)%1)")
                         .arg(sqlite ? QStringLiteral(" and typeof(d.costprice) = typeof(coalesce(g.costprice, 0))")
                                     : QString()),
                     {id})
            .toLongLong();
    };
    auto rowsOf = [&](qint64 id) { return value("select count(*) from ss_saledetail where saleid = ?", {id}).toLongLong(); };
    auto asText = [](qint64 g) { return QStringLiteral("'%1'").arg(g); };
    auto asDecimal = [](qint64 g) { return QStringLiteral("%1.0").arg(g); };
    struct Case {
        const char *what;
        QList<Row> rows;
    } cases[] = {
        {"goods at zero and at costs",
         {Row{.goods = zero}, Row{.goods = whole}, Row{.goods = half}, Row{.goods = fine},
          Row{.goods = large}, Row{.goods = whole}}},
        {"goods written as a number, a text and a decimal number",
         {Row{.goods = half}, Row{.goodsText = asDecimal(half)}, Row{.goods = half}, Row{.goodsText = asText(whole)},
          Row{.goodsText = asDecimal(large)}, Row{.goods = large}}},
        {"rows with nulls and today's date among their values",
         {Row{.goods = large, .extraColumns = ",remark,salesmanid", .extraValues = ",null,null"},
          Row{.goods = fine, .extraColumns = ",remark,salesmanid", .extraValues = ",getdate(),null"},
          Row{.goods = large}}},
        {"rows that name their cost",
         {Row{.goods = half, .extraColumns = ",costprice", .extraValues = ",1"}, Row{.goods = half},
          Row{.goods = zero, .extraColumns = ",costprice", .extraValues = ",2"}, Row{.goods = zero}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        acc().exec("update aa_goods set costprice = case tablecode when 'Z' then 0 when 'W' then 60 when 'H' then 45.5 "
                   "when 'F' then 12.3456 when 'L' then 98765432109876.5432 else costprice end");
        const Answer a = create({.typeflag = 1}, c.rows);
        ASSERT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
        const qint64 id = a.result[2].toLongLong();
        EXPECT_EQ(rowsOf(id), c.rows.size());
        EXPECT_EQ(astray(id), 0);

        // The next save adds the rows again at the goods' new costs and gives its first
        // row other goods.
        acc().exec("update aa_goods set costprice = costprice + 1.25 where costprice is not null");
        const qint64 first = value("select min(saledetailid) from ss_saledetail where saleid = ?", {id}).toLongLong();
        QStringList ins;
        for (const Row &r : c.rows)
            ins << row(r);
        const QStringList change{QStringLiteral("goodsid=%1").arg(fine), QStringLiteral("saledetailid=%1").arg(first),
                                 QStringLiteral("saledetailid=0"), QStringLiteral("saledetailid=%1").arg(first)};
        const Answer later =
            save(header(2, id, {}, QStringLiteral("remark='改'"), int(c.rows.size()), 1, 0), ins, change);
        ASSERT_EQ(later.status, S_OK_) << later.result.join(' ').toStdString() << log().toStdString();
        EXPECT_EQ(rowsOf(id), 2 * c.rows.size());
        EXPECT_EQ(value("select goodsid from ss_saledetail where saledetailid = ?", {first}).toLongLong(), fine);
        EXPECT_EQ(astray(id), 0);
    }

    // Outside a save the row keeps the column's default until its bill's next save.
    const Answer a = create({.typeflag = 1}, {Row{}});
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    const qint64 id = a.result[2].toLongLong();
    const ProcResult r = addRowAlone(id, row(Row{.goods = half}));
    ASSERT_EQ(r.ret, 0) << r.message.toStdString();
    EXPECT_EQ(astray(id), 1);
    EXPECT_EQ(value("select count(*) from ss_saledetail where saleid = ? and costprice = 0", {id}).toLongLong(), 1);
    ASSERT_EQ(save(header(2, id, {}, QStringLiteral("remark='改'"), 0, 0, 0)).status, S_OK_) << log().toStdString();
    EXPECT_EQ(astray(id), 0);
}

// A row without goods, or of goods that do not exist, is refused, and nothing of its
// bill is stored.
// A sales contract binds its customer: a sale quoting it is made to him.
TEST_P(SaleBills, ASaleQuotingASalesContractIsMadeToItsCustomer)
{
    const qint64 other = acc().insert("insert into aa_company (name, customer) values ('赵六', 1)", {}, "companyid");
    const qint64 contract =
        acc().insert("insert into oa_draftcontract (billcode, customerid, billtype, billstate, startdate, enddate) "
                     "values ('HT1', ?, 0, 1, ?, ?)",
                     {customer, QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDateTime(QDate(2100, 1, 1), QTime(0, 0))},
                     "draftcontractid");
    acc().exec("insert into oa_draftcontractdetail (draftcontractid, goodsid, newprice) values (?, ?, 180)",
               {contract, goods});
    Row quoting;
    quoting.extraColumns = QStringLiteral(",referbilltype,referbillid");
    quoting.extraValues = QStringLiteral(",5,%1").arg(contract);
    Bill toOther;
    toOther.customer = other;
    Answer a = create(toOther, {quoting});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("客户与引用的合同客户不一致，请重新选择！"));
    EXPECT_EQ(value("select count(*) from ss_sale").toLongLong(), 0);
    a = create(Bill(), {quoting});
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
}

// A contract is quoted with the goods it lists: a row of other goods naming it, new or
// changed to them, is refused and nothing of the save stays.
TEST_P(SaleBills, ASaleQuotingASalesContractSellsTheGoodsItLists)
{
    const qint64 fridge = acc().insert("insert into aa_goods (tablecode, name) values ('K2', '冰箱')", {}, "goodsid");
    const qint64 washer = acc().insert("insert into aa_goods (tablecode, name) values ('K3', '洗衣机')", {}, "goodsid");
    const qint64 contract =
        acc().insert("insert into oa_draftcontract (billcode, customerid, billtype, billstate, startdate, enddate) "
                     "values ('HT1', ?, 0, 1, ?, ?)",
                     {customer, QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDateTime(QDate(2100, 1, 1), QTime(0, 0))},
                     "draftcontractid");
    for (const qint64 g : {goods, washer})
        acc().exec("insert into oa_draftcontractdetail (draftcontractid, goodsid, newprice) values (?, ?, 180)",
                   {contract, g});
    // Another contract of the customer that lists the fridge, so that a goods on some
    // contract but not on the one quoted shows.
    const qint64 other =
        acc().insert("insert into oa_draftcontract (billcode, customerid, billtype, billstate, startdate, enddate) "
                     "values ('HT2', ?, 0, 1, ?, ?)",
                     {customer, QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDateTime(QDate(2100, 1, 1), QTime(0, 0))},
                     "draftcontractid");
    acc().exec("insert into oa_draftcontractdetail (draftcontractid, goodsid, newprice) values (?, ?, 180)",
               {other, fridge});
    auto quoting = [&](qint64 g) {
        Row r;
        r.goods = g;
        r.extraColumns = QStringLiteral(",referbilltype,referbillid");
        r.extraValues = QStringLiteral(",5,%1").arg(contract);
        return r;
    };
    struct Case {
        const char *what;
        QList<Row> rows;
        const char *message; // empty: stored
    } cases[] = {
        {"the goods it lists", {quoting(goods), quoting(washer)}, ""},
        {"goods it does not list", {quoting(fridge)}, "产品【冰箱】与引用的单据明细的产品不符！"},
        {"one row of goods it does not list among its own",
         {quoting(goods), quoting(fridge)},
         "产品【冰箱】与引用的单据明细的产品不符！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = value("select count(*) from ss_sale").toLongLong();
        const Answer a = create(Bill(), c.rows);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(a.status, *c.message ? E_FAIL_ : S_OK_);
        EXPECT_EQ(value("select count(*) from ss_sale").toLongLong(), before + (*c.message ? 0 : 1));
    }

    // A saved row quoting the contract keeps goods the contract lists.
    const Answer made = create(Bill(), {quoting(goods)});
    ASSERT_EQ(made.status, S_OK_) << log().toStdString();
    const qint64 id = made.result[2].toLongLong();
    const qint64 rowId = value("select saledetailid from ss_saledetail where saleid = ?", {id}).toLongLong();
    const QString rowCond = QStringLiteral("saledetailid=%1").arg(rowId);
    for (const auto &[to, message] :
         {std::pair{fridge, "产品【冰箱】与引用的单据明细的产品不符！"}, std::pair{washer, ""}}) {
        SCOPED_TRACE(message);
        const Answer a =
            save(header(0, id, {}, {}, 0, 1, 0), {},
                 {QStringLiteral("goodsid=%1").arg(to), rowCond, QStringLiteral("saledetailid=0"), rowCond});
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(message)) << log().toStdString();
        EXPECT_EQ(value("select goodsid from ss_saledetail where saledetailid = ?", {rowId}).toLongLong(),
                  *message ? goods : washer);
    }
}

TEST_P(SaleBills, ARowWithoutGoodsIsRefused)
{
    struct Case {
        const char *what;
        QString goods;
        const char *message;
    } cases[] = {
        {"no goods", QStringLiteral("null"), "保存失败！"},
        {"goods that do not exist", QStringLiteral("987654"), "产品不存在！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = value("select count(*) from ss_sale").toLongLong();
        const Answer a = create({.typeflag = 1}, {Row{}, Row{.goodsText = c.goods}, Row{}});
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(value("select count(*) from ss_sale").toLongLong(), before);
    }
}

TEST_P(SaleBills, HistoryPriceIsTheCustomersLatestAuditedSale)
{
    auto history = [&] {
        const Answer a = call(AA_GetPrice, {texts({"1", "0", "3", "0", QString::number(goods), QString::number(customer),
                                                   "57", ""})},
                              -1);
        EXPECT_EQ(a.status, S_OK_) << log().toStdString();
        return fx->session().queryClt;
    };
    EXPECT_TRUE(history().rows.isEmpty()) << "no sale yet";
    ASSERT_EQ(create({.typeflag = 1}, {Row{}}, 1).status, S_OK_) << log().toStdString();
    ASSERT_EQ(create({.typeflag = 1}, {Row{.oldprice = "250", .disc = "0.8", .newprice = "200"}}).status, S_OK_)
        << "an open bill is no history";
    const RowPacket rows = history();
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows.value(0, "price").toDouble(), 200);
    EXPECT_DOUBLE_EQ(rows.value(0, "disc").toDouble(), 0.9);
}

// The price chooser of the sale rows: the goods' named sale prices above 0, then the
// customer's latest audited sale-out price of the column asked (list or business).
TEST_P(SaleBills, PriceChooserListsTheNamedSalePricesAndTheLatestSale)
{
    acc().exec("update aa_goods set sprice = 300, lowprice = 100, lprice2 = 250 where goodsid = ?", {goods});
    auto choices = [&](int column) {
        const Answer a = call(AA_GetPrice, {texts({"0", "0", "3", QString::number(column), QString::number(goods),
                                                   QString::number(customer), "57", ""})},
                              -1);
        EXPECT_EQ(a.status, S_OK_) << log().toStdString();
        QStringList out;
        const RowPacket &rows = fx->session().queryClt;
        for (int r = 0; r < rows.rows.size(); ++r)
            out << rows.value(r, "name").toString() + "=" + QString::number(rows.value(r, "price").toDouble());
        return out;
    };
    EXPECT_EQ(choices(0), (QStringList{"参考售价=300", "最低售价=100", "批发价2=250"}));
    ASSERT_EQ(create({.typeflag = 1}, {Row{.oldprice = "220", .disc = "0.9", .newprice = "198"}}, 1).status, S_OK_)
        << log().toStdString();
    ASSERT_EQ(create({.typeflag = 1}, {Row{.oldprice = "999", .disc = "1", .newprice = "999"}}).status, S_OK_);
    EXPECT_EQ(choices(0).value(3), "最近历史价=220") << "an open bill is no history";
    EXPECT_EQ(choices(1).value(3), "最近历史价=198");
}

// Inside a bill save the rows are checked when the save is finished; the row
// procedure run by itself checks its row at once.
TEST_P(SaleBills, ARowProcedureRunAloneChecksItsRowAtOnce)
{
    const Answer a = create({.typeflag = 1}, {Row{}});
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    const qint64 id = a.result[2].toLongLong();
    const ProcResult r = addRowAlone(id, row(Row{.qty = "0"}));
    EXPECT_NE(r.ret, 0);
    EXPECT_EQ(r.message, QStringLiteral("产品【空调】的数量必须大于零！"));
}

// Commission lines of a sale bill by hand (DP_EditBill2 kind 0): only an audited bill
// the operator sees, with 0400509; a line of another bill is out of reach.
TEST_P(SaleBills, HandCommissionLinesOfAnAuditedSaleInTheOperatorsScope)
{
    const qint64 staff = acc().insert("insert into aa_staff (tablecode, name) values ('T1', '员工甲')", {}, "staffid");
    const Answer open = create({.typeflag = 1}, {Row{}});
    const Answer done = create({.typeflag = 1}, {Row{}}, 1);
    ASSERT_EQ(open.status, S_OK_) << log().toStdString();
    ASSERT_EQ(done.status, S_OK_) << log().toStdString();
    const qint64 openId = open.result[2].toLongLong(), doneId = done.result[2].toLongLong();
    const qint64 admin = fx->session().operatorId;
    auto lines = [&](qint64 id, const QStringList &ins, const QStringList &upd = {}) {
        return call(DP_EditBill2, {texts({"0", QString::number(id), "57"}),
                                   texts({QString::number(ins.size() / 5), "0"}), texts(ins),
                                   texts({QString::number(upd.size() / 4), "0"}), texts(upd), texts({"0", "0"}),
                                   texts({}), QVariant()});
    };
    const QStringList line{"staffid,amount", QStringLiteral("%1,30").arg(staff), "dispatchdetailid=0", "",
                           "dispatchdetailid"};
    auto handLines = [&] {
        return count("select count(*) from aa_dispatchdetail where referbilltype = 0 and autoflag = 0");
    };
    struct Case {
        const char *why;
        qint64 bill;
        QStringList codes; // empty: the administrator
        QString message;
    };
    const Case cases[] = {
        {"an open bill", openId, {}, QStringLiteral("只有已审核的销售单可以修改提成奖惩！")},
        {"no such bill", doneId + 100, {}, QStringLiteral("该销售单不存在，请刷新后重试！")},
        {"without the right", doneId, {"0400502", "0400507"}, QStringLiteral("您没有修改提成奖惩的权限！")},
        {"another salesman's bill", doneId, {"0400509", "2700202"}, QStringLiteral("您无权操作该销售单！")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        if (c.codes.isEmpty())
            actAs(admin, true);
        else
            actAs(operatorWith(c.codes));
        const Answer a = lines(c.bill, line);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.message);
        EXPECT_EQ(handLines(), 0);
    }
    actAs(operatorWith({"0400509"}));
    const Answer a = lines(doneId, line);
    ASSERT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
    const RowPacket r = acc().query("select referbillid, staffid, amount, billtype from aa_dispatchdetail "
                                    "where referbilltype = 0 and autoflag = 0");
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0][0].toLongLong(), doneId);
    EXPECT_EQ(r.rows[0][1].toLongLong(), staff);
    EXPECT_DOUBLE_EQ(r.rows[0][2].toDouble(), 30);

    // A line of another bill, named in a change of this one, stays as it was: the change
    // reaches no line of this bill, and is refused rather than answered as saved.
    const qint64 foreign = acc().insert("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, "
                                        "amount, autoflag) values (0, 0, ?, ?, 10, 0)",
                                        {openId, staff}, "dispatchdetailid");
    const QString key = QStringLiteral("dispatchdetailid=%1").arg(foreign);
    const Answer foreignChange = lines(doneId, {}, {"amount=999", key, "dispatchdetailid=0", key});
    EXPECT_EQ(foreignChange.status, E_FAIL_);
    EXPECT_EQ(foreignChange.result.value(0), QStringLiteral("明细记录不存在，请刷新后重试！"));
    EXPECT_DOUBLE_EQ(acc().scalar("select amount from aa_dispatchdetail where " + key).toDouble(), 10);
}

// A clerk's correction of a computed commission line of an audited sale stands: the
// bill's un-audit and audit again compute no other line for its member (whose formula
// would give 10), while the other members' lines are computed anew; another salesman put
// on the bill in between takes the corrected line's place, and the audit's message says
// whose corrected line went.
TEST_P(SaleBills, ACorrectedCommissionLineOutlivesTheSalesAuditAgain)
{
    const qint64 first = salesmanWith({}), second = salesmanWith({}), third = salesmanWith({});
    acc().exec("update aa_staff set name = '销售甲', ssformula = '<业务员>*10' where staffid = ?", {first});
    acc().exec("update aa_staff set name = '销售乙', ssformula = '<业务员>*20' where staffid = ?", {second});
    acc().exec("update aa_staff set ssformula = '<业务员>*3' where staffid = ?", {third});
    // The first row is the header salesman's, the second its own salesman's.
    const Answer made =
        create({.extraColumns = ",salesmanid", .extraValues = QStringLiteral(",%1").arg(first)},
               {Row{}, Row{.extraColumns = ",salesmanid", .extraValues = QStringLiteral(",%1").arg(third)}}, 1);
    ASSERT_EQ(made.status, S_OK_) << made.result.join(' ').toStdString() << log().toStdString();
    const qint64 id = made.result[2].toLongLong();
    auto lines = [&] {
        QStringList out;
        for (const auto &r :
             acc()
                 .query("select staffid, amount, autoflag from aa_dispatchdetail where referbilltype = 0 "
                        "and referbillid = ? order by staffid, autoflag",
                        {id})
                 .rows)
            out << QStringLiteral("%1:%2:%3")
                       .arg(r[0].toLongLong() == first    ? QStringLiteral("first")
                            : r[0].toLongLong() == second ? QStringLiteral("second")
                            : r[0].toLongLong() == third  ? QStringLiteral("third")
                                                          : r[0].toString())
                       .arg(r[1].toDouble())
                       .arg(r[2].toInt());
        return out.join(QLatin1Char(' ')).toStdString();
    };
    ASSERT_EQ(lines(), "first:10:1 third:3:1");
    const qint64 line =
        value("select dispatchdetailid from aa_dispatchdetail where referbillid = ? and staffid = ?", {id, first})
            .toLongLong();
    const QString key = QStringLiteral("dispatchdetailid=%1").arg(line);
    const Answer corrected =
        call(DP_EditBill2, {texts({"0", QString::number(id), "57"}), texts({"0", "0"}), texts({}), texts({"1", "0"}),
                            texts({"amount=7", key, "", key}), texts({"0", "0"}), texts({}), QVariant()});
    ASSERT_EQ(corrected.status, S_OK_) << corrected.result.join(' ').toStdString() << log().toStdString();
    EXPECT_EQ(lines(), "first:7:2 third:3:1");

    acc().exec("update aa_staff set ssformula = '<业务员>*4' where staffid = ?", {third});
    ASSERT_EQ(unaudit(id).status, S_OK_) << log().toStdString();
    EXPECT_EQ(lines(), "first:7:2") << "un-audited: the computed lines go, the corrected one stays";
    const Answer again = audit(id);
    ASSERT_EQ(again.status, S_OK_) << again.result.join(' ').toStdString() << log().toStdString();
    EXPECT_EQ(lines(), "first:7:2 third:4:1");
    EXPECT_EQ(again.result.value(0), QString());

    ASSERT_EQ(unaudit(id).status, S_OK_) << log().toStdString();
    ASSERT_EQ(save(header(2, id, {}, QStringLiteral("salesmanid=%1").arg(second), 0, 0, 0)).status, S_OK_)
        << log().toStdString();
    const Answer moved = audit(id);
    ASSERT_EQ(moved.status, S_OK_) << moved.result.join(' ').toStdString() << log().toStdString();
    EXPECT_EQ(lines(), "second:20:1 third:4:1");
    EXPECT_EQ(moved.result.value(0), QStringLiteral("【销售甲】已不在该单中，其修改过的提成已删除！"));
}

// Coupon lines of a sale bill (DP_EditBill2 kind 21): only an unaudited bill the
// operator sees, with 0400502; a line names an existing coupon kind once per bill and
// is bound to the bill; a change or delete reaches only the bill's lines; the lines go
// with their bill.
TEST_P(SaleBills, CouponLinesOfAnUnauditedSaleInTheOperatorsScope)
{
    const qint64 tenner = acc().insert("insert into aa_volumediscount (name, price) values ('十元券', 10)", {},
                                       "volumediscountid");
    const qint64 fifty = acc().insert("insert into aa_volumediscount (name, price) values ('五十元券', 50)", {},
                                      "volumediscountid");
    const Answer open = create({.typeflag = 1}, {Row{}});
    const Answer done = create({.typeflag = 1}, {Row{}}, 1);
    ASSERT_EQ(open.status, S_OK_) << log().toStdString();
    ASSERT_EQ(done.status, S_OK_) << log().toStdString();
    const qint64 openId = open.result[2].toLongLong(), doneId = done.result[2].toLongLong();
    const qint64 admin = fx->session().operatorId;
    auto lines = [&](qint64 id, const QStringList &ins, const QStringList &upd = {}, const QStringList &del = {}) {
        return call(DP_EditBill2, {texts({"21", QString::number(id), "57"}), texts({QString::number(ins.size() / 5)}),
                                   texts(ins), texts({QString::number(upd.size() / 4)}), texts(upd),
                                   texts({QString::number(del.size())}), texts(del), QVariant()});
    };
    auto line = [](qint64 coupon) {
        return QStringList{"volumediscountid", QString::number(coupon), "salevolumeid=0", "", "salevolumeid"};
    };
    auto couponsOf = [&](qint64 sale) {
        QStringList out;
        for (const auto &r : acc().query("select volumediscountid from ss_salevolume where saleid = ? order by 1", {sale}).rows)
            out << r.value(0).toString();
        return out;
    };
    struct Case {
        const char *why;
        qint64 bill;
        QStringList codes; // empty: the administrator
        QStringList ins;
        QString message;
    };
    const Case cases[] = {
        {"an audited bill", doneId, {}, line(tenner), QStringLiteral("只有未审核的销售单可以修改优惠劵！")},
        {"no such bill", doneId + 100, {}, line(tenner), QStringLiteral("该销售单不存在，请刷新后重试！")},
        {"without the right", openId, {"0400509", "0400503"}, line(tenner), QStringLiteral("您没有此项权限，请联系管理员！")},
        {"another salesman's bill", openId, {"0400502", "2700202"}, line(tenner), QStringLiteral("您无权操作该销售单！")},
        {"no such coupon", openId, {}, line(fifty + 100), QStringLiteral("该优惠劵不存在，请重新选择！")},
        {"another column", openId, {}, {"saleid", QString::number(doneId), "salevolumeid=0", "", "salevolumeid"},
         QStringLiteral("优惠劵明细不正确！")},
        {"one coupon twice", openId, {}, line(tenner) + line(tenner), QStringLiteral("该优惠劵已存在，不能重复添加！")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        if (c.codes.isEmpty())
            actAs(admin, true);
        else
            actAs(operatorWith(c.codes));
        const Answer a = lines(c.bill, c.ins);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.message) << log().toStdString();
        EXPECT_EQ(count("select count(*) from ss_salevolume"), 0);
    }
    actAs(operatorWith({"0400502"}));
    const Answer a = lines(openId, line(tenner) + line(fifty));
    ASSERT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
    EXPECT_EQ(couponsOf(openId), (QStringList{QString::number(tenner), QString::number(fifty)}));

    // A line of another bill, named in a change or delete of this one, stays (the change
    // or delete, which reaches no line of this bill, is refused rather than answered as
    // saved).
    const qint64 foreign = acc().insert("insert into ss_salevolume (saleid, volumediscountid) values (?, ?)",
                                        {doneId, tenner}, "salevolumeid");
    const QString key = QStringLiteral("salevolumeid=%1").arg(foreign);
    const Answer foreignChange =
        lines(openId, {}, {"volumediscountid=" + QString::number(fifty), key, "salevolumeid=0", key});
    EXPECT_EQ(foreignChange.status, E_FAIL_);
    EXPECT_EQ(foreignChange.result.value(0), QStringLiteral("明细记录不存在，请刷新后重试！"));
    const Answer foreignDelete = lines(openId, {}, {}, {key});
    EXPECT_EQ(foreignDelete.status, E_FAIL_);
    EXPECT_EQ(foreignDelete.result.value(0), QStringLiteral("明细记录不存在，请刷新后重试！"));
    EXPECT_EQ(couponsOf(doneId), QStringList{QString::number(tenner)});
    // Changing a line to a coupon the bill holds already is refused.
    const qint64 mine = acc().scalar("select salevolumeid from ss_salevolume where saleid = ? and volumediscountid = ?",
                                     {openId, tenner})
                            .toLongLong();
    const QString own = QStringLiteral("salevolumeid=%1").arg(mine);
    // A line changed to a coupon the bill does not hold yet takes it.
    const qint64 hundred =
        acc().insert("insert into aa_volumediscount (name, price) values ('百元券', 100)", {}, "volumediscountid");
    EXPECT_EQ(lines(openId, {}, {"volumediscountid=" + QString::number(hundred), own, "salevolumeid=0", own}).status,
              S_OK_);
    EXPECT_EQ(couponsOf(openId), (QStringList{QString::number(fifty), QString::number(hundred)}));
    EXPECT_EQ(lines(openId, {}, {"volumediscountid=" + QString::number(fifty), own, "salevolumeid=0", own})
                  .result.value(0),
              QStringLiteral("该优惠劵已存在，不能重复添加！"));
    EXPECT_EQ(lines(openId, {}, {}, {own}).status, S_OK_);
    EXPECT_EQ(couponsOf(openId), QStringList{QString::number(fifty)});

    // Deleting the bill takes its lines along.
    actAs(admin, true);
    ASSERT_EQ(remove(openId).status, S_OK_) << log().toStdString();
    EXPECT_EQ(couponsOf(openId), QStringList{});
    EXPECT_EQ(couponsOf(doneId), QStringList{QString::number(tenner)});
}

// Two clerks on one open sale's coupon lines: B removes a coupon line while A's dialog
// still shows it, and A then changes that line to another coupon along with a new line.
// A is told the line is gone and nothing of his save is kept, with no error-log line.
TEST_P(SaleBills, ACouponLineAnotherClerkRemovedIsNotChangedAsIfSaved)
{
    const qint64 tenner =
        acc().insert("insert into aa_volumediscount (name, price) values ('十元券', 10)", {}, "volumediscountid");
    const qint64 fifty =
        acc().insert("insert into aa_volumediscount (name, price) values ('五十元券', 50)", {}, "volumediscountid");
    const qint64 hundred =
        acc().insert("insert into aa_volumediscount (name, price) values ('百元券', 100)", {}, "volumediscountid");
    const Answer open = create({.typeflag = 1}, {Row{}});
    ASSERT_EQ(open.status, S_OK_) << log().toStdString();
    const qint64 sale = open.result[2].toLongLong();
    auto clerkB = fx->newSession();
    clerkB->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
    server::bindOperator(*clerkB, 1, QStringLiteral("管理员"), true, QString());
    auto lines = [&](Session &s, const QStringList &ins, const QStringList &upd, const QStringList &del) {
        return call(s, DP_EditBill2,
                    {texts({"21", QString::number(sale), "57"}), texts({QString::number(ins.size() / 5)}), texts(ins),
                     texts({QString::number(upd.size() / 4)}), texts(upd), texts({QString::number(del.size())}),
                     texts(del), QVariant()});
    };
    ASSERT_EQ(lines(fx->session(), {"volumediscountid", QString::number(tenner), "salevolumeid=0", "", "salevolumeid"},
                    {}, {})
                  .status,
              S_OK_)
        << log().toStdString();
    const QString key = QStringLiteral("salevolumeid=%1").arg(count("select max(salevolumeid) from ss_salevolume"));
    ASSERT_EQ(lines(*clerkB, {}, {}, {key}).status, S_OK_) << log().toStdString();
    const int logBefore = logLines();
    const Answer a =
        lines(fx->session(), {"volumediscountid", QString::number(fifty), "salevolumeid=0", "", "salevolumeid"},
              {"volumediscountid=" + QString::number(hundred), key, "salevolumeid=0", key}, {});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("明细记录不存在，请刷新后重试！"));
    EXPECT_EQ(count("select count(*) from ss_salevolume where saleid = ?", {sale}), 0);
    EXPECT_EQ(logLines(), logBefore) << log().toStdString();
}

// The coupon lines of a sale (query 169) with their coupon's name, amount and remark;
// a salesman bound to his own bills sees no line of another's.
TEST_P(SaleBills, CouponLinesListOnlyTheBillsTheOperatorSees)
{
    const qint64 tenner = acc().insert(
        "insert into aa_volumediscount (name, price, remark) values ('十元券', 10, '春节')", {}, "volumediscountid");
    const qint64 mine = salesmanWith({"2700202"}), other = salesmanWith({});
    auto sale = [&](qint64 salesman) {
        const Answer a = create(
            {.typeflag = 1, .extraColumns = ",salesmanid", .extraValues = "," + QString::number(salesman)}, {Row{}});
        EXPECT_EQ(a.status, S_OK_) << log().toStdString();
        const qint64 id = a.result.value(2).toLongLong();
        const Answer l = call(
            DP_EditBill2, {texts({"21", QString::number(id), "57"}), texts({"1"}),
                           texts({"volumediscountid", QString::number(tenner), "salevolumeid=0", "", "salevolumeid"}),
                           texts({"0"}), texts({}), texts({"0"}), texts({}), QVariant()});
        EXPECT_EQ(l.status, S_OK_) << l.result.join(' ').toStdString() << log().toStdString();
        return id;
    };
    const qint64 own = sale(mine), others = sale(other);
    auto lines = [&](qint64 id) {
        const Answer a =
            call(AA_Query, {texts({"0", "0", "169", "1", " a.saleid=" + QString::number(id)}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << log().toStdString();
        return fx->session().queryClt;
    };
    const RowPacket all = lines(own);
    ASSERT_EQ(all.rows.size(), 1);
    EXPECT_EQ(all.fields.value(0).name, QStringLiteral("salevolumeid"));
    EXPECT_EQ(all.value(0, "volumediscountid").toLongLong(), tenner);
    EXPECT_EQ(all.value(0, "by_name").toString(), QStringLiteral("十元券"));
    EXPECT_DOUBLE_EQ(all.value(0, "by_price").toDouble(), 10);
    EXPECT_EQ(all.value(0, "by_remark").toString(), QStringLiteral("春节"));
    EXPECT_EQ(lines(others).rows.size(), 1);
    actAs(mine);
    EXPECT_EQ(lines(own).rows.size(), 1);
    EXPECT_EQ(lines(others).rows.size(), 0);
}

// The print data: the header and its rows, for an operator who sees the bill; a
// salesman bound to his own bills gets nothing of another's.
TEST_P(SaleBills, PrintDataOfABillInTheOperatorsScope)
{
    const Answer a = create({.typeflag = 1}, {Row{}, Row{.qty = "1"}});
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    auto print = [&](int report, int set) {
        const Answer p = call(PR_Print, {texts({"1", QString::number(report), QString::number(set), a.result[2], "", "1", ""})},
                              -1);
        EXPECT_EQ(p.status, S_OK_) << log().toStdString();
        return fx->session().queryClt.rows.size();
    };
    EXPECT_EQ(print(201, 0), 1);
    EXPECT_DOUBLE_EQ(fx->session().queryClt.value(0, "by_dueamount").toDouble(), 421.2 + 210.6)
        << "wholesale: the amount";
    EXPECT_EQ(print(201, 1), 2);
    EXPECT_EQ(print(202, 1), 2);
    actAs(operatorWith({"0400406", "2700202"}));
    EXPECT_EQ(print(201, 0), 0);
    EXPECT_EQ(print(201, 1), 0);
}

// The printed header and its amount due are read at one moment. Another clerk saves the
// open bill again with the second row's quantity doubled once the header is read (on
// PostgreSQL while the print, read for the first time, waits for the rows, which he
// holds): the print answers the amount and the amount due of one save, not 631.8 due
// 842.4.
TEST_P(SaleBills, PrintedHeaderAndAmountDueAreReadAtOneMoment)
{
    const Answer a = create({.typeflag = 1}, {Row{}, Row{.qty = "1"}});
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    const qint64 id = a.result[2].toLongLong();
    const qint64 second =
        acc().scalar("select max(saledetailid) from ss_saledetail where saleid = ?", {id}).toLongLong();
    const auto printed = [&] {
        const Answer p = call(PR_Print, {texts({"1", "201", "0", a.result[2], "", "1", ""})}, -1);
        EXPECT_EQ(p.status, S_OK_) << log().toStdString();
        const RowPacket &head = fx->session().queryClt;
        return QStringLiteral("%1 due %2")
            .arg(head.value(0, "factamount").toDouble())
            .arg(head.value(0, "by_dueamount").toDouble())
            .toStdString();
    };
    const std::string during = onemoment::readWhileAClerkCommits<std::string>(
        acc(), fx->app().databaseSettings(fx->accountDbName()), {.after = "as by_membercode", .table = "ss_saledetail"},
        [&](db::Connection &clerk) {
            // What the save writes of the new quantity.
            clerk.exec("update ss_saledetail set qty = 2, amount = 360, goodsamount = 421.2 where saledetailid = ?",
                       {second});
            clerk.exec("update ss_sale set totalamount = 842.4, factamount = 842.4 where saleid = ?", {id});
        },
        printed);
    EXPECT_EQ(during, "631.8 due 631.8");
    EXPECT_EQ(printed(), "842.4 due 842.4");
}

// The rows of a printed bill keep back the cost an operator under 2702602 does not see
// in the bill's rows list: the print data answers it empty as the list does.
TEST_P(SaleBills, PrintDataWithholdsTheRowsCostAsTheListDoes)
{
    const Answer a = create({.typeflag = 1}, {Row{}});
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    acc().exec("update ss_saledetail set costprice = 60 where saleid = ?", {a.result[2]});
    auto costs = [&](const QVariantList &request, int method) {
        const Answer p = method == PR_Print ? call(PR_Print, {request}, -1) : call(method, {request, QVariant()});
        EXPECT_EQ(p.status, S_OK_) << log().toStdString();
        const RowPacket &rows = fx->session().queryClt;
        EXPECT_EQ(rows.rows.size(), 1);
        return rows.rows.isEmpty() ? QVariant(QStringLiteral("no row")) : rows.value(0, "costprice");
    };
    const QVariantList list = texts({"0", "0", "60", "1", " a.saleid=" + a.result[2]});
    const QVariantList print = texts({"1", "201", "1", a.result[2], "", "1", ""});
    EXPECT_DOUBLE_EQ(costs(list, AA_Query).toDouble(), 60);
    EXPECT_DOUBLE_EQ(costs(print, PR_Print).toDouble(), 60);
    actAs(operatorWith({"0400406", "0400501", "2702602"}));
    EXPECT_TRUE(costs(list, AA_Query).isNull()) << "the list withholds the cost";
    EXPECT_TRUE(costs(print, PR_Print).isNull()) << "the print shows what the list withholds";
}

TEST_P(SaleBills, ReturnsPostAPayableAndBringGoodsInAtTheirCost)
{
    const Answer a = create({.typeflag = 0, .billtype = 1, .extraColumns = ",shopid",
                             .extraValues = QStringLiteral(",%1").arg(shop)},
                            {Row{}}, 1);
    ASSERT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
    const qint64 id = a.result[2].toLongLong();
    EXPECT_DOUBLE_EQ(figure("select totalamount from ac_counteract where billtype = 1 and chargetype = 23 and "
                            "referbillid = ?",
                            {id}),
                     421.2);
    const qint64 inout = value("select inoutid from st_inout where referbilltype = 22 and referbillid = ?", {id}).toLongLong();
    ASSERT_GT(inout, 0);
    EXPECT_EQ(value("select billtype from st_inout where inoutid = ?", {inout}).toInt(), 0);
    EXPECT_DOUBLE_EQ(figure("select price from st_inoutdetail where inoutid = ?", {inout}), 60);
}

// With 销售审核后直接出入库 the audit of every kind of sale audits its generated stock
// bill in the same call (the stock and the rows' counter move at once, through the
// ledger, under an auditor who holds no stock right), and the un-audit moves them back
// and removes the bill; without it the bill waits open for the stock keeper.
TEST_P(SaleBills, WithSaleInOutTheAuditMovesTheStockAtOnceAndTheUnauditMovesItBack)
{
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 10, 60)", {goods, store});
    acc().exec("update aa_goods set goodstock = 10 where goodsid = ?", {goods});
    const qint64 clerk = operatorWith({"0400303", "0400307", "0400403", "0400407", "0400508", "0400505"});
    struct Case {
        const char *what;
        int on, typeflag, billtype, referType;
        double stockAfter;
    } cases[] = {
        {"retail sale-out, off", 0, 0, 0, 2, 10},     {"retail sale-out, on", 1, 0, 0, 2, 8},
        {"retail return, off", 0, 0, 1, 22, 10},      {"retail return, on", 1, 0, 1, 22, 12},
        {"wholesale sale-out, off", 0, 1, 0, 3, 10},  {"wholesale sale-out, on", 1, 1, 0, 3, 8},
        {"wholesale return, off", 0, 1, 1, 23, 10},   {"wholesale return, on", 1, 1, 1, 23, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setting("saleinout", c.on);
        actAs(clerk);
        QList<Row> rows{Row{}};
        if (c.billtype == 0)
            rows << Row{.qty = "1", .disc = "1", .newprice = "200", .deliver = 1}; // leaves by a delivery order
        const Answer a = create({.typeflag = c.typeflag, .billtype = c.billtype, .extraColumns = ",shopid",
                                 .extraValues = QStringLiteral(",%1").arg(shop)},
                                rows, 1);
        ASSERT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
        const qint64 id = a.result[2].toLongLong();
        const qint64 inout = value("select inoutid from st_inout where referbilltype = ? and referbillid = ?",
                                   {c.referType, id})
                                 .toLongLong();
        ASSERT_GT(inout, 0);
        EXPECT_EQ(value("select count(*) from st_inoutdetail where inoutid = ?", {inout}).toLongLong(), 1);
        EXPECT_EQ(value("select billstate from st_inout where inoutid = ?", {inout}).toInt(), c.on);
        EXPECT_EQ(value("select coalesce(empid, 0) from st_inout where inoutid = ?", {inout}).toLongLong(),
                  c.on ? clerk : 0);
        EXPECT_DOUBLE_EQ(figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, store}),
                         c.stockAfter);
        EXPECT_DOUBLE_EQ(figure("select goodstock from aa_goods where goodsid = ?", {goods}), c.stockAfter);
        EXPECT_EQ(value("select count(*) from st_stockjournal where family = 2 and kind = 0 and billid = ?", {inout})
                      .toLongLong(),
                  c.on);
        EXPECT_DOUBLE_EQ(figure("select outinqty from ss_saledetail where saleid = ? and deliver = 0", {id}),
                         c.on ? 2 : 0);
        if (c.on) // both ways at the store's cost
            EXPECT_DOUBLE_EQ(figure("select price from st_inoutdetail where inoutid = ?", {inout}), 60);
        // A sale-out's rows hold what has not left yet, the delivered row's unit at least.
        if (c.billtype == 0)
            EXPECT_DOUBLE_EQ(
                openlines::perGoods(acc(), openlines::Kind::Reserved, {goods}, store).value(goods).toDouble(),
                c.on ? 1 : 3);

        const Answer back = unaudit(id);
        ASSERT_EQ(back.status, S_OK_) << back.result.join(' ').toStdString() << log().toStdString();
        EXPECT_EQ(value("select billstate from ss_sale where saleid = ?", {id}).toInt(), 0);
        EXPECT_EQ(value("select count(*) from st_inout where referbillid = ? and referbilltype = ?", {id, c.referType})
                      .toLongLong(),
                  0);
        EXPECT_DOUBLE_EQ(figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, store}), 10);
        EXPECT_DOUBLE_EQ(figure("select goodstock from aa_goods where goodsid = ?", {goods}), 10);
        EXPECT_DOUBLE_EQ(figure("select outinqty from ss_saledetail where saleid = ?", {id}), 0);
        ASSERT_EQ(remove(id).status, S_OK_) << log().toStdString();
    }
}

// The setting's audit moves stock as the ledger allows it: short stock or a store
// outside the auditor's assignment refuses the whole audit and writes nothing; a return
// whose goods have left again is not un-audited; a stock bill the stock keeper took
// back is only removed; with the setting off again the audited bill holds the sale.
TEST_P(SaleBills, WithSaleInOutTheLedgerRefusesTheWholeAuditOrUnaudit)
{
    const qint64 keeper = fx->session().operatorId; // the fixture's administrator
    setting("saleinout", 1);
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 1, 60)", {goods, store});
    acc().exec("update aa_goods set goodstock = 1 where goodsid = ?", {goods});
    const QStringList rights{"0400403", "0400407", "0400508"};
    const qint64 clerk = operatorWith(rights);
    const qint64 elsewhere = operatorWith(rights);
    const qint64 second = acc().insert("insert into aa_store (name, typeflag) values ('二仓', 0)", {}, "storeid");
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {elsewhere, second});
    auto stock = [&] {
        return figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, store});
    };
    struct Case {
        const char *what;
        qint64 who;
        const char *qty;
        const char *message;
    } cases[] = {
        {"short stock", clerk, "2", "【空调】库存不足！"},
        {"a store outside the auditor's", elsewhere, "1", "您没有该仓库的操作权限！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Written by the clerk bound to no store (one kept to other stores does not put
        // this store on a row), audited by the case's operator.
        actAs(clerk);
        const Answer made = create({.typeflag = 1}, {Row{.qty = c.qty}});
        ASSERT_EQ(made.status, S_OK_) << made.result.join(' ').toStdString() << log().toStdString();
        const qint64 id = made.result[2].toLongLong();
        actAs(c.who);
        const int lines = logLines();
        const Answer a = audit(id);
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(logLines(), lines);
        EXPECT_EQ(value("select billstate from ss_sale where saleid = ?", {id}).toInt(), 0);
        EXPECT_EQ(value("select count(*) from st_inout where referbillid = ? and referbilltype = 3", {id}).toLongLong(), 0);
        EXPECT_EQ(value("select count(*) from ac_counteract where referbillid = ? and chargetype = 4", {id}).toLongLong(), 0);
        EXPECT_DOUBLE_EQ(stock(), 1);
        // Off, the same audit stands and its stock bill waits open.
        setting("saleinout", 0);
        ASSERT_EQ(audit(id).status, S_OK_) << log().toStdString();
        EXPECT_EQ(value("select billstate from st_inout where referbillid = ? and referbilltype = 3", {id}).toInt(), 0);
        ASSERT_EQ(unaudit(id).status, S_OK_) << log().toStdString();
        setting("saleinout", 1);
    }

    // A return brings a unit in and a sale takes both out: the return's un-audit would
    // leave the store below 0.
    actAs(clerk);
    const Answer ret = create({.typeflag = 1, .billtype = 1}, {Row{.qty = "1"}}, 1);
    ASSERT_EQ(ret.status, S_OK_) << ret.result.join(' ').toStdString() << log().toStdString();
    const qint64 returned = ret.result[2].toLongLong();
    const Answer out = create({.typeflag = 1}, {Row{.qty = "2"}}, 1);
    ASSERT_EQ(out.status, S_OK_) << out.result.join(' ').toStdString() << log().toStdString();
    const qint64 sold = out.result[2].toLongLong();
    EXPECT_DOUBLE_EQ(stock(), 0);
    EXPECT_EQ(unaudit(returned).result.value(0), QStringLiteral("库存不足，不能反审核！"));
    EXPECT_EQ(value("select billstate from ss_sale where saleid = ?", {returned}).toInt(), 1);
    EXPECT_EQ(value("select billstate from st_inout where referbillid = ? and referbilltype = 23", {returned}).toInt(), 1);
    EXPECT_DOUBLE_EQ(stock(), 0);

    // The stock keeper takes the sale's stock bill back: the sale's un-audit then only
    // removes it.
    actAs(keeper, true);
    const qint64 inout =
        value("select inoutid from st_inout where referbillid = ? and referbilltype = 3", {sold}).toLongLong();
    ASSERT_EQ(simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(inout), "57"}).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(), 2);
    actAs(clerk);
    ASSERT_EQ(unaudit(sold).status, S_OK_) << log().toStdString();
    EXPECT_EQ(value("select count(*) from st_inout where inoutid = ?", {inout}).toLongLong(), 0);
    EXPECT_DOUBLE_EQ(stock(), 2);

    // Off again, the return's audited stock bill holds it as any audited stock bill does.
    setting("saleinout", 0);
    const QString code =
        value("select billcode from st_inout where referbillid = ? and referbilltype = 23", {returned}).toString();
    EXPECT_EQ(unaudit(returned).result.value(0), QStringLiteral("该单据生成的出入库单【%1】已审核，请先反审核！").arg(code));
    setting("saleinout", 1);
    ASSERT_EQ(unaudit(returned).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(), 1);
}

TEST_P(SaleBills, TheAuditQueuesTheSaleRulesMessagesToTheBillsMobile)
{
    auto rule = [&](int moment, const char *content) {
        const qint64 t = acc().insert("insert into oa_smscase (name, content) values (?, ?)",
                                      {QString::fromUtf8(content), QString::fromUtf8(content)}, "smscaseid");
        acc().exec("insert into oa_smstactics (billtype, smscaseid, useflag) values (?, ?, 0)", {moment, t});
    };
    rule(2, "<客户名称>您好，<购买日期>的货已审核");
    rule(0, "维修完工");
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 10, 60)", {goods, store});
    acc().exec("update aa_goods set goodstock = 10 where goodsid = ?", {goods});
    struct Case {
        const char *phone;
        QStringList queued;
    } cases[] = {
        {"027-88888888,13912345678", {QStringLiteral("13912345678:王五您好，2026-06-01的货已审核")}},
        {"027-88888888", {}}, // no mobile: audited, nothing queued
    };
    for (const Case &c : cases) {
        acc().exec("delete from oa_sms");
        const Answer a = create({.extraColumns = ",phone", .extraValues = QStringLiteral(",'%1'").arg(c.phone)},
                                {Row{.qty = "1"}});
        ASSERT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
        const qint64 id = a.result[2].toLongLong();
        ASSERT_EQ(audit(id).status, S_OK_) << log().toStdString();
        EXPECT_EQ(value("select billstate from ss_sale where saleid = ?", {id}).toInt(), 1);
        QStringList queued;
        for (const auto &r : acc().query("select mobile, content from oa_sms order by smsid").rows)
            queued << r.value(0).toString() + QLatin1Char(':') + r.value(1).toString();
        EXPECT_EQ(queued, c.queued) << c.phone;
    }
}

// The sale audit's messages are about goods bought: a return bill's audit queues none,
// retail or wholesale, and a wholesale sale's queues its own.
TEST_P(SaleBills, AReturnsAuditQueuesNoSaleMessage)
{
    const qint64 t =
        acc().insert("insert into oa_smscase (name, content) values ('谢谢', '感谢您的购买')", {}, "smscaseid");
    acc().exec("insert into oa_smstactics (billtype, smscaseid, useflag) values (2, ?, 0)", {t});
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 10, 60)", {goods, store});
    acc().exec("update aa_goods set goodstock = 10 where goodsid = ?", {goods});
    const QString phone = QStringLiteral(",'13912345678'");
    const struct {
        const char *what;
        Bill bill;
        int queued;
    } cases[] = {
        {"a wholesale return", {.typeflag = 1, .billtype = 1, .extraColumns = ",phone", .extraValues = phone}, 0},
        {"a wholesale sale", {.typeflag = 1, .extraColumns = ",phone", .extraValues = phone}, 1},
        {"a retail sale", {.extraColumns = ",phone", .extraValues = phone}, 1},
        {"a retail return", {.billtype = 1, .extraColumns = ",phone", .extraValues = phone}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        acc().exec("delete from oa_sms");
        const Answer a = create(c.bill, {Row{.qty = "1"}});
        ASSERT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
        const qint64 id = a.result[2].toLongLong();
        const Answer audited = audit(id);
        ASSERT_EQ(audited.status, S_OK_) << audited.result.join(' ').toStdString() << log().toStdString();
        EXPECT_EQ(value("select count(*) from oa_sms where mobile = '13912345678'").toLongLong(), c.queued);
    }
}

// Under saleoutvalidstock a sale-out asks no more of a goods in a store than its stock
// less what other bills reserve there; its own rows are counted once, rows of the same
// goods and store together.
TEST_P(SaleBills, AvailableStockBindsSaleOutsWhenTheSettingIsOn)
{
    const qint64 second = acc().insert("insert into aa_store (name, typeflag) values ('二仓', 0)", {}, "storeid");
    const qint64 loose = acc().insert("insert into aa_goods (tablecode, name, costprice, losestock) values ('L1', '安装服务', 0, 1)",
                                      {}, "goodsid");
    const qint64 bare = acc().insert("insert into aa_goods (tablecode, name, costprice) values ('B1', '冰箱', 0)", {},
                                     "goodsid");
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 10, 60)", {goods, store});
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 1, 60)", {goods, second});
    acc().exec("update aa_goods set goodstock = 11 where goodsid = ?", {goods});
    // Another open sale-out holds 3 of the first store: 7 are available there.
    ASSERT_EQ(create({.typeflag = 1}, {Row{.qty = "3"}}).status, S_OK_) << log().toStdString();
    const auto stockShort = [](const char *goods, const char *store, const char *available) {
        return QStringLiteral("产品【%1】在仓库【%2】的可用库存(%3)不足，不能销售开单！")
            .arg(QString::fromUtf8(goods), QString::fromUtf8(store), QString::fromLatin1(available));
    };
    struct Case {
        const char *what;
        bool on;
        Bill bill;
        QList<Row> rows;
        QString message; // empty: stored
    } cases[] = {
        {"off: more than is available", false, {.typeflag = 1}, {Row{.qty = "8"}}, {}},
        {"all that is available", true, {.typeflag = 1}, {Row{.qty = "7"}}, {}},
        {"one more", true, {.typeflag = 1}, {Row{.qty = "8"}}, stockShort("空调", "一仓", "7")},
        {"retail", true, {}, {Row{.qty = "7.5"}}, stockShort("空调", "一仓", "7")},
        {"two rows of the goods together", true, {.typeflag = 1}, {Row{.qty = "4"}, Row{.qty = "4"}},
         stockShort("空调", "一仓", "7")},
        {"two rows within it", true, {.typeflag = 1}, {Row{.qty = "4"}, Row{.qty = "3"}}, {}},
        {"a gift row counts", true, {.typeflag = 1}, {Row{.qty = "6"}, Row{.qty = "2", .newprice = "0", .gift = 1}},
         stockShort("空调", "一仓", "7")},
        {"the other store by itself", true, {.typeflag = 1}, {Row{.qty = "2", .store = second}},
         stockShort("空调", "二仓", "1")},
        {"each store within its own", true, {.typeflag = 1}, {Row{.qty = "7"}, Row{.qty = "1", .store = second}}, {}},
        {"goods without stock", true, {.typeflag = 1}, {Row{.goods = bare}}, stockShort("冰箱", "一仓", "0")},
        {"goods that may go below zero", true, {.typeflag = 1}, {Row{.qty = "50", .goods = loose}}, {}},
        {"a return", true, {.typeflag = 1, .billtype = 1}, {Row{.qty = "50"}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setting("saleoutvalidstock", c.on ? 1 : 0);
        const qint64 before = value("select count(*) from ss_sale").toLongLong();
        const Answer a = create(c.bill, c.rows);
        EXPECT_EQ(a.result.value(0), c.message) << log().toStdString();
        EXPECT_EQ(a.status, c.message.isEmpty() ? S_OK_ : E_FAIL_);
        EXPECT_EQ(value("select count(*) from ss_sale").toLongLong(), before + (c.message.isEmpty() ? 1 : 0));
        if (a.status == S_OK_) // out of the way of the next case
            ASSERT_EQ(remove(a.result[2].toLongLong()).status, S_OK_) << log().toStdString();
    }

    // A saved bill's own rows are what it asks for: saved again it passes, a row raised
    // above what is available is refused and stays.
    setting("saleoutvalidstock", 1);
    const Answer made = create({.typeflag = 1}, {Row{.qty = "7"}});
    ASSERT_EQ(made.status, S_OK_) << log().toStdString();
    const qint64 id = made.result[2].toLongLong();
    EXPECT_EQ(save(header(2, id, {}, QStringLiteral("remark='改'"), 0, 0, 0)).status, S_OK_) << log().toStdString();
    const QString rowCond =
        QStringLiteral("saledetailid=%1").arg(value("select saledetailid from ss_saledetail where saleid = ?", {id}).toLongLong());
    const Answer raised =
        save(header(2, id, {}, {}, 0, 1, 0), {}, {QStringLiteral("qty=8"), rowCond, QStringLiteral("saledetailid=0"), rowCond});
    EXPECT_EQ(raised.result.value(0), stockShort("空调", "一仓", "7"));
    EXPECT_DOUBLE_EQ(figure("select qty from ss_saledetail where saleid = ?", {id}), 7);
    // It holds the 7 for itself now: another sale of the first store finds nothing.
    EXPECT_EQ(create({}, {Row{.qty = "1"}}).result.value(0), stockShort("空调", "一仓", "0"));
    ASSERT_EQ(remove(id).status, S_OK_) << log().toStdString();

    // Saved and audited in one call: refused whole.
    const qint64 bills = value("select count(*) from ss_sale").toLongLong();
    EXPECT_EQ(create({.typeflag = 1}, {Row{.qty = "8"}}, 1).result.value(0), stockShort("空调", "一仓", "7"));
    EXPECT_EQ(value("select count(*) from ss_sale").toLongLong(), bills);
}

// A sale quoting a sales order row takes over the stock the order held for it: what the
// order still holds of the goods is reserved, what the sale took is counted once.
TEST_P(SaleBills, AvailableStockCountsAnOrderRowTakenOverBySaleOnce)
{
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 6, 60)", {goods, store});
    const qint64 order = acc().insert("insert into ss_order (billcode, billstate, customerid) values ('DD1', 1, ?)",
                                      {customer}, "orderid");
    const qint64 orderRow = acc().insert("insert into ss_orderdetail (orderid, goodsid, storeid, qty, notqty) values "
                                         "(?, ?, ?, 5, 5)",
                                         {order, goods, store}, "orderdetailid");
    setting("saleoutvalidstock", 1);
    const auto quoting = [&](const char *qty) {
        return Row{.qty = qty, .extraColumns = ",referbilltype,referbillid",
                   .extraValues = QStringLiteral(",1,%1").arg(orderRow)};
    };
    // Without the order: 1 is available.
    EXPECT_EQ(create({.typeflag = 1}, {Row{.qty = "2"}}).result.value(0),
              QStringLiteral("产品【空调】在仓库【一仓】的可用库存(1)不足，不能销售开单！"));
    const Answer part = create({.typeflag = 1}, {quoting("3")});
    ASSERT_EQ(part.status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select notqty from ss_orderdetail where orderdetailid = ?", {orderRow}), 2);
    // The order holds 2 and the sale 3: 1 is left, for the order's rest as for anyone.
    EXPECT_EQ(create({.typeflag = 1}, {Row{.qty = "2"}}).result.value(0),
              QStringLiteral("产品【空调】在仓库【一仓】的可用库存(1)不足，不能销售开单！"));
    EXPECT_EQ(create({.typeflag = 1}, {quoting("2")}).status, S_OK_) << log().toStdString();
}

// An audit alone under saleoutvalidstock finds the stock as it stands at the audit: a
// bill saved while the setting was off, or before other bills took the stock, is
// refused with nothing posted.
TEST_P(SaleBills, AvailableStockIsCheckedAgainAtAnAuditAlone)
{
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 10, 60)", {goods, store});
    acc().exec("update aa_goods set goodstock = 10 where goodsid = ?", {goods});
    const Answer made = create({.typeflag = 1}, {Row{.qty = "8"}});
    ASSERT_EQ(made.status, S_OK_) << log().toStdString();
    const qint64 id = made.result[2].toLongLong();
    // Another bill holds 3 of the 10.
    ASSERT_EQ(create({.typeflag = 1}, {Row{.qty = "3"}}).status, S_OK_) << log().toStdString();

    setting("saleoutvalidstock", 1);
    const Answer refused = audit(id);
    EXPECT_EQ(refused.result.value(0), QStringLiteral("产品【空调】在仓库【一仓】的可用库存(7)不足，不能销售开单！"))
        << log().toStdString();
    EXPECT_EQ(value("select billstate from ss_sale where saleid = ?", {id}).toInt(), 0);
    EXPECT_EQ(value("select count(*) from st_inout").toLongLong(), 0);
    EXPECT_EQ(value("select count(*) from ac_counteract").toLongLong(), 0);

    acc().exec("update aa_partstore set stock = 11 where goodsid = ? and storeid = ?", {goods, store});
    ASSERT_EQ(audit(id).status, S_OK_) << log().toStdString();
    EXPECT_EQ(value("select billstate from ss_sale where saleid = ?", {id}).toInt(), 1);
    // Audited and not yet out, it still holds its 8: nothing is left for a new sale.
    EXPECT_EQ(create({.typeflag = 1}, {Row{.qty = "1"}}).result.value(0),
              QStringLiteral("产品【空调】在仓库【一仓】的可用库存(0)不足，不能销售开单！"));
}

// Under repeatsaleinvoiceno a sale-out's invoice number is on no other sale-out; a
// return carries the number of the sale it returns.
TEST_P(SaleBills, InvoiceNumbersOfSaleOutsDoNotRepeatWhenTheSettingIsOn)
{
    const auto invoiced = [](const char *number, int typeflag = 1, int billtype = 0) {
        return Bill{.typeflag = typeflag, .billtype = billtype, .extraColumns = ",invoiceno",
                    .extraValues = QStringLiteral(",'%1'").arg(QString::fromUtf8(number))};
    };
    const Answer first = create(invoiced("FP001"), {Row{}});
    ASSERT_EQ(first.status, S_OK_) << log().toStdString();
    const QString code = first.result[1];
    const QString repeated = QStringLiteral("发票号码【FP001】已在销售单【%1】中使用，不能重复！").arg(code);
    struct Case {
        const char *what;
        bool on;
        Bill bill;
        QString message; // empty: stored
    } cases[] = {
        {"off: the same number", false, invoiced("FP001"), {}},
        {"the same number", true, invoiced("FP001"), repeated},
        {"the same number on a retail bill", true, invoiced("FP001", 0), repeated},
        {"the same number with spaces", true, invoiced(" FP001 "), repeated},
        {"another number", true, invoiced("FP002"), {}},
        {"no number", true, invoiced(""), {}},
        {"a return with the sale's number", true, invoiced("FP001", 1, 1), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setting("repeatsaleinvoiceno", c.on ? 1 : 0);
        const qint64 before = value("select count(*) from ss_sale").toLongLong();
        const Answer a = create(c.bill, {Row{}});
        EXPECT_EQ(a.result.value(0), c.message) << log().toStdString();
        EXPECT_EQ(value("select count(*) from ss_sale").toLongLong(), before + (c.message.isEmpty() ? 1 : 0));
        if (a.status == S_OK_)
            ASSERT_EQ(remove(a.result[2].toLongLong()).status, S_OK_) << log().toStdString();
    }

    // A bill saved again keeps its own number; a number changed to one in use is refused
    // and the bill keeps its own.
    setting("repeatsaleinvoiceno", 1);
    const qint64 id = first.result[2].toLongLong();
    EXPECT_EQ(save(header(2, id, {}, QStringLiteral("remark='改'"), 0, 0, 0)).status, S_OK_) << log().toStdString();
    const Answer other = create(invoiced("FP009"), {Row{}});
    ASSERT_EQ(other.status, S_OK_) << log().toStdString();
    const Answer changed = save(header(2, other.result[2].toLongLong(), {}, QStringLiteral("invoiceno='FP001'"), 0, 0, 0));
    EXPECT_EQ(changed.result.value(0), repeated);
    EXPECT_EQ(value("select invoiceno from ss_sale where saleid = ?", {other.result[2]}).toString(), QStringLiteral("FP009"));
}

// A quantity the column holds (16 whole digits) but no figure does, figures with more
// whole digits than their columns keep (a price of 15, a quantity of 17), and amounts that
// grow beyond their columns (14 whole digits) from figures that each fit, are refused
// with their reason on both backends: nothing is stored and no error is logged.
TEST_P(SaleBills, FiguresBeyondWhatTheColumnsHoldAreRefusedWithTheirReason)
{
    const char *tooLarge = "产品【空调】的数量、单价或金额太大！";
    const qint64 fridge = acc().insert("insert into aa_goods (tablecode, name) values ('K2', '冰箱')", {}, "goodsid");
    struct Case {
        const char *what;
        QList<Row> rows;
        const char *message; // empty: stored
        Bill bill = {.typeflag = 1};
    } cases[] = {
        {"a quantity of 16 digits", {Row{.qty = "2000000000000000"}}, tooLarge},
        {"a quantity of 17 digits", {Row{.qty = "20000000000000000"}}, tooLarge},
        {"a price of 15 digits", {Row{.qty = "1", .oldprice = "100000000000000", .disc = "1", .newprice = "1"}},
         tooLarge},
        {"a price of 15 digits sent as text, in the second row",
         {Row{}, Row{.qty = "1", .oldprice = "1", .disc = "1", .newprice = "'-123456789012345.5'", .goods = fridge}},
         "产品【冰箱】的数量、单价或金额太大！"},
        {"a header figure of 15 digits", {Row{}}, "单据的总金额太大！",
         Bill{.typeflag = 1, .extraColumns = ",discamount", .extraValues = ",100000000000000"}},
        {"an amount of 15 digits", {Row{.qty = "100000000", .oldprice = "1000000", .disc = "1", .newprice = "1000000"}},
         tooLarge},
        {"a price whose tax takes the total beyond",
         {Row{.qty = "1", .oldprice = "90000000000000", .disc = "1", .newprice = "90000000000000"}}, tooLarge},
        {"two rows whose sum is beyond",
         {Row{.qty = "1", .oldprice = "50000000000000", .disc = "1", .newprice = "50000000000000"},
          Row{.qty = "1", .oldprice = "50000000000000", .disc = "1", .newprice = "50000000000000"}},
         "单据的总金额太大！"},
        {"the largest that fits",
         {Row{.qty = "1", .oldprice = "80000000000000", .disc = "1", .newprice = "80000000000000"}},
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = value("select count(*) from ss_sale").toLongLong();
        const int lines = logLines();
        const Answer a = create(c.bill, c.rows);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(value("select count(*) from ss_sale").toLongLong(), before + (*c.message ? 0 : 1));
        EXPECT_EQ(logLines(), lines) << log().toStdString();
    }
    EXPECT_DOUBLE_EQ(figure("select max(totalamount) from ss_sale"), 93600000000000);

    // A row changed beyond is refused as a new one is, and the row keeps its figures.
    const Answer a = create({.typeflag = 1}, {Row{}});
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    const qint64 id = a.result[2].toLongLong();
    const qint64 rowId = value("select saledetailid from ss_saledetail where saleid = ?", {id}).toLongLong();
    const QString cond = QStringLiteral("saledetailid=%1").arg(rowId);
    const int lines = logLines();
    for (const char *set : {"qty=3000000000000000", "qty=30000000000000000", "remark='x',newprice=100000000000000"}) {
        SCOPED_TRACE(set);
        const Answer changed = save(header(0, id, {}, {}, 0, 1, 0), {},
                                    {QString::fromLatin1(set), cond, QStringLiteral("saledetailid=0"), cond});
        EXPECT_EQ(changed.result.value(0), QString::fromUtf8(tooLarge)) << log().toStdString();
        EXPECT_DOUBLE_EQ(figure("select qty from ss_saledetail where saleid = ?", {id}), 2);
        EXPECT_TRUE(value("select remark from ss_saledetail where saleid = ?", {id}).isNull());
    }
    // A changed header figure beyond its column.
    const Answer header15 = save(header(2, id, {}, QStringLiteral("discamount=100000000000000"), 0, 0, 0));
    EXPECT_EQ(header15.result.value(0), QStringLiteral("单据的总金额太大！"));
    EXPECT_EQ(logLines(), lines) << log().toStdString();
}

// Member points move with the sale's audit: the points its rows redeem (兑换积分) leave
// the customer's balance, a retail bill of a member earns 销售积分 per unit of its amount
// due, a return moves both back; the un-audit takes the bill's movements back. The
// ledger rows always add up to the balance, which never goes below 0: redeeming more
// than he holds, a negative redemption, or an un-audit of points he has spent since is
// refused with nothing written.
TEST_P(SaleBills, MemberPointsMoveWithTheAuditAndAddUpToTheBalance)
{
    acc().exec("update xt_accountset set saleintegralnorm = 0.1");
    acc().exec("update aa_company set memberflag = 1 where companyid = ?", {customer});
    const qint64 other = acc().insert("insert into aa_company (name, customer) values ('赵六', 1)", {}, "companyid");
    auto balance = [&](qint64 c) { return figure("select totalintegral from aa_company where companyid = ?", {c}); };
    auto ledger = [&](qint64 c) {
        return figure("select coalesce(sum(qty), 0) from aa_integraldetail where companyid = ?", {c});
    };
    auto due = [&](qint64 id) {
        return figure("select totalamount from ac_counteract where referbillid = ? and chargetype in (3, 23)", {id});
    };
    auto redeeming = [](const char *points) {
        return Row{.extraColumns = ",integral", .extraValues = QStringLiteral(",") + QString::fromLatin1(points)};
    };
    auto sale = [&](const Bill &b, const Row &r) {
        const Answer a = create(b, {r}, 1);
        return a.status == S_OK_ ? a.result.value(2).toLongLong() : -1;
    };

    // A plain sale earns a tenth of its amount due.
    const qint64 first = sale({}, Row{});
    ASSERT_GT(first, 0) << log().toStdString();
    const double earned = std::round(due(first) * 10) / 100;
    ASSERT_GT(earned, 0);
    EXPECT_DOUBLE_EQ(balance(customer), earned);
    EXPECT_EQ(
        value("select billcode from aa_integraldetail where referbilltype = 2 and referbillid = ?", {first}).toString(),
        value("select billcode from ss_sale where saleid = ?", {first}).toString());

    struct Case {
        const char *what;
        Bill bill;
        const char *points;
        const char *refusal; // empty: audited
        double change;       // of the customer's balance
    };
    const QString more = QString::number(earned + 1, 'f', 2);
    const QByteArray moreText = more.toLatin1();
    const Case cases[] = {
        {"more than he holds", {}, moreText.constData(), "积分不足！", 0},
        {"a negative redemption", {}, "-5", "兑换积分不能小于0！", 0},
        {"another customer's points", {.customer = other}, "1", "积分不足！", 0},
        {"the walk-in customer's", {.customer = 1}, "1", "积分不足！", 0},
        {"a redemption he holds", {}, "10", "", -10 + earned},
        {"a wholesale bill redeems and earns nothing", {.typeflag = 1}, "5", "", -5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 who = c.bill.customer < 0 ? customer : c.bill.customer;
        const double before = balance(who);
        const int sales = int(value("select count(*) from ss_sale").toLongLong());
        const Answer a = create(c.bill, {redeeming(c.points)}, 1);
        if (*c.refusal) {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.refusal));
            EXPECT_EQ(value("select count(*) from ss_sale").toLongLong(), sales) << "nothing written";
        } else {
            ASSERT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
        }
        EXPECT_NEAR(balance(who) - before, c.change, 1e-9);
        EXPECT_NEAR(ledger(who), balance(who), 1e-9);
    }
    EXPECT_DOUBLE_EQ(balance(other), 0);

    // A non-member earns nothing.
    acc().exec("update aa_company set memberflag = 0 where companyid = ?", {other});
    ASSERT_GT(sale({.customer = other}, Row{}), 0) << log().toStdString();
    EXPECT_DOUBLE_EQ(balance(other), 0);

    // The un-audit gives back what a bill redeemed and takes back what it earned.
    const qint64 redeemed = value("select max(referbillid) from aa_integraldetail where referbilltype = 3 and "
                                  "qty = -10")
                                .toLongLong();
    const double held = balance(customer);
    const double moved = figure("select sum(qty) from aa_integraldetail where referbillid = ?", {redeemed});
    ASSERT_EQ(unaudit(redeemed).status, S_OK_) << log().toStdString();
    EXPECT_NEAR(balance(customer), held - moved, 1e-9);
    EXPECT_EQ(value("select count(*) from aa_integraldetail where referbillid = ?", {redeemed}).toLongLong(), 0);
    EXPECT_NEAR(ledger(customer), balance(customer), 1e-9);

    // A return of a sale gives the redeemed points back and takes its earnings off.
    Row spending = redeeming("2");
    spending.qty = "1";
    const qint64 spent = sale({}, spending);
    ASSERT_GT(spent, 0) << log().toStdString();
    Row returned = spending;
    returned.extraColumns += QStringLiteral(",referbilltype,referbillid");
    returned.extraValues += QStringLiteral(",2,%1").arg(
        value("select saledetailid from ss_saledetail where saleid = ?", {spent}).toLongLong());
    const qint64 back = sale({.billtype = 1}, returned);
    ASSERT_GT(back, 0) << log().toStdString();
    EXPECT_NEAR(figure("select sum(qty) from aa_integraldetail where referbillid = ?", {back}),
                2 - std::round(due(back) * 10) / 100, 1e-9);
    EXPECT_NEAR(ledger(customer), balance(customer), 1e-9);
    ASSERT_EQ(unaudit(back).status, S_OK_) << log().toStdString();

    // Points the first sale earned and the customer spent since hold its un-audit.
    const QString all = QString::number(balance(customer), 'f', 2);
    ASSERT_EQ(call(AA_Insert3, {texts({"1", QString::number(customer), "1", "0", all, "", "", "0", ""})}, -1).status,
              S_OK_);
    const Answer held2 = unaudit(first);
    EXPECT_EQ(held2.status, E_FAIL_);
    EXPECT_EQ(held2.result.value(0), QStringLiteral("该单据的积分已使用，不能反审核！"));
    EXPECT_EQ(value("select billstate from ss_sale where saleid = ?", {first}).toInt(), 1);
    EXPECT_DOUBLE_EQ(balance(customer), 0);
    EXPECT_NEAR(ledger(customer), 0, 1e-9);
}

// The walk-in customer stands for every passer-by and holds no points, whatever his
// record shows (a copy of an older set may have brought a balance): a bill of his that
// redeems points is refused, and so is a return of his that would give redeemed points
// back, at its save with the audit or at its audit alone; nothing moves, and a return of
// his without points is audited as any other.
TEST_P(SaleBills, TheWalkInCustomerIsNeitherGivenPointsBackNorRedeemsAny)
{
    constexpr qint64 walkIn = 1;
    acc().exec("update aa_company set totalintegral = 20 where companyid = ?", {walkIn});
    auto held = [&] { return figure("select totalintegral from aa_company where companyid = ?", {walkIn}); };
    auto ledgerRows = [&] { return value("select count(*) from aa_integraldetail").toLongLong(); };
    auto points = [](const char *n) {
        Row r;
        r.qty = "1";
        r.extraColumns = QStringLiteral(",integral");
        r.extraValues = QStringLiteral(",") + QString::fromLatin1(n);
        return r;
    };
    struct Case {
        const char *what;
        int billtype;
        const char *points;
        bool alone; // saved open, then audited by itself
        const char *refusal;
    };
    const Case cases[] = {
        {"a sale-out redeeming", 0, "5", false, "积分不足！"},
        {"a return giving points back", 1, "5", false, "散客没有积分，不能退还兑换积分！"},
        {"a return giving points back, audited alone", 1, "0.5", true, "散客没有积分，不能退还兑换积分！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bill b;
        b.billtype = c.billtype;
        b.customer = walkIn;
        const qint64 bills = value("select count(*) from ss_sale").toLongLong();
        Answer a = create(b, {points(c.points)}, c.alone ? 0 : 1);
        if (c.alone) {
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
            const qint64 id = a.result.value(2).toLongLong();
            a = audit(id);
            EXPECT_EQ(value("select billstate from ss_sale where saleid = ?", {id}).toInt(), 0);
        } else {
            EXPECT_EQ(value("select count(*) from ss_sale").toLongLong(), bills) << "nothing written";
        }
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.refusal));
        EXPECT_DOUBLE_EQ(held(), 20);
        EXPECT_EQ(ledgerRows(), 0);
    }
    Bill back;
    back.billtype = 1;
    back.customer = walkIn;
    const Answer a = create(back, {points("0")}, 1);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(value("select billstate from ss_sale where saleid = ?", {a.result.value(2)}).toInt(), 1);
    EXPECT_DOUBLE_EQ(held(), 20);
    EXPECT_EQ(ledgerRows(), 0);
}

// A return quoting a sale row gives back no more of the points that row redeemed than
// its share for what it takes back, and the rest once the row is taken back in full: the
// quote copies the sale row's 兑换积分 whole, so each partial return gave all of them
// back again and the customer held more points than he had before the sale. A lower
// figure typed is kept.
TEST_P(SaleBills, AReturnGivesBackNoMoreOfTheSaleRowsRedeemedPointsThanItTakesBack)
{
    acc().exec("update aa_company set totalintegral = 100 where companyid = ?", {customer});
    auto balance = [&] { return figure("select totalintegral from aa_company where companyid = ?", {customer}); };
    Row sold;
    sold.qty = "3";
    sold.extraColumns = QStringLiteral(",integral");
    sold.extraValues = QStringLiteral(",10");
    const Answer s = create(Bill(), {sold}, 1);
    ASSERT_EQ(s.status, S_OK_) << s.result.value(0).toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(balance(), 90);
    const qint64 saleRow = value("select saledetailid from ss_saledetail where saleid = ?", {s.result[2]}).toLongLong();
    struct Case {
        const char *what;
        const char *qty, *points; // as the return row is sent
        double given;             // back to the customer
    } cases[] = {
        {"one of three with the sale row's points", "1", "10", 3.33},
        {"one more, fewer typed", "1", "2", 2},
        {"the last one with the sale row's points", "1", "10", 4.67},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Row r;
        r.qty = c.qty;
        r.extraColumns = QStringLiteral(",integral,referbilltype,referbillid");
        r.extraValues = QStringLiteral(",%1,2,%2").arg(QString::fromLatin1(c.points)).arg(saleRow);
        Bill b;
        b.billtype = 1;
        const double before = balance();
        const Answer a = create(b, {r}, 1);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_NEAR(balance() - before, c.given, 1e-9);
        EXPECT_NEAR(figure("select integral from ss_saledetail where saleid = ?", {a.result[2]}), c.given, 1e-9);
    }
    EXPECT_NEAR(balance(), 100, 1e-9);
    EXPECT_NEAR(figure("select sum(qty) from aa_integraldetail where companyid = ?", {customer}), 0, 1e-9);
}

// A return row quoting no sale row hands the customer back no redeemed points: no sale
// took them from him, and a sales clerk would make a member points that only the
// customer right may add. Refused at the audit, with the bill saved in the same call or
// open before; a row of it that gives nothing back, and a quoted one, pass.
TEST_P(SaleBills, AReturnRowQuotingNoSaleGivesNoPointsBack)
{
    acc().exec("update aa_company set totalintegral = 100 where companyid = ?", {customer});
    auto balance = [&] { return figure("select totalintegral from aa_company where companyid = ?", {customer}); };
    auto ledgerRows = [&] { return value("select count(*) from aa_integraldetail").toLongLong(); };
    Row sold;
    sold.extraColumns = QStringLiteral(",integral");
    sold.extraValues = QStringLiteral(",10");
    const Answer s = create(Bill(), {sold}, 1);
    ASSERT_EQ(s.status, S_OK_) << s.result.value(0).toStdString() << log().toStdString();
    const qint64 saleRow = value("select saledetailid from ss_saledetail where saleid = ?", {s.result[2]}).toLongLong();
    const double held = balance();
    const qint64 rowsHeld = ledgerRows();
    Row loose;
    loose.extraColumns = QStringLiteral(",integral");
    loose.extraValues = QStringLiteral(",500");
    Row quoted;
    quoted.extraColumns = QStringLiteral(",integral,referbilltype,referbillid");
    quoted.extraValues = QStringLiteral(",10,2,%1").arg(saleRow);
    const QString refusal = QStringLiteral("产品【%1】没有引用销售出库单，不能退还兑换积分！")
                                .arg(value("select name from aa_goods where goodsid = ?", {goods}).toString());
    struct Case {
        const char *what;
        QVector<Row> rows;
        bool alone; // saved open, then audited by itself
    };
    const Case cases[] = {
        {"saved and audited at once", {loose}, false},
        {"saved open, audited alone", {loose}, true},
        {"beside a row quoting the sale", {quoted, loose}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bill b;
        b.billtype = 1;
        const qint64 bills = value("select count(*) from ss_sale").toLongLong();
        Answer a = create(b, c.rows, c.alone ? 0 : 1);
        if (c.alone) {
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
            const qint64 id = a.result.value(2).toLongLong();
            a = audit(id);
            EXPECT_EQ(value("select billstate from ss_sale where saleid = ?", {id}).toInt(), 0);
            ASSERT_EQ(remove(id).status, S_OK_) << log().toStdString();
        } else {
            EXPECT_EQ(value("select count(*) from ss_sale").toLongLong(), bills) << "nothing written";
        }
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), refusal);
        EXPECT_DOUBLE_EQ(balance(), held);
        EXPECT_EQ(ledgerRows(), rowsHeld);
    }
    Row nothingBack = loose;
    nothingBack.extraValues = QStringLiteral(",0");
    Bill b;
    b.billtype = 1;
    const Answer a = create(b, {quoted, nothingBack}, 1);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(balance(), held + 10);
}

// Two rows of one return that quote the same sale row each give back their own share:
// the points the other one was sent with (the quote copies the sale row's whole) are not
// what it gives back.
TEST_P(SaleBills, ReturnRowsOfOneBillQuotingOneSaleRowEachGiveBackTheirShare)
{
    acc().exec("update aa_company set totalintegral = 100 where companyid = ?", {customer});
    auto balance = [&] { return figure("select totalintegral from aa_company where companyid = ?", {customer}); };
    Row sold;
    sold.qty = "3";
    sold.extraColumns = QStringLiteral(",integral");
    sold.extraValues = QStringLiteral(",10");
    const Answer s = create(Bill(), {sold}, 1);
    ASSERT_EQ(s.status, S_OK_) << s.result.value(0).toStdString() << log().toStdString();
    const qint64 saleRow = value("select saledetailid from ss_saledetail where saleid = ?", {s.result[2]}).toLongLong();
    Row r;
    r.qty = "1";
    r.extraColumns = QStringLiteral(",integral,referbilltype,referbillid");
    r.extraValues = QStringLiteral(",10,2,%1").arg(saleRow);
    Bill b;
    b.billtype = 1;
    const Answer a = create(b, {r, r}, 1);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    const RowPacket rows =
        acc().query("select integral from ss_saledetail where saleid = ? order by saledetailid", {a.result[2]});
    ASSERT_EQ(rows.rows.size(), 2);
    EXPECT_NEAR(rows.rows[0].value(0).toDouble(), 3.33, 1e-9);
    EXPECT_NEAR(rows.rows[1].value(0).toDouble(), 3.33, 1e-9);
    EXPECT_NEAR(balance(), 96.66, 1e-9);
}

// Wholesale returns quoting one sale-out row of 3 units and a typed rebate of 30 take back
// together no more than the rebate of the units they return, whatever each sends: 10 for
// the first unit, then a lower figure as sent, then what is left for the last unit; a
// change of a return's quantity takes back its new share.
TEST_P(SaleBills, ReturnsTakeBackASaleRowsRebateOnceByTheirUnits)
{
    Row sold;
    sold.qty = "3";
    sold.extraColumns = QStringLiteral(",rebatesamount");
    sold.extraValues = QStringLiteral(",30");
    Bill wholesale;
    wholesale.typeflag = 1;
    const Answer s = create(wholesale, {sold}, 1);
    ASSERT_EQ(s.status, S_OK_) << s.result.value(0).toStdString() << log().toStdString();
    const qint64 saleRow = value("select saledetailid from ss_saledetail where saleid = ?", {s.result[2]}).toLongLong();
    ASSERT_DOUBLE_EQ(figure("select rebatesamount from ss_saledetail where saledetailid = ?", {saleRow}), 30);
    Bill ret = wholesale;
    ret.billtype = 1;
    auto returnOf = [&](const char *qty, const char *rebate) {
        Row r;
        r.qty = qty;
        r.extraColumns = QStringLiteral(",rebatesamount,referbilltype,referbillid");
        r.extraValues = QStringLiteral(",%1,2,%2").arg(QString::fromLatin1(rebate)).arg(saleRow);
        const Answer a = create(ret, {r});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        return a.result.value(2).toLongLong();
    };
    auto rebateOf = [&](qint64 bill) {
        return figure("select rebatesamount from ss_saledetail where saleid = ?", {bill});
    };
    const qint64 first = returnOf("1", "30");
    EXPECT_DOUBLE_EQ(rebateOf(first), 10);
    const qint64 second = returnOf("1", "4");
    EXPECT_DOUBLE_EQ(rebateOf(second), 4) << "a lower figure stays as sent";
    const qint64 last = returnOf("1", "30");
    EXPECT_DOUBLE_EQ(rebateOf(last), 16) << "the last unit: what is left";
    // The first return's row changed to 30 by the row procedure run alone: its share
    // stays within what the others left.
    const qint64 row = value("select saledetailid from ss_saledetail where saleid = ?", {first}).toLongLong();
    const ProcResult alone =
        callProcedure(QStringLiteral("ss_sale_edit"), acc(),
                      ProcArgs()
                          .integer(QStringLiteral("@iFlag1"), 1)
                          .integer(QStringLiteral("@iFlag2"), 2)
                          .integer(QStringLiteral("@iTbid"), first)
                          .text(QStringLiteral("@strFldName"), QString(), 500)
                          .text(QStringLiteral("@strFldContent"), QStringLiteral("rebatesamount=30"), 2000)
                          .text(QStringLiteral("@strCondition"), QStringLiteral("saledetailid=%1").arg(row), 50),
                      QString(), &fx->session(), nullptr);
    ASSERT_EQ(alone.ret, 0) << alone.message.toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(rebateOf(first), 10);
    EXPECT_DOUBLE_EQ(rebateOf(first) + rebateOf(second) + rebateOf(last), 30);
}

// A return's row quoting a sale-out row keeps within the rebate its units earned there
// when the goods' rebate terms have grown since: at its save, at a change of its header
// alone and at an audit of its own, each of which brings the rows to the goods' terms.
TEST_P(SaleBills, AReturnsRebateStaysWithinTheSaleRowsWhenTheGoodsTermsGrow)
{
    acc().exec("update aa_goods set srebatesflag = 1, srebatesamount = 2 where goodsid = ?", {goods});
    Row sold;
    sold.qty = "3";
    Bill wholesale;
    wholesale.typeflag = 1;
    const Answer s = create(wholesale, {sold}, 1);
    ASSERT_EQ(s.status, S_OK_) << s.result.value(0).toStdString() << log().toStdString();
    const qint64 saleRow = value("select saledetailid from ss_saledetail where saleid = ?", {s.result[2]}).toLongLong();
    ASSERT_DOUBLE_EQ(figure("select rebatesamount from ss_saledetail where saledetailid = ?", {saleRow}), 6);
    acc().exec("update aa_goods set srebatesamount = 10 where goodsid = ?", {goods});
    Bill ret = wholesale;
    ret.billtype = 1;
    Row back;
    back.qty = "1";
    back.extraColumns = QStringLiteral(",referbilltype,referbillid");
    back.extraValues = QStringLiteral(",2,%1").arg(saleRow);
    const Answer r = create(ret, {back});
    ASSERT_EQ(r.status, S_OK_) << r.result.value(0).toStdString() << log().toStdString();
    const qint64 id = r.result.value(2).toLongLong();
    const auto rebate = [&] { return figure("select rebatesamount from ss_saledetail where saleid = ?", {id}); };
    EXPECT_DOUBLE_EQ(rebate(), 2) << "saved";
    const Answer changed = save(header(2, id, {}, QStringLiteral("remark='退回'"), 0, 0, 0));
    ASSERT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(rebate(), 2) << "its header changed";
    const Answer audited = audit(id);
    ASSERT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(rebate(), 2) << "audited";
    EXPECT_EQ(log(), QString());
}

// A return quoting a sale-out row pays back no more than the customer paid for the units
// it takes: the row's goods amount less its subsidy and its share of the bill's 优惠金额,
// by units, the earlier returns of the row counted with what they paid back. The sale:
// three units at 100 with 17 % tax, 351, with 30 off (321, 107 a unit). A return quoting
// nothing keeps any price.
TEST_P(SaleBills, AReturnPaysBackNoMoreThanTheCustomerPaidForTheUnitsItTakes)
{
    struct Sold {
        qint64 bill = 0, row = 0;
        QString code;
    };
    auto sell = [&](int typeflag) {
        Row r;
        r.qty = "3";
        r.oldprice = r.newprice = "100";
        r.disc = "1";
        r.discamount = typeflag == 0 ? "30" : "0"; // a wholesale bill's 优惠金额 is the header's alone
        Bill b;
        b.typeflag = typeflag;
        b.extraColumns = QStringLiteral(",discamount");
        b.extraValues = QStringLiteral(",30");
        const Answer a = create(b, {r}, 1);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        const qint64 id = a.result.value(2).toLongLong();
        return Sold{id, value("select saledetailid from ss_saledetail where saleid = ?", {id}).toLongLong(),
                    value("select billcode from ss_sale where saleid = ?", {id}).toString()};
    };
    auto giveBack = [&](int typeflag, qint64 quoted, const char *qty, const char *price, const char *off,
                        int audited = 0) {
        Row r;
        r.qty = qty;
        r.oldprice = r.newprice = price;
        r.disc = "1";
        r.discamount = typeflag == 0 ? off : "0";
        if (quoted > 0) {
            r.extraColumns = QStringLiteral(",referbilltype,referbillid");
            r.extraValues = QStringLiteral(",2,%1").arg(quoted);
        }
        Bill b;
        b.typeflag = typeflag;
        b.billtype = 1;
        b.extraColumns = QStringLiteral(",discamount");
        b.extraValues = QStringLiteral(",%1").arg(QString::fromLatin1(off));
        return create(b, {r}, audited);
    };
    const QString over = QStringLiteral("销售单【%1】的产品【空调】退货金额超过可退金额(%2)！");

    struct Case {
        const char *what;
        int typeflag;
        const char *qty, *price, *off;
        const char *left; // nullptr: taken
    };
    const Case cases[] = {
        {"at the sale's price without its share of the 优惠金额", 0, "1", "100", "0", "107"},
        {"with its share", 0, "1", "100", "10", nullptr},
        {"at a lower price", 0, "1", "90", "0", nullptr},
        {"every unit with the whole 优惠金额", 0, "3", "100", "30", nullptr},
        {"every unit a cent short of it", 0, "3", "100", "29.99", "321"},
        {"wholesale, without the share of the header's 优惠金额", 1, "1", "100", "0", "107"},
        {"wholesale, with it", 1, "1", "100", "10", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Sold s = sell(c.typeflag);
        const Answer a = giveBack(c.typeflag, s.row, c.qty, c.price, c.off);
        if (!c.left) {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
            continue;
        }
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(a.result.value(0), over.arg(s.code, QString::fromLatin1(c.left)));
        EXPECT_DOUBLE_EQ(figure("select referqty from ss_saledetail where saledetailid = ?", {s.row}), 0)
            << "nothing of the refused return stays";
    }

    // A second partial return counts what the first paid back.
    const Sold s = sell(0);
    ASSERT_EQ(giveBack(0, s.row, "2", "100", "20", 1).status, S_OK_) << log().toStdString();
    const Answer second = giveBack(0, s.row, "1", "100", "0");
    EXPECT_EQ(second.result.value(0), over.arg(s.code, "107"));
    const Answer fair = giveBack(0, s.row, "1", "100", "10");
    ASSERT_EQ(fair.status, S_OK_) << fair.result.value(0).toStdString() << log().toStdString();
    // Raised behind the save's back, the open return is refused at its audit alone.
    acc().exec("update ss_saledetail set newprice = 101, oldprice = 101 where saleid = ?", {fair.result[2]});
    const Answer raised = audit(fair.result[2].toLongLong());
    EXPECT_EQ(raised.result.value(0), over.arg(s.code, "107"));
    EXPECT_EQ(value("select billstate from ss_sale where saleid = ?", {fair.result[2]}).toInt(), 0);
    // A return quoting nothing keeps any price.
    const Answer free = giveBack(0, 0, "1", "1000", "0", 1);
    EXPECT_EQ(free.status, S_OK_) << free.result.value(0).toStdString() << log().toStdString();

    // The 优惠金额 of a bill put on its cheap row, beyond that row's amount: the other row
    // is returned at no more than the bill came to (1170 + 11.7 - 100).
    Row dear, cheap;
    dear.qty = cheap.qty = "1";
    dear.disc = cheap.disc = "1";
    dear.oldprice = dear.newprice = "1000";
    cheap.oldprice = cheap.newprice = "10";
    cheap.discamount = "100";
    Bill both;
    both.extraColumns = QStringLiteral(",discamount");
    both.extraValues = QStringLiteral(",100");
    const Answer pair = create(both, {dear, cheap}, 1);
    ASSERT_EQ(pair.status, S_OK_) << pair.result.value(0).toStdString() << log().toStdString();
    const qint64 dearRow =
        value("select min(saledetailid) from ss_saledetail where saleid = ?", {pair.result[2]}).toLongLong();
    const QString pairCode = value("select billcode from ss_sale where saleid = ?", {pair.result[2]}).toString();
    EXPECT_EQ(giveBack(0, dearRow, "1", "1000", "0").result.value(0),
              QStringLiteral("销售单【%1】的退货金额超过可退金额(1081.7)！").arg(pairCode));
    const Answer covered = giveBack(0, dearRow, "1", "1000", "88.3");
    EXPECT_EQ(covered.status, S_OK_) << covered.result.value(0).toStdString() << log().toStdString();
}

// A sale whose subsidy an audited reconciliation bill claims is returned only while the
// claim stays within the subsidy of the units the customer keeps: the claim of all of it
// refuses a return (naming the reconciliation bill) until the bill is un-audited, a claim
// of half of it takes the return of one unit of two, an open claim is checked at its
// own audit. The sales: two units at 180 with 17 % tax under 家电下乡.
TEST_P(SaleBills, AReturnLeavesAnAuditedReconciliationWithinTheSubsidyKept)
{
    const qint64 office =
        acc().insert("insert into aa_company (name, oldchangenew) values ('下乡办', 1)", {}, "companyid");
    Bill rural;
    rural.saletype = 1;
    struct Sold {
        qint64 bill = 0, row = 0;
        QString code;
        double subsidy = 0;
    };
    auto sell = [&] {
        const Answer a = create(rural, {Row()}, 1);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        const qint64 id = a.result.value(2).toLongLong();
        return Sold{id, value("select saledetailid from ss_saledetail where saleid = ?", {id}).toLongLong(),
                    value("select billcode from ss_sale where saleid = ?", {id}).toString(),
                    figure("select sum(subsidy) from ss_saledetail where saleid = ?", {id})};
    };
    auto reconcile = [&](const Sold &s, double amount, int audited) {
        const QStringList head{"1",
                               "2",
                               "1",
                               "0",
                               "checkaccountid",
                               "billtype,billdate,opid,companyid,payamount",
                               QStringLiteral("0,'2026-06-02',57,%1,0").arg(office),
                               "1",
                               "0",
                               "0",
                               "57",
                               QString::number(audited),
                               "0",
                               QString()};
        const QStringList row{
            QStringLiteral("saleid,amount"), QStringLiteral("%1,%2").arg(s.bill).arg(QString::number(amount, 'f', 4)),
            QStringLiteral("checkaccountdetailid=0"), QString(), QStringLiteral("checkaccountdetailid")};
        const Answer a = save(head, row);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        const qint64 id = a.result.value(2).toLongLong();
        return std::pair{id, value("select billcode from ss_checkaccount where checkaccountid = ?", {id}).toString()};
    };
    auto giveBack = [&](const Sold &s) {
        Row r;
        r.qty = "1";
        r.extraColumns = QStringLiteral(",referbilltype,referbillid");
        r.extraValues = QStringLiteral(",2,%1").arg(s.row);
        Bill b = rural;
        b.billtype = 1;
        return create(b, {r}, 1);
    };

    const Sold whole = sell();
    ASSERT_GT(whole.subsidy, 0);
    const auto [claim, claimCode] = reconcile(whole, whole.subsidy, 1);
    const Answer refused = giveBack(whole);
    EXPECT_NE(refused.status, S_OK_);
    EXPECT_EQ(refused.result.value(0),
              QStringLiteral("销售单【%1】已被对帐单【%2】对帐(对帐金额%3)，退货后可对帐的补贴金额只有%4，不能退货！")
                  .arg(whole.code, claimCode, Decimal::parse(QString::number(whole.subsidy, 'f', 4)).toString(),
                       Decimal::parse(QString::number(whole.subsidy / 2, 'f', 4)).toString()));
    EXPECT_DOUBLE_EQ(figure("select referqty from ss_saledetail where saledetailid = ?", {whole.row}), 0);
    ASSERT_EQ(simple(AA_NoPassDelBill, {"1", "0", "2", QString::number(claim), "57"}).status, S_OK_)
        << log().toStdString();
    const Answer afterUnaudit = giveBack(whole);
    EXPECT_EQ(afterUnaudit.status, S_OK_) << afterUnaudit.result.value(0).toStdString() << log().toStdString();

    const Sold half = sell();
    reconcile(half, half.subsidy / 2, 1);
    const Answer withinHalf = giveBack(half);
    EXPECT_EQ(withinHalf.status, S_OK_) << withinHalf.result.value(0).toStdString() << log().toStdString();

    const Sold open = sell();
    const qint64 openClaim = reconcile(open, open.subsidy, 0).first;
    const Answer beforeItsAudit = giveBack(open);
    EXPECT_EQ(beforeItsAudit.status, S_OK_) << beforeItsAudit.result.value(0).toStdString() << log().toStdString();
    const Answer claimAudited =
        save({"1", "2", "0", QString::number(openClaim), "checkaccountid", "", "", "0", "0", "0", "57", "1", "0", ""});
    EXPECT_NE(claimAudited.status, S_OK_) << "its audit finds the claim above the subsidy kept";
    EXPECT_EQ(value("select billstate from ss_checkaccount where checkaccountid = ?", {openClaim}).toInt(), 0);
}

// A return's rows quoting a sale take back their share of what the sale earned (its
// 销售积分 ledger row, by what the quoted rows came to in the sale), whatever the
// customer's member flag or the norm is at the return, and never more than the sale
// earned less what its earlier returns took back. Its rows quoting nothing earn by the
// flag and the norm of today. The sale: qty units at 180 with 17 % tax, 210.6 each.
TEST_P(SaleBills, AReturnTakesBackWhatItsSaleEarnedForTheRowsItQuotes)
{
    struct Line {
        const char *qty;
        bool quotes = true;
        const char *price = "180";
    };
    struct Return {
        QList<Line> lines;
        double takenBack; // the return's 销售积分
    };
    struct Case {
        const char *what;
        const char *sold; // units
        int memberAtSale;
        const char *normAtSale;
        int memberAtReturn;
        const char *normAtReturn;
        QList<Return> returns;
    };
    const Case cases[] = {
        {"a member since the sale", "3", 0, "0.1", 1, "0.1", {{{{"1"}}, 0}}},
        {"a member no longer", "3", 1, "0.1", 0, "0.1", {{{{"1"}}, 21.06}}},
        {"the norm changed", "3", 1, "0.1", 1, "0.5", {{{{"1"}}, 21.06}}},
        {"returned at a lower price", "3", 1, "0.1", 1, "0.1", {{{{"1", true, "90"}}, 21.06}}},
        {"two partial returns add up to its 21.04", "3", 1, "0.0333", 1, "0.0333", {{{{"1"}}, 7.01}, {{{"2"}}, 14.03}}},
        {"a row quoting nothing earns by today", "3", 0, "0.1", 1, "0.5", {{{{"1"}, {"1", false}}, 105.3}}},
        {"an unquoted return of a member", "3", 1, "0.1", 1, "0.5", {{{{"1", false}}, 105.3}}},
        {"an unquoted return of a member no longer", "3", 1, "0.1", 0, "0.1", {{{{"1", false}}, 0}}},
        {"the second half, what the first left", "2", 1, "0.0333", 1, "0.0333", {{{{"1"}}, 7.02}, {{{"1"}}, 7.01}}},
    };
    auto earnedBy = [&](qint64 bill) {
        return figure("select coalesce(sum(qty), 0) from aa_integraldetail where referbilltype = 2 and referbillid = ?",
                      {bill});
    };
    auto standAt = [&](int member, const char *norm) {
        acc().exec("update aa_company set memberflag = ?, totalintegral = 1000 where companyid = ?",
                   {member, customer});
        acc().exec("update xt_accountset set saleintegralnorm = ?", {QString::fromLatin1(norm)});
    };
    QList<qint64> returns;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        standAt(c.memberAtSale, c.normAtSale);
        Row sold;
        sold.qty = c.sold;
        const Answer s = create(Bill(), {sold}, 1);
        ASSERT_EQ(s.status, S_OK_) << s.result.value(0).toStdString() << log().toStdString();
        const qint64 saleRow =
            value("select saledetailid from ss_saledetail where saleid = ?", {s.result[2]}).toLongLong();
        standAt(c.memberAtReturn, c.normAtReturn);
        for (const Return &r : c.returns) {
            QList<Row> rows;
            for (const Line &l : r.lines) {
                Row row;
                row.qty = l.qty;
                row.oldprice = row.newprice = l.price;
                row.disc = "1";
                if (l.quotes) {
                    row.extraColumns = QStringLiteral(",referbilltype,referbillid");
                    row.extraValues = QStringLiteral(",2,%1").arg(saleRow);
                }
                rows << row;
            }
            Bill b;
            b.billtype = 1;
            const Answer a = create(b, rows, 1);
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
            EXPECT_NEAR(earnedBy(a.result[2].toLongLong()), -r.takenBack, 1e-9);
            returns << a.result[2].toLongLong();
        }
    }

    // The first half of the last sale (14.03), un-audited and audited again after the
    // second half: what the second's share left (its 7.02 with it would be more).
    const qint64 firstHalf = returns.at(returns.size() - 2);
    ASSERT_EQ(unaudit(firstHalf).status, S_OK_) << log().toStdString();
    EXPECT_NEAR(earnedBy(firstHalf), 0, 1e-9);
    ASSERT_EQ(audit(firstHalf).status, S_OK_) << log().toStdString();
    EXPECT_NEAR(earnedBy(firstHalf), -7.01, 1e-9);
}

// A sale row whose discount goes beyond its amount (another row of the bill bears it)
// came to nothing in what the sale earned: its return takes back none of the earning and
// gives none, and the return of the other row takes back all of it, in either order. The
// sale: two units at 100 with 17 % tax, 117 each, the second 150 off; it earns a tenth
// of its amount due of 84.
TEST_P(SaleBills, ARowDiscountedBeyondItsAmountTakesBackNoPointsOfItsSale)
{
    acc().exec("update xt_accountset set saleintegralnorm = 0.1");
    acc().exec("update aa_company set memberflag = 1 where companyid = ?", {customer});
    auto balance = [&] { return figure("select totalintegral from aa_company where companyid = ?", {customer}); };
    auto line = [](const char *discount) {
        Row r;
        r.qty = "1";
        r.oldprice = r.newprice = "100";
        r.disc = "1";
        r.discamount = discount;
        return r;
    };
    struct Case {
        const char *what;
        int first, second;              // the sale rows returned, in this order
        double afterFirst, afterSecond; // the customer's points
    };
    const Case cases[] = {
        {"the discounted row first", 1, 0, 8.4, 0},
        {"the discounted row last", 0, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const double start = balance();
        Bill sold;
        sold.extraColumns = QStringLiteral(",discamount");
        sold.extraValues = QStringLiteral(",150");
        const Answer s = create(sold, {line("0"), line("150")}, 1);
        ASSERT_EQ(s.status, S_OK_) << s.result.value(0).toStdString() << log().toStdString();
        ASSERT_NEAR(balance() - start, 8.4, 1e-9);
        const RowPacket rows =
            acc().query("select saledetailid from ss_saledetail where saleid = ? order by saledetailid", {s.result[2]});
        ASSERT_EQ(rows.rows.size(), 2);
        const std::pair<int, double> steps[] = {{c.first, c.afterFirst}, {c.second, c.afterSecond}};
        for (const auto &[at, after] : steps) {
            // The discounted row came to nothing: its return pays nothing back, and the
            // other's no more than the bill's 84.
            const char *off = at == 1 ? "117" : "33";
            Row back = line(off);
            back.extraColumns = QStringLiteral(",referbilltype,referbillid");
            back.extraValues = QStringLiteral(",2,%1").arg(rows.rows[at].value(0).toLongLong());
            Bill b;
            b.billtype = 1;
            b.extraColumns = QStringLiteral(",discamount");
            b.extraValues = QStringLiteral(",%1").arg(QString::fromLatin1(off));
            const Answer a = create(b, {back}, 1);
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
            EXPECT_NEAR(balance() - start, after, 1e-9);
        }
        EXPECT_NEAR(figure("select coalesce(sum(qty), 0) from aa_integraldetail where companyid = ?", {customer}),
                    balance(), 1e-9);
    }
}

// A member's balance below 0, as a set taken over from an older program may hold it:
// what raises it is taken (an un-audit giving redeemed points back, an increase by hand,
// a return giving back more than it takes back, a sale that earns less than he lacks),
// what lowers it is still refused. A sale here is two units at 180 with 17 % tax, 421.2,
// and earns a hundredth of it.
TEST_P(SaleBills, ABalanceBelowZeroTakesWhatRaisesIt)
{
    acc().exec("update xt_accountset set saleintegralnorm = 0.01");
    acc().exec("update aa_company set memberflag = 1, totalintegral = 10 where companyid = ?", {customer});
    auto balance = [&] { return figure("select totalintegral from aa_company where companyid = ?", {customer}); };
    auto redeeming = [](const char *points) {
        return Row{.extraColumns = ",integral", .extraValues = QStringLiteral(",") + QString::fromLatin1(points)};
    };
    const Answer wholesale = create({.typeflag = 1}, {redeeming("5")}, 1);
    ASSERT_EQ(wholesale.status, S_OK_) << wholesale.result.value(0).toStdString() << log().toStdString();
    const Answer retail = create({}, {redeeming("5")}, 1);
    ASSERT_EQ(retail.status, S_OK_) << retail.result.value(0).toStdString() << log().toStdString();
    ASSERT_NEAR(balance(), 4.21, 1e-9);
    acc().exec("update aa_company set totalintegral = -20 where companyid = ?", {customer});
    auto byHand = [&](int kind, const char *points) {
        return call(AA_Insert3,
                    {texts({QString::number(kind), QString::number(customer), QString::number(kind), "0",
                            QString::fromLatin1(points), "", "", "0", ""})},
                    -1);
    };
    auto returnOfRetail = [&] {
        Row back = redeeming("5");
        back.extraColumns += QStringLiteral(",referbilltype,referbillid");
        back.extraValues += QStringLiteral(",2,%1").arg(
            value("select saledetailid from ss_saledetail where saleid = ?", {retail.result[2]}).toLongLong());
        Bill b;
        b.billtype = 1;
        return create(b, {back}, 1);
    };
    qint64 earning = 0;
    struct Step {
        const char *what;
        std::function<Answer()> run;
        const char *refusal; // null: taken
        double after;
    };
    const Step steps[] = {
        {"the un-audit of a sale that redeemed", [&] { return unaudit(wholesale.result[2].toLongLong()); }, nullptr,
         -15},
        {"an increase by hand", [&] { return byHand(0, "2"); }, nullptr, -13},
        {"a decrease by hand", [&] { return byHand(1, "1"); }, "", -13},
        {"a return giving back 5 and taking back 4.21", returnOfRetail, nullptr, -12.21},
        {"a sale that earns less than he lacks",
         [&] {
             const Answer a = create({}, {Row{}}, 1);
             earning = a.result.value(2).toLongLong();
             return a;
         },
         nullptr, -8},
        {"its un-audit", [&] { return unaudit(earning); }, "该单据的积分已使用，不能反审核！", -8},
        {"a sale that redeems", [&] { return create({}, {redeeming("1")}, 1); }, "积分不足！", -8},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        const Answer a = s.run();
        if (s.refusal) {
            EXPECT_NE(a.status, S_OK_);
            if (*s.refusal)
                EXPECT_EQ(a.result.value(0), QString::fromUtf8(s.refusal));
        } else {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        }
        EXPECT_NEAR(balance(), s.after, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SaleBills, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
