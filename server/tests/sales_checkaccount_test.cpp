// SPDX-License-Identifier: GPL-3.0-or-later
// Reconciliation bills on both backends through the real methods: which rows are stored
// or refused (sale type, wholesale, unaudited, already reconciled, returned in full,
// amount against the subsidy), the server's total, the header's checks, the receivable of an audit and the
// un-audit after a receipt, the editor's SET list, the picker's and the lists' queries,
// the counted prints of the sale and reconciliation lists, one sale claimed by two
// clerks at once, and an open sale a bill claims kept from deletion.
#include "common/protocol.h"
#include "crew.h"
#include "server/core/openitems.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using crewtest::Crew;
using crewtest::told;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kRowColumns = QStringLiteral("saleid,amount,idcard,changedocno,remark");

class Reconciliation : public MethodTest {
protected:
    void prepare() override
    {
        countrySide = acc().insert("insert into aa_company (name, oldchangenew) values ('下乡办', 1)", {}, "companyid");
        tradeIn = acc().insert("insert into aa_company (name, countryside) values ('商务局', 1)", {}, "companyid");
        buyer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        account = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        cash = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account},
                            "chargetypeid");
    }

    // A sale bill with one row of that subsidy.
    qint64 sale(int saleType, const char *subsidy = "100", int state = 1, int typeflag = 0, int billType = 0)
    {
        const qint64 id = acc().insert("insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, "
                                       "billstate, customerid, linkman) values (?, '2026-06-01', ?, ?, ?, ?, ?, '李四')",
                                       {QStringLiteral("XS%1").arg(++sales), billType, saleType, typeflag, state, buyer},
                                       "saleid");
        acc().exec("insert into ss_saledetail (saleid, goodsid, qty, subsidy) values (?, 1, 1, ?)",
                   {id, QString::fromLatin1(subsidy)});
        return id;
    }

    struct Row {
        qint64 sale = 0;
        const char *amount = "100";
    };
    QStringList header(int mode, qint64 id, const QString &cols, const QString &vals, int ins, int upd, int del,
                       int audit)
    {
        return {"1", "2", QString::number(mode), QString::number(id), "checkaccountid", cols, vals,
                QString::number(ins), QString::number(upd), QString::number(del), "57", QString::number(audit), "0",
                QString()};
    }
    QStringList row(const Row &r)
    {
        return {kRowColumns, QStringLiteral("%1,%2,'110101199001011234','HX-1','备注'")
                                 .arg(r.sale)
                                 .arg(QString::fromLatin1(r.amount)),
                QStringLiteral("checkaccountdetailid=0"), QString(), QStringLiteral("checkaccountdetailid")};
    }
    Answer save(const QStringList &head, QStringList ins = {}, QStringList upd = {}, QStringList del = {},
                Session *on = nullptr)
    {
        return call(
            on ? *on : fx->session(), AA_EditBill,
            {texts(head), texts(ins << QString()), texts(upd << QString()), texts(del << QString()), QVariant()}, 4);
    }
    // A new bill; the client's total is deliberately wrong.
    Answer create(int billType, qint64 partner, const QList<Row> &rows, const QString &pay = "0", int audit = 0,
                  const QString &extraCols = {}, const QString &extraVals = {}, Session *on = nullptr)
    {
        QStringList ins;
        for (const Row &r : rows)
            ins << row(r);
        QString cols = QStringLiteral("billtype,billdate,opid,companyid,payamount,totalamount");
        QString vals = QStringLiteral("%1,'2026-06-02',57,%2,%3,99999").arg(billType).arg(partner).arg(pay);
        if (!extraCols.isEmpty()) {
            cols += "," + extraCols;
            vals += "," + extraVals;
        }
        return save(header(1, 0, cols, vals, int(rows.size()), 0, 0, audit), ins, {}, {}, on);
    }
    qint64 made(int billType, qint64 partner, const QList<Row> &rows, const QString &pay = "0")
    {
        const Answer a = create(billType, partner, rows, pay, 0, pay == "0" ? QString() : "chargetypeid,chargedate",
                                QStringLiteral("%1,'2026-06-02'").arg(cash));
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        return a.result.value(2).toLongLong();
    }
    Answer audit(qint64 id) { return save(header(0, id, {}, {}, 0, 0, 0, 1)); }
    Answer unaudit(qint64 id) { return simple(AA_NoPassDelBill, {"1", "0", "2", QString::number(id), "57"}); }
    Answer remove(qint64 id) { return simple(AA_NoPassDelBill, {"1", "1", "2", QString::number(id), "57"}); }
    Answer update(const char *table, const QString &set, const QString &cond)
    {
        return simple(AA_Update1, {QString::fromLatin1(table), set, "", "", cond, "0", ""});
    }
    Answer query(int number, const QString &condition)
    {
        return call(AA_Query, {texts({"0", "0", QString::number(number), "1", condition}), QVariant()});
    }
    double figure(const QString &sql, const QVariantList &params = {}) { return acc().scalar(sql, params).toDouble(); }
    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 countrySide = 0, tradeIn = 0, buyer = 0, account = 0, cash = 0;
    int sales = 0;
};

TEST_P(Reconciliation, RowsAreStoredOnlyForTheProgrammesUnclaimedAuditedRetailSaleOuts)
{
    const qint64 claimed = sale(1);
    made(0, countrySide, {{claimed, "50"}});
    // A sale whose one row of qty 2 later returns quoted so much.
    auto returned = [&](const char *qty) {
        const qint64 id = sale(1);
        acc().exec("update ss_saledetail set qty = 2, referqty = ? where saleid = ?", {QString::fromLatin1(qty), id});
        return id;
    };
    struct Case {
        const char *what;
        qint64 sale;
        const char *amount;
        const char *message; // empty: stored
    } cases[] = {
        {"stored at the subsidy", sale(1), "100", ""},
        {"stored at 0", sale(1), "0", ""},
        {"another sale type", sale(2), "10", "销售单【XS%1】不是已审核的该类型零售出库单！"},
        {"wholesale", sale(1, "100", 1, 1), "10", "销售单【XS%1】不是已审核的该类型零售出库单！"},
        {"a sale return", sale(1, "100", 1, 0, 1), "10", "销售单【XS%1】不是已审核的该类型零售出库单！"},
        {"unaudited", sale(1, "100", 0), "10", "销售单【XS%1】不是已审核的该类型零售出库单！"},
        {"already reconciled", claimed, "10", "销售单【XS%1】已对帐！"},
        {"returned in part", returned("1"), "10", ""},
        {"returned in full", returned("2"), "10", "销售单【XS%1】已全部退货，不能对帐！"},
        {"above the subsidy", sale(1), "100.01", "销售单【XS%1】的对帐金额必须在0和补贴金额(100)之间！"},
        {"below 0", sale(1), "-1", "销售单【XS%1】的对帐金额必须在0和补贴金额(100)之间！"},
        {"no sale bill", 99999, "10", "销售单不存在！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = count("select count(*) from ss_checkaccount");
        const Answer a = create(0, countrySide, {{c.sale, c.amount}});
        const QString code = acc().scalar("select billcode from ss_sale where saleid = ?", {c.sale}).toString();
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message).replace("XS%1", code)) << log().toStdString();
        EXPECT_EQ(count("select count(*) from ss_checkaccount"), before + (*c.message ? 0 : 1));
    }
    // An amount beyond what the column holds is refused on both backends (by the
    // fragment gate, as the database itself would on PostgreSQL), never read as 0 and
    // summed into the total.
    {
        const qint64 before = count("select count(*) from ss_checkaccount");
        const qint64 s = sale(1);
        const Answer a = create(0, countrySide, {{s, "1844674407370956"}});
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(count("select count(*) from ss_checkaccount"), before);
    }
    // The same sale bill twice in one bill is refused as well.
    const qint64 twice = sale(1);
    EXPECT_EQ(create(0, countrySide, {{twice, "1"}, {twice, "1"}}).result.value(0),
              QStringLiteral("销售单【%1】已对帐！")
                  .arg(acc().scalar("select billcode from ss_sale where saleid = ?", {twice}).toString()));
}

// Two clerks claim one sale bill at once, each on a new bill saved and audited, or one
// changing his open bill to claim it while the other's new bill does: one wins, the
// other hears that the sale is reconciled, nothing of his is left, and no call writes
// an error-log line.
TEST_P(Reconciliation, ASaleClaimedByTwoClerksAtOnceIsClaimedOnce)
{
    Crew<Answer> crew(*fx, 2);
    const int lines = logLines();
    const auto winners = [](const std::vector<Answer> &a) {
        return std::count_if(a.begin(), a.end(), [](const Answer &x) { return x.status == S_OK_; });
    };
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        for (const bool changing : {false, true}) {
            SCOPED_TRACE(changing ? "a change and a new bill" : "two new bills");
            const qint64 contested = sale(1);
            const QString reconciled =
                QStringLiteral("销售单【%1】已对帐！")
                    .arg(acc().scalar("select billcode from ss_sale where saleid = ?", {contested}).toString());
            const qint64 open = made(0, countrySide, {{sale(1), "10"}});
            const qint64 bills = count("select count(*) from ss_checkaccount");
            const Crew<Answer>::Job claim = [&](Session &s) {
                return create(0, countrySide, {{contested, "60"}}, "0", 1, {}, {}, &s);
            };
            const Crew<Answer>::Job change = [&](Session &s) {
                return save(header(0, open, {}, {}, 1, 0, 0, 0), {row({contested, "20"})}, {}, {}, &s);
            };
            const std::vector<Answer> a = crew.run({changing ? change : claim, claim});
            ASSERT_EQ(winners(a), 1) << told(a);
            const bool firstWon = a[0].status == S_OK_;
            EXPECT_EQ((firstWon ? a[1] : a[0]).result.value(0), reconciled) << told(a);
            EXPECT_EQ(count("select count(*) from ss_checkaccountdetail where saleid = ?", {contested}), 1);
            EXPECT_EQ(count("select count(*) from ss_checkaccount"), bills + (changing && firstWon ? 0 : 1));
            EXPECT_EQ(count("select count(*) from ss_checkaccountdetail where checkaccountid = ?", {open}),
                      changing && firstWon ? 2 : 1);
            // The winner's bill holds what it claimed at the server's total.
            const qint64 holder =
                acc()
                    .scalar("select checkaccountid from ss_checkaccountdetail where saleid = ?", {contested})
                    .toLongLong();
            EXPECT_DOUBLE_EQ(figure("select totalamount from ss_checkaccount where checkaccountid = ?", {holder}),
                             holder == open ? 30 : 60);
        }
    }
    EXPECT_EQ(logLines(), lines) << log().toStdString();
}

TEST_P(Reconciliation, TheHeaderIsCheckedAndTheTotalIsTheServers)
{
    const qint64 stopped =
        acc().insert("insert into aa_company (name, oldchangenew, useflag) values ('停用', 1, 1)", {}, "companyid");
    const qint64 clerk = acc().insert("insert into aa_staff (tablecode, name) values ('W1', '文员')", {}, "staffid");
    const qint64 left = acc().insert(
        "insert into aa_staff (tablecode, name, salesman, useflag) values ('W2', '离职', 1, 1)", {}, "staffid");
    const qint64 seller =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('W3', '业务员', 1)", {}, "staffid");
    struct Case {
        const char *what;
        int billType;
        qint64 partner;
        QString pay, cols, vals;
        const char *message;
    } cases[] = {
        {"no partner", 0, 0, "0", {}, {}, "对帐单位不能为空，请重新选择！"},
        // The partner box lists the partners in use with the programme's flag.
        {"家电下乡 needs oldchangenew", 0, tradeIn, "0", {}, {}, "该对帐单位不存在，请重新选择！"},
        {"以旧换新 needs countryside", 1, countrySide, "0", {}, {}, "该对帐单位不存在，请重新选择！"},
        {"节能补贴 needs countryside", 2, countrySide, "0", {}, {}, "该对帐单位不存在，请重新选择！"},
        {"a stopped partner", 0, stopped, "0", {}, {}, "该对帐单位不存在，请重新选择！"},
        {"a partner not on file", 0, 999999, "0", {}, {}, "该对帐单位不存在，请重新选择！"},
        {"a clerk as salesman", 0, countrySide, "0", "salesmanid", QString::number(clerk),
         "该业务员不存在，请重新选择！"},
        {"a salesman who left", 0, countrySide, "0", "salesmanid", QString::number(left),
         "该业务员不存在，请重新选择！"},
        {"a salesman", 0, countrySide, "0", "salesmanid", QString::number(seller), ""},
        {"no such programme", 3, countrySide, "0", {}, {}, "单据类型错误！"},
        {"paid above the total", 0, countrySide, "80.5", "chargetypeid,chargedate",
         QStringLiteral("%1,'2026-06-02'").arg(cash), "本次现结金额(80.5)大于总金额(80)！"},
        {"paid below 0", 0, countrySide, "-1", {}, {}, "本次现结金额不能小于零！"},
        {"paid without a method", 0, countrySide, "10", "chargedate", "'2026-06-02'", "结算方式不能为空！"},
        {"paid without a date", 0, countrySide, "10", "chargetypeid", QString::number(cash), "结算日期不能为空！"},
        {"an invoice number of 26 characters", 0, countrySide, "0", "invoiceno", "'" + QString(26, QChar(0x7968)) + "'",
         "发票号码太长！"},
        {"a number of its own of 52 bytes", 0, countrySide, "0", "myno", "'" + QString(26, QChar(0x7968)) + "'",
         "自编号太长！"},
        {"a remark of 102 bytes", 0, countrySide, "0", "remark", "'" + QString(51, QChar(0x7968)) + "'",
         "备注内容太长！"},
        // The boxes' lookups are on file or none, each refused with its box's message.
        {"an invoice kind not on file", 0, countrySide, "0", "invoiceid", "999999", "该发票类别不存在，请重新选择！"},
        {"a settlement method not on file", 0, countrySide, "0", "chargetypeid", "999999",
         "该结算方式不存在，请重新选择！"},
        {"a department not on file", 0, countrySide, "0", "departmentid", "999999", "该业务部门不存在，请重新选择！"},
        {"a salesman not on file", 0, countrySide, "0", "salesmanid", "999999", "该业务员不存在，请重新选择！"},
        {"a salesman below 0", 0, countrySide, "0", "salesmanid", "-5", "该业务员不存在，请重新选择！"},
        {"no department nor salesman", 0, countrySide, "0", "departmentid,salesmanid", "0,null", ""},
        {"paid the whole total", 0, countrySide, "80", "chargetypeid,chargedate",
         QStringLiteral("%1,'2026-06-02'").arg(cash), ""},
        {"an invoice number of 25 characters", 0, countrySide, "0", "invoiceno", "'" + QString(25, QChar(0x7968)) + "'",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = count("select count(*) from ss_checkaccount");
        const int saleType = c.billType == 0 ? 1 : c.billType == 1 ? 2 : 5; // the programme's sale bills
        const Answer a = create(c.billType, c.partner, {{sale(saleType), "80"}}, c.pay, 0, c.cols, c.vals);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(count("select count(*) from ss_checkaccount"), before + (*c.message ? 0 : 1));
    }
    EXPECT_EQ(create(0, countrySide, {}).result.value(0), QStringLiteral("明细不能为空，请新增！"));

    const qint64 id = made(0, countrySide, {{sale(1), "30"}, {sale(1), "45.5"}});
    EXPECT_DOUBLE_EQ(figure("select totalamount from ss_checkaccount where checkaccountid = ?", {id}), 75.5);
    EXPECT_EQ(count("select billstate from ss_checkaccount where checkaccountid = ?", {id}), 0);
    EXPECT_FALSE(acc().scalar("select billcode from ss_checkaccount where checkaccountid = ?", {id}).toString().isEmpty());
    // The total is held to the cent, as a search of the list by amount compares it.
    const qint64 cents = made(0, countrySide, {{sale(1), "0.1"}, {sale(1), "0.2"}});
    EXPECT_EQ(count("select count(*) from ss_checkaccount where checkaccountid = ? and totalamount = 0.3", {cents}), 1);
    // Rows hold four places, and so does their total: 10.1234 and 0.0001 are 10.1235, and
    // the whole of it may be settled at once.
    const qint64 places = made(0, countrySide, {{sale(1), "10.1234"}, {sale(1), "0.0001"}}, "10.1235");
    EXPECT_EQ(
        count("select count(*) from ss_checkaccount where checkaccountid = ? and totalamount = 10.1235", {places}), 1)
        << figure("select totalamount from ss_checkaccount where checkaccountid = ?", {places});

    // The editor's SET list always names the total: the server's stands; the programme stays.
    const qint64 r = acc().scalar("select min(checkaccountdetailid) from ss_checkaccountdetail where checkaccountid = ?",
                                  {id})
                         .toLongLong();
    const QString row = QStringLiteral("checkaccountdetailid=%1").arg(r);
    const QStringList changed{QStringLiteral("amount=20"), row, QStringLiteral("checkaccountdetailid=0"), row};
    Answer a = save(header(2, id, {}, "remark='改',totalamount=1", 0, 1, 0, 0), {}, changed);
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select totalamount from ss_checkaccount where checkaccountid = ?", {id}), 65.5);
    EXPECT_EQ(acc().scalar("select remark from ss_checkaccount where checkaccountid = ?", {id}).toString(), "改");
    a = save(header(2, id, {}, "billtype=1,totalamount=65.5", 0, 0, 0, 0));
    EXPECT_EQ(a.result.value(0), QStringLiteral("单据类型不能修改！"));
    EXPECT_EQ(count("select billtype from ss_checkaccount where checkaccountid = ?", {id}), 0);

    // The bill date, which every form sends, is kept: a new bill without it and a change
    // clearing it fail as a save does, with one log line each, and write nothing.
    const int lines = logLines();
    const qint64 before = count("select count(*) from ss_checkaccount");
    const qint64 undatedSale = sale(1);
    a = save(
        header(1, 0, "billtype,opid,companyid,payamount", QStringLiteral("0,57,%1,0").arg(countrySide), 1, 0, 0, 0),
        Reconciliation::row({undatedSale, "10"}));
    EXPECT_EQ(a.result.value(0), QStringLiteral("保存失败！")) << log().toStdString();
    EXPECT_EQ(count("select count(*) from ss_checkaccount"), before);
    EXPECT_EQ(count("select count(*) from ss_checkaccountdetail where saleid = ?", {undatedSale}), 0);
    // An empty date text stands for 1900-01-01, no bill date either.
    const QVariant dated = acc().scalar("select billdate from ss_checkaccount where checkaccountid = ?", {id});
    for (const char *date : {"null", "''"}) {
        SCOPED_TRACE(date);
        a = save(header(2, id, {}, QStringLiteral("billdate=%1,totalamount=65.5").arg(QString::fromLatin1(date)), 0, 0,
                        0, 0));
        EXPECT_EQ(a.result.value(0), QStringLiteral("保存失败！")) << log().toStdString();
        EXPECT_EQ(acc().scalar("select billdate from ss_checkaccount where checkaccountid = ?", {id}), dated);
    }
    EXPECT_EQ(logLines(), lines + 3) << log().toStdString();
    // Another date is kept as the change sends it.
    a = save(header(2, id, {}, "billdate='2026-06-05',totalamount=65.5", 0, 0, 0, 0));
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select count(*) from ss_checkaccount where checkaccountid = ? and billdate >= '2026-06-05' and "
                    "billdate < '2026-06-06'",
                    {id}),
              1);
}

// A bill whose partner or salesman lost the role since it was saved stays editable while
// they stay, and auditable; a change may not put one without the role there.
TEST_P(Reconciliation, ABillWhosePartiesLostTheirRolesStaysEditable)
{
    const qint64 seller =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('W3', '业务员', 1)", {}, "staffid");
    const Answer made = create(0, countrySide, {{sale(1), "80"}}, "0", 0, "salesmanid", QString::number(seller));
    ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << log().toStdString();
    const qint64 id = made.result.value(2).toLongLong();
    const int lines = logLines();
    acc().exec("update aa_company set oldchangenew = 0 where companyid = ?", {countrySide});
    acc().exec("update aa_staff set salesman = 0 where staffid = ?", {seller});
    Answer a = save(header(
        2, id, {}, QStringLiteral("companyid=%1,salesmanid=%2,remark='改'").arg(countrySide).arg(seller), 0, 0, 0, 0));
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(acc().scalar("select remark from ss_checkaccount where checkaccountid = ?", {id}).toString(), "改");
    // The programme's other partner is no 家电下乡 partner.
    a = save(header(2, id, {}, QStringLiteral("companyid=%1,remark='再改'").arg(tradeIn), 0, 0, 0, 0));
    EXPECT_EQ(a.result.value(0), QStringLiteral("该对帐单位不存在，请重新选择！"));
    EXPECT_EQ(count("select companyid from ss_checkaccount where checkaccountid = ?", {id}), countrySide);
    EXPECT_EQ(acc().scalar("select remark from ss_checkaccount where checkaccountid = ?", {id}).toString(), "改");
    a = audit(id);
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(logLines(), lines) << log().toStdString();
}

TEST_P(Reconciliation, AuditPostsTheReceivableAndAReceiptKeepsIt)
{
    const qint64 id = made(1, tradeIn, {{sale(2), "100"}, {sale(2, "60"), "60"}}, "40");
    ASSERT_GT(id, 0);
    // Another clerk made the bill: the item is his, not the auditor's.
    const qint64 maker = operatorWith({});
    acc().exec("update ss_checkaccount set opid = ? where checkaccountid = ?", {maker, id});
    Answer a = audit(id);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select billstate from ss_checkaccount where checkaccountid = ?", {id}), 1);
    const QString item = QStringLiteral("from ac_counteract where billtype = 0 and chargetype = 6 and referbillid = ?");
    EXPECT_EQ(count("select opid " + item, {id}), maker);
    EXPECT_DOUBLE_EQ(figure("select totalamount " + item, {id}), 160);
    EXPECT_DOUBLE_EQ(figure("select payamount " + item, {id}), 40);
    EXPECT_EQ(count("select companyid " + item, {id}), tradeIn);
    EXPECT_DOUBLE_EQ(figure("select ar from aa_company where companyid = ?", {tradeIn}), 120);
    EXPECT_DOUBLE_EQ(figure("select amount from aa_chargeaccount where chargeaccountid = ?", {account}), 40);

    // No change and no delete of an audited bill.
    EXPECT_EQ(save(header(2, id, {}, "remark='x',totalamount=160", 0, 0, 0, 0)).result.value(0),
              QStringLiteral("单据已审核，不能修改！"));
    EXPECT_NE(remove(id).status, S_OK_);

    // Un-audit withdraws it; audited again, a receipt settles part of it and the
    // un-audit is refused.
    a = unaudit(id);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select count(*) " + item, {id}), 0);
    EXPECT_DOUBLE_EQ(figure("select ar from aa_company where companyid = ?", {tradeIn}), 0);
    EXPECT_DOUBLE_EQ(figure("select amount from aa_chargeaccount where chargeaccountid = ?", {account}), 0);
    ASSERT_EQ(audit(id).status, S_OK_) << log().toStdString();
    {
        openitems::Ledger ledger(acc(), {57, fx->clock().now()});
        const qint64 itemId = acc().scalar("select counteractid " + item, {id}).toLongLong();
        ASSERT_TRUE(ledger.counteract(itemId, Decimal::parse(u"10")).isEmpty());
    }
    EXPECT_NE(unaudit(id).status, S_OK_);
    EXPECT_EQ(count("select billstate from ss_checkaccount where checkaccountid = ?", {id}), 1);
    EXPECT_EQ(count("select count(*) " + item, {id}), 1);

    // A deleted open bill frees its sale bills.
    const qint64 s = sale(1);
    const qint64 open = made(0, countrySide, {{s, "10"}});
    ASSERT_EQ(remove(open).status, S_OK_) << log().toStdString();
    EXPECT_EQ(count("select count(*) from ss_checkaccountdetail where saleid = ?", {s}), 0);
    made(0, countrySide, {{s, "10"}});
}

// The receivable is posted to the cent, so a total of four places is settled at the bill
// by that total to the cent as well as by the four places; above both it is refused.
TEST_P(Reconciliation, CashPaidNowAtTheTotalToTheCentSettlesTheBill)
{
    const struct {
        const char *amount, *pay;
        double posted;       // the receivable's total
        const char *message; // empty: audited
    } cases[] = {
        {"117.0351", "117.04", 117.04, ""},
        {"117.0351", "117.0351", 117.04, ""},
        {"117.0351", "117.0401", 0, "本次现结金额(117.0401)大于总金额(117.0351)！"},
        {"35.0649", "35.0649", 35.06, ""},
        {"35.0649", "35.06", 35.06, ""},
        {"35.0649", "35.07", 0, "本次现结金额(35.07)大于总金额(35.0649)！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pay);
        const double before = figure("select amount from aa_chargeaccount where chargeaccountid = ?", {account});
        const Answer a = create(0, countrySide, {{sale(1, "200"), c.amount}}, QString::fromLatin1(c.pay), 1,
                                "chargetypeid,chargedate", QStringLiteral("%1,'2026-06-02'").arg(cash));
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        if (*c.message)
            continue;
        const qint64 id = a.result.value(2).toLongLong();
        const QString item =
            QStringLiteral("from ac_counteract where billtype = 0 and chargetype = 6 and referbillid = ?");
        EXPECT_DOUBLE_EQ(figure("select totalamount " + item, {id}), c.posted);
        EXPECT_DOUBLE_EQ(figure("select totalamount - referamount " + item, {id}), 0);
        EXPECT_EQ(count("select billstate " + item, {id}), 1);
        EXPECT_NEAR(figure("select amount from aa_chargeaccount where chargeaccountid = ?", {account}),
                    before + c.posted, 1e-6);
    }
    EXPECT_DOUBLE_EQ(figure("select ar from aa_company where companyid = ?", {countrySide}), 0);
    EXPECT_TRUE(openitems::check(acc()).isEmpty()) << openitems::check(acc()).join('\n').toStdString();
}

// Rows each within its sale's subsidy may add up to more than the amount columns hold:
// such a total is refused with the bills' own message on both backends, nothing stored
// and nothing logged (PostgreSQL failed the save as 保存失败！ with an error-log line,
// SQLite stored the total).
TEST_P(Reconciliation, ATotalBeyondWhatTheColumnsHoldIsRefused)
{
    const char *large = "90000000000000";
    const qint64 before = count("select count(*) from ss_checkaccount");
    const int lines = logLines();
    const Answer a = create(0, countrySide, {{sale(1, large), large}, {sale(1, large), large}});
    EXPECT_EQ(a.result.value(0), QStringLiteral("单据的总金额太大！")) << log().toStdString();
    EXPECT_EQ(count("select count(*) from ss_checkaccount"), before);
    EXPECT_EQ(logLines(), lines);

    // One such row alone is a total the columns hold.
    const qint64 id = made(0, countrySide, {{sale(1, large), large}});
    EXPECT_DOUBLE_EQ(figure("select totalamount from ss_checkaccount where checkaccountid = ?", {id}), 9e13);
}

// Goods returned leave no subsidy to claim: a sale bill's subsidy is that of its rows for
// the quantity not returned, as the picker and the bill's rows show it, and the rows of a
// saved bill are held to it again when the bill is audited after a further return.
TEST_P(Reconciliation, TheSubsidyOfGoodsReturnedIsNotClaimed)
{
    const qint64 s = sale(1, "100");
    // Besides the row kept whole (100): a third of three returned (100 -> 66.6667) and one
    // returned in full (30 -> 0).
    acc().exec("insert into ss_saledetail (saleid, goodsid, qty, referqty, subsidy) values (?, 1, 3, 1, 100)", {s});
    acc().exec("insert into ss_saledetail (saleid, goodsid, qty, referqty, subsidy) values (?, 1, 1, 1, 30)", {s});
    const QString code = acc().scalar("select billcode from ss_sale where saleid = ?", {s}).toString();
    const QString above = QStringLiteral("销售单【%1】的对帐金额必须在0和补贴金额(%2)之间！").arg(code);

    Answer a = query(172, QStringLiteral(" a.saleid=%1").arg(s));
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    const RowPacket &listed = fx->session().queryClt;
    ASSERT_EQ(listed.rows.size(), 1);
    EXPECT_EQ(Decimal::fromVariant(listed.rows.first().value(listed.fieldIndex("by_subsidyamount"))).toString(),
              "166.6667");

    EXPECT_EQ(create(0, countrySide, {{s, "166.6668"}}).result.value(0), above.arg("166.6667"));
    EXPECT_EQ(count("select count(*) from ss_checkaccount"), 0);
    const qint64 id = made(0, countrySide, {{s, "166.6667"}});
    ASSERT_GT(id, 0);
    a = query(68, QStringLiteral(" a.checkaccountid=%1").arg(id));
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    const RowPacket &rows = fx->session().queryClt;
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(Decimal::fromVariant(rows.rows.first().value(rows.fieldIndex("by_subsidyamount"))).toString(),
              "166.6667");

    // The row kept whole is returned since: the audit finds the claim above what is left.
    acc().exec("update ss_saledetail set referqty = 1 where saleid = ? and qty = 1 and subsidy = 100", {s});
    EXPECT_EQ(audit(id).result.value(0), above.arg("66.6667"));
    EXPECT_EQ(count("select billstate from ss_checkaccount where checkaccountid = ?", {id}), 0);
    EXPECT_EQ(count("select count(*) from ac_counteract where chargetype = 6 and referbillid = ?", {id}), 0);
    EXPECT_EQ(log(), QString());
}

// A sale returned in full after the bill claiming its subsidy was saved is not claimed by
// the audit: the audit checks the rows again as the save did, and posts nothing.
TEST_P(Reconciliation, TheAuditChecksItsRowsAgain)
{
    const qint64 returned = sale(1);
    const qint64 id = made(0, countrySide, {{sale(1), "100"}, {returned, "100"}});
    ASSERT_GT(id, 0);
    acc().exec("update ss_saledetail set referqty = qty where saleid = ?", {returned});
    const QString code = acc().scalar("select billcode from ss_sale where saleid = ?", {returned}).toString();
    const int lines = logLines();
    EXPECT_EQ(audit(id).result.value(0), QStringLiteral("销售单【%1】已全部退货，不能对帐！").arg(code));
    EXPECT_EQ(logLines(), lines);
    EXPECT_EQ(count("select billstate from ss_checkaccount where checkaccountid = ?", {id}), 0);
    EXPECT_EQ(
        count("select count(*) from ac_counteract where billtype = 0 and chargetype = 6 and referbillid = ?", {id}), 0);

    // Without that row the bill is audited.
    const qint64 row =
        acc()
            .scalar("select checkaccountdetailid from ss_checkaccountdetail where saleid = ?", {returned})
            .toLongLong();
    const Answer saved = save(header(2, id, {}, "totalamount=100", 0, 0, 1, 1), {}, {},
                              {QStringLiteral("checkaccountdetailid=%1").arg(row)});
    EXPECT_EQ(saved.status, S_OK_) << saved.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select billstate from ss_checkaccount where checkaccountid = ?", {id}), 1);
}

// Older account sets hold open sale bills that a reconciliation bill claims, or whose
// rows other bills quote: such a sale is not deleted (the claiming row would name a
// sale that is gone), the refusal naming the reconciliation bill, and nothing is
// written; once the claim is gone, it is deleted as any open sale.
TEST_P(Reconciliation, AnOpenSaleItClaimsIsNotDeleted)
{
    const qint64 claimed = sale(1);
    const qint64 bill = made(0, countrySide, {{claimed, "50"}});
    const QString code =
        acc().scalar("select billcode from ss_checkaccount where checkaccountid = ?", {bill}).toString();
    acc().exec("update ss_sale set billstate = 0 where saleid = ?", {claimed});
    const qint64 quoted = sale(1, "100", 0);
    acc().exec("update ss_saledetail set referqty = 1 where saleid = ?", {quoted});
    const qint64 carried = sale(1, "100", 0);
    acc().exec("update ss_saledetail set expressqty = 1 where saleid = ?", {carried});
    // Installation orders registered from a row: a live one holds it, a cancelled one not.
    const qint64 installed = sale(1, "100", 0), cancelled = sale(1, "100", 0);
    // Other goods than the rows' goods 1.
    const qint64 fan = 90;
    acc().exec("insert into aa_goods (goodsid, tablecode, name) values (?, 'F1', '风扇')", {fan});
    const auto registerInstall = [&](qint64 id, int cancel) {
        acc().exec("insert into is_install (billcode, billstate, cancelid, referbilltype, referbillid) "
                   "select 'AZ' || saledetailid, 0, ?, 1, saledetailid from ss_saledetail where saleid = ?",
                   {cancel, id});
    };
    registerInstall(installed, 0);
    registerInstall(cancelled, 1);
    const auto removeSale = [&](qint64 id) {
        return simple(AA_NoPassDelBill, {"1", "1", "1", QString::number(id), "57"});
    };
    const auto removeRow = [&](qint64 id) {
        const qint64 row = count("select min(saledetailid) from ss_saledetail where saleid = ?", {id});
        return save({"1", "1", "2", QString::number(id), "saleid", "", "", "0", "0", "1", "57", "0", "0", QString()},
                    {}, {}, {QStringLiteral("saledetailid=%1").arg(row)});
    };
    const QString quotedRefusal = QStringLiteral("该单据已被其它单据引用，不能删除！");
    const struct {
        const char *what;
        qint64 sale;
        QString message; // empty: deleted
        bool rowHeld;    // the change deleting its row is refused with the same message
    } cases[] = {
        {"claimed by a reconciliation bill", claimed,
         QStringLiteral("该单据已被对帐单【%1】引用，不能删除！").arg(code), false},
        {"a row taken back by a return", quoted, quotedRefusal, true},
        {"a row on a delivery order", carried, quotedRefusal, true},
        {"a row a live installation order was registered from", installed, quotedRefusal, true},
        {"a row only a cancelled installation order was registered from", cancelled, QString(), false},
        {"nothing holding it", sale(1, "100", 0), QString(), false},
    };
    const int lines = logLines();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rowHeld) {
            // A second row, so that the bill would keep one without the held row.
            acc().exec("insert into ss_saledetail (saleid, goodsid, qty, subsidy) values (?, 1, 1, 100)", {c.sale});
            const Answer row = removeRow(c.sale);
            EXPECT_EQ(row.result.value(0), c.message) << log().toStdString();
            EXPECT_EQ(count("select count(*) from ss_saledetail where saleid = ?", {c.sale}), 2);
            // Nor does it take other goods: the quoting rows name its own.
            const qint64 held = count("select min(saledetailid) from ss_saledetail where saleid = ?", {c.sale});
            const QString cond = QStringLiteral("saledetailid=%1").arg(held);
            const Answer otherGoods = save(
                {"1", "1", "2", QString::number(c.sale), "saleid", "", "", "0", "1", "0", "57", "0", "0", QString()},
                {}, {QStringLiteral("goodsid=%1").arg(fan), cond, QStringLiteral("saledetailid=0"), cond});
            EXPECT_EQ(otherGoods.result.value(0), QStringLiteral("该单据已被其它单据引用，不能修改！"));
            EXPECT_EQ(count("select goodsid from ss_saledetail where saledetailid = ?", {held}), 1);
            acc().exec("delete from ss_saledetail where saleid = ? and saledetailid > (select min(saledetailid) from "
                       "ss_saledetail where saleid = ?)",
                       {c.sale, c.sale});
        }
        const Answer a = removeSale(c.sale);
        EXPECT_EQ(a.result.value(0), c.message) << log().toStdString();
        EXPECT_EQ(a.status, c.message.isEmpty() ? S_OK_ : E_FAIL_);
        EXPECT_EQ(count("select count(*) from ss_saledetail where saleid = ?", {c.sale}), c.message.isEmpty() ? 0 : 1);
        EXPECT_EQ(count("select count(*) from ss_sale where saleid = ?", {c.sale}), c.message.isEmpty() ? 0 : 1);
    }
    EXPECT_EQ(count("select count(*) from ss_checkaccountdetail where saleid = ?", {claimed}), 1);
    EXPECT_EQ(logLines(), lines) << log().toStdString();
    ASSERT_EQ(remove(bill).status, S_OK_) << log().toStdString();
    EXPECT_EQ(removeSale(claimed).status, S_OK_) << log().toStdString();
    EXPECT_EQ(count("select count(*) from ss_sale where saleid = ?", {claimed}), 0);
}

TEST_P(Reconciliation, ThePickerNeverListsAReconciledBillAndTheListsAnswer)
{
    const qint64 free = sale(1), claimed = sale(1);
    const qint64 id = made(0, countrySide, {{claimed, "100"}});
    // The picker's own clause.
    const QString picker = QStringLiteral(
        " a.saleid>0 and a.billstate=1 and a.typeflag=0 and a.billtype=0 and a.saletype=1 and not exists(select 1 "
        "from ss_checkaccountdetail aa where aa.saleid=a.saleid) and exists(select 1 from ss_saledetail bb where "
        "bb.saleid=a.saleid and bb.qty>bb.referqty)");
    Answer a = query(172, picker);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    const RowPacket &rows = fx->session().queryClt;
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.rows.first().value(rows.fieldIndex("saleid")).toLongLong(), free);
    EXPECT_DOUBLE_EQ(rows.rows.first().value(rows.fieldIndex("by_subsidyamount")).toDouble(), 100);

    a = query(67, QStringLiteral(" (b.name like '%O''Neil%' or c.namecode like '%x%' or d.name like '%下乡%' or "
                                 "e.name like '%x%' or g.name like '%x%' or h.name like '%x%' or j.name like '%x%' or "
                                 "exists(select 1 from ss_checkaccountdetail x where x.checkaccountid=a.checkaccountid "
                                 "and x.idcard like '%1101%')) and a.checkaccountid>0"));
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(fx->session().queryClt.rows.size(), 1);
    a = query(68, QStringLiteral(" a.checkaccountid=%1").arg(id));
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    const RowPacket &lines = fx->session().queryClt;
    ASSERT_EQ(lines.rows.size(), 1);
    EXPECT_EQ(lines.rows.first().value(lines.fieldIndex("by_customer")).toString(), "王五");
    // A claimed sale bill keeps its audit.
    EXPECT_EQ(simple(AA_NoPassDelBill, {"1", "0", "1", QString::number(claimed), "57"}).result.value(0),
              QStringLiteral("该单据已被其它单据引用，不能反审核！"));
    EXPECT_EQ(count("select billstate from ss_sale where saleid = ?", {claimed}), 1);
}

TEST_P(Reconciliation, ListsCountAPrintOfOneBillInScopeUnderTheirPrintRight)
{
    const qint64 s = sale(1), other = sale(1);
    const qint64 id = made(0, countrySide, {{s, "1"}});
    made(0, countrySide, {{other, "1"}});
    struct Case {
        const char *table, *key;
        qint64 id, other;
        const char *right;
    } cases[] = {{"ss_sale", "saleid", s, other, "0400506"},
                 {"ss_checkaccount", "checkaccountid", id, 0, "0400706"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table), key = QString::fromLatin1(c.key);
        const QString cond = QStringLiteral("%1=%2").arg(key).arg(c.id);
        const QString printed = QStringLiteral("select printqty from %1 where %2").arg(table, cond);
        actAs(operatorWith({QString::fromLatin1(c.right)}));
        EXPECT_EQ(update(c.table, "printqty=printqty+1", cond).status, S_OK_) << log().toStdString();
        EXPECT_EQ(count(printed), 1);
        EXPECT_NE(update(c.table, "billstate=0", cond).status, S_OK_);
        EXPECT_NE(update(c.table, "printqty=printqty+5", cond).status, S_OK_);
        EXPECT_NE(update(c.table, "printqty=printqty+1", QStringLiteral("%1>0").arg(key)).status, S_OK_)
            << "one bill at a time";
        actAs(operatorWith({"0400304", "0400604"}));
        EXPECT_NE(update(c.table, "printqty=printqty+1", cond).status, S_OK_) << "no print right";
        // Restricted to his own bills, he counts no other salesman's.
        actAs(operatorWith({QString::fromLatin1(c.right), "2700202"}));
        EXPECT_NE(update(c.table, "printqty=printqty+1", cond).status, S_OK_) << "out of scope";
        EXPECT_EQ(count(printed), 1);
    }
}

// A clerk bound to his own bills (2700202) holding every right of the bill touches no
// other salesman's bill in any step, reads none of its rows, and enters none for
// another salesman.
TEST_P(Reconciliation, EveryStepKeepsToTheOperatorsScope)
{
    const qint64 own = salesmanWith({"0400603", "0400604", "0400607", "0400707", "0400708", "0400705", "2700202"});
    const qint64 other = salesmanWith({});
    const QString theirs = QStringLiteral("salesmanid");
    // A sale bill of the salesman's own, as his picker lists them.
    const auto saleOf = [&](qint64 salesman) {
        const qint64 id = sale(1);
        acc().exec("update ss_sale set salesmanid = ? where saleid = ?", {salesman, id});
        return id;
    };
    const auto madeFor = [&](qint64 salesman) {
        const Answer a = create(0, countrySide, {{saleOf(salesman), "10"}}, "0", 0, theirs, QString::number(salesman));
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        return a.result.value(2).toLongLong();
    };
    const qint64 open = madeFor(other), audited = madeFor(other);
    ASSERT_EQ(audit(audited).status, S_OK_) << log().toStdString();
    const QString item = QStringLiteral("select count(*) from ac_counteract where chargetype = 6 and referbillid = ?");
    ASSERT_EQ(count(item, {audited}), 1);
    actAs(own);
    EXPECT_GT(madeFor(own), 0) << "his own bill";
    const qint64 bills = count("select count(*) from ss_checkaccount");
    // A bill he would write for another, or for nobody, is refused by that cause; one of
    // another's that he may not touch, as a right he lacks.
    const QString othersBusiness = QStringLiteral("您没有其他业务员业务的操作权限！");
    const QString noSalesman = QStringLiteral("业务员不能为空，请重新选择！");
    const QString noRight = QStringLiteral("您没有此项权限，请联系管理员！");
    const struct {
        const char *name;
        std::function<Answer()> step;
        const QString &refusal;
    } steps[] = {
        {"enter for another",
         [&] {
             return create(0, countrySide, {{saleOf(own), "10"}}, "0", 0, theirs, QString::number(other));
         },
         othersBusiness},
        {"enter for nobody",
         [&] {
             return create(0, countrySide, {{saleOf(own), "10"}}, "0", 0);
         },
         noSalesman},
        {"give his own away",
         [&] {
             const qint64 mine =
                 acc()
                     .scalar("select max(checkaccountid) from ss_checkaccount where salesmanid = ?", {own})
                     .toLongLong();
             return save(header(2, mine, {}, QStringLiteral("salesmanid=%1").arg(other), 0, 0, 0, 0));
         },
         othersBusiness},
        {"change the header", [&] { return save(header(2, open, {}, "remark='改'", 0, 0, 0, 0)); }, noRight},
        {"add a row",
         [&] {
             return save(header(2, open, {}, {}, 1, 0, 0, 0), row({saleOf(own), "5"}));
         },
         noRight},
        {"audit", [&] { return audit(open); }, noRight},
        {"un-audit", [&] { return unaudit(audited); }, noRight},
        {"delete", [&] { return remove(open); }, noRight},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        const Answer a = s.step();
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(a.result.value(0), s.refusal) << log().toStdString();
    }
    EXPECT_EQ(count("select count(*) from ss_checkaccount"), bills);
    EXPECT_EQ(count("select count(*) from ss_checkaccount where salesmanid = ?", {own}), 1);
    EXPECT_EQ(count("select billstate from ss_checkaccount where checkaccountid = ?", {open}), 0);
    EXPECT_EQ(count("select count(*) from ss_checkaccountdetail where checkaccountid = ?", {open}), 1);
    EXPECT_EQ(count("select count(*) from ss_checkaccount where remark = '改'"), 0);
    EXPECT_EQ(count("select billstate from ss_checkaccount where checkaccountid = ?", {audited}), 1);
    EXPECT_EQ(count(item, {audited}), 1);
    // The rows' query answers his own bill's rows only.
    for (const auto &[bill, rows] : {std::pair{open, 0}, std::pair{count("select max(checkaccountid) from "
                                                                         "ss_checkaccount where salesmanid = ?",
                                                                         {own}),
                                                                   1}}) {
        const Answer a = query(68, QStringLiteral(" a.checkaccountid=%1").arg(bill));
        ASSERT_EQ(a.status, S_OK_) << log().toStdString();
        EXPECT_EQ(fx->session().queryClt.rows.size(), rows);
    }
}

// A row claims a sale bill the clerk's sale list shows him, as his picker offers them:
// under 2700202 his own, bound to departments his departments', under no scope any. A
// claim of another's sale, new or by a changed row, is refused as 您无权操作该销售单！
// with nothing kept; a claim already held (the administrator's row on the clerk's bill)
// stays his to change and audit.
TEST_P(Reconciliation, RowsClaimTheSaleBillsTheClerksListShows)
{
    const qint64 east = acc().insert("insert into aa_department (name) values ('东区')", {}, "departmentid");
    const qint64 west = acc().insert("insert into aa_department (name) values ('西区')", {}, "departmentid");
    const qint64 someone = salesmanWith({});
    enum class Viewer { Unscoped, OwnBusiness, Department };
    enum class Sale { His, OfHisDepartment, Another };
    const struct {
        const char *what;
        Viewer viewer;
        Sale sale;
        bool claimed;
    } cases[] = {
        {"under no scope, another's sale", Viewer::Unscoped, Sale::Another, true},
        {"his own business, his sale", Viewer::OwnBusiness, Sale::His, true},
        {"his own business, a sale of his department", Viewer::OwnBusiness, Sale::OfHisDepartment, false},
        {"his own business, another's sale", Viewer::OwnBusiness, Sale::Another, false},
        {"his department, a sale of it", Viewer::Department, Sale::OfHisDepartment, true},
        {"his department, his sale of another department", Viewer::Department, Sale::His, false},
        {"his department, another's sale", Viewer::Department, Sale::Another, false},
    };
    const QString refused = QStringLiteral("您无权操作该销售单！");
    const QString rows = QStringLiteral("select count(*) from ss_checkaccountdetail");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(1, true);
        QStringList codes{"0400603", "0400604", "0400607"};
        if (c.viewer == Viewer::OwnBusiness)
            codes << QStringLiteral("2700202");
        const qint64 clerk = salesmanWith(codes);
        if (c.viewer == Viewer::Department)
            acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, east});
        const auto saleOf = [&](Sale s) {
            const qint64 id = sale(1);
            acc().exec("update ss_sale set salesmanid = ?, departmentid = ? where saleid = ?",
                       {s == Sale::His ? clerk : someone, s == Sale::OfHisDepartment ? east : west, id});
            return id;
        };
        // His bill, made out to him in his department, with a claim of his own held.
        const QString ownCols = QStringLiteral("salesmanid,departmentid");
        const QString ownVals = QStringLiteral("%1,%2").arg(clerk).arg(east);
        const qint64 mine = sale(1);
        acc().exec("update ss_sale set salesmanid = ?, departmentid = ? where saleid = ?", {clerk, east, mine});
        actAs(clerk);
        const Answer made = create(0, countrySide, {{mine, "10"}}, "0", 0, ownCols, ownVals);
        ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << log().toStdString();
        const qint64 bill = made.result.value(2).toLongLong();

        const qint64 before = count(rows);
        const qint64 fresh = saleOf(c.sale);
        const Answer created = create(0, countrySide, {{fresh, "10"}}, "0", 0, ownCols, ownVals);
        EXPECT_EQ(created.status == S_OK_, c.claimed) << created.result.value(0).toStdString() << log().toStdString();
        if (!c.claimed)
            EXPECT_EQ(created.result.value(0), refused);
        EXPECT_EQ(count(rows), before + (c.claimed ? 1 : 0));

        const qint64 added = saleOf(c.sale);
        const Answer a = save(header(2, bill, {}, {}, 1, 0, 0, 0), row({added, "5"}));
        EXPECT_EQ(a.status == S_OK_, c.claimed) << a.result.value(0).toStdString() << log().toStdString();
        if (!c.claimed)
            EXPECT_EQ(a.result.value(0), refused);
        EXPECT_EQ(count("select count(*) from ss_checkaccountdetail where saleid = ?", {added}), c.claimed ? 1 : 0);

        const qint64 rowId = count("select checkaccountdetailid from ss_checkaccountdetail where saleid = ?", {mine});
        const qint64 moved = saleOf(c.sale);
        const Answer m =
            save(header(2, bill, {}, {}, 0, 1, 0, 0), {},
                 {QStringLiteral("saleid=%1").arg(moved), QStringLiteral("checkaccountdetailid=%1").arg(rowId),
                  QStringLiteral("checkaccountdetailid=0"), QStringLiteral("checkaccountdetailid=%1").arg(rowId)});
        EXPECT_EQ(m.status == S_OK_, c.claimed) << m.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(count("select saleid from ss_checkaccountdetail where checkaccountdetailid = ?", {rowId}),
                  c.claimed ? moved : mine);
        if (c.claimed)
            continue;
        EXPECT_EQ(m.result.value(0), refused);
        // The administrator claims another's sale on the clerk's bill; the clerk changes
        // that row's amount and audits the bill.
        actAs(1, true);
        const qint64 held = saleOf(c.sale);
        ASSERT_EQ(save(header(2, bill, {}, {}, 1, 0, 0, 0), row({held, "5"})).status, S_OK_) << log().toStdString();
        const qint64 heldRow = count("select checkaccountdetailid from ss_checkaccountdetail where saleid = ?", {held});
        actAs(clerk);
        const Answer changed =
            save(header(2, bill, {}, {}, 0, 1, 0, 0), {},
                 {QStringLiteral("amount=6"), QStringLiteral("checkaccountdetailid=%1").arg(heldRow),
                  QStringLiteral("checkaccountdetailid=0"), QStringLiteral("checkaccountdetailid=%1").arg(heldRow)});
        EXPECT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(audit(bill).status, S_OK_) << log().toStdString();
    }
    EXPECT_EQ(log(), QString());
}

INSTANTIATE_TEST_SUITE_P(Backends, Reconciliation, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
