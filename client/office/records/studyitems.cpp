// SPDX-License-Identifier: GPL-3.0-or-later
// 知识库目录: the knowledge-base entries under the knowledge-base categories (tree
// kind 30), a child window of the main window, with their editor. The server shows an
// operator his own entries and the shared ones and lets only the author change or
// delete an entry; 修改 and 删除 of another author's entry say so, and the editor, moved
// to one, shows it read-only.
#include "client/frames/pagedlist.h"
#include "client/frames/recordeditor.h"
#include "client/common/clientcontext.h"

namespace {

using namespace vendrel::client;
using namespace vendrel::client::frames;

const QString kNotAuthorToChange = QStringLiteral("该知识库信息不是由您所新增，不能修改！");
const QString kNotAuthorToDelete = QStringLiteral("该知识库信息不是由您所新增，不能删除！");

// 属性 of an entry: 私有 0, 共享 otherwise.
const CalculatedColumn kTypeFlag = namedValues("by_typeflag", "typeflag", {"私有", "共享"});

const PagedListRegistrar studyItems({
    .formClass = "TForm_OA_StudyItem",
    .caption = "知识库目录",
    .query = 123,
    .table = "oa_study",
    .key = "studyid",
    .rightItem = "24020",
    .columns = {{.field = "title", .title = "标题", .width = 250},
                {.field = "by_studytype", .title = "类别", .width = 100},
                {.field = "by_typeflag", .title = "属性", .width = 50, .sortable = false},
                {.field = "by_op", .title = "作者", .width = 80},
                {.field = "optime", .title = "时间", .width = 130}},
    .author = {"opid", kNotAuthorToChange, kNotAuthorToDelete},
    .searchModes = {{.caption = "按标题查询", .condition = " a.title like '%%1%' escape '\\'"},
                    // The stored 0 or 1 as text, or the name 属性 shows for it (the condition
                    // gate takes no case expression).
                    {.caption = "按属性查询",
                     .condition = " (a.typeflag like '%%1%' escape '\\' or (a.typeflag=0 and '私有' like '%%1%' "
                                  "escape '\\') or (a.typeflag<>0 and '共享' like '%%1%' escape '\\'))"},
                    {.caption = "按作者查询",
                     .condition = " (c.name like '%%1%' escape '\\' or c.namecode like '%%1%' escape '\\')"},
                    {.caption = "按内容查询", .condition = " a.content like '%%1%' escape '\\'"},
                    {.caption = "显示全部"}},
    .treeKind = 30,
    .treeKey = "studytypeid",
    .treeLevelcode = "b.levelcode",
    .markField = QString(),
    .editor = {.formClass = "TForm_OA_StudyItem_Edit1",
               .caption = "编辑知识库",
               .fields = {{.field = "title",
                           .label = "标题：",
                           .maxBytes = 100,
                           .required = true,
                           .emptyText = "标题内容不能为空！",
                           .tooLongText = "标题内容太长，请重新输入！"},
                          {.field = "typeflag",
                           .label = "属性：",
                           .kind = FieldKind::Choice,
                           .choices = {{"私有", 0}, {"共享", 1}},
                           .initial = "私有"},
                          {.field = "studytypeid",
                           .label = "类别：",
                           .kind = FieldKind::Tree,
                           .treeKind = 30,
                           .displayField = "by_studytype",
                           .nullText = "NULL"},
                          {.field = "content",
                           .label = "内容：",
                           .kind = FieldKind::Memo,
                           .maxBytes = 4000,
                           .required = true,
                           .emptyText = "内容不能为空！",
                           .tooLongText = "内容太长！"}},
               .newRowStamp = {.opField = "opid", .nameField = "by_op", .timeField = "optime"}},
    .treeDefault = "studytypeid",
    .treeDefaultText = "by_studytype",
    .likeEscape = true,
    .calculated = {kTypeFlag},
    .exportRight = "2402009",
    .contentField = "content",
});

} // namespace
