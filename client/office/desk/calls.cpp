// SPDX-License-Identifier: GPL-3.0-or-later
// 电话查询: the call records of a period (query 124), searched by number, customer,
// contact, call type or operator, with the recording of a call played by the
// configured player (config.ini [Device] Player, aplay unless set), one recording at
// a time in the whole client, or handed to the desktop's default player.
#include "client/office/desk/desk.h"

#include "client/common/clock.h"
#include "client/common/messages.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/framecore.h"
#include "client/frames/otheroperations.h"
#include "client/frames/pagedlist.h"
#include "client/frames/querydesk.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QToolButton>
#include <QUrl>

namespace vendrel::client::office {

namespace {

using frames::Display;
using frames::FrameWindow;
using frames::PagedList;
using frames::PagedListDecl;
using frames::SearchMode;

PagedList &listOf(FrameWindow &w) { return static_cast<PagedList &>(w); }

QString like(const QString &column) { return likeColumn(column); }
QString either(const QString &a, const QString &b)
{
    return QStringLiteral(" (") + like(a) + QStringLiteral(" or ") + like(b) + QStringLiteral(") ");
}

// The one recording that plays, stopped before the next and when its list closes.
QPointer<QProcess> &playing()
{
    static QPointer<QProcess> p;
    return p;
}

void stopPlaying()
{
    if (QProcess *p = playing()) {
        p->kill();
        p->waitForFinished(1000);
        p->deleteLater();
    }
    playing() = nullptr;
}

// The row's recording: a wave file, as the main window makes them. A record naming any
// other file has none, so that no program or script a record names is handed on.
QString recordingOf(FrameWindow &w)
{
    const RowSet &rows = listOf(w).rows();
    const QString file = rows.isEmpty() ? QString() : rows.fieldValue(u"recordfile").toString().trimmed();
    return file.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive) ? file : QString();
}

} // namespace

QStringList playerCommand(const QString &configured, const QString &file)
{
    QStringList words = QProcess::splitCommand(configured.trimmed().isEmpty() ? QStringLiteral("aplay") : configured);
    // The file name is the call record's, which any operator's client may have written:
    // one that starts like an option goes to the player by its full path, as a file.
    words << (file.startsWith(QLatin1Char('-')) ? QDir::current().absoluteFilePath(file) : file);
    return words;
}

namespace {

void play(FrameWindow &w)
{
    const QString file = recordingOf(w);
    if (file.isEmpty())
        return;
    stopPlaying();
    QSettings ini(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("config.ini")),
                  QSettings::IniFormat);
    QStringList command = playerCommand(ini.value(QStringLiteral("Device/Player")).toString(), file);
    auto *p = new QProcess(qApp);
    const QString program = command.takeFirst();
    p->start(program, command);
    playing() = p;
}

// The list's menu in its groups (播放录音 停止播放 | 默认播放器 | 导出Excel | 刷新).
void finishMenus(PagedList &list)
{
    for (QAction *before : {list.command(QStringLiteral("N3")), list.command(frames::cmd::exportRows),
                            list.command(frames::cmd::refresh)})
        if (before)
            list.popup()->insertSeparator(before);
}

PagedListDecl callRecords()
{
    PagedListDecl d{.formClass = QStringLiteral("TForm_OA_TelQuery1"),
                    .caption = QStringLiteral("电话查询"),
                    .query = 124,
                    .condition = QStringLiteral(" 1=1"),
                    .table = QStringLiteral("oa_teldetail"),
                    .key = QStringLiteral("teldetailid"),
                    .codeField = QStringLiteral("telno"),
                    .rightItem = QStringLiteral("24010"),
                    .columns = {{.field = "tellineno", .title = "线路", .width = 40},
                                {.field = "by_billtype", .title = "方向", .width = 40},
                                {.field = "billdate", .title = "时间", .width = 130, .display = Display::DateTime},
                                {.field = "telno", .title = "号码", .width = 100},
                                {.field = "by_customer", .title = "客户名称", .width = 120},
                                {.field = "linkman", .title = "联系人", .width = 70},
                                {.field = "by_teltype", .title = "来电类别", .width = 70},
                                {.field = "by_op", .title = "制单人", .width = 70},
                                {.field = "recordfile", .title = "录音文件", .width = 250}},
                    // The number typed with blanks or dashes finds the call the line reported.
                    .searchModes = {{.caption = QStringLiteral("按号码查询"), .search = QStringLiteral("telno")},
                                    {.caption = QStringLiteral("按客户名称查询"),
                                     .condition = either(QStringLiteral("c.name"), QStringLiteral("c.namecode"))},
                                    {.caption = QStringLiteral("按联系人查询"),
                                     .condition = either(QStringLiteral("a.linkman"), QStringLiteral("c.linkman"))},
                                    {.caption = QStringLiteral("按来电类别查询"),
                                     .condition = either(QStringLiteral("b.name"), QStringLiteral("b.namecode"))},
                                    {.caption = QStringLiteral("按制单人查询"),
                                     .condition = either(QStringLiteral("d.name"), QStringLiteral("d.namecode"))},
                                    {.caption = QStringLiteral("显示全部")}},
                    .markField = QString(),
                    .readOnly = true,
                    .likeEscape = true,
                    .painter = {.stripe = QColor(231, 242, 245)},
                    .popupName = QStringLiteral("AutoResfreshPop1")};
    d.commands = {{.name = "N1", .caption = "播放录音", .run = play},
                  {.name = "N2", .caption = "停止播放", .run = [](FrameWindow &) { stopPlaying(); }},
                  {.name = "N3", .caption = "默认播放器",
                   .run = [](FrameWindow &w) {
                       const QString file = recordingOf(w);
                       if (!file.isEmpty())
                           OpenDesktopUrl(QUrl::fromLocalFile(file));
                   }}};
    d.exportRight = QStringLiteral("2401009");
    // 其它操作 at the right of the top bar, before 退出, dropping the menu below itself.
    d.topButtons = {{frames::kOtherOperations, QStringLiteral("SpdOperator")}};
    d.minimumSize = {820, 500};
    d.opening = [](PagedList &list) {
        finishMenus(list);
        list.setCondition(QStringLiteral(" 1=1 and") + callPeriodCondition(0));
        QObject::connect(&list, &QObject::destroyed, [] { stopPlaying(); });
    };
    d.extendTop = addPeriodBox;
    d.conditionSuffix = [](PagedList &list) { return QStringLiteral(" and") + callPeriodCondition(periodOf(list)); };
    return d;
}

const frames::PagedListRegistrar records(callRecords());

} // namespace

QString callPeriodCondition(int period)
{
    return periodCondition(period, QStringLiteral("teldetailid"), QStringLiteral(" a.billstate=0"),
                           QStringLiteral(" a.billstate=1"));
}

} // namespace vendrel::client::office
