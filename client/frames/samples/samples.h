// SPDX-License-Identifier: GPL-3.0-or-later
// The sample forms of the frames' tests: one small form per frame over tables the
// server has today, registered under test-only form classes ("TSample_…").
#pragma once

#include <QString>

#include <functional>

namespace vendrel::client::frames {
class PagedList;
}

namespace vendrel::client::frames::samples {

constexpr int kGroupsQuery = 9001;
constexpr int kCustomersQuery = 9031;
constexpr int kGoodsQuery = 9028;
constexpr int kCashBillsQuery = 9040;
constexpr int kCashRowsQuery = 9041;
constexpr int kDatedCashQuery = 9042;
constexpr int kDepartmentsQuery = 9025;

// What the sample staff directory appends to every load (its tests set it).
QString &staffLoadSuffix();
// What the sample cash bill list's 打印 does before it answers the print done (its tests
// set it).
std::function<void(PagedList &list, qint64 billId)> &cashListPrint();
// How often the sample cash bill's field-change hook ran, over all its forms.
int &cashEntryFieldChanges();

} // namespace vendrel::client::frames::samples
