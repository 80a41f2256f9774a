// The amount of money in Chinese capital numerals, as bills print it ("壹仟零壹圆整").
#pragma once

#include <QString>

namespace vendrel::report {

// Writes an amount in capitals: digits 零壹贰叁肆伍陆柒捌玖, units 拾佰仟 inside a group of
// four, 万 亿 万亿 between groups, 圆 for the units place, then 角 and 分, "整" for a whole
// amount and "负" in front of a negative one. Zeros inside the number read as one "零";
// a group of four zeros writes no unit (100000000 is "壹亿圆整"). The amount is cut, not
// rounded, after the second decimal place; from 10^13 to 10^14, where a double holds no
// finer figure, it is rounded to the cent. Answers "" for an amount it cannot write:
// 10^15 or more in magnitude, or below 0.00001 other than 0 (no exact 15-digit text).
QString amountToCapitals(double amount);

} // namespace vendrel::report
