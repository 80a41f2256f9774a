// SPDX-License-Identifier: GPL-3.0-or-later
// The stores a clerk bound to stores (aa_staffstore) puts on the rows of the bills whose
// store he picks row by row: sale bills, delivery orders and engineering orders, saved
// through AA_EditBill on both backends (purchase and stock bills ask their rows' stores
// in their own row procedures, with their own tests). A store of his passes; another is refused by
// name with nothing written and no error-log line; operators bound to no store and
// administrators are not kept to stores; rows a save leaves keep the store they had, and
// a row quoting another bill's row keeps the store taken over with the quote.
#include "engineering_columns.h"
#include "lives.h"

#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <functional>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// One kind of bill as its entry form saves it: a new bill with one row in a store, a row
// added to a bill on file, a row's store changed, and the row table the save writes.
struct BillKind {
    const char *name;
    QStringList rights;
    const char *rowTable, *rowKey, *billKey;
    std::function<QStringList(qint64 store, int referType, qint64 referId)> row;
    std::function<QStringList(int mode, qint64 id, const QString &vals, int ins, int upd)> head;
    QString newBillValues;
};

class StoreWrites : public MethodTest {
protected:
    void prepare() override
    {
        own = acc().insert("insert into aa_store (name, typeflag) values ('甲仓', 0)", {}, "storeid");
        other = acc().insert("insert into aa_store (name, typeflag) values ('乙仓', 0)", {}, "storeid");
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        shop = acc().insert("insert into aa_company (name, shop) values ('东门商场', 1)", {}, "companyid");
        logistics = acc().insert("insert into aa_company (name, express) values ('物流', 1)", {}, "companyid");
        admin = fx->session().operatorId;
        goods = acc().insert("insert into aa_goods (tablecode, name, costprice, sprice) values ('K1', '空调', 60, 200)",
                             {}, "goodsid");
    }

    std::vector<BillKind> kinds() const
    {
        const qint64 g = goods;
        return {
            {"sale bill",
             {"0400303", "0400304"},
             "ss_saledetail",
             "saledetailid",
             "saleid",
             [g](qint64 store, int referType, qint64 referId) {
                 return livestest::row("saledetailid", livestest::kSaleRowColumns,
                                       QStringLiteral("%1,%2,1,200,1,200,0.17,200,200,0,0,0,0,0,%3,%4")
                                           .arg(g)
                                           .arg(store)
                                           .arg(referType)
                                           .arg(referId));
             },
             [](int mode, qint64 id, const QString &vals, int ins, int upd) {
                 return livestest::header(
                     1, 1, mode, id, "saleid",
                     mode == 1 ? QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid") : QString(),
                     vals, ins, 0, upd);
             },
             QStringLiteral("0,0,'2026-06-01',0,57,%1").arg(customer)},
            {"delivery order",
             {"0500103", "0600103"},
             "ex_expressdetail",
             "expressdetailid",
             "expressid",
             [g](qint64 store, int referType, qint64 referId) {
                 return livestest::row(
                     "expressdetailid",
                     QStringLiteral("goodsid,storeid,qty,outinflag,referbilltype,referbillid,remark"),
                     QStringLiteral("%1,%2,1,1,%3,%4,''").arg(g).arg(store).arg(referType).arg(referId));
             },
             [](int mode, qint64 id, const QString &vals, int ins, int upd) {
                 return livestest::deliveryHeader(
                     0, mode, id,
                     mode == 1 ? QStringLiteral("billtype,customerid,shopid,deliveryid,linkman") : QString(), vals, ins,
                     0, upd);
             },
             QStringLiteral("0,%1,%2,%3,'张三'").arg(customer).arg(shop).arg(logistics)},
            {"engineering order",
             {"2800103", "2900105"},
             "ep_engineeringdetail",
             "engineeringdetailid",
             "engineeringid",
             [g](qint64 store, int, qint64) {
                 return livestest::row("engineeringdetailid", engineeringtest::kRowColumns,
                                       QStringLiteral("%1,%2,1,200,200,0.17,0,200,0,0,0").arg(store).arg(g));
             },
             [](int mode, qint64 id, const QString &vals, int ins, int upd) {
                 return QStringList{"7",
                                    "0",
                                    QString::number(mode),
                                    QString::number(id),
                                    "engineeringid",
                                    mode == 1 ? engineeringtest::kHeaderColumns : QString(),
                                    vals,
                                    QString::number(ins),
                                    QString::number(upd),
                                    "0",
                                    "1",
                                    "0",
                                    ""};
             },
             QStringLiteral("'2026-03-01',%1,'HT-1','',0,0,0,0,null,null,'张三','123','工地',null,null,'',"
                            "'2026-03-01','2026-06-30'")
                 .arg(customer)},
        };
    }

    Answer save(const QStringList &head, QStringList ins = {}, QStringList upd = {})
    {
        return call(AA_EditBill,
                    {texts(head), texts(ins << QString()), texts(upd << QString()), texts({QString()}), QVariant()}, 4);
    }
    Answer create(const BillKind &k, qint64 store)
    {
        return save(k.head(1, 0, k.newBillValues, 1, 0), k.row(store, 0, 0));
    }
    Answer addRow(const BillKind &k, qint64 bill, qint64 store)
    {
        return save(k.head(0, bill, {}, 1, 0), k.row(store, 0, 0));
    }
    Answer moveRow(const BillKind &k, qint64 bill, qint64 rowId, qint64 store)
    {
        const QString cond = QStringLiteral("%1=%2").arg(QString::fromLatin1(k.rowKey)).arg(rowId);
        return save(k.head(0, bill, {}, 0, 1), {},
                    {QStringLiteral("storeid=%1").arg(store), cond, QString::fromLatin1(k.rowKey) + "=0", cond});
    }
    qint64 rows(const BillKind &k, const QString &where = QStringLiteral("1=1"))
    {
        return count(QStringLiteral("select count(*) from %1 where %2").arg(QString::fromLatin1(k.rowTable), where));
    }
    // A bill of one row in the store, saved by an administrator.
    qint64 billOf(const BillKind &k, qint64 store)
    {
        actAs(admin, true);
        const Answer a = create(k, store);
        EXPECT_EQ(a.status, S_OK_) << k.name << ": " << a.result.value(0).toStdString() << log().toStdString();
        return a.result.value(2).toLongLong();
    }
    qint64 firstRow(const BillKind &k, qint64 bill)
    {
        return count(
            QStringLiteral("select min(%1) from %2 where %3 = ?")
                .arg(QString::fromLatin1(k.rowKey), QString::fromLatin1(k.rowTable), QString::fromLatin1(k.billKey)),
            {bill});
    }
    qint64 boundClerk(const BillKind &k)
    {
        const qint64 c = operatorWith(k.rights);
        acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {c, own});
        return c;
    }
    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 own = 0, other = 0, customer = 0, shop = 0, logistics = 0, goods = 0;
    qint64 admin = 0;
};

const QString kOtherRefused = QStringLiteral("您没有仓库【乙仓】的操作权限！");

TEST_P(StoreWrites, ANewBillNamesOnlyTheClerksStores)
{
    for (const BillKind &k : kinds()) {
        const qint64 clerk = boundClerk(k);
        const qint64 unbound = operatorWith(k.rights);
        const struct {
            const char *who;
            qint64 staff;
            bool administrator;
            qint64 store;
            bool saved;
        } cases[] = {
            {"the clerk in his store", clerk, false, own, true},
            {"the clerk in another store", clerk, false, other, false},
            {"an operator bound to no store", unbound, false, other, true},
            {"an administrator bound to a store", clerk, true, other, true},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(k.name) + ": " + c.who);
            actAs(c.staff, c.administrator);
            const qint64 before = rows(k);
            const int lines = logLines();
            const Answer a = create(k, c.store);
            EXPECT_EQ(logLines(), lines) << log().toStdString();
            if (c.saved) {
                EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
                EXPECT_EQ(rows(k), before + 1);
            } else {
                EXPECT_EQ(a.status, E_FAIL_);
                EXPECT_EQ(a.result.value(0), kOtherRefused);
                EXPECT_EQ(a.result.value(2), QStringLiteral("0"));
                EXPECT_EQ(rows(k), before);
            }
        }
    }
}

// A bill on file: a row added or a row moved into another store is refused, the bill
// as it was; his own store passes; a bill that holds a row of a store he may not use
// (entered by someone else, or before the store was taken from him) still takes his
// changes that leave that row as it is.
TEST_P(StoreWrites, ABillOnFileTakesNoRowOfAnotherStore)
{
    for (const BillKind &k : kinds()) {
        SCOPED_TRACE(k.name);
        const qint64 bill = billOf(k, other);
        const qint64 foreignRow = firstRow(k, bill);
        const qint64 clerk = boundClerk(k);
        actAs(clerk);
        const int lines = logLines();

        const Answer added = addRow(k, bill, other);
        EXPECT_EQ(added.status, E_FAIL_);
        EXPECT_EQ(added.result.value(0), kOtherRefused) << log().toStdString();
        EXPECT_EQ(rows(k, QStringLiteral("%1 = %2").arg(QString::fromLatin1(k.billKey)).arg(bill)), 1);

        const Answer own_ = addRow(k, bill, own);
        ASSERT_EQ(own_.status, S_OK_) << own_.result.value(0).toStdString() << log().toStdString();
        const qint64 ownRow = count(
            QStringLiteral("select %1 from %2 where %3 = ? and storeid = ?")
                .arg(QString::fromLatin1(k.rowKey), QString::fromLatin1(k.rowTable), QString::fromLatin1(k.billKey)),
            {bill, own});
        ASSERT_GT(ownRow, 0);

        const Answer moved = moveRow(k, bill, ownRow, other);
        EXPECT_EQ(moved.status, E_FAIL_);
        EXPECT_EQ(moved.result.value(0), kOtherRefused) << log().toStdString();
        EXPECT_EQ(count(QStringLiteral("select storeid from %1 where %2 = ?")
                            .arg(QString::fromLatin1(k.rowTable), QString::fromLatin1(k.rowKey)),
                        {ownRow}),
                  own);
        // The row of the other store, changed but left in its store.
        const QString cond = QStringLiteral("%1=%2").arg(QString::fromLatin1(k.rowKey)).arg(foreignRow);
        const Answer kept =
            save(k.head(0, bill, {}, 0, 1), {},
                 {QStringLiteral("storeid=%1").arg(other), cond, QString::fromLatin1(k.rowKey) + "=0", cond});
        EXPECT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(logLines(), lines) << log().toStdString();
    }
}

// A row quoting a row of another bill keeps the store it took over with the quote,
// also one the clerk may not use.
TEST_P(StoreWrites, AQuotedRowKeepsTheStoreOfTheRowItQuotes)
{
    const BillKind k = kinds()[1];
    const qint64 sale = acc().insert("insert into ss_sale (billcode, billtype, billstate, customerid) values "
                                     "('XS1', 0, 1, ?)",
                                     {customer}, "saleid");
    const qint64 sold = acc().insert("insert into ss_saledetail (saleid, goodsid, storeid, qty, deliver) values "
                                     "(?, ?, ?, 5, 1)",
                                     {sale, goods, other}, "saledetailid");
    actAs(boundClerk(k));
    const Answer a = save(k.head(1, 0, k.newBillValues, 1, 0), k.row(other, 1, sold));
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(rows(k, QStringLiteral("storeid = %1").arg(other)), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreWrites, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
