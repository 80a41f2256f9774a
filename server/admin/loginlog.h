// The login log viewer ("登陆日志"): xt_log newest first; a login that ended without
// a logout shows "异常离线".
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

QString logoutText(const QVariant &logoutTime, bool loggedIn);
QList<LoginLogRow> loadLoginLog(db::Connection &system);
void clearLoginLog(db::Connection &system);

} // namespace vendrel::server::admin
