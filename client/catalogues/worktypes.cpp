// SPDX-License-Identifier: GPL-3.0-or-later
// 工单类别: the work-order categories that the dispatch dialogs offer (those not stopped),
// each with the technician's commission (提成金额). A stopped category is red while it
// is the current row.
#include "client/frames/cataloguelist.h"

namespace {

using namespace vendrel::client::frames;

// A constant at namespace scope: its constructor runs during static initialisation, and nothing
// here refers to it by name, so the entry exists only if this object file is linked into the
// program. Mind the sense of useflag: a set flag means stopped, not in use, and the same field
// drives both the check box and redText, which redRows limits to the current row. The user never
// types namecode; it has no label and is derived from name. maxBytes counts bytes, so a Chinese
// name reaches 50 well before 50 characters. Designated initialisers must keep the order in which
// the members are declared.
const CatalogueRegistrar worktypes({
    .formClass = "TForm_AA_Worktype",
    .caption = "工单类别",
    .query = 20,
    .table = "aa_worktype",
    .key = "worktypeid",
    .rightItem = "01011",
    .columns = {{.field = "name", .title = "类别", .width = 230},
                {.field = "dispatchamount", .title = "提成金额", .width = 80, .display = Display::Number},
                {.field = "useflag", .title = "停用", .width = 60, .display = Display::Check, .sortable = false}},
    .redText = flagSet("useflag"),
    .editor = {.formClass = "TForm_AA_Worktype_Edit",
               .fields = {{.field = "name",
                           .label = "类别：",
                           .maxBytes = 50,
                           .required = true,
                           .unique = true,
                           .emptyText = "类别不能为空！",
                           .tooLongText = "类别内容太长，请重新输入！"},
                          {.field = "namecode", .derivedFrom = "name"},
                          {.field = "dispatchamount",
                           .label = "提成金额：",
                           .kind = FieldKind::Number,
                           .initial = "0",
                           .notNumberText = "提成金额应为数字，请重新输入！"},
                          {.field = "useflag", .label = "停用标志", .kind = FieldKind::Check}},
               .afterInsert = AfterInsert::NewMode,
               .insertOrder = {"name", "namecode", "useflag", "dispatchamount"},
               .setOrder = {"name", "dispatchamount", "useflag"},
               .enterSkipsChecks = true},
    .redRows = RedRows::CurrentOnly,
});

} // namespace
