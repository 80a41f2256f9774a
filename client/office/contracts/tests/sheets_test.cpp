// SPDX-License-Identifier: GPL-3.0-or-later
// 打印 of 合同查询 through the print library and the server's print data, read back from
// the PDF: the contract under the captions of its form, its rows with their sums, the
// amount in capitals, the clauses and the parties' signatures.
#include "client/common/clock.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/frametest.h"
#include "client/service/steps/tests/printfolder.h"
#include "server/core/clock.h"

#include <QComboBox>
#include <QFileInfo>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;

namespace {

// The fixture holds one date for both sides: the member below takes it for the client, and the
// test sets the server's clock to nine o'clock of the same day. A test added here has to set the
// server's clock as well, since the fixture does not.
class ContractSheets : public AreaFormTest {
protected:
    static inline const QDate kToday{2026, 6, 10};
    ClockStandsStill m_clock{kToday};
};

} // namespace

// The contract, its customer and its two rows go straight into the tables, so the only client code
// at work is the list and its print command. The PDF is then searched for the texts.
TEST_P(ContractSheets, TheContractPrintsItsHeaderRowsSumsAndClauses)
{
    server->clock().set(QDateTime(kToday, QTime(9, 0)));
    const qint64 customer =
        server->insert("insert into aa_company (tablecode, name, customer) values ('C1', '王五', 1)", {}, "companyid");
    // The amount is stored here and not worked out from the rows, so 240 has to be kept equal to
    // the sum of the new prices inserted below.
    const qint64 id = server->insert(
        "insert into oa_draftcontract (billcode, contractno, billtype, billstate, billdate, startdate, enddate, "
        "customerid, linkman, phone, adr, content, amount, nowamount) values ('HT-0001', 'WB-7', 1, 1, "
        "'2026-06-10 09:00:00', '2026-06-11 00:00:00', '2027-06-10 00:00:00', ?, '王代表', '0571-88886666', "
        "'文三路8号', '乙方每季度上门保养一次。', 240, 50)",
        {customer}, "draftcontractid");
    // The rows cost 100 and 200 before, 80 and 160 now, which gives the expected sums 300.00 and
    // 240.00.
    for (int i : {1, 2}) {
        const qint64 g = server->insert("insert into aa_goods (tablecode, name) values (?, ?)",
                                        {QStringLiteral("G%1").arg(i), QStringLiteral("空调%1").arg(i)}, "goodsid");
        server->exec("insert into oa_draftcontractdetail (draftcontractid, goodsid, oldprice, newprice, serviceqty, "
                     "servicetype) values (?, ?, ?, ?, 4, 2)",
                     {id, g, 100 * i, 80 * i});
    }
    Headless h;
    auto list = open<frames::PagedList>("TForm_OA_DraftContract_Query");
    ASSERT_TRUE(list);
    auto *range = list->findChild<QComboBox *>("ComboBox2");
    ASSERT_NE(range, nullptr);
    // The last period is taken, and the signal is sent by hand because QComboBox emits activated
    // only for a user's choice, not for setCurrentIndex.
    range->setCurrentIndex(range->count() - 1);
    emit range->activated(range->count() - 1);
    // The print request below carries this contract's id, so its row has to be the current one
    // first.
    ASSERT_TRUE(list->rows().locate(u"draftcontractid", id));
    steptest::PrintFolder printer(session.get(), 11, 1100);
    trigger(list.get(), "print");
    // The texts collected so far are added to a failure, so that a message shown instead of a
    // print can be read in the test's output.
    EXPECT_EQ(printer.requests().value(0), QStringLiteral("0:%1:").arg(id)) << h.texts().join('|').toStdString();
    EXPECT_GT(QFileInfo(printer.pdf()).size(), 0) << h.texts().join('|').toStdString();
    printer.expectParts({"合同草稿",
                         "单据编号：HT-0001",
                         "合同编号：WB-7",
                         "合同类型：维修合同",
                         "生效日期：2026-06-11",
                         "截至日期：2027-06-10",
                         "客户名称：王五",
                         "代表：王代表",
                         "电话：0571-88886666",
                         "地址：文三路8号",
                         "服务次数",
                         "空调2",
                         "免服务费",
                         "300.00",
                         "240.00",
                         "费用合计：240.00",
                         "现结金额：50.00",
                         "费用合计（大写）：贰佰肆拾圆整",
                         "条款内容：乙方每季度上门保养一次。",
                         "甲方（客户）签字：",
                         "乙方签字："});
}

VENDREL_LIVE_BACKENDS(ContractSheets);
