#include "upgrade.h"

#include "platform/db/transaction.h"
#include "schema.h"

namespace vendrel::server {

bool UpgradeReport::ok() const
{
    for (const auto &s : sets)
        if (s.failed)
            return false;
    return true;
}

namespace {
const QString kUpgradeFailed = QStringLiteral("帐套“%1”升级未完成（%2 出错），暂不能登录，下次启动服务器时继续升级；"
                                              "错误信息请查看服务器的错误日志！");
const QString kUpgradeNotRun = QStringLiteral("帐套“%1”未能升级，暂不能登录；错误信息请查看服务器的错误日志！");

QString errorText(const std::exception &e)
{
    const auto *dbe = dynamic_cast<const db::DbError *>(&e);
    return dbe ? dbe->text() : QString::fromUtf8(e.what());
}

// Gives the file or the database's free pages back after an upgrade.
void shrink(db::Connection &db)
{
    if (db.dialect().isPostgres()) {
        db.exec(QStringLiteral("vacuum"));
    } else {
        db.exec(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
        db.exec(QStringLiteral("vacuum"));
    }
}
} // namespace

UpgradeReport upgradeAccountSets(const UpgradeEnv &env)
{
    UpgradeReport report;
    db::Connection &sys = *env.system;
    const RowPacket sets = sys.query(QStringLiteral("select sysinfoid, databasename, accountname, versionno from xt_sysinfo "
                                                    "where useflag=0 order by sysinfoid"));
    for (const auto &row : sets.rows) {
        SetUpgrade su;
        su.sysinfoId = row[0].toInt();
        su.dbName = row[1].toString();
        su.accountName = row[2].toString();
        const int sysVersion = row[3].toInt();

        std::unique_ptr<db::Connection> acc;
        const SchemaRegistry &reg = env.registry ? *env.registry : SchemaRegistry::instance();
        QStringList done;
        try {
            if (!db::isSafeDatabaseName(su.dbName))
                throw db::DbError(db::DbError::Kind::Other, QStringLiteral("invalid database name"));
            // Opening a missing or empty SQLite file would make an empty database, which
            // the steps and the stamp would then turn into an empty set of that name.
            const db::ConnectionSettings settings = env.settingsFor(su.dbName);
            if (const QString problem = db::existingFileProblem(settings); !problem.isEmpty())
                throw db::DbError(db::DbError::Kind::Connection, problem);
            acc = db::Connection::open(settings, db::uniqueConnectionName(QStringLiteral("upg")));
            // Every set holds its version row from its first step on: a database without
            // it (emptied, made anew by hand, another program's) is no account set, and
            // the steps are not put into it.
            if (!acc->tableExists(QStringLiteral("xt_accountset")))
                throw db::DbError(
                    db::DbError::Kind::Other,
                    QStringLiteral("database %1 holds no account set (no table xt_accountset)").arg(su.dbName));
            const RowPacket v = acc->query(QStringLiteral("select versionno from xt_accountset"), {}, 1);
            if (v.rows.isEmpty()) {
                su.skipped = true;
                report.sets << su;
                continue;
            }
            su.fromVersion = v.rows[0][0].toInt();
            // A damaged page may first be met here.
            done = appliedSteps(*acc);
            // A set a newer server has upgraded keeps its numbers: put back to this
            // server's, they would let this server serve a schema it would misread.
            // Another build's step of a family is no step of a newer server: this
            // build's step of the family runs in its place.
            QStringList unknown;
            for (const QString &id : done)
                if (!reg.knows(id) && !SchemaRegistry::instance().knows(id))
                    unknown << id;
            if (!unknown.isEmpty() || su.fromVersion > env.targetVersion)
                throw db::DbError(
                    db::DbError::Kind::Other,
                    QStringLiteral("database %1 is of a newer server (version %2, steps this server does not "
                                   "know: %3)")
                        .arg(su.dbName)
                        .arg(su.fromVersion)
                        .arg(unknown.join(QStringLiteral(", ")).left(200)));
            // Steps and a stamp go only into a file whose pages hold together: a damaged
            // page of a table none of them reads would be met only by the vacuum after
            // them, with the set stamped as upgraded. The check reads the whole file, as
            // that vacuum does.
            bool pending = su.fromVersion < env.targetVersion || sysVersion != env.targetVersion;
            for (const SchemaStep *s : reg.steps(SchemaTarget::AccountSet))
                pending = pending || !done.contains(s->id);
            if (pending && acc->dialect().backend() == db::Backend::SQLite) {
                const QString check = acc->scalar(QStringLiteral("pragma quick_check")).toString();
                if (check != QLatin1String("ok"))
                    throw db::DbError(db::DbError::Kind::Other,
                                      QStringLiteral("database %1 is damaged: %2").arg(su.dbName, check), true);
            }
        } catch (const std::exception &e) {
            // Unreachable now; tried again at the next start.
            su.skipped = true;
            su.error = errorText(e);
            if (env.log)
                env.log->write(30001, su.error,
                               QStringLiteral("\t定位：\t帐套名称：%1\t版本号：%2").arg(su.accountName).arg(su.fromVersion));
            report.sets << su;
            continue;
        }

        // First pass: the schema steps not yet recorded on this database, each in a
        // transaction of its own.
        for (const SchemaStep *s : reg.steps(SchemaTarget::AccountSet)) {
            if (done.contains(s->id))
                continue;
            if (env.progress)
                env.progress(s->id);
            try {
                db::Transaction tx(*acc);
                s->apply(*acc);
                recordStep(*acc, *s, reg);
                tx.commit();
                noteSchemaChange();
                su.applied << s->id;
            } catch (const std::exception &e) {
                su.failed = true;
                su.error = errorText(e);
                su.failedAt = s->id;
                if (env.log)
                    env.log->write(30001, su.error,
                                   QStringLiteral("\t定位：%1\t帐套名称：%2\t版本号：%3").arg(s->id, su.accountName).arg(su.fromVersion));
                break;
            }
        }
        if (su.failed) {
            report.sets << su;
            continue;
        }

        // Second pass: both version numbers in one go.
        const bool needStamp = su.fromVersion < env.targetVersion || sysVersion != env.targetVersion;
        if (needStamp) {
            try {
                db::Transaction accTx(*acc);
                db::Transaction sysTx(sys);
                acc->exec(QStringLiteral("update xt_accountset set versionno=?"), {env.targetVersion});
                if (acc->columns(QStringLiteral("xt_accountset")).contains(QStringLiteral("databasename"), Qt::CaseInsensitive))
                    acc->exec(QStringLiteral("update xt_accountset set databasename=? where databasename is null or databasename=''"),
                              {su.dbName});
                sys.exec(QStringLiteral("update xt_sysinfo set versionno=? where sysinfoid=?"), {env.targetVersion, su.sysinfoId});
                accTx.commit();
                sysTx.commit();
                su.stamped = true;
            } catch (const std::exception &e) {
                su.failed = true;
                su.error = errorText(e);
                su.failedAt = QStringLiteral("versionno");
                if (env.log)
                    env.log->write(30002, su.error,
                                   QStringLiteral("\t定位：versionno\t帐套名称：%1\t数据库版本：%2").arg(su.accountName).arg(sysVersion));
            }
        }
        if (needStamp || !su.applied.isEmpty()) {
            try {
                shrink(*acc);
            } catch (const std::exception &e) {
                if (env.log)
                    env.log->write(30002, errorText(e), QStringLiteral("\t定位：vacuum\t帐套名称：%1\t数据库版本：%2")
                                                            .arg(su.accountName).arg(su.stamped ? env.targetVersion : sysVersion));
            }
        }
        report.sets << su;
    }
    return report;
}

QStringList upgradeProblems(const UpgradeReport &report)
{
    QStringList out;
    for (const SetUpgrade &s : report.sets)
        if (s.failed)
            out << kUpgradeFailed.arg(s.accountName, s.failedAt);
        else if (s.skipped && !s.error.isEmpty())
            out << kUpgradeNotRun.arg(s.accountName);
    return out;
}

bool resetLoginStates(db::Connection &system, ErrorLog &log)
{
    try {
        db::Transaction tx(system);
        system.exec(QStringLiteral("update xt_log set loginstate=0 where logouttime is null"));
        tx.commit();
        return true;
    } catch (const std::exception &e) {
        log.write(20003, errorText(e));
        return false;
    }
}

} // namespace vendrel::server
