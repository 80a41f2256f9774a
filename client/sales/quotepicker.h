// SPDX-License-Identifier: GPL-3.0-or-later
// The quoting picker is a frame (client/frames/quotepicker.h) that the sales and stock
// areas share; its names stay reachable here for the sales area's pickers, beside the
// sales area's own helpers of its bill forms and pickers.
#pragma once

#include "client/frames/quotepicker.h"

namespace vendrel::client::frames {
class BillForm;
}

namespace vendrel::client::sales {

using frames::closeTickedRows;
using frames::nameSearch;
using frames::quoteHeaders;
using frames::QuotePickerDecl;
using frames::QuotePickerRegistrar;
using frames::quoteRangeSuffix;
using frames::quoteRanges;
using frames::quoteRows;
using frames::reloadQuotePicker;
using frames::RowsButton;
using frames::Tick;
using frames::tickedRows;
using frames::tickRows;

// The rows a chooser handed back to a bill form: when the chooser answers its property
// `confirmed`, each row of its ClientDataSet1 ticked in `tick` whose `key` the form's
// rows do not hold yet becomes a new row with the columns copied (row column, chooser
// column) and the fixed values, and is posted.
struct ChosenRows {
    QString confirmed, tick, key;
    QVector<std::pair<QString, QString>> columns;
    QVariantMap fixed;
};
void takeChosenRows(frames::BillForm &f, const QWidget *chooser, const ChosenRows &how);

// The 22 search modes of the sale bills over query 59 (b maker ... k shop, the rows by
// store and goods), shared by the sale list and the sale-bill pickers.
QVector<frames::SearchMode> saleBillSearchModes();

} // namespace vendrel::client::sales
