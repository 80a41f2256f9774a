// SPDX-License-Identifier: GPL-3.0-or-later
// The sale bills' queries through AA_Query on both backends: the headers (59) name what
// they name and answer no row for id 0, the goods lines (60) carry the goods' columns,
// the promotion plans (204) answer the running plan for the retail forms' condition,
// the company list (44) names a customer's proposals; a restricted operator sees only
// his own or his departments' bills, whatever his condition; a customer named by a
// sale bill is not deleted.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// Both backends run the same cases, since the tests are parameterized. The helpers only shorten
// calls to MethodTest, so what is tested is the answer of the numbered query and not any logic in
// the fixture.
class SalesQueries : public MethodTest {
protected:
    // The condition goes on as written. Its columns carry the alias a where they belong to the
    // query's main table, as in a.saleid or a.companyid.
    RowPacket rows(int number, const QString &condition) { return listRows(number, condition); }
    // key names the id column of the table, and the new row's id comes back. Rows that others
    // refer to are therefore inserted first and their ids bound into the later inserts.
    qint64 insert(const QString &sql, const QVariantList &params, const char *key)
    {
        return acc().insert(sql, params, QString::fromLatin1(key));
    }
    QStringList column(const RowPacket &rows, const char *field)
    {
        return columnTexts(rows, QString::fromLatin1(field));
    }
};

TEST_P(SalesQueries, HeadersLinesPlansAndCompaniesAnswerTheirNames)
{
    const qint64 dept = insert("insert into aa_department (name) values ('零售部')", {}, "departmentid");
    const qint64 staff =
        insert("insert into aa_staff (tablecode, name, departmentid) values ('S1', '张三', ?)", {dept}, "staffid");
    const qint64 invoice = insert("insert into aa_invoice (name) values ('普通发票')", {}, "invoiceid");
    const qint64 charge = insert("insert into aa_chargetype (name) values ('现金')", {}, "chargetypeid");
    const qint64 traffic = insert("insert into aa_traffic (name) values ('自提')", {}, "trafficid");
    const qint64 customer = insert("insert into aa_company (name, customer, membercode, balance, sprice, invoiceid, "
                                   "chargetypeid, departmentid, salesmanid) values ('王五', 1, 'VIP9', 12.5, 2, ?, ?, "
                                   "?, ?)",
                                   {invoice, charge, dept, staff}, "companyid");
    const qint64 shop = insert("insert into aa_company (name, shop) values ('东门商场', 1)", {}, "companyid");
    // The header stores plain numbers that the query must turn into texts: billtype 1 is expected
    // as 销售退货, saletype 5 as 节能补贴, typeflag 0 as 零售 and billstate 1 as 已审核. One staff id serves as
    // both salesmanid and opid, so by_salesman and by_op both expect 张三.
    const qint64 sale = insert(
        "insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, billstate, customerid, invoiceid, "
        "chargetypeid, trafficid, departmentid, salesmanid, shopid, opid, discamount, disc) "
        "values ('XS1', '2013-11-20 00:00:00', 1, 5, 0, 1, ?, ?, ?, ?, ?, ?, ?, ?, 12.3456, 0.95)",
        {customer, invoice, charge, traffic, dept, staff, shop, staff}, "saleid");
    const qint64 unit = insert("insert into aa_unit (name) values ('台')", {}, "unitid");
    const qint64 goods = insert("insert into aa_goods (tablecode, name, goodsmodal, unitid, highenvironmental) "
                                "values ('G1', '冰箱', 'BCD-1', ?, 300)",
                                {unit}, "goodsid");
    const qint64 store = insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    // The two lines differ only in typeflag. The later request for typeflag=0 must return one of
    // them, which shows that the caller's condition narrows the lines beyond the bill id.
    for (int typeflag : {0, 1})
        acc().exec("insert into ss_saledetail (saleid, goodsid, storeid, qty, newprice, salesmanid, typeflag) "
                   "values (?, ?, ?, 1.25, 99.1234, ?, ?)",
                   {sale, goods, store, staff, typeflag});

    const RowPacket head = rows(59, QStringLiteral(" a.saleid=%1").arg(sale));
    // ASSERT stops the test here, because the value(0, ...) reads below need a first row.
    ASSERT_EQ(head.rows.size(), 1);
    const QList<std::pair<const char *, QString>> names = {
        {"by_customer", "王五"}, {"by_membercode", "VIP9"},   {"by_invoice", "普通发票"},  {"by_chargetype", "现金"},
        {"by_traffic", "自提"},  {"by_department", "零售部"}, {"by_salesman", "张三"},     {"by_op", "张三"},
        {"by_shop", "东门商场"}, {"by_billtype", "销售退货"}, {"by_saletype", "节能补贴"}, {"by_billstate", "已审核"},
        {"by_typeflag", "零售"}, {"by_sprice", "2"}};
    for (const auto &[field, text] : names)
        EXPECT_EQ(head.value(0, QString::fromLatin1(field)).toString(), text) << field;
    EXPECT_DOUBLE_EQ(head.value(0, QStringLiteral("by_balance")).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(head.value(0, QStringLiteral("discamount")).toDouble(), 12.3456) << "amounts keep four decimals";
    EXPECT_EQ(rows(59, " a.saleid=0").rows.size(), 0);

    const RowPacket lines = rows(60, QStringLiteral(" a.saleid=%1 and a.typeflag=0").arg(sale));
    ASSERT_EQ(lines.rows.size(), 1);
    EXPECT_EQ(lines.value(0, QStringLiteral("by_goodsname")).toString(), "冰箱");
    EXPECT_EQ(lines.value(0, QStringLiteral("by_goodsunit")).toString(), "台");
    EXPECT_EQ(lines.value(0, QStringLiteral("by_goodsstore")).toString(), "总仓");
    EXPECT_EQ(lines.value(0, QStringLiteral("by_goodsmodal")).toString(), "BCD-1");
    EXPECT_DOUBLE_EQ(lines.value(0, QStringLiteral("by_highenvironmental")).toDouble(), 300);
    EXPECT_DOUBLE_EQ(lines.value(0, QStringLiteral("newprice")).toDouble(), 99.1234);
    EXPECT_DOUBLE_EQ(lines.value(0, QStringLiteral("qty")).toDouble(), 1.25);
    EXPECT_FALSE(lines.value(0, QStringLiteral("by_selectflag")).toBool());

    const qint64 brand = insert("insert into aa_brand (name) values ('海星')", {}, "brandid");
    // Both plans have started, are in billstate 1 with useflag 0, and end far in the future, so
    // both count as running. Only the end date tells them apart: max(enddate) gives 2999-12-31,
    // and the plan ending on 2999-12-30 must drop out.
    for (const char *end : {"2999-12-30 00:00:00", "2999-12-31 00:00:00"})
        acc().exec("insert into sp_promotionplan (billcode, startdate, enddate, brandid, departmentid, salesmanid, "
                   "billstate, useflag) values ('CX', '2000-01-01 00:00:00', ?, ?, ?, ?, 1, 0)",
                   {QString::fromLatin1(end), brand, dept, staff});
    // getdate() is SQL Server's function and is built into neither SQLite nor PostgreSQL, so the
    // condition only runs if the layers under the query provide for it on both. The sub-select
    // must also pass through intact, with its own alias b beside the outer a.
    const RowPacket plans =
        rows(204, " a.enddate=(select max(b.enddate) from sp_promotionplan b where b.useflag=0 and b.billstate=1 "
                  "and b.startdate<=getdate() and b.enddate>=getdate())");
    ASSERT_EQ(plans.rows.size(), 1);
    EXPECT_EQ(plans.value(0, QStringLiteral("enddate")).toDateTime().date(), QDate(2999, 12, 31));
    // The query answers the brand under two column names, and both must hold the same text.
    for (const char *field : {"by_brand", "by_band"})
        EXPECT_EQ(plans.value(0, QString::fromLatin1(field)).toString(), "海星");
    EXPECT_EQ(plans.value(0, QStringLiteral("by_department")).toString(), "零售部");
    EXPECT_EQ(plans.value(0, QStringLiteral("by_salesman")).toString(), "张三");

    const RowPacket company = rows(44, QStringLiteral(" a.companyid=%1").arg(customer));
    ASSERT_EQ(company.rows.size(), 1);
    for (const auto &[field, text] : QList<std::pair<const char *, QString>>{{"by_invoice", "普通发票"},
                                                                             {"by_chargetype", "现金"},
                                                                             {"by_department", "零售部"},
                                                                             {"by_salesman", "张三"}})
        EXPECT_EQ(company.value(0, QString::fromLatin1(field)).toString(), text) << field;

    // A customer or store a sale bill names stays.
    for (const auto &[table, key, id] :
         {std::tuple{"aa_company", "companyid", customer}, std::tuple{"aa_store", "storeid", store}}) {
        // The loop reaches the bill by two routes: the company is named in the header's
        // customerid, the store only in the goods lines' storeid. Both refusals carry the same
        // message naming the sale bill.
        SCOPED_TRACE(table);
        const Answer a = simple(AA_Delete1, {QString::fromLatin1(table), QStringLiteral("%1=%2").arg(key).arg(id)});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("该记录已在【销售单】中使用，不能删除！"));
        // The refusal alone does not prove that nothing was deleted, so the row is counted
        // afterwards. Table and key are fixed literals and can be put into the text, while the id
        // is bound.
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2=?").arg(table, key), {id}), 1);
    }
}

TEST_P(SalesQueries, RestrictedOperatorsSeeTheirOwnOrTheirDepartmentsBills)
{
    const qint64 own = operatorWith({"0400502", "2700202"});
    const qint64 bound = operatorWith({"0400502"});
    const qint64 other = operatorWith({"0400502"});
    const qint64 dept = insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 dept2 = insert("insert into aa_department (name) values ('二部')", {}, "departmentid");
    // This row is the only link between an operator and a department here. It ties bound to dept
    // and leaves dept2 to nobody.
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, dept});
    auto bill = [&](const char *code, qint64 salesman, qint64 department) {
        acc().exec("insert into ss_sale (billcode, billdate, salesmanid, departmentid) "
                   "values (?, '2013-11-20 00:00:00', ?, ?)",
                   {QString::fromLatin1(code), salesman, department});
    };
    // The bills separate the two rules. XS1 and XS3 share dept2, so an operator who gets only XS1
    // was matched as salesman, not by department. bound is salesman of none, so XS2 can reach him
    // only through dept. XS3 must stay hidden from both.
    bill("XS1", own, dept2);
    bill("XS2", other, dept);
    bill("XS3", other, dept2);
    struct Case {
        qint64 who;
        QStringList codes;
    };
    for (const Case &c : {Case{own, {"XS1"}}, Case{bound, {"XS2"}}}) {
        // The conditions with "or" check that the restriction holds for the whole condition.
        // Joined without brackets, "1=1 or 1=1 and restriction" reads as "1=1 or (1=1 and
        // restriction)", because "and" binds tighter, and every bill would come back.
        for (const QString &condition : {QStringLiteral(" 1=1"), QStringLiteral(" 1=1 or 1=1"),
                                         QStringLiteral(" a.salesmanid<>0 or a.saleid>0")}) {
            SCOPED_TRACE(condition.toStdString());
            actAs(c.who);
            const RowPacket p = rows(59, condition);
            // The unrestricted operator is restored right after the query, before the check, so
            // that a failing expectation leaves no restricted identity behind. The last query of
            // this test depends on it.
            actAs(1, true);
            EXPECT_EQ(column(p, "billcode"), c.codes);
        }
    }
    // This is the control: all three bills exist and are listed without a restriction, so the
    // shorter answers above come from the operator and not from missing data.
    EXPECT_EQ(column(rows(59, " 1=1"), "billcode"), (QStringList{"XS1", "XS2", "XS3"}));
}

// A saved bill's quoted lines show the code of what they quote under 引用单号: the
// sales order of an order row, the sale-out of a returned row, the contract itself; a
// line typed by hand shows none.
TEST_P(SalesQueries, QuotedLinesNameTheirSourceBill)
{
    const qint64 goods = insert("insert into aa_goods (tablecode, name) values ('G1', '冰箱')", {}, "goodsid");
    const qint64 order = insert("insert into ss_order (billcode, billstate) values ('DD-7', 1)", {}, "orderid");
    // The quoting line will store the id of this order row, not of the order, so the query has to
    // go from the row to its order to find DD-7. The sold row below works the same way and leads
    // to XS-7.
    const qint64 orderRow = insert("insert into ss_orderdetail (orderid, goodsid, qty) values (?, ?, 3)",
                                   {order, goods}, "orderdetailid");
    const qint64 sold =
        insert("insert into ss_sale (billcode, billtype, billstate) values ('XS-7', 0, 1)", {}, "saleid");
    const qint64 soldRow = insert("insert into ss_saledetail (saleid, goodsid, qty) values (?, ?, 3)", {sold, goods},
                                  "saledetailid");
    const qint64 contract =
        insert("insert into oa_draftcontract (billcode, billstate) values ('HT-7', 1)", {}, "draftcontractid");
    const qint64 bill = insert("insert into ss_sale (billcode, billtype) values ('XS-8', 0)", {}, "saleid");
    // An id alone does not say which table it belongs to; type decides. Type 1 points to an order
    // row, 2 to a sale row and 5 to the contract's own id, while 0 with id 0 quotes nothing and
    // expects an empty code.
    const struct {
        int type;
        qint64 id;
        const char *code;
    } lines[] = {{1, orderRow, "DD-7"}, {2, soldRow, "XS-7"}, {5, contract, "HT-7"}, {0, 0, ""}};
    // Each line keeps its expected code in remark. The check can then compare two columns of the
    // same answer, whatever order the rows come in.
    for (const auto &l : lines)
        acc().exec("insert into ss_saledetail (saleid, goodsid, qty, referbilltype, referbillid, remark) "
                   "values (?, ?, 1, ?, ?, ?)",
                   {bill, goods, l.type, l.id, QString::fromLatin1(l.code)});
    const RowPacket p = rows(60, QStringLiteral(" a.saleid=%1").arg(bill));
    // Four rows means that the line without a source is kept too, and that no line is doubled by
    // the lookups. The sold row belongs to another bill and is not counted.
    ASSERT_EQ(p.rows.size(), 4);
    EXPECT_EQ(column(p, "by_referbillcode"), column(p, "remark"));
    // An answer without rows must still carry the column, so its description cannot depend on
    // there being data.
    EXPECT_GE(rows(60, " a.saleid=0").fieldIndex(QStringLiteral("by_referbillcode")), 0);
}

// Each TEST_P above runs once per backend. The lambda supplies the backend's name as the suffix,
// where GoogleTest would otherwise use the parameter's index, so a failure shows which database it
// came from.
INSTANTIATE_TEST_SUITE_P(Backends, SalesQueries, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
