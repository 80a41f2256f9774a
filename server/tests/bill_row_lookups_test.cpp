// SPDX-License-Identifier: GPL-3.0-or-later
// The records a bill's rows name, over the bill families on both backends through the
// real bill save: a row's store, salesman, machine or storage place is one on file or
// none (null or 0), a salesman one with the salesman flag, else the save is refused with the family's message, new row
// or changed, and nothing of it is written, with no error-log line.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kNoStore = QStringLiteral("仓库不存在！");

// One family's bill as its entry sends it, with one row to which the tested column is added.
struct Family {
    const char *name;
    int family, kind;
    const char *header, *key, *detail, *detailKey;
    QString headerColumns, headerValues, rowColumns, rowValues;
};

// A column the rows name a record by: values on file, and the refusal of one that is not.
struct Lookup {
    Family bill;
    const char *column;
    QStringList onFile;
    QString refused;         // the message
    QStringList elsewhere{}; // records on file that the row may not name all the same
};

class BillRowLookups : public MethodTest {
protected:
    void prepare() override
    {
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        provider = acc().insert("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        otherStore = acc().insert("insert into aa_store (name, typeflag) values ('二仓', 0)", {}, "storeid");
        place = acc().insert("insert into aa_storearea (storeid, name) values (?, 'A1')", {store}, "storeareaid");
        otherPlace =
            acc().insert("insert into aa_storearea (storeid, name) values (?, 'B1')", {otherStore}, "storeareaid");
        // A place of no store, as the lookup window adds them: every store's.
        sharedPlace = acc().insert("insert into aa_storearea (name) values ('C1')", {}, "storeareaid");
        goods =
            acc().insert("insert into aa_goods (tablecode, name, sprice) values ('K1', '空调', 100)", {}, "goodsid");
        salesman =
            acc().insert("insert into aa_staff (tablecode, name, salesman) values ('Y1', '李四', 1)", {}, "staffid");
        clerk = acc().insert("insert into aa_staff (tablecode, name) values ('Y2', '文员')", {}, "staffid");
        brand = acc().insert("insert into aa_brand (name) values ('海风')", {}, "brandid");
        machineType = acc().insert("insert into aa_repairtype (name) values ('空调')", {}, "repairtypeid");
        model = acc().insert("insert into aa_repairmodal (name) values ('KF-25')", {}, "repairmodalid");
    }

    Family salesOrder() const
    {
        return {"sales order",
                1,
                0,
                "ss_order",
                "orderid",
                "ss_orderdetail",
                "orderdetailid",
                "billdate,opid,customerid",
                QStringLiteral("'2026-06-01',57,%1").arg(customer),
                "goodsid,qty,oldprice,disc,newprice,taxrate",
                QStringLiteral("%1,2,100,1,100,0.17").arg(goods)};
    }
    Family purchaseOrder() const
    {
        return {"purchase order",
                0,
                0,
                "pp_order",
                "orderid",
                "pp_orderdetail",
                "orderdetailid",
                "billdate,opid,providerid",
                QStringLiteral("'2026-06-01',57,%1").arg(provider),
                "goodsid,qty,oldprice,disc,newprice,taxrate",
                QStringLiteral("%1,2,100,1,100,0.17").arg(goods)};
    }
    Family saleBill() const
    {
        // Delivered rows: their store may wait for the delivery.
        return {"sale bill",
                1,
                1,
                "ss_sale",
                "saleid",
                "ss_saledetail",
                "saledetailid",
                "billtype,saletype,billdate,typeflag,opid,customerid",
                QStringLiteral("0,0,'2026-06-01',0,57,%1").arg(customer),
                "goodsid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,discamount,qift,deliver,typeflag",
                QStringLiteral("%1,2,100,1,100,0.17,1,1,0,0,1,0").arg(goods)};
    }
    Family engineering() const
    {
        return {"engineering order",
                7,
                0,
                "ep_engineering",
                "engineeringid",
                "ep_engineeringdetail",
                "engineeringdetailid",
                "billdate,customerid,startdate,enddate",
                QStringLiteral("'2026-03-01',%1,'2026-03-01','2026-06-30'").arg(customer),
                "storeid,goodsid,qty,newprice,taxrate,discamount,deliver",
                QStringLiteral("%1,%2,2,500,0.17,0,0").arg(store).arg(goods)};
    }
    Family stockCount() const
    {
        return {"stocktaking bill",
                2,
                2,
                "st_bal",
                "balid",
                "st_baldetail",
                "baldetailid",
                "billdate,opid,billtype,storeid",
                QStringLiteral("'2026-06-02',57,0,%1").arg(store),
                "goodsid,qty,accqty,price",
                QStringLiteral("%1,5,5,1").arg(goods)};
    }

    QList<Lookup> lookups() const
    {
        const QString id = QString::number(store);
        return {
            {salesOrder(), "storeid", {id}, kNoStore},
            {purchaseOrder(), "storeid", {id}, kNoStore},
            {saleBill(), "storeid", {id}, kNoStore},
            {saleBill(),
             "salesmanid",
             {QString::number(salesman)},
             QStringLiteral("该业务员不存在，请重新选择！"),
             {QString::number(clerk)}},
            {engineering(), "brandid", {QString::number(brand)}, QStringLiteral("该机器品牌不存在，请重新选择！")},
            {engineering(),
             "repairtypeid",
             {QString::number(machineType)},
             QStringLiteral("该机器类别不存在，请重新选择！")},
            {engineering(),
             "repairmodalid",
             {QString::number(model)},
             QStringLiteral("该机器型号不存在，请重新选择！")},
            {stockCount(),
             "storeareaid",
             {QString::number(place), QString::number(sharedPlace)},
             QStringLiteral("仓位不属于该仓库，请重新选择！"),
             {QString::number(otherPlace)}},
        };
    }

    QStringList header(const Family &f, int mode, qint64 id, const QString &cols, const QString &vals, int ins, int upd)
    {
        return {QString::number(f.family),
                QString::number(f.kind),
                QString::number(mode),
                QString::number(id),
                QString::fromLatin1(f.key),
                cols,
                vals,
                QString::number(ins),
                QString::number(upd),
                "0",
                "57",
                "0",
                ""};
    }
    Answer save(const QStringList &head, QStringList ins = {}, QStringList upd = {})
    {
        return call(AA_EditBill,
                    {texts(head), texts(ins << QString()), texts(upd << QString()), texts({QString()}), QVariant()}, 4);
    }
    // A new bill whose one row names value in the column.
    Answer create(const Family &f, const char *column, const QString &value)
    {
        const QString key = QString::fromLatin1(f.detailKey);
        return save(header(f, 1, 0, f.headerColumns, f.headerValues, 1, 0),
                    {f.rowColumns + QLatin1Char(',') + QLatin1String(column), f.rowValues + QLatin1Char(',') + value,
                     key + QStringLiteral("=0"), QString(), key});
    }
    // A change of the bill's remark with its row's column set to value.
    Answer change(const Family &f, qint64 id, qint64 row, const char *column, const QString &value)
    {
        const QString cond = QStringLiteral("%1=%2").arg(QLatin1String(f.detailKey)).arg(row);
        return save(header(f, 2, id, {}, QStringLiteral("remark='改'"), 0, 1), {},
                    {QStringLiteral("%1=%2").arg(QLatin1String(column), value), cond,
                     QStringLiteral("%1=0").arg(QLatin1String(f.detailKey)), cond});
    }
    qint64 bills(const Family &f)
    {
        return count(QStringLiteral("select count(*) from %1").arg(QLatin1String(f.header)));
    }
    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 customer = 0, provider = 0, store = 0, otherStore = 0, place = 0, otherPlace = 0, sharedPlace = 0, goods = 0,
           salesman = 0, clerk = 0, brand = 0, machineType = 0, model = 0;
};

TEST_P(BillRowLookups, ARowNamesARecordOnFileOrNone)
{
    const int lines = logLines();
    for (const Lookup &l : lookups()) {
        const Family &f = l.bill;
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(f.name), QLatin1String(l.column)).toStdString());
        // A new row: a record on file or none is saved, any other id refused.
        QStringList refused = {QStringLiteral("999999"), QStringLiteral("-5")};
        refused += l.elsewhere;
        for (const QString &v : l.onFile + QStringList{QStringLiteral("0"), QStringLiteral("null")} + refused) {
            SCOPED_TRACE(v.toStdString());
            const bool saved = !refused.contains(v);
            const qint64 before = bills(f);
            const Answer a = create(f, l.column, v);
            EXPECT_EQ(a.result.value(0), saved ? QString() : l.refused) << log().toStdString();
            EXPECT_EQ(bills(f), before + (saved ? 1 : 0));
        }
        // A changed row: refused the same, the row and the header as they were.
        const Answer made = create(f, l.column, QStringLiteral("0"));
        ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << log().toStdString();
        const qint64 id = made.result.value(2).toLongLong();
        const qint64 row = count(QStringLiteral("select min(%1) from %2 where %3 = ?")
                                     .arg(QLatin1String(f.detailKey), QLatin1String(f.detail), QLatin1String(f.key)),
                                 {id});
        for (const QString &v : refused) {
            SCOPED_TRACE("changed to " + v.toStdString());
            const Answer a = change(f, id, row, l.column, v);
            EXPECT_EQ(a.result.value(0), l.refused) << log().toStdString();
            EXPECT_EQ(count(QStringLiteral("select coalesce(%1, 0) from %2 where %3 = ?")
                                .arg(QLatin1String(l.column), QLatin1String(f.detail), QLatin1String(f.detailKey)),
                            {row}),
                      0);
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ? and remark = '改'")
                                .arg(QLatin1String(f.header), QLatin1String(f.key)),
                            {id}),
                      0);
        }
        const Answer kept = change(f, id, row, l.column, l.onFile.first());
        EXPECT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString() << log().toStdString();
    }
    EXPECT_EQ(logLines(), lines) << log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, BillRowLookups, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
