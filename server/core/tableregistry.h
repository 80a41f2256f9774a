// SPDX-License-Identifier: GPL-3.0-or-later
// The tables that the generic write methods may write (AA_Insert1, AA_Insert2,
// AA_Update1, AA_Delete1, AA_Tree1, AA_MutliTB) and the bills that the bill methods
// save, each declared with who may add, change and delete its rows and what no
// client writes. What is not declared is not written: a table without a rule, an
// operation without a right, a bill family without a rule are all refused.
//
// An area declares its tables beside its schema steps:
//
//   static const vendrel::server::tables::Registrar reg({
//       {.table = "aa_worktype", .add = {"0101103"}, .change = {"0101104"}, .remove = {"0101105"},
//        .flags = {"useflag"}, .unique = {{"name"}}, .wholeTableDelete = true},
//   });
//
// Who may do an operation is a list; any one entry lets the operator through:
//   "0101103"   holders of that right code (and administrators),
//   "!2700602"  operators who do not hold that restriction (and administrators),
//   kAnyOperator, kAdministrators;
//   an empty list: nobody, administrators included.
// Administrators pass every right test, never the system-row, own-row or
// server-column tests.
#pragma once

#include "server/core/gatecache.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>

namespace vendrel::server {
class Session;
class ProcCall;
class CallContext;
} // namespace vendrel::server

namespace vendrel::server::tables {

inline const QString kAnyOperator = QStringLiteral("*");
inline const QString kAdministrators = QStringLiteral("admin");

enum class Op { Add, Change, Delete };

struct Rule;
struct Operator;

// A column that every row must hold a value in: an insert names it, and neither an
// insert nor a change leaves it null or a blank text (nor, for a column naming
// another row, 0 or below). The refusal names the caption: "厂商名称不能为空！".
struct Required {
    QString column{};
    QString caption{};
    bool reference = false; // the column holds the key of another row: 0 and below are none
};

// A column that names another table's row by its key, and the refusal of a value with
// a fraction (7.4), which names no row: SQLite keeps it as it came, where no join
// finds it, and PostgreSQL rounds it to the key of another row.
struct WholeKey {
    QString column{};
    QString refusal{};
};

// One write of a table as the table's own checks see it (Rule::checkBefore and
// Rule::checkAfter).
struct RowWrite {
    ProcCall &p;
    const Rule &rule;
    Op op;
    const Operator &who;
    QString key;       // the table's key column
    QStringList names; // the columns the insert or SET list names
    QVariantList keys; // the rows: inserted, or selected by the condition of a change or delete
};
// A table's own check: empty lets the write stand; a text refuses it with that message
// (a business refusal: no log line). Throwing WriteRefused refuses it with the method's
// default text and one log line.
using RowCheck = QString (*)(const RowWrite &w);

struct Rule {
    QString table{};
    QStringList add{}, change{}, remove{}; // who may insert, update, delete rows (see the file's head)
    // Rows that no generic write changes or deletes, administrators' included: a
    // condition over the table's columns, unqualified or qualified by the table's name.
    QString systemRows{};
    // Rows that only administrators change or delete (the administrators' staff rows).
    QString administratorRows{};
    // Rows a write may touch at all, for everyone: "{op}" stands for the acting
    // operator (an operator deletes his own copies of internal notices).
    QString ownRows{};
    // Columns no client names in a column or SET list; the table's key always is one.
    QStringList serverColumns{};
    // The table keeps a version of each row (billversion, common/billversion.h), raised by
    // the database when a row's values change and named by no client: a change of one row
    // by its own-row condition (AA_Update1) or the delete of one row (AA_Delete1) may send
    // the version its writer read, and a row written since is refused with
    // billversion::kBillChangedMeanwhile, nothing written. A new row starts at 0.
    bool version = false;
    // When not empty, the only columns a client writes (a list that changes two
    // columns of a row the server keeps otherwise).
    QStringList writable{};
    // Columns an insert sets and no update changes afterwards (a store's goods kind).
    QStringList fixedColumns{};
    // Columns the server fills on every insert and change: what a client sends for
    // them is dropped ("opid"/"updateopid": the acting operator; any other: now).
    QStringList stamps{};
    // Columns the server keeps whose values a client's lists carry along (a grid sends
    // every column of its rows): dropped without a word.
    QStringList dropped{};
    // 0/1 flags: -1, 1, any other non-zero number and 'true' are stored as 1.
    QStringList flags{};
    // Column sets whose values no two rows share (nulls never clash; "coalesce(c,0)": a
    // missing value counts as 0, and a new row that leaves c out holds none). A new row
    // that names every other column of a set is tested before it is written
    // (uniqueRefusal), and so is a change that assigns a column of one
    // (uniqueChangeRefusal); the rows written are tested again after the write. Every
    // unique index of the table has its set here, so that its refusal comes first.
    QList<QStringList> unique{};
    // The refusal of a new row that a unique set finds on file, in the table's own words:
    // clash is a condition over the rows on file (alias b) that share the new row's values,
    // with its parameters. Null: the insert's duplicate text.
    QString (*clashText)(ProcCall &p, const QString &clash, const QVariantList &params) = nullptr;
    // The codes (编号) of a master table: a code written by an insert or a change loses
    // its trailing blanks, and a code that is not blank is refused when a row on file
    // holds it, trailing blanks there not counting either ("A01 " is the code "A01";
    // a code of blanks only is kept as sent). Case counts as the database compares.
    QStringList codes{};
    // The names (名称) of a list that keeps them unique, by themselves: written like
    // codes, without their trailing blanks, and refused when a row on file holds the
    // same name, blanks after it there not counting ("上门 " is "上门"), with the unique
    // rule's refusal.
    QStringList names{};
    // Names unique only together with other columns (a unique set of this rule names
    // them), and texts looked up by equality though not unique (a goods' barcode):
    // written without their trailing blanks, so that the set finds "KFR " to be the
    // "KFR" on file beside the same other columns, and a scan of 6901 the goods whose
    // barcode was typed "6901 ".
    QStringList setNames{};
    // An empty or always-true delete condition empties the table (the catalogue
    // lists' 全部删除, clearing a classification tree), for holders of the delete right.
    bool wholeTableDelete = false;
    // Entries of the fragment gate's deny list that a writer who passed the right
    // test may name: the table itself, and columns in column and SET lists only.
    bool liftTableDeny = false;
    QStringList liftColumns{};
    // What must hold after a write of this table, checked at the end of the write in
    // the same transaction: an empty answer holds, a text is the refusal.
    QString (*invariant)(db::Connection &) = nullptr;
    // What the server writes along with a write of this table, in the same transaction
    // once the rules above held: rows that belong to new rows (keys: the new keys), or
    // the removal of rows that a delete left without their owner.
    void (*follow)(db::Connection &, Op, const QVariantList &keys) = nullptr;
    // Keys up to this value belong to rows the database was created with (system
    // rows); new keys are always above it, also after the key counters are reset.
    qint64 keyFloor = 0;
    // A table whose SET lists the server reads its own way (the price formulas of the
    // goods): answers the fragment as Gate::setList would (names: the assigned
    // columns) or throws WriteRefused. Null: Gate::setList.
    gate::Fragment (*setReader)(ProcCall &p, const gate::Gate &g, const Rule &r, const QString &text) = nullptr;
    // The table's own checks inside the write's transaction: before a change or delete
    // (with the rows its condition selects) and after an insert or change (with the
    // rows written).
    RowCheck checkBefore = nullptr;
    RowCheck checkAfter = nullptr;
    // The refusal of a change that finds no row, for tables whose every change is of
    // rows on file (a record another clerk deleted since it was read). Empty: only an
    // update whose condition is the own-row condition must find its row, refused with
    // "该记录不存在，请刷新后重试！".
    QString goneRefusal{};
    // The refusal of a write by an operator who lacks the table's right for it, for
    // tables whose desks show that as a business refusal (no log line). Empty: kNoRight
    // and one log line (a write no desk of his offers, or one his rights no longer allow);
    // a write that nobody may do (an empty list) keeps the method's default text.
    QString rightRefusal{};
    // A change that assigns only these columns (besides the stamps) needs only
    // stateChange, not change (a refresh of states that any operator may run).
    QStringList stateColumns{};
    QStringList stateChange{};
    // The refusal of a delete of rows still named by another table (see Reference);
    // "%1" stands for the reference's use.
    QString referencedText = QStringLiteral("该记录已在【%1】中使用，不能删除！");
    // A classification tree (name, namecode, tablecode, parentid, levelcode): the only
    // tables AA_Tree1 writes.
    bool tree = false;
    // Columns a client must fill (see Required), checked before the write, so that a
    // missing value gets its own message instead of the database's constraint.
    QList<Required> required{};
    // Key columns, or other integer columns (counts of days), whose values are whole
    // numbers (see WholeKey), checked before the write.
    QList<WholeKey> wholeKeys{};
};

// A column of another table that names rows of a table by their key: rows still
// named there are not deleted. A reference whose table or column the database does
// not have yet is passed over, so an area declares the references of its tables to
// others as it adds them. A table may name its own rows (a tree's parent column):
// rows deleted together with the rows they name do not count.
//
//   static const vendrel::server::tables::ReferenceRegistrar refs({
//       {.table = "aa_staff", .by = "rp_repair", .column = "staffid", .use = "维修单"},
//   });
struct Reference {
    QString table{};  // the referenced table
    QString by{};     // the referring table
    QString column{}; // its column holding the referenced key
    QString use{};    // what the referring rows are, named in the refusal
};

// The columns that a change of its own (AA_Update1: a flag or class update, a small
// editor's save; not the record save of AA_MutliTB) may assign to rows of a table, by
// the kind of the rows. A table with such declarations refuses a lone change naming a
// column that no declaration covering each selected row lists (besides its stamps).
//
//   static const vendrel::server::tables::LoneChangeRegistrar lone({
//       {.table = "aa_company", .rows = "customer <> 0", .columns = {"useflag", "customertypeid"}},
//   });
struct LoneChange {
    QString table{};
    QString rows{};        // a condition over the table's columns, unqualified
    QStringList columns{}; // what a lone change may assign to those rows
};

// The bills that a bill family saves, un-audits and deletes; kind kAnyKind covers
// every kind of the family without a rule of its own.
inline constexpr int kAnyKind = -1;
struct BillRule {
    int family = 0;
    int kind = kAnyKind;
    QStringList add{}, change{}, remove{}, audit{}, unaudit{};
    QStringList scrap{}; // the un-audit request's operation 2 (bills::Step::Scrap)
    // Rights that on their own cover a save audited in the same call (a new or changed
    // bill with its audit), beside the add or change right with an audit right: forms
    // whose 审核 button tests only its audit right before it saves and audits.
    QStringList auditedSave{};
    // Whether auditedSave covers a new bill only (mode 1, the entry form's 审核): the
    // kind's editor tests another right at its 审核, so that a changed bill saved with
    // its audit needs the change right with an audit right.
    bool auditedSaveNewOnly = false;
    // The numbered list of these bills (header alias a) and the header's key: every
    // save, audit, un-audit and delete keeps to what that list shows the operator (his
    // own bills under 2700202, else his departments'), before it writes and, for a
    // changed header, after it. 0: the kind's procedures keep to a scope of their own, or none.
    int list = 0;
    const char *listKey = "";
};
enum class BillOp { Add, Change, Delete, Audit, Unaudit, Scrap };

class Registry {
public:
    static Registry &instance();
    void add(const Rule &r); // a later rule of the same table replaces the earlier one
    void add(const BillRule &r);
    void add(const Reference &r);
    void add(const LoneChange &c);
    // Forgets the rule of a table, of one bill family and kind (registered for a while).
    void remove(const QString &table);
    void removeBill(int family, int kind);
    const Rule *find(const QString &table) const; // null when undeclared
    const BillRule *findBill(int family, int kind) const;
    QList<Rule> rules() const;
    QList<BillRule> billRules() const;
    // The references to a table, in the order they were declared.
    QList<Reference> references(const QString &table) const;
    // The lone-change declarations of a table, in the order they were declared.
    QList<LoneChange> loneChanges(const QString &table) const;

private:
    QHash<QString, Rule> m_rules;     // lower-case table name
    QHash<quint64, BillRule> m_bills; // (family, kind)
    QList<Reference> m_references;
    QList<LoneChange> m_loneChanges;
};

struct Registrar {
    Registrar(std::initializer_list<Rule> rules);
    Registrar(std::initializer_list<BillRule> rules);
};

struct ReferenceRegistrar {
    ReferenceRegistrar(std::initializer_list<Reference> references);
};

struct LoneChangeRegistrar {
    LoneChangeRegistrar(std::initializer_list<LoneChange> changes);
};

// A write that the tables' rules refuse: the method fails with its default text and
// one error-log line naming the reason (never the client's text).
class WriteRefused : public FragmentRefused {
public:
    using FragmentRefused::FragmentRefused;
};

// The write's operator lacks a right for it: nothing is written and he reads message()
// (kNoRight, or a table's rightRefusal), whichever road the write came by. The generic
// row procedures answer an unlogged one as their refusal; any other reaches the write
// frame (runWrite), which answers its message and, for a logged one, writes one
// error-log line with the reason.
class RightRefused : public WriteRefused {
public:
    RightRefused(const QString &reason, const QString &message, bool logged = false)
        : WriteRefused(reason), m_message(message), m_logged(logged)
    {
    }
    QString message() const { return m_message; }
    bool logged() const { return m_logged; }

private:
    QString m_message;
    bool m_logged;
};

// ---------------------------------------------------------------- operators

// The acting operator as the rules see him: administrators, or his right codes.
struct Operator {
    qint64 id = -1;
    bool administrator = false;
    QSet<QString> codes;
    // He has left, may no longer log in or was deleted since his login: no rights, and
    // his connection serves the login calls alone (admitCall).
    bool barred = false;
    bool holds(const QString &code) const { return administrator || codes.contains(code); }
    // A restriction (a code that withholds, such as 2702602 the stock cost prices) binds
    // him: he holds it and is no administrator.
    bool restrictedBy(const QString &code) const { return !administrator && codes.contains(code); }
};
// The session's operator with his codes, read once per login and again after a
// change of any rights group or membership or of a member's leave or login flag, his
// administrator flag too (a null session is the server's own work: an administrator).
// A member who has left, may no longer log in or was deleted keeps his id but is
// barred: no rights on the connection he still has. Throws db::DbError.
Operator operatorOf(Session *s, db::Connection &db);
// The gate options of a call's client conditions on one table each (the generic writes'
// row, duplicate and own-row conditions, the detail-row procedures' row conditions):
// for a non-administrator a subquery reads each table only as far as the lists open
// to him show it (queries::subqueryOptions). None when a subquery of one of them names
// a table closed to him (queries::closedSubqueryTable): the call is refused with
// kNoRight, before anything is written; so is one that names, in a subquery or over the
// table itself, a column a list opens with a right he does not hold (the staff's base
// pay without 0101702: queries::namesClosedColumn). One naming a column that a list
// withholds under a restriction binding him (the stock costs under 2702602:
// queries::namesWithheldColumn) throws FragmentRefused, as a list's condition naming it
// does. His viewer is read only when a text may hold a subquery or names such a column
// (queries::needsWholeViewer, queries::mayNameWithheldColumn).
//     const auto reach = tables::conditionReach(p, *g, table, {p.text("@strCondition")});
//     if (!reach)
//         return p.refuse(kNoRight);
//     g->tableCondition(table, p.text("@strCondition"), *reach);
std::optional<gate::ConditionOptions> conditionReach(ProcCall &p, const gate::Gate &g, const QString &table,
                                                     std::initializer_list<QString> conditions);
// The columns that the values of a SET list may not read for the session's operator
// (gate::ScopedWithheld): those a list withholds under a restriction binding him
// (queries::withholdingRestrictions; the stock costs under 2702602), read into a column
// he sees, they would tell him the value. His codes are read at the first column that
// some list withholds. Every procedure call runs under it (callProcedure); an
// administrator, and the server's own work (no session), read every column.
gate::ScopedWithheld::Test withheldFrom(Session *s, db::Connection &db);
// Tells the cached operators that rights groups, memberships or members' leave and
// login flags changed: at once, or inside a RightsChangeScope once its write commits.
void rightsChanged();

// Held by a write around its transaction: the rights changes made inside are told
// only once it commits, and not at all when it rolls back. Until then every connection
// goes on with the rights it read, the writer's included: the checks of his own call
// (the rule that an administrator remains among them) see the rights he came with,
// never his own uncommitted change, and nobody reads uncommitted rights as new.
//     tables::RightsChangeScope rights;
//     db.begin(); …; db.commit();
//     rights.committed();
class RightsChangeScope {
public:
    RightsChangeScope();
    ~RightsChangeScope();
    RightsChangeScope(const RightsChangeScope &) = delete;
    RightsChangeScope &operator=(const RightsChangeScope &) = delete;
    void committed();

private:
    friend void rightsChanged();
    bool m_changed = false;
    RightsChangeScope *m_outer = nullptr;
};
// The count of such changes so far (Session::rightsGeneration).
quint64 rightsGeneration();

// Whether the operator passes a list of who may do an operation.
bool allows(const QStringList &who, const Operator &op);

// ---------------------------------------------------------------- generic writes

// The key of a table: its first column, as every schema step writes it (empty for an
// unknown table).
QString keyColumn(const gate::Gate &g, const QString &table);

// The rule of a table that a generic procedure writes; WriteRefused when the table is
// undeclared or the acting operator may not do op there.
const Rule &require(ProcCall &p, const QString &table, Op op);
// The same for a change whose SET list names the columns setNames answers for the
// rule (asked only when the rule has state columns).
const Rule &requireChange(ProcCall &p, const QString &table,
                          const std::function<QStringList(const Rule &)> &setNames);
// The gate for a write under a rule: the account set's (base), with the deny-list
// entries the rule lifts (columns only when withColumns; conditions never name them).
std::shared_ptr<const gate::Gate> gateFor(const std::shared_ptr<const gate::Gate> &base, const Rule &r,
                                          bool withColumns);
// WriteRefused when a column or SET list names a server column; returns the
// fragment without the rule's dropped columns and with its stamps filled by the
// server instead of the client (insertRow and setList fragments). A SET list left
// with nothing to assign comes back empty.
gate::Fragment insertColumns(ProcCall &p, const gate::Gate &g, const Rule &r, const gate::Fragment &row);
gate::Fragment setColumns(ProcCall &p, const gate::Gate &g, const Rule &r, const gate::Fragment &set);
// An insert row "(c1, c2) values (v1, v2)" (insert) or a SET list whose codes (Rule::codes)
// and names have lost their trailing blanks and the invisible format characters a pasted
// text carries (a zero-width space, a direction mark, a byte-order mark), a code of
// nothing else kept as sent; WriteRefused for a code or name (Rule::names) that holds a
// line break or another control character.
// insertColumns and setColumns give their lists so; a road that builds its own insert row
// calls it.
gate::Fragment withTrimmedCodes(const Rule &r, gate::Fragment list, bool insert);
// A code or a name is one line that users type and search: no line break, tab or other
// control character belongs in it. holdsAControl finds one; kControlInText refuses it.
extern const QString kControlInText;
bool holdsAControl(const QString &text);
// The condition of an update or delete as the rules allow it: WriteRefused when it
// is empty or always true (unless a whole-table delete is allowed), or when it
// selects a system row or, for a non-administrator, an administrators' row. The
// rule's own-row condition is added. Answers the SQL and its parameters.
gate::Fragment boundCondition(ProcCall &p, const Rule &r, Op op, const gate::Fragment &where);
// The refusal of an insert (list: its insertColumns fragment) or a change (list: its
// setColumns fragment, where: its bound condition) that leaves a required column
// without a value: "<caption>不能为空！"; empty when every required column holds one.
QString requiredRefusal(ProcCall &p, const gate::Gate &g, const Rule &r, Op op, const gate::Fragment &list,
                        const gate::Fragment &where = {});
// The refusal of an insert (list: a column and value list, its insertColumns fragment or
// the gate's) or a change (list: its setColumns fragment) that gives a key column of
// Rule::wholeKeys a value with a fraction: that column's refusal; empty when none does.
QString wholeKeyRefusal(const Rule &r, Op op, const gate::Fragment &list);
// The refusal of an insert (row: its insertColumns fragment) that a unique set of the rule
// finds on file (Rule::clashText, or duplicateText); empty when none does. Sets the row
// does not name every column of are left to afterWrite.
QString uniqueRefusal(ProcCall &p, const Rule &r, const gate::Fragment &row, const QString &duplicateText);
// The refusal of a change (set: its setColumns fragment, where: its bound condition, key:
// the table's key) after which two rows would share the values of a unique set of the
// rule, tested before the write with the values the SET list gives the selected rows:
// duplicateText; empty when none would, or when the list names no column of a set.
QString uniqueChangeRefusal(ProcCall &p, const Rule &r, const QString &key, const gate::Fragment &set,
                            const gate::Fragment &where, const QString &duplicateText);
// The refusal of an insert (list: its insertColumns fragment) or a change (list: its
// setColumns fragment, where: its bound condition) whose code (Rule::codes) a row on file
// already holds, or that gives several rows one code: duplicateText; empty otherwise.
QString codeRefusal(ProcCall &p, const Rule &r, Op op, const gate::Fragment &list, const gate::Fragment &where,
                    const QString &duplicateText);
// The same for the rule's unique names (Rule::names).
QString nameRefusal(ProcCall &p, const Rule &r, Op op, const gate::Fragment &list, const gate::Fragment &where,
                    const QString &duplicateText);
// Marks the change methods' calls as lone changes (see LoneChange) while it lives, on
// the stack of AA_Update1's write body.
class LoneChangeScope {
public:
    LoneChangeScope();
    ~LoneChangeScope();
    LoneChangeScope(const LoneChangeScope &) = delete;
    LoneChangeScope &operator=(const LoneChangeScope &) = delete;

private:
    bool m_outer = false;
};
// The detail rows of a multi-table save (AA_MutliTB) belong to its record: while it
// lives, on the stack of the save's loop over one detail table, a change or delete of
// that table refuses a condition that selects a row whose link column does not hold
// the record's key, a SET list may not name the link column, and an insert names it
// once (the server appends it). newOwner: the record was inserted by this save;
// master: the table of that record, as the save names it. The save's change of the
// record itself is held the same way (table and master the record's, column its key):
// its condition selects no other row.
class DetailScope {
public:
    DetailScope(const QString &table, const QString &column, qint64 owner, bool newOwner = false,
                const QString &master = QString());
    ~DetailScope();
    DetailScope(const DetailScope &) = delete;
    DetailScope &operator=(const DetailScope &) = delete;

    QString table, column, master;
    qint64 owner = 0;
    bool newOwner = false;

private:
    const DetailScope *m_outer = nullptr;
};
// Whether this write of the table is a detail write of a record save (inside a
// DetailScope of that table): a record's own rows, not a write of the table on its own.
bool inDetailScope(const Rule &r);
// Whether it is a detail write of the save of a new record of table master (inserted by
// it), its rows tied to that record by column link: the rows are the new record's own.
// A save names its master table and key itself, so a new record of another table is
// not enough (its rows could name any record of master in a column of their own).
bool inNewRecordScope(const Rule &r, const QString &master, const QString &link);
// Inside a LoneChangeScope: WriteRefused when the SET list names (names) a column
// that the table's lone-change declarations do not give every row the bound
// condition where selects. Outside one, or for a table without declarations, nothing.
void checkLoneChange(ProcCall &p, const Rule &r, const QStringList &names, const gate::Fragment &where);
// Whether a column or SET list names a column of a unique rule.
bool namesUnique(const Rule &r, const QStringList &names);
// Whether a column or SET list names a serial column of the table (gatecache::serialColumns).
bool namesSerials(const QString &table, const QStringList &names);
// Keeps the serial numbers that a write named in the rows it wrote (keys, of column key):
// each serial column of the table among names is read back and written again as
// vendrel::keptSerial where that differs, so that Ａ００１ and "A001 " are filed as A001.
// A column the write did not name stays as filed; ValueBeyondColumn (kControlInText) for
// a named number that holds a tab, a line break or another control character. Called
// after the write and before the checks that follow it, which then see the numbers as kept.
void keepSerials(db::Connection &db, const QString &table, const QString &key, const QStringList &names,
                 const QVariantList &keys);
// The keys of the rows of a table that a bound condition selects.
QVariantList selectedKeys(db::Connection &db, const QString &table, const QString &key, const gate::Fragment &where);
// The rule's own check of a write (checkBefore or checkAfter; empty when the rule has
// none): its refusal text, or empty.
QString runCheck(ProcCall &p, const Rule &r, RowCheck check, Op op, const QString &key, const QStringList &names,
                 const QVariantList &keys);
// The refusal of deleting these rows of a table while other tables still name them
// (Rule::referencedText with the first use found); empty when none is named.
QString referenceRefusal(ProcCall &p, const Rule &r, const QString &key, const QVariantList &keys);
// Checks the rows a write left, keyed by the values keys of column key: a new row
// must not be a protected row (WriteRefused), and no unique rule may clash
// (answers duplicateText); without a WriteScope the rule's invariant is checked too
// (answers its text). Empty: the write stands.
QString afterWrite(ProcCall &p, const Rule &r, Op op, const QString &key, const QVariantList &keys,
                   const QString &duplicateText);

// One write call of a method: the invariants of the tables it writes are checked
// once, by finish(), after its last write (a staff save may remove a membership and
// add another); an invariant that did not hold before the call is not held against
// it. Lives on the stack of the method's write body.
class WriteScope {
public:
    WriteScope();
    ~WriteScope();
    WriteScope(const WriteScope &) = delete;
    WriteScope &operator=(const WriteScope &) = delete;
    // The refusal text of the first invariant that this call broke; empty when none.
    QString finish(db::Connection &db);
    // The id of the write call under way on this thread (its innermost scope), new for
    // every scope; 0 outside one. A table's checks note what an earlier write of the same
    // call found (the member a staff save changes, checked before its lists) under it.
    static quint64 currentCall();

    struct Pending {
        QString (*invariant)(db::Connection &) = nullptr;
        bool heldBefore = true;
    };

private:
    QList<Pending> m_pending;
    QList<Pending> *m_outer = nullptr;
    quint64 m_outerCall = 0;
};

// ---------------------------------------------------------------- bills

// Why a bill operation is refused: the reason for the error log (empty: it may go
// ahead) and the text the operator reads, kNoRight for a right he lacks (empty for an
// undeclared family, a step no right allows or an unreadable rights table: the method's
// default text).
struct BillRefusal {
    QString reason{};
    QString text{};
    bool refused() const { return !reason.isEmpty(); }
};
// The refusal of a bill operation (an undeclared family, a missing right). Never
// throws: an unreadable rights table is a refusal.
BillRefusal billRefusal(Session &s, int family, int kind, const QList<BillOp> &ops);
// The same for one bill save: a new bill (mode 1) is added, a changed header (mode
// 2) or changed rows of an existing bill change it, and an audit flag audits it; a
// save with its audit is also allowed by the rule's auditedSave rights alone (a new
// bill's only, under auditedSaveNewOnly).
BillRefusal billSaveRefusal(Session &s, int family, int kind, int mode, bool rowsChanged, bool audit);

// SET readers of the two counted changes the bill lists send: a print
// ("printqty=printqty+1") and the closing of an open bill row by 终止 ("escqty=notqty");
// anything else throws WriteRefused.
gate::Fragment readPrintCount(ProcCall &p, const gate::Gate &g, const Rule &r, const QString &text);

// A text column with its limit in bytes as the editors count them (textWidth: a Chinese
// character two; 0: the column's width) and the message of a text that is too long.
struct TextLimit {
    const char *column;
    int limit;
    const char *tooLong;
};
// For a table's checkAfter: the message of the first text the write names that is over
// its limit in a row it wrote; empty when all hold. The database's own widths count
// characters on PostgreSQL and nothing on SQLite, so neither holds a text to its bytes.
QString overTextLimit(const RowWrite &w, std::span<const TextLimit> limits);
// The written rows' keys as the list of an SQL "in (...)": the keys read as integers,
// parted by commas (empty without keys).
QString keyList(const QVariantList &keys);
// For a table's checks after a write: whether a written row of the table names in
// `column` a row that `master` (key the same column) does not hold; only null and 0
// name nothing (an id below 0 names a row no master holds).
bool namesAMissingRow(const RowWrite &w, const char *table, const char *column, const char *master);
// Whether a written row holds in `column` a value the test `bad` (an SQL condition on
// the column, "%1") finds: an insert's rows always, a change's only when it assigns
// the column.
bool holdsA(const RowWrite &w, const char *column, const char *bad);
gate::Fragment readRowClose(ProcCall &p, const gate::Gate &g, const Rule &r, const QString &text);

} // namespace vendrel::server::tables
