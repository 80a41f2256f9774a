// SPDX-License-Identifier: GPL-3.0-or-later
// Printing in the program: the print-definition editors and the waybill dialogs in the
// form registry, and the print host (connection, company texts, the operator's work
// region) filled at every login and cleared when the login ends.
#pragma once

namespace vendrel::client {

class ClientSession;

// TForm_PR_PrintConfig ("报表配置"), TForm_PR_PrintConfig2 ("快递单设置"), TForm_PR_Express
// (args: backid, optionally receivers as rows of linkman, backdetailid, adr and phone),
// TForm_PR_Express_Query1 (args: backid) and TForm_PR_GroupCondition (property
// "condition" after its modal run).
void RegisterPrintForms();

// After a login: the print library reaches the server through the session's connection
// and prints the texts read at that login.
void PublishPrintHost(ClientSession &session);
// When the login ends: nothing of it is left to print with.
void ClearPrintHost();

} // namespace vendrel::client
