// The registry of business rules, print builders and report builders declared in
// server/core/servicerules.h.
#include "server/core/servicerules.h"

#include "common/rightcodes.h"
#include "common/text.h"
#include "server/core/session.h"
#include "server/queries/catalogue.h"

#include <QHash>
#include <QPair>

namespace vendrel::server::servicerules {

namespace {

// Registration happens at start-up and in tests, calls on the executor thread; the
// maps are never touched from two threads at once.
QHash<QString, ProcFn> &rules()
{
    // Built on the first call, so a static object in another file can register during start-up
    // without depending on the order in which files are initialised. The other tables here follow
    // the same pattern.
    static QHash<QString, ProcFn> r;
    return r;
}

using Key = QPair<int, int>;
QHash<Key, PrintDataFn> &prints()
{
    static QHash<Key, PrintDataFn> p;
    return p;
}

QHash<Key, ReportFn> &reports()
{
    static QHash<Key, ReportFn> r;
    return r;
}

// An empty function takes the key out instead of storing something that cannot be called. The
// scoped classes rely on this: where nothing was registered before, they put back an empty
// function and the entry disappears.
template <typename Map, typename K, typename Fn>
void put(Map &m, const K &key, Fn fn)
{
    if (fn)
        m.insert(key, std::move(fn));
    else
        m.remove(key);
}

} // namespace

// Names are kept in lower case, and each lookup must lower its name too or it misses the entry.
void setRule(const QString &name, ProcFn fn) { put(rules(), name.toLower(), std::move(fn)); }

bool hasRule(const QString &name) { return rules().contains(name.toLower()); }

namespace {

// The rule of the name, its values checked against their declared sizes.
ProcFn checkedRule(const QString &name, const ProcArgs &args)
{
    auto it = rules().constFind(name.toLower());
    if (it == rules().constEnd())
        throw NoRule(QStringLiteral("no business rule registered for %1").arg(name));
    // Only string parameters with a declared size above 0 are measured, and by textWidth, not by
    // character count: "打印" has width 4, so it passes a size of 4 and is refused at 3.
    for (const auto &p : args.params()) {
        if (p.type == ParamType::String && p.size > 0 && textWidth(p.value.toString()) > p.size)
            throw ParameterError(QStringLiteral("%1: the value is longer than %2 bytes").arg(p.name).arg(p.size));
    }
    return *it; // a copy: the rule may register others while it runs
}

} // namespace

// Runs a rule within another rule's call, on the same connection, session and app. The inner call
// starts with an empty message, and a non-zero ret comes back as a value instead of being thrown,
// so the caller has to look at it.
ProcResult runInside(ProcCall &p, const QString &name, const ProcArgs &args)
{
    const ProcFn fn = checkedRule(name, args);
    ProcCall call(p.db, args, QString(), p.session, p.app);
    ProcResult r;
    r.ret = fn(call);
    r.message = truncateText(call.message, 200);
    r.outputs = call.outputs();
    r.rows = std::move(call.rows);
    return r;
}

// Runs a rule as a step of a write transaction. The rule starts from the message already in the
// context, and a non-zero ret becomes a Refusal, so a caller that gets a result knows ret is 0.
ProcResult run(WriteTx &tx, const QString &name, const ProcArgs &args)
{
    const ProcFn fn = checkedRule(name, args);
    CallContext &c = tx.call();
    ProcCall call(tx.db(), args, c.message, &c.session, &c.app);
    ProcResult r;
    r.ret = fn(call);
    r.message = truncateText(call.message, 200);
    r.outputs = call.outputs();
    r.rows = std::move(call.rows);
    // Must come before the throw: the Refusal is built without a text, and r is lost with it.
    c.message = r.message;
    if (r.ret != 0)
        throw Refusal();
    return r;
}

void setPrintData(int kind, int reportNo, PrintDataFn fn) { put(prints(), Key(kind, reportNo), std::move(fn)); }

// The exact report wins over the kind's kAnyReport entry; null means neither exists. The pointer
// leads into the table, so use it before anything is registered or removed there.
const PrintDataFn *printData(int kind, int reportNo)
{
    auto it = prints().constFind(Key(kind, reportNo));
    if (it == prints().constEnd())
        it = prints().constFind(Key(kind, kAnyReport));
    return it == prints().constEnd() ? nullptr : &*it;
}

namespace {
QHash<Key, QStringList> &printRightsTable()
{
    static QHash<Key, QStringList> h;
    return h;
}
} // namespace

// Unlike a builder, an empty list is stored and not removed, so it hides the kAnyReport codes for
// that report.
void setPrintRights(int kind, int reportNo, const QStringList &codes) { printRightsTable().insert(Key(kind, reportNo), codes); }

QStringList printRights(int kind, int reportNo)
{
    const auto &h = printRightsTable();
    auto it = h.constFind(Key(kind, reportNo));
    if (it == h.constEnd())
        it = h.constFind(Key(kind, kAnyReport));
    return it == h.constEnd() ? QStringList() : *it;
}

namespace {
QSet<Key> &ownWorkPrints()
{
    static QSet<Key> s;
    return s;
}
} // namespace

void setOwnWorkPrint(int kind, int reportNo) { ownWorkPrints().insert(Key(kind, reportNo)); }

// Exact match only: an entry made under kAnyReport does not cover the kind's other reports.
bool printsOwnWork(int kind, int reportNo) { return ownWorkPrints().contains(Key(kind, reportNo)); }

// Areas and columns count from 1 while the lists count from 0: area 22 reads all[21], and 打印 at
// ops[5] gives column 6. Areas out of range are skipped, and an area given twice yields its codes
// twice.
QStringList printCodesOfAreas(std::initializer_list<int> areas)
{
    const auto all = rightcodes::areas();
    QStringList out;
    for (const int area : areas) {
        if (area < 1 || area > int(all.size()))
            continue;
        const auto &ops = all[area - 1].operations;
        for (int column = 1; column <= int(ops.size()); ++column)
            if (ops[column - 1] == u"打印")
                out << rightcodes::codeOf({area, 1, column});
    }
    return out;
}

void setReport(int family, int number, ReportFn fn) { put(reports(), Key(family, number), std::move(fn)); }

const ReportFn *report(int family, int number)
{
    auto it = reports().constFind(Key(family, number));
    if (it == reports().constEnd())
        it = reports().constFind(Key(family, kAnyReport));
    return it == reports().constEnd() ? nullptr : &*it;
}

// The order is that of the hash, hence arbitrary, and kAnyReport entries are among the pairs.
QList<QPair<int, int>> registeredReports() { return reports().keys(); }

// m_previous is looked up through m_name, so the class must declare m_name first. With no earlier
// rule it holds an empty function.
ScopedRule::ScopedRule(const QString &name, ProcFn fn) : m_name(name.toLower()), m_previous(rules().value(m_name))
{
    setRule(m_name, std::move(fn));
}
// Scopes on the same name must end in reverse order; otherwise the later one puts back the
// function of a scope already gone.
ScopedRule::~ScopedRule() { setRule(m_name, std::move(m_previous)); }

// Saves the exact entry only, not the kAnyReport one that printData might have been answering
// with; that shows through again once this entry is removed.
ScopedPrintData::ScopedPrintData(int kind, int reportNo, PrintDataFn fn)
    : m_kind(kind), m_report(reportNo), m_previous(prints().value(Key(kind, reportNo)))
{
    setPrintData(kind, reportNo, std::move(fn));
}
ScopedPrintData::~ScopedPrintData() { setPrintData(m_kind, m_report, std::move(m_previous)); }

ScopedReport::ScopedReport(int family, int number, ReportFn fn)
    : m_family(family), m_number(number), m_previous(reports().value(Key(family, number)))
{
    setReport(family, number, std::move(fn));
}
ScopedReport::~ScopedReport() { setReport(m_family, m_number, std::move(m_previous)); }

namespace {

const queries::Entry &printedQuery(int number)
{
    const queries::Entry *e = queries::Catalogue::instance().find(number);
    if (!e)
        throw NoRule(QStringLiteral("no query %1").arg(number));
    return *e;
}

} // namespace

// One viewer decides both which rows forOperator lets through and which columns are masked
// afterwards, so a bill outside the operator's scope gives no rows.
RowPacket listedRows(db::Connection &db, const gate::Gate &g, const PrintRequest &q, int query,
                     const QString &condition)
{
    const queries::Entry &list = printedQuery(query);
    const queries::Viewer viewer = queries::viewerOf(db, list, q.operatorId, q.administrator, q.codes);
    RowPacket rows = queries::run(db, g, queries::forOperator(list, viewer), false, 0, 1, condition, 0).rows;
    queries::maskRows(queries::maskedFor(list, viewer), rows);
    return rows;
}

// No forOperator here, so headerSeen must come from a scoped header read for the same bill. When
// it is false the condition asks for key 0: bill 57 gives "a.drawid = 0" instead of "a.drawid =
// 57".
RowPacket billLines(db::Connection &db, const gate::Gate &g, const PrintRequest &q, int rowsQuery, const QString &key,
                    bool headerSeen)
{
    // The rows list reads the bill's rows whole: the header's scope already said whether
    // he may see the bill.
    const queries::Entry &rows = printedQuery(rowsQuery);
    RowPacket lines =
        queries::run(db, g, rows, false, 0, 1, QStringLiteral("a.%1 = %2").arg(key).arg(headerSeen ? q.billId : 0), 0)
            .rows;
    queries::maskRows(queries::maskedFor(rows, queries::viewerOf(db, rows, q.operatorId, q.administrator, q.codes)),
                      lines);
    return lines;
}

// The returned function keeps the pointers key and what, not their text, so pass string literals
// or strings that live as long.
PrintDataFn headerAndRowsPrint(int headerQuery, int rowsQuery, const char *key, const char *what)
{
    return [=](db::Connection &db, const gate::Gate &g, const PrintRequest &q) {
        // Data sets count from 0 but the message counts from 1: dataSet 2 is reported as 3.
        if (q.dataSet != 0 && q.dataSet != 1)
            throw NoRule(QStringLiteral("%1 has two data sets, not %2").arg(QLatin1String(what)).arg(q.dataSet + 1));
        const QString keyColumn = QLatin1String(key);
        // Read for data set 1 as well, because whether the header has a row decides if the lines
        // may be shown.
        RowPacket head = listedRows(db, g, q, headerQuery, QStringLiteral("a.%1 = %2").arg(keyColumn).arg(q.billId));
        return q.dataSet == 0 ? head : billLines(db, g, q, rowsQuery, keyColumn, !head.rows.isEmpty());
    };
}

} // namespace vendrel::server::servicerules
