// SPDX-License-Identifier: GPL-3.0-or-later
// Quoting into a sale bill (salebill.h, quoteIntoSale): 引用销售订单 (an order's open
// rows, on sale-outs), 引用销售出库单 (a sale-out's rows, on returns) and 引用销售合同 (a
// contract's goods, retail sale-outs). The header takes the source's values, then each
// chosen source row becomes a bill row carrying its source (referbilltype,
// referbillid) and is posted by the bill's own row rules.
//
// Rules: a source is recognised by its kind and id together, so a row already quoted
// into the bill is not taken twice; a sale-out row fully returned is not taken, and a
// return's row bears its share of the sale row's 优惠金额 and typed rebate by the units
// left to return; a row
// whose post is refused is dropped and ends the walk. The server checks every quote
// again and keeps the sources' counters.
#include "client/common/messages.h"
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/sales/salebill.h"

#include <QLineEdit>
#include <QScopeGuard>

namespace vendrel::client::sales {

using frames::BillForm;

namespace {

enum class Source { Order = 1, SaleOut = 2, Contract = 5 };

struct Quoted {
    Source source;
    const char *picker;
    const char *caption;
};

const QString kCustomer = QStringLiteral("customerid");
const QString kDepartment = QStringLiteral("departmentid");
const QString kSalesman = QStringLiteral("salesmanid");

QString text(const RowSet &rows, int row, const char *field) { return rows.value(row, QString::fromLatin1(field)).toString(); }
double number(const RowSet &rows, int row, const char *field) { return rows.value(row, QString::fromLatin1(field)).toDouble(); }
qint64 id(const RowSet &rows, int row, const char *field) { return rows.value(row, QString::fromLatin1(field)).toLongLong(); }

// A box of the bill from an id and a text column of the source's header.
void choose(BillForm &f, const QString &field, const RowSet &head, const char *idField, const char *textField)
{
    if (!f.control(field))
        return;
    const int hr = head.currentRow();
    const qint64 v = id(head, hr, idField);
    f.setChosen(field, v, v == 0 ? QString() : text(head, hr, textField));
}
void put(BillForm &f, const char *field, const QString &value)
{
    if (f.control(QString::fromLatin1(field)))
        f.setValue(QString::fromLatin1(field), value);
}

void takeHeader(BillForm &f, const RowSet &head, Source source, const QuoteTarget &t)
{
    const int hr = head.currentRow();
    if (t.retail && source != Source::Contract)
        t.customerKind(id(head, hr, "customerid") < 2);
    choose(f, kCustomer, head, "customerid", "by_customer");
    // The department and salesman of an order or contract replace the bill's only when
    // they name one, except in an edit form, which takes an order's as they are.
    const bool always = source == Source::SaleOut || (source == Source::Order && t.edit);
    if (always || id(head, hr, "departmentid") != 0)
        choose(f, kDepartment, head, "departmentid", "by_department");
    if (always || id(head, hr, "salesmanid") != 0)
        choose(f, kSalesman, head, "salesmanid", "by_salesman");
    for (const char *field : {"linkman", "phone", "adr"})
        put(f, field, text(head, hr, field));
    put(f, "by_balance", frames::numberText(number(head, hr, "by_balance")));
    double disc = 1;
    switch (source) {
    case Source::Order:
        choose(f, QStringLiteral("chargetypeid"), head, "chargetypeid", "by_chargetype");
        choose(f, QStringLiteral("trafficid"), head, "trafficid", "by_traffic");
        choose(f, QStringLiteral("shopid"), head, "shopid", "by_shop");
        disc = number(head, hr, "by_srate2");
        if (const QString remark = text(head, hr, "remark"); !remark.isEmpty()) {
            const QString own = f.value(QStringLiteral("remark"));
            put(f, "remark", own.isEmpty() ? remark : own + QStringLiteral("、") + remark);
        }
        break;
    case Source::SaleOut:
        put(f, "by_membercode", text(head, hr, "by_membercode"));
        choose(f, QStringLiteral("invoiceid"), head, "invoiceid", "by_invoice");
        put(f, "invoiceno", text(head, hr, "invoiceno"));
        put(f, "discamount", frames::numberText(number(head, hr, "discamount")));
        put(f, "payamount", frames::numberText(number(head, hr, "payamount")));
        choose(f, QStringLiteral("chargetypeid"), head, "chargetypeid", "by_chargetype");
        choose(f, QStringLiteral("trafficid"), head, "trafficid", "by_traffic");
        choose(f, QStringLiteral("shopid"), head, "shopid", "by_shop");
        put(f, "saletype", QString::number(id(head, hr, "saletype")));
        disc = number(head, hr, "disc");
        break;
    case Source::Contract:
        put(f, "discamount", frames::numberText(number(head, hr, "amount")));
        break;
    }
    put(f, "disc", frames::numberText(disc));
    t.discAndLevel(disc, int(id(head, hr, "by_sprice")));
}

// Whether the bill already holds the source row (kind and id), or for a contract its goods.
bool holds(const RowSet &bill, Source source, qint64 sourceId, qint64 goodsId)
{
    for (int r = 0; r < bill.rowCount(); ++r) {
        if (source == Source::Contract ? bill.value(r, u"goodsid").toLongLong() == goodsId
                                       : bill.value(r, u"referbilltype").toInt() == int(source) &&
                                             bill.value(r, u"referbillid").toLongLong() == sourceId)
            return true;
    }
    return false;
}

// The part of a sale-out row's figure (its 优惠金额, its typed rebate) that its units not
// yet returned bore, all of it when none was: what a return quoting the row takes back of
// it, so that the customer is paid back what he paid for them, not their price before the
// discount, and a partial return takes back no more of the rebate than its units earned.
Decimal leftShare(const RowSet &src, int s, QStringView field)
{
    const Decimal figure = Decimal::fromVariant(src.value(s, field));
    const Decimal sold = Decimal::fromVariant(src.value(s, u"qty"));
    const Decimal returned = Decimal::fromVariant(src.value(s, u"referqty"));
    if (!figure.isPositive() || !sold.isPositive() || returned >= sold)
        return {};
    return returned.isPositive() ? figure - figure.shareOf(returned, sold) : figure;
}

// Appends one bill row from a source row and posts it; false when the post was refused
// (the row is dropped).
bool appendRow(BillForm &f, const RowSet &head, const RowSet &src, int s, Source source, const QuoteTarget &t)
{
    RowSet &rows = f.detail().rows();
    const int r = rows.appendRow();
    auto set = [&](QStringView field, const QVariant &v) {
        if (rows.fieldIndex(field.toString()) >= 0)
            rows.setValue(r, field, v);
    };
    const int hr = head.currentRow();
    auto from = [&](const char *field) { return src.value(s, QString::fromLatin1(field)); };
    const bool contract = source == Source::Contract;
    set(u"by_referbillcode", text(head, hr, "billcode"));
    set(u"referbilltype", int(source));
    set(u"typeflag", 0);
    set(u"discamount", 0);
    set(u"goodsid", from("goodsid"));
    if (contract) {
        set(u"referbillid", id(head, hr, "draftcontractid"));
        set(u"by_goodsno", from("by_no"));
        set(u"by_goodsname", from("by_name"));
        set(u"by_goodsmodal", from("by_modal"));
        set(u"by_goodsunit", from("by_unit"));
        set(u"qty", 1);
        set(u"oldprice", from("newprice"));
        set(u"disc", 1);
        set(u"newprice", from("newprice"));
        set(u"taxrate", 0);
        for (const char16_t *mark : {u"deliver", u"install", u"qift"})
            set(mark, false);
    } else {
        const bool order = source == Source::Order;
        set(u"referbillid", from(order ? "orderdetailid" : "saledetailid"));
        if (order && f.value(kSalesman).toLongLong() > 0) {
            set(u"salesmanid", f.value(kSalesman).toLongLong());
            if (auto *box = f.picker(kSalesman))
                set(u"by_salesman", box->currentText());
        } else if (!order) {
            set(u"salesmanid", from("salesmanid"));
            set(u"by_salesman", from("by_salesman"));
        }
        for (const char *field : {"storeid", "by_goodsstore", "by_goodsno", "by_goodsname", "by_goodsmodal",
                                  "by_goodsunit", "oldprice", "disc", "newprice", "taxrate"})
            set(QString::fromLatin1(field), from(field));
        set(u"qty", order ? from("notqty").toDouble() : from("qty").toDouble() - from("referqty").toDouble());
        for (const char *mark : {"deliver", "install", "qift"})
            set(QString::fromLatin1(mark),
                from(order ? (QByteArray("by_") + mark).constData() : mark).toBool());
        const bool keepsSubsidy = !order && t.retail;
        set(u"subsidy", keepsSubsidy ? from("subsidy") : QVariant(0));
        set(u"integral", keepsSubsidy ? from("integral") : QVariant(0));
        if (!order) {
            set(u"costprice", from("costprice"));
            set(u"discamount", leftShare(src, s, u"discamount").toDouble());
        }
        if (t.retail) {
            set(u"shopdisc", order ? QVariant(1) : from("shopdisc"));
            set(u"shopsubsidy", 0);
            set(u"by_goodscolor", from("by_goodscolor"));
        } else {
            for (const char *field : {"by_srebatesrate", "by_srebatesflag", "by_srebatesamount"})
                set(QString::fromLatin1(field), from(field));
            if (!order)
                set(u"rebatesamount", leftShare(src, s, u"rebatesamount").toDouble());
        }
    }
    if (contract) {
        set(u"shopdisc", 1);
        set(u"shopsubsidy", 0);
    }
    // The goods' subsidy caps, from which the retail row rules take the row's subsidy by
    // the bill's sale type, as the save does: without them a rural, trade-in or
    // energy-saving bill showed no subsidy and an amount due above what it posts.
    if (t.retail)
        for (const char *cap : {"by_highsubsidy", "by_highchange", "by_highenvironmental"})
            set(QString::fromLatin1(cap), from(cap));
    rows.setCurrentRow(r);
    if (f.postRow(r))
        return true;
    rows.deleteRow(r);
    return false;
}

void appendRows(BillForm &f, const RowSet &head, const RowSet &src, Source source, const QuoteTarget &t)
{
    if (!src.isActive())
        return;
    RowSet &bill = f.detail().rows();
    // The grid follows once at the end, and a dropped row is not posted again on the way.
    bill.disableControls();
    const auto enable = qScopeGuard([&bill] { bill.enableControls(); });
    for (int s = 0; s < src.rowCount(); ++s) {
        const bool contract = source == Source::Contract;
        if (!contract && !src.value(s, u"by_selectflag").toBool())
            continue;
        const qint64 sourceId = src.value(s, source == Source::Order ? u"orderdetailid" : u"saledetailid").toLongLong();
        if (holds(bill, source, sourceId, src.value(s, u"goodsid").toLongLong()))
            continue;
        if (source == Source::SaleOut && src.value(s, u"qty").toDouble() - src.value(s, u"referqty").toDouble() <= 0)
            continue; // returned in full already
        if (!appendRow(f, head, src, s, source, t))
            return;
    }
}

} // namespace

bool quoteIntoSale(BillForm &f, const QString &command, const QuoteTarget &t)
{
    static const QHash<QString, Quoted> commands{
        {QStringLiteral("MenuItem1"), {Source::Order, "TForm_SS_Order_Select1", "引用销售订单"}},
        {QStringLiteral("MenuItem2"), {Source::SaleOut, "TForm_SS_Sale_Select1", "引用销售出库单"}},
        {QStringLiteral("N6"), {Source::Contract, "TForm_OA_DraftContract_Select1", "引用销售合同"}},
    };
    const auto it = commands.constFind(command);
    if (it == commands.constEnd())
        return false;
    QVariantMap args;
    if (it->source == Source::SaleOut)
        args.insert(QStringLiteral("QuotePurpose"), t.retail ? 0 : 1);
    if (it->source == Source::Contract)
        args.insert(QStringLiteral("ContractType"), 0);
    auto w = frames::runRegisteredForm(&f, QString::fromLatin1(it->picker), args, QString::fromUtf8(it->caption));
    if (!w || !(w->property("Picked").toInt() == 1 || w->property("Confirmed").toBool()))
        return false;
    const RowSet *head = w->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    const RowSet *rows = w->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
    if (!head || !head->isActive() || head->isEmpty() || !rows)
        return false;
    takeHeader(f, *head, it->source, t);
    appendRows(f, *head, *rows, it->source, t);
    t.refresh();
    QWidget *customer = f.control(kCustomer);
    QWidget *member = f.control(QStringLiteral("by_membercode"));
    QWidget *focus = customer && customer->isEnabled() ? customer : (t.retail && member ? member : customer);
    if (focus) {
        focus->setFocus();
        if (auto *e = qobject_cast<QLineEdit *>(focus))
            e->end(false);
    }
    return true;
}

} // namespace vendrel::client::sales
