// SPDX-License-Identifier: GPL-3.0-or-later
// The account set's settings row (xt_accountset, its first row by key) as the server's
// own procedures and lists read it, kept for every connection of the process under the
// table's change counter: a list page, a step or a save reads a setting without a
// statement of its own while nobody changed the settings, and sees a change as soon as
// it is committed (the settings dialog's write, a schema step, a restore).
#pragma once

#include "platform/db/database.h"

#include <QStringList>
#include <QVariant>

#include <span>

namespace vendrel::server {

namespace tables {
struct TextLimit;
}

// The setting column (lower case, one of the code's own names, never a client's text)
// as the row holds it; a null QVariant when the row or the column is missing. Throws
// the database's error when the row cannot be read.
QVariant accountSetting(db::Connection &db, const QString &column);

// The refusal of the numbers that a write assigned to the settings row whose key is id
// (names: the columns its SET list names), read back as stored: the settings take no
// negative number and a page size of at least 1, as the settings dialog keeps them. A
// value beyond them would break what reads it for every operator (a negative tax rate
// refuses every line that takes the set's). Empty when they hold; columns the write did
// not name are not looked at.
QString settingNumbersRefusal(db::Connection &db, const QVariant &id, const QStringList &names);

// The texts of the settings row with their limits in bytes as the settings dialog counts
// them (GBK: a Chinese character counts two) and its messages, for every writer of the
// row: the database's own widths count characters.
std::span<const tables::TextLimit> settingTextLimits();

} // namespace vendrel::server
