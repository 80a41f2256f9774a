// SPDX-License-Identifier: GPL-3.0-or-later
// 高级查询 of the sale bills (TForm_SS_Sale_GroupCondition): 23 criteria on sale bills,
// answered as one condition over query 59 (a the bill, d the customer, k the shop) in the
// property "ConditionText": " a.saleid>0", the header parts joined by and, then the row
// parts joined by or inside one exists over the bill's rows (x) and their goods (y).
// A caller fixes boxes through its arguments FixedBillState and FixedBillType (the
// item's position; the box is ticked and locked). The dialog's rules are the frame's
// (client/frames/conditiondialog.h).
#include "client/frames/conditiondialog.h"

namespace vendrel::client::sales {

namespace {

using Input = frames::ConditionCriterion::Input;
using Part = frames::ConditionCriterion::Part;

const frames::ConditionDialogRegistrar registration({
    .formClass = "TForm_SS_Sale_GroupCondition",
    .start = " a.saleid>0",
    .rowsTable = "ss_saledetail",
    .key = "saleid",
    .criteria =
        {
            frames::billCriterion("CheckBox1"),
            frames::billCriterion("CheckBox2"),
            frames::billCriterion("CheckBox3"),
            frames::billCriterion("CheckBox4"),
            {"CheckBox15", "单据属性", Input::Fixed, "BoxTypeflag", Part::Header, " and (a.typeflag=%1)"},
            frames::billCriterion("CheckBox6"),
            {"CheckBox17", "销售类型", Input::Fixed, "BoxSaleType", Part::Header, " and (a.saletype=%1)"},
            {"CheckBox7", "客户名称", Input::Text, "Edit1", Part::Header,
             " and (d.name like '%%1%' escape '\\' or d.namecode like '%%1%' escape '\\')"},
            {"CheckBox18", "联系人", Input::Text, "Edit4", Part::Header, " and (a.linkman like '%%1%' escape '\\')"},
            {"CheckBox19", "联系电话", Input::Text, "Edit5", Part::Header, " and (a.phone like '%%1%' escape '\\')"},
            frames::billCriterion("CheckBox5"),
            frames::billCriterion("CheckBox12"),
            frames::billCriterion("CheckBox13"),
            frames::billCriterion("CheckBox9"),
            frames::billCriterion("CheckBox16"),
            frames::billCriterion("CheckBox23"),
            {"CheckBox24", "购买商场", Input::Text, "BoxShop", Part::Header,
             " and (k.name like '%%1%' escape '\\' or k.namecode like '%%1%' escape '\\')"},
            frames::billCriterion("CheckBox11"),
            {"CheckBox14", "业务员", Input::List, "BoxSalesman", Part::Header,
             " and (a.salesmanid=%1 or exists(select 1 from ss_saledetail x where a.saleid=x.saleid and "
             "x.salesmanid=%1))"},
            frames::billCriterion("CheckBox8"),
            {"CheckBox10", "需送货", Input::Flag, "", Part::Row, " x.deliver=1"},
            {"CheckBox20", "需安装", Input::Flag, "", Part::Row, " x.install=1"},
            {"CheckBox21", "赠品", Input::Flag, "", Part::Row, " x.qift=1"},
        },
    .lists = frames::billConditionLists() +
             QVector<frames::ConditionList>{
                 {"BoxShop", 44, " a.useflag=0 and a.shop=1 and a.companyid>1", "companyid"}},
    .choices =
        {
            {"BoxBillState", {{"待审核", 0}, {"已审核", 1}}},
            {"BoxTypeflag", {{"零售", 0}, {"批发", 1}}},
            {"BoxBillType", {{"销售出库", 0}, {"销售退货", 1}}},
            {"BoxSaleType", {{"普通销售", 0}, {"家电下乡", 1}, {"以旧换新", 2}, {"节能补贴", 5}}},
        },
    .fixes = {{"FixedBillState", "CheckBox4", "BoxBillState"}, {"FixedBillType", "CheckBox6", "BoxBillType"}},
    .reachedFrom = "TForm_SS_Sale_Select1, TForm_SS_Sale_Select3",
});

} // namespace

} // namespace vendrel::client::sales
