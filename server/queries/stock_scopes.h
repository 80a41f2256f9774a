// SPDX-License-Identifier: GPL-3.0-or-later
// The data scope of stock bill lists: under 2700202 the operator's own bills as
// salesman, else the bills of his departments; rows through their bill's header.
#pragma once

#include "catalogue.h"

namespace vendrel::server::queries {

// A bill whose header is alias a.
inline QList<DataScope> stockBillScopes()
{
    return {{ScopeKind::OwnBusiness, QStringLiteral("a.salesmanid = {op}")},
            {ScopeKind::Departments, QStringLiteral("exists (select 1 from aa_staffdepartment sd where "
                                                    "sd.departmentid = a.departmentid and sd.staffid = {op})")}};
}

// Rows (alias a) of the bills in header, linked by key.
inline QList<DataScope> stockRowScopes(const QString &header, const QString &key)
{
    return {{ScopeKind::OwnBusiness,
             QStringLiteral("exists (select 1 from %1 x where x.%2 = a.%2 and x.salesmanid = {op})").arg(header, key)},
            {ScopeKind::Departments,
             QStringLiteral("exists (select 1 from %1 x join aa_staffdepartment sd on sd.departmentid = "
                            "x.departmentid where x.%2 = a.%2 and sd.staffid = {op})")
                 .arg(header, key)}};
}

} // namespace vendrel::server::queries
