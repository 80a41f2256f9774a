// SPDX-License-Identifier: GPL-3.0-or-later
// Header boxes that many bills and records declare alike: one declaration each, so that a
// caption, a length or a refusal's text reads the same on every form that has the box.
#pragma once

#include "client/frames/formdecl.h"

namespace vendrel::client::frames {

EditorField chargeTypeField();  // 结算方式： (chargetypeid, by_chargetype)
EditorField invoiceKindField(); // 发票类别： (invoiceid, by_invoice)
EditorField invoiceNoField();   // 发票号码： (invoiceno, 50 bytes, "发票号码太长！")
EditorField departmentField();  // 业务部门： (departmentid, by_department)
EditorField salesmanField();    // 业务员： (salesmanid, by_salesman)
EditorField remarkField();      // 备注： (remark, 100 bytes, "备注内容太长！")

} // namespace vendrel::client::frames
