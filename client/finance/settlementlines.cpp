// SPDX-License-Identifier: GPL-3.0-or-later
// 结算明细 (TForm_RE_AC_Cash_Detail2): the settlement lines of one cash bill (query 45 with
// the condition " a.cashid=" and the bill's id, set by the cash reports that open it), a
// list window of the report frame. 单据 opens the settled item's source view-only by the
// item's side and kind (drilldown.h); a kind without a source form opens nothing. 导出
// needs no right.
#include "client/finance/cash.h"
#include "client/finance/drilldown.h"
#include "client/reports/reportframe.h"

#include "client/common/rowset.h"

namespace vendrel::client::finance {

namespace {

void openSettledSource(reports::ReportWindow &w)
{
    const RowSet &rows = w.rows();
    openSource(&w, sideOf(rows.fieldValue(u"by_referbilltype").toInt()), rows.fieldValue(u"by_referchargetype").toInt(),
               rows.fieldValue(u"by_referbillid").toLongLong());
}

const reports::ReportRegistrar settlementLines({.formClass = QStringLiteral("TForm_RE_AC_Cash_Detail2"),
                                                .caption = QStringLiteral("结算明细"),
                                                .columns = settlementColumns(false, false),
                                                .source = {.open = openSettledSource},
                                                .modal = true,
                                                .reachedFrom = QStringLiteral("TForm_RE_AC_Cash_Detail1"),
                                                .query = 45});

} // namespace

} // namespace vendrel::client::finance
