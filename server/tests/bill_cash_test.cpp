// Cash bills on both backends with the real cash procedures: a receipt settling an
// open item through the bill save, its un-audit and delete; bill pairs of offsetting
// and transfers; opening balances all or none, their rights and initialisation into
// open items; bad-debt write-offs with their rights and scope; the reminder date and
// remark of an item. The ledger's balances are checked after the calls.
#include "bill_fixture.h"
#include "ledger_figures.h"
#include "server/core/openitems.h"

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
    double figure(const char *column, qint64 company) { return ledgertest::partnerFigure(fx->account(), column, company); }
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
};

TEST_P(BillCashTest, ReceiptSettlesAndUnsettlesItsOpenItem)
{
    const qint64 c = partner();
    const qint64 item = openItem(c, 0, 500);
    const QString cols = QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,companyid");
    Answer a = save(cashHeader(0, 1, 0, cols, QStringLiteral("0,0,'2013-11-20',300,300,12,%1").arg(c), 1, 1),
                    cashRow(item, "300"));
    ASSERT_EQ(a.status, S_OK_) << dump().toStdString();
    const qint64 id = a.result[2].toLongLong();
    EXPECT_TRUE(a.result[1].startsWith(QStringLiteral("SK"))) << a.result[1].toStdString();
    EXPECT_DOUBLE_EQ(settled(item), 300);
    EXPECT_DOUBLE_EQ(figure("ar", c), 200);
    EXPECT_EQ(unexplained(), QStringList());
    EXPECT_EQ(count("select billstate from ac_cash where cashid = ?", {id}), 1);
    EXPECT_EQ(count("select opid from ac_cash where cashid = ?", {id}), 1);

    // A second receipt over the rest of the item is refused at its audit, whole.
    a = save(cashHeader(0, 1, 0, cols, QStringLiteral("0,0,'2013-11-21',300,300,12,%1").arg(c), 1, 1),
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
    EXPECT_EQ(unexplained(), QStringList());
    a = simple(AA_NoPassDelBill, {"3", "0", "1", QString::number(id), "12"});
    EXPECT_EQ(a.status, E_FAIL_) << "a receipt is no payment";
    a = simple(AA_NoPassDelBill, {"3", "1", "0", QString::number(id), "12"});
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(count("select count(*) from ac_cash"), 0);
    EXPECT_EQ(count("select count(*) from ac_cashdetail"), 0);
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
    const QString cols = QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,companyid");
    const Answer a = save(cashHeader(0, 1, 0, cols, QStringLiteral("0,0,'2013-11-20',500,500,12,%1").arg(c), 1, 1),
                          cashRow(item, "500"));
    ASSERT_EQ(a.status, S_OK_) << dump().toStdString();
    EXPECT_EQ(shown(), 1);
    ASSERT_EQ(simple(AA_NoPassDelBill, {"3", "0", "0", a.result[2], "12"}).status, S_OK_) << dump().toStdString();
    EXPECT_EQ(shown(), 2);
}

TEST_P(BillCashTest, PairOfBillsIsSavedWholeOrNotAtAll)
{
    const qint64 c = partner();
    const qint64 r1 = openItem(c, 0, 100), r2 = openItem(c, 0, 200), p1 = openItem(c, 1, 300);
    const QString rc = QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,companyid,hedgingflag");
    const QString pc = QStringLiteral("billtype,chargetype,billdate,apamount,factapamount,opid,companyid,hedgingflag");
    const QString rv = QStringLiteral("0,0,'2013-11-20',300,300,12,%1,1").arg(c);
    const QString pv = QStringLiteral("1,3,'2013-11-20',300,300,12,%1,1").arg(c);
    auto pair = [&](int kind, const QString &payAmount, int audit) {
        const QStringList detail = cashRow(r1, "100") + cashRow(r2, "200") + cashRow(p1, payAmount);
        return call(AC_EditBill,
                    {texts({QString::number(kind), "cashid", rc, rv, pc, pv, "2", "1", "12", QString::number(audit), ""}),
                     texts(QStringList(detail) << QString()), QVariant()},
                    2);
    };
    // The payment over-settles its item: its audit refuses, and the receipt goes too.
    Answer a = pair(0, "301", 1);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result, QStringList({QStringLiteral("本次结算金额超过未结金额！"), QString(), QStringLiteral("0"), QString()}));
    EXPECT_EQ(count("select count(*) from ac_cash"), 0);
    EXPECT_DOUBLE_EQ(settled(r1), 0);

    a = pair(1, "300", 1);
    ASSERT_EQ(a.status, S_OK_) << dump().toStdString();
    EXPECT_EQ(a.result, QStringList({QString(), QString(), QStringLiteral("0"), QString()}));
    const RowPacket bills = fx->account().query("select cashid, billtype, pairid, billstate from ac_cash order by cashid");
    ASSERT_EQ(bills.rows.size(), 2);
    EXPECT_EQ(bills.rows[0].value(2).toLongLong(), bills.rows[1].value(0).toLongLong());
    EXPECT_EQ(bills.rows[1].value(2).toLongLong(), bills.rows[0].value(0).toLongLong());
    EXPECT_EQ(count("select count(*) from ac_cashdetail where cashid = ?", {bills.rows[1].value(0)}), 1);
    EXPECT_DOUBLE_EQ(settled(p1), 300) << "the second bill's row comes from elements 10 and 11";

    // Un-audit both, then deleting one deletes the pair.
    for (const auto &b : bills.rows)
        ASSERT_EQ(simple(AA_NoPassDelBill, {"3", "0", b.value(1).toString(), b.value(0).toString(), "12"}).status, S_OK_);
    ASSERT_EQ(simple(AA_NoPassDelBill, {"3", "1", "0", bills.rows[0].value(0).toString(), "12"}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from ac_cash"), 0);

    // Without rows and without audit, both bills are created unaudited.
    a = call(AC_EditBill, {texts({"0", "cashid", rc, rv, pc, pv, "0", "0", "12", "0", ""}), texts({QString()}), QVariant()}, 2);
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(count("select count(*) from ac_cash where billstate = 0"), 2);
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
    // Arrays shorter than the count: nothing saved.
    a = send(0, ids.mid(0, 2), {"5"}, {"5", "5"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from aa_company where startar = 5"), 0);
    // No rows: an empty success.
    EXPECT_EQ(send(0, {}, {}, {}).status, S_OK_);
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
// partner refuses the whole request; initialising posts the amounts above 0 as open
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
    struct Case {
        const char *what;
        qint64 who;
        int action;
        QList<qint64> partners;
        QStringList ar, ap;
        bool done;
    };
    const Case cases[] = {
        {"store without the right", initialiser, 0, {p1}, {"5"}, {"0"}, false},
        {"initialise without the right", storer, 1, {p1}, {"5"}, {"0"}, false},
        {"a negative amount among good rows", storer, 0, {p1, p2}, {"5", "-1"}, {"0", "0"}, false},
        {"a stopped partner among good rows", storer, 0, {p1, stopped}, {"5", "1"}, {"0", "0"}, false},
        {"store", storer, 0, {p1, p2}, {"5", ""}, {"0", "2.5"}, true},
        {"initialise", initialiser, 1, {p1, p2}, {"100", "0"}, {"0", "40.25"}, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        actAs(k.who);
        const int before = count("select count(*) from aa_company where startar <> 0 or startap <> 0 or startstate <> 0");
        const Answer a = send(k.action, k.partners, k.ar, k.ap);
        EXPECT_EQ(a.status, k.done ? S_OK_ : E_FAIL_);
        if (!k.done)
            EXPECT_EQ(count("select count(*) from aa_company where startar <> 0 or startap <> 0 or startstate <> 0"), before);
    }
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

INSTANTIATE_TEST_SUITE_P(Backends, BillCashTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
