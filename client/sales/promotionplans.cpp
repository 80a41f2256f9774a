// SPDX-License-Identifier: GPL-3.0-or-later
// 方案查询 (TForm_SP_PromotionPlan_Query): the promotion plans on the bill list frame,
// their goods rows below, 审核, 反审核, 删除 and 停用 / 启用 of an audited plan.
//
// Rules: one server procedure tells the actions by the kind: un-audit kind 1, delete
// kind 2, 停用 kind 3 and 启用 kind 4 (the last three as operation 5). The fourth button
// reads "启用" for a plan out of use (useflag 1), which is painted fuchsia, also when
// selected; a done 停用 or 启用 reloads the list. The server checks each action's right.
#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/billlist.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/frames/rowstyle.h"
#include "client/sales/quotepicker.h"
#include "client/session/appsrvdisp.h"

#include <QAction>
#include <QColor>

namespace vendrel::client::sales {

using frames::Column;
using frames::Display;
using frames::PagedList;
using vendrel::client::FooterKind;

namespace {

constexpr int kPlanQuery = 204, kPlanRowsQuery = 205;
constexpr int kPromotionArea = 5;
constexpr int kStopKind = 3, kRestartKind = 4;
const QColor kFuchsia(0xFF, 0x00, 0xFF);
const QString kStop = QStringLiteral("停用"), kRestart = QStringLiteral("启用");

bool outOfUse(const RowSet &rows, int row) { return rows.value(row, u"useflag").toInt() != 0; }

bool rowOutOfUse(PagedList &list) { return !list.rows().isEmpty() && outOfUse(list.rows(), list.rows().currentRow()); }

// 停用 or 启用 of the current audited plan by its useflag.
void switchUse(PagedList &list)
{
    RowSet &rows = list.rows();
    if (rows.isEmpty() || rows.fieldValue(u"billstate").toInt() == 0)
        return;
    const bool restart = rowOutOfUse(list);
    const QString action = restart ? kRestart : kStop;
    if (!AskYesNo(&list, QStringLiteral("是否确定【%1】该单据？").arg(action)))
        return;
    const qint64 id = rows.fieldValue(u"promotionplanid").toLongLong();
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &s, QVariant &res) {
        QVariant in = requestOf({QString::number(kPromotionArea), QStringLiteral("5"),
                                 QString::number(restart ? kRestartKind : kStopKind), QString::number(id),
                                 QString::number(clientContext().currentStaffId())});
        return s.AA_NoPassDelBill(in, res);
    });
    if (frames::reportWrite(&list, a, action + QStringLiteral("失败！")))
        list.refresh();
}

// The fourth action by the current plan: only for an audited one, named by its useflag.
void applyUseAction(PagedList &list)
{
    const bool audited = !list.rows().isEmpty() && list.rows().fieldValue(u"billstate").toInt() != 0;
    list.setCommandEnabled(QStringLiteral("switchUse"), audited && HasRight(QStringLiteral("0400904")));
    if (!list.rows().isEmpty())
        if (QAction *a = list.command(QStringLiteral("switchUse")))
            a->setText(rowOutOfUse(list) ? kRestart : kStop);
}

QString planRowsExist(const char *match)
{
    return QStringLiteral(" exists (select 1 from sp_promotionplandetail x left join aa_goods y on x.goodsid=y.goodsid "
                          "where a.promotionplanid=x.promotionplanid and %1)")
        .arg(QString::fromLatin1(match));
}

QVector<frames::SearchMode> planSearchModes()
{
    return {
        {.caption = "按单据编号查询", .condition = " a.billcode like '%%1%'"},
        {.caption = "按制单人查询", .condition = nameSearch("b")},
        {.caption = "按促销方式查询", .condition = " dbo.aa_getbilltype(30,a.billtype) like '%%1%'"},
        {.caption = "按促销类型查询", .condition = " dbo.aa_getbilltype(30,a.promotiontype+2) like '%%1%'"},
        {.caption = "按开始时间查询", .condition = " convert(varchar,a.startdate,20) like '%%1%'"},
        {.caption = "按截至时间查询", .condition = " convert(varchar,a.enddate,20) like '%%1%'"},
        {.caption = "按适用品牌查询", .condition = nameSearch("f")},
        {.caption = "按适用部门查询", .condition = nameSearch("d")},
        {.caption = "按业务员查询", .condition = nameSearch("e")},
        {.caption = "按审核日期查询", .condition = " convert(varchar,a.empdate,23) like '%%1%'"},
        {.caption = "按审核人查询", .condition = nameSearch("c")},
        {.caption = "按备注查询", .condition = " a.remark like '%%1%'"},
        {.caption = "按产品编号查询", .condition = planRowsExist("y.tablecode like '%%1%'")},
        {.caption = "按产品名称查询", .condition = planRowsExist("(y.name like '%%1%' or y.namecode like '%%1%')")},
        {.caption = "按产品规格查询", .condition = planRowsExist("y.goodsmodal like '%%1%'")},
        {.caption = "显示全部"},
    };
}

// The state (单据状态) stays in the rows, not in a column: the text colour shows it.
QVector<Column> planColumns()
{
    return {{.field = "by_billtype", .title = "促销方式", .width = 60},
            {.field = "by_promotiontype", .title = "促销类型", .width = 60},
            {.field = "billcode", .title = "单据编号", .width = 125},
            {.field = "billdate", .title = "制单日期", .width = 70, .display = Display::Date},
            {.field = "by_op", .title = "制单人", .width = 80},
            {.field = "startdate", .title = "开始时间", .width = 120},
            {.field = "enddate", .title = "截至时间", .width = 120},
            {.field = "by_band", .title = "适用品牌", .width = 80},
            {.field = "price", .title = "单价", .width = 40, .sortable = false},
            {.field = "disc", .title = "折扣", .width = 40, .sortable = false},
            {.field = "by_department", .title = "适用部门", .width = 80},
            {.field = "by_salesman", .title = "业务员", .width = 80},
            {.field = "empdate", .title = "审核时间", .width = 125},
            {.field = "by_emp", .title = "审核人", .width = 80},
            {.field = "remark", .title = "备注", .width = 200},
            {.field = "useflag", .title = "停用", .width = 40, .display = Display::Check, .sortable = false}};
}

QVector<Column> planRows()
{
    return {{.field = "by_goodsno", .title = "编号", .width = 100, .footer = FooterKind::Text, .footerText = "合计"},
            {.field = "by_goodsname", .title = "名称", .width = 120},
            {.field = "by_goodsmodal", .title = "规格型号", .width = 80},
            {.field = "by_goodsunit", .title = "单位", .width = 40},
            {.field = "price", .title = "单价", .width = 60, .footer = FooterKind::Sum},
            {.field = "disc", .title = "折扣", .width = 60}};
}

// Unaudited plans red, plans out of use fuchsia (selected too).
frames::RowPainter planPainter()
{
    return {.stripe = frames::listStripe(),
            .colours = {{.when = outOfUse, .brush = kFuchsia, .selectedToo = true}},
            .text = [](const RowSet &rows, int row) {
                return rows.value(row, u"billstate").toInt() == 0 ? QColor(Qt::red) : QColor();
            },
            .selectionText = [](const RowSet &rows, int row) {
                return rows.value(row, u"billstate").toInt() == 0 ? QColor(Qt::red) : QColor(Qt::white);
            }};
}

const frames::BillListRegistrar list({
    .list = {.formClass = "TForm_SP_PromotionPlan_Query",
             .caption = "方案查询",
             .query = kPlanQuery,
             .key = "promotionplanid",
             .rightItem = "04009",
             .columns = planColumns(),
             .searchModes = planSearchModes(),
             .commands = {{.name = "switchUse",
                           .caption = "停用",
                           .right = "0400904",
                           .run = [](frames::FrameWindow &w) { switchUse(static_cast<PagedList &>(w)); }}},
             .painter = planPainter(),
             .sideButtons = {{QStringLiteral("switchUse"), QStringLiteral("BitBtn4")}}},
    .family = 8,
    .kind = 0,
    .area = kPromotionArea,
    .unauditKind = 1,
    .deleteKind = 2,
    .deleteOperation = 5,
    .noun = "单据",
    .rows = {.caption = "方案明细", .query = kPlanRowsQuery, .columns = planRows()},
    .editorClass = "TForm_PP_PromotionPlan_Edit1",
    .auditRight = "0400907",
    .unauditRight = "0400908",
    .deleteRight = "0400905",
    .logKind = 30,
    .actionsApplied = applyUseAction,
});

} // namespace

} // namespace vendrel::client::sales
