/*
 * Builds a fixed sales bill and matching rows in memory, and flattens laid-out pages into strings
 * that tests can compare. The template's expressions refer to data sets 1 and 2 by field name, so
 * the field names in billData must stay in step with the bracketed texts in billTemplate. Every
 * object is made through text(), which sets only name, place and content; callers then adjust
 * alignment, frame or format on the copy they hold. Nothing is shared between calls, so a test may
 * change its template or data freely.
 */
#include "print/engine/testing/testdata.h"

namespace vendrel::report::test {

// Everything not passed keeps the ReportObject defaults: left aligned, word wrapped, fixed height,
// no frame, and font size 0, which takes the report's default size.
ReportObject text(const QString &name, double x, double y, double w, double h, const QString &t)
{
    ReportObject o;
    o.name = name;
    o.rect = QRectF(x, y, w, h);
    o.text = t;
    return o;
}

ReportTemplate billTemplate()
{
    ReportTemplate t;
    t.name = QStringLiteral("销售出库单");
    Band title;
    title.type = BandType::ReportTitle;
    title.name = QStringLiteral("ReportTitle1");
    title.height = 16;
    ReportObject tt = text(QStringLiteral("Title"), 0, 0, 190, 9, QStringLiteral("标题"));
    tt.halign = HAlign::Center;
    tt.font.size = 16;
    tt.font.bold = true;
    title.objects << tt << text(QStringLiteral("Myinfo"), 0, 9, 190, 6, QString());

    Band ph;
    ph.type = BandType::PageHeader;
    ph.name = QStringLiteral("PageHeader1");
    ph.height = 8;
    ph.objects << text(QStringLiteral("BillCode"), 0, 0, 95, 7, QStringLiteral("单号：[frxDBDataset1.\"billcode\"]"))
               << text(QStringLiteral("Customer"), 95, 0, 95, 7, QStringLiteral("客户：[<frxDBDataset1.\"customer\">]"));

    Band ch;
    ch.type = BandType::ColumnHeader;
    ch.name = QStringLiteral("ColumnHeader1");
    ch.height = 7;
    const QStringList caps{QStringLiteral("序号"), QStringLiteral("商品名称"), QStringLiteral("数量"), QStringLiteral("单价"),
                           QStringLiteral("金额")};
    // Header and data cells both take their widths from here, so the columns line up. There must
    // be at least as many entries as captions and cells, since both loops index it. The sum is 190
    // mm, the 210 mm page less its two 10 mm margins.
    const double widths[] = {15, 85, 25, 30, 35};
    double x = 0;
    // x is the running left edge: 0, 15, 100, 125, 155.
    for (int i = 0; i < caps.size(); ++i) {
        ReportObject o = text(QStringLiteral("H%1").arg(i), x, 0, widths[i], 7, caps[i]);
        o.frame = FrameSpec{true, true, true, true};
        o.halign = HAlign::Center;
        ch.objects << o;
        x += widths[i];
    }

    Band md;
    md.type = BandType::MasterData;
    md.name = QStringLiteral("MasterData1");
    md.dataSet = QStringLiteral("frxDBDataset2");
    md.height = 6;
    const QStringList cells{QStringLiteral("[Line]"), QStringLiteral("[frxDBDataset2.\"goodsname\"]"),
                            QStringLiteral("[frxDBDataset2.\"qty\"]"), QStringLiteral("[frxDBDataset2.\"price\"]"),
                            QStringLiteral("[frxDBDataset2.\"amount\"]")};
    x = 0;
    for (int i = 0; i < cells.size(); ++i) {
        ReportObject o = text(QStringLiteral("D%1").arg(i), x, 0, widths[i], 6, cells[i]);
        o.frame = FrameSpec{true, true, true, true};
        // Each cell follows the band's final height, so the frames of a row end on one line.
        o.stretch = Stretch::Band;
        // Columns 2 to 4 are quantity, price and amount; the line number and the goods name stay
        // left aligned and unformatted.
        if (i >= 2) {
            o.halign = HAlign::Right;
            o.format = QStringLiteral("number:2");
        }
        md.objects << o;
        x += widths[i];
    }

    Band sum;
    sum.type = BandType::Summary;
    sum.name = QStringLiteral("ReportSummary1");
    sum.height = 20;
    ReportObject total = text(QStringLiteral("Total"), 0, 0, 190, 6, QStringLiteral("合计金额：[SUM(<frxDBDataset2.\"amount\">)]"));
    // With four rows from billData the sum 2.5 + 5 + 7.5 + 10 is shown as 25.00.
    total.format = QStringLiteral("number:2");
    sum.objects << total
                << text(QStringLiteral("Capitals"), 0, 6, 190, 6,
                        QStringLiteral("大写：[AmtToCN(SUM(<frxDBDataset2.\"amount\">))]"))
                << text(QStringLiteral("SaleRemark"), 0, 12, 190, 6, QString());

    Band pf;
    pf.type = BandType::PageFooter;
    pf.name = QStringLiteral("PageFooter1");
    pf.height = 6;
    ReportObject pn = text(QStringLiteral("PageNo"), 0, 0, 190, 6, QStringLiteral("第[Page]页 共[TotalPages]页"));
    pn.halign = HAlign::Center;
    pf.objects << pn;

    t.bands << title << ph << ch << md << sum << pf;
    return t;
}

ReportData billData(int rows)
{
    ReportData d;
    RowPacket h;
    h.fields = {{QStringLiteral("billcode"), FieldType::String, 20},
                {QStringLiteral("customer"), FieldType::String, 50},
                {QStringLiteral("billdate"), FieldType::Date, 0}};
    h.rows = {{QStringLiteral("XS20240101-001"), QStringLiteral("张三家电"), QDate(2024, 1, 1)}};
    d.set(dataSetName(1), h);
    RowPacket r;
    r.fields = {{QStringLiteral("goodsname"), FieldType::String, 50},
                {QStringLiteral("qty"), FieldType::Decimal, 0},
                {QStringLiteral("price"), FieldType::Decimal, 0},
                {QStringLiteral("amount"), FieldType::Decimal, 0}};
    // Counting starts at 1, so the row at index 1 holds 商品2, quantity 2 and amount 5. With rows at
    // 0 the data set still exists with its fields, only empty.
    for (int i = 1; i <= rows; ++i)
        r.rows.append({QStringLiteral("商品%1").arg(i), double(i), 2.5, i * 2.5});
    d.set(dataSetName(2), r);
    return d;
}

// The page index counts from 0 and must be within r.pages. Wrapped lines are joined without a
// separator, so a text reads the same wherever it broke, and an item without lines still adds an
// empty string.
QStringList pageTexts(const LaidReport &r, int page)
{
    QStringList out;
    for (const LaidItem &i : r.pages[page].items)
        if (i.object->type == ObjectType::Text)
            out << i.lines.join(QString());
    return out;
}

} // namespace vendrel::report::test
