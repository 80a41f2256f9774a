// SPDX-License-Identifier: GPL-3.0-or-later
// 历史维修 (TForm_RP_Query2): earlier repair orders found by one fuzzy search, picked with
// 确定 (the frame's chooser: the property "Confirmed" and the rows "ClientDataSet1"
// current on the picked order) or opened in the viewer. A caller may start it on the
// ended orders of one machine (HistoryCondition not empty, HistorySn1, HistorySn2);
// otherwise the list starts empty. The operator's data scope is the server's. The
// search box explains itself in a balloon tip when the mouse enters it.
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/service/repair/repairlist.h"

namespace vendrel::client::repair {

using frames::FrameWindow;
using frames::PagedList;

namespace {

const QString kCaption = QStringLiteral("历史维修");
const QString kNoOrder = QStringLiteral(" a.repairid<0");

QString endedOf(const char *column, const QString &serial)
{
    return QStringLiteral(" a.%1='").arg(QString::fromLatin1(column)) + QuoteSql(serial) +
           QStringLiteral("' and a.billstate=4");
}

// The start: nothing asked for lists no order; a machine's serial number 1 lists its
// ended orders, serial number 2 is tried when that finds none.
void opening(PagedList &list)
{
    const QString sn1 = list.property("HistorySn1").toString();
    const QString sn2 = list.property("HistorySn2").toString();
    if (list.property("HistoryCondition").toString().isEmpty()) {
        list.setCondition(kNoOrder);
        return;
    }
    list.setCondition(kNoOrder);
    if (!sn1.isEmpty()) {
        list.setCondition(endedOf("sn1", sn1));
        if (sn2.isEmpty())
            return;
        list.openPage();
        if (!list.rows().isEmpty())
            return;
    }
    if (!sn2.isEmpty())
        list.setCondition(endedOf("sn2", sn2));
}

// The fuzzy search over customer, contact, telephone, address, brand, type, model and
// both serial numbers; an empty text lists every order. The text comes escaped
// (likeEscape), so that a typed % or _ matches itself.
QString searchCondition(const PagedList &, const QString &t, const frames::TreeNode *)
{
    if (t.isEmpty())
        return QStringLiteral(" 1=1");
    return QStringLiteral(" ((b.name like @ or b.namecode like @) or a.linkman like @ or a.phone like @ or "
                          "a.adr like @ or (i.name like @ or i.namecode like @) or "
                          "(j.name like @ or j.namecode like @) or (k.name like @ or k.namecode like @) or "
                          "a.sn1 like @ or a.sn2 like @)")
        .replace(QLatin1Char('@'), QStringLiteral("'%") + t + QStringLiteral("%'") + frames::kLikeEscape);
}

void openViewer(FrameWindow &form)
{
    frames::openBill(&form, QStringLiteral("TForm_RP_Detail"),
                     {.id = static_cast<PagedList &>(form).rows().fieldValue(u"repairid").toLongLong(), .viewOnly = true},
                     QStringLiteral("维修明细"));
}

const frames::PagedListRegistrar query2({
    .formClass = "TForm_RP_Query2",
    .caption = kCaption,
    .query = kRepairList,
    .condition = kNoOrder,
    .key = "repairid",
    .codeField = "billcode",
    .columns = repairColumns(),
    .redText = hasCancelReason,
    .markField = "",
    .commands = {{.name = "N2", .caption = "维修明细", .run = openViewer}},
    .child = false,
    .readOnly = true,
    .searchLabel = "模糊查询：",
    .searchTip = "输入客户名称/客户首拼码/联系人/联系电话/地址/品牌/类别/型号/序列号1/序列号2等进行模糊查询",
    .likeEscape = true,
    .pick = frames::Pick::Single,
    .opening = opening,
    .searchCondition = searchCondition,
    .reachedFrom = "TForm_RP_Reg and the in-warranty settlement list",
});

} // namespace

} // namespace vendrel::client::repair
