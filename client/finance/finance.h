// SPDX-License-Identifier: GPL-3.0-or-later
// The decisions of the partner-account forms, outside their widgets: the opening
// balances' request, the due list's condition, the item lists' conditions and the
// reminder-date and remark editor's SET list.
#pragma once

#include <QString>
#include <QVariantList>
#include <optional>

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::finance {

// AC_StartBalance's four arrays over the listed rows, in the order shown: the request
// ([0] "1" store / "0" initialise, [1] the action 0 / 1, [2] the row count, [3] the
// operator, [4] empty) and the partners, opening receivables and opening payables, each
// with an empty element after the last row; an empty amount is sent as 0. After that
// element the receivables and payables carry each row's amounts as the list read them,
// so that the server refuses a row changed by another clerk since.
struct StartBalanceRequest {
    QVariantList master, partners, receivables, payables;
};
StartBalanceRequest startBalanceRequest(const RowSet &rows, bool initialise, qint64 staffId);

// The open items of one side of a partner: open (not wholly settled), not audited, and
// written off (the bad-debt query) or not (the receivables and payables query).
QString itemCondition(qint64 partnerId, int side, bool writtenOff);

// The reminder date and remark of an item as loaded and as edited: the date as
// "yyyy-MM-dd", empty for none.
struct ItemNote {
    QString date;
    QString remark;
};
// The SET list of AA_Update1 for the changed values only, date first ("warndate=NULL"
// when the date was taken away); none when nothing changed.
std::optional<QString> itemNoteSet(const ItemNote &loaded, const ItemNote &edited);

} // namespace vendrel::client::finance
