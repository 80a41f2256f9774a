// Staff and rights of an account set: the staff table (operators log in with its
// rows), the rights groups with their right codes and the memberships; the first
// administrator; the operation log that the log procedures write. In the system
// database, the login log learns which operator, account set and peer a login
// record belongs to.
#include "server/core/admission.h"
#include "server/core/passwords.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

using vendrel::db::Connection;

VENDREL_SCHEMA_STEP(acc_0100_staff_rights, AccountSet, "0100-staff-rights")
{
    const auto &d = db.dialect();
    // Flags are 0/1 (a client may send -1 for "ticked": any non-zero value is set).
    db.exec(QStringLiteral(
                "create table aa_staff (staffid %1, tablecode varchar(50), name varchar(50), namecode varchar(50), "
                "birthday %2, sex integer, place varchar(50), education varchar(50), professional varchar(50), "
                "school varchar(100), job varchar(50), departmentid integer, dispatchgradeid integer, entrydate %2, "
                "salaryaccount varchar(50), absepay %3, subsidy %3, lowdisc1 %4, lowdisc2 %4, idcard varchar(50), "
                "phone varchar(50), mobile varchar(50), zip varchar(10), adr varchar(100), e_mail varchar(100), "
                "leavedate %2, remark varchar(100), technician integer not null default 0, "
                "salesman integer not null default 0, qc integer not null default 0, visit integer not null default 0, "
                "sign integer not null default 0, checkingin integer not null default 1, "
                "useflag integer not null default 0, loginflag integer not null default 0, rpformula varchar(500), "
                "isformula varchar(500), ssformula varchar(500), epformula varchar(500), loginpwd varchar(128), "
                "checkinginpwd varchar(128), loginstate integer not null default 0, workproid integer, "
                "workcityid integer)")
                .arg(d.idColumn(), d.dateTime(), d.decimal(18, 2), d.decimal(18, 4)));
    db.exec(QStringLiteral("create index aa_staff_tablecode on aa_staff (tablecode)"));
    db.exec(QStringLiteral("create table xt_authority (authorityid %1, name varchar(50) not null, "
                           "sysflag integer not null default 0, remark varchar(100))")
                .arg(d.idColumn()));
    db.exec(QStringLiteral("create table xt_authoritydetail (authoritydetailid %1, authorityid integer not null, "
                           "tablecode varchar(10) not null)")
                .arg(d.idColumn()));
    db.exec(QStringLiteral("create index xt_authoritydetail_group on xt_authoritydetail (authorityid, tablecode)"));
    db.exec(QStringLiteral("create table aa_staffauthority (staffauthorityid %1, staffid integer not null, "
                           "authorityid integer not null)")
                .arg(d.idColumn()));
    db.exec(QStringLiteral("create index aa_staffauthority_staff on aa_staffauthority (staffid)"));
    db.exec(QStringLiteral("create index aa_staffauthority_group on aa_staffauthority (authorityid)"));
}

// The administrators' group and its first member, without a password: an
// administrator without a password may log in only from the server machine itself
// until a password is set (the creation of an account set sets one).
VENDREL_SCHEMA_STEP(acc_0101_staff_admin, AccountSet, "0101-staff-admin")
{
    const qint64 group = db.insert(QStringLiteral("insert into xt_authority (name, sysflag) values (?, 1)"),
                                   {QStringLiteral("系统管理员")}, QStringLiteral("authorityid"));
    const qint64 staff = db.insert(QStringLiteral("insert into aa_staff (tablecode, name, namecode, loginflag, useflag) "
                                                  "values (?, ?, ?, 1, 0)"),
                                   {QStringLiteral("0001"), QStringLiteral("系统管理员"), QStringLiteral("XTGLY")},
                                   QStringLiteral("staffid"));
    db.exec(QStringLiteral("insert into aa_staffauthority (staffid, authorityid) values (?, ?)"), {staff, group});
}

// The first-administrator bootstrap, recorded once: open only for a set that has no
// administrator when this step runs (the steps above give every new set one), closed
// by the first login that finds an administrator. Only the server writes it.
VENDREL_SCHEMA_STEP(acc_0104_admin_bootstrap, AccountSet, "0104-staff-admin-bootstrap")
{
    db.exec(vendrel::server::typedSql(db, QStringLiteral("create table xt_adminbootstrap (state integer not null, "
                                                         "recordedat {dt})")));
    const qint64 admins = db.scalar(QStringLiteral("select count(*) from aa_staffauthority a join xt_authority b "
                                                   "on b.authorityid=a.authorityid where b.sysflag=1"))
                              .toLongLong();
    db.exec(QStringLiteral("insert into xt_adminbootstrap (state, recordedat) values (?, %1)").arg(db.dialect().now()),
            {admins > 0 ? 0 : 1});
}

// The rights-group editor writes a group's pinyin initials beside its name.
VENDREL_SCHEMA_STEP(acc_0103_authority_namecode, AccountSet, "0103-staff-authority-namecode")
{
    db.exec(QStringLiteral("alter table xt_authority add column namecode varchar(50)"));
}

// The operation log of the account set (what xt_insertlog and xt_updatelog write).
VENDREL_SCHEMA_STEP(acc_0102_oplog, AccountSet, "0102-oplog")
{
    const auto &d = db.dialect();
    db.exec(QStringLiteral("create table if not exists xt_oplog (oplogid %1, billid integer, logflag integer, "
                           "billcode varchar(50), opid integer, opdate %2, opcontent varchar(200))")
                .arg(d.idColumn(), d.dateTime()));
    db.exec(QStringLiteral("create index if not exists xt_oplog_bill on xt_oplog (billid, logflag)"));
}

// Codes and memberships of rights groups that were deleted before a group's delete
// took them along: they granted nothing since, and they go.
VENDREL_SCHEMA_STEP(acc_0109_staff_deleted_groups, AccountSet, "0109-staff-deleted-group-rows")
{
    vendrel::server::dropDeletedGroupRows(db);
}

// The login and attendance passwords an older version kept in clear become their hashes,
// so that none stays readable in the set's database until its member next uses it. A
// hash passes the same typed text as the clear value did; null (no password), the empty
// password and hashes stay as they are.
VENDREL_SCHEMA_STEP(acc_1504_staff_password_hashes, AccountSet, "1504-staff-password-hashes")
{
    for (const QString &column : {QStringLiteral("loginpwd"), QStringLiteral("checkinginpwd")}) {
        const vendrel::RowPacket rows =
            db.query(QStringLiteral("select staffid, %1 from aa_staff where %1 is not null and %1 <> ''").arg(column));
        for (const auto &row : rows.rows)
            if (const QString stored = row[1].toString(); !vendrel::server::passwords::isHash(stored))
                db.exec(QStringLiteral("update aa_staff set %1=? where staffid=?").arg(column),
                        {vendrel::server::passwords::hash(stored), row[0]});
    }
}

// The work province and city of a staff member are ids of the client's division list,
// which an imported list gives as twelve-digit codes: beyond the 32 bits of integer.
VENDREL_SCHEMA_STEP(acc_1514_staff_work_region_codes, AccountSet, "1514-staff-work-region-codes")
{
    for (const char *column : {"workproid", "workcityid"})
        vendrel::server::widenIntegerColumn(db, QStringLiteral("aa_staff"), QString::fromLatin1(column));
}

// Login records: the operator and account set they belong to, the socket's peer
// address beside the address the client reports, and the digest of the secret that
// lets the client resume the login on a new connection.
VENDREL_SCHEMA_STEP(sys_0100_login_log, System, "0100-login-log")
{
    db.exec(QStringLiteral("alter table xt_log add column staffid integer"));
    db.exec(QStringLiteral("alter table xt_log add column sysinfoid integer"));
    db.exec(QStringLiteral("alter table xt_log add column peeraddress varchar(64)"));
    db.exec(QStringLiteral("alter table xt_log add column resumekey varchar(64)"));
}

// Rights groups and memberships through the generic methods: administrators only.
// The administrators' group and group 1 are never changed or deleted, and no write
// leaves the account set without an administrator who may log in; a deleted group
// takes its codes and memberships along. A group's name is one whatever blanks follow
// it. The staff rows themselves: staff_tables.cpp.
namespace {

using vendrel::server::tables::kAdministrators;
using vendrel::server::tables::Op;
using vendrel::server::tables::Registrar;

void groupFollow(Connection &db, Op op, const QVariantList &)
{
    if (op == Op::Delete)
        vendrel::server::dropDeletedGroupRows(db);
}

QString administratorRemains(Connection &db)
{
    return vendrel::server::activeAdministrators(db) > 0 ? QString() : vendrel::server::kLastAdministratorText;
}

// After an insert or a new name of a rights group: the name within the 50 bytes that
// its editor takes.
QString groupAfter(const vendrel::server::tables::RowWrite &w)
{
    static const vendrel::server::tables::TextLimit limits[] = {{"name", 50, "权限名称内容太长，请重新输入！"}};
    return vendrel::server::tables::overTextLimit(w, limits);
}

const Registrar staffRules({
    {.table = "aa_staffauthority",
     .add = {kAdministrators},
     .change = {kAdministrators},
     .remove = {kAdministrators},
     .liftTableDeny = true,
     .invariant = administratorRemains},
    {.table = "xt_authority",
     .add = {kAdministrators},
     .change = {kAdministrators},
     .remove = {kAdministrators},
     .systemRows = "sysflag = 1 or authorityid = 1",
     .serverColumns = {"sysflag"},
     .unique = {{"name"}},
     .names = {"name"},
     .liftTableDeny = true,
     .invariant = administratorRemains,
     .follow = groupFollow,
     .checkAfter = groupAfter,
     .required = {{.column = "name", .caption = "权限名称"}}},
});

} // namespace
