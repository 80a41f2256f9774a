// SPDX-License-Identifier: GPL-3.0-or-later
// The common ground of the record dialogs: the declared record editor and the editors
// written by hand (staff, goods, companies). One record of the caller's list at a time:
// 前一记录 / 后一记录 step through the list's rows, 保存新增 always inserts, 保存退出
// saves in the dialog's mode and closes, 取消退出 closes without asking.
//
// Rules:
// - Closing, Esc and a step ask "当前数据已更改，是否保存？" (Yes / No / Cancel) when the
//   dialog is changed, unless the save button of its mode is disabled (the change is
//   dropped then); Yes saves in the mode and goes on only when the save succeeded.
// - After a step the dialog is in mode 1 on the list's new current row.
// - At the first show, prepare() runs, then the record is shown: the caller's current
//   row in mode 1 when there is one, else an empty record in mode 0.
#pragma once

#include "client/frames/framecore.h"

class QBoxLayout;
class QPushButton;
class QTabWidget;

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::frames {

class RecordDialog : public FrameWindow {
    Q_OBJECT
public:
    RecordDialog(RowSet *rows, int editMode, QWidget *owner);

    int editMode() const { return m_editMode; }
    // The save: mode 0 inserts, 1 changes the caller's current row; false when a check
    // fails or the server refuses (nothing is written then).
    virtual bool saveRecord(int mode) = 0;
    virtual bool isChanged() const = 0;
    // 前一记录 (false) / 后一记录 (true).
    void step(bool forward);

protected:
    // Shows the caller's current row (mode 1) or an empty record (mode 0).
    virtual void showRecord(int mode) = 0;
    // Once, at the first show, before the record is shown: save rights, lists to fill.
    virtual void prepare() {}

    // A push button that never takes Enter as its default, added to a layout.
    QPushButton *addButton(QBoxLayout *into, const QString &name, const QString &caption);
    // 前一记录 / 后一记录.
    QPushButton *addStepButton(QBoxLayout *into, const QString &name, bool forward);
    // 保存新增, 保存退出 and 取消退出 under the given object names.
    void addSaveButtons(QBoxLayout *into, const QString &saveNew = QStringLiteral("BitBtn1"),
                        const QString &saveExit = QStringLiteral("BitBtn2"),
                        const QString &cancelExit = QStringLiteral("BitBtn3"));
    // The rights of 保存新增 and 保存退出.
    void setSaveRights(bool add, bool change);
    // Shows a page of the dialog's pages (when given) and focuses a control by name.
    void focusControl(const QString &name, int page = -1);
    // The first enabled save button takes the focus (the end of an Enter chain).
    void focusSaveButton();

    bool canClose() override;
    void showEvent(QShowEvent *e) override;
    // Whether the first show has begun (prepare() ran or is running).
    bool shownOnce() const { return m_shown; }

    RowSet *m_rows;
    int m_editMode;
    bool m_cancelPressed = false;
    QTabWidget *m_pages = nullptr;
    QPushButton *m_saveNew = nullptr;
    QPushButton *m_saveExit = nullptr;
    QPushButton *m_cancelExit = nullptr;

private:
    bool m_shown = false;
};

} // namespace vendrel::client::frames
