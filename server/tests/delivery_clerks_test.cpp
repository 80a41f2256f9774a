// SPDX-License-Identifier: GPL-3.0-or-later
// Two clerks of the delivery audit desk on one order at the same time, on both backends:
// the shop and the logistics settlement, the receipt sign-in, and each of them against
// the order's way back to dispatch. One wins, the other hears why; the order is settled
// or signed once, its open item is booked once with the winner's amount, and nothing
// reaches the error log.
#include "common/protocol.h"
#include "crew.h"
#include "ledger_figures.h"
#include "lives.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using crewtest::Crew;
using crewtest::told;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

constexpr int kShopItem = 5, kDeliveryItem = 25;

class DeliveryClerksTest : public MethodTest {
protected:
    void prepare() override
    {
        customer = acc().insert("insert into aa_company (name, customer) values ('配送客户', 1)", {}, "companyid");
        shop = acc().insert("insert into aa_company (name, shop) values ('商场', 1)", {}, "companyid");
        logistics = acc().insert("insert into aa_company (name, express) values ('物流', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('主仓', 0)", {}, "storeid");
        goods =
            acc().insert("insert into aa_goods (tablecode, name, costprice) values ('G1', '空调', 100)", {}, "goodsid");
        signer = acc().insert("insert into aa_staff (tablecode, name, useflag, sign) values ('QS', '签收员', 0, 1)", {},
                              "staffid");
    }

    Answer save(Session &s, const QStringList &h, QStringList ins = {}, QStringList upd = {})
    {
        return call(
            s, AA_EditBill,
            {texts(h), texts(ins << QString()), texts(upd << QString()), texts(QStringList{QString()}), QVariant()}, 4);
    }
    // A desk's step: kind with its SET text (mode 2) or without (mode 0).
    Answer step(Session &s, qint64 id, int kind, const QString &set = {})
    {
        return save(s, livestest::deliveryHeader(kind, set.isEmpty() ? 0 : 2, id, {}, set, 0, 1));
    }
    Answer signIn(Session &s, qint64 id) { return step(s, id, 3, QStringLiteral("signmanid=%1").arg(signer)); }
    // A 送货 order of the shop and the logistics company, moved on to audit.
    qint64 inAudit()
    {
        const Answer a = save(
            fx->session(),
            livestest::deliveryHeader(1, 1, 0, "billtype,customerid,shopid,deliveryid,linkman",
                                      QStringLiteral("0,%1,%2,%3,'张三'").arg(customer).arg(shop).arg(logistics), 1, 1),
            {"goodsid,storeid,qty,outinflag,referbilltype,referbillid",
             QStringLiteral("%1,%2,1,0,0,0").arg(goods).arg(store), "expressdetailid=0", QString(), "expressdetailid"});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        const qint64 id = a.result.value(2).toLongLong();
        EXPECT_EQ(acc().scalar("select billstate from ex_express where expressid = ?", {id}).toInt(), 1);
        return id;
    }
    QString code(qint64 id)
    {
        return acc().scalar("select billcode from ex_express where expressid = ?", {id}).toString();
    }
    QVariant value(qint64 id, const char *column)
    {
        return acc().scalar(QStringLiteral("select %1 from ex_express where expressid = ?").arg(QLatin1String(column)),
                            {id});
    }
    // The open items of kind type booked for order id, each as "partner/amount".
    QStringList items(int type, qint64 id)
    {
        const RowPacket r = acc().query("select companyid, totalamount from ac_counteract where chargetype = ? and "
                                        "referbillid = ? order by counteractid",
                                        {type, id});
        QStringList out;
        for (const auto &row : r.rows)
            out << QStringLiteral("%1/%2").arg(row.value(0).toLongLong()).arg(row.value(1).toDouble());
        return out;
    }
    int logLines(qint64 id, const QString &text)
    {
        return int(
            count("select count(*) from xt_oplog where billid = ? and logflag = 6 and opcontent = ?", {id, text}));
    }
    static int winners(const std::vector<Answer> &a)
    {
        return int(std::count_if(a.begin(), a.end(), [](const Answer &x) { return x.status == S_OK_; }));
    }

    qint64 customer = 0, shop = 0, logistics = 0, store = 0, goods = 0, signer = 0;
};

// Both clerks settle the order with the shop (or the logistics company), each with his
// own amount: the order is settled once, at the winner's amount, and the partner owes
// (or is owed) that amount once.
TEST_P(DeliveryClerksTest, TwoClerksSettlingOneOrderBookItOnce)
{
    Crew<Answer> crew(*fx, 2);
    const int errorsBefore = int(fx->errorLogLines().size());
    struct Settlement {
        const char *name;
        int kind, itemType;
        const char *column, *flag, *figure, *settled, *done;
        qint64 partner;
    };
    const Settlement settlements[] = {
        {"shop", 5, kShopItem, "shopamount", "shopchargeflag", "ar", "配送单【%1】已商场结算！", "商场结算", shop},
        {"logistics", 7, kDeliveryItem, "deliveryamount", "deliverychargeflag", "ap", "配送单【%1】已物流结算！",
         "物流结算", logistics},
    };
    for (int round = 0; round < 4; ++round)
        for (const Settlement &s : settlements) {
            SCOPED_TRACE(QStringLiteral("%1, round %2").arg(QLatin1String(s.name)).arg(round).toStdString());
            const qint64 id = inAudit();
            const double before = ledgertest::partnerFigure(acc(), s.figure, s.partner);
            const QString column = QString::fromLatin1(s.column);
            const std::vector<Answer> a =
                crew.run({[&](Session &c) { return step(c, id, s.kind, column + QStringLiteral("=12.5")); },
                          [&](Session &c) { return step(c, id, s.kind, column + QStringLiteral("=20")); }});
            ASSERT_EQ(winners(a), 1) << told(a);
            const bool first = a[0].status == S_OK_;
            EXPECT_EQ(a[first ? 1 : 0].result.value(0), QString::fromUtf8(s.settled).arg(code(id))) << told(a);
            const double amount = first ? 12.5 : 20;
            EXPECT_DOUBLE_EQ(value(id, s.column).toDouble(), amount);
            EXPECT_EQ(value(id, s.flag).toInt(), 1);
            EXPECT_EQ(items(s.itemType, id), QStringList{QStringLiteral("%1/%2").arg(s.partner).arg(amount)});
            EXPECT_DOUBLE_EQ(ledgertest::partnerFigure(acc(), s.figure, s.partner), before + amount);
            EXPECT_EQ(logLines(id, QString::fromUtf8(s.done)), 1);
        }
    EXPECT_EQ(ledgertest::unexplained(acc()), QStringList());
    EXPECT_EQ(int(fx->errorLogLines().size()), errorsBefore) << fx->errorLogLines().join('\n').toStdString();
}

// Both clerks sign the receipt in: signed once, by one signer, with one log line.
// A sign-in or a settlement against the way back to dispatch: the order is either back
// in dispatch, neither signed nor settled, or signed or settled in audit.
TEST_P(DeliveryClerksTest, ASignInOrSettlementRacesTheWayBackToDispatch)
{
    Crew<Answer> crew(*fx, 2);
    const int errorsBefore = int(fx->errorLogLines().size());
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        {
            const qint64 id = inAudit();
            const std::vector<Answer> a =
                crew.run({[&](Session &c) { return signIn(c, id); }, [&](Session &c) { return signIn(c, id); }});
            ASSERT_EQ(winners(a), 1) << told(a);
            EXPECT_EQ(a[a[0].status == S_OK_ ? 1 : 0].result.value(0),
                      QStringLiteral("配送单【%1】已签收！").arg(code(id)));
            EXPECT_EQ(value(id, "signflag").toInt(), 1);
            EXPECT_EQ(value(id, "signmanid").toLongLong(), signer);
            EXPECT_EQ(logLines(id, QStringLiteral("回单签收")), 1);
        }
        struct Racer {
            const char *name;
            std::function<Answer(Session &, qint64)> run;
            const char *flag;
        };
        const Racer racers[] = {
            {"sign-in", [&](Session &c, qint64 id) { return signIn(c, id); }, "signflag"},
            {"shop", [&](Session &c, qint64 id) { return step(c, id, 5, QStringLiteral("shopamount=8")); },
             "shopchargeflag"},
            {"logistics", [&](Session &c, qint64 id) { return step(c, id, 7, QStringLiteral("deliveryamount=9")); },
             "deliverychargeflag"},
        };
        for (const Racer &r : racers) {
            SCOPED_TRACE(r.name);
            const qint64 id = inAudit();
            const std::vector<Answer> a =
                crew.run({[&](Session &c) { return r.run(c, id); }, [&](Session &c) { return step(c, id, 12); }});
            ASSERT_EQ(winners(a), 1) << told(a);
            const bool stepped = a[0].status == S_OK_;
            EXPECT_EQ(value(id, "billstate").toInt(), stepped ? 1 : 0) << told(a);
            EXPECT_EQ(value(id, r.flag).toInt(), stepped ? 1 : 0) << told(a);
            EXPECT_EQ(count("select count(*) from ac_counteract where referbillid = ? and chargetype in (5, 25)", {id}),
                      stepped && QLatin1String(r.name) != QLatin1String("sign-in") ? 1 : 0);
        }
    }
    EXPECT_EQ(ledgertest::unexplained(acc()), QStringList());
    EXPECT_EQ(int(fx->errorLogLines().size()), errorsBefore) << fx->errorLogLines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, DeliveryClerksTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
