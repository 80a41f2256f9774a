// The daily backup of each account set: the settings of the "自动备份" dialog
// (xt_sysinfo.bakdate's time of day and bakpath; an empty folder means no daily
// backup) and the scheduler that runs them inside the server, one timer per set.
#pragma once

#include "accountsets.h"

#include <QMap>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace vendrel::server::admin {

struct ScheduleSave {
    AdminResult result;
    bool saved = false;      // something was stored
    bool focusFolder = false;
};

// The folder chosen with the folder button: refused when empty or longer than 100;
// answered with a final "/".
AdminResult checkChosenFolder(const QString &folder, QString *normalised);

// "确定": unchanged time and folder close without storing anything. A new folder is made
// here (the daily backup never makes it, nor does a change of the time alone).
ScheduleSave saveSchedule(const AdminEnv &env, int id, const QTime &time, const QString &folder, const QTime &shownTime,
                          const QString &shownFolder);

// The file a daily backup writes: <folder>/<databasename>_<yyyy-mm-dd>.bak.
QString scheduledBackupFile(const QString &folder, const QString &dbName, const QDate &day);

// The next run after now at the time of day at.
QDateTime nextRun(const QTime &at, const QDateTime &now);

// Runs the daily backups inside the server, by the clock of its environment. One
// coarse timer wakes the scheduler at the next run, at least once an hour so that a
// changed clock is caught up with; runDue() is the work of a wake-up. A database
// that cannot be reached is logged (kBackupErrorCode) and never ends the server: the
// schedule read before stays armed, and a failed backup runs again the next day. A
// clock put forward runs a due backup once; a clock put back arms the run again by the
// clock as it now stands, and a day whose backup has run is not backed up again.
class BackupScheduler : public QObject {
    Q_OBJECT
public:
    explicit BackupScheduler(AdminEnv env, QObject *parent = nullptr);

    // Asked before the due backups of a wake-up run: false skips them, each armed for
    // its next day (another server serves the data now and runs them).
    void setMayRun(std::function<bool()> mayRun) { m_mayRun = std::move(mayRun); }
    // Reads the schedule of every set in use and arms one run per set.
    void reload();
    // The first reading at the server's start: as reload(), and a set whose last time
    // (today's when it has passed, else yesterday's) passed without that day's backup
    // in its folder (the server was down at its time, or stopped before the backup was
    // made) is due at once, once, filed under that day. A set whose last time has its
    // backup waits for its next time.
    void reloadAtStart();
    // Backs up every set whose run is due by the clock, arms each for its next day,
    // and sets the timer for the next run.
    void runDue();
    // Runs one set's daily backup now, into the file of the given day (today by the
    // clock when none is given). Nothing for a set that has no daily backup any more
    // (removed, disabled, its folder cleared).
    std::optional<AdminResult> runBackup(int id, const QDate &day = QDate());
    int armedCount() const { return int(m_plans.size()); }
    QDateTime nextRunOf(int id) const { return m_plans.value(id).next; }

signals:
    void backupFinished(int id, bool ok, const QString &message);

private:
    struct Plan {
        QTime at;
        QDateTime next;
        QDate lastDay; // the day of the backup this plan ran last
    };
    void read(bool atStart);
    static void armMissed(Plan &plan, const AccountSetRow &row, const QDateTime &now);
    void armTimer();
    AdminEnv m_env;
    QTimer m_timer;
    QMap<int, Plan> m_plans;
    std::function<bool()> m_mayRun;
};

} // namespace vendrel::server::admin
