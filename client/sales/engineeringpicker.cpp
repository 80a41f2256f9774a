// SPDX-License-Identifier: GPL-3.0-or-later
// 引用工程出库单 (TForm_EP_Engineering_Select1) on the quoting picker: the engineering
// orders in construction with goods still to deliver (a line's qty above its expressqty,
// deliver 1), and under the current order those lines, ticked by the caller's choice.
// The delivery registration takes the order's header and the ticked lines (each for
// qty − expressqty); with none ticked, the header alone.
#include "client/frames/pagedlist.h"
#include "client/sales/quotepicker.h"

#include <QVariant>
#include <QWidget>

namespace vendrel::client::sales {

using frames::Column;
using frames::Display;
using vendrel::client::FooterKind;

namespace {

// Orders in construction with a line to deliver, whatever the search or period.
const QString kOpenOrders = QStringLiteral(" and a.billstate=2 and exists(select 1 from ep_engineeringdetail aa where "
                                           "aa.engineeringid=a.engineeringid and aa.qty>aa.expressqty and "
                                           "aa.deliver=1)");

// Builds a search condition that holds for an order when at least one of its lines matches, with a
// as the order, x as the line and y as the joined table. With "aa_store" and "storeid" the join
// reads "left join aa_store y on x.storeid=y.storeid". A line without a partner in y has nulls
// there, so a test on y's columns fails for it despite the left join.
QString linesExist(const char *join, const char *key, const char *match)
{
    // The three texts go in through one arg call, which fills the places in a single pass. The %1
    // inside match therefore survives as the place of the typed text, as in the plain conditions
    // of the search list.
    return QStringLiteral(" exists (select 1 from ep_engineeringdetail x left join %1 y on x.%2=y.%2 where "
                          "a.engineeringid=x.engineeringid and %3)")
        .arg(QLatin1String(join), QLatin1String(key), QString::fromLatin1(match));
}

// The warehouse and goods modes look at all lines of an order, delivered ones included. An order
// can thus be found through a line that the lower list leaves out, as long as another of its lines
// is still open.
QVector<frames::SearchMode> searchModes()
{
    // Style 23 turns empdate into yyyy-mm-dd text before the comparison, so typing 2024-05 finds
    // the whole month. The last mode carries no condition of its own.
    return {
        {.caption = "按单据编号查询", .condition = " a.billcode like '%%1%'"},
        {.caption = "按制单日期查询", .condition = " a.billdate like '%%1%'"},
        {.caption = "按制单人查询", .condition = nameSearch("b")},
        {.caption = "按客户名称查询", .condition = nameSearch("d")},
        {.caption = "按联系人查询", .condition = " a.linkman like '%%1%'"},
        {.caption = "按联系电话查询", .condition = " a.phone like '%%1%'"},
        {.caption = "按发票类别查询", .condition = nameSearch("e")},
        {.caption = "按发票号码查询", .condition = " a.invoiceno like '%%1%'"},
        {.caption = "按结算方式查询", .condition = nameSearch("f")},
        {.caption = "按业务部门查询", .condition = nameSearch("j")},
        {.caption = "按业务员查询", .condition = nameSearch("h")},
        {.caption = "按客户地址查询", .condition = " a.adr like '%%1%' "},
        {.caption = "按审核日期查询", .condition = " convert(varchar,a.empdate,23) like '%%1%' "},
        {.caption = "按审核人查询", .condition = nameSearch("c")},
        {.caption = "按单据备注查询", .condition = " a.remark like '%%1%' "},
        {.caption = "按仓库查询",
         .condition = linesExist("aa_store", "storeid", "(y.name like '%%1%' or y.namecode like '%%1%')")},
        {.caption = "按产品编号查询", .condition = linesExist("aa_goods", "goodsid", "y.tablecode like '%%1%'")},
        {.caption = "按产品名称查询",
         .condition = linesExist("aa_goods", "goodsid", "(y.name like '%%1%' or y.namecode like '%%1%')")},
        {.caption = "按规格型号查询", .condition = linesExist("aa_goods", "goodsid", "y.goodsmodal like '%%1%'")},
        {.caption = "显示全部"},
    };
}

// empdate has no date display and a wider column than the two plain dates, leaving room for the
// time of day. Its title and that of by_emp differ from the wording of the matching search modes,
// though the fields are the same.
QVector<Column> orderColumns()
{
    return {{.field = "billcode", .title = "单据编号", .width = 125},
            {.field = "billdate", .title = "制单日期", .width = 70, .display = Display::Date},
            {.field = "by_op", .title = "制单人", .width = 70},
            {.field = "by_customer", .title = "客户名称", .width = 120},
            {.field = "by_invoice", .title = "发票类别", .width = 80},
            {.field = "invoiceno", .title = "发票号码", .width = 80},
            {.field = "discamount", .title = "优惠金额", .width = 60},
            {.field = "totalamount", .title = "总金额", .width = 80},
            {.field = "by_chargetype", .title = "结算方式", .width = 80},
            {.field = "chargedate", .title = "结算日期", .width = 70, .display = Display::Date},
            {.field = "linkman", .title = "联系人", .width = 80},
            {.field = "phone", .title = "联系电话", .width = 80},
            {.field = "adr", .title = "地址", .width = 100},
            {.field = "by_department", .title = "业务部门", .width = 70},
            {.field = "by_salesman", .title = "业务员", .width = 70},
            {.field = "empdate", .title = "确定时间", .width = 125},
            {.field = "by_emp", .title = "确定人", .width = 70},
            {.field = "remark", .title = "备注", .width = 200}};
}

// Quantities and amounts are those of the whole line, and the footers add them up that way. A line
// of 10 with 4 delivered counts as 10 in the qty footer; the 6 left have no column. The deliver
// tick is set on every row, because the rows condition admits no others.
QVector<Column> lineColumns()
{
    return {{.field = "by_selectflag", .title = "选中", .width = 40, .display = Display::Check},
            {.field = "by_goodsstore", .title = "仓库", .width = 100},
            {.field = "by_goodsno", .title = "编号", .width = 100},
            {.field = "by_goodsname", .title = "名称", .width = 120},
            {.field = "by_goodsmodal", .title = "规格型号", .width = 80},
            {.field = "by_goodsunit", .title = "单位", .width = 40},
            {.field = "by_goodscolor", .title = "颜色", .width = 50},
            {.field = "qty", .title = "开单数量", .width = 55, .footer = FooterKind::Sum},
            {.field = "outinqty", .title = "出入库数量", .width = 65, .footer = FooterKind::Sum},
            {.field = "expressqty", .title = "已配送数量", .width = 65},
            {.field = "newprice", .title = "业务单价", .width = 60},
            {.field = "amount", .title = "金额", .width = 70, .footer = FooterKind::Sum},
            {.field = "taxrate", .title = "税率", .width = 45},
            {.field = "taxamount", .title = "税额", .width = 65, .footer = FooterKind::Sum},
            {.field = "goodsamount", .title = "价税合计", .width = 75, .footer = FooterKind::Sum},
            {.field = "subsidy", .title = "补贴金额", .width = 70, .footer = FooterKind::Sum},
            {.field = "deliver", .title = "需送货", .width = 50, .display = Display::Check},
            {.field = "install", .title = "需安装", .width = 50, .display = Display::Check},
            {.field = "qift", .title = "赠品", .width = 50, .display = Display::Check},
            {.field = "remark", .title = "备注", .width = 150}};
}

// 高级查询: the engineering search with 待施工 its only state and the goods flags hidden;
// the open orders' part follows its condition.
void advancedSearch(frames::PagedList &list)
{
    auto f = frames::runRegisteredForm(&list, QStringLiteral("TForm_EP_Engineering_GroupCondition"),
                                       {{QStringLiteral("DeskKind"), 1}, {QStringLiteral("HideGoodsFlags"), 1}},
                                       QStringLiteral("高级查询"));
    // A null result of the search form is read as an empty condition, so both cases end at the
    // same test.
    const QString condition = f ? f->property("ConditionText").toString() : QString();
    // Without a condition the list keeps its present one and its page.
    if (condition.isEmpty())
        return;
    // kOpenOrders begins with "and", so it can only follow a non-empty condition, which the test
    // above ensures.
    list.setCondition(condition + kOpenOrders);
    // The page shown belonged to the former result and may not exist in the new one.
    list.page(frames::Paging::Action::First);
}

// This object is built during static initialisation and copies kOpenOrders, so that string must
// stay defined above it in the file. rowsCondition repeats the line test of kOpenOrders, there
// with a as the line instead of the order; change both together, or an order could appear with no
// lines beneath it. With lines of 10 (10 delivered) and 5 (2 delivered), both to deliver, the
// second brings the order into the list and is the only one shown. A null expressqty fails the
// test in both places.
const QuotePickerRegistrar engineeringOrders({
    .formClass = "TForm_EP_Engineering_Select1",
    .caption = "引用工程出库单",
    .headers = {.query = 193, .key = "engineeringid", .columns = orderColumns(), .searchModes = searchModes()},
    .baseClause = kOpenOrders,
    .rowsQuery = 194,
    .rowsCondition = " a.qty>a.expressqty and a.deliver=1 and a.engineeringid=%1",
    .rowsCaption = "销售明细",
    .rowColumns = lineColumns(),
    .reachedFrom = "TForm_EX_Reg",
    .advanced = advancedSearch,
});

} // namespace

} // namespace vendrel::client::sales
