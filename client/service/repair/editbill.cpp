// SPDX-License-Identifier: GPL-3.0-or-later
// 修改单据 (TForm_RP_EditBill). Written by hand on the repair forms' lookup helper: a
// record editor of 37 columns with two customer modes, a machine picker and a SET-list
// save through a workflow step fits none of the frames.
#include "client/service/repair/editbill.h"

#include "client/common/clientcontext.h"
#include "client/common/gridsort.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/pickers.h"
#include "client/service/repair/dateedit.h"
#include "client/service/repair/lookups.h"
#include "client/service/repair/machinerow.h"
#include "client/service/repair/registration.h"
#include "client/service/repair/repairlist.h"
#include "client/session/appsrvdisp.h"
#include "common/billversion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vendrel::client::repair {

namespace {

// Also read by the two registrations at the end of the file while statics are initialised. Within
// one unit that runs from top to bottom, so the text has to stay defined above them.
const QString kCaption = QStringLiteral("修改单据");
// Customer id 1 is the temporary customer here: loadOrder tests for the same id, and
// customerModeOf counts every id below 2 as temporary.
const QString kTemporaryCustomer = QStringLiteral(" a.companyid=1");
const QString kManyMachines = QStringLiteral("该序列号有多个机器，是否确定选择？");
const QString kSaveFailed = QStringLiteral("保存失败！");
// The EditAction under which loadOrder disables customer mode, customer, shop and both provider
// boxes and writeBack leaves the provider cells alone. Any other action than 0 already turns the
// serial number lookup off, see serialLeft.
constexpr int kLockedAction = 200;

// The lookup boxes by their columns' held ids.
struct HeldBox {
    // Both the field read from the order's row and the key under which currentValues reports the
    // id, so it has to match the name changeColumns uses.
    const char *column;
    LookupBox box;
    const char *display; // the row's text column
};
// The mode has to stay the first entry: heldOf replaces index 0 for an installation, and loadOrder
// gives the focus to the box at index 0.
const HeldBox kHeld[] = {
    {"repairmodeid", LookupBox::RepairMode, "by_repairmode"},
    {"customerid", LookupBox::Customer, "by_customer"},
    {"sourceid", LookupBox::Source, "by_source"},
    {"priorityid", LookupBox::Priority, "by_priority"},
    {"departmentid", LookupBox::Department, "by_department"},
    {"salesmanid", LookupBox::Salesman, "by_salesman"},
    {"brandid", LookupBox::Brand, "by_brand"},
    {"repairtypeid", LookupBox::RepairType, "by_repairtype"},
    {"repairmodalid", LookupBox::RepairModal, "by_repairmodal"},
    {"shopid", LookupBox::Shop, "by_shop"},
    {"providerid", LookupBox::Provider, "by_provider"},
    {"providerinfoid", LookupBox::ProviderInfo, "by_providerinfo"},
};

// The number is what is stored, and the two kinds number differently: 2 is 售前 for a repair but 免费
// for an installation. A list filled from the wrong table would show and save another type.
const frames::Choice kBillTypes[] = {
    {QStringLiteral("保外"), 0}, {QStringLiteral("保内"), 1}, {QStringLiteral("售前"), 2}, {QStringLiteral("免费"), 3}};
const frames::Choice kInstallTypes[] = {
    {QStringLiteral("保外"), 0}, {QStringLiteral("保内"), 1}, {QStringLiteral("免费"), 2}};

// What an installation order lacks of the repair editor's fields.
bool repairOnly(const char *control)
{
    // Object names, not columns. build() leaves these controls out for an installation, so a later
    // search by name gives null; the loops over kEdits, kDates and kFlags test for that and skip
    // the column in loading, saving and writing back.
    static const QStringList names = {"Edit13", "DBDateTimeEditEh5", "CheckBox1", "CheckBox3"};
    return names.contains(QLatin1String(control));
}

// The held boxes of the kind: an installation order's mode is 安装方式.
QVector<HeldBox> heldOf(OrderKind kind)
{
    // A copy, so that swapping the mode for an installation leaves the shared table as it is for
    // the next repair editor.
    QVector<HeldBox> boxes(std::begin(kHeld), std::end(kHeld));
    if (kind == OrderKind::Installation)
        boxes[0] = {"installmodeid", LookupBox::InstallMode, "by_installmode"};
    return boxes;
}

// Plain edits: object name, caption, column.
struct Field {
    const char *name;
    const char *caption;
    // The row's field and at the same time the key in the Values maps; loading, comparing and
    // writing back meet through this one name.
    const char *column;
};
// Edit12 and Edit14 hold numbers in plain edits. They are listed here for loading and writing
// back, but loadOrder and currentValues treat them once more as numbers after the loop.
const Field kEdits[] = {
    {"Edit7", "联系人：", "linkman"},
    {"Edit8", "联系电话：", "phone"},
    {"Edit11", "地址：", "adr"},
    {"Edit3", "自编号：", "myno"},
    {"Edit2", "备注：", "remark"},
    {"Edit4", "序列号1：", "sn1"},
    {"Edit9", "序列号2：", "sn2"},
    {"Edit5", "商场单号：", "shopno"},
    {"Edit10", "发票号码：", "buyinvoiceno"},
    {"Edit12", "时限(天)：", "timelimit"},
    {"Edit14", "业绩点：", "performancepoint"},
    {"Edit13", "维保范围：", "repairendremark"},
};

struct DateField {
    const char *name;
    const char *caption;
    const char *column;
    // Whether the box takes a time of day too; of the dates only 登记时间 and 预约时间 do.
    bool withTime;
};
const DateField kDates[] = {
    {"DB_BillDateTime", "登记时间：", "billdate", true},
    {"DBDateTimeEditEh3", "预约时间：", "ordertime", true},
    {"DBDateTimeEditEh4", "购买日期：", "buydate", false},
    {"DBDateTimeEditEh1", "生产日期：", "producedate", false},
    {"DBDateTimeEditEh2", "安装日期：", "installdate", false},
    {"DBDateTimeEditEh5", "维保截止：", "repairenddate", false},
};

const Field kFlags[] = {{"CheckBox1", "需发货标志", "needdelivery"},
                        {"CheckBox2", "需回访标志", "needvisit"},
                        {"CheckBox3", "返修标志", "repeatrepair"}};

// Enough for object names and columns, which are plain ASCII. The captions in the same tables are
// Chinese and go through fromUtf8 instead.
QString name(const char *latin) { return QString::fromLatin1(latin); }

// A date as text ("yyyy-MM-dd" or "yyyy-MM-dd hh:mm:ss") or as a cell.
QDateTime dateOf(const QVariant &v)
{
    // A null cell gives an invalid QDateTime, which stands for an empty date all through this
    // editor.
    if (v.isNull())
        return {};
    if (v.typeId() != QMetaType::QString)
        return v.toDateTime();
    const QString text = v.toString();
    // The longer form is tried first. "2024-03-05 14:30:00" is taken here; "2024-03-05" fails, is
    // read as a bare date below and becomes 2024-03-05 00:00:00.
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!t.isValid())
        t = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    // Text in neither form gets a last try by QVariant's own conversion; an empty text fails there
    // too and stays invalid.
    return t.isValid() ? t : v.toDateTime();
}

} // namespace

// Delegates with the repair kind, so both kinds run through the same set-up and differ only where
// install() or m_kind is asked.
RepairEditBill::RepairEditBill(const QVariantMap &args, QWidget *owner) : RepairEditBill(OrderKind::Repair, args, owner)
{
}

// Only builds the widgets; the order is read at the first showEvent. From then on m_loaded holds
// the values as read, currentValues() those in the boxes, and a save sends the difference between
// the two. "listRows" is the caller's row set, which writeBack updates; without it, or with an
// object of another type, the cast gives null and nothing is written back.
RepairEditBill::RepairEditBill(const OrderKind &kind, const QVariantMap &args, QWidget *owner)
    : FrameWindow(owner), m_kind(kind), m_repairId(frames::billOpening(args).id),
      m_action(args.value(QStringLiteral("EditAction")).toInt()), m_viewOnly(frames::billOpening(args).viewOnly),
      m_callerRows(qobject_cast<RowSet *>(args.value(QStringLiteral("listRows")).value<QObject *>())),
      m_order(new RowSet(this)),
      m_lookups(new RepairLookups(RepairForm::OrderEditor, this,
                                  kind == OrderKind::Installation ? OrderFamily::Installation : OrderFamily::Repair))
{
    setObjectName(install() ? QStringLiteral("TForm_IS_EditBill") : QStringLiteral("TForm_RP_EditBill"));
    setWindowTitle(kCaption);
    setMinimumSize(835, 500);
    // Stays 0 until the save button has finished without a refusal; whoever opened the editor can
    // read the outcome from this property.
    setProperty("Saved", 0);
    m_order->setObjectName(QStringLiteral("ClientDataSet1"));
    build();
}

RepairEditBill::~RepairEditBill() = default;

// Finds the box by object name, null where the kind has none. Code that walks the tables must test
// the result; the names used directly elsewhere exist for both kinds.
QLineEdit *RepairEditBill::edit(const char *n) const { return findChild<QLineEdit *>(name(n)); }
QComboBox *RepairEditBill::combo(const char *n) const { return findChild<QComboBox *>(name(n)); }
NullableDateEdit *RepairEditBill::date(const char *n) const { return findChild<NullableDateEdit *>(name(n)); }
// The box behind machineTextColumn(): 安装内容 for an installation, 报称故障 for a repair. Loading, saving
// and writing back all go through this pair, so box and column have to change together.
QComboBox *RepairEditBill::machineText() const { return install() ? combo("ComboBox1") : combo("BoxTrouble"); }
// A picked machine goes on to 报称故障 of a repair, to 附件 of an installation.
QComboBox *RepairEditBill::afterMachinePicked() const { return install() ? combo("BoxAffix") : combo("BoxTrouble"); }

// Makes the widgets and joins the signals once, without any order data. The type list stays empty
// here and is filled at the first show. Each object name set here is the key by which the rest of
// the class finds its box again.
void RepairEditBill::build()
{
    auto *lay = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    auto *title = new QLabel(kCaption, this);
    QFont f = title->font();
    f.setBold(true);
    f.setUnderline(true);
    title->setFont(f);
    head->addWidget(title);
    m_formal = new QRadioButton(QStringLiteral("正式客户"), this);
    m_formal->setObjectName(QStringLiteral("RadioButton1"));
    m_temporary = new QRadioButton(QStringLiteral("临时客户"), this);
    m_temporary->setObjectName(QStringLiteral("RadioButton2"));
    m_formal->setChecked(true);
    head->addWidget(m_formal);
    head->addWidget(m_temporary);
    head->addStretch();
    for (const auto &[caption, object] : {std::pair{"单据编号：", "Edit1"}, std::pair{"制单人：", "EditOP"}}) {
        head->addWidget(new QLabel(QString::fromUtf8(caption), this));
        auto *e = new QLineEdit(this);
        e->setObjectName(name(object));
        e->setReadOnly(true);
        head->addWidget(e);
    }
    lay->addLayout(head);

    auto *grid = new QGridLayout;
    int cell = 0;
    // A field under its caption, or under its link panel where the caption opens a picker.
    auto add = [&](const QString &caption, QWidget *w) {
        QWidget *label = nullptr;
        // The link panel is chosen by object name, so a widget must have its name before it is
        // passed to add(); without it the field would get a plain caption and no picker.
        const QString field = w->objectName();
        for (const auto &[object, panel] :
             {std::pair{"BoxCustomer", LinkPanel::Customer}, std::pair{"Edit4", LinkPanel::SN1},
              std::pair{"Edit11", LinkPanel::Adr}, std::pair{"BoxRepairmodal", LinkPanel::RepairModal},
              std::pair{"BoxFace", LinkPanel::Face}, std::pair{"BoxAffix", LinkPanel::Affix},
              std::pair{"BoxTrouble", LinkPanel::Trouble}})
            if (field == QLatin1String(object))
                label = m_lookups->linkPanel(panel);
        // Four fields to a row, each taking two columns. Cell 5 lands in row 1 with its caption in
        // column 2 and its box in column 3.
        grid->addWidget(label ? label : new QLabel(caption, this), cell / 4, (cell % 4) * 2);
        grid->addWidget(w, cell / 4, (cell % 4) * 2 + 1);
        ++cell;
    };
    for (const DateField &d : kDates) {
        if (install() && repairOnly(d.name))
            continue;
        auto *e = new NullableDateEdit(d.withTime, this);
        e->setObjectName(name(d.name));
        add(QString::fromUtf8(d.caption), e);
    }
    const std::pair<LookupBox, const char *> boxes[] = {
        {LookupBox::RepairMode, "维修方式："},  {LookupBox::Customer, "客户名称："},
        {LookupBox::Source, "单据来源："},      {LookupBox::Priority, "优先级："},
        {LookupBox::Department, "业务部门："},  {LookupBox::Salesman, "业务员："},
        {LookupBox::Brand, "机器品牌："},       {LookupBox::RepairType, "机器类别："},
        {LookupBox::RepairModal, "机器型号："}, {LookupBox::Shop, "购买商场："},
        {LookupBox::Provider, "保内厂商："},    {LookupBox::ProviderInfo, "信息费\n结算对象："},
    };
    for (const auto &[box, caption] : boxes) {
        // An installation shows its own mode box in the same place; heldOf makes the matching
        // change for the column, so the two have to agree.
        if (install() && box == LookupBox::RepairMode)
            add(QStringLiteral("安装方式："), m_lookups->box(LookupBox::InstallMode));
        else
            add(QString::fromUtf8(caption), m_lookups->box(box));
    }
    add(QStringLiteral("机器外观："), m_lookups->textBox(TextBox::Face));
    if (install())
        add(QStringLiteral("安装内容："), installContentBox(*m_lookups, this));
    else
        add(QStringLiteral("报称故障："), m_lookups->textBox(TextBox::Trouble));
    add(QStringLiteral("附件："), m_lookups->textBox(TextBox::Affix));
    for (const Field &e : kEdits) {
        if (install() && repairOnly(e.name))
            continue;
        auto *w = new QLineEdit(this);
        w->setObjectName(name(e.name));
        add(QString::fromUtf8(e.caption), w);
    }
    // Shown for information only: it is in none of the field tables and currentValues does not
    // read it, so the balance is never part of a save.
    auto *balance = new QLineEdit(this);
    balance->setObjectName(QStringLiteral("Edit6"));
    balance->setReadOnly(true);
    add(QStringLiteral("客户欠款："), balance);
    auto *types = new QComboBox(this);
    types->setObjectName(QStringLiteral("BoxBillType"));
    add(install() ? QStringLiteral("安装类别：") : QStringLiteral("维修类别："), types);
    for (const Field &c : kFlags) {
        if (install() && repairOnly(c.name))
            continue;
        auto *b = new QCheckBox(QString::fromUtf8(c.caption), this);
        b->setObjectName(name(c.name));
        // A check box carries its own caption, so it spans both columns of its cell.
        grid->addWidget(b, cell / 4, (cell % 4) * 2, 1, 2);
        ++cell;
    }
    m_snCount = new QLabel(this);
    m_snCount->setObjectName(QStringLiteral("LBSNCount"));
    // The byte count of serial number 1 takes the next free cell. Being the last field it does not
    // advance the counter; a field added after it would have to.
    grid->addWidget(m_snCount, cell / 4, (cell % 4) * 2);
    lay->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("BitBtn1"));
    auto *quit = new QPushButton(QStringLiteral("退出(&C)"), this);
    quit->setObjectName(QStringLiteral("BitBtn3"));
    // Enter moves on through the fields (and presses a button only when it has the focus).
    save->setAutoDefault(false);
    quit->setAutoDefault(false);
    // saveEditedOrder tests the same flag again, so a view-only editor saves nothing by another
    // way either.
    save->setEnabled(!m_viewOnly);
    buttons->addWidget(save);
    buttons->addWidget(quit);
    lay->addLayout(buttons);

    // The editor closes only when the save returns true, which includes an order with nothing
    // changed. After a refusal it stays open for correction.
    connect(save, &QPushButton::clicked, this, [this] {
        if (!saveEditedOrder())
            return;
        setProperty("Saved", 1);
        accept();
    });
    connect(quit, &QPushButton::clicked, this, [this] { close(); });
    // clicked and not toggled: loadOrder and customerModeOf set these buttons with setChecked,
    // which emits no clicked. With toggled, loading a formal order could empty the customer again.
    connect(m_formal, &QRadioButton::clicked, this, [this] { switchCustomerMode(true); });
    connect(m_temporary, &QRadioButton::clicked, this, [this] { switchCustomerMode(false); });
    // textChanged also fires when the code sets the text, so m_currentSn1 follows a picked machine
    // or a reload as well as typing. The label counts bytes, not characters.
    connect(edit("Edit4"), &QLineEdit::textChanged, this, [this](const QString &t) {
        m_currentSn1 = t;
        m_snCount->setText(QString::number(frames::codePageBytes(t)));
    });
    connect(edit("Edit4"), &QLineEdit::editingFinished, this, [this] { serialLeft(); });
    // Tidies the number when the box is left. The save key can come while the focus is still in
    // the box, so currentValues applies the same repair again.
    for (const char *n : {"Edit12", "Edit14"}) {
        QLineEdit *e = edit(n);
        connect(e, &QLineEdit::editingFinished, this, [e] { e->setText(repairedNumber(e->text())); });
    }
    // Mode 1 opens the picker by serial number, any other mode by customer.
    m_lookups->setCustomerOrMachinePicker([this](int mode) { pickCustomerOrMachine(mode == 1); });
    m_lookups->installEnterChain();
    m_lookups->installButtonTips();
    resize(829, 468);
}

// The balloon tip shown last, by any form, goes with the editor.
void RepairEditBill::closing() { DestroyCurrentBalloonTip(); }

void RepairEditBill::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    // Qt sends a show event each time the window is shown again; without this guard a later one
    // would reload the order and drop what has been typed.
    if (m_started)
        return;
    m_started = true;
    QComboBox *types = combo("BoxBillType");
    // The list has to be filled before loadOrder, which looks the order's type up in it with
    // findData; in an empty list that would find nothing.
    types->clear();
    if (install())
        for (const frames::Choice &c : kInstallTypes)
            types->addItem(c.text, c.value);
    else
        for (const frames::Choice &c : kBillTypes)
            types->addItem(c.text, c.value);
    loadOrder();
}

void RepairEditBill::loadOrder()
{
    ClearGridSort(*m_order);
    m_order->disableControls();
    // Both kinds share one row set and differ in query number and key column. The id is a qint64
    // turned to text, so the condition holds nothing but digits and perhaps a sign.
    OpenQuery(*m_order, queryRequest(0, 0, install() ? 75 : kRepairList, 1,
                                     (install() ? QStringLiteral(" a.installid=") : QStringLiteral(" a.repairid=")) +
                                         QString::number(m_repairId)));
    m_order->enableControls();
    // An order that cannot be read leaves every field empty; the save then refuses.
    const bool any = m_order->isActive() && !m_order->isEmpty();
    // Gives a null value for every column when no row came back; from that follow empty texts, ids
    // of 0, cleared flags and empty dates.
    auto cell = [&](const char *column) { return any ? m_order->value(0, name(column)) : QVariant(); };

    // The values changeList later compares with. They are replaced at every load, so that after a
    // reload only changes made to the fresh order count as changes.
    for (const ChangeColumn &c : changeColumns(m_kind))
        m_loaded.insert(c.column, loadedValue(c, cell(c.column.toLatin1().constData())));
    // Cleared first, so that a version from an earlier read is never sent with this one. If the
    // row lacks the column it stays unset, and the save sends an empty text in its place.
    m_version.reset();
    if (const int v = any ? m_order->fieldIndex(QString::fromLatin1(billversion::kColumn)) : -1; v >= 0)
        m_version = m_order->value(0, v).toLongLong();
    // Read again after a refused save, the order may have turned temporary or formal.
    const bool temporary = cell("customerid").toLongLong() == 1;
    // The two buttons exclude each other, and Qt ignores unchecking the one that is checked. The
    // call that passes true moves the mark, so the pair works in either order.
    m_temporary->setChecked(temporary);
    m_formal->setChecked(!temporary);
    m_lookups->box(LookupBox::Customer)->setEnabled(!temporary);
    edit("Edit1")->setText(cell("billcode").toString());
    edit("EditOP")->setText(cell("by_op").toString());
    for (const HeldBox &h : heldOf(m_kind))
        m_lookups->setHeld(h.box, cell(h.column).toLongLong(), cell(h.display).toString());
    // Taken from m_loaded and not from the cell, so that the text in the box starts from the value
    // the save compares with.
    for (const Field &e : kEdits)
        if (QLineEdit *w = edit(e.name))
            w->setText(m_loaded.value(name(e.column)).toString());
    // Brings both numbers to the common number text; an empty text counts as 0.
    for (const char *n : {"Edit12", "Edit14"})
        edit(n)->setText(frames::numberText(edit(n)->text().toDouble()));
    edit("Edit6")->setText(frames::numberText(cell("by_customerbalance").toDouble()));
    m_lookups->textBox(TextBox::Face)->setCurrentText(cell("face").toString());
    machineText()->setCurrentText(cell(machineTextColumn()).toString());
    m_lookups->textBox(TextBox::Affix)->setCurrentText(cell("affix").toString());
    QComboBox *types = combo("BoxBillType");
    // A type that is not in the list gives index -1 and leaves the box without a choice;
    // currentValues then returns the loaded type instead. A null type reads as 0 and shows 保外.
    types->setCurrentIndex(types->findData(cell("billtype").toInt()));
    for (const DateField &d : kDates)
        if (NullableDateEdit *e = date(d.name))
            e->setValue(dateOf(cell(d.column)));
    for (const Field &f : kFlags)
        if (auto *b = findChild<QCheckBox *>(name(f.name)))
            b->setChecked(cell(f.column).toInt() != 0);
    // Kept for saveEditedOrder, which asks about other open orders only when the serial number
    // differs from this one.
    m_loadedSn1 = cell("sn1").toString();
    // The lookup starts from the loaded serial number: leaving its box untouched finds nothing new.
    m_checkedSn1 = m_loadedSn1;

    if (m_action == kLockedAction)
        for (QWidget *w :
             {static_cast<QWidget *>(m_formal), static_cast<QWidget *>(m_temporary),
              m_lookups->linkPanel(LinkPanel::Customer), static_cast<QWidget *>(m_lookups->box(LookupBox::Customer)),
              m_lookups->linkPanel(LinkPanel::SN1), static_cast<QWidget *>(m_lookups->box(LookupBox::Shop)),
              static_cast<QWidget *>(m_lookups->box(LookupBox::Provider)),
              static_cast<QWidget *>(m_lookups->box(LookupBox::ProviderInfo))})
            w->setEnabled(false);
    // The customer box gets the focus only for a formal customer under action 0; it is disabled
    // for a temporary customer and under the locked action. Otherwise the mode box of the kind
    // comes first.
    QWidget *first = temporary || m_action != 0 ? static_cast<QWidget *>(m_lookups->box(heldOf(m_kind)[0].box))
                                                : static_cast<QWidget *>(m_lookups->box(LookupBox::Customer));
    first->setFocus();
}

void RepairEditBill::switchCustomerMode(bool formal)
{
    auto *customer = m_lookups->box(LookupBox::Customer);
    // Going formal only empties the customer, for the clerk to choose one; contact, address,
    // department and salesman stay as they were.
    if (formal) {
        customer->setEnabled(true);
        m_lookups->setHeld(LookupBox::Customer, 0, QString());
        customer->setFocus();
        return;
    }
    customer->setEnabled(false);
    // A row set shared by the whole client: the next query into it replaces the rows, so the
    // values are copied to the boxes at once. serialLeft uses the same one.
    RowSet &shared = clientContext().cltCDS2;
    if (!OpenQuery(shared, queryRequest(0, 0, 44, 1, kTemporaryCustomer)) || shared.isEmpty())
        return;
    m_lookups->setHeld(LookupBox::Customer, shared.value(0, u"companyid").toLongLong(),
                       shared.value(0, u"name").toString());
    m_lookups->setHeld(LookupBox::Department, shared.value(0, u"departmentid").toLongLong(),
                       shared.value(0, u"by_department").toString());
    m_lookups->setHeld(LookupBox::Salesman, shared.value(0, u"salesmanid").toLongLong(),
                       shared.value(0, u"by_salesman").toString());
    edit("Edit11")->setText(shared.value(0, u"adr").toString());
    edit("Edit7")->setText(shared.value(0, u"linkman").toString());
    edit("Edit8")->setText(shared.value(0, u"phone").toString());
    // The temporary customer is shown without a debt, whatever balance the box held for the
    // customer before.
    edit("Edit6")->setText(QStringLiteral("0"));
    edit("Edit7")->setFocus();
}

// The customer mode a filled customer asks for: a real customer formal (switching to
// it empties the customer first), the temporary one temporary without asking the
// server for its record again.
void RepairEditBill::customerModeOf(qint64 customer)
{
    // An id of 0, a machine without a customer, counts as temporary just like id 1; from 2 on the
    // customer is a real one.
    if (customer >= 2) {
        if (!m_formal->isChecked()) {
            // setChecked sends no clicked signal, so the switch has to be called by hand.
            m_formal->setChecked(true);
            switchCustomerMode(true);
        }
        m_lookups->box(LookupBox::Customer)->setEnabled(true);
    } else {
        // switchCustomerMode(false) is not called here because it would query into the shared row
        // set, and serialLeft passes that very set to machineFill, which still has most of its
        // fields to read from it.
        m_temporary->setChecked(true);
        m_lookups->box(LookupBox::Customer)->setEnabled(false);
    }
}

void RepairEditBill::machineFill(const RowSet &rows)
{
    const qint64 customer = rows.fieldValue(u"customerid").toLongLong();
    // Has to come before the customer is set: going from temporary to formal empties the customer
    // box, and the other way round the new customer would be lost.
    customerModeOf(customer);
    m_lookups->setHeld(LookupBox::Customer, customer, rows.fieldValue(u"by_customer").toString());
    edit("Edit7")->setText(rows.fieldValue(u"linkman").toString());
    edit("Edit8")->setText(rows.fieldValue(u"phone").toString());
    edit("Edit11")->setText(rows.fieldValue(u"adr").toString());
    edit("Edit6")->setText(rows.fieldValue(u"by_balance").toString());
    m_lookups->setHeld(LookupBox::Department, rows.fieldValue(u"by_departmentid").toLongLong(),
                       rows.fieldValue(u"by_department").toString());
    m_lookups->setHeld(LookupBox::Salesman, rows.fieldValue(u"by_salesmanid").toLongLong(),
                       rows.fieldValue(u"by_salesman").toString());
    m_lookups->setHeld(LookupBox::Brand, rows.fieldValue(u"by_brandid").toLongLong(),
                       rows.fieldValue(u"by_brand").toString());
    m_lookups->setHeld(LookupBox::RepairType, rows.fieldValue(u"by_repairtypeid").toLongLong(),
                       rows.fieldValue(u"by_repairtype").toString());
    m_lookups->setHeld(LookupBox::RepairModal, rows.fieldValue(u"repairmodalid").toLongLong(),
                       rows.fieldValue(u"by_repairmodal").toString());
    m_lookups->textBox(TextBox::Face)->setCurrentText(rows.fieldValue(u"face").toString());
    // Setting the text also updates m_currentSn1 through textChanged. When serialLeft made the
    // fill it then marks this number as checked, so the filled machine is not looked up again.
    edit("Edit4")->setText(rows.fieldValue(u"sn1").toString());
    edit("Edit9")->setText(rows.fieldValue(u"sn2").toString());
    m_lookups->setHeld(LookupBox::Shop, rows.fieldValue(u"shopid").toLongLong(),
                       rows.fieldValue(u"by_shop").toString());
    edit("Edit14")->setText(rows.fieldValue(u"by_performancepoint").toString());
    findChild<QCheckBox *>(QStringLiteral("CheckBox2"))->setChecked(rows.fieldValue(u"by_visit").toInt() != 0);
    date("DBDateTimeEditEh4")->setValue(dateOf(rows.fieldValue(u"buydate")));
    date("DBDateTimeEditEh1")->setValue(dateOf(rows.fieldValue(u"producedate")));
    date("DBDateTimeEditEh2")->setValue(dateOf(rows.fieldValue(u"installdate")));
    edit("Edit10")->setText(rows.fieldValue(u"invoiceno").toString());
}

// Used when a customer was picked without a machine. The columns have other names than in a
// machine row (companyid, name, balance, visit), and brand, model, serial numbers and dates keep
// what they hold.
void RepairEditBill::customerFill(const RowSet &rows)
{
    const qint64 customer = rows.fieldValue(u"companyid").toLongLong();
    // As in machineFill, the mode is settled before the customer is set, because the switch to
    // formal empties the box.
    customerModeOf(customer);
    m_lookups->setHeld(LookupBox::Customer, customer, rows.fieldValue(u"name").toString());
    edit("Edit7")->setText(rows.fieldValue(u"linkman").toString());
    edit("Edit8")->setText(
        customerPhoneText(rows.fieldValue(u"phone").toString(), rows.fieldValue(u"mobile").toString()));
    edit("Edit11")->setText(rows.fieldValue(u"adr").toString());
    edit("Edit6")->setText(rows.fieldValue(u"balance").toString());
    m_lookups->setHeld(LookupBox::Department, rows.fieldValue(u"by_departmentid").toLongLong(),
                       rows.fieldValue(u"by_department").toString());
    m_lookups->setHeld(LookupBox::Salesman, rows.fieldValue(u"salesmanid").toLongLong(),
                       rows.fieldValue(u"by_salesman").toString());
    findChild<QCheckBox *>(QStringLiteral("CheckBox2"))->setChecked(rows.fieldValue(u"visit").toInt() != 0);
    edit("Edit7")->setFocus();
}

// Opens the picker on the machines with the serial number typed so far, or on the customers with
// the text in the customer box. Cancelling changes no field.
void RepairEditBill::pickCustomerOrMachine(bool bySerial)
{
    QVariantMap args;
    if (bySerial) {
        args.insert(QStringLiteral("StartOnDevices"), true);
        args.insert(QStringLiteral("PresetSerial"), edit("Edit4")->text());
    } else {
        args.insert(QStringLiteral("PresetCustomer"), m_lookups->box(LookupBox::Customer)->currentText());
    }
    // The row sets read below are children of the picker, so it has to live until the fills have
    // copied their values; the unique_ptr keeps it to the end of this method.
    const std::unique_ptr<QWidget> picker = frames::runRegisteredForm(
        this, QStringLiteral("TForm_AA_CustomerItem_Select2"), args, QStringLiteral("选择客户、机器资料"));
    if (!picker)
        return;
    // 1 is a choice by customer, 3 one from the third row set. Any other result, and 0 when the
    // property is missing, leaves the order alone.
    const int result = picker->property("pickResult").toInt();
    auto rows = [&](const char *n) { return picker->findChild<RowSet *>(name(n)); };
    if (result == 1) {
        RowSet *devices = rows("ClientDataSet2");
        // With a machine in the second row set the machine fills the order, its customer included;
        // a customer without machines fills only the customer's part.
        if (devices && devices->isActive() && !devices->isEmpty()) {
            machineFill(*devices);
            afterMachinePicked()->setFocus();
        } else if (RowSet *customers = rows("ClientDataSet1")) {
            customerFill(*customers);
        }
    } else if (result == 3) {
        if (RowSet *found = rows("ClientDataSet3")) {
            machineFill(*found);
            afterMachinePicked()->setFocus();
        }
    }
}

void RepairEditBill::serialLeft()
{
    // Asks the server only for a number that is not empty and has changed since the last check,
    // and only under action 0. Passing through the box does not overwrite the order with the
    // machine's data again.
    if (m_currentSn1 != m_checkedSn1 && m_action == 0 && !m_currentSn1.isEmpty()) {
        RowSet &shared = clientContext().cltCDS2;
        if (OpenQuery(shared,
                      queryRequest(0, 0, 74, 1,
                                   machinesOfSerialCondition(m_currentSn1, m_lookups->held(LookupBox::Customer))))) {
            // Two or more machines cannot be told apart by the number, so the clerk is asked and
            // goes on to the picker; exactly one fills the order at once; none leaves the fields
            // as they are.
            if (shared.rowCount() >= 2) {
                if (AskYesNo(this, kManyMachines))
                    pickCustomerOrMachine(true);
            } else if (shared.rowCount() == 1) {
                machineFill(shared);
                m_lookups->textBox(TextBox::Affix)->setFocus();
            }
        }
    }
    // Read from the box, since a fill may have changed the number meanwhile. It is noted after a
    // refused question too, so the same number is not asked about at every leave.
    m_checkedSn1 = edit("Edit4")->text();
}

Values RepairEditBill::currentValues() const
{
    Values v;
    // The held id is reported, not the text in the box; 0 stands for no choice.
    for (const HeldBox &h : heldOf(m_kind))
        v.insert(name(h.column), m_lookups->held(h.box));
    for (const Field &e : kEdits)
        if (QLineEdit *w = edit(e.name))
            v.insert(name(e.column), w->text());
    // Replaces the texts inserted by the loop above with numbers, so that 5 and 5.0 compare as
    // equal in the change list.
    for (const char *column : {"timelimit", "performancepoint"}) {
        const QString text = repairedNumber(v.value(name(column)).toString());
        v.insert(name(column), text.toDouble());
    }
    v.insert(QStringLiteral("face"), m_lookups->textBox(TextBox::Face)->currentText());
    v.insert(name(machineTextColumn()), machineText()->currentText());
    v.insert(QStringLiteral("affix"), m_lookups->textBox(TextBox::Affix)->currentText());
    const QComboBox *types = combo("BoxBillType");
    // An order type outside the list keeps the loaded one.
    v.insert(QStringLiteral("billtype"),
             types->currentIndex() >= 0 ? types->currentData().toDouble() : m_loaded.value(QStringLiteral("billtype")));
    // As text, where an empty text means no date; writeBack turns it back into a date or a null
    // cell.
    for (const DateField &d : kDates)
        if (NullableDateEdit *e = date(d.name))
            v.insert(name(d.column), e->valueText());
    for (const Field &f : kFlags)
        if (auto *b = findChild<QCheckBox *>(name(f.name)))
            v.insert(name(f.column), b->isChecked());
    return v;
}

// A refusal sends the clerk back to the serial number, the field that raised the question.
bool RepairEditBill::openOrderQuestion(const QString &serial)
{
    if (openOrderAccepted(this, serial, m_kind))
        return true;
    edit("Edit4")->setFocus();
    return false;
}

bool RepairEditBill::saveEditedOrder()
{
    // The steps below build on each other: pickers settled, values brought to their filed form,
    // checked, the open-order question asked, the change list made and only then the server
    // called. A false from any of them leaves the order unsent and the editor open.
    if (m_viewOnly)
        return false;
    // 保存's key leaves the focus in a box: a name typed over the order's and not picked is
    // settled first (offered as a new one where the box offers it), never sent as none; a
    // box whose offer ends without a choice stops the save there.
    if (!frames::settlePickers(this))
        return false;
    // From here on only these values count, not the boxes: check, question, change list and
    // takeFiled have to see the same form of each value.
    const Values now = orderAsFiled(currentValues(), m_loaded);
    if (const auto refusal = checkEditedOrder(now, m_kind)) {
        ShowMessage(this, refusal->message);
        // The refusal names its control by object name; if the form has no such control the
        // message alone is shown.
        if (QWidget *w = findChild<QWidget *>(refusal->control))
            w->setFocus();
        return false;
    }
    const QString serial = now.value(QStringLiteral("sn1")).toString();
    // An order that keeps its serial number raises no question, and neither does an empty one.
    if (!serial.isEmpty() && serial != m_loadedSn1 && !openOrderQuestion(serial))
        return false;
    // Holds only the columns that differ from m_loaded. Nothing changed counts as a successful
    // save without a call to the server.
    const QString set = changeList(m_loaded, now, m_kind);
    if (set.isEmpty())
        return true;
    // The server reads these by position, so their order must not change: the kind (0
    // installation, 1 repair), a fixed 2, order id, change list, staff id, action and the version
    // read with the order.
    const QVariantList request = requestOf({install() ? 0 : 1, 2, m_repairId, set, clientContext().currentStaffId(),
                                            m_action, m_version ? QString::number(*m_version) : QString()});
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &result) {
        QVariant in = request;
        return d.ISRP_EditBill(in, result);
    });
    clientContext().lastSrvResult = a.ok ? 0 : -1;
    if (!frames::reportWrite(this, a, kSaveFailed, kSaveFailed)) {
        // Changed meanwhile: what the clerk typed was typed over the order as it was; the
        // order as it is now takes its place, in the editor and in the desk's row.
        if (!a.raised && a.message == billversion::kBillChangedMeanwhile) {
            // loadOrder comes first because writeBack takes its values from the boxes. It also
            // renews m_loaded and the version, so the next save is measured against the order as
            // it is now.
            loadOrder();
            writeBack();
        }
        return false;
    }
    // The save has moved the order to a new version. If the answer carries none, the old one must
    // not be sent again, so it stays unset.
    m_version.reset();
    if (const QString v = a.text(1); !v.isEmpty())
        m_version = v.toLongLong();
    // Before writeBack, which reads the boxes: the other way round the desk's row would get the
    // serial numbers as typed.
    takeFiled(now);
    writeBack();
    return true;
}

// After a save the editor holds what the server filed: the serial numbers in their kept
// form, so that the desk's row and a following save see the stored values.
void RepairEditBill::takeFiled(const Values &filed)
{
    for (const auto &[box, column] : {std::pair{"Edit4", "sn1"}, std::pair{"Edit9", "sn2"}})
        edit(box)->setText(filed.value(name(column)).toString());
    // The filed values become the new base of comparison, so a second save sends only what changed
    // after this one. A column the editor did not report keeps its loaded value.
    for (const ChangeColumn &c : changeColumns(m_kind))
        if (filed.contains(c.column))
            m_loaded.insert(c.column, filed.value(c.column));
    // Taken after the box was set above. With both marks on the filed number, neither the machine
    // lookup nor the open-order question comes up again for it.
    m_loadedSn1 = m_checkedSn1 = edit("Edit4")->text();
}

// Brings the caller's list up to date without a new query. The caller's current row is taken for
// the edited order, and no id is compared, so the caller has to keep that row current while the
// editor is open.
void RepairEditBill::writeBack()
{
    RowSet *rows = m_callerRows.data();
    if (!rows || rows->isEmpty() || rows->currentRow() < 0)
        return;
    const int r = rows->currentRow();
    auto put = [&](const QString &column, const QVariant &value) {
        // The desks' lists have different columns; one that a list lacks is passed over.
        if (rows->fieldIndex(column) >= 0)
            rows->setValue(r, column, value);
    };
    for (const HeldBox &h : heldOf(m_kind)) {
        // Under the locked action the provider could not be changed here, so neither its name nor,
        // below, its id is touched in the caller's row.
        if (h.box == LookupBox::Provider && m_action == kLockedAction)
            continue;
        put(name(h.display), m_lookups->box(h.box)->currentText());
    }
    if (m_action != kLockedAction)
        put(QStringLiteral("providerid"), m_lookups->held(LookupBox::Provider));
    const Values now = currentValues();
    for (const Field &e : kEdits)
        if (now.contains(name(e.column)))
            put(name(e.column), now.value(name(e.column)));
    for (const char *column : {"face", machineTextColumn(), "affix"})
        put(name(column), now.value(name(column)));
    // The row holds flags as 1 and 0, the form loadOrder tests for, while currentValues reports
    // them as bool.
    for (const Field &f : kFlags)
        if (now.contains(name(f.column)))
            put(name(f.column), now.value(name(f.column)).toBool() ? 1 : 0);
    for (const DateField &d : kDates) {
        if (!now.contains(name(d.column)))
            continue;
        const QString text = now.value(name(d.column)).toString();
        // An emptied date goes back as a null cell, any other as a date value rather than text,
        // like the cells the list read itself.
        put(name(d.column), text.isEmpty() ? QVariant() : QVariant(dateOf(text)));
    }
    // currentValues reports the type as a double for the comparison; the row gets the whole number
    // and, next to it, the text shown for it.
    put(QStringLiteral("billtype"), int(now.value(QStringLiteral("billtype")).toDouble()));
    put(QStringLiteral("by_billtype"), combo("BoxBillType")->currentText());
    rows->acceptChanges();
}

namespace {

// The lambda runs while statics are initialised, so the form can be opened by its class name
// without anyone calling this unit. EditAction is 0 by default, the ordinary edit with customer
// and serial number lookup open.
const frames::DialogRegistrar<RepairEditBill> registration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_RP_EditBill");
    info.caption = kCaption;
    info.query = kRepairList;
    info.condition = QStringLiteral(" a.repairid=0");
    info.reachedFrom = QStringLiteral("the repair desks (dispatch control, quality check, settlement, audit)");
    info.args = frames::billArguments({});
    info.args.insert(QStringLiteral("EditAction"), 0);
    return info;
}());

// The same class registered a second time. The extra argument is the order kind, from which the
// constructor sets the object name that matches this formClass; the query is the one loadOrder
// opens for installations.
const frames::DialogRegistrar<RepairEditBill> installRegistration(
    [] {
        frames::FormInfo info;
        info.formClass = QStringLiteral("TForm_IS_EditBill");
        info.caption = kCaption;
        info.query = 75;
        info.condition = QStringLiteral(" a.installid=0");
        info.reachedFrom = QStringLiteral("the installation desks (dispatch, settlement, audit)");
        info.args = frames::billArguments({});
        info.args.insert(QStringLiteral("EditAction"), 0);
        return info;
    }(),
    OrderKind::Installation);

} // namespace

} // namespace vendrel::client::repair
