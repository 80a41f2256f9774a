// SPDX-License-Identifier: GPL-3.0-or-later
// The two order kinds whose forms share one implementation here (the viewer, the
// advanced query): repair orders (rp_repair) and installation orders (is_install).
#pragma once

namespace vendrel::client::repair {

enum class OrderFamily { Repair, Installation };

} // namespace vendrel::client::repair
