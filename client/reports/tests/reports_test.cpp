// SPDX-License-Identifier: GPL-3.0-or-later
// The trade report frame on the sales out and return reports, headless through a real
// server on both backends: a window opens loaded with this month's bill dates and its
// footer sums; 查询 builds the exact condition (a quote doubled, an empty combo choice
// adding nothing) and 刷新 keeps the last one; 明细 on an empty grid opens nothing and
// otherwise opens 销售明细 with the condition narrowed to the row, by the statistic the
// rows were loaded under; a load runs under the wait cursor; 单据 opens the sale bill
// view-only in the editor of its kind; 导出 needs the report's export right, the
// drill-down's none.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/gridexport.h"
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QGuiApplication>
#include <QGroupBox>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::ReportWindow;

namespace {

using reporttest::kToday;
const QString kNoRight = QStringLiteral("您没有此项权限，请联系管理员！");

class SalesReportForms : public reporttest::ReportFormTest {
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        wang = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        oneil = add("insert into aa_company (name, customer) values ('O''Neil', 1)", {}, "companyid");
        depot = store("一仓");
        aircon = add("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        fridge = add("insert into aa_goods (tablecode, name) values ('B2', '冰箱')", {}, "goodsid");
        retail = sale("XS1", 0, wang, aircon, 2, 180, "2026-06-05");
        wholesale = sale("XS2", 1, oneil, fridge, 1, 100, "2026-06-10");
        sale("XS0", 1, wang, aircon, 7, 180, "2026-05-31"); // last month: not on the opening load
    }
    // An audited sale-out of one line.
    qint64 sale(const char *code, int typeflag, qint64 customer, qint64 goods, int qty, int price, const char *date)
    {
        const qint64 id = add("insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, billstate, "
                              "customerid, empdate) values (?, ?, 0, 0, ?, 1, ?, ?)",
                              {code, QString::fromLatin1(date) + " 00:00:00", typeflag, customer,
                               QString::fromLatin1(date) + " 09:00:00"},
                              "saleid");
        server->exec("insert into ss_saledetail (saleid, goodsid, storeid, qty, oldprice, disc, newprice, amount, "
                     "goodsamount, typeflag) values (?, ?, ?, ?, ?, 1, ?, ?, ?, 0)",
                     {id, goods, depot, qty, price, price, qty * price, qty * price});
        return id;
    }
    static QString condition(QWidget *w) { return w->property("ReportCondition").toString(); }
    static int columnOf(ReportWindow &w, const char *field) { return w.grid()->findColumn(QString::fromLatin1(field)); }

    qint64 wang = 0, oneil = 0, depot = 0, aircon = 0, fridge = 0, retail = 0, wholesale = 0;
};

const QString kOpening = QStringLiteral(" and a.billtype=0 and a.billdate>='2026-06-01' and a.billdate<='2026-06-20'");

TEST_P(SalesReportForms, OpensLoadedWithThisMonthsBillDatesAndSumsTheFooter)
{
    auto w = open<ReportWindow>("TForm_RE_SS_Saleout_Total1");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "销售出库汇总表");
    EXPECT_EQ(condition(w.get()), kOpening);
    EXPECT_EQ(w->findChild<QDateEdit *>("DateTimePicker3")->date(), QDate(2026, 6, 1));
    EXPECT_EQ(w->findChild<QDateEdit *>("DateTimePicker4")->date(), kToday);
    ASSERT_EQ(w->rows().rowCount(), 2);
    EXPECT_EQ(column(w->rows(), "by_name"), (QStringList{"B2", "K1"}));
    EXPECT_EQ(w->grid()->footerText(0), "合计");
    EXPECT_DOUBLE_EQ(w->grid()->footerText(columnOf(*w, "by_saleoutin_qty")).toDouble(), 3);
    EXPECT_DOUBLE_EQ(w->grid()->footerText(columnOf(*w, "by_saleoutin_amt")).toDouble(), 460);
    EXPECT_TRUE(w->grid()->footerText(columnOf(*w, "by_goodsname")).isEmpty());
    EXPECT_EQ(w->minimumSize(), QSize(835, 500));
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
}

// A refused load shows nothing and leaves no rows behind; the next good one loads.
TEST_P(SalesReportForms, AFailedLoadLeavesTheGridEmptyWithoutAMessage)
{
    auto w = open<ReportWindow>("TForm_RE_SS_Saleout_Detail1");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->rows().rowCount(), 2);
    w->setProperty("ReportCondition", " and 1=1; delete from ss_sale");
    trigger(w.get(), "refresh");
    EXPECT_TRUE(w->rows().isEmpty());
    EXPECT_NE(clientContext().lastSrvResult, 0);
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    ScriptedCalls calls(*clientContext().server);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(w->rows().rowCount(), 2);
    EXPECT_EQ(count("select count(*) from ss_sale"), 3);
    // A load over a long range holds the window: it runs under the wait cursor, which
    // comes back when the rows are in.
    ASSERT_FALSE(calls.calls.isEmpty());
    EXPECT_TRUE(std::all_of(calls.calls.cbegin(), calls.calls.cend(), [](const auto &c) { return c.busy; }));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A condition whose subquery reads a table closed to the operator: the server refuses
// the report and the window says so, once, with no rows; the rows come back when the
// condition reads what is open to him, and an administrator gets them without a word.
TEST_P(SalesReportForms, AReportReadingAClosedTableSaysTheOperatorHasNoRight)
{
    const QString salaries = QStringLiteral(" and exists (select 1 from oa_salary x where x.imonth = 6)");
    const QString customers =
        QStringLiteral(" and exists (select 1 from aa_company x where x.companyid = a.customerid)");
    for (const bool administrator : {true, false}) {
        SCOPED_TRACE(administrator ? "administrator" : "operator");
        if (!administrator)
            loginOperator({"2501902"}, QStringLiteral("统计员"));
        h.clear();
        auto w = open<ReportWindow>("TForm_RE_SS_Saleout_Detail1");
        ASSERT_TRUE(w);
        ASSERT_EQ(w->rows().rowCount(), 2);
        EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
        w->setProperty("ReportCondition", kOpening + salaries);
        trigger(w.get(), "refresh");
        if (administrator) {
            EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
        } else {
            EXPECT_TRUE(w->rows().isEmpty());
            EXPECT_NE(clientContext().lastSrvResult, 0);
            ASSERT_EQ(h.shown.size(), 1) << h.texts().join('|').toStdString();
            EXPECT_EQ(h.shown[0].text, kNoRight);
            EXPECT_EQ(h.shown[0].caption, "提示");
        }
        h.clear();
        w->setProperty("ReportCondition", kOpening + customers);
        trigger(w.get(), "refresh");
        EXPECT_EQ(w->rows().rowCount(), 2);
        EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    }
}

TEST_P(SalesReportForms, QueryBuildsTheExactConditionAndRefreshKeepsTheLastOne)
{
    auto w = open<ReportWindow>("TForm_RE_SS_Saleout_Detail1");
    ASSERT_TRUE(w);
    EXPECT_EQ(condition(w.get()), kOpening);
    tick(w.get(), "CheckBox3", true);
    type(w.get(), "Edit1", "O'Neil");
    tick(w.get(), "CheckBox5", true); // left on the empty item: adds nothing
    tick(w.get(), "CheckBox8", true);
    w->findChild<QComboBox *>("BoxBillType")->setCurrentIndex(2); // 批发
    tick(w.get(), "CheckBox9", true);
    press(w.get(), "SpeedButton3");
    const QString query = kOpening + " and (c.name like '%O''Neil%' escape '\\' or c.fullname like '%O''Neil%' escape "
                                     "'\\' or c.namecode like '%O''Neil%' escape '\\')"
                                     " and a.typeflag=1 and b.deliver=1 and b.typeflag=0";
    EXPECT_EQ(condition(w.get()), query);
    EXPECT_TRUE(w->rows().isEmpty()) << "no line is to be delivered";

    tick(w.get(), "CheckBox9", false);
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(w->rows().rowCount(), 1);
    EXPECT_EQ(w->rows().value(0, u"by_customer").toString(), "O'Neil");

    // 刷新 reads nothing of the panel.
    tick(w.get(), "CheckBox3", false);
    trigger(w.get(), "refresh");
    EXPECT_EQ(w->rows().rowCount(), 1);
    EXPECT_EQ(condition(w.get()),
              kOpening + " and (c.name like '%O''Neil%' escape '\\' or c.fullname like '%O''Neil%' escape '\\' or "
                         "c.namecode like '%O''Neil%' escape '\\') and a.typeflag=1 and b.typeflag=0");
}

// Enter in a text filter runs 查询, as it does in a partner box and in the lists' search
// text; the window stays open.
TEST_P(SalesReportForms, EnterInATextFilterRunsTheQuery)
{
    auto w = open<ReportWindow>("TForm_RE_SS_Saleout_Detail1");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->rows().rowCount(), 2);
    tick(w.get(), "CheckBox3", true);
    auto *edit = w->findChild<QLineEdit *>("Edit1");
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("王五"));
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(condition(w.get()), kOpening + " and (c.name like '%王五%' escape '\\' or c.fullname like '%王五%' "
                                             "escape '\\' or c.namecode like '%王五%' escape '\\') and b.typeflag=0");
    ASSERT_EQ(w->rows().rowCount(), 1);
    EXPECT_EQ(w->rows().value(0, u"by_customer").toString(), "王五");
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
}

TEST_P(SalesReportForms, DrillDownNarrowsToTheRowByTheStatisticItWasLoadedUnder)
{
    auto w = open<ReportWindow>("TForm_RE_SS_Saleout_Total1");
    ASSERT_TRUE(w);
    // Nothing on an empty grid.
    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 1, 1));
    w->findChild<QDateEdit *>("DateTimePicker2")->setDate(QDate(2026, 1, 31));
    press(w.get(), "SpeedButton3");
    ASSERT_TRUE(w->rows().isEmpty());
    trigger(w.get(), "detail");
    EXPECT_TRUE(h.dialogsRun.isEmpty());

    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 6, 1));
    w->findChild<QDateEdit *>("DateTimePicker2")->setDate(kToday);
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(w->rows().rowCount(), 2);
    w->rows().setCurrentRow(1); // K1
    const QString loaded = condition(w.get());
    QString drilled;
    QStringList lines;
    h.drivers.push_back([&](QDialog *d) {
        drilled = condition(d);
        if (auto *r = qobject_cast<ReportWindow *>(d)) {
            lines = column(r->rows(), "by_billcode");
            EXPECT_EQ(r->reportNumber(), 15);
        }
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_EQ(h.dialogsRun, QStringList{"TForm_RE_SS_Sale_Detail1"});
    EXPECT_EQ(drilled, loaded + " and b.goodsid=" + QString::number(aircon));
    EXPECT_EQ(lines, QStringList{"XS1"});

    // By customer: column 0 becomes 客户 and the goods columns go at the next load.
    // Choosing 客户 changes nothing until the next load: the rows on show are still goods.
    w->findChild<QRadioButton *>("RadioGroup2_1")->setChecked(true);
    EXPECT_EQ(w->rows().rowCount(), 2);
    h.drivers.push_back([&](QDialog *d) {
        drilled = condition(d);
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_EQ(drilled, loaded + " and b.goodsid=" + QString::number(aircon));
    trigger(w.get(), "refresh");
    EXPECT_EQ(w->grid()->column(0).title, "客户");
    EXPECT_FALSE(w->grid()->isColumnVisible(1));
    EXPECT_FALSE(w->grid()->isColumnVisible(3));
    ASSERT_EQ(column(w->rows(), "by_name"), (QStringList{"O'Neil", "王五"}));
    w->rows().setCurrentRow(0);
    h.drivers.push_back([&](QDialog *d) {
        drilled = condition(d);
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_EQ(drilled, loaded + " and a.customerid=" + QString::number(oneil));
}

// Sales without a customer, one with none and one with 0, make one row by customer;
// its 明细 lists both, as many as the row counts, where "a.customerid=0" missed the one
// with none.
TEST_P(SalesReportForms, ARowWithoutACustomerDrillsIntoEverySaleItCounts)
{
    const qint64 none = sale("XS3", 1, 0, fridge, 3, 100, "2026-06-11");
    server->exec("update ss_sale set customerid = null where saleid = ?", {none});
    sale("XS4", 1, 0, fridge, 4, 100, "2026-06-12");
    auto w = open<ReportWindow>("TForm_RE_SS_Saleout_Total1");
    ASSERT_TRUE(w);
    w->findChild<QRadioButton *>("RadioGroup2_1")->setChecked(true);
    trigger(w.get(), "refresh");
    int row = -1;
    for (int r = 0; r < w->rows().rowCount(); ++r)
        if (w->rows().value(r, u"by_name").toString().isEmpty())
            row = r;
    ASSERT_GE(row, 0);
    EXPECT_EQ(w->rows().rowCount(), 3) << "one row without a customer";
    EXPECT_DOUBLE_EQ(w->rows().value(row, u"by_saleoutin_qty").toDouble(), 7);
    w->rows().setCurrentRow(row);
    const QString loaded = condition(w.get());
    QString drilled;
    QStringList lines;
    h.drivers.push_back([&](QDialog *d) {
        drilled = condition(d);
        if (auto *r = qobject_cast<ReportWindow *>(d))
            lines = column(r->rows(), "by_billcode");
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_EQ(drilled, loaded + " and (a.customerid is null or a.customerid=0)");
    EXPECT_EQ(lines, (QStringList{"XS3", "XS4"}));
}

// The current row shows as selected across the grid, not in its first cell alone.
TEST_P(SalesReportForms, TheCurrentRowIsSelectedAcrossTheWholeRow)
{
    auto w = open<ReportWindow>("TForm_RE_SS_Saleout_Total1");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->rows().rowCount(), 2);
    w->rows().setCurrentRow(1);
    QItemSelectionModel *selection = w->grid()->view()->selectionModel();
    EXPECT_TRUE(selection->isRowSelected(1, QModelIndex()));
    EXPECT_FALSE(selection->isSelected(w->grid()->view()->model()->index(0, 0)));
    w->rows().setCurrentRow(0);
    EXPECT_TRUE(selection->isRowSelected(0, QModelIndex()));
    EXPECT_FALSE(selection->isSelected(w->grid()->view()->model()->index(1, 2)));
}

// At the window's minimum height the filters of 销售出库汇总表 are taller than the
// window: the panel scrolls, its radio groups keep the height their buttons need and the
// panel its width.
TEST_P(SalesReportForms, TheFilterPanelScrollsRatherThanSqueezeItsRadioGroups)
{
    auto w = open<ReportWindow>("TForm_RE_SS_Saleout_Total1");
    ASSERT_TRUE(w);
    w->resize(w->minimumSize());
    QCoreApplication::sendPostedEvents();
    const QList<QGroupBox *> groups = w->findChildren<QGroupBox *>();
    ASSERT_EQ(groups.size(), 2);
    for (QGroupBox *g : groups)
        EXPECT_GE(g->height(), g->minimumSizeHint().height()) << g->title().toStdString();
    auto *scroll = w->findChild<QScrollArea *>("Panel1Scroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    auto *panel = w->findChild<QWidget *>("Panel1");
    EXPECT_EQ(panel->width(), panel->minimumWidth());
    EXPECT_LE(scroll->height(), w->height());
}

// A bill date shows as its day, and dates and times are read whole in the font of the
// grid, whatever width the declaration gave their columns.
TEST_P(SalesReportForms, DateAndTimeColumnsShowTheirTextsWhole)
{
    auto w = open<ReportWindow>("TForm_RE_SS_Saleout_Detail1");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->rows().rowCount(), 2);
    QTableView *view = w->grid()->view();
    const QFontMetrics fm(view->font());
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    const int date = columnOf(*w, "by_billdate");
    ASSERT_GE(date, 0);
    EXPECT_EQ(view->model()->index(0, date).data().toString(), "2026-06-05");
    EXPECT_GT(view->columnWidth(date), fm.horizontalAdvance(QStringLiteral("2026-06-05")) + margin);
    const int time = columnOf(*w, "by_empdate");
    ASSERT_GE(time, 0);
    EXPECT_EQ(view->model()->index(0, time).data().toString(), "2026-06-05 09:00:00");
    EXPECT_GT(view->columnWidth(time), fm.horizontalAdvance(QStringLiteral("2026-06-05 09:00:00")) + margin);
}

TEST_P(SalesReportForms, ABillOpensViewOnlyInTheEditorOfItsKind)
{
    auto w = open<ReportWindow>("TForm_RE_SS_Saleout_Detail1");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->rows().rowCount(), 2);
    struct Case {
        int row;
        const char *kind, *editor;
    } cases[] = {{0, "零售", "TForm_SS_Sale1_Edit1"}, {1, "批发", "TForm_SS_Sale2_Edit1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.editor);
        h.clear();
        h.dialogsRun.clear();
        w->rows().setCurrentRow(c.row);
        EXPECT_EQ(w->rows().fieldValue(u"by_typeflag").toString(), QString::fromUtf8(c.kind));
        QString title;
        bool saves = true;
        h.drivers.push_back([&](QDialog *d) {
            title = d->windowTitle();
            saves = enabled(d, "save");
            return int(QDialog::Rejected);
        });
        trigger(w.get(), "detail");
        EXPECT_EQ(h.dialogsRun, QStringList{QString::fromLatin1(c.editor)});
        EXPECT_EQ(title, "单据明细");
        EXPECT_FALSE(saves);
    }
}

TEST_P(SalesReportForms, ExportNeedsTheReportsRightButNotInTheDrillDown)
{
    QTemporaryDir folder;
    const QString savedFolder = exportFolder();
    exportFolder() = folder.path();
    const auto restore = qScopeGuard([savedFolder] { exportFolder() = savedFolder; });
    loginOperator({"2501902"});
    auto w = open<ReportWindow>("TForm_RE_SS_Saleout_Total1");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->rows().rowCount(), 2);
    trigger(w.get(), "export");
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_EQ(h.shown[0].text, kNoRight);
    EXPECT_EQ(h.shown[0].caption, "提示");
    EXPECT_TRUE(h.opened.isEmpty());

    bool exported = false;
    h.drivers.push_back([&](QDialog *d) {
        trigger(d, "export");
        exported = !h.opened.isEmpty();
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_TRUE(exported);
    EXPECT_EQ(h.shown.size(), 1);
}

// An export that can write no file says so, naming the folder; nothing is opened.
TEST_P(SalesReportForms, AnExportThatWritesNoFileSaysSo)
{
    QTemporaryDir folder;
    QFile blocker(folder.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString savedFolder = exportFolder();
    // A folder under a plain file cannot be made or written, whoever runs the test.
    exportFolder() = blocker.fileName() + QStringLiteral("/exports");
    const auto restore = qScopeGuard([savedFolder] { exportFolder() = savedFolder; });
    auto w = open<ReportWindow>("TForm_RE_SS_Saleout_Total1");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->rows().rowCount(), 2);
    trigger(w.get(), "export");
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_TRUE(h.shown[0].text.startsWith(QStringLiteral("导出失败！"))) << h.shown[0].text.toStdString();
    EXPECT_TRUE(h.shown[0].text.contains(QStringLiteral("not-a-folder"))) << h.shown[0].text.toStdString();
    EXPECT_TRUE(h.opened.isEmpty());
}

// The server runs a report for an operator who holds the browse right of a window that
// sends it: each window loads with its menu right alone (a summary's drill-down with the
// summary's), and a window opened without its right shows the refusal once, with no rows.
TEST_P(SalesReportForms, AReportWindowLoadsWithItsMenuRightAlone)
{
    const struct Case {
        const char *formClass;
        const char *right;
        int rows;
    } cases[] = {
        {"TForm_RE_SS_Saleout_Total1", "2501902", 2}, // family 1, by 统计类型
        {"TForm_RE_PP_Month", "2500302", 0},          // purchase, the year as ReportFrom
        {"TForm_RE_ST_Stock_Total1", "2504602", 0},   // stock
        {"TForm_RE_AC_Cash_Day", "2505202", 0},       // cash
        {"TForm_RE_Turnover_Day", "2500102", 2},      // turnover, by the ticked date kind: the two sale days
        {"TForm_RE_RP_Total", "2504002", 0},          // repair
        {"TForm_RE_EX_Cancel", "2503102", 0},         // a distribution chart
        {"TForm_RE_VI_Total", "2506002", 0},          // visits
        {"TForm_RE_EP_Day", "2506702", 0},            // engineering
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formClass);
        loginOperator({QString::fromLatin1(c.right)}, QStringLiteral("报表员%1").arg(++n));
        h.clear();
        auto w = open<ReportWindow>(QString::fromLatin1(c.formClass));
        ASSERT_TRUE(w);
        EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
        EXPECT_EQ(clientContext().lastSrvResult, 0);
        EXPECT_EQ(w->rows().rowCount(), c.rows);
    }

    loginOperator({"2501902"}, QStringLiteral("报表员%1").arg(++n));
    h.clear();
    auto total = open<ReportWindow>("TForm_RE_SS_Saleout_Total1");
    ASSERT_TRUE(total);
    total->rows().setCurrentRow(1); // K1
    QStringList lines;
    h.drivers.push_back([&](QDialog *d) {
        if (auto *r = qobject_cast<ReportWindow *>(d))
            lines = column(r->rows(), "by_billcode");
        return int(QDialog::Rejected);
    });
    trigger(total.get(), "detail");
    EXPECT_EQ(lines, QStringList{"XS1"});
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();

    // 销售退货汇总表 is another window's: refused.
    auto returns = open<ReportWindow>("TForm_RE_SS_Salein_Total1");
    ASSERT_TRUE(returns);
    EXPECT_TRUE(returns->rows().isEmpty());
    ASSERT_EQ(h.shown.size(), 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(h.shown[0].text, kNoRight);
}

VENDREL_LIVE_BACKENDS(SalesReportForms);

} // namespace
