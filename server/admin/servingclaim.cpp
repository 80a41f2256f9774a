// SPDX-License-Identifier: GPL-3.0-or-later
#include "servingclaim.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vendrel::server::admin {

namespace {

const QString kSince = QStringLiteral("yyyy-MM-dd hh:mm");

// "VendrelSrv@host:pid": how this process names itself to the other servers.
QString selfName()
{
    QString app = QCoreApplication::applicationName();
    if (app.isEmpty())
        app = QStringLiteral("VendrelSrv");
    return QStringLiteral("%1@%2:%3").arg(app, QHostInfo::localHostName()).arg(QCoreApplication::applicationPid());
}

QString lockArgs() { return QStringLiteral("%1, %2").arg(ServingClaim::kLockClass).arg(ServingClaim::kLockObject); }

// The session that holds the lock, as pg_stat_activity shows it (its name, address
// and start are empty where the database does not show them to this login).
QString pgHolder(db::Connection &c)
{
    try {
        const RowPacket r = c.query(
            QStringLiteral("select l.pid, a.application_name, coalesce(host(a.client_addr), ''), a.backend_start "
                           "from pg_locks l left join pg_stat_activity a on a.pid = l.pid "
                           "where l.locktype = 'advisory' and l.granted and l.objsubid = 2 and l.classid = %1 "
                           "and l.objid = %2 and l.database = (select oid from pg_database where datname = current_database())")
                .arg(ServingClaim::kLockClass)
                .arg(ServingClaim::kLockObject),
            {}, 1);
        if (r.rows.isEmpty())
            return QStringLiteral("数据库会话已结束");
        const QVariantList &row = r.rows.first();
        QStringList parts;
        const QString name = row.value(1).toString();
        parts << (name.isEmpty() ? QStringLiteral("数据库会话 %1").arg(row.value(0).toLongLong()) : name);
        if (const QString addr = row.value(2).toString(); !addr.isEmpty())
            parts << QStringLiteral("地址 %1").arg(addr);
        if (const QDateTime since = row.value(3).toDateTime(); since.isValid())
            parts << QStringLiteral("自 %1 起").arg(since.toLocalTime().toString(kSince));
        return parts.join(QStringLiteral("，"));
    } catch (const db::DbError &) {
        return QStringLiteral("数据库会话");
    }
}

// The holder's line of a lock file: "VendrelSrv@host:pid，自 … 起".
QString fileHolder(int fd, const QString &path)
{
    char buf[512];
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    const QString text = n > 0 ? QString::fromUtf8(buf, int(n)).section(QLatin1Char('\n'), 0, 0).trimmed() : QString();
    return text.isEmpty() ? QStringLiteral("锁文件 %1").arg(path) : text;
}

} // namespace

QString servingLockFile(const db::ConnectionSettings &system) { return system.path + QStringLiteral(".serving"); }

std::unique_ptr<ServingClaim> ServingClaim::take(const db::ConnectionSettings &system, QString *holder, QString *error)
{
    if (holder)
        holder->clear();
    const auto fail = [&](const QString &why) -> std::unique_ptr<ServingClaim> {
        if (error)
            *error = why;
        return nullptr;
    };
    std::unique_ptr<ServingClaim> claim(new ServingClaim);
    if (system.backend == db::Backend::SQLite) {
        // flock: the kernel drops it with the process (a crashed server leaves none),
        // and two opens of the file exclude each other even inside one process.
        const QString path = servingLockFile(system);
        QDir().mkpath(QFileInfo(path).absolutePath()); // a first start: no data folder yet
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return fail(QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            if (holder && why == EWOULDBLOCK)
                *holder = fileHolder(fd, path);
            ::close(fd);
            if (why == EWOULDBLOCK)
                return nullptr;
            return fail(QStringLiteral("cannot lock %1: %2").arg(path, QString::fromLocal8Bit(strerror(why))));
        }
        const QByteArray line =
            (selfName() + QStringLiteral("，自 %1 起\n").arg(QDateTime::currentDateTime().toString(kSince))).toUtf8();
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, line.constData(), size_t(line.size()), 0) != line.size()) {
            // The lock holds without its note; another server's refusal names the file.
        }
        claim->m_fd = fd;
        claim->m_path = path;
        return claim;
    }
    try {
        claim->m_pg = db::Connection::open(system, db::uniqueConnectionName(QStringLiteral("serving")));
        claim->m_pg->scalar(QStringLiteral("select set_config('application_name', ?, false)"), {selfName().left(63)});
        if (claim->m_pg->scalar(QStringLiteral("select pg_try_advisory_lock(%1)").arg(lockArgs())).toBool())
            return claim;
        if (holder)
            *holder = pgHolder(*claim->m_pg);
        return nullptr;
    } catch (const db::DbError &e) {
        return fail(e.text());
    }
}

ServingClaim::~ServingClaim()
{
    // The file stays (another server may open it at this moment); its lock goes with
    // the descriptor.
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_pg && m_pg->usable()) {
        try {
            // At once: the session itself ends a moment after its connection closes.
            m_pg->scalar(QStringLiteral("select pg_advisory_unlock(%1)").arg(lockArgs()));
        } catch (const db::DbError &) {
            // The session is gone, and its lock with it.
        }
    }
}

bool ServingClaim::isHeld()
{
    if (m_fd >= 0) {
        // The file locked is still the one of that name (not removed by hand and made
        // again by another server).
        struct stat mine {}, named {};
        return ::fstat(m_fd, &mine) == 0 && ::stat(QFile::encodeName(m_path).constData(), &named) == 0 &&
               mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
    }
    try {
        return m_pg && m_pg->usable() &&
               m_pg->scalar(QStringLiteral("select count(*) from pg_locks where pid = pg_backend_pid() and granted "
                                           "and locktype = 'advisory' and objsubid = 2 and classid = %1 and objid = %2")
                                .arg(kLockClass)
                                .arg(kLockObject))
                       .toInt() > 0;
    } catch (const db::DbError &) {
        return false; // the connection dropped: the session's lock went with it
    }
}

QString servedElsewhereText(const QString &systemDbName, const QStringList &sets, const QString &holder)
{
    const QString data = sets.isEmpty() ? QStringLiteral("系统数据库【%1】").arg(systemDbName)
                                        : QStringLiteral("系统数据库【%1】及其帐套（%2）").arg(systemDbName, sets.join(QStringLiteral("、")));
    const QString who = holder.isEmpty() ? QStringLiteral("另一个服务器程序") : QStringLiteral("另一个服务器程序（%1）").arg(holder);
    return QStringLiteral("%1已由%2服务，同一套数据只能由一个服务器服务，请先停止那个服务器！").arg(data, who);
}

QString claimLostText(const QString &systemDbName, const QString &holder)
{
    const QString who = holder.isEmpty() ? QStringLiteral("另一个服务器程序") : QStringLiteral("另一个服务器程序（%1）").arg(holder);
    return QStringLiteral("系统数据库【%1】已由%2服务，本服务器已停止服务！").arg(systemDbName, who);
}

} // namespace vendrel::server::admin
