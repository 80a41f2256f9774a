// Print and report data on both backends: dispatch of PR_Print and RE_AllReport to
// the registered builders, their failures and log lines, the courier waybill data
// set the waybill templates read, and the warning-row action of RE_Detail2.
#include "common/protocol.h"
#include "server/core/servicerules.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/serverfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::ServerFixture;
using vendrel::server::testing::texts;

namespace {

RowPacket oneRow(const QString &field, const QVariant &value)
{
    RowPacket p;
    p.fields.append(FieldDesc{field, FieldType::String, 0});
    p.rows.append({value});
    return p;
}

class PrintDataTest : public MethodTest {
protected:
    qint32 call(int dispid, const QStringList &request)
    {
        QVariantList args{texts(request)};
        const auto o = fx->call(dispid, args);
        EXPECT_FALSE(o.fault) << o.faultText.toStdString();
        return o.status;
    }
    QString lastLog() { return fx->errorLogLines().value(fx->errorLogLines().size() - 1); }
};

TEST_P(PrintDataTest, PrintAsksTheBuilderOfItsKindAndReport)
{
    servicerules::PrintRequest seen;
    servicerules::ScopedPrintData repair(4, servicerules::kAnyReport,
                                         [&](db::Connection &, const gate::Gate &, const servicerules::PrintRequest &q) {
                                             seen = q;
                                             return oneRow(QStringLiteral("billcode"), QStringLiteral("WX001"));
                                         });
    servicerules::ScopedPrintData voucher(4, 500, [](db::Connection &, const gate::Gate &, const servicerules::PrintRequest &) {
        return oneRow(QStringLiteral("kind"), QStringLiteral("voucher"));
    });
    EXPECT_EQ(call(PR_Print, {"4", "2", "0", "15", "A'B", "7", ""}), S_OK_);
    EXPECT_EQ(seen.reportNo, 2);
    EXPECT_EQ(seen.dataSet, 0);
    EXPECT_EQ(seen.billId, 15);
    EXPECT_EQ(seen.text, QStringLiteral("A'B")) << "the text reaches the builder as the client sent it";
    EXPECT_EQ(seen.operatorId, 1) << "the session's operator, not the one the request names";
    ASSERT_EQ(fx->session().queryClt.rows.size(), 1);
    EXPECT_EQ(fx->session().queryClt.rows[0][0].toString(), QStringLiteral("WX001"));
    // A report number with a builder of its own.
    EXPECT_EQ(call(PR_Print, {"4", "500", "0", "15", "", "1"}), S_OK_);
    EXPECT_EQ(fx->session().queryClt.rows[0][0].toString(), QStringLiteral("voucher"));

    // Kind 9 has no data: failure, the rows of the last call are gone, one 10032 line.
    const int lines = int(fx->errorLogLines().size());
    EXPECT_EQ(call(PR_Print, {"9", "1", "0", "15", "", "1"}), E_FAIL_);
    EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
    ASSERT_EQ(fx->errorLogLines().size(), lines + 1);
    EXPECT_TRUE(lastLog().contains(QStringLiteral("错误代码：10032")));
    EXPECT_FALSE(lastLog().contains(QStringLiteral("标准信息")));
    // Too few elements: a fault, nothing logged.
    QVariantList args{texts({"4", "2"})};
    EXPECT_TRUE(fx->call(PR_Print, args).fault);
    EXPECT_EQ(fx->errorLogLines().size(), lines + 1);
}

// A print that bounds the rows it reads (the request's eighth text) hands its bound to
// the builder and is answered no more rows than that, whatever the builder built; the
// rows past it never wait on the session for the provider.
TEST_P(PrintDataTest, APrintsRowBoundReachesItsBuilderAndCutsItsRows)
{
    qint64 seen = -2;
    servicerules::ScopedPrintData many(4, 500,
                                       [&](db::Connection &, const gate::Gate &, const servicerules::PrintRequest &q) {
                                           seen = q.maxRows;
                                           RowPacket p;
                                           p.fields.append(FieldDesc{QStringLiteral("n"), FieldType::Integer, 0});
                                           for (int i = 1; i <= 5; ++i)
                                               p.rows.append(QVector<QVariant>{i});
                                           return p;
                                       });
    struct Case {
        QStringList request;
        qint64 bound;
        qsizetype rows;
    } const cases[] = {
        {{"4", "500", "0", "15", "", "1", "", "3"}, 3, 3},   {{"4", "500", "0", "15", "", "1", "", "0"}, 0, 0},
        {{"4", "500", "0", "15", "", "1", "", "7"}, 7, 5},   {{"4", "500", "0", "15", "", "1", "", " 2 "}, 2, 2},
        {{"4", "500", "0", "15", "", "1", "", "-1"}, -1, 5}, {{"4", "500", "0", "15", "", "1", "", ""}, -1, 5},
        {{"4", "500", "0", "15", "", "1", ""}, -1, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request.join(u',').toStdString());
        EXPECT_EQ(call(PR_Print, c.request), S_OK_);
        EXPECT_EQ(seen, c.bound);
        const RowPacket &rows = fx->session().queryClt;
        ASSERT_EQ(rows.rows.size(), c.rows);
        for (qsizetype i = 0; i < rows.rows.size(); ++i)
            EXPECT_EQ(rows.rows[i][0].toInt(), i + 1) << "the first rows, in their order";
    }
}

// The waybill's print date is the server's day of the call, as every print's is: the
// date the dialog sends from the workstation's clock is not taken.
TEST_P(PrintDataTest, WaybillDataSetHoldsTheAddressBlocks)
{
    fx->clock().set(QDateTime(QDate(2026, 3, 1), QTime(23, 59)));
    // As the waybill dialog stores a waybill, then prints it with its id.
    QVariantList insert{texts({"aa_expressprint",
                               "recid,backid,opid,billdate,collectionprovince,collectionadr,collectionlinkman,mailingphone",
                               "1003,60,1,'2013-11-13','广东','天河路1号','王五','020-1234'", "expressprintid<0", "",
                               "expressprintid"}),
                        QVariant()};
    ASSERT_EQ(fx->call(AA_Insert1, insert).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const QString id = insert[1].toList().value(1).toString();
    ASSERT_EQ(call(PR_Print, {"10", "1003", "0", id, "", "1", ""}), S_OK_) << lastLog().toStdString();
    const RowPacket &rows = fx->session().queryClt;
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("collectionadr")).toString(), QStringLiteral("天河路1号"));
    EXPECT_EQ(rows.value(0, QStringLiteral("collectionlinkman")).toString(), QStringLiteral("王五"));
    EXPECT_EQ(rows.value(0, QStringLiteral("mailingphone")).toString(), QStringLiteral("020-1234"));
    EXPECT_TRUE(rows.value(0, QStringLiteral("billdate")).toString().startsWith(QStringLiteral("2026-03-01")))
        << rows.value(0, QStringLiteral("billdate")).toString().toStdString();
    EXPECT_EQ(rows.value(0, QStringLiteral("by_op")).toString(), QStringLiteral("系统管理员"));
    for (const char *f : {"collectioncountry", "collectioncity", "collectiondistrict", "collectionzip", "collectionphone",
                          "mailingcountry", "mailingprovince", "mailingcity", "mailingdistrict", "mailingadr",
                          "mailinglinkman", "mailingzip"})
        EXPECT_GE(rows.fieldIndex(QString::fromLatin1(f)), 0) << f;
    // A waybill has one data set only.
    EXPECT_EQ(call(PR_Print, {"10", "1003", "1", id, "", "1", ""}), E_FAIL_);
}

// A waybill's print time (opdate) is no client's to name: the waybill list shows it
// beside the operator who printed, and the dialog never sends it. A waybill that names
// it is refused with one log line and nothing stored; without it, it is stored.
TEST_P(PrintDataTest, AWaybillNamesNoPrintTime)
{
    const auto store = [&](const QString &columns, const QString &values) {
        QVariantList insert{texts({"aa_expressprint", columns, values, "expressprintid<0", "", "expressprintid"}),
                            QVariant()};
        return fx->call(AA_Insert1, insert).status;
    };
    const int lines = int(fx->errorLogLines().size());
    EXPECT_EQ(store("recid,backid,opid,opdate,collectionlinkman", "1003,60,1,'2013-11-13 08:00','王五'"), E_FAIL_);
    EXPECT_EQ(int(fx->errorLogLines().size()), lines + 1);
    EXPECT_EQ(count("select count(*) from aa_expressprint"), 0);
    EXPECT_EQ(store("recid,backid,opid,collectionlinkman", "1003,60,1,'王五'"), S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select count(*) from aa_expressprint where opdate is not null"), 0);
}

// The printed waybills (every receiver's and sender's name, address and telephone) are
// the history of the shipments' desks: 发货收货查询 shows them, and 返厂送修处理 makes
// them. Anyone else's request for them, and a subquery of an open list that reads them,
// is refused as those menus refuse him, with no rows and nothing in the error log.
TEST_P(PrintDataTest, WaybillHistoryAnswersOnlyTheShipmentDesks)
{
    acc().exec("insert into aa_expressprint (recid, backid, opid, collectionlinkman, collectionphone) "
               "values (1003, 60, 1, '王五', '020-1234')");
    acc().exec("insert into aa_worktype (name) values ('上门')");
    const QString subquery = QStringLiteral(" 1=1 and exists (select 1 from aa_expressprint x where x.collectionphone "
                                            "like '020%')");
    const struct {
        int number;
        QString condition;
        QStringList codes;
        bool administrator, served;
    } cases[] = {
        {187, " a.backid=60", {}, false, false},
        {187, " a.backid=60", {"2000107", "2100103"}, false, false},
        {20, subquery, {}, false, false},
        {187, " a.backid=60", {"2100102"}, false, true},
        {187, " a.backid=60", {"2000102"}, false, true},
        {20, subquery, {"2100102"}, false, true},
        {187, " a.backid=60", {}, true, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << ++n << ": query " << c.number);
        actAs(operatorWith(c.codes), c.administrator);
        expectListServed("1", c.number, c.condition, c.served);
    }
}

// The delivered print definitions against the print data: the print library asks for
// data sets 0 to qty - 1 and stops the whole print when one of them fails, so every one
// must be answered (here for an empty bill and an empty text); and it asks for no more,
// so the print data must have no further data set, which the report would never show.
TEST_P(PrintDataTest, DeliveredDefinitionsAskForTheDataSetsThePrintDataAnswers)
{
    QFile file(QStringLiteral(VENDREL_PRINT_DEFINITIONS));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QJsonArray definitions = QJsonDocument::fromJson(file.readAll()).array();
    ASSERT_FALSE(definitions.isEmpty());
    for (const QJsonValue &v : definitions) {
        const QJsonObject d = v.toObject();
        const QString kind = QString::number(d.value(QStringLiteral("flag1")).toInt());
        const QString report = QString::number(d.value(QStringLiteral("flag2")).toInt());
        const int qty = d.value(QStringLiteral("qty")).toInt();
        for (int set = 0; set < qty; ++set)
            EXPECT_EQ(call(PR_Print, {kind, report, QString::number(set), "0", "", "1", ""}), S_OK_)
                << "report " << report.toStdString() << ", data set " << set + 1 << ": " << lastLog().toStdString();
        EXPECT_EQ(call(PR_Print, {kind, report, QString::number(qty), "0", "", "1", ""}), E_FAIL_)
            << "report " << report.toStdString() << " leaves out data set " << qty + 1;
    }
}

// The designer opens a layout over the data sets of bill 0, and a bill the operator may
// not see prints from the same empty answers: every field a delivered layout names in a
// data set must be among that data set's fields even then, the rows' fields in the rows'
// data set.
TEST_P(PrintDataTest, EveryFieldALayoutNamesIsInItsDataSetForABillOfNoRows)
{
    QFile file(QStringLiteral(VENDREL_PRINT_DEFINITIONS));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QDir templates(QFileInfo(file.fileName()).dir().filePath(QStringLiteral("../templates")));
    int checked = 0;
    static const QRegularExpression named(QStringLiteral(R"re(frxDBDataset([1-5])\."([A-Za-z0-9_]+)")re"));
    for (const QJsonValue &v : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject d = v.toObject();
        const int report = d.value(QStringLiteral("RecID")).toInt();
        QFile layout(templates.filePath(d.value(QStringLiteral("PrintFile")).toString()));
        ASSERT_TRUE(layout.open(QIODevice::ReadOnly)) << layout.fileName().toStdString();
        // The file as JSON text: its quotes inside texts escaped.
        const QString text = QString::fromUtf8(layout.readAll()).replace(QStringLiteral("\\\""), QStringLiteral("\""));
        QHash<int, QSet<QString>> fields;
        for (int set = 1; set <= d.value(QStringLiteral("qty")).toInt(); ++set) {
            ASSERT_EQ(call(PR_Print, {QString::number(d.value(QStringLiteral("flag1")).toInt()),
                                      QString::number(d.value(QStringLiteral("flag2")).toInt()), QString::number(set - 1),
                                      "0", "", "1", ""}),
                      S_OK_)
                << report;
            for (const FieldDesc &f : fx->session().queryClt.fields)
                fields[set].insert(f.name.toLower());
        }
        auto it = named.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            ++checked;
            EXPECT_TRUE(fields.value(m.captured(1).toInt()).contains(m.captured(2).toLower()))
                << "report " << report << ", data set " << m.captured(1).toStdString() << ": "
                << m.captured(2).toStdString();
        }
    }
    EXPECT_GT(checked, 300) << "the layouts name their fields as [<frxDBDatasetN.\"field\">]";
}

// A print's figures are the decimals they stand for on both backends: SQLite sums 0.1
// and 0.2 to 0.30000000000000004 and nets 0.3 received and paid to 5.6e-17, where
// PostgreSQL answers 0.3 and 0; a genuine quotient stays as it is.
TEST_P(PrintDataTest, PrintFiguresAreTheDecimalsTheyStandFor)
{
    db::Connection &acc = fx->account();
    acc.exec(QStringLiteral("create table t_printfigures (amount %1)").arg(acc.dialect().decimal(18, 2)));
    acc.exec(QStringLiteral("insert into t_printfigures (amount) values (0.1), (0.2), (-0.3)"));
    servicerules::ScopedPrintData figures(
        4, 77, [](db::Connection &db, const gate::Gate &, const servicerules::PrintRequest &) {
            return db.query(QStringLiteral("select sum(case when amount > 0 then amount else 0 end) as received, "
                                           "sum(amount) as net, sum(case when amount > 0 then amount else 0 end) / 7 "
                                           "as seventh from t_printfigures"));
        });
    ASSERT_EQ(call(PR_Print, {"4", "77", "0", "1", "", "1"}), S_OK_);
    const std::optional<RowPacket> sent = RowPacket::fromCbor(fx->session().queryClt.toCbor());
    ASSERT_TRUE(sent.has_value());
    ASSERT_EQ(sent->rows.size(), 1);
    EXPECT_EQ(sent->value(0, QStringLiteral("received")).toDouble(), 0.3);
    EXPECT_EQ(sent->value(0, QStringLiteral("net")).toDouble(), 0.0);
    EXPECT_FALSE(std::signbit(sent->value(0, QStringLiteral("net")).toDouble()));
    EXPECT_NEAR(sent->value(0, QStringLiteral("seventh")).toDouble(), 0.3 / 7, 1e-15);
    EXPECT_NE(sent->value(0, QStringLiteral("seventh")).toDouble(), 0.04285714) << "a quotient keeps its digits";
}

TEST_P(PrintDataTest, ReportsDispatchByFamilyAndNumber)
{
    servicerules::ReportRequest seen;
    auto keep = [&](const QString &which) {
        return [&seen, which](db::Connection &, const gate::Gate &, const servicerules::ReportRequest &q) {
            seen = q;
            return oneRow(QStringLiteral("which"), which);
        };
    };
    servicerules::ScopedReport purchaseTotals(0, 0, keep(QStringLiteral("totals"))),
        purchase(0, servicerules::kAnyReport, keep(QStringLiteral("purchase"))),
        sales(1, servicerules::kAnyReport, keep(QStringLiteral("sales"))),
        oneProduct(1, 23, keep(QStringLiteral("one product"))), welcome(100, 0, keep(QStringLiteral("welcome")));
    auto which = [&] { return fx->session().queryClt.rows.value(0).value(0).toString(); };

    EXPECT_EQ(call(RE_AllReport, {"0", "0", "2013-01-01", "2013-01-31", "", ""}), S_OK_);
    EXPECT_EQ(which(), QStringLiteral("totals"));
    EXPECT_EQ(call(RE_AllReport, {"0", "30", "2013-01-01", "2013-01-31", " a.name like '%x%'", ""}), S_OK_);
    EXPECT_EQ(which(), QStringLiteral("purchase"));
    EXPECT_EQ(seen.number, 30);
    EXPECT_EQ(seen.condition1, QStringLiteral(" a.name like '%x%'"));
    EXPECT_EQ(seen.dateTo, QStringLiteral("2013-01-31"));

    EXPECT_EQ(call(RE_AllReport, {"1", "23", "2013", "501", "12", "0"}), S_OK_);
    EXPECT_TRUE(seen.byProduct);
    EXPECT_EQ(seen.year, 2013);
    EXPECT_EQ(seen.goodsId, 501);
    EXPECT_EQ(seen.goodsTypeId, 12);
    EXPECT_EQ(seen.departmentId, 0);
    QVariantList malformed{texts({"1", "23", "2013", "x", "12", "0"})};
    EXPECT_TRUE(fx->call(RE_AllReport, malformed).fault);

    // The welcome page's counts read nothing after the number.
    EXPECT_EQ(call(RE_AllReport, {"100", "0"}), S_OK_);
    EXPECT_EQ(which(), QStringLiteral("welcome"));

    // A family without builder: failure and a line naming family and number.
    const int lines = int(fx->errorLogLines().size());
    EXPECT_EQ(call(RE_AllReport, {"12", "4", "", "", "", ""}), E_FAIL_);
    EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
    ASSERT_EQ(fx->errorLogLines().size(), lines + 1);
    EXPECT_TRUE(lastLog().contains(QStringLiteral("错误代码：10033")));
    EXPECT_TRUE(lastLog().contains(QStringLiteral("\t标准信息：12-4\t")));
}

TEST_P(PrintDataTest, WarningRowActionAnswersTheRulesMessage)
{
    int answer = 1;
    QString message;
    QStringList seen;
    servicerules::ScopedRule action(QStringLiteral("re_detail_action"), [&](ProcCall &p) {
        seen << QStringLiteral("%1,%2,%3,%4").arg(p.text(QStringLiteral("@iFlag1")), p.text(QStringLiteral("@iTbid1")),
                                                  p.text(QStringLiteral("@iOperatorid")),
                                                  p.text(QStringLiteral("@strFldName")));
        p.message = message;
        return answer;
    });
    auto run = [&](const QStringList &req, QStringList *result) {
        QVariantList args{texts(req), QVariant()};
        const auto o = fx->call(RE_Detail2, args);
        for (const auto &v : args[1].toList())
            *result << v.toString();
        return o.status;
    };
    const int lines = int(fx->errorLogLines().size());
    QStringList result;
    EXPECT_EQ(run({"0", "31", "7", "", ""}, &result), E_FAIL_);
    EXPECT_EQ(result, (QStringList{"", ""})) << "no default text";
    EXPECT_EQ(fx->errorLogLines().size(), lines);
    EXPECT_EQ(seen.last(), QStringLiteral("0,31,1,"));

    answer = 0;
    message = QStringLiteral("已转维修登记");
    result.clear();
    EXPECT_EQ(run({"2", "31", "7", "customerid,trouble", "3,'不制冷'"}, &result), S_OK_);
    EXPECT_EQ(result[0], QStringLiteral("已转维修登记"));
}

INSTANTIATE_TEST_SUITE_P(Backends, PrintDataTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
