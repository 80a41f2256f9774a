// SPDX-License-Identifier: GPL-3.0-or-later
// The columns of the company grids, declared once: the customer directory's list, from
// which the birthday reminder, the customer picker, the logistics directory and the
// manufacturer directory take theirs (fewer columns, the picker's contact columns
// first, the manufacturers' own class and flags).
#pragma once

#include "client/frames/formdecl.h"

class QWidget;

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::frames {

enum class CompanyGrid {
    Customers,      // 客户目录: every column, with the mark
    Birthdays,      // 客户生日提醒: without the points balance
    CustomerPicker, // 选择客户: no mark, no points; name, contact, phones and address first
    Logistics,      // 物流公司: no mark, none of the customer-only columns, 物流区域
    Manufacturers,  // 厂商/商场目录: the mark, 厂商类别 and 厂商区域, the shop and settlement flags
};

QVector<Column> companyColumns(CompanyGrid grid);

// 发送短信 of a company grid: without marked rows, 发送短信 to the current company (its
// mobile number from the phone and mobile columns, its name, contact and address);
// with some, asks "您当前选中N条记录，是否确定发送短信？" and opens 群发短信 over the marked
// rows of the list.
void sendSmsToCompanies(QWidget *owner, RowSet &rows, int marked);

// 客户欠款： of a bill's header: the chosen customer's debt (by_balance), shown only.
EditorField customerDebtField();

} // namespace vendrel::client::frames
