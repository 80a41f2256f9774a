// SPDX-License-Identifier: GPL-3.0-or-later
// 收付款单查询 after another clerk audited and deleted receipts behind it: the refused
// steps show the bills as the server holds them, the other bill of a pair as well.
#include "client/frames/tests/listrefusals.h"

using namespace vendrel;
using namespace frametest;

namespace {

class CashListRefusals : public AreaFormTest {};

TEST_P(CashListRefusals, AStepRefusedAsTheBillChangedBehindTheListShowsTheServersBill)
{
    const qint64 partner = add("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const auto receipt = [&](const char *code) {
        return add("insert into ac_cash (billcode, billdate, billtype, billstate, companyid) "
                   "values (?, '2013-11-20 09:00:00', 0, 0, ?)",
                   {QString::fromLatin1(code), partner}, "cashid");
    };
    expectRefusedStepsShowTheServersBills(*server, h,
                                          {.formClass = "TForm_AC_Cash_Query1",
                                           .table = "ac_cash",
                                           .key = "cashid",
                                           .audited = receipt("SK1"),
                                           .deleted = receipt("SK2")});
}

// The other bill of a pair audited behind the list: the delete of its open bill is refused
// for it, and the other bill's row then shows it audited.
TEST_P(CashListRefusals, ADeleteRefusedAsTheOtherBillOfThePairWasAuditedShowsThatBill)
{
    const qint64 partner = add("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const auto bill = [&](int kind, const char *code) {
        return add("insert into ac_cash (billcode, billdate, billtype, billstate, companyid) "
                   "values (?, '2013-11-20 09:00:00', ?, 0, ?)",
                   {QString::fromLatin1(code), kind, partner}, "cashid");
    };
    const qint64 receipt = bill(0, "SK1"), payment = bill(1, "FK1");
    server->exec("update ac_cash set pairid = ? where cashid = ?", {payment, receipt});
    server->exec("update ac_cash set pairid = ? where cashid = ?", {receipt, payment});
    auto list = open<PagedList>("TForm_AC_Cash_Query1");
    ASSERT_TRUE(list);
    auto *period = list->findChild<QComboBox *>("ComboBox2");
    ASSERT_TRUE(period);
    period->setCurrentIndex(period->count() - 1); // 全部业务
    emit period->activated(period->currentIndex());
    RowSet &rows = list->rows();
    ASSERT_EQ(rows.rowCount(), 2);
    server->exec("update ac_cash set billstate = 1 where cashid = ?", {payment});
    ASSERT_TRUE(rows.locate(u"cashid", receipt));
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), "deleteBill");
    EXPECT_EQ(h.last(), "对应的单据已审核，不能删除！");
    EXPECT_EQ(count("select count(*) from ac_cash"), 2);
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.fieldValue(u"cashid").toLongLong(), receipt) << "the bill stays current";
    EXPECT_EQ(rows.fieldValue(u"billstate").toInt(), 0);
    EXPECT_EQ(rows.value(rows.find(rows.fieldIndex(u"cashid"), payment), u"billstate").toInt(), 1);
}

} // namespace

VENDREL_LIVE_BACKENDS(CashListRefusals);
