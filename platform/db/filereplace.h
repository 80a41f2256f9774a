// SPDX-License-Identifier: GPL-3.0-or-later
// A local SQLite file replaced whole: the new content is written to a file beside the
// old one and renamed over it only when complete, so that a reader never sees a half
// written file and a failure leaves the old file as it was.
#pragma once

#include <QString>
#include <functional>

namespace vendrel::db {

class Connection;

enum class ReplaceResult { Done, WriteFailed, RenameFailed };

// fill writes the new content through the open connection (it may throw DbError).
// detail: the database's message of a failed write.
ReplaceResult replaceSqliteFile(const QString &target, const QString &connectionPrefix,
                                const std::function<void(Connection &)> &fill, QString *detail);

} // namespace vendrel::db
