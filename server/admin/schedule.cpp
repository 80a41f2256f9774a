#include "schedule.h"

#include "common/text.h"

#include <QDir>
#include <QFileInfo>

namespace vendrel::server::admin {

AdminResult checkChosenFolder(const QString &folder, QString *normalised)
{
    if (folder.isEmpty())
        return AdminResult::failure(QStringLiteral("路径不能为空，请重新选择！"));
    if (textWidth(folder) > 100)
        return AdminResult::failure(QStringLiteral("路径太长，请重新选择！"));
    *normalised = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return AdminResult::success({});
}

ScheduleSave saveSchedule(const AdminEnv &env, int id, const QTime &time, const QString &folder, const QTime &shownTime,
                          const QString &shownFolder)
{
    ScheduleSave s;
    if (textWidth(folder) > 100) {
        s.result = AdminResult::failure(QStringLiteral("备份路径太长，请重新输入！"));
        s.focusFolder = true;
        return s;
    }
    const QString fmt = QStringLiteral("HH:mm:ss");
    if (folder == shownFolder && time.toString(fmt) == shownTime.toString(fmt)) {
        s.result = AdminResult::success({});
        return s;
    }
    if (!folder.isEmpty() && !QDir::isAbsolutePath(folder)) {
        s.result = AdminResult::failure(QStringLiteral("备份路径必须是服务器上的完整路径，请重新输入！"));
        s.focusFolder = true;
        return s;
    }
    try {
        auto sys = env.openSystem();
        const QString at = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd ")) + time.toString(fmt);
        if (sys->exec(QStringLiteral("update xt_sysinfo set bakdate=?, bakpath=? where sysinfoid=?"),
                      {folder.isEmpty() ? QVariant() : QVariant(at), folder, id}) != 1) {
            s.result = AdminResult::failure(QStringLiteral("设置失败！"));
            return s;
        }
    } catch (const std::exception &e) {
        s.result = AdminResult::failure(QStringLiteral("设置失败！\n") + errorText(e));
        return s;
    }
    s.saved = true;
    s.result = AdminResult::success(QStringLiteral("设置成功！"));
    return s;
}

QString scheduledBackupFile(const QString &folder, const QString &dbName, const QDate &day)
{
    return QDir(folder).filePath(dbName + QLatin1Char('_') + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".bak"));
}

QDateTime nextRun(const QTime &at, const QDateTime &now)
{
    QDateTime t(now.date(), at);
    if (t <= now)
        t = t.addDays(1);
    return t;
}

BackupScheduler::BackupScheduler(AdminEnv env, QObject *parent)
    : QObject(parent), m_env(std::move(env)), m_now([] { return QDateTime::currentDateTime(); })
{
}

void BackupScheduler::reload()
{
    for (QTimer *t : std::as_const(m_timers)) {
        t->stop();
        t->deleteLater();
    }
    m_timers.clear();
    m_next.clear();
    AccountSetAdmin admin(m_env);
    for (const AccountSetRow &r : admin.list(true))
        if (!r.backupPath.isEmpty() && r.backupTime.isValid())
            arm(r.id, r.backupTime);
}

void BackupScheduler::arm(int id, const QTime &at)
{
    const QDateTime next = nextRun(at, m_now());
    auto *t = new QTimer(this);
    t->setSingleShot(true);
    t->setTimerType(Qt::VeryCoarseTimer);
    // Long waits are cut in hours so that a changed clock is caught up with.
    const qint64 ms = std::max<qint64>(0, m_now().msecsTo(next));
    t->setInterval(int(std::min<qint64>(ms, 3600 * 1000)));
    connect(t, &QTimer::timeout, this, [this, id, at] {
        if (m_now() >= m_next.value(id).addMSecs(-1000)) {
            const AdminResult r = runBackup(id);
            emit backupFinished(id, r.ok, r.message);
        }
        if (QTimer *old = m_timers.take(id))
            old->deleteLater();
        arm(id, at);
    });
    m_timers.insert(id, t);
    m_next.insert(id, next);
    t->start();
}

AdminResult BackupScheduler::runBackup(int id)
{
    AccountSetAdmin admin(m_env);
    const auto row = admin.find(id);
    if (!row || row->disabled || row->backupPath.isEmpty())
        return AdminResult::failure(QStringLiteral("备份失败！"));
    QDir().mkpath(row->backupPath);
    const QString file = scheduledBackupFile(row->backupPath, row->dbName, m_now().date());
    const AdminResult r = admin.backup(id, file);
    if (!r.ok && m_env.log)
        m_env.log->write(20004, r.message.section(QLatin1Char('\n'), 1),
                         QStringLiteral("\t定位：自动备份\t帐套名称：%1\t文件：%2").arg(row->name, file));
    return r;
}

} // namespace vendrel::server::admin
