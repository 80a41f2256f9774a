// SPDX-License-Identifier: GPL-3.0-or-later
// The waste write-off forms through a real server: a manufacturer brings his department
// and salesman; rows come from the chosen waste store's stock, whole, a goods on the
// bill getting its quantity replaced; the audit takes the goods out and makes the
// manufacturer owe the total; the list un-audits and deletes, and logs under its own kind.
#include "client/common/clientcontext.h"
#include "client/frames/billlist.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/stock/tests/stockforms.h"

using namespace vendrel;
using namespace stockforms;

namespace {

class WasteForms : public StockFormTest {
protected:
    void seed()
    {
        waste = store("废品仓", 1);
        compressor = goods("Y1", 4);
        panel = goods("P1", 2);
        dept = server->insert("insert into aa_department (name) values ('售后部')", {}, "departmentid");
        salesman =
            server->insert("insert into aa_staff (tablecode, name, salesman, departmentid) values ('S1', '张工', 1, ?)",
                           {dept}, "staffid");
        maker = server->insert("insert into aa_company (tablecode, name, provider, departmentid, salesmanid) "
                               "values ('M1', '美的', 1, ?, ?)",
                               {dept, salesman}, "companyid");
    }
    QVariantList line(qint64 g, double stock, double cost) const
    {
        return {true, g, waste, "废品仓", "G", "产品", "m", "台", cost, stock};
    }
    qint64 waste = 0, compressor = 0, panel = 0, dept = 0, salesman = 0, maker = 0;
};

} // namespace

// The picker's rows take the whole stock (none for goods without stock), and picking a
// goods again replaces its quantity by the stock; the audit empties the waste store and
// books what the manufacturer owes.
TEST_P(WasteForms, PickerTakesTheWholeStockAndTheAuditBooksTheReceivable)
{
    seed();
    stockIn(compressor, waste, 3, 4);
    OtherAreas areas;
    areas.picked = {line(compressor, 3, 4), line(panel, 0, 2)};
    auto entry = open<BillForm>("TForm_ST_Wastemanage");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->focusWidget(), entry->control("providerid"));

    trigger(entry.get(), "addRows");
    EXPECT_EQ(h.last(), "请先选择厂商名称！");
    ASSERT_TRUE(pickInBox(*entry, "providerid", "companyid", maker));
    EXPECT_EQ(entry->picker("departmentid")->chosenId(), dept) << "the manufacturer's department";
    EXPECT_EQ(entry->picker("salesmanid")->chosenId(), salesman) << "and his salesman";
    trigger(entry.get(), "addRows");
    EXPECT_EQ(h.last(), "请先选择废品仓库！");
    EXPECT_EQ(entry->focusWidget(), entry->control("storeid"));
    EXPECT_EQ(areas.pickerRuns, 0);

    entry->setChosen("storeid", waste, "废品仓");
    trigger(entry.get(), "addRows");
    EXPECT_EQ(areas.pickerArgs.value("storeId").toLongLong(), waste);
    EXPECT_EQ(areas.pickerArgs.value("stockBillKind").toInt(), 5);
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << "a goods without stock is passed over";
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 3);
    EXPECT_DOUBLE_EQ(rows.value(0, u"goodsamount").toDouble(), 12);

    rows.setValue(0, u"qty", 1);
    entry->postRow(0);
    trigger(entry.get(), "addRows");
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 3) << "replaced by the stock, not added to";

    trigger(entry.get(), "audit");
    EXPECT_EQ(h.last(), "审核成功！") << h.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(stock(compressor, waste), 0);
    EXPECT_DOUBLE_EQ(server->scalar("select totalamount from st_wastemanage").toDouble(), 12);
    EXPECT_DOUBLE_EQ(
        server->scalar("select totalamount from ac_counteract where chargetype=14 and companyid=?", {maker}).toDouble(),
        12);
}

// 新增明细's key (Ctrl+N) leaves the focus in the box: a store typed and not picked is
// settled as leaving the box settles it before the goods picker is asked for, in the
// write-off, the scrap bill and the transfer alike: the box emptied and focused, the
// store asked for, no picker run.
TEST_P(WasteForms, AddingRowsSettlesATypedStoreFirst)
{
    seed();
    store("良品仓", 0);
    OtherAreas areas;
    areas.picked = {line(compressor, 3, 4)};
    const struct {
        const char *form, *field, *typed, *message;
    } cases[] = {
        {"TForm_ST_Wastemanage", "storeid", "废品仓", "请先选择废品仓库！"},
        {"TForm_ST_Disrecondition", "outstoreid", "良品仓", "请先选择良品仓库！"},
        {"TForm_ST_Allot", "outstoreid", "良品仓", "请先选择调出仓库！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto entry = open<BillForm>(c.form);
        ASSERT_TRUE(entry);
        if (entry->picker("providerid"))
            entry->setChosen("providerid", maker, "美的");
        PickerCombo *box = entry->picker(c.field);
        frametest::typeUnpicked(box, QString::fromUtf8(c.typed));
        h.clear();
        trigger(entry.get(), "addRows");
        EXPECT_EQ(h.texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(box->currentText(), QString()) << "a name shown with no choice";
        EXPECT_EQ(entry->focusWidget(), entry->control(c.field));
        EXPECT_EQ(areas.pickerRuns, 0);
        EXPECT_TRUE(entry->detail().rows().isEmpty());
    }
}

// The save checks in their order, each with its box focused; nothing reaches the server.
TEST_P(WasteForms, SaveNamesWhatIsMissing)
{
    seed();
    OtherAreas areas;
    areas.picked = {line(compressor, 3, 4)};
    auto entry = open<BillForm>("TForm_ST_Wastemanage");
    ASSERT_TRUE(entry);
    struct Step {
        const char *field;
        qint64 id;
        const char *refusal;
    } steps[] = {{"providerid", maker, "厂商名称不能为空，请重新选择！"},
                 {"storeid", waste, "废品仓库不能为空，请重新选择！"}};
    for (const Step &s : steps) {
        trigger(entry.get(), "save");
        EXPECT_EQ(h.last(), s.refusal);
        EXPECT_EQ(entry->focusWidget(), entry->control(s.field));
        entry->setChosen(s.field, s.id, "x");
    }
    trigger(entry.get(), "save");
    EXPECT_EQ(h.last(), "明细不能为空，请新增！");
    EXPECT_EQ(server->scalar("select count(*) from st_wastemanage").toInt(), 0);
}

// The list audits, un-audits and deletes the current write-off; the editor of an
// audited one only shows it.
TEST_P(WasteForms, ListActsOnTheCurrentWriteOff)
{
    seed();
    stockIn(compressor, waste, 3, 4);
    OtherAreas areas;
    areas.picked = {line(compressor, 3, 4)};
    auto entry = open<BillForm>("TForm_ST_Wastemanage");
    ASSERT_TRUE(entry);
    entry->setChosen("providerid", maker, "美的");
    entry->setChosen("storeid", waste, "废品仓");
    trigger(entry.get(), "addRows");
    trigger(entry.get(), "save");
    ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    const qint64 id = server->scalar("select wastemanageid from st_wastemanage").toLongLong();

    auto list = openList("TForm_ST_Wastemanage_Query1");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rows().rowCount(), 1);
    EXPECT_EQ(list->rows().fieldValue(u"by_provider").toString(), "美的");
    trigger(list.get(), "audit");
    EXPECT_EQ(h.shown.last().text, "是否确定【审核】该废品核销单？");
    EXPECT_EQ(server->scalar("select billstate from st_wastemanage").toInt(), 1);
    EXPECT_DOUBLE_EQ(stock(compressor, waste), 0);

    auto view = open<BillForm>("TForm_ST_Wastemanage_Edit1", {{"billId", id}, {"viewOnly", 1}});
    ASSERT_TRUE(view);
    EXPECT_EQ(view->windowTitle(), "单据明细");
    EXPECT_FALSE(enabled(view.get(), "save"));
    view->close();

    trigger(list.get(), "unaudit");
    EXPECT_EQ(server->scalar("select billstate from st_wastemanage").toInt(), 0);
    EXPECT_DOUBLE_EQ(stock(compressor, waste), 3);
    EXPECT_EQ(server->scalar("select count(*) from ac_counteract where chargetype=14").toInt(), 0);
    trigger(list.get(), "deleteBill");
    EXPECT_EQ(server->scalar("select count(*) from st_wastemanage").toInt(), 0);
    EXPECT_EQ(list->rows().rowCount(), 0);
}

VENDREL_LIVE_BACKENDS(WasteForms);
