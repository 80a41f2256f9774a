// SPDX-License-Identifier: GPL-3.0-or-later
#include "accountsettings.h"

#include "platform/db/keptvalues.h"

#include <QHash>

namespace vendrel::server {

namespace {

using SettingsRow = QHash<QString, QVariant>; // lower-case column -> value

db::KeptValues<SettingsRow> &keptSettings()
{
    static db::KeptValues<SettingsRow> kept({QStringLiteral("xt_accountset")});
    return kept;
}

SettingsRow readSettings(db::Connection &db)
{
    const RowPacket p = db.query(QStringLiteral("select * from xt_accountset order by accountsetid"), {}, 1);
    SettingsRow row;
    if (p.rows.isEmpty())
        return row;
    for (int i = 0; i < p.fields.size(); ++i)
        row.insert(p.fields[i].name.toLower(), p.rows.first().value(i));
    return row;
}

} // namespace

QVariant accountSetting(db::Connection &db, const QString &column)
{
    // Inside a transaction that wrote the settings the row is read as it stands there,
    // and not kept.
    const auto terms = keptSettings().terms(db, QString());
    if (terms)
        if (const auto kept = keptSettings().find(*terms))
            return kept->value(column);
    SettingsRow row = readSettings(db);
    const QVariant v = row.value(column);
    if (terms)
        keptSettings().keep(*terms, std::move(row));
    return v;
}

} // namespace vendrel::server
