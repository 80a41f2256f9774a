// SPDX-License-Identifier: GPL-3.0-or-later
// The device editor TForm_AA_Devicedetail_Edit1 ("机器资料"): one customer device of the
// caller's rows. CustomerMode 0 (the customer editor's grid) only writes the caller's
// rows, which the customer's save sends; 1 (a fixed customer) and 2 (the customer
// picked here) save at once through AA_Insert1 / AA_Update1. Every save is written into
// the caller's rows. Arguments: editMode, customerMode, listRows, customerId,
// customerName, customerNo, defaultLinkman, defaultPhone, defaultAdr.
//
// Rules: 保存新增 (0200303) always adds the shown device and leaves an empty one;
// 保存退出 (0200304) saves in the dialog's mode and closes; closing asks before a change
// is lost unless the mode's save button is disabled; a change sends only the changed
// columns; an unchecked date is no date (NULL); the drop-down boxes keep picked rows
// only; a non-empty first serial number belongs to one device (the server's rule). The
// buttons, the close question and the settling of the pickers before a save are a record
// dialog's (recorddialog.h).
#pragma once

#include "client/frames/recorddialog.h"

#include <QHash>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::frames {
class PickerCombo;
}

namespace vendrel::client::customers {

// A device by column: texts as typed, ids in decimal ("0" none), dates "yyyy-mm-dd" or
// "" (unchecked), devicestate "0".."2", useflag "1"/"0".
using DeviceRecord = QHash<QString, QString>;

// The columns of a device in the order of the lists.
const QStringList &deviceRecordColumns();
// The first refusal of a save (message and control), empty when it may go.
QPair<QString, QString> checkDevice(const DeviceRecord &r, int customerMode);
// The SET list of a change (changed columns, then the stamps); the columns of an
// insert with their values (customerid last).
QString deviceSetList(const DeviceRecord &now, const DeviceRecord &loaded);
QPair<QString, QString> deviceInsertLists(const DeviceRecord &r);
// The duplicate condition: the serial number when not empty, else none.
QString deviceDuplicateCondition(const DeviceRecord &r);
// The device as the server files it: a serial number that differs from the loaded one
// in one width (vendrel::keptSerial: Ａ００１ is A001), so that the editor sends and
// shows what is stored; one typed as loaded stays as filed.
DeviceRecord deviceAsFiled(DeviceRecord now, const DeviceRecord &loaded);

class DeviceEditor : public frames::RecordDialog {
    Q_OBJECT
public:
    struct Setup {
        int editMode = 0;
        int customerMode = 2;
        RowSet *list = nullptr;
        qint64 customerId = 0;
        QString customerName, customerNo;
        QString defaultLinkman, defaultPhone, defaultAdr;
    };
    DeviceEditor(const Setup &setup, QWidget *owner);

    int customerMode() const { return m_s.customerMode; }
    DeviceRecord record() const;
    bool isChanged() const override;
    bool saveRecord(int mode) override;
    frames::PickerCombo *box(const QString &name) const;
    // The phone text of a picked customer: phone, and mobile when present and unequal.
    static QString customerPhone(const QString &phone, const QString &mobile);

protected:
    void prepare() override;
    void showRecord(int mode) override { load(mode); }
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void build();
    void installEnterChain();
    QWidget *enterTarget(int at) const; // the control at a place of the Enter chain
    void load(int kind); // 0 new, 1 from row, 2 after save
    void writeBack(bool asNew, const DeviceRecord &r, qint64 newId);
    void setDate(const QString &column, const QVariant &v);

    Setup m_s;
    qint64 m_deviceId = 0;
    DeviceRecord m_loaded;
    QString m_brand, m_type;
    QHash<QString, QWidget *> m_byColumn;
    QHash<QString, QCheckBox *> m_dateChecks;
    QLineEdit *m_customerNo = nullptr;
    QComboBox *m_face = nullptr;
    QComboBox *m_state = nullptr;
    QLabel *m_updateLog = nullptr;
};

} // namespace vendrel::client::customers
