// SPDX-License-Identifier: GPL-3.0-or-later
// 机器类别: the machine types, each with the brand it may belong to and its performance
// points (业绩点). A stopped type is red in every row. After 保存新增 the brand and the
// stop flag stay chosen, so that several types of one brand are entered in a row.
#include "client/frames/cataloguelist.h"

namespace {

using namespace vendrel::client::frames;

const CatalogueRegistrar repairTypes({
    .formClass = "TForm_AA_RepairGoodsType",
    .caption = "机器类别",
    .query = 48,
    .condition = " ", // every type, stopped ones included
    .table = "aa_repairtype",
    .key = "repairtypeid",
    .rightItem = "01006",
    .columns = {{.field = "by_brand", .title = "品牌", .width = 70, .sortable = false},
                {.field = "name", .title = "类别", .width = 215},
                {.field = "performancepoint", .title = "业绩点", .width = 85, .display = Display::Number},
                {.field = "useflag", .title = "停用标志", .width = 60, .display = Display::Check, .sortable = false}},
    .redText = flagSet("useflag"),
    .minimumSize = {430, 470},
    .editor = {.formClass = "TForm_AA_RepairGoodsType_Edit",
               .fields = {{.field = "name",
                           .label = "类别：",
                           .maxBytes = 50,
                           .required = true,
                           .unique = true,
                           .emptyText = "类别内容不能为空！",
                           .tooLongText = "类别内容太长，请重新输入！"},
                          {.field = "namecode", .derivedFrom = "name"},
                          {.field = "brandid",
                           .label = "品牌：",
                           .kind = FieldKind::Lookup,
                           .lookupQuery = 4,
                           .displayField = "by_brand",
                           .keepAfterInsert = true},
                          {.field = "performancepoint",
                           .label = "业绩点：",
                           .kind = FieldKind::Number,
                           .initial = "0",
                           .notNumberText = "业绩点应为数字，请重新输入！",
                           .zeroWhenInvalid = true},
                          {.field = "useflag",
                           .label = "停用标志",
                           .kind = FieldKind::Check,
                           .quoteInInsert = true,
                           .keepAfterInsert = true}},
               .afterInsert = AfterInsert::NewMode,
               .size = {347, 241},
               .insertOrder = {"name", "performancepoint", "namecode", "brandid", "useflag"},
               .setOrder = {"name", "brandid", "performancepoint", "useflag"},
               .enterSkipsChecks = true},
});

} // namespace
