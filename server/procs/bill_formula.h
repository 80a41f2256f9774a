// The arithmetic of commission formulas: numbers, + - * /, parentheses, unary minus
// and the formula variables written as <caption> (each worth 0.1 when a formula is
// checked, as the formula editor substitutes them). Square and curly brackets,
// letters and any other character make a formula invalid, as does a division by
// zero or a result out of range.
#pragma once

#include <QString>
#include <optional>

namespace vendrel::server::formula {

// The value of the formula, or nothing (with the reason in *why) when it is invalid.
std::optional<double> evaluate(const QString &text, QString *why = nullptr);

// Whether caption names a formula variable.
bool isVariable(const QString &caption);

} // namespace vendrel::server::formula
