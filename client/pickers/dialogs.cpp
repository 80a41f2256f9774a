// SPDX-License-Identifier: GPL-3.0-or-later
// Two small dialogs other areas open by form class:
// - TForm_AA_ShowBillInfo, the batch result dialog of the frames: arguments
//   "succeeded" and "failed" (the lines of the two lists) and "report" (true: the
//   report use, caption "提示" and "退出(&C)" alone; else the question "是否继续当前操作？"
//   with "是(&O)"/"否(&C)"); property "confirmed" after it closed.
// - TForm_AA_Servicetype_Select1 (选择服务方式), the service mode of a contract's device
//   row: three fixed rows 全免 / 免材料费 / 免服务费; a double click on a row confirms;
//   properties "confirmed" and "chosenRow" (1 to 3; the caller stores chosenRow − 1,
//   also given as "serviceType"); the frames' fixed-choice dialog.
#include "client/frames/batch.h"
#include "client/frames/fixedchoice.h"
#include "client/frames/framecore.h"

#include <QDialog>

namespace vendrel::client::frames {
namespace {

const FixedChoiceRegistrar serviceModes({
    .formClass = "TForm_AA_Servicetype_Select1",
    .caption = "选择服务方式",
    .title = "服务方式",
    .choices = {"全免", "免材料费", "免服务费"},
    .confirmed = [](QDialog &d, int chosen) { d.setProperty("serviceType", chosen - 1); },
    .reachedFrom = "the device rows of the draft contracts",
});

const struct DialogsRegistrar {
    DialogsRegistrar()
    {
        // Not in the walker's catalogue: the dialog closes only by its buttons, which
        // the walker's close would not press.
        FormRegistry::registerForm(
            QStringLiteral("TForm_AA_ShowBillInfo"), [](const FormRequest &r, QWidget *owner) -> QWidget * {
                const bool report = r.args.value(QStringLiteral("report")).toBool();
                auto *d =
                    new BatchResultDialog(report ? BatchResultDialog::Use::Report : BatchResultDialog::Use::Question,
                                          r.args.value(QStringLiteral("succeeded")).toStringList(),
                                          r.args.value(QStringLiteral("failed")).toStringList(), owner);
                d->setProperty("confirmed", false);
                return d;
            });
    }
} dialogs;

} // namespace
} // namespace vendrel::client::frames
