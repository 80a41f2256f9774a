// SPDX-License-Identifier: GPL-3.0-or-later
// bench_export [sizes...]: a customer list of 10,000, 100,000 and 200,000 rows (by
// default; eight columns, Chinese names and addresses, codes, figures, a date) loaded
// into a row set under a grid and exported by ExportGridToExcel, beside the same rows
// written straight with libxlsxwriter in its constant-memory mode and as CSV. Prints
// rows a second and the peak resident memory each step added over the loaded list, and
// the ratio of the export to the bare library. Targets: the export within 1.5 times the
// library's time, and adding at most 16 MB whatever the rows (the rows are not copied). The peak is reset before each
// step
// (/proc/self/clear_refs), so each figure is the step's own; each step runs three times
// and its best time counts.
#include "bench/benchutil.h"
#include "client/common/datagrid.h"
#include "client/common/gridexport.h"
#include "client/common/rowset.h"

#include <xlsxwriter.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <random>

using namespace vendrel;
using namespace vendrel::client;

namespace {

// Resident memory in kB: the peak since the last reset, or the current.
long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// What the heap freed goes back to the system first, so that the resident memory is
// what is in use and a step's peak over it is what the step itself took.
void resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

const QVector<FieldDesc> kFields{{"customerid", FieldType::Integer, 0}, {"code", FieldType::String, 20},
                                 {"name", FieldType::String, 50},       {"mobile", FieldType::String, 20},
                                 {"address", FieldType::String, 100},   {"balance", FieldType::Decimal, 0},
                                 {"points", FieldType::Integer, 0},     {"createdate", FieldType::DateTime, 0}};

RowPacket makePacket(int n)
{
    static const QString chars = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田"
                                                "董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付");
    static const QString streets =
        QStringLiteral("天河区中山大道西路番禺区市桥街道越秀区东风中路白云区机场路海珠区江南大道");
    std::mt19937 rng(20131113);
    RowPacket p;
    p.fields = kFields;
    p.rows.reserve(n);
    const QDateTime base(QDate(2013, 1, 1), QTime(8, 0));
    for (int i = 0; i < n; ++i) {
        QString name, street;
        for (int k = 0, len = 2 + int(rng() % 2); k < len; ++k)
            name += chars[int(rng() % chars.size())];
        for (int k = 0, len = 8 + int(rng() % 12); k < len; ++k)
            street += streets[int(rng() % streets.size())];
        p.rows.append({qint64(i + 1), QStringLiteral("KH%1").arg(i + 1, 7, 10, QLatin1Char('0')), name,
                       QStringLiteral("13%1").arg(rng() % 1000000000, 9, 10, QLatin1Char('0')),
                       QStringLiteral("广东省广州市") + street + QString::number(rng() % 999) + QStringLiteral("号"),
                       double(rng() % 10000000) / 100.0, qint64(rng() % 5000), base.addSecs(qint64(rng() % 31536000))});
    }
    return p;
}

// The same rows straight into a workbook by the library, in its constant-memory mode:
// what an export cannot be faster than.
bool writeDirect(const RowSet &rs, const QString &path)
{
    lxw_workbook_options opts{};
    opts.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new_opt(file.constData(), &opts);
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *text = workbook_add_format(wb);
    format_set_num_format(text, "@");
    lxw_format *money = workbook_add_format(wb);
    format_set_num_format(money, "0.00");
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd hh:mm:ss");
    for (int c = 0; c < kFields.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), kFields[c].name.toUtf8().constData(), nullptr);
    for (int r = 0; r < rs.rowCount(); ++r) {
        const lxw_row_t xr = lxw_row_t(r + 1);
        for (int c = 0; c < kFields.size(); ++c) {
            const QVariant v = rs.value(r, c);
            switch (kFields[c].type) {
            case FieldType::String:
                worksheet_write_string(ws, xr, lxw_col_t(c), v.toString().toUtf8().constData(), text);
                break;
            case FieldType::DateTime: {
                const QDateTime d = v.toDateTime();
                lxw_datetime x{d.date().year(), d.date().month(),  d.date().day(),
                               d.time().hour(), d.time().minute(), double(d.time().second())};
                worksheet_write_datetime(ws, xr, lxw_col_t(c), &x, date);
                break;
            }
            default:
                worksheet_write_number(ws, xr, lxw_col_t(c), v.toDouble(),
                                       kFields[c].type == FieldType::Decimal ? money : nullptr);
            }
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

struct Step {
    double ms = 0;
    long peakKb = 0; // over the resident memory before the step
    qint64 bytes = 0;
    bool ok = false;
};

// The step three times: its best time (the machine is shared) and its highest peak.
Step run(const std::function<QString()> &fn)
{
    Step best;
    for (int i = 0; i < 3; ++i) {
        Step s;
        resetPeak();
        const long before = statusKb("VmRSS:");
        QElapsedTimer t;
        t.start();
        const QString path = fn();
        s.ms = double(t.nsecsElapsed()) / 1e6;
        s.peakKb = statusKb("VmHWM:") - before;
        s.ok = !path.isEmpty();
        s.bytes = s.ok ? QFileInfo(path).size() : 0;
        if (s.ok)
            QFile::remove(path);
        best.ms = i == 0 ? s.ms : std::min(best.ms, s.ms);
        best.peakKb = std::max(best.peakKb, s.peakKb);
        best.bytes = s.bytes;
        best.ok = (i == 0 || best.ok) && s.ok;
    }
    return best;
}

void print(const char *what, int n, const Step &s)
{
    std::printf("  %-30s %8.0f ms %10.0f rows/s  peak +%7.1f MB  file %7.1f MB%s\n", what, s.ms,
                s.ms > 0 ? n / (s.ms / 1000) : 0.0, double(s.peakKb) / 1024, double(s.bytes) / 1e6,
                s.ok ? "" : "  FAILED");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    QVector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.append(std::max(1, atoi(argv[i])));
    if (sizes.isEmpty())
        sizes = {10000, 100000, 200000};
    QTemporaryDir dir;

    for (const int n : sizes) {
        RowSet rs;
        DataGrid grid;
        grid.resize(1000, 600);
        resetPeak();
        const long empty = statusKb("VmRSS:");
        rs.load(makePacket(n));
        grid.setRowSet(&rs);
        QVector<GridColumn> cols;
        for (const FieldDesc &f : kFields)
            cols.append(GridColumn::of(f.name, f.name, 100));
        cols[5].decimals = 2;
        grid.setColumns(cols);
        resetPeak();
        std::printf("%d rows: the loaded list holds %.1f MB\n", n, double(statusKb("VmRSS:") - empty) / 1024);

        const Step direct = run([&] {
            const QString path = dir.filePath(QStringLiteral("direct.xlsx"));
            return writeDirect(rs, path) ? path : QString();
        });
        auto exportStep = [&](bool csv, bool progress) {
            return run([&, csv, progress] {
                ExportOptions o;
                o.folder = dir.path();
                o.openAfter = false;
                o.forceCsv = csv;
                o.showProgress = progress;
                const ExportResult r = ExportGridToExcel(&grid, o);
                return r.ok ? r.path : QString();
            });
        };
        const Step xlsx = exportStep(false, false);
        const Step shown = exportStep(false, true);
        const Step csv = exportStep(true, false);
        print("library directly (.xlsx)", n, direct);
        print("ExportGridToExcel (.xlsx)", n, xlsx);
        print("  with the progress window", n, shown);
        print("ExportGridToExcel (CSV)", n, csv);
        bench::check(direct.ok && xlsx.ok && shown.ok && csv.ok, QStringLiteral("an export failed"));
        bench::target(QStringLiteral("%1 rows: export / library, time").arg(n),
                      direct.ms > 0 ? xlsx.ms / direct.ms : 0.0, 1.5, "x");
        bench::target(QStringLiteral("%1 rows: memory the export adds").arg(n), double(xlsx.peakKb) / 1024, 16, "MB");
    }
    return 0;
}
