// SPDX-License-Identifier: GPL-3.0-or-later
// 促销拜访 through a real server: a bill entered in the editor from the list, with its
// checks in order and the server's refusal of a code in use, then changed; the
// reminders of the navigation page confirmed (with and without the right), and the
// customer's visits with a visit recorded there.
#include "cataloguetest.h"

#include "client/common/clock.h"
#include "client/common/queryhelpers.h"
#include "client/common/statuspanels.h"
#include "client/frames/pickers.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/session/appsrvdisp.h"
#include "server/core/clock.h"

#include <QDateEdit>
#include <QMessageBox>
#include <QTest>
#include <tuple>

using namespace cattest;

namespace {

const QString kList = QStringLiteral("TForm_AA_VisitPromotional");
const QString kReminders = QStringLiteral("TForm_AA_VisitPromotional_Detail2");
const QString kVisits = QStringLiteral("TForm_AA_VisitPromotional_Query1");
const QString kDue = QStringLiteral(" a.awoke=0 and a.reminddate<=getdate()");

class VisitBills : public CataloguesTest {
protected:
    void SetUp() override
    {
        CataloguesTest::SetUp();
        customer = add("insert into aa_company (name, tablecode, linkman, phone, mobile, customer, useflag) "
                       "values ('张三', 'K01', '张', '1234', '13900000000', 1, 0)",
                       {}, "companyid");
        programme = add("insert into aa_visitprogramme (billcode, name, namecode) values ('FA01', '空调回访', 'KTHF')",
                        {}, "visitprogrammeid");
        server->exec(
            "insert into aa_visitprogrammedetail (visitprogrammeid, reminderdate, remark) values (?, 3, '三天')",
            {programme});
        server->exec(
            "insert into aa_visitprogrammedetail (visitprogrammeid, reminderdate, remark) values (?, 30, '一月')",
            {programme});
        department = add("insert into aa_department (name, namecode) values ('销售部', 'XSB')", {}, "departmentid");
        salesman = add(
            "insert into aa_staff (tablecode, name, salesman, departmentid, useflag) values ('Y1', '李四', 1, ?, 0)",
            {department}, "staffid");
    }
    // Takes the row of that id from the box's drop-down, as the user does.
    static bool pickIn(QWidget *d, const QString &box, const QString &idColumn, qint64 id)
    {
        auto *b = d->findChild<frames::PickerCombo *>(box);
        if (!b)
            return false;
        b->showPopup();
        if (!QTest::qWaitFor([&] { return b->rows().rowCount() > 0; }, 10000))
            return false;
        const int r = b->rows().find(b->rows().fieldIndex(idColumn), id);
        if (r < 0)
            return false;
        b->rows().setCurrentRow(r);
        b->pick();
        return b->chosenId() == id;
    }
    static void setDate(QWidget *d, const QString &field, const QDate &day)
    {
        tick(d, field + QStringLiteral("Check"), true);
        d->findChild<QDateEdit *>(field)->setDate(day);
    }
    static int stepRows(QWidget *d) { return d->findChild<RowSet *>(QStringLiteral("ClientDataSet2"))->rowCount(); }
    // A bill entered through the server's insert, as the editor sends it.
    void bill(const QString &code, int remind, const QString &start, const QString &end)
    {
        const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in = QVariantList{"aa_visitpromotional",
                                       "billcode,customerid,billtype,remind,startdate,enddate",
                                       QStringLiteral("'%1',%2,0,%3,'%4','%5'")
                                           .arg(code, QString::number(customer), QString::number(remind), start, end),
                                       QStringLiteral("billcode='%1'").arg(code),
                                       "编号",
                                       "visitpromotionalid",
                                       QString()};
            return d.AA_Insert1(in, res);
        });
        ASSERT_TRUE(a.ok) << a.message.toStdString();
    }

    qint64 customer = 0, programme = 0, department = 0, salesman = 0;
};

// 新增 from the list: the checks in their order, the steps of the picked programme, the
// salesman's department, the bill saved and written into the list; a second bill with
// the same code is refused by the server and the editor keeps its input; 修改 sends the
// changed remark and the list shows it.
TEST_P(VisitBills, TheEditorSavesABillAfterItsChecks)
{
    auto list = open(kList);
    ASSERT_TRUE(list);
    QStringList messages;
    int programmeSteps = -1;
    QString salesmanDepartment;
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("TForm_AA_VisitPromotional_Edit1"));
        auto save = [&] {
            h.clear();
            press(d, "saveExit");
            messages << h.last();
        };
        save();
        EXPECT_TRUE(pickIn(d, "BoxCustomer", "companyid", customer));
        EXPECT_EQ(frametest::text(d, "phone"), QStringLiteral("1234,13900000000"));
        save();
        type(d, "billcode", "CX01");
        save();
        setDate(d, "startdate", QDate(2020, 1, 1));
        save();
        setDate(d, "enddate", QDate(2020, 1, 1));
        save();
        setDate(d, "enddate", QDate(2020, 6, 1));
        auto *remind = d->findChild<QLineEdit *>("remind");
        for (const auto &[kind, typed, left] :
             {std::tuple{"固定日期", "31", "28"}, std::tuple{"固定周期", "31", "31"}, std::tuple{"固定周期", "x", "0"},
              std::tuple{"固定周期", "１５", "15"}, std::tuple{"固定日期", "３１", "28"}}) {
            choose(d, "billtype", QString::fromUtf8(kind));
            remind->setText(QString::fromUtf8(typed));
            emit remind->editingFinished();
            EXPECT_EQ(remind->text(), QString::fromUtf8(left)) << kind << typed;
        }
        choose(d, "billtype", QStringLiteral("阶段策略"));
        EXPECT_FALSE(d->findChild<QLineEdit *>("remind")->isEnabled());
        save();
        EXPECT_TRUE(pickIn(d, "BoxProgramme", "visitprogrammeid", programme));
        programmeSteps = stepRows(d);
        EXPECT_TRUE(pickIn(d, "BoxSalesman", "staffid", salesman));
        salesmanDepartment = d->findChild<QComboBox *>("BoxDepartment")->currentText();
        type(d, "remark", QStringLiteral("首次"));
        save();
        return d->result();
    });
    trigger(list.get(), frames::cmd::add);
    EXPECT_EQ(messages, (QStringList{"客户名称不能为空！", "编号不能为空！", "开始日期不能为空！", "截至日期不能为空！",
                                     "日期选择不正确！", "明细不能为空，请新增！", ""}));
    EXPECT_EQ(programmeSteps, 2);
    EXPECT_EQ(salesmanDepartment, QStringLiteral("销售部"));
    EXPECT_EQ(count("select billtype from aa_visitpromotional where billcode = 'CX01'"), 1);
    EXPECT_EQ(count("select visitprogrammeid from aa_visitpromotional where billcode = 'CX01'"), programme);
    EXPECT_EQ(count("select departmentid from aa_visitpromotional where billcode = 'CX01'"), department);
    EXPECT_EQ(count("select billstate from aa_visitpromotional where billcode = 'CX01'"), 1) << "ended in 2020";
    EXPECT_EQ(count("select count(*) from aa_callconfirm where awoke = 0"), 2) << "2020-01-04 and 2020-01-31";
    EXPECT_EQ(column(list.get(), "billcode"), QStringList{"CX01"});
    EXPECT_EQ(column(list.get(), "by_customer"), QStringList{QStringLiteral("张三")});

    // The same code again: the server's refusal, the input kept.
    QString refusal, kept;
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_TRUE(pickIn(d, "BoxCustomer", "companyid", customer));
        type(d, "billcode", "CX01");
        setDate(d, "startdate", QDate(2020, 1, 1));
        setDate(d, "enddate", QDate(2020, 2, 1));
        h.clear();
        press(d, "saveNew");
        refusal = h.last();
        kept = frametest::text(d, "billcode");
        press(d, "cancelExit");
        return d->result();
    });
    trigger(list.get(), frames::cmd::add);
    EXPECT_EQ(refusal, QStringLiteral("【编号】已存在，请重新输入！"));
    EXPECT_EQ(kept, QStringLiteral("CX01"));
    EXPECT_EQ(count("select count(*) from aa_visitpromotional"), 1);

    // 修改: the bill of the current row, its days on 方案明细, the remark changed.
    int billSteps = -1;
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(frametest::text(d, "billcode"), QStringLiteral("CX01"));
        billSteps = stepRows(d);
        type(d, "remark", QStringLiteral("第二次"));
        h.clear();
        press(d, "saveExit");
        EXPECT_TRUE(h.shown.isEmpty()) << h.last().toStdString();
        return d->result();
    });
    trigger(list.get(), frames::cmd::edit);
    EXPECT_EQ(billSteps, 2);
    EXPECT_EQ(server->scalar("select remark from aa_visitpromotional where billcode = 'CX01'").toString(),
              QStringLiteral("第二次"));
    EXPECT_EQ(column(list.get(), "remark"), QStringList{QStringLiteral("第二次")});

    // 删除: the bill leaves the list, its open reminders go with it.
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), frames::cmd::remove);
    EXPECT_TRUE(column(list.get(), "billcode").isEmpty());
    EXPECT_EQ(count("select count(*) from aa_visitpromotional"), 0);
    EXPECT_EQ(count("select count(*) from aa_callconfirm"), 0);
}

// 修改 of the end date: the server gives the bill its state again at the save, ended once
// the end date is not later than the saving day, and the list's row, which is not read
// again, shows the state the server stored.
TEST_P(VisitBills, AChangedEndDateShowsTheBillsNewStateInTheList)
{
    const QDate today(2026, 3, 10);
    const ClockStandsStill clock(today);
    server->clock().set(QDateTime(today, QTime(9, 0)));
    struct Case {
        const char *end, *newEnd;
        int state;
        const char *shown;
    } cases[] = {
        {"2026-06-01", "2026-03-10", 1, "已结束"},
        {"2026-03-01", "2026-03-11", 0, "执行中"},
    };
    for (const Case &c : cases) {
        server->exec("delete from aa_callconfirm");
        server->exec("delete from aa_visitpromotional");
        bill("CX01", 0, "2026-01-01", QString::fromLatin1(c.end));
        auto list = open(kList);
        ASSERT_TRUE(list);
        ASSERT_EQ(column(list.get(), "billstate"), QStringList{QString::number(1 - c.state)}) << c.end;
        h.drivers.push_back([&](QDialog *d) {
            setDate(d, "enddate", QDate::fromString(QString::fromLatin1(c.newEnd), Qt::ISODate));
            h.clear();
            press(d, "saveExit");
            EXPECT_TRUE(h.shown.isEmpty()) << h.last().toStdString();
            return d->result();
        });
        trigger(list.get(), frames::cmd::edit);
        EXPECT_EQ(count("select billstate from aa_visitpromotional"), c.state) << c.newEnd;
        EXPECT_EQ(column(list.get(), "billstate"), QStringList{QString::number(c.state)}) << c.newEnd;
        EXPECT_EQ(column(list.get(), "by_billstate"), QStringList{QString::fromUtf8(c.shown)}) << c.newEnd;
    }
}

// A workstation whose clock is two days off the server's: the editor's 制单日期 of a new
// bill and the list's row after a save show the server's day and the state the server
// gives by it (ended once the end date is not later than its day), a new bill's and a
// changed one's alike, as the list read again would show them.
TEST_P(VisitBills, TheListsRowAfterASaveFollowsTheServersDayNotTheWorkstations)
{
    const QDate serverDay(2026, 3, 10);
    server->clock().set(QDateTime(serverDay, QTime(9, 0)));
    struct Case {
        int workstationOff;
        const char *end;
        int state;
        const char *shown;
    } cases[] = {
        {-2, "2026-03-10", 1, "已结束"}, // running by the workstation's day
        {-2, "2026-03-09", 1, "已结束"},
        {2, "2026-03-11", 0, "执行中"}, // ended by the workstation's day
        {2, "2026-03-12", 0, "执行中"},
    };
    for (const Case &c : cases) {
        const ClockStandsStill clock(serverDay.addDays(c.workstationOff));
        const QDate end = QDate::fromString(QString::fromLatin1(c.end), Qt::ISODate);
        const std::string label = std::to_string(c.workstationOff) + " " + c.end;
        server->exec("delete from aa_callconfirm");
        server->exec("delete from aa_visitpromotional");
        auto list = open(kList);
        ASSERT_TRUE(list);
        QDate shownDay;
        h.drivers.push_back([&](QDialog *d) {
            shownDay = d->findChild<QDateEdit *>("billdate")->date();
            EXPECT_TRUE(pickIn(d, "BoxCustomer", "companyid", customer));
            type(d, "billcode", "CX01");
            setDate(d, "startdate", QDate(2026, 1, 1));
            setDate(d, "enddate", end);
            h.clear();
            press(d, "saveExit");
            EXPECT_TRUE(h.shown.isEmpty()) << h.last().toStdString();
            return d->result();
        });
        trigger(list.get(), frames::cmd::add);
        EXPECT_EQ(shownDay, serverDay) << label;
        ASSERT_EQ(count("select count(*) from aa_visitpromotional"), 1) << label;
        EXPECT_EQ(count("select billstate from aa_visitpromotional"), c.state) << label;
        EXPECT_EQ(rowsOf(list.get()).value(0, u"billdate").toDate(), serverDay) << label;
        EXPECT_EQ(column(list.get(), "billstate"), QStringList{QString::number(c.state)}) << label;
        EXPECT_EQ(column(list.get(), "by_billstate"), QStringList{QString::fromUtf8(c.shown)}) << label;

        // 修改 from the other state to this one by the end date.
        server->exec("update aa_visitpromotional set enddate = ?, billstate = ?",
                     {QDateTime(c.state ? QDate(2026, 12, 31) : QDate(2026, 2, 1), QTime(0, 0)), 1 - c.state});
        auto again = open(kList);
        ASSERT_TRUE(again);
        ASSERT_EQ(column(again.get(), "billstate"), QStringList{QString::number(1 - c.state)}) << label;
        h.drivers.push_back([&](QDialog *d) {
            setDate(d, "enddate", end);
            h.clear();
            press(d, "saveExit");
            EXPECT_TRUE(h.shown.isEmpty()) << h.last().toStdString();
            return d->result();
        });
        trigger(again.get(), frames::cmd::edit);
        EXPECT_EQ(count("select billstate from aa_visitpromotional"), c.state) << label;
        EXPECT_EQ(column(again.get(), "billstate"), QStringList{QString::number(c.state)}) << label;
        EXPECT_EQ(column(again.get(), "by_billstate"), QStringList{QString::fromUtf8(c.shown)}) << label;
    }
}

// A clerk whose list keeps him to his own bills, or to his departments' bills, saves a
// new bill as the editor fills it: it starts with him as salesman and his department
// (a clerk bound to departments: his department alone), and the bill is his and in
// his list. A bill he takes out of it (no salesman, another department) is refused by
// the server, nothing stored.
TEST_P(VisitBills, AScopedClerkSavesANewBillOfHisOwnBusiness)
{
    const struct {
        const char *what;
        bool ownBills;
        const char *code, *department;
    } clerks[] = {{"held to his own bills", true, "CX01", "东区"}, {"bound to his department", false, "CX02", "西区"}};
    for (const auto &c : clerks) {
        SCOPED_TRACE(c.what);
        const qint64 east = add("insert into aa_department (name, namecode) values (?, 'BM')",
                                {QString::fromUtf8(c.department)}, "departmentid");
        QStringList codes = {"0200802", "0200803", "0200804", "0200805"};
        if (c.ownBills)
            codes << QStringLiteral("2700202");
        const QString name = QString::fromUtf8(c.ownBills ? "王五" : "赵六");
        const qint64 clerk = server->addOperator(name, QStringLiteral("op-pw"), codes);
        server->exec("update aa_staff set salesman = 1, departmentid = ? where staffid = ?", {east, clerk});
        if (!c.ownBills)
            server->exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, east});
        session->logout();
        QString why;
        session = server->login(clerk, QStringLiteral("op-pw"), &why);
        ASSERT_TRUE(session) << why.toStdString();
        session->readOperatorRecord();

        auto list = open(kList);
        ASSERT_TRUE(list);
        QString shownSalesman, shownDepartment;
        h.drivers.push_back([&](QDialog *d) {
            shownSalesman = text(d, "BoxSalesman");
            shownDepartment = text(d, "BoxDepartment");
            EXPECT_TRUE(pickIn(d, "BoxCustomer", "companyid", customer));
            type(d, "billcode", QString::fromLatin1(c.code));
            setDate(d, "startdate", QDate(2020, 1, 1));
            setDate(d, "enddate", QDate(2020, 3, 1));
            h.clear();
            press(d, "saveExit");
            EXPECT_TRUE(h.shown.isEmpty()) << h.last().toStdString();
            return d->result();
        });
        trigger(list.get(), frames::cmd::add);
        EXPECT_EQ(shownSalesman, c.ownBills ? name : QString());
        EXPECT_EQ(shownDepartment, QString::fromUtf8(c.department));
        EXPECT_EQ(count("select count(*) from aa_visitpromotional where billcode = ? and departmentid = ? and "
                        "coalesce(salesmanid, 0) = ?",
                        {QString::fromLatin1(c.code), east, c.ownBills ? clerk : 0}),
                  1);
        EXPECT_EQ(column(list.get(), "billcode"), QStringList{QString::fromLatin1(c.code)});

        // Without a salesman, of 销售部 (the clerk bound to departments: of none, as he is
        // offered no other): neither his own nor of his department.
        QString refusal;
        h.drivers.push_back([&](QDialog *d) {
            EXPECT_TRUE(pickIn(d, "BoxCustomer", "companyid", customer));
            type(d, "billcode", "CX09");
            setDate(d, "startdate", QDate(2020, 1, 1));
            setDate(d, "enddate", QDate(2020, 3, 1));
            for (const char *name : {"BoxSalesman", "BoxDepartment"}) {
                auto *box = d->findChild<frames::PickerCombo *>(name);
                box->lineEdit()->setText(QString());
                emit box->lineEdit()->textEdited(QString());
                box->hidePopup();
                EXPECT_EQ(box->chosenId(), 0) << name;
            }
            if (c.ownBills) {
                EXPECT_TRUE(pickIn(d, "BoxDepartment", "departmentid", department));
            } else {
                // Another department is not offered him: the bill goes without one.
                EXPECT_FALSE(pickIn(d, "BoxDepartment", "departmentid", department));
                d->findChild<frames::PickerCombo *>("BoxDepartment")->hidePopup();
            }
            h.clear();
            press(d, "saveExit");
            refusal = h.last();
            press(d, "cancelExit");
            return d->result();
        });
        trigger(list.get(), frames::cmd::add);
        EXPECT_EQ(refusal, QStringLiteral("您没有此项权限，请联系管理员！"));
        EXPECT_EQ(count("select count(*) from aa_visitpromotional where billcode = 'CX09'"), 0);
    }
}

// 保存新增 on a bill opened for change stores what is shown as a new bill and leaves the
// dialog empty for the next one: 保存退出 then stores that next bill too, and neither the
// bill changed at first nor the one just added takes its values.
TEST_P(VisitBills, AfterSaveNewTheNextBillIsStoredAsANewOne)
{
    bill("CX01", 30, "2020-01-01", "2020-03-01");
    auto list = open(kList);
    ASSERT_TRUE(list);
    ASSERT_EQ(column(list.get(), "billcode"), QStringList{"CX01"});
    QString afterSaveNew;
    h.drivers.push_back([&](QDialog *d) {
        type(d, "billcode", "CX02");
        h.clear();
        press(d, "saveNew");
        EXPECT_TRUE(h.shown.isEmpty()) << h.last().toStdString();
        afterSaveNew = frametest::text(d, "billcode");
        EXPECT_TRUE(pickIn(d, "BoxCustomer", "companyid", customer));
        type(d, "billcode", "CX03");
        type(d, "remark", QStringLiteral("第三张"));
        setDate(d, "startdate", QDate(2021, 1, 1));
        setDate(d, "enddate", QDate(2021, 2, 1));
        h.clear();
        press(d, "saveExit");
        EXPECT_TRUE(h.shown.isEmpty()) << h.last().toStdString();
        return d->result();
    });
    trigger(list.get(), frames::cmd::edit);
    EXPECT_TRUE(afterSaveNew.isEmpty());
    EXPECT_EQ(count("select count(*) from aa_visitpromotional"), 3);
    EXPECT_EQ(server->scalar("select remark from aa_visitpromotional where billcode = 'CX03'").toString(),
              QStringLiteral("第三张"));
    EXPECT_EQ(count("select count(*) from aa_visitpromotional where billcode in ('CX01', 'CX02') and remark is not null"),
              0);
    QStringList codes = column(list.get(), "billcode");
    codes.sort();
    EXPECT_EQ(codes, (QStringList{"CX01", "CX02", "CX03"}));
}

// A new bill and a new visit whose save's answer is lost after the server wrote them,
// changed before they are saved again: the same save, refused, and one record stands.
TEST_P(VisitBills, ANewBillOrVisitChangedAfterItsSavesAnswerWasLostIsNotSavedTwice)
{
    frametest::AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    server->pointClientsAt(relay.port());
    const auto login = [&] { return server->loginAdministrator(*session); };
    ASSERT_TRUE(login());
    const QString done = QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！");
    auto list = open(kList);
    ASSERT_TRUE(list);
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_TRUE(pickIn(d, "BoxCustomer", "companyid", customer));
        type(d, "billcode", "CX01");
        setDate(d, "startdate", QDate(2021, 1, 1));
        setDate(d, "enddate", QDate(2021, 2, 1));
        relay.loseAnswerOf(vendrel::AA_Insert1);
        h.clear();
        press(d, "saveExit");
        EXPECT_EQ(relay.lost(), 1);
        EXPECT_EQ(h.last(), lostAnswerText());
        EXPECT_EQ(count("select count(*) from aa_visitpromotional"), 1) << "the server wrote it";
        EXPECT_TRUE(login());
        type(d, "billcode", "CX02");
        h.clear();
        press(d, "saveExit");
        EXPECT_EQ(h.last(), done) << h.texts().join('|').toStdString();
        press(d, "cancelExit");
        return d->result();
    });
    h.answers.push_back(QMessageBox::Yes); // leave the unsaved input
    trigger(list.get(), frames::cmd::add);
    EXPECT_TRUE(h.answers.empty());
    EXPECT_EQ(count("select count(*) from aa_visitpromotional"), 1);
    EXPECT_EQ(count("select count(*) from aa_visitpromotional where billcode = 'CX02'"), 0);

    auto visits = open(kVisits, {{"CustomerId", customer}});
    ASSERT_TRUE(visits);
    h.drivers.push_back([&](QDialog *d) {
        type(d, "opinion", QStringLiteral("上门"));
        relay.loseAnswerOf(vendrel::AA_Insert1);
        h.clear();
        press(d, "BitBtn1");
        EXPECT_EQ(relay.lost(), 2);
        EXPECT_EQ(h.last(), lostAnswerText());
        EXPECT_TRUE(login());
        type(d, "opinion", QStringLiteral("上门两次"));
        h.clear();
        press(d, "BitBtn1");
        EXPECT_EQ(h.last(), done) << h.texts().join('|').toStdString();
        press(d, "BitBtn2");
        return d->result();
    });
    trigger(visits.get(), "newVisit");
    EXPECT_EQ(count("select count(*) from aa_callconfirm where opinion like '【新建拜访】%'"), 1);
    visits.reset();
    list.reset();
    server->pointClientsAt(0);
}

// The dates of a new bill are unticked, their boxes disabled: Enter from 固定日期天 stops
// on the tick of 开始日期, goes on from a ticked one into its date, past an unticked one;
// the refusal of a missing date puts the focus on its tick.
TEST_P(VisitBills, EnterAndTheDateRefusalsReachTheTicksOfTheDates)
{
    auto list = open(kList);
    ASSERT_TRUE(list);
    bool ran = false;
    h.drivers.push_back([&](QDialog *d) {
        ran = true;
        auto focused = [d] { return d->focusWidget() ? d->focusWidget()->objectName() : QString(); };
        auto enter = [d](const char *name) {
            auto *w = d->findChild<QWidget *>(QString::fromLatin1(name));
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Return);
        };
        enter("remind");
        EXPECT_EQ(focused(), QStringLiteral("startdateCheck")) << "the unticked start date";
        enter("startdateCheck");
        EXPECT_EQ(focused(), QStringLiteral("enddateCheck")) << "past the unticked start date";
        enter("enddateCheck");
        EXPECT_EQ(focused(), QStringLiteral("BoxDepartment")) << "past the unticked end date";
        tick(d, "startdateCheck", true);
        enter("startdateCheck");
        EXPECT_EQ(focused(), QStringLiteral("startdate")) << "into the ticked start date";

        EXPECT_TRUE(pickIn(d, "BoxCustomer", "companyid", customer));
        type(d, "billcode", "CX09");
        tick(d, "startdateCheck", false);
        for (const auto &[message, field] :
             {std::pair{"开始日期不能为空！", "startdateCheck"}, std::pair{"截至日期不能为空！", "enddateCheck"}}) {
            h.clear();
            press(d, "saveExit");
            EXPECT_EQ(h.last(), QString::fromUtf8(message));
            EXPECT_EQ(focused(), QString::fromLatin1(field)) << message;
            tick(d, "startdateCheck", true);
        }
        press(d, "cancelExit");
        return d->result();
    });
    trigger(list.get(), frames::cmd::add);
    EXPECT_TRUE(ran);
    EXPECT_EQ(count("select count(*) from aa_visitpromotional"), 0);
}

// The programme box's drop-down lists the stopped programmes too, a box emptied by
// typing only those in use.
TEST_P(VisitBills, AnEmptiedProgrammeBoxListsTheProgrammesInUse)
{
    add("insert into aa_visitprogramme (billcode, name, namecode, useflag) values ('FA02', '旧方案', 'JFA', 1)", {},
        "visitprogrammeid");
    auto list = open(kList);
    ASSERT_TRUE(list);
    QStringList dropped, emptied;
    h.drivers.push_back([&](QDialog *d) {
        choose(d, "billtype", QStringLiteral("阶段策略"));
        auto *box = d->findChild<frames::PickerCombo *>("BoxProgramme");
        auto names = [box] {
            QStringList out;
            for (int r = 0; r < box->rows().rowCount(); ++r)
                out << box->rows().value(r, u"name").toString();
            out.sort();
            return out;
        };
        box->showPopup();
        dropped = names();
        box->hidePopup();
        box->lineEdit()->setText(QString());
        emit box->lineEdit()->textEdited(QString());
        emptied = names();
        press(d, "cancelExit");
        return d->result();
    });
    trigger(list.get(), frames::cmd::add);
    EXPECT_EQ(dropped, (QStringList{QStringLiteral("旧方案"), QStringLiteral("空调回访")}));
    EXPECT_EQ(emptied, QStringList{QStringLiteral("空调回访")});
}

// The navigation page's reminders: the due ones only; 拜访确认 refuses an empty
// opinion, confirms with one and the list loses the row; an operator without 0200804
// is refused by the server with the no-right text. The customer's visits list the confirmed one, and a visit
// recorded there is stored confirmed with its mark.
// The due reminders page by reminder date: the first page, its count, the next page.
TEST_P(VisitBills, TheDueRemindersPageByTheirDate)
{
    bill("CX01", 30, "2020-01-01", "2020-03-01"); // 01-01, 01-31, 03-01
    bill("CX02", 30, "2099-01-01", "2099-03-01"); // not due
    server->exec("update xt_accountset set pagecount = 2");
    auto list = open(kReminders, {{"condition", kDue}});
    ASSERT_TRUE(list);
    EXPECT_EQ(column(list.get(), "reminddate").size(), 2);
    auto *panels = list->findChild<StatusPanels *>();
    ASSERT_NE(panels, nullptr);
    EXPECT_EQ(panels->panelText(0), "总记录：3");
    const QStringList first = column(list.get(), "reminddate");
    trigger(list.get(), "next");
    EXPECT_EQ(column(list.get(), "reminddate").size(), 1);
    EXPECT_GT(column(list.get(), "reminddate").value(0), first.value(1)) << "after the first page";
}

TEST_P(VisitBills, TheDueRemindersAreConfirmedAndListedWithTheCustomer)
{
    bill("CX01", 30, "2020-01-01", "2020-03-01"); // 01-01, 01-31, 03-01
    bill("CX02", 30, "2099-01-01", "2099-03-01"); // not due
    auto list = open(kReminders, {{"condition", kDue}});
    ASSERT_TRUE(list);
    EXPECT_EQ(column(list.get(), "billcode"), (QStringList{"CX01", "CX01", "CX01"}));

    QString shownCustomer, emptyRefusal;
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("TForm_AA_VisitPromotional_Detail1"));
        shownCustomer = frametest::text(d, "by_customer");
        h.clear();
        press(d, "BitBtn1");
        emptyRefusal = h.last();
        type(d, "opinion", QStringLiteral("已上门"));
        press(d, "BitBtn1");
        return d->result();
    });
    trigger(list.get(), "confirmVisit");
    EXPECT_EQ(shownCustomer, QStringLiteral("张三"));
    EXPECT_EQ(emptyRefusal, QStringLiteral("确认意见不能为空！"));
    EXPECT_EQ(count("select count(*) from aa_callconfirm where awoke = 1 and opinion = '已上门'"), 1);
    EXPECT_EQ(rowsOf(list.get()).rowCount(), 2) << "the list was read again";

    loginOperator({"0200802", "0200803"}, QStringLiteral("无确认"));
    QString refusal;
    h.drivers.push_back([&](QDialog *d) {
        type(d, "opinion", QStringLiteral("电话"));
        h.clear();
        press(d, "BitBtn1");
        refusal = h.last();
        press(d, "BitBtn2"); // 退出(&C): cancelled
        return d->result();
    });
    trigger(list.get(), "confirmVisit");
    EXPECT_EQ(refusal, QStringLiteral("您没有此项权限，请联系管理员！"));
    EXPECT_EQ(count("select count(*) from aa_callconfirm where awoke = 1"), 1);

    auto visits = open(kVisits, {{"CustomerId", customer}});
    ASSERT_TRUE(visits);
    EXPECT_EQ(column(visits.get(), "opinion"), QStringList{QStringLiteral("已上门")});
    // The visit takes the next code of its series, and spends that one number.
    const QString code = PreviewBillCode(36);
    ASSERT_FALSE(code.isEmpty());
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("TForm_AA_VisitPromotional_New"));
        type(d, "opinion", QStringLiteral("上门"));
        press(d, "BitBtn1");
        return d->result();
    });
    trigger(visits.get(), "newVisit");
    EXPECT_EQ(count("select count(*) from aa_callconfirm where awoke = 1 and opinion = '【新建拜访】上门'"), 1);
    EXPECT_EQ(server->scalar("select billcode from aa_callconfirm where opinion = '【新建拜访】上门'").toString(),
              code);
    EXPECT_EQ(rowsOf(visits.get()).rowCount(), 2);
}

// 全部删除 of the programme list: a programme that a bill names is refused with the
// server's message, and its steps stay.
TEST_P(VisitBills, AProgrammeNamedByABillIsNotDeleted)
{
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant in =
            QVariantList{"aa_visitpromotional",
                         "billcode,customerid,billtype,visitprogrammeid,startdate,enddate",
                         QStringLiteral("'CX01',%1,1,%2,'2020-01-01','2020-06-01'").arg(customer).arg(programme),
                         "billcode='CX01'",
                         "编号",
                         "visitpromotionalid",
                         QString()};
        return d.AA_Insert1(in, res);
    });
    ASSERT_TRUE(a.ok) << a.message.toStdString();
    auto list = open(QStringLiteral("TForm_AA_VisitProgramme"));
    ASSERT_TRUE(list);
    h.clear();
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), frames::cmd::removeAll);
    EXPECT_EQ(h.last(), QStringLiteral("该记录已在【促销拜访】中使用，不能删除！"));
    EXPECT_EQ(count("select count(*) from aa_visitprogramme"), 1);
    EXPECT_EQ(count("select count(*) from aa_visitprogrammedetail"), 2);
}

} // namespace

VENDREL_LIVE_BACKENDS(VisitBills);
