// SPDX-License-Identifier: GPL-3.0-or-later
// The figures a report, a print or a numbered list answers, as the exact decimals they
// are. SQLite sums and multiplies money and quantities as binary fractions: two receipts
// of 0.1 and 0.2 sum to 0.30000000000000004, a day that received and paid 0.3 each nets
// 5.6e-17, and the grid or print shows those digits where PostgreSQL's exact sums answer
// 0.3 and 0. Every
// figure held stored has at most four places, and a sum or product of them at most
// eight; a real cell within binary noise of such a decimal is answered as that decimal
// (0 rather than -0). A genuine quotient (100 / 3) is left as it is.
#pragma once

#include "common/rowpacket.h"

namespace vendrel::server::queries {

// The decimal of at most 8 places that v stands for, when it lies within binary noise
// of one (a relative 1e-13, and under a thousandth of its last place); otherwise v.
double exactFigure(double v);

// Every real (Float or Decimal) cell of rows through exactFigure.
void exactFigures(RowPacket &rows);

} // namespace vendrel::server::queries
