// SPDX-License-Identifier: GPL-3.0-or-later
// The engineering order entry and the confirm desk: the save checks in their order, the
// amounts a row shows, goods merged into their first row; headless against a real
// server, an order entered and confirmed through the entry form, then taken back and
// deleted on the desk.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/billlist.h"
#include "client/frames/cellbuttons.h"
#include "client/frames/companycolumns.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/frames/rowstyle.h"
#include "client/frames/servicebatch.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/frames/tests/frametest.h"
#include "client/goods/barcodeinput.h"
#include "client/main/formregistry.h"
#include "client/main/sessionsettings.h"
#include "client/service/engineering/editbill.h"
#include "client/service/engineering/entryrules.h"
#include "client/service/engineering/guarantee.h"
#include "client/service/engineering/serials.h"
#include "client/service/steps/workorderlines.h"
#include "client/testing/scriptedcalls.h"
#include "common/billversion.h"
#include "server/core/clock.h"

#include <QComboBox>
#include <QCheckBox>
#include <QApplication>
#include <QDateEdit>
#include <QFocusEvent>
#include <QScopeGuard>
#include <QTabWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::engineering;
using frametest::open;
using frametest::trigger;
using frametest::type;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;
using vendrel::client::testing::ScriptedCalls;

namespace {

// The baseline the entry cases start from, built anew at each call so that one case's change
// cannot reach the next. The discount "10" matches rowDiscounts 10 because checkEntry compares the
// two, the end date lies a day after the start because equal dates are refused, and a prepayment
// of "0" asks for neither a settlement method nor a settlement date. Fields not named here keep
// the defaults of EntryValues.
EntryValues passing()
{
    return {.customerId = 5,
            .startDate = "2026-03-01",
            .endDate = "2026-03-02",
            .discount = "10",
            .rowDiscounts = 10,
            .prepayment = "0",
            .rows = 1};
}

// Each case breaks one thing of an order that passes; where two things are broken the
// earlier check of the form's order speaks.
TEST(EngineeringEntry, ChecksRefuseInTheFormsOrder)
{
    // The limits count bytes, with a Chinese character as two: 25 of them make 50 and pass where
    // 51 ASCII letters are refused. Counted as UTF-8 the same 25 characters would make 75 bytes
    // and the passing case below would fail.
    const QString fiftyOne(51, QLatin1Char('x'));
    const QString twentyFiveChinese(25, QChar(0x6c49));
    struct Case {
        const char *name;
        std::function<void(EntryValues &)> change;
        QString message, field;
    };
    // A case with an empty message expects no refusal. The others give the message and the name of
    // the control it belongs to, so both the wording and the place the form can send the user to
    // are held fixed.
    const Case cases[] = {
        {"passes", [](EntryValues &) {}, "", ""},
        {"no customer, no rows",
         [](EntryValues &v) {
             // Two things are broken on purpose: an id of 0 stands for no customer chosen, and
             // there are no rows. The customer's message is expected, which shows that his check
             // comes before the one for the rows at the end of the list.
             v.customerId = 0;
             v.rows = 0;
         },
         "客户名称不能为空，请重新选择！", "customerid"},
        {"no sign date", [](EntryValues &v) { v.startDate.clear(); }, "签订日期不能为空！", "startdate"},
        {"no end date", [](EntryValues &v) { v.endDate.clear(); }, "截止日期不能为空！", "enddate"},
        {"invoice 51 bytes", [&](EntryValues &v) { v.invoiceNo = fiftyOne; }, "发票号码太长！", "invoiceno"},
        {"invoice 25 Chinese characters", [&](EntryValues &v) { v.invoiceNo = twentyFiveChinese; }, "", ""},
        {"discount a cent off", [](EntryValues &v) { v.discount = "10.01"; }, "优惠金额和明细不对应，请核对！",
         "discamount"},
        {"prepayment 0.00 needs nothing", [](EntryValues &v) { v.prepayment = "0.00"; }, "", ""},
        {"prepayment without method",
         [](EntryValues &v) {
             // The prepayment is above zero and the date is given, so the missing method is the
             // one thing left to refuse. The next case is its mirror: the method is given and the
             // date is missing.
             v.prepayment = "5";
             v.chargeDate = "2026-03-01";
         },
         "结算方式不能为空！", "chargetypeid"},
        {"prepayment without date",
         [](EntryValues &v) {
             // With the method given as 1, the method check passes and the date check is reached.
             // Without that value the case would stop at 结算方式 and say nothing about the date.
             v.prepayment = "5";
             v.chargeTypeId = 1;
         },
         "结算日期不能为空！", "chargedate"},
        {"contact 51 bytes", [&](EntryValues &v) { v.linkman = fiftyOne; }, "联系人太长！", "linkman"},
        {"phone 51 bytes", [&](EntryValues &v) { v.phone = fiftyOne; }, "联系电话太长！", "phone"},
        {"address 101 bytes", [](EntryValues &v) { v.address = QString(101, QLatin1Char('a')); }, "地址太长！", "adr"},
        {"same day", [](EntryValues &v) { v.endDate = v.startDate; }, "签订日期与截至日期不正确！", "startdate"},
        {"remark 501 bytes", [](EntryValues &v) { v.remark = QString(501, QLatin1Char('a')); }, "备注内容太长！",
         "remark"},
        {"no rows", [](EntryValues &v) { v.rows = 0; }, "明细不能为空，请新增！", "DBGridEh2"},
    };
    for (const Case &c : cases) {
        // The cases share the same two expectations, so the trace is what tells in a failure which
        // of them was running.
        SCOPED_TRACE(c.name);
        // A fresh passing order for the case. Reusing one value across the loop would leave the
        // earlier breaks in place, and the first broken check would then hide the later ones.
        EntryValues v = passing();
        c.change(v);
        const EntryRefusal r = checkEntry(v);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.field, c.field);
    }
}

// The edit form checks the invoice number right after the customer, before the dates.
TEST(EngineeringEntry, TheEditFormChecksTheInvoiceNumberBeforeTheDates)
{
    // The order has both a missing start date and an invoice number of 51 bytes. Which of the two
    // messages comes back therefore depends on the order of the checks alone, and that order is
    // switched by the edit flag below.
    EntryValues v = passing();
    v.startDate.clear();
    v.invoiceNo = QString(51, QLatin1Char('x'));
    EXPECT_EQ(checkEntry(v).message, QStringLiteral("签订日期不能为空！"));
    // Nothing but the flag changes between the two calls: the same values answer with the date in
    // the entry form and with the invoice number in the edit form.
    v.edit = true;
    EXPECT_EQ(checkEntry(v).message, QStringLiteral("发票号码太长！"));
    EXPECT_EQ(checkEntry(v).field, QStringLiteral("invoiceno"));
    // With the customer gone as well, his message comes first again, so in the edit form the
    // invoice check sits between the customer and the dates and not at the very top.
    v.customerId = 0;
    EXPECT_EQ(checkEntry(v).message, QStringLiteral("客户名称不能为空，请重新选择！"));
}

// The subsidy is 13 % of the goods with tax, held to the cap times the quantity. Two at 500 with
// 17 % tax come to 1170, and 13 % of that is 152.10, below the limit of 2 × 100. Two at 1000 come
// to 2340, whose 304.20 is cut to 200. A cap of 0 means no subsidy and not an unlimited one.
TEST(EngineeringEntry, RowAmountsCapTheSubsidyPerRow)
{
    struct Case {
        double price, cap, goods, subsidy;
    } const cases[] = {{500, 100, 1170, 152.1}, {1000, 100, 2340, 200}, {500, 0, 1170, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.price);
        // The arguments are the quantity, the price, the tax rate as a fraction and the subsidy
        // cap of one piece. The quantity of 2 is what tells a cap per piece (200) from a cap per
        // row (100).
        const RowAmounts a = rowAmounts(2, c.price, 0.17, c.cap);
        EXPECT_DOUBLE_EQ(a.goods, c.goods);
        EXPECT_DOUBLE_EQ(a.subsidy, c.subsidy);
    }
}

// Each amount is rounded half up to the cent from the exact figures, as the order's save
// computes it; the products of doubles lie below the half cent in these rows.
TEST(EngineeringEntry, RowAmountsRoundTheExactFiguresHalfUp)
{
    // The first four rows have a cap of 0 and so no subsidy, which leaves the rounding of amount
    // and tax to be seen alone. The last has a cap of 100, far above the 0.325 it works out, so
    // its 0.33 comes from rounding and not from the cap.
    struct Case {
        double qty, price, rate, cap, amount, tax, subsidy;
    } const cases[] = {
        {1, 1.005, 0, 0, 1.01, 0, 0},        // 1.005 × 1 is 1.00499… in doubles
        {1, 0.145, 0, 0, 0.15, 0, 0},        // 0.145 × 1 is 0.14499…
        {1, 2.75, 0.06, 0, 2.75, 0.17, 0},   // 0.165 of tax
        {1, 16.75, 0.06, 0, 16.75, 1.01, 0}, // 1.005 of tax
        {1, 2.5, 0, 100, 2.5, 0, 0.33},      // 13 % of 2.5 is 0.325
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.qty << " x " << c.price << " at " << c.rate << ", cap " << c.cap);
        const RowAmounts a = rowAmounts(c.qty, c.price, c.rate, c.cap);
        EXPECT_DOUBLE_EQ(a.amount, c.amount);
        EXPECT_DOUBLE_EQ(a.tax, c.tax);
        // The goods figure is expected as the sum of the amount and the tax after each was
        // rounded: 16.75 and 1.01 give 17.76. The parts a row shows therefore add up to its total.
        EXPECT_DOUBLE_EQ(a.goods, c.amount + c.tax);
        EXPECT_DOUBLE_EQ(a.subsidy, c.subsidy);
    }
}

// Shapes an empty RowSet like the goods rows of the order, so that mergePickedGoods can be tried
// without a form or a server. The tests read quantity, price, tax rate, order time and the three
// marks back by these names, so a field renamed in the rules has to be renamed here too.
void goodsFields(RowSet &rows)
{
    rows.setFields({{"goodsid", vendrel::FieldType::Integer},
                    {"storeid", vendrel::FieldType::Integer},
                    {"by_goodsstore", vendrel::FieldType::String},
                    {"by_goodsno", vendrel::FieldType::String},
                    {"by_goodsname", vendrel::FieldType::String},
                    {"by_goodsmodal", vendrel::FieldType::String},
                    {"by_goodsunit", vendrel::FieldType::String},
                    {"by_highsubsidy", vendrel::FieldType::Float},
                    {"qty", vendrel::FieldType::Float},
                    {"newprice", vendrel::FieldType::Float},
                    {"taxrate", vendrel::FieldType::Float},
                    {"discamount", vendrel::FieldType::Float},
                    {"deliver", vendrel::FieldType::Boolean},
                    {"install", vendrel::FieldType::Boolean},
                    {"qift", vendrel::FieldType::Boolean},
                    {"ordertime", vendrel::FieldType::DateTime}});
}

// Picking the same goods twice, and scanning it twice, adds to its first row.
TEST(EngineeringEntry, PickedGoodsMergeIntoTheirFirstRow)
{
    RowSet rows;
    goodsFields(rows);
    // The two goods differ in one thing that matters here: the first has an lprice1 of 550 beside
    // its sale price of 600, the second has a sale price alone. With lprice1 as the customer's
    // price column, the second shows what happens when the column is missing.
    const QVariantMap air{{"goodsid", 7}, {"tablecode", "G7"}, {"name", "空调"}, {"sprice", 600}, {"lprice1", 550}};
    const QVariantMap fridge{{"goodsid", 8}, {"tablecode", "G8"}, {"name", "冰箱"}, {"sprice", 800}};
    // No quantity is given in the terms, so a pick counts as one piece. That is why three picks of
    // the first goods end at 3 below.
    const GoodsTerms terms{.priceField = "lprice1"};
    // The result is the number of rows added, not of goods handled: two new goods give 2, while
    // picking one already in the rows gives 0 and raises its quantity instead.
    EXPECT_EQ(mergePickedGoods(rows, {air, fridge}, terms), 2);
    EXPECT_EQ(mergePickedGoods(rows, {air}, terms), 0);
    EXPECT_EQ(mergePickedGoods(rows, {air}, terms), 0);
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 3);
    EXPECT_DOUBLE_EQ(rows.value(0, u"newprice").toDouble(), 550);
    EXPECT_DOUBLE_EQ(rows.value(1, u"qty").toDouble(), 1);
    EXPECT_DOUBLE_EQ(rows.value(1, u"newprice").toDouble(), 800) << "no price in the field: the sale price";
}

// A new row's price by the customer's price column: none is 0, the history price is
// his last price (0 when he never bought the goods), another column the goods' one.
TEST(EngineeringEntry, NewRowsTakeThePriceOfTheCustomersColumn)
{
    struct Case {
        const char *name;
        QString field;
        // An invalid variant stands for a customer who never bought the goods; with the history
        // price column that has to become 0 and not the sale price.
        QVariant last;
        double price;
    } const cases[] = {
        {"no price kind", QString(), QVariant(), 0},
        {"sale price", QStringLiteral("sprice"), QVariant(), 600},
        {"lprice1", QStringLiteral("lprice1"), QVariant(), 550},
        {"history price", QStringLiteral("historyprice"), QVariant(520.5), 520.5},
        {"history price, never bought", QStringLiteral("historyprice"), QVariant(), 0},
    };
    const QVariantMap air{{"goodsid", 7}, {"tablecode", "G7"}, {"name", "空调"}, {"sprice", 600}, {"lprice1", 550}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RowSet rows;
        goodsFields(rows);
        // Records the goods the history price is asked for. The lookup is expected once, for goods
        // 7, when the column is historyprice, and not at all for the other columns, so an ordinary
        // price column costs no search for old sales.
        QList<qint64> asked;
        const GoodsTerms terms{.priceField = c.field, .historyPrice = [&](qint64 goods) {
                                   asked << goods;
                                   return c.last;
                               }};
        ASSERT_EQ(mergePickedGoods(rows, {air}, terms), 1);
        EXPECT_DOUBLE_EQ(rows.value(0, u"newprice").toDouble(), c.price);
        EXPECT_EQ(asked, c.field == QLatin1String("historyprice") ? QList<qint64>{7} : QList<qint64>{});
    }
}

// A new row takes the quantity and tax rate of the terms and the goods' marks; a goods
// already in the rows adds the quantity to its first row.
TEST(EngineeringEntry, MergedGoodsTakeTheQuantityTaxRateAndMarks)
{
    // When the row exists already it was made with a quantity of 2, so the expected figure is 2
    // plus the merged one: 2 + 2.5 gives 4.5. Fractions are included because quantities are not
    // limited to whole pieces.
    struct Case {
        const char *name;
        bool existing;
        double qty, expectedQty;
    } const cases[] = {
        {"new row, 1", false, 1, 1},     {"new row, 3", false, 3, 3},     {"new row, 2.5", false, 2.5, 2.5},
        {"existing row, 1", true, 1, 3}, {"existing row, 3", true, 3, 5}, {"existing row, 2.5", true, 2.5, 4.5},
    };
    // The marks come as an integer 1, a boolean true and an integer 0, the mixed forms a goods
    // record can hold. All three have to read as plain booleans from the new row.
    const QVariantMap washer{{"goodsid", 9}, {"tablecode", "G9"}, {"name", "洗衣机"}, {"sprice", 10},
                             {"deliver", 1}, {"install", true},   {"qift", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RowSet rows;
        goodsFields(rows);
        if (c.existing)
            mergePickedGoods(rows, {washer}, {.priceField = "sprice", .qty = 2, .taxRate = 0.17});
        // The second merge uses the same goods and terms apart from the quantity. The row count
        // below must stay at 1, or the added quantity would sit in a row of its own and the total
        // of the first row would be too small.
        const int added = mergePickedGoods(rows, {washer}, {.priceField = "sprice", .qty = c.qty, .taxRate = 0.17});
        EXPECT_EQ(added, c.existing ? 0 : 1);
        ASSERT_EQ(rows.rowCount(), 1);
        EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), c.expectedQty);
        EXPECT_DOUBLE_EQ(rows.value(0, u"taxrate").toDouble(), 0.17);
        EXPECT_TRUE(rows.value(0, u"deliver").toBool());
        EXPECT_TRUE(rows.value(0, u"install").toBool());
        EXPECT_FALSE(rows.value(0, u"qift").toBool());
    }
}

// A new row takes the 预约日期 of the terms (a pick today's date, a scan the time of
// day too); a goods already in the rows keeps its row's.
TEST(EngineeringEntry, NewRowsTakeTheOrderTimeOfTheTerms)
{
    // Midnight stands for a date picked without a time, and 14:25:30 for a scan that carries the
    // time of day. The row has to keep either one unchanged, so a rule that cut the time off would
    // fail on the second.
    const QDateTime today(QDate(2026, 3, 15), QTime(0, 0)), now(QDate(2026, 3, 15), QTime(14, 25, 30));
    const QVariantMap air{{"goodsid", 7}, {"tablecode", "G7"}, {"name", "空调"}, {"sprice", 600}};
    for (const QDateTime &t : {today, now}) {
        SCOPED_TRACE(t.toString(Qt::ISODate).toStdString());
        RowSet rows;
        goodsFields(rows);
        ASSERT_EQ(mergePickedGoods(rows, {air}, {.orderTime = t}), 1);
        EXPECT_EQ(rows.value(0, u"ordertime").toDateTime(), t);
        // The second merge offers a time one day later. The row was there first, so its own order
        // time stays and the offered one is dropped, although the quantity of the merge is still
        // added.
        EXPECT_EQ(mergePickedGoods(rows, {air}, {.orderTime = t.addDays(1)}), 0);
        EXPECT_EQ(rows.value(0, u"ordertime").toDateTime(), t) << "a merged goods keeps its row's";
    }
}

// The limit is 50 bytes with a Chinese character as two: 25 of them just fit and one more letter
// makes 51. An empty text passes this check. The request part shows how the insert is put together
// for the server.
TEST(EngineeringProgress, LinesAreCheckedInBytesAndQuoted)
{
    const struct {
        QString text;
        bool refused;
    } cases[] = {{QString(50, QLatin1Char('a')), false},
                 {QString(51, QLatin1Char('a')), true},
                 {QString(25, QChar(0x6c49)), false},
                 {QString(25, QChar(0x6c49)) + QLatin1Char('a'), true},
                 {QString(), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(checkProgressText(c.text), c.refused ? QStringLiteral("进度内容太长，请重新输入！") : QString());
    }
    // The request holds the table, its columns, the values, a duplicate condition, an empty item
    // and the key column, in that order. The apostrophes in the order code and the text are
    // doubled, so GC'1 becomes 'GC''1'. The condition engineeringrulerid<0 is one that ordinary
    // positive keys do not meet, so the same text may be logged twice.
    const QStringList r = progressInsertRequest(3, QDateTime(QDate(2026, 3, 1), QTime(8, 30)), 12, "GC'1", "进'场");
    EXPECT_EQ(r, (QStringList{"ep_engineeringruler", "opid,opdate,billid,billcode,opcontent",
                              "3,'2026-03-01 08:30:00',12,'GC''1','进''场'", "engineeringrulerid<0", "",
                              "engineeringrulerid"}));
}

// The header editor's checks in the form's order, its SET list of what changed and the
// phone text a picked company gives.
TEST(EngineeringHeaderEdit, ChecksChangesAndPhoneText)
{
    // The order as the editor read it, which serves both tables below: the checks break one thing
    // in a copy of it, and the changes compare an edited copy against it. An id of 0 stands for no
    // party chosen.
    const HeaderValues loaded{.customerId = 5,
                              .departmentId = 3,
                              .salesmanId = 4,
                              .providerInfoId = 0,
                              .linkman = "张三",
                              .phone = "123",
                              .adr = "工地",
                              .shopNo = "",
                              .remark = "",
                              .billDate = "2026-03-01 08:00:00"};
    const struct {
        const char *name;
        std::function<void(HeaderValues &)> change;
        const char *message, *control;
    } checks[] = {
        {"passes", [](HeaderValues &) {}, "", ""},
        {"no date, no customer",
         [](HeaderValues &v) {
             // With both the date and the customer missing the date speaks first here. This is the
             // reverse of the entry form, where checkEntry asks for the customer before it looks
             // at the dates.
             v.billDate.clear();
             v.customerId = 0;
         },
         "签订日期不能为空！", "DB_BillDateTime"},
        {"no customer", [](HeaderValues &v) { v.customerId = 0; }, "客户名称不能为空，请重新选择！", "BoxCustomer"},
        {"contact 51 bytes", [](HeaderValues &v) { v.linkman = QString(51, 'a'); }, "联系人太长！", "Edit7"},
        {"contact 25 Chinese characters", [](HeaderValues &v) { v.linkman = QString(25, QChar(0x6c49)); }, "", ""},
        {"phone 51 bytes", [](HeaderValues &v) { v.phone = QString(51, '1'); }, "联系电话太长！", "Edit8"},
        {"shop number 51 bytes", [](HeaderValues &v) { v.shopNo = QString(51, '1'); }, "厂商单号太长！", "Edit5"},
        {"address 101 bytes", [](HeaderValues &v) { v.adr = QString(101, 'a'); }, "地址太长！", "Edit11"},
        {"remark 250 Chinese characters", [](HeaderValues &v) { v.remark = QString(250, QChar(0x6c49)); }, "", ""},
        {"remark 501 bytes", [](HeaderValues &v) { v.remark = QString(250, QChar(0x6c49)) + 'a'; }, "备注太长！",
         "Edit2"},
    };
    for (const auto &c : checks) {
        SCOPED_TRACE(c.name);
        // Copied for each case, so that loaded stays what the order was and a case holds one
        // change alone.
        HeaderValues v = loaded;
        c.change(v);
        const auto r = checkHeader(v);
        // No refusal comes back as an empty optional, which is mapped to empty text so that
        // passing cases and refusals share one comparison.
        EXPECT_EQ(r ? r->message : QString(), QString::fromUtf8(c.message));
        EXPECT_EQ(r ? r->control : QString(), QString::fromUtf8(c.control));
    }

    // The expected SET list names what differs from the loaded order and leaves the rest out. An
    // id emptied to 0 is written as null and not as 0, which would refer to a record with that
    // key. No difference gives an empty list.
    const struct {
        const char *name;
        std::function<void(HeaderValues &)> change;
        const char *set;
    } changes[] = {
        {"nothing", [](HeaderValues &) {}, ""},
        {"department emptied", [](HeaderValues &v) { v.departmentId = 0; }, "departmentid=null"},
        {"apostrophe doubled", [](HeaderValues &v) { v.linkman = "O'Neil"; }, "linkman='O''Neil'"},
        {"date alone", [](HeaderValues &v) { v.billDate = "2026-03-02 08:00:00"; },
         "billdate='2026-03-02 08:00:00'"},
        {"in the list's order",
         [](HeaderValues &v) {
             // The fields are set in another order than the one expected. The list runs customer,
             // salesman, remark, information party, date whatever was edited first, so the same
             // edits give the same text.
             v.billDate = "2026-03-02 08:00:00";
             v.providerInfoId = 9;
             v.remark = "改";
             v.customerId = 6;
             v.salesmanId = 0;
         },
         "customerid=6,salesmanid=null,remark='改',providerinfoid=9,billdate='2026-03-02 08:00:00'"},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.name);
        HeaderValues v = loaded;
        c.change(v);
        EXPECT_EQ(headerChanges(loaded, v), QString::fromUtf8(c.set));
    }

    // The phone and the mobile are joined with a comma, but a mobile equal to the phone is not
    // repeated and an empty one leaves no stray comma: 123 and 139 give "123,139", while 123 and
    // 123 give "123".
    const struct {
        const char *phone, *mobile, *text;
    } phones[] = {{"123", "123", "123"}, {"123", "139", "123,139"}, {"", "139", "139"}, {"123", "", "123"}};
    for (const auto &p : phones)
        EXPECT_EQ(companyPhone(QString::fromUtf8(p.phone), QString::fromUtf8(p.mobile)), QString::fromUtf8(p.text))
            << p.phone << "/" << p.mobile;
}

// The serial editor's checks in their order and the change of an edited row.
TEST(EngineeringSerials, ChecksAndChanges)
{
    // The limit is 100 bytes for each number, so 50 Chinese characters pass and 101 letters do
    // not. A comma is refused in 序列号1 but accepted in 序列号2. The order's goods line keeps its first
    // numbers joined as "A1,A2", and a comma inside one of them would read there as two numbers.
    const struct {
        QString sn1, sn2;
        const char *message, *control;
    } checks[] = {
        {"", "", "序列号1不能为空！", "Edit1"},
        {"A,B", "", "序列号1中含有逗号字符，请查询！", "Edit1"},
        {QString(101, 'x'), "", "序列号1太长，请重新输入！", "Edit1"},
        {QString(50, QChar(0x6c49)), QString(50, QChar(0x6c49)), "", ""},
        {"A1", QString(101, 'y'), "序列号2太长，请重新输入！", "Edit2"},
        {"A1", "B,C", "", ""},
    };
    for (const auto &c : checks) {
        SCOPED_TRACE(c.sn1.left(5).toStdString());
        const auto r = checkSerial(c.sn1, c.sn2);
        EXPECT_EQ(r ? r->message : QString(), QString::fromUtf8(c.message));
        EXPECT_EQ(r ? r->control : QString(), QString::fromUtf8(c.control));
    }
    // The duplicate condition follows 序列号1 alone. When only the second number changes, or nothing
    // does, the condition is engineeringsnid<0, which looks for no duplicate; with the first one
    // changed it repeats the new value, quoted in the same way as in the SET list.
    const struct {
        const char *sn1, *sn2, *set, *duplicate;
    } changes[] = {
        {"A1", "B1", "", "engineeringsnid<0"},
        {"A1", "B2", "sn2='B2'", "engineeringsnid<0"},
        {"A'2", "B1", "sn1='A''2'", "sn1='A''2'"},
        {"A2", "B2", "sn1='A2',sn2='B2'", "sn1='A2'"},
    };
    for (const auto &c : changes) {
        // The row edited is A1 with B1 in each case, so the typed pair alone decides what the list
        // holds.
        const SerialChange change = serialChange("A1", "B1", QString::fromUtf8(c.sn1), QString::fromUtf8(c.sn2));
        EXPECT_EQ(change.set, QString::fromUtf8(c.set)) << c.sn1 << c.sn2;
        EXPECT_EQ(change.duplicate, QString::fromUtf8(c.duplicate)) << c.sn1 << c.sn2;
    }
    // Numbers typed in full width are sent and shown as the server files them; what was
    // typed decides what changed, so a number filed in full width before stays as filed.
    const struct {
        // Three things are separate here. What was typed is compared with what is stored, so Ａ１
        // over a stored Ａ１ is no change and stays wide, while A1 typed over it is one. What is
        // sent is folded and trimmed: Ａ２ with an ideographic blank becomes A2. The full-width
        // comma stays as it is, so folding does not bring in the plain comma that checkSerial
        // refuses.
        const char *oldSn1, *sn1, *sn2, *set, *duplicate, *savedSn1, *savedSn2;
    } widths[] = {
        {"A1", "Ａ２\u3000", "B1", "sn1='A2'", "sn1='A2'", "A2", "B1"},
        {"A1", "A1", "Ｂ－２ ", "sn2='B-2'", "engineeringsnid<0", "A1", "B-2"},
        {"Ａ１", "Ａ１", "Ｃ１", "sn2='C1'", "engineeringsnid<0", "Ａ１", "C1"},
        {"Ａ１", "A1", "B1", "sn1='A1'", "sn1='A1'", "A1", "B1"},
        {"A1", "Ｆ，１", "B1", "sn1='F，1'", "sn1='F，1'", "F，1", "B1"},
    };
    for (const auto &c : widths) {
        SCOPED_TRACE(c.sn1);
        const SerialChange change =
            serialChange(QString::fromUtf8(c.oldSn1), "B1", QString::fromUtf8(c.sn1), QString::fromUtf8(c.sn2));
        EXPECT_EQ(change.set, QString::fromUtf8(c.set));
        EXPECT_EQ(change.duplicate, QString::fromUtf8(c.duplicate));
        // These are the numbers the row and the editor show after the save. An unchanged number
        // keeps its stored form, even a wide one, because the server was not asked to write it.
        EXPECT_EQ(change.saved.sn1, QString::fromUtf8(c.savedSn1));
        EXPECT_EQ(change.saved.sn2, QString::fromUtf8(c.savedSn2));
    }
    // The values for the statement have the apostrophe doubled, the saved numbers have it single:
    // Ａ'１ with a trailing blank is sent as 'A''1' and shown as A'1. Mixing the two would put the
    // doubled quote on the screen or break the statement.
    const SerialInsert added = serialInsert(QStringLiteral("Ａ'１\u3000"), QStringLiteral("Ｂ１ "));
    EXPECT_EQ(added.values, QStringLiteral("'A''1','B1'"));
    EXPECT_EQ(added.duplicate, QStringLiteral("sn1='A''1'"));
    EXPECT_EQ(added.saved.sn1, QStringLiteral("A'1"));
    EXPECT_EQ(added.saved.sn2, QStringLiteral("B1"));
}

// The records shared by the tests that need a real server: one customer, one salesman, one store
// and one goods. The tests below insert orders around them and read results both from the windows
// and straight from the tables, so that a window showing the right thing over a wrong record is
// noticed.
class EngineeringFormsTest : public LiveServerTest {
protected:
    void SetUp() override
    {
        // The base sets up the server and the session, so it has to run before the inserts.
        LiveServerTest::SetUp();
        // Without a server there is nothing to insert into. Going on would use a null pointer, and
        // the ids simply stay 0.
        if (!server)
            return;
        // The customer flag is set because the customer box searches for companies with
        // a.customer=1; without it he would exist but not be listed.
        customer = server->insert("insert into aa_company (tablecode, name, customer) values ('K1', '工程客户', 1)", {},
                                  "companyid");
        salesman = server->insert("insert into aa_staff (tablecode, name, salesman) values ('S1', '业务甲', 1)", {},
                                  "staffid");
        store = server->insert("insert into aa_store (name) values ('主仓')", {}, "storeid");
        // Other tests count on these two figures: a sale price of 500 is what the price chooser
        // and the scans return, and a cap of 100 per piece lets the server grant a subsidy on a
        // saved row.
        goods = server->insert("insert into aa_goods (tablecode, name, sprice, highsubsidy) values ('G1', '空调', 500, "
                               "100)",
                               {}, "goodsid");
    }
    // Reads one value as a whole number, which also serves for ids, states and flags. Amounts with
    // a fraction are multiplied inside the SQL before they come here, such as a subsidy of 152.1
    // read as 1521.
    qint64 count(const QString &sql) { return server->scalar(sql).toLongLong(); }
    // A new order's header: the customer, the salesman and the construction period.
    void fillHeader(frames::BillForm &form)
    {
        // The box is given its id and text directly, with no list opened and no row picked. Tests
        // of what a pick brings into the header go through the popup instead.
        form.picker(QStringLiteral("customerid"))->setChosen(customer, QStringLiteral("工程客户"));
        form.picker(QStringLiteral("salesmanid"))->setChosen(salesman, QStringLiteral("业务甲"));
        form.findChild<QDateEdit *>(QStringLiteral("startdate"))->setDate(QDate(2026, 3, 1));
        // The end has to lie after the start, since the save refuses a period that begins and ends
        // on the same day.
        form.findChild<QDateEdit *>(QStringLiteral("enddate"))->setDate(QDate(2026, 6, 30));
    }
    // An order in a state, with one goods row that leaves by the stock-out bill.
    qint64 order(const QString &code, int state)
    {
        // Written straight into the tables, past the form's checks and the steps between the
        // states, so that a test can begin at whichever state it needs. The current time as the
        // bill date puts the order among today's, which is what the confirm desk lists when it
        // opens.
        const qint64 id = server->insert("insert into ep_engineering (billcode, billstate, customerid, billdate) values "
                                         "(?, ?, ?, current_timestamp)",
                                         {code, state, customer}, "engineeringid");
        // The single goods row has a quantity of 2, which is also the most serial numbers the line
        // may take in the serial tests. A deliver mark of 0 makes the goods leave by a stock-out
        // bill when the order goes into construction.
        server->exec("insert into ep_engineeringdetail (engineeringid, goodsid, storeid, qty, deliver) values "
                     "(?, ?, ?, 2, 0)",
                     {id, goods, store});
        return id;
    }
    // The keys stay 0 until SetUp has inserted the records, and 0 means "none" to the forms.
    qint64 customer = 0, salesman = 0, store = 0, goods = 0;
};

// One order goes the whole way: entered, confirmed by the entry form, taken back on the desk,
// confirmed and taken back again, and deleted. Each step is checked in the table and in the
// window, and the steps depend on one another, since an order has to be back in state 0 before it
// may be deleted.
TEST_P(EngineeringFormsTest, AnOrderIsEnteredConfirmedTakenBackAndDeleted)
{
    // Message boxes and dialogs are answered from queues: answers for the questions, drivers for
    // the dialogs. An entry has to be pushed before the command that will ask, as the command does
    // not return until its questions are done. The texts shown are kept and can be read
    // afterwards.
    Headless h;
    auto form = open<frames::BillForm>(QStringLiteral("TForm_EP_Engineering"));
    ASSERT_TRUE(form);
    // The title row shows the next order number and the operator.
    ASSERT_TRUE(form->control(QStringLiteral("billcode")));
    // Remembered here and compared after the save, to show that the order is stored under the
    // number the user was shown and not under one drawn later.
    const QString shownCode = form->value(QStringLiteral("billcode"));
    EXPECT_FALSE(shownCode.isEmpty());
    EXPECT_EQ(form->value(QStringLiteral("by_op")), clientContext().op().name);
    EXPECT_FALSE(form->control(QStringLiteral("billcode"))->isEnabled());
    // The entry starts in the customer box.
    QWidget *customerBox = form->control(QStringLiteral("customerid"));
    // The focus can lie in the box itself or in the line edit inside it, so both count. The null
    // check comes first because the next line dereferences the widget.
    ASSERT_TRUE(form->focusWidget());
    EXPECT_TRUE(form->focusWidget() == customerBox || customerBox->isAncestorOf(form->focusWidget()))
        << form->focusWidget()->objectName().toStdString();
    form->picker(QStringLiteral("customerid"))->setChosen(customer, QStringLiteral("工程客户"));
    form->findChild<QDateEdit *>(QStringLiteral("startdate"))->setDate(QDate(2026, 3, 1));
    form->findChild<QDateEdit *>(QStringLiteral("enddate"))->setDate(QDate(2026, 6, 30));

    // The customer and the dates are in, the salesman is not, so adding rows must stop and ask for
    // him before a goods picker opens.
    trigger(form.get(), QStringLiteral("SpeedButton1"));
    EXPECT_EQ(h.last(), QStringLiteral("请先选择业务员！"));
    form->picker(QStringLiteral("salesmanid"))->setChosen(salesman, QStringLiteral("业务甲"));

    // No rows yet: the save says so and sends nothing.
    trigger(form.get(), QStringLiteral("audit"));
    EXPECT_EQ(h.last(), QStringLiteral("明细不能为空，请新增！"));
    // The table is looked at as well as the message: a refusal shown after an order had been
    // written would pass on the text alone.
    EXPECT_EQ(count("select count(*) from ep_engineering"), 0);

    RowSet &rows = form->detail().rows();
    // The row is filled by hand in place of the goods picker, with what the save needs. Two at 500
    // are 1000 and the tax of 17 % adds 170, which gives the 1170 expected below.
    rows.appendRow();
    rows.setValue(0, u"goodsid", goods);
    rows.setValue(0, u"storeid", store);
    rows.setValue(0, u"qty", 2);
    rows.setValue(0, u"newprice", 500);
    rows.setValue(0, u"taxrate", 0.17);
    rows.setValue(0, u"discamount", 0);
    trigger(form.get(), QStringLiteral("audit"));
    EXPECT_EQ(h.last(), QStringLiteral("确定成功！"));
    ASSERT_EQ(count("select count(*) from ep_engineering where billstate = 1"), 1);
    // The stored amount is 1170 although the goods has a subsidy cap: the subsidy is not taken off
    // factamount.
    EXPECT_EQ(count("select factamount from ep_engineering"), 1170);
    EXPECT_EQ(server->scalar("select billcode from ep_engineering").toString(), shownCode);
    EXPECT_EQ(form->detail().rows().rowCount(), 0) << "a new order after the save";

    // The desk lists today's orders when it opens. Moving the date to the database's own current
    // time puts the order among them whatever clock the save used.
    server->exec("update ep_engineering set billdate = current_timestamp");
    auto desk = open<frames::PagedList>(QStringLiteral("TForm_EP_Engineering_Query"));
    ASSERT_TRUE(desk);
    ASSERT_EQ(desk->rows().rowCount(), 1);
    EXPECT_FALSE(frametest::enabled(desk.get(), QStringLiteral("N4"))) << "a confirmed order is not deleted";
    h.answers.push_back(QMessageBox::Yes);
    trigger(desk.get(), QStringLiteral("N2"));
    // The state is read from the table and from the desk's row. The row has to follow without a
    // reload by the user, because the commands are enabled by the state it shows.
    EXPECT_EQ(count("select billstate from ep_engineering"), 0);
    EXPECT_EQ(desk->rows().fieldValue(u"billstate").toInt(), 0);
    EXPECT_TRUE(frametest::enabled(desk.get(), QStringLiteral("N4")));

    // Confirmed again on the desk with the workstation's clock a day behind the server's:
    // the row shows the confirmation time the server stamped.
    {
        // A fixed time with odd minutes and seconds, so that it cannot be mistaken for the present
        // or for a date without a time.
        const QDateTime serverTime(QDate(2026, 3, 2), QTime(11, 12, 13));
        server->clock().set(serverTime);
        // The workstation is held a day earlier for this block. If the desk wrote its own time
        // into the row, it would show the 1st of March and not the 2nd.
        const ClockStandsStill clock(serverTime.addDays(-1));
        h.answers.push_back(QMessageBox::Yes);
        trigger(desk.get(), QStringLiteral("N1"));
        ASSERT_EQ(count("select billstate from ep_engineering"), 1) << h.texts().join('|').toStdString();
        EXPECT_EQ(server->scalar("select empdate from ep_engineering").toDateTime(), serverTime);
        EXPECT_EQ(desk->rows().fieldValue(u"empdate").toDateTime().toString(Qt::ISODate).toStdString(),
                  serverTime.toString(Qt::ISODate).toStdString());
        // The confirmation is taken back once more, because the delete that follows is offered for
        // an order in state 0 and not for a confirmed one.
        h.answers.push_back(QMessageBox::Yes);
        trigger(desk.get(), QStringLiteral("N2"));
        ASSERT_EQ(count("select billstate from ep_engineering"), 0);
    }

    h.answers.push_back(QMessageBox::Yes);
    trigger(desk.get(), QStringLiteral("N4"));
    EXPECT_EQ(count("select count(*) from ep_engineering"), 0);
    EXPECT_EQ(desk->rows().rowCount(), 0);
}

// The edit form of an entered order saves under 修改 (2900105), not under 反确定
// (2900104); its 确定 follows the confirm right.
TEST_P(EngineeringFormsTest, TheEditFormSavesUnderTheChangeRight)
{
    Headless h;
    const qint64 id = order(QStringLiteral("GC0"), 0);
    // The right 2900102 is held in all three cases, so the second right of each list decides. The
    // middle case matters most: 反确定 alone opens neither 保存 nor 确定.
    const struct {
        QStringList rights;
        bool save, confirm;
    } cases[] = {
        {{"2900102", "2900105"}, true, false},
        {{"2900102", "2900104"}, false, false},
        {{"2900102", "2900103"}, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rights.join(',').toStdString());
        // The last right is made part of the operator's name, so that each case logs in as an
        // operator of his own with exactly the rights listed.
        loginOperator(c.rights, QStringLiteral("确定") + c.rights.last());
        auto form = open<frames::BillForm>(QStringLiteral("TForm_EP_Engineering_Edit1"),
                                           {{QStringLiteral("EngineeringId"), id},
                                            {QStringLiteral("EngineeringState"), 0},
                                            {QStringLiteral("billId"), id}});
        ASSERT_TRUE(form);
        // Both stay enabled and test their rights when clicked.
        for (const auto &[command, passes] : {std::pair{"save", c.save}, std::pair{"audit", c.confirm}}) {
            EXPECT_TRUE(frametest::enabled(form.get(), QString::fromLatin1(command))) << command;
            // Emptied before each command, so that a refusal found afterwards belongs to this
            // command and not to the one before it.
            h.clear();
            frametest::trigger(form.get(), QString::fromLatin1(command));
            // Only the presence of the no-right text is compared. The command may still stop at
            // one of the form's other checks, and that counts here as having the right.
            EXPECT_EQ(h.texts().contains(kNoRightText), !passes) << command;
        }
    }
}

// Two 修改单据 of one order in construction: the second's contact saved, the first's save
// of its own contact, typed over the contact as it was, is refused with nothing written,
// and the first reads the order again; typed again over what it shows, it is saved.
TEST_P(EngineeringFormsTest, AnOrderEditorsSaveOverAnotherEditorsChangeIsRefused)
{
    Headless h;
    const qint64 id = order(QStringLiteral("GC1"), 2);
    // A known contact to begin with, so that each later value shows which of the two editors wrote
    // it.
    server->exec("update ep_engineering set linkman = '甲' where engineeringid = ?", {id});
    const auto linkman = [&] {
        return server->scalar("select linkman from ep_engineering where engineeringid = ?", {id}).toString();
    };
    const QVariantMap args{{"EngineeringId", id}, {"EditAction", 0}};
    // Both windows are opened before either one saves, so both hold the order as it was at the
    // same moment. Opening the second after the first save would give it the new version, and
    // there would be nothing to refuse.
    auto a = open<frames::FrameWindow>(QStringLiteral("TForm_EP_EditBill"), args);
    auto b = open<frames::FrameWindow>(QStringLiteral("TForm_EP_EditBill"), args);
    ASSERT_TRUE(a && b);

    type(b.get(), QStringLiteral("Edit7"), QStringLiteral("乙"));
    frametest::press(b.get(), QStringLiteral("BitBtn1"));
    // The editor reports a written order by its Saved property, which is how a caller tells a save
    // from a plain close.
    ASSERT_TRUE(b->property("Saved").toBool()) << h.texts().join('|').toStdString();
    EXPECT_EQ(linkman(), QStringLiteral("乙"));

    type(a.get(), QStringLiteral("Edit7"), QStringLiteral("丙"));
    h.clear();
    frametest::press(a.get(), QStringLiteral("BitBtn1"));
    // Exactly one message is expected: the refusal, without a further 保存失败 or a success beside it.
    EXPECT_EQ(h.texts(), QStringList{billversion::kBillChangedMeanwhile});
    EXPECT_FALSE(a->property("Saved").toBool());
    EXPECT_EQ(linkman(), QStringLiteral("乙")) << "the other editor's change is not lost";
    // After the refusal the box holds the other editor's 乙 and no longer the 丙 typed here, so the
    // user sees what he would overwrite and has to type his change again.
    EXPECT_EQ(frametest::text(a.get(), QStringLiteral("Edit7")), QStringLiteral("乙"));

    type(a.get(), QStringLiteral("Edit7"), QStringLiteral("丙"));
    h.clear();
    // The second save goes through because the window has read the order again and now sends the
    // current version. The text alone would not have been enough.
    frametest::press(a.get(), QStringLiteral("BitBtn1"));
    EXPECT_TRUE(a->property("Saved").toBool()) << h.texts().join('|').toStdString();
    EXPECT_EQ(linkman(), QStringLiteral("丙"));
}

// The edit form shows under 客户欠款 the customer's balance, as a pick of him does (not
// his receivables alone).
TEST_P(EngineeringFormsTest, TheEditFormShowsTheCustomersBalance)
{
    Headless h;
    const qint64 id = order(QStringLiteral("GC0"), 0);
    // Three different figures, with 20 being 30 less 10, so that the value shown can be matched to
    // balance and to neither of the others.
    server->exec("update aa_company set ar = 30, ap = 10, balance = 20 where companyid = ?", {customer});
    auto form = open<frames::BillForm>(QStringLiteral("TForm_EP_Engineering_Edit1"),
                                       {{QStringLiteral("EngineeringId"), id},
                                        {QStringLiteral("EngineeringState"), 0},
                                        {QStringLiteral("billId"), id}});
    ASSERT_TRUE(form);
    EXPECT_EQ(form->value(QStringLiteral("by_balance")), QStringLiteral("20"));
}

// The customer box's search for a typed text passes the server and finds the customer by
// name and code (query 44 joins tables with names of their own).
TEST_P(EngineeringFormsTest, TypingInTheCustomerBoxListsTheCustomer)
{
    Headless h;
    // The condition is the customer box's own: in use, marked as a customer and with a key above
    // 1. The search joins the typed text to it, so the whole statement is tried as the box would
    // send it.
    const frames::PickerProfile p = frames::PickerProfile::companies(
        frames::CompanyColumns::Customer, " a.useflag=0 and a.customer=1 and a.companyid>1", QString());
    for (const QString typed : {QStringLiteral("工程"), QStringLiteral("K1")}) {
        SCOPED_TRACE(typed.toStdString());
        // The result lands in the client context's shared row set and not in one of the caller's,
        // so it is checked before the loop searches again.
        ASSERT_TRUE(QuerySharedDataset2(44, frames::pickerCondition(p, typed))) << h.texts().join('|').toStdString();
        const RowSet &rows = clientContext().cltCDS2;
        ASSERT_EQ(rows.rowCount(), 1);
        EXPECT_EQ(rows.value(0, u"companyid").toLongLong(), customer);
    }
}

// A customer picked in 工程开单's box brings his invoice type, settlement method,
// department, salesman, contact, telephone (the mobile after a comma), address, debt and
// price kind into the header.
TEST_P(EngineeringFormsTest, APickedCustomerFillsTheHeader)
{
    Headless h;
    // The linked records are inserted first, because the customer's row refers to them by key.
    const qint64 invoice = server->insert("insert into aa_invoice (name) values ('增值税票')", {}, "invoiceid");
    const qint64 charge = server->insert("insert into aa_chargetype (name) values ('转账')", {}, "chargetypeid");
    const qint64 dept = server->insert("insert into aa_department (name) values ('工程部')", {}, "departmentid");
    // The salesman belongs to the same department as the customer, so the department expected
    // below is the same whether it comes from the one or from the other.
    server->exec("update aa_staff set salesman = 1, departmentid = ? where staffid = ?", {dept, salesman});
    // The phone and the mobile differ, so both should appear, and sprice = 1 is the price kind
    // that has to reach the form as PriceIndex 1.
    server->exec("update aa_company set invoiceid = ?, chargetypeid = ?, departmentid = ?, salesmanid = ?, "
                 "linkman = '李四', phone = '8801', mobile = '13912345678', adr = '东街', balance = 20, sprice = 1 "
                 "where companyid = ?",
                 {invoice, charge, dept, salesman, customer});
    auto form = open<frames::BillForm>(QStringLiteral("TForm_EP_Engineering"));
    ASSERT_TRUE(form);
    frames::PickerCombo *box = form->picker(QStringLiteral("customerid"));
    box->showPopup();
    // The list is waited for, up to ten seconds, before a row is looked up in it; an empty list
    // would make the locate below fail for the wrong reason.
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->rows().rowCount() > 0; }, 10000));
    // Locating makes the row current, and pick() then takes the current row as a click on it
    // would.
    ASSERT_TRUE(box->rows().locate(u"companyid", customer));
    box->pick();
    EXPECT_EQ(form->value(QStringLiteral("customerid")).toLongLong(), customer);
    const struct {
        const char *field;
        qint64 id;
        const char *text;
    } picked[] = {{"invoiceid", invoice, "增值税票"},
                  {"chargetypeid", charge, "转账"},
                  {"departmentid", dept, "工程部"},
                  {"salesmanid", salesman, "业务甲"}};
    for (const auto &p : picked) {
        SCOPED_TRACE(p.field);
        // The key and the text are both compared. A box with the right name over a wrong or empty
        // key would look correct and save something else.
        EXPECT_EQ(form->picker(QString::fromLatin1(p.field))->chosenId(), p.id);
        EXPECT_EQ(form->picker(QString::fromLatin1(p.field))->currentText(), QString::fromUtf8(p.text));
    }
    EXPECT_EQ(form->value(QStringLiteral("linkman")), QStringLiteral("李四"));
    EXPECT_EQ(form->value(QStringLiteral("phone")), QStringLiteral("8801,13912345678"));
    EXPECT_EQ(form->value(QStringLiteral("adr")), QStringLiteral("东街"));
    EXPECT_EQ(form->value(QStringLiteral("by_balance")), QStringLiteral("20"));
    EXPECT_EQ(form->property("PriceIndex").toInt(), 1);
    // The drop-down of a chosen customer lists him alone.
    box->hidePopup();
    // Opened afresh, so that the list is built for the customer now chosen and not the one shown
    // before the pick.
    box->showPopup();
    EXPECT_EQ(frametest::column(box->rows(), QStringLiteral("companyid")), QStringList{QString::number(customer)})
        << h.texts().join('|').toStdString();
}

// 业务员 lists the salesmen in use, of the chosen department when one is chosen; a picked
// salesman brings his department into 业务部门.
TEST_P(EngineeringFormsTest, TheSalesmanListHoldsTheDepartmentsSalesmenAndAPickNamesHisDepartment)
{
    Headless h;
    // Two departments, with 业务甲 in the first and 业务乙 in the second. The third person belongs to
    // the first department but is no salesman, so his absence from the lists shows that the
    // salesman mark counts and not the department alone.
    const qint64 works = server->insert("insert into aa_department (name) values ('工程部')", {}, "departmentid");
    const qint64 sales = server->insert("insert into aa_department (name) values ('销售部')", {}, "departmentid");
    server->exec("update aa_staff set salesman = 1, departmentid = ? where staffid = ?", {works, salesman});
    server->insert("insert into aa_staff (tablecode, name, salesman, departmentid) values ('S2', '业务乙', 1, ?)", {sales},
                   "staffid");
    server->insert("insert into aa_staff (tablecode, name, salesman, departmentid) values ('S3', '库管丙', 0, ?)", {works},
                   "staffid");
    auto form = open<frames::BillForm>(QStringLiteral("TForm_EP_Engineering"));
    ASSERT_TRUE(form);
    frames::PickerCombo *box = form->picker(QStringLiteral("salesmanid"));
    // The popup is closed and opened again before it is read, since the list depends on the
    // department chosen at that moment. The names are sorted because the databases need not return
    // them in the same order.
    const auto listed = [&] {
        box->hidePopup();
        box->showPopup();
        QStringList names = frametest::column(box->rows(), QStringLiteral("name"));
        names.sort();
        box->hidePopup();
        return names;
    };
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("业务乙"), QStringLiteral("业务甲")}));
    // With 销售部 chosen, 业务甲 of the other department has to drop out of the list.
    form->setChosen(QStringLiteral("departmentid"), sales, QStringLiteral("销售部"));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("业务乙")});

    // Clearing the department brings back both salesmen. Otherwise 业务甲 could not be located, and
    // nothing would show that a pick fills an empty department.
    form->setChosen(QStringLiteral("departmentid"), 0, QString());
    box->showPopup();
    ASSERT_TRUE(box->rows().locate(u"staffid", salesman));
    box->pick();
    EXPECT_EQ(form->picker(QStringLiteral("salesmanid"))->chosenId(), salesman);
    EXPECT_EQ(form->picker(QStringLiteral("departmentid"))->chosenId(), works);
    EXPECT_EQ(form->picker(QStringLiteral("departmentid"))->currentText(), QStringLiteral("工程部"));
}

// The captions 客户名称 and 地址 open the customer chooser and the address picker: the
// chosen customer fills the header as a pick does (his department from by_departmentid)
// and the focus returns to the customer box; the address goes to 地址 and the focus on
// to 业务部门.
TEST_P(EngineeringFormsTest, TheCaptionLinksChooseTheCustomerAndTheAddress)
{
    const qint64 dept = server->insert("insert into aa_department (name) values ('工程部')", {}, "departmentid");
    FormRegistry::registerForm("TForm_AA_CustomerItem_Select1", [&](const FormRequest &, QWidget *owner) {
        auto *d = new QDialog(owner);
        d->setProperty("Confirmed", true);
        auto *rows = new RowSet(d);
        rows->setObjectName(QStringLiteral("ClientDataSet1"));
        // The department's key is called by_departmentid in this list, unlike the departmentid of
        // the company table, so the form has to look for it under that name.
        rows->setFields({{QStringLiteral("companyid"), FieldType::Integer, 0},
                         {QStringLiteral("name"), FieldType::String, 50},
                         {QStringLiteral("by_departmentid"), FieldType::Integer, 0},
                         {QStringLiteral("by_department"), FieldType::String, 50},
                         {QStringLiteral("salesmanid"), FieldType::Integer, 0},
                         {QStringLiteral("by_salesman"), FieldType::String, 50},
                         {QStringLiteral("linkman"), FieldType::String, 50},
                         {QStringLiteral("phone"), FieldType::String, 50},
                         {QStringLiteral("mobile"), FieldType::String, 50},
                         {QStringLiteral("adr"), FieldType::String, 50},
                         {QStringLiteral("balance"), FieldType::Float, 0}});
        // The values follow the order of the fields above. The phone is left empty and the mobile
        // filled, so the form must show the mobile alone without a leading comma.
        rows->appendRow({customer, QStringLiteral("工程客户"), dept, QStringLiteral("工程部"), salesman,
                         QStringLiteral("业务甲"), QStringLiteral("李四"), QString(), QStringLiteral("13912345678"),
                         QStringLiteral("东街"), 7.5});
        // Appending a row is followed by an explicit choice of the current one, because that is
        // the row the form takes as chosen.
        rows->setCurrentRow(0);
        return d;
    });
    FormRegistry::registerForm("TForm_AA_Adr_Select1", [](const FormRequest &, QWidget *owner) {
        auto *d = new QDialog(owner);
        // This dialog says confirmed with a small letter where the customer chooser says
        // Confirmed. Qt's property names are case-sensitive, so the two cannot be made alike in
        // one place only.
        d->setProperty("confirmed", true);
        d->setProperty("addressText", QStringLiteral("湖北省武汉市江汉区新华路1号"));
        return d;
    });
    // A failed ASSERT leaves the test at once, so the guard is what removes both factories in that
    // case. The first one holds references to this test's locals and must not outlive them in the
    // registry.
    const auto unregister = qScopeGuard([] {
        FormRegistry::unregisterForm("TForm_AA_CustomerItem_Select1");
        FormRegistry::unregisterForm("TForm_AA_Adr_Select1");
    });
    Headless h;
    auto form = open<frames::BillForm>(QStringLiteral("TForm_EP_Engineering"));
    ASSERT_TRUE(form);
    const auto within = [&](const char *field) {
        return frametest::focusIn(form.get(), form->control(QString::fromLatin1(field)));
    };
    h.drivers.push_back([](QDialog *) { return int(QDialog::Accepted); });
    frametest::press(form.get(), QStringLiteral("Panel_HintCustomer"));
    EXPECT_EQ(form->value(QStringLiteral("customerid")).toLongLong(), customer);
    EXPECT_EQ(form->picker(QStringLiteral("departmentid"))->chosenId(), dept);
    EXPECT_EQ(form->picker(QStringLiteral("salesmanid"))->currentText(), QStringLiteral("业务甲"));
    EXPECT_EQ(form->value(QStringLiteral("linkman")), QStringLiteral("李四"));
    EXPECT_EQ(form->value(QStringLiteral("phone")), QStringLiteral("13912345678")) << "the mobile alone";
    EXPECT_EQ(form->value(QStringLiteral("by_balance")), QStringLiteral("7.5"));
    // After the chooser closes the focus is back in the customer box, while choosing an address
    // moves on to the department. A user working by keyboard continues from there.
    EXPECT_TRUE(within("customerid"));

    h.drivers.push_back([](QDialog *) { return int(QDialog::Accepted); });
    frametest::press(form.get(), QStringLiteral("Panel_HintAdr"));
    EXPECT_EQ(form->value(QStringLiteral("adr")), QStringLiteral("湖北省武汉市江汉区新华路1号"));
    EXPECT_TRUE(within("departmentid"));
}

// 新增明细 reads the customer and the salesman while its key and button leave the focus in
// the box: a customer typed over the chosen one and not picked is offered as a new
// customer (the entry form) or emptied and asked for (the editor), a salesman typed and
// not picked is emptied and asked for, before the goods picker runs.
TEST_P(EngineeringFormsTest, AddingRowsSettlesATypedCustomerOrSalesmanFirst)
{
    Headless h;
    // The same typed customer gets two answers: the entry form offers to add him, the editor asks
    // for one to be chosen. The salesman case is there because he is settled in the same way but
    // has no quick add.
    const struct {
        const char *form, *field, *typed, *shown;
    } cases[] = {
        {"TForm_EP_Engineering", "customerid", "新客户", "该客户资料不存在，是否新增？"},
        {"TForm_EP_Engineering", "salesmanid", "业务乙", "请先选择业务员！"},
        {"TForm_EP_Engineering_Edit1", "customerid", "新客户", "请先选择客户名称！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto form = open<frames::BillForm>(QString::fromUtf8(c.form));
        ASSERT_TRUE(form);
        // Both the customer and the salesman are chosen properly first. The field typed over
        // afterwards is then the one thing unsettled, and the message can come from nothing else.
        form->setChosen(QStringLiteral("customerid"), customer, QStringLiteral("工程客户"));
        form->setChosen(QStringLiteral("salesmanid"), salesman, QStringLiteral("业务甲"));
        frametest::expectTypedNameSettledFirst(*form, h, QString::fromUtf8(c.field), QString::fromUtf8(c.typed),
                                               QStringLiteral("SpeedButton1"), {QString::fromUtf8(c.shown)});
        // No row may have been added on the way, as the command has to stop before the goods
        // picker.
        EXPECT_TRUE(form->detail().rows().isEmpty());
    }
}

// 新增明细 and 删除明细 are buttons under the grid of both forms, and the grid's popup adds
// through the goods picker as well: no row without goods.
TEST_P(EngineeringFormsTest, RowButtonsAndThePopupAddThroughTheGoodsPicker)
{
    Headless h;
    for (const QString formClass :
         {QStringLiteral("TForm_EP_Engineering"), QStringLiteral("TForm_EP_Engineering_Edit1")}) {
        SCOPED_TRACE(formClass.toStdString());
        auto form = open<frames::BillForm>(formClass);
        ASSERT_TRUE(form);
        // The buttons are looked up inside the strip and not in the whole form, so a button of the
        // same name placed elsewhere would not be accepted.
        auto *strip = form->findChild<QWidget *>(QStringLiteral("PanelGoods"));
        ASSERT_TRUE(strip);
        auto *add = strip->findChild<QToolButton *>(QStringLiteral("SpeedButton1"));
        auto *remove = strip->findChild<QToolButton *>(QStringLiteral("SpeedButton3"));
        ASSERT_TRUE(add && remove);
        EXPECT_EQ(add->text(), QStringLiteral("新增明细"));
        EXPECT_EQ(remove->text(), QStringLiteral("删除明细"));

        RowSet &rows = form->detail().rows();
        h.clear();
        add->click();
        // Nothing is chosen yet, so adding stops at the customer's check. The popup item below has
        // to stop at the same message, which shows that it takes the same way and does not append
        // a bare row.
        EXPECT_EQ(h.last(), QStringLiteral("请先选择客户名称！"));
        auto *popupAdd = form->detail().findChild<QAction *>(QStringLiteral("addRow"));
        ASSERT_TRUE(popupAdd);
        EXPECT_EQ(popupAdd->text(), QStringLiteral("新增明细"));
        h.clear();
        popupAdd->trigger();
        EXPECT_EQ(h.last(), QStringLiteral("请先选择客户名称！"));
        EXPECT_EQ(rows.rowCount(), 0) << "no row without goods";

        rows.appendRow();
        rows.setValue(0, u"goodsid", goods);
        // The delete button works on the current row. The appended row is asserted to be current
        // first, so that a failure there is not read as a fault of the button.
        ASSERT_EQ(rows.currentRow(), 0);
        remove->click();
        EXPECT_EQ(rows.rowCount(), 0);
    }
}

// 优惠金额 follows the rows' discounts and the label shows the amount due (goods with
// tax, less the subsidy and the discount) after each post and deletion, on the entry
// form and when the edit form loads; 客户欠款 is the picked customer's debt.
TEST_P(EngineeringFormsTest, TotalsFollowTheRowsDiscounts)
{
    // The balance is given so that 客户欠款 has something to show once he is picked.
    server->exec("update aa_company set balance = 250, ar = 250 where companyid = ?", {customer});
    Headless h;
    auto form = open<frames::BillForm>(QStringLiteral("TForm_EP_Engineering"));
    ASSERT_TRUE(form);
    auto *total = form->findChild<QLabel *>(QStringLiteral("LBTotal"));
    ASSERT_TRUE(total);
    EXPECT_EQ(total->text(), QStringLiteral("应结金额：0"));
    frames::PickerCombo *box = form->picker(QStringLiteral("customerid"));
    box->showPopup();
    // No row is located before the pick, so it takes the one the popup starts on; the next line
    // makes sure that this was the fixture's customer.
    box->pick();
    ASSERT_EQ(form->value(QStringLiteral("customerid")).toLongLong(), customer);
    EXPECT_EQ(form->value(QStringLiteral("by_balance")), QStringLiteral("250"));
    form->picker(QStringLiteral("salesmanid"))->setChosen(salesman, QStringLiteral("业务甲"));
    form->findChild<QDateEdit *>(QStringLiteral("startdate"))->setDate(QDate(2026, 3, 1));
    form->findChild<QDateEdit *>(QStringLiteral("enddate"))->setDate(QDate(2026, 6, 30));

    RowSet &rows = form->detail().rows();
    // Fills a row but does not post it. The totals are worked out at the post, so the callers
    // either post the row themselves or leave it to the save.
    const auto addRow = [&](double discount) {
        const int r = rows.appendRow();
        rows.setValue(r, u"goodsid", goods);
        rows.setValue(r, u"storeid", store);
        rows.setValue(r, u"qty", 2);
        rows.setValue(r, u"newprice", 500);
        rows.setValue(r, u"taxrate", 0.17);
        rows.setValue(r, u"discamount", discount);
        return r;
    };
    // 1000 of goods and 170 of tax, less the discount of 25, give 1145. The row has no subsidy of
    // its own before the server has saved it, so nothing more comes off.
    ASSERT_TRUE(form->postRow(addRow(25)));
    EXPECT_EQ(form->value(QStringLiteral("discamount")), QStringLiteral("25"));
    EXPECT_EQ(total->text(), QStringLiteral("应结金额：1145"));
    // Deleting the row has to bring the label back to 0 without a post, or the amount due would
    // still count goods that are gone.
    rows.deleteRow(0);
    EXPECT_EQ(total->text(), QStringLiteral("应结金额：0"));

    addRow(10); // posted by the save
    trigger(form.get(), QStringLiteral("save"));
    EXPECT_EQ(h.last(), QStringLiteral("保存成功！"));
    ASSERT_EQ(count("select count(*) from ep_engineering"), 1);
    EXPECT_EQ(count("select discamount from ep_engineering"), 10);
    // 1170 less the discount of 10. The row was still unposted when the save began, so this also
    // shows that its discount reached the header.
    EXPECT_EQ(count("select factamount from ep_engineering"), 1160);

    // There is one order in the table, so its key can be read without a condition.
    const qint64 id = count("select engineeringid from ep_engineering");
    auto edit = open<frames::BillForm>(QStringLiteral("TForm_EP_Engineering_Edit1"), {{"engineeringid", id}});
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->value(QStringLiteral("discamount")), QStringLiteral("10"));
    EXPECT_EQ(edit->value(QStringLiteral("by_balance")), QStringLiteral("250"));
    // The saved row carries the server's subsidy (13 % of 1170), which the amount due
    // subtracts and the saved factamount does not.
    EXPECT_EQ(count("select subsidy * 10 from ep_engineeringdetail"), 1521);
    // 1170 less the subsidy of 152.10 and the discount of 10 gives 1007.90. The entry form showed
    // no subsidy, so the label of the same order differs between the two forms by just that
    // amount.
    EXPECT_EQ(edit->findChild<QLabel *>(QStringLiteral("LBTotal"))->text(), QStringLiteral("应结金额：1007.9"));
}

// The rows' amounts and the label are the server's to the cent: a price of 1.005 (a
// catalogue price of four places) comes to 1.01, the tax of 16.75 at 6 % to 1.01, where
// products of doubles fall below the half cent.
TEST_P(EngineeringFormsTest, RowAmountsAreThoseTheOrderSaves)
{
    Headless h;
    auto form = open<frames::BillForm>(QStringLiteral("TForm_EP_Engineering"));
    ASSERT_TRUE(form);
    fillHeader(*form);
    // A second goods, so that the two saved rows can be told apart by goodsid; the same goods
    // twice would leave the lookup below without a single answer.
    const qint64 other =
        server->insert("insert into aa_goods (tablecode, name, sprice) values ('G2', '冰箱', 500)", {}, "goodsid");
    // The cap is set to 0 for both goods, which keeps the subsidy out of the label and leaves the
    // rounding to be seen alone.
    server->exec("update aa_goods set highsubsidy = 0");
    const struct {
        qint64 goods;
        double price, rate;
    } lines[] = {{goods, 1.005, 0}, {other, 16.75, 0.06}};
    RowSet &rows = form->detail().rows();
    for (const auto &l : lines) {
        const int r = rows.appendRow();
        rows.setValue(r, u"goodsid", l.goods);
        rows.setValue(r, u"storeid", store);
        rows.setValue(r, u"qty", 1);
        rows.setValue(r, u"newprice", l.price);
        rows.setValue(r, u"taxrate", l.rate);
        rows.setValue(r, u"discamount", 0);
        ASSERT_TRUE(form->postRow(r));
    }
    // The first row gives 1.01, the second 16.75 and 1.01 of tax, together 18.77. Rounded from
    // products of doubles, both 1.005 figures would fall to 1.00 and the label would read 18.75.
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("LBTotal"))->text(), QStringLiteral("应结金额：18.77"));
    trigger(form.get(), QStringLiteral("save"));
    EXPECT_EQ(h.last(), QStringLiteral("保存成功！"));
    // Times 100, so that the cents come through count() as whole numbers: 18.77 is read as 1877.
    EXPECT_EQ(count("select factamount * 100 from ep_engineering"), 1877);
    // One column of the row that holds the given goods, in cents. It relies on each goods having a
    // single row in the table.
    const auto saved = [&](const char *column, qint64 g) {
        return server
            ->scalar(QStringLiteral("select %1 * 100 from ep_engineeringdetail where goodsid = ?").arg(column), {g})
            .toLongLong();
    };
    EXPECT_EQ(saved("amount", goods), 101);
    EXPECT_EQ(saved("taxamount", other), 101);
}

// The entry form's goods strip: a scan needs the customer and the salesman; a second
// scan of the same code adds to its first row; 仓库 and 业务单价 carry their choosers in
// their cells.
TEST_P(EngineeringFormsTest, ScannedGoodsMergeAndCellsCarryTheirChoosers)
{
    // The barcode is what the scans below look for, and the two marks are expected again in the
    // scanned row.
    server->exec("update aa_goods set barcode = '690123', useflag = 0, deliver = 1, install = 1 where goodsid = ?",
                 {goods});
    const qint64 other = server->insert("insert into aa_store (name) values ('副仓')", {}, "storeid");
    // The real chooser comes back at the end, for the tests that drive it.
    const FormFactory realStores = FormRegistry::find(QString(), QStringLiteral("TForm_AA_Store_Select1"));
    FormRegistry::registerForm("TForm_AA_Store_Select1", [other](const FormRequest &, QWidget *owner) {
        auto *d = new QDialog(owner);
        d->setProperty("Confirmed", true);
        // This chooser gives its answer as a map in the chosenRow property and not as a row set,
        // with the key and the name the row needs.
        d->setProperty("chosenRow", QVariantMap{{"storeid", other}, {"name", QStringLiteral("副仓")}});
        return d;
    });
    const auto unregister =
        qScopeGuard([realStores] { FormRegistry::registerForm("TForm_AA_Store_Select1", realStores); });
    // The sale rate belongs to the whole session, so the old value is kept and restored on leaving
    // the test, also after a failed assertion. 0.17 is what a scanned row takes as its tax rate.
    const double saleRate = std::exchange(sessionSettings().salerate, 0.17);
    const auto restoreRate = qScopeGuard([saleRate] { sessionSettings().salerate = saleRate; });
    Headless h;
    auto form = open<frames::BillForm>(QStringLiteral("TForm_EP_Engineering"));
    ASSERT_TRUE(form);
    auto *panel = form->findChild<goods::BarcodeInput *>(QStringLiteral("Form_AA_Barcode_Input1"));
    ASSERT_TRUE(panel);
    // Puts the code into the panel and calls the lookup directly, as if the scanner had ended its
    // line. The field is filled anew each time, so the scans do not depend on what the last one
    // left there.
    auto scan = [&] {
        panel->findChild<QLineEdit *>(QStringLiteral("Edit_Barcode"))->setText(QStringLiteral("690123"));
        panel->lookUp();
    };
    scan();
    EXPECT_EQ(h.last(), QStringLiteral("请先选择客户名称！"));
    // Set before the customer is picked, because the pick is what brings his price kind into the
    // form. With it the scanned goods costs 500.
    server->exec("update aa_company set sprice = 2 where companyid = ?", {customer}); // the sale price
    frames::PickerCombo *box = form->picker(QStringLiteral("customerid"));
    box->showPopup();
    box->pick();
    ASSERT_EQ(form->value(QStringLiteral("customerid")).toLongLong(), customer);
    scan();
    EXPECT_EQ(h.last(), QStringLiteral("请先选择业务员！"));
    form->picker(QStringLiteral("salesmanid"))->setChosen(salesman, QStringLiteral("业务甲"));
    RowSet &rows = form->detail().rows();
    // Two scans have been refused by now, one for want of a customer and one for want of a
    // salesman, and neither may have left a row.
    EXPECT_EQ(rows.rowCount(), 0);
    const QDateTime now(QDate(2026, 3, 15), QTime(14, 25, 30));
    // The client's clock is held still, so that the order time of the row can be compared exactly,
    // seconds included.
    const ClockStandsStill clock(now);
    scan();
    scan();
    ASSERT_EQ(rows.rowCount(), 1);
    // The time of the first scan with its hours and minutes, where a pick from the goods list
    // books the date alone. The second scan joined that row and left its time as it was.
    EXPECT_EQ(rows.value(0, u"ordertime").toDateTime(), now) << "a scanned goods is booked for now";
    EXPECT_EQ(rows.value(0, u"qty").toDouble(), 2);
    EXPECT_EQ(rows.value(0, u"goodsid").toLongLong(), goods);
    // Two pieces at 500. The amounts have to follow the merged quantity and not stay at the 500 of
    // the first scan.
    EXPECT_DOUBLE_EQ(rows.value(0, u"amount").toDouble(), 1000);
    EXPECT_DOUBLE_EQ(rows.value(0, u"taxrate").toDouble(), 0.17) << "the account set's sale rate";
    EXPECT_DOUBLE_EQ(rows.value(0, u"goodsamount").toDouble(), 1170);
    EXPECT_TRUE(rows.value(0, u"deliver").toBool());
    EXPECT_TRUE(rows.value(0, u"install").toBool());
    EXPECT_FALSE(rows.value(0, u"qift").toBool());
    // The panel's 数量 is what a scan adds.
    panel->findChild<QLineEdit *>(QStringLiteral("Edit_Qty"))->setText(QStringLiteral("3"));
    scan();
    ASSERT_EQ(rows.rowCount(), 1);
    // The two pieces already there and the three of the panel. A scan adds the panel's quantity to
    // the row and does not replace the row's own.
    EXPECT_EQ(rows.value(0, u"qty").toDouble(), 5);
    EXPECT_DOUBLE_EQ(rows.value(0, u"amount").toDouble(), 2500);
    panel->findChild<QLineEdit *>(QStringLiteral("Edit_Barcode"))->setText(QStringLiteral("000"));
    panel->lookUp();
    EXPECT_EQ(h.last(), QStringLiteral("该产品条码不存在！"));
    // An unknown code says so and leaves the rows alone, with neither an empty row nor another
    // piece on the last one.
    EXPECT_EQ(rows.rowCount(), 1);

    DataGrid *grid = form->detail().grid();
    // The buttons in the cells belong to the grid's item delegate, so the test reaches them
    // through it. The cast fails if the grid was given another delegate.
    auto *buttons = dynamic_cast<frames::CellButtons *>(grid->view()->itemDelegate());
    ASSERT_TRUE(buttons);
    EXPECT_TRUE(buttons->buttonOf(grid->findColumn(QStringLiteral("newprice"))));
    // Pressing the button of the store cell runs the chooser. The row must then hold the key as
    // well as the name, as the key is what is saved.
    ASSERT_TRUE(buttons->press(grid->view()->model()->index(0, grid->findColumn(QStringLiteral("by_goodsstore")))));
    EXPECT_EQ(rows.value(0, u"storeid").toLongLong(), other);
    EXPECT_EQ(rows.value(0, u"by_goodsstore").toString(), QStringLiteral("副仓"));
}

// 新增明细 through the real goods picker and the 仓库 cell through the real store
// chooser: the saved row holds the ticked goods, first with the goods' own default store,
// then with the store chosen. Goods and store keys differ, so that one read for the other
// shows.
TEST_P(EngineeringFormsTest, RowsComeFromTheRealGoodsPickerAndStoreChooser)
{
    // The stores and goods are inserted in unequal numbers so that their keys drift apart. With
    // equal keys a form that read the goods' key as the store's would pass unnoticed, and the two
    // ASSERT_NE below make sure of the difference.
    const qint64 second = server->insert("insert into aa_store (name) values ('副仓')", {}, "storeid");
    server->insert("insert into aa_store (name) values ('备用仓')", {}, "storeid");
    const qint64 third = server->insert("insert into aa_store (name) values ('三仓')", {}, "storeid");
    server->insert("insert into aa_goods (tablecode, name, storeid) values ('G2', '冰箱', ?)", {store}, "goodsid");
    const qint64 picked = server->insert(
        "insert into aa_goods (tablecode, name, goodsmodal, sprice, storeid) values ('G3', '彩电', 'TV-1', 300, ?)",
        {third}, "goodsid");
    ASSERT_NE(picked, third);
    ASSERT_NE(picked, second);
    Headless h;
    auto form = open<frames::BillForm>(QStringLiteral("TForm_EP_Engineering"));
    ASSERT_TRUE(form);
    fillHeader(*form);

    // The name of the dialog is checked first, since the queue would hand this driver to whichever
    // dialog opened next.
    h.drivers.push_back([](QDialog *d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("TForm_AA_GoodsItem_Select1"));
        return frametest::tickAndConfirm(d, QStringLiteral("tablecode"), {QStringLiteral("G3")});
    });
    form->findChild<QWidget *>(QStringLiteral("PanelGoods"))
        ->findChild<QToolButton *>(QStringLiteral("SpeedButton1"))
        ->click();
    RowSet &rows = form->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(rows.value(0, u"goodsid").toLongLong(), picked);
    // The store is the one filed with the goods, not the first in the list and not the fixture's
    // main store.
    EXPECT_EQ(rows.value(0, u"storeid").toLongLong(), third);
    EXPECT_EQ(rows.value(0, u"by_goodsstore").toString(), QStringLiteral("三仓"));
    EXPECT_EQ(rows.value(0, u"by_goodsmodal").toString(), QStringLiteral("TV-1"));
    EXPECT_EQ(rows.value(0, u"qty").toDouble(), 1);

    h.drivers.push_back([second](QDialog *d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("TForm_AA_Store_Select1"));
        // The chooser is shown and given one round of events before its stores are looked up, so
        // that it has the chance to load them.
        d->show();
        QApplication::processEvents();
        auto *stores = d->findChild<RowSet *>();
        // Without the wanted store the dialog is left unconfirmed. The row then keeps its first
        // store and the expectations after the press report it.
        if (!stores || !stores->locate(u"storeid", second))
            return int(QDialog::Rejected);
        trigger(d, "confirm");
        return d->result();
    });
    DataGrid *grid = form->detail().grid();
    auto *buttons = dynamic_cast<frames::CellButtons *>(grid->view()->itemDelegate());
    ASSERT_TRUE(buttons);
    ASSERT_TRUE(buttons->press(grid->view()->model()->index(0, grid->findColumn(QStringLiteral("by_goodsstore")))));
    EXPECT_EQ(rows.value(0, u"storeid").toLongLong(), second);
    EXPECT_EQ(rows.value(0, u"by_goodsstore").toString(), QStringLiteral("副仓"));

    trigger(form.get(), QStringLiteral("save"));
    EXPECT_EQ(h.last(), QStringLiteral("保存成功！"));
    // Both keys are part of the condition, so the row counts only if goods and store were saved
    // together as chosen.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ep_engineeringdetail where goodsid = %1 and storeid = %2 and "
                                   "qty = 1")
                        .arg(picked)
                        .arg(second)),
              1);
    EXPECT_EQ(count("select count(*) from ep_engineeringdetail"), 1);
}

// 选择单价 on a row asks the real price chooser for the engineering orders' prices (bill
// kind 3) of the row's goods and the order's customer, and the price picked there is the
// row's.
TEST_P(EngineeringFormsTest, ThePriceChooserIsAskedForTheEngineeringPrices)
{
    Headless h;
    auto form = open<frames::BillForm>(QStringLiteral("TForm_EP_Engineering"));
    ASSERT_TRUE(form);
    form->picker(QStringLiteral("customerid"))->setChosen(customer, QStringLiteral("工程客户"));
    RowSet &rows = form->detail().rows();
    rows.appendRow();
    rows.setValue(0, u"goodsid", goods);
    rows.setValue(0, u"storeid", store);
    rows.setValue(0, u"qty", 1);
    // A price of 1 that differs from the goods' 500, so that the figure found at the end must have
    // come from the chooser.
    rows.setValue(0, u"newprice", 1);
    QStringList offered;
    // The driver also writes down the prices offered, which shows that the list held the sale
    // price and nothing else.
    h.drivers.push_back(frametest::confirmChooser(QStringLiteral("price"), &offered));
    // The calls of the session are recorded from here on, so this has to stand before the press
    // that sends the request.
    ScriptedCalls calls(*session);
    DataGrid *grid = form->detail().grid();
    auto *buttons = dynamic_cast<frames::CellButtons *>(grid->view()->itemDelegate());
    ASSERT_TRUE(buttons);
    ASSERT_TRUE(buttons->press(grid->view()->model()->index(0, grid->findColumn(QStringLiteral("newprice")))));
    ASSERT_EQ(calls.count(vendrel::AA_GetPrice), 1);
    const QStringList sent = calls.lastRequest(vendrel::AA_GetPrice);
    // Four items of the request are compared, beginning with the bill kind 3 and ending with the
    // goods and the customer. Goods and customer in the wrong order would still give a valid
    // request, only with another party's prices.
    EXPECT_EQ(sent.mid(2, 4), (QStringList{"3", "1", QString::number(goods), QString::number(customer)}))
        << sent.join(',').toStdString();
    EXPECT_EQ(offered, QStringList{"500"}) << "the goods' sale price";
    EXPECT_DOUBLE_EQ(rows.value(0, u"newprice").toDouble(), 500);
}

// A customer name not on file left in the entry form's box: the quick add, with the
// customer role locked, the member role and the form's address; the saved customer fills
// the form and prices at index 2. Declined, the box is emptied.
TEST_P(EngineeringFormsTest, QuickAddTakesACustomerNotOnFile)
{
    const qint64 made = server->insert("insert into aa_company (tablecode, name, customer) values ('K9', '新客户', 1)",
                                       {}, "companyid");
    QVariantMap seen;
    FormRegistry::registerForm("TForm_AA_CustomerItem_Edit2", [&](const FormRequest &r, QWidget *owner) {
        seen = r.args;
        auto *d = new QDialog(owner);
        d->setProperty("saved", true);
        d->setProperty("companyId", made);
        d->setProperty("Edit1", QStringLiteral("新客户"));
        d->setProperty("Edit2", QStringLiteral("李四"));
        d->setProperty("Edit4", QStringLiteral("139"));
        d->setProperty("Edit3", QStringLiteral("东街"));
        return d;
    });
    const auto unregister = qScopeGuard([] { FormRegistry::unregisterForm("TForm_AA_CustomerItem_Edit2"); });
    Headless h;
    auto form = open<frames::BillForm>(QStringLiteral("TForm_EP_Engineering"));
    ASSERT_TRUE(form);
    form->setValue(QStringLiteral("adr"), QStringLiteral("东街"));
    // A debt of 5 is put in first, so that a 0 found later was really written. The focus-out event
    // is sent by hand to the box, which settles the typed text as leaving it with the Tab key
    // would.
    auto leave = [&](const QString &typed) {
        form->setValue(QStringLiteral("by_balance"), QStringLiteral("5")); // a customer's debt before
        frames::PickerCombo *box = form->picker(QStringLiteral("customerid"));
        box->lineEdit()->setText(typed);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    };
    h.answers.push_back(QMessageBox::No);
    leave(QStringLiteral("谁"));
    EXPECT_EQ(h.last(), QStringLiteral("该客户资料不存在，是否新增？"));
    EXPECT_EQ(form->value(QStringLiteral("customerid")).toLongLong(), 0);
    EXPECT_EQ(form->value(QStringLiteral("by_balance")), QStringLiteral("0"));
    // With No the dialog is not opened at all: its arguments were not recorded.
    EXPECT_TRUE(seen.isEmpty());

    h.answers.push_back(QMessageBox::Yes);
    h.drivers.push_back([](QDialog *) { return int(QDialog::Accepted); });
    leave(QStringLiteral("新客户139"));
    // The typed text is passed on whole, name and number together, and the quick add is left to
    // take it apart.
    EXPECT_EQ(seen.value(QStringLiteral("typed")).toString(), QStringLiteral("新客户139"));
    EXPECT_TRUE(seen.value(QStringLiteral("CheckBox1")).toBool());
    // The role is named in lockedRole as well as ticked, so that the new company cannot be saved
    // without being a customer of this order.
    EXPECT_EQ(seen.value(QStringLiteral("lockedRole")).toString(), QStringLiteral("CheckBox1"));
    EXPECT_TRUE(seen.value(QStringLiteral("CheckBox5")).toBool());
    EXPECT_EQ(seen.value(QStringLiteral("Edit3")).toString(), QStringLiteral("东街"));
    EXPECT_EQ(form->value(QStringLiteral("customerid")).toLongLong(), made);
    EXPECT_EQ(form->value(QStringLiteral("linkman")), QStringLiteral("李四"));
    EXPECT_EQ(form->value(QStringLiteral("phone")), QStringLiteral("139"));
    // The price index is 2 for a customer just added, without his record being read for a price
    // kind of its own.
    EXPECT_EQ(form->property("PriceIndex").toInt(), 2);
    EXPECT_EQ(form->value(QStringLiteral("by_balance")), QStringLiteral("0")) << "a customer just added owes nothing";
}

// A line added in the log is the server's: its operator, order code and time. The list
// shows it at the time the server stamped, as 刷新 shows it, and not at the workstation's
// (here an hour behind); a refused line leaves the log as it was.
TEST_P(EngineeringFormsTest, ProgressLinesAreAddedToTheLog)
{
    const qint64 order = server->insert("insert into ep_engineering (billcode, billstate, customerid) values "
                                        "('GC1', 1, ?)",
                                        {customer}, "engineeringid");
    // The server stands at 10:30 and the workstation at 9:30 on the same day. A line stamped by
    // the client would therefore show an hour too early.
    const QDateTime stamped(QDate(2026, 6, 5), QTime(10, 30));
    server->clock().set(stamped);
    ClockStandsStill workstation(stamped.addSecs(-3600));
    Headless h;
    // The window is given a false order code while the table holds GC1. The line has to be filed
    // under GC1, so the code handed in can serve for display at most.
    auto log =
        open<frames::FrameWindow>(QStringLiteral("TForm_EP_Ruler"), {{"EngineeringId", order}, {"BillCode", "假的"}});
    ASSERT_TRUE(log);
    // Builds a driver that types one text and presses 保存. The text is captured by value because
    // the driver runs later, when the dialog opens.
    auto enter = [](const QString &text) {
        return [text](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(text);
            d->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
            return d->result();
        };
    };
    // 26 Chinese characters are 52 bytes, two above the limit, so the check stops the line before
    // it is sent.
    h.drivers.push_back(enter(QString(26, QChar(0x6c49))));
    trigger(log.get(), QStringLiteral("add"));
    EXPECT_EQ(h.last(), QStringLiteral("进度内容太长，请重新输入！"));
    h.drivers.push_back(enter(QStringLiteral("进场施工")));
    trigger(log.get(), QStringLiteral("add"));
    // One line in all, which covers both attempts: the refused text left nothing and the second
    // was written once.
    EXPECT_EQ(count("select count(*) from ep_engineeringruler"), 1);
    EXPECT_EQ(server->scalar("select billcode from ep_engineeringruler").toString(), QStringLiteral("GC1"));
    RowSet *rows = log->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->value(0, u"opcontent").toString(), QStringLiteral("进场施工"));
    // The list and the table are compared with the same server time, so the row on the screen
    // agrees with what a reload would bring.
    EXPECT_EQ(rows->value(0, u"opdate").toDateTime(), stamped);
    EXPECT_EQ(server->scalar("select opdate from ep_engineeringruler").toDateTime(), stamped);
}

// A line whose save's answer is lost after the server wrote it, its text changed before
// it is saved again: the same save, refused, and one line stands.
TEST_P(EngineeringFormsTest, AProgressLineChangedAfterItsSavesAnswerWasLostIsNotSavedTwice)
{
    const qint64 order = server->insert("insert into ep_engineering (billcode, billstate, customerid) values "
                                        "('GC1', 1, ?)",
                                        {customer}, "engineeringid");
    // The relay stands between client and server and can swallow a single answer. The server then
    // does its work while the client sees a lost connection.
    frametest::AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    // The clients are pointed at the relay before the login, because the session has to run
    // through it for an answer to be lost.
    server->pointClientsAt(relay.port());
    const auto login = [&] { return server->loginAdministrator(*session); };
    ASSERT_TRUE(login());
    Headless h;
    auto log =
        open<frames::FrameWindow>(QStringLiteral("TForm_EP_Ruler"), {{"EngineeringId", order}, {"BillCode", "GC1"}});
    ASSERT_TRUE(log);
    QString lost, refused;
    h.drivers.push_back([&](QDialog *d) {
        auto *text = d->findChild<QLineEdit *>(QStringLiteral("Edit1"));
        text->setText(QStringLiteral("进场施工"));
        // Armed just before the click, so that the answer swallowed is the one of this insert.
        relay.loseAnswerOf(vendrel::AA_Insert1);
        d->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
        EXPECT_EQ(relay.lost(), 1);
        lost = h.last();
        // The lost answer ended the connection, so the operator logs in again before the second
        // attempt. The dialog stays open throughout and keeps the identity of its save.
        EXPECT_TRUE(login());
        // The changed text is the point of the test: the second press is recognised as the same
        // save by something other than its content. The answer is that the operation was already
        // completed, and the new text is not written.
        text->setText(QStringLiteral("进场施工完毕"));
        d->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
        refused = h.last();
        d->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
        return d->result();
    });
    trigger(log.get(), QStringLiteral("add"));
    EXPECT_EQ(lost, lostAnswerText());
    EXPECT_EQ(refused, QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！"));
    EXPECT_EQ(count("select count(*) from ep_engineeringruler"), 1);
    EXPECT_EQ(count("select count(*) from ep_engineeringruler where opcontent = '进场施工完毕'"), 0);
    // The window goes first, while its connection still exists, and then the clients are taken off
    // the relay's port before the relay itself ends with the test.
    log.reset();
    server->pointClientsAt(0);
}

// 转入施工 on the desk: the dialog opens on the current confirmed order ticked, an empty
// search lists every confirmed order, the run moves the ticked ones (each leaving by
// its stock-out bill) and the desk loses their rows; the entered order stays.
TEST_P(EngineeringFormsTest, ConfirmedOrdersGoIntoConstructionTogether)
{
    // One order still to be confirmed and two confirmed ones. The dialog may list the two and has
    // to leave the first alone.
    const qint64 entered = order(QStringLiteral("GC1"), 0);
    const qint64 first = order(QStringLiteral("GC2"), 1);
    const qint64 second = order(QStringLiteral("GC3"), 1);
    Headless h;
    auto desk = open<frames::PagedList>(QStringLiteral("TForm_EP_Engineering_Query"));
    ASSERT_TRUE(desk);
    RowSet &rows = desk->rows();
    ASSERT_EQ(rows.rowCount(), 3);
    // The command depends on the state of the current row, so the row is changed before each look
    // at the command.
    rows.setCurrentRow(rows.find(rows.fieldIndex(u"engineeringid"), entered));
    EXPECT_FALSE(frametest::enabled(desk.get(), QStringLiteral("N12"))) << "an entered order is confirmed first";
    rows.setCurrentRow(rows.find(rows.fieldIndex(u"engineeringid"), first));
    ASSERT_TRUE(frametest::enabled(desk.get(), QStringLiteral("N12")));

    QStringList listed, ticked;
    bool codeHidden = false;
    QString caption;
    h.drivers.push_back([&](QDialog *d) {
        // A failed EXPECT does not stop the driver, so a dialog of another type is left here
        // before the pointer is used.
        auto *dialog = qobject_cast<frames::ServiceBatchDialog *>(d);
        EXPECT_TRUE(dialog);
        if (!dialog)
            return 0;
        caption = dialog->windowTitle();
        // The column must exist and be hidden. Without the first part a missing column would count
        // as hidden.
        const int code = dialog->grid()->findColumn(QStringLiteral("billcode"));
        codeHidden = code >= 0 && dialog->grid()->view()->isColumnHidden(code);
        // The marks are read before the search, since the search fills the list anew. At this
        // point the desk's current order alone should be ticked.
        for (int r : dialog->markedRows())
            ticked << dialog->billCode(r);
        // The search text is still empty, which lists both confirmed orders. They are then marked
        // together, as the first search result does not matter to the run, only the marks do.
        frametest::press(dialog, QStringLiteral("BitBtn1"));
        listed = frametest::column(dialog->rows(), QStringLiteral("billcode"));
        trigger(dialog, QStringLiteral("markAll"));
        trigger(dialog, QStringLiteral("confirm"));
        return dialog->result();
    });
    trigger(desk.get(), QStringLiteral("N12"));
    EXPECT_EQ(caption, QStringLiteral("转入施工"));
    EXPECT_TRUE(codeHidden);
    EXPECT_EQ(ticked, QStringList{QStringLiteral("GC2")});
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("GC2"), QStringLiteral("GC3")}));
    EXPECT_EQ(count(QStringLiteral("select billstate from ep_engineering where engineeringid = %1").arg(first)), 2);
    EXPECT_EQ(count(QStringLiteral("select billstate from ep_engineering where engineeringid = %1").arg(second)), 2);
    EXPECT_EQ(count(QStringLiteral("select billstate from ep_engineering where engineeringid = %1").arg(entered)), 0);
    // One stock-out bill for each of the two orders, because the goods row of order() has the
    // deliver mark at 0.
    EXPECT_EQ(count("select count(*) from st_inout where referbilltype = 26"), 2);
    EXPECT_EQ(frametest::column(desk->rows(), QStringLiteral("billcode")), QStringList{QStringLiteral("GC1")});
}

// The scope box narrows the list alone and stays behind every search and 显示全部; the
// search modes name the order's maker, customer, confirmer and confirm date.
TEST_P(EngineeringFormsTest, ScopeBoxNarrowsTheListAndEverySearch)
{
    order(QStringLiteral("GC1"), 0);
    order(QStringLiteral("GC2"), 1);
    const qint64 old = order(QStringLiteral("GC3"), 1);
    order(QStringLiteral("GC4"), 2);
    // The third order is moved to 2020 and given a confirmer and a confirm date. It falls out of
    // today's list and is the one that the date and confirmer searches must find.
    server->exec("update ep_engineering set billdate = '2020-01-06', empid = 1, empdate = '2020-01-07 10:00:00' "
                 "where engineeringid = ?",
                 {old});
    Headless h;
    auto desk = open<frames::PagedList>(QStringLiteral("TForm_EP_Engineering_Query"));
    ASSERT_TRUE(desk);
    // Joined after sorting, so the cases compare which orders are listed and not their order.
    auto listed = [&] {
        QStringList c = frametest::column(desk->rows(), QStringLiteral("billcode"));
        c.sort();
        return c.join(QLatin1Char(','));
    };
    auto *scope = desk->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    ASSERT_TRUE(scope);
    EXPECT_EQ(scope->currentText(), QStringLiteral("今日业务"));
    // The desk opens on today's business: the order of 2020 is missing for its date and the one in
    // construction for its state.
    EXPECT_EQ(listed(), QStringLiteral("GC1,GC2"));
    // Index 2 lists the entered orders, 3 the confirmed ones and 4 both, whatever their date. The
    // order in construction appears in no case, so no scope or search leads beyond the desk's own
    // states.
    struct Case {
        int scope;
        int mode; // -1: the scope chosen alone
        const char *text;
        const char *codes;
    } cases[] = {
        {1, -1, "", "GC1,GC2"},
        {2, -1, "", "GC1"},
        {3, -1, "", "GC2,GC3"},
        {4, -1, "", "GC1,GC2,GC3"},
        {3, 3, "工程客户", "GC2,GC3"},   // 按客户名称查询
        {3, 2, "工程客户", ""},           // 按制单人查询: nobody made them under that name
        {4, 1, "2020-01", "GC3"},         // 按制单日期查询
        {4, 12, "2020-01-07", "GC3"},     // 按审核日期查询
        {4, 13, "系统管理员", "GC3"},     // 按审核人查询
        {2, 0, "GC", "GC1"},              // the scope stays behind the search
        {0, 0, "", "GC1,GC2"},            // an empty text: the scope alone
        {3, 20, "", "GC2,GC3"},           // 显示全部 keeps the scope
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.scope) + "/" + std::to_string(c.mode));
        scope->setCurrentIndex(c.scope);
        // Setting the index from code does not emit activated, which Qt sends for a user's choice,
        // so the signal is emitted by hand to start the list.
        emit scope->activated(c.scope);
        // The mode 20 is this table's own mark for 显示全部. The item is taken as the last of the box
        // and its text is asserted, so the test does not depend on how many modes stand before it.
        if (c.mode == 20) {
            auto *modes = desk->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
            ASSERT_EQ(modes->itemText(modes->count() - 1), QStringLiteral("显示全部"));
            modes->setCurrentIndex(modes->count() - 1);
            emit modes->activated(modes->count() - 1);
        } else if (c.mode >= 0) {
            frametest::searchList(desk.get(), c.mode, QString::fromUtf8(c.text));
        }
        EXPECT_EQ(listed(), QString::fromUtf8(c.codes));
    }
}

// Enter walks from the scope box to the search modes and the search text, and there
// searches; choosing a scope also moves on to the search modes.
TEST_P(EngineeringFormsTest, EnterWalksFromTheScopeBoxToTheSearch)
{
    order(QStringLiteral("GC1"), 0);
    order(QStringLiteral("GC2"), 1);
    Headless h;
    auto desk = open<frames::PagedList>(QStringLiteral("TForm_EP_Engineering_Query"));
    ASSERT_TRUE(desk);
    auto *scope = desk->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    auto *modes = desk->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    auto *text = desk->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    ASSERT_TRUE(scope && modes && text);
    // Scope 4 lists both orders, so the search for GC2 at the end has something to narrow.
    scope->setCurrentIndex(4);
    emit scope->activated(4);
    EXPECT_EQ(desk->focusWidget(), modes) << "a scope chosen";
    // The choice above has already moved the focus on, so it is put back before Enter is tried
    // from the same box.
    scope->setFocus();
    QTest::keyClick(scope, Qt::Key_Return);
    EXPECT_EQ(desk->focusWidget(), modes) << "Enter in the scope box";
    modes->setCurrentIndex(0);
    QTest::keyClick(modes, Qt::Key_Return);
    EXPECT_EQ(desk->focusWidget(), text) << "Enter in the search modes";
    text->setText(QStringLiteral("GC2"));
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(frametest::column(desk->rows(), QStringLiteral("billcode")), QStringList{"GC2"});
    // The walk by Enter must not have changed the scope, or the list would be narrowed by
    // something the user did not choose.
    EXPECT_EQ(scope->currentIndex(), 4);
}

// 工程查询: Enter in the state box goes to the search modes, and on to the search text.
TEST_P(EngineeringFormsTest, EnterWalksTheQueryDeskFromItsStateBox)
{
    Headless h;
    auto desk = open<frames::PagedList>(QStringLiteral("TForm_EP_Engineering_Query2"));
    ASSERT_TRUE(desk);
    auto *scope = desk->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    ASSERT_TRUE(scope);
    scope->setFocus();
    QTest::keyClick(scope, Qt::Key_Return);
    EXPECT_EQ(desk->focusWidget(), desk->findChild<QComboBox *>(QStringLiteral("ComboBox1")));
    // Checked again as a hard condition, since the next line sends a key to this widget and a null
    // one would end the whole run.
    ASSERT_TRUE(desk->focusWidget());
    QTest::keyClick(desk->focusWidget(), Qt::Key_Return);
    EXPECT_EQ(desk->focusWidget(), desk->findChild<QLineEdit *>(QStringLiteral("Edit1")));
}

// 高级查询: the criteria as one condition of the order list; the states follow the desk
// kind; the goods criteria make one exists clause joined by or.
TEST_P(EngineeringFormsTest, AdvancedSearchBuildsOneCondition)
{
    // The preset month depends on the day, so the clock is held. On the 15th it runs from the
    // first of the month up to but not including the 16th, which takes in the whole of the current
    // day with its time.
    const ClockStandsStill clock(QDate(2026, 3, 15));
    server->exec("update aa_staff set salesman = 1, useflag = 0 where staffid = ?", {salesman});
    Headless h;
    // The condition that is there without any criteria. Every criterion is appended to it with
    // "and", so the result is valid even when nothing was ticked.
    const QString start = QStringLiteral(" a.engineeringid>0");
    const QString month = QStringLiteral(" and (a.billdate>='2026-03-01' and a.billdate<'2026-03-16')");
    struct Case {
        const char *name;
        int deskKind;
        std::function<void(QWidget &)> set;
        QString condition;
    };
    // Unticks all the boxes before ticking the named ones. The dialog opens with the month preset,
    // and leaving that on would add its dates to the expected text.
    const auto tickOnly = [](QWidget &d, std::initializer_list<const char *> boxes) {
        for (QCheckBox *b : d.findChildren<QCheckBox *>())
            b->setChecked(false);
        for (const char *b : boxes)
            d.findChild<QCheckBox *>(QString::fromLatin1(b))->setChecked(true);
    };
    // The state is chosen by its text because its position differs between the kinds of desk. A
    // text not offered gives -1, no choice, and the condition would then lack the state.
    const auto state = [](QWidget &d, const QString &text) {
        auto *box = d.findChild<QComboBox *>(QStringLiteral("BoxBillState"));
        box->setCurrentIndex(box->findText(text));
    };
    const Case cases[] = {
        {"the preset month", 0, [](QWidget &) {}, start + month},
        {"nothing ticked", 3, [&](QWidget &d) { tickOnly(d, {}); }, start},
        {"a ticked empty text adds nothing", 0, [&](QWidget &d) { tickOnly(d, {"CheckBox3", "CheckBox7"}); }, start},
        {"customer with an apostrophe and a percent",
         0,
         [&](QWidget &d) {
             // The apostrophe is doubled for the SQL string, and the percent sign gets a backslash
             // with an escape clause so that it matches itself. O'5% becomes '%O''5\%%', where the
             // outer signs are the search's own, and is looked for in the name and in the name
             // code.
             tickOnly(d, {"CheckBox7"});
             d.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("O'5%"));
         },
         start + QStringLiteral(" and (d.name like '%O''5\\%%' escape '\\' or d.namecode like '%O''5\\%%' escape "
                                "'\\')")},
        {"confirmed on the confirm desk",
         0,
         [&](QWidget &d) {
             // 已确认 on the confirm desk stands for state 1. The two cases below show other desks
             // with their own texts: 待审核 is 3 and 取消 is 20.
             tickOnly(d, {"CheckBox4"});
             state(d, QStringLiteral("已确认"));
         },
         start + QStringLiteral(" and (a.billstate=1)")},
        {"the audit desk's one state", 2,
         [&](QWidget &d) {
             tickOnly(d, {"CheckBox4"});
             state(d, QStringLiteral("待审核"));
         },
         start + QStringLiteral(" and (a.billstate=3)")},
        {"cancelled on the query desk", 3,
         [&](QWidget &d) {
             tickOnly(d, {"CheckBox4"});
             state(d, QStringLiteral("取消"));
         },
         start + QStringLiteral(" and (a.billstate=20)")},
        {"a state ticked without a choice", 3, [&](QWidget &d) { tickOnly(d, {"CheckBox4"}); }, start},
        {"salesman of the order", 0,
         [&](QWidget &d) {
             tickOnly(d, {"CheckBox14"});
             auto *box = d.findChild<QComboBox *>(QStringLiteral("BoxSalesman"));
             box->setCurrentIndex(box->findText(QStringLiteral("业务甲")));
         },
         start + QStringLiteral(" and (a.salesmanid=%1)").arg(salesman)},
        {"store and delivery in one exists", 0,
         [&](QWidget &d) {
             // Two ticked goods criteria go into one exists clause and are joined by "or": an
             // order is found if a line lies in the store or has the deliver mark, not necessarily
             // both.
             tickOnly(d, {"CheckBox5", "CheckBox10"});
             auto *box = d.findChild<QComboBox *>(QStringLiteral("BoxStore"));
             box->setCurrentIndex(box->findText(QStringLiteral("主仓")));
         },
         start + QStringLiteral(" and exists(select 1 from ep_engineeringdetail x left join aa_goods y on "
                                "x.goodsid=y.goodsid where a.engineeringid=x.engineeringid and ( x.storeid=%1 or "
                                "x.deliver=1 ))")
                     .arg(store)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so no ticks or texts are carried from one to the next.
        auto d = open<frames::FrameWindow>(QStringLiteral("TForm_EP_Engineering_GroupCondition"),
                                           {{"DeskKind", c.deskKind}});
        ASSERT_TRUE(d);
        c.set(*d);
        // BitBtn2 puts the finished condition into the ConditionText property, where the desk
        // picks it up after the dialog closes.
        frametest::press(d.get(), QStringLiteral("BitBtn2"));
        EXPECT_EQ(d->property("ConditionText").toString(), c.condition);
    }
    auto hidden = open<frames::FrameWindow>(QStringLiteral("TForm_EP_Engineering_GroupCondition"),
                                            {{"DeskKind", 1}, {"HideGoodsFlags", 1}});
    ASSERT_TRUE(hidden);
    auto *states = hidden->findChild<QComboBox *>(QStringLiteral("BoxBillState"));
    EXPECT_EQ(states->count(), 1);
    // The single state is offered but not chosen, so a user who ticks the box has still to choose
    // it.
    EXPECT_EQ(states->currentIndex(), -1);
    EXPECT_FALSE(hidden->findChild<QCheckBox *>(QStringLiteral("CheckBox10"))->isVisible());
    frametest::press(hidden.get(), QStringLiteral("BitBtn3"));
    // Left by the other button, the dialog hands back an empty condition, which a caller can tell
    // from the basic condition of a search with nothing ticked.
    EXPECT_EQ(hidden->property("ConditionText").toString(), QString());
}

// On the desk, the dialog's condition lists orders of the desk's states only.
TEST_P(EngineeringFormsTest, AdvancedSearchOnTheDeskKeepsItsStates)
{
    order(QStringLiteral("GC1"), 0);
    order(QStringLiteral("GC2"), 2);
    // Both orders are moved out of today, so the desk opens empty and whatever it lists later was
    // brought by the advanced search.
    server->exec("update ep_engineering set billdate = '2020-01-06'");
    Headless h;
    auto desk = open<frames::PagedList>(QStringLiteral("TForm_EP_Engineering_Query"));
    ASSERT_TRUE(desk);
    EXPECT_EQ(desk->rows().rowCount(), 0);
    h.drivers.push_back([](QDialog *d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("TForm_EP_Engineering_GroupCondition"));
        // The date criterion is ticked at opening and would keep the old orders out. Without it
        // the dialog's condition fits both orders, and the one in construction is held back by the
        // desk's own states.
        d->findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(false);
        d->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
        return d->result();
    });
    frametest::press(desk.get(), QStringLiteral("SpeedButton4"));
    EXPECT_EQ(frametest::column(desk->rows(), QStringLiteral("billcode")), QStringList{QStringLiteral("GC1")});
}

// The batch run's lines: a refused order keeps its line with the server's message and
// code; a success with an empty answer writes no line.
TEST_P(EngineeringFormsTest, BatchRunReportsRefusalsWithTheirCodes)
{
    const qint64 moved = order(QStringLiteral("GC1"), 1);
    const qint64 refused = order(QStringLiteral("GC2"), 1);
    Headless h;
    // An OrderId of 0 means that no order comes from the caller, so the list is empty until the
    // first search.
    auto d = open<frames::ServiceBatchDialog>(QStringLiteral("TForm_EP_Control_Finish"),
                                              {{"OrderKind", 2}, {"OrderId", 0}, {"ToConstruction", true}});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->rows().rowCount(), 0) << "no order of the caller: the list opens empty";
    trigger(d.get(), QStringLiteral("confirm"));
    EXPECT_TRUE(h.shown.isEmpty()) << "an empty list sends nothing";
    frametest::press(d.get(), QStringLiteral("BitBtn1"));
    ASSERT_EQ(d->rows().rowCount(), 2);
    trigger(d.get(), QStringLiteral("confirm"));
    // Orders are listed now but none is ticked, and the run says so. The empty list above was
    // passed over without a word.
    EXPECT_EQ(h.last(), frames::kNoOrderTicked);
    trigger(d.get(), QStringLiteral("markAll"));
    // Its goods row lost its store meanwhile: the server refuses that order alone.
    server->exec("update ep_engineeringdetail set storeid = null where engineeringid = ?", {refused});
    QStringList memos;
    // The result window opens by itself after the run. Memo1 holds the successes and Memo2 the
    // refusals, both read while the window still exists.
    h.drivers.push_back([&](QDialog *r) {
        for (const char *m : {"Memo1", "Memo2"})
            if (auto *e = r->findChild<QPlainTextEdit *>(QString::fromLatin1(m)))
                memos << e->toPlainText();
        return 0;
    });
    trigger(d.get(), QStringLiteral("confirm"));
    ASSERT_EQ(memos.size(), 2);
    EXPECT_EQ(memos[0], QString()) << "the server answers a success without a message";
    EXPECT_TRUE(memos[1].endsWith(QStringLiteral("(GC2)"))) << memos[1].toStdString();
    // The code in brackets is five characters long, so anything longer means that the server's
    // message stands before it.
    EXPECT_GT(memos[1].size(), 5);
    EXPECT_EQ(count(QStringLiteral("select billstate from ep_engineering where engineeringid = %1").arg(moved)), 2);
    EXPECT_EQ(count(QStringLiteral("select billstate from ep_engineering where engineeringid = %1").arg(refused)), 1);
    // One order moved, which is enough for the caller to read its list again even though the other
    // was refused.
    EXPECT_TRUE(d->processed());
}

// 工程调度's search over the orders in construction: a typed % or _ matches itself.
TEST_P(EngineeringFormsTest, TheDispatchSearchMatchesTheTypedText)
{
    // The codes are chosen so that an unescaped sign would show: as a wildcard, 50% fits both, and
    // so does 50_1, as each code has one character between 50 and 1.
    order(QStringLiteral("GC50%1"), 2);
    order(QStringLiteral("GC5001"), 2);
    Headless h;
    auto d = open<frames::ServiceBatchDialog>(QStringLiteral("TForm_EP_Dispatch"), {{"OrderKind", 2}, {"OrderId", 0}});
    ASSERT_TRUE(d);
    const std::pair<const char *, QStringList> cases[] = {
        {"GC50", {"GC50%1", "GC5001"}}, {"50%", {"GC50%1"}}, {"50_1", {}}};
    for (const auto &[typed, found] : cases) {
        d->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QString::fromLatin1(typed));
        frametest::press(d.get(), QStringLiteral("BitBtn1"));
        QStringList listed = frametest::column(d->rows(), QStringLiteral("billcode"));
        // Sorted before the comparison, as only the set of orders found matters here.
        listed.sort();
        EXPECT_EQ(listed, found) << typed;
    }
}

// The order's serial-number list: its search finds the typed text in the rows' goods,
// a typed % or _ matching itself.
TEST_P(EngineeringFormsTest, TheSerialListsSearchMatchesTheTypedText)
{
    const qint64 id = order(QStringLiteral("GC1"), 1);
    // Two more goods lines beside the fixture's G1, with codes that a typed % or _ would confuse
    // if it were taken as a wildcard.
    for (const char *code : {"G50%1", "G5001"}) {
        const qint64 g = server->insert("insert into aa_goods (tablecode, name) values (?, '配件')",
                                        {QString::fromLatin1(code)}, "goodsid");
        server->exec("insert into ep_engineeringdetail (engineeringid, goodsid, storeid, qty, deliver) values "
                     "(?, ?, ?, 1, 0)",
                     {id, g, store});
    }
    Headless h;
    auto d = open<frames::FrameWindow>(QStringLiteral("TForm_EP_Engineeringsn"), {{"EngineeringId", id}});
    ASSERT_TRUE(d);
    d->show();
    // The same row set serves the whole loop. Each search refills it, so the reference stays good
    // while its rows change.
    const RowSet &rows = *d->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
    const std::pair<const char *, QStringList> cases[] = {
        {"", {"G1", "G50%1", "G5001"}}, {"50%", {"G50%1"}}, {"50_1", {}}, {"G50", {"G50%1", "G5001"}}};
    // The codes are compared unsorted here, so the lines have to come in the order in which they
    // were entered as well.
    for (const auto &[typed, found] : cases) {
        d->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QString::fromLatin1(typed));
        frametest::press(d.get(), QStringLiteral("BitBtn4"));
        EXPECT_EQ(frametest::column(rows, QStringLiteral("by_goodsno")), found) << typed;
    }
}

// The step dialog's search finds an order by its maker, salesman, department and cancel
// reason, by name and by initials, but not by its customer; a typed % or _ matches itself.
TEST_P(EngineeringFormsTest, BatchSearchNamesTheMakerAndTheDepartment)
{
    // The maker, the department and the reason get a name and a short code of their own, and the
    // codes share no text, so that a hit can be traced to the field that matched.
    const qint64 maker = server->insert(
        "insert into aa_staff (tablecode, name, namecode) values ('S2', '制单乙', 'ZDY')", {}, "staffid");
    const qint64 department =
        server->insert("insert into aa_department (name, namecode) values ('工程部', 'GCB')", {}, "departmentid");
    const qint64 reason =
        server->insert("insert into aa_cancel (name, namecode) values ('客户改期', 'KHGQ')", {}, "cancelid");
    const qint64 found = order(QStringLiteral("GC1"), 1);
    order(QStringLiteral("GC2"), 1);
    // One order gets these parties and the other stays without them, so a search that ignored its
    // text would list two orders and fail.
    server->exec("update ep_engineering set opid = ?, departmentid = ?, salesmanid = ?, cancelid = ? "
                 "where engineeringid = ?",
                 {maker, department, salesman, reason, found});
    Headless h;
    auto d = open<frames::ServiceBatchDialog>(QStringLiteral("TForm_EP_Control_Finish"),
                                              {{"OrderKind", 2}, {"OrderId", 0}, {"ToConstruction", true}});
    ASSERT_TRUE(d);
    // 工程客户 is the customer of both orders and yet finds nothing, since this search does not look
    // at him. In the last two cases the typed sign would as a wildcard have found both codes.
    const struct {
        const char *typed;
        QStringList listed;
    } cases[] = {
        {"制单乙", {"GC1"}},
        {"ZDY", {"GC1"}},
        {"工程部", {"GC1"}},
        {"GCB", {"GC1"}},
        {"业务甲", {"GC1"}},
        {"客户改期", {"GC1"}},
        {"工程客户", {}},
        // A typed % or _ matches itself, not any text.
        {"GC_", {}},
        {"C%", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        d->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QString::fromUtf8(c.typed));
        frametest::press(d.get(), QStringLiteral("BitBtn1"));
        EXPECT_EQ(frametest::column(d->rows(), QStringLiteral("billcode")), c.listed);
    }
}

// The viewer loads a page when it is shown: at opening the header and its goods lines,
// the operation log only on its page; 刷新 reloads the page shown.
TEST_P(EngineeringFormsTest, DetailViewerLoadsEachPageWhenShown)
{
    const qint64 id = order(QStringLiteral("GC9"), 1);
    // The log flag 29 marks the lines of engineering orders. A line of another kind with the same
    // bill id is added further down, to show that the flag is part of the query.
    server->exec("insert into xt_oplog (billid, logflag, billcode, opid, opcontent) values (?, 29, 'GC9', 1, '新增')",
                 {id});
    // The figures for the margin: 500 from the customer less 40 of extra cost and a goods cost of
    // 0 leave the 460 expected below.
    server->exec("update ep_engineering set customertotalamount = 500, othercostamount = 40 where engineeringid = ?",
                 {id});
    Headless h;
    auto v = open<frames::FrameWindow>(QStringLiteral("TForm_EP_Detail"), {{"EngineeringId", id}});
    ASSERT_TRUE(v);
    auto rows = [&](const char *name) { return v->findChild<RowSet *>(QString::fromLatin1(name)); };
    EXPECT_EQ(v->findChild<QLineEdit *>(QStringLiteral("billcode"))->text(), QStringLiteral("GC9"));
    EXPECT_EQ(v->findChild<QLineEdit *>(QStringLiteral("by_customer"))->text(), QStringLiteral("工程客户"));
    // 结算信息's 其它信息: the extra cost, the goods' cost (no goods left a store yet) and the margin.
    auto charge = [&](const char *field) {
        return v->findChild<QLineEdit *>(QStringLiteral("Charge_") + QString::fromLatin1(field))->text().toDouble();
    };
    EXPECT_DOUBLE_EQ(charge("othercostamount"), 40);
    // An empty text would also read as 0, so the field is asserted to hold something before its
    // value is compared.
    ASSERT_FALSE(v->findChild<QLineEdit *>(QStringLiteral("Charge_sumgoodscostamount"))->text().isEmpty());
    EXPECT_DOUBLE_EQ(charge("sumgoodscostamount"), 0);
    EXPECT_DOUBLE_EQ(charge("totalmargin"), 460);
    ASSERT_TRUE(rows("ClientDataSet10")->isActive());
    EXPECT_EQ(rows("ClientDataSet10")->rowCount(), 1);
    // The row sets of the other pages are not open yet. Loading them at once would cost a query
    // each for pages the user may not look at.
    EXPECT_FALSE(rows("ClientDataSet6")->isActive());
    EXPECT_FALSE(rows("ClientDataSet2")->isActive());
    auto *pages = v->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    // Showing the page with index 5 is what loads the operation log; the test asks for nothing
    // else.
    pages->setCurrentIndex(5);
    ASSERT_TRUE(rows("ClientDataSet6")->isActive());
    EXPECT_EQ(rows("ClientDataSet6")->rowCount(), 1);
    server->exec("insert into xt_oplog (billid, logflag, billcode, opid, opcontent) values (?, 29, 'GC9', 1, '确定')",
                 {id});
    server->exec("insert into xt_oplog (billid, logflag, billcode, opid, opcontent) values (?, 11, 'WX1', 1, '别的')",
                 {id});
    frametest::press(v.get(), QStringLiteral("ToolButton2"));
    // The line present at first and the one just added. The third carries the same bill id but
    // another log flag and stays out.
    EXPECT_EQ(rows("ClientDataSet6")->rowCount(), 2) << "only the engineering lines of the order";
    EXPECT_EQ(rows("ClientDataSet10")->rowCount(), 1);
}

// The cases of a TEST_P run only for a suite that is instantiated, and a class derived from this
// one counts as a suite of its own. The two fixtures below therefore need the same line for
// themselves.
VENDREL_LIVE_BACKENDS(EngineeringFormsTest);

} // namespace

namespace {

// The construction desk over orders and work orders of the fixture.
class ConstructionDeskTest : public EngineeringFormsTest {
protected:
    // A work order tied to the engineering order by referbillid, with the bill type 2 that
    // engineering work orders carry. Like order() it is written straight into the table, so it can
    // begin in whichever state is wanted.
    qint64 work(qint64 order, const QString &code, int state)
    {
        return server->insert("insert into aa_workdetail (billcode, billtype, billstate, referbillid) values (?, 2, ?, ?)",
                              {code, state, order}, "workdetailid");
    }
    std::unique_ptr<frames::PagedList> desk()
    {
        return open<frames::PagedList>(QStringLiteral("TForm_EP_Control"));
    }
    // Held by the fixture, so it is in place before the body of a test opens its first window, and
    // the tests of this class use it without making their own.
    Headless h;
};

} // namespace

// The work-order commands follow the current work order's state; undoing a completion
// keeps the work order current; a cancelled one cannot be cancelled again.
TEST_P(ConstructionDeskTest, WorkOrderCommandsFollowTheirState)
{
    const qint64 id = order(QStringLiteral("GC1"), 2);
    // A confirmed order that has not reached construction. The desk must leave it out, as the list
    // below shows.
    order(QStringLiteral("GC2"), 1);
    // One work order in each state that matters: 0 still to be done, 1 completed, 20 cancelled.
    const qint64 pending = work(id, QStringLiteral("PG1"), 0);
    const qint64 done = work(id, QStringLiteral("PG2"), 1);
    const qint64 cancelled = work(id, QStringLiteral("PG3"), 20);
    auto d = desk();
    ASSERT_TRUE(d);
    EXPECT_EQ(frametest::column(d->rows(), QStringLiteral("billcode")), QStringList{QStringLiteral("GC1")});
    RowSet &works = *d->tabRows(0);
    ASSERT_EQ(works.rowCount(), 3);

    // A completed work order can be neither edited nor cancelled, but its completion can be
    // undone, so the same command stays enabled and changes its caption. For a cancelled one all
    // three are closed.
    const struct {
        qint64 work;
        bool edit, complete, cancel;
        const char *caption;
    } cases[] = {{pending, true, true, true, "确认完工"},
                 {done, false, true, false, "反确认完工"},
                 {cancelled, false, false, false, "确认完工"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.work);
        ASSERT_TRUE(works.locate(u"workdetailid", c.work));
        EXPECT_EQ(frametest::enabled(d.get(), QStringLiteral("MenuItem6")), c.edit);
        EXPECT_EQ(frametest::enabled(d.get(), QStringLiteral("MenuItem10")), c.complete);
        EXPECT_EQ(frametest::enabled(d.get(), QStringLiteral("MenuItem11")), c.cancel);
        EXPECT_TRUE(frametest::enabled(d.get(), QStringLiteral("N24")));
        EXPECT_EQ(d->command(QStringLiteral("MenuItem10"))->text(), QString::fromUtf8(c.caption));
    }

    // The command is enabled by force to get past the menu. The handler then has to test the state
    // itself, so that a state not yet shown in the menu cannot lead to a second cancelling.
    d->command(QStringLiteral("MenuItem11"))->setEnabled(true);
    trigger(d.get(), QStringLiteral("MenuItem11"));
    EXPECT_TRUE(h.shown.isEmpty()) << "a cancelled work order asks nothing";

    ASSERT_TRUE(works.locate(u"workdetailid", done));
    h.answers.push_back(QMessageBox::Yes);
    trigger(d.get(), QStringLiteral("MenuItem10"));
    EXPECT_EQ(count(QStringLiteral("select billstate from aa_workdetail where workdetailid = %1").arg(done)), 0)
        << h.texts().join('|').toStdString();
    // The list is read again after the change, and the work order has to be current again, so that
    // the next command does not fall on another one.
    EXPECT_EQ(works.fieldValue(u"workdetailid").toLongLong(), done);
    EXPECT_EQ(d->command(QStringLiteral("MenuItem10"))->text(), QStringLiteral("确认完工"));
}

// 取消工程: No, or the reason dialog left without a reason, sends nothing; with a reason
// the order goes to audit with the remark as typed and leaves the desk.
TEST_P(ConstructionDeskTest, CancellingAnOrderNeedsYesAndAReason)
{
    // The reason is chosen by its name in the dialog, so it has to exist before the dialog opens.
    const qint64 reason = server->insert("insert into aa_cancel (name) values ('客户不做了')", {}, "cancelid");
    const qint64 id = order(QStringLiteral("GC1"), 2);
    auto d = desk();
    ASSERT_TRUE(d);

    frametest::cancelAnsweredNoOrLeft(d.get(), h, QStringLiteral("N12"));
    // Neither the answer No nor a dialog left without a reason may have reached the server: the
    // order is still in construction and still on the desk.
    EXPECT_EQ(count(QStringLiteral("select billstate from ep_engineering where engineeringid = %1").arg(id)), 2);
    EXPECT_EQ(d->rows().rowCount(), 1);

    frametest::cancelWithReason(d.get(), h, QStringLiteral("N12"), QStringLiteral("客户不做了"),
                                QStringLiteral("O'Neil说不做"));
    EXPECT_EQ(h.last(), QStringLiteral("取消工程成功！转入工程审核中！"));
    EXPECT_TRUE(d->rows().isEmpty());
    // State 3 is the audit. The order is not cancelled at once but goes there with the reason as
    // its mark.
    EXPECT_EQ(count(QStringLiteral("select billstate from ep_engineering where engineeringid = %1").arg(id)), 3);
    EXPECT_EQ(count(QStringLiteral("select cancelid from ep_engineering where engineeringid = %1").arg(id)), reason);
    // The remark has an apostrophe, which shows that it was quoted for the statement and came back
    // as typed.
    EXPECT_EQ(server->scalar(QStringLiteral("select uncomment from ep_engineering where engineeringid = %1").arg(id))
                  .toString(),
              QStringLiteral("O'Neil说不做"));
}

// The settlement items choose by the current row's flags at the click: 工期反结算 does
// nothing for an order not settled; 信息费结算 opens the settlement dialog, or for a
// settled fee asks to reverse it whatever the caption reads.
TEST_P(ConstructionDeskTest, SettlementItemsFollowTheRowsFlags)
{
    const qint64 id = order(QStringLiteral("GC1"), 2);
    auto d = desk();
    ASSERT_TRUE(d);
    // The order is not settled, so the command ends without a dialog and without a message.
    trigger(d.get(), QStringLiteral("N7"));
    EXPECT_TRUE(h.dialogsRun.isEmpty());
    EXPECT_TRUE(h.shown.isEmpty());

    // The dialog is closed without a settlement; all that matters here is which one was opened.
    h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
    trigger(d.get(), QStringLiteral("N18"));
    EXPECT_EQ(h.dialogsRun, QStringList{QStringLiteral("TForm_AA_InfoamountCharge1")});

    // The flag is written into the current row without a change of row, so the caption still reads
    // as before. What the command does must follow the flag at the moment of the click and not the
    // caption.
    d->rows().setValue(d->rows().currentRow(), u"providerinfoamountchargeflag", true);
    EXPECT_EQ(d->command(QStringLiteral("N18"))->text(), QStringLiteral("信息费结算"));
    h.answers.push_back(QMessageBox::No);
    trigger(d.get(), QStringLiteral("N18"));
    EXPECT_EQ(h.last(), QStringLiteral("是否确定该服务单【信息费反结算】？"));
    // Still the one dialog of the first click: for a settled fee the question comes in place of
    // the dialog, and its No ends the matter.
    EXPECT_EQ(h.dialogsRun.size(), 1);
    EXPECT_EQ(count(QStringLiteral("select billstate from ep_engineering where engineeringid = %1").arg(id)), 2);
}

// 工期反结算 leaves the desk's rows as they were: the desk reads its list again after a run,
// so that an order whose last record was taken back no longer shows as settled and its
// reversal is no longer offered.
TEST_P(ConstructionDeskTest, AReversalRunShowsTheOrderAsTheServerHoldsIt)
{
    const qint64 id = order(QStringLiteral("GC1"), 2);
    // An amount to be settled against, of which the call below takes 600.
    server->exec("update ep_engineering set factamount = 1000 where engineeringid = ?", {id});
    const qint64 account = server->insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
    const qint64 method = server->insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)",
                                         {account}, "chargetypeid");
    // The settlement is made by a call to the server and not by inserting records, so that the
    // order's paid amount and its settlement line are written together as in use. The reversal
    // later needs both.
    const frames::WriteAnswer settled = frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
        QVariant m1 = requestOf({2, 1, clientContext().currentStaffId(), 5});
        QVariant m2 = requestOf({QStringLiteral("customerpayamount=customerpayamount+600"), id,
                                 QStringLiteral("null,'',%1,'2026-03-09',0,600,0,%2,1").arg(method).arg(id)});
        return disp.ISRP_Charge(m1, m2, result);
    });
    ASSERT_TRUE(settled.ok) << settled.message.toStdString();
    auto d = desk();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rows().rowCount(), 1);
    // The paid part is already enough for the flag, which in turn opens the reversal. Both are
    // asserted so that the end of the test has something to differ from.
    ASSERT_TRUE(d->rows().fieldValue(u"customerchargeflag").toBool());
    ASSERT_TRUE(frametest::enabled(d.get(), QStringLiteral("N7")));
    h.drivers.push_back([](QDialog *hedge) {
        auto *view = hedge->findChild<DataGrid *>(QStringLiteral("DBGridEh1"))->view();
        // The press on the first row is what marks it in this dialog. Confirming without a mark
        // would run over nothing.
        emit view->pressed(view->model()->index(0, 0));
        frametest::trigger(hedge, QStringLiteral("confirm"));
        return hedge->result();
    });
    trigger(d.get(), QStringLiteral("N7"));
    ASSERT_EQ(h.dialogsRun, QStringList{QStringLiteral("TForm_AA_CustomerHedge")});
    ASSERT_EQ(count(QStringLiteral("select count(*) from ep_engineeringsettlement where engineeringid = %1").arg(id)),
              0)
        << h.texts().join('|').toStdString();
    ASSERT_EQ(d->rows().rowCount(), 1);
    // The dialog changed the server and not the desk's row, so the flag can only be gone if the
    // desk read its list again.
    EXPECT_FALSE(d->rows().fieldValue(u"customerchargeflag").toBool());
    EXPECT_FALSE(frametest::enabled(d.get(), QStringLiteral("N7")));
}

// On an empty desk the settlement reversal, the information fee and 施工完成 still open
// their dialogs, on no order.
TEST_P(ConstructionDeskTest, EmptyDeskStillOpensTheBatchDialogs)
{
    // Confirmed but not in construction: the table is not empty, the desk is.
    order(QStringLiteral("GC1"), 1);
    auto d = desk();
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->rows().isEmpty());
    for (const char *name : {"N7", "N18", "N2"}) {
        // One driver for each command, because a driver serves a single dialog. The order of the
        // names in the result shows that each command opened its own.
        h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
        trigger(d.get(), QString::fromLatin1(name));
    }
    EXPECT_EQ(h.dialogsRun, (QStringList{QStringLiteral("TForm_AA_CustomerHedge"), QStringLiteral("TForm_AA_InfoamountCharge1"),
                                         QStringLiteral("TForm_EP_Control_Finish")}))
        << h.texts().join('|').toStdString();
}

// 修改单据 on the construction desk: it starts in 客户名称; what changed is saved and written into the desk's
// row; a save with nothing changed sends nothing and still closes; a refused check
// keeps the dialog open and writes nothing.
TEST_P(ConstructionDeskTest, HeaderEditSavesWhatChangedIntoTheDesksRow)
{
    const qint64 id = order(QStringLiteral("GC1"), 2);
    auto d = desk();
    ASSERT_TRUE(d);
    const auto remark = [&] {
        return server->scalar(QStringLiteral("select remark from ep_engineering where engineeringid = %1").arg(id))
            .toString();
    };
    // The driver runs inside the nested loop of the dialog, so what it sees is carried out in
    // these variables and judged after the command has returned.
    bool customerOpen = false, saved = false;
    QWidget *focused = nullptr, *customerBox = nullptr;
    h.drivers.push_back([&](QDialog *dlg) {
        customerBox = dlg->findChild<QWidget *>(QStringLiteral("BoxCustomer"));
        customerOpen = customerBox->isEnabled();
        focused = dlg->focusWidget();
        EXPECT_EQ(dlg->findChild<QComboBox *>(QStringLiteral("BoxCustomer"))->currentText(), QStringLiteral("工程客户"));
        dlg->findChild<QLineEdit *>(QStringLiteral("Edit7"))->setText(QStringLiteral("O'Neil"));
        dlg->findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(QStringLiteral("改过"));
        dlg->findChild<QLineEdit *>(QStringLiteral("Edit5"))->setText(QStringLiteral("SC-1"));
        // 保存 is pressed inside the driver, while the dialog is still there to be asked whether it
        // saved.
        frametest::press(dlg, QStringLiteral("BitBtn1"));
        saved = dlg->property("Saved").toBool();
        return int(QDialog::Accepted);
    });
    trigger(d.get(), QStringLiteral("N9"));
    EXPECT_TRUE(customerOpen);
    EXPECT_TRUE(focused && (focused == customerBox || customerBox->isAncestorOf(focused)))
        << "the dialog starts in 客户名称";
    EXPECT_TRUE(saved) << h.texts().join('|').toStdString();
    EXPECT_EQ(remark(), QStringLiteral("改过"));
    EXPECT_EQ(server->scalar(QStringLiteral("select linkman from ep_engineering where engineeringid = %1").arg(id))
                  .toString(),
              QStringLiteral("O'Neil"));
    // The desk's row is compared as well as the table, because the dialog writes the changes into
    // the row and the list is not read again for them.
    EXPECT_EQ(d->rows().fieldValue(u"linkman").toString(), QStringLiteral("O'Neil"));
    EXPECT_EQ(d->rows().fieldValue(u"remark").toString(), QStringLiteral("改过"));

    saved = false;
    h.drivers.push_back([&](QDialog *dlg) {
        // The remark is changed behind the open dialog. A save that sent the remark although it
        // was not edited would write the old one back over it, so the value surviving shows that
        // nothing was sent.
        server->exec(QStringLiteral("update ep_engineering set remark = '别处改' where engineeringid = %1").arg(id));
        frametest::press(dlg, QStringLiteral("BitBtn1"));
        saved = dlg->property("Saved").toBool();
        return int(QDialog::Accepted);
    });
    trigger(d.get(), QStringLiteral("N9"));
    EXPECT_TRUE(saved);
    EXPECT_EQ(remark(), QStringLiteral("别处改")) << "nothing changed, nothing sent";

    h.clear();
    h.drivers.push_back([&](QDialog *dlg) {
        // 251 Chinese characters are 502 bytes, two above the limit of 500.
        dlg->findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(QString(251, QChar(0x6c49)));
        frametest::press(dlg, QStringLiteral("BitBtn1"));
        saved = dlg->property("Saved").toBool();
        return int(QDialog::Rejected);
    });
    trigger(d.get(), QStringLiteral("N9"));
    EXPECT_FALSE(saved);
    EXPECT_EQ(h.last(), QStringLiteral("备注太长！"));
    EXPECT_EQ(remark(), QStringLiteral("别处改"));
}

// 修改单据 gives the desk's row the parties chosen with their names: 信息费结算 then opens on
// the order's new information-fee party, which lists the order, not on the one replaced.
TEST_P(ConstructionDeskTest, HeaderEditGivesTheDesksRowTheChosenParties)
{
    const qint64 id = order(QStringLiteral("GC1"), 2);
    const qint64 otherCustomer = server->insert(
        "insert into aa_company (tablecode, name, customer) values ('K2', '工程客户乙', 1)", {}, "companyid");
    // Two providers that can take an information fee, the one filed with the order and the one
    // chosen in the edit, so that each key seen later names one of them.
    const qint64 oldParty =
        server->insert("insert into aa_company (tablecode, name, provider, ichargeflag2) values ('X1', '信息甲', 1, 1)",
                       {}, "companyid");
    const qint64 newParty =
        server->insert("insert into aa_company (tablecode, name, provider, ichargeflag2) values ('X2', '信息乙', 1, 1)",
                       {}, "companyid");
    // The fee of 30 gives the settlement something to list for the order.
    server->exec(QStringLiteral("update ep_engineering set providerinfoid = %1, providerinfoamount = 30 "
                                "where engineeringid = %2")
                     .arg(oldParty)
                     .arg(id));
    auto d = desk();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rows().fieldValue(u"providerinfoid").toLongLong(), oldParty);
    h.drivers.push_back([&](QDialog *dlg) {
        // Both parties are exchanged in one save. The row must take over key and name for each,
        // since the next command works with the key.
        dlg->findChild<frames::PickerCombo *>(QStringLiteral("BoxCustomer"))
            ->setChosen(otherCustomer, QStringLiteral("工程客户乙"));
        dlg->findChild<frames::PickerCombo *>(QStringLiteral("BoxProviderinfo"))
            ->setChosen(newParty, QStringLiteral("信息乙"));
        frametest::press(dlg, QStringLiteral("BitBtn1"));
        return int(QDialog::Accepted);
    });
    trigger(d.get(), QStringLiteral("N9"));
    ASSERT_EQ(count(QStringLiteral("select providerinfoid from ep_engineering where engineeringid = %1").arg(id)),
              newParty)
        << h.texts().join('|').toStdString();
    EXPECT_EQ(d->rows().fieldValue(u"by_providerinfo").toString(), QStringLiteral("信息乙"));
    EXPECT_EQ(d->rows().fieldValue(u"providerinfoid").toLongLong(), newParty);
    EXPECT_EQ(d->rows().fieldValue(u"customerid").toLongLong(), otherCustomer);

    // Starts at -1, which differs from the 0 of a dialog opened without a party, so a dialog that
    // did not open at all is told from an empty one.
    qint64 opened = -1;
    QStringList listed;
    h.drivers.push_back([&](QDialog *dlg) {
        opened = dlg->property("CurrentInfoProviderId").toLongLong();
        if (auto *batch = dynamic_cast<frames::ServiceBatchDialog *>(dlg))
            listed = frametest::column(batch->rows(), QStringLiteral("billcode"));
        return int(QDialog::Rejected);
    });
    trigger(d.get(), QStringLiteral("N18"));
    // The key comes from the desk's row. Had the edit changed only the name there, the dialog
    // would open on the party that was replaced and would not list this order.
    EXPECT_EQ(opened, newParty);
    EXPECT_EQ(listed, QStringList{QStringLiteral("GC1")});
}

// 保存's key leaves the focus in the box: a salesman typed over the order's and not picked
// is settled as leaving the box settles it, so that the order and the desk's row both go
// without him; the row never shows the typed name over an order of no salesman.
TEST_P(ConstructionDeskTest, HeaderEditSettlesATypedNameBeforeItsSave)
{
    const qint64 id = order(QStringLiteral("GC1"), 2);
    server->exec("update ep_engineering set salesmanid = ? where engineeringid = ?", {salesman, id});
    auto d = desk();
    ASSERT_TRUE(d);
    ASSERT_GE(d->rows().fieldIndex(u"by_salesman"), 0);
    ASSERT_EQ(d->rows().fieldValue(u"by_salesman").toString(), QStringLiteral("业务甲"));
    bool saved = false;
    h.drivers.push_back([&](QDialog *dlg) {
        auto *box = dlg->findChild<frames::PickerCombo *>(QStringLiteral("BoxSalesman"));
        // The order's own salesman is in the box at first, so it is the typing that removes him
        // and not a box that was empty from the start.
        EXPECT_EQ(box->chosenId(), salesman);
        // Leaves the typed name in the box with the focus still there, which is the state 保存 finds
        // when it is reached by its key.
        frametest::typeUnpicked(box, QStringLiteral("业务乙"));
        frametest::press(dlg, QStringLiteral("BitBtn1"));
        saved = dlg->property("Saved").toBool();
        return int(QDialog::Accepted);
    });
    trigger(d.get(), QStringLiteral("N9"));
    EXPECT_TRUE(saved) << h.texts().join('|').toStdString();
    // A missing salesman is stored as null and read here as 0. The row's name has to be empty too,
    // as the expectation after it checks.
    EXPECT_EQ(server->scalar("select salesmanid from ep_engineering where engineeringid = ?", {id}).toLongLong(), 0);
    EXPECT_EQ(d->rows().fieldValue(u"by_salesman").toString(), QString());
}

// A header save whose answer never came may have been written: it is told as such, not as
// 保存失败！, and the dialog stays with what was typed, claiming no save; one that never
// reached the server failed. Saving again then works (after a lost save that was
// written, once the dialog has read the order it changed).
TEST_P(ConstructionDeskTest, HeaderEditWhoseAnswerNeverCameKeepsWhatWasTyped)
{
    const qint64 id = order(QStringLiteral("GC1"), 2);
    auto d = desk();
    ASSERT_TRUE(d);
    const auto remark = [&] {
        return server->scalar("select remark from ep_engineering where engineeringid = ?", {id}).toString();
    };
    int n = 0;
    // Runs the save through each way an answer can go missing: l.lost tells whether the client has
    // to reckon with a written order, and AfterRun is the case in which it really was written.
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        // A new text for each round. The same text as before would be no change, and the dialog
        // would send nothing.
        const QString typed = QStringLiteral("改过%1").arg(++n), before = remark();
        QStringList told, toldAgain;
        bool savedAtOnce = true, savedAgain = false;
        QString kept, atLoss;
        h.clear();
        h.drivers.push_back([&](QDialog *dlg) {
            dlg->findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(typed);
            {
                // The scripted loss lives for this inner block alone, so the presses that come
                // after it reach the server undisturbed.
                ScriptedCalls calls(*clientContext().server);
                // Breaks the first edit call from here on; the count below makes sure that the
                // dialog did not repeat it by itself.
                calls.breakOn(vendrel::ISRP_EditBill, 1, l.loss);
                frametest::press(dlg, QStringLiteral("BitBtn1"));
                EXPECT_EQ(calls.count(vendrel::ISRP_EditBill), 1);
            }
            told = h.texts();
            // A save is claimed either by the property or by a dialog that closed. Neither may
            // happen while the outcome is unknown.
            savedAtOnce = dlg->property("Saved").toBool() || !dlg->isVisible();
            kept = dlg->findChild<QLineEdit *>(QStringLiteral("Edit2"))->text();
            // Read from the table before the second press, since that press would write the text
            // in any case and hide whether the first had.
            atLoss = remark();
            h.clear();
            frametest::press(dlg, QStringLiteral("BitBtn1"));
            // Its own save, written, raised the order's version: sent again it is refused, and
            // the dialog shows the order as it is, which holds what was typed.
            if (l.loss == ScriptedCalls::Loss::AfterRun) {
                toldAgain = h.texts();
                kept = dlg->findChild<QLineEdit *>(QStringLiteral("Edit2"))->text();
                h.clear();
                // The third press sends nothing new: the dialog has read its own written text and
                // finds no change, which closes it as saved.
                frametest::press(dlg, QStringLiteral("BitBtn1"));
            }
            savedAgain = dlg->property("Saved").toBool();
            return int(QDialog::Accepted);
        });
        trigger(d.get(), QStringLiteral("N9"));
        if (l.loss == ScriptedCalls::Loss::AfterRun)
            EXPECT_EQ(toldAgain, QStringList{billversion::kBillChangedMeanwhile});
        EXPECT_EQ(told, QStringList{l.lost ? lostAnswerText() : QStringLiteral("保存失败！")});
        EXPECT_FALSE(savedAtOnce);
        EXPECT_EQ(kept, typed);
        // Written already when the answer was lost after the run, otherwise still the text from
        // before the round.
        EXPECT_EQ(atLoss, l.loss == ScriptedCalls::Loss::AfterRun ? typed : before);
        EXPECT_TRUE(savedAgain) << h.texts().join('|').toStdString();
        EXPECT_EQ(remark(), typed);
        EXPECT_EQ(d->rows().fieldValue(u"remark").toString(), typed);
    }
}

// A serial number saved (added or changed) whose answer never came may have been filed: it
// is told as such, not as 保存失败！, the boxes keep it and the line's rows show no save; one
// that never reached the server failed. Saving the change again then works.
TEST_P(ConstructionDeskTest, SerialNumbersWhoseAnswerNeverCameAreKeptInTheBoxes)
{
    const qint64 id = order(QStringLiteral("GC1"), 2);
    // The numbers filed for the order (it holds one at most).
    const auto filed = [&] {
        // Gives the number and how many there are, or an empty list for none. Two numbers filed by
        // one repeated save would show in the count even though max(sn1) looked right.
        const QString where = QStringLiteral(" from ep_engineeringsn where engineeringid = %1").arg(id);
        if (count("select count(*)" + where) == 0)
            return QStringList();
        return QStringList{server->scalar("select max(sn1)" + where).toString(),
                           QString::number(count("select count(*)" + where))};
    };
    auto d = desk();
    ASSERT_TRUE(d);
    struct Save {
        const char *what;
        const char *command; // of the line's list: N1 adds, N2 changes the current row
        int dispid;
    };
    const Save saves[] = {{"an added number", "N1", vendrel::AA_Insert1},
                          {"a changed number", "N2", vendrel::AA_Update1}};
    int n = 0;
    for (const Save &s : saves) {
        for (const auto &l : ScriptedCalls::kLosses) {
            SCOPED_TRACE(std::string(s.what) + ", " + l.what);
            // Each round starts without numbers. The change needs a row to work on, so for N2 one
            // with OLD is put in first.
            server->exec("delete from ep_engineeringsn where engineeringid = ?", {id});
            if (QLatin1String(s.command) == QLatin1String("N2"))
                server->exec("insert into ep_engineeringsn (engineeringid, engineeringdetailid, sn1, sn2) "
                             "select engineeringid, engineeringdetailid, 'OLD', '' from ep_engineeringdetail "
                             "where engineeringid = ?",
                             {id});
            // The number without its count, as it is compared with the rows shown in the window:
            // empty for an added number, OLD for a changed one.
            const QStringList before = filed().mid(0, 1);
            const QString typed = QStringLiteral("SN%1").arg(++n);
            QStringList told, shownRows;
            QString kept;
            bool open = false;
            h.clear();
            // The windows are nested: the order's list opens the line's window, and that opens the
            // editor. The driver of the editor is pushed from inside the line's driver, so that it
            // is next in the queue when the editor appears.
            h.drivers.push_back([&](QDialog *list) {
                trigger(list, QStringLiteral("N5"));
                return int(QDialog::Accepted);
            });
            h.drivers.push_back([&](QDialog *line) {
                RowSet &rows = *line->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
                h.drivers.push_back([&](QDialog *e) {
                    e->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(typed);
                    {
                        ScriptedCalls calls(*clientContext().server);
                        calls.breakOn(s.dispid, 1, l.loss);
                        frametest::press(e, QStringLiteral("BitBtn2")); // 保存退出
                        EXPECT_EQ(calls.count(s.dispid), 1);
                    }
                    told = h.texts();
                    open = e->isVisible();
                    kept = e->findChild<QLineEdit *>(QStringLiteral("Edit1"))->text();
                    // Read before the second press, so a row that took over the typed number too
                    // early is noticed.
                    shownRows = frametest::column(rows, QStringLiteral("sn1"));
                    h.clear();
                    // An addition whose first attempt was written is not pressed again, as the
                    // number is already filed. A change may be sent again in either case, because
                    // it leaves the same row with the same number.
                    if (l.loss != ScriptedCalls::Loss::AfterRun || QLatin1String(s.command) == QLatin1String("N2"))
                        frametest::press(e, QStringLiteral("BitBtn2"));
                    return int(QDialog::Accepted);
                });
                trigger(line, QString::fromLatin1(s.command));
                frametest::press(line, QStringLiteral("SpeedButton4"));
                return int(QDialog::Accepted);
            });
            trigger(d.get(), QStringLiteral("N4"));
            EXPECT_EQ(told, QStringList{l.lost ? lostAnswerText() : QStringLiteral("保存失败！")});
            EXPECT_TRUE(open);
            EXPECT_EQ(kept, typed);
            EXPECT_EQ(shownRows, before) << "the rows show no save";
            // The typed number and a single row, however the first answer was lost.
            EXPECT_EQ(filed(), (QStringList{typed, "1"})) << h.texts().join('|').toStdString();
        }
    }
}

// A customer picked in the header edit shows his balance under 客户欠款, and his phone
// with the mobile after a comma.
TEST_P(ConstructionDeskTest, HeaderEditPickShowsTheCustomersBalance)
{
    order(QStringLiteral("GC1"), 2);
    // The balance of 20 differs from the receivables of 30 and the payables of 10, so the box
    // shows which of the three it took.
    server->exec("update aa_company set ar = 30, ap = 10, balance = 20, phone = '8801', mobile = '139' "
                 "where companyid = ?",
                 {customer});
    auto d = desk();
    ASSERT_TRUE(d);
    QString debt, phone;
    h.drivers.push_back([&](QDialog *dlg) {
        auto *box = dlg->findChild<frames::PickerCombo *>(QStringLiteral("BoxCustomer"));
        // The list is closed and opened again, so that it is built anew before the customer is
        // looked up in it.
        box->hidePopup();
        box->showPopup();
        EXPECT_TRUE(box->rows().locate(u"companyid", customer));
        box->pick();
        debt = dlg->findChild<QLineEdit *>(QStringLiteral("Edit6"))->text();
        phone = dlg->findChild<QLineEdit *>(QStringLiteral("Edit8"))->text();
        return int(QDialog::Rejected);
    });
    trigger(d.get(), QStringLiteral("N9"));
    EXPECT_EQ(debt, QStringLiteral("20"));
    EXPECT_EQ(phone, QStringLiteral("8801,139"));
}

// The header edit's goods: rows with an appointment date yellow, whatever their stripe;
// the others striped by record number; the selection over all.
TEST_P(ConstructionDeskTest, HeaderEditShowsAppointedGoodsInYellow)
{
    const qint64 id = order(QStringLiteral("GC1"), 2);
    // With the row that order() made there are four goods rows, of which the second has an
    // appointment date. An empty text here becomes a null date in the table.
    for (const char *appointed : {"2026-03-02 09:00:00", "", ""})
        server->exec("insert into ep_engineeringdetail (engineeringid, goodsid, storeid, qty, deliver, ordertime) "
                     "values (?, ?, ?, 1, 0, ?)",
                     {id, goods, store, *appointed ? QVariant(QString::fromLatin1(appointed)) : QVariant()});
    auto d = desk();
    ASSERT_TRUE(d);
    QList<QColor> backgrounds;
    QColor selected;
    bool painted = false;
    h.drivers.push_back([&](QDialog *dlg) {
        auto *goods = dlg->findChild<DataGrid *>(QStringLiteral("DBGridEh2"));
        painted = dynamic_cast<frames::PaintedRowStyle *>(goods->view()->itemDelegate()) != nullptr;
        const RowSet &rows = *goods->rowSet();
        // The colours are asked from the row painter itself, so no pixel has to be read. The
        // second row falls on a stripe and the fourth does too, but the second comes out yellow:
        // the appointment wins over the stripe.
        for (int r = 0; r < rows.rowCount(); ++r)
            backgrounds << frames::PaintedRowStyle::coloursOf(goodsRowPainter(), rows, r, false).background;
        // The same yellow row asked once more as selected. The selection's blue is expected, so it
        // lies over the appointment as well.
        selected = frames::PaintedRowStyle::coloursOf(goodsRowPainter(), rows, 1, true).background;
        return int(QDialog::Rejected);
    });
    trigger(d.get(), QStringLiteral("N9"));
    EXPECT_TRUE(painted);
    EXPECT_EQ(backgrounds, (QList<QColor>{QColor(), QColor(255, 255, 0), QColor(), frames::listStripe()}));
    EXPECT_EQ(selected, QColor(49, 106, 197));
}

// 调度派工: the dialog opens on the desk's order, marked; a search lists every order in
// construction; the checks stop a run; every marked order then gets one work order with
// the same header, log and lines (goods 保内 at the manufacturer's price, picked twice:
// one line of 2), and the desk reloads its work orders.
TEST_P(ConstructionDeskTest, DispatchGivesEveryMarkedOrderTheSameWorkOrder)
{
    const qint64 first = order(QStringLiteral("GC1"), 2);
    const qint64 second = order(QStringLiteral("GC2"), 2);
    // A confirmed order that is not in construction, which the search with an empty text must
    // leave out.
    order(QStringLiteral("GC3"), 1);
    const qint64 workType = server->insert("insert into aa_worktype (name) values ('施工')", {}, "worktypeid");
    const qint64 tech =
        server->insert("insert into aa_staff (tablecode, name, technician) values ('T1', '张工', 1)", {}, "staffid");
    // The manufacturer's price of 60 differs from the sale price of 80, so the price in the saved
    // line shows which of the two was taken.
    const qint64 part = server->insert("insert into aa_goods (tablecode, name, sprice, providerprice) values "
                                       "('P1', '铜管', 80, 60)",
                                       {}, "goodsid");
    auto d = desk();
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->rows().locate(u"engineeringid", first));
    QStringList opened, searched;
    int marked = 0;
    QString refusal;
    h.drivers.push_back([&](QDialog *dlg) {
        auto *b = qobject_cast<frames::ServiceBatchDialog *>(dlg);
        EXPECT_TRUE(b);
        if (!b)
            return 0;
        // The list and the marks are read before the search replaces them.
        opened = frametest::column(b->rows(), QStringLiteral("billcode"));
        marked = int(b->markedRows().size());
        type(b, QStringLiteral("Edit1"), QString());
        frametest::press(b, QStringLiteral("BitBtn1"));
        searched = frametest::column(b->rows(), QStringLiteral("billcode"));
        trigger(b, QStringLiteral("markAll"));
        // Run without a work type on purpose. The refusal comes before anything is sent, so the
        // lines added afterwards still go into one single run.
        trigger(b, QStringLiteral("confirm"));
        refusal = h.last();
        b->findChild<frames::PickerCombo *>(QStringLiteral("BoxWorktype"))->setChosen(workType, QStringLiteral("施工"));
        b->findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(QStringLiteral("O'Neil"));
        auto &lines = *b->findChild<steps::WorkOrderLines *>(QStringLiteral("PageControl2"));
        lines.appendTechnicians({{{"staffid", tech}, {"name", "张工"}, {"tablecode", "T1"}}});
        const QVariantMap picked{{"goodsid", part},   {"storeid", store},    {"by_goodsstore", "主仓"},
                                 {"tablecode", "P1"}, {"name", "铜管"},     {"sprice", 80},
                                 {"providerprice", 60}};
        // The same goods is added twice, and the lines have to merge it into one of 2 pieces.
        lines.appendGoods({picked});
        lines.appendGoods({picked});
        lines.logText()->setPlainText(QStringLiteral("进场'施工"));
        // The run puts a question, which is answered No here; the work orders are made all the
        // same, as the checks below show.
        h.answers.push_back(QMessageBox::No);
        trigger(b, QStringLiteral("confirm"));
        return b->result();
    });
    trigger(d.get(), QStringLiteral("BitBtn4cmd"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("GC1")});
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(searched.size(), 2) << "every order in construction";
    EXPECT_EQ(refusal, QStringLiteral("工单类别不能为空，请重新选择！"));
    // Both orders are checked against the same values. A run that filled in the first work order
    // and left the others bare would fail on the second.
    for (const qint64 o : {first, second}) {
        SCOPED_TRACE(o);
        ASSERT_EQ(count(QStringLiteral("select count(*) from aa_workdetail where billtype = 2 and referbillid = %1")
                            .arg(o)),
                  1)
            << h.texts().join('|').toStdString();
        const qint64 work =
            count(QStringLiteral("select workdetailid from aa_workdetail where billtype = 2 and referbillid = %1").arg(o));
        auto workValue = [&](const char *column) {
            return server->scalar(QStringLiteral("select %1 from aa_workdetail where workdetailid = %2")
                                      .arg(QLatin1String(column))
                                      .arg(work));
        };
        auto goodsValue = [&](const char *column) {
            return server->scalar(QStringLiteral("select %1 from aa_goodsdetail where workdetailid = %2")
                                      .arg(QLatin1String(column))
                                      .arg(work));
        };
        EXPECT_EQ(workValue("worktypeid").toLongLong(), workType);
        EXPECT_EQ(workValue("remark").toString(), QStringLiteral("O'Neil"));
        EXPECT_EQ(workValue("repairmeasure").toString(), QStringLiteral("进场'施工"));
        EXPECT_EQ(count(QStringLiteral("select count(*) from aa_goodsdetail where workdetailid = %1").arg(work)), 1);
        EXPECT_DOUBLE_EQ(goodsValue("qty").toDouble(), 2);
        // The charge flag 1 stands for 保内, which is why the price is the manufacturer's 60.
        EXPECT_EQ(goodsValue("chargeflag").toInt(), 1);
        EXPECT_DOUBLE_EQ(goodsValue("newprice").toDouble(), 60);
    }
    // The current order got one work order, and the desk shows it without the user reading the
    // list again.
    EXPECT_EQ(d->tabRows(0)->rowCount(), 1) << "the desk's work orders reloaded";
}

// 序列号明细: a serial added by 新增, a second by 保存新增 of an editor opened by 修改 (which
// stays in edit mode), a third refused by the server on a line of 2; the line's texts
// follow.
TEST_P(ConstructionDeskTest, SerialNumbersAreAddedUpToTheLinesQuantity)
{
    const qint64 id = order(QStringLiteral("GC1"), 2);
    auto d = desk();
    ASSERT_TRUE(d);
    // Queues a driver for the next editor. BitBtn2 saves and leaves, BitBtn1 saves and clears the
    // boxes for another number; expect of 0 or more asks for the cleared boxes and -1 leaves that
    // out.
    auto editor = [&](const char *sn1, const char *button, int expect) {
        // Captured by value, because the driver runs after this helper has returned and its
        // parameters are gone.
        h.drivers.push_back([=, this](QDialog *e) {
            e->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QString::fromUtf8(sn1));
            frametest::press(e, QString::fromLatin1(button));
            if (expect >= 0)
                EXPECT_EQ(e->findChild<QLineEdit *>(QStringLiteral("Edit1"))->text(), QString())
                    << "the boxes cleared for the next number";
            // The editor is still open after 保存新增 and after a refusal, and has to be left by its
            // own button before the line's window can go on.
            if (e->isVisible())
                frametest::press(e, QStringLiteral("BitBtn3"));
            return int(QDialog::Accepted);
        });
    };
    QStringList afterAdds;
    QString refusal;
    h.drivers.push_back([&](QDialog *list) {
        EXPECT_EQ(list->objectName(), QStringLiteral("TForm_EP_Engineeringsn"));
        trigger(list, QStringLiteral("N5"));
        return int(QDialog::Accepted);
    });
    h.drivers.push_back([&](QDialog *line) {
        editor("A1", "BitBtn2", -1);
        trigger(line, QStringLiteral("N1"));
        // The editor is opened by 修改 but saves by 保存新增, so it adds A2 and leaves the row of A1 as
        // it was.
        editor("A2", "BitBtn1", 0);
        trigger(line, QStringLiteral("N2"));
        RowSet &rows = *line->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
        afterAdds = frametest::column(rows, QStringLiteral("sn1"));
        // The third number for a line with a quantity of 2. The client lets it go and the server
        // refuses it.
        editor("A3", "BitBtn2", -1);
        trigger(line, QStringLiteral("N1"));
        refusal = h.last();
        frametest::press(line, QStringLiteral("SpeedButton4"));
        return int(QDialog::Accepted);
    });
    trigger(d.get(), QStringLiteral("N4"));
    EXPECT_EQ(afterAdds, (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
    EXPECT_EQ(refusal, QStringLiteral("序列号大于实际数量，请重新填写！"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from ep_engineeringsn where engineeringid = %1").arg(id)), 2);
    // The goods line keeps its first numbers joined by a comma in the order they were added, which
    // the server writes along with the numbers.
    EXPECT_EQ(server->scalar(QStringLiteral("select sn1 from ep_engineeringdetail where engineeringid = %1").arg(id))
                  .toString(),
              QStringLiteral("A1,A2"));
}

// 工程查询: 反审核 only for a finished order, 删除单据 for an entered or cancelled one;
// deleting takes the row off, un-auditing refreshes it; 客户结算单 of an unsettled
// order says so. A cancelled order whose prepayment stands on the cash account is
// refused with the server's word and keeps its row.
TEST_P(ConstructionDeskTest, QueryDeskUnauditsDeletesAndPrintsSettledOrdersOnly)
{
    const qint64 reason = server->insert("insert into aa_cancel (name) values ('客户不做了')", {}, "cancelid");
    // One order in each state that decides the two commands, and two cancelled ones, of which the
    // last gets money on it.
    const qint64 finished = order(QStringLiteral("GC4"), 4);
    const qint64 entered = order(QStringLiteral("GC0"), 0);
    const qint64 cancelled = order(QStringLiteral("GC20"), 20);
    const qint64 building = order(QStringLiteral("GC2"), 2);
    const qint64 prepaid = order(QStringLiteral("GC21"), 20);
    server->exec(QStringLiteral("update ep_engineering set cancelid = %1 where engineeringid in (%2, %3)")
                     .arg(reason)
                     .arg(cancelled)
                     .arg(prepaid));
    const qint64 till =
        server->insert("insert into aa_chargeaccount (name, amount) values ('现金', 300)", {}, "chargeaccountid");
    // The payment is entered on the order and in the cash journal, as a real prepayment would
    // leave them. The journal line is what must survive the refused delete.
    server->exec("update ep_engineering set payamount = 300 where engineeringid = ?", {prepaid});
    server->exec(
        "insert into ac_accountjournal (chargeaccountid, amount, family, kind, billid) values (?, 300, 7, 0, ?)",
        {till, prepaid});
    auto q = open<frames::PagedList>(QStringLiteral("TForm_EP_Engineering_Query2"));
    ASSERT_TRUE(q);
    auto *scope = q->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    ASSERT_TRUE(scope);
    // The desk opens on a narrower scope; 全部业务 brings the five orders together so that each can be
    // located in turn.
    scope->setCurrentIndex(scope->findText(QStringLiteral("全部业务")));
    emit scope->activated(scope->currentIndex());
    RowSet &rows = q->rows();
    ASSERT_EQ(rows.rowCount(), 5);
    // The prepaid order may be deleted as far as the menu goes. The client knows the state and not
    // the money, so the refusal has to come from the server.
    const struct {
        qint64 order;
        bool unaudit, remove;
    } cases[] = {{finished, true, false},
                 {entered, false, true},
                 {cancelled, false, true},
                 {building, false, false},
                 {prepaid, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.order);
        ASSERT_TRUE(rows.locate(u"engineeringid", c.order));
        EXPECT_EQ(frametest::enabled(q.get(), QStringLiteral("N5")), c.unaudit);
        EXPECT_EQ(frametest::enabled(q.get(), QStringLiteral("N1")), c.remove);
    }

    ASSERT_TRUE(rows.locate(u"engineeringid", cancelled));
    trigger(q.get(), QStringLiteral("MenuItem1"));
    EXPECT_EQ(h.last(), QStringLiteral("此工程单尚未结算，请先结算！"));

    ASSERT_TRUE(rows.locate(u"engineeringid", entered));
    h.answers.push_back(QMessageBox::Yes);
    trigger(q.get(), QStringLiteral("N1"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from ep_engineering where engineeringid = %1").arg(entered)), 0)
        << h.texts().join('|').toStdString();
    // Four rows are left: the deleted one is gone from the list and the others were not touched.
    EXPECT_EQ(rows.rowCount(), 4);

    ASSERT_TRUE(rows.locate(u"engineeringid", prepaid));
    h.answers.push_back(QMessageBox::Yes);
    trigger(q.get(), QStringLiteral("N1"));
    EXPECT_EQ(h.last(), QStringLiteral("工程单【GC21】已收款，不能删除！"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from ep_engineering where engineeringid = %1").arg(prepaid)), 1);
    // The journal line still stands, so the refused delete has undone nothing of the payment.
    EXPECT_EQ(count("select count(*) from ac_accountjournal"), 1);
    EXPECT_EQ(rows.rowCount(), 4);
    // The refused order stays current, so the user is still on the row the message speaks of.
    EXPECT_EQ(rows.fieldValue(u"engineeringid").toLongLong(), prepaid);

    ASSERT_TRUE(rows.locate(u"engineeringid", finished));
    h.answers.push_back(QMessageBox::Yes);
    trigger(q.get(), QStringLiteral("N5"));
    // Un-auditing leads back to state 3, the audit, and not to construction. The row stays in the
    // list because this desk shows orders of every state.
    EXPECT_EQ(count(QStringLiteral("select billstate from ep_engineering where engineeringid = %1").arg(finished)), 3)
        << h.texts().join('|').toStdString();
    EXPECT_EQ(rows.fieldValue(u"engineeringid").toLongLong(), finished);
    EXPECT_EQ(rows.fieldValue(u"billstate").toInt(), 3);
}

// A number whose save's answer is lost after the server filed it, changed before it is
// saved again: the same save, refused, and one number stands.
TEST_P(ConstructionDeskTest, ANumberChangedAfterItsSavesAnswerWasLostIsNotSavedTwice)
{
    const qint64 id = order(QStringLiteral("GC1"), 2);
    // The same arrangement as for the progress lines: the server files the number while its answer
    // is swallowed on the way back.
    frametest::AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    // Pointed at the relay before the login and before the desk opens, so that the later insert
    // travels through it.
    server->pointClientsAt(relay.port());
    const auto login = [&] { return server->loginAdministrator(*session); };
    ASSERT_TRUE(login());
    auto d = desk();
    ASSERT_TRUE(d);
    QString lost, refused;
    h.drivers.push_back([&](QDialog *list) {
        trigger(list, QStringLiteral("N5"));
        return int(QDialog::Accepted);
    });
    h.drivers.push_back([&](QDialog *line) {
        h.drivers.push_back([&](QDialog *e) {
            auto *sn1 = e->findChild<QLineEdit *>(QStringLiteral("Edit1"));
            sn1->setText(QStringLiteral("L1"));
            // The next insert is the one of the number typed above. Arming the relay earlier could
            // swallow the answer of another insert.
            relay.loseAnswerOf(vendrel::AA_Insert1);
            h.clear();
            frametest::press(e, QStringLiteral("BitBtn2"));
            EXPECT_EQ(relay.lost(), 1);
            lost = h.last();
            EXPECT_TRUE(login());
            // The number is changed between the two attempts. The server still takes the second
            // for the same save and answers that it was already done, so L2 is not filed.
            sn1->setText(QStringLiteral("L2"));
            h.clear();
            frametest::press(e, QStringLiteral("BitBtn2"));
            refused = h.last();
            frametest::press(e, QStringLiteral("BitBtn3"));
            return int(QDialog::Rejected);
        });
        trigger(line, QStringLiteral("N1"));
        frametest::press(line, QStringLiteral("SpeedButton4"));
        return int(QDialog::Accepted);
    });
    trigger(d.get(), QStringLiteral("N4"));
    EXPECT_EQ(lost, lostAnswerText());
    EXPECT_EQ(refused, QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from ep_engineeringsn where engineeringid = %1").arg(id)), 1);
    // The count above would also be 1 if L2 had replaced L1, so the changed number is looked for
    // by itself.
    EXPECT_EQ(count("select count(*) from ep_engineeringsn where sn1 = 'L2'"), 0);
    // The desk is closed while the relay still runs, and the clients then go back to the server's
    // own port.
    d.reset();
    server->pointClientsAt(0);
}

// 添加序列号: numbers typed in full width (an input method's Ａ００１, its ideographic
// blank) show in the line's rows as the server filed them, at once after the save, and an
// edited row's editor holds what was saved, so that it closes without asking to save.
TEST_P(ConstructionDeskTest, SavedSerialNumbersShowAsFiled)
{
    const qint64 id = order(QStringLiteral("GC1"), 2);
    auto d = desk();
    ASSERT_TRUE(d);
    QStringList afterAdd, afterEdit;
    QString boxAfterEdit;
    h.drivers.push_back([&](QDialog *list) {
        trigger(list, QStringLiteral("N5"));
        return int(QDialog::Accepted);
    });
    h.drivers.push_back([&](QDialog *line) {
        RowSet &rows = *line->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
        h.drivers.push_back([&](QDialog *e) {
            // Ａ００１ with an ideographic blank is filed as A001 and Ｂ－１ as B-1. The rows have to
            // show that form at once, without being read again.
            e->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("Ａ００１\u3000"));
            e->findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(QStringLiteral("Ｂ－１"));
            frametest::press(e, QStringLiteral("BitBtn2"));
            return int(QDialog::Accepted);
        });
        trigger(line, QStringLiteral("N1"));
        afterAdd = frametest::column(rows, QStringLiteral("sn1")) + frametest::column(rows, QStringLiteral("sn2"));
        h.drivers.push_back([&](QDialog *e) {
            e->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("Ａ００２"));
            frametest::press(e, QStringLiteral("BitBtn2")); // 保存退出
            // Read after the save has closed the editor. Had the box kept the wide text, it would
            // differ from the saved row and the close would ask whether to save.
            boxAfterEdit = e->findChild<QLineEdit *>(QStringLiteral("Edit1"))->text();
            return int(QDialog::Accepted);
        });
        trigger(line, QStringLiteral("N2"));
        afterEdit = frametest::column(rows, QStringLiteral("sn1"));
        frametest::press(line, QStringLiteral("SpeedButton4"));
        return int(QDialog::Accepted);
    });
    trigger(d.get(), QStringLiteral("N4"));
    EXPECT_EQ(afterAdd, (QStringList{QStringLiteral("A001"), QStringLiteral("B-1")}));
    EXPECT_EQ(afterEdit, QStringList{QStringLiteral("A002")});
    EXPECT_EQ(boxAfterEdit, QStringLiteral("A002"));
    // The question is looked for in all the texts shown so far, as it would appear at the close
    // and not at the end.
    EXPECT_FALSE(h.texts().contains(QStringLiteral("当前数据已更改，是否保存？")))
        << "the saved row closes without a question: " << h.texts().join('|').toStdString();
    EXPECT_EQ(
        server->scalar(QStringLiteral("select sn1 from ep_engineeringsn where engineeringid = %1").arg(id)).toString(),
        QStringLiteral("A002"));
}

// 添加序列号 on a number another clerk changed since the line's rows were read: the save is
// refused with nothing written, the editor shows the number as it is now, and typed again
// over it the change is saved.
TEST_P(ConstructionDeskTest, ANumberChangedByAnotherClerkSinceItWasReadIsRefusedAndReadAgain)
{
    const qint64 id = order(QStringLiteral("GC1"), 2);
    const qint64 line =
        server
            ->scalar(
                QStringLiteral("select engineeringdetailid from ep_engineeringdetail where engineeringid = %1").arg(id))
            .toLongLong();
    server->exec(QStringLiteral("insert into ep_engineeringsn (engineeringid, engineeringdetailid, sn1, sn2) values "
                                "(%1, %2, 'S1', 'T1')")
                     .arg(id)
                     .arg(line));
    // The stored number, read anew at each call, since three different hands write to it in this
    // test.
    const auto sn1 = [&] {
        return server->scalar(QStringLiteral("select sn1 from ep_engineeringsn where engineeringid = %1").arg(id))
            .toString();
    };
    auto d = desk();
    ASSERT_TRUE(d);
    QStringList refused, shownAfter, deleteRefused, rowsAfter;
    QString saved;
    bool openAfterRefusal = false;
    h.drivers.push_back([&](QDialog *list) {
        trigger(list, QStringLiteral("N5"));
        return int(QDialog::Accepted);
    });
    h.drivers.push_back([&](QDialog *lineWindow) {
        h.drivers.push_back([&](QDialog *e) {
            auto *box = e->findChild<QLineEdit *>(QStringLiteral("Edit1"));
            EXPECT_EQ(box->text(), QStringLiteral("S1"));
            // Changed after the editor was opened, so the version held by the line's window is out
            // of date from here on.
            server->exec(QStringLiteral("update ep_engineeringsn set sn1 = 'S2' where engineeringid = %1").arg(id));
            box->setText(QStringLiteral("S3"));
            h.clear();
            frametest::press(e, QStringLiteral("BitBtn2")); // 保存退出
            refused = h.texts();
            // Noted while the driver still runs: the refusal must leave the editor open, or the
            // user could not type his change again.
            openAfterRefusal = e->isVisible();
            // Both boxes are read. The second number was not touched by anybody, and it has to
            // come back as T1 and not empty.
            shownAfter << box->text() << e->findChild<QLineEdit *>(QStringLiteral("Edit2"))->text();
            // The editor now has the version of S2, so the same step that was refused before goes
            // through.
            box->setText(QStringLiteral("S4"));
            h.clear();
            frametest::press(e, QStringLiteral("BitBtn2"));
            return int(QDialog::Accepted);
        });
        trigger(lineWindow, QStringLiteral("N2"));
        saved = sn1();
        // 删除 of the row another clerk changed since: kept, and the rows read again.
        RowSet &rows = *lineWindow->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
        // The row is changed behind the window once more, this time before a delete and not before
        // an edit.
        server->exec(QStringLiteral("update ep_engineeringsn set sn1 = 'S5' where engineeringid = %1").arg(id));
        h.clear();
        h.answers.push_back(QMessageBox::Yes);
        trigger(lineWindow, QStringLiteral("N3"));
        deleteRefused = h.texts();
        rowsAfter = frametest::column(rows, QStringLiteral("sn1"));
        // The first delete was refused and had the rows read again, so the second one carries the
        // current version. The answer Yes has to be given again, as each delete asks for itself.
        h.answers.push_back(QMessageBox::Yes);
        trigger(lineWindow, QStringLiteral("N3"));
        frametest::press(lineWindow, QStringLiteral("SpeedButton4"));
        return int(QDialog::Accepted);
    });
    trigger(d.get(), QStringLiteral("N4"));
    EXPECT_EQ(refused, QStringList{vendrel::billversion::kBillChangedMeanwhile});
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(shownAfter, (QStringList{QStringLiteral("S2"), QStringLiteral("T1")}))
        << "the editor shows the number as the other clerk left it";
    EXPECT_EQ(saved, QStringLiteral("S4"));
    EXPECT_EQ(deleteRefused,
              (QStringList{QStringLiteral("是否确定删除数据？"), vendrel::billversion::kBillChangedMeanwhile}));
    EXPECT_EQ(rowsAfter, QStringList{QStringLiteral("S5")}) << "the line's rows read again";
    EXPECT_EQ(count(QStringLiteral("select count(*) from ep_engineeringsn where engineeringid = %1").arg(id)), 0)
        << "deleted once read again";
}

// 全部删除 takes every number of the line, also while the current row is one added just
// now in 添加序列号; 删除 takes the current one. The line's numbers on the order follow.
TEST_P(ConstructionDeskTest, DeletingTheLinesSerialNumbersTakesThoseAddedJustNow)
{
    const qint64 id = order(QStringLiteral("GC1"), 2);
    const qint64 line =
        count(QStringLiteral("select engineeringdetailid from ep_engineeringdetail where engineeringid = %1").arg(id));
    server->exec(QStringLiteral("insert into ep_engineeringsn (engineeringid, engineeringdetailid, sn1, sn2) "
                                "values (%1, %2, 'A1', '')")
                     .arg(id)
                     .arg(line));
    auto d = desk();
    ASSERT_TRUE(d);
    // The number is captured by value, since the driver that types it runs when the editor opens.
    const auto add = [this](QDialog *line, const QString &sn1) {
        h.drivers.push_back([sn1](QDialog *e) {
            e->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(sn1);
            frametest::press(e, QStringLiteral("BitBtn2"));
            return int(QDialog::Accepted);
        });
        trigger(line, QStringLiteral("N1"));
    };
    QStringList afterOne, afterAll, answers;
    h.drivers.push_back([&](QDialog *list) {
        trigger(list, QStringLiteral("N5"));
        return int(QDialog::Accepted);
    });
    h.drivers.push_back([&](QDialog *line) {
        RowSet &rows = *line->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
        // The row just added becomes the current one, so the delete that follows takes A2 and
        // leaves the A1 that was there from the start.
        add(line, QStringLiteral("A2"));
        h.answers.push_back(QMessageBox::Yes);
        trigger(line, QStringLiteral("N3"));
        answers << h.last();
        afterOne = frametest::column(rows, QStringLiteral("sn1"));
        add(line, QStringLiteral("A3"));
        h.answers.push_back(QMessageBox::Yes);
        // Deleting all while the current row is the A3 added a moment before: A1 has to go as
        // well, so the command must work on the line and not on the row.
        trigger(line, QStringLiteral("N4"));
        answers << h.last();
        afterAll = frametest::column(rows, QStringLiteral("sn1"));
        frametest::press(line, QStringLiteral("SpeedButton4"));
        return int(QDialog::Accepted);
    });
    trigger(d.get(), QStringLiteral("N4"));
    EXPECT_EQ(answers, (QStringList{QStringLiteral("是否确定删除数据？"), QStringLiteral("是否确定删除所有数据？")}));
    EXPECT_EQ(afterOne, QStringList{QStringLiteral("A1")});
    EXPECT_EQ(afterAll, QStringList());
    EXPECT_EQ(count(QStringLiteral("select count(*) from ep_engineeringsn where engineeringid = %1").arg(id)), 0);
    // The joined numbers on the goods line are empty again, as the server keeps them in step with
    // the numbers deleted.
    EXPECT_EQ(server->scalar(QStringLiteral("select sn1 from ep_engineeringdetail where engineeringid = %1").arg(id))
                  .toString(),
              QString());
}

VENDREL_LIVE_BACKENDS(ConstructionDeskTest);

// The guarantee money: a text that is no number or a negative one is 0; only what
// changed is sent, the amount first; an order without a stored day always sends the day.
TEST(EngineeringGuarantee, AmountRuleAndChanges)
{
    // A thousands comma is dropped and full-width figures are folded, so "1,200" is kept as 1200
    // and １２．５ as 12.5. A unit after the figure makes the text no number: "12元" gives 0 and not
    // 12.
    const struct {
        const char *typed, *kept;
    } amounts[] = {{"abc", "0"},      {"-5", "0"},          {"", "0"},    {"12.5", "12.5"}, {"0", "0"},
                   {"1,200", "1200"}, {"１２．５", "12.5"}, {"12元", "0"}};
    for (const auto &a : amounts)
        EXPECT_EQ(guaranteeAmount(QString::fromUtf8(a.typed)), QString::fromUtf8(a.kept)) << a.typed;

    const QDate stored(2026, 3, 1), other(2026, 4, 30);
    // An empty stored amount differs from a typed 0, so the 0 is sent. The second case has an
    // unchanged amount but no stored day, and the day shown is sent so that the order gets one.
    const struct {
        const char *storedAmount;
        QDate storedDay;
        const char *amount;
        QDate day;
        const char *set;
    } cases[] = {
        {"100", stored, "100", stored, ""},
        {"100", QDate(), "100", other, "guaranteedate='2026-04-30'"},
        {"100", stored, "0", stored, "guarantee=0"},
        {"", stored, "0", stored, "guarantee=0"},
        {"100", stored, "250", other, "guarantee=250,guaranteedate='2026-04-30'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(guaranteeChanges(QString::fromUtf8(c.storedAmount), c.storedDay, QString::fromUtf8(c.amount), c.day),
                  QString::fromUtf8(c.set))
            << c.storedAmount << " " << c.amount;
}

namespace {

// The audit desk, built on the construction fixture because some of its tests open both desks over
// the same orders and use the same scripted answers.
class AuditDeskTest : public ConstructionDeskTest {
protected:
    std::unique_ptr<frames::PagedList> audit() { return open<frames::PagedList>(QStringLiteral("TForm_EP_Finish")); }
    // The state straight from the table, so it holds also for an order that has left the desk.
    int stateOf(qint64 id)
    {
        return int(count(QStringLiteral("select billstate from ep_engineering where engineeringid = %1").arg(id)));
    }
};

} // namespace

// The construction desk opens its grid with the order's state and shows its maker
// twice, before the customer and after the invoice number; the audit desk shows the
// invoice number after the address; the audit and query desks show who finished the
// construction after the technicians.
TEST_P(AuditDeskTest, TheDesksShowStateMakerAndInvoiceNumber)
{
    // Its key is needed twice, for the log line and to find it on the query desk, while the order
    // in construction is only listed.
    const qint64 inAudit = order(QStringLiteral("GC2"), 3);
    for (const qint64 id : {order(QStringLiteral("GC1"), 2), inAudit})
        server->exec("update ep_engineering set opid = ?, invoiceno = 'FP-7' where engineeringid = ?", {salesman, id});
    // The finisher is not a column of the order: he is taken from the log line 施工完成 of the order,
    // which has to carry the engineering flag 29.
    server->exec("insert into xt_oplog (billid, logflag, billcode, opid, opdate, opcontent) values "
                 "(?, 29, 'GC2', ?, current_timestamp, '施工完成')",
                 {inAudit, salesman});
    // The visible columns of the current row from left to right, as "title=value". Comparing the
    // two together tells apart columns that share a title or a value.
    const auto shown = [](frames::PagedList &desk) {
        const DataGrid *grid = desk.grid();
        QStringList out;
        for (const int c : grid->visibleColumns())
            out << grid->column(c).title + QLatin1Char('=') +
                       grid->view()->model()->index(desk.rows().currentRow(), c).data().toString();
        return out;
    };
    auto construction = desk();
    ASSERT_TRUE(construction);
    ASSERT_EQ(construction->rows().rowCount(), 1);
    const QStringList c = shown(*construction);
    EXPECT_EQ(c.value(0), QStringLiteral("单据状态=待施工"));
    EXPECT_EQ(c.count(QStringLiteral("制单人=业务甲")), 2) << c.join('|').toStdString();
    // The maker appears twice, so the last of the two is looked up, and it has to stand directly
    // after the invoice number.
    EXPECT_EQ(c.lastIndexOf(QStringLiteral("制单人=业务甲")), c.indexOf(QStringLiteral("发票号码=FP-7")) + 1);

    auto finish = audit();
    ASSERT_TRUE(finish);
    ASSERT_EQ(finish->rows().rowCount(), 1);
    const QStringList a = shown(*finish);
    EXPECT_EQ(a.indexOf(QStringLiteral("发票号码=FP-7")), a.indexOf(QStringLiteral("地址=")) + 1)
        << a.join('|').toStdString();
    // The technician is empty here, which is why his entry ends at the equals sign; the finisher
    // has to be the very next column.
    EXPECT_EQ(a.indexOf(QStringLiteral("完工审核人=业务甲")), a.indexOf(QStringLiteral("技术员=")) + 1)
        << a.join('|').toStdString();

    auto query = open<frames::PagedList>(QStringLiteral("TForm_EP_Engineering_Query2"));
    ASSERT_TRUE(query);
    ASSERT_TRUE(query->rows().locate(u"engineeringid", inAudit));
    const QStringList q = shown(*query);
    EXPECT_EQ(q.indexOf(QStringLiteral("完工审核人=业务甲")), q.indexOf(QStringLiteral("技术员=")) + 1)
        << q.join('|').toStdString();
}

// A cancelled order can only be passed; 返回施工 sends the order back to construction
// and takes its row off the desk.
TEST_P(AuditDeskTest, CancelledOrdersOnlyPassAndBackToConstructionLeavesTheDesk)
{
    const qint64 reason = server->insert("insert into aa_cancel (name) values ('客户不做了')", {}, "cancelid");
    const qint64 kept = order(QStringLiteral("GC1"), 3);
    const qint64 cancelled = order(QStringLiteral("GC2"), 3);
    order(QStringLiteral("GC3"), 2);
    // A cancel reason on an order in audit is what marks it as cancelled; its state is 3 like that
    // of the other.
    server->exec(QStringLiteral("update ep_engineering set cancelid = %1 where engineeringid = %2").arg(reason).arg(cancelled));
    auto d = audit();
    ASSERT_TRUE(d);
    RowSet &rows = d->rows();
    ASSERT_EQ(rows.rowCount(), 2);

    // Passing stays open for both orders. The three other commands are closed for the cancelled
    // one, since it cannot go back to construction once its cancelling is under audit.
    const struct {
        qint64 order;
        bool open;
    } cases[] = {{cancelled, false}, {kept, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.order);
        ASSERT_TRUE(rows.locate(u"engineeringid", c.order));
        EXPECT_TRUE(frametest::enabled(d.get(), QStringLiteral("N1")));
        for (const char *name : {"N3", "N7", "N2"})
            EXPECT_EQ(frametest::enabled(d.get(), QString::fromLatin1(name)), c.open) << name;
    }

    ASSERT_TRUE(rows.locate(u"engineeringid", kept));
    // The command asks first, and No leaves the order in the audit.
    h.answers.push_back(QMessageBox::No);
    trigger(d.get(), QStringLiteral("N3"));
    EXPECT_EQ(stateOf(kept), 3);
    h.answers.push_back(QMessageBox::Yes);
    trigger(d.get(), QStringLiteral("N3"));
    EXPECT_EQ(stateOf(kept), 2) << h.texts().join('|').toStdString();
    EXPECT_EQ(frametest::column(rows, QStringLiteral("billcode")), QStringList{QStringLiteral("GC2")});
    // With its row gone the cancelled order has become the current one, and the command has to be
    // closed again without a click on the list.
    EXPECT_FALSE(frametest::enabled(d.get(), QStringLiteral("N3")));
}

// 审核通过 lists the current order marked; passing it finishes the order and takes its
// row off the desk.
TEST_P(AuditDeskTest, PassingTheCurrentOrderFinishesIt)
{
    const qint64 first = order(QStringLiteral("GC1"), 3);
    const qint64 second = order(QStringLiteral("GC2"), 3);
    auto d = audit();
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->rows().locate(u"engineeringid", first));
    QStringList listed, ticked;
    h.drivers.push_back([&](QDialog *dlg) {
        auto *dialog = qobject_cast<frames::ServiceBatchDialog *>(dlg);
        EXPECT_TRUE(dialog);
        if (!dialog)
            return 0;
        // The order the desk stood on and no other, already marked, so confirming at once passes
        // just that one.
        listed = frametest::column(dialog->rows(), QStringLiteral("billcode"));
        for (int r : dialog->markedRows())
            ticked << dialog->billCode(r);
        trigger(dialog, QStringLiteral("confirm"));
        return dialog->result();
    });
    trigger(d.get(), QStringLiteral("N1"));
    EXPECT_EQ(listed, QStringList{QStringLiteral("GC1")});
    EXPECT_EQ(ticked, QStringList{QStringLiteral("GC1")});
    EXPECT_EQ(stateOf(first), 4) << h.texts().join('|').toStdString();
    // The second order was in the audit too and was not passed along with the first.
    EXPECT_EQ(stateOf(second), 3);
    EXPECT_EQ(frametest::column(d->rows(), QStringLiteral("billcode")), QStringList{QStringLiteral("GC2")});
}

// 质保金: the amount typed is saved with the picked day and written into the desk's row;
// letters are saved as 0; unchanged values with a stored day send nothing.
TEST_P(AuditDeskTest, GuaranteeMoneyIsSavedAndWrittenBack)
{
    const qint64 id = order(QStringLiteral("GC1"), 3);
    auto d = audit();
    ASSERT_TRUE(d);
    QDate picked;
    h.drivers.push_back([&](QDialog *dlg) {
        dlg->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("500"));
        auto *day = dlg->findChild<QDateEdit *>(QStringLiteral("DateTimePicker1"));
        day->setDate(QDate(2027, 6, 30));
        // The date is read back from the picker, so that a limit that moved the day would show
        // here and not as a wrong value in the table.
        picked = day->date();
        frametest::press(dlg, QStringLiteral("BitBtn1"));
        return int(QDialog::Accepted);
    });
    trigger(d.get(), QStringLiteral("N2"));
    EXPECT_EQ(picked, QDate(2027, 6, 30));
    EXPECT_EQ(count(QStringLiteral("select guarantee from ep_engineering where engineeringid = %1").arg(id)), 500)
        << h.texts().join('|').toStdString();
    EXPECT_EQ(d->rows().fieldValue(u"guarantee").toDouble(), 500);
    // The day is compared in the desk's row, which the dialog writes back together with the
    // amount.
    EXPECT_EQ(d->rows().fieldValue(u"guaranteedate").toDate(), QDate(2027, 6, 30));

    // Shown again with the stored values: nothing changed, nothing sent.
    server->exec(QStringLiteral("update ep_engineering set guarantee = 7 where engineeringid = %1").arg(id));
    QString shown;
    h.drivers.push_back([&](QDialog *dlg) {
        shown = dlg->findChild<QLineEdit *>(QStringLiteral("Edit1"))->text();
        frametest::press(dlg, QStringLiteral("BitBtn1"));
        return int(QDialog::Accepted);
    });
    trigger(d.get(), QStringLiteral("N2"));
    // The dialog takes its amount from the desk's row and not from the table, so it shows 500
    // although 7 is stored.
    EXPECT_EQ(shown, QStringLiteral("500"));
    EXPECT_EQ(count(QStringLiteral("select guarantee from ep_engineering where engineeringid = %1").arg(id)), 7);

    h.drivers.push_back([&](QDialog *dlg) {
        dlg->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("abc"));
        frametest::press(dlg, QStringLiteral("BitBtn1"));
        return int(QDialog::Accepted);
    });
    trigger(d.get(), QStringLiteral("N2"));
    // Letters count as 0, and that 0 differs from the 500 shown, so it is sent and written into
    // the row.
    EXPECT_EQ(count(QStringLiteral("select guarantee from ep_engineering where engineeringid = %1").arg(id)), 0);
    EXPECT_EQ(d->rows().fieldValue(u"guarantee").toDouble(), 0);
}

// An amount typed with more places than the money is kept with is stored to the cent;
// the desk's row shows what was stored, and the dialog shown again offers that.
TEST_P(AuditDeskTest, GuaranteeMoneyShowsTheCentsItIsStoredWith)
{
    const qint64 id = order(QStringLiteral("GC1"), 3);
    auto d = audit();
    ASSERT_TRUE(d);
    const auto stored = [&] {
        return server->scalar("select guarantee from ep_engineering where engineeringid = ?", {id}).toDouble();
    };
    // Rounded half up to the cent: 12.345 becomes 12.35 and 1,200.125 becomes 1200.13 after its
    // comma is dropped, while 0.004 falls to 0 and 99.999 rises to 100.
    const struct {
        const char *typed;
        double kept;
    } cases[] = {{"12.345", 12.35}, {"0.004", 0}, {"1,200.125", 1200.13}, {"99.999", 100}};
    for (const auto &c : cases) {
        h.drivers.push_back([&](QDialog *dlg) {
            dlg->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QString::fromUtf8(c.typed));
            frametest::press(dlg, QStringLiteral("BitBtn1"));
            return int(QDialog::Accepted);
        });
        trigger(d.get(), QStringLiteral("N2"));
        EXPECT_DOUBLE_EQ(stored(), c.kept) << c.typed << " " << h.texts().join('|').toStdString();
        // The row has to show the rounded amount. With the typed one in it, the next dialog would
        // offer a figure the order does not hold.
        EXPECT_DOUBLE_EQ(d->rows().fieldValue(u"guarantee").toDouble(), c.kept) << c.typed;
    }

    QString shown;
    h.drivers.push_back([&](QDialog *dlg) {
        shown = dlg->findChild<QLineEdit *>(QStringLiteral("Edit1"))->text();
        // Left without saving, as only the amount offered is of interest: the 100 stored last and
        // not the 99.999 typed.
        frametest::press(dlg, QStringLiteral("BitBtn2"));
        return int(QDialog::Rejected);
    });
    trigger(d.get(), QStringLiteral("N2"));
    EXPECT_EQ(shown, QStringLiteral("100"));
}

// 打印 of the audit desk needs its print right (工程审核's 打印); with it the contract
// print is offered.
TEST_P(AuditDeskTest, PrintingNeedsTheAuditDesksPrintRight)
{
    order(QStringLiteral("GC1"), 3);
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        // The first right alone opens the desk; 3100110 is the one that adds printing.
        QStringList rights{QStringLiteral("3100102")};
        if (allowed)
            rights << QStringLiteral("3100110");
        // Each round logs in under a name of its own, so that the operator of the first round does
        // not bring his rights into the second.
        loginOperator(rights, allowed ? QStringLiteral("审核乙") : QStringLiteral("审核甲"));
        auto d = audit();
        ASSERT_TRUE(d);
        auto *action = d->findChild<QAction *>(QStringLiteral("MenuItem1"));
        // The menu is reached as the parent of its action. It opens only when the right is there,
        // so its visibility shows what the button did.
        QWidget *menu = action ? qobject_cast<QWidget *>(action->parent()) : nullptr;
        ASSERT_TRUE(menu);
        h.clear();
        frametest::press(d.get(), QStringLiteral("SpeedButton1"));
        EXPECT_EQ(menu->isVisible(), allowed);
        if (allowed)
            EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
        else
            EXPECT_EQ(h.last(), QStringLiteral("您没有此项权限，请联系管理员！"));
        // A popup left open would stay in front when the desk of the next round is opened.
        menu->hide();
    }
}

// 合同单 of an empty confirm or audit desk prints nothing and says nothing.
TEST_P(AuditDeskTest, TheContractOfAnEmptyDeskPrintsNothing)
{
    for (const char *form : {"TForm_EP_Engineering_Query", "TForm_EP_Finish"}) {
        SCOPED_TRACE(form);
        auto d = open<frames::PagedList>(QString::fromLatin1(form));
        ASSERT_TRUE(d);
        // No orders were made, so both desks are empty; the command is triggered all the same and
        // must find no current row without complaint.
        ASSERT_TRUE(d->rows().isEmpty());
        h.clear();
        trigger(d.get(), QStringLiteral("MenuItem1"));
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    }
}

// 修改单据 on the audit desk (action 200): the customer and the information-fee party are
// locked (the dialog starts in 联系人), the goods give no serials, the rest is saved.
TEST_P(AuditDeskTest, HeaderEditFromAuditLocksTheParties)
{
    const qint64 id = order(QStringLiteral("GC1"), 3);
    auto d = audit();
    ASSERT_TRUE(d);
    // Both start as true, so a driver that did not run leaves them so and the expectations below
    // fail.
    bool customer = true, infoParty = true;
    QString focused, afterDate;
    h.drivers.push_back([&](QDialog *dlg) {
        customer = dlg->findChild<QWidget *>(QStringLiteral("BoxCustomer"))->isEnabled();
        focused = dlg->focusWidget() ? dlg->focusWidget()->objectName() : QString();
        infoParty = dlg->findChild<QWidget *>(QStringLiteral("BoxProviderinfo"))->isEnabled();
        auto *date = dlg->findChild<QWidget *>(QStringLiteral("DB_BillDateTime"));
        date->setFocus();
        // Enter in the date would lead to the customer next. He is locked here, so it has to go on
        // to the contact, or the focus would be lost on a closed box.
        QTest::keyClick(date, Qt::Key_Return);
        afterDate = dlg->focusWidget() ? dlg->focusWidget()->objectName() : QString();
        auto *goods = dlg->findChild<DataGrid *>(QStringLiteral("DBGridEh2"));
        EXPECT_EQ(goods->rowSet()->rowCount(), 1);
        // A double click on a goods row would open its serial numbers in construction. Under the
        // audit's action it opens nothing, as the list of dialogs run shows below.
        emit goods->view()->doubleClicked(goods->view()->model()->index(0, 0));
        // The shop number is not locked. Saving it shows that the dialog still writes the fields
        // that stay open while the parties are closed.
        dlg->findChild<QLineEdit *>(QStringLiteral("Edit5"))->setText(QStringLiteral("SC-2"));
        frametest::press(dlg, QStringLiteral("BitBtn1"));
        return int(QDialog::Accepted);
    });
    trigger(d.get(), QStringLiteral("N11"));
    EXPECT_FALSE(customer);
    EXPECT_FALSE(infoParty);
    EXPECT_EQ(focused, QStringLiteral("Edit7")) << "the locked customer passed over: 联系人 first";
    EXPECT_EQ(afterDate, QStringLiteral("Edit7")) << "Enter in 签订日期 passes over the locked customer too";
    EXPECT_EQ(h.dialogsRun, QStringList{QStringLiteral("TForm_EP_EditBill")}) << "no serials under 200";
    EXPECT_EQ(server->scalar(QStringLiteral("select shopno from ep_engineering where engineeringid = %1").arg(id))
                  .toString(),
              QStringLiteral("SC-2"))
        << h.texts().join('|').toStdString();
}

// The third suite, instantiated for itself like the two before it; without this line the tests of
// the audit desk would not run.
VENDREL_LIVE_BACKENDS(AuditDeskTest);
