// SPDX-License-Identifier: GPL-3.0-or-later
// 项目目录: the chargeable service items (charge to the customer and to the maker,
// technician's commission, business type) under the service-item classes (tree kind
// 29), a child window of the main window; their editor, which leaves a new item's code
// to the server (series 14) while 系统默认编号 is ticked; and the chooser 选择项目, in
// which the dispatch forms tick the items in use of their order's business type
// (BillTypeFlag: 0 installation, 1 repair; items of type 2 serve both).
//
// Rules of this file:
// - a class selects its subtree by the levelcode prefix, in the tree clicks and in the
//   searches alike;
// - a new item and a changed code are tested for a duplicate code, never the name;
// - the chooser's conditions always keep the business type and the items in use.
#include "client/catalogues/catalogues.h"
#include "client/common/textutil.h"
#include "client/frames/pagedlist.h"
#include "client/frames/recordeditor.h"

#include <QStringList>

namespace {

using namespace vendrel::client;
using namespace vendrel::client::catalogues;
using namespace vendrel::client::frames;

EditorField amount(const char *field, const char *label, const char *notNumber, bool quoted = false)
{
    return {.field = field,
            .label = label,
            .kind = FieldKind::Number,
            .initial = "0",
            .notNumberText = notNumber,
            .quoteInInsert = quoted};
}

const EditorDecl kServiceEditor = {
    .formClass = "TForm_AA_Serviceitem_Edit",
    .caption = "服务项目",
    .fields = codeFields() +
              QVector<EditorField>{
                  {.field = "name",
                   .label = "名称：",
                   .maxBytes = 50,
                   .omitWhenEmpty = true,
                   .tooLongText = "名称太长，请重新输入！"},
                  {.field = "namecode", .derivedFrom = "name"},
                  {.field = "typeflag",
                   .label = "业务类型：",
                   .kind = FieldKind::Choice,
                   .choices = {{"安装", 0}, {"维修", 1}, {"不限", 2}},
                   .initial = "安装"},
                  {.field = "servicetypeid",
                   .label = "项目类别：",
                   .kind = FieldKind::Tree,
                   .omitWhenEmpty = true,
                   .treeKind = 29,
                   .displayField = "by_servicetype",
                   .nullText = "NULL"},
                  amount("customeramount", "对客户收费：", "对客户收费应为数字，请重新输入！"),
                  amount("provideramount", "对厂商收费：", "对厂商收费应为数字，请重新输入！"),
                  amount("dispatchamount", "技术员提成：", "技术员提成应为数字，请重新输入！", true),
                  {.field = "remark",
                   .label = "备注：",
                   .maxBytes = 500,
                   .omitWhenEmpty = true,
                   .tooLongText = "备注内容太长，请重新输入！"},
                  {.field = "useflag", .label = "停用标志", .kind = FieldKind::Check, .omitWhenEmpty = true}},
    .afterInsert = AfterInsert::NewMode,
    .save = SaveMethod::Insert2,
    .numberingSeries = 14,
    .codeField = "tablecode",
    .size = {407, 339},
    .insertOrder = {"name", "namecode", "tablecode", "customeramount", "provideramount", "dispatchamount",
                    "servicetypeid", "remark", "typeflag", "useflag"},
    .setOrder = {"name", "tablecode", "customeramount", "provideramount", "dispatchamount", "servicetypeid", "typeflag",
                 "remark", "useflag"},
    .updateDuplicates = {"tablecode"},
    .numberingField = "autonumber",
    .enterSkipsChecks = true,
    .publicDefaults = {{"DefaultServiceTypeId", "servicetypeid"}, {"DefaultServiceTypeName", "by_servicetype"}},
};

const EditorRegistrar serviceEditor({.editor = kServiceEditor,
                                     .table = "aa_service",
                                     .key = "serviceid",
                                     .rightItem = "01013",
                                     .caption = "项目目录",
                                     .reachedFrom = "项目目录, 选择项目"});

// 业务类型 of a row: 安装 0, 维修 1, 不限 otherwise.
const CalculatedColumn kBillType = namedValues("by_billtype", "typeflag", {"安装", "维修", "不限"});

QString anyOf(std::initializer_list<const char *> columns, const QString &t)
{
    return QStringLiteral(" and (") + likeAny(columns, t) + QLatin1Char(')');
}

// The class and its subtree, by the levelcode prefix.
QString subtree(const TreeNode &node)
{
    return QStringLiteral("b.levelcode like '") + QuoteSql(node.levelcode) + QStringLiteral("%'");
}

const PagedListRegistrar serviceItems({
    .formClass = "TForm_AA_Serviceitem",
    .caption = "项目目录",
    .query = 53,
    .table = "aa_service",
    .key = "serviceid",
    .rightItem = "01013",
    .columns = {{.field = "by_billtype", .title = "业务类型", .width = 80},
                {.field = "tablecode", .title = "编号", .width = 125},
                {.field = "name", .title = "名称", .width = 180},
                {.field = "customeramount", .title = "对客户收费", .width = 80, .display = Display::Number},
                {.field = "provideramount", .title = "对厂商收费", .width = 80, .display = Display::Number},
                {.field = "dispatchamount", .title = "技术员提成", .width = 80, .display = Display::Number},
                {.field = "useflag", .title = "停用标志", .width = 60, .display = Display::Check},
                {.field = "remark", .title = "备注", .width = 240, .sortable = false}},
    .redText = flagSet("useflag"),
    .treeKind = 29,
    .treeKey = "servicetypeid",
    .treeLevelcode = "b.levelcode",
    .markField = "",
    .refreshRelocates = false,
    .editor = kServiceEditor,
    .treeDefault = "servicetypeid",
    .treeDefaultText = "by_servicetype",
    .searchLabel = "模糊查询：",
    .likeEscape = true,
    .deleteAll = true,
    .calculated = {kBillType},
    .nodeCondition = [](const PagedList &, const TreeNode *node) -> QString {
        return node ? QStringLiteral(" (") + subtree(*node) + QLatin1Char(')') : QString();
    },
    .searchCondition =
        [](const PagedList &, const QString &t, const TreeNode *node) {
            return (node ? QStringLiteral(" (") + subtree(*node) + QLatin1Char(')') : QStringLiteral("1=1")) +
                   anyOf({"a.tablecode", "a.name", "a.typeflag", "a.remark", "a.namecode"}, t);
        },
});

// The chooser's items: in use, of the order's business type or of both.
QString offered(const PagedList &list)
{
    return QStringLiteral(" (a.typeflag=") + QString::number(list.property("BillTypeFlag").toInt()) +
           QStringLiteral(" or a.typeflag=2)");
}

QString inUse(const PagedList &list, const TreeNode *node)
{
    if (!node)
        return QStringLiteral(" a.useflag=0 and") + offered(list);
    return QStringLiteral(" a.useflag=0 and (") + subtree(*node) + QStringLiteral(") and") + offered(list);
}

const PagedListRegistrar serviceChooser({
    .formClass = "TForm_AA_ServiceItem_Select1",
    .caption = "选择项目",
    .query = 53,
    .table = "aa_service",
    .key = "serviceid",
    .rightItem = "01013",
    .columns = {{.field = "selectflag", .title = "选中", .width = 40, .display = Display::Check},
                {.field = "by_billtype", .title = "业务类型", .width = 80, .sortable = false},
                {.field = "tablecode", .title = "编号", .width = 125},
                {.field = "name", .title = "名称", .width = 180},
                {.field = "customeramount", .title = "对客户收费", .width = 80, .display = Display::Number},
                {.field = "remark", .title = "备注", .width = 240, .sortable = false}},
    .treeKind = 29,
    .treeKey = "servicetypeid",
    .treeLevelcode = "b.levelcode",
    .refreshRelocates = false,
    .editor = kServiceEditor,
    .child = false,
    .treeDefault = "servicetypeid",
    .treeDefaultText = "by_servicetype",
    .searchLabel = "模糊查询：",
    .likeEscape = true,
    .calculated = {kBillType},
    .pick = Pick::Multi,
    .opening = [](PagedList &list) { list.setCondition(inUse(list, nullptr)); },
    .nodeCondition = inUse,
    .searchCondition =
        [](const PagedList &list, const QString &t, const TreeNode *node) {
            return inUse(list, node) + anyOf({"a.tablecode", "a.name", "a.namecode"}, t);
        },
    .reachedFrom = "维修与安装的派工和派工修改、工程派工",
});

} // namespace
