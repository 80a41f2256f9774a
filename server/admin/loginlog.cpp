/*
 * Pages through xt_log as display rows and empties it, with loginstate and logouttime together
 * deciding both the logout text and which rows the clearing keeps.
 */
#include "loginlog.h"

#include <QDateTime>

#include <algorithm>

namespace vendrel::server::admin {

namespace {
QString timeText(const QVariant &v)
{
    if (v.isNull())
        return {};
    const QDateTime t = v.toDateTime();
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : v.toString();
}
} // namespace

QString logoutText(const QVariant &logoutTime, bool loggedIn)
{
    const QString t = timeText(logoutTime);
    // Without a logout time, loginstate 0 means an abnormal end; any other state is an open login,
    // whose text stays empty.
    if (t.isEmpty() && !loggedIn)
        return QStringLiteral("异常离线");
    return t;
}

QList<LoginLogRow> loadLoginLog(db::Connection &system, qint64 beforeLogId, int limit)
{
    QString sql = QStringLiteral("select logid, username, machinename, machineip, connectport, accounname, "
                                 "logintime, logouttime, loginstate from xt_log");
    QVariantList params;
    // Paging goes by logid, not offset: after a page ending at 401, passing 401 continues below it
    // even if logins were added meanwhile.
    if (beforeLogId > 0) {
        sql += QStringLiteral(" where logid < ?");
        params << beforeLogId;
    }
    // A limit of 0 or less still reads one row.
    sql += QStringLiteral(" order by logid desc") + system.dialect().limit(std::max(limit, 1));
    const RowPacket p = system.query(sql, params);
    QList<LoginLogRow> out;
    for (const auto &r : p.rows) {
        LoginLogRow l;
        l.logId = r[0].toLongLong();
        l.userName = r[1].toString();
        l.machineName = r[2].toString();
        l.machineIp = r[3].toString();
        l.connectPort = r[4].toInt();
        l.accountName = r[5].toString();
        l.loginTime = timeText(r[6]);
        l.logoutText = logoutText(r[7], r[8].toInt() != 0);
        l.abnormal = l.logoutText == QStringLiteral("异常离线");
        out << l;
    }
    return out;
}

void clearLoginLog(db::Connection &system)
{
    // A row with a logout time goes even when its loginstate is not 0.
    system.exec(QStringLiteral("delete from xt_log where not (loginstate <> 0 and logouttime is null)"));
}

} // namespace vendrel::server::admin
