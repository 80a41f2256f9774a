// SPDX-License-Identifier: GPL-3.0-or-later
// Serial numbers in one width, shared by the serial records of stock, the serial rows of
// engineering orders and the searches over them; and the vehicles' plates, compared so.
#pragma once

#include <QString>

namespace vendrel {

// A number in one width: the full-width forms of letters, digits and signs that an
// input method types (Ａ００１, the ideographic blank) are the number a scanner reads
// (A001). The full-width comma stays: folded it would be the separator of a list of
// numbers.
QString halfWidthSerial(const QString &s);
// A number as it is kept: in one width and without the blanks at its end, which no
// list shows ("A001 " and "Ａ００１" are the number "A001"); one of blanks only is kept
// as sent, to be refused as empty.
QString keptSerial(const QString &s);
// The form in which two numbers are the same: as kept, letter case aside.
QString comparableSerial(const QString &s);
// Whether a number holds a character no list shows, beside the blank: a control
// character (a tab, a line break), another blank (no-break, zero-width) or a format
// mark. A number holding one prints as the number without it, so that the two would
// stand in stock side by side.
bool serialHasInvisible(const QString &s);
// The form in which two vehicle plates are the same: as serial numbers compare, and
// without the blanks before it either (" 京A12345", "京ａ１２３４５" and "京A12345" are one
// plate); empty for a plate of blanks only.
QString comparablePlate(const QString &s);

} // namespace vendrel
