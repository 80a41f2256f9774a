// Office tables of an account set: internal notices between operators, the outgoing
// and incoming SMS queue, the columns of shared documents, the saved statements of
// the user-defined statistics, and the record of telephone calls.
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

using vendrel::db::Connection;

// One row per receiver copy (flag 1) and one per sender copy (flag 0) of a notice.
VENDREL_SCHEMA_STEP(acc_0500_office_notices, AccountSet, "0500-office-notices")
{
    const auto &d = db.dialect();
    db.exec(QStringLiteral("create table oa_notice (noticeid %1, flag integer not null default 0, senderid integer, "
                           "recerid integer, title varchar(50), content varchar(500), senddate %2, recdate %2, "
                           "state integer not null default 0)")
                .arg(d.idColumn(), d.dateTime()));
    db.exec(QStringLiteral("create index oa_notice_recer on oa_notice (recerid, flag, state)"));
    db.exec(QStringLiteral("create index oa_notice_sender on oa_notice (senderid, flag)"));
}

// The SMS queue: billstate 0 waiting, 1 sent, 2 failed (tried again), 3 received,
// 4 given up; sendtimes counts the failed attempts; billtype the channel.
VENDREL_SCHEMA_STEP(acc_0501_office_sms, AccountSet, "0501-office-sms")
{
    const auto &d = db.dialect();
    db.exec(QStringLiteral("create table oa_sms (smsid %1, mobile varchar(20), content varchar(500), "
                           "billstate integer not null default 0, sendtimes integer not null default 0, "
                           "billtype integer not null default 0, opid integer, createdate %2, senddate %2, recdate %2)")
                .arg(d.idColumn(), d.dateTime()));
    db.exec(QStringLiteral("create index oa_sms_state on oa_sms (billstate, createdate)"));
}

// What the shared-document form writes besides the file name.
VENDREL_SCHEMA_STEP(acc_0502_office_sharedoc, AccountSet, "0502-office-sharedoc-columns")
{
    const auto &d = db.dialect();
    db.exec(QStringLiteral("alter table oa_sharedoc add column opdate %1").arg(d.dateTime()));
    for (const char *c : {"filetype varchar(50)", "filesize varchar(50)", "sharename varchar(50)",
                          "shareuser varchar(500)"})
        db.exec(QStringLiteral("alter table oa_sharedoc add column ") + QString::fromLatin1(c));
}

// Saved statements of the user-defined statistics.
VENDREL_SCHEMA_STEP(acc_0503_office_myquery, AccountSet, "0503-office-myquery")
{
    const auto &d = db.dialect();
    db.exec(QStringLiteral("create table oa_myquery (myqueryid %1, name varchar(50) not null, namecode varchar(50), "
                           "mysql varchar(2000))")
                .arg(d.idColumn()));
    db.exec(QStringLiteral("create index oa_myquery_name on oa_myquery (name)"));
}

// The SMS list names the customer or staff member behind each mobile number.
VENDREL_SCHEMA_STEP(acc_0504_office_mobile_index, AccountSet, "0504-office-mobile-index")
{
    db.exec(QStringLiteral("create index aa_company_mobile on aa_company (mobile)"));
    db.exec(QStringLiteral("create index aa_staff_mobile on aa_staff (mobile)"));
}

// Telephone calls the caller-ID device reports: the main window inserts the call
// (time, number, 1-based line, billtype 0 incoming or 1 outgoing, recording path,
// operator); the incoming-call desk completes it (customer, contact, call type) and
// sets billstate from 0 open to 1 finished.
VENDREL_SCHEMA_STEP(acc_0505_office_teldetail, AccountSet, "0505-office-teldetail")
{
    vendrel::server::execTypedSql(db, {
        "create table oa_teldetail (teldetailid {id}, billdate {dt}, telno varchar(50), tellineno integer, "
        "billtype integer not null default 0, recordfile varchar(300), opid integer, "
        "billstate integer not null default 0, customerid integer, linkman varchar(50), teltypeid integer)",
        "create index oa_teldetail_billdate on oa_teldetail (billdate)",
        "create index oa_teldetail_telno on oa_teldetail (telno)",
    });
}

// Internal notices are deleted by their owners (the copies addressed to them and the
// sender copies of what they sent); SMS rows are resent (2401404) and deleted
// (2401405); saved statements of the user statistics are an administrator's.
namespace {

using vendrel::server::tables::kAdministrators;
using vendrel::server::tables::kAnyOperator;
using vendrel::server::tables::Registrar;

const Registrar officeRules({
    {.table = "oa_notice", .remove = {"2402202"},
     .ownRows = "(flag = 1 and recerid = {op}) or (flag = 0 and senderid = {op})"},
    {.table = "oa_sms", .change = {"2401404"}, .remove = {"2401405"}, .writable = {"billstate", "sendtimes"}},
    {.table = "oa_myquery", .add = {kAdministrators}, .change = {kAdministrators}, .remove = {kAdministrators},
     .unique = {{"name"}}},
    // Any operator records a call and completes it at the desk; nobody deletes one.
    {.table = "oa_teldetail", .add = {kAnyOperator}, .change = {kAnyOperator},
     .writable = {"billdate", "telno", "tellineno", "billtype", "recordfile", "opid", "billstate", "customerid",
                  "linkman", "teltypeid"},
     .stamps = {"opid"}},
});

} // namespace

// What the SMS agent keeps on each queued row: when it was queued (the order of sending; rows from
// before take their creation time), when the agent claimed it, the last result as the agent or the
// network said it, and the received message's key and the parts' references. State 5 is "being sent".
VENDREL_SCHEMA_STEP(acc_1090_office_sms_agent, AccountSet, "1090-office-sms-agent")
{
    const auto &d = db.dialect();
    db.exec(QStringLiteral("alter table oa_sms add column queuedate %1").arg(d.dateTime()));
    db.exec(QStringLiteral("alter table oa_sms add column claimdate %1").arg(d.dateTime()));
    db.exec(QStringLiteral("alter table oa_sms add column sendresult %1").arg(d.text(200)));
    db.exec(QStringLiteral("alter table oa_sms add column msgkey %1").arg(d.text(200)));
    db.exec(QStringLiteral("alter table oa_sms add column msgref %1").arg(d.text(200)));
    db.exec(QStringLiteral("update oa_sms set queuedate = createdate"));
    db.exec(QStringLiteral("create index oa_sms_msgkey on oa_sms (msgkey)"));
    db.exec(QStringLiteral("create index oa_sms_queue on oa_sms (billstate, queuedate)"));
}
