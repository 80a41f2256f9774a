// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture the whole lives of bills stand on: the small account set they share, the
// bill save, change, audit and the lists' 反审核/删除 as the forms send them, the report
// of a step whose checks found something, and for the end of a life the checked undo,
// the newest stock move, the bills left, the figures a life must leave as it found them
// and the store rows whose cost cannot come back. Each life adds its bills and its own
// checks; a life whose forms send another header gives its own change and audit.
//
// A life names its kinds of bill in an enum beside which stands infoOf(Kind), found by
// argument-dependent lookup:
//
//   enum class Kind { Receipt, Transfer };
//   const livestest::KindInfo &infoOf(Kind k);
//   using Bill = livestest::Bill<Kind>;
//   class Lives : public livestest::LivesTest { … stateOf(Bill{Kind::Receipt, id}) … };
#pragma once

#include "common/protocol.h"
#include "lives.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <QSet>

#include <optional>
#include <string>
#include <utility>

namespace livestest {

// How the bill save and the lists' 反审核/删除 name a kind of bill, and its tables.
struct KindInfo {
    const char *name;
    int family, kind, undoKind;
    const char *table, *key, *rowTable, *rowKey;
};

template <typename Kind> struct Bill {
    Kind kind;
    qint64 id;
};

// The figures the bills' lives must leave as they found them: stock of every store row
// and goods, costs of every store row and goods (store 0), partners' balances and the
// settlement accounts' amounts.
struct Figures {
    QStringList stock, costs, partners, accounts;
};

class LivesTest : public vendrel::server::testing::MethodTest {
protected:
    struct StoreLine {
        qint64 goods, store;
        QString qty, price;
    };

    // 甲仓 and 乙仓, both good stores.
    void addStores()
    {
        storeA = acc().insert("insert into aa_store (name, typeflag) values ('甲仓', 0)", {}, "storeid");
        storeB = acc().insert("insert into aa_store (name, typeflag) values ('乙仓', 0)", {}, "storeid");
    }
    // 空调 and 冰箱, and with negative 洗衣机, which may go below zero (negativeGoods).
    void addGoods(bool negative)
    {
        goods = {acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid"),
                 acc().insert("insert into aa_goods (tablecode, name) values ('B1', '冰箱')", {}, "goodsid")};
        if (!negative)
            return;
        goods << acc().insert("insert into aa_goods (tablecode, name, losestock) values ('X1', '洗衣机', 1)", {},
                              "goodsid");
        negativeGoods = goods[2];
    }
    // Two customers and two providers.
    void addPartners()
    {
        customers = {acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid"),
                     acc().insert("insert into aa_company (name, customer) values ('赵六', 1)", {}, "companyid")};
        providers = {acc().insert("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid"),
                     acc().insert("insert into aa_company (name, provider) values ('远山电器', 1)", {}, "companyid")};
    }

    Answer save(const QStringList &head, QStringList ins = {}, QStringList upd = {}, QStringList del = {})
    {
        return call(vendrel::AA_EditBill,
                    {vendrel::server::testing::texts(head), vendrel::server::testing::texts(ins << QString()),
                     vendrel::server::testing::texts(upd << QString()),
                     vendrel::server::testing::texts(del << QString()), QVariant()},
                    4);
    }
    Answer saveInOut(int billtype, const QList<StoreLine> &lines, int audit)
    {
        QStringList ins;
        for (const StoreLine &l : lines)
            ins << row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                       QStringLiteral("%1,%2,%3,%4,0,0").arg(l.goods).arg(l.store).arg(l.qty, l.price));
        return save(header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype",
                           QStringLiteral("'2026-06-01',57,%1").arg(billtype), int(lines.size()), audit),
                    ins);
    }

    template <typename Kind> QList<qint64> rowsOf(const Bill<Kind> &b)
    {
        const KindInfo &i = infoOf(b.kind);
        QList<qint64> out;
        for (const auto &r : acc()
                                 .query(QStringLiteral("select %1 from %2 where %3 = ? order by %1")
                                            .arg(QString::fromLatin1(i.rowKey), QString::fromLatin1(i.rowTable),
                                                 QString::fromLatin1(i.key)),
                                        {b.id})
                                 .rows)
            out << r.value(0).toLongLong();
        return out;
    }
    // -1: the bill is gone.
    template <typename Kind> int stateOf(const Bill<Kind> &b)
    {
        const KindInfo &i = infoOf(b.kind);
        const vendrel::RowPacket r = acc().query(QStringLiteral("select billstate from %1 where %2 = ?")
                                                     .arg(QString::fromLatin1(i.table), QString::fromLatin1(i.key)),
                                                 {b.id});
        return r.rows.isEmpty() ? -1 : r.rows.first().value(0).toInt();
    }
    // A change of an open bill's rows in one save: set on one row, or one row deleted.
    template <typename Kind>
    Answer change(const Bill<Kind> &b, qint64 rowId, const QString &set, bool deleteRow, int audit)
    {
        const KindInfo &i = infoOf(b.kind);
        const QString cond = QStringLiteral("%1=%2").arg(QString::fromLatin1(i.rowKey)).arg(rowId);
        const QStringList head =
            header(i.family, i.kind, 2, b.id, i.key, {}, {}, 0, audit, deleteRow ? 0 : 1, deleteRow ? 1 : 0);
        if (deleteRow)
            return save(head, {}, {}, {cond});
        return save(head, {}, {set, cond, QString::fromLatin1(i.rowKey) + QStringLiteral("=0"), cond});
    }
    template <typename Kind> Answer audit(const Bill<Kind> &b)
    {
        const KindInfo &i = infoOf(b.kind);
        return save(header(i.family, i.kind, 0, b.id, i.key, {}, {}, 0, 1));
    }
    // operation: 0 un-audit, 1 delete.
    template <typename Kind> Answer undo(const Bill<Kind> &b, int operation)
    {
        const KindInfo &i = infoOf(b.kind);
        return simple(vendrel::AA_NoPassDelBill, {QString::number(i.family), QString::number(operation),
                                                  QString::number(i.undoKind), QString::number(b.id), "57"});
    }
    template <typename Kind> Answer unaudit(const Bill<Kind> &b) { return undo(b, 0); }
    template <typename Kind> Answer remove(const Bill<Kind> &b) { return undo(b, 1); }

    // The goods' stock figures carry its waste stock unless told not to.
    Figures figures(bool wasteStock = true)
    {
        Figures f;
        auto lines = [&](const char *sql, QStringList &into) {
            for (const auto &r : acc().query(QString::fromLatin1(sql)).rows) {
                QStringList cells;
                for (const QVariant &v : r)
                    cells << vendrel::Decimal::fromVariant(v).toString();
                into << cells.join(' ');
            }
        };
        lines("select goodsid, storeid, stock from aa_partstore order by goodsid, storeid", f.stock);
        lines(wasteStock ? "select goodsid, goodstock, wastestock from aa_goods order by goodsid"
                         : "select goodsid, goodstock from aa_goods order by goodsid",
              f.stock);
        lines("select goodsid, storeid, costprice from aa_partstore order by goodsid, storeid", f.costs);
        lines("select goodsid, 0, costprice from aa_goods order by goodsid", f.costs);
        lines("select companyid, ar, ap, balance from aa_company order by companyid", f.partners);
        lines("select chargeaccountid, amount from aa_chargeaccount order by chargeaccountid", f.accounts);
        return f;
    }

    // The store rows whose value the ledger no longer keeps: stock × cost is the sum of
    // the amounts of the journal lines still there while no move dropped value (a move
    // onto stock at or below zero takes its own price as the cost; a reversal that
    // leaves no positive stock, or would leave a negative value, keeps the cost), so
    // these are the rows whose cost cannot come back. Rounding moves it by far less than 1.
    void markDropped(QSet<QString> &dropped)
    {
        using vendrel::Decimal;
        for (const auto &r :
             acc()
                 .query("select a.goodsid, a.storeid, a.stock, a.costprice, coalesce((select sum(j.amount) "
                        "from st_stockjournal j where j.goodsid = a.goodsid and j.storeid = a.storeid), 0) "
                        "from aa_partstore a")
                 .rows) {
            const Decimal value = Decimal::fromVariant(r.value(2)).times(Decimal::fromVariant(r.value(3)));
            const Decimal drift = value - Decimal::fromVariant(r.value(4));
            if (drift > Decimal::parse(u"1") || -drift > Decimal::parse(u"1"))
                dropped.insert(r.value(0).toString() + QLatin1Char(' ') + r.value(1).toString());
        }
    }

    // The newest stock journal line but the opening stock's in/out bills (those up to
    // openingBill): its kind and bill.
    std::optional<std::pair<int, qint64>> newestMove(qint64 openingBill)
    {
        const vendrel::RowPacket last =
            acc().query("select kind, billid from st_stockjournal where stockjournalid = (select "
                        "max(stockjournalid) from st_stockjournal where not (family = 2 and kind = 0 "
                        "and billid <= ?))",
                        {openingBill});
        if (last.rows.isEmpty())
            return std::nullopt;
        return std::pair{last.rows.first().value(0).toInt(), last.rows.first().value(1).toLongLong()};
    }

    // At the end of a life: un-audits b, and reports the first time the checks find
    // something after it (once: what follows is its consequence).
    template <typename Kind, typename Checks>
    bool undoChecked(const Bill<Kind> &b, Checks checks, QSet<QString> &dropped, bool &broken, quint64 seed)
    {
        const bool ok = unaudit(b).status == vendrel::S_OK_;
        markDropped(dropped);
        if (const QStringList wrong = checks(); !wrong.isEmpty() && !broken) {
            broken = true;
            ADD_FAILURE() << "seed " << seed << ", undoing: un-audit " << infoOf(b.kind).name << " " << b.id << ":\n"
                          << wrong.join('\n').toStdString();
        }
        return ok;
    }

    // At the end of a life, once the undoing found nothing more to do: each bill still
    // there un-audited or deleted once more, and why not. A cost adjustment (of kind
    // adjustment) whose goods moved after it by the un-audit of a bill posted before it
    // cannot go (its stock is no longer what it revalued): its goods keep their new cost
    // and go into revalued.
    template <typename Kind>
    QStringList billsLeft(const QList<Bill<Kind>> &bills, Kind adjustment, QSet<QString> &revalued)
    {
        QStringList left;
        for (const Bill<Kind> &b : bills)
            if (const int state = stateOf(b); state >= 0) {
                const QString why = state ? unaudit(b).result.value(0) : remove(b).result.value(0);
                if (b.kind == adjustment && state == 1 &&
                    why == QStringLiteral("该产品调价后已有库存变动，不能反审核！")) {
                    for (const auto &r :
                         acc().query("select goodsid from st_adjustdetail where adjustid = ?", {b.id}).rows)
                        revalued.insert(r.value(0).toString());
                    continue;
                }
                left << QStringLiteral("%1 %2 (state %3): %4")
                            .arg(QString::fromLatin1(infoOf(b.kind).name))
                            .arg(b.id)
                            .arg(state)
                            .arg(why);
            }
        return left;
    }

    // At the end of a life, the store rows first used in it stay, at 0: they leave the
    // figures so that what is left lines up with before.
    void dropNewStoreRows(Figures &after, const Figures &before, quint64 seed)
    {
        QSet<QString> had;
        for (const QString &c : before.costs)
            had.insert(c.section(' ', 0, 1));
        for (qsizetype i = count("select count(*) from aa_partstore") - 1; i >= 0; --i)
            if (const QString key = after.stock[i].section(' ', 0, 1); !had.contains(key)) {
                EXPECT_TRUE(vendrel::Decimal::parse(after.stock[i].section(' ', 2)).isZero())
                    << "seed " << seed << ": " << after.stock[i].toStdString();
                after.stock.removeAt(i);
                after.costs.removeAt(i);
            }
    }

    // Costs come back to within rounding (each move rounds the average to 4 places) in
    // the store rows that kept their value all along (markDropped), and the goods' cost
    // where all its store rows did, unless a cost adjustment of the goods stays
    // (revalued). A row that dropped value cannot find its cost again by taking the moves
    // back in another order than they came. Within rounding: value drifts by less than
    // 1, on the 40 units of the start less than 0.03 of the cost.
    void expectCostsBack(const Figures &before, const Figures &after, const QSet<QString> &dropped,
                         const QSet<QString> &revalued, quint64 seed)
    {
        using vendrel::Decimal;
        ASSERT_EQ(after.costs.size(), before.costs.size());
        const Decimal rounding = Decimal::parse(u"0.03");
        for (qsizetype i = 0; i < before.costs.size(); ++i) {
            const QStringList was = before.costs[i].split(' '), is = after.costs[i].split(' ');
            bool anyDropped = revalued.contains(was[0]) || dropped.contains(was[0] + ' ' + was[1]);
            if (was[1] == "0")
                for (const QString &d : dropped)
                    anyDropped |= d.section(' ', 0, 0) == was[0];
            if (anyDropped)
                continue;
            const Decimal drift = Decimal::parse(is[2]) - Decimal::parse(was[2]);
            EXPECT_TRUE(drift <= rounding && -drift <= rounding)
                << "seed " << seed << ": cost of goods " << was[0].toStdString() << " in store " << was[1].toStdString()
                << " was " << was[2].toStdString() << ", is " << is[2].toStdString();
        }
    }

    // What a step's failure names: the seed, the step, what it did as whom and how it
    // went, what the checks found and the error log.
    std::string stepFailure(quint64 seed, int step, const QString &what, bool asClerk, const Answer &a,
                            const QStringList &wrong) const
    {
        return "seed " + std::to_string(seed) + ", step " + std::to_string(step) + " (" + what.toStdString() + " as " +
               (asClerk ? "the clerk" : "the administrator") + ", " +
               (a.status == vendrel::S_OK_ ? "done" : "refused: " + a.result.value(0).toStdString()) + "):\n" +
               wrong.join('\n').toStdString() + "\n" + log();
    }

    std::string log() const { return fx->errorLogLines().join('\n').toStdString(); }

    qint64 admin = 0, clerk = 0, storeA = 0, storeB = 0, negativeGoods = 0;
    QList<qint64> goods, customers, providers;
};

} // namespace livestest
