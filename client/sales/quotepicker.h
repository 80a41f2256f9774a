// SPDX-License-Identifier: GPL-3.0-or-later
// The quoting picker is a frame (client/frames/quotepicker.h) that the sales and stock
// areas share; its names stay reachable here for the sales area's pickers.
#pragma once

#include "client/frames/quotepicker.h"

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

} // namespace vendrel::client::sales
