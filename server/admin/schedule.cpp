#include "schedule.h"

#include "common/text.h"
#include "platform/db/transaction.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <optional>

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
    // A folder keeps the time as the schedule's time of day: one that is no time of day
    // would store a bakdate that no schedule reads, the folder shown as set.
    if (!folder.isEmpty() && !time.isValid()) {
        s.result = AdminResult::failure(QStringLiteral("备份时间不正确，请重新输入！"));
        return s;
    }
    try {
        auto sys = env.openSystem();
        db::Transaction tx(*sys);
        const QString at = env.now().date().toString(QStringLiteral("yyyy-MM-dd ")) + time.toString(fmt);
        if (sys->exec(QStringLiteral("update xt_sysinfo set bakdate=?, bakpath=? where sysinfoid=?"),
                      {folder.isEmpty() ? QVariant() : QVariant(at), folder, id}) != 1) {
            s.result = AdminResult::failure(QStringLiteral("设置失败！"));
            return s;
        }
        // A new folder is made here, where the administrator names it: the daily backup
        // never makes it, nor does a change of the time alone, so that a folder that has
        // gone since (a disk not mounted, a share not there) fails the backup and is
        // told, and no backup lands on whatever disk holds its path then.
        if (!folder.isEmpty() && folder != shownFolder && !QDir().mkpath(folder)) {
            s.result = AdminResult::failure(QStringLiteral("设置失败！\n备份文件夹不能创建：") + folder);
            s.focusFolder = true;
            return s;
        }
        tx.commit();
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

namespace {
// The run of a day at the time of day at. A time the day's clock change skips (02:30
// when the clock goes from 02:00 to 03:00) is no moment of that day: the run is as far
// past the last minute before the change as at lies past it (03:30), as a run armed a
// day before by adding the day comes out. Invalid for a day the clock skips entirely.
QDateTime runOn(const QDate &day, const QTime &at)
{
    const QDateTime t(day, at);
    if (t.isValid())
        return t;
    for (int back = 60; back <= QTime(0, 0).secsTo(at); back += 60)
        if (const QDateTime before(day, at.addSecs(-back)); before.isValid())
            return before.addSecs(back);
    // Skipped from midnight on: the first minute the day's clock shows after at.
    for (QTime later = at.addSecs(60); later > at; later = later.addSecs(60))
        if (const QDateTime after(day, later); after.isValid())
            return after;
    return {};
}
} // namespace

QDateTime nextRun(const QTime &at, const QDateTime &now)
{
    // Never an invalid moment: it would be due at once, and again after every run.
    QDateTime t = runOn(now.date(), at);
    for (int days = 1; (!t.isValid() || t <= now) && days <= 3; ++days)
        t = runOn(now.date().addDays(days), at);
    return t;
}

BackupScheduler::BackupScheduler(AdminEnv env, QObject *parent) : QObject(parent), m_env(std::move(env))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &BackupScheduler::runDue);
}

void BackupScheduler::armMissed(Plan &plan, const AccountSetRow &row, const QDateTime &now)
{
    // The set's last time: today's when it has passed, else yesterday's.
    QDateTime last = runOn(now.date(), plan.at);
    if (!last.isValid() || last > now)
        last = runOn(now.date().addDays(-1), plan.at);
    // That day's file is the record that its backup was made: a server that was down
    // at the time (one switched off every evening, with its backup time in the evening)
    // makes it once it is up again, under that day.
    if (last.isValid() && last <= now &&
        !QFileInfo::exists(scheduledBackupFile(row.backupPath, row.dbName, last.date())))
        plan.next = last;
}

void BackupScheduler::reload() { read(false); }

void BackupScheduler::reloadAtStart() { read(true); }

void BackupScheduler::read(bool atStart)
{
    QMap<int, Plan> plans;
    const AdminResult r = guarded(m_env, kBackupErrorCode, QStringLiteral("自动备份"), [&] {
        AccountSetAdmin admin(m_env);
        const QDateTime now = m_env.now();
        for (const AccountSetRow &row : admin.list(true))
            if (!row.backupPath.isEmpty() && row.backupTime.isValid()) {
                // A plan read again at its time keeps the day it ran last, and a run that
                // fell due within the last day and has not run yet (the main thread was
                // busy at its time, with a restore in the window, say) stays due: armed
                // anew, it would wait for the next day.
                const auto old = m_plans.constFind(row.id);
                const bool same = old != m_plans.cend() && old->at == row.backupTime;
                Plan plan{row.backupTime, nextRun(row.backupTime, now), same ? old->lastDay : QDate()};
                if (same && old->next.isValid() && old->next <= now && old->next.secsTo(now) < 24 * 3600)
                    plan.next = old->next;
                if (atStart)
                    armMissed(plan, row, now);
                plans.insert(row.id, plan);
            }
    });
    if (r.ok)
        m_plans = plans;
    armTimer();
}

void BackupScheduler::runDue()
{
    // A coarse timer may wake up to a second early.
    const QDateTime now = m_env.now();
    const QList<int> ids = m_plans.keys();
    std::optional<bool> mayRun; // asked once, when a backup is due
    for (int id : ids) {
        Plan &armed = m_plans[id];
        // A run is never more than a day away: one further off was armed by a clock
        // that has since been put back, and would wait that long to run again.
        if (!armed.next.isValid() || now.secsTo(armed.next) > 24 * 3600)
            armed.next = nextRun(armed.at, now);
        if (!armed.next.isValid())
            continue;
        const Plan plan = armed;
        if (plan.next > now.addMSecs(1000))
            continue;
        if (!mayRun)
            mayRun = !m_mayRun || m_mayRun();
        if (!*mayRun) {
            armed.next = nextRun(plan.at, std::max(now, plan.next));
            continue;
        }
        // The backup of the run's day: a wake-up just before a run at midnight is still
        // the previous day by the clock, and its file would replace that day's backup. A
        // run made late (the main thread held past its time by another set's backup or a
        // command of the window, or the server down at its time) is the backup of its own
        // day too: filed under the next day, that day's own run would be taken for made.
        // A run a day late or more (a clock put forward) is today's.
        const QDateTime runAt = plan.next.secsTo(now) < 24 * 3600 ? plan.next : now;
        if (runAt.date() == plan.lastDay) {
            // Run already: the clock was put back past it.
            armed.next = nextRun(plan.at, runAt);
            continue;
        }
        const std::optional<AdminResult> r = runBackup(id, runAt.date());
        if (!r) {
            // Removed, disabled or switched off since the schedule was read: no backup
            // to make, and no failure to tell.
            m_plans.remove(id);
            continue;
        }
        if (m_plans.contains(id)) {
            m_plans[id].next = nextRun(plan.at, runAt);
            m_plans[id].lastDay = runAt.date();
        }
        emit backupFinished(id, r->ok, r->message);
    }
    armTimer();
}

void BackupScheduler::armTimer()
{
    m_timer.stop();
    if (m_plans.isEmpty())
        return;
    QDateTime first;
    for (const Plan &p : std::as_const(m_plans))
        if (p.next.isValid() && (!first.isValid() || p.next < first))
            first = p.next;
    const qint64 ms = first.isValid() ? std::clamp<qint64>(m_env.now().msecsTo(first), 0, 3600 * 1000) : 3600 * 1000;
    m_timer.start(int(ms));
}

std::optional<AdminResult> BackupScheduler::runBackup(int id, const QDate &day)
{
    std::optional<AdminResult> r = AdminResult::failure(QStringLiteral("备份失败！"));
    const AdminResult g = guarded(m_env, kBackupErrorCode, QStringLiteral("自动备份"), [&] {
        AccountSetAdmin admin(m_env);
        const auto row = admin.find(id);
        if (!row || row->disabled || row->backupPath.isEmpty()) {
            r.reset();
            return;
        }
        // A folder that is no full path of the server (stored before the dialog refused
        // one, or written into the table by hand) would put the backup under the
        // server's working folder, told made.
        if (!QDir::isAbsolutePath(row->backupPath)) {
            r = AdminResult::failure(QStringLiteral("备份失败！\n备份文件夹不是服务器上的完整路径：") +
                                     row->backupPath);
            if (m_env.log)
                m_env.log->write(kBackupErrorCode, r->message.section(QLatin1Char('\n'), 1),
                                 QStringLiteral("\t定位：自动备份\t帐套名称：%1").arg(row->name));
            return;
        }
        const QString file =
            scheduledBackupFile(row->backupPath, row->dbName, day.isValid() ? day : m_env.now().date());
        r = admin.backup(id, file, QStringLiteral("自动备份"));
        if (!r->ok && !r->logged && m_env.log)
            m_env.log->write(kBackupErrorCode, r->message.section(QLatin1Char('\n'), 1),
                             QStringLiteral("\t定位：自动备份\t帐套名称：%1\t文件：%2").arg(row->name, file));
    });
    if (!g.ok)
        r = AdminResult::failure(QStringLiteral("备份失败！\n") + g.message);
    return r;
}

} // namespace vendrel::server::admin
