/*
 * Carries one print job from its arguments to the designer, a preview window, a written file or
 * the printer. Each step of runPrintJob feeds the next: the definition names the template and
 * shapes the data requests, the template bounds how many rows a data set may bring, and template
 * and data together make the laid pages. Design mode leaves after the data is fetched, before any
 * layout. A step that fails returns at once with its status and message, so the later steps do not
 * run.
 */
#include "printjob.h"

#include "print/designer/designer.h"
#include "print/engine/layout.h"
#include "print/engine/preview.h"
#include "print/engine/render.h"

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace vendrel::print {

namespace {

PrintOutcome failed(PrintStatus s, const QString &message) { return {s, message}; }

// The suffix alone picks the exporter. It is lowered first, so "A.PDF" is written as PDF; every
// other suffix, or none, goes to the image exporter.
PrintOutcome writeOutputFile(const report::LaidReport &r, const QString &path, const QString &title)
{
    QString err;
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool ok = suffix == QLatin1String("pdf") ? report::exportPdf(r, path, title, &err)
                                                   : report::exportImages(r, path, 200, nullptr, &err);
    if (!ok)
        return failed(PrintStatus::PrintFailed, QStringLiteral("打印失败：") + err);
    return {};
}

PrintOutcome printOnPrinter(const report::LaidReport &r, const PrintEnvironment &env)
{
    const report::ReportTemplate &t = *r.tpl;
    QPrinter printer(QPrinter::HighResolution);
    // A template may name a printer this workstation lacks; the name is then passed over and
    // QPrinter stays on the system's default.
    if (!t.print.printer.isEmpty() && QPrinterInfo::availablePrinterNames().contains(t.print.printer))
        printer.setPrinterName(t.print.printer);
    // A template with 0 or a negative number of copies still prints one.
    printer.setCopyCount(std::max(1, t.print.copies));
    printer.setDocName(t.name);
    report::setupPrinterPage(t, printer);
    if (t.print.showDialog) {
        if (!env.interactive)
            return failed(PrintStatus::PrintFailed, QStringLiteral("打印失败：无法显示打印对话框"));
        QPrintDialog dlg(&printer, env.parent);
        dlg.setMinMax(1, int(r.pages.size()));
        if (dlg.exec() != QDialog::Accepted)
            return failed(PrintStatus::Cancelled, QString());
    }
    // Asked after the dialog, because the user may have changed the printer or chosen PDF output
    // there, and PDF output needs no printer.
    if (printer.outputFormat() == QPrinter::NativeFormat && !printer.isValid())
        return failed(PrintStatus::PrintFailed, QStringLiteral("打印失败：没有可用的打印机"));
    QString err;
    if (!report::printPages(r, printer, &err))
        return failed(PrintStatus::PrintFailed, QStringLiteral("打印失败：") + err);
    return {};
}

} // namespace

// Company and title are joined without a space: "A" and "B" give "AB". The labels of Myinfo stay
// even where their values are empty.
QHash<QString, QString> namedTexts(const PrintArgs &a, const PrintDefinition &d)
{
    return {
        {QStringLiteral("Title"), a.company + d.mydefineName},
        {QStringLiteral("Myinfo"), QStringLiteral("联系电话：") + a.phone + QStringLiteral("传真：") + a.fax
                                       + QStringLiteral("邮编：") + a.zip + QStringLiteral("地址：") + a.address},
        {QStringLiteral("SaleRemark"), a.saleRemark},
        {QStringLiteral("InstallRemark"), a.installRemark},
        {QStringLiteral("RepairRemark"), a.repairRemark},
    };
}

QVector<report::PrintDataRequest> dataRequests(const PrintArgs &a, const PrintDefinition &d)
{
    // Forces qty into range: 0 or -3 gives one data set, 3 gives three, and a larger number stops
    // at kMaxDataSets.
    const int sets = 1 + std::clamp(d.qty - 1, 0, report::kMaxDataSets - 1);
    QVector<report::PrintDataRequest> out;
    for (int i = 0; i < sets; ++i)
        out.append({d.flag1, d.flag2, i, a.billId, a.text, a.operatorId});
    return out;
}

PrintOutcome runPrintJob(const PrintArgs &args, report::PrintDataSource &source, const PrintEnvironment &env)
{
    // The print definition.
    QString err;
    auto store = PrintConfigStore::open(env.folder, &err);
    if (!store)
        return failed(PrintStatus::NoConfig, QStringLiteral("打印配置文件无法打开：") + err);
    const auto def = store->definition(args.reportNo, &err);
    // The definition is held by value, so the store can be closed before the slow data and window
    // steps.
    store.reset();
    // An empty err separates a report number without a row from a file that could not be read.
    if (!def)
        return err.isEmpty() ? failed(PrintStatus::NoDefinition, QStringLiteral("报表定义不存在（报表号 %1）！").arg(args.reportNo))
                             : failed(PrintStatus::NoConfig, QStringLiteral("打印配置文件无法读取：") + err);

    // The template.
    const bool design = args.mode != 0;
    if (def->printFile.trimmed().isEmpty())
        return failed(PrintStatus::NoTemplate, QStringLiteral("报表文件不存在或丢失！（报表号 %1 没有指定模板文件）").arg(args.reportNo));
    if (!isTemplateFileName(def->printFile))
        return failed(PrintStatus::NoTemplate,
                      QStringLiteral("报表文件不存在或丢失！（报表号 %1 的模板文件名“%2”不是Print文件夹中的文件）")
                          .arg(args.reportNo)
                          .arg(def->printFile));
    const QString path = templateFilePath(env.folder, def->printFile);
    report::ReportTemplate tpl;
    // A file that exists but does not load ends design mode too; an empty report opened on this
    // path could be saved over it.
    if (QFileInfo(path).isFile()) {
        auto loaded = report::loadTemplate(path, &err);
        if (!loaded)
            return failed(PrintStatus::BadTemplate, QStringLiteral("报表模板有误：") + err);
        tpl = *loaded;
    } else if (!design) {
        return failed(PrintStatus::NoTemplate, QStringLiteral("报表文件不存在或丢失！（%1）").arg(path));
    } else {
        tpl.name = def->defaultName; // the designer starts an empty report
    }

    // The data sets, in order; the first failure ends the job, and so does a data set of
    // more rows than the pages can show, before the rest are read.
    report::ReportData data;
    QStringList cut;
    for (const report::PrintDataRequest &req : dataRequests(args, *def)) {
        const QString name = report::dataSetName(req.index + 1);
        RowPacket rows;
        bool more = false;
        // No value means the template sets no bound on this data set, and all its rows are
        // fetched.
        const std::optional<qsizetype> most = report::mostRowsShown(tpl, name, env.maxPages);
        if (!(most ? source.fetchAtMost(req, *most, &rows, &more, &err) : source.fetch(req, &rows, &err)))
            return failed(PrintStatus::DataFailed,
                          QStringLiteral("取打印数据失败（数据集%1）：%2").arg(req.index + 1).arg(err));
        if (more && !design)
            return failed(PrintStatus::PrintFailed, report::tooManyPagesText(env.maxPages));
        // The designer can work with part of the rows, so it goes on and is told the names of the
        // data sets that were cut short.
        if (more)
            cut << name;
        data.set(name, std::move(rows));
    }

    if (design) {
        if (!env.interactive)
            return failed(PrintStatus::Cancelled, QStringLiteral("报表设计需要图形界面"));
        report::DesignerDialog designer(path, tpl, &data, env.parent, env.clock, {env.maxPages, cut});
        designer.exec();
        return {};
    }

    // Lay the pages out, then show, print or write them.
    report::ensureCjkFont();
    report::LayoutOptions opts;
    if (env.clock)
        opts.now = env.clock();
    opts.maxPages = env.maxPages;
    const QHash<QString, QString> texts = namedTexts(args, *def);
    for (auto it = texts.begin(); it != texts.end(); ++it)
        opts.objectTexts.insert(it.key(), it.value());
    bool tooManyPages = false;
    auto laid = report::layoutReport(tpl, data, opts, &err, &tooManyPages);
    // Tested before the general failure, so that a long report is not blamed on its template.
    if (!laid && tooManyPages)
        return failed(PrintStatus::PrintFailed, report::tooManyPagesText(env.maxPages));
    if (!laid)
        return failed(PrintStatus::BadTemplate, QStringLiteral("报表模板有误：") + err);
    const QString title = args.company + def->mydefineName;

    // A set output file wins over the preview flag, so this path opens no window and works without
    // a user.
    if (!env.outputFile.isEmpty())
        return writeOutputFile(*laid, env.outputFile, title);
    if (args.preview) {
        if (!env.interactive)
            return failed(PrintStatus::PrintFailed, QStringLiteral("打印失败：无法显示预览窗口"));
        report::PreviewDialog preview(*laid, title, env.parent);
        preview.exec();
        return {};
    }
    return printOnPrinter(*laid, env);
}

} // namespace vendrel::print
