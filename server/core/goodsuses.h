// SPDX-License-Identifier: GPL-3.0-or-later
// Where a goods record is used: tables whose rows name a goods, so that a goods still
// used is never deleted. Each area registers its tables beside its schema steps (bill
// lines that are open are found through the open-line registry, server/core/openlines.h):
//
//   static const vendrel::server::goodsuses::Registrar reg({
//       {.table = "oa_draftcontractdetail", .column = "goodsid", .what = "合同"},
//   });
//
// A refusal reads "产品【code】已被<what>使用，不能删除！".
#pragma once

#include <QList>
#include <QString>
#include <initializer_list>

namespace vendrel::server::goodsuses {

struct Use {
    QString table{};
    QString column{};  // the column holding the goods id
    QString where{};   // further condition on the table's rows (unqualified); may be empty
    QString what{};    // what the refusal names
};

inline QList<Use> &registry()
{
    static QList<Use> uses;
    return uses;
}

struct Registrar {
    Registrar(std::initializer_list<Use> uses)
    {
        for (const Use &u : uses)
            registry() << u;
    }
};

} // namespace vendrel::server::goodsuses
