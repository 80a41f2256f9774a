// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/reports/reportchart.h"

#include "client/common/rowset.h"
#include "common/wholefile.h"

#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLinearGradient>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QVBoxLayout>
#include <QtMath>

#include <cmath>

namespace vendrel::client::reports {

namespace {

const QString kSeriesName = QStringLiteral("分布");
// The pie's size, of the plot area, leaving room for the callouts; it shrinks, down to the
// smallest size, when the callouts need more room to stand clear, and stays as large as
// it can with the fewest callouts covered when no size clears them all.
constexpr double kPieSize = 0.5, kSmallestPie = 0.25, kPieStep = 0.05;
constexpr double kArm = 0.12; // the standard callout arm, of the radius
constexpr double kArmStep = 0.06;
// What a callout's text takes beyond its letters (the text item's margins).
constexpr double kTextMarginX = 8, kTextMarginY = 2;

// Where a callout's text lies, the pie's centre at (0, 0), for the slice whose middle is at
// angle degrees clockwise from twelve o'clock: on the end of its arm, the text to the
// right of the end on the right half, to its left on the left half.
QRectF calloutText(double angle, double radius, double arm, const QSizeF &size)
{
    const double a = qDegreesToRadians(angle);
    const QPointF end(std::sin(a) * radius * (1 + arm), -std::cos(a) * radius * (1 + arm));
    QRectF r(QPointF(), size);
    r.moveBottom(end.y());
    if (angle < 180)
        r.moveLeft(end.x());
    else
        r.moveRight(end.x());
    return r;
}

// Colour numbers blue * 65536 + green * 256 + red, as the reports have always coloured them.
constexpr unsigned kPieColours[18] = {255, 16776960, 16711680, 8421504, 16711935, 65535,    32768,   65280,    12632256,
                                      128, 8388608,  32896,    8388736, 0,        12632256, 8421376, 16777215, 8421504};

// The callout texts placed so far, found by the cells of a grid that they lie in: a
// chart of thousands of slices would else test each text against all texts before it at
// every step of its arm, for seconds at every layout.
class PlacedTexts {
public:
    explicit PlacedTexts(const QVector<QSizeF> &sizes)
    {
        for (const QSizeF &s : sizes) {
            m_cell.rwidth() = qMax(m_cell.width(), qAbs(s.width()));
            m_cell.rheight() = qMax(m_cell.height(), qAbs(s.height()));
        }
    }
    bool covers(const QRectF &r) const
    {
        bool found = false;
        forCells(r, [&](quint64 cell) {
            for (int i : m_cells.value(cell))
                if (m_texts[i].intersects(r))
                    found = true;
        });
        return found;
    }
    void add(const QRectF &r)
    {
        const int i = int(m_texts.size());
        m_texts << r;
        forCells(r, [&](quint64 cell) { m_cells[cell] << i; });
    }

private:
    template <typename F> void forCells(const QRectF &r, F f) const
    {
        const QRectF n = r.normalized();
        const auto cell = [](double v, double size) { return qint64(std::floor(v / size)); };
        const qint64 x0 = cell(n.left(), m_cell.width()), x1 = cell(n.right(), m_cell.width());
        const qint64 y0 = cell(n.top(), m_cell.height()), y1 = cell(n.bottom(), m_cell.height());
        for (qint64 x = x0; x <= x1; ++x)
            for (qint64 y = y0; y <= y1; ++y)
                f((quint64(x) << 32) ^ quint64(quint32(y)));
    }
    QSizeF m_cell{1, 1};
    QVector<QRectF> m_texts;
    QHash<quint64, QVector<int>> m_cells;
};

} // namespace

QColor pieColour(int k)
{
    const unsigned c = kPieColours[((k % 18) + 18) % 18];
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

QVector<PieSlice> pieSlices(const RowSet &rows, const QString &labelField, const QString &countField)
{
    QVector<PieSlice> out;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const double count = rows.value(r, countField).toDouble();
        if (!(count > 0)) // nor a count that is no number
            continue;
        out.push_back({rows.value(r, labelField).toString(), count, pieColour(int(out.size()))});
    }
    return out;
}

Callouts calloutArms(const QVector<double> &values, double radius, const QVector<QSizeF> &textSizes,
                     const QRectF &bounds)
{
    double total = 0;
    for (double v : values)
        total += qMax(0.0, v);
    Callouts out;
    PlacedTexts placed(textSizes);
    double start = 0;
    for (int i = 0; i < values.size(); ++i) {
        const double span = total > 0 ? qMax(0.0, values[i]) * 360.0 / total : 0;
        const double middle = start + span / 2;
        start += span;
        const QSizeF size = textSizes.value(i);
        double arm = kArm;
        QRectF text = calloutText(middle, radius, arm, size);
        const auto covers = [&](const QRectF &r) { return placed.covers(r); };
        while (covers(text)) {
            const QRectF further = calloutText(middle, radius, arm + kArmStep, size);
            if (!bounds.contains(further))
                break;
            arm += kArmStep;
            text = further;
        }
        if (covers(text))
            ++out.covered;
        out.arms << arm;
        out.texts << text;
        placed.add(text);
    }
    return out;
}

namespace {

// The chart the panel shows: a silver panel under a gradient ending in rose, one pie series.
QChart *panelChart()
{
    auto *c = new QChart;
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, QColor(192, 192, 192));
    gradient.setColorAt(1, QColor(255, 128, 128));
    c->setBackgroundBrush(gradient);
    QFont font = c->titleFont();
    font.setBold(true);
    font.setPixelSize(13);
    c->setTitleFont(font);
    // One entry a line at the right, so that every slice's name has room (on top the
    // entries share one line and long names were cut to their colour boxes).
    c->legend()->setAlignment(Qt::AlignRight);
    auto *series = new QPieSeries(c);
    series->setObjectName(QStringLiteral("Series1"));
    series->setName(kSeriesName);
    series->setPieSize(kPieSize);
    c->addSeries(series);
    return c;
}

} // namespace

// The view is made with its chart: a view made without one makes a chart of its own,
// which setChart would let go of without deleting it.
class PieChart::View : public QChartView {
public:
    explicit View(QWidget *parent)
        : QChartView(panelChart(), parent), m_series(static_cast<QPieSeries *>(chart()->series().constFirst()))
    {
        setObjectName(QStringLiteral("Chart1"));
        setRenderHint(QPainter::Antialiasing);
        connect(chart(), &QChart::plotAreaChanged, this, [this] { spreadCallouts(); });
    }
    // Lengthens the arms of callouts that would cover one another, for the plot area now,
    // making the pie smaller where they need the room.
    void spreadCallouts()
    {
        const QRectF area = chart()->plotArea();
        const double half = qMin(area.width(), area.height()) / 2;
        const QList<QPieSlice *> slices = m_series->slices();
        QVector<double> values;
        QVector<QSizeF> sizes;
        for (QPieSlice *s : slices) {
            values << s->value();
            sizes << QFontMetricsF(s->labelFont()).size(0, s->label()) + QSizeF(kTextMarginX, kTextMarginY);
        }
        const QRectF bounds = area.translated(-area.center());
        double best = kPieSize;
        Callouts chosen = calloutArms(values, best * half, sizes, bounds);
        for (double size = kPieSize - kPieStep; chosen.covered > 0 && size > kSmallestPie - 1e-9; size -= kPieStep) {
            Callouts c = calloutArms(values, size * half, sizes, bounds);
            if (c.covered < chosen.covered) {
                best = size;
                chosen = std::move(c);
            }
        }
        m_series->setPieSize(best);
        for (int i = 0; i < slices.size(); ++i)
            slices[i]->setLabelArmLengthFactor(chosen.arms[i]);
    }
    QPieSeries *m_series;
};

PieChart::PieChart(QWidget *parent) : QWidget(parent), m_view(new View(this))
{
    setObjectName(QStringLiteral("Panel5"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_view);
}

// The width the splitter starts the chart from before it shares out the rest by its
// stretch: small enough that the grid keeps room for its columns at the window's smallest
// size, and the chart then takes the larger share of what is left.
QSize PieChart::sizeHint() const { return QSize(240, 300); }

void PieChart::clear()
{
    m_view->m_series->clear();
    m_view->chart()->setTitle(QString());
}

void PieChart::setSlices(const QString &title, const QVector<PieSlice> &slices)
{
    clear();
    m_view->chart()->setTitle(title);
    double total = 0;
    for (const PieSlice &s : slices)
        total += s.value;
    // The slices are made whole and handed to the series at once: the series lays out
    // all its slices again at every slice added or changed in it, which took seconds for
    // a few hundred slices and minutes for a thousand.
    QList<QPieSlice *> made;
    made.reserve(slices.size());
    for (const PieSlice &s : slices) {
        auto *slice = new QPieSlice(s.label, s.value);
        made << slice;
        slice->setColor(s.colour);
        slice->setLabel(QStringLiteral("%1%").arg(total > 0 ? s.value * 100.0 / total : 0, 0, 'f', 0));
        slice->setLabelVisible(true);
        slice->setLabelPosition(QPieSlice::LabelOutside);
        slice->setLabelColor(Qt::black);
        slice->setLabelArmLengthFactor(kArm);
        // The legend names the slice; the callout shows its share.
        slice->setProperty("name", s.label);
    }
    m_view->m_series->append(made);
    // One legend entry per slice, by its label.
    const auto markers = m_view->chart()->legend()->markers(m_view->m_series);
    for (int i = 0; i < markers.size() && i < slices.size(); ++i)
        markers[i]->setLabel(slices[i].label);
    m_view->spreadCallouts();
}

QString PieChart::title() const { return m_view->chart()->title(); }

QVector<PieSlice> PieChart::slices() const
{
    QVector<PieSlice> out;
    for (QPieSlice *s : m_view->m_series->slices())
        out.push_back({s->property("name").toString(), s->value(), s->color()});
    return out;
}

bool PieChart::savePicture(const QString &file) const
{
    QImage image(m_view->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    m_view->render(&painter);
    painter.end();
    // Whole or not at all: a bitmap the disk takes only in part leaves the file that was
    // under the name, not a cut-off one in its place.
    return saveWholeFile(file, [&image](QIODevice &out) { return image.save(&out, "BMP"); });
}

} // namespace vendrel::client::reports
