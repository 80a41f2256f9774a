// SPDX-License-Identifier: GPL-3.0-or-later
// What the customer directory sends beside its declaration.
#pragma once

#include "client/customers/companysave.h"

#include <QString>
#include <QVariantList>

namespace vendrel::client::customers {

// The clause that narrows the customer directory (its pages and the print of the whole
// list) for an operator bound to departments: the customers whose salesman he is.
// Empty for administrators and for operators bound to none.
QString customerScopeClause();

// AA_Update1 moving one customer into a category (below 1: out of every category).
QVariantList customerCategoryRequest(qint64 companyId, qint64 categoryId);

} // namespace vendrel::client::customers
