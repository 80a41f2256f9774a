// SPDX-License-Identifier: GPL-3.0-or-later
// 安装方式 and 维修方式: the ways installation and repair orders are served, with the
// flags that preset an order served that way. Any number of modes may be the default.
#include "client/frames/cataloguelist.h"

namespace {

using namespace vendrel::client::frames;

EditorField modeName()
{
    return {.field = "name",
            .label = "方式：",
            .maxBytes = 50,
            .required = true,
            .unique = true,
            .emptyText = "方式不能为空！",
            .tooLongText = "方式内容太长，请重新输入！"};
}

EditorField flag(const char *field, const char *label)
{
    return {.field = field, .label = label, .kind = FieldKind::Check};
}

Column flagColumn(const char *field, const char *title, int width, bool sortable)
{
    return {.field = field, .title = title, .width = width, .display = Display::Check, .sortable = sortable};
}

const CatalogueRegistrar installModes({
    .formClass = "TForm_AA_Installmode",
    .caption = "安装方式",
    .query = 17,
    .table = "aa_installmode",
    .key = "installmodeid",
    .rightItem = "01010",
    .columns = {{.field = "name", .title = "方式", .width = 170},
                flagColumn("visit", "回访标志", 100, false),
                flagColumn("defaultflag", "默认方式", 100, false)},
    .editor = {.formClass = "TForm_AA_Installmode_Edit",
               .fields = {modeName(),
                          {.field = "namecode", .derivedFrom = "name"},
                          flag("visit", "回访标志"),
                          flag("defaultflag", "默认方式")},
               .afterInsert = AfterInsert::NewMode,
               .size = {347, 165},
               .enterSkipsChecks = true},
});

const CatalogueRegistrar repairModes({
    .formClass = "TForm_AA_Repairmode",
    .caption = "维修方式",
    .query = 69,
    .table = "aa_repairmode",
    .key = "repairmodeid",
    .rightItem = "01009",
    .columns = {{.field = "name", .title = "方式", .width = 110},
                flagColumn("visit", "回访标志", 65, false),
                flagColumn("delivery", "取机标志", 65, true),
                flagColumn("qc", "质检标志", 65, true),
                flagColumn("defaultflag", "默认方式", 65, false)},
    .editor = {.formClass = "TForm_AA_Repairmode_Edit",
               .fields = {modeName(),
                          {.field = "namecode", .derivedFrom = "name"},
                          flag("visit", "回访标志"),
                          flag("delivery", "取机标志"),
                          flag("qc", "质检标志"),
                          flag("defaultflag", "默认方式")},
               .afterInsert = AfterInsert::NewMode,
               .size = {347, 165},
               .insertOrder = {"name", "namecode", "visit", "delivery", "defaultflag", "qc"},
               .setOrder = {"name", "visit", "delivery", "defaultflag", "qc"},
               .enterSkipsChecks = true},
});

} // namespace
