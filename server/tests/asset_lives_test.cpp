// SPDX-License-Identifier: GPL-3.0-or-later
// Whole lives of fixed assets on both backends: from a fixed seed, a few hundred steps
// over three assets save asset receipts and borrow/return bills of one to three rows
// (an asset twice on one bill, quantities in tenths, none or below none, loans of more
// than is in store and returns of more than is lent), change their rows and headers
// (a borrow turned into a return), audit, un-audit and delete them in any order, and
// stop, restart and delete assets of the catalogue, through the real methods, as the
// administrator, as a clerk who holds every right of these bills and as one who holds
// them over the bills naming him alone. After every step
// each asset's counts in store and on loan are what its audited bills moved, none below
// 0 and nothing on loan of a stopped asset; a refused step writes nothing and no step
// leaves more than one error-log line; at the end, un-auditing and deleting every bill
// brings every count back to 0.
//
// A failure names the seed and the step; VENDREL_ASSET_SEED and VENDREL_ASSET_STEPS
// replay another seed or a longer life.
#include "common/protocol.h"
#include "lives.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

using livestest::Dice;
using livestest::envNumber;

constexpr int kReceipt = 10;
constexpr int kBorrow = 11;

struct Bill {
    int kind;
    qint64 id;
};

const char *nameOf(int kind) { return kind == kReceipt ? "asset receipt" : "borrow/return bill"; }
QString tableOf(int kind)
{
    return kind == kReceipt ? QStringLiteral("st_assetsin") : QStringLiteral("st_assetsborrow");
}
QString keyOf(int kind) { return kind == kReceipt ? QStringLiteral("assetsinid") : QStringLiteral("assetsborrowid"); }
QString rowTableOf(int kind) { return tableOf(kind) + QStringLiteral("detail"); }
QString rowKeyOf(int kind) { return tableOf(kind).mid(3) + QStringLiteral("detailid"); }

class AssetLives : public MethodTest {
protected:
    void prepare() override
    {
        admin = fx->session().operatorId;
        const qint64 type = acc().insert("insert into st_assetstype (name, tablecode, levelcode, parentid) values "
                                         "('办公设备', 'A', '0001', -1)",
                                         {}, "assetstypeid");
        for (const char *code : {"ZC-PC", "ZC-DESK", "ZC-CAR"})
            assets << acc().insert(
                "insert into st_assets (tablecode, name, fullname, assetstypeid) values (?, ?, ?, ?)",
                {QString::fromLatin1(code), QString::fromLatin1(code), QString::fromLatin1(code), type}, "assetsid");
        provider = acc().insert("insert into aa_company (name, provider) values ('厂商乙', 1)", {}, "companyid");
        applicant =
            acc().insert("insert into aa_staff (tablecode, name, salesman) values ('S1', '张三', 1)", {}, "staffid");
        const QStringList rights{"2202703", "2202704", "2202805", "2202707", "2202807", "2202808", "2202903", "2202904",
                                 "2203005", "2202907", "2203007", "2203008", "2202603", "2202604", "2202605"};
        clerk = operatorWith(rights);
        // The second clerk sees only the bills naming him as salesman or applicant.
        ownClerk = salesmanWith(QStringList(rights) << "2700202");
        applicants = {applicant, ownClerk};
    }

    static QStringList header(int kind, int mode, qint64 id, const QString &cols, const QString &vals, int ins,
                              int audit, int upd = 0, int del = 0)
    {
        return {"2",
                QString::number(kind),
                QString::number(mode),
                QString::number(id),
                keyOf(kind),
                cols,
                vals,
                QString::number(ins),
                QString::number(upd),
                QString::number(del),
                "57",
                QString::number(audit),
                ""};
    }
    static QStringList row(int kind, const QString &values)
    {
        const QString key = rowKeyOf(kind);
        return {kind == kReceipt ? QStringLiteral("assetsid,qty,newprice,amount") : QStringLiteral("assetsid,qty"),
                values, key + QStringLiteral("=0"), QString(), key};
    }
    Answer save(const QStringList &head, QStringList ins = {}, QStringList upd = {}, QStringList del = {})
    {
        return call(
            AA_EditBill,
            {texts(head), texts(ins << QString()), texts(upd << QString()), texts(del << QString()), QVariant()}, 4);
    }
    Answer audit(const Bill &b) { return save(header(b.kind, 0, b.id, {}, {}, 0, 1)); }
    Answer unaudit(const Bill &b)
    {
        return simple(AA_NoPassDelBill, {"2", "0", QString::number(b.kind), QString::number(b.id), "57"});
    }
    Answer remove(const Bill &b)
    {
        return simple(AA_NoPassDelBill, {"2", "1", QString::number(b.kind), QString::number(b.id), "57"});
    }
    // The catalogue's editor changing one asset.
    Answer changeAsset(qint64 id, const QString &set)
    {
        const QString own = QStringLiteral("assetsid=%1").arg(id);
        const QStringList update{"st_assets", set, own, "assetsid<0", own, "assetsid", QString::number(id), ""};
        QVariantList args{1,
                          1,
                          texts({"", "", "", "", "", ""}),
                          QVariant(QByteArray()),
                          texts({"0", "40", "1"}),
                          texts(QStringList(8)),
                          texts(update),
                          0,
                          texts({}),
                          texts({}),
                          texts({}),
                          texts({}),
                          texts({}),
                          texts({}),
                          texts({}),
                          QVariant()};
        return call(AA_MutliTB, args, 15);
    }
    int stateOf(const Bill &b)
    {
        const RowPacket r = acc().query(
            QStringLiteral("select billstate from %1 where %2 = ?").arg(tableOf(b.kind), keyOf(b.kind)), {b.id});
        return r.rows.isEmpty() ? -1 : r.rows.first().value(0).toInt();
    }
    QList<qint64> rowsOf(const Bill &b)
    {
        QList<qint64> out;
        for (const auto &r : acc()
                                 .query(QStringLiteral("select %1 from %2 where %3 = ? order by %1")
                                            .arg(rowKeyOf(b.kind), rowTableOf(b.kind), keyOf(b.kind)),
                                        {b.id})
                                 .rows)
            out << r.value(0).toLongLong();
        return out;
    }

    // Every row of the tables these steps write, to compare before and after a refusal.
    QString written()
    {
        QStringList out;
        for (const char *sql :
             {"select * from st_assets order by assetsid", "select * from st_assetsin order by assetsinid",
              "select * from st_assetsindetail order by assetsindetailid",
              "select * from st_assetsborrow order by assetsborrowid",
              "select * from st_assetsborrowdetail order by assetsborrowdetailid", "select count(*) from xt_oplog"})
            for (const auto &r : acc().query(QString::fromLatin1(sql)).rows) {
                QStringList cells;
                for (const QVariant &v : r)
                    cells << v.toString();
                out << cells.join('|');
            }
        return out.join('\n');
    }

    // What the assets' counts and the audited bills disagree on.
    QStringList unexplained()
    {
        QStringList out = livestest::assetProblems(acc());
        // The rows of audited bills are of assets on file, with a quantity above 0.
        for (int kind : {kReceipt, kBorrow})
            for (const auto &r :
                 acc()
                     .query(QStringLiteral("select d.%1, d.qty from %2 d join %3 h on h.%4 = d.%4 where "
                                           "h.billstate = 1 and (d.qty <= 0 or not exists (select 1 "
                                           "from st_assets a where a.assetsid = d.assetsid))")
                                .arg(rowKeyOf(kind), rowTableOf(kind), tableOf(kind), keyOf(kind)))
                     .rows)
                out << QStringLiteral("row %1 of an audited %2: qty %3")
                           .arg(r.value(0).toString(), QString::fromLatin1(nameOf(kind)), r.value(1).toString());
        return out;
    }

    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 admin = 0, clerk = 0, ownClerk = 0, provider = 0, applicant = 0;
    QList<qint64> applicants;
    QList<qint64> assets;
};

TEST_P(AssetLives, CountsAreWhatTheAuditedBillsMovedAndUndoingEverythingBringsThemBack)
{
    const quint64 seed = envNumber("VENDREL_ASSET_SEED", 7);
    const int steps = int(envNumber("VENDREL_ASSET_STEPS", 400));
    Dice dice(seed);
    QList<Bill> bills;
    QMap<QString, int> done, refused;
    const QStringList quantities{"1", "2", "3", "4", "0.5", "2.5", "1.25", "0", "-1"};
    auto qtyOf = [&]() { return dice.chance(85) ? quantities[dice.below(7)] : dice.pick(quantities); };
    auto idOf = [](const Answer &a) { return a.status == S_OK_ ? a.result.value(2).toLongLong() : 0; };

    for (int step = 1; step <= steps; ++step) {
        const int who = dice.below(10);
        const qint64 actor = who < 3 ? clerk : who < 5 ? ownClerk : admin;
        actAs(actor, actor == admin);
        const QString before = written();
        const int linesBefore = logLines();
        QString what, label;
        Answer a;
        int made = 0;
        const int action = dice.below(100);
        const int auditNow = dice.below(2);
        if (action < 18) {
            made = kReceipt;
            QStringList ins;
            const int n = 1 + dice.below(3);
            for (int i = 0; i < n; ++i)
                ins << row(kReceipt,
                           QStringLiteral("%1,%2,%3,0").arg(dice.pick(assets)).arg(qtyOf()).arg(10 + dice.below(90)));
            what = QStringLiteral("new asset receipt of %1 rows").arg(n);
            label = QStringLiteral("new asset receipt");
            a = save(header(kReceipt, 1, 0, "billdate,opid,providerid,salesmanid",
                            QStringLiteral("'2026-06-01',57,%1,%2").arg(provider).arg(dice.pick(applicants)), n,
                            auditNow),
                     ins);
        } else if (action < 40) {
            made = kBorrow;
            const int type = dice.below(2);
            QStringList ins;
            const int n = 1 + dice.below(2);
            for (int i = 0; i < n; ++i)
                ins << row(kBorrow, QStringLiteral("%1,%2").arg(dice.pick(assets)).arg(qtyOf()));
            label = type ? QStringLiteral("new asset return") : QStringLiteral("new asset borrow");
            what = label + QStringLiteral(" of %1 rows").arg(n);
            a = save(header(kBorrow, 1, 0, "billdate,opid,billtype,salesmanid",
                            QStringLiteral("'2026-06-01',57,%1,%2").arg(type).arg(dice.pick(applicants)), n, auditNow),
                     ins);
        } else if (action < 46) {
            // The catalogue stops, restarts or deletes an asset.
            const qint64 asset = dice.pick(assets);
            const int op = dice.below(3);
            label = op == 0   ? QStringLiteral("stop an asset")
                    : op == 1 ? QStringLiteral("restart an asset")
                              : QStringLiteral("delete an asset");
            what = label + QStringLiteral(" %1").arg(asset);
            a = op == 2
                    ? call(AA_Delete1, {texts({"st_assets", QStringLiteral("assetsid=%1").arg(asset), ""}), QVariant()})
                    : changeAsset(asset, QStringLiteral("useflag=%1").arg(op == 0 ? 1 : 0));
        } else {
            const int at = dice.below(int(bills.size()));
            if (bills.isEmpty())
                continue;
            const Bill b = bills[at];
            const int state = stateOf(b);
            if (state < 0) {
                bills.removeAt(at);
                continue;
            }
            // Mostly what the bill's state allows, now and then what it does not.
            const int op = dice.chance(75) ? (state == 1        ? 55 + dice.below(25)
                                              : dice.chance(80) ? dice.below(55)
                                                                : 80 + dice.below(20))
                                           : dice.below(100);
            const QList<qint64> rows = rowsOf(b);
            const QString head = QString::fromLatin1(nameOf(b.kind));
            if (op < 25 && !rows.isEmpty()) {
                // One change of an open bill's rows or header, audited in the same save or not.
                const int audit = dice.chance(30) ? 1 : 0;
                const QString cond = rowKeyOf(b.kind) + QStringLiteral("=%1").arg(dice.pick(rows));
                const int change = dice.below(5);
                if (change == 0) {
                    const QString set = QStringLiteral("qty=%1").arg(qtyOf());
                    what = QStringLiteral("change %1 %2").arg(head, set);
                    a = save(header(b.kind, 2, b.id, {}, {}, 0, audit, 1, 0), {},
                             {set, cond, rowKeyOf(b.kind) + QStringLiteral("=0"), cond});
                } else if (change == 1) {
                    const QString set = QStringLiteral("assetsid=%1").arg(dice.pick(assets));
                    what = QStringLiteral("change %1 %2").arg(head, set);
                    a = save(header(b.kind, 2, b.id, {}, {}, 0, audit, 1, 0), {},
                             {set, cond, rowKeyOf(b.kind) + QStringLiteral("=0"), cond});
                } else if (change == 2) {
                    what = QStringLiteral("change %1 deleting a row").arg(head);
                    a = save(header(b.kind, 2, b.id, {}, {}, 0, audit, 0, 1), {}, {}, {cond});
                } else if (change == 3) {
                    what = QStringLiteral("change %1 adding a row").arg(head);
                    a = save(header(b.kind, 2, b.id, {}, {}, 1, audit),
                             row(b.kind, b.kind == kReceipt
                                             ? QStringLiteral("%1,%2,20,0").arg(dice.pick(assets)).arg(qtyOf())
                                             : QStringLiteral("%1,%2").arg(dice.pick(assets)).arg(qtyOf())));
                } else {
                    const QString set = b.kind == kBorrow ? QStringLiteral("billtype=%1").arg(dice.below(2))
                                                          : QStringLiteral("remark='改%1'").arg(step);
                    what = QStringLiteral("change %1 header %2").arg(head, set);
                    a = save(header(b.kind, 2, b.id, {}, set, 0, audit));
                }
                label = QStringLiteral("change ") + head + (audit ? QStringLiteral(" and audit") : QString());
            } else if (op < 55) {
                label = QStringLiteral("audit ") + head;
                a = audit(b);
            } else if (op < 80) {
                label = QStringLiteral("un-audit ") + head;
                a = unaudit(b);
            } else {
                label = QStringLiteral("delete ") + head;
                a = remove(b);
            }
            if (what.isEmpty())
                what = label;
            what += QStringLiteral(" %1 (state %2)").arg(b.id).arg(state);
            made = 0;
        }
        if (const qint64 id = idOf(a); id && made)
            bills.append({made, id});
        if (a.status == S_OK_)
            done[label]++;
        else
            refused[label + QStringLiteral(": ") + a.result.value(0)]++;
        const auto where = [&] {
            return "seed " + std::to_string(seed) + ", step " + std::to_string(step) + " (" + what.toStdString() +
                   " as " +
                   (actor == admin   ? "the administrator"
                    : actor == clerk ? "the clerk"
                                     : "the second clerk") +
                   ", " + (a.status == S_OK_ ? "done" : "refused: " + a.result.value(0).toStdString()) + ")";
        };
        const QStringList wrong = unexplained();
        ASSERT_TRUE(wrong.isEmpty()) << where() << ":\n"
                                     << wrong.join('\n').toStdString() << "\n"
                                     << log().toStdString();
        ASSERT_LE(logLines(), linesBefore + 1) << where() << ":\n" << log().toStdString();
        if (a.status != S_OK_)
            ASSERT_EQ(written().toStdString(), before.toStdString()) << where();
    }
    int moved = 0;
    for (auto it = done.cbegin(); it != done.cend(); ++it)
        moved += it.value();
    EXPECT_GT(moved, steps / 5) << "seed " << seed;
    for (const char *kind : {"audit asset receipt", "un-audit borrow/return bill", "new asset borrow"})
        EXPECT_GT(done.value(QString::fromLatin1(kind)), 0) << "seed " << seed << ": never " << kind;
    if (qEnvironmentVariableIsSet("VENDREL_ASSET_VERBOSE")) {
        QStringList summary;
        for (auto it = done.cbegin(); it != done.cend(); ++it)
            summary << QStringLiteral("%1 done %2").arg(it.key()).arg(it.value());
        for (auto it = refused.cbegin(); it != refused.cend(); ++it)
            summary << QStringLiteral("%1 refused %2").arg(it.key()).arg(it.value());
        std::printf("%s\n", qPrintable(summary.join('\n')));
    }

    // The end, the administrator's way: every asset back in use, and a receipt of plenty of
    // each, since the counts are totals: bills audited in one order and some of them taken
    // back may hold each other, with no un-audit of them allowed (two borrows of 2 and a
    // return of 3 of the 3 received: 2 in store, 1 on loan), as the store would find
    // without that receipt. Then round by round, newest first, every audited bill
    // un-audited and every bill deleted, that receipt last.
    actAs(admin, true);
    for (qint64 asset : assets)
        if (count("select count(*) from st_assets where assetsid = ? and useflag <> 0", {asset}) > 0)
            ASSERT_EQ(changeAsset(asset, "useflag=0").status, S_OK_) << log().toStdString();
    QStringList plenty;
    for (qint64 asset : assets)
        if (count("select count(*) from st_assets where assetsid = ?", {asset}) > 0)
            plenty << row(kReceipt, QStringLiteral("%1,10000,1,0").arg(asset));
    const Answer extra =
        save(header(kReceipt, 1, 0, "billdate,opid", "'2026-06-30',57", int(plenty.size() / 5), 1), plenty);
    ASSERT_EQ(extra.status, S_OK_) << extra.result.value(0).toStdString() << log().toStdString();
    bills.prepend({kReceipt, idOf(extra)});
    for (int round = 0; round < 20; ++round) {
        bool changed = false;
        for (qsizetype i = bills.size() - 1; i >= 0; --i) {
            if (stateOf(bills[i]) == 1)
                changed |= unaudit(bills[i]).status == S_OK_;
            if (stateOf(bills[i]) == 0)
                changed |= remove(bills[i]).status == S_OK_;
            const QStringList wrong = unexplained();
            ASSERT_TRUE(wrong.isEmpty()) << "seed " << seed << ", undoing " << nameOf(bills[i].kind) << " "
                                         << bills[i].id << ":\n"
                                         << wrong.join('\n').toStdString();
        }
        if (!changed)
            break;
    }
    QStringList left;
    for (const Bill &b : bills)
        if (const int state = stateOf(b); state >= 0)
            left << QStringLiteral("%1 %2 (state %3): %4")
                        .arg(QString::fromLatin1(nameOf(b.kind)))
                        .arg(b.id)
                        .arg(state)
                        .arg(state == 1 ? unaudit(b).result.value(0) : remove(b).result.value(0));
    EXPECT_EQ(left.join('\n').toStdString(), "") << "seed " << seed;
    EXPECT_EQ(count("select count(*) from st_assets where instock <> 0 or outstock <> 0"), 0) << "seed " << seed;
    EXPECT_EQ(count("select count(*) from st_assetsindetail") + count("select count(*) from st_assetsborrowdetail"), 0)
        << "seed " << seed;
}

INSTANTIATE_TEST_SUITE_P(Backends, AssetLives, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
