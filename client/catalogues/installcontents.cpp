// SPDX-License-Identifier: GPL-3.0-or-later
// 安装内容: the ready-made texts of installation work per machine type (up to 500
// bytes, unique in the table), offered by the installation orders. No pinyin code.
#include "client/frames/cataloguelist.h"

namespace {

using namespace vendrel::client::frames;

const CatalogueRegistrar installContents({
    .formClass = "TForm_AA_InstallContent",
    .caption = "安装内容",
    .query = 200,
    .table = "aa_installcontent",
    .key = "installcontentid",
    .rightItem = "01021",
    .columns = {{.field = "by_repairtype", .title = "类别", .width = 70, .sortable = false},
                {.field = "name", .title = "内容", .width = 270}},
    .minimumSize = {430, 470},
    .editor = {.formClass = "TForm_AA_InstallContent_Edit",
               .fields = {{.field = "name",
                           .label = "内容：",
                           .maxBytes = 500,
                           .required = true,
                           .unique = true,
                           .emptyText = "内容不能为空！",
                           .tooLongText = "内容太长，请重新输入！"},
                          {.field = "repairtypeid",
                           .label = "类别：",
                           .kind = FieldKind::Lookup,
                           .lookupQuery = 48,
                           .displayField = "by_repairtype"}},
               .afterInsert = AfterInsert::NewMode,
               .size = {350, 169}},
});

} // namespace
