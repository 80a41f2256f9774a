// SPDX-License-Identifier: GPL-3.0-or-later
// The computed columns of the service lists (service_rows.h). Each figure is one
// portable statement over the keys of the answer's rows, in slices of 500 keys.
#include "service_rows.h"

#include "engineering_margin.h"

#include "common/datetext.h"
#include "platform/db/database.h"
#include "server/core/accountsettings.h"
#include "server/gate/gate.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <cmath>

namespace vendrel::server::queries::servicerows {

namespace {

constexpr qsizetype kSlice = 500;

// The server's time of the request (the query procedure sets it), else the machine's.
QDateTime now()
{
    const QDateTime t = gate::ScopedNow::current();
    return t.isValid() ? t : QDateTime::currentDateTime();
}

qint64 wholeHours(const QDateTime &from, const QDateTime &to, double pausedHours = 0)
{
    if (!from.isValid() || !to.isValid())
        return 0;
    const double hours = double(from.secsTo(to)) / 3600.0 - pausedHours;
    return hours > 0 ? qint64(std::floor(hours)) : 0;
}

QList<qint64> keysOf(const RowPacket &rows, const char *key)
{
    QList<qint64> out;
    const int f = rows.fieldIndex(QString::fromLatin1(key));
    if (f >= 0)
        for (const auto &r : rows.rows)
            out << r.value(f).toLongLong();
    return out;
}

// The cells of an answer's rows by field name, each name looked up once (a row of a
// list has a hundred fields and more).
class Cells {
public:
    explicit Cells(const RowPacket &rows) : m_rows(rows) {}
    QVariant operator()(int row, const char *field)
    {
        auto it = m_fields.constFind(field);
        if (it == m_fields.constEnd())
            it = m_fields.insert(field, m_rows.fieldIndex(QString::fromLatin1(field)));
        return *it < 0 ? QVariant() : m_rows.rows[row].value(*it);
    }

private:
    const RowPacket &m_rows;
    QHash<const char *, int> m_fields;
};

// Sets a computed column of every row; the select list names it so that the field is
// there also when no row is.
template <typename F> void fill(RowPacket &rows, const char *name, FieldType type, F valueOf)
{
    const QString n = QString::fromLatin1(name);
    int f = rows.fieldIndex(n);
    if (f < 0) {
        rows.fields.append(FieldDesc{n, type, 0});
        f = int(rows.fields.size()) - 1;
        for (auto &r : rows.rows)
            r.resize(f + 1);
    }
    rows.fields[f].type = type;
    rows.fields[f].size = 0;
    for (int i = 0; i < rows.rows.size(); ++i)
        rows.rows[i][f] = valueOf(i);
}

// Runs a statement whose "%1" is a list of keys, over the keys in slices; "%1" stands
// after every other parameter. The keys are parameters too, so that a page's
// statement is the same for every page of its size and stays prepared.
template <typename F>
void eachSlice(db::Connection &db, const QString &sql, const QList<qint64> &keys, const QVariantList &params, F onRow)
{
    QList<qint64> distinct = keys;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (qsizetype from = 0; from < distinct.size(); from += kSlice) {
        const QList<qint64> slice = distinct.mid(from, kSlice);
        QVariantList values = params;
        for (qint64 id : slice)
            values << id;
        QString marks = QStringLiteral("?");
        marks += QStringLiteral(",?").repeated(slice.size() - 1);
        for (const auto &r : db.query(sql.arg(marks), values).rows)
            onRow(r);
    }
}

// Names joined in the order of the rows of the statement, each name once per key.
QHash<qint64, QString> namesPerKey(db::Connection &db, const QString &sql, const QList<qint64> &keys,
                                   const QVariantList &params)
{
    QHash<qint64, QStringList> lists;
    eachSlice(db, sql, keys, params, [&](const QVector<QVariant> &r) {
        QStringList &l = lists[r.value(0).toLongLong()];
        const QString name = r.value(1).toString();
        if (!name.isEmpty() && !l.contains(name))
            l << name;
    });
    QHash<qint64, QString> out;
    for (auto it = lists.cbegin(); it != lists.cend(); ++it)
        out.insert(it.key(), it.value().join(QLatin1Char(',')));
    return out;
}

// The technicians of the work orders of kind `billtype` of the orders, cancelled
// work orders left out, in the order they were added.
void fillOrderTechnicians(db::Connection &db, RowPacket &rows, const char *key, int billtype)
{
    const QList<qint64> keys = keysOf(rows, key);
    const QHash<qint64, QString> names =
        namesPerKey(db,
                    QStringLiteral("select w.referbillid, s.name from aa_workdetail w join aa_worktechnician t on "
                                   "t.workdetailid = w.workdetailid join aa_staff s on s.staffid = t.technicianid "
                                   "where w.billtype = ? and w.billstate <> 20 and w.referbillid in (%1) "
                                   "order by w.referbillid, w.workdetailid, t.worktechnicianid"),
                    keys, {billtype});
    fill(rows, "by_technician", FieldType::String,
         [&](int i) { return names.contains(keys[i]) ? QVariant(names.value(keys[i])) : QVariant(QString()); });
}

bool daysOnly(db::Connection &db)
{
    return accountSetting(db, QStringLiteral("showtimes")).toLongLong() != 0;
}

// Registration to the end of dispatch, else to now; an order that ended without it
// (cancelled and audited) stops at the audit, kept in the column `audited`.
void fillOrderHours(db::Connection &db, RowPacket &rows, const char *audited = "auditdate")
{
    Cells cell(rows);
    const bool days = daysOnly(db);
    const QDateTime at = now();
    fill(rows, "by_workhours", FieldType::String, [&](int i) {
        QDateTime end = timeOf(cell(i, "enddate"));
        if (!end.isValid())
            end = timeOf(cell(i, audited));
        if (!end.isValid())
            end = at;
        return QVariant(handTime(wholeHours(timeOf(cell(i, "billdate")), end), days));
    });
}

void fillChargeStart(db::Connection &db, RowPacket &rows)
{
    Cells cell(rows);
    QHash<qint64, int> periods;
    // Orders without a brand have no charge period: no statement for them.
    QList<qint64> brands = keysOf(rows, "brandid");
    brands.removeIf([](qint64 b) { return b <= 0; });
    eachSlice(db, QStringLiteral("select brandid, chargetimes from aa_brand where brandid in (%1)"), brands, {},
              [&](const QVector<QVariant> &r) { periods.insert(r.value(0).toLongLong(), r.value(1).toInt()); });
    fill(rows, "by_chargestart", FieldType::Date, [&](int i) {
        // Without a period there is no start: the times are not read (each costs a look
        // at the time zone).
        const int period = periods.value(cell(i, "brandid").toLongLong());
        const QDate d =
            period <= 0 ? QDate() : chargeStart(timeOf(cell(i, "enddate")), timeOf(cell(i, "billdate")), period);
        return d.isValid() ? QVariant(d) : QVariant();
    });
}

} // namespace

QString handTime(qint64 hours, bool daysOnly)
{
    if (hours < 24)
        return QStringLiteral("%1小时").arg(std::max<qint64>(hours, 0));
    if (daysOnly || hours % 24 == 0)
        return QStringLiteral("%1天").arg(hours / 24);
    return QStringLiteral("%1天%2小时").arg(hours / 24).arg(hours % 24);
}

QDate chargeStart(const QDateTime &ended, const QDateTime &registered, int periodDays)
{
    const QDateTime from = ended.isValid() ? ended : registered;
    constexpr int kMostDays = 36500;
    if (periodDays <= 0 || !from.isValid())
        return {};
    return from.date().addDays(std::min(periodDays, kMostDays));
}

QDate chargeStart(db::Connection &db, qint64 brandId, const QVariant &ended, const QVariant &registered)
{
    if (brandId <= 0)
        return {};
    const int period =
        db.scalar(QStringLiteral("select chargetimes from aa_brand where brandid = ?"), {brandId}).toInt();
    return chargeStart(timeOf(ended), timeOf(registered), period);
}

// The repair orders' work orders that are not cancelled, read once for two things:
// their technicians (by_technician, as fillOrderTechnicians gives them) and what the
// technicians found and did (检测故障, 维修措施), one line per work order in the order
// they were made. A work order comes once per technician, or once without one.
void fillRepairWork(db::Connection &db, RowPacket &rows)
{
    const QList<qint64> keys = keysOf(rows, "repairid");
    QHash<qint64, QStringList> names, found, done;
    qint64 lastWork = 0;
    eachSlice(db,
              QStringLiteral("select w.referbillid, w.workdetailid, w.checktrouble, w.repairmeasure, s.name "
                             "from aa_workdetail w left join aa_worktechnician t on t.workdetailid = w.workdetailid "
                             "left join aa_staff s on s.staffid = t.technicianid "
                             "where w.billtype = 1 and w.billstate <> 20 and w.referbillid in (%1) "
                             "order by w.referbillid, w.workdetailid, t.worktechnicianid"),
              keys, {}, [&](const QVector<QVariant> &r) {
                  const qint64 id = r.value(0).toLongLong();
                  if (const QString name = r.value(4).toString(); !name.isEmpty() && !names[id].contains(name))
                      names[id] << name;
                  const qint64 work = r.value(1).toLongLong();
                  if (work == lastWork)
                      return;
                  lastWork = work;
                  if (const QString t = r.value(2).toString().trimmed(); !t.isEmpty())
                      found[id] << t;
                  if (const QString t = r.value(3).toString().trimmed(); !t.isEmpty())
                      done[id] << t;
              });
    fill(rows, "by_technician", FieldType::String, [&](int i) {
        return names.contains(keys[i]) ? QVariant(names.value(keys[i]).join(QLatin1Char(','))) : QVariant(QString());
    });
    fill(rows, "by_checktrouble", FieldType::String,
         [&](int i) { return QVariant(found.value(keys[i]).join(QLatin1Char('\n'))); });
    fill(rows, "by_repairmeasure", FieldType::String,
         [&](int i) { return QVariant(done.value(keys[i]).join(QLatin1Char('\n'))); });
}

// Whether pictures of the order were uploaded (已上传图片): 1 when the picture table holds
// one under the order's key, else 0.
void fillUploadedPictures(db::Connection &db, RowPacket &rows, const char *key)
{
    const QList<qint64> keys = keysOf(rows, key);
    QSet<qint64> with;
    eachSlice(db,
              QStringLiteral("select distinct %1 from aa_pic where %1 in (%2)")
                  .arg(QString::fromLatin1(key), QStringLiteral("%1")),
              keys, {}, [&](const QVector<QVariant> &r) { with.insert(r.value(0).toLongLong()); });
    fill(rows, "by_uploadingpic", FieldType::Integer, [&](int i) { return QVariant(with.contains(keys[i]) ? 1 : 0); });
}

void completeRepairs(db::Connection &db, RowPacket &rows)
{
    fillRepairWork(db, rows);
    fillUploadedPictures(db, rows, "repairid");
    fillOrderHours(db, rows);
    fillChargeStart(db, rows);
}

void completeInstallations(db::Connection &db, RowPacket &rows)
{
    fillOrderTechnicians(db, rows, "installid", 0);
    fillUploadedPictures(db, rows, "installid");
    fillOrderHours(db, rows);
    fillChargeStart(db, rows);
}

// A delivery order's time in hand: as a service order's, its audit being empdate.
void completeDeliveries(db::Connection &db, RowPacket &rows) { fillOrderHours(db, rows, "empdate"); }

// When and by whom the construction of an engineering order was finished (完工时间
// enddate2, 完工审核人 by_endemp): the step log's latest line of the finishing step, as
// long as no return to construction or cancellation came after it and the order is in
// audit or ended. An order's own enddate is its contract's end, so the log is where the
// finishing is kept; the step writes its line in the same transaction as the state.
void fillEngineeringCompletion(db::Connection &db, RowPacket &rows)
{
    Cells cell(rows);
    const QList<qint64> keys = keysOf(rows, "engineeringid");
    const QString finished = QStringLiteral("施工完成");
    struct Last {
        QString step;
        QVariant at;
        QString name;
    };
    QHash<qint64, Last> last;
    eachSlice(db,
              QStringLiteral("select l.billid, l.opcontent, l.opdate, s.name from xt_oplog l "
                             "left join aa_staff s on s.staffid = l.opid "
                             "where l.logflag = 29 and l.opcontent in (?, ?, ?) and l.billid in (%1) "
                             "order by l.billid, l.opdate, l.oplogid"),
              keys, {finished, QStringLiteral("返回施工"), QStringLiteral("取消工程")},
              [&](const QVector<QVariant> &r) {
                  last[r.value(0).toLongLong()] = {r.value(1).toString(), r.value(2), r.value(3).toString()};
              });
    auto done = [&](int i) {
        const int state = cell(i, "billstate").toInt();
        const auto it = last.constFind(keys[i]);
        return (state == 3 || state == 4) && cell(i, "cancelid").toLongLong() == 0 && it != last.cend() &&
               it->step == finished;
    };
    fill(rows, "enddate2", FieldType::DateTime, [&](int i) { return done(i) ? last.value(keys[i]).at : QVariant(); });
    fill(rows, "by_endemp", FieldType::String,
         [&](int i) { return done(i) ? QVariant(last.value(keys[i]).name) : QVariant(QString()); });
}

// An engineering order's goods cost (材料成本, sumgoodscostamount) and margin (毛利,
// totalmargin), by the engineering orders' one definition that the reports show.
void fillEngineeringMargin(db::Connection &db, RowPacket &rows)
{
    const QList<qint64> keys = keysOf(rows, "engineeringid");
    QHash<qint64, std::pair<QVariant, QVariant>> figures;
    eachSlice(db,
              QStringLiteral("select a.engineeringid, a.ep_goodscost, a.ep_profit from ") + engineeringOrders() +
                  QStringLiteral(" a where a.engineeringid in (%1)"),
              keys, {}, [&](const QVector<QVariant> &r) {
                  figures[r.value(0).toLongLong()] = {r.value(1), r.value(2)};
              });
    fill(rows, "sumgoodscostamount", FieldType::Decimal,
         [&](int i) { return figures.contains(keys[i]) ? figures.value(keys[i]).first : QVariant(); });
    fill(rows, "totalmargin", FieldType::Decimal,
         [&](int i) { return figures.contains(keys[i]) ? figures.value(keys[i]).second : QVariant(); });
}

void completeEngineering(db::Connection &db, RowPacket &rows)
{
    fillOrderTechnicians(db, rows, "engineeringid", 2);
    fillEngineeringCompletion(db, rows);
    fillEngineeringMargin(db, rows);
}

// A work order's technicians, and its time in hand from dispatch to completion (a
// paused one: to the pause) without the hours it stood paused.
void completeWorkOrders(db::Connection &db, RowPacket &rows)
{
    Cells cell(rows);
    const QList<qint64> keys = keysOf(rows, "workdetailid");
    const QHash<qint64, QString> names =
        namesPerKey(db,
                    QStringLiteral("select t.workdetailid, s.name from aa_worktechnician t join aa_staff s on "
                                   "s.staffid = t.technicianid where t.workdetailid in (%1) "
                                   "order by t.workdetailid, t.worktechnicianid"),
                    keys, {});
    fill(rows, "by_technician", FieldType::String,
         [&](int i) { return names.contains(keys[i]) ? QVariant(names.value(keys[i])) : QVariant(QString()); });
    const bool days = daysOnly(db);
    const QDateTime at = now();
    fill(rows, "by_workhours", FieldType::String, [&](int i) {
        const int state = cell(i, "billstate").toInt();
        if (state != 0 && state != 1)
            return QVariant(QString());
        QDateTime end = at;
        if (state == 1)
            end = timeOf(cell(i, "enddate"));
        else if (cell(i, "pauseflag").toInt() != 0)
            end = timeOf(cell(i, "pausedate"));
        const double paused = cell(i, "pausehours").toDouble();
        return QVariant(handTime(wholeHours(timeOf(cell(i, "billdate")), end, paused), days));
    });
}

} // namespace vendrel::server::queries::servicerows
