// SPDX-License-Identifier: GPL-3.0-or-later
#include "billdata.h"
#include "stockbilldata.h"

#include <QDate>
#include <QDateTime>

namespace vendrel::print::test {

namespace {

using Value = std::pair<const char *, QVariant>;

// Derives the column type from the C++ type a sample value was written with, so the spelling of a
// literal counts: 2.5 and double(i) make a Decimal column, a bare 9 an Integer one, QDate a Date
// and QDateTime a DateTime. Whatever is not listed becomes a String, which takes in text but would
// also take a bool.
FieldType typeOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double: return FieldType::Decimal;
    case QMetaType::LongLong:
    case QMetaType::Int: return FieldType::Integer;
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QDateTime: return FieldType::DateTime;
    default: return FieldType::String;
    }
}

// Builds a packet of one row, filling columns and values in the same pass so that column k
// describes value k. Names are not checked: joining two lists that share a name would give two
// columns of that name, so the header lists added together below must keep their names apart.
RowPacket oneRow(const QVector<Value> &values)
{
    RowPacket p;
    QVector<QVariant> row;
    for (const auto &[name, v] : values) {
        // The type and the 100 or 0 follow the value's type, not its content. QString() is still a
        // QString, so an empty remark becomes a String column with 100, just like a filled one.
        p.fields.append({QString::fromLatin1(name), typeOf(v), v.typeId() == QMetaType::QString ? 100 : 0});
        row << v;
    }
    p.rows = {row};
    return p;
}

// Stacks one-row packets into a table. The first packet supplies the columns; later ones add their
// values without any comparison, so every row of a table must list the same names in the same
// order, or its values would stand under the wrong columns.
void append(RowPacket &all, const RowPacket &one)
{
    // No columns means no row has been added yet. A table built with a row count of 0 never
    // reaches this point and ends with neither columns nor rows.
    if (all.fields.isEmpty())
        all.fields = one.fields;
    all.rows += one.rows;
}

// The columns the bills share: who made and audited it, department and salesman.
QVector<Value> people()
{
    // A bill whose own list already holds one of these names must not be joined with this list.
    // The repair orders and the settlement name by_op themselves and leave it out.
    return {{"by_op", QStringLiteral("王制单")},
            {"by_emp", QStringLiteral("李审核")},
            {"by_department", QStringLiteral("零售部")},
            {"by_salesman", QStringLiteral("赵业务")}};
}

// Contact columns without the by_ prefix. A header that brings its own adr, as the purchase order
// does, would get that column twice if it were joined with these.
QVector<Value> customer()
{
    return {{"by_customer", QStringLiteral("张三家电")},
            {"linkman", QStringLiteral("张三")},
            {"phone", QStringLiteral("13900001111")},
            {"adr", QStringLiteral("杭州市西湖区文三路8号")}};
}

// Goods rows for the sales side and for deliveries. The flag chooses the tail of the row for the
// whole table, amounts or the number of a referred bill, so the columns stay equal from row to row
// as append needs.
RowPacket goodsRows(int rows, bool priced)
{
    RowPacket all;
    // Counting from 1 gives quantities 1 to n with the sum n × (n + 1) / 2. For 45 rows that is
    // 1035, the figure behind the fixed header totals further down.
    for (int i = 1; i <= rows; ++i) {
        // The number is padded to at least three digits: row 7 is "G007", while row 1000 stays
        // whole as "G1000".
        QVector<Value> v{{"by_goodsno", QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0'))},
                         {"by_goodsname", QStringLiteral("商品%1").arg(i)},
                         {"by_goodsmodal", QStringLiteral("KF-%1").arg(i)},
                         {"by_goodsunit", QStringLiteral("台")},
                         {"by_goodsstore", QStringLiteral("主仓")},
                         {"qty", double(i)},
                         {"remark", QString()}};
        // Row 4 has amount 10, tax 1 and goodsamount 11. A double holds multiples of a quarter
        // exactly, so the sums carry no rounding error: 45 rows give 2587.5 + 258.75 = 2846.25,
        // with 22.5 of subsidy beside it.
        if (priced)
            v << Value{"newprice", 2.5} << Value{"amount", 2.5 * i} << Value{"taxamount", 0.25 * i}
              << Value{"goodsamount", 2.75 * i} << Value{"subsidy", 0.5};
        else
            v << Value{"by_referbillcode", QStringLiteral("XS-%1").arg(i)};
        append(all, oneRow(v));
    }
    return all;
}

// Joins the order's own columns, the customer and the people into the single row of data set 1.
// The row count affects data set 2 alone.
report::ReportData order(int rows)
{
    QVector<Value> h{{"billcode", QStringLiteral("DD-0001")},
                     {"billdate", QDate(2024, 5, 6)},
                     {"revdate", QDate(2024, 5, 9)},
                     {"contractno", QStringLiteral("HT-7")},
                     {"by_chargetype", QStringLiteral("现金")},
                     {"remark", QStringLiteral("周末送达")}};
    report::ReportData d;
    d.set(report::dataSetName(1), oneRow(h + customer() + people()));
    d.set(report::dataSetName(2), goodsRows(rows, true));
    return d;
}

// A return differs from a sale in its bill number only, "XT-0001" against "XS-0001". Its
// quantities and amounts stay positive.
report::ReportData sale(int rows, bool back)
{
    // The two amounts at the end of this list are fixed and fit 45 goods rows: goodsamount 2846.25
    // less discount 823.25 less subsidy 22.5 leaves 2000.5 due. With another row count the header
    // stays as it is and no longer agrees with the rows.
    QVector<Value> h{{"billcode", back ? QStringLiteral("XT-0001") : QStringLiteral("XS-0001")},
                     {"billdate", QDate(2024, 5, 6)},
                     {"by_saletype", QStringLiteral("普通销售")},
                     {"by_billstate", QStringLiteral("已审核")},
                     {"by_shop", QStringLiteral("银泰商场")},
                     {"by_chargetype", QStringLiteral("现金")},
                     {"by_invoice", QStringLiteral("普通发票")},
                     {"invoiceno", QStringLiteral("FP-9")},
                     {"remark", QStringLiteral("周末送达")},
                     {"discamount", 823.25},
                     {"by_dueamount", 2000.5}};
    report::ReportData d;
    d.set(report::dataSetName(1), oneRow(h + customer() + people()));
    d.set(report::dataSetName(2), goodsRows(rows, true));
    return d;
}

// The purchase bills' header as query 39 (orders) or 41 (receipts and returns) names it.
QVector<Value> purchaseHeader()
{
    // The remark comes from here, so a bill joined with this list must not name one again. There
    // is no adr, which leaves the purchase order free to add its own.
    return {{"by_provider", QStringLiteral("美的电器有限公司")},
            {"by_chargetype", QStringLiteral("转账")},
            {"by_traffic", QStringLiteral("汽运")},
            {"by_billstate", QStringLiteral("已审核")},
            {"remark", QStringLiteral("周末送达")}};
}

// Goods rows of a purchase bill: qty i at 2.5, tax 0.25 × i, rebate 0.1 × i.
RowPacket purchaseRows(int rows, bool bill)
{
    RowPacket all;
    for (int i = 1; i <= rows; ++i) {
        // The price columns agree with one another: newprice is oldprice × disc, and taxamount is
        // amount × taxrate. Row 10 has amount 25, tax 2.5 and goodsamount 27.5.
        QVector<Value> v{{"by_goodsno", QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0'))},
                         {"by_goodsname", QStringLiteral("商品%1").arg(i)},
                         {"by_goodsmodal", QStringLiteral("KF-%1").arg(i)},
                         {"by_goodsunit", QStringLiteral("台")},
                         {"by_goodsstore", QStringLiteral("主仓")},
                         {"qty", double(i)},
                         {"oldprice", 2.5},
                         {"disc", 1.0},
                         {"newprice", 2.5},
                         {"amount", 2.5 * i},
                         {"taxrate", 0.1},
                         {"taxamount", 0.25 * i},
                         {"goodsamount", 2.75 * i},
                         {"remark", QString()}};
        // Receipts and returns carry a rebate column that orders lack; row 10 gets 1.0. It is
        // added last, so the columns before it keep their places in both kinds.
        if (bill)
            v << Value{"rebatesamount", 0.1 * i};
        append(all, oneRow(v));
    }
    return all;
}

// Takes the goods rows without rebates and has no payable in its header, so nothing in data set 1
// depends on the row count.
report::ReportData purchaseOrder(int rows)
{
    QVector<Value> h{{"billcode", QStringLiteral("CD-0001")},
                     {"billdate", QDate(2024, 5, 6)},
                     {"revdate", QDate(2024, 5, 20)},
                     {"contractno", QStringLiteral("HT-7")},
                     {"adr", QStringLiteral("杭州市余杭区仓前街道5号")}};
    report::ReportData d;
    d.set(report::dataSetName(1), oneRow(h + purchaseHeader() + people()));
    d.set(report::dataSetName(2), purchaseRows(rows, false));
    return d;
}

// The payable is the rows' total less their rebates: 2846.25 − 103.50 for 45 rows.
report::ReportData purchase(int rows, bool back)
{
    double total = 0;
    // 2.65 is the goodsamount of 2.75 per unit less the rebate of 0.1. Three rows give 2.65 + 5.30
    // + 7.95 = 15.90. Since 2.65 has no exact binary form, the sum should be compared after
    // rounding to cents.
    for (int i = 1; i <= rows; ++i)
        total += 2.65 * i;
    // The total is summed before this list because the header row holds it. The flag changes the
    // bill number and the type text; payamount stays 500 for every row count.
    QVector<Value> h{{"billcode", back ? QStringLiteral("CT-0001") : QStringLiteral("CR-0001")},
                     {"billdate", QDate(2024, 5, 6)},
                     {"by_billtype", back ? QStringLiteral("采购退货") : QStringLiteral("采购入库")},
                     {"by_invoice", QStringLiteral("增值税发票")},
                     {"invoiceno", QStringLiteral("FP-9")},
                     {"payamount", 500.0},
                     {"chargedate", QDate(2024, 6, 6)},
                     {"disc", 1.0},
                     {"totalamount", total}};
    report::ReportData d;
    d.set(report::dataSetName(1), oneRow(h + purchaseHeader() + people()));
    d.set(report::dataSetName(2), purchaseRows(rows, true));
    return d;
}

// A cash bill as query 46 names it, its settlement rows as query 45: row i settles
// 2.5 × i of the item "XS-i" of 10 × i.
report::ReportData cash(int rows, bool payment)
{
    // by_amount is fixed to fit 45 rows: they settle 2.5 × 1035 = 2587.5, and the discount of 12.5
    // brings that to 2575. The flag selects the number and the type text, while the amounts are
    // the same for receipt and payment.
    QVector<Value> h{{"billcode", payment ? QStringLiteral("FK-0001") : QStringLiteral("SK-0001")},
                     {"billdate", QDate(2024, 5, 6)},
                     {"by_billtype", payment ? QStringLiteral("应付款") : QStringLiteral("应收款")},
                     {"by_billstate", QStringLiteral("已审核")},
                     {"by_company", QStringLiteral("张三家电")},
                     {"by_chargetype", QStringLiteral("转账")},
                     {"by_chargeaccount", QStringLiteral("工行基本户")},
                     {"by_chargeitem", QStringLiteral("货款")},
                     {"by_invoice", QStringLiteral("普通发票")},
                     {"invoiceno", QStringLiteral("FP-9")},
                     {"checkno", QStringLiteral("ZP-3")},
                     {"docno", QStringLiteral("PZ-4")},
                     {"discamount", 12.5},
                     {"by_amount", 2575.0},
                     {"remark", QStringLiteral("周末送达")}};
    // Nothing was settled before, so by_shouldamount equals by_totalamount: row 4 has 40 open and
    // settles 10 of it. by_billcode reads "商品4" there, the same text the goods rows carry as
    // by_goodsname.
    RowPacket all;
    for (int i = 1; i <= rows; ++i)
        append(all, oneRow({{"by_billtype", payment ? QStringLiteral("采购入库") : QStringLiteral("销售出库")},
                            {"by_billcode", QStringLiteral("商品%1").arg(i)},
                            {"by_op", QStringLiteral("王制单")},
                            {"by_billdate", QDate(2024, 5, 1)},
                            {"by_totalamount", 10.0 * i},
                            {"by_referamount", 0.0},
                            {"by_shouldamount", 10.0 * i},
                            {"amount", 2.5 * i},
                            {"by_remark", QString()}}));
    report::ReportData d;
    d.set(report::dataSetName(1), oneRow(h + people()));
    d.set(report::dataSetName(2), all);
    return d;
}

// An other stock-in or stock-out bill as query 70 names it, its rows as query 71: qty i
// at cost 2.5.
report::ReportData inout(int rows, bool out)
{
    // The flag sets three texts, the bill number, the bill type and the kind of movement, and
    // leaves the referred bill alone. Data set 1 has no total, so any row count agrees with it.
    QVector<Value> h{{"billcode", out ? QStringLiteral("CK-0001") : QStringLiteral("RK-0001")},
                     {"billdate", QDate(2024, 5, 6)},
                     {"by_billtype", out ? QStringLiteral("其它出库单") : QStringLiteral("其它入库单")},
                     {"by_billstate", QStringLiteral("已审核")},
                     {"by_inouttype", out ? QStringLiteral("领用出库") : QStringLiteral("盘盈入库")},
                     {"by_referbilltype", QStringLiteral("维修登记")},
                     {"by_referbillcode", QStringLiteral("WX-8")},
                     {"remark", QStringLiteral("周末送达")}};
    // goodsamount is qty × price: row 4 has 10, and 45 rows add up to 2587.5.
    RowPacket all;
    for (int i = 1; i <= rows; ++i)
        append(all, oneRow({{"by_goodsstore", QStringLiteral("主仓")},
                            {"by_goodsno", QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0'))},
                            {"by_goodsname", QStringLiteral("商品%1").arg(i)},
                            {"by_goodsmodal", QStringLiteral("KF-%1").arg(i)},
                            {"by_goodsunit", QStringLiteral("台")},
                            {"qty", double(i)},
                            {"price", 2.5},
                            {"goodsamount", 2.5 * i},
                            {"remark", QString()}}));
    report::ReportData d;
    d.set(report::dataSetName(1), oneRow(h + people()));
    d.set(report::dataSetName(2), all);
    return d;
}

// A transfer bill as query 72 names it, its rows as query 73 (no prices: the audit
// writes the out store's cost): qty i, every row quoting the application "SQ-i".
report::ReportData transfer(int rows)
{
    // Both stores stand in the header and the rows name none, unlike the rows of the other stock
    // bills here, which each carry by_goodsstore.
    QVector<Value> h{{"billcode", QStringLiteral("DB-0001")},     {"billdate", QDate(2024, 5, 6)},
                     {"by_billtype", QStringLiteral("调拨良品")}, {"by_billstate", QStringLiteral("已审核")},
                     {"by_outstore", QStringLiteral("主仓")},     {"by_instore", QStringLiteral("门店仓")},
                     {"remark", QStringLiteral("周末送达")}};
    RowPacket all;
    for (int i = 1; i <= rows; ++i)
        append(all, oneRow({{"by_goodsno", QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0'))},
                            {"by_goodsname", QStringLiteral("商品%1").arg(i)},
                            {"by_goodsmodal", QStringLiteral("KF-%1").arg(i)},
                            {"by_goodsunit", QStringLiteral("台")},
                            {"qty", double(i)},
                            {"by_referbillcode", QStringLiteral("SQ-%1").arg(i)},
                            {"remark", QString()}}));
    report::ReportData d;
    d.set(report::dataSetName(1), oneRow(h + people()));
    d.set(report::dataSetName(2), all);
    return d;
}

report::ReportData reconciliation(int rows)
{
    QVector<Value> h{{"billcode", QStringLiteral("DZ-0001")},
                     {"billdate", QDate(2024, 5, 6)},
                     {"by_billtype", QStringLiteral("以旧换新")},
                     {"by_company", QStringLiteral("商务局")},
                     {"myno", QStringLiteral("WF-3")},
                     {"by_chargetype", QStringLiteral("转账")},
                     {"by_invoice", QStringLiteral("普通发票")},
                     {"invoiceno", QStringLiteral("FP-9")},
                     {"payamount", 0.0},
                     {"remark", QStringLiteral("周末送达")}};
    // by_customer carries the "商品i" text that other bills use as a goods name. The phone number
    // ends in the row number padded to four digits, so row 7 gives "13900000007", and rows up to
    // 9999 keep eleven digits.
    RowPacket all;
    for (int i = 1; i <= rows; ++i)
        append(all, oneRow({{"by_billcode", QStringLiteral("XS-%1").arg(i)},
                            {"by_customer", QStringLiteral("商品%1").arg(i)},
                            {"by_phone", QStringLiteral("1390000%1").arg(i, 4, 10, QLatin1Char('0'))},
                            {"by_adr", QStringLiteral("文三路%1号").arg(i)},
                            {"idcard", QString()},
                            {"by_subsidyamount", 1.0},
                            {"amount", 2.5 * i},
                            {"remark", QString()}}));
    report::ReportData d;
    d.set(report::dataSetName(1), oneRow(h + people()));
    d.set(report::dataSetName(2), all);
    return d;
}

// Pickup and delivery share every column and differ in the bill number and type text.
report::ReportData delivery(int rows, bool pickup)
{
    // billdate is a QDate and ordertime a QDateTime, so one row holds a Date column and a DateTime
    // column. replaceamount is a fixed figure that does not come from the rows.
    QVector<Value> h{{"billcode", pickup ? QStringLiteral("LH-0001") : QStringLiteral("SH-0001")},
                     {"billdate", QDate(2024, 5, 6)},
                     {"by_billtype", pickup ? QStringLiteral("拉货") : QStringLiteral("送货")},
                     {"by_shop", QStringLiteral("银泰商场")},
                     {"shopno", QStringLiteral("YT-5")},
                     {"invoiceno", QStringLiteral("FP-9")},
                     {"by_delivery", QStringLiteral("顺达物流")},
                     {"carno", QStringLiteral("浙A12345")},
                     {"ordertime", QDateTime(QDate(2024, 5, 7), QTime(9, 30))},
                     {"by_priority", QStringLiteral("加急")},
                     {"replaceamount", 1580.0},
                     {"remark", QStringLiteral("周末送达")}};
    report::ReportData d;
    d.set(report::dataSetName(1), oneRow(h + customer() + people()));
    // Delivery rows are asked for without prices, so each ends in by_referbillcode: row 3 refers
    // to "XS-3".
    d.set(report::dataSetName(2), goodsRows(rows, false));
    return d;
}

// Repair orders as the repair order list (query 89) names them, one voucher a row:
// order i "WX-i" of customer "客户i".
report::ReportData repairOrders(int rows)
{
    // There is no header packet: what other bills hold once is repeated in every row, so that each
    // row can fill a voucher by itself. The people are written out here because the department is
    // another one and there is no by_emp. billdate is a DateTime in this table, unlike the plain
    // Date of the sales bills.
    RowPacket all;
    for (int i = 1; i <= rows; ++i)
        append(all, oneRow({{"billcode", QStringLiteral("WX-%1").arg(i)},
                            {"billdate", QDateTime(QDate(2024, 5, 6), QTime(9, 30))},
                            {"by_repairmode", QStringLiteral("上门")},
                            {"by_billtype", QStringLiteral("保内")},
                            {"by_customer", QStringLiteral("客户%1").arg(i)},
                            {"linkman", QStringLiteral("张三")},
                            {"phone", QStringLiteral("13900001111")},
                            {"ordertime", QDateTime(QDate(2024, 5, 7), QTime(14, 0))},
                            {"adr", QStringLiteral("杭州市西湖区文三路8号")},
                            {"by_brand", QStringLiteral("美的")},
                            {"by_repairtype", QStringLiteral("空调")},
                            {"by_repairmodal", QStringLiteral("KFR-35")},
                            {"sn1", QStringLiteral("SN-A%1").arg(i)},
                            {"sn2", QString()},
                            {"face", QStringLiteral("外壳完好")},
                            {"by_shop", QStringLiteral("银泰商场")},
                            {"buydate", QDate(2023, 8, 1)},
                            {"buyinvoiceno", QStringLiteral("FP-9")},
                            {"trouble", QStringLiteral("不制冷")},
                            {"affix", QStringLiteral("遥控器")},
                            {"remark", QStringLiteral("周末上门")},
                            {"myno", QStringLiteral("ZB-2")},
                            {"by_technician", QStringLiteral("孙师傅")},
                            {"by_op", QStringLiteral("王制单")},
                            {"by_department", QStringLiteral("售后部")},
                            {"by_salesman", QStringLiteral("赵业务")}}));
    report::ReportData d;
    // The rows go into data set 1, and billLayoutRowsSet must keep answering 1 for this report
    // number.
    d.set(report::dataSetName(1), all);
    return d;
}

// A customer settlement batch of repair or installation orders: data set 1 the batch with
// what its orders share and the sums of their amounts, data set 2 the orders. Order i
// "WX-i" settles 2.5 × i (1.5 × i service, 1 × i goods), paid now; its machine's serial
// is named as the goods rows are.
report::ReportData settlement(int rows)
{
    // The orders are built before the batch, since the header needs their sum and takes its other
    // amounts from it.
    RowPacket all;
    double total = 0;
    for (int i = 1; i <= rows; ++i) {
        // Adds the same 2.5 × i that the row shows as its total. 45 orders come to 2587.5, and no
        // orders leave 0.
        total += 2.5 * i;
        append(all, oneRow({{"billcode", QStringLiteral("WX-%1").arg(i)},
                            {"billdate", QDateTime(QDate(2024, 5, 1), QTime(9, 0))},
                            {"by_customer", QStringLiteral("张三家电")},
                            {"sn1", QStringLiteral("商品%1").arg(i)},
                            {"sn2", QString()},
                            {"customerserviceamount", 1.5 * i},
                            {"customergoodsamount", 1.0 * i},
                            {"customerotheramount", 0.0},
                            {"customerdiscamount", 0.0},
                            {"customertotalamount", 2.5 * i},
                            {"customerpayamount", 2.5 * i}}));
    }
    // The service and goods sums are shares of the total, as in each row: 1.5 of 2.5 is 0.6 and 1
    // of 2.5 is 0.4, so 45 orders give 1552.5 and 1035. The batch number and linecount are ints
    // and become Integer columns. The contact columns carry the by_ prefix here, which is why
    // customer() is not used.
    QVector<Value> h{{"batchchargeid", 9},
                     {"billdate", QDateTime(QDate(2024, 5, 6), QTime(16, 20))},
                     {"by_op", QStringLiteral("王制单")},
                     {"by_customer", QStringLiteral("张三家电")},
                     {"by_linkman", QStringLiteral("张三")},
                     {"by_phone", QStringLiteral("13900001111")},
                     {"by_adr", QStringLiteral("杭州市西湖区文三路8号")},
                     {"by_invoice", QStringLiteral("普通发票")},
                     {"invoiceno", QStringLiteral("FP-9")},
                     {"by_chargetype", QStringLiteral("现金")},
                     {"chargedate", QDate(2024, 5, 6)},
                     {"linecount", rows},
                     {"customerserviceamount", total * 0.6},
                     {"customergoodsamount", total * 0.4},
                     {"customertotalamount", total},
                     {"customerotheramount", 0.0},
                     {"customerpayamount", total},
                     {"customerdiscamount", 0.0}};
    report::ReportData d;
    d.set(report::dataSetName(1), oneRow(h));
    d.set(report::dataSetName(2), all);
    return d;
}

// The lists printed from a list's condition: their one data set holds the rows.
report::ReportData customerRecords(int rows)
{
    // Code, names and member code change with the row and the other columns repeat. totalintegral
    // is written 150.0 to make it a Decimal column; 150 would make it an Integer one.
    RowPacket all;
    for (int i = 1; i <= rows; ++i)
        append(all, oneRow({{"tablecode", QStringLiteral("K%1").arg(i)},
                            {"fullname", QStringLiteral("客户%1有限公司").arg(i)},
                            {"name", QStringLiteral("客户%1").arg(i)},
                            {"by_customertype", QStringLiteral("零售")},
                            {"by_area", QStringLiteral("西湖区")},
                            {"by_source", QStringLiteral("来电")},
                            {"by_salesman", QStringLiteral("赵业务")},
                            {"linkman", QStringLiteral("张三")},
                            {"birthday", QDate(1980, 5, 6)},
                            {"phone", QStringLiteral("0571-88886666")},
                            {"mobile", QStringLiteral("13900001111")},
                            {"fax", QString()},
                            {"zip", QStringLiteral("310000")},
                            {"adr", QStringLiteral("杭州市西湖区文三路8号")},
                            {"e_mail", QString()},
                            {"qq", QString()},
                            {"membercode", QStringLiteral("M-%1").arg(i)},
                            {"totalintegral", 150.0},
                            {"remark", QString()}}));
    report::ReportData d;
    d.set(report::dataSetName(1), all);
    return d;
}

report::ReportData goodsLabels(int rows)
{
    // Odd rows get a barcode of thirteen digits, "6901234500007" for row 7, and even rows an empty
    // one, so both cases occur from two rows on. Both are QStrings, so the column type does not
    // change between rows.
    RowPacket all;
    for (int i = 1; i <= rows; ++i)
        append(all,
               oneRow({{"tablecode", QStringLiteral("G%1").arg(i)},
                       {"name", QStringLiteral("商品%1").arg(i)},
                       {"goodsmodal", QStringLiteral("KF-%1").arg(i)},
                       {"by_goodsunit", QStringLiteral("台")},
                       {"sprice", 2999.5},
                       {"barcode", i % 2 ? QStringLiteral("69012345%1").arg(i, 5, 10, QLatin1Char('0')) : QString()}}));
    report::ReportData d;
    d.set(report::dataSetName(1), all);
    return d;
}

// Partners of two open items each.
report::ReportData partnerItems(int rows)
{
    // Integer division puts two neighbouring rows under one partner: rows 1 and 2 give K1, rows 3
    // and 4 give K2. The partner's ar and balance of 200 are repeated on both rows and match their
    // two items of 100, so an even row count keeps the figures in agreement; with 5 rows K3 has
    // one item.
    RowPacket all;
    for (int i = 1; i <= rows; ++i)
        append(all, oneRow({{"tablecode", QStringLiteral("K%1").arg((i + 1) / 2)},
                            {"name", QStringLiteral("客户%1").arg((i + 1) / 2)},
                            {"linkman", QStringLiteral("张三")},
                            {"phone", QStringLiteral("0571-88886666")},
                            {"mobile", QStringLiteral("13900001111")},
                            {"fax", QString()},
                            {"ar", 200.0},
                            {"ap", 0.0},
                            {"balance", 200.0},
                            {"by_billtype", QStringLiteral("销售出库")},
                            {"billcode", QStringLiteral("XS-%1").arg(i)},
                            {"by_op", QStringLiteral("王制单")},
                            {"billdate", QDate(2024, 5, 6)},
                            {"totalamount", 100.0},
                            {"referamount", 0.0},
                            {"by_shouldamount", 100.0},
                            {"warndate", QDate(2024, 6, 6)},
                            {"remark", QString()}}));
    report::ReportData d;
    d.set(report::dataSetName(1), all);
    return d;
}

} // namespace

// Tells which data set holds the repeated rows: 1 for the reports whose builder fills a single
// set, 2 for every other number, even one that has no data. A report added to billLayoutData with
// its rows in data set 1 must be added here as well.
int billLayoutRowsSet(int reportNo) { return reportNo == 500 || (reportNo >= 801 && reportNo <= 803) ? 1 : 2; }

// Picks the builder by report number and passes the row count on unchecked; the loops start at 1,
// so 0 or a negative count gives an empty table. Paired numbers such as 201 and 202 share a
// builder and differ by its flag.
std::optional<report::ReportData> billLayoutData(int reportNo, int rows)
{
    switch (reportNo) {
    case 100:
        return purchaseOrder(rows);
    case 101:
        return purchase(rows, false);
    case 102:
        return purchase(rows, true);
    case 200: return order(rows);
    case 201: return sale(rows, false);
    case 202: return sale(rows, true);
    case 203: return reconciliation(rows);
    case 300:
        return inout(rows, false);
    case 301:
        return inout(rows, true);
    case 302:
        return transfer(rows);
    case 400:
        return cash(rows, false);
    case 401:
        return cash(rows, true);
    case 500:
        return repairOrders(rows);
    // Repair and installation settlements take the same data, so a change to settlement() affects
    // both reports.
    case 504:
    case 602:
        return settlement(rows);
    case 700: return delivery(rows, false);
    case 701: return delivery(rows, true);
    case 801:
        return goodsLabels(rows);
    case 802:
        return customerRecords(rows);
    case 803:
        return partnerItems(rows);
    default:
        // A number not listed above is left to the stock bill builder, whose answer is returned as
        // it is, including an empty one.
        return stockBillLayoutData(reportNo, rows);
    }
}

} // namespace vendrel::print::test
