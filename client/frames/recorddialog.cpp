// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/recorddialog.h"

#include "client/common/messages.h"
#include "client/common/rowset.h"

#include <QBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

namespace vendrel::client::frames {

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
    connect(m_saveNew, &QPushButton::clicked, this, [this] { saveRecord(0); });
    connect(m_saveExit, &QPushButton::clicked, this, [this] {
        if (saveRecord(m_editMode)) {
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
    for (QPushButton *b : {m_saveNew, m_saveExit, m_cancelExit})
        if (b && b->isEnabled()) {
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

bool RecordDialog::canClose()
{
    if (m_cancelPressed || !isChanged())
        return true;
    QPushButton *modeButton = m_editMode != 0 ? m_saveExit : m_saveNew;
    if (modeButton && !modeButton->isEnabled())
        return true;
    switch (AskYesNoCancel(this, kAskSaveChanges)) {
    case QMessageBox::Yes:
        return saveRecord(m_editMode);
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
    m_rows->setCurrentRow(qBound(0, m_rows->currentRow() + (forward ? 1 : -1), m_rows->rowCount() - 1));
    showRecord(1);
}

} // namespace vendrel::client::frames
