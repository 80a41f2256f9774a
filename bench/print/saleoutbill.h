// SPDX-License-Identifier: GPL-3.0-or-later
// The data sets of a sale-out bill as the delivered template ss_sale_out.json reads them,
// shared by the print benchmarks.
#pragma once

#include "print/engine/data.h"

#include <QDateTime>

namespace vendrel::bench {

// Data set 1: the bill's header row.
inline RowPacket saleOutHeader()
{
    const auto text = [](const char *name, int size) {
        return FieldDesc{QString::fromLatin1(name), FieldType::String, size};
    };
    RowPacket h;
    // The order is a contract with the row below: values are matched to these 19 fields by
    // position, so adding, removing or moving a field means the same change there.
    h.fields = {text("billcode", 20),
                {QStringLiteral("billdate"), FieldType::DateTime, 0},
                text("by_saletype", 20),
                text("by_customer", 50),
                text("linkman", 20),
                text("phone", 30),
                text("adr", 100),
                text("by_department", 20),
                text("by_salesman", 20),
                text("by_shop", 20),
                text("by_chargetype", 20),
                text("by_invoice", 20),
                text("invoiceno", 30),
                text("by_op", 20),
                text("by_emp", 20),
                text("by_billstate", 10),
                {QStringLiteral("by_dueamount"), FieldType::Decimal, 0},
                {QStringLiteral("discamount"), FieldType::Decimal, 0},
                text("remark", 100)};
    // The amounts are constants and are not summed from the goods rows, so 1234.5 stays the same
    // whatever the row count.
    h.rows = {{QStringLiteral("XS20240101-0001"), QDateTime(QDate(2024, 1, 1), QTime(9, 30)), QStringLiteral("批发"),
               QStringLiteral("杭州维德家电有限公司"), QStringLiteral("李四"), QStringLiteral("0571-88886666"),
               QStringLiteral("杭州市西湖区文三路 100 号"), QStringLiteral("销售部"), QStringLiteral("张三"),
               QStringLiteral("总店"), QStringLiteral("现金"), QStringLiteral("增值税发票"), QStringLiteral("FP0001"),
               QStringLiteral("王五"), QStringLiteral("王五"), QStringLiteral("已审核"), 1234.5, 0.0,
               QStringLiteral("月底结算")}};
    return h;
}

// Data set 2: `rows` goods rows.
inline RowPacket saleOutRows(qsizetype rows)
{
    const auto text = [](const char *name, int size) {
        return FieldDesc{QString::fromLatin1(name), FieldType::String, size};
    };
    RowPacket r;
    // These 12 fields pair by position with the values appended in the loop.
    r.fields = {text("by_goodsno", 20),
                text("by_goodsname", 60),
                text("by_goodsmodal", 30),
                text("by_goodsunit", 10),
                text("by_goodsstore", 20),
                {QStringLiteral("qty"), FieldType::Decimal, 0},
                {QStringLiteral("newprice"), FieldType::Decimal, 0},
                {QStringLiteral("amount"), FieldType::Decimal, 0},
                {QStringLiteral("goodsamount"), FieldType::Decimal, 0},
                {QStringLiteral("taxamount"), FieldType::Decimal, 0},
                {QStringLiteral("subsidy"), FieldType::Decimal, 0},
                text("remark", 100)};
    // bench_print_rows measures heap use around this call, so spare capacity left by repeated
    // growth would inflate its bytes per row. A count of 0 yields a packet with fields and no
    // rows.
    r.rows.reserve(rows);
    for (qsizetype i = 1; i <= rows; ++i) {
        // Values depend on i alone, so every run lays out the same bill. Quantity cycles through 1
        // to 7 and price through 199.5 to 319.5 in steps of 10; the pair repeats every 91 rows.
        const double qty = 1 + i % 7, price = 199.5 + (i % 13) * 10;
        // The code is padded to at least six digits, SP000001 first, and grows longer past 999999.
        // The amount includes 13% tax, and the tax is the remainder after dividing by 1.13, so the
        // two parts add up to it apart from floating-point rounding. Row 1 has quantity 2 at
        // 209.5: amount 419, about 370.80 before tax and 48.20 tax.
        r.rows.append({QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')),
                       QStringLiteral("变频空调挂机 %1 匹 冷暖型").arg(1 + i % 3),
                       QStringLiteral("KFR-%1GW").arg(26 + i % 10), QStringLiteral("台"), QStringLiteral("总仓"), qty,
                       price, qty * price, qty * price / 1.13, qty * price - qty * price / 1.13, 0.0, QString()});
    }
    return r;
}

// Both data sets.
inline report::ReportData saleOutBill(qsizetype rows)
{
    report::ReportData d;
    // Names count from 1, while the print job's requests in bench_print_rows count from 0: request
    // index 0 is this header and index 1 the goods rows.
    d.set(report::dataSetName(1), saleOutHeader());
    d.set(report::dataSetName(2), saleOutRows(rows));
    return d;
}

} // namespace vendrel::bench
