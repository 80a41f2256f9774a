// SPDX-License-Identifier: GPL-3.0-or-later
// 优惠劵目录: the coupon kinds a customer may hand in against a sale, each with its face
// amount (金额) and remark (query 168). The catalogue with its editor
// (TForm_AA_VolumeDiscount_Edit), and the multi-select chooser of coupons
// (TForm_AA_VolumeDiscount_Edit2) that the coupon lines of a sale open by form class (the
// retail entry takes its 优惠金额 typed); a confirmed chooser hands its ticked rows as
// "chosenRows".
//
// Rules of this file: a name is unique; an amount that is no number or below 0 becomes
// 0 when its box is left and before a save.
#include "client/frames/cataloguelist.h"
#include "client/frames/chooser.h"
#include "client/frames/rowstyle.h"

namespace vendrel::client::catalogues {

namespace {

using namespace vendrel::client::frames;

constexpr int kCouponsQuery = 168;

const CatalogueRegistrar coupons({
    .formClass = "TForm_AA_VolumeDiscount",
    .caption = "优惠劵目录",
    .query = kCouponsQuery,
    .table = "aa_volumediscount",
    .key = "volumediscountid",
    .rightItem = "01019",
    .columns = {{.field = "name", .title = "名称", .width = 150},
                {.field = "price", .title = "金额", .width = 80, .display = Display::Number},
                {.field = "remark", .title = "备注", .width = 150}},
    .editor = {.formClass = "TForm_AA_VolumeDiscount_Edit",
               .caption = "优惠劵目录",
               .fields = {{.field = "name",
                           .label = "名称：",
                           .maxBytes = 50,
                           .required = true,
                           .unique = true,
                           .emptyText = "名称不能为空！",
                           .tooLongText = "名称内容太长，请重新输入！"},
                          {.field = "namecode", .derivedFrom = "name"},
                          {.field = "price",
                           .label = "金额：",
                           .kind = FieldKind::Number,
                           .initial = "0",
                           .zeroWhenInvalid = true,
                           .repairBeforeSave = true},
                          {.field = "remark",
                           .label = "备注：",
                           .maxBytes = 100,
                           .tooLongText = "备注内容太长，请重新输入！"}},
               .afterInsert = AfterInsert::NewMode,
               .insertOrder = {"name", "namecode", "price", "remark"},
               .setOrder = {"name", "price", "remark"}},
    .stripe = listStripe(),
});

const ChooserRegistrar chooser({
    .formClass = "TForm_AA_VolumeDiscount_Edit2",
    .caption = "优惠劵目录",
    .query = kCouponsQuery,
    .condition = " a.volumediscountid>0",
    .searchCondition = " (a.name like '%%1%' or a.namecode like '%%1%' or a.remark like '%%1%')",
    .key = "volumediscountid",
    .columns = {{.field = "selectflag", .title = "选中", .width = 40, .display = Display::Check, .sortable = false},
                {.field = "name", .title = "名称", .width = 135},
                {.field = "price", .title = "金额", .width = 80, .display = Display::Number},
                {.field = "remark", .title = "备注", .width = 120}},
    .multi = true,
    .emptyChoiceText = "",
    .stripe = listStripe(),
    .searchLabel = "模糊查询：",
    .searchButton = "查询(&F)",
    .reachedFrom = "the coupon lines of a sale (优惠劵明细)",
});

} // namespace

} // namespace vendrel::client::catalogues
