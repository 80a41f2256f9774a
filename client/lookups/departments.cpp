// SPDX-License-Identifier: GPL-3.0-or-later
// 部门目录: the departments with their head (主管), the mark of their bill codes
// (部门单据代号, at most 8 bytes: the numbering service puts it after a rule's mark) and
// a remark; and 选择部门 (TForm_AA_Department_Select1), in which the staff editor ticks
// departments: a click in the first column ticks a row, 确定 or a double click hands
// back the ticked rows (none ticked is no refusal), 刷新 drops the ticks.
//
// TForm_AA_Department_Select1 for openers: after the modal run the properties
// Confirmed (bool) and chosenRows (one map per ticked row: departmentid, name ...).
#include "client/frames/cataloguelist.h"
#include "client/frames/chooser.h"

namespace vendrel::client::lookups {
namespace {

using namespace vendrel::client::frames;

const CatalogueRegistrar departments({
    .formClass = "TForm_AA_Department",
    .caption = "部门目录",
    .query = 25,
    .table = "aa_department",
    .key = "departmentid",
    .rightItem = "01016",
    .columns = {{.field = "name", .title = "部门", .width = 100},
                {.field = "controller", .title = "主管", .width = 80},
                {.field = "billmark", .title = "部门单据代号", .width = 80},
                {.field = "remark", .title = "备注", .width = 115}},
    .editor =
        {.formClass = "TForm_AA_Department_Edit",
         .caption = "部门资料",
         .fields =
             {{.field = "name",
               .label = "部门：",
               .maxBytes = 50,
               .required = true,
               .unique = true,
               .tooLongText = "部门内容太长，请重新输入！"},
              {.field = "namecode", .derivedFrom = "name"},
              {.field = "controller", .label = "主管：", .maxBytes = 50, .tooLongText = "主管内容太长，请重新输入！"},
              {.field = "billmark", .label = "部门单据代号：", .maxBytes = 8},
              {.field = "remark", .label = "备注：", .maxBytes = 100, .tooLongText = "备注内容太长，请重新输入！"}},
         .afterInsert = AfterInsert::NewMode},
});

const ChooserRegistrar picker({
    .formClass = "TForm_AA_Department_Select1",
    .caption = "选择部门",
    .query = 25,
    .key = "departmentid",
    .columns = {{.field = "selectflag", .title = "选中", .width = 40, .display = Display::Check, .sortable = false},
                {.field = "name", .title = "部门名称", .width = 225}},
    .multi = true,
    .emptyChoiceText = "",
    .confirmOnDoubleClick = true,
    .refreshClearsMarks = true,
    .size = {320, 400},
    .reachedFrom = "TForm_AA_Staff_Edit (选择部门)",
});

} // namespace
} // namespace vendrel::client::lookups
