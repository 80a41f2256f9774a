// SPDX-License-Identifier: GPL-3.0-or-later
// The company editors: TForm_AA_CustomerItem_Edit ("客户资料") and
// TForm_AA_ExpressItem_Edit ("物流资料"), one dialog over a row of aa_company of the
// caller's list, told apart by its CompanyKind. A customer is saved with the pending
// changes of his device grid through AA_MutliTB in one server transaction (series 1
// draws his code); a logistics company through AA_Insert2 (series 3) or AA_Update1.
// Every save is written into the caller's list (the caller does not reload). Opened by
// class with the arguments editMode (0 new, 1 the caller's current row), listRows (the
// caller's RowSet) and, for a new customer, defaults (customertypeid, by_customertype:
// the category to propose).
//
// Rules of the dialog:
// - 保存新增 (add right) always inserts what is shown and leaves the dialog empty in
//   mode 0; 保存退出 (change right) saves in the dialog's mode and closes; 取消退出
//   closes without asking.
// - Closing, Esc and 前一记录/后一记录 ask "当前数据已更改，是否保存？" when a box, a
//   choice or the device grid changed, unless the save button of the mode is disabled.
// - The drop-down boxes keep only a picked row: text left without a pick is emptied.
// - Device rows change only in the grid until the customer is saved: 新增 and 修改 run
//   the device editor on the grid's rows (CustomerMode 0), 删除 and 全部删除 ask first.
#pragma once

#include "client/customers/companysave.h"
#include "client/frames/recorddialog.h"

#include <QHash>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace vendrel::client {
class RowSet;
class DataGrid;
} // namespace vendrel::client

namespace vendrel::client::frames {
class PickerCombo;
}

namespace vendrel::client::customers {

// The price levels of a customer (sprice), in the order of their list.
const QVector<QPair<int, QString>> &priceLevels();

class CompanyEditor : public frames::RecordDialog {
    Q_OBJECT
public:
    CompanyEditor(const CompanyKind &kind, RowSet *list, int editMode, qint64 defaultTypeId,
                  const QString &defaultTypeName, QWidget *owner);

    bool isCustomer() const;
    qint64 companyId() const { return m_companyId; }
    CompanyRecord record() const;
    bool isChanged() const override;
    bool autoCode() const;

    // The save: mode 0 inserts, 1 changes the caller's current row; false when a check
    // fails or the server refuses (nothing is written then).
    bool saveRecord(int mode) override;

    // The device page (customers only).
    RowSet &devices() { return *m_devices; }
    void addDevice();
    void editDevice();
    void deleteDevice();
    void deleteAllDevices();
    // The phone a new device starts with: 常用电话 and 手机号码 joined by a comma when
    // both are filled, else the one that is.
    QString devicePhone() const;
    // 地址: the address picker.
    void pickAddress();
    // "..." beside 类别: the category tree in pick mode.
    void pickCategory();

    frames::PickerCombo *box(const QString &column) const;

protected:
    void prepare() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void build();
    QWidget *line(const QString &name, const QString &column, int maxLength = 0);
    void showRecord(int mode) override;
    void loadDevices();
    void setRecord(const CompanyRecord &r);
    void writeBack(int mode, const CompanyRecord &r);
    bool sendCustomer(int mode, const CompanyRecord &r, QString *code);
    bool sendLogistics(int mode, const CompanyRecord &r, QString *code);
    void enterFrom(QWidget *w);
    void runDeviceEditor(int mode);

    const CompanyKind &m_kind;
    qint64 m_defaultTypeId;
    QString m_defaultTypeName;
    qint64 m_companyId = 0;
    CompanyRecord m_loaded;

    QHash<QString, QWidget *> m_byColumn; // lower-case column -> its control
    QCheckBox *m_autoCode = nullptr;
    QCheckBox *m_hasBirthday = nullptr;
    QDateEdit *m_birthday = nullptr;
    QComboBox *m_level = nullptr;
    QLabel *m_updateLog = nullptr;
    RowSet *m_devices = nullptr;
    DataGrid *m_deviceGrid = nullptr;
    QStringList m_enterChain;
};

} // namespace vendrel::client::customers
