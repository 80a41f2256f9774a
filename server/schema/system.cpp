// The system database: the account sets (xt_sysinfo), the login log (xt_log) and the
// company record (xt_userinfo).
#include "server/core/schema.h"

using vendrel::db::Connection;

// Creates the system tables and their indexes in one schema step, then seeds the company record
// with a first row. Key and date-time column types are taken from the connection's dialect, so the
// statements spell out neither.
VENDREL_SCHEMA_STEP(sys_0001_core, System, "0001-system-core")
{
    const auto &d = db.dialect();
    // QString::arg replaces every occurrence of a marker, so the one dateTime() value fills both
    // createdate and bakdate.
    db.exec(QStringLiteral("create table xt_sysinfo (sysinfoid %1, accountname varchar(50) not null, "
                           "databasename varchar(100) not null, createdate %2, versionno integer not null default 0, "
                           "useflag integer not null default 0, bakdate %2, bakpath varchar(260), datafile varchar(260), "
                           "logfile varchar(260), srvname varchar(100), srvuser varchar(50), srvpwd varchar(100))")
                .arg(d.idColumn(), d.dateTime()));
    // A second account set with the same accountname is refused by the database itself.
    db.exec(QStringLiteral("create unique index xt_sysinfo_name on xt_sysinfo (accountname)"));
    db.exec(QStringLiteral("create table xt_log (logid %1, username varchar(50), machinename varchar(50), "
                           "machineip varchar(20), connectport integer, accounname varchar(50), logintime %2, "
                           "logouttime %2, guid varchar(50), loginstate integer not null default 1)")
                .arg(d.idColumn(), d.dateTime()));
    // Not unique: rows repeating a guid are accepted.
    db.exec(QStringLiteral("create index xt_log_guid on xt_log (guid)"));
    db.exec(QStringLiteral("create table xt_userinfo (userinfoid %1, username varchar(100), linkman varchar(50), "
                           "phone varchar(50), fax varchar(50), zip varchar(20), adr varchar(200), bank varchar(100), "
                           "bankno varchar(50), taxno varchar(50))")
                .arg(d.idColumn()));
    // Must follow the create above; columns not named here, apart from the key, start null.
    db.exec(QStringLiteral("insert into xt_userinfo (username) values ('')"));
}
