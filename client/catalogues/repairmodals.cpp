// SPDX-License-Identifier: GPL-3.0-or-later
// 机器型号: the machine models, page by page, filtered by the tree of the machine types
// in use and by four search modes (remembered per operator as "机器型号"); their
// editor; the batch changes of brand and machine type of the marked rows; and the
// chooser 选择机器型号 that device, goods, asset and order forms open with their
// FilterRepairTypeId and FilterBrandId (0: none).
//
// Rules of this file:
// - the brand filter of the chooser is part of every condition it sends;
// - a batch change sends the marked rows' keys in one AA_Update1; when it is refused,
//   it visits every marked row (one AA_Update1 each); a row that succeeded loses its mark; with failures the result dialog shows them and nothing is
//   reloaded, else the list reloads and returns to the row that was current;
// - typed % and _ match themselves in every search.
#include "client/catalogues/catalogues.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/batch.h"
#include "client/frames/pagedlist.h"
#include "client/frames/recordeditor.h"
#include "client/session/appsrvdisp.h"

namespace {

using namespace vendrel::client;
using namespace vendrel::client::catalogues;
using namespace vendrel::client::frames;

const QString kChooseRowsFirst = QStringLiteral("请先选择您要更新的记录！");

const EditorDecl kModelEditor = {
    .formClass = "TForm_AA_RepairGoodsModal_Edit",
    .caption = "机器型号",
    .fields = {{.field = "name",
                .label = "型号：",
                .maxBytes = 100,
                .required = true,
                .unique = true,
                .emptyText = "型号不能为空！",
                .tooLongText = "型号太长，请重新输入！"},
               {.field = "namecode", .derivedFrom = "name"},
               {.field = "brandid",
                .label = "品牌：",
                .kind = FieldKind::Lookup,
                .lookupQuery = 4,
                .displayField = "by_brand"},
               {.field = "repairtypeid",
                .label = "类别：",
                .kind = FieldKind::Lookup,
                .lookupQuery = 48,
                .displayField = "by_repairtype"},
               {.field = "infoamount",
                .label = "信息费：",
                .kind = FieldKind::Number,
                .initial = "0",
                .zeroWhenInvalid = true,
                .repairBeforeSave = true,
                .enterSkips = true},
               {.field = "providerdays",
                .label = "保修期(天)：",
                .kind = FieldKind::Integer,
                .initial = "0",
                .zeroWhenInvalid = true,
                .repairBeforeSave = true},
               {.field = "useflag", .label = "停用标志", .kind = FieldKind::Check}},
    .afterInsert = AfterInsert::NewMode,
    .size = {347, 312},
    .insertOrder = {"name", "brandid", "repairtypeid", "namecode", "useflag", "providerdays", "infoamount"},
    .setOrder = {"name", "brandid", "repairtypeid", "useflag", "providerdays", "infoamount"},
    .enterSkipsChecks = true,
    .publicDefaults = {{"DefaultRepairTypeId", "repairtypeid"}},
};

const EditorRegistrar modelEditor({.editor = kModelEditor,
                                   .table = "aa_repairmodal",
                                   .key = "repairmodalid",
                                   .rightItem = "01007",
                                   .caption = "机器型号",
                                   .reachedFrom = "机器型号, 选择机器型号"});

// ---------------------------------------------------------------- batch changes

// What a batch change writes: the column, the dialog's kind and its texts.
struct BatchChange {
    QString column;
    int kind; // of TForm_AA_UpdateFlag2
    QString failed, raised, done;
};
const BatchChange kBrandChange{"brandid", 1, "更新品牌失败(", "更新品牌失败！(", "品牌更新成功！"};
const BatchChange kTypeChange{"repairtypeid", 2, "更新类别失败(", "更新类别失败！(", "类别更新成功！"};

// The id chosen in the attribute dialog; false when it was not confirmed.
bool askValue(PagedList &list, int kind, qint64 *id)
{
    FormFactory f = FormRegistry::find(QString(), QStringLiteral("TForm_AA_UpdateFlag2"));
    if (!f)
        return false;
    FormRequest r;
    r.formClass = QStringLiteral("TForm_AA_UpdateFlag2");
    r.args = {{QStringLiteral("UpdateKind"), kind}, {QStringLiteral("SelectedCount"), list.markedCount()}};
    std::unique_ptr<QWidget> w(f(r, &list));
    auto *dialog = qobject_cast<QDialog *>(w.get());
    if (!dialog)
        return false;
    RunDialog(dialog);
    *id = w->property("ChosenId").toLongLong();
    return w->property("Confirmed").toBool();
}

// The SET list of one row: " brandid=5", or " brandid=null" for the empty entry.
QString batchSet(const BatchChange &c, qint64 id)
{
    return QLatin1Char(' ') + c.column + QLatin1Char('=') + (id < 1 ? QStringLiteral("null") : QString::number(id));
}

void changeMarked(PagedList &list, const BatchChange &c)
{
    if (list.markedCount() == 0) {
        ShowMessage(&list, kChooseRowsFirst);
        return;
    }
    qint64 id = 0;
    if (!askValue(list, c.kind, &id))
        return;
    RowSet &rows = list.rows();
    const QString set = batchSet(c, id);
    auto name = [&rows](int row) { return rows.value(row, u"name").toString(); };
    BatchStep step;
    step.send = [&](int row) {
        const QString own = QStringLiteral("repairmodalid=") + rows.value(row, u"repairmodalid").toString();
        return callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in = requestOf({QStringLiteral("aa_repairmodal"), set, own, QStringLiteral(" repairmodalid<0"),
                                     own, QStringLiteral("0")});
            return d.AA_Update1(in, res);
        });
    };
    step.sendAll = [&](const QList<int> &marked) {
        QStringList keys;
        for (const int row : marked)
            keys << rows.value(row, u"repairmodalid").toString();
        return callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in = batchUpdateRequest(QStringLiteral("aa_repairmodal"), set, QStringLiteral(" repairmodalid<0"), keys);
            return d.AA_Update1(in, res);
        });
    };
    step.successLine = name;
    step.failureLine = [&](int row, const QString &) { return c.failed + name(row) + QLatin1Char(')'); };
    step.raisedLine = [&](int row) { return c.raised + name(row) + QLatin1Char(')'); };
    list.changeMarked(step, c.done);
}

Command batchCommand(const char *name, const char *caption, const BatchChange &c)
{
    return {.name = name, .caption = caption, .right = "0100704", .run = [&c](FrameWindow &f) {
                changeMarked(static_cast<PagedList &>(f), c);
            }};
}

// ---------------------------------------------------------------- the list

// A search mode over the name and the pinyin initials of one alias's table. A brand or
// machine type is searched among the models that name one ("c.brandid>0 and ..."):
// the same rows, and the database may then start from the few brands or types.
SearchMode searchMode(const char *caption, const QString &alias, const QString &key = QString())
{
    const QString names = like(alias + ".name", QStringLiteral("%1")) + QStringLiteral(" or ") +
                          like(alias + ".namecode", QStringLiteral("%1"));
    return {.caption = caption,
            .condition = key.isEmpty() ? QStringLiteral(" (") + names + QLatin1Char(')')
                                       : QStringLiteral(" (") + alias + QLatin1Char('.') + key +
                                             QStringLiteral(">0 and (") + names + QStringLiteral("))")};
}

const Column kMark = {
    .field = "selectflag", .title = "选中", .width = 40, .display = Display::Check, .sortable = false};

const PagedListRegistrar models(withMachineTypeTree({
    .formClass = "TForm_AA_RepairGoodsModal",
    .caption = "机器型号",
    .query = 49,
    .table = "aa_repairmodal",
    .key = "repairmodalid",
    .codeField = "name",
    .rightItem = "01007",
    .columns = {kMark,
                {.field = "name", .title = "型号", .width = 210},
                {.field = "by_brand", .title = "品牌", .width = 80},
                {.field = "by_repairtype", .title = "类别", .width = 80},
                {.field = "infoamount", .title = "信息费", .width = 60, .display = Display::Number},
                {.field = "providerdays", .title = "保修期", .width = 70},
                {.field = "useflag", .title = "停用标志", .width = 60, .display = Display::Check}},
    .redText = flagSet("useflag"),
    .searchModes = {searchMode("按型号查询", "a"),
                    searchMode("按品牌查询", "c", "brandid"),
                    searchMode("按类别查询", "b", "repairtypeid"),
                    {.caption = "显示全部"}},
    .minimumSize = {650, 500},
    .commands = {batchCommand("updateBrand", "更新品牌", kBrandChange),
                 batchCommand("updateType", "更新类别", kTypeChange)},
    .editor = kModelEditor,
    .child = false,
    .likeEscape = true,
}));

// ---------------------------------------------------------------- the chooser

qint64 filter(const PagedList &list, const char *name) { return list.property(name).toLongLong(); }

// " and a.brandid=…" of the caller's brand filter, in every condition.
QString brandPart(const PagedList &list)
{
    const qint64 brand = filter(list, "FilterBrandId");
    return brand != 0 ? QStringLiteral(" and a.brandid=") + QString::number(brand) : QString();
}

// The models in use of a machine type (none: of every type).
QString inUse(const TreeNode *node)
{
    return node ? QStringLiteral(" a.useflag=0 and a.repairtypeid=") + QString::number(node->id)
                : QStringLiteral(" a.useflag=0");
}

const PagedListRegistrar modelChooser(withMachineTypeTree({
    .formClass = "TForm_AA_RepairGoodsModal_Select1",
    .caption = "选择机器型号",
    .query = 49,
    .table = "aa_repairmodal",
    .key = "repairmodalid",
    .codeField = "name",
    .rightItem = "01007",
    .columns = {{.field = "name", .title = "型号", .width = 270},
                {.field = "by_brand", .title = "品牌", .width = 140},
                {.field = "by_repairtype", .title = "类别", .width = 140}},
    .redText = flagSet("useflag"),
    .markField = "",
    .refreshRelocates = false,
    .editor = kModelEditor,
    .child = false,
    .searchLabel = "模糊查询：",
    .likeEscape = true,
    .pick = Pick::Single,
    .opening =
        [](PagedList &list) {
            const qint64 type = filter(list, "FilterRepairTypeId");
            list.selectNode(type);
            list.setCondition((type != 0 ? QStringLiteral(" a.useflag=0 and a.repairtypeid=") + QString::number(type)
                                         : QStringLiteral("  a.useflag=0")) +
                              brandPart(list));
        },
    .nodeCondition = [](const PagedList &list, const TreeNode *node) { return inUse(node) + brandPart(list); },
    .searchCondition =
        [](const PagedList &list, const QString &t, const TreeNode *node) {
            return inUse(node) + QStringLiteral(" and (") +
                   likeAny({"a.name", "a.namecode", "b.name", "b.namecode", "c.name", "c.namecode"}, t) +
                   QLatin1Char(')') + brandPart(list);
        },
    .reachedFrom = "客户机器、产品、固定资产、维修与安装的登记、修改和机器资料",
}));

} // namespace
