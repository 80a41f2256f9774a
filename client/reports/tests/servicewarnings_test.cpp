// SPDX-License-Identifier: GPL-3.0-or-later
// 预警服务配件 headless through a real server on both backends: the due warnings with
// their order; 单据 opens the order in the viewer of its kind; 终止 asks and stops the
// warning, staying on its order; 转事务登记 makes the job type 待办 once and the job;
// 转维修登记 and 转安装登记 run 基本选项 and make the order with its choices, a quote of the
// contact doubled in the lists; a missing right, a No and a dialog left make nothing;
// on an empty list nothing asks.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::ReportWindow;

namespace {

// Long past, so due whatever the day of the run.
const QString kDue = QStringLiteral("2020-01-01 00:00:00");

class ServiceWarningForms : public reporttest::ReportFormTest {
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        jia = add("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        filter = add("insert into aa_goods (tablecode, name) values ('LX1', '滤芯')", {}, "goodsid");
        repairMode = add("insert into aa_repairmode (name, qc) values ('上门', 0)", {}, "repairmodeid");
        install = order("is_install", "installid", "AZ1", "O'Neil");
        repair = order("rp_repair", "repairid", "WX1", "李四");
        const qint64 installWork = work(0, install), repairWork = work(1, repair);
        first = line(installWork);
        second = line(installWork);
        third = line(repairWork);
    }
    qint64 order(const char *table, const char *key, const char *code, const char *linkman)
    {
        return add(QStringLiteral("insert into %1 (billcode, billdate, customerid, linkman, phone, adr, sn1) values "
                                  "(?, '2026-03-01 09:00:00', ?, ?, '138', '东街1号', 'SN-1')")
                       .arg(QString::fromLatin1(table)),
                   {code, jia, QString::fromUtf8(linkman)}, QString::fromLatin1(key));
    }
    qint64 work(int kind, qint64 orderId)
    {
        return add("insert into aa_workdetail (billtype, referbillid, billcode) values (?, ?, ?)",
                   {kind, orderId, QStringLiteral("PG%1").arg(orderId)}, "workdetailid");
    }
    qint64 line(qint64 workId, const QString &due = kDue)
    {
        return add("insert into aa_goodsdetail (workdetailid, goodsid, qty, warningdate) values (?, ?, 1, ?)",
                   {workId, filter, due}, "goodsdetailid");
    }
    static QList<qint64> lines(const RowSet &rows)
    {
        QList<qint64> out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, u"goodsdetailid").toLongLong();
        return out;
    }
    int stateOf(qint64 lineId)
    {
        return int(count("select warningstate from aa_goodsdetail where goodsdetailid = ?", {lineId}));
    }
    void onRow(ReportWindow &w, qint64 lineId) { w.rows().setCurrentRow(int(lines(w.rows()).indexOf(lineId))); }

    qint64 jia = 0, filter = 0, repairMode = 0, install = 0, repair = 0, first = 0, second = 0, third = 0;
};

// The text of a date column's first cell, which must be the date alone and fit its column.
void expectWholeDate(ReportWindow &w, const char *field)
{
    auto *grid = w.findChild<DataGrid *>();
    ASSERT_NE(grid, nullptr);
    int c = 0;
    while (c < grid->columnCount() && grid->column(c).field != QLatin1String(field))
        ++c;
    ASSERT_LT(c, grid->columnCount()) << field;
    QTableView *view = grid->view();
    const QString text = view->model()->index(0, c).data().toString();
    EXPECT_TRUE(QDate::fromString(text, Qt::ISODate).isValid()) << text.toStdString();
    EXPECT_LT(view->fontMetrics().horizontalAdvance(text) + 4, view->columnWidth(c)) << "the date is cut";
}

TEST_P(ServiceWarningForms, TheListOpensTheOrderAndStopsAWarningStayingOnItsOrder)
{
    auto w = open<ReportWindow>("TForm_RE_SE_Detail2");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "预警服务配件");
    ASSERT_EQ(lines(w->rows()), (QList<qint64>{first, second, third}));
    EXPECT_EQ(w->rows().value(0, u"by_billstate").toString(), "安装业务");
    ASSERT_TRUE(w->findChild<QToolButton *>("SpdOperator"));
    EXPECT_EQ(w->findChild<QToolButton *>("SpdOperator")->text(), "更多操作");

    // 单据: the order's viewer by its kind.
    for (const auto &[lineId, viewer] :
         {std::pair<qint64, QString>{first, "TForm_IS_Detail"}, std::pair<qint64, QString>{third, "TForm_RP_Detail"}}) {
        onRow(*w, lineId);
        h.dialogsRun.clear();
        h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
        trigger(w.get(), "detail");
        EXPECT_EQ(h.dialogsRun, QStringList{viewer});
    }

    // 终止 answered No does nothing; Yes stops the warning, and the list stays on the
    // installation order, now on its other warning.
    onRow(*w, second);
    h.answers.push_back(QMessageBox::No);
    trigger(w.get(), "MenuItem1");
    EXPECT_EQ(h.last(), "是否确定【终止】该预警服务配件单？");
    EXPECT_EQ(stateOf(second), 0);
    h.answers.push_back(QMessageBox::Yes);
    trigger(w.get(), "MenuItem1");
    EXPECT_EQ(stateOf(second), 1);
    EXPECT_EQ(lines(w->rows()), (QList<qint64>{first, third}));
    EXPECT_EQ(w->rows().currentRow(), 0);

    // Stopping the repair order's only warning: the list reloads on its first row.
    onRow(*w, third);
    h.answers.push_back(QMessageBox::Yes);
    trigger(w.get(), "MenuItem1");
    EXPECT_EQ(lines(w->rows()), QList<qint64>{first});
    EXPECT_EQ(w->rows().currentRow(), 0);
}

TEST_P(ServiceWarningForms, AStopStaysOnTheOrderOfItsKindWhenAnOrderOfTheOtherKindHasItsNumber)
{
    // The repair order's warnings fall due before and after the installation order's; the
    // two orders have one number, each in its own table.
    ASSERT_EQ(install, repair) << "the fixture's orders are the first of their tables";
    for (qint64 lineId : {first, second, third})
        server->exec("update aa_goodsdetail set warningstate = 1 where goodsdetailid = ?", {lineId});
    const qint64 repairWork = work(1, repair), installWork = work(0, install);
    const qint64 early = line(repairWork, "2019-01-01 00:00:00");
    const qint64 middle = line(installWork, "2019-02-01 00:00:00");
    const qint64 late = line(repairWork, "2019-03-01 00:00:00");
    auto w = open<ReportWindow>("TForm_RE_SE_Detail2");
    ASSERT_TRUE(w);
    ASSERT_EQ(lines(w->rows()), (QList<qint64>{early, middle, late}));
    onRow(*w, early);
    h.answers.push_back(QMessageBox::Yes);
    trigger(w.get(), "MenuItem1");
    ASSERT_EQ(lines(w->rows()), (QList<qint64>{middle, late}));
    EXPECT_EQ(w->rows().currentRow(), 1) << "on the repair order's other warning, not the installation order's";
    EXPECT_EQ(w->rows().fieldValue(u"by_billstate").toString(), "维修业务");
}

TEST_P(ServiceWarningForms, ConversionsMakeTheJobTypeOnceAndTheOrderWithItsChoices)
{
    auto w = open<ReportWindow>("TForm_RE_SE_Detail2");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->rows().rowCount(), 3);

    // 转事务登记 twice: 待办 is made once, with its initials.
    for (qint64 lineId : {first, second}) {
        onRow(*w, lineId);
        h.answers.push_back(QMessageBox::Yes);
        trigger(w.get(), "N7");
        EXPECT_EQ(h.last(), "转事务登记成功！");
        EXPECT_EQ(stateOf(lineId), 2);
    }
    EXPECT_EQ(count("select count(*) from aa_jobtype where name = '待办' and namecode = 'DB'"), 1);
    EXPECT_EQ(count("select count(*) from oa_jobdetail j join aa_jobtype t on t.jobtypeid = j.jobtypeid "
                    "where t.name = '待办' and j.linkman = 'O''Neil'"),
              2);
    EXPECT_EQ(w->property("ActionColumns").toString(),
              "billdate,billstate,opid,jobtypeid,customerid,linkman,phone,adr");

    // 转维修登记: 基本选项 left makes nothing; confirmed, the repair order is made.
    ASSERT_EQ(lines(w->rows()), QList<qint64>{third});
    h.answers.push_back(QMessageBox::Yes);
    h.drivers.push_back([](QDialog *d) {
        press(d, "BitBtn2");
        return d->result();
    });
    trigger(w.get(), "N8");
    EXPECT_EQ(stateOf(third), 0);
    h.answers.push_back(QMessageBox::Yes);
    h.drivers.push_back([&](QDialog *d) {
        auto *mode = d->findChild<QComboBox *>("BoxInstallmode");
        mode->setCurrentIndex(mode->findText("上门"));
        d->findChild<QComboBox *>("BoxBillType")->setCurrentIndex(1);
        d->findChild<QLineEdit *>("Edit12")->setText("1.5");
        press(d, "BitBtn1");
        return d->result();
    });
    trigger(w.get(), "N8");
    EXPECT_EQ(h.last(), "转维修登记成功！");
    EXPECT_EQ(stateOf(third), 3);
    EXPECT_TRUE(w->rows().isEmpty());
    EXPECT_EQ(w->property("ActionColumns").toString(),
              "repairmodeid,billdate,customerid,opid,linkman,phone,adr,billtype,sn1,sn2,affix,timelimit");
    EXPECT_TRUE(w->property("ActionValues").toString().contains(",'李四','138'")) << "the row's texts, quoted";
    const RowPacket made =
        server->account().query("select billtype, repairmodeid, timelimit, linkman from rp_repair where "
                                "repairid = (select warningbillid from aa_goodsdetail where goodsdetailid = ?)",
                                {third});
    ASSERT_EQ(made.rows.size(), 1);
    EXPECT_EQ(made.value(0, "billtype").toInt(), 1);
    EXPECT_EQ(made.value(0, "repairmodeid").toLongLong(), repairMode);
    EXPECT_DOUBLE_EQ(made.value(0, "timelimit").toDouble(), 1.5);
    EXPECT_EQ(made.value(0, "linkman").toString(), "李四");

    // An empty list: nothing asks.
    h.clear();
    for (const char *command : {"MenuItem1", "N7", "N8", "N9", "detail"})
        trigger(w.get(), command);
    EXPECT_TRUE(h.shown.isEmpty());
    EXPECT_TRUE(h.dialogsRun.isEmpty());
}

// A conversion whose answer is lost after the server made the order, tried again with
// other choices: the same action, refused as done, and one order stands.
TEST_P(ServiceWarningForms, AConversionTriedAgainAfterItsAnswerWasLostIsTheSameAction)
{
    LostAnswerScene scene(*server, *session);
    ASSERT_TRUE(scene.ready());
    auto w = open<ReportWindow>("TForm_RE_SE_Detail2");
    ASSERT_TRUE(w);
    const auto convert = [&](const char *days) {
        onRow(*w, third);
        h.clear();
        h.answers.push_back(QMessageBox::Yes);
        h.drivers.push_back([days](QDialog *d) {
            auto *mode = d->findChild<QComboBox *>("BoxInstallmode");
            mode->setCurrentIndex(mode->findText("上门"));
            d->findChild<QComboBox *>("BoxBillType")->setCurrentIndex(1);
            d->findChild<QLineEdit *>("Edit12")->setText(QString::fromLatin1(days));
            press(d, "BitBtn1");
            return d->result();
        });
        trigger(w.get(), "N8");
    };
    const qint64 before = count("select count(*) from rp_repair");
    ASSERT_TRUE(scene.lose(RE_Detail2, [&] { convert("1.5"); }));
    EXPECT_EQ(h.last(), lostAnswerText());
    EXPECT_TRUE(lines(w->rows()).contains(third)) << "the list stays as it was";
    convert("2");
    EXPECT_EQ(h.last(), "该操作在连接中断前已经完成，请刷新后查看！");
    EXPECT_EQ(stateOf(third), 3);
    EXPECT_EQ(count("select count(*) from rp_repair"), before + 1);
    EXPECT_DOUBLE_EQ(server
                         ->scalar("select timelimit from rp_repair where repairid = (select warningbillid from "
                                  "aa_goodsdetail where goodsdetailid = ?)",
                                  {third})
                         .toDouble(),
                     1.5);
}

TEST_P(ServiceWarningForms, AConversionWithoutItsRightSendsNothing)
{
    loginOperator({});
    auto w = open<ReportWindow>("TForm_RE_SE_Detail2");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->rows().rowCount(), 3);
    for (const char *command : {"N7", "N8", "N9"}) {
        SCOPED_TRACE(command);
        h.clear();
        trigger(w.get(), command);
        EXPECT_EQ(h.texts(), QStringList{"您没有此项权限，请联系管理员！"});
        EXPECT_TRUE(h.dialogsRun.isEmpty());
    }
    EXPECT_EQ(count("select count(*) from aa_goodsdetail where warningstate <> 0"), 0);
}

TEST_P(ServiceWarningForms, TheWarningDateShowsTheWholeDateAlone)
{
    // The date once showed with its time, or was cut to "2026-06-" by its column's width.
    auto w = open<ReportWindow>("TForm_RE_SE_Detail2");
    ASSERT_TRUE(w);
    ASSERT_GT(w->rows().rowCount(), 0);
    w->show();
    expectWholeDate(*w, "warningdate");
}

VENDREL_LIVE_BACKENDS(ServiceWarningForms);

} // namespace
