// SPDX-License-Identifier: GPL-3.0-or-later
// The lookup boxes, text pickers, link panels and Enter chains shared by the three
// repair entry forms: registration (TForm_RP_Reg), order editor (TForm_RP_EditBill)
// and machine row editor (TForm_RP_Devicedetail_Edit1).
//
// Usage (a form builds its own controls, named as the forms name them, and asks the
// helper for the shared ones):
//
//   auto *lookups = new RepairLookups(RepairForm::OrderEditor, this); // a child of the form window
//   layout->addWidget(lookups->box(LookupBox::Customer));               // "BoxCustomer"
//   layout->addWidget(lookups->linkPanel(LinkPanel::Trouble));          // "Panel_HintTrouble"
//   layout->addWidget(lookups->textBox(TextBox::Trouble));              // "BoxTrouble"
//   lookups->setCustomerOrMachinePicker([this](int mode) { ... });      // 客户名称 (0) / 序列号1 (1)
//   ... after every control exists (the fields the picks fill are found by object name):
//   lookups->installEnterChain();                                       // Enter moves on
//   lookups->installButtonTips();
//   loading a record:  lookups->setHeld(LookupBox::Shop, row.shopid, row.by_shop);
//   saving:            lookups->held(LookupBox::Shop)  (never the box text)
// The order editor's 维保截止 (DBDateTimeEditEh5) and 维保范围 (Edit13), its BoxProvider
// and BoxProviderinfo take part like every other named control.
//
// Rules the helper keeps:
// - a box holds the id of a picked row (0: none); any edit of its text drops the id,
//   and a box left without a pick is cleared, except where a new record may be made
//   of the typed text: customer and shop (registration), shop (order editor), and
//   brand, machine type and model (all three forms);
// - picks write their dependent fields of the form, found by object name (Edit7
//   联系人, Edit8 联系电话, Edit11 地址, Edit6 客户欠款, Edit14 业绩点, CheckBox1, CheckBox2,
//   BoxDepartment, BoxSalesman, BoxBrand, BoxRepairtype); a field the form lacks is
//   passed over;
// - an open list closes on a mouse button pressed anywhere but in the list or on its
//   box's drop-down button (which toggles it), also in the box's own text;
// - the order editor's customer box explains its search in a balloon tip when it
//   takes the focus;
// - typed % and _ match themselves in every search (escape clause);
// - a new model's duplicate test is its name within its brand and machine type.
#pragma once

#include "client/frames/customerchoice.h"
#include "client/service/repair/orderfamily.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <functional>

class QComboBox;
class QWidget;

namespace vendrel::client::frames {
class PickerCombo;
}

namespace vendrel::client::repair {

enum class RepairForm { Registration, OrderEditor, MachineRow };

enum class LookupBox {
    Customer,
    Salesman,
    Department,
    Priority,
    RepairMode,
    InstallMode, // the installation forms' 安装方式 in place of 维修方式
    Source,
    Shop,
    Provider,
    ProviderInfo,
    Brand,
    RepairType,
    RepairModal,
};

enum class TextBox { Face, Affix, Trouble };

enum class LinkPanel { Customer, SN1, Adr, RepairModal, Face, Affix, Trouble };

// The ids other boxes' lists depend on.
struct HeldIds {
    qint64 department = 0;
    qint64 brand = 0;
    qint64 repairType = 0;
};

// ---------------------------------------------------------------- decisions

// The object name of a box ("BoxCustomer" ... "BoxRepairmodal").
QString boxName(LookupBox box);
// The numbered query of a box's list.
int boxQuery(LookupBox box);
// The condition of a box's list: the held row alone when held is not 0 (opening), the
// full list for an empty typed text, else the rows matching the typed text. The
// settlement parties of an order (保内厂商, 信息费结算对象) are the companies flagged for
// its kind: repair (specialrepair, rchargeflag2) or installation (ichargeflag1,
// ichargeflag2).
QString lookupCondition(RepairForm form, LookupBox box, const QString &typed, qint64 held, const HeldIds &ids,
                        OrderFamily family = OrderFamily::Repair);
// The models in use of the held brand and machine type (0: any).
QString modelScope(qint64 brandId, qint64 repairTypeId);
// 联系电话 of a picked customer: the telephone, then the mobile after "," when it
// differs (shared with the other entry forms).
using frames::customerPhoneText;

// Brand, machine type and model made from a typed name: the existence condition of
// the name (query 4, 48 or 49) and the AA_Insert1 request (seven elements). A model
// is tested and created within the held brand and machine type.
QString catalogueExistsCondition(LookupBox box, const QString &typed, qint64 brandId, qint64 repairTypeId);
int catalogueExistsQuery(LookupBox box);
QVariantList catalogueInsertRequest(LookupBox box, const QString &typed, qint64 brandId, qint64 repairTypeId);
// The right to create a row of the box's catalogue.
QString catalogueCreateRight(LookupBox box);

// ---------------------------------------------------------------- the helper

class RepairLookups : public QObject {
public:
    RepairLookups(RepairForm form, QWidget *host, OrderFamily family = OrderFamily::Repair);
    ~RepairLookups() override;

    RepairForm form() const { return m_form; }
    // The box (made on first use, a child of the host, named boxName()).
    frames::PickerCombo *box(LookupBox box);
    // The held id of a box (0 when none or when the form has no such box).
    qint64 held(LookupBox box) const;
    // Sets a box as a loaded record does: the id and the text, no list, no question.
    void setHeld(LookupBox box, qint64 id, const QString &text);
    HeldIds heldIds() const;

    // 机器外观, 附件, 报称故障: free text, the list refilled from its table at each opening.
    QComboBox *textBox(TextBox box);
    // A caption that behaves as a link (bold under the mouse, balloon tip, click).
    QWidget *linkPanel(LinkPanel panel);
    // 客户名称 and 序列号1 open the form's own customer-and-machine picker (mode 0
    // customer, 1 machine by the text of 序列号1).
    void setCustomerOrMachinePicker(std::function<void(int mode)> open) { m_customerOrMachine = std::move(open); }

    // Enter in the form's edits, plain boxes and date editors moves the focus on in
    // the form's fixed order (a target that is missing, disabled or on a hidden page
    // gives way to the next candidate); Enter on a focused button presses it.
    void installEnterChain();
    // Balloon tips on the buttons of the registration and the order editor.
    void installButtonTips();

    // The link actions, also for the forms' own menus.
    void pickAddress();
    void pickModel();
    void pickFaceOrAffix(TextBox box);
    void pickTroubles();

private:
    QWidget *field(const QString &name) const;
    QWidget *firstAvailable(const QStringList &names) const;
    void setText(const QString &field, const QString &text);
    void setFocusTo(const QStringList &names);
    QStringList nextAfterPick(LookupBox box) const;
    void picked(LookupBox box);
    void leftUnchosen(LookupBox box, frames::PickerCombo &combo);
    void quickAddCompany(LookupBox box, frames::PickerCombo &combo);
    void createCatalogueRow(LookupBox box, frames::PickerCombo &combo);
    bool hasQuickAdd(LookupBox box) const;

    RepairForm m_form;
    OrderFamily m_family;
    QPointer<QWidget> m_host;
    std::function<void(int)> m_customerOrMachine;
};

} // namespace vendrel::client::repair
