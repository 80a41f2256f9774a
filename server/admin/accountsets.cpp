#include "accountsets.h"

#include "backup.h"
#include "common/protocol.h"
#include "common/text.h"
#include "platform/db/transaction.h"
#include "server/core/localconfig.h"
#include "server/core/passwords.h"
#include "server/core/schema.h"
#include "server/core/storage.h"
#include "server/core/tableregistry.h"
#include "server/procs/sales_points.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUuid>

namespace vendrel::server::admin {

namespace {

AccountSetRow rowFrom(const RowPacket &p, int r)
{
    AccountSetRow a;
    a.id = p.value(r, QStringLiteral("sysinfoid")).toInt();
    a.name = p.value(r, QStringLiteral("accountname")).toString();
    a.dbName = p.value(r, QStringLiteral("databasename")).toString();
    a.createDate = p.value(r, QStringLiteral("createdate")).toDateTime();
    a.version = p.value(r, QStringLiteral("versionno")).toInt();
    a.disabled = p.value(r, QStringLiteral("useflag")).toInt() != 0;
    const QVariant bak = p.value(r, QStringLiteral("bakdate"));
    if (!bak.isNull() && !bak.toString().isEmpty())
        a.backupTime = bak.toDateTime().time();
    a.backupPath = p.value(r, QStringLiteral("bakpath")).toString();
    a.dataFile = p.value(r, QStringLiteral("datafile")).toString();
    a.logFile = p.value(r, QStringLiteral("logfile")).toString();
    a.srvName = p.value(r, QStringLiteral("srvname")).toString();
    a.srvUser = p.value(r, QStringLiteral("srvuser")).toString();
    return a;
}

const QString kShrinkFailed = QStringLiteral("压缩失败！");
const QString kBackupOfNewerServer =
    QStringLiteral("该备份文件来自更新版本的服务器程序（本服务器不认识其数据库结构 %1），请先升级服务器程序再恢复。");
const QString kAttachFailed = QStringLiteral("附加数据库失败！详细信息：");
const QString kFileOfNewerServer =
    QStringLiteral("该数据文件来自更新版本的服务器程序（本服务器不认识其数据库结构 %1），请先升级服务器程序再附加。");
const QString kTargetOfNewerServer =
    QStringLiteral("目标帐套已由更新版本的服务器程序升级（本服务器不认识其数据库结构 %1），请先升级服务器程序再复制。");
const QString kTargetNotKept = QStringLiteral("复制帐套基础数据失败！目标帐套的数据不能先备份，目标帐套没有改动。\n");
const QString kRestoreNotKept = QStringLiteral("恢复失败！帐套现有的数据不能先备份，帐套没有改动。\n");
const QString kDeleteNotKept = QStringLiteral("删除帐套失败！帐套的数据不能先备份，帐套没有改动。\n");
const QString kKeptIn = QStringLiteral("\n帐套原有的数据已备份到：");
const QString kFileOfAnotherSet = QStringLiteral("文件的数据库名称【%1】与帐套的数据库名称【%2】不一致：%3");
// How long the shrink waits for a table that another connection uses.
constexpr int kShrinkLockTimeoutMs = 3000;

const QString kColumns = QStringLiteral("sysinfoid, accountname, databasename, createdate, versionno, useflag, bakdate, "
                                        "bakpath, datafile, logfile, srvname, srvuser");

bool asciiOnly(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 0x7f)
            return false;
    return true;
}

// Base tables of a database in catalogue order.
QStringList tables(db::Connection &c)
{
    const RowPacket p = c.dialect().isPostgres()
        ? c.query(QStringLiteral("select table_name from information_schema.tables where table_schema=current_schema() "
                                 "and table_type='BASE TABLE' order by table_name"))
        : c.query(QStringLiteral("select name from sqlite_master where type='table' and name not like 'sqlite_%' order by name"));
    QStringList out;
    for (const auto &r : p.rows)
        out << r[0].toString();
    return out;
}

// The basic data of a set: master records, catalogues, settings, rights groups and
// grid layouts; no bills, orders or work records. The records of orders and bills kept
// in tables of the aa_ kind (a work order's parts lines, commission and reward lines,
// batch settlements, reminders, waybill prints, promotional visits) stay behind with
// their orders, as the clearing takes them with them: the keys of the orders start
// again in the target, whose first orders would take them for their own.
bool isBasicData(const QString &table)
{
    static const QStringList excluded = {QStringLiteral("aa_pic"),
                                         QStringLiteral("aa_integraldetail"),
                                         QStringLiteral("aa_servicedetail"),
                                         QStringLiteral("aa_visit"),
                                         QStringLiteral("aa_visitdetail"),
                                         QStringLiteral("aa_workdetail"),
                                         QStringLiteral("aa_provideritemlinkman"),
                                         QStringLiteral("aa_worktechnician"),
                                         QStringLiteral("aa_goodsdetail"),
                                         QStringLiteral("aa_dispatchdetail"),
                                         QStringLiteral("aa_batchcharge"),
                                         QStringLiteral("aa_callconfirm"),
                                         QStringLiteral("aa_expressprint"),
                                         QStringLiteral("aa_visitpromotional"),
                                         QStringLiteral("aa_visitpromotionaldetail")};
    static const QStringList extra = {QStringLiteral("xt_authority"), QStringLiteral("xt_authoritydetail"),
                                      QStringLiteral("xt_grid"), QStringLiteral("xt_griddetail"), QStringLiteral("xt_griduser")};
    const QString t = table.toLower();
    if (extra.contains(t))
        return true;
    return t.startsWith(QLatin1String("aa_")) && !excluded.contains(t);
}

// The set's own bookkeeping, never cleared by a copy: its version and schema steps,
// its bill-number rules, which the copy does not bring (as the clearing keeps
// them): without them every bill of the set would be refused its code; and the pending
// moves of its stored files, which stay where they are.
bool isBookkeeping(const QString &table)
{
    const QString t = table.toLower();
    return t == QLatin1String("xt_accountset") || t == QLatin1String("xt_schemasteps") ||
           t == QLatin1String("xt_billconfig") || t == QLatin1String("xt_filemove");
}

// The members' points balances come with the copy, their history does not: each balance
// opens the target's history with one line of its points, so that a balance is its
// history there as everywhere (the points history's footer is the balance).
void openPointsHistory(db::Connection &to, const QStringList &targetTables, const QDateTime &now)
{
    if (!targetTables.contains(QStringLiteral("aa_integraldetail"), Qt::CaseInsensitive) ||
        !to.columns(QStringLiteral("aa_company")).contains(QStringLiteral("totalintegral"), Qt::CaseInsensitive))
        return;
    to.exec(
        QStringLiteral("insert into aa_integraldetail (companyid, flag, referbilltype, referbillid, qty, billcode, "
                       "billdate, opid, createdate) select companyid, case when totalintegral < 0 then 1 else 0 end, "
                       "?, 0, totalintegral, '', ?, null, ? from aa_company where totalintegral <> 0 "
                       "order by companyid"),
        {salepoints::kOpening, QDateTime(now.date(), QTime(0, 0)), now});
}

// Whether path names one of the server's own files: its settings (srvlocal.db) or a
// database of the embedded data folder, or a journal of one of them. A backup written
// there would replace it.
bool isServerFile(const AdminEnv &env, const QString &path)
{
    const QFileInfo fi(path);
    QString name = fi.fileName();
    for (const QLatin1String suffix : {QLatin1String("-wal"), QLatin1String("-shm"), QLatin1String("-journal")})
        if (name.endsWith(suffix)) {
            name.chop(suffix.size());
            break;
        }
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return false; // a folder that is not there holds none of them
    const auto is = [&](const QString &f) {
        const QString c = f.isEmpty() ? QString() : QFileInfo(f).canonicalFilePath();
        return !c.isEmpty() && c == folder;
    };
    if (name == QLatin1String("srvlocal.db") && is(env.home))
        return true;
    return env.server.backend == db::Backend::SQLite && name.endsWith(QLatin1String(".db")) && is(env.server.path);
}

// No operator is logged on to data that takes a set's place (a copy into it, a restored
// backup or an attached file), whose logins were ended: the rows that came with it
// marked the source's operators, or those logged on when the backup was taken, as 在线.
void markStaffLoggedOff(db::Connection &db)
{
    if (db.columns(QStringLiteral("aa_staff")).contains(QStringLiteral("loginstate"), Qt::CaseInsensitive))
        db.exec(QStringLiteral("update aa_staff set loginstate=0 where loginstate<>0"));
}

// The schema steps a set's database has that this server does not know: a newer server
// upgraded it, and this one would misread it.
QStringList stepsOfANewerServer(db::Connection &db)
{
    QStringList known;
    for (const SchemaStep *s : SchemaRegistry::instance().steps(SchemaTarget::AccountSet))
        known << s->id;
    QStringList unknown;
    for (const QString &id : appliedSteps(db))
        if (!known.contains(id) && !SchemaRegistry::instance().knows(id))
            unknown << id;
    return unknown;
}

} // namespace

void setFirstAdministrator(db::Connection &acc, const QString &login, const QString &password)
{
    const QVariant staff = acc.scalar(QStringLiteral(
        "select min(s.staffid) from aa_staff s join aa_staffauthority sa on sa.staffid=s.staffid "
        "join xt_authority a on a.authorityid=sa.authorityid where a.sysflag=1"));
    if (staff.isNull())
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("the account set has no administrators' group"));
    acc.exec(QStringLiteral("update aa_staff set name=?, loginpwd=?, loginflag=1, useflag=0 where staffid=?"),
             {login, passwords::hash(password), staff});
}

QList<AccountSetRow> AccountSetAdmin::list(bool inUseOnly)
{
    auto sys = m_env.openSystem();
    const RowPacket p = sys->query(QStringLiteral("select %1 from xt_sysinfo %2 order by sysinfoid")
                                       .arg(kColumns, inUseOnly ? QStringLiteral("where useflag=0") : QString()));
    QList<AccountSetRow> out;
    for (int r = 0; r < p.rows.size(); ++r)
        out << rowFrom(p, r);
    return out;
}

std::optional<AccountSetRow> AccountSetAdmin::find(int id)
{
    auto sys = m_env.openSystem();
    const RowPacket p = sys->query(QStringLiteral("select %1 from xt_sysinfo where sysinfoid=?").arg(kColumns), {id});
    if (p.rows.isEmpty())
        return std::nullopt;
    return rowFrom(p, 0);
}

QString AccountSetAdmin::proposedBackupName(const AccountSetRow &r, const QDate &day)
{
    // A bare file name in the folder the save dialog opens: the separators a set's name
    // may hold ("城东/城西") would propose another folder, or one above it ("../").
    QString name = r.name;
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name + QLatin1Char('_') + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".bak");
}

AccountSetAdmin::CreateOutcome AccountSetAdmin::create(const NewSet &n)
{
    CreateOutcome o;
    auto refuse = [&](Field f, const QString &m) {
        o.focus = f;
        o.result = AdminResult::failure(m);
        return o;
    };
    const QString name = n.name.trimmed();
    if (name.isEmpty())
        return refuse(Field::Name, QStringLiteral("帐套名称不能为空，请重新输入！"));
    if (textWidth(n.name) > 50)
        return refuse(Field::Name, QStringLiteral("帐套名称太长，请重新输入！"));
    const QString dbName = n.dbName.trimmed();
    if (dbName.isEmpty())
        return refuse(Field::DbName, QStringLiteral("数据库名称不能为空，请重新输入！"));
    if (textWidth(n.dbName) > 50)
        return refuse(Field::DbName, QStringLiteral("数据库名称太长，请重新输入！"));
    if (!asciiOnly(dbName))
        return refuse(Field::DbName, QStringLiteral("数据库名称包含汉字或全角字符，请重新输入！"));
    if (!db::isSafeDatabaseName(dbName))
        return refuse(Field::DbName, QStringLiteral("数据库名称只能包含字母、数字和下划线，请重新输入！"));
    if (dbName.compare(m_env.systemDbName, Qt::CaseInsensitive) == 0)
        return refuse(Field::DbName, QStringLiteral("数据库名称已存在，请重新输入！"));
    const QString login = n.adminLogin.trimmed();
    if (login.isEmpty())
        return refuse(Field::AdminLogin, QStringLiteral("系统管理员帐号不能为空，请重新输入！"));
    if (textWidth(n.adminLogin) > 50)
        return refuse(Field::AdminLogin, QStringLiteral("系统管理员帐号太长，请重新输入！"));
    if (n.adminPassword.isEmpty())
        return refuse(Field::AdminPassword, QStringLiteral("系统管理员密码不能为空，请重新输入！"));
    if (textWidth(n.adminPassword) > 50)
        return refuse(Field::AdminPassword, QStringLiteral("系统管理员密码太长，请重新输入！"));
    if (n.adminPassword != n.adminPasswordRepeat)
        return refuse(Field::AdminPassword, QStringLiteral("两次系统管理员密码不一致，请重新输入！"));

    bool created = false;
    try {
        auto sys = m_env.openSystem();
        // The list's names are told apart by people, who read "Shop" and "SHOP" as one.
        if (sys->scalar(QStringLiteral("select count(1) as iCount from xt_sysinfo where lower(accountname)=lower(?)"),
                        {name})
                .toInt() > 0)
            return refuse(Field::Name, QStringLiteral("帐套名称重复，请重新输入！"));
        if (sys->scalar(QStringLiteral("select count(1) from xt_sysinfo where lower(databasename)=lower(?)"), {dbName}).toInt() > 0
            || m_env.databaseExists(dbName))
            return refuse(Field::DbName, QStringLiteral("数据库名称已存在，请重新输入！"));

        // A login kept for this database name belongs to no set of this system (one
        // deleted before, or one of the system database the server used before): the
        // new set is reached with the server's login, as its row says.
        if (!m_env.home.isEmpty() && QFile::exists(QDir(m_env.home).filePath(QStringLiteral("srvlocal.db")))) {
            try {
                LocalConfig(m_env.home).removeAccountLogin(dbName);
            } catch (const db::DbError &) {
                // A settings file that cannot be read gives no set its login either.
            }
        }

        // The name was free a moment ago: a creation that fails half way takes what it
        // made with it, also the file SQLite made before its first write failed (a disk
        // full), which held the name for no set that the list shows.
        created = m_env.server.backend == db::Backend::SQLite;
        db::createDatabase(m_env.server, dbName);
        created = true;
        m_env.replaced(dbName);
        {
            auto acc = m_env.openAccount(dbName);
            const SchemaReport rep = applySchema(*acc, SchemaTarget::AccountSet);
            if (!rep.ok())
                throw db::DbError(db::DbError::Kind::Statement, rep.failedStep + QStringLiteral(": ") + rep.error);
            db::Transaction tx(*acc);
            acc->exec(QStringLiteral("update xt_accountset set versionno=?, databasename=?"), {kSchemaVersion, dbName});
            setFirstAdministrator(*acc, login, n.adminPassword);
            // The folders of a set deleted before under the same database name keep its
            // files (its backups name them): the new set's keys start above them, so that
            // its first pictures and documents neither overwrite nor show them as its own.
            storage::keepKeysAboveFiles(storage::root(m_env.home, m_env.storageRoot), dbName, *acc);
            tx.commit();
        }
        const bool pg = m_env.server.backend == db::Backend::PostgreSQL;
        o.id = int(sys->insert(QStringLiteral("insert into xt_sysinfo (accountname, databasename, createdate, versionno, useflag, "
                                              "datafile, logfile, srvname, srvuser, srvpwd) values (?, ?, %1, ?, 0, ?, '', ?, ?, '')")
                                   .arg(sys->dialect().now()),
                               {name, dbName, kSchemaVersion, m_env.dataFile(dbName),
                                pg ? m_env.server.host + QLatin1Char(':') + QString::number(m_env.server.port) : QStringLiteral("sqlite"),
                                pg ? m_env.server.user : QString()},
                               QStringLiteral("sysinfoid")));
    } catch (const std::exception &e) {
        if (m_env.log)
            m_env.log->write(20002, errorText(e));
        if (created) {
            try {
                db::dropDatabase(m_env.server, dbName);
            } catch (...) {
            }
        }
        o.result = AdminResult::failure(QStringLiteral("新增帐套失败！"));
        return o;
    }
    o.result = AdminResult::success(QStringLiteral("新增帐套成功！"));
    return o;
}

AdminResult AccountSetAdmin::setDisabled(int id, bool disabled)
{
    auto sys = m_env.openSystem();
    const QVariant cur = sys->scalar(QStringLiteral("select useflag from xt_sysinfo where sysinfoid=?"), {id});
    if (cur.isNull() || (cur.toInt() != 0) == disabled)
        return AdminResult::success({});
    sys->exec(QStringLiteral("update xt_sysinfo set useflag=? where sysinfoid=?"), {disabled ? 1 : 0, id});
    return AdminResult::success(disabled ? QStringLiteral("该帐套已停用！") : QStringLiteral("该帐套已启用！"));
}

std::optional<AdminResult> AccountSetAdmin::keepBeforeReplacing(const AccountSetRow &row, const QString &task,
                                                                const QString &where, const QString &failed,
                                                                const QString &notKept, QString *file)
{
    file->clear();
    if (const QString refused = m_env.replaceRefusal(); !refused.isEmpty())
        return AdminResult::failure(failed + QStringLiteral("\n") + refused);
    // A set whose database is gone has nothing to keep: the task is what gives it one
    // again (a restore) or takes its row away (a delete).
    try {
        if (!db::isSafeDatabaseName(row.dbName) || !m_env.databaseExists(row.dbName))
            return std::nullopt;
        BackupOutcome unsaved;
        *file = backupBeforeReplacing(m_env.accountSettings(row.dbName), m_env.home, row.dbName, task, m_env.now(),
                                      &unsaved);
        if (!file->isEmpty())
            return std::nullopt;
        if (m_env.log)
            m_env.log->write(kBackupErrorCode, unsaved.detail,
                             QStringLiteral("\t定位：%1\t帐套名称：%2").arg(where, row.name));
        AdminResult r = AdminResult::failure(notKept + unsaved.error);
        r.logged = m_env.log != nullptr;
        return r;
    } catch (const std::exception &e) {
        return AdminResult::failure(failed + QStringLiteral("\n") + errorText(e));
    }
}

AdminResult AccountSetAdmin::remove(int id)
{
    const auto row = find(id);
    if (!row)
        return AdminResult::failure(QStringLiteral("删除帐套失败！"));
    // The set's data goes with its database: it is kept in a backup first, and a set
    // whose data cannot be kept is not deleted.
    QString saved;
    if (auto refused = keepBeforeReplacing(*row, QStringLiteral("delete"), QStringLiteral("删除帐套"),
                                           QStringLiteral("删除帐套失败！"), kDeleteNotKept, &saved))
        return *refused;
    try {
        if (db::isSafeDatabaseName(row->dbName)) {
            // A drop that failed part way may have taken the file: the connections to it go
            // either way.
            const auto told = qScopeGuard([&] { m_env.replaced(row->dbName); });
            db::dropDatabase(m_env.server, row->dbName);
        }
        // Only a set whose database went: one whose delete failed keeps its logins.
        endOpenLogins(id);
        auto sys = m_env.openSystem();
        sys->exec(QStringLiteral("delete from xt_sysinfo where sysinfoid=?"), {id});
        if (!m_env.home.isEmpty()) {
            LocalConfig local(m_env.home);
            local.removeAccountLogin(row->dbName);
        }
    } catch (const std::exception &e) {
        return AdminResult::failure(QStringLiteral("删除帐套失败！\n") + errorText(e));
    }
    return AdminResult::success(QStringLiteral("删除帐套成功！") + (saved.isEmpty() ? QString() : kKeptIn + saved));
}

AdminResult AccountSetAdmin::backup(int id, const QString &file, const QString &where)
{
    if (textWidth(file) > 200)
        return AdminResult::failure(QStringLiteral("备份路径太长，请重新选择！"));
    if (isServerFile(m_env, file))
        return AdminResult::failure(QStringLiteral("备份失败！\n备份文件不能覆盖服务器自己的数据文件：") + file);
    const auto row = find(id);
    if (!row || !db::isSafeDatabaseName(row->dbName))
        return AdminResult::failure(QStringLiteral("备份失败！"));
    const BackupOutcome b = backupDatabase(m_env.accountSettings(row->dbName), file, m_env.now());
    if (!b.ok) {
        if (m_env.log)
            m_env.log->write(kBackupErrorCode, b.detail,
                             QStringLiteral("\t定位：%1\t帐套名称：%2\t文件：%3").arg(where, row->name, file));
        AdminResult r = AdminResult::failure(QStringLiteral("备份失败！\n") + b.error);
        r.logged = m_env.log != nullptr;
        return r;
    }
    return AdminResult::success(QStringLiteral("备份成功！"));
}

void AccountSetAdmin::endOpenLogins(int id)
{
    auto sys = m_env.openSystem();
    sys->exec(QStringLiteral("update xt_log set loginstate=0 where sysinfoid=? and loginstate<>0"), {id});
}

void AccountSetAdmin::stampCurrentSchema(int id, const QString &dbName)
{
    auto acc = m_env.openAccount(dbName);
    const SchemaReport rep = applySchema(*acc, SchemaTarget::AccountSet);
    if (!rep.ok())
        throw db::DbError(db::DbError::Kind::Statement, rep.failedStep + QStringLiteral(": ") + rep.error);
    acc->exec(QStringLiteral("update xt_accountset set versionno=?"), {kSchemaVersion});
    auto sys = m_env.openSystem();
    sys->exec(QStringLiteral("update xt_sysinfo set versionno=? where sysinfoid=?"), {kSchemaVersion, id});
}

std::function<QString(db::Connection &)> AccountSetAdmin::readiedForThisServer(const QString &dbName,
                                                                               const QString &ofNewerServer) const
{
    // The file is brought to this server's schema before it replaces the set, so a step
    // that fails on it leaves the set as it was; a file of a newer server (steps this one
    // does not know) is not put under a server that would misread it. Its key counters
    // are raised above the set's files: an older file would otherwise give its next
    // picture or document the key of a file made since, and overwrite it.
    return [storageRoot = storage::root(m_env.home, m_env.storageRoot), dbName,
            ofNewerServer](db::Connection &copy) -> QString {
        if (const QStringList unknown = stepsOfANewerServer(copy); !unknown.isEmpty())
            return ofNewerServer.arg(unknown.join(QStringLiteral("、")).left(100));
        const SchemaReport rep = applySchema(copy, SchemaTarget::AccountSet);
        if (!rep.ok())
            return rep.failedStep + QStringLiteral(": ") + rep.error;
        copy.exec(QStringLiteral("update xt_accountset set versionno=?"), {kSchemaVersion});
        try {
            storage::keepKeysAboveFiles(storageRoot, dbName, copy);
        } catch (const storage::StorageError &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    };
}

std::function<QString(db::Connection &)> AccountSetAdmin::readiedWithLoginsEnded(int id, const QString &dbName,
                                                                                 const QString &ofNewerServer)
{
    return [this, id, readied = readiedForThisServer(dbName, ofNewerServer)](db::Connection &copy) -> QString {
        if (QString why = readied(copy); !why.isEmpty())
            return why;
        // Only a file that is about to take the set's place ends its logins: one refused
        // leaves the set as it was, its operators' logins too.
        try {
            markStaffLoggedOff(copy);
            endOpenLogins(id);
        } catch (const std::exception &e) {
            return errorText(e);
        }
        return {};
    };
}

AdminResult AccountSetAdmin::restore(int id, const QString &file)
{
    if (textWidth(file) > 200)
        return AdminResult::failure(QStringLiteral("恢复路径太长，请重新选择！"));
    const auto row = find(id);
    if (!row || !db::isSafeDatabaseName(row->dbName))
        return AdminResult::failure(QStringLiteral("恢复失败！"));
    QString inFile;
    try {
        inFile = backupDatabaseName(m_env.server, file);
    } catch (const db::DbError &e) {
        return AdminResult::failure(QStringLiteral("恢复失败！\n") + e.text());
    }
    if (inFile != row->dbName)
        return AdminResult::failure(
            QStringLiteral(
                "您选择文件的数据库名称【%1】与当前要恢复的数据库名称【%2】不一致，请检查选择的文件是否正确！")
                .arg(inFile, row->dbName));
    // The set's present data, which the backup's takes the place of, is kept in a backup
    // first; a set whose data cannot be kept is not restored over.
    QString saved;
    if (auto refused = keepBeforeReplacing(*row, QStringLiteral("restore"), QStringLiteral("数据恢复"),
                                           QStringLiteral("恢复失败！"), kRestoreNotKept, &saved))
        return *refused;
    const BackupOutcome r = restoreDatabase(m_env.server, row->dbName, file,
                                            readiedWithLoginsEnded(id, row->dbName, kBackupOfNewerServer), m_env.now());
    m_env.replaced(row->dbName); // a failed swap may have been made halfway
    if (!r.ok)
        return AdminResult::failure(QStringLiteral("恢复失败！\n") + r.error);
    try {
        // A backup of an older server comes back at the schema of this one.
        stampCurrentSchema(id, row->dbName);
    } catch (const std::exception &e) {
        // The set already holds the backup, brought to this schema and stamped before the
        // swap: the restore succeeded. Only the list's version number may lag, which the
        // next start records.
        if (m_env.log)
            m_env.log->write(
                30001, errorText(e),
                QStringLiteral("\t定位：restore\t帐套名称：%1\t版本号：%2").arg(row->name).arg(row->version));
    }
    return AdminResult::success(QStringLiteral("数据恢复成功！") + (saved.isEmpty() ? QString() : kKeptIn + saved));
}

AdminResult AccountSetAdmin::shrink(int id)
{
    const auto row = find(id);
    if (!row)
        return AdminResult::failure(kShrinkFailed);
    try {
        auto acc = m_env.openAccount(row->dbName);
        if (acc->dialect().isPostgres()) {
            // The set's own tables by name: a vacuum of the whole database would also
            // lock the cluster's shared catalogs, and every login of every database
            // would queue behind it. A table another connection holds fails the shrink
            // after the lock time-out instead of queueing its users.
            QStringList own;
            for (const QString &t : tables(*acc))
                own << acc->dialect().quoteIdent(t);
            acc->exec(QStringLiteral("set lock_timeout = %1").arg(kShrinkLockTimeoutMs));
            if (!own.isEmpty())
                acc->exec(QStringLiteral("vacuum full %1").arg(own.join(QStringLiteral(", "))));
        } else {
            acc->exec(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
            acc->exec(QStringLiteral("vacuum"));
        }
    } catch (const std::exception &e) {
        return AdminResult::failure(kShrinkFailed + QStringLiteral("\n") + errorText(e));
    }
    return AdminResult::success(QStringLiteral("压缩成功！"));
}

AdminResult AccountSetAdmin::attach(int id)
{
    const auto row = find(id);
    if (!row)
        return AdminResult::failure(kAttachFailed);
    if (const QString refused = m_env.replaceRefusal(); !refused.isEmpty())
        return AdminResult::failure(kAttachFailed + refused);
    try {
        if (m_env.databaseExists(row->dbName))
            return AdminResult::failure(QStringLiteral("数据库已存在，无需再附加！"));
        if (m_env.server.backend == db::Backend::PostgreSQL)
            return AdminResult::failure(kAttachFailed +
                                        QStringLiteral("PostgreSQL 的帐套请用“数据恢复”从备份文件恢复。"));
        if (row->dataFile.isEmpty() || !QFile::exists(row->dataFile))
            return AdminResult::failure(row->dataFile + QStringLiteral("文件不存在！"));
        if (!db::isSafeDatabaseName(row->dbName))
            throw db::DbError(db::DbError::Kind::Other, QStringLiteral("invalid database name"));
        const QString live = m_env.dataFile(row->dbName);
        QDir().mkpath(QFileInfo(live).absolutePath());
        // A file left by a server that stopped without closing it keeps its last commits in
        // its write-ahead log beside it: the log comes along into a copy beside the live
        // file, which is read in the file's place, so that the file and its log are left as
        // they were. The log's index (-shm) is rebuilt from the log, never copied.
        const QString taken = live + QStringLiteral(".attach-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        // Whatever becomes of the attach, the copy leaves the data folder.
        const auto dropTaken = qScopeGuard([&taken] {
            for (const char *suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(taken + QLatin1String(suffix));
        });
        const QString wal = row->dataFile + QStringLiteral("-wal");
        if (!QFile::copy(row->dataFile, taken) ||
            (QFile::exists(wal) && !QFile::copy(wal, taken + QStringLiteral("-wal"))))
            throw db::DbError(db::DbError::Kind::Other, QStringLiteral("cannot copy %1").arg(row->dataFile));
        // The copy is taken as a restore takes a backup, and refused for what a restore
        // refuses: no set's database or another set's, cut short, damaged, of a newer
        // server. Only a copy that is whole, sound and readied takes the live file's place.
        QString why;
        try {
            const QString inFile = backupDatabaseName(m_env.server, taken);
            if (inFile != row->dbName)
                why = kFileOfAnotherSet.arg(inFile, row->dbName, row->dataFile);
        } catch (const db::DbError &e) {
            why = e.text();
        }
        if (why.isEmpty())
            why = restoreDatabase(m_env.server, row->dbName, taken,
                                  readiedWithLoginsEnded(id, row->dbName, kFileOfNewerServer), m_env.now())
                      .error;
        m_env.replaced(row->dbName);
        if (!why.isEmpty())
            return AdminResult::failure(kAttachFailed + why.replace(taken, row->dataFile));
        auto sys = m_env.openSystem();
        sys->exec(QStringLiteral("update xt_sysinfo set datafile=?, versionno=? where sysinfoid=?"),
                  {live, kSchemaVersion, id});
    } catch (const std::exception &e) {
        return AdminResult::failure(kAttachFailed + errorText(e));
    }
    return AdminResult::success(QStringLiteral("附加数据库成功！"));
}

AdminResult AccountSetAdmin::copyBasicData(int sourceId, int targetId)
{
    if (sourceId <= 0)
        return AdminResult::failure(QStringLiteral("源帐套不能为空，请重新选择！"));
    if (targetId <= 0)
        return AdminResult::failure(QStringLiteral("目标帐套不能为空，请重新选择！"));
    if (sourceId == targetId)
        return AdminResult::failure(QStringLiteral("源帐套和目标帐套不能相同，请重新选择！"));
    if (const QString refused = m_env.replaceRefusal(); !refused.isEmpty())
        return AdminResult::failure(QStringLiteral("复制帐套基础数据失败！\n") + refused);
    const auto src = find(sourceId);
    const auto dst = find(targetId);
    QString saved; // the backup of the target's data before the copy
    try {
        if (!src || src->disabled || !m_env.databaseExists(src->dbName))
            return AdminResult::failure(QStringLiteral("源数据库不存在！"));
        if (!dst || dst->disabled || !m_env.databaseExists(dst->dbName))
            return AdminResult::failure(QStringLiteral("目标数据库不存在！"));
        auto from = m_env.openAccount(src->dbName);
        // The rows come over column by column into what the target has: a target whose
        // upgrade has not run every step (it failed at the start) would take the copy
        // without the columns of those steps, and keep them empty once they ran. It is
        // brought to this server's schema first; one of a newer server is not written.
        if (const QStringList unknown = stepsOfANewerServer(*m_env.openAccount(dst->dbName)); !unknown.isEmpty())
            return AdminResult::failure(kTargetOfNewerServer.arg(unknown.join(QStringLiteral("、")).left(100)));
        // The target's own data, bills and all, goes with the copy: it is kept in a backup
        // first, and a target whose data cannot be kept is not touched.
        BackupOutcome unsaved;
        saved = backupBeforeReplacing(m_env.accountSettings(dst->dbName), m_env.home, dst->dbName,
                                      QStringLiteral("copy"), m_env.now(), &unsaved);
        if (saved.isEmpty()) {
            if (m_env.log)
                m_env.log->write(
                    20001, QStringLiteral("no backup of %1 before the copy: %2").arg(dst->dbName, unsaved.detail));
            return AdminResult::failure(kTargetNotKept + unsaved.error);
        }
        stampCurrentSchema(targetId, dst->dbName);
        auto to = m_env.openAccount(dst->dbName);
        const bool pg = to->dialect().isPostgres();
        const QStringList targetTables = tables(*to);
        db::Transaction tx(*to);
        if (pg) {
            // Rows arrive in catalogue order, not in the order of their references.
            if (to->scalar(QStringLiteral("select rolsuper from pg_roles where rolname=current_user")).toBool())
                to->exec(QStringLiteral("set local session_replication_role = replica"));
            else
                to->exec(QStringLiteral("set constraints all deferred"));
        } else {
            to->exec(QStringLiteral("pragma defer_foreign_keys=on"));
        }
        const auto q = [&](const QString &t) { return to->dialect().quoteIdent(t); };
        for (const QString &t : targetTables)
            if (!isBookkeeping(t))
                to->exec(QStringLiteral("delete from %1").arg(q(t)));
        for (const QString &t : tables(*from)) {
            if (!isBasicData(t) || !targetTables.contains(t, Qt::CaseInsensitive))
                continue;
            const QStringList targetCols = to->columns(t);
            QStringList cols;
            for (const QString &c : from->columns(t))
                if (targetCols.contains(c, Qt::CaseInsensitive))
                    cols << c;
            if (cols.isEmpty())
                continue;
            QStringList quoted, marks;
            for (const QString &c : cols) {
                quoted << q(c);
                marks << QStringLiteral("?");
            }
            const RowPacket rows =
                from->query(QStringLiteral("select %1 from %2").arg(quoted.join(QLatin1Char(',')), q(t)));
            const QString insert = QStringLiteral("insert into %1 (%2) values (%3)")
                                       .arg(q(t), quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
            for (const auto &r : rows.rows)
                to->exec(insert, QVariantList(r.begin(), r.end()));
            // Balances start again at zero in the target.
            static const QHash<QString, QStringList> balances = {
                {QStringLiteral("aa_company"),
                 {QStringLiteral("ar"), QStringLiteral("ap"), QStringLiteral("startar"), QStringLiteral("startap"),
                  QStringLiteral("startstate"), QStringLiteral("balance")}},
                {QStringLiteral("aa_goods"),
                 {QStringLiteral("goodstock"), QStringLiteral("wastestock"), QStringLiteral("costprice")}},
                {QStringLiteral("aa_partstore"),
                 {QStringLiteral("stock"), QStringLiteral("costprice"), QStringLiteral("startstock"),
                  QStringLiteral("startcost"), QStringLiteral("startstate")}},
                {QStringLiteral("aa_chargeaccount"), {QStringLiteral("amount")}}};
            QStringList sets;
            for (const QString &c : balances.value(t.toLower()))
                if (targetCols.contains(c, Qt::CaseInsensitive))
                    sets << q(c) + QStringLiteral("=0");
            if (!sets.isEmpty())
                to->exec(QStringLiteral("update %1 set %2").arg(q(t), sets.join(QLatin1Char(','))));
            // A machine no longer names the bill it was recorded from, which was not
            // copied: a new bill of the target under that key would take the source's
            // machines for its own (as after the clearing).
            if (t.compare(QLatin1String("aa_devicedetail"), Qt::CaseInsensitive) == 0 &&
                targetCols.contains(QStringLiteral("referbillid"), Qt::CaseInsensitive) &&
                targetCols.contains(QStringLiteral("referbilltype"), Qt::CaseInsensitive))
                to->exec(QStringLiteral("update aa_devicedetail set referbilltype = 0, referbillid = null "
                                        "where referbillid is not null or referbilltype <> 0"));
        }
        openPointsHistory(*to, targetTables, m_env.now());
        if (pg) {
            // Keys given by the database continue after the copied ones, and never below
            // a table's key floor (the keys of its system rows, tables::Rule::keyFloor):
            // a new grid layout of the target under 100 would be taken for a system one.
            const RowPacket ids =
                to->query(QStringLiteral("select table_name, column_name from information_schema.columns "
                                         "where table_schema=current_schema() and is_identity='YES'"));
            for (const auto &r : ids.rows) {
                const QString t = r[0].toString(), c = r[1].toString();
                const tables::Rule *rule = tables::Registry::instance().find(t);
                to->query(
                    QStringLiteral("select setval(pg_get_serial_sequence(?, ?), greatest(coalesce(max(%1), 0), ?) "
                                   "+ 1, false) from %2")
                        .arg(q(c), q(t)),
                    {q(t), c, rule ? rule->keyFloor : 0});
            }
        }
        // The target's pictures and documents were cleared, their files kept (its
        // backups name them): its keys stay above them, so that a new row's file does
        // not overwrite one.
        storage::keepKeysAboveFiles(storage::root(m_env.home, m_env.storageRoot), dst->dbName, *to);
        // Only a copy that is about to take the target's place ends its logins: one that
        // failed leaves the target as it was, its operators' logins too.
        markStaffLoggedOff(*to);
        endOpenLogins(targetId);
        tx.commit();
        // The target's staff and rights groups are the source's now: an operator in the
        // target is read again at his next call, under the rows his id names there.
        tables::rightsChanged();
    } catch (const std::exception &e) {
        if (m_env.log)
            m_env.log->write(20001, errorText(e));
        return AdminResult::failure(QStringLiteral("复制帐套基础数据失败！"));
    }
    return AdminResult::success(QStringLiteral("复制帐套基础数据成功！\n目标帐套原有的数据已备份到：") + saved);
}

AdminResult AccountSetAdmin::changeLogin(int id, const QString &login, const QString &loginRepeat, const QString &password,
                                         const QString &passwordRepeat)
{
    // Blanks are no login: trimmed away, they leave the database client to log in as
    // whoever runs the server.
    if (login.trimmed().isEmpty())
        return AdminResult::failure(QStringLiteral("新数据库登陆帐号不能为空，请重新输入！"));
    if (textWidth(login) > 50)
        return AdminResult::failure(QStringLiteral("新数据库登陆帐号太长，请重新输入！"));
    if (login != loginRepeat)
        return AdminResult::failure(QStringLiteral("两次数据库登陆帐号不一致，请重新输入！"));
    if (textWidth(password) > 50)
        return AdminResult::failure(QStringLiteral("新数据库登陆密码太长，请重新输入！"));
    if (password != passwordRepeat)
        return AdminResult::failure(QStringLiteral("两次数据库登陆密码不一致，请重新输入！"));
    if (m_env.server.backend != db::Backend::PostgreSQL)
        return AdminResult::failure(QStringLiteral("嵌入式数据库的帐套没有数据库登陆帐号。"));
    const auto row = find(id);
    if (!row || !db::isSafeDatabaseName(row->dbName))
        return AdminResult::failure(QStringLiteral("更新失败！"));
    db::ConnectionSettings s = db::forDatabase(m_env.server, row->dbName);
    s.user = login.trimmed();
    s.password = password.trimmed();
    try {
        auto test = db::Connection::open(s, db::uniqueConnectionName(QStringLiteral("admlogin")));
    } catch (const db::DbError &) {
        return AdminResult::failure(QStringLiteral("数据库登陆帐号或密码错误，请重新输入！"));
    }
    try {
        LocalConfig local(m_env.home);
        local.saveAccountLogin(row->dbName, {s.user, s.password});
        auto sys = m_env.openSystem();
        sys->exec(QStringLiteral("update xt_sysinfo set srvuser=?, srvpwd='' where sysinfoid=?"), {s.user, id});
    } catch (const std::exception &) {
        return AdminResult::failure(QStringLiteral("更新失败！"));
    }
    return AdminResult::success({});
}

AdminResult AccountSetAdmin::synchroniseLogins()
{
    try {
        const bool pg = m_env.server.backend == db::Backend::PostgreSQL;
        if (!m_env.home.isEmpty()) {
            LocalConfig local(m_env.home);
            local.clearAccountLogins();
        }
        auto sys = m_env.openSystem();
        sys->exec(QStringLiteral("update xt_sysinfo set srvname=?, srvuser=?, srvpwd=''"),
                  {pg ? m_env.server.host + QLatin1Char(':') + QString::number(m_env.server.port) : QStringLiteral("sqlite"),
                   pg ? m_env.server.user : QString()});
    } catch (const std::exception &e) {
        return AdminResult::failure(QStringLiteral("同步失败！\n") + errorText(e));
    }
    return AdminResult::success(QStringLiteral("同步成功！"));
}

} // namespace vendrel::server::admin
