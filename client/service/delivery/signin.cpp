// SPDX-License-Identifier: GPL-3.0-or-later
// 回单签收 (TForm_EX_Signin): the receipt of a delivery order signed for, on the bill form
// frame in its edit mode. The order (ExpressId) is read with its goods rows; the clerk
// names the signer, the sign and arrival times and, per row, what came back (退回数量,
// at most what moved: 已出库数量 of a 送货 order, 已入库数量 of a 拉货 one) and a remark.
// 确定 sends step 3 of bill family 4 with the changed header fields only (an unchanged
// order still goes, with header mode 0) and the changed rows; an emptied arrival time
// is sent as null. A proposed sign time (now, for an order without one) is sent only
// when the clerk changes it (the server signs such an order at its own now). Answers Confirmed once the server took the
// sign-in, and Unanswered once a request of it got no answer (it may have been taken); a
// refusal keeps the dialog with its input. An order already signed for is shown read-only.
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pickers.h"
#include "client/service/delivery/deliverydesks.h"

#include <QAction>
#include <QDateTime>

namespace vendrel::client::delivery {

using frames::BillDecl;
using frames::BillForm;
using frames::EditorField;
using frames::FieldKind;

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kBadSignTime = QStringLiteral("签收时间格式不正确！");
const QString kBadCheckTime = QStringLiteral("送达时间格式不正确！");
const QString kNoSigner = QStringLiteral("签收员不能为空，请重新选择！");
constexpr int kSignIn = 3;

// A time as typed or read ("2026-03-02 10:00", an ISO date-time, a date alone) in the
// form the server takes; invalid when it is none of these.
QDateTime timeOf(const QString &text)
{
    const QString t = text.trimmed();
    for (const QString &f : {kTimeFormat, QStringLiteral("yyyy-MM-dd hh:mm"), QStringLiteral("yyyy-MM-ddThh:mm:ss"),
                             QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd")}) {
        const QDateTime d = QDateTime::fromString(t, f);
        if (d.isValid())
            return d;
    }
    return {};
}

// The field's text rewritten as kTimeFormat when it reads as a time.
void normaliseTime(BillForm &f, const QString &field)
{
    const QDateTime d = timeOf(f.value(field));
    if (d.isValid())
        f.setValue(field, d.toString(kTimeFormat));
}

EditorField shown(const char *field, const char *label)
{
    return {.field = QString::fromLatin1(field), .label = QString::fromUtf8(label), .readOnly = true};
}

// The returned quantity of a row kept between 0 and what moved.
QString capReturned(BillForm &f, int row)
{
    RowSet &rows = f.detail().rows();
    const char16_t *moved = f.property("billType").toInt() == 1 ? u"inqty" : u"outqty";
    const double limit = rows.value(row, moved).toDouble();
    const double back = rows.value(row, u"factqty").toDouble();
    if (back > limit)
        rows.setValue(row, QStringLiteral("factqty"), limit);
    else if (back < 0)
        rows.setValue(row, QStringLiteral("factqty"), 0);
    return {};
}

// After the order was read: its times in the form shown, a sign time proposed, the
// quantity column of the other kind hidden, no rows added or removed, 确定 alone.
void loaded(BillForm &f, const RowSet &header)
{
    f.setProperty("billType", header.value(0, u"billtype").toInt());
    normaliseTime(f, QStringLiteral("signtime"));
    normaliseTime(f, QStringLiteral("checktime"));
    if (f.value(QStringLiteral("signtime")).trimmed().isEmpty())
        f.setValue(QStringLiteral("signtime"), workstationStamp());
    DataGrid *grid = f.detail().grid();
    const QString hidden = f.property("billType").toInt() == 1 ? QStringLiteral("outqty") : QStringLiteral("inqty");
    for (int c = 0; c < grid->columnCount(); ++c)
        if (grid->column(c).field == hidden)
            grid->setColumnVisible(c, false);
    for (const char *name : {"addRow", "deleteRow"})
        if (QAction *a = f.findChild<QAction *>(QString::fromLatin1(name)))
            a->setVisible(false);
    f.setCommandEnabled(QStringLiteral("save"), false);
    if (QWidget *b = f.findChild<QWidget *>(QStringLiteral("saveButton")))
        b->hide();
    if (QWidget *signer = f.control(QStringLiteral("signmanid")); signer && signer->isEnabled())
        signer->setFocus();
}

QString beforeSave(BillForm &f, bool, QString *field)
{
    if (!timeOf(f.value(QStringLiteral("signtime"))).isValid()) {
        *field = QStringLiteral("signtime");
        return kBadSignTime;
    }
    if (f.value(QStringLiteral("signmanid")).toLongLong() <= 0) {
        *field = QStringLiteral("signmanid");
        return kNoSigner;
    }
    const QString arrival = f.value(QStringLiteral("checktime"));
    if (!arrival.trimmed().isEmpty() && !timeOf(arrival).isValid()) {
        *field = QStringLiteral("checktime");
        return kBadCheckTime;
    }
    return {};
}

BillDecl signIn()
{
    return {
        .formClass = "TForm_EX_Signin",
        .caption = "回单签收",
        .family = 4,
        .kind = kSignIn,
        .table = "ex_express",
        .key = "expressid",
        .query = 61,
        // An order signed for is shown, not signed again.
        .stateField = "signflag",
        .header = {{.field = "customerid",
                    .label = "客户名称：",
                    .kind = FieldKind::Lookup,
                    .readOnly = true,
                    .displayField = "by_customer"},
                   shown("linkman", "联系人："),
                   shown("phone", "联系电话："),
                   shown("adr", "地址："),
                   {.field = "signtime", .label = "签收时间：", .required = true, .emptyText = "签收时间不能为空！"},
                   {.field = "signmanid", .label = "签收员：", .kind = FieldKind::Lookup, .displayField = "by_signman"},
                   // Enter in the arrival time goes on to 确定.
                   {.field = "checktime", .label = "送达时间：", .enterToSave = true, .emptyIsNull = true}},
        .detail = {.table = "ex_expressdetail",
                   .key = "expressdetailid",
                   .link = "expressid",
                   .query = 63,
                   .columns = returnedGoodsColumns("退回数量", true)},
        .rightItem = "07001",
        .auditRight = "0700104",
        .mode = frames::BillMode::Edit,
        .pickers = {{.field = "customerid",
                     .profile =
                         [](BillForm &) {
                             return frames::PickerProfile::companies(frames::CompanyColumns::Customer,
                                                                     QStringLiteral(" a.customer=1"), QString());
                         }},
                    {.field = "signmanid",
                     .profile =
                         [](BillForm &) {
                             return frames::PickerProfile::staff(QStringLiteral(" a.useflag=0 and a.sign=1"),
                                                                 QStringLiteral("该签收员不存在，请重新选择！"));
                         },
                     .next = "checktime"}},
        .headerColumns = 2,
        .firstFocus = "signmanid", // the signer is what the clerk gives
        .minimumSize = {760, 420},
        .loaded = loaded,
        .fieldChanged =
            [](BillForm &f, const QString &field) {
                if (field == QLatin1String("signtime") || field == QLatin1String("checktime"))
                    normaliseTime(f, field);
            },
        .rowPost = capReturned,
        .beforeSave = beforeSave,
        .answered =
            [](BillForm &f, bool, const frames::WriteAnswer &a) {
                if (a.ok)
                    f.setProperty("Confirmed", true);
                // The server may have signed it: the caller reads the order again.
                if (a.unanswered)
                    f.setProperty("Unanswered", true);
            },
        .auditCaption = "确定(&O)",
        .failedText = "回单签收失败！",
    };
}

const frames::BillRegistrar registration(signIn(), QStringLiteral("TForm_EX_Finish"));

} // namespace

} // namespace vendrel::client::delivery
