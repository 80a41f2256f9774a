// SPDX-License-Identifier: GPL-3.0-or-later
#include "layoutprint.h"

#include "print/lib/printconfig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace vendrel::print::test {

// Request indexes count from 0 and data set names from 1, so index 0 looks up dataSetName(1). A
// set that is not held leaves *rows untouched and still counts as success.
bool DataSetsSource::fetch(const report::PrintDataRequest &req, RowPacket *rows, QString *)
{
    if (const RowPacket *p = m_data.find(report::dataSetName(req.index + 1)))
        *rows = *p;
    return true;
}

DeliveredFolder::DeliveredFolder()
{
    QString err;
    // EXPECT, since gtest's ASSERT macros return and cannot be used in a constructor.
    EXPECT_TRUE(PrintConfigStore::open(dir.path(), &err)) << err.toStdString();
    // QFile::copy creates no folders, so Print has to exist before the loop.
    QDir().mkpath(dir.filePath(QStringLiteral("Print")));
    const QDir delivered(QStringLiteral(VENDREL_TEMPLATES_DIR));
    for (const QString &f : delivered.entryList({QStringLiteral("*.json")}, QDir::Files))
        QFile::copy(delivered.filePath(f), templateFilePath(dir.path(), f));
}

PrintOutcome printDelivered(const DeliveredFolder &folder, const PrintArgs &args, const report::ReportData &data)
{
    DataSetsSource source(data);
    PrintEnvironment env;
    env.folder = folder.dir.path();
    env.outputFile = folder.pdf();
    env.interactive = false;
    return runPrintJob(args, source, env);
}

bool canReadPdf() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

// Gives an empty string when pdftotext cannot be started, so check canReadPdf() first.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Waits up to 60 seconds, as output read earlier could be incomplete.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace vendrel::print::test
