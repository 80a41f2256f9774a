// SPDX-License-Identifier: GPL-3.0-or-later
// Promotional-visit bills (促销拜访, aa_visitpromotional): visits planned for one
// customer between a start and an end date, at a fixed cycle, on a fixed day of the
// month or by the steps of a programme. The editor writes the bill row alone through
// AA_Insert1 and AA_Update1; the server writes the rest in the same transaction: the
// bill's visit days (aa_visitpromotionaldetail, query 191) and one reminder for each
// day of visits in aa_callconfirm (billtype 1, referbillid the bill, reminddate the day), which
// the clerk confirms with an opinion (AA_Update1) or beside which he records a visit
// made without a reminder (AA_Insert1, billtype 0, confirmed at once).
//
// Business rules of a bill (checked after every insert and change, refused with the
// editor's own messages; nothing is written then):
// - a customer in use (customer, not the walk-in customer 1); a type 0 "固定周期",
//   1 "阶段策略" or 2 "固定日期"; a start date before the end date; a remark within 500
//   bytes (GBK); a programme, department and salesman named exist (a salesman the save
//   puts there is one in use, as the 业务员 box lists them; one who left since keeps his
//   bills changeable);
// - 固定周期: a visit on the start date and then every remind days up to the end date
//   (remind 0: none); 固定日期: a visit on day remind (1..28) of every month between
//   the dates (0: none); 阶段策略: a visit the programme's days of each step after the
//   start date, within the end date, with the step's remark; a programme without steps
//   is refused; at most 1000 visits;
// - the server keeps billdate (the saving day) and opid (the operator) of a new bill,
//   triggerdate (the start date) and billstate (0 while the end date is later than the
//   saving day, else 1, rewritten by every save); what a client sends for them is
//   dropped;
// - a change or delete keeps to the bills the list (query 190) shows the operator, and a
//   new or changed bill stays in it (not entered for another salesman or department);
// - a save that touches the plan rebuilds the visit days and the reminders not yet
//   confirmed: an open reminder of a day the plan keeps stays as it is, those of days
//   it dropped go; a confirmed reminder stays, and its day gets no second reminder;
// - a deleted bill takes its visit days and its unconfirmed reminders; the confirmed
//   ones stay as the customer's visits;
// - a programme, department, salesman or customer that a bill names is not deleted.
//
// Rules of a reminder or visit (aa_callconfirm): 0200803 records a visit (confirmed,
// awoke 1, billtype 0: a reminder is made only by the server; its code the next of series
// 36, drawn by the server) of a customer the
// operator's customer directory (query 1031) shows him, 0200804 confirms a
// reminder: only opinion and awoke, once (a confirmed one is not confirmed again, one no
// longer on file is refused), never back to unconfirmed; an opinion is required, within 500 bytes (a recorded visit's:
// "【新建拜访】" and up to 490 bytes typed); an operator without the right gets
// "您没有此项权限，请联系管理员！".
#include "common/datetext.h"
#include "common/text.h"
#include "server/core/billregistry.h"
#include "server/core/insertstamps.h"
#include "server/core/procedures.h"
#include "server/core/refusals.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>

VENDREL_SCHEMA_STEP(acc_1341_visit_promotional, AccountSet, "1341-visit-promotional")
{
    vendrel::server::execTypedSql(
        db, {"create table aa_visitpromotional (visitpromotionalid {id}, billcode varchar(50) not null, "
             "billdate {dt}, opid integer, customerid integer not null, billtype integer not null default 0, "
             "remind integer, visitprogrammeid integer, startdate {dt} not null, enddate {dt} not null, "
             "triggerdate {dt}, departmentid integer, salesmanid integer, remark varchar(500), "
             "billstate integer not null default 0)",
             "create index aa_visitpromotional_customer on aa_visitpromotional (customerid)",
             "create index aa_visitpromotional_programme on aa_visitpromotional (visitprogrammeid)",
             "create table aa_visitpromotionaldetail (visitpromotionaldetailid {id}, "
             "visitpromotionalid integer not null, reminderdate {dt} not null, remark varchar(200))",
             "create index aa_visitpromotionaldetail_bill on aa_visitpromotionaldetail (visitpromotionalid)",
             "alter table aa_callconfirm add column reminddate {dt}",
             "create index aa_callconfirm_bill on aa_callconfirm (referbillid)"});
}

namespace {

using vendrel::server::tables::Op;
using vendrel::server::tables::Registrar;
using vendrel::server::tables::RowWrite;
using vendrel::server::tables::WriteRefused;

constexpr int kBillList = 190;
constexpr int kReminderList = 192;
constexpr int kCustomerDirectory = 1031;
constexpr int kReminderKind = 1; // aa_callconfirm.billtype of a bill's reminder
constexpr int kRecordedSeries = 36; // the codes of the visits recorded without a reminder
constexpr int kMaxVisits = 1000;
constexpr int kRemarkBytes = 500;
constexpr int kOpinionBytes = 500;
// A recorded visit's opinion is the mark below and the text typed, 490 bytes at most.
const QString kRecordedMark = QStringLiteral("【新建拜访】");
constexpr int kRecordedBytes = 490;

const QString kNoCustomer = QStringLiteral("该客户名称不存在，请重新选择！");
const QString kNoType = QStringLiteral("单据类型不能为空！");
const QString kRemarkTooLong = QStringLiteral("备注太长！");
const QString kBadDates = QStringLiteral("日期选择不正确！");
const QString kBadDay = QStringLiteral("固定日期天必须在0到28之间！");
const QString kBadCycle = QStringLiteral("固定日期天不能小于0！");
const QString kNoProgramme = QStringLiteral("该策略名称不存在，请重新选择！");
const QString kNoSteps = QStringLiteral("明细不能为空，请新增！");
const QString kNoDepartment = QStringLiteral("该业务部门不存在，请重新选择！");
const QString kNoSalesman = QStringLiteral("该业务员不存在，请重新选择！");
const QString kTooManyVisits = QStringLiteral("拜访次数太多，请调整日期或天数！");
const QString kOpinionTooLong = QStringLiteral("意见太长！");
const QString kConfirmed = QStringLiteral("该拜访已确认，请刷新后重试！");
const QString kReminderGone = QStringLiteral("该拜访不存在，请刷新后重试！");

QVariant dayValue(const QDate &d) { return QDateTime(d, QTime(0, 0)); }

struct Bill {
    qint64 id = 0;
    int type = -1;
    int remind = 0;
    qint64 programme = 0, customer = 0, department = 0, salesman = 0;
    QDate start, end;
    QString code, remark;
    QVariant billdate, opid;
};

Bill readBill(vendrel::db::Connection &db, qint64 id)
{
    const vendrel::RowPacket rows = db.query(
        QStringLiteral("select billtype, coalesce(remind, 0), coalesce(visitprogrammeid, 0), coalesce(customerid, 0), "
                       "coalesce(departmentid, 0), coalesce(salesmanid, 0), startdate, enddate, billcode, remark, "
                       "billdate, opid from aa_visitpromotional where visitpromotionalid = ?"),
        {id});
    Bill b;
    if (rows.rows.isEmpty())
        return b;
    const auto &r = rows.rows.first();
    b.id = id;
    b.type = r.value(0).toInt();
    b.remind = r.value(1).toInt();
    b.programme = r.value(2).toLongLong();
    b.customer = r.value(3).toLongLong();
    b.department = r.value(4).toLongLong();
    b.salesman = r.value(5).toLongLong();
    b.start = vendrel::dayOf(r.value(6));
    b.end = vendrel::dayOf(r.value(7));
    b.code = r.value(8).toString();
    b.remark = r.value(9).toString();
    b.billdate = r.value(10);
    b.opid = r.value(11);
    return b;
}

bool exists(vendrel::db::Connection &db, const QString &sql, qint64 id)
{
    return db.scalar(sql, {id}).toLongLong() > 0;
}

// One planned visit: its day and remark.
struct Visit {
    QDate day;
    QString remark;
};

// The visits of a bill by its type (see the file's head); refuses a plan that makes
// more than kMaxVisits.
QString planVisits(vendrel::db::Connection &db, const Bill &b, QList<Visit> *out)
{
    if (b.type == 0 && b.remind > 0) {
        for (QDate d = b.start; d <= b.end; d = d.addDays(b.remind)) {
            if (out->size() >= kMaxVisits)
                return kTooManyVisits;
            *out << Visit{d, QStringLiteral("固定周期")};
        }
    } else if (b.type == 2 && b.remind > 0) {
        for (QDate month(b.start.year(), b.start.month(), 1); month <= b.end; month = month.addMonths(1)) {
            const QDate d(month.year(), month.month(), b.remind);
            if (d < b.start || d > b.end)
                continue;
            if (out->size() >= kMaxVisits)
                return kTooManyVisits;
            *out << Visit{d, QStringLiteral("固定日期")};
        }
    } else if (b.type == 1) {
        const vendrel::RowPacket steps = db.query(
            QStringLiteral("select reminderdate, remark from aa_visitprogrammedetail where visitprogrammeid = ? "
                           "order by reminderdate, visitprogrammedetailid"),
            {b.programme});
        if (steps.rows.isEmpty())
            return kNoSteps;
        for (const auto &s : steps.rows) {
            const QDate d = b.start.addDays(s.value(0).toInt());
            if (d < b.start || d > b.end)
                continue;
            if (out->size() >= kMaxVisits)
                return kTooManyVisits;
            *out << Visit{d, s.value(1).toString()};
        }
    }
    return QString();
}

// The bill's own rules; names: the columns the write named (all of them for an insert).
QString billRules(vendrel::db::Connection &db, const Bill &b, Op op, const QStringList &names)
{
    auto named = [&](const char *c) { return op == Op::Add || names.contains(QLatin1String(c), Qt::CaseInsensitive); };
    if (named("customerid") &&
        !exists(
            db,
            QStringLiteral("select count(*) from aa_company where companyid = ? and companyid > 1 and customer <> 0 "
                           "and coalesce(useflag, 0) = 0"),
            b.customer))
        return kNoCustomer;
    if (b.type < 0 || b.type > 2)
        return kNoType;
    if (vendrel::textWidth(b.remark) > kRemarkBytes)
        return kRemarkTooLong;
    if (!b.start.isValid() || !b.end.isValid() || b.start >= b.end)
        return kBadDates;
    if (b.type == 2 && (b.remind < 0 || b.remind > 28))
        return kBadDay;
    if (b.type == 0 && b.remind < 0)
        return kBadCycle;
    if ((b.type == 1 || b.programme > 0) &&
        !exists(db, QStringLiteral("select count(*) from aa_visitprogramme where visitprogrammeid = ?"), b.programme))
        return kNoProgramme;
    if (b.department > 0 && named("departmentid") &&
        !exists(db, QStringLiteral("select count(*) from aa_department where departmentid = ?"), b.department))
        return kNoDepartment;
    if (b.salesman > 0 && named("salesmanid") &&
        !exists(db,
                QStringLiteral("select count(*) from aa_staff where staffid = ? and salesman <> 0 and "
                               "coalesce(useflag, 0) = 0"),
                b.salesman))
        return kNoSalesman;
    return QString();
}

// The visit days of the bill made again, and its reminders not yet confirmed with them:
// an open reminder whose day the plan keeps stays the same row (with the bill's customer
// and code), so that a clerk confirming it from the list he read still finds it; the
// open ones of days the plan dropped go, and each new day gets one (one a day, however
// many visit days fall on it).
void rebuildVisits(vendrel::db::Connection &db, const Bill &b, const QList<Visit> &visits)
{
    db.exec(QStringLiteral("delete from aa_visitpromotionaldetail where visitpromotionalid = ?"), {b.id});
    QSet<QDate> planned;
    for (const Visit &v : visits)
        planned.insert(v.day);
    QSet<QDate> confirmed;
    QHash<QDate, qint64> open;
    for (const auto &r : db.query(QStringLiteral("select callconfirmid, reminddate, awoke from aa_callconfirm where "
                                                 "billtype = ? and referbillid = ? order by callconfirmid"),
                                  {kReminderKind, b.id})
                             .rows) {
        const QDate day = vendrel::dayOf(r.value(1));
        if (r.value(2).toInt() != 0)
            confirmed.insert(day);
        else if (planned.contains(day) && !open.contains(day))
            open.insert(day, r.value(0).toLongLong());
        else
            db.exec(QStringLiteral("delete from aa_callconfirm where callconfirmid = ?"), {r.value(0)});
    }
    // Two steps of a programme may fall on one day: that day is reminded once.
    QSet<QDate> reminded;
    for (const Visit &v : visits) {
        db.exec(QStringLiteral("insert into aa_visitpromotionaldetail (visitpromotionalid, reminderdate, remark) "
                               "values (?, ?, ?)"),
                {b.id, dayValue(v.day), v.remark});
        if (reminded.contains(v.day))
            continue;
        reminded.insert(v.day);
        if (confirmed.contains(v.day)) {
            if (open.contains(v.day))
                db.exec(QStringLiteral("delete from aa_callconfirm where callconfirmid = ?"), {open.value(v.day)});
            continue;
        }
        if (open.contains(v.day)) {
            db.exec(QStringLiteral("update aa_callconfirm set customerid = ?, billcode = ? where callconfirmid = ?"),
                    {b.customer, b.code, open.value(v.day)});
            continue;
        }
        db.exec(QStringLiteral("insert into aa_callconfirm (billtype, referbillid, customerid, billcode, billdate, "
                               "opid, awoke, reminddate) values (?, ?, ?, ?, ?, ?, 0, ?)"),
                {kReminderKind, b.id, b.customer, b.code, b.billdate, b.opid, dayValue(v.day)});
    }
}

// A change or delete keeps to the bills the operator's list shows.
QString billScope(const RowWrite &w)
{
    for (const QVariant &k : w.keys)
        if (!vendrel::server::bills::listShows(w.p, kBillList, QStringLiteral("visitpromotionalid"), k.toLongLong()))
            return vendrel::server::bills::kOutOfScope;
    return QString();
}

// After an insert or change: the rules, the server's own columns and the visits.
QString billWritten(const RowWrite &w)
{
    const QDate today = w.p.now().date();
    static const QStringList plan = {"billtype", "remind",     "visitprogrammeid", "startdate",
                                     "enddate",  "customerid", "billcode"};
    bool replan = w.op == Op::Add;
    for (const QString &c : plan)
        replan = replan || w.names.contains(c, Qt::CaseInsensitive);
    for (const QVariant &k : w.keys) {
        const qint64 id = k.toLongLong();
        if (w.op == Op::Add)
            w.p.db.exec(QStringLiteral("update aa_visitpromotional set billdate = ?, opid = ? where "
                                       "visitpromotionalid = ?"),
                        {dayValue(today), w.who.id, id});
        const Bill b = readBill(w.p.db, id);
        if (const QString why = billRules(w.p.db, b, w.op, w.names); !why.isEmpty())
            return why;
        // A new or changed bill stays in the operator's list: his own under 2700202, else
        // his departments'; a bill entered for another salesman or department is not his.
        if (!vendrel::server::bills::listShows(w.p, kBillList, QStringLiteral("visitpromotionalid"), id))
            return vendrel::server::bills::kOutOfScope;
        w.p.db.exec(QStringLiteral("update aa_visitpromotional set triggerdate = startdate, billstate = ? where "
                                   "visitpromotionalid = ?"),
                    {b.end > today ? 0 : 1, id});
        // A change that leaves the plan keeps the visits (also those of a programme
        // whose steps were deleted since).
        if (!replan)
            continue;
        QList<Visit> visits;
        if (const QString why = planVisits(w.p.db, b, &visits); !why.isEmpty())
            return why;
        rebuildVisits(w.p.db, b, visits);
    }
    return QString();
}

// A deleted bill's visit days and unconfirmed reminders go with it.
void dropBillVisits(vendrel::db::Connection &db, Op op, const QVariantList &)
{
    if (op != Op::Delete)
        return;
    db.exec(QStringLiteral("delete from aa_visitpromotionaldetail where not exists (select 1 from aa_visitpromotional "
                           "b where b.visitpromotionalid = aa_visitpromotionaldetail.visitpromotionalid)"));
    db.exec(QStringLiteral("delete from aa_callconfirm where billtype = %1 and awoke = 0 and not exists (select 1 "
                           "from aa_visitpromotional b where b.visitpromotionalid = aa_callconfirm.referbillid)")
                .arg(kReminderKind));
}

// A confirmation changes the opinion and the flag of a reminder not yet confirmed,
// one that the operator's reminder list shows.
QString reminderBefore(const RowWrite &w)
{
    for (const QString &n : w.names)
        if (n.compare(QLatin1String("opinion"), Qt::CaseInsensitive) != 0 &&
            n.compare(QLatin1String("awoke"), Qt::CaseInsensitive) != 0)
            throw WriteRefused(QStringLiteral("aa_callconfirm: a confirmation writes opinion and awoke only, not ") +
                               n.left(40));
    for (const QVariant &k : w.keys) {
        if (w.p.db.scalar(QStringLiteral("select awoke from aa_callconfirm where callconfirmid = ?"), {k}).toInt() != 0)
            return kConfirmed;
        if (!vendrel::server::bills::listShows(w.p, kReminderList, QStringLiteral("callconfirmid"), k.toLongLong()))
            return vendrel::server::bills::kOutOfScope;
    }
    return QString();
}

// A recorded visit is of a customer the operator's customer directory shows him (an
// operator bound to departments: the customers whose salesman he is), from whose list of
// visits he records it, and stays in his list of visits.
bool recordedInScope(const RowWrite &w, qint64 id)
{
    const qint64 customer =
        w.p.db.scalar(QStringLiteral("select customerid from aa_callconfirm where callconfirmid = ?"), {id})
            .toLongLong();
    return vendrel::server::bills::listShows(w.p, kCustomerDirectory, QStringLiteral("companyid"), customer) &&
           vendrel::server::bills::listShows(w.p, kReminderList, QStringLiteral("callconfirmid"), id);
}

// A visit stays confirmed, a recorded visit is confirmed from the start, of a customer in
// the operator's scope, and the opinion fits. A recorded visit then takes the next code of
// its series (36), drawn here in the save's transaction, so that a refused visit spends
// no number and no two visits share one; it keeps the code it came with only when its
// connection drew that code itself (a client that draws before it saves) and no other
// visit or bill holds it.
QString reminderWritten(const RowWrite &w)
{
    for (const QVariant &k : w.keys) {
        const vendrel::RowPacket rows = w.p.db.query(
            QStringLiteral("select awoke, billtype, opinion from aa_callconfirm where callconfirmid = ?"), {k});
        if (rows.rows.isEmpty())
            continue;
        const auto &r = rows.rows.first();
        if (r.value(0).toInt() == 0)
            throw WriteRefused(QStringLiteral("aa_callconfirm: a visit must be confirmed (awoke=1)"));
        if (w.op == Op::Add && r.value(1).toInt() != 0)
            throw WriteRefused(QStringLiteral("aa_callconfirm: reminders of bills are made by the server"));
        const QString opinion = r.value(2).toString();
        if (w.op == Op::Add && !recordedInScope(w, k.toLongLong()))
            return vendrel::server::bills::kOutOfScope;
        const bool recorded = w.op == Op::Add && opinion.startsWith(kRecordedMark);
        if (recorded ? vendrel::textWidth(opinion.mid(kRecordedMark.size())) > kRecordedBytes
                     : vendrel::textWidth(opinion) > kOpinionBytes)
            return kOpinionTooLong;
        if (w.op != Op::Add)
            continue;
        const QString sent =
            w.p.db.scalar(QStringLiteral("select billcode from aa_callconfirm where callconfirmid = ?"), {k})
                .toString();
        if (vendrel::server::bills::takeDrawnCode(w.p.session, kRecordedSeries, sent) &&
            w.p.db.scalar(
                      QStringLiteral("select count(*) from aa_callconfirm where billcode = ? and callconfirmid <> ?"),
                      {sent, k})
                        .toLongLong() +
                    w.p.db.scalar(QStringLiteral("select count(*) from aa_visitpromotional where billcode = ?"), {sent})
                        .toLongLong() ==
                0)
            continue;
        // The code sent (the preview of this very draw) is no holder the draw passes over.
        w.p.db.exec(QStringLiteral("update aa_callconfirm set billcode = null where callconfirmid = ?"), {k});
        QString code;
        try {
            code = vendrel::server::bills::drawBillCode(w.p, kRecordedSeries);
        } catch (const vendrel::server::bills::BillRefused &e) {
            return e.text();
        }
        w.p.db.exec(QStringLiteral("update aa_callconfirm set billcode = ? where callconfirmid = ?"), {code, k});
    }
    return QString();
}

// 促销拜访 (area 02, item 008): add 0200803, change 0200804, delete 0200805; the
// reminders: a recorded visit 0200803, a confirmation 0200804.
const Registrar visitBills({
    {.table = "aa_visitpromotional",
     .add = {"0200803"},
     .change = {"0200804"},
     .remove = {"0200805"},
     .dropped = {"billdate", "opid", "triggerdate", "billstate"},
     .unique = {{"billcode"}},
     .follow = dropBillVisits,
     .checkBefore = billScope,
     .checkAfter = billWritten,
     // A change that finds no bill: another clerk deleted it since it was read.
     .goneRefusal = vendrel::server::bills::kBillGone,
     .required = {{.column = "billcode", .caption = "编号"},
                  {.column = "customerid", .caption = "客户名称", .reference = true},
                  {.column = "billtype", .caption = "单据类型"},
                  {.column = "startdate", .caption = "开始日期"},
                  {.column = "enddate", .caption = "截至日期"}}},
    {.table = "aa_callconfirm",
     .add = {"0200803"},
     .change = {"0200804"},
     .serverColumns = {"billtype", "referbillid", "reminddate"},
     .writable = {"opinion", "awoke", "billcode", "customerid", "billdate", "opid"},
     .flags = {"awoke"},
     .checkBefore = reminderBefore,
     .checkAfter = reminderWritten,
     // A confirmation that finds no reminder (its bill deleted, or its day taken out of
     // the plan, since the list was read): it would answer as confirmed and store nothing.
     .goneRefusal = kReminderGone,
     // The reminder desk's 拜访确认 and the visit entry show the server's message.
     .rightRefusal = vendrel::server::kNoRight,
     .required = {{.column = "opinion", .caption = "确认意见"},
                  {.column = "customerid", .caption = "客户名称", .reference = true}}},
});

// The visit reminders and a customer's visits page by reminder date (query 192): the
// index ends in the reminder's key, so that their pages are read from it.
VENDREL_SCHEMA_STEP(acc_1410_visit_reminders_key, AccountSet, "1410-visit-reminders-key")
{
    db.exec(QStringLiteral("create index aa_callconfirm_reminddate on aa_callconfirm (reminddate, callconfirmid)"));
}

const vendrel::server::tables::InsertStampRegistrar visitStamps({
    {.table = "aa_callconfirm", .columns = {"opid", "billdate"}},
});

const vendrel::server::tables::ReferenceRegistrar visitReferences({
    {.table = "aa_visitprogramme", .by = "aa_visitpromotional", .column = "visitprogrammeid", .use = "促销拜访"},
    {.table = "aa_company", .by = "aa_visitpromotional", .column = "customerid", .use = "促销拜访"},
    {.table = "aa_department", .by = "aa_visitpromotional", .column = "departmentid", .use = "促销拜访"},
    {.table = "aa_staff", .by = "aa_visitpromotional", .column = "salesmanid", .use = "促销拜访"},
});

} // namespace
