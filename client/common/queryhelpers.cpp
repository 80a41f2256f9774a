/*
 * Turns numbered queries and server methods into request arrays of text, sends them over the
 * session's connection, and spreads the answers over row sets, status panels, combo boxes and
 * trees. The private call wrappers first ask ReadAhead::take for an answer already fetched and
 * send only when there is none. The latest (request, result) answer sits in the client context's
 * srvResult, where resultElement and elementInt read it, so a caller must read its elements before
 * the next such call replaces them. The row sets cltCDS1, cltCDS2 and cltCDSTree are shared in the
 * same way: each new fill discards the rows of the one before.
 */
#include "queryhelpers.h"

#include "clientcontext.h"
#include "gridsort.h"
#include "readahead.h"
#include "statuspanels.h"

#include "platform/net/socketconnection.h"

#include <QComboBox>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

namespace vendrel::client {

QString lostAnswerText() { return net::callFailureText(net::SocketConnection::CallResult::TransportError); }

// Broken is the one status worded by the connection layer; any other, Refused and Unsent included,
// yields the caller's own text.
QString unansweredWriteText(CallStatus s, const QString &failed)
{
    return s == CallStatus::Broken ? lostAnswerText() : failed;
}

namespace {

// args goes both ways: it carries the request in and holds the answer afterwards, so callers read
// the same list again after the call.
CallStatus callServer(int dispid, QVariantList &args)
{
    ClientContext &ctx = clientContext();
    // Asked before the server is tested, so an answer already read is delivered even without a
    // connection. s is read only when take answers true.
    if (CallStatus s; ReadAhead::take(dispid, args, &s))
        return s;
    if (!ctx.server)
        return CallStatus::Unsent;
    // The error text ends here; callers learn of a failure from the status alone.
    QString err;
    return ctx.server->call(dispid, args, &err);
}

// SrvResult: the result argument of a call of shape (request, result) as it answered.
void keepResult(const QVariantList &args) { clientContext().srvResult = args.size() > 1 ? args[1] : QVariant(); }

// A method of shape (request, result): calls it, keeps SrvResult.
CallStatus callWithResult(int dispid, const QVariantList &request)
{
    // The whole request is wrapped as one argument; the second slot is left empty for the server's
    // result.
    QVariantList args{QVariant(request), QVariant()};
    const CallStatus s = callServer(dispid, args);
    // Kept after a failure too, because a refusal's message is element 0 of this result.
    keepResult(args);
    return s;
}

// The same, and then the rows the call prepared on "DSPClt" into rs when the call
// answered Ok and wanted() (asked with SrvResult set) says so: the session's
// connection brings them in the call's own answer, saving the rows' request. rs is
// closed when no rows came.
CallStatus callWithResultThenRows(int dispid, const QVariantList &request, const std::function<bool()> &wanted,
                                  RowSet *rs, bool *loaded = nullptr)
{
    if (loaded)
        *loaded = false;
    ClientContext &ctx = clientContext();
    // Without a row set this is a plain call: wanted is never asked and *loaded stays false.
    if (!rs)
        return callWithResult(dispid, request);
    if (!ctx.server) {
        // Cleared so that the result of an earlier call cannot be read as the answer to this one.
        // Unlike callServer, this path needs a connection even for an answer read ahead.
        ctx.srvResult = QVariant();
        return CallStatus::Unsent;
    }
    QVariantList args{QVariant(request), QVariant()};
    RowColumns rows;
    bool read = false;
    QString err, rowsErr;
    // The result is stored before wanted() runs, since wanted() may read it through resultElement,
    // as the counts test of RunPagedQuery does.
    const auto answered = [&] {
        keepResult(args);
        return wanted();
    };
    CallStatus s;
    if (ReadAhead::take(dispid, args, &s, &rows, &read)) {
        // Answered ahead: its rows came whatever the helper wants of them.
        if (read && !(s == CallStatus::Ok && answered()))
            read = false;
    } else {
        s = ctx.server->callThenFetchColumns(dispid, args, QLatin1String(kProviderClt), answered, &rows, &read, &err,
                                             &rowsErr);
    }
    // answered does not run for every outcome, for instance a refusal taken from ReadAhead, so the
    // result is stored again here for all of them.
    keepResult(args);
    if (read)
        rs->load(std::move(rows));
    else
        rs->close();
    if (loaded)
        *loaded = read;
    return s;
}

// Reads one element of srvResult in any of three shapes: a variant list, a string list, or a
// single value that counts as element 0. A result "A12" gives "A12" for 0 and an invalid variant
// for 1. Only the upper bound is tested, so i must not be negative.
QVariant resultElement(int i)
{
    const QVariant &r = clientContext().srvResult;
    if (r.typeId() == QMetaType::QVariantList) {
        const QVariantList l = r.toList();
        return i < l.size() ? l[i] : QVariant();
    }
    if (r.typeId() == QMetaType::QStringList) {
        const QStringList l = r.toStringList();
        return i < l.size() ? QVariant(l[i]) : QVariant();
    }
    return i == 0 ? r : QVariant();
}

// An element read as an integer the way the client reads numbers from text.
bool elementInt(int i, qint64 *out)
{
    const QVariant v = resultElement(i);
    // A missing or null element leaves *out as it was, while text that does not parse still
    // overwrites it; callers must go by the returned value.
    if (!v.isValid() || v.isNull())
        return false;
    bool ok = false;
    if (v.typeId() == QMetaType::QString)
        *out = v.toString().trimmed().toLongLong(&ok);
    else if (v.typeId() == QMetaType::Double) {
        // Only whole numbers pass: 3.0 gives 3 and true, 3.5 gives false although *out then holds
        // 3.
        const double d = v.toDouble();
        ok = d == double(qint64(d));
        *out = qint64(d);
    } else
        *out = v.toLongLong(&ok);
    return ok;
}

// lastSrvResult moves only where this is called. RunPagedQuery, RunListPage, GetNewBillCode and
// GetContractType do not call it, so after them it still tells of an earlier call.
void storeStatus(CallStatus s)
{
    clientContext().lastSrvResult = statusCode(s);
}

// A refused query's message, element 0 of its result; empty for any other answer.
QString refusalOf(CallStatus s) { return s == CallStatus::Refused ? resultElement(0).toString() : QString(); }

} // namespace

// The order of the values fixes their index on the server's side. For example {1, true, 2.5, "x"}
// becomes "1", "1", "2.5", "x", "".
QVariantList requestOf(std::initializer_list<QVariant> values)
{
    QVariantList a;
    a.reserve(qsizetype(values.size()) + 1);
    for (const QVariant &v : values) {
        // Bool and double have their own branches because QVariant's toString would write "true"
        // for a bool and can write an exponent for a double; format 'f' writes 1e-7 as 0.0000001.
        if (v.typeId() == QMetaType::QString)
            a.append(v);
        else if (v.typeId() == QMetaType::Bool)
            a.append(v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        else if (v.typeId() == QMetaType::Double)
            a.append(QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest));
        else
            a.append(v.toString());
    }
    a.append(QString());
    return a;
}

QVariantList queryRequest(int paging, int mode, int queryNo, int page, const QString &condition)
{
    return requestOf({paging, mode, queryNo, page, condition});
}

QVariantList queryRequest(int paging, int mode, int queryNo, int page, const QString &condition, const QString &search,
                          const QString &searchText)
{
    // searchText is ignored when no search is named. The array then has six elements, the closing
    // empty one included, against eight with a search.
    if (search.isEmpty())
        return queryRequest(paging, mode, queryNo, page, condition);
    return requestOf({paging, mode, queryNo, page, condition, search, searchText});
}

int RunQuery(const QVariantList &request)
{
    const CallStatus s = callWithResult(AA_Query, request);
    storeStatus(s);
    return s == CallStatus::Ok ? 0 : -1;
}

// This method has a single argument, and the server answers inside it: the refusal is read from
// the returned request array, not from srvResult, which stays untouched. value() gives an empty
// text when the array is shorter.
bool RunReport(const QVariantList &request, QString *refusal)
{
    constexpr int kRefusal = 6;
    QVariantList args{QVariant(request)};
    const CallStatus s = callServer(RE_AllReport, args);
    storeStatus(s);
    if (refusal)
        *refusal = s == CallStatus::Refused ? args.value(0).toList().value(kRefusal).toString() : QString();
    return s == CallStatus::Ok;
}

bool OpenReport(RowSet &rs, const QVariantList &request, QString *refusal)
{
    constexpr int kRefusal = 6;
    // Closed before anything can fail, so each early return below leaves the set without rows.
    rs.close();
    if (refusal)
        refusal->clear();
    ClientContext &ctx = clientContext();
    if (!ctx.server) {
        storeStatus(CallStatus::Unsent);
        return false;
    }
    QVariantList args{QVariant(request)};
    RowColumns rows;
    bool read = false;
    QString err, rowsErr;
    CallStatus s;
    if (!ReadAhead::take(RE_AllReport, args, &s, &rows, &read))
        s = ctx.server->callThenFetchColumns(
            RE_AllReport, args, QLatin1String(kProviderClt), [] { return true; }, &rows, &read, &err, &rowsErr);
    storeStatus(s);
    if (refusal)
        *refusal = s == CallStatus::Refused ? args.value(0).toList().value(kRefusal).toString() : QString();
    // A report that answered Ok but whose rows did not arrive also counts as a failure, though
    // lastSrvResult then holds the code for Ok.
    if (s != CallStatus::Ok || !read)
        return false;
    rs.load(std::move(rows));
    return true;
}

// The rows are fetched into p first, so rs keeps its old ones until the fetch has ended. Neither
// srvResult nor lastSrvResult changes here.
bool OpenDataset(RowSet &rs, const QString &provider)
{
    ClientContext &ctx = clientContext();
    RowColumns p;
    QString err;
    if (!ctx.server || !ctx.server->fetchColumns(provider, &p, &err)) {
        rs.close();
        return false;
    }
    rs.load(std::move(p));
    return true;
}

bool OpenQuery(RowSet &rs, const QVariantList &request)
{
    ClearGridSort(rs);
    rs.close();
    bool loaded = false;
    const CallStatus s = callWithResultThenRows(AA_Query, request, [] { return true; }, &rs, &loaded);
    storeStatus(s);
    // Both conditions are needed: the query may answer Ok while its rows fail to come, and then
    // this is false although the stored status is the one for Ok.
    return s == CallStatus::Ok && loaded;
}

QVariantList listPageRequest(int mode, int queryNo, int page, const QString &condition, const QString &search,
                             const QString &searchText, int count, PageStep step, const QString &anchor)
{
    // The search slots are sent even when empty, because count, step and anchor have fixed places
    // after them, at indexes 7, 8 and 9.
    return requestOf({1, mode, queryNo, page, condition, search, search.isEmpty() ? QString() : searchText, count,
                      int(step), anchor});
}

// keys must not be null, while list and refusal may be. It is reset before the call, so after a
// failure its counts and rowsAfter hold -1 and its key texts are empty.
bool RunListPage(int mode, int queryNo, int page, const QString &condition, const QString &search,
                 const QString &searchText, PageStep step, const QString &anchor, RowSet *list, ListPageKeys *keys,
                 QString *refusal)
{
    if (list) {
        ClearGridSort(*list);
        list->close();
    }
    *keys = {};
    const CallStatus s = callWithResultThenRows(
        AA_Query, listPageRequest(mode, queryNo, page, condition, search, searchText, 1, step, anchor),
        [] { return true; }, list);
    if (refusal)
        *refusal = refusalOf(s);
    if (s != CallStatus::Ok)
        return false;
    // Layout of the result: 0 pages, 1 records, 2 and 3 the first and last sort keys, 5 the rows
    // after, 6 the first-page mark. Element 4 holds the footer sums, which RunListCount reads.
    keys->first = resultElement(2).toString();
    keys->last = resultElement(3).toString();
    qint64 after = 0, first = 0;
    if (elementInt(5, &after))
        keys->rowsAfter = int(after);
    keys->firstPage = elementInt(6, &first) && first == 1;
    qint64 pages = 0, records = 0;
    // Both counts are taken or neither: with pages "3" and an empty records element, both stay -1
    // and the caller still has to ask RunListCount.
    if (elementInt(0, &pages) && elementInt(1, &records)) {
        keys->pages = pages;
        keys->records = records;
    }
    return true;
}

int RunListCount(int mode, int queryNo, int page, const QString &condition, const QString &search,
                 const QString &searchText, StatusPanels *panels, QVariantMap *sums)
{
    // No list is passed, so the request brings no rows; page serves both the request and the
    // current-page panel.
    const int pages =
        RunPagedQuery(listPageRequest(mode, queryNo, page, condition, search, searchText, 2), panels, 1, page);
    if (sums) {
        sums->clear();
        // Read from the srvResult that RunPagedQuery has just stored, so no other call may come
        // between. Text that is not a JSON object leaves the map empty.
        const QString text = resultElement(4).toString();
        if (!text.isEmpty())
            *sums = QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
    }
    return pages;
}

int ShowListCounts(StatusPanels *panels, qint64 pages, qint64 records, int page)
{
    if (panels) {
        panels->setPanelText(0, QStringLiteral("总记录：") + QString::number(records));
        panels->setPanelText(1, QStringLiteral("总页数：") + QString::number(pages));
        // Page 1 of an empty list (pages 0, records 0) shows 0; page 2 with 3 pages and 45 records
        // shows 2.
        panels->setPanelText(2, QStringLiteral("当前页：") + QString::number(pages != 0 && records != 0 ? page : 0));
    }
    return int(pages);
}

void ShowFailedCounts(StatusPanels *panels, int paging)
{
    if (!panels)
        return;
    // With paging off the records panel is left alone, as it is after a successful query without
    // paging.
    if (paging != 0)
        panels->setPanelText(0, QStringLiteral("总记录：0"));
    panels->setPanelText(1, QStringLiteral("总页数：0"));
    panels->setPanelText(2, QStringLiteral("当前页：0"));
}

int RunPagedQuery(const QVariantList &request, StatusPanels *panels, int paging, int page, RowSet *list,
                  QString *refusal)
{
    auto set = [panels](int i, const QString &t) {
        if (panels)
            panels->setPanelText(i, t);
    };
    if (list) {
        ClearGridSort(*list);
        list->close();
    }
    qint64 pages = 0, records = 0;
    // Serves twice: during the call it decides whether the rows are wanted, and afterwards it
    // tests the answer. Each run also writes pages and records. Without paging no counts are
    // expected and it holds at once.
    const auto counted = [&] { return paging == 0 || (elementInt(0, &pages) && elementInt(1, &records)); };
    const CallStatus s = callWithResultThenRows(AA_Query, request, counted, list);
    if (refusal)
        *refusal = refusalOf(s);
    // Run again because a call without a list never asks it; without this run pages and records
    // would still be 0 below.
    const bool ok = s == CallStatus::Ok && counted();
    // A failure answers 0, as an empty list and a query without paging do, so the page count alone
    // does not tell them apart.
    if (!ok) {
        ShowFailedCounts(panels, paging);
        return 0;
    }
    if (paging != 0)
        return ShowListCounts(panels, pages, records, page);
    set(1, QStringLiteral("总页数：1"));
    set(2, QStringLiteral("当前页：1"));
    return 0;
}

bool QuerySharedDataset2(int queryNo, const QString &condition)
{
    RowSet &rs = clientContext().cltCDS2;
    return OpenQuery(rs, queryRequest(0, 0, queryNo, 1, condition));
}

namespace {
// The combo's items from the rows: an empty first item with id 0, then one per row.
void fillComboFromRows(QComboBox *combo, const RowSet &rs, const QString &textColumn, const QString &idColumn)
{
    // Tested only here, after the query: a null combo still leaves the rows in cltCDS1.
    if (!combo)
        return;
    combo->clear();
    combo->addItem(QString(), QVariant(qint64(0)));
    // A missing text column gives blank items, and a missing id column gives every item id 0, the
    // same as the blank first item.
    const int tf = rs.fieldIndex(textColumn);
    const int idf = rs.fieldIndex(idColumn);
    for (int r = 0; r < rs.rowCount(); ++r) {
        const QVariant t = tf >= 0 ? rs.value(r, tf) : QVariant();
        const QVariant id = idf >= 0 ? rs.value(r, idf) : QVariant();
        combo->addItem(tf >= 0 ? valueText(t, rs.field(tf).type) : QString(), QVariant(id.toLongLong()));
    }
}
} // namespace

void FillComboFromQuery(int mode, QComboBox *combo, int queryNo, const QString &condition, const QString &textColumn,
                        const QString &idColumn)
{
    RowSet &rs = clientContext().cltCDS1;
    // The answer is not needed: a failed query leaves the set closed, and the combo then gets its
    // blank item alone.
    OpenQuery(rs, queryRequest(0, mode, queryNo, 1, condition));
    fillComboFromRows(combo, rs, textColumn, idColumn);
}

void FillCombosFromQueries(const QList<ComboFill> &fills)
{
    ClientContext &ctx = clientContext();
    // A single fill gains nothing from batching. Without a server the one-by-one path still
    // empties each combo down to its blank item and stores Unsent.
    if (fills.size() < 2 || !ctx.server) {
        for (const ComboFill &f : fills)
            FillComboFromQuery(f.mode, f.combo, f.queryNo, f.condition, f.textColumn, f.idColumn);
        return;
    }
    // One read for each distinct request, in the order of the fills.
    QList<ListRead> reads;
    // For each fill, the index of its read: fills asking A, B, A give reads [A, B] and readOf [0,
    // 1, 0].
    QList<qsizetype> readOf;
    for (const ComboFill &f : fills) {
        const QVariantList request = queryRequest(0, f.mode, f.queryNo, 1, f.condition);
        qsizetype i = 0;
        // The comparison relies on args still holding the request as built, so it must come before
        // take and readAll, which put answers there.
        while (i < reads.size() && reads[i].args.at(0).toList() != request)
            ++i;
        if (i == reads.size())
            reads.append(queryRead(request));
        readOf.append(i);
    }
    // Answers a form read ahead for them are taken; the others go together.
    QList<ListRead> toSend;
    // Leads each sent read back to its place in reads: if the second of three was answered ahead,
    // sentAs is [0, 2] and toSend[1] returns to reads[2].
    QList<qsizetype> sentAs;
    for (qsizetype i = 0; i < reads.size(); ++i) {
        ListRead &r = reads[i];
        if (!ReadAhead::take(r.dispid, r.args, &r.status, &r.rows, &r.rowsRead)) {
            sentAs.append(i);
            toSend.append(r);
        }
    }
    if (!toSend.isEmpty()) {
        ctx.server->readAll(toSend);
        for (qsizetype k = 0; k < toSend.size(); ++k)
            reads[sentAs[k]] = std::move(toSend[k]);
    }
    RowSet &rs = ctx.cltCDS1;
    for (qsizetype k = 0; k < fills.size(); ++k) {
        const ComboFill &f = fills[k];
        ListRead &r = reads[readOf[k]];
        ClearGridSort(rs);
        rs.close();
        // The rows are copied, not moved, because a later fill may share the same read.
        if (r.status == CallStatus::Ok && r.rowsRead)
            rs.load(RowColumns(r.rows));
        fillComboFromRows(f.combo, rs, f.textColumn, f.idColumn);
        keepResult(r.args);
        storeStatus(r.status);
    }
}

qint64 ComboItemId(const QComboBox *combo, int index)
{
    if (!combo)
        return 0;
    // Any negative index means the current item. An empty combo has -1 as its current index too,
    // which the next test turns into 0.
    if (index < 0)
        index = combo->currentIndex();
    if (index < 0 || index >= combo->count())
        return 0;
    return combo->itemData(index).toLongLong();
}

QVariantList categoryTreeRequest(int queryNo) { return queryRequest(0, 0, queryNo, 1, QStringLiteral(" ")); }

CategoryNodeData CategoryNode(const QTreeWidgetItem *item)
{
    // No item gives a default node with id -1, the id that the "全部" node also carries; its empty
    // name tells the two apart.
    if (!item)
        return {};
    return item->data(0, Qt::UserRole).value<CategoryNodeData>();
}

void FillCategoryTree(bool withRoot, QTreeWidget *tree, int queryNo, const QString &keyColumn)
{
    // Cleared before the query, so a failed one leaves no old classes, only the root when it is
    // asked for. A null tree still gets cltCDSTree loaded.
    if (tree)
        tree->clear();
    RowSet &rs = clientContext().cltCDSTree;
    rs.disableControls();
    OpenQuery(rs, categoryTreeRequest(queryNo));
    rs.enableControls();
    if (!tree)
        return;

    const int kf = rs.fieldIndex(keyColumn), pf = rs.fieldIndex(u"parentid"), nf = rs.fieldIndex(u"name"),
              lf = rs.fieldIndex(u"levelcode"), tf = rs.fieldIndex(u"tablecode");
    const int n = rs.rowCount();
    QVector<CategoryNodeData> rows(n);
    for (int r = 0; r < n; ++r) {
        CategoryNodeData &d = rows[r];
        d.id = kf >= 0 ? qint32(rs.value(r, kf).toLongLong()) : 0;
        d.parentid = pf >= 0 ? qint32(rs.value(r, pf).toLongLong()) : 0;
        d.name = nf >= 0 ? rs.value(r, nf).toString() : QString();
        d.levelcode = lf >= 0 ? rs.value(r, lf).toString() : QString();
        d.tablecode = tf >= 0 ? rs.value(r, tf).toString() : QString();
    }
    // Parent of each row: a row index, kRoot, or -1 (not loaded: top level).
    constexpr int kRoot = -2;
    // With duplicate ids the first row wins: later ones still become items, but children attach to
    // the first.
    QHash<qint32, int> byKey;
    byKey.reserve(n);
    for (int r = 0; r < n; ++r)
        if (!byKey.contains(rows[r].id))
            byKey.insert(rows[r].id, r);
    std::vector<int> parent(size_t(n), -1);
    for (int r = 0; r < n; ++r) {
        // Without a root, a parentid of -1 goes through the lookup like any other and normally
        // finds no row, which puts the class at the top level.
        if (withRoot && rows[r].parentid == -1)
            parent[r] = kRoot;
        else
            parent[r] = byKey.value(rows[r].parentid, -1);
    }
    // Rows on a cycle of parents (a row that is its own parent included) stay at the
    // top level; the rows hanging from them keep their places under them.
    std::vector<quint8> state(size_t(n), 0); // 0 new, 1 on the current walk, 2 done
    std::vector<bool> onCycle(size_t(n), false);
    std::vector<int> walk;
    for (int r = 0; r < n; ++r) {
        if (state[r])
            continue;
        walk.clear();
        int x = r;
        // Follows the parents until a top-level row, the root or a row already seen. Both -1 and
        // kRoot are negative and end the walk.
        while (x >= 0 && state[x] == 0) {
            state[x] = 1;
            walk.push_back(x);
            x = parent[x];
        }
        // Only the part of the walk from x onwards is the cycle. With parents 0→1, 1→2 and 2→1,
        // the walk is [0, 1, 2] and x is 1: rows 1 and 2 are marked, and row 0 stays under row 1.
        if (x >= 0 && state[x] == 1) // closed a cycle at x
            for (auto it = std::find(walk.begin(), walk.end(), x); it != walk.end(); ++it)
                onCycle[size_t(*it)] = true;
        // Marks the walk as settled, so a later walk that runs into it stops there; each row is
        // walked once.
        for (int w : walk)
            state[size_t(w)] = 2;
    }

    tree->setUpdatesEnabled(false);
    QTreeWidgetItem *root = nullptr;
    if (withRoot) {
        root = new QTreeWidgetItem(QStringList{QStringLiteral("全部")});
        CategoryNodeData d{-1, -1, QStringLiteral("全部"), QStringLiteral("-1"), QStringLiteral("-1")};
        root->setData(0, Qt::UserRole, QVariant::fromValue(d));
        tree->addTopLevelItem(root);
    }
    // All items are made before any is linked, since a row may come before its parent in the
    // answer.
    QVector<QTreeWidgetItem *> items(n);
    for (int r = 0; r < n; ++r) {
        items[r] = new QTreeWidgetItem(QStringList{rows[r].name});
        items[r]->setData(0, Qt::UserRole, QVariant::fromValue(rows[r]));
    }
    for (int r = 0; r < n; ++r) {
        // Items on a cycle would otherwise hang from one another, out of the tree's reach: neither
        // shown nor owned by it. kRoot occurs only with withRoot, so root is set wherever it is
        // used.
        const int p = onCycle[r] ? -1 : parent[r];
        if (p == kRoot)
            root->addChild(items[r]);
        else if (p >= 0)
            items[p]->addChild(items[r]);
        else
            tree->addTopLevelItem(items[r]);
    }
    // The items are new, so every one is collapsed: only the root opens.
    if (root)
        root->setExpanded(true);
    tree->setUpdatesEnabled(true);
}

// Takes two requests: the call prepares the prices and OpenDataset then fetches them.
// lastSrvResult tells only of the first, so false may come with an Ok status when the fetch fails.
bool QueryGoodsPrices(int flag, int kind, int zero, qint64 goodsId, qint64 partnerId)
{
    ClientContext &ctx = clientContext();
    RowSet &rs = ctx.cltCDS2;
    ClearGridSort(rs);
    rs.close();
    QVariantList args{QVariant(requestOf({1, flag, kind, zero, goodsId, partnerId, ctx.currentStaffId()}))};
    const CallStatus s = callServer(AA_GetPrice, args);
    storeStatus(s);
    if (s != CallStatus::Ok)
        return false;
    return OpenDataset(rs);
}

QString GetPriceFieldName(int index)
{
    // The position is the price index, so the order must stay: 2 gives "sprice", 13 gives
    // "expressprice2", and 14 is out of range and gives an empty text.
    static const char *const names[] = {"",        "pprice",  "sprice",  "highprice",     "lowprice",
                                        "lprice1", "lprice2", "lprice3", "lprice4",       "lprice5",
                                        "providerprice", "historyprice", "expressprice1", "expressprice2"};
    if (index < 0 || index >= int(std::size(names)))
        return {};
    return QString::fromLatin1(names[index]);
}

namespace {
// Builds the request for both the direct call and the early read, so the two send equal arguments
// and ReadAhead::take is asked for the same thing that was read.
QVariantList newBillCodeRequest(int billKind, int post)
{
    return requestOf({0, billKind, post, clientContext().currentStaffId(), 0, QString()});
}
} // namespace

QString GetNewBillCode(int billKind, int post)
{
    const CallStatus s = callWithResult(XT_CreateBill, newBillCodeRequest(billKind, post));
    // A refused call answers its message in element 0: never taken for a code.
    if (s != CallStatus::Ok)
        return {};
    const QVariant v = resultElement(0);
    return v.isNull() ? QString() : v.toString();
}

QString PreviewBillCode(int billKind) { return GetNewBillCode(billKind, 2); }

ListRead billCodePreviewRead(int billKind)
{
    // Post 2 previews the code and takes none: a read, which a ReadAhead may send early.
    ListRead r;
    r.dispid = XT_CreateBill;
    r.args = QVariantList{QVariant(newBillCodeRequest(billKind, 2)), QVariant()};
    r.bringsRows = false;
    return r;
}

namespace {
QVariantList searchModeRequest(int op, const QString &formCaption, int index)
{
    // A load sends 0 whatever index the caller passed, which keeps it equal to the request of
    // searchModeRead.
    return requestOf({op, clientContext().currentStaffId(), formCaption, op == 0 ? 0 : index});
}
} // namespace

ListRead searchModeRead(const QString &formCaption)
{
    ListRead r;
    r.dispid = XT_SearchSet;
    r.args = QVariantList{QVariant(searchModeRequest(0, formCaption, 0)), QVariant()};
    r.bringsRows = false;
    return r;
}

ListRead queryRead(const QVariantList &request)
{
    ListRead r;
    r.dispid = AA_Query;
    r.args = QVariantList{QVariant(request), QVariant()};
    return r;
}

int LoadOrSaveSearchMode(int op, const QString &formCaption, int index)
{
    const CallStatus s = callWithResult(XT_SearchSet, searchModeRequest(op, formCaption, index));
    storeStatus(s);
    qint64 v = 0;
    // A remembered index of 0 and a failure both answer 0; the status stored just before tells
    // them apart.
    if (s != CallStatus::Ok || !elementInt(0, &v))
        return 0;
    return int(v);
}

int GetContractType(int kind, const QString &deviceSerial)
{
    const CallStatus s = callWithResult(AA_ContractType, requestOf({kind, deviceSerial}));
    qint64 v = 0;
    if (s != CallStatus::Ok || !elementInt(0, &v))
        return 0;
    return int(v);
}

namespace {
// One query carries both by_today and by_now, so a single early read can serve serverToday or
// serverNow.
QVariantList serverTodayRequest() { return queryRequest(0, 0, 1330, 1, QStringLiteral(" ")); }
} // namespace

ListRead serverTodayRead() { return queryRead(serverTodayRequest()); }

std::optional<QDate> serverToday()
{
    // A local set, so asking for the date disturbs none of the shared sets; srvResult and
    // lastSrvResult are still replaced.
    RowSet rs;
    if (!OpenQuery(rs, serverTodayRequest()) || rs.isEmpty())
        return std::nullopt;
    const QDate d = rs.fieldValue(u"by_today").toDate();
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

std::optional<QDateTime> serverNow()
{
    RowSet rs;
    // The column is looked up before it is read, so an answer without by_now gives nothing.
    if (!OpenQuery(rs, serverTodayRequest()) || rs.isEmpty() || rs.fieldIndex(QStringLiteral("by_now")) < 0)
        return std::nullopt;
    const QDateTime t = rs.fieldValue(u"by_now").toDateTime();
    return t.isValid() ? std::optional<QDateTime>(t) : std::nullopt;
}

SharedWindows &sharedWindows()
{
    // Built on the first call, so openers can be registered from any unit, whatever the order of
    // start-up.
    static SharedWindows w;
    return w;
}

bool ShowOperationLog(qint64 recordId, int logKind)
{
    // Calling an empty std::function throws, so each of the three openers is tested before use.
    if (!sharedWindows().operationLog)
        return false;
    sharedWindows().operationLog(recordId, logKind);
    return true;
}

bool ShowRuler(qint64 engineeringOrderId, const QString &billCode)
{
    if (!sharedWindows().ruler)
        return false;
    sharedWindows().ruler(engineeringOrderId, billCode);
    return true;
}

bool ShowKnowledgeRetrieval(const QString &searchText)
{
    if (!sharedWindows().knowledgeRetrieval)
        return false;
    sharedWindows().knowledgeRetrieval(searchText);
    return true;
}

} // namespace vendrel::client
