// SPDX-License-Identifier: GPL-3.0-or-later
// What the whole-life tests share: the dice (the same numbers on every machine and
// library, no std:: distribution), a number from the environment for a replay, the tally
// of what the steps did, and the stock figures every life reads back after every step.
#pragma once

#include "common/decimal.h"
#include "platform/db/database.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace livestest {

// The columns of a sale bill's header (with its discount) and rows, and of a purchase
// receipt's, as the entry forms send them in a save.
inline const QString kSaleColumns =
    QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid,salesmanid,departmentid,discamount");
inline const QString kSaleRowColumns =
    QStringLiteral("goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,discamount,qift,deliver,"
                   "typeflag,salesmanid,referbilltype,referbillid");
inline const QString kPurchaseColumns = QStringLiteral("billdate,opid,billtype,providerid,salesmanid,departmentid");
inline const QString kPurchaseRowColumns =
    QStringLiteral("storeid,goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,rebatesamount,pull,"
                   "referqty,referbilltype,referbillid");

class Dice {
public:
    explicit Dice(quint64 seed) : m_state(seed ? seed : 0x9e3779b97f4a7c15ULL) {}
    quint64 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T> const T &pick(const QList<T> &l) { return l[below(int(l.size()))]; }

private:
    quint64 m_state;
};

inline quint64 envNumber(const char *name, quint64 fallback)
{
    bool ok = false;
    const quint64 v = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? v : fallback;
}

// What the steps of a life did, by label: done, and refused with the reason.
struct Tally {
    QMap<QString, int> done, refused;

    void add(const QString &label, bool ok, const QString &why)
    {
        if (ok)
            done[label]++;
        else
            refused[label + QStringLiteral(": ") + why]++;
    }
    // How many steps did something.
    int moved() const
    {
        int n = 0;
        for (auto it = done.cbegin(); it != done.cend(); ++it)
            n += it.value();
        return n;
    }
    QStringList summary() const
    {
        QStringList out;
        for (auto it = done.cbegin(); it != done.cend(); ++it)
            out << QStringLiteral("%1 done %2").arg(it.key()).arg(it.value());
        for (auto it = refused.cbegin(); it != refused.cend(); ++it)
            out << QStringLiteral("%1 refused %2").arg(it.key()).arg(it.value());
        return out;
    }
};

inline QString money(const QVariant &v) { return vendrel::Decimal::fromVariant(v).rounded(2).toString(); }

// Every store row's stock is its journal's sum; every goods' stock the sum of its rows in
// good stores.
inline QStringList storeProblems(vendrel::db::Connection &db)
{
    QStringList out;
    for (const auto &r : db.query("select s.goodsid, s.storeid, s.stock, coalesce((select sum(j.qty) from "
                                  "st_stockjournal j where j.goodsid = s.goodsid and j.storeid = s.storeid), 0) "
                                  "from aa_partstore s")
                             .rows)
        if (money(r[2]) != money(r[3]))
            out << QStringLiteral("store row of goods %1 in store %2 holds %3, its journal %4")
                       .arg(r[0].toString(), r[1].toString(), money(r[2]), money(r[3]));
    for (const auto &r : db.query("select g.goodsid, g.goodstock, coalesce((select sum(s.stock) from aa_partstore "
                                  "s join aa_store t on t.storeid = s.storeid where s.goodsid = g.goodsid and "
                                  "t.typeflag = 0), 0) from aa_goods g")
                             .rows)
        if (money(r[1]) != money(r[2]))
            out << QStringLiteral("goods %1 holds %2, its stores %3").arg(r[0].toString(), money(r[1]), money(r[2]));
    return out;
}

// Every asset's counts are its audited bills': in store what the receipts brought less
// what is out on loan, nothing below 0, and nothing stopped is on loan.
inline QStringList assetProblems(vendrel::db::Connection &db)
{
    QStringList out;
    for (const auto &r :
         db.query("select a.assetsid, a.instock, a.outstock, a.useflag, coalesce((select sum(d.qty) from "
                  "st_assetsindetail d join st_assetsin h on h.assetsinid = d.assetsinid where h.billstate = 1 "
                  "and d.assetsid = a.assetsid), 0), coalesce((select sum(case when h.billtype = 0 then d.qty "
                  "else -d.qty end) from st_assetsborrowdetail d join st_assetsborrow h on h.assetsborrowid = "
                  "d.assetsborrowid where h.billstate = 1 and d.assetsid = a.assetsid), 0) from st_assets a "
                  "order by a.assetsid")
             .rows) {
        using vendrel::Decimal;
        const Decimal in = Decimal::fromVariant(r.value(1)), lentNow = Decimal::fromVariant(r.value(2)),
                      received = Decimal::fromVariant(r.value(4)), lent = Decimal::fromVariant(r.value(5));
        if (in != received - lent || lentNow != lent || in.isNegative() || lentNow.isNegative())
            out << QStringLiteral("asset %1: %2 in store and %3 on loan; its receipts brought %4, its loans %5")
                       .arg(r.value(0).toString(), in.toString(), lentNow.toString(), received.toString(),
                            lent.toString());
        if (r.value(3).toInt() != 0 && !lentNow.isZero())
            out << QStringLiteral("asset %1 is stopped with %2 on loan").arg(r.value(0).toString(), lentNow.toString());
    }
    return out;
}

// The header of a bill save as each family's form sends it.
inline QStringList header(int family, int kind, int mode, qint64 id, const char *key, const QString &cols,
                          const QString &vals, int ins, int audit, int upd = 0, int del = 0)
{
    QStringList h{QString::number(family), QString::number(kind), QString::number(mode), QString::number(id),
                  QString::fromLatin1(key), cols, vals, QString::number(ins), QString::number(upd),
                  QString::number(del), "57", QString::number(audit)};
    if (family == 0)
        h << "0" << "";
    else if (family == 1)
        h << "0" << "2" << "" << "0"; // no authoriser, no waiver
    else
        h << "";
    return h;
}
// The header of a delivery order's save (family 4) as its editor and desks send it:
// kind 0 register or change, else the step of that number; upd rows changed, del deleted.
inline QStringList deliveryHeader(int kind, int mode, qint64 id, const QString &cols, const QString &vals, int ins,
                                  int audit, int upd = 0, int del = 0)
{
    return {
        "4",  QString::number(kind), QString::number(mode), QString::number(id),  "expressid", cols,
        vals, QString::number(ins),  QString::number(upd),  QString::number(del), "1",         QString::number(audit),
        ""};
}
// One inserted row of a bill save.
inline QStringList row(const char *key, const QString &cols, const QString &vals)
{
    return {cols, vals, QString::fromLatin1(key) + "=0", QString(), QString::fromLatin1(key)};
}

} // namespace livestest
