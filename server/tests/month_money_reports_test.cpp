// SPDX-License-Identifier: GPL-3.0-or-later
// The money reports of a mixed month against the open-item ledger and against each
// other, on both backends. One month (June 2026, with a bill on each side of it) is
// built through the real methods: credit sales, a return after payment and one paid
// back at the desk, a sale written off, a purchase and a return, goods bought with a
// rebate and paid at the desk, a rebate bill paid in part at once, receipts settling
// items whole and in part, an advance offset against a sale, an account transfer, a
// payment and a receipt with a discount, a receipt left un-audited, one audited and taken
// back, one deleted, a bill dated in May audited on the first of June, and a sale at
// 23:59:58 and a receipt audited at 23:59:59 on the last day, over two accounts, two
// departments, two customers and two providers (one without a code). Then, for the same
// period: the partners' ar / ap / balance, the ageing report (today and on the month's
// last day, by name or initials), its detail, the open items (58) and the partner
// list's print add up to what the test left open; the reconciliation statement lists
// the items of the month's days; the cash day, month, group and bill reports and their
// drill-downs sum the audited bills of the month alike; each journal row's balance is
// the account's cash bills up to it and, with what the desks moved, the account's
// amount; the turnover of the month is its audited sales less the returns; and an
// operator bound to one department reads the figures of his department only.
#include "common/protocol.h"
#include "lives.h"
#include "server/core/openitems.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

using livestest::header;
using livestest::row;

// The browse codes of the windows that send these reports: the cash reports and the
// journal, the ageing report and the reconciliation statement, the turnover reports.
const QStringList kReportWindows = {"2505202", "2505302", "2505402", "2505502", "2505602", "2505702",
                                    "2506302", "2505902", "2505802", "2500102", "2500202"};

const QDate kToday(2026, 7, 2);

// A cash bill the month saved, as the test counts it: in the reports while audited.
struct CashBill {
    int billtype; // 0 receipt, 1 payment
    QDate day;    // its bill date
    double should, discount;
    qint64 account, department;
    bool offset;
    QDateTime audited; // null: not audited (left open, taken back or deleted)
    qint64 id = 0;
    double fact() const { return should - discount; }
};

class MonthMoneyReports : public MethodTest {
protected:
    void prepare() override
    {
        one = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
        two = acc().insert("insert into aa_department (name) values ('二部')", {}, "departmentid");
        s1 = acc().insert("insert into aa_staff (tablecode, name, salesman, departmentid) values ('S1', '张三', 1, ?)",
                          {one}, "staffid");
        s2 = acc().insert("insert into aa_staff (tablecode, name, salesman, departmentid) values ('S2', '李四', 1, ?)",
                          {two}, "staffid");
        wang = acc().insert("insert into aa_company (tablecode, name, namecode, customer, salesmanid) values ('C1', "
                            "'王五', 'WW', 1, ?)",
                            {s1}, "companyid");
        zhao =
            acc().insert("insert into aa_company (tablecode, name, customer, salesmanid) values ('C2', '赵六', 1, ?)",
                         {s2}, "companyid");
        haifeng = acc().insert(
            "insert into aa_company (tablecode, name, provider, salesmanid) values ('P1', '海风电器', 1, ?)", {s1},
            "companyid");
        // A provider on file without a code, as a quick entry or an import leaves one, his
        // name with a backslash in it.
        yuanshan = acc().insert("insert into aa_company (name, provider) values (?, 1)", {QStringLiteral("远山\\电器")},
                                "companyid");
        for (const char *name : {"现金", "银行"}) {
            const qint64 a = acc().insert("insert into aa_chargeaccount (name) values (?)", {QString::fromUtf8(name)},
                                          "chargeaccountid");
            const qint64 m = acc().insert("insert into aa_chargetype (name, chargeaccountid) values (?, ?)",
                                          {QString::fromUtf8(name), a}, "chargetypeid");
            (cash ? bank : cash) = a;
            (cashMethod ? bankMethod : cashMethod) = m;
        }
        store = acc().insert("insert into aa_store (name, typeflag) values ('甲仓', 0)", {}, "storeid");
        goods = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        acc().exec("update xt_accountset set purchaseinout = 1, saleinout = 0");
        at(QDate(2026, 5, 1), QTime(8, 0));
        ASSERT_EQ(stockIn("100", "60").status, S_OK_) << log().toStdString();

        // Before the month: a wholesale sale of 1000 to 王五 on credit.
        at(QDate(2026, 5, 20), QTime(10, 0));
        const qint64 s0 = sale(0, wang, "2026-05-20", 10, "100", {}, 0);
        // A receipt of 70 (其它收款) dated 31 May, audited as the month opens.
        at(QDate(2026, 6, 1), QTime(0, 0));
        cashBill({0, QDate(2026, 5, 31), 70, 0, cash, one, false, now()}, 2, wang, s1, {});
        // The first day: 800 to 王五, 200 of it paid at the desk in cash.
        s1Sale = sale(0, wang, "2026-06-01", 8, "100", "200", cashMethod);
        // 150 to 王五 on the 2nd, written off as a bad debt at the month's end.
        at(QDate(2026, 6, 2), QTime(9, 0));
        const qint64 s5 = sale(0, wang, "2026-06-02", 1, "150", {}, 0);
        at(QDate(2026, 6, 3), QTime(9, 0));
        const qint64 p1 = purchase(0, haifeng, "2026-06-03", 15, "100");
        // 王五 pays S0 whole and 300 of S1 into the bank.
        at(QDate(2026, 6, 5), QTime(10, 0));
        cashBill({0, QDate(2026, 6, 5), 1300, 0, bank, one, false, now()}, 0, wang, s1,
                 {{item(0, 4, s0), "1000"}, {item(0, 4, s1Sale), "300"}});
        // 赵六 pays 500 in advance, buys 600 on credit, and 400 of each are offset.
        at(QDate(2026, 6, 8), QTime(11, 0));
        const qint64 advance = cashBill({0, QDate(2026, 6, 8), 500, 0, cash, two, false, now()}, 1, zhao, s2, {});
        at(QDate(2026, 6, 10), QTime(9, 0));
        s2Sale = sale(0, zhao, "2026-06-10", 6, "100", {}, 0);
        // 赵六 sends one back and is paid back at the desk in cash.
        at(QDate(2026, 6, 11), QTime(9, 0));
        sale(1, zhao, "2026-06-11", 1, "100", "100", cashMethod);
        at(QDate(2026, 6, 12), QTime(9, 0));
        offsetting(zhao, cash, "2026-06-12", "400", item(0, 4, s2Sale), item(1, 20, advance));
        // 1000 of the purchase paid from the bank less a discount of 50.
        at(QDate(2026, 6, 15), QTime(16, 0));
        cashBill({1, QDate(2026, 6, 15), 1000, 50, bank, one, false, now()}, 3, haifeng, s1,
                 {{item(1, 21, p1), "1000"}});
        // 王五 returns one after paying: 100 we owe him.
        at(QDate(2026, 6, 16), QTime(9, 0));
        sale(1, wang, "2026-06-16", 1, "100", {}, 0);
        // A receipt left un-audited, one audited and taken back, a payment audited, taken
        // back and deleted: in no report.
        at(QDate(2026, 6, 18), QTime(9, 0));
        cashBill({0, QDate(2026, 6, 18), 200, 0, cash, one, false, {}}, 0, wang, s1, {{item(0, 4, s1Sale), "200"}});
        at(QDate(2026, 6, 20), QTime(9, 0));
        const qint64 back = cashBill({0, QDate(2026, 6, 20), 100, 0, cash, two, false, now()}, 0, zhao, s2,
                                     {{item(0, 4, s2Sale), "100"}});
        takeBack(back, false);
        at(QDate(2026, 6, 22), QTime(9, 0));
        const qint64 gone = cashBill({1, QDate(2026, 6, 22), 80, 0, cash, 0, false, now()}, 5, yuanshan, 0, {});
        takeBack(gone, true);
        // 海风 owes a rebate of 300 of which 100 is paid into the bank at once, and 200 for
        // goods sent back, which he pays into the cash box less a discount of 10.
        at(QDate(2026, 6, 25), QTime(9, 0));
        rebate(0, haifeng, "2026-06-25", "300", "100", bankMethod);
        at(QDate(2026, 6, 26), QTime(9, 0));
        const qint64 returned = purchase(1, haifeng, "2026-06-26", 2, "100");
        at(QDate(2026, 6, 27), QTime(9, 0));
        cashBill({0, QDate(2026, 6, 27), 200, 10, cash, one, false, now()}, 0, haifeng, s1,
                 {{item(0, 1, returned), "200"}});
        // Two of goods that earn a rebate of 5 each bought from 远山 and paid at the desk from
        // the bank: his rebate of 10 stays open.
        at(QDate(2026, 6, 24), QTime(9, 0));
        const qint64 rebated = acc().insert("insert into aa_goods (tablecode, name, prebatesflag, prebatesamount) "
                                            "values ('K2', '冰箱', 1, 5)",
                                            {}, "goodsid");
        purchase(0, yuanshan, "2026-06-24", 2, "100", "200", bankMethod, rebated);
        // 300 moved from the bank to the cash box.
        at(QDate(2026, 6, 28), QTime(9, 0));
        transfer(bank, cash, "2026-06-28", "300");
        at(QDate(2026, 6, 29), QTime(9, 0));
        EXPECT_EQ(simple(AA_BaddebtAnnul, {"0", "0", QString::number(item(0, 4, s5))}).status, S_OK_)
            << log().toStdString();
        // The last day: 300 to 赵六 at 23:59:58, 50 from 王五 audited at 23:59:59.
        at(QDate(2026, 6, 30), QTime(23, 59, 58));
        s4Sale = sale(0, zhao, "2026-06-30 23:59:58", 3, "100", {}, 0);
        at(QDate(2026, 6, 30), QTime(23, 59, 59));
        cashBill({0, QDate(2026, 6, 30), 50, 0, cash, one, false, now()}, 2, wang, s1, {});
        // After the month: 赵六 pays 100 of S2 into the bank; 王五 buys 200 on credit.
        at(QDate(2026, 7, 1), QTime(9, 0));
        cashBill({0, QDate(2026, 7, 1), 100, 0, bank, two, false, now()}, 0, zhao, s2, {{item(0, 4, s2Sale), "100"}});
        sale(0, wang, "2026-07-01", 2, "100", {}, 0);
        at(kToday, QTime(10, 0));
        clerk = operatorWith(kReportWindows);
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, one});
    }

    void at(const QDate &day, const QTime &time) { fx->clock().set(QDateTime(day, time)); }
    QDateTime now() { return fx->clock().now(); }
    QString log() const { return fx->errorLogLines().join('\n'); }

    Answer save(const QStringList &head, QStringList ins = {}) { return saveBill(head, ins); }
    Answer stockIn(const QString &qty, const QString &price)
    {
        return save(header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype", "'2026-05-01',57,0", 1, 1),
                    {row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                         QStringLiteral("%1,%2,%3,%4,0,0").arg(goods).arg(store).arg(qty, price))});
    }
    // A wholesale sale-out (billtype 0) or return (1), audited; paid at the desk by method.
    qint64 sale(int billtype, qint64 customer, const QString &day, int qty, const QString &price, const QString &paid,
                qint64 method)
    {
        // Each customer's bills go to his salesman's department.
        const qint64 department = customer == wang ? one : two;
        QString cols = QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid,departmentid");
        QString vals = QStringLiteral("%1,0,'%2',1,57,%3,%4").arg(billtype).arg(day).arg(customer).arg(department);
        if (!paid.isEmpty())
            cols += ",payamount,chargetypeid,chargedate",
                vals += QStringLiteral(",%1,%2,'%3'").arg(paid).arg(method).arg(day.left(10));
        const Answer a =
            save(header(1, 1, 1, 0, "saleid", cols, vals, 1, 1),
                 {row("saledetailid",
                      "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,discamount,qift,deliver,"
                      "typeflag",
                      QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,0,0").arg(goods).arg(store).arg(qty).arg(price))});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        sales.append({billtype == 1 ? -qty * price.toDouble() : qty * price.toDouble(), day.left(10), department});
        return a.result.value(2).toLongLong();
    }
    // A purchase receipt (billtype 0) or return (1) of the goods, audited; paid at the
    // desk by method.
    qint64 purchase(int billtype, qint64 provider, const QString &day, int qty, const QString &price,
                    const QString &paid = {}, qint64 method = 0, qint64 what = 0)
    {
        QString cols = QStringLiteral("billdate,opid,billtype,providerid,totalamount");
        QString vals = QStringLiteral("'%1',57,%2,%3,0").arg(day).arg(billtype).arg(provider);
        if (!paid.isEmpty())
            cols += ",payamount,chargetypeid,chargedate",
                vals += QStringLiteral(",%1,%2,'%3'").arg(paid).arg(method).arg(day);
        const Answer a =
            save(header(0, 1, 1, 0, "purchaseid", cols, vals, 1, 1),
                 {row("purchasedetailid",
                      "storeid,goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,rebatesamount,"
                      "pull,referqty,referbilltype,referbillid",
                      QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,0,0,0,0")
                          .arg(store)
                          .arg(what > 0 ? what : goods)
                          .arg(qty)
                          .arg(price))});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        return a.result.value(2).toLongLong();
    }
    // A rebate bill of the kind, part of it paid at once by the method, audited.
    void rebate(int kind, qint64 partner, const QString &day, const QString &total, const QString &paid, qint64 method)
    {
        const QString cols = QStringLiteral("billtype,billdate,totalamount,payamount,opid,companyid,chargetypeid");
        const QString vals =
            QStringLiteral("%1,'%2',%3,%4,57,%5,%6").arg(kind).arg(day, total, paid).arg(partner).arg(method);
        const Answer a = save({"3", "2", "1", "0", "cashid", cols, vals, "0", "0", "0", "12", "1", ""});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    }
    qint64 item(int side, int kind, qint64 source)
    {
        return acc()
            .scalar("select counteractid from ac_counteract where billtype = ? and chargetype = ? and referbillid = ?",
                    {side, kind, source})
            .toLongLong();
    }
    // A cash bill of type (its chargetype) settling rows, audited at the clock's time
    // when b.audited is set; recorded among the month's bills.
    qint64 cashBill(CashBill b, int type, qint64 partner, qint64 salesman,
                    const QList<std::pair<qint64, QString>> &rows)
    {
        QStringList ins;
        for (const auto &[i, amount] : rows)
            ins << row("cashdetailid", "counteractid,amount", QStringLiteral("%1,%2").arg(i).arg(amount));
        QStringList cols = {"billtype",   "chargetype", "billdate",        b.billtype == 0 ? "aramount" : "apamount",
                            "discamount", "opid",       "chargeaccountid", "companyid"};
        QStringList vals = {QString::number(b.billtype),
                            QString::number(type),
                            QStringLiteral("'%1'").arg(b.day.toString(Qt::ISODate)),
                            QString::number(b.should),
                            QString::number(b.discount),
                            "57",
                            QString::number(b.account),
                            QString::number(partner)};
        if (b.department > 0)
            cols << "departmentid", vals << QString::number(b.department);
        if (salesman > 0)
            cols << "salesmanid", vals << QString::number(salesman);
        const Answer a = save(header(3, b.billtype, 1, 0, "cashid", cols.join(','), vals.join(','), int(rows.size()),
                                     b.audited.isValid() ? 1 : 0),
                              ins);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        b.id = a.result.value(2).toLongLong();
        bills.append(b);
        return b.id;
    }
    // An offsetting of the partner's receivable against his payable, audited.
    void offsetting(qint64 partner, qint64 account, const QString &day, const QString &amount, qint64 receivable,
                    qint64 payable)
    {
        const QString rc =
            "billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid,hedgingflag";
        const QString pc =
            "billtype,chargetype,billdate,apamount,factapamount,opid,companyid,chargeaccountid,hedgingflag";
        const QString rv = QStringLiteral("0,0,'%1',%2,%2,57,%3,%4,1").arg(day, amount).arg(partner).arg(account);
        const QString pv = QStringLiteral("1,3,'%1',%2,%2,57,%3,%4,1").arg(day, amount).arg(partner).arg(account);
        QStringList rows =
            row("cashdetailid", "counteractid,amount", QStringLiteral("%1,%2").arg(receivable).arg(amount)) +
            row("cashdetailid", "counteractid,amount", QStringLiteral("%1,%2").arg(payable).arg(amount));
        const Answer a = call(
            AC_EditBill,
            {texts({"0", "cashid", rc, rv, pc, pv, "1", "1", "57", "1", ""}), texts(rows << QString()), QVariant()}, 2);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        const RowPacket pair =
            acc().query("select cashid, billtype from ac_cash where hedgingflag = 1 order by cashid");
        for (const auto &r : pair.rows)
            bills.append({r.value(1).toInt(), QDate::fromString(day, Qt::ISODate), amount.toDouble(), 0, account, 0,
                          true, now(), r.value(0).toLongLong()});
    }
    // An account transfer: a payment from one account and a receipt into the other, audited.
    void transfer(qint64 from, qint64 to, const QString &day, const QString &amount)
    {
        const QString receipt = QStringLiteral("0,6,'%1',%2,%3").arg(day, amount).arg(to);
        const QString payment = QStringLiteral("1,7,'%1',%2,%3").arg(day, amount).arg(from);
        const Answer a =
            call(AC_EditBill,
                 {texts({"1", "cashid", "billtype,chargetype,billdate,aramount,chargeaccountid", receipt,
                         "billtype,chargetype,billdate,apamount,chargeaccountid", payment, "0", "0", "12", "1", ""}),
                  texts({QString()}), QVariant()},
                 2);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        for (const auto &r :
             acc().query("select cashid, billtype, chargeaccountid from ac_cash where chargetype in (6, 7)").rows)
            bills.append({r.value(1).toInt(), QDate::fromString(day, Qt::ISODate), amount.toDouble(), 0,
                          r.value(2).toLongLong(), 0, false, now(), r.value(0).toLongLong()});
    }
    // Un-audits a cash bill, and deletes it too.
    void takeBack(qint64 id, bool remove)
    {
        CashBill &b = *std::find_if(bills.begin(), bills.end(), [&](const CashBill &x) { return x.id == id; });
        const QString kind = QString::number(b.billtype);
        EXPECT_EQ(simple(AA_NoPassDelBill, {"3", "0", kind, QString::number(id), "57"}).status, S_OK_)
            << log().toStdString();
        if (remove)
            EXPECT_EQ(simple(AA_NoPassDelBill, {"3", "1", kind, QString::number(id), "57"}).status, S_OK_)
                << log().toStdString();
        b.audited = QDateTime();
    }

    RowPacket report(int family, int number, const QString &from, const QString &to, const QString &condition,
                     const QString &condition2 = {})
    {
        return reportRows({QString::number(family), QString::number(number), from, to, condition, condition2, ""});
    }
    RowPacket query(int number, const QString &condition) { return listRows(number, condition); }
    static double sum(const RowPacket &rows, const QString &field)
    {
        qint64 cents = 0;
        for (int i = 0; i < rows.rows.size(); ++i)
            cents += qRound64(rows.value(i, field).toDouble() * 100);
        return double(cents) / 100;
    }
    // The sum of a field over the rows whose key field is key.
    static double sumWhere(const RowPacket &rows, const QString &field, const QString &keyField, const QVariant &key)
    {
        qint64 cents = 0;
        for (int i = 0; i < rows.rows.size(); ++i)
            if (rows.value(i, keyField).toString() == key.toString())
                cents += qRound64(rows.value(i, field).toDouble() * 100);
        return double(cents) / 100;
    }

    // The audited cash bills of the test dated in [from, to] that keep: received and paid
    // as the cash day report sums them, "should/disc/fact in|should/disc/fact out|net".
    QString cashFigures(const QDate &from, const QDate &to, const std::function<bool(const CashBill &)> &keep) const
    {
        double in[3] = {}, out[3] = {};
        for (const CashBill &b : bills)
            if (b.audited.isValid() && b.day >= from && b.day <= to && keep(b)) {
                double *side = b.billtype == 0 ? in : out;
                side[0] += b.should, side[1] += b.discount, side[2] += b.fact();
            }
        return QStringLiteral("%1/%2/%3|%4/%5/%6|%7")
            .arg(in[0])
            .arg(in[1])
            .arg(in[2])
            .arg(out[0])
            .arg(out[1])
            .arg(out[2])
            .arg(in[2] - out[2]);
    }
    static QString reportFigures(const RowPacket &rows)
    {
        return QStringLiteral("%1/%2/%3|%4/%5/%6|%7")
            .arg(sum(rows, "by_in_should"))
            .arg(sum(rows, "by_in_disc"))
            .arg(sum(rows, "by_in_fact"))
            .arg(sum(rows, "by_out_should"))
            .arg(sum(rows, "by_out_disc"))
            .arg(sum(rows, "by_out_fact"))
            .arg(sum(rows, "by_total_amt"));
    }
    // The cash bills' net (received less paid) on an account, audited within the days.
    double accountNet(qint64 account, const QDate &from, const QDate &to,
                      const std::function<bool(const CashBill &)> &keep = {}) const
    {
        double net = 0;
        for (const CashBill &b : bills)
            if (b.audited.isValid() && b.account == account && b.audited.date() >= from && b.audited.date() <= to &&
                (!keep || keep(b)))
                net += b.billtype == 0 ? b.fact() : -b.fact();
        return net;
    }

    qint64 one = 0, two = 0, s1 = 0, s2 = 0, wang = 0, zhao = 0, haifeng = 0, yuanshan = 0;
    qint64 cash = 0, bank = 0, cashMethod = 0, bankMethod = 0, store = 0, goods = 0, clerk = 0;
    qint64 s1Sale = 0, s2Sale = 0, s4Sale = 0;
    QList<CashBill> bills;
    // The audited sales: amount (returns negative), bill day "yyyy-mm-dd", department.
    struct Sale {
        double amount;
        QString day;
        qint64 department;
    };
    QList<Sale> sales;
    double turnover(const std::function<bool(const Sale &)> &keep) const
    {
        double out = 0;
        for (const Sale &s : sales)
            if (s.day >= QStringLiteral("2026-06-01") && s.day <= QStringLiteral("2026-06-30") && keep(s))
                out += s.amount;
        return out;
    }
};

const QDate kFirst(2026, 6, 1), kLast(2026, 6, 30);

// What each partner owes and is owed, today and on the month's last day, worked out from
// the month's bills by hand: 王五 800 + 1000 - 200 at the desk - 1300 received, the
// return of 100 owed him, 200 bought on 1 July, the 150 written off owing nothing; 赵六
// 600 + 300 - 400 offset - 100 on 1 July, 500 advanced less 400 offset; 海风 1500 less
// 1000 paid (its discount is no settlement of the items: the rows settle 1000), the
// rebate of 300 less 100 paid at once, the return of 200 settled whole; 远山 the rebate of
// 10 on goods paid at the desk. 赵六's return paid back at the desk owes nothing.
struct Owed {
    const char *code;
    double ar, ap;
};

TEST_P(MonthMoneyReports, PartnersFiguresTheAgeingAndItsDetailAgreeWithWhatTheMonthLeftOpen)
{
    ASSERT_EQ(openitems::check(acc()).join('\n').toStdString(), "");
    const std::map<QString, qint64> partner = {{"C1", wang}, {"C2", zhao}, {"P1", haifeng}, {"", yuanshan}};
    struct Case {
        QDate cutoff;
        QList<Owed> owed;
    };
    const Case cases[] = {
        {kToday, {{"", 10, 0}, {"C1", 500, 100}, {"C2", 400, 100}, {"P1", 200, 500}}},
        {kLast, {{"", 10, 0}, {"C1", 300, 100}, {"C2", 500, 100}, {"P1", 200, 500}}},
    };
    for (const Case &c : cases) {
        const QString day = c.cutoff.toString(Qt::ISODate);
        SCOPED_TRACE(day.toStdString());
        const RowPacket ageing = report(3, 7, day, "", "");
        QStringList rows, expected;
        for (int i = 0; i < ageing.rows.size(); ++i) {
            double ar = 0, ap = 0;
            for (int b = 1; b <= 8; ++b)
                ar += ageing.value(i, QStringLiteral("by_ar%1").arg(b)).toDouble(),
                    ap += ageing.value(i, QStringLiteral("by_ap%1").arg(b)).toDouble();
            const QString code = ageing.value(i, "by_name").toString();
            rows << QStringLiteral("%1 %2/%3 buckets %4/%5")
                        .arg(code)
                        .arg(ageing.value(i, "by_artotal").toDouble())
                        .arg(ageing.value(i, "by_aptotal").toDouble())
                        .arg(ar)
                        .arg(ap);
            // The detail behind the row, as the window drills down, adds up to it.
            const RowPacket detail = report(3, 8, day, "",
                                            QStringLiteral(" and a.by_billdate<='%1' and a.companyid=%2")
                                                .arg(day)
                                                .arg(ageing.value(i, "by_id").toLongLong()));
            EXPECT_EQ(sumWhere(detail, "by_shouldamount", "billtype", 0), ageing.value(i, "by_artotal").toDouble())
                << code.toStdString();
            EXPECT_EQ(sumWhere(detail, "by_shouldamount", "billtype", 1), ageing.value(i, "by_aptotal").toDouble())
                << code.toStdString();
        }
        // By partner code, 远山 without one first on both backends.
        for (const Owed &o : c.owed)
            expected << QStringLiteral("%1 %2/%3 buckets %2/%3").arg(QString::fromLatin1(o.code)).arg(o.ar).arg(o.ap);
        EXPECT_EQ(rows.join("; ").toStdString(), expected.join("; ").toStdString());
        if (c.cutoff != kToday)
            continue;
        // Today the ageing's totals are the partners' figures and the open items' sums.
        for (const Owed &o : c.owed) {
            const qint64 id = partner.at(QString::fromLatin1(o.code));
            const RowPacket p = query(57, QStringLiteral(" a.companyid=%1").arg(id));
            ASSERT_EQ(p.rows.size(), 1);
            EXPECT_EQ(p.value(0, "ar").toDouble(), o.ar) << o.code;
            EXPECT_EQ(p.value(0, "ap").toDouble(), o.ap) << o.code;
            EXPECT_EQ(p.value(0, "balance").toDouble(), o.ar - o.ap) << o.code;
            const RowPacket items = query(58, QStringLiteral(" a.companyid=%1 and a.baddebt=0").arg(id));
            EXPECT_EQ(sumWhere(items, "by_shouldamount", "billtype", 0), o.ar) << o.code;
            EXPECT_EQ(sumWhere(items, "by_shouldamount", "billtype", 1), o.ap) << o.code;
        }
    }
    // 王五's S1 of the first day is 31 days old today: the second bucket; on the last
    // day of the month 29: the first.
    const RowPacket today = report(3, 7, kToday.toString(Qt::ISODate), "", "王五");
    ASSERT_EQ(today.rows.size(), 1);
    EXPECT_EQ(today.value(0, "by_ar2").toDouble(), 300);
    EXPECT_EQ(today.value(0, "by_ar1").toDouble(), 200);
}

// The ageing report's unit name finds the partners whose name or initials hold the text
// as typed, in either case and a backslash, a % or an _ as itself on both backends (电_ is
// no 电器), and only their rows.
TEST_P(MonthMoneyReports, TheAgeingFindsPartnersByNameOrInitialsInEitherCase)
{
    const QString wang = QStringLiteral("王五"), haifeng = QStringLiteral("海风电器"),
                  yuanshan = QStringLiteral("远山\\电器");
    const std::pair<const char *, QStringList> cases[] = {
        {"王五", {wang}},
        {"WW", {wang}},
        {"ww", {wang}},
        {"Ww", {wang}},
        {"电器", {yuanshan, haifeng}},
        {"山\\电", {yuanshan}},
        {"山电", {}},
        {"xyz", {}},
        {"电_", {}},
        {"%", {}},
        {"_", {}},
    };
    for (const auto &[typed, names] : cases) {
        SCOPED_TRACE(typed);
        const RowPacket rows = report(3, 7, kToday.toString(Qt::ISODate), "", QString::fromUtf8(typed));
        QStringList found;
        for (int i = 0; i < rows.rows.size(); ++i)
            found << rows.value(i, "by_company").toString();
        EXPECT_EQ(found.join(',').toStdString(), names.join(',').toStdString());
    }
}

// The statement of a partner and side over the month lists the items dated in its days,
// the first day and the last one at 23:59:58 included, none of May or July, settled or
// not, with what the bills owed and what is settled of them today.
TEST_P(MonthMoneyReports, TheStatementOfTheMonthListsEachSidesItemsOfItsDays)
{
    struct Case {
        qint64 partner;
        int side;
        double total, settled;
        int items;
    };
    // 王五's receivables: S1 (200 at the desk, 300 received) and S5 (written off); S0 of
    // May and S3 of July are out. 赵六's: S2 (400 offset, 100 received on 1 July) and S4
    // of the 30th at 23:59:58; his payables the advance (400 offset) and the return
    // paid back at the desk. 海风's receivables the rebate (100 paid at once) and the
    // return (settled); 远山's the rebate on his goods, his payable paid at the desk.
    const Case cases[] = {
        {wang, 0, 950, 500, 2},      {wang, 1, 100, 0, 1},      {zhao, 0, 900, 500, 2},     {zhao, 1, 600, 500, 2},
        {haifeng, 1, 1500, 1000, 1}, {haifeng, 0, 500, 300, 2}, {yuanshan, 1, 200, 200, 1}, {yuanshan, 0, 10, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 side %2").arg(c.partner).arg(c.side).toStdString());
        const RowPacket rows = report(3, 9, kFirst.toString(Qt::ISODate), kLast.toString(Qt::ISODate),
                                      QString::number(c.partner), QString::number(c.side));
        EXPECT_EQ(rows.rows.size(), c.items);
        EXPECT_EQ(sum(rows, "by_totalamount"), c.total);
        EXPECT_EQ(sum(rows, "by_referamount"), c.settled);
        EXPECT_EQ(sum(rows, "by_shouldamount"), c.total - c.settled);
    }
}

// The cash reports of the month by bill date: the days, the month, the sums per partner,
// department, method and account and the bills one by one are the audited bills of the
// month's days, offsets in or out as the condition says; the receipt dated 31 May and
// audited on 1 June, the bills left open, taken back or deleted and the July bill in none.
TEST_P(MonthMoneyReports, TheCashReportsOfTheMonthSumItsAuditedBillsAlike)
{
    const QString from = kFirst.toString(Qt::ISODate), to = kLast.toString(Qt::ISODate);
    for (const bool offsets : {true, false}) {
        SCOPED_TRACE(offsets ? "with offsets" : "without offsets");
        const QString condition = offsets ? QString() : QStringLiteral(" and a.hedgingflag=0");
        const auto keep = [&](const CashBill &b) { return offsets || !b.offset; };
        const QString expected = cashFigures(kFirst, kLast, keep);
        // By hand: received 1300 + 500 + 200 less 10 + 50 + 300 moved in (+ 400 offset),
        // paid 1000 less 50 + 300 moved out (+ 400 offset).
        ASSERT_EQ(expected, offsets ? "2750/10/2740|1700/50/1650|1090" : "2350/10/2340|1300/50/1250|1090");
        EXPECT_EQ(reportFigures(report(3, 0, from, to, condition)), expected);
        EXPECT_EQ(reportFigures(report(3, 1, "20266", "20267", condition)), expected);
        // The summaries and the bills of one side, as the receipt and payment windows ask.
        const QString days = QStringLiteral(" and a.billdate>='%1' and a.billdate<='%2 23:59:59'").arg(from, to);
        for (int side : {0, 1}) {
            SCOPED_TRACE(side);
            const QString oneSide = condition + QStringLiteral(" and a.billtype=%1").arg(side) + days;
            double should = 0, disc = 0, fact = 0;
            for (const CashBill &b : bills)
                if (b.audited.isValid() && b.billtype == side && b.day >= kFirst && b.day <= kLast && keep(b))
                    should += b.should, disc += b.discount, fact += b.fact();
            for (int number : {2, 3, 4, 5, 6}) {
                SCOPED_TRACE(number);
                const RowPacket rows = report(3, number, "", "", oneSide);
                EXPECT_EQ(sum(rows, "by_inout_should"), should);
                EXPECT_EQ(sum(rows, "by_inout_disc"), disc);
                EXPECT_EQ(sum(rows, "by_inout_fact"), fact);
                // Each summary row drills down to the bills of its group (none: null or 0).
                const char *column = number == 2   ? "companyid"
                                     : number == 3 ? "departmentid"
                                     : number == 4 ? "chargetypeid"
                                                   : "chargeaccountid";
                for (int i = 0; number != 6 && i < rows.rows.size(); ++i) {
                    const qint64 id = rows.value(i, "by_id").toLongLong();
                    const QString group = id == 0 ? QStringLiteral(" and (a.%1 is null or a.%1=0)").arg(column)
                                                  : QStringLiteral(" and a.%1=%2").arg(column).arg(id);
                    const RowPacket listed = report(3, 6, "", "", oneSide + group);
                    EXPECT_EQ(sum(listed, "by_inout_should"), rows.value(i, "by_inout_should").toDouble()) << id;
                    EXPECT_EQ(sum(listed, "by_inout_fact"), rows.value(i, "by_inout_fact").toDouble()) << id;
                }
            }
            // The month's row drills down to the bills of its days.
            const RowPacket month = report(3, 6, "", "",
                                           condition + QStringLiteral(" and a.billtype=%1").arg(side) +
                                               " and a.billdate>='2026-06-01' and a.billdate<'2026-07-01'");
            EXPECT_EQ(sum(month, "by_inout_fact"), fact);
            // Per account, as the account summary shows it.
            const RowPacket accounts = report(3, 5, "", "", oneSide);
            for (qint64 account : {cash, bank}) {
                double f = 0;
                for (const CashBill &b : bills)
                    if (b.audited.isValid() && b.billtype == side && b.day >= kFirst && b.day <= kLast && keep(b) &&
                        b.account == account)
                        f += b.fact();
                EXPECT_EQ(sumWhere(accounts, "by_inout_fact", "by_id", account), f) << account;
            }
            // Per department, the bills without one under 0.
            const RowPacket departments = report(3, 3, "", "", oneSide);
            for (qint64 department : {one, two, qint64(0)}) {
                double f = 0;
                for (const CashBill &b : bills)
                    if (b.audited.isValid() && b.billtype == side && b.day >= kFirst && b.day <= kLast && keep(b) &&
                        b.department == department)
                        f += b.fact();
                EXPECT_EQ(sumWhere(departments, "by_inout_fact", "by_id", department), f) << department;
            }
        }
        // Each day's row drills down to the bills that make it up.
        const RowPacket byDay = report(3, 0, from, to, condition);
        for (int i = 0; i < byDay.rows.size(); ++i) {
            const QString day = byDay.value(i, "by_curdate").toString().left(10);
            const RowPacket listed = report(3, 6, "", "", QStringLiteral(" and a.billdate='%1'").arg(day) + condition);
            double in = 0, out = 0;
            for (int r = 0; r < listed.rows.size(); ++r)
                (listed.value(r, "billtype").toInt() == 0 ? in : out) += listed.value(r, "by_inout_fact").toDouble();
            EXPECT_EQ(in, byDay.value(i, "by_in_fact").toDouble()) << day.toStdString();
            EXPECT_EQ(out, byDay.value(i, "by_out_fact").toDouble()) << day.toStdString();
        }
    }
}

// The drill-downs of a bill and of a partner: the settlement rows of each receipt and
// payment of the month (45) add up to the amount the bill lists, and the partner list's
// print (803) lists each partner's open items summing to his ar and ap.
TEST_P(MonthMoneyReports, TheSettlementRowsAndThePartnerPrintAddUpToTheirRows)
{
    const RowPacket listed = report(3, 6, "", "", " and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'");
    int settling = 0;
    for (int i = 0; i < listed.rows.size(); ++i) {
        const qint64 id = listed.value(i, "by_id").toLongLong();
        const int type = acc().scalar("select chargetype from ac_cash where cashid = ?", {id}).toInt();
        const RowPacket rows = query(45, QStringLiteral(" a.cashid=%1").arg(id));
        SCOPED_TRACE(QStringLiteral("bill %1 of type %2").arg(id).arg(type).toStdString());
        if (type == 0 || type == 3) {
            ++settling;
            EXPECT_EQ(sum(rows, "amount"), listed.value(i, "by_inout_should").toDouble());
        } else {
            EXPECT_TRUE(rows.rows.isEmpty());
        }
    }
    EXPECT_EQ(settling, 5); // R1, the offsetting's two, the payment to 海风 and 海风's refund
    fx->session().queryClt = RowPacket();
    ASSERT_EQ(
        call(PR_Print, {texts({"3", "803", "0", "0", " (a.balance<>0 or a.ar<>0 or a.ap<>0)", "1", ""})}, -1).status,
        S_OK_)
        << log().toStdString();
    const RowPacket printed = fx->session().queryClt;
    QStringList partners;
    for (const QString code : {"C1", "C2", "P1", ""}) {
        const int first = [&] {
            for (int i = 0; i < printed.rows.size(); ++i)
                if (printed.value(i, "tablecode").toString() == code)
                    return i;
            return -1;
        }();
        if (first < 0)
            continue;
        partners << QStringLiteral("%1 %2 = %3 + %4")
                        .arg(code)
                        .arg(sumWhere(printed, "by_shouldamount", "tablecode", code))
                        .arg(printed.value(first, "ar").toDouble())
                        .arg(printed.value(first, "ap").toDouble());
    }
    EXPECT_EQ(partners,
              (QStringList{"C1 600 = 500 + 100", "C2 500 = 400 + 100", "P1 700 = 200 + 500", " 10 = 10 + 0"}));
}

// The journal of each account over the month's audit days, as its window asks: its last
// balance is what the account's cash bills audited up to the month's end received less
// paid, the bill audited at 23:59:59 on the last day in it; July's journal carries June's
// balance on. With the money paid at the sales desk, the balance is the account's amount.
TEST_P(MonthMoneyReports, TheJournalsBalanceIsThatOfTheAccountsCashBills)
{
    const QDate never(2000, 1, 1);
    // What the desks moved, in the accounts' amounts and not among the cash bills: S1's 200
    // in cash less the 100 paid back for 赵六's return; the rebate's 100 into the bank less
    // the 200 paid for 远山's goods.
    const std::map<qint64, double> desk = {{cash, 100}, {bank, -100}};
    for (qint64 account : {cash, bank}) {
        SCOPED_TRACE(account);
        const auto journal = [&](const QDate &from, const QDate &to) {
            const QString a = QString::number(account);
            return report(3, 11, "", "",
                          QStringLiteral(" and convert(varchar,aa.empdate,23)<='%1' and aa.chargeaccountid=%2")
                              .arg(to.toString(Qt::ISODate), a),
                          QStringLiteral(" and convert(varchar,a.empdate,23)>='%1' and convert(varchar,a.empdate,23)<="
                                         "'%2' and a.chargeaccountid=%3")
                              .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate), a));
        };
        const RowPacket june = journal(kFirst, kLast);
        int audited = 0;
        for (const CashBill &b : bills)
            audited +=
                b.audited.isValid() && b.account == account && b.audited.date() >= kFirst && b.audited.date() <= kLast;
        ASSERT_EQ(june.rows.size(), audited);
        ASSERT_EQ(audited, account == cash ? 7 : 3);
        EXPECT_EQ(june.value(june.rows.size() - 1, "by_balance").toDouble(), accountNet(account, never, kLast));
        const RowPacket july = journal(QDate(2026, 7, 1), kToday);
        if (accountNet(account, QDate(2026, 7, 1), kToday) != 0)
            EXPECT_EQ(july.value(july.rows.size() - 1, "by_balance").toDouble(), accountNet(account, never, kToday));
        else
            EXPECT_TRUE(july.rows.isEmpty());
        // The account balances window (query 22) shows the amount.
        const RowPacket balances = query(22, QString());
        EXPECT_EQ(sumWhere(balances, "amount", "chargeaccountid", account),
                  accountNet(account, never, kToday) + desk.at(account));
    }
}

// Every row of the journal, for periods that open on the month's first day, in its
// middle, on its last day and after it, of each account, with and without offsets and of
// one department: its balance is what the bills of its condition audited up to it (in
// audit order, then by bill) received less paid.
TEST_P(MonthMoneyReports, EveryJournalRowsBalanceIsTheBillsAuditedUpToIt)
{
    struct Period {
        QDate from, to;
    };
    const Period periods[] = {
        {kFirst, kLast}, {QDate(2026, 6, 10), kLast}, {kLast, kLast}, {QDate(2026, 7, 1), kToday}};
    QList<CashBill> audited;
    for (const CashBill &b : bills)
        if (b.audited.isValid())
            audited << b;
    std::sort(audited.begin(), audited.end(), [](const CashBill &x, const CashBill &y) {
        return x.audited != y.audited ? x.audited < y.audited : x.id < y.id;
    });
    for (const Period &p : periods)
        for (qint64 account : {cash, bank})
            for (const bool offsets : {true, false})
                for (const qint64 department : {qint64(0), one}) {
                    const QString from = p.from.toString(Qt::ISODate), to = p.to.toString(Qt::ISODate);
                    SCOPED_TRACE(QStringLiteral("%1..%2 account %3%4 department %5")
                                     .arg(from, to)
                                     .arg(account)
                                     .arg(offsets ? "" : " without offsets")
                                     .arg(department)
                                     .toStdString());
                    QString balance =
                        QStringLiteral(" and convert(varchar,aa.empdate,23)<='%1' and aa.chargeaccountid=%2")
                            .arg(to)
                            .arg(account);
                    QString rows = QStringLiteral(" and convert(varchar,a.empdate,23)>='%1' and "
                                                  "convert(varchar,a.empdate,23)<='%2' and a.chargeaccountid=%3")
                                       .arg(from, to)
                                       .arg(account);
                    if (department > 0)
                        balance += QStringLiteral(" and aa.departmentid=%1").arg(department),
                            rows += QStringLiteral(" and a.departmentid=%1").arg(department);
                    if (!offsets)
                        balance += QStringLiteral(" and a.hedgingflag=0"),
                            rows += QStringLiteral(" and a.hedgingflag=0");
                    QStringList expected;
                    double net = 0;
                    for (const CashBill &b : audited) {
                        if (b.account != account || (!offsets && b.offset) ||
                            (department > 0 && b.department != department))
                            continue;
                        net += b.billtype == 0 ? b.fact() : -b.fact();
                        if (b.audited.date() >= p.from && b.audited.date() <= p.to)
                            expected << QStringLiteral("%1=%2").arg(b.id).arg(net);
                    }
                    const RowPacket journal = report(3, 11, "", "", balance, rows);
                    QStringList listed;
                    for (int i = 0; i < journal.rows.size(); ++i)
                        listed << QStringLiteral("%1=%2")
                                      .arg(journal.value(i, "by_id").toLongLong())
                                      .arg(journal.value(i, "by_balance").toDouble());
                    EXPECT_EQ(listed, expected);
                }
}

// The turnover of the month by bill date: the audited sales of its days less the return,
// the last day at 23:59:58 included, May's and July's left out; the days, the month
// and the bills one by one alike.
TEST_P(MonthMoneyReports, TheTurnoverOfTheMonthIsItsAuditedSalesLessTheReturn)
{
    const double expected = turnover([](const Sale &) { return true; });
    ASSERT_EQ(expected, 1650);
    EXPECT_EQ(sum(report(4, 0, "2026-06-01", "2026-06-30", ""), "by_sale_amt"), expected);
    EXPECT_EQ(sum(report(4, 1, "20266", "20267", ""), "by_sale_amt"), expected);
    EXPECT_EQ(
        sum(report(4, 3, "", "", " and a.by_billdate>='2026-06-01' and a.by_billdate<='2026-06-30' and a.by_line=0"),
            "by_amt"),
        expected);
    EXPECT_EQ(sum(report(4, 0, "2026-06-30", "2026-06-30", ""), "by_sale_amt"), 300);
    // By audit day the same: each sale was audited on its own day, S1 at midnight of the
    // first, S4 at 23:59:58 on the last.
    EXPECT_EQ(sum(report(4, 4, "2026-06-01", "2026-06-30", ""), "by_sale_amt"), expected);
    EXPECT_EQ(sum(report(4, 5, "20266", "20267", ""), "by_sale_amt"), expected);
    EXPECT_EQ(
        sum(report(4, 6, "", "", " and a.by_billdate>='2026-06-01' and a.by_billdate<='2026-06-30' and a.by_line=0"),
            "by_amt"),
        expected);
}

// An operator bound to 一部 reads the cash bills of 一部 and the items of the partners
// whose salesman works there, never more; the journal's balance is made of his bills.
TEST_P(MonthMoneyReports, AnOperatorBoundToOneDepartmentReadsItsFiguresOnly)
{
    actAs(clerk);
    const auto ours = [&](const CashBill &b) { return b.department == one; };
    ASSERT_EQ(cashFigures(kFirst, kLast, ours), "1550/10/1540|1000/50/950|590");
    EXPECT_EQ(reportFigures(report(3, 0, kFirst.toString(Qt::ISODate), kLast.toString(Qt::ISODate), "")),
              cashFigures(kFirst, kLast, ours));
    EXPECT_EQ(reportFigures(report(3, 1, "20266", "20267", "")), cashFigures(kFirst, kLast, ours));
    // The turnover of 一部's sales: 王五's 800 and 150 less his return of 100.
    const double oursSold = turnover([&](const Sale &s) { return s.department == one; });
    ASSERT_EQ(oursSold, 850);
    EXPECT_EQ(sum(report(4, 0, "2026-06-01", "2026-06-30", ""), "by_sale_amt"), oursSold);
    EXPECT_EQ(sum(report(4, 5, "20266", "20267", ""), "by_sale_amt"), oursSold);
    const RowPacket ageing = report(3, 7, kToday.toString(Qt::ISODate), "", "");
    QStringList partners;
    for (int i = 0; i < ageing.rows.size(); ++i)
        partners << QStringLiteral("%1 %2/%3")
                        .arg(ageing.value(i, "by_name").toString())
                        .arg(ageing.value(i, "by_artotal").toDouble())
                        .arg(ageing.value(i, "by_aptotal").toDouble());
    EXPECT_EQ(partners, (QStringList{"C1 500/100", "P1 200/500"}));
    // Nor does the detail or the statement of a partner outside his department show him more.
    EXPECT_TRUE(report(3, 8, "", "", QStringLiteral(" and a.companyid=%1").arg(zhao)).rows.isEmpty());
    EXPECT_TRUE(report(3, 9, kFirst.toString(Qt::ISODate), kLast.toString(Qt::ISODate), QString::number(zhao), "0")
                    .rows.isEmpty());
    for (qint64 account : {cash, bank}) {
        SCOPED_TRACE(account);
        const RowPacket journal = report(
            3, 11, "", "",
            QStringLiteral(" and convert(varchar,aa.empdate,23)<='2026-06-30' and aa.chargeaccountid=%1").arg(account),
            QStringLiteral(" and convert(varchar,a.empdate,23)>='2026-06-01' and convert(varchar,a.empdate,23)<="
                           "'2026-06-30' and a.chargeaccountid=%1")
                .arg(account));
        ASSERT_FALSE(journal.rows.isEmpty());
        EXPECT_EQ(journal.value(journal.rows.size() - 1, "by_balance").toDouble(),
                  accountNet(account, QDate(2000, 1, 1), kLast, ours));
    }
    actAs(1, true);
}

INSTANTIATE_TEST_SUITE_P(Backends, MonthMoneyReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
