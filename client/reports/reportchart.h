// SPDX-License-Identifier: GPL-3.0-or-later
// The pie chart of the distribution reports: a chart view beside the report grid,
// holding one pie series "分布" whose slices are the rows with a count above 0, in the
// rows' order (never sorted), each showing its share of the whole with a black callout;
// the callouts of neighbouring small slices reach out to different lengths so that their
// texts never cover one another.
// The slice colours cycle through the eighteen colours of pieColour, a row without a
// slice using up none. The picture is written as a Windows bitmap on white, whatever
// the file's extension.
#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <QWidget>

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::reports {

// The slice colour of position k: the eighteen colours red, aqua, blue, grey, fuchsia,
// yellow, green, lime, silver, maroon, navy, olive, purple, black, silver, teal, white,
// grey, then red again.
QColor pieColour(int k);

struct PieSlice {
    QString label;
    double value = 0;
    QColor colour;
};
// The slices of the rows: one per row whose count is above 0.
QVector<PieSlice> pieSlices(const RowSet &rows, const QString &labelField, const QString &countField);

// The arm length of each slice's callout, as a factor of the pie's radius, for slices of
// these values drawn clockwise from twelve o'clock on a pie of this radius, each callout's
// text of its size standing on the end of its arm (to the right of it on the right half,
// to the left on the left half). A slice keeps the standard arm unless its text would
// cover an earlier slice's text; then its arm grows until the text is clear, as long as
// the text stays within bounds (the pie's centre at (0, 0)); covered counts the texts
// that found no clear place; texts holds where each text stands.
struct Callouts {
    QVector<double> arms;
    int covered = 0;
    QVector<QRectF> texts;
};
Callouts calloutArms(const QVector<double> &values, double radius, const QVector<QSizeF> &textSizes,
                     const QRectF &bounds);

class PieChart : public QWidget {
    Q_OBJECT
public:
    explicit PieChart(QWidget *parent);
    void setSlices(const QString &title, const QVector<PieSlice> &slices);
    void clear();
    QString title() const;
    QVector<PieSlice> slices() const;
    // The chart drawn at its current size on white, written as a bitmap.
    bool savePicture(const QString &file) const;
    QSize sizeHint() const override;

private:
    class View;
    View *m_view;
};

} // namespace vendrel::client::reports
