// Band layout: a template and its data become pages of placed items (millimetres, page
// coordinates), which the painter then draws on any device. Pages are laid out first
// and completely; nothing is measured again while painting.
//
// Pagination rules: the report title opens the first page; the page header and the
// column header open every page (the column header only while data rows are still to
// come, so a table's header rows repeat on each page); the column footer closes the
// data of every page; the page footer sits at the bottom of every page; the summary
// follows the last data. A band is never split: when it does not fit in what is left of
// the page it moves whole to the next page (a band taller than a whole page is clipped).
#pragma once

#include "data.h"
#include "template.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QStringList>
#include <QVector>
#include <memory>
#include <optional>

namespace vendrel::report {

struct LaidItem {
    const ReportObject *object = nullptr; // style: owned by the LaidReport
    QRectF rect;                          // mm on the page
    QStringList lines;                    // Text: the lines as broken; Barcode: lines[0] the value
    double fontScale = 1;                 // Text: below 1 for a figure shrunk to fit its width (fitLines)
    bool checked = false;                 // CheckBox
    QImage image;                         // Picture
};

struct LaidPage {
    QVector<LaidItem> items;
};

struct LaidReport {
    std::shared_ptr<const ReportTemplate> tpl; // the template as laid out (auto columns expanded)
    QVector<LaidPage> pages;
    double pageWidth() const { return tpl->page.width; }
    double pageHeight() const { return tpl->page.height; }
};

struct LayoutOptions {
    // Texts that replace the whole text of the named text objects (looked up without
    // regard to case); they are shown as they are, brackets included.
    QHash<QString, QString> objectTexts;
    QDateTime now = QDateTime::currentDateTime();
    // The most pages the report may have; 0: no bound. A report that would have more
    // stops at the first page past it, before the rest is laid out.
    int maxPages = 0;
};

// The template's fonts as QFont (points; no hinting, so that measures scale exactly).
QFont resolveFont(const ReportTemplate &t, const FontSpec &f);

// Lays the report out. Fails with a reason naming the band and object when an expression
// does not parse or cannot be evaluated (a field that does not exist, AmtToCN of a text),
// or when the report's pictures, decoded, would take more memory than a report may hold.
// A report past LayoutOptions::maxPages fails too, with *tooManyPages set.
std::optional<LaidReport> layoutReport(const ReportTemplate &t, const ReportData &data, const LayoutOptions &options,
                                       QString *err, bool *tooManyPages = nullptr);

// The most rows of the named data set (without regard to case) that a report of at most
// maxPages pages can show: each master or detail data band that shows the data set
// places every row at its height or more, and a page holds no more of them than its body
// has room for (and the one that goes first), or one when the band starts a new page. A
// detail band's data set is counted as if every row belonged to some master row, as the
// lines a print reads for its master rows do. Nullopt when the pages bound no number: no
// data band shows the data set (an expression reads the first row or aggregates them
// all) or the band has no height. A data set of more rows than this never prints within
// maxPages, so a print reads no more.
std::optional<qsizetype> mostRowsShown(const ReportTemplate &t, const QString &dataSet, int maxPages);

// What a clerk is told of a print past maxPages pages, before anything is shown, printed
// or written.
QString tooManyPagesText(int maxPages);

// Expands the bands with autoLayout for the given data (what the layout does first);
// the designer shows the result.
ReportTemplate expandAutoBands(const ReportTemplate &t, const ReportData &data);

// Text measuring shared by the layout and the designer: breaks text into lines that fit
// width (mm) and answers the line height (mm).
QStringList breakLines(const QString &text, const QFont &font, double widthMm, bool wrap, double *lineHeightMm);
// The lines of a text object's text. A figure (a number alone, as "12,345,678.90" or
// "-3.5") is never broken: one wider than the object keeps its one line in a font shrunk
// to fit (*fontScale below 1), so that a cell of fixed size shows a large amount whole,
// where a break would have put its last digits on a line the cell cuts off. A text that
// does not wrap and is wider than the object shrinks to fit too, down to kLeastTextScale
// of its size (a long customer in a header field); what is wider still is painted cut at
// the object's edge, never over its neighbour.
QStringList fitLines(const QString &text, const QFont &font, double widthMm, bool wrap, double *lineHeightMm,
                     double *fontScale);
// Whether a text is one figure: an optional sign or parenthesis, digits with group
// commas, an optional fraction, a closing parenthesis or per cent.
bool isFigureText(QStringView text);

inline constexpr double kLeastTextScale = 0.75; // the smallest a text that does not wrap is shrunk to
inline constexpr double kTextPadX = 0.5; // mm inside a text object's left and right
inline constexpr double kTextPadY = 0.3; // mm inside its top and bottom

} // namespace vendrel::report
