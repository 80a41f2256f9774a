// The bill-number mode of XT_CreateBill (mode 0): the next bill code of a bill kind
// from the account set's numbering rules. XT_CreateBill reads the request and hands
// mode 0 to this function, which runs its procedure, answers the call's status and
// puts the result array (bounds 0..1, element 0 the code) into the call's parameter 1.
#pragma once

#include "frame.h"

namespace vendrel::server {

qint32 billNumberMode0(CallContext &c, const Request &request);

} // namespace vendrel::server
