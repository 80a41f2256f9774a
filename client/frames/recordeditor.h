// SPDX-License-Identifier: GPL-3.0-or-later
// The record editor frame: one record of a list in the declared fields, stepping to
// the list's previous and next rows, saving a new record or only the changed fields
// of an existing one, and writing every save straight into the list's rows (the list
// is never reloaded after a save).
//
// Rules of the frame:
// - 保存新增 is enabled by the add right and always inserts; 保存退出 is enabled by the
//   change right and saves in the dialog's mode, then closes; 取消退出 closes without
//   the question.
// - The dialog counts as changed when a control no longer shows its remembered value;
//   every close and every step asks "当前数据已更改，是否保存？" (Yes/No/Cancel) unless
//   the save button of the mode is disabled (the change is then dropped).
// - An update sends only the changed fields; nothing changed means nothing sent.
#pragma once

#include "client/frames/recorddialog.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <QVariantList>

class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QPushButton;
class QToolButton;

namespace vendrel::client {
class RowSet;
class DataGrid;
} // namespace vendrel::client

namespace vendrel::client::frames {

class DetailGrid;

// ---------------------------------------------------------------- requests (no widgets)

// The value form of a field's text: quoted texts and dates, numbers and flags as they
// stand, an empty number as null.
QString sqlValue(const EditorField &f, const QString &text);
// Derived fields (name codes) filled from their sources.
QStringList withDerived(const QVector<EditorField> &fields, QStringList values);
// AA_Insert1 [0] table, [1] columns, [2] values, [3] duplicate condition, [4] its
// caption, [5] key (array 0..6). Insert2 also names the code column last.
QVariantList insertRequest(const EditorDecl &e, const QString &table, const QString &key, const QStringList &values);
// Whether two value lists of the fields hold the same record: numbers by their value
// ("5" and "5.0"), lists by their id, a local control never counting; what differs
// here is what a change question asks about.
bool sameRecord(const QVector<EditorField> &fields, const QStringList &a, const QStringList &b);
// The SET list of the fields whose text changed (with their derived fields); empty
// when nothing changed.
QString setList(const EditorDecl &e, const QStringList &now, const QStringList &remembered);
// The duplicate condition: the unique field when it changed, else key + "<0".
QString duplicateCondition(const EditorDecl &e, const QString &key, const QStringList &now,
                           const QStringList &remembered);
// AA_Update1 [0] table, [1] SET list, [2] own row, [3] duplicate condition, [4] rows to
// update, [5] "0" (no operation log) (array 0..6).
QVariantList updateRequest(const EditorDecl &e, const QString &table, const QString &key, qint64 id,
                           const QStringList &now, const QStringList &remembered);
// Whether a new record's code is drawn by the server (AA_Insert2 [6] "1"): always with
// a numbering series and no numbering box, else when the box is ticked and the code blank.
bool drawsCode(const EditorDecl &e, const QStringList &values);
// The refusal of a field's text longer than the field allows (its own text, else its
// caption + "太长，请重新输入！"), or empty.
QString tooLongRefusal(const EditorField &f, const QString &text);
// The first field whose text a save refuses: its message, or empty when all pass. In
// mode 0 (insert) a blank code the server draws passes.
QString checkFields(const EditorDecl &e, const QStringList &values, int *field, int mode = 1,
                    const std::function<QString(int *field)> &whole = {});

// ---------------------------------------------------------------- the editor

// The list an editor works on: its rows (current row = the record), table and key.
struct ListBinding {
    RowSet *rows = nullptr;
    QString table;
    QString key;
    Rights rights;
    QString caption;
    // Values a new record starts with, by field (the list's selected class): an id, and
    // for a field with a display column its text under that column's name.
    QVariantMap defaults;
};

class RecordEditor : public RecordDialog {
    Q_OBJECT
public:
    RecordEditor(const EditorDecl &decl, const ListBinding &list, int editMode, QWidget *owner);
    // Opens an editor on the list (mode 0 new, 1 its current row) and runs it modally.
    static void run(const EditorDecl &decl, const ListBinding &list, int editMode, QWidget *owner);

    qint64 recordId() const { return m_id; }
    const EditorDecl &declaration() const { return m_decl; }
    // The controls' values in field order (derived fields computed).
    QStringList values() const;
    QString value(const QString &field) const;
    void setValue(const QString &field, const QString &text);
    bool isChanged() const override;
    bool saved() const { return m_saved; }

    bool saveRecord(int mode) override;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    // A row's cell still being typed in belongs to the record the question is about.
    bool canClose() override;
    void prepare() override;
    void showRecord(int mode) override;

private:
    void build();
    QWidget *insertButtons(const EditorField &f, QPlainTextEdit *box);
    QToolButton *treeButton(const EditorField &f, QWidget *box);
    void setFieldValue(int field, const QString &text, const QString &display);
    bool changedFrom(const QStringList &now) const;
    bool enterStops(int field) const;
    void loadField(int field, const RowSet *rows);
    void applyLock();
    bool rightsAllow(const QString &right) const;
    void loadDetails();
    void focusField(int field);
    void focusNextAfter(QWidget *w);
    // The grid of the detail table (its page shown): false when the editor has none.
    bool focusDetail(const QString &table);
    bool sendInsert(const QStringList &now, qint64 *newId, QString *code);
    bool sendUpdate(const QStringList &now);
    bool sendMultiTable(int mode, const QStringList &now, qint64 *newId, QString *code);
    void writeBack(int mode, const QStringList &now, const QString &code);
    QWidget *control(int field) const { return m_controls.value(field); }
    int fieldIndex(const QString &field) const;
    bool detailsChanged() const;
    // What is still being typed in a detail row's cell goes into its row.
    void commitOpenCells();
    void fillEmptyFrom(const QString &source);

    EditorDecl m_decl;
    ListBinding m_list;
    qint64 m_id = 0;
    QStringList m_remembered;
    QStringList m_loaded; // per field: the value a list filled on opening keeps while it shows no item
    bool m_saved = false;
    QVector<QWidget *> m_controls; // per field; null for derived fields
    QVector<DetailGrid *> m_details;
    QLabel *m_updateLog = nullptr; // EditorDecl::updateLog
    QPushButton *pickButton(const EditorField &f, QWidget *box);
    void runPicker(const EditorField &f, QWidget *box);
    bool copyTicked() const;
    void showUpdateLog(bool saved);
};

// An editor registered under its form class for openers in other areas (a chooser's
// 新增 and 修改). Request arguments, or properties set before it is shown: "EditMode"
// (0 a new record, 1 the opener's current row), "listRows" (the opener's RowSet as a
// QObject *, whose rows the save changes) and the declaration's public defaults.
struct EditorForm {
    EditorDecl editor;
    QString table;
    QString key;
    QString rightItem;
    QString caption;
    QString reachedFrom; // the forms that open it
};

struct EditorRegistrar {
    explicit EditorRegistrar(EditorForm form);
};

} // namespace vendrel::client::frames
