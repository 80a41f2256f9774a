// SPDX-License-Identifier: GPL-3.0-or-later
// bench_print_rows [rows]
// What a print of many rows holds in memory, as ratios in one run: the rows a print past
// its page bound reads (one more than the delivered sale-out template's pages can show)
// against the whole data set a print read before the bound, and the memory of one laid
// page against that of the rows it shows. Heap in use is read from the allocator, so the
// figures are the same on any machine; 200,000 rows by default (a directory of customers).
#include "bench/benchutil.h"
#include "bench/print/saleoutbill.h"
#include "print/engine/layout.h"
#include "print/lib/printjob.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>

using namespace vendrel;
using namespace vendrel::report;

namespace {

qint64 heapInUse() { return qint64(mallinfo2().uordblks); }

// Hands out the header and `rows` goods rows; bounded: no more than the job asks for, as
// the server does now; whole: every row, as a print read them before. Notes the heap the
// rows it handed out hold.
class Source : public PrintDataSource {
public:
    Source(qsizetype rows, bool bounded) : m_rows(rows), m_bounded(bounded) {}
    qint64 rowsHeap = 0;
    qsizetype rowsHandedOut = 0;

    bool fetch(const PrintDataRequest &req, RowPacket *rows, QString *) override
    {
        hand(req, m_rows, rows);
        return true;
    }
    bool fetchAtMost(const PrintDataRequest &req, qsizetype maxRows, RowPacket *rows, bool *more, QString *err) override
    {
        if (!m_bounded)
            return PrintDataSource::fetchAtMost(req, maxRows, rows, more, err);
        hand(req, std::min(m_rows, maxRows), rows);
        *more = req.index == 1 && m_rows > maxRows;
        return true;
    }

private:
    void hand(const PrintDataRequest &req, qsizetype n, RowPacket *rows)
    {
        const qint64 before = heapInUse();
        *rows = req.index == 0 ? bench::saleOutHeader() : bench::saleOutRows(n);
        if (req.index == 1) {
            rowsHeap = heapInUse() - before;
            rowsHandedOut = rows->rows.size();
        }
    }
    qsizetype m_rows;
    bool m_bounded;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qsizetype rows = argc > 1 ? std::max(1, atoi(argv[1])) : 200000;

    QTemporaryDir dir;
    QString err;
    vendrel::bench::check(print::PrintConfigStore::open(dir.path(), &err) != nullptr, err);
    QDir().mkpath(dir.filePath(QStringLiteral("Print")));
    const QString tplFile = print::templateFilePath(dir.path(), QStringLiteral("ss_sale_out.json"));
    vendrel::bench::check(QFile::copy(QStringLiteral(VENDREL_TEMPLATES_DIR "/ss_sale_out.json"), tplFile),
                          QStringLiteral("the delivered template could not be copied"));
    const auto tpl = loadTemplate(tplFile, &err);
    vendrel::bench::check(tpl.has_value(), err);
    const qsizetype most = mostRowsShown(*tpl, dataSetName(2), print::kMaxPrintPages).value_or(-1);
    vendrel::bench::check(most > 0, QStringLiteral("the template's rows are not bounded"));

    print::PrintArgs a;
    a.reportNo = 201;
    print::PrintEnvironment env;
    env.folder = dir.path();
    env.interactive = false;
    env.outputFile = dir.filePath(QStringLiteral("out.pdf"));

    Source bounded(rows, true), whole(rows, false);
    const print::PrintOutcome b = print::runPrintJob(a, bounded, env);
    const print::PrintOutcome w = print::runPrintJob(a, whole, env);
    vendrel::bench::check(rows <= most || (b.status == print::PrintStatus::PrintFailed && w.status == b.status),
                          QStringLiteral("a print past its bound was not refused"));

    // One laid page against the rows it shows: the most rows that fit half the bound.
    const qsizetype shown = std::min<qsizetype>(rows, most / 4);
    const ReportData data = bench::saleOutBill(shown);
    const qint64 beforeLayout = heapInUse();
    auto laid = layoutReport(*tpl, data, {}, &err);
    vendrel::bench::check(laid.has_value(), err);
    const double pageBytes = double(heapInUse() - beforeLayout) / double(laid->pages.size());
    const double rowBytes = double(whole.rowsHeap) / double(whole.rowsHandedOut);
    const double rowsPerPage = double(shown) / double(laid->pages.size());

    std::printf("bench_print_rows: %lld rows; the template's pages show at most %lld of them\n", qlonglong(rows),
                qlonglong(most));
    std::printf("  rows read, bounded  %9lld  %8.1f MB\n", qlonglong(bounded.rowsHandedOut),
                bounded.rowsHeap / 1048576.0);
    std::printf("  rows read, whole    %9lld  %8.1f MB\n", qlonglong(whole.rowsHandedOut), whole.rowsHeap / 1048576.0);
    std::printf("  one row             %9.0f bytes\n", rowBytes);
    std::printf("  one laid page       %9.0f bytes (%lld pages, %.1f rows a page)\n", pageBytes,
                qlonglong(laid->pages.size()), rowsPerPage);
    std::printf("  a print at the bound holds about %.0f MB of pages and %.0f MB of rows\n",
                pageBytes * print::kMaxPrintPages / 1048576.0, rowBytes * double(most) / 1048576.0);
    if (rows > most)
        vendrel::bench::target(QStringLiteral("rows a refused print holds, against the whole data set"),
                               double(bounded.rowsHeap) / double(whole.rowsHeap), 1.1 * double(most + 1) / double(rows),
                               "x");
    vendrel::bench::target(QStringLiteral("one laid page, against the rows it shows"),
                           pageBytes / (rowBytes * rowsPerPage), 10, "x");
    return 0;
}
