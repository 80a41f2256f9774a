// SPDX-License-Identifier: GPL-3.0-or-later
// What the import procedures share: an imported row is written through the generic
// insert (aa_insert1) as the record editors write theirs, so that the table's rules
// (the operator's add right, required and unique columns, server columns and stamps,
// the table's own checks) hold for it as for a row typed in. Names of lookup entries
// become their keys; a missing entry is added to its list when the operator may add
// there, otherwise the row is refused naming it.
//
//   VENDREL_PROCEDURE(aa_inputexample) {
//       return dataimport::importRow(p, [&] {
//           dataimport::Row r;
//           r.text("name", p.text("@strname")).id("brandid", dataimport::entry(p, dataimport::kBrands, ...));
//           dataimport::insert(p, "aa_example", "exampleid", r, "name=...", "名称");
//       });
//   }
#pragma once

#include "server/core/procedures.h"

#include <QStringList>
#include <functional>

namespace vendrel::server::dataimport {

// The columns and values of one insert, each value a literal the fragment gate reads.
class Row {
public:
    Row &text(const QString &column, const QString &value); // left out when empty
    Row &number(const QString &column, double value);
    Row &integer(const QString &column, qint64 value);
    Row &id(const QString &column, qint64 value); // left out when 0
    QString columns() const { return m_columns.join(QLatin1Char(',')); }
    QString values() const { return m_values.join(QLatin1Char(',')); }

private:
    QStringList m_columns, m_values;
};

// A SQL text literal: quoted, its quotes doubled.
QString literal(const QString &text);

// A lookup list that a row names by the name of an entry.
struct List {
    const char *table;
    const char *key;
    const char *caption;                // names the list in a refusal
    const char *condition = nullptr;    // the list's rows among the table's (stock-in types)
    const char *extraColumns = nullptr; // set on an entry the import adds, with extraValues
    const char *extraValues = nullptr;
};

// Runs the writes of one imported row: answers 0 when they stood, or 1 with the
// refusal's text left in p.message.
int importRow(ProcCall &p, const std::function<void()> &body);
// Refuses the row with this text.
[[noreturn]] void refuse(ProcCall &p, const QString &why);

// Inserts a row through aa_insert1; the duplicate condition (empty: none) refuses
// with "【caption】已存在，请重新输入！". A refusal of the insert refuses the row
// with its text. Answers the new key.
qint64 insert(ProcCall &p, const QString &table, const QString &key, const Row &row,
              const QString &duplicate = QString(), const QString &caption = QString());

// The key of the list's entry of that name (0 for an empty name), added to the list
// when it has none and the operator may add there; otherwise the row is refused with
// "<caption>【name】不存在！".
qint64 entry(ProcCall &p, const List &list, const QString &name);
// The key of the row of the table whose column holds the value (and which meets the
// condition over the table's columns, when given); 0 when none.
qint64 find(ProcCall &p, const QString &table, const QString &key, const QString &column, const QString &value,
            const QString &condition = QString());
// The same, refusing the row with "<caption>【value】不存在！" when none is found (0
// for an empty value).
qint64 existing(ProcCall &p, const QString &table, const QString &key, const QString &column, const QString &value,
                const QString &caption, const QString &condition = QString());
// The machine model of that name under the brand and machine category (0: none),
// added to the models when missing and the operator may add there; 0 for an empty
// name; otherwise, and for a stopped model, the row is refused with "型号【name】不存在！".
qint64 model(ProcCall &p, const QString &name, qint64 brand, qint64 type);
// A code of the numbering series that no row of the table holds in the column, drawn
// inside the row's transaction (xt_createbillid); a code that a typed one took already
// draws the next.
QString drawCode(ProcCall &p, int series, const QString &table, const QString &column);
// Refuses the row with "您没有此项权限，请联系管理员！" unless the acting operator holds
// the right code.
void requireRight(ProcCall &p, const QString &code);
// The same for the add right of the table's rule, checked before the row's other rules so
// that an operator who may not add hears that first.
void requireAddRight(ProcCall &p, const QString &table);
// A category chosen in the wizard (0: none) must be a node of its tree.
qint64 category(ProcCall &p, const QString &tree, const QString &key, qint64 id);

} // namespace vendrel::server::dataimport
