// SPDX-License-Identifier: GPL-3.0-or-later
// The price kinds (AA_GetPrice mode 3, aa_getprice3) and their names.
#include "server/procs/staff_prices.h"

#include "server/core/procedures.h"

namespace vendrel::server::staff {

namespace {

constexpr PriceKind kPriceKinds[] = {
    {1, u"参考进价"},  {2, u"参考售价"},  {3, u"最高进价"},   {4, u"最低售价"},   {5, u"批发价1"},
    {6, u"批发价2"},   {7, u"批发价3"},   {8, u"批发价4"},    {9, u"批发价5"},    {10, u"保内价"},
    {11, u"最近历史价"}, {12, u"厂商配送价"}, {13, u"物流配送价"},
};

} // namespace

std::span<const PriceKind> priceKinds() { return kPriceKinds; }

QString priceKindNameSql(const QString &expr)
{
    QString sql = QStringLiteral("case ") + expr;
    for (const PriceKind &k : kPriceKinds)
        sql += QStringLiteral(" when %1 then '%2'").arg(k.type).arg(QString::fromUtf16(k.name));
    return sql + QStringLiteral(" end");
}

} // namespace vendrel::server::staff

using namespace vendrel;

// aa_getprice3: the price kinds for the price-kind picker, one row per price index:
// pricetype 1 to 13, its name and selectflag false. Reads no table.
VENDREL_PROCEDURE(aa_getprice3)
{
    RowPacket rows;
    rows.fields = {{QStringLiteral("pricetype"), FieldType::Integer, 0},
                   {QStringLiteral("name"), FieldType::String, 10},
                   {QStringLiteral("selectflag"), FieldType::Boolean, 0}};
    for (const server::staff::PriceKind &k : server::staff::priceKinds())
        rows.rows.append({qint64(k.type), QString::fromUtf16(k.name), false});
    p.rows = std::move(rows);
    return 0;
}
