// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/reports/reportchart.h"

#include "client/common/rowset.h"

#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLinearGradient>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QVBoxLayout>

namespace vendrel::client::reports {

namespace {

const QString kSeriesName = QStringLiteral("分布");

// Colour numbers blue * 65536 + green * 256 + red, as the reports have always coloured them.
constexpr unsigned kPieColours[18] = {255, 16776960, 16711680, 8421504, 16711935, 65535,    32768,   65280,    12632256,
                                      128, 8388608,  32896,    8388736, 0,        12632256, 8421376, 16777215, 8421504};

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
        if (count <= 0)
            continue;
        out.push_back({rows.value(r, labelField).toString(), count, pieColour(int(out.size()))});
    }
    return out;
}

class PieChart::View : public QChartView {
public:
    explicit View(QWidget *parent) : QChartView(parent)
    {
        setObjectName(QStringLiteral("Chart1"));
        setRenderHint(QPainter::Antialiasing);
        auto *c = new QChart;
        // A silver panel under a gradient ending in rose.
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
        m_series = new QPieSeries(c);
        m_series->setObjectName(QStringLiteral("Series1"));
        m_series->setName(kSeriesName);
        m_series->setPieSize(0.5); // room for the callouts
        c->addSeries(m_series);
        setChart(c);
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
    for (const PieSlice &s : slices) {
        auto *slice = m_view->m_series->append(s.label, s.value);
        slice->setColor(s.colour);
        slice->setLabel(QStringLiteral("%1%").arg(total > 0 ? s.value * 100.0 / total : 0, 0, 'f', 0));
        slice->setLabelVisible(true);
        slice->setLabelPosition(QPieSlice::LabelOutside);
        slice->setLabelColor(Qt::black);
        slice->setLabelArmLengthFactor(0.12);
        // The legend names the slice; the callout shows its share.
        slice->setProperty("name", s.label);
    }
    // One legend entry per slice, by its label.
    const auto markers = m_view->chart()->legend()->markers(m_view->m_series);
    for (int i = 0; i < markers.size() && i < slices.size(); ++i)
        markers[i]->setLabel(slices[i].label);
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
    return image.save(file, "BMP");
}

} // namespace vendrel::client::reports
