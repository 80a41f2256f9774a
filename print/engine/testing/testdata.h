// Test data shared by the engine tests: a sales bill template and its data sets.
#pragma once

#include "print/engine/data.h"
#include "print/engine/layout.h"
#include "print/engine/template.h"

namespace vendrel::report::test {

// A bill: title and contact line, the bill header on every page, a table of rows with
// its header repeated, totals with the amount in capitals, page numbers.
ReportTemplate billTemplate();
// Data set 1: one header row; data set 2: n rows (goods "商品1".., qty i, price 2.5).
ReportData billData(int rows);
// All text lines of a page, joined per item.
QStringList pageTexts(const LaidReport &r, int page);
// A report object of type Text.
ReportObject text(const QString &name, double x, double y, double w, double h, const QString &t);

} // namespace vendrel::report::test
