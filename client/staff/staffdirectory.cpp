// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/staff/staffdirectory.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/gridsort.h"
#include "client/common/loadingwindow.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/readahead.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/pagedlist.h"
#include "client/frames/rowstyle.h"
#include "client/session/appsrvdisp.h"

#include <QHBoxLayout>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vendrel::client::staff {

using frames::Column;
using frames::Display;

namespace {

// The staff of query 35 that the operator may see: the server keeps an operator bound to
// departments to their members (the pickers read 35, every member).
constexpr int kDirectoryQuery = 1035;

const QString kAskReset = QStringLiteral("确定要初始化该员工的登录密码吗（初始化后密码为空）？");
const QString kResetDone = QStringLiteral("初始化成功！");
const QString kResetFailed = QStringLiteral("初始化失败！");

// The 29 design columns of both forms; 部门 does not sort.
const QVector<Column> kColumns = {
    {.field = "tablecode", .title = "工号", .width = 70},
    {.field = "name", .title = "姓名", .width = 80},
    {.field = "birthday", .title = "出生日期", .width = 85, .display = Display::Date},
    {.field = "place", .title = "籍贯", .width = 80},
    {.field = "education", .title = "学历", .width = 80},
    {.field = "professional", .title = "专业", .width = 80},
    {.field = "school", .title = "学校", .width = 120},
    {.field = "job", .title = "职务", .width = 80},
    {.field = "by_department", .title = "部门", .width = 80, .sortable = false},
    {.field = "entrydate", .title = "入职日期", .width = 85, .display = Display::Date},
    {.field = "salaryaccount", .title = "工资账号", .width = 100},
    {.field = "absepay", .title = "底薪", .width = 60, .display = Display::Number},
    {.field = "subsidy", .title = "津贴", .width = 60, .display = Display::Number},
    {.field = "idcard", .title = "身份证号", .width = 120},
    {.field = "phone", .title = "联系电话", .width = 80},
    {.field = "mobile", .title = "手机号码", .width = 80},
    {.field = "zip", .title = "邮编", .width = 60},
    {.field = "adr", .title = "地址", .width = 120},
    {.field = "e_mail", .width = 80},
    {.field = "leavedate", .title = "离职日期", .width = 85, .display = Display::Date},
    {.field = "useflag", .title = "离职", .width = 50, .display = Display::Check},
    {.field = "technician", .title = "技术员", .width = 50, .display = Display::Check},
    {.field = "salesman", .title = "业务员", .width = 50, .display = Display::Check},
    {.field = "visit", .title = "回访员", .width = 50, .display = Display::Check},
    {.field = "checkingin", .title = "考勤", .width = 50, .display = Display::Check},
    {.field = "rpformula", .title = "维修提成公式", .width = 100},
    {.field = "isformula", .title = "安装提成公式", .width = 100},
    {.field = "ssformula", .title = "销售提成公式", .width = 100},
    {.field = "remark", .title = "备注", .width = 150},
};

QString operatorName()
{
    RowSet rows;
    if (!OpenQuery(rows, queryRequest(0, 0, 35, 1,
                                      QStringLiteral(" a.staffid=") + QString::number(clientContext().currentStaffId()))) ||
        rows.isEmpty())
        return QString();
    return rows.value(0, u"name").toString();
}

// 初始化登陆密码: administrators only; XT_CreateBill mode 1 empties the member's
// password and writes the log line in one transaction (the server's own line, with the
// names on file: the text sent along is what the request has always carried).
void resetPassword(frames::FrameWindow &form)
{
    auto &list = static_cast<frames::PagedList &>(form);
    if (!clientContext().op().administrator) {
        ShowMessage(&form, kNoRightText);
        return;
    }
    if (!AskYesNo(&form, kAskReset))
        return;
    RowSet &rows = list.rows();
    const qint64 member = rows.fieldValue(u"staffid").toLongLong();
    const qint64 op = clientContext().currentStaffId();
    const QString log = passwordResetLog(operatorName(), rows.fieldValue(u"name").toString(), member == op);
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant in = requestOf({"1", "0", "0", QString::number(op), QString::number(member), log});
        return d.XT_CreateBill(in, res);
    });
    ShowMessage(&form, a.ok ? kResetDone : kResetFailed);
}

// 群发短信: to every member the directory lists, on every page of it: the list's rows
// when they are all shown, else the rows of its condition read whole.
void smsToAllListed(frames::FrameWindow &form)
{
    auto &list = static_cast<frames::PagedList &>(form);
    RowSet *rows = &list.rows();
    RowSet all;
    if (list.paging().pagingOn && list.paging().pageCount > 1) {
        if (!OpenQuery(all, queryRequest(0, 0, kDirectoryQuery, 1, list.listCondition(), list.listSearch(),
                                         list.listSearchText())))
            return;
        rows = &all;
    }
    frames::runRegisteredForm(
        &form, QStringLiteral("TForm_OA_Sms_Send2"),
        {{QStringLiteral("AllRows"), 1}, {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(rows)}},
        QStringLiteral("群发短信"));
}

const frames::PagedListRegistrar directory({
    .formClass = "TForm_AA_Staff",
    .caption = "员工目录",
    .query = kDirectoryQuery,
    .table = "aa_staff",
    .key = "staffid",
    .rightItem = "01017",
    .columns = kColumns,
    .redText = frames::flagSet("useflag"),
    // Operators never delete themselves: 删除 on the own row does nothing.
    .keptRow = [](const RowSet &rows,
                  int row) { return rows.value(row, u"staffid").toLongLong() == clientContext().currentStaffId(); },
    .searchModes = {{.caption = "按工号查询", .condition = " a.tablecode like '%%1%' "},
                    {.caption = "按姓名查询", .condition = " (a.name like '%%1%' or a.namecode like '%%1%') "},
                    {.caption = "按联系电话查询", .condition = " a.phone like '%%1%' "},
                    {.caption = "按手机号码查询", .condition = " a.mobile like '%%1%' "},
                    {.caption = "按住址查询", .condition = " a.adr like '%%1%' "},
                    {.caption = "按备注查询", .condition = " a.remark like '%%1%' "},
                    {.caption = "显示全部"}},
    .markField = QString(),
    .layoutForm = 1,
    .minimumSize = {800, 500},
    .commands = {{.name = "sms",
                  .caption = "发送短信",
                  .run =
                      [](frames::FrameWindow &form) {
                          RowSet &rows = static_cast<frames::PagedList &>(form).rows();
                          frames::runRegisteredForm(&form, QStringLiteral("TForm_OA_Sms_Send1"),
                                                    {{QStringLiteral("Edit5"),
                                                      ExtractMobileNumber(rows.fieldValue(u"phone").toString() +
                                                                          QLatin1Char(',') +
                                                                          rows.fieldValue(u"mobile").toString())}},
                                                    QStringLiteral("发送短信"));
                      }},
                 {.name = "smsAll", .caption = "群发短信", .run = smsToAllListed},
                 {.name = "resetPassword", .caption = "初始化登陆密码", .run = resetPassword}},
    .editorClass = "TForm_AA_Staff_Edit",
    .listTree = {.query = 25, .idField = "departmentid", .nodeCondition = "a.departmentid=%1", .caption = "部门"},
});

// ---------------------------------------------------------------- the birthday reminder

// Written by hand: a read-only list with its own condition and colours, no editor.
class BirthdayReminder : public frames::FrameWindow {
public:
    explicit BirthdayReminder(QWidget *owner)
        : FrameWindow(owner), m_rows(new RowSet(this)), m_grid(new DataGrid(this))
    {
        setObjectName(QStringLiteral("TForm_AA_Staff2"));
        setWindowTitle(QStringLiteral("员工生日提醒"));
        setMinimumSize(835, 500);
        addCommand(QStringLiteral("export"), QStringLiteral("导出"), QKeySequence(Qt::CTRL | Qt::Key_O),
                   [this] { exportGrid(m_grid); });
        addCommand(QStringLiteral("sms"), QStringLiteral("短信"), QKeySequence(Qt::CTRL | Qt::Key_M), [this] {
            if (!m_rows->isEmpty())
                frames::runRegisteredForm(this, QStringLiteral("TForm_OA_Sms_Send2"),
                                          {{QStringLiteral("AllRows"), 1},
                                           {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(m_rows)}},
                                          QStringLiteral("群发短信"));
        });
        addStandardCommand(frames::cmd::refresh, [this] { load(); });
        addStandardCommand(
            frames::cmd::close, [this] { close(); }, false);
        auto *lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        auto *bar = new QHBoxLayout;
        for (const auto &[name, object] : {std::pair{"export", "SpBtExport"}, std::pair{"sms", "SpBtSms"},
                                           std::pair{"close", "SpBtClose"}})
            bar->addWidget(commandButton(QString::fromLatin1(name), QString::fromLatin1(object), this));
        bar->addStretch();
        lay->addLayout(bar);
        m_grid->setObjectName(QStringLiteral("DBGridEh1"));
        m_grid->setRowSet(m_rows);
        m_grid->setColumns(frames::gridColumns(kColumns));
        m_grid->setTitleClickSort(false);
        connect(m_grid, &DataGrid::titleClicked, this, [this](int c) {
            if (c >= 0 && c < kColumns.size() && kColumns[c].sortable)
                SortGridByColumn(m_grid, c);
        });
        // Today's birthdays in red, by the server's day that chose the rows.
        frames::RowStyle::install(m_grid, [this](const RowSet &rows, int row) {
            return birthdayIsToday(rows.value(row, u"birthday").toDate(), m_today);
        });
        attachPopup(m_grid->view());
        lay->addWidget(m_grid, 1);
        resize(835, 500);
    }

    RowSet &rows() { return *m_rows; }

    void load()
    {
        // The settings and the server's day wait for no answer of each other.
        const ReadAhead ahead({queryRead(queryRequest(0, 0, 133, 1, QString())), serverTodayRead()});
        // The days ahead: the settings' birthdayahead, 0 when they cannot be read.
        int days = 0;
        if (QuerySharedDataset2(133, QString())) {
            RowSet &settings = clientContext().cltCDS2;
            days = settings.isEmpty() ? 0 : qMax(0, settings.value(0, u"birthdayahead").toInt());
            settings.close();
        }
        // The server's day, not the workstation's: none (no row in red) when it cannot be read.
        m_today = serverToday().value_or(QDate());
        ClearGridSort(*m_rows);
        const LoadingWindow loading;
        m_rows->disableControls();
        OpenQuery(*m_rows, queryRequest(0, 0, 35, 1, birthdayCondition(days)));
        m_rows->enableControls();
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (!m_loaded) {
            m_loaded = true;
            load();
        }
    }

private:
    RowSet *m_rows;
    DataGrid *m_grid;
    QDate m_today;
    bool m_loaded = false;
};

struct Registration {
    Registration()
    {
        frames::FormInfo info;
        info.formClass = QStringLiteral("TForm_AA_Staff2");
        info.frame = QStringLiteral("list");
        info.caption = QStringLiteral("员工生日提醒");
        info.query = 35;
        info.condition = birthdayCondition(0);
        for (const Column &c : kColumns)
            info.columns << c.field;
        info.reachedFrom = QStringLiteral("TForm_Welcome");
        info.factory = [](const FormRequest &, QWidget *owner) -> QWidget * { return new BirthdayReminder(owner); };
        frames::registerDeclaredForm(info);
    }
} const registration;

} // namespace

// A year ahead holds every birthday, as the navigation page's reminder counts them.
constexpr int kBirthdayDaysMost = 365;

QString birthdayCondition(int days)
{
    // The condition looks for the birthday in this year and in the year of the last
    // day: a longer window than a year (which holds every birthday) would miss those of
    // the years between, and a setting near the largest integer would be added to today
    // as no date either backend holds.
    const QString n = QString::number(std::clamp(days, 0, kBirthdayDaysMost));
    return QStringLiteral(" a.birthday is not null and a.useflag=0 and (dateadd(year,datediff(year,a.birthday,"
                          "convert(varchar,getdate(),23)),a.birthday) between convert(varchar,getdate(),23) and "
                          "convert(varchar,getdate()+%1,23) or dateadd(year,datediff(year,a.birthday,convert(varchar,"
                          "getdate()+%1,23)),a.birthday) between convert(varchar,getdate(),23) and convert(varchar,"
                          "getdate()+%1,23))")
        .arg(n);
}

bool birthdayIsToday(const QDate &birthday, const QDate &today)
{
    if (!birthday.isValid() || !today.isValid())
        return false;
    // In a year without 29 February that birthday falls on the 28th, as the reminder's
    // window lists it.
    const int day =
        birthday.month() == 2 && birthday.day() == 29 && !QDate::isLeapYear(today.year()) ? 28 : birthday.day();
    return birthday.month() == today.month() && day == today.day();
}

QString passwordResetLog(const QString &operatorName, const QString &memberName, bool ownRow)
{
    if (ownRow)
        return QStringLiteral("【") + operatorName + QStringLiteral("】初始化了登录密码");
    return QStringLiteral("【") + operatorName + QStringLiteral("】初始化了【") + memberName + QStringLiteral("】的登录密码");
}

} // namespace vendrel::client::staff
