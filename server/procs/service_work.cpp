// SPDX-License-Identifier: GPL-3.0-or-later
// Work orders of service orders: creating one (dp_createbill), changing its header
// and its technician, service and goods lines (dp_editbill1), the dispatch actions
// (dp_processbill), the pause, restart and print count written through AA_Update1,
// and the commission and reward lines of a bill (dp_editbill2).
//
// Business rules:
// - A work order belongs to one order (billtype 0 installation, 1 repair, 2
//   engineering; referbillid the order) and gets its order's code + "-" + a two-digit
//   sequence; the server sets its state, maker and code.
// - Dispatch actions: 0 creates a work order for an order in dispatch (engineering:
//   in construction); 1 changes an open work order; 2 completes it (0 -> 1) with a
//   completion time not on a day before its dispatch, refused while it is paused; 3 cancels it, open or completed (->
//   20), with a reason that only its header brings; 4 takes the completion back (1 -> 0). With the setting serviceitem
//   a repair work order is completed only with a service line (the lines are typed while it is open and stay once it is
//   completed). Each needs the right of the desk command (a technician of the work order may change and complete it:
//   the own-work desk tests no right), and the order must lie inside the operator's scope;
//   under 2700302 the work order must be one he works on, as his work-order lists show
//   him only those (a dispatch fills in the work order it makes, whoever works on it).
// - The completion brings only its time, the cancel only its reason: another header
//   column or a line with them needs the change right of the kind (or working on the
//   work order), as a change does.
// - A technician line names a member in service with the technician flag whom the
//   technician picker offers the operator (the members of his departments when he is
//   bound to some, himself when kept to his own business); a member who left, one
//   without the flag or one of another department is refused, and so is a second line
//   of a technician already on the work order. Only the lines a call adds or changes
//   are asked: a stored line keeps its member when other columns change. A dispatch and a
//   change leave the work order with at least one technician.
// - A work order's work type and cancel reason, and its lines' service items, goods and
//   stores, are on file (an empty one passes); its dispatch time is never emptied. A
//   service line added or changed to another item takes one in use of the work order's
//   business (repair items for repairs, installation items for installation and
//   engineering work, or items of both), as the item chooser offers them.
// - A work order's lines change only while its order is in dispatch (engineering: in
//   construction), its header until the order goes to audit; later only the completion
//   time and the cancel reason are written. Lines are written only to an open work
//   order of the call. Goods lines get
//   amount = price × quantity, tax = amount × rate (the account set's sales rate when
//   none is given) and the sum of both; nobody sets these. A line's bought-outside flag
//   (outbuy) is stored as 0 or 1, and its cost price is no negative figure. Under
//   2702102 (no price changes in work orders) the prices of new and changed lines are the server's
//   (service_pricing.cpp), never the client's. A goods line a requisition quotes is
//   not deleted, nor changed to other goods, below the requisition's quantity or (for a
//   draw) out of the staff stores.
// - AA_Update1 on aa_workdetail accepts only the pause of a running open work order
//   (with its time, not on a day before the dispatch nor before the last restart; the
//   empty date text is none; its restart time none), the restart of a paused one (with
//   its time, not before the pause; the hours of the pause counted by the server) and printqty=printqty+1 on a bounded
//   set of work orders.
// - A value a line's column cannot take (a work-order, commission or reward line: a
//   number beyond the column, a text that is no number or no day, a text too long) is
//   refused as the clerk's to mend, in the words of every other list.
// - A subquery of a line's row condition reads other tables only as far as the
//   operator's lists show them (tables::conditionReach); a table closed to him refuses
//   the call.
// - A change of goods lines and the cancel of a work order recompute the order's
//   material cost and margin (service_margin.cpp); a change of lines and the cancel
//   move an engineering order's receivable (service_ledger.cpp).
#include "service_engine.h"

#include "common/datetext.h"
#include "common/text.h"
#include "server/core/accountsettings.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/gatecache.h"
#include "server/core/refusals.h"
#include "server/core/servicerules.h"
#include "server/procs/stock_draw.h"
#include "server/queries/catalogue.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

using namespace vendrel;
using namespace vendrel::server;
using namespace vendrel::server::orders;

namespace {

const QString kNoWork = QStringLiteral("该派工单不存在，请刷新后重试！");
const QString kWorkState = QStringLiteral("派工单【%1】的状态已改变，请刷新后重试！");
const QString kOrderNotDispatching = QStringLiteral("服务单【%1】不在调度中，不能派工！");
const QString kPaused = QStringLiteral("派工单【%1】已停滞，请先启用后再完工！");
const QString kNoEndDate = QStringLiteral("完工时间不能为空，请填写！");
const QString kOrderAudited = QStringLiteral("服务单【%1】已转入审核，不能修改派工单！");
const QString kEndBeforeDispatch = QStringLiteral("完工时间不能早于派工时间！");
const QString kNoReason = QStringLiteral("请选择取消原因！");
const QString kBadText = QStringLiteral("派工单内容不正确，请检查后重试！");
const QString kColumnRefused = QStringLiteral("派工单不能修改【%1】！");
const QString kUnknownDispatch = QStringLiteral("不支持的派工操作！");
const QString kBadLine = QStringLiteral("明细内容不正确，请检查后重试！");
const QString kNegativeLine = QStringLiteral("明细的【%1】不能小于0！");
const QString kLineTooLarge = QStringLiteral("明细的【%1】太大！");
// A change or delete of a line that is no longer there (another clerk deleted it, or an
// order's move took its automatic commission away, since the editor read it).
const QString kLineGone = QStringLiteral("明细记录不存在，请刷新后重试！");

// Why the gate refused the values of a line: one its column cannot take (a text longer
// than the column, a number beyond it, a text that is no number or no day) is the
// clerk's to mend and says so, in the words of every other list; anything else is a
// line no dialog sends.
template <typename Read> QString lineRefused(const Read &read)
{
    if (read.tooLongAt >= 0)
        return kTextTooLong;
    if (read.tooLargeAt >= 0)
        return kNumberTooLarge;
    if (read.notNumberAt >= 0)
        return kNotANumber;
    if (read.notDateAt >= 0)
        return kNotADate;
    return kBadLine;
}

// A line's figure as the work order's grids caption it (the messages name it so).
QString lineCaption(const QString &column)
{
    static const QHash<QString, QString> captions{{QStringLiteral("qty"), QStringLiteral("使用数量")},
                                                  {QStringLiteral("newprice"), QStringLiteral("业务单价")},
                                                  {QStringLiteral("taxrate"), QStringLiteral("税率")},
                                                  {QStringLiteral("amount"), QStringLiteral("金额")},
                                                  {QStringLiteral("taxamount"), QStringLiteral("税额")},
                                                  {QStringLiteral("goodsamount"), QStringLiteral("价税合计")},
                                                  {QStringLiteral("oldamount"), QStringLiteral("原服务费")},
                                                  {QStringLiteral("newamount"), QStringLiteral("现服务费")},
                                                  {QStringLiteral("costprice"), QStringLiteral("外购成本单价")}};
    return captions.value(column.toLower(), column);
}
const QString kRestartEarly = QStringLiteral("启用时间不能早于停滞时间！");
const QString kNoPauseTime = QStringLiteral("停滞时间不能为空！");
const QString kNoRestartTime = QStringLiteral("启用时间不能为空！");
const QString kPauseBeforeDispatch = QStringLiteral("停滞时间不能早于派工时间！");
const QString kPauseBeforeRestart = QStringLiteral("停滞时间不能早于上次启用时间！");
const QString kTooManyPrints = QStringLiteral("一次最多打印500张派工单！");
const QString kNotRunning = QStringLiteral("派工单【%1】不能停滞或启用！");
const QString kNoStaff = QStringLiteral("员工不存在，请重新选择！");
const QString kTechnicianLeft = QStringLiteral("技术员【%1】已离职，请重新选择！");
const QString kNotTechnician = QStringLiteral("技术员【%1】不是技术员，请重新选择！");
const QString kTechnicianOutside = QStringLiteral("技术员【%1】不在您的部门，请重新选择！");
const QString kTechnicianTwice = QStringLiteral("技术员【%1】已在派工单中，不能重复添加！");
const QString kNoTechnician = QStringLiteral("技术员不能为空，请新增！");
const QString kNoWorkType = QStringLiteral("该工单类别不存在，请重新选择！");
const QString kNoBillDate = QStringLiteral("派工时间不能为空，请填写！");
const QString kNoServiceRow = QStringLiteral("该服务项目不存在，请重新选择！");
const QString kServiceStopped = QStringLiteral("服务项目【%1】已停用，请重新选择！");
const QString kServiceOtherKind = QStringLiteral("服务项目【%1】不是%2项目，请重新选择！");
const QString kNoGoods = QStringLiteral("该配件不存在，请重新选择！");
const QString kNoStore = QStringLiteral("该仓库不存在，请重新选择！");
const QString kNoServiceItem = QStringLiteral("派工单【%1】没有服务项目，不能完工！");

constexpr int kMaxPrintBatch = 500;

// The dispatch rights of each order kind: dispatch, change, complete, cancel, undo.
struct WorkRights {
    const char *dispatch, *change, *complete, *cancel, *undo;
};
const WorkRights &workRights(Kind kind)
{
    static const WorkRights rights[] = {
        {"1000104", "1000112", "1000113", "1000115", "1000114"},
        {"1500104", "1500113", "1500114", "1500116", "1500115"},
        {"3000106", "3000118", "3000119", "3000121", "3000120"},
    };
    return rights[int(kind)];
}

// The order state in which work orders are dispatched.
int dispatchState(Kind kind) { return kind == Kind::Engineering ? 2 : 0; }

struct Work {
    qint64 id = 0;
    int state = 0;
    const OrderKind *kind = nullptr;
    qint64 orderId = 0;
    QString code;
    bool paused = false;
    qint64 cancelId = 0;
    QVariant endDate, billDate;
};

// A stored time as the two backends give it back (a date-time, or its text on SQLite);
// invalid for none. An empty date text is stored as 1900-01-01, which is no time either.
QDateTime timeOf(const QVariant &v)
{
    if (v.isNull() || bills::noBillDate(v))
        return QDateTime();
    return vendrel::timeOf(v);
}

std::optional<Work> loadWork(ProcCall &p, qint64 id)
{
    const RowPacket r =
        p.db.query(QStringLiteral("select billstate, billtype, referbillid, billcode, pauseflag, "
                                  "cancelid, enddate, billdate from aa_workdetail where workdetailid = ?"),
                   {id}, 1);
    if (r.rows.isEmpty())
        return std::nullopt;
    const auto &row = r.rows.first();
    Work w;
    w.id = id;
    w.state = row.value(0).toInt();
    w.kind = kindOf(row.value(1).toInt());
    w.orderId = row.value(2).toLongLong();
    w.code = row.value(3).toString();
    w.paused = row.value(4).toInt() != 0;
    w.cancelId = row.value(5).toLongLong();
    w.endDate = row.value(6);
    w.billDate = row.value(7);
    if (!w.kind)
        return std::nullopt;
    return w;
}

bool worksOn(ProcCall &p, qint64 workId)
{
    const qint64 op = p.actingOp();
    return p.db
               .scalar(QStringLiteral("select count(*) from aa_worktechnician where workdetailid = ? and technicianid = ?"),
                       {workId, op})
               .toLongLong() > 0;
}

// What the lines of an order's work orders make of the order, after a change of them:
// the settlement totals and the margin of a repair or installation order, and the
// receivable of an engineering order, which counts its customer's lines from the
// confirmation on (service_ledger.cpp). The ledger's refusal, empty when done.
QString keepOrderSums(ProcCall &p, const Work &w)
{
    keepSettlementTotals(p, *w.kind, w.orderId);
    keepMargin(p, *w.kind, w.orderId);
    if (w.kind->kind != Kind::Engineering)
        return QString();
    return syncLedger(p, *w.kind, w.orderId, Settlement::Customer);
}

// Under 2700302 an operator who is no administrator is shown only the work orders he
// works on: another technician's is not his to touch, whatever its order. A work order
// the call itself makes (a dispatch, @iNew) is his to fill in.
bool othersWork(ProcCall &p, const Work &w)
{
    if (p.has(QStringLiteral("@iNew")) && p.integer(QStringLiteral("@iNew")) != 0)
        return false;
    const tables::Operator who = actor(p);
    return !who.administrator && who.codes.contains(QStringLiteral("2700302")) && !worksOn(p, w.id);
}

// Right and scope of a work-order action; empty when the operator may act.
QString workAccess(ProcCall &p, const Work &w, const char *right, bool technicianActs)
{
    const tables::Operator who = actor(p);
    if (!who.holds(QString::fromLatin1(right)) && !(technicianActs && worksOn(p, w.id)))
        return kNoRight;
    if (!inScope(p, *w.kind, w.orderId) || othersWork(p, w))
        return kOutOfScope;
    return QString();
}

// Whether the operator may touch the work order at all (any of its kind's rights, or
// working on it), for the header and line writes that come before the action.
QString anyWorkAccess(ProcCall &p, const Work &w)
{
    const tables::Operator who = actor(p);
    const WorkRights &r = workRights(w.kind->kind);
    bool allowed = worksOn(p, w.id);
    for (const char *c : {r.dispatch, r.change, r.complete, r.cancel, r.undo})
        allowed = allowed || who.holds(QString::fromLatin1(c));
    if (!allowed)
        return kNoRight;
    if (!inScope(p, *w.kind, w.orderId) || othersWork(p, w))
        return kOutOfScope;
    return QString();
}

// Whether column of row id of table names a row on file in refTable (an empty or 0
// reference names nothing and passes), and one the condition inUse holds when given. Only a column the write names is
// judged: a row keeps what it named before.
bool namesOnFile(ProcCall &p, const QString &table, const QString &key, qint64 id, const char *column,
                 const char *refTable, const QStringList &named, const char *inUse = nullptr)
{
    const QString c = QString::fromLatin1(column);
    if (!named.contains(c, Qt::CaseInsensitive))
        return true;
    const QVariant v = p.db.scalar(QStringLiteral("select %1 from %2 where %3 = ?").arg(c, table, key), {id});
    if (v.isNull() || v.toLongLong() == 0)
        return true;
    QString sql = QStringLiteral("select count(*) from %1 where %2 = ?").arg(QString::fromLatin1(refTable), c);
    if (inUse)
        sql += QStringLiteral(" and ") + QString::fromLatin1(inUse);
    return p.db.scalar(sql, {v}).toLongLong() > 0;
}

// What a work order's header names: its work type (none allowed; one the work-type
// list offers, in use, when the write names it) and its cancel reason.
QString headerReferences(ProcCall &p, qint64 workId, const QStringList &named)
{
    const QString table = QStringLiteral("aa_workdetail"), key = QStringLiteral("workdetailid");
    if (!namesOnFile(p, table, key, workId, "worktypeid", "aa_worktype", named, "useflag = 0"))
        return kNoWorkType;
    if (!namesOnFile(p, table, key, workId, "cancelid", "aa_cancel", named))
        return kNoReason;
    return QString();
}

// The texts of a work order's header as the dispatch dialog and the editor hold them,
// in bytes as they count (a Chinese character two): the remark, the fault and the
// measure (the construction log of an installation or engineering work order), and the
// remark of its cancel reason; with the message of a text that is too long.
struct HeaderText {
    const char *column;
    int bytes;
    QString tooLong;
};
QList<HeaderText> headerTexts(Kind kind)
{
    return {
        {"remark", 100, QStringLiteral("备注太长，请重新输入！")},
        {"checktrouble", 500, QStringLiteral("检测故障太长，请重新输入！")},
        {"repairmeasure", 500,
         kind == Kind::Repair ? QStringLiteral("维修措施太长，请重新输入！")
                              : QStringLiteral("施工日志太长，请重新输入！")},
        {"uncomment", 100, QStringLiteral("备注内容太长！")},
    };
}

// The refusal of a header the gate refused: for a text beyond its column the message of
// that text (of the kind's, when the kind is known), or the general one.
QString headerRefused(std::optional<Kind> kind, int tooLongAt, const QString &column)
{
    if (tooLongAt < 0)
        return kBadText;
    if (kind || column.compare(QLatin1String("repairmeasure"), Qt::CaseInsensitive) != 0)
        for (const HeaderText &t : headerTexts(kind.value_or(Kind::Repair)))
            if (column.compare(QLatin1String(t.column), Qt::CaseInsensitive) == 0)
                return t.tooLong;
    return kTextTooLong;
}

// Of the header texts the write names, the message of the first one that is too long;
// empty when they hold. A text the write leaves is not judged.
QString headerTextsHold(ProcCall &p, const Work &w, const QStringList &named)
{
    for (const HeaderText &t : headerTexts(w.kind->kind)) {
        const QString column = QString::fromLatin1(t.column);
        if (!named.contains(column, Qt::CaseInsensitive))
            continue;
        const QVariant v =
            p.db.scalar(QStringLiteral("select %1 from aa_workdetail where workdetailid = ?").arg(column), {w.id});
        if (textWidth(v.toString()) > t.bytes)
            return t.tooLong;
    }
    return QString();
}

// ------------------------------------------------------------------ creation

const QStringList kCreateColumns = {"billdate", "opid", "worktypeid", "remark", "billtype", "referbillid",
                                    "checktrouble", "repairmeasure"};

int createWork(ProcCall &p)
{
    auto g = gatecache::forConnection(p.db);
    const gate::Fragment row = g->insertRow(QStringLiteral("aa_workdetail"), p.text(QStringLiteral("@strFldName")),
                                            p.text(QStringLiteral("@strFldContent")));
    if (!row)
        return p.refuse(headerRefused(std::nullopt, row.tooLongAt, row.tooLongColumn));
    for (const QString &n : row.names)
        if (!kCreateColumns.contains(n.toLower()))
            return p.refuse(kColumnRefused.arg(n.toLower()));
    const qint64 id = p.db.insert(QStringLiteral("insert into aa_workdetail ") + row.sql, row.params,
                                  QStringLiteral("workdetailid"));
    const std::optional<Work> w = loadWork(p, id);
    if (!w)
        return p.refuse(kBadText);
    const std::optional<Order> o = loadOrder(p, *w->kind, w->orderId);
    if (!o)
        return p.refuse(kNoOrder);
    if (const QString why = workAccess(p, *w, workRights(w->kind->kind).dispatch, false); !why.isEmpty())
        return p.refuse(why);
    if (o->state != dispatchState(w->kind->kind))
        return p.refuse(kOrderNotDispatching.arg(o->value("billcode").toString()));
    const qint64 sequence =
        p.db.scalar(QStringLiteral("select count(*) from aa_workdetail where billtype = ? and referbillid = ?"),
                    {w->kind->workBilltype, w->orderId})
            .toLongLong();
    const QString code =
        o->value("billcode").toString() + QLatin1Char('-') + QStringLiteral("%1").arg(sequence, 2, 10, QLatin1Char('0'));
    // A dispatch without its time, or with an empty date text (1900-01-01), is dispatched
    // at the server's now.
    const QVariant dispatched =
        p.db.scalar(QStringLiteral("select billdate from aa_workdetail where workdetailid = ?"), {id});
    p.db.exec(QStringLiteral("update aa_workdetail set billcode = ?, billstate = 0, opid = ?, pauseflag = 0, "
                             "pauseqty = 0, pausehours = 0, printqty = 0, cancelid = 0, enddate = null, "
                             "billdate = ? where workdetailid = ?"),
              {code, p.actingOp(), bills::noBillDate(dispatched) ? QVariant(p.now()) : dispatched, id});
    if (const QString why = headerReferences(p, id, row.names); !why.isEmpty())
        return p.refuse(why);
    if (const QString why = headerTextsHold(p, *w, row.names); !why.isEmpty())
        return p.refuse(why);
    p.out(QStringLiteral("@strBillid"), code);
    p.out(QStringLiteral("@iTbid"), id);
    p.message.clear();
    return 0;
}

// ------------------------------------------------------------------ header and lines

const QStringList kHeaderColumns = {"worktypeid", "remark", "checktrouble", "repairmeasure", "billdate",
                                    "enddate", "cancelid", "uncomment"};

struct LineTable {
    QString table, key;
    QStringList columns; // what a client writes
};
const LineTable *lineTable(int list)
{
    static const LineTable tables[] = {
        {QStringLiteral("aa_worktechnician"), QStringLiteral("worktechnicianid"), {"technicianid"}},
        {QStringLiteral("aa_servicedetail"), QStringLiteral("servicedetailid"),
         {"serviceid", "oldamount", "disc", "newamount", "remark", "chargeflag"}},
        {QStringLiteral("aa_goodsdetail"), QStringLiteral("goodsdetailid"),
         {"storeid", "goodsid", "qty", "oldprice", "disc", "newprice", "taxrate", "remark", "chargeflag", "outbuy",
          "costprice", "warningdate", "amount", "taxamount", "goodsamount"}},
    };
    return list >= 1 && list <= 3 ? &tables[list - 1] : nullptr;
}

bool priceLocked(ProcCall &p)
{
    const tables::Operator who = actor(p);
    return who.restrictedBy(QStringLiteral("2702102"));
}

// Under the price lock a line's prices are the server's (priceLine); technicians have
// none. The refusal of a discounted price beyond a stored figure, empty when priced.
QString lockPrices(ProcCall &p, const Work &w, const LineTable &t, qint64 lineId)
{
    const bool service = t.table == QLatin1String("aa_servicedetail");
    if (!service && t.table != QLatin1String("aa_goodsdetail"))
        return QString();
    if (priceLine(p, *w.kind, w.orderId, service, lineId))
        return QString();
    return kLineTooLarge.arg(lineCaption(service ? QStringLiteral("newamount") : QStringLiteral("newprice")));
}

// Whether the technician picker (query 80) offers the member to the operator: an
// operator bound to departments is offered the members of those departments, one kept
// to his own business himself.
bool pickerOffers(ProcCall &p, qint64 staff) { return bills::listShows(p, 80, QStringLiteral("c.staffid"), staff); }

// The service item a line takes when it is added or changed to another one: an item in
// use that serves the work order's business (typeflag 0 installation, 1 repair, 2 both;
// engineering work takes the installation items), as the item chooser offers them. A line
// that keeps the item it had passes, stopped since or not, so an old work order stays
// editable.
QString serviceItemOffered(ProcCall &p, const Work &w, qint64 lineId, const std::optional<QVariant> &itemBefore)
{
    const QVariant item =
        p.db.scalar(QStringLiteral("select serviceid from aa_servicedetail where servicedetailid = ?"), {lineId});
    if (item.isNull() || item.toLongLong() == 0)
        return QString();
    if (itemBefore && !itemBefore->isNull() && itemBefore->toLongLong() == item.toLongLong())
        return QString();
    const RowPacket r =
        p.db.query(QStringLiteral("select name, useflag, typeflag from aa_service where serviceid = ?"), {item}, 1);
    if (r.rows.isEmpty())
        return kNoServiceRow;
    const auto &row = r.rows.first();
    if (row.value(1).toInt() != 0)
        return kServiceStopped.arg(row.value(0).toString());
    const int kind = w.kind->kind == Kind::Repair ? 1 : 0;
    if (const int type = row.value(2).toInt(); type != kind && type != 2)
        return kServiceOtherKind.arg(row.value(0).toString(),
                                     kind == 1 ? QStringLiteral("维修") : QStringLiteral("安装"));
    return QString();
}

// What a service or goods line names: its service item (for a new line, none before),
// its goods and its store.
QString lineReferences(ProcCall &p, const Work &w, const LineTable &t, qint64 lineId, const QStringList &named,
                       const std::optional<QVariant> &itemBefore)
{
    if (t.table == QLatin1String("aa_servicedetail"))
        return named.contains(QStringLiteral("serviceid"), Qt::CaseInsensitive)
                   ? serviceItemOffered(p, w, lineId, itemBefore)
                   : QString();
    if (t.table != QLatin1String("aa_goodsdetail"))
        return QString();
    if (!namesOnFile(p, t.table, t.key, lineId, "goodsid", "aa_goods", named))
        return kNoGoods;
    return namesOnFile(p, t.table, t.key, lineId, "storeid", "aa_store", named) ? QString() : kNoStore;
}

// The amounts of one line that nobody types: service lines must not be negative;
// goods lines get amount, tax and their sum from price, quantity and rate. Every figure
// is one a stored column holds (below 10^14): a larger one would be read or multiplied
// wrapped in 64 bits into the order's totals.
QString settleLine(ProcCall &p, const LineTable &t, qint64 lineId)
{
    if (t.table == QLatin1String("aa_worktechnician")) {
        const RowPacket r =
            p.db.query(QStringLiteral("select s.staffid, s.name, s.useflag, s.technician from aa_staff s join "
                                      "aa_worktechnician t on t.technicianid = s.staffid where "
                                      "t.worktechnicianid = ?"),
                       {lineId}, 1);
        if (r.rows.isEmpty())
            return kNoStaff;
        const auto &row = r.rows.first();
        if (row.value(2).toInt() != 0)
            return kTechnicianLeft.arg(row.value(1).toString());
        // The picker lists only flagged members; a client naming another is not trusted.
        if (row.value(3).toInt() == 0)
            return kNotTechnician.arg(row.value(1).toString());
        if (!pickerOffers(p, row.value(0).toLongLong()))
            return kTechnicianOutside.arg(row.value(1).toString());
        // One line per technician: his work orders and their figures are counted by line.
        if (p.db.scalar(QStringLiteral("select count(*) from aa_worktechnician t join aa_worktechnician l on "
                                       "l.workdetailid = t.workdetailid and l.technicianid = t.technicianid where "
                                       "t.worktechnicianid = ?"),
                        {lineId})
                .toLongLong() > 1)
            return kTechnicianTwice.arg(row.value(1).toString());
        return QString();
    }
    if (t.table == QLatin1String("aa_servicedetail")) {
        const RowPacket r = p.db.query(
            QStringLiteral("select oldamount, newamount from aa_servicedetail where servicedetailid = ?"), {lineId});
        for (int i = 0; i < 2; ++i) {
            const std::optional<Decimal> v = Decimal::fromStored(r.rows.first().value(i));
            if (!v)
                return kLineTooLarge.arg(lineCaption(r.fields[i].name));
            if (*v < Decimal())
                return kNegativeLine.arg(lineCaption(r.fields[i].name));
        }
        return QString();
    }
    const RowPacket r = p.db.query(
        QStringLiteral("select qty, newprice, taxrate, costprice, outbuy from aa_goodsdetail where goodsdetailid = ?"),
        {lineId});
    const auto &row = r.rows.first();
    // Goods bought outside move no stock and cost their quantity at the typed cost price:
    // that price is no negative figure, nor one whose cost no stored figure holds, or the
    // order's material cost would fall below nothing and its margin (and the commissions
    // worked out from it) rise by what was never earned.
    const std::optional<Decimal> typedCost = Decimal::fromStored(row.value(3));
    if (!typedCost)
        return kLineTooLarge.arg(lineCaption(QStringLiteral("costprice")));
    if (typedCost->isNegative())
        return kNegativeLine.arg(lineCaption(QStringLiteral("costprice")));
    // A line without its rate takes the account set's.
    const std::optional<Decimal> typedQty = Decimal::fromStored(row.value(0)),
                                 typedPrice = Decimal::fromStored(row.value(1)),
                                 typedRate =
                                     row.value(2).isNull()
                                         ? Decimal::fromVariant(accountSetting(p.db, QStringLiteral("salerate")))
                                         : Decimal::fromStored(row.value(2));
    if (!typedQty || !typedPrice || !typedRate)
        return kLineTooLarge.arg(lineCaption(!typedQty     ? QStringLiteral("qty")
                                             : !typedPrice ? QStringLiteral("newprice")
                                                           : QStringLiteral("taxrate")));
    const Decimal qty = *typedQty, price = *typedPrice, rate = *typedRate;
    if (qty < Decimal() || price < Decimal() || rate < Decimal())
        return kNegativeLine.arg(lineCaption(qty < Decimal()     ? QStringLiteral("qty")
                                             : price < Decimal() ? QStringLiteral("newprice")
                                                                 : QStringLiteral("taxrate")));
    const std::optional<Decimal> product = price.storedTimes(qty, 2);
    if (!product)
        return kLineTooLarge.arg(lineCaption(QStringLiteral("amount")));
    const Decimal amount = *product;
    const std::optional<Decimal> taxed = amount.storedTimes(rate, 2);
    if (!taxed)
        return kLineTooLarge.arg(lineCaption(QStringLiteral("taxamount")));
    const Decimal tax = *taxed;
    if (!Decimal::storable(amount + tax))
        return kLineTooLarge.arg(lineCaption(QStringLiteral("goodsamount")));
    if (!typedCost->storedTimes(qty, 2))
        return kLineTooLarge.arg(lineCaption(QStringLiteral("costprice")));
    // The bought-outside flag is 0 or 1, whatever number a grid sends for a ticked box
    // (-1 of some): the stock ledger moves the goods of a line flagged 0 and the margin
    // costs those flagged 1, so a line of any other value would leave its store unmoved
    // and cost nothing.
    p.db.exec(QStringLiteral("update aa_goodsdetail set taxrate = ?, amount = ?, taxamount = ?, goodsamount = ?, "
                             "outbuy = case when outbuy <> 0 then 1 else 0 end where goodsdetailid = ?"),
              {rate.toVariant(), amount.toVariant(), tax.toVariant(), (amount + tax).toVariant(), lineId});
    return QString();
}

// The columns of the cancel reason, the only header a completed work order still takes.
const QStringList kReasonColumns = {"cancelid", "uncomment"};

// The dispatch action of the call (@iAction; 1, a change, when none is named).
int callAction(ProcCall &p)
{
    return p.has(QStringLiteral("@iAction")) ? int(p.integer(QStringLiteral("@iAction"))) : 1;
}

// The header columns a dispatch action brings itself: the completion its time, the
// cancel its reason. Any other column, and the lines, change the work order: with the
// completion or the cancel (or the undo of a completion) only for an operator who may
// change it (the change right of its kind, or working on it); a dispatch and a change
// test their own rights in the action.
bool actionsOwn(int action, const QString &column)
{
    if (action == 2)
        return column == QLatin1String("enddate");
    if (action == 3)
        return kReasonColumns.contains(column);
    return action == 0 || action == 1;
}

bool mayChange(ProcCall &p, const Work &w)
{
    return actor(p).holds(QString::fromLatin1(workRights(w.kind->kind).change)) || worksOn(p, w.id);
}

// The refusal of a change of a work order whose order has left dispatch (engineering:
// construction), empty while it is there.
QString orderDispatching(ProcCall &p, const Work &w)
{
    const std::optional<Order> o = loadOrder(p, *w.kind, w.orderId);
    if (o && o->state == dispatchState(w.kind->kind))
        return QString();
    return kOrderNotDispatching.arg(o ? o->value("billcode").toString() : QString());
}

// The state of audit of each order kind, from which on the order's commissions are
// computed from its work orders (their work types among them).
int auditState(Kind kind) { return kind == Kind::Installation ? 2 : 3; }

// The refusal of a change of a work order's header once its order went to audit, empty
// before: its commissions and time in hand were taken from it. Only the completion and
// the cancel bring their own columns later.
QString orderBeforeAudit(ProcCall &p, const Work &w)
{
    const std::optional<Order> o = loadOrder(p, *w.kind, w.orderId);
    if (!o)
        return kNoOrder;
    if (o->state < auditState(w.kind->kind))
        return QString();
    return kOrderAudited.arg(o->value("billcode").toString());
}

int changeHeader(ProcCall &p, const Work &w)
{
    const int action = callAction(p);
    std::optional<bool> changer; // asked once, when a column needs it
    std::optional<QString> beforeAudit; // likewise
    auto g = gatecache::forConnection(p.db);
    const gate::Assignments list = g->assignments(QStringLiteral("aa_workdetail"), p.text(QStringLiteral("@strFldContent")));
    if (!list)
        return p.refuse(headerRefused(w.kind->kind, list.tooLongAt, list.tooLongColumn));
    QStringList parts, named;
    QVariantList params;
    for (const gate::Assignment &a : list.items) {
        const QString column = a.column.toLower();
        if (!kHeaderColumns.contains(column))
            return p.refuse(kColumnRefused.arg(column));
        if (w.state != 0 && !kReasonColumns.contains(column))
            return p.refuse(kWorkState.arg(w.code));
        if (!actionsOwn(action, column)) {
            if (!changer)
                changer = mayChange(p, w);
            if (!*changer)
                return p.refuse(kNoRight);
        }
        if (action != 0 && !((action == 2 || action == 3) && actionsOwn(action, column))) {
            if (!beforeAudit)
                beforeAudit = orderBeforeAudit(p, w);
            if (!beforeAudit->isEmpty())
                return p.refuse(*beforeAudit);
        }
        if (a.kind != gate::Assignment::Kind::Value)
            return p.refuse(kBadText);
        // null, or an empty date text (1900-01-01); the server's now is a time.
        if (column == QLatin1String("billdate") && (a.sql.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0 ||
                                                    (a.value.isValid() && bills::noBillDate(a.value))))
            return p.refuse(kNoBillDate);
        parts << p.db.dialect().quoteIdent(column) + QStringLiteral(" = ") + a.sql;
        named << column;
        params += a.params;
    }
    if (!parts.isEmpty())
        p.db.exec(QStringLiteral("update aa_workdetail set ") + parts.join(QStringLiteral(", ")) +
                      QStringLiteral(" where workdetailid = ?"),
                  params + QVariantList{w.id});
    if (const QString why = headerReferences(p, w.id, named); !why.isEmpty())
        return p.refuse(why);
    if (const QString why = headerTextsHold(p, w, named); !why.isEmpty())
        return p.refuse(why);
    return 0;
}

// The kind of the requisition quotes of a work order's goods lines (1 installation, 2
// repair); 0 for a kind whose lines no requisition quotes, or another line table.
int quoteKind(const Work &w, const LineTable &t)
{
    if (t.table != QLatin1String("aa_goodsdetail"))
        return 0;
    return w.kind->kind == Kind::Installation ? 1 : w.kind->kind == Kind::Repair ? 2 : 0;
}

// A goods line a requisition quotes is neither deleted nor changed to other goods, below
// the quantity the requisition takes or (for a draw) out of the staff stores: its row
// would name a line that is gone or no longer holds it. Asked after the write; the
// refusal rolls it back.
QString quotesHold(ProcCall &p, const Work &w, const LineTable &t, const RowPacket &lines)
{
    if (const int kind = quoteKind(w, t); kind != 0)
        for (const auto &row : lines.rows)
            if (const QString why = stockdraw::quotedLineRefusal(p, kind, row.value(0).toLongLong()); !why.isEmpty())
                return why;
    return QString();
}

int changeLine(ProcCall &p, const Work &w, const LineTable &t, int op)
{
    auto g = gatecache::forConnection(p.db);
    if (op == 0) {
        const gate::Fragment row =
            g->insertRow(t.table, p.text(QStringLiteral("@strFldName")), p.text(QStringLiteral("@strFldContent")));
        if (!row)
            return p.refuse(lineRefused(row));
        for (const QString &n : row.names)
            if (!t.columns.contains(n.toLower()) && n.toLower() != QLatin1String("workdetailid"))
                return p.refuse(kColumnRefused.arg(n.toLower()));
        const qint64 id = p.db.insert(QStringLiteral("insert into ") + t.table + QLatin1Char(' ') + row.sql, row.params, t.key);
        p.db.exec(QStringLiteral("update %1 set workdetailid = ? where %2 = ?").arg(t.table, t.key), {w.id, id});
        if (const QString why = lineReferences(p, w, t, id, row.names, std::nullopt); !why.isEmpty())
            return p.refuse(why);
        if (priceLocked(p))
            if (const QString why = lockPrices(p, w, t, id); !why.isEmpty())
                return p.refuse(why);
        const QString why = settleLine(p, t, id);
        return why.isEmpty() ? 0 : p.refuse(why);
    }
    const auto reach = tables::conditionReach(p, *g, t.table, {p.text(QStringLiteral("@strCondition"))});
    if (!reach)
        return p.refuse(kNoRight);
    const gate::Fragment where = g->tableCondition(t.table, p.text(QStringLiteral("@strCondition")), *reach);
    if (!where || where.isEmpty() || where.alwaysTrue)
        return p.refuse(kBadLine);
    const QString bound = QStringLiteral(" where (") + where.sql + QStringLiteral(") and workdetailid = ?");
    const QVariantList params = where.params + QVariantList{w.id};
    if (op == 2) {
        const RowPacket ids = p.db.query(QStringLiteral("select %1 from %2").arg(t.key, t.table) + bound, params);
        if (p.db.exec(QStringLiteral("delete from ") + t.table + bound, params) == 0)
            return p.refuse(kLineGone);
        const QString why = quotesHold(p, w, t, ids);
        return why.isEmpty() ? 0 : p.refuse(why);
    }
    const gate::Assignments list = g->assignments(t.table, p.text(QStringLiteral("@strFldContent")));
    if (!list)
        return p.refuse(lineRefused(list));
    QStringList parts, named;
    QVariantList setParams;
    for (const gate::Assignment &a : list.items) {
        if (!t.columns.contains(a.column.toLower()) || a.kind != gate::Assignment::Kind::Value)
            return p.refuse(kColumnRefused.arg(a.column.toLower()));
        parts << p.db.dialect().quoteIdent(a.column) + QStringLiteral(" = ") + a.sql;
        named << a.column.toLower();
        setParams += a.params;
    }
    const bool service = t.table == QLatin1String("aa_servicedetail");
    // The lines with the service item each had (the key again for other tables).
    const RowPacket ids = p.db.query(
        QStringLiteral("select %1, %2 from %3").arg(t.key, service ? QStringLiteral("serviceid") : t.key, t.table) +
            bound,
        params);
    // The editor changes the lines it read: none found means the change would be lost
    // while the clerk is told it was saved.
    if (ids.rows.isEmpty())
        return p.refuse(kLineGone);
    if (!parts.isEmpty())
        p.db.exec(QStringLiteral("update ") + t.table + QStringLiteral(" set ") + parts.join(QStringLiteral(", ")) + bound,
                  setParams + params);
    for (const auto &row : ids.rows) {
        if (const QString why =
                lineReferences(p, w, t, row.value(0).toLongLong(), named, std::optional<QVariant>(row.value(1)));
            !why.isEmpty())
            return p.refuse(why);
        if (priceLocked(p))
            if (const QString why = lockPrices(p, w, t, row.value(0).toLongLong()); !why.isEmpty())
                return p.refuse(why);
        if (const QString why = settleLine(p, t, row.value(0).toLongLong()); !why.isEmpty())
            return p.refuse(why);
    }
    const QString why = quotesHold(p, w, t, ids);
    return why.isEmpty() ? 0 : p.refuse(why);
}

int editWork(ProcCall &p)
{
    const std::optional<Work> w = loadWork(p, p.integer(QStringLiteral("@iTbid")));
    if (!w)
        return p.refuse(kNoWork);
    if (const QString why = anyWorkAccess(p, *w); !why.isEmpty())
        return p.refuse(why);
    const int part = int(p.integer(QStringLiteral("@iFlag1")));
    if (part == 0) {
        // The completion time and the cancel reason travel in the header of the
        // completion (state 0) and the cancel (states 0 and 1: a completed work order is
        // cancelled too); the other columns only while open.
        if (w->state != 0 && w->state != 1)
            return p.refuse(kWorkState.arg(w->code));
        return changeHeader(p, *w);
    }
    const LineTable *t = lineTable(int(p.integer(QStringLiteral("@iFlag2"))));
    if (!t)
        return p.refuse(kBadLine);
    if (w->state != 0)
        return p.refuse(kWorkState.arg(w->code));
    if (const int action = callAction(p); action != 0 && action != 1 && !mayChange(p, *w))
        return p.refuse(kNoRight);
    // Once dispatch is done the goods have left their stores: the lines stay as they are.
    if (const QString why = orderDispatching(p, *w); !why.isEmpty())
        return p.refuse(why);
    const int st = changeLine(p, *w, *t, int(p.integer(QStringLiteral("@iFlag3"))));
    if (st != 0)
        return st;
    // The lines make what the customer and the manufacturer owe; goods lines (those
    // bought outside at once, the others once they leave) make the material cost too.
    if (const QString why = keepOrderSums(p, *w); !why.isEmpty())
        return p.refuse(why);
    return st;
}

// ------------------------------------------------------------------ actions

qint64 serviceLines(ProcCall &p, qint64 workId)
{
    return p.db.scalar(QStringLiteral("select count(*) from aa_servicedetail where workdetailid = ?"), {workId})
        .toLongLong();
}

int dispatchAction(ProcCall &p)
{
    const std::optional<Work> w = loadWork(p, p.integer(QStringLiteral("@iTbid")));
    if (!w)
        return p.refuse(kNoWork);
    if (int(w->kind->kind) != int(p.integer(QStringLiteral("@iFlag1"))))
        return p.refuse(kNoWork);
    const WorkRights &r = workRights(w->kind->kind);
    const int action = int(p.integer(QStringLiteral("@iFlag2")));
    auto check = [&](const char *right, bool technician, QList<int> states) {
        if (const QString why = workAccess(p, *w, right, technician); !why.isEmpty())
            return why;
        return states.contains(w->state) ? QString() : kWorkState.arg(w->code);
    };
    // Dispatching, cancelling and reopening a work order change what the order's
    // dispatch done takes out of the stores and what its settlements charge: only while
    // the order is in dispatch. A completion changes neither and is taken later too.
    QString why;
    switch (action) {
    case 0:
        why = check(r.dispatch, false, {0});
        if (why.isEmpty())
            why = orderDispatching(p, *w);
        break;
    case 1:
        why = check(r.change, true, {0});
        break;
    case 2:
        why = check(r.complete, true, {0});
        if (why.isEmpty() && w->paused)
            why = kPaused.arg(w->code);
        // An emptied completion time arrives as the empty date text (1900-01-01); a work
        // order is not completed on a day before the day it was dispatched. The day only:
        // the completion time comes from the workstation's clock, the dispatch time often
        // from the server's, and a clock a few minutes behind must not refuse a work order
        // completed right after its dispatch.
        if (why.isEmpty() && !timeOf(w->endDate).isValid())
            why = kNoEndDate;
        if (why.isEmpty() && timeOf(w->billDate).isValid() && timeOf(w->endDate).date() < timeOf(w->billDate).date())
            why = kEndBeforeDispatch;
        if (why.isEmpty() && w->kind->kind == Kind::Repair && setting(p, "serviceitem") != 0 &&
            serviceLines(p, w->id) == 0)
            why = kNoServiceItem.arg(w->code);
        if (why.isEmpty())
            p.db.exec(QStringLiteral("update aa_workdetail set billstate = 1 where workdetailid = ?"), {w->id});
        break;
    case 3:
        why = check(r.cancel, false, {0, 1});
        if (why.isEmpty())
            why = orderDispatching(p, *w);
        if (why.isEmpty() && w->cancelId <= 0)
            why = kNoReason;
        if (why.isEmpty()) {
            p.db.exec(QStringLiteral("update aa_workdetail set billstate = 20, pauseflag = 0 where workdetailid = ?"),
                      {w->id});
            // A cancelled work order's lines are owed no more, its goods cost nothing.
            why = keepOrderSums(p, *w);
        }
        break;
    case 4:
        why = check(r.undo, false, {1});
        if (why.isEmpty())
            why = orderDispatching(p, *w);
        if (why.isEmpty())
            p.db.exec(QStringLiteral("update aa_workdetail set billstate = 0, enddate = null where workdetailid = ?"),
                      {w->id});
        break;
    default:
        why = kUnknownDispatch;
    }
    // A dispatch, a change of its lines and a completion leave the work order with a
    // technician: the completion's lines are who the order's commission and history name.
    if (why.isEmpty() && (action == 0 || action == 1 || action == 2) &&
        p.db.scalar(QStringLiteral("select count(*) from aa_worktechnician where workdetailid = ?"), {w->id})
                .toLongLong() == 0)
        why = kNoTechnician;
    if (why.isEmpty() && action != 3 && w->state != 20 && w->cancelId > 0)
        why = kColumnRefused.arg(QStringLiteral("cancelid")); // a reason only comes with the cancel
    if (!why.isEmpty())
        return p.refuse(why);
    p.message.clear();
    return 0;
}

// ------------------------------------------------------------------ pause, restart, print count

const QRegularExpression kElapsed(QStringLiteral(
    R"((^|,)\s*pausehours\s*=\s*pausehours\s*\+\s*datediff\s*\(\s*hh\s*,\s*pausedate\s*,\s*'[^']*'\s*\)\s*(?=,|$))"),
    QRegularExpression::CaseInsensitiveOption);

gate::Fragment readWorkSet(ProcCall &p, const gate::Gate &g, const tables::Rule &r, const QString &text)
{
    gate::Fragment out;
    out.ok = true;
    if (text.simplified().remove(QLatin1Char(' ')).compare(QLatin1String("printqty=printqty+1"), Qt::CaseInsensitive) ==
        0) {
        out.sql = QStringLiteral("printqty = printqty + 1");
        out.names = {QStringLiteral("printqty")};
        return out;
    }
    QString rest = text;
    const bool elapsed = rest.contains(kElapsed);
    rest.remove(kElapsed);
    if (rest.startsWith(QLatin1Char(',')))
        rest.remove(0, 1);
    const gate::Assignments list = g.assignments(r.table, rest);
    if (!list)
        throw tables::WriteRefused(QStringLiteral("SET list refused: ") + list.reason);
    QStringList names;
    for (const gate::Assignment &a : list.items) {
        const QString column = a.column.toLower();
        const bool counter = column == QLatin1String("pauseqty") && a.kind == gate::Assignment::Kind::Formula &&
                             a.base.toLower() == column && a.op == QLatin1Char('+') && a.operand == QLatin1String("1");
        const bool value = a.kind == gate::Assignment::Kind::Value &&
                           QStringList{"pausedate", "restartdate", "pauseflag", "pause"}.contains(column);
        if (!counter && !value)
            throw tables::WriteRefused(QStringLiteral("SET list refused: '%1' is no pause column").arg(column));
        names << column;
    }
    const bool pause = names.contains(QStringLiteral("pausedate")) && names.contains(QStringLiteral("pauseqty"));
    const bool restart = names.contains(QStringLiteral("restartdate")) && !names.contains(QStringLiteral("pausedate"));
    if (!(pause && !elapsed) && !(restart && elapsed))
        throw tables::WriteRefused(QStringLiteral("SET list refused: neither a pause nor a restart"));
    // The count of pauses is raised by a pause alone.
    if (restart && names.contains(QStringLiteral("pauseqty")))
        throw tables::WriteRefused(QStringLiteral("SET list refused: a restart counts no pause"));
    QStringList parts;
    for (const gate::Assignment &a : list.items) {
        const QString column = a.column.toLower();
        // The flag follows the kind of change, whatever the text says; a pause's restart
        // time is the last restart's until the pause is judged against it, then none.
        if (column == QLatin1String("pauseflag") || (pause && column == QLatin1String("restartdate")))
            continue;
        parts << (a.kind == gate::Assignment::Kind::Formula
                      ? QStringLiteral("pauseqty = pauseqty + 1")
                      : p.db.dialect().quoteIdent(column) + QStringLiteral(" = ") + a.sql);
        out.params += a.params;
    }
    parts << (pause ? QStringLiteral("pauseflag = 1") : QStringLiteral("pauseflag = 0"));
    names.removeAll(QStringLiteral("pauseflag"));
    out.names = names << QStringLiteral("pauseflag");
    out.sql = parts.join(QStringLiteral(", "));
    return out;
}

bool isPrint(const tables::RowWrite &w) { return w.names == QStringList{QStringLiteral("printqty")}; }
bool isRestart(const tables::RowWrite &w) { return !w.names.contains(QStringLiteral("pausedate")); }

QString beforeWorkChange(const tables::RowWrite &w)
{
    if (w.op != tables::Op::Change)
        return QString();
    if (isPrint(w)) {
        if (w.keys.size() > kMaxPrintBatch)
            return kTooManyPrints;
        // Printed from the lists that show the operator his work orders: another's count
        // is not his to raise.
        for (const QVariant &key : w.keys)
            if (const std::optional<Work> work = loadWork(w.p, key.toLongLong());
                work && (!inScope(w.p, *work->kind, work->orderId) || othersWork(w.p, *work)))
                return kOutOfScope;
        return QString();
    }
    if (w.keys.size() != 1)
        return kBadText;
    const std::optional<Work> work = loadWork(w.p, w.keys.first().toLongLong());
    if (!work || work->state != 0 || work->paused != isRestart(w))
        return kNotRunning.arg(work ? work->code : QString());
    if (!inScope(w.p, *work->kind, work->orderId) || othersWork(w.p, *work))
        return kOutOfScope;
    return QString();
}

// The hours of a pause: the time between its start and its end, to the column's four
// places (two minutes are 0.0333 h, not the hour boundary between them).
QString afterWorkChange(const tables::RowWrite &w)
{
    if (w.op != tables::Op::Change || isPrint(w))
        return QString();
    // The reason, in bytes as the pause dialog counts them.
    static const tables::TextLimit kPauseReason{"pause", 100, "备注内容太长，请重新输入！"};
    if (const QString why = tables::overTextLimit(w, {&kPauseReason, 1}); !why.isEmpty())
        return why;
    if (!isRestart(w)) {
        // A pause without its time (or with the empty date text) could never be restarted
        // (nor the work order completed), and its hours would count from 1900; one before
        // the dispatch day would leave the work order less than no time in hand (the day
        // only, as for the completion: the two times may come from two clocks).
        for (const QVariant &key : w.keys) {
            const RowPacket r = w.p.db.query(
                QStringLiteral("select pausedate, billdate, restartdate from aa_workdetail where workdetailid = ?"),
                {key});
            const QDateTime from = timeOf(r.rows.first().value(0)), dispatched = timeOf(r.rows.first().value(1)),
                            restarted = timeOf(r.rows.first().value(2));
            if (!from.isValid())
                return kNoPauseTime;
            if (dispatched.isValid() && from.date() < dispatched.date())
                return kPauseBeforeDispatch;
            // A pause that began before the last one ended (the dialog offers the last
            // pause's time) would count the hours of that one again at its restart.
            if (restarted.isValid() && from < restarted)
                return kPauseBeforeRestart;
            w.p.db.exec(QStringLiteral("update aa_workdetail set restartdate = null where workdetailid = ?"), {key});
        }
        return QString();
    }
    for (const QVariant &key : w.keys) {
        const RowPacket r = w.p.db.query(
            QStringLiteral("select pausedate, restartdate from aa_workdetail where workdetailid = ?"), {key});
        const QDateTime from = timeOf(r.rows.first().value(0)), to = timeOf(r.rows.first().value(1));
        if (!to.isValid())
            return kNoRestartTime;
        if (from.isValid() && to < from)
            return kRestartEarly;
        // A pause stored without its time (before pauses were held to one) is restarted
        // counting no hours, rather than staying paused for good.
        const double hours = from.isValid() ? double(qRound64(double(from.secsTo(to)) / 0.36)) / 10000.0 : 0.0;
        // Held to its 4 places: SQLite adds the hours as binary fractions.
        w.p.db.exec(QStringLiteral("update aa_workdetail set pausehours = round(pausehours + ?, 4) where "
                                   "workdetailid = ?"),
                    {hours, key});
    }
    return QString();
}

const tables::Registrar workRules({
    {.table = "aa_workdetail", .change = {tables::kAnyOperator}, .setReader = readWorkSet,
     .checkBefore = beforeWorkChange, .checkAfter = afterWorkChange},
});

} // namespace

// dp_createbill: a new work order from the dispatch dialog's column and value lists;
// answers its code in @strBillid and its id in @iTbid.
VENDREL_SERVICE_RULE(dp_createbill) { return createWork(p); }

// dp_editbill1: @iFlag1 0 the header's SET text, 1 a line of list @iFlag2 (1
// technicians, 2 service lines, 3 goods lines) inserted, changed or deleted by
// @iFlag3 (0, 1, 2) on work order @iTbid, for the dispatch action @iAction of the call.
VENDREL_SERVICE_RULE(dp_editbill1) { return editWork(p); }

// dp_processbill: action @iFlag2 on work order @iTbid of order kind @iFlag1.
VENDREL_SERVICE_RULE(dp_processbill) { return dispatchAction(p); }

namespace {

// ------------------------------------------------------------------ commission lines

const QString kNoLineRight = QStringLiteral("您没有修改提成奖惩的权限！");
const QString kNotInAudit = QStringLiteral("只有审核中的服务单可以修改提成奖惩！");
const QString kCancelledOrder = QStringLiteral("服务单【%1】已取消，不能进行该操作！");
const QString kUnknownReference = QStringLiteral("不支持的单据类型！");
const QString kNoRole = QStringLiteral("提成角色不存在，请重新选择！");
const QString kComputedLineMember = QStringLiteral("自动计算的提成明细不能更换员工，请新增明细！");
// The reference kind of reward and penalty lines that belong to no bill.
constexpr int kOtherLines = 20;
const QStringList kDispatchColumns = {"billtype", "staffid", "roletypeid", "billdate", "amount", "remark",
                                      "referbillid"};

// The order kinds whose commission lines the service rules keep (DP_EditBill2's
// reference kinds 1 installation, 2 repair, 3 engineering) and the right of the audit
// desk's 修改提成奖惩.
struct LineOwner {
    int referKind;
    Kind kind;
    const char *right;
    int auditState; // the kind's audit desk: the only state whose lines are edited by hand
};
const LineOwner *lineOwner(int referKind)
{
    static const LineOwner owners[] = {{1, Kind::Installation, "1200105", 2},
                                       {2, Kind::Repair, "1800105", 3},
                                       {3, Kind::Engineering, "3100107", 3}};
    for (const LineOwner &o : owners)
        if (o.referKind == referKind)
            return &o;
    return nullptr;
}

// Where the lines of one call belong: the reference kind and id they are bound to,
// and whether they may only be reward and penalty lines (billtype 1).
struct LineBinding {
    int referKind;
    qint64 referId;
    bool rewardsOnly = false;
};

// A line's date is its business day, which the commission and reward lists compare
// with day texts and the salary sheet counts by its month: a date sent with a time of
// day takes the midnight of its day, as the lines the order steps write, so that a line
// of the month's last evening is listed on that day as it is paid in that month.
void keepLineDays(ProcCall &p, const QVariantList &ids)
{
    for (const QVariant &id : ids)
        bills::keepDayOf(p, QStringLiteral("aa_dispatchdetail"), QStringLiteral("dispatchdetailid"), id.toLongLong());
}

// How many lines one statement binds.
constexpr qsizetype kLinesPerStatement = 500;

// Writes one line of the call (@iFlag2 0 insert, 1 update, 2 delete) bound to its
// reference: an inserted line is bound whatever its text says, updates and deletes
// reach only the reference's lines, and an inserted or changed line names the acting
// operator (opid); a member the line gets (inserted, or its staffid changed) must be
// in use; then every line of the reference must name a member and a commission role
// that exist. A line sent without its date takes the day (its business date).
int writeDispatchLine(ProcCall &p, const LineBinding &b)
{
    auto g = gatecache::forConnection(p.db);
    const int op = int(p.integer(QStringLiteral("@iFlag2")));
    const QString billtype = b.rewardsOnly ? QStringLiteral("1")
                                           : QStringLiteral("case when billtype = 1 then 1 else 0 end");
    // Lines entered by hand of the reference: kind 20 and above are the lines of no bill.
    const QString mine = b.referKind >= kOtherLines ? QStringLiteral("referbilltype >= ? and referbillid = ?")
                                                    : QStringLiteral("referbilltype = ? and referbillid = ?");
    const QVariantList mineParams{b.referKind, b.referId};
    if (op == 0) {
        const gate::Fragment row = g->insertRow(QStringLiteral("aa_dispatchdetail"), p.text(QStringLiteral("@strFldName")),
                                                p.text(QStringLiteral("@strFldContent")));
        if (!row)
            return p.refuse(lineRefused(row));
        for (const QString &n : row.names)
            if (!kDispatchColumns.contains(n.toLower()))
                return p.refuse(kColumnRefused.arg(n.toLower()));
        const qint64 lineId = p.db.insert(QStringLiteral("insert into aa_dispatchdetail ") + row.sql, row.params,
                                          QStringLiteral("dispatchdetailid"));
        p.db.exec(QStringLiteral("update aa_dispatchdetail set referbilltype = ?, referbillid = ?, autoflag = 0, "
                                 "opid = ?, billdate = coalesce(billdate, ?), billtype = %1 where dispatchdetailid = ?")
                      .arg(billtype),
                  {b.referKind, b.referId, p.actingOp(), p.today(), lineId});
        keepLineDays(p, {lineId});
        if (p.db.scalar(QStringLiteral("select count(*) from aa_dispatchdetail d join aa_staff s on s.staffid = "
                                       "d.staffid where d.dispatchdetailid = ? and s.useflag <> 0"),
                        {lineId})
                .toLongLong() > 0)
            return p.refuse(kNoStaff);
    } else {
        const auto reach = tables::conditionReach(p, *g, QStringLiteral("aa_dispatchdetail"),
                                                  {p.text(QStringLiteral("@strCondition"))});
        if (!reach)
            return p.refuse(kNoRight);
        const gate::Fragment where =
            g->tableCondition(QStringLiteral("aa_dispatchdetail"), p.text(QStringLiteral("@strCondition")), *reach);
        if (!where || where.isEmpty() || where.alwaysTrue)
            return p.refuse(kBadLine);
        const QString bound = QStringLiteral(" where (") + where.sql + QStringLiteral(") and ") + mine;
        const QVariantList params = where.params + mineParams;
        if (op == 2) {
            // A line gone meanwhile may have come back under another key (an order sent
            // back from audit and moved there again computes its automatic lines anew):
            // the clerk must see the lines as they are.
            if (p.db.exec(QStringLiteral("delete from aa_dispatchdetail") + bound, params) == 0)
                return p.refuse(kLineGone);
            return 0;
        }
        const gate::Assignments list =
            g->assignments(QStringLiteral("aa_dispatchdetail"), p.text(QStringLiteral("@strFldContent")));
        if (!list)
            return p.refuse(lineRefused(list));
        QStringList parts;
        QVariantList setParams;
        bool staffChanged = false, dateChanged = false;
        for (const gate::Assignment &a : list.items) {
            const QString column = a.column.toLower();
            if (!kDispatchColumns.contains(column) || column == QLatin1String("referbillid") ||
                a.kind != gate::Assignment::Kind::Value)
                return p.refuse(kColumnRefused.arg(column));
            parts << p.db.dialect().quoteIdent(column) + QStringLiteral(" = ") + a.sql;
            setParams += a.params;
            staffChanged = staffChanged || column == QLatin1String("staffid");
            dateChanged = dateChanged || column == QLatin1String("billdate");
        }
        // The lines the condition reaches, taken before the change: the change may take a
        // line out of the condition's reach (one found by its member or its list and given
        // another), and it is those lines that are checked and stamped afterwards.
        QVariantList reached;
        for (const auto &r :
             p.db.query(QStringLiteral("select dispatchdetailid from aa_dispatchdetail") + bound, params).rows)
            reached << r.value(0);
        if (reached.isEmpty())
            return p.refuse(kLineGone);
        // A computed line (or one a clerk corrected) stands for its member's commission: moved
        // to another member it would pay both, the next computing giving the first his own
        // line again. The editor changes no member of a line on file; a line for another
        // member is added by hand.
        if (staffChanged && p.db.scalar(QStringLiteral("select count(*) from aa_dispatchdetail") + bound +
                                            QStringLiteral(" and autoflag <> 0"),
                                        params)
                                    .toLongLong() > 0)
            return p.refuse(kComputedLineMember);
        const qint64 op = p.actingOp();
        for (qsizetype at = 0; at < reached.size(); at += kLinesPerStatement) {
            const QVariantList piece = reached.mid(at, kLinesPerStatement);
            const QString these =
                QStringLiteral(" where dispatchdetailid in (%1)").arg(db::boundMarks(int(piece.size())));
            if (!parts.isEmpty())
                p.db.exec(QStringLiteral("update aa_dispatchdetail set ") + parts.join(QStringLiteral(", ")) + these,
                          setParams + piece);
            if (dateChanged)
                keepLineDays(p, piece);
            // A member the change puts on the line is one the editor lists: in use. One who
            // left since the line was made stays on it through its other changes.
            if (staffChanged &&
                p.db.scalar(QStringLiteral("select count(*) from aa_dispatchdetail") + these +
                                QStringLiteral(" and staffid in (select staffid from aa_staff where useflag <> 0)"),
                            piece)
                        .toLongLong() > 0)
                return p.refuse(kNoStaff);
            // The line names the operator who posted it last, whoever made it; a computed
            // line is the clerk's correction from now on, which computing the record's lines
            // again keeps (commission_lines.h).
            p.db.exec(QStringLiteral("update aa_dispatchdetail set billtype = %1, opid = ?, autoflag = case when "
                                     "autoflag = 1 then 2 else autoflag end")
                              .arg(billtype) +
                          these,
                      QVariantList{op} + piece);
        }
    }
    const QString lines = QStringLiteral("select count(*) from aa_dispatchdetail d where d.") + mine;
    if (p.db.scalar(lines + QStringLiteral(" and not exists (select 1 from aa_staff s where s.staffid = d.staffid)"),
                    mineParams)
            .toLongLong() > 0)
        return p.refuse(kNoStaff);
    if (p.db.scalar(lines + QStringLiteral(" and d.roletypeid is not null and not exists (select 1 from aa_roletype r "
                                           "where r.roletypeid = d.roletypeid)"),
                    mineParams)
            .toLongLong() > 0)
        return p.refuse(kNoRole);
    return 0;
}

// Manual commission and reward lines (autoflag 0) of an order in audit, and the computed
// lines a clerk changes (autoflag 2 from then on): they name the order, a member that
// exists and stay when commissions are computed again.
int editOrderLine(ProcCall &p, const LineOwner &owner)
{
    const OrderKind &k = kindOf(owner.kind);
    const qint64 orderId = p.integer(QStringLiteral("@iTbid"));
    const std::optional<Order> o = loadOrder(p, k, orderId);
    if (!o)
        return p.refuse(kNoOrder);
    if (!actor(p).holds(QString::fromLatin1(owner.right)))
        return p.refuse(kNoLineRight);
    if (!inScope(p, k, orderId))
        return p.refuse(kOutOfScope);
    if (o->state != owner.auditState)
        return p.refuse(kNotInAudit);
    // A cancelled order in audit only passes: its commissions are not edited.
    if (o->integer("cancelid") > 0)
        return p.refuse(kCancelledOrder.arg(o->value("billcode").toString()));
    return writeDispatchLine(p, {owner.referKind, orderId});
}

// Reward and penalty lines of no bill (员工奖惩明细, kind 20): only billtype 1, with the
// list's add, change and delete rights.
int editOtherLine(ProcCall &p)
{
    static const char *const rights[] = {"2401603", "2401604", "2401605"};
    const int op = int(p.integer(QStringLiteral("@iFlag2")));
    if (op < 0 || op > 2 || !actor(p).holds(QString::fromLatin1(rights[op])))
        return p.refuse(kNoRight);
    return writeDispatchLine(p, {kOtherLines, 0, true});
}

// The commission lines of a sale bill (reference kind 0): an audited bill the operator
// sees (the sale list's scope), with 0400509.
const QString kNoSale = QStringLiteral("该销售单不存在，请刷新后重试！");
const QString kSaleOutOfScope = QStringLiteral("您无权操作该销售单！");
const QString kSaleNotAudited = QStringLiteral("只有已审核的销售单可以修改提成奖惩！");
constexpr int kSaleLines = 0;
constexpr int kSaleListQuery = 59;

bool saleInScope(ProcCall &p, qint64 saleId)
{
    return bills::listShows(p, kSaleListQuery, QStringLiteral("saleid"), saleId);
}

// Why the lines of sale bill saleId may not be written: no such bill, the operator
// without the right or the bill out of his scope, the bill not in the state asked.
struct SaleLineAccess {
    const char *right;
    QString noRight;
    int state;
    QString wrongState;
};
QString saleLineRefusal(ProcCall &p, qint64 saleId, const SaleLineAccess &a)
{
    const RowPacket sale = p.db.query(QStringLiteral("select billstate from ss_sale where saleid = ?"), {saleId});
    if (sale.rows.isEmpty())
        return kNoSale;
    if (!actor(p).holds(QString::fromLatin1(a.right)))
        return a.noRight;
    if (!saleInScope(p, saleId))
        return kSaleOutOfScope;
    if (sale.rows[0][0].toInt() != a.state)
        return a.wrongState;
    return {};
}

int editSaleLine(ProcCall &p)
{
    const qint64 saleId = p.integer(QStringLiteral("@iTbid"));
    if (const QString why = saleLineRefusal(p, saleId, {"0400509", kNoLineRight, 1, kSaleNotAudited}); !why.isEmpty())
        return p.refuse(why);
    return writeDispatchLine(p, {kSaleLines, saleId});
}

// The coupon lines of a sale bill (reference kind 21, ss_salevolume): an unaudited
// bill the operator sees, with 0400502; a line names one existing coupon kind, at most
// once per bill. Inserted lines are bound to the bill; changes and deletes reach only
// its lines. No log line.
const QString kSaleAudited = QStringLiteral("只有未审核的销售单可以修改优惠劵！");
const QString kNoCoupon = QStringLiteral("该优惠劵不存在，请重新选择！");
const QString kCouponTwice = QStringLiteral("该优惠劵已存在，不能重复添加！");
const QString kBadCouponLine = QStringLiteral("优惠劵明细不正确！");
constexpr int kCouponLines = 21;

int editCouponLine(ProcCall &p)
{
    const qint64 saleId = p.integer(QStringLiteral("@iTbid"));
    if (const QString why = saleLineRefusal(p, saleId, {"0400502", kNoRight, 0, kSaleAudited}); !why.isEmpty())
        return p.refuse(why);
    auto g = gatecache::forConnection(p.db);
    const QString table = QStringLiteral("ss_salevolume");
    const int op = int(p.integer(QStringLiteral("@iFlag2")));
    qint64 coupon = 0;
    if (op == 0 || op == 1) {
        // A line names its coupon kind (and, inserted, the bill it is bound to anyway).
        const gate::Fragment row =
            op == 0 ? g->insertRow(table, p.text(QStringLiteral("@strFldName")), p.text(QStringLiteral("@strFldContent")))
                    : g->setList(table, p.text(QStringLiteral("@strFldContent")));
        if (!row || row.params.size() != row.names.size())
            return p.refuse(kBadCouponLine);
        int at = -1;
        for (int i = 0; i < row.names.size(); ++i) {
            const QString name = row.names[i].toLower();
            if (name == QLatin1String("volumediscountid"))
                at = i;
            else if (op == 1 || name != QLatin1String("saleid"))
                return p.refuse(kBadCouponLine);
        }
        if (at < 0)
            return p.refuse(kBadCouponLine);
        coupon = row.params[at].toLongLong();
        if (p.db.scalar(QStringLiteral("select count(*) from aa_volumediscount where volumediscountid = ?"), {coupon})
                .toLongLong() == 0)
            return p.refuse(kNoCoupon);
    }
    if (op == 0) {
        if (p.db.scalar(QStringLiteral("select count(*) from ss_salevolume where saleid = ? and volumediscountid = ?"),
                        {saleId, coupon})
                .toLongLong() > 0)
            return p.refuse(kCouponTwice);
        p.db.insert(QStringLiteral("insert into ss_salevolume (saleid, volumediscountid) values (?, ?)"), {saleId, coupon},
                    QStringLiteral("salevolumeid"));
        return 0;
    }
    if (op != 1 && op != 2)
        return p.refuse(kBadCouponLine);
    const auto reach = tables::conditionReach(p, *g, table, {p.text(QStringLiteral("@strCondition"))});
    if (!reach)
        return p.refuse(kNoRight);
    const gate::Fragment where = g->tableCondition(table, p.text(QStringLiteral("@strCondition")), *reach);
    if (!where || where.isEmpty() || where.alwaysTrue)
        return p.refuse(kBadCouponLine);
    const QString bound = QStringLiteral(" where (") + where.sql + QStringLiteral(") and saleid = ?");
    const QVariantList params = where.params + QVariantList{saleId};
    if (op == 2) {
        if (p.db.exec(QStringLiteral("delete from ss_salevolume") + bound, params) == 0)
            return p.refuse(kLineGone);
        return 0;
    }
    // The bill's lines the change reaches take one coupon kind: one line at most, and
    // no other line of the bill holding it.
    const qint64 reached = p.db.scalar(QStringLiteral("select count(*) from ss_salevolume") + bound, params).toLongLong();
    if (reached == 0)
        return p.refuse(kLineGone);
    if (reached > 1 ||
        p.db.scalar(QStringLiteral("select count(*) from ss_salevolume where saleid = ? and volumediscountid = ? and "
                                   "not (") + where.sql + QStringLiteral(")"),
                    QVariantList{saleId, coupon} + where.params)
                .toLongLong() > 0)
        return p.refuse(kCouponTwice);
    p.db.exec(QStringLiteral("update ss_salevolume set volumediscountid = ?") + bound, QVariantList{coupon} + params);
    return 0;
}

int editDispatchLine(ProcCall &p)
{
    const int referKind = int(p.integer(QStringLiteral("@iFlag1")));
    if (referKind == kOtherLines)
        return editOtherLine(p);
    if (referKind == kSaleLines)
        return editSaleLine(p);
    if (referKind == kCouponLines)
        return editCouponLine(p);
    const LineOwner *owner = lineOwner(referKind);
    if (!owner)
        return p.refuse(kUnknownReference);
    return editOrderLine(p, *owner);
}

} // namespace

// dp_editbill2: a commission or reward line (@iFlag2 0 insert, 1 update, 2 delete)
// of the order or sale bill @iTbid of reference kind @iFlag1, or a coupon line of a
// sale bill (kind 21).
VENDREL_SERVICE_RULE(dp_editbill2) { return editDispatchLine(p); }
