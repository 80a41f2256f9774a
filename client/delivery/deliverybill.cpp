// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/delivery/deliverybill.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/billform.h"
#include "client/frames/cellbuttons.h"
#include "client/frames/customerchoice.h"
#include "client/frames/detailgrid.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/main/sessionsettings.h"
#include "client/print/printreport.h"
#include "client/session/appsrvdisp.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>

namespace vendrel::client::delivery {

using frames::BillForm;
using frames::PickerCombo;
using frames::PickerProfile;

// ---------------------------------------------------------------- decisions

const QVector<QuoteSource> &quoteSources()
{
    // The table is the single source for the quote commands: deliveryBill makes a command of each
    // entry, switchQuoteMenu enables by billType, and quote opens the picker and reads rows by
    // rowKey. The first number is the kind stored in a row's referbilltype, the second the bill
    // type that may quote it. Being a local static, it is built on first call, so it is ready even
    // while the registrars at the end are being constructed.
    static const QVector<QuoteSource> s{
        {"MenuItem1", "引用销售出库单", 1, 0, "TForm_SS_Sale_Select1", "saledetailid", true, true},
        {"N2", "引用采购退货单", 4, 0, "TForm_PP_Purchase_Select2", "purchasedetailid", false, false},
        {"N8", "引用工程出库单", 5, 0, "TForm_EP_Engineering_Select1", "engineeringdetailid", true, false},
        {"N5", "引用销售退货单", 3, 1, "TForm_SS_Sale_Select3", "saledetailid", true, true},
        {"MenuItem2", "引用采购入库单", 2, 1, "TForm_PP_Purchase_Select1", "purchasedetailid", false, false},
    };
    // Callers keep pointers and references into this vector, which works because it is const and
    // lives until the program ends.
    return s;
}

const QuoteSource *quoteSource(const QString &name)
{
    // Command names are unique in the table, so the first hit is the answer. An unknown name gives
    // nullptr, which quote treats as nothing to do.
    for (const QuoteSource &q : quoteSources())
        if (q.name == name)
            return &q;
    return nullptr;
}

namespace {

// Used both to write loaded times into the boxes and to read them back at save, so a time shown by
// loadBill passes readsAsTime untouched. Without an AM/PM part, hh counts 24 hours.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

bool readsAsTime(const QString &t, bool dateOnly)
{
    // Empty text passes, because only billdate is mandatory and saveRefusal tests that one for
    // emptiness beforehand. An impossible date such as "2024-02-30" is refused by isValid, not
    // moved to March.
    const QString s = t.trimmed();
    if (s.isEmpty())
        return true;
    if (QDate::fromString(s, QStringLiteral("yyyy-MM-dd")).isValid())
        return true;
    // A time with or without seconds is accepted, but only for fields that hold a time of day:
    // "2024-05-01 08:30" is good as deliverytime and refused as buydate.
    return !dateOnly && (QDateTime::fromString(s, kTimeFormat).isValid() ||
                         QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd hh:mm")).isValid());
}

} // namespace

QString saveRefusal(const RegistrationTexts &t, qint64 customerId, bool saleQuotedRow, int rows, QString *field)
{
    // Each refusal yields two things, the message as the result and the field to focus through the
    // pointer. The pointer may be null when the caller wants only the message.
    auto refuse = [field](const char *f, const QString &why) {
        if (field)
            *field = QString::fromLatin1(f);
        return why;
    };
    // This must precede the format loop, since readsAsTime lets an empty text through and a
    // missing billdate would otherwise pass.
    if (t.billdate.trimmed().isEmpty())
        return refuse("billdate", QStringLiteral("登记时间不能为空！"));
    struct Time {
        const QString *text;
        const char *field, *message;
        bool dateOnly;
    };
    // The entries point into t, which outlives the loop. The first bad field in this order is the
    // one reported, so the order decides where the clerk is sent when several are wrong.
    const Time times[] = {{&t.billdate, "billdate", "登记时间格式不正确！", false},
                          {&t.deliverytime, "deliverytime", "配送时间格式不正确！", false},
                          {&t.ordertime, "ordertime", "预约时间格式不正确！", false},
                          {&t.buydate, "buydate", "购买日期格式不正确！", true}};
    for (const Time &x : times)
        if (!readsAsTime(*x.text, x.dateOnly))
            return refuse(x.field, QString::fromUtf8(x.message));
    // A customer is demanded only when a row comes from a sale bill. A bill of goods picked by
    // hand may be saved with customer id 0.
    if (customerId == 0 && saleQuotedRow)
        return refuse("customerid", QStringLiteral("客户名称不能为空，请重新选择！"));
    // "detail" names no header field; it stands for the rows' grid.
    if (rows == 0)
        return refuse("detail", QStringLiteral("明细不能为空，请新增！"));
    // An empty result means that nothing speaks against saving; beforeSave goes on only in that
    // case.
    return {};
}

QString sanitisedReplaceAmount(const QString &typed)
{
    // As the box reads a number when it is left: "nan" and "inf" are no amounts.
    double v = 0;
    // Unreadable and negative input both become "0", so "-5" is stored as no amount and not as 5.
    // Other numbers are passed to typedNumberText in the form they were typed.
    if (!frames::toNumber(typed, &v) || v < 0)
        return QStringLiteral("0");
    return frames::typedNumberText(typed);
}

QString vehicleCondition(const QString &carNo)
{
    // The delimiting quotes are added here, so only the text between them goes through QuoteSql.
    // The comparison is for equality: a part of a car number finds nothing.
    return QStringLiteral(" a.carno='") + QuoteSql(carNo) + QLatin1Char('\'');
}

// Type 1, 拉货, has a note of its own, 701. Any other value falls to 700, including the 0 that
// printOrder uses when it has no bill form to ask.
int deliveryNote(int billType) { return billType == 1 ? 701 : 700; }

// ---------------------------------------------------------------- the form

namespace {

// DeliveryState gives itself this object name and stateOf searches by it, so the two must use the
// same constant.
const QString kStateName = QStringLiteral("deliveryState");
const QString kCustomer = QStringLiteral("customerid");
const QString kDepartment = QStringLiteral("departmentid");
const QString kSalesman = QStringLiteral("salesmanid");
const QString kShop = QStringLiteral("shopid");
const QString kDelivery = QStringLiteral("deliveryid");
const QString kBillType = QStringLiteral("billtype");
const QString kCarNo = QStringLiteral("carno");
const QString kVehicle = QStringLiteral("vehicleid");
const QString kReplace = QStringLiteral("replaceamount");
const QString kBalance = QStringLiteral("by_balance");
const QString kRemark = QStringLiteral("remark");
const QString kCallImport = QStringLiteral("导入来电信息");
const QString kTimeEmptied = QStringLiteral("%1不能清空！");
const QString kNoSuchCustomer = QStringLiteral("该客户名称不存在，请重新选择！");
// The three fields with a time of day. buydate is a pure date and is formatted separately;
// loadBill adds it by hand where all four are needed.
const QStringList kTimeFields = {"billdate", "deliverytime", "ordertime"};
constexpr int kOrderCodeKind = 15;
// Customer, shop and delivery company boxes share this query and differ only in their condition.
// The profile code in pickers also compares against it to tell company boxes from the rest.
constexpr int kCompaniesQuery = 44;
constexpr int kVehiclesQuery = 206;

// Both registered forms are built from one declaration; this carries what tells them apart, and
// edit decides their rights, commands, mode and printing.
struct Variant {
    bool edit = false;
    QString formClass, caption;
};

// What the form keeps beside its controls.
class DeliveryState : public QObject {
public:
    // The class has no Q_OBJECT, so findChild cannot tell it from other QObjects by type and the
    // name alone identifies it. No other child of the form may bear that name.
    DeliveryState(bool editor, QObject *parent) : QObject(parent), edit(editor) { setObjectName(kStateName); }
    const bool edit;
    // Has to be set before switchQuoteMenu is called with it. It is kept apart from the billtype
    // box, so that changeBillType can hand over the type in force along with the field just
    // changed.
    int billType = 0;
    QString loadedCarNo;                 // the editor looks the vehicle up again only for a changed car number
    QHash<QString, QString> loadedTimes; // the editor's times as loaded, by field
};

// The result of the search is dereferenced untested, so this may be called only after buildBars
// has created the state object.
DeliveryState &stateOf(BillForm &f) { return *f.findChild<DeliveryState *>(kStateName); }

// Gives nullptr when no child has both this name and this type; callers test the result.
template <typename T> T *widget(BillForm &f, const QString &name) { return f.findChild<T *>(name); }

// The common gate for changes to the goods rows and for the link panels. Row commands ask it again
// when they run, because a shortcut or cell button can reach them without going through the quote
// menu's enabling.
bool rowsEditable(BillForm &f) { return !f.viewOnly() && !f.audited() && !f.loadFailed(); }

// The row a confirmed chooser hands back: its "chosenRow", else the current row of its
// ClientDataSet1 (a paged list in pick mode); empty when it was left without OK.
QVariantMap chosenOf(const QWidget *w)
{
    // Choosers spell the property in two ways and Qt's dynamic property names are case-sensitive,
    // so both are asked. A property that was never set reads as false.
    if (!w || !(w->property("confirmed").toBool() || w->property("Confirmed").toBool()))
        return {};
    if (const QVariantMap row = w->property("chosenRow").toMap(); !row.isEmpty())
        return row;
    const RowSet *rows = w->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    // A negative current row is raised to 0, so a confirmed list without a current row yields its
    // first row. An empty list yields an empty map, the same answer as a cancelled chooser.
    return rows && !rows->isEmpty() ? rows->rowValues(qMax(0, rows->currentRow())) : QVariantMap{};
}

void focusAtEnd(QWidget *w)
{
    if (!w)
        return;
    // end(false) puts the cursor behind the text without selecting it, so further typing appends
    // and does not replace what is there. A picker needs the same treatment on its inner line
    // edit.
    w->setFocus();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->end(false);
    else if (auto *p = qobject_cast<PickerCombo *>(w); p && p->lineEdit())
        p->lineEdit()->end(false);
}

// ---------------------------------------------------------------- customers

// A customer row (a pick, the chooser, the temporary customer) fills the header.
void takeCustomer(BillForm &f, const QVariantMap &row)
{
    auto text = [&](const char *c) { return row.value(QString::fromLatin1(c)).toString(); };
    auto id = [&](const char *c) { return row.value(QString::fromLatin1(c)).toLongLong(); };
    // by_departmentid wins whenever the row has that column, even with the value 0: a row with
    // by_departmentid 0 and departmentid 7 gives no department. Only a row without the column
    // falls back to departmentid.
    const qint64 department =
        row.contains(QStringLiteral("by_departmentid")) ? id("by_departmentid") : id("departmentid");
    f.setChosen(kCustomer, id("companyid"), text("name"));
    f.setValue(QStringLiteral("linkman"), text("linkman"));
    f.setValue(QStringLiteral("phone"), frames::customerPhoneText(text("phone"), text("mobile")));
    f.setValue(QStringLiteral("adr"), text("adr"));
    // An id of 0 is paired with an empty text, so the box does not show a department name that has
    // no id behind it. The salesman below is handled alike.
    f.setChosen(kDepartment, department, department == 0 ? QString() : text("by_department"));
    f.setChosen(kSalesman, id("salesmanid"), id("salesmanid") == 0 ? QString() : text("by_salesman"));
    // A row without a balance column reads as 0, so the arrears of the customer shown before do
    // not stay in the box.
    f.setValue(kBalance, frames::numberText(row.value(QStringLiteral("balance")).toDouble()));
}

void setRadio(BillForm &f, bool temporary, bool silently)
{
    auto *b = widget<QRadioButton>(f, temporary ? QStringLiteral("RadioButton2") : QStringLiteral("RadioButton1"));
    // A button that is already checked is left alone, so no signal goes out. Callers that depend
    // on the customer box being enabled or locked therefore set that themselves afterwards.
    if (!b || b->isChecked())
        return;
    if (silently) {
        auto *other =
            widget<QRadioButton>(f, temporary ? QStringLiteral("RadioButton1") : QStringLiteral("RadioButton2"));
        // Both buttons are blocked, since checking one also unchecks the other in an exclusive
        // group and that would signal too. QSignalBlocker accepts a null pointer, so a missing
        // partner does no harm here.
        const QSignalBlocker b1(b), b2(other);
        // The wanted button is checked first because Qt refuses to uncheck the checked button of
        // an exclusive group until another one has taken over.
        b->setChecked(true);
        if (other)
            other->setChecked(false);
        return;
    }
    // This path lets the signals out, so the handler given to addCustomerKindChoice in buildBars
    // can react to the change.
    b->setChecked(true);
}

// 正式客户 clears the customer and keeps the rest; 临时客户 takes the temporary customer
// (company 1) and locks the box.
void setCustomerKind(BillForm &f, bool temporary)
{
    QWidget *customer = f.control(kCustomer);
    if (!temporary) {
        // Enabling comes before setFocus, because a disabled widget does not accept the focus.
        customer->setEnabled(true);
        f.setChosen(kCustomer, 0, QString());
        customer->setFocus();
        return;
    }
    std::optional<QVariantMap> row = frames::temporaryCustomer(&f);
    // Without a temporary customer the choice goes back to RadioButton1, with signals on, so that
    // the form does not stay marked as temporary while holding no such customer.
    if (!row) {
        setRadio(f, false, false);
        return;
    }
    // With the balance removed, takeCustomer shows 0, and the "0" written after it says the same.
    // Arrears recorded on the shared company 1 thus do not appear on this bill.
    row->remove(QStringLiteral("balance"));
    takeCustomer(f, *row);
    f.setValue(kBalance, QStringLiteral("0"));
    customer->setEnabled(false);
    // The customer box has just been disabled, so linkman is the next place where typing makes
    // sense.
    f.control(QStringLiteral("linkman"))->setFocus();
}

void chooseCustomer(BillForm &f)
{
    if (!rowsEditable(f))
        return;
    const std::optional<QVariantMap> row = frames::chooseCustomer(&f);
    if (!row)
        return;
    // The radio is switched silently, because the clearing done by setCustomerKind is not wanted
    // when a customer has just been picked. The enabling that handler would have done follows by
    // hand.
    setRadio(f, false, true);
    f.control(kCustomer)->setEnabled(true);
    takeCustomer(f, *row);
    f.control(kCustomer)->setFocus();
}

// Leaving the customer box of the registration with a typed name that is not on file:
// the quick add when the clerk wants it, else the box is cleared; either way the arrears
// shown are no longer those of the customer the box held before.
void offerNewCustomer(BillForm &f, PickerCombo &box)
{
    frames::offerNewCustomer(f, box, kCustomer, false);
    f.setValue(kBalance, QStringLiteral("0"));
}

// 导入来电信息: a new bill for the incoming call ("CallerData" of the form or its owners).
void importCall(BillForm &f)
{
    // The new bill has to be started before the call is written in, since starting it resets the
    // header.
    f.startNewBill();
    QVariantMap call;
    // The search begins at the form and climbs its parents; the nearest non-empty map wins. If
    // there is none, call stays empty, the customer id reads as 0 and the bill is treated as one
    // for a temporary customer.
    for (QObject *o = &f; o && call.isEmpty(); o = o->parent())
        call = o->property("CallerData").toMap();
    const qint64 customer = call.value(QStringLiteral("customerId")).toLongLong();
    // Id 0 means no known customer and id 1 is the temporary one, so both take this branch. The
    // radio is switched with signals on, so that the temporary customer can be filled in before
    // the caller's data.
    if (customer < 2) {
        setRadio(f, true, false);
        f.control(kCustomer)->setEnabled(false);
    } else {
        f.control(kCustomer)->setEnabled(true);
    }
    // For a temporary customer the id already in the box is kept and only the name shown is the
    // caller's. The contact lines follow this step, so the call's linkman, phone and address
    // replace those of the temporary customer's record.
    f.setChosen(kCustomer, customer < 2 ? f.value(kCustomer).toLongLong() : customer,
                call.value(QStringLiteral("customerName")).toString());
    f.setValue(QStringLiteral("linkman"), call.value(QStringLiteral("linkman")).toString());
    f.setValue(QStringLiteral("phone"), call.value(QStringLiteral("phone")).toString());
    f.setValue(QStringLiteral("adr"), call.value(QStringLiteral("adr")).toString());
}

// ---------------------------------------------------------------- goods rows

void switchQuoteMenu(BillForm &f, int billType)
{
    // The command lookup also copes with the editor, which has no N8. An entry is enabled only if
    // its type matches and the rows may be changed: on a 拉货 bill (1) that leaves N5 and MenuItem2.
    for (const QuoteSource &q : quoteSources())
        if (f.command(q.name))
            f.setCommandEnabled(q.name, q.billType == billType && rowsEditable(f));
}

// A goods pick raises the first row of the same goods by 1 (its store and source stay),
// else becomes a new row of quantity 1 that moves stock.
void addGoods(BillForm &f, const QVariantMap &goods)
{
    RowSet &rows = f.detail().rows();
    const qint64 goodsId = goods.value(QStringLiteral("goodsid")).toLongLong();
    const qint64 storeId = goods.value(QStringLiteral("storeid")).toLongLong();
    // The match looks at goodsid alone, so a row quoted from another bill is raised as well. A row
    // of quantity 2.5 becomes 3.5 and no second row is added.
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.value(r, u"goodsid").toLongLong() == goodsId) {
            rows.setValue(r, u"qty", rows.value(r, u"qty").toDouble() + 1);
            return;
        }
    const int r = rows.appendRow();
    auto from = [&](const char *c) { return goods.value(QString::fromLatin1(c)); };
    // Without a store the cell is given a null value and not the number 0, so the row does not
    // refer to a store with id 0.
    rows.setValue(r, u"storeid", storeId > 0 ? QVariant(storeId) : QVariant());
    rows.setValue(r, u"by_goodsstore", from("by_goodsstore"));
    rows.setValue(r, u"goodsid", goodsId);
    rows.setValue(r, u"by_goodsno", from("tablecode"));
    rows.setValue(r, u"by_goodsname", from("name"));
    rows.setValue(r, u"by_goodsmodal", from("goodsmodal"));
    rows.setValue(r, u"by_goodsunit", from("by_goodsunit"));
    rows.setValue(r, u"qty", 1);
    rows.setValue(r, u"outinflag", true);
}

// 新增明细: the goods ticked in the goods chooser, in its order.
void addByChooser(BillForm &f)
{
    if (!rowsEditable(f))
        return;
    auto w = frames::runRegisteredForm(&f, QStringLiteral("TForm_AA_GoodsItem_Select1"),
                                       {{QStringLiteral("goodsFilter"), 0}}, QStringLiteral("选择产品"));
    // The chooser's row set is a child of w, so w has to stay alive until the loop below has read
    // the ticked rows.
    if (!w || !w->property("picked").toBool())
        return;
    const RowSet *picked = w->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    if (!picked)
        return;
    // The column is looked up once for all rows. Where the list has no selectflag the index is
    // negative, and the loop then adds nothing.
    const int tick = picked->fieldIndex(QStringLiteral("selectflag"));
    RowSet &rows = f.detail().rows();
    rows.disableControls();
    // The guard re-enables the controls on every way out of the function, keeping the calls paired
    // even if a row cannot be added.
    const auto enable = qScopeGuard([&rows] { rows.enableControls(); });
    // Rows go through addGoods one by one, so two ticked rows with the same goodsid end as a
    // single row of quantity 2.
    for (int r = 0; r < picked->rowCount(); ++r)
        if (tick >= 0 && picked->value(r, tick).toBool())
            addGoods(f, picked->rowValues(r));
}

void deleteRow(BillForm &f)
{
    // The order of the tests matters: the clerk is asked only when there is a row and it may be
    // deleted.
    if (rowsEditable(f) && !f.detail().rows().isEmpty() && AskYesNo(&f, frames::kAskDelete, QStringLiteral("询问")))
        f.detail().deleteCurrentRow();
}

void deleteAllRows(BillForm &f)
{
    RowSet &rows = f.detail().rows();
    if (!rowsEditable(f) || rows.isEmpty() || !AskYesNo(&f, frames::kAskDeleteAll, QStringLiteral("询问")))
        return;
    rows.disableControls();
    const auto enable = qScopeGuard([&rows] { rows.enableControls(); });
    // Row 0 is deleted until none is left, so no index has to be adjusted as the remaining rows
    // move up.
    while (!rows.isEmpty())
        rows.deleteRow(0);
}

// 选择仓库 of a row that has its goods.
void chooseStore(BillForm &f, int row)
{
    RowSet &rows = f.detail().rows();
    // The row comes from the cell button, so it is checked against the current count before it is
    // used to read the goods. A row without goods gets no store.
    if (!rowsEditable(f) || row >= rows.rowCount() || rows.value(row, u"goodsid").toLongLong() <= 0)
        return;
    auto w = frames::runRegisteredForm(&f, QStringLiteral("TForm_AA_Store_Select1"), {}, QStringLiteral("选择仓库"));
    const QVariantMap chosen = chosenOf(w.get());
    // A cancelled chooser gives an empty map and so a store id of 0; the row then keeps the store
    // it had.
    if (chosen.value(QStringLiteral("storeid")).toLongLong() <= 0)
        return;
    rows.setValue(row, u"storeid", chosen.value(QStringLiteral("storeid")));
    rows.setValue(row, u"by_goodsstore", chosen.value(QStringLiteral("name")));
}

// ---------------------------------------------------------------- quoting

// The header of the quoted bill: the customer set (customer kind, customer, invoice,
// balance, contact, the shop of a sale bill) or the purchase set, then department,
// salesman and the joined remark; the customer set also the purchase date. The editor
// takes the shop of a sale return only: its order keeps its shop when a sale-out is quoted.
void takeQuotedHeader(BillForm &f, const RowSet &head, const QuoteSource &q)
{
    // In the editor, quoting a sale-out (1) leaves the shop alone while a sale return (3) brings
    // its own. In the registration both do.
    const bool takesShop = q.shop && !(stateOf(f).edit && q.referBillType == 1);
    const int hr = qMax(0, head.currentRow());
    auto text = [&](const char *c) { return head.value(hr, QString::fromLatin1(c)).toString(); };
    auto id = [&](const char *c) { return head.value(hr, QString::fromLatin1(c)).toLongLong(); };
    // Id and text are set together, and a zero id empties the text, so a value from before the
    // quote does not remain visible.
    auto choose = [&](const QString &field, const char *idField, const char *textField) {
        const qint64 v = id(idField);
        f.setChosen(field, v, v == 0 ? QString() : text(textField));
    };
    if (q.customerSet) {
        // A quoted bill with customer 0 or 1 counts as one for a temporary customer.
        const bool temporary = id("customerid") < 2;
        // The radio must be switched before the fields are filled. Its handler may clear the
        // customer or write the temporary customer's contact and balance, and the quoted bill's
        // own values then overwrite these.
        setRadio(f, temporary, false);
        // Set explicitly, because setRadio does nothing when the right button is already checked.
        f.control(kCustomer)->setEnabled(!temporary);
        choose(kCustomer, "customerid", "by_customer");
        f.setValue(QStringLiteral("invoiceno"), text("invoiceno"));
        f.setValue(kBalance, frames::numberText(head.value(hr, QStringLiteral("by_balance")).toDouble()));
        for (const char *field : {"linkman", "phone", "adr"})
            f.setValue(QString::fromLatin1(field), text(field));
        if (takesShop)
            choose(kShop, "shopid", "by_shop");
    }
    choose(kDepartment, "departmentid", "by_department");
    choose(kSalesman, "salesmanid", "by_salesman");
    if (const QString remark = text("remark"); !remark.isEmpty()) {
        const QString own = f.value(kRemark);
        // A remark already on the bill is kept in front: "A" on the bill and "B" on the source
        // give "A、B".
        f.setValue(kRemark, own.isEmpty() ? remark : own + QStringLiteral("、") + remark);
    }
    if (q.customerSet) {
        // An unreadable or empty bill date leaves the purchase date as it is. Otherwise only the
        // date part is taken, in the format readsAsTime demands for buydate.
        const QDateTime billDate = head.value(hr, QStringLiteral("billdate")).toDateTime();
        if (billDate.isValid())
            f.setValue(QStringLiteral("buydate"), billDate.date().toString(QStringLiteral("yyyy-MM-dd")));
    }
}

// Whether the bill already holds the source row (its kind and id together).
bool holds(const RowSet &bill, int type, qint64 sourceId)
{
    // The id alone is not enough, since sale, purchase and engineering rows are numbered
    // separately: row 15 of a sale-out and row 15 of a purchase return are different goods.
    for (int r = 0; r < bill.rowCount(); ++r)
        if (bill.value(r, u"referbilltype").toInt() == type && bill.value(r, u"referbillid").toLongLong() == sourceId)
            return true;
    return false;
}

void takeQuotedRows(BillForm &f, const RowSet &head, const RowSet &src, const QuoteSource &q)
{
    RowSet &bill = f.detail().rows();
    bill.disableControls();
    const auto enable = qScopeGuard([&bill] { bill.enableControls(); });
    // The code is taken from the head's current row once and written to every row copied, so each
    // can show which bill it came from.
    const QString code = head.value(qMax(0, head.currentRow()), QStringLiteral("billcode")).toString();
    for (int s = 0; s < src.rowCount(); ++s) {
        if (!src.value(s, u"by_selectflag").toBool())
            continue;
        const qint64 sourceId = src.value(s, q.rowKey).toLongLong();
        // The bill is searched afresh for each source row, including those appended a moment ago.
        // Quoting the same bill again therefore adds only rows it does not yet hold.
        if (sourceId <= 0 || holds(bill, q.referBillType, sourceId))
            continue;
        const int r = bill.appendRow();
        auto from = [&](const char *c) { return src.value(s, QString::fromLatin1(c)); };
        bill.setValue(r, u"by_referbillcode", code);
        bill.setValue(r, u"referbilltype", q.referBillType);
        bill.setValue(r, u"referbillid", sourceId);
        // The pickers do not all offer the same columns; one that the source lacks is skipped,
        // leaving the cell as appendRow made it.
        for (const char *field : {"storeid", "by_goodsstore", "goodsid", "by_goodsno", "by_goodsname", "by_goodsmodal",
                                  "by_goodsunit", "remark"})
            if (src.fieldIndex(QString::fromLatin1(field)) >= 0)
                bill.setValue(r, QString::fromLatin1(field), from(field));
        // Only the part not yet covered by expressqty is taken over: 10 on the source with an
        // expressqty of 4 gives 6. A source without expressqty counts as 0, so its full quantity
        // is used.
        bill.setValue(r, u"qty", from("qty").toDouble() - from("expressqty").toDouble());
        bill.setValue(r, u"outinflag", true);
    }
}

void quote(BillForm &f, const QString &command)
{
    const QuoteSource *q = quoteSource(command);
    // The type is checked against the box itself as well as through the enabling of the menu. N5,
    // for instance, does nothing on a 送货 bill, because its type is 1 and the bill's is 0.
    if (!q || !rowsEditable(f) || q->billType != f.value(kBillType).toInt())
        return;
    QVariantMap args;
    // The arguments depend on the kind: sale pickers get QuotePurpose, purchase pickers PullOnly,
    // and the engineering picker neither.
    if (q->referBillType == 1 || q->referBillType == 3)
        args.insert(QStringLiteral("QuotePurpose"), 2);
    if (q->referBillType == 2 || q->referBillType == 4)
        args.insert(QStringLiteral("PullOnly"), 1);
    auto w = frames::runRegisteredForm(&f, q->picker, args, q->caption);
    // Pickers report success in either of two properties, so one of them is enough. If neither is
    // set, the bill stays untouched.
    if (!w || !(w->property("Picked").toInt() == 1 || w->property("Confirmed").toBool()))
        return;
    const RowSet *head = w->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    const RowSet *rows = w->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
    // takeQuotedHeader reads a row without testing for one, so an empty or closed head must stop
    // here. A closed detail set is allowed and means that only the header is taken.
    if (!head || !head->isActive() || head->isEmpty() || !rows)
        return;
    takeQuotedHeader(f, *head, *q);
    if (rows->isActive())
        takeQuotedRows(f, *head, *rows, *q);
    // A quote for a temporary customer has locked the customer box, so the focus goes to linkman
    // instead. Purchase quotes bring no customer and continue at the delivery company.
    if (q->customerSet)
        focusAtEnd(f.control(kCustomer)->isEnabled() ? f.control(kCustomer) : f.control(QStringLiteral("linkman")));
    else
        focusAtEnd(f.control(kDelivery));
}

// ---------------------------------------------------------------- links and choosers

void pickAddress(BillForm &f)
{
    auto w = frames::runRegisteredForm(&f, QStringLiteral("TForm_AA_Adr_Select1"), {}, QStringLiteral("选择地址"));
    if (!w || !w->property("confirmed").toBool())
        return;
    f.setValue(QStringLiteral("adr"), w->property("addressText").toString());
    if (QWidget *next = f.control(kBalance))
        next->setFocus();
}

void pickVehicle(BillForm &f)
{
    auto w = frames::runRegisteredForm(&f, QStringLiteral("TForm_OA_Vehicle_Select1"), {}, QStringLiteral("选择车辆"));
    const QVariantMap chosen = chosenOf(w.get());
    const QString carNo = chosen.value(QStringLiteral("carno")).toString();
    // Covers a cancelled chooser and a vehicle without a number alike; a number typed earlier then
    // stays.
    if (carNo.isEmpty())
        return;
    // Only the number is set here. The matching vehicleid is looked up by beforeSave, so picking
    // and typing a number lead to the same result.
    f.setValue(kCarNo, carNo);
    focusAtEnd(f.control(QStringLiteral("myno")));
}

// The labels of 客户名称, 地址 and 车牌号码 become link panels with their balloon tips.
void buildLinkPanels(BillForm &f)
{
    struct Link {
        const char *field, *name;
        const char16_t *tip;
        void (*run)(BillForm &);
    };
    const Link links[] = {{"customerid", "Panel_HintCustomer", u"点击查询详细客户资料", chooseCustomer},
                          {"adr", "Panel_HintAdr", u"点击选择详细地址", pickAddress},
                          {"carno", "Panel10", u"点击查询详细车辆资料", pickVehicle}};
    for (const Link &l : links) {
        auto *label = f.findChild<QLabel *>(QStringLiteral("label_") + QString::fromLatin1(l.field));
        if (!label)
            continue;
        // Renaming hides the label from later searches for "label_…"; from here on it is found by
        // its panel name, as the colouring below does.
        label->setObjectName(QString::fromLatin1(l.name));
        label->setFrameStyle(QFrame::Panel | QFrame::Raised);
        label->setAlignment(Qt::AlignCenter);
        InstallHintBalloon(label, QString::fromUtf16(l.tip), &f);
        // run is copied into the closure because the links array is gone once this function
        // returns, while the panel can be clicked much later. The form is held by reference.
        InstallHintPanel(label, [&f, run = l.run] {
            // pickAddress and pickVehicle do not check this themselves, so without the test a bill
            // opened only for viewing could be changed through its labels.
            if (rowsEditable(f))
                run(f);
        });
    }
    if (auto *customer = f.findChild<QLabel *>(QStringLiteral("Panel_HintCustomer")))
        customer->setStyleSheet(QStringLiteral("color: red"));
}

void installButtonHints(BillForm &f)
{
    installBarHints(f, {{"newBillButton", u"产生新的单据编号"},
                        {"saveButton", u"保存当前单据信息"},
                        {"closeButton", u"退出当前功能模块"},
                        {"SpdOperator", u"点击引用单据"}});
}

// ---------------------------------------------------------------- new, loaded, changed

void startBill(BillForm &f)
{
    DeliveryState &s = stateOf(f);
    if (QCheckBox *print = f.printBox()) {
        // Without the right, the box is both locked and unticked, so a defaultprint setting cannot
        // start a print the user is not allowed to make.
        const bool may = HasRight(QStringLiteral("0500105"));
        print->setEnabled(may);
        print->setChecked(may && sessionSettings().defaultprint);
    }
    // Switched silently so that setCustomerKind does not run in the middle of preparing the bill;
    // the customer box, perhaps locked by the bill before, is enabled explicitly.
    setRadio(f, false, true);
    f.control(kCustomer)->setEnabled(true);
    // 0 is 送货, which is also the initial choice of the billtype field and the type passed to
    // switchQuoteMenu below. The three must agree.
    s.billType = 0;
    f.setValue(QStringLiteral("billdate"), workstationStamp());
    f.setValue(QStringLiteral("by_op"), clientContext().op().name);
    switchQuoteMenu(f, 0);
    installButtonHints(f);
    focusAtEnd(f.control(kCustomer));
}

void loadBill(BillForm &f, const RowSet &head)
{
    DeliveryState &s = stateOf(f);
    for (const QString &field : kTimeFields) {
        // Stored times are rewritten in the one format that the save check reads; a missing time
        // becomes an empty box.
        const QDateTime t = head.value(0, field).toDateTime();
        f.setValue(field, t.isValid() ? t.toString(kTimeFormat) : QString());
    }
    const QDate buy = head.value(0, u"buydate").toDate();
    f.setValue(QStringLiteral("buydate"), buy.isValid() ? buy.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    // The old entries are dropped first, so a bill loaded later is not judged by the times of the
    // one before.
    s.loadedTimes.clear();
    // The baseline is read back from the form and not from head, so that beforeSave compares box
    // text with box text.
    for (const QString &field : kTimeFields + QStringList{QStringLiteral("buydate")})
        s.loadedTimes.insert(field, f.value(field));
    f.setValue(kBalance, frames::numberText(head.value(0, u"by_customerbalance").toDouble()));
    f.setValue(kReplace, frames::numberText(head.value(0, kReplace).toDouble()));
    f.setValue(QStringLiteral("by_op"), head.value(0, u"by_op").toString());
    const bool temporary = head.value(0, kCustomer).toLongLong() == 1;
    // Silent, because the handler would replace the customer and contact just loaded with those of
    // the temporary customer.
    setRadio(f, temporary, true);
    f.control(kCustomer)->setEnabled(!temporary && rowsEditable(f));
    // A bill only looked at or audited keeps its customer.
    for (const QString &name : {QStringLiteral("RadioButton1"), QStringLiteral("RadioButton2")})
        if (auto *radio = widget<QRadioButton>(f, name))
            radio->setEnabled(rowsEditable(f));
    // Has to be set before switchQuoteMenu below, which enables the sources for this type.
    s.billType = head.value(0, kBillType).toInt();
    s.loadedCarNo = f.value(kCarNo);
    if (QWidget *audit = f.findChild<QWidget *>(QStringLiteral("auditButton")))
        audit->hide(); // the editor only saves; the order goes on from the dispatch desk
    switchQuoteMenu(f, s.billType);
    installButtonHints(f);
    focusAtEnd(f.control(kCustomer)->isEnabled() ? f.control(kCustomer) : f.control(QStringLiteral("linkman")));
}

void changeBillType(BillForm &f)
{
    DeliveryState &s = stateOf(f);
    // The menu is redone only if switchBillType reports a switch, and by the type held in the
    // state, so that menu and state stay in step.
    if (frames::switchBillType(f, kBillType, s.billType))
        switchQuoteMenu(f, s.billType);
}

void fieldChanged(BillForm &f, const QString &field)
{
    if (field == kBillType) {
        changeBillType(f);
    } else if (field == kCustomer) {
        PickerCombo *box = f.picker(kCustomer);
        // The contact is filled only when the box holds the full row of a pick. An id without its
        // row would make takeCustomer overwrite the header with empty values.
        if (box->chosenId() != 0 && !box->chosenRow().isEmpty())
            takeCustomer(f, box->chosenRow());
    } else if (field == kSalesman) {
        // Choosing a salesman brings his department along, but a salesman without one leaves the
        // department as it is. The other direction is in pickers, where the department narrows the
        // list of salesmen.
        const QVariantMap row = f.picker(kSalesman)->chosenRow();
        if (f.picker(kSalesman)->chosenId() != 0 && row.value(QStringLiteral("departmentid")).toLongLong() > 0)
            f.setChosen(kDepartment, row.value(QStringLiteral("departmentid")).toLongLong(),
                        row.value(QStringLiteral("by_department")).toString());
    } else if (field == kReplace) {
        f.setValue(kReplace, sanitisedReplaceAmount(f.value(kReplace)));
    }
}

// ---------------------------------------------------------------- save and print

// The vehicle of the car number (query 206): its id, "" when none has that number;
// nullopt when the look-up failed.
std::optional<QString> vehicleOf(const QString &carNo)
{
    RowSet rows;
    if (!OpenQuery(rows, queryRequest(0, 0, kVehiclesQuery, 1, vehicleCondition(carNo))))
        return std::nullopt;
    // If several vehicles share the number, the first row returned counts. An id of 0 is treated
    // like no vehicle.
    const qint64 id = rows.isEmpty() ? 0 : rows.value(0, u"vehicleid").toLongLong();
    return id > 0 ? QString::number(id) : QString();
}

QString timeCaption(const QString &field)
{
    static const QHash<QString, QString> captions{{QStringLiteral("billdate"), QStringLiteral("登记时间")},
                                                  {QStringLiteral("deliverytime"), QStringLiteral("配送时间")},
                                                  {QStringLiteral("ordertime"), QStringLiteral("预约时间")},
                                                  {QStringLiteral("buydate"), QStringLiteral("购买日期")}};
    // A field without an entry is named by its own field name, so the message still says which one
    // is meant.
    return captions.value(field, field);
}

QString beforeSave(BillForm &f, bool, QString *field)
{
    DeliveryState &s = stateOf(f);
    // Repaired before any check, so the box shows the corrected amount even when the save is then
    // refused.
    f.setValue(kReplace, sanitisedReplaceAmount(f.value(kReplace)));
    RegistrationTexts t;
    const std::pair<QString *, const char *> texts[] = {{&t.billdate, "billdate"},
                                                        {&t.deliverytime, "deliverytime"},
                                                        {&t.ordertime, "ordertime"},
                                                        {&t.buydate, "buydate"}};
    for (const auto &[text, name] : texts)
        *text = f.value(QString::fromLatin1(name));
    const RowSet &rows = f.detail().rows();
    // Kinds 1 and 3 are sale-out and sale return. One such row is enough to make the customer
    // mandatory; engineering rows (5) do not, although quoting them fills in the customer.
    bool saleQuoted = false;
    for (int r = 0; r < rows.rowCount(); ++r)
        saleQuoted =
            saleQuoted || rows.value(r, u"referbilltype").toInt() == 1 || rows.value(r, u"referbilltype").toInt() == 3;
    QString why = saveRefusal(t, f.value(kCustomer).toLongLong(), saleQuoted, rows.rowCount(), field);
    // A time once set is changed, never emptied: an empty text would be written as a date.
    for (auto it = s.loadedTimes.cbegin(); why.isEmpty() && it != s.loadedTimes.cend(); ++it)
        if (!it.value().isEmpty() && f.value(it.key()).trimmed().isEmpty()) {
            *field = it.key();
            // The loop stops at the first message, and it does not start if saveRefusal has
            // already objected, so message and focused field belong together. An emptied
            // deliverytime gives "配送时间不能清空！". Only loadBill fills the table, so a bill that was
            // never loaded is not affected.
            why = kTimeEmptied.arg(timeCaption(it.key()));
        }
    if (!why.isEmpty())
        return why; // kDetailField ("detail"): the frame puts the focus on the rows' grid
    // The vehicle follows a new or changed car number; a failed look-up leaves it as it was.
    const QString carNo = f.value(kCarNo).trimmed();
    // Without a car number the id is cleared too, otherwise the order would still point to the
    // vehicle it had before.
    if (carNo.isEmpty()) {
        f.setValue(kVehicle, QString());
    } else if (!s.edit || carNo != s.loadedCarNo) {
        // An engaged but empty result means that the number is unknown, and it clears the id while
        // the number stays. If the query fails, the editor keeps the loaded id and the
        // registration clears it, as an id left from an earlier attempt may belong to another
        // number. None of this refuses the save.
        if (const std::optional<QString> vehicle = vehicleOf(carNo))
            f.setValue(kVehicle, *vehicle);
        else if (!s.edit)
            f.setValue(kVehicle, QString());
    }
    return {};
}

// The note of the saved order; a print that was done raises its print count.
void printOrder(qint64 id, QWidget *parent)
{
    auto *f = qobject_cast<BillForm *>(parent);
    const int billType = f ? f->value(kBillType).toInt() : 0;
    // A print that was not completed ends here, so it does not count.
    if (!PrintReport(0, int(id), QString(), deliveryNote(billType), parent).done())
        return;
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
        // The increment is written as an expression on the stored column and not as a number from
        // the form, so prints made from several workstations add up.
        QVariant in = requestOf({QStringLiteral("ex_express"), QStringLiteral("printqty1=printqty1+1"),
                                 QStringLiteral("expressid<0"), QStringLiteral("expressid<0"),
                                 QStringLiteral("expressid=") + QString::number(id), QStringLiteral("0")});
        return disp.AA_Update1(in, result);
    });
    // At this point the note is already printed; a failure reported here concerns only the count.
    frames::reportWrite(parent, a, frames::kSaveFailed);
}

// ---------------------------------------------------------------- building

QWidget *buildBars(BillForm &f, const Variant &v)
{
    // Created before anything else because the callbacks reach it through stateOf. The form is its
    // parent and deletes it, so the pointer need not be kept.
    new DeliveryState(v.edit, &f);
    if (!v.edit)
        f.setProperty("auditKind", 1); // 转入审核 finishes dispatch with the save
    QHBoxLayout *bar = f.titleBar();
    auto *title = new QLabel(v.edit ? QStringLiteral("修改单据") : QStringLiteral("配送登记"), &f);
    title->setObjectName(QStringLiteral("Label25"));
    bar->addWidget(title);
    addCustomerKindChoice(f, setCustomerKind);
    bar->addStretch();
    buildLinkPanels(f);
    // The id has to remain a field of the form, since beforeSave writes it there, but the clerk
    // works with the car number only. Field and label are therefore hidden and not left out.
    if (QWidget *vehicle = f.control(kVehicle)) {
        vehicle->hide();
        if (QWidget *label = f.findChild<QWidget *>(QStringLiteral("label_vehicleid")))
            label->hide();
    }
    if (QAction *call = f.command(QStringLiteral("N7")))
        call->setVisible(false);
    if (v.edit) // the editor only saves; the order goes on from the dispatch desk
        if (QAction *audit = f.command(QStringLiteral("audit")))
            audit->setVisible(false);

    auto *strip = new QWidget(&f);
    strip->setObjectName(QStringLiteral("PanelGoods"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    struct RowCommand {
        const char *name, *caption;
        QKeySequence keys;
        void (*run)(BillForm &);
    };
    const RowCommand commands[] = {{"SpeedButton1", "新增明细", QKeySequence(Qt::CTRL | Qt::Key_N), addByChooser},
                                   {"SpeedButton3", "删除明细", QKeySequence(Qt::CTRL | Qt::Key_D), deleteRow},
                                   {"N4", "全部删除", QKeySequence(Qt::SHIFT | Qt::Key_Delete), deleteAllRows}};
    for (const RowCommand &c : commands) {
        auto *a = new QAction(QString::fromUtf8(c.caption), &f);
        a->setObjectName(QString::fromLatin1(c.name) + QStringLiteral("Action"));
        a->setShortcut(c.keys);
        // The shortcuts work while the focus is in this form or one of its children, so two open
        // bill forms do not compete for the same keys.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A shortcut only works for an action that belongs to a widget; N4, which has no button,
        // depends on this.
        f.addAction(a);
        QObject::connect(a, &QAction::triggered, &f, [&f, run = c.run] { run(f); });
        // Names beginning with N get an action but no button on the strip.
        if (c.name[0] == 'N')
            continue;
        auto *b = new QToolButton(strip);
        b->setObjectName(QString::fromLatin1(c.name));
        b->setText(QString::fromUtf8(c.caption));
        // The button triggers the action instead of calling the function, so mouse and keyboard
        // take the same path.
        QObject::connect(b, &QToolButton::clicked, a, &QAction::trigger);
        row->addWidget(b);
    }
    // Shift+Delete is also a customary cut key in text boxes, so this command is bound to the
    // rows' grid. The name must match the one composed in the loop above, "N4" plus "Action".
    f.holdCommandTo(QStringLiteral("N4Action"), f.detail().grid());
    auto *quoteButton = new QToolButton(strip);
    quoteButton->setObjectName(QStringLiteral("SpdOperator"));
    quoteButton->setText(QStringLiteral("引用单据"));
    QObject::connect(quoteButton, &QToolButton::clicked, &f, [&f, quoteButton] {
        // The menu opens at the button's lower left corner, converted to screen coordinates as
        // popup expects.
        f.popup()->popup(quoteButton->mapToGlobal(QPoint(0, quoteButton->height())));
    });
    row->addWidget(quoteButton);
    row->addStretch();
    frames::CellButtons::install(f.detail().grid(), {{.field = QStringLiteral("by_goodsstore"),
                                                      .hint = QStringLiteral("选择仓库"),
                                                      .run = [&f](int r) { chooseStore(f, r); }}});
    return strip;
}

QVector<frames::Column> rowColumns()
{
    using frames::Column;
    using frames::Display;
    // Only quantity, stock flag and remark can be typed. The store changes through its cell
    // button, and goods and source code come from picks and quotes, so the shown texts keep
    // matching the ids held in the row.
    return {{.field = "by_goodsstore", .title = "仓库", .width = 100},
            {.field = "by_goodsno", .title = "编号", .width = 100},
            {.field = "by_goodsname", .title = "名称", .width = 120},
            {.field = "by_goodsmodal", .title = "规格型号", .width = 120},
            {.field = "by_goodsunit", .title = "单位", .width = 40},
            {.field = "qty", .title = "开单数量", .width = 60, .footer = FooterKind::Sum, .editable = true},
            {.field = "outinflag", .title = "需出入库", .width = 60, .display = Display::Check, .editable = true},
            {.field = "remark", .title = "备注", .width = 200, .editable = true},
            {.field = "by_referbillcode", .title = "引用单号", .width = 125}};
}

QVector<frames::EditorField> headerFields(bool edit)
{
    using frames::EditorField;
    using frames::FieldKind;
    // The time fields call this without a limit or message; their content is checked by
    // saveRefusal instead.
    auto text = [](const char *field, const char *label, int bytes = 0, const char *tooLong = "") {
        return EditorField{
            .field = field, .label = label, .maxBytes = bytes, .omitWhenEmpty = true, .tooLongText = tooLong};
    };
    auto pick = [](const char *field, const char *label, const char *display) {
        return EditorField{
            .field = field, .label = label, .kind = FieldKind::Lookup, .omitWhenEmpty = true, .displayField = display};
    };
    // by_op and by_balance are local: startBill, loadBill and the customer functions fill them.
    // The choice numbers of billtype are the ones quoteSources and deliveryNote rely on, so they
    // must not be renumbered alone.
    return {
        EditorField{.field = "billdate", .label = "  登记时间："},
        EditorField{.field = "billcode", .label = "  单据编号：", .readOnly = true},
        EditorField{.field = "by_op", .label = "  制单人：", .readOnly = true, .local = true},
        EditorField{.field = "billtype",
                    .label = "单据类型：",
                    .kind = FieldKind::Choice,
                    .choices = {{"送货", 0}, {"拉货", 1}},
                    .initial = "送货",
                    .readOnly = edit},
        pick("customerid", "客户名称", "by_customer"),
        text("linkman", "联系人：", 50, "联系人太长！"),
        text("phone", "联系电话：", 50, "联系电话太长！"),
        text("adr", "地址", 100, "地址太长！"),
        EditorField{.field = "by_balance", .label = "客户欠款：", .initial = "0", .readOnly = true, .local = true},
        text("deliverytime", "配送时间："),
        text("ordertime", "预约时间："),
        pick("shopid", "购买商场：", "by_shop"),
        text("shopno", "商场单号：", 50, "商场单号太长！"),
        text("buydate", "购买日期："),
        text("invoiceno", "发票号码：", 50, "发票号码太长！"),
        pick("deliveryid", "物流公司：", "by_delivery"),
        EditorField{.field = "replaceamount",
                    .label = "物流代收：",
                    .kind = FieldKind::Number,
                    .initial = "0",
                    .zeroWhenInvalid = true,
                    .repairBeforeSave = true,
                    .insertOmits = "0"},
        text("carno", "车牌号码", 50, "车牌号码太长！"),
        text("myno", "自编号：", 50, "自编号太长！"),
        pick("priorityid", "优先级：", "by_priority"),
        pick("departmentid", "业务部门：", "by_department"),
        pick("salesmanid", "业务员：", "by_salesman"),
        [&] {
            EditorField remark = text("remark", "备注：", 100, "备注内容太长！");
            remark.enterToSave = true; // Enter in 备注 goes on to 保存
            return remark;
        }(),
        EditorField{.field = "vehicleid", .kind = FieldKind::Integer, .omitWhenEmpty = true},
    };
}

// A box's list condition: the kept row alone, the list, or the rows matching the text.
struct Box {
    const char *field;
    int query;
    const char *idColumn;
    // Entries may be expressions as well as columns. With a.name+a.phone, text running from the
    // name into the phone number matches, which neither column would do alone.
    QStringList searched;
    // Written with a leading space and without a leading "and", because it either opens the
    // condition or is appended after " and". Empty means no restriction.
    QString base;
    const char *notFound;
    const char *next;
    // Appended directly behind the id test, so a non-empty value must begin with " and".
    const char *keptAlso = ""; // further condition on the kept row
};

QVector<frames::BillPicker> pickers(bool edit)
{
    // companyid>1 keeps the temporary customer, company 1, out of the list; it is reached through
    // its radio button only.
    const QString customers = QStringLiteral(" a.useflag=0 and a.customer=1 and a.companyid>1");
    const QVector<Box> boxes{
        {"customerid",
         kCompaniesQuery,
         "a.companyid",
         {"a.name", "a.namecode", "a.tablecode", "a.adr", "a.phone", "a.mobile", "a.name+a.phone", "a.name+a.mobile",
          "a.namecode+a.phone", "a.namecode+a.mobile"},
         customers,
         "",
         "linkman",
         " and a.customer=1"},
        {"shopid",
         kCompaniesQuery,
         "a.companyid",
         {"a.name", "a.namecode", "a.tablecode"},
         " a.useflag=0 and a.shop=1 and a.companyid>1",
         "该购买商场不存在，请重新选择！",
         "shopno"},
        {"deliveryid",
         kCompaniesQuery,
         "a.companyid",
         {"a.name", "a.namecode", "a.tablecode"},
         " a.useflag=0 and a.express=1 and a.companyid>1",
         "该物流公司不存在，请重新选择！",
         "replaceamount"},
        {"priorityid",
         64,
         "a.priorityid",
         {"a.name", "a.namecode"},
         "",
         "该优先级不存在，请重新选择！",
         "departmentid"},
        {"departmentid",
         25,
         "a.departmentid",
         {"a.name", "a.namecode"},
         "",
         "该业务部门不存在，请重新选择！",
         "salesmanid"},
        {"salesmanid",
         36,
         "a.staffid",
         {"a.name", "a.namecode", "a.tablecode"},
         " a.useflag=0 and a.salesman=1",
         "该业务员不存在，请重新选择！",
         "remark"},
    };
    QVector<frames::BillPicker> out;
    for (const Box &b : boxes) {
        out << frames::BillPicker{
            .field = QString::fromLatin1(b.field),
            .profile =
                [b, edit](BillForm &f) {
                    // The box is captured by value, since the boxes vector is gone when the form
                    // later asks for its profile.
                    const QString field = QString::fromLatin1(b.field);
                    const QString notFound = QString::fromUtf8(b.notFound);
                    PickerProfile p;
                    // The customer is tested first because it uses the company query too and would
                    // otherwise get the partner columns. Boxes of the last kind need the bare
                    // column name, so mid(2) cuts the alias: "a.priorityid" becomes "priorityid".
                    if (field == kCustomer)
                        p = PickerProfile::companies(frames::CompanyColumns::Customer, b.base, notFound);
                    else if (b.query == kCompaniesQuery)
                        p = PickerProfile::companies(frames::CompanyColumns::Partner, b.base, notFound);
                    else if (field == kSalesman)
                        p = PickerProfile::staff(b.base, notFound);
                    else
                        p = PickerProfile::oneColumn(b.query, QString::fromLatin1(b.idColumn).mid(2), notFound);
                    p.idColumn = QString::fromLatin1(b.idColumn);
                    // The same unknown name has two outcomes: the editor refuses it with a
                    // message, while the registration offers to add the customer. The customer
                    // entry in the table has an empty notFound for this reason.
                    if (field == kCustomer && edit)
                        p.notFoundText = kNoSuchCustomer;
                    else if (field == kCustomer)
                        p.leftUnchosen = [&f](PickerCombo &box) { offerNewCustomer(f, box); };
                    p.condition = [b, &f, field](const QString &typed, qint64 kept) {
                        // Read each time a condition is built, so the list follows the department
                        // chosen at that moment. Department 0 means no restriction.
                        const qint64 department = field == kSalesman ? f.value(kDepartment).toLongLong() : 0;
                        const QString inDepartment =
                            department != 0 ? QStringLiteral(" and a.departmentid=%1").arg(department) : QString();
                        // With nothing typed, the box only needs the row it already holds, for
                        // example " (a.companyid=57) and a.customer=1". The base condition is left
                        // out, so a customer who has since dropped out of the list still shows on
                        // an old bill.
                        if (typed.isEmpty() && kept != 0)
                            return QStringLiteral(" (%1=%2)%3")
                                .arg(QString::fromLatin1(b.idColumn))
                                .arg(kept)
                                .arg(QString::fromLatin1(b.keptAlso));
                        // For the salesman this gives " a.useflag=0 and a.salesman=1 and
                        // a.departmentid=3". If there is no base, the department stands first and
                        // mid(5) removes its leading " and ", which would have nothing to connect
                        // to.
                        if (typed.isEmpty())
                            return b.base.isEmpty() && !inDepartment.isEmpty() ? inDepartment.mid(5)
                                                                               : b.base + inDepartment;
                        // The typed text is passed through likeText and then put in wherever the
                        // search pattern has %1, so one input is compared with all the searched
                        // expressions.
                        QString c = QString(frames::likeSearch(b.searched))
                                        .replace(QStringLiteral("%1"), frames::likeText(typed));
                        if (!b.base.isEmpty())
                            c += QStringLiteral(" and") + b.base;
                        return c + inDepartment;
                    };
                    return p;
                },
            .next = QString::fromLatin1(b.next),
            // The editor's customer pick, which fills the contact, goes on to 配送时间.
            .afterPick = edit && QLatin1String(b.field) == kCustomer ? QStringLiteral("deliverytime") : QString()};
    }
    return out;
}

frames::BillDecl deliveryBill(const Variant &v)
{
    // The callbacks are plain functions that receive the form and find its state there, so they
    // serve both variants and several open forms without shared data.
    frames::BillDecl d{
        .formClass = v.formClass,
        .caption = v.caption,
        .family = 4,
        .kind = 0,
        .table = "ex_express",
        .key = "expressid",
        .query = 61,
        .header = headerFields(v.edit),
        .detail = {.table = "ex_expressdetail",
                   .key = "expressdetailid",
                   .link = "expressid",
                   .query = 63,
                   .columns = rowColumns()},
        .rightItem = v.edit ? QString() : QStringLiteral("05001"),
        .auditRight = v.edit ? QString() : QStringLiteral("0500104"),
        .rightsOnClick = true,
        .mode = v.edit ? frames::BillMode::Edit : frames::BillMode::Entry,
        .pickers = pickers(v.edit),
        .headerColumns = 4,
        .printRight = v.edit ? QString() : QStringLiteral("0500105"),
        // The edit dialog's header boxes hold a time stamp whole (登记时间, 配送时间, 预约时间).
        .minimumSize = {v.edit ? 880 : 835, 500},
        .newBill = startBill,
        .loaded = loadBill,
        .fieldChanged = fieldChanged,
        .beforeSave = beforeSave,
        .answered =
            [](BillForm &f, bool, const frames::WriteAnswer &a) {
                // The properties are left on the form for whoever opened the editor to read. A
                // definite success and a missing answer are marked separately, because after the
                // latter it is unknown whether the order was written.
                if (a.ok && stateOf(f).edit)
                    f.setProperty("Saved", 1);
                // The server may have saved it: the desk reads the order again.
                if (a.unanswered && stateOf(f).edit)
                    f.setProperty("Unanswered", true);
            },
        // A refused save leaves the bill as it was, the clerk back at 联系人 to mend it.
        .refusalFocus = "linkman",
        .panel = [v](BillForm &f) { return buildBars(f, v); },
        .reachedFrom = v.edit ? QStringLiteral("TForm_EX_Control") : QString(),
        .auditCaption = v.edit ? QString() : QStringLiteral("转入审核(&O)"),
        .auditedText = v.edit ? QString() : kSentToAudit,
        .codeKind = kOrderCodeKind,
    };
    if (!v.edit)
        d.print = printOrder;
    // Leaving N8 out here is enough to remove it from the editor; switchQuoteMenu skips sources
    // that have no command.
    for (const QuoteSource &q : quoteSources()) {
        if (v.edit && q.referBillType == 5)
            continue; // the editor quotes sale and purchase bills
        // The name is copied into the closure and resolved again by quote, and the cast is needed
        // because commands are handed the general window type.
        d.commands << frames::Command{
            .name = q.name, .caption = q.caption, .needsRow = false, .run = [name = q.name](frames::FrameWindow &w) {
                if (auto *f = qobject_cast<BillForm *>(&w))
                    quote(*f, name);
            }};
    }
    // Importing a call starts a new bill, so the editor, which works on an existing order, does
    // not get this command.
    if (!v.edit)
        d.commands << frames::Command{
            .name = "N7", .caption = kCallImport, .needsRow = false, .run = [](frames::FrameWindow &w) {
                if (auto *f = qobject_cast<BillForm *>(&w))
                    importCall(*f);
            }};
    return d;
}

// Constructed during program start, which runs deliveryBill at once. The constants of this file
// that it uses must stay defined above this point, since objects in one source file are
// initialised in order.
const frames::BillRegistrar
    registration(deliveryBill({.edit = false, .formClass = "TForm_EX_Reg", .caption = "配送登记"}));
// The second argument names the same form as reachedFrom in deliveryBill; change both together.
const frames::BillRegistrar
    editor(deliveryBill({.edit = true, .formClass = "TForm_EX_BillEdit", .caption = "修改单据"}),
           QStringLiteral("TForm_EX_Control"));

} // namespace

} // namespace vendrel::client::delivery
