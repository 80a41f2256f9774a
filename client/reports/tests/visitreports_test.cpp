// SPDX-License-Identifier: GPL-3.0-or-later
// 回访明细表 and 回访汇总表 headless through a real server on both backends: the list opens
// on this month's visits and 查询 builds its exact condition (empty texts and quotes, a
// technician on the visited order's work orders); 单据 opens the visited order in the
// viewer of its kind and nothing for another kind; the summary counts by the grouping
// shown at each load, refuses a backward range, and drills into the visits of a row.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QRadioButton>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::ReportWindow;

namespace {

const QString kJune = QStringLiteral(" and a.billdate>='2026-06-01' and a.billdate<='2026-06-20'");

class VisitReportForms : public reporttest::ReportFormTest {
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        service = add("insert into aa_department (name) values ('售后部')", {}, "departmentid");
        phone = add("insert into aa_visittype (name) values ('电话')", {}, "visittypeid");
        const qint64 attitude =
            add("insert into aa_visittitle (name, useflag) values ('服务态度', 0)", {}, "visittitleid");
        pleased =
            add("insert into aa_visitcontent (name, visittitleid) values ('满意', ?)", {attitude}, "visitcontentid");
        technician = add("insert into aa_staff (tablecode, name, technician) values ('T1', '李工', 1)", {}, "staffid");
        express = add("insert into ex_express (billcode) values ('PS1')", {}, "expressid");
        install = add("insert into is_install (billcode) values ('AZ1')", {}, "installid");
        repair = add("insert into rp_repair (billcode) values ('WX1')", {}, "repairid");
        // The technician worked on the installation order, and on the repair order only
        // in an installation work order (which does not count for a repair visit).
        for (const auto &[kind, order] : {std::pair<int, qint64>{0, install}, {0, repair}}) {
            const qint64 w =
                add("insert into aa_workdetail (billtype, referbillid) values (?, ?)", {kind, order}, "workdetailid");
            add("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, technician},
                "worktechnicianid");
        }
        visit("HF1", 0, express, "2026-06-05", service, phone, "O'Neil", {pleased});
        visit("HF2", 1, install, "2026-06-10", 0, phone, "王五", {pleased});
        visit("HF3", 2, repair, "2026-06-12", service, 0, "赵六", {});
        visit("HF4", 1, install, "2026-05-31", 0, phone, "王五", {pleased});
        visit("HF5", 7, repair, "2026-06-15", 0, 0, "钱七", {});
    }
    void visit(const char *code, int kind, qint64 order, const char *day, qint64 department, qint64 form,
               const char *person, const QList<qint64> &results)
    {
        const qint64 id = add("insert into aa_visit (billcode, billtype, referbillid, billdate, departmentid, "
                              "visittypeid, linkman) values (?, ?, ?, ?, ?, ?, ?)",
                              {code, kind, order, day, department > 0 ? QVariant(department) : QVariant(),
                               form > 0 ? QVariant(form) : QVariant(), QString::fromUtf8(person)},
                              "visitid");
        for (qint64 r : results)
            add("insert into aa_visitdetail (visitid, visitcontentid) values (?, ?)", {id, r}, "visitdetailid");
    }
    static QString condition(QWidget *w) { return w->property("ReportCondition").toString(); }
    static void choose(QWidget *w, const char *box, const QString &item)
    {
        auto *c = w->findChild<QComboBox *>(box);
        ASSERT_TRUE(c) << box;
        c->setCurrentIndex(c->findText(item));
        ASSERT_GT(c->currentIndex(), 0) << box;
    }
    // Runs 单据 on the row of the code and answers the form opened (empty: none) and the
    // order it showed.
    std::pair<QString, QString> openOrder(ReportWindow &w, const char *code)
    {
        const QStringList codes = column(w.rows(), "billcode");
        w.rows().setCurrentRow(int(codes.indexOf(QString::fromLatin1(code))));
        h.dialogsRun.clear();
        QString shown;
        h.drivers.push_back([&](QDialog *d) {
            for (const auto *r : d->findChildren<RowSet *>())
                if (r->rowCount() > 0 && !r->fieldValue(u"billcode").toString().isEmpty())
                    shown = r->fieldValue(u"billcode").toString();
            return int(QDialog::Rejected);
        });
        trigger(&w, "detail");
        if (h.dialogsRun.isEmpty())
            h.drivers.clear();
        return {h.dialogsRun.value(0), shown};
    }

    qint64 service = 0, phone = 0, pleased = 0, technician = 0, express = 0, install = 0, repair = 0;
};

TEST_P(VisitReportForms, TheVisitListQueriesItsFiltersAndOpensTheVisitedOrder)
{
    auto w = open<ReportWindow>("TForm_RE_VI_Detail1");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "回访明细表");
    EXPECT_TRUE(w->grid()->toolTip().isEmpty()) << "the visit grids carry no hint";
    EXPECT_EQ(condition(w.get()), " 1=1" + kJune);
    EXPECT_EQ(column(w->rows(), "billcode"), (QStringList{"HF1", "HF2", "HF3", "HF5"}));
    EXPECT_EQ(column(w->rows(), "by_visitcontent"), (QStringList{"服务态度：满意", "服务态度：满意", "", ""}));

    // An empty 被回访人 keeps every visit with a person; a quote is doubled.
    tick(w.get(), "CheckBox4", true);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(condition(w.get()), " 1=1" + kJune + " and a.linkman like '%%' escape '\\'");
    EXPECT_EQ(w->rows().rowCount(), 4);
    type(w.get(), "Edit2", "O'Neil");
    tick(w.get(), "CheckBox5", true); // no department chosen: adds nothing
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(condition(w.get()), " 1=1" + kJune + " and a.linkman like '%O''Neil%' escape '\\'");
    EXPECT_EQ(column(w->rows(), "billcode"), QStringList{"HF1"});

    // The content, the kind and the technician, in the list's order of fragments.
    tick(w.get(), "CheckBox4", false);
    tick(w.get(), "CheckBox8", true);
    choose(w.get(), "BoxVisitcontent", "满意");
    tick(w.get(), "CheckBox11", true);
    choose(w.get(), "ComboBox1", "李工");
    press(w.get(), "SpeedButton3");
    const QString content = QStringLiteral(" and exists(select 1 from aa_visitdetail x where a.visitid=x.visitid and "
                                           "x.visitcontentid=%1)")
                                .arg(pleased);
    const QString worked = QStringLiteral(" and exists(select 1 from aa_workdetail x left join aa_worktechnician y on "
                                          "x.workdetailid=y.workdetailid where ((a.billtype=1 and x.billtype=0) or "
                                          "(a.billtype=2 and x.billtype=1)) and a.referbillid=x.referbillid and "
                                          "y.technicianid=%1)")
                               .arg(technician);
    EXPECT_EQ(condition(w.get()), " 1=1" + kJune + content + worked);
    EXPECT_EQ(column(w->rows(), "billcode"), QStringList{"HF2"});
    tick(w.get(), "CheckBox8", false);
    tick(w.get(), "CheckBox7", true);
    choose(w.get(), "BoxBillType", "配送回访");
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(condition(w.get()), " 1=1" + kJune + " and a.billtype=0" + worked);
    EXPECT_TRUE(w->rows().isEmpty()) << "a delivery visit has no technician";
    trigger(w.get(), "detail");
    EXPECT_TRUE(h.dialogsRun.isEmpty()) << "单据 on an empty list";

    // 单据: the viewer of the visit's kind with its order; another kind opens nothing.
    tick(w.get(), "CheckBox7", false);
    tick(w.get(), "CheckBox11", false);
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(w->rows().rowCount(), 4);
    EXPECT_EQ(openOrder(*w, "HF1"), std::make_pair(QStringLiteral("TForm_EX_Detail"), QStringLiteral("PS1")));
    EXPECT_EQ(openOrder(*w, "HF2"), std::make_pair(QStringLiteral("TForm_IS_Detail"), QStringLiteral("AZ1")));
    EXPECT_EQ(openOrder(*w, "HF3"), std::make_pair(QStringLiteral("TForm_RP_Detail"), QStringLiteral("WX1")));
    EXPECT_EQ(openOrder(*w, "HF5"), std::make_pair(QString(), QString()));
}

// A visit whose form is 0 (as older data hold it) counts in the row of the visits
// without a form, and that row's 明细 lists it.
TEST_P(VisitReportForms, TheRowWithoutAFormListsTheVisitsItCounted)
{
    const qint64 zero = add("insert into aa_visit (billcode, billtype, referbillid, billdate, visittypeid, linkman) "
                            "values ('HF6', 2, ?, '2026-06-16', 0, '孙八')",
                            {repair}, "visitid");
    ASSERT_GT(zero, 0);
    auto w = open<ReportWindow>("TForm_RE_VI_Total");
    ASSERT_TRUE(w);
    w->findChild<QRadioButton *>("RadioGroup1_2")->setChecked(true);
    trigger(w.get(), "refresh");
    ASSERT_EQ(w->rows().rowCount(), 2);
    w->rows().setCurrentRow(0);
    ASSERT_EQ(w->rows().fieldValue(u"by_id").toInt(), 0);
    EXPECT_EQ(w->rows().fieldValue(u"by_count1").toInt(), 3);
    QStringList listed;
    h.drivers.push_back([&](QDialog *d) {
        if (auto *r = qobject_cast<ReportWindow *>(d))
            listed = column(r->rows(), "billcode");
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (QStringList{"HF3", "HF5", "HF6"}));
}

TEST_P(VisitReportForms, TheSummaryCountsByTheGroupingShownAndDrillsIntoTheRowsVisits)
{
    auto w = open<ReportWindow>("TForm_RE_VI_Total");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "回访汇总表");
    EXPECT_TRUE(w->grid()->toolTip().isEmpty());
    const QString june = QStringLiteral(" and d.billdate>='2026-06-01' and d.billdate<='2026-06-20'");
    EXPECT_EQ(condition(w.get()), june);
    EXPECT_EQ(column(w->rows(), "by_name"), QStringList{"服务态度"});
    EXPECT_EQ(w->rows().fieldValue(u"by_count1").toInt(), 2);
    EXPECT_EQ(w->grid()->footerText(w->grid()->findColumn("by_count3")).toInt(), 1);

    // 按形式 with 刷新 only: the new grouping, the same condition; 明细 of the visits
    // without a form.
    w->findChild<QRadioButton *>("RadioGroup1_2")->setChecked(true);
    trigger(w.get(), "refresh");
    EXPECT_EQ(w->reportNumber(), 2);
    ASSERT_EQ(w->rows().rowCount(), 2);
    w->rows().setCurrentRow(0);
    ASSERT_EQ(w->rows().fieldValue(u"by_id").toInt(), 0);
    QString drilled;
    QStringList listed;
    const auto drill = [&] {
        h.drivers.push_back([&](QDialog *d) {
            drilled = condition(d);
            if (auto *r = qobject_cast<ReportWindow *>(d)) {
                listed = column(r->rows(), "billcode");
                EXPECT_TRUE(r->grid()->toolTip().isEmpty());
            }
            return int(QDialog::Rejected);
        });
        trigger(w.get(), "detail");
    };
    drill();
    EXPECT_EQ(drilled, " 1=1" + kJune + " and (a.visittypeid is null or a.visittypeid=0)");
    EXPECT_EQ(listed, (QStringList{"HF3", "HF5"}));
    w->rows().setCurrentRow(1);
    drill();
    EXPECT_EQ(drilled, " 1=1" + kJune + QStringLiteral(" and a.visittypeid=%1").arg(phone));
    EXPECT_EQ(listed, (QStringList{"HF1", "HF2"}));

    // A backward range is refused and nothing is loaded.
    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 6, 21));
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(h.last(), "制单日期错误，请重新选择！");
    EXPECT_EQ(condition(w.get()), june);

    // Without the date: every visit, and a drill-down without a date either; the
    // department narrows both.
    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 6, 1));
    tick(w.get(), "CheckBox1", false);
    tick(w.get(), "CheckBox5", true);
    choose(w.get(), "BoxDepartment", "售后部");
    w->findChild<QRadioButton *>("RadioGroup1_1")->setChecked(true);
    press(w.get(), "SpeedButton3");
    const QString department = QStringLiteral(" and d.departmentid=%1").arg(service);
    EXPECT_EQ(condition(w.get()), department);
    ASSERT_EQ(column(w->rows(), "by_name"), QStringList{"满意"});
    drill();
    EXPECT_EQ(drilled, QStringLiteral(" 1=1 and a.departmentid=%1 and exists(select 1 from aa_visitdetail x where "
                                      "a.visitid=x.visitid and x.visitcontentid=%2)")
                           .arg(service)
                           .arg(pleased));
    EXPECT_EQ(listed, QStringList{"HF1"});

    // A backward range is refused while 回访日期 is clear too, and nothing is loaded.
    const auto shown = h.shown.size();
    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 6, 21));
    w->findChild<QRadioButton *>("RadioGroup1_0")->setChecked(true);
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(h.shown.size(), shown + 1);
    EXPECT_EQ(h.last(), "制单日期错误，请重新选择！");
    EXPECT_EQ(condition(w.get()), department);
    EXPECT_EQ(column(w->rows(), "by_name"), QStringList{"满意"});
}

VENDREL_LIVE_BACKENDS(VisitReportForms);

} // namespace
