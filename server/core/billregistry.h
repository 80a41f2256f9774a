// Which stored procedure saves, audits, un-audits or deletes a bill of a given
// business area (bill family) and kind, and the shared pieces that those procedures
// use to write a bill's header and detail rows from the client's fragments.
//
// A family has one procedure per step, named after its area (ss_createbill,
// ss_editbill, ss_passbill, ss_nopassbill, ss_deletebill ...). A business area may
// register its own procedure for one kind of its family; that procedure then takes
// the place of the family's for that kind and step:
//
//   bills::registerKind(bills::Sales, 1, bills::Step::Create, "ss_sale_create");
//
// Bill methods ask procedureFor(family, kind, step) and call what it names with the
// step's parameters (see bill_save.cpp); a family without a procedure for a step
// answers an empty name and the method refuses the request.
//
// The operation log (xt_updatelog) files an entry under the log kind of the bill's
// family and kind (logKind()); callers outside the bill families pass the log kind
// itself as the first flag.
#pragma once

#include "common/decimal.h"
#include "server/core/gatecache.h"
#include "server/core/procedures.h"
#include "server/core/refusals.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

namespace vendrel::server::tables {
struct RowWrite;
}

namespace vendrel::server::bills {

// The business areas as the bill save numbers them.
enum Family {
    Purchasing = 0,
    Sales = 1,
    Stock = 2,
    Cash = 3,
    Delivery = 4,
    Visits = 5,
    Jobs = 6,
    Engineering = 7,
    Promotion = 8,
    Contracts = 9,
    Settings = 100,
};

// Check is optional and only per kind: run by the save once a bill's header and rows are
// written and before its audit, whenever the save changed something (a total that must
// match its rows is checked, or set from them, there). A kind's audit checks again itself.
// Scrap moves a stock bill to or from its scrapped state (the un-audit and delete
// request's operation 2); it is registered per kind, no family has one.
enum class Step { Create, Edit, Audit, Unaudit, Delete, Check, Scrap };

// The kind of stock bills that carry serial numbers, and its serial procedure.
inline constexpr int kSerialKind = 9;
inline const QString kSerialProcedure = QStringLiteral("st_editsn");

bool knownFamily(int family);
// The procedure of a step; empty when the family has none (or is unknown).
QString procedureFor(int family, int kind, Step step);
// A procedure of one kind in place of the family's (procName must be registered in
// the procedure registry when it is called). Replaces an earlier registration.
void registerKind(int family, int kind, Step step, const QString &procName);
// Forgets every registration of one kind.
void unregisterKind(int family, int kind);

// The save family of the un-audit and delete requests, which number the areas their
// own way (0 purchasing, 1 sales, 2 stock, 3 cash, 4 engineering, 5 promotion plans,
// 6 contracts); nothing for any other number.
std::optional<int> familyOfUnauditArea(int area);

// The operation-log kind of a bill (the logflag its log window lists).
int logKind(int family, int kind);
void setLogKind(int family, int kind, int logKind);

// The discount authoriser that this save's caller proved (a single-use approval of
// the session), 0 when none. Procedures of the sales family read it; the bill save
// sets it for the duration of the call.
qint64 authoriser(const ProcCall &p);
void setAuthoriser(Session &s, qint64 staffId);
void clearAuthoriser(Session &s);

// The waiver of the minimum sale price that this save's caller asked for in [13]:
// nobody named, an authoriser proven for that purpose (administrator or holder of
// 2702502, with a fresh approval of the session), or one named but not proven.
struct PriceWaiver {
    enum class State { None, Proven, Unproven } state = State::None;
    qint64 staffId = 0;
};
PriceWaiver priceWaiver(const ProcCall &p);
void setPriceWaiver(Session &s, const PriceWaiver &w);
void clearPriceWaiver(Session &s);

// ---------------------------------------------------------------- writing a bill

// The fragment gate of the connection a bill method works on, read once for the
// whole call: the schema does not change inside the call's transaction. A method
// holds one CallScope while its procedures run; without one, every helper call asks
// the gate cache.
class CallScope {
public:
    explicit CallScope(db::Connection &db);
    ~CallScope();
    CallScope(const CallScope &) = delete;
    CallScope &operator=(const CallScope &) = delete;
};
// The inserted rows of one save, for insertDetailBatched: open while the save runs
// its row procedures for new rows, written by write() before anything reads the rows
// (the check step, the audit). Dropped unwritten when the save fails. Does nothing
// outside a CallScope of the same connection.
class RowBatch {
public:
    explicit RowBatch(db::Connection &db);
    ~RowBatch();
    RowBatch(const RowBatch &) = delete;
    RowBatch &operator=(const RowBatch &) = delete;
    void write();

private:
    bool m_open;
};
std::shared_ptr<const gate::Gate> gateOf(db::Connection &db);
// Values a procedure remembers for the rest of the call (a bill's state checked by
// its first row, for its next rows); empty outside a CallScope. A procedure that
// changes what it remembered removes it.
QHash<QString, QVariant> &callMemo();
// Whether a CallScope holds (what callMemo keeps lasts to the end of the call).
bool inCallScope();

// A reason a bill procedure refuses (answered in "@strMsg"). Thrown by the helpers
// below; guarded() turns it into the procedure's refusal.
class BillRefused : public std::runtime_error {
public:
    explicit BillRefused(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Refusal codes of row procedures: 1 asks the client for a discount authoriser
// ("E_Accredit"), so every other refusal of a row answers 2.
inline constexpr int kNeedsAuthoriser = 1;
inline constexpr int kRefused = 2;

// Runs a procedure body; a BillRefused becomes the refusal kRefused with its text.
int guarded(ProcCall &p, const std::function<int()> &body);

// A bill's tables as its procedures write them.
struct BillTables {
    QString header;      // "ac_cash"
    QString headerKey;   // "cashid"; also the column that links a detail row to it
    QString detail;      // "ac_cashdetail"; empty when the bill has no rows
    QString detailKey;   // "cashdetailid"
    // Header columns that only the server writes (besides the key and opid): the
    // state, the code, the auditor ...
    QStringList serverColumns;
    // Detail columns that only the server writes (besides the detail key and link).
    QStringList serverDetailColumns;
};

// A header or row column that names a record of a lookup table (its key column), and
// the refusal of a value that is not on file: the message of the form's box. A role is
// what the box's list also asks of the record (a condition over it as x: a partner
// that is a customer); a header that names a record without it is refused the same
// (checkHeaderLookups). The column of a lookup with a role is one whose value a header
// change keeps for that check: shopid, customerid, salesmanid, providerid or companyid.
struct HeaderLookup {
    const char *column, *table, *key;
    QString message;
    const char *role = nullptr;
};
// The lookups of the bill headers as the forms' boxes offer them, with their boxes' texts.
namespace lookups {
inline const HeaderLookup kChargeType{"chargetypeid", "aa_chargetype", "chargetypeid",
                                      QStringLiteral("该结算方式不存在，请重新选择！")};
inline const HeaderLookup kTraffic{"trafficid", "aa_traffic", "trafficid",
                                   QStringLiteral("该货运方式不存在，请重新选择！")};
inline const HeaderLookup kDepartment{"departmentid", "aa_department", "departmentid",
                                      QStringLiteral("该业务部门不存在，请重新选择！")};
// The salesman boxes list the staff in use who carry the salesman flag.
inline const HeaderLookup kSalesman{"salesmanid", "aa_staff", "staffid", QStringLiteral("该业务员不存在，请重新选择！"),
                                    "(x.salesman = 1 and x.useflag = 0)"};
inline const HeaderLookup kInvoice{"invoiceid", "aa_invoice", "invoiceid",
                                   QStringLiteral("该发票类别不存在，请重新选择！")};
inline const HeaderLookup kShop{"shopid", "aa_company", "companyid", QStringLiteral("该购买商场不存在，请重新选择！"),
                                "x.shop = 1"};
// The customer a sale or order is made to; the walk-in customer (company 1) too.
inline const HeaderLookup kCustomer{"customerid", "aa_company", "companyid",
                                    QStringLiteral("该客户名称不存在，请重新选择！"),
                                    "(x.customer = 1 or x.companyid = 1)"};
// The provider of a purchase order or bill, as its box lists them: in use, not the
// house's own company 1.
inline const HeaderLookup kProvider{"providerid", "aa_company", "companyid",
                                    QStringLiteral("该厂商名称不存在，请重新选择！"),
                                    "(x.provider = 1 and x.useflag = 0 and x.companyid > 1)"};
// A promotion plan's brand box lists the brands on file.
inline const HeaderLookup kBrand{"brandid", "aa_brand", "brandid", QStringLiteral("该品牌不存在，请重新选择！")};
inline const HeaderLookup kChargeItem{"chargeitemid", "aa_chargeitem", "chargeitemid",
                                      QStringLiteral("该结算项目不存在，请重新选择！")};
// A row's store, which the rows' grids take from the store list: the stock bills' text.
inline const HeaderLookup kRowStore{"storeid", "aa_store", "storeid", QStringLiteral("仓库不存在！")};
} // namespace lookups
// The header of bill id as saved names each lookup's record on file or none (null or 0:
// an empty box), as the forms' boxes take them from their lists; the first that is not
// on file (an id below 0 too) is refused with its message (BillRefused): a department or salesman
// that is not there would drop the bill from every list scoped by them. A lookup with a
// role asks it of a record the call wrote there (a new bill's, or one a header change
// put in place of another): a partner that lost the role since keeps its bills
// editable, as their other fields go. With a
// dateColumn, a header without that date, which every form sends, fails (a runtime
// error: the default text and one log line), as no date range would find the bill.
// BillRefused "单据不存在，请刷新后重试！" when there is no such header. One statement.
void checkHeaderLookups(ProcCall &p, const BillTables &t, qint64 id, const QList<HeaderLookup> &lookups,
                        const char *dateColumn = "billdate");
// Whether a bill date as either backend answers it (or as the gate read it from a list)
// is none: null, a text of no date, or 1900-01-01, the day an empty date text '' stands
// for (as SQL Server reads it). No form sends that day; a bill on it falls out of every
// date range of its lists and reports, as one without a date does.
bool noBillDate(const QVariant &v);
// The rows of other bills that quote a bill's rows: their table and the referbilltype
// values naming the bill's rows ("2, 4").
struct QuotingRows {
    QString table;
    QString types;
};
// Whether rows of by quote a row of bill id of t (or its one row rowId when above 0). An
// open bill is quoted by none but in older account sets (its un-audit is refused while
// one is), whose quoting rows would be left naming a row that is gone or goods it no
// longer has. One statement per entry of by.
bool quotedBy(db::Connection &db, const BillTables &t, const QList<QuotingRows> &by, qint64 id, qint64 rowId = 0);
// checkHeaderLookups of a header the call inserts, read with its insert
// (insertHeaderReading's read): newHeaderLookupsRead is the select list over the new
// row that answers its date (with a dateColumn) and then a flag per lookup, each role
// asked of the record it names, and refuseLookups refuses from those values as
// checkHeaderLookups does from its own read.
QString newHeaderLookupsRead(const BillTables &t, const QList<HeaderLookup> &lookups,
                             const char *dateColumn = "billdate");
void refuseLookups(const BillTables &t, qint64 id, const QList<HeaderLookup> &lookups, const QVector<QVariant> &values,
                   const char *dateColumn = "billdate");
// Before the call's first change of a role column (shop, customer, salesman, provider,
// company) named in the header of bill id: keeps the value it holds (0 for none), so
// that a role is asked only of a record the call puts there (updateHeader does this for
// the bills it writes; a family writing its header itself calls it first).
void keepHeaderBefore(ProcCall &p, const BillTables &t, qint64 id, const QStringList &named);
// The value keepHeaderBefore kept of column (invalid when it kept none).
QVariant heldBefore(const BillTables &t, qint64 id, const char *column);
// The rows of bill id as saved do the same: each names each lookup's record on file or
// none (null or 0, where a row may leave the column empty; a column a row must fill is
// its row check's); the first lookup that some row breaks, in the list's order, is
// refused with its message (BillRefused). A lookup with a role (a row's salesman) asks it
// of the rows the call put a record there: its new rows (all of a bill it made, all
// outside a call) and those a row change gave another; a stored row whose record lost
// the role since stays editable in its other columns. One statement, whatever the rows
// and lookups.
void checkRowLookups(ProcCall &p, const BillTables &t, qint64 id, const QList<HeaderLookup> &lookups);

// Inserts the header from @strFldName/@strFldContent (through the fragment gate)
// with the server's own columns set to the given values and opid the acting operator
// (also over an opid the client sent). Answers the new id, or 0 when the new row does
// not meet the condition mustHold (written over the header's columns, with its
// parameters); the caller then refuses, and its rollback removes the row. A list that
// names the key or one of serverColumns is refused like any hostile fragment
// (FragmentRefused). On PostgreSQL one statement, on SQLite the insert and a read of the
// new row by its key; one more when the client sent an opid that is not the operator's.
// A header whose billdate is a day (every bill family's but a delivery order's and a
// visit's) keeps a date sent with a time of day as the midnight of its day (keepDayOf);
// so does updateHeader.
qint64 insertHeader(ProcCall &p, const BillTables &t, const QStringList &columns = {}, const QVariantList &values = {},
                    const QString &mustHold = {}, const QVariantList &mustHoldParams = {});
// The bill date of row id of table (key its key column) as a day: a date with a time of
// day ("2026-06-30 18:30") takes the midnight of its day, as the lists' 今日业务 and the
// ranges ending on a day read a bill date; a date at midnight, or none, is left as it
// is. Answers whether it wrote the date. For the bills written outside insertHeader and
// updateHeader whose date is a day.
bool keepDayOf(ProcCall &p, const QString &table, const QString &key, qint64 id);
// keepDayOf of a header whose billdate (or the day column named) as stored the caller
// has already read.
bool keepDay(ProcCall &p, const QString &table, const QString &key, qint64 id, const QVariant &stored,
             const QString &column = QStringLiteral("billdate"));
// insertHeader that also answers the new row's values of read, a select list over the
// header's columns ("billtype, coalesce(companyid, 0)"): what a select of the row right
// after would answer, without the read. Values are empty when id is 0.
struct NewHeader {
    qint64 id = 0;
    QVector<QVariant> values;
};
NewHeader insertHeaderReading(ProcCall &p, const BillTables &t, const QStringList &columns, const QVariantList &values,
                              const QString &mustHold, const QVariantList &mustHoldParams, const QString &read);
// Applies the SET list @strFldContent to the header row @iTbid; answers false when
// there is no such row.
bool updateHeader(ProcCall &p, const BillTables &t, const QString &extraCondition = {},
                  const QVariantList &extraParams = {});
// A new detail row as the gate read it from @strFldName/@strFldContent, for a row
// procedure that hands the server's own values of the row (ServerValues) from what the
// client sent. It lives for the insert that shows it.
class NewRow {
public:
    NewRow(const QStringList &names, const QVector<int> &valueParams, const QVariantList &params)
        : m_names(names), m_valueParams(valueParams), m_params(params)
    {
    }
    // Whether the client's list names the column.
    bool names(const QString &column) const;
    // The column's value when the client sent it as a whole number ("12", '12'): the
    // number the row stores. Nothing for a null, another kind of value or a column the
    // list does not name.
    std::optional<qint64> integer(const QString &column) const;

private:
    const QStringList &m_names;
    const QVector<int> &m_valueParams; // of each value, its parameter (gate::Fragment)
    const QVariantList &m_params;
};
// Columns of a new row that only the server writes and their values, bound as
// parameters after the client's values in the row's own insert. The columns are ones
// the client's list does not name (NewRow::names); rows queued with other columns, or
// none, are rows of another shape.
struct ServerValues {
    QStringList columns;
    QVariantList values;
};
using ServerValuesOf = std::function<ServerValues(const NewRow &)>;

// Detail rows of bill @iTbid: @strFldName/@strFldContent (the link column and the
// bill id last, as the bill save appends them) for an insert, with the values that
// serverValues hands for the row read; the SET list @strFldContent and the row
// condition @strCondition for a change; the row condition for a delete. A row of
// another bill counts as missing (BillRefused). A figure with more whole digits than its
// column keeps is refused by the row's goods (kRowTooLarge; kTotalTooLarge for a row
// without goods, and for such a figure of the header in insertHeader and updateHeader),
// not as a hostile fragment.
qint64 insertDetail(ProcCall &p, const BillTables &t, const ServerValuesOf &serverValues = {});
// insertDetail for a row procedure that needs neither the new row's id nor the row
// written before the save's next row: while the save holds a RowBatch the row is
// checked at once but written with the next rows of the same shape, several to a
// statement, when the batch is written (answers 0 then); otherwise it is written at
// once. A row written, changed or deleted at once first writes the rows queued before it.
qint64 insertDetailBatched(ProcCall &p, const BillTables &t, const ServerValuesOf &serverValues = {});
void updateDetail(ProcCall &p, const BillTables &t);
void deleteDetail(ProcCall &p, const BillTables &t);
// The row id of a row condition "<key>=<id>" (the only form a bill row condition
// takes); throws FragmentRefused for anything else.
qint64 rowIdOf(const gate::Gate &g, const QString &table, const QString &key, const QString &condition);

// A row quoting a source row carries its goods (goodsId, named name): counted against
// the source's quantity, another goods would be taken off a row that never held it.
// BillRefused "产品【name】与引用的单据明细的产品不符！" otherwise.
void requireSourceGoods(ProcCall &p, const char *sourceTable, const char *sourceKey, qint64 sourceId, qint64 goodsId,
                        const QString &name);

// An order row closed by 终止 (its closed quantity escqty above 0) is offered to no bill
// afresh. What a quoting row gives up of it for good (the row removed, alone or with
// its bill, or moved to another source) would stay on it neither open nor closed, held
// by nobody: closeGivenBack adds it to escqty, never beyond notqty. quotedBefore is the
// row's referqty before the give-back, read after it the rows' recount left referqty and
// notqty. What the rows still quoting it may take again (up to what they quoted at 终止)
// stays theirs; once no row quotes it, all it holds open is closed. Nothing for a row
// that is not closed.
void closeGivenBack(ProcCall &p, const QString &table, const QString &key, qint64 rowId, const Decimal &quotedBefore);
// The closed quantity of an order row changed on an open order, whose open quantity is
// now notQty: a row closed by 终止 stays closed (its escqty keeps to its notqty, also
// when that is 0: nothing is left to close of a row lowered to what its bills quote), a
// row never closed stays open (0).
Decimal closedAfterChange(const Decimal &closedBefore, const Decimal &notQty);
// The check of 终止 (escqty set through the generic write) on rows of the orders in
// `header` with their rows in `detail` (keys orderid and orderdetailid): each row must be
// of an audited order, not closed yet and not wholly taken up by other bills (notOpen
// otherwise), and of an order that the operator's list of orders (query headerQuery)
// shows him (kOutOfScope otherwise). Other writes pass.
QString orderRowsClosable(const tables::RowWrite &w, const QString &detail, const QString &header, int headerQuery,
                          const QString &notOpen);

// An audit stamps the bill (header `table`, key column `key`): state 1, its auditor
// (ProcCall::actingOp) and the time of the server's clock. An un-audit takes the state
// back to 0 and leaves neither auditor nor time.
void stampAudited(ProcCall &p, const QString &table, const QString &key, qint64 id);
void clearAudited(ProcCall &p, const QString &table, const QString &key, qint64 id);

// A bill is saved and audited only with rows: BillRefused kNoRows when the detail table
// of t holds none of bill id.
inline const QString kNoRows = QStringLiteral("明细不能为空，请新增！");
void requireRows(ProcCall &p, const BillTables &t, qint64 id);

// The bill code of the numbering series `series` for the acting operator (runs
// xt_createbillid inside the caller's transaction); BillRefused when there is none.
QString drawBillCode(ProcCall &p, int series);
// The codes of a series that xt_createbillid handed a connection (its last few): noted
// with each draw; taken (true) once, by a save that keeps a code its client drew itself.
void noteDrawnCode(Session *s, int series, const QString &code);
bool takeDrawnCode(Session *s, int series, const QString &code);

// Whether the numbered list `query` (the bills under alias a) shows the call's operator
// the bill whose `key` is id (a column of alias a, or one named with its own alias):
// the data scope that every step on such a bill keeps to.
// The server's own work (no session) sees every bill.
// The refusal of a bill outside that scope: that of a right the operator lacks.
inline const QString &kOutOfScope = kNoRight;
bool listShows(ProcCall &p, int query, const QString &key, qint64 id);
bool listShows(db::Connection &db, Session *session, int query, const QString &key, qint64 id);
// listShows of the bill that holds row rowId of detail (keyed by detailKey, its bill by
// key), each bill asked once per call: a save quoting many rows of one bill reads its
// list once. The quoting checks' scope of a row named for the first time.
bool quotedBillShown(ProcCall &p, int query, const QString &key, const QString &detail, const QString &detailKey,
                     qint64 rowId);
// Whether the list holds the bill at all, whoever looks (false once it was deleted).
bool listHolds(db::Connection &db, int query, const QString &key, qint64 id);
// The refusal of a bill that a save has just written (a new bill, a changed header) where
// the list `query` does not show its writer: the header's department or salesman that his
// scope goes by, named ("业务部门不能为空，请重新选择！", "您没有该业务部门的操作权限！",
// "业务员不能为空，请重新选择！", "您没有其他业务员业务的操作权限！"), else kOutOfScope.
// It only names the cause: whether the bill is shown is listShows's answer.
QString savedOutOfScope(db::Connection &db, Session *session, int query, const QString &key, qint64 id);
// The refusal of a new bill that the list `query` does not show its writer because he is
// kept to his departments and the bill has no department or one not his (named as
// savedOutOfScope does); empty when the bill is shown or hidden by anything else (a new
// bill entered for another salesman of his departments is his to enter).
QString newOutsideDepartments(db::Connection &db, Session *session, int query, const QString &key, qint64 id);
// The refusal of a bill that is no longer there (another operator deleted it meanwhile).
inline const QString kBillGone = QStringLiteral("单据不存在，请刷新后重试！");
// The refusal of a bill whose amounts or total no stored figure holds (Decimal::storable).
inline const QString kTotalTooLarge = QStringLiteral("单据的总金额太大！");
// The refusal of a goods row whose quantity, price or amount no stored figure holds.
inline const QString kRowTooLarge = QStringLiteral("产品【%1】的数量、单价或金额太大！");

} // namespace vendrel::server::bills
