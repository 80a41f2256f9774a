// SPDX-License-Identifier: GPL-3.0-or-later
// A chooser of a few fixed rows (选择结算方式, 选择服务方式): a grid "StringGrid1" of two
// columns, the row number under "序" and the choice under the declared title, rows of
// height 30 with bold centred texts, even rows on F8F8EE, the selected row on the
// selection colour in white; a double click on a row, or Enter on the row the arrows
// reached, confirms and closes, Esc closes without a choice. The caller reads the confirmed flag and the chosen row (1
// to n; 0 none) under the property names it knows. Hand-written: a fixed grid fits no list frame.
//
//   const FixedChoiceRegistrar chargeFlags({
//       .formClass = "TForm_AA_Chargeflag_Select1", .caption = "选择结算方式", .title = "结算方式",
//       .choices = {"保外", "保内", "免费"}, .startOnFirst = true,
//       .confirmedProperty = "Picked", .chosenProperty = "PickedRow",
//   });
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QDialog;

namespace vendrel::client::frames {

struct FixedChoiceDecl {
    QString formClass;
    QString caption;
    QString title; // of the choice column
    QStringList choices;
    // The first row is current when the dialog opens, so a double click at once takes
    // it; else no row is chosen until the user picks one.
    bool startOnFirst = false;
    QString confirmedProperty = QStringLiteral("confirmed");
    QString chosenProperty = QStringLiteral("chosenRow");
    // Further results of a confirmed choice (its row, 1 to n).
    std::function<void(QDialog &, int chosen)> confirmed;
    QString reachedFrom;
};

struct FixedChoiceRegistrar {
    explicit FixedChoiceRegistrar(FixedChoiceDecl decl);
};

} // namespace vendrel::client::frames
