// SPDX-License-Identifier: GPL-3.0-or-later
// 记事本: the operator's notes and the notes others shared, a modal list shown whole,
// with its editor. The server shows an operator his own notes and the shared ones and
// lets only the author change or delete a note; the editor shows another author's
// note read-only.
#include "client/common/clientcontext.h"
#include "client/frames/cataloguelist.h"
#include "client/frames/recordeditor.h"

namespace {

using namespace vendrel::client;
using namespace vendrel::client::frames;

const CatalogueRegistrar notes({
    .formClass = "TForm_OA_Note",
    .caption = "记事本",
    .query = 118,
    .table = "oa_note",
    .key = "noteid",
    .rightItem = "24023",
    .columns = {{.field = "title", .title = "标题", .width = 200},
                {.field = "by_flag", .title = "属性", .width = 50, .sortable = false},
                {.field = "by_op", .title = "作者", .width = 80},
                {.field = "opdate", .title = "时间", .width = 130}},
    .editor = {.formClass = "TForm_OA_Note_Edit",
               .caption = "记事本",
               .fields = {{.field = "title",
                           .label = "标题：",
                           .maxBytes = 50,
                           .required = true,
                           .emptyText = "标题不能为空！",
                           .tooLongText = "标题太长，请重新输入！"},
                          {.field = "flag",
                           .label = "属性：",
                           .kind = FieldKind::Choice,
                           .choices = {{"私有", 0}, {"共享", 1}},
                           .initial = "私有"},
                          {.field = "content",
                           .label = "内容：",
                           .kind = FieldKind::Memo,
                           .maxBytes = 3600,
                           .tooLongText = "内容太长，请重新输入！"}},
               .lockedRow = [](const RowSet &rows, int row) {
                   return rows.value(row, u"opid").toLongLong() != clientContext().currentStaffId();
               }},
    .calculated = {namedValues("by_flag", "flag", {"私有", "共享"})},
});

} // namespace
