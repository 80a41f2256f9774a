// SPDX-License-Identifier: GPL-3.0-or-later
// The purchase forms through a real server: quoting an order row takes the order's
// header into an empty receipt and each ticked row once with its open quantity, and the
// save counts it on the order; the bill type decides which quote the menu offers and
// empties the rows; the order picker offers only the caller's provider and the receipt
// picker with PullOnly only rows still to be fetched.
#include "client/common/clientcontext.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pickers.h"
#include "client/frames/tests/frametest.h"
#include "client/testing/scriptedcalls.h"

#include <QComboBox>
#include <QDialog>
#include <QTest>

using namespace vendrel;
using namespace frametest;

namespace {

const QString kOrderPicker = QStringLiteral("TForm_PP_Order_Select1");

void fillRows(RowSet &rows, const QStringList &fields, const QVector<QVariantList> &lines)
{
    QVector<FieldDesc> desc;
    for (const QString &f : fields)
        desc << FieldDesc{.name = f, .type = f.endsWith("selectflag") ? FieldType::Boolean : FieldType::String};
    rows.setFields(desc);
    for (const QVariantList &l : lines) {
        const int r = rows.appendRow();
        for (int i = 0; i < fields.size() && i < l.size(); ++i)
            rows.setValue(r, fields[i], l[i]);
    }
}

// A stand-in of the order picker answering one order and its rows; the real one put back.
struct OrderPicker {
    OrderPicker() : real(FormRegistry::find(QString(), kOrderPicker))
    {
        FormRegistry::registerForm(kOrderPicker, [this](const FormRequest &r, QWidget *owner) {
            args = r.args;
            auto *d = new QDialog(owner);
            auto *head = new RowSet(d);
            head->setObjectName("ClientDataSet1");
            fillRows(*head, headFields, {headRow});
            auto *rs = new RowSet(d);
            rs->setObjectName("ClientDataSet2");
            fillRows(*rs, rowFields, rows);
            d->setProperty("Picked", 1);
            return d;
        });
    }
    ~OrderPicker()
    {
        if (real)
            FormRegistry::registerForm(kOrderPicker, real);
        else
            FormRegistry::unregisterForm(kOrderPicker);
    }
    FormFactory real;
    const QStringList headFields{"orderid",      "billcode",      "providerid", "by_provider", "chargetypeid",
                                 "by_chargetype", "departmentid", "by_department"};
    const QStringList rowFields{"by_selectflag", "orderdetailid", "goodsid",  "by_goodsno", "by_goodsname",
                                "by_goodsmodal", "by_goodsunit",  "qty",      "referqty",   "notqty",
                                "oldprice",      "disc",          "newprice", "taxrate"};
    QVariantList headRow;
    QVector<QVariantList> rows;
    QVariantMap args;
};

class PurchaseForms : public AreaFormTest {
protected:
    void seed()
    {
        provider = add("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
        cash = add("insert into aa_chargetype (name) values ('现金')", {}, "chargetypeid");
        dept = add("insert into aa_department (name) values ('采购部')", {}, "departmentid");
        goods = add("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        order = add("insert into pp_order (billcode, billdate, providerid, billstate) values ('CD1', '2024-06-01', ?, 1)",
                    {provider}, "orderid");
        orderRow = add("insert into pp_orderdetail (orderid, goodsid, qty, newprice, oldprice, disc, referqty, notqty) "
                       "values (?, ?, 5, 100, 100, 1, 2, 3)",
                       {order, goods}, "orderdetailid");
        otherRow = add("insert into pp_orderdetail (orderid, goodsid, qty, newprice, oldprice, disc, notqty) "
                       "values (?, ?, 1, 100, 100, 1, 1)",
                       {order, goods}, "orderdetailid");
    }
    void offer(OrderPicker &p)
    {
        p.headRow = {order, "CD1", provider, "海风电器", cash, "现金", dept, "采购部"};
        p.rows = {{true, orderRow, goods, "K1", "空调", "m", "台", 5, 2, 3, 100, 1, 100, 0.17},
                  {false, otherRow, goods, "K1", "空调", "m", "台", 1, 0, 1, 100, 1, 100, 0.17}};
    }
    qint64 provider = 0, cash = 0, dept = 0, goods = 0, order = 0, orderRow = 0, otherRow = 0;
};

} // namespace

TEST_P(PurchaseForms, QuotingAnOrderTakesItsHeaderAndEachTickedRowOnceAndTheSaveCountsIt)
{
    seed();
    OrderPicker picker;
    offer(picker);
    auto entry = open<BillForm>("TForm_PP_Purchase");
    ASSERT_TRUE(entry);
    trigger(entry.get(), "MenuItem1");
    EXPECT_EQ(entry->picker("providerid")->chosenId(), provider);
    EXPECT_EQ(entry->picker("chargetypeid")->chosenId(), cash);
    EXPECT_EQ(entry->picker("departmentid")->chosenId(), dept);
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << "the ticked row only";
    EXPECT_EQ(rows.value(0, u"referbilltype").toInt(), 1);
    EXPECT_EQ(rows.value(0, u"referbillid").toLongLong(), orderRow);
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 3) << "what is still open";
    EXPECT_DOUBLE_EQ(rows.value(0, u"goodsamount").toDouble(), 351) << "3 at 100 with tax 0.17";
    EXPECT_EQ(rows.value(0, u"by_referbillcode").toString(), "CD1");

    trigger(entry.get(), "MenuItem1");
    EXPECT_EQ(rows.rowCount(), 1) << "quoted again: no second row";
    EXPECT_EQ(picker.args.value("providerid").toLongLong(), provider) << "the picker lists the provider's orders";

    rows.setValue(0, u"storeid", store(QStringLiteral("一仓")));
    trigger(entry.get(), "save");
    ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(server->scalar("select referqty from pp_orderdetail where orderdetailid=?", {orderRow}).toDouble(),
                     3)
        << "the server counts what quotes the row now";
}

TEST_P(PurchaseForms, BillTypeDecidesTheQuoteAndEmptiesTheRows)
{
    seed();
    OrderPicker picker;
    offer(picker);
    auto entry = open<BillForm>("TForm_PP_Purchase");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(enabled(entry.get(), "MenuItem1"));
    EXPECT_FALSE(enabled(entry.get(), "MenuItem2"));
    trigger(entry.get(), "MenuItem1");
    ASSERT_EQ(entry->detail().rows().rowCount(), 1);
    qobject_cast<QComboBox *>(entry->control("billtype"))->setCurrentIndex(1);
    EXPECT_EQ(entry->detail().rows().rowCount(), 0);
    EXPECT_FALSE(enabled(entry.get(), "MenuItem1"));
    EXPECT_TRUE(enabled(entry.get(), "MenuItem2"));
}

TEST_P(PurchaseForms, PickersOfferTheProvidersBillsAndWithPullOnlyRowsStillToFetch)
{
    seed();
    for (int type : {0, 1}) {
        const qint64 bill = add("insert into pp_purchase (billcode, billdate, billtype, providerid, billstate) "
                                "values ('CG1', '2024-06-01', ?, ?, 1)",
                                {type, provider}, "purchaseid");
        add("insert into pp_purchasedetail (purchaseid, goodsid, qty, pull) values (?, ?, 2, 1)", {bill, goods},
            "purchasedetailid");
    }
    const struct {
        const char *formClass;
        QVariantMap args;
        QString headers, rows;
    } cases[] = {
        {"TForm_PP_Order_Select1", {{"providerid", provider}}, QStringLiteral("a.providerid=%1").arg(provider),
         "a.escqty=0"},
        {"TForm_PP_Purchase_Select1", {{"PullOnly", 1}}, "a.billtype=0", "a.pull=1 and a.qty>a.expressqty"},
        {"TForm_PP_Purchase_Select1", {}, "a.billtype=0", "a.qty>a.referqty"},
        {"TForm_PP_Purchase_Select2", {}, "a.billtype=1", "a.purchaseid="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formClass);
        ScriptedCalls calls(*clientContext().server);
        auto w = open<QWidget>(c.formClass, c.args);
        ASSERT_TRUE(w);
        QStringList conditions;
        for (const ScriptedCalls::Call &call : calls.callsOf(vendrel::AA_Query))
            conditions << texts(call.args.value(0).toList()).value(4);
        const QString all = conditions.join('|');
        EXPECT_TRUE(all.contains(c.headers)) << all.toStdString();
        EXPECT_TRUE(all.contains(c.rows)) << all.toStdString();
        EXPECT_EQ(c.args.contains("PullOnly"), all.contains("a.pull=1")) << all.toStdString();
    }
}

// A provider picked in its box brings his price kind: a goods column at the whole-bill
// discount, or his latest audited receipt's list price and discount ("historyprice").
TEST_P(PurchaseForms, NewRowsTakeTheProvidersPriceKind)
{
    seed();
    server->exec("update aa_goods set pprice = 80 where goodsid = ?", {goods});
    const qint64 bill = add("insert into pp_purchase (billcode, billdate, billtype, providerid, billstate) "
                            "values ('CG1', '2024-06-01', 0, ?, 1)",
                            {provider}, "purchaseid");
    add("insert into pp_purchasedetail (purchaseid, goodsid, qty, oldprice, disc, newprice) values (?, ?, 1, 100, 0.9, 90)",
        {bill, goods}, "purchasedetailid");
    const QStringList goodsFields{"selectflag", "goodsid", "storeid", "by_goodsstore", "tablecode", "name", "pprice"};
    FormRegistry::registerForm("TForm_AA_GoodsItem_Select1", [&](const FormRequest &, QWidget *owner) {
        auto *d = new QDialog(owner);
        auto *rows = new RowSet(d);
        rows->setObjectName("ClientDataSet1");
        fillRows(*rows, goodsFields, {{true, goods, 0, "", "K1", "空调", 80}});
        d->setProperty("picked", true);
        return d;
    });
    const struct {
        int priceKind;
        const char *billDisc;
        double oldPrice, disc, newPrice;
    } cases[] = {{1, "0.9", 80, 0.9, 72}, {11, "1", 100, 0.9, 90}, {0, "1", 0, 1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.priceKind);
        server->exec("update aa_company set pprice = ? where companyid = ?", {c.priceKind, provider});
        auto entry = open<BillForm>("TForm_PP_Purchase");
        ASSERT_TRUE(entry);
        PickerCombo *box = entry->picker("providerid");
        box->showPopup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->rows().rowCount() > 0; }, 10000));
        box->rows().setCurrentRow(box->rows().find(box->rows().fieldIndex(QStringLiteral("companyid")), provider));
        box->pick();
        ASSERT_EQ(box->chosenId(), provider);
        entry->setValue("disc", c.billDisc);
        trigger(entry.get(), "N1");
        RowSet &rows = entry->detail().rows();
        ASSERT_EQ(rows.rowCount(), 1);
        EXPECT_DOUBLE_EQ(rows.value(0, u"oldprice").toDouble(), c.oldPrice);
        EXPECT_DOUBLE_EQ(rows.value(0, u"disc").toDouble(), c.disc);
        EXPECT_DOUBLE_EQ(rows.value(0, u"newprice").toDouble(), c.newPrice);
    }
    FormRegistry::unregisterForm("TForm_AA_GoodsItem_Select1");
}

VENDREL_LIVE_BACKENDS(PurchaseForms);
