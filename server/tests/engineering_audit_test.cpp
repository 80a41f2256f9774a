// SPDX-License-Identifier: GPL-3.0-or-later
// Engineering orders in construction and audit, on both backends: the header editor of
// both desks, the guarantee money of the audit desk and the mileage of construction.
#include "common/datetext.h"
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"
#include "server/tests/engineering_columns.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

using engineeringtest::kHeaderColumns;
using engineeringtest::kRowColumns;

class EngineeringAudit : public MethodTest {
protected:
    void prepare() override
    {
        customer = acc().insert("insert into aa_company (name, customer) values ('工程客户', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name) values ('主仓')", {}, "storeid");
        goods = acc().insert("insert into aa_goods (tablecode, name, sprice, losestock) values ('G1', '管材', 80, 1)",
                             {}, "goodsid");
    }

    // A confirmed order of salesman (0: none), sent to construction.
    qint64 inConstruction(qint64 salesman = 0, qint64 department = 0)
    {
        const auto id = [](qint64 v) { return v > 0 ? QString::number(v) : QStringLiteral("null"); };
        const QString values = QStringLiteral("'2026-03-01',%1,'HT','',0,0,0,0,null,null,'张三','123','工地',%2,%3,'',"
                                              "'2026-03-01','2026-06-30'")
                                   .arg(customer)
                                   .arg(id(department), id(salesman));
        const Answer a =
            saveBill({"7", "0", "1", "0", "engineeringid", kHeaderColumns, values, "1", "0", "0", "1", "1", ""},
                     {kRowColumns, QStringLiteral("%1,%2,2,80,1,0.13,1,1,0,0,0").arg(store).arg(goods),
                      "engineeringdetailid=0", QString(), "engineeringdetailid"});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        const qint64 order = a.result.value(2).toLongLong();
        const Answer c = step(order, 6);
        EXPECT_EQ(c.status, S_OK_) << c.result.value(0).toStdString();
        return order;
    }
    Answer step(qint64 id, int action, const QString &set = QString())
    {
        return call(ISRP_EditBill,
                    {texts({"2", set.isEmpty() ? "0" : "2", QString::number(id), set, "1", QString::number(action)}),
                     QVariant()});
    }
    QVariant value(qint64 id, const char *column)
    {
        return acc().scalar(
            QStringLiteral("select %1 from ep_engineering where engineeringid = ?").arg(QLatin1String(column)), {id});
    }

    qint64 customer = 0, store = 0, goods = 0;
};

// The header editor of both desks keeps the order's date a day, as the entry does: a
// time of day sent with it is dropped, so that a list of the orders up to that day
// still shows the order.
TEST_P(EngineeringAudit, TheHeaderEditorKeepsTheOrdersDateADay)
{
    const qint64 id = inConstruction();
    auto listedUpTo = [&](const char *day) {
        const Answer a =
            call(AA_Query,
                 {texts({"0", "0", "193", "1",
                         QStringLiteral(" a.billdate<='%1' and a.engineeringid=%2").arg(QLatin1String(day)).arg(id)}),
                  QVariant()});
        EXPECT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString();
        return fx->session().queryClt.rows.size() == 1;
    };
    const struct {
        int action;
        const char *set, *day;
    } edits[] = {{0, "billdate='2026-03-05 18:30:00'", "2026-03-05"},
                 {200, "billdate='2026-03-06 08:15:42',remark='审核改'", "2026-03-06"}};
    for (const auto &e : edits) {
        SCOPED_TRACE(e.set);
        if (e.action == 200)
            ASSERT_EQ(step(id, 3).status, S_OK_);
        const Answer a = step(id, e.action, QString::fromUtf8(e.set));
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        EXPECT_EQ(vendrel::timeOf(value(id, "billdate")),
                  QDateTime(QDate::fromString(QLatin1String(e.day), Qt::ISODate), QTime(0, 0)));
        EXPECT_TRUE(listedUpTo(e.day));
    }
}

// The guarantee money runs until a day: the day the dialog picked, without a time of
// day; a change that would empty it, or that names an amount or a day its column cannot
// take, is refused by what is wrong, writes nothing and logs no error.
TEST_P(EngineeringAudit, GuaranteeMoneyRunsUntilADay)
{
    const qint64 id = inConstruction();
    ASSERT_EQ(step(id, 3).status, S_OK_);
    const struct {
        const char *set;
        const char *message; // null: accepted
        double amount;
        QDate day;
    } cases[] = {
        {"guarantee=100,guaranteedate='2027-03-01 18:00:00'", nullptr, 100, QDate(2027, 3, 1)},
        {"guaranteedate='2027-04-30'", nullptr, 100, QDate(2027, 4, 30)},
        {"guarantee=7,guaranteedate=''", "有效期限不能为空！", 100, QDate(2027, 4, 30)},
        {"guaranteedate=null", "有效期限不能为空！", 100, QDate(2027, 4, 30)},
        // Beyond what the money column holds, no number, no day: the clerk's to mend.
        {"guarantee=100000000000000000000", "输入的数值太大，请重新输入！", 100, QDate(2027, 4, 30)},
        {"guarantee='abc'", "输入的数值不正确，请重新输入！", 100, QDate(2027, 4, 30)},
        {"guarantee=5,guaranteedate='2027-02-30'", "输入的日期不正确，请重新输入！", 100, QDate(2027, 4, 30)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        const Answer a = step(id, 2, QString::fromUtf8(c.set));
        EXPECT_EQ(a.status, c.message ? E_FAIL_ : S_OK_) << a.result.value(0).toStdString();
        if (c.message)
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_DOUBLE_EQ(value(id, "guarantee").toDouble(), c.amount);
        EXPECT_EQ(vendrel::timeOf(value(id, "guaranteedate")), QDateTime(c.day, QTime(0, 0)));
    }
}

// 质保金 (action 2) belongs to the audit desk, the mileage under the same code to
// construction: either sent for an order that moved on to the other state meanwhile is
// refused as a moved order, and writes nothing.
TEST_P(EngineeringAudit, AGuaranteeOrMileageForAnOrderThatMovedSaysSo)
{
    const qint64 inAudit = inConstruction();
    ASSERT_EQ(step(inAudit, 3).status, S_OK_);
    const qint64 building = inConstruction();
    actAs(operatorWith({"3100106"}));
    const struct {
        qint64 order;
        const char *set;
    } cases[] = {{building, "guarantee=100,guaranteedate='2027-03-01'"}, {inAudit, "road=12"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        const Answer a = step(c.order, 2, QString::fromUtf8(c.set));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(
            a.result.value(0),
            QStringLiteral("服务单【%1】的状态已改变，请刷新后重试！").arg(value(c.order, "billcode").toString()));
        EXPECT_DOUBLE_EQ(value(c.order, "guarantee").toDouble(), 0);
        EXPECT_TRUE(value(c.order, "guaranteedate").isNull());
        EXPECT_DOUBLE_EQ(value(c.order, "road").toDouble(), 0);
    }
}

// The header editor of both desks names a department on file and a salesman in use with
// the salesman flag, as the entry does; the salesman the order holds stays, though he
// left since. A refused list writes nothing.
TEST_P(EngineeringAudit, TheHeaderEditorNamesADepartmentAndASalesmanOnFile)
{
    const qint64 department = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 salesman = salesmanWith({});
    const qint64 held = salesmanWith({});
    const qint64 left = salesmanWith({});
    acc().exec("update aa_staff set useflag = 1 where staffid = ?", {left});
    const qint64 plain = operatorWith({});
    const qint64 id = inConstruction(held);
    acc().exec("update aa_staff set useflag = 1 where staffid = ?", {held});
    const QString noDepartment = QStringLiteral("该业务部门不存在，请重新选择！");
    const QString noSalesman = QStringLiteral("该业务员不存在，请重新选择！");
    const struct {
        QString set;
        QString message; // empty: accepted
    } cases[] = {
        {QStringLiteral("departmentid=99999"), noDepartment},
        {QStringLiteral("salesmanid=99999"), noSalesman},
        {QStringLiteral("salesmanid=%1").arg(plain), noSalesman},
        {QStringLiteral("salesmanid=%1").arg(left), noSalesman},
        {QStringLiteral("remark='x',salesmanid=%1").arg(held), QString()},
        {QStringLiteral("departmentid=%1,salesmanid=%2").arg(department).arg(salesman), QString()},
        {QStringLiteral("departmentid=null,salesmanid=null"), QString()},
    };
    for (const int action : {0, 200}) {
        if (action == 200)
            ASSERT_EQ(step(id, 3).status, S_OK_);
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1: %2").arg(action).arg(c.set).toStdString());
            acc().exec("update ep_engineering set departmentid = null, salesmanid = ? where engineeringid = ?",
                       {held, id});
            const Answer a = step(id, action, c.set);
            EXPECT_EQ(a.status, c.message.isEmpty() ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
            if (c.message.isEmpty())
                continue;
            EXPECT_EQ(a.result.value(0), c.message);
            EXPECT_TRUE(value(id, "departmentid").isNull());
            EXPECT_EQ(value(id, "salesmanid").toLongLong(), held);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, EngineeringAudit, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
