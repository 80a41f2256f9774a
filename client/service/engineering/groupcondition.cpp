// SPDX-License-Identifier: GPL-3.0-or-later
// 高级查询 of the engineering lists (TForm_EP_Engineering_GroupCondition): criteria on
// engineering orders answered as one condition of the order list (query 193) that begins
// with " a.engineeringid>0"; the caller appends its own state part. Arguments DeskKind
// (0 confirm desk, 1 construction, 2 audit, any other the query desk: which states the
// state box offers) and HideGoodsFlags (1: no 需送货, 需安装, 赠品). The goods criteria make
// one exists clause joined by or: an order matches when one of its goods rows meets one of
// them. Dates compare whole days; a typed % or _ matches itself.
#include "client/frames/conditiondialog.h"

namespace vendrel::client::engineering {

namespace {

using frames::ConditionCriterion;
using Input = ConditionCriterion::Input;
using Part = ConditionCriterion::Part;

// The states a desk kind offers, with the bill state each stands for.
QVector<frames::Choice> statesOf(int deskKind)
{
    switch (deskKind) {
    case 0: return {{QStringLiteral("待确认"), 0}, {QStringLiteral("已确认"), 1}};
    case 1: return {{QStringLiteral("待施工"), 2}};
    case 2: return {{QStringLiteral("待审核"), 3}};
    default:
        return {{QStringLiteral("待确认"), 0}, {QStringLiteral("已确认"), 1}, {QStringLiteral("待施工"), 2},
                {QStringLiteral("待审核"), 3}, {QStringLiteral("已结束"), 4}, {QStringLiteral("取消"), 20}};
    }
}

const frames::ConditionDialogRegistrar registration({
    .formClass = QStringLiteral("TForm_EP_Engineering_GroupCondition"),
    .start = QStringLiteral(" a.engineeringid>0"),
    .rowsTable = QStringLiteral("ep_engineeringdetail"),
    .key = QStringLiteral("engineeringid"),
    .criteria =
        {
            frames::billCriterion("CheckBox1"),
            frames::billCriterion("CheckBox2"),
            frames::billCriterion("CheckBox3"),
            frames::billCriterion("CheckBox4"),
            {"CheckBox7", "客户名称", Input::Text, "Edit1", Part::Header,
             " and (d.name like '%%1%' escape '\\' or d.namecode like '%%1%' escape '\\')"},
            {"CheckBox18", "联系人", Input::Text, "Edit4", Part::Header, " and (a.linkman like '%%1%' escape '\\')"},
            {"CheckBox19", "联系电话", Input::Text, "Edit5", Part::Header, " and (a.phone like '%%1%' escape '\\')"},
            frames::billCriterion("CheckBox16"),
            frames::billCriterion("CheckBox23"),
            frames::billCriterion("CheckBox11"),
            // Engineering orders have no sale rows: the salesman is the order's.
            {"CheckBox14", "业务员", Input::List, "BoxSalesman", Part::Header, " and (a.salesmanid=%1)"},
            frames::billCriterion("CheckBox8"),
            frames::billCriterion("CheckBox5"),
            frames::billCriterion("CheckBox12"),
            frames::billCriterion("CheckBox13"),
            frames::billCriterion("CheckBox9"),
            {"CheckBox10", "需送货", Input::Flag, "", Part::Row, " x.deliver=1"},
            {"CheckBox20", "需安装", Input::Flag, "", Part::Row, " x.install=1"},
            {"CheckBox21", "赠品", Input::Flag, "", Part::Row, " x.qift=1"},
        },
    .lists = frames::billConditionLists(),
    .choices = {{"BoxBillState", {}, "DeskKind", statesOf}},
    .hides = {{"HideGoodsFlags", {"CheckBox10", "CheckBox20", "CheckBox21"}}},
    .args = {{QStringLiteral("DeskKind"), 0}, {QStringLiteral("HideGoodsFlags"), 0}},
    .reachedFrom = QStringLiteral("the engineering desks and TForm_EP_Control_Finish (高级查询)"),
});

} // namespace

} // namespace vendrel::client::engineering
