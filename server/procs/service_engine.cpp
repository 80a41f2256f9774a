// SPDX-License-Identifier: GPL-3.0-or-later
// The order kinds, scope, line totals and log of service orders (service_engine.h).
#include "service_engine.h"

#include "server/core/accountsettings.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/queries/catalogue.h"

#include <QHash>
#include <QMutex>

#include <stdexcept>

namespace vendrel::server::orders {

namespace {

// Rows stand in the order of the Kind values, because both kindOf functions index by that number;
// a row moved or inserted gives a kind another kind's table. Fields follow OrderKind: Kind::Repair
// is 1, so it takes the second row, with list 89, log area 11, code series 22, serial series 34,
// work-order billtype 1 and settle state 2.
const OrderKind kKinds[] = {
    {Kind::Installation, QStringLiteral("is_install"), QStringLiteral("installid"), 75, 10, 18, 33, 0, 1,
     QStringLiteral("2701702"), QStringLiteral("安装单")},
    {Kind::Repair, QStringLiteral("rp_repair"), QStringLiteral("repairid"), 89, 11, 22, 34, 1, 2,
     QStringLiteral("2701802"), QStringLiteral("维修单")},
    {Kind::Engineering, QStringLiteral("ep_engineering"), QStringLiteral("engineeringid"), 193, 29, 37, 0, 2, 2,
     QString(), QStringLiteral("工程单")},
};

} // namespace

const OrderKind *kindOf(int kind)
{
    // The upper bound matches the three rows of kKinds and has to grow with them: 2 gives the
    // engineering row, -1 and 3 give null.
    return kind >= 0 && kind <= 2 ? &kKinds[kind] : nullptr;
}

// No range check here: the argument has to be one of the declared kinds. A number from outside
// goes through the int overload first.
const OrderKind &kindOf(Kind kind) { return kKinds[int(kind)]; }

tables::Operator actor(ProcCall &p) { return tables::operatorOf(p.session, p.db); }

// The lists are built once, on the first call, and live as long as the program, so callers may
// keep the reference. Each builds on the one before: a column added to engineering reaches all
// three kinds unless it is removed below.
const QStringList &orderColumns(Kind kind)
{
    // What the state table, settlements, commissions, pricing and work orders read.
    static const QStringList engineering =
        QStringLiteral("billcode billstate billdate cancelid uncomment customerid opid salesmanid customerchargeflag "
                       "customertotalamount customerotheramount providerinfoamountchargeflag providerinfoid "
                       "chargeobject2 road othercostamount factamount payamount enddate")
            .split(QLatin1Char(' '));
    // An installation order is read without factamount and payamount, and repair inherits that, so
    // Order::value throws for these two on both kinds.
    static const QStringList installation = [] {
        QStringList l = engineering;
        l.removeAll(QStringLiteral("factamount"));
        l.removeAll(QStringLiteral("payamount"));
        return l + QStringLiteral("billtype providerchargeflag providerid providertotalamount providerotheramount "
                                  "providerroadsubsidyamount providercarfareamount providerdiscamount "
                                  "providerchargedate strongcharge visited chargeobject1 performancepoint repeatrepair "
                                  "timelimit qcadvice brandid referbilltype sn1 goodscostamount")
                       .split(QLatin1Char(' '));
    }();
    static const QStringList repair =
        installation + QStringList{"repairmodeid", "backstate", "backchargeflag", "needdelivery", "deliveryed", "qcid"};
    switch (kind) {
    case Kind::Installation:
        return installation;
    case Kind::Repair:
        return repair;
    case Kind::Engineering:
        break;
    }
    return engineering;
}

// A column that was not loaded throws instead of giving an empty value, which integer() would pass
// on as a plausible 0. A database null in a loaded column does not throw. Names match by exact
// case.
QVariant Order::value(const char *column) const
{
    const auto it = row.constFind(QString::fromLatin1(column));
    if (it == row.constEnd())
        throw std::logic_error(std::string("service order column not read: ") + column);
    return *it;
}

namespace {

// The columns and the statement of an order read: its code, state and cancel reason,
// then those of the asked columns that the kind has.
struct OrderRead {
    // In the order of the select list; loadOrder pairs names and values by position.
    QStringList columns;
    QString sql;
};

OrderRead orderRead(const OrderKind &k, const QStringList &more)
{
    const QStringList &known = orderColumns(k.kind);
    OrderRead r;
    r.columns = {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("cancelid")};
    // A column the kind lacks is dropped silently, so one list can serve several kinds: brandid
    // and customerid asked of an engineering order add only customerid. It also means that only
    // names from orderColumns enter the statement text.
    for (const QString &c : more)
        if (known.contains(c) && !r.columns.contains(c))
            r.columns << c;
    r.sql = QStringLiteral("select %1 from %2 where %3 = ?").arg(r.columns.join(QLatin1String(", ")), k.table, k.key);
    return r;
}

// The rules ask for a few fixed lists: each read is worked out once per kind and list.
OrderRead keptOrderRead(const OrderKind &k, const QStringList &more)
{
    static QMutex mutex;
    static QHash<QString, OrderRead> reads;
    // The order of the names counts: the same columns listed differently make a second entry.
    const QString key = QString::number(int(k.kind)) + QLatin1Char(':') + more.join(QLatin1Char(' '));
    {
        QMutexLocker lock(&mutex);
        // The result is copied while the lock is held; a reference could dangle once another
        // thread clears or grows the hash.
        if (const auto it = reads.constFind(key); it != reads.constEnd())
            return *it;
    }
    // Built outside the lock, so two threads may build the same read at once; the later insert
    // just replaces an equal entry.
    OrderRead r = orderRead(k, more);
    QMutexLocker lock(&mutex);
    if (reads.size() >= 256)
        reads.clear();
    reads.insert(key, r);
    return r;
}

} // namespace

std::optional<Order> loadOrder(ProcCall &p, const OrderKind &k, qint64 id, const QStringList &more)
{
    const OrderRead read = keptOrderRead(k, more);
    const RowPacket r = p.db.query(read.sql, {id}, 1);
    if (r.rows.isEmpty())
        return std::nullopt;
    Order o;
    o.id = id;
    const auto &row = r.rows.first();
    for (int i = 0; i < read.columns.size(); ++i)
        o.row.insert(read.columns[i], row.value(i));
    // billstate is in every read, whatever was asked for, so this cannot throw; a null state
    // counts as 0.
    o.state = o.value("billstate").toInt();
    return o;
}

bool inScope(ProcCall &p, const OrderKind &k, qint64 id)
{
    const queries::Entry *e = queries::Catalogue::instance().find(k.query);
    // A list that is not in the catalogue, or has no scopes, restricts nobody.
    if (!e || e->scopes.isEmpty())
        return true;
    const tables::Operator who = actor(p);
    queries::Viewer v;
    v.operatorId = who.id;
    v.administrator = who.administrator;
    if (!v.administrator) {
        v.codes = who.codes;
        v.ownBusiness = who.codes.contains(QStringLiteral("2700202"));
        v.ownTechnician = who.codes.contains(QStringLiteral("2700302"));
        const QVariantList op{v.operatorId};
        v.departments =
            p.db.scalar(QStringLiteral("select count(*) from aa_staffdepartment where staffid = ?"), op).toLongLong() > 0;
        v.stores = p.db.scalar(QStringLiteral("select count(*) from aa_staffstore where staffid = ?"), op).toLongLong() > 0;
    }
    const queries::Entry scoped = queries::forOperator(*e, v);
    // No condition means no restriction, and the order is not looked up: true here does not prove
    // that it exists.
    if (scoped.where.isEmpty())
        return true;
    // The condition is written over alias a, hence the alias on the table. All texts go into one
    // arg call, so a percent sign with a digit inside the condition is not taken for a
    // placeholder.
    return p.db
               .scalar(QStringLiteral("select count(*) from %1 where (%2) and a.%3 = ?").arg(k.table + QStringLiteral(" a"),
                                                                                             scoped.where, k.key),
                       {id})
               .toLongLong() > 0;
}

bool isTechnician(ProcCall &p, const OrderKind &k, qint64 orderId)
{
    const qint64 op = p.actingOp();
    // billtype is needed beside referbillid because each kind has its own table and ids: repair 7
    // and installation 7 can both exist.
    return p.db.scalar(QStringLiteral("select count(*) from aa_workdetail w join aa_worktechnician t on "
                                      "t.workdetailid = w.workdetailid where w.billtype = ? and w.referbillid = ? "
                                      "and w.billstate <> 20 and t.technicianid = ?"),
                       {k.workBilltype, orderId, op})
               .toLongLong() > 0;
}

bool reachesOrderPictures(db::Connection &db, Session *session, const OrderKind &k, qint64 orderId)
{
    if (bills::listShows(db, session, k.query, k.key, orderId))
        return true;
    const qint64 op = tables::operatorOf(session, db).id;
    // An operator id of 0 or below is written as -1, so the condition is never tested against 0.
    const QString works = queries::worksOnOrder(k.workBilltype, k.key)
                              .replace(QStringLiteral("{op}"), QString::number(op > 0 ? op : -1));
    return db.scalar(QStringLiteral("select count(*) from %1 a where a.%2 = ? and %3").arg(k.table, k.key, works),
                     {orderId})
               .toLongLong() > 0;
}

LineTotals lineTotals(ProcCall &p, const OrderKind &k, qint64 orderId, int chargeflag)
{
    // Its two placeholders come after chargeflag in both statements below, which fixes the order
    // of the parameters.
    const QString works = QStringLiteral("select workdetailid from aa_workdetail where billtype = ? and "
                                         "referbillid = ? and billstate <> 20");
    LineTotals t;
    t.service = Decimal::fromVariant(
        p.db.scalar(QStringLiteral("select coalesce(sum(newamount), 0) from aa_servicedetail where chargeflag = ? and "
                                   "workdetailid in (") + works + QLatin1Char(')'),
                    {chargeflag, k.workBilltype, orderId}));
    // Goods are summed in a statement of their own; joining them to the service lines would count
    // amounts several times. coalesce turns the null sum of an order without lines into 0.
    t.goods = Decimal::fromVariant(
        p.db.scalar(QStringLiteral("select coalesce(sum(goodsamount), 0) from aa_goodsdetail where chargeflag = ? and "
                                   "workdetailid in (") + works + QLatin1Char(')'),
                    {chargeflag, k.workBilltype, orderId}));
    return t;
}

void logStep(ProcCall &p, const OrderKind &k, qint64 orderId, const QString &text)
{
    const qint64 op = p.actingOp();
    // Text beyond 100 characters is cut off without notice.
    p.db.exec(QStringLiteral("insert into xt_oplog (billid, logflag, opid, opdate, opcontent) values (?, ?, ?, ?, ?)"),
              {orderId, k.logArea, op, p.now(), text.left(100)});
}

qint64 setting(ProcCall &p, const char *column)
{
    return accountSetting(p.db, QString::fromLatin1(column)).toLongLong();
}

QString withoutInternalDispatch(ProcCall &p, qint64 repairId, const QString &billCode)
{
    // A setting of 0 switches the rule off, and the work orders are not counted.
    if (setting(p, "backrepairdispatch") == 0)
        return QString();
    const qint64 works = p.db.scalar(QStringLiteral("select count(*) from aa_workdetail where billtype = ? and "
                                                    "referbillid = ? and billstate <> 20"),
                                     {kindOf(Kind::Repair).workBilltype, repairId})
                             .toLongLong();
    // One work order in any state but 20 is enough; if all are cancelled, the order is refused as
    // if it had none.
    return works > 0 ? QString() : kNoInternalDispatch.arg(billCode);
}

} // namespace vendrel::server::orders
