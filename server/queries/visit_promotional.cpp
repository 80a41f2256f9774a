// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the promotional visits: the bills (190: the list and the editor's
// rows, alias a the bill, c its customer, d its department, e its salesman, f its
// programme; under the operator's order scope, his own bills or his departments'), the
// visit days of one bill (191, " a.visitpromotionalid=" + the bill; as far as 190 shows
// the bill), and the reminders
// and visits (192: aa_callconfirm as a with the data of its bill b and customer c;
// " a.awoke=0" the reminders not yet confirmed, " a.awoke=1 and a.customerid=" a
// customer's visits; under the operator's order scope taken from the reminder's bill,
// his own bills' reminders or his departments', a visit recorded without a bill his
// own or anyone's; under 2702302 no reminder not yet confirmed); both give a bill's state
// by its end date and the server's day. And
// the navigation page's count of the reminders that are due:
// not confirmed, their day today or past, as the reminder list asks for them and shows
// them to the operator.
#include "catalogue.h"

#include "common/datetext.h"
#include "server/core/reminders.h"
#include "server/gate/gate.h"

#include <QDateTime>

namespace {

using vendrel::server::queries::Registrar;

const QString kBillState = QStringLiteral("case %1 when 0 then '执行中' else '已结束' end");
const QString kBillType =
    QStringLiteral("case %1 when 0 then '固定周期' when 1 then '阶段策略' when 2 then '固定日期' else '新建拜访' end");

// A bill runs while its end date is later than the day and has ended from its end date
// on: the state its last save stored is that day's, and the lists show the server's day's
// (billstate 0 执行中, 1 已结束), so that a bill does not run on past its end date. The
// text column, when given, follows the state. Rows without an end date (a visit recorded
// without a bill) keep theirs.
void billStatesOfToday(vendrel::RowPacket &rows, bool withText)
{
    const int stateF = rows.fieldIndex(QStringLiteral("billstate"));
    const int endF = rows.fieldIndex(QStringLiteral("enddate"));
    const int textF = withText ? rows.fieldIndex(QStringLiteral("by_billstate")) : -1;
    if (stateF < 0 || endF < 0)
        return;
    const QDateTime now = vendrel::gate::ScopedNow::current();
    const QDate today = (now.isValid() ? now : QDateTime::currentDateTime()).date();
    for (auto &r : rows.rows) {
        const QDate end = vendrel::dayOf(r.value(endF));
        if (!end.isValid())
            continue;
        const bool ended = end <= today;
        r[stateF] = qint64(ended ? 1 : 0);
        if (textF >= 0)
            r[textF] = ended ? QStringLiteral("已结束") : QStringLiteral("执行中");
    }
}

// The type of a reminder is its bill's; a visit recorded without a bill (billtype 0) is
// 新建拜访, and a visit confirmed on a bill deleted since has no type left.
const QString kVisitType = QStringLiteral("case when a.billtype = 0 then '新建拜访' else case b.billtype when 0 then "
                                          "'固定周期' when 1 then '阶段策略' when 2 then '固定日期' end end");

vendrel::server::queries::Entry bills()
{
    vendrel::server::queries::Entry e{
        .number = 190,
        .select = "a.visitpromotionalid, a.billcode, a.billdate, a.opid, a.customerid, a.billtype, "
                  "coalesce(a.remind, 0) as remind, a.visitprogrammeid, a.startdate, a.enddate, a.triggerdate, "
                  "a.departmentid, a.salesmanid, a.remark, a.billstate, " +
                  kBillState.arg(QStringLiteral("a.billstate")) + " as by_billstate, " +
                  kBillType.arg(QStringLiteral("a.billtype")) +
                  " as by_billtype, o.name as by_op, c.name as by_customer, c.tablecode as by_customerno, "
                  "c.linkman, c.phone, c.adr, f.name as by_visitprogramme, d.name as by_department, "
                  "e.name as by_salesman",
        .from = "aa_visitpromotional a left join aa_company c on c.companyid = a.customerid "
                "left join aa_department d on d.departmentid = a.departmentid "
                "left join aa_staff e on e.staffid = a.salesmanid "
                "left join aa_visitprogramme f on f.visitprogrammeid = a.visitprogrammeid "
                "left join aa_staff o on o.staffid = a.opid",
        .aliases = {{"a", "aa_visitpromotional"},
                    {"c", "aa_company"},
                    {"d", "aa_department"},
                    {"e", "aa_staff"},
                    {"f", "aa_visitprogramme"}},
        .sortKey = "a.visitpromotionalid desc",
        .columns = {"visitpromotionalid",
                    "billcode",
                    "billdate",
                    "opid",
                    "customerid",
                    "billtype",
                    "remind",
                    "visitprogrammeid",
                    "startdate",
                    "enddate",
                    "triggerdate",
                    "departmentid",
                    "salesmanid",
                    "remark",
                    "billstate",
                    "by_billstate",
                    "by_billtype",
                    "by_op",
                    "by_customer",
                    "by_customerno",
                    "linkman",
                    "phone",
                    "adr",
                    "by_visitprogramme",
                    "by_department",
                    "by_salesman"},
        .completeRows = [](vendrel::db::Connection &, vendrel::RowPacket &rows) { billStatesOfToday(rows, true); }};
    e.scopes = vendrel::server::queries::orderScopes();
    return e;
}

// The reminders and visits under the scope of their bill b: a salesman kept to his own
// business sees his bills' reminders and the visits he recorded himself; one bound to
// departments those of his departments' bills and the visits recorded without a bill.
QList<vendrel::server::queries::DataScope> reminderScopes()
{
    using vendrel::server::queries::ScopeKind;
    return {{ScopeKind::OwnBusiness,
             QStringLiteral("(b.salesmanid = {op} or (b.visitpromotionalid is null and a.opid = {op}))")},
            {ScopeKind::Departments, QStringLiteral("(b.visitpromotionalid is null or exists (select 1 from "
                                                    "aa_staffdepartment sd where sd.departmentid = b.departmentid "
                                                    "and sd.staffid = {op}))")}};
}

const Registrar reg({
    bills(),
    {.number = 191,
     .select = "a.visitpromotionaldetailid, a.visitpromotionalid, a.reminderdate, a.remark",
     .from = "aa_visitpromotionaldetail a",
     .aliases = {{"a", "aa_visitpromotionaldetail"}},
     .orderBy = "a.reminderdate, a.visitpromotionaldetailid",
     .paged = false,
     .columns = {"visitpromotionaldetailid", "visitpromotionalid", "reminderdate", "remark"},
     // A bill's days are read as far as the bill list shows the bill.
     .owners = {{"", "aa_visitpromotional", "visitpromotionalid", "visitpromotionalid"}}},
    {.number = 192,
     .select = "a.callconfirmid, a.customerid, a.billcode, a.billdate, a.opid, a.awoke, a.opinion, a.reminddate, "
               "a.referbillid, coalesce(b.billtype, -1) as billtype, coalesce(b.billstate, 0) as billstate, "
               "case a.awoke when 0 then '未确认' else '已确认' end as by_billstate, " +
               kVisitType +
               " as by_billtype, o.name as by_op, c.name as by_customer, c.tablecode as by_customerno, c.linkman, "
               "c.phone, c.adr, b.startdate, b.enddate, coalesce(b.remind, 0) as remind, f.name as by_visitprogramme, "
               "d.name as by_department, e.name as by_salesman, b.remark",
     .from = "aa_callconfirm a left join aa_visitpromotional b on b.visitpromotionalid = a.referbillid "
             "left join aa_company c on c.companyid = a.customerid "
             "left join aa_department d on d.departmentid = b.departmentid "
             "left join aa_staff e on e.staffid = b.salesmanid "
             "left join aa_visitprogramme f on f.visitprogrammeid = b.visitprogrammeid "
             "left join aa_staff o on o.staffid = a.opid",
     .scopes = reminderScopes(),
     .aliases = {{"a", "aa_callconfirm"}, {"b", "aa_visitpromotional"}, {"c", "aa_company"}},
     .sortKey = "a.reminddate, a.callconfirmid",
     .columns = {"callconfirmid",
                 "customerid",
                 "billcode",
                 "billdate",
                 "opid",
                 "awoke",
                 "opinion",
                 "reminddate",
                 "referbillid",
                 "billtype",
                 "billstate",
                 "by_billstate",
                 "by_billtype",
                 "by_op",
                 "by_customer",
                 "by_customerno",
                 "linkman",
                 "phone",
                 "adr",
                 "startdate",
                 "enddate",
                 "remind",
                 "by_visitprogramme",
                 "by_department",
                 "by_salesman",
                 "remark"},
     // Under 2702302 (查看促销拜访提醒) a non-administrator is shown no reminder not yet
     // confirmed, as his navigation page opens him no reminder list: he neither reads nor
     // confirms one, and none is counted for him. The visits confirmed stay his to read.
     .hidden = {{"2702302", "a.awoke = 0"}},
     // A reminder shows its bill's state of the day.
     .completeRows = [](vendrel::db::Connection &, vendrel::RowPacket &rows) { billStatesOfToday(rows, false); }},
});

const vendrel::server::reminders::CountRegistrar
    due("PromotionalVisitDue", 192, "a.awoke = 0 and a.reminddate is not null and {date:a.reminddate} <= {today}");

} // namespace
