// SPDX-License-Identifier: GPL-3.0-or-later
// 常见故障: the typical troubles of each machine type with their repair measures, page
// by page under the tree of the machine types in use; their editor, which leaves a new
// trouble's code to the server (series 13) while 系统默认编号 is ticked; and the chooser
// 选择故障与措施, in which dispatch and repair forms mark troubles and take their names
// and measures from the marked rows of its ClientDataSet1.
//
// Rules of this file:
// - a new trouble is tested for a duplicate code; a change for a duplicate name and,
//   when the code changed too, code (trouble names repeat across machine types only
//   as they were saved);
// - a search starts from the tree's selected type and goes to page 1; typed % and _
//   match themselves.
#include "client/catalogues/catalogues.h"
#include "client/frames/pagedlist.h"
#include "client/frames/recordeditor.h"

namespace {

using namespace vendrel::client::catalogues;
using namespace vendrel::client::frames;

const EditorDecl kTroubleEditor = {
    .formClass = "TForm_AA_Trouble_Edit",
    .caption = "常见故障",
    .fields = codeFields() + QVector<EditorField>{{.field = "name",
                                                   .label = "名称：",
                                                   .maxBytes = 50,
                                                   .required = true,
                                                   .emptyText = "故障名称不能为空！",
                                                   .tooLongText = "故障名称太长，请重新输入！"},
                                                  {.field = "namecode", .derivedFrom = "name"},
                                                  {.field = "repairmeasure",
                                                   .label = "维修措施：",
                                                   .maxBytes = 100,
                                                   .omitWhenEmpty = true,
                                                   .tooLongText = "维修措施太长，请重新输入！"},
                                                  {.field = "repairtypeid",
                                                   .label = "修品类别：",
                                                   .kind = FieldKind::Lookup,
                                                   .omitWhenEmpty = true,
                                                   .lookupQuery = 48,
                                                   .displayField = "by_repairtype"},
                                                  {.field = "remark",
                                                   .label = "备注：",
                                                   .maxBytes = 100,
                                                   .omitWhenEmpty = true,
                                                   .tooLongText = "备注内容太长，请重新输入！"}},
    .afterInsert = AfterInsert::NewMode,
    .save = SaveMethod::Insert2,
    .numberingSeries = 13,
    .codeField = "tablecode",
    .size = {347, 296},
    .insertOrder = {"name", "namecode", "tablecode", "repairmeasure", "repairtypeid", "remark"},
    .setOrder = {"tablecode", "repairmeasure", "name", "repairtypeid", "remark"},
    .updateDuplicates = {"name", "tablecode"},
    .numberingField = "autonumber",
    .enterSkipsChecks = true,
    .publicDefaults = {{"DefaultRepairTypeId", "repairtypeid"}},
};

const EditorRegistrar troubleEditor({.editor = kTroubleEditor,
                                     .table = "aa_trouble",
                                     .key = "troubleid",
                                     .rightItem = "01008",
                                     .caption = "常见故障",
                                     .reachedFrom = "常见故障, 选择故障与措施"});

// The fuzzy search: the selected machine type, then the text in the code, name,
// initials, repair measure or machine type.
QString searchTroubles(const PagedList &, const QString &t, const TreeNode *node)
{
    QString cond = node ? QStringLiteral(" a.repairtypeid=") + QString::number(node->id) : QString();
    cond += (cond.isEmpty() ? QStringLiteral(" (") : QStringLiteral(" and (")) +
            likeAny({"a.name", "a.namecode", "a.tablecode", "b.name", "a.repairmeasure", "b.namecode"}, t) +
            QLatin1Char(')');
    return cond;
}

QVector<Column> troubleColumns(int typeWidth, int remarkWidth)
{
    return {{.field = "tablecode", .title = "编号", .width = 125},
            {.field = "name", .title = "名称", .width = 150},
            {.field = "repairmeasure", .title = "维修措施", .width = 180},
            {.field = "by_repairtype", .title = "机器类别", .width = typeWidth},
            {.field = "remark", .title = "备注", .width = remarkWidth}};
}

const PagedListRegistrar troubles(withMachineTypeTree({
    .formClass = "TForm_AA_Trouble",
    .caption = "常见故障",
    .query = 52,
    .table = "aa_trouble",
    .key = "troubleid",
    .rightItem = "01008",
    .columns = troubleColumns(100, 180),
    .markField = "",
    .refreshRelocates = false,
    .editor = kTroubleEditor,
    .child = false,
    .searchLabel = "模糊查询：",
    .likeEscape = true,
    .deleteAll = true,
    .searchCondition = searchTroubles,
}));

const PagedListRegistrar troubleChooser(withMachineTypeTree({
    .formClass = "TForm_AA_Trouble_Select1",
    .caption = "选择故障与措施",
    .query = 52,
    .table = "aa_trouble",
    .key = "troubleid",
    .rightItem = "01008",
    .columns =
        [] {
            QVector<Column> c = troubleColumns(90, 170);
            c.prepend({.field = "selectflag", .title = "选中", .width = 40, .display = Display::Check});
            return c;
        }(),
    .refreshRelocates = false,
    .editor = kTroubleEditor,
    .child = false,
    .searchLabel = "模糊查询：",
    .likeEscape = true,
    .pick = Pick::Multi,
    // The opener's machine type narrows the first load only; no node is selected.
    .opening =
        [](PagedList &list) {
            const qint64 type = list.property("FilterRepairTypeId").toLongLong();
            list.setCondition(type != 0 ? QStringLiteral(" a.repairtypeid=") + QString::number(type) : QString());
        },
    .searchCondition = searchTroubles,
    .reachedFrom = "派工与派工修改（选择检测故障、选择维修措施）、维修机器资料、维修单修改、维修登记（报称故障）",
}));

} // namespace
