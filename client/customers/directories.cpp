// SPDX-License-Identifier: GPL-3.0-or-later
// The customer directory (TForm_AA_CustomerItem, "客户目录") and the logistics company
// directory (TForm_AA_ExpressItem, "物流公司"): paged lists of aa_company by role with
// the shared company editor. The customer directory adds the category tree, marks,
// batch deletes and category changes, the flag dialog, history, points, visits, print
// and SMS. The customer directory reads query 1031, which the server keeps within the
// operator's scope (an operator bound to departments sees his own customers, in the
// list and in its print alike); the client adds no scope of its own.

#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/devicecolumns.h"
#include "client/frames/companycolumns.h"
#include "client/frames/pagedlist.h"
#include "client/print/printreport.h"
#include "client/session/appsrvdisp.h"

namespace vendrel::client::customers {

using frames::Column;
using frames::likeSearch;
using frames::FrameWindow;
using frames::PagedList;

namespace {

// Namespace-scope objects in one source file are initialised from top to bottom, and the
// registrars below copy these texts and search modes while they are constructed. Keep the
// constants above the registrars, or a registrar would read a string or vector that does not exist
// yet.
const QString kChooseFirst = QStringLiteral("请先选择您要更新的记录！");
const QString kCategoryUpdated = QStringLiteral("客户类别更新成功！");

// The cast is unchecked, so a handler may only be run on a form that really is a PagedList; the
// registrars below are what attach the handlers. The result refers to the form's live rows, not to
// a copy.
RowSet &listRows(FrameWindow &form) { return static_cast<PagedList &>(form).rows(); }

// toLongLong turns a missing or non-numeric value into 0, and the handlers pass that 0 on without
// testing it.
qint64 currentId(FrameWindow &form) { return listRows(form).fieldValue(u"companyid").toLongLong(); }


// Works on the current row and ignores marks. The key must stay spelled "CustomerId": the factory
// in history.cpp looks it up by that exact text, and an absent key would become customer 0 there.
void history(FrameWindow &form)
{
    frames::runRegisteredForm(&form, QStringLiteral("TForm_AA_CustomerHistory"), {{"CustomerId", currentId(form)}},
                              QStringLiteral("历史业务"));
}

// Besides the id, the name and card number are taken from the same current row, so the opened form
// gets all three from one customer.
void points(FrameWindow &form)
{
    RowSet &rows = listRows(form);
    frames::runRegisteredForm(&form, QStringLiteral("TForm_AA_Integralnorm_Query1"),
                              {{"CustomerId", currentId(form)},
                               {"CustomerName", rows.fieldValue(u"name")},
                               {"MemberCode", rows.fieldValue(u"membercode")}},
                              QStringLiteral("积分明细"));
}

void visits(FrameWindow &form)
{
    frames::runRegisteredForm(&form, QStringLiteral("TForm_AA_VisitPromotional_Query1"),
                              {{"CustomerId", currentId(form)}}, QStringLiteral("促销拜访信息"));
}

// Restricts the report to one row by its key: for company 57 the condition is " a.companyid=57".
// The other arguments equal those of printAll, so the two commands differ only in the condition.
void printCurrent(FrameWindow &form)
{
    PrintReport(0, 0, QStringLiteral(" a.companyid=") + QString::number(currentId(form)), 802, &form);
}

// Takes the list's own condition instead of building one, so the current row and the marks have no
// part in the choice.
void printAll(FrameWindow &form)
{
    auto &list = static_cast<PagedList &>(form);
    PrintReport(0, 0, list.listCondition(), 802, &form);
}

void sendSms(FrameWindow &form)
{
    auto &list = static_cast<PagedList &>(form);
    frames::sendSmsToCompanies(&form, list.rows(), list.markedCount());
}

// Goes through runOnMarked rather than runRegisteredForm, because the change concerns the marked
// rows and not just the current one; kChooseFirst is handed over as the message text.
void updateFlags(FrameWindow &form)
{
    static_cast<PagedList &>(form).runOnMarked(QStringLiteral("TForm_AA_UpdateFlag"), {{QStringLiteral("FlagKind"), 0}},
                                               QStringLiteral("更新客户标志"), kChooseFirst);
}

// The searches of the company directories: the logistics directory's are those of the
// customers' that do not concern customers only, in the same order.
const frames::SearchMode kByCode{.caption = "按编号查询", .condition = likeSearch({"a.tablecode"})};
// These conditions depend on the table aliases of the company queries: a is the company, b the
// area, f the salesman. They cannot be reused in the device archive below, where b is the customer
// and f the shop.
const frames::SearchMode kByName{.caption = "按名称查询", .condition = likeSearch({"a.name", "a.namecode", "a.fullname"})};
const frames::SearchMode kByArea{.caption = "按区域查询", .condition = likeSearch({"b.name", "b.namecode"})};
const frames::SearchMode kBySalesman{.caption = "按业务员查询", .condition = likeSearch({"f.name", "f.namecode"})};
// Has a caption but no condition, so it adds no restriction of its own. The device archive needs
// its own entry instead, since its version filters on useflag.
const frames::SearchMode kShowAll{.caption = "显示全部"};
// Both company directories append this list whole, so an entry added, removed or moved here
// changes both. Each condition may use only alias a columns that exist for customers and logistics
// companies alike.
const QVector<frames::SearchMode> kContactSearches = {
    {.caption = "按联系人查询", .condition = likeSearch({"a.linkman"})},
    {.caption = "按常用电话查询", .condition = likeSearch({"a.phone"})},
    {.caption = "按手机号码查询", .condition = likeSearch({"a.mobile"})},
    {.caption = "按传真查询", .condition = likeSearch({"a.fax"})},
    {.caption = "按地址查询", .condition = likeSearch({"a.adr"})},
    {.caption = "按备注查询", .condition = likeSearch({"a.remark"})}};

// Matches a customer through his devices. An exists subquery keeps him a single row even when
// several devices match, which a join would not. The device's useflag is not tested, so stopped
// devices are found too. The argument is a column name written straight into the SQL: pass a
// literal such as "sn1", not user input.
QString deviceExists(const char *serial)
{
    // In '%%1%' the outer percent signs are wildcards and %1 is the place of the search text, so
    // A00 becomes like '%A00%'. The inner alias aa keeps the device apart from the outer company
    // a.
    return QStringLiteral(" exists (select 1 from aa_devicedetail aa where a.companyid=aa.customerid and aa.") +
           QLatin1String(serial) + QStringLiteral(" like '%%1%'") + frames::kLikeEscape + QLatin1Char(')');
}

// Adds to the shared searches those by card number, source, device serial numbers and points. The
// card search also demands memberflag=1, so a number kept on a company without that flag is not
// found. The points search compares with >=: entering 100 also finds a balance of exactly 100.
QVector<frames::SearchMode> customerSearchModes()
{
    // The type is spelled out because a bare braced list cannot be an operand of +. The
    // concatenation keeps the order written here, with kShowAll last.
    return QVector<frames::SearchMode>{
               kByCode,
               {.caption = "按会员卡号查询", .condition = likeSearch({"a.membercode"}) + " and memberflag=1"},
               kByName,
               kByArea,
               {.caption = "按来源查询", .condition = likeSearch({"c.name", "c.namecode"})},
               kBySalesman} +
           kContactSearches +
           QVector<frames::SearchMode>{{.caption = "按序列号1查询", .condition = deviceExists("sn1")},
                                       {.caption = "按序列号2查询", .condition = deviceExists("sn2")},
                                       {.caption = "按积分余额查询(大于)",
                                        .condition = " a.totalintegral>=%1",
                                        .number = true,
                                        .notNumberText = "积分余额应为数字，请重新输入！"},
                                       kShowAll};
}

// Reuses the same mode objects as the customers' list, which works only while queries 1031 and 33
// give the aliases a, b and f the same meaning.
QVector<frames::SearchMode> logisticsSearchModes()
{
    return QVector<frames::SearchMode>{kByCode, kByName, kByArea, kBySalesman} + kContactSearches +
           QVector<frames::SearchMode>{kShowAll};
}

// True for id 1 and below, and also for a row without a usable id, which reads as 0; id 2 is the
// first ordinary company. The bound mirrors companyid>1 in the conditions of both directories, so
// change them together.
bool walkIn(const RowSet &rows, int row) { return rows.value(row, u"companyid").toLongLong() <= 1; }

// The restriction stands twice: condition is complete in itself, while searchSuffix starts with "
// and" to follow a search condition, so both must be changed alike. Tree kind 26 and
// customertypeid likewise recur in the tree settings and in updateCategory; if they drifted apart,
// the tree would filter by one classification and the command would write another. The designated
// initialisers must keep the order of the struct's members.
const frames::PagedListRegistrar customers({
    .formClass = "TForm_AA_CustomerItem",
    .caption = "客户目录",
    .query = 1031, // query 31 within the operator's scope
    .condition = " (a.customer=1 and a.companyid>1)",
    .searchSuffix = " and a.customer=1 and a.companyid>1",
    .table = "aa_company",
    .key = "companyid",
    .rightItem = "02002",
    .columns = frames::companyColumns(frames::CompanyGrid::Customers),
    .redText = frames::flagSet("useflag"),
    .keptRow = walkIn,
    .searchModes = customerSearchModes(),
    .treeKind = 26,
    .treeKey = "customertypeid",
    .treeLevelcode = "e.levelcode",
    .layoutForm = 2,
    .commands = {{.name = "history", .caption = "历史业务", .run = history},
                 {.name = "points", .caption = "积分明细", .right = "0200203", .run = points},
                 {.name = "visits", .caption = "促销拜访信息", .right = "0200802", .run = visits},
                 {.name = "printCurrent", .caption = "打印当前客户资料", .right = "0200206", .run = printCurrent},
                 {.name = "printAll", .caption = "打印当前全部客户资料", .right = "0200206", .run = printAll},
                 {.name = "sms", .caption = "发送短信", .run = sendSms},
                 frames::classUpdateCommand({.name = "updateCategory",
                                             .caption = "更新客户类别",
                                             .right = "0200204",
                                             .treeKind = 26,
                                             .treeCaption = "客户分类",
                                             .column = "customertypeid",
                                             .done = kCategoryUpdated}),
                 {.name = "updateFlags", .caption = "更新客户标志", .right = "0200204", .run = updateFlags}},
    .editorClass = "TForm_AA_CustomerItem_Edit",
    .treeDefault = "customertypeid",
    .treeDefaultText = "by_customertype",
    .likeEscape = true,
});

// Lists the same table and key as the customer directory, told apart only by express=1 instead of
// customer=1. A company with both flags appears in both lists, and an edit in one changes the
// record shown in the other.
const frames::PagedListRegistrar logistics({
    .formClass = "TForm_AA_ExpressItem",
    .caption = "物流公司",
    .query = 33,
    .condition = " (a.express=1 and a.companyid>1)",
    .searchSuffix = " and a.express=1 and a.companyid>1",
    .table = "aa_company",
    .key = "companyid",
    .rightItem = "02007",
    .columns = frames::companyColumns(frames::CompanyGrid::Logistics),
    .redText = frames::flagSet("useflag"),
    .keptRow = walkIn,
    .searchModes = logisticsSearchModes(),
    .markField = QString(),
    .layoutForm = 4,
    .minimumSize = {820, 500},
    .editorClass = "TForm_AA_ExpressItem_Edit",
    .likeEscape = true,
});

// Adapts the shared device columns to this list's query, which supplies the repair date under
// another field name.
QVector<Column> archiveColumns()
{
    QVector<Column> c = frames::deviceColumns(true);
    // Iterates by reference so that the new name lands in c itself. Only the field changes; the
    // column keeps its place and other settings, and if no column has the old name the list is
    // returned as it came.
    for (Column &col : c)
        if (col.field == QLatin1String("by_lastrepairdate"))
            col.field = QStringLiteral("by_repairdate");
    return c;
}

// Searches are limited to devices in use by searchSuffix. The last two modes set listCondition
// instead of condition: for the stopped devices, a.useflag=1 joined with the suffix's a.useflag=0
// could match nothing. customerMode 2 makes the editor let the user pick the customer and save at
// once, as this list belongs to no single customer.
const frames::PagedListRegistrar devices({
    .formClass = "TForm_AA_Devicedetail",
    .caption = "机器档案",
    .query = 74,
    .condition = "",
    .searchSuffix = " and a.useflag=0",
    .table = "aa_devicedetail",
    .key = "devicedetailid",
    .codeField = "sn1",
    .rightItem = "02003",
    .columns = archiveColumns(),
    .redText = frames::flagSet("useflag"),
    .searchModes = {{.caption = "按客户编号查询", .condition = likeSearch({"b.tablecode"})},
                    {.caption = "按客户名称查询", .condition = likeSearch({"b.name", "b.namecode", "b.fullname"})},
                    {.caption = "按联系人查询", .condition = likeSearch({"a.linkman"})},
                    {.caption = "按联系电话查询", .condition = likeSearch({"a.phone"})},
                    {.caption = "按地址查询", .condition = likeSearch({"a.adr"})},
                    {.caption = "按品牌查询", .condition = likeSearch({"d.name", "d.namecode"})},
                    {.caption = "按类别查询", .condition = likeSearch({"e.name", "e.namecode"})},
                    {.caption = "按型号查询", .condition = likeSearch({"c.name", "c.namecode"})},
                    {.caption = "按序列号1查询", .condition = likeSearch({"a.sn1"})},
                    {.caption = "按序列号2查询", .condition = likeSearch({"a.sn2"})},
                    {.caption = "按购买商场查询", .condition = likeSearch({"f.name", "f.namecode", "f.fullname"})},
                    {.caption = "按购买日期查询", .condition = likeSearch({"a.buydate"})},
                    {.caption = "按购机发票查询", .condition = likeSearch({"a.invoiceno"})},
                    {.caption = "按备注查询", .condition = likeSearch({"a.remark"})},
                    {.caption = "已停用标志", .listCondition = " a.useflag=1"},
                    {.caption = "显示全部", .listCondition = " a.useflag=0"}},
    .markField = QString(),
    .refreshRelocates = false,
    .editorClass = "TForm_AA_Devicedetail_Edit1",
    .likeEscape = true,
    // No 全部删除: the server never empties the device archive at once.
    .editorArgs = {{"customerMode", 2}},
});

} // namespace

} // namespace vendrel::client::customers
