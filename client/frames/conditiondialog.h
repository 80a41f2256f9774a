// SPDX-License-Identifier: GPL-3.0-or-later
// The 高级查询 dialogs of the bill lists: a grid of criteria, each a check box with its
// input, answered as one condition text in the property "ConditionText": the start
// (" a.saleid>0"), the header parts in order, then the row parts inside one exists over
// the bill's rows (x) and their goods (y). Empty after 取消(&C), Esc and the close box.
// A caller fixes a list through an argument (the item's position; the box is ticked and
// locked), as the quoting pickers fix the state and the kind.
//
// Rules: dates compare whole days (from the start of the first day to before the day
// after the last); a start after the end is refused ("开始日期不能大于结束日期！") and
// the dialog stays; a ticked box without an input, or a fixed list without a choice,
// adds nothing; typed % and _ match themselves. The row parts are joined by the
// declaration's word: "or" (a bill with a row meeting any of them) or "and" (one row
// meeting all of them).
//
//   const ConditionDialogRegistrar filter({.formClass = "TForm_PP_Purchase_GroupCondition",
//       .start = " a.purchaseid>0", .rowsTable = "pp_purchasedetail", .key = "purchaseid",
//       .criteria = {{"CheckBox1", "制单日期", Input::Dates, "1", Part::Header, "a.billdate"}, ...}});
#pragma once

#include "client/frames/formdecl.h"
#include "client/frames/framecore.h"

#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class QBoxLayout;
class QGridLayout;

namespace vendrel::client::frames {

class PagedList;

inline const QString kBadDateRange = QStringLiteral("开始日期不能大于结束日期！");

struct ConditionCriterion {
    enum class Input { Dates, Text, List, Fixed, Flag };
    enum class Part { Header, Row };
    const char *checkBox;
    const char *caption;
    Input input;
    // The edit or list (a Text input on a control named Box… is an editable list); for
    // dates the number of the first of the two pickers (DateTimePicker1 and 2).
    const char *control;
    Part part;
    // %1 the input; dates: the column compared; a row part without its joining word.
    const char *fragment;
};

// A list filled from a numbered query: its rows' name, the number behind each its id.
struct ConditionList {
    const char *control;
    int query;
    const char *condition;
    const char *id;
};

// A criterion every bill filter has, by its check box: CheckBox1 制单日期, CheckBox2
// 审核日期, CheckBox3 单据编号, CheckBox4 单据状态 (BoxBillState), CheckBox6 单据类别
// (BoxBillType), CheckBox5 仓库名称, CheckBox12 产品编号, CheckBox13 产品名称, CheckBox9
// 规格型号 (the four on the rows), CheckBox16 制单人, CheckBox23 审核人, CheckBox11 业务部门,
// CheckBox8 单据备注.
ConditionCriterion billCriterion(const char *checkBox);

// The lists every bill filter has: 仓库名称 (BoxStore), 制单人 (BoxOP), 审核人 (BoxEMP),
// 业务部门 (BoxDepartment) and 业务员 (BoxSalesman).
QVector<ConditionList> billConditionLists();

// A list of fixed items, the number behind each its value. With an argument, the items
// are those that the argument's value names, put in when the dialog first shows (the
// states a desk offers).
struct ConditionChoices {
    const char *control;
    QVector<Choice> items;
    const char *argument = nullptr;
    std::function<QVector<Choice>(int value)> itemsFor = {};
};

// An opening argument that, set to 1, unticks and hides check boxes: criteria that do
// not apply where the dialog was opened.
struct ConditionHide {
    const char *argument;
    QVector<const char *> checkBoxes;
};

// An opening argument that ticks and locks a check box with its list on that position.
struct ConditionFix {
    const char *argument; // "FixedBillState"
    const char *checkBox;
    const char *list;
};

struct ConditionDialogDecl {
    QString formClass;
    QString caption = QStringLiteral("高级查询");
    QString start;     // " a.saleid>0"
    QString rowsTable; // "ss_saledetail"
    QString key;       // the bill's key in both tables ("saleid")
    QString rowJoin = QStringLiteral("or");
    QVector<ConditionCriterion> criteria; // in the order their parts are appended
    QVector<ConditionList> lists;
    QVector<ConditionChoices> choices;
    QVector<ConditionFix> fixes;
    QVector<ConditionHide> hides;
    QVariantMap args; // the arguments it opens with from the form catalogue (the walker)
    QString reachedFrom;
};

struct ConditionDialogRegistrar {
    explicit ConditionDialogRegistrar(ConditionDialogDecl decl);
};

// The dialog of a declaration (which outlives it), for a form that keeps a class of its
// own: a caller that builds it directly, fixes a list by position or reads the condition
// without pressing 确定(&O).
class ConditionDialog : public FrameWindow {
public:
    ConditionDialog(const ConditionDialogDecl &d, QWidget *owner);
    // The condition of the criteria as they stand; empty while a date range runs backwards.
    QString buildCondition() const;
    // After 确定(&O) the built condition; empty after 取消(&C), Esc and the close box.
    QString conditionText() const { return property("ConditionText").toString(); }
    // Ticks and locks the check box and its list on the item at that position.
    void fixList(const char *checkBox, const char *list, int position);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void addInput(const ConditionCriterion &c, QGridLayout *grid, int row, int column);
    QString typedText(const ConditionCriterion &c) const;
    std::optional<QString> partOf(const ConditionCriterion &c) const;
    std::optional<QString> condition() const;
    void confirm();

    const ConditionDialogDecl &m_d;
    bool m_shown = false;
};

// 高级查询 (SpeedButton4) on a list's top bar: the dialog of that class with the
// arguments; its condition, with the suffix, replaces the list's whole condition and
// the first page is read; cancelled, the list stays as it is.
void addAdvancedSearch(PagedList &list, QBoxLayout *bar, const QString &dialogClass, const QVariantMap &args = {},
                       std::function<QString(PagedList &list)> suffix = {});

} // namespace vendrel::client::frames
