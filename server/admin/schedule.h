// The daily backup of each account set: the settings of the "自动备份" dialog
// (xt_sysinfo.bakdate's time of day and bakpath; an empty folder means no daily
// backup) and the scheduler that runs them inside the server, one timer per set.
#pragma once

#include "accountsets.h"

#include <QHash>
#include <QObject>
#include <QTimer>

namespace vendrel::server::admin {

struct ScheduleSave {
    AdminResult result;
    bool saved = false;      // something was stored
    bool focusFolder = false;
};

// The folder chosen with the folder button: refused when empty or longer than 100;
// answered with a final "/".
AdminResult checkChosenFolder(const QString &folder, QString *normalised);

// "确定": unchanged time and folder close without storing anything.
ScheduleSave saveSchedule(const AdminEnv &env, int id, const QTime &time, const QString &folder, const QTime &shownTime,
                          const QString &shownFolder);

// The file a daily backup writes: <folder>/<databasename>_<yyyy-mm-dd>.bak.
QString scheduledBackupFile(const QString &folder, const QString &dbName, const QDate &day);

// The next run after now at the time of day at.
QDateTime nextRun(const QTime &at, const QDateTime &now);

class BackupScheduler : public QObject {
    Q_OBJECT
public:
    explicit BackupScheduler(AdminEnv env, QObject *parent = nullptr);

    // Reads the schedule of every set in use and (re)arms one timer per set.
    void reload();
    // Runs one set's daily backup now (what its timer does).
    AdminResult runBackup(int id);
    int armedCount() const { return int(m_timers.size()); }
    QDateTime nextRunOf(int id) const { return m_next.value(id); }
    // For tests: the clock.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

signals:
    void backupFinished(int id, bool ok, const QString &message);

private:
    void arm(int id, const QTime &at);
    AdminEnv m_env;
    std::function<QDateTime()> m_now;
    QHash<int, QTimer *> m_timers;
    QHash<int, QDateTime> m_next;
};

} // namespace vendrel::server::admin
