// SPDX-License-Identifier: GPL-3.0-or-later
// Whole lives of attendance, on both backends: from a fixed seed, a month (June 2026) of
// steps over five staff (one with an attendance password, one joining and one leaving
// within the month, one not in attendance) and a reviewer who is in attendance himself,
// the server's clock stood by the test and moving forward only. Staff sign on and off
// early, late, not at all, twice, and after midnight (the sign belongs to the new day:
// no work time runs past midnight); the desk prepares the missed workdays on some
// mornings and not on others (a row deleted before its day was prepared stays deleted);
// the reviewer, the administrator and an operator without the right approve and delete
// rows, open or not, their own or not, today's or older; the administrator changes the
// work times and the bands after signs were made; now and then the month's salary sheet
// is made and read. The test keeps its own model of every attendance row, and after
// every step the summary (考勤汇总), one staff member's summary, the abnormal report
// (异常考勤明细) and the sign-in desk's today list show exactly the model's rows with
// their times and deductions, a refused step leaves the attendance rows and the settings
// as they were, and the salary sheet deducts what the model's reviewed rows of the month
// carry.
//
// A failure names the seed and the step; VENDREL_ATTENDANCE_SEED and
// VENDREL_ATTENDANCE_STEPS replay another seed or a longer life, VENDREL_ATTENDANCE_VERBOSE
// prints what the steps did.
#include "lives_fixture.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cstdio>

using namespace vendrel;
using namespace vendrel::server;

namespace {

using livestest::Dice;
using livestest::envNumber;

using Cents = qint64;
using Key = QPair<qint64, QDate>; // staff, day

const QDate kFirst(2026, 6, 1); // a Monday
const QDate kAfter(2026, 7, 1); // the morning after the month
const QString kRange = QStringLiteral(" a.billdate>='2026-05-20' and a.billdate<='2026-07-10' ");
const QString kAbnormal =
    QStringLiteral(" and a.billstate=1 and (a.lateamount1>0 or a.lateamount2>0 or a.absenceamount>0)");

Cents centsOf(const QVariant &v) { return Decimal::fromVariant(v).rounded(2).units() / (Decimal::kUnit / 100); }
QString moneyOf(Cents c) { return Decimal::fromUnits(c * (Decimal::kUnit / 100)).toString(); }
int weekOf(const QDate &d)
{
    return d.dayOfWeek() - 1; // 0 Monday .. 6 Sunday
}
int secondsOf(const QString &t)
{
    return QTime::fromString(t, QStringLiteral("hh:mm:ss")).msecsSinceStartOfDay() / 1000;
}

// One attendance row as the model has it.
struct Row {
    QString start, end;
    Cents late = 0, early = 0, absence = 0;
    qint64 absenceType = 0, reviewer = 0;
    int state = 0;

    bool operator==(const Row &) const = default;
    Cents total() const { return late + early + absence; }
    QString describe() const
    {
        return QStringLiteral("%1-%2 late %3 early %4 absence %5 (type %6) reviewer %7 state %8")
            .arg(start, end, moneyOf(late), moneyOf(early), moneyOf(absence))
            .arg(absenceType)
            .arg(reviewer)
            .arg(state);
    }
};

struct Person {
    qint64 id = 0;
    QString name;
    bool attends = true;
    QDate entry, leave;
    QString password; // empty: never set, any text signs
    int wrongInARow = 0;
};

struct Band {
    qint64 id;
    int kind, from, to;
    Cents amount;
};

class AttendanceLives : public livestest::LivesTest {
protected:
    void prepare() override
    {
        admin = fx->session().operatorId;
        acc().exec("update aa_staff set checkingin=0");
        // Monday to Friday 09:00 to 17:00, Saturday 09:00 to 12:00, Sunday off.
        for (int week = 0; week < 6; ++week)
            work[week] = {QStringLiteral("09:00:00"),
                          week < 5 ? QStringLiteral("17:00:00") : QStringLiteral("12:00:00")};
        for (auto it = work.cbegin(); it != work.cend(); ++it)
            acc().exec("insert into oa_checkingin_time (week, starttime, endtime) values (?, ?, ?)",
                       {it.key(), it->first, it->second});
        // Late: 1-5 minutes 5, 6-30 minutes 20, 20-60 minutes 30 (where they overlap the
        // higher start wins); early: 1-60 minutes 15, 61-1440 minutes 40.
        for (const Band &b : {Band{0, 0, 1, 5, 500}, Band{0, 0, 6, 30, 2000}, Band{0, 0, 20, 60, 3000},
                              Band{0, 1, 1, 60, 1500}, Band{0, 1, 61, 1440, 4000}}) {
            Band stored = b;
            stored.id = acc().insert("insert into oa_checkingin_late (typeflag, startmin, endmin, amount) "
                                     "values (?, ?, ?, ?)",
                                     {b.kind, b.from, b.to, moneyOf(b.amount)}, "checkingin_lateid");
            bands << stored;
        }
        for (const auto &[name, amount] : {std::pair{"事假", 5000}, std::pair{"病假", 2000}})
            absenceTypes[acc().insert("insert into oa_checkingin_absence (name, amount) values (?, ?)",
                                      {QString::fromUtf8(name), moneyOf(amount)}, "checkingin_absenceid")] = amount;

        people << person("甲") << person("乙") << person("丙") << person("丁") << person("戊");
        people[1].leave = QDate(2026, 6, 19);
        people[2].password = QStringLiteral("pw");
        people[3].entry = QDate(2026, 6, 10);
        people[4].attends = false;
        for (const Person &p : people)
            acc().exec("update aa_staff set checkingin=?, leavedate=?, entrydate=?, checkinginpwd=? where staffid=?",
                       {p.attends ? 1 : 0, p.leave.isValid() ? QVariant(QDateTime(p.leave, QTime(0, 0))) : QVariant(),
                        p.entry.isValid() ? QVariant(QDateTime(p.entry, QTime(0, 0))) : QVariant(),
                        p.password.isEmpty() ? QVariant() : QVariant(p.password), p.id});
        reviewer = operatorWith({"2400202", "2400302", "2400303", "2400305", "2400402", "2401702"}, "审核员");
        acc().exec("update aa_staff set checkingin=1, useflag=0 where staffid=?", {reviewer});
        Person r;
        r.id = reviewer;
        r.name = QStringLiteral("审核员");
        people << r;
        viewer = operatorWith({"2400302", "2400402"}, "查看员");
        desk = operatorWith({"2400202"}, "签到台");
        acc().exec("update aa_staff set checkingin=0 where staffid in (?, ?)", {viewer, desk});
    }

    Person person(const char *name)
    {
        Person p;
        p.name = QString::fromUtf8(name);
        p.id = acc().insert("insert into aa_staff (tablecode, name) values (?, ?)", {p.name, p.name}, "staffid");
        return p;
    }

    // The deduction of the band of the kind that holds a lateness of seconds: the minutes
    // begun, the band of the highest start (and of the newest of equal starts) holding them.
    Cents bandOf(int kind, int seconds) const
    {
        if (seconds <= 0)
            return 0;
        const int minutes = (seconds + 59) / 60;
        const Band *best = nullptr;
        for (const Band &b : bands)
            if (b.kind == kind && b.from <= minutes && minutes <= b.to &&
                (!best || b.from > best->from || (b.from == best->from && b.id > best->id)))
                best = &b;
        return best ? best->amount : 0;
    }

    // A lateness of seconds that none of the kind's bands holds while the kind has some.
    bool beyondBands(int kind, int seconds) const
    {
        if (seconds <= 0)
            return false;
        const int minutes = (seconds + 59) / 60;
        bool any = false;
        for (const Band &b : bands)
            if (b.kind == kind) {
                if (b.from <= minutes && minutes <= b.to)
                    return false;
                any = true;
            }
        return any;
    }

    // A sign of kind (0 on, 1 off) at now as the model takes it; false when refused.
    bool modelSign(Person &p, int kind, const QString &typed, const QDateTime &now, bool *blockedMayRefuse)
    {
        *blockedMayRefuse = false;
        reopened = false;
        if (!p.attends)
            return false;
        if (!p.password.isEmpty()) {
            if (typed != p.password) {
                ++p.wrongInARow;
                return false;
            }
            *blockedMayRefuse = p.wrongInARow >= 5;
        }
        const Key key{p.id, now.date()};
        if (kind == 0 && rows.contains(key) && !rows[key].start.isEmpty())
            return false;
        Row r = rows.value(key);
        const QString time = now.time().toString(QStringLiteral("hh:mm:ss"));
        const int at = now.time().msecsSinceStartOfDay() / 1000;
        const auto hours = work.constFind(weekOf(now.date()));
        if (kind == 0) {
            r.start = time;
            r.late = hours == work.cend() ? 0 : bandOf(0, at - secondsOf(hours->first));
        } else {
            r.end = time;
            r.early = hours == work.cend() ? 0 : bandOf(1, secondsOf(hours->second) - at);
        }
        const Row was = rows.value(key);
        const bool lacking = r.start.isEmpty() || r.end.isEmpty() || r.end < r.start;
        const bool approved = r.reviewer != 0;
        const bool again = approved && (r.late > 0 || r.early > 0) && (r.late != was.late || r.early != was.early);
        const bool unbanded = !lacking && hours != work.cend() &&
                              (beyondBands(0, secondsOf(r.start) - secondsOf(hours->first)) ||
                               beyondBands(1, secondsOf(hours->second) - secondsOf(r.end)));
        if (!approved || again)
            r.state = again || r.late > 0 || r.early > 0 || lacking || unbanded ? 0 : 1;
        rows[key] = r;
        reopened = again;
        return true;
    }

    // The desk's preparation of the past days on today, as the model takes it.
    void modelPrepare(const QDate &today)
    {
        QDate from = today.addDays(-1);
        if (lastPrepared.isValid())
            from = std::max(lastPrepared.addDays(1), today.addDays(-31));
        for (QDate d = from; d < today; d = d.addDays(1)) {
            if (!work.contains(weekOf(d)))
                continue;
            for (const Person &p : people)
                if (p.attends && (!p.entry.isValid() || p.entry <= d) && (!p.leave.isValid() || p.leave >= d) &&
                    !rows.contains({p.id, d}) && !deleted.contains({p.id, d}))
                    rows.insert({p.id, d}, Row{});
        }
        for (auto it = rows.begin(); it != rows.end(); ++it)
            if (it.key().second < today && it->state != 0 && it->reviewer == 0 &&
                (it->start.isEmpty() || it->end.isEmpty() || it->end < it->start))
                it->state = 0;
        if (!lastPrepared.isValid() || lastPrepared < today.addDays(-1))
            lastPrepared = today.addDays(-1);
    }

    QString rowId(const Key &k)
    {
        return acc()
            .scalar("select checkingindetailid from oa_checkingindetail where staffid=? and billdate=?",
                    {k.first, QDateTime(k.second, QTime(0, 0))})
            .toString();
    }

    // Every attendance row, and the settings, as stored: what a refused step must leave.
    QStringList stored()
    {
        QStringList out;
        for (const char *sql : {"select * from oa_checkingindetail order by checkingindetailid",
                                "select * from oa_checkingin_time order by checkingin_timeid",
                                "select * from oa_checkingin_late order by checkingin_lateid"})
            for (const auto &r : acc().query(QString::fromLatin1(sql)).rows) {
                QStringList cells;
                for (const QVariant &v : r)
                    cells << (v.isNull() ? QStringLiteral("null") : v.toString());
                out << cells.join('|');
            }
        return out;
    }

    // The rows a list of query 122 shows the reviewer, by staff and day; a row listed
    // twice, or whose total is not its deductions', goes to problems.
    QMap<Key, Row> listed(const QString &condition, QStringList &problems, qint64 reader = 0)
    {
        actAs(reader ? reader : reviewer);
        const Answer a = simple(AA_Query, {"0", "0", "122", "1", condition});
        QMap<Key, Row> out;
        if (a.status != S_OK_) {
            problems << QStringLiteral("query 122 refused: ") + a.result.value(0);
            return out;
        }
        const RowPacket &packet = fx->session().queryClt;
        for (int i = 0; i < packet.rows.size(); ++i) {
            Row r;
            r.start = packet.value(i, "starttime").toString();
            r.end = packet.value(i, "endtime").toString();
            r.late = centsOf(packet.value(i, "lateamount1"));
            r.early = centsOf(packet.value(i, "lateamount2"));
            r.absence = centsOf(packet.value(i, "absenceamount"));
            r.absenceType = packet.value(i, "absenceid").toLongLong();
            r.reviewer = packet.value(i, "empid").toLongLong();
            r.state = packet.value(i, "billstate").toInt();
            const Key k{packet.value(i, "staffid").toLongLong(), packet.value(i, "billdate").toDateTime().date()};
            if (out.contains(k))
                problems
                    << QStringLiteral("staff %1 on %2 listed twice").arg(k.first).arg(k.second.toString(Qt::ISODate));
            if (centsOf(packet.value(i, "by_totalamount")) != r.total())
                problems << QStringLiteral("staff %1 on %2: total %3 of %4")
                                .arg(k.first)
                                .arg(k.second.toString(Qt::ISODate),
                                     moneyOf(centsOf(packet.value(i, "by_totalamount"))), r.describe());
            out.insert(k, r);
        }
        return out;
    }

    static void compare(const QString &list, const QMap<Key, Row> &seen, const QMap<Key, Row> &model,
                        QStringList &problems)
    {
        QList<Key> keys = seen.keys() + model.keys();
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (const Key &k : keys) {
            const auto s = seen.constFind(k), m = model.constFind(k);
            const QString what =
                QStringLiteral("%1: staff %2 on %3: ").arg(list).arg(k.first).arg(k.second.toString(Qt::ISODate));
            if (s == seen.cend())
                problems << what + QStringLiteral("missing, the model has ") + m->describe();
            else if (m == model.cend())
                problems << what + QStringLiteral("listed ") + s->describe() + QStringLiteral(", the model has none");
            else if (!(*s == *m))
                problems << what + QStringLiteral("listed ") + s->describe() + QStringLiteral(", the model has ") +
                                m->describe();
        }
    }

    // The summary holds the model's rows, and one staff member's summary his; the abnormal
    // report the reviewed rows with a deduction; the sign-in desk's today list (its right
    // alone) today's rows, whatever range it asks for.
    QStringList problems(const Person &one, const QDate &today)
    {
        QStringList out;
        compare(QStringLiteral("summary"), listed(kRange, out), rows, out);
        QMap<Key, Row> own, abnormal, todays;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            if (it.key().first == one.id)
                own.insert(it.key(), *it);
            if (it->state == 1 && it->total() > 0)
                abnormal.insert(it.key(), *it);
            if (it.key().second == today)
                todays.insert(it.key(), *it);
        }
        compare(QStringLiteral("summary of ") + one.name,
                listed(kRange + QStringLiteral("and a.staffid=%1").arg(one.id), out), own, out);
        compare(QStringLiteral("abnormal report"), listed(kRange + kAbnormal, out), abnormal, out);
        compare(QStringLiteral("today list"), listed(kRange, out, desk), todays, out);
        return out;
    }

    // The June sheet made and read: each life's staff member's attendance deduction is the
    // sum of the model's reviewed rows of June.
    QStringList salaryProblems()
    {
        QStringList out;
        actAs(admin, true);
        QVariantList june{2026, 6};
        if (fx->call(OA_CreateSalary, june).status != S_OK_)
            return {QStringLiteral("the June sheet was not made: ") + QString::fromStdString(log())};
        const Answer a = simple(AA_Query, {"0", "0", "127", "1", "a.iyear=2026 and a.imonth=6"});
        if (a.status != S_OK_)
            return {QStringLiteral("query 127 refused: ") + a.result.value(0)};
        QMap<qint64, Cents> sheet;
        const RowPacket &packet = fx->session().queryClt;
        for (int i = 0; i < packet.rows.size(); ++i)
            sheet[packet.value(i, "staffid").toLongLong()] = centsOf(packet.value(i, "by_checkinginamt"));
        for (const Person &p : people) {
            Cents expected = 0;
            for (auto it = rows.cbegin(); it != rows.cend(); ++it)
                if (it.key().first == p.id && it.key().second.month() == 6 && it->state == 1)
                    expected += it->total();
            if (!sheet.contains(p.id))
                out << QStringLiteral("%1 has no June salary row").arg(p.name);
            else if (sheet[p.id] != expected)
                out << QStringLiteral("%1's June attendance deduction is %2, the model's %3")
                           .arg(p.name, moneyOf(sheet[p.id]), moneyOf(expected));
        }
        return out;
    }

    qint64 reviewer = 0, viewer = 0, desk = 0;
    QList<Person> people;
    QMap<int, QPair<QString, QString>> work; // weekday -> start, end
    QList<Band> bands;
    QMap<qint64, Cents> absenceTypes;
    QMap<Key, Row> rows;
    QSet<Key> deleted; // a deleted row's day is not prepared again
    QDate lastPrepared;
    bool reopened = false; // the last sign brought a reviewed row a new deduction
};

TEST_P(AttendanceLives, EveryStepKeepsTheSummaryAndTheAbnormalReportAsTheModelHasThem)
{
    constexpr quint64 kSeed = 20260601;
    const quint64 seed = envNumber("VENDREL_ATTENDANCE_SEED", kSeed);
    const int steps = int(envNumber("VENDREL_ATTENDANCE_STEPS", 700));
    const bool verbose = qEnvironmentVariableIsSet("VENDREL_ATTENDANCE_VERBOSE");
    Dice dice(seed);
    livestest::Tally tally;
    QDateTime now(kFirst, QTime(7, 40));
    const QStringList times{"08:00:00", "08:30:00", "09:00:00", "09:30:00", "10:00:00",
                            "12:00:00", "17:00:00", "17:30:00", "18:00:00"};
    int step = 0;
    while (step < steps && now.date() < kAfter) {
        ++step;
        // The clock: a few minutes on, an hour or two on, the night after midnight or the
        // next morning.
        int forced = -1; // 0 a night sign-off, 1 the desk opening in the morning
        if (now.time() < QTime(7, 0)) {
            now = QDateTime(now.date(), QTime(7, 30).addSecs(60 * dice.below(40)));
        } else if (dice.below(steps) < 31) { // the month's 30 days in about the life's steps
            const QDate next = now.date().addDays(1);
            if (dice.chance(25)) {
                now = QDateTime(next, QTime(0, 0).addSecs(60 * dice.below(100) + dice.below(60)));
                forced = 0;
            } else {
                now = QDateTime(next, QTime(7, 30).addSecs(60 * dice.below(40)));
                forced = dice.chance(70) ? 1 : -1;
            }
        } else {
            // Short steps in the morning, when staff sign on around the start of work.
            now = now.addSecs(60 * dice.below(now.time() < QTime(10, 0) ? 20 : 120) + dice.below(60));
        }
        if (now.date() >= kAfter)
            break;
        fx->clock().set(now);

        const QStringList before = stored();
        const QMap<Key, Row> modelBefore = rows;
        QString what, label;
        Answer a;
        bool expected = true, mayBeRefused = false;
        const int action = forced == 0 ? 40 : forced == 1 ? 67 : dice.below(100);
        if (action < 66) {
            // Signing on (0) or off (1) at the desk, the administrator's session: mostly on
            // in the morning and off in the afternoon.
            const int kind = forced == 0 ? 1 : dice.chance(now.time() < QTime(12, 0) ? 80 : 20) ? 0 : 1;
            Person &p = people[dice.below(int(people.size()))];
            const QString typed = p.password.isEmpty() ? (dice.chance(50) ? QString() : QStringLiteral("x"))
                                  : dice.chance(12)    ? QStringLiteral("wrong")
                                                       : p.password;
            label = kind == 0 ? QStringLiteral("sign on") : QStringLiteral("sign off");
            what = QStringLiteral("%1 of %2 at %3").arg(label, p.name, now.toString(Qt::ISODate));
            expected = modelSign(p, kind, typed, now, &mayBeRefused);
            if (reopened)
                label += QStringLiteral(" (a reviewed row back to review)");
            actAs(admin, true);
            a = simple(OA_Checkingin, {"1", QString::number(kind), QString::number(p.id), typed});
            if (a.status == S_OK_ && !p.password.isEmpty())
                p.wrongInARow = 0;
        } else if (action < 72) {
            label = QStringLiteral("prepare");
            what = QStringLiteral("the desk opens at %1").arg(now.toString(Qt::ISODate));
            modelPrepare(now.date());
            actAs(admin, true);
            a = simple(OA_Checkingin, {"0", "0", "0", ""});
        } else if (action < 92) {
            // Approving (2) or deleting (3) a row: the reviewer, the administrator or one
            // without the right; a row that is there, or one that never was.
            const bool approving = action < 84;
            const int who = dice.below(10);
            const qint64 actor = who < 8 ? reviewer : who < 9 ? admin : viewer;
            actAs(actor, actor == admin);
            // The approval list opens on today's open rows: half the picks are among them.
            QList<Key> keys = rows.keys(), todays;
            for (const Key &k : keys)
                if (k.second == now.date() && rows[k].state == 0)
                    todays << k;
            if (!todays.isEmpty() && dice.chance(50))
                keys = todays;
            const bool some = !keys.isEmpty() && !dice.chance(8);
            const Key key = some ? dice.pick(keys) : Key{0, QDate()};
            const QString id = some ? rowId(key) : QStringLiteral("999999");
            const bool may = actor != viewer && (some && rows[key].state == 0 && key.first != actor);
            label = approving ? QStringLiteral("approve") : QStringLiteral("delete");
            if (some && key.second == now.date())
                label += QStringLiteral(" today's row");
            if (approving) {
                const QList<qint64> types = absenceTypes.keys();
                const qint64 type = dice.chance(5) ? 999999 : dice.pick(types);
                const int amountPick = dice.below(20);
                const QString amount = amountPick < 10   ? moneyOf(absenceTypes.value(type))
                                       : amountPick < 15 ? QStringLiteral("0")
                                       : amountPick < 19 ? QStringLiteral("12.346")
                                                         : QStringLiteral("-3");
                const Cents cents = amountPick < 10 ? absenceTypes.value(type) : amountPick < 15 ? 0 : 1235;
                expected = may && absenceTypes.contains(type) && amountPick < 19;
                what = QStringLiteral("approve row %1 (staff %2 on %3) as type %4 for %5 by %6")
                           .arg(id)
                           .arg(key.first)
                           .arg(key.second.toString(Qt::ISODate))
                           .arg(type)
                           .arg(amount)
                           .arg(actor);
                a = simple(OA_Checkingin, {"2", id, QString::number(type), amount, QStringLiteral("审核"), "0"});
                if (expected) {
                    Row &r = rows[key];
                    r.absenceType = type;
                    r.absence = cents;
                    r.reviewer = actor;
                    r.state = 1;
                }
            } else {
                expected = may;
                what = QStringLiteral("delete row %1 (staff %2 on %3) by %4")
                           .arg(id)
                           .arg(key.first)
                           .arg(key.second.toString(Qt::ISODate))
                           .arg(actor);
                a = simple(OA_Checkingin, {"3", id, "0"});
                if (expected) {
                    rows.remove(key);
                    deleted.insert(key);
                }
            }
        } else if (action < 97) {
            // The administrator changes the settings after signs were made: a weekday's
            // work time (a night shift, its start after its end, is refused), or a band.
            actAs(admin, true);
            if (dice.chance(65)) {
                const int week = dice.below(7);
                const QString from = dice.pick(times), to = dice.pick(times);
                const bool had = work.contains(week);
                const QString timeId =
                    acc().scalar("select checkingin_timeid from oa_checkingin_time where week=?", {week}).toString();
                if (had && dice.chance(20)) {
                    label = QStringLiteral("work time deleted");
                    what = QStringLiteral("delete the work time of weekday %1").arg(week);
                    a = simple(AA_Delete1, {"oa_checkingin_time", "checkingin_timeid=" + timeId});
                    work.remove(week);
                } else {
                    label = QStringLiteral("set work time");
                    what = QStringLiteral("work time of weekday %1: %2 to %3").arg(week).arg(from, to);
                    expected = from <= to;
                    a = had ? simple(AA_Update1,
                                     {"oa_checkingin_time", QStringLiteral("starttime='%1',endtime='%2'").arg(from, to),
                                      "checkingin_timeid=" + timeId, "checkingin_timeid<0",
                                      "checkingin_timeid=" + timeId, "0"})
                            : simple(AA_Insert1, {"oa_checkingin_time", "week,starttime,endtime",
                                                  QStringLiteral("%1,'%2','%3'").arg(week).arg(from, to),
                                                  QStringLiteral("week=%1").arg(week), "星期", "checkingin_timeid"});
                    if (expected)
                        work[week] = {from, to};
                }
            } else {
                Band &b = bands[dice.below(int(bands.size()))];
                const QString own = QStringLiteral("checkingin_lateid=%1").arg(b.id);
                if (dice.chance(20) && b.from > 0) {
                    label = QStringLiteral("reverse band");
                    what = QStringLiteral("band %1 to end before it starts").arg(b.id);
                    expected = false;
                    a = simple(AA_Update1, {"oa_checkingin_late", "endmin=0", own, "checkingin_lateid<0", own, "0"});
                } else {
                    const Cents amount = QList<Cents>{0, 500, 1250, 3000, 4500}[dice.below(5)];
                    label = QStringLiteral("band amount");
                    what = QStringLiteral("band %1 deducts %2").arg(b.id).arg(moneyOf(amount));
                    a = simple(AA_Update1, {"oa_checkingin_late", "amount=" + moneyOf(amount), own,
                                            "checkingin_lateid<0", own, "0"});
                    b.amount = amount;
                }
            }
        } else {
            label = QStringLiteral("salary sheet");
            what = QStringLiteral("the June sheet made at %1").arg(now.toString(Qt::ISODate));
            const QStringList wrong = salaryProblems();
            ASSERT_TRUE(wrong.isEmpty()) << "seed " << seed << ", step " << step << " (" << what.toStdString() << "):\n"
                                         << wrong.join('\n').toStdString() << "\n"
                                         << log();
            tally.add(label, true, {});
            continue;
        }

        const bool done = a.status == S_OK_;
        tally.add(label, done, a.result.value(0));
        QStringList wrong;
        if (mayBeRefused && !done)
            rows = modelBefore; // a right password after five wrong ones may find the desk blocked
        else if (done != expected)
            wrong << QStringLiteral("the model expected it %1").arg(expected ? "done" : "refused");
        if (!done) {
            const QStringList after = stored();
            if (after != before)
                wrong << QStringLiteral("a refused step wrote:\nbefore:\n%1\nafter:\n%2")
                             .arg(before.join('\n'), after.join('\n'));
        }
        if (wrong.isEmpty())
            wrong = problems(people[step % people.size()], now.date());
        ASSERT_TRUE(wrong.isEmpty()) << "seed " << seed << ", step " << step << " (" << what.toStdString() << ", "
                                     << (done ? "done" : "refused: " + a.result.value(0).toStdString()) << "):\n"
                                     << wrong.join('\n').toStdString() << "\n"
                                     << log();
    }

    // The morning after the month: the desk prepares its last days, and the sheet deducts
    // what the abnormal report lists.
    now = QDateTime(kAfter, QTime(8, 0));
    fx->clock().set(now);
    modelPrepare(kAfter);
    actAs(admin, true);
    ASSERT_EQ(simple(OA_Checkingin, {"0", "0", "0", ""}).status, S_OK_) << log();
    QStringList wrong = problems(people.first(), kAfter);
    wrong += salaryProblems();
    ASSERT_TRUE(wrong.isEmpty()) << "seed " << seed << ", after the month:\n" << wrong.join('\n').toStdString();
    QStringList ignored;
    Cents reported = 0, deducted = 0;
    for (const Row &r :
         listed(QStringLiteral(" a.billdate>='2026-06-01' and a.billdate<='2026-06-30' ") + kAbnormal, ignored))
        reported += r.total();
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        if (it.key().second.month() == 6 && it->state == 1)
            deducted += it->total();
    EXPECT_EQ(reported, deducted) << "seed " << seed;

    // Enough of the life happened for it to mean something: days passed, rows were
    // approved and deleted, signs were refused.
    EXPECT_GT(tally.moved(), step / 3) << "seed " << seed;
    EXPECT_GE(step, steps / 2) << "seed " << seed << ": the month ended after " << step << " steps";
    const auto doneOf = [&](const QString &prefix) {
        int n = 0;
        for (auto it = tally.done.cbegin(); it != tally.done.cend(); ++it)
            n += it.key().startsWith(prefix) ? it.value() : 0;
        return n;
    };
    EXPECT_GT(doneOf(QStringLiteral("approve")), 2) << "seed " << seed;
    EXPECT_GT(doneOf(QStringLiteral("delete")), 2) << "seed " << seed;
    if (seed == kSeed)
        EXPECT_GT(doneOf(QStringLiteral("sign off (")), 0) << "the life brought no reviewed row back to review";
    if (verbose)
        std::printf("%s\n", qPrintable(tally.summary().join('\n')));
}

INSTANTIATE_TEST_SUITE_P(Backends, AttendanceLives, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
