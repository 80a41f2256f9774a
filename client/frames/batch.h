// SPDX-License-Identifier: GPL-3.0-or-later
// Batch runs over the marked rows of a list and the result dialog that reports them.
//
// runBatch walks the list from its first row with the progress window stepped once per
// row visited; every selected row gets one server call. A success adds its line to the
// success list and then removes the row, clears its mark or leaves it; a refusal adds
// its failure line with the server's message, a call that never reached the server the
// step's failure text; neither stops the run. A call whose answer never came (the
// connection broke after the request went out: the server may have done it) is neither
// done nor failed: its row is listed as such and the run stops there, the selected rows
// after it not sent over the broken connection but listed as not run. Afterwards the
// list returns to its first row (or the row that was current).
//
// BatchResultDialog (TForm_AA_ShowBillInfo): the succeeded and the failed lines, closed
// only by its buttons; as a question "是(&O)"/"否(&C)", as a report "退出(&C)" alone.
// A run stopped by a lost answer adds a third list under its plain summary: the row whose
// outcome is not known and the rows not run.
#pragma once

#include "client/frames/framecore.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::frames {

inline const QString kAskDeleteMarked = QStringLiteral("您当前选中%1条记录，是否确定删除？");

enum class AfterSuccess { Remove, Unmark, Keep };

struct BatchStep {
    // The server call for one row (a view row of the list).
    std::function<WriteAnswer(int row)> send;
    // One server call for all the selected rows (view rows, in list order) when they
    // change alike; nothing is written unless all are. When it fails, each row is sent
    // alone, so that the report names the rows that failed and why.
    std::function<WriteAnswer(const QList<int> &rows)> sendAll;
    std::function<QString(int row)> successLine;
    std::function<QString(int row, const QString &message)> failureLine;
    std::function<QString(int row)> raisedLine;
    // Names a row among those whose outcome is not known or that were not run; by
    // default its success line.
    std::function<QString(int row)> rowName;
    AfterSuccess after = AfterSuccess::Remove;
    bool returnToCurrent = false; // else the first row
};

struct BatchOutcome {
    QStringList succeeded;
    QStringList failed;
    // The rows whose answer never came (one, or all of a batch sent in one call), each
    // line with lostAnswerText(); the run stopped there.
    QStringList unknown;
    QStringList notRun; // the selected rows after them, not sent
    int visited = 0;
    // Every selected row was done: nothing failed, nothing is in doubt.
    bool allDone() const { return failed.isEmpty() && unknown.isEmpty(); }
};

// The line of a row whose answer never came, and of one not run after it.
QString unknownOutcomeLine(const QString &rowName);
QString notRunLine(const QString &rowName);
// The summary above those lines: the run stopped, how many rows are in doubt and how
// many were not run.
QString stoppedSummary(const BatchOutcome &o);
// A refusal's line with the server's message: the step's line, followed by the message
// when the line leaves it out.
QString withServerMessage(const QString &line, const QString &message);

// AA_Update1 of a batch of marked rows changed alike (a BatchStep's sendAll): the same
// SET list and duplicate condition for every row, the rows' keys in element 10
// ("5,8,13"); the server checks each row as it checks a single update, in one
// transaction, and writes none of them when it refuses one.
QVariantList batchUpdateRequest(const QString &table, const QString &set, const QString &duplicate,
                                const QStringList &keys);

// selected(storageRow): whether the row takes part; unmark(storageRow) clears its mark.
BatchOutcome runBatch(QWidget *owner, RowSet &rows, const std::function<bool(int storageRow)> &selected,
                      const BatchStep &step, const std::function<void(int storageRow)> &unmark = {});

class BatchResultDialog : public QDialog {
    Q_OBJECT
public:
    enum class Use { Question, Report };
    BatchResultDialog(Use use, const QStringList &succeeded, const QStringList &failed, QWidget *owner);
    // With the rows of a run stopped by a lost answer (when there are).
    BatchResultDialog(Use use, const BatchOutcome &o, QWidget *owner);
    bool confirmed() const { return m_confirmed; }
    void reject() override; // Esc and the close box do not close it

protected:
    void showEvent(QShowEvent *e) override;

private:
    void finish(bool confirmed);
    Use m_use;
    bool m_confirmed = false;
    bool m_byButton = false;
    QLabel *m_okLabel;
    QLabel *m_failLabel;
    QPushButton *m_yes;
    QPushButton *m_no;
};

// Shows the result dialog; answers its Confirmed.
bool showBatchResult(BatchResultDialog::Use use, const BatchOutcome &o, QWidget *owner);

} // namespace vendrel::client::frames
