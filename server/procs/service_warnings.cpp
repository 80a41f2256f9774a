// SPDX-License-Identifier: GPL-3.0-or-later
// re_detail_action, the rule of RE_Detail2: what the reminder list 预警服务配件 does with
// a due service-plan warning (server/queries/service_warnings.h). @iFlag1 the action
// (0 stop it, 1 turn it into a job, 2 into a repair order, 3 into an installation
// order), @iTbid1 the warning's goods line, @strFldName / @strFldContent the column and
// value lists the list built for the new record.
//
// Business rules:
// - The line must be a due warning the operator sees (open, due, in his order scope);
//   otherwise nothing is written. Whatever action ends it, the warning leaves the
//   list: its warningstate says how, warningbillid names the record made.
// - A new record goes through the save path of its own kind: a job through
//   oa_job_createbill (the add right of 事务登记, 2400703, tested here, as the bill
//   save would), an order through rp_createbill or is_createbill (their add rights
//   1400103 and 0900103, columns, values and numbering). Their refusals are answered.
// - Of the client's lists only the choices are taken: the job type of a job; the mode,
//   category, priority, time limit and points of an order. The customer, contact,
//   address, department, salesman and machine come from the warning's order; the
//   dates, states and operators are the server's. A list naming any other column is
//   refused. A stop reads no lists.
// - Two clerks acting on one warning: the second finds it ended and is refused.
#include "service_engine.h"

#include "server/core/gatecache.h"
#include "server/core/refusals.h"
#include "server/core/servicerules.h"
#include "server/queries/service_warnings.h"

#include <QSet>

using namespace vendrel;
using namespace vendrel::server;
using queries::WarningState;

namespace {

const QString kNoWarning = QStringLiteral("该预警服务配件不存在或已处理，请刷新后重试！");
const QString kWrongAction = QStringLiteral("不支持的操作！");
const QString kBadList = QStringLiteral("数据格式错误，请重新操作！");
const QString kColumnRefused = QStringLiteral("该操作不能修改【%1】！");
const QString kBadNumber = QStringLiteral("【%1】的值无效！");
const QString kJobContent = QStringLiteral("预警服务配件：%1 %2 %3，预警日期 %4");

enum class Action { Stop = 0, Job = 1, Repair = 2, Installation = 3 };

// The columns the list sends for a record, and those of them whose value the client
// chooses (the others the server takes from the warning).
struct Target {
    const char *table;
    QSet<QString> sent;
    QSet<QString> chosen;
};
const Target kJob = {"oa_jobdetail",
                     {"billdate", "billstate", "opid", "jobtypeid", "customerid", "linkman", "phone", "adr",
                      "departmentid", "salesmanid"},
                     {"jobtypeid"}};
const QSet<QString> kOrderSent = {
    "billdate",      "customerid", "opid",         "linkman",    "phone",     "adr",
    "billtype",      "priorityid", "departmentid", "salesmanid", "brandid",   "repairtypeid",
    "repairmodalid", "sn1",        "sn2",          "affix",      "timelimit", "performancepoint"};
const Target kRepairOrder = {"rp_repair",
                             kOrderSent + QSet<QString>{"repairmodeid"},
                             {"repairmodeid", "billtype", "priorityid", "timelimit", "performancepoint"}};
const Target kInstallOrder = {"is_install",
                              kOrderSent + QSet<QString>{"installmodeid"},
                              {"installmodeid", "billtype", "priorityid", "timelimit", "performancepoint"}};

// Thrown with the refusal a step answers.
struct Refused {
    QString why;
};

// The client's chosen values, by column, after the lists passed the gate.
QHash<QString, QVariant> chosenValues(ProcCall &p, const Target &t)
{
    const auto g = gatecache::forConnection(p.db);
    const QString table = QString::fromLatin1(t.table);
    const gate::Fragment columns = g->columnList(table, p.text(QStringLiteral("@strFldName")));
    if (!columns)
        throw Refused{kBadList};
    const gate::Fragment values = g->valueList(table, columns.names, p.text(QStringLiteral("@strFldContent")));
    if (!values || values.valueParams.size() != columns.names.size())
        throw Refused{kBadList};
    QHash<QString, QVariant> out;
    for (int i = 0; i < columns.names.size(); ++i) {
        const QString name = columns.names[i].toLower();
        if (!t.sent.contains(name))
            throw Refused{kColumnRefused.arg(name)};
        const int param = values.valueParams[i];
        if (t.chosen.contains(name))
            out.insert(name, param >= 0 ? values.params.value(param) : QVariant());
    }
    return out;
}

// A column and value list in the manner of the registration forms, written from
// values the server holds.
class RecordLists {
public:
    void text(const char *column, const QVariant &v)
    {
        add(column,
            QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''));
    }
    void id(const char *column, qint64 v)
    {
        if (v > 0)
            add(column, QString::number(v));
    }
    void number(const char *column, const QString &v) { add(column, v); }
    QString columns() const { return m_columns.join(QLatin1Char(',')); }
    QString values() const { return m_values.join(QLatin1Char(',')); }

private:
    void add(const char *column, const QString &value)
    {
        m_columns << QString::fromLatin1(column);
        m_values << value;
    }
    QStringList m_columns, m_values;
};

// A whole number the client chose for a column: 0 when not sent; refused when it is no
// whole number or below 0.
qint64 wholeChoice(const QHash<QString, QVariant> &chosen, const QString &column)
{
    const QVariant v = chosen.value(column);
    if (!v.isValid() || v.isNull())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || d < 0 || d != qint64(d))
        throw Refused{kBadNumber.arg(orders::referenceCaption(column))};
    return qint64(d);
}

// A number of days or points: sent only when above 0.
QString amountChoice(const QHash<QString, QVariant> &chosen, const QString &column)
{
    const QVariant v = chosen.value(column);
    if (!v.isValid() || v.isNull())
        return QString();
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    if (!ok || d < 0 || d > 1e9)
        throw Refused{kBadNumber.arg(orders::figureCaption(column))};
    return d > 0 ? QString::number(d, 'g', 15) : QString();
}

QVariant field(const RowPacket &w, const char *name) { return w.value(0, QString::fromLatin1(name)); }
qint64 idOf(const RowPacket &w, const char *name) { return field(w, name).toLongLong(); }

// The job of the warning: its type as chosen, the rest from the order.
qint64 makeJob(ProcCall &p, const RowPacket &w)
{
    if (!orders::actor(p).holds(QStringLiteral("2400703")))
        throw Refused{kNoRight};
    const QHash<QString, QVariant> chosen = chosenValues(p, kJob);
    RecordLists l;
    l.id("jobtypeid", wholeChoice(chosen, QStringLiteral("jobtypeid")));
    l.id("customerid", idOf(w, "customerid"));
    l.text("linkman", field(w, "by_linkman"));
    l.text("phone", field(w, "by_phone"));
    l.text("adr", field(w, "by_adr"));
    l.id("departmentid", idOf(w, "departmentid"));
    l.id("salesmanid", idOf(w, "salesmanid"));
    l.text("content", kJobContent
                          .arg(field(w, "by_billcode").toString(), field(w, "by_goodsno").toString(),
                               field(w, "by_goodsname").toString(),
                               field(w, "warningdate").toDateTime().date().toString(QStringLiteral("yyyy-MM-dd")))
                          .left(200));
    const ProcResult r = callProcedure(QStringLiteral("oa_job_createbill"), p.db,
                                       ProcArgs()
                                           .integer(QStringLiteral("@iFlag"), 0)
                                           .text(QStringLiteral("@strFldName"), l.columns(), 500)
                                           .text(QStringLiteral("@strFldContent"), l.values(), 2000),
                                       p.message, p.session, p.app);
    if (r.ret != 0)
        throw Refused{r.message};
    return r.output(QStringLiteral("@iTbid")).toLongLong();
}

// The repair or installation order of the warning: the choices of the basic-choice
// dialog, the customer and machine of the warning's order.
qint64 makeOrder(ProcCall &p, const RowPacket &w, bool repair)
{
    const Target &t = repair ? kRepairOrder : kInstallOrder;
    const QHash<QString, QVariant> chosen = chosenValues(p, t);
    const QString mode = repair ? QStringLiteral("repairmodeid") : QStringLiteral("installmodeid");
    RecordLists l;
    l.number(repair ? "repairmodeid" : "installmodeid", QString::number(wholeChoice(chosen, mode)));
    l.id("customerid", idOf(w, "customerid"));
    l.text("linkman", field(w, "by_linkman"));
    l.text("phone", field(w, "by_phone"));
    l.text("adr", field(w, "by_adr"));
    l.number("billtype", QString::number(wholeChoice(chosen, QStringLiteral("billtype"))));
    l.id("priorityid", wholeChoice(chosen, QStringLiteral("priorityid")));
    for (const char *c : {"departmentid", "salesmanid", "brandid", "repairtypeid", "repairmodalid"})
        l.id(c, idOf(w, c));
    l.text("sn1", field(w, "by_sn1"));
    l.text("sn2", field(w, "by_sn2"));
    l.text("affix", field(w, "by_affix"));
    for (const char *c : {"timelimit", "performancepoint"})
        if (const QString v = amountChoice(chosen, QString::fromLatin1(c)); !v.isEmpty())
            l.number(c, v);
    const ProcResult r =
        servicerules::runInside(p, repair ? QStringLiteral("rp_createbill") : QStringLiteral("is_createbill"),
                                ProcArgs()
                                    .integer(QStringLiteral("@iOperatorid"), orders::actor(p).id)
                                    .text(QStringLiteral("@strFldName"), l.columns(), 500)
                                    .text(QStringLiteral("@strFldContent"), l.values(), 2000)
                                    .text(QStringLiteral("@strBillid"), QString(), 50)
                                    .integer(QStringLiteral("@iTbid"), 0));
    if (r.ret != 0)
        throw Refused{r.message};
    return r.output(QStringLiteral("@iTbid")).toLongLong();
}

// Ends the open warning; false when another call ended it first.
bool endWarning(ProcCall &p, qint64 line, WarningState state, qint64 record)
{
    return p.db.exec(QStringLiteral("update aa_goodsdetail set warningstate = ?, warningbillid = ? "
                                    "where goodsdetailid = ? and warningstate = 0"),
                     {int(state), record > 0 ? QVariant(record) : QVariant(), line}) == 1;
}

int act(ProcCall &p)
{
    const qint64 action = p.integer(QStringLiteral("@iFlag1"));
    const qint64 line = p.integer(QStringLiteral("@iTbid1"));
    if (action < 0 || action > 3)
        throw Refused{kWrongAction};
    const RowPacket w = queries::dueWarnings(p.db, orders::actor(p), p.now().date(), line);
    if (line <= 0 || w.rows.size() != 1)
        throw Refused{kNoWarning};
    qint64 record = 0;
    WarningState state = WarningState::Stopped;
    switch (Action(action)) {
    case Action::Stop:
        break;
    case Action::Job:
        record = makeJob(p, w);
        state = WarningState::Job;
        break;
    case Action::Repair:
        record = makeOrder(p, w, true);
        state = WarningState::Repair;
        break;
    case Action::Installation:
        record = makeOrder(p, w, false);
        state = WarningState::Installation;
        break;
    }
    if (!endWarning(p, line, state, record))
        throw Refused{kNoWarning};
    p.message.clear();
    return 0;
}

} // namespace

VENDREL_SERVICE_RULE(re_detail_action)
{
    try {
        return act(p);
    } catch (const Refused &r) {
        // A refusal before anything was written, or after a step whose writes the
        // method's rollback removes: only its message goes back.
        return p.refuse(r.why);
    }
}
