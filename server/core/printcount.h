// SPDX-License-Identifier: GPL-3.0-or-later
// The SET-list reader (tables::Rule::setReader) of bills written only through the bill
// save: the one generic change is "printqty = printqty + 1" after a print; anything
// else is refused.
#pragma once

#include "server/core/tableregistry.h"

#include <QRegularExpression>

namespace vendrel::server::tables {

inline gate::Fragment printCountOnly(ProcCall &, const gate::Gate &, const Rule &r, const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*printqty\\s*=\\s*printqty\\s*\\+\\s*1\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (!form.match(text).hasMatch())
        throw WriteRefused(r.table + QStringLiteral(": only the print count may change"));
    gate::Fragment out;
    out.ok = true;
    out.sql = QStringLiteral("printqty = printqty + 1");
    out.names = {QStringLiteral("printqty")};
    return out;
}

} // namespace vendrel::server::tables
