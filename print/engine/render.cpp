/*
 * Puts the pages of a laid-out report onto a painter, into an image, a PDF or image files, and
 * onto a printer. These paths meet in paintPage, which draws the paper's background and then
 * passes each laid item to a Painter that scales millimetres to device pixels. The callers differ
 * in the PaintOptions they fill: images may ask for the background form, and printing adds the
 * template's offset and an origin. Lines, rectangles and font scales are taken from the LaidReport
 * as they stand, so the report and the template it points to must outlive the call.
 */
#include "render.h"

#include "barcode.h"

#include "common/wholefile.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace vendrel::report {

namespace {

// A page image holds at most this many pixels (512 MB at 32 bits). An A4 page has 4 million at 200 dpi and
// 57 million at the preview's largest zoom; a template's paper of up to 2 m a side would ask for billions, and
// is drawn at the resolution that fits instead of filling gigabytes.
constexpr double kMaxPagePixels = double(1 << 27);

// An empty string and one Qt cannot read as a colour both give def, so a bad colour in a template
// changes the look of an item but does not stop the page.
QColor colorOf(const QString &s, const QColor &def = Qt::black)
{
    if (s.isEmpty())
        return def;
    QColor c = QColor::fromString(s);
    return c.isValid() ? c : def;
}

// Draws the items of one page. It is built anew for each page, so the scales and the font cache
// live no longer than that, and it leaves pen, brush and font changed: paintPage puts its own save
// and restore around it.
class Painter {
public:
    Painter(QPainter &p, const ReportTemplate &t, const PaintOptions &o) : m_p(p), m_t(t), m_o(o)
    {
        // An inch is 25.4 mm, so at 254 dpi a millimetre is 10 pixels. The two directions are kept
        // apart because a device may have a different resolution in each.
        m_sx = o.dpiX / 25.4;
        m_sy = o.dpiY / 25.4;
        if (o.applyOffset)
            m_shift = QPointF(t.page.offsetX * m_sx, t.page.offsetY * m_sy);
    }

    // Adds the paper's origin and the printer offset to the scaled place. At 10 pixels per mm, x =
    // 20 mm with an offset of 1 mm lands at origin + 210. Sizes are scaled but not shifted.
    QRectF px(const QRectF &mm) const
    {
        return QRectF(m_o.origin.x() + m_shift.x() + mm.x() * m_sx, m_o.origin.y() + m_shift.y() + mm.y() * m_sy,
                      mm.width() * m_sx, mm.height() * m_sy);
    }
    QPointF px(const QPointF &mm) const
    {
        return QPointF(m_o.origin.x() + m_shift.x() + mm.x() * m_sx, m_o.origin.y() + m_shift.y() + mm.y() * m_sy);
    }
    QPen pen(double widthMm, const QString &color) const
    {
        QPen pen(colorOf(color));
        // The floor of half a pixel keeps thin lines visible on coarse devices: 0.2 mm at 96 dpi
        // is about 0.76 pixels and stays, 0.1 mm would be 0.38 and becomes 0.5.
        pen.setWidthF(std::max(0.5, widthMm * m_sx));
        // A square cap reaches half the pen's width past the end of a line, which closes the
        // corners where two frame sides meet.
        pen.setCapStyle(Qt::SquareCap);
        return pen;
    }

    void item(const LaidItem &i)
    {
        const ReportObject &o = *i.object;
        const QRectF r = px(i.rect);
        // The fill goes under everything else of the item. A line is left out because its
        // rectangle is just the span between its two ends. Here an unreadable colour falls back to
        // transparent, not to black, so that it cannot cover the text.
        if (!o.fillColor.isEmpty() && o.type != ObjectType::Line)
            m_p.fillRect(r, colorOf(o.fillColor, Qt::transparent));
        switch (o.type) {
        case ObjectType::Text: text(i, r); break;
        case ObjectType::Line:
            m_p.setPen(pen(o.lineWidth, o.color));
            // The line is the diagonal of its rectangle: height 0 gives a horizontal rule, width 0
            // a vertical one.
            m_p.drawLine(px(i.rect.topLeft()), px(i.rect.bottomRight()));
            break;
        case ObjectType::Box:
            // With any frame side set, the box leaves its outline to frame(), which uses the
            // frame's width and colour instead of the object's own.
            if (!o.frame.any()) {
                m_p.setPen(pen(o.lineWidth, o.color));
                m_p.setBrush(Qt::NoBrush);
                m_p.drawRect(r);
            }
            break;
        case ObjectType::Picture: picture(i, r); break;
        case ObjectType::CheckBox: checkBox(i, r); break;
        case ObjectType::Barcode: barcode(i, r); break;
        }
        // Drawn last, so that a fill or a picture reaching the edge does not cover the frame.
        frame(o, r);
    }

private:
    void frame(const ReportObject &o, const QRectF &r)
    {
        if (!o.frame.any())
            return;
        m_p.setPen(pen(o.frame.width, o.frame.color));
        if (o.frame.top)
            m_p.drawLine(r.topLeft(), r.topRight());
        if (o.frame.bottom)
            m_p.drawLine(r.bottomLeft(), r.bottomRight());
        if (o.frame.left)
            m_p.drawLine(r.topLeft(), r.bottomLeft());
        if (o.frame.right)
            m_p.drawLine(r.topRight(), r.bottomRight());
    }

    // The resolved font and its line height in millimetres; the users scale the height by m_sy.
    struct FontInfo {
        QFont font;
        double lineHeight;
    };

    const FontInfo &fontOf(const ReportObject &o)
    {
        auto it = m_fonts.find(&o);
        if (it == m_fonts.end()) {
            FontInfo fi;
            fi.font = resolveFont(m_t, o.font);
            // Called with no text, for the line height it hands back through the last argument;
            // the lines it returns are dropped.
            breakLines({}, fi.font, 1, false, &fi.lineHeight);
            it = m_fonts.insert(&o, fi);
        }
        return *it;
    }

    void text(const LaidItem &i, const QRectF &r)
    {
        if (i.lines.isEmpty())
            return;
        const ReportObject &o = *i.object;
        const FontInfo &fi = fontOf(o);
        // The line height is that of the font before shrinking, so a text with a fontScale below 1
        // keeps the line spacing of the full size.
        const double lh = fi.lineHeight * m_sy;
        const double block = lh * i.lines.size();
        const double padY = kTextPadY * m_sy, padX = kTextPadX * m_sx;
        // Top and bottom alignment keep the padding, centring ignores it: a block of 15 pixels in
        // a box of 21 starts 3 below the edge. A block taller than the box starts above it when
        // centred and is then cut at both ends.
        double top = r.top() + padY;
        if (o.valign == VAlign::Center)
            top = r.top() + (r.height() - block) / 2;
        else if (o.valign == VAlign::Bottom)
            top = r.bottom() - padY - block;
        // Qt must not clip at the line's own rectangle, which may be smaller than the glyphs; the
        // clipping at the box is decided below.
        int flags = Qt::AlignVCenter | Qt::TextDontClip;
        flags |= o.halign == HAlign::Center ? Qt::AlignHCenter : o.halign == HAlign::Right ? Qt::AlignRight : Qt::AlignLeft;
        if (i.fontScale < 1) {
            QFont shrunk = fi.font;
            shrunk.setPointSizeF(fi.font.pointSizeF() * i.fontScale);
            m_p.setFont(shrunk);
        } else {
            m_p.setFont(fi.font);
        }
        m_p.setPen(colorOf(o.color));
        // Cut at the box a text taller than it, or a line wider than it in its font as shrunk.
        bool overflow = block > r.height() + 0.5;
        // Widths are measured for shrunk or unwrapped text; wrapped text at full size counts as
        // broken to fit. The metrics are taken for the painter's device, so they are in the same
        // pixels as r, and the half pixel of tolerance keeps rounding from setting a clip.
        if (!overflow && (i.fontScale < 1 || !o.wordWrap)) {
            const QFontMetricsF fm(m_p.font(), m_p.device());
            for (const QString &l : i.lines)
                overflow = overflow || fm.horizontalAdvance(l) > r.width() - 2 * padX + 0.5;
        }
        if (overflow) {
            m_p.save();
            m_p.setClipRect(r);
        }
        for (int k = 0; k < i.lines.size(); ++k) {
            const QRectF lr(r.left() + padX, top + k * lh, std::max(0.0, r.width() - 2 * padX), lh);
            m_p.drawText(lr, flags, i.lines[k]);
        }
        if (overflow)
            m_p.restore();
    }

    void picture(const LaidItem &i, const QRectF &r)
    {
        if (i.image.isNull())
            return;
        QRectF target = r;
        // The picture is fitted and centred: 200 x 100 in a box of 50 x 50 becomes 50 x 25,
        // starting 12.5 below the top. Without keepAspect it is stretched over the whole
        // rectangle.
        if (i.object->keepAspect) {
            QSizeF s = QSizeF(i.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
            target = QRectF(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height());
        }
        m_p.drawImage(target, i.image);
    }

    void checkBox(const LaidItem &i, const QRectF &r)
    {
        // The square takes 0.8 of the shorter side and sits in the middle, so a cell of 10 x 5
        // gets a square of 4. The points of the tick are fractions of that side and scale with it.
        const double side = std::min(r.width(), r.height()) * 0.8;
        const QRectF box(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
        m_p.setPen(pen(i.object->lineWidth, i.object->color));
        m_p.setBrush(Qt::NoBrush);
        m_p.drawRect(box);
        if (i.checked) {
            QPen p = pen(i.object->lineWidth * 2, i.object->color);
            p.setCapStyle(Qt::RoundCap);
            p.setJoinStyle(Qt::RoundJoin);
            m_p.setPen(p);
            const QPointF a(box.left() + side * 0.2, box.top() + side * 0.5);
            const QPointF b(box.left() + side * 0.42, box.top() + side * 0.75);
            const QPointF c(box.left() + side * 0.82, box.top() + side * 0.22);
            m_p.drawPolyline(QPolygonF{a, b, c});
        }
    }

    void barcode(const LaidItem &i, const QRectF &r)
    {
        const QString value = i.lines.value(0);
        // The widths are runs counted in modules, bars and gaps in turn, beginning with a bar.
        // When there are none, nothing is drawn, the readable text included.
        const QVector<int> widths = code128Widths(value);
        if (widths.isEmpty())
            return;
        int modules = 0;
        for (int w : widths)
            modules += w;
        QRectF bars = r;
        const ReportObject &o = *i.object;
        const FontInfo &fi = fontOf(o);
        // The text line takes its height from the bars; in a rectangle lower than one line the
        // bars shrink to nothing instead of getting a negative height.
        if (o.showText)
            bars.setHeight(std::max(0.0, r.height() - fi.lineHeight * m_sy));
        // The modules share the full width, so 202 pixels for 101 modules make 2 pixels each. The
        // result is not rounded, which makes the last bar end at the right edge.
        const double mw = bars.width() / modules;
        double x = bars.left();
        for (int k = 0; k < widths.size(); ++k) {
            const double w = widths[k] * mw;
            if (k % 2 == 0)
                m_p.fillRect(QRectF(x, bars.top(), w, bars.height()), colorOf(o.color));
            x += w;
        }
        if (o.showText) {
            m_p.setFont(fi.font);
            m_p.setPen(colorOf(o.color));
            m_p.drawText(QRectF(r.left(), bars.bottom(), r.width(), r.bottom() - bars.bottom()), Qt::AlignCenter, value);
        }
    }

    QPainter &m_p;
    const ReportTemplate &m_t;
    PaintOptions m_o;
    double m_sx = 1, m_sy = 1;
    QPointF m_shift;
    // Keyed by the object's address, so the template's objects must stay where they are while the
    // painter lives.
    QHash<const ReportObject *, FontInfo> m_fonts;
};

// Qt wants the size upright and the orientation apart: 297 x 210 mm becomes 210 x 297 with
// Landscape. The margins are zero because the items are already placed from the paper's corner,
// and the fuzzy match lets a size close to a standard one count as that one.
QPageLayout pageLayoutOf(const PageSetup &p)
{
    const bool landscape = p.width > p.height;
    const QSizeF portrait(std::min(p.width, p.height), std::max(p.width, p.height));
    const QPageSize size(portrait, QPageSize::Millimeter, p.paper, QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

} // namespace

void paintPage(QPainter &p, const LaidReport &r, int page, const PaintOptions &o)
{
    if (page < 0 || page >= r.pages.size())
        return;
    const ReportTemplate &t = *r.tpl;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // The form is placed at the paper's origin without the printer offset, so the offset moves the
    // items against it. Data that does not decode as an image is passed over and the items are
    // still drawn.
    if ((o.background || t.page.printBackground) && !t.page.background.isEmpty()) {
        const QImage bg = QImage::fromData(t.page.background);
        if (!bg.isNull())
            p.drawImage(QRectF(o.origin, QSizeF(t.page.width * o.dpiX / 25.4, t.page.height * o.dpiY / 25.4)), bg);
    }
    Painter painter(p, t, o);
    for (const LaidItem &i : r.pages[page].items)
        painter.item(i);
    p.restore();
}

QImage renderPageImage(const LaidReport &r, int page, double dpi, bool background)
{
    // Both sides shrink by the same factor, hence the square root. Paper of 2000 x 2000 mm at 200
    // dpi asks for about 248 million pixels; the limit is 134 million, so the factor is 0.736 and
    // the page comes out at about 147 dpi.
    const double asked = (r.pageWidth() * dpi / 25.4) * (r.pageHeight() * dpi / 25.4);
    if (asked > kMaxPagePixels)
        dpi *= std::sqrt(kMaxPagePixels / asked);
    const int w = std::max(1, int(r.pageWidth() * dpi / 25.4 + 0.5));
    const int h = std::max(1, int(r.pageHeight() * dpi / 25.4 + 0.5));
    QImage img(w, h, QImage::Format_RGB32);
    // Stores the resolution after any reduction; 96 dpi gives 3780 dots per metre.
    const int dpm = int(dpi / 0.0254 + 0.5);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    PaintOptions o;
    o.dpiX = o.dpiY = dpi;
    o.background = background;
    paintPage(p, r, page, o);
    // The painter has to let go of the image before the image is returned.
    p.end();
    return img;
}

bool exportPdf(const LaidReport &r, const QString &path, const QString &title, QString *err)
{
    // Made whole before it takes the place of a file of that name: a PDF the disk took
    // only in part is no print, and the file that was there stays.
    const bool ok = saveWholeFile(path, [&](QIODevice &out) {
        QPdfWriter writer(&out);
        // Set before the painter begins, since the dpi read back below must be that of the
        // coordinates being painted in.
        writer.setResolution(600);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Vendrel"));
        writer.setPageLayout(pageLayoutOf(r.tpl->page));
        QPainter p;
        if (!p.begin(&writer))
            return false;
        PaintOptions o;
        o.dpiX = writer.logicalDpiX();
        o.dpiY = writer.logicalDpiY();
        for (int i = 0; i < r.pages.size(); ++i) {
            // Beginning on the writer already opens the first page; a newPage before page 0 would
            // put a blank sheet in front.
            if (i > 0)
                writer.newPage();
            paintPage(p, r, i, o);
        }
        return p.end();
    });
    if (!ok && err)
        *err = QStringLiteral("不能写入PDF文件：%1").arg(path);
    return ok;
}

QStringList imageFileNames(const QString &path, int pages)
{
    const QFileInfo fi(path);
    // completeBaseName drops just the last suffix: "a.v2.jpg" with three pages gives a.v2_1.jpg to
    // a.v2_3.jpg. No pages give an empty list.
    const QString base = fi.path() + QLatin1Char('/') + fi.completeBaseName();
    const QString suffix = fi.suffix().isEmpty() ? QStringLiteral("png") : fi.suffix();
    QStringList files;
    for (int i = 0; i < pages; ++i)
        // A name without a suffix is a PNG of that name with the suffix added.
        files << (pages > 1               ? QStringLiteral("%1_%2.%3").arg(base).arg(i + 1).arg(suffix)
                  : fi.suffix().isEmpty() ? path + QStringLiteral(".png")
                                          : path);
    return files;
}

bool exportImages(const LaidReport &r, const QString &path, double dpi, QStringList *written, QString *err)
{
    // Stops at the first file that fails. The files before it stay on disk and are listed in
    // written, which is appended to and not cleared first. A report without pages writes nothing
    // and still answers true.
    const QStringList files = imageFileNames(path, int(r.pages.size()));
    for (int i = 0; i < files.size(); ++i) {
        const QString &file = files[i];
        // The format by the file's suffix, as a picture saved under its name is.
        const QByteArray format = QFileInfo(file).suffix().toLower().toLatin1();
        const QImage page = renderPageImage(r, i, dpi, false);
        // A suffix Qt has no image writer for also ends here, since save then answers false.
        if (!saveWholeFile(file, [&](QIODevice &out) { return page.save(&out, format.constData()); })) {
            if (err)
                *err = QStringLiteral("不能写入图片文件：%1").arg(file);
            return false;
        }
        if (written)
            *written << file;
    }
    return true;
}

// printPages does not set the paper itself, so this has to be applied to the printer before it is
// called.
void setupPrinterPage(const ReportTemplate &t, QPrinter &printer)
{
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(t.page));
}

bool printPages(const LaidReport &r, QPrinter &printer, QString *err)
{
    // The pages chosen in the print dialog (from and to count from 1; 0 is the end), in
    // the order chosen there.
    int first = 0, last = int(r.pages.size()) - 1;
    // The end is held to the last page but the start is not: in a report of 5 pages, 4 to 9 prints
    // 4 and 5, while 7 to 9 leaves no page and is reported below as page 7 missing.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        if (printer.toPage() > 0)
            last = std::min(last, printer.toPage() - 1);
    }
    QVector<int> pages;
    for (int i = first; i <= last; ++i)
        pages << i;
    // Reversed before the copies are made, so each set runs backwards: two copies of three pages
    // give 3 2 1 3 2 1 collated and 3 3 2 2 1 1 otherwise.
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(pages.begin(), pages.end());
    // A printer that makes no copies of its own (a file, a printer without a spooler
    // that does) gets the copies as pages: whole sets when collated, else each page
    // the number of times.
    if (const int copies = printer.copyCount(); copies > 1 && !printer.supportsMultipleCopies()) {
        QVector<int> all;
        if (printer.collateCopies())
            for (int c = 0; c < copies; ++c)
                all += pages;
        else
            for (int i : pages)
                all += QVector<int>(copies, i);
        pages = all;
    }
    if (pages.isEmpty()) {
        if (err)
            *err = QStringLiteral("报表没有第%1页").arg(first + 1);
        return false;
    }
    QPainter p;
    if (!p.begin(&printer)) {
        if (err)
            *err = QStringLiteral("打印机“%1”不能打印").arg(printer.printerName());
        return false;
    }
    PaintOptions o;
    o.dpiX = printer.logicalDpiX();
    o.dpiY = printer.logicalDpiY();
    o.applyOffset = true;
    // With a full page the device origin is the paper's corner.
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    o.origin = -paper.topLeft();
    for (int k = 0; k < pages.size(); ++k) {
        // The message names the page that could not be started; the ones before it have already
        // gone to the printer.
        if (k > 0 && !printer.newPage()) {
            p.end();
            if (err)
                *err = QStringLiteral("打印机在第%1页停止").arg(pages[k] + 1);
            return false;
        }
        paintPage(p, r, pages[k], o);
    }
    // Ending the painter closes the job, so a failure may show only here; the printer's state is
    // asked as well, after a successful end.
    if (!p.end() || printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        if (err)
            *err = QStringLiteral("打印出错");
        return false;
    }
    return true;
}

QString ensureCjkFont()
{
    // Worked out on the first call and kept for the life of the process, an empty result included.
    // The font database needs the GUI application object, so that call must come after it is
    // created.
    static const QString family = [] {
        const QString wanted = QStringLiteral("WenQuanYi Micro Hei");
        if (QFontDatabase::families().contains(wanted))
            return wanted;
        for (const char *path : {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                                 "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
            if (id >= 0) {
                const QStringList fams = QFontDatabase::applicationFontFamilies(id);
                if (!fams.isEmpty())
                    return fams.first();
            }
        }
        return QString();
    }();
    return family;
}

} // namespace vendrel::report
