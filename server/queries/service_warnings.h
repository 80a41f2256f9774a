// SPDX-License-Identifier: GPL-3.0-or-later
// The due service-plan warnings (预警服务配件): the goods lines of the installation and
// repair orders' work orders whose warning date (aa_goodsdetail.warningdate) has come,
// one row per line, as the reminder list (RE_AllReport family 10, number 0) shows them
// and as the warning actions of RE_Detail2 (server/procs/service_warnings.cpp) find the
// line they act on.
//
// Rules:
// - A line is due while its warning is open (warningstate 0) and its warning date lies
//   on or before today plus the account set's days ahead (warningserviceparts, a
//   negative setting counting as 0); the lines of cancelled work orders and orders
//   never are.
// - The operator sees the warnings of the orders in his order lists' scope (his own
//   orders as salesman under 2700202, else those of his departments); administrators
//   all of them.
// - warningstate: 0 open, then what ended it: 1 stopped, 2 turned into a job, 3 into a
//   repair order, 4 into an installation order (warningbillid the record made).
#pragma once

#include "common/rowpacket.h"
#include "platform/db/database.h"
#include "server/core/tableregistry.h"

#include <QDate>

namespace vendrel::server::queries {

enum class WarningState { Open = 0, Stopped = 1, Job = 2, Repair = 3, Installation = 4 };

// The due warnings the operator sees on the day, ordered by warning date, kind, order
// and line; only the line goodsDetailId when it is above 0. The rows' fields are those
// of the reminder list (by_billstate "安装业务" or "维修业务", warningdate, by_billcode ...,
// goodsdetailid, workdetailid the order's id, customerid, departmentid, salesmanid,
// brandid, repairtypeid, repairmodalid 0 when not set) and by_kind (0 installation, 1
// repair).
RowPacket dueWarnings(db::Connection &db, const tables::Operator &who, const QDate &today, qint64 goodsDetailId = 0);

} // namespace vendrel::server::queries
