// SPDX-License-Identifier: GPL-3.0-or-later
// 外购汇总表, 外购明细表 and 领用汇总表 (menu 统计报表 → 仓库业务报表): the goods bought
// outside for installation and repair orders, per goods (RE_AllReport family 2, 14) and
// line by line (15), and one staff member's draws from his staff store per goods (10);
// server/queries/trade_reports_stock_service.cpp. None sends a stock kind.
//
// The summaries send their goods fragments as ReportCondition and the others as
// ReportCondition2, and drill into 明细 (TForm_RE_ST_Stock_Detail1): the outside
// purchases with ReportNo 15, the draws with ReportNo 11 and the staff store and member
// as ReportFrom and ReportTo. A line of 外购明细表 opens its installation or repair order.
//
// 领用汇总表 always asks for one staff member (业务员, " and a.salesmanid=" as ReportTo)
// and one staff store (员工仓库, " and a.storeid=" as ReportFrom): it opens on the first
// of each, and a 查询 without one of them says so and changes nothing, so that 刷新
// still shows the draws of the last member and store.
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"
#include "client/reports/stockcolumns.h"

#include <QComboBox>

namespace vendrel::client::reports {

namespace {

using frames::Column;

const QString kDrillDown = QStringLiteral("TForm_RE_ST_Stock_Detail1");
const QString kNoSalesman = QStringLiteral("业务员不能为空！");
const QString kNoStore = QStringLiteral("员工仓库不能为空！");

ReportFilter staffBox(const char *check, const char *caption, const char *box, const char *fragment)
{
    return {.check = QString::fromLatin1(check),
            .caption = QString::fromUtf8(caption),
            .kind = FilterKind::Combo,
            .fragment = QString::fromLatin1(fragment) + QStringLiteral("{id}"),
            .control = QString::fromLatin1(box),
            .list = {.query = 36, .condition = QStringLiteral(" a.useflag=0"), .idField = QStringLiteral("staffid")}};
}

// The filters in the order their fragments join; in a summary every one but the goods
// code and class joins ReportCondition2. 领用汇总表 has its staff member and store
// always applied (fixed, sent as ReportTo and ReportFrom) and no bill type.
QVector<ReportFilter> filters(bool summary, bool draws)
{
    ReportFilter member = salesman(QStringLiteral("CheckBox6"), QStringLiteral(" and a.salesmanid="));
    if (draws) {
        member.fragment.clear();
        member.fixed = true;
    }
    QVector<ReportFilter> out = {
        billDate(),
        auditDate(),
        {.check = QStringLiteral("CheckBox4"),
         .caption = QStringLiteral("产品编号："),
         .kind = FilterKind::Text,
         .fragment = QStringLiteral(" and b.tablecode like '%{text}%'"),
         .control = QStringLiteral("Edit2")},
        {.check = QStringLiteral("CheckBox3"),
         .caption = QStringLiteral("产品类别："),
         .kind = FilterKind::ClassBox,
         .fragment = QStringLiteral(" and z.levelcode like '{levelcode}%'"),
         .control = QStringLiteral("Edit1"),
         .emptyFragment = QStringLiteral(" and z.levelcode is null"),
         .treeKind = 28},
        department(QStringLiteral("CheckBox5")),
        member,
        staffBox("CheckBox9", "制单人：", "BoxOp", " and a.opid="),
        staffBox("CheckBox10", "审核人：", "BoxEmp", " and a.empid="),
    };
    if (draws) {
        ReportFilter own = store(QStringLiteral("CheckBox8"), QString());
        own.caption = QStringLiteral("员工仓库：");
        own.fragment.clear();
        own.fixed = true;
        own.list.condition = QStringLiteral(" a.useflag=0 and companyflag=1");
        out << own;
    } else {
        out << choice(QStringLiteral("CheckBox7"), QStringLiteral("单据类型："), QStringLiteral("BoxBillType"),
                      QString(), {{QStringLiteral("安装使用外购"), 1}, {QStringLiteral("维修使用外购"), 2}});
        out.last().fragment = QStringLiteral(" and a.billtype='{item}'");
    }
    if (summary)
        for (ReportFilter &f : out)
            f.second = f.control != QLatin1String("Edit2") && f.control != QLatin1String("Edit1");
    return out;
}

QString goodsOf(ReportWindow &w) { return QString::number(w.rows().fieldValue(u"goodsid").toLongLong()); }

// 明细 of a summary: its bill condition, the row's goods, its goods condition.
QString billsGoodsGoods(ReportWindow &w)
{
    return w.property("ReportCondition2").toString() + QStringLiteral(" and a.goodsid=") + goodsOf(w) + w.condition();
}

const ReportRegistrar outbuyTotal({.formClass = QStringLiteral("TForm_RE_ST_Stockoutbuy_Total1"),
                                   .caption = QStringLiteral("外购汇总表"),
                                   .family = 2,
                                   .number = 14,
                                   .filters = filters(true, false),
                                   .columns = stockSummaryColumns(),
                                   .exportRight = QStringLiteral("2506403"),
                                   .drill = {.formClass = kDrillDown,
                                             .caption = QStringLiteral("明细"),
                                             .reportNo = 15,
                                             .keyField = QStringLiteral("goodsid"),
                                             .condition = billsGoodsGoods}});

const ReportRegistrar outbuyDetail({.formClass = QStringLiteral("TForm_RE_ST_Stockoutbuy_Detail1"),
                                    .caption = QStringLiteral("外购明细表"),
                                    .family = 2,
                                    .number = 15,
                                    .filters = filters(false, false),
                                    .columns = stockLineColumns(),
                                    .exportRight = QStringLiteral("2506503"),
                                    .source = {.typeField = QStringLiteral("by_referbilltype"),
                                               .forms = {{QStringLiteral("12"), QStringLiteral("TForm_IS_Detail"), 12},
                                                         {QStringLiteral("13"), QStringLiteral("TForm_RP_Detail"), 13}},
                                               .idField = QStringLiteral("by_referbillid")}});

// ---------------------------------------------------------------- draws

QString choiceOf(const ReportWindow &w, const char *box, const char *fragment)
{
    const auto *c = w.findChild<QComboBox *>(QString::fromLatin1(box));
    if (!c || c->currentIndex() <= 0)
        return QString();
    return QString::fromLatin1(fragment) + QString::number(ComboItemId(c));
}

// The opening: the first staff member and the first staff store, where there are any.
void drawOpening(ReportWindow &w)
{
    for (const char *box : {"BoxSalesman", "BoxStore"})
        if (auto *c = w.findChild<QComboBox *>(QString::fromLatin1(box)))
            c->setCurrentIndex(c->count() >= 2 ? 1 : 0);
    w.setProperty("ReportTo", choiceOf(w, "BoxSalesman", " and a.salesmanid="));
    w.setProperty("ReportFrom", choiceOf(w, "BoxStore", " and a.storeid="));
}

bool drawQuery(ReportWindow &w)
{
    const QString member = choiceOf(w, "BoxSalesman", " and a.salesmanid=");
    const QString store = choiceOf(w, "BoxStore", " and a.storeid=");
    if (member.isEmpty()) {
        ShowMessage(&w, kNoSalesman);
        return false;
    }
    if (store.isEmpty()) {
        ShowMessage(&w, kNoStore);
        return false;
    }
    w.setProperty("ReportCondition", w.filterCondition());
    w.setProperty("ReportCondition2", w.filterCondition2());
    w.setProperty("ReportFrom", store);
    w.setProperty("ReportTo", member);
    return true;
}

QVariantMap drawDrillTexts(ReportWindow &w)
{
    return {{QStringLiteral("ReportFrom"), w.property("ReportFrom")},
            {QStringLiteral("ReportTo"), w.property("ReportTo")},
            {QStringLiteral("ReportCondition2"), billsGoodsGoods(w)}};
}

const ReportRegistrar drawTotal({.formClass = QStringLiteral("TForm_RE_ST_Draw_Total1"),
                                 .caption = QStringLiteral("领用汇总表"),
                                 .family = 2,
                                 .number = 10,
                                 .filters = filters(true, true),
                                 .columns = {{.field = "by_name", .title = "编号", .width = 100},
                                             {.field = "by_goodsname", .title = "名称", .width = 120},
                                             {.field = "by_goodsmodal", .title = "规格型号", .width = 100},
                                             {.field = "by_goodsunit", .title = "单位", .width = 40},
                                             summed("by_d1", "已领良品", 60),
                                             summed("by_d2", "已退良品", 60),
                                             summed("by_d6", "已用保外", 60),
                                             summed("by_d5", "已用保内", 60),
                                             summed("by_d7", "已用免费", 60),
                                             summed("by_d3", "已退废品", 60),
                                             summed("by_d4", "未退废品", 60)},
                                 .exportRight = QStringLiteral("2506203"),
                                 .drill = {.formClass = kDrillDown,
                                           .caption = QStringLiteral("明细"),
                                           .reportNo = 11,
                                           .keyField = QStringLiteral("goodsid"),
                                           .condition = [](ReportWindow &w) { return w.condition(); },
                                           .arguments = drawDrillTexts},
                                 .prepare = drawOpening,
                                 .ownQuery = drawQuery});

} // namespace

} // namespace vendrel::client::reports
