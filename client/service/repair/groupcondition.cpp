// SPDX-License-Identifier: GPL-3.0-or-later
// 高级查询 of the repair, installation and delivery lists: a declaration of the condition
// dialog per order kind (its criteria, lists and fixed lists), in the order the parts are
// appended; the goods criteria of the delivery orders hold together for one goods row.
#include "client/service/repair/groupcondition.h"

#include <iterator>

namespace vendrel::client::repair {

namespace {

using frames::ConditionCriterion;
using frames::ConditionList;
using Input = ConditionCriterion::Input;
using Part = ConditionCriterion::Part;

// Turns tables of criteria, lists and choices into a dialog declaration for each of three order
// kinds, and registers a dialog class under each form class name. The constructor of
// GroupCondition settles the ConditionKind, and declOf(kind) hands the base class ConditionDialog
// the matching declaration, built once and shared. The tables hang together by control names: a
// criterion names the box its value comes from, and a list or a set of choices fills the box of
// that name. The class adds no state of its own, and fixing a state or type after construction
// goes by the same names.
const QString kCaption = QStringLiteral("高级查询");

// The criteria in the order their fragments are appended.
const ConditionCriterion kRepairCriteria[] = {
    frames::billCriterion("CheckBox1"),
    {"CheckBox20", "预约日期", Input::Dates, "5", Part::Header, "a.ordertime"},
    {"CheckBox21", "完工日期", Input::Dates, "7", Part::Header, "a.enddate"},
    frames::billCriterion("CheckBox2"),
    {"CheckBox27", "安装日期", Input::Dates, "9", Part::Header, "a.installdate"},
    {"CheckBox28", "保外结算", Input::Dates, "11", Part::Header, "a.chargedate"},
    {"CheckBox29", "保内结算", Input::Dates, "13", Part::Header, "a.providerchargedate"},
    {"CheckBox30", "信息费结算", Input::Dates, "15", Part::Header, "a.providerinfochargedate"},
    frames::billCriterion("CheckBox3"),
    frames::billCriterion("CheckBox4"),
    {"CheckBox6", "维修类别", Input::Fixed, "BoxBillType", Part::Header, " and (a.billtype=%1)"},
    {"CheckBox7", "客户名称", Input::Text, "Edit1", Part::Header,
     " and (b.name like '%%1%' escape '\\' or b.namecode like '%%1%' escape '\\')"},
    {"CheckBox18", "联系人", Input::Text, "Edit4", Part::Header, " and (a.linkman like '%%1%' escape '\\')"},
    {"CheckBox19", "联系电话", Input::Text, "Edit5", Part::Header, " and (a.phone like '%%1%' escape '\\')"},
    {"CheckBox15", "购买商场", Input::Text, "Edit9", Part::Header,
     " and (c.name like '%%1%' escape '\\' or c.namecode like '%%1%' escape '\\')"},
    {"CheckBox17", "厂商名称", Input::Text, "Edit10", Part::Header,
     " and (d.name like '%%1%' escape '\\' or d.namecode like '%%1%' escape '\\')"},
    {"CheckBox5", "维修方式", Input::List, "BoxRepairmode", Part::Header, " and (a.repairmodeid=%1)"},
    {"CheckBox12", "机器品牌", Input::Text, "Edit7", Part::Header,
     " and (i.name like '%%1%' escape '\\' or i.namecode like '%%1%' escape '\\')"},
    {"CheckBox13", "机器类别", Input::Text, "Edit8", Part::Header,
     " and (j.name like '%%1%' escape '\\' or j.namecode like '%%1%' escape '\\')"},
    {"CheckBox9", "机器型号", Input::Text, "Edit3", Part::Header,
     " and (k.name like '%%1%' escape '\\' or k.namecode like '%%1%' escape '\\')"},
    frames::billCriterion("CheckBox16"),
    frames::billCriterion("CheckBox23"),
    frames::billCriterion("CheckBox11"),
    {"CheckBox14", "业务员", Input::List, "BoxSalesman", Part::Header, " and (a.salesmanid=%1)"},
    {"CheckBox10", "质检员", Input::List, "BoxQC", Part::Header, " and (a.qcid=%1)"},
    // The orders of the technician's work orders, read once rather than tested per order.
    {"CheckBox22", "技术员", Input::List, "BoxTechnician", Part::Header,
     " and a.repairid in (select x.referbillid from aa_workdetail x left join aa_worktechnician y on "
     "x.workdetailid=y.workdetailid where x.billstate<20 and x.billtype=1 and y.technicianid=%1)"},
    {"CheckBox25", "报称故障", Input::Text, "Edit12", Part::Header, " and (a.trouble like '%%1%' escape '\\')"},
    {"CheckBox24", "取消原因", Input::Text, "Edit11", Part::Header,
     " and (l.name like '%%1%' escape '\\' or l.namecode like '%%1%' escape '\\')"},
    frames::billCriterion("CheckBox8"),
    {"CheckBox26", "返修标志", Input::Flag, "", Part::Header, " and (a.repeatrepair=1)"},
    {"CheckBox31", "强制结算标志", Input::Flag, "", Part::Header, " and (a.strongcharge=1)"},
};

// The installation orders' criteria. The installation and settlement dates hold a time
// of day: the whole "to" day counts, as it does for the four dates before them.
const ConditionCriterion kInstallCriteria[] = {
    frames::billCriterion("CheckBox1"),
    {"CheckBox20", "预约日期", Input::Dates, "5", Part::Header, "a.ordertime"},
    {"CheckBox21", "完工日期", Input::Dates, "7", Part::Header, "a.enddate"},
    frames::billCriterion("CheckBox2"),
    {"CheckBox26", "安装日期", Input::Dates, "9", Part::Header, "a.installdate"},
    {"CheckBox28", "保外结算", Input::Dates, "11", Part::Header, "a.chargedate"},
    {"CheckBox29", "保内结算", Input::Dates, "13", Part::Header, "a.providerchargedate"},
    {"CheckBox30", "信息费结算", Input::Dates, "15", Part::Header, "a.providerinfochargedate"},
    frames::billCriterion("CheckBox3"),
    frames::billCriterion("CheckBox4"),
    {"CheckBox6", "安装类别", Input::Fixed, "BoxBillType", Part::Header, " and (a.billtype=%1)"},
    {"CheckBox7", "客户名称", Input::Text, "Edit1", Part::Header,
     " and (b.name like '%%1%' escape '\\' or b.namecode like '%%1%' escape '\\')"},
    {"CheckBox18", "联系人", Input::Text, "Edit4", Part::Header, " and (a.linkman like '%%1%' escape '\\')"},
    {"CheckBox19", "联系电话", Input::Text, "Edit5", Part::Header, " and (a.phone like '%%1%' escape '\\')"},
    {"CheckBox15", "购买商场", Input::Text, "Edit9", Part::Header,
     " and (c.name like '%%1%' escape '\\' or c.namecode like '%%1%' escape '\\')"},
    {"CheckBox17", "厂商名称", Input::Text, "Edit10", Part::Header,
     " and (d.name like '%%1%' escape '\\' or d.namecode like '%%1%' escape '\\')"},
    {"CheckBox5", "安装方式", Input::List, "BoxInstallmode", Part::Header, " and (a.installmodeid=%1)"},
    {"CheckBox12", "机器品牌", Input::Text, "Edit7", Part::Header,
     " and (i.name like '%%1%' escape '\\' or i.namecode like '%%1%' escape '\\')"},
    {"CheckBox13", "机器类别", Input::Text, "Edit8", Part::Header,
     " and (j.name like '%%1%' escape '\\' or j.namecode like '%%1%' escape '\\')"},
    {"CheckBox9", "机器型号", Input::Text, "Edit3", Part::Header,
     " and (k.name like '%%1%' escape '\\' or k.namecode like '%%1%' escape '\\')"},
    frames::billCriterion("CheckBox16"),
    frames::billCriterion("CheckBox23"),
    frames::billCriterion("CheckBox11"),
    {"CheckBox14", "业务员", Input::List, "BoxSalesman", Part::Header, " and (a.salesmanid=%1)"},
    {"CheckBox22", "技术员", Input::List, "BoxTechnician", Part::Header,
     " and a.installid in (select x.referbillid from aa_workdetail x left join aa_worktechnician y on "
     "x.workdetailid=y.workdetailid where x.billstate<20 and x.billtype=0 and y.technicianid=%1)"},
    {"CheckBox24", "取消原因", Input::Text, "Edit11", Part::Header,
     " and (l.name like '%%1%' escape '\\' or l.namecode like '%%1%' escape '\\')"},
    frames::billCriterion("CheckBox8"),
    {"CheckBox10", "销售单号", Input::Text, "Edit12", Part::Header,
     " and (a.referbilltype=1 and exists(select 1 from ss_sale aa left join ss_saledetail bb on aa.saleid=bb.saleid "
     "where aa.billcode like '%%1%' escape '\\' and bb.saledetailid=a.referbillid))"},
    {"CheckBox25", "配送单号", Input::Text, "Edit13", Part::Header,
     " and (a.referbilltype=4 and exists(select 1 from ex_express aa left join ex_expressdetail bb on "
     "aa.expressid=bb.expressid where aa.billcode like '%%1%' escape '\\' and bb.expressdetailid=a.referbillid))"},
};

// The delivery orders' criteria. Every date range takes the whole "to" day; the goods
// criteria hold together for one goods row of the order (the goods group).
const ConditionCriterion kDeliveryCriteria[] = {
    frames::billCriterion("CheckBox1"),
    {"CheckBox20", "预约日期", Input::Dates, "5", Part::Header, "a.ordertime"},
    {"CheckBox21", "签收日期", Input::Dates, "7", Part::Header, "a.signtime"},
    frames::billCriterion("CheckBox2"),
    frames::billCriterion("CheckBox3"),
    frames::billCriterion("CheckBox4"),
    frames::billCriterion("CheckBox6"),
    {"CheckBox7", "客户名称", Input::Text, "Edit1", Part::Header,
     " and (c.name like '%%1%' escape '\\' or c.namecode like '%%1%' escape '\\')"},
    {"CheckBox18", "联系人", Input::Text, "Edit4", Part::Header, " and (a.linkman like '%%1%' escape '\\')"},
    {"CheckBox19", "联系电话", Input::Text, "Edit5", Part::Header, " and (a.phone like '%%1%' escape '\\')"},
    {"CheckBox15", "购买商场", Input::Text, "Edit9", Part::Header,
     " and (d.name like '%%1%' escape '\\' or d.namecode like '%%1%' escape '\\')"},
    {"CheckBox17", "物流公司", Input::Text, "Edit10", Part::Header,
     " and (e.name like '%%1%' escape '\\' or e.namecode like '%%1%' escape '\\')"},
    frames::billCriterion("CheckBox5"),
    frames::billCriterion("CheckBox12"),
    frames::billCriterion("CheckBox13"),
    frames::billCriterion("CheckBox9"),
    {"CheckBox10", "需出入库", Input::Flag, "", Part::Row, " x.outinflag=1"},
    frames::billCriterion("CheckBox16"),
    frames::billCriterion("CheckBox23"),
    frames::billCriterion("CheckBox11"),
    {"CheckBox14", "业务员", Input::List, "BoxSalesman", Part::Header, " and (a.salesmanid=%1)"},
    {"CheckBox22", "签收员", Input::List, "BoxSign", Part::Header, " and (a.signmanid=%1)"},
    {"CheckBox24", "取消原因", Input::Text, "Edit11", Part::Header,
     " and (k.name like '%%1%' escape '\\' or k.namecode like '%%1%' escape '\\')"},
    frames::billCriterion("CheckBox8"),
};

// The lists filled from queries, in the order they are filled.
const ConditionList kRepairLists[] = {
    {"BoxRepairmode", 69, "", "repairmodeid"},
    {"BoxOP", 35, " a.useflag=0 and a.loginflag=1", "staffid"},
    {"BoxEMP", 35, " a.useflag=0 and a.loginflag=1", "staffid"},
    {"BoxDepartment", 25, "", "departmentid"},
    {"BoxSalesman", 35, " a.useflag=0 and a.salesman=1", "staffid"},
    {"BoxTechnician", 35, " a.useflag=0 and a.technician=1", "staffid"},
    {"BoxQC", 35, " a.useflag=0 and a.qc=1", "staffid"},
};
// Installation orders have no criterion on a.qcid, so the BoxQC list of the repair orders has no
// counterpart here. The box names must equal those in the criteria: BoxInstallmode feeds
// CheckBox5, BoxSalesman feeds CheckBox14 and BoxTechnician feeds CheckBox22.
const ConditionList kInstallLists[] = {
    {"BoxInstallmode", 17, "", "installmodeid"},
    {"BoxOP", 35, " a.useflag=0 and a.loginflag=1", "staffid"},
    {"BoxEMP", 35, " a.useflag=0 and a.loginflag=1", "staffid"},
    {"BoxDepartment", 25, "", "departmentid"},
    {"BoxSalesman", 35, " a.useflag=0 and a.salesman=1", "staffid"},
    {"BoxTechnician", 35, " a.useflag=0 and a.technician=1", "staffid"},
};

// The bill filters' lists and the sign-off men.
QVector<ConditionList> deliveryLists()
{
    // BoxSign is the box of the criterion CheckBox22, which tests a.signmanid. It goes behind the
    // shared lists and is therefore filled last.
    return frames::billConditionLists() << ConditionList{"BoxSign", 35, " a.useflag=0 and a.sign=1", "staffid"};
}

// The number is the stored state, not the place in the list. The two agree from 0 to 4, but 取消
// stands at position 5 and has the value 20. The audit desk's filter a.billstate=3 is the entry
// 审核.
const frames::Choice kRepairStates[] = {{QStringLiteral("调度"), 0}, {QStringLiteral("质检"), 1},
                                        {QStringLiteral("结算"), 2}, {QStringLiteral("审核"), 3},
                                        {QStringLiteral("结束"), 4}, {QStringLiteral("取消"), 20}};
// The value replaces %1 in the criterion CheckBox6: 售前 gives " and (a.billtype=2)".
const frames::Choice kRepairTypes[] = {
    {QStringLiteral("保外"), 0}, {QStringLiteral("保内"), 1}, {QStringLiteral("售前"), 2}, {QStringLiteral("免费"), 3}};
// Without a 质检 step the later states move down by one: 结算 is 1 here and 2 for a repair order. 取消
// keeps the value 20 but stands at position 4, so neither values nor positions can be carried over
// from the repair states.
const frames::Choice kInstallStates[] = {{QStringLiteral("调度"), 0},
                                         {QStringLiteral("结算"), 1},
                                         {QStringLiteral("审核"), 2},
                                         {QStringLiteral("结束"), 3},
                                         {QStringLiteral("取消"), 20}};
// There is no 售前 here, so 免费 is 2 where a repair order has 3. The same number means different
// types in the two kinds.
const frames::Choice kInstallTypes[] = {
    {QStringLiteral("保外"), 0}, {QStringLiteral("保内"), 1}, {QStringLiteral("免费"), 2}};
// The shortest run of states: 审核 is 1, 结束 is 2, and 取消 stands at position 3 with the value 20.
const frames::Choice kDeliveryStates[] = {{QStringLiteral("调度"), 0},
                                          {QStringLiteral("审核"), 1},
                                          {QStringLiteral("结束"), 2},
                                          {QStringLiteral("取消"), 20}};
// These go to BoxBillType like the types of the other kinds, although the criterion CheckBox6 of
// the delivery orders comes from billCriterion instead of being written out in the table.
const frames::Choice kDeliveryTypes[] = {{QStringLiteral("送货"), 0}, {QStringLiteral("拉货"), 1}};

// Taking the array by reference keeps its length N in the type, so a row added to a table is
// picked up without a count to maintain. A pointer parameter would lose the length.
template <typename T, size_t N> QVector<T> vectorOf(const T (&items)[N])
{
    // Copies the items; the constant tables stay as they are.
    return QVector<T>(std::begin(items), std::end(items));
}

// Sets what the three kinds have in common. The start text carries no "and", because the header
// fragments bring their own: " a.repairid>0" followed by the criterion CheckBox26 reads "
// a.repairid>0 and (a.repeatrepair=1)". A new header fragment that is written out as a condition
// must therefore begin with " and".
frames::ConditionDialogDecl declOf(const char *formClass, const char *start, const char *key,
                                   QVector<ConditionCriterion> criteria, QVector<ConditionList> lists,
                                   QVector<frames::Choice> states, QVector<frames::Choice> types)
{
    frames::ConditionDialogDecl d;
    d.formClass = QString::fromLatin1(formClass);
    d.caption = kCaption;
    d.start = QString::fromLatin1(start);
    d.key = QString::fromLatin1(key);
    // The vectors were passed by value, so they are moved into the declaration and must not be
    // read again below.
    d.criteria = std::move(criteria);
    d.lists = std::move(lists);
    // The box names are the same in all three kinds, which lets fixBillState and fixBillType work
    // without knowing the kind.
    d.choices = {{"BoxBillState", std::move(states)}, {"BoxBillType", std::move(types)}};
    // A caller that opens the dialog by class fixes the state and type by their positions.
    d.fixes = {{"FixedBillState", "CheckBox4", "BoxBillState"}, {"FixedBillType", "CheckBox6", "BoxBillType"}};
    return d;
}

// The declarations are function statics: the first call builds all three, whichever kind it asks
// for, and they then last until the program ends. That is why a reference can be returned and
// handed to the base class while a dialog is still being constructed.
const frames::ConditionDialogDecl &declOf(ConditionKind kind)
{
    static const frames::ConditionDialogDecl repair =
        declOf("TForm_RP_GroupCondition", " a.repairid>0", "repairid", vectorOf(kRepairCriteria),
               vectorOf(kRepairLists), vectorOf(kRepairStates), vectorOf(kRepairTypes));
    static const frames::ConditionDialogDecl install =
        declOf("TForm_IS_GroupCondition", " a.installid>0", "installid", vectorOf(kInstallCriteria),
               vectorOf(kInstallLists), vectorOf(kInstallStates), vectorOf(kInstallTypes));
    // The delivery declaration needs two fields that the common function does not set. The lambda
    // fills them in before the result becomes const.
    static const frames::ConditionDialogDecl delivery = [] {
        frames::ConditionDialogDecl d =
            declOf("TForm_EX_GroupCondition", " a.expressid>0", "expressid", vectorOf(kDeliveryCriteria),
                   deliveryLists(), vectorOf(kDeliveryStates), vectorOf(kDeliveryTypes));
        // The row criterion of CheckBox10 is the bare test " x.outinflag=1", without an "and" of
        // its own, unlike the header fragments. The joining word for such row tests is given once,
        // in rowJoin.
        d.rowsTable = QStringLiteral("ex_expressdetail");
        d.rowJoin = QStringLiteral("and");
        return d;
    }();
    // There is no default label, so a compiler can warn when a new ConditionKind is not handled
    // here. Repair leaves the switch and takes the return below it, which also gives the function
    // a result on every path.
    switch (kind) {
    case ConditionKind::Installation: return install;
    case ConditionKind::Delivery: return delivery;
    case ConditionKind::Repair: break;
    }
    return repair;
}

} // namespace

// Maps the family to a kind: Installation stays Installation, and everything else becomes Repair.
// A delivery dialog cannot be had this way; it needs the constructor that takes a ConditionKind.
GroupCondition::GroupCondition(QWidget *owner, OrderFamily family)
    : GroupCondition(owner, family == OrderFamily::Installation ? ConditionKind::Installation : ConditionKind::Repair)
{
}

// Both constructors end here. The kind is not stored, as the declaration already carries
// everything that depends on it.
GroupCondition::GroupCondition(QWidget *owner, ConditionKind kind) : ConditionDialog(declOf(kind), owner) {}

// Takes a position in the list, not a state value, and the same position differs by kind: 3 is 审核
// for repair orders, 结束 for installation orders and 取消 for delivery orders. To fix a cancelled
// repair order pass 5, not 20.
void GroupCondition::fixBillState(int position) { fixList("CheckBox4", "BoxBillState", position); }

// Position 2 is 售前 for repair orders and 免费 for installation orders; the delivery orders have just
// the positions 0 and 1.
void GroupCondition::fixBillType(int position) { fixList("CheckBox6", "BoxBillType", position); }

namespace {

// The registrar is a static object, so the form is registered while the program starts, before a
// caller can ask for it by name. The class name must match the one given to declOf for the same
// kind. The lambda is called on the spot to make the FormInfo.
const frames::DialogRegistrar<GroupCondition> registration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_RP_GroupCondition");
    info.caption = kCaption;
    info.reachedFrom = QStringLiteral("TForm_RP_Query1 and the repair desks");
    return info;
}());

// The installation kind, made by its own factory (the registrar above makes the repair one).
class InstallGroupCondition : public GroupCondition {
public:
    // A registrar names a class and has no place for a family, so this kind gets a class whose
    // constructor needs nothing but the owner.
    explicit InstallGroupCondition(QWidget *owner) : GroupCondition(owner, OrderFamily::Installation) {}
};
// Differs from the repair registration in the class it makes and the name it answers to; the
// caption is shared.
const frames::DialogRegistrar<InstallGroupCondition> installRegistration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_IS_GroupCondition");
    info.caption = kCaption;
    info.reachedFrom = QStringLiteral("the installation desks and the step dialogs of installation orders");
    return info;
}());

// The delivery kind: the delivery desks, their step dialogs and the delivered-goods picker.
class DeliveryGroupCondition : public GroupCondition {
public:
    // Passes the kind itself: the constructor that takes an OrderFamily knows no delivery orders
    // and would build a repair or an installation dialog.
    explicit DeliveryGroupCondition(QWidget *owner) : GroupCondition(owner, ConditionKind::Delivery) {}
};
// Opening by this name leads to the declaration with the key a.expressid and the goods table
// ex_expressdetail.
const frames::DialogRegistrar<DeliveryGroupCondition> deliveryRegistration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_EX_GroupCondition");
    info.caption = kCaption;
    info.reachedFrom = QStringLiteral("the delivery desks, their step dialogs and TForm_EX_Select1");
    return info;
}());

} // namespace

} // namespace vendrel::client::repair
