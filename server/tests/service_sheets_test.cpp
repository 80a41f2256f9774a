// SPDX-License-Identifier: GPL-3.0-or-later
// What the work-order prints carry of their order for a technician's sheet, through
// PR_Print on both backends: by order kind the machine, serial numbers, looks,
// accessories, the reported fault or the installation content, the mode and the
// appointment (engineering: the project), and the customer's mobile, the work order's
// own order's, both printed alone and together; one work order with its own lines.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class ServiceSheetsTest : public MethodTest {
protected:
    // PR_Print of a data set (the first unless named); the rows the print library would read.
    RowPacket print(int kind, int report, qint64 billId, const QString &text)
    {
        return printSet(kind, report, 0, billId, text);
    }
    RowPacket printSet(int kind, int report, int dataSet, qint64 billId, const QString &text = {})
    {
        const Answer a = call(PR_Print,
                              {texts({QString::number(kind), QString::number(report), QString::number(dataSet),
                                      QString::number(billId), text, "1", ""})},
                              kNoResult);
        EXPECT_FALSE(a.fault) << a.faultText.toStdString();
        EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt;
    }
    // An order of the kind with its machine and a work order of it; the values are
    // marked with the tag, so that each order's are its own.
    qint64 workOf(int kind, const QString &tag)
    {
        static const char *const tables[] = {"is_install", "rp_repair", "ep_engineering"};
        static const char *const keys[] = {"installid", "repairid", "engineeringid"};
        const qint64 customer = acc().insert("insert into aa_company (name, mobile, customer) values (?, ?, 1)",
                                             {QStringLiteral("客户") + tag, QStringLiteral("139-") + tag}, "companyid");
        QString set;
        if (kind == 2) {
            set = QStringLiteral("name = '工程%1', contract = 'HT-%1', startdate = '2026-03-01 00:00:00'").arg(tag);
        } else {
            const qint64 brand =
                acc().insert("insert into aa_brand (name) values (?)", {QStringLiteral("品牌") + tag}, "brandid");
            const QString mode = kind == 0 ? QStringLiteral("installmode") : QStringLiteral("repairmode");
            const qint64 modeId = acc().insert(QStringLiteral("insert into aa_%1 (name) values (?)").arg(mode),
                                               {QStringLiteral("方式") + tag}, mode + QStringLiteral("id"));
            set = QStringLiteral("brandid = %1, %2id = %3, sn1 = 'SN1-%4', sn2 = 'SN2-%4', face = '外观%4', "
                                 "affix = '附件%4', ordertime = '2026-03-02 14:00:00', %5 = '%6%4'")
                      .arg(brand)
                      .arg(mode)
                      .arg(modeId)
                      .arg(tag, kind == 0 ? QStringLiteral("installcontent") : QStringLiteral("trouble"),
                           kind == 0 ? QStringLiteral("内容") : QStringLiteral("故障"));
        }
        const qint64 order =
            acc().insert(QStringLiteral("insert into %1 (billcode, billstate, customerid) values (?, 0, ?)")
                             .arg(QLatin1String(tables[kind])),
                         {QStringLiteral("D-") + tag, customer}, QString::fromLatin1(keys[kind]));
        acc().exec(QStringLiteral("update %1 set %2 where %3 = ?")
                       .arg(QLatin1String(tables[kind]), set, QLatin1String(keys[kind])),
                   {order});
        return acc().insert(
            "insert into aa_workdetail (billcode, billtype, billstate, referbillid) values (?, ?, 0, ?)",
            {QStringLiteral("W-") + tag, kind, order}, "workdetailid");
    }
};

struct SheetCase {
    int orderKind, printKind, one, together;
    // field=value with %1 the order's tag; a field without a value is not printed
    std::vector<const char *> fields;
};
const SheetCase kCases[] = {
    {0,
     5,
     600,
     601,
     {"by_mobile=139-%1", "by_brand=品牌%1", "by_sn1=SN1-%1", "by_sn2=SN2-%1", "by_face=外观%1", "by_affix=附件%1",
      "by_installcontent=内容%1", "by_installmode=方式%1", "by_trouble", "by_engineering"}},
    {1,
     4,
     502,
     503,
     {"by_mobile=139-%1", "by_brand=品牌%1", "by_sn1=SN1-%1", "by_sn2=SN2-%1", "by_face=外观%1", "by_affix=附件%1",
      "by_trouble=故障%1", "by_repairmode=方式%1", "by_installcontent", "by_engineering"}},
    {2, 8, 901, 902, {"by_mobile=139-%1", "by_engineering=工程%1", "by_contract=HT-%1", "by_sn1", "by_trouble"}},
};

TEST_P(ServiceSheetsTest, WorkOrdersCarryTheirOwnOrdersMachineFaultAndAppointment)
{
    for (const SheetCase &c : kCases) {
        SCOPED_TRACE(c.one);
        const QString a = QStringLiteral("%1a").arg(c.orderKind), b = QStringLiteral("%1b").arg(c.orderKind);
        const qint64 wa = workOf(c.orderKind, a), wb = workOf(c.orderKind, b);
        const RowPacket alone = print(c.printKind, c.one, wa, QString());
        const RowPacket together =
            print(c.printKind, c.together, 0, QStringLiteral(" a.workdetailid in (%1,%2)").arg(wa).arg(wb));
        ASSERT_EQ(alone.rows.size(), 1);
        ASSERT_EQ(together.rows.size(), 2);
        for (const char *spec : c.fields) {
            const QStringList parts = QString::fromUtf8(spec).split(u'=');
            SCOPED_TRACE(parts[0].toStdString());
            if (parts.size() == 1) {
                EXPECT_LT(alone.fieldIndex(parts[0]), 0) << "not a column of this kind's sheet";
                continue;
            }
            EXPECT_EQ(alone.value(0, parts[0]).toString().toStdString(), parts[1].arg(a).toStdString());
            for (int r = 0; r < 2; ++r) {
                const bool isA = together.value(r, QStringLiteral("workdetailid")).toLongLong() == wa;
                EXPECT_EQ(together.value(r, parts[0]).toString().toStdString(),
                          parts[1].arg(isA ? a : b).toStdString());
            }
        }
        if (c.orderKind != 2)
            EXPECT_EQ(alone.value(0, QStringLiteral("by_ordertime")).toDateTime(),
                      QDateTime(QDate(2026, 3, 2), QTime(14, 0)));
    }
}

// 派工单 of one repair or installation work order: its service and goods lines after it,
// never another work order's; a technician printing his own work without the desk's
// right gets the lines of his work orders only, and under the restriction that hides
// the cost of a part bought outside (2702602) not that cost.
TEST_P(ServiceSheetsTest, OneWorkOrderPrintsItsOwnLines)
{
    const qint64 technician =
        acc().insert("insert into aa_staff (tablecode, name, loginflag) values ('T9', '王工', 1)", {}, "staffid");
    const qint64 group =
        acc().insert("insert into xt_authority (name, sysflag) values ('技术员组', 0)", {}, "authorityid");
    acc().exec("insert into xt_authoritydetail (authorityid, tablecode) values (?, '2700302'), (?, '2702602')",
               {group, group});
    acc().exec("insert into aa_staffauthority (staffid, authorityid) values (?, ?)", {technician, group});
    const qint64 service =
        acc().insert("insert into aa_service (tablecode, name, typeflag) values ('S1', '上门费', 2)", {}, "serviceid");
    const qint64 goods = acc().insert("insert into aa_goods (tablecode, name) values ('G1', '铜管')", {}, "goodsid");
    const struct {
        int orderKind, printKind, report;
    } cases[] = {{1, 4, 502}, {0, 5, 600}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        const QString tag = QString::number(c.report);
        const qint64 his = workOf(c.orderKind, tag + QStringLiteral("h"));
        const qint64 other = workOf(c.orderKind, tag + QStringLiteral("o"));
        acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {his, technician});
        for (const auto &[w, amount] : {std::pair{his, 30}, std::pair{other, 50}}) {
            acc().exec("insert into aa_servicedetail (workdetailid, serviceid, newamount) values (?, ?, ?)",
                       {w, service, amount});
            acc().exec("insert into aa_goodsdetail (workdetailid, goodsid, qty, newprice, amount, outbuy, costprice) "
                       "values (?, ?, 2, ?, ?, 1, 7)",
                       {w, goods, amount, 2 * amount});
        }
        for (const bool own : {false, true}) {
            SCOPED_TRACE(own ? "his own work" : "the desk");
            if (own)
                actAs(technician);
            const RowPacket services = printSet(c.printKind, c.report, 1, his);
            ASSERT_EQ(services.rows.size(), 1);
            EXPECT_DOUBLE_EQ(services.value(0, QStringLiteral("newamount")).toDouble(), 30);
            const RowPacket parts = printSet(c.printKind, c.report, 2, his);
            ASSERT_EQ(parts.rows.size(), 1);
            EXPECT_DOUBLE_EQ(parts.value(0, QStringLiteral("amount")).toDouble(), 60);
            EXPECT_EQ(parts.value(0, QStringLiteral("costprice")).isNull(), own) << "an outside purchase's cost";
            EXPECT_EQ(printSet(c.printKind, c.report, 1, other).rows.isEmpty(), own);
            EXPECT_EQ(printSet(c.printKind, c.report, 2, other).rows.isEmpty(), own);
            actAs(1, true);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceSheetsTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
