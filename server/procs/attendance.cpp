// Attendance and the month's salaries: the rules behind OA_Checkingin and
// OA_CreateSalary. Every "today" and "now" is the server's clock.
//
// Signing (oa_checkingin_sign). A staff member in use and in attendance signs with
// his attendance password. The day's row (one per staff member and day) is made on
// the first sign. 上班 (flag 0) sets the start time once; 下班 (flag 1) sets the end
// time, a later one replacing it. The deduction follows from the work time of the
// weekday (no work time that weekday: no deduction) and the bands of the sign's kind
// (0 late arrival, 1 early leave): the minutes late (or early) are counted to the
// second, and the band holding them (startmin <= minutes <= endmin) gives its
// amount, to the cent; of overlapping bands the one with the highest start wins.
// Being on time gives no deduction whatever the bands say. A row stays open
// (billstate 0) while it carries a deduction or lacks one of its times, when its
// sign-off comes before its sign-on (下班 chosen for 上班: no whole day), or when a
// lateness or early leave is held by none of its kind's bands (beyond the last, or in a
// gap: no deduction of its own, left to the reviewer), else it is closed (1). An approved row (one with a reviewer)
// keeps its state, unless the sign brings it a lateness or early-leave deduction other than the one approved: that goes
// back to review, so that no deduction reaches the salary unreviewed.
//
// Preparing (oa_checkingin_today). For each past day after the last day prepared (at
// most 31 days back; the first run, and one after the clock was set back past the last
// day prepared, prepares yesterday only) that is a workday (its
// weekday has a work time), every staff member in attendance and employed that day (not
// before his entry date nor after his leave date; in use, or left with a leave date, so
// that one marked as left before his last days were prepared is absent on them too)
// without a row for the day, and whose row of the day was not deleted, gets an open one,
// to be approved as an absence or deleted. Rows of past days lacking a time, or signed
// off before they were signed on, and not approved are open. A second run changes
// nothing.
//
// Approving (oa_checkingin_pass) and deleting (oa_checkingin_delete) act on open rows
// only. Approving sets the absence type (an existing one), its deduction (>= 0, kept to
// the cent as every money column is, within what a stored figure holds), the remark,
// the reviewer (the acting operator) and the time, and closes the row. Nobody approves
// or deletes his own row: the reviewer sets the deduction he is paid less by, and an
// open row deleted is never deducted. A deleted row's day is remembered for its staff
// member (oa_checkingin_deleted), so that the preparation does not bring the row back
// as an absence when it was deleted before its day was prepared.
//
// Passwords (oa_checkingin_pwd, oa_checkingin_pwdreset). Kept hashed as operators'
// passwords are: a null stored value takes any text, the empty text is the empty
// password, an old clear value passes once and is replaced by a hash. Wrong
// passwords of a sign or a change are counted per (account set, staff member,
// address) in the account set, so that every server process counts them; after the
// free failures that key is refused for a while without a check. A refused password
// is answered in "@strRefusal" (not as a refusal, which would undo the count).
// A change needs the old password, a reset only its right; both answer the log text
// in "@strLog" for the method to write.
//
// The month's salaries (oa_calcsalary). One row per staff member and month, for those
// employed in it (no entry date after the month, no leave date before it) who are in
// use or left (离职) with a leave date, so that one who left within the month is paid
// for it when the month is made after he was marked; made when missing, else
// refreshed in place, and dropped when his record has come to show him not employed
// in the month (a leave date before it, an entry date after it); base pay (absepay) and allowance
// (subsidy) are copied from the staff record, the other deduction (otheramount) and
// the remark typed on the sheet are kept. Running it again gives the same rows. The
// commission, rewards, penalties and attendance deductions of the month are not
// stored: query 127 sums them when the sheet reads the month, so that a line entered
// later counts without a new run:
//   commission  = sum of the staff member's commission lines (billtype 0) of the month
//   rewards     = sum of his positive reward lines (billtype 1)
//   penalties   = - sum of his negative reward lines (an amount to deduct)
//   attendance  = sum of lateamount1 + lateamount2 + absenceamount of his approved
//                 attendance rows (billstate 1) of the month
//   payable     = absepay + subsidy + commission + rewards - penalties - attendance
//                 - otheramount (worked out by the sheet)
#include "common/decimal.h"
#include "server/core/admission.h"
#include "server/core/appserver.h"
#include "server/core/passwords.h"
#include "server/core/procedures.h"
#include "server/core/refusals.h"
#include "server/core/servicerules.h"
#include "server/core/session.h"
#include "server/core/tableregistry.h"

#include <QDate>
#include <QTime>

using namespace vendrel;
using namespace vendrel::server;

namespace {

const QString kOwnRow = QStringLiteral("不能审核自己的考勤记录！");
const QString kOwnRowDelete = QStringLiteral("不能删除自己的考勤记录！");
// Money read back kept to the cent, as PostgreSQL's column keeps it; SQLite would hold
// a sum as binary fractions.
double toCent(double amount) { return double(qRound64(amount * 100)) / 100; }
bool sameCents(double a, double b) { return qRound64(a * 100) == qRound64(b * 100); }
constexpr int kMaxPrepareDays = 31;
// A staff member (alias s) employed in the days [?, ?): his entry date, when set, before
// their end and his leave date, when set, not before their start. Dates are bound as
// days, so that a stored date with or without its time compares alike.
const QString kEmployed = QStringLiteral("(s.entrydate is null or s.entrydate < ?) and "
                                         "(s.leavedate is null or s.leavedate >= ?)");
// A staff member (alias s) counted for a day or month he was employed in (absent on the
// day, paid for the month): in use, or left with a leave date (one left without a date
// is not known to have worked it).
const QString kPaid = QStringLiteral("(s.useflag=0 or s.leavedate is not null)");

bool holds(ProcCall &p, const QString &code)
{
    return tables::operatorOf(p.session, p.db).holds(code);
}
bool isAdministrator(ProcCall &p)
{
    return tables::operatorOf(p.session, p.db).administrator;
}
qint64 actingOp(ProcCall &p)
{
    return tables::operatorOf(p.session, p.db).id;
}

// Wrong attendance passwords, by staff member and address, stored in the account set
// (oa_checkingin_pwdfail) so that they count across the server's processes and
// restarts; the policy is the operator logins'.
struct StoredFailure {
    int failures = 0;
    qint64 last = 0, until = 0;
};
QString failureKey(const ProcCall &p, qint64 staffId)
{
    const QString peer = p.session ? throttleAddress(p.session->peerAddress) : QString();
    return QString::number(staffId) + QLatin1Char('|') + peer;
}
qint64 nowMs(const ProcCall &p)
{
    return p.now().toMSecsSinceEpoch();
}
StoredFailure storedFailure(ProcCall &p, const QString &key)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select failures, lastfailure, blockeduntil from oa_checkingin_pwdfail where failkey=?"), {key});
    if (r.rows.isEmpty())
        return {};
    return {r.rows[0][0].toInt(), r.rows[0][1].toLongLong(), r.rows[0][2].toLongLong()};
}
void countFailure(ProcCall &p, const QString &key)
{
    const FailurePolicy policy;
    const qint64 now = nowMs(p);
    StoredFailure f = storedFailure(p, key);
    const bool known = f.last > 0 || f.failures > 0;
    if (f.until <= now && now - f.last >= policy.forgetMs)
        f = {};
    ++f.failures;
    f.last = now;
    if (f.failures >= policy.freeFailures) {
        const int doublings = std::min(f.failures - policy.freeFailures, 30);
        f.until = now + std::min(policy.firstBlockMs << doublings, policy.maxBlockMs);
    }
    if (known)
        p.db.exec(QStringLiteral("update oa_checkingin_pwdfail set failures=?, lastfailure=?, blockeduntil=? "
                                 "where failkey=?"),
                  {f.failures, f.last, f.until, key});
    else
        p.db.exec(QStringLiteral("insert into oa_checkingin_pwdfail (failkey, failures, lastfailure, blockeduntil) "
                                 "values (?, ?, ?, ?)"),
                  {key, f.failures, f.last, f.until});
}

enum class Check { Passed, Wrong, Blocked };

// Checks the typed password of the staff member against the stored one, counting a
// failure; a clear or outdated stored value that passes is replaced by a hash.
Check checkPassword(ProcCall &p, qint64 staffId, const QVariant &stored, const QString &typed)
{
    const QString key = failureKey(p, staffId);
    if (storedFailure(p, key).until > nowMs(p))
        return Check::Blocked;
    const passwords::Verdict v = passwords::verify(stored, typed);
    if (!v.ok) {
        countFailure(p, key);
        return Check::Wrong;
    }
    p.db.exec(QStringLiteral("delete from oa_checkingin_pwdfail where failkey=?"), {key});
    if (v.needsRehash)
        p.db.exec(QStringLiteral("update aa_staff set checkinginpwd=? where staffid=?"),
                  {passwords::hash(typed), staffId});
    return Check::Passed;
}

// A wrong or blocked password: the counted failure must be kept, so the rule does not
// refuse (which would roll it back) but answers the refusal in "@strRefusal" for the
// method to report after the commit.
int passwordRefused(ProcCall &p, const QString &text)
{
    p.out(QStringLiteral("@strRefusal"), text);
    p.message.clear();
    return 0;
}

// The staff member's attendance record: null when he is not in use or not in attendance.
struct Attendee {
    bool found = false;
    QString name;
    QVariant password;
};
Attendee attendee(ProcCall &p, qint64 staffId, bool inAttendanceOnly)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select name, checkinginpwd, useflag, checkingin from aa_staff where staffid=?"), {staffId});
    Attendee a;
    if (r.rows.isEmpty())
        return a;
    if (inAttendanceOnly && (r.rows[0][2].toInt() != 0 || r.rows[0][3].toInt() != 1))
        return a;
    a.found = true;
    a.name = r.rows[0][0].toString();
    a.password = r.rows[0][1];
    return a;
}

QDateTime dayOf(const QDate &d)
{
    return QDateTime(d, QTime(0, 0));
}
// The day of a stored date, read as a date-time or as its 'yyyy-MM-dd…' text.
QDate storedDay(const QVariant &v)
{
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date()
                                              : QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}
int weekOf(const QDate &d)
{
    return d.dayOfWeek() - 1; // 0 Monday .. 6 Sunday
}
// Seconds of an 'hh:mm:ss' text; -1 when it is not one.
int secondsOf(const QString &t)
{
    const QTime time = QTime::fromString(t, QStringLiteral("hh:mm:ss"));
    return time.isValid() ? time.msecsSinceStartOfDay() / 1000 : -1;
}

// The deduction of the band of the kind that holds the lateness (0 when none does). The
// bands name whole minutes, so a lateness counts the minutes it has begun: 5 minutes
// and 30 seconds are in the sixth minute, not between a band ending at 5 and one
// starting at 6.
double bandAmount(ProcCall &p, int kind, int seconds)
{
    if (seconds <= 0)
        return 0;
    const int minutes = (seconds + 59) / 60;
    const RowPacket r = p.db.query(QStringLiteral("select amount from oa_checkingin_late where typeflag=? and startmin<=? "
                                                  "and endmin>=? order by startmin desc, checkingin_lateid desc"),
                                   {kind, minutes, minutes}, 1);
    return r.rows.isEmpty() ? 0 : toCent(r.rows[0][0].toDouble());
}

// A lateness (or early leave) that no band of its kind holds while the kind has bands:
// beyond the last or in a gap between two. It deducts nothing by itself, and its row
// stays open for the reviewer, who sets what it costs when he approves it.
bool beyondBands(ProcCall &p, int kind, int seconds)
{
    if (seconds <= 0)
        return false;
    const int minutes = (seconds + 59) / 60;
    const RowPacket r = p.db.query(QStringLiteral("select count(*), sum(case when startmin<=? and endmin>=? then 1 "
                                                  "else 0 end) from oa_checkingin_late where typeflag=?"),
                                   {minutes, minutes, kind}, 1);
    return !r.rows.isEmpty() && r.rows[0][0].toLongLong() > 0 && r.rows[0][1].toLongLong() == 0;
}

} // namespace

VENDREL_SERVICE_RULE(oa_checkingin_sign)
{
    if (!holds(p, QStringLiteral("2400202")))
        return p.refuse(kNoRight);
    const int flag = int(p.integer(QStringLiteral("@iFlag")));
    const qint64 staffId = p.integer(QStringLiteral("@staffid"));
    if (flag != 0 && flag != 1)
        return p.refuse(QStringLiteral("考勤签到失败！"));
    const Attendee a = attendee(p, staffId, true);
    if (!a.found)
        return p.refuse(QStringLiteral("该员工不参与考勤！"));
    switch (checkPassword(p, staffId, a.password, p.text(QStringLiteral("@strPWD")))) {
    case Check::Blocked: return passwordRefused(p, QStringLiteral("密码错误次数过多，请稍后再试！"));
    case Check::Wrong: return passwordRefused(p, QStringLiteral("考勤密码错误！"));
    case Check::Passed: break;
    }

    const QDateTime now = p.now();
    const QDateTime day = dayOf(now.date());
    const QString time = now.time().toString(QStringLiteral("hh:mm:ss"));
    RowPacket row = p.db.query(QStringLiteral("select checkingindetailid, starttime, endtime, lateamount1, lateamount2, "
                                              "empid from oa_checkingindetail where staffid=? and billdate=?"),
                               {staffId, day});
    if (row.rows.isEmpty()) {
        p.db.exec(QStringLiteral("insert into oa_checkingindetail (billdate, staffid, billstate) values (?, ?, 0)"),
                  {day, staffId});
        row = p.db.query(QStringLiteral("select checkingindetailid, starttime, endtime, lateamount1, lateamount2, "
                                        "empid from oa_checkingindetail where staffid=? and billdate=?"),
                         {staffId, day});
    }
    const QVector<QVariant> &r = row.rows.at(0);
    const qint64 id = r[0].toLongLong();
    QVariant start = r[1], end = r[2];
    const double storedLate = r[3].toDouble(), storedEarly = r[4].toDouble();
    double late = storedLate, early = storedEarly;

    const RowPacket work = p.db.query(
        QStringLiteral("select starttime, endtime from oa_checkingin_time where week=?"), {weekOf(now.date())}, 1);
    const int signAt = now.time().msecsSinceStartOfDay() / 1000;
    if (flag == 0) {
        if (!start.isNull() && !start.toString().isEmpty())
            return p.refuse(QStringLiteral("今天已签到上班！"));
        start = time;
        late = 0;
        if (!work.rows.isEmpty()) {
            const int from = secondsOf(work.rows[0][0].toString());
            if (from >= 0)
                late = bandAmount(p, 0, signAt - from);
        }
    } else {
        end = time;
        early = 0;
        if (!work.rows.isEmpty()) {
            const int to = secondsOf(work.rows[0][1].toString());
            if (to >= 0)
                early = bandAmount(p, 1, to - signAt);
        }
    }
    // Times of day as hh:mm:ss texts, in order as texts.
    const bool lacking = start.isNull() || start.toString().isEmpty() || end.isNull() || end.toString().isEmpty() ||
                         end.toString() < start.toString();
    bool unbanded = false;
    if (!lacking && !work.rows.isEmpty()) {
        const int from = secondsOf(work.rows[0][0].toString()), to = secondsOf(work.rows[0][1].toString());
        const int on = secondsOf(start.toString()), off = secondsOf(end.toString());
        unbanded = (from >= 0 && on >= 0 && beyondBands(p, 0, on - from)) ||
                   (to >= 0 && off >= 0 && beyondBands(p, 1, to - off));
    }
    const bool approved = !r[5].isNull();
    const bool reviewAgain =
        approved && (late > 0 || early > 0) && (!sameCents(late, storedLate) || !sameCents(early, storedEarly));
    if (!approved || reviewAgain)
        p.db.exec(QStringLiteral("update oa_checkingindetail set starttime=?, endtime=?, lateamount1=?, lateamount2=?, "
                                 "billstate=? where checkingindetailid=?"),
                  {start, end, late, early, reviewAgain || late > 0 || early > 0 || lacking || unbanded ? 0 : 1, id});
    else
        p.db.exec(QStringLiteral("update oa_checkingindetail set starttime=?, endtime=?, lateamount1=?, lateamount2=? "
                                 "where checkingindetailid=?"),
                  {start, end, late, early, id});
    p.message.clear();
    return 0;
}

VENDREL_SERVICE_RULE(oa_checkingin_today)
{
    if (!holds(p, QStringLiteral("2400202")))
        return p.refuse(kNoRight);
    const QDate today = p.now().date();
    const QVariant last = p.db.scalar(QStringLiteral("select max(lastday) from oa_checkingin_run"));
    QDate from = today.addDays(-1);
    if (!last.isNull()) {
        // A last day not before today was prepared by a clock ahead of the server's
        // (set right since): preparing goes on from yesterday, as it would stand still
        // until that day came round.
        const QDate lastDay = storedDay(last);
        if (lastDay.isValid() && lastDay < today)
            from = std::max(lastDay.addDays(1), today.addDays(-kMaxPrepareDays));
    }
    QSet<int> workdays;
    const RowPacket weeks = p.db.query(QStringLiteral("select week from oa_checkingin_time"));
    for (const auto &w : weeks.rows)
        workdays.insert(w[0].toInt());
    for (QDate d = from; d < today; d = d.addDays(1)) {
        if (!workdays.contains(weekOf(d)))
            continue;
        p.db.exec(QStringLiteral("insert into oa_checkingindetail (billdate, staffid, billstate) "
                                 "select ?, s.staffid, 0 from aa_staff s where %2 and s.checkingin=1 "
                                 "and %1 and not exists (select 1 from oa_checkingindetail c "
                                 "where c.staffid=s.staffid and c.billdate=?) and not exists (select 1 from "
                                 "oa_checkingin_deleted x where x.staffid=s.staffid and x.billdate=?)")
                      .arg(kEmployed, kPaid),
                  {dayOf(d), d.addDays(1), d, dayOf(d), dayOf(d)});
    }
    p.db.exec(QStringLiteral("update oa_checkingindetail set billstate=0 where billdate<? and billstate<>0 "
                             "and empid is null and (starttime is null or endtime is null or endtime < starttime)"),
              {dayOf(today)});
    const QDateTime yesterday = dayOf(today.addDays(-1));
    if (p.db.exec(QStringLiteral("update oa_checkingin_run set lastday=? where lastday<>?"), {yesterday, yesterday}) ==
            0 &&
        last.isNull())
        p.db.exec(QStringLiteral("insert into oa_checkingin_run (lastday) values (?)"), {yesterday});
    p.message.clear();
    return 0;
}

VENDREL_SERVICE_RULE(oa_checkingin_pass)
{
    if (!holds(p, QStringLiteral("2400303")))
        return p.refuse(kNoRight);
    const qint64 id = p.integer(QStringLiteral("@iTbid"));
    const qint64 absence = p.integer(QStringLiteral("@absenceid"));
    const std::optional<Decimal> typed = Decimal::fromStored(p.in(QStringLiteral("@dAmount")));
    const RowPacket row = p.db.query(
        QStringLiteral("select staffid from oa_checkingindetail where checkingindetailid=? and billstate=0"), {id});
    if (row.rows.isEmpty())
        return p.refuse(QStringLiteral("该考勤记录已审核或已删除！"));
    if (row.rows[0][0].toLongLong() == actingOp(p))
        return p.refuse(kOwnRow);
    if (p.db.scalar(QStringLiteral("select count(*) from oa_checkingin_absence where checkingin_absenceid=?"), {absence})
            .toLongLong() == 0)
        return p.refuse(QStringLiteral("缺勤类别不存在！"));
    if (!typed)
        return p.refuse(QStringLiteral("扣款金额太大！"));
    const Decimal amount = typed->rounded(2);
    if (amount.isNegative())
        return p.refuse(QStringLiteral("扣款金额不能为负数！"));
    p.db.exec(
        QStringLiteral("update oa_checkingindetail set absenceid=?, absenceamount=?, remark=?, empid=?, empdate=?, "
                       "billstate=1 where checkingindetailid=? and billstate=0"),
        {absence, amount.toVariant(), p.text(QStringLiteral("@strBZ")), actingOp(p), p.now(), id});
    p.message.clear();
    return 0;
}

VENDREL_SERVICE_RULE(oa_checkingin_delete)
{
    if (!holds(p, QStringLiteral("2400305")))
        return p.refuse(kNoRight);
    const qint64 id = p.integer(QStringLiteral("@iTbid"));
    const RowPacket row = p.db.query(
        QStringLiteral("select staffid, billdate from oa_checkingindetail where checkingindetailid=? and billstate=0"),
        {id});
    if (row.rows.isEmpty())
        return p.refuse(QStringLiteral("该考勤记录已审核或已删除！"));
    const qint64 staff = row.rows[0][0].toLongLong();
    if (staff == actingOp(p))
        return p.refuse(kOwnRowDelete);
    p.db.exec(QStringLiteral("delete from oa_checkingindetail where checkingindetailid=? and billstate=0"), {id});
    const QDateTime day = dayOf(storedDay(row.rows[0][1]));
    if (p.db.scalar(QStringLiteral("select count(*) from oa_checkingin_deleted where staffid=? and billdate=?"),
                    {staff, day})
            .toLongLong() == 0)
        p.db.exec(QStringLiteral("insert into oa_checkingin_deleted (staffid, billdate) values (?, ?)"), {staff, day});
    p.message.clear();
    return 0;
}

namespace {

// "【operator】<verb>了考勤密码" or "【operator】<verb>了【name】的考勤密码".
QString passwordLogText(ProcCall &p, qint64 staffId, const QString &name, const QString &verb)
{
    const qint64 op = actingOp(p);
    const QString opName =
        p.db.scalar(QStringLiteral("select name from aa_staff where staffid=?"), {op}).toString();
    if (op == staffId)
        return QStringLiteral("【%1】%2了考勤密码").arg(opName, verb);
    return QStringLiteral("【%1】%2了【%3】的考勤密码").arg(opName, verb, name);
}

} // namespace

VENDREL_SERVICE_RULE(oa_checkingin_pwd)
{
    if (!holds(p, QStringLiteral("2400202")))
        return p.refuse(kNoRight);
    const qint64 staffId = p.integer(QStringLiteral("@staffid"));
    const QString typed = p.text(QStringLiteral("@strOld")), fresh = p.text(QStringLiteral("@strNew"));
    const Attendee a = attendee(p, staffId, false);
    if (!a.found)
        return p.refuse(QStringLiteral("该员工不存在！"));
    switch (checkPassword(p, staffId, a.password, typed)) {
    case Check::Blocked: return passwordRefused(p, QStringLiteral("密码错误次数过多，请稍后再试！"));
    case Check::Wrong: return passwordRefused(p, QStringLiteral("修改失败！旧密码错误！"));
    case Check::Passed: break;
    }
    p.db.exec(QStringLiteral("update aa_staff set checkinginpwd=? where staffid=?"),
              {fresh.isEmpty() ? QString(QLatin1String("")) : passwords::hash(fresh), staffId});
    p.out(QStringLiteral("@strLog"), passwordLogText(p, staffId, a.name, QStringLiteral("修改")));
    p.message.clear();
    return 0;
}

VENDREL_SERVICE_RULE(oa_checkingin_pwdreset)
{
    if (!holds(p, QStringLiteral("2400104")) && !isAdministrator(p))
        return p.refuse(kNoRight);
    const qint64 staffId = p.integer(QStringLiteral("@staffid"));
    const Attendee a = attendee(p, staffId, false);
    if (!a.found)
        return p.refuse(QStringLiteral("该员工不存在！"));
    p.db.exec(QStringLiteral("update aa_staff set checkinginpwd='' where staffid=?"), {staffId});
    p.out(QStringLiteral("@strLog"), passwordLogText(p, staffId, a.name, QStringLiteral("重置")));
    p.message.clear();
    return 0;
}

VENDREL_SERVICE_RULE(oa_calcsalary)
{
    if (!holds(p, QStringLiteral("2401803")))
        return p.refuse(kNoRight);
    const qint64 year = p.integer(QStringLiteral("@iYear")), month = p.integer(QStringLiteral("@iMonth"));
    if (year < 1998 || year > p.now().date().year() + 1 || month < 1 || month > 12)
        return p.refuse(QStringLiteral("年月不正确！"));
    const QDate first(int(year), int(month), 1);
    // Rows of staff whose record now shows them not employed in the month (a leave date
    // before it or an entry date after it, entered or corrected since the month was
    // made) go: the month pays nobody for it. One marked as left without a leave date
    // keeps the row made while he was in use.
    p.db.exec(QStringLiteral("delete from oa_salary where iyear=? and imonth=? and staffid in "
                             "(select s.staffid from aa_staff s where not (%1))")
                  .arg(kEmployed),
              {year, month, first.addMonths(1), first});
    // Rows of staff in use, and of those who left in the month or later.
    p.db.exec(QStringLiteral("update oa_salary set absepay=coalesce((select s.absepay from aa_staff s where "
                             "s.staffid=oa_salary.staffid), 0), subsidy=coalesce((select s.subsidy from aa_staff s "
                             "where s.staffid=oa_salary.staffid), 0) where iyear=? and imonth=? and staffid in "
                             "(select s.staffid from aa_staff s where s.useflag=0 or s.leavedate >= ?)"),
              {year, month, first});
    p.db.exec(
        QStringLiteral("insert into oa_salary (staffid, iyear, imonth, absepay, subsidy, otheramount) "
                       "select s.staffid, ?, ?, coalesce(s.absepay, 0), coalesce(s.subsidy, 0), 0 from aa_staff s "
                       "where %1 and %2 and not exists (select 1 from oa_salary o "
                       "where o.staffid=s.staffid and o.iyear=? and o.imonth=?)")
            .arg(kPaid, kEmployed),
        {year, month, first.addMonths(1), first, year, month});
    p.message.clear();
    return 0;
}
