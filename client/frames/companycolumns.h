// SPDX-License-Identifier: GPL-3.0-or-later
// The columns of the company grids, declared once: the customer directory's list, from
// which the birthday reminder, the customer picker and the logistics directory take
// theirs (fewer columns, the picker's contact columns first).
#pragma once

#include "client/frames/formdecl.h"

namespace vendrel::client::customers {

enum class CompanyGrid {
    Customers,      // 客户目录: every column, with the mark
    Birthdays,      // 客户生日提醒: without the points balance
    CustomerPicker, // 选择客户: no mark, no points; name, contact, phones and address first
    Logistics,      // 物流公司: no mark, none of the customer-only columns, 物流区域
};

QVector<frames::Column> companyColumns(CompanyGrid grid);

} // namespace vendrel::client::customers
