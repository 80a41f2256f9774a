// SPDX-License-Identifier: GPL-3.0-or-later
// 高级查询 of the repair, installation and delivery lists: the criteria are a table per
// order kind (check box, input, fragment); the dialog lays them out in that table's
// order and builds the condition by walking it.
// Written by hand: no frame answers a condition text from a grid of criteria.
#include "client/service/repair/groupcondition.h"

#include "client/common/queryhelpers.h"
#include "client/frames/querydesk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <span>

namespace vendrel::client::repair {

namespace {

const QString kCaption = QStringLiteral("高级查询");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

enum class Input {
    Dates, // a from and a to picker: %1 and %2
    Days,  // a from and a to picker over a date and time: %1 and the day after the "to" day %2
    Text,  // an edit, skipped when empty: %1, escaped so that % and _ match themselves
    List,  // a list of a query's rows, skipped while its text is empty: %1 the item's id
    Fixed, // a fixed list (state, type): %1 the item's value, skipped while nothing is chosen
    Flag,  // no input
};

struct Criterion {
    const char *checkBox;
    const char *caption;
    Input input;
    const char *control; // the edit or list; for dates the first picker's number
    const char *fragment;
    // One of the goods criteria: its fragment goes into the kind's goods group, where
    // the ticked goods criteria hold together for one goods row.
    bool goods = false;
};

// The criteria in the order their fragments are appended.
const Criterion kRepairCriteria[] = {
    {"CheckBox1", "制单日期", Input::Dates, "1",
     " and (convert(varchar,a.billdate,23)>='%1' and convert(varchar,a.billdate,23)<='%2')"},
    {"CheckBox20", "预约日期", Input::Dates, "5",
     " and (convert(varchar,a.ordertime,23)>='%1' and convert(varchar,a.ordertime,23)<='%2')"},
    {"CheckBox21", "完工日期", Input::Dates, "7",
     " and (convert(varchar,a.enddate,23)>='%1' and convert(varchar,a.enddate,23)<='%2')"},
    {"CheckBox2", "审核日期", Input::Dates, "3",
     " and (convert(varchar,a.empdate,23)>='%1' and convert(varchar,a.empdate,23)<='%2')"},
    {"CheckBox27", "安装日期", Input::Dates, "9", " and (a.installdate>='%1' and a.installdate<='%2')"},
    {"CheckBox28", "保外结算", Input::Dates, "11", " and (a.chargedate>='%1' and a.chargedate<='%2')"},
    {"CheckBox29", "保内结算", Input::Dates, "13", " and (a.providerchargedate>='%1' and a.providerchargedate<='%2')"},
    {"CheckBox30", "信息费结算", Input::Dates, "15",
     " and (a.providerinfochargedate>='%1' and a.providerinfochargedate<='%2')"},
    {"CheckBox3", "单据编号", Input::Text, "Edit2", " and (a.billcode like '%%1%' escape '\\')"},
    {"CheckBox4", "单据状态", Input::Fixed, "BoxBillState", " and (a.billstate=%1)"},
    {"CheckBox6", "维修类别", Input::Fixed, "BoxBillType", " and (a.billtype=%1)"},
    {"CheckBox7", "客户名称", Input::Text, "Edit1",
     " and (b.name like '%%1%' escape '\\' or b.namecode like '%%1%' escape '\\')"},
    {"CheckBox18", "联系人", Input::Text, "Edit4", " and (a.linkman like '%%1%' escape '\\')"},
    {"CheckBox19", "联系电话", Input::Text, "Edit5", " and (a.phone like '%%1%' escape '\\')"},
    {"CheckBox15", "购买商场", Input::Text, "Edit9",
     " and (c.name like '%%1%' escape '\\' or c.namecode like '%%1%' escape '\\')"},
    {"CheckBox17", "厂商名称", Input::Text, "Edit10",
     " and (d.name like '%%1%' escape '\\' or d.namecode like '%%1%' escape '\\')"},
    {"CheckBox5", "维修方式", Input::List, "BoxRepairmode", " and (a.repairmodeid=%1)"},
    {"CheckBox12", "机器品牌", Input::Text, "Edit7",
     " and (i.name like '%%1%' escape '\\' or i.namecode like '%%1%' escape '\\')"},
    {"CheckBox13", "机器类别", Input::Text, "Edit8",
     " and (j.name like '%%1%' escape '\\' or j.namecode like '%%1%' escape '\\')"},
    {"CheckBox9", "机器型号", Input::Text, "Edit3",
     " and (k.name like '%%1%' escape '\\' or k.namecode like '%%1%' escape '\\')"},
    {"CheckBox16", "制单人", Input::List, "BoxOP", " and (a.opid=%1)"},
    {"CheckBox23", "审核人", Input::List, "BoxEMP", " and (a.empid=%1)"},
    {"CheckBox11", "业务部门", Input::List, "BoxDepartment", " and (a.departmentid=%1)"},
    {"CheckBox14", "业务员", Input::List, "BoxSalesman", " and (a.salesmanid=%1)"},
    {"CheckBox10", "质检员", Input::List, "BoxQC", " and (a.qcid=%1)"},
    // The orders of the technician's work orders, read once rather than tested per order.
    {"CheckBox22", "技术员", Input::List, "BoxTechnician",
     " and a.repairid in (select x.referbillid from aa_workdetail x left join aa_worktechnician y on "
     "x.workdetailid=y.workdetailid where x.billstate<20 and x.billtype=1 and y.technicianid=%1)"},
    {"CheckBox25", "报称故障", Input::Text, "Edit12", " and (a.trouble like '%%1%' escape '\\')"},
    {"CheckBox24", "取消原因", Input::Text, "Edit11",
     " and (l.name like '%%1%' escape '\\' or l.namecode like '%%1%' escape '\\')"},
    {"CheckBox8", "单据备注", Input::Text, "Edit6", " and (a.remark like '%%1%' escape '\\')"},
    {"CheckBox26", "返修标志", Input::Flag, "", " and (a.repeatrepair=1)"},
    {"CheckBox31", "强制结算标志", Input::Flag, "", " and (a.strongcharge=1)"},
};

// The installation orders' criteria. The installation and settlement dates hold a time
// of day: the whole "to" day counts, as it does for the four dates before them.
const Criterion kInstallCriteria[] = {
    {"CheckBox1", "制单日期", Input::Dates, "1",
     " and (convert(varchar,a.billdate,23)>='%1' and convert(varchar,a.billdate,23)<='%2')"},
    {"CheckBox20", "预约日期", Input::Dates, "5",
     " and (convert(varchar,a.ordertime,23)>='%1' and convert(varchar,a.ordertime,23)<='%2')"},
    {"CheckBox21", "完工日期", Input::Dates, "7",
     " and (convert(varchar,a.enddate,23)>='%1' and convert(varchar,a.enddate,23)<='%2')"},
    {"CheckBox2", "审核日期", Input::Dates, "3",
     " and (convert(varchar,a.empdate,23)>='%1' and convert(varchar,a.empdate,23)<='%2')"},
    {"CheckBox26", "安装日期", Input::Days, "9", " and (a.installdate>='%1' and a.installdate<'%2')"},
    {"CheckBox28", "保外结算", Input::Days, "11", " and (a.chargedate>='%1' and a.chargedate<'%2')"},
    {"CheckBox29", "保内结算", Input::Days, "13", " and (a.providerchargedate>='%1' and a.providerchargedate<'%2')"},
    {"CheckBox30", "信息费结算", Input::Days, "15",
     " and (a.providerinfochargedate>='%1' and a.providerinfochargedate<'%2')"},
    {"CheckBox3", "单据编号", Input::Text, "Edit2", " and (a.billcode like '%%1%' escape '\\')"},
    {"CheckBox4", "单据状态", Input::Fixed, "BoxBillState", " and (a.billstate=%1)"},
    {"CheckBox6", "安装类别", Input::Fixed, "BoxBillType", " and (a.billtype=%1)"},
    {"CheckBox7", "客户名称", Input::Text, "Edit1",
     " and (b.name like '%%1%' escape '\\' or b.namecode like '%%1%' escape '\\')"},
    {"CheckBox18", "联系人", Input::Text, "Edit4", " and (a.linkman like '%%1%' escape '\\')"},
    {"CheckBox19", "联系电话", Input::Text, "Edit5", " and (a.phone like '%%1%' escape '\\')"},
    {"CheckBox15", "购买商场", Input::Text, "Edit9",
     " and (c.name like '%%1%' escape '\\' or c.namecode like '%%1%' escape '\\')"},
    {"CheckBox17", "厂商名称", Input::Text, "Edit10",
     " and (d.name like '%%1%' escape '\\' or d.namecode like '%%1%' escape '\\')"},
    {"CheckBox5", "安装方式", Input::List, "BoxInstallmode", " and (a.installmodeid=%1)"},
    {"CheckBox12", "机器品牌", Input::Text, "Edit7",
     " and (i.name like '%%1%' escape '\\' or i.namecode like '%%1%' escape '\\')"},
    {"CheckBox13", "机器类别", Input::Text, "Edit8",
     " and (j.name like '%%1%' escape '\\' or j.namecode like '%%1%' escape '\\')"},
    {"CheckBox9", "机器型号", Input::Text, "Edit3",
     " and (k.name like '%%1%' escape '\\' or k.namecode like '%%1%' escape '\\')"},
    {"CheckBox16", "制单人", Input::List, "BoxOP", " and (a.opid=%1)"},
    {"CheckBox23", "审核人", Input::List, "BoxEMP", " and (a.empid=%1)"},
    {"CheckBox11", "业务部门", Input::List, "BoxDepartment", " and (a.departmentid=%1)"},
    {"CheckBox14", "业务员", Input::List, "BoxSalesman", " and (a.salesmanid=%1)"},
    {"CheckBox22", "技术员", Input::List, "BoxTechnician",
     " and a.installid in (select x.referbillid from aa_workdetail x left join aa_worktechnician y on "
     "x.workdetailid=y.workdetailid where x.billstate<20 and x.billtype=0 and y.technicianid=%1)"},
    {"CheckBox24", "取消原因", Input::Text, "Edit11",
     " and (l.name like '%%1%' escape '\\' or l.namecode like '%%1%' escape '\\')"},
    {"CheckBox8", "单据备注", Input::Text, "Edit6", " and (a.remark like '%%1%' escape '\\')"},
    {"CheckBox10", "销售单号", Input::Text, "Edit12",
     " and (a.referbilltype=1 and exists(select 1 from ss_sale aa left join ss_saledetail bb on aa.saleid=bb.saleid "
     "where aa.billcode like '%%1%' escape '\\' and bb.saledetailid=a.referbillid))"},
    {"CheckBox25", "配送单号", Input::Text, "Edit13",
     " and (a.referbilltype=4 and exists(select 1 from ex_express aa left join ex_expressdetail bb on "
     "aa.expressid=bb.expressid where aa.billcode like '%%1%' escape '\\' and bb.expressdetailid=a.referbillid))"},
};

// The delivery orders' criteria. Every date range takes the whole "to" day; the goods
// criteria hold together for one goods row of the order (the goods group).
const Criterion kDeliveryCriteria[] = {
    {"CheckBox1", "制单日期", Input::Days, "1", " and (a.billdate>='%1' and a.billdate<'%2')"},
    {"CheckBox20", "预约日期", Input::Days, "5", " and (a.ordertime>='%1' and a.ordertime<'%2')"},
    {"CheckBox21", "签收日期", Input::Days, "7", " and (a.signtime>='%1' and a.signtime<'%2')"},
    {"CheckBox2", "审核日期", Input::Days, "3", " and (a.empdate>='%1' and a.empdate<'%2')"},
    {"CheckBox3", "单据编号", Input::Text, "Edit2", " and (a.billcode like '%%1%' escape '\\')"},
    {"CheckBox4", "单据状态", Input::Fixed, "BoxBillState", " and (a.billstate=%1)"},
    {"CheckBox6", "单据类别", Input::Fixed, "BoxBillType", " and (a.billtype=%1)"},
    {"CheckBox7", "客户名称", Input::Text, "Edit1",
     " and (c.name like '%%1%' escape '\\' or c.namecode like '%%1%' escape '\\')"},
    {"CheckBox18", "联系人", Input::Text, "Edit4", " and (a.linkman like '%%1%' escape '\\')"},
    {"CheckBox19", "联系电话", Input::Text, "Edit5", " and (a.phone like '%%1%' escape '\\')"},
    {"CheckBox15", "购买商场", Input::Text, "Edit9",
     " and (d.name like '%%1%' escape '\\' or d.namecode like '%%1%' escape '\\')"},
    {"CheckBox17", "物流公司", Input::Text, "Edit10",
     " and (e.name like '%%1%' escape '\\' or e.namecode like '%%1%' escape '\\')"},
    {"CheckBox5", "仓库名称", Input::List, "BoxStore", " and x.storeid=%1", true},
    {"CheckBox12", "产品编号", Input::Text, "Edit7", " and y.tablecode like '%%1%' escape '\\'", true},
    {"CheckBox13", "产品名称", Input::Text, "Edit8",
     " and (y.name like '%%1%' escape '\\' or y.namecode like '%%1%' escape '\\')", true},
    {"CheckBox9", "规格型号", Input::Text, "Edit3", " and y.goodsmodal like '%%1%' escape '\\'", true},
    {"CheckBox10", "需出入库", Input::Flag, "", " and x.outinflag=1", true},
    {"CheckBox16", "制单人", Input::List, "BoxOP", " and (a.opid=%1)"},
    {"CheckBox23", "审核人", Input::List, "BoxEMP", " and (a.empid=%1)"},
    {"CheckBox11", "业务部门", Input::List, "BoxDepartment", " and (a.departmentid=%1)"},
    {"CheckBox14", "业务员", Input::List, "BoxSalesman", " and (a.salesmanid=%1)"},
    {"CheckBox22", "签收员", Input::List, "BoxSign", " and (a.signmanid=%1)"},
    {"CheckBox24", "取消原因", Input::Text, "Edit11",
     " and (k.name like '%%1%' escape '\\' or k.namecode like '%%1%' escape '\\')"},
    {"CheckBox8", "单据备注", Input::Text, "Edit6", " and (a.remark like '%%1%' escape '\\')"},
};

// The lists filled from queries, in the order they are filled.
struct ListSource {
    const char *control;
    int query;
    const char *condition;
    const char *id;
};
const ListSource kRepairLists[] = {
    {"BoxRepairmode", 69, "", "repairmodeid"},
    {"BoxOP", 35, " a.useflag=0 and a.loginflag=1", "staffid"},
    {"BoxEMP", 35, " a.useflag=0 and a.loginflag=1", "staffid"},
    {"BoxDepartment", 25, "", "departmentid"},
    {"BoxSalesman", 35, " a.useflag=0 and a.salesman=1", "staffid"},
    {"BoxTechnician", 35, " a.useflag=0 and a.technician=1", "staffid"},
    {"BoxQC", 35, " a.useflag=0 and a.qc=1", "staffid"},
};
const ListSource kInstallLists[] = {
    {"BoxInstallmode", 17, "", "installmodeid"},
    {"BoxOP", 35, " a.useflag=0 and a.loginflag=1", "staffid"},
    {"BoxEMP", 35, " a.useflag=0 and a.loginflag=1", "staffid"},
    {"BoxDepartment", 25, "", "departmentid"},
    {"BoxSalesman", 35, " a.useflag=0 and a.salesman=1", "staffid"},
    {"BoxTechnician", 35, " a.useflag=0 and a.technician=1", "staffid"},
};

const ListSource kDeliveryLists[] = {
    {"BoxStore", 24, " a.useflag=0", "storeid"},
    {"BoxOP", 35, " a.useflag=0 and a.loginflag=1", "staffid"},
    {"BoxEMP", 35, " a.useflag=0 and a.loginflag=1", "staffid"},
    {"BoxDepartment", 25, "", "departmentid"},
    {"BoxSalesman", 35, " a.useflag=0 and a.salesman=1", "staffid"},
    {"BoxSign", 35, " a.useflag=0 and a.sign=1", "staffid"},
};

const frames::Choice kRepairStates[] = {{QStringLiteral("调度"), 0}, {QStringLiteral("质检"), 1},
                                      {QStringLiteral("结算"), 2}, {QStringLiteral("审核"), 3},
                                      {QStringLiteral("结束"), 4}, {QStringLiteral("取消"), 20}};
const frames::Choice kRepairTypes[] = {
    {QStringLiteral("保外"), 0}, {QStringLiteral("保内"), 1}, {QStringLiteral("售前"), 2}, {QStringLiteral("免费"), 3}};
const frames::Choice kInstallStates[] = {{QStringLiteral("调度"), 0}, {QStringLiteral("结算"), 1},
                                         {QStringLiteral("审核"), 2}, {QStringLiteral("结束"), 3},
                                         {QStringLiteral("取消"), 20}};
const frames::Choice kInstallTypes[] = {{QStringLiteral("保外"), 0}, {QStringLiteral("保内"), 1},
                                        {QStringLiteral("免费"), 2}};
const frames::Choice kDeliveryStates[] = {{QStringLiteral("调度"), 0}, {QStringLiteral("审核"), 1},
                                          {QStringLiteral("结束"), 2}, {QStringLiteral("取消"), 20}};
const frames::Choice kDeliveryTypes[] = {{QStringLiteral("送货"), 0}, {QStringLiteral("拉货"), 1}};

// What differs between the order kinds.
struct KindTables {
    const char *formClass;
    const char *start;
    std::span<const Criterion> criteria;
    std::span<const ListSource> lists;
    std::span<const frames::Choice> states, types;
    // The test over the order's goods rows (x the row, y its goods) that the ticked
    // goods criteria complete; empty when the kind has no goods criteria.
    const char *goodsGroup = "";
};
const KindTables &tablesOf(ConditionKind kind)
{
    static const KindTables repair{"TForm_RP_GroupCondition", " a.repairid>0", kRepairCriteria, kRepairLists,
                                   kRepairStates, kRepairTypes};
    static const KindTables install{"TForm_IS_GroupCondition", " a.installid>0", kInstallCriteria, kInstallLists,
                                    kInstallStates, kInstallTypes};
    static const KindTables delivery{"TForm_EX_GroupCondition", " a.expressid>0", kDeliveryCriteria, kDeliveryLists,
                                     kDeliveryStates, kDeliveryTypes,
                                     " and exists(select 1 from ex_expressdetail x left join aa_goods y on "
                                     "x.goodsid=y.goodsid where a.expressid=x.expressid"};
    switch (kind) {
    case ConditionKind::Installation: return install;
    case ConditionKind::Delivery: return delivery;
    case ConditionKind::Repair: break;
    }
    return repair;
}

QString pickerName(int n) { return QStringLiteral("DateTimePicker%1").arg(n); }

QString name(const char *latin) { return QString::fromLatin1(latin); }

// A text for a LIKE pattern that ends in escape '\': quotes doubled, \ % _ escaped.
QString patternText(const QString &typed) { return frames::likeText(typed); }

} // namespace

GroupCondition::GroupCondition(QWidget *owner, OrderFamily family)
    : GroupCondition(owner, family == OrderFamily::Installation ? ConditionKind::Installation : ConditionKind::Repair)
{
}

GroupCondition::GroupCondition(QWidget *owner, ConditionKind kind) : FrameWindow(owner), m_kind(kind)
{
    const KindTables &k = tablesOf(kind);
    setObjectName(QString::fromLatin1(k.formClass));
    setWindowTitle(kCaption);
    auto *grid = new QGridLayout;
    int row = 0;
    for (const Criterion &c : k.criteria) {
        auto *box = new QCheckBox(QString::fromUtf8(c.caption), this);
        box->setObjectName(name(c.checkBox));
        grid->addWidget(box, row, 0);
        switch (c.input) {
        case Input::Dates:
        case Input::Days: {
            const int first = QString::fromLatin1(c.control).toInt();
            for (int n = 0; n < 2; ++n) {
                auto *d = new QDateEdit(this);
                d->setObjectName(pickerName(first + n));
                d->setDisplayFormat(kDateFormat);
                d->setCalendarPopup(true);
                grid->addWidget(d, row, 1 + n);
            }
            break;
        }
        case Input::Text: {
            auto *e = new QLineEdit(this);
            e->setObjectName(name(c.control));
            grid->addWidget(e, row, 1, 1, 2);
            break;
        }
        case Input::List:
        case Input::Fixed: {
            auto *l = new QComboBox(this);
            l->setObjectName(name(c.control));
            grid->addWidget(l, row, 1, 1, 2);
            break;
        }
        case Input::Flag:
            break;
        }
        ++row;
    }
    findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(true);
    auto *states = findChild<QComboBox *>(QStringLiteral("BoxBillState"));
    for (const frames::Choice &s : k.states)
        states->addItem(s.text, s.value);
    states->setCurrentIndex(-1);
    auto *types = findChild<QComboBox *>(QStringLiteral("BoxBillType"));
    for (const frames::Choice &t : k.types)
        types->addItem(t.text, t.value);
    types->setCurrentIndex(-1);
    for (const ListSource &s : k.lists)
        FillComboFromQuery(0, findChild<QComboBox *>(name(s.control)), s.query, QString::fromLatin1(s.condition),
                           QStringLiteral("name"), name(s.id));

    auto *ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("BitBtn2"));
    auto *no = new QPushButton(QStringLiteral("取消(&C)"), this);
    no->setObjectName(QStringLiteral("BitBtn3"));
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(no, &QPushButton::clicked, this, [this] { cancel(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(no);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(buttons);
}

void GroupCondition::fixBillState(int position)
{
    auto *box = findChild<QCheckBox *>(QStringLiteral("CheckBox4"));
    auto *states = findChild<QComboBox *>(QStringLiteral("BoxBillState"));
    box->setChecked(true);
    box->setEnabled(false);
    states->setCurrentIndex(position);
    states->setEnabled(false);
}

void GroupCondition::fixBillType(int position)
{
    auto *box = findChild<QCheckBox *>(QStringLiteral("CheckBox6"));
    auto *types = findChild<QComboBox *>(QStringLiteral("BoxBillType"));
    box->setChecked(true);
    box->setEnabled(false);
    types->setCurrentIndex(position);
    types->setEnabled(false);
}

void GroupCondition::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    // A caller that opened the dialog by class fixes the state and type through its arguments.
    if (const QVariant fixed = property("FixedBillState"); fixed.isValid() && fixed.toInt() >= 0)
        fixBillState(fixed.toInt());
    if (const QVariant fixed = property("FixedBillType"); fixed.isValid() && fixed.toInt() >= 0)
        fixBillType(fixed.toInt());
    // Each range from the first of the month to today: odd pickers "from", even ones "to".
    const QDate today = frames::deskToday()();
    for (QDateEdit *d : findChildren<QDateEdit *>()) {
        const int n = d->objectName().remove(QStringLiteral("DateTimePicker")).toInt();
        d->setDate(n % 2 ? QDate(today.year(), today.month(), 1) : today);
    }
}

QString GroupCondition::buildCondition() const
{
    const KindTables &k = tablesOf(m_kind);
    QString out = QString::fromLatin1(k.start);
    QString goods;
    for (const Criterion &c : k.criteria) {
        if (!findChild<QCheckBox *>(name(c.checkBox))->isChecked())
            continue;
        const QString fragment = QString::fromUtf8(c.fragment);
        QString &to = c.goods ? goods : out;
        switch (c.input) {
        case Input::Dates: {
            const int first = QString::fromLatin1(c.control).toInt();
            to += fragment.arg(findChild<QDateEdit *>(pickerName(first))->date().toString(kDateFormat),
                               findChild<QDateEdit *>(pickerName(first + 1))->date().toString(kDateFormat));
            break;
        }
        case Input::Days: {
            const int first = QString::fromLatin1(c.control).toInt();
            to += fragment.arg(findChild<QDateEdit *>(pickerName(first))->date().toString(kDateFormat),
                               findChild<QDateEdit *>(pickerName(first + 1))->date().addDays(1).toString(kDateFormat));
            break;
        }
        case Input::Text: {
            const QString typed = findChild<QLineEdit *>(name(c.control))->text();
            if (!typed.isEmpty())
                to += QString(fragment).replace(QStringLiteral("%1"), patternText(typed));
            break;
        }
        case Input::List: {
            const QComboBox *l = findChild<QComboBox *>(name(c.control));
            if (!l->currentText().isEmpty())
                to += fragment.arg(ComboItemId(l));
            break;
        }
        case Input::Fixed: {
            // A state or type ticked without a chosen item adds nothing, like the lists.
            const QComboBox *l = findChild<QComboBox *>(name(c.control));
            if (l->currentIndex() >= 0)
                to += fragment.arg(l->currentData().toInt());
            break;
        }
        case Input::Flag:
            to += fragment;
            break;
        }
    }
    if (!goods.isEmpty())
        out += QString::fromLatin1(k.goodsGroup) + goods + QLatin1Char(')');
    return out;
}

void GroupCondition::confirm()
{
    m_condition = buildCondition();
    setProperty("ConditionText", m_condition);
    accept();
}

void GroupCondition::cancel()
{
    m_condition.clear();
    setProperty("ConditionText", m_condition);
    reject();
}

namespace {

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
    explicit InstallGroupCondition(QWidget *owner) : GroupCondition(owner, OrderFamily::Installation) {}
};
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
    explicit DeliveryGroupCondition(QWidget *owner) : GroupCondition(owner, ConditionKind::Delivery) {}
};
const frames::DialogRegistrar<DeliveryGroupCondition> deliveryRegistration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_EX_GroupCondition");
    info.caption = kCaption;
    info.reachedFrom = QStringLiteral("the delivery desks, their step dialogs and TForm_EX_Select1");
    return info;
}());

} // namespace

} // namespace vendrel::client::repair
