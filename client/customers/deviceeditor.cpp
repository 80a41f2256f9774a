// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/customers/deviceeditor.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/customers/companysave.h"
#include "client/frames/fieldcontrols.h"
#include "client/frames/pickers.h"
#include "client/session/appsrvdisp.h"
#include "common/serialtext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vendrel::client::customers {

namespace {

// These two lists choose how a column is written: dates and ids turn into NULL when cleared,
// unlike texts. Date columns are also walked when the form is loaded and written back.
const QStringList kDates = {"buydate", "producedate", "installdate", "providerenddate", "repairenddate"};
const QStringList kIds = {"customerid", "repairmodalid", "shopid"};

// Plain pointers instead of QString let the table be constexpr; checkDevice() converts an entry
// when it needs it.
struct Limit {
    const char *column;
    const char *control;
    int bytes;
    const char16_t *message;
};
// The order decides which message comes first. The control is an object name set in build(), and
// the focus goes there after the message, so the two must stay equal.
constexpr Limit kLimits[] = {{"linkman", "Edit4", 50, u"联系人太长！"},   {"phone", "Edit5", 50, u"联系电话太长！"},
                             {"adr", "Edit7", 100, u"地址太长！"},       {"face", "BoxFace", 50, u"外观太长！"},
                             {"sn1", "Edit17", 100, u"SN1太长！"},       {"sn2", "Edit1", 100, u"SN2太长！"},
                             {"invoiceno", "Edit3", 50, u"发票号码太长！"}, {"remark", "Edit6", 500, u"备注太长！"}};

// Where Enter moves the focus, field by field down the form; "#save" is the first
// enabled save button (else 取消退出). The drop-down boxes move on by their own Enter
// and after a pick.
const QStringList kEnterChain = {"Edit2",           "Edit4",           "Edit5",          "Edit7",
                                 "BoxRepairmodal",  "BoxFace",         "Edit17",         "Edit1",
                                 "BoxShop",         "DateTimePicker5", "Edit3",          "DateTimePicker6",
                                 "DateTimePicker1", "DateTimePicker2", "DateTimePicker3", "BoxDevicestate",
                                 "Edit6",           "#save"};

// The role is the name of a flag column, for example "shop" gives "a.shop=1". In the search
// condition the %1 is left in place for the text being searched, with the outer percent signs as
// the LIKE wildcards.
frames::PickerProfile companyProfile(const char *role, const QString &notFound)
{
    frames::PickerProfile p = frames::PickerProfile::twoColumn(44, QStringLiteral("companyid"), notFound);
    p.baseCondition = QStringLiteral("a.useflag=0 and a.%1=1 and a.companyid>1").arg(QString::fromLatin1(role));
    p.searchCondition = QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%' or a.tablecode like '%%1%')");
    return p;
}

} // namespace

// This list drives record(), the SET list and the insert lists. A new column also needs a box
// registered in build() or its own line in record(), and its kind handled where the lists are
// built.
const QStringList &deviceRecordColumns()
{
    static const QStringList c = {"customerid", "linkman",   "phone",       "adr",         "repairmodalid",
                                  "face",       "sn1",       "sn2",         "shopid",      "buydate",
                                  "invoiceno",  "producedate", "installdate", "providerenddate", "repairenddate",
                                  "devicestate", "remark",   "useflag"};
    return c;
}

// Returns the message and the object name of the control to focus; an empty message means that all
// checks passed. The customer is demanded only in mode 2, where the user picks it in the form.
QPair<QString, QString> checkDevice(const DeviceRecord &r, int customerMode)
{
    if (customerMode == 2 && r.value(QStringLiteral("customerid")).toLongLong() == 0)
        return {QStringLiteral("客户名称不能为空！"), QStringLiteral("BoxCustomer")};
    for (const Limit &l : kLimits)
        if (frames::codePageBytes(r.value(QString::fromLatin1(l.column))) > l.bytes)
            return {QString::fromUtf16(l.message), QString::fromLatin1(l.control)};
    return {};
}

// Compares the texts directly. That works because both records come from record(), which writes
// ids, dates and flags in one fixed form, so equal values have equal texts.
QString deviceSetList(const DeviceRecord &now, const DeviceRecord &loaded)
{
    QStringList parts;
    for (const QString &c : deviceRecordColumns()) {
        const QString v = now.value(c);
        if (v == loaded.value(c))
            continue;
        // A cleared model, from "7" to "0", gives "repairmodalid=NULL"; a cleared date likewise
        // gives NULL, while an emptied text goes through the last branch as a literal.
        if (kIds.contains(c))
            parts << c + QLatin1Char('=') + (v.toLongLong() == 0 ? QStringLiteral("NULL") : QString::number(v.toLongLong()));
        else if (kDates.contains(c))
            parts << c + QLatin1Char('=') + (v.isEmpty() ? QStringLiteral("NULL") : SqlLiteral(v));
        else if (c == QLatin1String("devicestate"))
            parts << c + QLatin1Char('=') + QString::number(v.toInt());
        else if (c == QLatin1String("useflag"))
            parts << c + QLatin1Char('=') + (v == QLatin1String("1") ? QStringLiteral("-1") : QStringLiteral("0"));
        else
            parts << c + QLatin1Char('=') + SqlLiteral(v);
    }
    // Added even when no column differs; saveRecord() avoids such an empty change by returning
    // before it gets here.
    parts << QStringLiteral("updatetime=") + SqlLiteral(workstationStamp())
          << QStringLiteral("updateopid=") + QString::number(clientContext().currentStaffId());
    return parts.join(QLatin1Char(','));
}

// Sends what is filled in and leaves the rest out: id 0, state 0, an unticked flag and empty texts
// or dates do not appear. The two lists are matched by position, so each column must be added
// together with its value.
QPair<QString, QString> deviceInsertLists(const DeviceRecord &r)
{
    QStringList cols, vals;
    for (const QString &c : deviceRecordColumns()) {
        // Held back for the end of the lists, where it is written even when it is 0.
        if (c == QLatin1String("customerid"))
            continue;
        const QString v = r.value(c);
        if (kIds.contains(c)) {
            if (v.toLongLong() != 0) {
                cols << c;
                vals << QString::number(v.toLongLong());
            }
        } else if (c == QLatin1String("devicestate")) {
            if (v.toInt() != 0) {
                cols << c;
                vals << QString::number(v.toInt());
            }
        } else if (c == QLatin1String("useflag")) {
            if (v == QLatin1String("1")) {
                cols << c;
                vals << QStringLiteral("-1");
            }
        } else if (!v.isEmpty()) {
            cols << c;
            vals << SqlLiteral(v);
        }
    }
    // The three names and the three values below them are in the same order and must stay so.
    cols << QStringLiteral("updatetime") << QStringLiteral("updateopid") << QStringLiteral("customerid");
    vals << SqlLiteral(workstationStamp()) << QString::number(clientContext().currentStaffId())
         << QString::number(r.value(QStringLiteral("customerid")).toLongLong());
    return {cols.join(QLatin1Char(',')), vals.join(QLatin1Char(','))};
}

// Only the first serial number is tested. Devices without one would all match each other on an
// empty text, so an empty number gets a condition on a negative id instead.
QString deviceDuplicateCondition(const DeviceRecord &r)
{
    const QString sn1 = r.value(QStringLiteral("sn1"));
    return sn1.isEmpty() ? QStringLiteral("devicedetailid<0") : QStringLiteral("sn1=") + SqlLiteral(sn1);
}

// Brings a serial number the user changed into the form in which it is kept. One that was not
// touched stays exactly as loaded, so saving another field does not rewrite an older number.
DeviceRecord deviceAsFiled(DeviceRecord now, const DeviceRecord &loaded)
{
    for (const QString &c : {QStringLiteral("sn1"), QStringLiteral("sn2")})
        if (now.value(c) != loaded.value(c))
            now[c] = keptSerial(now.value(c));
    return now;
}

// Joins both numbers without repeating one: "123" and "456" give "123,456", "123" twice gives
// "123", and an empty phone gives the mobile without a comma.
QString DeviceEditor::customerPhone(const QString &phone, const QString &mobile)
{
    QString t = phone;
    if (!mobile.isEmpty() && mobile != phone) {
        if (!t.isEmpty())
            t += QLatin1Char(',');
        t += mobile;
    }
    return t;
}

DeviceEditor::DeviceEditor(const Setup &setup, QWidget *owner)
    : RecordDialog(setup.list, setup.editMode, owner), m_s(setup)
{
    // The object names here and in build() are more than labels: focus, the Enter chain and the
    // field lookups find the widgets by them.
    setObjectName(QStringLiteral("TForm_AA_Devicedetail_Edit1"));
    setWindowTitle(QStringLiteral("机器资料"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    build();
}

// Gives null for an unknown name. The callers in this class use the result unchecked, so the boxes
// they name must exist from build() on.
frames::PickerCombo *DeviceEditor::box(const QString &name) const { return findChild<frames::PickerCombo *>(name); }

// Creates the widgets in the order shown and registers most of them by column in m_byColumn,
// through which record(), load() and saveRecord() reach them. The Enter chain is installed last
// because it looks the finished widgets up by name.
void DeviceEditor::build()
{
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Everything made here is a QLineEdit, which is what makes the static casts on text columns
    // elsewhere in the class valid.
    auto line = [this, form](const QString &name, QWidget *label, const QString &column) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        m_byColumn.insert(column, e);
        form->addRow(label, e);
        return e;
    };
    auto label = [this](const QString &t) { return new QLabel(t, this); };
    // Boxes registered here are read by record() through their chosen id, not through the text
    // they show.
    auto picker = [this, form](const QString &name, QWidget *lab, const QString &column, const frames::PickerProfile &p) {
        auto *b = new frames::PickerCombo(p, this);
        b->setObjectName(name);
        m_byColumn.insert(column, b);
        form->addRow(lab, b);
        return b;
    };
    frames::PickerCombo *customer = picker(QStringLiteral("BoxCustomer"), label(QStringLiteral("客户名称：")),
                                           QStringLiteral("customerid"),
                                           companyProfile("customer", QStringLiteral("该客户名称不存在，请重新选择！")));
    // Shown for information and not registered by column, so the number takes no part in the
    // record or in the test for changes.
    m_customerNo = new QLineEdit(this);
    m_customerNo->setObjectName(QStringLiteral("Edit2"));
    m_customerNo->setReadOnly(true);
    form->addRow(QStringLiteral("客户编号："), m_customerNo);
    // A pick replaces the contact, the phone and the address by those of the chosen customer, even
    // if something was typed there. These boxes are created further down; they are looked up when
    // the pick happens, so the order does no harm.
    connect(customer, &frames::PickerCombo::picked, this, [this, customer] {
        const QVariantMap row = customer->chosenRow();
        m_customerNo->setText(row.value(QStringLiteral("tablecode")).toString());
        static_cast<QLineEdit *>(m_byColumn.value(QStringLiteral("linkman")))->setText(row.value(QStringLiteral("linkman")).toString());
        static_cast<QLineEdit *>(m_byColumn.value(QStringLiteral("phone")))
            ->setText(customerPhone(row.value(QStringLiteral("phone")).toString(), row.value(QStringLiteral("mobile")).toString()));
        static_cast<QLineEdit *>(m_byColumn.value(QStringLiteral("adr")))->setText(row.value(QStringLiteral("adr")).toString());
    });
    line(QStringLiteral("Edit4"), label(QStringLiteral("联系人：")), QStringLiteral("linkman"));
    line(QStringLiteral("Edit5"), label(QStringLiteral("联系电话：")), QStringLiteral("phone"));
    // The caption of the address row is itself a button. Without auto-default, pressing Enter
    // elsewhere in the dialog does not trigger it.
    auto *adr = new QPushButton(QStringLiteral("地址"), this);
    adr->setObjectName(QStringLiteral("Panel_HintAdr"));
    adr->setFlat(true);
    adr->setAutoDefault(false);
    adr->setToolTip(QStringLiteral("点击选择详细地址"));
    // The form returned is owned here and deleted at the end of the handler, so its answer is read
    // from its properties before that. A form that was not confirmed leaves the address as it was.
    connect(adr, &QPushButton::clicked, this, [this] {
        std::unique_ptr<QWidget> p =
            frames::runRegisteredForm(this, QStringLiteral("TForm_AA_Adr_Select1"), {}, QStringLiteral("选择地址"));
        if (p && p->property("confirmed").toBool())
            static_cast<QLineEdit *>(m_byColumn.value(QStringLiteral("adr")))->setText(p->property("addressText").toString());
    });
    line(QStringLiteral("Edit7"), adr, QStringLiteral("adr"));
    // The model list offers entries whose useflag is 0; typed text is matched against the name and
    // its initials.
    frames::PickerProfile model =
        frames::PickerProfile::oneColumn(49, QStringLiteral("repairmodalid"), QStringLiteral("该机器型号不存在，请重新选择！"));
    model.baseCondition = QStringLiteral(" a.useflag=0");
    model.searchCondition = QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%')");
    auto *modelCaption = new QPushButton(QStringLiteral("机器型号"), this);
    modelCaption->setObjectName(QStringLiteral("Panel_HintRepairmodal"));
    modelCaption->setFlat(true);
    modelCaption->setAutoDefault(false);
    frames::PickerCombo *modelBox =
        picker(QStringLiteral("BoxRepairmodal"), modelCaption, QStringLiteral("repairmodalid"), model);
    // Brand and kind have no box of their own. They are remembered here so that writeBack() can
    // fill these two columns of the list row.
    connect(modelBox, &frames::PickerCombo::picked, this, [this, modelBox] {
        m_brand = modelBox->chosenRow().value(QStringLiteral("by_brand")).toString();
        m_type = modelBox->chosenRow().value(QStringLiteral("by_repairtype")).toString();
    });
    // The caption opens the model list of every category and brand; its current row
    // becomes the device's model as a pick in the box does.
    connect(modelCaption, &QPushButton::clicked, this, [this, modelBox] {
        // Both filters are passed as 0 to open the list unrestricted.
        const std::unique_ptr<QWidget> p = frames::runRegisteredForm(
            this, QStringLiteral("TForm_AA_RepairGoodsModal_Select1"),
            {{QStringLiteral("FilterRepairTypeId"), 0}, {QStringLiteral("FilterBrandId"), 0}},
            QStringLiteral("选择机器型号"));
        if (!p || !p->property("Confirmed").toBool())
            return;
        // The rows belong to the selection form and are gone with it, so the values are copied
        // within this handler. Without a current row the model stays as it is.
        const RowSet *rows = p->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
        if (!rows || rows->isEmpty() || rows->currentRow() < 0)
            return;
        modelBox->setChosen(rows->fieldValue(u"repairmodalid").toLongLong(), rows->fieldValue(u"name").toString());
        m_brand = rows->fieldValue(u"by_brand").toString();
        m_type = rows->fieldValue(u"by_repairtype").toString();
        m_face->setFocus();
    });
    // The appearances to choose from, read again on each drop-down; a typed text is kept.
    m_face = new frames::RefilledCombo(
        [](QComboBox *box) {
            // The device keeps the text of the appearance, not the id: record() reads the current
            // text, which may be one that is not in the list.
            FillComboFromQuery(0, box, 10, QString(), QStringLiteral("name"), QStringLiteral("faceid"));
        },
        this);
    m_face->setObjectName(QStringLiteral("BoxFace"));
    form->addRow(QStringLiteral("机器外观："), m_face);
    line(QStringLiteral("Edit17"), label(QStringLiteral("序列号1：")), QStringLiteral("sn1"));
    line(QStringLiteral("Edit1"), label(QStringLiteral("序列号2：")), QStringLiteral("sn2"));
    picker(QStringLiteral("BoxShop"), label(QStringLiteral("购买商场：")), QStringLiteral("shopid"),
           companyProfile("shop", QStringLiteral("该购买商场不存在，请重新选择！")));
    // A QDateEdit cannot be empty, so each date has a check box beside it. Unticked means no date,
    // whatever day the editor shows. The check box is registered under the same column in
    // m_dateChecks.
    auto date = [this, form](const QString &name, const QString &caption, const QString &column) {
        auto *row = new QHBoxLayout;
        auto *check = new QCheckBox(this);
        check->setObjectName(name + QStringLiteral("Check"));
        auto *d = new QDateEdit(this);
        d->setObjectName(name);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        row->addWidget(check);
        row->addWidget(d, 1);
        form->addRow(caption, row);
        m_byColumn.insert(column, d);
        m_dateChecks.insert(column, check);
    };
    date(QStringLiteral("DateTimePicker5"), QStringLiteral("购买日期："), QStringLiteral("buydate"));
    line(QStringLiteral("Edit3"), label(QStringLiteral("发票号码：")), QStringLiteral("invoiceno"));
    date(QStringLiteral("DateTimePicker6"), QStringLiteral("生产日期："), QStringLiteral("producedate"));
    date(QStringLiteral("DateTimePicker1"), QStringLiteral("安装日期："), QStringLiteral("installdate"));
    date(QStringLiteral("DateTimePicker2"), QStringLiteral("保内截止："), QStringLiteral("providerenddate"));
    date(QStringLiteral("DateTimePicker3"), QStringLiteral("维保截止："), QStringLiteral("repairenddate"));
    // Filled in prepare(), not here. Like the appearance box it is not registered by column, so
    // record() adds both by hand.
    m_state = new QComboBox(this);
    m_state->setObjectName(QStringLiteral("BoxDevicestate"));
    form->addRow(QStringLiteral("机器状态："), m_state);
    line(QStringLiteral("Edit6"), label(QStringLiteral("备注：")), QStringLiteral("remark"));
    auto *stop = new QCheckBox(QStringLiteral("停用标志"), this);
    stop->setObjectName(QStringLiteral("CheckBox3"));
    m_byColumn.insert(QStringLiteral("useflag"), stop);
    form->addRow(QString(), stop);
    m_updateLog = new QLabel(this);
    m_updateLog->setObjectName(QStringLiteral("LB_UpdateLog"));
    form->addRow(QString(), m_updateLog);
    outer->addLayout(form);

    // The step and save buttons come from the base class; their enabled state matters to
    // enterTarget().
    auto *buttons = new QHBoxLayout;
    addStepButton(buttons, QStringLiteral("SpeedButton1"), false);
    addStepButton(buttons, QStringLiteral("SpeedButton2"), true);
    addSaveButtons(buttons);
    outer->addLayout(buttons);
    installEnterChain();
}

// Links the fields in two ways: the picker boxes get a callback naming the next field, the other
// widgets are watched by eventFilter(). Names not found are skipped, so a missing widget does not
// stop the rest.
void DeviceEditor::installEnterChain()
{
    // The customer is the chain's head: its pick or Enter goes to the model.
    box(QStringLiteral("BoxCustomer"))->setNextField([this] { return findChild<QWidget *>(QStringLiteral("BoxRepairmodal")); });
    // Stops before the last entry, because "#save" is a place to arrive at and not a widget.
    for (int i = 0; i + 1 < kEnterChain.size(); ++i) {
        QWidget *w = findChild<QWidget *>(kEnterChain[i]);
        if (!w)
            continue;
        // The position is captured by value and the target is worked out when Enter is pressed.
        // For "BoxRepairmodal" at position 4 this asks for position 5, "BoxFace".
        if (auto *b = qobject_cast<frames::PickerCombo *>(w))
            b->setNextField([this, i] { return enterTarget(i + 1); });
        else
            w->installEventFilter(this);
    }
}

// Turns a position in the chain into a widget, or null outside the chain. It is asked at each key
// press because the rights can leave the save buttons disabled.
QWidget *DeviceEditor::enterTarget(int at) const
{
    if (at < 0 || at >= kEnterChain.size())
        return nullptr;
    if (kEnterChain[at] != QLatin1String("#save"))
        return findChild<QWidget *>(kEnterChain[at]);
    // The order gives the button m_saveNew precedence when both are enabled.
    for (QPushButton *b : {m_saveNew, m_saveExit})
        if (b->isEnabled())
            return b;
    return findChild<QWidget *>(QStringLiteral("BitBtn3"));
}

// Handles both Enter keys for the watched fields. From "Edit7" at position 3 the focus goes to
// position 4, "BoxRepairmodal". Other keys and events go on to the base class.
bool DeviceEditor::eventFilter(QObject *o, QEvent *e)
{
    auto *w = qobject_cast<QWidget *>(o);
    if (w && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        const int at = kEnterChain.indexOf(w->objectName());
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && at >= 0) {
            if (QWidget *next = enterTarget(at + 1))
                next->setFocus(Qt::TabFocusReason);
            // The key is swallowed even if no next field was found, so that it does not reach the
            // dialog and press a default button.
            return true;
        }
    }
    return RecordDialog::eventFilter(o, e);
}

// Must run before a record is loaded, since load() chooses the state by its index in the box
// filled here.
void DeviceEditor::prepare()
{
    setSaveRights(HasRight(QStringLiteral("0200303")), HasRight(QStringLiteral("0200304")));
    m_state->clear();
    // The position of an item is also its stored value: record() saves the index and load() sets
    // it. Reordering or inserting an item would change the meaning of devices already saved.
    m_state->addItem(QStringLiteral("保外"), 0);
    m_state->addItem(QStringLiteral("保内"), 1);
    m_state->addItem(QStringLiteral("维保"), 2);
}

// Reads the form into texts of one fixed form, such as "0" for no id and "" for no date. The same
// function makes the loaded state and the current one, which is why they can be compared directly.
DeviceRecord DeviceEditor::record() const
{
    DeviceRecord r;
    for (const QString &c : deviceRecordColumns()) {
        // Null for "face" and "devicestate", which have no entry; the casts then all fail and the
        // two are added after the loop.
        QWidget *w = m_byColumn.value(c);
        if (auto *b = qobject_cast<frames::PickerCombo *>(w))
            r.insert(c, QString::number(b->chosenId()));
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            r.insert(c, e->text());
        else if (auto *d = qobject_cast<QDateEdit *>(w))
            r.insert(c, m_dateChecks.value(c)->isChecked() ? d->date().toString(QStringLiteral("yyyy-MM-dd")) : QString());
        else if (auto *ch = qobject_cast<QCheckBox *>(w))
            r.insert(c, ch->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    r.insert(QStringLiteral("face"), m_face->currentText());
    // A box without a selection has index -1, which is raised to 0.
    r.insert(QStringLiteral("devicestate"), QString::number(qMax(0, m_state->currentIndex())));
    // Outside mode 2 the customer is fixed by the setup, so its id replaces whatever the box
    // gives.
    if (m_s.customerMode != 2)
        r.insert(QStringLiteral("customerid"), QString::number(m_s.customerId));
    return r;
}

// Compares with the record taken at the end of load(). It reads the boxes as they stand, before
// deviceAsFiled() has touched the serial numbers.
bool DeviceEditor::isChanged() const { return record() != m_loaded; }

// An invalid or null date clears the tick and shows today, so the calendar opens at a useful day.
// That day is not saved unless the box is ticked, since record() looks at the tick first.
void DeviceEditor::setDate(const QString &column, const QVariant &v)
{
    const QDate d = v.toDate();
    m_dateChecks.value(column)->setChecked(d.isValid());
    static_cast<QDateEdit *>(m_byColumn.value(column))->setDate(d.isValid() ? d : workstationToday());
}

// Kind 1 shows the current list row, kind 0 a blank device with the defaults, and kind 2 refreshes
// just the id and the update line after a save. Each ends by taking the new state for comparison,
// so the form counts as unchanged afterwards.
void DeviceEditor::load(int kind)
{
    RowSet *rows = m_s.list;
    // Without a usable current row, kinds 1 and 2 leave the boxes as they are.
    const bool haveRow = rows && rows->isActive() && rows->currentRow() >= 0;
    auto edit = [this](const QString &c) { return static_cast<QLineEdit *>(m_byColumn.value(c)); };
    frames::PickerCombo *customer = box(QStringLiteral("BoxCustomer"));
    customer->setEnabled(m_s.customerMode == 2);
    if (m_s.customerMode == 1 && kind == 1 && haveRow) {
        // The fixed customer is the shown device's: a list of many customers' devices (the
        // customer picker's device search) stepped through shows each device under its own
        // customer, writes its row back under it and adds beside it for it.
        const qint64 owner = rows->fieldValue(u"customerid").toLongLong();
        // A row without a customer id leaves the customer known so far in place.
        if (owner != 0 && owner != m_s.customerId) {
            m_s.customerId = owner;
            m_s.customerName = rows->fieldValue(u"by_customer").toString();
            m_s.customerNo = rows->fieldValue(u"by_customerno").toString();
        }
    }
    // Done for all kinds, so a new device after a save keeps the fixed customer too.
    if (m_s.customerMode != 2) {
        customer->setChosen(m_s.customerId, m_s.customerName);
        m_customerNo->setText(m_s.customerNo);
    }
    if (kind == 1 && haveRow) {
        auto v = [rows](const QString &c) { return rows->fieldValue(c); };
        // In mode 2 the customer comes from the row itself, with its name and number taken from
        // the row's display columns.
        if (m_s.customerMode == 2) {
            customer->setChosen(v(QStringLiteral("customerid")).toLongLong(), v(QStringLiteral("by_customer")).toString());
            m_customerNo->setText(v(QStringLiteral("by_customerno")).toString());
        }
        for (const char *c : {"linkman", "phone", "adr", "sn1", "sn2", "invoiceno", "remark"})
            edit(QString::fromLatin1(c))->setText(v(QString::fromLatin1(c)).toString());
        box(QStringLiteral("BoxRepairmodal"))
            ->setChosen(v(QStringLiteral("repairmodalid")).toLongLong(), v(QStringLiteral("by_repairmodal")).toString());
        box(QStringLiteral("BoxShop"))->setChosen(v(QStringLiteral("shopid")).toLongLong(), v(QStringLiteral("by_shop")).toString());
        m_face->setCurrentText(v(QStringLiteral("face")).toString());
        for (const QString &d : kDates)
            setDate(d, v(d));
        // A state outside the three items is moved to the nearest one: 5 becomes 2 and -1 becomes
        // 0.
        m_state->setCurrentIndex(qBound(0, v(QStringLiteral("devicestate")).toInt(), 2));
        // Any value but 0 counts as ticked. This is needed because the server is sent -1 while
        // writeBack() puts 1 into the row.
        static_cast<QCheckBox *>(m_byColumn.value(QStringLiteral("useflag")))->setChecked(v(QStringLiteral("useflag")).toInt() != 0);
        m_brand = v(QStringLiteral("by_brand")).toString();
        m_type = v(QStringLiteral("by_repairtype")).toString();
    }
    // Kind 2 runs after writeBack() has put the operator and the time into the row, so the line
    // shows the save just made.
    if ((kind == 1 || kind == 2) && haveRow) {
        m_deviceId = rows->fieldValue(u"devicedetailid").toLongLong();
        m_updateLog->setText(rows->fieldValue(u"by_updateop").toString() + QStringLiteral("最后更新于") +
                             rows->fieldValue(u"updatetime").toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        m_updateLog->setVisible(true);
    }
    if (kind == 0) {
        m_updateLog->setVisible(false);
        if (m_s.customerMode == 2) {
            customer->setChosen(0, QString());
            m_customerNo->clear();
        }
        // The defaults go in before the state for comparison is taken, so a new device that holds
        // nothing else still counts as untouched.
        edit(QStringLiteral("linkman"))->setText(m_s.defaultLinkman);
        edit(QStringLiteral("phone"))->setText(m_s.defaultPhone);
        edit(QStringLiteral("adr"))->setText(m_s.defaultAdr);
        for (const char *c : {"sn1", "sn2", "invoiceno", "remark"})
            edit(QString::fromLatin1(c))->clear();
        box(QStringLiteral("BoxRepairmodal"))->setChosen(0, QString());
        box(QStringLiteral("BoxShop"))->setChosen(0, QString());
        m_face->setCurrentText(QString());
        for (const QString &d : kDates)
            setDate(d, QVariant());
        m_state->setCurrentIndex(0);
        static_cast<QCheckBox *>(m_byColumn.value(QStringLiteral("useflag")))->setChecked(false);
        m_brand.clear();
        m_type.clear();
        // No device yet: the id comes with the answer of the insert.
        m_deviceId = 0;
    }
    // Has to follow every change to the boxes above; a box filled after it would make the form
    // look edited by the user.
    m_loaded = record();
    (m_s.customerMode == 2 ? static_cast<QWidget *>(customer) : edit(QStringLiteral("linkman")))->setFocus();
}

// Checks, writes, updates the list row and reloads the form, in that order. Mode 1 changes the
// device shown; other modes add one. True means saved or nothing to save, false that the user has
// been told and the input is still in the boxes.
bool DeviceEditor::saveRecord(int mode)
{
    // The serial numbers are put into their kept form first, so the length checks and the server
    // see the text that will be stored.
    const DeviceRecord r = deviceAsFiled(record(), m_loaded);
    const auto [message, control] = checkDevice(r, m_s.customerMode);
    if (!message.isEmpty()) {
        ShowMessage(this, message);
        if (QWidget *w = findChild<QWidget *>(control))
            w->setFocus();
        return false;
    }
    const bool asEdit = mode == 1;
    // The id is read from the list's current row, which is also the row that writeBack() will
    // update.
    if (asEdit && m_s.list && m_s.list->currentRow() >= 0)
        m_deviceId = m_s.list->fieldValue(u"devicedetailid").toLongLong();
    // An untouched device is not sent, so its update time and operator stay as they were.
    if (asEdit && !isChanged())
        return true;
    qint64 newId = 0;
    // In mode 0 nothing goes to the server. The device is written into the caller's rows below,
    // with the new id still 0.
    if (m_s.customerMode == 0) {
        if (!asEdit && !isChanged())
            return true; // an untouched new device adds no row
    } else {
        frames::WriteAnswer a;
        if (asEdit) {
            // The same condition is placed in the request twice, at the third and the fifth
            // position.
            const QString own = QStringLiteral("devicedetailid=") + QString::number(m_deviceId);
            // The duplicate test is needed only for a changed serial number. An unchanged one
            // would find this device's own row, so a condition on a negative id is sent instead.
            const QString dup = r.value(QStringLiteral("sn1")) != m_loaded.value(QStringLiteral("sn1"))
                                    ? deviceDuplicateCondition(r)
                                    : QStringLiteral("devicedetailid<0");
            QVariant in = requestOf({"aa_devicedetail", deviceSetList(r, m_loaded), own, dup, own, "0", ""});
            a = frames::callServer([&](AppSrvDisp &d, QVariant &res) { return d.AA_Update1(in, res); });
        } else {
            const auto [cols, vals] = deviceInsertLists(r);
            QVariant in = requestOf({"aa_devicedetail", cols, vals, deviceDuplicateCondition(r), "SN1", "devicedetailid", ""});
            // A new device's save goes with the key of the new record (see frames::callServer).
            a = frames::callServer(m_newRecordKey, [&](AppSrvDisp &d, QVariant &res) { return d.AA_Insert1(in, res); });
        }
        clientContext().lastSrvResult = a.ok ? 0 : 1;
        // After a failed write neither the list nor the state for comparison is touched, so the
        // user can correct the input and save again.
        if (!frames::reportWrite(this, a, frames::kSaveFailed)) {
            findChild<QWidget *>(QStringLiteral("Edit4"))->setFocus();
            return false;
        }
        // For a new device the id is taken from the server's answer; a changed one keeps its own.
        newId = asEdit ? m_deviceId : a.number(1);
    }
    // Must come before load(): it compares with the state loaded earlier to see which values
    // changed, and load() replaces that state.
    writeBack(!asEdit, r, newId);
    if (asEdit) {
        // The boxes hold the saved device, its numbers as filed.
        for (const char *c : {"sn1", "sn2"})
            static_cast<QLineEdit *>(m_byColumn.value(QString::fromLatin1(c)))
                ->setText(r.value(QString::fromLatin1(c)));
        // Takes the saved values as the new state, so a second save without further input sends
        // nothing.
        load(2);
    } else {
        // The form goes on as an editor for the next new device, blank except for the defaults and
        // a fixed customer.
        m_editMode = 0;
        load(0);
    }
    return true;
}

// Copies the saved device into the caller's list so that it shows the result without being read
// again. Without an active list there is nothing to do, and the save still counts.
void DeviceEditor::writeBack(bool asNew, const DeviceRecord &r, qint64 newId)
{
    RowSet *rows = m_s.list;
    if (!rows || !rows->isActive())
        return;
    int row = rows->currentRow();
    // An edit without a current row also gets a new row, because there is none to change.
    if (asNew || row < 0)
        row = rows->appendRow();
    // The editor serves lists with different columns. A column the list does not have, or one it
    // calculates itself, is passed over.
    auto set = [&](const QString &c, const QVariant &v) {
        if (rows->fieldIndex(c) >= 0 && !rows->isCalculated(rows->fieldIndex(c)))
            rows->setValue(row, c, v);
    };
    // In mode 0 the row gets neither a device id nor a customer id from here, as nothing has been
    // saved on the server yet.
    if (m_s.customerMode != 0) {
        if (asNew)
            set(QStringLiteral("devicedetailid"), newId);
        if (asNew || r.value(QStringLiteral("customerid")) != m_loaded.value(QStringLiteral("customerid")))
            set(QStringLiteral("customerid"), r.value(QStringLiteral("customerid")).toLongLong());
    }
    set(QStringLiteral("by_customer"), box(QStringLiteral("BoxCustomer"))->currentText());
    set(QStringLiteral("by_customerno"), m_customerNo->text());
    // The texts come from the record as filed, so the list shows the serial numbers as they were
    // stored and not as typed.
    for (const char *c : {"linkman", "phone", "adr", "face", "sn1", "sn2", "invoiceno", "remark"})
        set(QString::fromLatin1(c), r.value(QString::fromLatin1(c)));
    // No id is stored in the row as a null value, not as 0, in line with the NULL that a change
    // sends.
    auto id = [](const QString &v) { return v.toLongLong() == 0 ? QVariant() : QVariant(v.toLongLong()); };
    set(QStringLiteral("repairmodalid"), id(r.value(QStringLiteral("repairmodalid"))));
    // The brand and kind are the chosen model's: a model typed over and then emptied
    // leaves none.
    const bool modelChosen = box(QStringLiteral("BoxRepairmodal"))->chosenId() != 0;
    set(QStringLiteral("by_repairmodal"), box(QStringLiteral("BoxRepairmodal"))->currentText());
    set(QStringLiteral("by_brand"), modelChosen ? m_brand : QString());
    set(QStringLiteral("by_repairtype"), modelChosen ? m_type : QString());
    set(QStringLiteral("shopid"), id(r.value(QStringLiteral("shopid"))));
    set(QStringLiteral("by_shop"), box(QStringLiteral("BoxShop"))->currentText());
    // A date that was not changed keeps the value already in the row and is not rebuilt from its
    // text. A cleared one becomes null.
    for (const QString &d : kDates)
        if (asNew || r.value(d) != m_loaded.value(d))
            set(d, r.value(d).isEmpty() ? QVariant() : QVariant(QDate::fromString(r.value(d), QStringLiteral("yyyy-MM-dd"))));
    set(QStringLiteral("devicestate"), r.value(QStringLiteral("devicestate")).toInt());
    set(QStringLiteral("useflag"), r.value(QStringLiteral("useflag")).toInt());
    // The server stamps the change's time with its own moment.
    set(QStringLiteral("updatetime"), serverNow().value_or(workstationNow()));
    set(QStringLiteral("by_updateop"), clientContext().op().name);
    // Saved on the server: the caller's rows keep it as loaded. In the customer editor's
    // grid (mode 0) the row stays pending for the customer's save.
    if (m_s.customerMode != 0)
        rows->acceptChanges();
    // Puts the list on the saved row, so that the load(2) that follows an edit reads this one.
    rows->setCurrentRow(row);
}

namespace {

// The constructor of the single object below runs when the program starts and makes the editor
// known by its form class. Nothing needs to call it; the factory itself runs later, for each
// request to open the form.
struct Registration {
    Registration()
    {
        frames::FormInfo info;
        info.formClass = QStringLiteral("TForm_AA_Devicedetail_Edit1");
        info.frame = QStringLiteral("editor");
        info.caption = QStringLiteral("机器资料");
        info.table = QStringLiteral("aa_devicedetail");
        info.key = QStringLiteral("devicedetailid");
        info.reachedFrom = QStringLiteral("TForm_AA_Devicedetail");
        info.factory = [](const FormRequest &r, QWidget *owner) -> QWidget * {
            DeviceEditor::Setup s;
            const QVariantMap &a = r.args;
            s.editMode = a.value(QStringLiteral("editMode")).toInt();
            // If "listRows" is absent or is not a RowSet, the cast gives null and the editor works
            // without a list.
            s.list = qobject_cast<RowSet *>(a.value(QStringLiteral("listRows")).value<QObject *>());
            s.customerId = a.value(QStringLiteral("customerId")).toLongLong();
            s.customerName = a.value(QStringLiteral("customerName")).toString();
            s.customerNo = a.value(QStringLiteral("customerNo")).toString();
            // An explicit mode wins. Otherwise the customer of the current row in a filled list is
            // used and fixed, and with no such row the user has to pick one.
            if (a.contains(QStringLiteral("customerMode"))) {
                s.customerMode = a.value(QStringLiteral("customerMode")).toInt();
            } else if (s.list && s.list->isActive() && !s.list->isEmpty()) {
                // Beside a listed device: that device's customer.
                s.customerMode = 1;
                // These replace the customer arguments read above, so a caller that names a
                // customer but no mode still gets that of the listed device.
                s.customerId = s.list->fieldValue(u"customerid").toLongLong();
                s.customerName = s.list->fieldValue(u"by_customer").toString();
                s.customerNo = s.list->fieldValue(u"by_customerno").toString();
            } else {
                s.customerMode = 2;
            }
            // Used by load() for a blank device; when an existing one is shown they have no
            // effect.
            s.defaultLinkman = a.value(QStringLiteral("defaultLinkman")).toString();
            s.defaultPhone = a.value(QStringLiteral("defaultPhone")).toString();
            s.defaultAdr = a.value(QStringLiteral("defaultAdr")).toString();
            return new DeviceEditor(s, owner);
        };
        frames::registerDeclaredForm(info);
    }
} const registration;

} // namespace

} // namespace vendrel::client::customers
