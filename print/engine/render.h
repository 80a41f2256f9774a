// Painting laid-out pages: on any QPainter (screen preview, images), into a PDF with the
// fonts embedded as subsets, and onto a printer.
#pragma once

#include "layout.h"

#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

class QPrinter;

namespace vendrel::report {

struct PaintOptions {
    double dpiX = 96, dpiY = 96; // device pixels per inch
    QPointF origin;              // device pixels of the paper's top-left corner
    bool background = false;     // draw the overprint form (preview, designer)
    bool applyOffset = false;    // shift by the template's printer offset
};

// Paints one page; nothing is measured again, the lines are those of the layout.
void paintPage(QPainter &p, const LaidReport &r, int page, const PaintOptions &o);

// One page as an image at dpi, white paper, the overprint form shown when asked. A page too large for an image
// at that dpi comes at the highest resolution that fits; the image's dots per metre say which.
QImage renderPageImage(const LaidReport &r, int page, double dpi, bool background);

// All pages into one PDF file (fonts embedded as subsets). False with the reason.
bool exportPdf(const LaidReport &r, const QString &path, const QString &title, QString *err);

// Every page as an image file (format from the suffix: png, jpg, bmp; png when the name
// has none). One page writes the path itself; more pages write name_1.png, name_2.png,
// ... Answers the files.
bool exportImages(const LaidReport &r, const QString &path, double dpi, QStringList *written, QString *err);
// The files exportImages writes for `pages` pages under path.
QStringList imageFileNames(const QString &path, int pages);

// Prints on a printer set up by the caller (printer name, copies, dialog): the pages, the
// page order and the copies chosen there, all pages by default; the paper size and the printer
// offset come from the template.
bool printPages(const LaidReport &r, QPrinter &printer, QString *err);
// Sets the printer's page layout to the template's paper (no margins: the template's own).
void setupPrinterPage(const ReportTemplate &t, QPrinter &printer);

// Makes sure the default CJK font is known to Qt (registers the file when fontconfig
// does not list it); answers the family, empty when no CJK font was found.
QString ensureCjkFont();

} // namespace vendrel::report
