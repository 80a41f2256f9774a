// SPDX-License-Identifier: GPL-3.0-or-later
// A clerk who lacks the right for a write, on every road a write comes by: the generic
// row methods (a catalogue row added, changed, deleted; a sale's print counted), a
// bill's save, a contract's save, change, approval, unapproval and deletion, an import
// row, a service order's registration and its step. Each holds the neighbouring codes of
// the same item but not the one the write needs. Nothing is written, the error log takes
// at most one line, and he reads "您没有此项权限，请联系管理员！", the one text the client
// shows for a missing right, never a failed save's. Both backends.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// Compared in full with the first result value, so a changed wording or an added prefix fails each
// refusal case.
const QString kNoRight = QStringLiteral("您没有此项权限，请联系管理员！");

// Fixture with one row of each thing the requests touch. The helpers build the requests without
// regard to who acts, so both tests can send the same ones, once without and once with the right.
class RightRefusals : public MethodTest {
protected:
    void prepare() override
    {
        keepFilesInHome();
        // The clock stands at noon of the day that the sale, the contracts and the repair order
        // carry as their date.
        fx->clock().set(QDateTime(QDate(2026, 6, 10), QTime(12, 0)));
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        salesman =
            acc().insert("insert into aa_staff (tablecode, name, salesman) values ('S1', '张三', 1)", {}, "staffid");
        goods = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        sale = acc().insert("insert into ss_sale (billcode, billdate) values ('XS-1', '2026-06-10')", {}, "saleid");

        // The work type, the contracts and the repair order are made through the server's methods,
        // so they are rows such as the refused requests would really meet. The sale is a plain
        // insert, as only its print count is used.
        const Answer worktype = simple(AA_Insert1, {"aa_worktype", "name", "'上门'", "", "", "worktypeid"});
        ASSERT_EQ(worktype.status, S_OK_) << worktype.result.value(0).toStdString() << log();
        worktypeId = count("select max(worktypeid) from aa_worktype");
        // Two contracts, because approval and deletion need an open one and unapproval an approved
        // one. With the state right in each case, the missing right is the only reason left to
        // refuse.
        openContract = newContract(0);
        approvedContract = newContract(1);
        const Answer order = registration();
        ASSERT_EQ(order.status, S_OK_) << order.result.value(0).toStdString() << log();
        // The newest id is the order just registered. The check after it stops the preparation if
        // there is none, since a dispatch step on order 0 would test nothing.
        repair = count("select max(repairid) from rp_repair");
        ASSERT_GT(repair, 0);
    }

    // Fourteen texts whose places carry the meaning. Mode 1 makes a new contract, 2 changes the
    // one named by id, and 0 leaves the fields alone, as approve() uses it; the audit flag stands
    // at index 11.
    static QStringList contractHeader(int mode, qint64 id, const QString &cols, const QString &vals, int rows,
                                      int audit)
    {
        return {"0",
                "0",
                QString::number(mode),
                QString::number(id),
                "draftcontractid",
                cols,
                vals,
                QString::number(rows),
                "0",
                "0",
                "1",
                QString::number(audit),
                QString(),
                QString()};
    }
    Answer saveContract(const QStringList &head, const QStringList &rows = {})
    {
        // The row texts are closed by an empty one, so a change without rows still sends a list of
        // one entry. The 5 is the index of the last argument; approve() has one argument fewer and
        // passes 4.
        return call(AA_EditBillDoc,
                    {texts(head), texts(QStringList(rows) << QString()), texts({QString()}), texts({QString()}),
                     QVariant(), QVariant()},
                    5);
    }
    // A sales contract of one goods row, saved (and approved: audit 1) by whoever acts.
    Answer createContract(int audit)
    {
        const QString cols = "billtype,billdate,contractno,startdate,enddate,customerid,salesmanid";
        const QString vals =
            QStringLiteral("0,'2026-06-10','HT-001','2026-06-01','2026-12-31',%1,%2").arg(customer).arg(salesman);
        // Five texts describe the one row: its columns, their values, a condition on id 0, an
        // empty text and the name of the id column. The row count of 1 in the header has to match.
        return saveContract(contractHeader(1, 0, cols, vals, 1, audit),
                            {"goodsid,newprice,oldprice,serviceqty,servicetype",
                             QStringLiteral("%1,90,100,0,0").arg(goods), "draftcontractdetailid=0", QString(),
                             "draftcontractdetailid"});
    }
    // Used while preparing, where a refusal would be a broken setup, so it reports the error. The
    // third result value is the new contract's id.
    qint64 newContract(int audit)
    {
        const Answer a = createContract(audit);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log();
        return a.result.value(2).toLongLong();
    }
    // The contract query's 审核: AA_EditBill of family 9 with the audit flag alone.
    Answer approve(qint64 id)
    {
        // The contract header is reused without its last text and with 9 in the first place. The
        // audit flag keeps its index, because the cut is made at the end.
        QStringList head = contractHeader(0, id, {}, {}, 0, 1).mid(0, 13);
        head[0] = QStringLiteral("9");
        return call(AA_EditBill, {texts(head), texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                    4);
    }
    // A repair registration of one machine for the customer, typed by hand.
    Answer registration()
    {
        // One column list and one value list in the same order. The customer is the only row it
        // refers to; the machine is given just by its typed serial number.
        return call(ISRP_CreateBill,
                    {texts({"1", "1", "1"}), texts({"billdate,customerid,billtype,sn1"}),
                     texts({QStringLiteral("'2026-06-10 15:00:00',%1,0,'SN-R1'").arg(customer)}), QVariant()});
    }

    // What the rows of these tables come to, every column of every row.
    QString rowsOf(const QStringList &tables)
    {
        // Ordering by the first column makes two snapshots of an unchanged table equal as text. A
        // null is written as \N, so a change between null and an empty string is noticed as well.
        QString out;
        for (const QString &t : tables) {
            const RowPacket rows = acc().query(QStringLiteral("select * from %1 order by 1").arg(t));
            out += t + QLatin1Char(':');
            for (const auto &row : rows.rows)
                for (const QVariant &v : row)
                    out += (v.isNull() ? QStringLiteral("\\N") : v.toString()) + QLatin1Char('\t');
            out += QLatin1Char('\n');
        }
        return out;
    }
    std::string log() const { return fx->errorLogLines().join('\n').toStdString(); }

    qint64 customer = 0, salesman = 0, goods = 0, sale = 0, worktypeId = 0;
    qint64 openContract = 0, approvedContract = 0, repair = 0;
};

// Each case takes a snapshot of its tables, sends one request as a clerk with the given codes, and
// compares afterwards. The checks are EXPECTs, so a failing case does not keep the later ones from
// running.
TEST_P(RightRefusals, EveryWriteRoadTellsTheClerkTheRightIsLackingAndWritesNothing)
{
    const QString worktype = QString::number(worktypeId);
    const QString open = QString::number(openContract), approved = QString::number(approvedContract);
    const struct Case {
        const char *what;
        // Codes close to the needed one, without it. To change a work type takes 0101104, as the
        // second test shows, and the clerk there holds 0101102, 0101103 and 0101105. A check that
        // accepted any code of the item would let him through and fail the case.
        QStringList codes; // what the clerk holds
        // Where the write would leave a trace. Bills with rows name the detail table too, and the
        // purchase order and the dispatch step add xt_oplog, so a log entry for a refused action
        // is also caught.
        QStringList tables;
        std::function<Answer()> send;
    } cases[] = {
        {"add a work type",
         {"0101102", "0101104", "0101105"},
         {"aa_worktype"},
         [&] {
             return simple(AA_Insert1, {"aa_worktype", "name", "'清洗'", "", "", "worktypeid"});
         }},
        {"change a work type",
         {"0101102", "0101103", "0101105"},
         {"aa_worktype"},
         [&] {
             return simple(AA_Update1, {"aa_worktype", "name='改名'", "", "", "worktypeid=" + worktype, "0"});
         }},
        {"delete a work type",
         {"0101102", "0101103", "0101104"},
         {"aa_worktype"},
         [&] {
             return simple(AA_Delete1, {"aa_worktype", "worktypeid=" + worktype});
         }},
        {"count a sale's print",
         {"0400502", "0400503"},
         {"ss_sale"},
         [&] {
             // The new value is an expression on the stored one, so a request that slipped through
             // would change the row and show in the snapshot.
             return simple(AA_Update1,
                           {"ss_sale", "printqty=printqty+1", "", "", QStringLiteral("saleid=%1").arg(sale), "0"});
         }},
        {"save a new purchase order",
         {"0300102", "0300104"},
         {"pp_order", "xt_oplog"},
         [&] {
             // The order has a date and no rows. The expected answer is still the missing right,
             // so that check has to come before any complaint about the content.
             return saveBill({"0", "0", "1", "0", "orderid", "billdate", "'2026-06-10'", "0", "0", "0", "1", "0"});
         }},
        {"save a new contract",
         {"2402802", "2402904"},
         {"oa_draftcontract", "oa_draftcontractdetail"},
         [&] { return createContract(0); }},
        {"change a contract",
         {"2402902", "2402803", "2402907"},
         {"oa_draftcontract", "oa_draftcontractdetail"},
         [&] { return saveContract(contractHeader(2, openContract, {}, "remark='改过'", 0, 0)); }},
        {"approve a contract",
         {"2402902", "2402904", "2402908"},
         {"oa_draftcontract"},
         [&] { return approve(openContract); }},
        {"unapprove a contract",
         {"2402902", "2402907", "2402905"},
         {"oa_draftcontract"},
         [&] {
             // Unapproval and deletion go through the same method; the second and third texts tell
             // them apart, 0 and 1 here against 5 and 2 for the deletion. Each has its own code to
             // be checked.
             return simple(AA_NoPassDelBill, {"6", "0", "1", approved, "1"});
         }},
        {"delete a contract",
         {"2402902", "2402904", "2402908"},
         {"oa_draftcontract", "oa_draftcontractdetail"},
         [&] {
             return simple(AA_NoPassDelBill, {"6", "5", "2", open, "1"});
         }},
        {"import a goods row",
         {"2200202", "2200204"},
         {"aa_goods"},
         [&] {
             // Headings and values are parallel lists, each closed by an empty text: P1 belongs to
             // the first heading and 冰箱 to the second.
             return call(AA_InputData, {texts({"0", "2", "1", "0", "2"}), texts({"产品编号", "产品全称", QString()}),
                                        texts({"P1", "冰箱", QString()}), QVariant()});
         }},
        {"register a repair order", {"1400102", "1500103"}, {"rp_repair"}, [&] { return registration(); }},
        {"finish a repair order's dispatch",
         {"1500102", "1500103"},
         {"rp_repair", "xt_oplog"},
         [&] {
             return simple(ISRP_EditBill, {"1", "0", QString::number(repair), "", "1", "8"});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A separate operator is made for each case with just these codes, so no right is left
        // over from the case before.
        actAs(operatorWith(c.codes));
        const QString before = rowsOf(c.tables);
        const int lines = logLines();
        const Answer a = c.send();
        EXPECT_EQ(a.status, E_FAIL_);
        // E_FAIL_ alone would also fit a call that broke down. The refusal has to be a regular
        // answer, with no fault and with the agreed text as its first value.
        EXPECT_FALSE(a.fault) << a.faultText.toStdString();
        EXPECT_EQ(a.result.value(0), kNoRight) << a.result.value(0).toStdString() << "\n" << log();
        EXPECT_LE(logLines() - lines, 1) << log();
        EXPECT_EQ(rowsOf(c.tables), before);
        // Operator 1 acts again before the next case makes its clerk. As no check above ends the
        // test early, this line is reached after a failed expectation too.
        actAs(1, true);
    }
}

// The same writes by an operator who holds their rights go through: the refusals above
// are the rights', not the requests'.
TEST_P(RightRefusals, TheSameWritesGoThroughUnderTheirRights)
{
    // No tables are listed, since success is judged by the status. Each operator holds a single
    // code, which shows that this one code is enough for the request.
    const struct Case {
        const char *what;
        QStringList codes;
        std::function<Answer()> send;
    } cases[] = {
        {"change a work type",
         {"0101104"},
         [&] {
             return simple(AA_Update1, {"aa_worktype", "name='改名'", "", "",
                                        QStringLiteral("worktypeid=%1").arg(worktypeId), "0"});
         }},
        {"count a sale's print",
         {"0400506"},
         [&] {
             return simple(AA_Update1,
                           {"ss_sale", "printqty=printqty+1", "", "", QStringLiteral("saleid=%1").arg(sale), "0"});
         }},
        {"save a new contract", {"2402803"}, [&] { return createContract(0); }},
        {"approve a contract", {"2402907"}, [&] { return approve(openContract); }},
        {"unapprove a contract",
         {"2402908"},
         [&] {
             // Uses the contract approved during preparation and not the one approved in the case
             // before, so neither case depends on the other's success.
             return simple(AA_NoPassDelBill, {"6", "0", "1", QString::number(approvedContract), "1"});
         }},
        {"register a repair order", {"1400103"}, [&] { return registration(); }},
        {"finish a repair order's dispatch",
         {"1500106"},
         [&] {
             return simple(ISRP_EditBill, {"1", "0", QString::number(repair), "", "1", "8"});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(operatorWith(c.codes));
        const Answer a = c.send();
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << "\n" << log();
        actAs(1, true);
    }
}

// Runs both tests on SQLite and on PostgreSQL, with the backend's name as part of the test name.
INSTANTIATE_TEST_SUITE_P(Backends, RightRefusals, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
