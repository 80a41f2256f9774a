// SPDX-License-Identifier: GPL-3.0-or-later
// Printing a delivered layout to PDF in a test and reading its text back: a program
// folder of its own with print.mdb and the delivered templates as the working copies,
// a print data source over data sets already made, and the PDF's text (pdftotext).
#pragma once

#include "print/engine/data.h"
#include "print/lib/printjob.h"

#include <QTemporaryDir>

namespace vendrel::print::test {

// Hands out each data set whole, as the server answers the print's requests.
class DataSetsSource : public report::PrintDataSource {
public:
    explicit DataSetsSource(report::ReportData data) : m_data(std::move(data)) {}
    bool fetch(const report::PrintDataRequest &req, RowPacket *rows, QString *) override;

private:
    report::ReportData m_data;
};

// A program folder with print.mdb and the delivered templates in Print/.
struct DeliveredFolder {
    QTemporaryDir dir;
    DeliveredFolder();
    QString pdf() const { return dir.filePath(QStringLiteral("bill.pdf")); }
};

// Prints args' report over data into the folder's pdf(), without asking anyone.
PrintOutcome printDelivered(const DeliveredFolder &folder, const PrintArgs &args, const report::ReportData &data);

bool canReadPdf();
// The PDF's text as pdftotext lays it out, pages apart by form feeds.
QString pdfText(const QString &pdf);

} // namespace vendrel::print::test
