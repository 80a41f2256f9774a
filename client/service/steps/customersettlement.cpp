// SPDX-License-Identifier: GPL-3.0-or-later
// The customer settlements over the service batch dialog, one ISRP_Charge for all
// ticked orders of the chosen customer:
// - TForm_AA_CustomerCharge1 (保外结算): installation (0) and repair (1) orders in
//   settlement whose customer settlement is open; settlement action 6 / 11; the sheet
//   602 / 504 of the batch when "打印结算单" is ticked;
// - TForm_AA_CustomerCharge2 (工期结算): engineering orders under construction, settled
//   period by period (action 5): the running totals grow and each order gets one
//   settlement record; the sheet 903.
// The grid is edited in place: the other amount, the amount paid now and the discount,
// each change running the amount rule. The desk's settled rows are marked
// customerchargeflag there (DeleteDS), not removed; "CurrentCustomerId" chooses the
// tree's customer at opening; "BatchChargeId" is the batch of the last settlement.
//
// Sound forms: an engineering order's paid amount, discount and other amount start at
// 0 on every load (the list carries its running totals, which the settlement would add
// again); amounts are sent from the parsed values in the C locale.
#include "customersettlement.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/frames/servicebatch.h"
#include "client/main/sessionsettings.h"
#include "client/print/printreport.h"
#include "client/service/steps/ordercolumns.h"
#include "client/session/appsrvdisp.h"
#include "platform/net/socketconnection.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <memory>

namespace vendrel::client::steps {

namespace {

using frames::Column;
using frames::ServiceBatchDecl;
using frames::ServiceBatchDialog;

const QString kNoMethod = QStringLiteral("请选择结算方式！");
const QString kInvoiceTooLong = QStringLiteral("发票号码太长！");
const QString kNoCustomer = QStringLiteral("请选择待结算客户！");
const QString kGoOn = QStringLiteral("结算成功，是否继续？");
constexpr int kInvoiceBytes = 50;

QString amount(double v) { return frames::numberText(v); }

} // namespace

QString checkSettlementHeader(qint64 chargeTypeId, const QString &invoiceNo)
{
    if (chargeTypeId <= 0)
        return kNoMethod;
    if (frames::codePageBytes(invoiceNo) > kInvoiceBytes)
        return kInvoiceTooLong;
    return QString();
}

QString customerSettlementText(const SettlementHeader &h, const SettlementAmounts &a)
{
    return QStringLiteral(" invoiceid=") + (h.invoiceId > 0 ? QString::number(h.invoiceId) : QStringLiteral("null")) +
           QStringLiteral(", invoiceno='") + QuoteSql(h.invoiceNo) + QStringLiteral("', chargetypeid=") +
           QString::number(h.chargeTypeId) + QStringLiteral(", chargedate='") + h.date.toString(Qt::ISODate) +
           QStringLiteral("',customerotheramount=") + amount(a.other) + QStringLiteral(",customerpayamount=") +
           amount(a.paid) + QStringLiteral(",customerdiscamount=") + amount(a.discount);
}

QString runningTotalsText(const SettlementAmounts &a)
{
    return QStringLiteral("pastsettlementamount=pastsettlementamount+%1,customerpayamount=customerpayamount+%1,"
                          "customerdiscamount=customerdiscamount+%2,customerotheramount=customerotheramount+%3")
        .arg(amount(a.paid), amount(a.discount), amount(a.other));
}

QString settlementRecordValues(const SettlementHeader &h, const SettlementAmounts &a, qint64 engineeringId,
                               qint64 staffId)
{
    return (h.invoiceId > 0 ? QString::number(h.invoiceId) : QStringLiteral("null")) + QStringLiteral(",'") +
           QuoteSql(h.invoiceNo) + QStringLiteral("',") + QString::number(h.chargeTypeId) + QStringLiteral(",'") +
           h.date.toString(Qt::ISODate) + QStringLiteral("',") + amount(a.other) + QLatin1Char(',') + amount(a.paid) +
           QLatin1Char(',') + amount(a.discount) + QLatin1Char(',') + QString::number(engineeringId) +
           QLatin1Char(',') + QString::number(staffId);
}

SettlementAmounts applyAmountRule(bool engineering, const SettlementRow &r)
{
    SettlementAmounts out{r.other, r.paid, r.discount, 0};
    out.total = engineering ? r.fact + r.service + r.goods : r.service + r.goods + r.other - r.discount;
    if (out.paid > out.total)
        out.paid = out.total;
    if (out.paid < 0)
        out.paid = 0;
    return out;
}

namespace {

// What sets the two settlement dialogs apart.
struct Settlement {
    const char *formClass;
    const char *caption;
    bool engineering;
    QString failedText; // a call that raised
    const char *reachedFrom;
};
const Settlement kOutOfWarranty{"TForm_AA_CustomerCharge1", "保外结算", false, QStringLiteral("保外结算失败！"),
                                "TForm_IS_Charge, TForm_RP_Charge"};
const Settlement kEngineering{"TForm_AA_CustomerCharge2", "工期结算", true, QStringLiteral("结算失败！"),
                              "TForm_EP_Control"};

QString pendingCondition(bool engineering, int kind)
{
    if (engineering)
        return QStringLiteral(" a.billstate=2");
    return kind == 1 ? QStringLiteral(" a.billstate=2 and a.customerchargeflag=0")
                     : QStringLiteral(" a.billstate=1 and a.customerchargeflag=0");
}

QString engineeringSearch(const QString &t)
{
    const QString like = frames::likeContains(t);
    auto named = [&like](const char *alias) {
        const QString a = QString::fromLatin1(alias);
        return QStringLiteral(" (") + a + QStringLiteral(".name") + like + QStringLiteral(" or ") + a +
               QStringLiteral(".namecode") + like + QStringLiteral(") or");
    };
    return QStringLiteral(" and (a.billcode") + like + QStringLiteral(" or") + named("b") + QStringLiteral(" a.linkman") +
           like + QStringLiteral(" or a.phone") + like + QStringLiteral(" or a.adr") + like + QStringLiteral(" or") +
           named("h") + named("j") + named("k") + QStringLiteral(" a.remark") + like + QStringLiteral(")");
}

QVector<Column> settlementColumns(bool engineering)
{
    QVector<Column> c{{.field = "billcode", .title = "服务单号", .width = 125},
                      {.field = "customertotalamount", .title = "合计应收", .width = 80, .display = frames::Display::Number}};
    if (engineering)
        c << Column{.field = "pastsettlementamount", .title = "已结算费用", .width = 80,
                    .display = frames::Display::Number, .sortable = false};
    c << Column{.field = "customerserviceamount", .title = "服务费用", .width = 80, .display = frames::Display::Number}
      << Column{.field = "customergoodsamount", .title = "材料费用", .width = 80, .display = frames::Display::Number,
                .sortable = false}
      << Column{.field = "customerotheramount", .title = "其它费用", .width = 80, .display = frames::Display::Number,
                .editable = true}
      << Column{.field = "customerpayamount", .title = "本次现结", .width = 80, .display = frames::Display::Number,
                .sortable = !engineering, .editable = true}
      << Column{.field = "customerdiscamount", .title = "优惠金额", .width = 80, .display = frames::Display::Number,
                .editable = true};
    return c;
}

SettlementRow rowAmounts(const RowSet &rows, int row)
{
    auto v = [&](const char *f) { return rows.value(row, QString::fromLatin1(f)).toDouble(); };
    return {v("factamount"), v("customerserviceamount"), v("customergoodsamount"), v("customerotheramount"),
            v("customerpayamount"), v("customerdiscamount")};
}

// The amount rule on every change of a row's amounts; the rule's own writes do not
// run it again.
void keepAmountRule(ServiceBatchDialog &d, bool engineering)
{
    auto busy = std::make_shared<bool>(false);
    RowSet &rows = d.rows();
    QObject::connect(&rows, &RowSet::valueChanged, &d, [&rows, engineering, busy](int row, int) {
        if (*busy || row < 0 || row >= rows.rowCount())
            return;
        *busy = true;
        const SettlementAmounts a = applyAmountRule(engineering, rowAmounts(rows, row));
        rows.setValue(row, u"customertotalamount", a.total);
        rows.setValue(row, u"customerpayamount", a.paid);
        *busy = false;
    });
    // Engineering: every load starts this period's amounts at 0.
    if (engineering)
        QObject::connect(&rows, &RowSet::resetDone, &d, [&rows, busy] {
            *busy = true;
            for (int r = 0; r < rows.rowCount(); ++r)
                for (const char16_t *f : {u"customerpayamount", u"customerdiscamount", u"customerotheramount"})
                    rows.setValue(r, QStringView(f), 0);
            rows.acceptChanges();
            *busy = false;
        });
}

// The header panel: invoice kind, invoice number, settlement method, date, the
// customer's debt (out-of-warranty only) and "打印结算单".
void buildHeader(ServiceBatchDialog &d, QVBoxLayout *lay, bool engineering)
{
    auto *panel = new QWidget(&d);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *g = new QGridLayout(panel);
    auto *invoice = new frames::PickerCombo(
        frames::PickerProfile::oneColumn(13, QStringLiteral("invoiceid"), QStringLiteral("该发票类别不存在，请重新选择！")),
        panel);
    invoice->setObjectName(QStringLiteral("BoxInvoice"));
    auto *invoiceNo = new QLineEdit(panel);
    invoiceNo->setObjectName(QStringLiteral("Edit4"));
    auto *method = new frames::PickerCombo(
        frames::PickerProfile::oneColumn(23, QStringLiteral("chargetypeid"), QStringLiteral("该结算方式不存在，请重新选择！")),
        panel);
    method->setObjectName(QStringLiteral("BoxChargetype"));
    auto *date = new QDateEdit(workstationToday(), panel);
    date->setObjectName(QStringLiteral("DateTimePicker1"));
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setCalendarPopup(true);
    auto *print = new QCheckBox(QStringLiteral("打印结算单"), panel);
    print->setObjectName(QStringLiteral("CheckBox1"));
    g->addWidget(new QLabel(QStringLiteral("发票类别："), panel), 0, 0);
    g->addWidget(invoice, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("发票号码："), panel), 0, 2);
    g->addWidget(invoiceNo, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("结算方式："), panel), 1, 0);
    g->addWidget(method, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("结算日期："), panel), 1, 2);
    g->addWidget(date, 1, 3);
    g->addWidget(print, 1, 5);
    QObject::connect(invoiceNo, &QLineEdit::returnPressed, date, qOverload<>(&QWidget::setFocus));
    if (!engineering) {
        auto *debt = new QLineEdit(QStringLiteral("0"), panel);
        debt->setObjectName(QStringLiteral("Edit6"));
        debt->setReadOnly(true);
        g->addWidget(new QLabel(QStringLiteral("客户欠款："), panel), 0, 4);
        g->addWidget(debt, 0, 5);
        RowSet &rows = d.rows();
        auto showDebt = [&rows, debt] {
            const double v = rows.isActive() && !rows.isEmpty() ? rows.fieldValue(u"by_customerbalance").toDouble() : 0;
            debt->setText(frames::numberText(v));
        };
        QObject::connect(&rows, &RowSet::resetDone, debt, showDebt);
        QObject::connect(&rows, &RowSet::currentChanged, debt, showDebt);
    }
    lay->addWidget(panel);
    d.grid()->setEditable(true);
    keepAmountRule(d, engineering);
}

SettlementHeader headerOf(ServiceBatchDialog &d)
{
    SettlementHeader h;
    h.invoiceId = d.findChild<frames::PickerCombo *>(QStringLiteral("BoxInvoice"))->chosenId();
    h.invoiceNo = d.findChild<QLineEdit *>(QStringLiteral("Edit4"))->text();
    h.chargeTypeId = d.findChild<frames::PickerCombo *>(QStringLiteral("BoxChargetype"))->chosenId();
    h.date = d.findChild<QDateEdit *>(QStringLiteral("DateTimePicker1"))->date();
    return h;
}

// The key of the dialog's settlement whose answer was lost, kept for the customer it
// was of: settled again, the amounts changed or not, it is that settlement (a period
// of an engineering order would otherwise be settled twice); another customer's is a
// settlement of its own.
struct SettlementKey : QObject {
    using QObject::QObject;
    qint64 customer = 0;
    net::NewRecordKey key;
};

net::NewRecordKey &settlementKey(ServiceBatchDialog &d)
{
    const QString name = QStringLiteral("settlementKey");
    auto *k = static_cast<SettlementKey *>(d.findChild<QObject *>(name, Qt::FindDirectChildrenOnly));
    if (!k) {
        k = new SettlementKey(&d);
        k->setObjectName(name);
    }
    if (k->customer != d.chosenNode()) {
        k->key.forget();
        k->customer = d.chosenNode();
    }
    return k->key;
}

// The settlement of the ticked orders: one ISRP_Charge, then the desk's rows marked,
// the sheet printed when asked, and the question whether to go on.
void settle(ServiceBatchDialog &d, const Settlement &s)
{
    const SettlementHeader h = headerOf(d);
    if (const QString why = checkSettlementHeader(h.chargeTypeId, h.invoiceNo); !why.isEmpty()) {
        ShowMessage(&d, why);
        d.findChild<QWidget *>(why == kNoMethod ? QStringLiteral("BoxChargetype") : QStringLiteral("Edit4"))->setFocus();
        return;
    }
    const QVector<int> marked = d.markedRows();
    if (marked.isEmpty()) {
        ShowMessage(&d, frames::kNoOrderTicked);
        return;
    }
    const int kind = d.orderKind();
    const qint64 staff = clientContext().currentStaffId();
    QStringList rows;
    QVector<qint64> keys;
    for (int r : marked) {
        const qint64 id = d.keyOf(r);
        const SettlementRow amounts = rowAmounts(d.rows(), r);
        const SettlementAmounts a{amounts.other, amounts.paid, amounts.discount, 0};
        keys << id;
        if (s.engineering)
            rows << runningTotalsText(a) << QString::number(id) << settlementRecordValues(h, a, id, staff);
        else
            rows << customerSettlementText(h, a) << QString::number(id);
    }
    const int action = s.engineering ? 5 : kind == 1 ? 11 : 6;
    const frames::WriteAnswer answer = frames::callServer(settlementKey(d), [&](AppSrvDisp &disp, QVariant &result) {
        QVariant m1 = requestOf({s.engineering ? 2 : kind, int(marked.size()), staff, action});
        QVariant m2 = requestArray(rows);
        return disp.ISRP_Charge(m1, m2, result);
    });
    ClearBatch();
    // One whose answer never came may have been booked: read again, the orders are not
    // booked twice by a second 确定 (an engineering order may be settled again).
    if (!d.reportRun(answer, s.failedText))
        return;
    const qint64 batch = answer.number(1);
    d.setProperty("BatchChargeId", batch);
    if (RowSet *desk = d.deskRows(); desk && desk->isActive()) {
        const int f = desk->fieldIndex(d.keyField());
        for (qint64 key : keys)
            if (const int row = f >= 0 ? desk->find(f, key) : -1; row >= 0)
                desk->setValue(row, u"customerchargeflag", 1);
        desk->acceptChanges();
    }
    if (d.findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->isChecked())
        PrintReport(0, int(batch), QString(), s.engineering ? 903 : kind == 1 ? 504 : 602, &d);
    d.finishRun(sessionSettings().showprompt && AskYesNo(&d, kGoOn));
}

ServiceBatchDecl settlementDecl(const Settlement &s)
{
    const bool e = s.engineering;
    return {
        .formClass = QString::fromLatin1(s.formClass),
        .caption = QString::fromUtf8(s.caption),
        .queries = e ? std::array<int, 4>{0, 0, 193} : std::array<int, 4>{75, 89, 0},
        .stateCondition = [e](int kind) { return pendingCondition(e, kind); },
        .searchCondition = [e](int, const QString &quoted) {
            return quoted.isEmpty() ? QString() : e ? engineeringSearch(quoted) : orderSearch(quoted);
        },
        .columns = settlementColumns(e),
        .advancedQuery = false,
        .tree = {.title = QStringLiteral("待结算客户"),
                 .queries = e ? std::array<int, 4>{0, 0, 196} : std::array<int, 4>{84, 95, 0},
                 .condition = [e](const ServiceBatchDialog &d) { return pendingCondition(e, d.orderKind()); },
                 .idField = QStringLiteral("customerid"),
                 .nameField = QStringLiteral("by_customer"),
                 .nodeCondition = [](const ServiceBatchDialog &, qint64 id) {
                     return QStringLiteral(" and a.customerid=%1").arg(id);
                 },
                 .needsNode = true,
                 .hintCaption = QStringLiteral("刷新待结算客户"),
                 .hintText = QStringLiteral("点击刷新待结算客户"),
                 .preselect = QStringLiteral("CurrentCustomerId"),
                 .noNodeText = kNoCustomer},
        .build = [e](ServiceBatchDialog &d, QVBoxLayout *lay) { buildHeader(d, lay, e); },
        .confirm = [&s](ServiceBatchDialog &d) { settle(d, s); },
        .doubleClick = e ? frames::BatchDoubleClick::Nothing : frames::BatchDoubleClick::Viewer,
        .rowColours = frames::BatchRowColours::EditedInPlace,
        .reachedFrom = QString::fromLatin1(s.reachedFrom),
    };
}

const struct Registration {
    Registration()
    {
        for (const Settlement *s : {&kOutOfWarranty, &kEngineering}) {
            const bool engineering = s->engineering;
            frames::registerServiceBatch(settlementDecl(*s), [engineering](const ServiceBatchDecl &decl, QWidget *owner) {
                auto *d = new ServiceBatchDialog(decl, owner);
                d->setProperty("BatchChargeId", 0);
                if (engineering)
                    d->setProperty("OrderKind", 2); // the engineering desk sets no kind
                return d;
            });
        }
    }
} registration;

} // namespace

} // namespace vendrel::client::steps
