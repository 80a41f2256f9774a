// SPDX-License-Identifier: GPL-3.0-or-later
// The distribution charts: the pie's slices cycle the eighteen colours and skip the
// rows without a count; headless through a real server on both backends, every chart
// opens on this month's orders with its grid, its pie and its title, drills into the
// kind's 明细 by the grouping the rows were loaded under (a row without a group to
// "is null", a category to its number), 故障分布图表 opens empty, locks the filter of
// its grouping and drills by the trouble text, and 保存 writes the chart as a bitmap
// under the title's name; the callouts of small neighbouring slices stand clear of one
// another.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/reports/reportchart.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"
#include "platform/testing/filelimit.h"

#include <QAction>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLegend>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::PieChart;
using vendrel::client::reports::ReportWindow;

namespace {

TEST(PieSlices, CycleTheEighteenColoursAndSkipTheRowsWithoutACount)
{
    RowPacket p;
    p.fields = {{"by_name", FieldType::String, 20}, {"by_count", FieldType::Integer, 0}};
    p.rows = {{QStringLiteral("甲"), qint64(5)}, {QStringLiteral("乙"), qint64(0)}, {QStringLiteral("丙"), qint64(-1)}};
    for (int i = 0; i < 20; ++i)
        p.rows.push_back({QStringLiteral("R%1").arg(i), qint64(1)});
    RowSet rows;
    rows.load(p);
    const auto slices = reports::pieSlices(rows, "by_name", "by_count");
    ASSERT_EQ(slices.size(), 21);
    EXPECT_EQ(slices[0].label, "甲");
    EXPECT_EQ(slices[1].label, "R0") << "no slice and no colour for counts of 0 or less";
    const QColor expected[] = {
        {255, 0, 0},     {0, 255, 255},   {0, 0, 255},     {128, 128, 128}, {255, 0, 255}, {255, 255, 0}, {0, 128, 0},
        {0, 255, 0},     {192, 192, 192}, {128, 0, 0},     {0, 0, 128},     {128, 128, 0}, {128, 0, 128}, {0, 0, 0},
        {192, 192, 192}, {0, 128, 128},   {255, 255, 255}, {128, 128, 128}, {255, 0, 0},   {0, 255, 255}, {0, 0, 255}};
    for (int i = 0; i < slices.size(); ++i)
        EXPECT_EQ(slices[i].colour, expected[i]) << i;
}

// A chart of a thousand groups (the trouble texts of a year) hands its slices to the
// series at once: slice by slice the series laid all its slices out again at every one,
// and the window froze for minutes. A reload replaces every slice and the legend.
TEST(PieChartSlices, AThousandGroupsReachTheSeriesAtOnceAndAReloadReplacesThem)
{
    QWidget top;
    auto *chart = new PieChart(&top);
    top.resize(835, 500);
    auto *series = static_cast<QPieSeries *>(chart->findChild<QChartView *>("Chart1")->chart()->series().constFirst());
    QSignalSpy added(series, &QPieSeries::added);
    QVector<reports::PieSlice> many;
    double total = 0;
    for (int i = 0; i < 1000; ++i) {
        many.push_back({QStringLiteral("故障%1").arg(i), double(i % 7 + 1), reports::pieColour(i)});
        total += i % 7 + 1;
    }
    chart->setSlices(QStringLiteral("故障分布图--按品牌"), many);
    EXPECT_EQ(added.count(), 1);
    ASSERT_EQ(series->count(), 1000);
    const QVector<reports::PieSlice> shown = chart->slices();
    for (int i : {0, 1, 17, 18, 999}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].label, many[i].label);
        EXPECT_EQ(shown[i].value, many[i].value);
        EXPECT_EQ(shown[i].colour, many[i].colour);
        EXPECT_EQ(series->slices()[i]->label(), QStringLiteral("%1%").arg(many[i].value * 100 / total, 0, 'f', 0));
    }

    const QVector<reports::PieSlice> three = {{QStringLiteral("甲"), 1, reports::pieColour(0)},
                                              {QStringLiteral("乙"), 1, reports::pieColour(1)},
                                              {QStringLiteral("丙"), 2, reports::pieColour(2)}};
    chart->setSlices(QStringLiteral("故障分布图--按类别"), three);
    EXPECT_EQ(chart->title(), QStringLiteral("故障分布图--按类别"));
    ASSERT_EQ(chart->slices().size(), 3);
    EXPECT_EQ(chart->slices()[2].label, QStringLiteral("丙"));
    EXPECT_EQ(series->slices()[2]->label(), QStringLiteral("50%"));
    const auto markers = chart->findChild<QChartView *>("Chart1")->chart()->legend()->markers(series);
    ASSERT_EQ(markers.size(), 3);
    EXPECT_EQ(markers[0]->label(), QStringLiteral("甲"));
}

class ChartReportForms : public reporttest::ReportFormTest {
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        brand = add("insert into aa_brand (name) values ('海尔')", {}, "brandid");
        type = add("insert into aa_repairtype (name) values ('冰箱')", {}, "repairtypeid");
        mode = add("insert into aa_repairmode (name, qc) values ('上门', 0)", {}, "repairmodeid");
        installMode = add("insert into aa_installmode (name) values ('上门')", {}, "installmodeid");
        reason = add("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
        // Finished repairs: two of 海尔 with the trouble 不制冷 (one of them in May), one
        // without brand or trouble; one with the quote in its trouble; one cancelled.
        repair("WX1", 4, "2026-06-02 09:00:00", brand, "不制冷", 0);
        repair("WX2", 4, "2026-05-30 09:00:00", brand, "不制冷", 0);
        repair("WX3", 4, "2026-06-10 09:00:00", 0, nullptr, 0);
        repair("WX4", 4, "2026-06-11 09:00:00", brand, "门'坏", 0);
        repair("WX5", 20, "2026-06-12 09:00:00", brand, nullptr, reason);
        install("AZ1", 3, installMode, 1, 0);
        install("AZ2", 3, 0, 0, 0);
        install("AZ3", 20, 0, 0, reason);
        install("AZ4", 20, 0, 0, 0);
        add("insert into ex_express (billcode, billtype, billstate, billdate, cancelid) values "
            "('PS1', 0, 20, '2026-06-08 09:00:00', ?)",
            {reason}, "expressid");
    }
    void repair(const char *code, int state, const char *billdate, qint64 brandId, const char *trouble, qint64 cancel)
    {
        const auto orNull = [](qint64 id) { return id > 0 ? QVariant(id) : QVariant(); };
        add("insert into rp_repair (billcode, billstate, billdate, brandid, repairtypeid, repairmodeid, billtype, "
            "trouble, cancelid) values (?, ?, ?, ?, ?, ?, 1, ?, ?)",
            {code, state, billdate, orNull(brandId), orNull(brandId > 0 ? type : 0), mode,
             trouble ? QVariant(QString::fromUtf8(trouble)) : QVariant(), cancel},
            "repairid");
    }
    void install(const char *code, int state, qint64 modeId, int billtype, qint64 cancel)
    {
        const auto orNull = [](qint64 id) { return id > 0 ? QVariant(id) : QVariant(); };
        add("insert into is_install (billcode, billstate, billdate, installmodeid, billtype, cancelid) "
            "values (?, ?, '2026-06-09 09:00:00', ?, ?, ?)",
            {code, state, orNull(modeId), billtype, cancel}, "installid");
    }
    static QString condition(QWidget *w) { return w->property("ReportCondition").toString(); }
    static QStringList groups(ReportWindow &w)
    {
        QStringList out;
        for (int r = 0; r < w.rows().rowCount(); ++r)
            out << w.rows().value(r, u"by_name").toString() + "=" + w.rows().value(r, u"by_count").toString();
        std::sort(out.begin(), out.end()); // groups of one count come in the database's order of names
        return out;
    }
    static void choose(ReportWindow &w, const QString &name)
    {
        for (int r = 0; r < w.rows().rowCount(); ++r)
            if (w.rows().value(r, u"by_name").toString() == name)
                w.rows().setCurrentRow(r);
    }
    static PieChart *pie(ReportWindow &w) { return w.findChild<PieChart *>(); }

    qint64 brand = 0, type = 0, mode = 0, installMode = 0, reason = 0;
};

const QString kJune = QStringLiteral(" and convert(varchar,a.billdate,23)>='2026-06-01' and "
                                     "convert(varchar,a.billdate,23)<='2026-06-20'");

TEST_P(ChartReportForms, ChartsOpenOnTheMonthAndDrillByTheLoadedGrouping)
{
    struct Case {
        const char *form, *title;
        QStringList rows;
        const char *row;   // drilled
        QString condition; // after the state term and the opening condition
        QStringList codes;
    };
    const Case cases[] = {
        {"TForm_RE_EX_Cancel",
         "取消配送原因分布图",
         {"客户取消=1"},
         "客户取消",
         " and a.cancelid=" + QString::number(reason),
         {"PS1"}},
        {"TForm_RE_IS_Cancel",
         "取消安装原因分布图",
         {"客户取消=1", "无=1"},
         "无",
         " and (a.cancelid is null or a.cancelid=0)",
         {"AZ4"}},
        {"TForm_RE_RP_Cancel",
         "取消维修原因分布图",
         {"客户取消=1"},
         "客户取消",
         " and a.cancelid=" + QString::number(reason),
         {"WX5"}},
        {"TForm_RE_IS_Installmode",
         "安装分布图--按安装方式",
         {"上门=1", "无=1"},
         "无",
         " and (a.installmodeid is null or a.installmodeid=0)",
         {"AZ2"}},
        {"TForm_RE_RP_Profile",
         "修品分布图--按品牌",
         {"无=1", "海尔=2"},
         "海尔",
         " and a.brandid=" + QString::number(brand),
         {"WX4", "WX1"}},
        {"TForm_RE_RP_Repairmode",
         "维修分布图--按维修方式",
         {"上门=3"},
         "上门",
         " and a.repairmodeid=" + QString::number(mode),
         {"WX4", "WX3", "WX1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        h.clear();
        auto w = open<ReportWindow>(QString::fromLatin1(c.form));
        ASSERT_TRUE(w);
        EXPECT_EQ(condition(w.get()), kJune);
        EXPECT_EQ(groups(*w), c.rows);
        ASSERT_TRUE(pie(*w));
        EXPECT_EQ(pie(*w)->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(pie(*w)->slices().size(), c.rows.size());
        EXPECT_EQ(w->findChild<QAction *>("export")->text(), "保存");
        choose(*w, QString::fromUtf8(c.row));
        const auto [drilled, codes] = drill(*w);
        const QString state = QString::fromLatin1(c.form).contains("Cancel") ? " a.billstate=20 "
                              : QString::fromLatin1(c.form).contains("_IS_") ? " a.billstate=3 "
                                                                             : " a.billstate=4 ";
        EXPECT_EQ(drilled, state + kJune + c.condition);
        EXPECT_EQ(codes, c.codes);
    }

    // A category drills by its number, also 0; a grouping chosen but not loaded leaves
    // 明细 with the grouping of the rows, and 刷新 loads the new one with its title.
    auto w = open<ReportWindow>("TForm_RE_IS_Installmode");
    w->findChild<QRadioButton *>("RadioGroup1_1")->setChecked(true);
    choose(*w, "上门");
    EXPECT_TRUE(drill(*w).first.endsWith(" and a.installmodeid=" + QString::number(installMode)));
    trigger(w.get(), "refresh");
    EXPECT_EQ(w->reportNumber(), 8);
    EXPECT_EQ(pie(*w)->title(), "安装分布图--按安装类别");
    EXPECT_EQ(groups(*w), (QStringList{"保内=1", "保外=1"}));
    choose(*w, "保外");
    const auto [drilled, codes] = drill(*w);
    EXPECT_EQ(drilled, " a.billstate=3 " + kJune + " and a.billtype=0");
    EXPECT_EQ(codes, QStringList{"AZ2"});

    // 制单日期 clear: every date counts; a backward range is refused all the same.
    auto profile = open<ReportWindow>("TForm_RE_RP_Profile");
    tick(profile.get(), "CheckBox1", false);
    press(profile.get(), "SpeedButton3");
    EXPECT_EQ(condition(profile.get()), "");
    EXPECT_EQ(groups(*profile), (QStringList{"无=1", "海尔=3"}));
    h.shown.clear();
    profile->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 6, 21));
    press(profile.get(), "SpeedButton3");
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_EQ(h.shown[0].text, "制单日期错误，请重新选择！");
    EXPECT_EQ(groups(*profile), (QStringList{"无=1", "海尔=3"})) << "the rows stay";
}

TEST_P(ChartReportForms, TroubleChartLocksItsGroupingsFilterAndDrillsByTheTroubleText)
{
    // A trouble whose text holds another's: a row of its own, not among the other's orders.
    repair("WX6", 4, "2026-06-13 09:00:00", brand, "冰箱不制冷", 0);
    auto w = open<ReportWindow>("TForm_RE_RP_Trouble");
    ASSERT_TRUE(w);
    EXPECT_EQ(condition(w.get()), "");
    EXPECT_EQ(w->rows().rowCount(), 0) << "it opens empty";
    EXPECT_TRUE(pie(*w)->slices().isEmpty());
    trigger(w.get(), "detail"); // nothing on an empty grid
    EXPECT_TRUE(h.dialogsRun.isEmpty());
    auto *brandBox = w->findChild<QCheckBox *>("CheckBox2");
    auto *typeBox = w->findChild<QCheckBox *>("CheckBox3");
    EXPECT_TRUE(brandBox->isChecked() && !brandBox->isEnabled());
    EXPECT_TRUE(!typeBox->isChecked() && typeBox->isEnabled());
    w->findChild<QRadioButton *>("RadioGroup1_1")->setChecked(true);
    EXPECT_TRUE(!brandBox->isChecked() && brandBox->isEnabled());
    EXPECT_TRUE(typeBox->isChecked() && !typeBox->isEnabled());
    w->findChild<QRadioButton *>("RadioGroup1_0")->setChecked(true);

    // No brand chosen: the machines without a brand.
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(condition(w.get()), kJune + " and (a.brandid is null or a.brandid=0)");
    EXPECT_EQ(w->reportNumber(), 9);
    EXPECT_EQ(groups(*w), QStringList{"其它=1"});
    EXPECT_EQ(pie(*w)->title(), "故障分布图--按品牌");
    EXPECT_EQ(w->grid()->column(1).title, "出现次数");
    auto [drilled, codes] = drill(*w);
    EXPECT_EQ(
        drilled,
        " a.billstate=4 " + kJune +
            " and (a.brandid is null or a.brandid=0) and (a.trouble is null or a.trouble='' or a.trouble='其它')");
    EXPECT_EQ(codes, QStringList{"WX3"});

    auto *brands = w->findChild<QComboBox *>("BoxBrand");
    brands->setCurrentIndex(brands->findData(QVariant(brand)));
    press(w.get(), "SpeedButton3");
    const QString within = kJune + " and a.brandid=" + QString::number(brand);
    EXPECT_EQ(condition(w.get()), within);
    EXPECT_EQ(groups(*w), (QStringList{"不制冷=1", "冰箱不制冷=1", "门'坏=1"}));
    choose(*w, "门'坏");
    std::tie(drilled, codes) = drill(*w);
    EXPECT_EQ(drilled, " a.billstate=4 " + within + " and a.trouble='门''坏'");
    EXPECT_EQ(codes, QStringList{"WX4"});
    choose(*w, "不制冷");
    EXPECT_EQ(drill(*w).second, QStringList{"WX1"}) << "the orders the row counted";
}

// A trouble written as 其它 counts in the row 其它 beside the orders without one, and
// that row's 明细 lists them all.
TEST_P(ChartReportForms, TheTroubleRowOthersListsTheOrdersItCounted)
{
    repair("WX7", 4, "2026-06-14 09:00:00", 0, "其它", 0);
    auto w = open<ReportWindow>("TForm_RE_RP_Trouble");
    ASSERT_TRUE(w);
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(groups(*w), QStringList{"其它=2"});
    auto [drilled, codes] = drill(*w);
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (QStringList{"WX3", "WX7"})) << drilled.toStdString();
}

TEST_P(ChartReportForms, SaveWritesTheChartAsABitmapUnderItsTitle)
{
    auto w = open<ReportWindow>("TForm_RE_IS_Installmode");
    ASSERT_TRUE(w);
    w->findChild<QRadioButton *>("RadioGroup1_1")->setChecked(true);
    trigger(w.get(), "refresh");
    QTemporaryDir dir;
    const QString file = dir.filePath("chart.png");
    QString offered;
    const QString unwritable = dir.filePath("none/chart.bmp"); // a folder that does not exist
    std::deque<QString> answers = {QString(), unwritable, file};
    const FileDialogHandler old = setFileDialogHandler(
        [&](QWidget *, FileDialogKind, const QString &, const QString &suggested, const QString &) {
            offered = suggested;
            const QString a = answers.front();
            answers.pop_front();
            return a;
        });
    trigger(w.get(), "export"); // cancelled: nothing written
    EXPECT_EQ(offered, "安装分布图--按安装类别.bmp");
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    trigger(w.get(), "export"); // not written: said so
    EXPECT_EQ(h.texts(), QStringList{"保存失败！"});
    h.clear();
    trigger(w.get(), "export");
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    // A bitmap the disk takes only in part: said so, and the file that was there stays.
    const QString earlier = dir.filePath("earlier.bmp");
    const QByteArray before("the chart saved last week");
    {
        QFile e(earlier);
        ASSERT_TRUE(e.open(QIODevice::WriteOnly) && e.write(before) == before.size());
    }
    answers.push_back(earlier);
    {
        const vendrel::testing::FilesLimitedTo limit(4096);
        trigger(w.get(), "export");
    }
    EXPECT_EQ(h.texts(), QStringList{"保存失败！"});
    QFile e(earlier);
    ASSERT_TRUE(e.open(QIODevice::ReadOnly));
    EXPECT_EQ(e.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList({"earlier*"}, QDir::Files | QDir::Hidden), QStringList{"earlier.bmp"});
    setFileDialogHandler(old);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(2), "BM") << "a bitmap, whatever the extension";
}

// A title holding a folder's separator or a character a workstation refuses in a name is
// offered as a bare name in the dialog's own folder.
TEST_P(ChartReportForms, SaveOffersTheTitleAsABareFileName)
{
    auto w = open<ReportWindow>("TForm_RE_IS_Installmode");
    ASSERT_TRUE(w);
    trigger(w.get(), "refresh");
    const struct {
        QString title, offered;
    } titles[] = {
        {QStringLiteral("销售/退货汇总"), QStringLiteral("销售_退货汇总.bmp")},
        {QStringLiteral("../../安装:分布*图?\n第二行"), QStringLiteral(".._.._安装_分布_图_.bmp")},
        {QStringLiteral("..\n图"), QString()},
    };
    for (const auto &t : titles) {
        SCOPED_TRACE(t.title.toStdString());
        pie(*w)->setSlices(t.title, pie(*w)->slices());
        h.clear();
        trigger(w.get(), "export"); // cancelled
        EXPECT_EQ(h.offered, QStringList{t.offered});
        EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    }
}

TEST_P(ChartReportForms, TheGridShowsBothColumnsAndTheChartHasRoomForItsLegendOfNames)
{
    // Ten groups, some of long names: the legend names every slice one a line at the right,
    // and at the window's smallest size the grid still shows its two columns whole beside a
    // chart of real width (the chart once had a strip with a legend of bare colour boxes).
    int n = 0;
    for (const char *name : {"海信电器股份有限公司家用空调事业部", "美的", "格力电器", "西门子家电（中国）有限公司",
                             "松下", "小天鹅洗衣机", "奥克斯", "TCL"}) {
        const qint64 b = add("insert into aa_brand (name) values (?)", {QString::fromUtf8(name)}, "brandid");
        for (int i = 0; i <= n; ++i)
            repair(QStringLiteral("L%1_%2").arg(n).arg(i).toLatin1().constData(), 4, "2026-06-05 09:00:00", b, nullptr,
                   0);
        ++n;
    }
    auto w = open<ReportWindow>("TForm_RE_RP_Profile");
    ASSERT_TRUE(w);
    ASSERT_TRUE(pie(*w));
    ASSERT_EQ(pie(*w)->slices().size(), 10);
    auto *legend = pie(*w)->findChild<QChartView *>("Chart1")->chart()->legend();
    EXPECT_EQ(legend->alignment(), Qt::AlignRight);
    w->resize(835, 500);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    auto *grid = w->findChild<DataGrid *>();
    ASSERT_NE(grid, nullptr);
    const QHeaderView *header = grid->view()->horizontalHeader();
    EXPECT_LE(header->sectionViewportPosition(1) + header->sectionSize(1), grid->view()->viewport()->width())
        << "服务单数量 cut off";
    EXPECT_GE(pie(*w)->width(), 300);
}

TEST_P(ChartReportForms, TheCalloutsOfSmallSlicesStandClearOfOneAnother)
{
    // One brand of most repairs and seven of one each: the small slices lie side by side,
    // and their callouts once stood on one another.
    int n = 0;
    for (const char *name : {"甲", "乙", "丙", "丁", "戊", "己", "庚"}) {
        const qint64 b = add("insert into aa_brand (name) values (?)", {QString::fromUtf8(name)}, "brandid");
        for (int i = 0; i < (n == 0 ? 60 : 1); ++i)
            repair(QStringLiteral("S%1_%2").arg(n).arg(i).toLatin1().constData(), 4, "2026-06-05 09:00:00", b, nullptr,
                   0);
        ++n;
    }
    auto w = open<ReportWindow>("TForm_RE_RP_Profile");
    ASSERT_TRUE(w);
    for (const QSize size : {QSize(835, 500), QSize(1000, 560)}) {
        SCOPED_TRACE(size.width());
        w->resize(size);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        auto *view = pie(*w)->findChild<QChartView *>("Chart1");
        // The callouts are the texts of the slices' shares; the legend's texts are names.
        const auto callouts = [view] {
            QVector<QRectF> out;
            for (QGraphicsItem *item : view->scene()->items())
                if (auto *t = dynamic_cast<QGraphicsTextItem *>(item);
                    t && t->isVisible() && t->toPlainText().endsWith('%'))
                    out << t->sceneBoundingRect();
            return out;
        };
        const auto clear = [](const QVector<QRectF> &texts) {
            for (int i = 0; i < texts.size(); ++i)
                for (int k = i + 1; k < texts.size(); ++k)
                    if (texts[i].intersects(texts[k]))
                        return false;
            return texts.size() == 9;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return clear(callouts()); }, 5000));
    }
}

TEST(PieCallouts, SlicesOfRoomyShareKeepTheStandardArm)
{
    const QVector<QSizeF> sizes(4, QSizeF(30, 16));
    const QRectF kRoom(-200, -200, 400, 400);
    const reports::Callouts even = reports::calloutArms({1, 1, 1, 1}, 80, sizes, kRoom);
    EXPECT_EQ(even.covered, 0);
    for (double arm : even.arms)
        EXPECT_DOUBLE_EQ(arm, 0.12);
    const reports::Callouts crowded = reports::calloutArms({60, 1, 1, 1}, 80, sizes, kRoom);
    EXPECT_EQ(crowded.covered, 0);
    const QVector<double> &small = crowded.arms;
    EXPECT_DOUBLE_EQ(small[0], 0.12);
    EXPECT_DOUBLE_EQ(small[1], 0.12) << "the first small slice needs no more";
    EXPECT_GT(small[2], small[1]);
    EXPECT_GT(small[3], small[2]);
    EXPECT_GT(reports::calloutArms({60, 1, 1, 1}, 80, sizes, QRectF(-100, -100, 200, 200)).covered, 0)
        << "no room to grow";
}

// Thousands of slices of callouts of many widths, most of them crowded: a text counts
// as covered exactly when it lies on an earlier one, however far apart on the chart the
// two were placed, and every other text stands clear of all before it.
TEST(PieCallouts, ACrowdOfSlicesCountsEveryTextThatLiesOnAnother)
{
    const int n = 3000;
    QVector<double> values(n, 1);
    QVector<QSizeF> sizes;
    for (int i = 0; i < n; ++i) {
        values[i] = i % 50 == 0 ? 400 : 1 + i % 3;
        sizes << QSizeF(20 + (i * 37) % 90, 12 + (i * 11) % 9);
    }
    const reports::Callouts c = reports::calloutArms(values, 120, sizes, QRectF(-400, -250, 800, 500));
    ASSERT_EQ(c.texts.size(), n);
    int covered = 0;
    for (int i = 0; i < n; ++i) {
        bool lies = false;
        for (int k = 0; k < i && !lies; ++k)
            lies = c.texts[k].intersects(c.texts[i]);
        covered += lies;
    }
    EXPECT_EQ(c.covered, covered);
    EXPECT_GT(covered, 0);
    EXPECT_LT(covered, n);
}

VENDREL_LIVE_BACKENDS(ChartReportForms);

} // namespace
