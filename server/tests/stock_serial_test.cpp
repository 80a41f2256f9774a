// SPDX-License-Identifier: GPL-3.0-or-later
// Serial bills on both backends through the real bill save: inbound numbers for rows
// that brought serialised goods in, outbound choices of records in stock for rows that
// took them out, each checked against the database as a whole; the stock rows offered
// for serial entry; and a serialised stock bill that cannot be un-audited.
#include "common/protocol.h"
#include "server/core/billregistry.h"
#include "server/core/gatecache.h"
#include "server/core/procedures.h"
#include "server/core/testing/methodtest.h"
#include "server/queries/catalogue.h"
#include "server/tests/crew.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// A quoted stock-bill row: code 10 (an in/out bill by hand), the bill and its row.
struct Row {
    qint64 bill = 0, line = 0;
};

// One inbound record: its row, goods, number and second numbers.
struct Inbound {
    Row row;
    qint64 goods = 0;
    QString sn1;
    QStringList sn2;
};

// One outbound choice: the record, the out row and the chosen second numbers' ids.
struct Outbound {
    qint64 record = 0;
    Row row;
    QList<qint64> sn2;
};

class StockSerialTest : public MethodTest {
protected:
    void prepare() override
    {
        store = acc().insert("insert into aa_store (name, typeflag) values ('良品仓', 0)", {}, "storeid");
        aircon = acc().insert("insert into aa_goods (name, tablecode, checksn) values ('空调', 'K1', 1)", {}, "goodsid");
        washer = acc().insert("insert into aa_goods (name, tablecode, checksn) values ('洗衣机', 'X1', 1)", {}, "goodsid");
        plain = acc().insert("insert into aa_goods (name, tablecode) values ('遥控器', 'Y1')", {}, "goodsid");
    }

    Answer save(const QStringList &head, QStringList ins, QStringList upd = {}, Session *s = nullptr)
    {
        return call(s ? *s : fx->session(), AA_EditBill,
                    {texts(head), texts(ins << QString()), texts(upd << QString()), texts({QString()}), QVariant()}, 4);
    }
    // An audited in/out bill of one row: 0 in, 1 out.
    Row move(qint64 goods, int type, const char *qty)
    {
        const Answer a = save({"2", "0", "1", "0", "inoutid", "billdate,opid,billtype",
                               QStringLiteral("'2024-06-01',57,%1").arg(type), "1", "0", "0", "57", "1", ""},
                              {"goodsid,storeid,qty,price,goodsamount,referbilltype",
                               QStringLiteral("%1,%2,%3,10,0,0").arg(goods).arg(store).arg(QString::fromLatin1(qty)),
                               "inoutdetailid=0", QString(), "inoutdetailid"});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        const qint64 bill = a.result.value(2).toLongLong();
        return {bill, count("select inoutdetailid from st_inoutdetail where inoutid = ?", {bill})};
    }
    static QStringList header(int type, int inserted, int updated)
    {
        return {"2", "9", "1", "0", "goodssnid", "billdate,opid,billtype", QStringLiteral("'2024-06-02',57,%1").arg(type),
                QString::number(inserted), QString::number(updated), "0", "57", "1", ""};
    }
    Answer inbound(const QList<Inbound> &records, Session *s = nullptr)
    {
        QStringList ins;
        for (const Inbound &r : records)
            ins << "inreferbilltype,inreferbillid,inreferdetailid,goodsid,sn1,sn2"
                << QStringLiteral("10,%1,%2,%3,'%4','%5'")
                       .arg(r.row.bill)
                       .arg(r.row.line)
                       .arg(r.goods)
                       .arg(r.sn1, r.sn2.join(','))
                << "goodssn1detailid=0" << r.sn2.join(',') << "goodssn1detailid";
        return save(header(0, int(records.size()), 0), ins, {}, s);
    }
    Answer outbound(const QList<Outbound> &choices, Session *s = nullptr)
    {
        QStringList upd;
        for (const Outbound &c : choices) {
            QStringList ids;
            for (qint64 id : c.sn2)
                ids << QString::number(id);
            upd << QStringLiteral("outreferbilltype=10,outreferbillid=%1,outreferdetailid=%2").arg(c.row.bill).arg(c.row.line)
                << ids.join(',') << QString::number(c.record) << QStringLiteral("goodssn1detailid=%1").arg(c.record);
        }
        return save(header(1, 0, int(choices.size())), {}, upd, s);
    }
    qint64 record(const char *sn1)
    {
        return count("select goodssn1detailid from st_goodssn1detail where sn1 = ?", {QString::fromUtf8(sn1)});
    }
    qint64 second(const char *sn2)
    {
        return count("select goodssn2detailid from st_goodssn2detail where sn2 = ?", {QString::fromUtf8(sn2)});
    }
    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 store = 0, aircon = 0, washer = 0, plain = 0;
};

TEST_P(StockSerialTest, InboundNumbersAreCheckedAgainstTheDatabase)
{
    const Row two = move(aircon, 0, "2");
    const Answer first = inbound({{two, aircon, "A001", {"B1", "B2"}}, {two, aircon, "A002", {}}});
    ASSERT_EQ(first.status, S_OK_) << first.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select count(*) from st_goodssn1detail where billstate = 0"), 2);
    EXPECT_EQ(count("select count(*) from st_goodssn2detail where ingoodssn1detailid = ?", {record("A001")}), 2);
    EXPECT_EQ(count("select billstate from st_goodssn"), 1) << "audited in its save";

    const Row one = move(aircon, 0, "1");
    const Row three = move(aircon, 0, "2");
    const Row half = move(aircon, 0, "1.5");
    const Row other = move(plain, 0, "1");
    struct Case {
        const char *what;
        QList<Inbound> records;
        const char *message;
    } cases[] = {
        {"fewer numbers than the quantity", {{three, aircon, "A009", {}}}, "序列号个数为1"},
        {"a number in stock in another case", {{one, aircon, "a001", {}}}, "序列号【a001】已存在！"},
        {"a second number that is a number in stock", {{one, aircon, "A003", {"A002"}}}, "序列号【A002】已存在！"},
        {"the same number twice on the bill", {{three, aircon, "C1", {}}, {three, aircon, "c1", {}}}, "已存在！"},
        {"a comma", {{one, aircon, "A,4", {}}}, "序列号【A,4】不能包含逗号！"},
        {"goods without serial numbers", {{other, plain, "P1", {}}}, "产品【遥控器】不需要录入序列号！"},
        {"a fractional quantity", {{half, aircon, "H1", {}}}, "产品【空调】的数量不是整数，不能录入序列号！"},
        {"more than 100 bytes", {{one, aircon, QString(51, QChar(0x4E00)), {}}}, "超过100个字节！"},
        {"a row of another goods", {{one, washer, "W1", {}}}, "不是产品【空调】的序列号！"},
        {"an empty number", {{one, aircon, "", {}}}, "序列号不能为空！"},
        {"a number of blanks", {{one, aircon, "   ", {}}}, "序列号不能为空！"},
        {"no record at all", {}, "明细不能为空，请新增！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = count("select count(*) from st_goodssn1detail");
        const Answer a = inbound(c.records);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_TRUE(a.result.value(0).contains(QString::fromUtf8(c.message))) << a.result.value(0).toStdString();
        EXPECT_EQ(count("select count(*) from st_goodssn1detail"), before) << "nothing written";
        EXPECT_EQ(count("select count(*) from st_goodssn"), 1) << "no bill but the first";
    }
    const Answer same = inbound({{one, aircon, "A004", {}}});
    ASSERT_EQ(same.status, S_OK_) << same.result.value(0).toStdString();
    const Answer again = inbound({{one, aircon, "A005", {}}});
    EXPECT_EQ(again.result.value(0), QStringLiteral("业务单据【%1】的产品【空调】已录入序列号！")
                                         .arg(acc().scalar("select billcode from st_inout where inoutid = ?", {one.bill}).toString()));
}

// The serial bill's date is its day, as its list's 今日业务 reads it: one sent with a time
// of day is kept at the midnight of its day, audited in the same save.
// Two clerks at the same moment: filing one number (in another case, with a blank at its
// end, in full width) for two units received, one files it and the other hears that it
// exists; choosing one unit in stock for two units going out, one takes it and the other
// hears that it is gone. The unit stands once in stock, and once out.
TEST_P(StockSerialTest, TwoClerksAtOnceFileANumberOnceAndTakeAUnitOnce)
{
    crewtest::Crew<Answer> crew(*fx, 2);
    const struct {
        const char *mine, *theirs;
    } numbers[] = {{"SN-100", "sn-100"}, {"SN-200", "SN-200 "}, {"SN-300", "ＳＮ－３００"}};
    for (const auto &n : numbers) {
        SCOPED_TRACE(n.theirs);
        const Row first = move(aircon, 0, "1"), second = move(aircon, 0, "1");
        const std::vector<Answer> in =
            crew.run({[&](Session &s) {
                          return inbound({{first, aircon, QString::fromUtf8(n.mine), {}}}, &s);
                      },
                      [&](Session &s) {
                          return inbound({{second, aircon, QString::fromUtf8(n.theirs), {}}}, &s);
                      }});
        ASSERT_EQ(int(std::count_if(in.begin(), in.end(), [](const Answer &a) { return a.status == S_OK_; })), 1)
            << crewtest::told(in);
        const Answer &lost = in[0].status == S_OK_ ? in[1] : in[0];
        EXPECT_TRUE(lost.result.value(0).startsWith(QStringLiteral("序列号【")) &&
                    lost.result.value(0).endsWith(QStringLiteral("】已存在！")))
            << crewtest::told(in);
        const qint64 unit = count("select goodssn1detailid from st_goodssn1detail where billstate = 0 and goodsid = ? "
                                  "and lower(sn1) = lower(?)",
                                  {aircon, QString::fromUtf8(n.mine)});
        ASSERT_GT(unit, 0);
        EXPECT_EQ(count("select count(*) from st_goodssn1detail where billstate = 0 and goodsid = ?", {aircon}), 1);

        const Row outA = move(aircon, 1, "1"), outB = move(aircon, 1, "1");
        const std::vector<Answer> out = crew.run({[&](Session &s) {
                                                      return outbound({{unit, outA, {}}}, &s);
                                                  },
                                                  [&](Session &s) {
                                                      return outbound({{unit, outB, {}}}, &s);
                                                  }});
        ASSERT_EQ(int(std::count_if(out.begin(), out.end(), [](const Answer &a) { return a.status == S_OK_; })), 1)
            << crewtest::told(out);
        EXPECT_EQ(
            (out[0].status == S_OK_ ? out[1] : out[0]).result.value(0),
            QStringLiteral("序列号【%1】已出库！")
                .arg(acc().scalar("select sn1 from st_goodssn1detail where goodssn1detailid = ?", {unit}).toString()))
            << crewtest::told(out);
        EXPECT_EQ(count("select count(*) from st_goodssn1detail where billstate = 0 and goodsid = ?", {aircon}), 0);
        EXPECT_EQ(count("select count(*) from st_goodssn1detail where goodssn1detailid = ? and billstate = 1", {unit}),
                  1);
    }
}

TEST_P(StockSerialTest, ABillDateSentWithATimeOfDayKeepsItsDay)
{
    const Row one = move(aircon, 0, "1");
    QStringList head = header(0, 1, 0);
    head[6] = QStringLiteral("'2024-06-02 18:30:00',57,0");
    const Answer a = save(head, {"inreferbilltype,inreferbillid,inreferdetailid,goodsid,sn1,sn2",
                                 QStringLiteral("10,%1,%2,%3,'A009',''").arg(one.bill).arg(one.line).arg(aircon),
                                 "goodssn1detailid=0", QString(), "goodssn1detailid"});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select count(*) from st_goodssn where goodssnid = ? and billdate = ? and billstate = 1",
                    {a.result.value(2).toLongLong(), QDateTime(QDate(2024, 6, 2), QTime(0, 0))}),
              1);
}

TEST_P(StockSerialTest, OutboundChoicesTakeRecordsInStockWithTheirOwnSecondNumbers)
{
    const Row in = move(aircon, 0, "2");
    ASSERT_EQ(inbound({{in, aircon, "A001", {"X", "Y"}}, {in, aircon, "A002", {"Z"}}}).status, S_OK_)
        << log().toStdString();
    const Row washerIn = move(washer, 0, "1");
    ASSERT_EQ(inbound({{washerIn, washer, "W1", {}}}).status, S_OK_);
    const Row out = move(aircon, 1, "1");
    const Row out2 = move(aircon, 1, "1");

    struct Case {
        const char *what;
        QList<Outbound> choices;
        const char *message;
    } cases[] = {
        {"a record of another goods", {{record("W1"), out, {}}}, "序列号【W1】不是产品【空调】的序列号！"},
        {"a second number of another record",
         {{record("A002"), out, {second("X")}}},
         "第二序列号【X】不属于所选序列号【A002】！"},
        {"one of its own and one of another record",
         {{record("A001"), out, {second("X"), second("Z")}}},
         "第二序列号【Z】不属于所选序列号【A001】！"},
        {"a second number not on file", {{record("A002"), out, {987654}}}, "序列号记录不存在，请刷新后重试！"},
        {"the same record twice", {{record("A002"), out, {}}, {record("A002"), out2, {}}}, "序列号【A002】重复选择！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = outbound(c.choices);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(count("select count(*) from st_goodssn1detail where outgoodssnid <> 0"), 0) << "nothing written";
    }

    const Answer a = outbound({{record("A001"), out, {second("X"), second("Y")}}});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select billstate from st_goodssn1detail where sn1 = 'A001'"), 1);
    EXPECT_EQ(count("select count(*) from st_goodssn2detail where billstate = 1 and outgoodssn1detailid = ?",
                    {record("A001")}),
              2);
    const Answer gone = outbound({{record("A001"), out2, {}}});
    EXPECT_EQ(gone.result.value(0), QStringLiteral("序列号【A001】已出库！"));

    // The record with the documents that brought it in and took it out.
    const Answer traced = call(AA_Query, {texts({"0", "0", "140", "1", " a.sn1 like '%A001%' and a.billstate=1"}), QVariant()});
    ASSERT_EQ(traced.status, S_OK_) << traced.result.value(0).toStdString() << log().toStdString();
    const RowPacket &rows = fx->session().queryClt;
    ASSERT_EQ(rows.rows.size(), 1);
    const auto code = [&](const Row &r) {
        return acc().scalar("select billcode from st_inout where inoutid = ?", {r.bill}).toString();
    };
    EXPECT_EQ(rows.value(0, QStringLiteral("by_inbillcode")).toString(), code(in));
    EXPECT_EQ(rows.value(0, QStringLiteral("by_outbillcode")).toString(), code(out));
    EXPECT_EQ(rows.value(0, QStringLiteral("by_billstate")).toString(), QStringLiteral("离库"));
    EXPECT_EQ(rows.value(0, QStringLiteral("by_goodsname")).toString(), QStringLiteral("空调"));

    // A stock bill whose rows serial records name keeps its stock moves.
    for (const Row &r : {in, out}) {
        const Answer back = simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(r.bill), "57"});
        EXPECT_EQ(back.status, E_FAIL_);
        EXPECT_EQ(back.result.value(0), QStringLiteral("该单据已录入序列号，不能反审核！"));
    }
    EXPECT_EQ(simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(out2.bill), "57"}).status, S_OK_)
        << "a bill without serial numbers still comes back";
}

// A serial bill is audited in its save and stands: neither its un-audit nor its delete
// is taken, so that the numbers it filed stay in stock and those it took out stay out,
// never handed back a second time.
TEST_P(StockSerialTest, ASerialBillIsNeitherUnauditedNorDeleted)
{
    const Row in = move(aircon, 0, "1");
    const Answer filed = inbound({{in, aircon, "A001", {"X"}}});
    ASSERT_EQ(filed.status, S_OK_) << log().toStdString();
    const Row out = move(aircon, 1, "1");
    const Answer taken = outbound({{record("A001"), out, {second("X")}}});
    ASSERT_EQ(taken.status, S_OK_) << taken.result.value(0).toStdString() << log().toStdString();
    for (const Answer *bill : {&filed, &taken})
        for (const char *operation : {"0", "1"}) {
            SCOPED_TRACE(operation);
            EXPECT_EQ(simple(AA_NoPassDelBill, {"2", operation, "9", bill->result.value(2), "57"}).status, E_FAIL_);
            EXPECT_EQ(count("select count(*) from st_goodssn where billstate = 1"), 2);
            EXPECT_EQ(count("select count(*) from st_goodssn1detail where sn1 = 'A001' and billstate = 1 and "
                            "outgoodssnid = ?",
                            {taken.result.value(2).toLongLong()}),
                      1);
            EXPECT_EQ(count("select count(*) from st_goodssn2detail where sn2 = 'X' and billstate = 1"), 1);
        }
}

// What a crafted save sends the serial bill is refused whole: a choice that also sets a
// column of the record's own (its state, another bill), a record not on file, a record
// added to an outbound bill, a choice on an inbound one.
TEST_P(StockSerialTest, ACraftedSerialSaveIsRefusedWhole)
{
    const Row in = move(aircon, 0, "1");
    ASSERT_EQ(inbound({{in, aircon, "A001", {}}}).status, S_OK_) << log().toStdString();
    const Row out = move(aircon, 1, "1");
    const qint64 a001 = record("A001");
    const QString choice =
        QStringLiteral("outreferbilltype=10,outreferbillid=%1,outreferdetailid=%2").arg(out.bill).arg(out.line);
    const auto chosen = [&](const QString &set, qint64 id) {
        return QStringList{set, QString(), QString::number(id), QStringLiteral("goodssn1detailid=%1").arg(id)};
    };
    const struct {
        const char *what;
        int type, inserted, updated;
        QStringList ins, upd;
        const char *message;
    } cases[] = {
        {"a choice that sets the record's state", 1, 0, 1, {}, chosen(choice + ",billstate=1", a001), "操作类型错误！"},
        {"a choice for another bill", 1, 0, 1, {}, chosen(choice + ",outgoodssnid=987654", a001), "操作类型错误！"},
        {"a record not on file", 1, 0, 1, {}, chosen(choice, 987654), "序列号记录不存在，请刷新后重试！"},
        {"a record added to an outbound bill",
         1,
         1,
         0,
         {"inreferbilltype,inreferbillid,inreferdetailid,goodsid,sn1,sn2",
          QStringLiteral("10,%1,%2,%3,'A009',''").arg(in.bill).arg(in.line).arg(aircon), "goodssn1detailid=0",
          QString(), "goodssn1detailid"},
         {},
         "操作类型错误！"},
        {"a choice on an inbound bill", 0, 0, 1, {}, chosen(choice, a001), "操作类型错误！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = save(header(c.type, c.inserted, c.updated), c.ins, c.upd);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(count("select count(*) from st_goodssn"), 1);
        EXPECT_EQ(count("select count(*) from st_goodssn1detail"), 1);
        EXPECT_EQ(count("select count(*) from st_goodssn1detail where billstate = 0 and coalesce(outgoodssnid, 0) = 0"),
                  1);
    }
    // The choice itself goes through.
    const Answer done = outbound({{a001, out, {}}});
    EXPECT_EQ(done.status, S_OK_) << done.result.value(0).toStdString();
    EXPECT_EQ(count("select billstate from st_goodssn1detail where goodssn1detailid = ?", {a001}), 1);
}

// A second number's row is read by the places of its two values, so its list names
// sn2 and then the record, and nothing else: a list naming them the other way round, or
// naming more, is refused and files nothing; the list the save sends files the number.
TEST_P(StockSerialTest, ASecondNumbersListNamesTheNumberThenItsRecord)
{
    const qint64 bill =
        acc().insert("insert into st_goodssn (billcode, billtype, billstate) values ('SN1', 0, 0)", {}, "goodssnid");
    const qint64 rec = acc().insert("insert into st_goodssn1detail (goodssnid, goodsid, sn1) values (?, ?, 'A001')",
                                    {bill, aircon}, "goodssn1detailid");
    const auto add = [&](const QString &columns, const QString &values) {
        return callProcedure(bills::kSerialProcedure, acc(),
                             ProcArgs()
                                 .integer(QStringLiteral("@iFlag1"), 9)
                                 .integer(QStringLiteral("@iFlag2"), 1)
                                 .integer(QStringLiteral("@iTbid"), bill)
                                 .text(QStringLiteral("@strFldName"), columns, 500)
                                 .text(QStringLiteral("@strFldContent"), values, 2000)
                                 .text(QStringLiteral("@strCondition"), QString(), 1000),
                             QString(), &fx->session(), &fx->app());
    };
    const QString pair = QStringLiteral("'B1',%1").arg(rec);
    const struct {
        const char *what;
        QString columns;
    } refused[] = {
        {"the columns swapped", "ingoodssn1detailid,sn2"},
        {"a column more", "sn2,ingoodssn1detailid,billstate"},
        {"the record twice", "ingoodssn1detailid,ingoodssn1detailid"},
    };
    for (const auto &k : refused) {
        SCOPED_TRACE(k.what);
        const ProcResult r = add(k.columns, pair);
        EXPECT_NE(r.ret, 0);
        EXPECT_EQ(count("select count(*) from st_goodssn2detail"), 0);
    }
    const ProcResult r = add("sn2,ingoodssn1detailid", pair);
    EXPECT_EQ(r.ret, 0) << r.message.toStdString();
    EXPECT_EQ(count("select count(*) from st_goodssn2detail where sn2 = 'B1' and ingoodssn1detailid = ?", {rec}), 1);
}

// A number typed with blanks at its end is the number without them, as every list shows
// it: it is kept without them and clashes with the number in stock, on the bill and as
// a second number alike.
TEST_P(StockSerialTest, BlanksAtTheEndOfANumberAreNoPartOfIt)
{
    const Row two = move(aircon, 0, "2");
    const Answer first = inbound({{two, aircon, "A001 ", {"B1  "}}, {two, aircon, "A002", {}}});
    ASSERT_EQ(first.status, S_OK_) << first.result.value(0).toStdString() << log().toStdString();
    EXPECT_GT(record("A001"), 0) << "the number kept without its blank";
    EXPECT_GT(second("B1"), 0) << "the second number kept without its blanks";
    EXPECT_EQ(count("select count(*) from st_goodssn1detail where sn2 = 'B1'"), 1) << "and listed so";

    const Row one = move(aircon, 0, "1");
    const Row three = move(aircon, 0, "2");
    struct Case {
        const char *what;
        QList<Inbound> records;
        const char *message;
    } cases[] = {
        {"a number in stock with a blank", {{one, aircon, "A002 ", {}}}, "序列号【A002】已存在！"},
        {"a number in stock typed without its blank", {{one, aircon, "a001", {}}}, "序列号【a001】已存在！"},
        {"a second number in stock with blanks", {{one, aircon, "A003", {"b1   "}}}, "序列号【b1】已存在！"},
        {"a second number that is a number in stock", {{one, aircon, "A003", {"A002  "}}}, "序列号【A002】已存在！"},
        {"the same number twice on the bill", {{three, aircon, "C1", {}}, {three, aircon, "C1 ", {}}}, "已存在！"},
        {"a number and its own second number", {{one, aircon, "D1", {"D1 "}}}, "序列号【D1】已存在！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = count("select count(*) from st_goodssn1detail");
        const Answer a = inbound(c.records);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_TRUE(a.result.value(0).contains(QString::fromUtf8(c.message))) << a.result.value(0).toStdString();
        EXPECT_EQ(count("select count(*) from st_goodssn1detail"), before) << "nothing written";
        EXPECT_EQ(log(), QString()) << "a refusal, no fault";
    }
    // Only the blanks at the end go: one inside the number, or at its start, stays.
    const Answer inner = inbound({{three, aircon, "C 1", {}}, {three, aircon, " C1", {}}});
    ASSERT_EQ(inner.status, S_OK_) << inner.result.value(0).toStdString() << log().toStdString();
    EXPECT_GT(record("C 1"), 0);
    EXPECT_GT(record(" C1"), 0);
}

// A number holding a character no list shows (a tab, a line break, a no-break or
// zero-width blank, as a paste from a sheet or a web page brings) would stand in stock
// beside the number it prints as: A001 twice. Such a number, or second number, is
// refused by name; a blank inside a number is a character like any other.
TEST_P(StockSerialTest, ANumberWithACharacterNoListShowsIsRefused)
{
    const Row first = move(aircon, 0, "1");
    ASSERT_EQ(inbound({{first, aircon, "A001", {}}}).status, S_OK_) << log().toStdString();
    const Row one = move(aircon, 0, "1");
    const struct {
        const char *what;
        QString sn1;
        QStringList sn2;
        QString named;
    } cases[] = {
        {"a tab at the end", QStringLiteral("A001\t"), {}, QStringLiteral("A001\t")},
        {"a tab at the start", QStringLiteral("\tA001"), {}, QStringLiteral("\tA001")},
        {"a line break", QStringLiteral("A001\r\n"), {}, QStringLiteral("A001\r\n")},
        {"a no-break blank", QStringLiteral("A001") + QChar(0x00A0), {}, QStringLiteral("A001") + QChar(0x00A0)},
        {"a zero-width blank inside",
         QStringLiteral("A0") + QChar(0x200B) + QStringLiteral("01"),
         {},
         QStringLiteral("A0") + QChar(0x200B) + QStringLiteral("01")},
        {"a second number with a tab", QStringLiteral("A002"), {QStringLiteral("B1\t")}, QStringLiteral("B1\t")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = inbound({{one, aircon, c.sn1, c.sn2}});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("序列号【%1】含有不可见的字符！").arg(c.named));
        EXPECT_EQ(count("select count(*) from st_goodssn1detail"), 1) << "nothing written";
        EXPECT_EQ(log(), QString()) << "a refusal, no fault";
    }
    const Answer inner = inbound({{one, aircon, "A 001", {"B 1"}}});
    ASSERT_EQ(inner.status, S_OK_) << inner.result.value(0).toStdString() << log().toStdString();
}

// A number typed in full width (an input method's Ａ００１, its ideographic blank) is the
// number a scanner reads: kept half-width, without the blanks at its end, and clashing
// with its half-width form in stock, on the bill and as a second number. A number on
// file from before in full width stays as filed and clashes the same way. The
// full-width comma is no list separator and stays.
TEST_P(StockSerialTest, FullWidthFormsOfANumberAreTheNumber)
{
    const Row three = move(aircon, 0, "3");
    const Answer first = inbound({{three, aircon, QStringLiteral("Ａ００１\u3000"), {QStringLiteral("Ｂ－１")}},
                                  {three, aircon, "A002", {}},
                                  {three, aircon, QStringLiteral("Ｆ，１"), {}}});
    ASSERT_EQ(first.status, S_OK_) << first.result.value(0).toStdString() << log().toStdString();
    EXPECT_GT(record("A001"), 0) << "the number kept half-width, without its blank";
    EXPECT_GT(second("B-1"), 0) << "the second number kept half-width";
    EXPECT_EQ(count("select count(*) from st_goodssn1detail where sn2 = 'B-1'"), 1) << "and listed so";
    EXPECT_GT(record("F，1"), 0) << "the full-width comma stays";
    // A number filed in full width before.
    acc().exec("update st_goodssn1detail set sn1 = ? where sn1 = 'A002'", {QStringLiteral("Ｇ００２")});

    const Row one = move(aircon, 0, "1");
    const Row two = move(aircon, 0, "2");
    struct Case {
        const char *what;
        QList<Inbound> records;
        QString message;
    } cases[] = {
        {"the full-width form of a number in stock",
         {{one, aircon, QStringLiteral("Ａ００１"), {}}},
         QStringLiteral("序列号【A001】已存在！")},
        {"in lower case", {{one, aircon, QStringLiteral("ａ００１"), {}}}, QStringLiteral("序列号【a001】已存在！")},
        {"the half-width form of a number filed in full width",
         {{one, aircon, "g002", {}}},
         QStringLiteral("序列号【g002】已存在！")},
        {"a second number in full width",
         {{one, aircon, "A003", {QStringLiteral("ｂ－１")}}},
         QStringLiteral("序列号【b-1】已存在！")},
        {"a second number that is a number filed in full width",
         {{one, aircon, "A003", {"G002"}}},
         QStringLiteral("序列号【G002】已存在！")},
        {"one number in two widths on the bill",
         {{two, aircon, "E1", {}}, {two, aircon, QStringLiteral("Ｅ１"), {}}},
         QStringLiteral("序列号【E1】已存在！")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = count("select count(*) from st_goodssn1detail");
        const Answer a = inbound(c.records);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.message);
        EXPECT_EQ(count("select count(*) from st_goodssn1detail"), before) << "nothing written";
        EXPECT_EQ(log(), QString()) << "a refusal, no fault";
    }
    EXPECT_GT(record("Ｇ００２"), 0) << "a number on file stays as filed";
    // Another goods may have the number.
    const Row washers = move(washer, 0, "1");
    const Answer other = inbound({{washers, washer, QStringLiteral("Ａ００１"), {}}});
    EXPECT_EQ(other.status, S_OK_) << other.result.value(0).toStdString();
}

// A search typed in full width finds the numbers as kept (half-width), in 序列号查询 and
// in the pickers of numbers and second numbers, by like, =, <> and not like; the text as
// typed still finds a number filed in full width before, which a half-width search
// leaves unfound. A full-width ％ or ＿ stays a sign, not a wildcard.
TEST_P(StockSerialTest, ASearchTypedInFullWidthFindsTheNumbersAsKept)
{
    const Row three = move(aircon, 0, "3");
    ASSERT_EQ(
        inbound({{three, aircon, "A001", {"B-1"}}, {three, aircon, "A002", {}}, {three, aircon, "X%1", {}}}).status,
        S_OK_)
        << log().toStdString();
    acc().exec("update st_goodssn1detail set sn1 = ? where sn1 = 'A002'", {QStringLiteral("Ｇ００２")});
    const QString goods = QString::number(aircon);
    const struct {
        int query;
        QString condition;
        QStringList found;
    } cases[] = {
        {140, QStringLiteral(" a.sn1 like '%Ａ００１%'"), {"A001"}},
        {140, QStringLiteral(" a.sn1 like '%ａ００%'"), {"A001"}},
        {140, QStringLiteral(" a.sn1 = 'Ａ００１　'"), {"A001"}},
        {140, QStringLiteral(" a.sn1 <> 'Ａ００１' and a.sn1 not like '%Ｘ%'"), {QStringLiteral("Ｇ００２")}},
        {140, QStringLiteral(" a.sn1 not like '%Ａ０%'"), {"X%1", QStringLiteral("Ｇ００２")}},
        {140, QStringLiteral(" (a.by_insn2 like '%Ｂ－１%' or a.by_outsn2 like '%Ｂ－１%')"), {"A001"}},
        {140, QStringLiteral(" a.sn1 like '%Ｇ００２%'"), {QStringLiteral("Ｇ００２")}},
        {140, QStringLiteral(" a.sn1 like '%G002%'"), {}},
        {140, QStringLiteral(" a.sn1 like 'Ａ％'"), {}},
        {140, QStringLiteral(" a.sn1 like 'Ｘ%'"), {"X%1"}},
        {164, QStringLiteral(" a.billstate=0 and a.goodsid=%1 and a.sn1 like '%Ａ００１%'").arg(goods), {"A001"}},
        {165, QStringLiteral(" a.billstate=0 and b.goodsid=%1 and a.sn2 like '%Ｂ－１%'").arg(goods), {"B-1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        const Answer q = call(AA_Query, {texts({"0", "0", QString::number(c.query), "1", c.condition}), QVariant()});
        ASSERT_EQ(q.status, S_OK_) << q.result.value(0).toStdString() << log().toStdString();
        const RowPacket &rows = fx->session().queryClt;
        QStringList found;
        for (int i = 0; i < rows.rows.size(); ++i)
            found << rows.value(i, c.query == 165 ? QStringLiteral("sn2") : QStringLiteral("sn1")).toString();
        found.sort();
        EXPECT_EQ(found, c.found);
    }
    EXPECT_EQ(log(), QString());
}

// A second number past 100 bytes is refused by name, also where it is past the
// database's column (101 letters), and nothing is logged.
TEST_P(StockSerialTest, ASecondNumberPastOneHundredBytesIsRefusedByName)
{
    const Row one = move(aircon, 0, "1");
    const QString letters(101, QLatin1Char('a'));
    const QString chinese(51, QChar(0x4E2D));
    const struct {
        const char *what;
        QString sn2;
    } cases[] = {
        {"101 letters", letters}, {"51 Chinese characters", chinese}, {"101 letters and a blank", letters + ' '}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = inbound({{one, aircon, "A1", {c.sn2}}});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("序列号【%1】超过100个字节！").arg(c.sn2.trimmed()))
            << log().toStdString();
        EXPECT_EQ(count("select count(*) from st_goodssn1detail"), 0) << "nothing written";
        EXPECT_EQ(log(), QString()) << "no fault";
    }
    const Answer fits = inbound({{one, aircon, QString(100, QLatin1Char('a')), {QString(50, QChar(0x4E2D))}}});
    ASSERT_EQ(fits.status, S_OK_) << fits.result.value(0).toStdString() << log().toStdString();
}

// The remark of a serial bill takes at most 100 bytes as the entry counts them (a Chinese
// character two), whatever the database's column would hold.
TEST_P(StockSerialTest, ARemarkOverOneHundredBytesIsRefused)
{
    const struct {
        const char *what;
        QString remark;
        bool kept;
    } cases[] = {
        {"51 Chinese characters", QString(51, QChar(0x4E2D)), false},
        {"60 letters and 21 Chinese characters", QString(60, QLatin1Char('a')) + QString(21, QChar(0x4E2D)), false},
        {"100 letters", QString(100, QLatin1Char('a')), true},
        {"50 Chinese characters", QString(50, QChar(0x4E2D)), true},
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Row row = move(aircon, 0, "1");
        const qint64 bills = count("select count(*) from st_goodssn");
        QStringList h = header(0, 1, 0);
        h[5] += QStringLiteral(",remark");
        h[6] += QStringLiteral(",'%1'").arg(c.remark);
        const Answer a =
            save(h, {"inreferbilltype,inreferbillid,inreferdetailid,goodsid,sn1",
                     QStringLiteral("10,%1,%2,%3,'R%4'").arg(row.bill).arg(row.line).arg(aircon).arg(++number),
                     "goodssn1detailid=0", QString(), "goodssn1detailid"});
        EXPECT_EQ(log(), QString()) << "no fault";
        if (!c.kept) {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), QStringLiteral("备注内容太长！"));
            EXPECT_EQ(count("select count(*) from st_goodssn"), bills) << "nothing written";
            EXPECT_EQ(
                count("select count(*) from st_goodssn1detail where sn1 = ?", {QStringLiteral("R%1").arg(number)}), 0);
            continue;
        }
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        EXPECT_EQ(acc().scalar("select remark from st_goodssn where goodssnid = ?", {a.result.value(2)}).toString(),
                  c.remark);
    }
}

// The entry saves an inbound record without its list of second numbers and sends them
// apart; the record lists them as saved (序列号查询 shows and searches them), whatever
// list a client put in the record itself.
TEST_P(StockSerialTest, ARecordListsTheSecondNumbersSavedWithIt)
{
    const Row two = move(aircon, 0, "2");
    const Row one = move(washer, 0, "1");
    const auto entry = [](const Row &r, qint64 goods, const char *sn1, const char *sn2) {
        return QStringList{"inreferbilltype,inreferbillid,inreferdetailid,goodsid,sn1",
                           QStringLiteral("10,%1,%2,%3,'%4'").arg(r.bill).arg(r.line).arg(goods).arg(QString::fromUtf8(sn1)),
                           "goodssn1detailid=0", QString::fromUtf8(sn2), "goodssn1detailid"};
    };
    const Answer a = save(header(0, 2, 0), entry(two, aircon, "A001", "B1,,B2") + entry(two, aircon, "A002", ""));
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    const Answer forged = save(header(0, 1, 0), {"inreferbilltype,inreferbillid,inreferdetailid,goodsid,sn1,sn2",
                                                 QStringLiteral("10,%1,%2,%3,'W1','FAKE'").arg(one.bill).arg(one.line).arg(washer),
                                                 "goodssn1detailid=0", "C1", "goodssn1detailid"});
    ASSERT_EQ(forged.status, S_OK_) << forged.result.value(0).toStdString() << log().toStdString();

    const struct {
        const char *search;
        QStringList sn1, sn2;
    } cases[] = {
        {" a.by_insn2 like '%B2%' or a.by_outsn2 like '%B2%'", {"A001"}, {"B1,B2"}},
        {" a.sn1 like '%A002%'", {"A002"}, {""}},
        {" a.sn1 like '%W1%'", {"W1"}, {"C1"}},
        {" a.by_insn2 like '%FAKE%'", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.search);
        const Answer q = call(AA_Query, {texts({"0", "0", "140", "1", QString::fromUtf8(c.search)}), QVariant()});
        ASSERT_EQ(q.status, S_OK_) << q.result.value(0).toStdString() << log().toStdString();
        const RowPacket &rows = fx->session().queryClt;
        QStringList sn1, sn2;
        for (int i = 0; i < rows.rows.size(); ++i) {
            sn1 << rows.value(i, QStringLiteral("sn1")).toString();
            sn2 << rows.value(i, QStringLiteral("by_insn2")).toString();
        }
        EXPECT_EQ(sn1, c.sn1);
        EXPECT_EQ(sn2, c.sn2);
    }
}

// 离库序列号2 are the second numbers that left with a record, not its whole list: a
// record may go out with some of its second numbers or none.
TEST_P(StockSerialTest, ARecordGoneOutListsTheSecondNumbersThatLeftWithIt)
{
    const Row in = move(aircon, 0, "3");
    ASSERT_EQ(inbound({{in, aircon, "A001", {"X", "Y", "Z"}}, {in, aircon, "A002", {"P"}}, {in, aircon, "A003", {"Q"}}})
                  .status,
              S_OK_)
        << log().toStdString();
    const Row out = move(aircon, 1, "2");
    const Answer a = outbound({{record("A001"), out, {second("Z"), second("X")}}, {record("A002"), out, {}}});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();

    const struct {
        const char *search;
        QStringList sn1, in, out;
    } cases[] = {
        {" a.sn1 like '%A00%'", {"A003", "A002", "A001"}, {"Q", "P", "X,Y,Z"}, {"", "", "X,Z"}},
        {" a.by_outsn2 like '%Y%'", {}, {}, {}},
        {" a.by_outsn2 like '%P%'", {}, {}, {}},
        {" (a.by_insn2 like '%Y%' or a.by_outsn2 like '%Y%')", {"A001"}, {"X,Y,Z"}, {"X,Z"}},
        {" a.by_outsn2 like '%Z%' and a.billstate=1", {"A001"}, {"X,Y,Z"}, {"X,Z"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.search);
        const Answer q = call(AA_Query, {texts({"0", "0", "140", "1", QString::fromUtf8(c.search)}), QVariant()});
        ASSERT_EQ(q.status, S_OK_) << q.result.value(0).toStdString() << log().toStdString();
        const RowPacket &rows = fx->session().queryClt;
        QStringList sn1, in2, out2;
        for (int i = 0; i < rows.rows.size(); ++i) {
            sn1 << rows.value(i, QStringLiteral("sn1")).toString();
            in2 << rows.value(i, QStringLiteral("by_insn2")).toString();
            out2 << rows.value(i, QStringLiteral("by_outsn2")).toString();
        }
        EXPECT_EQ(sn1, c.sn1);
        EXPECT_EQ(in2, c.in);
        EXPECT_EQ(out2, c.out);
    }
}

// A unit that went out without some of its second numbers takes them along: they are
// no longer in stock, so the unit returned later comes back in with them (they clashed
// with themselves, "in stock" on the record gone out), and they are no longer offered
// for a record in stock.
TEST_P(StockSerialTest, SecondNumbersLeaveWithTheirRecordAndComeBackWithTheUnit)
{
    const Row in = move(aircon, 0, "2");
    ASSERT_EQ(inbound({{in, aircon, "A001", {"X", "Y"}}, {in, aircon, "A002", {"P"}}}).status, S_OK_)
        << log().toStdString();
    const Row out = move(aircon, 1, "1");
    const qint64 gone = record("A001");
    ASSERT_EQ(outbound({{gone, out, {second("X")}}}).status, S_OK_) << log().toStdString();
    EXPECT_EQ(count("select count(*) from st_goodssn2detail where ingoodssn1detailid = ? and billstate = 0", {gone}), 0)
        << "Y left with A001";
    EXPECT_EQ(count("select count(*) from st_goodssn2detail where ingoodssn1detailid = ? and outgoodssn1detailid = ?",
                    {gone, gone}),
              1)
        << "only X was chosen";
    const Answer offered = call(AA_Query, {texts({"0", "0", "165", "1", " a.billstate=0"}), QVariant()});
    ASSERT_EQ(offered.status, S_OK_) << offered.result.value(0).toStdString();
    ASSERT_EQ(fx->session().queryClt.rows.size(), 1);
    EXPECT_EQ(fx->session().queryClt.value(0, QStringLiteral("sn2")).toString(), QStringLiteral("P"));

    // As saves before left it: the second number not chosen still "in stock".
    acc().exec("update st_goodssn2detail set billstate = 0 where ingoodssn1detailid = ? and outgoodssn1detailid = 0",
               {gone});
    const Row back = move(aircon, 0, "1");
    const Answer returned = inbound({{back, aircon, "A001", {"X", "Y"}}});
    ASSERT_EQ(returned.status, S_OK_) << returned.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select count(*) from st_goodssn1detail where sn1 = 'A001' and billstate = 0"), 1);
    const Row more = move(aircon, 0, "1");
    EXPECT_EQ(inbound({{more, aircon, "A003", {"Y"}}}).result.value(0), QStringLiteral("序列号【Y】已存在！"))
        << "the returned unit's second number is in stock again";
}

// A storekeeper bound to stores enters and chooses numbers for the movements of his
// stores only, and is offered only those.
TEST_P(StockSerialTest, AStorekeeperSerialisesTheMovementsOfHisStoresOnly)
{
    const qint64 mine = store;
    const Row here = move(aircon, 0, "1");
    store = acc().insert("insert into aa_store (name, typeflag) values ('二号仓', 0)", {}, "storeid");
    const Row there = move(aircon, 0, "1");
    ASSERT_EQ(inbound({{there, aircon, "T1", {}}}).status, S_OK_) << log().toStdString();
    const Row thereOut = move(aircon, 1, "1");
    store = mine;
    const qint64 keeper = operatorWith({"2202307"});
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {keeper, mine});
    actAs(keeper);

    const QString refused = QStringLiteral("您没有该仓库的操作权限！");
    const qint64 records = count("select count(*) from st_goodssn1detail");
    const Answer in = inbound({{there, aircon, "T2", {}}});
    EXPECT_EQ(in.status, E_FAIL_);
    EXPECT_EQ(in.result.value(0).toStdString(), refused.toStdString());
    const Answer out = outbound({{record("T1"), thereOut, {}}});
    EXPECT_EQ(out.status, E_FAIL_);
    EXPECT_EQ(out.result.value(0).toStdString(), refused.toStdString());
    EXPECT_EQ(count("select count(*) from st_goodssn1detail"), records);
    EXPECT_EQ(count("select billstate from st_goodssn1detail where sn1 = 'T1'"), 0);

    for (int query : {137, 141}) {
        SCOPED_TRACE(query);
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(query), "1", " b.checksn=1"}), QVariant()});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        QList<qint64> bills;
        for (int i = 0; i < fx->session().queryClt.rows.size(); ++i)
            bills << fx->session().queryClt.value(i, QStringLiteral("by_referbillid")).toLongLong();
        EXPECT_EQ(bills, query == 137 ? QList<qint64>{here.bill} : QList<qint64>{});
    }
    const Answer own = inbound({{here, aircon, "H1", {}}});
    EXPECT_EQ(own.status, S_OK_) << own.result.value(0).toStdString() << log().toStdString();
}

// A transfer moves the goods between stores and no serial record with them (its bill
// names no numbers), so the store that received a unit is not the store it leaves from:
// a unit received in one store, transferred and issued from another is offered to the
// issuing store's keeper and leaves with its number there.
TEST_P(StockSerialTest, AUnitTransferredToAnotherStoreLeavesFromThereWithItsNumber)
{
    const qint64 received = store;
    const Row in = move(aircon, 0, "1");
    ASSERT_EQ(inbound({{in, aircon, "M1", {"M1-2"}}}).status, S_OK_) << log().toStdString();
    const qint64 issuing = acc().insert("insert into aa_store (name, typeflag) values ('二号仓', 0)", {}, "storeid");
    const Answer transfer =
        save({"2", "1", "1", "0", "allotid", "billdate,opid,billtype,outstoreid,instoreid",
              QStringLiteral("'2024-06-02',57,0,%1,%2").arg(received).arg(issuing), "1", "0", "0", "57", "1", ""},
             {"goodsid,qty,price,goodsamount,referbilltype,referbillid", QStringLiteral("%1,1,0,0,0,0").arg(aircon),
              "allotdetailid=0", QString(), "allotdetailid"});
    ASSERT_EQ(transfer.status, S_OK_) << transfer.result.value(0).toStdString() << log().toStdString();
    ASSERT_EQ(
        count("select count(*) from st_stockjournal where storeid = ? and goodsid = ? and qty > 0", {issuing, aircon}),
        1);
    store = issuing;
    const Row out = move(aircon, 1, "1");
    const qint64 keeper = operatorWith({"2202307"});
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {keeper, issuing});
    actAs(keeper);

    for (const auto &[query, condition] :
         {std::pair{164, QStringLiteral(" a.billstate=0 and a.goodsid=%1").arg(aircon)},
          std::pair{165, QStringLiteral(" a.billstate=0 and exists(select 1 from st_goodssn1detail aa where "
                                        "aa.goodssn1detailid=a.ingoodssn1detailid and aa.goodsid=%1)")
                             .arg(aircon)}}) {
        SCOPED_TRACE(query);
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(query), "1", condition}), QVariant()});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(fx->session().queryClt.rows.size(), 1) << "the unit now in his store is offered";
    }
    const Answer a = outbound({{record("M1"), out, {second("M1-2")}}});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select billstate from st_goodssn1detail where sn1 = 'M1'"), 1);
}

// The stock rows and the records name the partner of the purchase or sale whose in/out
// bill moved the goods: the sale's own contact and phone before the customer's, the
// bill's invoice number. The bills are made by hand and then named as a purchase's and
// a sale's, since their numbers are recorded under the code of a bill by hand.
TEST_P(StockSerialTest, RowsAndRecordsNameThePartnerOfThePurchaseOrSale)
{
    const Row in = move(aircon, 0, "1");
    ASSERT_EQ(inbound({{in, aircon, "A9", {}}}).status, S_OK_) << log().toStdString();
    const Row out = move(aircon, 1, "1");
    ASSERT_EQ(outbound({{record("A9"), out, {}}}).status, S_OK_) << log().toStdString();
    const qint64 maker =
        acc().insert("insert into aa_company (name, linkman, phone, provider) values ('海风电器', '李工', '0571-1', 1)",
                     {}, "companyid");
    const qint64 buyer =
        acc().insert("insert into aa_company (name, linkman, phone, customer) values ('张先生', '张', '0571-2', 1)", {},
                     "companyid");
    const qint64 purchase = acc().insert("insert into pp_purchase (billcode, billdate, providerid, invoiceno) values "
                                         "('CG1', '2024-06-01', ?, 'FP-IN')",
                                         {maker}, "purchaseid");
    const qint64 sale = acc().insert("insert into ss_sale (billcode, billdate, customerid, linkman, phone, invoiceno) "
                                     "values ('LS1', '2024-06-01', ?, '张太太', '139', 'FP-OUT')",
                                     {buyer}, "saleid");
    acc().exec("update st_inout set referbilltype = 1, referbillid = ? where inoutid = ?", {purchase, in.bill});
    acc().exec("update st_inout set referbilltype = 2, referbillid = ? where inoutid = ?", {sale, out.bill});

    const struct {
        int query;
        Row row;
        const char *company, *linkman, *phone, *invoice;
    } rowCases[] = {{137, in, "海风电器", "李工", "0571-1", "FP-IN"}, {141, out, "张先生", "张太太", "139", "FP-OUT"}};
    for (const auto &c : rowCases) {
        SCOPED_TRACE(c.query);
        const Answer a =
            call(AA_Query, {texts({"0", "0", QString::number(c.query), "1",
                                   QStringLiteral(" a.by_referbillid=%1 and b.checksn=1").arg(c.row.bill)}),
                            QVariant()});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        const RowPacket &rows = fx->session().queryClt;
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_EQ(rows.value(0, QStringLiteral("by_company")).toString(), QString::fromUtf8(c.company));
        EXPECT_EQ(rows.value(0, QStringLiteral("by_linkman")).toString(), QString::fromUtf8(c.linkman));
        EXPECT_EQ(rows.value(0, QStringLiteral("by_phone")).toString(), QString::fromUtf8(c.phone));
        EXPECT_EQ(rows.value(0, QStringLiteral("by_invoiceno")).toString(), QString::fromUtf8(c.invoice));
    }

    const struct {
        const char *search;
        int found;
    } searches[] = {{" a.by_outcustomer like '%张先生%'", 1}, {" a.by_outlinkman like '%张太太%'", 1},
                    {" a.by_outphone like '%139%'", 1},       {" a.by_outinvoiceno like '%FP-OUT%'", 1},
                    {" a.by_inprovider like '%海风%'", 1},    {" a.by_outcustomer like '%海风%'", 0}};
    for (const auto &c : searches) {
        SCOPED_TRACE(c.search);
        const Answer a = call(AA_Query, {texts({"0", "0", "140", "1", QString::fromUtf8(c.search)}), QVariant()});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(fx->session().queryClt.rows.size(), c.found);
    }
}

// A record that went out on a delivery's or an engineering order's generated in/out bill,
// or on the work order of an installation or repair, names that order's customer with
// the order's own contact and phone (the customer's when the order has none) and its
// invoice number, as a sale's does; the searches by customer, contact and phone find it,
// and the movements offered for serial entry name them too.
TEST_P(StockSerialTest, ARecordGoneOutOnAnOrderNamesItsCustomer)
{
    const qint64 buyer =
        acc().insert("insert into aa_company (name, linkman, phone, customer) values ('李先生', '李', '0571-9', 1)", {},
                     "companyid");
    const qint64 delivery = acc().insert("insert into ex_express (billcode, customerid, linkman, phone, invoiceno) "
                                         "values ('PS1', ?, '李太太', '137', 'FP-PS')",
                                         {buyer}, "expressid");
    const qint64 project = acc().insert("insert into ep_engineering (billcode, customerid, linkman, phone, invoiceno) "
                                        "values ('GC1', ?, '', '', 'FP-GC')",
                                        {buyer}, "engineeringid");
    const qint64 install =
        acc().insert("insert into is_install (billcode, customerid, linkman, phone, mobile, invoiceno) "
                     "values ('AZ1', ?, '李师傅', '', '136', 'FP-AZ')",
                     {buyer}, "installid");
    const qint64 repair = acc().insert("insert into rp_repair (billcode, customerid, linkman, phone, invoiceno) "
                                       "values ('WX1', ?, '', '135', 'FP-WX')",
                                       {buyer}, "repairid");
    const auto workOrder = [&](int billtype, qint64 order) {
        return acc().insert(
            "insert into aa_workdetail (billcode, billtype, billstate, referbillid) values ('PG', ?, 0, ?)",
            {billtype, order}, "workdetailid");
    };
    const qint64 installWork = workOrder(0, install), repairWork = workOrder(1, repair);

    // The units came in on bills by hand; two go out on bills by hand then named as a
    // delivery's and an engineering order's, two on the work orders.
    const Row in = move(aircon, 0, "4");
    ASSERT_EQ(inbound({{in, aircon, "D1", {}}, {in, aircon, "E1", {}}, {in, aircon, "I1", {}}, {in, aircon, "R1", {}}})
                  .status,
              S_OK_)
        << log().toStdString();
    const Row toDelivery = move(aircon, 1, "1"), toProject = move(aircon, 1, "1");
    ASSERT_EQ(outbound({{record("D1"), toDelivery, {}}}).status, S_OK_) << log().toStdString();
    ASSERT_EQ(outbound({{record("E1"), toProject, {}}}).status, S_OK_) << log().toStdString();
    acc().exec("update st_inout set referbilltype = 4, referbillid = ? where inoutid = ?", {delivery, toDelivery.bill});
    acc().exec("update st_inout set referbilltype = 26, referbillid = ? where inoutid = ?", {project, toProject.bill});
    for (const auto &[sn1, code, work] : {std::tuple{"I1", 12, installWork}, std::tuple{"R1", 13, repairWork}})
        acc().exec("update st_goodssn1detail set billstate = 1, outreferbilltype = ?, outreferbillid = ?, "
                   "outreferdetailid = 1 where sn1 = ?",
                   {code, work, QString::fromUtf8(sn1)});

    const struct {
        const char *sn1, *linkman, *phone, *invoice;
    } cases[] = {{"D1", "李太太", "137", "FP-PS"},
                 {"E1", "李", "0571-9", "FP-GC"},
                 {"I1", "李师傅", "136", "FP-AZ"},
                 {"R1", "李", "135", "FP-WX"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sn1);
        const Answer a =
            call(AA_Query, {texts({"0", "0", "140", "1", QStringLiteral(" a.sn1='%1'").arg(c.sn1)}), QVariant()});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        const RowPacket &rows = fx->session().queryClt;
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_EQ(rows.value(0, QStringLiteral("by_outcustomer")).toString(), QStringLiteral("李先生"));
        EXPECT_EQ(rows.value(0, QStringLiteral("by_outlinkman")).toString(), QString::fromUtf8(c.linkman));
        EXPECT_EQ(rows.value(0, QStringLiteral("by_outphone")).toString(), QString::fromUtf8(c.phone));
        EXPECT_EQ(rows.value(0, QStringLiteral("by_outinvoiceno")).toString(), QString::fromUtf8(c.invoice));
        EXPECT_EQ(rows.value(0, QStringLiteral("by_inprovider")).toString(), QString()) << "came in on a bill by hand";
    }
    const struct {
        const char *search;
        int found;
    } searches[] = {{" (a.by_outcustomer like '%李先生%' or dbo.aa_getnamecode(a.by_outcustomer) like '%李先生%')", 4},
                    {" a.by_outlinkman like '%李师傅%'", 1},
                    {" a.by_outphone like '%13%'", 3}};
    for (const auto &c : searches) {
        SCOPED_TRACE(c.search);
        const Answer a = call(AA_Query, {texts({"0", "0", "140", "1", QString::fromUtf8(c.search)}), QVariant()});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(fx->session().queryClt.rows.size(), c.found);
    }

    // The movements offered for serial entry name the same customers: the out bills of
    // the delivery and the engineering order, and a line of the repair's work order that
    // left the store (as dispatch done posts it).
    const qint64 line = acc().insert("insert into aa_goodsdetail (workdetailid, storeid, goodsid, qty, outflag) "
                                     "values (?, ?, ?, 1, 1)",
                                     {repairWork, store, aircon}, "goodsdetailid");
    acc().exec("insert into st_stockjournal (family, kind, billid, detailid, goodsid, storeid, qty) "
               "values (50, 1, ?, ?, ?, ?, -1)",
               {repair, line, aircon, store});
    const struct {
        const char *what;
        int code;
        qint64 bill;
        const char *linkman, *phone, *invoice;
    } movements[] = {{"delivery", 11, toDelivery.bill, "李太太", "137", "FP-PS"},
                     {"engineering", 11, toProject.bill, "李", "0571-9", "FP-GC"},
                     {"repair", 13, repairWork, "李", "135", "FP-WX"}};
    for (const auto &m : movements) {
        SCOPED_TRACE(m.what);
        const Answer a = call(AA_Query, {texts({"0", "0", "141", "1",
                                                QStringLiteral(" a.by_referbilltype=%1 and a.by_referbillid=%2 and "
                                                               "b.checksn=1")
                                                    .arg(m.code)
                                                    .arg(m.bill)}),
                                         QVariant()});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        const RowPacket &rows = fx->session().queryClt;
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_EQ(rows.value(0, QStringLiteral("by_company")).toString(), QStringLiteral("李先生"));
        EXPECT_EQ(rows.value(0, QStringLiteral("by_linkman")).toString(), QString::fromUtf8(m.linkman));
        EXPECT_EQ(rows.value(0, QStringLiteral("by_phone")).toString(), QString::fromUtf8(m.phone));
        EXPECT_EQ(rows.value(0, QStringLiteral("by_invoiceno")).toString(), QString::fromUtf8(m.invoice));
    }
}

TEST_P(StockSerialTest, StockRowsOfferedAreTheAuditedMovesOfSerialisedGoods)
{
    const Row in = move(aircon, 0, "2");
    move(plain, 0, "3");
    const Row out = move(aircon, 1, "1");
    struct Case {
        int query;
        Row row;
        double qty;
    } cases[] = {{137, in, 2}, {141, out, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(c.query), "1",
                                                " a.by_referbillid>0 and b.checksn=1 and not exists (select 1 from "
                                                "st_goodssn1detail aa where a.by_referbilltype=aa.inreferbilltype and "
                                                "a.by_referbillid=aa.inreferbillid and "
                                                "a.by_referdetailid=aa.inreferdetailid)"}),
                                         QVariant()});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        const RowPacket &rows = fx->session().queryClt;
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_EQ(rows.value(0, QStringLiteral("by_referbilltype")).toInt(), 10);
        EXPECT_EQ(rows.value(0, QStringLiteral("by_referbillid")).toLongLong(), c.row.bill);
        EXPECT_EQ(rows.value(0, QStringLiteral("by_referdetailid")).toLongLong(), c.row.line);
        EXPECT_DOUBLE_EQ(rows.value(0, QStringLiteral("by_qty")).toDouble(), c.qty);
        EXPECT_EQ(rows.value(0, QStringLiteral("by_goodsname")).toString(), QStringLiteral("空调"));
    }
    ASSERT_EQ(inbound({{in, aircon, "A1", {}}, {in, aircon, "A2", {}}}).status, S_OK_);
    ASSERT_EQ(call(AA_Query, {texts({"0", "0", "137", "1",
                                     " a.by_referbillid>0 and not exists (select 1 from st_goodssn1detail aa where "
                                     "a.by_referbilltype=aa.inreferbilltype and a.by_referbillid=aa.inreferbillid and "
                                     "a.by_referdetailid=aa.inreferdetailid)"}),
                              QVariant()})
                  .status,
              S_OK_);
    EXPECT_TRUE(fx->session().queryClt.rows.isEmpty()) << "a row is offered once per direction";

    // The record count, in its own call and joined for a count, counts the rows a list
    // shows, searched by goods code or not.
    move(washer, 0, "1");
    const struct {
        int query;
        const char *search;
        qint64 rows;
    } counts[] = {{137, "", 2},
                  {137, " b.tablecode like '%K%' and", 1},
                  {137, " b.tablecode like '%X1%' and", 1},
                  {137, " b.tablecode like '%Y%' and", 0},
                  {141, "", 1},
                  {141, " b.tablecode like '%K%' and", 1},
                  {141, " b.tablecode like '%X1%' and", 0}};
    const auto g = gatecache::forConnection(acc());
    for (const auto &c : counts) {
        const queries::Entry &e = *queries::Catalogue::instance().find(c.query);
        const QString condition = QString::fromLatin1(c.search) + QStringLiteral(" a.by_referbillid>0 and b.checksn=1");
        queries::PageRequest only;
        only.count = queries::PageRequest::Count::Only;
        EXPECT_EQ(queries::run(acc(), *g, e, 0, condition, 30, only).recordCount, c.rows) << c.query << c.search;
        EXPECT_EQ(queries::run(acc(), *g, e, false, 0, 1, condition, 30).rows.rows.size(), c.rows)
            << c.query << c.search;
    }

    // The empty layouts of the serial entry: bill rows, then serial records (key first).
    for (const auto &[which, first] : {std::pair{"0", "referbilltype"}, std::pair{"1", "goodssn1detailid"}}) {
        ASSERT_EQ(call(AA_GetPrice, {texts({"2", which, "0", "0", "0", "0", "57", ""})}, -1).status, S_OK_);
        EXPECT_EQ(fx->session().queryClt.fields.value(0).name, QString::fromLatin1(first));
        EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
    }
}

// A set taken apart (拆卸, code 6) leaves its store on the bill's head line, its parts
// come in on the rows; an assembly (组装, code 7) the other way. Both sides are offered
// for serial entry, take their numbers, and the bill keeps its moves while they stand.
TEST_P(StockSerialTest, ASetTakenApartOrBuiltTakesItsNumbersOnBothSides)
{
    acc().exec("update aa_goods set dismounting = 1 where goodsid = ?", {aircon});
    const Row set = move(aircon, 0, "1");
    ASSERT_EQ(inbound({{set, aircon, "SET-1", {}}}).status, S_OK_) << log().toStdString();
    const auto combine = [&](int type) {
        const Answer a =
            save({"2", "3", "1", "0", "discombinid", "billdate,opid,billtype,storeid,goodsid,qty,price",
                  QStringLiteral("'2024-06-03',57,%1,%2,%3,1,0").arg(type).arg(store).arg(aircon), "1", "0", "0", "57",
                  "1", ""},
                 {"goodsid,storeid,qty,price,goodsamount", QStringLiteral("%1,%2,2,0,0").arg(washer).arg(store),
                  "discombindetailid=0", QString(), "discombindetailid"});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        return a.result.value(2).toLongLong();
    };
    // The rows the picker offers in one direction (137 in, 141 out), by code, goods and
    // quantity: those of its condition, not serialised in that direction yet.
    const auto offered = [&](int query) {
        const QString side = query == 137 ? QStringLiteral("in") : QStringLiteral("out");
        const QString condition =
            QStringLiteral(" a.by_referbilltype in (6, 7) and b.checksn=1 and not exists (select 1 from "
                           "st_goodssn1detail aa where a.by_referbilltype=aa.%1referbilltype and "
                           "a.by_referbillid=aa.%1referbillid and a.by_referdetailid=aa.%1referdetailid)")
                .arg(side);
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(query), "1", condition}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        const RowPacket &rows = fx->session().queryClt;
        QStringList out;
        for (int i = 0; i < rows.rows.size(); ++i)
            out << QStringLiteral("%1 %2 %3")
                       .arg(rows.value(i, QStringLiteral("by_referbilltype")).toInt())
                       .arg(rows.value(i, QStringLiteral("by_goodsname")).toString())
                       .arg(rows.value(i, QStringLiteral("by_qty")).toDouble());
        out.sort();
        return out;
    };
    const auto line = [&](qint64 bill, qint64 goods) {
        return Row{bill, count("select detailid from st_stockjournal where family = 2 and kind = 3 and billid = ? and "
                               "goodsid = ?",
                               {bill, goods})};
    };
    const auto quoting = [](int code, Row r) { return QStringLiteral("%1,%2,%3").arg(code).arg(r.bill).arg(r.line); };

    const qint64 apart = combine(0);
    EXPECT_EQ(offered(137), QStringList{QStringLiteral("6 洗衣机 2")});
    EXPECT_EQ(offered(141), QStringList{QStringLiteral("6 空调 1")});
    const Row parts = line(apart, washer), head = line(apart, aircon);
    QStringList ins;
    for (const char *sn : {"W-1", "W-2"})
        ins << "inreferbilltype,inreferbillid,inreferdetailid,goodsid,sn1"
            << quoting(6, parts) + QStringLiteral(",%1,'%2'").arg(washer).arg(QLatin1String(sn)) << "goodssn1detailid=0"
            << QString() << "goodssn1detailid";
    const Answer in = save(header(0, 2, 0), ins);
    ASSERT_EQ(in.status, S_OK_) << in.result.value(0).toStdString() << log().toStdString();
    const qint64 unit = record("SET-1");
    const Answer out =
        save(header(1, 0, 1), {},
             {QStringLiteral("outreferbilltype=6,outreferbillid=%1,outreferdetailid=%2").arg(head.bill).arg(head.line),
              QString(), QString::number(unit), QStringLiteral("goodssn1detailid=%1").arg(unit)});
    ASSERT_EQ(out.status, S_OK_) << out.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(offered(137), QStringList());
    EXPECT_EQ(offered(141), QStringList());
    EXPECT_EQ(count("select count(*) from st_goodssn1detail where billstate = 0 and goodsid = ?", {washer}), 2);
    EXPECT_EQ(count("select billstate from st_goodssn1detail where goodssn1detailid = ?", {unit}), 1);
    const Answer back = simple(AA_NoPassDelBill, {"2", "0", "3", QString::number(apart), "57"});
    EXPECT_EQ(back.result.value(0), QStringLiteral("该单据已录入序列号，不能反审核！"));

    const qint64 together = combine(1);
    EXPECT_EQ(offered(137), QStringList{QStringLiteral("7 空调 1")});
    EXPECT_EQ(offered(141), QStringList{QStringLiteral("7 洗衣机 2")});
    const Row built = line(together, aircon), used = line(together, washer);
    const Answer setIn = save(header(0, 1, 0), {"inreferbilltype,inreferbillid,inreferdetailid,goodsid,sn1",
                                                quoting(7, built) + QStringLiteral(",%1,'SET-1'").arg(aircon),
                                                "goodssn1detailid=0", QString(), "goodssn1detailid"});
    ASSERT_EQ(setIn.status, S_OK_) << setIn.result.value(0).toStdString() << log().toStdString();
    QStringList upd;
    for (const char *sn : {"W-1", "W-2"})
        upd << QStringLiteral("outreferbilltype=7,outreferbillid=%1,outreferdetailid=%2").arg(used.bill).arg(used.line)
            << QString() << QString::number(record(sn)) << QStringLiteral("goodssn1detailid=%1").arg(record(sn));
    const Answer partsOut = save(header(1, 0, 2), {}, upd);
    ASSERT_EQ(partsOut.status, S_OK_) << partsOut.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select count(*) from st_goodssn1detail where billstate = 0 and goodsid = ?", {washer}), 0);
    EXPECT_EQ(count("select count(*) from st_goodssn1detail where billstate = 0 and goodsid = ?", {aircon}), 1);
    const Answer again = simple(AA_NoPassDelBill, {"2", "0", "3", QString::number(together), "57"});
    EXPECT_EQ(again.result.value(0), QStringLiteral("该单据已录入序列号，不能反审核！"));
}

INSTANTIATE_TEST_SUITE_P(Backends, StockSerialTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
