// SPDX-License-Identifier: GPL-3.0-or-later
// Contracts on both backends through the real methods: the save with its rows and
// document (AA_EditBillDoc) and the document fetched back (AA_ViewPic), the checks of a
// save, approval, unapproval and deletion from each state and under each right, and a
// contract that a repair registration quotes.
#include "common/datetext.h"
#include "common/protocol.h"
#include "server/core/storage.h"
#include "server/core/testing/filelimit.h"
#include "server/core/testing/methodtest.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// A contract as the drafting form sends it: header columns and values, rows as
// (columns, values); C, S, G and D stand for the fixture's customer, salesman, goods and
// machine, D2 for another customer's machine.
struct Contract {
    int kind = 0;
    QString billDate = "'2026-06-10'", number = "'HT-001'", start = "'2026-06-01'", end = "'2026-12-31'",
            customer = "C", salesman = "S", adr = "'北京路1号'", remark = "null";
    QString more; // further ",column=value" pairs of the header
    QList<std::pair<QString, QString>> rows = {{"goodsid,newprice,oldprice,serviceqty,servicetype", "G,90,100,0,0"}};
};

class Contracts : public MethodTest {
protected:
    void prepare() override
    {
        keepFilesInHome();
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        other = acc().insert("insert into aa_company (name, customer) values ('赵六', 1)", {}, "companyid");
        salesman =
            acc().insert("insert into aa_staff (tablecode, name, salesman) values ('S1', '张三', 1)", {}, "staffid");
        goods = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        device = acc().insert("insert into aa_devicedetail (customerid, sn1) values (?, 'SN-A')", {customer},
                              "devicedetailid");
        department = acc().insert("insert into aa_department (name) values ('销售部')", {}, "departmentid");
        othersDevice =
            acc().insert("insert into aa_devicedetail (customerid, sn1) values (?, 'SN-B')", {other}, "devicedetailid");
        fx->clock().set(QDateTime(QDate(2026, 6, 10), QTime(12, 0)));
    }

    QString filled(QString s) const
    {
        return s.replace(QLatin1String("G"), QString::number(goods))
            .replace(QLatin1String("D2"), QString::number(othersDevice))
            .replace(QLatin1String("D"), QString::number(device));
    }
    static QStringList header(int family, int mode, qint64 id, const QString &cols, const QString &vals, int ins,
                              int upd, int del, int audit, const QString &doc = {})
    {
        return {QString::number(family),
                "0",
                QString::number(mode),
                QString::number(id),
                "draftcontractid",
                cols,
                vals,
                QString::number(ins),
                QString::number(upd),
                QString::number(del),
                "57",
                QString::number(audit),
                doc,
                QString()};
    }
    Answer saveDoc(const QStringList &head, const QStringList &ins, const QStringList &upd, const QStringList &del,
                   const QVariant &bytes)
    {
        return call(AA_EditBillDoc,
                    {texts(head), texts(QStringList(ins) << QString()), texts(QStringList(upd) << QString()),
                     texts(QStringList(del) << QString()), bytes, QVariant()},
                    5);
    }
    Answer create(const Contract &c, int audit = 0, const QString &doc = {}, const QVariant &bytes = {})
    {
        QStringList ins;
        for (const auto &[cols, vals] : c.rows)
            ins << cols << filled(vals) << "draftcontractdetailid=0" << QString() << "draftcontractdetailid";
        QString cols = "billtype,billdate,opid,contractno,startdate,enddate,customerid,salesmanid,adr,remark";
        QString vals =
            QStringLiteral("%1,%2,57,%3,%4,%5,%6,%7,%8,%9")
                .arg(c.kind)
                .arg(c.billDate, c.number, c.start, c.end, c.customer == "C" ? QString::number(customer) : c.customer,
                     c.salesman == "S" ? QString::number(salesman) : c.salesman, c.adr, c.remark);
        for (const QString &pair : c.more.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            cols += QLatin1Char(',') + pair.section(QLatin1Char('='), 0, 0);
            vals += QLatin1Char(',') + pair.section(QLatin1Char('='), 1);
        }
        return saveDoc(header(0, 1, 0, cols, vals, int(c.rows.size()), 0, 0, audit, doc), ins, {}, {}, bytes);
    }
    qint64 made(const Contract &c = Contract())
    {
        const Answer a = create(c);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        return a.result.value(2).toLongLong();
    }
    Answer approve(qint64 id)
    {
        return call(AA_EditBill,
                    {texts(header(9, 0, id, {}, {}, 0, 0, 0, 1).mid(0, 13)), texts({QString()}), texts({QString()}),
                     texts({QString()}), QVariant()},
                    4);
    }
    // 1 unapprove, 2 delete, as the contract query sends them.
    Answer action(int flag, qint64 id)
    {
        return simple(AA_NoPassDelBill, {"6", flag == 2 ? "5" : "0", QString::number(flag), QString::number(id), "57"});
    }
    // AA_ViewPic of kind 5: the bytes and the result texts.
    std::pair<QByteArray, QStringList> document(qint64 id)
    {
        const Answer a = call(AA_ViewPic, {texts({"5", QString::number(id)}), QVariant(), QVariant()}, 2);
        EXPECT_EQ(a.status, S_OK_);
        return {a.args.value(1).toByteArray(), a.result};
    }
    QString folder() const
    {
        return QDir(fx->home()).filePath(QStringLiteral("files/%1/contractdoc").arg(fx->accountDbName()));
    }
    int files() const { return int(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size()); }
    int state(qint64 id)
    {
        return int(count("select billstate from oa_draftcontract where draftcontractid = ?", {id}));
    }
    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 customer = 0, other = 0, salesman = 0, goods = 0, device = 0, othersDevice = 0, department = 0;
};

TEST_P(Contracts, ASaveIsCheckedByTheServer)
{
    const std::pair<QString, QString> deviceRow{"devicedetailid,newprice,oldprice,serviceqty,servicetype", "D,0,0,3,1"};
    struct Case {
        const char *what;
        std::function<void(Contract &)> set;
        const char *message; // empty: stored
    } cases[] = {
        {"a sales contract", [](Contract &) {}, ""},
        {"a repair contract", [&](Contract &c) { c.kind = 1, c.rows = {deviceRow}; }, ""},
        {"no number", [](Contract &c) { c.number = "''"; }, "合同编号不能为空！"},
        {"a number of 20 bytes", [](Contract &c) { c.number = "'" + QString(10, QChar(0x5408)) + "'"; }, ""},
        {"a number of 21 bytes", [](Contract &c) { c.number = "'" + QString(10, QChar(0x5408)) + "x'"; },
         "合同编号太长！"},
        {"no start", [](Contract &c) { c.start = "null"; }, "生效日期不能为空，请重新选择！"},
        {"no end", [](Contract &c) { c.end = "null"; }, "截至日期不能为空，请重新选择！"},
        // An empty date text reaches the server as 1900-01-01.
        {"an empty start", [](Contract &c) { c.start = "''"; }, "生效日期不能为空，请重新选择！"},
        {"a start of 1900-01-01", [](Contract &c) { c.start = "'1900-01-01'"; }, "生效日期不能为空，请重新选择！"},
        {"an empty end", [](Contract &c) { c.end = "''"; }, "截至日期不能为空，请重新选择！"},
        {"start = end", [](Contract &c) { c.end = c.start; }, "时间不正确，请重新选择！"},
        {"no salesman", [](Contract &c) { c.salesman = "null"; }, "业务员不能为空，请重新选择！"},
        {"no customer", [](Contract &c) { c.customer = "null"; }, "客户名称不能为空，请重新选择！"},
        {"an address of 100 bytes", [](Contract &c) { c.adr = "'" + QString(50, QChar(0x8DEF)) + "'"; }, ""},
        {"an address of 101 bytes", [](Contract &c) { c.adr = "'" + QString(50, QChar(0x8DEF)) + "x'"; }, "地址太长！"},
        {"a remark of 502 bytes", [](Contract &c) { c.remark = "'" + QString(251, QChar(0x5907)) + "'"; },
         "备注内容太长！"},
        {"a type of 3", [](Contract &c) { c.kind = 3; }, "合同类型错误！"},
        {"no rows", [](Contract &c) { c.rows.clear(); }, "明细不能为空，请新增！"},
        {"the same goods twice", [](Contract &c) { c.rows << c.rows.first(); }, "产品【空调】重复，请检查！"},
        {"a machine in a sales contract", [&](Contract &c) { c.rows = {deviceRow}; }, "产品不存在！"},
        {"goods in a repair contract", [](Contract &c) { c.kind = 1; }, "机器档案不存在或不属于该客户！"},
        {"another customer's machine",
         [](Contract &c) {
             c.kind = 2;
             c.rows = {{"devicedetailid,serviceqty", "D2,0"}};
         },
         "机器档案不存在或不属于该客户！"},
        {"the same machine twice",
         [&](Contract &c) {
             c.kind = 1;
             c.rows = {deviceRow, deviceRow};
         },
         "机器【SN-A】重复，请检查！"},
        {"a negative service count",
         [&](Contract &c) {
             c.kind = 1;
             c.rows = {{"devicedetailid,serviceqty", "D,-1"}};
         },
         "服务次数不能小于0！"},
        {"a row's attachments of 102 bytes",
         [](Contract &c) {
             c.rows = {{"goodsid,newprice,affix", "G,1,'" + QString(51, QChar(0x9644)) + "'"}};
         },
         "附件太长！"},
        {"a row's remark of 502 bytes",
         [](Contract &c) {
             c.rows = {{"goodsid,newprice,remark", "G,1,'" + QString(251, QChar(0x5907)) + "'"}};
         },
         "备注内容太长！"},
        {"a negative amount", [](Contract &c) { c.more = "nowamount=-1"; }, "金额不能小于0！"},
        {"a negative price",
         [](Contract &c) {
             c.rows = {{"goodsid,newprice", "G,-1"}};
         },
         "价格不能小于0！"},
        // Figures of 10^14 and more, which the columns take and no figure holds (read
        // wrapped: 9999999999999999 was kept, 1844674407370955.1618 refused as below 0).
        {"an amount of 10^14", [](Contract &c) { c.more = "amount=100000000000000"; }, "金额太大！"},
        {"an amount of 9999999999999999", [](Contract &c) { c.more = "nowamount=9999999999999999"; }, "金额太大！"},
        {"an amount wrapping below 0", [](Contract &c) { c.more = "amount=1844674407370955.1618"; }, "金额太大！"},
        {"a price of 10^14",
         [](Contract &c) {
             c.rows = {{"goodsid,newprice", "G,100000000000000"}};
         },
         "价格太大！"},
        {"a price of 9999999999999999",
         [](Contract &c) {
             c.rows = {{"goodsid,oldprice", "G,9999999999999999"}};
         },
         "价格太大！"},
        {"an amount just below", [](Contract &c) { c.more = "amount=99999999999999.99"; }, ""},
        {"a department on file", [&](Contract &c) { c.more = QStringLiteral("departmentid=%1").arg(department); }, ""},
        {"a department not on file",
         [&](Contract &c) { c.more = QStringLiteral("departmentid=%1").arg(department + 99); },
         "该业务部门不存在，请重新选择！"},
        {"an invoice kind not on file", [](Contract &c) { c.more = "invoiceid=9999"; },
         "该发票类别不存在，请重新选择！"},
        {"a settlement method not on file", [](Contract &c) { c.more = "chargetypeid=9999"; },
         "该结算方式不存在，请重新选择！"},
        {"a service mode of 3",
         [&](Contract &c) {
             c.kind = 1;
             c.rows = {{"devicedetailid,servicetype", "D,3"}};
         },
         "服务方式错误！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Contract k;
        c.set(k);
        const qint64 before = count("select count(*) from oa_draftcontract");
        const qint64 rowsBefore = count("select count(*) from oa_draftcontractdetail");
        const Answer a = create(k);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(count("select count(*) from oa_draftcontract"), before + (*c.message ? 0 : 1));
        if (*c.message) {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(2), QStringLiteral("0"));
            EXPECT_EQ(count("select count(*) from oa_draftcontractdetail"), rowsBefore);
        }
    }
    // The state, the approver and the document's columns are the server's.
    for (const char *column : {"billstate", "empid", "filename"}) {
        SCOPED_TRACE(column);
        const Answer a =
            saveDoc(header(0, 1, 0, QStringLiteral("contractno,%1").arg(QLatin1String(column)), "'HT-9',1", 0, 0, 0, 0),
                    {}, {}, {}, QVariant());
        EXPECT_EQ(a.status, E_FAIL_);
    }
    EXPECT_EQ(count("select count(*) from oa_draftcontract where contractno = 'HT-9'"), 0);
}

// A contract keeps its bill date: a new one sent without it, with an empty date text
// (which the gate reads as 1900-01-01) or with that day itself is not stored, and a
// change that empties the date of one on file keeps the date it had, each failing with
// one line in the error log. A contract stored without a date is still approved.
TEST_P(Contracts, AContractIsSavedWithItsBillDate)
{
    for (const char *date : {"null", "''", "'1900-01-01'"}) {
        SCOPED_TRACE(date);
        Contract k;
        k.billDate = QString::fromLatin1(date);
        const int lines = logLines();
        const Answer a = create(k);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("保存失败！")) << log().toStdString();
        EXPECT_EQ(a.result.value(2), QStringLiteral("0"));
        EXPECT_EQ(count("select count(*) from oa_draftcontract"), 0);
        EXPECT_EQ(count("select count(*) from oa_draftcontractdetail"), 0);
        EXPECT_EQ(logLines(), lines + 1) << log().toStdString();
    }

    const qint64 id = made();
    for (const char *date : {"null", "''"}) {
        SCOPED_TRACE(date);
        const Answer a =
            saveDoc(header(0, 2, id, {}, QStringLiteral("billdate=%1,remark='改过'").arg(date), 0, 0, 0, 0), {}, {}, {},
                    QVariant());
        EXPECT_EQ(a.status, E_FAIL_);
        const RowPacket kept =
            acc().query("select billdate, remark from oa_draftcontract where draftcontractid = ?", {id});
        ASSERT_EQ(kept.rows.size(), 1);
        EXPECT_EQ(dayOf(kept.rows[0].value(0)), QDate(2026, 6, 10));
        EXPECT_TRUE(kept.rows[0].value(1).isNull());
    }
    const Answer moved = saveDoc(header(0, 2, id, {}, "billdate='2026-06-11'", 0, 0, 0, 0), {}, {}, {}, QVariant());
    EXPECT_EQ(moved.status, S_OK_) << moved.result.value(0).toStdString() << log().toStdString();

    acc().exec("update oa_draftcontract set billdate = null where draftcontractid = ?", {id});
    const Answer approved = approve(id);
    EXPECT_EQ(approved.status, S_OK_) << approved.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(state(id), 1);
}

// The bill date is the contract's day, as its lists' 今日业务 and date ranges read it: a
// date sent with a time of day, new or changed, is kept at the midnight of its day.
TEST_P(Contracts, ABillDateSentWithATimeOfDayKeepsItsDay)
{
    const auto dayKept = [&](qint64 id, const QDate &day) {
        return count("select count(*) from oa_draftcontract where draftcontractid = ? and billdate = ?",
                     {id, QDateTime(day, QTime(0, 0))});
    };
    Contract k;
    k.billDate = "'2026-06-10 18:30:00'";
    const Answer a = create(k);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    const qint64 id = a.result.value(2).toLongLong();
    EXPECT_EQ(dayKept(id, QDate(2026, 6, 10)), 1);

    const Answer moved =
        saveDoc(header(0, 2, id, {}, "billdate='2026-06-11 09:15'", 0, 0, 0, 0), {}, {}, {}, QVariant());
    ASSERT_EQ(moved.status, S_OK_) << moved.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(dayKept(id, QDate(2026, 6, 11)), 1);
}

// A change that empties the start or the end of a contract on file (the empty date text
// the gate reads as 1900-01-01) is refused with that date's message and keeps both.
TEST_P(Contracts, AChangeEmptyingAValidityDateIsRefused)
{
    const qint64 id = made();
    const struct {
        const char *set, *message;
    } changes[] = {
        {"startdate=''", "生效日期不能为空，请重新选择！"},
        {"startdate='1900-01-01'", "生效日期不能为空，请重新选择！"},
        {"enddate=''", "截至日期不能为空，请重新选择！"},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.set);
        const Answer a = saveDoc(header(0, 2, id, {}, QString::fromLatin1(c.set), 0, 0, 0, 0), {}, {}, {}, QVariant());
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        const RowPacket kept =
            acc().query("select startdate, enddate from oa_draftcontract where draftcontractid = ?", {id});
        ASSERT_EQ(kept.rows.size(), 1);
        EXPECT_EQ(dayOf(kept.rows[0].value(0)), QDate(2026, 6, 1));
        EXPECT_EQ(dayOf(kept.rows[0].value(1)), QDate(2026, 12, 31));
    }
}

// The validity dates are days, as the form's date boxes give them and its check compares
// them: a start and an end sent with times of day on one day are refused as the same day
// is, new or changed, and the dates of a contract saved with times (its settlement date
// too) are kept at the midnight of their days, which the lists and the registrations
// read as days.
TEST_P(Contracts, TheValidityDatesAreDays)
{
    const auto kept = [&](qint64 id) {
        const RowPacket r =
            acc().query("select startdate, enddate, chargedate from oa_draftcontract where draftcontractid = ?", {id});
        QStringList out;
        for (int i = 0; i < 3; ++i)
            out << timeOf(r.rows.value(0).value(i)).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        return out.join(QLatin1Char('/'));
    };
    Contract sameDay;
    sameDay.start = "'2026-06-01 08:00:00'";
    sameDay.end = "'2026-06-01 18:00:00'";
    Answer a = create(sameDay);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("时间不正确，请重新选择！")) << log().toStdString();
    EXPECT_EQ(count("select count(*) from oa_draftcontract"), 0);

    Contract timed;
    timed.start = "'2026-06-01 08:00:00'";
    timed.end = "'2026-06-02 18:00:00'";
    timed.more = "chargedate='2026-06-05 09:30:00'";
    a = create(timed);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    const qint64 id = a.result.value(2).toLongLong();
    EXPECT_EQ(kept(id), "2026-06-01 00:00/2026-06-02 00:00/2026-06-05 00:00");

    a = saveDoc(header(0, 2, id, {}, "enddate='2026-06-01 23:00'", 0, 0, 0, 0), {}, {}, {}, QVariant());
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("时间不正确，请重新选择！"));
    EXPECT_EQ(kept(id), "2026-06-01 00:00/2026-06-02 00:00/2026-06-05 00:00");
    EXPECT_EQ(log(), QString());
}

// A text longer than its column's characters (letters, one byte each) is refused with
// its field's message as one longer in bytes is, on a new contract and on a change of
// its header and rows, with nothing written and no line in the error log.
// The customer is a partner that is a customer, as the box lists them: a provider, the
// walk-in customer or a stopped customer is refused, in a new contract and in a change,
// and nothing is written. A contract whose
// customer is no customer any longer still changes in its other fields and is approved.
TEST_P(Contracts, TheCustomerIsACustomer)
{
    const QString refused = QStringLiteral("该客户名称不存在，请重新选择！");
    const qint64 provider =
        acc().insert("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
    const qint64 stopped =
        acc().insert("insert into aa_company (name, customer, useflag) values ('停用客户', 1, 1)", {}, "companyid");
    const int lines = logLines();
    // The box lists customers in use, never the walk-in customer (company 1), whom no
    // contract binds.
    const struct {
        const char *what;
        qint64 partner;
    } notListed[] = {{"a provider", provider}, {"the walk-in customer", 1}, {"a stopped customer", stopped}};
    for (const auto &n : notListed) {
        SCOPED_TRACE(n.what);
        Contract to;
        to.customer = QString::number(n.partner);
        EXPECT_EQ(create(to).result.value(0), refused) << log().toStdString();
        EXPECT_EQ(count("select count(*) from oa_draftcontract"), 0);
    }

    const qint64 id = made();
    auto change = [&](const QString &set) { return saveDoc(header(0, 2, id, {}, set, 0, 0, 0, 0), {}, {}, {}, {}); };
    EXPECT_EQ(change(QStringLiteral("customerid=%1,remark='改过'").arg(provider)).result.value(0), refused);
    EXPECT_EQ(count("select count(*) from oa_draftcontract where customerid = ? and remark is null", {customer}), 1);

    acc().exec("update aa_company set customer = 0 where companyid = ?", {customer});
    const Answer kept = change(QStringLiteral("customerid=%1,remark='改过'").arg(customer));
    EXPECT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select count(*) from oa_draftcontract where remark = '改过'"), 1);
    const Answer approved = approve(id);
    EXPECT_EQ(approved.status, S_OK_) << approved.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(state(id), 1);
    EXPECT_EQ(logLines(), lines) << log().toStdString();
}

TEST_P(Contracts, ATextBeyondItsColumnIsRefusedWithItsFieldsMessage)
{
    const auto letters = [](int n) { return "'" + QString(n, QLatin1Char('a')) + "'"; };
    const struct {
        const char *what;
        std::function<void(Contract &)> set;
        const char *message;
    } created[] = {
        {"a number of 21 letters", [&](Contract &c) { c.number = letters(21); }, "合同编号太长！"},
        {"an address of 101 letters", [&](Contract &c) { c.adr = letters(101); }, "地址太长！"},
        {"a representative of 51 letters", [&](Contract &c) { c.more = "linkman=" + letters(51); }, "代表太长！"},
        {"an e-mail of 51 letters", [&](Contract &c) { c.more = "e_mail=" + letters(51); }, "E_mail太长！"},
        {"a remark of 501 letters", [&](Contract &c) { c.remark = letters(501); }, "备注内容太长！"},
        {"a row's attachments of 101 letters",
         [&](Contract &c) {
             c.rows = {{"goodsid,newprice,affix", "G,1," + letters(101)}};
         },
         "附件太长！"},
        {"a row's remark of 501 letters",
         [&](Contract &c) {
             c.rows = {{"goodsid,newprice,remark", "G,1," + letters(501)}};
         },
         "备注内容太长！"},
    };
    for (const auto &c : created) {
        SCOPED_TRACE(c.what);
        Contract k;
        c.set(k);
        const qint64 before = count("select count(*) from oa_draftcontract");
        const int lines = logLines();
        const Answer a = create(k);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(count("select count(*) from oa_draftcontract"), before);
        EXPECT_EQ(logLines(), lines);
    }

    const qint64 id = made();
    const qint64 row =
        count("select draftcontractdetailid from oa_draftcontractdetail where draftcontractid = ?", {id});
    const QString rowCondition = QStringLiteral("draftcontractdetailid=%1").arg(row);
    const struct {
        const char *what;
        QString header; // the header's SET list
        QString rowSet; // the row's SET list
        const char *message;
    } changed[] = {
        {"a number of 21 letters", "contractno=" + letters(21), {}, "合同编号太长！"},
        {"a fax of 51 letters", "fax=" + letters(51), {}, "传真太长！"},
        {"an invoice number of 51 letters", "invoiceno=" + letters(51), {}, "发票号码太长！"},
        {"a row's attachments of 101 letters", {}, "affix=" + letters(101), "附件太长！"},
    };
    for (const auto &c : changed) {
        SCOPED_TRACE(c.what);
        const int lines = logLines();
        const Answer a =
            c.header.isEmpty()
                ? saveDoc(header(0, 0, id, {}, {}, 0, 1, 0, 0), {},
                          {c.rowSet, rowCondition, "draftcontractdetailid=0", rowCondition}, {}, QVariant())
                : saveDoc(header(0, 2, id, {}, c.header, 0, 0, 0, 0), {}, {}, {}, QVariant());
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(logLines(), lines);
    }
    const RowPacket kept =
        acc().query("select a.contractno, a.fax, a.invoiceno, d.affix from oa_draftcontract a join "
                    "oa_draftcontractdetail d on d.draftcontractid = a.draftcontractid where a.draftcontractid = ?",
                    {id});
    ASSERT_EQ(kept.rows.size(), 1);
    EXPECT_EQ(kept.rows[0].value(0).toString(), QStringLiteral("HT-001"));
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(kept.rows[0].value(i).toString().isEmpty()) << i;
}

TEST_P(Contracts, AContractWithRowsAndItsDocumentRoundTrips)
{
    const QByteArray text(2048, 'w');
    Answer a = create(Contract(), 0, QStringLiteral("HT.DOC"), text);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    const qint64 id = a.result.value(2).toLongLong();
    EXPECT_TRUE(a.result.value(1).startsWith(QStringLiteral("HT"))) << a.result.value(1).toStdString();
    const RowPacket row = acc().query("select billcode, billstate, opid, filename, filetype, filesize, empid from "
                                      "oa_draftcontract where draftcontractid = ?",
                                      {id});
    ASSERT_EQ(row.rows.size(), 1);
    const auto &v = row.rows.first();
    EXPECT_EQ(v.value(0).toString(), a.result.value(1));
    EXPECT_EQ(v.value(1).toInt(), 0);
    EXPECT_EQ(v.value(3).toString(), QStringLiteral("HT.DOC"));
    EXPECT_EQ(v.value(4).toString(), QStringLiteral(".DOC"));
    EXPECT_EQ(v.value(5).toString(), QStringLiteral("2K"));
    EXPECT_TRUE(v.value(6).isNull());
    const auto [bytes, found] = document(id);
    EXPECT_EQ(bytes, text);
    EXPECT_EQ(found.mid(0, 3), (QStringList{"1", QString::number(id), "HT.DOC"}));

    // The lists read the contract and its row back.
    ASSERT_EQ(
        call(AA_Query, {texts({"0", "0", "209", "1", QStringLiteral(" a.draftcontractid=%1").arg(id)}), QVariant()})
            .status,
        S_OK_);
    ASSERT_EQ(fx->session().queryClt.rows.size(), 1);
    ASSERT_EQ(
        call(AA_Query, {texts({"0", "0", "210", "1", QStringLiteral(" a.draftcontractid=%1").arg(id)}), QVariant()})
            .status,
        S_OK_);
    ASSERT_EQ(fx->session().queryClt.rows.size(), 1);
    const qint64 rowId =
        count("select draftcontractdetailid from oa_draftcontractdetail where draftcontractid = ?", {id});
    // The print 1100 of 合同查询: the contract, then its rows.
    for (const int set : {0, 1}) {
        SCOPED_TRACE(set);
        ASSERT_EQ(
            call(PR_Print, {texts({"11", "1100", QString::number(set), QString::number(id), "", "1", ""})}, kNoResult)
                .status,
            S_OK_)
            << log().toStdString();
        EXPECT_EQ(fx->session().queryClt.rows.size(), 1);
    }

    // A change without a document keeps the stored one; the rows change in the same call.
    const qint64 goods2 = acc().insert("insert into aa_goods (tablecode, name) values ('K2', '冰箱')", {}, "goodsid");
    a = saveDoc(header(0, 2, id, {}, "remark='改过'", 1, 0, 1, 0),
                {"goodsid,newprice", QStringLiteral("%1,50").arg(goods2), "draftcontractdetailid=0", QString(),
                 "draftcontractdetailid"},
                {}, {QStringLiteral("draftcontractdetailid=%1").arg(rowId)}, QVariant());
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select goodsid from oa_draftcontractdetail where draftcontractid = ?", {id}), goods2);
    EXPECT_EQ(document(id).first, text);
    EXPECT_EQ(acc().scalar("select opcontent from xt_oplog where billid = ? and logflag = 31", {id}).toString(),
              QStringLiteral("【修改】主信息、【删除】明细、【新增】明细"));

    // Another contract's document of the same name is its own.
    a = create(Contract(), 0, QStringLiteral("HT.DOC"), QByteArray("second"));
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(document(a.result.value(2).toLongLong()).first, QByteArray("second"));
    EXPECT_EQ(document(id).first, text);

    // A name that is no bare file name is refused before anything is written.
    const int filesBefore = files();
    for (const char *name : {"..\\evil.doc", "../evil.doc", "sub/evil.doc", "..", "C:\\x.doc"}) {
        SCOPED_TRACE(name);
        const qint64 before = count("select count(*) from oa_draftcontract");
        const int lines = logLines();
        a = create(Contract(), 0, QString::fromLatin1(name), QByteArray("evil"));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("文档名称不正确，请重新选择文档！"));
        EXPECT_EQ(count("select count(*) from oa_draftcontract"), before);
        EXPECT_EQ(logLines(), lines + 1);
        // Nor does a change of a saved contract write its document elsewhere.
        a = saveDoc(header(0, 0, id, {}, {}, 0, 0, 0, 0, QString::fromLatin1(name)), {}, {}, {}, QByteArray("evil"));
        EXPECT_EQ(a.status, E_FAIL_);
    }
    EXPECT_EQ(files(), filesBefore);
    EXPECT_FALSE(QFile::exists(QDir(folder()).filePath(QStringLiteral("../evil.doc"))));
    EXPECT_EQ(document(id).first, text);
    a = create(Contract(), 0, QString(51, QLatin1Char('x')), QByteArray("long"));
    EXPECT_EQ(a.result.value(0), QStringLiteral("文件名称太长，请修改文件名称！"));

    // Two dots within a name are no folder: the document is kept under it, as a shared
    // document's is, and so is a name that is only an extension.
    for (const QString &name : {QStringLiteral("合同..终稿.DOC"), QStringLiteral("..DOC"), QStringLiteral(".PDF")}) {
        SCOPED_TRACE(name.toStdString());
        a = create(Contract(), 0, name, QByteArray("kept"));
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        const auto [bytes, answer] = document(a.result.value(2).toLongLong());
        EXPECT_EQ(bytes, QByteArray("kept"));
        EXPECT_EQ(answer.value(2), name);
    }
}

// A document above the largest file the server keeps is refused before any step of the
// save runs, in words that name the limit: no contract, row, document or file written,
// one error-log line; a document of the limit itself is kept.
TEST_P(Contracts, ADocumentAboveTheFileLimitIsRefusedByItsLimitBeforeAnythingIsWritten)
{
    const server::testing::FileLimit limit(4096);
    const QString tooLarge = QStringLiteral("文档大小不能超过4K，请重新选择文档！");
    const qint64 id = made();
    const QByteArray kept(4096, 'k');
    ASSERT_EQ(saveDoc(header(0, 0, id, {}, {}, 0, 0, 0, 0, "HT.DOC"), {}, {}, {}, kept).status, S_OK_)
        << log().toStdString();
    const qint64 contracts = count("select count(*) from oa_draftcontract");
    const qint64 rows = count("select count(*) from oa_draftcontractdetail");
    const int filesBefore = files();
    const QByteArray big(4097, 'b');
    const qint64 goods2 = acc().insert("insert into aa_goods (tablecode, name) values ('K2', '冰箱')", {}, "goodsid");
    const struct {
        const char *what;
        std::function<Answer()> save;
    } saves[] = {
        {"a new contract", [&] { return create(Contract(), 0, QStringLiteral("BIG.DOC"), big); }},
        {"a new contract approved at once", [&] { return create(Contract(), 1, QStringLiteral("BIG.DOC"), big); }},
        {"a change of the header and rows",
         [&] {
             return saveDoc(header(0, 2, id, {}, "remark='改过'", 1, 0, 0, 0, "BIG.DOC"),
                            {"goodsid,newprice", QStringLiteral("%1,50").arg(goods2), "draftcontractdetailid=0",
                             QString(), "draftcontractdetailid"},
                            {}, {}, big);
         }},
        {"the document alone",
         [&] { return saveDoc(header(0, 0, id, {}, {}, 0, 0, 0, 0, "BIG.DOC"), {}, {}, {}, big); }},
    };
    for (const auto &s : saves) {
        SCOPED_TRACE(s.what);
        const int lines = logLines();
        const Answer a = s.save();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), tooLarge);
        EXPECT_EQ(count("select count(*) from oa_draftcontract"), contracts);
        EXPECT_EQ(count("select count(*) from oa_draftcontractdetail"), rows);
        EXPECT_EQ(files(), filesBefore);
        EXPECT_EQ(logLines(), lines + 1) << log().toStdString();
    }
    EXPECT_EQ(acc().scalar("select filename from oa_draftcontract where draftcontractid = ?", {id}).toString(),
              QStringLiteral("HT.DOC"));
    EXPECT_TRUE(acc().scalar("select remark from oa_draftcontract where draftcontractid = ?", {id}).isNull());
    EXPECT_EQ(document(id).first, kept);
}

TEST_P(Contracts, ApprovalUnapprovalAndDeletionFromEachStateUnderTheirRights)
{
    const qint64 id = made();
    ASSERT_EQ(create(Contract(), 0, QStringLiteral("A.TXT"), QByteArray("doc")).status, S_OK_);
    const qint64 withDoc = count("select max(draftcontractid) from oa_draftcontract");
    struct Step {
        const char *what;
        int flag; // 0 approve (through the save), 1 unapprove, 2 delete, 3 change, 4 retype, 5 a new document
        const char *message; // empty: done
        int state;           // afterwards; -1 deleted
    } steps[] = {
        {"unapprove an open contract", 1, "单据未审核！", 0},
        {"approve", 0, "", 1},
        {"approve again", 0, "单据已审核！", 1},
        {"change an approved contract", 3, "单据已审核，不能修改！", 1},
        {"replace the document of an approved contract", 5, "单据已审核，不能修改！", 1},
        {"delete an approved contract", 2, "单据已审核，不能删除！", 1},
        {"unapprove", 1, "", 0},
        {"change the type", 4, "合同类型不能修改！", 0},
        {"delete", 2, "", -1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        const Answer a = s.flag == 0   ? approve(id)
                         : s.flag == 3 ? saveDoc(header(0, 2, id, {}, "remark='x'", 0, 0, 0, 0), {}, {}, {}, QVariant())
                         : s.flag == 4 ? saveDoc(header(0, 2, id, {}, "billtype=1", 0, 0, 0, 0), {}, {}, {}, QVariant())
                         : s.flag == 5
                             ? saveDoc(header(0, 0, id, {}, {}, 0, 0, 0, 0, "NEW.DOC"), {}, {}, {}, QByteArray("new"))
                             : action(s.flag, id);
        EXPECT_EQ(a.status == S_OK_, !*s.message) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(s.message));
        if (s.state >= 0)
            EXPECT_EQ(state(id), s.state);
        else
            EXPECT_EQ(count("select count(*) from oa_draftcontract where draftcontractid = ?", {id}) +
                          count("select count(*) from oa_draftcontractdetail where draftcontractid = ?", {id}),
                      0);
        if (s.flag == 0 && !*s.message) {
            EXPECT_EQ(count("select empid from oa_draftcontract where draftcontractid = ?", {id}),
                      fx->session().operatorId);
            EXPECT_EQ(acc().scalar("select empdate from oa_draftcontract where draftcontractid = ?", {id}).toDateTime(),
                      QDateTime(QDate(2026, 6, 10), QTime(12, 0)));
        }
        if (s.flag == 1 && !*s.message)
            EXPECT_TRUE(acc().scalar("select empid from oa_draftcontract where draftcontractid = ?", {id}).isNull());
    }

    // Each action needs its own code, whatever right the method tested (the drafting
    // form's approval right approves no contract on file); a contract deleted takes its
    // document along.
    struct Right {
        int flag;
        QStringList codes;
        bool done;
    } rights[] = {
        {0, {"2402908", "2402905"}, false},
        {0, {"2402907"}, true},
        {1, {"2402907", "2402905"}, false},
        {1, {"2402908"}, true},
        {0, {"2402807"}, false},
        {0, {"2402907"}, true},
        {1, {"2402908"}, true},
        {2, {"2402908", "2402907"}, false},
        {2, {"2402905"}, true},
    };
    ASSERT_EQ(document(withDoc).first, QByteArray("doc"));
    const qint64 open = made();
    for (const Right &r : rights) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(r.flag).arg(r.codes.join(',')).toStdString());
        actAs(operatorWith(r.codes));
        const int before = state(withDoc);
        const Answer a = r.flag == 0 ? approve(withDoc) : action(r.flag, withDoc);
        EXPECT_EQ(a.status == S_OK_, r.done) << a.result.value(0).toStdString();
        if (!r.done)
            EXPECT_EQ(state(withDoc), before);
    }
    EXPECT_EQ(count("select count(*) from oa_draftcontract where draftcontractid = ?", {withDoc}), 0);
    EXPECT_FALSE(QFile::exists(storage::documentPath(folder(), withDoc)));

    // A new document alone is a change of the contract.
    actAs(operatorWith({"2402907"}));
    EXPECT_EQ(saveDoc(header(0, 0, open, {}, {}, 0, 0, 0, 0, "NEW.DOC"), {}, {}, {}, QByteArray("new")).status,
              E_FAIL_);
    EXPECT_FALSE(QFile::exists(storage::documentPath(folder(), open)));
    actAs(operatorWith({"2402904"}));
    EXPECT_EQ(saveDoc(header(0, 0, open, {}, {}, 0, 0, 0, 0, "NEW.DOC"), {}, {}, {}, QByteArray("new")).status, S_OK_);
    EXPECT_EQ(document(open).first, QByteArray("new"));

    // Saving needs the add right, and a new contract approved at once the approval's too;
    // the drafting form's 审核 creates and approves with its approval right alone, which
    // saves nothing without the approval, and the query's approval right creates nothing.
    const struct {
        QStringList codes;
        int audit;
        bool done;
    } entries[] = {{{"2402807"}, 1, true},  {{"2402807"}, 0, false},           {{"2402907"}, 1, false},
                   {{"2402803"}, 1, false}, {{"2402803", "2402907"}, 1, true}, {{"2402803", "2402807"}, 1, true}};
    for (const auto &e : entries) {
        SCOPED_TRACE(QStringLiteral("%1 audit %2").arg(e.codes.join(',')).arg(e.audit).toStdString());
        actAs(operatorWith(e.codes));
        const qint64 before = count("select count(*) from oa_draftcontract");
        const Answer a = create(Contract(), e.audit);
        EXPECT_EQ(a.status, e.done ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_EQ(count("select count(*) from oa_draftcontract"), before + (e.done ? 1 : 0));
        if (e.done)
            EXPECT_EQ(state(a.result.value(2).toLongLong()), 1);
    }
}

// The drafting form's approval right (2402807) creates and approves a new contract on
// its own, but changes none on file: a save that changes a contract's header or rows
// and approves it needs the change right (2402904) beside the query's approval right
// (2402907), as the contract editor's 审核, which tests 2402907, sends it. A refused save
// changes nothing and approves nothing.
TEST_P(Contracts, TheDraftingFormsApprovalRightAloneChangesNoContractOnFile)
{
    const struct {
        const char *what;
        QStringList codes;
        bool header; // else a row is added
        bool done;
    } cases[] = {
        {"header, the drafting form's approval right alone", {"2402807"}, true, false},
        {"rows, the drafting form's approval right alone", {"2402807"}, false, false},
        {"header, the query's approval right alone", {"2402907"}, true, false},
        {"header, the change right with the drafting form's approval right", {"2402904", "2402807"}, true, false},
        {"header, the change right with the query's approval right", {"2402904", "2402907"}, true, true},
        {"rows, the change right with the query's approval right", {"2402904", "2402907"}, false, true},
    };
    const qint64 goods2 = acc().insert("insert into aa_goods (tablecode, name) values ('K2', '冰箱')", {}, "goodsid");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(1, true);
        const qint64 id = made();
        const QString rows = "select count(*) from oa_draftcontractdetail where draftcontractid = ?";
        const qint64 rowsBefore = count(rows, {id});
        actAs(operatorWith(c.codes));
        const int lines = int(fx->errorLogLines().size());
        const Answer a = c.header ? saveDoc(header(0, 2, id, {}, "remark='改过'", 0, 0, 0, 1), {}, {}, {}, QVariant())
                                  : saveDoc(header(0, 0, id, {}, {}, 1, 0, 0, 1),
                                            {"goodsid,newprice", QStringLiteral("%1,50").arg(goods2),
                                             "draftcontractdetailid=0", QString(), "draftcontractdetailid"},
                                            {}, {}, QVariant());
        EXPECT_EQ(a.status, c.done ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(state(id), c.done ? 1 : 0);
        EXPECT_EQ(acc().scalar("select remark from oa_draftcontract where draftcontractid = ?", {id}).toString(),
                  c.done && c.header ? QStringLiteral("改过") : QString());
        EXPECT_EQ(count(rows, {id}), rowsBefore + (c.done && !c.header ? 1 : 0));
        if (!c.done) {
            EXPECT_EQ(a.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
            EXPECT_EQ(int(fx->errorLogLines().size()), lines + 1) << "one line naming the refusal";
        }
    }
}

// Nor does it approve a contract on file left as it was: the query's 审核 and the
// editor's 审核 with nothing changed test 2402907, and the drafting form never approves
// a contract it did not create in the same save. The approval procedure asks for the
// right itself, so that no road to it (the un-approve request names it by kind 0 too)
// approves with the drafting form's right. A refused approval leaves the contract open.
TEST_P(Contracts, TheDraftingFormsApprovalRightAloneApprovesNoContractOnFile)
{
    enum Road { Query, Editor, OneProcedure };
    const struct {
        const char *what;
        QStringList codes;
        Road road;
        bool done;
    } cases[] = {
        {"the query's request, the drafting form's approval right", {"2402807"}, Query, false},
        {"the query's request, the drafting form's add and approval rights", {"2402803", "2402807"}, Query, false},
        {"the editor's unchanged 审核, the drafting form's approval right", {"2402807"}, Editor, false},
        {"the procedure by the un-approve request, with the un-approve right",
         {"2402908", "2402807"},
         OneProcedure,
         false},
        {"the query's request, the query's approval right", {"2402907"}, Query, true},
        {"the editor's unchanged 审核, the query's approval right", {"2402907"}, Editor, true},
        {"the procedure by the un-approve request, the query's rights", {"2402908", "2402907"}, OneProcedure, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(1, true);
        const qint64 id = made();
        actAs(operatorWith(c.codes));
        const Answer a = c.road == Query    ? approve(id)
                         : c.road == Editor ? saveDoc(header(0, 0, id, {}, {}, 0, 0, 0, 1), {}, {}, {}, QVariant())
                                            : action(0, id);
        EXPECT_EQ(a.status, c.done ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(state(id), c.done ? 1 : 0);
        EXPECT_EQ(count("select count(*) from oa_draftcontract where draftcontractid = ? and empid is not null", {id}),
                  c.done ? 1 : 0);
    }
}

TEST_P(Contracts, ASalesmanUnderHisOwnBusinessReachesOnlyHisContracts)
{
    ASSERT_EQ(create(Contract(), 0, QStringLiteral("A.TXT"), QByteArray("doc")).status, S_OK_);
    const qint64 id = count("select max(draftcontractid) from oa_draftcontract");
    actAs(operatorWith({"2700202", "2402907", "2402905", "2402906"}));
    EXPECT_EQ(document(id).second.value(0), QStringLiteral("0"));
    ASSERT_EQ(call(PR_Print, {texts({"11", "1100", "0", QString::number(id), "", "1", ""})}, kNoResult).status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.rows.size(), 0) << "a contract he may not see prints nothing";
    EXPECT_EQ(approve(id).status, E_FAIL_);
    EXPECT_EQ(action(2, id).status, E_FAIL_);
    EXPECT_EQ(state(id), 0);
    acc().exec("update oa_draftcontract set salesmanid = ? where draftcontractid = ?", {fx->session().operatorId, id});
    EXPECT_EQ(document(id).first, QByteArray("doc"));
    EXPECT_EQ(approve(id).status, S_OK_);
}

// A registration made from a contract keeps it approved; only the contract's customer
// may be registered under it.
TEST_P(Contracts, AQuotedContractIsNeitherUnapprovedNorDeleted)
{
    Contract c;
    c.kind = 1;
    c.rows = {{"devicedetailid,serviceqty", "D,0"}};
    const qint64 id = made(c);
    ASSERT_EQ(approve(id).status, S_OK_) << log().toStdString();
    const auto registration = [&](qint64 who) {
        return call(ISRP_CreateBill,
                    {texts({"1", "1", "1"}), texts({"billdate,customerid,billtype,referbilltype,referbillid"}),
                     texts({QStringLiteral("'2026-06-10 15:00:00',%1,0,5,%2").arg(who).arg(id)}), QVariant()});
    };
    Answer a = registration(other);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("客户与引用的合同客户不一致，请重新选择！"));
    a = registration(customer);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    a = action(1, id);
    EXPECT_EQ(a.result.value(0), QStringLiteral("该合同已被业务单据引用，不能反审核！"));
    EXPECT_EQ(state(id), 1);
    // Nor does the order editor hand the order to another customer.
    const qint64 repair = count("select max(repairid) from rp_repair where referbillid = ?", {id});
    a = call(
        ISRP_EditBill,
        {texts({"1", "2", QString::number(repair), QStringLiteral("customerid=%1").arg(other), "1", "0"}), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("客户与引用的合同客户不一致，请重新选择！"));
    EXPECT_EQ(count("select customerid from rp_repair where repairid = ?", {repair}), customer);
}

// The contract picker lists the contracts of the operator's own business: a clerk held
// to it quotes no other contract in a sale, a repair or an installation registration.
TEST_P(Contracts, AClerkHeldToHisOwnBusinessQuotesOnlyHisContracts)
{
    const qint64 clerk = operatorWith({"2700202", "0400303", "1400103", "0900103"});
    acc().exec("update aa_staff set salesman = 1 where staffid = ?", {clerk});
    const qint64 store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
    const auto sale = [&](qint64 contract) {
        const QStringList head{"1",
                               "1",
                               "1",
                               "0",
                               "saleid",
                               "billtype,saletype,billdate,typeflag,opid,customerid,"
                               "salesmanid",
                               QStringLiteral("0,0,'2026-06-10',0,57,%1,%2").arg(customer).arg(clerk),
                               "1",
                               "0",
                               "0",
                               "57",
                               "0",
                               "0",
                               "2",
                               "",
                               "0"};
        const QStringList row{
            "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,discamount,qift,"
            "deliver,typeflag,referbilltype,referbillid",
            QStringLiteral("%1,%2,1,100,0.9,90,0,1,1,0,0,0,0,5,%3").arg(goods).arg(store).arg(contract),
            "saledetailid=0",
            QString(),
            "saledetailid",
            QString()};
        return call(AA_EditBill, {texts(head), texts(row), texts({QString()}), texts({QString()}), QVariant()}, 4);
    };
    const auto registration = [&](int kind) {
        return [this, kind, clerk](qint64 contract) {
            return call(
                ISRP_CreateBill,
                {texts({QString::number(kind), "1", "1"}),
                 texts({"billdate,customerid,salesmanid,billtype,referbilltype,referbillid"}),
                 texts({QStringLiteral("'2026-06-10 15:00:00',%1,%2,0,5,%3").arg(customer).arg(clerk).arg(contract)}),
                 QVariant()});
        };
    };
    const struct {
        const char *what;
        int kind;
        std::function<Answer(qint64)> quote;
        const char *table, *refused;
    } cases[] = {
        {"a sale", 0, sale, "ss_saledetail", "引用的销售合同不存在、未审核或不在有效期内！"},
        {"a repair registration", 1, registration(1), "rp_repair", "引用单据不正确！"},
        {"an installation registration", 2, registration(0), "is_install", "引用单据不正确！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Contract drafted;
        drafted.kind = c.kind;
        if (c.kind != 0)
            drafted.rows = {{"devicedetailid,serviceqty", "D,0"}};
        const qint64 theirs = made(drafted);
        drafted.number = "'HT-002'";
        drafted.salesman = QString::number(clerk);
        const qint64 his = made(drafted);
        ASSERT_EQ(approve(theirs).status, S_OK_) << log().toStdString();
        ASSERT_EQ(approve(his).status, S_OK_) << log().toStdString();
        const QString rows = QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(c.table));
        actAs(clerk);
        Answer a = c.quote(theirs);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.refused));
        EXPECT_EQ(count(rows), 0);
        a = c.quote(his);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(count(rows), 1);
        actAs(1, true);
    }
}

// Replacing the document of a contract on file is a change of the contract: it stands in
// the contract's operation log once, as a change of its header, whether the document
// comes alone or with other changes; a new contract's document writes no change entry,
// and a refused replacement writes none either.
TEST_P(Contracts, AReplacedDocumentStandsInTheContractsLog)
{
    const auto entries = [this](qint64 id) {
        QStringList out;
        for (const auto &r :
             acc().query("select opcontent from xt_oplog where billid = ? and logflag = 31 order by 1", {id}).rows)
            out << r.value(0).toString();
        return out;
    };
    Answer a = create(Contract(), 0, QStringLiteral("A.DOC"), QByteArray("first"));
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    const qint64 id = a.result.value(2).toLongLong();
    EXPECT_EQ(entries(id), QStringList());

    a = saveDoc(header(0, 0, id, {}, {}, 0, 0, 0, 0, QStringLiteral("B.PDF")), {}, {}, {}, QByteArray("second"));
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(document(id).first, QByteArray("second"));
    EXPECT_EQ(entries(id), QStringList{QStringLiteral("【修改】主信息")});

    a = saveDoc(header(0, 2, id, {}, "remark='改过'", 0, 0, 0, 0, QStringLiteral("C.PDF")), {}, {}, {},
                QByteArray("third"));
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(entries(id), (QStringList{QStringLiteral("【修改】主信息"), QStringLiteral("【修改】主信息")}));

    // Once approved the document stays, and nothing is logged.
    ASSERT_EQ(approve(id).status, S_OK_) << log().toStdString();
    a = saveDoc(header(0, 0, id, {}, {}, 0, 0, 0, 0, QStringLiteral("D.PDF")), {}, {}, {}, QByteArray("fourth"));
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(document(id).first, QByteArray("third"));
    EXPECT_EQ(entries(id).size(), 2);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, Contracts, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });
