// SPDX-License-Identifier: GPL-3.0-or-later
// The reminders the navigation page opens:
// - TForm_AA_CustomerItem2 ("客户生日"): customers in use whose birthday falls from today
//   to the settings' birthdayahead days ahead, today's in red; SMS to one or the marked.
// - TForm_AA_Devicedetail2 (argument kind as WarrantyKind: 0 保内, 1 维保): devices in
//   use whose warranty of that kind ends within providerahead / repairahead days or has
//   ended, and 刷新超期保修状态, which moves the expired ones to their next state.
// Both windows are evaluated on the server's date (getdate() of the conditions and of
// the state moves); the rows in red are those the server picks by the same date, never
// by the machine's clock. A settings row that cannot be read is said so, and the window goes
// on with 0 days ahead; a birthday setting counts for at most a year. The state moves
// are two set updates on the server, and "刷新成功！" is said only when every one
// succeeded.
#include "client/customers/reminders.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/gridsort.h"
#include "client/common/loadingwindow.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/companycolumns.h"
#include "client/frames/devicecolumns.h"
#include "client/frames/rowstyle.h"
#include "client/session/appsrvdisp.h"

#include <QHBoxLayout>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vendrel::client::customers {

using frames::Column;

namespace {

const QString kSettingsFailed = QStringLiteral("读取系统设置失败，提前天数按0天处理！");

// A year ahead holds every birthday, as the navigation page's reminder counts them.
constexpr int kBirthdayDaysMost = 365;

// The days ahead of a settings column; 0 (said once) when the row cannot be read.
int daysAhead(QWidget *parent, const char *column)
{
    if (!QuerySharedDataset2(133, QString()) || clientContext().cltCDS2.isEmpty()) {
        clientContext().cltCDS2.close();
        ShowMessage(parent, kSettingsFailed);
        return 0;
    }
    RowSet &s = clientContext().cltCDS2;
    const int n = qMax(0, s.value(0, QString::fromLatin1(column)).toInt());
    s.close();
    return n;
}

} // namespace

QString customerBirthdayCondition(int days)
{
    // The condition looks for the birthday in this year and in the year of the last
    // day: a longer window would miss those of the years between, and a setting near
    // the largest integer would be added to today as no date either backend holds.
    const QString n = QString::number(std::clamp(days, 0, kBirthdayDaysMost));
    return QStringLiteral(" a.birthday is not null and a.companyid>1 and a.useflag=0 and (dateadd(year,datediff(year,"
                          "a.birthday,convert(varchar,getdate(),23)),a.birthday) between convert(varchar,getdate(),23) "
                          "and convert(varchar,getdate()+%1,23) or dateadd(year,datediff(year,a.birthday,convert("
                          "varchar,getdate()+%1,23)),a.birthday) between convert(varchar,getdate(),23) and convert("
                          "varchar,getdate()+%1,23))")
        .arg(n);
}

QString warrantyCondition(int kind, int days)
{
    const QString column = kind == 1 ? QStringLiteral("a.repairenddate") : QStringLiteral("a.providerenddate");
    const QString diff = QStringLiteral("datediff(d,convert(varchar,getdate(),23),") + column + QLatin1Char(')');
    return QStringLiteral(" ((") + diff + QStringLiteral(" between 0 and ") + QString::number(qMax(0, days)) +
           QStringLiteral(") or (") + diff + QStringLiteral("<0 and ") + column + QStringLiteral(" is not null)) and ") +
           QStringLiteral("a.devicestate=") + (kind == 1 ? QStringLiteral("2") : QStringLiteral("1")) +
           QStringLiteral(" and a.useflag=0");
}

QString birthdayTodayCondition() { return customerBirthdayCondition(0); }

QString warrantyEndedCondition(int kind)
{
    const QString column = kind == 1 ? QStringLiteral("a.repairenddate") : QStringLiteral("a.providerenddate");
    return QStringLiteral(" datediff(d,convert(varchar,getdate(),23),") + column + QStringLiteral(")<0 and ") + column +
           QStringLiteral(" is not null and a.devicestate=") + (kind == 1 ? QStringLiteral("2") : QStringLiteral("1")) +
           QStringLiteral(" and a.useflag=0");
}

QVector<QVariantList> warrantyRefreshRequests(int kind, qint64 op)
{
    const QString set = QStringLiteral("devicestate=%1,updateopid=") + QString::number(op) +
                        QStringLiteral(",updatetime=getdate()");
    const QString inUse = QStringLiteral("useflag=0 and ");
    auto request = [](const QString &s, const QString &condition) {
        return requestOf({"aa_devicedetail", s, "devicedetailid<0", "devicedetailid<0", condition, "0", ""});
    };
    if (kind == 1)
        return {request(set.arg(0), inUse + QStringLiteral("devicestate=2 and datediff(d,convert(varchar,getdate(),23),"
                                                           "repairenddate)<0"))};
    const QString expired =
        inUse + QStringLiteral("devicestate=1 and datediff(d,convert(varchar,getdate(),23),providerenddate)<0");
    // Still under the repair warranty after today: to 维保 first; the rest to 保外.
    return {request(set.arg(2), expired + QStringLiteral(" and datediff(d,convert(varchar,getdate(),23),repairenddate)>0")),
            request(set.arg(0), expired)};
}

// ---------------------------------------------------------------- the window

ReminderList::ReminderList(Kind kind, QWidget *owner)
    : FrameWindow(owner), m_kind(kind), m_rows(new RowSet(this)), m_grid(new DataGrid(this))
{
    const bool birthdays = kind == Kind::Birthdays;
    setObjectName(birthdays ? QStringLiteral("TForm_AA_CustomerItem2") : QStringLiteral("TForm_AA_Devicedetail2"));
    setWindowTitle(birthdays ? QStringLiteral("客户生日")
                   : kind == Kind::RepairWarranty ? QStringLiteral("维内到/超期机器")
                                                   : QStringLiteral("保内到/超期机器"));
    setMinimumSize(835, 500);
    m_rows->setObjectName(QStringLiteral("ClientDataSet1"));
    const QVector<Column> columns = birthdays ? frames::companyColumns(frames::CompanyGrid::Birthdays) : frames::deviceColumns(true);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    if (birthdays) {
        m_rows->addCalculatedField({QStringLiteral("selectflag"), FieldType::Boolean},
                                   [this](const RowSet &, int storage) { return m_marks.contains(storage); });
        addCommand(QStringLiteral("sms"), QStringLiteral("短信"), QKeySequence(Qt::CTRL | Qt::Key_M), [this] { sendSms(); });
        bar->addWidget(commandButton(QStringLiteral("sms"), QStringLiteral("SpBtSms"), this));
    } else {
        addCommand(QStringLiteral("refreshStates"), QStringLiteral("刷新超期保修状态"), QKeySequence(Qt::CTRL | Qt::Key_M),
                   [this] { refreshStates(); });
        bar->addWidget(commandButton(QStringLiteral("refreshStates"), QStringLiteral("SpBtRefreshStates"), this));
    }
    addCommand(QStringLiteral("export"), QStringLiteral("导出"), QKeySequence(Qt::CTRL | Qt::Key_O),
               [this] { exportGrid(m_grid); });
    addStandardCommand(frames::cmd::refresh, [this] { load(); });
    addStandardCommand(
        frames::cmd::close, [this] { close(); }, false);
    bar->addWidget(commandButton(QStringLiteral("export"), QStringLiteral("SpBtExport"), this));
    bar->addWidget(commandButton(frames::cmd::close, QStringLiteral("SpBtClose"), this));
    bar->addStretch();
    lay->addLayout(bar);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setRowSet(m_rows);
    m_grid->setColumns(frames::gridColumns(columns));
    m_grid->setTitleClickSort(false);
    connect(m_grid, &DataGrid::titleClicked, this, [this, columns](int c) {
        if (c >= 0 && c < columns.size() && columns[c].sortable)
            SortGridByColumn(m_grid, c);
    });
    if (birthdays) {
        const int markColumn = m_grid->findColumn(QStringLiteral("selectflag"));
        connect(m_grid->view(), &QAbstractItemView::pressed, this, [this, markColumn](const QModelIndex &i) {
            if (i.column() == markColumn && !m_rows->isEmpty())
                setMark(i.row(), !isMarked(i.row()));
        });
        // Space marks the current row as a click on its mark does.
        m_grid->setMarkKey(true);
        connect(m_grid, &DataGrid::markKeyPressed, this, [this](int row) {
            if (row < m_rows->rowCount())
                setMark(row, !isMarked(row));
        });
    }
    // Today's birthdays, and ended warranties, in red.
    frames::RowStyle::install(m_grid, [this](const RowSet &rows, int row) {
        return m_red.contains(rows.value(row, m_kind == Kind::Birthdays ? u"companyid" : u"devicedetailid").toLongLong());
    }, birthdays ? std::function<bool(int)>([this](int row) { return isMarked(row); }) : std::function<bool(int)>());
    attachPopup(m_grid->view());
    lay->addWidget(m_grid, 1);
    resize(835, 500);
}

bool ReminderList::isMarked(int row) const { return m_marks.contains(m_rows->storageRow(row)); }

void ReminderList::setMark(int row, bool on)
{
    if (on)
        m_marks.insert(m_rows->storageRow(row));
    else
        m_marks.remove(m_rows->storageRow(row));
    m_grid->view()->viewport()->update();
}

void ReminderList::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    if (m_loaded)
        return;
    m_loaded = true;
    load();
}

void ReminderList::load()
{
    const int n = daysAhead(this, m_kind == Kind::Birthdays         ? "birthdayahead"
                                  : m_kind == Kind::RepairWarranty ? "repairahead"
                                                                   : "providerahead");
    const QString condition = m_kind == Kind::Birthdays ? customerBirthdayCondition(n)
                                                        : warrantyCondition(m_kind == Kind::RepairWarranty ? 1 : 0, n);
    ClearGridSort(*m_rows);
    m_marks.clear();
    // After the settings, whose failure is said without it.
    const LoadingWindow loading;
    m_rows->disableControls();
    m_rows->close();
    const int query = m_kind == Kind::Birthdays ? 31 : 74;
    if (!OpenQuery(*m_rows, queryRequest(0, 0, query, 1, condition)))
        m_rows->close();
    loadRed(query);
    m_rows->enableControls();
}

void ReminderList::loadRed(int query)
{
    m_red.clear();
    const bool birthdays = m_kind == Kind::Birthdays;
    RowSet red;
    const QString condition =
        birthdays ? birthdayTodayCondition() : warrantyEndedCondition(m_kind == Kind::RepairWarranty ? 1 : 0);
    if (!m_rows->isActive() || m_rows->isEmpty() || !OpenQuery(red, queryRequest(0, 0, query, 1, condition)))
        return; // no rows, or no answer: none in red
    for (int r = 0; r < red.rowCount(); ++r)
        m_red.insert(red.value(r, birthdays ? u"companyid" : u"devicedetailid").toLongLong());
}

void ReminderList::sendSms()
{
    if (!m_rows->isActive() || m_rows->isEmpty())
        return;
    frames::sendSmsToCompanies(this, *m_rows, int(m_marks.size()));
}

bool ReminderList::refreshStates()
{
    if (!m_rows->isActive() || m_rows->isEmpty())
        return false;
    if (!AskYesNo(this, QStringLiteral("是否确定刷新当前超期机器保修状态？")))
        return false;
    QString failure;
    bool failed = false;
    for (const QVariantList &r : warrantyRefreshRequests(m_kind == Kind::RepairWarranty ? 1 : 0,
                                                         clientContext().currentStaffId())) {
        QVariant in = r;
        const frames::WriteAnswer a =
            frames::callServer([&](AppSrvDisp &d, QVariant &res) { return d.AA_Update1(in, res); });
        clientContext().lastSrvResult = a.ok ? 0 : 1;
        if (!a.ok) {
            failed = true;
            failure = frames::writeFailureText(a, frames::kSaveFailed, frames::kSaveFailed);
            break; // the second move stands on the first
        }
    }
    load();
    ShowMessage(this, failed ? failure : QStringLiteral("刷新成功！"));
    return !failed;
}

namespace {

struct Registration {
    Registration()
    {
        frames::FormInfo info;
        info.frame = QStringLiteral("list");
        info.reachedFrom = QStringLiteral("TForm_Welcome");
        info.formClass = QStringLiteral("TForm_AA_CustomerItem2");
        info.caption = QStringLiteral("客户生日");
        info.query = 31;
        info.condition = customerBirthdayCondition(0);
        info.factory = [](const FormRequest &, QWidget *owner) -> QWidget * {
            return new ReminderList(ReminderList::Kind::Birthdays, owner);
        };
        frames::registerDeclaredForm(info);
        info.formClass = QStringLiteral("TForm_AA_Devicedetail2");
        info.caption = QStringLiteral("机器明细");
        info.query = 74;
        info.condition = warrantyCondition(0, 0);
        info.args = {{QStringLiteral("kind"), 0}};
        info.factory = [](const FormRequest &r, QWidget *owner) -> QWidget * {
            auto *w = new ReminderList(r.args.value(QStringLiteral("kind")).toInt() == 1
                                           ? ReminderList::Kind::RepairWarranty
                                           : ReminderList::Kind::ProviderWarranty,
                                       owner);
            if (!r.caption.isEmpty())
                w->setWindowTitle(r.caption);
            return w;
        };
        frames::registerDeclaredForm(info);
    }
} const registration;

} // namespace

} // namespace vendrel::client::customers
