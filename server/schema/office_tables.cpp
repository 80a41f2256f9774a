// Office tables of an account set: internal notices between operators, the outgoing
// and incoming SMS queue, the columns of shared documents, the saved statements of
// the user-defined statistics, and the record of telephone calls.
#include "common/serialtext.h"
#include "server/core/insertstamps.h"
#include "server/core/procedures.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"
#include "server/methods/office_userquery.h"

#include <QHash>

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

// Operators' notes: private (flag 0) or shared with everyone (flag 1), each in its
// author's display style (colours as stored colour values, 0 the default).
VENDREL_SCHEMA_STEP(acc_1070_office_note, AccountSet, "1070-office-note")
{
    vendrel::server::execTypedSql(db, {
        "create table oa_note (noteid {id}, opid integer, opdate {dt}, title varchar(50), content varchar(4000), "
        "flag integer not null default 0, background integer not null default 0, font varchar(50), "
        "fontsize integer not null default 0, color integer not null default 0, bold integer not null default 0, "
        "italic integer not null default 0, underline integer not null default 0, "
        "strickout integer not null default 0)",
        "create index oa_note_op on oa_note (opid, flag)",
    });
}

// Knowledge-base entries: private (typeflag 0) or shared (1), in a category of the
// knowledge-base tree or none.
VENDREL_SCHEMA_STEP(acc_1071_office_study, AccountSet, "1071-office-study")
{
    vendrel::server::execTypedSql(db, {
        "create table oa_study (studyid {id}, studytypeid integer, title varchar(100), content varchar(4000), "
        "typeflag integer not null default 0, opid integer, optime {dt})",
        "create index oa_study_op on oa_study (opid, typeflag)",
        "create index oa_study_type on oa_study (studytypeid)",
    });
}

// The company's vehicles; useflag 1 is a stopped vehicle.
VENDREL_SCHEMA_STEP(acc_1072_office_vehicle, AccountSet, "1072-office-vehicle")
{
    vendrel::server::execTypedSql(db, {
        "create table oa_vehicle (vehicleid {id}, carno varchar(50), vehicletype varchar(50), appearance varchar(50), "
        "color varchar(20), frameno varchar(50), transportationno varchar(50), engineno varchar(50), "
        "shoppingdate {dt}, qualifiedno varchar(50), repairdate {dt}, maintenancedate {dt}, "
        "maintenancemileage {money} not null default 0, nextmaintenancedate {dt}, quarterdetection {dt}, "
        "annualinspection {dt}, remark varchar(500), useflag integer not null default 0, linkman varchar(50), "
        "phone varchar(50), adr varchar(100), driver varchar(50), driverphone varchar(50), licenseno varchar(50), "
        "permissionvehicle varchar(50), vehicleno varchar(50), departmentid integer, salesmanid integer, "
        "userdef1 varchar(50), userdef2 varchar(50), userdef3 varchar(50), userdef4 varchar(50), "
        "userdef5 varchar(50), updatetime {dt}, updateopid integer, billdate {dt}, opid integer)",
        "create index oa_vehicle_carno on oa_vehicle (carno)",
        "create index oa_vehicle_department on oa_vehicle (departmentid)",
    });
}

// The delivery orders of a vehicle: its latest delivery in the vehicle lists, its
// trips, and the test that keeps a vehicle an order names.
VENDREL_SCHEMA_STEP(acc_1330_office_vehicletrips, AccountSet, "1330-office-vehicletrips")
{
    db.exec(QStringLiteral("create index ex_express_vehicle on ex_express (vehicleid, billdate)"));
}

// Internal notices are deleted by their owners (the copies addressed to them and the
// sender copies of what they sent); saved statements of the user statistics are written
// with the rights 2403003, 2403004 and 2403005. The call record and the SMS queue:
// server/schema/office_desk_tables.cpp.
namespace {

using vendrel::server::tables::overTextLimit;
using vendrel::server::tables::ReferenceRegistrar;
using vendrel::server::tables::Registrar;
using vendrel::server::tables::RowWrite;
using vendrel::server::tables::TextLimit;

// A saved statement that could not run: not one select of the business tables.
const QString kStatementRefused = QStringLiteral("SQL语句有误，只能保存查询业务数据的SELECT语句，请重新输入！");

// The texts of a vehicle.
const TextLimit kVehicleTexts[] = {
    {"carno", 50, "车牌号码太长！"},
    {"vehicletype", 50, "车型太长，请重新输入！"},
    {"appearance", 50, "外观太长，请重新输入！"},
    {"color", 20, "颜色太长，请重新输入！"},
    {"frameno", 50, "车架号太长，请重新输入！"},
    {"transportationno", 50, "运输证号太长，请重新输入！"},
    {"engineno", 50, "发动机号太长，请重新输入！"},
    {"qualifiedno", 50, "合格证号太长，请重新输入！"},
    {"remark", 500, "备注太长！"},
    {"linkman", 50, "联系人太长，请重新输入！"},
    {"phone", 50, "电话太长，请重新输入！"},
    {"adr", 100, "地址太长，请重新输入！"},
    {"driver", 50, "驾驶员太长，请重新输入！"},
    {"driverphone", 50, "驾驶员电话太长，请重新输入！"},
    {"licenseno", 50, "驾驶证号太长，请重新输入！"},
    {"permissionvehicle", 50, "准驾车型太长，请重新输入！"},
    {"vehicleno", 50, "档案编号太长，请重新输入！"},
    {"userdef1", 50, "自定义1太长，请重新输入！"},
    {"userdef2", 50, "自定义2太长，请重新输入！"},
    {"userdef3", 50, "自定义3太长，请重新输入！"},
    {"userdef4", 50, "自定义4太长，请重新输入！"},
    {"userdef5", 50, "自定义5太长，请重新输入！"},
};

// The vehicle's department and salesman as its boxes list them: a department on file,
// a salesman in use with the salesman flag, or none. The editor sends a column only when
// its value changed, so a vehicle whose salesman lost the flag since keeps him through
// its other changes.
const struct {
    const char *column, *bad, *refusal;
} kVehiclePeople[] = {
    {"departmentid",
     "oa_vehicle.%1 <> 0 and not exists (select 1 from aa_department x where x.departmentid = oa_vehicle.%1)",
     "该业务部门不存在，请重新选择！"},
    {"salesmanid",
     "oa_vehicle.%1 <> 0 and not exists (select 1 from aa_staff x where x.staffid = oa_vehicle.%1 and "
     "x.salesman = 1 and x.useflag = 0)",
     "该业务员不存在，请重新选择！"},
};

// After an insert or change: every text it names within its limit, the department and
// salesman it names of those the boxes list, the maintenance mileage not negative, and
// no two vehicles sharing a non-empty plate (blanks count as empty; blanks around a
// plate, its width and its letter case count for nothing).
QString vehicleAfter(const RowWrite &w)
{
    if (const QString why = overTextLimit(w, kVehicleTexts); !why.isEmpty())
        return why;
    for (const auto &l : kVehiclePeople)
        if (vendrel::server::tables::holdsA(w, l.column, l.bad))
            return QString::fromUtf8(l.refusal);
    const QString negative =
        QStringLiteral("select count(*) from oa_vehicle where vehicleid = ? and maintenancemileage < 0");
    if (w.names.contains(QStringLiteral("maintenancemileage"), Qt::CaseInsensitive))
        for (const QVariant &k : w.keys)
            if (w.p.db.scalar(negative, {k}).toLongLong() > 0)
                return QStringLiteral("保养里程不能为负数！");
    if (!w.names.contains(QStringLiteral("carno"), Qt::CaseInsensitive))
        return QString();
    // A written plate is held against every other vehicle's in the form plates compare in
    // (vendrel::comparablePlate), read under the write transaction's lock: the database
    // cannot fold widths.
    const vendrel::RowPacket all =
        w.p.db.query(QStringLiteral("select vehicleid, carno from oa_vehicle where carno is not null"));
    QHash<QString, int> vehiclesOf; // plate as it compares -> vehicles holding it
    QHash<qint64, QString> plateOf;
    for (const auto &r : all.rows) {
        const QString plate = vendrel::comparablePlate(r.value(1).toString());
        if (plate.isEmpty())
            continue;
        ++vehiclesOf[plate];
        plateOf.insert(r.value(0).toLongLong(), plate);
    }
    for (const QVariant &k : w.keys)
        if (const QString plate = plateOf.value(k.toLongLong()); !plate.isEmpty() && vehiclesOf.value(plate) > 1)
            return QStringLiteral("【车牌号码】已存在，请重新输入！");
    return QString();
}

// After an insert or change of a saved statement: its name within 50 bytes and its SQL
// within 2000, as the editor counts them; and an SQL written is one that could run
// (office::statementRefusal), so that a write, a second statement or a reach beyond the
// business tables is refused as it is saved, not first when someone runs it. A change
// of the name alone leaves the statement as it was kept.
QString statementAfter(const RowWrite &w)
{
    static const TextLimit limits[] = {{"name", 50, "方案名称太长，请重新输入！"},
                                       {"mysql", 2000, "SQL语句太长，请重新输入！"}};
    if (const QString why = overTextLimit(w, limits); !why.isEmpty())
        return why;
    if (!w.names.contains(QStringLiteral("mysql"), Qt::CaseInsensitive))
        return QString();
    for (const QVariant &k : w.keys) {
        const QString sql =
            w.p.db.scalar(QStringLiteral("select mysql from oa_myquery where myqueryid = ?"), {k}).toString();
        if (!vendrel::server::office::statementRefusal(w.p.db, sql).isEmpty())
            return kStatementRefused;
    }
    return QString();
}

// After an insert or change of a note: its title within 50 bytes and its text within
// the 3600 that the editor takes.
QString noteAfter(const RowWrite &w)
{
    static const TextLimit limits[] = {{"title", 50, "标题内容太长，请重新输入！"}, {"content", 3600, "内容太长！"}};
    return overTextLimit(w, limits);
}

// After an insert or change of a knowledge-base entry: its title within 100 bytes and
// its text within 4000; a category it is given one of the tree's (the editor picks
// from it) or none: an entry of a category not on file would be found under no node.
QString studyAfter(const RowWrite &w)
{
    static const TextLimit limits[] = {{"title", 100, "标题内容太长，请重新输入！"}, {"content", 4000, "内容太长！"}};
    if (const QString why = overTextLimit(w, limits); !why.isEmpty())
        return why;
    if (vendrel::server::tables::holdsA(w, "studytypeid",
                                        "oa_study.%1 <> 0 and not exists (select 1 from oa_studytype t where "
                                        "t.studytypeid = oa_study.%1)"))
        return QStringLiteral("该类别不存在，请重新选择！");
    return QString();
}

// A note's or an entry's title and text, which the editors never leave empty.
const QList<vendrel::server::tables::Required> kTitleAndText{{.column = "title", .caption = "标题内容"},
                                                            {.column = "content", .caption = "内容"}};

const Registrar officeRules({
    {.table = "oa_notice",
     .remove = {"2402202"},
     .ownRows = "(flag = 1 and recerid = {op}) or (flag = 0 and senderid = {op})"},
    // Saved statements: added, changed and deleted with the rights of 自定义统计's buttons;
    // running one is guarded by OA_MyQuery, not by who wrote it.
    {.table = "oa_myquery",
     .add = {"2403003"},
     .change = {"2403004"},
     .remove = {"2403005"},
     .unique = {{"name"}},
     .checkAfter = statementAfter,
     .required = {{.column = "name", .caption = "方案名称"}, {.column = "mysql", .caption = "SQL语句"}}},
    // Notes and knowledge-base entries: only the author changes or deletes his rows,
    // administrators included; the author and the time of writing are the server's. A
    // note's author restyles it (字体样式, 背景颜色) without the right to change notes.
    // 私有 and 共享 are a flag: the lists read any value but 0 as 共享 and show others
    // only the rows holding 1, so another value is stored as 1.
    {.table = "oa_note",
     .add = {"2402303"},
     .change = {"2402304"},
     .remove = {"2402305"},
     .ownRows = "opid = {op}",
     .flags = {"flag", "bold", "italic", "underline", "strickout"},
     .checkAfter = noteAfter,
     .stateColumns = {"font", "fontsize", "color", "background", "bold", "italic", "underline", "strickout"},
     .stateChange = {vendrel::server::tables::kAnyOperator},
     .required = kTitleAndText},
    {.table = "oa_study",
     .add = {"2402003"},
     .change = {"2402004"},
     .remove = {"2402005"},
     .ownRows = "opid = {op}",
     .flags = {"typeflag"},
     .checkAfter = studyAfter,
     .required = kTitleAndText},
    {.table = "oa_vehicle",
     .add = {"2402603"},
     .change = {"2402604"},
     .remove = {"2402605"},
     .stamps = {"updatetime", "updateopid"},
     .flags = {"useflag"},
     .wholeTableDelete = true,
     .checkAfter = vehicleAfter},
});

const vendrel::server::tables::InsertStampRegistrar officeInsertStamps({
    {.table = "oa_note", .columns = {"opid", "opdate"}},
    {.table = "oa_study", .columns = {"opid", "optime"}},
    {.table = "oa_vehicle", .columns = {"billdate", "opid"}},
});

const ReferenceRegistrar officeReferences({
    {.table = "oa_studytype", .by = "oa_study", .column = "studytypeid", .use = "该类别已被使用，不能删除！"},
    {.table = "oa_vehicle", .by = "ex_express", .column = "vehicleid", .use = "配送单"},
    {.table = "aa_department", .by = "oa_vehicle", .column = "departmentid", .use = "车辆档案"},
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
    vendrel::server::execByKeyRanges(db, QStringLiteral("update oa_sms set queuedate = createdate where {keys}"),
                                     QStringLiteral("oa_sms"), QStringLiteral("smsid"));
    db.exec(QStringLiteral("create index oa_sms_msgkey on oa_sms (msgkey)"));
    db.exec(QStringLiteral("create index oa_sms_queue on oa_sms (billstate, queuedate)"));
}

// The notices, study items, shared documents, SMS, calls and jobs lists page by their
// date and key: an index in that order lets a next, previous or last page read the rows
// it shows rather than every row before them. The calls' and jobs' indexes take the
// place of those over the date alone.
VENDREL_SCHEMA_STEP(acc_1460_office_list_sort_indexes, AccountSet, "1460-office-list-sort-indexes")
{
    using vendrel::server::createSortIndex;
    createSortIndex(db, QStringLiteral("oa_notice_sendkey"), QStringLiteral("oa_notice"), {"senddate", "noticeid"});
    createSortIndex(db, QStringLiteral("oa_study_timekey"), QStringLiteral("oa_study"), {"optime", "studyid"});
    createSortIndex(db, QStringLiteral("oa_sharedoc_datekey"), QStringLiteral("oa_sharedoc"), {"opdate", "sharedocid"});
    createSortIndex(db, QStringLiteral("oa_sms_createkey"), QStringLiteral("oa_sms"), {"createdate", "smsid"});
    createSortIndex(db, QStringLiteral("oa_teldetail_datekey"), QStringLiteral("oa_teldetail"),
                    {"billdate", "teldetailid"});
    db.exec(QStringLiteral("drop index if exists oa_teldetail_billdate"));
    createSortIndex(db, QStringLiteral("oa_jobdetail_datekey"), QStringLiteral("oa_jobdetail"),
                    {"billdate", "jobdetailid"});
    db.exec(QStringLiteral("drop index if exists oa_jobdetail_billdate"));
}
