// SPDX-License-Identifier: GPL-3.0-or-later
// The sample forms of the frames' tests, one per frame.
#include "client/frames/samples/samples.h"

#include "client/frames/cataloguelist.h"

namespace vendrel::client::frames::samples {
namespace {

// 工单类别 as a plain catalogue: the name is unique, its pinyin initials are saved
// with it, the flag disables a category.
const CatalogueRegistrar worktypes({
    .formClass = "TSample_Worktype",
    .caption = "工单类别",
    .query = 20,
    .table = "aa_worktype",
    .key = "worktypeid",
    .rightItem = "01011",
    .columns = {{.field = "name", .title = "类别", .width = 230},
                {.field = "useflag", .title = "停用", .width = 60, .display = Display::Check, .sortable = false},
                {.field = "remark", .title = "备注", .width = 120}},
    .redText = flagSet("useflag"),
    .editor = {.formClass = "TSample_Worktype_Edit",
               .fields = {{.field = "name", .label = "类别：", .maxBytes = 50, .required = true, .unique = true,
                           .tooLongText = "类别内容太长，请重新输入！"},
                          {.field = "namecode", .derivedFrom = "name"},
                          {.field = "remark", .label = "备注：", .maxBytes = 100},
                          {.field = "useflag", .label = "停用标志", .kind = FieldKind::Check}}},
    .testOnly = true,
});

// Rights groups as a dictionary with system rows: the administrators' group is red,
// cannot be deleted and stays when everything else is deleted.
const CatalogueRegistrar groups({
    .formClass = "TSample_Groups",
    .caption = "权限组",
    .query = kGroupsQuery,
    .table = "xt_authority",
    .key = "authorityid",
    .columns = {{.field = "name", .title = "名称", .width = 200}, {.field = "remark", .title = "备注", .width = 150}},
    .systemFlag = "sysflag",
    .editor = {.fields = {{.field = "name", .label = "名称：", .maxBytes = 50, .required = true, .unique = true},
                          {.field = "namecode", .derivedFrom = "name"},
                          {.field = "remark", .label = "备注：", .maxBytes = 100}},
               .afterInsert = AfterInsert::NewMode},
    .testOnly = true,
});

} // namespace
} // namespace vendrel::client::frames::samples
