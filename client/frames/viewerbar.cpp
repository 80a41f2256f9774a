// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/viewerbar.h"

#include "client/common/queryhelpers.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace vendrel::client::frames {

// Builds the columns of a viewer's grid, lays out and fills its read-only header boxes, and loads
// its rows by query number. The list that viewerBoxes appends to is what fillViewerBoxes later
// walks, reading each box's field from the header and formatting it with viewerText.
// loadWorkOrderLines picks the row set and query for the tab and leaves the loading to
// loadViewerRows.
QVector<Column> viewerColumns(std::initializer_list<const char *> items, std::initializer_list<const char *> summed)
{
    QVector<Column> out;
    for (const char *p : items) {
        // A missing width gives 80, but one that is present and not a number gives 0, as toInt
        // does on failure.
        const QStringList parts = QString::fromUtf8(p).split(QLatin1Char('|'));
        Column c{
            .field = parts.value(1), .title = parts.value(0), .width = parts.value(2, QStringLiteral("80")).toInt()};
        for (const char *s : summed)
            if (c.field == QLatin1String(s))
                c.footer = FooterKind::Sum;
        out << c;
    }
    return out;
}

QString viewerText(const QVariant &value, ViewerNumbers numbers)
{
    if (value.isNull() || !value.isValid())
        return QString();
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime t = value.toDateTime();
        return t.time() == QTime(0, 0) ? t.toString(QStringLiteral("yyyy-MM-dd"))
                                       : t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Only doubles follow the chosen format: 12.5 shows as 12.50 with TwoPlaces and 12.5 with
    // AsHeld. Integers take the plain text below.
    if (value.typeId() == QMetaType::Double)
        return numbers == ViewerNumbers::TwoPlaces ? QString::number(value.toDouble(), 'f', 2)
                                                   : QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

QGridLayout *viewerBoxes(const QVector<QPair<const char *, const char *>> &boxes, QWidget *parent, ViewerBoxes *made,
                         int perLine, const QString &prefix)
{
    auto *lay = new QGridLayout;
    for (int i = 0; i < boxes.size(); ++i) {
        const QString field = QString::fromLatin1(boxes[i].second);
        // The index still advances, which keeps the place free in the grid.
        if (field.isEmpty())
            continue;
        QLineEdit *edit = viewerBox(prefix + field, parent);
        // Each pair takes two grid columns: with four pairs a line, pair 5 has its label at row 1,
        // column 2 and its box at column 3.
        lay->addWidget(new QLabel(QString::fromUtf8(boxes[i].first), parent), i / perLine, (i % perLine) * 2);
        lay->addWidget(edit, i / perLine, (i % perLine) * 2 + 1);
        *made << qMakePair(field, edit);
    }
    return lay;
}

void fillViewerBoxes(const ViewerBoxes &boxes, const RowSet &header, ViewerNumbers numbers)
{
    // Boxes are cleared when there is no row, so values of an earlier header do not linger.
    const bool any = header.isActive() && !header.isEmpty();
    for (const auto &[field, edit] : boxes)
        edit->setText(any ? viewerText(header.value(0, field), numbers) : QString());
}

void loadViewerRows(RowSet &rows, int query, const QString &condition)
{
    ClearGridSort(rows);
    rows.disableControls();
    OpenQuery(rows, queryRequest(0, 0, query, 1, condition));
    rows.enableControls();
}

void loadWorkOrderLines(const RowSet &workOrders, RowSet &services, RowSet &parts, int tab)
{
    if (!workOrders.isActive() || workOrders.isEmpty() || workOrders.currentRow() < 0) {
        services.close();
        parts.close();
        return;
    }
    // Any other tab leaves both row sets as they are.
    if (tab != 0 && tab != 1)
        return;
    loadViewerRows(tab == 0 ? services : parts, tab == 0 ? 81 : 82,
                   QStringLiteral(" a.workdetailid=") + workOrders.fieldValue(u"workdetailid").toString());
}

} // namespace vendrel::client::frames
