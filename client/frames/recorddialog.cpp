// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/recorddialog.h"

#include "client/common/clientcontext.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/pickers.h"
#include "client/frames/pictureslot.h"
#include "client/session/appsrvdisp.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

namespace vendrel::client::frames {

void InsertListBuilder::add(const QString &column, const QString &value)
{
    m_columns << column;
    m_values << value;
}

void InsertListBuilder::addText(const QString &column, const QString &text)
{
    add(column, SqlLiteral(text));
    if (column == QLatin1String("name"))
        add(QStringLiteral("namecode"), SqlLiteral(GetNameCode(text)));
}

InsertLists InsertListBuilder::lists(bool drawCode) const
{
    QStringList columns = m_columns;
    if (drawCode)
        columns << QStringLiteral("tablecode");
    return {columns.join(QLatin1Char(',')), m_values.join(QLatin1Char(','))};
}

void addTextChange(QStringList *parts, const QString &column, const QString &text)
{
    *parts << column + QLatin1Char('=') + SqlLiteral(text);
    if (column == QLatin1String("name"))
        *parts << QStringLiteral("namecode=") + SqlLiteral(GetNameCode(text));
}

QString duplicateCodeCondition(const QString &code, const QString *keptCode, const QString &key)
{
    if (keptCode && *keptCode == code)
        return key + QStringLiteral("<0");
    return QStringLiteral("tablecode=") + SqlLiteral(code);
}

FormInfo recordDialogInfo(const QString &formClass, const QString &caption, const QString &table, const QString &key,
                          const QString &reachedFrom)
{
    FormInfo info;
    info.formClass = formClass;
    info.caption = caption;
    info.table = table;
    info.key = key;
    info.reachedFrom = reachedFrom;
    return info;
}

RecordOpening recordOpening(const QVariantMap &args)
{
    return {.rows = qobject_cast<RowSet *>(args.value(QStringLiteral("listRows")).value<QObject *>()),
            .editMode = args.value(QStringLiteral("editMode")).toInt(),
            .presetNode = args.value(QStringLiteral("treeNodeId")).toLongLong()};
}

RecordDialog::RecordDialog(RowSet *rows, int editMode, QWidget *owner)
    : FrameWindow(owner), m_rows(rows), m_editMode(editMode)
{
}

QPushButton *RecordDialog::addButton(QBoxLayout *into, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    into->addWidget(b);
    return b;
}

QPushButton *RecordDialog::addStepButton(QBoxLayout *into, const QString &name, bool forward)
{
    QPushButton *b = addButton(into, name, forward ? QStringLiteral("后一记录(&N)") : QStringLiteral("前一记录(&B)"));
    connect(b, &QPushButton::clicked, this, [this, forward] { step(forward); });
    return b;
}

void RecordDialog::addSaveButtons(QBoxLayout *into, const QString &saveNew, const QString &saveExit,
                                  const QString &cancelExit)
{
    m_saveNew = addButton(into, saveNew, QStringLiteral("保存新增(&S)"));
    m_saveExit = addButton(into, saveExit, QStringLiteral("保存退出(&A)"));
    m_cancelExit = addButton(into, cancelExit, QStringLiteral("取消退出(&C)"));
    connect(m_saveNew, &QPushButton::clicked, this, [this] { settleAndSave(0); });
    connect(m_saveExit, &QPushButton::clicked, this, [this] {
        if (settleAndSave(m_editMode)) {
            m_cancelPressed = true; // saved: nothing left to ask
            close();
        }
    });
    connect(m_cancelExit, &QPushButton::clicked, this, [this] {
        m_cancelPressed = true;
        close();
    });
}

void RecordDialog::setSaveRights(bool add, bool change)
{
    m_saveNew->setEnabled(add);
    m_saveExit->setEnabled(change);
}

void RecordDialog::focusControl(const QString &name, int page)
{
    if (page >= 0 && m_pages)
        m_pages->setCurrentIndex(page);
    if (auto *w = findChild<QWidget *>(name))
        w->setFocus();
}

void RecordDialog::focusSaveButton()
{
    // A button the dialog hides (a 保存新增 it has no use for) takes no focus.
    for (QPushButton *b : {m_saveNew, m_saveExit, m_cancelExit})
        if (b && b->isEnabled() && !b->isHidden()) {
            b->setFocus();
            return;
        }
}

void RecordDialog::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    prepare();
    showRecord(m_editMode != 0 && m_rows && m_rows->currentRow() >= 0 ? 1 : 0);
    m_cancelPressed = false;
}

bool RecordDialog::settleAndSave(int mode)
{
    // A button's key (保存新增(&S)) and the close question leave the focus in the box.
    return settlePickers(this) && saveRecord(mode);
}

bool RecordDialog::canClose()
{
    if (m_cancelPressed || !isChanged())
        return true;
    QPushButton *modeButton = m_editMode != 0 ? m_saveExit : m_saveNew;
    if (modeButton && !modeButton->isEnabled())
        return true;
    switch (AskYesNoCancel(this, kAskSaveChanges)) {
    case QMessageBox::Yes:
        return settleAndSave(m_editMode);
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void RecordDialog::step(bool forward)
{
    if (!m_rows || m_rows->isEmpty())
        return;
    if (!canClose())
        return;
    m_editMode = 1;
    m_newRecordKey.forget(); // a lost save of the new record is not the next record's
    m_rows->setCurrentRow(qBound(0, m_rows->currentRow() + (forward ? 1 : -1), m_rows->rowCount() - 1));
    showRecord(1);
}

// ---------------------------------------------------------------- hand-written editors

void RecordDialog::addSideButtons(QBoxLayout *outer)
{
    auto *right = new QVBoxLayout;
    addStepButton(right, QStringLiteral("SpeedButton1"), false);
    addStepButton(right, QStringLiteral("SpeedButton2"), true);
    right->addStretch();
    addSaveButtons(right);
    outer->addLayout(right);
    addStandardCommand(
        cmd::close, [this] { close(); }, false);
}

void RecordDialog::addToEnterChain(QWidget *w, bool watched)
{
    m_enterChain << w;
    if (watched)
        w->installEventFilter(this);
}

bool RecordDialog::takesEnter(QWidget *w) const { return m_enterChain.contains(w); }

void RecordDialog::nextInChain(QWidget *w)
{
    const int i = chainIndex(w);
    if (i >= 0 && i + 1 < m_enterChain.size()) {
        m_enterChain[i + 1]->setFocus();
        return;
    }
    focusSaveButton();
}

bool RecordDialog::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        auto *w = qobject_cast<QWidget *>(o);
        if ((k == Qt::Key_Return || k == Qt::Key_Enter) && w && takesEnter(w)) {
            enterPressed(w);
            return true;
        }
    }
    return FrameWindow::eventFilter(o, e);
}

bool RecordDialog::sendRecordSave(const RecordSave &save, RecordSaveAnswer *answer)
{
    ClearBatch();
    QStringList tables, ins, upd, del;
    for (const DetailTable &d : save.details) {
        tables << d.table;
        BuildDetailChangeLists(*d.rows, d.key);
        ins << QString::number(detailBatch().insertCount);
        upd << QString::number(detailBatch().updateCount);
        del << QString::number(detailBatch().deleteCount);
    }
    const QString op = QString::number(clientContext().currentStaffId());
    QVariant picNames, picData;
    if (save.picture)
        save.picture->request(save.mode, save.recordId, op, &picNames, &picData);
    // A new record takes only the detail rows added here; a change sends every pending row.
    QVariant names = requestArray(tables), ic = requestArray(ins), is = requestArray(detailBatch().insertStrings());
    QVariant uc, us, dc, ds;
    if (save.mode != 0) {
        uc = requestArray(upd);
        us = requestArray(detailBatch().updateStrings());
        dc = requestArray(del);
        ds = requestArray(detailBatch().deleteStrings());
    }
    QVariant create = save.create, master = save.master, update = save.update;
    const auto call = [&](AppSrvDisp &d, QVariant &res) {
        return d.AA_MutliTB(save.mode == 0 ? 0 : 1, save.mode != 0 && save.masterChanged ? 1 : 0, picNames, picData,
                            create, master, update, int(tables.size()), names, ic, is, uc, us, dc, ds, res);
    };
    const WriteAnswer a = save.mode == 0 ? callServer(m_newRecordKey, call) : callServer(call);
    ClearBatch();
    clientContext().lastSrvResult = a.ok ? 0 : 1;
    if (!reportWrite(this, a, kSaveFailed))
        return false;
    answer->id = save.mode == 0 ? a.number(1) : save.recordId;
    answer->code = a.text(2);
    answer->pictureId = a.number(3);
    return true;
}

void RecordDialog::writeIntoCallerRow(int mode, const QVector<QPair<QString, QVariant>> &values)
{
    if (!m_rows || !m_rows->isActive())
        return;
    int row = m_rows->currentRow();
    if (mode == 0 || row < 0)
        row = m_rows->appendRow();
    for (const auto &[field, value] : values)
        if (m_rows->fieldIndex(field) >= 0)
            m_rows->setValue(row, field, value);
    // The server holds the row already: the list keeps it as loaded. The row written is
    // the current one, and stays current wherever a sorted list places it as it settles.
    m_rows->setCurrentRow(row);
    m_rows->acceptChanges();
}

void RecordDialog::showAfterSave(int mode)
{
    if (mode == 0) {
        showRecord(0);
        // The dialog holds the next new record: 保存退出 and the close question insert it.
        m_editMode = 0;
        if (m_pages)
            m_pages->setCurrentIndex(0);
    } else {
        showRecord(2);
    }
    setProperty("saved", true);
}

} // namespace vendrel::client::frames
