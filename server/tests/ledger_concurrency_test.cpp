// SPDX-License-Identifier: GPL-3.0-or-later
// Operators at work at the same time, on both backends: sessions of their own on
// threads (a connection belongs to the thread that opened it) call the real bill
// methods together, released by one barrier so that their calls start at once.
// - Races on one bill: a stock-in bill, a sale and a cash receipt audited by two at
//   once, un-audited by two at once, audited while another deletes or changes it; two
//   receipts that together settle more than their open item holds; two sales of a
//   store's last units of a goods that may not go below zero. Exactly one wins where
//   only one may, the other gets the bill's own refusal and leaves nothing behind,
//   no call writes an error-log line, both ledgers' checks find nothing and stock,
//   balances and account amounts are what the winners' moves say.
// - A concurrent life: four sessions, each a seeded series of saves, audits, un-audits,
//   changes and deletes over the same goods, stores and partners; at the end both
//   ledgers agree, each store row's stock is the sum of its journal and no two bills
//   share a code. A failure names the seeds (VENDREL_CONCURRENT_SEED replays others).
#include "common/protocol.h"
#include "crew.h"
#include "lives.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/openitems.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <QSet>

#include <barrier>
#include <cstdio>
#include <functional>
#include <tuple>
#include <mutex>
#include <thread>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;
using crewtest::told;
using livestest::Dice;
using livestest::envNumber;
using livestest::header;
using livestest::row;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The refusals are compared word for word, so a change of wording on the server has to be made
// here too.
const QString kAlreadyAudited = QStringLiteral("单据已审核！");
const QString kNotAudited = QStringLiteral("单据未审核！");
const QString kAuditedChange = QStringLiteral("单据已审核，不能修改！");
const QString kAuditedDelete = QStringLiteral("单据已审核，不能删除！");
const QString kNoBill = QStringLiteral("单据不存在，请刷新后重试！");


// A new kind needs its case in nameOf and in infoOf. Without the latter, the table and key names
// are null pointers and the SQL built from them has empty names.
enum class Kind { InOut, Sale, Cash, Transfer, Purchase };

// Holds no state on purpose of use: another session may audit or delete the bill at any moment, so
// stateOf reads it afresh. The id is a key of the table that tableOf(kind) names.
struct Bill {
    Kind kind;
    qint64 id;
};

const char *nameOf(Kind k)
{
    switch (k) {
    case Kind::InOut: return "stock-in bill";
    case Kind::Sale: return "sale";
    case Kind::Cash: return "cash receipt";
    case Kind::Transfer: return "transfer";
    case Kind::Purchase: return "purchase receipt";
    }
    return "?";
}

// The methods that take a Session can run on a crew's thread. Those that read through acc() use
// the fixture's connection and belong to the test's own thread, which is why a race gets its row
// ids and figures before the crew starts.
class LedgerConcurrency : public MethodTest {
protected:
    using Job = std::function<Answer(Session &)>;

    // The clerks of crew.h, logged in as the administrator.
    class Crew : public crewtest::Crew<Answer> {
    public:
        Crew(LedgerConcurrency &t, int n) : crewtest::Crew<Answer>(*t.fx, n, t.admin) {}
    };

    void prepare() override
    {
        // Read before any Crew is built, as its constructor logs the sessions in with this id.
        admin = fx->session().operatorId;
        storeA = acc().insert("insert into aa_store (name, typeflag) values ('甲仓', 0)", {}, "storeid");
        storeB = acc().insert("insert into aa_store (name, typeflag) values ('乙仓', 0)", {}, "storeid");
        // goods[2] is the one with losestock set, and auditedSale sells it round after round. The
        // tests that expect a refusal for short stock use goods[1], which has it unset.
        goods = {acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid"),
                 acc().insert("insert into aa_goods (tablecode, name) values ('B1', '冰箱')", {}, "goodsid"),
                 acc().insert("insert into aa_goods (tablecode, name, losestock) values ('X1', '洗衣机', 1)", {},
                              "goodsid")};
        customers = {acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid"),
                     acc().insert("insert into aa_company (name, customer) values ('赵六', 1)", {}, "companyid")};
        provider = acc().insert("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
        for (const char *name : {"现金", "银行"})
            accounts << acc().insert("insert into aa_chargeaccount (name) values (?)", {QString::fromUtf8(name)},
                                     "chargeaccountid");
        // A sale's and a purchase receipt's audit move their stock at once.
        acc().exec("update xt_accountset set saleinout = 1, purchaseinout = 1");
        // Six audited stock-in bills, one for each goods and store, so every pair starts with 40
        // units at 10. The tests' first rounds count from these 40.
        for (qint64 g : goods)
            for (qint64 s : {storeA, storeB}) {
                const Answer a = saveInOut(fx->session(), 0, {{g, s, "40", "10"}}, 1);
                ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
            }
    }

    // Quantity and price are kept as text because they go into the row's value list as they stand;
    // they must be plain numbers.
    struct Line {
        qint64 goods, store;
        QString qty, price;
    };

    // The three row lists are taken by value because each gets an empty text appended. A list
    // without rows is therefore sent as one empty text, not as an empty array.
    Answer save(Session &s, const QStringList &head, QStringList ins = {}, QStringList upd = {}, QStringList del = {})
    {
        return call(s, AA_EditBill,
                    {texts(head), texts(ins << QString()), texts(upd << QString()), texts(del << QString()), QVariant()},
                    4);
    }
    // billtype 0 brings the lines' units into their stores and 1 takes them out. With audit 1 the
    // bill is saved and audited in one call, with 0 it stays open. The new bill's id is the third
    // text of the answer.
    Answer saveInOut(Session &s, int billtype, const QList<Line> &lines, int audit)
    {
        QStringList ins;
        // A line of goods 1, store 2, quantity 40 and price 10 becomes the values 1,2,40,10,0,0.
        // The order must match the column list beside it.
        for (const Line &l : lines)
            ins << row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                       QStringLiteral("%1,%2,%3,%4,0,0").arg(l.goods).arg(l.store).arg(l.qty, l.price));
        return save(s,
                    header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype",
                           QStringLiteral("'2026-06-01',57,%1").arg(billtype), int(lines.size()), audit),
                    ins);
    }
    // The price is sent as both the old and the new price with a discount factor of 1, and the
    // amounts are sent as 0. The tests still expect quantity times price on the customer's
    // balance: 3 units at 20 raise it by 60.
    Answer saveSale(Session &s, qint64 customer, const QList<Line> &lines, int audit)
    {
        QStringList ins;
        for (const Line &l : lines)
            ins << row("saledetailid",
                       "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,discamount,qift,deliver,"
                       "typeflag",
                       QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,0,0").arg(l.goods).arg(l.store).arg(l.qty, l.price));
        return save(s,
                    header(1, 1, 1, 0, "saleid", "billtype,saletype,billdate,typeflag,opid,customerid",
                           QStringLiteral("0,0,'2026-06-01',1,57,%1").arg(customer), int(lines.size()), audit),
                    ins);
    }
    // The stores stand in the header, out first and in second. Of the line only goods and quantity
    // are used; its store and price are ignored.
    Answer saveTransfer(Session &s, qint64 out, qint64 in, const Line &l, int audit)
    {
        return save(s,
                    header(2, 1, 1, 0, "allotid", "billdate,opid,billtype,outstoreid,instoreid",
                           QStringLiteral("'2026-06-01',57,0,%1,%2").arg(out).arg(in), 1, audit),
                    row("allotdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                        QStringLiteral("%1,%2,0,0,0,0").arg(l.goods).arg(l.qty)));
    }
    // Unlike a transfer, the store belongs to the row here. The provider parameter hides the
    // fixture's member of the same name, and total and row amounts are sent as 0.
    Answer savePurchase(Session &s, qint64 provider, const Line &l, int audit)
    {
        return save(s,
                    header(0, 1, 1, 0, "purchaseid", "billdate,opid,billtype,providerid,totalamount",
                           QStringLiteral("'2026-06-01',57,0,%1,0").arg(provider), 1, audit),
                    row("purchasedetailid",
                        "storeid,goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,rebatesamount,"
                        "pull,referqty,referbilltype,referbillid",
                        QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,0,0,0,0").arg(l.store).arg(l.goods).arg(l.qty, l.price)));
    }
    // A receipt of amount on the account settling the open item.
    Answer saveReceipt(Session &s, qint64 customer, qint64 account, qint64 item, const QString &amount, int audit)
    {
        // The amount goes into the header and into the single row, so the two agree from the
        // start; changeOf has to keep them equal when it changes one.
        return save(s,
                    header(3, 0, 1, 0, "cashid", "billtype,chargetype,billdate,aramount,discamount,opid,chargeaccountid,companyid",
                           QStringLiteral("0,0,'2026-06-01',%1,0,57,%2,%3").arg(amount).arg(account).arg(customer), 1,
                           audit),
                    row("cashdetailid", "counteractid,amount", QStringLiteral("%1,%2").arg(item).arg(amount)));
    }

    // Each kind's family and kind in the bill methods, its header and row tables and keys.
    struct KindInfo {
        // The pointers refer to string literals, so a KindInfo can be copied and returned freely.
        int family, kind;
        const char *key, *table, *rowTable;
    };
    // The five short accessors below all read from this table, so a kind's numbers and names are
    // kept in one place.
    static KindInfo infoOf(Kind k)
    {
        switch (k) {
        case Kind::InOut: return {2, 0, "inoutid", "st_inout", "st_inoutdetail"};
        case Kind::Sale: return {1, 1, "saleid", "ss_sale", "ss_saledetail"};
        case Kind::Cash: return {3, 0, "cashid", "ac_cash", "ac_cashdetail"};
        case Kind::Transfer: return {2, 1, "allotid", "st_allot", "st_allotdetail"};
        case Kind::Purchase: return {0, 1, "purchaseid", "pp_purchase", "pp_purchasedetail"};
        }
        // Reached by none of the five kinds; it gives zeros and null pointers.
        return {};
    }
    static int familyOf(Kind k) { return infoOf(k).family; }
    static int kindOf(Kind k) { return infoOf(k).kind; }
    static const char *keyOf(Kind k) { return infoOf(k).key; }
    static const char *tableOf(Kind k) { return infoOf(k).table; }
    static const char *rowTableOf(Kind k) { return infoOf(k).rowTable; }
    // Drops the prefix up to the first underscore and adds "id": st_inoutdetail becomes
    // inoutdetail and then inoutdetailid. This holds as long as a row table is named after its key
    // in that way.
    static QString rowKeyOf(Kind k) { return QString::fromLatin1(rowTableOf(k)).section('_', 1) + QStringLiteral("id"); }

    // A save with operation 0, no columns, no rows and the audit flag set: it leaves the bill's
    // content alone and moves it from open to audited. A bill that is audited already is refused
    // with kAlreadyAudited.
    Answer audit(Session &s, const Bill &b)
    {
        return save(s, header(familyOf(b.kind), kindOf(b.kind), 0, b.id, keyOf(b.kind), {}, {}, 0, 1));
    }
    // The second text chooses the operation: 0 takes the audit back, 1 deletes, as in remove().
    // Note that the kind comes third here, after the operation, while header() takes it second.
    Answer unaudit(Session &s, const Bill &b)
    {
        return call(s, AA_NoPassDelBill,
                    {texts({QString::number(familyOf(b.kind)), "0", QString::number(kindOf(b.kind)),
                            QString::number(b.id), "57"}),
                     QVariant()});
    }
    // The bill must be open: an audited one is refused with kAuditedDelete, and one that is gone
    // with kNoBill.
    Answer remove(Session &s, const Bill &b)
    {
        return call(s, AA_NoPassDelBill,
                    {texts({QString::number(familyOf(b.kind)), "1", QString::number(kindOf(b.kind)),
                            QString::number(b.id), "57"}),
                     QVariant()});
    }
    // A change of one row of an open bill: set on it, and headSet on its header (a
    // receipt's amount follows its row's).
    Answer change(Session &s, const Bill &b, qint64 rowId, const QString &set, const QString &headSet = {})
    {
        // One change is sent as four texts. For row 17 of a sale they are "qty=5",
        // "saledetailid=17", "saledetailid=0" and "saledetailid=17". The audit flag stays 0, so
        // the bill is still open after an accepted change.
        const QString cond = rowKeyOf(b.kind) + QStringLiteral("=%1").arg(rowId);
        return save(s,
                    header(familyOf(b.kind), kindOf(b.kind), 2, b.id, keyOf(b.kind), {}, headSet, 0, 0, 1),
                    {}, {set, cond, rowKeyOf(b.kind) + QStringLiteral("=0"), cond});
    }
    // The change a race makes of each kind.
    Answer changeOf(Session &s, const Bill &b, qint64 rowId)
    {
        // A race's receipt goes from 30 to 20 in its row and header alike; the other kinds go from
        // 3 units to 5. The new values differ from the saved ones so that the figures show whether
        // the change or the audit came first.
        return b.kind == Kind::Cash ? change(s, b, rowId, QStringLiteral("amount=20"), QStringLiteral("aramount=20"))
                                    : change(s, b, rowId, QStringLiteral("qty=5"));
    }
    // The lowest row key of the bill, which for the one-row bills made here is their only row. A
    // bill without rows gives a null minimum and so 0.
    qint64 firstRow(const Bill &b)
    {
        return acc()
            .scalar(QStringLiteral("select min(%1) from %2 where %3 = ?")
                        .arg(rowKeyOf(b.kind), QString::fromLatin1(rowTableOf(b.kind)), QString::fromLatin1(keyOf(b.kind))),
                    {b.id})
            .toLongLong();
    }
    // -1: the bill is gone.
    int stateOf(const Bill &b)
    {
        // 0 is an open bill and 1 an audited one. The row is looked for first, since a missing
        // bill must not be taken for an open one.
        const RowPacket r = acc().query(QStringLiteral("select billstate from %1 where %2 = ?")
                                            .arg(QString::fromLatin1(tableOf(b.kind)), QString::fromLatin1(keyOf(b.kind))),
                                        {b.id});
        return r.rows.isEmpty() ? -1 : r.rows.first().value(0).toInt();
    }

    // Figures are handled as Decimal and compared as text, so a failed check prints both numbers
    // and no floating-point rounding gets in.
    Decimal number(const QString &sql, const QVariantList &params = {})
    {
        return Decimal::fromVariant(acc().scalar(sql, params));
    }
    // Without a stock row the sum is null, and coalesce makes it 0. A store that a test has just
    // inserted needs this before its first bill.
    Decimal stockOf(qint64 g, qint64 s)
    {
        return number("select coalesce(sum(stock), 0) from aa_partstore where goodsid = ? and storeid = ?", {g, s});
    }
    Decimal arOf(qint64 c) { return number("select ar from aa_company where companyid = ?", {c}); }
    Decimal amountOf(qint64 a) { return number("select amount from aa_chargeaccount where chargeaccountid = ?", {a}); }
    // What audited receipts have settled of the item so far; an open receipt does not count yet,
    // which the races on receipts rely on.
    Decimal settledOf(qint64 item) { return number("select referamount from ac_counteract where counteractid = ?", {item}); }
    // The open item of an audited sale.
    qint64 itemOf(qint64 sale)
    {
        // Looks the item up by the sale it refers to. An open sale has no item, so the call is
        // useful only after the sale's audit.
        return acc()
            .scalar("select counteractid from ac_counteract where billtype = 0 and chargetype = 4 and referbillid = ?",
                    {sale})
            .toLongLong();
    }
    // Makes an open item of quantity times price on the customer. It sells goods[2] from storeB,
    // so the stock of goods[0] and goods[1] that the tests measure elsewhere stays put. The
    // customer's balance does move, so it matters whether a caller reads it before or after.
    qint64 auditedSale(qint64 customer, const QString &qty, const QString &price)
    {
        const Answer a = saveSale(fx->session(), customer, {{goods[2], storeB, qty, price}}, 1);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        return a.result.value(2).toLongLong();
    }

    // Both ledgers, and every store row's stock the sum of its journal.
    QStringList unexplained()
    {
        // An empty list means that all checks agree. The callers compare the joined text with "",
        // so a failure prints what is wrong and not just that something is.
        QStringList out = stock::check(acc()) + openitems::check(acc()) + livestest::storeProblems(acc());
        // An audited sale has its open item, an open one none.
        for (const auto &r : acc().query("select s.saleid, s.billstate from ss_sale s where s.billstate <> case when exists "
                                         "(select 1 from ac_counteract c where c.billtype = 0 and c.chargetype = 4 and "
                                         "c.referbillid = s.saleid) then 1 else 0 end")
                                 .rows)
            out << QStringLiteral("sale %1: state %2 and its open item disagree").arg(r.value(0).toString(), r.value(1).toString());
        // Codes are compared within one table; the same code on a sale and on a receipt is not
        // reported.
        for (const char *table : {"st_inout", "st_allot", "pp_purchase", "ss_sale", "ac_cash"})
            for (const auto &r : acc().query(QStringLiteral("select billcode, count(*) from %1 group by billcode having "
                                                            "count(*) > 1")
                                                 .arg(QString::fromLatin1(table)))
                                     .rows)
                out << QStringLiteral("%1: code %2 on %3 bills").arg(QString::fromLatin1(table), r.value(0).toString(),
                                                                     r.value(1).toString());
        return out;
    }

    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 admin = 0, storeA = 0, storeB = 0, provider = 0;
    QList<qint64> goods, customers, accounts;
};

// The first test runs three kinds through four races, so this makes 144 races per backend there;
// the later ones multiply it by one or two.
constexpr int kRounds = 12;

// Each kind of bill, made open or audited on the fixture's session: the figures its
// audit moves (stock of the goods in its store, the customer's receivable, the
// account's amount) are what one audit of its rows as they are moves while it is
// audited, none otherwise.
const Kind kSubjects[] = {Kind::InOut, Kind::Sale, Kind::Cash};

// The names give the order of the jobs: in the two mixed races the audit is job 0 and so
// answers[0].
enum class Race { AuditTwice, UnauditTwice, AuditAndDelete, AuditAndChange };
const char *nameOf(Race r)
{
    switch (r) {
    case Race::AuditTwice: return "audited by two";
    case Race::UnauditTwice: return "un-audited by two";
    case Race::AuditAndDelete: return "audited and deleted";
    case Race::AuditAndChange: return "audited and changed";
    }
    return "?";
}

// Each round notes the figures, makes a bill, races it, and then checks the answers, the bill's
// state and the figures. What the figures should be is worked out from the rows left in the
// database, so the check holds whichever call came first.
TEST_P(LedgerConcurrency, OneBillRacedByTwoSessionsIsMovedOnceOrRefusedCleanly)
{
    // Built once for the whole test: the same two sessions run all the rounds, so anything one
    // race left behind in a session would show in the next.
    Crew crew(*this, 2);
    const qint64 customer = customers[0], account = accounts[0];
    const qint64 g = goods[0];
    for (const Kind subject : kSubjects)
        for (Race race : {Race::AuditTwice, Race::UnauditTwice, Race::AuditAndDelete, Race::AuditAndChange}) {
            for (int round = 0; round < kRounds; ++round) {
                SCOPED_TRACE(QStringLiteral("%1 %2, round %3")
                                 .arg(QString::fromLatin1(nameOf(subject)), QString::fromLatin1(nameOf(race)))
                                 .arg(round)
                                 .toStdString());
                // The bill, open (audited for the un-audit race); the figures as they are without it.
                const int auditFirst = race == Race::UnauditTwice ? 1 : 0;
                // A receipt needs something to settle, so each round makes a sale of 1 unit at 50.
                // The receipt's 30, or 20 after the change, fits into it.
                qint64 item = 0;
                if (subject == Kind::Cash)
                    item = itemOf(auditedSale(customer, "1", "50"));
                // Read after the sale behind a receipt, whose 50 is thus part of ar0, but before
                // the raced bill itself. For the un-audit race that bill is saved audited, and
                // taking it back must lead to exactly these figures.
                const Decimal stock0 = stockOf(g, storeA), ar0 = arOf(customer), money0 = amountOf(account);
                const Decimal settled0 = item ? settledOf(item) : Decimal();
                Answer made;
                switch (subject) {
                case Kind::InOut: made = saveInOut(fx->session(), 0, {{g, storeA, "3", "12"}}, auditFirst); break;
                case Kind::Sale: made = saveSale(fx->session(), customer, {{g, storeA, "3", "20"}}, auditFirst); break;
                case Kind::Cash: made = saveReceipt(fx->session(), customer, account, item, "30", auditFirst); break;
                }
                // A bill that could not be made has no id to race, so the test ends here.
                ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << log().toStdString();
                const Bill b{subject, made.result.value(2).toLongLong()};
                // Looked up now because changeOf runs on a crew thread, where the fixture's
                // connection may not be used.
                const qint64 rowId = firstRow(b);
                // Taken after the setup, so a line written from here on belongs to the race.
                const int logBefore = logLines();

                // The jobs hold b and rowId by reference; both live in the round's scope and
                // outlast crew.run.
                std::vector<Job> jobs;
                switch (race) {
                case Race::AuditTwice: jobs = {[&](Session &s) { return audit(s, b); }, [&](Session &s) { return audit(s, b); }}; break;
                case Race::UnauditTwice:
                    jobs = {[&](Session &s) { return unaudit(s, b); }, [&](Session &s) { return unaudit(s, b); }};
                    break;
                case Race::AuditAndDelete:
                    jobs = {[&](Session &s) { return audit(s, b); }, [&](Session &s) { return remove(s, b); }};
                    break;
                case Race::AuditAndChange:
                    jobs = {[&](Session &s) { return audit(s, b); },
                            [&](Session &s) { return changeOf(s, b, rowId); }};
                    break;
                }
                const std::vector<Answer> answers = crew.run(jobs);
                // Three of the races ask for exactly one success. An audit against a change may
                // have two, so that case does not look at this count.
                const int won = int(std::count_if(answers.begin(), answers.end(), [](const Answer &a) { return a.status == S_OK_; }));
                const int state = stateOf(b);
                // The first text of the answer that failed. When both went through it is simply
                // the second answer's text, and the change race, where that can happen, does not
                // use it.
                const QString loser = answers[0].status == S_OK_ ? answers[1].result.value(0) : answers[0].result.value(0);
                switch (race) {
                case Race::AuditTwice:
                    EXPECT_EQ(won, 1) << told(answers);
                    EXPECT_EQ(loser.toStdString(), kAlreadyAudited.toStdString()) << told(answers);
                    EXPECT_EQ(state, 1);
                    break;
                case Race::UnauditTwice:
                    EXPECT_EQ(won, 1) << told(answers);
                    EXPECT_EQ(loser.toStdString(), kNotAudited.toStdString()) << told(answers);
                    EXPECT_EQ(state, 0);
                    break;
                case Race::AuditAndDelete:
                    EXPECT_EQ(won, 1) << told(answers);
                    // Both orders are right, but each has its own refusal and end state. Audit
                    // first: the delete is refused and the bill stays at 1. Delete first: the
                    // audit finds no bill and stateOf gives -1.
                    if (answers[0].status == S_OK_) {
                        EXPECT_EQ(loser.toStdString(), kAuditedDelete.toStdString()) << told(answers);
                        EXPECT_EQ(state, 1);
                    } else {
                        EXPECT_EQ(loser.toStdString(), kNoBill.toStdString()) << told(answers);
                        EXPECT_EQ(state, -1);
                    }
                    break;
                case Race::AuditAndChange:
                    // Changed first, both go through; audited first, the change is refused.
                    EXPECT_EQ(answers[0].status, S_OK_) << told(answers);
                    // An accepted change must be found in the row, so an audit that came at the
                    // same moment cannot have written the old value back. A refused one must name
                    // the audit as its reason.
                    if (answers[1].status != S_OK_)
                        EXPECT_EQ(answers[1].result.value(0).toStdString(), kAuditedChange.toStdString()) << told(answers);
                    else
                        EXPECT_EQ(number(QStringLiteral("select %1 from %2 where %3 = ?")
                                             .arg(subject == Kind::Cash ? "amount" : "qty",
                                                  QString::fromLatin1(rowTableOf(subject)), rowKeyOf(subject)),
                                         {rowId})
                                      .toString(),
                                  subject == Kind::Cash ? QStringLiteral("20") : QStringLiteral("5"));
                    // The audit goes through in either order, so the bill ends audited in both.
                    EXPECT_EQ(state, 1);
                    break;
                }
                EXPECT_EQ(logLines(), logBefore) << log().toStdString();

                // What the bill moved: its rows as they are, while it is audited.
                const bool audited = state == 1;
                // Takes the quantity from the rows as they now stand, not from what was sent. A
                // sale changed before its audit has 5 units, so the stock must fall by 5; one
                // whose change was refused has 3. A deleted bill counts as zero, and a receipt is
                // measured by its amount instead.
                const Decimal qty =
                    state < 0 || subject == Kind::Cash ? Decimal() : number(QStringLiteral("select coalesce(sum(qty), 0) from %1 where %2 = ?")
                                                       .arg(QString::fromLatin1(rowTableOf(b.kind)),
                                                            QString::fromLatin1(keyOf(b.kind))),
                                                   {b.id});
                // 20 is the price of the sale made above, so 3 units come to 60 and 5 units to
                // 100. Only the Sale case uses it.
                const Decimal amount = qty.times(Decimal::parse(u"20"));
                // The receipt's counterpart of qty, 30 as saved or 20 as changed; only the Cash
                // case below uses it.
                const Decimal part =
                    state < 0 ? Decimal() : number("select coalesce(sum(amount), 0) from ac_cashdetail where cashid = ?", {b.id});
                // A stock-in bill adds its units. A sale takes them out and raises the customer's
                // balance. A receipt settles the item, lowers the balance and raises the account
                // by the same amount. A move made twice or by half shows as a difference in one of
                // these.
                switch (subject) {
                case Kind::InOut: EXPECT_EQ(stockOf(g, storeA).toString(), (audited ? stock0 + qty : stock0).toString()); break;
                case Kind::Sale:
                    EXPECT_EQ(stockOf(g, storeA).toString(), (audited ? stock0 - qty : stock0).toString());
                    EXPECT_EQ(arOf(customer).toString(), (audited ? ar0 + amount : ar0).toString());
                    break;
                case Kind::Cash:
                    EXPECT_EQ(settledOf(item).toString(), (audited ? settled0 + part : settled0).toString());
                    EXPECT_EQ(arOf(customer).toString(), (audited ? ar0 - part : ar0).toString());
                    EXPECT_EQ(amountOf(account).toString(), (audited ? money0 + part : money0).toString());
                    break;
                }
                // Ends the test at the first disagreement, since later rounds work on the same
                // goods, customer and account and would only repeat it.
                ASSERT_EQ(unexplained().join('\n').toStdString(), "") << told(answers);
            }
        }
}

// Two receipts that together settle more than their item holds, saved and audited at
// once (and, the second way, saved first and audited at once): one settles, the other
// is refused, and the item holds what the winner paid.
TEST_P(LedgerConcurrency, TwoReceiptsNeverSettleMoreThanTheirItemHolds)
{
    Crew crew(*this, 2);
    const qint64 customer = customers[1];
    // The two ways reach the limit by different calls: a save that audits at once, and an audit of
    // a receipt saved before.
    for (const bool savedFirst : {false, true})
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(QStringLiteral("%1, round %2").arg(savedFirst ? "saved, then audited at once" : "saved and audited at once").arg(round).toStdString());
            // The item holds 100 and each receipt pays 60. Either fits alone, but the two make
            // 120, and after the first only 40 is left.
            const qint64 item = itemOf(auditedSale(customer, "1", "100"));
            // The receipts pay into different accounts and the winner isn't known beforehand, so
            // the accounts are checked by their sum.
            const Decimal ar0 = arOf(customer), cash0 = amountOf(accounts[0]) + amountOf(accounts[1]);
            // The ids stay 0 when the receipts are saved in the race itself; the jobs read them
            // only if savedFirst is set.
            Bill open[2] = {{Kind::Cash, 0}, {Kind::Cash, 0}};
            if (savedFirst)
                for (int i = 0; i < 2; ++i) {
                    // Both saves must succeed although they come to 120 together: an open receipt
                    // takes nothing from the item, and the limit is applied at the audit.
                    const Answer a = saveReceipt(fx->session(), customer, accounts[i], item, "60", 0);
                    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
                    open[i].id = a.result.value(2).toLongLong();
                }
            const int logBefore = logLines();
            std::vector<Job> jobs;
            // i is copied into each job, as both run after the loop; the other names are captured
            // by reference and outlive the run.
            for (int i = 0; i < 2; ++i)
                jobs.push_back([&, i](Session &s) {
                    return savedFirst ? audit(s, open[i]) : saveReceipt(s, customer, accounts[i], item, "60", 1);
                });
            const std::vector<Answer> answers = crew.run(jobs);
            const int won = int(std::count_if(answers.begin(), answers.end(), [](const Answer &a) { return a.status == S_OK_; }));
            EXPECT_EQ(won, 1) << told(answers);
            const QString loser = answers[0].status == S_OK_ ? answers[1].result.value(0) : answers[0].result.value(0);
            // No exact wording is asked for here, just that a reason is given and that it is
            // neither of the two default failure texts.
            EXPECT_FALSE(loser.isEmpty());
            EXPECT_NE(loser, QStringLiteral("保存失败！")) << told(answers);
            EXPECT_NE(loser, QStringLiteral("审核失败！")) << told(answers);
            EXPECT_EQ(logLines(), logBefore) << log().toStdString();
            // 60 is the winner's payment alone. Had both gone through it would be 120, and a lost
            // update would show as 60 here with 120 on the accounts.
            EXPECT_EQ(settledOf(item).toString(), QStringLiteral("60"));
            EXPECT_EQ(arOf(customer).toString(), (ar0 - Decimal::parse(u"60")).toString());
            EXPECT_EQ((amountOf(accounts[0]) + amountOf(accounts[1])).toString(), (cash0 + Decimal::parse(u"60")).toString());
            // The state is part of the condition because, when the receipts were saved first, the
            // refused one is still there as an open bill and must not be counted.
            EXPECT_EQ(count("select count(*) from ac_cash c join ac_cashdetail d on d.cashid = c.cashid where "
                            "c.billstate = 1 and d.counteractid = ?",
                            {item}),
                      1);
            ASSERT_EQ(unexplained().join('\n').toStdString(), "") << told(answers);
        }
}

// Two sales of a store's last units of a goods that may not go below zero: audited as
// they are saved, one sells them and the other is refused for short stock; saved open
// under the available-stock rule, one holds them and the other is refused for what is
// left available.
TEST_P(LedgerConcurrency, TwoSalesOfTheLastUnitsSellThemOnce)
{
    Crew crew(*this, 2);
    const qint64 g = goods[1];
    for (const bool open : {false, true}) {
        // Switches the available-stock rule on for the open sales and off for the audited ones. It
        // is set from the test's thread before any race of that half starts.
        acc().exec("update xt_accountset set saleoutvalidstock = ?", {open ? 1 : 0});
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(QStringLiteral("%1, round %2").arg(open ? "saved open" : "audited at once").arg(round).toStdString());
            // Down to 4 units in 甲仓.
            const Decimal left = stockOf(g, storeA) - Decimal::parse(u"4");
            // Brings the stock to 4 from either side. The first round takes out 36 of the 40;
            // after a round in which 3 were sold, 1 is left and 3 come in. At exactly 4, as after
            // an open sale, neither branch runs.
            if (left > Decimal()) {
                const Answer out = saveInOut(fx->session(), 1, {{g, storeA, left.toString(), "0"}}, 1);
                ASSERT_EQ(out.status, S_OK_) << out.result.value(0).toStdString();
            } else if (left < Decimal()) {
                const Answer in = saveInOut(fx->session(), 0, {{g, storeA, (-left).toString(), "10"}}, 1);
                ASSERT_EQ(in.status, S_OK_) << in.result.value(0).toStdString();
            }
            // Everything below counts on 4 units, so the test doesn't go on with another number.
            ASSERT_EQ(stockOf(g, storeA).toString(), QStringLiteral("4"));
            const Decimal ar0 = arOf(customers[0]) + arOf(customers[1]);
            const qint64 sales0 = count("select count(*) from ss_sale");
            const int logBefore = logLines();
            std::vector<Job> jobs;
            // Each sale asks for 3 of the 4 units: either one fits, both would need 6. The
            // customers differ, so the two calls share the stock but not a balance.
            for (int i = 0; i < 2; ++i)
                jobs.push_back([&, i](Session &s) { return saveSale(s, customers[i], {{g, storeA, "3", "20"}}, open ? 0 : 1); });
            const std::vector<Answer> answers = crew.run(jobs);
            const int won = int(std::count_if(answers.begin(), answers.end(), [](const Answer &a) { return a.status == S_OK_; }));
            EXPECT_EQ(won, 1) << told(answers);
            const QString loser = answers[0].status == S_OK_ ? answers[1].result.value(0) : answers[0].result.value(0);
            // The open sale is refused for the available stock, and the 1 in its text is 4 units
            // less the 3 that the winner holds. The audited one is refused for the stock itself.
            EXPECT_EQ(loser.toStdString(), open ? "产品【冰箱】在仓库【甲仓】的可用库存(1)不足，不能销售开单！" : "【冰箱】库存不足！")
                << told(answers);
            EXPECT_EQ(logLines(), logBefore) << log().toStdString();
            // An open sale holds units without moving them, so 4 remain; an audited one leaves 4 -
            // 3 = 1.
            EXPECT_EQ(stockOf(g, storeA).toString(), open ? QStringLiteral("4") : QStringLiteral("1"));
            // The winner's 3 units at 20 raise one of the two balances by 60. The sum is compared
            // because either customer may be the one, and an open sale changes neither.
            EXPECT_EQ((arOf(customers[0]) + arOf(customers[1])).toString(),
                      (open ? ar0 : ar0 + Decimal::parse(u"60")).toString());
            EXPECT_EQ(count("select count(*) from ss_sale"), sales0 + 1); // nothing of the refused one is left
            ASSERT_EQ(unexplained().join('\n').toStdString(), "") << told(answers);
            // Left in place, the sale would keep 3 of the 4 units, and both sales of the next
            // round would be refused. Audited sales can stay, since the stock is filled up again
            // at the start of a round.
            if (open) // the open sale holds no more units in the next round
                ASSERT_EQ(remove(fx->session(), {Kind::Sale, (answers[0].status == S_OK_ ? answers[0] : answers[1])
                                                                  .result.value(2)
                                                                  .toLongLong()})
                              .status,
                          S_OK_);
        }
    }
}

// A bill un-audited while another that rests on it goes through: a stock-in bill
// taken back while a sale takes its units, a sale taken back while a receipt settles its
// item. Whichever comes first wins; the other is refused for what the first left.
TEST_P(LedgerConcurrency, ABillTakenBackWhileAnotherRestsOnItWinsOrIsRefused)
{
    Crew crew(*this, 2);
    const qint64 g = goods[1];
    // A store of its own, without the 40 units that prepare() puts into the others. The units of
    // the raced bill are therefore all there is to sell.
    const qint64 storeC = acc().insert("insert into aa_store (name, typeflag) values ('丙仓', 0)", {}, "storeid");
    for (const bool stock : {true, false})
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(QStringLiteral("%1, round %2")
                             .arg(stock ? "stock-in bill and a sale of its units" : "sale and a receipt of its item")
                             .arg(round)
                             .toStdString());
            // Read before the base bill is made. In the sale's case its 80 is later either taken
            // back or settled, so the balance must come back to ar0 in both orders.
            const Decimal ar0 = arOf(customers[0]), money0 = amountOf(accounts[0]);
            // resting is the receipt that is audited in the race. In the stock case it keeps id 0
            // and is not used, because the sale there is saved within the race.
            Bill base, resting{Kind::Cash, 0};
            qint64 item = 0;
            if (stock) {
                // The store holds nothing but what the bill brought.
                const Answer in = saveInOut(fx->session(), 0, {{g, storeC, "5", "10"}}, 1);
                ASSERT_EQ(in.status, S_OK_) << in.result.value(0).toStdString();
                base = {Kind::InOut, in.result.value(2).toLongLong()};
            } else {
                base = {Kind::Sale, auditedSale(customers[0], "1", "80")};
                // The receipt is for the whole 80 and is left open, so the item is still unsettled
                // when the race begins and the sale can be taken back.
                item = itemOf(base.id);
                const Answer r = saveReceipt(fx->session(), customers[0], accounts[0], item, "80", 0);
                ASSERT_EQ(r.status, S_OK_) << r.result.value(0).toStdString();
                resting.id = r.result.value(2).toLongLong();
            }
            const qint64 sales0 = count("select count(*) from ss_sale");
            const int logBefore = logLines();
            // Job 0 takes the base bill back and job 1 is the one that rests on it: a new sale of
            // all 5 units, or the audit of the waiting receipt.
            const std::vector<Answer> answers = crew.run(
                {[&](Session &s) { return unaudit(s, base); },
                 [&](Session &s) {
                     return stock ? saveSale(s, customers[1], {{g, storeC, "5", "20"}}, 1) : audit(s, resting);
                 }});
            const int won = int(std::count_if(answers.begin(), answers.end(), [](const Answer &a) { return a.status == S_OK_; }));
            EXPECT_EQ(won, 1) << told(answers);
            // Settles which of the two outcomes the rest of the round expects. It is meaningful
            // because exactly one call may succeed.
            const bool backFirst = answers[0].status == S_OK_;
            const std::string loser = (backFirst ? answers[1] : answers[0]).result.value(0).toStdString();
            EXPECT_EQ(logLines(), logBefore) << log().toStdString();
            if (stock) {
                // If the units were taken back first, the sale finds none. If they were sold
                // first, taking the bill back would leave the store at -5, and that is refused.
                EXPECT_EQ(loser, backFirst ? "【冰箱】库存不足！" : "库存不足，不能反审核！") << told(answers);
                // Zero in both orders: the 5 units went back with the bill or out with the sale.
                EXPECT_EQ(stockOf(g, storeC).toString(), QStringLiteral("0"));
                EXPECT_EQ(stateOf(base), backFirst ? 0 : 1);
                // A refused sale must leave no row, not even an open one.
                EXPECT_EQ(count("select count(*) from ss_sale"), sales0 + (backFirst ? 0 : 1));
                // Out of the way of the next round: the sale and the bill taken back, both deleted.
                if (!backFirst) {
                    // The race saved the newest sale, so it has the highest key. It has to be
                    // un-audited and deleted first: that returns the 5 units, without which the
                    // stock-in bill could not be taken back.
                    const qint64 sale = acc().scalar("select max(saleid) from ss_sale").toLongLong();
                    ASSERT_EQ(unaudit(fx->session(), {Kind::Sale, sale}).status, S_OK_);
                    ASSERT_EQ(remove(fx->session(), {Kind::Sale, sale}).status, S_OK_);
                    ASSERT_EQ(unaudit(fx->session(), base).status, S_OK_);
                }
                // By now the bill is open in both cases, which a delete requires, and the store is
                // empty for the next round.
                ASSERT_EQ(remove(fx->session(), base).status, S_OK_);
            } else {
                // Taking the sale back removes its open item, so the receipt's audit finds nothing
                // to settle. Once the receipt has settled the item, the sale can't be taken back.
                EXPECT_EQ(loser, backFirst ? "往来单据不存在，请刷新后重试！" : "该单据已结算，不能反审核！") << told(answers);
                EXPECT_EQ(stateOf(base), backFirst ? 0 : 1);
                EXPECT_EQ(stateOf(resting), backFirst ? 0 : 1);
                EXPECT_EQ(arOf(customers[0]).toString(), ar0.toString()); // taken back, or settled
                // The account gets the 80 only if the receipt was audited; a refused audit must
                // not have touched it.
                EXPECT_EQ(amountOf(accounts[0]).toString(), (backFirst ? money0 : money0 + Decimal::parse(u"80")).toString());
            }
            ASSERT_EQ(unexplained().join('\n').toStdString(), "") << told(answers);
        }
}

// Four sessions, each a seeded series of steps over the same goods, stores and
// customers: new stock-in and stock-out bills, sales and receipts, audited or not, and
// audits, un-audits, changes and deletes of any session's bills.
TEST_P(LedgerConcurrency, FourSessionsAtWorkTogetherKeepBothLedgers)
{
    // 400 steps in all, enough for the sessions to meet often on two stores, three goods and two
    // customers.
    constexpr int kSessions = 4, kSteps = 100;
    // Session i is seeded with first + i * 7919, so a first seed of 1 gives 1, 7920, 15839 and
    // 23758. The seeds fix the dice but not how the threads interleave, so a replay need not run
    // through the same states.
    const quint64 first = envNumber("VENDREL_CONCURRENT_SEED", 20260715);
    QList<quint64> seeds;
    for (int i = 0; i < kSessions; ++i)
        seeds << first + quint64(i) * 7919;
    const QString seedText = QStringLiteral("seeds %1").arg([&] {
        QStringList l;
        for (quint64 s : seeds)
            l << QString::number(s);
        return l.join(',');
    }());
    const QList<qint64> stores{storeA, storeB};
    // Guards bills, the one list that all the sessions both read and extend.
    std::mutex billsMutex;
    QList<Bill> bills;
    // One slot per session in each of these: a thread writes to its own, so no lock is needed, and
    // the test reads them after the join.
    std::vector<QStringList> faults(kSessions);
    std::vector<int> done(kSessions, 0);
    const int logBefore = logLines();

    // What a session's step needs to read it reads on its own connection.
    auto step = [&](Session &s, db::Connection &db, Dice &dice, QStringList &fault, int &ok) {
        // Out of 100 steps about 12 make stock bills, 8 transfers, 7 purchase receipts, 13 sales
        // and 12 cash receipts; the remaining 48 work on a bill from the shared list.
        const int action = dice.below(100);
        QString what;
        Answer a;
        // Set for a new bill only. It tells the end of the step whether the answer carries an id
        // to add to the list.
        std::optional<Kind> made;
        // Incoming lines have 1 to 8 units and outgoing ones 1 to 12, at prices from 5 to 34.
        // Outgoing lines ask for more on average, so stock runs short at times and refusals occur
        // along with successes.
        auto line = [&](bool incoming) {
            return Line{goods[dice.below(3)], stores[dice.below(2)], QString::number(1 + dice.below(incoming ? 8 : 12)),
                        QString::number(5 + dice.below(30))};
        };
        if (action < 12) {
            const bool out = dice.chance(40);
            what = out ? "new stock-out bill" : "new stock-in bill";
            a = saveInOut(s, out ? 1 : 0, {line(!out)}, dice.below(2));
            made = Kind::InOut;
        } else if (action < 20) {
            // One throw decides the direction, so the two stores of a transfer are different ones.
            const bool ab = dice.chance(50);
            what = "new transfer";
            a = saveTransfer(s, ab ? storeA : storeB, ab ? storeB : storeA, line(false), dice.below(2));
            made = Kind::Transfer;
        } else if (action < 27) {
            what = "new purchase receipt";
            a = savePurchase(s, provider, line(true), dice.below(2));
            made = Kind::Purchase;
        } else if (action < 40) {
            what = "new sale";
            a = saveSale(s, customers[dice.below(2)], {line(false)}, dice.below(2));
            made = Kind::Sale;
        } else if (action < 52) {
            const qint64 customer = customers[dice.below(2)];
            // Finds the customer's items with something left to settle. Another session may settle
            // the chosen one before the receipt arrives; the refusal that follows is a normal
            // outcome.
            const RowPacket open = db.query("select counteractid, totalamount - referamount from ac_counteract where "
                                            "companyid = ? and billtype = 0 and totalamount - referamount > 0",
                                            {customer});
            what = "new cash receipt";
            // With nothing to settle the step is used up, and counts neither as done nor as a
            // fault.
            if (open.rows.isEmpty())
                return;
            const auto &r = open.rows[dice.below(int(open.rows.size()))];
            const Decimal whole = Decimal::fromVariant(r.value(1));
            // Half the receipts pay off the whole rest. The others pay 1 to 20, which may be more
            // than is left, so receipts that are too large get tried as well.
            const QString part = dice.chance(50) ? whole.toString() : QString::number(1 + dice.below(20));
            a = saveReceipt(s, customer, accounts[dice.below(2)], r.value(0).toLongLong(), part, dice.below(2));
            made = Kind::Cash;
        } else {
            Bill b;
            {
                // The lock covers just the copying of one entry. Held during the call to the
                // server, it would make the sessions take turns, and there would be no races left
                // to test.
                std::lock_guard lock(billsMutex);
                if (bills.isEmpty())
                    return;
                b = bills[dice.below(int(bills.size()))];
            }
            // Of these steps 15 in 100 are changes, 35 audits, 35 un-audits and 15 deletes.
            // Deleted bills stay in the list, so later steps also try bills that are gone.
            const int op = dice.below(100);
            const RowPacket rows = db.query(QStringLiteral("select min(%1) from %2 where %3 = ?")
                                                .arg(rowKeyOf(b.kind), QString::fromLatin1(rowTableOf(b.kind)),
                                                     QString::fromLatin1(keyOf(b.kind))),
                                            {b.id});
            // 0 when the bill has been deleted meanwhile. A change needs a row, so a throw of 9
            // with rowId 0 falls through to the audit branch.
            const qint64 rowId = rows.rows.isEmpty() ? 0 : rows.rows.first().value(0).toLongLong();
            if (op < 15 && rowId > 0) {
                what = QStringLiteral("change %1").arg(QString::fromLatin1(nameOf(b.kind)));
                a = b.kind == Kind::Cash ? changeOf(s, b, rowId)
                                         : change(s, b, rowId, QStringLiteral("qty=%1").arg(1 + dice.below(10)));
            } else if (op < 50) {
                what = QStringLiteral("audit %1").arg(QString::fromLatin1(nameOf(b.kind)));
                a = audit(s, b);
            } else if (op < 85) {
                what = QStringLiteral("un-audit %1").arg(QString::fromLatin1(nameOf(b.kind)));
                a = unaudit(s, b);
            } else {
                what = QStringLiteral("delete %1").arg(QString::fromLatin1(nameOf(b.kind)));
                a = remove(s, b);
            }
            what += QStringLiteral(" %1").arg(b.id);
        }
        if (a.status == S_OK_) {
            ++ok;
            if (made) {
                // The bill joins the list once its save has succeeded, and from then on any
                // session may draw it.
                std::lock_guard lock(billsMutex);
                bills.append({*made, a.result.value(2).toLongLong()});
            }
            return;
        }
        // A refusal names why; the frame's default texts mean a failure.
        // The administrator is never out of scope: that refusal would hide another.
        const QString why = a.result.value(0);
        // Ordinary refusals, such as short stock or a bill that is already audited, pass without
        // note. A missing text, a default failure text, the scope refusal or a fault is recorded
        // for the session, with faultText standing in when there is no text.
        if (why.isEmpty() || why == QLatin1String("保存失败！") || why == QLatin1String("审核失败！")
            || why == QLatin1String("反审核失败！") || why == QLatin1String("删除失败！") || why == bills::kOutOfScope
            || a.fault)
            fault << QStringLiteral("%1: %2").arg(what, why.isEmpty() ? a.faultText : why);
        // Prints the refusals for someone following a run; it has no effect on the result.
        if (qEnvironmentVariableIsSet("VENDREL_CONCURRENT_VERBOSE"))
            std::printf("%s: %s\n", qPrintable(what), qPrintable(why));
    };

    // Made for exactly kSessions arrivals, one per thread after its login. A thread that did not
    // arrive would leave the others waiting forever.
    std::barrier<> start(kSessions);
    std::vector<std::thread> threads;
    for (int i = 0; i < kSessions; ++i)
        threads.emplace_back([&, i] {
            // The session is created, opened and logged in on the thread that uses it, because its
            // database connection belongs to that thread.
            std::unique_ptr<Session> s = fx->newSession();
            s->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
            bindOperator(*s, admin, QStringLiteral("管理员"), true, QString());
            Dice dice(seeds[i]);
            start.arrive_and_wait();
            for (int k = 0; k < kSteps; ++k)
                step(*s, s->account(), dice, faults[i], done[i]);
            // Closes the session here, still on the thread that opened it.
            s.reset();
        });
    // The threads use step, start, bills and the seeds by reference, so they must have ended
    // before these go out of scope and before faults and done are read.
    for (auto &t : threads)
        t.join();

    int moved = 0;
    for (int i = 0; i < kSessions; ++i) {
        EXPECT_EQ(faults[i].join('\n').toStdString(), "") << seedText.toStdString() << ", session " << i;
        moved += done[i];
    }
    if (qEnvironmentVariableIsSet("VENDREL_CONCURRENT_VERBOSE"))
        std::printf("%d of %d steps done\n", moved, kSessions * kSteps);
    // More than 133 of the 400 steps must have succeeded. If nearly everything were refused, the
    // ledgers would agree without having been put to any test.
    EXPECT_GT(moved, kSessions * kSteps / 3) << seedText.toStdString();
    EXPECT_EQ(logLines(), logBefore) << seedText.toStdString() << "\n" << log().toStdString();
    // Checked once at the end, when no session is moving anything; a check in mid-run could read
    // one part before a bill's move and another after it.
    EXPECT_EQ(unexplained().join('\n').toStdString(), "") << seedText.toStdString();
    // Audited stock bills have their journal lines, open ones none.
    for (const auto &[kind, table, key] : {std::tuple{0, "st_inout", "inoutid"}, std::tuple{1, "st_allot", "allotid"}})
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 h where h.billstate <> case when exists (select 1 from "
                                       "st_stockjournal j where j.family = 2 and j.kind = %2 and j.billid = h.%3) then 1 "
                                       "else 0 end")
                            .arg(QString::fromLatin1(table))
                            .arg(kind)
                            .arg(QString::fromLatin1(key))),
                  0)
            << table << ", " << seedText.toStdString();
}

// A scrap bill and an asset borrow audited by two at once move once: one audit wins,
// the other is told the bill is audited. Two borrows that together issue more of an
// asset than the store holds, audited at once, issue once: the other is refused, and
// the asset's counts are what the winner moved.
TEST_P(LedgerConcurrency, AConversionAndAnAssetIssueAuditedByTwoMoveOnce)
{
    // Both sessions audit with the same rights, so a refusal below comes from the state of the
    // bill or the asset.
    Crew crew(*this, 2);
    const qint64 waste = acc().insert("insert into aa_store (name, typeflag) values ('废品仓', 1)", {}, "storeid");
    const qint64 type = acc().insert("insert into st_assetstype (name, tablecode, levelcode, parentid) values "
                                     "('办公设备', 'A', '0001', -1)",
                                     {}, "assetstypeid");
    const qint64 asset = acc().insert("insert into st_assets (tablecode, name, fullname, assetstypeid) values "
                                      "('ZC-PC', '电脑', '电脑', ?)",
                                      {type}, "assetsid");
    // Saves an open bill that moves 1 unit of goods[0] from storeA to the waste store; its audit
    // is left to the race.
    const auto scrap = [&](Session &s) {
        return save(
            s,
            header(2, 4, 1, 0, "disreconditionid", "billdate,opid,billtype,outstoreid,instoreid",
                   QStringLiteral("'2026-06-01',57,0,%1,%2").arg(storeA).arg(waste), 1, 0),
            row("disreconditiondetailid", "goodsid,qty,price,goodsamount", QStringLiteral("%1,1,0,0").arg(goods[0])));
    };
    const auto issue = [&](Session &s, const char *qty) {
        return save(s, header(2, 11, 1, 0, "assetsborrowid", "billdate,opid,billtype", "'2026-06-01',57,0", 1, 0),
                    row("assetsborrowdetailid", "assetsid,qty",
                        QStringLiteral("%1,%2").arg(asset).arg(QString::fromLatin1(qty))));
    };
    // Does what audit() does, for bills that Kind does not list: the caller passes the kind's
    // number and key name directly.
    const auto auditOf = [&](Session &s, int kind, const char *key, qint64 id) {
        return save(s, header(2, kind, 0, id, key, {}, {}, 0, 1));
    };
    // Writes the asset's two counts as in store/issued, so "4/1" is 4 in store and 1 issued, and
    // one comparison covers both.
    const auto counts = [&] {
        const RowPacket r = acc().query("select instock, outstock from st_assets where assetsid = ?", {asset});
        return Decimal::fromVariant(r.rows.first().value(0)).toString() + QLatin1Char('/') +
               Decimal::fromVariant(r.rows.first().value(1)).toString();
    };
    const auto winners = [](const std::vector<Answer> &answers) {
        return int(std::count_if(answers.begin(), answers.end(), [](const Answer &a) { return a.status == S_OK_; }));
    };
    // Takes the first answer that is not the winner's, so it tells something only when exactly one
    // call succeeded.
    const auto loser = [](const std::vector<Answer> &answers) {
        return (answers[0].status == S_OK_ ? answers[1] : answers[0]).result.value(0);
    };

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(QStringLiteral("round %1").arg(round).toStdString());
        // Resets the asset to 5 in store at each round. A round ends at 1 in store and 4 issued,
        // which would be too few for the next round's borrows.
        acc().exec("update st_assets set instock = 5, outstock = 0 where assetsid = ?", {asset});
        const Decimal good0 = stockOf(goods[0], storeA), waste0 = stockOf(goods[0], waste);
        const Answer made[] = {scrap(fx->session()), issue(fx->session(), "1")};
        for (const Answer &a : made)
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        const int logBefore = logLines();
        // The two bills are raced one after the other by the same loop, each with its own kind
        // number and key.
        const struct {
            int kind;
            const char *key;
            qint64 id;
        } bills[] = {{4, "disreconditionid", made[0].result.value(2).toLongLong()},
                     {11, "assetsborrowid", made[1].result.value(2).toLongLong()}};
        for (const auto &b : bills) {
            const std::vector<Answer> answers = crew.run({[&](Session &s) { return auditOf(s, b.kind, b.key, b.id); },
                                                          [&](Session &s) { return auditOf(s, b.kind, b.key, b.id); }});
            EXPECT_EQ(winners(answers), 1) << told(answers);
            EXPECT_EQ(loser(answers).toStdString(), kAlreadyAudited.toStdString()) << told(answers);
        }
        // One unit has left the store and one has reached the waste store. A second audit slipping
        // through would show as 2 on both sides.
        EXPECT_EQ(stockOf(goods[0], storeA).toString(), (good0 - Decimal::fromInt(1)).toString());
        EXPECT_EQ(stockOf(goods[0], waste).toString(), (waste0 + Decimal::fromInt(1)).toString());
        // From 5/0 the borrow of 1 leads to 4/1; moved twice it would be 3/2.
        EXPECT_EQ(counts(), QStringLiteral("4/1"));

        // Two borrows of 3 each from the 4 in store.
        const Answer open[] = {issue(fx->session(), "3"), issue(fx->session(), "3")};
        // Both borrows are accepted as open bills although they ask for 6 of the 4 in store; the
        // count is applied at the audit.
        for (const Answer &a : open)
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        const std::vector<Answer> answers = crew.run(
            {[&](Session &s) { return auditOf(s, 11, "assetsborrowid", open[0].result.value(2).toLongLong()); },
             [&](Session &s) { return auditOf(s, 11, "assetsborrowid", open[1].result.value(2).toLongLong()); }});
        EXPECT_EQ(winners(answers), 1) << told(answers);
        EXPECT_EQ(loser(answers), QStringLiteral("资产【电脑】在库数量不足！")) << told(answers);
        // From 4/1 one borrow of 3 leads to 1/4. Both together would have brought the store to -2.
        EXPECT_EQ(counts(), QStringLiteral("1/4"));
        EXPECT_EQ(logLines(), logBefore) << log().toStdString();
        ASSERT_EQ(unexplained().join('\n').toStdString(), "");
    }
}

// Two storekeepers audit one requisition at once, then un-audit it at once, and two
// audit one waste write-off: each moves once, the other is told the state it found.
TEST_P(LedgerConcurrency, ARequisitionAndAWasteWriteOffAuditedByTwoMoveOnce)
{
    Crew crew(*this, 2);
    const qint64 staffStore =
        acc().insert("insert into aa_store (name, typeflag, companyflag) values ('员工仓', 0, 1)", {}, "storeid");
    const qint64 waste =
        acc().insert("insert into aa_store (name, typeflag, companyflag) values ('废品仓', 1, 0)", {}, "storeid");
    const qint64 technician =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('T1', '张工', 1)", {}, "staffid");
    // Saves a requisition with one row of goods[0] on the fixture's session. Kind 0 draws from a
    // company store into the staff store; kind 2 hands goods in.
    const auto draw = [&](int kind, qint64 out, qint64 in, const char *qty, int audit) {
        QString cols = QStringLiteral("billdate,opid,billtype,instoreid,salesmanid");
        QString vals = QStringLiteral("'2026-06-01',57,%1,%2,%3").arg(kind).arg(in).arg(technician);
        // A hand-in has no store to draw from. The column is then left out of the list altogether,
        // and name and value are added together so that the two lists stay in step.
        if (out > 0) {
            cols += QStringLiteral(",outstoreid");
            vals += QStringLiteral(",%1").arg(out);
        }
        return save(fx->session(), header(2, 8, 1, 0, "drawid", cols, vals, 1, audit),
                    row("drawdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                        QStringLiteral("%1,%2,0,0,0,0").arg(goods[0]).arg(QString::fromLatin1(qty))));
    };
    const auto winners = [](const std::vector<Answer> &answers) {
        return int(std::count_if(answers.begin(), answers.end(), [](const Answer &a) { return a.status == S_OK_; }));
    };
    const auto loser = [](const std::vector<Answer> &answers) {
        return (answers[0].status == S_OK_ ? answers[1] : answers[0]).result.value(0);
    };
    // Waste goods handed in for the write-offs to take out.
    const Answer handedIn = draw(2, 0, waste, "100", 1);
    // The 100 units outlast the test: each of the 12 rounds writes off 1, which leaves 88.
    ASSERT_EQ(handedIn.status, S_OK_) << handedIn.result.value(0).toStdString() << log().toStdString();

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(QStringLiteral("round %1").arg(round).toStdString());
        // Read before the requisition is made, so that they serve for both its audit and the way
        // back.
        const Decimal company0 = stockOf(goods[0], storeA), staff0 = stockOf(goods[0], staffStore),
                      waste0 = stockOf(goods[0], waste), ar0 = arOf(provider);
        const Answer made = draw(0, storeA, staffStore, "1", 0);
        ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << log().toStdString();
        const qint64 drawId = made.result.value(2).toLongLong();
        // One count for the three races of the round; the setup save of the write-off between them
        // may not write a log line either.
        const int logBefore = logLines();
        const auto auditDraw = [&](Session &s) { return save(s, header(2, 8, 0, drawId, "drawid", {}, {}, 0, 1)); };
        // The same call as unaudit(), with the requisition's number 8 as the kind, since Kind has
        // no entry for it.
        const auto unauditDraw = [&](Session &s) {
            return call(s, AA_NoPassDelBill, {texts({"2", "0", "8", QString::number(drawId), "57"}), QVariant()});
        };
        // The audit race comes first because the un-audit race needs an audited bill: what one
        // leaves is the other's starting state.
        std::vector<Answer> answers = crew.run({auditDraw, auditDraw});
        EXPECT_EQ(winners(answers), 1) << told(answers);
        EXPECT_EQ(loser(answers).toStdString(), kAlreadyAudited.toStdString()) << told(answers);
        EXPECT_EQ(stockOf(goods[0], storeA).toString(), (company0 - Decimal::fromInt(1)).toString());
        EXPECT_EQ(stockOf(goods[0], staffStore).toString(), (staff0 + Decimal::fromInt(1)).toString());

        answers = crew.run({unauditDraw, unauditDraw});
        EXPECT_EQ(winners(answers), 1) << told(answers);
        EXPECT_EQ(loser(answers).toStdString(), kNotAudited.toStdString()) << told(answers);
        // Back to the figures from before the requisition. Taken back twice, the company store
        // would end 1 above and the staff store 1 below.
        EXPECT_EQ(stockOf(goods[0], storeA).toString(), company0.toString());
        EXPECT_EQ(stockOf(goods[0], staffStore).toString(), staff0.toString());

        // Writes off 1 unit at a price of 3 to the provider. It is saved open, so nothing moves
        // until the race.
        const Answer writeOff =
            save(fx->session(),
                 header(2, 6, 1, 0, "wastemanageid", "billdate,opid,providerid,storeid",
                        QStringLiteral("'2026-06-01',57,%1,%2").arg(provider).arg(waste), 1, 0),
                 row("wastemanagedetailid", "goodsid,qty,price,goodsamount", QStringLiteral("%1,1,3,0").arg(goods[0])));
        ASSERT_EQ(writeOff.status, S_OK_) << writeOff.result.value(0).toStdString() << log().toStdString();
        const qint64 writeOffId = writeOff.result.value(2).toLongLong();
        const auto auditWriteOff = [&](Session &s) {
            return save(s, header(2, 6, 0, writeOffId, "wastemanageid", {}, {}, 0, 1));
        };
        answers = crew.run({auditWriteOff, auditWriteOff});
        EXPECT_EQ(winners(answers), 1) << told(answers);
        EXPECT_EQ(loser(answers).toStdString(), kAlreadyAudited.toStdString()) << told(answers);
        EXPECT_EQ(stockOf(goods[0], waste).toString(), (waste0 - Decimal::fromInt(1)).toString());
        // The provider's balance rises by 1 unit at 3. The price is sent in the row while the
        // row's amount is sent as 0.
        EXPECT_EQ(arOf(provider).toString(), (ar0 + Decimal::fromInt(3)).toString());
        EXPECT_EQ(logLines(), logBefore) << log().toStdString();
        ASSERT_EQ(unexplained().join('\n').toStdString(), "");
    }
}

// Each test runs once on SQLite and once on PostgreSQL, with the backend's name in the test's
// name.
INSTANTIATE_TEST_SUITE_P(Backends, LedgerConcurrency, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
