// The report template: our own versioned JSON format (see print/templates/README.md).
// A template is a page setup plus a list of bands; each band holds objects placed in
// millimetres relative to the band's top-left corner.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace vendrel::report {

inline constexpr int kTemplateVersion = 1;
inline constexpr const char *kTemplateFormat = "vendrel-report";

enum class BandType {
    ReportTitle,  // once, at the top of the first page
    PageHeader,   // at the top of every page
    ColumnHeader, // below the page header on every page: the table's header rows
    MasterData,   // once per row of its data set
    DetailData,   // once per row of its data set that belongs to the current master row
    DetailHeader, // before the rows the following DetailData prints for a master row, when it prints any
    DetailFooter, // after the rows the preceding DetailData printed for a master row, when it printed any
    GroupHeader,  // before the rows of each group of the following data band
    GroupFooter,  // after the rows of each group
    ColumnFooter, // after the last data band on every page
    PageFooter,   // at the bottom of every page
    Summary,      // once, after all data
};

enum class ObjectType { Text, Line, Box, Picture, CheckBox, Barcode };

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };
// How a text object's height follows its text: Fixed keeps the designed height, Grow
// grows it (and the band) to the text's height, Band stretches it to the band's final
// height (table cells whose frames must line up).
enum class Stretch { Fixed, Grow, Band };

struct FontSpec {
    QString family; // empty: the report's default family
    double size = 0; // points; 0: the report's default size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontSpec &) const = default;
};

// Frame lines of an object: any of "l", "t", "r", "b" (or "all").
struct FrameSpec {
    bool left = false, top = false, right = false, bottom = false;
    double width = 0.2; // mm
    QString color;      // "#rrggbb"; empty black
    bool any() const { return left || top || right || bottom; }
    bool operator==(const FrameSpec &) const = default;
};

struct ReportObject {
    ObjectType type = ObjectType::Text;
    QString name;
    QRectF rect; // mm, relative to the band

    // Text: literal text with [expression] parts; CheckBox, Barcode, Picture (from a
    // field): one expression without brackets.
    QString text;
    FontSpec font;
    HAlign halign = HAlign::Left;
    VAlign valign = VAlign::Center;
    bool wordWrap = true;
    Stretch stretch = Stretch::Fixed;
    QString format; // "", "number:2", "number:2,", "date:yyyy-MM-dd", "datetime:..."
    bool hideZero = false;
    FrameSpec frame;
    QString color;     // text or line colour; empty black
    QString fillColor; // background; empty none
    double lineWidth = 0.2; // Line, and the box of a CheckBox

    // Picture: embedded image (PNG bytes) when text is empty; keep the aspect ratio.
    QByteArray image;
    bool keepAspect = true;
    // Barcode: "code128"; showText prints the value under the bars.
    QString barcodeKind = QStringLiteral("code128");
    bool showText = true;

    bool operator==(const ReportObject &) const = default;
};

struct Band {
    BandType type = BandType::MasterData;
    QString name;
    double height = 10; // mm
    QVector<ReportObject> objects;

    QString dataSet;     // MasterData, DetailData: "frxDBDataset1" .. "frxDBDataset5"
    QString masterField; // DetailData: the master row's field ...
    QString detailField; // ... that equals this field of the detail rows
    QString condition;   // GroupHeader: the expression whose value change starts a group
    bool startNewPage = false; // start a new page before this band (not on the first band of a page)
    bool printOnFirstPage = true; // PageHeader, PageFooter
    // MasterData, DetailData: rows side by side in `columns` columns of the page's width,
    // `columnGap` mm apart, filled across then down (labels two or more across a sheet).
    // The band's objects are placed in the first column; a row of columns is as tall as
    // its tallest band, and any other band ends it. A band that starts a new page prints
    // one across.
    int columns = 1;
    double columnGap = 0; // mm

    // Generated columns, for data sets whose fields are not known when the template is
    // written: "table" lays the fields out as cells of one row (the ColumnHeader before it
    // gets the captions), "form" as caption: value pairs in `autoColumns` columns.
    QString autoLayout;         // "", "table", "form"
    int autoColumns = 2;        // form: pairs per line
    QStringList autoExclude;    // fields left out ("pre*" a prefix, "*id" a suffix)

    bool operator==(const Band &) const = default;
};

struct PageSetup {
    double width = 210, height = 297; // mm, as the paper is fed (landscape already applied)
    double left = 10, top = 10, right = 10, bottom = 10;
    QString paper = QStringLiteral("A4"); // a name for the print dialog; "Custom" for waybills
    // Overprint: a scan of the pre-printed form, shown in the designer and the preview
    // but never printed; the offset shifts everything printed (printer calibration).
    QByteArray background; // PNG bytes
    bool printBackground = false;
    double offsetX = 0, offsetY = 0; // mm
    bool operator==(const PageSetup &) const = default;
};

struct PrintSetup {
    QString printer; // empty: the default printer
    int copies = 1;
    bool showDialog = false;
    bool operator==(const PrintSetup &) const = default;
};

struct ReportTemplate {
    int version = kTemplateVersion;
    QString name;
    QString description;
    QString fontFamily = QStringLiteral("WenQuanYi Micro Hei");
    double fontSize = 10;
    PageSetup page;
    PrintSetup print;
    QVector<Band> bands;

    bool operator==(const ReportTemplate &) const = default;

    // Objects by name, without regard to case, over all bands.
    ReportObject *findObject(const QString &name);
    const ReportObject *findObject(const QString &name) const;
};

struct TemplateError {
    QString text;
};

// Reads a template; on failure answers nothing and sets err (a file that is not ours,
// a newer version, a value of the wrong kind).
std::optional<ReportTemplate> parseTemplate(const QByteArray &json, QString *err);
std::optional<ReportTemplate> loadTemplate(const QString &path, QString *err);
// Canonical JSON: keys sorted, defaults left out, millimetres rounded to 0.01, so that
// loading and saving a file gives the same bytes.
QByteArray serializeTemplate(const ReportTemplate &t);
// Writes through a temporary file renamed into place; the old file stays whole on failure.
// A template that loadTemplate would refuse (parseTemplate's faults, a file beyond its
// size) is not written (err says why).
bool saveTemplate(const ReportTemplate &t, const QString &path, QString *err);

QString bandTypeName(BandType t);
std::optional<BandType> bandTypeFromName(const QString &s);
QString objectTypeName(ObjectType t);
std::optional<ObjectType> objectTypeFromName(const QString &s);
bool isDataBand(BandType t);
// The width of one of a band's columns (mm): the page's width inside its margins, less the
// gaps, shared by the columns; the whole width for a band of one column.
double bandColumnWidth(const ReportTemplate &t, const Band &b);

} // namespace vendrel::report
