// SPDX-License-Identifier: GPL-3.0-or-later
// The columns the engineering order entry sends for a header and for each goods row,
// in its order: the tests of engineering orders build their requests on them.
#pragma once

#include <QString>

namespace engineeringtest {

inline const QString kHeaderColumns = QStringLiteral(
    "billdate,customerid,contract,invoiceno,discamount,payamount,factamount,totalamount,chargetypeid,chargedate,"
    "linkman,phone,adr,departmentid,salesmanid,remark,startdate,enddate");
inline const QString kRowColumns =
    QStringLiteral("storeid,goodsid,qty,newprice,amount,taxrate,taxamount,goodsamount,discamount,subsidy,deliver");

} // namespace engineeringtest
