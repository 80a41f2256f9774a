// SPDX-License-Identifier: GPL-3.0-or-later
// The print data of delivery orders (reports 700 and 701) on both backends: the order
// and its rows for an operator who may print and see it, nothing for one outside its
// scope, a refusal without a print right.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class DeliveryPrint : public MethodTest {
protected:
    void prepare() override
    {
        customer = acc().insert("insert into aa_company (name, customer) values ('配送客户', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('主仓', 0)", {}, "storeid");
        goods = acc().insert("insert into aa_goods (tablecode, name) values ('G1', '空调')", {}, "goodsid");
    }

    // A new order of bill type 0 (送货) or 1 (拉货) with two goods rows, as the
    // registration saves it.
    qint64 order(int billType)
    {
        const QStringList head{"4", "0", "1", "0", "expressid", "billtype,customerid,linkman,replaceamount",
                               QStringLiteral("%1,%2,'张三',1580").arg(billType).arg(customer),
                               "2", "0", "0", "1", "0", ""};
        QStringList rows;
        for (const char *qty : {"1", "2"})
            rows << QStringLiteral("goodsid,storeid,qty,outinflag,referbilltype,referbillid,remark")
                 << QStringLiteral("%1,%2,%3,1,0,0,''").arg(goods).arg(store).arg(QLatin1String(qty))
                 << QStringLiteral("expressdetailid=0") << QString() << QStringLiteral("expressdetailid");
        const Answer a = call(AA_EditBill, {texts(head), texts(rows << QString()), texts({QString()}),
                                            texts({QString()}), QVariant()},
                              4);
        EXPECT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString();
        return a.result.value(2).toLongLong();
    }

    // PR_Print of one data set: the status and the rows the client would read.
    std::pair<int, int> print(int report, int dataSet, qint64 id)
    {
        const Answer a = call(PR_Print, {texts({"6", QString::number(report), QString::number(dataSet),
                                                QString::number(id), "", "1", ""})},
                              -1);
        return {a.status, a.status == S_OK_ ? int(fx->session().queryClt.rows.size()) : -1};
    }

    qint64 customer = 0, store = 0, goods = 0;
};

TEST_P(DeliveryPrint, AnOrderPrintsItsHeaderAndRowsWithinTheOperatorsScope)
{
    const qint64 deliver = order(0);
    const qint64 pickup = order(1);
    for (const auto &[report, id] : {std::pair{700, deliver}, std::pair{701, pickup}}) {
        SCOPED_TRACE(report);
        EXPECT_EQ(print(report, 0, id), std::make_pair(int(S_OK_), 1));
        EXPECT_EQ(fx->session().queryClt.value(0, "by_customer").toString(), QStringLiteral("配送客户"));
        EXPECT_DOUBLE_EQ(fx->session().queryClt.value(0, "replaceamount").toDouble(), 1580);
        EXPECT_EQ(print(report, 1, id), std::make_pair(int(S_OK_), 2));
        EXPECT_EQ(fx->session().queryClt.value(1, "by_goodsname").toString(), QStringLiteral("空调"));
    }
    EXPECT_EQ(print(700, 2, deliver).first, E_FAIL_) << "two data sets only";

    // The registration's print right; an operator bound to his own business sees
    // nothing of an order that is not his.
    actAs(operatorWith({"0500105"}));
    EXPECT_EQ(print(700, 1, deliver), std::make_pair(int(S_OK_), 2));
    actAs(operatorWith({"0800105", "2700202"}));
    EXPECT_EQ(print(700, 0, deliver), std::make_pair(int(S_OK_), 0));
    EXPECT_EQ(print(700, 1, deliver), std::make_pair(int(S_OK_), 0));
    // Without a print right of the delivery desks nothing is answered.
    actAs(operatorWith({"0400106"}));
    EXPECT_EQ(print(701, 0, pickup).first, E_FAIL_);
}

INSTANTIATE_TEST_SUITE_P(Backends, DeliveryPrint, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
