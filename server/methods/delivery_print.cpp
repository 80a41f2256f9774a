// SPDX-License-Identifier: GPL-3.0-or-later
// The print data of delivery orders (print kind 6): report 700 a delivery note (送货),
// 701 a pick-up note (拉货). Data set 0 the order as query 61 names it, data set 1 its
// goods rows (query 63); both within the operator's scope of the orders, so that an
// order he may not see prints nothing.
#include "server/core/servicerules.h"

using namespace vendrel::server;

namespace {

// 打印 of the registration (0500105), the dispatch desk (0600106), the audit desk
// (0700112) and the query desk (0800105).
const QStringList kDeliveryPrint = {QStringLiteral("0500105"), QStringLiteral("0600106"), QStringLiteral("0700112"),
                                    QStringLiteral("0800105")};
const servicerules::PrintDataRegistrar deliverPrint(6, 700, kDeliveryPrint,
                                                    servicerules::headerAndRowsPrint(61, 63, "expressid",
                                                                                     "a delivery order"));
const servicerules::PrintDataRegistrar pickupPrint(6, 701, kDeliveryPrint,
                                                   servicerules::headerAndRowsPrint(61, 63, "expressid",
                                                                                    "a delivery order"));

} // namespace
