// SPDX-License-Identifier: GPL-3.0-or-later
// What the batch-result dialog listed, for the tests of batch runs: a driver that reads
// its lists and closes it by its 退出/否 button.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QString>

namespace vendrel::client::testing {

struct BatchResult {
    QString done, failed;
    QString doubt;   // the rows whose answer never came and those not run
    QString summary; // the line over them
    bool shown = false;
};

// The driver that fills `out`.
inline auto readBatchResult(BatchResult *out)
{
    return [out](QDialog *d) {
        out->shown = true;
        out->done = d->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText();
        out->failed = d->findChild<QPlainTextEdit *>(QStringLiteral("Memo2"))->toPlainText();
        if (auto *m = d->findChild<QPlainTextEdit *>(QStringLiteral("Memo3")))
            out->doubt = m->toPlainText();
        if (auto *l = d->findChild<QLabel *>(QStringLiteral("Label3")))
            out->summary = l->text();
        d->findChild<QAbstractButton *>(QStringLiteral("BitBtn3"))->click();
        return d->result();
    };
}

} // namespace vendrel::client::testing
