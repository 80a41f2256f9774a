// SPDX-License-Identifier: GPL-3.0-or-later
// What the rules of service orders and work orders share: the three order kinds
// (installation, repair, engineering) with their tables, numbered lists, numbering
// series and log areas; the acting operator with his right codes; the data scope
// of an order (the same condition its numbered list adds for him); the settlement
// amounts recomputed from the work-order lines; the operation log.
//
// Every rule that touches an order goes through requireOrder(): the order exists,
// lies inside the operator's scope and is in a state the action accepts, and the
// operator holds the right of the desk command that sends the action.
#pragma once

#include <optional>

#include "common/decimal.h"
#include "server/core/procedures.h"
#include "server/core/refusals.h"
#include "server/core/tableregistry.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace vendrel::server::orders {

enum class Kind { Installation = 0, Repair = 1, Engineering = 2 };

struct OrderKind {
    Kind kind;
    QString table, key;
    int query;        // the numbered list of the kind's orders (its data scope)
    int logArea;      // operation-log area of the kind
    int codeSeries;   // numbering series of order codes
    int snSeries;     // numbering series of automatic serial numbers (0: none)
    int workBilltype; // aa_workdetail.billtype of the kind's work orders
    int settleState;  // the state in which the kind's orders are settled
    QString editLock; // restriction on editing after dispatch (action 200)
    QString caption;  // "维修单" ...
};

// The width in bytes of an order's cancel remark (uncomment).
constexpr int kCancelRemarkWidth = 200;

// Null for an unknown kind number.
const OrderKind *kindOf(int kind);
const OrderKind &kindOf(Kind kind);

// The acting operator with his codes (a null session is the server's own work).
tables::Operator actor(ProcCall &p);

// One order as the rules read it: the columns the rules use (orderColumns), by
// lower-case name. Asking for another column is a fault of the rules and throws.
struct Order {
    qint64 id = 0;
    int state = 0;
    QVariantMap row;
    QVariant value(const char *column) const;
    qint64 integer(const char *column) const { return value(column).toLongLong(); }
    Decimal amount(const char *column) const { return Decimal::fromVariant(value(column)); }
};
// The columns of an order of the kind that the rules may read.
const QStringList &orderColumns(Kind kind);
// The order, or nothing when no row has that id: its code, state and cancel reason,
// and those of the `more` columns that the kind has. A rule reads only what it
// names, in one short statement prepared once per connection (the whole row has
// about 110 columns).
std::optional<Order> loadOrder(ProcCall &p, const OrderKind &k, qint64 id, const QStringList &more = {});
// The columns the commission figures read.
const QStringList &commissionColumns();

// Whether the order lies inside the scope its numbered list has for the operator
// (own orders under 2700202, else his departments' orders; administrators: all).
bool inScope(ProcCall &p, const OrderKind &k, qint64 id);
// Whether the operator works as technician on a work order of the order that is not cancelled.
bool isTechnician(ProcCall &p, const OrderKind &k, qint64 orderId);
// Whether the operator may see and change the pictures of a repair or installation
// order: its order list shows him the order, or he works on one of its work orders
// that is not cancelled (a technician's photos of the fault). A null session
// is the server's own work.
bool reachesOrderPictures(db::Connection &db, Session *session, const OrderKind &k, qint64 orderId);

// Settlement amounts of an order recomputed from the service and goods lines of its
// work orders that are not cancelled: chargeflag 0 the customer's, 1 the provider's.
struct LineTotals {
    Decimal service, goods;
};
LineTotals lineTotals(ProcCall &p, const OrderKind &k, qint64 orderId, int chargeflag);

// What an order comes to (service_steps.cpp), so that the settlement dialogs, the
// reports and the commissions read it; called in the transaction of every change of its
// lines, its work orders or an engineering order's contract. A repair or installation
// order: the customer's and the manufacturer's service, goods and total amounts from its
// work orders' lines for each side not yet settled (a settled side keeps the amounts it
// was settled at). An engineering order, settled in periods and never closed by one: its
// customer's service and goods lines, and customertotalamount, the contract's amount due
// (factamount) with both.
void keepSettlementTotals(ProcCall &p, const OrderKind &k, qint64 orderId);

// 服务进度 of any order kind (service_steps.cpp): the progress a desk sets is one of the
// list (aa_serviceplan), never none; the refusal's text, or empty when it may be written.
QString progressRefusal(ProcCall &p, const QVariant &id);

// The return visits of an order that is deleted, with their result rows (aa_visit of
// billtype visitKind: 0 delivery, 1 installation, 2 repair): an order back in dispatch
// after its visit may be deleted, and the visit summary would count them on.
void removeVisits(ProcCall &p, int visitKind, qint64 orderId);

// The margin of a repair or installation order (service_margin.cpp): goodscostamount
// and profitamount, which only the server writes, recomputed from the goods its work
// orders used and its settlement totals, costs and information fee. Called in the
// transaction of every change that moves one of them; nothing for an engineering
// order (its reports work its margin out themselves).
void keepMargin(ProcCall &p, const OrderKind &k, qint64 orderId);

// The band of a manufacturer's road subsidies (aa_roadsubsidy) that a mileage falls in:
// its start <= the mileage <= its end, the end belonging to the band it closes; of
// two touching bands the one that starts at the mileage. The band's `column`
// (subsidyamount or dispatchamount), a null value when no band holds the mileage or
// the mileage is 0 (no trip).
QVariant roadBand(ProcCall &p, const QVariant &providerId, const QVariant &road, const char *column);

// Writes one line of the operation log of the order's kind.
void logStep(ProcCall &p, const OrderKind &k, qint64 orderId, const QString &text);

// Replaces the automatic commission lines of an order the caller has just read (with
// commissionColumns) by its members' formula results.
void computeCommissions(ProcCall &p, const OrderKind &k, const Order &o);

// Prices a work-order line of the order (a service line, else a goods line) by the
// rules an operator under the price restriction 2702102 is held to: catalogue, the
// customer's price kind and discounts, his last prices, the service contract. False,
// with nothing written, when the discounted price is no figure a stored column holds.
bool priceLine(ProcCall &p, const OrderKind &k, qint64 orderId, bool service, qint64 lineId);

// The base price and discount of an out-of-warranty work-order line of a customer on
// his last prices, as priceLine gives it: those of his last such line of the item (a
// service item, else goods) in a work order that is not cancelled, else the item's
// catalogue price (customeramount, sprice) at his discount (srate1, srate2). Nothing
// for an item that does not exist. shown, when not empty, keeps the lines to the work
// orders it selects (a condition over alias w, the work order: those an operator's
// work-order lists show him).
struct LastPrice {
    Decimal base, disc;
};
std::optional<LastPrice> lastWorkPrice(ProcCall &p, bool service, qint64 itemId, qint64 customerId,
                                       const QString &shown = QString());

// The stock ledger's movement family of work-order goods; the kind is the order kind
// and the bill the order.
inline constexpr int kWorkOrderStockFamily = 50;
// The goods of the order's work orders leave their stores, or come back; the refusal
// text, empty when done.
QString stockOut(ProcCall &p, const OrderKind &k, qint64 orderId);
QString stockBack(ProcCall &p, const OrderKind &k, qint64 orderId);
// An engineering order sent to construction: its rows without delivery leave by one
// generated open stock-out bill (the stock keeper audits it); the rows with delivery leave
// by the delivery orders that quote them. Its cancel deletes that bill while it is open
// and is refused once it is audited. The refusal text, empty when done.
QString engineeringStockOut(ProcCall &p, qint64 orderId);
QString engineeringStockRemoved(ProcCall &p, qint64 orderId);
// The order's department or salesman changed in construction or in audit: its generated
// bill takes them again.
void engineeringStockFollows(ProcCall &p, qint64 orderId);
// The refusal of cancelling an engineering order whose rows a delivery order that is
// not cancelled quotes; empty when none does.
QString engineeringDeliveryStands(ProcCall &p, qint64 orderId);
// The refusal of deleting an engineering order whose rows delivery orders quote (their
// rows would name a row that is gone); empty when none does.
QString engineeringDeliveries(ProcCall &p, qint64 orderId);
// The steps that take an engineering order out of construction for good (施工完成, and
// 审核通过 of an order not cancelled) while a row with delivery has units no delivery order
// quotes (qty above expressqty): from then on no delivery order may quote them, and they
// would stay in the store billed to the customer. The refusal text, empty when every row
// with delivery is quoted in full.
enum class EngineeringStep { ToAudit, Pass };
QString engineeringUndelivered(ProcCall &p, qint64 orderId, EngineeringStep step);

// The order's open items and the money paid at the desk, brought in line with its
// settlements (server/procs/service_ledger.cpp): the items of the settlements it has,
// re-posted; those it no longer has, withdrawn; its paid amounts booked on the
// methods' accounts. gone: the order is about to be deleted (everything withdrawn).
// The ledger's refusal text, empty when done.
inline constexpr int kOrderMoneyFamily = 50; // journal kind: the item's kind; source: order or record
// The journal source of an engineering order's prepayment: the order as a bill
// (family 7 engineering, kind 0), booked while the order is confirmed.
struct JournalSource {
    int family, kind;
};
inline constexpr JournalSource kEngineeringPrepayment{7, 0};
// Which settlement a step touched (All: the order's party or state may have changed).
enum class Settlement { All, Customer, Provider, Info, FactoryFee };
QString syncLedger(ProcCall &p, const OrderKind &k, qint64 orderId, Settlement which = Settlement::All,
                   bool gone = false);
// Takes back the booking of one engineering settlement record.
QString unbookRecord(ProcCall &p, qint64 recordId);
// Whether money the customer paid for the order stands on a settlement account: the cash
// of a repair or installation order's customer settlement, an engineering order's
// prepayment or the cash of one of its settlement records.
bool holdsReceipts(ProcCall &p, const OrderKind &k, qint64 orderId);

// The goods price column (aa_goods) of a customer's price kind (aa_company.sprice);
// empty for none and for the last-price kind.
QString priceColumn(int priceKind);

// The account set's setting (an integer column of the settings row).
qint64 setting(ProcCall &p, const char *column);

// With the setting backrepairdispatch a repair order goes to the manufacturer only
// after an internal dispatch, a work order of its own that is not cancelled: the
// refusal of sending it (返厂送修) or shipping it, empty when it may go.
QString withoutInternalDispatch(ProcCall &p, qint64 repairId, const QString &billCode);

// The carrier, department and salesman a ship, receive or pick-up bill or a
// free-standing record (rp_back) names are on file, as its lists show them by name
// (0 names none), the salesman one the salesman box lists (in use, with the salesman
// flag): the refusal of the row just written, empty when it may stand. salesmanBefore: the salesman a change found
// there (0 for none); the salesman box's flag is asked only of one put in his place (or of any, without: a new bill).
QString backBillLookupRefusal(ProcCall &p, qint64 backId, std::optional<qint64> salesmanBefore = std::nullopt);
// The refusal of deleting a repair order that a ship, receive or pick-up bill carries:
// the bill's row would name an order that is gone, and no bill is deleted. It names the
// first such bill; empty when none carries the order.
QString carriedByBackBill(ProcCall &p, qint64 repairId, const QString &billCode);

// The creation of an order (install_create.cpp): the refusal of a column list that
// names a column the kind's registration never sets, and of the row just written
// whose values break the registration's limits or quote a bill row its pickers do not
// offer or beyond its quantity; empty when the order may stand (a kind without such
// rules: always).
QString refuseCreatedColumns(Kind kind, const QStringList &names);
// The refusal of a registration's value that names no row: a key of a record or of the
// quoted row with a fraction (values: as the client gave them, by the names' places).
QString refuseCreatedValues(Kind kind, const QStringList &names, const QVariantList &values);
QString checkCreated(ProcCall &p, const OrderKind &k, qint64 id);
// The refusal of an order of the customer quoting a row (referbilltype, referbillid)
// whose bill binds another: a sale-out row, a delivery row or a contract is the
// customer's of its bill; empty when it may stand (a kind that binds nobody, a row no
// longer on file).
QString quotedCustomerRefusal(ProcCall &p, int referBillType, qint64 referBillId, const QVariant &customer);
// The columns the order editor of an installation or repair order sets (actions 0
// and 200), in its order; empty for an engineering order.
QStringList editedColumns(Kind kind);
// One value of the order editor's change text held to the kind's column rules
// (value as the gate typed it, invalid for null); empty when it may be written (a
// kind without such rules, a column outside editedColumns: always). A company the
// order already names in the column is not asked for its role again.
QString judgeEdited(ProcCall &p, Kind kind, const QString &column, const QVariant &value, qint64 orderId);
// The message of a text column of the kind's registration and editor ("联系人太长！"),
// for a text the gate found longer than its column; empty for any other column.
QString tooLongText(Kind kind, const QString &column);

// An order's figure as the desks' commands, the settlement grids (保外结算, 保内结算,
// 工期结算, 送修结算), the order editor and the registrations caption it
// (service_steps.cpp), and a column the kind's rules name by id as the registrations
// and the order editor caption its box (install_create.cpp): the refusals name them
// so. A column without a caption stands for itself.
QString figureCaption(const QString &column);
QString referenceCaption(const QString &column);

// Texts shared by the rules (besides kNoRight, server/core/refusals.h).
inline const QString kOutOfScope = QStringLiteral("您无权操作该服务单！");
inline const QString kNoOrder = QStringLiteral("该服务单不存在，请刷新后重试！");
inline const QString kWrongState = QStringLiteral("服务单【%1】的状态已改变，请刷新后重试！");
inline const QString kNoInternalDispatch = QStringLiteral("服务单【%1】还未内部派工，不能返厂送修！");

} // namespace vendrel::server::orders
