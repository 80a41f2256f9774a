// The account-set administration: the list of xt_sysinfo and the commands of the
// account-set window (create, disable/enable, delete, backup now, restore, shrink,
// attach, copy basic data, change login, synchronise logins). Each command answers
// the text for its message box; the questions before a command are the window's.
#pragma once

#include "adminenv.h"

#include <QDateTime>
#include <QList>
#include <QTime>
#include <functional>
#include <optional>

namespace vendrel::server::admin {

struct AccountSetRow {
    int id = 0;
    QString name;
    QString dbName;
    QDateTime createDate;
    int version = 0;
    bool disabled = false;
    QTime backupTime;    // null: no daily backup
    QString backupPath;  // empty: no daily backup
    QString dataFile;
    QString logFile;
    QString srvName;
    QString srvUser;
};

// Gives the administrators' group's first member of a new set its login name and
// password (stored as a password hash).
void setFirstAdministrator(db::Connection &account, const QString &login, const QString &password);

class AccountSetAdmin {
public:
    explicit AccountSetAdmin(AdminEnv env) : m_env(std::move(env)) {}
    const AdminEnv &env() const { return m_env; }

    QList<AccountSetRow> list(bool inUseOnly = false);
    std::optional<AccountSetRow> find(int id);

    enum class Field { None, Name, DbName, AdminLogin, AdminPassword };
    struct NewSet {
        QString name;
        QString dbName;
        QString adminLogin;
        QString adminPassword;
        QString adminPasswordRepeat;
    };
    struct CreateOutcome {
        AdminResult result;
        Field focus = Field::None; // the box to correct after a refusal
        int id = 0;
    };
    CreateOutcome create(const NewSet &n);

    // Disabling a disabled set (or enabling one in use) does nothing and says nothing.
    AdminResult setDisabled(int id, bool disabled);
    // Delete and restore keep the set's data in a backup first (its file named after the
    // success text); a set whose data cannot be kept is left as it is.
    AdminResult remove(int id);
    // "备份失败！" and, below it, why in the administrator's words; a failure of the copy
    // itself writes its raw reason to the error log (one line, "\t定位：" + where).
    AdminResult backup(int id, const QString &file, const QString &where = QStringLiteral("手动备份"));
    AdminResult restore(int id, const QString &file);
    AdminResult shrink(int id);
    // Takes the set's listed data file (SQLite) as its database, when it has none: the
    // file is checked and readied as a restore's backup is, and refused for what a
    // restore refuses, nothing changed.
    AdminResult attach(int id);
    // ids 0 = nothing chosen.
    AdminResult copyBasicData(int sourceId, int targetId);
    AdminResult changeLogin(int id, const QString &login, const QString &loginRepeat, const QString &password,
                            const QString &passwordRepeat);
    // Every set is reached with the server login again.
    AdminResult synchroniseLogins();

    // The proposed file name of "backup now": <accountname>_<yyyy-mm-dd>.bak, a bare file
    // name (the name's '/' and '\' written as '_').
    static QString proposedBackupName(const AccountSetRow &r, const QDate &day);

private:
    // Readies a file before it becomes the set's database (restore, attach): brings it to
    // this server's schema and its key counters above the set's files; answers why it
    // cannot, ofNewerServer (%1 the steps this server does not know) for a file of a
    // newer server.
    std::function<QString(db::Connection &)> readiedForThisServer(const QString &dbName,
                                                                  const QString &ofNewerServer) const;
    // readiedForThisServer, and then the set's open logins ended (endOpenLogins), so
    // that a file refused ends none.
    std::function<QString(db::Connection &)> readiedWithLoginsEnded(int id, const QString &dbName,
                                                                    const QString &ofNewerServer);
    void stampCurrentSchema(int id, const QString &dbName);
    // Keeps the set's data in a backup (backupBeforeReplacing, task) before a task takes
    // its place or removes it. *file: the backup, empty for a set whose database is gone.
    // Nothing when it is kept; else the task's refusal: the data replaced under a claim
    // lost (failed + the claim's text), or not kept (notKept + the reason in the
    // administrator's words; the raw reason goes to the error log, "\t定位：" + where).
    std::optional<AdminResult> keepBeforeReplacing(const AccountSetRow &row, const QString &task, const QString &where,
                                                   const QString &failed, const QString &notKept, QString *file);
    // Ends the set's login records that are still open, before its data is replaced or
    // removed: a client whose connection was lost resumes its operator's login by its
    // record, and the operator id the record names is someone else's, or no one's, in
    // the data that takes the set's place.
    void endOpenLogins(int id);
    AdminEnv m_env;
};

} // namespace vendrel::server::admin
