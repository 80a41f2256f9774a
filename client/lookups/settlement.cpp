// SPDX-License-Identifier: GPL-3.0-or-later
// 结算项目, 结算账户 and 结算方式: the settlement items (income 收 or expense 支), accounts
// (cash, bank or other, with a stop flag; their balance is the cash bills' and never
// leaves these forms) and methods (with a default account, picked among the accounts
// in use each time the box is opened; none is NULL). Lists and editors of the
// dictionary frame; after a successful 保存新增 an editor stays in new-record mode.
// Enter runs from the name to the second field and on to the first enabled save
// button (the account's stop flag is reached by Tab or the mouse).
#include "client/common/rowset.h"
#include "client/frames/cataloguelist.h"

namespace vendrel::client::lookups {
namespace {

using namespace vendrel::client::frames;

const QVector<Choice> kAccountTypes = {{"现金", 0}, {"银行", 1}, {"其它", 2}};
const QVector<Choice> kItemTypes = {{"收", 0}, {"支", 1}};

EditorField nameField(const QString &label, const QString &tooLong)
{
    return {.field = "name", .label = label, .maxBytes = 50, .required = true, .unique = true, .tooLongText = tooLong};
}

const CatalogueRegistrar accounts({
    .formClass = "TForm_AA_ChargeAccount",
    .caption = "结算账户",
    .query = 22,
    .table = "aa_chargeaccount",
    .key = "chargeaccountid",
    .rightItem = "01003",
    .columns = {{.field = "by_typeflag", .title = "类别", .width = 60},
                {.field = "name", .title = "账户名称", .width = 250},
                {.field = "useflag", .title = "停用标志", .width = 60, .display = Display::Check}},
    .redText = flagSet("useflag"),
    .editor = {.formClass = "TForm_AA_ChargeAccount_Edit",
               .fields = {nameField("账户名称：", "账户名称太长，请重新输入！"),
                          {.field = "namecode", .derivedFrom = "name"},
                          {.field = "typeflag",
                           .label = "类别：",
                           .kind = FieldKind::Choice,
                           .choices = kAccountTypes,
                           .omitWhenEmpty = true},
                          {.field = "useflag", .label = "停用标志", .kind = FieldKind::Check}},
               .afterInsert = AfterInsert::NewMode,
               .enterSkipsChecks = true}, // Enter goes from the type to the save buttons
    .calculated = {namedValues("by_typeflag", "typeflag", {"现金", "银行", "其它"})},
});

const CatalogueRegistrar items({
    .formClass = "TForm_AA_ChargeItem",
    .caption = "结算项目",
    .query = 21,
    .table = "aa_chargeitem",
    .key = "chargeitemid",
    .rightItem = "01002",
    .columns = {{.field = "by_typeflag", .title = "类别", .width = 60},
                {.field = "name", .title = "项目", .width = 310}},
    .editor = {.formClass = "TForm_AA_ChargeItem_Edit",
               .fields = {nameField("项目：", "项目内容太长，请重新输入！"),
                          {.field = "namecode", .derivedFrom = "name"},
                          {.field = "typeflag",
                           .label = "类别：",
                           .kind = FieldKind::Choice,
                           .choices = kItemTypes,
                           .omitWhenEmpty = true}},
               .afterInsert = AfterInsert::NewMode},
    .calculated = {namedValues("by_typeflag", "typeflag", {"收", "支"})},
});

// The default account: the accounts in use when the box is opened (a stopped account is
// no longer offered; a method whose box was never opened keeps its account).
const CatalogueRegistrar methods({
    .formClass = "TForm_AA_ChargeType",
    .caption = "结算方式",
    .query = 23,
    .table = "aa_chargetype",
    .key = "chargetypeid",
    .rightItem = "01004",
    .columns = {{.field = "name", .title = "方式", .width = 210},
                {.field = "by_chargeaccount", .title = "默认结算帐户", .width = 160}},
    .editor = {.formClass = "TForm_AA_ChargeType_Edit",
               .fields = {nameField("方式：", "方式内容太长，请重新输入！"),
                          {.field = "namecode", .derivedFrom = "name"},
                          {.field = "chargeaccountid",
                           .label = "默认结算帐户：",
                           .kind = FieldKind::Lookup,
                           .omitWhenEmpty = true,
                           .lookupQuery = 22,
                           .lookupCondition = "useflag=0",
                           .displayField = "by_chargeaccount",
                           .nullText = "NULL",
                           .lookupOnDropDown = true}},
               .afterInsert = AfterInsert::NewMode},
});

} // namespace
} // namespace vendrel::client::lookups
