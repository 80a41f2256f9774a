// SPDX-License-Identifier: GPL-3.0-or-later
// The vehicle archive and chooser over a real server: searches find vehicles in use,
// the stopped ones are listed apart and in red, and the chooser finds the first vehicle.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/frametest.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "server/core/clock.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;

namespace {

class Vehicles : public frametest::AreaFormTest {
protected:
    void seed()
    {
        loginOperator({"2402602", "2402603", "2402604", "2402605"}, QStringLiteral("车管"));
        const qint64 dept =
            add("insert into aa_department (name, namecode) values ('配送部', 'PSB')", {}, "departmentid");
        const qint64 driver = add("insert into aa_staff (tablecode, name, namecode, loginpwd) values ('D', '司机甲', "
                                  "'SJJ', 'x')",
                                  {}, "staffid");
        const struct {
            const char *carno, *color, *remark;
            int useflag;
            bool inDept;
        } rows[] = {{"京A10001", "白", "100%新", 0, true},
                    {"京A10002", "红", "旧车", 0, false},
                    {"京B20001", "白", "停了", 1, true}};
        for (const auto &r : rows)
            add("insert into oa_vehicle (carno, color, remark, useflag, departmentid, salesmanid) values (?, ?, ?, ?, "
                "?, ?)",
                {QString::fromUtf8(r.carno), QString::fromUtf8(r.color), QString::fromUtf8(r.remark), r.useflag,
                 r.inDept ? QVariant(dept) : QVariant(), driver},
                "vehicleid");
    }
    static QStringList plates(frames::PagedList &list)
    {
        QStringList out = frametest::column(list.rows(), QStringLiteral("carno"));
        std::sort(out.begin(), out.end());
        return out;
    }
};

} // namespace

TEST_P(Vehicles, ArchiveSearchesVehiclesInUse)
{
    vendrel::client::testing::Headless h;
    seed();
    auto list = frametest::open<frames::PagedList>("TForm_OA_Vehicle");
    ASSERT_TRUE(list);
    // It opens on every vehicle, the stopped one among them in red.
    EXPECT_EQ(plates(*list), (QStringList{"京A10001", "京A10002", "京B20001"}));
    for (int r = 0; r < list->rows().rowCount(); ++r)
        EXPECT_EQ(list->declaration().redText(list->rows(), r),
                  list->rows().value(r, list->rows().fieldIndex(u"carno")).toString() == "京B20001");
    frametest::trigger(list.get(), frames::cmd::refresh);
    EXPECT_EQ(plates(*list), (QStringList{"京A10001", "京A10002", "京B20001"}));
    const struct {
        int mode;
        const char *text;
        QStringList want;
    } cases[] = {
        {0, "A1000", {"京A10001", "京A10002"}},
        {0, "B2", {}}, // stopped: not found by a search
        {4, "白", {"京A10001"}},
        {25, "PSB", {"京A10001"}},
        {26, "司机", {"京A10001", "京A10002"}},
        {32, "100%", {"京A10001"}},
        {32, "%旧", {}}, // a typed % matches itself only
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text));
        frametest::searchList(list.get(), c.mode, QString::fromUtf8(c.text));
        EXPECT_EQ(plates(*list), c.want);
    }
    // A date and the mileage are matched as the texts they are stored as.
    add("insert into oa_vehicle (carno, shoppingdate, maintenancemileage) values ('津C1', ?, 1234.5)",
        {QDate(2024, 5, 6)}, "vehicleid");
    const struct {
        int mode;
        const char *text;
    } stored[] = {{18, "2024-05"}, {21, "1234"}};
    for (const auto &c : stored) {
        SCOPED_TRACE(std::string(c.text));
        frametest::searchList(list.get(), c.mode, QString::fromUtf8(c.text));
        EXPECT_EQ(plates(*list), QStringList{"津C1"});
    }
    auto *box = list->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 35);
    box->setCurrentIndex(33);
    emit box->activated(33);
    EXPECT_EQ(plates(*list), QStringList{"京B20001"});
    EXPECT_TRUE(list->declaration().redText(list->rows(), 0));
    box->setCurrentIndex(34);
    emit box->activated(34);
    EXPECT_EQ(plates(*list), (QStringList{"京A10001", "京A10002", "津C1"}));
}

TEST_P(Vehicles, ChooserFindsTheFirstVehicleAndOnlyThoseInUse)
{
    vendrel::client::testing::Headless h;
    seed();
    auto chooser = frametest::open<frames::PagedList>("TForm_OA_Vehicle_Select1");
    ASSERT_TRUE(chooser);
    EXPECT_EQ(plates(*chooser), (QStringList{"京A10001", "京A10002"}));
    ASSERT_EQ(count("select min(vehicleid) from oa_vehicle"), 1);
    frametest::type(chooser.get(), QStringLiteral("Edit1"), QStringLiteral("京"));
    frametest::trigger(chooser.get(), QStringLiteral("search"));
    EXPECT_EQ(plates(*chooser), (QStringList{"京A10001", "京A10002"}));
    frametest::type(chooser.get(), QStringLiteral("Edit1"), QStringLiteral("配送"));
    frametest::trigger(chooser.get(), QStringLiteral("search"));
    EXPECT_EQ(plates(*chooser), QStringList{"京A10001"});

    // Each of the five user fields is searched, of vehicles in use only.
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        const QString plate = QStringLiteral("京C3000%1").arg(i), field = QStringLiteral("userdef%1").arg(i);
        for (int useflag : {0, 1})
            add(QStringLiteral("insert into oa_vehicle (carno, useflag, %1) values (?, ?, ?)").arg(field),
                {useflag ? plate + QStringLiteral("停") : plate, useflag, QStringLiteral("冷藏%1号").arg(i)},
                "vehicleid");
        frametest::type(chooser.get(), QStringLiteral("Edit1"), QStringLiteral("藏%1").arg(i));
        frametest::trigger(chooser.get(), QStringLiteral("search"));
        EXPECT_EQ(plates(*chooser), QStringList{plate});
    }
}

// The chooser's search box: Enter in it searches, and a search from 查询(&F) puts the
// focus back into it with the caret after the text, ready for the next one; 确定 on an
// empty list closes the chooser with nothing chosen.
TEST_P(Vehicles, TheChooserSearchesFromItsBoxAndConfirmsOnlyARow)
{
    vendrel::client::testing::Headless h;
    seed();
    auto chooser = frametest::open<frames::PagedList>("TForm_OA_Vehicle_Select1");
    ASSERT_TRUE(chooser);
    chooser->show();
    chooser->activateWindow();
    auto *edit = chooser->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(chooser->focusWidget(), edit);

    edit->setText(QStringLiteral("A10002"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(plates(*chooser), QStringList{"京A10002"});

    edit->setText(QStringLiteral("京A"));
    edit->setCursorPosition(0);
    chooser->findChild<QWidget *>(QStringLiteral("DBGridEh1"))->setFocus();
    frametest::trigger(chooser.get(), QStringLiteral("search"));
    EXPECT_EQ(plates(*chooser), (QStringList{"京A10001", "京A10002"}));
    EXPECT_EQ(chooser->focusWidget(), edit);
    EXPECT_EQ(edit->cursorPosition(), edit->text().size());

    edit->setText(QStringLiteral("没有这辆车"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(chooser->rows().isEmpty());
    frametest::trigger(chooser.get(), QStringLiteral("confirm"));
    EXPECT_FALSE(chooser->property("Confirmed").toBool());
    EXPECT_FALSE(chooser->isVisible());
}

// A vehicle that a delivery order names stays, by 删除 and by 全部删除: the server's
// refusal is shown and the list keeps its rows; a vehicle no order names is deleted.
TEST_P(Vehicles, AVehicleADeliveryOrderNamesIsKept)
{
    vendrel::client::testing::Headless h;
    seed();
    const QVariant named = server->scalar("select vehicleid from oa_vehicle where carno = '京A10001'");
    add("insert into ex_express (billcode, vehicleid) values ('PS1', ?)", {named}, "expressid");
    auto list = frametest::open<frames::PagedList>("TForm_OA_Vehicle");
    ASSERT_TRUE(list);
    const QString kept = QStringLiteral("该记录已在【配送单】中使用，不能删除！");
    RowSet &rows = list->rows();
    rows.setCurrentRow(rows.find(rows.fieldIndex(QStringLiteral("carno")), QStringLiteral("京A10001")));
    frametest::trigger(list.get(), frames::cmd::remove);
    EXPECT_EQ(h.texts().value(1), kept) << h.texts().join('|').toStdString();
    EXPECT_EQ(plates(*list), (QStringList{"京A10001", "京A10002", "京B20001"}));
    h.clear();
    frametest::trigger(list.get(), frames::cmd::removeAll);
    EXPECT_EQ(h.texts().value(1), kept) << h.texts().join('|').toStdString();
    EXPECT_EQ(plates(*list), (QStringList{"京A10001", "京A10002", "京B20001"}));
    EXPECT_EQ(count("select count(*) from oa_vehicle"), 3);

    rows.setCurrentRow(rows.find(rows.fieldIndex(QStringLiteral("carno")), QStringLiteral("京A10002")));
    h.clear();
    frametest::trigger(list.get(), frames::cmd::remove);
    EXPECT_EQ(h.texts().size(), 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(plates(*list), (QStringList{"京A10001", "京B20001"}));
    EXPECT_EQ(count("select count(*) from oa_vehicle where carno = '京A10002'"), 0);
}

// The archive and the trips keep at least 835 by 500 pixels, the chooser, a dialog over
// a delivery bill, 635 by 500: a smaller size snaps back.
TEST_P(Vehicles, TheWindowsKeepTheirLeastSizes)
{
    vendrel::client::testing::Headless h;
    seed();
    const struct {
        const char *form;
        QSize least;
    } cases[] = {{"TForm_OA_Vehicle", {835, 500}},
                 {"TForm_OA_Vehicle_Query", {835, 500}},
                 {"TForm_OA_Vehicle_Select1", {635, 500}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto w = frametest::open<frames::PagedList>(c.form);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->minimumSize(), c.least);
        w->resize(300, 200);
        EXPECT_GE(w->width(), c.least.width());
        EXPECT_GE(w->height(), c.least.height());
    }
}

// 出车情况: the delivery orders that name a vehicle, of the server's day, month or all
// time; a new period drops the search, every search keeps the period; Enter walks from
// the period box to the search modes.
TEST_P(Vehicles, TripsListThePeriodOfTheServersDate)
{
    vendrel::client::testing::Headless h;
    seed();
    server->clock().set(QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
    const qint64 customer =
        add("insert into aa_company (name, namecode, customer) values ('甲公司', 'JGS', 1)", {}, "companyid");
    const struct {
        const char *code;
        const char *carno; // none: no vehicle
        QDateTime at;
    } orders[] = {{"PS1", "京A10001", QDateTime(QDate(2026, 3, 5), QTime(9, 0))},
                  {"PS2", "京A10002", QDateTime(QDate(2026, 3, 1), QTime(18, 0))},
                  {"PS3", "京B20001", QDateTime(QDate(2026, 1, 10), QTime(8, 0))},
                  {"PS4", nullptr, QDateTime(QDate(2026, 3, 5), QTime(8, 0))}};
    for (const auto &o : orders) {
        const QVariant vehicle =
            o.carno ? server->scalar("select vehicleid from oa_vehicle where carno = ?", {QString::fromUtf8(o.carno)})
                    : QVariant();
        add("insert into ex_express (billcode, billtype, vehicleid, billdate, customerid, linkman) values (?, 0, ?, ?, "
            "?, '张三')",
            {QString::fromLatin1(o.code), vehicle, o.at, customer}, "expressid");
    }
    auto list = frametest::open<frames::PagedList>("TForm_OA_Vehicle_Query");
    ASSERT_TRUE(list);
    auto codes = [&] {
        QStringList c = frametest::column(list->rows(), QStringLiteral("by_billcode"));
        c.sort();
        return c;
    };
    auto *period = list->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    auto *modes = list->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    ASSERT_TRUE(period && modes);
    ASSERT_EQ(modes->count(), 20);
    // 明细, 导出 and 退出 stand in this order at the right of the top bar, with the period.
    {
        list->show();
        QStringList shown;
        int lastX = -1;
        for (const char *name : {"BitBtn1", "BitBtn2", "SpBtClose"}) {
            auto *b = list->findChild<QToolButton *>(QString::fromLatin1(name));
            ASSERT_NE(b, nullptr) << name;
            EXPECT_EQ(b->parentWidget(), period->parentWidget()) << name;
            EXPECT_GT(b->mapTo(list.get(), QPoint()).x(), lastX) << name;
            lastX = b->mapTo(list.get(), QPoint()).x();
            shown << b->text();
        }
        EXPECT_EQ(shown, (QStringList{"明细", "导出", "退出"}));
    }
    EXPECT_EQ(codes(), QStringList{"PS1"});
    const struct {
        int period;
        int mode; // -1: the period chosen alone
        const char *text;
        QStringList want;
    } cases[] = {
        {1, -1, "", {"PS1", "PS2"}},
        {2, -1, "", {"PS1", "PS2", "PS3"}},
        {2, 2, "B2", {"PS3"}},           // 按车牌号查询: the stopped vehicle's trip is listed
        {1, 2, "A1", {"PS1", "PS2"}},    // the period stays behind the search
        {2, 5, "JG", {"PS1", "PS2", "PS3"}}, // 按客户名称查询 by name or initials
        {2, 18, "100%", {"PS1"}},        // 按备注查询: the vehicle's remark, % typed matches itself
        {2, 18, "%旧", {}},
        {0, 1, "2026-03", {"PS1"}},      // 按制单日期查询 within today
        {2, -1, "", {"PS1", "PS2", "PS3"}}, // a new period drops the text
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.period) + "/" + std::to_string(c.mode));
        period->setCurrentIndex(c.period);
        emit period->activated(c.period);
        if (c.mode >= 0)
            frametest::searchList(list.get(), c.mode, QString::fromUtf8(c.text));
        EXPECT_EQ(codes(), c.want);
    }
    // A search in 显示全部 lists the whole period, whatever is typed.
    frametest::searchList(list.get(), 2, QStringLiteral("A10002"));
    EXPECT_EQ(codes(), QStringList{"PS2"});
    frametest::searchList(list.get(), 19, QStringLiteral("A10002"));
    EXPECT_EQ(codes(), (QStringList{"PS1", "PS2", "PS3"}));
    // A stopped vehicle's trip in red.
    for (int r = 0; r < list->rows().rowCount(); ++r)
        EXPECT_EQ(list->declaration().redText(list->rows(), r),
                  list->rows().value(r, list->rows().fieldIndex(u"by_billcode")).toString() == "PS3");

    period->setFocus();
    QTest::keyClick(period, Qt::Key_Return);
    EXPECT_EQ(list->focusWidget(), modes);

    // 明细 on an empty list does nothing.
    frametest::searchList(list.get(), 0, QStringLiteral("没有"));
    ASSERT_TRUE(list->rows().isEmpty());
    h.clear();
    frametest::trigger(list.get(), QStringLiteral("N1"));
    EXPECT_TRUE(h.texts().isEmpty() && h.dialogsRun.isEmpty());
}

// The vehicle editor: a date is kept only while ticked and a cleared one is stored as
// NULL; the salesman list offers the salesmen of the chosen department, and choosing a
// salesman sets his department.
TEST_P(Vehicles, EditorClearsDatesAndNarrowsSalesmenByDepartment)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402602", "2402603", "2402604", "2402605"}, QStringLiteral("车管"));
    const qint64 delivery = add("insert into aa_department (name) values ('配送部')", {}, "departmentid");
    const qint64 service = add("insert into aa_department (name) values ('售后部')", {}, "departmentid");
    auto staff = [&](const char *code, const char *name, int salesman, qint64 department) {
        return add("insert into aa_staff (tablecode, name, salesman, useflag, departmentid) values (?, ?, ?, 0, ?)",
                   {QString::fromLatin1(code), QString::fromUtf8(name), salesman, department}, "staffid");
    };
    const qint64 first = staff("S1", "送货甲", 1, delivery);
    staff("S2", "售后乙", 1, service);
    staff("S3", "内勤丙", 0, delivery);
    auto list = frametest::open<frames::PagedList>("TForm_OA_Vehicle");
    ASSERT_TRUE(list);

    auto items = [](QComboBox *box) {
        box->showPopup();
        box->hidePopup();
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            if (!box->itemText(i).isEmpty())
                out << box->itemText(i);
        return out;
    };
    auto choose = [](QComboBox *box, const QString &text) {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
        emit box->activated(i);
    };
    QStringList offered, narrowed;
    QString departmentAfterPick;
    h.drivers.push_back([&](QDialog *d) {
        frametest::type(d, QStringLiteral("carno"), QStringLiteral("京Z9"));
        auto *bought = d->findChild<QWidget *>(QStringLiteral("shoppingdate"));
        frametest::tick(d, QStringLiteral("shoppingdateCheck"), true);
        bought->findChild<QDateEdit *>()->setDate(QDate(2024, 5, 6));
        auto *department = d->findChild<QComboBox *>(QStringLiteral("departmentid"));
        auto *salesman = d->findChild<QComboBox *>(QStringLiteral("salesmanid"));
        offered = items(salesman);
        choose(salesman, QStringLiteral("售后乙"));
        departmentAfterPick = department->currentText();
        choose(department, QStringLiteral("配送部"));
        narrowed = items(salesman);
        choose(salesman, QStringLiteral("送货甲"));
        frametest::press(d, QStringLiteral("saveExit"));
        return d->result();
    });
    frametest::trigger(list.get(), frames::cmd::add);
    EXPECT_TRUE(offered.contains("送货甲") && offered.contains("售后乙") && !offered.contains("内勤丙"))
        << offered.join('|').toStdString();
    EXPECT_EQ(departmentAfterPick, QStringLiteral("售后部"));
    EXPECT_EQ(narrowed, QStringList{"送货甲"});
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from oa_vehicle where carno = '京Z9' and departmentid = ? and salesmanid = ? and "
                    "shoppingdate is not null and repairdate is null and annualinspection is null",
                    {delivery, first}),
              1);
    EXPECT_EQ(server->scalar("select shoppingdate from oa_vehicle where carno = '京Z9'").toDate(), QDate(2024, 5, 6));

    // Clearing the date stores NULL; the salesman shown from the row stays his.
    ASSERT_EQ(list->rows().rowCount(), 1);
    h.drivers.push_back([&](QDialog *d) {
        frametest::tick(d, QStringLiteral("shoppingdateCheck"), false);
        frametest::press(d, QStringLiteral("saveExit"));
        return d->result();
    });
    frametest::trigger(list.get(), frames::cmd::edit);
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from oa_vehicle where carno = '京Z9' and shoppingdate is null and salesmanid = ?",
                    {first}),
              1);
}

// Enter walks the vehicle editor (captioned as the archive) in the record's order, page
// 基本信息 and then page 人员信息, past the stop flag, and ends on 保存新增; the 地址
// link tells what a click does.
TEST_P(Vehicles, EnterWalksTheEditorInTheRecordsOrder)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402602", "2402603", "2402604", "2402605"}, QStringLiteral("车管"));
    auto list = frametest::open<frames::PagedList>("TForm_OA_Vehicle");
    ASSERT_TRUE(list);
    const QStringList fields{"carno",       "vehicletype",       "appearance",         "color",
                             "frameno",     "transportationno",  "engineno",           "shoppingdate",
                             "qualifiedno", "repairdate",        "maintenancedate",    "maintenancemileage",
                             "nextmaintenancedate", "quarterdetection", "annualinspection", "remark",
                             "useflag",     "linkman",           "phone",              "adr",
                             "driver",      "driverphone",       "licenseno",          "permissionvehicle",
                             "vehicleno",   "departmentid",      "salesmanid",         "userdef1",
                             "userdef2",    "userdef3",          "userdef4",           "userdef5"};
    // The field, or the button, that holds the focus.
    auto focused = [&](QDialog *d) {
        for (QWidget *w = d->focusWidget(); w && w != d; w = w->parentWidget())
            if (fields.contains(w->objectName()) || qobject_cast<QPushButton *>(w))
                return w->objectName();
        return QStringLiteral("none");
    };
    QStringList walked;
    QString caption, addressTip;
    h.drivers.push_back([&](QDialog *d) {
        caption = d->windowTitle();
        if (auto *link = d->findChild<QWidget *>(QStringLiteral("Panel5")))
            addressTip = link->toolTip();
        d->activateWindow();
        QWidget *at = d->findChild<QWidget *>(QStringLiteral("carno"));
        at->setFocus();
        walked << focused(d);
        for (int i = 0; i < fields.size() && walked.last() != QLatin1String("saveNew"); ++i) {
            QTest::keyClick(d->focusWidget(), Qt::Key_Return);
            walked << focused(d);
        }
        return int(QDialog::Rejected);
    });
    frametest::trigger(list.get(), frames::cmd::add);
    QStringList want = fields;
    want.removeAll(QStringLiteral("useflag"));
    want << QStringLiteral("saveNew");
    EXPECT_EQ(walked.join(QLatin1Char(' ')), want.join(QLatin1Char(' ')));
    EXPECT_EQ(caption, QStringLiteral("车辆档案"));
    EXPECT_EQ(addressTip, QStringLiteral("点击选择详细地址"));
}

// The texts are checked in the record's order with 备注 last: of two texts too long the
// first in that order is reported, its page brought forward and its box focused;
// nothing is saved.
TEST_P(Vehicles, TheFirstTooLongTextInTheCheckOrderIsReported)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402602", "2402603", "2402604", "2402605"}, QStringLiteral("车管"));
    auto list = frametest::open<frames::PagedList>("TForm_OA_Vehicle");
    ASSERT_TRUE(list);
    const struct {
        QStringList tooLong;
        const char *message, *focus;
        int page;
    } cases[] = {
        {{"remark", "linkman"}, "联系人太长，请重新输入！", "linkman", 1},
        {{"remark", "userdef5"}, "自定义5太长，请重新输入！", "userdef5", 1},
        {{"remark", "qualifiedno"}, "合格证号太长，请重新输入！", "qualifiedno", 0},
        {{"remark"}, "备注太长！", "remark", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.focus);
        QString focused;
        int page = -1;
        h.clear();
        h.drivers.push_back([&](QDialog *d) {
            d->activateWindow();
            for (const QString &field : c.tooLong)
                frametest::type(d, field, QString(field == QLatin1String("remark") ? 501 : 51, QLatin1Char('x')));
            auto *pages = d->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
            pages->setCurrentIndex(1 - c.page);
            frametest::press(d, QStringLiteral("saveNew"));
            for (QWidget *w = d->focusWidget(); w && w != d && focused.isEmpty(); w = w->parentWidget())
                if (c.focus == w->objectName())
                    focused = w->objectName();
            page = pages->currentIndex();
            return int(QDialog::Rejected);
        });
        frametest::trigger(list.get(), frames::cmd::add);
        EXPECT_EQ(h.texts().value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(focused, QString::fromLatin1(c.focus));
        EXPECT_EQ(page, c.page);
    }
    EXPECT_EQ(count("select count(*) from oa_vehicle"), 0);
}

// A vehicle saved through the editor stands in the list with its author and the day it
// was entered, as the server stamped them. The editor's 制单人 box, read-only, shows the
// operator for a new vehicle and the author for one on file; the plate's caption is red.
TEST_P(Vehicles, ANewVehicleShowsItsAuthorAndDay)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402602", "2402603", "2402604", "2402605"}, QStringLiteral("车管"));
    auto list = frametest::open<frames::PagedList>("TForm_OA_Vehicle");
    ASSERT_TRUE(list);
    QString author, authorAfterSave, plateStyle;
    bool authorEditable = true;
    h.drivers.push_back([&](QDialog *d) {
        auto *box = d->findChild<QLineEdit *>(QStringLiteral("by_op"));
        if (!box)
            return int(QDialog::Rejected);
        author = box->text();
        authorEditable = box->isEnabled() && !box->isReadOnly();
        plateStyle = d->findChild<QLabel *>(QStringLiteral("label_carno"))->styleSheet();
        frametest::type(d, QStringLiteral("carno"), QStringLiteral("B1"));
        frametest::press(d, QStringLiteral("saveNew"));
        authorAfterSave = box->text();
        frametest::type(d, QStringLiteral("carno"), QStringLiteral("A12345"));
        frametest::press(d, QStringLiteral("saveExit"));
        return d->result();
    });
    frametest::trigger(list.get(), frames::cmd::add);
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(author, QStringLiteral("车管"));
    EXPECT_EQ(authorAfterSave, QStringLiteral("车管"));
    EXPECT_FALSE(authorEditable);
    EXPECT_TRUE(plateStyle.contains(QStringLiteral("red"))) << plateStyle.toStdString();
    ASSERT_EQ(count("select count(*) from oa_vehicle"), 2);

    ASSERT_EQ(count("select count(*) from oa_vehicle where carno = 'A12345' and opid = ?",
                    {clientContext().currentStaffId()}),
              1);
    const RowSet &rows = list->rows();
    ASSERT_EQ(rows.rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(rows.value(r, u"by_op").toString(), QStringLiteral("车管"));
        EXPECT_EQ(rows.value(r, u"opid").toLongLong(), clientContext().currentStaffId());
        EXPECT_FALSE(rows.value(r, u"billdate").toString().isEmpty());
    }

    // A vehicle another operator entered shows him; an unchanged save sends nothing.
    const qint64 other =
        add("insert into aa_staff (tablecode, name, loginpwd) values ('Q', '老李', 'x')", {}, "staffid");
    add("insert into oa_vehicle (carno, opid) values ('C9', ?)", {other}, "vehicleid");
    frametest::trigger(list.get(), frames::cmd::refresh);
    const int c9 = rows.find(rows.fieldIndex(QStringLiteral("carno")), QStringLiteral("C9"));
    ASSERT_GE(c9, 0);
    list->rows().setCurrentRow(c9);
    h.drivers.push_back([&](QDialog *d) {
        author = d->findChild<QLineEdit *>(QStringLiteral("by_op"))->text();
        frametest::press(d, QStringLiteral("saveExit"));
        return d->result();
    });
    frametest::trigger(list.get(), frames::cmd::edit);
    EXPECT_EQ(author, QStringLiteral("老李"));
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from oa_vehicle where carno = 'C9' and opid = ? and updateopid is null", {other}),
              1);
}

// The day a new vehicle was entered and the time it was last changed are the ones the
// server stamped, when the workstation's clock is a day behind or ahead of the server's:
// its list row shows the day and the time stored.
TEST_P(Vehicles, ANewVehicleShowsTheServersDayAndTimeWhateverTheWorkstationsClock)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402602", "2402603", "2402604", "2402605"}, QStringLiteral("车管"));
    const QDate serverDay(2026, 3, 5);
    server->clock().set(QDateTime(serverDay, QTime(12, 0)));
    const struct {
        int workstationOff;
        const char *carno;
    } cases[] = {{-1, "A1"}, {1, "A2"}};
    for (const auto &c : cases) {
        const ClockStandsStill clock(QDateTime(serverDay.addDays(c.workstationOff), QTime(12, 0)));
        auto list = frametest::open<frames::PagedList>("TForm_OA_Vehicle");
        ASSERT_TRUE(list);
        h.drivers.push_back([&](QDialog *d) {
            frametest::type(d, QStringLiteral("carno"), QString::fromLatin1(c.carno));
            frametest::press(d, QStringLiteral("saveExit"));
            return d->result();
        });
        frametest::trigger(list.get(), frames::cmd::add);
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
        EXPECT_EQ(
            server->scalar("select billdate from oa_vehicle where carno = ?", {QString::fromLatin1(c.carno)}).toDate(),
            serverDay);
        const RowSet &rows = list->rows();
        const int row = rows.find(rows.fieldIndex(QStringLiteral("carno")), QString::fromLatin1(c.carno));
        ASSERT_GE(row, 0) << c.carno;
        EXPECT_EQ(rows.value(row, u"billdate").toDate().toString(Qt::ISODate).toStdString(),
                  serverDay.toString(Qt::ISODate).toStdString())
            << c.workstationOff;
        const std::string serverTime = QDateTime(serverDay, QTime(12, 0)).toString(Qt::ISODate).toStdString();
        EXPECT_EQ(server->scalar("select updatetime from oa_vehicle where carno = ?", {QString::fromLatin1(c.carno)})
                      .toDateTime()
                      .toString(Qt::ISODate)
                      .toStdString(),
                  serverTime);
        EXPECT_EQ(rows.value(row, u"updatetime").toDateTime().toString(Qt::ISODate).toStdString(), serverTime)
            << c.workstationOff;
    }
}

VENDREL_LIVE_BACKENDS(Vehicles);
