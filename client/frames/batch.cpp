// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/batch.h"

#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/servercalls.h"
#include "client/common/uihelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vendrel::client::frames {

namespace {
const QString kLabel = QStringLiteral("以下为<b><font color=red>%1</font></b>的%2：");
}

namespace {

// What a row that succeeded becomes: removed from the list, or unmarked. Answers
// whether it was removed. A removed row leaves the view at once and the change log
// when the run ends.
bool afterSuccess(RowSet &rows, int row, int storage, const BatchStep &step,
                  const std::function<void(int storageRow)> &unmark)
{
    if (step.after == AfterSuccess::Remove) {
        rows.deleteRow(row);
        return true;
    }
    if (step.after == AfterSuccess::Unmark && unmark)
        unmark(storage);
    return false;
}

QString rowName(const BatchStep &step, int row) { return step.rowName ? step.rowName(row) : step.successLine(row); }

// The selected rows in one call (step.sendAll); false, with nothing changed, when
// fewer than two rows are selected or the call failed. One whose answer never came
// leaves every row in doubt (the server writes all of them or none): they are listed
// so and none is sent again.
bool sentTogether(RowSet &rows, const std::function<bool(int storageRow)> &selected, const BatchStep &step,
                  const std::function<void(int storageRow)> &unmark, BatchOutcome *o)
{
    QList<int> viewRows, storages;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (selected(rows.storageRow(r))) {
            viewRows << r;
            storages << rows.storageRow(r);
        }
    if (viewRows.size() < 2)
        return false;
    const WriteAnswer a = step.sendAll(viewRows);
    if (a.raised && a.unanswered) {
        o->visited = rows.rowCount();
        for (const int r : viewRows)
            o->unknown << unknownOutcomeLine(rowName(step, r));
        return true;
    }
    if (!a.ok)
        return false;
    o->visited = rows.rowCount();
    for (const int storage : storages) {
        const int r = rows.rowOfStorage(storage);
        rows.setCurrentRow(r);
        o->succeeded << step.successLine(r);
        afterSuccess(rows, r, storage, step, unmark);
    }
    return true;
}

} // namespace

QString unknownOutcomeLine(const QString &rowName)
{
    return QLatin1Char('(') + rowName + QLatin1Char(')') + lostAnswerText();
}

QString notRunLine(const QString &rowName) { return QLatin1Char('(') + rowName + QStringLiteral(")未执行"); }

QString stoppedSummary(const BatchOutcome &o)
{
    return lostAnswerText() + QStringLiteral("，操作已停止：%1条记录不知是否已完成（请刷新后查看），%2条记录未执行。")
                                  .arg(o.unknown.size())
                                  .arg(o.notRun.size());
}

QString withServerMessage(const QString &line, const QString &message)
{
    if (message.isEmpty() || line.contains(message))
        return line;
    return line + QChar(0xFF1A) + message;
}

QVariantList batchUpdateRequest(const QString &table, const QString &set, const QString &duplicate,
                                const QStringList &keys)
{
    return requestOf({table, set, QString(), duplicate, QString(), QStringLiteral("0"), QString(), QString(), QString(),
                      QString(), keys.join(QLatin1Char(','))});
}

BatchOutcome runBatch(QWidget *owner, RowSet &rows, const std::function<bool(int storageRow)> &selected,
                      const BatchStep &step, const std::function<void(int storageRow)> &unmark)
{
    BatchOutcome o;
    const int current = rows.currentRow() >= 0 ? rows.storageRow(rows.currentRow()) : -1;
    auto progress = StartProgress(owner, rows.rowCount(), kProgressProcessing);
    rows.disableControls();
    bool removed = false;
    if (step.sendAll && sentTogether(rows, selected, step, unmark, &o)) {
        progress->step(o.visited);
        removed = step.after == AfterSuccess::Remove && !o.succeeded.isEmpty();
    } else {
        int r = 0;
        bool stopped = false;
        while (r < rows.rowCount()) {
            const int storage = rows.storageRow(r);
            ++o.visited;
            bool gone = false;
            if (selected(storage) && stopped) {
                o.notRun << notRunLine(rowName(step, r));
            } else if (selected(storage)) {
                rows.setCurrentRow(r);
                const WriteAnswer a = step.send(r);
                if (a.ok) {
                    o.succeeded << step.successLine(r);
                    gone = afterSuccess(rows, r, storage, step, unmark);
                } else if (a.raised && a.unanswered) {
                    // The connection broke with this row sent: nothing more goes over it.
                    o.unknown << unknownOutcomeLine(rowName(step, r));
                    stopped = true;
                } else if (a.raised) {
                    o.failed << step.raisedLine(r);
                } else {
                    o.failed << withServerMessage(step.failureLine(r, a.message), a.message);
                }
            }
            progress->step();
            removed = removed || gone;
            if (!gone)
                ++r;
        }
    }
    const int back = step.returnToCurrent && current >= 0 ? rows.rowOfStorage(current) : -1;
    // The removed rows leave the change log once: settling it after each of them (a pass
    // over every row) made a delete of a whole list's marked rows grow with the square
    // of its rows.
    if (removed)
        rows.acceptChanges();
    rows.enableControls();
    if (back >= 0)
        rows.setCurrentRow(back);
    else
        rows.first();
    return o;
}

BatchResultDialog::BatchResultDialog(Use use, const QStringList &succeeded, const QStringList &failed, QWidget *owner)
    : BatchResultDialog(use, BatchOutcome{.succeeded = succeeded, .failed = failed}, owner)
{
}

BatchResultDialog::BatchResultDialog(Use use, const BatchOutcome &o, QWidget *owner) : QDialog(owner), m_use(use)
{
    const QStringList &succeeded = o.succeeded;
    const QStringList &failed = o.failed;
    setObjectName(QStringLiteral("TForm_AA_ShowBillInfo"));
    setWindowTitle(use == Use::Report ? kCaptionInfo : QStringLiteral("是否继续当前操作？"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *lay = new QVBoxLayout(this);
    auto memo = [this, lay](const QString &name, const QStringList &lines, QLabel **label, const QString &what) {
        *label = new QLabel(kLabel.arg(what, QStringLiteral("单据")), this);
        (*label)->setObjectName(name == QStringLiteral("Memo1") ? QStringLiteral("Label1") : QStringLiteral("Label2"));
        lay->addWidget(*label);
        auto *m = new QPlainTextEdit(this);
        m->setObjectName(name);
        m->setReadOnly(true);
        m->setPlainText(lines.join(QStringLiteral("\r\n")));
        lay->addWidget(m);
    };
    memo(QStringLiteral("Memo1"), succeeded, &m_okLabel, QStringLiteral("成功"));
    memo(QStringLiteral("Memo2"), failed, &m_failLabel, QStringLiteral("失败"));
    if (!o.unknown.isEmpty()) {
        // The run stopped at a lost answer: said plainly, with the rows in doubt and
        // those not run in a list of their own, neither among the done nor the failed.
        auto *stopped = new QLabel(stoppedSummary(o), this);
        stopped->setObjectName(QStringLiteral("Label3"));
        stopped->setWordWrap(true);
        lay->addWidget(stopped);
        auto *m = new QPlainTextEdit(this);
        m->setObjectName(QStringLiteral("Memo3"));
        m->setReadOnly(true);
        m->setPlainText((o.unknown + o.notRun).join(QStringLiteral("\r\n")));
        lay->addWidget(m);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_yes = new QPushButton(QStringLiteral("是(&O)"), this);
    m_yes->setObjectName(QStringLiteral("BitBtn1"));
    m_no = new QPushButton(use == Use::Report ? QStringLiteral("退出(&C)") : QStringLiteral("否(&C)"), this);
    m_no->setObjectName(QStringLiteral("BitBtn3"));
    m_yes->setVisible(use == Use::Question);
    buttons->addWidget(m_yes);
    buttons->addWidget(m_no);
    lay->addLayout(buttons);
    connect(m_yes, &QPushButton::clicked, this, [this] { finish(true); });
    connect(m_no, &QPushButton::clicked, this, [this] { finish(false); });
}

void BatchResultDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_use == Use::Question) {
        m_yes->setFocus();
        return;
    }
    m_no->setFocus();
    m_okLabel->setText(kLabel.arg(QStringLiteral("成功"), QStringLiteral("记录")));
    m_failLabel->setText(kLabel.arg(QStringLiteral("失败"), QStringLiteral("记录")));
}

void BatchResultDialog::finish(bool confirmed)
{
    m_confirmed = confirmed;
    m_byButton = true;
    setProperty("confirmed", confirmed); // for callers that opened it by its form class
    if (confirmed)
        accept();
    else
        QDialog::reject();
}

void BatchResultDialog::reject()
{
    // Only the buttons close the dialog.
    if (m_byButton)
        QDialog::reject();
}

bool showBatchResult(BatchResultDialog::Use use, const BatchOutcome &o, QWidget *owner)
{
    BatchResultDialog d(use, o, owner);
    RunDialog(&d);
    return d.confirmed();
}

} // namespace vendrel::client::frames
