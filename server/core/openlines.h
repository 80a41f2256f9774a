// SPDX-License-Identifier: GPL-3.0-or-later
// Open bill lines: the lines of bills not yet posted that hold stock of a goods
// (reserved stock, 占用库存) or bring it (goods on order, 在途量). Every area whose
// bills hold or bring stock registers its lines here, as parts of a statement over
// its own tables; the goods queries sum them for the rows of a page only, list them
// for one goods (queries 154 and 155) and the short-stock report reads them. The
// stock ledger (stockledger.h) moves stock only when a bill posts; until then its
// lines are open lines.
//
//   static const vendrel::server::openlines::Registrar reg({
//       {.name = "ss_sale", .kind = Kind::Reserved, .referBillType = 3,
//        .from = "ss_saledetail d join ss_sale h on h.saleid = d.saleid", .where = "h.billstate = 0",
//        .goods = "d.goodsid", .store = "d.storeid", .qty = "d.qty", .billId = "h.saleid",
//        .billCode = "h.billcode", .billDate = "h.billdate",
//        .billType = "case h.billtype when 0 then '零售出库' else '批发出库' end"},
//   });
//
// With the setting fixedusedstock these reservations are locked against every other
// bill's move (stockledger.h, LockedStock).
//
// The numbers of the bill kinds (referBillType) are the stock views': 1 purchase bill
// (on order: purchase order 1, purchase bill 2), 2 sales order, 3 sales bill, 4 other
// stock in/out, 5 transfer, 6 stock count, 7/8 dismantling/assembling, 9
// reconditioning, 10 waste, 11 requisition, 12 installation, 13 repair, 14/15
// delivery.
#pragma once

#include "common/decimal.h"
#include "platform/db/database.h"

#include <QHash>
#include <QList>
#include <QString>
#include <initializer_list>
#include <optional>

namespace vendrel::server::openlines {

enum class Kind { Reserved, OnOrder };

struct Source {
    QString name{};          // unique among the sources, e.g. "ss_sale"
    Kind kind = Kind::Reserved;
    int referBillType = 0;   // the bill kind of the stock views (see the head)
    QString from{};          // the area's tables with their aliases
    QString where{};         // what makes a line open (the bill not posted)
    QString goods{}, store{}, qty{}; // expressions over from: goods id, store id, open quantity
    QString billId{}, billCode{}, billDate{};
    QString billType{};      // text shown as 业务类型 (an expression or a quoted literal)
    // The bill moves the goods between two stores of one kind (a transfer, a
    // requisition): it holds them in its out store, but the goods' good or waste stock
    // as a whole stays what it is.
    bool betweenStoresOfOneKind = false;
    // Of such a move: the store it brings the goods into (an expression over from). The
    // stores of an operator bound to stores lose what it takes out of them into a store
    // not his (the short-stock report's needs of his stores).
    QString inStore{};
};

class Registry {
public:
    static Registry &instance();
    void add(const Source &s); // a later source of the same name replaces the earlier one
    void remove(const QString &name);
    QList<Source> sources(Kind k) const;

private:
    QHash<QString, Source> m_sources;
};

struct Registrar {
    Registrar(std::initializer_list<Source> sources);
};

// A source in place while it lives (tests and benchmarks).
class ScopedSource {
public:
    explicit ScopedSource(const Source &s);
    ~ScopedSource();
    ScopedSource(const ScopedSource &) = delete;
    ScopedSource &operator=(const ScopedSource &) = delete;

private:
    QString m_name;
    std::optional<Source> m_previous;
};

// The open lines of a kind as one derived table with the columns goodsid, storeid,
// qty, referbilltype, referbillid, billcode, billdate and billtype ("select ... where
// 1 = 0" when no area registered one), for a from clause: "(" + lines(...) + ") a".
QString lines(Kind k);

// The sums below read every source at one moment (platform/db/transaction.h OneMoment),
// a statement each: a bill that takes over another's lines (a sale bill those of its
// sales order) in one commit between two sources' reads would be counted twice, or not
// at all.
//
// The open quantity per goods of the given goods (all stores, or one store); with
// goodStockOnly, what comes into or leaves the goods' good stock: without the lines
// that name a waste store (a line naming no store, or a store not on file, counts) and
// without the moves between stores of one kind. stores, when not empty, keeps to the
// lines whose store meets it, "{store}" standing for the line's store (the stores of an
// operator bound to stores).
QHash<qint64, Decimal> perGoods(db::Connection &db, Kind k, const QList<qint64> &goods,
                                std::optional<qint64> store = std::nullopt, bool goodStockOnly = false,
                                const QString &stores = QString());
// The open quantity per (goods, store) of the given goods.
QHash<QPair<qint64, qint64>, Decimal> perGoodsAndStore(db::Connection &db, Kind k, const QList<qint64> &goods);
// The open quantity of every goods that has open lines (the short-stock report); with
// goodStockOnly and stores, as perGoods, except that with both a move between stores of
// one kind counts when it leaves the stores for one that does not meet stores (its
// inStore), as the goods leave those stores' good stock.
QHash<qint64, Decimal> allGoods(db::Connection &db, Kind k, bool goodStockOnly = false,
                                const QString &stores = QString());
// Whether the goods has open lines of any kind, and the first one's bill code and
// kind text (what a delete refusal names).
struct Use {
    QString billCode, billType;
};
std::optional<Use> firstOpenLine(db::Connection &db, qint64 goods);

// The latest audited purchase price of a goods (by_newprice of the goods queries, a
// base of the price rules): a scalar expression over the purchasing area's tables with
// "{goods}" standing for the goods' id, registered by that area. Without one the price
// is 0.
void setLatestPurchasePrice(const QString &expression);
// The expression for the goods named by goodsRef (a column reference such as
// "a.goodsid"), never null: "coalesce((...), 0)", or "0".
QString latestPurchasePrice(const QString &goodsRef);

} // namespace vendrel::server::openlines
