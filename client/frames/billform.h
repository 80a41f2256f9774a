// SPDX-License-Identifier: GPL-3.0-or-later
// The bill form frame: the header fields and one detail grid of a bill, saved through
// AA_EditBill (the header as columns and values for a new bill, as the SET list of its
// changed fields, or header mode 0 when no header field changed; the rows as the three
// change lists), audited with the save, un-audited and deleted through AA_NoPassDelBill,
// printed through the declaration's print hook. An audited bill (state not 0) is shown
// read-only, and so is a bill opened view-only (billOpening, framecore.h, or the key's
// own name and "ViewOnly"): it is never saved, audited, un-audited or deleted.
//
// Three ways of living (BillMode, formdecl.h): a plain bill stays on the form and is read
// again after every save; an entry form starts a new bill after each success (message,
// print when 打印单据 is ticked); an edit form closes after a success with "Changed" set.
// Entry and edit forms close without asking.
//
// Rules: a save with nothing changed and no audit sends nothing; the change lists are
// cleared after every save, whatever its outcome; a bill whose header or rows could not
// be read says so and is never saved (a new bill whose rows could not be read then
// closes); a refused row post keeps that row current.
//
// A bill on file is written only as the window read it: its save, audit, un-audit and
// delete carry the version of the header it loaded (billversion), and a bill another
// clerk wrote meanwhile is refused by the server; the window then shows the refusal and
// reads the bill again, so that the clerk sees what is on file before he acts on it.
#pragma once

#include "client/frames/framecore.h"
#include "platform/net/socketconnection.h"

#include <QDateTime>
#include <memory>
#include <optional>

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QToolButton;

namespace vendrel::client {
class ReadAhead;
class RowSet;
}

namespace vendrel::client::frames {

class DetailGrid;
class PickerCombo;

inline const QString kBillSaved = QStringLiteral("保存成功！");
inline const QString kBillAudited = QStringLiteral("审核成功！");
inline const QString kBillNotLoaded = QStringLiteral("单据读取失败，不能保存！");
inline const QString kAskSwitchBillType = QStringLiteral("切换单据类型将清空明细，是否继续？");

// ReqMaster of AA_EditBill (0..12, and the tail's elements from [12] on); with a version,
// the version of the bill on file the window read, in its own element after the tail's
// (common/billversion.h).
QVariantList billMasterRequest(const BillDecl &b, int headerMode, qint64 billId, const QString &columns,
                               const QString &values, int inserts, int updates, int deletes, bool audit,
                               const QStringList &tail = {}, std::optional<qint64> version = std::nullopt);
// The header mode of a save: 1 new bill, 2 changed header fields, 0 rows only.
int billHeaderMode(qint64 billId, const QString &assignments);
// The opening of a bill form: billOpening's arguments, else the key's own name in any
// case ("SaleId") and "ViewOnly".
BillOpening billOpeningOf(const BillDecl &d, const QVariantMap &args);

class BillForm : public FrameWindow {
    Q_OBJECT
public:
    BillForm(const BillDecl &decl, const BillOpening &opening, QWidget *owner);
    ~BillForm() override;

    const BillDecl &declaration() const { return m_decl; }
    qint64 billId() const { return m_id; }
    bool viewOnly() const { return m_viewOnly; }
    QString billCode() const { return m_code; }
    bool audited() const { return m_state != 0; }
    bool loadFailed() const { return m_loadFailed; }
    DetailGrid &detail() { return *m_detail; }
    QStringList values() const;
    bool isChanged() const;

    // The header's controls by field, for hooks: the control, its value as a save sends
    // it (a picker's chosen id), a value set without running fieldChanged.
    QWidget *control(const QString &field) const;
    PickerCombo *picker(const QString &field) const;
    QString value(const QString &field) const;
    // The refusal of a header field's text longer than its declaration allows, else
    // empty: for the checks a form makes before the frame's own, in another order.
    QString tooLong(const QString &field) const;
    void setValue(const QString &field, const QString &value);
    void setChosen(const QString &field, qint64 id, const QString &text);
    // The code box (billcode) of a new bill: the code its save will take next of that
    // kind (PreviewBillCode; the frame's for BillDecl::codeKind, read with the bill's
    // other reads). Looked up again each time the window comes to the front while the
    // bill is unsaved and the box still shows it, also as it first shows: another bill
    // of the kind saved meanwhile has taken that code.
    void previewBillCode(int kind);
    QCheckBox *printBox() const { return m_printBox; }
    // Above the header: the form's title and its own controls.
    QHBoxLayout *titleBar() const { return m_titleBar; }

    // Posts a row through the rowPost hook: false (the refusal shown, the row current)
    // when refused.
    bool postRow(int row);
    // Posts every row again, the current row kept; the first refused row, or -1.
    int repostRows();
    // Reads the bill's rows again (the rows of a new bill: none).
    bool reloadRows();
    // Runs the totals hook into the label LBTotal (nothing without the hook).
    void showTotals();

    void startNewBill();
    bool save(bool audit = false);
    bool unaudit();
    bool deleteBill();

protected:
    bool canClose() override;
    void showEvent(QShowEvent *e) override;
    // The focus on the declared first box, else the first header box that takes input,
    // else the rows.
    void focusFirstBox();
    bool event(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The reads of the form's opening sent together, kept for its first showing.
    void readAhead();
    // The reads of a load (the header, the rows, a new bill's code, the hooks' own).
    QList<ListRead> loadReads() const;
    QVariantList headerRequest() const;
    QString rowsCondition() const;
    QString columnsSavedAs() const;
    void buildHeader(QWidget *host, QGridLayout *grid);
    void buildBar(QHBoxLayout *bar);
    void watch(int field);
    void changed(int field);
    void load();
    void applyState();
    void rowEntered(int row);
    // A cell of the current row left: the row posted when it changed since its last post.
    void cellLeft();
    bool rowDiffers(int storageRow) const;
    void afterSuccess(bool audit);
    bool billCall(int op);
    // After a refused write: a bill written by another clerk since it was read is read
    // again. True when it was.
    bool reloadWhenStale(const WriteAnswer &a);
    int fieldIndex(const QString &field) const;
    QWidget *nextOf(int field) const;

    BillDecl m_decl;
    std::unique_ptr<ReadAhead> m_opening; // what the opening read ahead, until it is shown
    EditorDecl m_header; // the header fields as an editor declaration (requests)
    Rights m_rights;
    qint64 m_id;
    // The key of this bill's save (a new bill's or a change of a saved one), kept while
    // a save's answer is lost.
    net::NewRecordKey m_saveKey;
    bool m_viewOnly; // opened to be looked at: nothing is written
    bool m_loadFailed = false;
    QString m_code;
    int m_state = 0;
    std::optional<qint64> m_version; // the header's version as read; none from a header query without it
    int m_previewKind = -1; // the kind of the code the box previews, or -1
    QString m_preview;      // the code it shows
    // When it was read (the workstation's clock) and the writes this workstation had sent
    // then (callsThatMayWrite()): a preview of a moment ago is not read again.
    QDateTime m_previewRead;
    quint64 m_previewWrites = 0;
    bool previewStillFresh() const;
    QStringList m_remembered;
    QVector<QWidget *> m_controls;
    QHash<QString, QString> m_next; // picker field -> the field Enter and a pick move to
    DetailGrid *m_detail;
    QCheckBox *m_printBox = nullptr;
    QHBoxLayout *m_titleBar;
    QLabel *m_totalLabel = nullptr;
    bool m_loaded = false;
    bool m_filling = false;
    int m_rowStorage = -1; // the current row as entered, and its values then
    QVector<QVariant> m_rowValues;
    // A row its rules refused, and its values as last entered or posted: Esc in the rows
    // puts them back.
    int m_refusedStorage = -1;
    QVector<QVariant> m_refusedValues;
    bool restoreRefusedRow();
};

// The bill type (a choice field) the user switched: a bill with rows asks first, and No
// puts `current` back into the field; otherwise the rows are read again (a new bill's:
// none) and `current` takes the new type. True when the type changed.
bool switchBillType(BillForm &f, const QString &field, int &current);

// The header boxes a command reads, settled (PickerCombo::settle) in that order before it
// reads them: a tool button, a menu item and a shortcut leave the focus in a box, so that
// a name typed and not picked would be read as no choice while the box shows it, and a
// new customer's offer skipped. False at the first box whose own check (a new customer's offer
// answered No) ended without a choice, that box focused. Only the named boxes: a command
// that reads none asks nothing about a name in another.
bool settleBoxes(BillForm &f, std::initializer_list<QString> fields);

// The title bar's 正式客户/临时客户 pair (RadioButton1 ticked, RadioButton2): `kind` runs
// with true when 临时客户 is chosen, false when 正式客户 is.
void addCustomerKindChoice(BillForm &f, void (*kind)(BillForm &, bool temporary));

// Balloon tips on the bar's buttons by object name, once per form (the bar exists once
// the frame has built it).
void installBarHints(BillForm &f, std::initializer_list<std::pair<const char *, const char16_t *>> hints);

// The row strip's button 引用单据 (SpdOperator): its menu PopupMenu1 holds the form's
// quote commands named, in that order (a name the form lacks is passed over), and pops
// up under the button.
QToolButton *quoteButton(BillForm &f, QWidget *parent, std::initializer_list<QString> commands);

// reachedFrom: for a bill form no menu entry opens (an edit form), the forms that open it.
struct BillRegistrar {
    explicit BillRegistrar(BillDecl decl, const QString &reachedFrom = {});
    // One form class in several variants (a receipt and a payment): variantOf picks the
    // variant's index from the opening arguments (the first when out of range); the
    // walker sees the first.
    BillRegistrar(QVector<BillDecl> variants, std::function<int(const QVariantMap &args)> variantOf);
};

} // namespace vendrel::client::frames
