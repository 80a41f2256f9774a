// SPDX-License-Identifier: GPL-3.0-or-later
// 拆装查询 and 报废翻新查询: the lists of the conversion bills (dismantle/assemble, family
// 2 kind 3, queries 101 and 102; scrap/refurbish, kind 4, queries 105 and 106). Each
// prints the report of the current bill's type and opens the bill's editor.
#include "client/common/rowset.h"
#include "client/frames/billlist.h"
#include "client/frames/formdecl.h"
#include "client/frames/pagedlist.h"
#include "client/stock/stockbill.h"

namespace {

using namespace vendrel::client::frames;
using vendrel::client::FooterKind;
using vendrel::client::RowSet;
namespace stock = vendrel::client::stock;

// The report of the list's current bill: the first for billtype 0, else the second.
int reportOf(PagedList &list, int first, int second)
{
    const RowSet &rows = list.rows();
    // The current row is the bill highlighted in the list, and it is negative when there is none,
    // for instance in an empty list.
    const int r = rows.currentRow();
    // The row test must come first, so that value is not asked for row -1. With no current row, or
    // a billtype that does not convert to a number (toInt then gives 0), the first report is
    // taken. Any nonzero billtype, not just 1, gives the second.
    return r >= 0 && rows.value(r, u"billtype").toInt() != 0 ? second : first;
}

// Columns of the goods rows shown under a bill, for both lists. They come from the stock bills'
// shared column set, so a column added there appears here too; store is passed on to it. The
// dismantling list passes true, as its rows carry a storeid of their own, the scrap list false, as
// its two stores stand among the bill's columns.
QVector<Column> goodsRows(bool store)
{
    // c is a copy belonging to this call, and the loop takes its elements by reference: by value,
    // the cleared editable flag would be lost.
    QVector<Column> c = stock::rowColumns(store, true);
    for (Column &x : c)
        x.editable = false;
    return c;
}

// Builds the declaration in three steps: the shared search modes are extended by position, the
// aggregate copies them in, and the help command, popup order and export right are set on the
// result. Changes to modes after the aggregate is built would not reach the list.
BillListDecl combineList()
{
    // The inserts and renames below address this list by index, so they depend on the number and
    // order of modes billSearchModes returns for these four pairs. An entry added or moved there,
    // or a pair added here, shifts them onto the wrong modes.
    QVector<SearchMode> modes = stock::billSearchModes({{QStringLiteral("按主仓库查询"), QStringLiteral("d")},
                                                        {QStringLiteral("按主名称查询"), QStringLiteral("i")},
                                                        {QStringLiteral("按业务部门查询"), QStringLiteral("g")},
                                                        {QStringLiteral("按业务员查询"), QStringLiteral("h")}},
                                                       QStringLiteral("st_discombindetail"), QStringLiteral("discombinid"));
    // The head goods (alias i) by code and model around its name; the rows by their store
    // before their goods, which this list calls 明细.
    modes.insert(4, {.caption = QStringLiteral("按主编号查询"), .condition = QStringLiteral(" i.tablecode like '%%1%'")});
    // The index counts the insert just made: the name mode, at 4 before it, is now at 5, so 6 puts
    // the model directly behind it.
    modes.insert(6, {.caption = QStringLiteral("按主规格查询"), .condition = QStringLiteral(" i.goodsmodal like '%%1%'")});
    // The subquery is tied to the bill by discombinid, so a bill is listed once however many of
    // its rows match. In '%%1%' the middle %1 is the placeholder between two wildcards: the text
    // abc gives like '%abc%'.
    modes.insert(12, {.caption = QStringLiteral("按明细仓库查询"),
                      .condition = QStringLiteral(" exists (select 1 from st_discombindetail x left join aa_store y on "
                                                  "x.storeid=y.storeid where a.discombinid=x.discombinid and (y.name "
                                                  "like '%%1%' or y.namecode like '%%1%'))")});
    // After the three inserts the modes that billSearchModes returned at 10, 11 and 12 stand at
    // 13, 14 and 15. Only the captions change here; the conditions stay as they were built.
    modes[13].caption = QStringLiteral("按明细编号查询");
    modes[14].caption = QStringLiteral("按明细名称查询");
    modes[15].caption = QStringLiteral("按明细规格查询");
    BillListDecl d{
        .list = {.formClass = "TForm_ST_Discombin_Query1",
                 .caption = "拆装查询",
                 .query = 101,
                 .key = "discombinid",
                 .rightItem = "22012",
                 .columns = {{.field = "by_billtype", .title = "单据类型", .width = 60},
                             {.field = "billcode", .title = "单据编号", .width = 125},
                             {.field = "billdate", .title = "制单日期", .width = 70, .display = Display::Date},
                             {.field = "by_store", .title = "仓库名称", .width = 100},
                             {.field = "by_goodsno", .title = "编号", .width = 100},
                             {.field = "by_goodsname", .title = "名称", .width = 120},
                             {.field = "by_goodsmodal", .title = "规格型号", .width = 80},
                             {.field = "by_goodsunit", .title = "单位", .width = 40},
                             {.field = "qty", .title = "数量", .width = 65},
                             {.field = "price", .title = "单价", .width = 60},
                             {.field = "goodsamount", .title = "金额", .width = 75},
                             {.field = "by_department", .title = "业务部门", .width = 70},
                             {.field = "by_salesman", .title = "业务员", .width = 70},
                             {.field = "by_op", .title = "操作员", .width = 70},
                             {.field = "by_emp", .title = "审核人", .width = 70},
                             {.field = "empdate", .title = "审核时间", .width = 125},
                             {.field = "remark", .title = "备注", .width = 200}},
                 .searchModes = modes},
        .family = 2,
        .kind = 3,
        .noun = "拆装单",
        .rows = {.caption = "拆装明细", .query = 102, .columns = goodsRows(true)},
        .editorClass = "TForm_ST_Discombin_Edit1",
        .auditRight = "2201207",
        .unauditRight = "2201208",
        .deleteRight = "2201205",
        .printRight = "2201206",
        .print =
            [](PagedList &l, qint64 id) {
                // Report 304 is for billtype 0, 305 for the others. The id comes from the caller
                // but the type from the current row, so both must mean the same bill.
                return stock::printBill(QStringLiteral("st_discombin"), QStringLiteral("discombinid"), id,
                                        reportOf(l, 304, 305), &l);
            },
        .logKind = 13,
    };
    d.list.commands << helpCommand();
    d.list.popupOrder = billListPopupOrder();
    d.list.exportRight = QStringLiteral("2201209"); // the area's 06 is 打印, 09 导出
    return d;
}

// Unlike the dismantling list, this one uses the shared search modes as they are returned, so
// nothing here depends on their positions.
BillListDecl reconditionList()
{
    BillListDecl d{
        .list = {.formClass = "TForm_ST_Disrecondition_Query1",
                 .caption = "报废翻新查询",
                 .query = 105,
                 .key = "disreconditionid",
                 .rightItem = "22014",
                 .columns = {{.field = "by_billtype", .title = "单据类型", .width = 60},
                             {.field = "billcode", .title = "单据编号", .width = 125},
                             {.field = "billdate", .title = "制单日期", .width = 70, .display = Display::Date},
                             {.field = "by_outstore", .title = "良品仓库", .width = 100},
                             {.field = "by_instore", .title = "废品仓库", .width = 100},
                             {.field = "by_department", .title = "业务部门", .width = 70},
                             {.field = "by_salesman", .title = "业务员", .width = 70},
                             {.field = "by_op", .title = "制单人", .width = 70},
                             {.field = "empdate", .title = "审核时间", .width = 125},
                             {.field = "by_emp", .title = "审核人", .width = 70},
                             {.field = "remark", .title = "备注", .width = 200}},
                 .searchModes = stock::billSearchModes({{QStringLiteral("按良品仓库查询"), QStringLiteral("d")},
                                                        {QStringLiteral("按废品仓库查询"), QStringLiteral("e")},
                                                        {QStringLiteral("按业务部门查询"), QStringLiteral("g")},
                                                        {QStringLiteral("按业务员查询"), QStringLiteral("h")}},
                                                       QStringLiteral("st_disreconditiondetail"),
                                                       QStringLiteral("disreconditionid"))},
        .family = 2,
        .kind = 4,
        .noun = "报废翻新单",
        .nounField = "by_billtype", // 报废单 / 翻新单
        .rows = {.caption = "报废翻新明细", .query = 106, .columns = goodsRows(false)},
        .editorClass = "TForm_ST_Disrecondition_Edit1",
        .auditRight = "2201407",
        .unauditRight = "2201408",
        .deleteRight = "2201405",
        .printRight = "2201406",
        .print =
            [](PagedList &l, qint64 id) {
                // The numbers run the other way round than in the dismantling list: billtype 0
                // prints 307, any other 306. Sorting them would swap the two reports.
                return stock::printBill(QStringLiteral("st_disrecondition"), QStringLiteral("disreconditionid"), id,
                                        reportOf(l, 307, 306), &l);
            },
        .logKind = 14,
    };
    d.list.commands << helpCommand();
    d.list.popupOrder = billListPopupOrder();
    d.list.exportRight = QStringLiteral("2201409"); // the area's 06 is 打印, 09 导出
    return d;
}

// Nothing refers to these objects by name; constructing them is their whole effect. That happens
// during static initialization, so the functions called to build the declarations must not rely on
// objects that another source file initializes dynamically, whose order is not fixed.
const BillListRegistrar combine(combineList());
const BillListRegistrar recondition(reconditionList());

} // namespace
