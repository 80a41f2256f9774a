// Start-up work on the databases before the port opens: every account set in use is
// brought to the current schema (the account-set schema steps, each recorded in the
// set's xt_schemasteps so that a failed upgrade resumes at the step that failed),
// its version is stamped in xt_accountset and xt_sysinfo together, and the login
// state left by the previous run is cleared. A failure in one set is written to the
// error log (30001 while applying steps, 30002 while stamping the version) and the
// other sets go on.
#pragma once

#include "errorlog.h"
#include "platform/db/database.h"

#include <QList>
#include <QString>
#include <functional>

namespace vendrel::server {

class SchemaRegistry;

struct SetUpgrade {
    int sysinfoId = 0;
    QString accountName;
    QString dbName;
    int fromVersion = 0;
    QStringList applied;     // steps run in this start
    bool stamped = false;    // both version numbers now read the current version
    bool failed = false;
    bool skipped = false;    // database unreachable or without its version row
    QString error;
    QString failedAt; // failed: the step under way, or "versionno" for the stamp
};

struct UpgradeReport {
    QList<SetUpgrade> sets;
    bool ok() const;
};

struct UpgradeEnv {
    db::Connection *system = nullptr;                          // the system database
    std::function<db::ConnectionSettings(const QString &)> settingsFor; // one set's database
    ErrorLog *log = nullptr;
    std::function<void(const QString &step)> progress;         // "正在升级数据(step)..."
    int targetVersion = 93;
    const SchemaRegistry *registry = nullptr;            // null: every registered step
};

// Upgrades every account set with useflag 0, in sysinfoid order.
UpgradeReport upgradeAccountSets(const UpgradeEnv &env);

// What the administrator is told after the upgrade: one text for each set it failed on
// or could not reach, which no login enters until a later start has upgraded it (the
// error log holds the error).
QStringList upgradeProblems(const UpgradeReport &report);

// Marks every login-log row that was never logged out as ended. A failure is logged
// with code 20003 and start-up goes on; answers whether it worked.
bool resetLoginStates(db::Connection &system, ErrorLog &log);

} // namespace vendrel::server
