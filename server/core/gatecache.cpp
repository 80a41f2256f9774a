#include "gatecache.h"

#include "server/core/schema.h"
#include "server/core/tableregistry.h"

#include <QHash>
#include <mutex>

namespace vendrel::server::gatecache {

namespace {

struct Entry {
    qint64 steps = -1;
    std::shared_ptr<const gate::Gate> gate;
};

std::mutex g_mutex;
QHash<QString, Entry> g_cache;

QString keyOf(const db::Connection &db)
{
    const auto &s = db.settings();
    if (s.backend == db::Backend::SQLite)
        return QStringLiteral("sqlite:") + s.path;
    return QStringLiteral("pg:%1:%2/%3").arg(s.host).arg(s.port).arg(s.database);
}

qint64 stepCount(db::Connection &db)
{
    try {
        return db.scalar(QStringLiteral("select count(*) from xt_schemasteps")).toLongLong();
    } catch (const db::DbError &) {
        return 0; // a database without schema steps (tests, tools)
    }
}

// The columns of serial numbers kept in one width (gate::Column::serial): the stock
// serial records and their second numbers, the engineering orders' serial rows and the
// lists of them their lines keep, and the machine serial numbers of customers' devices
// and of repair and installation orders.
const struct {
    const char *table;
    QStringList columns;
} kSerialColumns[] = {
    // clang-format off
    {"st_goodssn1detail", {"sn1", "sn2"}},
    {"st_goodssn2detail", {"sn2"}},
    {"ep_engineeringsn", {"sn1", "sn2"}},
    {"ep_engineeringdetail", {"sn1", "sn2"}},
    {"aa_devicedetail", {"sn1", "sn2"}},
    {"rp_repair", {"sn1", "sn2"}},
    {"is_install", {"sn1", "sn2"}},
    // clang-format on
};

// The ticks of rows that only their own procedures write (their tables have no registry
// rule of their own), stored as the registry's flags are. A sale row's 需送货, 需安装 and
// 赠品: the roads of its goods read 需送货 exactly, the audit's generated stock bill takes
// the rows without it (0), the delivery orders quote the rows with it (1); a row holding
// -1 or 2 left by neither, and one with 需安装 so held was offered to no installation. A
// work order's goods line bought outside (外购): the order's dispatch done takes the
// lines without it out of their stores (0), the material cost counts the lines with it
// (1); a line holding -1 was neither moved nor costed.
const struct {
    const char *table;
    QStringList columns;
} kRowTicks[] = {
    // clang-format off
    {"ss_saledetail", {"deliver", "install", "qift"}},
    {"aa_goodsdetail", {"outbuy"}},
    // clang-format on
};

// The columns of cat's table named as flags (gate::Column::flag).
void markFlags(gate::Catalogue &cat, const QString &table, const QStringList &flags)
{
    const gate::Catalogue::Table *t = flags.isEmpty() ? nullptr : cat.table(table);
    if (!t)
        return;
    const QString name = t->name;
    QList<gate::Column> cols = t->columns;
    for (gate::Column &c : cols)
        if (flags.contains(c.name, Qt::CaseInsensitive))
            c.flag = true;
    cat.addTable(name, cols);
}

// The catalogue with the registry's flag columns, the rows' ticks and the serial columns
// marked.
gate::Catalogue withFlags(gate::Catalogue cat)
{
    for (const auto &s : kSerialColumns) {
        const gate::Catalogue::Table *t = cat.table(QString::fromLatin1(s.table));
        if (!t)
            continue;
        const QString name = t->name;
        QList<gate::Column> cols = t->columns;
        for (gate::Column &c : cols)
            if (s.columns.contains(c.name, Qt::CaseInsensitive))
                c.serial = true;
        cat.addTable(name, cols);
    }
    for (const tables::Rule &r : tables::Registry::instance().rules())
        markFlags(cat, r.table, r.flags);
    for (const auto &b : kRowTicks)
        markFlags(cat, QString::fromLatin1(b.table), b.columns);
    return cat;
}

// The schema generation at which each database's gate was last found to match its
// steps (counted, and the gate kept or made for them).
QHash<QString, quint64> g_counted;

// The cached gate when no schema step ran in this process since the database's gate
// last matched its steps: then nothing needs to be read to find it.
std::shared_ptr<const gate::Gate> unchangedGate(const QString &key, quint64 generation)
{
    std::lock_guard lock(g_mutex);
    auto it = g_cache.constFind(key);
    if (it != g_cache.constEnd() && it->gate && g_counted.value(key, ~quint64(0)) == generation)
        return it->gate;
    return nullptr;
}

} // namespace

QStringList serialColumns(const QString &table)
{
    for (const auto &s : kSerialColumns)
        if (table.compare(QLatin1String(s.table), Qt::CaseInsensitive) == 0)
            return s.columns;
    return {};
}

std::shared_ptr<const gate::Gate> forConnection(db::Connection &db)
{
    const QString key = keyOf(db);
    // Read before the steps are counted: a step that runs meanwhile leaves the gate to
    // be counted again by the next caller.
    const quint64 generation = schemaGeneration();
    if (auto known = unchangedGate(key, generation))
        return known;
    const qint64 steps = stepCount(db);
    {
        std::lock_guard lock(g_mutex);
        auto it = g_cache.constFind(key);
        if (it != g_cache.constEnd() && it->steps == steps && it->gate) {
            g_counted.insert(key, generation);
            return it->gate;
        }
    }
    // Counted only once the new gate is kept: a read of the tables that fails (or another
    // caller while it runs) leaves the gate of before the step unanswered.
    auto g = std::make_shared<const gate::Gate>(withFlags(gate::Catalogue::fromConnection(db)), db.dialect());
    std::lock_guard lock(g_mutex);
    g_cache.insert(key, Entry{steps, g});
    g_counted.insert(key, generation);
    return g;
}

void invalidateAll()
{
    std::lock_guard lock(g_mutex);
    g_cache.clear();
    g_counted.clear();
}

gate::Fragment require(gate::Fragment f, const char *what)
{
    if (f)
        return f;
    const QString reason = QStringLiteral("%1 refused: %2").arg(QString::fromLatin1(what), f.reason);
    if (f.tooLongAt >= 0)
        throw ValueBeyondColumn(reason, kTextTooLong, f.tooLongColumn);
    if (f.tooLargeAt >= 0)
        throw ValueBeyondColumn(reason, kNumberTooLarge);
    if (f.notNumberAt >= 0)
        throw ValueBeyondColumn(reason, kNotANumber);
    if (f.notDateAt >= 0)
        throw ValueBeyondColumn(reason, kNotADate);
    // A NUL pasted into a text: no column holds it, the clerk's to mend as a control
    // character of a code is.
    if (f.unstorableAt >= 0)
        throw ValueBeyondColumn(reason, tables::kControlInText);
    throw FragmentRefused(reason);
}

int execSet(db::Connection &db, const gate::Fragment &set, const QString &sql, const QVariantList &params)
{
    try {
        return db.exec(sql, params);
    } catch (const db::DbError &e) {
        if (!e.tooLong())
            throw;
        throw ValueBeyondColumn(QStringLiteral("SET list refused: computed text too long (%1)").arg(e.text().left(80)),
                                kTextTooLong, set.computedTexts.size() == 1 ? set.computedTexts.first() : QString());
    }
}

} // namespace vendrel::server::gatecache
