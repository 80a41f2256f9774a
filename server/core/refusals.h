// SPDX-License-Identifier: GPL-3.0-or-later
// Refusals that many areas of the server answer in the same words, spelled as the user
// reads them. An area's own refusals stay at the top of its file; the client keeps its
// texts apart (client/common/messages.h).
#pragma once

#include <QString>

namespace vendrel::server {

// The operator lacks the right for the step, or the row lies outside his data scope.
inline const QString kNoRight = QStringLiteral("您没有此项权限，请联系管理员！");

} // namespace vendrel::server
