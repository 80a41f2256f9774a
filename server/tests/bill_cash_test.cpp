// Cash bills on both backends with the real cash procedures: a receipt settling an
// open item through the bill save, its un-audit and delete; bill pairs of offsetting
// and transfers; opening balances all or none, their rights and initialisation into
// open items; bad-debt write-offs with their rights and scope; the reminder date and
// remark of an item. The ledger's balances are checked after the calls.
#include "bill_fixture.h"
#include "common/billversion.h"
#include "crew.h"
#include "ledger_figures.h"
#include "server/core/admission.h"
#include "server/core/openitems.h"

#include "platform/db/transaction.h"

#include <QSet>

#include <functional>
#include <latch>
#include <thread>
#include <vector>

using namespace billtest;

namespace {

class BillCashTest : public BillFixture {
protected:
    qint64 partner()
    {
        return fx->account().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {},
                                    QStringLiteral("companyid"));
    }
    // An open item of the partner posted through the ledger: side 0 receivable (a
    // repair customer settlement), 1 payable (a logistics fee).
    qint64 openItem(qint64 company, int side, double total)
    {
        static int source = 0;
        const int kind = side == 0 ? 11 : 25;
        const ProcResult r = callProcedure(QStringLiteral("ac_postitem"), fx->account(),
                                           ProcArgs()
                                               .integer(QStringLiteral("@iSide"), side)
                                               .integer(QStringLiteral("@iChargetype"), kind)
                                               .integer(QStringLiteral("@iSourceid"), ++source)
                                               .integer(QStringLiteral("@iCompanyid"), company)
                                               .text(QStringLiteral("@strTotal"), QString::number(total), 30),
                                           QString(), nullptr, nullptr);
        EXPECT_EQ(r.ret, 0) << r.message.toStdString();
        return fx->account().scalar("select counteractid from ac_counteract where chargetype = ? and referbillid = ?",
                                    {kind, source}).toLongLong();
    }
    // A settlement account in use.
    qint64 account(const char *name = "现金")
    {
        return fx->account().insert("insert into aa_chargeaccount (name) values (?)", {QString::fromUtf8(name)},
                                    QStringLiteral("chargeaccountid"));
    }
    double figure(const char *column, qint64 company) { return ledgertest::partnerFigure(fx->account(), column, company); }
    double money(qint64 account) { return ledgertest::accountAmount(fx->account(), account); }
    QStringList unexplained() { return ledgertest::unexplained(fx->account()); }
    double settled(qint64 item)
    {
        return fx->account().scalar("select referamount from ac_counteract where counteractid = ?", {item}).toDouble();
    }
    static QStringList cashRow(qint64 item, const QString &amount)
    {
        return {QStringLiteral("counteractid,amount"), QStringLiteral("%1,%2").arg(item).arg(amount),
                QStringLiteral("cashdetailid=0"), QString(), QStringLiteral("cashdetailid")};
    }
    static QStringList cashHeader(int kind, int mode, qint64 id, const QString &cols, const QString &vals, int ins,
                                  int audit)
    {
        return {"3", QString::number(kind), QString::number(mode), QString::number(id), "cashid", cols, vals,
                QString::number(ins), "0", "0", "12", QString::number(audit), ""};
    }
    // An offsetting of the amount for a partner through an account, with the rows of
    // its receipt and of its payment, saved by AC_EditBill.
    Answer offsetPair(qint64 company, qint64 through, const QString &amount, const QStringList &receiptRows,
                      const QStringList &paymentRows, int audit)
    {
        return offsetPair(fx->session(), company, through, amount, receiptRows, paymentRows, audit);
    }
    Answer offsetPair(Session &s, qint64 company, qint64 through, const QString &amount, const QStringList &receiptRows,
                      const QStringList &paymentRows, int audit)
    {
        const QString rc = QStringLiteral(
            "billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid,hedgingflag");
        const QString pc = QStringLiteral(
            "billtype,chargetype,billdate,apamount,factapamount,opid,companyid,chargeaccountid,hedgingflag");
        const QString rv = QStringLiteral("0,0,'2013-11-20',%1,%1,12,%2,%3,1").arg(amount).arg(company).arg(through);
        const QString pv = QStringLiteral("1,3,'2013-11-20',%1,%1,12,%2,%3,1").arg(amount).arg(company).arg(through);
        const QStringList detail = receiptRows + paymentRows;
        return call(s, AC_EditBill,
                    {texts({"0", "cashid", rc, rv, pc, pv, QString::number(receiptRows.size() / 5),
                            QString::number(paymentRows.size() / 5), "12", QString::number(audit), ""}),
                     texts(QStringList(detail) << QString()), QVariant()},
                    2);
    }
    // A transfer of the amount from one account to another, saved by AC_EditBill.
    Answer transferPair(const QString &amount, qint64 from, qint64 to, int audit)
    {
        return transferPair(fx->session(), amount, from, to, audit);
    }
    Answer transferPair(Session &s, const QString &amount, qint64 from, qint64 to, int audit)
    {
        const QString tc = QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,chargeaccountid");
        const QString tp = QStringLiteral("billtype,chargetype,billdate,apamount,factapamount,opid,chargeaccountid");
        const QString rv = QStringLiteral("0,6,'2013-11-20',%1,%1,12,%2").arg(amount).arg(to);
        const QString pv = QStringLiteral("1,7,'2013-11-20',%1,%1,12,%2").arg(amount).arg(from);
        return call(s, AC_EditBill,
                    {texts({"1", "cashid", tc, rv, tp, pv, "0", "0", "12", QString::number(audit), ""}),
                     texts({QString()}), QVariant()},
                    2);
    }
    // Clerks at once: each makes its calls in turn on a session of its own, on a thread
    // of its own, the clerks starting together; answers[clerk] are its answers in order.
    std::vector<std::vector<Answer>> atOnce(int clerks, int calls,
                                            const std::function<Answer(Session &, int clerk)> &step)
    {
        std::vector<std::unique_ptr<Session>> sessions;
        for (int i = 0; i < clerks; ++i)
            sessions.push_back(fx->newSession());
        std::vector<std::vector<Answer>> answers(clerks);
        std::latch start(clerks);
        std::vector<std::thread> threads;
        for (int i = 0; i < clerks; ++i)
            threads.emplace_back([&, i] {
                // A connection belongs to the thread that opened it.
                Session &s = *sessions[i];
                s.openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
                server::bindOperator(s, 1, QStringLiteral("管理员"), true, QString());
                start.arrive_and_wait();
                for (int k = 0; k < calls; ++k)
                    answers[i].push_back(step(s, i));
                sessions[i].reset();
            });
        for (auto &t : threads)
            t.join();
        return answers;
    }
    // A receipt of the amount over one item of the partner, saved and audited at once.
    Answer receipt(Session &s, qint64 company, qint64 through, qint64 item, const QString &amount)
    {
        const QString cols =
            QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid");
        const QString vals = QStringLiteral("0,0,'2024-06-01',%1,%1,12,%2,%3").arg(amount).arg(company).arg(through);
        return call(s, AA_EditBill,
                    {texts(cashHeader(0, 1, 0, cols, vals, 1, 1)), texts(cashRow(item, amount) << QString()),
                     texts({QString()}), texts({QString()}), QVariant()},
                    4);
    }
};

TEST_P(BillCashTest, ReceiptSettlesAndUnsettlesItsOpenItem)
{
    const qint64 c = partner();
    const qint64 item = openItem(c, 0, 500);
    const qint64 cash = account();
    const QString cols = QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid");
    Answer a = save(cashHeader(0, 1, 0, cols, QStringLiteral("0,0,'2013-11-20',300,300,12,%1,%2").arg(c).arg(cash), 1, 1),
                    cashRow(item, "300"));
    ASSERT_EQ(a.status, S_OK_) << dump().toStdString();
    const qint64 id = a.result[2].toLongLong();
    EXPECT_TRUE(a.result[1].startsWith(QStringLiteral("SK"))) << a.result[1].toStdString();
    EXPECT_DOUBLE_EQ(settled(item), 300);
    EXPECT_DOUBLE_EQ(figure("ar", c), 200);
    EXPECT_DOUBLE_EQ(money(cash), 300);
    EXPECT_EQ(unexplained(), QStringList());
    EXPECT_EQ(count("select billstate from ac_cash where cashid = ?", {id}), 1);
    EXPECT_EQ(count("select opid from ac_cash where cashid = ?", {id}), 1);

    // A second receipt over the rest of the item is refused at its audit, whole.
    a = save(cashHeader(0, 1, 0, cols, QStringLiteral("0,0,'2013-11-21',300,300,12,%1,%2").arg(c).arg(cash), 1, 1),
             cashRow(item, "300"));
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("本次结算金额超过未结金额！"));
    EXPECT_EQ(count("select count(*) from ac_cash"), 1);

    // An audited bill cannot change; un-audit gives the item back, then delete.
    a = save(cashHeader(0, 2, id, "", "remark='x'", 0, 0));
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("单据已审核，不能修改！"));
    a = simple(AA_NoPassDelBill, {"3", "1", "0", QString::number(id), "12"});
    EXPECT_EQ(a.result[0], QStringLiteral("单据已审核，不能删除！"));
    a = simple(AA_NoPassDelBill, {"3", "0", "0", QString::number(id), "12"});
    ASSERT_EQ(a.status, S_OK_) << dump().toStdString();
    EXPECT_DOUBLE_EQ(settled(item), 0);
    EXPECT_DOUBLE_EQ(figure("ar", c), 500);
    EXPECT_DOUBLE_EQ(money(cash), 0);
    EXPECT_EQ(unexplained(), QStringList());
    a = simple(AA_NoPassDelBill, {"3", "0", "1", QString::number(id), "12"});
    EXPECT_EQ(a.status, E_FAIL_) << "a receipt is no payment";
    a = simple(AA_NoPassDelBill, {"3", "1", "0", QString::number(id), "12"});
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(count("select count(*) from ac_cash"), 0);
    EXPECT_EQ(count("select count(*) from ac_cashdetail"), 0);
}

// The header as its one insert writes it: the session's operator as opid whatever the
// client sent, the bill read back as stored (amounts rounded, columns left to their
// defaults), and a header whose type is not the request's kind refused with nothing of
// it left: no bill, no row, no number drawn, no item settled.
TEST_P(BillCashTest, TheHeaderIsWrittenAsStoredWithTheOperatorOrNotAtAll)
{
    const qint64 c = partner();
    const qint64 item = openItem(c, 0, 10000);
    const qint64 cash = account();
    struct Case {
        const char *what;
        int kind;           // the request's
        const char *opid;   // the client's value list item; null: no opid column
        const char *amount; // aramount and the row's amount
        const char *refusal; // empty: saved and audited
    };
    const Case cases[] = {
        {"another operator's opid", 0, "12", "300", ""},
        {"the operator's own opid", 0, "1", "300", ""},
        {"no opid", 0, nullptr, "300", ""},
        {"a null opid", 0, "null", "300", ""},
        {"an opid as text", 0, "'12'", "300", ""},
        {"an amount stored rounded", 0, "12", "300.004", ""},
        {"a receipt sent as a payment", 1, "12", "300", "单据类型错误！"},
        {"a receipt sent as a payment without opid", 1, nullptr, "300", "单据类型错误！"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        QString cols = QStringLiteral("billtype,chargetype,billdate,aramount,companyid,chargeaccountid");
        QString vals = QStringLiteral("0,0,'2013-11-20',%1,%2,%3").arg(QString::fromLatin1(k.amount)).arg(c).arg(cash);
        if (k.opid)
            cols += QStringLiteral(",opid"), vals += QLatin1Char(',') + QString::fromLatin1(k.opid);
        const int bills = count("select count(*) from ac_cash"), rows = count("select count(*) from ac_cashdetail");
        const int drawn = count("select coalesce(sum(lastno), 0) from xt_billno");
        const double before = settled(item);
        const Answer a = save(cashHeader(k.kind, 1, 0, cols, vals, 1, 1), cashRow(item, QStringLiteral("300")));
        if (*k.refusal) {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(k.refusal));
            EXPECT_EQ(a.result.value(2).toLongLong(), 0);
            EXPECT_EQ(count("select count(*) from ac_cash"), bills);
            EXPECT_EQ(count("select count(*) from ac_cashdetail"), rows);
            EXPECT_EQ(count("select coalesce(sum(lastno), 0) from xt_billno"), drawn);
            EXPECT_DOUBLE_EQ(settled(item), before);
            continue;
        }
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
        const qint64 id = a.result[2].toLongLong();
        EXPECT_EQ(count("select count(*) from ac_cash where cashid = ? and opid = 1 and billstate = 1 and "
                        "aramount = 300 and factaramount = 300 and discamount = 0",
                        {id}),
                  1);
        EXPECT_DOUBLE_EQ(settled(item), before + 300);
        EXPECT_EQ(unexplained(), QStringList());
    }
}

// A receipt of many rows written several to a statement: the rows keep the order they
// were sent in across runs of different column orders and chunk sizes, so that of two
// faulty rows the first sent is named; a row refused by the gate after others were
// queued, and a bill refused by its check after they were written, leave nothing.
TEST_P(BillCashTest, ManyRowsKeepTheirOrderAndFailWhole)
{
    const qint64 c = partner(), other = partner();
    const qint64 cash = account();
    const QString cols = QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid");
    constexpr int kRows = 101;
    QList<qint64> items;
    for (int i = 0; i < kRows; ++i)
        items << openItem(c, 0, 1000);
    const qint64 foreign = openItem(other, 0, 1000);
    // Codes that tell the items apart in a refusal.
    fx->account().exec("update ac_counteract set billcode = 'YS' || cast(counteractid as varchar(20))");
    // Row i settles 1.01 + i cents.
    auto amountOf = [](int i) { return QStringLiteral("%1.%2").arg((101 + i) / 100).arg((101 + i) % 100, 2, 10, QLatin1Char('0')); };
    // Rows 70-89 name their columns the other way round.
    auto rowsOf = [&](const QList<qint64> &its, int garbled) {
        QStringList rows;
        for (int i = 0; i < its.size(); ++i) {
            const QString amount = i == garbled ? QStringLiteral("'x'") : amountOf(i);
            if (i >= 70 && i < 90)
                rows += QStringList{QStringLiteral("amount,counteractid"), amount + QLatin1Char(',') + QString::number(its[i]),
                                    QStringLiteral("cashdetailid=0"), QString(), QStringLiteral("cashdetailid")};
            else
                rows += cashRow(its[i], amount);
        }
        return rows;
    };
    Decimal total;
    for (int i = 0; i < kRows; ++i)
        total += Decimal::parse(amountOf(i));
    const QString vals = QStringLiteral("0,0,'2013-11-20',%1,%1,12,%2,%3").arg(total.toString()).arg(c).arg(cash);

    struct Case {
        const char *what;
        int foreignAt;  // a row of another partner at this place, -1 none
        int writtenOff; // a written-off item at this place, -1 none
        int garbled;    // a value list the gate refuses at this place, -1 none
        int named;      // the row whose item the refusal names, -1 none
        const char *refusal;
    };
    const Case cases[] = {
        {"two faulty rows, the first in the reversed run", 85, 95, -1, 85, "不属于该往来单位"},
        {"two faulty rows, the first in the first chunk", 80, 3, -1, 3, "已注销"},
        {"a value list refused after 99 queued rows", -1, -1, 99, -1, "输入的数值不正确，请重新输入！"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        QList<qint64> its = items;
        if (k.foreignAt >= 0)
            its[k.foreignAt] = foreign;
        if (k.writtenOff >= 0)
            ASSERT_EQ(simple(AA_BaddebtAnnul, {"0", "0", QString::number(its[k.writtenOff])}).status, S_OK_);
        const Answer a = save(cashHeader(0, 1, 0, cols, vals, kRows, 1), rowsOf(its, k.garbled));
        if (k.writtenOff >= 0)
            ASSERT_EQ(simple(AA_BaddebtAnnul, {"1", "0", QString::number(its[k.writtenOff])}).status, S_OK_);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_TRUE(a.result.value(0).contains(QString::fromUtf8(k.refusal))) << a.result.value(0).toStdString();
        if (k.named >= 0) {
            const QString code =
                fx->account().scalar("select billcode from ac_counteract where counteractid = ?", {its[k.named]}).toString();
            EXPECT_TRUE(a.result.value(0).contains(QStringLiteral("【%1】").arg(code))) << a.result.value(0).toStdString();
        }
        EXPECT_EQ(count("select count(*) from ac_cash"), 0);
        EXPECT_EQ(count("select count(*) from ac_cashdetail"), 0);
    }

    const Answer a = save(cashHeader(0, 1, 0, cols, vals, kRows, 1), rowsOf(items, -1));
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
    const RowPacket rows = fx->account().query(
        "select counteractid, amount from ac_cashdetail where cashid = ? order by cashdetailid", {a.result[2]});
    ASSERT_EQ(rows.rows.size(), kRows);
    for (int i = 0; i < kRows; ++i) {
        EXPECT_EQ(rows.rows[i].value(0).toLongLong(), items[i]) << "row " << i;
        EXPECT_EQ(Decimal::fromVariant(rows.rows[i].value(1)), Decimal::parse(amountOf(i))) << "row " << i;
        EXPECT_EQ(Decimal::fromVariant(fx->account().scalar("select referamount from ac_counteract where counteractid = ?",
                                                            {items[i]})),
                  Decimal::parse(amountOf(i)))
            << "row " << i;
    }
    EXPECT_EQ(unexplained(), QStringList());
}

// The count a list shows after a bill save: the due list (query 151) counts the open
// items still owed; a receipt that settles one through the bill save, and its un-audit
// that gives it back, change that count at once, although the same count was just
// answered from the count cache.
TEST_P(BillCashTest, ASavedReceiptChangesTheCountTheDueListShows)
{
    const qint64 c = partner();
    const qint64 item = openItem(c, 0, 500);
    openItem(c, 0, 80);
    const QString owed = QStringLiteral("a.totalamount>a.referamount");
    auto shown = [&] {
        const Answer a = simple(AA_Query, {"1", "0", "151", "1", owed, "", "", "2", "0", ""});
        EXPECT_EQ(a.status, S_OK_) << dump().toStdString();
        return a.result.value(1).toLongLong();
    };
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(shown(), 2) << "the same count again, from the cache";
    const QString cols = QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid");
    const Answer a =
        save(cashHeader(0, 1, 0, cols, QStringLiteral("0,0,'2013-11-20',500,500,12,%1,%2").arg(c).arg(account()), 1, 1),
             cashRow(item, "500"));
    ASSERT_EQ(a.status, S_OK_) << dump().toStdString();
    EXPECT_EQ(shown(), 1);
    ASSERT_EQ(simple(AA_NoPassDelBill, {"3", "0", "0", a.result[2], "12"}).status, S_OK_) << dump().toStdString();
    EXPECT_EQ(shown(), 2);
}

// The rules of a receipt or payment saved alone: the type belongs to the kind, the
// amounts and the account hold, rows only on 应收款 / 应付款, each an item of the
// partner's side not written off, once, and together exactly the amount. A refused
// save stores nothing.
TEST_P(BillCashTest, SaveRulesOfReceiptsAndPayments)
{
    const qint64 c = partner(), other = partner();
    const qint64 cash = account(), stopped = account("停用账户");
    fx->account().exec("update aa_chargeaccount set useflag = 1 where chargeaccountid = ?", {stopped});
    const qint64 r1 = openItem(c, 0, 100), r2 = openItem(c, 0, 200), payable = openItem(c, 1, 100);
    const qint64 foreign = openItem(other, 0, 100), gone = openItem(c, 0, 50);
    ASSERT_EQ(simple(AA_BaddebtAnnul, {"0", "0", QString::number(gone)}).status, S_OK_);
    const QString receipts = QStringLiteral("billtype,chargetype,billdate,aramount,discamount,factaramount,opid");
    const QString payments = QStringLiteral("billtype,chargetype,billdate,apamount,discamount,factapamount,opid");
    struct Case {
        const char *what;
        int kind, type;
        QString amount, discount, paid;
        qint64 partner, account;
        QList<std::pair<qint64, QString>> rows;
        const char *refusal; // empty: saved
    };
    const Case cases[] = {
        {"a receipt of type 应付款", 0, 3, "100", "0", "100", c, cash, {{r1, "100"}}, "收付款类型错误！"},
        {"a payment of type 应收款", 1, 0, "100", "0", "100", c, cash, {{payable, "100"}}, "收付款类型错误！"},
        {"a transfer type alone", 0, 6, "100", "0", "100", 0, cash, {}, "收付款类型错误！"},
        {"rows on 预收款", 0, 1, "100", "0", "100", c, cash, {{r1, "100"}}, "该类型的单据不能有明细！"},
        {"a row of another partner", 0, 0, "100", "0", "100", c, cash, {{foreign, "100"}}, "不属于该往来单位"},
        {"a payable on a receipt", 0, 0, "100", "0", "100", c, cash, {{payable, "100"}}, "不是应收款"},
        {"a written-off item", 0, 0, "50", "0", "50", c, cash, {{gone, "50"}}, "已注销"},
        {"an item twice", 0, 0, "100", "0", "100", c, cash, {{r1, "50"}, {r1, "50"}}, "重复"},
        {"rows one cent short",
         0,
         0,
         "300",
         "0",
         "300",
         c,
         cash,
         {{r1, "100"}, {r2, "199.99"}},
         "收款金额与单据明细不符，请修改单据明细中的本次结算！"},
        {"a row of 0", 0, 0, "100", "0", "100", c, cash, {{r1, "100"}, {r2, "0"}}, "本次结算金额必须大于0！"},
        {"应收款 without rows", 0, 0, "100", "0", "100", c, cash, {}, "明细不能为空，请新增！"},
        {"no account", 0, 1, "100", "0", "100", c, 0, {}, "结算账户不能为空，请重新选择！"},
        {"a stopped account", 0, 1, "100", "0", "100", c, stopped, {}, "结算账户【停用账户】已停用！"},
        {"an account that is gone", 0, 1, "100", "0", "100", c, 99999, {}, "结算账户不存在，请重新选择！"},
        {"a partner that is gone", 0, 1, "100", "0", "100", 99999, cash, {}, "往来单位不存在，请重新选择！"},
        {"a stopped account and a partner that is gone",
         0,
         1,
         "100",
         "0",
         "100",
         99999,
         stopped,
         {},
         "结算账户【停用账户】已停用！"},
        {"预付款 without partner", 1, 4, "100", "0", "100", 0, cash, {}, "往来单位不能为空，请重新选择！"},
        {"an amount of 0", 0, 1, "0", "0", "0", c, cash, {}, "应收金额不能小于等于零！"},
        {"a payment of 0", 1, 5, "0", "0", "0", c, cash, {}, "应付金额不能小于等于零！"},
        {"a negative discount", 0, 2, "100", "-1", "101", c, cash, {}, "优惠金额不能小于零！"},
        {"a discount above the amount", 0, 2, "100", "101", "-1", c, cash, {}, "优惠金额不能大于应收金额！"},
        // Figures no stored figure holds: the ledger would book them wrapped.
        {"an amount of 10^14", 0, 2, "100000000000000", "0", "100000000000000", 0, cash, {}, "单据的总金额太大！"},
        {"a payment of 16 nines", 1, 5, "9999999999999999", "0", "9999999999999999", 0, cash, {}, "单据的总金额太大！"},
        {"a discount of 10^14", 0, 2, "100", "100000000000000", "0", 0, cash, {}, "单据的总金额太大！"},
        {"a row of 10^14", 0, 0, "300", "0", "300", c, cash, {{r1, "100000000000000"}}, "的本次结算金额太大！"},
        {"其它收款 without partner", 0, 2, "80", "0", "80", 0, cash, {}, ""},
        {"a wrong paid amount is recomputed", 0, 0, "300", "20", "999", c, cash, {{r1, "100"}, {r2, "200"}}, ""},
        {"预付款", 1, 4, "70.5", "0.5", "70", c, cash, {}, ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        QString cols = k.kind == 0 ? receipts : payments;
        QString vals = QStringLiteral("%1,%2,'2013-11-20',%3,%4,%5,12").arg(k.kind).arg(k.type).arg(k.amount, k.discount, k.paid);
        if (k.partner > 0)
            cols += ",companyid", vals += QStringLiteral(",%1").arg(k.partner);
        if (k.account > 0)
            cols += ",chargeaccountid", vals += QStringLiteral(",%1").arg(k.account);
        QStringList rows;
        for (const auto &[item, amount] : k.rows)
            rows += cashRow(item, amount);
        const int before = count("select count(*) from ac_cash");
        const Answer a = save(cashHeader(k.kind, 1, 0, cols + ",hedgingflag", vals + ",1", int(k.rows.size()), 0), rows);
        if (*k.refusal) {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_TRUE(a.result.value(0).contains(QString::fromUtf8(k.refusal))) << a.result.value(0).toStdString();
            EXPECT_EQ(count("select count(*) from ac_cash"), before);
            continue;
        }
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
        const RowPacket b = fx->account().query(
            "select factaramount, factapamount, aramount, hedgingflag from ac_cash where cashid = ?", {a.result[2]});
        const Decimal paid = Decimal::parse(k.amount) - Decimal::parse(k.discount);
        EXPECT_EQ(Decimal::fromVariant(b.rows[0].value(k.kind == 0 ? 0 : 1)), paid);
        EXPECT_EQ(Decimal::fromVariant(b.rows[0].value(k.kind == 0 ? 1 : 0)), Decimal()) << "the other side stays 0";
        EXPECT_EQ(b.rows[0].value(3).toInt(), 0) << "only an offsetting makes hedged bills";
    }
    EXPECT_EQ(count("select count(*) from ac_counteract where referamount <> 0"), 0) << "nothing was audited";

    // Once created, the kind, type, partner and pair are the server's; a changed
    // amount must still match the rows.
    const qint64 id = fx->account().scalar("select cashid from ac_cash where chargetype = 0").toLongLong();
    for (const char *set : {"chargetype=1", "companyid=1", "hedgingflag=1", "pairid=1", "printqty=3", "aramount=299"}) {
        SCOPED_TRACE(set);
        EXPECT_EQ(save(cashHeader(0, 2, id, "", QString::fromLatin1(set), 0, 0)).status, E_FAIL_);
    }
    EXPECT_EQ(count("select count(*) from ac_cash where cashid = ? and chargetype = 0 and aramount = 300 and printqty = 0",
                    {id}),
              1);
    ASSERT_EQ(save(cashHeader(0, 2, id, "", "discamount=30,remark='改'", 0, 0)).status, S_OK_) << dump().toStdString();
    EXPECT_EQ(count("select count(*) from ac_cash where cashid = ? and factaramount = 270", {id}), 1);
}

// The audit through the ledger: rows settle their items, the paid amount goes to or
// from the account, an advance becomes an item of the partner; un-audit takes all back,
// but not once the advance's item was settled.
TEST_P(BillCashTest, AuditSettlesBooksAndPostsAdvances)
{
    const qint64 c = partner();
    const qint64 cash = account();
    const qint64 item = openItem(c, 0, 500);
    auto saved = [&](int kind, int type, const QString &amount, const QString &discount, qint64 who, QStringList rows) {
        const QString side = kind == 0 ? QStringLiteral("ar") : QStringLiteral("ap");
        QString cols = QStringLiteral("billtype,chargetype,billdate,%1amount,discamount,opid,chargeaccountid").arg(side);
        QString vals = QStringLiteral("%1,%2,'2013-11-20',%3,%4,12,%5").arg(kind).arg(type).arg(amount, discount).arg(cash);
        if (who > 0)
            cols += ",companyid", vals += QStringLiteral(",%1").arg(who);
        const int n = int(rows.size() / 5);
        const Answer a = save(cashHeader(kind, 1, 0, cols, vals, n, 1), rows);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
        return a.result.value(2).toLongLong();
    };
    const qint64 receipt = saved(0, 0, "300", "10", c, cashRow(item, "300"));
    const qint64 advanceIn = saved(0, 1, "1000", "0", c, {});
    const qint64 advanceOut = saved(1, 4, "400", "0", c, {});
    const qint64 otherOut = saved(1, 5, "50", "0", 0, {});
    EXPECT_DOUBLE_EQ(settled(item), 300);
    EXPECT_DOUBLE_EQ(money(cash), 290 + 1000 - 400 - 50);
    EXPECT_EQ(count("select count(*) from ac_counteract where billtype = 1 and chargetype = 20 and referbillid = ? "
                    "and totalamount = 1000 and companyid = ?",
                    {advanceIn, c}),
              1);
    EXPECT_EQ(count("select count(*) from ac_counteract where billtype = 0 and chargetype = 0 and referbillid = ? "
                    "and totalamount = 400",
                    {advanceOut}),
              1);
    EXPECT_DOUBLE_EQ(figure("ar", c), 200 + 400);
    EXPECT_DOUBLE_EQ(figure("ap", c), 1000);
    EXPECT_EQ(unexplained(), QStringList());

    // The 预收款 item settled by a payment: its receipt is no longer un-audited.
    const qint64 advanceItem = fx->account().scalar("select counteractid from ac_counteract where chargetype = 20").toLongLong();
    const qint64 settling = saved(1, 3, "100", "0", c, cashRow(advanceItem, "100"));
    ASSERT_GT(settling, 0);
    Answer a = simple(AA_NoPassDelBill, {"3", "0", "0", QString::number(advanceIn), "12"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("该单据已结算，不能反审核！"));
    EXPECT_EQ(count("select billstate from ac_cash where cashid = ?", {advanceIn}), 1);

    for (const auto &[kind, id] : {std::pair{1, settling}, {0, advanceIn}, {0, receipt}, {1, advanceOut}, {1, otherOut}})
        ASSERT_EQ(simple(AA_NoPassDelBill, {"3", "0", QString::number(kind), QString::number(id), "12"}).status, S_OK_)
            << dump().toStdString();
    EXPECT_DOUBLE_EQ(money(cash), 0);
    EXPECT_DOUBLE_EQ(settled(item), 0);
    EXPECT_EQ(count("select count(*) from ac_counteract"), 1) << "the advances' items are withdrawn";
    EXPECT_DOUBLE_EQ(figure("balance", c), 500);
    EXPECT_EQ(unexplained(), QStringList());
}

// Un-audit and delete are the cash bill query's rights, audit also; the print count
// rises by one under the print right.
TEST_P(BillCashTest, RightsOfTheQueryAndThePrintCount)
{
    const qint64 c = partner(), cash = account();
    const QString cols = QStringLiteral("billtype,chargetype,billdate,aramount,opid,companyid,chargeaccountid");
    const Answer saved =
        save(cashHeader(0, 1, 0, cols, QStringLiteral("0,1,'2013-11-20',100,12,%1,%2").arg(c).arg(cash), 0, 0));
    ASSERT_EQ(saved.status, S_OK_) << dump().toStdString();
    const QString id = saved.result[2];
    struct Case {
        QStringList codes;
        QStringList request; // AA_NoPassDelBill, or empty: the audit through the bill save
        bool done;
        int state;
    };
    const Case cases[] = {
        {{"2300108"}, {}, false, 0},
        {{"2300307"}, {}, true, 1},
        {{"2300108"}, {"3", "0", "0", id, "12"}, false, 1},
        {{"2300308"}, {"3", "0", "0", id, "12"}, true, 0},
        {{"2300105"}, {"3", "1", "0", id, "12"}, false, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.codes.join(',').toStdString() + " " + k.request.join(',').toStdString());
        actAs(operatorWith(k.codes));
        const Answer a = k.request.isEmpty() ? save(cashHeader(0, 0, id.toLongLong(), "", "", 0, 1))
                                             : simple(AA_NoPassDelBill, k.request);
        EXPECT_EQ(a.status, k.done ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_EQ(count("select billstate from ac_cash where cashid = ?", {id}), k.state);
    }
    const QString cond = QStringLiteral("cashid=%1").arg(id);
    auto update = [&](const QString &set) { return simple(AA_Update1, {"ac_cash", set, "", "", cond, "0", ""}); };
    actAs(operatorWith({"2300306"}));
    EXPECT_EQ(update("printqty=printqty+1").status, S_OK_) << dump().toStdString();
    EXPECT_EQ(update("printqty=5").status, E_FAIL_);
    EXPECT_EQ(update("billstate=1").status, E_FAIL_);
    actAs(operatorWith({"2300104"}));
    EXPECT_EQ(update("printqty=printqty+1").status, E_FAIL_);
    EXPECT_EQ(count("select printqty from ac_cash where cashid = ?", {id}), 1);
    actAs(operatorWith({"2300305"}));
    EXPECT_EQ(simple(AA_NoPassDelBill, {"3", "1", "0", id, "12"}).status, S_OK_) << dump().toStdString();
    EXPECT_EQ(count("select count(*) from ac_cash"), 0);
}

// 审核 of the entry forms and editors saves and audits in one call after testing only
// the item's audit right: that right alone covers the save with its audit, while a save
// without the audit, or the query's audit right, still needs the add or change right.
TEST_P(BillCashTest, TheAuditRightAloneSavesAndAuditsANewOrChangedBill)
{
    const qint64 c = partner(), cash = account();
    const qint64 method = fx->account().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)",
                                               {cash}, QStringLiteral("chargetypeid"));
    const QString receipt = QStringLiteral("billtype,chargetype,billdate,aramount,opid,companyid,chargeaccountid");
    const QString payment = QStringLiteral("billtype,chargetype,billdate,apamount,opid,companyid,chargeaccountid");
    const QString rebate = QStringLiteral("billtype,billdate,totalamount,payamount,opid,companyid,chargetypeid");
    auto newBill = [&](int kind, int audit) {
        if (kind == 2)
            return save({"3", "2", "1", "0", "cashid", rebate,
                         QStringLiteral("0,'2013-11-20',100,30,12,%1,%2").arg(c).arg(method), "0", "0", "0", "12",
                         QString::number(audit), ""});
        return save(cashHeader(kind, 1, 0, kind == 0 ? receipt : payment,
                               QStringLiteral("%1,%2,'2013-11-20',100,12,%3,%4").arg(kind).arg(kind * 3 + 1).arg(c).arg(cash),
                               0, audit));
    };
    struct Case {
        int kind;
        QStringList codes;
        int audit;
        bool done;
    };
    const Case cases[] = {
        {0, {"2300107"}, 1, true},
        {1, {"2300207"}, 1, true},
        {2, {"2300907"}, 1, true},
        {0, {"2300107"}, 0, false},
        {2, {"2300907"}, 0, false},
        {0, {"2300307"}, 1, false},
        {2, {"2301007"}, 1, false},
        {0, {"2300103"}, 1, false},
        {0, {"2300207"}, 1, false},
        {0, {"2300103", "2300307"}, 1, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1 %2 audit %3").arg(k.kind).arg(k.codes.join(',')).arg(k.audit).toStdString());
        actAs(operatorWith(k.codes));
        const qint64 before = count(k.kind == 2 ? "select count(*) from ac_rebate" : "select count(*) from ac_cash");
        const Answer a = newBill(k.kind, k.audit);
        EXPECT_EQ(a.status, k.done ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_EQ(count(k.kind == 2 ? "select count(*) from ac_rebate" : "select count(*) from ac_cash"),
                  before + (k.done ? 1 : 0));
        if (k.done)
            EXPECT_EQ(count(k.kind == 2 ? "select billstate from ac_rebate where rebateid = ?"
                                        : "select billstate from ac_cash where cashid = ?",
                            {a.result[2]}),
                      1);
    }
    EXPECT_EQ(unexplained(), QStringList());

    // The editor's 审核 with pending changes: the change goes with the audit.
    actAs(operatorWith({"2300103"}));
    const Answer saved = newBill(0, 0);
    ASSERT_EQ(saved.status, S_OK_) << saved.result.value(0).toStdString();
    const qint64 id = saved.result[2].toLongLong();
    actAs(operatorWith({"2300107"}));
    EXPECT_EQ(save(cashHeader(0, 2, id, "", "remark='x'", 0, 0)).status, E_FAIL_);
    const Answer audited = save(cashHeader(0, 2, id, "", "remark='x'", 0, 1));
    EXPECT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString();
    EXPECT_EQ(count("select billstate from ac_cash where cashid = ? and remark = 'x'", {id}), 1);
}

// Offsetting and transfers: two bills in one request, both or neither; the server
// sets hedgingflag, checks one partner and account (offsetting) or two accounts
// (transfer), and audits the pair together.
TEST_P(BillCashTest, OffsettingAndTransfersAreSavedWholeOrNotAtAll)
{
    const qint64 c = partner();
    const qint64 cash = account(), bank = account("银行");
    const qint64 r1 = openItem(c, 0, 300), r2 = openItem(c, 0, 200), p1 = openItem(c, 1, 150), p2 = openItem(c, 1, 400);
    auto offset = [&](const QString &amount, const QStringList &receiptRows, const QStringList &paymentRows,
                      int audit) { return offsetPair(c, cash, amount, receiptRows, paymentRows, audit); };
    auto transfer = [&](const QString &amount, qint64 from, qint64 to, int audit) {
        return transferPair(amount, from, to, audit);
    };
    const QStringList receivables = cashRow(r1, "300") + cashRow(r2, "200");
    struct Case {
        const char *what;
        std::function<Answer()> send;
        const char *refusal;
    };
    const Case refused[] = {
        {"an offsetting of 0", [&] { return offset("0", {}, {}, 1); }, "对冲金额必须大于0！"},
        {"a receipt row on a payable", [&] { return offset("150", cashRow(p1, "150"), cashRow(p1, "150"), 1); }, "不是应收款"},
        {"payables one cent short",
         [&] { return offset("500", receivables, cashRow(p1, "150") + cashRow(p2, "349.99"), 1); },
         "付款金额与单据明细不符"},
        {"a payable over its open part", [&] { return offset("500", receivables, cashRow(p2, "500"), 1); },
         "本次结算金额超过未结金额！"},
        {"a transfer of 0", [&] { return transfer("0", cash, bank, 1); }, "转账金额必须大于0！"},
        {"a transfer on one account", [&] { return transfer("10", cash, cash, 1); },
         "付款账户与收款账户不能相同，请重新选择！"},
    };
    for (const Case &k : refused) {
        SCOPED_TRACE(k.what);
        const Answer a = k.send();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_TRUE(a.result.value(0).contains(QString::fromUtf8(k.refusal))) << a.result.value(0).toStdString();
        EXPECT_EQ(count("select count(*) from ac_cash"), 0) << "neither bill stays";
    }
    EXPECT_EQ(unexplained(), QStringList());

    // An operator with only the offsetting rights offsets 500: both sides settled,
    // the account nets 0, both bills hedged and audited.
    actAs(operatorWith({"2300507"}));
    Answer a = offset("500", receivables, cashRow(p1, "150") + cashRow(p2, "350"), 1);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
    EXPECT_EQ(a.result, QStringList({QString(), QString(), QStringLiteral("0"), QString()}));
    EXPECT_DOUBLE_EQ(settled(r1) + settled(r2), 500);
    EXPECT_DOUBLE_EQ(settled(p1) + settled(p2), 500);
    EXPECT_DOUBLE_EQ(money(cash), 0);
    EXPECT_EQ(count("select count(*) from ac_accountjournal"), 2);
    const RowPacket bills = fx->account().query("select cashid, billtype, pairid, hedgingflag, billstate from ac_cash order by cashid");
    ASSERT_EQ(bills.rows.size(), 2);
    EXPECT_EQ(bills.rows[0].value(2).toLongLong(), bills.rows[1].value(0).toLongLong());
    EXPECT_EQ(bills.rows[1].value(2).toLongLong(), bills.rows[0].value(0).toLongLong());
    for (const auto &b : bills.rows) {
        EXPECT_EQ(b.value(3).toInt(), 1);
        EXPECT_EQ(b.value(4).toInt(), 1);
    }
    EXPECT_EQ(transfer("10", cash, bank, 1).status, E_FAIL_) << "offsetting rights do not transfer";

    // Un-auditing the payment un-audits the pair; deleting one deletes both.
    actAs(operatorWith({"2300308", "2300305"}));
    ASSERT_EQ(simple(AA_NoPassDelBill, {"3", "0", "1", bills.rows[1].value(0).toString(), "12"}).status, S_OK_)
        << dump().toStdString();
    EXPECT_EQ(count("select count(*) from ac_cash where billstate = 0"), 2);
    EXPECT_DOUBLE_EQ(settled(r1) + settled(p2), 0);
    EXPECT_EQ(count("select count(*) from ac_accountjournal"), 0);
    ASSERT_EQ(simple(AA_NoPassDelBill, {"3", "1", "0", bills.rows[0].value(0).toString(), "12"}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from ac_cash"), 0);

    // A transfer of 0.01 from the bank to the cash box, saved, then audited as a pair.
    actAs(operatorWith({"2300703"}));
    a = transfer("0.01", bank, cash, 0);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
    EXPECT_EQ(count("select count(*) from ac_cash where billstate = 0 and hedgingflag = 0 and companyid is null"), 2);
    EXPECT_EQ(transfer("0.01", bank, cash, 1).status, E_FAIL_) << "saving and auditing needs 2300707";
    actAs(operatorWith({"2300707"}));
    ASSERT_EQ(transfer("0.01", bank, cash, 1).status, S_OK_) << dump().toStdString();
    EXPECT_DOUBLE_EQ(money(cash), 0.01);
    EXPECT_DOUBLE_EQ(money(bank), -0.01);
    EXPECT_EQ(unexplained(), QStringList());
}

// Each bill of a saved pair is changed on its own: an amount or an account that no
// longer matches the other bill is refused, whichever bill is changed, and so is an
// audit of a pair whose bills disagree; changes that keep the pair are saved, and the
// pair audited afterwards nets 0 on the accounts.
TEST_P(BillCashTest, ABillOfAPairChangedAloneMustStillMatchItsOtherBill)
{
    const qint64 c = partner();
    const qint64 cash = account(), bank = account("银行"), safe = account("保险柜");
    const qint64 r1 = openItem(c, 0, 300), r2 = openItem(c, 0, 200), p1 = openItem(c, 1, 300);
    ASSERT_EQ(offsetPair(c, cash, "300", cashRow(r1, "300"), cashRow(p1, "300"), 0).status, S_OK_)
        << dump().toStdString();
    ASSERT_EQ(transferPair("100", bank, cash, 0).status, S_OK_) << dump().toStdString();
    auto bill = [&](int type) {
        return fx->account()
            .scalar("select cashid from ac_cash where chargetype = ? and pairid > 0", {type})
            .toLongLong();
    };
    const qint64 offsetIn = bill(0), offsetOut = bill(3), transferIn = bill(6), transferOut = bill(7);
    const QString pairAmounts = QStringLiteral("收款单与付款单的金额不符！");
    struct Case {
        const char *what;
        int kind;
        qint64 id;
        QString set;
        QStringList rows;
        QString refusal; // empty: saved
    };
    const Case cases[] = {
        {"an offset receipt raised with a row", 0, offsetIn, "aramount=500,factaramount=500", cashRow(r2, "200"),
         pairAmounts},
        {"an offset receipt on another account",
         0,
         offsetIn,
         QStringLiteral("chargeaccountid=%1").arg(bank),
         {},
         QStringLiteral("对冲的收款单与付款单必须是同一往来单位和结算账户！")},
        {"an offset payment on another account",
         1,
         offsetOut,
         QStringLiteral("chargeaccountid=%1").arg(bank),
         {},
         QStringLiteral("对冲的收款单与付款单必须是同一往来单位和结算账户！")},
        {"a transfer receipt raised", 0, transferIn, "aramount=100000,factaramount=100000", {}, pairAmounts},
        {"a transfer payment lowered", 1, transferOut, "apamount=50,factapamount=50", {}, pairAmounts},
        {"a transfer receipt on the paying account",
         0,
         transferIn,
         QStringLiteral("chargeaccountid=%1").arg(bank),
         {},
         QStringLiteral("付款账户与收款账户不能相同，请重新选择！")},
        {"a transfer payment a day later", 1, transferOut, "billdate='2013-11-21'", {},
         QStringLiteral("收款单与付款单的日期不符！")},
        {"a row on a transfer", 0, transferIn, "remark='行'", cashRow(r2, "100"),
         QStringLiteral("该类型的单据不能有明细！")},
        {"an offset receipt's remark", 0, offsetIn, "remark='改'", {}, QString()},
        {"an offset payment a day later", 1, offsetOut, "billdate='2013-11-21'", {}, QString()},
        {"a transfer receipt on a third account",
         0,
         transferIn,
         QStringLiteral("chargeaccountid=%1").arg(safe),
         {},
         QString()},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const Answer a = save(cashHeader(k.kind, 2, k.id, "", k.set, int(k.rows.size() / 5), 0), k.rows);
        if (!k.refusal.isEmpty()) {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), k.refusal);
        } else {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
        }
        EXPECT_EQ(count("select count(*) from ac_cash where aramount + apamount = case when chargetype in (0, 3) "
                        "then 300 else 100 end"),
                  4);
        EXPECT_EQ(count("select count(*) from ac_cashdetail"), 2);
    }
    EXPECT_EQ(count("select count(*) from ac_cash where chargeaccountid = ?", {cash}), 2) << "the offset's two bills";

    // A pair whose bills disagree, however it came to be, is not audited from either bill.
    fx->account().exec("update ac_cash set aramount = 100000, factaramount = 100000 where cashid = ?", {transferIn});
    for (const auto &[kind, id] : {std::pair{0, transferIn}, {1, transferOut}}) {
        const Answer a = save(cashHeader(kind, 0, id, "", "", 0, 1));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), pairAmounts);
    }
    EXPECT_EQ(count("select count(*) from ac_accountjournal"), 0);
    fx->account().exec("update ac_cash set aramount = 100, factaramount = 100 where cashid = ?", {transferIn});

    for (const auto &[kind, id] : {std::pair{1, offsetOut}, {0, transferIn}})
        ASSERT_EQ(save(cashHeader(kind, 0, id, "", "", 0, 1)).status, S_OK_) << dump().toStdString();
    EXPECT_EQ(count("select count(*) from ac_cash where billstate = 1"), 4);
    EXPECT_DOUBLE_EQ(money(cash), 0);
    EXPECT_DOUBLE_EQ(money(safe), 100);
    EXPECT_DOUBLE_EQ(money(bank), -100);
    EXPECT_DOUBLE_EQ(settled(r1), 300);
    EXPECT_DOUBLE_EQ(settled(p1), 300);
    EXPECT_DOUBLE_EQ(settled(r2), 0);
    EXPECT_EQ(unexplained(), QStringList());
}

// A step on one bill of a pair acts on its other bill too, so both must lie in the
// operator's scope: a pair whose bills a crafted save gave two salesmen is neither
// audited (with its save or afterwards), un-audited nor deleted through the bill his
// list shows him, and nothing of it changes; a pair of his own is, and a pair saved
// wholly for another salesman is still his to save and audit.
TEST_P(BillCashTest, AStepOnAPairKeepsToTheScopeOfBothItsBills)
{
    const qint64 cash = account(), bank = account("银行");
    const qint64 clerk = salesmanWith({"2300703", "2300707", "2300307", "2300308", "2300305", "2700202"});
    const qint64 other = salesmanWith({});
    // A transfer of 10 from the bank to the cash box whose receipt is salesman in's and
    // whose payment is out's; answers the receipt and the payment.
    auto transfer = [&](qint64 in, qint64 out, int audit, Answer *answer = nullptr) {
        const QString tc =
            QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,chargeaccountid,salesmanid");
        const QString tp =
            QStringLiteral("billtype,chargetype,billdate,apamount,factapamount,opid,chargeaccountid,salesmanid");
        const Answer a =
            call(AC_EditBill,
                 {texts({"1", "cashid", tc, QStringLiteral("0,6,'2013-11-20',10,10,12,%1,%2").arg(cash).arg(in), tp,
                         QStringLiteral("1,7,'2013-11-20',10,10,12,%1,%2").arg(bank).arg(out), "0", "0", "12",
                         QString::number(audit), ""}),
                  texts({QString()}), QVariant()},
                 2);
        if (answer)
            *answer = a;
        const auto last = [&](int kind) { return count("select max(cashid) from ac_cash where billtype = ?", {kind}); };
        return std::pair{QString::number(last(0)), QString::number(last(1))};
    };
    auto states = [&](const std::pair<QString, QString> &pair) {
        return std::pair{count("select billstate from ac_cash where cashid = ?", {pair.first}),
                         count("select billstate from ac_cash where cashid = ?", {pair.second})};
    };
    const QString noRight = QStringLiteral("您没有此项权限，请联系管理员！");
    actAs(clerk);

    Answer a;
    transfer(clerk, other, 1, &a);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), noRight);
    EXPECT_EQ(count("select count(*) from ac_cash"), 0) << "neither bill stays";

    const auto foreign = transfer(other, other, 1, &a);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
    EXPECT_EQ(states(foreign), std::pair(qint64(1), qint64(1)));

    const auto split = transfer(clerk, other, 0, &a);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
    const auto own = transfer(clerk, clerk, 0, &a);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
    struct Step {
        const char *what;
        std::function<Answer(const QString &receipt)> send;
        qint64 state; // of both bills once the step is done (none after the delete)
    };
    const Step steps[] = {
        {"audit", [&](const QString &id) { return save(cashHeader(0, 0, id.toLongLong(), "", "", 0, 1)); }, 1},
        {"un-audit",
         [&](const QString &id) {
             return simple(AA_NoPassDelBill, {"3", "0", "0", id, "12"});
         },
         0},
        {"delete",
         [&](const QString &id) {
             return simple(AA_NoPassDelBill, {"3", "1", "0", id, "12"});
         },
         0},
    };
    for (const Step &k : steps) {
        SCOPED_TRACE(k.what);
        const auto before = states(split);
        a = k.send(split.first);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), noRight);
        EXPECT_EQ(states(split), before);
        EXPECT_EQ(count("select count(*) from ac_cash where cashid in (?, ?)", {split.first, split.second}), 2);
        // The pair of his own goes through each step whole.
        a = k.send(own.first);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        if (&k == &steps[2])
            break;
        EXPECT_EQ(states(own), std::pair(k.state, k.state));
        // An administrator takes the split pair through the step, as he may.
        actAs(1, true);
        ASSERT_EQ(k.send(split.first).status, S_OK_) << dump().toStdString();
        EXPECT_EQ(states(split), std::pair(k.state, k.state));
        actAs(clerk);
    }
    EXPECT_EQ(count("select count(*) from ac_cash where cashid in (?, ?)", {own.first, own.second}), 0);
    EXPECT_EQ(unexplained(), QStringList());
}

// A transfer's two bills are of one day: a pair sent with two dates is refused whole.
TEST_P(BillCashTest, ATransferOfTwoDatesIsRefused)
{
    const qint64 cash = account(), bank = account("银行");
    const QString tc = QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,chargeaccountid");
    const QString tp = QStringLiteral("billtype,chargetype,billdate,apamount,factapamount,opid,chargeaccountid");
    const QString rv = QStringLiteral("0,6,'2013-11-20',100,100,12,%1").arg(cash);
    const QString pv = QStringLiteral("1,7,'2013-11-21',100,100,12,%1").arg(bank);
    const Answer a = call(AC_EditBill,
                          {texts({"1", "cashid", tc, rv, tp, pv, "0", "0", "12", "1", ""}), texts({QString()}),
                           QVariant()},
                          2);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("收款单与付款单的日期不符！"));
    EXPECT_EQ(count("select count(*) from ac_cash"), 0);
    EXPECT_EQ(count("select count(*) from ac_accountjournal"), 0);
}

TEST_P(BillCashTest, OpeningBalancesAllOrNone)
{
    QStringList ids;
    for (int i = 0; i < 5; ++i)
        ids << QString::number(partner());
    auto send = [&](int action, const QStringList &who, const QStringList &ar, const QStringList &ap) {
        return call(AC_StartBalance,
                    {texts({"9", QString::number(action), QString::number(who.size()), "12"}), texts(who), texts(ar),
                     texts(ap)},
                    -1);
    };
    Answer a = send(0, ids.mid(0, 3), {"10.5", "20", "0"}, {"1", "2", "3.25"});
    ASSERT_EQ(a.status, S_OK_) << dump().toStdString();
    EXPECT_DOUBLE_EQ(fx->account().scalar("select startar from aa_company where companyid = ?", {ids[0]}).toDouble(), 10.5);
    EXPECT_DOUBLE_EQ(fx->account().scalar("select startap from aa_company where companyid = ?", {ids[2]}).toDouble(), 3.25);
    // Initialise the third partner. The grid sends every row again at its next save:
    // the initialised partner with its stored amounts is passed over, the others saved.
    ASSERT_EQ(send(1, {ids[2]}, {"7"}, {"8"}).status, S_OK_);
    fx->account().exec("update aa_company set name = '初始化单位' where companyid = ?", {ids[2]});
    const int before = logLines();
    a = send(0, ids, {"1", "1", "7", "1", "1"}, {"1", "1", "8.00", "1", "1"});
    ASSERT_EQ(a.status, S_OK_) << dump().toStdString();
    EXPECT_EQ(count("select count(*) from aa_company where startar = 1 and startap = 1 and startstate = 0"), 4);
    EXPECT_EQ(count("select count(*) from aa_company where startar = 7 and startap = 8 and startstate = 1"), 1);
    // A changed amount of the initialised partner refuses the whole grid, unlogged.
    for (const auto &[ar, ap] : {std::pair{"7.5", "8"}, {"7", "0"}}) {
        a = send(1, ids, {"2", "2", ar, "2", "2"}, {"2", "2", ap, "2", "2"});
        EXPECT_EQ(a.status, E_FAIL_) << ar << "/" << ap;
        EXPECT_EQ(count("select count(*) from aa_company where startar = 2 or startstate = 1"), 1);
    }
    EXPECT_EQ(logLines(), before) << dump().toStdString();
    // The refusal names the partner; a partner that is gone is refused by its id.
    auto refusal = [&](qint64 partner, double ar, double ap) {
        const ProcResult r = callProcedure(QStringLiteral("ac_startbalance"), fx->account(),
                                           ProcArgs()
                                               .integer(QStringLiteral("@iFlag"), 0)
                                               .integer(QStringLiteral("@iTbid"), partner)
                                               .real(QStringLiteral("@startar"), ar)
                                               .real(QStringLiteral("@startap"), ap)
                                               .integer(QStringLiteral("@iOperatorid"), 12),
                                           QString(), nullptr, nullptr);
        return r.ret != 0 ? r.message : QString();
    };
    EXPECT_EQ(refusal(ids[2].toLongLong(), 9, 8), QStringLiteral("往来单位【初始化单位】的期初已初始化，不能修改！"));
    EXPECT_EQ(refusal(99999, 1, 1), QStringLiteral("往来单位（99999）不存在，请刷新后重试！"));
    fx->account().exec("update aa_company set name = '大额单位' where companyid = ?", {ids[3]});
    EXPECT_EQ(refusal(ids[3].toLongLong(), 1e14, 1), QStringLiteral("往来单位【大额单位】的期初金额太大！"));
    for (const char *large : {"100000000000000", "9999999999999999"}) {
        a = send(0, ids.mid(0, 4), {"3", "3", "7", "3"}, {"3", "3", "8", QString::fromLatin1(large)});
        EXPECT_EQ(a.status, E_FAIL_) << large;
    }
    EXPECT_EQ(logLines(), before) << "refused by name, not logged: " << dump().toStdString();
    EXPECT_EQ(count("select count(*) from aa_company where startar = 3"), 0);
    // Arrays shorter than the count: nothing saved.
    a = send(0, ids.mid(0, 2), {"5"}, {"5", "5"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from aa_company where startar = 5"), 0);
    // No rows: an empty success.
    EXPECT_EQ(send(0, {}, {}, {}).status, S_OK_);
}

// An opening amount is the figure its text stands for, in whatever notation: 1e2 is 100
// and 1e-300 is 0 (both were refused as 期初金额太大！); a figure no stored figure holds
// (an infinity among them) is refused by the partner's name, and NaN, as a text that is
// no number, refuses the call with nothing written.
TEST_P(BillCashTest, AnOpeningAmountIsTheFigureItsTextStandsFor)
{
    const QString id = QString::number(partner());
    fx->account().exec("update aa_company set name = '期初单位' where companyid = ?", {id});
    const QString tooLarge = QStringLiteral("往来单位【期初单位】的期初金额太大！");
    struct Case {
        const char *sent;
        const char *stored; // empty: refused
        QString message;
    } cases[] = {
        {"1e2", "100", {}},
        {"1.5E3", "1500", {}},
        {"2.5e-1", "0.25", {}},
        {"1e-300", "0", {}},
        {"-1e-300", "0", {}},
        {"0.005", "0.01", {}},
        {"1e14", "", tooLarge},
        {"1e308", "", tooLarge},
        {"inf", "", tooLarge},
        {"-inf", "", tooLarge},
        {"nan", "", {}},
        {"abc", "", {}},
        // At the ledger's limit: the largest amount it keeps is stored to the cent; from
        // 10^13 on a stored amount would read back a cent off (99999999999999.99 as .98)
        // and could never be initialised, so the save refuses it as initialising does.
        {"9999999999999.99", "9999999999999.99", {}},
        {"9999999999999.994", "9999999999999.99", {}},
        {"9999999999999.995", "", tooLarge},
        {"10000000000000", "", tooLarge},
        {"99999999999999.99", "", tooLarge},
        {"-99999999999999.99", "", tooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sent);
        fx->account().exec("update aa_company set startar = 9 where companyid = ?", {id});
        const int lines = logLines();
        const Answer a =
            call(AC_StartBalance,
                 {texts({"9", "0", "1", "12"}), texts({id}), texts({QString::fromLatin1(c.sent)}), texts({"0"})}, -1);
        const QVariant storedValue = fx->account().scalar("select startar from aa_company where companyid = ?", {id});
        const double stored = storedValue.toDouble();
        EXPECT_LE(logLines(), lines + 1);
        if (*c.stored) {
            EXPECT_EQ(a.status, S_OK_) << a.args.value(0).toStringList().value(4).toStdString();
            EXPECT_EQ(stored, QByteArray(c.stored).toDouble());
            EXPECT_EQ(Decimal::fromVariant(storedValue).rounded(2).toString(),
                      Decimal::parse(QString::fromLatin1(c.stored)).toString())
                << "to the cent";
            continue;
        }
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(stored, 9);
        EXPECT_EQ(a.args.value(0).toStringList().value(4), c.message);
    }
}

// Two clerks over one list of opening balances: the amounts each list read go with its
// save, and a partner the other clerk changed since is refused by name with nothing of
// the call written, rather than overwritten by a stale list; a save that leaves such a
// row as read passes it over and stores the rest; initialising never takes amounts its
// clerk did not see.
TEST_P(BillCashTest, OpeningBalancesRefuseARowChangedSinceTheListWasRead)
{
    const QStringList ids{QString::number(partner()), QString::number(partner())};
    fx->account().exec("update aa_company set name = '甲单位' where companyid = ?", {ids[0]});
    // Each array: the amounts sent, the empty element, the amounts as read.
    auto send = [&](int action, const QStringList &ar, const QStringList &ap, const QStringList &readAr,
                    const QStringList &readAp) {
        return call(AC_StartBalance,
                    {texts({"9", QString::number(action), "2", "12", ""}), texts(ids + QStringList{""}),
                     texts(ar + QStringList{""} + readAr), texts(ap + QStringList{""} + readAp)},
                    0);
    };
    auto stored = [&](int i) {
        const RowPacket r =
            fx->account().query("select startar, startap, startstate from aa_company where companyid = ?", {ids[i]});
        return QStringLiteral("%1/%2/%3")
            .arg(Decimal::fromVariant(r.rows[0][0]).toString(), Decimal::fromVariant(r.rows[0][1]).toString(),
                 r.rows[0][2].toString());
    };
    ASSERT_EQ(send(0, {"10", "0"}, {"0", "0"}, {"0", "0"}, {"0", "0"}).status, S_OK_) << dump().toStdString();
    // Both clerks read 10/0 and 0/0; the second stores 20 for the first partner.
    ASSERT_EQ(send(0, {"20", "0"}, {"0", "0"}, {"10", "0"}, {"0", "0"}).status, S_OK_) << dump().toStdString();
    const int before = logLines();

    Answer a = send(0, {"15", "5"}, {"0", "0"}, {"10", "0"}, {"0", "0"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(4), QStringLiteral("往来单位【甲单位】的期初已被他人修改，请刷新后重新输入！"));
    EXPECT_EQ(stored(0), "20/0/0");
    EXPECT_EQ(stored(1), "0/0/0") << "nothing of the call is written";

    // The first row left as read: passed over, the other clerk's amount stays.
    ASSERT_EQ(send(0, {"10", "5"}, {"0", "1"}, {"10", "0"}, {"0", "0"}).status, S_OK_) << dump().toStdString();
    EXPECT_EQ(stored(0), "20/0/0");
    EXPECT_EQ(stored(1), "5/1/0");

    // The same save again after its answer was lost: the stored amounts are the ones
    // sent, which overwrites nobody.
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(send(0, {"20", "7"}, {"0", "1"}, {"20", "5"}, {"0", "1"}).status, S_OK_)
            << run << dump().toStdString();
    EXPECT_EQ(stored(1), "7/1/0");
    ASSERT_EQ(send(0, {"20", "5"}, {"0", "1"}, {"20", "7"}, {"0", "1"}).status, S_OK_) << dump().toStdString();

    // Initialising from the stale list, the row edited or not.
    for (const char *sent : {"10", "25"}) {
        a = send(1, {QString::fromLatin1(sent), "5"}, {"0", "1"}, {"10", "5"}, {"0", "1"});
        EXPECT_EQ(a.status, E_FAIL_) << sent;
        EXPECT_EQ(a.result.value(4), QStringLiteral("往来单位【甲单位】的期初已被他人修改，请刷新后重新输入！"));
        EXPECT_EQ(count("select count(*) from aa_company where startstate <> 0"), 0);
    }
    EXPECT_EQ(logLines(), before) << "refused by name, not logged: " << dump().toStdString();

    // A list read afresh initialises.
    ASSERT_EQ(send(1, {"20", "5"}, {"0", "1"}, {"20", "5"}, {"0", "1"}).status, S_OK_) << dump().toStdString();
    EXPECT_EQ(stored(0), "20/0/1");
    EXPECT_EQ(stored(1), "5/1/1");
}

TEST_P(BillCashTest, BadDebtWriteOffAndUndo)
{
    const qint64 c = partner();
    const qint64 payable = openItem(c, 1, 80);
    const QString id = QString::number(payable);
    struct Case {
        QStringList request;
        qint32 status;
        const char *message;
        int baddebt;
    };
    const Case cases[] = {
        {{"0", "0", id}, E_FAIL_, "往来单据不存在！", 0},      // the item is a payable
        {{"0", "1", id}, S_OK_, "", 1},                        // written off
        {{"0", "1", id}, E_FAIL_, "该单据已注销！", 1},
        {{"1", "1", id}, S_OK_, "", 0},                        // taken back
        {{"1", "1", id}, E_FAIL_, "该单据未注销！", 0},
        {{"0", "1", "999999"}, E_FAIL_, "往来单据不存在！", 0},
    };
    const int before = logLines();
    for (const Case &k : cases) {
        const Answer a = simple(AA_BaddebtAnnul, k.request);
        EXPECT_EQ(a.status, k.status) << k.request.join(',').toStdString();
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(k.message)) << k.request.join(',').toStdString();
        EXPECT_EQ(count("select baddebt from ac_counteract where counteractid = ?", {payable}), k.baddebt);
    }
    EXPECT_EQ(logLines(), before) << "refusals write no log line";
    EXPECT_EQ(unexplained(), QStringList());
    // A settled item cannot be written off.
    ASSERT_EQ(openitems::Ledger(fx->account(), {}).counteract(payable, Decimal::fromInt(80)), QString());
    EXPECT_EQ(simple(AA_BaddebtAnnul, {"0", "1", id}).result.value(0), QStringLiteral("该单据已结清，不能注销！"));
}

// Taking a write-off back owes the partner's side again what was open, which may take
// the partner's figure beyond what the ledger keeps to the cent once other items were
// posted meanwhile: that is refused by the partner's name, the item staying written off
// and every figure as it was; within the limit it gives back exactly the open amount.
TEST_P(BillCashTest, TakingAWriteOffBackKeepsThePartnersFiguresWithinTheLedger)
{
    const qint64 c = partner();
    fx->account().exec("update aa_company set name = '大户' where companyid = ?", {c});
    auto post = [&](int source, const char *total) {
        const ProcResult r = callProcedure(QStringLiteral("ac_postitem"), fx->account(),
                                           ProcArgs()
                                               .integer(QStringLiteral("@iSide"), 0)
                                               .integer(QStringLiteral("@iChargetype"), 11)
                                               .integer(QStringLiteral("@iSourceid"), 9000 + source)
                                               .integer(QStringLiteral("@iCompanyid"), c)
                                               .text(QStringLiteral("@strTotal"), QString::fromLatin1(total), 30),
                                           QString(), nullptr, nullptr);
        EXPECT_EQ(r.ret, 0) << r.message.toStdString();
        return fx->account()
            .scalar("select counteractid from ac_counteract where chargetype = 11 and referbillid = ?", {9000 + source})
            .toLongLong();
    };
    auto ar = [&] {
        return Decimal::fromVariant(fx->account().scalar("select ar from aa_company where companyid = ?", {c}))
            .rounded(2)
            .toString();
    };
    const qint64 first = post(1, "6000000000000.01");
    ASSERT_EQ(openitems::Ledger(fx->account(), {}).counteract(first, Decimal::parse(u"0.01")), QString());
    ASSERT_EQ(simple(AA_BaddebtAnnul, {"0", "0", QString::number(first)}).status, S_OK_);
    EXPECT_EQ(ar(), "0");
    post(2, "5000000000000");
    const int lines = logLines();
    const Answer a = simple(AA_BaddebtAnnul, {"1", "0", QString::number(first)});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("往来单位【大户】的应收应付金额太大！"));
    EXPECT_EQ(logLines(), lines) << "a refusal writes no log line";
    EXPECT_EQ(count("select baddebt from ac_counteract where counteractid = ?", {first}), 1);
    EXPECT_EQ(ar(), "5000000000000");
    EXPECT_EQ(unexplained(), QStringList());
    // With room again the undo owes exactly what was open, once.
    const qint64 second =
        fx->account().scalar("select counteractid from ac_counteract where referbillid = 9002").toLongLong();
    ASSERT_EQ(openitems::Ledger(fx->account(), {}).counteract(second, Decimal::parse(u"4000000000000")), QString());
    ASSERT_EQ(simple(AA_BaddebtAnnul, {"1", "0", QString::number(first)}).status, S_OK_);
    EXPECT_EQ(ar(), "7000000000000");
    EXPECT_EQ(simple(AA_BaddebtAnnul, {"1", "0", QString::number(first)}).result.value(0),
              QStringLiteral("该单据未注销！"));
    EXPECT_EQ(ar(), "7000000000000");
    EXPECT_EQ(unexplained(), QStringList());
}

// Taking a settlement back (a cash bill's or an offsetting's un-audit) owes its amount
// again: where items posted since leave the partner no room for it within what the
// ledger keeps to the cent, it is refused by the partner's name with nothing written,
// for one item and for a bill's batch alike.
TEST_P(BillCashTest, TakingASettlementBackKeepsThePartnersFiguresWithinTheLedger)
{
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "a batch" : "one item");
        const qint64 c = partner();
        fx->account().exec("update aa_company set name = '大户' where companyid = ?", {c});
        const int base = batch ? 9100 : 9200;
        auto post = [&](int source, const char *total) {
            const ProcResult r = callProcedure(QStringLiteral("ac_postitem"), fx->account(),
                                               ProcArgs()
                                                   .integer(QStringLiteral("@iSide"), 1)
                                                   .integer(QStringLiteral("@iChargetype"), 25)
                                                   .integer(QStringLiteral("@iSourceid"), base + source)
                                                   .integer(QStringLiteral("@iCompanyid"), c)
                                                   .text(QStringLiteral("@strTotal"), QString::fromLatin1(total), 30),
                                               QString(), nullptr, nullptr);
            EXPECT_EQ(r.ret, 0) << r.message.toStdString();
            return fx->account()
                .scalar("select counteractid from ac_counteract where chargetype = 25 and referbillid = ?",
                        {base + source})
                .toLongLong();
        };
        auto ap = [&] {
            return Decimal::fromVariant(fx->account().scalar("select ap from aa_company where companyid = ?", {c}))
                .rounded(2)
                .toString();
        };
        openitems::Ledger ledger(fx->account(), {});
        auto counteract = [&](qint64 item, const char *amount) {
            const Decimal d = Decimal::parse(QString::fromLatin1(amount));
            return batch ? ledger.counteract(QList<openitems::Ledger::Settlement>{{item, d}})
                         : ledger.counteract(item, d);
        };
        const qint64 first = post(1, "9000000000000");
        ASSERT_EQ(counteract(first, "8000000000000"), QString());
        post(2, "8000000000000");
        EXPECT_EQ(ap(), "9000000000000");
        EXPECT_EQ(counteract(first, "-8000000000000"), QStringLiteral("往来单位【大户】的应收应付金额太大！"));
        EXPECT_EQ(settled(first), 8e12) << "nothing written";
        EXPECT_EQ(ap(), "9000000000000");
        EXPECT_EQ(counteract(first, "-999999999999.99"), QString()) << "what still has room";
        EXPECT_EQ(ap(), "9999999999999.99");
        // Settling an item of a negative amount raises the figure too: a return of
        // 7000000000000 less, then 8000000000000 owed twice, may not be settled whole.
        const qint64 other = partner();
        fx->account().exec("update aa_company set name = '退货户' where companyid = ?", {other});
        for (const auto &[source, total] : {std::pair{5, "-7000000000000"}, {3, "8000000000000"}, {4, "8000000000000"}})
            ASSERT_EQ(ledger.post({.side = openitems::Side::Payable,
                                   .chargeType = 25,
                                   .sourceId = base + source,
                                   .partnerId = other,
                                   .total = Decimal::parse(QString::fromLatin1(total))}),
                      QString());
        const qint64 back = fx->account()
                                .scalar("select counteractid from ac_counteract where referbillid = ?", {base + 5})
                                .toLongLong();
        EXPECT_EQ(counteract(back, "-7000000000000"), QStringLiteral("往来单位【退货户】的应收应付金额太大！"));
        EXPECT_EQ(settled(back), 0.0);
        EXPECT_EQ(counteract(back, "-999999999999.99"), QString()) << "what still has room";
        EXPECT_EQ(unexplained(), QStringList());
    }
}

// Taking back what a source booked on an account (a receipt's un-audit) moves the
// account by the lines' sum; where the account paid out since what it took in, that
// may leave it beyond what the ledger keeps to the cent: refused by the account's name,
// its amount and lines as they were; with room, the amount is its journal's again.
TEST_P(BillCashTest, TakingBookingsBackKeepsTheAccountWithinTheLedger)
{
    const qint64 box = account("保险柜");
    openitems::Ledger ledger(fx->account(), {});
    auto amount = [&] {
        return Decimal::fromVariant(
                   fx->account().scalar("select amount from aa_chargeaccount where chargeaccountid = ?", {box}))
            .rounded(2)
            .toString();
    };
    ASSERT_EQ(ledger.book(box, Decimal::parse(u"9000000000000"), 3, 0, 1), QString());
    ASSERT_EQ(ledger.book(box, Decimal::parse(u"-9500000000000"), 3, 1, 2), QString());
    ASSERT_EQ(ledger.book(box, Decimal::parse(u"-9000000000000"), 3, 1, 3), QString());
    EXPECT_EQ(amount(), "-9500000000000");
    EXPECT_EQ(ledger.unbook(3, 0, 1), QStringLiteral("结算账户【保险柜】的金额太大！"));
    EXPECT_EQ(amount(), "-9500000000000");
    EXPECT_EQ(count("select count(*) from ac_accountjournal where chargeaccountid = ?", {box}), 3);
    EXPECT_EQ(ledger.unbook(3, 1, 3), QString());
    EXPECT_EQ(ledger.unbook(3, 0, 1), QString());
    EXPECT_EQ(amount(), "-9500000000000");
    EXPECT_EQ(count("select count(*) from ac_accountjournal where chargeaccountid = ?", {box}), 1);
    EXPECT_EQ(unexplained(), QStringList());
}

// Writing off moves the partner's balance; the rights of both directions and the scope
// of the item lists are the server's, whatever the client sends.
TEST_P(BillCashTest, BadDebtRightsAndScope)
{
    const qint64 department = fx->account().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 other = fx->account().insert("insert into aa_department (name) values ('二部')", {}, "departmentid");
    const qint64 c = partner();
    // A partner's department is its salesman's.
    const qint64 salesman = fx->account().insert("insert into aa_staff (tablecode, name, departmentid) values ('S1', '业务员', ?)",
                                                 {other}, "staffid");
    fx->account().exec("update aa_company set salesmanid = ? where companyid = ?", {salesman, c});
    const qint64 mine = operatorWith({"2300611", "2700202"});
    const qint64 theirs = operatorWith({"2300611"});
    const qint64 bound = operatorWith({"2300611", "2301111"});
    fx->account().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, department});
    const qint64 item = openItem(c, 0, 120);
    fx->account().exec("update ac_counteract set opid = ? where counteractid = ?", {theirs, item});
    const QString id = QString::number(item);
    struct Case {
        qint64 who;
        const char *action, *message;
        int baddebt;
    };
    const Case cases[] = {
        {mine, "0", "往来单据不存在！", 0},                 // another operator's item
        {bound, "0", "往来单据不存在！", 0},                // a partner of another department
        {theirs, "1", "您没有此项权限，请联系管理员！", 0}, // the undo needs 2301111
        {theirs, "0", "", 1},
        {theirs, "1", "您没有此项权限，请联系管理员！", 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.who);
        actAs(k.who);
        const Answer a = simple(AA_BaddebtAnnul, {k.action, "0", id});
        EXPECT_EQ(a.status, *k.message ? E_FAIL_ : S_OK_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(k.message));
        EXPECT_EQ(count("select baddebt from ac_counteract where counteractid = ?", {item}), k.baddebt);
    }
    EXPECT_DOUBLE_EQ(figure("ar", c), 0);
    EXPECT_DOUBLE_EQ(figure("balance", c), 0);
    fx->account().exec("update aa_staff set departmentid = ? where staffid = ?", {department, salesman});
    actAs(bound);
    EXPECT_EQ(simple(AA_BaddebtAnnul, {"1", "0", id}).status, S_OK_);
    EXPECT_DOUBLE_EQ(figure("ar", c), 120);
    EXPECT_EQ(unexplained(), QStringList());
}

// A receipt's rows settle only items the clerk's item lists show him, as the open-item
// picker lists them: under 2700202 the items he made. A row naming another's item,
// written by a new bill, an added row or a changed one, is refused as gone and nothing
// is kept; the rows that stood before (added by an administrator) stay his bill's, and
// changing his own rows or the header beside them is his to do.
TEST_P(BillCashTest, ARowSettlesOnlyAnItemInTheClerksScope)
{
    const qint64 c = partner(), cash = account();
    const qint64 clerk = salesmanWith({"2300103", "2300104", "2300107", "2700202"});
    const qint64 mine = openItem(c, 0, 300), other = openItem(c, 0, 200), third = openItem(c, 0, 100);
    fx->account().exec("update ac_counteract set opid = ? where counteractid = ?", {clerk, mine});
    fx->account().exec("update ac_counteract set opid = ? where counteractid <> ?", {operatorWith({}), mine});
    const QString cols =
        QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid,salesmanid");
    auto receipt = [&](const QString &amount, const QStringList &rows, int audit) {
        return save(
            cashHeader(0, 1, 0, cols,
                       QStringLiteral("0,0,'2013-11-20',%1,%1,12,%2,%3,%4").arg(amount).arg(c).arg(cash).arg(clerk),
                       int(rows.size() / 5), audit),
            rows);
    };
    // A change of the bill: its SET list (none: header mode 0), inserted and changed rows.
    auto edit = [&](qint64 id, const QString &set, const QStringList &inserted, const QStringList &changed, int audit) {
        QStringList head = cashHeader(0, set.isEmpty() ? 0 : 2, id, "", set, int(inserted.size() / 5), audit);
        head[8] = QString::number(changed.size() / 4);
        return save(head, inserted, changed);
    };
    const QString gone = QStringLiteral("往来单据不存在，请刷新后重试！");
    actAs(clerk);
    Answer a = receipt("250", cashRow(mine, "50") + cashRow(other, "200"), 1);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), gone);
    EXPECT_EQ(count("select count(*) from ac_cash"), 0);
    a = receipt("50", cashRow(mine, "50"), 0);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
    const qint64 id = a.result[2].toLongLong();
    const qint64 row = count("select cashdetailid from ac_cashdetail where cashid = ?", {id});

    struct Case {
        const char *what;
        QString set;
        QStringList inserted, changed;
        bool done;
    };
    const QString key = QStringLiteral("cashdetailid=%1").arg(row);
    const Case cases[] = {
        {"another's item added", "aramount=250,factaramount=250", cashRow(other, "200"), {}, false},
        {"the row moved to another's item",
         {},
         {},
         {QStringLiteral("counteractid=%1").arg(other), key, "cashdetailid=0", key},
         false},
        {"his own row changed", "aramount=60,factaramount=60", {}, {"amount=60", key, "cashdetailid=0", key}, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        a = edit(id, k.set, k.inserted, k.changed, 0);
        EXPECT_EQ(a.status, k.done ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        if (!k.done)
            EXPECT_EQ(a.result.value(0), gone);
        EXPECT_EQ(count("select count(*) from ac_cashdetail where cashid = ? and counteractid <> ?", {id, mine}), 0);
    }
    // An administrator adds another's item; the clerk still changes the bill's header and
    // his own row beside it, and audits it.
    actAs(1, true);
    ASSERT_EQ(edit(id, "aramount=160,factaramount=160", cashRow(third, "100"), {}, 0).status, S_OK_)
        << dump().toStdString();
    actAs(clerk);
    a = edit(id, "remark='改',aramount=170,factaramount=170", {}, {"amount=70", key, "cashdetailid=0", key}, 1);
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
    EXPECT_DOUBLE_EQ(settled(mine), 70);
    EXPECT_DOUBLE_EQ(settled(third), 100);
    EXPECT_DOUBLE_EQ(settled(other), 0);
    EXPECT_EQ(unexplained(), QStringList());
}

// The item lists change the reminder date and remark of one item in scope at a time.
TEST_P(BillCashTest, ReminderDateAndRemarkOfOneItem)
{
    const qint64 c = partner();
    const qint64 first = openItem(c, 0, 10), second = openItem(c, 0, 20);
    const qint64 clerk = operatorWith({"2300604", "2700202"});
    fx->account().exec("update ac_counteract set opid = ? where counteractid = ?", {clerk, first});
    actAs(clerk);
    auto update = [&](const QString &set, const QString &where) {
        return simple(AA_Update1, {"ac_counteract", set, where, "counteractid<0", where, "0"});
    };
    const QString one = QStringLiteral("counteractid=%1").arg(first);
    const QString fifty = QString(50, QChar(0x4e2d)), fiftyOne = QString(51, QChar(0x4e2d));
    struct Case {
        QString set, where;
        bool done;
        const char *message; // nullptr: any
    };
    const Case cases[] = {
        {"warndate='2024-06-10',remark='" + fifty + "'", one, true, ""},
        {"remark='" + fiftyOne + "'", one, false, "备注太长，请重新输入！"},
        {"warndate=NULL", one, true, ""},
        {"remark='x'", QStringLiteral("companyid=%1").arg(c), false, nullptr},            // two items
        {"remark='x'", QStringLiteral("counteractid=%1").arg(second), false, "往来单据不存在！"}, // not his
        {"totalamount=1", one, false, nullptr},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.set.toStdString());
        const Answer a = update(k.set, k.where);
        EXPECT_EQ(a.status, k.done ? S_OK_ : E_FAIL_);
        if (k.message)
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(k.message));
    }
    EXPECT_EQ(fx->account().scalar("select remark from ac_counteract where counteractid = ?", {first}).toString(), fifty);
    EXPECT_TRUE(fx->account().scalar("select warndate from ac_counteract where counteractid = ?", {first}).isNull());
    EXPECT_EQ(count("select count(*) from ac_counteract where remark = 'x' or totalamount = 1"), 0);
}

// Storing needs 2300404 and initialising 2300407; a negative amount or a stopped
// partner refuses the whole request, its message after the request's elements (the
// form shows it); initialising posts the amounts above 0 as open
// items that the balances show.
TEST_P(BillCashTest, OpeningBalancesRightsRefusalsAndInitialisation)
{
    const qint64 p1 = partner(), p2 = partner(), stopped = partner();
    fx->account().exec("update aa_company set useflag = 1 where companyid = ?", {stopped});
    auto send = [&](int action, const QList<qint64> &who, const QStringList &ar, const QStringList &ap) {
        QStringList ids;
        for (qint64 w : who)
            ids << QString::number(w);
        return call(AC_StartBalance, {texts({"9", QString::number(action), QString::number(ids.size()), "12"}), texts(ids),
                                      texts(ar), texts(ap)},
                    -1);
    };
    const qint64 storer = operatorWith({"2300404"}), initialiser = operatorWith({"2300407"});
    fx->account().exec("update aa_company set name = '乙方' where companyid = ?", {p2});
    fx->account().exec("update aa_company set name = '停用单位' where companyid = ?", {stopped});
    struct Case {
        const char *what;
        qint64 who;
        int action;
        QList<qint64> partners;
        QStringList ar, ap;
        bool done;
        const char *message; // the request's [4] as it comes back
    };
    const Case cases[] = {
        {"store without the right", initialiser, 0, {p1}, {"5"}, {"0"}, false, "您没有此项权限，请联系管理员！"},
        {"initialise without the right", storer, 1, {p1}, {"5"}, {"0"}, false, "您没有此项权限，请联系管理员！"},
        {"a negative amount among good rows",
         storer,
         0,
         {p1, p2},
         {"5", "-1"},
         {"0", "0"},
         false,
         "往来单位【乙方】的期初金额不能小于0！"},
        {"an amount beyond a figure",
         storer,
         0,
         {p1, p2},
         {"5", "1"},
         {"0", "100000000000000"},
         false,
         "往来单位【乙方】的期初金额太大！"},
        {"a stopped partner among good rows",
         storer,
         0,
         {p1, stopped},
         {"5", "1"},
         {"0", "0"},
         false,
         "往来单位【停用单位】已停用！"},
        {"a partner that is gone",
         storer,
         0,
         {p1, 999999},
         {"5", "1"},
         {"0", "0"},
         false,
         "往来单位（999999）不存在，请刷新后重试！"},
        {"initialising an amount the ledger does not keep",
         initialiser,
         1,
         {p1, p2},
         {"5", "0"},
         {"0", "10000000000000"},
         false,
         "往来单位【乙方】的期初金额太大！"},
        {"store", storer, 0, {p1, p2}, {"5", ""}, {"0", "2.5"}, true, ""},
        {"initialise", initialiser, 1, {p1, p2}, {"100", "0"}, {"0", "40.25"}, true, ""},
    };
    const int logged = logLines();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        actAs(k.who);
        const int before = count("select count(*) from aa_company where startar <> 0 or startap <> 0 or startstate <> 0");
        const Answer a = send(k.action, k.partners, k.ar, k.ap);
        EXPECT_EQ(a.status, k.done ? S_OK_ : E_FAIL_);
        const QVariantList master = a.args.value(0).toList();
        ASSERT_EQ(master.size(), 5);
        EXPECT_EQ(master.value(1).toString(), QString::number(k.action)) << "the request's elements stay as sent";
        EXPECT_EQ(master.value(4).toString(), QString::fromUtf8(k.message));
        if (!k.done)
            EXPECT_EQ(count("select count(*) from aa_company where startar <> 0 or startap <> 0 or startstate <> 0"), before);
    }
    EXPECT_EQ(logLines(), logged) << "refusals write no log line: " << dump().toStdString();
    EXPECT_EQ(count("select count(*) from aa_company where startstate = 1"), 2);
    EXPECT_DOUBLE_EQ(figure("ar", p1), 100);
    EXPECT_DOUBLE_EQ(figure("ap", p2), 40.25);
    EXPECT_DOUBLE_EQ(figure("balance", p2), -40.25);
    EXPECT_EQ(count("select count(*) from ac_counteract"), 2) << "nothing for amounts of 0";
    EXPECT_EQ(count("select count(*) from ac_counteract where billtype = 0 and chargetype = 8 and referbillid = ?", {p1}), 1);
    EXPECT_EQ(count("select count(*) from ac_counteract where billtype = 1 and chargetype = 30 and referbillid = ?", {p2}), 1);
    EXPECT_EQ(unexplained(), QStringList());
    // The grid sends the initialised rows again at its next save: passed over, nothing posted twice.
    actAs(storer);
    EXPECT_EQ(send(0, {p1, p2}, {"100", "0"}, {"0", "40.25"}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from ac_counteract"), 2);
}

// Rebate bills: the kind decides the side and the item's kind; the audit posts the
// item with the cash part paid and booked on the method's account; the header's rules
// hold at creation and change; un-audit and delete by the query's rights.
TEST_P(BillCashTest, RebateBillsPostTheirItemThroughTheLedger)
{
    const qint64 c = partner(), bank = account("银行");
    const qint64 method = fx->account().insert("insert into aa_chargetype (name, chargeaccountid) values ('转账', ?)", {bank},
                                               QStringLiteral("chargetypeid"));
    // company: the partner as the client writes it (empty: the fixture's).
    auto create = [&](int kind, const QString &total, const QString &paid, bool withMethod, int audit,
                      const QString &company = {}) {
        QString cols = QStringLiteral("billtype,billdate,totalamount,payamount,opid,companyid");
        QString vals = QStringLiteral("%1,'2013-11-20',%2,%3,12,%4")
                           .arg(kind)
                           .arg(total, paid, company.isEmpty() ? QString::number(c) : company);
        if (withMethod)
            cols += ",chargetypeid", vals += QStringLiteral(",%1").arg(method);
        return save({"3", "2", "1", "0", "cashid", cols, vals, "0", "0", "0", "12", QString::number(audit), ""});
    };
    struct Kind {
        int kind, side, itemKind;
    };
    const Kind kinds[] = {{0, 0, 16}, {1, 0, 16}, {2, 1, 35}, {3, 1, 35}, {4, 0, 17}, {8, 0, 17}, {9, 1, 36}, {13, 1, 36}};
    double expected = 0;
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.kind);
        const Answer a = create(k.kind, "100", "30", true, 1);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
        EXPECT_TRUE(a.result[1].startsWith(QStringLiteral("FL"))) << a.result[1].toStdString();
        EXPECT_EQ(count("select count(*) from ac_counteract where billtype = ? and chargetype = ? and referbillid = ? "
                        "and totalamount = 100 and payamount = 30 and referamount = 30",
                        {k.side, k.itemKind, a.result[2]}),
                  1);
        expected += k.side == 0 ? 30 : -30;
        EXPECT_DOUBLE_EQ(money(bank), expected);
    }
    EXPECT_DOUBLE_EQ(figure("ar", c), 4 * 70);
    EXPECT_DOUBLE_EQ(figure("ap", c), 4 * 70);
    EXPECT_EQ(unexplained(), QStringList());

    struct Refusal {
        const char *what;
        int kind;
        QString total, paid;
        bool withMethod;
        const char *message;
        QString company = {};
    };
    const Refusal refusals[] = {
        {"paid above the total", 0, "100", "100.01", true, "现结金额大于返利金额，请重新输入"},
        {"a negative paid part", 0, "100", "-1", true, "现结金额不能小于零，请重新输入"},
        {"a total of 0", 0, "0", "0", true, "返利金额必须大于零，请重新输入"},
        {"cash without a method", 0, "100", "10", false, "现结金额需指定结算方式！"},
        {"a total of 10^14", 0, "100000000000000", "0", true, "单据的总金额太大！"},
        {"a paid part of 16 nines", 0, "100", "9999999999999999", true, "单据的总金额太大！"},
        {"an unknown kind", 14, "100", "0", true, "单据类型错误！"},
        {"no partner", 0, "100", "0", true, "往来单位不能为空，请重新选择！", "null"},
        {"a partner not on file", 0, "100", "0", true, "往来单位不存在，请重新选择！", "999999"},
    };
    const int before = count("select count(*) from ac_rebate");
    for (const Refusal &k : refusals) {
        SCOPED_TRACE(k.what);
        const Answer a = create(k.kind, k.total, k.paid, k.withMethod, 0, k.company);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(k.message));
    }
    EXPECT_EQ(count("select count(*) from ac_rebate"), before);
    EXPECT_EQ(create(0, "100", "100", true, 0).status, S_OK_) << "paid equal to the total";

    // The editor's SET lists: the partner stays; the rules hold after a change.
    const Answer draft = create(9, "50", "0", false, 0);
    ASSERT_EQ(draft.status, S_OK_);
    const qint64 id = draft.result[2].toLongLong();
    auto edit = [&](const QString &set, int audit = 0) {
        return save({"3", "2", set.isEmpty() ? "0" : "2", QString::number(id), "cashid", "", set, "0", "0", "0", "12",
                     QString::number(audit), ""});
    };
    EXPECT_EQ(edit(QStringLiteral("companyid=%1").arg(partner())).status, E_FAIL_);
    EXPECT_EQ(edit("payamount=60").result.value(0), QStringLiteral("现结金额大于返利金额，请重新输入"));
    ASSERT_EQ(edit("totalamount=80,remark='年终''奖'").status, S_OK_) << dump().toStdString();
    EXPECT_EQ(fx->account().scalar("select remark from ac_rebate where rebateid = ?", {id}).toString(), QStringLiteral("年终'奖"));
    EXPECT_EQ(count("select count(*) from ac_rebate where rebateid = ? and companyid = ? and totalamount = 80", {id, c}), 1);

    // Audited by the query's right alone; settled by a payment, its un-audit is refused;
    // un-audit and delete need the query's codes.
    actAs(operatorWith({"2301007"}));
    ASSERT_EQ(edit(QString(), 1).status, S_OK_) << dump().toStdString();
    actAs(operatorWith({"2300904"}));
    EXPECT_EQ(edit("remark='x'").result.value(0), QStringLiteral("单据已审核，不能修改！"));
    const qint64 item = fx->account().scalar("select counteractid from ac_counteract where chargetype = 36 and referbillid = ?",
                                             {id}).toLongLong();
    ASSERT_EQ(openitems::Ledger(fx->account(), {}).counteract(item, Decimal::fromInt(5)), QString());
    const QString rid = QString::number(id);
    actAs(operatorWith({"2300308"}));
    EXPECT_EQ(simple(AA_NoPassDelBill, {"3", "0", "2", rid, "12"}).status, E_FAIL_) << "a cash bill's code";
    actAs(operatorWith({"2301008", "2301005"}));
    Answer a = simple(AA_NoPassDelBill, {"3", "0", "2", rid, "12"});
    EXPECT_EQ(a.result.value(0), QStringLiteral("该单据已结算，不能反审核！"));
    ASSERT_EQ(openitems::Ledger(fx->account(), {}).counteract(item, Decimal::fromInt(-5)), QString());
    EXPECT_EQ(simple(AA_NoPassDelBill, {"3", "1", "2", rid, "12"}).result.value(0), QStringLiteral("单据已审核，不能删除！"));
    ASSERT_EQ(simple(AA_NoPassDelBill, {"3", "0", "2", rid, "12"}).status, S_OK_) << dump().toStdString();
    EXPECT_EQ(count("select count(*) from ac_counteract where chargetype = 36 and referbillid = ?", {id}), 0);
    ASSERT_EQ(simple(AA_NoPassDelBill, {"3", "1", "2", rid, "12"}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from ac_rebate where rebateid = ?", {id}), 0);
    EXPECT_EQ(unexplained(), QStringList());
}

// The item a cash advance or a rebate bill posts at its audit is the bill maker's, not
// the auditor's: a clerk under 2700202 finds it in the picker, the auditor under it does not.
TEST_P(BillCashTest, AnAuditedBillsItemIsItsMakers)
{
    const qint64 c = partner(), cash = account();
    const qint64 clerk = operatorWith({"2700202"}), auditor = operatorWith({"2700202"});
    struct Case {
        const char *what;
        QStringList made;                         // the save as the maker sends it, not audited
        std::function<QStringList(qint64)> audit; // the audit of the bill saved
        int side, itemKind;
    };
    const QString advance =
        QStringLiteral("billtype,chargetype,billdate,aramount,discamount,opid,chargeaccountid,companyid");
    const QString rebate = QStringLiteral("billtype,billdate,totalamount,payamount,opid,companyid");
    const Case cases[] = {
        {"预收款 receipt",
         cashHeader(0, 1, 0, advance, QStringLiteral("0,1,'2013-11-20',300,0,12,%1,%2").arg(cash).arg(c), 0, 0),
         [&](qint64 id) { return cashHeader(0, 0, id, "", "", 0, 1); }, 1, 20},
        {"rebate bill",
         {"3", "2", "1", "0", "cashid", rebate, QStringLiteral("0,'2013-11-20',100,0,12,%1").arg(c), "0", "0", "0",
          "12", "0", ""},
         [&](qint64 id) {
             return QStringList{"3", "2", "0", QString::number(id), "cashid", "", "", "0", "0", "0", "12", "1", ""};
         },
         0,
         16},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        actAs(clerk, true); // rights aside: the clerk makes the bill
        Answer a = save(k.made);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
        const qint64 id = a.result[2].toLongLong();
        actAs(auditor, true);
        a = save(k.audit(id));
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
        const QString item = QStringLiteral("a.referbillid=%1 and a.chargetype=%2").arg(id).arg(k.itemKind);
        EXPECT_EQ(count("select opid from ac_counteract a where " + item), clerk);
        for (const auto &[who, rows] : {std::pair{clerk, 1}, std::pair{auditor, 0}}) {
            actAs(who);
            const Answer listed = call(AA_Query, {texts({"0", "0", "58", "1", " " + item}), QVariant()}, 1);
            EXPECT_EQ(listed.status, S_OK_) << dump().toStdString();
            EXPECT_EQ(fx->session().queryClt.rows.size(), rows) << who;
        }
    }
}

// The header's settlement method, invoice kind, item (cash bills), department and
// salesman of a rebate bill and of a cash bill are on file or none, as the forms' boxes
// take them from their lists (a salesman in use with the salesman flag): a bill naming a
// department or salesman that is not there falls out of every list scoped by them. Each
// is refused with its box's message, through a new bill and through a change of an open
// one; none (0, null) and a record on file are taken. A bill without a bill date, which no form sends, fails with the
// default text and one log line. Nothing is written. An audit alone checks none of it
// again: a bill whose department was removed since its save is still audited.
TEST_P(BillCashTest, HeaderLookupsAreOnFileAndTheBillHasItsDate)
{
    const qint64 c = partner(), cash = account();
    const qint64 method = fx->account().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)",
                                               {cash}, QStringLiteral("chargetypeid"));
    const qint64 department =
        fx->account().insert("insert into aa_department (name) values ('财务部')", {}, QStringLiteral("departmentid"));
    const qint64 invoice =
        fx->account().insert("insert into aa_invoice (name) values ('普通发票')", {}, QStringLiteral("invoiceid"));
    const qint64 item = fx->account().insert("insert into aa_chargeitem (name, typeflag) values ('货款', 0)", {},
                                             QStringLiteral("chargeitemid"));
    const qint64 salesman = fx->account().insert(
        "insert into aa_staff (tablecode, name, salesman) values ('Y1', '业务员甲', 1)", {}, QStringLiteral("staffid"));
    // The salesman boxes list staff in use with the salesman flag.
    const qint64 clerk = fx->account().insert("insert into aa_staff (tablecode, name) values ('Y2', '文员')", {},
                                              QStringLiteral("staffid"));
    const qint64 left =
        fx->account().insert("insert into aa_staff (tablecode, name, salesman, useflag) values ('Y3', '离职', 1, 1)",
                             {}, QStringLiteral("staffid"));
    const struct {
        int kind; // 2 rebate, 0 receipt
        const char *table, *key;
        QString cols, vals;
    } kinds[] = {
        {2, "ac_rebate", "rebateid", "billtype,billdate,totalamount,payamount,opid,companyid",
         QStringLiteral("0,'2013-11-20',100,0,12,%1").arg(c)},
        {0, "ac_cash", "cashid", "billtype,chargetype,billdate,aramount,opid,companyid,chargeaccountid",
         QStringLiteral("0,1,'2013-11-20',100,12,%1,%2").arg(c).arg(cash)},
    };
    struct Case {
        const char *column;
        QString value;
        const char *message; // empty: stored; "-": the default text with a log line
        bool cashOnly;
    } cases[] = {
        {"chargetypeid", "999999", "该结算方式不存在，请重新选择！", false},
        {"invoiceid", "999999", "该发票类别不存在，请重新选择！", false},
        {"chargeitemid", "999999", "该结算项目不存在，请重新选择！", true},
        {"departmentid", "999999", "该业务部门不存在，请重新选择！", false},
        {"salesmanid", "999999", "该业务员不存在，请重新选择！", false},
        {"salesmanid", QString::number(clerk), "该业务员不存在，请重新选择！", false},
        {"salesmanid", QString::number(left), "该业务员不存在，请重新选择！", false},
        {"billdate", "null", "-", false},
        // An empty date text stands for 1900-01-01, no bill date either; a day that is
        // none and full-width digits are no date at all.
        {"billdate", "''", "-", false},
        {"billdate", "'2013-02-29'", "输入的日期不正确，请重新输入！", false},
        {"billdate", QStringLiteral("'２０１３-１１-２０'"), "输入的日期不正确，请重新输入！", false},
        {"chargetypeid", QString::number(method), "", false},
        {"invoiceid", QString::number(invoice), "", false},
        {"chargeitemid", QString::number(item), "", true},
        {"departmentid", QString::number(department), "", false},
        {"salesmanid", QString::number(salesman), "", false},
        {"departmentid", "0", "", false},
        {"salesmanid", "null", "", false},
    };
    for (const auto &k : kinds) {
        const QString table = QString::fromLatin1(k.table), key = QString::fromLatin1(k.key);
        for (const Case &c : cases) {
            if (c.cashOnly && k.kind == 2)
                continue;
            const QString column = QString::fromLatin1(c.column);
            const QString expected = *c.message == '-' ? QStringLiteral("保存失败！") : QString::fromUtf8(c.message);
            const int logged = *c.message == '-' ? 1 : 0;
            const QString what = QStringLiteral("%1 %2=%3").arg(table, column, c.value);
            {
                SCOPED_TRACE(("new " + what).toStdString());
                QStringList cols = k.cols.split(QLatin1Char(',')), vals = k.vals.split(QLatin1Char(','));
                if (const qsizetype at = cols.indexOf(column); at >= 0)
                    vals[at] = c.value;
                else
                    cols << column, vals << c.value;
                const qint64 before = count(QStringLiteral("select count(*) from %1").arg(table));
                const int lines = int(fx->errorLogLines().size());
                const Answer a =
                    save(cashHeader(k.kind, 1, 0, cols.join(QLatin1Char(',')), vals.join(QLatin1Char(',')), 0, 0));
                EXPECT_EQ(a.result.value(0), expected) << dump().toStdString();
                EXPECT_EQ(int(fx->errorLogLines().size()), lines + logged) << dump().toStdString();
                EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(table)), before + (*c.message ? 0 : 1));
            }
            SCOPED_TRACE(("changed " + what).toStdString());
            const Answer made = save(cashHeader(k.kind, 1, 0, k.cols, k.vals, 0, 0));
            ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << dump().toStdString();
            const qint64 id = made.result.value(2).toLongLong();
            const QString read = QStringLiteral("select %1 from %2 where %3 = ?").arg(column, table, key);
            const QVariant was = fx->account().scalar(read, {id});
            const int lines = int(fx->errorLogLines().size());
            const Answer a = save(cashHeader(k.kind, 2, id, {}, column + QLatin1Char('=') + c.value, 0, 0));
            EXPECT_EQ(a.result.value(0), expected) << dump().toStdString();
            EXPECT_EQ(int(fx->errorLogLines().size()), lines + logged) << dump().toStdString();
            const QVariant kept = fx->account().scalar(read, {id});
            if (!*c.message)
                EXPECT_EQ(kept.isNull() ? QStringLiteral("null") : kept.toString(), c.value);
            else
                EXPECT_EQ(kept, was);
        }
        // Saved with a department on file; the department is removed; the audit alone goes on.
        SCOPED_TRACE(table.toStdString());
        const qint64 gone = fx->account().insert("insert into aa_department (name) values ('旧部门')", {},
                                                 QStringLiteral("departmentid"));
        const Answer made = save(cashHeader(k.kind, 1, 0, k.cols + QStringLiteral(",departmentid"),
                                            k.vals + QStringLiteral(",%1").arg(gone), 0, 0));
        ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << dump().toStdString();
        const qint64 id = made.result.value(2).toLongLong();
        fx->account().exec("delete from aa_department where departmentid = ?", {gone});
        const Answer passed = save(cashHeader(k.kind, 0, id, {}, {}, 0, 1));
        EXPECT_EQ(passed.status, S_OK_) << passed.result.value(0).toStdString() << dump().toStdString();
        EXPECT_EQ(count(QStringLiteral("select billstate from %1 where %2 = ?").arg(table, key), {id}), 1);
    }
}

// A rebate's invoice number holds 50 bytes and its remark 100, a Chinese character
// counting two, when the bill is made and when its header changes; the columns hold as
// many characters (PostgreSQL) or any length (SQLite).
TEST_P(BillCashTest, RebateTextsKeepToTheirWidthsInBytes)
{
    const qint64 c = partner();
    auto create = [&](const QString &column, const QString &text) {
        return save({"3", "2", "1", "0", "cashid", "billtype,billdate,totalamount,payamount,opid,companyid," + column,
                     QStringLiteral("0,'2013-11-20',100,0,12,%1,'%2'").arg(c).arg(text), "0", "0", "0", "12", "0", ""});
    };
    const QString chinese25(25, QChar(0x4e2d)), chinese50(50, QChar(0x4e2d));
    struct Case {
        const char *what, *column;
        QString text;
        const char *message; // empty: saved
    } cases[] = {
        {"an invoice number of 50 bytes", "invoiceno", chinese25, ""},
        {"an invoice number of 51 bytes", "invoiceno", chinese25 + "x", "发票号码太长！"},
        {"a remark of 100 bytes", "remark", chinese50, ""},
        {"a remark of 101 bytes", "remark", chinese50 + "x", "备注内容太长！"},
        {"a remark of 51 Chinese", "remark", chinese50 + QChar(0x6587), "备注内容太长！"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const int before = count("select count(*) from ac_rebate");
        Answer a = create(QString::fromLatin1(k.column), k.text);
        EXPECT_EQ(a.status, *k.message ? E_FAIL_ : S_OK_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(k.message));
        EXPECT_EQ(count("select count(*) from ac_rebate"), before + (*k.message ? 0 : 1));
        // The same text given to an unaudited bill by the editor's SET list.
        a = create(QStringLiteral("remark"), QStringLiteral("短"));
        ASSERT_EQ(a.status, S_OK_) << dump().toStdString();
        const qint64 id = a.result[2].toLongLong();
        a = save({"3", "2", "2", QString::number(id), "cashid", "",
                  QStringLiteral("%1='%2'").arg(QString::fromLatin1(k.column), k.text), "0", "0", "0", "12", "0", ""});
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(k.message));
        EXPECT_EQ(
            fx->account()
                .scalar(
                    QStringLiteral("select %1 from ac_rebate where rebateid = ?").arg(QString::fromLatin1(k.column)),
                    {id})
                .toString(),
            *k.message ? QString(k.column == QByteArray("remark") ? QStringLiteral("短") : QString()) : k.text);
    }
}

// A cash bill's invoice, cheque and voucher numbers hold 50 bytes each and its remark
// 100, a Chinese character counting two, when a receipt is made, when its header changes
// and when a transfer's pair is made; the columns hold as many characters (PostgreSQL)
// or any length (SQLite).
TEST_P(BillCashTest, CashBillTextsKeepToTheirWidthsInBytes)
{
    const qint64 c = partner();
    const qint64 cash = account(), bank = account("银行");
    const QString cols =
        QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid");
    const QString vals = QStringLiteral("0,2,'2013-11-20',100,100,12,%1,%2").arg(c).arg(cash);
    const QString chinese25(25, QChar(0x4e2d)), chinese50(50, QChar(0x4e2d));
    struct Case {
        const char *what, *column;
        QString text;
        const char *message; // empty: saved
    } cases[] = {
        {"an invoice number of 50 bytes", "invoiceno", chinese25, ""},
        {"an invoice number of 51 bytes", "invoiceno", chinese25 + "x", "发票号码太长！"},
        {"a cheque number of 30 Chinese", "checkno", QString(30, QChar(0x4e2d)), "支票号码太长！"},
        {"a voucher number of 51 bytes", "docno", chinese25 + "9", "凭证号码太长！"},
        {"a remark of 100 bytes", "remark", chinese50, ""},
        {"a remark of 101 bytes", "remark", chinese50 + "x", "备注内容太长！"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const QString column = QString::fromLatin1(k.column);
        const int before = count("select count(*) from ac_cash");
        Answer a = save(cashHeader(0, 1, 0, cols + "," + column, vals + ",'" + k.text + "'", 0, 1));
        EXPECT_EQ(a.status, *k.message ? E_FAIL_ : S_OK_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(k.message));
        EXPECT_EQ(count("select count(*) from ac_cash"), before + (*k.message ? 0 : 1));
        // The same text given to an unaudited bill by the editor's SET list.
        a = save(cashHeader(0, 1, 0, cols + ",remark", vals + ",'短'", 0, 0));
        ASSERT_EQ(a.status, S_OK_) << dump().toStdString();
        const qint64 id = a.result[2].toLongLong();
        a = save(cashHeader(0, 2, id, "", QStringLiteral("%1='%2'").arg(column, k.text), 0, 0));
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(k.message));
        EXPECT_EQ(fx->account()
                      .scalar(QStringLiteral("select %1 from ac_cash where cashid = ?").arg(column), {id})
                      .toString(),
                  *k.message ? QString(column == QLatin1String("remark") ? QStringLiteral("短") : QString()) : k.text);
        // A transfer's pair with the text on its payment.
        const QString tc = QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,chargeaccountid");
        const QString tp =
            QStringLiteral("billtype,chargetype,billdate,apamount,factapamount,opid,chargeaccountid,") + column;
        const int bills = count("select count(*) from ac_cash");
        a = call(AC_EditBill,
                 {texts({"1", "cashid", tc, QStringLiteral("0,6,'2013-11-20',10,10,12,%1").arg(cash), tp,
                         QStringLiteral("1,7,'2013-11-20',10,10,12,%1,'%2'").arg(bank).arg(k.text), "0", "0", "12", "1",
                         ""}),
                  texts({QString()}), QVariant()},
                 2);
        EXPECT_EQ(a.status, *k.message ? E_FAIL_ : S_OK_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(k.message));
        EXPECT_EQ(count("select count(*) from ac_cash"), bills + (*k.message ? 0 : 2));
    }
    EXPECT_EQ(unexplained(), QStringList());
}

// Clearing the business data takes the cash and rebate bills with the items they
// settled or posted and the journal lines they booked: no audited bill is left that
// names what is gone (it could then be neither un-audited nor deleted).
TEST_P(BillCashTest, ClearingTheBusinessDataTakesTheCashAndRebateBills)
{
    const qint64 c = partner(), cash = account();
    const qint64 item = openItem(c, 0, 500);
    const QString cols = QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid");
    ASSERT_EQ(save(cashHeader(0, 1, 0, cols, QStringLiteral("0,0,'2013-11-20',300,300,12,%1,%2").arg(c).arg(cash), 1, 1),
                   cashRow(item, "300"))
                  .status,
              S_OK_)
        << dump().toStdString();
    ASSERT_EQ(save(cashHeader(1, 1, 0, QStringLiteral("billtype,chargetype,billdate,apamount,factapamount,opid,chargeaccountid"),
                              QStringLiteral("1,5,'2013-11-20',20,20,12,%1").arg(cash), 0, 0))
                  .status,
              S_OK_);
    ASSERT_EQ(save({"3", "2", "1", "0", "cashid", "billtype,billdate,totalamount,payamount,opid,companyid",
                    QStringLiteral("0,'2013-11-20',80,0,12,%1").arg(c), "0", "0", "0", "12", "1", ""})
                  .status,
              S_OK_)
        << dump().toStdString();
    ASSERT_EQ(transferPair("10", cash, account("银行"), 1).status, S_OK_) << dump().toStdString();

    const ProcResult r =
        callProcedure(QStringLiteral("xt_cleardata"), fx->account(), ProcArgs(), QString(), &fx->session(), nullptr);
    ASSERT_EQ(r.ret, 0) << r.message.toStdString();
    for (const char *table : {"ac_cash", "ac_cashdetail", "ac_rebate", "ac_counteract", "ac_accountjournal"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table))), 0);
    }
    EXPECT_DOUBLE_EQ(money(cash), 0);
    EXPECT_DOUBLE_EQ(figure("balance", c), 0);
    EXPECT_EQ(unexplained(), QStringList());
}

// The print data of a receipt: the bill with the amount the report writes in capitals,
// and its rows; the lists find cash bills by their own columns and the advanced search's.
TEST_P(BillCashTest, PrintDataAndListsOfCashBills)
{
    const qint64 c = partner(), cash = account();
    const qint64 item = openItem(c, 0, 500);
    const QString cols = QStringLiteral("billtype,chargetype,billdate,aramount,discamount,opid,companyid,chargeaccountid,remark");
    const Answer saved = save(
        cashHeader(0, 1, 0, cols, QStringLiteral("0,0,'2013-11-20',300,20,12,%1,%2,'it''s'").arg(c).arg(cash), 1, 0),
        cashRow(item, "300"));
    ASSERT_EQ(saved.status, S_OK_) << dump().toStdString();
    const QString id = saved.result[2];
    for (int set : {0, 1}) {
        const Answer a = call(PR_Print, {texts({"3", "400", QString::number(set), id, "", "1", ""})}, kNoResult);
        ASSERT_EQ(a.status, S_OK_) << dump().toStdString();
        const RowPacket &rows = fx->session().queryClt;
        ASSERT_EQ(rows.rows.size(), 1);
        if (set == 0) {
            EXPECT_EQ(Decimal::fromVariant(rows.rows[0].value(rows.fieldIndex("by_amount"))), Decimal::fromInt(280));
            EXPECT_EQ(rows.rows[0].value(rows.fieldIndex("by_billtype")).toString(), QStringLiteral("应收款"));
        } else {
            EXPECT_EQ(Decimal::fromVariant(rows.rows[0].value(rows.fieldIndex("by_shouldamount"))), Decimal::fromInt(500));
            EXPECT_EQ(rows.rows[0].value(rows.fieldIndex("by_referchargetype")).toInt(), 11);
        }
    }
    auto listed = [&](int query, const QString &condition) {
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(query), "1", condition}), QVariant()}, 1);
        EXPECT_EQ(a.status, S_OK_) << condition.toStdString() << dump().toStdString();
        return fx->session().queryClt.rows.size();
    };
    EXPECT_EQ(listed(46, " a.remark like '%it''s%' and d.name like '%客户%' and f.name='现金' and a.hedgingflag=0"), 1);
    EXPECT_EQ(listed(46, " a.billstate=1"), 0);
    EXPECT_EQ(listed(45, " a.cashid=" + id), 1);
    EXPECT_EQ(listed(45, " a.cashid=0"), 0);
}

// A receipt's number follows its rule and its running number as they stand, whoever
// changed them last: the settings bill on another connection, a write of the rule or of
// the running number there, and a connection's own change of the rule in its open
// transaction (seen by its own draw there, by nobody once rolled back).
TEST_P(BillCashTest, ReceiptNumbersFollowTheRuleAndCounterWhoeverChangedThem)
{
    fx->clock().set(QDateTime(QDate(2024, 6, 1), QTime(10, 0)));
    const qint64 c = partner();
    const qint64 item = openItem(c, 0, 100000);
    const qint64 cash = account();
    const QString cols =
        QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid");
    const auto receipt = [&](Session &s) {
        const Answer a = call(
            s, AA_EditBill,
            {texts(cashHeader(0, 1, 0, cols, QStringLiteral("0,0,'2024-06-01',1,1,1,%1,%2").arg(c).arg(cash), 1, 1)),
             texts(cashRow(item, "1") << QString()), texts({QString()}), texts({QString()}), QVariant()},
            4);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
        return a.result.value(1);
    };
    auto other = fx->newSession();
    other->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
    server::bindOperator(*other, 1, QStringLiteral("管理员"), true, QString());
    const qint64 set = count("select min(accountsetid) from xt_accountset");
    const auto settingsSave = [&](const QString &ruleSet) {
        const Answer a = call(*other, AA_EditBill,
                              {texts({"100", "0", "2", QString::number(set), "accountsetid", "", "pagecount=50", "1",
                                      "1", "0", "1", "0"}),
                               texts({QString()}), texts({ruleSet, "", "", "billconfigid=11", QString()}),
                               texts({QString()}), QVariant()},
                              4);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
    };
    struct Step {
        const char *what;
        std::function<void()> change; // on the other connection
        const char *code;             // of the next receipt on the fixture's connection
    };
    const Step steps[] = {
        {"as the account set came", [] {}, "SK202406010001"},
        {"the next number", [] {}, "SK202406010002"},
        {"the settings bill changes the mark", [&] { settingsSave("billmark='SQ'"); }, "SQ202406010003"},
        {"a write of the running number", [&] { other->account().exec("update xt_billno set lastno = 41"); },
         "SQ202406010042"},
        // A new date part starts its own numbers.
        {"a write of the rule",
         [&] { other->account().exec("update xt_billconfig set separator = '-' where billconfigid = 11"); },
         "SQ-2024-06-01-0001"},
        {"the settings bill changes the numbering", [&] { settingsSave("codetype='年月',startno='001'"); },
         "SQ-2024-06-001"},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        st.change();
        EXPECT_EQ(receipt(fx->session()), QString::fromUtf8(st.code));
    }
    // The other connection's own change in its open transaction: its draw there takes
    // it; rolled back, nobody's does.
    {
        db::Transaction tx(other->account());
        other->account().exec("update xt_billconfig set billmark = 'ZZ' where billconfigid = 11");
        const ProcResult r =
            callProcedure(QStringLiteral("xt_createbillid"), other->account(),
                          ProcArgs().integer(QStringLiteral("@iBillid"), 11).integer(QStringLiteral("@iOperatorid"), 1),
                          QString(), other.get(), &fx->app());
        ASSERT_EQ(r.ret, 0) << r.message.toStdString();
        EXPECT_EQ(r.output(QStringLiteral("@strBillid")).toString(), QStringLiteral("ZZ-2024-06-002"));
    }
    EXPECT_EQ(receipt(fx->session()), QStringLiteral("SQ-2024-06-002"));
    EXPECT_EQ(receipt(*other), QStringLiteral("SQ-2024-06-003"));
    EXPECT_EQ(unexplained(), QStringList());
}

// Receipts saved at once on several connections each draw a number of their own, and
// the running number counts every one of them.
TEST_P(BillCashTest, ReceiptsSavedAtOnceDrawDistinctNumbers)
{
    const qint64 c = partner();
    const qint64 item = openItem(c, 0, 100000);
    const qint64 cash = account();
    const QString cols =
        QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid");
    const QVariantList args{
        texts(cashHeader(0, 1, 0, cols, QStringLiteral("0,0,'2024-06-01',1,1,1,%1,%2").arg(c).arg(cash), 1, 1)),
        texts(cashRow(item, "1") << QString()), texts({QString()}), texts({QString()}), QVariant()};
    // One warm-up save, so that the racing saves find the rule kept and the running
    // number's row there.
    ASSERT_EQ(call(AA_EditBill, args, 4).status, S_OK_) << dump().toStdString();
    constexpr int kThreads = 4, kSaves = 15;
    std::vector<std::unique_ptr<Session>> sessions;
    for (int i = 0; i < kThreads; ++i)
        sessions.push_back(fx->newSession());
    std::vector<QStringList> codes(kThreads);
    std::vector<QStringList> failures(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // A connection belongs to the thread that opened it.
            Session &s = *sessions[i];
            s.openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
            server::bindOperator(s, 1, QStringLiteral("管理员"), true, QString());
            for (int k = 0; k < kSaves; ++k) {
                QVariantList a = args;
                const Dispatcher::Outcome o = fx->dispatcher().invoke(s, AA_EditBill, a);
                const QVariantList result = a.value(4).toList();
                if (o.status == S_OK_)
                    codes[i] << result.value(1).toString();
                else
                    failures[i] << result.value(0).toString();
            }
            sessions[i].reset();
        });
    for (auto &t : threads)
        t.join();
    QSet<QString> distinct;
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(failures[i], QStringList()) << dump().toStdString();
        for (const QString &code : codes[i])
            distinct.insert(code);
    }
    EXPECT_EQ(distinct.size(), kThreads * kSaves);
    EXPECT_EQ(count("select count(distinct billcode) from ac_cash"), kThreads * kSaves + 1);
    EXPECT_EQ(count("select coalesce(sum(lastno), 0) from xt_billno where billconfigid = 11"), kThreads * kSaves + 1);
    EXPECT_EQ(unexplained(), QStringList());
}

// Receipts saved at once while an administrator switches the rule back and forth
// between two that spell the same codes under other counters (SK with the year, SK2024
// without a date part): no two receipts share a code, and none is refused.
TEST_P(BillCashTest, ReceiptsSavedWhileTheRuleChangesNeverShareACode)
{
    fx->clock().set(QDateTime(QDate(2024, 6, 1), QTime(10, 0)));
    const qint64 c = partner();
    const qint64 item = openItem(c, 0, 100000);
    const qint64 cash = account();
    const QString cols =
        QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid");
    const QVariantList receipt{
        texts(cashHeader(0, 1, 0, cols, QStringLiteral("0,0,'2024-06-01',1,1,1,%1,%2").arg(c).arg(cash), 1, 1)),
        texts(cashRow(item, "1") << QString()), texts({QString()}), texts({QString()}), QVariant()};
    const QString set = QString::number(count("select min(accountsetid) from xt_accountset"));
    const auto ruleSave = [&](const char *rule) {
        return QVariantList{texts({"100", "0", "0", set, "accountsetid", "", "", "0", "1", "0", "1", "0"}),
                            texts({QString()}), texts({QString::fromUtf8(rule), "", "", "billconfigid=11", QString()}),
                            texts({QString()}), QVariant()};
    };
    const QVariantList rules[] = {ruleSave("billmark='SK',codetype='年',separator='',startno='0001'"),
                                  ruleSave("billmark='SK2024',codetype='自定义',separator='',startno='0001'")};
    ASSERT_EQ(call(AA_EditBill, rules[0], 4).status, S_OK_) << dump().toStdString();
    // Each round three receipts and one switch of the rule start together, so that the
    // receipts are saved under both rules whichever comes first in a round.
    constexpr int kClerks = 3, kRounds = 12;
    crewtest::Crew<Answer> crew(*fx, kClerks + 1);
    QSet<QString> distinct;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<crewtest::Crew<Answer>::Job> jobs(kClerks,
                                                      [&](Session &s) { return call(s, AA_EditBill, receipt, 4); });
        jobs.push_back([&, round](Session &s) { return call(s, AA_EditBill, rules[(round + 1) % 2], 4); });
        const std::vector<Answer> answers = crew.run(jobs);
        for (int i = 0; i <= kClerks; ++i) {
            ASSERT_EQ(answers[i].status, S_OK_) << crewtest::told(answers) << dump().toStdString();
            if (i < kClerks) {
                const QString code = answers[i].result.value(1);
                EXPECT_TRUE(code.startsWith(QStringLiteral("SK2024"))) << code.toStdString();
                distinct.insert(code);
            }
        }
    }
    EXPECT_EQ(distinct.size(), kClerks * kRounds);
    EXPECT_EQ(count("select count(*) from ac_cash"), count("select count(distinct billcode) from ac_cash"));
    EXPECT_EQ(unexplained(), QStringList());
}

// The audit and un-audit of one bill of a pair act on the other too, and so raise its
// version: a window that read the other bill before acts on it only once it read it again.
TEST_P(BillCashTest, AStepOnOneBillOfAPairRaisesTheVersionOfTheOther)
{
    const qint64 cash = account(), bank = account("银行");
    ASSERT_EQ(transferPair("10", cash, bank, 0).status, S_OK_);
    const qint64 receipt = fx->account().scalar("select cashid from ac_cash where billtype = 0").toLongLong();
    const qint64 payment = fx->account().scalar("select cashid from ac_cash where billtype = 1").toLongLong();
    const auto version = [&](qint64 id) {
        return fx->account().scalar("select billversion from ac_cash where cashid = ?", {id}).toLongLong();
    };
    const auto unaudit = [&](qint64 read) {
        return simple(AA_NoPassDelBill, {"3", "0", "1", QString::number(payment), "12", QString::number(read)});
    };
    const qint64 paymentRead = version(payment);
    ASSERT_EQ(call(AA_EditBill,
                   {texts(cashHeader(0, 0, receipt, "", "", 0, 1)), texts({QString()}), texts({QString()}),
                    texts({QString()}), QVariant()},
                   4)
                  .status,
              S_OK_);
    ASSERT_EQ(count("select count(*) from ac_cash where billstate = 1"), 2);
    EXPECT_GT(version(payment), paymentRead);

    const Answer stale = unaudit(paymentRead);
    EXPECT_EQ(stale.status, E_FAIL_);
    EXPECT_EQ(stale.result.value(0), billversion::kBillChangedMeanwhile);
    EXPECT_EQ(count("select count(*) from ac_cash where billstate = 1"), 2);
    const qint64 receiptRead = version(receipt);
    ASSERT_EQ(unaudit(version(payment)).status, S_OK_);
    EXPECT_EQ(count("select count(*) from ac_cash where billstate = 1"), 0);
    EXPECT_GT(version(receipt), receiptRead) << "the receipt un-audited with its payment";
}

// Clerks settling one receivable at once, two by receipts and one by offsettings against
// a payable, while a fourth transfers money off the receipts' account: the item is
// settled to its amount and no further, each settlement beyond it is refused as such
// with nothing of its bills left, and the accounts hold what the audited bills moved.
TEST_P(BillCashTest, ClerksSettlingOneItemAtOnceNeverSettleItBeyondItsAmount)
{
    const qint64 c = partner();
    const qint64 receivable = openItem(c, 0, 10), payable = openItem(c, 1, 100);
    const qint64 cash = account(), bank = account("银行");
    constexpr int kCalls = 6; // 18 settlements of 1 over an item of 10
    const int lines = logLines();
    const auto answers = atOnce(4, kCalls, [&](Session &s, int clerk) {
        if (clerk < 2)
            return receipt(s, c, cash, receivable, QStringLiteral("1"));
        if (clerk == 2)
            return offsetPair(s, c, cash, QStringLiteral("1"), cashRow(receivable, "1"), cashRow(payable, "1"), 1);
        return transferPair(s, QStringLiteral("1"), cash, bank, 1);
    });
    int receipts = 0, offsets = 0, transfers = 0;
    for (int clerk = 0; clerk < 4; ++clerk)
        for (const Answer &a : answers[clerk]) {
            if (a.status == S_OK_) {
                ++(clerk < 2 ? receipts : clerk == 2 ? offsets : transfers);
                continue;
            }
            EXPECT_LT(clerk, 3) << "a transfer settles nothing: " << a.result.value(0).toStdString();
            EXPECT_EQ(a.result.value(0), QStringLiteral("本次结算金额超过未结金额！"));
        }
    EXPECT_EQ(receipts + offsets, 10);
    EXPECT_EQ(transfers, kCalls);
    EXPECT_DOUBLE_EQ(settled(receivable), 10);
    EXPECT_DOUBLE_EQ(settled(payable), offsets);
    EXPECT_DOUBLE_EQ(figure("ar", c), 0);
    EXPECT_DOUBLE_EQ(figure("ap", c), 100 - offsets);
    EXPECT_DOUBLE_EQ(money(cash), receipts - transfers);
    EXPECT_DOUBLE_EQ(money(bank), transfers);
    EXPECT_EQ(count("select count(*) from ac_cash"), receipts + 2 * offsets + 2 * transfers);
    EXPECT_EQ(count("select count(*) from ac_cash where billstate <> 1"), 0);
    EXPECT_EQ(logLines(), lines) << "refusals write no log line";
    EXPECT_EQ(unexplained(), QStringList());
}

// The steps that end an item's being open, each by another clerk at once: the un-audit
// of its source (a rebate bill), two receipts of the whole item and its write-off as a
// bad debt. Whichever comes first is done and every other is refused, so that no item is
// paid twice, paid after its write-off, written off once paid, or gone while settled.
TEST_P(BillCashTest, AnUnauditAPaymentAndAWriteOffOfOneItemAtOnceLetOnlyTheFirstPass)
{
    const qint64 c = partner(), cash = account();
    const QString cols = QStringLiteral("billtype,billdate,totalamount,payamount,opid,companyid");
    const QString vals = QStringLiteral("4,'2024-06-01',50,0,12,%1").arg(c);
    const int lines = logLines();
    int passed[4] = {};
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const Answer made = save({"3", "2", "1", "0", "cashid", cols, vals, "0", "0", "0", "12", "1", ""});
        ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << dump().toStdString();
        const QString rebate = made.result[2];
        const qint64 item = count("select counteractid from ac_counteract where billtype = 0 and chargetype = 17 "
                                  "and referbillid = ?",
                                  {rebate});
        ASSERT_GT(item, 0);
        const auto answers = atOnce(4, 1, [&](Session &s, int clerk) {
            switch (clerk) {
            case 0:
                return call(s, AA_NoPassDelBill, {texts({"3", "0", "2", rebate, "12"}), QVariant()});
            case 3:
                return call(s, AA_BaddebtAnnul, {texts({"0", "0", QString::number(item)}), QVariant()});
            default:
                return receipt(s, c, cash, item, QStringLiteral("50"));
            }
        });
        int first = -1;
        for (int clerk = 0; clerk < 4; ++clerk) {
            const Answer &a = answers[clerk].front();
            if (a.status == S_OK_) {
                EXPECT_EQ(first, -1) << "clerks " << first << " and " << clerk << " both passed";
                first = clerk;
            } else {
                EXPECT_FALSE(a.result.value(0).isEmpty()) << "clerk " << clerk;
            }
        }
        ASSERT_NE(first, -1) << "the first step is done";
        ++passed[first];
        const RowPacket left =
            fx->account().query("select referamount, baddebt from ac_counteract where counteractid = ?", {item});
        EXPECT_EQ(left.rows.isEmpty(), first == 0) << "the item goes with its source's un-audit alone";
        if (!left.rows.isEmpty()) {
            EXPECT_EQ(Decimal::fromVariant(left.rows[0].value(0)), Decimal::fromInt(first == 3 ? 0 : 50));
            EXPECT_EQ(left.rows[0].value(1).toInt(), first == 3 ? 1 : 0);
        }
        EXPECT_EQ(count("select billstate from ac_rebate where rebateid = ?", {rebate}), first == 0 ? 0 : 1);
        EXPECT_EQ(unexplained(), QStringList());
    }
    EXPECT_DOUBLE_EQ(money(cash), 50 * (passed[1] + passed[2]));
    EXPECT_DOUBLE_EQ(figure("ar", c), 0);
    EXPECT_EQ(count("select count(*) from ac_cash"), passed[1] + passed[2]);
    EXPECT_EQ(logLines(), lines) << "refusals write no log line: " << fx->errorLogLines().join('\n').toStdString();
}

// Amounts at the ledger's end, through receipts: the largest item it keeps is settled to
// its last cent, and a receipt whose amount no double reads back to the cent (a
// 99999999999999.99 would come back as .98, one fen short on the account) is refused at
// its audit with nothing written, rather than booked a fen short.
TEST_P(BillCashTest, AReceiptAtTheLargestAmountsIsBookedToTheCentOrRefused)
{
    const qint64 c = partner(), cash = account();
    const Decimal largest = Decimal::parse(u"9999999999999.99");
    ASSERT_EQ(openitems::Ledger(fx->account(), {})
                  .post({.side = openitems::Side::Receivable,
                         .chargeType = 11,
                         .sourceId = 1,
                         .partnerId = c,
                         .total = largest}),
              QString());
    const qint64 item = count("select counteractid from ac_counteract where chargetype = 11 and referbillid = 1");
    const auto cents = [&](const QString &sql, qint64 id) {
        return Decimal::fromVariant(fx->account().scalar(sql, {id})).rounded(openitems::kMoneyPlaces);
    };
    const Answer a = receipt(fx->session(), c, cash, item, largest.toString());
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
    EXPECT_EQ(cents("select referamount from ac_counteract where counteractid = ?", item), largest);
    EXPECT_EQ(count("select billstate from ac_counteract where counteractid = ?", {item}), 1);
    EXPECT_EQ(cents("select amount from aa_chargeaccount where chargeaccountid = ?", cash), largest);
    EXPECT_EQ(figure("ar", c), 0);

    const qint64 bank = account("银行");
    const QString cols = QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,chargeaccountid");
    const Answer other = save(cashHeader(
        0, 1, 0, cols, QStringLiteral("0,2,'2024-06-01',99999999999999.99,99999999999999.99,12,%1").arg(bank), 0, 1));
    EXPECT_EQ(other.status, E_FAIL_);
    EXPECT_EQ(other.result.value(0), QStringLiteral("单据金额太大！")) << dump().toStdString();
    EXPECT_EQ(count("select count(*) from ac_cash"), 1);
    EXPECT_EQ(count("select count(*) from ac_accountjournal where chargeaccountid = ?", {bank}), 0);
    EXPECT_EQ(money(bank), 0);
    EXPECT_EQ(unexplained(), QStringList());
}

// A row settles no more than its item leaves open when the bill is saved: an item that
// another clerk settled since the picker listed it is refused by the save itself, for an
// offsetting's either side and for a receipt new or changed, with nothing of the call
// kept, rather than saved to be refused at a later audit; the open part itself passes.
TEST_P(BillCashTest, ARowOverWhatItsItemLeavesOpenIsRefusedAtTheSave)
{
    const qint64 c = partner(), cash = account();
    const qint64 r1 = openItem(c, 0, 300), p1 = openItem(c, 1, 300), p2 = openItem(c, 1, 30);
    // Another clerk's offsetting and receipt: r1 is open for 50, p1 for 200, p2 for 30.
    ASSERT_EQ(offsetPair(c, cash, "100", cashRow(r1, "100"), cashRow(p1, "100"), 1).status, S_OK_)
        << dump().toStdString();
    ASSERT_EQ(receipt(fx->session(), c, cash, r1, "150").status, S_OK_) << dump().toStdString();
    const QString cols =
        QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid");
    auto newReceipt = [&](const QString &amount) {
        return save(cashHeader(0, 1, 0, cols,
                               QStringLiteral("0,0,'2024-06-01',%1,%1,12,%2,%3").arg(amount).arg(c).arg(cash), 1, 0),
                    cashRow(r1, amount));
    };
    const Answer kept = newReceipt("30");
    ASSERT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString() << dump().toStdString();
    const qint64 keptId = kept.result[2].toLongLong();
    const qint64 keptRow = count("select cashdetailid from ac_cashdetail where cashid = ?", {keptId});
    struct Case {
        const char *what;
        std::function<Answer()> send;
    };
    const Case refused[] = {
        {"an offsetting over the receivable left",
         [&] { return offsetPair(c, cash, "60", cashRow(r1, "60"), cashRow(p1, "60"), 0); }},
        {"an offsetting over a payable left",
         [&] { return offsetPair(c, cash, "50", cashRow(r1, "50"), cashRow(p2, "50"), 0); }},
        {"a new receipt over the item left", [&] { return newReceipt("50.01"); }},
        {"a receipt's row raised over it",
         [&] {
             QStringList head = cashHeader(0, 2, keptId, "", "aramount=60,factaramount=60", 0, 0);
             head[8] = QStringLiteral("1");
             const QString key = QStringLiteral("cashdetailid=%1").arg(keptRow);
             return save(head, {}, {"amount=60", key, "cashdetailid=0", key});
         }},
    };
    const qint64 bills = count("select count(*) from ac_cash"), rows = count("select count(*) from ac_cashdetail");
    const int lines = logLines();
    for (const Case &k : refused) {
        SCOPED_TRACE(k.what);
        const Answer a = k.send();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("本次结算金额超过未结金额！"));
        EXPECT_EQ(count("select count(*) from ac_cash"), bills);
        EXPECT_EQ(count("select count(*) from ac_cashdetail"), rows);
        EXPECT_EQ(count("select count(*) from ac_cashdetail where cashid = ? and amount = 30", {keptId}), 1);
    }
    EXPECT_EQ(logLines(), lines) << "refusals write no log line";
    // What is left open, to the cent, is saved, then audited.
    const Answer a = offsetPair(c, cash, "50", cashRow(r1, "50"), cashRow(p2, "30") + cashRow(p1, "20"), 0);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
    const qint64 receiptId = count("select max(cashid) from ac_cash where billtype = 0");
    ASSERT_EQ(save(cashHeader(0, 0, receiptId, "", "", 0, 1)).status, S_OK_) << dump().toStdString();
    EXPECT_DOUBLE_EQ(settled(r1), 300);
    EXPECT_DOUBLE_EQ(settled(p1), 120);
    EXPECT_DOUBLE_EQ(settled(p2), 30);
    EXPECT_EQ(unexplained(), QStringList());
}

// An offsetting settles one partner's items in the clerk's scope: a clerk bound to a
// department offsets no partner of another department's salesman (his items are gone to
// him), no item of another partner under his partner, and no pair of two partners;
// nothing of such a call stays, and his own partner's offsetting is saved and audited.
TEST_P(BillCashTest, AnOffsettingKeepsToOnePartnerInTheClerksScope)
{
    const qint64 his = fx->account().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 theirs = fx->account().insert("insert into aa_department (name) values ('二部')", {}, "departmentid");
    auto partnerOf = [&](qint64 department) {
        const qint64 c = partner();
        const qint64 salesman =
            fx->account().insert("insert into aa_staff (tablecode, name, departmentid) values (?, '业务员', ?)",
                                 {QStringLiteral("S%1").arg(department), department}, "staffid");
        fx->account().exec("update aa_company set salesmanid = ? where companyid = ?", {salesman, c});
        return c;
    };
    const qint64 own = partnerOf(his), foreign = partnerOf(theirs), cash = account();
    const qint64 r = openItem(own, 0, 100), p = openItem(own, 1, 100);
    const qint64 fr = openItem(foreign, 0, 100), fp = openItem(foreign, 1, 100);
    const qint64 clerk = operatorWith({"2300503", "2300507"});
    fx->account().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, his});
    actAs(clerk);
    const QString gone = QStringLiteral("往来单据不存在，请刷新后重试！");
    struct Case {
        const char *what;
        std::function<Answer()> send;
        QString refusal;
    };
    const Case refused[] = {
        {"a partner of another department",
         [&] { return offsetPair(foreign, cash, "100", cashRow(fr, "100"), cashRow(fp, "100"), 1); }, gone},
        {"saved only", [&] { return offsetPair(foreign, cash, "100", cashRow(fr, "100"), cashRow(fp, "100"), 0); },
         gone},
        {"another partner's receivable",
         [&] { return offsetPair(own, cash, "100", cashRow(fr, "100"), cashRow(p, "100"), 1); },
         QStringLiteral("往来单据【】不属于该往来单位！")},
        {"a pair of two partners",
         [&] {
             const QString rc = QStringLiteral(
                 "billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid,hedgingflag");
             const QString pc = QStringLiteral(
                 "billtype,chargetype,billdate,apamount,factapamount,opid,companyid,chargeaccountid,hedgingflag");
             return call(
                 AC_EditBill,
                 {texts({"0", "cashid", rc, QStringLiteral("0,0,'2013-11-20',100,100,12,%1,%2,1").arg(own).arg(cash),
                         pc, QStringLiteral("1,3,'2013-11-20',100,100,12,%1,%2,1").arg(foreign).arg(cash), "1", "1",
                         "12", "1", ""}),
                  texts(cashRow(r, "100") + cashRow(fp, "100") << QString()), QVariant()},
                 2);
         },
         QStringLiteral("对冲的收款单与付款单必须是同一往来单位和结算账户！")},
    };
    for (const Case &k : refused) {
        SCOPED_TRACE(k.what);
        const Answer a = k.send();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), k.refusal);
        EXPECT_EQ(count("select count(*) from ac_cash"), 0);
    }
    const Answer a = offsetPair(own, cash, "100", cashRow(r, "100"), cashRow(p, "100"), 1);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << dump().toStdString();
    EXPECT_DOUBLE_EQ(settled(r) + settled(p), 200);
    EXPECT_DOUBLE_EQ(settled(fr) + settled(fp), 0);
    EXPECT_DOUBLE_EQ(figure("balance", own), 0);
    EXPECT_EQ(unexplained(), QStringList());
}

// Clerks taking one audited offsetting back at once, one through its receipt and one
// through its payment, and a third deleting it: the first un-audit gives back what the
// offsetting settled, once; the other un-audit is refused, and the delete is refused or
// deletes the pair once it is taken back, never leaving one bill of it.
TEST_P(BillCashTest, AnOffsettingTakenBackByClerksAtOnceGivesBackOnce)
{
    const qint64 c = partner(), cash = account();
    const qint64 r = openItem(c, 0, 100), p = openItem(c, 1, 100);
    const int lines = logLines();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(offsetPair(c, cash, "60", cashRow(r, "60"), cashRow(p, "60"), 1).status, S_OK_)
            << dump().toStdString();
        const QString receipt = QString::number(count("select max(cashid) from ac_cash where billtype = 0"));
        const QString payment = QString::number(count("select max(cashid) from ac_cash where billtype = 1"));
        const auto answers = atOnce(3, 1, [&](Session &s, int clerk) {
            if (clerk == 2)
                return call(s, AA_NoPassDelBill, {texts({"3", "1", "0", receipt, "12"}), QVariant()});
            return call(s, AA_NoPassDelBill,
                        {texts({"3", "0", clerk == 0 ? "0" : "1", clerk == 0 ? receipt : payment, "12"}), QVariant()});
        });
        const bool undone[2] = {answers[0].front().status == S_OK_, answers[1].front().status == S_OK_};
        EXPECT_NE(undone[0], undone[1]) << "exactly one un-audit passes";
        const bool deleted = answers[2].front().status == S_OK_;
        EXPECT_EQ(count("select count(*) from ac_cash where cashid in (?, ?)", {receipt, payment}), deleted ? 0 : 2);
        EXPECT_EQ(count("select count(*) from ac_cash where billstate = 1"), 0);
        EXPECT_DOUBLE_EQ(settled(r), 0);
        EXPECT_DOUBLE_EQ(settled(p), 0);
        EXPECT_DOUBLE_EQ(figure("ar", c), 100);
        EXPECT_DOUBLE_EQ(figure("ap", c), 100);
        EXPECT_DOUBLE_EQ(money(cash), 0);
        EXPECT_EQ(unexplained(), QStringList());
        if (!deleted)
            ASSERT_EQ(simple(AA_NoPassDelBill, {"3", "1", "1", payment, "12"}).status, S_OK_) << dump().toStdString();
    }
    EXPECT_EQ(count("select count(*) from ac_cash"), 0);
    EXPECT_EQ(logLines(), lines) << "refusals write no log line";
}

// Two clerks offsetting the same receivable against the same payable at once, each twice
// and for the whole of it: one offsetting is saved and audited, every other is refused
// with the ledger's text and leaves no bill, round after round on new items. Nothing is
// settled twice and no refusal writes a log line.
TEST_P(BillCashTest, TwoClerksOffsettingTheSameItemsAtOnceLetOneWin)
{
    const qint64 c = partner(), cash = account();
    const int lines = logLines();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const qint64 r = openItem(c, 0, 50), p = openItem(c, 1, 50);
        const auto answers = atOnce(2, 2, [&](Session &s, int) {
            return offsetPair(s, c, cash, QStringLiteral("50"), cashRow(r, "50"), cashRow(p, "50"), 1);
        });
        int won = 0;
        for (const auto &clerk : answers)
            for (const Answer &a : clerk) {
                if (a.status == S_OK_) {
                    ++won;
                    continue;
                }
                EXPECT_EQ(a.result.value(0), QStringLiteral("本次结算金额超过未结金额！"));
            }
        EXPECT_EQ(won, 1);
        EXPECT_DOUBLE_EQ(settled(r), 50);
        EXPECT_DOUBLE_EQ(settled(p), 50);
        EXPECT_EQ(count("select count(*) from ac_cash"), 2 * (round + 1));
        EXPECT_EQ(count("select count(*) from ac_cash where billstate <> 1"), 0);
    }
    EXPECT_DOUBLE_EQ(figure("ar", c), 0);
    EXPECT_DOUBLE_EQ(figure("ap", c), 0);
    EXPECT_DOUBLE_EQ(money(cash), 0);
    EXPECT_EQ(unexplained(), QStringList());
    EXPECT_EQ(logLines(), lines) << "refusals write no log line";
}

INSTANTIATE_TEST_SUITE_P(Backends, BillCashTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
