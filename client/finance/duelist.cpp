// SPDX-License-Identifier: GPL-3.0-or-later
// 到/超期应收款 and 到/超期应付款 (the navigation page's links, kind 0 receivables, 1
// payables): the open items of all partners whose reminder date has passed or comes
// within the settings' chargeahead days (query 151); overdue rows in red. 单据 and a
// double click open the item's source; 导出 exports without a right. The server keeps
// the operator's scope and hides a side whose reminder he may not see. The list pages by
// reminder date under the loading window; its footers are the server's sums over every
// item of the list, whatever page is shown.
#include "client/common/clock.h"
#include "client/finance/cash.h"
#include "client/finance/drilldown.h"
#include "client/finance/finance.h"

#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/frames/rowstyle.h"
#include "client/frames/querydesk.h"

#include <QAction>
#include <QBoxLayout>
#include <QToolButton>

namespace vendrel::client::finance {

namespace {

using frames::Column;
using frames::Display;
using frames::FrameWindow;
using frames::PagedList;

void openItemSource(FrameWindow &form)
{
    RowSet &rows = static_cast<PagedList &>(form).rows();
    openSource(&form, sideOf(rows.fieldValue(u"billtype").toInt()), rows.fieldValue(u"chargetype").toInt(),
               rows.fieldValue(u"referbillid").toLongLong());
}

// The side's items the server finds due by its own day and the settings' days ahead
// (the search "due" of the list's query, as the navigation page counts them), so that
// the page and its counts go at once, without the settings read first.
void load(PagedList &list)
{
    list.setCondition(QStringLiteral(" a.billtype=%1").arg(list.property("kind").toInt() == 0 ? 0 : 1),
                      QStringLiteral("due"), QString());
}

bool overdue(const RowSet &rows, int row)
{
    const QVariant d = rows.value(row, u"warndate");
    return !d.isNull() && d.toDate().isValid() && d.toDate() < workstationToday();
}

const frames::PagedListRegistrar dueList({
    .formClass = "TForm_AC_Counteract_Query2",
    .caption = "明细",
    .query = 151,
    .key = "counteractid",
    .codeField = "billcode",
    .columns =
        {{.field = "by_company", .title = "单位名称", .width = 150, .footer = FooterKind::Text, .footerText = "合计"},
         {.field = "by_linkman", .title = "联系人"},
         {.field = "by_phone", .title = "联系电话", .width = 100},
         {.field = "by_billtype", .title = "单据类别"},
         {.field = "billcode", .title = "单据编号", .width = 120},
         {.field = "by_op", .title = "制单人"},
         {.field = "billdate", .title = "单据日期", .width = 130, .display = Display::DateTime},
         moneyColumn("totalamount", "总金额"),
         moneyColumn("referamount", "已结算金额"),
         moneyColumn("by_shouldamount", "未结算金额"),
         {.field = "warndate", .title = "提醒日期", .width = 90, .display = Display::Date},
         {.field = "remark", .title = "备注", .width = 150}},
    .redText = overdue,
    .markField = "",
    .commands = {{.name = "document", .caption = "单据", .run = openItemSource}},
    .child = false,
    .readOnly = true,
    .loadingWindow = true,
    .sumsOnServer = true,
    .opening = load,
    .reachedFrom = "the navigation page's links 到/超期应收款 and 到/超期应付款",
    .stripe = frames::listStripe(),
    .extendTop =
        [](PagedList &list, QBoxLayout *bar) {
            // The bar's button reads 导出; the popup keeps 导出Excel.
            if (QAction *exportList = list.command(QStringLiteral("export")))
                exportList->setIconText(QStringLiteral("导出"));
            bar->addWidget(
                list.commandButton(QStringLiteral("document"), QStringLiteral("SpeedButton1"), bar->parentWidget()));
            bar->addWidget(
                list.commandButton(QStringLiteral("export"), QStringLiteral("SpeedButton2"), bar->parentWidget()));
        },
    .doubleClicked = [](PagedList &list) { openItemSource(list); },
});

} // namespace

} // namespace vendrel::client::finance
