// SPDX-License-Identifier: GPL-3.0-or-later
// The staff editor TForm_AA_Staff_Edit ("员工资料"): one staff record of the caller's
// list with its rights groups, stores, price kinds and departments, photo and four
// commission formulas, saved through AA_MutliTB in one server transaction and written
// into the caller's row (the caller does not reload). Opened by class with the
// arguments editMode (0 new, 1 the caller's current row), listRows (the caller's
// RowSet) and, for a new member, treeNodeId (the department to preselect).
//
// Rules of the dialog:
// - 保存新增 (add right 0101703) always inserts what is shown as a new member, with only
//   the list rows added since loading; 保存退出 (change right 0101704) saves in the
//   dialog's mode and closes; 取消退出 closes without asking.
// - Closing, Esc and 前一记录/后一记录 ask "当前数据已更改，是否保存？" when the record,
//   the photo or a list changed, unless the save button of the mode is disabled.
// - The lists change only locally until the save: rows picked are appended (a row
//   already listed is skipped), rows removed after the question "是否确定删除数据？".
#pragma once

#include "client/frames/recorddialog.h"
#include "client/frames/pictureslot.h"
#include "client/staff/staffsave.h"

#include <QPointer>
#include <memory>
#include <vector>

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

namespace vendrel::client::staff {

class StaffEditor : public frames::RecordDialog {
    Q_OBJECT
public:
    StaffEditor(RowSet *list, int editMode, qint64 presetDepartmentId, QWidget *owner);
    ~StaffEditor() override;
    // Opened by class (recordOpening): the preset node is the department.
    StaffEditor(const QVariantMap &args, QWidget *owner);

    qint64 staffId() const { return m_staffId; }
    // The dialog's values by column.
    StaffRecord record() const;
    bool isChanged() const override;

    // The save: mode 0 inserts, 1 changes the caller's current row; false when a check
    // fails or the server refuses (nothing is written then).
    bool saveRecord(int mode) override;

    // One of the four lists (0 rights groups, 1 stores, 2 price kinds, 3 departments).
    RowSet &list(int i);
    // Picks rows into a list through its picker; removes the current row of a list.
    void addToList(int i);
    void removeFromList(int i);
    // Opens the formula dialog of a memo (0 repair, 1 installation, 2 sales, 3 engineering).
    void editFormula(int which);
    // The photo page (导入, 删除, 导出).
    frames::PictureSlot &photo() { return *m_photo; }

protected:
    void prepare() override;
    void enterPressed(QWidget *w) override;

private:
    struct DetailList;
    void build();
    QWidget *buildBasicPage();
    QWidget *buildFormulaPage();
    QWidget *buildPhotoPage();
    QWidget *buildListPage(int i, QCheckBox *extra);
    void showRecord(int mode) override;
    void loadLists();
    bool listsChanged() const;
    void setRecord(const StaffRecord &r);
    frames::RecordSave saveRequest(int mode, const StaffRecord &r) const;
    // The saved record as the caller's row holds it (code: the code the server answered).
    QVector<QPair<QString, QVariant>> rowValues(int mode, const StaffRecord &r, const QString &code) const;

    qint64 m_presetDepartment;
    qint64 m_staffId = 0;
    StaffRecord m_snapshot;

    std::unique_ptr<frames::PictureSlot> m_photo;

    QCheckBox *m_autoCode = nullptr;
    std::vector<std::unique_ptr<DetailList>> m_lists;
};

} // namespace vendrel::client::staff
