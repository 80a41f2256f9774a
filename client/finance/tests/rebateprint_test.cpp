// SPDX-License-Identifier: GPL-3.0-or-later
// The rebate bill printed from 补充返利查询's 打印 on its delivered layout, from the
// server's own print data on both backends: its header under the entry form's captions,
// the amount and the part settled now, the amount in capitals, remark and signatures.
#include "client/frames/pagedlist.h"
#include "client/frames/tests/frametest.h"
#include "client/service/steps/tests/printfolder.h"

#include <QComboBox>
#include <QDate>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace frametest;

namespace {

class RebatePrint : public AreaFormTest {};

} // namespace

TEST_P(RebatePrint, TheRebateBillPrintsFromItsListWithItsAmountInCapitals)
{
    if (!steptest::PrintFolder::canReadText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const qint64 partner =
        add("insert into aa_company (name, provider) values ('美的电器有限公司', 1)", {}, "companyid");
    const qint64 id = add("insert into ac_rebate (billcode, billdate, billtype, companyid, totalamount, payamount, "
                          "invoiceno, remark, billstate, opid) values ('FL-0001', ?, 0, ?, 1580, 500, 'FP-9', "
                          "'周末送达', 1, 1)",
                          {QDate(2024, 5, 6), partner}, "rebateid");
    auto list = open<PagedList>("TForm_AC_Rebate_Query1");
    ASSERT_TRUE(list);
    auto *period = list->findChild<QComboBox *>("ComboBox2");
    ASSERT_NE(period, nullptr);
    period->setCurrentIndex(4); // 全部业务
    emit period->activated(4);
    ASSERT_TRUE(list->rows().locate(u"rebateid", id));
    steptest::PrintFolder printer(session.get(), 3, 804);
    trigger(list.get(), "print");
    EXPECT_TRUE(printer.requests().join(u' ').contains(QStringLiteral(":%1:").arg(id)))
        << printer.requests().join(u' ').toStdString() << h.texts().join('|').toStdString();
    const QString text = printer.text();
    for (const char *part : {"返利单", "单据编号：FL-0001", "制单日期：2024-05-06", "单据类型：采购入库返利",
                             "往来单位：美的电器有限公司", "单据状态：已审核", "发票号码：FP-9", "返利金额：1580.00",
                             "现结金额：500.00", "大写：壹仟伍佰捌拾圆整", "备注：周末送达", "往来单位签字："})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << '\n' << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("by_"))) << "no raw field names";
    EXPECT_EQ(count("select printqty from ac_rebate where rebateid = ?", {id}), 1);
}

VENDREL_LIVE_BACKENDS(RebatePrint);
