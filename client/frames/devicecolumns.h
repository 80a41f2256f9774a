// SPDX-License-Identifier: GPL-3.0-or-later
// The columns of the device grids (a customer's devices, the device pickers): contact,
// model, serial numbers, dates, warranty and repairs of each device; the device search
// puts the customer's code and name in front.
#pragma once

#include "client/frames/formdecl.h"

namespace vendrel::client::frames {

QVector<Column> deviceColumns(bool withCustomer);

} // namespace vendrel::client::frames
