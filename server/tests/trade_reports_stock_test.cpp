// SPDX-License-Identifier: GPL-3.0-or-later
// The stock in and out reports (RE_AllReport family 2, numbers 5 to 9) on both backends
// over in/out bills saved and audited through the real bill save: the sums of the
// summaries and the lines of each side, the condition fragments of the report forms
// (elements 4 and 5), a refused fragment, the store scope of a restricted operator, the
// amounts withheld under 2702602 and the kind names of the scrap, refurbish and write-off
// movements.
#include "common/protocol.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"
#include "step_count.h"

#include <gtest/gtest.h>

#include <QMap>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The browse codes of the windows that send these reports: the stock summary and the stock in and out windows.
const QStringList kReportWindows = {"2504602", "2504802", "2504902", "2505002", "2505102"};

const QString kHeaderColumns = QStringLiteral("billdate,opid,billtype,departmentid,salesmanid");
const QString kRowColumns = QStringLiteral("goodsid,storeid,qty,price,goodsamount,referbilltype");

class StockReports : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 6, 20), QTime(10, 0)));
        store1 = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        store2 = acc().insert("insert into aa_store (name, typeflag) values ('二仓', 0)", {}, "storeid");
        const qint64 klass =
            acc().insert("insert into aa_goodstype (name, levelcode) values ('大家电', '0001')", {}, "goodstypeid");
        aircon = acc().insert("insert into aa_goods (tablecode, name, goodstypeid) values ('K1', '空调', ?)", {klass},
                              "goodsid");
        fridge = acc().insert("insert into aa_goods (tablecode, name) values ('B2', '冰箱')", {}, "goodsid");
        department = acc().insert("insert into aa_department (name) values ('仓储部')", {}, "departmentid");
        salesman = acc().insert("insert into aa_staff (name, salesman) values ('李四', 1)", {}, "staffid");
        // In: 3 空调 at 100 into 一仓 (the department's), 2 冰箱 at 50 into 二仓; out: 1 空调 of 一仓.
        in1 = inout(0, aircon, store1, "3", "100", "2026-06-01");
        in2 = inout(0, fridge, store2, "2", "50", "2026-06-05");
        out1 = inout(1, aircon, store1, "1", "0", "2026-06-10");
    }

    qint64 inout(int billType, qint64 goods, qint64 store, const char *qty, const char *price, const char *date)
    {
        const QString vals = QStringLiteral("'%1',57,%2,%3,%4")
                                 .arg(QString::fromLatin1(date))
                                 .arg(billType)
                                 .arg(store == store1 ? QString::number(department) : QStringLiteral("null"))
                                 .arg(salesman);
        const QStringList head = {"2", "0", "1", "0", "inoutid", kHeaderColumns, vals, "1", "0", "0", "57", "1", ""};
        const QStringList row = {kRowColumns,
                                 QStringLiteral("%1,%2,%3,%4,0,0")
                                     .arg(goods)
                                     .arg(store)
                                     .arg(QString::fromLatin1(qty), QString::fromLatin1(price)),
                                 QStringLiteral("inoutdetailid=0"),
                                 QString(),
                                 QStringLiteral("inoutdetailid"),
                                 QString()};
        const Answer a =
            call(AA_EditBill, {texts(head), texts(row), texts({QString()}), texts({QString()}), QVariant()}, 4);
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << fx->errorLogLines().join('\n').toStdString();
        return a.status == S_OK_ ? a.result[2].toLongLong() : 0;
    }

    RowPacket report(int number, const QString &goods, const QString &bills, qint32 *status = nullptr)
    {
        return reportRows({"2", QString::number(number), "", "", goods, bills, "", "", ""}, status);
    }
    static QList<qint64> column(const RowPacket &rows, const char *field)
    {
        return columnIds(rows, QString::fromLatin1(field));
    }

    qint64 store1 = 0, store2 = 0, aircon = 0, fridge = 0, department = 0, salesman = 0;
    qint64 in1 = 0, in2 = 0, out1 = 0;
};

TEST_P(StockReports, SummariesAndLinesSumTheMovementsOfTheirSide)
{
    const QString june = " and a.typeflag=0 and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'";
    const RowPacket in = report(5, "", june);
    ASSERT_EQ(column(in, "goodsid"), (QList<qint64>{fridge, aircon}));
    EXPECT_EQ(in.value(1, "by_name").toString(), QStringLiteral("K1"));
    EXPECT_DOUBLE_EQ(in.value(1, "by_inout_qty").toDouble(), 3);
    EXPECT_DOUBLE_EQ(in.value(1, "by_inout_amt").toDouble(), 300);

    const RowPacket out = report(7, "", june);
    ASSERT_EQ(column(out, "goodsid"), (QList<qint64>{aircon}));
    EXPECT_DOUBLE_EQ(out.value(0, "by_inout_qty").toDouble(), 1);
    EXPECT_DOUBLE_EQ(out.value(0, "by_inout_amt").toDouble(), 100); // at the store's cost

    const RowPacket lines = report(6, june, "");
    ASSERT_EQ(column(lines, "by_referbillid"), (QList<qint64>{in1, in2}));
    EXPECT_EQ(lines.value(0, "by_billtype").toString(), QStringLiteral("其它入库"));
    EXPECT_EQ(lines.value(0, "by_referbilltype").toInt(), 10);
    EXPECT_EQ(lines.value(0, "by_department").toString(), QStringLiteral("仓储部"));
    EXPECT_EQ(lines.value(0, "by_salesman").toString(), QStringLiteral("李四"));
    EXPECT_EQ(lines.value(1, "by_store").toString(), QStringLiteral("二仓"));
    const RowPacket outLines = report(8, june, "");
    ASSERT_EQ(column(outLines, "by_referbillid"), (QList<qint64>{out1}));
    EXPECT_EQ(outLines.value(0, "by_billtype").toString(), QStringLiteral("其它出库"));

    // Every movement of one goods, as the drill-down of the stock lists asks.
    const RowPacket all = report(9, " and a.typeflag=0 and a.goodsid=" + QString::number(aircon), "");
    ASSERT_EQ(column(all, "by_referbillid"), (QList<qint64>{in1, out1}));
    EXPECT_EQ(all.value(0, "by_inoutflag").toString(), QStringLiteral("入库"));
    EXPECT_EQ(all.value(1, "by_inoutflag").toString(), QStringLiteral("出库"));
}

// A transfer moves the goods out of one store and into another under one bill: report 9
// lists both lines, each named by its side, and both open the transfer (kind 4).
// A bill made at a time of its day (a generated stock bill bears the time it was made)
// belongs to that day: a range of days ending there takes it in.
TEST_P(StockReports, ARangeOfDaysTakesInTheWholeOfItsLastDay)
{
    const qint64 late = inout(0, fridge, store2, "4", "50", "2026-06-20 10:00:00");
    ASSERT_GT(late, 0);
    const QString today = " and a.typeflag=0 and a.billdate>='2026-06-20' and a.billdate<='2026-06-20'";
    EXPECT_EQ(column(report(6, today, ""), "by_referbillid"), QList<qint64>{late});
    const RowPacket june = report(5, "", " and a.typeflag=0 and a.billdate>='2026-06-01' and a.billdate<='2026-06-20'");
    ASSERT_EQ(column(june, "goodsid"), (QList<qint64>{fridge, aircon}));
    EXPECT_DOUBLE_EQ(june.value(0, "by_inout_qty").toDouble(), 6);
    EXPECT_EQ(column(report(9, " and a.billdate<='2026-06-19' and a.goodsid=" + QString::number(fridge), ""),
                     "by_referbillid"),
              QList<qint64>{in2});
}

TEST_P(StockReports, ATransferIsTwoMovementsOfItsBill)
{
    const QStringList head = {"2",
                              "1",
                              "1",
                              "0",
                              "allotid",
                              "billdate,opid,billtype,outstoreid,instoreid",
                              QStringLiteral("'2026-06-12',57,0,%1,%2").arg(store1).arg(store2),
                              "1",
                              "0",
                              "0",
                              "57",
                              "1",
                              ""};
    const QStringList row = {QStringLiteral("goodsid,qty,price,goodsamount,referbilltype,referbillid"),
                             QStringLiteral("%1,1,0,0,0,0").arg(aircon),
                             QStringLiteral("allotdetailid=0"),
                             QString(),
                             QStringLiteral("allotdetailid"),
                             QString()};
    const Answer a =
        call(AA_EditBill, {texts(head), texts(row), texts({QString()}), texts({QString()}), QVariant()}, 4);
    ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << fx->errorLogLines().join('\n').toStdString();
    const qint64 transfer = a.result[2].toLongLong();

    const RowPacket all = report(9, " and a.goodsid=" + QString::number(aircon), "");
    ASSERT_EQ(column(all, "by_referbillid"), (QList<qint64>{in1, out1, transfer, transfer}));
    EXPECT_EQ(column(all, "by_referbilltype"), (QList<qint64>{10, 10, 4, 4}));
    QStringList types, stores;
    for (int r = 0; r < all.rows.size(); ++r)
        types << all.value(r, "by_billtype").toString(), stores << all.value(r, "by_store").toString();
    EXPECT_EQ(types.mid(2), (QStringList{"调拨出库", "调拨入库"}));
    EXPECT_EQ(stores.mid(2), (QStringList{"一仓", "二仓"}));
    EXPECT_DOUBLE_EQ(all.value(3, "by_inout_amt").toDouble(), 100); // in at the value it left with
    // The stock-in summary of 二仓 takes the transfer in.
    const RowPacket in = report(5, "", " and a.storeid=" + QString::number(store2) + " and a.billtype='调拨入库'");
    ASSERT_EQ(column(in, "goodsid"), (QList<qint64>{aircon}));
    EXPECT_DOUBLE_EQ(in.value(0, "by_inout_qty").toDouble(), 1);
}

// A scrap bill (报废) moves good goods into a waste store and a refurbish bill (翻新) back;
// a waste write-off (核销) takes waste goods out against the maker. Each is named by its
// own kind, as the type lists of the stock summary and the stock-out report offer them.
TEST_P(StockReports, ScrapRefurbishAndWriteOffAreNamedByTheirKind)
{
    const qint64 waste = acc().insert("insert into aa_store (name, typeflag) values ('废品仓', 1)", {}, "storeid");
    const qint64 maker = acc().insert("insert into aa_company (name, provider) values ('厂商乙', 1)", {}, "companyid");
    const auto save = [&](int kind, const char *key, const QString &cols, const QString &vals) {
        const QString k = QString::fromLatin1(key);
        const QStringList head = {"2", QString::number(kind), "1", "0", k, cols, vals, "1", "0", "0", "57", "1", ""};
        const QStringList row = {QStringLiteral("goodsid,qty,price,goodsamount"),
                                 QStringLiteral("%1,1,0,0").arg(aircon),
                                 k.chopped(2) + QStringLiteral("detailid=0"),
                                 QString(),
                                 k.chopped(2) + QStringLiteral("detailid"),
                                 QString()};
        const Answer a =
            call(AA_EditBill, {texts(head), texts(row), texts({QString()}), texts({QString()}), QVariant()}, 4);
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << fx->errorLogLines().join('\n').toStdString();
        return a.status == S_OK_ ? a.result[2].toLongLong() : 0;
    };
    const QString recondition = QStringLiteral("billdate,opid,billtype,outstoreid,instoreid");
    const qint64 scrap =
        save(4, "disreconditionid", recondition, QStringLiteral("'2026-06-12',57,0,%1,%2").arg(store1).arg(waste));
    const qint64 refurbish =
        save(4, "disreconditionid", recondition, QStringLiteral("'2026-06-13',57,1,%1,%2").arg(store1).arg(waste));
    const qint64 scrapAgain =
        save(4, "disreconditionid", recondition, QStringLiteral("'2026-06-14',57,0,%1,%2").arg(store1).arg(waste));
    const qint64 writeOff = save(6, "wastemanageid", QStringLiteral("billdate,opid,providerid,storeid"),
                                 QStringLiteral("'2026-06-15',57,%1,%2").arg(maker).arg(waste));
    ASSERT_TRUE(scrap && refurbish && scrapAgain && writeOff);

    const RowPacket all = report(9, " and a.goodsid=" + QString::number(aircon), "");
    QMap<QPair<int, qint64>, QStringList> names; // per bill (kind, id), its lines' names and stores
    for (int r = 0; r < all.rows.size(); ++r)
        names[{all.value(r, "by_referbilltype").toInt(), all.value(r, "by_referbillid").toLongLong()}]
            << all.value(r, "by_billtype").toString() + QLatin1Char('@') + all.value(r, "by_store").toString();
    for (QStringList &l : names)
        l.sort();
    EXPECT_EQ(names.value({8, scrap}), (QStringList{"报废入库@废品仓", "报废出库@一仓"}));
    EXPECT_EQ(names.value({8, refurbish}), (QStringList{"翻新入库@一仓", "翻新出库@废品仓"}));
    EXPECT_EQ(names.value({14, writeOff}), (QStringList{"核销出库@废品仓"}));

    // The stock-out report's type 报废出库 takes the scraps alone, the summary's 核销出库 the write-off.
    const RowPacket scrapped = report(8, " and a.billtype='报废出库'", "");
    EXPECT_EQ(column(scrapped, "by_referbillid"), (QList<qint64>{scrap, scrapAgain}));
    const RowPacket written = report(7, "", " and a.typeflag=1 and a.billtype='核销出库'");
    ASSERT_EQ(column(written, "goodsid"), QList<qint64>{aircon});
    EXPECT_DOUBLE_EQ(written.value(0, "by_inout_qty").toDouble(), 1);
}

TEST_P(StockReports, EachFragmentOfTheFormsNarrowsTheLines)
{
    const QString me = QString::number(fx->session().operatorId); // the server's, whoever the client names
    struct Case {
        QString goods, bills;
        QList<qint64> lines; // bills of report 6 (incoming lines)
    } cases[] = {
        {"", " and a.billdate>='2026-06-02' and a.billdate<='2026-06-30'", {in2}},
        {"",
         " and convert(varchar,a.empdate,23)>='2026-06-20' and convert(varchar,a.empdate,23)<='2026-06-20'",
         {in1, in2}},
        {" and b.tablecode like '%B2%'", "", {in2}},
        {" and z.levelcode like '0001%'", "", {in1}},
        {" and z.levelcode is null", "", {in2}},
        {"", " and a.departmentid=" + QString::number(department), {in1}},
        {"", " and a.salesmanid=" + QString::number(salesman), {in1, in2}},
        {"", " and a.opid=" + me + " and a.empid=" + me, {in1, in2}},
        {"", " and a.opid=" + QString::number(salesman), {}},
        {"", " and a.storeid=" + QString::number(store2), {in2}},
        {"", " and a.billtype='其它入库'", {in1, in2}},
        {"", " and a.billtype='采购入库'", {}},
        {"", " and a.typeflag=1", {}},
        // The windows of lines send every fragment as element 4.
        {" and a.storeid=" + QString::number(store1) + " and b.tablecode like '%K%'", "", {in1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.goods + c.bills).toStdString());
        EXPECT_EQ(column(report(6, c.goods, c.bills), "by_referbillid"), c.lines);
    }
    // A movement names no provider: such a fragment is refused in either element.
    for (const auto &[goods, bills] :
         {std::pair<QString, QString>{" and a.providerid=1", ""}, {"", " and a.providerid=1"}}) {
        qint32 st = 0;
        EXPECT_TRUE(report(6, goods, bills, &st).rows.isEmpty());
        EXPECT_EQ(st, E_FAIL_);
    }
}

TEST_P(StockReports, AnOperatorBoundToStoresSeesTheirMovementsOnly)
{
    const qint64 keeper = operatorWith(kReportWindows);
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {keeper, store2});
    actAs(keeper);
    EXPECT_EQ(column(report(6, "", ""), "by_referbillid"), (QList<qint64>{in2}));
    EXPECT_EQ(column(report(5, "", ""), "goodsid"), (QList<qint64>{fridge}));
    EXPECT_TRUE(report(8, "", "").rows.isEmpty());
    actAs(keeper, true);
    EXPECT_EQ(column(report(6, "", ""), "by_referbillid"), (QList<qint64>{in1, in2}));
}

// The goods a repair order's work order used leave their store as the order's: its
// department and salesman stand on the line, narrow the lines by those columns and give a
// clerk of that department the line; an installation order's line without either stays
// out of them.
TEST_P(StockReports, TheGoodsAWorkOrderUsedAreItsOrdersDepartmentsAndSalesmans)
{
    const qint64 repair =
        acc().insert("insert into rp_repair (billcode, billdate, billstate, departmentid, salesmanid) values ('WX1', "
                     "'2026-06-12 09:00:00', 1, ?, ?)",
                     {department, salesman}, "repairid");
    const qint64 install =
        acc().insert("insert into is_install (billcode, billdate, billstate) values ('AZ1', '2026-06-12 09:00:00', 1)",
                     {}, "installid");
    stock::Ledger ledger(acc(), stock::Actor{-1, true, QDateTime(QDate(2026, 6, 12), QTime(9, 0))});
    const auto use = [&](int kind, qint64 order, const char *code) {
        const qint64 work = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid, billcode, "
                                         "billdate) values (?, 1, ?, ?, '2026-06-12 09:00:00')",
                                         {kind, order, QString::fromLatin1(code)}, "workdetailid");
        const qint64 line = acc().insert("insert into aa_goodsdetail (workdetailid, goodsid, storeid, qty, outflag) "
                                         "values (?, ?, ?, 1, 1)",
                                         {work, aircon, store1}, "goodsdetailid");
        ASSERT_EQ(ledger.post({.family = 50,
                               .kind = kind,
                               .billId = order,
                               .rowId = line,
                               .goodsId = aircon,
                               .storeId = store1,
                               .qty = Decimal::parse(u"-1")}),
                  QString());
    };
    use(1, repair, "PG1");
    use(0, install, "PG2");
    const QString june = " and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'";
    const auto codes = [&](const QString &condition) {
        QStringList out;
        const RowPacket lines = report(8, june + condition, "");
        for (int r = 0; r < lines.rows.size(); ++r)
            out << lines.value(r, "by_billcode").toString() + "|" + lines.value(r, "by_department").toString() + "|" +
                       lines.value(r, "by_salesman").toString();
        out.sort();
        return out.join(',').toStdString();
    };
    const QString outBill = acc().scalar("select billcode from st_inout where inoutid = ?", {out1}).toString();
    EXPECT_EQ(codes(""), QStringList({outBill + "|仓储部|李四", "PG1|仓储部|李四", "PG2||"}).join(',').toStdString());
    EXPECT_EQ(codes(" and a.departmentid=" + QString::number(department)),
              QStringList({outBill + "|仓储部|李四", "PG1|仓储部|李四"}).join(',').toStdString());
    EXPECT_EQ(codes(" and a.salesmanid=" + QString::number(salesman)),
              QStringList({outBill + "|仓储部|李四", "PG1|仓储部|李四"}).join(',').toStdString());
    const qint64 clerk = operatorWith(kReportWindows);
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, department});
    actAs(clerk);
    EXPECT_EQ(codes(""), QStringList({outBill + "|仓储部|李四", "PG1|仓储部|李四"}).join(',').toStdString());
}

TEST_P(StockReports, CostsAreWithheldUnder2702602ExceptFromAdministrators)
{
    const qint64 clerk = operatorWith(QStringList{"2702602"} + kReportWindows);
    actAs(clerk);
    const RowPacket lines = report(6, "", "");
    ASSERT_EQ(lines.rows.size(), 2);
    EXPECT_DOUBLE_EQ(lines.value(0, "by_inout_qty").toDouble(), 3);
    EXPECT_TRUE(lines.value(0, "by_inout_amt").isNull());
    EXPECT_TRUE(report(5, "", "").value(0, "by_inout_amt").isNull());
    qint32 st = 0;
    EXPECT_TRUE(report(6, "", " and a.amount>0", &st).rows.isEmpty());
    EXPECT_EQ(st, E_FAIL_);
    actAs(clerk, true);
    EXPECT_DOUBLE_EQ(report(6, "", "").value(0, "by_inout_amt").toDouble(), 300);
}

// A period reads the movements of its bills by their date indexes, also those of one
// goods (report 9 and a goods condition within the period), not every movement of the
// goods of the years by the journal's goods index; without a period the movements of
// one goods (report 9) are those of the goods: years of older in/out bills and opening
// stock of another goods add nothing to what SQLite runs, and the rows and sums stay
// as they were.
TEST_P(StockReports, APeriodReadsOnlyTheMovementsOfItsBills)
{
    const QString june = " and a.typeflag=0 and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'";
    const struct {
        int number;
        QString goods, bills;
    } requests[] = {
        {5, "", june},
        {6, june, ""},
        {7, "", june},
        {8, june, ""},
        {9, " and a.typeflag=0 and a.goodsid=" + QString::number(fridge), ""},
        {9, " and a.typeflag=0 and a.goodsid=" + QString::number(fridge) + " and a.storeid=" + QString::number(store2),
         ""},
        {9, " and a.goodsid=" + QString::number(aircon), june},
        {6, june + " and a.goodsid=" + QString::number(aircon), ""}};
    QList<RowPacket> before;
    QList<qint64> stepsBefore;
    for (const auto &r : requests) {
        const StepCount count(acc());
        before << report(r.number, r.goods, r.bills);
        stepsBefore << count.steps();
    }
    ASSERT_EQ(before[0].rows.size(), 2);
    // 3,000 audited in/out bills of one line each and 3,000 opening stocks, 500 of each
    // on a day of each year from 2020 to 2025.
    for (int year = 2020; year <= 2025; ++year) {
        const QDateTime day(QDate(year, 6, 3), QTime(9, 0));
        acc().exec("insert into st_inout (billcode, billdate, billtype, billstate) "
                   "with recursive n(i) as (select 1 union all select i + 1 from n where i < 500) "
                   "select 'OLD', ?, 0, 1 from n",
                   {day});
        acc().exec(
            "insert into st_stockjournal (family, kind, billid, goodsid, storeid, typeflag, qty, amount, optime) "
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 500) "
            "select 0, 0, 0, ?, ?, 0, 1, 10, ? from n",
            {aircon, store1, day});
    }
    acc().exec("insert into st_stockjournal (family, kind, billid, goodsid, storeid, typeflag, qty, amount, optime) "
               "select 2, 0, inoutid, ?, ?, 0, 1, 10, billdate from st_inout where billcode = 'OLD'",
               {aircon, store1});
    for (int i = 0; i < int(std::size(requests)); ++i) {
        SCOPED_TRACE(requests[i].number);
        const StepCount count(acc());
        const RowPacket after = report(requests[i].number, requests[i].goods, requests[i].bills);
        const qint64 steps = count.steps();
        EXPECT_EQ(after.rows, before[i].rows);
        EXPECT_LE(steps, 2 * stepsBefore[i] + 2000) << "before the old bills " << stepsBefore[i] << " steps";
    }
    // Without a period every movement counts.
    EXPECT_DOUBLE_EQ(report(5, "", " and a.typeflag=0").value(1, "by_inout_qty").toDouble(), 3 + 6000);
    // PostgreSQL, told to avoid full scans, reads the goods' movements of the period's
    // bills by the journal's index of bills.
    expectThePlanUses(acc(), "st_stockjournal",
                      "select count(*) from st_stockjournal j where j.family = 2 and j.kind = 0 and j.goodsid + 0 = " +
                          QString::number(aircon) +
                          " and j.billid in (select x.inoutid from st_inout x where x.billdate >= '2026-06-01' and "
                          "x.billdate < '2026-07-01')",
                      "st_stockjournal_bill");
}

// A period's movements of one goods read the headers of the period's bills, not every
// header of the years: beside 1,000 in/out bills of another goods within June and 6,000
// before it, the lines of 空调 in June stay as they were, and PostgreSQL reads fewer
// in/out headers than the years hold (it hashed all of them against the bills of the days).
TEST_P(StockReports, APeriodsMovementsReadTheHeadersOfItsBillsNotThoseOfTheYears)
{
    const QString june = " and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'";
    const QString goods = " and a.goodsid=" + QString::number(aircon);
    const RowPacket before = report(6, goods, june);
    ASSERT_FALSE(before.rows.isEmpty());
    const auto bills = [&](const char *code, const QDateTime &day, int count) {
        acc().exec("insert into st_inout (billcode, billdate, billtype, billstate) with recursive n(i) as (select 1 "
                   "union all select i + 1 from n where i < ?) select ?, ?, 0, 1 from n",
                   {count, QString::fromLatin1(code), day});
        acc().exec(
            "insert into st_stockjournal (family, kind, billid, goodsid, storeid, typeflag, qty, amount, optime) "
            "select 2, 0, inoutid, ?, ?, 0, 1, 10, billdate from st_inout where billcode = ?",
            {fridge, store1, QString::fromLatin1(code)});
    };
    for (int year = 2020; year <= 2025; ++year)
        bills("OLD", QDateTime(QDate(year, 6, 3), QTime(9, 0)), 1000);
    bills("JUNE", QDateTime(QDate(2026, 6, 15), QTime(9, 0)), 1000);
    for (const char *table : {"st_inout", "st_stockjournal"})
        acc().exec(QStringLiteral("analyze ") + table);
    const auto headersRead = [&] {
        if (!acc().dialect().isPostgres())
            return qint64(0);
        acc().exec("select pg_stat_force_next_flush()");
        return acc()
            .scalar("select seq_tup_read + coalesce(idx_tup_fetch, 0) from pg_stat_user_tables "
                    "where relname = 'st_inout'")
            .toLongLong();
    };
    const qint64 readBefore = headersRead();
    EXPECT_EQ(report(6, goods, june).rows, before.rows);
    EXPECT_LT(headersRead() - readBefore, 6000);
}

// A period of audit days (审核日期) reads the movements of the bills audited on those
// days by the bills' audit date indexes, also those of one goods: years of in/out bills
// audited before and of opening stock add nothing to what SQLite runs, and the rows stay those of June 20;
// PostgreSQL, told to avoid full scans, walks those indexes.
TEST_P(StockReports, APeriodOfAuditDaysReadsOnlyTheMovementsOfItsBills)
{
    const QString audited =
        " and (convert(varchar,a.empdate,23)>='2026-06-20' and convert(varchar,a.empdate,23)<='2026-06-20')";
    const struct {
        int number;
        QString goods, bills;
    } requests[] = {{5, "", audited},
                    {6, audited, ""},
                    {9, " and a.typeflag=0", audited},
                    {9, " and a.goodsid=" + QString::number(aircon), audited}};
    expectTheSameRowsInFewSteps(
        acc(), int(std::size(requests)),
        [&](int i) { return report(requests[i].number, requests[i].goods, requests[i].bills); },
        [&] {
            // 6,000 in/out bills of one line each and 6,000 opening stocks, 1,000 of each
            // billed and audited on a day of each year from 2020 to 2025.
            for (int year = 2020; year <= 2025; ++year) {
                const QDateTime day(QDate(year, 6, 20), QTime(9, 0));
                acc().exec("insert into st_inout (billcode, billdate, empdate, billtype, billstate) "
                           "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
                           "select 'OLD', ?, ?, 0, 1 from n",
                           {day, day});
                acc().exec("insert into st_stockjournal (family, kind, billid, goodsid, storeid, typeflag, qty, "
                           "amount, optime) "
                           "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
                           "select 0, 0, 0, ?, ?, 0, 1, 10, ? from n",
                           {aircon, store1, day});
            }
            acc().exec("insert into st_stockjournal (family, kind, billid, goodsid, storeid, typeflag, qty, amount, "
                       "optime) select 2, 0, inoutid, ?, ?, 0, 1, 10, empdate from st_inout where billcode = 'OLD'",
                       {aircon, store1});
        });
    const QString days = " where x.empdate >= '2026-06-20' and x.empdate < '2026-06-21'";
    expectThePlanUses(acc(), "st_inout", "select count(*) from st_inout x" + days, "st_inout_auditdate");
    expectThePlanUses(acc(), "st_draw", "select count(*) from st_draw x" + days, "st_draw_auditdate");
}

// The same for the transfers, counts, dismantlings and assemblies, scraps, waste
// write-offs and cost price adjustments: a period of audit days reads the movements of
// the bills of each kind audited on those days by that kind's audit date index, years of
// bills audited before adding nothing to what SQLite runs; PostgreSQL walks those indexes.
TEST_P(StockReports, APeriodOfAuditDaysReadsOnlyTheOtherStockBillsOfItsDays)
{
    const struct {
        const char *table;
        int kind;
    } kinds[] = {{"st_allot", 1},          {"st_bal", 2},         {"st_discombin", 3},
                 {"st_disrecondition", 4}, {"st_wastemanage", 6}, {"st_adjust", 5}};
    // count bills of each kind billed on billed and audited on audited, with one movement
    // each (a revaluation for an adjustment); code marks them.
    const auto bills = [&](const QString &code, int count, const QDateTime &billed, const QDateTime &audited) {
        for (const auto &k : kinds) {
            const QString table = QString::fromLatin1(k.table), key = table.mid(3) + "id";
            acc().exec("insert into " + table +
                           " (billcode, billdate, empdate, billstate) "
                           "with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                           "select ?, ?, ?, 1 from n",
                       {count, code, billed, audited});
            acc().exec("insert into st_stockjournal (family, kind, billid, goodsid, storeid, typeflag, qty, amount, "
                       "optime) select 2, ?, " +
                           key + ", ?, ?, 0, ?, 10, empdate from " + table + " where billcode = ?",
                       {k.kind, aircon, store1, k.kind == 5 ? 0 : 1, code});
        }
    };
    bills("NOW", 1, QDateTime(QDate(2026, 6, 2), QTime(9, 0)), QDateTime(QDate(2026, 6, 20), QTime(9, 0)));
    const QString audited =
        " and (convert(varchar,a.empdate,23)>='2026-06-20' and convert(varchar,a.empdate,23)<='2026-06-20')";
    const struct {
        int number;
        QString goods, bills;
    } requests[] = {{5, "", audited}, {8, audited, ""}, {9, " and a.typeflag=0", audited}};
    expectTheSameRowsInFewSteps(
        acc(), int(std::size(requests)),
        [&](int i) {
            const RowPacket rows = report(requests[i].number, requests[i].goods, requests[i].bills);
            EXPECT_GE(rows.rows.size(), requests[i].number == 9 ? 6 : 1);
            return rows;
        },
        [&] {
            // 3,000 bills of each kind, 500 billed and audited on a day of each year
            // from 2020 to 2025.
            for (int year = 2020; year <= 2025; ++year)
                bills("OLD", 500, QDateTime(QDate(year, 6, 20), QTime(9, 0)),
                      QDateTime(QDate(year, 6, 20), QTime(9, 0)));
        });
    for (const auto &k : kinds) {
        const QString table = QString::fromLatin1(k.table);
        expectThePlanUses(acc(), table,
                          "select count(*) from " + table +
                              " x where x.empdate >= '2026-06-20' and x.empdate < '2026-06-21'",
                          table + "_auditdate");
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, StockReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
