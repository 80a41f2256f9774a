// Attendance and payroll tables of an account set: the work time of each weekday,
// the deduction bands for late arrival (typeflag 0) and early leave (1), the absence
// types, one attendance row per staff member and day, and one salary row per staff
// member and month.
//
// Times of day are kept as 'hh:mm:ss' texts (24-hour clock), compared as text; an
// attendance row's billdate is the day at midnight. Attendance rows are written by
// the attendance rules only (server/procs/attendance.cpp); of a salary row a client
// changes the other deduction and the remark.
#include "common/billversion.h"
#include "common/decimal.h"
#include "server/core/procedures.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"
#include "server/procs/bill_versions.h"

#include <QTime>

using vendrel::db::Connection;

// Wrong attendance passwords by staff member and address, kept with the account set
// so that every server process of it counts them alike; times are milliseconds of the
// server's clock since 1970.
VENDREL_SCHEMA_STEP(acc_1210_attendance_password_failures, AccountSet, "1210-attendance-password-failures")
{
    vendrel::server::execTypedSql(db, {
        "create table oa_checkingin_pwdfail (pwdfailid {id}, failkey varchar(200) not null, "
        "failures integer not null default 0, lastfailure bigint not null default 0, "
        "blockeduntil bigint not null default 0)",
        "create unique index oa_checkingin_pwdfail_key on oa_checkingin_pwdfail (failkey)",
    });
}

// The days of the attendance rows a reviewer deleted, by staff member: the preparation of
// the past days opens none of them again, so that a row deleted before its day was
// prepared (the approval list opens on today's rows) does not come back as an absence.
VENDREL_SCHEMA_STEP(acc_1508_attendance_deleted_days, AccountSet, "1508-attendance-deleted-days")
{
    vendrel::server::execTypedSql(
        db, {"create table oa_checkingin_deleted (deletedid {id}, staffid integer not null, billdate {dt} not null)",
             "create unique index oa_checkingin_deleted_day on oa_checkingin_deleted (staffid, billdate)"});
}

VENDREL_SCHEMA_STEP(acc_1050_attendance_tables, AccountSet, "1050-attendance-tables")
{
    vendrel::server::execTypedSql(db, {
        "create table oa_checkingin_time (checkingin_timeid {id}, week integer not null default 0, "
        "starttime varchar(8) not null default '09:00:00', endtime varchar(8) not null default '17:00:00', "
        "remark varchar(100))",
        "create unique index oa_checkingin_time_week on oa_checkingin_time (week)",
        "create table oa_checkingin_late (checkingin_lateid {id}, typeflag integer not null default 0, "
        "startmin {money} not null default 0, endmin {money} not null default 0, "
        "amount {qty} not null default 0, remark varchar(100))",
        "create table oa_checkingin_absence (checkingin_absenceid {id}, name varchar(50) not null, "
        "namecode varchar(50), amount {qty} not null default 0, remark varchar(100))",
        "create table oa_checkingindetail (checkingindetailid {id}, billdate {dt} not null, staffid integer not null, "
        "starttime varchar(8), endtime varchar(8), lateamount1 {money} not null default 0, "
        "lateamount2 {money} not null default 0, absenceid integer, absenceamount {money} not null default 0, "
        "billstate integer not null default 0, empid integer, empdate {dt}, remark varchar(100))",
        "create unique index oa_checkingindetail_day on oa_checkingindetail (staffid, billdate)",
        "create index oa_checkingindetail_date on oa_checkingindetail (billdate, billstate)",
        "create table oa_salary (salaryid {id}, staffid integer not null, iyear integer not null, "
        "imonth integer not null, absepay {money} not null default 0, subsidy {money} not null default 0, "
        "otheramount {money} not null default 0, remark varchar(100))",
        "create unique index oa_salary_month on oa_salary (iyear, imonth, staffid)",
        // The last day the preparation of attendance rows ran for.
        "create table oa_checkingin_run (runid {id}, lastday {dt} not null)",
    });
}

// The version of the salary rows: 0 for every row on file, raised when a row's values
// change (the sheet's save sends the version it read, so that a clerk saving over a row
// another clerk saved since, his panel showing the row as it was, is refused).
VENDREL_SCHEMA_STEP(acc_1521_salary_row_versions, AccountSet, "1521-salary-row-versions")
{
    const vendrel::server::bills::VersionedHeader &h = vendrel::server::bills::versionedSalaryRow();
    db.exec(QStringLiteral("alter table %1 add column %2 integer not null default 0")
                .arg(QString::fromLatin1(h.table), QString::fromLatin1(vendrel::billversion::kColumn)));
    vendrel::server::bills::raiseOnChange(db, h);
}

namespace {

using namespace vendrel::server::tables;

const TextLimit kRemark{"remark", 100, "备注内容太长，请重新输入！"};
const TextLimit kAbsenceTexts[] = {{"name", 50, "类别太长，请重新输入！"}, kRemark};

// The times of day of the work times written: hh:mm:ss of the 24-hour clock, as the
// editor writes them and the sign-in reads them (a time such as 99:99:99 left its
// weekday without any deduction).
QString timesOfDayHold(const RowWrite &w, const QString &in)
{
    const vendrel::RowPacket rows = w.p.db.query(
        QStringLiteral("select starttime, endtime from oa_checkingin_time where checkingin_timeid") + in, w.keys);
    for (const auto &r : rows.rows)
        for (const QVariant &t : r)
            if (!QTime::fromString(t.toString(), QStringLiteral("hh:mm:ss")).isValid())
                return QStringLiteral("时间格式不正确，请输入 hh:mm:ss！");
    return {};
}

// The minutes of the bands written: whole minutes, as the editor takes them and the
// sign-in counts a lateness (the minutes it has begun), so that none falls between a
// band ending at 5 and one starting at 6.
QString bandsInWholeMinutes(const RowWrite &w, const QString &in)
{
    const vendrel::RowPacket rows = w.p.db.query(
        QStringLiteral("select startmin, endmin from oa_checkingin_late where checkingin_lateid") + in, w.keys);
    const auto whole = [](const QVariant &v) {
        return v.isNull() || vendrel::Decimal::fromVariant(v).units() % vendrel::Decimal::kUnit == 0;
    };
    for (const auto &r : rows.rows) {
        if (!whole(r.value(0)))
            return QStringLiteral("起始分钟应为整数！");
        if (!whole(r.value(1)))
            return QStringLiteral("截止分钟应为整数！");
    }
    return {};
}

// Values every write of a settings table must keep: weekdays 0..6, times of day,
// start not after end, bands of whole minutes from 0 on and not reversed, no negative
// amount, texts within their bytes. Checked on the rows written, so that a SET list cannot get
// round the editor's checks.
QString settingsRowsHold(const RowWrite &w)
{
    if (w.keys.isEmpty())
        return {};
    const bool absence = w.rule.table == QLatin1String("oa_checkingin_absence");
    if (const QString why = absence ? overTextLimit(w, kAbsenceTexts) : overTextLimit(w, {&kRemark, 1}); !why.isEmpty())
        return why;
    QStringList marks;
    for (qsizetype i = 0; i < w.keys.size(); ++i)
        marks << QStringLiteral("?");
    const QString in = QStringLiteral(" in (%1)").arg(marks.join(QLatin1Char(',')));
    if (w.rule.table == QLatin1String("oa_checkingin_time"))
        if (const QString why = timesOfDayHold(w, in); !why.isEmpty())
            return why;
    if (w.rule.table == QLatin1String("oa_checkingin_late"))
        if (const QString why = bandsInWholeMinutes(w, in); !why.isEmpty())
            return why;
    QString bad;
    if (w.rule.table == QLatin1String("oa_checkingin_time"))
        bad = QStringLiteral("select count(*) from oa_checkingin_time where checkingin_timeid") + in +
              QStringLiteral(" and (week < 0 or week > 6 or starttime > endtime or length(starttime) <> 8 "
                             "or length(endtime) <> 8)");
    else if (w.rule.table == QLatin1String("oa_checkingin_late"))
        bad = QStringLiteral("select count(*) from oa_checkingin_late where checkingin_lateid") + in +
              QStringLiteral(" and (typeflag not in (0, 1) or startmin < 0 or endmin < startmin or amount < 0)");
    else
        bad = QStringLiteral("select count(*) from oa_checkingin_absence where checkingin_absenceid") + in +
              QStringLiteral(" and amount < 0");
    if (w.p.db.scalar(bad, w.keys).toLongLong() > 0) {
        if (w.rule.table == QLatin1String("oa_checkingin_time"))
            return QStringLiteral("上班时间不能大于下班时间！");
        if (w.rule.table == QLatin1String("oa_checkingin_late"))
            return QStringLiteral("起始分钟不能大于截止分钟，金额不能为负数！");
        return QStringLiteral("扣款金额不能为负数！");
    }
    return {};
}

// The remark typed on a salary row, within its bytes.
QString salaryRowHolds(const RowWrite &w) { return overTextLimit(w, {&kRemark, 1}); }

// Of the commission and reward lines, only reward lines of no order (kind 1, entered
// by hand from the reward list: referbilltype 20 and above) are deleted here.
QString onlyHandRewardLines(const RowWrite &w)
{
    if (w.op != Op::Delete || w.keys.isEmpty())
        return {};
    QStringList marks;
    for (qsizetype i = 0; i < w.keys.size(); ++i)
        marks << QStringLiteral("?");
    const qint64 bound = w.p.db
                             .scalar(QStringLiteral("select count(*) from aa_dispatchdetail where dispatchdetailid in (%1) "
                                                    "and (billtype <> 1 or referbilltype is null or referbilltype < 20)")
                                         .arg(marks.join(QLatin1Char(','))),
                                     w.keys)
                             .toLongLong();
    return bound > 0 ? QStringLiteral("该明细属于业务单据，不能删除！") : QString();
}

const Registrar attendanceRules({
    {.table = "oa_checkingin_time",
     .add = {"2400103"},
     .change = {"2400104"},
     .remove = {"2400105"},
     .unique = {{"week"}},
     .wholeTableDelete = true,
     .checkAfter = settingsRowsHold},
    {.table = "oa_checkingin_late",
     .add = {"2400103"},
     .change = {"2400104"},
     .remove = {"2400105"},
     .wholeTableDelete = true,
     .checkAfter = settingsRowsHold},
    // Absence types are told apart by their key: two may share a name.
    {.table = "oa_checkingin_absence",
     .add = {"2400103"},
     .change = {"2400104"},
     .remove = {"2400105"},
     .wholeTableDelete = true,
     .checkAfter = settingsRowsHold,
     .required = {{.column = "name", .caption = "类别"}}},
    {.table = "oa_salary",
     .change = {"2401804"},
     .version = true,
     .writable = {"otheramount", "remark"},
     .checkAfter = salaryRowHolds},
    {.table = "aa_dispatchdetail", .remove = {"2401605"}, .checkBefore = onlyHandRewardLines},
});

const ReferenceRegistrar attendanceReferences({
    {.table = "oa_checkingin_absence", .by = "oa_checkingindetail", .column = "absenceid", .use = "考勤明细"},
    {.table = "aa_staff", .by = "oa_checkingindetail", .column = "staffid", .use = "考勤明细"},
    {.table = "aa_staff", .by = "oa_salary", .column = "staffid", .use = "员工月度薪资"},
});

} // namespace

// The attendance days and the dispatch lines page by their date (and staff member) and
// key, from an index in that order.
VENDREL_SCHEMA_STEP(acc_1461_attendance_list_sort_indexes, AccountSet, "1461-attendance-list-sort-indexes")
{
    using vendrel::server::createSortIndex;
    createSortIndex(db, QStringLiteral("oa_checkingindetail_datekey"), QStringLiteral("oa_checkingindetail"),
                    {"billdate", "staffid", "checkingindetailid"});
    createSortIndex(db, QStringLiteral("aa_dispatchdetail_datekey"), QStringLiteral("aa_dispatchdetail"),
                    {"billdate", "dispatchdetailid"});
}
