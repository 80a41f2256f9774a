// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/partners/settlements.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/servicebatch.h"
#include "client/session/appsrvdisp.h"

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vendrel::client::partners {

// Plain sum without rounding or a lower limit: 100 service, 50 goods, 20 mileage and 10 travel
// less 30 discount give 150, and a discount above the sum gives a negative total.
double providerTotal(const ProviderAmounts &a)
{
    return a.service + a.goods + a.other + a.mileage + a.travel - a.discount;
}

// Builds a comma-separated list of field=value parts. Service and goods are left out: the grid
// does not let them be edited. A null date is written as an empty quoted string, since QDate then
// formats to nothing.
QString providerChargeText(const ProviderAmounts &a, const QDate &date, bool repair, bool forced)
{
    const auto n = [](double v) { return frames::numberText(v); };
    QString t = QStringLiteral("providerotheramount=") + n(a.other) + QStringLiteral(",providerroadsubsidyamount=") +
                n(a.mileage) + QStringLiteral(",providercarfareamount=") + n(a.travel) +
                QStringLiteral(",providerdiscamount=") + n(a.discount) + QStringLiteral(",providerchargedate='") +
                QuoteSql(date.toString(QStringLiteral("yyyy-MM-dd"))) + QLatin1Char('\'');
    // A repair order always carries the mark, as 1 or as 0, so an unticked box is sent explicitly.
    // For other orders forced has no effect. The part brings its own leading comma.
    if (repair)
        t += forced ? QStringLiteral(",strongcharge=1") : QStringLiteral(",strongcharge=0");
    return t;
}

// Same form as providerChargeText, with the fee as the only amount.
QString infoChargeText(double fee, const QDate &date)
{
    return QStringLiteral("providerinfoamount=") + frames::numberText(fee) + QStringLiteral(",providerinfochargedate='") +
           QuoteSql(date.toString(QStringLiteral("yyyy-MM-dd"))) + QLatin1Char('\'');
}

// Joins one parenthesized group of "or" tests behind the base condition; without the outer
// parentheses the "or" would escape the state and partner conditions. Any kind but 2 gets the
// installation and repair form. The text must arrive quoted, as nothing is escaped here.
QString settlementSearch(int kind, const QString &t)
{
    if (t.isEmpty())
        return QString();
    const QString like = frames::likeContains(t);
    // Tests the name and the namecode of one joined table. The result ends in " or", so another
    // test must always follow it.
    const auto named = [&like](const char *alias) {
        const QString a = QString::fromLatin1(alias);
        return QStringLiteral(" (") + a + QStringLiteral(".name") + like + QStringLiteral(" or ") + a +
               QStringLiteral(".namecode") + like + QStringLiteral(") or");
    };
    const QString head = QStringLiteral(" and (a.billcode") + like + QStringLiteral(" or");
    // Unlike named(), this ends without "or": for engineering orders it is the last part before
    // the closing parenthesis, and the longer form adds the word itself.
    const QString contact = QStringLiteral(" a.linkman") + like + QStringLiteral(" or a.phone") + like +
                            QStringLiteral(" or a.adr") + like;
    if (kind == 2)
        return head + named("d") + contact + QLatin1Char(')');
    // named("k") leaves a trailing "or" that a.sn1 completes; when parts are reordered, one
    // without a trailing "or" has to come last.
    return head + named("b") + contact + QStringLiteral(" or") + named("i") + named("j") + named("k") +
           QStringLiteral(" a.sn1") + like + QStringLiteral(" or a.sn2") + like + QStringLiteral(" or a.shopno") + like +
           QStringLiteral(" or a.myno") + like + QLatin1Char(')');
}

namespace {

using frames::Column;
using frames::Display;
using frames::ServiceBatchDecl;
using frames::ServiceBatchDialog;
using frames::WriteAnswer;

// Copied into both declarations while the registrars at the end of the file are initialized, so it
// has to be defined above them.
const QString kChooseNode = QStringLiteral("请选择待结算对象！");

// Finds the date editor by the object name addDatePanel gives it, so the two names must agree.
// Without such an editor the result is a null date.
QDate chargeDate(const ServiceBatchDialog &d)
{
    auto *date = d.findChild<QDateEdit *>(QStringLiteral("DateTimePicker1"));
    return date ? date->date() : QDate();
}

// The date panel above the search row: "结算日期：", today when the dialog opens.
void addDatePanel(ServiceBatchDialog &d, QVBoxLayout *lay)
{
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("结算日期："), &d));
    auto *date = new QDateEdit(workstationToday(), &d);
    date->setObjectName(QStringLiteral("DateTimePicker1"));
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setCalendarPopup(true);
    bar->addWidget(date);
    bar->addStretch();
    // Index 1 places the bar after the first item of the dialog's layout, which also takes over
    // the bar's ownership.
    lay->insertLayout(1, bar);
}

// Runs as the check before settling in both dialogs. Node ids of 0 or below count as no choice;
// the operator is told and the batch does not go on.
bool partnerChosen(ServiceBatchDialog &d)
{
    if (d.chosenNode() > 0)
        return true;
    ShowMessage(&d, kChooseNode);
    return false;
}

// Sends one order. The request holds, in this order, the order kind, the mode 2, the order's key,
// the settlement text, the operator and the action. The action depends on the dialog and the kind,
// so the caller supplies it.
WriteAnswer sendStep(ServiceBatchDialog &d, int row, const QString &text, int action)
{
    const QVariantList request =
        requestOf({d.orderKind(), 2, d.keyOf(row), text, clientContext().currentStaffId(), action});
    return frames::callServer([&request](AppSrvDisp &disp, QVariant &result) {
        QVariant in = request;
        return disp.ISRP_EditBill(in, result);
    });
}

// Opened on an order: the node of its partner is chosen; without one the order leaves
// the dialog's list. Then the grid takes its editable columns.
void openOnPartner(ServiceBatchDialog &d, const char *partnerField, const QVector<Column> &columns)
{
    // A property the caller did not set reads as 0, which is treated as no partner, and the tree
    // is then not asked.
    const qint64 partner = d.property(partnerField).toLongLong();
    const bool chosen = partner != 0 && d.chooseNode(partner);
    // Only a dialog opened on an order drops a row. It takes row 0, relying on that order being
    // the first in the list at this moment, so this has to run before other orders are loaded.
    if (!chosen && d.orderId() != 0 && !d.rows().isEmpty()) {
        d.rows().deleteRow(0);
        d.rows().acceptChanges();
    }
    // The tick column is added here because neither providerColumns nor infoColumns contains it;
    // columns given to the grid directly would leave no place to tick orders.
    QVector<Column> all{{.field = "by_selectflag", .title = "选中", .width = 40, .display = Display::Check,
                         .sortable = false, .editable = false}};
    all += columns;
    d.grid()->setColumns(frames::gridColumns(all));
    d.grid()->setEditable(true);
}

// 历史维修: the repairs of the current row's device, by its serial numbers.
void repairHistory(ServiceBatchDialog &d)
{
    const RowSet &rows = d.rows();
    // Without a current row the history form is still opened, with empty serial numbers, instead
    // of reading fields of a row that does not exist.
    const bool any = !rows.isEmpty() && rows.currentRow() >= 0;
    frames::runRegisteredForm(&d, QStringLiteral("TForm_RP_Query2"),
                              {{"HistoryCondition", QStringLiteral("123")},
                               {"HistorySn1", any ? rows.fieldValue(u"sn1") : QVariant(QString())},
                               {"HistorySn2", any ? rows.fieldValue(u"sn2") : QVariant(QString())}},
                              QStringLiteral("历史维修"));
}

double amount(const RowSet &rows, int storage, const char *field)
{
    const int f = rows.fieldIndex(QString::fromLatin1(field));
    return f < 0 ? 0 : rows.storageValue(storage, f).toDouble();
}

// Filled by position: service, goods, other, mileage, travel, discount, as ProviderAmounts
// declares them. All six are doubles, so a swapped pair would compile and settle wrong amounts
// without any message.
ProviderAmounts amountsOf(const RowSet &rows, int storage)
{
    return {amount(rows, storage, "providerserviceamount"), amount(rows, storage, "providergoodsamount"),
            amount(rows, storage, "providerotheramount"),   amount(rows, storage, "providerroadsubsidyamount"),
            amount(rows, storage, "providercarfareamount"), amount(rows, storage, "providerdiscamount")};
}

// Columns for the open dialog. Only the forced mark, other costs, mileage, travel and discount can
// be edited, and these are the values providerChargeText sends.
QVector<Column> providerColumns(bool repair)
{
    QVector<Column> c;
    if (repair)
        c << Column{.field = "strongcharge", .title = "强制结算", .width = 60, .sortable = false, .editable = true}
          << Column{.field = "by_chargestart", .title = "厂商允许结算起始日期", .width = 75};
    c << Column{.field = "shopno", .title = "厂商(商场)单号", .width = 90}
      << Column{.field = "by_provider", .title = "保内厂商", .width = 90}
      << Column{.field = "by_providertotal", .title = "合计应收", .width = 70, .display = Display::Number}
      << Column{.field = "providerserviceamount", .title = "服务费用", .width = 65, .display = Display::Number}
      << Column{.field = "providergoodsamount", .title = "材料费用", .width = 65, .display = Display::Number}
      << Column{.field = "providerotheramount", .title = "其它费用", .width = 65, .display = Display::Number,
                .editable = true}
      << Column{.field = "providerroadsubsidyamount", .title = "里程补贴", .width = 65, .display = Display::Number,
                .editable = true}
      << Column{.field = "providercarfareamount", .title = "交通费", .width = 65, .display = Display::Number,
                .editable = true}
      << Column{.field = "providerdiscamount", .title = "优惠金额", .width = 65, .display = Display::Number,
                .editable = true}
      << Column{.field = "by_customer", .title = "客户名称", .width = 120, .sortable = false}
      << Column{.field = "linkman", .title = "联系人", .width = 60, .sortable = false}
      << Column{.field = "phone", .title = "联系电话", .width = 80, .sortable = false}
      << Column{.field = "adr", .title = "地址", .width = 120, .sortable = false};
    return c;
}

// The columns the walker checks against query 75: those of every kind.
QVector<Column> queryColumns(const QVector<Column> &columns)
{
    // The total is left out because the dialog calculates it itself and no query delivers it.
    QVector<Column> out;
    for (const Column &c : columns)
        if (c.field != QLatin1String("by_providertotal"))
            out << c;
    return out;
}

// Indexed by the order kind: installation orders are taken in state 1, repair and engineering
// orders in state 2.
const char *const kStates[] = {" a.billstate=1", " a.billstate=2", " a.billstate=2"};

// Declares the in-warranty settlement for installation and repair orders. The state condition
// feeds both the order list and the tree, the chosen node narrows the list to one manufacturer,
// and each ticked row then goes through send and, on the caller's rows, mirrorRow.
ServiceBatchDecl providerCharge()
{
    return {
        .formClass = "TForm_AA_ProviderCharge1",
        .caption = "保内结算",
        .queries = {75, 89, 0},
        .stateCondition = [](int kind) {
            // Anything but kind 1 uses the installation entry, so this dialog never reads the
            // third state.
            return QString::fromLatin1(kStates[kind == 1 ? 1 : 0]) + QStringLiteral(" and a.providerchargeflag=0");
        },
        .searchCondition = [](int kind, const QString &quoted) { return settlementSearch(kind, quoted); },
        .columns = queryColumns(providerColumns(false)),
        .adjustColumns = [](ServiceBatchDialog &d) {
            // The kind is known only once the dialog is open, so the repair columns are added here
            // while the declaration lists those common to both kinds.
            openOnPartner(d, "CurrentProviderId", providerColumns(d.orderKind() == 1));
            if (QAction *history = d.command(QStringLiteral("repairHistory")))
                history->setVisible(d.orderKind() == 1);
        },
        .advancedQuery = false,
        .tree = {.title = "待结算对象",
                 .queries = {85, 96, 0},
                 .condition = [](const ServiceBatchDialog &d) { return d.stateCondition(); },
                 .idField = "providerid",
                 .nameField = "by_provider",
                 .nodeCondition = [](const ServiceBatchDialog &, qint64 id) {
                     return QStringLiteral(" and a.providerid=") + QString::number(id);
                 },
                 .needsNode = true,
                 .hintCaption = "刷新待结算对象",
                 .hintText = "点击刷新待结算对象",
                 .noNodeText = kChooseNode},
        .build = [](ServiceBatchDialog &d, QVBoxLayout *lay) {
            addDatePanel(d, lay);
            d.addCommand(QStringLiteral("repairHistory"), QStringLiteral("历史维修"), {}, [&d] { repairHistory(d); });
            // Calculated from the row's six amounts for display. It takes no part in the
            // settlement text, so the server never receives this total.
            d.rows().addCalculatedField({QStringLiteral("by_providertotal"), FieldType::Float},
                                        [](const RowSet &rows, int storage) {
                                            return providerTotal(amountsOf(rows, storage));
                                        });
        },
        .preCheck = partnerChosen,
        .send = [](ServiceBatchDialog &d, int row) {
            const bool repair = d.orderKind() == 1;
            const RowSet &rows = d.rows();
            // The row numbers differ: value() takes the displayed row, amountsOf() the storage
            // row, hence the conversion. strongcharge is read for repairs only, since the other
            // orders do not have that column.
            const QString text = providerChargeText(amountsOf(rows, rows.storageRow(row)), chargeDate(d), repair,
                                                    repair && rows.value(row, u"strongcharge").toInt() != 0);
            return sendStep(d, row, text, repair ? 12 : 7);
        },
        .successText = ")",
        .failurePrefix = "结算失败！(",
        .mirror = frames::DeskMirror::Update,
        .mirrorRow = [](ServiceBatchDialog &, int, RowSet &desk, int deskRow) {
            // Marks the order as settled in the caller's rows. The state condition asks for this
            // flag to be 0, so a later load would leave the order out as well.
            desk.setValue(deskRow, u"providerchargeflag", 1);
            desk.acceptChanges();
        },
        .rowColours = frames::BatchRowColours::EditedInPlace,
        .reachedFrom = "TForm_IS_Charge, TForm_RP_Charge",
    };
}

// Serves both as the declared columns and as the grid's, since nothing here depends on the kind or
// is calculated. The fee is the one value that can be changed.
QVector<Column> infoColumns()
{
    return {{.field = "shopno", .title = "厂商(商场)单号", .width = 125},
            {.field = "by_providerinfo", .title = "结算对象", .width = 150},
            {.field = "providerinfoamount", .title = "信息费", .width = 100, .display = Display::Number,
             .editable = true}};
}

// Built like providerCharge, but for three order kinds, each with its own list and tree query, and
// with a single amount. Its settled flag is separate, so the fee and the in-warranty charge of one
// order are settled independently.
ServiceBatchDecl infoCharge()
{
    return {
        .formClass = "TForm_AA_InfoamountCharge1",
        .caption = "信息费结算",
        .queries = {75, 89, 193},
        .stateCondition = [](int kind) {
            // A kind outside 0 to 2 falls back to entry 0, which keeps the index inside the array.
            return QString::fromLatin1(kStates[kind >= 0 && kind <= 2 ? kind : 0]) +
                   QStringLiteral(" and a.providerinfoamountchargeflag=0");
        },
        .searchCondition = [](int kind, const QString &quoted) { return settlementSearch(kind, quoted); },
        .columns = infoColumns(),
        .adjustColumns = [](ServiceBatchDialog &d) { openOnPartner(d, "CurrentInfoProviderId", infoColumns()); },
        .scoped = false,
        .advancedQuery = false,
        .tree = {.title = "待结算对象",
                 .queries = {86, 97, 197},
                 .condition = [](const ServiceBatchDialog &d) { return d.stateCondition(); },
                 .idField = "providerinfoid",
                 .nameField = "by_providerinfo",
                 .nodeCondition = [](const ServiceBatchDialog &, qint64 id) {
                     return QStringLiteral(" and a.providerinfoid=") + QString::number(id);
                 },
                 .needsNode = true,
                 .hintCaption = "刷新待结算对象",
                 .hintText = "点击刷新待结算对象",
                 .noNodeText = kChooseNode},
        .build = addDatePanel,
        .preCheck = partnerChosen,
        .send = [](ServiceBatchDialog &d, int row) {
            const int kind = d.orderKind();
            // An empty fee converts to 0 and is sent as 0; no check happens on this side.
            const double fee = d.rows().value(row, u"providerinfoamount").toDouble();
            // The action number has a meaning only together with the kind: 7 is sent here for
            // engineering orders, while the in-warranty dialog sends 7 for installation orders.
            return sendStep(d, row, infoChargeText(fee, chargeDate(d)), kind == 2 ? 7 : kind == 1 ? 14 : 9);
        },
        .successText = ")",
        .failurePrefix = "结算失败！(",
        .mirror = frames::DeskMirror::Update,
        .mirrorRow = [](ServiceBatchDialog &, int, RowSet &desk, int deskRow) {
            desk.setValue(deskRow, u"providerinfoamountchargeflag", 1);
            desk.acceptChanges();
        },
        .rowColours = frames::BatchRowColours::EditedInPlace,
        .reachedFrom = "TForm_IS_Charge, TForm_RP_Charge, TForm_EP_Control",
    };
}

// Both dialogs register during static initialization, which runs from top to bottom within a file.
// Moved above kChooseNode, these lines would copy a string that is not yet constructed.
const frames::ServiceBatchRegistrar providerChargeDialog(providerCharge());
const frames::ServiceBatchRegistrar infoChargeDialog(infoCharge());

} // namespace
} // namespace vendrel::client::partners
