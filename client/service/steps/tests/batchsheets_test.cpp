// SPDX-License-Identifier: GPL-3.0-or-later
// The work orders printed together from the batch print dialog on their delivered
// layouts, read back from the PDF: each work order on a page of its own under the title,
// with its own order, customer and machine (an engineering one: its project) and the
// customer's signature, then its own service and goods lines as the dispatch entered them
// and no other work order's.
#include "client/service/steps/batchprint.h"
#include "client/service/steps/tests/printfolder.h"
#include "client/service/steps/tests/steptest.h"

#include <QFileInfo>
#include <QTreeWidget>

using namespace steptest;
using namespace vendrel::client::steps;

namespace {

// Builds the orders whose printed sheets the test reads back. Each call to work() stores one
// complete chain for one code: customer, order, work order, technician, service line and goods
// line. The code goes into the technician's name and both line names, so a line printed on the
// wrong page gives itself away. The test then loads the list of one kind, ticks it, prints it and
// looks for these texts page by page.
class BatchSheetsTest : public StepTest {
protected:
    // An open work order of an order of the kind for a customer of that name, with a
    // service line "服务<code>" and a part "配件<code>"; `set` names the order's further
    // columns.
    qint64 work(int kind, const QString &customerName, const QString &code, const QString &set)
    {
        const qint64 c = server->insert("insert into aa_company (name, mobile, customer) values (?, '13900001111', 1)",
                                        {customerName}, "companyid");
        // The order's table and key column follow from the kind. An engineering order (kind 2) is
        // stored in state 2 and the others in state 0, while the work order below starts in state
        // 0 for all three.
        const qint64 o =
            server->insert(QStringLiteral("insert into %1 (billcode, billstate, customerid, linkman, phone, "
                                          "adr) values (?, ?, ?, '张先生', '0571-88886666', '文三路8号')")
                               .arg(table(kind)),
                           {QStringLiteral("D-") + code, kind == 2 ? 2 : 0, c}, key(kind));
        // `set` becomes part of the SQL text, so its values must already carry their quotes and
        // the code must already be filled in. The three-argument arg() substitutes in one pass, so
        // a percent sign inside `set` is not taken for a further placeholder.
        server->exec(QStringLiteral("update %1 set %2 where %3 = ?").arg(table(kind), set, key(kind)), {o});
        // billtype and referbillid together lead to the order: the id alone does not tell which
        // kind's table it belongs to.
        const qint64 w =
            server->insert("insert into aa_workdetail (billcode, billtype, billstate, referbillid, billdate) "
                           "values (?, ?, 0, ?, '2026-01-02 08:00:00')",
                           {code, kind, o}, "workdetailid");
        server->exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)",
                     {w, technician(QStringLiteral("师傅") + code)});
        const qint64 service =
            server->insert("insert into aa_service (tablecode, name, typeflag) values (?, ?, 2)",
                           {QStringLiteral("S-") + code, QStringLiteral("服务") + code}, "serviceid");
        // The page has to show the new amount, 35.00; the old amount of 40 is not looked for.
        server->exec("insert into aa_servicedetail (workdetailid, serviceid, oldamount, newamount, chargeflag) "
                     "values (?, ?, 40, 35, 0)",
                     {w, service});
        const qint64 goods = server->insert("insert into aa_goods (tablecode, name) values (?, ?)",
                                            {QStringLiteral("G-") + code, QStringLiteral("配件") + code}, "goodsid");
        // The amount is stored, not computed here, so it must agree with the other two figures: 2
        // at 6 each gives 12, found on the page as 12.00.
        server->exec("insert into aa_goodsdetail (workdetailid, goodsid, qty, newprice, amount, chargeflag) "
                     "values (?, ?, 2, 6, 12, 0)",
                     {w, goods});
        return w;
    }
};

// One row per order kind. `set` and `shown` belong together: each text expected in `shown` comes
// from a column written by `set`, so change them in step.
struct SheetKind {
    int kind;
    int printKind;
    const char *title;
    const char *set;   // the order's columns; %1 the work order's number
    const char *shown; // what its page shows of its order; %1 the work order's number
};
// In `shown`, a bar separates texts that are searched for one by one. The appointment is stored
// with seconds, but the expected text stops at the minute.
const SheetKind kKinds[] = {
    {0, 5, "安装派工单(批量)", "sn1 = 'SN-%1', installcontent = '挂机%1', ordertime = '2026-01-03 14:00:00'",
     "序列号1：SN-%1|安装内容：挂机%1|预约时间：2026-01-03 14:00"},
    {1, 4, "维修派工单(批量)", "sn1 = 'SN-%1', trouble = '不制冷%1', affix = '遥控器%1'",
     "序列号1：SN-%1|报称故障：不制冷%1|附件：遥控器%1"},
    {2, 8, "工程派工单(批量)", "name = '工程%1', contract = 'HT-%1'", "工程名称：工程%1|合同号：HT-%1"},
};

TEST_P(BatchSheetsTest, EachWorkOrderPrintsOnItsOwnPageWithItsOrder)
{
    for (const SheetKind &k : kKinds) {
        SCOPED_TRACE(k.kind);
        // For repair orders the codes are 1A and 1B. Neither contains the other, so finding one on
        // a page cannot be a partial match of the other.
        const QString a = QStringLiteral("%1A").arg(k.kind), b = QStringLiteral("%1B").arg(k.kind);
        work(k.kind, QStringLiteral("甲客户%1").arg(k.kind), a, QString::fromUtf8(k.set).arg(a));
        work(k.kind, QStringLiteral("乙客户%1").arg(k.kind), b, QString::fromUtf8(k.set).arg(b));
        auto d = open<ServiceBatchDialog>("TForm_AA_Dispatch_Print1", {{"OrderKind", k.kind}, {"WorkDetailId", 0}});
        ASSERT_TRUE(d);
        auto *tree = d->findChild<QTreeWidget *>("TreeView1");
        emit tree->itemClicked(tree->topLevelItem(0), 0);
        // Work orders of the earlier rounds are still in the database: by the third round there
        // are six, and the list must show just the two of its own kind.
        ASSERT_EQ(d->rows().rowCount(), 2);
        trigger(d.get(), "markAll");
        PrintFolder printer(session.get(), k.printKind, workOrderReport(k.kind));
        trigger(d.get(), "confirm");
        EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
        ASSERT_GT(QFileInfo(printer.pdf()).size(), 0);
        // Where the PDF's text cannot be read, the round ends with what was checked so far: no
        // message shown and a file that is not empty.
        if (!PrintFolder::canReadText())
            continue;
        // A form feed ends a page in the extracted text, so two pages split into three pieces, the
        // last one blank. That piece is dropped before counting.
        QStringList pages = printer.text().split(QChar(u'\f'));
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        // This has to stop the test on a wrong count, because both pages are indexed after the
        // loop.
        ASSERT_EQ(pages.size(), 2) << pages.join(u'\f').toStdString();
        for (const QString &page : pages) {
            // The page order is not assumed: each page is matched to a work order by the number
            // printed on it. A page with neither number is taken for b and fails the checks below.
            const QString mine = page.contains(QStringLiteral("派工单号：") + a) ? a : b;
            const QString other = mine == a ? b : a;
            EXPECT_TRUE(page.contains(QString::fromUtf8(k.title))) << page.toStdString();
            EXPECT_FALSE(page.contains(QStringLiteral("派工单号：") + other)) << page.toStdString();
            EXPECT_TRUE(page.contains(QStringLiteral("服务单号：D-") + mine) ||
                        page.contains(QStringLiteral("工程单号：D-") + mine))
                << page.toStdString();
            const QString customerName =
                (mine == a ? QStringLiteral("甲客户") : QStringLiteral("乙客户")) + QString::number(k.kind);
            EXPECT_TRUE(page.contains(QStringLiteral("客户名称：") + customerName)) << page.toStdString();
            EXPECT_TRUE(page.contains(QStringLiteral("手机号码：13900001111"))) << page.toStdString();
            EXPECT_TRUE(page.contains(QStringLiteral("技术员：师傅") + mine)) << page.toStdString();
            // For 1A this looks for SN-1A, 不制冷1A and 遥控器1A, each behind its label.
            for (const QString &part : QString::fromUtf8(k.shown).arg(mine).split(u'|'))
                EXPECT_TRUE(page.contains(part)) << part.toStdString() << '\n' << page.toStdString();
            EXPECT_TRUE(page.contains(QStringLiteral("客户签字："))) << page.toStdString();
            for (const char *line : {"服务", "配件"}) {
                EXPECT_TRUE(page.contains(QString::fromUtf8(line) + mine)) << line << '\n' << page.toStdString();
                EXPECT_FALSE(page.contains(QString::fromUtf8(line) + other)) << line << '\n' << page.toStdString();
            }
            for (const char *figure : {"35.00", "12.00"})
                EXPECT_TRUE(page.contains(QString::fromUtf8(figure))) << figure << '\n' << page.toStdString();
        }
        // Exactly one page may carry a's number. Without this, the same work order printed twice
        // would pass the loop, as each page is only compared with itself.
        EXPECT_NE(pages[0].contains(QStringLiteral("派工单号：") + a),
                  pages[1].contains(QStringLiteral("派工单号：") + a));
        h.clear();
    }
}

VENDREL_LIVE_BACKENDS(BatchSheetsTest);

} // namespace
