// SPDX-License-Identifier: GPL-3.0-or-later
// 厂商/商场目录: the companies that are manufacturers or shops (query 32, class tree 27),
// with marks, batch deletes, class and flag changes of the marked rows, SMS and the
// record editor 厂商/商场资料, which saves a company with its brands (aa_brandtype) and
// contacts (aa_provideritemlinkman) in one AA_MutliTB call (series 2 draws a new code).
//
// Rules:
// - Company 1 (the walk-in customer) is never listed, changed or deleted here.
// - The brand search asks for an exists over the company's brands, so a company with
//   several matching brands is listed once.
// - 家电下乡 is stored in oldchangenew and 以旧换新/节能补贴 in countryside, here and in
//   the flag dialog alike.
// - After 保存新增 the editor is in new-record mode, so 保存退出 never overwrites the
//   record just added.
// - The stamps (updatetime, updateopid) are the server's: no request sends them.

#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/batch.h"
#include "client/frames/categorytree.h"
#include "client/frames/companycolumns.h"
#include "client/frames/pagedlist.h"
#include "client/frames/recordeditor.h"
#include "client/session/appsrvdisp.h"

#include <optional>

namespace vendrel::client::partners {

using frames::Column;
using frames::EditorField;
using frames::FieldKind;
using frames::FrameWindow;
using frames::PagedList;

namespace {

const QString kChooseFirst = QStringLiteral("请先选择您要更新的记录！");
const QString kClassUpdated = QStringLiteral("厂商类别更新成功！");
constexpr int kProviderTree = 27;


void sendSms(FrameWindow &form)
{
    auto &list = static_cast<PagedList &>(form);
    frames::sendSmsToCompanies(&form, list.rows(), list.markedCount());
}

void updateFlags(FrameWindow &form)
{
    static_cast<PagedList &>(form).runOnMarked(QStringLiteral("TForm_AA_UpdateFlag"), {{QStringLiteral("FlagKind"), 1}},
                                               QStringLiteral("更新厂商标志"), kChooseFirst);
}

// A search mode over one or two columns of an alias (" (b.name like ... or b.namecode like ...)").
QString likeAny(const QStringList &columns)
{
    QStringList parts;
    for (const QString &c : columns)
        parts << c + QStringLiteral(" like '%%1%' escape '\\'");
    return parts.size() == 1 ? QLatin1Char(' ') + parts[0]
                             : QStringLiteral(" (") + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

// A column of the company or of any of its contact persons.
QString companyOrContact(const QString &column, const QString &contactColumn)
{
    // Concatenated: "%1" stands for the searched text and must stay.
    return QStringLiteral(" (a.") + column +
           QStringLiteral(" like '%%1%' escape '\\' or exists(select 1 from aa_provideritemlinkman x where "
                          "a.companyid=x.companyid and x.") +
           contactColumn + QStringLiteral(" like '%%1%' escape '\\'))");
}

QVector<frames::SearchMode> providerSearchModes()
{
    return {{.caption = "按编号查询", .condition = likeAny({"a.tablecode"})},
            {.caption = "按名称查询", .condition = likeAny({"a.name", "a.namecode", "a.fullname"})},
            {.caption = "按区域查询", .condition = likeAny({"b.name", "b.namecode"})},
            {.caption = "按品牌查询", .search = "brand"},
            {.caption = "按业务员查询", .condition = likeAny({"f.name", "f.namecode"})},
            {.caption = "按联系人查询", .condition = companyOrContact("linkman", "name")},
            {.caption = "按常用电话查询", .condition = companyOrContact("phone", "phone")},
            {.caption = "按手机号码查询", .condition = companyOrContact("mobile", "phone")},
            {.caption = "按传真查询", .condition = likeAny({"a.fax"})},
            {.caption = "按地址查询", .condition = likeAny({"a.adr"})},
            {.caption = "按备注查询", .condition = likeAny({"a.remark"})},
            {.caption = "显示全部"}};
}

// ---------------------------------------------------------------- the record editor

EditorField text(const char *field, const char *label, int bytes, const char *tooLong, int page = 0)
{
    return {.field = field,
            .label = label,
            .maxBytes = bytes,
            .omitWhenEmpty = true,
            .page = page,
            .tooLongText = tooLong};
}

// The address, its label opening the address picker of the customer area.
EditorField address()
{
    EditorField f = text("adr", "地址：", 100, "地址太长，请重新输入！");
    f.pickForm = QStringLiteral("TForm_AA_Adr_Select1");
    f.pickProperty = QStringLiteral("addressText");
    f.pickCaption = QStringLiteral("选择地址");
    f.pickButton = QStringLiteral("Panel_HintAdr");
    f.pickHint = QStringLiteral("点击选择详细地址");
    return f;
}

EditorField lookup(const char *field, const char *label, int query, const char *display, const char *id = "",
                   int page = 0)
{
    return {.field = field,
            .label = label,
            .kind = FieldKind::Lookup,
            .omitWhenEmpty = true,
            .page = page,
            .lookupQuery = query,
            .lookupId = id,
            .displayField = display,
            .nullText = "NULL"};
}

EditorField flag(const char *field, const char *label)
{
    return {.field = field, .label = label, .kind = FieldKind::Check, .omitWhenEmpty = true};
}

// Enter in the last box of a page's run goes on to the save buttons, not to the next page.
EditorField endsEnter(EditorField f)
{
    f.enterToSave = true;
    return f;
}

EditorField amount(const char *field, const char *label, FieldKind kind, bool readOnly = false)
{
    return {.field = field,
            .label = label,
            .kind = kind,
            .initial = "0",
            .readOnly = readOnly,
            .page = 1,
            .insertOmits = "0",
            .notNumberValue = "0"};
}

QVector<EditorField> providerFields()
{
    QVector<EditorField> f = {
        {.field = "fullname",
         .label = "厂商全称：",
         .redLabel = true,
         .maxBytes = 100,
         .required = true,
         .emptyText = "客户全称不能为空！",
         .tooLongText = "客户全称太长，请重新输入！"},
        {.field = "tablecode",
         .label = "厂商编号：",
         .redLabel = true,
         .maxBytes = 50,
         .required = true,
         .blankIsEmpty = true,
         .unique = true,
         .omitWhenEmpty = true,
         .emptyText = "厂商编号不能为空！",
         .tooLongText = "厂商编号太长，请重新输入！"},
        {.field = "autonumber", .label = "系统默认编号", .kind = FieldKind::Check, .initial = "-1", .local = true},
        {.field = "name",
         .label = "厂商简称：",
         .maxBytes = 50,
         .omitWhenEmpty = true,
         .tooLongText = "厂商简称太长，请重新输入！",
         .fillFrom = "fullname"},
        {.field = "namecode", .derivedFrom = "name"},
        lookup("areaid", "区域：", 8, "by_area"),
        {.field = "providertypeid",
         .label = "类别：",
         .kind = FieldKind::Tree,
         .omitWhenEmpty = true,
         .treeKind = kProviderTree,
         .displayField = "by_providertype",
         .nullText = "NULL"},
        lookup("trafficid", "货运方式：", 7, "by_traffic"),
        lookup("salesmanid", "业务员：", 36, "by_salesman", "staffid"),
        text("linkman", "联系人：", 50, "联系人太长，请重新输入！"),
        text("phone", "常用电话：", 50, "常用电话太长，请重新输入！"),
        text("mobile", "手机号码：", 50, "手机号码太长，请重新输入！"),
        text("fax", "传真：", 50, "传真太长，请重新输入！"),
        text("zip", "邮编：", 10, "邮编太长，请重新输入！"),
        text("e_mail", "E_Mail：", 50, "Email太长，请重新输入！"),
        address(),
        text("qq", "QQ：", 50, "QQ太长，请重新输入！"),
        text("url", "网址：", 100, "网址太长，请重新输入！"),
        {.field = "remark",
         .label = "备注：",
         .kind = FieldKind::Memo,
         .maxBytes = 500,
         .omitWhenEmpty = true,
         .tooLongText = "备注太长，请重新输入！",
         .enterToSave = true},
        flag("customer", "同为客户标志"),
        flag("ichargeflag1", "安装保内结算标志"),
        flag("ichargeflag2", "安装信息费结算标志"),
        flag("specialrepair", "维修保内结算标志"),
        flag("rchargeflag2", "维修信息费结算标志"),
        flag("shop", "商场标志"),
        flag("countryside", "以旧换新/节能补贴标志"),
        flag("oldchangenew", "家电下乡标志"),
        flag("useflag", "停用标志"),
        text("bank", "开户银行：", 100, "开户银行太长，请重新输入！", 1),
        text("bankno", "账号：", 50, "账号太长，请重新输入！", 1),
        text("taxno", "税号：", 50, "税号太长，请重新输入！", 1),
        {.field = "pprice",
         .label = "采购价格：",
         .kind = FieldKind::Choice,
         .choices = {{"", 0},
                     {"参考进价", 1},
                     {"参考售价", 2},
                     {"最高进价", 3},
                     {"最低售价", 4},
                     {"批发价1", 5},
                     {"批发价2", 6},
                     {"批发价3", 7},
                     {"批发价4", 8},
                     {"批发价5", 9},
                     {"三包价", 10},
                     {"最近历史价", 11},
                     {"厂商配送价", 12},
                     {"物流配送价", 13}},
         .initial = "参考进价",
         .page = 1,
         .insertOmits = "0"},
        lookup("chargetypeid", "结算方式：", 23, "by_chargetype", "", 1),
        lookup("invoiceid", "发票类别：", 13, "by_invoice", "", 1),
        amount("creditamount", "信用金额：", FieldKind::Number),
        endsEnter(amount("creditdays", "信用天数：", FieldKind::Integer)),
        amount("ar", "应收款：", FieldKind::Number, true),
        amount("ap", "应付款：", FieldKind::Number, true),
        amount("balance", "往来余款：", FieldKind::Number, true)};
    for (int i = 1; i <= 5; ++i)
        f << EditorField{.field = QStringLiteral("userdef%1").arg(i),
                         .label = QStringLiteral("厂商自定义%1：").arg(i),
                         .maxBytes = 50,
                         .omitWhenEmpty = true,
                         .page = 2,
                         .tooLongText = QStringLiteral("客户自定义%1太长，请重新输入！").arg(i)};
    return f;
}

const frames::EditorDecl kProviderEditor{
    .formClass = "TForm_AA_ProviderItem_Edit",
    .caption = "厂商/商场资料",
    .fields = providerFields(),
    .pages = {"基本信息", "其它信息", "自定义"},
    .afterInsert = frames::AfterInsert::NewMode,
    .save = frames::SaveMethod::MultiTable,
    .numberingSeries = 2,
    .codeField = "tablecode",
    // Every save keeps the record a manufacturer's; a new one starts today.
    .insertValues = {{.field = "provider", .value = "1"}, {.field = "startdate", .today = true}},
    .updateValues = {{.field = "provider", .value = "1"}},
    .details = {{.table = "aa_brandtype",
                 .key = "brandtypeid",
                 .link = "companyid",
                 .query = 167,
                 .columns = {{.field = "by_brand", .title = "机器品牌", .width = 120},
                             {.field = "by_repairtype", .title = "机器类别", .width = 120},
                             {.field = "remark", .title = "备注", .width = 260}},
                 .title = "品牌类别",
                 .editorClass = "TForm_AA_BrandType_Edit1",
                 .page = 2}, // between 其它信息 and 自定义
                {.table = "aa_provideritemlinkman",
                 .key = "provideritemlinkmanid",
                 .link = "companyid",
                 .query = 199,
                 .columns = {{.field = "name", .title = "联系人", .width = 100},
                             {.field = "department", .title = "部门", .width = 80},
                             {.field = "phone", .title = "联系方式", .width = 100},
                             {.field = "remark", .title = "备注", .width = 200}},
                 .title = "联系人列表",
                 .editorClass = "TForm_AA_ProviderItemLinkman"}},
    .size = {640, 520},
    .updateDuplicates = {"tablecode"},
    .numberingField = "autonumber",
    .enterSkipsChecks = true, // the code goes on to the short name, the flags take no Enter
    .publicDefaults = {{"DefaultTypeId", "providertypeid"}, {"DefaultTypeName", "by_providertype"}},
    .updateLog = true,
};

const frames::EditorRegistrar providerEditor({.editor = kProviderEditor,
                                              .table = "aa_company",
                                              .key = "companyid",
                                              .rightItem = "02005",
                                              .caption = "厂商/商场资料",
                                              .reachedFrom = "TForm_AA_ProviderItem, TForm_AA_CustomerProvider_Select1"});

const frames::PagedListRegistrar directory({
    .formClass = "TForm_AA_ProviderItem",
    .caption = "厂商/商场目录",
    .query = 32,
    .condition = " ((a.provider=1 or a.shop=1) and a.companyid>1)",
    .searchSuffix = " and (a.provider=1 or a.shop=1) and a.companyid>1",
    .table = "aa_company",
    .key = "companyid",
    .rightItem = "02005",
    .columns = frames::companyColumns(frames::CompanyGrid::Manufacturers),
    .redText = frames::flagSet("useflag"),
    .keptRow = [](const RowSet &rows, int row) { return rows.value(row, u"companyid").toLongLong() <= 1; },
    .searchModes = providerSearchModes(),
    .treeKind = kProviderTree,
    .treeKey = "providertypeid",
    .treeLevelcode = "e.levelcode",
    .layoutForm = 3,
    .minimumSize = {820, 500},
    .commands = {{.name = "sms", .caption = "发送短信", .run = sendSms},
                 frames::classUpdateCommand({.name = "updateCategory",
                                             .caption = "更新厂商类别",
                                             .right = "0200504",
                                             .treeKind = kProviderTree,
                                             .treeCaption = "厂商分类",
                                             .column = "providertypeid",
                                             .done = kClassUpdated}),
                 {.name = "updateFlags", .caption = "更新厂商标志", .right = "0200504", .run = updateFlags}},
    .editorClass = "TForm_AA_ProviderItem_Edit",
    .treeDefault = "providertypeid",
    .treeDefaultText = "by_providertype",
    .likeEscape = true,
});

// 联系人列表: one contact person of the editor's contact page, written into its rows.
const frames::EditorDecl kContactEditor{
    .formClass = "TForm_AA_ProviderItemLinkman",
    .caption = "联系人列表",
    .fields = {{.field = "name",
                .label = "联系人：",
                .maxBytes = 50,
                .required = true,
                .emptyText = "联系人不能为空！",
                .tooLongText = "联系人太长，请重新输入！"},
               {.field = "department", .label = "部门：", .maxBytes = 20, .tooLongText = "部门内容太长，请重新输入！"},
               {.field = "phone", .label = "联系方式：", .maxBytes = 100, .tooLongText = "联系方式内容太长，请重新输入！"},
               {.field = "remark", .label = "备注：", .maxBytes = 500, .tooLongText = "备注内容太长，请重新输入！"}},
    .afterInsert = frames::AfterInsert::NewMode,
    .save = frames::SaveMethod::CallerRows,
    .size = {365, 198},
};

const struct ContactRegistrar {
    ContactRegistrar()
    {
        frames::FormInfo info;
        info.formClass = kContactEditor.formClass;
        info.frame = QStringLiteral("editor");
        info.caption = kContactEditor.caption;
        info.table = QStringLiteral("aa_provideritemlinkman");
        info.key = QStringLiteral("provideritemlinkmanid");
        info.fields = kContactEditor.fields;
        info.args = {{QStringLiteral("EditMode"), 0}};
        info.reachedFrom = QStringLiteral("TForm_AA_ProviderItem_Edit (联系人列表)");
        info.factory = [](const FormRequest &r, QWidget *owner) -> QWidget * {
            auto *rows = qobject_cast<RowSet *>(r.args.value(QStringLiteral("listRows")).value<QObject *>());
            const int mode = r.args.value(QStringLiteral("EditMode")).toInt() != 0 ? 1 : 0;
            auto *editor = new frames::RecordEditor(kContactEditor, {rows, {}, {}, {}, kContactEditor.caption}, mode,
                                                    owner);
            frames::setArguments(editor, r.args);
            return editor;
        };
        frames::registerDeclaredForm(info);
    }
} contacts;

} // namespace

} // namespace vendrel::client::partners
