// SPDX-License-Identifier: GPL-3.0-or-later
// 修改单据 (TForm_RP_EditBill, TForm_IS_EditBill): one repair or installation order
// corrected from a desk of its kind (the installation editor has 安装方式, 安装内容 and
// only 需回访标志, and no 维保 fields; its SET list has 33 columns). Arguments
// the bill's (billOpening, framecore.h: the order's id; view-only disables 保存),
// EditAction (0 the dispatch control desk, 200 the quality-check, settlement and audit
// desks) and listRows (the desk's rows, current on the order). The save sends
// only the changed columns as one SET list through ISRP_EditBill, a changed serial
// number in the form the server files it (orderAsFiled), and writes the values as
// filed back into its boxes and the desk's row; the server judges the action, the columns it may
// set and the operator's rights and scope. The save carries the version of the order the editor
// read (common/billversion.h): an order written since, by another editor or a desk's step, is
// refused with nothing written, and the editor reads the order again and shows it, so that
// the clerk changes the order as it is, never over a change he did not see. The property "Saved" answers 1 after a save
// or when nothing had changed.
//
// Sound forms: the serial-number lookup starts from the loaded serial number, so
// leaving its box untouched refills nothing; the write-back carries the order type
// (billtype, by_billtype) too; a refusal without a message says "保存失败！".
#pragma once

#include "client/frames/framecore.h"
#include "client/service/repair/editrules.h"

#include <QPointer>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::repair {

class NullableDateEdit;
class RepairLookups;

class RepairEditBill : public frames::FrameWindow {
public:
    RepairEditBill(const QVariantMap &args, QWidget *owner);
    RepairEditBill(const OrderKind &kind, const QVariantMap &args, QWidget *owner);
    ~RepairEditBill() override;

    // The save of 保存(&S): true when saved or nothing had changed.
    bool saveEditedOrder();
    // The values of the form by column, as the save reads them.
    Values currentValues() const;
    RowSet &order() const { return *m_order; }

protected:
    void showEvent(QShowEvent *e) override;
    void closing() override;

private:
    void build();
    void loadOrder();
    void switchCustomerMode(bool formal);
    void pickCustomerOrMachine(bool bySerial);
    void customerModeOf(qint64 customer);
    void machineFill(const RowSet &rows);
    void customerFill(const RowSet &rows);
    void serialLeft();
    bool openOrderQuestion(const QString &serial);
    void takeFiled(const Values &filed);
    void writeBack();
    QLineEdit *edit(const char *name) const;
    QComboBox *combo(const char *name) const;
    NullableDateEdit *date(const char *name) const;
    bool install() const { return m_kind == OrderKind::Installation; }
    // 报称故障 (repair) or 安装内容 (installation).
    QComboBox *machineText() const;
    QComboBox *afterMachinePicked() const;
    const char *machineTextColumn() const { return install() ? "installcontent" : "trouble"; }

    OrderKind m_kind = OrderKind::Repair;
    qint64 m_repairId = 0;
    int m_action = 0;
    bool m_viewOnly = false; // opened to be looked at: 保存 is disabled
    QPointer<RowSet> m_callerRows;
    RowSet *m_order;
    RepairLookups *m_lookups;
    QRadioButton *m_formal = nullptr;
    QRadioButton *m_temporary = nullptr;
    QLabel *m_snCount = nullptr;
    Values m_loaded;
    std::optional<qint64> m_version; // the order's version as read or as the last save left it
    QString m_loadedSn1, m_currentSn1, m_checkedSn1;
    bool m_started = false;
};

} // namespace vendrel::client::repair
