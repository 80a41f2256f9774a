#include "print/engine/layout.h"

#include "print/engine/testing/testdata.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::report;

namespace {

LaidReport lay(const ReportTemplate &t, const ReportData &d, const LayoutOptions &o = {})
{
    QString err;
    auto r = layoutReport(t, d, o, &err);
    EXPECT_TRUE(r) << err.toStdString();
    return r ? std::move(*r) : LaidReport{};
}

int countOf(const QStringList &l, const QString &s) { return int(l.count(s)); }

quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char ch : bytes) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    return bigEndian(quint32(data.size())) + body + bigEndian(crc32Of(body));
}

// Black PNG pictures of 5000 x 5000 pixels, each under 100 KB in its file and 100 MB decoded; `copies` of
// them, told apart by a comment.
QVector<QByteArray> bigBlackPngs(int copies)
{
    constexpr int kSide = 5000;
    const QByteArray header = bigEndian(kSide) + bigEndian(kSide) + QByteArray("\x08\x02\0\0\0", 5); // 8-bit RGB
    const QByteArray rows(qsizetype(kSide) * (1 + 3 * kSide), '\0');
    const QByteArray idat = pngChunk("IDAT", qCompress(rows, 9).mid(4)); // a zlib stream after qCompress's length
    QVector<QByteArray> out;
    for (int i = 0; i < copies; ++i)
        out << QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
                   pngChunk("tEXt", "Comment" + QByteArray(1, '\0') + QByteArray::number(i)) + idat +
                   pngChunk("IEND", {});
    return out;
}

} // namespace

TEST(Layout, HeaderRowsRepeatOnEveryPage)
{
    const LaidReport r = lay(test::billTemplate(), test::billData(120));
    ASSERT_GE(r.pages.size(), 3);
    for (int p = 0; p < r.pages.size(); ++p) {
        const QStringList texts = test::pageTexts(r, p);
        const bool hasRows = texts.contains(QStringLiteral("商品%1").arg(120)) || texts.contains(QStringLiteral("商品1"))
                          || std::any_of(texts.begin(), texts.end(), [](const QString &s) { return s.startsWith(QStringLiteral("商品")) && s != QStringLiteral("商品名称"); });
        if (hasRows)
            EXPECT_EQ(countOf(texts, QStringLiteral("商品名称")), 1) << "page " << p + 1;
        EXPECT_EQ(countOf(texts, QStringLiteral("单号：XS20240101-001")), 1) << "page " << p + 1;
        EXPECT_EQ(countOf(texts, QStringLiteral("第%1页 共%2页").arg(p + 1).arg(r.pages.size())), 1);
        EXPECT_EQ(countOf(texts, QStringLiteral("标题")), p == 0 ? 1 : 0) << "the title only opens the report";
    }
}

// A bound on the pages: a report within it is laid out whole, to its last page; one past
// it stops at the first page past the bound and says so, and no report comes back.
TEST(Layout, AReportPastItsPageBoundStopsThere)
{
    const LaidReport whole = lay(test::billTemplate(), test::billData(120));
    const int pages = int(whole.pages.size());
    ASSERT_GE(pages, 3);
    struct Case {
        int maxPages;
        bool laid;
    } const cases[] = {{0, true}, {pages, true}, {pages - 1, false}, {1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.maxPages);
        LayoutOptions o;
        o.maxPages = c.maxPages;
        QString err;
        bool tooMany = true;
        const auto r = layoutReport(test::billTemplate(), test::billData(120), o, &err, &tooMany);
        EXPECT_EQ(bool(r), c.laid);
        EXPECT_EQ(tooMany, !c.laid);
        if (r)
            EXPECT_EQ(r->pages.size(), pages);
        else
            EXPECT_EQ(err, QStringLiteral("报表超过%1页").arg(c.maxPages));
    }
}

// The rows a print reads at most: as many as the master or detail data bands that show
// the data set can place on the pages, the band that opens a page included. A data set of
// one row more never lays out within the bound, so reading no further loses no print that
// fits; where no data band shows the data set, or its band has no height, nothing bounds it.
TEST(Layout, TheRowsThePagesCanShowBoundAMasterDataSet)
{
    const ReportTemplate bill = test::billTemplate(); // body 277 mm, rows of 6 mm: 47 a page
    ReportTemplate twoMasters = bill;
    Band second = bill.bands[3];
    second.height = 12; // 24 a page
    twoMasters.bands.insert(4, second);
    ReportTemplate tall = bill;
    tall.bands[3].height = 400;
    ReportTemplate flat = bill;
    flat.bands[3].height = 0;
    ReportTemplate pagePerRow = bill; // a batch of dispatch slips, or labels
    pagePerRow.bands[3].startNewPage = true;
    ReportTemplate twoAcross = bill; // labels two across
    twoAcross.bands[3].columns = 2;
    twoAcross.bands[3].columnGap = 4;
    for (ReportObject &o : twoAcross.bands[3].objects)
        o.rect = QRectF(o.rect.x() / 2, 0, o.rect.width() / 2 - 2, o.rect.height());
    ReportTemplate detailRows = bill; // the bill's rows as the lines of a master row of no height
    Band master;
    master.type = BandType::MasterData;
    master.dataSet = dataSetName(1);
    master.height = 0;
    detailRows.bands.insert(3, master);
    detailRows.bands[4].type = BandType::DetailData;
    struct Case {
        const char *what;
        const ReportTemplate &t;
        QString dataSet;
        int maxPages;
        std::optional<qsizetype> most;
    } const cases[] = {
        {"the bill's rows", bill, dataSetName(2), 2, 94},
        {"without regard to case", bill, QStringLiteral("FRXDBDATASET2"), 1, 47},
        {"the bound of the print", bill, dataSetName(2), 1000, 47000},
        {"the band of fewer rows a page", twoMasters, dataSetName(2), 2, 48},
        {"a band taller than the page", tall, dataSetName(2), 2, 2},
        {"a band that starts a page for each row", pagePerRow, dataSetName(2), 3, 3},
        {"a band of two columns", twoAcross, dataSetName(2), 2, 188},
        {"the header, read by the page header", bill, dataSetName(1), 2, std::nullopt},
        {"a band of no height", flat, dataSetName(2), 2, std::nullopt},
        {"a detail band under its master row", detailRows, dataSetName(2), 2, 94},
        {"no page bound", bill, dataSetName(2), 0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<qsizetype> most = mostRowsShown(c.t, c.dataSet, c.maxPages);
        EXPECT_EQ(most, c.most);
        if (!most || *most > 1000)
            continue;
        LayoutOptions o;
        o.maxPages = c.maxPages;
        QString err;
        bool tooMany = false;
        EXPECT_FALSE(layoutReport(c.t, test::billData(int(*most) + 1), o, &err, &tooMany));
        EXPECT_TRUE(tooMany) << "one row more than the bound does not fit: " << err.toStdString();
    }
}

// Page numbers in the report's own bands (title, data rows, summary) are those of the page
// each lands on, out of the final count of pages, which is known only once all are laid.
TEST(Layout, PageNumbersInTheBodyAreThoseOfTheirPage)
{
    ReportTemplate t = test::billTemplate();
    t.bands[0].objects[0].text = QStringLiteral("共[TotalPages]页");
    t.bands[3].objects << test::text(QStringLiteral("RowPage"), 150, 0, 40, 6, QStringLiteral("页[Page]"));
    t.bands[4].objects << test::text(QStringLiteral("LastPage"), 0, 18, 190, 6,
                                     QStringLiteral("止于第[Page]/[TotalPages]页"));
    const LaidReport r = lay(t, test::billData(120));
    const int pages = int(r.pages.size());
    ASSERT_GE(pages, 3);
    EXPECT_EQ(countOf(test::pageTexts(r, 0), QStringLiteral("共%1页").arg(pages)), 1);
    int rows = 0;
    for (int p = 0; p < pages; ++p)
        for (const LaidItem &i : r.pages[p].items)
            if (i.object->name == QLatin1String("RowPage")) {
                EXPECT_EQ(i.lines, QStringList{QStringLiteral("页%1").arg(p + 1)});
                ++rows;
            }
    EXPECT_EQ(rows, 120);
    EXPECT_EQ(countOf(test::pageTexts(r, pages - 1), QStringLiteral("止于第%1/%1页").arg(pages)), 1);
}

TEST(Layout, RowsAreNeverSplitAndKeepTheirOrder)
{
    const ReportTemplate t = test::billTemplate();
    const LaidReport r = lay(t, test::billData(150));
    const double limit = t.page.height - t.page.bottom - 6; // above the page footer
    int expected = 1;
    for (int p = 0; p < r.pages.size(); ++p) {
        QMap<double, QVector<const LaidItem *>> rows; // by top
        for (const LaidItem &i : r.pages[p].items)
            if (i.object->name.startsWith(u'D'))
                rows[i.rect.top()].append(&i);
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            ASSERT_EQ(it.value().size(), 5) << "a row's cells stay together on page " << p + 1;
            for (const LaidItem *c : it.value())
                EXPECT_LE(c->rect.bottom(), limit + 0.001);
            EXPECT_EQ(it.value()[0]->lines.join(QString()), QString::number(expected));
            EXPECT_EQ(it.value()[1]->lines.join(QString()), QStringLiteral("商品%1").arg(expected));
            ++expected;
        }
    }
    EXPECT_EQ(expected, 151);
}

TEST(Layout, SummaryHoldsTotalsAndTheAmountInCapitals)
{
    const LaidReport r = lay(test::billTemplate(), test::billData(4)); // 2.5+5+7.5+10 = 25
    ASSERT_EQ(r.pages.size(), 1);
    const QStringList texts = test::pageTexts(r, 0);
    EXPECT_TRUE(texts.contains(QStringLiteral("合计金额：25.00"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("大写：贰拾伍圆整")));
    EXPECT_TRUE(texts.contains(QStringLiteral("10.00")));
}

TEST(Layout, NamedObjectsTakeTheirTextsAsTheyAre)
{
    LayoutOptions o;
    o.objectTexts.insert(QStringLiteral("TITLE"), QStringLiteral("[测试]公司销售出库单"));
    o.objectTexts.insert(QStringLiteral("saleremark"), QStringLiteral("货物当面点清"));
    const LaidReport r = lay(test::billTemplate(), test::billData(2), o);
    const QStringList texts = test::pageTexts(r, 0);
    EXPECT_TRUE(texts.contains(QStringLiteral("[测试]公司销售出库单")));
    EXPECT_TRUE(texts.contains(QStringLiteral("货物当面点清")));
}

TEST(Layout, LongTextGrowsTheWholeRow)
{
    ReportData d = test::billData(3);
    RowPacket rows = *d.find(dataSetName(2));
    rows.rows[1][0] = QString(80, QChar(0x6C34)); // 80 × 水 wraps in an 85 mm cell
    d.set(dataSetName(2), rows);
    const LaidReport r = lay(test::billTemplate(), d);
    QVector<const LaidItem *> row2;
    for (const LaidItem &i : r.pages[0].items)
        if (i.object->name.startsWith(u'D') && i.lines.join(QString()) == QStringLiteral("2"))
            row2 << &i;
    ASSERT_EQ(row2.size(), 1);
    double top = row2[0]->rect.top();
    QVector<const LaidItem *> cells;
    for (const LaidItem &i : r.pages[0].items)
        if (i.object->name.startsWith(u'D') && qAbs(i.rect.top() - top) < 0.001)
            cells << &i;
    ASSERT_EQ(cells.size(), 5);
    EXPECT_GT(cells[1]->lines.size(), 1);
    for (const LaidItem *c : cells)
        EXPECT_DOUBLE_EQ(c->rect.height(), cells[1]->rect.height()) << "frames of one row line up";
    EXPECT_GT(cells[1]->rect.height(), 6.0);
}

// A page's header bands are laid out when all pages are known, but the page keeps the room
// their text takes: a caption that wraps in a narrow column, or a long customer that wraps
// in the page header, pushes what follows down instead of running over the first row.
TEST(Layout, AHeaderBandWhoseTextWrapsKeepsItsRoomOnEveryPage)
{
    struct Case {
        const char *band; // the header band's object made to wrap
        const char *object;
        QString text;
    };
    const Case cases[] = {
        {"ColumnHeader1", "H0", QStringLiteral("序号及行次")},                              // five captions in 15 mm
        {"PageHeader1", "Customer", QStringLiteral("客户：") + QString(40, QChar(0x6C34))}, // wraps in 95 mm
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.object);
        ReportTemplate t = test::billTemplate();
        ReportObject *o = t.findObject(QString::fromUtf8(c.object));
        ASSERT_TRUE(o);
        o->text = c.text;
        o->stretch = Stretch::Band;
        ReportData d = test::billData(100);
        const LaidReport r = lay(t, d);
        ASSERT_GE(r.pages.size(), 2);
        for (int p = 0; p < r.pages.size(); ++p) {
            const QVector<LaidItem> &items = r.pages[p].items;
            const LaidItem *grown = nullptr;
            for (const LaidItem &i : items)
                if (i.object->name == QString::fromUtf8(c.object))
                    grown = &i;
            ASSERT_TRUE(grown) << "page " << p + 1;
            EXPECT_GT(grown->lines.size(), 1);
            for (int a = 0; a < items.size(); ++a)
                for (int b = a + 1; b < items.size(); ++b) {
                    const QRectF x = items[a].rect.intersected(items[b].rect);
                    EXPECT_FALSE(x.width() > 0.01 && x.height() > 0.01)
                        << "page " << p + 1 << ": " << items[a].object->name.toStdString() << " over "
                        << items[b].object->name.toStdString();
                }
        }
    }
}

// The totals never stand on a page of their own: when the summary does not fit under the
// last row, the last row goes over with it, whatever number of rows the bill has.
TEST(Layout, TheSummaryKeepsTheLastRowOnItsPage)
{
    const ReportTemplate t = test::billTemplate();
    for (int rows = 1; rows <= 100; ++rows) {
        SCOPED_TRACE(rows);
        const LaidReport r = lay(t, test::billData(rows));
        ASSERT_FALSE(r.pages.isEmpty());
        const QVector<LaidItem> &last = r.pages.last().items;
        const auto has = [&](const QString &object, const QString &text) {
            return std::any_of(last.begin(), last.end(), [&](const LaidItem &i) {
                return i.object->name == object && i.lines.join(QString()) == text;
            });
        };
        EXPECT_TRUE(
            std::any_of(last.begin(), last.end(), [](const LaidItem &i) { return i.object->name == u"Total"; }));
        EXPECT_TRUE(has(QStringLiteral("D0"), QString::number(rows))) << "the last row is on the totals' page";
        EXPECT_TRUE(has(QStringLiteral("H1"), QStringLiteral("商品名称"))) << "under the column header";
    }
}

TEST(Layout, GroupsWithHeadersAndFooterSums)
{
    ReportTemplate t;
    Band gh;
    gh.type = BandType::GroupHeader;
    gh.height = 6;
    gh.condition = QStringLiteral("<frxDBDataset1.\"kind\">");
    gh.objects << test::text(QStringLiteral("G"), 0, 0, 100, 6, QStringLiteral("类别 [frxDBDataset1.\"kind\"]"));
    Band md;
    md.type = BandType::MasterData;
    md.name = QStringLiteral("MasterData1");
    md.dataSet = QStringLiteral("frxDBDataset1");
    md.height = 6;
    md.objects << test::text(QStringLiteral("V"), 0, 0, 100, 6, QStringLiteral("[frxDBDataset1.\"v\"]"));
    Band gf;
    gf.type = BandType::GroupFooter;
    gf.height = 6;
    gf.objects << test::text(QStringLiteral("S"), 0, 0, 100, 6,
                             QStringLiteral("小计 [SUM(<frxDBDataset1.\"v\">)] 共[COUNT(MasterData1)]行"));
    t.bands << gh << md << gf;
    ReportData d;
    RowPacket p;
    p.fields = {{QStringLiteral("kind"), FieldType::String, 0}, {QStringLiteral("v"), FieldType::Integer, 0}};
    p.rows = {{QStringLiteral("甲"), 1}, {QStringLiteral("甲"), 2}, {QStringLiteral("乙"), 10}, {QStringLiteral("丙"), 5},
              {QStringLiteral("丙"), 6}};
    d.set(dataSetName(1), p);
    const LaidReport r = lay(t, d);
    const QStringList texts = test::pageTexts(r, 0);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("类别 甲"), QStringLiteral("1"), QStringLiteral("2"),
                                  QStringLiteral("小计 3 共2行"), QStringLiteral("类别 乙"), QStringLiteral("10"),
                                  QStringLiteral("小计 10 共1行"), QStringLiteral("类别 丙"), QStringLiteral("5"),
                                  QStringLiteral("6"), QStringLiteral("小计 11 共2行")}));
}

TEST(Layout, DetailRowsFollowTheirMasterRow)
{
    ReportTemplate t;
    Band md;
    md.type = BandType::MasterData;
    md.dataSet = QStringLiteral("frxDBDataset1");
    md.height = 6;
    md.objects << test::text(QStringLiteral("M"), 0, 0, 100, 6, QStringLiteral("单 [frxDBDataset1.\"code\"]"));
    Band dd;
    dd.type = BandType::DetailData;
    dd.dataSet = QStringLiteral("frxDBDataset2");
    dd.masterField = QStringLiteral("id");
    dd.detailField = QStringLiteral("billid");
    dd.height = 6;
    dd.objects << test::text(QStringLiteral("D"), 0, 0, 100, 6, QStringLiteral("[Line]. [frxDBDataset2.\"item\"]"));
    t.bands << md << dd;
    ReportData d;
    RowPacket m;
    m.fields = {{QStringLiteral("id"), FieldType::Integer, 0}, {QStringLiteral("code"), FieldType::String, 0}};
    m.rows = {{1, QStringLiteral("A")}, {2, QStringLiteral("B")}};
    RowPacket det;
    det.fields = {{QStringLiteral("billid"), FieldType::Integer, 0}, {QStringLiteral("item"), FieldType::String, 0}};
    det.rows = {{2, QStringLiteral("b1")}, {1, QStringLiteral("a1")}, {2, QStringLiteral("b2")}};
    d.set(dataSetName(1), m);
    d.set(dataSetName(2), det);
    const LaidReport r = lay(t, d);
    EXPECT_EQ(test::pageTexts(r, 0), (QStringList{QStringLiteral("单 A"), QStringLiteral("1. a1"), QStringLiteral("单 B"),
                                                  QStringLiteral("1. b1"), QStringLiteral("2. b2")}));
}

// A detail band's header and footer frame the rows it prints for each master row, the
// footer summing those rows alone; a master row without lines prints neither.
TEST(Layout, DetailHeaderAndFooterFrameEachMasterRowsLines)
{
    ReportTemplate t;
    Band md;
    md.type = BandType::MasterData;
    md.dataSet = dataSetName(1);
    md.height = 6;
    md.objects << test::text(QStringLiteral("M"), 0, 0, 100, 6, QStringLiteral("单 [frxDBDataset1.\"code\"]"));
    Band dh;
    dh.type = BandType::DetailHeader;
    dh.height = 6;
    dh.objects << test::text(QStringLiteral("H"), 0, 0, 100, 6, QStringLiteral("明细 [frxDBDataset2.\"item\"]起"));
    Band dd;
    dd.type = BandType::DetailData;
    dd.dataSet = dataSetName(2);
    dd.masterField = QStringLiteral("id");
    dd.detailField = QStringLiteral("billid");
    dd.height = 6;
    dd.objects << test::text(QStringLiteral("D"), 0, 0, 100, 6, QStringLiteral("[Line]. [frxDBDataset2.\"item\"]"));
    Band df;
    df.type = BandType::DetailFooter;
    df.height = 6;
    df.objects << test::text(
        QStringLiteral("F"), 0, 0, 100, 6,
        QStringLiteral("合计 [SUM(<frxDBDataset2.\"qty\">)] 共[COUNT(<frxDBDataset2.\"qty\">)]行"));
    t.bands << md << dh << dd << df;
    ReportData d;
    RowPacket m;
    m.fields = {{QStringLiteral("id"), FieldType::Integer, 0}, {QStringLiteral("code"), FieldType::String, 0}};
    m.rows = {{1, QStringLiteral("A")}, {2, QStringLiteral("B")}, {3, QStringLiteral("C")}};
    RowPacket det;
    det.fields = {{QStringLiteral("billid"), FieldType::Integer, 0},
                  {QStringLiteral("item"), FieldType::String, 0},
                  {QStringLiteral("qty"), FieldType::Integer, 0}};
    det.rows = {{3, QStringLiteral("c1"), 7}, {1, QStringLiteral("a1"), 1}, {1, QStringLiteral("a2"), 2}};
    d.set(dataSetName(1), m);
    d.set(dataSetName(2), det);
    const LaidReport r = lay(t, d);
    EXPECT_EQ(test::pageTexts(r, 0),
              (QStringList{QStringLiteral("单 A"), QStringLiteral("明细 a1起"), QStringLiteral("1. a1"),
                           QStringLiteral("2. a2"), QStringLiteral("合计 3 共2行"), QStringLiteral("单 B"),
                           QStringLiteral("单 C"), QStringLiteral("明细 c1起"), QStringLiteral("1. c1"),
                           QStringLiteral("合计 7 共1行")}));

    // A header or footer that has no detail band of its own is no layout.
    struct Case {
        const char *what;
        QVector<Band> bands;
    } const bad[] = {
        {"a header before no detail band", {md, dh}},
        {"a footer after no detail band", {md, df}},
        {"a header before a master band", {dh, md, dd}},
        {"two footers", {md, dd, df, df}},
    };
    for (const Case &c : bad) {
        SCOPED_TRACE(c.what);
        ReportTemplate b;
        b.bands = c.bands;
        QString err;
        EXPECT_FALSE(layoutReport(b, d, LayoutOptions{}, &err));
        EXPECT_TRUE(err.contains(QStringLiteral("明细页"))) << err.toStdString();
    }
}

// A detail band whose link names a field its data set lacks is refused in Chinese, naming the band, the data set
// and the field as the template writes them.
TEST(Layout, ADetailLinkToAMissingFieldIsToldInChinese)
{
    const QRegularExpression english(QStringLiteral("[A-Za-z]{2,} [A-Za-z]{2,}"));
    const struct {
        const char *masterField, *detailField, *told;
    } cases[] = {
        {"nosuch", "billid", "detailData 明细：数据集frxDBDataset1中没有字段“nosuch”"},
        {"id", "nosuch", "detailData 明细：数据集frxDBDataset2中没有字段“nosuch”"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.told);
        ReportTemplate t;
        Band md;
        md.type = BandType::MasterData;
        md.dataSet = QStringLiteral("frxDBDataset1");
        md.objects << test::text(QStringLiteral("M"), 0, 0, 100, 6, QStringLiteral("[frxDBDataset1.\"id\"]"));
        Band dd;
        dd.type = BandType::DetailData;
        dd.name = QStringLiteral("明细");
        dd.dataSet = QStringLiteral("frxDBDataset2");
        dd.masterField = QString::fromUtf8(c.masterField);
        dd.detailField = QString::fromUtf8(c.detailField);
        t.bands << md << dd;
        ReportData d;
        RowPacket m;
        m.fields = {{QStringLiteral("id"), FieldType::Integer, 0}};
        m.rows = {{1}};
        RowPacket det;
        det.fields = {{QStringLiteral("billid"), FieldType::Integer, 0}};
        det.rows = {{1}};
        d.set(dataSetName(1), m);
        d.set(dataSetName(2), det);
        QString err;
        EXPECT_FALSE(layoutReport(t, d, {}, &err));
        EXPECT_EQ(err.toStdString(), c.told);
        EXPECT_FALSE(err.contains(english)) << err.toStdString();
    }
}

TEST(Layout, ColumnFooterSumsTheRowsOfItsPage)
{
    ReportTemplate t = test::billTemplate();
    Band cf;
    cf.type = BandType::ColumnFooter;
    cf.height = 6;
    ReportObject o = test::text(QStringLiteral("PageSum"), 0, 0, 190, 6, QStringLiteral("本页小计：[SUM(<frxDBDataset2.\"amount\">)]"));
    o.format = QStringLiteral("number:2");
    cf.objects << o;
    t.bands.insert(4, cf);
    const LaidReport r = lay(t, test::billData(100));
    ASSERT_GT(r.pages.size(), 1);
    double all = 0;
    for (int p = 0; p < r.pages.size(); ++p) {
        double rowsSum = 0;
        QString pageSum;
        for (const LaidItem &i : r.pages[p].items) {
            if (i.object->name == QLatin1String("D4"))
                rowsSum += i.lines.join(QString()).toDouble();
            if (i.object->name == QLatin1String("PageSum"))
                pageSum = i.lines.join(QString());
        }
        if (rowsSum > 0)
            EXPECT_EQ(pageSum, QStringLiteral("本页小计：%1").arg(rowsSum, 0, 'f', 2)) << "page " << p + 1;
        all += rowsSum;
    }
    EXPECT_DOUBLE_EQ(all, 2.5 * 100 * 101 / 2);
}

TEST(Layout, AutoColumnsForUnknownFields)
{
    ReportTemplate t;
    Band ch;
    ch.type = BandType::ColumnHeader;
    ch.dataSet = QStringLiteral("frxDBDataset2");
    ch.autoLayout = QStringLiteral("table");
    ch.height = 7;
    ch.autoExclude = {QStringLiteral("pri*")};
    Band md;
    md.type = BandType::MasterData;
    md.dataSet = QStringLiteral("frxDBDataset2");
    md.autoLayout = QStringLiteral("table");
    md.autoExclude = {QStringLiteral("pri*")};
    md.height = 6;
    Band form;
    form.type = BandType::ReportTitle;
    form.dataSet = QStringLiteral("frxDBDataset1");
    form.autoLayout = QStringLiteral("form");
    form.autoColumns = 2;
    form.height = 6;
    t.bands << form << ch << md;
    const LaidReport r = lay(t, test::billData(2));
    const QStringList texts = test::pageTexts(r, 0);
    EXPECT_TRUE(texts.contains(QStringLiteral("billcode：XS20240101-001")));
    EXPECT_TRUE(texts.contains(QStringLiteral("billdate：2024-01-01")));
    EXPECT_TRUE(texts.contains(QStringLiteral("goodsname")));
    EXPECT_TRUE(texts.contains(QStringLiteral("商品2")));
    EXPECT_TRUE(texts.contains(QStringLiteral("5.00")));
    EXPECT_FALSE(texts.contains(QStringLiteral("price"))) << "excluded fields are left out";
    int cells = 0;
    for (const LaidItem &i : r.pages[0].items)
        cells += i.object->text.contains(QStringLiteral("frxDBDataset2"));
    EXPECT_EQ(cells, 2 * 3) << "goodsname, qty and amount for each of two rows";
}

TEST(Layout, ExpressionErrorsNameTheirObject)
{
    ReportTemplate t = test::billTemplate();
    t.bands[3].objects[1].text = QStringLiteral("[frxDBDataset2.\"nosuch\"]");
    QString err;
    EXPECT_FALSE(layoutReport(t, test::billData(2), {}, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("D1"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("nosuch"))) << err.toStdString();

    t = test::billTemplate();
    t.bands[3].dataSet = QStringLiteral("frxDBDataset4");
    EXPECT_FALSE(layoutReport(t, test::billData(2), {}, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("frxDBDataset4"), Qt::CaseInsensitive)) << err.toStdString();
}

// A figure too wide for its fixed cell (a bill's total of millions) stays on one line in
// a font shrunk to the cell's width: broken into lines, its last digits went to a line
// the cell cut off, and it read as a smaller amount. Text that is no figure still wraps where
// it may.
TEST(Layout, AFigureTooWideForItsFixedCellKeepsAllItsDigitsOnOneLine)
{
    struct Case {
        QString text;
        bool figure;
    };
    const Case cases[] = {{QStringLiteral("1234567.89"), true},
                          {QStringLiteral("12,345,678.90"), true},
                          {QStringLiteral("-99999999999.99"), true},
                          {QStringLiteral("(1,234,567.00)"), true},
                          {QStringLiteral("12.5"), true},
                          {QStringLiteral("合计 12345678.90 元整"), false}};
    for (const Case &k : cases)
        for (bool wrap : {true, false}) {
            SCOPED_TRACE(k.text.toStdString() + (wrap ? ", wrapped" : ", one line"));
            EXPECT_EQ(isFigureText(k.text), k.figure);
            ReportTemplate t;
            Band b;
            b.type = BandType::ReportTitle;
            b.height = 10;
            ReportObject cell = test::text(QStringLiteral("Total5"), 0, 0, 18, 7, k.text);
            cell.halign = HAlign::Right;
            cell.wordWrap = wrap;
            b.objects = {cell};
            t.bands = {b};
            const LaidReport r = lay(t, {});
            ASSERT_EQ(r.pages.size(), 1);
            ASSERT_EQ(r.pages[0].items.size(), 1);
            const LaidItem &item = r.pages[0].items[0];
            if (!k.figure) {
                // Text wraps; kept on one line it shrinks, no smaller than the least.
                if (wrap)
                    EXPECT_EQ(item.fontScale, 1.0);
                else
                    EXPECT_EQ(item.fontScale, kLeastTextScale);
                continue;
            }
            EXPECT_EQ(item.lines, QStringList{k.text});
            QFont font = resolveFont(t, cell.font);
            font.setPointSizeF(font.pointSizeF() * item.fontScale);
            QImage device(1, 1, QImage::Format_ARGB32);
            device.setDotsPerMeterX(int(1200 / 0.0254 + 0.5));
            device.setDotsPerMeterY(int(1200 / 0.0254 + 0.5));
            const double widthMm = QFontMetricsF(font, &device).horizontalAdvance(k.text) * 25.4 / 1200.0;
            EXPECT_LE(widthMm, 18 - 2 * kTextPadX) << "the figure fits its cell";
            if (k.text != QStringLiteral("12.5"))
                EXPECT_LT(item.fontScale, 1.0);
            else
                EXPECT_EQ(item.fontScale, 1.0) << "a figure that fits keeps its font";
        }
}

TEST(Layout, ABandTallerThanThePageIsPlacedOnce)
{
    ReportTemplate t = test::billTemplate();
    t.bands[3].height = 400;
    QString err;
    auto r = layoutReport(t, test::billData(3), {}, &err);
    ASSERT_TRUE(r) << err.toStdString();
    EXPECT_EQ(r->pages.size(), 4); // one row a page, the summary on the last
}

TEST(Layout, StartNewPageAndEmptyData)
{
    ReportTemplate t = test::billTemplate();
    t.bands[3].startNewPage = true;
    EXPECT_EQ(lay(t, test::billData(3)).pages.size(), 3);
    const LaidReport empty = lay(test::billTemplate(), test::billData(0));
    ASSERT_EQ(empty.pages.size(), 1);
    EXPECT_TRUE(test::pageTexts(empty, 0).contains(QStringLiteral("大写：零圆整")));
}

// A picture of a few kilobytes may decode to a hundred megabytes, and the decoded pictures stay with the laid pages:
// a template or a data set of many such pictures answers an error instead of taking gigabytes, while one picture
// shown by many objects or rows is decoded once.
TEST(Layout, PicturesDecodedBeyondWhatAReportMayHoldAreAnError)
{
    const QVector<QByteArray> distinct = bigBlackPngs(6);
    const QVector<QByteArray> same(6, distinct[0]);
    const struct {
        const char *what;
        bool fromField;
        const QVector<QByteArray> &pictures;
        bool laidOut;
    } cases[] = {
        {"six pictures in the template", false, distinct, false},
        {"one picture in six objects", false, same, true},
        {"six pictures in the rows", true, distinct, false},
        {"one picture in six rows", true, same, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ReportTemplate t;
        Band b;
        b.type = c.fromField ? BandType::MasterData : BandType::ReportTitle;
        b.dataSet = c.fromField ? QStringLiteral("frxDBDataset1") : QString();
        b.height = 20;
        ReportData d;
        if (c.fromField) {
            ReportObject o;
            o.type = ObjectType::Picture;
            o.name = QStringLiteral("Photo");
            o.rect = QRectF(0, 0, 20, 20);
            o.text = QStringLiteral("[frxDBDataset1.\"pic\"]");
            b.objects << o;
            RowPacket p;
            p.fields = {{QStringLiteral("pic"), FieldType::Bytes}};
            for (const QByteArray &png : c.pictures)
                p.rows.append({QVariant(png)});
            d.set(QStringLiteral("frxDBDataset1"), p);
        } else {
            for (qsizetype i = 0; i < c.pictures.size(); ++i) {
                ReportObject o;
                o.type = ObjectType::Picture;
                o.name = QStringLiteral("P%1").arg(i + 1);
                o.rect = QRectF(i * 20, 0, 20, 20);
                o.image = c.pictures[i];
                b.objects << o;
            }
        }
        t.bands << b;
        QString err;
        const auto r = layoutReport(t, d, {}, &err);
        if (!c.laidOut) {
            EXPECT_FALSE(r);
            EXPECT_TRUE(err.contains(QStringLiteral("图片"))) << err.toStdString();
            EXPECT_TRUE(err.contains(c.fromField ? QStringLiteral("Photo") : QStringLiteral("P6")))
                << err.toStdString();
            continue;
        }
        EXPECT_TRUE(r) << err.toStdString();
        if (!r)
            continue;
        int shown = 0;
        for (const LaidPage &page : r->pages)
            for (const LaidItem &i : page.items)
                shown += i.image.size() == QSize(5000, 5000);
        EXPECT_EQ(shown, 6);
    }
}

// Labels two or three across a sheet: a data band of columns fills each line across, then
// the next line under the line's tallest row, then the next page; a group's header or
// footer and the summary end the line and stand under it, full width.
TEST(Layout, ABandOfColumnsFillsItsLinesAcrossThenDown)
{
    ReportTemplate t;
    t.page.height = 100; // a body of 80 mm
    Band gh;
    gh.type = BandType::GroupHeader;
    gh.height = 5;
    gh.condition = QStringLiteral("<frxDBDataset1.\"kind\">");
    gh.objects << test::text(QStringLiteral("G"), 0, 0, 190, 5, QStringLiteral("类别[frxDBDataset1.\"kind\"]"));
    Band md;
    md.type = BandType::MasterData;
    md.dataSet = dataSetName(1);
    md.height = 20;
    md.columns = 3;
    md.columnGap = 5; // columns of 60 mm, 65 mm apart
    ReportObject label = test::text(QStringLiteral("L"), 0, 0, 60, 20, QStringLiteral("[frxDBDataset1.\"v\"]"));
    label.stretch = Stretch::Grow;
    md.objects << label;
    Band sum;
    sum.type = BandType::Summary;
    sum.height = 5;
    sum.objects << test::text(QStringLiteral("S"), 0, 0, 190, 5, QStringLiteral("共[COUNT(MasterData1)]张"));
    md.name = QStringLiteral("MasterData1");
    t.bands << gh << md << sum;
    ReportData d;
    RowPacket p;
    p.fields = {{QStringLiteral("kind"), FieldType::String, 0}, {QStringLiteral("v"), FieldType::String, 0}};
    // Group 甲: 11 labels (the fourth of six lines, taller than its band); group 乙: 2.
    for (int i = 1; i <= 11; ++i)
        p.rows.append({QStringLiteral("甲"), i == 4 ? QStringLiteral("4\n\n\n\n\n") : QString::number(i)});
    p.rows.append({QStringLiteral("乙"), QStringLiteral("12")});
    p.rows.append({QStringLiteral("乙"), QStringLiteral("13")});
    d.set(dataSetName(1), p);
    const LaidReport r = lay(t, d);

    struct Place {
        QString what;
        int page;
        double x, y;
    };
    QVector<Place> placed;
    for (int pg = 0; pg < r.pages.size(); ++pg)
        for (const LaidItem &i : r.pages[pg].items)
            placed.append({i.lines.value(0), pg + 1, i.rect.x(), i.rect.y()});
    double tallRow = 0; // the foot of the line the tall label 4 opened
    for (const LaidItem &i : r.pages[0].items)
        if (i.lines.value(0) == QLatin1String("4"))
            tallRow = i.rect.bottom();
    ASSERT_GT(tallRow, 35 + 20 + 1);
    ASSERT_LT(tallRow, 90 - 20);
    const QVector<Place> expected = {
        {QStringLiteral("类别甲"), 1, 10, 10},
        {QStringLiteral("1"), 1, 10, 15},
        {QStringLiteral("2"), 1, 75, 15},
        {QStringLiteral("3"), 1, 140, 15},
        {QStringLiteral("4"), 1, 10, 35},
        {QStringLiteral("5"), 1, 75, 35},
        {QStringLiteral("6"), 1, 140, 35},
        // The next line under the tall label, where it still fits on the page; then a page.
        {QStringLiteral("7"), 1, 10, tallRow},
        {QStringLiteral("8"), 1, 75, tallRow},
        {QStringLiteral("9"), 1, 140, tallRow},
        {QStringLiteral("10"), 2, 10, 10},
        {QStringLiteral("11"), 2, 75, 10},
        // The group's header ends the line of two; its rows open a line of their own.
        {QStringLiteral("类别乙"), 2, 10, 30},
        {QStringLiteral("12"), 2, 10, 35},
        {QStringLiteral("13"), 2, 75, 35},
        {QStringLiteral("共13张"), 2, 10, 55},
    };
    ASSERT_EQ(placed.size(), expected.size());
    for (int k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(expected[k].what.toStdString());
        EXPECT_EQ(placed[k].what, expected[k].what);
        EXPECT_EQ(placed[k].page, expected[k].page);
        EXPECT_NEAR(placed[k].x, expected[k].x, 0.001);
        EXPECT_NEAR(placed[k].y, expected[k].y, 0.001);
    }
}
