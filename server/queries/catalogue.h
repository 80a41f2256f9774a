// The numbered queries behind AA_Query. Each entry declares its statement in parts:
// the select list, the from clause with its aliases (a is the main table), a fixed
// condition, the aliases a client's condition may name, the sort order and whether
// the query pages. The client's condition passes through the fragment gate against
// those aliases and is added to the WHERE clause; it never reaches the database as
// text.
//
// Each business area keeps its entries in a file of its own beside its tables:
//
//   static const vendrel::server::queries::Registrar reg({
//       {.number = 20, .select = "a.worktypeid, a.name", .from = "aa_worktype a",
//        .aliases = {{"a", "aa_worktype"}}, .orderBy = "a.worktypeid"},
//   });
//
// A list that the Parts restrict to the operator's own rows, departments or stores
// declares its scopes; the server adds them from the session:
//
//       .scopes = {{ScopeKind::OwnBusiness, "a.salesmanid = {op}"},
//                  {ScopeKind::Departments, "exists (select 1 from aa_staffdepartment s "
//                                           "where s.departmentid = a.departmentid and s.staffid = {op})"}},
//
// Columns that an operator under a restriction of area 27 must not see are masked:
// they come as null and his conditions may not name them:
//
//       .masked = {{"2702002", {"othercostamount", "goodscostamount", "profitamount"}}},
//
// In the select list "x.*" stands for every column of alias x's table that the
// gate's deny list does not hide (password and secret columns never leave).
#pragma once

#include "common/rowpacket.h"
#include "platform/db/database.h"
#include "server/gate/gate.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>

namespace vendrel::server::queries {

struct Alias {
    QString alias;
    QString table;
    // A computed relation (a derived table of the from clause) has no table: the
    // columns a client's condition may name on it.
    QList<gate::Column> columns{};
};

// The data scopes the server adds to a numbered query for the operator of the
// session, from the restriction codes of area 27 and his assignments; never for an
// administrator, never taken from the client's condition.
enum class ScopeKind {
    OwnBusiness,   // holds 2700202 (查看其他业务员业务): his own bills and orders only
    OwnTechnician, // holds 2700302 (查看其他技术员业务): his own work as technician only
    Departments,   // bound to departments (aa_staffdepartment): those departments' rows
    Stores,        // bound to stores (aa_staffstore): those stores' rows
    Operators,     // every operator but administrators (his own part of a list, unless a right lifts it)
};
// One scope of an entry: its kind and the condition it adds, over the entry's aliases,
// with "{op}" standing for the operator's id, and "{today}" and "{tomorrow}" for the
// server's day of the call and the day after as 'yyyy-mm-dd' (a day's rows of a
// date-time column: "a.billdate >= {today} and a.billdate < {tomorrow}"; so also in
// operatorWhere and nonAdministratorWhere). An operator holding one of liftedBy's
// right codes is not put under it (the next scope that applies, if any, is taken).
// The entry's scope lifts widen it unless takesLifts is false (a technician's own work
// stays his own on the audit desk too).
struct DataScope {
    ScopeKind kind = ScopeKind::OwnBusiness;
    QString where;
    QStringList liftedBy{};
    bool takesLifts = true;
};
// The rows of the stores an operator is bound to (aa_staffstore), the store named by
// storeColumn; an operator bound to none sees every store. Holders of liftedBy see every
// row.
inline DataScope storeScope(const QString &storeColumn, QStringList liftedBy = {})
{
    return {ScopeKind::Stores,
            QStringLiteral("exists (select 1 from aa_staffstore s where s.storeid = %1 and s.staffid = {op})")
                .arg(storeColumn),
            std::move(liftedBy)};
}
// The scope of a business's orders and bills (alias a with salesmanid and
// departmentid): under 2700202 his own (as salesman), else those of the departments he
// is bound to.
QList<DataScope> orderScopes();
// The work orders (alias a, aa_workdetail) that technician {op} works on, as the
// technicians' own work-order lists keep to them: he is one of the work order's
// technicians (aa_worktechnician).
QString ownWorkOrders();
// The orders (alias a of the order table, key its key column) on one of whose work
// orders of workBilltype (0 installation, 1 repair) technician {op} works, as his
// work-order lists show them to him; a cancelled work order counts for none.
QString worksOnOrder(int workBilltype, const QString &key);

// Rows that holders of a right code see whatever their data scope: the scope that
// applies to them becomes "(scope) or (rows)" (the orders in audit for the holders of
// the audit right).
struct ScopeLift {
    QString right;
    QString rows; // a condition over the entry's aliases
};

// A row that belongs to a row of another table (a commission line to its bill): a
// non-administrator reads it as far as that table's lists show him the row it belongs to
// (subqueryReach), and a row belonging to none of an entry's owners not at all.
struct Owner {
    QString rows;   // the entry's rows that belong to it, a condition over alias a (empty: all)
    QString table;  // the table of the rows they belong to
    QString key;    // its key column
    QString column; // the column of alias a that holds that key
};

// The lines of a work order (alias a with its workdetailid: its technicians, service
// lines and parts): a non-administrator reads them as far as a work-order list shows him
// the work order (those of its order's kind, with their audit lifts, and the
// technicians' own lists).
QList<Owner> ofTheirWorkOrder();
// The visits (alias a of aa_visit, its billtype and referbillid): a non-administrator
// reads one as far as the lists of its kind's orders (delivery, installation, repair)
// show him the order it visited.
QList<Owner> ofTheirVisitedOrder();

// A table without a list of its own whose rows are the lines of a list's rows (the
// results of a visit): a subquery of a client's condition reads a line as far as the
// list shows the row it belongs to (subqueryReach).
struct Lines {
    QString table;  // the lines' table
    QString column; // its column that holds the key of the row of alias a
    QString key;    // that key column of alias a
};

// Rows that a non-administrator holding a restriction code never receives (the
// receivables of the due list under 2701502): "not (rows)" joins the fixed condition.
struct HiddenRows {
    QString restriction;
    QString rows; // a condition over the entry's aliases
};

// Columns of the rows that a non-administrator holding a restriction code receives as
// null (the cost and profit of orders under 2702002).
struct MaskedColumns {
    QString restriction;
    QStringList columns;
    // The code is a right that opens the columns: they are null to a non-administrator
    // who does not hold it (base pay to those who may not browse the staff directory).
    bool unlessHeld = false;
};

// Base pay and allowance of the staff rows (alias a of aa_staff): the staff directory's
// columns, null to those who may not browse it (0101702).
MaskedColumns staffPay();

// A search that an entry builds itself from a text the client sends beside its
// condition (AA_Query's [5] the search's name, [6] the text), so that the client sends
// the value only and never the search's SQL. In where, "{like}" stands for "like" and
// the text as a contains pattern (its %, _ and \ match themselves; on PostgreSQL
// without regard to case, as the gate's like); "{text}" for "=" and the text itself;
// "{serial}" for "in" the text as typed and as serial numbers are kept (vendrel::keptSerial);
// "{number}" for "like" and a telephone number as a contains pattern of its digits (the
// text's full-width forms as plain ones, its blanks, dashes and brackets left out), for
// a column read through numberDigits; "{id}" for "=" and the text as a key (a text that
// is no whole number names no row).
//
//       .searches = {{"brand", "exists (select 1 from aa_brandtype x join aa_brand j on j.brandid = x.brandid "
//                              "where x.companyid = a.companyid and j.name {like})"}},
struct Search {
    QString name;
    QString where;
};
// A text bound as a contains pattern whose %, _ and \ match themselves ("%5\_1%"), and
// the operator that matches it: "like ? escape '\'", on PostgreSQL without regard to
// case, as the gate's like.
QString containsPattern(QString text);
QString containsOperator(const db::Dialect &d);
// A telephone number column as its digits, its full-width digits, signs and blanks as
// plain ones and the blanks, dashes and brackets it was typed with left out ("027-8888
// 6666" and "０２７－８８８８　６６６６" as 02788886666), and in the national form ("+86 27
// 8888 6666" as 02788886666), for a search's "{number}".
QString numberDigits(const QString &column);
// The same of a number typed: its full-width forms as plain ones, its blanks, dashes and
// brackets left out, the international form national.
QString typedNumberDigits(const QString &number);
// The search a request asks for: a search of the entry by name, and the text.
struct SearchArgument {
    QString name;
    QString text;
    bool isEmpty() const { return name.isEmpty(); }
};

// What the server knows of the operator a numbered query runs for.
struct Viewer {
    qint64 operatorId = -1;
    bool administrator = false;
    bool ownBusiness = false;   // holds 2700202
    bool ownTechnician = false; // holds 2700302
    bool departments = false;   // has department assignments
    bool stores = false;        // has store assignments
    QSet<QString> codes;        // his right codes (read for entries with masked columns or scope lifts)
    bool has(ScopeKind k) const;
};

// One footer sum of a paged list (Entry::sums).
struct Sum {
    QString field;      // the column of the rows it sums
    QString expression; // its value over alias a
};

struct Entry {
    int number = 0;
    QString select{};          // portable SQL select list
    QString from{};            // from clause, tables with their aliases
    QString where{};           // fixed condition; may be empty
    // A further fixed condition limiting the rows to the calling operator's own, with
    // "{op}" standing for the operator bound to the session (no operator: no rows).
    // Names alias a only. Empty: every operator sees every row.
    QString operatorWhere{};
    // Data scopes in order of precedence: the first one that applies to the operator is
    // added to the fixed condition (an order list: his own orders under 2700202, else
    // his departments' orders). Empty: no scope.
    QList<DataScope> scopes{};
    QList<ScopeLift> scopeLifts{};
    QList<Alias> aliases{};    // what the client's condition may name
    QString orderBy{};         // sort order; ends with a unique key so that pages are stable
    // The sort key of a list whose order is an index of the main table: columns of
    // alias a, each maybe "desc", the last a unique key, none ever null, of whole
    // numbers, texts or dates ("a.opdate, a.oplogid"). The first, next, previous and
    // last pages then read by key (the rows after or before a row the client saw); a
    // jump to page k reads by offset, from the nearest of the list's kept page
    // boundaries when it lies deep in a long list (keptBoundaries below). The key is the
    // list's order (orderBy empty). Alias a may be a derived table (Alias::columns): its
    // key's last column, of its own columns, is then unique among its rows and declared
    // never null (gate::Column::notNull), and a condition on it reaches the tables it is
    // read from.
    QString sortKey{};
    // Tables other than a are joined on their keys: a left join never changes the
    // number of rows (the record count may then read the main table alone).
    bool paged = true;       // false: every request answers all rows
    QString mode1Select{};     // further select items of mode 1 (the pickers' display columns)
    QStringList columns{};     // columns the client reads from the rows (checked by the tests)
    // Further select items for administrators only (columns the gate's deny list hides
    // from "x.*", such as the storage folders of the settings row).
    QString administratorSelect{};
    // Administrators' conditions may name the aliases' tables that the gate's deny list
    // holds (the rights groups); everyone else's may not.
    bool administratorsLiftDeny = false;
    // A further fixed condition for everyone but administrators ("1 = 0": no rows), with
    // "{op}" standing for the operator as in operatorWhere.
    QString nonAdministratorWhere{};
    // Everyone but administrators may ask only for one record: the client's condition
    // must set each of these columns of alias a equal to a whole number, joined by
    // "and", and say nothing else. Any other condition is refused.
    QStringList oneRecord{};
    // Columns answered as null to a non-administrator under a restriction; his
    // conditions may not name them either.
    QList<MaskedColumns> masked{};
    QList<HiddenRows> hidden{};
    // The right codes its rows need: a non-administrator holding none of them is
    // refused ("您没有此项权限，请联系管理员！"), no rows and no error-log line, as the
    // form reading them is closed to him. Empty: every operator.
    //
    //       .readRights = {"2401802"},
    QStringList readRights{};
    // The rows' owners (see Owner), and the right codes of the rows' own lists: their
    // holders read every row of the entry, the owners' rows and the rows of no owner.
    QList<Owner> owners{};
    QStringList ownersLiftedBy{};
    // The tables of its rows' lines that it shows with them (see Lines).
    //
    //       .lines = {{"aa_visitdetail", "visitid", "visitid"}},
    QList<Lines> lines{};
    // Set by forOperator for a non-administrator: the rows of a table that a subquery of
    // his condition may read (gate::ConditionOptions::subqueryRows, see subqueryRows()).
    std::function<QString(const gate::Catalogue::Table &table, const QString &qualifier)> subqueryRows{};
    // Whether the rows depend on who asks (the server then reads the operator first).
    bool dependsOnViewer() const
    {
        return !scopes.isEmpty() || !administratorSelect.isEmpty() || administratorsLiftDeny ||
               !nonAdministratorWhere.isEmpty() || !oneRecord.isEmpty() || !masked.isEmpty() || !hidden.isEmpty() ||
               !owners.isEmpty() || !storeFigures.isEmpty() || completeStoreRows != nullptr;
    }
    // A from clause made when the query runs (open bill lines that areas register),
    // in place of from.
    QString (*fromText)() = nullptr;
    // The from clause of the record count when the page's does not suit a count (a join
    // written so that a page reads the main table from its end, where a count narrowed
    // by a joined table had better start from that table). The same rows; empty: from.
    QString countFrom{};
    // The sums of a paged list's footers, over all its rows rather than the page shown:
    // each the name of a column of its rows and an expression over alias a that gives
    // the column's value. A request for the counts alone answers them with the counts
    // (Page::sums), from the rows the count counts.
    //
    //       .sums = {{"totalamount", "a.totalamount"},
    //                {"by_shouldamount", "a.totalamount - a.referamount"}},
    QList<Sum> sums{};
    // Completes the rows of one answer (a page, or all rows) with figures computed for
    // those rows only; adds its fields also when there are no rows.
    void (*completeRows)(db::Connection &db, RowPacket &rows) = nullptr;
    // Figures of the rows that follow the stores of an operator bound to stores (the
    // goods' stock and its value in his stores, not the company's): for him each column
    // of alias a named here reads as its expression over alias a ("{op}" his id) in the
    // rows and in his condition alike, and completeStoreRows completes the rows with the
    // condition that a store is his, "{store}" standing for the store column ("" for
    // everyone else: every store). Everyone else reads the entry as it stands.
    //
    //       .storeFigures = {{"goodstock", "(select sum(...) ... {op})"}},
    QList<Sum> storeFigures{};
    void (*completeStoreRows)(db::Connection &db, RowPacket &rows, const QString &stores) = nullptr;
    // Set by forOperator: the store figures as they run for him (none for everyone not
    // bound to stores) and the condition of his stores.
    QList<Sum> viewerFigures{};
    QString viewerStores{};
    // The searches a request may ask for by name (see Search).
    QList<Search> searches{};
    // Answers only through one of its searches and never takes a condition of the
    // client's: the search's text is all he chooses (a question that must tell nothing
    // but its answer, whatever the operator's scope).
    bool searchOnly = false;
};

// The statement of one request, ready to run.
struct Statement {
    QString select;      // "select ... from ... where ... order by ..." without paging
    QString count;       // "select count(*) from ... where ..."
    QVariantList params; // of the condition, for both statements
    QString from, where; // the from clause, and " where ..." (or empty)
    QString countFrom;   // the from clause of the count
};

class Catalogue {
public:
    static Catalogue &instance();
    void add(const Entry &e); // a later entry of the same number replaces the earlier one
    const Entry *find(int number) const;
    QList<int> numbers() const;

private:
    QHash<int, Entry> m_entries;
};

struct Registrar {
    Registrar(std::initializer_list<Entry> entries);
};

// The entry as it runs for an operator: operatorWhere and the first data scope that
// applies joined to where with the operator's id (an integer of the server, never
// client text).
Entry forOperator(const Entry &e, const Viewer &viewer);
Entry forOperator(const Entry &e, qint64 operatorId);

// The viewer of an operator: his scopes as the entry needs them (read from his
// department and store assignments) and his codes where the entry masks columns.
Viewer viewerOf(db::Connection &db, const Entry &e, qint64 operatorId, bool administrator,
                const QSet<QString> &codes);

// The viewer of an operator with all that any entry asks of him: his codes, his own-
// business and own-technician restrictions, and whether he is bound to departments and
// stores (for a condition whose subqueries read the tables of other entries).
Viewer viewerOf(db::Connection &db, qint64 operatorId, bool administrator, const QSet<QString> &codes);

// What a subquery of a client's condition may read of a table, by the numbered queries
// that list it as their main table (alias a). A table that a list with read rights
// lists is closed to an operator who holds none of those lists' rights. Otherwise it
// gives every row when a list under no scope for him shows its rows whole (a.*), else
// the rows of the lists that keep him to a scope (his own, his departments', his
// stores'), those naming a few columns only while no list shows him the table whole;
// lists he may not read, lists answering their searches only and pickers under no
// scope showing a few columns set no bounds. A table no list keeps to a scope gives
// every row.
//
// A table that no list has as its main table is read through the lists that show its
// rows: those joining it under an alias the client's conditions may name, and those
// declaring it their rows' lines (Entry::lines). Every row when one of them that he may
// read keeps him to no scope, else the rows that those lists' own rows reach; closed
// when he may read none of them, and when no list shows it at all (a journal, a
// table kept by the server): only administrators' subqueries read those. A table
// that a list shows only through a derived table or a computed column is not shown
// by it: the list gives some figures of its rows, not the rows.
struct SubqueryReach {
    // A list of the table needs a read right he lacks: a condition naming the table is
    // refused as that list itself is.
    bool closed = false;
    // The rows he may read, a condition over the qualifier (empty: every row).
    QString rows;
};
// The rows are a filter of those the subquery finds otherwise (an integer key is tested
// against the list, which SQLite would otherwise walk whole beside another key of an
// index, for every row of the table it is joined to or of the outer query).
SubqueryReach subqueryReach(const Viewer &viewer, const gate::Catalogue::Table &table, const QString &qualifier);
// The same for the table of that name (lower case) whose key column is key; integerKey:
// that column holds integers (the filter form needs one).
SubqueryReach subqueryReach(const Viewer &viewer, const QString &table, const QString &key, const QString &qualifier,
                            bool integerKey = false);
// The first table that a subquery of the condition names and that is closed to the
// viewer (SubqueryReach::closed); empty when there is none (always for administrators).
QString closedSubqueryTable(const gate::Gate &g, const Viewer &viewer, const QString &condition);
// Whether a client's condition may hold a subquery (it writes "select" somewhere).
bool maySubquery(const QString &condition);
// The gate options of a client's condition for the viewer: for a non-administrator each
// table a subquery reads gives only the rows subqueryReach lets him read; administrators'
// subqueries read every row.
gate::ConditionOptions subqueryOptions(const Viewer &viewer);
// Whether a client's condition names, through any alias or subquery, a column that a
// list opens with a right the viewer does not hold (MaskedColumns::unlessHeld on the
// list's main table): he filters by it no more than he reads it.
bool namesClosedColumn(const gate::Gate &g, const Entry &e, const Viewer &viewer, const QString &condition);
// The same for a condition over the relations of scope (a report's aliases).
bool namesClosedColumn(const gate::Gate &g, const gate::Scope &scope, const Viewer &viewer, const QString &condition);
// The same for a condition over one table, unqualified (a generic write's).
bool namesClosedColumn(const gate::Gate &g, const QString &table, const Viewer &viewer, const QString &condition);
// Whether a generic write's condition over one table (unqualified) names, over the table
// itself or through a subquery, a column that a list withholds under a restriction
// binding the viewer (MaskedColumns without unlessHeld on the list's main table: the
// stock costs under 2702602): he learns it by the rows changed no more than by those
// read. mayNameWithheldColumn tells whether the condition writes the name of any such
// column at all (the only conditions worth reading the operator for).
bool namesWithheldColumn(const gate::Gate &g, const QString &table, const Viewer &viewer, const QString &condition);
// The same for a list's or a report's condition over the relations of scope: a column
// withheld from the viewer is named through no alias and no subquery, whichever list
// carries the condition (the goods' cost in a subquery of the staff list). The viewer's
// codes must be read (viewerOf without an entry) when mayNameWithheldColumn holds.
bool namesWithheldColumn(const gate::Gate &g, const gate::Scope &scope, const Viewer &viewer, const QString &condition);
bool namesWithheldColumn(const gate::Gate &g, const Entry &e, const Viewer &viewer, const QString &condition);
bool mayNameWithheldColumn(const QString &condition);
// The viewer of a client's condition over a list's aliases that a print sends (the work
// orders printed together, the goods labels): as the list needs him, or whole when the
// condition may hold a subquery or name a column hidden by a right or a restriction, as
// AA_Query reads him.
Viewer conditionViewer(db::Connection &db, const Entry &e, qint64 operatorId, bool administrator,
                       const QSet<QString> &codes, const QString &condition);
// Throws FragmentRefused when a client's condition over the list's aliases names a column
// hidden from the viewer, as AA_Query refuses it: one the list masks for him, one that a
// list opens with a right he lacks (namesClosedColumn) or withholds under a restriction
// binding him (namesWithheldColumn), through whatever alias or subquery. what names the
// condition's sender in the refusal.
void refuseHiddenColumns(const gate::Gate &g, const Entry &e, const Viewer &viewer, const QString &condition,
                         const QString &what);
// The restrictions under which a list withholds a column of its main table (the table
// and the column in any case): empty when no list withholds it. A value of a write that
// reads such a column is refused to an operator whom one of them binds
// (tables::withheldFrom).
QStringList withholdingRestrictions(const QString &table, const QString &column);
// The catalogue as a statement written by the viewer may read it (a saved statement of
// the user-defined statistics, which no list's condition narrows): every table that a
// list closes to him or keeps to some of its rows for him (SubqueryReach), and every
// column that a list opens with a right he does not hold, denied besides the catalogue's
// own deny list. A table that no list shows keeps to that deny list. Administrators read
// the catalogue as it is.
gate::Catalogue readableCatalogue(const gate::Catalogue &all, const Viewer &viewer);
// Whether a condition needs the whole viewer (viewerOf without an entry): it may hold a
// subquery, or write the name of a column that a list opens with a right.
bool needsWholeViewer(const QString &condition);

// Whether the viewer may read the entry's rows: an administrator, or an operator holding
// one of its readRights (every operator when it declares none).
bool mayRead(const Entry &e, const Viewer &viewer);

// The columns the entry masks for the viewer (lower case); empty for administrators.
QStringList maskedFor(const Entry &e, const Viewer &viewer);
// Sets the masked columns of every row to null.
void maskRows(const QStringList &masked, RowPacket &rows);
// Whether a client's condition names one of the masked columns (as a word, with or
// without an alias).
bool namesMasked(const QStringList &masked, const QString &condition);

// Whether a client's condition names exactly one record as oneRecord asks: every
// listed column of alias a (qualified or not) equal to a whole number, once each,
// joined by "and", nothing else.
bool namesOneRecord(const QStringList &columns, const QString &condition);
// The gate an entry's condition passes for the viewer: the account set's, with the
// aliases' denied tables allowed to administrators when the entry lifts them.
std::shared_ptr<const gate::Gate> gateFor(const std::shared_ptr<const gate::Gate> &base, const Entry &e,
                                          const Viewer &viewer);

// The terms of a select or order by list, split at the commas outside parentheses and
// quotes, each trimmed.
QStringList topLevelTerms(const QString &list);

// An order by list as the backend is to run it. SQLite sorts nulls first in an
// ascending term and last in a descending one, PostgreSQL the other way round: there
// every term that may be null gets SQLite's place (a column of a table behind an alias
// of tables, lower case, that the catalogue knows never holds null keeps the term as
// it stands, so that the table's indexes still serve it; so does a column of
// neverNullColumns, "alias.column" in lower case, such as a derived table's own key).
QString placeNulls(const gate::Gate &g, const QHash<QString, QString> &tables, const QString &orderBy,
                   const QSet<QString> &neverNullColumns = {});

// Builds the statement of an entry for a client condition and search. Throws
// FragmentRefused (server/core/gatecache.h) when the gate refuses the condition, or
// the entry has no search of that name.
Statement build(const Entry &e, const gate::Gate &g, int mode, const QString &condition,
                const SearchArgument &search = {});

struct Page {
    RowPacket rows;
    qint64 pageCount = 0;
    qint64 recordCount = 0;
    bool counted = true; // false: asked for later (PageRequest::Count::Later) and not kept yet
    // The sort key of the page's first and last rows (keyText), for the next request's
    // anchor; empty without a sort key or rows.
    QString firstKey, lastKey;
    // A page read after a row (PageRequest::Step::After): 1 when rows follow it, 0 when
    // it ends the list, whatever the counts say (rows written or removed before it since
    // they were counted move its number); -1 for other pages.
    int rowsAfter = -1;
    // A page asked for before a row that reached the list's start: the list's first page
    // by offset was read (as for a page before page 1).
    bool firstPage = false;
    // The entry's sums (Entry::sums) by field, answered with the counts alone
    // (PageRequest::Count::Only); a sum over no rows is 0.
    QVariantMap sums;
};

// What a paged request asks for beside the page number.
struct PageRequest {
    enum class Step { Offset, After, Before, Last };
    enum class Count {
        WithPage, // the counts with the page
        Later,    // the page alone (with the counts when kept, or when a first page holds
                  // the rest of the list: it is the whole list); else the client asks next
        Only      // the counts alone, no rows
    };
    int page = 1;
    Step step = Step::Offset;
    QString anchor; // After, Before: the keyText of the row the page follows or precedes
    Count count = Count::WithPage;
    // Whose count it is: a count of a list that depends on the viewer is kept for him.
    qint64 viewer = -1;
};

// Runs an entry: all rows (paged false) or one page of pageSize rows (page from 1;
// pages past the end are empty). Record and page counts are exact.
Page run(db::Connection &db, const gate::Gate &g, const Entry &e, bool paged, int mode, int page,
         const QString &condition, int pageSize, const SearchArgument &search = {});
// Runs one page of an entry as the request asks: by key when the entry has a sort key
// and the step is not Offset (else by offset), with or without the counts. A page
// Before a row that is page 1 is the list's first page, read by offset; the Last page is
// the list's last as counted now, whatever page is asked. The record
// count comes from the count cache (countcache.h) while the tables it reads are
// unchanged. Throws FragmentRefused for an anchor that is not a key of the entry.
Page run(db::Connection &db, const gate::Gate &g, const Entry &e, int mode, const QString &condition, int pageSize,
         const PageRequest &request, const SearchArgument &search = {});

// The sort key's terms of an entry (column of alias a and direction); empty when it has
// none or one term is not a plain column of alias a.
struct KeyTerm {
    QString column;
    bool descending = false;
};
QList<KeyTerm> sortTerms(const Entry &e);
// A row's sort key as the client sends it back: a JSON array of its values.
QString keyText(const RowPacket &rows, int row, const QList<KeyTerm> &terms);

// The statement that finds the keys of a page read by key (After, Before or Last; the
// rows are then read by those keys) with its parameters, for a look at its plan: the
// database must walk an index that ends in the sort key. Empty when the entry does not
// page by key or the step is Offset.
struct KeyStatement {
    QString sql;
    QVariantList params;
};
KeyStatement keyPageStatement(db::Connection &db, const gate::Gate &g, const Entry &e, const QString &condition,
                              const PageRequest &request, qint64 take);

// How many page boundaries are kept for a list (the sort key of every
// countcache::kBoundaryEvery-th row, countcache.h) while its tables are unchanged: a
// jump by offset deep into a long list seeks from the nearest one. 0 when none are kept.
// On SQLite the second deep jump into a list while its tables are unchanged walks and
// keeps them; a jump while none are kept (and on PostgreSQL) walks from the nearer end.
qint64 keptBoundaries(db::Connection &db, const gate::Gate &g, const Entry &e, const QString &condition,
                      qint64 viewer = -1, const SearchArgument &search = {});

// The page size of paged lists: the settings row's pagecount, 30 when not set.
int pageSize(db::Connection &db);

} // namespace vendrel::server::queries
