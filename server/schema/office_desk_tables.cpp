// SPDX-License-Identifier: GPL-3.0-or-later
// Tables of the service desk: jobs (oa_jobdetail: registered, handled, approved), the
// SMS templates (oa_smscase) and the automatic SMS rules (oa_smstactics with their
// type rows oa_smstacticsdetail), and the rules by which clients write them, the
// call record and the SMS queue. Jobs are written only by the bill save (family 6,
// server/procs/office_jobs.cpp); the rules' evaluation is server/procs/office_smsrules.cpp.
#include "common/text.h"
#include "server/core/billregistry.h"
#include "server/core/insertstamps.h"
#include "server/core/procedures.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

// Jobs: billstate 0 registered, 1 handled (advice, result type telresultid, handler
// resultid at resultdate), 2 approved (approver empid at empdate).
VENDREL_SCHEMA_STEP(acc_1020_office_jobs, AccountSet, "1020-office-jobs")
{
    vendrel::server::execTypedSql(db, {
        "create table oa_jobdetail (jobdetailid {id}, billcode varchar(50), billdate {dt}, "
        "billstate integer not null default 0, content varchar(500), opid integer, jobtypeid integer, "
        "customerid integer, linkman varchar(50), phone varchar(50), adr varchar(200), remark varchar(100), "
        "departmentid integer, salesmanid integer, advice varchar(100), telresultid integer, resultid integer, "
        "resultdate {dt}, empid integer, empdate {dt})",
        "create index oa_jobdetail_billdate on oa_jobdetail (billdate)",
        "create index oa_jobdetail_state on oa_jobdetail (billstate, billdate)",
        "create index oa_jobdetail_customer on oa_jobdetail (customerid)",
    });
}

// 今日工单 reads the work orders of a range of dispatch dates, newest first: the index
// carries the key after the date, so that its count and its pages read the dates asked
// for, not the work orders of all the years.
VENDREL_SCHEMA_STEP(acc_1416_office_work_order_dates, AccountSet, "1416-office-work-order-date-index")
{
    db.exec(
        QStringLiteral("create index if not exists aa_workdetail_datekey on aa_workdetail (billdate, workdetailid)"));
}

// 确认完工 and 批量打印派工单 read the open work orders of an order kind whole: the index
// carries the state and the kind before the key, so that they read the open ones in the
// list's order and not every work order of the years.
VENDREL_SCHEMA_STEP(acc_1444_work_order_state_index, AccountSet, "1444-office-work-order-state-index")
{
    db.exec(QStringLiteral(
        "create index if not exists aa_workdetail_state on aa_workdetail (billstate, billtype, workdetailid)"));
}

// SMS templates and the automatic rules: billtype of a rule is its moment (0 repair
// completed, 1 installation completed, 2 sale audited, 3 delivery audited, 4 repair
// registered); useflag set switches the rule off. A type row names either a customer
// type or a provider type.
VENDREL_SCHEMA_STEP(acc_1021_office_sms_rules, AccountSet, "1021-office-sms-rules")
{
    vendrel::server::execTypedSql(db, {
        "create table oa_smscase (smscaseid {id}, name varchar(50) not null, namecode varchar(50), "
        "content varchar(500))",
        "create table oa_smstactics (smstacticsid {id}, billtype integer not null default 0, smscaseid integer, "
        "useflag integer not null default 0)",
        "create table oa_smstacticsdetail (smstacticsdetailid {id}, smstacticsid integer not null, "
        "customertypeid integer, providertypeid integer)",
        "create index oa_smstactics_moment on oa_smstactics (billtype, useflag)",
        "create index oa_smstacticsdetail_rule on oa_smstacticsdetail (smstacticsid)",
    });
}

namespace {

using vendrel::server::tables::BillRule;
using vendrel::server::tables::kAnyOperator;
using vendrel::server::tables::Op;
using vendrel::server::tables::ReferenceRegistrar;
using vendrel::server::tables::Registrar;
using vendrel::server::tables::Required;
using vendrel::server::tables::RowWrite;

const QString kNotOwnCall = QStringLiteral("只能修改自己的来电记录！");
const QString kCallClosed = QStringLiteral("该来电记录已结束，不能修改！");
const QString kHasRecording = QStringLiteral("该来电记录已有录音文件，不能修改！");
const QString kCallNotCompleted = QStringLiteral("保存失败！");
const QString kResendOnly = QStringLiteral("只能重新发送发送失败或放弃发送的短信！");
const QString kTemplateTooLong = QStringLiteral("内容太长，请重新输入！");
const QString kTemplateNameTooLong = QStringLiteral("名称太长，请重新输入！");
const QString kOneTypePerRow = QStringLiteral("每行只能选择一个客户类别或厂商类别！");
const QString kBadMoment = QStringLiteral("推送时机不正确！");
const QString kNoTemplate = QStringLiteral("内容模版不能为空！");

QString keyList(const QVariantList &keys)
{
    QStringList out;
    for (const QVariant &k : keys)
        out << QString::number(k.toLongLong());
    return out.isEmpty() ? QStringLiteral("-1") : out.join(QLatin1Char(','));
}

qint64 countWhere(const RowWrite &w, const QString &table, const QString &condition)
{
    return w.p.db
        .scalar(QStringLiteral("select count(*) from %1 where %2 in (%3) and (%4)")
                    .arg(table, w.key, keyList(w.keys), condition))
        .toLongLong();
}

// A change naming the recording and nothing else: the recording of a conversation
// that began after its call was recorded (the receiver lifted after the number rang in).
bool recordingOnly(const RowWrite &w)
{
    return w.names.size() == 1 && w.names.front().compare(QLatin1String("recordfile"), Qt::CaseInsensitive) == 0;
}

// The desk completes only the operator's own open call (billstate 0); a finished one
// and another operator's stay as they are. The recording is given once, to the
// operator's own call that has none yet, also when the desk finished it during the
// conversation.
QString openCallsOnly(const RowWrite &w)
{
    if (w.op != Op::Change)
        return QString();
    if (countWhere(w, QStringLiteral("oa_teldetail"), QStringLiteral("opid is null or opid <> %1").arg(w.who.id)) > 0)
        return kNotOwnCall;
    if (w.names.contains(QStringLiteral("recordfile"), Qt::CaseInsensitive)) {
        if (!recordingOnly(w))
            return kCallNotCompleted;
        if (countWhere(w, QStringLiteral("oa_teldetail"),
                       QStringLiteral("recordfile is not null and recordfile <> ''")) > 0)
            return kHasRecording;
    }
    if (!recordingOnly(w) && countWhere(w, QStringLiteral("oa_teldetail"), QStringLiteral("billstate <> 0")) > 0)
        return kCallClosed;
    return QString();
}

// A call is recorded open (billstate 0), with no caller, contact or call type, and
// completed (1) with the customer it came from, an existing one, and a call type that
// exists or none; no other state is taken.
// Its recording is a wave file or none: the list hands the file to the desktop's player,
// which would run a program or a script named there.
QString callStates(const RowWrite &w)
{
    const QString notWave =
        QStringLiteral("(recordfile is not null and recordfile <> '' and lower(recordfile) not like '%.wav')");
    // A new call is the call as the line reported it: who called, the contact and the
    // call type are the desk's, given when it completes the call.
    if (w.op == Op::Add)
        return countWhere(w, QStringLiteral("oa_teldetail"),
                          QStringLiteral("billstate <> 0 or customerid is not null or teltypeid is not null or "
                                         "(linkman is not null and linkman <> '') or ") +
                              notWave) > 0
                   ? kCallNotCompleted
                   : QString();
    if (w.op != Op::Change)
        return QString();
    if (recordingOnly(w))
        return countWhere(w, QStringLiteral("oa_teldetail"),
                          QStringLiteral("recordfile is null or recordfile = '' or ") + notWave) > 0
                   ? kCallNotCompleted
                   : QString();
    const QString completed = QStringLiteral(
        "billstate <> 1 or customerid is null or not exists (select 1 from aa_company c where c.companyid = "
        "oa_teldetail.customerid) or (teltypeid <> 0 and not exists (select 1 from aa_teltype t where t.teltypeid = "
        "oa_teldetail.teltypeid))");
    return countWhere(w, QStringLiteral("oa_teldetail"), completed) > 0 ? kCallNotCompleted : QString();
}

// A message is sent again only from failed (2) or given-up (4) rows, and a resend is
// exactly: back to waiting, no attempts counted. A delete takes a message of any state.
// Either takes only what 短信查询 shows the operator: received messages and his own
// (an administrator: every message).
QString resendFailedOnly(const RowWrite &w)
{
    if (!w.who.administrator &&
        countWhere(w, QStringLiteral("oa_sms"),
                   QStringLiteral("coalesce(billstate, 0) <> 3 and (opid is null or opid <> %1)").arg(w.who.id)) > 0)
        throw vendrel::server::tables::WriteRefused(QStringLiteral("oa_sms: a message of another operator"));
    if (w.op != Op::Change)
        return QString();
    if (countWhere(w, QStringLiteral("oa_sms"), QStringLiteral("billstate not in (2, 4)")) > 0)
        return kResendOnly;
    return QString();
}
// A resent message starts afresh: queued now (the rule's stamp), no result and no claim
// of the agent left from before.
QString resentAsWaiting(const RowWrite &w)
{
    if (w.op != Op::Change)
        return QString();
    if (countWhere(w, QStringLiteral("oa_sms"), QStringLiteral("billstate <> 0 or sendtimes <> 0")) > 0)
        return kResendOnly;
    w.p.db.exec(QStringLiteral("update oa_sms set sendresult = null, claimdate = null where smsid in (%1)")
                    .arg(keyList(w.keys)));
    return QString();
}

// Templates hold 50 bytes of name and 500 bytes of text (GBK: a Chinese character counts two).
QString templateLengths(const RowWrite &w)
{
    const vendrel::RowPacket rows = w.p.db.query(
        QStringLiteral("select name, content from oa_smscase where smscaseid in (%1)").arg(keyList(w.keys)));
    for (const auto &r : rows.rows) {
        if (vendrel::textWidth(r.value(0).toString()) > 50)
            return kTemplateNameTooLong;
        if (vendrel::textWidth(r.value(1).toString()) > 500)
            return kTemplateTooLong;
    }
    return QString();
}

// A rule's moment is one of the five, and its template one on file: a rule naming
// none would never send and list blank.
QString momentAndTemplateHold(const RowWrite &w)
{
    if (countWhere(w, QStringLiteral("oa_smstactics"), QStringLiteral("billtype < 0 or billtype > 4")) > 0)
        return kBadMoment;
    if (countWhere(
            w, QStringLiteral("oa_smstactics"),
            QStringLiteral("not exists (select 1 from oa_smscase c where c.smscaseid = oa_smstactics.smscaseid)")) > 0)
        return kNoTemplate;
    return QString();
}

// Each type row of a rule names exactly one of a customer type and a provider type
// (only null and 0 name none), one on file, and belongs to a rule that exists.
QString oneTypePerRow(vendrel::db::Connection &db)
{
    const qint64 bad =
        db.scalar(QStringLiteral("select count(*) from oa_smstacticsdetail d where "
                                 "(coalesce(d.customertypeid, 0) <> 0 and coalesce(d.providertypeid, 0) <> 0) or "
                                 "(coalesce(d.customertypeid, 0) = 0 and coalesce(d.providertypeid, 0) = 0) or "
                                 "(d.customertypeid <> 0 and not exists (select 1 from aa_customertype c "
                                 "where c.customertypeid = d.customertypeid)) or "
                                 "(d.providertypeid <> 0 and not exists (select 1 from aa_providertype v "
                                 "where v.providertypeid = d.providertypeid))"))
            .toLongLong();
    if (bad > 0)
        return kOneTypePerRow;
    const qint64 orphans = db.scalar(QStringLiteral("select count(*) from oa_smstacticsdetail d where not exists "
                                                    "(select 1 from oa_smstactics t where t.smstacticsid = d.smstacticsid)"))
                               .toLongLong();
    return orphans > 0 ? QStringLiteral("短信策略不存在，请刷新后重试！") : QString();
}

// A rule's type rows go with it.
void dropRuleTypes(vendrel::db::Connection &db, Op op, const QVariantList &)
{
    if (op == Op::Delete)
        db.exec(QStringLiteral("delete from oa_smstacticsdetail where not exists "
                               "(select 1 from oa_smstactics t where t.smstacticsid = oa_smstacticsdetail.smstacticsid)"));
}

const Registrar deskRules({
    // The main window records each reported call, open; the desk completes the
    // operator's own open calls with their customer and never rewrites what the device
    // reported. A call recorded as it rang gets the recording of its conversation once.
    {.table = "oa_teldetail",
     .add = {kAnyOperator},
     .change = {kAnyOperator},
     .writable = {"billdate", "telno", "tellineno", "billtype", "recordfile", "opid", "billstate", "customerid",
                  "linkman", "teltypeid"},
     .fixedColumns = {"billdate", "telno", "tellineno", "billtype"},
     .stamps = {"opid"},
     .checkBefore = openCallsOnly,
     .checkAfter = callStates},
    // The SMS query sends failed or given-up messages again; the queue is otherwise the
    // dialogs' (OA_Mysms) and the SMS agent's.
    {.table = "oa_sms",
     .change = {"2401404"},
     .remove = {"2401405"},
     .writable = {"billstate", "sendtimes"},
     .stamps = {"queuedate"},
     .checkBefore = resendFailedOnly,
     .checkAfter = resentAsWaiting},
    {.table = "oa_smscase",
     .add = {"2401203"},
     .change = {"2401204"},
     .remove = {"2401205"},
     .unique = {{"name"}},
     .wholeTableDelete = true,
     .checkAfter = templateLengths,
     .required = {{.column = "name", .caption = "名称"}}},
    {.table = "oa_smstactics",
     .add = {"2403103"},
     .change = {"2403104"},
     .remove = {"2403105"},
     .flags = {"useflag"},
     .wholeTableDelete = true,
     .follow = dropRuleTypes,
     .checkAfter = momentAndTemplateHold,
     .required = {{.column = "smscaseid", .caption = "内容模版", .reference = true}}},
    {.table = "oa_smstacticsdetail",
     .add = {"2403103", "2403104"},
     .change = {"2403104"},
     .remove = {"2403104", "2403105"},
     .invariant = oneTypePerRow,
     .required = {{.column = "smstacticsid", .caption = "短信策略", .reference = true}}},
});

// A call is recorded at the server's time: a workstation whose clock is wrong (or a
// client that says what it likes) would file the call on another day, out of the call
// records of today and of the customer's history as it happened.
const vendrel::server::tables::InsertStampRegistrar callStamps({{.table = "oa_teldetail", .columns = {"billdate"}}});

// Jobs: registration (kind 0, new), handling (kind 0 with the audit step), approval
// (kind 1) and deletion (kind 2) go through the bill save.
const Registrar jobBills({
    BillRule{.family = vendrel::server::bills::Jobs, .kind = 0, .add = {"2400703"}, .change = {"2400807"},
             .audit = {"2400807"}},
    BillRule{.family = vendrel::server::bills::Jobs, .kind = 1, .audit = {"2400907"}},
    BillRule{.family = vendrel::server::bills::Jobs, .kind = 2, .audit = {"2401105"}},
});

// A class of a tree is refused with the whole text its reference carries (the trees'
// rule), not with the use of the rows that name it.
const QString kClassInUse = QStringLiteral("该类别已被使用，不能删除！");

const ReferenceRegistrar deskReferences({
    {.table = "aa_jobtype", .by = "oa_jobdetail", .column = "jobtypeid", .use = "事务"},
    {.table = "aa_telresult", .by = "oa_jobdetail", .column = "telresultid", .use = "事务"},
    {.table = "aa_company", .by = "oa_jobdetail", .column = "customerid", .use = "事务"},
    {.table = "aa_department", .by = "oa_jobdetail", .column = "departmentid", .use = "事务"},
    {.table = "aa_staff", .by = "oa_jobdetail", .column = "salesmanid", .use = "事务"},
    {.table = "oa_smscase", .by = "oa_smstactics", .column = "smscaseid", .use = "短信策略"},
    {.table = "aa_customertype", .by = "oa_smstacticsdetail", .column = "customertypeid", .use = kClassInUse},
    {.table = "aa_providertype", .by = "oa_smstacticsdetail", .column = "providertypeid", .use = kClassInUse},
});

} // namespace
