// SPDX-License-Identifier: GPL-3.0-or-later
// A value a line's column cannot take, typed into a commission or reward line
// (DP_EditBill2) or a work-order line (DP_EditBill1), through the real methods on both
// backends: refused in the words every other list uses (a number too large, no number,
// no day, a text too long), nothing written, no error-log line.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The tests compare these with the first result text for equality, so a reworded server message
// must be changed here as well.
const QString kTooLarge = QStringLiteral("输入的数值太大，请重新输入！");
const QString kNoNumber = QStringLiteral("输入的数值不正确，请重新输入！");
const QString kNoDay = QStringLiteral("输入的日期不正确，请重新输入！");
const QString kTooLong = QStringLiteral("输入内容太长，请重新输入！");

// Every test runs once per backend against the rows that prepare() inserts; the helpers build
// whole calls, so a test supplies just the texts that vary.
class ServiceLineValues : public MethodTest {
protected:
    void prepare() override
    {
        // Noon of the day whose 08:00 dispatch() writes as the work order's billdate, so that time
        // is already past on the fixture's clock.
        fx->clock().set(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
        staff = acc().insert("insert into aa_staff (tablecode, name, technician) values ('T1', '技术员甲', 1)", {},
                             "staffid");
        role = acc().insert("insert into aa_roletype (name) values ('安装工')", {}, "roletypeid");
        goods = acc().insert("insert into aa_goods (tablecode, name, sprice) values ('G1', '皮带', 30)", {}, "goodsid");
    }

    // One DP_EditBill2 call on the reward and penalty lines of no bill (kind 20).
    Answer rewards(const QStringList &ins, const QStringList &upd = {})
    {
        // An added line takes five texts and a changed line four, and the counts come from those
        // sizes: 5 texts give 5 / 5 = 1 line. Integer division drops a remainder, so pass whole
        // groups. The first count of each pair is 0, as the other list stays empty.
        return call(DP_EditBill2, {texts({"20", "0", "1"}), texts({"0", QString::number(ins.size() / 5)}), texts(ins),
                                   texts({"0", QString::number(upd.size() / 4)}), texts(upd), texts({"0", "0"}),
                                   texts({}), QVariant()});
    }
    // Counts the whole table, so a line stored under any kind or bill would show too.
    qint64 lines() { return acc().scalar("select count(*) from aa_dispatchdetail").toLongLong(); }

    // A repair order in dispatch given a new work order with one goods line whose
    // quantity and price are these texts.
    Answer dispatch(const QString &qty, const QString &price)
    {
        // Inserted directly, outside the call under test, so the order remains even when the call
        // is refused.
        const qint64 order =
            acc().insert("insert into rp_repair (billcode, billstate) values ('R1', 0)", {}, "repairid");
        // The fifth text gives the values for the columns in the fourth, by position; the last one
        // ties the work order to the repair order just inserted.
        const QStringList header = {"1",
                                    "1",
                                    "0",
                                    "billdate,opid,worktypeid,billtype,referbillid",
                                    QStringLiteral("'2026-03-10 08:00:00',1,null,1,%1").arg(order),
                                    "3",
                                    "1",
                                    "0"};
        // Two groups of five texts, the technician and the goods line, matching the counts 1, 0,
        // 1. The price fills both oldprice and newprice with disc 1: goods 7, quantity 2 and price
        // 30 give "7,0,2,30,1,30".
        const QStringList ins = {"technicianid",
                                 QString::number(staff),
                                 "",
                                 "",
                                 "",
                                 "goodsid,chargeflag,qty,oldprice,disc,newprice",
                                 QStringLiteral("%1,0,%2,%3,1,%3").arg(goods).arg(qty, price),
                                 "",
                                 "",
                                 ""};
        return call(DP_EditBill1, {texts(header), texts({"1", "0", "1"}), texts(ins), texts({"0", "0", "0"}), texts({}),
                                   texts({"0", "0", "0"}), texts({}), QVariant()});
    }

    qint64 staff = 0, role = 0, goods = 0;
};

TEST_P(ServiceLineValues, ACommissionOrRewardValueItsColumnCannotTakeSaysWhy)
{
    // Ends in a comma so that each case appends its amount and whatever follows: "1,1," becomes
    // "1,1,5,'2026-02-30'".
    const QString line = QStringLiteral("%1,%2,").arg(staff).arg(role);
    const QString long201 = QString(201, QLatin1Char('x'));
    // Each case spoils one value and leaves the others good, so the message can be traced to it.
    // The amount is 10^20, past even a 64-bit integer; the date is well formed, but February 2026
    // has 28 days.
    struct Case {
        const char *what;
        QString columns, values, message;
    } cases[] = {
        {"an amount beyond the column", "staffid,roletypeid,amount", line + "100000000000000000000", kTooLarge},
        {"an amount that is no number", "staffid,roletypeid,amount", line + "'abc'", kNoNumber},
        {"a day that is none", "staffid,roletypeid,amount,billdate", line + "5,'2026-02-30'", kNoDay},
        {"a remark longer than its column", "staffid,roletypeid,amount,remark", line + "5,'" + long201 + "'", kTooLong},
    };
    for (const Case &c : cases) {
        // Taken anew for each case, so a log line from one case does not fail the next.
        const int logged = logLines();
        const Answer a = rewards({c.columns, c.values, "dispatchdetailid=0", "", "dispatchdetailid"});
        EXPECT_EQ(a.status, E_FAIL_) << c.what;
        EXPECT_EQ(a.result.value(0), c.message) << c.what;
        EXPECT_EQ(lines(), 0) << c.what;
        EXPECT_EQ(logLines(), logged) << c.what;
    }

    // A change of a stored line: the same words, the line as it was.
    ASSERT_EQ(rewards({"staffid,roletypeid,amount", line + "5", "dispatchdetailid=0", "", "dispatchdetailid"}).status,
              S_OK_);
    // The refused cases left no rows, so the single line just added is the one this query finds.
    const QString key = QStringLiteral("dispatchdetailid=%1")
                            .arg(acc().scalar("select dispatchdetailid from aa_dispatchdetail").toLongLong());
    const Answer a = rewards({}, {"amount=100000000000000000000", key, "dispatchdetailid=0", key});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), kTooLarge);
    // Still the 5 of the accepted insert: a refused change must leave the stored amount alone.
    EXPECT_DOUBLE_EQ(acc().scalar("select amount from aa_dispatchdetail").toDouble(), 5);
}

TEST_P(ServiceLineValues, AWorkOrderLineValueItsColumnCannotTakeSaysWhy)
{
    // Stays in force for the refusals and for the accepted save at the end.
    actAs(operatorWith({"1500104"}));
    struct Case {
        const char *what;
        QString qty, price, message;
    } cases[] = {
        {"a quantity beyond the column", "100000000000000000000", "30", kTooLarge},
        {"a price that is no number", "1", "'abc'", kNoNumber},
    };
    for (const Case &c : cases) {
        const int logged = logLines();
        const Answer a = dispatch(c.qty, c.price);
        EXPECT_EQ(a.status, E_FAIL_) << c.what;
        EXPECT_EQ(a.result.value(0), c.message) << c.what;
        // The header is sent in the same call as the goods line, so a bad line must keep the work
        // order itself from being stored.
        EXPECT_EQ(acc().scalar("select count(*) from aa_workdetail").toLongLong(), 0) << c.what;
        EXPECT_EQ(logLines(), logged) << c.what;
        // dispatch() inserts an order R1 on each call; without this the next case would start with
        // a leftover of the same code.
        acc().exec("delete from rp_repair");
    }
    // The same call with plain values goes through, which shows that the refusals above came from
    // the quantity and the price, not from the operator's rights or the shape of the call.
    const Answer ok = dispatch("2", "30");
    EXPECT_EQ(ok.status, S_OK_) << ok.result.value(0).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceLineValues, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
