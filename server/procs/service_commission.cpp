// SPDX-License-Identifier: GPL-3.0-or-later
// The automatic commission lines of a service order, computed when it moves to audit.
//
// Business rules:
// - Every member with a role in the order (maker, dispatcher of a work order,
//   technician of a work order, salesman, visitor of one of its return visits; a work
//   order counts only when not cancelled) gets the result of his formula of the order's kind (aa_staff
//   rpformula / isformula / epformula); a member without a formula, or whose
//   formula does not compile or gives 0, gets no line. Results are rounded once,
//   half up, to 2 places.
// - The order's automatic lines (autoflag 1) are replaced; lines entered by hand
//   (autoflag 0) stay, and so does a computed line a clerk corrected (autoflag 2): its
//   member gets no other while he has a role in the order (commission_lines.h). The
//   automatic lines go again when the order is sent back from audit (the corrected ones
//   stay) or cancelled (the corrected ones go too), and are worked out again when the
//   audit desk's editor changes the salesman or a figure they are worked out from
//   (service_steps.cpp).
// - A result no stored amount holds (10^14 and more) refuses the step, naming the member's
//   formula and the order; nothing is written.
// - A line carries the member's commission role: 技术员 before 业务员 before 派工人
//   before 回访员 before 制单人 when he has several; a role missing from the role list is added to
//   it as a system row.
// - Figures: 工单类别 = Σ work-type dispatchamount of the member's work orders;
//   服务项目 = Σ service-item dispatchamount of their service lines; 产品明细 = Σ goods
//   commission of their goods lines (dispatchflag 1: amount × qty, 2: rate × line
//   amount); 派工单数量 = the number of his work orders; 技术等级 = his grade's ratio (1
//   without a grade): the repair ratio on repair orders, the installation ratio on
//   installation and engineering orders; 里程补贴 = the dispatch amount of the manufacturer's road band;
//   超期天 = days from registration to now beyond the time limit; 回访单数量 = the
//   number of the order's return visits, 回访奖惩 = the reward (or, negative, the
//   penalty) amounts of the visit results they recorded, as the results catalogue holds
//   them.
// - Costs are the server's, never the cost prices typed on the lines: 配件成本 is the
//   order's material cost as its margin counts it (goodscostamount; an engineering
//   order: its work orders' materials, ep_workcost), 设备成本 the cost of an engineering
//   contract's goods (ep_contractcost); 业务毛利 = the amounts charged - the goods' cost
//   (with an engineering order's contract goods) - the extra costs; 合同毛利 = 合同金额
//   - 设备成本 and 施工毛利 = 施工金额 - 配件成本, as the engineering reports count them;
//   设备费用 is the goods amount of the contract's rows, 设备明细 the goods commission of
//   those rows, counted as 产品明细 counts a goods line (the contract is the order's, so
//   every member shares it).
#include "service_engine.h"

#include "server/procs/commission_lines.h"

#include "common/datetext.h"
#include "platform/db/database.h"
#include "platform/db/keptvalues.h"
#include "server/core/admission.h"
#include "server/core/formula.h"
#include "server/queries/engineering_margin.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <array>
#include <cmath>

namespace vendrel::server::orders {

namespace {

struct Member {
    bool maker = false, dispatcher = false, technician = false, salesman = false, visitor = false;
};

formula::Kind formulaKind(Kind kind)
{
    switch (kind) {
    case Kind::Installation: return formula::Kind::Installation;
    case Kind::Repair: return formula::Kind::Repair;
    case Kind::Engineering: break;
    }
    return formula::Kind::Engineering;
}

// The formula of a kind as the staff editor names it.
QString formulaCaption(Kind kind)
{
    switch (kind) {
    case Kind::Installation:
        return QStringLiteral("安装提成");
    case Kind::Repair:
        return QStringLiteral("维修提成");
    case Kind::Engineering:
        break;
    }
    return QStringLiteral("工程提成");
}

QString formulaColumn(Kind kind)
{
    switch (kind) {
    case Kind::Installation: return QStringLiteral("isformula");
    case Kind::Repair: return QStringLiteral("rpformula");
    case Kind::Engineering: break;
    }
    return QStringLiteral("epformula");
}

// Compiled formulas by kind and text: the staff share a few formulas, and compiling one
// costs more than evaluating it for a whole order. Bounded; shared by the server's
// threads.
std::optional<formula::Program> program(formula::Kind kind, const QString &text)
{
    static QMutex mutex;
    static QHash<QString, std::optional<formula::Program>> cache;
    const QString key = QString::number(int(kind)) + QLatin1Char(':') + text;
    {
        QMutexLocker lock(&mutex);
        if (const auto it = cache.constFind(key); it != cache.constEnd())
            return *it;
    }
    formula::Compilation c = formula::compile(text, kind);
    QMutexLocker lock(&mutex);
    if (cache.size() >= 1000)
        cache.clear();
    cache.insert(key, c.program);
    return c.program;
}

double number(ProcCall &p, const QString &sql, const QVariantList &params)
{
    return p.db.scalar(sql, params).toDouble();
}

class Figures {
public:
    Figures(formula::Kind kind) : m_kind(kind), m_values(formula::variables(kind).size(), 0.0) {}
    void set(const char16_t *caption, double value)
    {
        if (const auto i = formula::variableIndex(m_kind, caption))
            m_values[*i] = value;
    }
    const std::vector<double> &values() const { return m_values; }

private:
    formula::Kind m_kind;
    std::vector<double> m_values;
};

// The order's work orders that are not cancelled, as the members' figures need them:
// who dispatched each, its technicians, and the dispatch amounts of its work type,
// service lines and goods lines; with the order's line amounts that every member
// shares. One statement for the whole order, prepared once per connection (the
// products are taken here, so that no statement text carries a "*").
struct Work {
    qint64 dispatcher = 0;
    QList<qint64> technicians;
    Decimal worktype, services, goods;
};

struct Works {
    QMap<qint64, Work> open;
    Decimal service, goods; // the order's service and goods amounts
};

// The statement of worksOf for a kind's work orders (their billtype), written once.
// Its rows, told by their first column: 0 a work order with one of its technicians
// (none: null), its dispatcher and its work type's dispatch amount; 1 a service line
// with the amount charged and the service item's dispatch amount; 2 a goods line with
// its amount, typed cost (not read), quantity and line amount, and the goods' commission (dispatchflag
// 1 an amount per unit, 2 a rate of the line amount). Keys and amounts have columns of
// their own, so that every column has one type; the branches come in the order in which
// each pair has a typed value in every column (PostgreSQL types a union's null from the
// branch beside it, and two nulls as text).
const QString &worksStatement(const OrderKind &k)
{
    static const auto texts = [] {
        std::array<QString, 3> out;
        for (int kind = 0; kind < 3; ++kind) {
            const QString open = QStringLiteral("w.billtype = %1 and w.referbillid = ? and w.billstate <> 20")
                                     .arg(kindOf(Kind(kind)).workBilltype);
            out[kind] =
                QStringLiteral(
                    "select 0, w.workdetailid, w.opid, t.technicianid, y.dispatchamount, null, null, null, null, "
                    "null, null from aa_workdetail w left join aa_worktype y on y.worktypeid = w.worktypeid left "
                    "join aa_worktechnician t on t.workdetailid = w.workdetailid where %1 "
                    "union all select 2, d.workdetailid, null, null, d.goodsamount, d.costprice, d.qty, d.amount, "
                    "g.dispatchflag, g.dispatchamount, g.dispatchrate from aa_workdetail w join aa_goodsdetail d on "
                    "d.workdetailid = w.workdetailid left join aa_goods g on g.goodsid = d.goodsid where %1 "
                    "union all select 1, d.workdetailid, null, null, d.newamount, s.dispatchamount, null, null, "
                    "null, null, null from aa_workdetail w join aa_servicedetail d on d.workdetailid = "
                    "w.workdetailid left join aa_service s on s.serviceid = d.serviceid where %1")
                    .arg(open);
        }
        return out;
    }();
    return texts[int(k.kind)];
}

Works worksOf(ProcCall &p, const OrderKind &k, const Order &o)
{
    Works out;
    QMap<qint64, Work> &works = out.open;
    for (const auto &r : p.db.query(worksStatement(k), {o.id, o.id, o.id}).rows) {
        Work &w = works[r.value(1).toLongLong()];
        switch (r.value(0).toInt()) {
        case 0:
            w.dispatcher = r.value(2).toLongLong();
            w.worktype = Decimal::fromVariant(r.value(4));
            if (!r.value(3).isNull())
                w.technicians << r.value(3).toLongLong();
            break;
        case 1:
            out.service += Decimal::fromVariant(r.value(4));
            w.services += Decimal::fromVariant(r.value(5));
            break;
        default: {
            const Decimal qty = Decimal::fromVariant(r.value(6));
            out.goods += Decimal::fromVariant(r.value(4));
            const int flag = r.value(8).toInt();
            if (flag == 1)
                w.goods += Decimal::fromVariant(r.value(9)).times(qty);
            else if (flag == 2)
                w.goods += Decimal::fromVariant(r.value(10)).times(Decimal::fromVariant(r.value(7)));
        }
        }
    }
    return out;
}

// An engineering order's goods figures as its reports count them, read after the step
// has taken its goods out of the stores.
struct EngineeringGoods {
    double contractAmount = 0, contractCost = 0, workCost = 0;
};

EngineeringGoods engineeringGoods(ProcCall &p, qint64 orderId)
{
    static const QString sql = QStringLiteral("select a.ep_contractamount, a.ep_contractcost, a.ep_workcost from ") +
                               queries::engineeringOrders() + QStringLiteral(" a where a.engineeringid = ?");
    const RowPacket r = p.db.query(sql, {orderId}, 1);
    if (r.rows.isEmpty())
        return {};
    const auto &row = r.rows.first();
    return {Decimal::fromVariant(row.value(0)).toDouble(), Decimal::fromVariant(row.value(1)).toDouble(),
            Decimal::fromVariant(row.value(2)).toDouble()};
}

// 设备明细 of an engineering order: the commission of its contract's goods rows by their
// goods' commission mode, as a work order's goods line counts for 产品明细 (1 an amount
// per unit, 2 a rate of the row's amount before tax; goods without a mode earn none).
Decimal equipmentCommission(ProcCall &p, qint64 orderId)
{
    static const QString sql =
        QStringLiteral("select d.qty, d.amount, g.dispatchflag, g.dispatchamount, g.dispatchrate from "
                       "ep_engineeringdetail d join aa_goods g on g.goodsid = d.goodsid where d.engineeringid = ?");
    Decimal sum;
    for (const auto &r : p.db.query(sql, {orderId}).rows) {
        const int flag = r.value(2).toInt();
        if (flag == 1)
            sum += Decimal::fromVariant(r.value(3)).times(Decimal::fromVariant(r.value(0)));
        else if (flag == 2)
            sum += Decimal::fromVariant(r.value(4)).times(Decimal::fromVariant(r.value(1)));
    }
    return sum;
}

// The figures of the order that every member shares.
void orderFigures(ProcCall &p, const OrderKind &k, const Order &o, const Works &works, Figures &f)
{
    const double customer = o.amount("customertotalamount").toDouble();
    const double provider = k.kind == Kind::Engineering ? 0.0 : o.amount("providertotalamount").toDouble();
    const EngineeringGoods equipment = k.kind == Kind::Engineering ? engineeringGoods(p, o.id) : EngineeringGoods{};
    // The work orders' materials at the cost the margin counts them.
    const double goodsCost = k.kind == Kind::Engineering ? equipment.workCost : o.amount("goodscostamount").toDouble();
    const double service = works.service.toDouble();
    const double goods = works.goods.toDouble();
    const double other = o.amount("othercostamount").toDouble();
    // An engineering order has no order type, repeat mark or performance points: it
    // counts as an out-of-warranty order.
    const bool engineering = k.kind == Kind::Engineering;
    const int billtype = engineering ? 0 : int(o.integer("billtype"));
    f.set(u"保外单", billtype == 0);
    f.set(u"保内单", billtype == 1);
    f.set(u"售前单", k.kind == Kind::Repair && billtype == 2);
    f.set(u"免费单", k.kind == Kind::Repair ? billtype == 3 : billtype == 2);
    f.set(u"返修单", !engineering && o.integer("repeatrepair") != 0);
    f.set(u"业务总额", customer + provider);
    f.set(u"保外金额", customer);
    f.set(u"保内金额", provider);
    f.set(u"业务毛利", customer + provider - goodsCost - equipment.contractCost - other);
    f.set(u"服务费用", service);
    f.set(u"配件费用", goods);
    f.set(u"配件成本", goodsCost);
    f.set(u"业绩点", engineering ? 0.0 : o.amount("performancepoint").toDouble());
    f.set(u"其它费用", o.amount("customerotheramount").toDouble() +
                           (k.kind == Kind::Engineering ? 0.0 : o.amount("providerotheramount").toDouble()));
    f.set(u"额外成本", other);
    if (k.kind == Kind::Engineering) {
        const double contract = o.amount("factamount").toDouble();
        f.set(u"合同金额", contract);
        f.set(u"施工金额", service + goods);
        f.set(u"设备费用", equipment.contractAmount);
        f.set(u"设备成本", equipment.contractCost);
        f.set(u"设备明细", equipmentCommission(p, o.id).toDouble());
        f.set(u"合同毛利", contract - equipment.contractCost);
        f.set(u"施工毛利", service + goods - goodsCost);
    } else {
        // The commission of the band the order's road subsidy comes from (bands belong to a
        // manufacturer: an order without one has none).
        f.set(u"里程补贴",
              Decimal::fromVariant(roadBand(p, o.value("providerid"), o.value("road"), "dispatchamount")).toDouble());
        // An order without a time limit is never late: its date is read only for one with a limit.
        const qint64 limit = o.amount("timelimit").toDouble() > 0 ? qint64(o.amount("timelimit").toDouble()) : 0;
        qint64 days = 0;
        if (limit > 0)
            if (const QDateTime registered = o.value("billdate").toDateTime(); registered.isValid())
                days = registered.date().daysTo(p.now().date()) - limit;
        const bool late = days > 0;
        f.set(u"超期单", late);
        f.set(u"超期天", late ? double(days) : 0.0);
        // The order's return visits (an installation order's billtype 1, a repair
        // order's 2): their number, and the reward or penalty the results they recorded
        // carry in the results catalogue.
        const int visitKind = k.kind == Kind::Installation ? 1 : 2;
        f.set(u"回访单数量", number(p,
                                    QStringLiteral("select count(*) from aa_visit where billtype = ? and "
                                                   "referbillid = ?"),
                                    {visitKind, o.id}));
        Decimal rewards;
        for (const auto &r : p.db.query(QStringLiteral("select c.amount from aa_visit v join aa_visitdetail d on "
                                                       "d.visitid = v.visitid join aa_visitcontent c on "
                                                       "c.visitcontentid = d.visitcontentid where v.billtype = ? and "
                                                       "v.referbillid = ?"),
                                        {visitKind, o.id})
                                 .rows)
            rewards += Decimal::fromVariant(r.value(0));
        f.set(u"回访奖惩", rewards.toDouble());
    }
}

// The figures of one member's own work orders (those he works on as technician).
void memberFigures(const QMap<qint64, Work> &works, qint64 staff, double grade, Figures &f)
{
    double count = 0;
    Decimal worktype, services, goods;
    for (const Work &w : works)
        if (w.technicians.contains(staff)) {
            ++count;
            worktype += w.worktype;
            services += w.services;
            goods += w.goods;
        }
    f.set(u"派工单数量", count);
    f.set(u"工单类别", worktype.toDouble());
    f.set(u"服务项目", services.toDouble());
    f.set(u"产品明细", goods.toDouble());
    f.set(u"技术等级", grade);
}

QMap<qint64, Member> membersOf(ProcCall &p, const OrderKind &k, const Order &o, const QMap<qint64, Work> &works)
{
    QMap<qint64, Member> members;
    // Who made the order's return visits (an engineering order has none).
    if (k.kind != Kind::Engineering)
        for (const auto &r :
             p.db.query(QStringLiteral("select distinct visitmanid from aa_visit where billtype = ? and "
                                       "referbillid = ? and visitmanid > 0"),
                        {k.kind == Kind::Installation ? 1 : 2, o.id})
                 .rows)
            members[r.value(0).toLongLong()].visitor = true;
    if (o.integer("opid") > 0)
        members[o.integer("opid")].maker = true;
    if (o.integer("salesmanid") > 0)
        members[o.integer("salesmanid")].salesman = true;
    for (const Work &w : works) {
        if (w.dispatcher > 0)
            members[w.dispatcher].dispatcher = true;
        for (qint64 t : w.technicians)
            members[t].technician = true;
    }
    return members;
}

// Each member's formula of the kind and his grade's ratio of the kind (1 without a grade).
struct Staff {
    QString formula;
    double grade = 1.0;
};

// Statement texts for a number of rows, written once for the usual counts (an order
// has a handful of members): each count's statement is prepared once per connection.
constexpr int kWrittenCounts = 16;

QString staffText(Kind kind, int count)
{
    // A grade carries two ratios: 安装提成比例 (dispatchrate) and 维修提成比例 (dispatchrate2).
    const QString ratio = kind == Kind::Repair ? QStringLiteral("dispatchrate2") : QStringLiteral("dispatchrate");
    return QStringLiteral("select s.staffid, s.%1, g.%2 from aa_staff s left join aa_dispatchgrade g on "
                          "g.dispatchgradeid = s.dispatchgradeid where s.staffid in (%3)")
        .arg(formulaColumn(kind), ratio, db::boundMarks(count));
}

QString staffStatement(Kind kind, int count)
{
    static const auto texts = [] {
        std::array<std::array<QString, kWrittenCounts + 1>, 3> out;
        for (int k = 0; k < 3; ++k)
            for (int n = 1; n <= kWrittenCounts; ++n)
                out[k][n] = staffText(Kind(k), n);
        return out;
    }();
    return count <= kWrittenCounts ? texts[int(kind)][count] : staffText(kind, count);
}

// The members' formulas and grades, kept per database and kind under the change
// counters of aa_staff and aa_dispatchgrade read before they were read: they change
// only when a member or a grade is written, and each such write bumps them once it is
// committed. A member without a row is kept as one without a formula. A transaction
// that has itself written either table reads them and keeps nothing: what it reads
// holds its own write, not yet committed.
db::KeptValues<QHash<qint64, Staff>> &keptStaff()
{
    static db::KeptValues<QHash<qint64, Staff>> kept({QStringLiteral("aa_staff"), QStringLiteral("aa_dispatchgrade")});
    return kept;
}

constexpr int kKeptStaff = 10000; // members kept per database and kind

QHash<qint64, Staff> staffOf(ProcCall &p, const OrderKind &k, const QMap<qint64, Member> &members)
{
    QHash<qint64, Staff> out;
    if (members.isEmpty())
        return out;
    const auto terms = keptStaff().terms(p.db, QString::number(int(k.kind)));
    const std::optional<QHash<qint64, Staff>> kept = terms ? keptStaff().find(*terms) : std::nullopt;
    QVariantList ids;
    for (auto m = members.cbegin(); m != members.cend(); ++m) {
        if (kept)
            if (const auto s = kept->constFind(m.key()); s != kept->constEnd()) {
                out.insert(m.key(), *s);
                continue;
            }
        ids << m.key();
    }
    if (ids.isEmpty())
        return out;
    QHash<qint64, Staff> read;
    for (const QVariant &id : std::as_const(ids))
        read.insert(id.toLongLong(), Staff{});
    for (const auto &r : p.db.query(staffStatement(k.kind, int(ids.size())), ids).rows)
        read.insert(r.value(0).toLongLong(),
                    {r.value(1).toString(), r.value(2).isNull() ? 1.0 : r.value(2).toDouble()});
    out.insert(read);
    if (terms)
        keptStaff().update(*terms, [&](QHash<qint64, Staff> &staff) {
            if (staff.size() + read.size() > kKeptStaff)
                staff.clear();
            staff.insert(read);
        });
    return out;
}

int referKindOf(Kind kind) { return kind == Kind::Installation ? 1 : kind == Kind::Repair ? 2 : 3; }

const char16_t *roleOf(const Member &m)
{
    if (m.technician)
        return u"技术员";
    if (m.salesman)
        return u"业务员";
    if (m.dispatcher)
        return u"派工人";
    return m.visitor ? u"回访员" : u"制单人";
}

const QString kRolesSql =
    QStringLiteral("select name, roletypeid from aa_roletype where name in (?, ?, ?, ?, ?) order by "
                   "sysflag desc, roletypeid");
const QVariantList kRoleNames{QStringLiteral("技术员"), QStringLiteral("业务员"), QStringLiteral("派工人"),
                              QStringLiteral("回访员"), QStringLiteral("制单人")};

// The commission roles' keys as the role list gave them, kept per database under the
// change counters of aa_roletype read before the list was read: the list changes only
// when a role is added, edited or removed, and each such write bumps them once it is
// committed. A list that lacks a role is kept as well (an order whose members never
// need the role reads it as it is; the step that needs it adds it, and its commit
// moves the counters). A transaction that added a role (or wrote the roles otherwise)
// neither keeps a list nor takes one: what it reads holds its own write, not yet
// committed.
db::KeptValues<QHash<QString, qint64>> &keptRoles()
{
    static db::KeptValues<QHash<QString, qint64>> kept({QStringLiteral("aa_roletype")});
    return kept;
}

// The keys of the commission roles by name, each added as a system row when missing.
QHash<QString, qint64> roleIds(ProcCall &p)
{
    const auto terms = keptRoles().terms(p.db, QString());
    if (terms)
        if (auto kept = keptRoles().find(*terms))
            return *kept;
    QHash<QString, qint64> ids;
    for (const auto &row : p.db.query(kRolesSql, kRoleNames).rows)
        if (!ids.contains(row.value(0).toString()))
            ids.insert(row.value(0).toString(), row.value(1).toLongLong());
    if (terms)
        keptRoles().keep(*terms, ids);
    return ids;
}

qint64 roleId(ProcCall &p, QHash<QString, qint64> &known, const QString &name)
{
    if (const auto it = known.constFind(name); it != known.constEnd())
        return *it;
    const qint64 id = p.db.insert(QStringLiteral("insert into aa_roletype (name, namecode, sysflag) values (?, '', 1)"),
                                  {name}, QStringLiteral("roletypeid"));
    known.insert(name, id);
    return id;
}

// The values each commission line binds, in the order of insertLines' columns.
constexpr int kLineValues = 7;

// The order's commission lines in one statement (one prepared statement for each
// number of lines, and an order has a handful of members).
QString linesText(int count)
{
    QString text = QStringLiteral("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, "
                                  "roletypeid, billdate, amount, opid, autoflag) values ");
    for (int i = 0; i < count; ++i)
        text += i == 0 ? QStringLiteral("(0, ?, ?, ?, ?, ?, ?, ?, 1)") : QStringLiteral(", (0, ?, ?, ?, ?, ?, ?, ?, 1)");
    return text;
}

void insertLines(ProcCall &p, const QVariantList &lines)
{
    const int count = int(lines.size()) / kLineValues;
    if (count == 0)
        return;
    static const auto texts = [] {
        std::array<QString, kWrittenCounts + 1> out;
        for (int n = 1; n <= kWrittenCounts; ++n)
            out[n] = linesText(n);
        return out;
    }();
    p.db.exec(count <= kWrittenCounts ? texts[count] : linesText(count), lines);
}

} // namespace

const QStringList &commissionColumns()
{
    static const QStringList columns =
        QStringLiteral("customertotalamount providertotalamount billtype repeatrepair performancepoint "
                       "customerotheramount providerotheramount othercostamount factamount providerid road billdate "
                       "timelimit opid salesmanid goodscostamount")
            .split(QLatin1Char(' '));
    return columns;
}

void computeCommissions(ProcCall &p, const OrderKind &k, const Order &o)
{
    const qint64 orderId = o.id;
    const int refer = referKindOf(k.kind);
    // Lines computed again for an order in audit (another salesman put on it) keep the
    // business day the move to audit gave them: moved to the day of the change, they
    // would leave the month whose salary paid them and be paid again in the next.
    // Only computed lines tell that day: a corrected line keeps the day the clerk gave it,
    // and outlives the order's return from audit, whose next move is a day of its own. The
    // corrected lines are read in the same statement (commission_lines.h).
    QDate earlierDay;
    QList<commissions::CorrectedLine> correctedLines;
    for (const auto &r : p.db.query(QStringLiteral("select autoflag, billdate, dispatchdetailid, staffid from "
                                                   "aa_dispatchdetail where autoflag in (1, 2) and referbilltype = ? "
                                                   "and referbillid = ? and (autoflag = 2 or billtype = 0) order by "
                                                   "dispatchdetailid"),
                                    {refer, orderId})
                             .rows) {
        if (r.value(0).toInt() == int(commissions::LineKind::Corrected)) {
            correctedLines.append({r.value(2).toLongLong(), r.value(3).toLongLong()});
        } else if (const QDate day = vendrel::dayOf(r.value(1));
                   day.isValid() && (!earlierDay.isValid() || day < earlierDay)) {
            earlierDay = day;
        }
    }
    p.db.exec(QStringLiteral("delete from aa_dispatchdetail where billtype = 0 and autoflag = 1 and referbilltype = ? "
                             "and referbillid = ?"),
              {refer, orderId});
    const formula::Kind kind = formulaKind(k.kind);
    const Works all = worksOf(p, k, o);
    const QMap<qint64, Work> &works = all.open;
    Figures shared(kind);
    orderFigures(p, k, o, all, shared);
    const qint64 op = p.actingOp();
    const QMap<qint64, Member> members = membersOf(p, k, o, works);
    const QHash<qint64, Staff> staff = staffOf(p, k, members);
    const commissions::Record record{refer, orderId, k.table, k.key, k.caption, formulaCaption(k.kind)};
    QSet<qint64> inOrder;
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        inOrder.insert(it.key());
    const QSet<qint64> corrected = commissions::correctedMembers(p, correctedLines, inOrder);
    QHash<QString, qint64> roles;
    bool rolesRead = false;
    QVariantList lines; // kLineValues a line, in the members' order
    // The lines' business date is the day (the lists compare it with day texts), as
    // every line binds it, written once.
    const QVariant now = p.db.bindable(earlierDay.isValid() ? QDateTime(earlierDay, QTime(0, 0)) : p.today());
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        const Staff s = staff.value(it.key());
        if (corrected.contains(it.key()) || s.formula.trimmed().isEmpty())
            continue;
        const std::optional<formula::Program> c = program(kind, s.formula);
        if (!c)
            continue;
        Figures f = shared;
        f.set(u"制单人", it->maker);
        f.set(u"派工人", it->dispatcher);
        f.set(u"技术员", it->technician);
        f.set(u"业务员", it->salesman);
        f.set(u"回访员", it->visitor);
        memberFigures(works, it.key(), s.grade, f);
        std::optional<Decimal> rounded;
        try {
            rounded = c->money(f.values());
        } catch (const formula::EvaluationError &) {
            continue; // a result that is no number gives no line; nothing else is lost
        }
        // A result no stored figure holds (10^14 and more) is no line a salary could sum:
        // the clerk is told, rather than the member left unpaid without a word.
        if (!rounded)
            commissions::refuseBeyondStored(p, record, it.key(), c->evaluate(f.values()));
        if (rounded->isZero())
            continue;
        if (!rolesRead) {
            roles = roleIds(p);
            rolesRead = true;
        }
        lines << refer << orderId << it.key() << roleId(p, roles, QString::fromUtf16(roleOf(*it))) << now
              << rounded->toVariant() << op;
    }
    insertLines(p, lines);
}

} // namespace vendrel::server::orders
