// One print job from start to end: the print definition, the template, the data sets
// through a PrintDataSource, the company texts, then preview, print, file output or the
// designer. Every failure comes back as a status with a message; nothing that failed is
// ever reported as printed.
#pragma once

#include "print/engine/data.h"
#include "print/lib/printconfig.h"
#include "print/lib/vendrelprint.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>

class QWidget;

namespace vendrel::print {

enum class PrintStatus {
    Ok = VP_OK,
    Cancelled = VP_CANCELLED,
    NoConfig = VP_NO_CONFIG,
    NoDefinition = VP_NO_DEFINITION,
    NoTemplate = VP_NO_TEMPLATE,
    BadTemplate = VP_BAD_TEMPLATE,
    DataFailed = VP_DATA_FAILED,
    PrintFailed = VP_PRINT_FAILED,
    BadArgument = VP_BAD_ARGUMENT,
};

struct PrintArgs {
    QString company, phone, fax, address, zip;
    QString saleRemark, installRemark, repairRemark;
    bool preview = false;
    int operatorId = 0;
    int mode = 0; // non-zero: open the designer
    int billId = 0;
    QString text;
    int reportNo = 0;
};

// The most pages one print lays out: a clerk who asks for a whole directory of customers
// or a year's journal gets a message that names the bound instead of a preview that takes
// the workstation's memory to build (the laid pages hold about 0.1 MB each: 1,000 pages
// some 100 MB, 200,000 customers some 700 MB) or thousands of sheets from the printer.
inline constexpr int kMaxPrintPages = 1000;

struct PrintEnvironment {
    QString folder;       // the program folder: print.mdb, Print/, Print_bak/
    QString outputFile;   // set: preview and print write this file instead (.pdf, .png, .jpg)
    bool interactive = true; // windows may be shown (preview, designer, print dialog)
    QWidget *parent = nullptr;
    // The caller's clock, which the report's print date and time are read from; unset:
    // the system's clock.
    std::function<QDateTime()> clock;
    int maxPages = kMaxPrintPages; // past it, nothing is shown, printed or written
};

struct PrintOutcome {
    PrintStatus status = PrintStatus::Ok;
    QString message; // for the user; empty on success
};

// The texts of the named text objects Title, Myinfo, SaleRemark, InstallRemark, RepairRemark.
QHash<QString, QString> namedTexts(const PrintArgs &a, const PrintDefinition &d);
// The requests of one job: data set 1 always, data sets 2 to 5 while qty allows.
QVector<report::PrintDataRequest> dataRequests(const PrintArgs &a, const PrintDefinition &d);

PrintOutcome runPrintJob(const PrintArgs &args, report::PrintDataSource &source, const PrintEnvironment &env);

} // namespace vendrel::print
