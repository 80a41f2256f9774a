// SPDX-License-Identifier: GPL-3.0-or-later
// The partners a bill header names, over the sales families on both backends through the
// real bill save: the customer is a partner that is a customer (or the walk-in customer),
// the shop one that is a shop, as the boxes list them; any other is refused with the
// box's message, in a new bill and in a header change, and nothing is written, with no
// error-log line; so is a salesman without the salesman flag. A bill whose partner or
// salesman lost the role since it was saved stays editable while they stay.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kNoCustomer = QStringLiteral("该客户名称不存在，请重新选择！");
const QString kNoShop = QStringLiteral("该购买商场不存在，请重新选择！");

// One family's bill as its entry sends it, with one row; the header's customer and shop
// are added to it.
struct Family {
    const char *name;
    int family, kind;
    const char *header, *key, *detailKey;
    QString headerColumns, headerValues, rowColumns, rowValues;
};

class BillPartnerRoles : public MethodTest {
protected:
    void prepare() override
    {
        customer = partner("王五", "customer");
        provider = partner("海风电器", "provider");
        shop = partner("国美商场", "shop");
        both = acc().insert("insert into aa_company (name, customer, provider) values ('两用', 1, 1)", {}, "companyid");
        goods =
            acc().insert("insert into aa_goods (tablecode, name, sprice) values ('K1', '空调', 100)", {}, "goodsid");
    }
    qint64 partner(const char *name, const char *role)
    {
        return acc().insert(QStringLiteral("insert into aa_company (name, %1) values (?, 1)").arg(QLatin1String(role)),
                            {QString::fromUtf8(name)}, "companyid");
    }

    QList<Family> families() const
    {
        const QString row = QStringLiteral("%1,2,100,1,100,0.17").arg(goods);
        // Delivered rows: their store may wait for the delivery.
        const QString saleRows =
            "goodsid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,discamount,qift,deliver,typeflag";
        return {
            {"sales order", 1, 0, "ss_order", "orderid", "orderdetailid", "billdate,opid", "'2026-06-01',57",
             "goodsid,qty,oldprice,disc,newprice,taxrate", row},
            {"retail sale bill", 1, 1, "ss_sale", "saleid", "saledetailid", "billtype,saletype,billdate,typeflag,opid",
             "0,0,'2026-06-01',0,57", saleRows, row + ",1,1,0,0,1,0"},
            {"wholesale sale bill", 1, 1, "ss_sale", "saleid", "saledetailid",
             "billtype,saletype,billdate,typeflag,opid", "0,0,'2026-06-01',1,57", saleRows, row + ",1,1,0,0,1,0"},
        };
    }

    QStringList header(const Family &f, int mode, qint64 id, const QString &cols, const QString &vals, int ins)
    {
        return {QString::number(f.family),
                QString::number(f.kind),
                QString::number(mode),
                QString::number(id),
                QString::fromLatin1(f.key),
                cols,
                vals,
                QString::number(ins),
                "0",
                "0",
                "57",
                "0",
                ""};
    }
    Answer save(const QStringList &head, QStringList ins = {}) { return saveBill(head, ins); }
    // A new bill to customer c from shop s (0: none).
    Answer create(const Family &f, qint64 c, qint64 s)
    {
        const QString key = QString::fromLatin1(f.detailKey);
        return save(header(f, 1, 0, f.headerColumns + ",customerid,shopid",
                           f.headerValues + QStringLiteral(",%1,%2").arg(c).arg(s), 1),
                    {f.rowColumns, f.rowValues, key + QStringLiteral("=0"), QString(), key});
    }
    // A change of the bill's header: its SET list.
    Answer change(const Family &f, qint64 id, const QString &set) { return save(header(f, 2, id, {}, set, 0)); }
    qint64 bills(const Family &f)
    {
        return count(QStringLiteral("select count(*) from %1").arg(QLatin1String(f.header)));
    }
    qint64 column(const Family &f, qint64 id, const char *column)
    {
        return count(QStringLiteral("select coalesce(%1, 0) from %2 where %3 = ?")
                         .arg(QLatin1String(column), QLatin1String(f.header), QLatin1String(f.key)),
                     {id});
    }
    qint64 changed(const Family &f, qint64 id)
    {
        return count(QStringLiteral("select count(*) from %1 where %2 = ? and remark = '改'")
                         .arg(QLatin1String(f.header), QLatin1String(f.key)),
                     {id});
    }
    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 customer = 0, provider = 0, shop = 0, both = 0, goods = 0;
};

TEST_P(BillPartnerRoles, TheCustomerAndTheShopAreOfTheirRoles)
{
    const int lines = logLines();
    struct Case {
        const char *what;
        qint64 customer, shop;
        QString refused; // empty: stored
    };
    const Case cases[] = {
        {"a customer", customer, 0, {}},
        {"a customer from a shop", customer, shop, {}},
        {"a customer who is also a provider", both, 0, {}},
        {"the walk-in customer", 1, 0, {}},
        {"a provider as the customer", provider, 0, kNoCustomer},
        {"a shop as the customer", shop, 0, kNoCustomer},
        {"a customer as the shop", customer, customer, kNoShop},
        {"a provider as the shop", customer, provider, kNoShop},
    };
    for (const Family &f : families()) {
        SCOPED_TRACE(f.name);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            const qint64 before = bills(f);
            const Answer a = create(f, c.customer, c.shop);
            EXPECT_EQ(a.result.value(0), c.refused) << log().toStdString();
            EXPECT_EQ(bills(f), before + (c.refused.isEmpty() ? 1 : 0));
        }
        // A header change that puts a partner of the wrong role there is refused: the
        // header stays as it was, the remark of the same change too.
        const Answer made = create(f, customer, shop);
        ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << log().toStdString();
        const qint64 id = made.result.value(2).toLongLong();
        for (const Case &c : cases) {
            if (c.refused.isEmpty())
                continue;
            SCOPED_TRACE(std::string("changed to ") + c.what);
            const Answer a =
                change(f, id, QStringLiteral("customerid=%1,shopid=%2,remark='改'").arg(c.customer).arg(c.shop));
            EXPECT_EQ(a.result.value(0), c.refused) << log().toStdString();
            EXPECT_EQ(column(f, id, "customerid"), customer);
            EXPECT_EQ(column(f, id, "shopid"), shop);
            EXPECT_EQ(changed(f, id), 0);
        }
        // The customer and the shop lose their roles: the bill's other fields still
        // change, the form sending its partners again as they are; another customer of
        // the role may take the bill over.
        acc().exec("update aa_company set customer = 0, shop = 0 where companyid in (?, ?)", {customer, shop});
        const Answer kept =
            change(f, id, QStringLiteral("customerid=%1,shopid=%2,remark='改'").arg(customer).arg(shop));
        EXPECT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(changed(f, id), 1);
        const Answer moved = change(f, id, QStringLiteral("customerid=%1,shopid=0").arg(both));
        EXPECT_EQ(moved.status, S_OK_) << moved.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(column(f, id, "customerid"), both);
        // ... but not back to the one who is no customer any longer.
        const Answer back = change(f, id, QStringLiteral("customerid=%1").arg(customer));
        EXPECT_EQ(back.result.value(0), kNoCustomer) << log().toStdString();
        EXPECT_EQ(column(f, id, "customerid"), both);
        acc().exec("update aa_company set customer = 1 where companyid = ?", {customer});
        acc().exec("update aa_company set shop = 1 where companyid = ?", {shop});
    }
    EXPECT_EQ(logLines(), lines) << log().toStdString();
}

// The salesman box lists the staff in use with the salesman flag: a save that puts another
// there is refused with the box's message and writes nothing; a bill whose salesman lost
// the flag (or left) since stays editable while he stays.
TEST_P(BillPartnerRoles, TheSalesmanCarriesTheSalesmanFlag)
{
    const QString noSalesman = QStringLiteral("该业务员不存在，请重新选择！");
    const qint64 seller =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('Y1', '业务员', 1)", {}, "staffid");
    const qint64 clerk = acc().insert("insert into aa_staff (tablecode, name) values ('Y2', '文员')", {}, "staffid");
    const qint64 left = acc().insert(
        "insert into aa_staff (tablecode, name, salesman, useflag) values ('Y3', '离职', 1, 1)", {}, "staffid");
    const int lines = logLines();
    const auto create = [&](const Family &f, qint64 salesman) {
        const QString key = QString::fromLatin1(f.detailKey);
        return save(header(f, 1, 0, f.headerColumns + ",customerid,salesmanid",
                           f.headerValues + QStringLiteral(",%1,%2").arg(customer).arg(salesman), 1),
                    {f.rowColumns, f.rowValues, key + QStringLiteral("=0"), QString(), key});
    };
    const struct {
        const char *what;
        qint64 salesman;
        QString refused;
    } cases[] = {
        {"a salesman", seller, {}},
        {"no salesman", 0, {}},
        {"a clerk without the flag", clerk, noSalesman},
        {"a salesman who left", left, noSalesman},
        {"nobody on file", 999999, noSalesman},
    };
    for (const Family &f : families()) {
        SCOPED_TRACE(f.name);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            const qint64 before = bills(f);
            EXPECT_EQ(create(f, c.salesman).result.value(0), c.refused) << log().toStdString();
            EXPECT_EQ(bills(f), before + (c.refused.isEmpty() ? 1 : 0));
        }
        const Answer made = create(f, seller);
        ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << log().toStdString();
        const qint64 id = made.result.value(2).toLongLong();
        for (const auto &c : cases) {
            if (c.refused.isEmpty())
                continue;
            SCOPED_TRACE(std::string("changed to ") + c.what);
            EXPECT_EQ(change(f, id, QStringLiteral("salesmanid=%1,remark='改'").arg(c.salesman)).result.value(0),
                      c.refused);
            EXPECT_EQ(column(f, id, "salesmanid"), seller);
            EXPECT_EQ(changed(f, id), 0);
        }
        // He loses the flag, then leaves: the bill's other fields still change.
        for (const char *lost : {"update aa_staff set salesman = 0 where staffid = ?",
                                 "update aa_staff set useflag = 1 where staffid = ?"}) {
            SCOPED_TRACE(lost);
            acc().exec(QString::fromLatin1(lost), {seller});
            acc().exec(QStringLiteral("update %1 set remark = null where %2 = ?")
                           .arg(QLatin1String(f.header), QLatin1String(f.key)),
                       {id});
            const Answer kept = change(f, id, QStringLiteral("salesmanid=%1,remark='改'").arg(seller));
            EXPECT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString() << log().toStdString();
            EXPECT_EQ(changed(f, id), 1);
        }
        acc().exec("update aa_staff set salesman = 1, useflag = 0 where staffid = ?", {seller});
    }
    EXPECT_EQ(logLines(), lines) << log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, BillPartnerRoles, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
