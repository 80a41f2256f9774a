// bench_print [rows] [template.json] [out.pdf]
// Lays out a sales bill with `rows` rows (1,000 by default) on the delivered sale-out
// template and writes it to PDF with the CJK font embedded; prints the time of each
// step and the peak resident memory. Targets: under 2 s and under 200 MB.
#include "bench/benchutil.h"
#include "print/engine/layout.h"
#include "print/engine/render.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <sys/resource.h>

using namespace vendrel;
using namespace vendrel::report;

namespace {

ReportData billData(int rows)
{
    ReportData d;
    // The header and rows of a sale-out bill as its delivered template reads them.
    RowPacket h;
    const auto text = [](const char *name, int size) {
        return FieldDesc{QString::fromLatin1(name), FieldType::String, size};
    };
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
    h.rows = {{QStringLiteral("XS20240101-0001"), QDateTime(QDate(2024, 1, 1), QTime(9, 30)), QStringLiteral("批发"),
               QStringLiteral("杭州维德家电有限公司"), QStringLiteral("李四"), QStringLiteral("0571-88886666"),
               QStringLiteral("杭州市西湖区文三路 100 号"), QStringLiteral("销售部"), QStringLiteral("张三"),
               QStringLiteral("总店"), QStringLiteral("现金"), QStringLiteral("增值税发票"), QStringLiteral("FP0001"),
               QStringLiteral("王五"), QStringLiteral("王五"), QStringLiteral("已审核"), 1234.5, 0.0,
               QStringLiteral("月底结算")}};
    d.set(dataSetName(1), h);
    RowPacket r;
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
    r.rows.reserve(rows);
    for (int i = 1; i <= rows; ++i) {
        const double qty = 1 + i % 7, price = 199.5 + (i % 13) * 10;
        r.rows.append({QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')),
                       QStringLiteral("变频空调挂机 %1 匹 冷暖型").arg(1 + i % 3),
                       QStringLiteral("KFR-%1GW").arg(26 + i % 10), QStringLiteral("台"), QStringLiteral("总仓"), qty,
                       price, qty * price, qty * price / 1.13, qty * price - qty * price / 1.13, 0.0, QString()});
    }
    d.set(dataSetName(2), r);
    return d;
}

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const QString tplPath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(VENDREL_TEMPLATES_DIR "/ss_sale_out.json");
    const QString out = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::temp().filePath(QStringLiteral("bench_print.pdf"));

    QString err;
    ensureCjkFont();
    auto tpl = loadTemplate(tplPath, &err);
    if (!tpl) {
        fprintf(stderr, "bench_print: %s\n", qPrintable(err));
        return 2;
    }
    const ReportData data = billData(rows);
    LayoutOptions opt;
    opt.objectTexts.insert(QStringLiteral("Title"), QStringLiteral("杭州维德家电有限公司销售出库单"));
    opt.objectTexts.insert(QStringLiteral("Myinfo"), QStringLiteral("联系电话：0571-88886666传真：邮编：310000地址：杭州市"));

    QElapsedTimer total;
    total.start();
    QElapsedTimer step;
    step.start();
    auto laid = layoutReport(*tpl, data, opt, &err);
    if (!laid) {
        fprintf(stderr, "bench_print: %s\n", qPrintable(err));
        return 2;
    }
    const qint64 layoutMs = step.elapsed();
    step.restart();
    if (!exportPdf(*laid, out, QStringLiteral("bench"), &err)) {
        fprintf(stderr, "bench_print: %s\n", qPrintable(err));
        return 2;
    }
    const qint64 pdfMs = step.elapsed();
    const qint64 totalMs = total.elapsed();
    const double rssMb = peakRssKb() / 1024.0;

    printf("bench_print: %d rows, %lld pages, PDF %.1f KiB (%s)\n", rows, qlonglong(laid->pages.size()),
           QFileInfo(out).size() / 1024.0, qPrintable(out));
    printf("  layout      %6lld ms\n", qlonglong(layoutMs));
    printf("  PDF         %6lld ms\n", qlonglong(pdfMs));
    printf("  total       %6lld ms\n", qlonglong(totalMs));
    printf("  peak RSS    %6.1f MB\n", rssMb);
    vendrel::bench::check(!laid->pages.isEmpty() && QFileInfo(out).size() > 0, QStringLiteral("no PDF was written"));
    vendrel::bench::target(QStringLiteral("%1-row report to PDF").arg(rows), double(totalMs), 2000, "ms");
    vendrel::bench::target(QStringLiteral("peak memory"), rssMb, 200, "MB");
    return 0;
}
