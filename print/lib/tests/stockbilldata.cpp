// SPDX-License-Identifier: GPL-3.0-or-later
#include "stockbilldata.h"

#include <QDate>

namespace vendrel::print::test {

namespace {

using Value = std::pair<const char *, QVariant>;

// A null figure (a withheld cost) is a decimal column as the server answers it.
FieldType typeOf(const QVariant &v)
{
    // The type comes from the value itself, so a whole number must be written as a double (1.0,
    // not 1) to become a decimal column.
    switch (v.typeId()) {
    case QMetaType::Double:
        return FieldType::Decimal;
    case QMetaType::Int:
        return FieldType::Integer;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QString:
        return FieldType::String;
    default:
        // An empty QVariant has no type and lands here as a decimal. A null QString keeps its
        // string type and was already taken by the case above, so an empty remark stays a text
        // column.
        return v.isNull() ? FieldType::Decimal : FieldType::String;
    }
}

// Adds one row to the packet, and the first row also defines the columns. Later rows contribute
// their values by position only, so each row of a packet must list the same names in the same
// order. A packet that never gets a row has no columns either, which is what a bill of 0 rows
// hands to the print.
void append(RowPacket &all, const QVector<Value> &values)
{
    QVector<QVariant> row;
    for (const auto &[name, v] : values) {
        // Tested before the row is added below, so it holds for the whole first row and for no
        // later one. Text columns get a width of 100, other types 0.
        if (all.rows.isEmpty())
            all.fields.append({QString::fromLatin1(name), typeOf(v), v.typeId() == QMetaType::QString ? 100 : 0});
        row << v;
    }
    all.rows.append(row);
}

// The bill's header as its list names it: code, date, state, remark, maker and auditor,
// department and salesman, with the bill's own columns.
RowPacket header(const char *code, const QVector<Value> &own)
{
    RowPacket p;
    // The bill's own columns follow the common eight in a single row. An own column must not reuse
    // one of these names, since nothing here merges duplicates.
    append(p, QVector<Value>{{"billcode", QString::fromUtf8(code)},
                             {"billdate", QDate(2024, 5, 6)},
                             {"by_billstate", QStringLiteral("已审核")},
                             {"remark", QStringLiteral("周末送达")},
                             {"by_op", QStringLiteral("王制单")},
                             {"by_emp", QStringLiteral("李审核")},
                             {"by_department", QStringLiteral("仓储部")},
                             {"by_salesman", QStringLiteral("赵业务")}} +
                  own);
    return p;
}

// The columns that begin a row of goods; callers append their figures to them. The number is
// padded to at least three digits: row 7 is G007, row 45 is G045.
QVector<Value> goods(int i)
{
    return {{"by_goodsno", QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0'))},
            {"by_goodsname", QStringLiteral("商品%1").arg(i)},
            {"by_goodsmodal", QStringLiteral("KF-%1").arg(i)},
            {"by_goodsunit", QStringLiteral("台")},
            {"remark", QString()}};
}

// Withholding empties the value but keeps the column, and typeOf gives it the same decimal type as
// a filled one, so a layout finds the same fields either way.
QVariant cost(double v, bool withheld) { return withheld ? QVariant() : QVariant(v); }

// Rows of qty i at 2.5 (price and goodsamount withheld as the query says), after the
// row's store where it keeps one.
RowPacket pricedRows(int rows, bool withheld, bool store = false)
{
    RowPacket all;
    for (int i = 1; i <= rows; ++i) {
        QVector<Value> v = goods(i);
        // Goes in front of the goods columns, and for each row alike, as append matches values by
        // position.
        if (store)
            v.prepend({"by_goodsstore", QStringLiteral("配件仓")});
        // Row 3 has qty 3, price 2.5 and goodsamount 7.5. The quantity is never withheld, so its
        // total can still be printed.
        append(all, v + QVector<Value>{{"qty", double(i)},
                                       {"price", cost(2.5, withheld)},
                                       {"goodsamount", cost(2.5 * i, withheld)}});
    }
    return all;
}

report::ReportData bill(RowPacket head, RowPacket rows)
{
    report::ReportData d;
    d.set(report::dataSetName(1), head);
    d.set(report::dataSetName(2), rows);
    return d;
}

// Each row is one over, so three rows book 1 + 2 + 3 = 6, count 9 and gain 3 × 2.5 = 7.50.
// Withholding empties the price and the gain but leaves the three quantities.
report::ReportData count(int rows, bool withheld)
{
    RowPacket all;
    for (int i = 1; i <= rows; ++i)
        append(all, goods(i) + QVector<Value>{{"by_storearea", QStringLiteral("A区")},
                                              {"accqty", double(i)},
                                              {"qty", double(i + 1)},
                                              {"plqty", 1.0},
                                              {"price", cost(2.5, withheld)},
                                              {"plamount", cost(2.5, withheld)}});
    return bill(header("PD-0001", {{"by_billtype", QStringLiteral("盘点良品")}, {"by_store", QStringLiteral("主仓")}}),
                all);
}

// The new price is 2.5 × 0.9 = 2.25, so row 4 loses 0.25 × 4 = 1.00, given as a negative amount.
// The new price stays filled when the old price and the loss are withheld. The quantity is in
// accqty; these rows have no qty column.
report::ReportData adjustment(int rows, bool withheld)
{
    RowPacket all;
    for (int i = 1; i <= rows; ++i)
        append(all, goods(i) + QVector<Value>{{"accqty", double(i)},
                                              {"oldprice", cost(2.5, withheld)},
                                              {"disc", 0.9},
                                              {"newprice", 2.25},
                                              {"plamount", cost(-0.25 * i, withheld)}});
    return bill(header("TJ-0001", {{"disc", 0.9}}), all);
}

report::ReportData waste(int rows)
{
    // The header's total is the closed form of the rows' amounts and must change with pricedRows:
    // 3 rows give 2.5 × 3 × 4 / 2 = 15, as do 2.5 + 5 + 7.5. No rows give 0.
    return bill(header("HX-0001", {{"by_provider", QStringLiteral("美的电器有限公司")},
                                   {"by_store", QStringLiteral("废品仓")},
                                   {"totalamount", 2.5 * rows * (rows + 1) / 2}}),
                pricedRows(rows, false));
}

// Both bills share stores and rows; scrap changes only the code and the type.
report::ReportData recondition(int rows, bool scrap, bool withheld)
{
    return bill(header(scrap ? "BF-0001" : "FX-0001",
                       {{"by_billtype", scrap ? QStringLiteral("报废单") : QStringLiteral("翻新单")},
                        {"by_outstore", QStringLiteral("主仓")},
                        {"by_instore", QStringLiteral("废品仓")}}),
                pricedRows(rows, withheld));
}

// The head product: one set "套机" of the main store at 112.5.
report::ReportData combine(int rows, bool dismantle, bool withheld)
{
    // The header has a price and an amount of its own, so withholding must reach it as well as the
    // rows. The 112.5 is fixed and does not follow the sum of the parts.
    return bill(header(dismantle ? "CX-0001" : "ZZ-0001",
                       {{"by_billtype", dismantle ? QStringLiteral("拆卸单") : QStringLiteral("组装单")},
                        {"by_store", QStringLiteral("主仓")},
                        {"by_goodsno", QStringLiteral("T001")},
                        {"by_goodsname", QStringLiteral("套机")},
                        {"by_goodsmodal", QStringLiteral("KFR-72")},
                        {"by_goodsunit", QStringLiteral("套")},
                        {"qty", 1.0},
                        {"price", cost(112.5, withheld)},
                        {"goodsamount", cost(112.5, withheld)}}),
                pricedRows(rows, withheld, true));
}

// The rows have no price columns at all, unlike a withheld bill, whose price columns exist but are
// empty.
report::ReportData shortage(int rows)
{
    RowPacket all;
    for (int i = 1; i <= rows; ++i)
        append(all, goods(i) + QVector<Value>{{"qty", double(i)}});
    return bill(header("QJ-0001", {{"by_billtype", QStringLiteral("维修缺件")}}), all);
}

report::ReportData requisition(int rows)
{
    RowPacket all;
    // The quoted order number is padded to four digits, so row 45 quotes WX-20240506-0045.
    for (int i = 1; i <= rows; ++i)
        append(all, goods(i) + QVector<Value>{{"qty", double(i)},
                                              {"by_referbillcode",
                                               QStringLiteral("WX-20240506-%1").arg(i, 4, 10, QLatin1Char('0'))}});
    return bill(header("LL-20240506-0001", {{"by_billtype", QStringLiteral("领良品")},
                                            {"by_outstore", QStringLiteral("主仓")},
                                            {"by_instore", QStringLiteral("员工仓")}}),
                all);
}

// A rebate bill: the header alone, 1580 owed of which 500 settled at once.
report::ReportData rebate()
{
    // Data set 2 is left unset rather than set to an empty packet.
    report::ReportData d;
    d.set(report::dataSetName(1), header("FL-0001", {{"by_billtype", QStringLiteral("采购入库返利")},
                                                     {"by_company", QStringLiteral("美的电器有限公司")},
                                                     {"totalamount", 1580.0},
                                                     {"payamount", 500.0},
                                                     {"by_chargetype", QStringLiteral("转账")},
                                                     {"by_invoice", QStringLiteral("增值税发票")},
                                                     {"invoiceno", QStringLiteral("FP-9")}}));
    return d;
}

} // namespace

// Reports 309, 310, 311 and 804 ignore withheld, and 804 ignores rows too. The number of rows is
// not checked: zero or less gives a header over an empty data set 2.
std::optional<report::ReportData> stockBillLayoutData(int reportNo, int rows, bool withheld)
{
    switch (reportNo) {
    case 303:
        return count(rows, withheld);
    case 304:
        return combine(rows, true, withheld);
    case 305:
        return combine(rows, false, withheld);
    case 306:
        return recondition(rows, false, withheld);
    case 307:
        return recondition(rows, true, withheld);
    case 308:
        return adjustment(rows, withheld);
    case 309:
        return waste(rows);
    case 310:
        return shortage(rows);
    case 311:
        return requisition(rows);
    case 804:
        return rebate();
    default:
        // Callers can use the empty result to turn to another source, as the withheld-cost test
        // does for reports 300 and 301.
        return std::nullopt;
    }
}

} // namespace vendrel::print::test
