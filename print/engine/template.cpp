/*
 * Converts report templates between JSON and ReportTemplate, and loads and saves them as files.
 * parseTemplate reads the fields through a Reader, which notes the first problem and goes on with
 * defaults; a template is handed out only when no problem was noted. serializeTemplate leaves out
 * many values that equal the parser's defaults, so a default has to be changed on both sides
 * together. loadTemplate and saveTemplate add the size limit and the file access, and saving first
 * parses its own output so that what reaches the disk can be read back.
 */
#include "template.h"

#include "common/wholefile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace vendrel::report {

namespace {

// Holds the enumerator as a plain int so that one struct serves both the band and the object
// table.
struct Name {
    int value;
    const char *text;
};

// These words are the file format: changing one makes existing templates unreadable. A band type
// without an entry would be written with an empty name, which the parser refuses, so a new
// enumerator needs a line here.
const Name kBandNames[] = {
    {int(BandType::ReportTitle), "reportTitle"},   {int(BandType::PageHeader), "pageHeader"},
    {int(BandType::ColumnHeader), "columnHeader"}, {int(BandType::MasterData), "masterData"},
    {int(BandType::DetailData), "detailData"},     {int(BandType::DetailHeader), "detailHeader"},
    {int(BandType::DetailFooter), "detailFooter"}, {int(BandType::GroupHeader), "groupHeader"},
    {int(BandType::GroupFooter), "groupFooter"},   {int(BandType::ColumnFooter), "columnFooter"},
    {int(BandType::PageFooter), "pageFooter"},     {int(BandType::Summary), "summary"},
};

// The object types under the same rule: both the reader and the writer look the words up here.
const Name kObjectNames[] = {
    {int(ObjectType::Text), "text"},         {int(ObjectType::Line), "line"},
    {int(ObjectType::Box), "box"},           {int(ObjectType::Picture), "picture"},
    {int(ObjectType::CheckBox), "checkBox"}, {int(ObjectType::Barcode), "barcode"},
};

double mm(double v) { return std::round(v * 100.0) / 100.0; }

// Limits of a template that a printer, a PDF page and the preview's page image can
// hold: a damaged or hostile file beyond them is refused with the value it gives.
constexpr double kMaxPaper = 2000;   // mm, paper width or height
constexpr double kMaxPlace = 2000;   // mm, a band's height, an object's place and size (either sign)
constexpr double kMaxLineWidth = 50; // mm
constexpr double kMaxFontSize = 500; // points
constexpr int kMaxCopies = 999;
// A template with its background scans stays far below this; a larger file is no
// template and is not read whole into memory, nor written, since it could not be read.
constexpr qint64 kMaxFile = 64 << 20;
constexpr int kMaxAutoColumns = 50;
constexpr int kMaxBandColumns = 20;

// A reader that remembers the first problem and names where it was.
class Reader {
public:
    // Empty means no problem so far; parseTemplate decides by this alone whether the fields it
    // read are good.
    QString error;

    void fail(const QString &where, const QString &what)
    {
        // Later problems are dropped, because they may merely follow from the default that took
        // the place of the first bad value.
        if (error.isEmpty())
            error = where + QStringLiteral("：") + what;
    }
    // An absent key quietly gives def; a value of another type, JSON null included, gives def too
    // but notes a problem. text, flag, object and array follow the same pattern.
    double number(const QJsonObject &o, const char *key, double def, const QString &where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return def;
        if (!v.isDouble()) {
            fail(where, QStringLiteral("“%1”不是数值").arg(QLatin1String(key)));
            return def;
        }
        return v.toDouble();
    }
    // A whole number from min to max; anything else (a fraction, a figure beyond the
    // range, which an int cannot even hold) is refused with the range.
    int integer(const QJsonObject &o, const char *key, int def, int min, int max, const QString &where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return def;
        const double d = v.toDouble();
        if (!v.isDouble() || d != std::floor(d) || d < min || d > max) {
            fail(where, QStringLiteral("“%1”应为%2到%3的整数").arg(QLatin1String(key)).arg(min).arg(max));
            return def;
        }
        return int(d);
    }
    // A length in millimetres within limits the painter and the printer can hold.
    double length(const QJsonObject &o, const char *key, double def, double min, double max, const QString &where)
    {
        // A wrong type has been noted by number() already and arrives here as def. The range check
        // applies to def too, so the default a caller passes must lie between min and max; both
        // ends are allowed.
        const double d = number(o, key, def, where);
        if (d < min || d > max) {
            fail(where,
                 QStringLiteral("“%1”为%2毫米，超出%3到%4毫米").arg(QLatin1String(key)).arg(d).arg(min).arg(max));
            return def;
        }
        return d;
    }
    QString text(const QJsonObject &o, const char *key, const QString &def, const QString &where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return def;
        if (!v.isString()) {
            fail(where, QStringLiteral("“%1”不是文字").arg(QLatin1String(key)));
            return def;
        }
        return v.toString();
    }
    bool flag(const QJsonObject &o, const char *key, bool def, const QString &where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return def;
        if (!v.isBool()) {
            fail(where, QStringLiteral("“%1”应为true或false").arg(QLatin1String(key)));
            return def;
        }
        return v.toBool();
    }
    // Settings (a JSON object) or a list (a JSON array) under key; absent, an empty one.
    QJsonObject object(const QJsonObject &o, const char *key, const QString &where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return {};
        if (!v.isObject()) {
            fail(where, QStringLiteral("“%1”应为JSON对象").arg(QLatin1String(key)));
            return {};
        }
        return v.toObject();
    }
    QJsonArray array(const QJsonObject &o, const char *key, const QString &where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return {};
        if (!v.isArray()) {
            fail(where, QStringLiteral("“%1”应为JSON数组").arg(QLatin1String(key)));
            return {};
        }
        return v.toArray();
    }
    QByteArray bytes(const QJsonObject &o, const char *key, const QString &where)
    {
        // A value that is not a string is reported by text(), and an empty string counts as no
        // data.
        const QString s = text(o, key, {}, where);
        if (s.isEmpty())
            return {};
        // Decoding is strict: a character outside the alphabet, a line break for instance, fails
        // the whole value instead of being skipped, so a damaged image is reported and not loaded
        // in part.
        auto r = QByteArray::fromBase64Encoding(s.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!r) {
            fail(where, QStringLiteral("“%1”不是base64编码").arg(QLatin1String(key)));
            return {};
        }
        return *r;
    }
};

// Takes "all" or any of the letters l, t, r and b in any order; "tb" gives the top and bottom
// sides, and other characters are ignored. "all" has to be tested first, since by its letters it
// would set the left side alone.
FrameSpec parseFrame(const QString &lines)
{
    FrameSpec f;
    if (lines == QLatin1String("all")) {
        f.left = f.top = f.right = f.bottom = true;
        return f;
    }
    f.left = lines.contains(u'l');
    f.top = lines.contains(u't');
    f.right = lines.contains(u'r');
    f.bottom = lines.contains(u'b');
    return f;
}

// The reverse of parseFrame. The letters come in a fixed order, so equal frames give equal text,
// and no side gives an empty string.
QString frameText(const FrameSpec &f)
{
    if (f.left && f.top && f.right && f.bottom)
        return QStringLiteral("all");
    QString s;
    if (f.left) s += u'l';
    if (f.top) s += u't';
    if (f.right) s += u'r';
    if (f.bottom) s += u'b';
    return s;
}

// Answers an object even when something is wrong: problems go into r, and parseTemplate then
// discards the whole template. The name is read early so that the later messages can say which
// object they mean.
ReportObject parseObject(Reader &r, const QJsonObject &o, const QString &where0)
{
    ReportObject obj;
    const QString typeName = r.text(o, "type", QStringLiteral("text"), where0);
    obj.name = r.text(o, "name", {}, where0);
    // From here on a message names the band and the object, such as "band1 total"; an object
    // without a name is reported under its band.
    const QString where = obj.name.isEmpty() ? where0 : where0 + QStringLiteral(" ") + obj.name;
    if (auto t = objectTypeFromName(typeName))
        obj.type = *t;
    else
        r.fail(where, QStringLiteral("未知的对象类型“%1”").arg(typeName));
    // Width and height may be negative like the position, which lets a line run upwards: w 50 with
    // h -10 ends 10 mm above its start. The order in which the four arguments are read is not
    // fixed by the language, so with several bad ones any of them may be the one reported.
    obj.rect =
        QRectF(r.length(o, "x", 0, -kMaxPlace, kMaxPlace, where), r.length(o, "y", 0, -kMaxPlace, kMaxPlace, where),
               r.length(o, "w", 0, -kMaxPlace, kMaxPlace, where), r.length(o, "h", 0, -kMaxPlace, kMaxPlace, where));
    obj.text = r.text(o, "text", {}, where);
    // Without the key the font stays an untouched FontSpec, which is what writeObject compares
    // with to leave the key out.
    if (o.contains(QLatin1String("font"))) {
        const QJsonObject f = r.object(o, "font", where);
        obj.font.family = r.text(f, "family", {}, where);
        // Size 0 is both the value of an absent size and an accepted one; writeObject leaves it
        // out again.
        obj.font.size = r.number(f, "size", 0, where);
        if (obj.font.size < 0 || obj.font.size > kMaxFontSize)
            r.fail(where, QStringLiteral("字号%1超出0到%2磅").arg(obj.font.size).arg(kMaxFontSize));
        obj.font.bold = r.flag(f, "bold", false, where);
        obj.font.italic = r.flag(f, "italic", false, where);
        obj.font.underline = r.flag(f, "underline", false, where);
    }
    const QString ha = r.text(o, "align", QStringLiteral("left"), where);
    // An unknown word becomes left here and is noted just below. A new alignment has to be added
    // to the mapping, to the check and to writeObject.
    obj.halign = ha == QLatin1String("center") ? HAlign::Center : ha == QLatin1String("right") ? HAlign::Right : HAlign::Left;
    if (ha != QLatin1String("left") && ha != QLatin1String("center") && ha != QLatin1String("right"))
        r.fail(where, QStringLiteral("未知的对齐方式“%1”").arg(ha));
    const QString va = r.text(o, "valign", QStringLiteral("center"), where);
    obj.valign = va == QLatin1String("top") ? VAlign::Top : va == QLatin1String("bottom") ? VAlign::Bottom : VAlign::Center;
    if (va != QLatin1String("top") && va != QLatin1String("center") && va != QLatin1String("bottom"))
        r.fail(where, QStringLiteral("未知的垂直对齐方式“%1”").arg(va));
    obj.wordWrap = r.flag(o, "wordWrap", true, where);
    const QString st = r.text(o, "stretch", QStringLiteral("fixed"), where);
    if (st == QLatin1String("fixed"))
        obj.stretch = Stretch::Fixed;
    else if (st == QLatin1String("grow"))
        obj.stretch = Stretch::Grow;
    else if (st == QLatin1String("band"))
        obj.stretch = Stretch::Band;
    else
        r.fail(where, QStringLiteral("未知的伸展方式“%1”").arg(st));
    obj.format = r.text(o, "format", {}, where);
    obj.hideZero = r.flag(o, "hideZero", false, where);
    // This replaces the whole FrameSpec, so the width and the colour must be set after it.
    obj.frame = parseFrame(r.text(o, "frame", {}, where));
    obj.frame.width = r.length(o, "frameWidth", 0.2, 0, kMaxLineWidth, where);
    obj.frame.color = r.text(o, "frameColor", {}, where);
    obj.color = r.text(o, "color", {}, where);
    obj.fillColor = r.text(o, "fill", {}, where);
    obj.lineWidth = r.length(o, "lineWidth", 0.2, 0, kMaxLineWidth, where);
    obj.image = r.bytes(o, "image", where);
    obj.keepAspect = r.flag(o, "keepAspect", true, where);
    obj.barcodeKind = r.text(o, "barcode", QStringLiteral("code128"), where);
    obj.showText = r.flag(o, "showText", true, where);
    return obj;
}

// Leaves out what equals the defaults in parseObject. The two must change together: if the default
// line width moved from 0.2 in the parser alone, the lines in files that omit it would change
// their thickness.
QJsonObject writeObject(const ReportObject &obj)
{
    QJsonObject o;
    o.insert(QStringLiteral("type"), objectTypeName(obj.type));
    if (!obj.name.isEmpty())
        o.insert(QStringLiteral("name"), obj.name);
    // Place and size are written even when they are 0.
    o.insert(QStringLiteral("x"), mm(obj.rect.x()));
    o.insert(QStringLiteral("y"), mm(obj.rect.y()));
    o.insert(QStringLiteral("w"), mm(obj.rect.width()));
    o.insert(QStringLiteral("h"), mm(obj.rect.height()));
    if (!obj.text.isEmpty())
        o.insert(QStringLiteral("text"), obj.text);
    // The font's settings are each written when set, so an object that is merely bold gets a font
    // of one key and reads back with an empty family and size 0.
    if (obj.font != FontSpec{}) {
        QJsonObject f;
        if (!obj.font.family.isEmpty())
            f.insert(QStringLiteral("family"), obj.font.family);
        if (obj.font.size > 0)
            f.insert(QStringLiteral("size"), obj.font.size);
        if (obj.font.bold)
            f.insert(QStringLiteral("bold"), true);
        if (obj.font.italic)
            f.insert(QStringLiteral("italic"), true);
        if (obj.font.underline)
            f.insert(QStringLiteral("underline"), true);
        o.insert(QStringLiteral("font"), f);
    }
    if (obj.halign != HAlign::Left)
        o.insert(QStringLiteral("align"), obj.halign == HAlign::Center ? QStringLiteral("center") : QStringLiteral("right"));
    if (obj.valign != VAlign::Center)
        o.insert(QStringLiteral("valign"), obj.valign == VAlign::Top ? QStringLiteral("top") : QStringLiteral("bottom"));
    if (!obj.wordWrap)
        o.insert(QStringLiteral("wordWrap"), false);
    if (obj.stretch != Stretch::Fixed)
        o.insert(QStringLiteral("stretch"), obj.stretch == Stretch::Grow ? QStringLiteral("grow") : QStringLiteral("band"));
    if (!obj.format.isEmpty())
        o.insert(QStringLiteral("format"), obj.format);
    if (obj.hideZero)
        o.insert(QStringLiteral("hideZero"), true);
    if (obj.frame.any())
        o.insert(QStringLiteral("frame"), frameText(obj.frame));
    // Compared after rounding, so 0.201 counts as the default and is left out. The exact
    // comparison holds because mm() gives 20 / 100, the same double as 0.2. Width and colour are
    // written even when no side is drawn, so they are kept while the frame is off.
    if (mm(obj.frame.width) != 0.2)
        o.insert(QStringLiteral("frameWidth"), mm(obj.frame.width));
    if (!obj.frame.color.isEmpty())
        o.insert(QStringLiteral("frameColor"), obj.frame.color);
    if (!obj.color.isEmpty())
        o.insert(QStringLiteral("color"), obj.color);
    if (!obj.fillColor.isEmpty())
        o.insert(QStringLiteral("fill"), obj.fillColor);
    if (mm(obj.lineWidth) != 0.2)
        o.insert(QStringLiteral("lineWidth"), mm(obj.lineWidth));
    if (!obj.image.isEmpty())
        o.insert(QStringLiteral("image"), QString::fromLatin1(obj.image.toBase64()));
    if (!obj.keepAspect)
        o.insert(QStringLiteral("keepAspect"), false);
    if (obj.barcodeKind != QLatin1String("code128"))
        o.insert(QStringLiteral("barcode"), obj.barcodeKind);
    if (!obj.showText)
        o.insert(QStringLiteral("showText"), false);
    return o;
}

// Values the format keeps to 0.01 mm; a parsed template is normalised the same way, so
// that a template read from a file compares equal to the one written back.
void normalise(ReportTemplate &t)
{
    for (Band &b : t.bands) {
        b.height = mm(b.height);
        for (ReportObject &o : b.objects) {
            o.rect = QRectF(mm(o.rect.x()), mm(o.rect.y()), mm(o.rect.width()), mm(o.rect.height()));
            o.frame.width = mm(o.frame.width);
            o.lineWidth = mm(o.lineWidth);
        }
    }
    // The page's lengths and the printer offset get the same rounding as the bands.
    PageSetup &p = t.page;
    p.width = mm(p.width);
    p.height = mm(p.height);
    p.left = mm(p.left);
    p.top = mm(p.top);
    p.right = mm(p.right);
    p.bottom = mm(p.bottom);
    p.offsetX = mm(p.offsetX);
    p.offsetY = mm(p.offsetY);
}

} // namespace

QString bandTypeName(BandType t)
{
    // A value missing from the table gives an empty string.
    for (const Name &n : kBandNames)
        if (n.value == int(t))
            return QLatin1String(n.text);
    return {};
}

// The match is exact, case included: "masterdata" is not "masterData" and gives nullopt, which
// parseTemplate reports as an unknown type. objectTypeFromName works the same way.
std::optional<BandType> bandTypeFromName(const QString &s)
{
    for (const Name &n : kBandNames)
        if (s == QLatin1String(n.text))
            return BandType(n.value);
    return std::nullopt;
}

QString objectTypeName(ObjectType t)
{
    for (const Name &n : kObjectNames)
        if (n.value == int(t))
            return QLatin1String(n.text);
    return {};
}

std::optional<ObjectType> objectTypeFromName(const QString &s)
{
    for (const Name &n : kObjectNames)
        if (s == QLatin1String(n.text))
            return ObjectType(n.value);
    return std::nullopt;
}

// The two band types that must name a data set and may be divided into columns; the parser's
// checks and bandColumnWidth both rest on this.
bool isDataBand(BandType t) { return t == BandType::MasterData || t == BandType::DetailData; }

// The width between the page margins, less the gaps, shared by the columns: paper of 210 mm with
// margins of 10 leaves 190, and three columns with gaps of 5 get (190 - 10) / 3 = 60 mm. Bands
// without data use the full width whatever their column count says. Too large a gap gives zero or
// less, which parseTemplate refuses.
double bandColumnWidth(const ReportTemplate &t, const Band &b)
{
    const double body = t.page.width - t.page.left - t.page.right;
    const int n = isDataBand(b.type) ? std::max(1, b.columns) : 1;
    return (body - b.columnGap * (n - 1)) / n;
}

// Finds the first match in band order, ignoring case. Names are not checked for being unique, so a
// later object of the same name is not reached, and an empty name finds the first object without
// one. The pointer leads into the band's own list and may dangle once objects or bands are added
// or removed.
ReportObject *ReportTemplate::findObject(const QString &name)
{
    for (Band &b : bands)
        for (ReportObject &o : b.objects)
            if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                return &o;
    return nullptr;
}

const ReportObject *ReportTemplate::findObject(const QString &name) const
{
    return const_cast<ReportTemplate *>(this)->findObject(name);
}

// Bad syntax, a foreign format and an unsupported version end the parse at once, since nothing
// after them could be read with meaning. From then on problems gather in r and the reading runs to
// the end. err may be null and is left alone on success.
std::optional<ReportTemplate> parseTemplate(const QByteArray &json, QString *err)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError) {
        if (err)
            *err = QStringLiteral("不是报表模板（第%1个字节处格式错误）").arg(pe.offset);
        return std::nullopt;
    }
    if (!doc.isObject() || doc.object().value(QLatin1String("format")).toString() != QLatin1String(kTemplateFormat)) {
        if (err)
            *err = QStringLiteral("不是报表模板（format不是“%1”）").arg(QLatin1String(kTemplateFormat));
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    Reader r;
    ReportTemplate t;
    const QString top = QStringLiteral("模板");
    // The version as written (a fraction or a huge figure is no version an int holds).
    const QJsonValue version = root.value(QLatin1String("version"));
    // A missing version reads as 0 and fails the test for at least 1. Versions above
    // kTemplateVersion are refused before any other field is looked at, because a later format
    // might give the same keys another meaning.
    const double v = version.toDouble(0);
    if (!version.isDouble() || v != std::floor(v) || v < 1 || v > kTemplateVersion) {
        if (err)
            *err = QStringLiteral("不支持的模板版本%1（本程序最高读取版本%2）")
                       .arg(version.isDouble() ? QString::number(v, 'g', 17) : QStringLiteral("（无）"))
                       .arg(kTemplateVersion);
        return std::nullopt;
    }
    t.version = int(v);
    t.name = r.text(root, "name", {}, top);
    t.description = r.text(root, "description", {}, top);
    // The family here and the size of 10 below are the values serializeTemplate leaves out, so
    // they must agree with the ones it compares with.
    t.fontFamily = r.text(root, "fontFamily", QStringLiteral("WenQuanYi Micro Hei"), top);
    t.fontSize = r.number(root, "fontSize", 10, top);
    if (t.fontSize < 0 || t.fontSize > kMaxFontSize)
        r.fail(top, QStringLiteral("字号%1超出0到%2磅").arg(t.fontSize).arg(kMaxFontSize));

    // The page is read before the bands because the check of a band's columns needs its width and
    // margins. An absent page object gives A4 with margins of 10 mm.
    const QJsonObject page = r.object(root, "page", top);
    const QString pw = QStringLiteral("页面");
    t.page.width = r.length(page, "width", 210, 0, kMaxPaper, pw);
    t.page.height = r.length(page, "height", 297, 0, kMaxPaper, pw);
    t.page.left = r.length(page, "left", 10, 0, kMaxPaper, pw);
    t.page.top = r.length(page, "top", 10, 0, kMaxPaper, pw);
    t.page.right = r.length(page, "right", 10, 0, kMaxPaper, pw);
    t.page.bottom = r.length(page, "bottom", 10, 0, kMaxPaper, pw);
    t.page.paper = r.text(page, "paper", QStringLiteral("A4"), pw);
    t.page.background = r.bytes(page, "background", pw);
    t.page.printBackground = r.flag(page, "printBackground", false, pw);
    t.page.offsetX = r.length(page, "offsetX", 0, -kMaxPaper, kMaxPaper, pw);
    t.page.offsetY = r.length(page, "offsetY", 0, -kMaxPaper, kMaxPaper, pw);
    // Something must be left between the margins: paper 210 wide with 105 on either side is
    // refused, since the body would be 0. This also catches a paper size of 0, which the length
    // limits let through.
    if (t.page.width <= 0 || t.page.height <= 0 || t.page.left + t.page.right >= t.page.width
        || t.page.top + t.page.bottom >= t.page.height)
        r.fail(pw, QStringLiteral("纸张小于页边距"));

    // An absent print object comes back empty, and each setting then takes its default: no printer
    // name, one copy, no dialog.
    const QJsonObject print = r.object(root, "print", top);
    t.print.printer = r.text(print, "printer", {}, QStringLiteral("打印设置"));
    t.print.copies = r.integer(print, "copies", 1, 1, kMaxCopies, QStringLiteral("打印设置"));
    t.print.showDialog = r.flag(print, "showDialog", false, QStringLiteral("打印设置"));

    const QJsonArray bands = r.array(root, "bands", top);
    for (int i = 0; i < bands.size(); ++i) {
        if (!bands.at(i).isObject()) {
            // An entry that is not an object is noted and passed over; the loop goes on, though
            // the template will not be handed out.
            r.fail(QStringLiteral("第%1个带区").arg(i + 1), QStringLiteral("应为JSON对象"));
            continue;
        }
        const QJsonObject b = bands.at(i).toObject();
        Band band;
        const QString typeName = r.text(b, "type", {}, QStringLiteral("第%1个带区").arg(i + 1));
        band.name = r.text(b, "name", {}, QStringLiteral("第%1个带区").arg(i + 1));
        // Messages use the band's name, or its number counted from 1 when it has none.
        const QString where = band.name.isEmpty() ? QStringLiteral("第%1个带区").arg(i + 1) : band.name;
        // With an unknown word the band keeps its initial type. Checks further down may then
        // object to that type, but the unknown word is noted first and is what the user gets to
        // see.
        if (auto bt = bandTypeFromName(typeName))
            band.type = *bt;
        else
            r.fail(where, QStringLiteral("未知的带区类型“%1”").arg(typeName));
        band.height = r.length(b, "height", 10, 0, kMaxPlace, where);
        band.dataSet = r.text(b, "dataSet", {}, where);
        band.masterField = r.text(b, "masterField", {}, where);
        band.detailField = r.text(b, "detailField", {}, where);
        band.condition = r.text(b, "condition", {}, where);
        band.startNewPage = r.flag(b, "startNewPage", false, where);
        band.printOnFirstPage = r.flag(b, "printOnFirstPage", true, where);
        band.autoLayout = r.text(b, "autoLayout", {}, where);
        band.autoColumns = r.integer(b, "autoColumns", 2, 1, kMaxAutoColumns, where);
        band.columns = r.integer(b, "columns", 1, 1, kMaxBandColumns, where);
        band.columnGap = r.length(b, "columnGap", 0, 0, kMaxPaper, where);
        // The width is tested just for data bands, as others were refused by the first branch.
        // With a body of 190 mm, three columns and a gap of 95 leave (190 - 190) / 3 = 0 and are
        // refused.
        if (band.columns > 1 && !isDataBand(band.type))
            r.fail(where, QStringLiteral("只有数据带区可以分栏"));
        else if (band.columns > 1 && bandColumnWidth(t, band) <= 0)
            r.fail(where, QStringLiteral("分栏间距太大，页面放不下%1栏").arg(band.columns));
        // An entry that is not a string still adds an empty one to the list; the noted problem
        // keeps such a template from being returned.
        for (const QJsonValue &v : r.array(b, "autoExclude", where)) {
            if (!v.isString())
                r.fail(where, QStringLiteral("“autoExclude”应为文字的JSON数组"));
            band.autoExclude << v.toString();
        }
        if (isDataBand(band.type) && band.dataSet.isEmpty())
            r.fail(where, QStringLiteral("数据带区必须指定数据集"));
        // Trimmed, so that a condition of nothing but blanks counts as missing.
        if (band.type == BandType::GroupHeader && band.condition.trimmed().isEmpty())
            r.fail(where, QStringLiteral("分组头必须指定分组条件"));
        if (!band.autoLayout.isEmpty() && band.autoLayout != QLatin1String("table") && band.autoLayout != QLatin1String("form"))
            r.fail(where, QStringLiteral("未知的自动布局“%1”").arg(band.autoLayout));
        // Objects are numbered from 1 in the message for an entry of the wrong kind; the rest goes
        // through parseObject, which adds the object's name to the band's.
        const QJsonArray objs = r.array(b, "objects", where);
        for (int k = 0; k < objs.size(); ++k) {
            if (!objs.at(k).isObject())
                r.fail(where, QStringLiteral("第%1个对象应为JSON对象").arg(k + 1));
            else
                band.objects << parseObject(r, objs.at(k).toObject(), where);
        }
        t.bands << band;
    }
    // The one place where the noted problems take effect. Whatever was filled with defaults on the
    // way is dropped together with t.
    if (!r.error.isEmpty()) {
        if (err)
            *err = r.error;
        return std::nullopt;
    }
    // Rounding comes last, so the messages above quote the figures as they stand in the file.
    normalise(t);
    return t;
}

std::optional<ReportTemplate> loadTemplate(const QString &path, QString *err)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (err)
            *err = QStringLiteral("不能读取文件：%1").arg(path);
        return std::nullopt;
    }
    // Asks for one byte beyond the limit: a file of exactly 64 MB passes, while a larger one shows
    // itself by the extra byte without being read to its end.
    const QByteArray json = f.read(kMaxFile + 1);
    if (json.size() > kMaxFile) {
        // The shift by 20 turns bytes into megabytes, 67108864 into 64.
        if (err)
            *err = QStringLiteral("%1：文件大于%2MB，不是报表模板").arg(path).arg(kMaxFile >> 20);
        return std::nullopt;
    }
    QString e;
    auto t = parseTemplate(json, &e);
    // The parser knows nothing of files, so the path is put in front of its reason here.
    if (!t && err)
        *err = path + QStringLiteral("：") + e;
    return t;
}

// The counterpart of parseTemplate, without any checks: it writes what the template holds, valid
// or not, and saveTemplate judges the result.
QByteArray serializeTemplate(const ReportTemplate &t)
{
    QJsonObject root;
    root.insert(QStringLiteral("format"), QLatin1String(kTemplateFormat));
    // The current version is written whatever t.version says, so a template read from an older
    // version is saved as the current one.
    root.insert(QStringLiteral("version"), kTemplateVersion);
    if (!t.name.isEmpty())
        root.insert(QStringLiteral("name"), t.name);
    if (!t.description.isEmpty())
        root.insert(QStringLiteral("description"), t.description);
    // Family and size are left out at the values the parser fills in. Changing either default in
    // one place alone would alter the look of templates that omit it.
    if (t.fontFamily != QLatin1String("WenQuanYi Micro Hei"))
        root.insert(QStringLiteral("fontFamily"), t.fontFamily);
    if (t.fontSize != 10)
        root.insert(QStringLiteral("fontSize"), t.fontSize);

    QJsonObject page;
    // Paper size, margins and paper name are written even at their defaults, so the sheet can be
    // read off the file.
    page.insert(QStringLiteral("width"), mm(t.page.width));
    page.insert(QStringLiteral("height"), mm(t.page.height));
    page.insert(QStringLiteral("left"), mm(t.page.left));
    page.insert(QStringLiteral("top"), mm(t.page.top));
    page.insert(QStringLiteral("right"), mm(t.page.right));
    page.insert(QStringLiteral("bottom"), mm(t.page.bottom));
    page.insert(QStringLiteral("paper"), t.page.paper);
    if (!t.page.background.isEmpty())
        page.insert(QStringLiteral("background"), QString::fromLatin1(t.page.background.toBase64()));
    if (t.page.printBackground)
        page.insert(QStringLiteral("printBackground"), true);
    // Tested after rounding: an offset of 0.004 mm is 0 in the file's precision and is left out.
    if (mm(t.page.offsetX) != 0)
        page.insert(QStringLiteral("offsetX"), mm(t.page.offsetX));
    if (mm(t.page.offsetY) != 0)
        page.insert(QStringLiteral("offsetY"), mm(t.page.offsetY));
    root.insert(QStringLiteral("page"), page);

    // Settings equal to a fresh PrintSetup leave out the whole object, and the parser reads its
    // absence as those defaults.
    if (t.print != PrintSetup{}) {
        QJsonObject print;
        if (!t.print.printer.isEmpty())
            print.insert(QStringLiteral("printer"), t.print.printer);
        if (t.print.copies != 1)
            print.insert(QStringLiteral("copies"), t.print.copies);
        if (t.print.showDialog)
            print.insert(QStringLiteral("showDialog"), true);
        root.insert(QStringLiteral("print"), print);
    }

    QJsonArray bands;
    for (const Band &b : t.bands) {
        QJsonObject o;
        o.insert(QStringLiteral("type"), bandTypeName(b.type));
        if (!b.name.isEmpty())
            o.insert(QStringLiteral("name"), b.name);
        o.insert(QStringLiteral("height"), mm(b.height));
        if (!b.dataSet.isEmpty())
            o.insert(QStringLiteral("dataSet"), b.dataSet);
        if (!b.masterField.isEmpty())
            o.insert(QStringLiteral("masterField"), b.masterField);
        if (!b.detailField.isEmpty())
            o.insert(QStringLiteral("detailField"), b.detailField);
        if (!b.condition.isEmpty())
            o.insert(QStringLiteral("condition"), b.condition);
        if (b.startNewPage)
            o.insert(QStringLiteral("startNewPage"), true);
        // The default is true here, so the key appears just to switch it off.
        if (!b.printOnFirstPage)
            o.insert(QStringLiteral("printOnFirstPage"), false);
        if (b.columns != 1)
            o.insert(QStringLiteral("columns"), b.columns);
        if (b.columnGap != 0)
            o.insert(QStringLiteral("columnGap"), mm(b.columnGap));
        // The column count and the excluded names belong to an automatic layout; for a band
        // without one they are not written.
        if (!b.autoLayout.isEmpty()) {
            o.insert(QStringLiteral("autoLayout"), b.autoLayout);
            if (b.autoColumns != 2)
                o.insert(QStringLiteral("autoColumns"), b.autoColumns);
            if (!b.autoExclude.isEmpty())
                o.insert(QStringLiteral("autoExclude"), QJsonArray::fromStringList(b.autoExclude));
        }
        QJsonArray objs;
        for (const ReportObject &obj : b.objects)
            objs.append(writeObject(obj));
        // An empty list is left out, as the parser reads a missing array as empty.
        if (!objs.isEmpty())
            o.insert(QStringLiteral("objects"), objs);
        bands.append(o);
    }
    root.insert(QStringLiteral("bands"), bands);
    // QJsonObject keeps its keys sorted, so the same template gives the same bytes and the order
    // of the inserts above has no effect on the file.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool saveTemplate(const ReportTemplate &t, const QString &path, QString *err)
{
    // What the loader would refuse is not written: the file could be neither printed nor
    // designed again, and the one on disk stays as it was.
    const QByteArray json = serializeTemplate(t);
    // The size is tested first, as in loadTemplate. Images grow by a third in base64, so about 48
    // MB of picture data already reaches the limit of 64.
    if (json.size() > kMaxFile) {
        if (err)
            *err = QStringLiteral("报表模板大于%1MB（图片太大），不能保存").arg(kMaxFile >> 20);
        return false;
    }
    QString why;
    // A template changed in memory has not been through the parser's checks and may, for example,
    // hold a data band without a data set. The parsed copy is thrown away; its reason for refusing
    // becomes the caller's message.
    if (!parseTemplate(json, &why)) {
        if (err)
            *err = why;
        return false;
    }
    // Reached when size and content have both passed, so a refused template never touches the file
    // at path.
    if (!saveWholeFile(path, json)) {
        if (err)
            *err = QStringLiteral("不能写入文件：%1").arg(path);
        return false;
    }
    return true;
}

} // namespace vendrel::report
