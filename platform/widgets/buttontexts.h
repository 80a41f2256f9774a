// SPDX-License-Identifier: GPL-3.0-or-later
// The system's own texts of the standard message-box buttons (是(&Y), 否(&N), 确定, 取消),
// whatever translation the host program has loaded. The client's message boxes and
// those of the print library (which must not depend on client code) both use them.
#pragma once

class QMessageBox;

namespace vendrel::widgets {

void applyButtonTexts(QMessageBox &box);

} // namespace vendrel::widgets
