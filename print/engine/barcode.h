// Code 128 barcodes (set B for text, set C for an even run of digits only).
#pragma once

#include <QString>
#include <QVector>

namespace vendrel::report {

// The widths of the bars and spaces in modules, bar first, start to stop; empty when
// the text holds a character that Code 128 set B cannot carry.
QVector<int> code128Widths(const QString &text);

} // namespace vendrel::report
