// SPDX-License-Identifier: GPL-3.0-or-later
// 仓库目录: the stores of the company and of staff members, each for good or for waste
// goods. The goods kind (属性1) is chosen while a new store is entered and fixed once
// it is saved (the server refuses to change it); a stopped store is red in every row.
// Its editor TForm_AA_Store_Edit is also opened by class, on the opener's own rows, by
// the store chooser.
#include "client/frames/cataloguelist.h"
#include "client/frames/recordeditor.h"

namespace {

using namespace vendrel::client::frames;

const EditorDecl kStoreEditor = {
    .formClass = "TForm_AA_Store_Edit",
    .caption = "仓库资料",
    .fields = {{.field = "name",
                .label = "仓库：",
                .maxBytes = 50,
                .required = true,
                .unique = true,
                .emptyText = "仓库不能为空！",
                .tooLongText = "仓库内容太长，请重新输入！"},
               {.field = "namecode", .derivedFrom = "name"},
               {.field = "typeflag",
                .label = "属性1：",
                .kind = FieldKind::Choice,
                .choices = {{"良品", 0}, {"废品", 1}},
                .initial = "良品",
                .note = "(属性一旦保存后将不能修改)",
                .lockedWhenSaved = true,
                .enterNext = "remark"},
               {.field = "companyflag",
                .label = "属性2：",
                .kind = FieldKind::Choice,
                .choices = {{"公司库", 0}, {"员工库", 1}},
                .initial = "公司库"},
               {.field = "remark", .label = "备注：", .maxBytes = 100, .tooLongText = "备注内容太长，请重新输入！"},
               {.field = "useflag", .label = "停用标志", .kind = FieldKind::Check}},
    .afterInsert = AfterInsert::NewMode,
    .size = {347, 278},
    .insertOrder = {"name", "namecode", "useflag", "remark", "typeflag", "companyflag"},
    .setOrder = {"name", "typeflag", "companyflag", "useflag", "remark"},
    .enterSkipsChecks = true,
};

const EditorRegistrar storeEditor({.editor = kStoreEditor,
                                   .table = "aa_store",
                                   .key = "storeid",
                                   .rightItem = "01005",
                                   .caption = "仓库目录",
                                   .reachedFrom = "仓库目录, 选择仓库"});

const CatalogueRegistrar stores({
    .formClass = "TForm_AA_Store",
    .caption = "仓库目录",
    .query = 240, // every store; query 240: server/queries/catalogues.cpp
    .table = "aa_store",
    .key = "storeid",
    .rightItem = "01005",
    .columns = {{.field = "by_typeflag", .title = "属性1", .width = 40, .sortable = false},
                {.field = "by_companyflag", .title = "属性2", .width = 60, .sortable = false},
                {.field = "name", .title = "仓库", .width = 100},
                {.field = "remark", .title = "备注", .width = 110, .sortable = false},
                {.field = "useflag", .title = "停用标志", .width = 60, .display = Display::Check, .sortable = false}},
    .redText = flagSet("useflag"),
    .editor = kStoreEditor,
    .calculated = {namedValues("by_typeflag", "typeflag", {"良品", "废品"}),
                   namedValues("by_companyflag", "companyflag", {"公司库", "员工库"})},
});

} // namespace
