// SPDX-License-Identifier: GPL-3.0-or-later
// 引用配送出库单 (TForm_EX_Select1): the delivered-goods picker of the installation
// registration, on the quoting picker frame. It lists finished, or audited and not
// cancelled, 送货 orders that still hold a goods row needing installation with fewer
// live installation orders than its quantity, and below the chosen order those rows.
// A row counts the installation orders made from it and, when it was quoted from a sale
// row, those made from that sale row too, so that one machine is not registered twice;
// the machines sent back at the sign-in (退回数量) are not at the customer's.
// 高级查询 opens the delivery orders' advanced query with 结束 and 送货 fixed.
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/frames/quotepicker.h"
#include "client/service/delivery/deliverydesks.h"

namespace vendrel::client::delivery {

using frames::Column;
using frames::Display;

namespace {

// The installation orders (neither cancelled nor ended cancelled) that a delivery row (alias r) still waits
// for: its own and, for a row quoted from a sale row, those of the sale row.
QString registeredFor(const char *row)
{
    const QString r = QString::fromLatin1(row);
    return QStringLiteral("(select count(1) from is_install ii where ii.billstate<20 and (ii.cancelid is null or "
                          "ii.cancelid=0) and ((ii.referbilltype=4 and "
                          "ii.referbillid=%1.expressdetailid) or (%1.referbilltype=1 and ii.referbilltype=1 and "
                          "ii.referbillid=%1.referbillid)))")
        .arg(r);
}

const QString &baseClause()
{
    static const QString c =
        QStringLiteral(" and ((a.billstate=2) or (a.billstate=1 and a.cancelid is null)) and a.billtype=0 and "
                       "exists(select 1 from ex_expressdetail aa left join aa_goods bb on aa.goodsid=bb.goodsid where "
                       "aa.expressid=a.expressid and bb.goodsflag=1 and aa.qty-isnull(aa.factqty,0)>") +
        registeredFor("aa") + QLatin1Char(')');
    return c;
}

QVector<Column> orderColumns()
{
    QVector<Column> c = deskColumns(DeskColumns::Query);
    c.removeFirst(); // the print mark is the query desk's
    return c;
}

QVector<Column> rowColumns()
{
    QVector<Column> c = returnedGoodsColumns("需返库数量", false);
    c.first().footer = FooterKind::None;
    c.prepend({.field = "by_selectflag",
               .title = "选中",
               .width = 40,
               .display = Display::Check,
               .footer = FooterKind::Text,
               .editable = true,
               .footerText = "合计"});
    return c;
}

// 高级查询: 结束 and 送货 fixed; the dialog's condition, followed by what makes an order
// quotable, replaces the list's.
void advancedSearch(frames::PagedList &list)
{
    const std::unique_ptr<QWidget> f = frames::runRegisteredForm(
        &list, QStringLiteral("TForm_EX_GroupCondition"),
        {{QStringLiteral("FixedBillState"), 2}, {QStringLiteral("FixedBillType"), 0}}, QStringLiteral("高级查询"));
    const QString condition = f ? f->property("ConditionText").toString() : QString();
    if (condition.isEmpty())
        return;
    list.setCondition(condition + baseClause());
    list.page(frames::Paging::Action::First);
}

const frames::QuotePickerRegistrar picker({
    .formClass = "TForm_EX_Select1",
    .caption = "引用配送出库单",
    .headers = {.query = 61, .key = "expressid", .columns = orderColumns(), .searchModes = searchModes()},
    .baseClause = baseClause(),
    .rowsQuery = 63,
    // Only the rows still waiting for an installation order are offered.
    .rowsCondition = QStringLiteral(" b.goodsflag=1 and a.qty-isnull(a.factqty,0)>") + registeredFor("a") +
                     QStringLiteral(" and a.expressid=%1"),
    .rowsCaption = "配送明细",
    .rowColumns = rowColumns(),
    .reachedFrom = "TForm_IS_Reg",
    .advanced = advancedSearch,
});

} // namespace

} // namespace vendrel::client::delivery
