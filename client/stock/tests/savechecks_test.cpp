// SPDX-License-Identifier: GPL-3.0-or-later
// The order of the save checks every stock bill entry shares, through a real server: the
// boxes a bill requires first, each with its own message and the focus on it, then the
// remark's length, then the rows; a refused save sends nothing.
#include "client/frames/detailgrid.h"
#include "client/stock/tests/stockforms.h"

using namespace vendrel;
using namespace stockforms;

namespace {

class SaveChecks : public StockFormTest {};

} // namespace

// A bill with none of its required boxes, a remark of 101 bytes and no rows hears of its
// first required box; a bill that requires none hears of the remark, not of its rows.
TEST_P(SaveChecks, ARequiredBoxIsNamedBeforeATooLongRemarkAndTheRows)
{
    const QString tooLong(51, QChar(0x5907)); // 102 bytes
    struct Case {
        const char *form, *field, *refusal;
    } cases[] = {
        {"TForm_ST_Allot", "outstoreid", "调出仓库不能为空，请重新选择！"},
        {"TForm_ST_ApplyAllot", "inoutstoreid", "仓库不能为空，请重新选择！"},
        {"TForm_ST_Draw", "outstoreid", "仓库仓库不能为空，请重新选择！"},
        {"TForm_ST_Wastemanage", "providerid", "厂商名称不能为空，请重新选择！"},
        {"TForm_ST_Bal", "storeid", "盘点仓库不能为空，请重新选择！"},
        {"TForm_ST_Disrecondition", "outstoreid", "良品仓库不能为空，请重新选择！"},
        {"TForm_ST_Discombin", "storeid", "仓库名称不能为空，请重新选择！"},
        {"TForm_ST_Inout", "remark", "备注内容太长！"},
        {"TForm_ST_Shortstock", "remark", "备注内容太长！"},
        {"TForm_ST_Adjust", "remark", "备注内容太长！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        auto entry = open<BillForm>(QString::fromLatin1(c.form));
        ASSERT_TRUE(entry);
        entry->setValue("remark", tooLong);
        trigger(entry.get(), "save");
        EXPECT_EQ(h.last(), QString::fromUtf8(c.refusal)) << h.texts().join('|').toStdString();
        EXPECT_EQ(entry->focusWidget(), entry->control(QString::fromLatin1(c.field)));
        entry->setValue("remark", QString());
        trigger(entry.get(), "save");
        if (QString::fromLatin1(c.field) == "remark")
            EXPECT_EQ(h.last(), "明细不能为空，请新增！") << "the rows come after the remark";
        else
            EXPECT_EQ(h.last(), QString::fromUtf8(c.refusal)) << "the box still comes first";
    }
    for (const char *table : {"st_allot", "st_applyallot", "st_draw", "st_wastemanage", "st_bal", "st_disrecondition",
                              "st_discombin", "st_inout", "st_shortstock", "st_adjust"})
        EXPECT_EQ(server->scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt(), 0)
            << table;
}

VENDREL_LIVE_BACKENDS(SaveChecks);
