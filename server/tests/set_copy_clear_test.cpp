// SPDX-License-Identifier: GPL-3.0-or-later
// A set lived through the real methods (opening stock in a store row, audited retail
// sales that earn and redeem a member's points, an adjustment by hand), then its basic
// data copied into another set, or its business data cleared, on both backends. After
// either the ledgers' own checks find nothing, each member's balance is his points
// history, nothing of the old business is left to be counted, and the set goes on: a
// store row's limit changed, a new opening, a sale that redeems kept points.
#include "common/protocol.h"
#include "lives.h"
#include "server/admin/accountsets.h"
#include "server/admin/backup.h"
#include "server/core/admission.h"
#include "server/core/openitems.h"
#include "server/core/openlines.h"
#include "server/core/schema.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

using livestest::header;
using livestest::row;

const QString kSaleColumns =
    QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid,salesmanid,departmentid,discamount");
const QString kSaleRowColumns = QStringLiteral("goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,"
                                               "discamount,qift,deliver,typeflag,salesmanid,referbilltype,referbillid,"
                                               "integral");

#define ASSERT_OK(call)                                                                                                \
    do {                                                                                                               \
        const Answer a_ = call;                                                                                        \
        ASSERT_EQ(a_.status, S_OK_) << #call << ": " << why(a_);                                                       \
    } while (0)

class SetCopyClear : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 6, 10), QTime(10, 0)));
        acc().exec("update xt_accountset set saleintegralnorm = 0.1");
        department = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
        clerk = salesmanWith({}, QStringLiteral("张一"));
        wang =
            acc().insert("insert into aa_company (name, customer, membercode, memberflag) values ('王五', 1, 'M1', 1)",
                         {}, "companyid");
        li = acc().insert("insert into aa_company (name, customer, membercode, memberflag) values ('李四', 1, 'M2', 1)",
                          {}, "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        tv = acc().insert("insert into aa_goods (tablecode, name, fullname, checksn) values ('D1', '电视', '电视', 1)",
                          {}, "goodsid");
        cash = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        aircon = acc().insert("insert into aa_goods (tablecode, name, fullname) values ('K1', '空调', '空调')", {},
                              "goodsid");
        live(fx->session());
    }

    QString log() const { return fx->errorLogLines().join('\n'); }
    // An answer's message and the error log, for a failure's text.
    std::string why(const Answer &a) const
    {
        return (a.result.join(QLatin1Char('|')) + QLatin1Char('\n') + log()).toStdString();
    }

    // The goods editor's save of store rows: inserted rows (columns, values) or one row's
    // update (a SET list).
    Answer storeRows(Session &s, const QString &columns, const QString &values, qint64 updated = 0)
    {
        const QString own = QStringLiteral("goodsid=%1").arg(aircon);
        QStringList insCounts{"0", "0"}, ins, updCounts{"0", "0"}, upd;
        if (updated) {
            updCounts[0] = "1";
            const QString key = QStringLiteral("partstoreid=%1").arg(updated);
            upd = {values, key, "partstoreid=0", key};
        } else {
            insCounts[0] = "1";
            ins = {columns, values, "partstoreid=0", "", "partstoreid"};
        }
        QVariantList args{1,
                          0,
                          texts({"", "", "", "", "", ""}),
                          QVariant(QByteArray()),
                          texts({"0", "8", "1"}),
                          texts({}),
                          texts({"aa_goods", "", own, "goodsid<0", own, "goodsid", QString::number(aircon), ""}),
                          2,
                          texts({"aa_partstore", "aa_dismountingconfig"}),
                          texts(insCounts),
                          texts(ins),
                          texts(updCounts),
                          texts(upd),
                          texts({"0", "0"}),
                          texts({}),
                          QVariant()};
        const Dispatcher::Outcome o = fx->dispatcher().invoke(s, AA_MutliTB, args);
        Answer a;
        a.status = o.status;
        for (const auto &v : args[15].toList())
            a.result << v.toString();
        return a;
    }

    // An audited retail sale of the member, one row of qty at price redeeming points; when
    // back, a return quoting the row of his latest sale-out, giving points back.
    Answer sale(Session &s, qint64 customer, const char *qty, const char *price, const char *points, bool back = false)
    {
        const qint64 quoted =
            back ? db().scalar("select max(d.saledetailid) from ss_saledetail d join ss_sale b on b.saleid = d.saleid "
                               "where b.billtype = 0 and b.customerid = ?",
                               {customer})
                       .toLongLong()
                 : 0;
        QStringList ins = row("saledetailid", kSaleRowColumns,
                              QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,0,0,%5,%6,%7,%8")
                                  .arg(aircon)
                                  .arg(store)
                                  .arg(QString::fromLatin1(qty), QString::fromLatin1(price))
                                  .arg(clerk)
                                  .arg(back ? 2 : 0)
                                  .arg(quoted)
                                  .arg(QString::fromLatin1(points)));
        ins << QString();
        const QStringList head = header(1, 1, 1, 0, "saleid", kSaleColumns,
                                        QStringLiteral("%1,0,'%2',0,57,%3,%4,%5,0")
                                            .arg(back ? 1 : 0)
                                            .arg(fx->clock().now().date().toString(Qt::ISODate))
                                            .arg(customer)
                                            .arg(clerk)
                                            .arg(department),
                                        1, 1);
        return call(s, AA_EditBill, {texts(head), texts(ins), texts({QString()}), texts({QString()}), QVariant()}, 4);
    }

    // An audited receipt of amount from the customer into the cash account, in advance of
    // any bill (预收).
    Answer receipt(Session &s, qint64 customer, const char *amount)
    {
        const QStringList head{"3",
                               "0",
                               "1",
                               "0",
                               "cashid",
                               "billtype,chargetype,billdate,aramount,opid,companyid,chargeaccountid",
                               QStringLiteral("0,1,'%1',%2,1,%3,%4")
                                   .arg(fx->clock().now().date().toString(Qt::ISODate), QString::fromLatin1(amount))
                                   .arg(customer)
                                   .arg(cash),
                               "0",
                               "0",
                               "0",
                               "12",
                               "1",
                               ""};
        return call(s, AA_EditBill,
                    {texts(head), texts({QString()}), texts({QString()}), texts({QString()}), QVariant()}, 4);
    }

    // An audited stock-in bill by hand of one unit of the television, and its serial bill
    // receiving the number sn.
    void receiveSerial(Session &s, const char *sn)
    {
        const QString day = QStringLiteral("'%1'").arg(fx->clock().now().date().toString(Qt::ISODate));
        const QStringList in{
            "2", "0", "1",  "0", "inoutid", "billdate,opid,billtype", day + QStringLiteral(",57,0"), "1",
            "0", "0", "57", "1", ""};
        const QStringList line{"goodsid,storeid,qty,price,goodsamount,referbilltype",
                               QStringLiteral("%1,%2,1,10,0,0").arg(tv).arg(store),
                               "inoutdetailid=0",
                               QString(),
                               "inoutdetailid",
                               QString()};
        const Answer a =
            call(s, AA_EditBill, {texts(in), texts(line), texts({QString()}), texts({QString()}), QVariant()}, 4);
        ASSERT_EQ(a.status, S_OK_) << "stock in: " << why(a);
        const qint64 bill = a.result.value(2).toLongLong();
        const qint64 row =
            s.account().scalar("select inoutdetailid from st_inoutdetail where inoutid = ?", {bill}).toLongLong();
        const QStringList head{
            "2", "9", "1",  "0", "goodssnid", "billdate,opid,billtype", day + QStringLiteral(",57,0"), "1",
            "0", "0", "57", "1", ""};
        const QStringList record{
            "inreferbilltype,inreferbillid,inreferdetailid,goodsid,sn1,sn2",
            QStringLiteral("10,%1,%2,%3,'%4',''").arg(bill).arg(row).arg(tv).arg(QString::fromLatin1(sn)),
            "goodssn1detailid=0",
            QString(),
            "goodssn1detailid",
            QString()};
        const Answer b =
            call(s, AA_EditBill, {texts(head), texts(record), texts({QString()}), texts({QString()}), QVariant()}, 4);
        ASSERT_EQ(b.status, S_OK_) << "serial " << sn << ": " << why(b);
    }

    Answer adjust(Session &s, qint64 customer, int type, const char *points)
    {
        return call(s, AA_Insert3,
                    {texts({QString::number(type), QString::number(customer), QString::number(type), "0",
                            QString::fromLatin1(points), "", fx->clock().now().date().toString(Qt::ISODate),
                            QString::number(s.operatorId), ""})},
                    kNoResult);
    }

    // What the set lives before the copy or the clearing: 4 in stock at 25 as the store
    // row's opening; 王五 buys 1 at 100 (earning 10) and 1 at 200 redeeming 5 (earning
    // 20), brings the second back; 李四 is given 50 by hand, buys 1 at 100 and pays 300
    // in advance; a television comes in with its serial number SN-1.
    void live(Session &s)
    {
        ASSERT_OK(storeRows(s, "storeid,startstock,startcost", QStringLiteral("%1,4,25").arg(store)));
        ASSERT_OK(sale(s, wang, "1", "100", "0"));
        ASSERT_OK(sale(s, wang, "1", "200", "5"));
        ASSERT_OK(sale(s, wang, "1", "200", "5", true));
        ASSERT_OK(adjust(s, li, 0, "50"));
        ASSERT_OK(sale(s, li, "1", "100", "0"));
        ASSERT_OK(receipt(s, li, "300"));
        receiveSerial(s, "SN-1");
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_EQ(
            db().scalar("select count(*) from st_goodssn1detail where sn1 = 'SN-1' and billstate = 0").toLongLong(), 1);
        ASSERT_EQ(
            livestest::money(db().scalar("select amount from aa_chargeaccount where chargeaccountid = ?", {cash})),
            "300");
        ASSERT_EQ(money(db(), wang), "10");
        ASSERT_EQ(money(db(), li), "60");
        ASSERT_TRUE(holds(db()).isEmpty()) << holds(db()).join('\n').toStdString();
    }

    db::Connection &db() { return acc(); }
    static QString money(db::Connection &c, qint64 customer)
    {
        return livestest::money(c.scalar("select totalintegral from aa_company where companyid = ?", {customer}));
    }

    // What does not hold in a set: the stock ledger's and the open items' own checks,
    // and each member's balance against his points history.
    static QStringList holds(db::Connection &c)
    {
        QStringList out = stock::check(c) + openitems::check(c) + livestest::storeProblems(c);
        for (const auto &r : c.query("select companyid, totalintegral, (select coalesce(sum(d.qty), 0) from "
                                     "aa_integraldetail d where d.companyid = a.companyid) from aa_company a")
                                 .rows)
            if (livestest::money(r[1]) != livestest::money(r[2]))
                out << QStringLiteral("customer %1 holds %2 points, his history %3")
                           .arg(r[0].toString(), livestest::money(r[1]), livestest::money(r[2]));
        return out;
    }

    // The business of the lived set, none of which may be left to be counted.
    static void expectNoBusiness(db::Connection &c)
    {
        for (const char *sql :
             {"select count(*) from ss_sale", "select count(*) from ss_saledetail",
              "select count(*) from st_stockjournal", "select count(*) from st_stocktotal",
              "select count(*) from xt_billno", "select count(*) from ac_counteract",
              "select count(*) from aa_integraldetail where referbillid <> 0",
              "select count(*) from aa_partstore where stock <> 0 or startstock <> 0", "select count(*) from ac_cash",
              "select count(*) from ac_accountjournal", "select count(*) from ac_cashtotal",
              "select count(*) from st_inout", "select count(*) from st_goodssn1detail",
              "select count(*) from aa_chargeaccount where amount <> 0",
              "select count(*) from aa_company where ar <> 0 or ap <> 0 or balance <> 0"}) {
            SCOPED_TRACE(sql);
            EXPECT_EQ(c.scalar(QString::fromLatin1(sql)).toLongLong(), 0);
        }
    }

    // The set goes on after the copy or the clearing: a limit changed on the store row
    // moves no stock; a new opening of 3 at 30, and 王五 buys 1 at 100 redeeming 4 of the
    // points he kept (when he kept any) and earning 10; he pays 80 in advance into the
    // cash account, which held nothing; the serial number the set received before is
    // received again.
    void goOn(Session &s, db::Connection &c, const QString &keptByWang)
    {
        const qint64 storeRow =
            c.scalar("select partstoreid from aa_partstore where goodsid = ? and storeid = ?", {aircon, store})
                .toLongLong();
        ASSERT_GT(storeRow, 0);
        ASSERT_OK(storeRows(s, {}, "maxstock=9", storeRow));
        EXPECT_EQ(livestest::money(c.scalar("select stock from aa_partstore where partstoreid = ?", {storeRow})), "0")
            << "the limit of a store row posts no opening the set was never given";
        EXPECT_TRUE(holds(c).isEmpty()) << holds(c).join('\n').toStdString();

        ASSERT_OK(storeRows(s, {}, "startstock=3,startcost=30", storeRow));
        const Decimal kept = Decimal::parse(keptByWang);
        const char *redeemed = kept.isPositive() ? "4" : "0";
        const Answer a = sale(s, wang, "1", "100", redeemed);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(money(c, wang), livestest::money((kept - Decimal::parse(QString::fromLatin1(redeemed)) +
                                                    Decimal::parse(QStringLiteral("10")))
                                                       .toVariant()));
        ASSERT_OK(receipt(s, wang, "80"));
        receiveSerial(s, "SN-1");
        EXPECT_EQ(livestest::money(c.scalar("select amount from aa_chargeaccount where chargeaccountid = ?", {cash})),
                  "80");
        EXPECT_TRUE(holds(c).isEmpty()) << holds(c).join('\n').toStdString();
    }

    qint64 department = 0, clerk = 0, wang = 0, li = 0, store = 0, aircon = 0, tv = 0, cash = 0;
};

// The copy keeps the members' balances (and brings no history): each balance comes with
// an opening line of its history, so that the balance is its history in the new set; the
// store rows' opening figures, whose stock did not come, do not come either.
TEST_P(SetCopyClear, ACopyOfALivedSetHoldsEveryLedgerAndGoesOn)
{
    const int source = fx->listAccountSet(QStringLiteral("甲帐套"), fx->accountDbName());
    const QString targetDb = fx->createAccountDatabase(kSchemaVersion);
    const int target = fx->listAccountSet(QStringLiteral("乙帐套"), targetDb);
    admin::AccountSetAdmin admin(fx->adminEnv());
    const admin::AdminResult r = admin.copyBasicData(source, target);
    ASSERT_TRUE(r.ok) << r.message.toStdString() << log().toStdString();

    auto copied = fx->adminEnv().openAccount(targetDb);
    EXPECT_TRUE(holds(*copied).isEmpty()) << holds(*copied).join('\n').toStdString();
    expectNoBusiness(*copied);
    EXPECT_EQ(money(*copied, wang), "10") << "the balance is kept";
    EXPECT_EQ(money(*copied, li), "60");
    EXPECT_EQ(copied->scalar("select count(*) from aa_integraldetail").toLongLong(), 2) << "one opening line a member";
    // The source is as it was.
    EXPECT_EQ(money(db(), wang), "10");
    EXPECT_TRUE(holds(db()).isEmpty()) << holds(db()).join('\n').toStdString();

    // A new row takes a key above the system rows of its table, as in every set: a grid
    // layout of the target's own is no system layout (gridid 99 and below).
    const qint64 layout = copied->insert("insert into xt_grid (formid, name) values (9001, '我的布局')", {}, "gridid");
    EXPECT_GT(layout, 99);

    copied->exec("update xt_accountset set saleintegralnorm = 0.1");
    auto s = fx->newSession();
    s->openAccount(fx->app().databaseSettings(targetDb), target, targetDb);
    bindOperator(*s, 1, QStringLiteral("admin"), true, QString());
    goOn(*s, *copied, "10");
    // The history lists the opening line by its kind.
    s->queryClt = RowPacket();
    const Answer listed =
        call(*s, AA_Query, {texts({"0", "0", "62", "1", QStringLiteral(" a.customerid=%1").arg(li)}), QVariant()});
    ASSERT_EQ(listed.status, S_OK_) << log().toStdString();
    ASSERT_EQ(s->queryClt.rows.size(), 1);
    EXPECT_EQ(s->queryClt.value(0, "by_billtype").toString(), QStringLiteral("期初积分"));
    EXPECT_EQ(livestest::money(s->queryClt.value(0, "qty")), "60");
}

// The records of the source's service orders, visits and settlements that live in tables
// of the aa_ kind come no more than their orders: their keys start again in the target,
// where the first work order would take the source's parts lines (reserving and drawing
// their stock) and the first bills its commission lines, reminders and waybills.
TEST_P(SetCopyClear, ACopyBringsNoRecordsOfTheSourcesOrders)
{
    const qint64 customer = wang;
    acc().exec("insert into aa_workdetail (workdetailid, billtype, referbillid, billstate) values (1, 1, 1, 0)");
    const QString day = QStringLiteral("'2026-06-10'");
    const struct {
        const char *table, *values;
    } orders[] = {
        {"aa_goodsdetail", "(workdetailid, goodsid, storeid, qty) values (1, {goods}, {store}, 2)"},
        {"aa_dispatchdetail", "(billtype, referbilltype, referbillid, staffid, amount) values (0, 1, 1, {staff}, 30)"},
        {"aa_batchcharge", "(billtype, opid) values (0, 1)"},
        {"aa_callconfirm", "(billtype, referbillid, customerid) values (1, 1, {customer})"},
        {"aa_expressprint", "(reportno, backid, opid) values (1, 1, 1)"},
        {"aa_visitpromotional", "(billcode, customerid, startdate, enddate) values ('CX1', {customer}, {day}, {day})"},
        {"aa_visitpromotionaldetail", "(visitpromotionalid, reminderdate) values (1, {day})"},
    };
    for (const auto &o : orders)
        acc().exec(
            QStringLiteral("insert into %1 %2")
                .arg(QString::fromLatin1(o.table), QString::fromLatin1(o.values)
                                                       .replace(QStringLiteral("{goods}"), QString::number(aircon))
                                                       .replace(QStringLiteral("{store}"), QString::number(store))
                                                       .replace(QStringLiteral("{staff}"), QString::number(clerk))
                                                       .replace(QStringLiteral("{customer}"), QString::number(customer))
                                                       .replace(QStringLiteral("{day}"), day)));
    const int source = fx->listAccountSet(QStringLiteral("甲帐套"), fx->accountDbName());
    const QString targetDb = fx->createAccountDatabase(kSchemaVersion);
    const int target = fx->listAccountSet(QStringLiteral("乙帐套"), targetDb);
    const admin::AdminResult r = admin::AccountSetAdmin(fx->adminEnv()).copyBasicData(source, target);
    ASSERT_TRUE(r.ok) << r.message.toStdString() << log().toStdString();

    auto copied = fx->adminEnv().openAccount(targetDb);
    for (const auto &o : orders) {
        SCOPED_TRACE(o.table);
        EXPECT_EQ(
            copied->scalar(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(o.table))).toLongLong(),
            0);
    }
    // The target's first repair order and its work order reserve nothing.
    copied->exec("insert into rp_repair (repairid, billcode, billstate) values (1, 'WX1', 0)");
    copied->exec("insert into aa_workdetail (workdetailid, billtype, referbillid, billstate) values (1, 1, 1, 0)");
    EXPECT_TRUE(openlines::perGoodsAndStore(*copied, openlines::Kind::Reserved, {aircon}).isEmpty());
}

TEST_P(SetCopyClear, AClearedSetHoldsEveryLedgerAndGoesOn)
{
    admin::installClearingBackup(fx->app());
    ASSERT_EQ(call(AA_InitData, {1, QVariant()}).status, S_OK_) << log().toStdString();
    EXPECT_TRUE(holds(db()).isEmpty()) << holds(db()).join('\n').toStdString();
    expectNoBusiness(db());
    EXPECT_EQ(db().scalar("select count(*) from aa_integraldetail").toLongLong(), 0);
    EXPECT_EQ(money(db(), wang), "0");
    goOn(fx->session(), db(), "0");
}

INSTANTIATE_TEST_SUITE_P(Backends, SetCopyClear, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
