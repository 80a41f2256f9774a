// bench_print [rows] [template.json] [out.pdf]
// Lays out a sales bill with `rows` rows (1,000 by default) on the delivered sale-out
// template and writes it to PDF with the CJK font embedded; prints the time of each
// step and the peak resident memory. Targets: under 2 s and under 200 MB.
#include "bench/benchutil.h"
#include "bench/print/saleoutbill.h"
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

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // On Linux ru_maxrss is in KiB and is the highest resident size since the process started, so
    // it never falls and also counts the font, the template and the data rows built before the
    // timed steps.
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    // Must run before the QGuiApplication constructor, which picks its platform plugin from this
    // variable. A value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, so "abc" and "-5" both end up as 1 row, not the
    // default.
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
    const ReportData data = vendrel::bench::saleOutBill(rows);
    LayoutOptions opt;
    opt.objectTexts.insert(QStringLiteral("Title"), QStringLiteral("杭州维德家电有限公司销售出库单"));
    opt.objectTexts.insert(QStringLiteral("Myinfo"), QStringLiteral("联系电话：0571-88886666传真：邮编：310000地址：杭州市"));

    // The clocks start only now, so loading the font and template and building the rows are left
    // out of the total, which covers layout and PDF export.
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
    // Restarted so that the PDF time excludes layout, while the total clock keeps running across
    // both: 300 ms of layout and 500 ms of export give a total of about 800 ms.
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
    // An empty result could otherwise look like a fast run, so this comes before the targets.
    vendrel::bench::check(!laid->pages.isEmpty() && QFileInfo(out).size() > 0, QStringLiteral("no PDF was written"));
    vendrel::bench::target(QStringLiteral("%1-row report to PDF").arg(rows), double(totalMs), 2000, "ms");
    vendrel::bench::target(QStringLiteral("peak memory"), rssMb, 200, "MB");
    return 0;
}
