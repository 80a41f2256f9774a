// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/finance/finance.h"

#include "client/common/textutil.h"

#include <QStringList>

namespace vendrel::client::finance {

// Builds SQL text from plain values for the item lists and the note dialog, without touching the
// server: a filter for one partner's open items, and the assignments for an edited note.
QString itemCondition(qint64 partnerId, int side, bool writtenOff)
{
    return QStringLiteral("a.companyid=%1 and a.billtype=%2 and a.totalamount-a.referamount>0 and a.billstate=0 and "
                          "a.baddebt=%3")
        .arg(partnerId)
        .arg(side)
        .arg(writtenOff ? 1 : 0);
}

std::optional<QString> itemNoteSet(const ItemNote &loaded, const ItemNote &edited)
{
    QStringList parts;
    if (edited.date != loaded.date)
        parts << (edited.date.isEmpty() ? QStringLiteral("warndate=NULL")
                                        : QStringLiteral("warndate='") + edited.date + QLatin1Char('\''));
    if (edited.remark != loaded.remark)
        parts << QStringLiteral("remark='") + QuoteSql(edited.remark) + QLatin1Char('\'');
    // A changed remark "x" with the date taken away gives "warndate=NULL,remark='x'"; with no
    // change, nullopt spares the caller an empty SET.
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QLatin1Char(','));
}

} // namespace vendrel::client::finance
