// SPDX-License-Identifier: GPL-3.0-or-later
// The sale-bill pickers on the quoting picker (quotepicker.h): TForm_SS_Sale_Select1
// (引用销售出库单, audited sale-outs) and TForm_SS_Sale_Select3 (引用销售退货单, audited
// returns). The argument QuotePurpose (also read as QuoteKind) names the caller: 0 a
// retail sale bill, 1 a wholesale one (their returns), 2 a delivery order (rows still
// to deliver), 3 and any other an installation order (rows still to install: their
// machines above the live installation orders quoting them or a delivery row of them,
// counted against qty when installrefersale is on, else against what left the store,
// less what returns take back).
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/main/sessionsettings.h"
#include "client/sales/quotepicker.h"

#include <QVariant>
#include <QWidget>

namespace vendrel::client::sales {

using frames::Column;
using frames::Display;
using vendrel::client::FooterKind;

namespace {

// Declares two pickers from one builder and supplies the code that carries their result into a
// bill. The caller's purpose, kept as a property on the picker window, is read afresh for each
// load and turned into SQL: one clause limits the bills, another the rows of the current bill. The
// advanced search replaces the list's condition and adds the bill clause itself. When the picker
// closes, takeChosenRows copies the ticked rows into the calling form. The search modes at the end
// also serve the sale list.
int purposeOf(const QWidget &picker)
{
    // Testing isValid tells an unset property from one set to 0. A QuotePurpose of 0 therefore
    // counts, and QuoteKind is not consulted.
    const QVariant p = picker.property("QuotePurpose");
    // With neither property set, toInt on the invalid variant gives 0, so the picker behaves as
    // for a retail sale bill.
    const int v = p.isValid() ? p.toInt() : picker.property("QuoteKind").toInt();
    // Values outside 0 to 2 all end as 3: both -1 and 7 are taken as an installation order. The
    // switches below can thus leave 3 to their default branch.
    return v >= 0 && v <= 2 ? v : 3;
}

// The bills a purpose offers (appended to every load of the list): to a return (0 retail,
// 1 wholesale) the audited sale-outs of its kind with units left to return.
QString saleOutClause(const QWidget &picker)
{
    // A return quotes a sale-out while one of its rows has units no return took back yet.
    const QString leftToReturn =
        QStringLiteral(" and exists(select 1 from ss_saledetail aa where aa.saleid=a.saleid and aa.qty>aa.referqty)");
    // Each branch starts with " and", because the text is put behind a condition that already
    // exists.
    switch (purposeOf(picker)) {
    // A row with qty 5 and referqty 3 keeps its bill on offer. Once referqty has reached qty in
    // all rows, the bill drops out of the list.
    case 0:
        return QStringLiteral(" and a.billstate=1 and a.typeflag=0 and a.billtype=0") + leftToReturn;
    case 1:
        return QStringLiteral(" and a.billstate=1 and a.typeflag=1 and a.billtype=0") + leftToReturn;
    // No typeflag is asked for, so retail and wholesale bills are both offered. The two row tests
    // must hold for the same row: an undelivered row without the delivery mark does not help
    // another that is marked but fully delivered.
    case 2:
        return QStringLiteral(" and a.billstate=1 and a.billtype=0 and exists(select 1 from ss_saledetail aa where "
                              "aa.saleid=a.saleid and aa.qty>aa.expressqty and aa.deliver=1)");
    // Take a row with qty 5, outinqty 4, referqty 1 and 3 live installation orders. With
    // installrefersale on, 5-1=4 is above 3 and the bill is offered; with it off, 4-1=3 is not
    // above 3 and the row does not count. The test for a null cancelid is needed since in SQL a
    // comparison of null with 0 is not true.
    default:
        // A machine is installed whether its order quotes the sale row itself or a delivery
        // row that delivered it.
        return QStringLiteral(
                   " and a.billstate=1 and a.billtype=0 and exists(select 1 from ss_saledetail aa where "
                   "aa.saleid=a.saleid and aa.install=1 and aa.%1-aa.referqty>(select count(1) from is_install bb "
                   "where bb.billstate<20 and (bb.cancelid is null or bb.cancelid=0) and (bb.referbilltype=1 and "
                   "bb.referbillid=aa.saledetailid or "
                   "bb.referbilltype=4 and bb.referbillid in (select cc.expressdetailid from "
                   "ex_expressdetail cc where cc.referbilltype=1 and cc.referbillid=aa.saledetailid))))")
            .arg(sessionSettings().installrefersale ? QStringLiteral("qty") : QStringLiteral("outinqty"));
    }
}

// Has the same signature as saleOutClause, so salePicker can put either one into the declaration.
QString returnClause(const QWidget &picker)
{
    // For purposes 0 and 1 state, form and kind decide alone: there is no test for units left,
    // unlike for the sale-outs.
    switch (purposeOf(picker)) {
    case 0: return QStringLiteral(" and a.billstate=1 and a.typeflag=0 and a.billtype=1");
    case 1: return QStringLiteral(" and a.billstate=1 and a.typeflag=1 and a.billtype=1");
    // For a return the units still open are measured against outinqty, not against expressqty as
    // for a sale-out.
    case 2:
        return QStringLiteral(" and a.billstate=1 and a.billtype=1 and exists(select 1 from ss_saledetail aa where "
                              "aa.saleid=a.saleid and aa.qty>aa.outinqty and aa.deliver=1)");
    // One row marked for installation is enough here. Existing installation orders are not
    // counted.
    default:
        return QStringLiteral(" and a.billstate=1 and a.billtype=1 and exists(select 1 from ss_saledetail aa where "
                              "aa.saleid=a.saleid and aa.install=1)");
    }
}

// The rows a purpose shows of the current bill (query 60, before " a.typeflag=0 and
// a.saleid=<id>").
QString rowsPart(const QWidget &picker)
{
    // These parts end in "and" instead of starting with it, because they stand before the fixed
    // rows condition. Purpose 2 and bill 57 give " a.qty>a.expressqty and a.deliver=1 and
    // a.typeflag=0 and a.saleid=57".
    switch (purposeOf(picker)) {
    // An empty part leaves the fixed condition alone, so a bill offered because of one open row
    // still shows its fully returned rows too.
    case 0:
    case 1: return QString();
    case 2: return QStringLiteral(" a.qty>a.expressqty and a.deliver=1 and");
    default: return QStringLiteral(" a.install=1 and");
    }
}

// Builds a search condition on the bill's rows. With "aa_store" and "storeid" the join reads "left
// join aa_store y on x.storeid=y.storeid", and match may use x and y. A bill is found once however
// many of its rows match, because exists only asks whether there is one.
QString rowsExist(const char *join, const char *key, const char *match)
{
    // The three values go into a single arg call, which replaces the markers in one pass. The %1
    // inside match is therefore left untouched and remains as the place for the search text.
    return QStringLiteral(" exists (select 1 from ss_saledetail x left join %1 y on x.%2=y.%2 where a.saleid=x.saleid "
                          "and %3)")
        .arg(QLatin1String(join), QLatin1String(key), QString::fromLatin1(match));
}

// Used by both pickers. There is no column for the audit state, and none is needed: all branches
// of both clauses ask for a.billstate=1.
QVector<Column> billColumns()
{
    return {{.field = "by_typeflag", .title = "属性", .width = 50},
            {.field = "by_billtype", .title = "单据类别", .width = 70},
            {.field = "by_saletype", .title = "销售类型", .width = 70},
            {.field = "billcode", .title = "单据编号", .width = 125},
            {.field = "billdate", .title = "制单日期", .width = 70, .display = Display::Date},
            {.field = "by_op", .title = "制单人", .width = 70},
            {.field = "by_customer", .title = "客户名称", .width = 120},
            {.field = "by_invoice", .title = "发票类别", .width = 70},
            {.field = "invoiceno", .title = "发票号码", .width = 90},
            {.field = "discamount", .title = "优惠金额", .width = 70},
            {.field = "payamount", .title = "本次现结", .width = 70},
            {.field = "totalamount", .title = "总金额", .width = 80},
            {.field = "by_chargetype", .title = "结算方式", .width = 70},
            {.field = "chargedate", .title = "结算日期", .width = 70, .display = Display::Date},
            {.field = "disc", .title = "整单折扣", .width = 60},
            {.field = "by_traffic", .title = "货运方式", .width = 70},
            {.field = "by_shop", .title = "购买商场", .width = 100},
            {.field = "linkman", .title = "联系人", .width = 70},
            {.field = "phone", .title = "联系电话", .width = 90},
            {.field = "adr", .title = "地址", .width = 120},
            {.field = "by_department", .title = "业务部门", .width = 70},
            {.field = "by_salesman", .title = "业务员", .width = 70},
            {.field = "empdate", .title = "审核时间", .width = 125},
            {.field = "by_emp", .title = "审核人", .width = 70},
            {.field = "remark", .title = "备注", .width = 150}};
}

// The tick column comes first and is the one marked editable. It is also among the four frozen
// columns (rowsFrozen in salePicker), so the ticks stay in view while the user scrolls sideways.
QVector<Column> rowColumns(bool colour)
{
    QVector<Column> c{
        {.field = "by_selectflag", .title = "选中", .width = 40, .display = Display::Check, .footer = FooterKind::Text,
         .editable = true, .footerText = "合计"},
        {.field = "by_salesman", .title = "业务员", .width = 60},
        {.field = "by_goodsstore", .title = "仓库", .width = 70},
        {.field = "by_goodsno", .title = "编号", .width = 80},
        {.field = "by_goodsname", .title = "名称", .width = 120},
        {.field = "by_goodsmodal", .title = "规格型号", .width = 90},
        {.field = "by_goodsunit", .title = "单位", .width = 40},
    };
    // The list is built in two pieces so that the colour can stand between unit and quantity. It
    // comes after the frozen columns and does not shift them.
    if (colour)
        c << Column{.field = "by_goodscolor", .title = "颜色", .width = 40};
    c << Column{.field = "qty", .title = "开单数量", .width = 60, .footer = FooterKind::Sum}
      << Column{.field = "outinqty", .title = "出入库数量", .width = 70, .footer = FooterKind::Sum}
      << Column{.field = "expressqty", .title = "已配送数量", .width = 70}
      << Column{.field = "oldprice", .title = "原始单价", .width = 70}
      << Column{.field = "disc", .title = "折扣", .width = 50}
      << Column{.field = "newprice", .title = "业务单价", .width = 70}
      << Column{.field = "amount", .title = "金额", .width = 70, .footer = FooterKind::Sum}
      << Column{.field = "taxrate", .title = "税率", .width = 50}
      << Column{.field = "taxamount", .title = "税额", .width = 60, .footer = FooterKind::Sum}
      << Column{.field = "goodsamount", .title = "价税合计", .width = 70, .footer = FooterKind::Sum}
      << Column{.field = "subsidy", .title = "补贴金额", .width = 60, .footer = FooterKind::Sum}
      << Column{.field = "rebatesamount", .title = "返利金额", .width = 60, .footer = FooterKind::Sum}
      << Column{.field = "deliver", .title = "需送货", .width = 45, .display = Display::Check}
      << Column{.field = "install", .title = "需安装", .width = 45, .display = Display::Check}
      << Column{.field = "qift", .title = "赠品", .width = 40, .display = Display::Check}
      << Column{.field = "integral", .title = "兑换积分", .width = 60, .footer = FooterKind::Sum}
      << Column{.field = "remark", .title = "备注", .width = 120}
      << Column{.field = "referqty", .title = "被引用数量", .width = 70, .footer = FooterKind::Sum}
      << Column{.field = "by_referbillcode", .title = "引用单号", .width = 100};
    return c;
}

// 高级查询: the filter with the state fixed on 已审核 and the kind on the picker's, its
// condition with the purpose's part as the list's.
void advancedSearch(frames::PagedList &list, bool returns)
{
    // The fixed kind must agree with the clause added below. A sale-out picker searching for
    // billtype 1 would join it with a.billtype=0 and find nothing.
    auto f = frames::runRegisteredForm(&list, QStringLiteral("TForm_SS_Sale_GroupCondition"),
                                       {{QStringLiteral("FixedBillState"), 1}, {QStringLiteral("FixedBillType"), returns ? 1 : 0}},
                                       QStringLiteral("高级查询"));
    // A missing form and a dialog that leaves no condition both end as an empty string. The list
    // then keeps the condition and page it had.
    const QString condition = f ? f->property("ConditionText").toString() : QString();
    if (condition.isEmpty())
        return;
    // The dialog's text starts with " a.saleid>0", so a clause starting with " and" can follow it
    // directly. The clause functions get list.window() because the purpose is a property of the
    // picker window, not of the list inside it.
    list.setCondition(condition + (returns ? returnClause(*list.window()) : saleOutClause(*list.window())));
    // The page now shown belongs to the old result and might not exist in the new one, so reading
    // starts again at the first.
    list.page(frames::Paging::Action::First);
}

// The flag returns selects form class, captions, clause and colour column; queries and the fixed
// rows condition are shared.
QuotePickerDecl salePicker(bool returns)
{
    // The lambda captures returns by value. It is called long after this function has ended, when
    // a reference to the parameter would no longer be valid.
    return {.formClass = returns ? "TForm_SS_Sale_Select3" : "TForm_SS_Sale_Select1",
            .caption = returns ? "引用销售退货单" : "引用销售出库单",
            .headers = {.query = 59, .key = "saleid", .columns = billColumns(), .searchModes = saleBillSearchModes()},
            .clause = returns ? returnClause : saleOutClause,
            .rowsQuery = 60,
            .rowsCondition = " a.typeflag=0 and a.saleid=%1",
            .rowsPart = rowsPart,
            .rowsCaption = "销售明细",
            .rowColumns = rowColumns(!returns),
            .rowsFrozen = 4, // 选中 业务员 仓库 编号
            .reachedFrom = returns ? "TForm_EX_Reg, TForm_EX_BillEdit"
                                   : "TForm_SS_Sale1, TForm_SS_Sale2 and their editors, TForm_IS_Reg",
            .walkerArgs = {{"QuotePurpose", 0}},
            .advanced = [returns](frames::PagedList &list) { advancedSearch(list, returns); }};
}

// The constructors of these two constants do the registration at program start; no other code uses
// them by name.
const QuotePickerRegistrar saleOuts(salePicker(false));
const QuotePickerRegistrar saleReturns(salePicker(true));

} // namespace

// Stands outside the unnamed namespace because the sale list calls it from its own source file. A
// change here alters the search box of the list and of both pickers.
QVector<frames::SearchMode> saleBillSearchModes()
{
    // In '%%1%' the marker %1 sits between two SQL wildcards: the text A12 gives a.billcode like
    // '%A12%'. The alias letters are those of query 59. Style 23 turns empdate into year-month-day
    // text, so a typed part of a date can match. The last entry has no condition and so sets no
    // limit.
    return {
        {.caption = "按单据编号查询", .condition = " a.billcode like '%%1%'"},
        {.caption = "按制单日期查询", .condition = " a.billdate like '%%1%'"},
        {.caption = "按制单人查询", .condition = nameSearch("b")},
        {.caption = "按客户名称查询", .condition = nameSearch("d")},
        {.caption = "按联系人查询", .condition = " a.linkman like '%%1%'"},
        {.caption = "按联系电话查询", .condition = " a.phone like '%%1%'"},
        {.caption = "按发票类别查询", .condition = nameSearch("j")},
        {.caption = "按发票号码查询", .condition = " a.invoiceno like '%%1%'"},
        {.caption = "按结算方式查询", .condition = nameSearch("e")},
        {.caption = "按货运方式查询", .condition = nameSearch("f")},
        {.caption = "按购买商场查询", .condition = nameSearch("k")},
        {.caption = "按业务部门查询", .condition = nameSearch("g")},
        {.caption = "按业务员查询", .condition = nameSearch("h")},
        {.caption = "按收货地址查询", .condition = " a.adr like '%%1%' "},
        {.caption = "按审核日期查询", .condition = " convert(varchar,a.empdate,23) like '%%1%' "},
        {.caption = "按审核人查询", .condition = nameSearch("c")},
        {.caption = "按单据备注查询", .condition = " a.remark like '%%1%' "},
        {.caption = "按仓库查询",
         .condition = rowsExist("aa_store", "storeid", "(y.name like '%%1%' or y.namecode like '%%1%')")},
        {.caption = "按产品编号查询", .condition = rowsExist("aa_goods", "goodsid", "y.tablecode like '%%1%'")},
        {.caption = "按产品名称查询",
         .condition = rowsExist("aa_goods", "goodsid", "(y.name like '%%1%' or y.namecode like '%%1%')")},
        {.caption = "按规格型号查询", .condition = rowsExist("aa_goods", "goodsid", "y.goodsmodal like '%%1%'")},
        {.caption = "显示全部"},
    };
}

// Nothing is removed or overwritten in the form: rows it already holds keep their values, and only
// missing ones are appended. The caller describes the transfer in how, by property and field
// names.
void takeChosenRows(frames::BillForm &f, const QWidget *chooser, const ChosenRows &how)
{
    // A property that was never set reads as false, so a closed or cancelled picker changes
    // nothing. The byte array from toUtf8 lives until the end of the whole expression, which keeps
    // the pointer valid during the call.
    if (!chooser || !chooser->property(how.confirmed.toUtf8().constData()).toBool())
        return;
    // Looks the row set up by object name, so the picker has to give that name to the rows with
    // the ticks. If there is none, the function returns without a message.
    const RowSet *picked = chooser->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    if (!picked)
        return;
    RowSet &rows = f.detail().rows();
    for (int r = 0; r < picked->rowCount(); ++r) {
        if (!picked->value(r, how.tick).toBool())
            continue;
        const QVariant key = picked->value(r, how.key);
        bool held = false;
        // The row count is read anew each time, so rows appended in this same run are compared
        // too. If the form holds key 11 and the ticked keys are 11, 12 and 12, a single row for 12
        // is added.
        for (int own = 0; own < rows.rowCount() && !held; ++own)
            held = rows.value(own, how.key) == key;
        if (held)
            continue;
        const int row = rows.appendRow();
        rows.setValue(row, how.key, key);
        // Each pair names the target field first and the source field second.
        for (const auto &[to, from] : how.columns)
            rows.setValue(row, to, picked->value(r, from));
        // Written after the copied columns, so a fixed value wins where both name the same field.
        for (auto it = how.fixed.constBegin(); it != how.fixed.constEnd(); ++it)
            rows.setValue(row, it.key(), it.value());
        // Comes last so that the form receives a row with its key, copied and fixed values already
        // in place.
        f.postRow(row);
    }
}

} // namespace vendrel::client::sales
