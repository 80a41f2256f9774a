// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/goods/goodsbatch.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/batch.h"
#include "client/frames/categorytree.h"
#include "client/frames/pagedlist.h"
#include "client/print/printreport.h"
#include "client/session/appsrvdisp.h"
#include "platform/widgets/busycursor.h"

#include <QDateTime>
#include <functional>

namespace vendrel::client::goods {

namespace {

using frames::FrameWindow;
using frames::PagedList;

const QString kChooseRows = QStringLiteral("请先选择您要更新的记录！");
constexpr int kLabelReport = 801;

// Who picks the value a batch writes.
enum class Chooser { ClassTree, Attribute, Brand, Formula };

// One batch change of the ticked goods: its chooser and texts.
struct BatchChange {
    const char *name;
    const char *caption;
    const char *right;
    Chooser chooser;
    const char *column; // written with the chosen id; empty: the formula is the SET list
    const char *failed;
    const char *raised;
    const char *raisedLater; // the exception prefix of every line after the first
    const char *done;
};

// In the order of the list's menu.
const BatchChange kChanges[] = {
    {"adjustPrices", "批量调价", "2200307", Chooser::Formula, "", "批量调价失败(", "批量调价失败！(", "批量调价败！(",
     "批量调价成功！"},
    {"updateAttribute", "更新产品属性", "2200204", Chooser::Attribute, "goodsflag", "更新属性失败(", "更新属性失败！(",
     "更新属性失败！(", "产品属性更新成功！"},
    {"updateClass", "更新产品类别", "2200204", Chooser::ClassTree, "goodstypeid", "更新类别失败(", "更新类别失败！(",
     "更新类别失败！(", "产品类别更新成功！"},
    {"updateBrand", "更新产品品牌", "2200204", Chooser::Brand, "brandid", "更新品牌失败(", "更新品牌失败！(",
     "更新品牌失败！(", "产品品牌更新成功！"},
};

PagedList &listOf(FrameWindow &form) { return static_cast<PagedList &>(form); }

// The SET list of one row: the chosen value (null for a class or brand below 1) and
// the stamps, which the server replaces by its own.
QString changeSet(const BatchChange &c, qint64 id)
{
    const QString column = QString::fromLatin1(c.column);
    const bool nullable = column != QLatin1String("goodsflag");
    const QString value = nullable && id < 1 ? QStringLiteral("null") : QString::number(id);
    return QLatin1Char(' ') + column + QLatin1Char('=') + value + QStringLiteral(",updatetime='") + workstationStamp() +
           QStringLiteral("',updateopid=") + QString::number(clientContext().currentStaffId());
}

// The class picked in the goods class tree; false when it was not confirmed.
bool pickClass(FrameWindow &form, qint64 *id)
{
    const frames::TreeKindInfo *kind = frames::treeKindInfo(28);
    if (!kind)
        return false;
    frames::TreeKindInfo k = *kind;
    k.caption = QStringLiteral("产品分类");
    frames::CategoryTreeForm tree(k, true, &form);
    tree.setShowStartUpdate(true);
    RunDialog(&tree);
    *id = tree.pickedId();
    return tree.confirmed();
}

// The attribute (kind 0) or goods brand (kind 3) picked in the attribute dialog.
bool pickFlag(FrameWindow &form, int kind, int ticked, qint64 *id)
{
    const std::unique_ptr<QWidget> d =
        frames::runRegisteredForm(&form, QStringLiteral("TForm_AA_UpdateFlag2"),
                                  {{QStringLiteral("UpdateKind"), kind}, {QStringLiteral("SelectedCount"), ticked}},
                                  QString::fromUtf8(kind == 0 ? "更新产品属性" : "更新产品品牌"));
    if (!d)
        return false;
    *id = d->property("ChosenId").toLongLong();
    return d->property("Confirmed").toBool();
}

// The formula built in the formula dialog; empty when it was cancelled.
QString askFormula(FrameWindow &form)
{
    const std::unique_ptr<QWidget> d =
        frames::runRegisteredForm(&form, QStringLiteral("TForm_AA_GoodsFormula"), {}, QStringLiteral("批量调价"));
    return d ? d->property("FormulaText").toString() : QString();
}

// Asks for what the batch writes; the SET list of a row is made when the row is sent,
// with its own stamps. False when the action ends here.
bool askSet(FrameWindow &form, const BatchChange &c, std::function<QString()> *set)
{
    PagedList &list = listOf(form);
    if (c.chooser == Chooser::Formula) {
        // The formula dialog comes first; a cancelled one ends the action silently.
        const QString formula = askFormula(form);
        if (formula.isEmpty())
            return false;
        if (list.markedCount() == 0) {
            ShowMessage(&form, kChooseRows);
            return false;
        }
        *set = [formula] { return formula; };
        return true;
    }
    if (list.markedCount() == 0) {
        ShowMessage(&form, kChooseRows);
        return false;
    }
    qint64 id = 0;
    const bool picked = c.chooser == Chooser::ClassTree
                            ? pickClass(form, &id)
                            : pickFlag(form, c.chooser == Chooser::Attribute ? 0 : 3, list.markedCount(), &id);
    if (!picked)
        return false;
    *set = [&c, id] { return changeSet(c, id); };
    return true;
}

void runChange(FrameWindow &form, const BatchChange &c)
{
    std::function<QString()> setList;
    if (!askSet(form, c, &setList))
        return;
    PagedList &list = listOf(form);
    RowSet &rows = list.rows();
    const auto code = [&rows](int row) { return rows.value(row, u"tablecode").toString(); };
    int raisedLines = 0;
    frames::BatchStep step;
    step.send = [&](int row) {
        const QString set = setList();
        const QString own = QStringLiteral("goodsid=") + rows.value(row, u"goodsid").toString();
        return frames::callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in = requestOf({QStringLiteral("aa_goods"), set, own, QStringLiteral(" goodsid<0"), own,
                                     QStringLiteral("0"), QString()});
            return d.AA_Update1(in, res);
        });
    };
    step.sendAll = [&](const QList<int> &marked) {
        QStringList keys;
        for (const int row : marked)
            keys << QString::number(rows.value(row, u"goodsid").toLongLong());
        return frames::callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in = frames::batchUpdateRequest(QStringLiteral("aa_goods"), setList(), QStringLiteral(" goodsid<0"), keys);
            return d.AA_Update1(in, res);
        });
    };
    step.successLine = code;
    step.failureLine = [&](int row, const QString &) {
        return QString::fromUtf8(c.failed) + code(row) + QLatin1Char(')');
    };
    step.raisedLine = [&](int row) {
        return QString::fromUtf8(raisedLines++ == 0 ? c.raised : c.raisedLater) + code(row) + QLatin1Char(')');
    };
    list.changeMarked(step, QString::fromUtf8(c.done));
}

void updateFlags(FrameWindow &form)
{
    listOf(form).runOnMarked(QStringLiteral("TForm_AA_UpdateFlag"), {{QStringLiteral("FlagKind"), 2}},
                             QStringLiteral("更新产品标志"), kChooseRows);
}

// A server initialisation of AA_InitData after its question.
struct Initialisation {
    const char *name;
    const char *caption;
    const char *question;
    int kind;
    const char *failed;
    const char *done;
};

const Initialisation kInitialisations[] = {
    {"initStores", "初始化分仓库", "是否确定初始化分仓库？", 2, "初始化失败！", "初始化成功！"},
    {"initModels", "将产品属性为整机的规格型号添加到机器型号中", "是否确定将产品属性为整机的规格型号添加到机器型号中？",
     4, "添加失败！", "添加成功！"},
};

void initialise(FrameWindow &form, const Initialisation &i)
{
    if (!AskYesNo(&form, QString::fromUtf8(i.question)))
        return;
    frames::WriteAnswer a;
    {
        // The task runs over every goods (and store) of the set: the window waits for it
        // under the wait cursor.
        const vendrel::widgets::BusyCursor busy;
        a = frames::callServer([&](AppSrvDisp &d, QVariant &) { return d.AA_InitData(i.kind); });
    }
    // One whose answer never came may have run: told so, not as failed.
    ShowMessage(&form, a.ok           ? QString::fromUtf8(i.done)
                       : a.unanswered ? lostAnswerText()
                                      : QString::fromUtf8(i.failed));
}

} // namespace

QVector<frames::Command> goodsBatchCommands()
{
    QVector<frames::Command> list;
    for (const Initialisation &i : kInitialisations)
        list.push_back({.name = QString::fromLatin1(i.name),
                        .caption = QString::fromUtf8(i.caption),
                        .right = QStringLiteral("2200204"),
                        .run = [&i](FrameWindow &form) { initialise(form, i); }});
    list.push_back({.name = QStringLiteral("printLabel"),
                    .caption = QStringLiteral("打印当前标签"),
                    .right = QStringLiteral("2200206"),
                    .run = [](FrameWindow &form) {
                        PrintReport(
                            0, 0, QStringLiteral(" a.goodsid=") + listOf(form).rows().fieldValue(u"goodsid").toString(),
                            kLabelReport, &form);
                    }});
    list.push_back(
        {.name = QStringLiteral("printAllLabels"),
         .caption = QStringLiteral("打印当前全部标签"),
         .right = QStringLiteral("2200206"),
         .run = [](FrameWindow &form) { PrintReport(0, 0, listOf(form).listCondition(), kLabelReport, &form); }});
    for (const BatchChange &c : kChanges)
        list.push_back({.name = QString::fromLatin1(c.name),
                        .caption = QString::fromUtf8(c.caption),
                        .right = QString::fromLatin1(c.right),
                        .run = [&c](FrameWindow &form) { runChange(form, c); }});
    list.push_back({.name = QStringLiteral("updateFlags"),
                    .caption = QStringLiteral("更新产品标志"),
                    .right = QStringLiteral("2200204"),
                    .run = updateFlags});
    return list;
}

} // namespace vendrel::client::goods
