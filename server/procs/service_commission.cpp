// SPDX-License-Identifier: GPL-3.0-or-later
// The automatic commission lines of a service order, computed when it moves to audit.
//
// Business rules:
// - Every member with a role in the order (maker, dispatcher of a work order,
//   technician of a work order, salesman; a work order counts only when not
//   cancelled) gets the result of his formula of the order's kind (aa_staff
//   rpformula / isformula / epformula); a member without a formula, or whose
//   formula does not compile or gives 0, gets no line. Results are rounded to 2
//   places.
// - The order's automatic lines (autoflag 1) are replaced; lines entered by hand
//   (autoflag 0) stay.
// - A line carries the member's commission role: 技术员 before 业务员 before 派工人
//   before 制单人 when he has several; a role missing from the role list is added to
//   it as a system row.
// - Figures: 工单类别 = Σ work-type dispatchamount of the member's work orders;
//   服务项目 = Σ service-item dispatchamount of their service lines; 产品明细 = Σ goods
//   commission of their goods lines (dispatchflag 1: amount × qty, 2: rate × line
//   amount); 派工单数量 = the number of his work orders; 技术等级 = his grade's ratio (1
//   without a grade); 里程补贴 = the dispatch amount of the manufacturer's road band;
//   超期天 = days from registration to now beyond the time limit.
#include "service_engine.h"

#include "server/core/admission.h"
#include "server/core/formula.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <cmath>

namespace vendrel::server::orders {

namespace {

struct Member {
    bool maker = false, dispatcher = false, technician = false, salesman = false;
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

// The figures of the order that every member shares.
void orderFigures(ProcCall &p, const OrderKind &k, const Order &o, Figures &f)
{
    const double customer = o.amount("customertotalamount").toDouble();
    const double provider = k.kind == Kind::Engineering ? 0.0 : o.amount("providertotalamount").toDouble();
    const QString works = QStringLiteral("select workdetailid from aa_workdetail where billtype = %1 and referbillid = ? "
                                         "and billstate <> 20")
                              .arg(k.workBilltype);
    const RowPacket goodsSums = p.db.query(QStringLiteral("select coalesce(sum(costprice * qty), 0), "
                                                          "coalesce(sum(goodsamount), 0) from aa_goodsdetail where "
                                                          "workdetailid in (") +
                                               works + QLatin1Char(')'),
                                           {o.id});
    const double goodsCost = goodsSums.rows.value(0).value(0).toDouble();
    const double service = number(p, QStringLiteral("select coalesce(sum(newamount), 0) from aa_servicedetail where "
                                                    "workdetailid in (") + works + QLatin1Char(')'),
                                  {o.id});
    const double goods = goodsSums.rows.value(0).value(1).toDouble();
    const double other = o.amount("othercostamount").toDouble();
    const int billtype = int(o.integer("billtype"));
    f.set(u"保外单", billtype == 0);
    f.set(u"保内单", billtype == 1);
    f.set(u"售前单", k.kind == Kind::Repair && billtype == 2);
    f.set(u"免费单", k.kind == Kind::Repair ? billtype == 3 : billtype == 2);
    f.set(u"返修单", o.integer("repeatrepair") != 0);
    f.set(u"业务总额", customer + provider);
    f.set(u"保外金额", customer);
    f.set(u"保内金额", provider);
    f.set(u"业务毛利", customer + provider - goodsCost - other);
    f.set(u"服务费用", service);
    f.set(u"配件费用", goods);
    f.set(u"配件成本", goodsCost);
    f.set(u"业绩点", o.amount("performancepoint").toDouble());
    f.set(u"其它费用", o.amount("customerotheramount").toDouble() +
                           (k.kind == Kind::Engineering ? 0.0 : o.amount("providerotheramount").toDouble()));
    f.set(u"额外成本", other);
    if (k.kind == Kind::Engineering) {
        f.set(u"合同金额", o.amount("factamount").toDouble());
        f.set(u"施工金额", service + goods);
    } else {
        f.set(u"里程补贴", number(p, QStringLiteral("select coalesce(max(dispatchamount), 0) from aa_roadsubsidy where "
                                                    "providerid = ? and startroad <= ? and endroad > ?"),
                                  {o.integer("providerid"), o.value("road"), o.value("road")}));
        const QDateTime registered = o.value("billdate").toDateTime();
        const qint64 limit = o.amount("timelimit").toDouble() > 0 ? qint64(o.amount("timelimit").toDouble()) : 0;
        const qint64 days = registered.isValid() ? registered.date().daysTo(p.now().date()) - limit : 0;
        const bool late = limit > 0 && days > 0;
        f.set(u"超期单", late);
        f.set(u"超期天", late ? double(days) : 0.0);
    }
}

// The figures of one member's own work orders.
void memberFigures(ProcCall &p, const OrderKind &k, const Order &o, qint64 staff, bool grades, Figures &f)
{
    const QString mine = QStringLiteral("select w.workdetailid from aa_workdetail w join aa_worktechnician t on "
                                        "t.workdetailid = w.workdetailid where w.billtype = %1 and w.referbillid = ? and "
                                        "w.billstate <> 20 and t.technicianid = ?")
                             .arg(k.workBilltype);
    const QVariantList params{o.id, staff};
    f.set(u"派工单数量", number(p, QStringLiteral("select count(*) from (") + mine + QStringLiteral(") m"), params));
    f.set(u"工单类别", number(p, QStringLiteral("select coalesce(sum(y.dispatchamount), 0) from aa_workdetail w2 join "
                                                "aa_worktype y on y.worktypeid = w2.worktypeid where w2.workdetailid in (") +
                                     mine + QLatin1Char(')'),
                             params));
    f.set(u"服务项目", number(p, QStringLiteral("select coalesce(sum(s.dispatchamount), 0) from aa_servicedetail d join "
                                                "aa_service s on s.serviceid = d.serviceid where d.workdetailid in (") +
                                     mine + QLatin1Char(')'),
                             params));
    f.set(u"产品明细",
          number(p, QStringLiteral("select coalesce(sum(case g.dispatchflag when 1 then g.dispatchamount * d.qty "
                                   "when 2 then g.dispatchrate * d.amount else 0 end), 0) from aa_goodsdetail d join "
                                   "aa_goods g on g.goodsid = d.goodsid where d.workdetailid in (") +
                        mine + QLatin1Char(')'),
                 params));
    double grade = 1.0;
    if (grades) {
        const QVariant ratio = p.db.scalar(QStringLiteral("select g.dispatchrate from aa_staff s join aa_dispatchgrade g on "
                                                          "g.dispatchgradeid = s.dispatchgradeid where s.staffid = ?"),
                                           {staff});
        if (!ratio.isNull())
            grade = ratio.toDouble();
    }
    f.set(u"技术等级", grade);
}

QMap<qint64, Member> membersOf(ProcCall &p, const OrderKind &k, const Order &o)
{
    QMap<qint64, Member> members;
    if (o.integer("opid") > 0)
        members[o.integer("opid")].maker = true;
    if (o.integer("salesmanid") > 0)
        members[o.integer("salesmanid")].salesman = true;
    const RowPacket dispatchers = p.db.query(QStringLiteral("select distinct opid from aa_workdetail where billtype = ? "
                                                            "and referbillid = ? and billstate <> 20 and opid is not null"),
                                             {k.workBilltype, o.id});
    for (const auto &r : dispatchers.rows)
        members[r.value(0).toLongLong()].dispatcher = true;
    const RowPacket technicians = p.db.query(QStringLiteral("select distinct t.technicianid from aa_worktechnician t join "
                                                            "aa_workdetail w on w.workdetailid = t.workdetailid where "
                                                            "w.billtype = ? and w.referbillid = ? and w.billstate <> 20"),
                                             {k.workBilltype, o.id});
    for (const auto &r : technicians.rows)
        members[r.value(0).toLongLong()].technician = true;
    return members;
}

int referKindOf(Kind kind) { return kind == Kind::Installation ? 1 : kind == Kind::Repair ? 2 : 3; }

const char16_t *roleOf(const Member &m)
{
    if (m.technician)
        return u"技术员";
    if (m.salesman)
        return u"业务员";
    return m.dispatcher ? u"派工人" : u"制单人";
}

// The key of a commission role by name, added as a system row when missing.
qint64 roleId(ProcCall &p, QHash<QString, qint64> &known, const QString &name)
{
    if (const auto it = known.constFind(name); it != known.constEnd())
        return *it;
    QVariant id = p.db.scalar(QStringLiteral("select roletypeid from aa_roletype where name = ? "
                                             "order by sysflag desc, roletypeid"),
                              {name});
    if (id.isNull())
        id = p.db.insert(QStringLiteral("insert into aa_roletype (name, namecode, sysflag) values (?, '', 1)"), {name},
                         QStringLiteral("roletypeid"));
    known.insert(name, id.toLongLong());
    return id.toLongLong();
}

} // namespace

void computeCommissions(ProcCall &p, const OrderKind &k, qint64 orderId)
{
    const Order o = *loadOrder(p, k, orderId);
    const int refer = referKindOf(k.kind);
    p.db.exec(QStringLiteral("delete from aa_dispatchdetail where billtype = 0 and autoflag = 1 and referbilltype = ? "
                             "and referbillid = ?"),
              {refer, orderId});
    const formula::Kind kind = formulaKind(k.kind);
    Figures shared(kind);
    orderFigures(p, k, o, shared);
    const qint64 op = p.session ? actingOperator(*p.session) : -1;
    const QMap<qint64, Member> members = membersOf(p, k, o);
    const bool grades = !p.db.columns(QStringLiteral("aa_dispatchgrade")).isEmpty();
    QHash<QString, qint64> roles;
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        const QString text =
            p.db.scalar(QStringLiteral("select %1 from aa_staff where staffid = ?").arg(formulaColumn(k.kind)), {it.key()})
                .toString();
        if (text.trimmed().isEmpty())
            continue;
        const std::optional<formula::Program> c = program(kind, text);
        if (!c)
            continue;
        Figures f = shared;
        f.set(u"制单人", it->maker);
        f.set(u"派工人", it->dispatcher);
        f.set(u"技术员", it->technician);
        f.set(u"业务员", it->salesman);
        memberFigures(p, k, o, it.key(), grades, f);
        double amount = 0;
        try {
            amount = c->evaluate(f.values());
        } catch (const formula::EvaluationError &) {
            continue; // a result that is no number gives no line; nothing else is lost
        }
        const Decimal rounded = Decimal::parse(QString::number(amount, 'f', 6)).rounded(2);
        if (rounded == Decimal())
            continue;
        p.db.exec(QStringLiteral("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, "
                                 "roletypeid, billdate, amount, opid, autoflag) values (0, ?, ?, ?, ?, ?, ?, ?, 1)"),
                  {refer, orderId, it.key(), roleId(p, roles, QString::fromUtf16(roleOf(*it))), p.now(),
                   rounded.toVariant(), op});
    }
}

} // namespace vendrel::server::orders
