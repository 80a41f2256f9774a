// SPDX-License-Identifier: GPL-3.0-or-later
// 期初应收应付: the partners in use whose opening balances are not initialised (query
// 108), one page at a time, with the opening receivable and payable edited in the
// grid. 保存 stores and 初始化 stores and initialises the amounts of every listed
// partner, edited or not, in one AC_StartBalance call, with the amounts as the list
// read them; the server refuses the whole request for one bad row (or one another clerk
// changed since the list was read), and its message (naming the partner) is shown. Rows
// are never added here.
#include "client/finance/finance.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/helplink.h"
#include "client/common/messages.h"
#include "client/common/rowset.h"
#include "client/common/uihelpers.h"
#include "client/frames/pagedlist.h"
#include "client/frames/rowstyle.h"
#include "client/session/appsrvdisp.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QTableView>
#include <QToolButton>

namespace vendrel::client::finance {

namespace {

using frames::Column;
using frames::Display;
using frames::FrameWindow;
using frames::PagedList;

const QString kSaved = QStringLiteral("保存成功！");
const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kInitialised = QStringLiteral("初始化成功！");
const QString kInitialiseFailed = QStringLiteral("初始化失败！");
const QString kAskInitialise = QStringLiteral("是否确定当前所有往来单位【初始化】？提示：初始化后将不能修改期初！");
const QString kNotAmount = QStringLiteral("金额应为数字，请重新输入！");
const QString kOwnCondition = QStringLiteral(" useflag=0 and startstate=0");

// The server's message in the request as AC_StartBalance gives it back: [4], a refusal
// naming the partner; empty when it gave none.
QString startBalanceMessage(const QVariant &master) { return master.toList().value(4).toString(); }

void send(FrameWindow &form, bool initialise)
{
    auto &list = static_cast<PagedList &>(form);
    if (list.rows().isEmpty())
        return; // nothing listed, nothing to store or initialise
    // A cell being edited is posted first.
    list.grid()->view()->setFocus();
    if (initialise && !AskYesNo(&form, kAskInitialise))
        return;
    StartBalanceRequest r = startBalanceRequest(list.rows(), initialise, clientContext().currentStaffId());
    QVariant master = r.master;
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &) {
        QVariant ids = r.partners, ar = r.receivables, ap = r.payables;
        return d.AC_StartBalance(master, ids, ar, ap);
    });
    if (!a.ok) {
        // The server's reason comes back in the request's master.
        frames::WriteAnswer shown = a;
        shown.message = a.raised ? QString() : startBalanceMessage(master);
        const QString failed = initialise ? kInitialiseFailed : kSaveFailed;
        frames::reportWrite(&form, shown, failed, failed);
        return;
    }
    ShowMessage(&form, initialise ? kInitialised : kSaved);
    list.openPage();
}

frames::SearchMode amountMode(const char *caption, const char *column)
{
    return {.caption = caption,
            .condition = QLatin1Char(' ') + QString::fromLatin1(column) + QStringLiteral("=%1"),
            .number = true,
            .notNumberText = kNotAmount};
}

const frames::PagedListRegistrar openingBalances({
    .formClass = "TForm_AC_StartBalance",
    .caption = "期初应收应付",
    .query = 108,
    .condition = kOwnCondition,
    .searchSuffix = QStringLiteral(" and") + kOwnCondition,
    .table = "aa_company",
    .key = "companyid",
    .rightItem = "23004",
    .columns = {{.field = "tablecode", .title = "编号", .width = 90, .footer = FooterKind::Text, .footerText = "合计"},
                {.field = "name", .title = "简称", .width = 150},
                {.field = "linkman", .title = "联系人"},
                {.field = "phone", .title = "常用电话", .width = 100},
                {.field = "mobile", .title = "手机号码", .width = 100},
                {.field = "startar", .title = "期初应收", .width = 100, .display = Display::Number, .decimals = 2,
                 .footer = FooterKind::Sum, .editable = true},
                {.field = "startap", .title = "期初应付", .width = 100, .display = Display::Number, .decimals = 2,
                 .footer = FooterKind::Sum, .editable = true}},
    .searchModes = {{.caption = "按编号查询", .condition = " tablecode like '%%1%'"},
                    {.caption = "按简称查询", .condition = " (name like '%%1%' or namecode like '%%1%')"},
                    {.caption = "按联系人查询", .condition = " linkman like '%%1%'"},
                    {.caption = "按常用电话查询", .condition = " phone like '%%1%'"},
                    {.caption = "按手机号码查询", .condition = " mobile like '%%1%'"},
                    amountMode("按期初应收查询", "startar"),
                    amountMode("按期初应付查询", "startap"),
                    {.caption = "显示全部"}},
    .markField = "",
    .refreshRelocates = true,
    .commands = {{.name = "save", .caption = "保存", .right = "2300404",
                  .run = [](FrameWindow &f) { send(f, false); }},
                 {.name = "initialise", .caption = "初始化", .right = "2300407",
                  .run = [](FrameWindow &f) { send(f, true); }},
                 frames::helpCommand()},
    .child = false,
    .readOnly = true,
    .extendTop =
        [](PagedList &list, QBoxLayout *bar) {
            list.grid()->setEditable(true);
            frames::EditedRowStyle::install(list.grid(), {})->shadeEvenRowsOnly(frames::listStripe());
            // Enter goes on to the next cell, as Tab does, also from an amount being typed.
            new EnterMovesToNextCell(list.grid()->view());
            bar->addWidget(list.commandButton(QStringLiteral("save"), QStringLiteral("BitBtn1"), bar->parentWidget()));
            bar->addWidget(
                list.commandButton(QStringLiteral("initialise"), QStringLiteral("BitBtn2"), bar->parentWidget()));
            // 在线帮助？ does what 在线帮助 does: the knowledge base searched for the caption.
            auto *help = NewHelpLink(bar->parentWidget(), QStringLiteral("Label3"), [&list] {
                if (QAction *a = list.command(QStringLiteral("help")))
                    a->trigger();
            });
            bar->addWidget(help);
        },
});

} // namespace

StartBalanceRequest startBalanceRequest(const RowSet &rows, bool initialise, qint64 staffId)
{
    StartBalanceRequest r;
    const int n = rows.rowCount();
    r.master = {initialise ? QStringLiteral("0") : QStringLiteral("1"), initialise ? QStringLiteral("1") : QStringLiteral("0"),
                QString::number(n), QString::number(staffId), QString()};
    auto text = [](const QVariant &v) {
        return v.isNull() || v.toString().trimmed().isEmpty() ? QStringLiteral("0") : frames::numberText(v.toDouble());
    };
    auto amount = [&](int row, QStringView field) { return text(rows.value(row, field)); };
    auto asRead = [&](int row, QStringView field) {
        return text(rows.originalValue(rows.storageRow(row), rows.fieldIndex(field)));
    };
    for (int i = 0; i < n; ++i) {
        r.partners << rows.value(i, u"companyid").toString();
        r.receivables << amount(i, u"startar");
        r.payables << amount(i, u"startap");
    }
    r.partners << QString();
    r.receivables << QString();
    r.payables << QString();
    // The amounts as the list read them, after the empty element: the server refuses a
    // row another clerk changed meanwhile rather than overwrite it with a stale list.
    for (int i = 0; i < n; ++i) {
        r.receivables << asRead(i, u"startar");
        r.payables << asRead(i, u"startap");
    }
    return r;
}

} // namespace vendrel::client::finance
