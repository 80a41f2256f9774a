// The login log viewer ("登陆日志"): xt_log newest first, a page at a time; a login
// that ended without a logout shows "异常离线". Emptying it keeps the logins still open.
#pragma once

#include "platform/db/database.h"

#include <QList>
#include <QString>

namespace vendrel::server::admin {

struct LoginLogRow {
    qint64 logId = 0;
    QString userName;
    QString machineName;
    QString machineIp;
    int connectPort = 0;
    QString accountName;
    QString loginTime;
    QString logoutText; // by_logouttime
    bool abnormal = false;
};

// The rows the viewer reads at a time: the log keeps every login for as long as the
// server runs.
constexpr int kLoginLogPage = 500;

QString logoutText(const QVariant &logoutTime, bool loggedIn);
// Up to limit rows, newest first; with beforeLogId > 0 only those older than that row.
QList<LoginLogRow> loadLoginLog(db::Connection &system, qint64 beforeLogId = 0, int limit = kLoginLogPage);
// Empties the log of the logins that ended. The rows of logins still open stay: they are
// the server's record of who is logged in now, which a reconnecting client resumes by
// and its logout closes.
void clearLoginLog(db::Connection &system);

} // namespace vendrel::server::admin
