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
// - Every save of the dialog (保存新增, 保存退出, their keys, the Yes of the question)
//   first settles its pickers as leaving them does: a name typed and not picked is
//   cleared, or handed to the picker's own check (a quick add), whose answer the save
//   waits for; a check that ends without a choice stops the save, the box focused.
// - After a step the dialog is in mode 1 on the list's new current row.
// - At the first show, prepare() runs, then the record is shown: the caller's current
//   row in mode 1 when there is one, else an empty record in mode 0.
// - The editors written by hand (staff, goods) share their side buttons, their Enter
//   chain, their save through AA_MutliTB (the record, its detail tables and its picture
//   in one server transaction) and the write-back into the caller's row from here.
#pragma once

#include "client/frames/framecore.h"
#include "platform/net/socketconnection.h"

#include <QHash>
#include <QPair>
#include <QStringList>

class QBoxLayout;
class QPushButton;
class QTabWidget;

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::frames {

class PictureSlot;

// The arguments a record dialog is opened with by class: "editMode" (0 a new record,
// 1 the caller's current row), "listRows" (the caller's RowSet, where a save is
// written) and, for a new record, "treeNodeId" (the class or department to preset).
struct RecordOpening {
    RowSet *rows = nullptr;
    int editMode = 0;
    qint64 presetNode = 0;
};
RecordOpening recordOpening(const QVariantMap &args);
// What the walker knows of a record dialog written by hand: it writes table by key and
// is opened from the list reachedFrom.
FormInfo recordDialogInfo(const QString &formClass, const QString &caption, const QString &table, const QString &key,
                          const QString &reachedFrom);

// One save of a hand-written editor through AA_MutliTB.
struct DetailTable {
    RowSet *rows;
    QString key;   // the rows' key column
    QString table; // their table
};
struct RecordSave {
    int mode = 0;               // 0 insert (with only the detail rows added), else update
    qint64 recordId = 0;        // the record changed (mode 1)
    bool masterChanged = false; // mode 1: the record's own row is written
    QVariant create;            // mode 0: the code request (drawn, code kind, operator)
    QVariant master;            // mode 0: the insert of the record
    QVariant update;            // mode 1: the update of the record
    QVector<DetailTable> details;
    PictureSlot *picture = nullptr;
};
struct RecordSaveAnswer {
    qint64 id = 0;       // the new record's id (mode 0), else recordId
    QString code;        // the code the server drew
    qint64 pictureId = 0;
};

// ---------------------------------------------------------------- the requests of a record

// One length or value check of a save: the control to focus, the column, the byte
// limit (what a limit not above 0 tests is the editor's), the message and the page.
struct FieldCheck {
    const char *control;
    const char *column;
    int bytes;
    const char16_t *message;
    int page;
};

// The first check a save fails: its message, the control to focus and the page to show
// (-1: the top strip); an empty message when every check passes.
struct RecordCheck {
    QString message;
    QString control;
    int page = -1;
};

// The column and value lists of a new record.
struct InsertLists {
    QString columns;
    QString values;
};
class InsertListBuilder {
public:
    void add(const QString &column, const QString &value);
    // A text as a literal; the name also gives its initials (namecode).
    void addText(const QString &column, const QString &text);
    // drawCode: the server draws the code; its column ends the list without a value.
    InsertLists lists(bool drawCode) const;

private:
    QStringList m_columns, m_values;
};
// A changed text of a SET list as a literal; the name also gives its initials.
void addTextChange(QStringList *parts, const QString &column, const QString &text);
// The duplicate test of a save: the code as typed, or "<key><0" (no row) when a change
// keeps the code it had.
QString duplicateCodeCondition(const QString &code, const QString *keptCode, const QString &key);
// Whether two records hold the same values in every column, compared by the column's
// kind (differs(kind, a, b)).
template <typename Columns, typename Differs>
bool sameValues(const QHash<QString, QString> &a, const QHash<QString, QString> &b, const Columns &columns,
                Differs differs)
{
    for (const auto &c : columns) {
        const QString col = QString::fromLatin1(c.column);
        if (differs(c.kind, a.value(col), b.value(col)))
            return false;
    }
    return true;
}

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
    // The column at the right of a hand-written editor: 前一记录 (SpeedButton1), 后一记录
    // (SpeedButton2), then 保存新增, 保存退出 and 取消退出; and 退出 (Esc).
    void addSideButtons(QBoxLayout *outer);

    // Enter in a field of the chain moves the focus to the next field, after the last
    // one to the first enabled save button. A dialog widens the fields that take Enter
    // (takesEnter) and what Enter does (enterPressed, which ends in nextInChain).
    // watched false: a field that handles its own Enter (a picker) and is only passed.
    void addToEnterChain(QWidget *w, bool watched = true);
    virtual bool takesEnter(QWidget *w) const;
    virtual void enterPressed(QWidget *w) { nextInChain(w); }
    void nextInChain(QWidget *w);
    int chainIndex(QWidget *w) const { return int(m_enterChain.indexOf(w)); }
    bool eventFilter(QObject *o, QEvent *e) override;

    // Sends the save (the server's message shown on a refusal); false when refused.
    bool sendRecordSave(const RecordSave &save, RecordSaveAnswer *answer);
    // Writes the saved record into the caller's row (a new row for a new record):
    // each value where the caller's rows have its column; the rows keep it as loaded
    // and the row becomes current.
    void writeIntoCallerRow(int mode, const QVector<QPair<QString, QVariant>> &values);
    // After a save: a new record shows the next new one on the first page, the dialog
    // then in new mode (0), a change shows the saved record again (mode 2); the property
    // "saved" is set.
    void showAfterSave(int mode);

    // The save of the buttons and the question: the pickers settled, then saveRecord;
    // false when a picker's check took no choice or the save failed.
    bool settleAndSave(int mode);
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
    // The key of the new record's save, kept while a save's answer is lost: the new
    // record's saves go with it (callServer), until one is answered or the dialog
    // steps to another record.
    net::NewRecordKey m_newRecordKey;

private:
    bool m_shown = false;
    QVector<QWidget *> m_enterChain;
};

} // namespace vendrel::client::frames
