/*
 * Turns a report template and its data into laid pages: layoutReport expands the automatic bands
 * into a private copy of the template, and an Engine then runs three passes over it. The first
 * parses the expressions and sorts the bands into sections, the second walks the rows and places
 * bands from top to bottom, and the third fills the page-level bands and page numbers, which need
 * the final page count. The passes share one evaluation context, whose current rows and aggregate
 * scopes are set just before a band is built, so the order of those assignments matters. Lengths
 * are millimetres, and text is measured on a high-resolution device. Laid items point at objects
 * of the expanded template, so the result carries that template along.
 */
#include "layout.h"

#include "expression.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vendrel::report {

namespace {

// At this resolution one pixel is about 0.021 mm (25.4 / 1200), so whole-pixel rounding hardly
// shows in line breaks.
constexpr double kMeasureDpi = 1200.0;
// Slack in mm for the page-fit tests: a row whose foot meets the limit exactly must not go to the
// next page because of rounding in the sums of heights.
constexpr double kEps = 0.001;
// The pictures of a report, decoded, stay in memory with its pages. A picture of a few kilobytes may decode to
// a hundred megabytes, so a template (or a data set) of many would take gigabytes; six 20-megapixel photos fit.
constexpr qsizetype kMaxPictureBytes = qsizetype(512) << 20;
const QString kPicturesTooLarge = QStringLiteral("报表的图片解码后超过%1MB，不能打印");
const QString kTooManyPages = QStringLiteral("报表超过%1页");

// Thrown by the page past LayoutOptions::maxPages.
struct PastPageLimit {};

// A one-pixel image used for its resolution alone: 1200 / 0.0254 rounds to 47244 dots per metre.
// It is static, so the pointer stays valid for the font metrics and text layouts built on it.
const QPaintDevice *measureDevice()
{
    static const QImage img = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        const int dpm = int(kMeasureDpi / 0.0254 + 0.5);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return &img;
}

double pxToMm(double px) { return px * 25.4 / kMeasureDpi; }
double mmToPx(double mm) { return mm * kMeasureDpi / 25.4; }

// Lets an object hold its expression with or without the brackets: "[a]" and " a " both give "a".
// A text with just one of the two brackets keeps it.
QString stripBrackets(QString s)
{
    s = s.trimmed();
    if (s.startsWith(u'[') && s.endsWith(u']'))
        s = s.mid(1, s.size() - 2);
    return s;
}

// A star at the end makes a prefix test and a star at the start a suffix test; otherwise the whole
// name must match. "id*" drops "IdCard", "*id" drops "billid", and a lone "*" is an empty prefix,
// which matches.
bool excluded(const QStringList &patterns, const QString &field)
{
    for (const QString &p : patterns) {
        const bool match = p.endsWith(u'*')     ? field.startsWith(p.left(p.size() - 1), Qt::CaseInsensitive)
                         : p.startsWith(u'*') ? field.endsWith(p.mid(1), Qt::CaseInsensitive)
                                              : field.compare(p, Qt::CaseInsensitive) == 0;
        if (match)
            return true;
    }
    return false;
}

// Quotes in the field name are doubled, so a"b in data set ds gives [ds."a""b"]. Both values go in
// through a single arg call, so a "%2" inside the data-set name is not taken for the second
// placeholder.
QString fieldRef(const QString &ds, const QString &field)
{
    QString f = field;
    f.replace(u'"', QStringLiteral("\"\""));
    return QStringLiteral("[%1.\"%2\"]").arg(ds, f);
}

// What compile prepares for one object, so that a band printed for thousands of rows is parsed
// once and its font resolved once.
struct Compiled {
    TextTemplate text;      // Text
    ExprPtr expr;           // CheckBox, Barcode, Picture from a field
    QFont font;
    bool fixed = false;     // text given by LayoutOptions::objectTexts
    QString fixedText;
    QImage image;           // embedded picture, decoded once
};

// One master band with the bands that belong to it. groupHeaders, conditions and groupFooters have
// the same length, and an index means the same group level in the three; a level without a footer
// holds null.
struct Section {
    QVector<const Band *> groupHeaders; // outermost first
    QVector<ExprPtr> conditions;
    const Band *master = nullptr;
    // The detail bands of the master row, each with the header and footer around the rows
    // it prints for one master row (null when it has none).
    struct Detail {
        const Band *header = nullptr;
        const Band *band = nullptr;
        const Band *footer = nullptr;
    };
    QVector<Detail> details;
    QVector<const Band *> groupFooters; // index = group level (0 outermost)
};

// Space reserved on a page for a band whose content is built in finish. y is the band's top,
// measured from the top edge of the paper.
struct PendingBand {
    const Band *band;
    double y;
    double height; // what the page keeps for it
};

// A placed text that reads the page number or count and is rendered again once the count is known.
// The page and item are indexes because the vectors move their elements as they grow; ctx is a
// copy, since the engine's context goes on to other rows.
struct Deferred {
    int page;
    int item;
    EvalContext ctx;
};

struct PageInfo {
    QHash<QString, QVector<int>> rows; // data set -> rows placed on the page
    QVector<PendingBand> pending;      // page-level bands, filled when all pages are known
};

// Serves one run: compile fills the lookup tables, paginate the pages and reservations, finish the
// rest. Constructing it again is the way to lay out again, because nothing resets the members.
class Engine {
public:
    Engine(std::shared_ptr<const ReportTemplate> t, const ReportData &data, const LayoutOptions &o)
        : m_t(std::move(t)), m_data(data)
    {
        // Data is held by reference here and in the context, so the caller's ReportData must
        // outlive the engine.
        m_ctx.data = &m_data;
        m_ctx.now = o.now;
        m_maxPages = o.maxPages;
        // Names are lowered on both sides, here and in compile, so the fixed texts find their
        // objects without regard to case.
        for (auto it = o.objectTexts.begin(); it != o.objectTexts.end(); ++it)
            m_fixed.insert(it.key().toLower(), it.value());
    }

    // The two exceptions end the run from any depth and become a false result with a reason. Going
    // past the page limit is the one failure that also sets tooManyPages; both output pointers may
    // be null.
    bool run(QString *err, bool *tooManyPages)
    {
        try {
            compile();
            paginate();
            finish();
        } catch (const EvalError &e) {
            if (err)
                *err = e.text();
            return false;
        } catch (const PastPageLimit &) {
            if (err)
                *err = kTooManyPages.arg(m_maxPages);
            if (tooManyPages)
                *tooManyPages = true;
            return false;
        }
        return true;
    }

    // Moves the pages out, so it is for one call after run has succeeded. The template goes with
    // them to keep the objects behind the items alive.
    LaidReport takeResult()
    {
        LaidReport r;
        r.tpl = m_t;
        r.pages = std::move(m_pages);
        return r;
    }

private:
    // Puts the place in front of the reason: band type, band name if it has one, then the object's
    // name or, when unnamed, its type. Errors from evaluation and pictures carry no place, so
    // callers catch them and throw them again through here.
    [[noreturn]] static void fail(const Band &b, const ReportObject *o, const QString &what)
    {
        QString where = bandTypeName(b.type);
        if (!b.name.isEmpty())
            where += QStringLiteral(" ") + b.name;
        if (o)
            where += QStringLiteral("，对象") + (o->name.isEmpty() ? objectTypeName(o->type) : o->name);
        throw EvalError(where + QStringLiteral("：") + what);
    }

    // ------------------------------------------------------------ compile
    void compile()
    {
        for (const Band &b : m_t->bands) {
            if (!b.name.isEmpty() && !b.dataSet.isEmpty())
                m_ctx.bandDataSet.insert(b.name.toLower(), b.dataSet.toLower());
            // runSection and runDetail dereference the result of find without a test, relying on
            // an unknown data set having stopped the run here.
            if (isDataBand(b.type) && !m_data.find(b.dataSet))
                fail(b, nullptr, QStringLiteral("未知的数据集%1").arg(b.dataSet));
            for (const ReportObject &o : b.objects) {
                Compiled c;
                c.font = resolveFont(*m_t, o.font);
                QString e;
                switch (o.type) {
                case ObjectType::Text:
                    // A text supplied by the caller replaces the object's own and is not parsed,
                    // so square brackets in it print as they stand.
                    if (!o.name.isEmpty() && m_fixed.contains(o.name.toLower())) {
                        c.fixed = true;
                        c.fixedText = m_fixed.value(o.name.toLower());
                    } else if (!c.text.parse(o.text, &e)) {
                        fail(b, &o, e);
                    }
                    break;
                case ObjectType::CheckBox:
                case ObjectType::Barcode:
                    if (!(c.expr = parseExpression(stripBrackets(o.text), &e)))
                        fail(b, &o, e);
                    break;
                case ObjectType::Picture:
                    // An expression in the picture's text takes precedence over the embedded
                    // image, which is decoded only when that text is blank.
                    if (!o.text.trimmed().isEmpty()) {
                        if (!(c.expr = parseExpression(stripBrackets(o.text), &e)))
                            fail(b, &o, e);
                    } else if (!o.image.isEmpty()) {
                        // picture does not know who asked for the image; the catch adds the band
                        // and object to its error.
                        try {
                            c.image = picture(o.image);
                        } catch (const EvalError &e) {
                            fail(b, &o, e.text());
                        }
                    }
                    break;
                default:
                    break;
                }
                // Keyed by the object's address, which holds because the engine's template is
                // const and shared for the whole run. Looking up an object of a copied template
                // would find nothing.
                m_compiled.insert(&o, c);
            }
        }
        // Sort the bands into their places.
        QVector<const Band *> pendingHeaders;
        // The section that detail bands attach to. It is null before the first master band and
        // again after a group header, so a detail band standing there is rejected.
        Section *current = nullptr;
        const Band *detailHeader = nullptr; // waiting for its detail band
        // The order of the bands in the template is their structure: headers wait for the master
        // or detail band after them, footers attach to what came before.
        for (const Band &b : m_t->bands) {
            switch (b.type) {
            case BandType::ReportTitle: m_titles << &b; break;
            case BandType::PageHeader: m_pageHeaders << &b; break;
            case BandType::ColumnHeader: m_columnHeaders << &b; break;
            case BandType::ColumnFooter: m_columnFooters << &b; break;
            case BandType::PageFooter: m_pageFooters << &b; break;
            case BandType::Summary: m_summaries << &b; break;
            case BandType::GroupHeader: {
                QString e;
                ExprPtr c = parseExpression(stripBrackets(b.condition), &e);
                if (!c)
                    fail(b, nullptr, e);
                // Header and condition are collected side by side, outermost first, until the next
                // master band takes both lists over.
                pendingHeaders << &b;
                m_pendingConditions << c;
                current = nullptr;
                if (detailHeader)
                    fail(*detailHeader, nullptr, QStringLiteral("明细页眉后面没有明细带区"));
                break;
            }
            case BandType::MasterData:
                if (detailHeader)
                    fail(*detailHeader, nullptr, QStringLiteral("明细页眉后面没有明细带区"));
                m_sections.append(Section{});
                // Taken afresh after the append, which may move the sections and leave an earlier
                // pointer dangling.
                current = &m_sections.last();
                current->master = &b;
                current->groupHeaders = pendingHeaders;
                current->conditions = m_pendingConditions;
                // The new entries are null, meaning no footer, until a group footer band claims
                // its level.
                current->groupFooters.resize(pendingHeaders.size());
                pendingHeaders.clear();
                m_pendingConditions.clear();
                m_footersSeen = 0;
                break;
            case BandType::DetailHeader:
                if (!current || detailHeader)
                    fail(b, nullptr, QStringLiteral("明细页眉必须在主数据带区之后、明细带区之前"));
                detailHeader = &b;
                break;
            case BandType::DetailData:
                if (!current)
                    fail(b, nullptr, QStringLiteral("明细带区必须在主数据带区之后"));
                // The waiting header, or null, goes to this detail band and is then cleared, so
                // the next detail band does not inherit it.
                current->details << Section::Detail{detailHeader, &b, nullptr};
                detailHeader = nullptr;
                break;
            case BandType::DetailFooter:
                // Refuses a footer with no detail band before it, a second footer for the same
                // detail band, and one that stands between a detail header and its band.
                if (!current || current->details.isEmpty() || current->details.last().footer || detailHeader)
                    fail(b, nullptr, QStringLiteral("明细页脚必须紧跟在明细带区之后"));
                current->details.last().footer = &b;
                break;
            case BandType::GroupFooter: {
                Section *s = m_sections.isEmpty() ? nullptr : &m_sections.last();
                // Footers close groups from the inside out. With two headers the first footer gets
                // level 2 - 1 - 0 = 1, the second level 0, and a third would get -1 and is
                // refused.
                const int level = s ? int(s->groupHeaders.size()) - 1 - m_footersSeen : -1;
                if (!s || level < 0)
                    fail(b, nullptr, QStringLiteral("分组尾没有对应的分组头"));
                s->groupFooters[level] = &b;
                ++m_footersSeen;
                break;
            }
            }
        }
        if (!pendingHeaders.isEmpty())
            fail(*pendingHeaders.first(), nullptr, QStringLiteral("分组头后面没有主数据带区"));
        if (detailHeader)
            fail(*detailHeader, nullptr, QStringLiteral("明细页眉后面没有明细带区"));
        for (const Section &s : m_sections) {
            m_sectionSets.insert(s.master->dataSet.toLower());
            for (const Section::Detail &d : s.details)
                m_sectionSets.insert(d.band->dataSet.toLower());
        }
    }

    // A picture decoded once however many objects or rows show it; beyond the report's budget an error.
    QImage picture(const QByteArray &bytes)
    {
        // The cache key is the encoded bytes, so a logo repeated on a thousand rows is decoded and
        // counted once. Returning a QImage by value shares its pixels.
        if (const auto it = m_pictures.constFind(bytes); it != m_pictures.cend())
            return *it;
        // Bytes that are empty or not a readable image give a null image of size 0. That is no
        // error: it is cached like the others and the item goes out with a null picture.
        const QImage image = QImage::fromData(bytes);
        // The sum runs over the distinct pictures of the whole report, embedded ones and those
        // from data, so many moderate images reach the limit just as one huge one does.
        m_pictureBytes += image.sizeInBytes();
        if (m_pictureBytes > kMaxPictureBytes)
            throw EvalError(kPicturesTooLarge.arg(kMaxPictureBytes >> 20));
        m_pictures.insert(bytes, image);
        return image;
    }

    // ------------------------------------------------------------ items of one band
    // Builds the band's items at y = 0 and answers its height.
    double buildItems(const Band &b, EvalContext &ctx, QVector<LaidItem> &out, QVector<int> *readsPage)
    {
        // Items come out in the order of the band's objects, one for each, and out is replaced
        // rather than extended. readsPage, when given, receives the positions in out of the texts
        // to render again in finish.
        out.clear();
        double height = b.height;
        for (const ReportObject &o : b.objects) {
            const Compiled &c = m_compiled[&o];
            LaidItem item;
            item.object = &o;
            item.rect = o.rect;
            try {
                switch (o.type) {
                case ObjectType::Text: {
                    const QString text = c.fixed ? c.fixedText : c.text.render(ctx, o.format, o.hideZero);
                    // A fixed text is left out even if it looks like a page expression, because it
                    // has no parsed template to render later.
                    if (readsPage && !c.fixed && c.text.readsPage())
                        readsPage->append(int(out.size()));
                    double lh = 0;
                    item.lines =
                        fitLines(text, c.font, o.rect.width() - 2 * kTextPadX, o.wordWrap, &lh, &item.fontScale);
                    // A growing text gets the height of its lines plus padding, and pushes the
                    // band's foot down with it. In a 6 mm band, a text at y = 1 that needs 9 mm
                    // makes the band 10 mm high.
                    if (o.stretch != Stretch::Fixed) {
                        const double need = item.lines.size() * lh + 2 * kTextPadY;
                        item.rect.setHeight(std::max(o.rect.height(), need));
                        height = std::max(height, item.rect.bottom());
                    }
                    break;
                }
                case ObjectType::CheckBox:
                    item.checked = toBool(evaluate(c.expr, ctx));
                    break;
                case ObjectType::Barcode:
                    item.lines = {formatValue(evaluate(c.expr, ctx), o.format, false)};
                    break;
                case ObjectType::Picture:
                    if (c.expr) {
                        const QVariant v = evaluate(c.expr, ctx);
                        item.image = picture(v.toByteArray());
                    } else {
                        item.image = c.image;
                    }
                    break;
                default:
                    break;
                }
            } catch (const EvalError &e) {
                fail(b, &o, e.text());
            }
            out.append(item);
        }
        // A second pass, because the band's height is known only after its last object. An object
        // at y = 1 that stretches with a 10 mm band becomes 9 mm high, ending at the band's foot.
        for (LaidItem &i : out)
            if (i.object->stretch == Stretch::Band)
                i.rect.setHeight(std::max(i.rect.height(), height - i.rect.y()));
        return height;
    }

    // ------------------------------------------------------------ pages
    void startPage()
    {
        // Tested before the page is added: with a limit of 3 the fourth page throws. Zero or less
        // means no limit.
        if (m_maxPages > 0 && m_pages.size() >= m_maxPages)
            throw PastPageLimit{};
        m_pages.append(LaidPage{});
        // Grows together with m_pages, so one index finds a page and its information.
        m_info.append(PageInfo{});
        const int pageNo = int(m_pages.size());
        const PageSetup &p = m_t->page;
        m_y = p.top;
        // Closes an open line of columns; its top belongs to the page before.
        m_across = nullptr;
        double bottom = p.height - p.bottom;
        m_bodyOnPage = false;
        m_dataOnPage = false;
        m_columnFooterPlaced = false;
        // Titles are placed as non-body bands, so they cannot ask for a new page from inside this
        // method, where m_limit is still that of the page before. They also leave m_bodyOnPage
        // false.
        if (pageNo == 1)
            for (const Band *b : m_titles)
                placeNow(*b, m_ctx, false);
        // Headers and footers get room but no content yet: what they show depends on the rows that
        // will land on this page and on the total page count.
        for (const Band *b : m_pageHeaders)
            if (pageNo > 1 || b->printOnFirstPage) {
                const double h = pageBandHeight(*b);
                m_info.last().pending.append({b, m_y, h});
                m_y += h;
            }
        // Footers stack upwards, the first one lowest. On a 297 mm page with a 10 mm margin,
        // footers of 8 and 5 mm start at 279 and 274.
        for (const Band *b : m_pageFooters)
            if (pageNo > 1 || b->printOnFirstPage) {
                const double h = pageBandHeight(*b);
                bottom -= h;
                m_info.last().pending.append({b, bottom, h});
            }
        m_columnFooterHeights.clear();
        if (m_dataPhase) {
            for (const Band *b : m_columnHeaders) {
                const double h = pageBandHeight(*b);
                m_info.last().pending.append({b, m_y, h});
                m_y += h;
            }
            // Column footers are subtracted from the body, but their position stays open:
            // placeColumnFooters sets them right under the last row, which may stand well above
            // the limit.
            for (const Band *b : m_columnFooters) {
                m_columnFooterHeights << pageBandHeight(*b);
                bottom -= m_columnFooterHeights.last();
            }
        }
        m_limit = bottom;
    }

    // The height a page keeps for one of its page-level bands, laid out when all pages are
    // known: the band's own, or more when its text as it stands when the page starts needs
    // more (a caption that wraps in a narrow column), so that it never runs over the rows.
    double pageBandHeight(const Band &b)
    {
        // Works on a copy of the context, because evaluation may write to it (usedPage) and this
        // is a trial whose items are thrown away.
        QVector<LaidItem> items;
        EvalContext ctx = m_ctx;
        return std::max(b.height, buildItems(b, ctx, items, nullptr));
    }

    void placeColumnFooters()
    {
        // A page gets its column footers once, and a page without data rows gets none. The room
        // was taken off m_limit when the page started, so no fit test is needed here.
        if (m_columnFooterPlaced || !m_dataOnPage)
            return;
        for (int k = 0; k < m_columnFooters.size(); ++k) {
            const double h = m_columnFooterHeights.value(k, m_columnFooters[k]->height);
            m_info.last().pending.append({m_columnFooters[k], m_y, h});
            m_y += h;
        }
        m_columnFooterPlaced = true;
    }

    void newPage()
    {
        // Must come first: startPage adds the new page and resets the flags, after which the
        // footers would have neither their page nor the foot of its last row.
        placeColumnFooters();
        startPage();
    }

    // Evaluates a band and places it on the current page, moving to a new page first when
    // it does not fit (together with `keepWith` mm of what must follow it).
    // A data band of several columns places its rows side by side, across then down: a row
    // goes into the next column of the line the band's last row opened, at that line's top,
    // while the line has a column left and the row fits under its top; any other band ends
    // the line (m_y stays at the foot of its tallest row).
    void placeNow(const Band &b, EvalContext &ctx, bool body, double keepWith = 0, const QString &ds = {}, int row = -1)
    {
        const bool across = body && isDataBand(b.type) && b.columns > 1 && !b.startNewPage;
        // A line stays open only for the band that opened it. A different band, or one that does
        // not run across, starts below at m_y.
        if (m_across != &b || !across)
            m_across = nullptr;
        QVector<LaidItem> items;
        QVector<int> readsPage;
        // Built before the page is chosen, because stretched text decides the height. The items
        // start at y = 0 and are moved into place below.
        const double h = buildItems(b, ctx, items, &readsPage);
        if (m_across && m_acrossTop + h + keepWith > m_limit + kEps)
            newPage(); // the line's next column has no room for the row: a new page (and line)
        else if (body && !m_across) {
            // Both breaks need a body band already on the page. Without that, a band taller than
            // the page would leave an empty page behind it; as it is, it is placed on the fresh
            // page and runs over.
            if (b.startNewPage && m_bodyOnPage)
                newPage();
            else if (m_y + h + keepWith > m_limit + kEps && m_bodyOnPage)
                newPage();
        }
        // Read after a possible page break, which resets m_y and closes the line.
        double x = m_t->page.left, y = m_y;
        if (across) {
            if (!m_across) {
                m_across = &b;
                m_acrossColumn = 0;
                m_acrossTop = m_y;
            }
            // With columns of 60 mm and a gap of 5 mm, the third column (m_acrossColumn 2) starts
            // 130 mm from the left margin.
            x += m_acrossColumn * (bandColumnWidth(*m_t, b) + b.columnGap);
            y = m_acrossTop;
        }
        LaidPage &page = m_pages.last();
        const int first = int(page.items.size());
        for (LaidItem &i : items) {
            i.rect.translate(x, y);
            page.items.append(std::move(i));
        }
        // The positions from buildItems count from the band's first item, so the number of items
        // already on the page is added.
        for (int k : readsPage)
            m_deferred.append({int(m_pages.size()) - 1, first + k, ctx});
        if (across) {
            // Keeps the foot of the tallest row: a line at 50 with rows of 6, 9 and 6 mm leaves
            // m_y at 59, where the next line or band starts.
            m_y = std::max(m_y, y + h);
            if (++m_acrossColumn == b.columns)
                m_across = nullptr;
        } else {
            m_y += h;
        }
        if (body)
            m_bodyOnPage = true;
        // Callers name a data set for data rows alone. The recorded rows later become the page's
        // scope for sums in headers and footers, and they are what makes column footers print.
        if (!ds.isEmpty()) {
            m_dataOnPage = true;
            m_info.last().rows[ds].append(row);
        }
    }

    void runSection(const Section &s)
    {
        const QString ds = s.master->dataSet.toLower();
        const RowPacket &p = *m_data.find(ds);
        const int n = int(p.rows.size());
        const int levels = int(s.groupHeaders.size());
        // Group keys of every row.
        QVector<QStringList> keys(n);
        for (int r = 0; r < n; ++r) {
            m_ctx.row[ds] = r;
            for (int l = 0; l < levels; ++l) {
                try {
                    keys[r] << formatValue(evaluate(s.conditions[l], m_ctx), {}, false);
                } catch (const EvalError &e) {
                    fail(*s.groupHeaders[l], nullptr, e.text());
                }
            }
        }
        // The outermost level at which two rows differ, or the number of levels when they share
        // every group. Keys (A,1) and (A,2) give 1; (A,1) and (B,1) give 0.
        auto firstChange = [&](int a, int b) {
            for (int l = 0; l < levels; ++l)
                if (keys[a][l] != keys[b][l])
                    return l;
            return levels;
        };
        // A group is a run of neighbouring rows that agree down to the level. Rows are not sorted,
        // so a key that comes back after another one opens a new group.
        auto groupRows = [&](int start, int level) {
            QVector<int> rows;
            for (int r = start; r < n && (r == start || firstChange(start, r) > level); ++r)
                rows << r;
            return rows;
        };
        QVector<int> groupStart(levels, 0);
        for (int r = 0; r < n; ++r) {
            // The first row opens all levels. Later, a change at one level also reopens the levels
            // inside it, even when their own keys stay the same.
            const int change = r == 0 ? 0 : firstChange(r - 1, r);
            for (int l = change; l < levels; ++l) {
                groupStart[l] = r;
                m_ctx.row[ds] = r;
                // The header sees its whole group before the rows are placed, so it can print the
                // group's totals. The height handed over in the call below keeps it from standing
                // at the foot of a page without a master row.
                m_ctx.scope[ds] = groupRows(r, l);
                placeNow(*s.groupHeaders[l], m_ctx, true, s.master->height);
            }
            // Without a scope, aggregates in a master row run over the whole data set; one left
            // from the group header would narrow them to the group.
            m_ctx.scope.remove(ds);
            m_ctx.row[ds] = r;
            m_ctx.line = r + 1;
            placeNow(*s.master, m_ctx, true, r == n - 1 ? lastRowKeepsWith(s) : 0, ds, r);
            for (const Section::Detail &d : s.details)
                runDetail(*s.master, d, r);
            // runDetail moves the current row of its own data set, which may be the master's. The
            // group footers must see this row, the last of their group.
            m_ctx.row[ds] = r;
            // Footers print when the next row differs, or at the end for all levels, from the
            // innermost outwards. If just the inner of two keys changes, next is 1 and level 1
            // alone closes.
            const int next = r == n - 1 ? 0 : firstChange(r, r + 1);
            for (int l = levels - 1; l >= next; --l) {
                if (!s.groupFooters[l])
                    continue;
                QVector<int> rows;
                for (int k = groupStart[l]; k <= r; ++k)
                    rows << k;
                m_ctx.scope[ds] = rows;
                m_ctx.line = r + 1;
                placeNow(*s.groupFooters[l], m_ctx, true);
            }
            m_ctx.scope.remove(ds);
        }
    }

    // What the report's last data row keeps with it on its page: the group footers that
    // close after it and the summary, so that the totals and signatures never stand on a
    // page of their own without a row of the bill (a row the pages before could hold goes
    // over with them). Nothing for a row that detail rows follow.
    double lastRowKeepsWith(const Section &s) const
    {
        // Compares addresses, so s must be the element of m_sections itself and not a copy.
        if (&s != &m_sections.last() || !s.details.isEmpty() || m_summaries.isEmpty())
            return 0;
        // Adds the heights given in the template, before any text stretches: two footers of 6 mm
        // and a summary of 20 mm ask for 32 mm under the last row.
        double h = 0;
        for (const Band *f : s.groupFooters)
            if (f)
                h += f->height;
        for (const Band *b : m_summaries)
            h += b->height;
        return h;
    }

    void runDetail(const Band &master, const Section::Detail &detail, int masterRow)
    {
        const Band &d = *detail.band;
        const QString mds = master.dataSet.toLower();
        const QString dds = d.dataSet.toLower();
        const RowPacket &mp = *m_data.find(mds);
        const RowPacket &dp = *m_data.find(dds);
        QVector<int> rows;
        // Unless both link fields are given, the whole detail set prints under each master row.
        if (!d.masterField.isEmpty() && !d.detailField.isEmpty()) {
            const int mf = mp.fieldIndex(d.masterField), df = dp.fieldIndex(d.detailField);
            if (mf < 0)
                fail(d, nullptr, QStringLiteral("数据集%1中没有字段“%2”").arg(master.dataSet, d.masterField));
            if (df < 0)
                fail(d, nullptr, QStringLiteral("数据集%1中没有字段“%2”").arg(d.dataSet, d.detailField));
            // Keys are compared by their general display text, not as variants. The detail set is
            // scanned in full for each master row, so the time grows with the product of the two
            // row counts.
            const QString key = formatValue(mp.rows[masterRow].value(mf), {}, false);
            for (int r = 0; r < dp.rows.size(); ++r)
                if (formatValue(dp.rows[r].value(df), {}, false) == key)
                    rows << r;
        } else {
            for (int r = 0; r < dp.rows.size(); ++r)
                rows << r;
        }
        // Line counts from 1 within the detail rows; the master's number is put back at the end
        // for the bands that follow.
        const int savedLine = m_ctx.line;
        m_ctx.scope[dds] = rows;
        // The header and footer see the master row's rows (their sums) and the first or
        // last of them; the header keeps the first row with it.
        if (detail.header && !rows.isEmpty()) {
            m_ctx.row[dds] = rows.first();
            placeNow(*detail.header, m_ctx, true, d.height);
        }
        for (int i = 0; i < rows.size(); ++i) {
            m_ctx.row[dds] = rows[i];
            m_ctx.line = i + 1;
            placeNow(d, m_ctx, true, 0, dds, rows[i]);
        }
        // The current row is still the last detail row here. A master row without detail rows
        // prints neither header nor footer.
        if (detail.footer && !rows.isEmpty())
            placeNow(*detail.footer, m_ctx, true);
        m_ctx.scope.remove(dds);
        m_ctx.line = savedLine;
    }

    void paginate()
    {
        // Must be set before the first page starts, since startPage reads it to decide on column
        // headers and footers. Even with no rows the report has this one page.
        m_dataPhase = !m_sections.isEmpty();
        startPage();
        for (const Section &s : m_sections)
            runSection(s);
        if (m_dataPhase) {
            placeColumnFooters();
            // Pages opened from here on, by a long summary, carry no column headers or footers.
            m_dataPhase = false;
            // The column footers now stand above m_y, so the room kept for them at the page's foot
            // is given back to the summary; the page footers, under the same first-page rule as in
            // startPage, still count.
            m_limit = m_t->page.height - m_t->page.bottom;
            for (const Band *b : m_pageFooters)
                if (m_pages.size() > 1 || b->printOnFirstPage)
                    m_limit -= pageBandHeight(*b);
        }
        // A summary has no current row, and with the scopes gone its aggregates run over the whole
        // data sets.
        m_ctx.row.clear();
        m_ctx.scope.clear();
        m_ctx.line = 0;
        for (const Band *b : m_summaries)
            placeNow(*b, m_ctx, true);
    }

    // ------------------------------------------------------------ page-level bands and page numbers
    void finish()
    {
        const int total = int(m_pages.size());
        for (int p = 0; p < total; ++p) {
            EvalContext ctx;
            ctx.data = &m_data;
            ctx.now = m_ctx.now;
            ctx.bandDataSet = m_ctx.bandDataSet;
            ctx.page = p + 1;
            ctx.totalPages = total;
            const PageInfo &info = m_info[p];
            // A set with no rows on this page gets an empty scope rather than none, because an
            // absent scope would make the page's sums run over all rows.
            for (const QString &ds : m_sectionSets)
                ctx.scope.insert(ds, info.rows.value(ds));
            // Plain data fields in a page-level band read the first row placed on the page.
            for (auto it = info.rows.begin(); it != info.rows.end(); ++it)
                if (!it.value().isEmpty())
                    ctx.row.insert(it.key(), it.value().first());
            for (const PendingBand &pb : info.pending) {
                QVector<LaidItem> items;
                buildItems(*pb.band, ctx, items, nullptr);
                for (LaidItem &i : items) {
                    // The band keeps to what its page kept for it: text that grows past
                    // it on this page (a longer value than when the page started) is cut
                    // at the band's foot rather than run over what follows it.
                    if (i.object->stretch == Stretch::Band)
                        i.rect.setHeight(std::max(i.object->rect.height(), pb.height - i.rect.y()));
                    else if (i.rect.bottom() > pb.height)
                        i.rect.setHeight(std::max(i.object->rect.height(), pb.height - i.rect.y()));
                    // Done after the heights are corrected, which are measured from the band's own
                    // top.
                    i.rect.translate(m_t->page.left, pb.y);
                    // Added behind the items already on the page, so the item indexes kept in
                    // m_deferred still hold for the loop below.
                    m_pages[p].items.append(std::move(i));
                }
            }
        }
        // Only the lines and the scale are replaced. The rectangle keeps the height measured with
        // the provisional page numbers, since growing it now could move rows and change the count
        // being printed.
        for (Deferred &d : m_deferred) {
            d.ctx.page = d.page + 1;
            d.ctx.totalPages = total;
            LaidItem &item = m_pages[d.page].items[d.item];
            const ReportObject &o = *item.object;
            const Compiled &c = m_compiled[&o];
            double lh = 0;
            item.lines = fitLines(c.text.render(d.ctx, o.format, o.hideZero), c.font, o.rect.width() - 2 * kTextPadX,
                                  o.wordWrap, &lh, &item.fontScale);
        }
    }

    std::shared_ptr<const ReportTemplate> m_t;
    const ReportData &m_data;
    QHash<QString, QString> m_fixed;
    QHash<const ReportObject *, Compiled> m_compiled;
    QHash<QByteArray, QImage> m_pictures;
    qsizetype m_pictureBytes = 0;
    EvalContext m_ctx;

    QVector<const Band *> m_titles, m_pageHeaders, m_columnHeaders, m_columnFooters, m_pageFooters, m_summaries;
    QVector<Section> m_sections;
    // Conditions of the group headers still waiting for a master band in compile, in step with its
    // pendingHeaders.
    QVector<ExprPtr> m_pendingConditions;
    // Lower-case names of the sets printed by master and detail bands; finish limits these to the
    // page's rows.
    QSet<QString> m_sectionSets;
    // Group footers matched so far in the newest section; each master band starts it again from 0.
    int m_footersSeen = 0;

    QVector<LaidPage> m_pages;
    int m_maxPages = 0;
    QVector<PageInfo> m_info;
    QVector<Deferred> m_deferred;
    // m_y is where the next band goes, m_limit the lowest point a body band may reach once the
    // footers have their room.
    double m_y = 0, m_limit = 0;
    const Band *m_across = nullptr;        // the band of columns whose line is open, with a column left
    int m_acrossColumn = 0;                // the line's next column
    double m_acrossTop = 0;                // the line's top
    QVector<double> m_columnFooterHeights; // what the page keeps for each column footer
    // The page flags are reset by startPage. m_bodyOnPage permits a page break, m_dataOnPage calls
    // for column footers, and m_columnFooterPlaced keeps them from printing twice; m_dataPhase
    // spans pages, from the first page until the sections are done.
    bool m_bodyOnPage = false, m_dataOnPage = false, m_dataPhase = false, m_columnFooterPlaced = false;
};

} // namespace

// Family and size fall back from the object to the template, and the size finally to 10 points.
// Hinting and kerning are off so that advances scale evenly and lines measured at 1200 dpi keep
// their width at other resolutions.
QFont resolveFont(const ReportTemplate &t, const FontSpec &f)
{
    QFont font(f.family.isEmpty() ? t.fontFamily : f.family);
    font.setPointSizeF(f.size > 0 ? f.size : (t.fontSize > 0 ? t.fontSize : 10));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

// Without wrapping, the text breaks at its own line feeds alone. The line height is set even for
// an empty text, which gives no lines at all.
QStringList breakLines(const QString &text, const QFont &font, double widthMm, bool wrap, double *lineHeightMm)
{
    QFontMetricsF fm(font, measureDevice());
    if (lineHeightMm)
        *lineHeightMm = pxToMm(fm.lineSpacing());
    if (text.isEmpty())
        return {};
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // At least one pixel, for an object narrower than its padding, whose width comes out zero or
    // negative.
    const double widthPx = std::max(1.0, mmToPx(widthMm));
    // A shortcut for the commonest case, one line that fits, which spares the cost of a text
    // layout.
    if (!t.contains(u'\n') && (!wrap || fm.horizontalAdvance(t) <= widthPx))
        return {t};
    if (!wrap)
        return t.split(u'\n');
    QStringList out;
    for (const QString &para : t.split(u'\n')) {
        // An empty paragraph stays as an empty line, so blank lines in the text keep their height.
        if (para.isEmpty() || fm.horizontalAdvance(para) <= widthPx) {
            out << para;
            continue;
        }
        QTextLayout layout(para, font, measureDevice());
        QTextOption opt;
        // A word wider than the column is broken inside rather than left to run out of it.
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // Has to come before the line's length is read: the width determines how many
            // characters the line takes.
            line.setLineWidth(widthPx);
            QString s = para.mid(line.textStart(), line.textLength());
            // The spaces at a break stay with the line before it and would count in its width.
            while (s.endsWith(u' '))
                s.chop(1);
            out << s;
        }
        layout.endLayout();
    }
    return out;
}

// Accepts one leading sign or parenthesis, digits with commas, a decimal part and one closing
// parenthesis or percent sign: "-1,200.00", "(35)" and "12%" match, while ".5", "1 200" and an
// empty text do not.
bool isFigureText(QStringView text)
{
    static const QRegularExpression figure(QStringLiteral("^[-+(]?[0-9][0-9,]*(\\.[0-9]+)?[)%]?$"));
    return figure.match(text.trimmed().toString()).hasMatch();
}

// Decides between wrapping and shrinking. A figure is not wrapped even when wrapping is on,
// because half a number on a line reads as another number; other text wraps if allowed and is
// shrunk if not. The line height stays that of the unshrunk font.
QStringList fitLines(const QString &text, const QFont &font, double widthMm, bool wrap, double *lineHeightMm,
                     double *fontScale)
{
    *fontScale = 1;
    const bool figure = isFigureText(text);
    if (!figure && wrap)
        return breakLines(text, font, widthMm, wrap, lineHeightMm);
    QStringList lines = breakLines(text, font, widthMm, false, lineHeightMm);
    const QFontMetricsF fm(font, measureDevice());
    double advance = 0;
    for (const QString &l : lines)
        advance = std::max(advance, fm.horizontalAdvance(l));
    const double widthPx = std::max(1.0, mmToPx(widthMm));
    // An advance of 2000 pixels in a width of 1000 gives 0.49. Figures shrink as far as needed to
    // stay whole; other text stops at kLeastTextScale and may then still be wider than its object.
    if (advance > widthPx) {
        *fontScale = 0.98 * widthPx / advance; // a hair under, for the rounding of a smaller font's advances
        if (!figure)
            *fontScale = std::max(*fontScale, kLeastTextScale);
    }
    return lines;
}

// An upper bound, from band heights alone, on the rows of a data set that fit in maxPages pages,
// available without laying anything out. No value means no bound: either there is no page limit,
// or no band of the set takes up height or starts pages.
std::optional<qsizetype> mostRowsShown(const ReportTemplate &t, const QString &dataSet, int maxPages)
{
    if (maxPages <= 0)
        return std::nullopt;
    const double body = std::max(0.0, t.page.height - t.page.top - t.page.bottom) + kEps;
    std::optional<qsizetype> most;
    for (const Band &b : t.bands) {
        if (!isDataBand(b.type) || b.dataSet.compare(dataSet, Qt::CaseInsensitive) != 0)
            continue;
        // Such a band takes no room, so it sets no bound, and its height would be a divisor of
        // zero below.
        if (b.height <= 0 && !b.startNewPage)
            continue;
        // Every row after the first of a band that starts a new page opens a page of its
        // own. A band's height only grows (stretched text, expanded auto columns); the
        // band that opens a page goes there whether or not it fits.
        const double perPage = b.startNewPage ? 1 : (1 + std::floor(body / b.height)) * std::max(1, b.columns);
        // Capped well inside the integer range, because converting a larger double would be
        // undefined.
        const double rows = std::min(perPage * maxPages, double(std::numeric_limits<qsizetype>::max() / 2));
        // With several bands on the same set the smallest bound is kept; value_or lets the first
        // one through.
        most = std::min(most.value_or(std::numeric_limits<qsizetype>::max()), qsizetype(rows));
    }
    return most;
}

QString tooManyPagesText(int maxPages)
{
    return QStringLiteral("报表超过%1页，页数太多，不能预览或打印。请缩小查询范围后分批打印。").arg(maxPages);
}

// Replaces each automatic band by an ordinary one with an object for each field, in a copy,
// leaving the caller's template as it was. Binary and excluded fields are left out.
ReportTemplate expandAutoBands(const ReportTemplate &t, const ReportData &data)
{
    ReportTemplate out = t;
    const double content = t.page.width - t.page.left - t.page.right;
    for (Band &b : out.bands) {
        if (b.autoLayout.isEmpty())
            continue;
        const RowPacket *p = data.find(b.dataSet);
        const QString mode = b.autoLayout;
        // Cleared before the early exits, so a band with an unknown data set or no usable fields
        // also stops being automatic and keeps the objects it had.
        b.autoLayout.clear();
        if (!p)
            continue;
        QVector<FieldDesc> fields;
        for (const FieldDesc &f : p->fields)
            if (f.type != FieldType::Bytes && !excluded(b.autoExclude, f.name))
                fields << f;
        if (fields.isEmpty())
            continue;
        if (mode == QLatin1String("table")) {
            // Equal shares of the width between the margins: 190 mm over 5 fields gives 38 mm
            // each.
            const double w = content / fields.size();
            for (int i = 0; i < fields.size(); ++i) {
                const FieldDesc &f = fields[i];
                ReportObject o;
                o.rect = QRectF(i * w, 0, w, b.height);
                o.frame.left = o.frame.top = o.frame.right = o.frame.bottom = true;
                // When one cell's text wraps, its neighbours grow too and the frames of the row
                // end on one line.
                o.stretch = Stretch::Band;
                if (b.type == BandType::ColumnHeader) {
                    o.text = f.name;
                    // Full-width brackets keep a field name such as "a[b]" literal; square ones
                    // would make the template parse b as an expression.
                    o.text.replace(u'[', QStringLiteral("【")).replace(u']', QStringLiteral("】"));
                    o.halign = HAlign::Center;
                    o.font.bold = true;
                } else {
                    o.text = fieldRef(b.dataSet, f.name);
                    if (f.type == FieldType::Decimal || f.type == FieldType::Float) {
                        o.halign = HAlign::Right;
                        o.format = QStringLiteral("number:2");
                    } else if (f.type == FieldType::Integer) {
                        o.halign = HAlign::Right;
                    } else if (f.type == FieldType::DateTime || f.type == FieldType::Date) {
                        o.format = QStringLiteral("date:yyyy-MM-dd");
                    }
                }
                b.objects << o;
            }
        } else { // form: caption: value pairs, autoColumns to a line
            // At least one column, since the count is a divisor below.
            const int cols = std::max(1, b.autoColumns);
            const double w = content / cols;
            const double lh = b.height;
            for (int i = 0; i < fields.size(); ++i) {
                ReportObject o;
                // Fields run across, then down: with two columns, field 3 (counted from 0) stands
                // in the second column of the second line.
                o.rect = QRectF((i % cols) * w, (i / cols) * lh, w, lh);
                QString caption = fields[i].name;
                caption.replace(u'[', QStringLiteral("【")).replace(u']', QStringLiteral("】"));
                o.text = caption + QStringLiteral("：") + fieldRef(b.dataSet, fields[i].name);
                o.wordWrap = false;
                if (fields[i].type == FieldType::DateTime || fields[i].type == FieldType::Date)
                    o.format = QStringLiteral("date:yyyy-MM-dd");
                b.objects << o;
            }
            // b.height was the height of one line and becomes that of the whole form. The integer
            // division rounds up: 5 fields in 2 columns take 3 lines, so 7 mm becomes 21.
            b.height = lh * ((fields.size() + cols - 1) / cols);
        }
    }
    return out;
}

std::optional<LaidReport> layoutReport(const ReportTemplate &t, const ReportData &data, const LayoutOptions &options,
                                       QString *err, bool *tooManyPages)
{
    // Reset first, so a failure for another reason does not leave an old true behind.
    if (tooManyPages)
        *tooManyPages = false;
    // Shared, because the engine needs it during the run and the finished report long after; the
    // caller's template may go once this returns.
    auto tpl = std::make_shared<const ReportTemplate>(expandAutoBands(t, data));
    Engine e(tpl, data, options);
    if (!e.run(err, tooManyPages))
        return std::nullopt;
    return e.takeResult();
}

} // namespace vendrel::report
