// SPDX-License-Identifier: GPL-3.0-or-later
// 资产目录: the fixed assets under the asset classes (tree kind 181), a child window of
// the main window; their record editor, which leaves a new asset's code to the server
// (series 40) while 系统默认编号 is ticked, starts the next asset as a copy of the saved one
// under 复制基本信息 and takes model and brand from a machine model (the 规格型号 link);
// and the picker 选择资产 of the asset bills,
// which adds and changes assets on the spot through the same editor. The counts in
// store and on loan are the server's: shown (the editor's too, read-only), never sent.
#include "client/common/gridlayout.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/frames/recordeditor.h"

namespace {

using namespace vendrel::client;
using namespace vendrel::client::frames;

constexpr int kAssetQuery = 182;
constexpr int kTreeKind = 181;
constexpr int kReceiptReport = 12;
constexpr int kBorrowReport = 13;

EditorField text(const char *field, const char *label, int maxBytes, const char *tooLong)
{
    return {.field = field, .label = label, .maxBytes = maxBytes, .omitWhenEmpty = true, .tooLongText = tooLong};
}

// The refusals of the names and the code are worded as the goods editor's (产品…), as
// the operators know them.
const EditorDecl kAssetEditor = {
    .formClass = "TForm_ST_Assets_Edit",
    .caption = "资产目录",
    .fields =
        {{.field = "fullname",
          .label = "资产全称：",
          .redLabel = true,
          .maxBytes = 100,
          .required = true,
          .blankIsEmpty = true,
          .emptyText = "产品全称不能为空！",
          .tooLongText = "产品全称太长，请重新输入！"},
         {.field = "tablecode",
          .label = "资产编号：",
          .redLabel = true,
          .maxBytes = 50,
          .required = true,
          .blankIsEmpty = true,
          .unique = true,
          .omitWhenEmpty = true,
          .emptyText = "产品编号不能为空！",
          .tooLongText = "产品编号太长，请重新输入！"},
         {.field = "autonumber", .label = "系统默认编号", .kind = FieldKind::Check, .initial = "-1", .local = true},
         {.field = "name",
          .label = "资产简称：",
          .maxBytes = 100,
          .omitWhenEmpty = true,
          .tooLongText = "产品简称太长，请重新输入！",
          .fillFrom = "fullname"},
         {.field = "namecode", .derivedFrom = "name"},
         {.field = "assetstypeid",
          .label = "类别：",
          .kind = FieldKind::Tree,
          .omitWhenEmpty = true,
          .treeKind = kTreeKind,
          .displayField = "by_assetstype",
          .nullText = "NULL"},
         {.field = "assetsmodal",
          .label = "规格型号：",
          .maxBytes = 100,
          .omitWhenEmpty = true,
          .tooLongText = "规格型号太长，请重新输入！",
          .pickForm = "TForm_AA_RepairGoodsModal_Select1",
          .pickCaption = "选择机器型号",
          .pickButton = "modelLink",
          .pickHint = "点击查询机器型号",
          .pickArgs = {{"FilterBrandId", "assetsbrandid"}},
          .pickColumns = {{"name", "assetsmodal"}, {"brandid", "assetsbrandid"}},
          .pickFocus = "assetsunitid"},
         {.field = "assetsunitid",
          .label = "单位：",
          .kind = FieldKind::Lookup,
          .omitWhenEmpty = true,
          .lookupQuery = 1,
          .lookupId = "unitid",
          .displayField = "by_goodsunit",
          .nullText = "NULL"},
         {.field = "assetsbrandid",
          .label = "品牌：",
          .kind = FieldKind::Lookup,
          .omitWhenEmpty = true,
          .lookupQuery = 4,
          .lookupId = "brandid",
          .displayField = "by_goodsbrand",
          .nullText = "NULL"},
         text("barcode", "条码：", 50, "条码太长，请重新输入！"),
         // One line, so that Enter goes on to 价值 rather than into the text.
         text("remark", "备注：", 500, "备注太长，请重新输入！"),
         // The server's counts, shown: a new asset starts with none.
         {.field = "instock", .label = "在库数量：", .kind = FieldKind::Number, .initial = "0", .readOnly = true},
         {.field = "outstock", .label = "借用数量：", .kind = FieldKind::Number, .initial = "0", .readOnly = true},
         {.field = "value",
          .label = "价值：",
          .kind = FieldKind::Number,
          .initial = "0",
          .notNumberText = "价值应为数字，请重新输入！",
          .zeroWhenInvalid = true,
          .repairBeforeSave = true},
         {.field = "useflag", .label = "停用标志", .kind = FieldKind::Check, .omitWhenEmpty = true},
         {.field = "copybasic",
          .label = "复制基本信息",
          .kind = FieldKind::Check,
          .local = true,
          .keepAfterInsert = true}},
    .pages = {"基本信息"},
    .afterInsert = AfterInsert::NewMode,
    .save = SaveMethod::MultiTable,
    .numberingSeries = 40,
    .codeField = "tablecode",
    .size = {670, 436},
    .updateDuplicates = {"tablecode"},
    .numberingField = "autonumber",
    // Enter walks the texts and boxes, 价值 last, then the first save button.
    .enterSkipsChecks = true,
    .publicDefaults = {{"NewClassId", "assetstypeid"}, {"NewClassName", "by_assetstype"}},
    .copyField = "copybasic",
};

const EditorRegistrar assetEditor({.editor = kAssetEditor,
                                   .table = "st_assets",
                                   .key = "assetsid",
                                   .rightItem = "22026",
                                   .caption = "资产目录",
                                   .reachedFrom = "资产目录, 选择资产"});

// The class and its subtree, by the levelcode prefix.
QString subtree(const TreeNode *node)
{
    return node ? QStringLiteral(" and b.levelcode like '") + QuoteSql(node->levelcode) + QStringLiteral("%'")
                : QString();
}

QVector<SearchMode> searchModes()
{
    const auto like = [](const char *caption, const char *condition) {
        return SearchMode{.caption = QString::fromUtf8(caption), .condition = QString::fromUtf8(condition)};
    };
    return {like("按编号查询", " a.tablecode like '%%1%' escape '\\'"),
            like("按名称查询", " (a.name like '%%1%' escape '\\' or a.namecode like '%%1%' escape '\\' or "
                               "a.fullname like '%%1%' escape '\\')"),
            like("按规格查询", " a.assetsmodal like '%%1%' escape '\\'"),
            like("按单位查询", " (c.name like '%%1%' escape '\\' or c.namecode like '%%1%' escape '\\')"),
            like("按品牌查询", " (d.name like '%%1%' escape '\\' or d.namecode like '%%1%' escape '\\')"),
            like("按条码查询", " a.barcode like '%%1%' escape '\\'"),
            like("按备注查询", " a.remark like '%%1%' escape '\\'"),
            like("模糊查询", " (a.tablecode like '%%1%' escape '\\' or a.name like '%%1%' escape '\\' or "
                             "a.fullname like '%%1%' escape '\\' or a.namecode like '%%1%' escape '\\' or "
                             "a.assetsmodal like '%%1%' escape '\\' or d.name like '%%1%' escape '\\' or "
                             "d.namecode like '%%1%' escape '\\' or a.barcode like '%%1%' escape '\\' or "
                             "a.remark like '%%1%' escape '\\')")};
}

// The report window of one asset's rows (receipts 12, borrowing and returns 13), given
// the trade report windows' ReportNo and ReportCondition.
Command reportCommand(const char *name, const char *caption, const char *formClass, int reportNo)
{
    return {.name = QString::fromLatin1(name),
            .caption = QString::fromUtf8(caption),
            .run = [formClass, reportNo](FrameWindow &w) {
                auto &list = static_cast<PagedList &>(w);
                const int row = list.rows().currentRow();
                if (row < 0)
                    return;
                const QString id = list.rows().value(row, u"assetsid").toString();
                runRegisteredForm(&list, QString::fromLatin1(formClass),
                                  {{QStringLiteral("ReportNo"), reportNo},
                                   {QStringLiteral("ReportCondition"), QStringLiteral(" and b.assetsid=") + id}},
                                  QStringLiteral("明细"));
            }};
}

const QVector<Column> kColumns = {
    {.field = "selectflag", .title = "选中", .width = 40, .display = Display::Check, .sortable = false},
    {.field = "tablecode", .title = "编号", .width = 100},
    {.field = "fullname", .title = "全称", .width = 150},
    {.field = "name", .title = "简称", .width = 100},
    {.field = "by_assetstype", .title = "类别", .width = 80},
    {.field = "instock", .title = "在库数量", .width = 60, .display = Display::Number},
    {.field = "outstock", .title = "借用数量", .width = 60, .display = Display::Number},
    {.field = "assetsmodal", .title = "规格型号", .width = 80},
    {.field = "by_goodsunit", .title = "单位", .width = 60},
    {.field = "by_goodsbrand", .title = "品牌", .width = 80},
    {.field = "barcode", .title = "条码", .width = 80, .sortable = false},
    {.field = "useflag", .title = "停用标志", .width = 55, .display = Display::Check},
    {.field = "remark", .title = "备注", .width = 150}};

const PagedListRegistrar assets({
    .formClass = "TForm_ST_Assets",
    .caption = "资产目录",
    .query = kAssetQuery,
    .condition = " a.assetsid>0",
    .table = "st_assets",
    .key = "assetsid",
    .rightItem = "22026",
    .columns = kColumns,
    .redText = flagSet("useflag"),
    .searchModes = searchModes(),
    .treeKind = kTreeKind,
    .treeKey = "assetstypeid",
    .treeLevelcode = "b.levelcode",
    // 在线帮助 after 导出Excel, before 刷新.
    .commands = {reportCommand("N_ReceiptRows", "入库明细", "TForm_RE_ST_Assets_Detail1", kReceiptReport),
                 reportCommand("N_BorrowRows", "借用归还明细", "TForm_RE_ST_Stock_Detail1", kBorrowReport),
                 helpCommand()},
    .editor = kAssetEditor,
    .treeDefault = "assetstypeid",
    .treeDefaultText = "by_assetstype",
    .likeEscape = true,
    .nodeCondition = [](const PagedList &, const TreeNode *node) -> QString {
        return node ? QStringLiteral(" a.assetsid>0") + subtree(node) : QString();
    },
    .exportRight = "2202609",
});

// 选择资产: assets in use, several ticked at once, in the columns a bill's row takes with
// the counts in store and on loan, laid out as the operator chose them (我的配置列).
const QString kPickerCaption = QStringLiteral("选择资产");

const QVector<Column> kPickerColumns = {
    {.field = "selectflag", .title = "选中", .width = 40, .display = Display::Check, .sortable = false},
    {.field = "tablecode", .title = "编号", .width = 100},
    {.field = "name", .title = "名称", .width = 120},
    {.field = "instock", .title = "在库数量", .width = 60, .display = Display::Number, .sortable = false},
    {.field = "outstock", .title = "借用数量", .width = 60, .display = Display::Number, .sortable = false},
    {.field = "assetsmodal", .title = "规格型号", .width = 150},
    {.field = "by_goodsunit", .title = "单位", .width = 35},
    {.field = "barcode", .title = "条码", .width = 100},
    {.field = "remark", .title = "备注", .width = 150}};

QString inUse(const TreeNode *node) { return QStringLiteral(" a.useflag=0") + subtree(node); }

const PagedListRegistrar assetPicker({
    .formClass = "TForm_ST_AssetsItem_Select1",
    .caption = "选择资产",
    .query = kAssetQuery,
    .condition = " a.useflag=0",
    .table = "st_assets",
    .key = "assetsid",
    .rightItem = "22026",
    .columns = kPickerColumns,
    .searchModes = searchModes(),
    .treeKind = kTreeKind,
    .treeKey = "assetstypeid",
    .treeLevelcode = "b.levelcode",
    .refreshRelocates = false,
    .commands = {{.name = "ownColumns",
                  .caption = "我的配置列",
                  .needsRow = false,
                  .run =
                      [](FrameWindow &w) {
                          auto &list = static_cast<PagedList &>(w);
                          ConfigureGridColumns(1, kPickerCaption, list.grid(), &list);
                      }}},
    .editor = kAssetEditor,
    .child = false,
    .treeDefault = "assetstypeid",
    .treeDefaultText = "by_assetstype",
    .searchLabel = "模糊查询：",
    .searchTip = "输入资产编号/名称/首拼码/规格型号/名称首拼码+规格型号首拼码/条码等进行模糊查询",
    .likeEscape = true,
    .pick = Pick::Multi,
    // 新增 and 修改 are the catalogue's (2202603, 2202604): a clerk without them is told
    // so before an editor whose saves he could not use opens.
    .pickEditRights = true,
    .opening = [](PagedList &list) { ConfigureGridColumns(0, kPickerCaption, list.grid()); },
    .nodeCondition = [](const PagedList &, const TreeNode *node) { return inUse(node); },
    // The text as the list hands it (quoted and escaped) is sought in the code, the name,
    // the barcode, the model, the name's initials followed by the model's, and the
    // name's initials: what the box's tip promises.
    .searchCondition =
        [](const PagedList &, const QString &t, const TreeNode *node) {
            return inUse(node) + QStringLiteral(" and") +
                   likeSearch({QStringLiteral("a.tablecode"), QStringLiteral("a.name"), QStringLiteral("a.barcode"),
                               QStringLiteral("a.assetsmodal"),
                               QStringLiteral("a.namecode+dbo.aa_getnamecode(a.assetsmodal)"),
                               QStringLiteral("a.namecode")})
                       .replace(QStringLiteral("%1"), t);
        },
    .reachedFrom = "资产入库, 借用、归还开单",
});

} // namespace
