// Query and lookup helpers: numbered queries through AA_Query
// and their rows through the provider "DSPClt", paging figures in a list's status
// panels, combo boxes and classification trees filled from a query, goods prices,
// bill codes, search modes, contract types and three shared windows.
//
// All go through clientContext().server. A failed query never leaves rows behind:
// the row set it would fill is closed first and opened only after a success.
#pragma once

#include "client/common/rowset.h"
#include "client/common/servercalls.h"

#include <QDate>
#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace vendrel::client {

class StatusPanels;

// A request array: the values as text, then one empty element (0..N).
QVariantList requestOf(std::initializer_list<QVariant> values);
// QueryRequest: [paging, mode, query number, page, condition] (array 0..5).
QVariantList queryRequest(int paging, int mode, int queryNo, int page, const QString &condition);
// The same with a search that the query's entry builds on the server from the text
// (search: its name there); without a search, the request above.
QVariantList queryRequest(int paging, int mode, int queryNo, int page, const QString &condition, const QString &search,
                          const QString &searchText);

// AA_Query: 0 on success, -1 on any failure; LastSrvResult and SrvResult are stored.
int RunQuery(const QVariantList &request);
// RE_AllReport with a ReportRequest (the request's texts as sent; its element 6 is
// the server's to answer): true on success; LastSrvResult is stored. A refusal for
// want of a right comes back in element 6 of the answered request: *refusal holds it,
// and is empty for every other answer, a failure included (the caller shows it once).
bool RunReport(const QVariantList &request, QString *refusal = nullptr);
// RunReport and then its rows into the row set, in the call's own answer (one round
// trip): true when the report answered and its rows came; the set is closed otherwise.
bool OpenReport(RowSet &rs, const QVariantList &request, QString *refusal = nullptr);
// The rows of the provider into the row set; on failure the set is left closed.
bool OpenDataset(RowSet &rs, const QString &provider = QStringLiteral("DSPClt"));
// Drops the set's sort, closes it, runs the query and opens the set only on success.
bool OpenQuery(RowSet &rs, const QVariantList &request);

// The list forms' query. Paging on: panel 0 "总记录：" + records, panel 1 "总页数："
// + pages, panel 2 "当前页：" + page (0 unless both counts are non-zero); answers the
// page count. Paging off: panels 1 and 2 "总页数：1", "当前页：1", panel 0 unchanged;
// answers 0. A failed query shows "总记录：0" (paging on), "总页数：0", "当前页：0" and
// answers 0. With a list row set, the set is closed first and filled only on success.
// A list the server refused with a message (closed to the operator, a condition too
// long) gives it in *refusal; empty for any other answer.
int RunPagedQuery(const QVariantList &request, StatusPanels *panels, int paging, int page, RowSet *list = nullptr,
                  QString *refusal = nullptr);

// A paged list's page read apart from its counts, so that the rows show before the
// list is counted. Lists whose query declares a sort key read the next and previous
// pages after or before a row shown (its key as the server gave it) and the last page
// from the end; others by page number. The counts follow with RunListCount.
enum class PageStep { Offset = 0, After = 1, Before = 2, Last = 3 };
struct ListPageKeys {
    QString first, last; // the sort keys of the page's first and last rows; empty: none
    // The counts, when the server answered them with the page (kept from an earlier
    // count of the same list); -1: RunListCount asks for them.
    qint64 pages = -1, records = -1;
    // A page after a row (PageStep::After): 1 when rows follow it, 0 when it ends the
    // list, whatever the counts say; -1 unknown.
    int rowsAfter = -1;
    // A page before a row that reached the list's start: the server read the list's
    // first page instead.
    bool firstPage = false;
};
// AA_Query's paged request of a page alone (count 1) or of the counts alone (count 2).
QVariantList listPageRequest(int mode, int queryNo, int page, const QString &condition, const QString &search,
                             const QString &searchText, int count, PageStep step = PageStep::Offset,
                             const QString &anchor = QString());
// The page alone into the list (closed first, filled only on success); true on success.
// A refusal's message in *refusal as RunPagedQuery gives it.
bool RunListPage(int mode, int queryNo, int page, const QString &condition, const QString &search,
                 const QString &searchText, PageStep step, const QString &anchor, RowSet *list, ListPageKeys *keys,
                 QString *refusal = nullptr);
// The counts of the same list into the panels as RunPagedQuery writes them; answers
// the page count (0 on failure, with the failure's panels). With sums, also the list's
// footer sums over all its rows by field, as its query declares them (none on failure).
int RunListCount(int mode, int queryNo, int page, const QString &condition, const QString &search,
                 const QString &searchText, StatusPanels *panels, QVariantMap *sums = nullptr);

// The counts of a paged list into the panels ("总记录：", "总页数：", "当前页："); answers
// the page count.
int ShowListCounts(StatusPanels *panels, qint64 pages, qint64 records, int page);

// The panels of a failed list query: "总记录：0" (paging on), "总页数：0", "当前页：0".
void ShowFailedCounts(StatusPanels *panels, int paging);

// Query into the shared set CltCDS2 (closed when the query fails); true on success.
bool QuerySharedDataset2(int queryNo, const QString &condition);

// Fills the combo: an empty first item with id 0, then one item per row (text
// column as text, id column as id). Ids are read back with ComboItemId.
void FillComboFromQuery(int mode, QComboBox *combo, int queryNo, const QString &condition,
                        const QString &textColumn, const QString &idColumn);
qint64 ComboItemId(const QComboBox *combo, int index = -1); // -1: the current item
// Several combos filled as FillComboFromQuery fills each, their queries sent together
// (one round trip) and a query asked for two combos read once; a query a live ReadAhead
// holds the answer of is taken from it. Afterwards cltCDS1, the status and SrvResult hold
// the last query's, as after the fills one by one.
struct ComboFill {
    QComboBox *combo = nullptr;
    int mode = 0;
    int queryNo = 0;
    QString condition, textColumn, idColumn;
};
void FillCombosFromQueries(const QList<ComboFill> &fills);

struct CategoryNodeData {
    qint32 id = -1;
    qint32 parentid = -1;
    QString name;
    QString levelcode;
    QString tablecode;
};
// Fills a classification tree from a query (key column, "parentid", "name",
// "levelcode", "tablecode"): with root, "全部" (id -1) on top and the classes with
// parent -1 under it. A row whose parent is not loaded, is itself, or lies on a
// cycle of parents stays at the top level. Collapsed; with root, the root expanded.
void FillCategoryTree(bool withRoot, QTreeWidget *tree, int queryNo, const QString &keyColumn);
// The tree's read, as FillCategoryTree makes it (for a ReadAhead).
QVariantList categoryTreeRequest(int queryNo);
CategoryNodeData CategoryNode(const QTreeWidgetItem *item);

// AA_GetPrice (mode 1) into CltCDS2 (column "price"); true on success.
bool QueryGoodsPrices(int flag, int kind, int zero, qint64 goodsId, qint64 partnerId);
// The price column of aa_goods that a price index names; "" for others.
QString GetPriceFieldName(int index);
// The next bill code of a bill kind through XT_CreateBill; "" on failure. The code is
// taken: a record saved through the generic writes keeps it.
QString GetNewBillCode(int billKind, int post = 0);
// The code the next bill of the kind will take, for the code box of a new bill whose
// save draws its own code on the server; nothing is taken.
QString PreviewBillCode(int billKind);
// That preview's read, as PreviewBillCode makes it (for a ReadAhead).
ListRead billCodePreviewRead(int billKind);
// XT_SearchSet: op 0 loads, 1 saves; answers the remembered index (0 on failure).
int LoadOrSaveSearchMode(int op, const QString &formCaption, int index);
// The load of the search mode, as LoadOrSaveSearchMode(0, ...) makes it (for a ReadAhead).
ListRead searchModeRead(const QString &formCaption);
// A read of AA_Query with its rows (for a ReadAhead).
ListRead queryRead(const QVariantList &request);
// AA_ContractType: the contract's reference bill type, 0 on failure.
int GetContractType(int kind, const QString &deviceSerial);
// The server's date (query 1330), for forms that open on the server's day or month
// rather than the workstation's; nothing when the server did not answer.
std::optional<QDate> serverToday();
// That read, as serverToday and serverNow make it (for a ReadAhead: a form that opens on
// the server's day sends it with its other reads).
ListRead serverTodayRead();
// The server's moment to the second (query 1330), for a row that shows the time the
// server stamped on a save; nothing when the server did not answer or a server that
// does not tell its moment.
std::optional<QDateTime> serverNow();

// The three shared windows belong to other subsystems; they register their openers
// here. Without an opener nothing happens and the call answers false.
struct SharedWindows {
    std::function<void(qint64 recordId, int logKind)> operationLog;
    std::function<void(qint64 orderId, const QString &billCode)> ruler;
    std::function<void(const QString &searchText)> knowledgeRetrieval;
};
SharedWindows &sharedWindows();
bool ShowOperationLog(qint64 recordId, int logKind);
bool ShowRuler(qint64 engineeringOrderId, const QString &billCode);
bool ShowKnowledgeRetrieval(const QString &searchText);

} // namespace vendrel::client

Q_DECLARE_METATYPE(vendrel::client::CategoryNodeData)
