// SPDX-License-Identifier: GPL-3.0-or-later
// The source of an open item, for the finance lists: the table lives with the frames
// (client/frames/itemsource.h), since the reports drill into open items too.
#pragma once

#include "client/frames/itemsource.h"

namespace vendrel::client::finance {

using frames::items::openSource;
using frames::items::Side;
using frames::items::sideOf;
using frames::items::sourceArguments;
using frames::items::SourceForm;
using frames::items::sourceFormOf;

} // namespace vendrel::client::finance
