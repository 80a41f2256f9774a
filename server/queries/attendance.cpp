// Numbered queries of attendance and payroll: the work times, lateness bands and
// absence types of the settings, the attendance rows, the staff's commission and
// reward lines with their source bills, and the salary rows of a month with the
// month's commission, rewards, penalties and attendance deductions.
#include "catalogue.h"

#include "server/core/linesources.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMap>

namespace {

using vendrel::FieldDesc;
using vendrel::FieldType;
using vendrel::RowPacket;
using vendrel::db::Connection;
using vendrel::server::queries::Registrar;

// The lines (alias a, of aa_dispatchdetail) the commission list shows: every reward
// line, and every commission line unless the setting royaltydisplay keeps them to
// finished business: installations in state 3, repairs in state 4 and sales in any
// state. The salary sheet pays the commission lines the list shows, so that its
// commission of a month is the sum the list gives for it, and besides, with the
// setting on, those of engineering orders (kPaidCommission): the list never shows
// them then, and their commission is no less earned.
const QString kCountedLines =
    QStringLiteral("(a.billtype <> 0 or not exists (select 1 from xt_accountset s where s.royaltydisplay = 1) "
                   "or (a.referbilltype = 1 and exists (select 1 from is_install fi where fi.installid = a.referbillid "
                   "and fi.billstate = 3)) "
                   "or (a.referbilltype = 2 and exists (select 1 from rp_repair fr where fr.repairid = a.referbillid "
                   "and fr.billstate = 4)) "
                   "or (a.referbilltype = 0 and exists (select 1 from ss_sale fs where fs.saleid = a.referbillid)))");
const QString kPaidCommission =
    QStringLiteral("a.billtype = 0 and (a.referbilltype = 3 or ") + kCountedLines + QLatin1Char(')');

// The salary rows' figures of their month, summed when the sheet reads them (see the
// salary rule in server/procs/attendance.cpp): the commission lines paid
// (kPaidCommission), positive and negative reward lines (billtype 1,
// penalties as an amount to deduct) and the deductions of approved attendance rows,
// each over [first day, first day of the next month) and to the cent (SQLite sums
// decimal columns as binary fractions).
void completeSalaries(Connection &db, RowPacket &rows)
{
    const char *names[] = {"by_dispatchamt", "by_awardamt", "by_fineamt", "by_checkinginamt"};
    const int staffF = rows.fieldIndex(QStringLiteral("staffid")), yearF = rows.fieldIndex(QStringLiteral("iyear")),
              monthF = rows.fieldIndex(QStringLiteral("imonth"));
    // (year * 100 + month) -> staff id -> the four figures
    QMap<int, QHash<qint64, QList<double>>> figures;
    QMap<int, QStringList> staffOfMonth;
    for (const auto &r : rows.rows)
        staffOfMonth[r.value(yearF).toInt() * 100 + r.value(monthF).toInt()] << QString::number(r.value(staffF).toLongLong());
    for (auto it = staffOfMonth.cbegin(); it != staffOfMonth.cend(); ++it) {
        const QDate first(it.key() / 100, it.key() % 100, 1);
        if (!first.isValid())
            continue;
        const QVariantList range{QDateTime(first, QTime(0, 0)), QDateTime(first.addMonths(1), QTime(0, 0))};
        const QString in = it.value().join(QLatin1Char(','));
        auto &month = figures[it.key()];
        auto sum = [&](int slot, const QString &sql) {
            for (const auto &r : db.query(sql.arg(in), range).rows) {
                auto &f = month[r.value(0).toLongLong()];
                if (f.isEmpty())
                    f = {0, 0, 0, 0};
                f[slot] = r.value(1).toDouble();
            }
        };
        const QString lines = QStringLiteral("select a.staffid, %2 from aa_dispatchdetail a where a.staffid in (%1) "
                                             "and a.billdate >= ? and a.billdate < ? and %3 group by a.staffid");
        sum(0, lines.arg(QStringLiteral("%1"), QStringLiteral("round(sum(a.amount), 2)"), kPaidCommission));
        sum(1, lines.arg(QStringLiteral("%1"), QStringLiteral("round(sum(a.amount), 2)"),
                         QStringLiteral("a.billtype = 1 and a.amount > 0")));
        sum(2, lines.arg(QStringLiteral("%1"), QStringLiteral("-round(sum(a.amount), 2)"),
                         QStringLiteral("a.billtype = 1 and a.amount < 0")));
        sum(3, QStringLiteral(
                   "select staffid, round(sum(lateamount1 + lateamount2 + absenceamount), 2) from oa_checkingindetail "
                   "where staffid in (%1) and billdate >= ? and billdate < ? and billstate = 1 "
                   "group by staffid"));
    }
    for (int n = 0; n < 4; ++n) {
        const QString name = QString::fromLatin1(names[n]);
        if (rows.fieldIndex(name) >= 0)
            continue;
        rows.fields.append(FieldDesc{name, FieldType::Decimal, 0});
        for (auto &r : rows.rows) {
            const auto f = figures.value(r.value(yearF).toInt() * 100 + r.value(monthF).toInt())
                               .value(r.value(staffF).toLongLong());
            r.append(f.isEmpty() ? 0.0 : f[n]);
        }
    }
}

using vendrel::server::linesources::Source;

// The bills commission and reward lines come from (x the bill): retail sales,
// installation, repair and engineering orders. Lines entered by hand (20 and above)
// have no source.
QString machineFrom(const char *table, const char *mode, const char *modeKey)
{
    return QStringLiteral("%1 x left join aa_company f on f.companyid = x.customerid "
                          "left join aa_brand i on i.brandid = x.brandid "
                          "left join aa_repairtype j on j.repairtypeid = x.repairtypeid "
                          "left join aa_repairmodal k on k.repairmodalid = x.repairmodalid "
                          "left join %2 m on m.%3 = x.%3")
        .arg(QString::fromLatin1(table), QString::fromLatin1(mode), QString::fromLatin1(modeKey));
}
Source machineOrder(int kind, const char *table, const char *key, const char *kindText, const char *mode,
                    const char *modeKey)
{
    return {.referBillType = kind,
            .table = QString::fromLatin1(table),
            .key = QString::fromLatin1(key),
            .from = machineFrom(table, mode, modeKey),
            .billCode = "x.billcode",
            .billType = QStringLiteral("'%1'").arg(QString::fromUtf8(kindText)),
            .customer = "f.name",
            .linkman = "x.linkman",
            .phone = "x.phone",
            .adr = "x.adr",
            .brand = "i.name",
            .repairType = "j.name",
            .repairModal = "k.name",
            .sn1 = "x.sn1",
            .sn2 = "x.sn2",
            .serviceMode = "m.name"};
}
Source plainBill(int kind, const char *table, const char *key, const char *kindText, const char *where)
{
    return {.referBillType = kind,
            .table = QString::fromLatin1(table),
            .key = QString::fromLatin1(key),
            .from = QStringLiteral("%1 x left join aa_company f on f.companyid = x.customerid").arg(QString::fromLatin1(table)),
            .where = QString::fromLatin1(where),
            .billCode = "x.billcode",
            .billType = QStringLiteral("'%1'").arg(QString::fromUtf8(kindText)),
            .customer = "f.name",
            .linkman = "x.linkman",
            .phone = "x.phone",
            .adr = "x.adr"};
}

// Retail and wholesale sales both book commission lines; the kind tells the viewer
// to open ("零售" the retail one).
Source saleBill()
{
    Source s = plainBill(0, "ss_sale", "saleid", "零售", "");
    s.billType = QStringLiteral("case x.typeflag when 0 then '零售' else '批发' end");
    return s;
}

const vendrel::server::linesources::Registrar lineSources({
    saleBill(),
    machineOrder(1, "is_install", "installid", "安装", "aa_installmode", "installmodeid"),
    machineOrder(2, "rp_repair", "repairid", "维修", "aa_repairmode", "repairmodeid"),
    plainBill(3, "ep_engineering", "engineeringid", "工程", ""),
});

const Registrar attendanceQueries({
    {.number = 119,
     .select = "a.*, case a.week when 0 then '星期一' when 1 then '星期二' when 2 then '星期三' when 3 then '星期四' "
               "when 4 then '星期五' when 5 then '星期六' else '星期天' end as by_week",
     .from = "oa_checkingin_time a",
     .aliases = {{"a", "oa_checkingin_time"}},
     .orderBy = "a.week, a.checkingin_timeid",
     .paged = false,
     .columns = {"checkingin_timeid", "week", "starttime", "endtime", "remark", "by_week"}},
    {.number = 120,
     .select = "a.*, case a.typeflag when 0 then '迟到' else '早退' end as by_typeflag",
     .from = "oa_checkingin_late a",
     .aliases = {{"a", "oa_checkingin_late"}},
     .orderBy = "a.typeflag, a.startmin, a.checkingin_lateid",
     .paged = false,
     .columns = {"checkingin_lateid", "typeflag", "startmin", "endmin", "amount", "remark", "by_typeflag"}},
    {.number = 121,
     .select = "a.*",
     .from = "oa_checkingin_absence a",
     .aliases = {{"a", "oa_checkingin_absence"}},
     .orderBy = "a.checkingin_absenceid",
     .paged = false,
     .columns = {"checkingin_absenceid", "name", "amount", "remark"}},
    // Attendance rows, for the holders of the rights of the lists showing them (the
    // sign-in window's today list, the approval list and the two reports): a the row,
    // b its staff member, c the absence type, e the reviewer. The sign-in window shows
    // the server's day only: an operator who holds none of the other lists' rights reads
    // that day's rows, whatever his condition asks.
    {.number = 122,
     .select = "a.*, b.tablecode as by_staffno, b.name as by_staffname, c.name as by_absence, e.name as by_emp, "
               "round(a.lateamount1 + a.lateamount2 + a.absenceamount, 2) as by_totalamount",
     .from = "oa_checkingindetail a left join aa_staff b on b.staffid = a.staffid "
             "left join oa_checkingin_absence c on c.checkingin_absenceid = a.absenceid "
             "left join aa_staff e on e.staffid = a.empid",
     .scopes = {{vendrel::server::queries::ScopeKind::Operators,
                 "a.billdate >= {today} and a.billdate < {tomorrow}",
                 {"2400302", "2400402", "2401702"}}},
     .aliases = {{"a", "oa_checkingindetail"}, {"b", "aa_staff"}, {"c", "oa_checkingin_absence"}},
     .sortKey = "a.billdate, a.staffid, a.checkingindetailid",
     .columns = {"checkingindetailid", "billdate", "staffid", "starttime", "endtime", "lateamount1", "lateamount2",
                 "absenceid", "absenceamount", "billstate", "empid", "empdate", "remark", "by_staffno", "by_staffname",
                 "by_absence", "by_emp", "by_totalamount"},
     .readRights = {"2400202", "2400302", "2400402", "2401702"}, // 考勤签到, 缺勤审核, 考勤汇总, 异常考勤明细
     // The rows of the server's day (the lists as they open, their day unknown to them yet).
     .searches = {{"today", "{date:a.billdate} = {today}"}}},
    // Commission (billtype 0) and reward lines (1), each kind for the holders of its own
    // list's right (员工提成明细 2401502, 员工奖惩明细 2401602): a the line, b its staff member, r
    // the role; ei and er the installation or repair order of the line's kind, for the
    // advanced query's dates. The source bill's description is completed per page.
    // With the setting royaltydisplay the commission lines are those of finished
    // business only (kCountedLines); the server adds this, whatever the client asks.
    {.number = 126,
     .select = "a.*, b.tablecode as by_staffno, b.name as by_staffname, r.name as by_roletype",
     .from = "aa_dispatchdetail a left join aa_staff b on b.staffid = a.staffid "
             "left join aa_roletype r on r.roletypeid = a.roletypeid "
             "left join is_install ei on a.referbilltype = 1 and ei.installid = a.referbillid "
             "left join rp_repair er on a.referbilltype = 2 and er.repairid = a.referbillid",
     .where = kCountedLines,
     .scopes = {{vendrel::server::queries::ScopeKind::Operators, "a.billtype = 1", {"2401502"}},
                {vendrel::server::queries::ScopeKind::Operators, "a.billtype = 0", {"2401602"}}},
     .aliases = {{"a", "aa_dispatchdetail"},
                 {"b", "aa_staff"},
                 {"r", "aa_roletype"},
                 {"ei", "is_install"},
                 {"er", "rp_repair"}},
     .sortKey = "a.billdate, a.dispatchdetailid",
     .columns = {"dispatchdetailid", "billtype",       "referbilltype", "referbillid",  "staffid",       "billdate",
                 "amount",           "remark",         "by_staffno",    "by_staffname", "by_roletype",   "by_billcode",
                 "by_billtype",      "by_customer",    "by_linkman",    "by_phone",     "by_adr",        "by_brand",
                 "by_repairtype",    "by_repairmodal", "by_sn1",        "by_sn2",       "by_servicemode"},
     .readRights = {"2401502", "2401602"}, // 员工提成明细, 员工奖惩明细
     .completeRows = vendrel::server::linesources::completeLines,
     // The lines of the server's day (the lists as they open, their day unknown to them yet).
     .searches = {{"today", "{date:a.billdate} = {today}"}}},
    // Salary rows, for the holders of the sheet's right: a the row, b its staff member;
    // the month's figures are completed.
    {.number = 127,
     .select = "a.*, b.tablecode as by_staffno, b.name as by_staffname, b.salaryaccount as by_salaryaccount",
     .from = "oa_salary a left join aa_staff b on b.staffid = a.staffid",
     .aliases = {{"a", "oa_salary"}, {"b", "aa_staff"}},
     .orderBy = "a.iyear, a.imonth, b.tablecode, a.salaryid",
     .paged = false,
     .columns = {"salaryid", "staffid", "iyear", "imonth", "absepay", "subsidy", "otheramount", "remark", "billversion",
                 "by_staffno", "by_staffname", "by_dispatchamt", "by_awardamt", "by_fineamt", "by_checkinginamt",
                 "by_salaryaccount"},
     .readRights = {"2401802"}, // 员工月度薪资
     .completeRows = completeSalaries},
});

} // namespace
