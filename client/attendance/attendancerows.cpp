// SPDX-License-Identifier: GPL-3.0-or-later
// The attendance row lists' shared declaration: the top bar's date range, the staff
// tree, the columns of each list and the painting.
//
// Rules: every load asks for [from, to + 1 day) of billdate with the list's own filter
// (so a row carrying a time on the "to" day counts); a new range or node starts at
// page 1; only the selected node counts. A list opens on the server's day, the day the
// server signs by, whatever the workstation's clock says (the workstation's when the
// server does not tell it).
#include "client/attendance/attendancerows.h"

#include "client/common/clock.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/frames/querydesk.h"

#include <QAction>
#include <QBoxLayout>
#include <QDateEdit>
#include <QLabel>

namespace vendrel::client::attendance {

using frames::Column;
using frames::Display;
using frames::PagedList;
using frames::PagedListDecl;

namespace {

QDate pickerDate(const PagedList &list, const char *name)
{
    const auto *e = list.findChild<QDateEdit *>(QString::fromLatin1(name));
    return e ? e->date() : workstationToday();
}

QString staffPart(const frames::TreeNode *node)
{
    return node ? QStringLiteral(" and a.staffid=%1").arg(node->id) : QString();
}

QVector<Column> columnsOf(RowColumns kind)
{
    QVector<Column> c = {
        {.field = "billdate", .title = "考勤日期", .width = 80, .display = Display::Date, .footer = FooterKind::Text,
         .footerText = "合计"},
        {.field = "by_staffno", .title = "工号", .width = 60},
        {.field = "by_staffname", .title = "姓名", .width = 70},
        {.field = "starttime", .title = "上班时间", .width = 70},
        {.field = "endtime", .title = "下班时间", .width = 70},
        {.field = "lateamount1", .title = "迟到扣款", .width = 70, .display = Display::Number, .footer = FooterKind::Sum},
        {.field = "lateamount2", .title = "早退扣款", .width = 70, .display = Display::Number, .footer = FooterKind::Sum}};
    if (kind != RowColumns::Approval)
        c.append({.field = "by_absence", .title = "缺勤类别", .width = 80});
    c.append({.field = "absenceamount", .title = "缺勤扣款", .width = 70, .display = Display::Number,
              .footer = FooterKind::Sum});
    if (kind == RowColumns::Abnormal)
        c.append({.field = "by_totalamount", .title = "合计扣款", .width = 70, .display = Display::Number,
                  .footer = FooterKind::Sum});
    if (kind != RowColumns::Approval) {
        c.append({.field = "by_emp", .title = "审核人", .width = 70, .sortable = false});
        c.append({.field = "empdate", .title = "审核时间", .width = 125, .display = Display::DateTime, .sortable = false});
    }
    c.append({.field = "remark", .title = "备注", .width = 150});
    return c;
}

} // namespace

PagedListDecl attendanceRowList(const RowListSpec &spec)
{
    PagedListDecl d{.formClass = spec.formClass,
                    .caption = spec.caption,
                    .query = 122,
                    .table = QStringLiteral("oa_checkingindetail"),
                    .key = QStringLiteral("checkingindetailid"),
                    .codeField = QStringLiteral("billdate"),
                    .columns = columnsOf(spec.columns),
                    .searchModes = {{.caption = QStringLiteral("查询"), .condition = QStringLiteral("%1")}},
                    .markField = QString(),
                    .minimumSize = QSize(835, 500),
                    .readOnly = true,
                    .modeBox = false,
                    .searchText = false,
                    .exportRight = spec.exportRight};
    if (spec.withTree)
        d.listTree = {.query = 35,
                      .condition = QStringLiteral(" a.useflag=0 and a.checkingin=1"),
                      .idField = QStringLiteral("staffid"),
                      .nodeCondition = QStringLiteral("a.staffid=%1"),
                      .caption = QStringLiteral("姓名")};
    d.painter = {.stripe = QColor(231, 242, 245)};
    if (spec.redOpenRows) {
        // Red in a selected row too (the selection's white otherwise).
        const auto red = [](const RowSet &rows, int row) {
            return rows.value(row, u"billstate").toInt() == 0 || rows.value(row, u"absenceid").toLongLong() > 0
                       ? QColor(Qt::red)
                       : QColor();
        };
        d.painter.text = red;
        d.painter.selectionText = red;
    }
    const QString filter = spec.filter;
    // The rows of the server's day, which the server finds by its own day, go with the
    // tree and the day the boxes show.
    d.condition = QStringLiteral(" 1=1") + filter;
    d.openingSearch = QStringLiteral("today");
    d.readsAhead = [] { return QList<ListRead>{serverTodayRead()}; };
    d.opening = [](PagedList &list) {
        // The lists' own word for the export, in the popup and on a button.
        if (QAction *exportRows = list.command(frames::cmd::exportRows))
            exportRows->setText(QStringLiteral("导出"));
        const QDate today = serverToday().value_or(workstationToday());
        for (const char *name : {"DateTimePicker1", "DateTimePicker2"})
            if (auto *e = list.findChild<QDateEdit *>(QString::fromLatin1(name)))
                e->setDate(today);
    };
    d.extendTop = [](PagedList &, QBoxLayout *bar) { addDayRange(bar, QStringLiteral("考勤日期：")); };
    auto condition = [filter](const PagedList &list, const frames::TreeNode *node) {
        return pickedDays(list, node) + filter;
    };
    d.nodeCondition = condition;
    d.searchCondition = [condition](const PagedList &list, const QString &, const frames::TreeNode *node) {
        return condition(list, node);
    };
    return d;
}

int addDayRange(QBoxLayout *bar, const QString &label)
{
    QWidget *top = bar->parentWidget();
    int at = 0;
    bar->insertWidget(at++, new QLabel(label, top));
    for (const char *name : {"DateTimePicker1", "DateTimePicker2"}) {
        auto *e = new QDateEdit(workstationToday(), top);
        e->setObjectName(QString::fromLatin1(name));
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
        bar->insertWidget(at++, e);
        if (at == 2)
            bar->insertWidget(at++, new QLabel(QStringLiteral("---"), top));
    }
    return at;
}

QString pickedDays(const PagedList &list, const frames::TreeNode *node)
{
    return frames::dateRangeCondition(QStringLiteral("a.billdate"), pickerDate(list, "DateTimePicker1"),
                                      pickerDate(list, "DateTimePicker2")) +
           staffPart(node);
}

} // namespace vendrel::client::attendance
