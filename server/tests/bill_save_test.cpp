// The bill save, the contract save with its document and the un-audit and delete of
// bills, on both backends, with small test bill kinds from bill_fixture.h: header
// and rows in order, the change log, the message chain, refusals that roll the
// whole save back, E_Accredit and the discount authoriser, serial numbers, hostile
// fragments, the settings family on the real settings tables.
#include "bill_fixture.h"

#include "common/datetext.h"

#include "server/core/admission.h"
#include "server/core/storage.h"

#include <QFile>

using namespace billtest;

namespace {

class BillSaveTest : public BillFixture {};

TEST_P(BillSaveTest, NewBillWithRowsAndAudit)
{
    Answer a = save(header(bills::Purchasing, kTestKind, 1, 0, "name,amount,opid", "'新单',12.5,57", 2, 0, 0, 1),
                    insertedRow("goods,qty", "'A',1") + insertedRow("goods,qty", "'B''s',2"));
    ASSERT_EQ(a.status, S_OK_) << dump().toStdString();
    ASSERT_EQ(a.result.size(), 4);
    const qint64 id = a.result[2].toLongLong();
    EXPECT_GT(id, 0);
    EXPECT_EQ(a.result[1], QStringLiteral("TB-%1").arg(id));
    EXPECT_EQ(a.result[0], QStringLiteral("审核通过")) << "the audit's message is the answer";
    EXPECT_EQ(a.result[3], QString());
    EXPECT_EQ(count("select count(*) from tb_billrow where tbid = ?", {id}), 2);
    EXPECT_EQ(count("select count(*) from tb_billrow where goods = ?", {QStringLiteral("B's")}), 1);
    EXPECT_EQ(count("select billstate from tb_bill where tbid = ?", {id}), 1);
    EXPECT_EQ(count("select opid from tb_bill where tbid = ?", {id}), 1) << "the session's operator acts, not the request's";
    EXPECT_EQ(count("select count(*) from xt_oplog where billid = ?", {id}), 0) << "a new bill writes no change log";
    ASSERT_EQ(calls().size(), 4);
    EXPECT_EQ(calls()[1], QStringLiteral("edit 90/1 %1 | goods,qty,tbid | 'A',1,%1 | ").arg(id));
    EXPECT_TRUE(calls()[3].startsWith(QStringLiteral("audit 90/- %1").arg(id)));

    // Only a header, no audit: the message is empty, never the operator id.
    a = save(header(bills::Purchasing, kTestKind, 1, 0, "name", "'只有表头'", 0, 0, 0, 0));
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result[0], QString());
}

TEST_P(BillSaveTest, ChangedBillRunsStepsInOrderAndLogsWhatChanged)
{
    fx->account().exec("insert into tb_bill (name, billstate) values ('旧单', 0)");
    const qint64 id = count("select max(tbid) from tb_bill");
    for (const char *g : {"X", "Y", "Z"})
        fx->account().exec("insert into tb_billrow (tbid, goods, qty) values (?, ?, 1)", {id, QString::fromLatin1(g)});
    const qint64 first = count("select min(tbrowid) from tb_billrow");
    calls().clear();
    const Answer a = save(header(bills::Purchasing, kTestKind, 2, id, "", "name='改过',amount=3", 1, 1, 2, 0),
                          insertedRow("goods,qty", "'N',5"), updatedRow("qty=9", first + 2),
                          {QStringLiteral("tbrowid=%1").arg(first), QStringLiteral("tbrowid=%1").arg(first + 1)});
    ASSERT_EQ(a.status, S_OK_) << dump().toStdString();
    EXPECT_EQ(a.result[2], QString::number(id));
    EXPECT_EQ(a.result[1], QString());
    QStringList steps;
    for (const QString &c : calls())
        steps << c.section(QLatin1Char(' '), 0, 1);
    EXPECT_EQ(steps, QStringList({"edit 90/0", "edit 90/3", "edit 90/3", "edit 90/1", "edit 90/2"}));
    EXPECT_EQ(a.result[0], QStringLiteral("行%1").arg(first + 3)) << "the last message of the chain is the answer";
    EXPECT_EQ(count("select count(*) from tb_billrow where tbid = ?", {id}), 2);
    EXPECT_EQ(count("select qty from tb_billrow where tbrowid = ?", {first + 2}), 9);
    const RowPacket log = fx->account().query("select logflag, opid, opcontent from xt_oplog where billid = ?", {id});
    ASSERT_EQ(log.rows.size(), 1);
    EXPECT_EQ(log.rows[0].value(0).toInt(), 77) << "the entry goes under the bill kind's log kind";
    EXPECT_EQ(log.rows[0].value(1).toInt(), 1);
    EXPECT_EQ(log.rows[0].value(2).toString(), QStringLiteral("【修改】主信息、【删除】明细、【新增】明细、【修改】明细"));
}

// A save of many rows whose last row is refused leaves no trace of the bill; so does
// a refused audit after a successful save. Refusals write no log line.
TEST_P(BillSaveTest, RefusalAnywhereRollsBackTheWholeSave)
{
    struct Case {
        const char *name;
        const char *headerName;
        const char *lastGoods;
        int audit;
        const char *message;
    };
    const Case cases[] = {
        {"last row refused", "A", "REFUSE", 0, "行被拒绝"},
        {"last row refused without text", "A", "REFUSE0", 0, "保存失败！"},
        {"refused audit", "NOAUDIT", "OK", 1, "不能审核"},
        {"refused audit without text", "NOAUDIT0", "OK", 1, "审核失败！"},
    };
    const int linesBefore = logLines();
    for (const Case &c : cases) {
        QStringList rows;
        for (int i = 0; i < 49; ++i)
            rows << insertedRow("goods,qty", QStringLiteral("'G%1',%1").arg(i));
        rows << insertedRow("goods,qty", QStringLiteral("'%1',1").arg(QString::fromLatin1(c.lastGoods)));
        const Answer a = save(header(bills::Purchasing, kTestKind, 1, 0, "name", QStringLiteral("'%1'").arg(c.headerName),
                                     50, 0, 0, c.audit),
                              rows);
        EXPECT_EQ(a.status, E_FAIL_) << c.name;
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(a.result.value(1), QString()) << c.name << ": a rolled-back code is no code";
        EXPECT_EQ(a.result.value(2), QStringLiteral("0")) << c.name;
        EXPECT_EQ(count("select count(*) from tb_bill"), 0) << c.name;
        EXPECT_EQ(count("select count(*) from tb_billrow"), 0) << c.name;
    }
    EXPECT_EQ(logLines(), linesBefore);
}

TEST_P(BillSaveTest, DiscountAuthoriserOnlyWithTheSessionsApproval)
{
    // Authorisers on file who may log in, as an approval needs them.
    const QString lender = QString::number(operatorWith({}));
    const QString other = QString::number(operatorWith({}));
    const QStringList row = insertedRow("goods,qty", "'ACCREDIT',1");
    // No authoriser: the row asks for one.
    Answer a = save(header(bills::Sales, kTestKind, 1, 0, "name", "'售'", 1, 0, 0, 0, "0"), row);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[3], QStringLiteral("E_Accredit"));
    EXPECT_EQ(a.result[0], QStringLiteral("保存失败！"));
    // An authoriser named without an approval counts as none.
    a = save(header(bills::Sales, kTestKind, 1, 0, "name", "'售'", 1, 0, 0, 0, lender), row);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[3], QStringLiteral("E_Accredit"));
    // The approval of another authoriser does not serve either.
    recordDiscountApproval(fx->session(), DiscountApproval{other.toLongLong(), {}, {}, false, fx->clock().now()});
    a = save(header(bills::Sales, kTestKind, 1, 0, "name", "'售'", 1, 0, 0, 0, lender), row);
    EXPECT_EQ(a.result[3], QStringLiteral("E_Accredit"));
    // The proven authoriser: saved, and logged under his id.
    recordDiscountApproval(fx->session(), DiscountApproval{lender.toLongLong(), {}, {}, false, fx->clock().now()});
    a = save(header(bills::Sales, kTestKind, 1, 0, "name", "'售'", 1, 0, 0, 0, lender), row);
    ASSERT_EQ(a.status, S_OK_) << dump().toStdString();
    EXPECT_EQ(a.result[3], QString());
    const qint64 id = a.result[2].toLongLong();
    EXPECT_EQ(count("select count(*) from xt_oplog where billid = ? and opid = ? and opcontent = ?",
                    {id, lender.toLongLong(), QStringLiteral("销售折扣授权")}),
              1);
    EXPECT_FALSE(takeDiscountApproval(fx->session(), lender.toLongLong())) << "the approval serves one save";
    // [12] of a changed sales bill is not read: no entry.
    a = save(header(bills::Sales, kTestKind, 2, id, "", "name='改'", 0, 0, 0, 0, "57"));
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(count("select count(*) from xt_oplog where billid = ? and opcontent = ?", {id, QStringLiteral("销售折扣授权")}), 1);
    // Any other refusal of a row leaves [3] empty.
    a = save(header(bills::Sales, kTestKind, 1, 0, "name", "'售'", 1, 0, 0, 0, "0"), insertedRow("goods", "'REFUSE'"));
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[3], QString());
}

// One operator with two sales windows open, each of whose discounts an authoriser
// proved with XT_DiscAccredit before either was saved: each save lends its own
// authoriser's approval, in whichever order the windows are saved, and each proof
// serves one save.
TEST_P(BillSaveTest, EachWindowsAuthoriserServesItsOwnSaveWhileAnotherWindowHoldsOne)
{
    // Authorisers who may log in, without a password (any text proves them).
    const qint64 ann = operatorWith({}), bob = operatorWith({});
    const QStringList row = insertedRow("goods,qty", "'ACCREDIT',1");
    const struct {
        const char *what;
        QList<qint64> proofs;                 // in the order the windows asked for them
        QList<std::pair<qint64, bool>> saves; // the authoriser each save names, and whether it is lent
    } cases[] = {
        {"two authorisers, the first window saved first", {ann, bob}, {{ann, true}, {bob, true}, {bob, false}}},
        {"two authorisers, the second window saved first", {ann, bob}, {{bob, true}, {ann, true}, {ann, false}}},
        {"one authoriser for both windows", {ann, ann}, {{ann, true}, {ann, true}, {ann, false}}},
        {"a save naming one who proved nothing", {ann}, {{bob, false}, {ann, true}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const qint64 who : c.proofs)
            ASSERT_EQ(call(XT_DiscAccredit, {texts({QString::number(who), "x", "1", "", "", ""}), {}}).status, S_OK_);
        for (const auto &[who, lent] : c.saves) {
            const Answer a =
                save(header(bills::Sales, kTestKind, 1, 0, "name", "'售'", 1, 0, 0, 0, QString::number(who)), row);
            EXPECT_EQ(a.status, lent ? S_OK_ : E_FAIL_) << who << ' ' << dump().toStdString();
            EXPECT_EQ(a.result.value(3), lent ? QString() : QStringLiteral("E_Accredit")) << who;
            if (lent)
                EXPECT_EQ(count("select count(*) from xt_oplog where billid = ? and opid = ? and opcontent = ?",
                                {a.result.value(2).toLongLong(), who, QStringLiteral("销售折扣授权")}),
                          1);
        }
    }
}

TEST_P(BillSaveTest, SerialNumbersOfStockSerialBills)
{
    fx->account().exec("insert into tb_bill (name) values ('序列号单')");
    const qint64 id = count("select max(tbid) from tb_bill");
    fx->account().exec("insert into tb_billrow (tbid, goods, qty) values (?, 'S', 1)", {id});
    const qint64 row = count("select max(tbrowid) from tb_billrow");
    // The serial procedure of the stock area is replaced by a recording one here.
    auto &reg = ProcedureRegistry::instance();
    const ProcFn *real = reg.find(bills::kSerialProcedure);
    const ProcFn saved = real ? *real : ProcFn();
    reg.add(bills::kSerialProcedure, testSerial);
    calls().clear();
    const Answer a = save(header(bills::Stock, bills::kSerialKind, 0, id, "", "", 1, 1, 0, 0),
                          insertedRow("goods,qty", "'T',2", "A1,,O'7,"), updatedRow("qty=3", row, "11,12", "40"));
    ASSERT_EQ(a.status, S_OK_) << dump().toStdString();
    const qint64 newRow = count("select max(tbrowid) from tb_billrow");
    const QStringList expected = {
        QStringLiteral("edit 9/1 %1 | goods,qty,tbid | 'T',2,%1 | ").arg(id),
        QStringLiteral("serial 9/1 %1 | sn2,ingoodssn1detailid | 'A1',%2 | ").arg(id).arg(newRow),
        QStringLiteral("serial 9/1 %1 | sn2,ingoodssn1detailid | 'O''7',%2 | ").arg(id).arg(newRow),
        QStringLiteral("edit 9/2 %1 |  | qty=3,outgoodssnid=%1 | tbrowid=%2").arg(id).arg(row),
        QStringLiteral("serial 9/2 %1 |  | outgoodssn1detailid=40 | goodssn2detailid=11").arg(id),
        QStringLiteral("serial 9/2 %1 |  | outgoodssn1detailid=40 | goodssn2detailid=12").arg(id),
    };
    if (calls() != expected)
        ADD_FAILURE() << calls().join('\n').toStdString();
    if (saved)
        reg.add(bills::kSerialProcedure, saved);
}

// Client fragments that would reach past the bill: refused by the gate or the bill
// helpers, logged with the method's code, nothing written.
TEST_P(BillSaveTest, HostileFragmentsAreRefusedAndLogged)
{
    fx->account().exec("insert into tb_bill (name) values ('甲'), ('乙')");
    fx->account().exec("insert into tb_billrow (tbid, goods, qty) values (2, 'other', 1)");
    struct Case {
        const char *name;
        QStringList head, ins, upd, del;
        const char *message;
    };
    const QList<Case> cases = {
        {"row names the link column", header(0, kTestKind, 0, 1, "", "", 1, 0, 0, 0),
         insertedRow("goods,tbid", "'x',2"), {}, {}, "保存失败！"},
        {"row sets another bill", header(0, kTestKind, 0, 1, "", "", 0, 1, 0, 0), {}, updatedRow("tbid=2", 1), {}, "保存失败！"},
        {"header sets its state", header(0, kTestKind, 2, 1, "", "billstate=1", 0, 0, 0, 0), {}, {}, {}, "保存失败！"},
        {"row condition widened", header(0, kTestKind, 0, 1, "", "", 0, 0, 1, 0), {}, {}, {"tbrowid=1 or 1=1"}, "保存失败！"},
        {"stacked statement", header(0, kTestKind, 2, 1, "", "name='x';delete from tb_bill", 0, 0, 0, 0), {}, {}, {},
         "保存失败！"},
        {"row of another bill", header(0, kTestKind, 0, 1, "", "", 0, 0, 1, 0), {}, {}, {"tbrowid=1"},
         "明细记录不存在，请刷新后重试！"},
    };
    for (const Case &c : cases) {
        const int before = logLines();
        const Answer a = save(c.head, c.ins, c.upd, c.del);
        EXPECT_EQ(a.status, E_FAIL_) << c.name;
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << c.name;
        if (QString::fromUtf8(c.message) == QStringLiteral("保存失败！")) {
            ASSERT_EQ(logLines(), before + 1) << c.name;
            EXPECT_TRUE(fx->errorLogLines().last().contains(QStringLiteral("错误代码：10011"))) << c.name;
            EXPECT_TRUE(fx->errorLogLines().last().contains(QStringLiteral("AA_EditBill"))) << c.name;
        }
        EXPECT_EQ(count("select count(*) from tb_bill"), 2) << c.name;
        EXPECT_EQ(count("select count(*) from tb_billrow where tbid = 2 and goods = 'other' and qty = 1"), 1) << c.name;
        EXPECT_EQ(count("select count(*) from tb_bill where billstate <> 0 or name <> '甲' and name <> '乙'"), 0) << c.name;
    }
}

// A text longer than its column, in the header or in a row, new or changed, typed or
// computed by the SET list, is the clerk's to shorten: refused by its message, nothing
// written, nothing logged. The longest text that fits is kept, its characters counted as
// the column counts them (an emoji is one).
TEST_P(BillSaveTest, ATextLongerThanItsColumnIsRefusedByItsMessage)
{
    fx->account().exec("insert into tb_bill (name) values ('甲')");
    fx->account().exec("insert into tb_billrow (tbid, goods, qty) values (1, 'kept', 1)");
    QString emoji;
    for (int i = 0; i < 50; ++i)
        emoji += QString::fromUtf8("😀");
    const QStringList fitting = {QString(50, QChar(u'长')), emoji};
    struct Case {
        const char *name;
        QStringList head, ins, upd;
    };
    const auto cases = [](const QString &text) {
        const QString q = QLatin1Char('\'') + text + QLatin1Char('\'');
        return QList<Case>{
            {"new header", header(0, kTestKind, 1, 0, "name", q, 0, 0, 0, 0), {}, {}},
            {"changed header", header(0, kTestKind, 2, 1, "", "name=" + q, 0, 0, 0, 0), {}, {}},
            {"new row", header(0, kTestKind, 0, 1, "", "", 1, 0, 0, 0), insertedRow("goods,qty", q + ",1"), {}},
            {"changed row", header(0, kTestKind, 0, 1, "", "", 0, 1, 0, 0), {}, updatedRow("goods=" + q, 1)},
        };
    };
    // The text the SET list computes from the stored one ('甲', 'kept') and a fitting
    // one outgrows the column as well.
    const auto computed = [](const QString &text) {
        const QString q = QLatin1Char('\'') + text + QLatin1Char('\'');
        return QList<Case>{
            {"computed header", header(0, kTestKind, 2, 1, "", "name=isnull(name,'')+" + q, 0, 0, 0, 0), {}, {}},
            {"computed row", header(0, kTestKind, 0, 1, "", "", 0, 1, 0, 0), {}, updatedRow("goods=goods+" + q, 1)},
        };
    };
    for (const QString &fits : fitting)
        for (const Case &c : cases(fits + QLatin1Char('x')) + computed(fits)) {
            const int before = logLines();
            const Answer a = save(c.head, c.ins, c.upd);
            EXPECT_EQ(a.status, E_FAIL_) << c.name;
            EXPECT_EQ(a.result.value(0), QStringLiteral("输入内容太长，请重新输入！")) << c.name;
            EXPECT_EQ(logLines(), before) << c.name << dump().toStdString();
            EXPECT_EQ(count("select count(*) from tb_bill"), 1) << c.name;
            EXPECT_EQ(count("select count(*) from tb_billrow"), 1) << c.name;
            EXPECT_EQ(count("select count(*) from tb_bill where name = '甲'"), 1) << c.name;
            EXPECT_EQ(count("select count(*) from tb_billrow where goods = 'kept'"), 1) << c.name;
        }
    for (const QString &fits : fitting)
        for (const Case &c : cases(fits))
            EXPECT_EQ(save(c.head, c.ins, c.upd).status, S_OK_) << c.name << dump().toStdString();
    EXPECT_EQ(count("select count(*) from tb_bill where name = ?", {emoji}), 2);
    EXPECT_EQ(count("select count(*) from tb_billrow where goods = ?", {emoji}), 2);
}

// A new row is tied to its bill by the value of its link column, which the save appends
// last: that value itself must be the bill's id. A link left null binds no parameter,
// and the value bound last is then another column's, which may equal the id.
TEST_P(BillSaveTest, ANewRowsLinkIsItsBillsIdItself)
{
    db::Connection &db = fx->account();
    db.exec("insert into tb_bill (name) values ('甲')");
    const struct {
        const char *what;
        QString columns, values;
        bool written;
    } cases[] = {
        {"the link null, the value before it the bill's id", "goods,qty,tbid", "'g',1,null", false},
        {"the link another bill's", "goods,qty,tbid", "'g',1,2", false},
        {"the link this bill's", "goods,qty,tbid", "'g',1,1", true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        ProcCall p(db,
                   ProcArgs()
                       .integer(QStringLiteral("@iTbid"), 1)
                       .text(QStringLiteral("@strFldName"), k.columns, 500)
                       .text(QStringLiteral("@strFldContent"), k.values, 2000),
                   QString(), nullptr, nullptr);
        if (k.written) {
            EXPECT_GT(bills::insertDetail(p, testTables()), 0);
            continue;
        }
        try {
            bills::insertDetail(p, testTables());
            ADD_FAILURE() << "written";
        } catch (const FragmentRefused &e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("names a column the server writes")))
                << e.text().toStdString();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "not refused as a fragment: " << e.what();
        }
    }
    EXPECT_EQ(count("select count(*) from tb_billrow"), 1);
    EXPECT_EQ(count("select count(*) from tb_billrow where tbid = 1"), 1);
}

// A column list is read by the gate once per thread and kept for the next calls that
// send it: what the server refuses in it is still judged at each call by the caller's
// tables, and a list kept from before a schema change is read again by the new gate.
TEST_P(BillSaveTest, ColumnListsKeptAcrossCallsFollowTheCallerAndTheSchema)
{
    db::Connection &db = fx->account();
    const auto args = [](const QString &names, const QString &values) {
        return ProcArgs()
            .integer(QStringLiteral("@iTbid"), 1)
            .text(QStringLiteral("@strFldName"), names, 500)
            .text(QStringLiteral("@strFldContent"), values, 2000);
    };
    bills::BillTables nameIsTheServers = testTables();
    nameIsTheServers.serverColumns << QStringLiteral("name");
    nameIsTheServers.serverDetailColumns << QStringLiteral("goods");
    struct Step {
        const char *what;
        const bills::BillTables *tables;
        bool header;
        const char *refusal; // empty: written
    };
    const Step steps[] = {
        {"a header", &testTables(), true, ""},
        {"the same header again", &testTables(), true, ""},
        {"the same list where the server writes name", &nameIsTheServers, true, "names a column the server writes"},
        {"a row", &testTables(), false, ""},
        {"the same row where the server writes goods", &nameIsTheServers, false, "names a column the server writes"},
        {"the same row again", &testTables(), false, ""},
    };
    for (const Step &k : steps) {
        SCOPED_TRACE(k.what);
        ProcCall p(db, k.header ? args(QStringLiteral("name,amount"), QStringLiteral("'甲',1"))
                                : args(QStringLiteral("goods,qty,tbid"), QStringLiteral("'g',2,1")),
                   QString(), nullptr, nullptr);
        const auto write = [&] { return k.header ? bills::insertHeader(p, *k.tables) : bills::insertDetail(p, *k.tables); };
        if (!*k.refusal) {
            EXPECT_GT(write(), 0);
            continue;
        }
        try {
            write();
            ADD_FAILURE() << "written";
        } catch (const FragmentRefused &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(k.refusal))) << e.text().toStdString();
        }
    }
    EXPECT_EQ(count("select count(*) from tb_bill where name = '甲' and amount = 1 and opid = -1"), 2);
    EXPECT_EQ(count("select count(*) from tb_billrow where tbid = 1 and goods = 'g' and qty = 2"), 2);

    db.exec("alter table tb_bill drop column amount");
    db.exec("alter table tb_billrow drop column qty");
    gatecache::invalidateAll();
    for (bool header : {true, false}) {
        SCOPED_TRACE(header ? "a header after its column went" : "a row after its column went");
        ProcCall p(db, header ? args(QStringLiteral("name,amount"), QStringLiteral("'甲',1"))
                              : args(QStringLiteral("goods,qty,tbid"), QStringLiteral("'g',2,1")),
                   QString(), nullptr, nullptr);
        EXPECT_THROW(header ? bills::insertHeader(p, testTables()) : bills::insertDetail(p, testTables()), FragmentRefused);
    }
}

// A header insert answers what a select of the new row right after would: a bill date
// sent with a time of day is read as the day it was kept at, for the caller that keeps
// what it read for the rest of the call.
TEST_P(BillSaveTest, AHeaderInsertReadsTheDayItsBillDateWasKeptAt)
{
    db::Connection &db = fx->account();
    const bills::BillTables orders{QStringLiteral("pp_order"),
                                   QStringLiteral("orderid"),
                                   QString(),
                                   QString(),
                                   {QStringLiteral("billcode"), QStringLiteral("billstate")},
                                   {}};
    for (const char *sent : {"'2026-06-30 18:30:00'", "'2026-06-30'"}) {
        SCOPED_TRACE(sent);
        ProcCall p(
            db,
            ProcArgs()
                .text(QStringLiteral("@strFldName"), QStringLiteral("billdate,remark"), 500)
                .text(QStringLiteral("@strFldContent"), QString::fromLatin1(sent) + QStringLiteral(",'读'"), 2000),
            QString(), nullptr, nullptr);
        const bills::NewHeader made = bills::insertHeaderReading(p, orders, {QStringLiteral("billstate")}, {0},
                                                                 QString(), {}, QStringLiteral("billdate, remark"));
        ASSERT_GT(made.id, 0);
        ASSERT_EQ(made.values.size(), 2);
        const QVariant stored = db.scalar("select billdate from pp_order where orderid = ?", {made.id});
        EXPECT_EQ(vendrel::dayOf(made.values[0]), QDate(2026, 6, 30));
        EXPECT_EQ(made.values[0].toDateTime(), QDateTime(QDate(2026, 6, 30), QTime(0, 0)))
            << made.values[0].toString().toStdString();
        EXPECT_EQ(made.values[0].toDateTime(), stored.toDateTime());
        EXPECT_EQ(made.values[1].toString(), QStringLiteral("读"));
    }
}

TEST_P(BillSaveTest, MalformedAndRejectedRequests)
{
    // Fewer than twelve header elements: the call fails as such, nothing logged.
    QStringList shortHead = header(0, kTestKind, 1, 0, "name", "'x'", 0, 0, 0, 0).mid(0, 11);
    int before = logLines();
    Answer a = save(shortHead);
    EXPECT_TRUE(a.fault);
    EXPECT_EQ(logLines(), before);
    // More rows counted than sent: fails inside the save, logged with the context.
    a = save(header(0, kTestKind, 1, 0, "name", "'x'", 2, 0, 0, 0), insertedRow("goods", "'A'"));
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[2], QStringLiteral("0"));
    ASSERT_EQ(logLines(), before + 1);
    EXPECT_TRUE(fx->errorLogLines().last().contains(QStringLiteral("\t标准信息：0---1")));
    EXPECT_EQ(count("select count(*) from tb_bill"), 0);
    // Requests the clients never send: refused with a log line, nothing run.
    calls().clear();
    for (const QStringList &h : {header(42, 0, 1, 0, "name", "'x'", 0, 0, 0, 0),
                                 header(bills::Settings, 0, 1, 0, "name", "'x'", 0, 0, 0, 0),
                                 header(bills::Visits, 0, 0, 5, "", "", 0, 0, 0, 1)}) {
        before = logLines();
        a = save(h);
        EXPECT_EQ(a.status, E_FAIL_) << h.join(',').toStdString();
        EXPECT_EQ(logLines(), before + 1);
    }
    EXPECT_TRUE(calls().isEmpty());
}

TEST_P(BillSaveTest, SettingsAndBillNumberRules)
{
    const qint64 set = count("select min(accountsetid) from xt_accountset");
    Answer a = save({"100", "0", "2", QString::number(set), "accountsetid", "", "pagecount=50,printview=1", "1", "1", "0",
                     "1", "0"},
                    insertedRow("billmark", "'NEW'"), {"billmark='XS2',separator='-'", "", "", "billconfigid=10"});
    ASSERT_EQ(a.status, S_OK_) << dump().toStdString();
    EXPECT_EQ(count("select pagecount from xt_accountset where accountsetid = ?", {set}), 50);
    EXPECT_EQ(fx->account().scalar("select billmark from xt_billconfig where billconfigid = 10").toString(),
              QStringLiteral("XS2"));
    EXPECT_EQ(count("select count(*) from xt_billconfig where billmark = 'NEW'"), 0) << "settings insert no rows";
    EXPECT_EQ(fx->account().scalar("select opcontent from xt_oplog where billid = ?", {set}).toString(),
              QStringLiteral("【修改】基本设置、【修改】自定义编号"));
    // Secrets, storage folders and the schema version are not the client's to set.
    for (const char *s : {"memberpwd='x'", "contractdoc='..'", "versionno=99"}) {
        a = save({"100", "0", "2", QString::number(set), "accountsetid", "", QString::fromLatin1(s), "0", "0", "0", "1", "0"});
        EXPECT_EQ(a.status, E_FAIL_) << s;
    }
    EXPECT_NE(count("select versionno from xt_accountset where accountsetid = ?", {set}), 99);
}

TEST_P(BillSaveTest, UnauditAndDelete)
{
    struct Case {
        QStringList request;
        qint32 status;
        const char *message;
        const char *call; // expected record of the test procedure, or null
        bool logged;
    };
    const QList<Case> cases = {
        {{"0", "0", "90", "120", "57"}, S_OK_, "已反审核", "unaudit 90/- 120", false},
        {{"0", "1", "90", "404", "57"}, E_FAIL_, "删除失败！", "unaudit 90/- 404", false},
        {{"0", "0", "90", "404", "57"}, E_FAIL_, "反审核失败！", "unaudit 90/- 404", false},
        {{"0", "2", "90", "1", "57"}, E_FAIL_, "删除失败！", nullptr, true},
        {{"7", "0", "0", "1", "57"}, E_FAIL_, "反审核失败！", nullptr, true},
        // Contracts: one procedure for both actions, the action in the kind.
        {{"6", "5", "2", "404", "57"}, E_FAIL_, "删除失败！", "unaudit 2/- 404", false},
        {{"6", "0", "1", "31", "57"}, S_OK_, "已反审核", "unaudit 1/- 31", false},
    };
    bills::registerKind(bills::Contracts, 0, bills::Step::Unaudit, QStringLiteral("test_bill_unaudit"));
    bills::registerKind(bills::Contracts, 0, bills::Step::Delete, QStringLiteral("test_bill_unaudit"));
    for (const Case &c : cases) {
        calls().clear();
        const int before = logLines();
        const Answer a = simple(AA_NoPassDelBill, c.request);
        const std::string what = c.request.join(',').toStdString();
        EXPECT_EQ(a.status, c.status) << what;
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << what;
        EXPECT_EQ(logLines(), before + (c.logged ? 1 : 0)) << what;
        if (c.call) {
            ASSERT_EQ(calls().size(), 1) << what;
            EXPECT_TRUE(calls()[0].startsWith(QString::fromUtf8(c.call))) << calls()[0].toStdString();
        } else {
            EXPECT_TRUE(calls().isEmpty()) << what;
        }
    }
    // The contracts' own procedure again; their other steps stay registered.
    bills::registerKind(bills::Contracts, 0, bills::Step::Unaudit, QStringLiteral("oa_noinpassbill"));
    bills::registerKind(bills::Contracts, 0, bills::Step::Delete, QStringLiteral("oa_noinpassbill"));
}

TEST_P(BillSaveTest, ContractDocumentIsStoredUnderItsIdAfterTheCommit)
{
    auto saveDoc = [&](const QString &name, const QVariant &bytes, const QStringList &rows = {}, int mode = 1,
                       qint64 id = 0, int family = 0) {
        QStringList head = header(family, kTestKind, mode, id, "name", "'合同'", int(rows.size() / 5), 0, 0, 0, name);
        if (mode == 2)
            head[6] = QStringLiteral("name='合同二'");
        return call(AA_EditBillDoc, {texts(head), texts(QStringList(rows) << QString()), texts({QString()}),
                                     texts({QString()}), bytes, QVariant()},
                    5);
    };
    const QString folder = QDir(fx->home()).filePath(QStringLiteral("files/%1/contractdoc").arg(fx->accountDbName()));
    Answer a = saveDoc(QStringLiteral("a.doc"), QByteArray("first"), insertedRow("goods", "'G'"));
    ASSERT_EQ(a.status, S_OK_) << dump().toStdString();
    ASSERT_EQ(a.result.size(), 3);
    const qint64 id = a.result[2].toLongLong();
    QFile f(storage::documentPath(folder, id));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("first"));
    f.close();
    // A second save replaces the file; its change log goes under the contracts' kind.
    a = saveDoc(QStringLiteral("a.doc"), QByteArray("second"), {}, 2, id);
    ASSERT_EQ(a.status, S_OK_) << dump().toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second"));
    f.close();
    EXPECT_EQ(count("select logflag from xt_oplog where billid = ?", {id}), 31);

    const auto filesNow = [&] { return QDir(folder).entryList(QDir::Files | QDir::Hidden).size(); };
    const int before = int(filesNow());
    // A refused row: no file, no bill, no temporary file left.
    a = saveDoc(QStringLiteral("b.doc"), QByteArray("x"), insertedRow("goods", "'REFUSE'"));
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("行被拒绝"));
    EXPECT_EQ(int(filesNow()), before);
    // A name without content, or a name that is no bare file name: failed, logged, nothing saved.
    for (const auto &[name, bytes] :
         QList<QPair<QString, QVariant>>{{QStringLiteral("c.doc"), QVariant()},
                                         {QStringLiteral("..\\.."), QByteArray("y")},
                                         {QStringLiteral("C:\\docs\\a.doc"), QByteArray("y")}}) {
        const int lines = logLines();
        a = saveDoc(name, bytes);
        EXPECT_EQ(a.status, E_FAIL_) << name.toStdString();
        EXPECT_EQ(a.result[2], QStringLiteral("0"));
        ASSERT_EQ(logLines(), lines + 1);
        EXPECT_TRUE(fx->errorLogLines().last().contains(QStringLiteral("错误代码：10041")));
    }
    EXPECT_EQ(count("select count(*) from tb_bill"), 1);
    EXPECT_EQ(int(filesNow()), before);
    // No name: no file is touched, whatever bytes come.
    a = saveDoc(QString(), QByteArray("z"));
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(int(filesNow()), before);
    // The bill save's number of contracts (9) names no family here.
    a = saveDoc(QString(), QVariant(), {}, 1, 0, 9);
    EXPECT_EQ(a.status, E_FAIL_);
}

TEST(BillRegistry, FamiliesKindsAndLogKinds)
{
    EXPECT_EQ(bills::procedureFor(bills::Sales, 3, bills::Step::Create), QStringLiteral("ss_createbill"));
    // The sale bill (kind 1) has procedures of its own, a finishing step among them;
    // no family has one.
    EXPECT_EQ(bills::procedureFor(bills::Sales, 1, bills::Step::Create), QStringLiteral("ss_sale_create"));
    EXPECT_EQ(bills::procedureFor(bills::Sales, 1, bills::Step::Check), QStringLiteral("ss_sale_finish"));
    EXPECT_EQ(bills::procedureFor(bills::Stock, 0, bills::Step::Check), QString());
    EXPECT_EQ(bills::procedureFor(bills::Delivery, 3, bills::Step::Audit), QStringLiteral("ex_processbill"));
    EXPECT_EQ(bills::procedureFor(bills::Visits, 0, bills::Step::Audit), QString());
    EXPECT_EQ(bills::procedureFor(bills::Settings, 0, bills::Step::Create), QString());
    EXPECT_EQ(bills::procedureFor(bills::Contracts, 0, bills::Step::Delete), QStringLiteral("oa_noinpassbill"));
    EXPECT_EQ(bills::procedureFor(55, 0, bills::Step::Edit), QString());
    bills::registerKind(bills::Stock, 77, bills::Step::Edit, QStringLiteral("st_own_edit"));
    EXPECT_EQ(bills::procedureFor(bills::Stock, 77, bills::Step::Edit), QStringLiteral("st_own_edit"));
    EXPECT_EQ(bills::procedureFor(bills::Stock, 77, bills::Step::Audit), QStringLiteral("st_passbill"));
    bills::unregisterKind(bills::Stock, 77);
    EXPECT_EQ(bills::procedureFor(bills::Stock, 77, bills::Step::Edit), QStringLiteral("st_editbill"));
    EXPECT_EQ(bills::familyOfUnauditArea(4), std::optional<int>(bills::Engineering));
    EXPECT_EQ(bills::familyOfUnauditArea(7), std::nullopt);
    EXPECT_EQ(bills::logKind(bills::Sales, 1), 4);
    EXPECT_EQ(bills::logKind(bills::Delivery, 12), 6);
}

INSTANTIATE_TEST_SUITE_P(Backends, BillSaveTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
