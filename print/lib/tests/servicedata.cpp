// SPDX-License-Identifier: GPL-3.0-or-later
#include "servicedata.h"
#include "billdata.h"

#include <QDate>
#include <QDateTime>
#include <functional>

namespace vendrel::print::test {

namespace {

using Value = std::pair<const char *, QVariant>;
using Row = QVector<Value>;

// Goes by the type the value is stored with, so the literal in a row decides its column's type:
// 30.0 makes a Decimal and 30 an Integer. Types not listed, an empty text among them, become
// String.
FieldType typeOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
        return FieldType::Decimal;
    case QMetaType::LongLong:
    case QMetaType::Int:
        return FieldType::Integer;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    default:
        return FieldType::String;
    }
}

// Rows 1 to n of one shape; the fields are those of the first row.
RowPacket rowsOf(int n, const std::function<Row(int)> &row)
{
    RowPacket p;
    // Row 1 is built for the field list even when n is 0, so the row function must be able to
    // answer for 1. Text fields get a width of 200, the others 0.
    for (const auto &[name, v] : row(1))
        p.fields.append({QString::fromLatin1(name), typeOf(v), v.typeId() == QMetaType::QString ? 200 : 0});
    for (int i = 1; i <= n; ++i) {
        // Values are matched to fields by position alone, so the function must return the same
        // columns in the same order for each i.
        QVector<QVariant> values;
        for (const auto &[name, v] : row(i))
            values << v;
        p.rows.append(values);
    }
    return p;
}

// Fixed times, so that what a template prints of them is the same on every run; the appointment
// falls on the day after the dispatch.
const QDateTime kDispatched(QDate(2024, 5, 6), QTime(9, 30));
const QDateTime kAppointed(QDate(2024, 5, 7), QTime(14, 0));

// Chooses which columns workOrder adds to the common ones; the layouts of the three kinds read
// different fields.
enum class OrderKind { Installation, Repair, Engineering };

// A work order as the work-order prints answer it: the list's columns with what the
// sheet shows of its order.
Row workOrder(int i, OrderKind kind)
{
    // These fifteen columns are common to all kinds. The workdetailid is what the service and
    // goods lines refer to, so work order i must carry the id i.
    Row r{{"workdetailid", i},
          {"billcode", QStringLiteral("PG-%1").arg(i)},
          {"billdate", kDispatched},
          {"by_orderbillcode", QStringLiteral("WX-%1").arg(i)},
          {"by_customer", QStringLiteral("客户%1").arg(i)},
          {"by_linkman", QStringLiteral("张三")},
          {"by_phone", QStringLiteral("0571-88886666")},
          {"by_adr", QStringLiteral("杭州市西湖区文三路8号")},
          {"by_worktype", QStringLiteral("上门服务")},
          {"remark", QStringLiteral("带梯子")},
          {"checktrouble", QStringLiteral("压缩机不启动")},
          {"repairmeasure", QString()},
          {"printqty", 0},
          {"by_op", QStringLiteral("王派工")},
          {"by_mobile", QStringLiteral("13900001111")}};
    // An engineering order adds its project, contract and start date, 20 columns in the end. The
    // other two describe the appliance and end with 27; repair and installation differ in just two
    // columns, the trouble and repair mode against the installation content and mode.
    if (kind == OrderKind::Engineering)
        r << Value{"by_engineering", QStringLiteral("工程%1").arg(i)} << Value{"by_contract", QStringLiteral("HT-7")}
          << Value{"by_startdate", QDate(2024, 5, 1)};
    else
        r << Value{"by_brand", QStringLiteral("美的")} << Value{"by_repairtype", QStringLiteral("空调")}
          << Value{"by_repairmodal", QStringLiteral("KFR-35")} << Value{"by_sn1", QStringLiteral("SN-A%1").arg(i)}
          << Value{"by_sn2", QStringLiteral("SN-B%1").arg(i)} << Value{"by_face", QStringLiteral("外壳完好")}
          << Value{"by_affix", QStringLiteral("遥控器")}
          << (kind == OrderKind::Repair ? Value{"by_trouble", QStringLiteral("不制冷")}
                                        : Value{"by_installcontent", QStringLiteral("挂机安装")})
          << (kind == OrderKind::Repair ? Value{"by_repairmode", QStringLiteral("上门")}
                                        : Value{"by_installmode", QStringLiteral("新装")})
          << Value{"by_ordertime", kAppointed};
    // Appended after the columns of the kind, so these two close the row in each of the three
    // shapes.
    r << Value{"by_technician", QStringLiteral("孙师傅,李师傅")} << Value{"by_workhours", QStringLiteral("2小时")};
    return r;
}

// The order rows grow only if data set 1 is the one asked to; for any other rowsSet there is a
// single work order.
report::ReportData workOrders(OrderKind kind, int rowsSet, int rows)
{
    report::ReportData d;
    d.set(report::dataSetName(1), rowsOf(rowsSet == 1 ? rows : 1, [kind](int i) { return workOrder(i, kind); }));
    return d;
}

// 派工单 of one work order: the work order, its service lines and its goods lines.
report::ReportData workOrderWithLines(OrderKind kind, int rowsSet, int rows)
{
    // The data set named by rowsSet gets the given rows, while the others keep a small fixed
    // number. With rowsSet 2 and 95 rows there are one work order, 95 service lines and 2 goods
    // lines.
    report::ReportData d = workOrders(kind, rowsSet, rows);
    // All lines belong to work order 1, so if data set 1 is the one that grows, the further work
    // orders have no lines.
    d.set(report::dataSetName(2), rowsOf(rowsSet == 2 ? rows : 2, [](int i) {
              return Row{{"servicedetailid", i},
                         {"workdetailid", 1},
                         {"by_serviceno", QStringLiteral("S-%1").arg(i)},
                         {"by_servicename", QStringLiteral("服务%1").arg(i)},
                         {"by_chargeflag", QStringLiteral("保外")},
                         {"oldamount", 30.0},
                         {"disc", 1.0},
                         {"newamount", 25.0},
                         {"remark", QString()}};
          }));
    // The amount is qty times newprice: the two default lines come to 2.50 and 5.00, together
    // 7.50.
    d.set(report::dataSetName(3), rowsOf(rowsSet == 3 ? rows : 2, [](int i) {
              return Row{{"goodsdetailid", i},
                         {"workdetailid", 1},
                         {"by_goodsno", QStringLiteral("P%1").arg(i)},
                         {"by_goodsname", QStringLiteral("配件%1").arg(i)},
                         {"by_goodsmodal", QStringLiteral("M-%1").arg(i)},
                         {"by_goodsunit", QStringLiteral("个")},
                         {"by_goodsstore", QStringLiteral("主仓")},
                         {"by_chargeflag", QStringLiteral("保外")},
                         {"qty", double(i)},
                         {"newprice", 2.5},
                         {"amount", 2.5 * i},
                         {"remark", QString()}};
          }));
    return d;
}

// 派工单(批量): the work orders and the lines of them all, work order i with i service
// lines "服务i-j" at 25.00 and i parts "配件i-j" of qty j, the lines of the work orders
// mixed as their ids order them. With the rows in a lines' data set: work order 1 with
// that many lines there and two of the other.
report::ReportData workOrdersWithTheirLines(OrderKind kind, int rowsSet, int rows)
{
    // Needs rows to be at least 1: rowsOf asks for row 1 in any case, and the lambdas below look
    // it up in a list that would be empty.
    report::ReportData d = workOrders(kind, rowsSet, rows);
    // Two lines of work order 1 are the default; they serve the data set that does not grow when
    // rowsSet is 2 or 3.
    QVector<std::pair<int, int>> lines{{1, 1}, {1, 2}}, many; // work order, its line
    if (rowsSet == 1) {
        lines.clear();
        // The line number runs outside and the work order inside, which scatters the lines of one
        // order. For 3 rows the pairs are (1,1), (2,1), (3,1), (2,2), (3,2), (3,3): order 3 has
        // three lines, none next to another but the last two, and there are 3 × 4 / 2 = 6 in all.
        for (int j = 1; j <= rows; ++j)
            for (int i = j; i <= rows; ++i)
                lines.append({i, j});
    }
    // All of these belong to work order 1. The list is used only for the data set named by
    // rowsSet, 2 or 3.
    for (int j = 1; j <= rows; ++j)
        many.append({1, j});
    // Refers to one of the two local lists without copying it. The lambda below captures it by
    // reference, which holds because rowsOf has finished with it before this function returns.
    const QVector<std::pair<int, int>> &services = rowsSet == 2 ? many : lines;
    d.set(report::dataSetName(2), rowsOf(int(services.size()), [&services](int n) {
              // Rows count from 1 and the list from 0. The running number n becomes the line's own
              // id, while i ties it to its work order and j numbers it within that order.
              const auto [i, j] = services[n - 1];
              return Row{{"servicedetailid", n},
                         {"workdetailid", i},
                         {"by_serviceno", QStringLiteral("S-%1").arg(n)},
                         {"by_servicename", QStringLiteral("服务%1-%2").arg(i).arg(j)},
                         {"by_chargeflag", QStringLiteral("保外")},
                         {"oldamount", 30.0},
                         {"disc", 1.0},
                         {"newamount", 25.0},
                         {"remark", QString()}};
          }));
    // Chosen apart from the services: with rowsSet 3 the parts grow and the services keep their
    // two lines, with rowsSet 2 the other way round.
    const QVector<std::pair<int, int>> &parts = rowsSet == 3 ? many : lines;
    // With qty j at 2.50, work order 3 has parts of 2.50, 5.00 and 7.50, together 15.00, against
    // three services of 25.00, together 75.00. The sums differ from order to order, so lines put
    // under the wrong one would show.
    d.set(report::dataSetName(3), rowsOf(int(parts.size()), [&parts](int n) {
              const auto [i, j] = parts[n - 1];
              return Row{{"goodsdetailid", n},
                         {"workdetailid", i},
                         {"by_goodsno", QStringLiteral("P%1").arg(n)},
                         {"by_goodsname", QStringLiteral("配件%1-%2").arg(i).arg(j)},
                         {"by_goodsmodal", QStringLiteral("M-%1").arg(n)},
                         {"by_goodsunit", QStringLiteral("个")},
                         {"by_goodsstore", QStringLiteral("主仓")},
                         {"by_chargeflag", QStringLiteral("保外")},
                         {"qty", double(j)},
                         {"newprice", 2.5},
                         {"amount", 2.5 * j},
                         {"remark", QString()}};
          }));
    return d;
}

// The repair vouchers' rows with what the warranty card adds of the order list.
report::ReportData repairOrders(int rows)
{
    report::ReportData d = billLayoutData(500, rows).value_or(report::ReportData{});
    // Works on a copy of data set 1, which the bill data for 500 must contain, since the result of
    // find is used unchecked. The copy is put back at the end.
    RowPacket p = *d.find(report::dataSetName(1));
    // The charged parts add up: 60.00 for service and 40.00 for goods make the total of 100.00.
    const std::pair<const char *, QVariant> more[] = {{"by_checktrouble", QStringLiteral("温控器损坏")},
                                                      {"by_repairmeasure", QStringLiteral("更换温控器")},
                                                      {"enddate", QDateTime(QDate(2024, 5, 8), QTime(11, 0))},
                                                      {"chargedate", QDate(2024, 5, 9)},
                                                      {"customerserviceamount", 60.0},
                                                      {"customergoodsamount", 40.0},
                                                      {"customertotalamount", 100.0}};
    for (const auto &[name, v] : more) {
        // Each column is added to the field list and to every row in the same pass, so that names
        // and values stay aligned by position.
        p.fields.append({QString::fromLatin1(name), typeOf(v), 200});
        for (auto &row : p.rows)
            row.append(v);
    }
    // Stored under the same name, the widened rows take the place of the original ones; other data
    // sets stay as they came.
    d.set(report::dataSetName(1), p);
    return d;
}

// The engineering sheet: the batch (its customer, the sums of what it settled) and its
// settlement records.
report::ReportData engineeringSettlement(int rowsSet, int rows)
{
    // The batch is a single row whatever rowsSet says, so only data set 2 can grow; otherwise it
    // has two records.
    const int n = rowsSet == 2 ? rows : 2;
    // The sum of the records' payments of 10 × i: two records give 10 + 20 = 30, and the formula
    // 10 × 2 × 3 / 2 the same. It starts from a double, so a large n does not overflow an integer
    // product.
    const double paid = 10.0 * n * (n + 1) / 2;
    report::ReportData d;
    // The count and the paid sum must agree with the records in data set 2, as both are derived
    // from the same n.
    d.set(report::dataSetName(1), rowsOf(1, [&](int) {
              return Row{{"batchchargeid", 9},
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
                         {"linecount", n},
                         {"customerotheramount", 0.0},
                         {"customerpayamount", paid},
                         {"customerdiscamount", 0.0}};
          }));
    // Record i has a total of 100 × i, of which 20 × i was settled before and 10 × i is paid now;
    // for i = 2 that is 200, 40 and 20.
    d.set(report::dataSetName(2), rowsOf(n, [](int i) {
              return Row{{"engineeringsettlementid", i},
                         {"engineeringid", i},
                         {"billcode", QStringLiteral("GC-%1").arg(i)},
                         {"name", QStringLiteral("工程%1").arg(i)},
                         {"by_customer", QStringLiteral("张三家电")},
                         {"billdate", QDateTime(QDate(2024, 5, 6), QTime(16, 20))},
                         {"customertotalamount", 100.0 * i},
                         {"pastsettlementamount", 20.0 * i},
                         {"customerotheramount", 0.0},
                         {"customerpayamount", 10.0 * i},
                         {"customerdiscamount", 0.0},
                         {"by_invoice", QStringLiteral("普通发票")},
                         {"invoiceno", QStringLiteral("FP-9")},
                         {"by_chargetype", QStringLiteral("现金")},
                         {"chargedate", QDate(2024, 5, 6)}};
          }));
    return d;
}

// Goods rows of i × 10 (with tax i); the order's discount 5.
report::ReportData engineeringContract(int rowsSet, int rows)
{
    // Only the goods rows and, through rowsSet 3, the company rows can grow; the order itself is
    // always one row.
    const int n = rowsSet == 2 ? rows : 2;
    // Each goods row comes to 11 × i with its tax, so two rows give 11 + 22 = 33.
    const double goods = 11.0 * n * (n + 1) / 2;
    report::ReportData d;
    // The total is the goods sum less the discount of 5, so 28 for the two default rows. A change
    // to the price or tax below has to be made in the goods formula too.
    d.set(report::dataSetName(1), rowsOf(1, [&](int) {
              return Row{{"engineeringid", 3},
                         {"billcode", QStringLiteral("GC-0001")},
                         {"billdate", QDateTime(QDate(2024, 5, 6), QTime(9, 0))},
                         {"name", QStringLiteral("办公楼空调")},
                         {"contract", QStringLiteral("HT-7")},
                         {"startdate", QDate(2024, 5, 1)},
                         {"enddate", QDate(2024, 8, 1)},
                         {"linkman", QStringLiteral("张三")},
                         {"phone", QStringLiteral("13900001111")},
                         {"adr", QStringLiteral("杭州市西湖区文三路8号")},
                         {"remark", QStringLiteral("周末施工")},
                         {"discamount", 5.0},
                         {"payamount", 100.0},
                         {"totalamount", goods - 5},
                         {"chargedate", QDate(2024, 8, 2)},
                         {"invoiceno", QStringLiteral("FP-9")},
                         {"by_customer", QStringLiteral("张三家电")},
                         {"by_department", QStringLiteral("工程部")},
                         {"by_salesman", QStringLiteral("赵业务")},
                         {"by_op", QStringLiteral("王制单")},
                         {"by_emp", QStringLiteral("李审核")},
                         {"by_invoice", QStringLiteral("普通发票")},
                         {"by_chargetype", QStringLiteral("转账")}};
          }));
    // For i = 2 the amount is 20, the tax 2 and the goods amount 22. All rows carry the id 3 of
    // the one order above.
    d.set(report::dataSetName(2), rowsOf(n, [](int i) {
              return Row{{"engineeringdetailid", i},
                         {"engineeringid", 3},
                         {"by_goodsno", QStringLiteral("G%1").arg(i)},
                         {"by_goodsname", QStringLiteral("商品%1").arg(i)},
                         {"by_goodsmodal", QStringLiteral("KF-%1").arg(i)},
                         {"by_goodsunit", QStringLiteral("台")},
                         {"by_goodsstore", QStringLiteral("主仓")},
                         {"qty", double(i)},
                         {"newprice", 10.0},
                         {"amount", 10.0 * i},
                         {"taxamount", 1.0 * i},
                         {"goodsamount", 11.0 * i},
                         {"remark", QString()}};
          }));
    // The function ignores its row number, so if this data set grows, its rows are all alike.
    d.set(report::dataSetName(3), rowsOf(rowsSet == 3 ? rows : 1, [](int) {
              return Row{{"companyid", 5},
                         {"tablecode", QStringLiteral("K5")},
                         {"name", QStringLiteral("张三家电")},
                         {"linkman", QStringLiteral("张经理")},
                         {"phone", QStringLiteral("0571-88886666")},
                         {"adr", QStringLiteral("杭州市西湖区文三路8号")}};
          }));
    return d;
}

// Rows of the old and new price i × 10 and i × 8.
report::ReportData draftContract(int rowsSet, int rows)
{
    // A number of rows meant for any data set but 2 is ignored, and the contract then has its two
    // default rows.
    const int n = rowsSet == 2 ? rows : 2;
    report::ReportData d;
    // The amount is the sum of the new prices, 8 + 16 = 24 for two rows. The serviceqty of 4 in
    // the rows does not enter into it.
    d.set(report::dataSetName(1), rowsOf(1, [&](int) {
              return Row{{"draftcontractid", 4},
                         {"billcode", QStringLiteral("HT-0001")},
                         {"billdate", QDateTime(QDate(2024, 5, 6), QTime(9, 0))},
                         {"contractno", QStringLiteral("WB-2024-7")},
                         {"startdate", QDate(2024, 6, 1)},
                         {"enddate", QDate(2025, 5, 31)},
                         {"linkman", QStringLiteral("张三")},
                         {"phone", QStringLiteral("13900001111")},
                         {"fax", QString()},
                         {"adr", QStringLiteral("杭州市西湖区文三路8号")},
                         {"e_mail", QString()},
                         {"content", QStringLiteral("乙方每季度上门保养一次。")},
                         {"amount", 8.0 * n * (n + 1) / 2},
                         {"nowamount", 50.0},
                         {"invoiceno", QString()},
                         {"chargedate", QDate(2024, 6, 1)},
                         {"remark", QStringLiteral("续签")},
                         {"by_billtype", QStringLiteral("维修合同")},
                         {"by_op", QStringLiteral("王制单")},
                         {"by_customer", QStringLiteral("张三家电")},
                         {"by_department", QStringLiteral("售后部")},
                         {"by_salesman", QStringLiteral("赵业务")},
                         {"by_emp", QStringLiteral("李审核")},
                         {"by_invoice", QString()},
                         {"by_chargetype", QStringLiteral("现金")}};
          }));
    // All rows point to contract 4. The old price lies above the new one by 2 × i, so the two
    // price columns cannot be swapped unnoticed.
    d.set(report::dataSetName(2), rowsOf(n, [](int i) {
              return Row{{"draftcontractdetailid", i},
                         {"draftcontractid", 4},
                         {"by_no", QStringLiteral("G%1").arg(i)},
                         {"by_name", QStringLiteral("商品%1").arg(i)},
                         {"by_brand", QStringLiteral("美的")},
                         {"by_repairmodal", QStringLiteral("KFR-35")},
                         {"by_sn1", QStringLiteral("SN-A%1").arg(i)},
                         {"serviceqty", 4},
                         {"by_servicetype", QStringLiteral("免服务费")},
                         {"oldprice", 10.0 * i},
                         {"newprice", 8.0 * i},
                         {"remark", QString()}};
          }));
    return d;
}

} // namespace

// The lines of one work order, the records of a settlement sheet and the rows of a
// contract are data set 2; the work orders and repair orders printed are data set 1.
int serviceLayoutRowsSet(int reportNo)
{
    // The default also takes in numbers that have no service layout at all. That does no harm to a
    // caller that passes the result on to serviceLayoutData, which answers such numbers with no
    // value.
    switch (reportNo) {
    case 502:
    case 600:
    case 900:
    case 901:
    case 903:
    case 1100:
        return 2;
    default:
        return 1;
    }
}

std::optional<report::ReportData> serviceLayoutData(int reportNo, int rowsSet, int rows)
{
    // Reports 502, 600 and 901 print one work order with its lines, while 503, 601 and 902 print
    // several; within each group the numbers differ only in the kind of order. A number handled
    // here whose rows are in data set 2 must be listed in serviceLayoutRowsSet as well.
    switch (reportNo) {
    case 502:
        return workOrderWithLines(OrderKind::Repair, rowsSet, rows);
    case 503:
        return workOrdersWithTheirLines(OrderKind::Repair, rowsSet, rows);
    case 600:
        return workOrderWithLines(OrderKind::Installation, rowsSet, rows);
    case 601:
        return workOrdersWithTheirLines(OrderKind::Installation, rowsSet, rows);
    case 901:
        return workOrderWithLines(OrderKind::Engineering, rowsSet, rows);
    case 902:
        return workOrdersWithTheirLines(OrderKind::Engineering, rowsSet, rows);
    case 501:
    case 505:
        // These vouchers fill only data set 1 with the given rows; asked for any other data set,
        // they fall back to a single order.
        return repairOrders(rowsSet == 1 ? rows : 1);
    case 903:
        return engineeringSettlement(rowsSet, rows);
    case 900:
        return engineeringContract(rowsSet, rows);
    case 1100:
        return draftContract(rowsSet, rows);
    default:
        // No value means that the report has no service layout, which leaves the caller to choose
        // other data, as the layout tests do with bill or generic rows.
        return std::nullopt;
    }
}

} // namespace vendrel::print::test
