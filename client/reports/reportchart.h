// SPDX-License-Identifier: GPL-3.0-or-later
// The pie chart of the distribution reports: a chart view beside the report grid,
// holding one pie series "分布" whose slices are the rows with a count above 0, in the
// rows' order (never sorted), each showing its share of the whole with a black callout.
// The slice colours cycle through the eighteen colours of pieColour, a row without a
// slice using up none. The picture is written as a Windows bitmap on white, whatever
// the file's extension.
#pragma once

#include <QColor>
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
