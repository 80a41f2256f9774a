// SPDX-License-Identifier: GPL-3.0-or-later
// TForm_AA_Chargeflag_Select1 (选择结算方式): three fixed rows 保外 / 保内 / 免费; the
// current row starts on the first; a double click confirms. Properties "Picked" and
// "PickedRow" (1 to 3; the caller stores PickedRow − 1 as the line's charge flag).
#include "client/frames/fixedchoice.h"

namespace vendrel::client::steps {
namespace {

const frames::FixedChoiceRegistrar chargeFlags({
    .formClass = "TForm_AA_Chargeflag_Select1",
    .caption = "选择结算方式",
    .title = "结算方式",
    .choices = {"保外", "保内", "免费"},
    .startOnFirst = true,
    .confirmedProperty = "Picked",
    .chosenProperty = "PickedRow",
    .reachedFrom = "the work-order lines of TForm_AA_Dispatch and TForm_AA_Dispatch_Edit1",
});

} // namespace
} // namespace vendrel::client::steps
