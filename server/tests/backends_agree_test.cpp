// SPDX-License-Identifier: GPL-3.0-or-later
// A dealer on a multi-machine (PostgreSQL) account set sees what one on a single machine
// (SQLite) sees. One small month of business goes into a fresh set on each backend
// through the server's own methods (catalogue rows through AA_Insert1, bills through
// AA_EditBill and AA_NoPassDelBill, service orders through ISRP_CreateBill): odd and half
// cents, returns and their negative figures, empty remarks beside none, Chinese names,
// two customers of one name, bills of one day. Then every numbered query (whole, its
// first page of three rows and its counts), every report, the loads of the bills and
// every delivered print of the first bills of each kind answer on both, and the answers
// are compared cell for cell as the client reads them off the wire: the same status,
// fields of the same kinds, and the same texts in the same order (so that a grid sorted
// by any column also shows the same rows). Nothing per set is left out but the
// database's name: both sets are made alike, so their keys agree, and every time saved
// is the fixture's clock.
#include "common/decimal.h"
#include "common/protocol.h"
#include "common/rowpacket.h"
#include "platform/testing/backends.h"
#include "server/core/servicerules.h"
#include "server/core/session.h"
#include "server/core/testing/serverfixture.h"
#include "server/queries/catalogue.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::ServerFixture;

namespace {

const QString kSaleColumns =
    QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid,salesmanid,departmentid,discamount,remark");
const QString kSaleRowColumns = QStringLiteral("goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,"
                                               "discamount,qift,deliver,typeflag,salesmanid,referbilltype,referbillid");
const QString kPurchaseColumns = QStringLiteral("billdate,opid,billtype,providerid,salesmanid,departmentid,remark");
const QString kPurchaseRowColumns = QStringLiteral("storeid,goodsid,qty,oldprice,disc,newprice,taxrate,amount,"
                                                   "taxamount,goodsamount,rebatesamount,pull,referqty,referbilltype,"
                                                   "referbillid");

// The header of a bill save as each family's form sends it.
QStringList header(int family, int kind, int mode, qint64 id, const char *key, const QString &cols, const QString &vals,
                   int ins, int audit)
{
    QStringList h{QString::number(family),
                  QString::number(kind),
                  QString::number(mode),
                  QString::number(id),
                  QString::fromLatin1(key),
                  cols,
                  vals,
                  QString::number(ins),
                  "0",
                  "0",
                  "57",
                  QString::number(audit)};
    if (family == 0)
        h << "0"
          << "";
    else
        h << "0"
          << "2"
          << ""
          << "0"; // no authoriser, no waiver
    return h;
}
QStringList row(const char *key, const QString &cols, const QString &vals)
{
    return {cols, vals, QString::fromLatin1(key) + "=0", QString(), QString::fromLatin1(key)};
}
QVariantList texts(const QStringList &l)
{
    QVariantList out;
    for (const auto &s : l)
        out << s;
    return out;
}

// One backend's account set, seeded and asked.
class Dealer {
public:
    explicit Dealer(ServerFixture &fx) : m_fx(fx) {}

    struct Answer {
        qint32 status = 0;
        QStringList result;
    };
    Answer call(int dispid, QVariantList args, int resultArg)
    {
        const Dispatcher::Outcome o = m_fx.dispatcher().invoke(m_fx.session(), dispid, args);
        Answer a;
        a.status = o.status;
        if (resultArg >= 0 && resultArg < args.size())
            for (const QVariant &e : args[resultArg].toList())
                a.result << e.toString();
        return a;
    }
    qint64 insert(const char *table, const char *key, const QString &cols, const QString &vals)
    {
        const Answer a =
            call(AA_Insert1,
                 {texts({QString::fromLatin1(table), cols, vals, "", "", QString::fromLatin1(key)}), QVariant()}, 1);
        EXPECT_EQ(a.status, S_OK_) << table << ": " << a.result.value(0).toStdString() << log();
        return a.result.value(1).toLongLong();
    }
    qint64 save(const QStringList &head, QStringList rows)
    {
        const Answer a =
            call(AA_EditBill,
                 {texts(head), texts(rows << QString()), texts({QString()}), texts({QString()}), QVariant()}, 4);
        EXPECT_EQ(a.status, S_OK_) << head.join('|').toStdString() << ": " << a.result.value(0).toStdString() << log();
        return a.result.value(2).toLongLong();
    }
    void at(int month, int day, QTime time = QTime(10, 0))
    {
        m_fx.clock().set(QDateTime(QDate(2026, month, day), time));
    }
    qint64 firstRow(const char *table, const char *key, const char *parent, qint64 id)
    {
        return m_fx.account()
            .scalar(QStringLiteral("select min(%1) from %2 where %3 = ?")
                        .arg(QString::fromLatin1(key), QString::fromLatin1(table), QString::fromLatin1(parent)),
                    {id})
            .toLongLong();
    }
    std::string log() const { return "\n" + m_fx.errorLogLines().join('\n').toStdString(); }

    struct SaleRow {
        qint64 goods;
        const char *qty, *price, *tax = "0", *discount = "0";
        int gift = 0, referType = 0;
        qint64 referId = 0;
    };
    qint64 sale(int typeflag, int billtype, const char *day, qint64 customer, qint64 salesman, qint64 department,
                const char *remark, const QList<SaleRow> &rows, int audit = 1)
    {
        QStringList ins;
        Decimal discount;
        for (const SaleRow &r : rows) {
            discount += Decimal::parse(QString::fromLatin1(r.discount));
            ins << row("saledetailid", kSaleRowColumns,
                       QStringLiteral("%1,%2,%3,%4,1,%4,%5,0,0,%6,%7,0,0,%8,%9,%10")
                           .arg(r.goods)
                           .arg(store)
                           .arg(QString::fromLatin1(r.qty), QString::fromLatin1(r.price), QString::fromLatin1(r.tax),
                                QString::fromLatin1(r.discount))
                           .arg(r.gift)
                           .arg(salesman)
                           .arg(r.referType)
                           .arg(r.referId));
        }
        const QString columns = kSaleColumns + paidAtDesk.section(QLatin1Char('|'), 0, 0);
        return save(
            header(1, 1, 1, 0, "saleid", columns,
                   QStringLiteral("%1,0,'%2',%3,57,%4,%5,%6,%8,%7")
                           .arg(billtype)
                           .arg(QString::fromLatin1(day))
                           .arg(typeflag)
                           .arg(customer)
                           .arg(salesman)
                           .arg(department)
                           .arg(remark ? QStringLiteral("'%1'").arg(QString::fromUtf8(remark)) : QStringLiteral("null"))
                           .arg(discount.toString()) +
                       paidAtDesk.section(QLatin1Char('|'), 1, 1),
                   int(rows.size()), audit),
            ins);
    }
    struct PurchaseRow {
        qint64 goods;
        const char *qty, *price, *tax = "0";
        int referType = 0;
        qint64 referId = 0;
    };
    qint64 purchase(int billtype, const char *day, qint64 provider, qint64 salesman, qint64 department,
                    const char *remark, const QList<PurchaseRow> &rows, int audit = 1)
    {
        QStringList ins;
        for (const PurchaseRow &r : rows)
            ins << row("purchasedetailid", kPurchaseRowColumns,
                       QStringLiteral("%1,%2,%3,%4,1,%4,%5,0,0,0,0,0,0,%6,%7")
                           .arg(store)
                           .arg(r.goods)
                           .arg(QString::fromLatin1(r.qty), QString::fromLatin1(r.price), QString::fromLatin1(r.tax))
                           .arg(r.referType)
                           .arg(r.referId));
        return save(
            header(0, 1, 1, 0, "purchaseid", kPurchaseColumns,
                   QStringLiteral("'%1',57,%2,%3,%4,%5,%6")
                       .arg(QString::fromLatin1(day))
                       .arg(billtype)
                       .arg(provider)
                       .arg(salesman)
                       .arg(department)
                       .arg(remark ? QStringLiteral("'%1'").arg(QString::fromUtf8(remark)) : QStringLiteral("null")),
                   int(rows.size()), audit),
            ins);
    }

    // The month: May's last day, June's business, July's first day.
    void seed()
    {
        at(5, 1, QTime(9, 0));
        const qint64 one = insert("aa_department", "departmentid", "name,remark", "'一部',''");
        const qint64 two = insert("aa_department", "departmentid", "name", "'二部'");
        const qint64 clerk1 = insert("aa_staff", "staffid", "tablecode,name,salesman,remark", "'Z1','张一',1,'老员工'");
        const qint64 clerk2 = insert("aa_staff", "staffid", "tablecode,name,salesman,remark", "'Z2','李二',1,''");
        // Two customers of one name, and one of a Latin name in another case.
        const qint64 wang1 = insert("aa_company", "companyid", "tablecode,name,customer,adr,remark",
                                    "'C1','王五',1,'北京市朝阳区','老客户'");
        const qint64 wang2 = insert("aa_company", "companyid", "tablecode,name,customer,adr", "'C2','王五',1,''");
        const qint64 abc =
            insert("aa_company", "companyid", "tablecode,name,customer,phone", "'C3','abc Shop',1,'010'");
        const qint64 haifeng =
            insert("aa_company", "companyid", "tablecode,name,provider,remark", "'P1','海风',1,'含税'");
        const qint64 yuanshan = insert("aa_company", "companyid", "tablecode,name,provider", "'P2','远山',1");
        store = insert("aa_store", "storeid", "tablecode,name,typeflag,remark", "'S1','一仓',0,''");
        // Prices of odd and half cents; one goods without a purchase price.
        const qint64 aircon =
            insert("aa_goods", "goodsid", "tablecode,name,goodsmodal,pprice,sprice,srebatesflag,srebatesamount,remark",
                   "'K1','空调','KF-35',60.125,99.995,1,5,'变频'");
        const qint64 fridge = insert("aa_goods", "goodsid", "tablecode,name,goodsmodal,pprice,sprice,remark",
                                     "'B2','冰箱','',30.005,52.5,''");
        const qint64 kettle = insert("aa_goods", "goodsid", "tablecode,name,sprice", "'H3','Kettle',0.125");
        const qint64 cashAccount = insert("aa_chargeaccount", "chargeaccountid", "name", "'现金'");
        const qint64 cash = insert("aa_chargetype", "chargetypeid", "name,chargeaccountid",
                                   QStringLiteral("'现金',%1").arg(cashAccount));
        m_fx.account().exec("update xt_accountset set saleinout = 1, purchaseinout = 1");

        at(5, 31);
        purchase(0, "2026-05-31", haifeng, clerk1, one, nullptr, {{aircon, "4", "60.125"}});
        sale(1, 0, "2026-05-31", abc, clerk2, two, "", {{aircon, "1", "90"}});

        at(6, 1);
        const qint64 received =
            purchase(0, "2026-06-01", haifeng, clerk1, one, "首批",
                     {{aircon, "10", "60.125", "0.13"}, {fridge, "10", "30.005"}, {kettle, "3", "0.333"}});
        // Two sales of one day to the two customers of one name.
        const qint64 retail = sale(0, 0, "2026-06-01", wang1, clerk1, one, "送货上门",
                                   {{aircon, "2", "99.995", "0", "0.01"}, {fridge, "1", "0", "0", "0", 1}});
        sale(0, 0, "2026-06-01", wang2, clerk1, one, nullptr, {{kettle, "1", "0.125"}});

        // 王五 orders 3 冰箱 of 52.505; one is bought for the order.
        at(6, 5);
        const qint64 salesOrder =
            save(header(1, 0, 1, 0, "orderid", "billdate,opid,customerid,salesmanid,departmentid,remark",
                        QStringLiteral("'2026-06-05',57,%1,%2,%3,''").arg(wang1).arg(clerk1).arg(one), 1, 1),
                 row("orderdetailid", "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount",
                     QStringLiteral("%1,%2,3,52.505,1,52.505,0,0,0,0").arg(fridge).arg(store)));
        save(header(0, 0, 1, 0, "orderid", "billdate,opid,providerid,salesmanid,departmentid",
                    QStringLiteral("'2026-06-05',57,%1,%2,%3").arg(yuanshan).arg(clerk2).arg(two), 1, 1),
             row("orderdetailid",
                 "goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,referqty,notqty,"
                 "referbilltype,referbillid",
                 QStringLiteral("%1,1,30.125,1,30.125,0.17,0,0,0,0,0,2,%2")
                     .arg(fridge)
                     .arg(firstRow("ss_orderdetail", "orderdetailid", "orderid", salesOrder))));

        at(6, 10);
        const qint64 wholesale = sale(1, 0, "2026-06-10", abc, clerk2, two, "",
                                      {{aircon, "3", "90.005", "0.13", "10"}, {fridge, "2", "52.5"}});

        // abc Shop pays 100.005 of the wholesale bill less a discount of half a cent, and
        // 20 in advance.
        at(6, 12);
        const qint64 owed = m_fx.account()
                                .scalar("select min(counteractid) from ac_counteract where billtype = 0 and "
                                        "referbillid = ?",
                                        {wholesale})
                                .toLongLong();
        save(header(3, 0, 1, 0, "cashid",
                    "billtype,chargetype,billdate,aramount,discamount,opid,chargeaccountid,companyid,salesmanid,remark",
                    QStringLiteral("0,0,'2026-06-12',100.005,0.005,57,%1,%2,%3,'转账'")
                        .arg(cashAccount)
                        .arg(abc)
                        .arg(clerk2),
                    1, 1),
             row("cashdetailid", "counteractid,amount", QStringLiteral("%1,100.005").arg(owed)));
        save(header(3, 0, 1, 0, "cashid",
                    "billtype,chargetype,billdate,aramount,discamount,opid,chargeaccountid,companyid",
                    QStringLiteral("0,1,'2026-06-12',20,0,57,%1,%2").arg(cashAccount).arg(abc), 0, 1),
             {});

        // Other stock in and out, and two 冰箱 moved to the second store.
        at(6, 14);
        const qint64 second = insert("aa_store", "storeid", "tablecode,name,typeflag", "'S2','二仓',0");
        save(header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype,departmentid,remark",
                    QStringLiteral("'2026-06-14',57,0,%1,'盘盈'").arg(one), 1, 1),
             row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                 QStringLiteral("%1,%2,5,0.335,0,0").arg(kettle).arg(store)));
        save(header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype,departmentid",
                    QStringLiteral("'2026-06-14',57,1,%1").arg(two), 1, 1),
             row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                 QStringLiteral("%1,%2,1,30.005,0,0").arg(fridge).arg(store)));
        save(header(2, 1, 1, 0, "allotid", "billdate,opid,billtype,outstoreid,instoreid,departmentid",
                    QStringLiteral("'2026-06-14',57,0,%1,%2,%3").arg(store).arg(second).arg(two), 1, 1),
             row("allotdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                 QStringLiteral("%1,2,0,0,0,0").arg(fridge)));

        // A repair and an installation registered for 王五 and abc Shop.
        at(6, 14, QTime(15, 30, 5));
        const qint64 repairMode = insert("aa_repairmode", "repairmodeid", "name,qc", "'上门',0");
        const qint64 installMode = insert("aa_installmode", "installmodeid", "name", "'送装'");
        for (const auto &[kind, mode, column, customer, remark] :
             {std::tuple{1, repairMode, "repairmodeid", wang1, "不制冷"},
              std::tuple{0, installMode, "installmodeid", abc, ""}}) {
            const Answer a =
                call(ISRP_CreateBill,
                     {texts({QString::number(kind), "1", "1"}),
                      texts({QStringLiteral("billdate,customerid,billtype,%1,salesmanid,departmentid,remark")
                                 .arg(QString::fromLatin1(column))}),
                      texts({QStringLiteral("'2026-06-14 15:30:05',%1,0,%2,%3,%4,'%5'")
                                 .arg(customer)
                                 .arg(mode)
                                 .arg(clerk1)
                                 .arg(one)
                                 .arg(QString::fromUtf8(remark))}),
                      QVariant()},
                     3);
            EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << log();
        }

        at(6, 15);
        purchase(1, "2026-06-15", haifeng, clerk2, one, "退货",
                 {{aircon, "2", "60.125", "0.13", 2,
                   firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", received)}});

        at(6, 20);
        // The return takes back its unit's share of the 10 off.
        sale(1, 1, "2026-06-20", abc, clerk2, one, "",
             {{aircon, "1", "90.005", "0.13", "2.5", 0, 2,
               firstRow("ss_saledetail", "saledetailid", "saleid", wholesale)}});
        purchase(0, "2026-06-20", yuanshan, clerk2, two, "", {{fridge, "7", "30.5"}}, 0);

        at(6, 25);
        // Its share of the sale's 0.01 off.
        sale(
            0, 1, "2026-06-25", wang1, clerk1, one, "退一台",
            {{aircon, "1", "99.995", "0", "0.005", 0, 2, firstRow("ss_saledetail", "saledetailid", "saleid", retail)}});

        at(6, 27);
        const qint64 removed = sale(1, 0, "2026-06-27", wang2, clerk2, two, nullptr, {{aircon, "6", "95"}}, 0);
        EXPECT_EQ(
            call(AA_NoPassDelBill, {texts({"1", "1", "1", QString::number(removed), "57"}), QVariant()}, 1).status,
            S_OK_)
            << log();
        at(6, 28);
        const qint64 unaudited = sale(1, 0, "2026-06-28", abc, clerk2, two, "", {{fridge, "4", "51.115"}});
        EXPECT_EQ(
            call(AA_NoPassDelBill, {texts({"1", "0", "1", QString::number(unaudited), "57"}), QVariant()}, 1).status,
            S_OK_)
            << log();
        at(6, 30, QTime(23, 59, 59));
        paidAtDesk = QStringLiteral(",payamount,chargetypeid,chargedate|,50.015,%1,'2026-06-30'").arg(cash);
        sale(0, 0, "2026-06-30", wang1, clerk1, one, "", {{kettle, "2", "0.125"}, {fridge, "1", "52.5"}});
        paidAtDesk.clear();

        at(7, 1, QTime(0, 0));
        purchase(0, "2026-07-01", yuanshan, clerk2, two, nullptr, {{fridge, "2", "33"}});
        at(7, 2);
        bills = {{59, "saleid", "ss_sale"},   {41, "purchaseid", "pp_purchase"}, {50, "orderid", "ss_order"},
                 {39, "orderid", "pp_order"}, {46, "cashid", "ac_cash"},         {70, "inoutid", "st_inout"}};
        rowsOf = {{59, {60, "saleid"}},  {41, {42, "purchaseid"}}, {50, {51, "orderid"}},
                  {39, {40, "orderid"}}, {46, {45, "cashid"}},     {70, {71, "inoutid"}}};
    }

    // What the client reads of a provider's rows: the packet off the wire.
    static RowPacket asRead(const RowPacket &sent)
    {
        QString err;
        const std::optional<RowPacket> p = RowPacket::fromCbor(sent.toCbor(), &err);
        EXPECT_TRUE(p) << err.toStdString();
        return p.value_or(RowPacket());
    }
    RowPacket query(int number, int paged, const QString &condition, qint32 *status)
    {
        m_fx.session().queryClt = RowPacket();
        *status = call(AA_Query,
                       {texts({QString::number(paged), "0", QString::number(number), "1", condition}), QVariant()}, 1)
                      .status;
        return asRead(m_fx.session().queryClt);
    }
    // A paged list's counts alone, as the list asks for them after its first page: the
    // page and record counts, the sort keys (none), and the footer sums.
    QStringList counts(int number, qint32 *status)
    {
        m_fx.session().queryClt = RowPacket();
        const Answer a =
            call(AA_Query, {texts({"1", "0", QString::number(number), "1", "", "", "", "2", "0", ""}), QVariant()}, 1);
        *status = a.status;
        return a.result;
    }
    // A print's data set of a bill, as PR_Print answers it.
    RowPacket print(int kind, int report, int set, qint64 bill, qint32 *status)
    {
        m_fx.session().queryClt = RowPacket();
        QVariantList args{texts({QString::number(kind), QString::number(report), QString::number(set),
                                 QString::number(bill), "", "1", ""})};
        *status = m_fx.dispatcher().invoke(m_fx.session(), PR_Print, args).status;
        return asRead(m_fx.session().queryClt);
    }
    RowPacket report(const QStringList &request, qint32 *status)
    {
        m_fx.session().queryClt = RowPacket();
        QStringList r = request;
        while (r.size() < 7)
            r << QString();
        QVariantList args{texts(r)};
        *status = m_fx.dispatcher().invoke(m_fx.session(), RE_AllReport, args).status;
        return asRead(m_fx.session().queryClt);
    }

    struct Bill {
        int query;
        const char *key, *table;
    };
    QList<Bill> bills;
    QMap<int, std::pair<int, const char *>> rowsOf;
    qint64 store = 0;
    // Columns and values ("|" between) a sale adds when paid at the desk.
    QString paidAtDesk;

private:
    ServerFixture &m_fx;
};

// What one call answered: its status and its rows as the client reads them.
struct Answer {
    qint32 status = 0;
    RowPacket rows;
    QStringList result; // the texts of the result array, where compared
};

// How the client treats a field's values: whole numbers, reals and decimals all as
// numbers (the grids show a column by its declared places, RowSetModel's shownType,
// and SQLite answers a computed column of decimals whose values are whole as whole
// numbers, where PostgreSQL's numeric keeps its scale).
enum class Kind { Text, Number, Boolean, Date, DateTime, Bytes };
Kind kindOf(FieldType t)
{
    switch (t) {
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Decimal:
        return Kind::Number;
    case FieldType::Boolean:
        return Kind::Boolean;
    case FieldType::Date:
        return Kind::Date;
    case FieldType::DateTime:
        return Kind::DateTime;
    case FieldType::Bytes:
        return Kind::Bytes;
    default:
        return Kind::Text;
    }
}
const char *kindName(Kind k)
{
    static const char *const names[] = {"text", "number", "boolean", "date", "datetime", "bytes"};
    return names[int(k)];
}

// One cell as the client shows it: a number by its value (15 digits, what any grid
// format rounds to; "-0" stays apart from "0"), a date with its time and fraction.
QString cellText(const QVariant &v, FieldType t, const QString &database)
{
    if (v.isNull())
        return QStringLiteral("null");
    switch (kindOf(t)) {
    case Kind::Number:
        return QString::number(v.toDouble(), 'g', 15);
    case Kind::DateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs);
    case Kind::Date:
        return v.toDate().toString(Qt::ISODate);
    case Kind::Bytes:
        return QString::fromLatin1(v.toByteArray().toHex());
    case Kind::Boolean:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Text:
        break;
    }
    // The account set's database name is the set's own.
    return QLatin1Char('"') + v.toString().replace(database, QStringLiteral("<database>")) + QLatin1Char('"');
}

bool allNull(const RowPacket &p, int f)
{
    return std::all_of(p.rows.cbegin(), p.rows.cend(), [f](const auto &r) { return r.value(f).isNull(); });
}

// The ways the answers of SQLite (x) and PostgreSQL (y) differ, each a line naming the
// field and the row. Fields are matched by name in any case (the client finds a field
// so, and a list of "a.*" names a table's columns in each backend's order). Left alike:
// - numbers of different types (Kind above);
// - a field SQLite answers as text when none of its cells holds a value: SQLite types an
//   expression only by its values, and without one the client shows the same empty cells;
// - the size of a text field: the client and the prints read no field's size.
QStringList differences(const Answer &x, const Answer &y, const QString &xDatabase, const QString &yDatabase)
{
    QStringList out;
    if (x.status != y.status)
        out << QStringLiteral("status %1 against %2").arg(x.status).arg(y.status);
    QMap<QString, std::pair<int, int>> fields; // name: its place in x and in y
    for (int f = 0; f < x.rows.fields.size(); ++f)
        fields[x.rows.fields[f].name.toLower()] = {f, -1};
    for (int f = 0; f < y.rows.fields.size(); ++f) {
        auto it = fields.find(y.rows.fields[f].name.toLower());
        if (it == fields.end())
            fields[y.rows.fields[f].name.toLower()] = {-1, f};
        else
            it->second = f;
    }
    if (x.result != y.result)
        out << QStringLiteral("result %1 against %2").arg(x.result.join('|'), y.result.join('|'));
    if (x.rows.rows.size() != y.rows.rows.size())
        out << QStringLiteral("%1 rows against %2").arg(x.rows.rows.size()).arg(y.rows.rows.size());
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const auto [fx, fy] = it.value();
        if (fx < 0 || fy < 0) {
            out << QStringLiteral("field %1 only on %2").arg(it.key(), fx < 0 ? "PostgreSQL" : "SQLite");
            continue;
        }
        const Kind kx = kindOf(x.rows.fields[fx].type), ky = kindOf(y.rows.fields[fy].type);
        if (kx != ky && !(kx == Kind::Text && allNull(x.rows, fx)))
            out << QStringLiteral("field %1: %2 against %3").arg(it.key(), kindName(kx), kindName(ky));
        for (int r = 0; r < std::min(x.rows.rows.size(), y.rows.rows.size()); ++r) {
            const QString a = cellText(x.rows.rows[r].value(fx), x.rows.fields[fx].type, xDatabase);
            const QString b = cellText(y.rows.rows[r].value(fy), y.rows.fields[fy].type, yDatabase);
            if (a != b)
                out << QStringLiteral("row %1 %2: %3 against %4").arg(r).arg(it.key(), a, b);
        }
    }
    return out;
}

// Every answer of one backend's set, by what was asked.
QMap<QString, Answer> answersOf(ServerFixture &fx)
{
    Dealer d(fx);
    d.seed();
    // Pages of three rows: a first page then shows which of the rows of equal sort values
    // come first.
    fx.account().exec("update xt_accountset set pagecount = 3");
    QMap<QString, Answer> out;
    for (const int number : queries::Catalogue::instance().numbers()) {
        for (const int paged : {0, 1}) {
            Answer a;
            a.rows = d.query(number, paged, QString(), &a.status);
            out[QStringLiteral("query %1 %2").arg(number, 4).arg(paged ? "page 1" : "whole")] = a;
        }
        if (queries::Catalogue::instance().find(number)->paged) {
            Answer a;
            a.result = d.counts(number, &a.status);
            out[QStringLiteral("query %1 counts").arg(number, 4)] = a;
        }
    }
    // The bills as their forms load them: the header, then its rows.
    for (const Dealer::Bill &b : d.bills) {
        const auto ids = fx.account()
                             .query(QStringLiteral("select %1 from %2 order by %1")
                                        .arg(QString::fromLatin1(b.key), QString::fromLatin1(b.table)))
                             .rows;
        const auto rows = d.rowsOf.value(b.query);
        for (const auto &id : ids) {
            const QString cond =
                QStringLiteral(" a.%1=%2").arg(QString::fromLatin1(b.key)).arg(id.value(0).toLongLong());
            Answer a;
            a.rows = d.query(b.query, 0, cond, &a.status);
            out[QStringLiteral("bill %1%2").arg(b.query).arg(cond)] = a;
            a.rows =
                d.query(rows.first, 0,
                        QStringLiteral(" a.%1=%2").arg(QString::fromLatin1(rows.second)).arg(id.value(0).toLongLong()),
                        &a.status);
            out[QStringLiteral("bill rows %1%2").arg(rows.first).arg(cond)] = a;
        }
    }
    // Every delivered print's data sets of the first bills of each kind (a number that is
    // no bill of the print's kind prints nothing).
    QFile file(QStringLiteral(VENDREL_PRINT_DEFINITIONS));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    for (const QJsonValue &v : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject def = v.toObject();
        const int kind = def.value(QStringLiteral("flag1")).toInt(),
                  report = def.value(QStringLiteral("flag2")).toInt();
        for (int set = 0; set < def.value(QStringLiteral("qty")).toInt(); ++set)
            for (const qint64 bill : {1, 2, 3}) {
                Answer a;
                a.rows = d.print(kind, report, set, bill, &a.status);
                out[QStringLiteral("print %1/%2 set %3 bill %4").arg(kind).arg(report).arg(set).arg(bill)] = a;
            }
    }
    // Every report over June, as the report windows send it with no condition: the days,
    // else the month texts, the year (and the goods of the product report) or nothing
    // (the stock distribution of every store, the service stock reports).
    const QMap<QPair<int, int>, QStringList> kRequests = {{{0, 0}, {"2026", ""}},
                                                          {{1, 23}, {"2026", "0", "0", "0"}},
                                                          {{2, 2}, {"", ""}},
                                                          {{2, 10}, {"", ""}},
                                                          {{2, 11}, {"", ""}},
                                                          {{1, 1}, {"20266", "20267"}},
                                                          {{3, 1}, {"20266", "20267"}},
                                                          {{4, 1}, {"20266", "20267"}},
                                                          {{4, 5}, {"20266", "20267"}},
                                                          {{5, 1}, {"20266", "20267"}},
                                                          {{5, 15}, {"20266", "20267"}},
                                                          {{6, 1}, {"20266", "20267"}},
                                                          {{6, 11}, {"20266", "20267"}},
                                                          {{7, 1}, {"20266", "20267"}},
                                                          {{11, 2}, {"20266", "20267"}},
                                                          {{11, 3}, {"20266", "20267"}}};
    QList<QPair<int, int>> reports = servicerules::registeredReports();
    std::sort(reports.begin(), reports.end());
    for (const auto &report : reports) {
        const auto [family, number] = report;
        QStringList request{QString::number(family), QString::number(number)};
        request << kRequests.value(report, {"2026-06-01", "2026-06-30"});
        Answer a;
        a.rows = d.report(request, &a.status);
        out[QStringLiteral("report %1/%2").arg(family).arg(number)] = a;
    }
    return out;
}

TEST(BackendsAgree, EveryListReportAndBillLoadAnswersTheSameTextsOnSQLiteAndPostgreSQL)
{
    QString why;
    auto lite = ServerFixture::create(db::Backend::SQLite, &why);
    ASSERT_TRUE(lite) << why.toStdString();
    const QMap<QString, Answer> sqlite = answersOf(*lite);
    const QString liteDatabase = lite->accountDbName();
    lite.reset();

    auto pg = ServerFixture::create(db::Backend::PostgreSQL, &why);
    if (!pg) {
        if (vendrel::testing::backendMayBeMissing(db::Backend::PostgreSQL))
            GTEST_SKIP() << why.toStdString();
        FAIL() << why.toStdString();
    }
    const QMap<QString, Answer> postgres = answersOf(*pg);

    ASSERT_EQ(QStringList(sqlite.keys()).join('\n').toStdString(),
              QStringList(postgres.keys()).join('\n').toStdString());
    int differing = 0, withRows = 0;
    for (auto it = sqlite.cbegin(); it != sqlite.cend(); ++it) {
        if (it->status == S_OK_ && !it->rows.rows.isEmpty())
            ++withRows;
        const QStringList d = differences(*it, postgres[it.key()], liteDatabase, pg->accountDbName());
        if (d.isEmpty())
            continue;
        ++differing;
        ADD_FAILURE() << it.key().toStdString() << ":\n  " << d.mid(0, 12).join("\n  ").toStdString();
    }
    EXPECT_EQ(differing, 0);
    // The month reached the lists and reports: most of them answer rows.
    EXPECT_GT(withRows, 100);
}

} // namespace
