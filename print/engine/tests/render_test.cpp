/*
 * Checks what becomes of a laid-out report: PDF files, page pictures, preview and printed pages,
 * and also the bar widths of Code 128. Apart from the barcode test, the tests build or fetch a
 * template, run it through layoutReport and hand the result to an exporter, the page renderer, the
 * preview or a printer, then read back files, pixels or text. A failed layout ends its test at
 * once, because the result is dereferenced right after. The save-file chooser is state beyond a
 * single test: the test that replaces it puts the former one back at its end. Checks that need the
 * poppler command line tools run only where these are installed.
 */
#include "print/engine/barcode.h"
#include "print/engine/preview.h"
#include "print/engine/render.h"

#include "platform/testing/filelimit.h"
#include "platform/testing/modalbox.h"
#include "print/engine/messagebox.h"
#include "print/engine/testing/testdata.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::report;

namespace {

// Waits at most 30 seconds and returns standard output alone. A tool that does not start or prints
// nothing gives an empty string, which the callers' searches for expected text then report.
QString runTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Paper without margins, a black box over its lower right quarter.
ReportTemplate quarterBoxOn(double width, double height)
{
    ReportTemplate t;
    t.page.width = width;
    t.page.height = height;
    t.page.left = t.page.top = t.page.right = t.page.bottom = 0;
    Band b;
    b.type = BandType::ReportTitle;
    // The band is as high as the paper and there are no margins, so the box's place in the band is
    // also its place on the page. On 2000 x 1000 mm the box starts at (1000, 500) and measures
    // 1000 x 500 mm.
    b.height = height;
    ReportObject box;
    box.type = ObjectType::Box;
    box.rect = QRectF(width / 2, height / 2, width / 2, height / 2);
    box.fillColor = QStringLiteral("#000000");
    b.objects << box;
    t.bands << b;
    return t;
}

// 536,870,912 bytes. At 4 bytes a pixel that is 134,217,728 pixels, a square of about 11,585
// pixels a side.
constexpr qsizetype kHalfGigabyte = qsizetype(512) << 20;

// The dark pixels of a page rendered at kInkDpi inside a box (millimetres, with a pixel of
// slack around it) and outside it.
constexpr double kInkDpi = 300;
// The image must have been rendered at kInkDpi, since the box is turned into pixels with that
// figure and not with the image's own resolution.
std::pair<int, int> darkPixelsInAndOut(const QImage &img, const QRectF &boxMm)
{
    // The cast cuts the fraction off: 50 mm is 590.55 pixels and gives 590, 68 mm is 803.15 and
    // gives 803. With the slack, columns 589 to 804 count as inside such a box.
    const auto px = [](double mm) { return int(mm * kInkDpi / 25.4); };
    int inside = 0, outside = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // Only the darker half of the grey scale counts as ink, so the pale pixels of a
            // smoothed glyph edge are left out of both sums.
            if (qGray(img.pixel(x, y)) >= 128)
                continue;
            const bool in = x >= px(boxMm.left()) - 1 && x <= px(boxMm.right()) + 1 && y >= px(boxMm.top()) - 1 &&
                            y <= px(boxMm.bottom()) + 1;
            (in ? inside : outside) += 1;
        }
    return {inside, outside};
}

} // namespace

TEST(Render, PdfHoldsTheTextWithAnEmbeddedCjkFont)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // Without a CJK font the Chinese texts searched for below could not be expected in the PDF, so
    // the test stops here with the cause.
    ASSERT_FALSE(ensureCjkFont().isEmpty());
    LayoutOptions o;
    o.objectTexts.insert(QStringLiteral("Title"), QStringLiteral("维德家电销售出库单"));
    QString err;
    auto r = layoutReport(test::billTemplate(), test::billData(60), o, &err);
    ASSERT_TRUE(r) << err.toStdString();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("bill.pdf"));
    ASSERT_TRUE(exportPdf(*r, pdf, QStringLiteral("bill"), &err)) << err.toStdString();
    // The "-" makes pdftotext write to standard output, which is what runTool returns.
    const QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("维德家电销售出库单")));
    EXPECT_TRUE(text.contains(QStringLiteral("单号：XS20240101-001")));
    EXPECT_TRUE(text.contains(QStringLiteral("商品名称")));
    // The last of the 60 rows: finding it shows that the goods were carried through to the final
    // page.
    EXPECT_TRUE(text.contains(QStringLiteral("商品60")));
    EXPECT_TRUE(text.contains(QStringLiteral("合计金额：4575.00")));
    EXPECT_TRUE(text.contains(QStringLiteral("大写：肆仟伍佰柒拾伍圆整")));
    EXPECT_EQ(text.count(QStringLiteral("商品名称")), r->pages.size()) << "the table header on every page";
    if (!QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty()) {
        const QString fonts = runTool(QStringLiteral("pdffonts"), {pdf});
        EXPECT_TRUE(fonts.contains(QStringLiteral("WenQuanYi"))) << fonts.toStdString();
        // The first two lines of the pdffonts listing are the column heads and a rule. In the rows
        // after them the pattern asks for "yes" under embedded, either answer under subset, and
        // "yes" under the Unicode map, without which text could not be reliably copied or
        // searched.
        for (const QString &line : fonts.split(u'\n').mid(2))
            if (!line.trimmed().isEmpty())
                EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral(" yes +(yes|no) +yes ")))) << "embedded: " << line.toStdString();
        // The CJK font file is megabytes; only the glyphs used are carried.
        EXPECT_LT(QFileInfo(pdf).size(), 400 * 1024);
    }
}

TEST(Render, OnePngPerPage)
{
    QString err;
    auto r = layoutReport(test::billTemplate(), test::billData(80), {}, &err);
    ASSERT_TRUE(r) << err.toStdString();
    QTemporaryDir dir;
    QStringList files;
    ASSERT_TRUE(exportImages(*r, dir.filePath(QStringLiteral("bill.png")), 72, &files, &err)) << err.toStdString();
    ASSERT_EQ(files.size(), r->pages.size());
    QImage img(files.first());
    ASSERT_FALSE(img.isNull());
    // A4 is 210 mm wide: 210 * 72 / 25.4 is 595.28, and adding a half before the cast rounds it to
    // the nearest pixel, 595.
    EXPECT_EQ(img.width(), int(210 * 72 / 25.4 + 0.5));
    // Looks at every second pixel of every second row, a quarter of the page, which is enough to
    // tell a painted page from a blank one.
    int dark = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            dark += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(dark, 500) << "the page is painted";

    // A name typed without a suffix: PNG files of that name.
    auto one = layoutReport(test::billTemplate(), test::billData(3), {}, &err);
    // The report must fit on one page here, because a single page keeps the plain name while
    // several pages get "_1", "_2" and so on added to it.
    ASSERT_TRUE(one && one->pages.size() == 1) << err.toStdString();
    files.clear();
    ASSERT_TRUE(exportImages(*one, dir.filePath(QStringLiteral("单据")), 72, &files, &err)) << err.toStdString();
    EXPECT_EQ(files, QStringList{dir.filePath(QStringLiteral("单据.png"))});
    EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("单据.png"))).isNull());
    // Emptied so that the names compared next can come only from the export that follows.
    files.clear();
    ASSERT_TRUE(exportImages(*r, dir.filePath(QStringLiteral("多页")), 72, &files, &err)) << err.toStdString();
    ASSERT_EQ(files.size(), r->pages.size());
    EXPECT_EQ(files.first(), dir.filePath(QStringLiteral("多页_1.png")));
}

// An output file the disk takes only in part is told as not written, and a file of that
// name from before stays as it was: a cut-off PDF or picture is never taken for a print.
TEST(Render, AnExportTheDiskCutsOffIsToldAndKeepsTheFileThatWasThere)
{
    QString err;
    auto r = layoutReport(test::billTemplate(), test::billData(3), {}, &err);
    ASSERT_TRUE(r && r->pages.size() == 1) << err.toStdString();
    const QByteArray before("the report printed yesterday");
    // Each way of writing is wrapped in the same signature, so one loop can run them all. The
    // error and file list pointers are null here: the return value and the disk are what is
    // checked.
    const struct {
        const char *name;
        std::function<bool(const QString &)> write;
    } cases[] = {
        {"bill.pdf", [&](const QString &path) { return exportPdf(*r, path, QStringLiteral("bill"), nullptr); }},
        {"bill.png", [&](const QString &path) { return exportImages(*r, path, 72, nullptr, nullptr); }},
        {"bill.jpg", [&](const QString &path) { return exportImages(*r, path, 72, nullptr, nullptr); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        {
            // The inner block closes the file before the export starts, so the old bytes are on
            // disk and no handle of the test is still open on that name.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
        }
        // The limit has to be smaller than the finished file, or it would never be reached. The
        // size check after the unlimited write below confirms that for each format.
        EXPECT_EQ(::vendrel::testing::savedUnderFileLimit(2048, [&] { return c.write(path); }), 0);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        // Hidden files are listed too, so a temporary file left behind by the failed export would
        // show up beside the old one.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromLatin1(c.name)});
        ASSERT_TRUE(c.write(path)) << "without the limit the file is written";
        EXPECT_GT(QFileInfo(path).size(), 2048);
        if (!path.endsWith(QLatin1String(".pdf")))
            EXPECT_FALSE(QImage(path).isNull());
    }
}

TEST(Render, Code128)
{
    const QVector<int> w = code128Widths(QStringLiteral("ABC-12"));
    int modules = 0;
    for (int x : w)
        modules += x;
    // Each symbol is 11 modules wide and the stop pattern 13. Start, six characters and checksum
    // make 8 symbols: 88 + 13 = 101 modules.
    EXPECT_EQ(modules, 11 * (1 + 6 + 1) + 13);
    const QVector<int> digits = code128Widths(QStringLiteral("123456"));
    modules = 0;
    for (int x : digits)
        modules += x;
    // Set C packs two digits into a symbol, so six digits take three: 11 * 5 + 13 = 68 modules,
    // against 101 if each digit had its own symbol.
    EXPECT_EQ(modules, 11 * (1 + 3 + 1) + 13) << "an even run of digits uses set C";
    // Text that Code 128 has no symbols for gives an empty list, not a partial barcode.
    EXPECT_TRUE(code128Widths(QStringLiteral("中文")).isEmpty());
    // Start B, 'A' (33), checksum (104 + 33) % 103 = 34, stop.
    const QVector<int> a = code128Widths(QStringLiteral("A"));
    // A symbol is six widths, bars and spaces in turn, adding up to 11 modules. Symbol n therefore
    // starts at index 6 * n: start at 0, the letter at 6, the checksum at 12.
    EXPECT_EQ(a.mid(0, 6), (QVector<int>{2, 1, 1, 2, 1, 4}));
    EXPECT_EQ(a.mid(6, 6), (QVector<int>{1, 1, 1, 3, 2, 3}));
    EXPECT_EQ(a.mid(12, 6), (QVector<int>{1, 3, 1, 1, 2, 3}));

    // A value from the data may be long: the checksum stays a symbol. For 7,000 "~" (94)
    // it is (104 + 94 * 7000 * 7001 / 2) % 103 = 50, the symbol of "R" (50 + 32).
    const QVector<int> longValue = code128Widths(QString(7000, QChar(u'~')));
    // The weighted sum for this value is 2,303,329,104, more than a 32-bit signed integer holds,
    // so the length was chosen to go past that limit. The stop pattern has seven widths, the rest
    // six each, hence 42,019 in all.
    ASSERT_EQ(longValue.size(), 6 * (1 + 7000 + 1) + 7);
    // The checksum follows the start symbol and 7000 characters, so it begins at 6 * 7001. It is
    // compared with the first data symbol of a barcode for "R", which has the same value, 50.
    EXPECT_EQ(longValue.mid(6 * 7001, 6), code128Widths(QStringLiteral("R")).mid(6, 6));
}

TEST(Render, PreviewShowsPagesAtAZoom)
{
    QString err;
    auto r = layoutReport(test::billTemplate(), test::billData(100), {}, &err);
    ASSERT_TRUE(r) << err.toStdString();
    PreviewDialog dlg(*r, QStringLiteral("销售出库单"));
    EXPECT_EQ(dlg.pageIndex(), 0);
    dlg.setPage(2);
    EXPECT_EQ(dlg.pageIndex(), 2);
    // A page number past the end is brought back to the last page, not refused; the index would
    // otherwise still be 2.
    dlg.setPage(999);
    EXPECT_EQ(dlg.pageIndex(), int(r->pages.size()) - 1);
    dlg.setZoom(1.5);
    EXPECT_DOUBLE_EQ(dlg.zoom(), 1.5);
    const QImage page = renderPageImage(*r, 0, 96 * 1.5, true);
    // A zoom of 1.5 means 144 dpi, 96 being a zoom of 1: 210 * 144 / 25.4 is 1190.55, rounded to
    // 1191 pixels.
    EXPECT_EQ(page.width(), int(210 * 96 * 1.5 / 25.4 + 0.5));
}

// The preview's exports offer the report's title as a bare file name, and the images ask
// before replacing a file under a name the preview made (the suffix added to the chosen
// name, or a page's number).
TEST(Render, PreviewExportsOfferABareNameAndAskBeforeReplacingTheNamesTheyMade)
{
    QString err;
    auto one = layoutReport(test::billTemplate(), test::billData(1), {}, &err);
    ASSERT_TRUE(one) << err.toStdString();
    ASSERT_EQ(one->pages.size(), 1);
    auto many = layoutReport(test::billTemplate(), test::billData(100), {}, &err);
    ASSERT_TRUE(many) << err.toStdString();
    ASSERT_GT(many->pages.size(), 1);
    QStringList offered;
    QString answer;
    // Stands in for the system's file dialog: it notes the proposed name, picks the first filter
    // and returns whatever answer holds at that moment. An empty answer counts as a cancelled
    // dialog. It works on this test's local variables by reference.
    const SaveFileChooser old = setSaveFileChooser(
        [&](QWidget *, const QString &, const QString &proposed, const QString &filter, QString *chosen) {
            offered << proposed;
            if (chosen)
                *chosen = filter.section(QStringLiteral(";;"), 0, 0);
            return answer;
        });
    // Path separators and the characters : * ? " < > | each become an underscore, while the
    // control character at the end leaves nothing: after the "d" only ">" and "|" are left as
    // "__". A title of dots alone gives no usable name, so nothing is proposed, not even a suffix.
    const struct {
        QString title, pdf, png;
    } titles[] = {
        {QStringLiteral("销售出库单"), QStringLiteral("销售出库单.pdf"), QStringLiteral("销售出库单.png")},
        {QStringLiteral("销售/退货汇总"), QStringLiteral("销售_退货汇总.pdf"), QStringLiteral("销售_退货汇总.png")},
        {QStringLiteral("../../a:b*c?\"<d>|\x01"), QStringLiteral(".._.._a_b_c___d__.pdf"),
         QStringLiteral(".._.._a_b_c___d__.png")},
        {QStringLiteral(".."), QString(), QString()},
    };
    for (const auto &t : titles) {
        SCOPED_TRACE(t.title.toStdString());
        PreviewDialog dlg(*one, t.title);
        offered.clear();
        EXPECT_FALSE(dlg.exportPdf()); // cancelled
        EXPECT_FALSE(dlg.exportImages());
        EXPECT_EQ(offered, (QStringList{t.pdf, t.png}));
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray before("last week's page");
    const auto writeBefore = [&](const QString &name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
    };
    const auto read = [&](const QString &name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The export's result goes out through written, because the return value is the list of button
    // texts. An empty list means that no question came up.
    const auto exportAnswering = [&](const LaidReport &r, QMessageBox::StandardButton press, bool *written) {
        PreviewDialog dlg(r, QStringLiteral("销售出库单"));
        return vendrel::testing::modalBoxButtons([&] { *written = dlg.exportImages(); }, press);
    };
    const QStringList yesNo{QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")};
    bool written = false;

    // A name typed without a suffix: the file under the name with ".png" added is asked for.
    writeBefore("page.png");
    answer = dir.filePath("page");
    EXPECT_EQ(exportAnswering(*one, QMessageBox::No, &written), yesNo);
    EXPECT_FALSE(written);
    EXPECT_EQ(read("page.png"), before);
    EXPECT_EQ(exportAnswering(*one, QMessageBox::Yes, &written), yesNo);
    EXPECT_TRUE(written);
    // These are the first bytes of the PNG signature, so the old text has really been replaced by
    // a picture.
    EXPECT_TRUE(read("page.png").startsWith("\x89PNG"));
    // The file the dialog was given (it asked itself) and a free name: no question.
    answer = dir.filePath("page.png");
    // The button to press is No, which would have stopped the export. A written file therefore
    // confirms that nothing was asked.
    EXPECT_EQ(exportAnswering(*one, QMessageBox::No, &written), QStringList{});
    EXPECT_TRUE(written);
    answer = dir.filePath("fresh");
    EXPECT_EQ(exportAnswering(*one, QMessageBox::No, &written), QStringList{});
    EXPECT_TRUE(written);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("fresh.png")));

    // Many pages: a page's file already there is asked for, whatever name was chosen.
    writeBefore("bill_2.png");
    answer = dir.filePath("bill.png");
    EXPECT_EQ(exportAnswering(*many, QMessageBox::No, &written), yesNo);
    EXPECT_FALSE(written);
    EXPECT_EQ(read("bill_2.png"), before);
    // Page 1 had a free name and still was not written: the question comes before the first page
    // is saved, so No leaves no half set of pictures.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("bill_1.png")));
    setSaveFileChooser(old);
}

// Paper of up to 2 m a side is a valid template; at print resolution its page image would take gigabytes.
TEST(Render, PageImagesOfHugePaperComeAtALowerResolutionInTheirProportions)
{
    struct Case {
        double width, height, dpi;
        bool atTheDpiAsked;
    };
    // At 4 bytes a pixel, A4 at 600 dpi takes about 139 MB and stays as asked. A 2 m square at 200
    // dpi would be 15,748 pixels a side, about 992 MB, and 2000 x 1000 mm at 300 dpi about 1.1 GB,
    // so both must come out coarser.
    const Case cases[] = {
        {210, 297, 200, true},
        {210, 297, 600, true},
        {2000, 2000, 200, false},
        {2000, 1000, 300, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " mm at " << c.dpi << " dpi");
        QString err;
        auto r = layoutReport(quarterBoxOn(c.width, c.height), {}, {}, &err);
        ASSERT_TRUE(r) << err.toStdString();
        const QImage img = renderPageImage(*r, 0, c.dpi, false);
        ASSERT_FALSE(img.isNull());
        EXPECT_LE(img.sizeInBytes(), kHalfGigabyte);
        // A reduced image must also say so: 200 dpi is 7874 dots per metre, and the figure stored
        // in the image has to lie more than one percent below that.
        if (c.atTheDpiAsked)
            EXPECT_EQ(img.width(), int(c.width * c.dpi / 25.4 + 0.5));
        else
            EXPECT_LT(img.dotsPerMeterX(), 0.99 * c.dpi / 0.0254);
        // The dots per metre tell the resolution the page was drawn at.
        EXPECT_NEAR(img.width(), c.width / 1000 * img.dotsPerMeterX(), 1);
        EXPECT_NEAR(img.height(), c.height / 1000 * img.dotsPerMeterY(), 1);
        // The box begins at exactly half the width and height. Points two percent to either side
        // of the middle show that the drawing was scaled with the page: black inside, white before
        // the corner and white right above the box.
        EXPECT_EQ(img.pixelColor(int(img.width() * 0.52), int(img.height() * 0.52)), QColor(Qt::black));
        EXPECT_EQ(img.pixelColor(int(img.width() * 0.48), int(img.height() * 0.48)), QColor(Qt::white));
        EXPECT_EQ(img.pixelColor(int(img.width() * 0.52), int(img.height() * 0.48)), QColor(Qt::white));
    }
}

TEST(Render, PreviewShowsHugePaperAtTheZoomsSizeFromALighterImage)
{
    QString err;
    auto r = layoutReport(quarterBoxOn(2000, 2000), {}, {}, &err);
    ASSERT_TRUE(r) << err.toStdString();
    PreviewDialog dlg(*r, QStringLiteral("大幅面"));
    // At this zoom the full pixmap would be about 12,094 pixels a side, some 585 million bytes and
    // just over the limit. At 1.5 it would need about 514 million and still fit.
    dlg.setZoom(1.6);
    // The label is found by its object name, so the preview has to keep "pageView" for this test.
    const auto *view = dlg.findChild<QLabel *>(QStringLiteral("pageView"));
    ASSERT_TRUE(view);
    const QPixmap shown = view->pixmap();
    ASSERT_FALSE(shown.isNull());
    EXPECT_LE(qsizetype(shown.width()) * shown.height() * 4, kHalfGigabyte);
    const double side = 2000 * 96 * 1.6 / 25.4;
    // The device independent size is the pixel size divided by the pixmap's pixel ratio. That is
    // how an image with fewer pixels can still fill the area the zoom calls for.
    EXPECT_NEAR(shown.deviceIndependentSize().width(), side, 2);
    EXPECT_NEAR(shown.deviceIndependentSize().height(), side, 2);
}

TEST(Render, OverprintFormIsShownButNotPrintedAndTheOffsetShifts)
{
    ReportTemplate t;
    t.page = PageSetup{};
    t.page.width = 100;
    t.page.height = 50;
    t.page.left = t.page.top = t.page.right = t.page.bottom = 0;
    t.page.offsetX = 10;
    // The form has the paper's 2:1 proportions and is stored as encoded PNG bytes. Pure red sets
    // it apart from both the black box and white paper.
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    red.save(&buf, "PNG");
    t.page.background = png;
    Band b;
    b.type = BandType::ReportTitle;
    b.height = 50;
    ReportObject box;
    box.type = ObjectType::Box;
    box.rect = QRectF(20, 20, 10, 10);
    box.fillColor = QStringLiteral("#000000");
    b.objects << box;
    t.bands << b;
    QString err;
    auto r = layoutReport(t, {}, {}, &err);
    ASSERT_TRUE(r) << err.toStdString();
    const double dpi = 25.4 * 4; // 4 px per mm
    auto isRed = [](const QImage &img, int x, int y) { return img.pixelColor(x, y) == QColor(Qt::red); };
    const QImage shown = renderPageImage(*r, 0, dpi, true);
    const QImage printed = renderPageImage(*r, 0, dpi, false);
    EXPECT_TRUE(isRed(shown, 4, 4)) << "the form under the fields in the preview";
    EXPECT_FALSE(isRed(printed, 4, 4)) << "never on paper";

    // The printer offset moves what is printed, not what is previewed.
    QImage img(400, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    PaintOptions o;
    o.dpiX = o.dpiY = dpi;
    o.applyOffset = true;
    paintPage(p, *r, 0, o);
    p.end();
    // The box covers 20 to 30 mm and moves to 30 to 40 mm. Pixel 140 is 35 mm, inside the moved
    // box, and pixel 100 is 25 mm, which it has left. The render without applyOffset keeps the box
    // at 25 mm although the template's offset is set.
    EXPECT_EQ(qGray(img.pixel(4 * 25 + 40, 4 * 25)), 0) << "the box 10 mm to the right";
    EXPECT_EQ(qGray(printed.pixel(4 * 25, 4 * 25)), 0);
    EXPECT_EQ(qGray(img.pixel(4 * 25, 4 * 25)), 255);
}

// The print dialog's page range, page order and copies: a clerk who reprints the second
// and third page after a jam gets those pages, in the order and the number asked for.
TEST(Render, PrintingKeepsToThePagesTheOrderAndTheCopiesChosen)
{
    QString err;
    auto r = layoutReport(test::billTemplate(), test::billData(200), {}, &err);
    ASSERT_TRUE(r) << err.toStdString();
    ASSERT_GE(r->pages.size(), 4);
    // The first goods line of each page, to tell the printed pages apart.
    auto firstGoods = [&](int page) {
        for (const LaidItem &i : r->pages[page].items)
            for (const QString &l : i.lines)
                if (l.startsWith(QStringLiteral("商品")) && l != QStringLiteral("商品名称"))
                    return l;
        return QString();
    };
    QTemporaryDir dir;
    const bool poppler = !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
    const struct {
        const char *what;
        QPrinter::PrintRange range;
        int from, to;
        QPrinter::PageOrder order;
        QVector<int> pages; // 0-based, in the order printed
        int copies = 1;
        bool collate = true;
    } cases[] = {
        {"all pages", QPrinter::AllPages, 0, 0, QPrinter::FirstPageFirst, {0, 1, 2, 3}},
        {"pages 2 to 3", QPrinter::PageRange, 2, 3, QPrinter::FirstPageFirst, {1, 2}},
        {"page 2 to the end", QPrinter::PageRange, 2, 999, QPrinter::FirstPageFirst, {1, 2, 3}},
        {"pages 2 to 3, last first", QPrinter::PageRange, 2, 3, QPrinter::LastPageFirst, {2, 1}},
        // A file makes no copies of its own: they come as pages.
        {"pages 2 to 3, two copies", QPrinter::PageRange, 2, 3, QPrinter::FirstPageFirst, {1, 2, 1, 2}, 2},
        {"pages 2 to 3, two copies uncollated",
         QPrinter::PageRange,
         2,
         3,
         QPrinter::FirstPageFirst,
         {1, 1, 2, 2},
         2,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QVector<int> expected = c.pages;
        // The table lists only the first four pages. Where the range runs to the end, the rest are
        // added here, so the cases hold however many pages the layout gives.
        if (c.range == QPrinter::AllPages || c.to == 999)
            for (int p = expected.last() + 1; p < r->pages.size(); ++p)
                expected << p;
        const QString pdf = dir.filePath(QString::fromLatin1(c.what) + QStringLiteral(".pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        setupPrinterPage(*r->tpl, printer);
        printer.setPrintRange(c.range);
        if (c.range == QPrinter::PageRange)
            printer.setFromTo(c.from, c.to);
        printer.setPageOrder(c.order);
        printer.setCopyCount(c.copies);
        printer.setCollateCopies(c.collate);
        // If the printer made the copies itself, the page counts below would not include them.
        // Since it does not, printPages has to write them out: two copies of two pages give four.
        ASSERT_FALSE(printer.supportsMultipleCopies());
        ASSERT_TRUE(printPages(*r, printer, &err)) << err.toStdString();
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Counts the page objects in the raw PDF. The class after "Page" keeps out "/Pages", the
        // node that groups them.
        EXPECT_EQ(QString::fromLatin1(f.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))),
                  expected.size());
        if (!poppler)
            continue;
        // pdftotext puts a form feed after each page, so the split can leave one more piece than
        // there are pages; hence at least, not equal.
        const QStringList printed = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).split(u'\f');
        ASSERT_GE(printed.size(), expected.size());
        // The lookahead refuses a further digit, so a page starting with goods 2 is not taken for
        // one that holds goods 21.
        for (int k = 0; k < expected.size(); ++k)
            EXPECT_TRUE(printed[k].contains(QRegularExpression(firstGoods(expected[k]) + QStringLiteral("(?!\\d)"))))
                << "printed page " << k + 1;
    }
}

// A large amount in a narrow fixed cell is painted whole inside its cell: neither over
// the cell to its left (a figure of one line wider than its cell) nor with its last
// digits on a second line below the cell.
TEST(Render, ALargeAmountIsPaintedWholeInsideItsNarrowCell)
{
    // Both settings are tried because each could fail in its own way: wrapping could push digits
    // below the cell, one line could run out over its left edge, as the text is aligned right.
    for (bool wrap : {true, false}) {
        SCOPED_TRACE(wrap ? "wrapped" : "one line");
        ReportTemplate t;
        t.page.width = 100;
        t.page.height = 40;
        t.page.left = t.page.top = t.page.right = t.page.bottom = 0;
        Band b;
        b.type = BandType::ReportTitle;
        b.height = 40;
        ReportObject cell = test::text(QStringLiteral("Amount"), 50, 10, 18, 6, QStringLiteral("12,345,678.90"));
        cell.halign = HAlign::Right;
        cell.wordWrap = wrap;
        b.objects = {cell};
        t.bands = {b};
        QString err;
        const auto r = layoutReport(t, {}, {}, &err);
        ASSERT_TRUE(r) << err.toStdString();
        const auto [inside, outside] = darkPixelsInAndOut(renderPageImage(*r, 0, kInkDpi, false), {50, 10, 18, 6});
        EXPECT_GT(inside, 50) << "the figure is painted";
        EXPECT_EQ(outside, 0) << "nothing of it lies outside its cell";
        ASSERT_EQ(r->pages[0].items.size(), 1);
        // The text is kept as one unbroken line, so fitting it into 18 mm is left to the painting
        // size and not to a changed figure.
        EXPECT_EQ(r->pages[0].items[0].lines, QStringList{QStringLiteral("12,345,678.90")});
    }
}

// A text that keeps its one line (a header field, a signature) and is wider than its box
// shrinks to fit it, and past the least it shrinks to is cut at the box's edge: it is never
// painted over the field beside it or off the page.
TEST(Render, AOneLineTextWiderThanItsBoxStaysInsideIt)
{
    struct Case {
        QString text;
        bool shrunkWhole; // shrinks to fit and keeps its line; else cut at the edge
    };
    const Case cases[] = {
        {QStringLiteral("客户名称：杭州西湖区维德家电服务有限公司"), true},
        {QStringLiteral("客户名称：杭州西湖区维德家电销售服务有限公司文三路第一分店"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ReportTemplate t;
        // The paper is about twice as wide as the 64 mm box, so text running past the right edge
        // would still land on the image and be counted.
        t.page.width = 130;
        t.page.height = 20;
        t.page.left = t.page.top = t.page.right = t.page.bottom = 0;
        Band b;
        b.type = BandType::ReportTitle;
        b.height = 20;
        ReportObject field = test::text(QStringLiteral("Customer"), 0, 5, 64, 6, c.text);
        field.wordWrap = false;
        b.objects = {field};
        t.bands = {b};
        QString err;
        const auto r = layoutReport(t, {}, {}, &err);
        ASSERT_TRUE(r) << err.toStdString();
        ASSERT_EQ(r->pages[0].items.size(), 1);
        const LaidItem &item = r->pages[0].items[0];
        EXPECT_EQ(item.lines, QStringList{c.text});
        // Both texts are shrunk, and neither below the least scale; they differ in whether that is
        // enough.
        EXPECT_LT(item.fontScale, 1);
        EXPECT_GE(item.fontScale, kLeastTextScale);
        QFont font = resolveFont(t, field.font);
        font.setPointSizeF(font.pointSizeF() * item.fontScale);
        // Measures again with the shrunk font and the width left between the paddings. One line
        // means the whole text fits; more than one means it is still too wide and gets cut at the
        // edge.
        EXPECT_EQ(breakLines(c.text, font, 64 - 2 * kTextPadX, true, nullptr).size() == 1, c.shrunkWhole);
        const auto [inside, outside] = darkPixelsInAndOut(renderPageImage(*r, 0, kInkDpi, false), {0, 5, 64, 6});
        EXPECT_GT(inside, 200) << "the text is painted";
        EXPECT_EQ(outside, 0) << "nothing of it lies past its box";
    }
}
